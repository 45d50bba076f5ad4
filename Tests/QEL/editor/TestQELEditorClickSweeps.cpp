// Clicks swept over whole pages put the caret on the line under the
// pointer, on the page clicked: every line of every cell, also of cells
// merged down over a page edge and of blocks merged across and down, the
// space right of a cell's text and below its last line, the gaps between
// lines, the margins beside the text and the room below tables. The
// documents are made by python-docx (Tests/data/editor/make_sweep_fixtures.py
// and make_click_fixtures.py) and by the engine itself.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"

namespace {

// A laid-out line and the page it stands on.
struct SweepLine {
  TQELLogPara* Para = nullptr;
  TQELPhyRow* Row = nullptr;
  TQELPhyPage* Page = nullptr;
  // The cell whose text the line shows (the first cell of a merge); nil
  // in the body.
  TQELTableCell* Cell = nullptr;
  int32_t CharPos = 0;
};

TQELTableCell* SweepShownCell(TQELLogPara* APara)
{
  TQELTableCell* c = APara ? APara->Cell() : nullptr;
  if (c && c->GetMerged())
    if (TQELTableCell* root = c->MergeRoot()) c = root;
  return c;
}

class ClickSweeps : public qeltest::EditorEngineFixture {
 public:
  std::vector<std::string> Misses;
  int Clicks = 0;
  TQELPhyPage* First = nullptr;

  // Loads AFile; a first click lays out what loading left to lay out.
  void Load(const std::string& AFile)
  {
    First = nullptr;
    Ed->LoadFromFile(qeltest::DataPath16("editor/" + AFile));
    const int32_t x = int32_t(Main()->GetPages()->GetItems(0)->FAbsCX1), y = int32_t(Main()->GetPages()->GetItems(0)->FAbsCY1);
    Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
    Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  }

  std::vector<SweepLine> Lines(TQELPhyPage* APage)
  {
    std::vector<SweepLine> out;
    for (int32_t i = 0; i < APage->FRows->Count(); ++i) {
      TQELPhyRow* row = APage->FRows->GetItems(i);
      auto* para = dynamic_cast<TQELLogPara*>(row->FPara);
      if (!para) continue;
      // The paragraphs of a cell covered by a vertical merge show nothing.
      if (TQELTableCell* c = para->Cell(); c && c->GetMerged() && !c->GetMergedRoot()) continue;
      out.push_back({para, row, APage, SweepShownCell(para)});
    }
    return out;
  }

  // A click at (AX, AY), page-client pixels of APage; the line the caret
  // went to (Para nil when it is on no line of the page).
  SweepLine ClickAt(TQELPhyPage* APage, double AX, double AY)
  {
    const int32_t x = int32_t(std::floor(APage->FAbsCX1 + AX)), y = int32_t(std::floor(APage->FAbsCY1 + AY));
    // A click after typing may lay the document out first: the page is
    // then found again by its number.
    const int32_t index = APage->FIndex;
    Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
    Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
    ++Clicks;
    if (First && (Main()->GetPages()->Count() == 0 || Main()->GetPages()->GetItems(0) != First)) {
      ADD_FAILURE() << "a click laid the document out again: " << x << "," << y;
      throw 1;
    }
    const TQELCaretLogPhyPosition* caret = Caret();
    SweepLine got;
    if (!caret->FPara) return got;
    const int32_t r = caret->FRowIndex >= 0 ? caret->FRowIndex : caret->FPara->GetRows()->FindRow(caret->FCharPos);
    if (r < 0 || r >= caret->FPara->GetRows()->Count()) return got;
    got.Para = caret->FPara;
    got.CharPos = caret->FCharPos;
    got.Row = caret->FPara->GetRows()->GetItems(r);
    got.Cell = SweepShownCell(got.Para);
    if (index < Main()->GetPages()->Count())
      for (const SweepLine& l : Lines(Main()->GetPages()->GetItems(index)))
        if (l.Row == got.Row) got.Page = l.Page;
    return got;
  }

  static std::string Describe(const SweepLine& AL)
  {
    if (!AL.Row) return "(no line)";
    return "\"" + U8(AL.Row->PlainText()) + "\"" + (AL.Page ? "" : " (another page)");
  }

