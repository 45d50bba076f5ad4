// The back end's platform objects: the real printer (PNG pages checked from
// their headers, PDF output judged by pdfinfo and pdftotext), the
// scroll-bar model linked to a platform bar, and the logo.
#include "QEL/windows/QELVCL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/FontFace_Linux.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "TestSupport.h"

namespace {

// Keeps the back end's paper setting for one test.
class VclPaperGuard {
 public:
  // Copies both sides of the paper setting before the test changes them. QELLinuxSettings() gives
  // access to shared state, so a size left behind would alter the default page of tests that run
  // later.
  VclPaperGuard() : FW(QELLinuxSettings().PaperWidthMM), FH(QELLinuxSettings().PaperHeightMM) {}
  // Being a destructor, this also runs when a fatal ASSERT returns from the test body early, so
  // the setting is put back on failure too.
  ~VclPaperGuard()
  {
    QELLinuxSettings().PaperWidthMM = FW;
    QELLinuxSettings().PaperHeightMM = FH;
  }

 private:
  double FW, FH;
};

// Width and height from a PNG file's header; 0, 0 when it is no PNG.
std::pair<uint32_t, uint32_t> VclPngSize(const std::string& APath)
{
  const std::string b = qeltest::ReadFile(APath);
  // 24 bytes are the 8-byte signature, the 4-byte length and 4-byte type of the first chunk, then
  // width and height at 4 bytes apiece. The size test comes first so that the reads below stay
  // inside the string.
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  // PNG numbers are big-endian. Each char goes through uint8_t first, because a signed char of
  // 0x80 or more would otherwise spread its sign over the upper bits. The bytes 00 00 02 53 give 2
  // * 256 + 83 = 595.
  auto be32 = [&b](size_t AAt) {
    return uint32_t(uint8_t(b[AAt])) << 24 | uint32_t(uint8_t(b[AAt + 1])) << 16 |
           uint32_t(uint8_t(b[AAt + 2])) << 8 | uint32_t(uint8_t(b[AAt + 3]));
  };
  return {be32(16), be32(20)};
}

std::shared_ptr<const TQELLinuxFont> VclFont(int32_t APixels)
{
  TQELLinuxLogFont lf;
  // The height is negated, the sign by which a LOGFONT asks for a character height instead of a
  // cell height.
  lf.Height = -APixels;
  lf.FaceName = u"Arial";
  return std::make_shared<const TQELLinuxFont>(lf);
}

// The value of a "Key: value" line of pdfinfo's output, trimmed; empty
// when there is no such line.
std::string VclPdfInfo(const std::string& AOut, const std::string& AKey)
{
  size_t at = 0;
  while (at < AOut.size()) {
    size_t end = AOut.find('\n', at);
    // The last line may lack its newline. It then runs to the end of the text, and at becomes size
    // + 1 below, which ends the loop.
    if (end == std::string::npos) end = AOut.size();
    const std::string line = AOut.substr(at, end - at);
    // The rfind from position 0 is a starts-with test. The colon belongs to the match, so the key
    // "Page" does not pick up the line "Pages: 3".
    if (line.rfind(AKey + ":", 0) == 0) {
      // The search starts behind the colon and skips the padding blanks. A line with nothing but
      // blanks there gives npos, which must not reach substr, and so counts as an empty value.
      const size_t v = line.find_first_not_of(' ', AKey.size() + 1);
      return v == std::string::npos ? std::string() : line.substr(v);
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

// ---- printer ------------------------------------------------------------------------------

TEST(PrinterVcl, PaperResolutionAndSectionsSizeThePages)
{
  VclPaperGuard guard;
  // 215.9 mm are 8.5 inches and 279.4 mm are 11, so the width is 8.5 * 300 = 2550 pixels at the
  // default resolution. At 72 pixels per inch the page is 612 by 792.
  QELLinuxSettings().PaperWidthMM = 215.9;  // letter
  QELLinuxSettings().PaperHeightMM = 279.4;
  TQELPrinterVcl printer;
  EXPECT_EQ(printer.GetPixelsPerInch(), 300);
  EXPECT_EQ(printer.GetPageWidth(), 2550);
  printer.SetPixelsPerInch(72);
  EXPECT_EQ(printer.GetPageWidth(), 612);
  EXPECT_EQ(printer.GetPageHeight(), 792);
  EXPECT_TRUE(printer.GetPortrait());
  EXPECT_EQ(printer.Handle(), nullptr);

  // Section sizes are in points, so at 72 pixels per inch a point is a pixel: 595.3 rounds to 595
  // and 841.9 to 842.
  TQELSEP master(nullptr, nullptr);
  master.SetPageWidth(595.3);
  master.SetPageHeight(841.9);
  TQELSEP landscape(&master, nullptr);
  landscape.SetPageWidth(841.9);
  landscape.SetPageHeight(595.3);
  // Sets no size of its own. The width of 595 expected for its page comes from the master handed
  // to the constructor.
  TQELSEP inherits(&master, nullptr);

  printer.BeginDoc();
  ASSERT_TRUE(printer.Printing());
  // A static_cast checks nothing at run time, so this relies on the printer handing out a
  // TQELLinuxDC while a job runs.
  auto* dc = static_cast<TQELLinuxDC*>(printer.Handle());
  ASSERT_NE(dc, nullptr);
  // BeginDoc has already started page 1, with the paper setting and no section.
  EXPECT_EQ(dc->GetWidth(), 612);
  EXPECT_EQ(dc->GetLogPixelsY(), 72);
  EXPECT_EQ(printer.GetPageNumber(), 1);
  printer.NewPage(&landscape);
  EXPECT_EQ(printer.GetSEP(), &landscape);
  EXPECT_EQ(printer.GetPageWidth(), 842);
  EXPECT_EQ(printer.GetPageHeight(), 595);
  EXPECT_FALSE(printer.GetPortrait());
  // The same context, now of the new page's size.
  EXPECT_EQ(printer.Handle(), dc);
  EXPECT_EQ(dc->GetWidth(), 842);
  printer.NewPage(&inherits);
  EXPECT_EQ(printer.GetPageWidth(), 595);
  printer.NewPage(nullptr);  // no section: the size stays
  EXPECT_EQ(printer.GetPageHeight(), 842);
  EXPECT_EQ(printer.GetPageNumber(), 4);
  EXPECT_EQ(printer.GetPageCount(), 4);
  // Settings do not change in the middle of a job.
  printer.SetPixelsPerInch(300);
  EXPECT_EQ(printer.GetPixelsPerInch(), 72);
  // A second BeginDoc is refused, but the running job survives it: the EndDoc below still finishes
  // normally.
  EXPECT_THROW(printer.BeginDoc(), QELException);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.Handle(), nullptr);
  EXPECT_TRUE(printer.GetWrittenFiles().empty());  // no file name: pages go nowhere

  // The page setters do nothing; orientation swaps the sides.
  printer.SetPageWidth(1);
  printer.SetPageNumber(99);
  EXPECT_EQ(printer.GetPageWidth(), 595);
  EXPECT_EQ(printer.GetPageNumber(), 4);
  printer.SetPortrait(false);
  EXPECT_EQ(printer.GetPageWidth(), 842);
  // Asking again for the orientation already in force must not swap the sides back, so the width
  // stays 842.
  printer.SetPortrait(false);
  EXPECT_EQ(printer.GetPageWidth(), 842);
  EXPECT_EQ(printer._Count(), 0);
  EXPECT_EQ(printer.Copies(), 1);
}

TEST(PrinterVcl, NewPageEventReplacesThePage)
{
  TQELPrinterVcl printer;
  printer.SetPixelsPerInch(36);
  int calls = 0;
  TObject* sender = nullptr;
  // With a handler set, NewPage stores the section and calls the handler, but does not start the
  // page. The count therefore stays at the one page that BeginDoc made.
  printer.SetOnNewPage([&](TObject* ASender) {
    ++calls;
    sender = ASender;
  });
  // A plain TObject, not a TQELSEP: GetSEP must give back the very pointer passed in, whatever its
  // class.
  TObject section;
  printer.BeginDoc();
  printer.NewPage(&section);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &printer);
  EXPECT_EQ(printer.GetSEP(), &section);
  EXPECT_EQ(printer.GetPageCount(), 1);  // the event's owner starts the page
  printer.EndDoc();
}

TEST(PrinterVcl, PngPagesAreWrittenAndAnAbortedJobLeavesNone)
{
  VclPaperGuard guard;
  // At 72 pixels per inch 210 mm make 595.28 pixels and 297 mm make 841.89, rounded to the 595 by
  // 842 expected in the first file.
  QELLinuxSettings().PaperWidthMM = 210;
  QELLinuxSettings().PaperHeightMM = 297;
  const std::string dir = qeltest::TempDir();
  TQELPrinterVcl printer;
  printer.SetPixelsPerInch(72);
  printer.SetFileName(U16(dir + "/job.png"));
  TQELSEP landscape(nullptr, nullptr);
  landscape.SetPageWidth(300);
  landscape.SetPageHeight(200);
  printer.BeginDoc();
  // The printer keeps one context for the whole job, so dc may still be used after NewPage, but
  // not after EndDoc, when Handle() is null.
  auto* dc = static_cast<TQELLinuxDC*>(printer.Handle());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetPixel(10, 10), 0xFFFFFFu);  // pages start white
  // Blackens the corner that contains (5, 5). Without this mark the check after NewPage could not
  // tell a cleared page from an untouched one.
  dc->FillRect(TQELLinuxRect{0, 0, 10, 10}, 0);
  printer.NewPage(&landscape);
  EXPECT_EQ(dc->GetPixel(5, 5), 0xFFFFFFu);  // the next page is blank again
  printer.EndDoc();
  ASSERT_EQ(printer.GetWrittenFiles().size(), 2u);
  // The page number goes in before the extension and counts from 1: job.png becomes job-1.png and
  // job-2.png.
  EXPECT_EQ(U8(printer.GetWrittenFiles()[0]), dir + "/job-1.png");
  EXPECT_EQ(VclPngSize(dir + "/job-1.png"), std::make_pair(595u, 842u));
  EXPECT_EQ(VclPngSize(dir + "/job-2.png"), std::make_pair(300u, 200u));

  printer.SetFileName(U16(dir + "/aborted"));
  printer.BeginDoc();
  printer.NewPage(nullptr);
  printer.NewPage(nullptr);
  // Pages reach the disk together at EndDoc, as one save.
  EXPECT_FALSE(FileExists(U16(dir + "/aborted-1.png")));
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.Handle(), nullptr);
  EXPECT_TRUE(FindFiles(U16(dir), u"aborted*", false).empty());
  EXPECT_TRUE(FileExists(U16(dir + "/job-1.png")));  // an earlier job's pages stay
  printer.Abort();                                   // not printing: nothing
  // The second Abort had no job to end, and it does not reset the flag left by the first.
  EXPECT_TRUE(printer.Aborted());
}

