// A drawing device for tests: every call becomes one line of text, numbers
// written with up to two decimals whatever the locale, and text is measured
// in a fixed pitch (each code unit FCharWidthPt wide at 72 ppi, scaled to the
// device's resolution). Layout and painting tests compare these traces
// instead of pixels.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace qeltest {

// Setters store the state that the getters hand back, and nearly every other call goes through
// Log, which formats the numbers with Num and adds one line to FTrace. Text widths and metrics
// come from Scale, that is from the current font size and FPpi, so SetFont must come before any
// measuring whose result matters. Measuring stays out of the trace unless FTraceMeasures is set.
// Pointer arguments such as pictures, shapes and coordinates are left out of the lines.
class TTraceGDI : public TQELGDI {
 public:
  explicit TTraceGDI(int32_t APpi = 72) : FPpi(APpi) {}

  // Nothing here empties it, so a test that wants the calls of one step alone has to clear it
  // first.
  std::vector<std::string> FTrace;
  int32_t FPpi;
  double FCharWidthPt = 6;  // advance of every code unit, in points at size 12
  // While this is off, a change in how often layout measures text doesn't alter a trace.
  bool FTraceMeasures = false;  // also trace TextWidthF and GetTextMetric

  // Every line gets a newline, the last one too; an empty trace gives an empty string.
  std::string Trace() const
  {
    std::string s;
    for (const auto& l : FTrace) s += l + "\n";
    return s;
  }
  static std::string Num(double AValue)
  {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", AValue);
    std::string s = buf;
    // locale-free: a comma from a decimal-comma C locale is turned back
    for (char& c : s)
      if (c == ',') c = '.';
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The two decimals guarantee a point, so cutting zeros stops there and leaves whole digits
    // alone: 100.00 becomes "100." and then "100", while 12.50 becomes "12.5".
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.004 prints as "-0.00" and is cut to "-0"; folding it into "0"
    // keeps rounding noise out of comparisons.
    return s == "-0" ? "0" : s;
  }
  // AExtra comes last, after the numbers, and an empty one adds no trailing space: a call without
  // arguments is its bare name, like "row".
  void Log(const std::string& ACall, std::initializer_list<double> AArgs, const std::string& AExtra = "")
  {
    std::string s = ACall;
    for (double a : AArgs) s += " " + Num(a);
    if (!AExtra.empty()) s += " " + AExtra;
    FTrace.push_back(s);
  }
  // The factor is 1 for a 12 point font at 72 ppi. With 24 points at 144 ppi it is 2 * 2 = 4, so
  // one code unit is 6 * 4 = 24 pixels wide.
  double Scale() const { return FFontData->FSize / 12.0 * FPpi / 72.0; }

