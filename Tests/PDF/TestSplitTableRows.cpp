// Table rows at page edges, judged on our PDF of the python-docx fixtures of
// Tests/data/tables (make_fixtures.py there): the words poppler reads
// (pdftotext -bbox) say where the rows' text went, the page poppler paints
// at 72 pixels per inch (pixels are points) shows the cell borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "TestSupport.h"

namespace {

using qelpages::TPagePixels;
using qelpages::TWordBox;

// The top margin of the fixtures and the bottom of the PDF's text area
// (the export keeps half the one-inch bottom margin), points.
constexpr double kTextTop = 72, kTextBottom = 792 - 36;

bool Dark(const TPagePixels& APage, int32_t AX, int32_t AY) { return (APage.At(AX, AY) & 0xFF) < 128; }

// The middles of the dark runs along pixel row AY.
std::vector<int32_t> DarkRuns(const TPagePixels& APage, int32_t AY)
{
  std::vector<int32_t> middles;
  for (int32_t x = 0; x < APage.Width; ++x) {
    if (!Dark(APage, x, AY)) continue;
    const int32_t from = x;
    while (x + 1 < APage.Width && Dark(APage, x + 1, AY)) ++x;
    middles.push_back((from + x) / 2);
  }
  return middles;
}

// A dark pixel within one pixel of AX on row AY.
bool DarkNear(const TPagePixels& APage, int32_t AX, int32_t AY)
{
  return Dark(APage, AX - 1, AY) || Dark(APage, AX, AY) || Dark(APage, AX + 1, AY);
}

// A pixel row between AY1 and AY2 (included) dark over nine tenths of AX1..AX2:
// a border line across that span. Answers its y, or -1.
int32_t LineAcross(const TPagePixels& APage, int32_t AY1, int32_t AY2, int32_t AX1, int32_t AX2)
{
  for (int32_t y = std::max(AY1, 0); y <= AY2 && y < APage.Height; ++y) {
    int32_t dark = 0;
    for (int32_t x = AX1; x <= AX2; ++x) dark += Dark(APage, x, y);
    if (AX2 > AX1 && dark * 10 >= (AX2 - AX1 + 1) * 9) return y;
  }
  return -1;
}

// The words APrefix1, APrefix2 ... on a page, by number.
std::map<int32_t, TWordBox> Numbered(const std::map<std::string, TWordBox>& AWords, const std::string& APrefix)
{
  std::map<int32_t, TWordBox> found;
  for (const auto& [text, box] : AWords)
    if (text.size() > APrefix.size() && text.compare(0, APrefix.size(), APrefix) == 0 &&
        text.find_first_not_of("0123456789", APrefix.size()) == std::string::npos)
      found.emplace(std::stoi(text.substr(APrefix.size())), box);
  return found;
}

// The pixel row in the gap between two lines of text.
int32_t Between(const TWordBox& AUpper, const TWordBox& ALower) { return int32_t((AUpper.Y2 + ALower.Y1) / 2); }

// Every word of every page lies inside the text area.
void ExpectWordsInTextArea(const std::string& APdf)
{
  for (int32_t p = 1; p <= qelpages::PdfPages(APdf); ++p)
    for (const auto& [text, box] : qelpages::WordBoxes(APdf, p)) {
      EXPECT_GE(box.Y1, kTextTop - 0.5) << "'" << text << "' above the text area of page " << p;
      EXPECT_LE(box.Y2, kTextBottom + 0.5) << "'" << text << "' below the text area of page " << p;
    }
}

std::string FixturePdf(const std::string& AName)
{
  auto loaded = qelpages::LoadDocx(qeltest::DataPath("tables/" + AName + ".docx"));
  return qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/" + AName + ".pdf");
}

}  // namespace

