// Metafiles replayed onto the PDF canvas: LibreOffice's EMF and WMF judged
// against LibreOffice's own PDF of them, the coordinate mapping, damaged
// records, metafile forms and documents drawn through recording canvases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELWritePDF.h"
#include "PdfTestSupport.h"
#include "Platform/Emf.h"
#include "Platform/EmfCairo.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

using qelpdftest::CountOf;
using qelpdftest::DeterministicDoc;
using qelpdftest::SaveToString;

// ---- Rendering and probing ---------------------------------------------------

struct TMetaRaster {
  // A size of 0 x 0 marks a render that failed; InkBox then answers false, and MetaProbe reports
  // no probes instead of reading an empty buffer.
  int Width = 0, Height = 0;
  // Three bytes per pixel, red first, rows from the top down without padding. At and InkBox rely
  // on exactly this layout.
  std::string Rgb;
  uint32_t At(int AX, int AY) const
  {
    // The sum is formed in size_t so that large pictures do not overflow int. The coordinates are
    // not checked here: callers keep them within the raster.
    const size_t i = (size_t(AY) * size_t(Width) + size_t(AX)) * 3;
    // Answers 0xRRGGBB. The casts to uint8_t matter because char may be signed, and a byte such as
    // 0xFF would otherwise spread into the higher channels.
    return (uint32_t(uint8_t(Rgb[i])) << 16) | (uint32_t(uint8_t(Rgb[i + 1])) << 8) | uint8_t(Rgb[i + 2]);
  }
  // The box of pixels that are not near white.
  bool InkBox(int& AL, int& AT, int& AR, int& AB) const
  {
    // The box starts inside out, right and bottom at -1, so the first ink pixel sets all four
    // edges. If none is found, right stays below left and the result is false.
    AL = Width, AT = Height, AR = -1, AB = -1;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint32_t c = At(x, y);
        // One channel at 230 or less is enough to count as ink, so pure yellow with its blue of 0
        // counts although it is bright.
        if (((c >> 16) & 255) > 230 && ((c >> 8) & 255) > 230 && (c & 255) > 230) continue;
        AL = std::min(AL, x);
        AR = std::max(AR, x);
        AT = std::min(AT, y);
        AB = std::max(AB, y);
      }
    return AR >= AL;
  }
};

// Renders the first page and parses the PPM that pdftoppm writes to its standard output. A failed
// run, another format or too few pixels all end in a raster of size 0.
TMetaRaster MetaRender(const std::string& APdf, int AResolution)
{
  TMetaRaster r;
  const qeltest::ProgramResult res =
      qeltest::RunProgram({"pdftoppm", "-r", std::to_string(AResolution), "-f", "1", "-l", "1", APdf});
  if (!res.Succeeded()) {
    ADD_FAILURE() << res.Describe();
    return r;
  }
  const std::string& o = res.Out;
  size_t pos = 0;
  // Reads the next header word and leaves pos on the white space that ends it; the step to the
  // pixel data depends on that.
  auto token = [&]() {
    while (pos < o.size() && isspace(uint8_t(o[pos]))) ++pos;
    const size_t start = pos;
    while (pos < o.size() && !isspace(uint8_t(o[pos]))) ++pos;
    return o.substr(start, pos - start);
  };
  if (token() != "P6") return r;
  r.Width = std::stoi(token());
  r.Height = std::stoi(token());
  // The maximum channel value is read only to get past it.
  token();
  // Exactly one white-space byte separates header and pixels. Skipping more would be wrong, since
  // the first pixel bytes may themselves have the value of a space or a line break.
  r.Rgb = o.substr(pos + 1);
  // With fewer bytes than the header promises, the size is reset so that At is not led past the
  // end of the data.
  if (r.Rgb.size() < size_t(r.Width) * size_t(r.Height) * 3) r.Width = r.Height = 0;
  return r;
}

// A colour's class: the saturated colours of the fixture, black, white.
char MetaColourClass(uint32_t C)
{
  // The ranges leave gaps on purpose to be seen as '?': mid grey 0x808080 fits no class, nor do
  // the blends at the edges of shapes. MetaProbe passes over such points instead of judging them.
  const int r = (C >> 16) & 255, g = (C >> 8) & 255, b = C & 255;
  if (r > 200 && g > 200 && b > 200) return 'w';
  if (r < 60 && g < 60 && b < 60) return 'k';
  if (r > 180 && g > 150 && b < 80) return 'y';
  if (r > 180 && g < 80 && b < 80) return 'r';
  if (r < 80 && g > 140 && b < 80) return 'g';
  if (r < 80 && g < 80 && b > 180) return 'b';
  return '?';
}

