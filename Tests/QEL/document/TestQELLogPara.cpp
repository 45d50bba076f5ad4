/*
 * Checks a single paragraph: its runs, the text built from them, and the edits made by character
 * position. Positions count from 1 across the runs, a tab takes one, and the place after the last
 * character is the paragraph end. The fixture appends paragraphs to one container under a test
 * root; the tests edit them and compare the run layout as bracketed text. Ranges given to
 * DeleteText and Clone leave out the end position, while AsPlainText and SplitAndInsertCR include
 * it.
 */
#include "QEL/document/QELLogPara.h"

#include <gtest/gtest.h>

#include <utility>

#include "Platform/QELException.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// A stand-in table item: paragraphs only need to see that it is no paragraph.
class TFakeTable : public TQELLogParaItem {
 public:
  using TQELLogParaItem::TQELLogParaItem;
  TQELLogParaType Type_() const override { return alptTable; }
};

class LogParaTest : public ::testing::Test {
 protected:
  // Doc comes before Paras because Paras takes the address of Doc.Root, and reverse destruction
  // removes the container while the root is still there.
  TTestRoot Doc;
  TQELLogParasBase Paras{&Doc.Root, nullptr};

  // A lone tab string becomes a tab run, since tabs are runs of their own. An empty string still
  // adds a text run, which differs from a paragraph with no runs.
  TQELLogPara* NewPara(std::initializer_list<const char16_t*> ARuns)
  {
    TQELLogPara* p = Paras.InsertPara(Paras.Count());
    for (const char16_t* s : ARuns) {
      if (std::u16string(s) == u"\t")
        p->GetCharRuns()->AddTab();
      else
        p->GetCharRuns()->Add()->SetText(s);
    }
    return p;
  }
  static std::u16string Runs(const TQELLogPara* P)
  {
    std::u16string s;
    for (int32_t i = 0; i < P->Count(); ++i) s += u"[" + P->GetItems(i)->GetRawText() + u"]";
    return s;
  }
};

TEST_F(LogParaTest, TextsAndPositions)
{
  TQELLogPara* p = NewPara({u"a", u"\t", u"b"});
  EXPECT_EQ(p->GetFileText(), u"a\tb");
  EXPECT_EQ(p->GetPlainText(), u"ab");
  // Three characters fill positions 1 to 3, so the end is 4, where CharAtPos answers 13, the
  // paragraph's CR. GetPlainText drops the tab, but the range form keeps it: 1 to 2 gives a and
  // the tab.
  EXPECT_EQ(p->EndOfParaPos(), 4);
  EXPECT_EQ(p->Len(), 3);
  EXPECT_EQ(p->CharAtPos(2), u'\t');
  EXPECT_EQ(p->CharAtPos(4), 13);
  EXPECT_EQ(p->AsPlainText(1, 2), u"a\t");
  EXPECT_EQ(p->AsPlainTextRight(3), u"b");

  TQELLogPara* br = Paras.InsertPara(Paras.Count());
  br->GetCharRuns()->AddBreak(acrbtLineBreak);
  EXPECT_TRUE(br->IsZeroLength());
  TQELLogPara* empty = NewPara({u""});
  EXPECT_TRUE(empty->Empty());
  EXPECT_TRUE(empty->IsZeroLength());
  EXPECT_FALSE(empty->HasText());
}