  void Miss(const std::string& AWhat, TQELPhyPage* APage, double AX, double AY, const SweepLine& AGot)
  {
    if (Misses.size() < 12)
      Misses.push_back(AWhat + " at (" + std::to_string(int(AX)) + ", " + std::to_string(int(AY)) + ") of page " +
                       std::to_string(APage->FIndex + 1) + " went to " + Describe(AGot));
    else
      Misses.push_back("");
  }

  // A click at the point must land on one of AWant (on APage).
  void Expect(const std::string& AWhat, TQELPhyPage* APage, double AX, double AY, const std::vector<TQELPhyRow*>& AWant)
  {
    const SweepLine got = ClickAt(APage, AX, AY);
    bool ok = false;
    for (TQELPhyRow* want : AWant) {
      // The end of a wrapped line is the start of the next one: either
      // line shows the caret there.
      const bool wrapEnd = got.Para && want->FPara == got.Para && got.CharPos == want->FLogPos1 + want->Len() &&
                           got.CharPos == got.Row->FLogPos1;
      ok = ok || (got.Page && (got.Row == want || wrapEnd));
    }
    if (!ok) Miss(AWhat + " (wanted \"" + U8(AWant.empty() ? std::u16string() : AWant[0]->PlainText()) + "\")", APage, AX, AY, got);
  }

  // The table hit areas of a page.
  static std::vector<TQELHitArea*> TableAreas(TQELPhyPage* APage)
  {
    std::vector<TQELHitArea*> out;
    for (int32_t i = 0; i < APage->FHitAreas->FByPaginate->Count(); ++i)
      if (TQELHitArea* a = APage->FHitAreas->FByPaginate->GetItems(i); a->FType == ahatTable) out.push_back(a);
    return out;
  }

  void Sweep()
  {
    // Clicks lay nothing out again: the lines stay valid.
    First = Main()->GetPages()->GetItems(0);
    TQELPhyPages* pages = Main()->GetPages();
    ASSERT_GT(pages->Count(), 0);
    for (int32_t p = 0; p < pages->Count(); ++p) {
      TQELPhyPage* page = pages->GetItems(p);
      const std::vector<SweepLine> lines = Lines(page);
      const double clientW = page->FAbsCX2 - page->FAbsCX1, clientH = page->FAbsCY2 - page->FAbsCY1;
      for (size_t i = 0; i < lines.size(); ++i) {
        const SweepLine& l = lines[i];
        const double mid = (l.Row->GetY1() + l.Row->GetY2()) / 2;
        const double x1 = l.Row->GetX(), x2 = x1 + l.Row->FWidth;
        // On the line's text, at its start, middle and end.
        for (const double x : {x1 + 1, (x1 + x2) / 2, std::max(x1 + 1, x2 - 1)})
          Expect("the line's text", page, x, mid, {l.Row});
        // Right of a cell's text, inside the cell.
        if (l.Cell && l.Cell->FPixX2 - 6 > x2 + 1) Expect("right of the cell's text", page, l.Cell->FPixX2 - 6, mid, {l.Row});
        // The gap above the line, to the one above in the same cell or
        // body: either of the two.
        for (size_t k = i; k-- > 0;) {
          const SweepLine& up = lines[k];
          if (up.Cell != l.Cell || up.Row->GetY2() > l.Row->GetY1()) continue;
          const double gapY = (up.Row->GetY2() + l.Row->GetY1()) / 2;
          if (l.Row->GetY1() - up.Row->GetY2() >= 1 && l.Row->GetY1() - up.Row->GetY2() < 12) Expect("between lines", page, x1 + 1, gapY, {up.Row, l.Row});
          break;
        }
      }
      // Every line's y in the margin left of the text: a line at that
      // height, or one of a cell further left.
      for (const SweepLine& l : lines) {
        const double mid = (l.Row->GetY1() + l.Row->GetY2()) / 2;
        double left = 1e9;
        for (const SweepLine& o : lines)
          if (o.Row->GetY1() <= mid && mid <= o.Row->GetY2()) left = std::min(left, double(o.Row->GetX()));
        const SweepLine got = ClickAt(page, -40, mid);
        const bool atHeight = got.Row && got.Row->GetY1() <= mid && mid <= got.Row->GetY2() && got.Row->GetX() == left;
        const bool furtherLeft = got.Row && got.Cell && got.Row->GetX() < left;
        if (!got.Page || !(atHeight || furtherLeft)) Miss("the left margin", page, -40, mid, got);
      }
      // Below each table of the page: the first line after the table on
      // this page.
      for (TQELHitArea* a : TableAreas(page)) {
        const double bottom = a->FY2;
        const SweepLine* next = nullptr;
        for (const SweepLine& l : lines)
          if (!l.Cell && l.Row->GetY1() >= bottom - 0.5 && (!next || l.Row->GetY1() < next->Row->GetY1())) next = &l;
        if (!next) continue;
        for (double y = bottom + 2; y < next->Row->GetY2(); y += 3)
          for (const double x : {5.0, clientW / 2, clientW - 5})
            Expect("below a table", page, x, y, {next->Row});
      }
      // Below the page's last line, down to the client bottom: a line of
      // that page.
      double lowest = 0;
      for (const SweepLine& l : lines) lowest = std::max(lowest, double(l.Row->GetY2()));
      for (double y = lowest + 4; y < clientH; y += 40)
        for (const double x : {5.0, clientW / 2}) {
          const SweepLine got = ClickAt(page, x, y);
          if (!got.Page) Miss("below the page's last line", page, x, y, got);
        }
    }
  }