// Compares two renders of one picture: every point of a grid over
// LibreOffice's ink box whose 5 x 5 neighbourhood has one colour class must
// find that class at the same relative place of our ink box. Answers the
// share of matching probes and a description of the misses.
double MetaProbe(const TMetaRaster& AOracle, const TMetaRaster& AOurs, std::string& AMisses, int& AProbes)
{
  // The third edge is called orr because "or" is an operator word in C++.
  int ol, ot, orr, ob, l, t, r, b;
  AProbes = 0;
  // A blank render on either side answers 0 with no probes, so callers have to look at the probe
  // count as well as the share.
  if (!AOracle.InkBox(ol, ot, orr, ob) || !AOurs.InkBox(l, t, r, b)) return 0;
  int good = 0;
  // The grid runs from 1 to 39 and from 1 to 79, leaving out the edges of the ink box, where
  // classes are least certain. At most 39 * 79 = 3081 points are tried.
  for (int gy = 1; gy < 40; ++gy)
    for (int gx = 1; gx < 80; ++gx) {
      const int x = ol + (orr - ol) * gx / 80, y = ot + (ob - ot) * gy / 40;
      const char c = MetaColourClass(AOracle.At(x, y));
      // White is left out because the background would match almost anywhere and hide missing
      // shapes.
      if (c == '?' || c == 'w') continue;
      bool uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -2; dx <= 2 && uniform; ++dx) {
          // Clamping repeats the border pixels, so a neighbourhood at the rim of the picture stays
          // inside the raster.
          const int px = std::clamp(x + dx, 0, AOracle.Width - 1), py = std::clamp(y + dy, 0, AOracle.Height - 1);
          uniform = MetaColourClass(AOracle.At(px, py)) == c;
        }
      if (!uniform) continue;
      ++AProbes;
      // Places are compared as fractions of each ink box, so page size, margins and scale cancel
      // out. With an oracle box from 100 to 300, x = 150 gives 0.25; in a box of ours from 0 to
      // 400 that is pixel 100. The max keeps a box one pixel wide from dividing by zero.
      const double fx = double(x - ol) / std::max(1, orr - ol), fy = double(y - ot) / std::max(1, ob - ot);
      const int ux = l + int(std::lround(fx * (r - l))), uy = t + int(std::lround(fy * (b - t)));
      // One pixel of slack for rounding at the edges of shapes.
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          // The slack can step outside the ink box and, at its rim, outside the raster, hence the
          // clamp.
          const int px = std::clamp(ux + dx, 0, AOurs.Width - 1), py = std::clamp(uy + dy, 0, AOurs.Height - 1);
          found = MetaColourClass(AOurs.At(px, py)) == c;
        }
      // A miss is noted as class and grid place, for example "r@12,7". The list stops growing at
      // about 400 characters to keep a failure message readable.
      if (found)
        ++good;
      else if (AMisses.size() < 400)
        AMisses += std::string(1, c) + "@" + std::to_string(gx) + "," + std::to_string(gy) + " ";
    }
  // Without any probe the share is 0 and not the result of 0 / 0.
  return AProbes ? double(good) / AProbes : 0;
}

// The metafile alone on a page of its frame's size, filling it.
std::string MetaPdfOf(const TEmfReader& AMF)
{
  auto doc = DeterministicDoc();
  // The frame is measured in hundredths of a millimetre, 2540 to the inch, and a point is 1/72
  // inch. A frame 18800 wide becomes 18800 * 72 / 2540 = 532.9 points.
  const double wPt = AMF.GetFrameWidth() * 72.0 / 2540, hPt = AMF.GetFrameHeight() * 72.0 / 2540;
  // Page sizes are whole points, so 532.9 becomes a page 533 wide. The scales below use the
  // unrounded size, which leaves the drawing within half a point of the page's edge.
  doc->SetDefaultPageWidth(uint32_t(std::lround(wPt)));
  doc->SetDefaultPageHeight(uint32_t(std::lround(hPt)));
  doc->AddPage();
  TPdfCanvas* c = doc->GetCanvas();
  // RenderMetaFile scales device units that the canvas factor has already turned into points, so
  // the factor is divided out: width * factor * sx gives the frame's width.
  const float sx = float(wPt / (AMF.GetWidth() * c->GetFactor()));
  const float sy = float(hPt / (AMF.GetHeight() * c->GetFactor()));
  // The reader is only used during this call; afterwards the drawing is part of the page's
  // content.
  c->RenderMetaFile(AMF, sx, sy, 0, 0);
  return SaveToString(*doc);
}

struct TMetaFixture {
  const char* File;
};

TEST(PdfMetafile, LibreOfficePicturesReplayWhereLibreOfficeDrawsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-draw-nogui"));
  // The same picture in both formats, so the two readers are held to one standard.
  const std::vector<std::string> files = {qeltest::DataPath("emf/shapes.emf"), qeltest::DataPath("emf/shapes.wmf")};
  const std::vector<qeltest::ConvertedFile> oracle = qeltest::LibreOfficeConvert(files, "pdf");
  // Checked before the loop because the results are matched to the files by index.
  ASSERT_EQ(oracle.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(oracle[i].Ok()) << oracle[i].Error << " (LibreOffice Draw: Debian package libreoffice-draw-nogui)";
    const TEmfReader mf(qeltest::ReadFile(files[i]));
    const std::string path = qeltest::TempDir() + "/metafile-" + std::to_string(i) + ".pdf";
    qeltest::WriteFile(path, MetaPdfOf(mf));

    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
    const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", path, "-"});
    ASSERT_TRUE(text.Succeeded()) << text.Describe();
    // The words must come back as text, which shapes that only look like letters would not give.
    EXPECT_NE(text.Out.find("Metafile Hello"), std::string::npos) << text.Out;

    // Both pages are rendered at the same resolution so that lines have similar thickness; where
    // the picture lies on each page does not matter to MetaProbe.
    const TMetaRaster lo = MetaRender(oracle[i].Output, 40);
    const TMetaRaster ours = MetaRender(path, 40);
    std::string misses;
    int probes = 0;
    const double share = MetaProbe(lo, ours, misses, probes);
    // A share means little with few points. Requiring more than 100 also catches a nearly blank
    // oracle page, which could otherwise score well.
    EXPECT_GT(probes, 100);
    EXPECT_GE(share, 0.9) << probes << " probes; missed: " << misses;
  }
}

