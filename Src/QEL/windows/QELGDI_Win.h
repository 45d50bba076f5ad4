// The screen and printer drawing device, its GDI+ drawing class and its
// font metrics cache.
//
// TQELGDIWin draws into an off-screen 32-bit bitmap (a double buffer the
// control copies to its window) or, while printing, on the context handed
// to BeginPrint. On Linux the device context is TQELLinuxDC (a Cairo
// ARGB32 surface with GDI's state and pixel rules, Platform/Linux), and the
// handle BeginPrint takes is a TQELLinuxDC* (for instance one made on a
// page bitmap at the printer's resolution, or on a PDF page surface).
//
// Text is measured and positioned through TQELFontCache, so what is painted
// matches what line breaking measured: for every face and style the
// advances of the first 256 characters are measured once at the font's em
// square and kept relative to the em; drawing places every glyph at those
// advances itself. Plain lines, rectangles and text go through the device
// context; anti-aliased and transparent shapes, pictures, rotated drawing,
// grips and labels through TQELGDIPlusWin, which the device owns and keeps
// bound to its current context.
//
// Colours handed to the device are 0x00RRGGBB; the device swaps red and
// blue for the context (COLORREF) and adds an alpha of 255 for GDI+.
// GetFontColor answers the context's text colour as the context reports it
// (0x00BBGGRR, not turned back).
//
// The class factory of the Linux back end makes a TQELGDIWin for "TQELGDI"
// once QELGDIWinRegister() has run (QELInstallLinuxBackend calls it).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/Graphics_Linux.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"

class TQELGDIWin;
class TQELGraphicHandle;
class TQELPicture;

// ---- Font metrics cache -----------------------------------------------------------

// The metrics of one face and style, relative to its em square.
class TQELFontCacheData : public TObject {
 public:
  TQELFontCacheData() = default;
  TQELFontCacheData(const TQELFontCacheData&) = delete;
  TQELFontCacheData& operator=(const TQELFontCacheData&) = delete;

  // Measures the font selected in ADC (AFontHandle) at its em square: the
  // advances of characters 0..255 and the text metrics, all divided by the
  // em square. APPIY is not used. A font without outline metrics is
  // measured at 2048 units with fixed underline values.
  void AddFont(TQELLinuxDC* ADC, int32_t APPIY, const std::shared_ptr<const TQELLinuxFont>& AFontHandle);
  const TQELTextmetrics* GetTM() const { return &FTM; }
  // The table entry of AChar times APixelSize; characters 0..255 only
  // (-1.0 for others).
  double CharWidth(double APixelSize, char16_t AChar) const;
  // Width in pixels (A + B + C) of a character outside the table in the
  // font selected in FDC; 10.0 when it cannot be measured.
  double UCCharWidth(char32_t AChar) const;
  // Width of AText at APixelSize; -1.0 as soon as a code unit is 256 or
  // above; 0 for an empty text.
  double TextWidth(double APixelSize, const std::u16string& AText) const;
  // Draws AText at AX, AY (the context's text alignment applies) with every
  // glyph placed at the table's advances times APixelSize (characters
  // outside the table at UCCharWidth, a surrogate pair as one character),
  // FBrkCharExtra added after each space when above 0. Each advance is the
  // difference of two rounded running positions, so the end lies within
  // half a pixel of the measured width. AWidth answers the justification
  // extra added. Always True.
  bool TextOut(TQELLinuxDC* ADC, double APixelSize, int32_t AX, int32_t AY, const std::u16string& AText,
               double& AWidth);

  std::array<float, 256> FCharWidths{};
  TQELTextmetrics FTM;
  double FBrkCharExtra = 0;
  // The context on which characters outside the table are measured: the one
  // the record was made on, then the last one handed to TextOut; the
  // device's cache forgets a context before the context is freed.
  TQELLinuxDC* FDC = nullptr;
  int32_t FEmSquare = 0;
};

// The device's records, keyed by face name plus "Bold" and "Italic".
class TQELFontCache : public TObject {
 public:
  TQELFontCache() = default;
  ~TQELFontCache() override;
  TQELFontCache(const TQELFontCache&) = delete;
  TQELFontCache& operator=(const TQELFontCache&) = delete;

  // The record of AName; measured (AddFont) and added on first use. The
  // record's context becomes ADC.
  TQELFontCacheData* UpdateFont(TQELLinuxDC* ADC, int32_t APPIY, const std::shared_ptr<const TQELLinuxFont>& AFontHandle,
                                const std::u16string& AName);
  // Every record measuring on AOld measures on ANew (nil: none) from now on.
  void ReplaceDC(TQELLinuxDC* AOld, TQELLinuxDC* ANew);
  int32_t Count() const { return int32_t(FFonts.size()); }
  TQELFontCacheData* Find(const std::u16string& AName) const;

 private:
  std::unordered_map<std::u16string, std::unique_ptr<TQELFontCacheData>> FFonts;
};

// ---- GDI+ drawing class ------------------------------------------------------------

