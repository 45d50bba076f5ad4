// The toolkit stand-in: forms paint upright into their window, input is
// routed as a toolkit routes it, scroll bars clamp and notify, timers run
// on the test clock, bitmaps keep their pixels through PNG, and the printer
// writes PDF files the outside tools accept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FmxShim/FmxControls.h"
#include "Platform/FmxShim/FmxGraphics.h"
#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/FmxShim/FmxTimer.h"
#include "Platform/MacShim/CoreGraphics.h"
#include "Platform/Streams.h"
#include "TestSupport.h"

namespace {

using Fmx::TControl;
using Fmx::TForm;
using Fmx::TShiftState;

// A control that records what reaches it.
class TShimProbe : public TControl {
 public:
  using TControl::TControl;
  // One entry per call, in the order of arrival. The mouse handlers cast to int, so a fraction is
  // cut off toward zero.
  std::vector<std::string> Log;
  // When set, DialogKey zeroes the key it was given by reference. The form takes a zero key as
  // consumed and does not go on to KeyDown.
  bool ConsumeDialogKey = false;
  void KeyDown(uint16_t& AKey, char16_t& AKeyChar, TShiftState) override
  {
    Log.push_back("key " + std::to_string(AKey) + "/" + std::to_string(int(AKeyChar)));
  }
  void DialogKey(uint16_t& AKey, TShiftState) override
  {
    Log.push_back("dialog " + std::to_string(AKey));
    if (ConsumeDialogKey) AKey = 0;
  }
  void MouseDown(Fmx::TMouseButton, TShiftState, float AX, float AY) override
  {
    Log.push_back("down " + std::to_string(int(AX)) + "," + std::to_string(int(AY)));
  }
  void MouseMove(TShiftState, float AX, float AY) override
  {
    Log.push_back("move " + std::to_string(int(AX)) + "," + std::to_string(int(AY)));
  }
  void MouseUp(Fmx::TMouseButton, TShiftState, float AX, float AY) override
  {
    Log.push_back("up " + std::to_string(int(AX)) + "," + std::to_string(int(AY)));
  }
  void MouseWheel(TShiftState, int32_t ADelta, bool& AHandled) override
  {
    Log.push_back("wheel " + std::to_string(ADelta));
    // Marking the wheel as handled ends its way up the parents, so no control above this one sees
    // it.
    AHandled = true;
  }
};

// The number after "Pages:" in pdfinfo's output; -1 when absent.
int ShimPdfPages(const std::string& AInfo)
{
  // The 6 skips the length of "Pages:"; atoi then passes over the blanks before the number and
  // stops at the line end.
  const size_t at = AInfo.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(AInfo.c_str() + at + 6);
}

// Opaque black, 0xFF000000, passes; white fails because its red and blue are 255. A pixel with
// alpha 128 or less never counts as dark, and green takes no part.
bool ShimIsDark(Fmx::TAlphaColor C) { return (C >> 24) > 128 && ((C >> 16) & 0xFF) < 100 && (C & 0xFF) < 100; }

TEST(FmxShimForm, ControlsPaintUprightAtTheirPlaceInTheWindow)
{
  TForm form(nullptr);
  form.SetClientSize(120, 80);
  auto* probe = new TShimProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(10, 5, 50, 30);
  // The control fills a bar across its top 10 pixels: in the window it
  // must appear at rows 5..14, columns 10..59.
  probe->OnPaint = [](TObject*, Fmx::TCanvas* ACanvas) {
    ACanvas->Fill.Color = Fmx::claBlack;
    ACanvas->FillRect(Fmx::RectF(0, 0, 50, 10), 1);
  };
  // Without a shown window the save reports false instead of throwing.
  EXPECT_FALSE(form.SaveToPNG(qeltest::TempDir() + "/none.png")) << "no window yet";
  form.Show();
  const std::string png = qeltest::TempDir() + "/form.png";
  ASSERT_TRUE(form.SaveToPNG(png));
  // The corners of the bar and their neighbours: the control starts at column 10 and row 5, so the
  // last dark pixel is 10 + 50 - 1 = 59 across and 5 + 10 - 1 = 14 down. Painted upside down
  // within the control, the bar would lie at rows 25..34 and this pixel would be white.
  EXPECT_TRUE(ShimIsDark(form.GetPixel(10, 5)));
  EXPECT_TRUE(ShimIsDark(form.GetPixel(59, 14)));
  EXPECT_FALSE(ShimIsDark(form.GetPixel(10, 15)));
  EXPECT_FALSE(ShimIsDark(form.GetPixel(9, 5)));
  EXPECT_FALSE(ShimIsDark(form.GetPixel(10, 4)));
  EXPECT_EQ(form.GetPixel(100, 70), Fmx::claWhite);
  // The file is a PNG of the client size.
  const std::string bytes = qeltest::ReadFile(png);
  // Eight bytes of signature, then the length and type of the IHDR chunk, bring the width to bytes
  // 16..19 and the height to 20..23, high byte first. The checks below read the low two bytes of
  // each, enough for 120 and 80.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ((uint8_t(bytes[18]) << 8) | uint8_t(bytes[19]), 120);
  EXPECT_EQ((uint8_t(bytes[22]) << 8) | uint8_t(bytes[23]), 80);
}

TEST(FmxShimForm, TextDrawnOnTheCanvasReadsUprightWithTesseract)
{
  // A missing program fails the test; it does not skip it.
  ASSERT_TRUE(qeltest::HaveProgram("tesseract")) << "tesseract missing: install the Debian package tesseract-ocr";
  TForm form(nullptr);
  form.SetClientSize(400, 200);
  auto* probe = new TShimProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(0, 0, 400, 200);
  probe->OnPaint = [](TObject*, Fmx::TCanvas* ACanvas) {
    ACanvas->Fill.Color = Fmx::claBlack;
    ACanvas->Font.Size = 28;
    ACanvas->FillText({10, 10}, u"Upright Words", 1);
  };
  form.Show();
  const std::string dir = qeltest::TempDir();
  ASSERT_TRUE(form.SaveToPNG(dir + "/text.png"));
  // The lone dash makes tesseract write the text to standard output, and its messages are dropped
  // so that they do not mix with it.
  const std::string text = qeltest::RunCommand("tesseract " + dir + "/text.png - 2>/dev/null");
  EXPECT_NE(text.find("Upright Words"), std::string::npos) << text;
}

TEST(FmxShimForm, KeysGoToTheFocusedControlDialogKeyFirst)
{
  struct TCase {
    uint16_t Key;
    char16_t Char;
    bool Consume;
    std::vector<std::string> Expected;
  };
  // A key of 0 is a character with no virtual key, so the dialog step is left out. A consumed 13
  // stops after DialogKey; the same key left alone goes on to KeyDown.
  const TCase cases[] = {
      {65, u'a', false, {"dialog 65", "key 65/97"}},
      {0, u'a', false, {"key 0/97"}},
      {13, 0, true, {"dialog 13"}},
      {13, 0, false, {"dialog 13", "key 13/0"}},
      {Fmx::vkTab, 0, false, {"dialog 9"}},  // then the focus moves on
  };
  for (const TCase& c : cases) {
    // A new form for each case, so that the logs start empty and no focus carries over from the
    // case before.
    TForm form(nullptr);
    auto* a = new TShimProbe(&form);
    auto* b = new TShimProbe(&form);
    for (TShimProbe* p : {a, b}) {
      p->SetParent(&form);
      // Both must be able to take the focus: a to receive the keys, b so that Tab has somewhere to
      // go.
      p->SetCanFocus(true);
    }
    a->ConsumeDialogKey = c.Consume;
    a->SetFocus();
    // KeyDown takes both by reference and a handler may zero them, so they are copies; the checks
    // below read c.Key, which stays as it was.
    uint16_t key = c.Key;
    char16_t ch = c.Char;
    form.KeyDown(key, ch, {});
    EXPECT_EQ(a->Log, c.Expected) << "key " << c.Key;
    EXPECT_EQ(form.Focused(), c.Key == Fmx::vkTab ? b : a) << "key " << c.Key;
  }
}

TEST(FmxShimForm, MouseIsCapturedFromDownToUpAndWheelGoesUpTheParents)
{
  TForm form(nullptr);
  auto* outer = new TShimProbe(&form);
  outer->SetParent(&form);
  outer->SetBounds(20, 20, 100, 100);
  auto* inner = new TControl(&form);  // handles no wheel
  inner->SetParent(outer);
  inner->SetBounds(10, 10, 30, 30);
  auto* other = new TShimProbe(&form);
  other->SetParent(&form);
  other->SetBounds(200, 0, 50, 50);
  other->SetCanFocus(true);

  // Window coordinates go in and the control gets its own: 25 - 20 = 5 and 30 - 20 = 10.
  form.MouseDown(Fmx::TMouseButton::mbLeft, {}, 25, 30);
  // The captured control's origin still counts, so positions may fall outside it: 210 - 20 = 190
  // and 10 - 20 = -10.
  form.MouseMove({}, 210, 10);  // over another control, but captured
  form.MouseUp(Fmx::TMouseButton::mbLeft, {}, 215, 12);
  EXPECT_EQ(outer->Log, (std::vector<std::string>{"down 5,10", "move 190,-10", "up 195,-8"}));
  // The mouse-up alone gave the capture back; nothing here released it.
  EXPECT_EQ(form.Captured(), nullptr);
  form.MouseDown(Fmx::TMouseButton::mbLeft, {}, 205, 5);
  EXPECT_EQ(form.Focused(), other) << "a mouse-down focuses a control that can take it";
  form.MouseUp(Fmx::TMouseButton::mbLeft, {}, 205, 5);
  outer->Log.clear();
  // The wheel call carries no position, so this move has to come first to put the mouse over
  // inner. Inner covers 30..59 of the window both ways, its own 10 added to outer's 20.
  form.MouseMove({}, 35, 35);  // over inner
  form.MouseWheel({}, -120);
  // The move reached inner (it logs nothing); the wheel went up to outer.
  EXPECT_EQ(outer->Log, (std::vector<std::string>{"wheel -120"}));
}

TEST(FmxShimForm, DestroyedControlsLeaveFocusAndCapture)
{
  TForm form(nullptr);
  auto* probe = new TShimProbe(&form);
  probe->SetParent(&form);
  probe->SetCanFocus(true);
  probe->SetBounds(0, 0, 10, 10);
  probe->SetFocus();
  probe->Capture();
  // Deleted while it holds both focus and capture, and before its owner. The form must forget it
  // entirely, or its own destructor would free it a second time.
  delete probe;
  EXPECT_EQ(form.Focused(), nullptr);
  EXPECT_EQ(form.Captured(), nullptr);
  uint16_t key = 65;
  char16_t ch = u'a';
  form.KeyDown(key, ch, {});  // nothing left to reach
}

TEST(FmxShimForm, HugeOrBadSizesAreRefused)
{
  TForm form(nullptr);
  // A refused size must leave the form at its starting width of 640.
  EXPECT_THROW(form.SetClientSize(100000, 100000), Fmx::EBitmapError);
  EXPECT_EQ(form.GetClientWidth(), 640);
  // NAN is ignored without an exception, unlike a size that is too large.
  form.SetClientSize(NAN, 10);
  EXPECT_EQ(form.GetClientWidth(), 640);
  Fmx::TBitmap bmp;
  EXPECT_THROW(bmp.SetSize(100000, 100000), Fmx::EBitmapError);
  EXPECT_THROW(bmp.SetSize(-1, 5), Fmx::EBitmapError);
  EXPECT_TRUE(bmp.IsEmpty());
}

TEST(FmxShimScrollBar, ValueIsClampedAndEachChangeNotifiesOnce)
{
  Fmx::TScrollBar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  struct TStep {
    float Value;
    float Expected;
    int Changes;
  };
  // The steps build on each other and Changes is a running total. 150 is cut to 100 and counts;
  // the repeated 50 and the NAN leave the value alone and do not.
  const TStep steps[] = {{50, 50, 1}, {50, 50, 1}, {150, 100, 2}, {-5, 0, 3}, {NAN, 0, 3}};
  for (const TStep& s : steps) {
    bar.SetValue(s.Value);
    EXPECT_EQ(bar.GetValue(), s.Expected);
    EXPECT_EQ(changes, s.Changes);
  }
  bar.SetValue(90);
  // The highest value is now 100 - 20 = 80, so the 90 set before is pulled back.
  bar.SetViewportSize(20);  // the thumb's size takes from the range
  EXPECT_EQ(bar.GetValue(), 80);
  bar.SetOrientation(Fmx::TOrientation::Vertical);
  EXPECT_EQ(bar.GetWidth(), 16);
}

TEST(FmxShimTimer, TimersFireOnTheTestClockOnly)
{
  int64_t now = 5000;
  // The clock reads now by reference, so adding to the variable moves the time. The loop is shared
  // by the process and keeps the clock until it is replaced.
  Fmx::TimerLoop().SetClock([&] { return now; });
  {
    // The inner block destroys this timer before the loop's count is checked.
    Fmx::TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    EXPECT_EQ(timer.GetInterval(), 1000u);
    // The argument is the time to test against, and the result is the number of timers fired: at
    // 5999 the timer due at 6000 stays quiet.
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now + 999), 0);
    now += 1000;
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now), 1);
    // It last fired at 6000, so with the new interval it is due at 6500: nothing at 6499, one at
    // 6500.
    timer.SetInterval(500);
    now += 499;
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now), 0);
    now += 1;
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now), 1);
    timer.SetEnabled(false);
    now += 5000;
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now), 0);
    EXPECT_EQ(ticks, 2);
    // A handler that frees its own timer.
    auto* self = new Fmx::TTimer(nullptr);
    // The delete also destroys the OnTimer that is running, so the loop must not touch the timer
    // once the handler returns.
    self->OnTimer = [self](TObject*) { delete self; };
    now += 1000;
    EXPECT_EQ(Fmx::TimerLoop().ProcessTimers(now), 1);
  }
  EXPECT_EQ(Fmx::TimerLoop().Count(), 0);
  // The clock refers to the local now, so it has to go before the test returns.
  Fmx::TimerLoop().SetClock(nullptr);
}

