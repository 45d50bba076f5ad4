// The device context of the Linux platform layer: GDI's pixel rules on the
// surface (end points, right and bottom edges, NOTXOR, clip), text placed
// at the advances given, blits.
#include "Platform/Linux/DeviceContext_Linux.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "TestSupport.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRedRef = 0x0000FF;   // COLORREF red
constexpr uint32_t kBlueRef = 0xFF0000;  // COLORREF blue

// A white surface of the given size.
std::unique_ptr<TQELLinuxDC> WhiteDC(int32_t AW, int32_t AH)
{
  auto dc = std::make_unique<TQELLinuxDC>(AW, AH);
  dc->FillRect({0, 0, AW, AH}, kWhite);
  return dc;
}

// The pixels of colour AColor within the surface.
int CountColor(TQELLinuxDC& ADC, uint32_t AColor)
{
  int n = 0;
  for (int32_t y = 0; y < ADC.GetHeight(); ++y)
    for (int32_t x = 0; x < ADC.GetWidth(); ++x)
      if (ADC.GetPixel(x, y) == AColor) ++n;
  return n;
}

// The bounding box of the pixels that are not white.
TQELLinuxRect InkBox(TQELLinuxDC& ADC)
{
  TQELLinuxRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < ADC.GetHeight(); ++y)
    for (int32_t x = 0; x < ADC.GetWidth(); ++x)
      if (ADC.GetPixel(x, y) != kWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

std::vector<uint32_t> Snapshot(TQELLinuxDC& ADC)
{
  const uint32_t* bits = ADC.GetBits();
  return std::vector<uint32_t>(bits, bits + size_t(ADC.GetStride() / 4) * ADC.GetHeight());
}

struct TLineCase {
  int32_t X1, Y1, X2, Y2;
};

TEST(DeviceContextLinux, LinesLeaveOutTheirEndPoint)
{
  const TLineCase cases[] = {{2, 5, 12, 5}, {12, 5, 2, 5}, {5, 2, 5, 17}, {5, 17, 5, 2},
                             {1, 1, 15, 9}, {15, 9, 1, 1}, {3, 18, 9, 0}, {0, 0, 7, 7}};
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " -> " << c.X2 << "," << c.Y2);
    auto dc = WhiteDC(20, 20);
    dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
    dc->MoveTo(c.X1, c.Y1);
    dc->LineTo(c.X2, c.Y2);
    EXPECT_EQ(dc->GetPixel(c.X1, c.Y1), kBlack);
    EXPECT_EQ(dc->GetPixel(c.X2, c.Y2), kWhite);
    EXPECT_EQ(CountColor(*dc, kBlack), std::max(std::abs(c.X2 - c.X1), std::abs(c.Y2 - c.Y1)));
    EXPECT_EQ(dc->GetCurrentPosition().X, c.X2);
    EXPECT_EQ(dc->GetCurrentPosition().Y, c.Y2);
  }
}

TEST(DeviceContextLinux, ConnectedLinesCoverEveryPixelOnce)
{
  auto dc = WhiteDC(20, 20);
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
  dc->SetROP2(TQELLinuxDC::R2_NOTXORPEN);
  // A closed square walked with LineTo: drawn in NOTXOR, a pixel drawn twice
  // would be white again.
  dc->MoveTo(3, 3);
  dc->LineTo(13, 3);
  dc->LineTo(13, 13);
  dc->LineTo(3, 13);
  dc->LineTo(3, 3);
  EXPECT_EQ(CountColor(*dc, kBlack), 40);
}