class TQELGDIPlusWin : public TObject {
 public:
  explicit TQELGDIPlusWin(TQELGDIWin* AGDI);
  ~TQELGDIPlusWin() override;
  TQELGDIPlusWin(const TQELGDIPlusWin&) = delete;
  TQELGDIPlusWin& operator=(const TQELGDIPlusWin&) = delete;

  // Binds the graphics object to ADC (nil: nothing is drawn).
  void SetDC(TQELLinuxDC* ADC);
  // Pen colour (0xAARRGGBB) and width.
  void SetPen(uint32_t AARGB, double AWidth);
  // As above, plus the dash pattern (multiples of the width) and compound
  // line of the styles; agldsSolid and agclsSingle leave the pen's pattern
  // and compound array as they are.
  void SetPen(uint32_t AARGB, double AWidth, TQELGrLineDashStyle ADashStyle, TQELGrCompoundLineStyle ACompoundStyle);
  // An opaque black pen of width 1 without dashes or compound lines.
  void ClearPen();
  void SetBrush(uint32_t AARGB);
  void SetFont(const TQELFontData* AData, int32_t APPIY);
  void Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2);
  void LineF(float AX1, float AY1, float AX2, float AY2);
  void Rect(double AX, double AY, double AW, double AH);
  void OutlineRect(double AX, double AY, double AW, double AH);
  void Ellipse(double AX, double AY, double AW, double AH);
  void RectAlpha(double AX, double AY, double AW, double AH, double AAlpha, uint32_t AColor);
  // The ellipse in the box at AX, AY of width and height ARadius.
  void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor);
  void BrightenRect(double ALevel, double AX1, double AY1, double AX2, double AY2);
  // The source rectangle (image pixels) scaled into the destination.
  void DrawImage(const TQELLinuxImage& ABMP, double AX, double AY, double AW, double AH, double ACX, double ACY,
                 double ACW, double ACH, bool AFlipX = false);
  void DrawShape(int32_t AX, int32_t AY, double AXScale, double AYScale, TQELGraphicShape* AShape, bool AOutline);
  void DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip);
  void DrawHandle(int32_t AX, int32_t AY, const TQELGraphicHandle* AHandle);
  void TextOut(const std::u16string& AText, double AX, double AY);
  double TextWidth(const std::u16string& AText);
  void TextRect(const std::u16string& AText, double AX, double AY, double AW, double AH);
  void TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle);
  // An elliptic arc from the radial of AX3, AY3 to that of AX4, AY4 in the
  // box AX1, AY1 .. AX2, AY2, clockwise when CW; answers its end point.
  static TQELLinuxPointF Arc(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2, double AX3,
                             double AY3, double AX4, double AY4, bool CW);
  static void EllipticalQudrantX(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2);
  static void EllipticalQudrantY(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2);

  // How a shape's path coordinates become device coordinates.
  struct TShapePathMap {
    std::function<double(const TQELGrShapePathCoordItem&)> Value;  // the number or formula result
    std::function<double(const TQELGrShapePathCoordItem&)> RelX, RelY;  // an offset on the device
    std::function<TQELLinuxPointF(const TQELGrShapePathCoord*)> Point;   // a point on the device
  };
  // Walks the path commands of AType (already computed by Calc) from
  // AOrigin into APath: figures, lines, curves, relative moves, quadratic
  // curves, arcs and quadrants. APaint(fill, stroke) paints APath at each
  // end command and once after the last command; APath is reset after each
  // paint. Every device that draws shapes (screen, printer, PDF) walks them
  // here, so they come out the same.
  static void BuildShapePath(const TQELShapeType* AType, TQELLinuxPointF AOrigin, const TShapePathMap& AMap,
                             TQELLinuxPath& APath, const std::function<void(bool AFill, bool AStroke)>& APaint);

  // The transformation of following drawing (rotation of a graphic).
  void SetTransform(const TQELLinuxMatrix& AMatrix);
  void ResetTransform();

  TQELLinuxGraphics* GetGraphics() const { return FGDIP.get(); }
  const TQELLinuxPen& GetPen() const { return FPen; }
  uint32_t GetBrush() const { return FBrush; }

  TQELGDIWin* FGDI;                            // borrowed: the owning device
  std::unique_ptr<TQELLinuxGraphics> FGDIP;    // bound by SetDC
  TQELLinuxPen FPen;                           // 0xFF7F7F7F, width 1 at creation
  uint32_t FBrush = 0xFFFFFFFF;
  uint32_t FFontBrush = 0xFF000000;            // text colour
  TQELLinuxGdipFont FFontRect;                 // "Calibri", 8 pt, bold: labels
  TQELLinuxGdipFont FFont;                     // "Arial", 10 pt: SetFont replaces it
  bool FStrFmtCentred = true;                  // the string format: centred
  double FSubSuperOffs = 0;                    // not used

 private:
  TQELLinuxMatrix FMatrix;
};

// ---- The device ------------------------------------------------------------------

// GDI's logical brush and pen of the device (colours 0x00BBGGRR).
struct TQELLogBrush {
  bool Solid = true;
  uint32_t Color = 0xFFFFFF;
};
struct TQELLogPen {
  TQELLinuxPenStyle Style = TQELLinuxPenStyle::Solid;
  int32_t Width = 1;
  uint32_t Color = 0;
};

