// A device context of the Linux platform layer: what the Windows graphics
// interface (GDI) offers a program for drawing, on a Cairo surface.
//
// The context draws on a 32-bit Cairo ARGB32 surface of its own (a memory
// context with its DIB section: premultiplied ARGB in native byte order, B,
// G, R, A bytes on little-endian machines, top row first, no padding), or on
// any Cairo surface it is handed (a PDF page, say).
//
// It keeps GDI's state and pixel rules:
//  - colours are COLORREF values 0x00BBGGRR;
//  - one pen (solid, dotted, dashed, dash-dot, dash-dot-dot, alternate,
//    a user dash array, or none; width; colour; end cap and join), one
//    solid or hollow brush, one font, the text colour, the background colour and mode, the
//    raster mode (copy, or NOTXOR through Cairo's DIFFERENCE operator with
//    the inverted pen or brush colour: exact, and undone by drawing the same
//    again, for black and white), the text alignment, a rectangular clip and
//    the current point;
//  - shapes are aliased; a line leaves out its end point, and Rectangle,
//    Ellipse and RoundRect leave out their right and bottom edges (a
//    rectangle from 0,0 to 10,10 covers pixels 0..9);
//  - pens of width 1 or less are one pixel wide (cosmetic); wider pens are
//    geometric with flat ends, centred on the line;
//  - text is drawn glyph by glyph at the advances given (ExtTextOut with a
//    dx array), else at the font's own advances, anti-aliased;
//  - the clip removes the right and bottom edges of its rectangle too.
//
// Besides the glyph-exact text of the logical font (ExtTextOut), the
// context draws and measures text the way a toolkit canvas does, with
// Pango: a text font (TQELLinuxTextFont: family, size, style) matched by
// fontconfig under the library's fonts.conf (Calibri -> Carlito ...),
// TextExtent/TextWidth/TextHeight, TextOutAt and DrawText with the usual
// flags (alignment, single line, word break, end ellipsis, prefix, calc
// rect). Glyph advances are unhinted, so widths follow the font's design
// advances at the pixel size.
//
// A context without a surface (nothing to draw on) ignores drawing. No
// operation raises except construction (EQELImageError for a surface
// beyond the image limits); Cairo errors are recovered by starting a fresh
// drawing state on the same surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/FontFace_Linux.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// The image surface ASurface as a PNG file (UTF-8 name), through
// WriteFileAtomic: the old file stays whole until the new one is complete.
// False, and nothing written, when the surface gives no picture; a file
// that cannot be written raises EFCreateError.
bool CairoSurfaceSavePNG(cairo_surface_t* ASurface, const std::string& AFileName);
// The same as the bytes of a PNG file.
bool CairoSurfacePNGBytes(cairo_surface_t* ASurface, std::string& ABytes);

struct TQELLinuxRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

struct TQELLinuxPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// 32-bit pixels handed to a blit: Width x Height pixels, rows Stride bytes
// apart, premultiplied or straight ARGB in native byte order. The pixels
// are only read.
struct TQELLinuxImage {
  const uint8_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  bool Premultiplied = true;
  // Bits set, positive size, Stride >= 4 x Width.
  bool Valid() const;
};

// Dot, Dash, DashDot, DashDotDot: the desktop's patterns (cosmetic pens:
// dot 3 on 3 off... see SetPen; geometric pens: multiples of the width);
// Alternate: every other pixel; UserStyle: the dash array given to
// SetPenUserDashes (on, off, on, off ... in pixels); InsideFrame: drawn
// as Solid.
enum class TQELLinuxPenStyle : uint8_t { Solid, Dot, Null, Dash, DashDot, DashDotDot, Alternate, UserStyle, InsideFrame };
// Ends of geometric pens (wider than one pixel) and how their segments meet.
enum class TQELLinuxPenEndCap : uint8_t { Flat, Round, Square };
enum class TQELLinuxPenJoin : uint8_t { Miter, Round, Bevel };

// A toolkit font: family (matched through the library's fonts.conf),
// size in points (pixels = Size x resolution / 72) unless Height is set
// (negative: the em height in pixels, positive: taken as the em height
// too), style.
struct TQELLinuxTextFont {
  std::u16string Name = u"Liberation Sans";
  double Size = 9;
  int32_t Height = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint32_t Color = 0;  // COLORREF; drawn text takes the context's text colour
  bool operator==(const TQELLinuxTextFont&) const = default;
};