// ImageMagick judges the whole picture: LibreOffice's PNG of each metafile
// and poppler's render of our page, both trimmed to their ink and brought to
// one size, differ in few pixels (a loose match: anti-aliasing, font hinting
// and a pixel of placement are allowed for).
TEST(PdfMetafile, ImageMagickFindsOurPageLikeLibreOfficesPicture)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("compare", "imagemagick"));
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-draw-nogui"));
  const std::vector<std::string> files = {qeltest::DataPath("emf/shapes.emf"), qeltest::DataPath("emf/shapes.wmf")};
  const std::vector<qeltest::ConvertedFile> oracle = qeltest::LibreOfficeConvert(files, "png");
  ASSERT_EQ(oracle.size(), files.size());
  const std::string dir = qeltest::TempDir();
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(oracle[i].Ok()) << oracle[i].Error << " (LibreOffice Draw: Debian package libreoffice-draw-nogui)";
    const std::string stem = dir + "/magick-" + std::to_string(i);
    qeltest::WriteFile(stem + ".pdf", MetaPdfOf(TEmfReader(qeltest::ReadFile(files[i]))));
    // With -singlefile the output is named exactly "-ours.png"; otherwise pdftoppm would add a
    // page number and the next step would not find it.
    ASSERT_TRUE(qeltest::RunProgram({"pdftoppm", "-png", "-r", "96", "-singlefile", stem + ".pdf", stem + "-ours"})
                    .Succeeded());
    // Flatten onto white and cut to the ink.
    auto trim = [](const std::string& AIn, const std::string& AOut) {
      // Transparency is flattened first, or trimming would look at colours hidden under clear
      // pixels. The fuzz lets near white count as background, and +repage drops the offset left by
      // the cut, which would shift the picture in later steps.
      return qeltest::RunProgram({"convert", AIn, "-background", "white", "-alpha", "remove", "-alpha", "off",
                                  "-fuzz", "10%", "-trim", "+repage", AOut});
    };
    const qeltest::ProgramResult t1 = trim(oracle[i].Output, stem + "-lo.png");
    ASSERT_TRUE(t1.Succeeded()) << t1.Describe();
    const qeltest::ProgramResult t2 = trim(stem + "-ours.png", stem + "-ours-t.png");
    ASSERT_TRUE(t2.Succeeded()) << t2.Describe();
    // The trimmed oracle alone sets the common size; our picture is brought to it whatever its own
    // size.
    const qeltest::ProgramResult size =
        qeltest::RunProgram({"convert", stem + "-lo.png", "-format", "%wx%h", "info:"});
    ASSERT_TRUE(size.Succeeded()) << size.Describe();
    // Both at a quarter of LibreOffice's size: edges a pixel apart and
    // anti-aliasing stop counting, misplaced or missing shapes still do.
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size.Out.c_str(), "%dx%d", &w, &h), 2) << size.Out;
    // The "!" makes convert use exactly this size and ignore proportions, because the pixel count
    // needs two pictures of equal size. For 710x333 it is "177x83!", and the max keeps a tiny
    // picture from reaching 0.
    const std::string quarter = std::to_string(std::max(1, w / 4)) + "x" + std::to_string(std::max(1, h / 4)) + "!";
    for (const char* side : {"-lo", "-ours-t"}) {
      const qeltest::ProgramResult scaled = qeltest::RunProgram(
          {"convert", stem + side + ".png", "-resize", quarter, stem + side + "-q.png"});
      ASSERT_TRUE(scaled.Succeeded()) << scaled.Describe();
    }
    // compare counts the pixels further apart than the fuzz on standard
    // error and ends with status 1 when any are.
    const qeltest::ProgramResult cmp = qeltest::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "20%", stem + "-lo-q.png", stem + "-ours-t-q.png", "null:"});
    // Status 0 and 1 are both results of a finished comparison; another status means that compare
    // itself failed and its output holds no count.
    ASSERT_TRUE(cmp.Started && (cmp.ExitCode == 0 || cmp.ExitCode == 1)) << cmp.Describe();
    // atof takes the number at the start of the error output. Dividing by the pixels of the
    // reduced picture, the same product as in the resize, gives a share that does not depend on
    // the picture's size.
    const double share = std::atof(cmp.Err.c_str()) / double(std::max(1, w / 4) * std::max(1, h / 4));
    // Today about 4 %: the text's face and the edge of a scaled bitmap. A
    // shape left out or misplaced costs 10 % or more.
    EXPECT_LT(share, 0.06) << "size " << size.Out << ", differing pixels: " << cmp.Err;
  }
}

// Gradients, hatches and blends, which the one player draws on both devices:
// poppler's render of our page matches the raster device's pixels.
TEST(PdfMetafile, FillsLookAlikeOnThePageAndOnTheRasterDevice)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  // Metafile colours are COLORREF values with red in the low byte, the reverse of the 0xRRGGBB
  // that TMetaRaster answers.
  const uint32_t red = 0x0000FF, blue = 0xFF0000;
  TEmfRecorder rec(200, 100);
  // Red at the left changes to blue at the right, so the points at x = 5, 50 and 95 below sample
  // the start, middle and end.
  rec.GradientFill({0, 0, 100, 100}, red, blue, false);
  // The background colour fills the space between the hatch lines. It must be set before the
  // hatched rectangle is recorded.
  rec.SetBkColor(blue);
  // Without a pen the rectangles have no outline that could colour the pixels at their edges.
  rec.SelectObject(EMF_NULL_PEN);
  rec.SelectObject(rec.CreateBrush(2, red, 4));  // cross hatch
  rec.Rectangle({100, 0, 200, 50});
  // A solid blue ground for the blend, so that its transparent half has something to show through.
  rec.SelectObject(rec.CreateBrush(0, blue));
  rec.Rectangle({100, 50, 200, 100});
  // A red pixel and a transparent one, stretched over the blue.
  rec.AlphaBlend({100, 50, 200, 100}, 2, 1, {0xFFFF0000u, 0}, 255, true);
  const TEmfReader mf(rec.Finish());
  const std::string path = qeltest::TempDir() + "/metafile-fills.pdf";
  qeltest::WriteFile(path, MetaPdfOf(mf));
  // At 96 per inch one device unit of the recording is one pixel, so page and raster device can be
  // read at the same coordinates.
  const TMetaRaster page = MetaRender(path, 96);
  // One pixel less than 200 x 100 is accepted for rounding. The largest coordinates read below are
  // x = 195 and y = 75, still inside.
  ASSERT_GE(page.Width, 199);
  ASSERT_GE(page.Height, 99);
  TQELLinuxDC dc(200, 100, 96, 96);
  // The device is painted white first, as paper is, because the player draws only what the
  // metafile contains.
  dc.FillRect({0, 0, 200, 100}, 0xFFFFFF);
  EmfPlayCairo(dc.GetCairo(), mf, 0, 0, 200, 100);
  // Swaps red and blue so that the raster's pixels compare directly with those from
  // TMetaRaster::At.
  auto raster = [&](int x, int y) {
    const uint32_t c = dc.GetPixel(x, y);  // COLORREF
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  // The largest difference of the three channels, not their sum: 0x800080 against 0x780085 gives
  // 8.
  auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
  };
  // The gradient and the blend, point by point.
  for (const auto& [x, y] : {std::pair{5, 50}, std::pair{50, 50}, std::pair{95, 50}, std::pair{125, 75},
                             std::pair{175, 75}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    // A small allowance, since two different renderers compute the gradient's steps.
    EXPECT_LE(distance(page.At(x, y), raster(x, y)), 12) << std::hex << page.At(x, y) << " " << raster(x, y);
  }
  // The raster device is also held to absolute values here; otherwise both outputs could agree on
  // the same wrong colour.
  EXPECT_LE(distance(raster(50, 50), 0x800080), 8) << "half way from red to blue";
  EXPECT_EQ(raster(125, 75), 0xFF0000u) << "the opaque pixel";
  EXPECT_EQ(raster(175, 75), 0x0000FFu) << "the blue through the transparent pixel";
  // The hatch: the same share of line pixels over the blue background.
  int pageLines = 0, rasterLines = 0, all = 0;
  // Four pixels are kept clear of the hatched rectangle's edges, so neither the gradient beside it
  // nor the solid fill below it is counted.
  for (int y = 4; y < 46; ++y)
    for (int x = 104; x < 196; ++x, ++all) {
      // The top byte is red. The blue background has none, so a value above 100 marks a line,
      // including one softened by smoothing.
      pageLines += (page.At(x, y) >> 16) > 100;
      rasterLines += (raster(x, y) >> 16) > 100;
    }
  // The raster device is measured against a fixed share first, then the page against the raster
  // device. Shares are compared because the lines need not fall on the same pixels in both.
  EXPECT_NEAR(double(rasterLines) / all, 0.23, 0.05);
  EXPECT_NEAR(double(pageLines) / all, double(rasterLines) / all, 0.08);
}

