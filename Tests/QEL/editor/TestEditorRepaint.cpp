// After an edit the engine paints only the band of the view whose rows
// changed. Each case edits a laid-out document, keeps the view as that
// partial painting left it, then paints the same state whole and compares
// the two pixel for pixel; it also checks that the band was used, that the
// edit shows, and that nothing outside the band was touched. The cases
// where only a whole painting is right are checked to get one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELGDI_Win.h"
#include "TestSupport.h"

namespace {

constexpr int32_t kEd2Width = 900, kEd2Height = 2300;  // two Letter pages and a little more

const char16_t kEd2Text[] =
    u"The quick brown fox jumps over the lazy dog while the patient editor keeps every row of this paragraph "
    u"where the line breaker put it, so that a keystroke moves only what it must and nothing else on the page.";

// An engine on the screen device whose view shows the first two pages of
// 40 wrapped paragraphs.
class Ed2Repaint : public ::testing::Test {
 public:
  TQELErrorManager Errors;
  std::unique_ptr<TQELGDIWin> Gdi;
  TQELSysOptions Options;
  TQELArea Screen;
  std::unique_ptr<TQELEditor> Ed;

  void SetUp() override
  {
    Gdi = std::make_unique<TQELGDIWin>();
    Gdi->SetSize(kEd2Width, kEd2Height);
    Screen.SetX2(kEd2Width - 1);
    Screen.SetY2(kEd2Height - 1);
    Ed = std::make_unique<TQELEditor>(&Errors, Gdi.get(), &Options, &Screen);
    TQELLogDocEditor* doc = Ed->GetMainDoc();
    doc->GetMasterCHP()->FSize = 11;
    doc->GetMasterCHP()->FFontName = u"Times New Roman";
    for (int i = 0; i < 40; ++i) doc->AppendPara(std::u16string(u"[") + char16_t(u'0' + i) + u"] " + kEd2Text);
    doc->GetLogParas()->Validate();
    Ed->Invalidate();
  }
  void TearDown() override { Ed.reset(); }

  TQELPaintDoc* Painter() const { return Ed->GetPaintDoc(); }
  // The view just before a step's last key press or command.
  std::vector<uint32_t> BeforeLast;
  // Where the second page began before an edit.
  TObject* SecondPagePara = nullptr;
  int32_t SecondPagePos = 0;
  void NoteSecondPage()
  {
    const TQELPhyPage* page = Ed->GetMainDoc()->GetPages()->GetItems(1);
    SecondPagePara = page->FFirstPos->FPara;
    SecondPagePos = page->FFirstPos->FCharPos;
  }
  TQELLogPara* Para(int32_t AIndex) const { return Ed->GetMainDoc()->GetLogParas()->GetParas(AIndex); }
  void PlaceCaret(TQELLogPara* APara, int32_t ACharPos)
  {
    TQELLogPos pos;
    pos.Assign(APara, ACharPos);
    Ed->CommandUI(zocMovePos, &pos);
  }
  std::vector<uint32_t> Pixels() const
  {
    const uint32_t* p = Gdi->GetBitmap();
    return p ? std::vector<uint32_t>(p, p + size_t(kEd2Width) * kEd2Height) : std::vector<uint32_t>();
  }
  // The view painted whole for the present state.
  std::vector<uint32_t> WholePixels()
  {
    Painter()->InvalidateView();
    Ed->RepaintUI();
    EXPECT_EQ(Painter()->FLastRepaint, TQELPaintDoc::arkWhole);
    return Pixels();
  }
  // A clean view of the present state, painted whole.
  void Settle() { WholePixels(); }
  // The first and the last row (y) where two views differ; -1 when equal.
  static void DifferentRows(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, int32_t& AFirst,
                            int32_t& ALast)
  {
    AFirst = ALast = -1;
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i)
      if (A[i] != B[i]) {
        if (AFirst < 0) AFirst = int32_t(i / kEd2Width);
        ALast = int32_t(i / kEd2Width);
      }
    if (A.size() != B.size()) AFirst = ALast = -2;
  }
};

using Ed2Step = std::function<void(Ed2Repaint&)>;

struct Ed2EditCase {
  const char* Name;
  Ed2Step Prepare;             // where the edit happens
  std::vector<Ed2Step> Steps;  // each with the update the engine makes after it
  Ed2Step Check = nullptr;     // what else the edit must have done
};