  uint32_t* GetBitmap() override { return nullptr; }
  uint32_t GetBrushColor() override { return FBrush; }
  uint32_t GetFontColor() override { return FFont; }
  uint32_t GetPenColor() override { return FPen; }
  double GetPenWidthF() override { return FPenWidth; }
  bool GetTransparentMode() override { return FTransparent; }
  // Logged even when the colour is unchanged. Colours appear in decimal: 0xFF0000 is written as
  // 16711680.
  void SetBrushColor(uint32_t AColor) override { FBrush = AColor; Log("brush", {double(AColor)}); }
  void SetFontColor(uint32_t AColor) override { FFont = AColor; Log("fontcolor", {double(AColor)}); }
  // Changes pen and brush together but leaves a single "paint" line, not a "pen" and a "brush"
  // line.
  void SetPaintColor(uint32_t AColor) override { FPen = FBrush = AColor; Log("paint", {double(AColor)}); }
  void SetPenColor(uint32_t AColor) override { FPen = AColor; Log("pen", {double(AColor)}); }
  void SetPenWidthF(double AWidth) override { FPenWidth = AWidth; Log("penwidth", {AWidth}); }
  void SetTransparentMode(bool AValue) override { FTransparent = AValue; Log("transparent", {double(AValue)}); }
  void SetPenDotted(bool AValue) override { Log("dotted", {double(AValue)}); }
  void SetXorMode(bool AValue) override { Log("xor", {double(AValue)}); }
  void DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip*) override { Log("grip", {double(AX), double(AY)}); }
  void DrawSelectedBitmap(TQELGraphicPicture*, const TQELGrEditCoords*) override { Log("selectedbitmap", {}); }
  void SetSize(int32_t AWidth, int32_t AHeight) override
  {
    FWidth = AWidth;
    FHeight = AHeight;
    Log("size", {double(AWidth), double(AHeight)});
  }
  void BeginMatrix() override { Log("beginmatrix", {}); }
  void RotateMatrix(const TQELGrEditCoords*, double AAngle) override { Log("rotate", {AAngle}); }
  void EndMatrix() override { Log("endmatrix", {}); }
  void BeginRow() override { Log("row", {}); }
  void TextOutF(double AX, double AY, const std::u16string& AText) override
  {
    Log("text", {AX, AY}, "\"" + U8(AText) + "\"");
  }
  void TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle) override
  {
    Log("label", {double(AX), double(AY), double(AStyle)}, "\"" + U8(AText) + "\"");
  }
  double TextWidthF(const std::u16string& AText) override
  {
    const double w = double(AText.size()) * FCharWidthPt * Scale();
    if (FTraceMeasures) Log("width", {w}, "\"" + U8(AText) + "\"");
    return w;
  }
  // The extra is returned unrounded, and TextWidthF ignores it: measured widths never include
  // justification.
  double SetTextJustificationF(double ABreakExtra, int32_t ABreakCount) override
  {
    Log("justify", {ABreakExtra, double(ABreakCount)});
    return ABreakExtra;
  }
  // A line reads like "font 12 Arial bold". FTM is not recomputed here, so metrics for the new
  // font need another GetTextMetric call.
  void SetFont(const TQELFontData* AData) override
  {
    FFontData->Assign(AData);
    Log("font", {AData->FSize}, U8(AData->FName) + (AData->FBold ? " bold" : "") + (AData->FItalic ? " italic" : ""));
  }
  // Fixed proportions of the scaled size: ascent 9 and descent 3 add up to the height of 12, and
  // the line height equals it, so lines have no extra leading.
  void GetTextMetric() override
  {
    const double s = Scale();
    FTM.Height = 12 * s;
    FTM.LineHeight = 12 * s;
    FTM.Ascent = 9 * s;
    FTM.Descent = 3 * s;
    FTM.UnderscoreSize = 1 * s;
    FTM.UnderscorePosition = 1 * s;
    FTM.SubscriptSize = 7 * s;
    FTM.SubscriptOffset = 2 * s;
    FTM.SuperscriptSize = 7 * s;
    FTM.SuperscriptOffset = 4 * s;
    FTM.BreakChar = u' ';
    FTM.Valid = true;
    if (FTraceMeasures) Log("metric", {FTM.Height});
  }
  void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) override
  {
    Log("align", {double(HPos), double(VPos)});
  }
  // TextWidthF solved for the font size: ten code units in 120 pixels at 72 ppi take 5 pixels per
  // point, which gives 24. Empty text would divide by zero, so it keeps the current size.
  double FitFontSize(const std::u16string& AText, int32_t AWidth) override
  {
    return AText.empty() ? FFontData->FSize : AWidth / (double(AText.size()) * FCharWidthPt / 12.0 * FPpi / 72.0);
  }
  // Zoom counts here but not in Scale: at zoom 1.5 a 72 ppi device reports 108, while text widths
  // stay the same.
  int32_t PixelsPerInchX() override { return int32_t(std::lround(FPpi * FZoom)); }
  int32_t PixelsPerInchY() override { return int32_t(std::lround(FPpi * FZoom)); }
  // MoveToF and LineToF move the current point; LineF leaves it where it was.
  void MoveToF(double AX, double AY) override
  {
    FCurrX = AX;
    FCurrY = AY;
    Log("moveto", {AX, AY});
  }
  void LineToF(double AX, double AY) override
  {
    FCurrX = AX;
    FCurrY = AY;
    Log("lineto", {AX, AY});
  }
  void LineF(double AX1, double AY1, double AX2, double AY2) override { Log("line", {AX1, AY1, AX2, AY2}); }
  void RectangleF(double AX1, double AY1, double AX2, double AY2) override { Log("rect", {AX1, AY1, AX2, AY2}); }
  void RectOutlineF(double AX1, double AY1, double AX2, double AY2) override
  {
    Log("outline", {AX1, AY1, AX2, AY2});
  }
  void CircleF(double AX, double AY, double ARadius) override { Log("circle", {AX, AY, ARadius}); }
  void CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor) override
  {
    Log("circlealpha", {AX, AY, ARadius, AAlpha, double(AColor)});
  }
  void EllipseF(double AX1, double AY1, double AX2, double AY2) override { Log("ellipse", {AX1, AY1, AX2, AY2}); }
  void DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap*) override
  {
    Log("bitmap", {AX, AY, AWidth, AHeight});
  }
  void DrawF(double AX, double AY, TQELGraphicObj*) override { Log("graphic", {AX, AY}); }
  void DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape*, bool AOutline) override
  {
    Log("shape", {AX, AY, AXScale, AYScale, double(AOutline)});
  }
  void BitBlt(double AX, double AY, void*, double AX1, double AY1, double AX2, double AY2) override
  {
    Log("bitblt", {AX, AY, AX1, AY1, AX2, AY2});
  }
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override { Log("clip", {AX1, AY1, AX2, AY2}); }
  void EndClip() override { Log("endclip", {}); }
  void Test() override { Log("test", {}); }
  // The URL flag is written before the address, the reverse of the parameter order.
  void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                     bool AIsURL) override
  {
    Log("link", {AX1, AY1, AX2, AY2, double(AIsURL)}, U8(AAddress));
  }

 private:
  uint32_t FBrush = 0xFFFFFF, FFont = 0, FPen = 0;
  double FPenWidth = 1;
  bool FTransparent = true;
};

}  // namespace qeltest