// Breaks end lines in the file text: a line break always, a page or
// column break where it breaks the paragraph's text (not when it opens
// the paragraph); other break kinds write nothing.
TEST_F(LogParaTest, FileTextEndsALineAtABreak)
{
  struct Case {
    const char* Name;
    std::initializer_list<std::pair<const char16_t*, int>> Runs;  // text, or a break kind (text nil)
    const char16_t* Text;
  } cases[] = {
      {"line break", {{u"x", 0}, {nullptr, acrbtLineBreak}, {u"y", 0}}, u"x\r\ny"},
      {"line break first", {{nullptr, acrbtLineBreak}, {u"y", 0}}, u"\r\ny"},
      {"page break inside", {{u"x", 0}, {nullptr, acrbtPageBreak}, {u"y", 0}}, u"x\r\ny"},
      {"page break opening", {{nullptr, acrbtPageBreak}, {u"y", 0}}, u"y"},
      {"column break inside", {{u"x", 0}, {nullptr, acrbtColumn}, {u"y", 0}}, u"x\r\ny"},
      {"marker", {{u"x", 0}, {nullptr, acrbMarker}, {u"y", 0}}, u"xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELLogPara* p = Paras.InsertPara(Paras.Count());
    for (const auto& [text, kind] : c.Runs) {
      if (text)
        p->GetCharRuns()->Add()->SetText(text);
      else
        p->GetCharRuns()->AddBreak(TQELCharRunBreakType(kind));
    }
    EXPECT_EQ(p->GetFileText(), c.Text);
  }
}

TEST_F(LogParaTest, TypingAtRunBoundaries)
{
  struct Case {
    const char* Name;
    std::initializer_list<const char16_t*> Runs;
    int32_t At;
    const char16_t* Expected;
  };
  // In [ab][cd] position 3 is both the end of the left run and the start of the right one, and the
  // left one wins. A tab run takes no letters, so after it the text goes into the next run, or
  // into a new one if none follows.
  const Case cases[] = {
      {"boundary extends the left run", {u"ab", u"cd"}, 3, u"[abX][cd]"},
      {"after a tab goes into the next run", {u"a", u"\t", u"b"}, 3, u"[a][\t][Xb]"},
      {"after a final tab makes a new run", {u"a", u"\t"}, 3, u"[a][\t][X]"},
      {"inside a run", {u"abc"}, 2, u"[aXbc]"},
      {"at the start", {u"abc"}, 1, u"[Xabc]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELLogPara* p = NewPara(c.Runs);
    p->InsertText(u"X", c.At);
    EXPECT_EQ(Runs(p), c.Expected);
  }
}

TEST_F(LogParaTest, CapitalRunsKeepTheirStoredCase)
{
  TQELLogPara* p = NewPara({u"abc"});
  p->GetItems(0)->AddCHPX()->SetAllCaps(true);
  p->InsertText(u"d", 4);
  EXPECT_EQ(p->GetItems(0)->GetRawText(), u"abcd");
  EXPECT_EQ(p->GetText(), u"ABCD");
  p->DeleteText(2, 3);
  EXPECT_EQ(p->GetItems(0)->GetRawText(), u"acd");
}

TEST_F(LogParaTest, ProtectionBlocksEdits)
{
  TQELLogPara* p = NewPara({u"abc", u"def"});
  Doc.Enforce(true);
  p->DeleteText(2, 5);
  EXPECT_EQ(p->GetText(), u"abcdef");
  p->InsertText(u"X", 2);
  EXPECT_EQ(p->GetText(), u"abcdef");
  // An editable stretch (the readers clear the flag there) accepts edits.
  p->GetItems(1)->SetReadOnly(false);
  // With def editable, positions 4 to 6 are open. The range 5 to 6 removes e; 3 to 5 below covers
  // c and d, and the protected c keeps d from being removed too.
  p->DeleteText(5, 6);
  EXPECT_EQ(p->GetText(), u"abcdf");
  p->DeleteText(3, 5);  // reaches into the protected run
  EXPECT_EQ(p->GetText(), u"abcdf");
  // Text placed by whole-paragraph operations is kept in fresh runs.
  TQELLogPara* q = Paras.InsertPara(Paras.Count());
  q->SetPlainText(u"new");
  EXPECT_EQ(q->GetText(), u"new");
  q->AppendTextUncond(nullptr, u"!");
  q->InsertPlainText(1, u">");
  EXPECT_EQ(q->GetText(), u">new!");
  Doc.Enforce(false);
}

TEST_F(LogParaTest, TrackedDeletion)
{
  // The three runs stand for three outcomes of a tracked delete: the same author's insertion with
  // id -1 is removed, plain text is marked, and text already marked as deleted keeps its earlier
  // mark, here id 7.
  TQELLogPara* p = NewPara({u"ab", u"cd", u"ef"});
  auto mine = std::make_unique<TQELRevisionData>();
  mine->FId = -1;
  mine->FRevType = artInsert;
  mine->FAuthor = u"me";
  p->GetItems(0)->AddRevision(std::move(mine));
  auto old = std::make_unique<TQELRevisionData>();
  old->FId = 7;
  old->FRevType = artDelete;
  p->GetItems(2)->AddRevision(std::move(old));
  TQELRevisionData del;
  del.FId = -1;
  del.FRevType = artDelete;
  del.FAuthor = u"me";
  p->DeleteText(1, 7, &del);
  // The deleting reviewer's own insertion is gone; the rest stays, marked.
  ASSERT_EQ(p->GetText(), u"cdef");
  TQELCharRun* cd = p->GetItems(0);
  ASSERT_NE(cd->GetRevision(), nullptr);
  EXPECT_EQ(cd->GetRevision()->FRevType, artDelete);
  EXPECT_EQ(cd->GetRevision()->FAuthor, u"me");
  EXPECT_EQ(p->GetItems(p->Count() - 1)->GetRevision()->FId, 7);

  // An inserted run read from a file (id not -1) is only marked.
  TQELLogPara* q = NewPara({u"xy"});
  auto fromFile = std::make_unique<TQELRevisionData>();
  fromFile->FId = 3;
  fromFile->FRevType = artInsert;
  q->GetItems(0)->AddRevision(std::move(fromFile));
  q->DeleteText(1, 3, &del);
  EXPECT_EQ(q->GetText(), u"xy");
  EXPECT_EQ(q->GetItems(0)->GetRevision()->FRevType, artDelete);
}

TEST_F(LogParaTest, MapTab)
{
  TQELLogPara* p = NewPara({u"a", u"\t", u"b"});
  p->AddPAPX()->SetIndentLeft(36);
  p->GetPAPX()->SetIndentHanging(18);
  double px = 5;
  // The first stop from 0 is the left indent at 36 pt, and its width is added to the incoming px:
  // 5 + 36 * 96 / 72 = 53.
  const TQELTabStop* t = p->MapTab(0, px, true);
  ASSERT_NE(t, nullptr);
  EXPECT_DOUBLE_EQ(t->FPosition, 36);
  EXPECT_DOUBLE_EQ(px, 5 + 48);  // 36 pt at 96 pixels per inch

  p->AddTabStops()->Add(72, atsaLeft, atslNone);
  px = 0;
  // The stop is reported at 72 pt, but px is measured from the 36 pt indent: 36 * 96 / 72 = 48.
  t = p->MapTab(10, px, false);
  EXPECT_DOUBLE_EQ(t->FPosition, 72);
  EXPECT_DOUBLE_EQ(px, (72 - 36) * 96 / 72.0);
  // Past the own stops the default interval takes over.
  px = 0;
  t = p->MapTab(60, px, false);
  EXPECT_EQ(t, Doc.DOP.FDefTab.get());

  std::vector<double> tabs;
  TQELLogPara* plain = NewPara({u"x"});
  Doc.DOP.SetTabWidth(36);
  // Multiples of 36 up to 100 are 0, 36 and 72; the next one, 108, is past the limit.
  plain->GetTabs(100, tabs);
  EXPECT_EQ(tabs, (std::vector<double>{0, 36, 72}));
}

TEST_F(LogParaTest, SectionBreakSurvivesTheParagraph)
{
  TQELLogPara* a = NewPara({u"a"});
  a->AddSEP(nullptr, nullptr, astUndefined);
  // The qualified call picks the index list's own Add for a ready-made item. Once b is added the
  // container is a, table, b, so the paragraph after a is not its direct neighbour.
  Paras.TQELIndexObjectList::Add(new TFakeTable(&Paras));
  TQELLogPara* b = NewPara({u"b"});
  // A table follows: no exception, and the section moves past it.
  EXPECT_NO_THROW(Paras.TObjectList<TQELIndexObject>::Delete(0));
  EXPECT_NE(b->GetSEP(), nullptr);
  EXPECT_THROW(Paras.GetParas(0), QELException);
  b->AddSEP(nullptr, nullptr, astUndefined);
  // After the first delete b sits at index 1 with no paragraph behind it, so its section has
  // nowhere to go.
  Paras.TObjectList<TQELIndexObject>::Delete(1);  // the last one: freed
  EXPECT_EQ(Paras.Count(), 1);
}

TEST_F(LogParaTest, FormattingAndCopies)
{
  TQELLogPara* p = NewPara({u"abcdef"});
  TQELCHPX bold(Doc.Styles.FMasterCHP.get());
  bold.SetBold(true);
  // Equal start and end make an empty bold run between ab and cdef, ready for typing.
  p->FormatRange(&bold, 3, 3);
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->GetItems(1)->GetRawText(), u"");
  EXPECT_TRUE(p->GetItems(1)->GetCHPX()->GetBold());
  p->InsertText(u"Z", 3);  // the boundary rule extends the left run
  p->CombineCharRuns();
  // Z went into the empty bold run, which ends at position 3 and so counts as the left one. That
  // leaves [ab][Z][cdef], and formatting 2 to 4 splits off b, giving four runs until the two bold
  // ones are combined.
  p->FormatRange(&bold, 2, 4);
  EXPECT_EQ(Runs(p), u"[a][b][Z][cdef]");
  p->CombineCharRuns();
  EXPECT_EQ(Runs(p), u"[a][bZ][cdef]");
  EXPECT_TRUE(p->CHPXAtPos(2)->GetBold());

  TQELLogPara* c = static_cast<TQELLogPara*>(p->Clone(&Paras));
  EXPECT_EQ(c->GetText(), u"abZcdef");
  TQELLogPara* piece = p->Clone(&Paras, 2, 6);
  EXPECT_EQ(piece->GetText(), u"bZcd");
  TQELLogPara* dest = NewPara({u"12"});
  // Positions 3 and 4 of abZcdef, Z and c, are copied in before the 2; the source keeps its text.
  dest->Insert(2, p, 3, 5);
  EXPECT_EQ(dest->GetText(), u"1Zc2");
  EXPECT_EQ(p->GetText(), u"abZcdef");
}

TEST_F(LogParaTest, SetFormatReplacesTheRunAtAPosition)
{
  TQELLogPara* p = NewPara({u"ab", u"cd", u"ef"});
  TQELCHPX bold(Doc.Styles.FMasterCHP.get());
  bold.SetBold(true);
  TQELCHPX italic(Doc.Styles.FMasterCHP.get());
  italic.SetItalic(true);
  // The whole run at the position is formatted and none is split. This first call must also leave
  // the equal plain runs [cd] and [ef] apart, or the layout checked below would have fewer runs.
  p->SetFormat(&italic, 1);
  p->SetFormat(&italic, 6);
  p->SetFormat(&bold, 3);
  EXPECT_EQ(Runs(p), u"[ab][cd][ef]");
  EXPECT_TRUE(p->CHPXAtPos(1)->GetItalic());
  EXPECT_TRUE(p->CHPXAtPos(4)->GetBold());
  EXPECT_FALSE(p->CHPXAtPos(4)->GetItalic());
  // Replacing, not merging: the bold run becomes italic only.
  p->SetFormat(&italic, 4);
  EXPECT_FALSE(p->CHPXAtPos(4)->GetBold());
  // Equal neighbours are joined.
  EXPECT_EQ(Runs(p), u"[abcdef]");
  // Nothing without a format, with an empty one, or where no run is.
  TQELCHPX empty(Doc.Styles.FMasterCHP.get());
  p->SetFormat(nullptr, 1);
  p->SetFormat(&empty, 1);
  p->SetFormat(&bold, 99);
  EXPECT_TRUE(p->CHPXAtPos(1)->GetItalic());
  EXPECT_FALSE(p->CHPXAtPos(1)->GetBold());
}

TEST_F(LogParaTest, RangeCopyThroughTheItemInterface)
{
  TQELLogPara* p = NewPara({u"abcdef"});
  const TQELLogParaItem* item = p;
  auto* piece = static_cast<TQELLogPara*>(item->Clone(&Paras, 2, 5));
  EXPECT_EQ(piece->GetText(), u"bcd");
  // An item kind without a range copy of its own answers the abstract error.
  TFakeTable fake(&Paras);
  try {
    fake.Clone(&Paras, 1, 2);
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Abstract Error");
  }
}

TEST_F(LogParaTest, FileTextAndWords)
{
  TQELLogPara* p = NewPara({u"ab"});
  // CR starts a new paragraph and LF vanishes. The b behind the insertion point stays with the
  // first line, so p becomes ax, tab, yb and the new paragraph holds z, tab, wq.
  p->InsertFileText(2, u"x\ty\rz\tw\nq");
  ASSERT_EQ(Paras.Count(), 2);
  EXPECT_EQ(p->GetFileText(), u"ax\tyb");
  EXPECT_EQ(Paras.GetParas(1)->GetFileText(), u"z\twq");

  // Positions: one is 1 to 3, the space 4, two 5 to 7, the tab 8, three from 9. WordAtPos gives
  // the end as the place after the word, so two is 5 and 8.
  TQELLogPara* w = NewPara({u"one two", u"\t", u"three"});
  int32_t cp = 1;
  EXPECT_TRUE(w->FindNextWord(cp));
  EXPECT_EQ(cp, 5);
  cp = 8;  // the tab
  EXPECT_TRUE(w->FindNextWord(cp));
  EXPECT_EQ(cp, 9);
  cp = 7;
  EXPECT_TRUE(w->FindPrevWord(cp));
  EXPECT_EQ(cp, 5);
  int32_t p1 = 0, p2 = 0;
  EXPECT_TRUE(w->WordAtPos(6, p1, p2));
  EXPECT_EQ(p1, 5);
  EXPECT_EQ(p2, 8);
  EXPECT_EQ(w->CharTypeAtPos(4), actWhitespace);
  EXPECT_EQ(w->CharTypeAtPos(99), actInvalid);
}

TEST_F(LogParaTest, RootIndexOfANestedParagraph)
{
  NewPara({u"first"});
  auto* table = new TFakeTable(&Paras);
  Paras.TQELIndexObjectList::Add(table);
  // A cell of that table: its container's owner answers the table.
  struct TCell : TQELLogParaIterator {
    TQELLogParaItem* Table = nullptr;
    TQELLogParaItem* GetOwnerItem() override { return Table; }
  } cell;
  cell.Table = table;
  // The nested container reaches the outer one through cell, whose owner item is the table at
  // index 1. RootIndex follows that link up and reports the table's place, not the paragraph's own
  // 0.
  TQELLogParasBase cellParas(&Doc.Root, &cell);
  TQELLogPara* inner = cellParas.InsertPara(0);
  EXPECT_EQ(inner->RootIndex(), 1);
  EXPECT_EQ(Paras.GetParas(0)->RootIndex(), 0);
}

TEST_F(LogParaTest, GraphicRunsAndSplitting)
{
  TQELLogPara* p = NewPara({u"abcdef"});
  auto rect = std::make_unique<TQELGraphicRectangle>();
  rect->SetWidth(40);
  TQELCharRunGraphic* g = p->GetCharRuns()->AddGraphic(std::move(rect));
  EXPECT_EQ(g->GetGraphic()->FOwner, g);
  TQELLogPara* copy = static_cast<TQELLogPara*>(p->Clone(&Paras));
  auto* cg = dynamic_cast<TQELCharRunGraphic*>(copy->GetItems(1));
  ASSERT_NE(cg, nullptr);
  ASSERT_NE(cg->GetGraphic(), nullptr);
  // The copy must hold its own graphic, and that graphic must point back to the copied run;
  // sharing it would leave two runs tied to one object.
  EXPECT_NE(cg->GetGraphic(), g->GetGraphic());
  EXPECT_DOUBLE_EQ(cg->GetGraphic()->GetWidth(), 40);
  EXPECT_EQ(cg->GetGraphic()->FOwner, cg);
  // Isolating [3, 4] of "abcdef" gives the middle run "cd".
  TQELCharRun* mid = p->SplitAndInsertCR(p->GetItems(0), 3, 4);
  EXPECT_EQ(mid->GetText(), u"cd");
  EXPECT_EQ(Runs(p), u"[ab][cd][ef][\x0008]");
}

TEST_F(LogParaTest, EventsReachTheContainerOnlyWhileItLives)
{
  int dirty = 0, changes = 0;
  {
    TQELLogParasBase paras(&Doc.Root, nullptr);
    paras.FDirtyParaEvent = [&](TQELLogPara*) { ++dirty; };
    paras.FParaChangeEvent = [&](TQELLogPara*, TQELCharRun*, TQELCharRunChange) { ++changes; };
    TQELLogPara* p = paras.InsertPara(0);
    p->SetPlainText(u"abc");
    p->DeleteText(1, 2);
    EXPECT_GT(dirty, 0);
    EXPECT_GT(changes, 0);
    // Zeroed just before the container goes out of scope, so the checks after the brace count
    // events raised by its destruction. The counters are declared outside because the handlers
    // hold references to them.
    dirty = changes = 0;
  }
  EXPECT_EQ(dirty, 0);
  EXPECT_EQ(changes, 0);
}

}  // namespace