// One step for each group of key presses (groups split at '|'): the view is
// compared after the group's last key, the band of each key painting on
// what the keys before it left.
std::vector<Ed2Step> Ed2Keys(const std::u16string& AText)
{
  std::vector<Ed2Step> steps;
  size_t from = 0;
  while (from <= AText.size()) {
    const size_t bar = std::min(AText.find(u'|', from), AText.size());
    const std::u16string group = AText.substr(from, bar - from);
    if (!group.empty())
      steps.push_back([group](Ed2Repaint& F) {
        for (size_t i = 0; i + 1 < group.size(); ++i) F.Ed->KeyPress(group[i]);
        F.BeforeLast = F.Pixels();
        F.Ed->KeyPress(group.back());
      });
    from = bar + 1;
  }
  return steps;
}

Ed2Step Ed2Command(TQELCommand ACmd)
{
  return [ACmd](Ed2Repaint& F) {
    F.BeforeLast = F.Pixels();
    F.Ed->CommandUI(ACmd);
  };
}

}  // namespace

TEST_F(Ed2Repaint, APartialRepaintShowsWhatAWholeRepaintShows)
{
  const std::vector<Ed2EditCase> cases = {
      {"typing in the middle of a line", [](Ed2Repaint& F) { F.PlaceCaret(F.Para(3), 20); }, Ed2Keys(u"x|y|z")},
      {"typing at a row's end until the word wraps",
       [](Ed2Repaint& F) {
         TQELLogPara* p = F.Para(4);
         ASSERT_GT(p->GetRows()->Count(), 1);
         F.PlaceCaret(p, p->GetRows()->GetItems(0)->LastPos() - 1);
       },
       Ed2Keys(u" |u|nbeliev|ably")},
      {"Enter in the middle of a paragraph", [](Ed2Repaint& F) { F.PlaceCaret(F.Para(5), 30); },
       {Ed2Command(zocControlNewPara), Ed2Command(zocControlNewPara)}},
      {"Backspace joining two paragraphs", [](Ed2Repaint& F) { F.PlaceCaret(F.Para(6), 1); },
       {Ed2Command(zocDelCharLeft), Ed2Command(zocDelCharLeft)}},
      {"typing in a table cell until its row grows",
       [](Ed2Repaint& F) {
         F.PlaceCaret(F.Para(2), 1);
         F.Ed->CommandUI(zocInsertTableAtCaret, 3, 1);
       },
       Ed2Keys(u"c|ell text |long enough |to wrap")},
      {"a keystroke that pushes rows onto the next page",
       [](Ed2Repaint& F) {
         TQELPhyPages* pages = F.Ed->GetMainDoc()->GetPages();
         ASSERT_GT(pages->Count(), 1);
         auto* p = static_cast<TQELLogPara*>(pages->GetItems(0)->FLastPos->FPara);
         ASSERT_NE(p, nullptr);
         F.PlaceCaret(p, 1);
         F.NoteSecondPage();
       },
       Ed2Keys(u"rows |pushed down |by a long insertion of words in the last paragraph of the page, "
               u"more than one row of them|!"),
       [](Ed2Repaint& F) {
         const TQELPhyPage* page = F.Ed->GetMainDoc()->GetPages()->GetItems(1);
         EXPECT_FALSE(page->FFirstPos->FPara == F.SecondPagePara && page->FFirstPos->FCharPos == F.SecondPagePos)
             << "the second page begins where it began";
       }},
      {"the colour of a run changed in place",
       [](Ed2Repaint& F) { F.PlaceCaret(F.Para(8), 5); },
       {[](Ed2Repaint& F) {
         F.BeforeLast = F.Pixels();
         F.Para(8)->GetItems(0)->AddCHPX()->SetColor(0x0000C0);
         F.Ed->Invalidate();
       }}},
      {"misspelling marks cleared",
       [](Ed2Repaint& F) {
         F.Para(9)->GetItems(0)->AddCHPX()->SetMisspelled(true);
         F.PlaceCaret(F.Para(9), 5);
       },
       {Ed2Command(zocControlSpellSheckClear)}},
  };
  for (const Ed2EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    c.Prepare(*this);
    if (HasFatalFailure()) return;
    Settle();
    bool shown = false;
    for (size_t s = 0; s < c.Steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(s + 1));
      const std::vector<uint32_t> before = Pixels();
      c.Steps[s](*this);
      const std::vector<uint32_t> partial = Pixels();
      ASSERT_EQ(Painter()->FLastRepaint, TQELPaintDoc::arkBand);
      const int32_t y1 = Painter()->FLastBandY1, y2 = Painter()->FLastBandY2;
      int32_t first = 0, last = 0;
      DifferentRows(before, partial, first, last);
      // A space typed at a row's end may leave the view as it was.
      shown = shown || first != -1;
      // The last painting touched nothing outside its band.
      DifferentRows(BeforeLast, partial, first, last);
      if (first != -1) {
        EXPECT_GE(first, y1) << "painted above the band";
        EXPECT_LT(last, y2) << "painted below the band";
      }
      EXPECT_LT(y2 - y1, kEd2Height) << "the band is the whole view";
      DifferentRows(partial, WholePixels(), first, last);
      EXPECT_EQ(first, -1) << "rows " << first << ".." << last << " differ; band " << y1 << ".." << y2;
      if (HasFailure()) return;
    }
    EXPECT_TRUE(shown) << "the edit did not show";
    if (c.Check) c.Check(*this);
  }
}