TEST(FmxShimBitmap, PixelsSurvivePngAndTheCachedImageFollowsChanges)
{
  Fmx::TBitmap bmp(7, 3);
  bmp.SetPixel(0, 0, 0xFFFF0000);
  bmp.SetPixel(6, 2, 0x800000FF);
  // Asked for now so that a cached image exists; otherwise finding none after the change would
  // prove nothing.
  CGImageRef before = QuartzBitmapGetImage(bmp.Handle());
  ASSERT_NE(before, nullptr);
  Fmx::TBitmapData data;
  ASSERT_TRUE(bmp.Map(Fmx::TMapAccess::ReadWrite, data));
  Fmx::TBitmapData again;
  EXPECT_FALSE(bmp.Map(Fmx::TMapAccess::Read, again)) << "mapped twice";
  // Row 1, pixel 3 through the mapped rows: opaque green.
  reinterpret_cast<uint32_t*>(data.GetScanline(1))[3] = 0xFF00FF00;
  // Three rows are numbered 0 to 2; a row past the end gives null, not a pointer beyond the
  // pixels.
  EXPECT_EQ(data.GetScanline(3), nullptr);
  bmp.Unmap(data);
  EXPECT_EQ(bmp.Handle()->Image, nullptr) << "the cached image is dropped when the pixels change";
  EXPECT_EQ(QELCGImageGetPixel(QuartzBitmapGetImage(bmp.Handle()), 3, 1) & 0xFFFFFF, 0x00FF00u);

  TMemoryStream stream;
  bmp.SaveToStream(stream);
  // Saving leaves the position at the end, so the load needs it back at the start.
  stream.SetPosition(0);
  Fmx::TBitmap copy;
  copy.LoadFromStream(stream);
  ASSERT_EQ(copy.Width(), 7);
  ASSERT_EQ(copy.Height(), 3);
  EXPECT_EQ(copy.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(copy.GetPixel(3, 1), 0xFF00FF00u);
  EXPECT_NEAR(double(copy.GetPixel(6, 2) >> 24), 128, 1);
  EXPECT_EQ(copy.GetPixel(6, 2) & 0xFF, 0xFFu);

  // Bytes that are no image leave the bitmap as it was.
  TMemoryStream junk;
  // The full PNG signature is there, so a look at the first bytes alone would not refuse this.
  junk.WriteString("\x89PNG\r\n\x1A\n but cut short");
  junk.SetPosition(0);
  EXPECT_THROW(copy.LoadFromStream(junk), Fmx::EBitmapError);
  EXPECT_EQ(copy.Width(), 7);
}

TEST(FmxShimPrinter, PagesComeOutInTheRequestedPaperAndQpdfAcceptsTheFile)
{
  ASSERT_TRUE(qeltest::HaveProgram("qpdf")) << "qpdf missing: install the Debian package qpdf";
  ASSERT_TRUE(qeltest::HaveProgram("pdfinfo")) << "pdfinfo missing: install the Debian package poppler-utils";
  struct TCase {
    double W, H;
    Fmx::TPrinterOrientation Orientation;
    const char* PageSize;  // as pdfinfo prints it
  };
  const TCase cases[] = {{595.28, 841.89, Fmx::TPrinterOrientation::poPortrait, "595.28 x 841.89"},
                         {612, 792, Fmx::TPrinterOrientation::poPortrait, "612 x 792"},
                         {595.28, 841.89, Fmx::TPrinterOrientation::poLandscape, "841.89 x 595.28"}};
  const std::string dir = qeltest::TempDir();
  // One printer serves the whole process and keeps its settings between jobs, so each case sets
  // file, paper and orientation again.
  Fmx::TPrinter& printer = Fmx::Printer();
  for (const TCase& c : cases) {
    const std::string file = dir + "/p.pdf";
    printer.SetFileName(file);
    printer.SetPaperSize(c.W, c.H);
    printer.SetOrientation(c.Orientation);
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // The page width is the paper's width in points, rounded: 595.28 gives 595.
    EXPECT_EQ(printer.PageWidth(), int(std::nearbyint(printer.GetPaperWidthPt())));
    ASSERT_NE(printer.Context(), nullptr);
    // The refused second start leaves the running job intact; the pages below still go into it.
    EXPECT_THROW(printer.BeginDoc(), Fmx::EPrinter);
    // BeginDoc has already opened page 1, so one call makes two pages.
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.PagesPrinted(), 2);
    // Starts at a failing value, so a command that sets no result cannot pass for success.
    int rc = -1;
    qeltest::RunCommand("qpdf --check " + file + " >/dev/null 2>&1", &rc);
    EXPECT_EQ(rc, 0);
    const std::string info = qeltest::RunCommand("pdfinfo " + file);
    EXPECT_EQ(ShimPdfPages(info), 2) << info;
    EXPECT_NE(info.find(c.PageSize), std::string::npos) << info;
  }
  // Abort writes nothing: the file printed before stays whole; a job needs
  // a file name.
  const std::string before = qeltest::ReadFile(dir + "/p.pdf");
  ASSERT_FALSE(before.empty());
  printer.SetOrientation(Fmx::TPrinterOrientation::poPortrait);
  printer.SetPaperSize(595.28, 841.89);
  // This job would be one portrait page, while the file on disk holds two landscape ones, so
  // anything written would show in the comparison.
  printer.BeginDoc();
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_EQ(qeltest::ReadFile(dir + "/p.pdf"), before);
  printer.SetFileName("");
  EXPECT_THROW(printer.BeginDoc(), Fmx::EPrinter);
  EXPECT_THROW(printer.SetPaperSize(0, 100), Fmx::EPrinter);
  // The BeginDoc above failed, so no job is open and there is no document to add a page to.
  EXPECT_THROW(printer.NewPage(), Fmx::EPrinter);
}

}  // namespace
