// Metafiles replayed onto a raster surface: LibreOffice's EMF and WMF judged
// against LibreOffice's own PDF of them, the mapping, clipping and painting
// rules, and damaged or degenerate records that must leave the caller's
// context working.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Emf.h"
#include "Platform/EmfCairo.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "TestSupport.h"

namespace {

// White has equal bytes, so the value is the same as a COLORREF and as 0x00RRGGBB.
constexpr uint32_t kEcWhite = 0xFFFFFF;

// An RGB raster (rows top first) with the colour classes the fixture uses.
struct TEcRaster {
  // A raster left at 0 x 0 stands for a failed conversion: InkBox answers false for it and EcProbe
  // then reports no probes.
  int Width = 0, Height = 0;
  std::vector<uint32_t> Rgb;  // 0x00RRGGBB
  // Without a bounds check; callers clamp or loop within Width and Height.
  uint32_t At(int AX, int AY) const { return Rgb[size_t(AY) * size_t(Width) + size_t(AX)]; }
  // Finds the inclusive box of all pixels with at least one channel at 230 or below, so pure
  // yellow counts as ink through its blue of 0. Answers false for a blank or empty raster, and the
  // box is then unusable.
  bool InkBox(int& AL, int& AT, int& AR, int& AB) const
  {
    // The box starts inside out, so the first ink pixel sets all four sides. Without ink AR stays
    // -1, below AL, and the result is false.
    AL = Width, AT = Height, AR = -1, AB = -1;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint32_t c = At(x, y);
        // Near-white pixels are passed over, so that faint antialiasing at an edge does not widen
        // the box.
        if (((c >> 16) & 255) > 230 && ((c >> 8) & 255) > 230 && (c & 255) > 230) continue;
        AL = std::min(AL, x);
        AR = std::max(AR, x);
        AT = std::min(AT, y);
        AB = std::max(AB, y);
      }
    return AR >= AL;
  }
};

TEcRaster EcFromDC(TQELLinuxDC& ADC)
{
  TEcRaster r;
  r.Width = ADC.GetWidth();
  r.Height = ADC.GetHeight();
  r.Rgb.resize(size_t(r.Width) * size_t(r.Height));
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) {
      const uint32_t c = ADC.GetPixel(x, y);  // COLORREF
      // A COLORREF keeps red in the low byte, so red and blue change places and green stays:
      // 0x0000FF becomes 0xFF0000.
      r.Rgb[size_t(y) * size_t(r.Width) + size_t(x)] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  return r;
}

TEcRaster EcFromPdf(const std::string& APdf, int AResolution)
{
  // Page 1 comes back as a binary PPM on standard output. A failed program is reported here; a
  // wrong or short image gives an empty raster without a failure of its own, which the caller
  // notices by its probe count of 0.
  TEcRaster r;
  const qeltest::ProgramResult res =
      qeltest::RunProgram({"pdftoppm", "-r", std::to_string(AResolution), "-f", "1", "-l", "1", APdf});
  if (!res.Succeeded()) {
    ADD_FAILURE() << res.Describe();
    return r;
  }
  const std::string& o = res.Out;
  size_t pos = 0;
  // Skips white space, then takes the next word, leaving pos on the white space behind it.
  auto token = [&]() {
    while (pos < o.size() && isspace(uint8_t(o[pos]))) ++pos;
    const size_t start = pos;
    while (pos < o.size() && !isspace(uint8_t(o[pos]))) ++pos;
    return o.substr(start, pos - start);
  };
  if (token() != "P6") return r;
  // The two initialisers run in order, so width is read before height, as the PPM header has them.
  const int w = std::stoi(token()), h = std::stoi(token());
  // Drops the maximum sample value; the loop below takes one byte per channel.
  token();
  // Exactly one white space byte parts the header from the pixels. Skipping all white space here
  // could swallow pixel bytes such as 0x20 or 0x0A.
  ++pos;
  // Checked before Width and Height are set, so a truncated image leaves the raster empty rather
  // than half filled.
  if (o.size() - pos < size_t(w) * size_t(h) * 3) return r;
  r.Width = w;
  r.Height = h;
  r.Rgb.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < r.Rgb.size(); ++i)
    r.Rgb[i] = (uint32_t(uint8_t(o[pos + 3 * i])) << 16) | (uint32_t(uint8_t(o[pos + 3 * i + 1])) << 8) |
               uint8_t(o[pos + 3 * i + 2]);
  return r;
}

