// The drawing device: the one abstract surface through which layout measures
// text and the painters draw.
//
// Line breaking and pagination only measure through a device; the page
// painters draw through it. Each back end derives from TQELGDI: the screen
// and printer device (on Linux a Cairo surface), the PDF page device and the
// macOS device. A device works in device pixels with double coordinates; the
// document model is in points, and the conversions ask the device for its
// resolution at every call, so a zoom change takes effect at once.
//
// The base holds the state every device shares (current font data, metrics,
// pen position, zoom, print mode), converts between points and pixels, and
// builds integer, styled (dashed) and wavy lines out of a few primitives.
// Every operation without a base behaviour is pure virtual: a back end
// supplies all of them.
//
// Colours are 0x00RRGGBB; 0xFF000000 means no colour. Angles are radians.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Types.h"

class TQELSysOptions;
class TQELFontData;
class TQELBitmap;
class TQELGraphicObj;
class TQELGraphicPicture;
class TQELGraphicShape;
class TQELGrEditCoords;
class TQELGraphicBarcode;
class TQELGraphicHorizLine;
class TQELGraphicHandle;
class TQELGraphicHandles;
struct TQELGraphicGrip;

// Metrics of the current font, in device pixels.
struct TQELTextmetrics {
  double UnderscoreSize = 0;
  double UnderscorePosition = 0;
  double SubscriptSize = 0;
  double SubscriptOffset = 0;
  double SuperscriptSize = 0;
  double SuperscriptOffset = 0;
  double Height = 0;
  double LineHeight = 0;
  double Ascent = 0;
  double Descent = 0;
  char16_t BreakChar = u' ';
  double ItalicCursorAngle = 0;
  bool Valid = false;
};

// Meaning of the x of a TextOutF point.
enum TXGDIHorizTextAlign : uint8_t { xhtaDefault, xhtaLeft, xhtaCenter, xhtaRight, xhtaLeftNoUpdateCP };
// Meaning of the y of a TextOutF point.
enum TXGDIVertTextAlign : uint8_t { xvtaDefault, xvtaNone, xvtaTop, xvtaBaseline, xvtaBottom };
// How a size label of a selected graphic is drawn: below a horizontal edge,
// left of a vertical edge, or at the rotation point.
enum TQELTextLableStyle : uint8_t { atlsHorizBottom, atlsVertLeft, atlsRotate };

// A dash pattern: lengths in pixels alternating dash, gap, dash, gap.
using TQELLineStyle = std::vector<int32_t>;

class TQELGDI : public TObject {
 public:
  TQELGDI();
  ~TQELGDI() override;
  TQELGDI(const TQELGDI&) = delete;
  TQELGDI& operator=(const TQELGDI&) = delete;