TEST(DeviceContextLinux, RectangleLeavesOutRightAndBottomEdges)
{
  auto dc = WhiteDC(20, 20);
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kRedRef);
  dc->SetBrush(true, kBlueRef);
  dc->Rectangle(0, 0, 10, 10);
  const TQELLinuxRect box = InkBox(*dc);
  EXPECT_EQ(box.Left, 0);
  EXPECT_EQ(box.Top, 0);
  EXPECT_EQ(box.Right, 9);
  EXPECT_EQ(box.Bottom, 9);
  EXPECT_EQ(dc->GetPixel(0, 5), kRedRef);
  EXPECT_EQ(dc->GetPixel(9, 5), kRedRef);
  EXPECT_EQ(dc->GetPixel(5, 9), kRedRef);
  EXPECT_EQ(dc->GetPixel(5, 5), kBlueRef);
  EXPECT_EQ(CountColor(*dc, kRedRef), 36);
  EXPECT_EQ(CountColor(*dc, kBlueRef), 64);
  // Without a pen the fill is one pixel smaller still, as in GDI.
  auto nopen = WhiteDC(20, 20);
  nopen->SetPen(TQELLinuxPenStyle::Null, 1, kBlack);
  nopen->SetBrush(true, kBlueRef);
  nopen->Rectangle(2, 2, 12, 12);
  EXPECT_EQ(CountColor(*nopen, kBlueRef), 81);
  // A hollow brush leaves the inside alone.
  auto hollow = WhiteDC(20, 20);
  hollow->SetBrush(false, kBlueRef);
  hollow->Rectangle(2, 2, 12, 12);
  EXPECT_EQ(CountColor(*hollow, kBlack), 36);
  EXPECT_EQ(hollow->GetPixel(6, 6), kWhite);
}

TEST(DeviceContextLinux, EllipseLeavesOutRightAndBottomEdges)
{
  for (int32_t width : {1, 3}) {
    auto dc = WhiteDC(40, 40);
    dc->SetPen(TQELLinuxPenStyle::Solid, width, kBlack);
    dc->SetBrush(true, kBlueRef);
    dc->Ellipse(5, 8, 25, 30);
    const TQELLinuxRect box = InkBox(*dc);
    EXPECT_EQ(box.Left, 5) << width;
    EXPECT_EQ(box.Top, 8) << width;
    EXPECT_EQ(box.Right, 24) << width;
    EXPECT_EQ(box.Bottom, 29) << width;
    EXPECT_EQ(dc->GetPixel(15, 19), kBlueRef);
  }
  auto round = WhiteDC(40, 40);
  round->RoundRect(2, 2, 30, 20, 10, 10);
  const TQELLinuxRect box = InkBox(*round);
  EXPECT_EQ(box.Right, 29);
  EXPECT_EQ(box.Bottom, 19);
  EXPECT_EQ(round->GetPixel(2, 2), kWhite);  // the corner is rounded off
}

TEST(DeviceContextLinux, NotXorTwiceRestoresAndBlackInverts)
{
  auto dc = std::make_unique<TQELLinuxDC>(64, 64);
  // A colourful background.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) dc->SetPixel(x, y, uint32_t(x * 4) | (uint32_t(y * 4) << 8) | 0x400000);
  const std::vector<uint32_t> before = Snapshot(*dc);
  auto drawAll = [&] {
    dc->MoveTo(0, 0);
    dc->LineTo(63, 40);
    dc->Rectangle(10, 10, 50, 30);
    dc->Ellipse(20, 35, 60, 60);
    dc->SetPen(TQELLinuxPenStyle::Dot, 1, kBlack);
    dc->MoveTo(5, 60);
    dc->LineTo(60, 2);
    dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
  };
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
  dc->SetBrush(true, kBlack);
  dc->SetROP2(TQELLinuxDC::R2_NOTXORPEN);
  drawAll();
  const uint32_t background = 0x400000 | (uint32_t(20 * 4) << 8) | uint32_t(20 * 4);
  EXPECT_EQ(dc->GetPixel(20, 20), ~background & 0xFFFFFF);  // inverted inside the rectangle
  EXPECT_NE(Snapshot(*dc), before);
  drawAll();
  EXPECT_EQ(Snapshot(*dc), before);

  // A white pen in NOTXOR changes nothing.
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kWhite);
  dc->SetBrush(true, kWhite);
  dc->Rectangle(0, 0, 64, 64);
  EXPECT_EQ(Snapshot(*dc), before);
}

