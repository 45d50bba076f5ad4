// Drawing side of the toolkit stand-in: a canvas over a Core Graphics
// context, a one-line text layout, and a bitmap whose platform handle is
// the Quartz bitmap of Platform/MacShim/QuartzBitmap.h.
//
// The canvas draws in the toolkit's coordinates: origin at the top left,
// y down, one unit a pixel. It is made over a flipped context (a form's
// window port, a printer page) and borrows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/FmxShim/FmxTypes.h"
#include "Platform/MacShim/CoreGraphics.h"
#include "Platform/MacShim/QuartzBitmap.h"
#include "Platform/QELException.h"

class TStream;

namespace Fmx {

// Bitmap and image failures the caller can report.
class EBitmapError : public QELException {
  using QELException::QELException;
};

struct TStrokeBrush {
  TAlphaColor Color = claBlack;
  float Thickness = 1;
};

struct TBrush {
  TAlphaColor Color = claWhite;
};

struct TFont {
  // A family name, resolved by the Core Text stand-in.
  std::u16string Family = u"Arial";
  float Size = 12;
  TFontStyles Style;
};

class TCanvas {
 public:
  // AContext is borrowed and must be a flipped context (or nil: the canvas
  // draws nothing).
  explicit TCanvas(CGContextRef AContext);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  CGContextRef Handle() const { return FContext; }

  TStrokeBrush Stroke;
  TBrush Fill;
  TFont Font;

  // Fills ARect in Fill's colour, its alpha times AOpacity (0..1).
  void FillRect(const TRectF& ARect, float AOpacity);
  // A line in Stroke's colour and thickness.
  void DrawLine(TPointF AFrom, TPointF ATo, float AOpacity);
  // One line of AText in Font and Fill's colour, its top at ATopLeft.
  void FillText(TPointF ATopLeft, const std::u16string& AText, float AOpacity);
  float TextWidth(const std::u16string& AText);
  float TextHeight(const std::u16string& AText);

  // Saves / restores the context's state (transform, clip, colours).
  void SaveState();
  void RestoreState();

 private:
  CGContextRef FContext;
};

// One line of text in a font and colour; measured when its text or font
// changes. Width and Height are those of the line's typographic box
// (ascent + descent + leading).
class TTextLayout {
 public:
  TTextLayout() = default;
  TTextLayout(const TTextLayout&) = delete;
  TTextLayout& operator=(const TTextLayout&) = delete;

  TPointF TopLeft;
  TFont Font;
  TAlphaColor Color = claBlack;
  std::u16string Text;

  float Width();
  float Height();
  // Draws the line at TopLeft on ACanvas (nothing without a context).
  void RenderLayout(TCanvas* ACanvas);

 private:
  void Measure(double& AWidth, double& AAscent, double& ADescent, double& ALeading);
};

enum class TMapAccess : uint8_t { Read, Write, ReadWrite };

// Rows of a mapped bitmap: Data points at row 0 (the top row), rows Pitch
// bytes apart, 4 bytes a pixel (premultiplied, host word order 0xAARRGGBB).
struct TBitmapData {
  uint8_t* Data = nullptr;
  int32_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t* GetScanline(int32_t ARow) const;
};

// A bitmap of Width x Height pixels held in a Quartz bitmap (a bitmap
// context and its cached image). Sizes beyond the library's image limits
// raise EBitmapError and keep the old pixels; an empty bitmap (0 x 0) has a
// handle without a context.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
  // New size; every pixel transparent afterwards.
  void SetSize(int32_t AWidth, int32_t AHeight);
  // The platform handle: a TQuartzBitmap* (never nil; its context is nil
  // while the bitmap is empty).
  TQuartzBitmap* Handle() { return &FHandle; }

  // False for an empty bitmap or when already mapped. Unmap drops the
  // cached image, so a later draw sees the new pixels.
  bool Map(TMapAccess AAccess, TBitmapData& AData);
  void Unmap(TBitmapData& AData);
  bool Mapped() const { return FMapped; }

  // Reads a PNG or JPEG image from the stream's position to its end; raises
  // EBitmapError for anything else or a damaged image (the bitmap is kept).
  void LoadFromStream(TStream& AStream);
  // Writes the pixels as a PNG image at the stream's position.
  void SaveToStream(TStream& AStream);
  // Copies the pixels and size of ASource.
  void Assign(const TBitmap& ASource);
  // Straight colour of one pixel; 0 outside the bitmap.
  TAlphaColor GetPixel(int32_t AX, int32_t AY) const;
  void SetPixel(int32_t AX, int32_t AY, TAlphaColor AColor);

 private:
  void Resize(int32_t AWidth, int32_t AHeight);

  TQuartzBitmap FHandle;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FMapped = false;
};

}  // namespace Fmx