  // ---- Virtual operations, in slot order -----------------------------------
  // The 32-bit pixel buffer of FWidth x FHeight pixels; nil without one.
  virtual uint32_t* GetBitmap() = 0;
  virtual uint32_t GetBrushColor() = 0;
  virtual uint32_t GetFontColor() = 0;
  virtual uint32_t GetPenColor() = 0;
  virtual double GetPenWidthF() = 0;
  // True when text is drawn without a background.
  virtual bool GetTransparentMode() = 0;
  virtual void SetBrushColor(uint32_t AColor) = 0;
  virtual void SetFontColor(uint32_t AColor) = 0;
  // Line and fill colour together.
  virtual void SetPaintColor(uint32_t AColor) = 0;
  virtual void SetPenColor(uint32_t AColor) = 0;
  virtual void SetPenWidthF(double AWidth) = 0;
  virtual void SetTransparentMode(bool AValue) = 0;
  virtual void SetPenDotted(bool AValue) = 0;
  // Inverting raster mode on, or normal copy mode.
  virtual void SetXorMode(bool AValue) = 0;
  // One sizing grip of a selected graphic, relative to its origin AX, AY.
  virtual void DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip) = 0;
  // A picture being edited, drawn into the edit rectangle with its cropping.
  virtual void DrawSelectedBitmap(TQELGraphicPicture* AGraphic, const TQELGrEditCoords* AGrCoords) = 0;
  // Whether the device has a surface to draw on. Base: true.
  virtual bool Ready();
  // (Re)creates the drawing surface; sets FWidth, FHeight.
  virtual void SetSize(int32_t AWidth, int32_t AHeight) = 0;
  // Base: restarts the dash pattern of styled lines.
  virtual void Reset();
  // Base: FPrinting := true; a back end then draws on the handed device.
  virtual void BeginPrint(void* AHandle);
  // Base: FPrinting := false; a back end returns to its own surface.
  virtual void EndPrint();
  virtual void BeginMatrix() = 0;
  // Turns following drawing about the centre of AGrCoords' rectangle by
  // AAngle radians (positive: counter-clockwise on the page).
  virtual void RotateMatrix(const TQELGrEditCoords* AGrCoords, double AAngle) = 0;
  virtual void EndMatrix() = 0;
  // Base: nothing; a back end restarts the rounding of text advances.
  virtual void BeginRow();
  // Text in the current font and colour at the point fixed by SetTextAlign,
  // spreading the justification extra over the break characters.
  virtual void TextOutF(double AX, double AY, const std::u16string& AText) = 0;
  virtual void TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle) = 0;
  // Advance width of AText in the current font; 0 for an empty text.
  virtual double TextWidthF(const std::u16string& AText) = 0;
  // Extra pixels at each break character for following TextOutF calls;
  // answers the extra actually set.
  virtual double SetTextJustificationF(double ABreakExtra, int32_t ABreakCount) = 0;
  virtual void SetFont(const TQELFontData* AData) = 0;
  // Fills FTM for the current font, in pixels.
  virtual void GetTextMetric() = 0;
  virtual void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) = 0;
  // Font size in points at which AText in the current font just fits AWidth pixels.
  virtual double FitFontSize(const std::u16string& AText, int32_t AWidth) = 0;
  // Resolution, zoom included.
  virtual int32_t PixelsPerInchX() = 0;
  virtual int32_t PixelsPerInchY() = 0;
  virtual void MoveToF(double AX, double AY) = 0;
  // Line from the current point (end point excluded), which becomes current.
  virtual void LineToF(double AX, double AY) = 0;
  virtual void LineF(double AX1, double AY1, double AX2, double AY2) = 0;
  // Filled with the fill colour and edged with the line colour, corners included.
  virtual void RectangleF(double AX1, double AY1, double AX2, double AY2) = 0;
  virtual void RectOutlineF(double AX1, double AY1, double AX2, double AY2) = 0;
  virtual void CircleF(double AX, double AY, double ARadius) = 0;
  // A circle filled with AColor at opacity AAlpha (0..1).
  virtual void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor) = 0;
  virtual void EllipseF(double AX1, double AY1, double AX2, double AY2) = 0;
  // A platform bitmap scaled into the rectangle whose left edge is AX and
  // whose bottom edge is AY (its top is AY - AHeight).
  virtual void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap) = 0;
  // A graphic object with its top-left corner at AX, AY.
  virtual void DrawF(double AX, double AY, TQELGraphicObj* AGraphic) = 0;
  virtual void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                         bool AOutline) = 0;
  // Copies a rectangle of another platform context.
  virtual void BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2) = 0;
  virtual void BeginClip(double AX1, double AY1, double AX2, double AY2) = 0;
  virtual void EndClip() = 0;
  // Diagnostic sample output of fixed text.
  virtual void Test() = 0;
  // Base: nothing; a device that keeps links records a link area to an
  // address (AIsURL) or to a bookmark of the document.
  virtual void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                             bool AIsURL);
  // Base: nothing; a device that keeps links records where the bookmark
  // AName begins (AX, AY: the top of its row), for links to jump to.
  virtual void SaveBookmark(double AX, double AY, const std::u16string& AName);
  // Base: nothing.
  virtual void SetOpacity(uint8_t AValue);
  // Base: 0; the platform handle of the device.
  virtual intptr_t Handle();

  // ---- Conversions (points <-> pixels, at the current resolution) ---------
  double PtToPixXF(double APoints);
  double PtToPixYF(double APoints);
  double PtToPixXF_NM(double APoints);
  double PtToPixYF_NM(double APoints);
  int32_t PtToPixX(double APoints);
  int32_t PtToPixY(double APoints);
  double PixToPtX(double APixels);
  double PixToPtY(double APixels);

  // ---- Integer forms ------------------------------------------------------
  void MoveTo(int32_t AX, int32_t AY) { MoveToF(AX, AY); }
  void LineTo(int32_t AX, int32_t AY) { LineToF(AX, AY); }
  void Rectangle(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2) { RectangleF(AX1, AY1, AX2, AY2); }
  void RectOutline(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2) { RectOutlineF(AX1, AY1, AX2, AY2); }
  void Circle(int32_t AX, int32_t AY, int32_t ARadius) { CircleF(AX, AY, ARadius); }
  void SetPenWidth(int32_t AWidth) { SetPenWidthF(AWidth); }
  int32_t GetPenWidth();
  int32_t TextWidth(const std::u16string& AText);
  int32_t SetTextJustification(int32_t ABreakExtra, int32_t ABreakCount);

  // ---- Lines built of primitives ----------------------------------------
  void LineHoriz(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth);
  void LineHorizCenter(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth);
  void LineHorizF(double AX1, double AX2, double AY, double AWidth, bool ABottomLine);
  void LineVert(int32_t AY1, int32_t AY2, int32_t AX, int32_t AWidth);
  void LineVertCenter(int32_t AY1, int32_t AY2, int32_t AX, int32_t AWidth);
  void LineVertF(double AY1, double AY2, double AX, double AWidth, bool ARightLine);
  // Dashed lines after AStyle (dash, gap, ...); the pattern position
  // (FLSCounter) survives the call so that pieces continue one pattern.
  // Raises "Invalid line style" for a pattern with an odd number of entries.
  void LineHorizStyled(double AX1, double AX2, double AY, double AWidth, const TQELLineStyle& AStyle);
  void LineVertStyled(double AY1, double AY2, double AX, double AWidth, const TQELLineStyle& AStyle);
  // Zigzag (wavy underline) lines; the step is at least one pixel.
  void LineHorizWave(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth);
  void LineHorizWaveSmall(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth);

  // ---- Decorations built of primitives (every back end shares them) ------
  // A barcode graphic in the box AX, AY, AWidth x AHeight: QR codes through
  // the ZXing encoder, the other kinds through the bar generator, with the
  // human-readable text; a text the kind cannot encode shows the
  // "Invalid Barcode" box. The graphic's font size is fitted and stored
  // back when it is not set yet or when printing.
  void DrawBarcode(int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight, TQELGraphicBarcode* AGrBarcode);
  // A horizontal-rule graphic at AX, AY.
  void DrawHorizLine(double AX, double AY, TQELGraphicHorizLine* AHorizLine);
  // The editing decoration of a selected graphic: rotation box, rotated
  // drawing, size and angle labels, grips and handles (placed relative to
  // the graphic's own pixel position; AX, AY are not used). Reads
  // FSysOptions, which the device's user assigns first.
  void DrawSelected(double AX, double AY, TQELGraphicObj* AGraphic, const TQELGrEditCoords* AGrCoords,
                    const std::vector<TQELGraphicGrip>& AGrips, TQELGraphicHandles* AHandles);
  // The bounding box of the rotated graphic.
  void DrawRotateBox(const TQELGrEditCoords* AGrCoords);
  void DrawHandle(int32_t AX, int32_t AY, const TQELGraphicHandle* AHandle);
  // A filled circle of radius 4 in AColor.
  void Dot(double AX, double AY, uint32_t AColor);

  // ---- Fields ---------------------------------------------------------------
  TQELSysOptions* FSysOptions = nullptr;    // borrowed; nil unless assigned
  std::unique_ptr<TQELFontData> FFontData;  // "Times New Roman", 12 pt at creation
  int32_t FLSCounter = 0;                   // index into the dash pattern
  int32_t FWidth = 0, FHeight = 0;          // surface size in pixels
  TQELTextmetrics FTM;                      // filled by GetTextMetric
  double FCurrX = 0, FCurrY = 0;            // current pen position
  double FZoom = 1.0;
  bool FPrinting = false;
  bool FAltPictDraw = false;
};