TEST(DeviceContextLinux, ClipLeavesOutItsRightAndBottomEdges)
{
  auto dc = WhiteDC(30, 30);
  const TQELLinuxRect clip{5, 6, 15, 16};
  dc->SelectClipRect(&clip);
  TQELLinuxRect got;
  ASSERT_TRUE(dc->GetClipRect(got));
  EXPECT_EQ(got.Right, 15);
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
  dc->SetBrush(true, kBlack);
  dc->Rectangle(0, 0, 30, 30);
  TQELLinuxLogFont lf;
  lf.Height = -40;
  dc->SelectFont(std::make_shared<TQELLinuxFont>(lf));
  dc->SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc->SetTextColor(kRedRef);
  dc->TextOut(0, 0, u"WWW");
  const TQELLinuxRect box = InkBox(*dc);
  EXPECT_EQ(box.Left, 5);
  EXPECT_EQ(box.Top, 6);
  EXPECT_EQ(box.Right, 14);
  EXPECT_EQ(box.Bottom, 15);
  dc->SelectClipRect(nullptr);
  EXPECT_FALSE(dc->GetClipRect(got));
  dc->SetPixel(29, 29, kBlack);
  EXPECT_EQ(dc->GetPixel(29, 29), kBlack);
}

TEST(DeviceContextLinux, DottedPenAndOpaqueGaps)
{
  auto dc = WhiteDC(40, 4);
  dc->SetPen(TQELLinuxPenStyle::Dot, 1, kBlack);
  dc->SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc->MoveTo(0, 1);
  dc->LineTo(36, 1);
  for (int32_t x = 0; x < 36; ++x) EXPECT_EQ(dc->GetPixel(x, 1), (x / 3) % 2 == 0 ? kBlack : kWhite) << x;
  dc->SetBkMode(TQELLinuxDC::OPAQUE);
  dc->SetBkColor(kRedRef);
  dc->SetPen(TQELLinuxPenStyle::Dot, 1, kBlack);
  dc->MoveTo(0, 2);
  dc->LineTo(12, 2);
  EXPECT_EQ(dc->GetPixel(3, 2), kRedRef);
}

TEST(DeviceContextLinux, WidePensAreCentredWithFlatEnds)
{
  auto dc = WhiteDC(40, 20);
  dc->SetPen(TQELLinuxPenStyle::Solid, 4, kBlack);
  dc->MoveTo(5, 10);
  dc->LineTo(30, 10);
  const TQELLinuxRect box = InkBox(*dc);
  EXPECT_EQ(box.Left, 5);
  EXPECT_EQ(box.Right, 29);  // flat ends, the end point left out
  EXPECT_EQ(box.Bottom - box.Top + 1, 4);
}

// The left edge of the dark run that ends rightmost on row AY.
int32_t LastRunStart(TQELLinuxDC& ADC, int32_t AY)
{
  int32_t x = ADC.GetWidth() - 1;
  while (x >= 0 && ADC.GetPixel(x, AY) == kWhite) --x;
  while (x > 0 && ADC.GetPixel(x - 1, AY) != kWhite) --x;
  return x;
}