// ---- Coordinates ---------------------------------------------------------------

// A metafile of one rectangle (logical 10,20 - 30,40) after the given
// mapping records, replayed at scale 1 on a 300 x 300 page; answers the
// content stream.
std::string MetaContentOf(const std::function<void(TEmfRecorder&)>& ASetup)
{
  // The setup records come before the rectangle, as a mapping only affects what is drawn after it.
  TEmfRecorder rec(400, 400);  // bounds 0..399 device units
  ASetup(rec);
  // With no pen only the fill's path is written, so the corner is not joined by a stroke's
  // operators.
  rec.SelectObject(EMF_NULL_PEN);
  rec.Rectangle({10, 20, 30, 40});
  const TEmfReader mf(rec.Finish());
  auto doc = DeterministicDoc();
  doc->SetDefaultPageWidth(300);
  doc->SetDefaultPageHeight(300);
  doc->AddPage();
  // The vertical scale of 0 takes over the horizontal one: the plain case gives 0.75 point per
  // unit in both directions.
  doc->GetCanvas()->RenderMetaFile(mf, 1, 0, 0, 0);
  const std::string pdf = SaveToString(*doc);
  // Answers everything from the first stream to the end of the file, readable as text; the caller
  // searches it for a corner.
  return pdf.substr(pdf.find("stream\n"));
}

struct TMetaMapCase {
  const char* Name;
  std::function<void(TEmfRecorder&)> Setup;
  const char* FirstCorner;  // the rectangle's first corner (10, 20) as drawn
};

// Every expectation traces the corner (10, 20) through world transform, window and viewport, then
// times 0.75 and down from 300. Plain: 7.5 and 300 - 15 = 285. World scale 2 with offset 100: 120
// and 40 units, so 90 and 270. Quarter turn: x = -20 + 100 = 80 and y = 10 + 100 = 110, so 60 and
// 217.5.
TEST(PdfMetafile, MappingModesAndWorldTransforms)
{
  // One device unit is 0.75 point (96 per inch); y turns upwards from the
  // page's top (300).
  const std::vector<TMetaMapCase> cases = {
      {"device units", [](TEmfRecorder&) {}, "7.5 285 m"},
      {"window origin", [](TEmfRecorder& r) { r.SetWindowOrg(10, 20); }, "0 300 m"},
      {"viewport origin", [](TEmfRecorder& r) { r.SetViewportOrg(100, 0); }, "82.5 285 m"},
      {"anisotropic doubles x",
       [](TEmfRecorder& r) {
         // Mode 8 scales each axis on its own: x 10 * 200 / 100 = 20 units or 15 points, while y
         // stays at 20 units.
         r.SetMapMode(8);
         r.SetWindowExt(100, 100);
         r.SetViewportExt(200, 100);
       },
       "15 285 m"},
      {"anisotropic with y upwards",
       [](TEmfRecorder& r) {
         r.SetMapMode(8);
         // The negative extent turns y round: 20 becomes -20, and the viewport origin of 200
         // brings it back to 180 units. That is 135 points below the top, or 165. Without the
         // origin the rectangle would lie above the page.
         r.SetWindowExt(100, -100);
         r.SetViewportExt(100, 100);
         r.SetViewportOrg(0, 200);
       },
       "7.5 165 m"},
      {"isotropic keeps the smaller scale",
       [](TEmfRecorder& r) {
         // Mode 7 keeps both axes alike. The extents ask for 4 across and 2 down, and the smaller
         // wins: (20, 40) units, or 15 and 270 points.
         r.SetMapMode(7);
         r.SetWindowExt(100, 100);
         r.SetViewportExt(400, 200);
       },
       "15 270 m"},
      {"extents ignored in device units",
       [](TEmfRecorder& r) {
         // No mapping mode is set, and in the initial one the extents have no effect, so the
         // result equals the plain case.
         r.SetWindowExt(100, 100);
         r.SetViewportExt(400, 200);
       },
       "7.5 285 m"},
      {"world scale and offset", [](TEmfRecorder& r) { r.SetWorldTransform({2, 0, 0, 2, 100, 0}); }, "90 270 m"},
      {"world rotation by a quarter turn",
       [](TEmfRecorder& r) { r.SetWorldTransform({0, 1, -1, 0, 100, 100}); },
       "60 217.5 m"},
      {"saved state restored",
       [](TEmfRecorder& r) {
         r.SaveDC();
         // This origin lies between save and restore. If it outlived the restore, the corner would
         // be "0 300 m", as in the window origin case.
         r.SetWindowOrg(10, 20);
         r.RestoreDC();
       },
       "7.5 285 m"},
  };
  for (const TMetaMapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string content = MetaContentOf(c.Setup);
    // The operator m is part of the text searched for, so the numbers must belong to the start of
    // a path.
    EXPECT_NE(content.find(c.FirstCorner), std::string::npos) << content.substr(0, 400);
  }
}

