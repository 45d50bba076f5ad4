// The macOS drawing and measuring device: TQELGDI on Core Graphics and Core
// Text (here the stand-in of Platform/MacShim).
//
// The device draws into one offscreen bitmap context (made by SetSize), or,
// between BeginPrint and EndPrint, into a printer's context. Coordinates are
// the engine's device pixels, origin top left, y down; at 72 pixels per inch
// one point is one pixel, in both directions.
//
// The bitmap context keeps Core Graphics' own user space (origin bottom
// left, y up) and takes the engine's coordinates unchanged: engine row 0 is
// the bottom row of the bitmap. Text is drawn under the text matrix
// scale(1, -1) and images under a scale(1, -1) transform, so that text and
// images have the orientation of lines and fills; the finished image comes
// out upright when BitBlt draws it into a flipped window port. Printer
// contexts are flipped (top-left origin) and get the same text matrix.
//
// Fonts: the font data's name is used as given and resolved by the stand-in
// (Calibri -> Carlito, Arial -> Liberation Sans); bold and italic come from
// the family's own faces, never synthesised. Every SetFont makes a new font.
//
// What this device promises where the general device interface leaves room:
//  - CircleF(X, Y, R) fills the circle of radius R about (X, Y), as the
//    device interface defines it; CircleAlpha fills the same circle in
//    AColor at opacity AAlpha.
//  - DrawGrip and Test draw nothing.
//  - SetPenDotted, DrawSelectedBitmap, RotateMatrix and TextLabel do nothing;
//    SetTextJustificationF answers 0 and never stretches spaces; FitFontSize
//    answers 10; GetScanline answers nil; SetPixels raises "TODO SetPixels".
//  - SetSize with a zero, negative or too large size (the library's image
//    limits) raises EQELGDIMacError and keeps the previous surface.
//  - Printing may run at a finer resolution than 72 pixels per inch
//    (SetPrintPixelsPerInch): the engine lays the pages out at that
//    resolution, so rows and pages break as on a printer of that
//    resolution, and the device scales its drawing down to the printer
//    context's points. The bitmap context always works at 72.
//  - A watermark shape (a text-path shape marked as watermark, without a
//    picture) shows its text level in 72-point Calibri, light grey, on a
//    baseline along the shape's top from its left edge, as the Linux device
//    shows it.
//  - TextWidthF without a context raises EQELGDIMacError "Context is Nil".
//
// Bitmaps handed to DrawF are TQELBitmap objects whose GetHandle is a
// TQuartzBitmap (Platform/MacShim/QuartzBitmap.h); a bitmap with any other
// handle (another back end's) draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/MacShim/CoreGraphics.h"
#include "Platform/MacShim/CoreText.h"
#include "Platform/QELException.h"
#include "QEL/layout/QELGDIAbstract.h"

class TQELGraphicObj;
class TQELBitmap;
class TQELTimer;

// A failure of the device that the engine can report (bad size, no context).
class EQELGDIMacError : public QELException {
  using QELException::QELException;
};

// A Core Graphics colour as the device keeps it: components 0..1.
struct TQELGDIMacRGB {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
};

class TQELGDIMac : public TQELGDI {
 public:
  static const char16_t* ClassName() { return u"TQELGDIMac"; }

  // Default font data, black text, a 100 x 100 bitmap.
  TQELGDIMac();
  ~TQELGDIMac() override;