// A device that paints on another device at a different resolution: it
// answers a resolution of its own (the one a layout was made at, 72 pixels
// per inch for a layout shared with PDF output) and hands every drawing to
// the target with coordinates, lengths and pen widths scaled to the
// target's pixels; widths and metrics the target measures come back in this
// device's pixels. So pages laid out once, at one resolution, paint at any
// other: text is drawn by the target in its own pixels (crisp at its
// resolution) at the scaled places. The target is borrowed and must be
// ready (printing, for a print) while this device is used; this device
// takes its printing flag from the target.
class TQELGDIScaled : public TQELGDI {
 public:
  TQELGDIScaled(TQELGDI* ATarget, int32_t APixelsPerInchX, int32_t APixelsPerInchY);
  TQELGDI* GetTarget() const { return FTarget; }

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
  void BeginPrint(void* AHandle) override;
  void EndPrint() override;
  void BeginMatrix() override;
  void RotateMatrix(const TQELGrEditCoords* AGrCoords, double AAngle) override;
  void EndMatrix() override;
  void BeginRow() override;
  void TextOutF(double AX, double AY, const std::u16string& AText) override;
  void TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle) override;
  double TextWidthF(const std::u16string& AText) override;
  double SetTextJustificationF(double ABreakExtra, int32_t ABreakCount) override;
  void SetFont(const TQELFontData* AData) override;
  void GetTextMetric() override;
  void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) override;
  double FitFontSize(const std::u16string& AText, int32_t AWidth) override;
  int32_t PixelsPerInchX() override { return FPPIX; }
  int32_t PixelsPerInchY() override { return FPPIY; }
  void MoveToF(double AX, double AY) override;
  void LineToF(double AX, double AY) override;
  void LineF(double AX1, double AY1, double AX2, double AY2) override;
  void RectangleF(double AX1, double AY1, double AX2, double AY2) override;
  void RectOutlineF(double AX1, double AY1, double AX2, double AY2) override;
  void CircleF(double AX, double AY, double ARadius) override;
  void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor) override;
  void EllipseF(double AX1, double AY1, double AX2, double AY2) override;
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap) override;
  void DrawF(double AX, double AY, TQELGraphicObj* AGraphic) override;
  void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                 bool AOutline) override;
  void BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2) override;
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  void Test() override {}
  void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                     bool AIsURL) override;
  void SaveBookmark(double AX, double AY, const std::u16string& AName) override;
  void SetOpacity(uint8_t AValue) override;
  intptr_t Handle() override;

 private:
  // Target pixels per own pixel.
  double SX();
  double SY();
  // A rectangle that covers its right and bottom pixels (AX2, AY2
  // included) covers as much of the target: the target's last pixel is the
  // one before the scaled start of the next own pixel.
  double EndX(double AX);
  double EndY(double AY);
  TQELGDI* FTarget;
  int32_t FPPIX, FPPIY;
};