// ---- Damaged records -------------------------------------------------------------

uint32_t MetaGet32(const std::string& S, size_t AAt)
{
  // Copied by bytes because a position in a string need not be aligned for a 32-bit read.
  uint32_t v;
  std::memcpy(&v, S.data() + AAt, 4);
  return v;
}
void MetaSet32(std::string& S, size_t AAt, uint32_t AValue) { std::memcpy(&S[AAt], &AValue, 4); }

// Answers the byte position of the record with this type, after passing over ASkip earlier ones,
// or npos. Each record begins with its type and its size in bytes, and the size leads to the next.
size_t MetaRecordAt(const std::string& AEmf, uint32_t AType, int ASkip = 0)
{
  for (size_t pos = 0; pos + 8 <= AEmf.size();) {
    // ASkip is only reduced when the type matches. With ASkip 1 the first match compares 1 with 0
    // and goes on, and the second is answered.
    if (MetaGet32(AEmf, pos) == AType && ASkip-- == 0) return pos;
    const uint32_t size = MetaGet32(AEmf, pos + 4);
    // A size below the 8 bytes of type and size cannot be a record; a size of 0 would keep the
    // loop on the same place forever.
    if (size < 8) break;
    pos += size;
  }
  return std::string::npos;
}

// A small valid metafile holding each record that the cases below damage. They patch it by fixed
// offsets, so a change to the records made here has to be checked against those offsets.
std::string MetaSample()
{
  TEmfRecorder rec(200, 100);
  // The only object created, so it gets handle 1. Entry 0 of an EMF handle table belongs to the
  // metafile itself, which is why the error text speaks of a table of 2.
  const uint32_t pen = rec.CreatePen(0, 2, 0x000000);
  rec.SelectObject(pen);
  rec.SaveDC();
  rec.Polyline({{1, 2}, {30, 40}, {50, 6}});
  // Pairs with SaveDC above; one case removes the save and relies on this restore to fail.
  rec.RestoreDC();
  rec.TextOut(10, 60, u"Damaged");
  rec.StretchBitmap({100, 10, 140, 30}, 2, 1, {0xFF0000, 0x0000FF});
  return rec.Finish();
}

struct TMetaBadCase {
  const char* Name;
  // Builds the damaged bytes when the case runs, each time from a fresh sample, so one case's
  // damage does not reach the next.
  std::function<std::string()> Make;
  const char* Message;
};

TEST(PdfMetafile, DamagedRecordsEndTheReplayWithAClearError)
{
  const std::vector<TMetaBadCase> cases = {
      {"pen made at handle 70000",
       [] {
         std::string e = MetaSample();
         // Offset 8 is the first field after type and size, here the handle to create. The
         // header's table size is left as it was, so the handle lies far outside it.
         MetaSet32(e, MetaRecordAt(e, EMR_CREATEPEN) + 8, 70000);
         return e;
       },
       "handle 70000 beyond the table of 2"},
      {"a million handles selected",
       [] {
         std::string e = MetaSample();
         // Here the handle is only selected, a different path from creating it; a table grown to
         // fit would be a costly answer to one damaged number.
         MetaSet32(e, MetaRecordAt(e, EMR_SELECTOBJECT) + 8, 1000000);
         return e;
       },
       "handle 1000000 beyond the table"},
      {"handle 0",
       [] {
         std::string e = MetaSample();
         // Handle 0 lies inside the table by number but is reserved, so a check against the upper
         // end alone would accept it.
         MetaSet32(e, MetaRecordAt(e, EMR_CREATEPEN) + 8, 0);
         return e;
       },
       "handle 0 beyond the table"},
      {"point count beyond the record",
       [] {
         std::string e = MetaSample();
         // The count follows type, size and a bounding rectangle of 16 bytes, hence offset 24. The
         // record still holds three points.
         MetaSet32(e, MetaRecordAt(e, EMR_POLYLINE) + 24, 70000);
         return e;
       },
       "point count 70000 exceeds the record"},
      {"record size below 8",
       [] {
         std::string e = MetaSample();
         // Offset 4 is the record's own size. A size of 4 would place the next record inside this
         // one.
         MetaSet32(e, MetaRecordAt(e, EMR_POLYLINE) + 4, 4);
         return e;
       },
       "below 8 bytes"},
      {"restore without save",
       [] {
         std::string e = MetaSample();
         // Only the type is exchanged, for another record that carries no data, so the file stays
         // well formed while the later restore finds nothing saved.
         MetaSet32(e, MetaRecordAt(e, EMR_SAVEDC), EMR_REALIZEPALETTE);
         return e;
       },
       "restore without a saved state"},
      {"text beyond the record",
       [] {
         std::string e = MetaSample();
         // Offset 44 is the number of characters. At two bytes each this comes close to the top of
         // 32 bits, so adding the string's offset in 32 bits would wrap round to a small,
         // acceptable-looking end.
         MetaSet32(e, MetaRecordAt(e, EMR_EXTTEXTOUTW) + 44, 0x7FFFFFFF);
         return e;
       },
       "beyond the record"},
      {"bitmap bits beyond the record",
       [] {
         std::string e = MetaSample();
         // Offset 60 is the byte count of the bitmap's bits; the sample's two pixels need only a
         // few bytes.
         MetaSet32(e, MetaRecordAt(e, EMR_STRETCHDIBITS) + 60, 0x10000);
         return e;
       },
       "beyond the record"},
  };
  for (const TMetaBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = DeterministicDoc();
    doc->AddPage();
    std::string message;
    try {
      // Reading and replaying both stand inside the try, since some damage may show while the
      // records are read and some only when they are played.
      const TEmfReader mf(c.Make());
      doc->GetCanvas()->RenderMetaFile(mf);
    } catch (const EEmfError& e) {
      message = e.what();
    }
    // If nothing was thrown the message is empty and the search fails, so a case that is accepted
    // silently is reported too.
    EXPECT_NE(message.find(c.Message), std::string::npos) << "message: " << message;
    // The page stays whole: every saved graphics state is restored.
    const std::string pdf = SaveToString(*doc);
    // The operator q saves a graphics state and Q restores it. An error in the middle of the
    // replay must still leave the two in balance, or later drawing on the page would inherit the
    // metafile's state.
    EXPECT_EQ(CountOf(pdf, "q\n"), CountOf(pdf, "Q\n"));
  }
}