TEST(DeviceContextLinux, TextGoesWhereTheAdvancesSay)
{
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  lf.Height = -20;
  auto font = std::make_shared<TQELLinuxFont>(lf);
  const TQELLinuxTextMetric tm = font->GetTextMetrics();
  // U+2588 FULL BLOCK starts at its origin: its first column shows where the
  // pen stood.
  ASSERT_NEAR(font->GetCharABCWidthsFloat(U'\u2588').A, 0, 0.01);
  const std::u16string text = u"ab \u2588";
  const int32_t dx[] = {7, 30, 11, 16};
  auto dc = WhiteDC(200, 60);
  dc->SelectFont(font);
  dc->SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc->ExtTextOut(10, 5, text, dx);
  const int32_t row = 5 + tm.Ascent - 2;
  EXPECT_EQ(LastRunStart(*dc, row), 10 + 7 + 30 + 11);

  // Alignment: right and centre use the sum of the advances; baseline and
  // bottom move the text up.
  struct TAlignCase {
    uint32_t Flags;
    int32_t X, Y;
    int32_t BlockX, Baseline;
  };
  const int32_t width = 7 + 30 + 11 + 16;
  const TAlignCase cases[] = {
      {TQELLinuxDC::TA_RIGHT, 150, 5, 150 - width + 48, 5 + tm.Ascent},
      {TQELLinuxDC::TA_CENTER, 100, 5, 100 - width / 2 + 48, 5 + tm.Ascent},
      {TQELLinuxDC::TA_BASELINE, 10, 40, 10 + 48, 40},
      {TQELLinuxDC::TA_BOTTOM, 10, 55, 10 + 48, 55 - tm.Descent},
  };
  for (const TAlignCase& c : cases) {
    auto d = WhiteDC(200, 60);
    d->SelectFont(font);
    d->SetBkMode(TQELLinuxDC::TRANSPARENT);
    d->SetTextAlign(c.Flags);
    d->ExtTextOut(c.X, c.Y, text, dx);
    EXPECT_EQ(LastRunStart(*d, c.Baseline - 2), c.BlockX) << c.Flags;
  }

  // Opaque mode fills the text's cell with the background colour first;
  // the text colour is a COLORREF.
  auto opaque = WhiteDC(200, 60);
  opaque->SelectFont(font);
  opaque->SetBkMode(TQELLinuxDC::OPAQUE);
  opaque->SetBkColor(kBlueRef);
  opaque->SetTextColor(kRedRef);
  opaque->ExtTextOut(10, 5, text, dx);
  EXPECT_EQ(opaque->GetPixel(10 + 7 + 20, 6), kBlueRef);
  EXPECT_EQ(opaque->GetPixel(10 + 7 + 25, 5 + tm.Height - 1), kBlueRef);
  EXPECT_EQ(opaque->GetPixel(10 + width, 6), kWhite);
  EXPECT_EQ(opaque->GetPixel(10 + 48 + 3, row), kRedRef);

  // Without advances the font's own whole-pixel advances are used.
  EXPECT_EQ(dc->GetTextExtentPoint(u"ab").cx, font->GetTextExtentPoint(u"ab").cx);
}

TEST(DeviceContextLinux, UnderlineAndStrikeOutOfTheFont)
{
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  lf.Height = -40;
  lf.Underline = true;
  lf.StrikeOut = true;
  auto font = std::make_shared<TQELLinuxFont>(lf);
  const TQELLinuxOutlineTextMetric otm = font->GetOutlineTextMetrics();
  auto dc = WhiteDC(200, 60);
  dc->SelectFont(font);
  dc->SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc->SetTextAlign(TQELLinuxDC::TA_BASELINE);
  dc->TextOut(10, 40, u"    ");  // spaces: only the lines show
  const int32_t underline = 40 - otm.UnderscorePosition;
  EXPECT_NE(dc->GetPixel(20, underline), kWhite);
  EXPECT_NE(dc->GetPixel(20, 40 - otm.StrikeoutPosition), kWhite);
  EXPECT_EQ(dc->GetPixel(20, 40 - otm.StrikeoutPosition - 4), kWhite);
}

