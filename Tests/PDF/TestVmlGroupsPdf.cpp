// VML groups and shapes placed against the page's margin areas, in the body
// and in headers and footers, against LibreOffice's PDF of the same
// python-docx files (Tests/data/docx/vml, see vml-groups.py there): where
// the words of their text boxes land (pdftotext -bbox) and where their ink
// is (pdftoppm). LibreOffice shows the page number's stored text in a
// footer's text box; ours shows each page's number.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "TestSupport.h"

namespace {

struct TVgPdfs {
  std::string Ours, Theirs;
};

TVgPdfs VgConvert(const std::string& AName)
{
  TVgPdfs pdfs;
  const std::string path = qeltest::DataPath("docx/vml/" + AName);
  const std::unique_ptr<qelpages::TLoadedDoc> loaded = qelpages::LoadDocx(path);
  pdfs.Ours = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/vml-" + AName + ".pdf");
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({path}, "pdf");
  EXPECT_TRUE(lo.size() == 1 && lo[0].Ok()) << (lo.empty() ? "no answer" : lo[0].Error);
  if (lo.size() == 1 && lo[0].Ok()) pdfs.Theirs = lo[0].Output;
  return pdfs;
}

double VgCentreX(const qelpages::TWordBox& ABox) { return (ABox.X1 + ABox.X2) / 2; }
double VgCentreY(const qelpages::TWordBox& ABox) { return (ABox.Y1 + ABox.Y2) / 2; }

// The smallest rectangle of pixels darker than light grey in the rows
// AY1 .. AY2 - 1 of APage; all -1 when there is none.
struct TVgInk {
  int32_t X1 = -1, Y1 = -1, X2 = -1, Y2 = -1;
};

TVgInk VgInkBox(const qelpages::TPagePixels& APage, int32_t AY1, int32_t AY2)
{
  TVgInk ink;
  for (int32_t y = std::max(AY1, 0); y < std::min(AY2, APage.Height); ++y)
    for (int32_t x = 0; x < APage.Width; ++x) {
      if ((APage.At(x, y) & 0xFF) >= 0xD0) continue;
      if (ink.X1 < 0) {
        ink = {x, y, x + 1, y + 1};
      } else {
        ink.X1 = std::min(ink.X1, x);
        ink.Y1 = std::min(ink.Y1, y);
        ink.X2 = std::max(ink.X2, x + 1);
        ink.Y2 = std::max(ink.Y2, y + 1);
      }
    }
  return ink;
}

// Pixels darker than light grey in a rectangle (points at 72 ppi).
int32_t VgInkIn(const qelpages::TPagePixels& APage, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
  int32_t n = 0;
  for (int32_t y = AY1; y < AY2 && y < APage.Height; ++y)
    for (int32_t x = AX1; x < AX2 && x < APage.Width; ++x)
      if ((APage.At(x, y) & 0xFF) < 0xD0) ++n;
  return n;
}

}  // namespace

// A footer that is one VML group (a connector across the page, two dots
// and a ball holding the PAGE field), centred in the bottom margin area:
// on every page the rule, the dots and the ball are drawn where LibreOffice
// draws them, and the ball shows that page's number where LibreOffice shows
// the stored one.
TEST(VmlGroupsPdf, FooterGroupIsDrawnOnEveryPageWithItsNumber)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  const TVgPdfs pdfs = VgConvert("footer-group.docx");
  ASSERT_FALSE(pdfs.Theirs.empty());
  ASSERT_EQ(qelpages::PdfPages(pdfs.Ours), 3);
  ASSERT_EQ(qelpages::PdfPages(pdfs.Theirs), 3);
  for (int32_t p = 1; p <= 3; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const std::map<std::string, qelpages::TWordBox> ours = qelpages::WordBoxes(pdfs.Ours, p);
    const std::map<std::string, qelpages::TWordBox> theirs = qelpages::WordBoxes(pdfs.Theirs, p);
    const std::string number = std::to_string(p);
    ASSERT_TRUE(ours.count(number)) << "the page's number is in the footer";
    ASSERT_TRUE(theirs.count("1"));
    // (A page field in a centred line stands up to 3.5pt left of the centre
    // LibreOffice gives it, wherever the text box is.)
    EXPECT_NEAR(VgCentreX(ours.at(number)), VgCentreX(theirs.at("1")), 4);
    EXPECT_NEAR(VgCentreY(ours.at(number)), VgCentreY(theirs.at("1")), 3);

    // The bottom margin area (the page's last 72 points), at 72 ppi.
    const qelpages::TPagePixels our = qelpages::PopplerPage(pdfs.Ours, p, 72);
    const qelpages::TPagePixels their = qelpages::PopplerPage(pdfs.Theirs, p, 72);
    ASSERT_EQ(our.Height, 792);
    const TVgInk a = VgInkBox(our, 720, 792), b = VgInkBox(their, 720, 792);
    ASSERT_GE(a.X1, 0) << "nothing drawn in the bottom margin area";
    EXPECT_NEAR(a.X1, b.X1, 2) << "the rule's left end";
    EXPECT_NEAR(a.X2, b.X2, 2) << "the rule's right end";
    EXPECT_NEAR(a.Y1, b.Y1, 2) << "the ball's top";
    EXPECT_NEAR(a.Y2, b.Y2, 2) << "the ball's bottom";
    // The dots: 12pt discs at 258 and 276 points across, 750 down.
    for (const int32_t x : {258, 276}) {
      SCOPED_TRACE("dot at " + std::to_string(x));
      EXPECT_GT(VgInkIn(their, x, 750, x + 12, 762), 80);
      EXPECT_GT(VgInkIn(our, x, 750, x + 12, 762), 80);
    }
  }
}

// Text boxes and a group placed against each margin area by offset and by
// alignment, in the body (page 1) and in the header and footer (both
// pages): each label's box is where LibreOffice puts it.
TEST(VmlGroupsPdf, MarginAreaAnchorsAreWhereLibreOfficePutsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const TVgPdfs pdfs = VgConvert("margin-areas.docx");
  ASSERT_FALSE(pdfs.Theirs.empty());
  ASSERT_EQ(qelpages::PdfPages(pdfs.Ours), 2);
  const std::vector<std::string> body = {"TopByOffset",   "BottomByOffset", "LeftByOffset",   "RightByOffset",
                                         "InnerByOffset", "OuterByOffset",  "VInnerByOffset", "VOuterByOffset",
                                         "TopCentred",    "BottomCentred",  "LeftCentred",    "RightCentred",
                                         "GroupUpper",    "GroupLower"};
  const std::vector<std::string> everyPage = {"HeadTop",    "HeadLeft",  "HeadOuterA", "HeadOuterB",
                                              "FootBottom", "FootRight", "FootInner"};
  for (int32_t p = 1; p <= 2; ++p) {
    const std::map<std::string, qelpages::TWordBox> ours = qelpages::WordBoxes(pdfs.Ours, p);
    const std::map<std::string, qelpages::TWordBox> theirs = qelpages::WordBoxes(pdfs.Theirs, p);
    std::vector<std::string> words = everyPage;
    if (p == 1) words.insert(words.end(), body.begin(), body.end());
    for (const std::string& w : words) {
      SCOPED_TRACE("page " + std::to_string(p) + ": " + w);
      ASSERT_TRUE(theirs.count(w));
      ASSERT_TRUE(ours.count(w)) << "not on the page";
      EXPECT_NEAR(VgCentreX(ours.at(w)), VgCentreX(theirs.at(w)), 3.5);
      EXPECT_NEAR(VgCentreY(ours.at(w)), VgCentreY(theirs.at(w)), 3.5);
    }
  }
}