char EcClass(uint32_t C)
{
  // The ranges do not overlap, so the order of the tests does not matter. The gaps between them
  // give '?', as for the mid grey 0x808080, which keeps blended edge pixels out of the comparison.
  const int r = (C >> 16) & 255, g = (C >> 8) & 255, b = C & 255;
  if (r > 200 && g > 200 && b > 200) return 'w';
  if (r < 60 && g < 60 && b < 60) return 'k';
  if (r > 180 && g > 150 && b < 80) return 'y';
  if (r > 180 && g < 80 && b < 80) return 'r';
  if (r < 80 && g > 140 && b < 80) return 'g';
  if (r < 80 && g < 80 && b > 180) return 'b';
  return '?';
}

// Every point of a grid over the oracle's ink box whose 5 x 5 neighbourhood
// has one colour class must find that class at the same relative place of
// our ink box (one pixel of slack). Answers the share that do.
double EcProbe(const TEcRaster& AOracle, const TEcRaster& AOurs, std::string& AMisses, int& AProbes)
{
  int ol, ot, orr, ob, l, t, r, b;
  AProbes = 0;
  // A blank picture on either side answers 0 with 0 probes.
  if (!AOracle.InkBox(ol, ot, orr, ob) || !AOurs.InkBox(l, t, r, b)) return 0;
  int good = 0;
  // The grid leaves out the outermost lines of the box. With an ink box from x 100 to 260, gx 40
  // looks at x 180.
  for (int gy = 1; gy < 40; ++gy)
    for (int gx = 1; gx < 80; ++gx) {
      const int x = ol + (orr - ol) * gx / 80, y = ot + (ob - ot) * gy / 40;
      const char c = EcClass(AOracle.At(x, y));
      // White is not probed: blank background would agree almost anywhere and push the share up.
      if (c == '?' || c == 'w') continue;
      bool uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -2; dx <= 2 && uniform; ++dx)
          uniform = EcClass(AOracle.At(std::clamp(x + dx, 0, AOracle.Width - 1),
                                       std::clamp(y + dy, 0, AOracle.Height - 1))) == c;
      if (!uniform) continue;
      ++AProbes;
      // The fraction is taken from the whole pixel looked at, not from gx / 80, so the truncation
      // above causes no shift. Oracle box 100 to 300 and x 150 give 0.25, which in our box 10 to
      // 110 is x 35. The maximum with 1 avoids dividing by zero for a box one pixel wide or high.
      const double fx = double(x - ol) / std::max(1, orr - ol), fy = double(y - ot) / std::max(1, ob - ot);
      const int ux = l + int(std::lround(fx * (r - l))), uy = t + int(std::lround(fy * (b - t)));
      bool found = false;
      // One pixel either way absorbs the rounding of the two ink boxes.
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = EcClass(AOurs.At(std::clamp(ux + dx, 0, AOurs.Width - 1),
                                   std::clamp(uy + dy, 0, AOurs.Height - 1))) == c;
      // Misses are listed as class@gx,gy, and the list stops growing at about 400 characters to
      // keep the failure message readable.
      if (found)
        ++good;
      else if (AMisses.size() < 400)
        AMisses += std::string(1, c) + "@" + std::to_string(gx) + "," + std::to_string(gy) + " ";
    }
  return AProbes ? double(good) / AProbes : 0;
}

// Both sides are drawn at 40 pixels per inch and compared relative to their ink boxes, so the
// place of the picture on the PDF page does not matter.
TEST(EmfCairo, LibreOfficePicturesDrawWhereLibreOfficeDrawsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-draw-nogui"));
  const std::vector<std::string> files = {qeltest::DataPath("emf/shapes.emf"), qeltest::DataPath("emf/shapes.wmf")};
  const std::vector<qeltest::ConvertedFile> oracle = qeltest::LibreOfficeConvert(files, "pdf");
  // The loop indexes oracle by the number of the file, so the counts must agree first.
  ASSERT_EQ(oracle.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(oracle[i].Ok()) << oracle[i].Error << " (LibreOffice Draw: Debian package libreoffice-draw-nogui)";
    // The frame is measured in hundredths of a millimetre, 2540 to the inch: a frame 5080 wide
    // becomes 80 pixels.
    const TEmfReader mf(qeltest::ReadFile(files[i]));
    // The frame's size at 40 pixels per inch, with a margin round it.
    const int w = int(std::lround(mf.GetFrameWidth() / 2540.0 * 40)), h = int(std::lround(mf.GetFrameHeight() / 2540.0 * 40));
    // The 20 extra pixels are a margin of 10 on each side, matching the offset of 10, 10 given to
    // the replay.
    TQELLinuxDC dc(w + 20, h + 20, 40, 40);
    dc.FillRect({0, 0, w + 20, h + 20}, kEcWhite);
    EmfPlayCairo(dc.GetCairo(), mf, 10, 10, w, h);
    const TEcRaster ours = EcFromDC(dc);
    const TEcRaster lo = EcFromPdf(oracle[i].Output, 40);
    std::string misses;
    int probes = 0;
    const double share = EcProbe(lo, ours, misses, probes);
    // A share from only a few probes would say little, so more than 100 are required.
    EXPECT_GT(probes, 100);
    EXPECT_GE(share, 0.9) << probes << " probes; missed: " << misses;
    // The bitmap's two pixels stay two hard-edged blocks: red and blue
    // meet without a blend between them.
    int blends = 0;
    for (int y = 0; y < ours.Height; ++y)
      for (int x = 0; x < ours.Width; ++x) {
        const uint32_t c = ours.At(x, y);
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        // Counts purple pixels, the colour that smoothing would put between red and blue.
        if (r > 80 && r < 180 && b > 80 && b < 180 && g < 60) ++blends;
      }
    EXPECT_LT(blends, h / 4) << "stretched bitmap blurred";
  }
}