TEST(DeviceContextLinux, EscapementTurnsTheBaseline)
{
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  lf.Height = -20;
  lf.Escapement = 900;  // upwards
  auto dc = WhiteDC(60, 200);
  dc->SelectFont(std::make_shared<TQELLinuxFont>(lf));
  dc->SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc->SetTextAlign(TQELLinuxDC::TA_BASELINE);
  dc->TextOut(30, 180, u"IIIIIIII");
  const TQELLinuxRect box = InkBox(*dc);
  EXPECT_GT(box.Bottom - box.Top, 3 * (box.Right - box.Left));
  EXPECT_LE(box.Bottom, 180);
  EXPECT_LE(box.Right, 30);
}

TEST(DeviceContextLinux, StretchBltCopiesScalesAndMirrors)
{
  // 2 x 1 source: red, then blue (premultiplied native ARGB).
  const uint32_t pixels[2] = {0xFFFF0000, 0xFF0000FF};
  TQELLinuxImage image;
  image.Bits = reinterpret_cast<const uint8_t*>(pixels);
  image.Width = 2;
  image.Height = 1;
  image.Stride = 8;
  auto dc = WhiteDC(40, 20);
  dc->StretchBlt(0, 0, 20, 10, image, 0, 0, 2, 1, false);
  EXPECT_EQ(dc->GetPixel(2, 5), kRedRef);
  EXPECT_EQ(dc->GetPixel(17, 5), kBlueRef);
  EXPECT_EQ(dc->GetPixel(20, 5), kWhite);
  EXPECT_EQ(dc->GetPixel(5, 10), kWhite);
  // A negative destination width mirrors.
  dc->StretchBlt(39, 10, -20, 10, image, 0, 0, 2, 1, false);
  EXPECT_EQ(dc->GetPixel(37, 15), kRedRef);
  EXPECT_EQ(dc->GetPixel(22, 15), kBlueRef);
  // Straight pixels with half alpha blend over white at half strength.
  const uint32_t half[1] = {0x80FF0000};
  TQELLinuxImage straight{reinterpret_cast<const uint8_t*>(half), 1, 1, 4, false};
  auto blend = WhiteDC(4, 4);
  blend->AlphaBlend(0, 0, 4, 4, straight, 0, 0, 1, 1, 255);
  const uint32_t p = blend->GetPixel(1, 1);
  EXPECT_EQ(p & 0xFF, 0xFFu);
  EXPECT_NEAR(double((p >> 8) & 0xFF), 127, 2);
  // Invalid images draw nothing.
  TQELLinuxImage bad{nullptr, 5, 5, 20, true};
  blend->StretchBlt(0, 0, 4, 4, bad, 0, 0, 5, 5, true);
  TQELLinuxImage shortStride{reinterpret_cast<const uint8_t*>(half), 2, 1, 4, true};
  EXPECT_FALSE(shortStride.Valid());
}