// A row whose first cell holds more lines than the page: the page edge cuts
// it (and in the nested case the outer row holding the nested table too).
// Every vertical border crossing the row's first lines runs on along its
// last lines on the first page and its first lines on the second; a line
// closes the cells just below the first page's text and one reopens them
// at the second page's text-area top, above its first line.
TEST(SplitTableRows, RowCutByThePageEdgeKeepsItsBordersOnBothPages)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  for (const auto& [fixture, prefix] : std::vector<std::pair<std::string, std::string>>{
           {"split-row", "Long"}, {"split-nested", "Deep"}}) {
    SCOPED_TRACE(fixture);
    const std::string pdf = FixturePdf(fixture);
    ASSERT_GE(qelpages::PdfPages(pdf), 2);
    const std::map<int32_t, TWordBox> first = Numbered(qelpages::WordBoxes(pdf, 1), prefix);
    const std::map<int32_t, TWordBox> second = Numbered(qelpages::WordBoxes(pdf, 2), prefix);
    ASSERT_GE(first.size(), 3u);
    ASSERT_GE(second.size(), 2u);
    ASSERT_EQ(first.count(1), 1u);
    ASSERT_EQ(first.rbegin()->first + 1, second.begin()->first) << "lines lost or repeated at the page edge";
    const TPagePixels page1 = qelpages::PopplerPage(pdf, 1, 72);
    const TPagePixels page2 = qelpages::PopplerPage(pdf, 2, 72);
    ASSERT_GT(page1.Width, 0);
    ASSERT_GT(page2.Width, 0);

    // The vertical borders between the row's first two lines.
    const std::vector<int32_t> borders = DarkRuns(page1, Between(first.at(1), first.at(2)));
    ASSERT_GE(borders.size(), 3u) << "the row's cells are not bordered";
    const auto last = std::prev(first.end());
    const int32_t lastGap = Between(std::prev(last)->second, last->second);
    const int32_t firstGap = Between(second.begin()->second, std::next(second.begin())->second);
    for (const int32_t x : borders) {
      SCOPED_TRACE("border at x " + std::to_string(x));
      EXPECT_TRUE(DarkNear(page1, x, lastGap)) << "not along the last lines of the first page";
      EXPECT_TRUE(DarkNear(page2, x, firstGap)) << "not along the first lines of the second page";
    }

    // Closed below the last line, reopened above the first.
    const int32_t x1 = borders.front(), x2 = borders.back();
    const TWordBox& lastWord = last->second;
    const TWordBox& firstWord = second.begin()->second;
    EXPECT_GE(LineAcross(page1, int32_t(lastWord.Y2), int32_t(lastWord.Y2) + 12, x1, x2), 0)
        << "no line closes the cells below the first page's text";
    const int32_t reopened = LineAcross(page2, int32_t(kTextTop) - 2, int32_t(firstWord.Y1), x1, x2);
    EXPECT_GE(reopened, 0) << "no line reopens the cells above the second page's text";
    ExpectWordsInTextArea(pdf);
  }
}