// ---- Rules, one small recorded metafile each ----------------------------------------

// A 100 x 100 picture replayed into a 100 x 100 surface at 10, 10 (so
// device unit = pixel, offset by 10); answers the surface.
struct TEcRuleCase {
  const char* Name;
  std::function<void(TEmfRecorder&)> Draw;
  // Pixels are given in picture coordinates; the loop adds the offset of 10. Negative values
  // therefore reach into the margin.
  std::vector<std::pair<std::pair<int, int>, uint32_t>> Expect;  // pixel -> COLORREF
};

// Colours are compared exactly, so the pixels chosen lie away from edges where antialiasing could
// mix them.
TEST(EmfCairo, MappingClippingAndPaintingRules)
{
  const uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
  const std::vector<TEcRuleCase> cases = {
      {"brush fills, null pen",
       [&](TEmfRecorder& r) {
         r.SelectObject(r.CreateBrush(0, red));
         r.SelectObject(EMF_NULL_PEN);
         r.Rectangle({20, 20, 60, 60});
       },
       {{{50, 50}, red}, {{10, 10}, kEcWhite}, {{75, 75}, kEcWhite}}},
      {"null brush leaves the inside",
       [&](TEmfRecorder& r) {
         r.SelectObject(EMF_NULL_BRUSH);
         // A pen 4 wide straddles the edge at x 20 from 18 to 22, so pixel 20 is fully covered.
         r.SelectObject(r.CreatePen(0, 4, blue));
         r.Rectangle({20, 20, 80, 80});
       },
       {{{60, 60}, kEcWhite}, {{20, 60}, blue}}},
      {"anisotropic window halves the picture",
       [&](TEmfRecorder& r) {
         // Mode 8 is anisotropic, in which the extents set the scale. 200 logical units span 100
         // device units, so the rectangle from 100 to 200 lands on 50 to 100: pixel 80 is green
         // and 40 is not.
         r.SetMapMode(8);
         r.SetWindowExt(200, 200);
         r.SetViewportExt(100, 100);
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, green));
         r.Rectangle({100, 100, 200, 200});
       },
       {{{80, 80}, green}, {{40, 40}, kEcWhite}}},
      {"world transform moves the drawing",
       [&](TEmfRecorder& r) {
         // An identity matrix with a shift of 50 in x: the rectangle lands on x 50 to 80.
         r.SetWorldTransform({1, 0, 0, 1, 50, 0});
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, red));
         r.Rectangle({0, 0, 30, 30});
       },
       {{{75, 25}, red}, {{25, 25}, kEcWhite}}},
      {"clip rectangle cuts, restore lifts it",
       [&](TEmfRecorder& r) {
         r.SelectObject(EMF_NULL_PEN);
         // Saved after the null pen but before the clip, so the restore lifts the clip and keeps
         // the pen. The red pixel at x 75 would stay white under the old clip.
         r.SaveDC();
         r.IntersectClipRect({0, 0, 50, 100});
         r.SelectObject(r.CreateBrush(0, blue));
         r.Rectangle({0, 0, 100, 40});
         r.RestoreDC();
         r.SelectObject(r.CreateBrush(0, red));
         r.Rectangle({0, 60, 100, 100});
       },
       {{{25, 30}, blue}, {{75, 30}, kEcWhite}, {{75, 80}, red}}},
      {"drawing stays inside the picture",
       [&](TEmfRecorder& r) {
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, red));
         // The rectangle overshoots on every side. Picture pixels -5 and 105 are surface pixels 5
         // and 115, both in the margin.
         r.Rectangle({-50, -50, 200, 200});
       },
       {{{50, 50}, red}, {{-5, -5}, kEcWhite}, {{105, 105}, kEcWhite}}},
      {"ellipse and text",
       [&](TEmfRecorder& r) {
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, green));
         r.Ellipse({0, 0, 100, 50});
         // A negative height asks for an em of 30 rather than a cell of 30.
         r.SelectObject(r.CreateFont(u"DejaVu Sans", -30));
         r.SetTextColor(blue);
         r.SetBkMode(1);
         r.TextOut(10, 60, u"MM");
       },
       {{{50, 25}, green}, {{2, 2}, kEcWhite}}},
  };
  for (const TEcRuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfRecorder rec(100, 100);
    c.Draw(rec);
    const TEmfReader mf(rec.Finish());
    TQELLinuxDC dc(120, 120, 96, 96);
    dc.FillRect({0, 0, 120, 120}, kEcWhite);
    EmfPlayCairo(dc.GetCairo(), mf, 10, 10, 100, 100);
    for (const auto& [at, colour] : c.Expect)
      EXPECT_EQ(dc.GetPixel(at.first + 10, at.second + 10), colour) << at.first << "," << at.second;
    if (std::string(c.Name) == "ellipse and text") {
      // Glyph shapes depend on the installed font, so only pixels of the pure text colour are
      // counted, in the area right of and below the text's point.
      int ink = 0;
      for (int y = 70; y < 110; ++y)
        for (int x = 20; x < 110; ++x) ink += dc.GetPixel(x, y) == blue;
      EXPECT_GT(ink, 50) << "no text";
    }
  }
}