class TQELLinuxDC {
 public:
  // SetTextAlign flags (GDI's values).
  static constexpr uint32_t TA_NOUPDATECP = 0;
  static constexpr uint32_t TA_UPDATECP = 1;
  static constexpr uint32_t TA_LEFT = 0;
  static constexpr uint32_t TA_RIGHT = 2;
  static constexpr uint32_t TA_CENTER = 6;
  static constexpr uint32_t TA_TOP = 0;
  static constexpr uint32_t TA_BOTTOM = 8;
  static constexpr uint32_t TA_BASELINE = 24;
  // Background modes.
  static constexpr int32_t TRANSPARENT = 1;
  static constexpr int32_t OPAQUE = 2;
  // Raster modes.
  static constexpr int32_t R2_NOTXORPEN = 10;
  static constexpr int32_t R2_COPYPEN = 13;

  // A memory context with a surface of its own of AWidth x AHeight pixels,
  // all zero (transparent black). Raises EQELImageError beyond the image
  // limits (Platform/QELLimits.h) or for a size below 1.
  TQELLinuxDC(int32_t AWidth, int32_t AHeight, int32_t APixelsPerInchX = 96, int32_t APixelsPerInchY = 96);
  // Draws on ASurface (referenced while the context lives), which is
  // AWidth x AHeight pixels at the given resolution.
  TQELLinuxDC(cairo_surface_t* ASurface, int32_t AWidth, int32_t AHeight, int32_t APixelsPerInchX,
              int32_t APixelsPerInchY);
  ~TQELLinuxDC();
  TQELLinuxDC(const TQELLinuxDC&) = delete;
  TQELLinuxDC& operator=(const TQELLinuxDC&) = delete;

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  // GetDeviceCaps LOGPIXELSX / LOGPIXELSY.
  int32_t GetLogPixelsX() const { return FPixelsPerInchX; }
  int32_t GetLogPixelsY() const { return FPixelsPerInchY; }

  // The pixels (after pending drawing is finished); nil unless the surface
  // is an image surface. Call MarkDirty after changing them directly.
  uint32_t* GetBits();
  int32_t GetStride() const;
  void MarkDirty();
  cairo_surface_t* GetSurface() const { return FSurface; }
  // The drawing state of the context (for the GDI+ stand-in, which draws
  // within the context's clip); always usable.
  cairo_t* GetCairo();
  // The surface as a PNG file, written as every file of the library is
  // (WriteFileAtomic, which raises EFCreateError when the file cannot be
  // written); False when the surface gives no picture.
  bool SaveToPNG(const std::string& AFileName);
  // The surface as the bytes of a PNG file; False when it gives no picture.
  bool GetPNGBytes(std::string& ABytes);
  // Starts a new page of AWidth x AHeight pixels, keeping the context's
  // state (pen, brush, font, colours, modes, clip): a memory context gets a
  // fresh surface of that size, all zero (EQELImageError beyond the image
  // limits, the old page kept); on a handed surface the current page is
  // emitted (a PDF page) and the size recorded: the owner of the surface
  // sets the new page's size on it first.
  void NewPage(int32_t AWidth, int32_t AHeight);

  // ---- State ----------------------------------------------------------------
  // Selects a pen; the end cap and join go back to flat and miter and the
  // pattern restarts. Cosmetic patterns (width 1 or less), on/off pixels:
  // Dot 3/3, Dash 18/6, DashDot 9/6/3/6, DashDotDot 9/3/3/3/3/3,
  // Alternate 1/1; a geometric pen of width w uses w times Dash 3/1,
  // Dot 1/1, DashDot 3/1/1/1, DashDotDot 3/1/1/1/1/1.
  void SetPen(TQELLinuxPenStyle AStyle, int32_t AWidth, uint32_t AColor);
  // The pattern of a UserStyle pen: lengths in pixels, on first; at most
  // 16 entries (the rest is dropped), each clamped to 1..10000; an empty
  // array draws solid. Also selects the UserStyle style.
  void SetPenUserDashes(const std::vector<int32_t>& ADashes);
  const std::vector<int32_t>& GetPenUserDashes() const { return FUserDashes; }
  void SetPenEndCap(TQELLinuxPenEndCap AValue) { FPenEndCap = AValue; }
  TQELLinuxPenEndCap GetPenEndCap() const { return FPenEndCap; }
  void SetPenJoin(TQELLinuxPenJoin AValue) { FPenJoin = AValue; }
  TQELLinuxPenJoin GetPenJoin() const { return FPenJoin; }
  TQELLinuxPenStyle GetPenStyle() const { return FPenStyle; }
  int32_t GetPenWidth() const { return FPenWidth; }
  uint32_t GetPenColor() const { return FPenColor; }
  // A solid brush of AColor, or a hollow one (fills nothing).
  void SetBrush(bool ASolid, uint32_t AColor);
  bool GetBrushSolid() const { return FBrushSolid; }
  uint32_t GetBrushColor() const { return FBrushColor; }
  // Nil selects no font: text is then not drawn and not measured.
  void SelectFont(std::shared_ptr<const TQELLinuxFont> AFont);
  const std::shared_ptr<const TQELLinuxFont>& GetFont() const { return FFont; }
  void SetTextColor(uint32_t AColor) { FTextColor = AColor & 0xFFFFFF; }
  uint32_t GetTextColor() const { return FTextColor; }
  void SetBkColor(uint32_t AColor) { FBkColor = AColor & 0xFFFFFF; }
  uint32_t GetBkColor() const { return FBkColor; }
  void SetBkMode(int32_t AMode) { FBkMode = AMode == TRANSPARENT ? TRANSPARENT : OPAQUE; }
  int32_t GetBkMode() const { return FBkMode; }
  void SetROP2(int32_t AMode) { FROP2 = AMode == R2_NOTXORPEN ? R2_NOTXORPEN : R2_COPYPEN; }
  int32_t GetROP2() const { return FROP2; }
  void SetTextAlign(uint32_t AFlags) { FTextAlign = AFlags; }
  // Arcs run counter-clockwise on the page (the default) or clockwise.
  void SetArcDirection(bool AClockwise) { FArcClockwise = AClockwise; }
  bool GetArcDirection() const { return FArcClockwise; }
  uint32_t GetTextAlign() const { return FTextAlign; }
  // Drawing is limited to ARect (right and bottom edges left out); nil
  // removes the limit.
  void SelectClipRect(const TQELLinuxRect* ARect);
  bool GetClipRect(TQELLinuxRect& ARect) const;