TEST(PrinterVcl, PdfHasAPageForEveryPageAtItsSizeWithTheText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  VclPaperGuard guard;
  QELLinuxSettings().PaperWidthMM = 210;
  QELLinuxSettings().PaperHeightMM = 297;
  const std::string dir = qeltest::TempDir();
  const std::string pdf = dir + "/out.pdf";
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetPixelsPerInch(150);
  printer.SetFileName(U16(pdf));
  printer.SetTitle(u"Printer & test");
  TQELSEP landscape(nullptr, nullptr);
  landscape.SetPageWidth(842);
  landscape.SetPageHeight(595);
  printer.BeginDoc();
  auto* dc = static_cast<TQELLinuxDC*>(printer.Handle());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetWidth(), 1240);  // 595.28 points at 150 pixels per inch
  // Drawing is in device pixels: 40 pixels at 150 per inch are 19.2 points on the finished page.
  dc->SelectFont(VclFont(40));
  dc->TextOut(150, 150, u"First page text");
  EXPECT_FALSE(FileExists(U16(pdf)));  // written under a temporary name
  printer.NewPage(&landscape);
  // The font is selected again for the new page, so the test does not depend on the context
  // keeping it across NewPage.
  dc->SelectFont(VclFont(40));
  dc->TextOut(150, 150, u"Second page text");
  // Without a section the third page keeps the landscape size of the second, which the "Page    3
  // size" check below relies on.
  printer.NewPage(nullptr);
  printer.EndDoc();
  ASSERT_TRUE(FileExists(U16(pdf)));
  EXPECT_TRUE(FindFiles(U16(dir), u"*.partial", false).empty());

  // With a page range pdfinfo prints a numbered size line per page instead of a single "Page size"
  // line.
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", "3", pdf});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  EXPECT_EQ(VclPdfInfo(info.Out, "Pages"), "3") << info.Out;
  EXPECT_EQ(VclPdfInfo(info.Out, "Title"), "Printer & test");
  // Compared as a prefix, since pdfinfo can add a paper name such as (A4) behind the size. The
  // page keeps the exact 210 / 25.4 * 72 = 595.276 points and is not rounded to its 1240 pixels.
  EXPECT_EQ(VclPdfInfo(info.Out, "Page    1 size").rfind("595.276 x 841.89 pts", 0), 0u) << info.Out;
  EXPECT_EQ(VclPdfInfo(info.Out, "Page    2 size").rfind("842 x 595 pts", 0), 0u) << info.Out;
  EXPECT_EQ(VclPdfInfo(info.Out, "Page    3 size").rfind("842 x 595 pts", 0), 0u) << info.Out;
  // The range 2 to 2 limits the text to the second page, so finding the first page's words here
  // would mean they were drawn on the wrong page. The final "-" sends the text to standard output.
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", "-f", "2", "-l", "2", pdf, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_NE(text.Out.find("Second page text"), std::string::npos) << text.Out;
  EXPECT_EQ(text.Out.find("First page text"), std::string::npos) << text.Out;
}