TEST_F(Ed2Repaint, AnEditOutsideTheViewPaintsNothing)
{
  // The last paragraph lies on a page below the view.
  TQELLogPara* para = Para(Ed->GetMainDoc()->GetLogParas()->Count() - 1);
  TQELPhyPages* pages = Ed->GetMainDoc()->GetPages();
  ASSERT_GT(pages->GetItems(pages->Count() - 1)->FAbsY1, kEd2Height);
  PlaceCaret(para, 10);
  Settle();
  const std::vector<uint32_t> before = Pixels();
  Ed->KeyPress(u'q');
  EXPECT_EQ(Painter()->FLastRepaint, TQELPaintDoc::arkNothing);
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(WholePixels(), before);
}

TEST_F(Ed2Repaint, ChangesThatMoveTheWholeViewPaintItWhole)
{
  struct Ed2WholeCase {
    const char* Name;
    Ed2Step Change;
  };
  const std::vector<Ed2WholeCase> cases = {
      {"a selection made", [](Ed2Repaint& F) { F.Ed->CommandUI(zocSelectWord); }},
      {"scrolled", [](Ed2Repaint& F) {
         F.Ed->SetScroll(0, 40);
         F.Ed->RepaintUI();
       }},
      {"the device made anew", [](Ed2Repaint& F) {
         F.Gdi->SetSize(kEd2Width - 10, kEd2Height);
         F.Gdi->SetSize(kEd2Width, kEd2Height);
         F.Ed->RepaintUI();
       }},
      {"margins shown", [](Ed2Repaint& F) { F.Ed->SetShowMargins(true); }},
      {"a list number", [](Ed2Repaint& F) { F.Ed->CommandUI(zocControlNumbering); }},
  };
  for (const Ed2WholeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    PlaceCaret(Para(3), 5);
    Settle();
    c.Change(*this);
    EXPECT_EQ(Painter()->FLastRepaint, TQELPaintDoc::arkWhole);
    // Typing right after it still shows what a whole painting shows.
    Ed->KeyPress(u'k');
    const std::vector<uint32_t> partial = Pixels();
    int32_t first = 0, last = 0;
    DifferentRows(partial, WholePixels(), first, last);
    EXPECT_EQ(first, -1) << "rows " << first << ".." << last << " differ";
  }
}

