// The text formatting a table style gives its cells (Tests/data/tables, see
// make_style_text_fixtures.py there), against LibreOffice's PDF of the same
// python-docx files. Page 1 holds the tables, page 2 every cell's word in
// the document's plain formatting: a word set bold (or in another font) by
// the table style is wider in its cell than on page 2. Colours are sampled
// from our painted page, alignment from the words' boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "TestSupport.h"

namespace {

// The words of one PDF: in the cells (page 1) and plain (page 2).
struct TStyleTextWords {
  std::map<std::string, qelpages::TWordBox> Cells, Plain;
  // The word's width in its cell over its plain width; NAN when missing.
  double Widening(const std::string& AWord) const
  {
    const auto c = Cells.find(AWord), p = Plain.find(AWord);
    if (c == Cells.end() || p == Plain.end() || p->second.X2 <= p->second.X1) return NAN;
    return (c->second.X2 - c->second.X1) / (p->second.X2 - p->second.X1);
  }
};

TStyleTextWords StyleTextWords(const std::string& APdf)
{
  return {qelpages::WordBoxes(APdf, 1), qelpages::WordBoxes(APdf, 2)};
}

// LibreOffice's PDF of a file; empty (with a failure) when it has none.
std::string StyleTextTheirPdf(const std::string& APath)
{
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({APath}, "pdf");
  EXPECT_TRUE(lo.size() == 1 && lo[0].Ok()) << (lo.empty() ? "no answer" : lo[0].Error);
  return lo.size() == 1 && lo[0].Ok() ? lo[0].Output : std::string();
}

// A fixture as we read it, and the words of our PDF and LibreOffice's.
struct TStyleTextFixture {
  std::unique_ptr<qelpages::TLoadedDoc> Loaded;
  TStyleTextWords Ours, Theirs;
  bool Ok = false;
};

TStyleTextFixture StyleTextFixture(const std::string& AName)
{
  TStyleTextFixture f;
  const std::string path = qeltest::DataPath("tables/" + AName + ".docx");
  f.Loaded = qelpages::LoadDocx(path);
  f.Ours = StyleTextWords(qelpages::ExportPdf(*f.Loaded->Doc, qeltest::TempDir() + "/" + AName + ".pdf"));
  const std::string theirs = StyleTextTheirPdf(path);
  if (theirs.empty()) return f;
  f.Theirs = StyleTextWords(theirs);
  f.Ok = true;
  return f;
}

// A word the table style sets bold (or in another font) is at least 1 per
// cent wider than plain (Carlito's bold is hardly wider than its regular);
// an unchanged one is as wide, but for rounding.
struct TStyleTextCase {
  const char* Word;
  bool Styled;
};

void ExpectStyled(const TStyleTextWords& AWords, const TStyleTextCase& ACase, const char* AWho)
{
  SCOPED_TRACE(std::string(AWho) + ": " + ACase.Word);
  const double w = AWords.Widening(ACase.Word);
  ASSERT_FALSE(std::isnan(w)) << "the word is missing on a page";
  if (ACase.Styled)
    EXPECT_GT(w, 1.01);
  else
    EXPECT_NEAR(w, 1, 0.004);
}

// Each word as the case says, in our PDF and in LibreOffice's.
void ExpectBothStyled(const TStyleTextFixture& AFixture, std::initializer_list<TStyleTextCase> ACases)
{
  for (const TStyleTextCase& c : ACases) {
    ExpectStyled(AFixture.Theirs, c, "LibreOffice");
    ExpectStyled(AFixture.Ours, c, "ours");
  }
}

// How many pixels of the middle of the word's box (its upper and lower
// quarters left out, where cell borders may pass) on our page painted at
// APpi are within ATolerance of AColor.
int32_t StyleTextPixels(const qelpages::TPagePixels& APage, const qelpages::TWordBox& ABox, int32_t APpi,
                        uint32_t AColor, int32_t ATolerance)
{
  const double k = APpi / 72.0, quarter = (ABox.Y2 - ABox.Y1) / 4;
  return APage.Count(int32_t(ABox.X1 * k), int32_t((ABox.Y1 + quarter) * k), int32_t(std::ceil(ABox.X2 * k)),
                     int32_t(std::ceil((ABox.Y2 - quarter) * k)), AColor, ATolerance);
}

}  // namespace

// Built-in styles of python-docx's template with the header row and the
// first column turned on: the header is bold (white on the accent colour
// in "Light List" and "Medium Shading 1", in the headings' font in "Light
// Grid"), the first column bold, the other cells plain, as LibreOffice
// shows them.
TEST(TableStyleText, BuiltInStylesFormatHeaderRowAndFirstColumn)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const TStyleTextFixture f = StyleTextFixture("builtin-style-text");
  ASSERT_TRUE(f.Ok);
  ExpectBothStyled(f, {{"Listhead", true},
                       {"Listtop", true},
                       {"Listside", true},
                       {"Listedge", true},
                       {"Listplain", false},
                       {"Listlast", false},
                       {"Shadehead", true},
                       {"Shadecap", true},
                       {"Shadeside", true},
                       {"Shadebody", false},
                       {"Shadecell", false},
                       {"Gridhead", true},
                       {"Gridcap", true},
                       {"Gridside", true},
                       {"Gridplain", false}});
  const TStyleTextWords& our = f.Ours;
  // White header text on the accent fill: no dark pixel in the word's box;
  // a body word is black.
  constexpr int32_t kPpi = 150;
  const std::vector<qelpages::TPagePixels> pages = qelpages::PaintPages(*f.Loaded->Doc, kPpi);
  ASSERT_FALSE(pages.empty());
  for (const char* word : {"Listhead", "Shadetop"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(our.Cells.count(word));
    const qelpages::TWordBox& box = our.Cells.at(word);
    EXPECT_EQ(StyleTextPixels(pages[0], box, kPpi, 0x000000, 100), 0);
    EXPECT_GT(StyleTextPixels(pages[0], box, kPpi, 0xFFFFFF, 30), 10);
  }
  ASSERT_TRUE(our.Cells.count("Listplain"));
  EXPECT_GT(StyleTextPixels(pages[0], our.Cells.at("Listplain"), kPpi, 0x000000, 60), 10);
}