TEST(PdfMetafile, SavedStatesStopAtThirtyTwo)
{
  TEmfRecorder rec(10, 10);
  // One more than the limit, so the first 32 must be accepted and the last one refused.
  for (int i = 0; i < 33; ++i) rec.SaveDC();
  auto doc = DeterministicDoc();
  doc->AddPage();
  // The reader is made outside the try: the limit belongs to the replay, and reading the file must
  // succeed.
  const TEmfReader mf(rec.Finish());
  try {
    doc->GetCanvas()->RenderMetaFile(mf);
    ADD_FAILURE() << "33 saved states accepted";
  } catch (const EEmfError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 32 saved states"), std::string::npos) << e.what();
  }
}

TEST(PdfMetafile, HugeBitmapStopsAtTheLimit)
{
  qeltest::TLimitGuard guard;
  std::string e = MetaSample();
  const size_t at = MetaRecordAt(e, EMR_STRETCHDIBITS);
  // The bitmap's header starts 80 bytes into the record, with its width 4 and its height 8 bytes
  // further on.
  MetaSet32(e, at + 80 + 4, 30000);
  // A negative height is valid and means rows from the top down, so the limit has to work with its
  // absolute value: 30000 * 30000 is 900 million pixels.
  MetaSet32(e, at + 80 + 8, uint32_t(-30000));
  auto doc = DeterministicDoc();
  doc->AddPage();
  const TEmfReader mf(e);
  EXPECT_THROW(doc->GetCanvas()->RenderMetaFile(mf), EQELLimitError);
  // The refusal must come from the pixel limit and no other, before memory for the picture runs
  // into something else.
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImagePixels));
}

// ---- Forms and recording documents ------------------------------------------------

TEST(PdfMetafile, MetafileFormDrawnTwice)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  TEmfRecorder rec(300, 60);
  // A negative height asks for the size of the characters themselves, without the extra space
  // above them.
  rec.SelectObject(rec.CreateFont(u"Arial", -24));
  rec.SetTextAlign(24);  // baseline
  rec.TextOut(10, 40, u"Formed text");
  const TEmfReader mf(rec.Finish());
  auto doc = DeterministicDoc();
  TPdfPage* page = doc->AddPage();
  // The metafile is replayed while the form is constructed, through the document's own canvas,
  // which has to be put back on the page afterwards.
  auto* form = new TPdfForm(doc.get(), mf);
  // Drawing the form left the document's canvas on its page.
  EXPECT_EQ(doc->GetCanvas()->GetPage(), page);
  // The form needs its own font list, since a form's content names fonts through the form's
  // resources and not through the page's.
  EXPECT_GT(form->GetFontList()->ItemCount(), 0);
  doc->AddXObject("Meta", form);
  doc->GetCanvas()->DrawXObject(50, 700, 1, 1, "Meta");
  doc->GetCanvas()->DrawXObject(50, 300, 1, 1, "Meta");
  const std::string pdf = SaveToString(*doc);
  // Two drawings refer to one stored form; the text appears twice below although its content is
  // written once.
  EXPECT_EQ(CountOf(pdf, "/Subtype/Form"), 1u);
  // The box is the recording's size in device units, without the factor of 0.75.
  EXPECT_NE(pdf.find("/BBox[0 0 300 60]"), std::string::npos);
  const std::string path = qeltest::TempDir() + "/metafile-form.pdf";
  qeltest::WriteFile(path, pdf);
  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", path, "-"});
  EXPECT_EQ(CountOf(text.Out, "Formed text"), 2u) << text.Out;
}

TEST(PdfMetafile, RecordingDocumentReplaysEachPage)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  auto doc = std::make_unique<TPdfDocumentGDI>(false, 0, false, nullptr, qelpdftest::FixedFonts());
  doc->SetDeterministic(true);
  doc->SetDefaultPageWidth(144);
  doc->SetDefaultPageHeight(144);
  // Before the first page there is nothing to record on, and the size is 0 instead of an error.
  EXPECT_EQ(doc->GetVCLCanvasSize().cx, 0);
  doc->AddPage();
  EXPECT_EQ(doc->GetVCLCanvasSize().cx, 192);  // 2 inches at 96 per inch
  // The recorder belongs to the current page, so it is fetched again after the next AddPage; this
  // reference is not used beyond that point.
  TEmfRecorder& c1 = doc->GetVCLCanvas();
  c1.SelectObject(c1.CreateBrush(0, 0x0000FF));  // red
  c1.SelectObject(EMF_NULL_PEN);
  c1.Rectangle({0, 0, 96, 96});
  c1.SelectObject(c1.CreateFont(u"Arial", -16));
  // Placed below the square, which ends at 96, and inside the page's 192 units.
  c1.TextOut(10, 150, u"Page one");
  doc->AddPage();
  TEmfRecorder& c2 = doc->GetVCLCanvas();
  // The font is created and selected again because the second page's recording starts with its own
  // handles and state.
  c2.SelectObject(c2.CreateFont(u"Arial", -16));
  c2.TextOut(10, 150, u"Page two");
  const std::string path = qeltest::TempDir() + "/metafile-recorded.pdf";
  qeltest::WriteFile(path, SaveToString(*doc));
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", path, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_NE(text.Out.find("Page one"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Page two"), std::string::npos) << text.Out;
  // The order of the words shows that each recording was played onto its own page.
  EXPECT_LT(text.Out.find("Page one"), text.Out.find("Page two"));
  // The red square fills the page's top-left inch.
  const TMetaRaster img = MetaRender(path, 18);
  ASSERT_EQ(img.Width, 36);
  EXPECT_EQ(MetaColourClass(img.At(8, 8)), 'r');
  EXPECT_EQ(MetaColourClass(img.At(27, 8)), 'w');
}