// The device keeps a painting inside the band also when the page painter
// sets and lifts its own clip.
TEST(Ed2PaintRect, ClipsInsideTheBandStayInsideIt)
{
  TQELGDIWin gdi;
  gdi.SetSize(40, 30);
  gdi.SetPaintColor(0xFFFFFF);
  gdi.RectangleF(0, 0, 40, 30);
  const uint64_t surface = gdi.GetSurfaceId();
  gdi.BeginPaintRect(0, 10, 40, 20);
  gdi.BeginClip(5, 0, 35, 30);
  gdi.SetPaintColor(0x000000);
  gdi.RectangleF(0, 0, 40, 30);
  gdi.EndClip();
  gdi.SetPaintColor(0x0000FF);
  gdi.RectangleF(0, 0, 3, 30);
  gdi.EndPaintRect();
  const uint32_t* p = gdi.GetBitmap();
  ASSERT_NE(p, nullptr);
  auto at = [&](int x, int y) { return p[size_t(y) * 40 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(20, 5), 0xFFFFFFu);   // above the band
  EXPECT_EQ(at(20, 25), 0xFFFFFFu);  // below it
  EXPECT_EQ(at(20, 15), 0x000000u);  // the clip's and the band's rectangle
  EXPECT_EQ(at(36, 15), 0xFFFFFFu);  // in the band, outside the clip
  EXPECT_NE(at(1, 15), 0xFFFFFFu);   // the band alone after the clip was lifted
  EXPECT_EQ(at(1, 5), 0xFFFFFFu);
  EXPECT_EQ(gdi.GetSurfaceId(), surface);
  gdi.SetSize(41, 30);
  EXPECT_NE(gdi.GetSurfaceId(), surface);
}

// Typing into a cell of a table whose last row runs onto the next page
// (python-docx made the document): the cell's rows, the row below and the
// paragraph after the table stay laid out on their pages, and the band
// painted after each key shows what a whole painting shows.
TEST_F(Ed2Repaint, TypingInARussianTableCellKeepsTheRowsBelowAndTheParagraphAfter)
{
  struct Case {
    const char16_t* Cell;
    const char16_t* Before;  // the word typed in front of
  };
  const Case cases[] = {
      {u"Срок поставки не более десяти дней", u"более"},
      {u"Оплата не позднее Omega пятого числа месяца", u"Omega"},  // the row runs onto the next page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Cell));
    Ed->LoadFromFile(qeltest::DataPath16("editor/cyrillic.docx"));
    const std::u16string text = c.Cell;
    TQELLogPara* cell = nullptr;
    for (TQELLogPara* p = Ed->GetMainDoc()->GetLogParas()->First(); p; p = p->Next())
      if (p->Cell() && p->GetPlainText() == text) cell = p;
    ASSERT_NE(cell, nullptr);
    const size_t word = text.find(c.Before);
    PlaceCaret(cell, int32_t(word) + 1);
    Settle();
    std::u16string typed;
    for (const std::u16string& group : {std::u16string(u"B"), std::u16string(u"ravo"), std::u16string(u" cell words "),
                                        std::u16string(u"long enough to wrap the cell ")}) {
      SCOPED_TRACE(U8(group));
      for (char16_t ch : group) Ed->KeyPress(ch);
      typed += group;
      const std::vector<uint32_t> partial = Pixels();
      int32_t first = 0, last = 0;
      DifferentRows(partial, WholePixels(), first, last);
      EXPECT_EQ(first, -1) << "rows " << first << ".." << last << " differ; band " << Painter()->FLastBandY1 << ".."
                           << Painter()->FLastBandY2;
      // Every paragraph from the edited cell to the end has its rows on a page.
      for (TQELLogPara* p = cell; p; p = p->Next()) {
        ASSERT_NE(p->GetRows(), nullptr) << U8(p->GetPlainText());
        EXPECT_GT(p->GetRows()->Count(), 0) << U8(p->GetPlainText());
        TQELLogPos at;
        at.Assign(p, std::max<int32_t>(1, int32_t(p->GetPlainText().size())));
        EXPECT_NE(Ed->GetMainDoc()->GetPages()->FindPage(&at), nullptr) << U8(p->GetPlainText());
      }
    }
    std::u16string expected = text;
    expected.insert(word, typed);
    EXPECT_EQ(cell->GetPlainText(), expected);
    // The paragraph after the table shows: its row holds dark pixels.
    TQELLogPara* end = cell;
    while (end->Next()) end = end->Next();
    ASSERT_EQ(end->GetPlainText(), u"Конец документа");
    TQELLogPos at;
    at.Assign(end, 1);
    const TQELPhyPage* page = Ed->GetMainDoc()->GetPages()->FindPage(&at);
    ASSERT_NE(page, nullptr);
    const TQELPhyRow* row = end->GetRows()->GetItems(0);
    const std::vector<uint32_t> view = Pixels();
    int32_t dark = 0;
    for (int32_t y = std::max(0, int32_t(page->FAbsCY1 + row->GetY1()));
         y < std::min(kEd2Height, int32_t(page->FAbsCY1 + row->GetY2())); ++y)
      for (int32_t x = 0; x < kEd2Width; ++x) dark += (view[size_t(y) * kEd2Width + size_t(x)] & 0xFF) < 96;
    EXPECT_GT(dark, 20) << "the paragraph after the table is not drawn";
  }
}
