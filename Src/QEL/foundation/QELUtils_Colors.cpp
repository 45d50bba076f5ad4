// Colour helpers of QELUtils. Colours are 0x00RRGGBB; TRGBRec holds red in
// its lowest byte.
#include "QEL/foundation/QELUtils.h"

#include <algorithm>

#include "Platform/Math.h"
#include "Platform/Strings.h"

namespace {

uint32_t Channel(uint32_t C, int AShift)
{
  return (C >> AShift) & 0xFF;
}

// The parameter is 64-bit so that a sum, such as a scaled channel plus the lift in LighterColor,
// is limited before it is narrowed.
int32_t ClampByte(int64_t AValue)
{
  return int32_t(std::clamp<int64_t>(AValue, 0, 255));
}

// One channel of HLSToRGB for the hue value AHue.
int32_t HueToChannel(int32_t AM1, int32_t AM2, int32_t AD6, int32_t AHue)
{
  // The hue circle has 256 steps. The channel climbs from AM1 while AHue is below 43, stays at AM2
  // up to 127, falls back up to 170 and then rests at AM1. AD6 is six times AM2 - AM1, so each
  // ramp covers that span in a sixth of the circle.
  int32_t v;
  if (AHue < 43)
    v = AM1 + ((AD6 * AHue) >> 8);
  else if (AHue < 128)
    v = AM2;
  else if (AHue <= 170)
    v = AM1 + (((170 - AHue) * AD6) >> 8);
  else
    v = AM1;
  return ClampByte(v);
}

}  // namespace

