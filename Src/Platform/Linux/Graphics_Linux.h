// The GDI+ stand-in of the Linux platform layer: anti-aliased, alpha-blended
// and transformed drawing on a device context's Cairo surface, with GDI+'s
// conventions:
//  - colours are 0xAARRGGBB;
//  - coordinates are floating point and name pixel centres (GDI+'s default
//    pixel offset mode): a one-pixel line at y = 5 covers exactly row 5;
//  - a pen has a width, an optional dash pattern in multiples of its width
//    (flat dash caps), an optional compound array (the fractions of the
//    width that are inked, in pairs, across the line from its left side),
//    and round or miter joins;
//  - angles are degrees, clockwise on the page;
//  - arcs are parts of the ellipse in a box, from a start angle through a
//    sweep angle, both measured as on the page (not parametric);
//  - fonts are given in points and turned into pixels at the context's
//    vertical resolution; text is laid out at the fonts' design advances
//    (no kerning, no hinting of positions). The generic default format
//    pads a text by 1/6 em on either side, the typographic one does not.
//
// Drawing respects the context's clip; the raster mode of the context does
// not apply. A graphics object without a context draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/DeviceContext_Linux.h"

typedef struct _cairo cairo_t;

struct TQELLinuxPointF {
  double X = 0;
  double Y = 0;
};

struct TQELLinuxSizeF {
  double Width = 0;
  double Height = 0;
};

// An affine transformation: page = (XX x + XY y + X0, YX x + YY y + Y0).
struct TQELLinuxMatrix {
  double XX = 1, YX = 0, XY = 0, YY = 1, X0 = 0, Y0 = 0;
  // Appends a rotation by ADegrees (clockwise on the page) about APoint,
  // applied after the transformation so far.
  void RotateAt(double ADegrees, double AX, double AY);
  bool IsIdentity() const { return XX == 1 && YX == 0 && XY == 0 && YY == 1 && X0 == 0 && Y0 == 0; }
};

struct TQELLinuxPen {
  uint32_t Color = 0xFF000000;
  double Width = 1;
  // Dash, gap, dash, gap ... in multiples of the width; empty: solid.
  std::vector<double> DashPattern;
  // Ascending fractions 0..1 in pairs (inked from, inked to); empty: the
  // whole width.
  std::vector<double> CompoundArray;
  bool RoundJoin = false;
};

// A path (GraphicsPath): figures of lines, cubic Béziers and arcs. Within a
// figure every element is joined to the one before with a straight line.
class TQELLinuxPath {
 public:
  // The next element starts a new figure.
  void StartFigure();
  // Closes the current figure; the next element starts a new one.
  void CloseFigure();
  void AddLine(double AX1, double AY1, double AX2, double AY2);
  void AddBezier(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3, double AX4, double AY4);
  // The arc of the ellipse in the box AX, AY, AWidth, AHeight from
  // AStartAngle through ASweepAngle (degrees; a sweep of 360 or more is the
  // whole ellipse).
  void AddArc(double AX, double AY, double AWidth, double AHeight, double AStartAngle, double ASweepAngle);
  // A closed figure of its own.
  void AddEllipse(double AX, double AY, double AWidth, double AHeight);
  void AddRectangle(double AX, double AY, double AWidth, double AHeight);
  bool IsEmpty() const { return FItems.empty(); }
  void Reset();
  // The last point of the current figure; false when there is none.
  bool GetLastPoint(TQELLinuxPointF& APoint) const;

  // Puts the path into ACR's current path (user space).
  void Emit(cairo_t* ACR) const;

 private:
  enum class TKind : uint8_t { Start, Line, Curve, Close };
  struct TItem {
    TKind Kind;
    TQELLinuxPointF P[3];
  };
  void Connect(double AX, double AY);

  std::vector<TItem> FItems;
  bool FOpen = false;  // a figure is open (elements join it)
};

// A font of the GDI+ stand-in.
struct TQELLinuxGdipFont {
  std::u16string Family = u"Arial";
  double SizePoints = 10;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikeout = false;
};

class TQELLinuxGraphics {
 public:
  // Draws on ADC (borrowed; may be nil: nothing is drawn).
  explicit TQELLinuxGraphics(TQELLinuxDC* ADC);
  TQELLinuxGraphics(const TQELLinuxGraphics&) = delete;
  TQELLinuxGraphics& operator=(const TQELLinuxGraphics&) = delete;

  TQELLinuxDC* GetDC() const { return FDC; }
  // Anti-aliasing on (the default here) or off.
  void SetSmoothing(bool AValue) { FSmoothing = AValue; }
  void SetTransform(const TQELLinuxMatrix& AMatrix) { FMatrix = AMatrix; }
  void ResetTransform() { FMatrix = TQELLinuxMatrix(); }
  const TQELLinuxMatrix& GetTransform() const { return FMatrix; }

  void DrawLine(const TQELLinuxPen& APen, double AX1, double AY1, double AX2, double AY2);
  void DrawRectangle(const TQELLinuxPen& APen, double AX, double AY, double AWidth, double AHeight);
  void FillRectangle(uint32_t AColor, double AX, double AY, double AWidth, double AHeight);
  void DrawEllipse(const TQELLinuxPen& APen, double AX, double AY, double AWidth, double AHeight);
  void FillEllipse(uint32_t AColor, double AX, double AY, double AWidth, double AHeight);
  void DrawPath(const TQELLinuxPen& APen, const TQELLinuxPath& APath);
  // Non-zero winding is not GDI+'s default: paths are filled alternately
  // (even-odd) as GDI+ does.
  void FillPath(uint32_t AColor, const TQELLinuxPath& APath);
  // The source rectangle of AImage scaled into the destination rectangle,
  // smoothly; AFlipX mirrors the whole image left to right before the
  // source rectangle is taken (RotateFlip), AFlipY top to bottom.
  void DrawImage(const TQELLinuxImage& AImage, double ADstX, double ADstY, double ADstW, double ADstH,
                 double ASrcX, double ASrcY, double ASrcW, double ASrcH, bool AFlipX = false, bool AFlipY = false);

  // Width and height (one line) of a text.
  TQELLinuxSizeF MeasureString(std::u16string_view AText, const TQELLinuxGdipFont& AFont, bool ATypographic);
  // The text with its top-left corner at AX, AY.
  void DrawString(std::u16string_view AText, const TQELLinuxGdipFont& AFont, uint32_t AColor, double AX, double AY,
                  bool ATypographic);
  // The text centred horizontally in the rectangle, at its top.
  void DrawStringCentred(std::u16string_view AText, const TQELLinuxGdipFont& AFont, uint32_t AColor, double AX,
                         double AY, double AWidth, double AHeight);

 private:
  // Starts an operation: transformation and smoothing on the context's
  // state, after cairo_save; nil without a context.
  cairo_t* Begin();
  void End(cairo_t* ACR);
  void StrokeCurrentPath(cairo_t* ACR, const TQELLinuxPen& APen);
  void DrawText(cairo_t* ACR, std::u16string_view AText, const TQELLinuxGdipFont& AFont, uint32_t AColor, double AX,
                double AY);

  TQELLinuxDC* FDC;
  TQELLinuxMatrix FMatrix;
  bool FSmoothing = true;
};