// ---- Metafile pictures of documents -------------------------------------------------

TEST(PdfMetafile, DocumentPicturesDrawThroughThePlayer)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  for (const char* file : {"emf/shapes.emf", "emf/shapes.wmf"}) {
    SCOPED_TRACE(file);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.SetFileText(u"Before the picture");
    // The text set above gives the document a first paragraph, which the picture is appended to.
    auto* para = dynamic_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0));
    ASSERT_NE(para, nullptr);
    TQELGraphicPicture* g = AppendPicture(para, qeltest::DataPath16(file));
    ASSERT_NE(g, nullptr);
    // 188 x 88 mm, as the picture's frame gives it.
    g->SetWidth(533);
    g->SetHeight(250);
    TQELWritePDF writer;
    writer.SetDocument(&doc);
    const std::string path = qeltest::TempDir() + "/metafile-picture.pdf";
    writer.SaveToFile(U16(path));
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
    const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", path, "-"});
    EXPECT_NE(text.Out.find("Before the picture"), std::string::npos) << text.Out;
    // The picture's own words are found next to the paragraph's, so the writer played the records
    // and did not store the picture as pixels only.
    EXPECT_NE(text.Out.find("Metafile Hello"), std::string::npos) << text.Out;
    // The picture's shapes are on the page: green, yellow, red and blue ink.
    const TMetaRaster img = MetaRender(path, 30);
    std::map<char, int> seen;
    for (int y = 0; y < img.Height; ++y)
      for (int x = 0; x < img.Width; ++x) ++seen[MetaColourClass(img.At(x, y))];
    // More than 20 pixels of each colour are asked for, so a few stray pixels at an edge do not
    // stand in for a shape.
    for (char c : {'g', 'y', 'r', 'b'}) EXPECT_GT(seen[c], 20) << c;
  }
}

// The raster device (screen, preview, PNG output) replays a document's
// metafile pictures too: the printed page shows the shapes where
// LibreOffice's PDF of the picture has them.
TEST(PdfMetafile, DocumentPicturesPrintThroughTheRasterDevice)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-draw-nogui"));
  const std::vector<std::string> files = {qeltest::DataPath("emf/shapes.emf"), qeltest::DataPath("emf/shapes.wmf")};
  const std::vector<qeltest::ConvertedFile> oracle = qeltest::LibreOfficeConvert(files, "pdf");
  ASSERT_EQ(oracle.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(oracle[i].Ok()) << oracle[i].Error << " (LibreOffice Draw: Debian package libreoffice-draw-nogui)";
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    // A single space gives a paragraph without ink. Visible text would widen the ink box that
    // MetaProbe aligns the pictures by.
    doc.SetFileText(u" ");
    auto* para = dynamic_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0));
    ASSERT_NE(para, nullptr);
    TQELGraphicPicture* g = AppendPicture(para, U16(files[i]));
    ASSERT_NE(g, nullptr);
    g->SetWidth(533);
    g->SetHeight(250);
    // The device is created by its class name, so the result has to be cast and checked. object
    // keeps ownership; gdi is borrowed and valid only while object lives.
    std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
    auto* gdi = dynamic_cast<TQELGDI*>(object.get());
    ASSERT_NE(gdi, nullptr);
    int32_t width = 0, height = 0;
    // The 40 per inch here matches the resolution at which the oracle is rendered below.
    QELPrintPageSize(&doc, 40, 40, width, height);
    TQELLinuxDC page(width, height, 40, 40);
    // A white page is needed before printing, because InkBox takes everything that is not near
    // white for ink.
    page.FillRect({0, 0, width, height}, 0xFFFFFF);
    // The device must be attached to the page before QELPrintPages draws, and EndPrint follows
    // only after the last page.
    gdi->BeginPrint(&page);
    TMetaRaster ours;
    QELPrintPages(&doc, gdi, [&](int32_t APage, int32_t) {
      // Only the first page, number 0, holds the picture. Its pixels are copied inside the
      // callback because later pages are drawn on the same surface.
      if (APage != 0) return;
      ours.Width = width;
      ours.Height = height;
      ours.Rgb.resize(size_t(width) * size_t(height) * 3);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t c = page.GetPixel(x, y);  // COLORREF
          const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
          // COLORREF has red in its low byte, so the low byte goes first to give the same order as
          // a PPM.
          ours.Rgb[at] = char(c & 0xFF);
          ours.Rgb[at + 1] = char((c >> 8) & 0xFF);
          ours.Rgb[at + 2] = char((c >> 16) & 0xFF);
        }
    });
    gdi->EndPrint();
    const TMetaRaster lo = MetaRender(oracle[i].Output, 40);
    std::string misses;
    int probes = 0;
    const double share = MetaProbe(lo, ours, misses, probes);
    EXPECT_GT(probes, 100);
    EXPECT_GE(share, 0.9) << probes << " probes; missed: " << misses;
  }
}

// ---- The engine's own comments ------------------------------------------------------

