// The PDF drawing device: the drawing device TQELGDI painting on a page of a
// PDF document through the engine's canvas.
//
// The device works at 72 pixels per inch, so one device pixel is one PDF
// point and layout coordinates need no scaling; the one conversion is the
// vertical flip between the layout's top-down y and the page's bottom-up y
// (MapY). What it promises:
//  - Text goes out as Unicode through the canvas's TrueType fonts (a WinAnsi
//    font for code page 1252, an Identity-H font for the rest), measured by
//    the same font files the canvas writes, so what line breaking measured
//    on this device is what the page shows.
//  - Lines, rectangles, circles, ellipses, rounded rectangles and shape
//    outlines (lines, curves, arcs and quadrants alike) become path
//    operators. Shapes and picture outlines keep their dash style as a dash
//    pattern (d), in the screen device's proportions to the line width. Shape paths are walked into the platform's path object
//    (Platform/Linux/Graphics_Linux.h), the same geometry the screen device
//    paints, and then written as PDF path operators.
//  - Pictures are image XObjects stored in the document before painting:
//    a bitmap or picture is drawn only when its FTempName names one; the
//    PDF writer component (PDF/QELWritePDF.h) stores them.
//  - Hyperlinks become link annotations without a visible border: a URI
//    action for addresses, a named destination for bookmarks.
//  - Whatever only matters on screen (clipping of the editing view, grips,
//    labels, raster operations, bit-block copies) does nothing.
//
// The canvas is borrowed and may change pages underneath the device; the
// device keeps no page state of its own beyond the flip height set by
// SetSize. Errors of the engine (EPdfInvalidOperation, EPdfInvalidValue)
// propagate; the device never throws for document content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PDF/QELPdfFontProvider.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"

class TPdfCanvas;
class TPdfFont;
class TQELLinuxPath;

class TQELGDIPDF : public TQELGDI {
 public:
  static const char16_t* ClassName() { return u"TQELGDIPDF"; }

  // ACanvas is borrowed (the writer component owns it with its document).
  explicit TQELGDIPDF(TPdfCanvas* ACanvas);
  ~TQELGDIPDF() override;

  // Page y (bottom-up) of layout y (top-down).
  double MapY(double AY) const { return FHeight - AY; }
  // Selects the canvas font for AData (size rounded to whole points for
  // the font; the exact size is used for the text).
  void SetFontLF(const TQELFontData* AData);
  // The integer form: answers 0 and does nothing.
  int32_t SetTextJustification(int32_t ABreakExtra, int32_t ABreakCount);
  // The page size in points (the flip height is AHeight); the same as
  // SetSize for fractional sizes.
  void SetSizeF(double AWidth, double AHeight);

  TPdfCanvas* GetCanvas() const { return FCanvas; }
  void SetCanvas(TPdfCanvas* ACanvas) { FCanvas = ACanvas; }
  TPdfFont* GetFont() const { return FFont; }
  double GetFontSize() const { return FFontSize; }
  double GetBreakExtra() const { return FBreakExtra; }
  double GetRowCRWidths() const { return FRowCRWidths; }
  double GetPageWidth() const { return FWidth; }
  double GetPageHeight() const { return FHeight; }