uint32_t MakeRGB(int32_t R, int32_t G, int32_t B)
{
  // Nothing is masked here: each argument must already lie in 0..255, or it spills into the
  // channels above it.
  return (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}

uint32_t RevRGB(uint32_t C)
{
  return (Channel(C, 0) << 16) | (Channel(C, 8) << 8) | Channel(C, 16);
}

void SplitRGB(uint32_t C, int32_t& R, int32_t& G, int32_t& B)
{
  R = int32_t(Channel(C, 16));
  G = int32_t(Channel(C, 8));
  B = int32_t(Channel(C, 0));
}

uint32_t RGBStrToColor(std::u16string_view S)
{
  // The first four characters are dropped unchecked, so "rgb(255,128,0)" leaves "255,128,0" once
  // the bracket is gone. The loop then builds 0xFF, 0xFF80 and 0xFF8000.
  std::u16string rest(S.size() > 4 ? S.substr(4) : std::u16string_view());
  if (!rest.empty() && rest.back() == u')') rest.pop_back();
  uint32_t color = 0;
  while (!rest.empty()) {
    // SplitAtChar removes at least one character from a non-empty rest, and all of it when no
    // comma is left, so the loop ends. A part that is no number counts as 0.
    const std::u16string part = Trim(SplitAtChar(u',', rest));
    color = (color << 8) | uint32_t(ClampByte(StrToIntDef(part, 0)));
  }
  return color;
}

uint32_t DarkerColor(uint32_t C, double AFactor)
{
  auto scale = [&](int AShift) { return ClampByte(Round(double(Channel(C, AShift)) * AFactor)); };
  return MakeRGB(scale(16), scale(8), scale(0));
}

uint32_t LighterColor(uint32_t C, double AFactor)
{
  // The original wrapped a channel above 255 round to a dark value; the
  // sum is limited to the channel's range instead.
  const int64_t lift = Round(255.0 - 255.0 * AFactor);
  // With AFactor 0.8 the lift is 51, so a channel of 100 becomes 80 + 51 = 131, while 255 stays
  // 204 + 51 = 255.
  auto scale = [&](int AShift) { return ClampByte(Round(double(Channel(C, AShift)) * AFactor) + lift); };
  return MakeRGB(scale(16), scale(8), scale(0));
}

void RGBToHSL(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& S, int32_t& L)
{
  const int64_t mx = std::max({R, G, B});
  const int64_t mn = std::min({R, G, B});
  // L is the largest channel here, not the mean of largest and smallest that RGBToHLS uses.
  L = int32_t(mx);
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  const int64_t d = mx - mn;
  S = int32_t(Div(d * 255, mx));
  int64_t h;
  if (R == mx)
    h = Div(60 * (int64_t(G) - B), d);
  else if (G == mx)
    h = Div(60 * (int64_t(B) - R), d) + 120;
  else
    h = Div(60 * (int64_t(R) - G), d) + 240;
  // Hues between magenta and red come out negative: 255, 0, 255 gives -60, which becomes 300
  // degrees.
  if (h < 0) h += 360;
  H = int32_t(h);
}

void RGBToHSL(uint32_t C, int32_t& H, int32_t& S, int32_t& L)
{
  int32_t r, g, b;
  SplitRGB(C, r, g, b);
  RGBToHSL(r, g, b, H, S, L);
}

THLSRec RGBToHLS(TRGBRec ARGB)
{
  const int32_t r = ARGB.Red;
  const int32_t g = ARGB.Green;
  const int32_t b = ARGB.Blue;
  const int32_t mx = std::max({r, g, b});
  const int32_t mn = std::min({r, g, b});
  const int32_t sum = mx + mn;
  THLSRec hls;
  hls.L = uint8_t(sum / 2);
  if (mx == mn) return hls;  // grey: no hue, no saturation

  const int32_t d = mx - mn;
  // sum >= 1 here, and 512 - sum >= 2.
  const int32_t s = hls.L < 128 ? (d * 256) / sum : (d * 256) / (512 - sum);
  // A fully saturated colour reaches 256: pure red has d = 255 and sum = 255. Without the limit
  // the byte would wrap to 0, which means grey.
  hls.S = uint8_t(std::min(s, 255));
  int32_t hue;
  if (r == mx)
    hue = (g - b) * 256 / d;
  else if (g == mx)
    hue = (b - r) * 256 / d + 512;
  else
    hue = (r - g) * 256 / d + 1024;
  // A negative value wraps round the hue circle.
  hls.H = uint8_t(uint32_t(hue / 6));
  return hls;
}

TRGBRec HLSToRGB(THLSRec AHLS)
{
  TRGBRec rgb;
  const int32_t l = AHLS.L;
  const int32_t s = AHLS.S;
  if (s == 0) {
    rgb.Red = rgb.Green = rgb.Blue = uint8_t(l);
    return rgb;
  }
  const int32_t m2 = l < 128 ? (l * (s + 256)) >> 8 : l + s - ((l * s) >> 8);
  const int32_t m1 = 2 * l - m2;
  const int32_t d6 = (m2 - m1) * 6;
  const int32_t h = AHLS.H;
  // Red and blue read the same curve a third of the circle ahead of and behind green. A value of
  // 256 needs no wrap, as HueToChannel returns AM1 for it just as for 0.
  int32_t hr = h + 85;
  if (hr > 256) hr = h - 171;
  int32_t hb = h - 85;
  if (hb < 0) hb = h + 171;
  rgb.Red = uint8_t(HueToChannel(m1, m2, d6, hr));
  rgb.Green = uint8_t(HueToChannel(m1, m2, d6, h));
  rgb.Blue = uint8_t(HueToChannel(m1, m2, d6, hb));
  return rgb;
}

uint32_t HSLToRGB(int32_t H, int32_t S, int32_t L)
{
  THLSRec hls;
  // The hue is a byte like the other two values; anything above 255 is clamped, not wrapped round
  // the circle.
  hls.H = uint8_t(ClampByte(H));
  hls.L = uint8_t(ClampByte(L));
  hls.S = uint8_t(ClampByte(S));
  const TRGBRec rgb = HLSToRGB(hls);
  return MakeRGB(rgb.Red, rgb.Green, rgb.Blue);
}

uint32_t HSLToRGB(uint32_t AHSL)
{
  return HSLToRGB(int32_t(Channel(AHSL, 16)), int32_t(Channel(AHSL, 8)), int32_t(Channel(AHSL, 0)));
}