  // Whether the point lies within 4 pixels of an edge a press on which
  // sizes a row or column or selects one: a row's top or bottom, a
  // cell's side.
  static bool NearTableEdge(TQELPhyPage* APage, double AX, double AY)
  {
    for (TQELHitArea* a : TableAreas(APage)) {
      auto* t = dynamic_cast<TQELTable*>(a->FObject);
      if (!t || AY < a->FY1 - 7 || AY > a->FY2 + 4 || AX < a->FX1 - 4 || AX > a->FX2 + 4) continue;
      for (int32_t r = std::max(a->FIndex1, 0); r <= std::min(a->FIndex2, t->Count() - 1); ++r) {
        TQELTableRow* row = t->GetRows(r);
        const double top = r == a->FIndex1 ? double(a->FY1) : double(row->FPixY1);
        const double bottom = r == a->FIndex2 ? double(a->FY2) : double(row->FPixY2);
        if (std::fabs(AY - top) <= 7 || std::fabs(AY - bottom) <= 4) return true;
        // The page-relative spans of a row cut by a page edge are not this
        // page's: any row may be taken for the point.
        if (row->FPixY2 < row->FPixY1 && AY >= top && AY <= bottom) return true;
        for (int32_t c = 0; c < row->Count(); ++c)
          if (std::fabs(AX - row->GetCells(c)->FPixX1) <= 4 || std::fabs(AX - row->GetCells(c)->FPixX2) <= 4) return true;
      }
    }
    return false;
  }

  // Clicks at ACount random points of every page (seeded): each lands on
  // a line of the page clicked, and a point on a line's text on that line.
  void RandomSweep(uint32_t ASeed, int ACount)
  {
    std::mt19937 rng(ASeed);
    TQELPhyPages* pages = Main()->GetPages();
    First = pages->GetItems(0);
    for (int32_t p = 0; p < pages->Count(); ++p) {
      TQELPhyPage* page = pages->GetItems(p);
      const std::vector<SweepLine> lines = Lines(page);
      if (lines.empty()) continue;
      const double w = page->FAbsX2 - page->FAbsX1, h = page->FAbsY2 - page->FAbsY1;
      // Page-client coordinates of the whole page, margins included.
      std::uniform_real_distribution<double> rx(page->FAbsX1 - page->FAbsCX1 + 1, page->FAbsX1 - page->FAbsCX1 + w - 2);
      std::uniform_real_distribution<double> ry(page->FAbsY1 - page->FAbsCY1 + 1, page->FAbsY1 - page->FAbsCY1 + h - 2);
      for (int i = 0; i < ACount; ++i) {
        const double x = rx(rng), y = ry(rng);
        // Whole pixels, as the view gives them.
        const double px = std::floor(page->FAbsCX1 + x) - page->FAbsCX1, py = std::floor(page->FAbsCY1 + y) - page->FAbsCY1;
        const SweepLine* under = nullptr;
        for (const SweepLine& l : lines)
          if (l.Row->GetY1() + 1 < py && py < l.Row->GetY2() - 1 && l.Row->GetX() + 1 < px &&
              px < l.Row->GetX() + l.Row->FWidth - 1)
            under = &l;
        // A press on a table's edge sizes or selects: the caret stays.
        if (NearTableEdge(page, px, py)) continue;
        const SweepLine got = ClickAt(page, x, y);
        if (!got.Page) {
          Miss("a random point", page, x, y, got);
        } else if (under && got.Row != under->Row &&
                   !(got.Para == under->Para && got.CharPos == under->Row->FLogPos1 + under->Row->Len())) {
          Miss("a random point on \"" + U8(under->Row->PlainText()) + "\"", page, x, y, got);
        }
      }
    }
    First = nullptr;
  }