// A metafile's comments become bookmarks, outlines and links only when
// the engine made them (they carry its mark) and are played onto a page of
// the document: Word writes comments whose first byte is 1 or 2 into its
// pictures, and a form's page lives only while the form is made.
TEST(PdfMetafile, OnlyTheEnginesOwnCommentsOnPagesMakeLinks)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  // The mark is taken from a real comment of this process, so the test needs no knowledge of its
  // value.
  const std::string mark = GDICommentBookmark("x").substr(0, 16);
  std::string otherMark = mark;
  // One byte in the middle is altered; exclusive or with a value other than 0 is certain to change
  // it. A comparison of only the first few bytes would let this mark pass.
  otherMark[7] = char(otherMark[7] ^ 0x5A);
  const std::string rect(16, '\x10');
  // These have the layout of the engine's comments after the mark: kind 1 with a name, kind 0 with
  // level and title, kinds 2 and 3 with a rectangle of 16 bytes and a name. Only the mark is
  // absent.
  const std::vector<std::string> word = {std::string("\x01Name", 5), std::string("\x00\x01Title", 7),
                                         std::string("\x02", 1) + rect + "Name", std::string("\x03", 1) + rect + "Name"};
  // One comment of each sort, so that a page yields exactly one link, one set of destinations and
  // one title, while a form yields none.
  const std::vector<std::string> engine = {GDICommentBookmark("Name"), GDICommentOutline("Title", 1),
                                           GDICommentLink("Name", TPdfIntRect{10, 10, 50, 30}, false)};
  struct TCase {
    const char* Name;
    std::vector<std::string> Comments;
    bool Form;
    // How often each entry is expected in the saved file. Dests counts the tree of names and not
    // the names in it.
    size_t Links, Dests, Titles;
  };
  const TCase cases[] = {
      {"Word's comments on a page", word, false, 0, 0, 0},
      {"Word's comments in a form", word, true, 0, 0, 0},
      {"another mark", {otherMark + std::string("\x01Name", 5), otherMark + std::string("\x00\x01Title", 7)}, false, 0, 0, 0},
      {"the mark cut short", {mark.substr(0, 15), mark.substr(0, 15) + std::string("\x01Name", 5)}, false, 0, 0, 0},
      {"the mark alone", {mark}, false, 0, 0, 0},
      {"the engine's comments in a form", engine, true, 0, 0, 0},
      {"the engine's comments on a page", engine, false, 1, 1, 1},
  };
  // Numbers the files so that each case keeps its own.
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfRecorder rec(400, 400);
    // Sets the position at which a bookmark or outline played later would point.
    rec.MoveTo(0, 100);
    for (const std::string& comment : c.Comments) rec.Comment(comment);
    rec.TextOut(10, 360, u"Drawn");
    const TEmfReader mf(rec.Finish());
    // Outlines are turned on, so that a missing title shows a comment was passed over and not
    // merely that the document keeps no outlines.
    TPdfDocument doc(true, 0, false, nullptr, qelpdftest::FixedFonts());
    doc.SetDeterministic(true);
    TPdfPage* page = doc.AddPage();
    if (c.Form) {
      // The same metafile is now played onto the form's page. A bookmark made there would refer to
      // a page that no longer exists once the form is done.
      auto* form = new TPdfForm(&doc, mf);
      EXPECT_EQ(doc.GetCanvas()->GetPage(), page);
      doc.AddXObject("Meta", form);
      doc.GetCanvas()->DrawXObject(50, 300, 1, 1, "Meta");
    } else {
      doc.GetCanvas()->RenderMetaFile(mf);
    }
    const std::string pdf = SaveToString(doc);
    EXPECT_EQ(CountOf(pdf, "/Subtype/Link"), c.Links);
    EXPECT_EQ(CountOf(pdf, "/Dests"), c.Dests);
    // The opening parenthesis ties the count to titles written as plain strings, as this ASCII
    // title is.
    EXPECT_EQ(CountOf(pdf, "/Title("), c.Titles);
    // The text is recorded after the comments, so finding it proves that the replay went on past
    // each of them.
    EXPECT_NE(pdf.find("Drawn"), std::string::npos);
    const std::string path = qeltest::TempDir() + "/metafile-comments-" + std::to_string(n++) + ".pdf";
    qeltest::WriteFile(path, pdf);
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  }
}

TEST(PdfMetafile, EngineCommentsBecomeBookmarksOutlinesAndLinks)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  TEmfRecorder rec(400, 400);
  rec.MoveTo(0, 100);  // 75 points below the top of a 300-point page
  rec.Comment(GDICommentBookmark("Target"));
  // The spaces around the title are cut off: the check below finds "(Chapter one)" with the
  // parentheses tight against the words.
  rec.Comment(GDICommentOutline("  Chapter one ", 0));
  // In points the corners are 40 * 0.75 = 30 and 300 - 200 * 0.75 = 150, then 120 * 0.75 = 90 and
  // 300 - 240 * 0.75 = 120, the rectangle expected below.
  rec.Comment(GDICommentLink("Target", TPdfIntRect{40, 200, 120, 240}, false));
  rec.Comment(GDICommentLink("Target", TPdfIntRect{40, 300, 120, 340}, true));
  // Damaged engine comments are left out; the drawing goes on.
  rec.Comment(GDICommentBookmark("x").substr(0, 16) + std::string("\x02short", 6));
  // An empty name is one that CreateBookMark refuses with an exception, so it has to be left out
  // before it gets there or it would end the replay.
  rec.Comment(GDICommentBookmark(""));
  rec.TextOut(10, 360, u"After the comments");
  auto doc = std::make_unique<TPdfDocument>(true, 0, false, nullptr, qelpdftest::FixedFonts());
  doc->SetDeterministic(true);
  doc->SetDefaultPageWidth(300);
  doc->SetDefaultPageHeight(300);
  doc->AddPage();
  doc->GetCanvas()->RenderMetaFile(TEmfReader(rec.Finish()));
  const std::string pdf = SaveToString(*doc);
  // Two and not three: the comment cut short after "short" has 5 bytes where a link needs 16 for
  // its rectangle.
  EXPECT_EQ(CountOf(pdf, "/Subtype/Link"), 2u);
  EXPECT_EQ(CountOf(pdf, "/XYZ 0 225"), 4u)
      << "two links, the outline and the bookmark's named destination point at the bookmark's place";
  EXPECT_NE(pdf.find("/Dests<</Names[(Target)["), std::string::npos);
  EXPECT_NE(pdf.find("(Chapter one)"), std::string::npos);
  EXPECT_NE(pdf.find("After the comments"), std::string::npos);
  // The link rectangles: (40, 200) - (120, 240) device units, 0.75 point each.
  EXPECT_NE(pdf.find("/Rect[30 150 90 120]"), std::string::npos);
  const std::string path = qeltest::TempDir() + "/metafile-comments.pdf";
  qeltest::WriteFile(path, pdf);
  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
}

}  // namespace