  // ---- Slots of TQELGDI ----------------------------------------------------------
  uint32_t* GetBitmap() override { return nullptr; }
  uint32_t GetBrushColor() override { return FBrushColor; }
  uint32_t GetFontColor() override { return FFontColor; }
  uint32_t GetPenColor() override { return FPenColor; }
  double GetPenWidthF() override { return FPenWidth; }
  bool GetTransparentMode() override { return false; }
  void SetBrushColor(uint32_t AColor) override;
  void SetFontColor(uint32_t AColor) override;
  void SetPaintColor(uint32_t AColor) override;
  void SetPenColor(uint32_t AColor) override;
  void SetPenWidthF(double AWidth) override;
  void SetTransparentMode(bool) override {}
  void SetPenDotted(bool) override {}
  void SetXorMode(bool) override {}
  void DrawGrip(int32_t, int32_t, const TQELGraphicGrip*) override {}
  void DrawSelectedBitmap(TQELGraphicPicture*, const TQELGrEditCoords*) override {}
  // Page size in points; the base's integer FWidth and FHeight stay 0.
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  // The dash-pattern position is not restarted on this device.
  void Reset() override {}
  void BeginMatrix() override {}
  void RotateMatrix(const TQELGrEditCoords*, double) override {}
  void EndMatrix() override {}
  // Restarts the justification extra carried along the row.
  void BeginRow() override;
  // AText with its baseline at AY, shifted right by the justification extra
  // the earlier texts of the row spent on their spaces.
  void TextOutF(double AX, double AY, const std::u16string& AText) override;
  void TextLabel(const std::u16string&, int32_t, int32_t, TQELTextLableStyle) override {}
  double TextWidthF(const std::u16string& AText) override;
  // The word spacing of following texts; answers 0.0.
  double SetTextJustificationF(double ABreakExtra, int32_t ABreakCount) override;
  void SetFont(const TQELFontData* AData) override;
  void GetTextMetric() override;
  // Text is always placed by its baseline point.
  void SetTextAlign(TXGDIHorizTextAlign, TXGDIVertTextAlign) override {}
  // EPdfInvalidOperation "GetDoc" without a document.
  double FitFontSize(const std::u16string& AText, int32_t AWidth) override;
  int32_t PixelsPerInchX() override { return 72; }
  int32_t PixelsPerInchY() override { return 72; }
  void MoveToF(double AX, double AY) override;
  void LineToF(double AX, double AY) override;
  void LineF(double AX1, double AY1, double AX2, double AY2) override;
  void RectangleF(double AX1, double AY1, double AX2, double AY2) override;
  void RectOutlineF(double AX1, double AY1, double AX2, double AY2) override;
  void CircleF(double AX, double AY, double ARadius) override;
  // AAlpha is not used: PDF 1.3 has no transparency.
  void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor) override;
  void EllipseF(double AX1, double AY1, double AX2, double AY2) override;
  // Only a bitmap stored in the document (FTempName set) is drawn.
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap) override;
  void DrawF(double AX, double AY, TQELGraphicObj* AGraphic) override;
  void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                 bool AOutline) override;
  void BitBlt(double, double, void*, double, double, double, double) override {}
  void BeginClip(double, double, double, double) override {}
  void EndClip() override {}
  // Not supplied on this device (nothing calls it).
  void Test() override {}
  // EPdfInvalidOperation "GetDoc" without a document.
  void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                     bool AIsURL) override;
  // A bookmark of the document painted on this page: a named destination
  // at the top of its row (the first place a name is painted keeps it).
  // EPdfInvalidOperation "GetDoc" without a document.
  void SaveBookmark(double AX, double AY, const std::u16string& AName) override;

 private:
  // Fills and/or strokes the current path (even-odd filling when AEvenOdd,
  // as GDI+ fills paths); with neither the path is dropped.
  void PaintPath(bool AFill, bool AStroke, bool AEvenOdd = false);
  // The dash pattern of AStyle for strokes of width AWidth (the screen
  // device's patterns, in multiples of the width); solid clears it.
  void SetDashStyle(TQELGrLineDashStyle AStyle, double AWidth);
  // The outline of a picture or barcode box, as the screen device draws it.
  void OutlinePicture(double AX, double AY, double AW, double AH, TQELGraphicPicture* APicture);
  // Writes APath (layout coordinates) as page path operators.
  void AddPath(const TQELLinuxPath& APath);
  // The graphic object without its rotation.
  void DrawGraphic(double AX, double AY, double AW, double AH, TQELGraphicObj* AGraphic);
  // The image XObject AName with its lower-left corner at page point
  // (AX, APageY), scaled to AW x AH and clipped to the clip box.
  void DrawImage(const std::u16string& AName, double AX, double APageY, double AW, double AH, double AClipX,
                 double AClipY, double AClipW, double AClipH);

  TPdfCanvas* FCanvas;       // borrowed
  double FWidth = 0;         // page size in points (hides the base's pixels)
  double FHeight = 0;        // the flip height
  TPdfFont* FFont = nullptr;  // borrowed from the PDF document
  double FFontSize = 0;
  double FSubSuperOffs = 0;
  uint32_t FBrushColor = 0xFFFFFF;
  uint32_t FPenColor = 0;
  uint32_t FFontColor = 0;
  double FPenWidth = 1;
  double FBreakExtra = 0;
  double FRowCRWidths = 0;
  TPdfLogFont FLogFont;  // the request of the last SetFont (FitFontSize measures with it)
  // Requests of SetFont and the fonts they found, on FChoicesCanvas while
  // its document's fonts stay at FChoicesVersion.
  struct TFontChoice {
    std::u16string Face;
    int32_t Weight = 0;
    bool Italic = false, StrikeOut = false;
    TPdfFont* Font = nullptr;  // borrowed from the PDF document
  };
  std::vector<TFontChoice> FFontChoices;
  TPdfCanvas* FChoicesCanvas = nullptr;
  uint64_t FChoicesVersion = 0;
};