  // ---- Drawing ---------------------------------------------------------------
  void MoveTo(int32_t AX, int32_t AY);
  TQELLinuxPoint GetCurrentPosition() const { return FCurrent; }
  // Pen line from the current point to AX, AY (not including it), which
  // becomes the current point.
  void LineTo(int32_t AX, int32_t AY);
  void Rectangle(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  void Ellipse(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  void RoundRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth, int32_t AHeight);
  // The part of the ellipse in the box from the radial of AX1, AY1 to the
  // radial of AX2, AY2 in the arc direction, with a pen line from the
  // current point to its start; the current point ends at the arc's end
  // (ArcTo).
  void ArcTo(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AX1, int32_t AY1, int32_t AX2,
             int32_t AY2);
  // Fills with AColor, ignoring pen, brush and raster mode.
  void FillRect(const TQELLinuxRect& ARect, uint32_t AColor);
  void SetPixel(int32_t AX, int32_t AY, uint32_t AColor);
  // Pen lines through the points (each end point left out but the last
  // segment's continues the pattern); Polygon closes the figure and fills
  // it with the brush first.
  void Polyline(const std::vector<TQELLinuxPoint>& APoints);
  void Polygon(const std::vector<TQELLinuxPoint>& APoints);
  // A one-pixel frame in AColor just inside ARect.
  void FrameRect(const TQELLinuxRect& ARect, uint32_t AColor);
  // COLORREF of the pixel; 0xFFFFFFFF outside the surface or without pixels.
  uint32_t GetPixel(int32_t AX, int32_t AY);

  // ---- Text ------------------------------------------------------------------
  // The text in the selected font and the text colour at the reference
  // point the text alignment names; ADx gives the advance after each code
  // unit in pixels (a surrogate pair advances by both entries), nil for the
  // font's own (rounded) advances. In opaque background mode the text's
  // cell is filled with the background colour first. Underline and
  // strike-out of the font are drawn.
  void ExtTextOut(int32_t AX, int32_t AY, std::u16string_view AText, const int32_t* ADx);
  void TextOut(int32_t AX, int32_t AY, std::u16string_view AText) { ExtTextOut(AX, AY, AText, nullptr); }
  // The size of the text in the selected font; 0, 0 without a font.
  TQELLinuxSize GetTextExtentPoint(std::u16string_view AText) const;

  // ---- Toolkit text (Pango) ------------------------------------------------
  // DrawText flags (the desktop's values).
  static constexpr uint32_t DT_TOP = 0x0;
  static constexpr uint32_t DT_LEFT = 0x0;
  static constexpr uint32_t DT_CENTER = 0x1;
  static constexpr uint32_t DT_RIGHT = 0x2;
  static constexpr uint32_t DT_VCENTER = 0x4;
  static constexpr uint32_t DT_BOTTOM = 0x8;
  static constexpr uint32_t DT_WORDBREAK = 0x10;
  static constexpr uint32_t DT_SINGLELINE = 0x20;
  static constexpr uint32_t DT_EXPANDTABS = 0x40;
  static constexpr uint32_t DT_NOCLIP = 0x100;
  static constexpr uint32_t DT_CALCRECT = 0x400;
  static constexpr uint32_t DT_NOPREFIX = 0x800;
  static constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
  static constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
  static constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;
  static constexpr uint32_t DT_HIDEPREFIX = 0x100000;

  void SetTextFont(const TQELLinuxTextFont& AFont) { FTextFont = AFont; }
  const TQELLinuxTextFont& GetTextFont() const { return FTextFont; }
  // The font's pixel (em) size at this context's resolution, at least 1
  // and at most 2000.
  double TextFontPixels() const;
  // Size of the text (one line per line break) in the text font: the
  // logical width and the line height times the lines; 0, 0 for "".
  TQELLinuxSize TextExtent(std::u16string_view AText) const;
  int32_t TextWidth(std::u16string_view AText) const { return TextExtent(AText).cx; }
  // The line height of the text font (also for "").
  int32_t TextHeight(std::u16string_view AText) const;
  // Unrounded width (pixels) of one line of text.
  double TextWidthF(std::u16string_view AText) const;
  // The text with its top-left corner at AX, AY in the text colour; in
  // opaque background mode its box is filled with the background colour.
  void TextOutAt(int32_t AX, int32_t AY, std::u16string_view AText);
  // The text laid out in ARect by the flags: without DT_SINGLELINE line
  // breaks start lines, with DT_WORDBREAK lines wrap at words to the
  // rectangle's width; DT_END_ELLIPSIS / DT_WORD_ELLIPSIS / DT_PATH_ELLIPSIS
  // shorten lines too wide with "..."; "&" underlines the next character
  // ("&&" is "&") unless DT_NOPREFIX, and is dropped without the line when
  // DT_HIDEPREFIX; DT_VCENTER and DT_BOTTOM place a single line; the text
  // is clipped to ARect unless DT_NOCLIP. With DT_CALCRECT nothing is
  // drawn and ARect's right and bottom are set to the text's size (the
  // width kept with DT_WORDBREAK). Answers the height of the text.
  int32_t DrawText(std::u16string_view AText, TQELLinuxRect& ARect, uint32_t AFlags);

  // ---- Bitmaps ---------------------------------------------------------------
  // Copies the source rectangle of AImage scaled into the destination
  // rectangle (SRCCOPY); AHalftone smooths, otherwise nearest pixels.
  void StretchBlt(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH, const TQELLinuxImage& AImage,
                  int32_t ASrcX, int32_t ASrcY, int32_t ASrcW, int32_t ASrcH, bool AHalftone);
  // Blends the source rectangle scaled into the destination at constant
  // opacity AAlpha (0..255), using the source's own alpha (AlphaBlend).
  void AlphaBlend(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH, const TQELLinuxImage& AImage,
                  int32_t ASrcX, int32_t ASrcY, int32_t ASrcW, int32_t ASrcH, uint8_t AAlpha);

 private:
  void Init();
  // The drawing state, recreated when Cairo reports an error.
  cairo_t* Cairo();
  void ApplyClip();
  // Starts an aliased shape in the raster mode for AColor.
  void BeginShape(cairo_t* ACR, uint32_t AColor);
  void PenLine(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2);
  void StrokeOutline(cairo_t* ACR);
  void DrawImage(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH, const TQELLinuxImage& AImage,
                 int32_t ASrcX, int32_t ASrcY, int32_t ASrcW, int32_t ASrcH, bool ASmooth, bool ACopy,
                 double AAlpha);

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCR = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FPixelsPerInchX = 96;
  int32_t FPixelsPerInchY = 96;

  TQELLinuxPenStyle FPenStyle = TQELLinuxPenStyle::Solid;
  int32_t FPenWidth = 1;
  uint32_t FPenColor = 0;
  bool FBrushSolid = true;
  uint32_t FBrushColor = 0xFFFFFF;
  std::shared_ptr<const TQELLinuxFont> FFont;
  uint32_t FTextColor = 0;
  uint32_t FBkColor = 0xFFFFFF;
  int32_t FBkMode = OPAQUE;
  int32_t FROP2 = R2_COPYPEN;
  uint32_t FTextAlign = 0;
  bool FHasClip = false;
  TQELLinuxRect FClip;
  TQELLinuxPoint FCurrent;
  int32_t FDotPhase = 0;  // position in the pattern of a cosmetic styled pen
  std::vector<int32_t> FUserDashes;
  TQELLinuxPenEndCap FPenEndCap = TQELLinuxPenEndCap::Flat;
  TQELLinuxPenJoin FPenJoin = TQELLinuxPenJoin::Miter;
  TQELLinuxTextFont FTextFont;
  bool FArcClockwise = false;
};