  // ---- Virtual operations of TQELGDI, in slot order --------------------------
  uint32_t* GetBitmap() override;
  uint32_t GetBrushColor() override;
  uint32_t GetFontColor() override;
  uint32_t GetPenColor() override;
  double GetPenWidthF() override;
  bool GetTransparentMode() override;
  void SetBrushColor(uint32_t AColor) override;
  void SetFontColor(uint32_t AColor) override;
  void SetPaintColor(uint32_t AColor) override;
  void SetPenColor(uint32_t AColor) override;
  void SetPenWidthF(double AWidth) override;
  void SetTransparentMode(bool AValue) override;
  void SetPenDotted(bool AValue) override;
  void SetXorMode(bool AValue) override;
  void DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip) override;
  void DrawSelectedBitmap(TQELGraphicPicture* AGraphic, const TQELGrEditCoords* AGrCoords) override;
  bool Ready() override;
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  void Reset() override;
  // AHandle is the printer's CGContextRef (one unit a point). At a print
  // resolution above 72 the device scales the context by 72 / resolution
  // until EndPrint.
  void BeginPrint(void* AHandle) override;
  void EndPrint() override;
  void BeginMatrix() override;
  void RotateMatrix(const TQELGrEditCoords* AGrCoords, double AAngle) override;
  void EndMatrix() override;
  void TextOutF(double AX, double AY, const std::u16string& AText) override;
  void TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle) override;
  double TextWidthF(const std::u16string& AText) override;
  double SetTextJustificationF(double ABreakExtra, int32_t ABreakCount) override;
  void SetFont(const TQELFontData* AData) override;
  void GetTextMetric() override;
  void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) override;
  double FitFontSize(const std::u16string& AText, int32_t AWidth) override;
  // 72; while printing the print resolution taken by BeginPrint.
  int32_t PixelsPerInchX() override;
  int32_t PixelsPerInchY() override;
  void MoveToF(double AX, double AY) override;
  void LineToF(double AX, double AY) override;
  void LineF(double AX1, double AY1, double AX2, double AY2) override;
  void RectangleF(double AX1, double AY1, double AX2, double AY2) override;
  void RectOutlineF(double AX1, double AY1, double AX2, double AY2) override;
  void CircleF(double AX, double AY, double ARadius) override;
  void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor) override;
  void EllipseF(double AX1, double AY1, double AX2, double AY2) override;
  // AX, AY: bottom-left corner of the box; AWidth, AHeight in points.
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap) override;
  void DrawF(double AX, double AY, TQELGraphicObj* AGraphic) override;
  void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                 bool AOutline) override;
  // Draws the whole device image scaled into the rectangle at (AX, AY) of
  // AX2 - AX1 x AY2 - AY1 in AContext (a CGContextRef); nil: nothing.
  void BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2) override;
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  void Test() override;

  // ---- Further public operations ---------------------------------------
  // SetTransparentMode(true).
  void SetDefaultData();
  bool GetPenDotted() { return false; }
  int32_t GetPenWidth() { return FPenWidth; }
  void SetPenWidth(int32_t AWidth);
  bool GetXorMode() { return FXorMode; }
  void MoveTo(int32_t AX, int32_t AY) { MoveToF(AX, AY); }
  void LineTo(int32_t AX, int32_t AY) { LineToF(AX, AY); }
  // Fills only, both corners inclusive.
  void Rectangle(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2);
  void Circle(int32_t AX, int32_t AY, int32_t ARadius) { CircleF(AX, AY, ARadius); }
  int32_t TextWidth(const std::u16string& AText);
  int32_t SetTextJustification(int32_t ABreakExtra, int32_t ABreakCount);
  // The same as the first form with the size of ARect.
  void BitBlt(double AX, double AY, void* AContext, const CGRect& ARect);
  // Does nothing.
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELGraphicObj* AGraphic);
  void CheckHandle() {}
  uint8_t* GetScanline(int32_t AY);
  // Raises EQELGDIMacError "TODO SetPixels".
  void SetPixels(int32_t AX, int32_t AY, uint32_t AColor);

  // The resolution the next BeginPrint prints at: 72 (the default) draws
  // point for point; a printer's resolution (the Linux back end prints at
  // 300) makes the pages break as they do there. Clamped to 72..1200.
  void SetPrintPixelsPerInch(int32_t APixelsPerInch);
  int32_t GetPrintPixelsPerInch() const { return FPrintPPI; }

  // Conversions at the device's resolution, without zoom. The X/Y forms give at
  // least 1 for a positive length; the _NM forms have no minimum.
  int32_t PtToPixX(double APoints);
  int32_t PtToPixY(double APoints);
  double PtToPixXF(double APoints);
  double PtToPixYF(double APoints);
  double PtToPixXF_NM(double APoints);
  double PtToPixYF_NM(double APoints);
  double PixToPtX(double APixels);
  double PixToPtY(double APixels);

  // Makes FCTFontRef from the font data (name as given, bold/italic faces).
  void CreateCTFont();
  // FCFAttrStr := AText in the current font and colour (nil when empty).
  void CreateAttrString(const std::u16string& AText);
  static TQELGDIMacRGB RGBToMacColor(uint32_t AColor);
  // Alpha in the top byte.
  static uint32_t MacColorToRGB(const TQELGDIMacRGB& AColor);

  CGContextRef GetContext() const { return FContext; }
  CTFontRef GetCTFont() const { return FCTFontRef; }
  TXGDIHorizTextAlign GetHorizAlign() const { return FHorizAlign; }
  TXGDIVertTextAlign GetVertAlign() const { return FVertAlign; }

 protected:
  CGContextRef FContext = nullptr;
  CGContextRef FSavedContext = nullptr;
  TQELGDIMacRGB FBrushColor;
  TQELGDIMacRGB FPenColor;
  int32_t FPenWidth = 0;
  TXGDIHorizTextAlign FHorizAlign = xhtaDefault;
  TXGDIVertTextAlign FVertAlign = xvtaDefault;
  bool FTransparent = false;
  CGColorRef FTextColor = nullptr;
  bool FXorMode = false;
  CTFontRef FCTFontRef = nullptr;
  CFMutableAttributedStringRef FCFAttrStr = nullptr;
  int32_t FPrintPPI = 72;   // for the next BeginPrint
  int32_t FActivePPI = 72;  // 72, or FPrintPPI between BeginPrint and EndPrint

 private:
  void StrokeSegment(double AX1, double AY1, double AX2, double AY2);
  void DrawPictureGraphic(double AX, double AY, double AW, double AH, TQELGraphicObj* AGraphic);
  void DrawHorizLineGraphic(double AX, double AY, TQELGraphicObj* AGraphic);
  void DrawWatermarkText(double AX, double AY, const std::u16string& AText);
};

// ---- Class factory ----------------------------------------------------------

// The class factory of the macOS back end: u"TQELGDI" gives a TQELGDIMac,
// u"TQELBitmap" and u"TQELTimer" the toolkit's classes through the makers
// below; any other name (metafiles included) raises QELException "Don't know
// how to create class " + the name. Names are compared exactly.
std::unique_ptr<TObject> QELClassFactoryFmx(const std::u16string& AClassName);

// Makers of the toolkit's bitmap and timer, set by the toolkit unit when it
// starts (empty: the factory raises for that class).
extern std::function<std::unique_ptr<TQELBitmap>()> QELFmxBitmapMaker;
extern std::function<std::unique_ptr<TQELTimer>()> QELFmxTimerMaker;

// Unit start and end of the device unit (run by the package unit table of
// QELPlatform_Mac.h): the device needs no process-wide state, so both only
// mark the unit as running.
void QELGDI_Mac_Initialization();
void QELGDI_Mac_Finalization();