class TQELGDIWin : public TQELGDI {
 public:
  static const char16_t* ClassName() { return u"TQELGDIWin"; }

  TQELGDIWin();
  ~TQELGDIWin() override;

  // ---- Slots of TQELGDI ----------------------------------------------------------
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
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap) override;
  void DrawF(double AX, double AY, TQELGraphicObj* AGraphic) override;
  void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                 bool AOutline) override;
  void BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2) override;
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  void Test() override;
  void SetOpacity(uint8_t AValue) override;
  // Handle keeps the base's answer 0: the context is GetDC().

  // ---- Own operations -------------------------------------------------------------
  // FZoom clamped to 0.1..8.0.
  void SetZoom(double AValue);
  // A font of only a face name, colour (0x00RRGGBB) and size in points.
  void DoSetFont(const std::u16string& AName, uint32_t AColor, double ASize);
  void Draw(int32_t AX, int32_t AY, TQELGraphicObj* AGraphic);
  // A metafile picture (EMF or WMF) in the rectangle, its records replayed
  // (Platform/EmfCairo.h). One that cannot be read shows the placeholder, a
  // box with both diagonals; a bad record ends the replay, what came before
  // it staying drawn.
  void DrawPict(double AX, double AY, double AW, double AH, TQELPicture* APicture);
  void DrawPictAlt(int32_t AX, int32_t AY, TQELGraphicPicture* AGraphic);
  void SetDefaultData();
  void SetPictAdjust(TQELGraphicPicture* AGraphic);
  // No caller in the system; kept for hosts.
  void DrawAlpha(double AX, double AY, double AWidth, double AHeight, TQELGraphicPicture* AGraphic, double AAlpha);
  // The pixels of a bitmap picture as a new bitmap; nil for other pictures.
  std::unique_ptr<TQELBitmap> MakeBitmap(TQELGraphicPicture* AGraphic);
  void QuarterArc(int32_t AX, int32_t AY, int32_t ARX, int32_t ARY, int32_t AQuadrant);
  void QuarterArc(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, bool AXDir);
  void Point(int32_t AX, int32_t AY);
  int32_t GetQuadrant(int32_t ACX, int32_t ACY, int32_t AX, int32_t AY);

  TQELLinuxDC* GetDC() const { return FDC; }
  TQELGDIPlusWin* GetGDIP() const { return FGDIP.get(); }
  TQELFontCache* GetFontCache() const { return FFontCache.get(); }
  TQELFontCacheData* GetCurrFont() const { return FCurrFont; }
  double GetCurrPixSize() const { return FCurrPixSize; }
  const std::shared_ptr<const TQELLinuxFont>& GetFontHandle() const { return FFontHandle; }

  bool FDoubleBuf = true;

  // A repaint of part of the view: until EndPaintRect every drawing stays
  // inside pixels AX1 <= x < AX2, AY1 <= y < AY2; BeginClip then clips to
  // its rectangle's intersection with this one and EndClip returns to it.
  void BeginPaintRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2);
  void EndPaintRect();
  // Changes whenever the device draws on another context (a new surface,
  // printing begun or ended): pixels painted before may be gone.
  uint64_t GetSurfaceId() const { return FSurfaceId; }

 private:
  // The pixels of a bitmap picture's platform bitmap, with its size;
  // false when there are none. EndScanlines follows the use.
  static bool PictureImage(TQELPicture* APicture, TQELBitmap*& ABitmap, TQELLinuxImage& AImage);
  void SelectPen();
  void SelectBrush();
  void SetContext(TQELLinuxDC* ADC);
  void DrawPlaceholder(double AX, double AY, double AW, double AH);
  TQELLinuxLogFont MakeLogFont(const TQELFontData* AData);

  TQELLinuxDC* FDC = nullptr;       // the context drawn on
  TQELLinuxDC* FSavedDC = nullptr;  // the off-screen context while printing
  std::unique_ptr<TQELLinuxDC> FOwnDC;  // the off-screen bitmap and its context
  std::unique_ptr<TQELGDIPlusWin> FGDIP;
  std::unique_ptr<TQELFontCache> FFontCache;
  TQELFontCacheData* FCurrFont = nullptr;  // borrowed from the cache
  double FCurrPixSize = 0;
  int32_t FSubSuperOffs = 0;
  std::shared_ptr<const TQELLinuxFont> FFontHandle;
  TQELLogBrush FBrush;
  TQELLogPen FPen;
  std::optional<TQELLinuxRect> FHRgn;  // the clip rectangle, none when unset
  std::optional<TQELLinuxRect> FPaintRect;  // BeginPaintRect's rectangle
  uint64_t FSurfaceId = 0;
  // Selects FHRgn cut to FPaintRect (either may be unset) into FDC.
  void ApplyClipRects();
  std::optional<TQELLinuxMatrix> FMatrix;
  double FRowCRWidths = 0;
};

// Registers TQELGDIWin with the class factory of the Linux back end as the
// implementation of "TQELGDI".
void QELGDIWinRegister();