// A table style of the file's own: the whole table green, the first row
// bold, dark red and centred, the last row in italics. What the paragraph's
// style, the run's character style and the run itself state wins over it:
// "Leftward" is blue and left-aligned (and still bold), "Plainer" not bold
// (and still red and centred), "Violet" purple. LibreOffice shows the same,
// except that it lets the table style's colour win over the character
// style's, where Word, whose order this follows, does not.
TEST(TableStyleText, CustomStyleYieldsToParagraphStyleCharacterStyleAndRun)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const TStyleTextFixture f = StyleTextFixture("custom-style-text");
  ASSERT_TRUE(f.Ok);
  ExpectBothStyled(f, {{"Centred", true}, {"Leftward", true}, {"Plainer", false}, {"Violet", true}, {"Greenish", false}});
  const TStyleTextWords &our = f.Ours, &their = f.Theirs;
  // Columns of 1.5 inches from the page margin less the cell margin (5.4).
  auto centre = [](const qelpages::TWordBox& ABox) { return (ABox.X1 + ABox.X2) / 2; };
  const double left = 72 - 5.4;
  struct {
    const char* Word;
    double Centre, Start;  // NAN: not checked
  } places[] = {{"Centred", left + 54, NAN}, {"Leftward", NAN, 72 + 108}, {"Plainer", left + 270, NAN},
                {"Violet", left + 378, NAN}, {"Greenish", NAN, 72}};
  for (const auto& p : places)
    for (const TStyleTextWords* words : {&our, &their}) {
      SCOPED_TRACE(std::string(p.Word) + (words == &our ? " (ours)" : " (LibreOffice)"));
      ASSERT_TRUE(words->Cells.count(p.Word));
      const qelpages::TWordBox& box = words->Cells.at(p.Word);
      if (!std::isnan(p.Centre)) {
        EXPECT_NEAR(centre(box), p.Centre, 3);
      }
      if (!std::isnan(p.Start)) {
        EXPECT_NEAR(box.X1, p.Start, 2);
      }
    }
  constexpr int32_t kPpi = 150;
  const std::vector<qelpages::TPagePixels> pages = qelpages::PaintPages(*f.Loaded->Doc, kPpi);
  ASSERT_FALSE(pages.empty());
  static const struct {
    const char* Word;
    uint32_t Color;
  } kColors[] = {{"Centred", 0xC00000}, {"Leftward", 0x0000FF}, {"Plainer", 0xC00000},
                 {"Violet", 0x800080},  {"Greenish", 0x008000}, {"Slanted", 0x008000}};
  for (const auto& c : kColors) {
    SCOPED_TRACE(c.Word);
    ASSERT_TRUE(our.Cells.count(c.Word));
    EXPECT_GT(StyleTextPixels(pages[0], our.Cells.at(c.Word), kPpi, c.Color, 40), 10);
    EXPECT_EQ(StyleTextPixels(pages[0], our.Cells.at(c.Word), kPpi, 0x000000, 60), 0);
  }
}

// Written back as DOCX, the runs keep the formatting they had (none for
// "Centred", bold off for "Plainer"): the table style, not the runs,
// formats the header, and the table's look is kept for it, so that
// LibreOffice shows the written file's header as it shows the original's.
TEST(TableStyleText, DocxRoundTripKeepsRunsAndTableLook)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  const std::unique_ptr<qelpages::TLoadedDoc> loaded =
      qelpages::LoadDocx(qeltest::DataPath("tables/custom-style-text.docx"));
  const std::string written = qeltest::TempDir() + "/custom-style-text-written.docx";
  {
    TQELWriteDOCX writer(loaded->Doc.get());
    writer.SaveToFile(U16(written));
  }
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", written, "word/document.xml"});
  ASSERT_TRUE(xml.Succeeded()) << xml.Describe();
  auto count = [&](const std::string& AXPath) {
    qeltest::ProgramOptions options;
    options.Stdin = xml.Out;
    const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", "count(" + AXPath + ")", "-"}, options);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    return std::atoi(r.Out.c_str());
  };
  const std::string run = "//*[local-name()='r'][*[local-name()='t']='%']";
  auto runOf = [&](const std::string& AWord) { return std::string(run).replace(run.find('%'), 1, AWord); };
  EXPECT_EQ(count(runOf("Centred")), 1);
  EXPECT_EQ(count(runOf("Centred") + "/*[local-name()='rPr']"), 0);
  EXPECT_EQ(count(runOf("Plainer") + "/*[local-name()='rPr']/*"), 1);
  EXPECT_EQ(count(runOf("Plainer") + "/*[local-name()='rPr']/*[local-name()='b'][@*[local-name()='val']='0']"), 1);
  EXPECT_EQ(count("//*[local-name()='tblLook'][@*[local-name()='firstRow']='1'][@*[local-name()='lastRow']='1']"),
            1);
  const std::string theirs = StyleTextTheirPdf(written);
  ASSERT_FALSE(theirs.empty());
  const TStyleTextWords their = StyleTextWords(theirs);
  for (const TStyleTextCase& c : {TStyleTextCase{"Centred", true}, TStyleTextCase{"Plainer", false},
                                  TStyleTextCase{"Greenish", false}})
    ExpectStyled(their, c, "LibreOffice, written file");
}