  void ExpectNoMisses()
  {
    std::string text;
    for (const std::string& m : Misses)
      if (!m.empty()) text += m + "\n";
    EXPECT_TRUE(Misses.empty()) << Misses.size() << " of " << Clicks << " clicks missed:\n" << text;
  }
};

TEST_F(ClickSweeps, Fixtures)
{
  for (const char* file : {"timetable.docx", "schedule.docx", "spans.odt", "centred.docx", "narrow-cells.docx"}) {
    SCOPED_TRACE(file);
    Misses.clear();
    Clicks = 0;
    Load(file);
    try {
      Sweep();
    } catch (int) {
    }
    ExpectNoMisses();
  }
}

// Random points over every page of the fixtures, with several seeds.
TEST_F(ClickSweeps, RandomPointsLandOnALineOfThePageClicked)
{
  for (const char* file : {"timetable.docx", "schedule.docx", "spans.odt", "centred.docx", "narrow-cells.docx"})
    for (const uint32_t seed : {1u, 72u, 2026u}) {
      SCOPED_TRACE(std::string(file) + " seed " + std::to_string(seed));
      Misses.clear();
      Clicks = 0;
      Load(file);
      try {
        RandomSweep(seed, 60);
      } catch (int) {
      }
      ExpectNoMisses();
    }
}

// The line holding AText on the page, its first when it wraps.
SweepLine SweepLineOf(ClickSweeps& AT, const std::u16string& AText)
{
  TQELPhyPages* pages = AT.Main()->GetPages();
  for (int32_t p = 0; p < pages->Count(); ++p)
    for (const SweepLine& l : AT.Lines(pages->GetItems(p)))
      if (l.Row->PlainText().find(AText) != std::u16string::npos) return l;
  ADD_FAILURE() << "no line holds " << U8(AText);
  return {};
}

// A cell merged down over a page edge takes clicks on its part on the later
// page at the line there; a block merged three across and two down takes
// clicks on its lower row at its lines, also on the hidden row edge inside
// it, and nothing is laid out again.
TEST_F(ClickSweeps, TypingAfterClicksInMergedCells)
{
  Load("timetable.docx");
  ASSERT_GE(Main()->GetPages()->Count(), 2);
  {
    // A press and release on a row's edge, without a move, sizes nothing.
    const SweepLine algebra = SweepLineOf(*this, u"Algebra 1");
    TQELTableRow* row = algebra.Cell->GetRow();
    const double stated = row->FAHeight;
    First = Main()->GetPages()->GetItems(0);
    ClickAt(algebra.Page, algebra.Row->GetX() + 5, row->FPixY2);
    EXPECT_EQ(row->FAHeight, stated);
    EXPECT_FALSE(Ed->GetModified());
    EXPECT_EQ(Main()->GetPages()->GetItems(0), First) << "nothing is laid out again";
    First = nullptr;
  }
  const SweepLine quarry = SweepLineOf(*this, u"Stop Quarry");
  ASSERT_NE(quarry.Page, nullptr);
  ASSERT_EQ(quarry.Page->FIndex, 1) << "the merged cell goes on at the next page";
  TQELLogPara* quarryPara = quarry.Para;
  // In the middle of "Quarry": between "Qua" and "rry".
  const double mid = (quarry.Row->GetY1() + quarry.Row->GetY2()) / 2;
  TQELRowEditor re(Gdi.get(), Main()->GetMasterCHP(), Ed->GetArea());
  TQELLogPhyPosition pos;
  pos.AssignRow(quarry.Para, 0, 1);
  re.RowChanged(&pos);
  const double x = (re.GetChars()[8].X + re.GetChars()[9].X) / 2 + 0.5;
  ClickAt(quarry.Page, x, mid);
  Ed->KeyPress(u'#');
  EXPECT_EQ(quarryPara->GetPlainText(), u"Stop Qua#rry");

  // The exam block: its last line is in its lower row.
  const SweepLine bring = SweepLineOf(*this, u"Bring pencils");
  ASSERT_NE(bring.Cell, nullptr);
  TQELTableCell* block = bring.Cell;
  TQELTableCell* lower = block->MergeLast();
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(lower, block);
  TQELLogPara* bringPara = bring.Para;
  // Right of its last line, in the lower row; then on the row edge
  // between the two rows of the block.
  ASSERT_GT(bring.Row->GetY1(), lower->GetRow()->FPixY1);
  ClickAt(bring.Page, block->FPixX2 - 20, (bring.Row->GetY1() + bring.Row->GetY2()) / 2);
  Ed->KeyPress(u'@');
  EXPECT_EQ(bringPara->GetPlainText(), u"Bring pencils@");
  const SweepLine exam = SweepLineOf(*this, u"Exam week");
  TQELLogPara* examPara = exam.Para;
  ClickAt(exam.Page, exam.Row->GetX() + 1, block->GetRow()->FPixY2);
  Ed->KeyPress(u'%');
  const std::u16string examText = examPara->GetPlainText() + bringPara->GetPlainText() +
                                  SweepLineOf(*this, u"Written papers").Para->GetPlainText();
  EXPECT_NE(examText.find(u'%'), std::u16string::npos) << "the click on the hidden edge placed no caret";

  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string path = qeltest::TempDir() + "/editor-sweep-merged.docx";
  Ed->SaveToFile(U16(path));
  const std::string text = qeltest::JudgeDocx(path);
  EXPECT_NE(text.find("Stop Qua#rry"), std::string::npos) << text;
  EXPECT_NE(text.find("Bring pencils@"), std::string::npos) << text;
  EXPECT_NE(text.find('%'), std::string::npos) << text;
}

// A table inserted at the end of the text: clicks below it go to the
// paragraph after it, at any height down the page, as Ctrl+End does.
TEST_F(ClickSweeps, ClicksBelowATableInsertedAtTheEnd)
{
  Type(u"The table below lists the species.");
  Ed->CommandUI(zocInsertTableAtCaret, 3, 3);
  for (int i = 0; i < 9; ++i) {
    if (i > 0) Ed->CommandUI(zocMoveCellNext);
    Type(u"Cell" + std::u16string(1, char16_t(u'A' + i)));
  }
  TQELLogParas* body = Main()->GetLogParas();
  ASSERT_EQ(body->Count(), 3);
  auto* after = dynamic_cast<TQELLogPara*>(body->GetItems(2));
  ASSERT_NE(after, nullptr);
  ASSERT_GT(after->GetRows()->Count(), 0) << "the paragraph after the table has a line";
  Sweep();
  ExpectNoMisses();
  First = nullptr;

  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  std::vector<TQELHitArea*> areas = TableAreas(page);
  ASSERT_EQ(areas.size(), 1u);
  const double below = areas[0]->FY2 + 12;
  ClickAt(page, 30, below);
  Type(u"Charlie");
  EXPECT_EQ(after->GetPlainText(), u"Charlie");
  page = Main()->GetPages()->GetItems(0);
  EXPECT_EQ(Para(0)->GetPlainText(), u"The table below lists the species.");
  // Further down, and at the page's foot.
  for (const double y : {below + 60, below + 400, page->FAbsCY2 - page->FAbsCY1 - 3}) {
    ClickAt(Main()->GetPages()->GetItems(0), 200, y);
    Ed->KeyPress(u'!');
  }
  EXPECT_EQ(after->GetPlainText(), u"Charlie!!!");
  // Ctrl+End reaches the same paragraph.
  Ed->CommandUI(zocMoveEndOfDoc);
  EXPECT_EQ(Caret()->FPara, after);

  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string path = qeltest::TempDir() + "/editor-sweep-below.docx";
  Ed->SaveToFile(U16(path));
  const std::string text = qeltest::JudgeDocx(path);
  const size_t species = text.find("The table below lists the species.");
  const size_t cellI = text.find("CellI"), charlie = text.find("Charlie!!!");
  EXPECT_NE(species, std::string::npos) << text;
  EXPECT_NE(charlie, std::string::npos) << text;
  EXPECT_TRUE(species < cellI && cellI < charlie) << text;
}

}  // namespace