// ---- Damaged input --------------------------------------------------------------------

TEST(EmfCairo, BadRecordsEndTheReplayAndLeaveTheContextWorking)
{
  // A rectangle, then a record selecting a handle beyond the table.
  TEmfRecorder rec(100, 100);
  rec.SelectObject(EMF_NULL_PEN);
  rec.SelectObject(rec.CreateBrush(0, 0x0000FF));
  rec.Rectangle({0, 0, 50, 50});
  // The metafile itself is still built and read without complaint; the error is expected from the
  // replay.
  rec.SelectObject(70000);
  rec.Rectangle({50, 50, 100, 100});
  // Played again at the end into empty destinations, where the absence of an exception shows that
  // its records are not run.
  const TEmfReader bad(rec.Finish());

  // Degenerate mappings: a zero window, a world transform of zeros and
  // one of NaNs, and shapes drawn under each.
  TEmfRecorder rec2(100, 100);
  rec2.SetMapMode(8);
  // A zero extent leaves the mapping without a usable scale.
  rec2.SetWindowExt(0, 0);
  rec2.Ellipse({0, 0, 50, 50});
  rec2.SetWorldTransform({0, 0, 0, 0, 0, 0});
  rec2.Rectangle({0, 0, 50, 50});
  rec2.SetWorldTransform({NAN, 0, 0, INFINITY, 0, 0});
  // The arc's box also has no width, so its radius in x is 0.
  rec2.Arc({0, 0, 0, 50}, {0, 0}, {0, 50});
  rec2.TextOut(0, 0, u"x");
  const TEmfReader degenerate(rec2.Finish());

  TQELLinuxDC dc(120, 120, 96, 96);
  dc.FillRect({0, 0, 120, 120}, kEcWhite);
  cairo_t* cr = dc.GetCairo();
  cairo_matrix_t before;
  cairo_get_matrix(cr, &before);
  EXPECT_THROW(EmfPlayCairo(cr, bad, 10, 10, 100, 100), EEmfError);
  // Surface 30, 30 is picture 20, 20, inside the first rectangle; 90, 90 below is 80, 80, inside
  // the second, which follows the bad record.
  EXPECT_EQ(dc.GetPixel(30, 30), 0x0000FFu) << "what came before the bad record is drawn";
  EXPECT_EQ(dc.GetPixel(90, 90), kEcWhite);
  // Runs on the same context as the failed replay, so it also depends on that one having cleaned
  // up after its exception.
  EXPECT_NO_THROW(EmfPlayCairo(cr, degenerate, 10, 10, 100, 100));
  // An error status in cairo sticks to the context and turns later drawing into nothing, so one
  // invalid matrix let through would show here.
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_matrix_t after;
  cairo_get_matrix(cr, &after);
  // Compared byte by byte: the caller's matrix must come back exactly, not merely close to it.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The context still draws.
  dc.FillRect({0, 0, 5, 5}, 0x00FF00);
  EXPECT_EQ(dc.GetPixel(2, 2), 0x00FF00u);
  // Empty and non-finite destinations draw nothing.
  for (double w : {0.0, -5.0, double(NAN)}) EXPECT_NO_THROW(EmfPlayCairo(cr, bad, 0, 0, w, 10));
}

}  // namespace