// A row whose first lines do not fit below what the page holds begins the
// next page, its top border above its text there: a table row after a
// spacer paragraph, and a nested table's second row inside an outer row
// that begins on the first page.
TEST(SplitTableRows, RowWithoutRoomForItsFirstLinesBeginsTheNextPage)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  struct {
    const char* Fixture;
    const char* Moved;   // first word of the row that moves
    const char* Stays;   // a word that stays on the first page
    const char* Beside;  // a word of another cell of the moved row
  } cases[] = {{"top-row", "Moved", "Spacer", "Along"}, {"top-nested", "Deep1", "First", "Aside"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const std::string pdf = FixturePdf(c.Fixture);
    ASSERT_EQ(qelpages::PdfPages(pdf), 2);
    const std::map<std::string, TWordBox> words1 = qelpages::WordBoxes(pdf, 1);
    const std::map<std::string, TWordBox> words2 = qelpages::WordBoxes(pdf, 2);
    ASSERT_EQ(words1.count(c.Stays), 1u) << "the fixture's spacer no longer leaves the room it should";
    EXPECT_EQ(words1.count(c.Moved), 0u);
    EXPECT_EQ(words1.count(c.Beside), 0u) << "a cell of the moved row stayed behind";
    ASSERT_EQ(words2.count(c.Moved), 1u);
    ASSERT_EQ(words2.count(c.Beside), 1u);
    const TWordBox& moved = words2.at(c.Moved);
    const TWordBox& beside = words2.at(c.Beside);
    const TPagePixels page2 = qelpages::PopplerPage(pdf, 2, 72);
    ASSERT_GT(page2.Width, 0);
    const int32_t top = LineAcross(page2, int32_t(kTextTop) - 2, int32_t(moved.Y1), int32_t(moved.X1) - 3,
                                   int32_t(beside.X2) + 3);
    EXPECT_GE(top, 0) << "no top border above the moved row's text";
    // Its left border along its first line.
    const int32_t middle = int32_t((moved.Y1 + moved.Y2) / 2);
    bool left = false;
    for (int32_t x = int32_t(moved.X1) - 9; x < int32_t(moved.X1) - 1; ++x) left = left || Dark(page2, x, middle);
    EXPECT_TRUE(left) << "no left border beside the moved row's text";
    ExpectWordsInTextArea(pdf);
  }
}

// The part of a cut row on the page after takes the room of the lines its
// cells still hold there, below the top margins of its cells (and of the
// cells its table stands in) and above their bottom margins, as on the
// row's first page. A stated (at least) row height is the whole row's: the
// part on the page after takes only what the first page's part left of it.
// The fixtures' spacer ends 600 points below the text area's top, where the
// row begins; the paragraph 'After' follows the table.
TEST(SplitTableRows, ContinuedPartOfACutRowTakesTheRoomOfItsLines)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  constexpr double kRowTop = kTextTop + 600;
  struct {
    const char* Fixture;
    double Margins;  // top and bottom margins around the row's text, points
    double Stated;   // the row's stated height, points (0: it takes its lines)
  } cases[] = {{"stated-split", 0, 0}, {"stated-nested", 0, 0}, {"margin-split", 30, 0}, {"stated-left", 0, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const std::string pdf = FixturePdf(c.Fixture);
    ASSERT_EQ(qelpages::PdfPages(pdf), 2);
    const std::map<int32_t, TWordBox> first = Numbered(qelpages::WordBoxes(pdf, 1), "Tall");
    const std::map<std::string, TWordBox> words2 = qelpages::WordBoxes(pdf, 2);
    const std::map<int32_t, TWordBox> second = Numbered(words2, "Tall");
    ASSERT_FALSE(first.empty()) << "the fixture's spacer no longer leaves room for the row's first lines";
    ASSERT_GE(second.size(), 2u);
    ASSERT_EQ(first.rbegin()->first + 1, second.begin()->first) << "lines lost or repeated at the page edge";
    ASSERT_EQ(second.rbegin()->first, 10);
    ASSERT_EQ(words2.count("After"), 1u);
    const double after = words2.at("After").Y1;
    const double lastLine = second.rbegin()->second.Y2;
    // The cells' text goes on below their top margins.
    EXPECT_GE(second.begin()->second.Y1, kTextTop + c.Margins - 0.5);
    EXPECT_LE(second.begin()->second.Y1, kTextTop + c.Margins + 4);
    if (c.Stated == 0) {
      // Below the last line: the bottom margins and the borders, no more.
      EXPECT_GE(after, lastLine + c.Margins - 0.5);
      EXPECT_LE(after, lastLine + c.Margins + 8) << "the part on the second page is taller than its lines";
    } else {
      // What the stated height leaves after the first page's part: that
      // part reaches at least the last line there and at most the text
      // area's end.
      EXPECT_GE(after, kTextTop + c.Stated - (kTextBottom - kRowTop) - 1);
      EXPECT_LE(after, kTextTop + c.Stated - (first.rbegin()->second.Y2 - kRowTop) + 6)
          << "the stated height counted again on the second page";
    }
  }
}