TEST(PrinterVcl, AFailedPdfJobLeavesTheEarlierFileAlone)
{
  const std::string dir = qeltest::TempDir();
  const std::string pdf = dir + "/keep.pdf";
  qeltest::WriteFile(pdf, "earlier");
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetPixelsPerInch(72);
  // PDF output needs its file name at BeginDoc, unlike PNG output, which runs without one. The
  // refused call leaves no job behind, so the name can be set and BeginDoc called again.
  EXPECT_THROW(printer.BeginDoc(), QELException);  // no file name yet
  EXPECT_FALSE(printer.Printing());
  printer.SetFileName(U16(pdf));
  printer.BeginDoc();
  printer.NewPage(nullptr);
  printer.Abort();
  EXPECT_EQ(qeltest::ReadFile(pdf), "earlier");
  EXPECT_TRUE(FindFiles(U16(dir), u"*.partial", false).empty());
  // A folder that does not exist: the file is made at EndDoc, which
  // raises naming it and ends the job.
  printer.SetFileName(U16(dir + "/missing/out.pdf"));
  printer.BeginDoc();
  try {
    printer.EndDoc();
    // Reached only when EndDoc returns normally. An exception of another type is not caught here
    // and fails the test through the framework.
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/out.pdf"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(printer.Printing());
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

TEST(PrinterVcl, TheBackEndsPrinterIsARealPrinter)
{
  ASSERT_NE(G_QELPrinter, nullptr);
  auto* printer = dynamic_cast<TQELPrinterVcl*>(G_QELPrinter);
  ASSERT_NE(printer, nullptr);
  TQELSEP sep(nullptr, nullptr);
  // 72 by 144 points are 1 by 2 inches, so the expected pixels are one and two times the
  // resolution, whatever that is set to.
  sep.SetPageWidth(72);
  sep.SetPageHeight(144);
  G_QELPrinter->BeginDoc();
  G_QELPrinter->NewPage(&sep);
  EXPECT_EQ(G_QELPrinter->GetPageWidth(), printer->GetPixelsPerInch());
  EXPECT_EQ(G_QELPrinter->GetPageHeight(), 2 * printer->GetPixelsPerInch());
  // The printer is a global shared with other code, so the job must be ended before the test
  // leaves it.
  G_QELPrinter->EndDoc();
}

// ---- scroll-bar model ------------------------------------------------------------------

class ScrollBarModel : public ::testing::Test {
 protected:
  // Declared before Model, so it is destroyed after it: the model can still unlink from a living
  // bar.
  TQELLinuxScrollBar Bar{TQELLinuxScrollBar::TKind::Vertical};
  TQELScrollBarVcl Model;
  std::vector<int32_t> Seen;  // GetPosition inside each OnChange

  ScrollBarModel()
  {
    Model.SetLinked(&Bar);
    Model.SetOnChange([this](TObject* ASender) {
      EXPECT_EQ(ASender, &Model);
      Seen.push_back(Model.GetPosition());
    });
  }
};

TEST_F(ScrollBarModel, PositionsAreClampedAndOnlyChangesFire)
{
  // The range starts out as 0 to 100, so 150 becomes 100. The 120 and the small click below also
  // end at 100, which is no change and fires nothing.
  Model.SetPosition(150);
  EXPECT_EQ(Model.FPosition, 100);
  EXPECT_EQ(Bar.GetPosition(), 100);
  EXPECT_EQ(Seen, std::vector<int32_t>({100}));  // the bar moved before the event
  Model.SetPosition(120);
  Model.ClickSmall();
  EXPECT_EQ(Seen.size(), 1u);
  Model.SetPosition(-5);
  EXPECT_EQ(Bar.GetPosition(), 0);
  Model.SetLargeChange(30);
  EXPECT_EQ(Model.GetLargeChange(), 30);
  // From 0 the large step of 30 leads to 30 and the default small step of 1 to 31, the last two
  // entries expected in Seen.
  Model.ClickLarge();
  Model.ClickSmall();
  EXPECT_EQ(Seen, std::vector<int32_t>({100, 0, 30, 31}));
}

TEST_F(ScrollBarModel, TheUsersMoveReachesTheModelOnce)
{
  // Imitates the user dragging the bar. The single entry in Seen shows that the model's update
  // does not echo back as a second event.
  Bar.UserScroll(TQELLinuxScrollBar::TScrollCode::Track, 40);
  EXPECT_EQ(Model.FPosition, 40);
  EXPECT_EQ(Seen, std::vector<int32_t>({40}));
  Bar.UserScroll(TQELLinuxScrollBar::TScrollCode::Bottom);
  EXPECT_EQ(Seen, std::vector<int32_t>({40, 100}));
  Model.SetMax(50);  // the bar clamps itself; the model follows quietly
  EXPECT_EQ(Bar.GetMax(), 50);
  EXPECT_EQ(Model.GetMax(), 50);
  EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(ScrollBarModel, LinkingCopiesTheBarAndUnlinkingDetachesIt)
{
  TQELLinuxScrollBar other(TQELLinuxScrollBar::TKind::Horizontal);
  other.SetMax(500);
  other.SetSmallChange(7);
  other.SetPosition(250);
  // Linking takes over the range, step and position of the new bar without firing OnChange, as the
  // empty Seen below shows.
  Model.SetLinked(&other);
  EXPECT_EQ(Model.FMax, 500);
  EXPECT_EQ(Model.FSmallChange, 7);
  EXPECT_EQ(Model.FPosition, 250);
  EXPECT_EQ(Model.GetHeight(), TQELLinuxScrollBar::kDefaultThickness);
  Bar.SetPosition(60);  // the old bar no longer reaches the model
  EXPECT_TRUE(Seen.empty());
  Model.SetLinked(nullptr);
  other.SetPosition(10);
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Model.GetPosition(), 250);  // unlinked: the model's own values
  Model.Clear();
  EXPECT_EQ(Model.GetMax(), 100);
  {
    // This model dies at the end of the block while the bar lives on, so its destructor has to
    // take its handler off the bar.
    TQELScrollBarVcl shortLived;
    shortLived.SetLinked(&other);
  }
  other.SetPosition(20);  // the freed model's event is gone
  EXPECT_EQ(other.GetPosition(), 20);
}

TEST(ScrollBarModelLimits, ClicksSaturateAtTheIntegerRange)
{
  TQELScrollBarVcl model;
  model.SetMax(2147483647);
  model.SetSmallChange(2147483647);
  model.ClickSmall();
  // The first click goes from 0 to 2147483647. Adding the step once more would overflow int32_t,
  // so the sum has to stop at the limit.
  model.ClickSmall();
  EXPECT_EQ(model.GetPosition(), 2147483647);
}

// ---- logo --------------------------------------------------------------------------------

TEST(LogoVcl, TitleBarAndCaptionAreDrawnInTheirColours)
{
  // Counts the pixels that satisfy APred. Right and Bottom are exclusive, so {0, 0, 70, 40} covers
  // x from 0 to 69 and y from 0 to 39.
  auto countColour = [](TQELLinuxDC& ADC, TQELLinuxRect ARect, auto APred) {
    int n = 0;
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
      for (int32_t x = ARect.Left; x < ARect.Right; ++x) n += APred(ADC.GetPixel(x, y));
    return n;
  };
  // COLORREF 0x00BBGGRR.
  auto grey = [](uint32_t c) {
    // Shifts bind tighter than &, so c >> 8 & 0xFF is the green byte. The bounds on r leave out
    // the white background and near-black as well as near-white pixels.
    const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
    return r == g && g == b && r < 0xC0 && r > 0x40;
  };
  auto red = [](uint32_t c) { return c == 0x0000FF; };
  // The lower bound on green keeps the pure red of the bar from counting as orange.
  auto orange = [](uint32_t c) { return (c & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0x60 && (c >> 16 & 0xFF) < 0x40; };
  for (const bool withCaption : {false, true}) {
    SCOPED_TRACE(withCaption);
    TQELLinuxDC dc(400, 100);
    dc.FillRect(TQELLinuxRect{0, 0, 400, 100}, 0xFFFFFF);
    PaintLogoVCL(&dc, u"QELWriter", withCaption ? u"Preview" : u"");
    // The counts are lower bounds, not exact numbers, so small differences in how glyphs are
    // rasterised do not matter.
    EXPECT_GT(countColour(dc, {0, 0, 70, 40}, grey), 20);        // "QEL"
    EXPECT_GT(countColour(dc, {50, 5, 80, 40}, red), 20);        // the bar
    EXPECT_GT(countColour(dc, {70, 0, 400, 40}, orange), 50);    // the title
    // Compares a truth value with withCaption, so it also fails when grey appears below the title
    // although no caption was given.
    EXPECT_EQ(countColour(dc, {0, 40, 400, 100}, grey) > 20, withCaption);
  }
  PaintLogoVCL(nullptr, u"x", u"y");  // nothing to draw on
}