TEST(DeviceContextLinux, HostileGeometryStaysBounded)
{
  auto dc = WhiteDC(50, 50);
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, kBlack);
  const auto start = std::chrono::steady_clock::now();
  dc->MoveTo(INT32_MIN, INT32_MIN);
  dc->LineTo(INT32_MAX, INT32_MAX);
  dc->MoveTo(INT32_MIN, 25);
  dc->LineTo(INT32_MAX, 25);
  EXPECT_EQ(dc->GetPixel(25, 25), kBlack);
  EXPECT_EQ(dc->GetPixel(10, 10), kBlack);
  EXPECT_EQ(dc->GetPixel(10, 25), kBlack);
  EXPECT_EQ(dc->GetPixel(10, 11), kWhite);
  dc->Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  dc->Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  dc->SetPen(TQELLinuxPenStyle::Solid, 1 << 30, kBlack);
  dc->MoveTo(-5, -5);
  dc->LineTo(60, 60);
  dc->ArcTo(0, 0, 0, 0, 1, 1, 2, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(dc->GetPixel(-1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dc->GetPixel(50, 0), 0xFFFFFFFFu);
  EXPECT_THROW(TQELLinuxDC(0, 10), EQELImageError);
  EXPECT_THROW(TQELLinuxDC(1 << 20, 1 << 20), EQELImageError);
}

TEST(DeviceContextLinux, ContextWithoutSurfaceIgnoresDrawing)
{
  TQELLinuxDC dc(nullptr, 100, 100, 300, 300);
  EXPECT_EQ(dc.GetBits(), nullptr);
  EXPECT_EQ(dc.GetLogPixelsX(), 300);
  dc.MoveTo(0, 0);
  dc.LineTo(10, 10);
  dc.Rectangle(0, 0, 5, 5);
  dc.TextOut(0, 0, u"x");
  EXPECT_EQ(dc.GetPixel(1, 1), 0xFFFFFFFFu);
  EXPECT_FALSE(dc.SaveToPNG("/nonexistent/never.png"));
}

// SaveToPNG writes as every save does: whole beside the name, then in
// place. Another hard link to the old file keeps the old bytes, a full disk
// (a private tmpfs, where unshare allows one; skipped, said so, where not)
// fails and leaves every old byte and no temporary file, and a name that is
// no UTF-8 is written under the very bytes given.
TEST(DeviceContextLinux, SaveToPngIsOneWholeSave)
{
  const std::string dir = qeltest::TempDir();
  const std::string old(5000, 'o');
  auto page = [](int32_t ASide) {
    auto dc = WhiteDC(ASide, ASide);
    // Noise, so that the picture does not compress to nothing.
    for (int32_t y = 0; y < ASide; y += 2)
      for (int32_t x = (y / 2) % 3; x < ASide; x += 3) dc->SetPixel(x, y, (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) & 0xFFFFFF);
    return dc;
  };
  auto isPng = [](const std::string& ABytes) { return ABytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0; };
  auto noTemp = [](const std::string& ADir) {
    for (const auto& e : std::filesystem::directory_iterator(ADir))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) return false;
    return true;
  };

  // A hard link: the name saved to gets the new picture, the other name
  // keeps the old bytes.
  qeltest::WriteFile(dir + "/a.png", old);
  ASSERT_EQ(::link((dir + "/a.png").c_str(), (dir + "/keep.png").c_str()), 0);
  EXPECT_TRUE(page(64)->SaveToPNG(dir + "/a.png"));
  EXPECT_TRUE(isPng(qeltest::ReadFile(dir + "/a.png")));
  EXPECT_EQ(qeltest::ReadFile(dir + "/keep.png"), old);

  // A name in Latin-1 bytes.
  EXPECT_TRUE(page(16)->SaveToPNG(dir + "/caf\xE9.png"));
  EXPECT_TRUE(isPng(qeltest::ReadFile(dir + "/caf\xE9.png")));
  EXPECT_FALSE(std::filesystem::exists(dir + "/caf\xEF\xBF\xBD.png"));
  EXPECT_TRUE(noTemp(dir));

  // A full disk, in a child with a private mount.
  const std::string full = dir + "/full";
  std::filesystem::create_directory(full);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(77);
    qeltest::WriteFile(full + "/a.png", old);
    if (::link((full + "/a.png").c_str(), (full + "/keep.png").c_str()) != 0) ::_exit(80);
    {
      std::ofstream fill(full + "/filler", std::ios::binary);
      const std::string block(4096, '\0');
      for (int i = 0; i < 64 && fill.write(block.data(), std::streamsize(block.size())); ++i) {
      }
    }
    if (page(256)->SaveToPNG(full + "/a.png")) code = 81;
    else if (qeltest::ReadFile(full + "/a.png") != old || qeltest::ReadFile(full + "/keep.png") != old) code = 82;
    else if (!noTemp(full)) code = 83;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  if (code == 77) GTEST_SKIP() << "no private mount here (unshare of the mount namespace refused): no small full disk";
  EXPECT_EQ(code, 0) << "81: saved on a full disk, 82: an old file changed, 83: a temporary file was left";
}

}  // namespace
