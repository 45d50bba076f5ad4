/*
 * Checks the paragraph container and what is built on it: tables, notes, fields, bookmarks, form
 * fields, search, caret positions, numbering and graphics lookups. The usual path is to fill a
 * container with SetFileText, edit it through positions or builder calls, and compare the texts.
 * Tables are items beside the paragraphs and their cells hold containers of the same kind, so many
 * tests repeat an operation one or two levels down. Some fixtures lend extra stores to the root
 * and take them back before those stores are destroyed. Cell coordinates are column first, then
 * row.
 */
#include "QEL/document/QELLogParas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Platform/QELException.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "Platform/StringList.h"
#include "QEL/foundation/RootDataFixture.h"
#include "TestSupport.h"
#include "QEL/document/BodyFixture.h"

namespace {

// Copies each byte into one code unit, so the fixture files have to be plain ASCII.
std::u16string Widen(const std::string& S) { return std::u16string(S.begin(), S.end()); }

std::u16string ReadFixture(const std::string& AName)
{
  // Binary mode keeps CR and LF as they are in the file, which is the very thing the text tests
  // compare. EXPECT is used because ASSERT returns without a value and cannot stand in a function
  // that returns a string.
  std::ifstream f(qeltest::DataPath("text/" + AName), std::ios::binary);
  EXPECT_TRUE(f.good()) << AName;
  return Widen(std::string(std::istreambuf_iterator<char>(f), {}));
}

// "[run][run]" of a paragraph's raw run texts.
std::u16string RunTexts(const TQELLogPara* P)
{
  std::u16string s;
  for (int32_t i = 0; i < P->Count(); ++i) s += u"[" + P->GetItems(i)->GetRawText() + u"]";
  return s;
}

// "<para><para>" of a container's paragraphs' file texts.
std::u16string ParaTexts(const TQELLogParas& AParas)
{
  std::u16string s;
  for (int32_t i = 0; i < AParas.Count(); ++i) s += u"<" + AParas.GetParas(i)->GetFileText() + u">";
  return s;
}

class LogParasTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TQELLogParas Paras{&Doc.Root, nullptr};

  static std::u16string Runs(const TQELLogPara* P) { return RunTexts(P); }
  static std::u16string Texts(const TQELLogParas& AParas) { return ParaTexts(AParas); }
};

TEST_F(LogParasTest, FileTextRoundTripsFixtures)
{
  struct Case {
    const char* File;
    int32_t Paras;
    const char16_t* FileText;
  } cases[] = {
      {"crlf.txt", 3, u"first line\r\nsecond\tcol\r\nthird\r\n"},
      {"cr.txt", 3, u"one\r\ntwo\r\nthree\r\n"},
      {"lf.txt", 1, u"alphabeta\r\n"},  // LF alone never starts a paragraph
      {"tabs.txt", 1, u"\ta\t\tb\t\r\n"},
      {"trailing_cr.txt", 2, u"end\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Paras.SetFileText(ReadFixture(c.File));
    EXPECT_EQ(Paras.Count(), c.Paras);
    const std::u16string out = Paras.GetFileText();
    EXPECT_EQ(out, c.FileText);
    for (int32_t i = 0; i < Paras.Count(); ++i) EXPECT_GE(Paras.GetParas(i)->Count(), 1);
    // Reading our own output again gives the same document (plus the
    // trailing empty paragraph the final CR LF stands for).
    TQELLogParas again(&Doc.Root, nullptr);
    again.SetFileText(out);
    EXPECT_EQ(again.Count(), c.Paras + 1);
    // Just the front part is compared, since the reread text has one more empty paragraph, shown
    // as <>, at the end.
    EXPECT_EQ(Texts(again).substr(0, Texts(Paras).size()), Texts(Paras));
  }
}

TEST_F(LogParasTest, FileTextShapes)
{
  Paras.SetFileText(u"");
  ASSERT_EQ(Paras.Count(), 1);
  EXPECT_EQ(Paras.GetParas(0)->Count(), 1);
  Paras.SetFileText(u"a\tb");
  ASSERT_EQ(Paras.Count(), 1);
  EXPECT_EQ(Runs(Paras.GetParas(0)), u"[a][\t][b]");
  EXPECT_EQ(Paras.GetParas(0)->GetItems(1)->Type_(), acrtTab);
  Paras.SetFileText(u"a\r\nb");
  // File text closes the last paragraph with CR LF; plain text does not until that paragraph's
  // FPilcrow flag is set.
  EXPECT_EQ(Paras.GetFileText(), u"a\r\nb\r\n");
  EXPECT_EQ(Paras.GetPlainText(), u"a\r\nb");
  Paras.GetParas(1)->FPilcrow = true;
  EXPECT_EQ(Paras.GetPlainText(), u"a\r\nb\r\n");
}

// A fragment: "X" (with paragraph mark), "Y" (with or without).
void MakeFragment(TQELLogParas& F, bool ALastPilcrow)
{
  // FPilcrow says whether the fragment includes the paragraph's end, which decides how the text
  // after the insertion point is attached.
  F.SetFileText(u"X\rY");
  F.GetParas(0)->FPilcrow = true;
  F.GetParas(1)->FPilcrow = ALastPilcrow;
}

TEST_F(LogParasTest, PasteFragmentWithAndWithoutPilcrow)
{
  struct Case {
    bool Pilcrow;
    const char16_t* Result;
  } cases[] = {
      {false, u"<abX><Ycd>"},       // the fragment's tail merges into the text at the position
      {true, u"<abX><Y><cd>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pilcrow);
    Paras.SetFileText(u"abcd");
    TQELLogParas frag(&Doc.Root, nullptr);
    MakeFragment(frag, c.Pilcrow);
    // Position 3 lies between b and c. Without a final mark cd is joined to Y; with one it becomes
    // a paragraph of its own.
    TQELLogPos pos(Paras.GetParas(0), 3);
    Paras.Insert(&pos, &frag);
    EXPECT_EQ(Texts(Paras), c.Result);
  }
  // Pasted at the start of a paragraph, the pasted paragraph comes before it.
  Paras.SetFileText(u"abcd");
  TQELLogParas frag(&Doc.Root, nullptr);
  MakeFragment(frag, true);
  TQELLogPos start(Paras.GetParas(0), 1);
  Paras.Insert(&start, &frag);
  EXPECT_EQ(Texts(Paras), u"<X><Y><abcd>");
}

TEST_F(LogParasTest, DeleteAcrossThreeParagraphs)
{
  Paras.SetFileText(u"one\rtwo\rthree");
  // The range starts before the n of one and ends before the r of three. What is left, o and ree,
  // is joined into one paragraph, and two disappears.
  TQELLogPos a(Paras.GetParas(0), 2), b(Paras.GetParas(2), 3);
  Paras.DeleteText(&a, &b, nullptr);
  EXPECT_EQ(Texts(Paras), u"<oree>");

  Paras.SetFileText(u"one\rtwo\rthree");
  TQELRevisionData rev;
  rev.FRevType = artDelete;
  rev.FAuthor = u"me";
  // New positions are needed, because SetFileText replaced the paragraphs that a and b point to.
  TQELLogPos c(Paras.GetParas(0), 2), d(Paras.GetParas(2), 3);
  Paras.DeleteText(&c, &d, &rev);
  ASSERT_EQ(Paras.Count(), 3);
  EXPECT_EQ(Texts(Paras), u"<one><two><three>");  // tracked: the text stays, marked
  const TQELLogPara* mid = Paras.GetParas(1);
  for (int32_t i = 0; i < mid->Count(); ++i) {
    ASSERT_NE(mid->GetItems(i)->GetRevision(), nullptr);
    EXPECT_EQ(mid->GetItems(i)->GetRevision()->FRevType, artDelete);
  }
  EXPECT_EQ(Paras.GetParas(0)->GetItems(0)->GetRevision(), nullptr);  // "o" kept unmarked

  // Deleting everything leaves a valid container.
  TQELLogPos e(Paras.GetParas(0), 1);
  // AssignEnd sets the place after the last character, so the range covers the whole text. The
  // container must not end up empty: a paragraph with a run has to remain.
  TQELLogPos f;
  f.AssignEnd(Paras.GetParas(2));
  Paras.DeleteText(&e, &f, nullptr);
  ASSERT_GE(Paras.Count(), 1);
  for (int32_t i = 0; i < Paras.Count(); ++i) EXPECT_GE(Paras.GetParas(i)->Count(), 1);
  EXPECT_EQ(Paras.GetPlainText(), u"");
}

TEST_F(LogParasTest, SplitMergeAndValidate)
{
  Paras.SetFileText(u"abcd");
  TQELLogPos mid(Paras.GetParas(0), 3);
  // Splitting returns the new second paragraph, and a split at the very end makes an empty one.
  TQELLogPara* next = Paras.SplitAtPos(&mid);
  EXPECT_EQ(Texts(Paras), u"<ab><cd>");
  EXPECT_EQ(next, Paras.GetParas(1));
  TQELLogPos end;
  end.AssignEnd(Paras.GetParas(1));
  TQELLogPara* tail = Paras.SplitAtPos(&end);
  EXPECT_EQ(tail, Paras.GetParas(2));
  EXPECT_EQ(Texts(Paras), u"<ab><cd><>");
  Paras.MergeNext(2);  // last item: nothing
  EXPECT_EQ(Paras.Count(), 3);
  Paras.MergeNext(0);
  EXPECT_EQ(Texts(Paras), u"<abcd><>");

  Paras.Clear();
  // Clear leaves no paragraph at all. Validate puts one back with a run, so the first and last
  // position have something to point at.
  Paras.Validate();
  ASSERT_EQ(Paras.Count(), 1);
  EXPECT_EQ(Paras.GetParas(0)->Count(), 1);
  EXPECT_EQ(Paras.GetFirstPos()->FCharPos, 1);
  EXPECT_EQ(Paras.GetLastPos()->FPara, Paras.GetParas(0));
}

TEST_F(LogParasTest, ClonedRangeAndEvents)
{
  int dirty = 0;
  Paras.FDirtyParaEvent = [&](TQELLogPara*) { ++dirty; };
  Paras.SetFileText(u"one\rtwo\rthree");
  TQELLogParas copy(&Doc.Root, nullptr);
  TQELLogPos a(Paras.GetParas(0), 2), b(Paras.GetParas(2), 3);
  Paras.Clone(&copy, &a, &b);
  EXPECT_EQ(Texts(copy), u"<ne><two><th>");
  TQELLogPos c(Paras.GetParas(1), 1);
  Paras.SplitAtPos(&c);
  EXPECT_GT(dirty, 0);
  // The handler refers to the local dirty, and Paras is a fixture member that lives longer than
  // the test body, so the handler is removed here.
  Paras.FDirtyParaEvent = nullptr;
}

}  // namespace

namespace {

using TBody = TTestBody;

class TablesTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TBody Body;
  TQELLogParas Paras{&Doc.Root, &Body};
  // Container and body refer to each other. Paras takes the body's address while it is built, and
  // the body gets its pointer back in the constructor, when both exist.
  TablesTest() { Body.P = &Paras; }

  static void SetCellText(TQELTableCell* C, const std::u16string& S) { C->GetParas()->SetFileText(S); }
};

// A table may have 1 to 63 columns. Refused sizes return null and insert nothing, which is why the
// container still counts one item.
TEST_F(TablesTest, AddTableLimits)
{
  EXPECT_NE(Paras.AddTable(63, 1), nullptr);
  EXPECT_EQ(Paras.AddTable(64, 1), nullptr);
  EXPECT_EQ(Paras.AddTable(0, 1), nullptr);
  EXPECT_EQ(Paras.AddTable(1, 0), nullptr);
  EXPECT_EQ(Paras.AddTable(1, 32768), nullptr);
  EXPECT_EQ(Paras.Count(), 1);
  EXPECT_EQ(Paras.GetTables(0)->GetRows(0)->Count(), 63);
  EXPECT_THROW(Paras.GetParas(0), QELException);
  TQELTable* t = Paras.GetTables(0);
  // AddRow bends the cell count into range instead of refusing: 0 becomes 1 and 100 becomes 63.
  // GetCells does the same with an index that is too high.
  t->AddRow(0);
  t->AddRow(100);
  EXPECT_EQ(t->GetRows(1)->Count(), 1);
  EXPECT_EQ(t->GetRows(2)->Count(), 63);
  EXPECT_EQ(t->GetRows(2)->GetCells(500), t->GetRows(2)->Last());  // clamped
}

TEST_F(TablesTest, FileTextAndPlainTextWithTable)
{
  Paras.AppendPara(u"before");
  TQELTable* t = Paras.AddTable(2, 2);
  SetCellText(t->GetCells(0, 0), u"A1");
  SetCellText(t->GetCells(1, 0), u"B1");
  SetCellText(t->GetCells(0, 1), u"A2");
  SetCellText(t->GetCells(1, 1), u"B2");
  Paras.AppendPara(u"after");
  std::u16string expected = ReadFixture("table_filetext.txt");
  EXPECT_EQ(Paras.GetFileText(), expected);
  // Plain text of a range holding a table gives the cells' text, not an error.
  EXPECT_EQ(Paras.GetPlainText(), u"before\r\n" + t->GetFileText() + u"\r\nafter");
  // The table's own GetPlainText is an error, so the container has to take the table's file text
  // when it builds a plain text.
  EXPECT_THROW(t->GetPlainText(), QELException);
  EXPECT_TRUE(Paras.HasText());
}

TEST_F(TablesTest, HorizontalMerge)
{
  TQELTable* t = Paras.AddTable(4, 1);
  TQELTableRow* row = t->GetRows(0);
  const double widths[] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) {
    row->GetCells(i)->SetWidth(widths[i]);
    SetCellText(row->GetCells(i), std::u16string(1, char16_t(u'a' + i)));
  }
  // Merges columns 0 to 2 of row 0. The first cell takes over the width, 10 + 20 + 30 = 60, a span
  // of 3 and the paragraphs of the others, which leave the row; the row keeps its 100.
  t->MergeCells(0, 0, 2, 0);
  ASSERT_EQ(row->Count(), 2);
  TQELTableCell* m = row->GetCells(0);
  EXPECT_EQ(m->GetGridSpan(), 3);
  EXPECT_DOUBLE_EQ(m->GetWidth(), 60);
  EXPECT_DOUBLE_EQ(row->GetWidth(), 100);
  EXPECT_EQ(m->GetParas()->GetFileText(), u"a\r\nb\r\nc\r\n");
  EXPECT_EQ(row->GetCells(1)->GetParas()->GetFileText(), u"d\r\n");
}

TEST_F(TablesTest, VerticalMerge)
{
  TQELTable* t = Paras.AddTable(2, 4);
  const double heights[] = {5, 10, 20, 40};
  for (int r = 0; r < 4; ++r) {
    t->GetRows(r)->FHeight = heights[r];
    SetCellText(t->GetCells(0, r), std::u16string(1, char16_t(u'0' + r)));
  }
  // A vertical merge keeps the lower cells in their rows and marks them as covered, unlike a
  // horizontal one. The top cell is the root, gets their text and reports the joined height 10 +
  // 20 + 40 = 70.
  t->MergeCells(0, 1, 0, 3);
  TQELTableCell* root = t->GetCells(0, 1);
  EXPECT_TRUE(root->GetMergedRoot());
  EXPECT_FALSE(root->GetMerged());
  EXPECT_TRUE(t->GetCells(0, 2)->GetMerged());
  EXPECT_FALSE(t->GetCells(0, 2)->GetMergedLast());
  EXPECT_TRUE(t->GetCells(0, 3)->GetMerged());
  EXPECT_TRUE(t->GetCells(0, 3)->GetMergedLast());
  EXPECT_FALSE(t->GetCells(0, 0)->GetMergedRoot());
  EXPECT_EQ(root->CalcRowSpan(), 3);
  EXPECT_EQ(t->GetCells(0, 0)->CalcRowSpan(), 1);
  EXPECT_DOUBLE_EQ(root->GetHeight(), 70);
  EXPECT_EQ(root->GetParas()->GetFileText(), u"1\r\n2\r\n3\r\n");
  // Moving down from above the merge skips the covered cells.
  EXPECT_EQ(t->GetCells(0, 0)->CellDown(), root);
  // Rows 2 and 3 belong to the root itself and nothing lies below, so there is no cell to move to.
  EXPECT_EQ(root->CellDown(), nullptr);
}

TEST_F(TablesTest, ColumnsKeepRowWidth)
{
  TQELTable* t = Paras.AddTable(3, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) t->GetCells(c, r)->SetWidth(30.0 + 10 * c + r);
  // The rows start 120 and 123 wide (30 + 40 + 50 and 31 + 41 + 51). Keeping them unequal shows
  // that an inserted or deleted column is balanced per row and not from one shared total.
  const double w0 = t->GetRows(0)->GetWidth(), w1 = t->GetRows(1)->GetWidth();
  t->InsertCol(t->GetCells(1, 0), true);
  EXPECT_EQ(t->GetRows(0)->Count(), 4);
  EXPECT_NEAR(t->GetRows(0)->GetWidth(), w0, 1e-9);
  EXPECT_NEAR(t->GetRows(1)->GetWidth(), w1, 1e-9);
  t->DeleteCol(0, 0, true);
  EXPECT_EQ(t->GetRows(1)->Count(), 3);
  EXPECT_NEAR(t->GetRows(0)->GetWidth(), w0, 1e-9);
  EXPECT_NEAR(t->GetRows(1)->GetWidth(), w1, 1e-9);
  t->InsertRow(t->GetCells(0, 1), false);
  EXPECT_EQ(t->Count(), 3);
  EXPECT_EQ(t->GetRows(2)->Count(), 3);
  t->DeleteRow(0);
  EXPECT_EQ(t->Count(), 2);
  // The last row had index 2 and must be renumbered once row 0 is gone.
  EXPECT_EQ(t->GetRows(1)->FIndex, 1);
}

TEST_F(TablesTest, ParagraphWalkThroughNestedTable)
{
  // before | [ a1 | [ n1 | n2 ] x ] [ b ] / [ c | d ] | after
  Paras.AppendPara(u"before");
  TQELTable* t = Paras.AddTable(2, 2);
  SetCellText(t->GetCells(0, 0), u"a1");
  TQELLogParas* cellB = t->GetCells(1, 0)->GetParas();
  // A new cell has a paragraph already; clearing it makes the nested table the first item in the
  // cell.
  cellB->Clear();
  TQELTable* inner = cellB->AddTable(2, 1);
  SetCellText(inner->GetCells(0, 0), u"n1");
  SetCellText(inner->GetCells(1, 0), u"n2");
  cellB->AppendPara(u"x");
  SetCellText(t->GetCells(0, 1), u"c");
  SetCellText(t->GetCells(1, 1), u"d");
  Paras.AppendPara(u"after");
  // The count is kept on the outer table. The nested table is at level 2, and RootParas climbs
  // from its cell through both tables to the outermost container.
  EXPECT_EQ(t->FNestedCount, 1);
  EXPECT_EQ(inner->Level(), 2);
  EXPECT_EQ(static_cast<TQELLogParas*>(inner->GetCells(0, 0)->GetParas())->RootParas(), &Paras);

  const std::u16string order[] = {u"before", u"a1", u"n1", u"n2", u"x", u"c", u"d", u"after"};
  std::vector<std::u16string> forward, backward;
  // The limit of 20 ends the loop if the links ever form a ring; the size checks below then fail
  // instead of the test hanging. Last and Prev must give the exact mirror of the forward order.
  for (TQELLogPara* p = Paras.First(); p && forward.size() < 20; p = p->Next()) forward.push_back(p->GetText());
  for (TQELLogPara* p = Paras.Last(); p && backward.size() < 20; p = p->Prev()) backward.push_back(p->GetText());
  ASSERT_EQ(forward.size(), std::size(order));
  ASSERT_EQ(backward.size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(forward[i], order[i]);
    EXPECT_EQ(backward[std::size(order) - 1 - i], order[i]);
  }

  // Whole-container formatting and combining reach the nested table.
  TQELCHPX bold(Doc.Root.FMasterCHP);
  EXPECT_NO_THROW(Paras.FormatAll(&bold));
  EXPECT_NO_THROW(Paras.CombineCharRuns());

  // Copies keep the structure.
  TQELLogParas copy(&Doc.Root, nullptr);
  copy.Assign(&Paras, true);
  EXPECT_EQ(copy.GetFileText(), Paras.GetFileText());
  copy.Validate();
  EXPECT_EQ(copy.Count(), 3);
}

}  // namespace

namespace {

class NotesTest : public TablesTest {};

TEST_F(NotesTest, NoteLimitsFootnotesAndEndnotes)
{
  // intro | [fn1] a | b | [en1] c | [fn2] d
  Paras.SetFileText(u"intro\ra\rb\rc\rd");
  // InsertFootnote(0) puts the mark in front of a; the other two calls append theirs behind the
  // text.
  Paras.GetParas(1)->GetCharRuns()->InsertFootnote(0);
  Paras.GetParas(3)->GetCharRuns()->AddEndnote();
  Paras.GetParas(4)->GetCharRuns()->AddFootnote();
  TQELFootnotesList notes(false), endnotes(true);
  TQELFootnoteItem* f1 = notes.Add();
  f1->SetFNotePara(Paras.GetParas(1));
  f1->FFileId = 5;
  TQELFootnoteItem* f2 = notes.Add();
  f2->SetFNotePara(Paras.GetParas(4));
  EXPECT_EQ(notes.FLastAdded, f2);
  // Limits are worked out after both notes know their paragraph, because a note reaches up to the
  // paragraph before the next mark of its kind: the first covers 0 to 3, the second 4 alone.
  f1->CalcLimits();
  f2->CalcLimits();
  EXPECT_EQ(f1->FStartPara, Paras.GetParas(0));  // text before the first mark belongs to it
  EXPECT_EQ(f1->FEndPara, Paras.GetParas(3));   // endnote marks do not bound footnotes
  EXPECT_EQ(f2->FStartPara, Paras.GetParas(4));
  EXPECT_EQ(f2->FEndPara, Paras.GetParas(4));
  // The paragraphs' texts are run together without breaks, and the marks add nothing.
  EXPECT_EQ(f1->GetPlainText(), u"introabc");

  TQELFootnoteItem* e1 = endnotes.Add();
  e1->SetFNotePara(Paras.GetParas(3));
  e1->CalcLimits();
  EXPECT_EQ(e1->FStartPara, Paras.GetParas(0));  // first endnote
  EXPECT_EQ(e1->FEndPara, Paras.GetParas(4));

  EXPECT_EQ(notes.FindByFileId(5), f1);
  EXPECT_EQ(notes.FindByFileId(99), nullptr);
  notes.Reindex();
  EXPECT_EQ(f2->FIndex, 1);
  EXPECT_EQ(notes.FirstPara(), Paras.GetParas(0));
}

TEST_F(NotesTest, FieldRangeTextKeepsFormat)
{
  Paras.SetFileText(u"x");
  TQELLogPara* p = Paras.GetParas(0);
  TQELCharRuns* runs = p->GetCharRuns();
  TQELCharRunLinked* m1 = runs->AddLinked(nullptr, nullptr, acrltBookmark);
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  runs->Add(&bold)->SetText(u"old");
  runs->Add()->SetText(u"more");
  TQELCharRunLinked* m2 = runs->AddLinked(nullptr, nullptr, acrltBookmark);
  runs->Add()->SetText(u"tail");
  TQELFieldSelectionImpl sel;
  // The marks bound the range from outside and are not part of it. With no last run set the range
  // is open and yields an empty text.
  sel.FFirstRun = m1;
  sel.FFirstPara = p;
  EXPECT_EQ(sel.GetPlainText(), u"");  // open range
  sel.FLastRun = m2;
  sel.FLastPara = p;
  EXPECT_TRUE(sel.IsRange());
  EXPECT_TRUE(sel.SamePara());
  EXPECT_EQ(sel.GetPlainText(), u"oldmore");
  // The bold and the plain run are replaced by one run that takes the first one's format. It is
  // looked up next to m1 again, since pointers to the old runs cannot be relied on.
  sel.SetPlainText(u"new");
  EXPECT_EQ(p->GetText(), u"xnewtail");
  TQELCharRun* nr = runs->GetItems(m1->GetIndex() + 1);
  EXPECT_EQ(nr->GetRawText(), u"new");
  ASSERT_NE(nr->GetCHPX(), nullptr);
  EXPECT_TRUE(nr->GetCHPX()->GetBold());
}

TEST_F(NotesTest, Walkers)
{
  Paras.AppendPara(u"a");
  TQELTable* t = Paras.AddTable(2, 1);
  t->GetCells(0, 0)->GetParas()->SetFileText(u"b");
  t->GetCells(1, 0)->GetParas()->SetFileText(u"c");
  Paras.AppendPara(u"d");
  std::u16string trace;
  TQELLogParasIterator it;
  it.FParaEvent = [&](TObject* O) { trace += u"P" + static_cast<TQELLogPara*>(O)->GetText(); };
  it.FTableEvent = [&](TObject*) { trace += u"T"; };
  it.FCellEvent = [&](TObject*) { trace += u"C"; };
  it.Iterate(&Paras);
  // P stands for a paragraph with its text, T for a table and C for a cell. A table is reported
  // before its cells and a cell before its paragraphs.
  EXPECT_EQ(trace, u"PaTCPbCPcPd");

  TQELCharRunIterator runs(&Paras);
  std::u16string seen;
  int changes = 0;
  // The iterator already stands on the first run when made, so the body comes before the first
  // step; a while loop would skip a. The change flag is true on arrival in each paragraph, the
  // first included, which gives 4.
  do {
    if (runs.GetCurrCharRun()) seen += runs.GetCurrCharRun()->GetRawText();
    changes += runs.GetParaChanged();
  } while (runs.IterateNext());
  EXPECT_EQ(seen, u"abcd");
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(runs.GetCurrCharRun(), nullptr);
  // The forward walk left the iterator without a run, so it is placed on the last one before
  // walking back.
  runs.BeginIterate(Paras.Last(), Paras.Last()->CRLast());
  seen.clear();
  do seen += runs.GetCurrCharRun()->GetRawText();
  while (runs.IteratePrev());
  EXPECT_EQ(seen, u"dcba");

  TQELTableStack st;
  st.Push(t);
  EXPECT_EQ(st.Peek(), t);
  EXPECT_EQ(st.Pop(), t);
  EXPECT_EQ(st.Pop(), nullptr);
}

}  // namespace

namespace {

class BuildersTest : public TablesTest {
 protected:
  TQELErrorManager Errors;
  BuildersTest() { Doc.Root.FErrors = &Errors; }
  ~BuildersTest() override
  {
    // Errors is a member of this class and dies before the base's Paras and Doc. The paragraphs
    // are cleared while it still exists, and then the root's pointer to it is taken away.
    Paras.Clear();
    Doc.Root.FErrors = nullptr;
  }
};

TEST_F(BuildersTest, BookmarksAndDuplicateName)
{
  Paras.SetFileText(u"hello world");
  TQELLogPara* p = Paras.GetParas(0);
  TQELBookmark* bm = InsertBookmark(p, 7, u"Mark", u"big ");
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(p->GetText(), u"hello big world");
  EXPECT_EQ(bm->GetSelection()->GetPlainText(), u"big ");
  EXPECT_EQ(Doc.Bookmarks.Find(u"mark"), bm);  // names ignore case

  const std::u16string before = p->GetText();
  const int32_t runs = p->Count();
  // The name differs from Mark by case alone. A refused duplicate must change nothing, so text and
  // run count stay as they were and one error is recorded.
  EXPECT_EQ(AppendBookmark(p, u"MARK"), nullptr);
  EXPECT_EQ(Errors.GetErrorCount(), 1);
  EXPECT_NE(Errors.GetText().GetText().find(u"MARK"), std::u16string::npos) << "duplicate name reported";
  TStringList dup;
  Errors.GetTexts(dup, 4100, 4100);
  ASSERT_EQ(dup.Count(), 1) << "reported as error 4100";
  EXPECT_EQ(dup[0], u"Duplicate bookmark name \"MARK\"");
  EXPECT_EQ(p->GetText(), before);
  EXPECT_EQ(p->Count(), runs);

  // An appended bookmark has a start but no end until EndBookmark, which may close it in another
  // paragraph.
  TQELBookmark* open = AppendBookmark(p, u"Open");
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->GetSelection()->IsRange());
  Paras.AppendPara(u"next");
  EndBookmark(Paras.GetParas(1), open);
  EXPECT_TRUE(open->GetSelection()->IsRange());
  EXPECT_FALSE(open->GetSelection()->SamePara());
}

TEST_F(BuildersTest, FormFieldTexts)
{
  Paras.SetFileText(u"");
  TQELLogPara* p = Paras.GetParas(0);
  struct Case {
    int32_t Default;
    const char16_t* Text;
  } combos[] = {{-1, u"    "}, {1, u"two"}, {5, u"    "}};
  // The default is an index from 0 into the values: 1 picks two, while -1 and 5 pick nothing and
  // show four blanks.
  for (const Case& c : combos) {
    p->ClearText();
    TQELComplexField* f = AppendFormFieldComboBox(p, nullptr, u"Pick", u"one,two,three", c.Default);
    EXPECT_EQ(f->GetType(), acftFormList);
    EXPECT_EQ(f->GetAsComboBox()->FValues->Count(), 3);
    EXPECT_EQ(p->GetText(), c.Text);
    EXPECT_EQ(f->GetSelection()->GetPlainText(), c.Text);
  }
  p->ClearText();
  TQELComplexField* t = AppendFormFieldText(p, nullptr, u"Name", 20, u"");
  EXPECT_EQ(p->GetText(), u"    ");
  EXPECT_EQ(t->GetAsText()->FMaxLength, 20);
  TQELComplexField* t2 = AppendFormFieldText(p, nullptr, u"City", 0, u"Oslo");
  EXPECT_EQ(t2->GetSelection()->GetPlainText(), u"Oslo");
  TQELComplexField* cb = AppendFormFieldCheckBox(p, nullptr, u"Ok", true);
  EXPECT_TRUE(cb->GetAsCheckBox()->FChecked);
  EXPECT_TRUE(cb->GetAsCheckBox()->FDefault);
  EXPECT_EQ(p->GetText(), u"    Oslo    ");
}

TEST_F(BuildersTest, SearchCaseAndWholeWords)
{
  // The matches for ab start at 2 in xab, at 9, at 12 in abc and at 16 in AB. Matching case drops
  // 16, whole words drop 2 and 12, and both together leave 9.
  Paras.SetFileText(u"xab cat ab abc AB");
  TQELLogPara* p = Paras.GetParas(0);
  struct Case {
    TQELFindTextOptions Options;
    std::vector<int32_t> Hits;
  } cases[] = {
      {{}, {2, 9, 12, 16}},
      {{aftoMatchCase}, {2, 9, 12}},
      {{aftoWholeWordsOnly}, {9, 16}},
      {{aftoMatchCase, aftoWholeWordsOnly}, {9}},
  };
  for (const Case& c : cases) {
    BeginFindText(p, u"ab", 1, c.Options);
    std::vector<int32_t> hits;
    int32_t at = 0;
    while (FindTextNext(p, at) && hits.size() < 10) hits.push_back(at);
    // The position returns to 0 once no hit is left; the limit of 10 above stops a search that
    // fails to advance.
    EXPECT_EQ(at, 0);
    EXPECT_EQ(hits, c.Hits);
    EndFindText(p);
  }
  // The text changes under a running search: the source is taken again.
  BeginFindText(p, u"CAT", 1, {});
  // The search began on the old text, where cat was at 5. Finding it at 1 shows that the inserted
  // text is searched.
  p->InsertText(u"cat ", 1);
  int32_t at = 0;
  ASSERT_TRUE(FindTextNext(p, at));
  EXPECT_EQ(at, 1);
  EndFindText(p);
  EXPECT_THROW(BeginFindText(p, u"a?", 1, {aftoWildcards}), QELException);
}

}  // namespace

namespace {

class PositionsTest : public TablesTest {
 protected:
  // p0 | p1 | p2 | T3 [ [a | b [c] ] / [d | e] ] | p4 ; b holds nested table N [c | c2]
  TQELTable* T = nullptr;
  TQELTable* N = nullptr;
  // Tests call this themselves, because some need plain text and leave T and N null. The cell in
  // column 1, row 0 ends up with three items: b at 0, the nested table at 1 and b2 at 2.
  void Build()
  {
    Paras.SetFileText(u"zero\rone\rtwo");
    T = Paras.AddTable(2, 2);
    T->GetCells(0, 0)->GetParas()->SetFileText(u"a");
    TQELLogParas* b = T->GetCells(1, 0)->GetParas();
    b->SetFileText(u"b");
    N = b->AddTable(2, 1);
    N->GetCells(0, 0)->GetParas()->SetFileText(u"c");
    N->GetCells(1, 0)->GetParas()->SetFileText(u"c2");
    b->AppendPara(u"b2");
    T->GetCells(0, 1)->GetParas()->SetFileText(u"d");
    T->GetCells(1, 1)->GetParas()->SetFileText(u"e");
    Paras.AppendPara(u"four");
  }
  static TQELLogPara* P(TQELTableCell* C, int32_t I = 0) { return C->GetParas()->GetParas(I); }
};

TEST_F(PositionsTest, CompareTable)
{
  Build();
  // A positive result means this position lies before the other. In one paragraph it is the
  // distance in characters, 4 - 1 = 3; across items of one container it is the distance in items,
  // so a cell of the table at item 3 against paragraph 1 gives -2. Between cells 1 or -1 is
  // expected. A nested cell is judged by the outer cell around it when the other position is in a
  // different outer cell.
  struct Case {
    const char* Name;
    TQELLogPara* This;
    int32_t ThisCP;
    TQELLogPara* Other;
    int32_t OtherCP;
    int32_t Result;
    TQELPosCompareResult Kind;
  } cases[] = {
      {"same para", Paras.GetParas(0), 1, Paras.GetParas(0), 4, 3, apcrParaInSameParas},
      {"same para reversed", Paras.GetParas(0), 4, Paras.GetParas(0), 1, -3, apcrParaInSameParas},
      {"paras", Paras.GetParas(0), 1, Paras.GetParas(2), 1, 2, apcrParaInSameParas},
      {"root para vs table", P(T->GetCells(0, 0)), 1, Paras.GetParas(1), 1, -2, apcrTableAndRootPara},
      {"table vs root para", Paras.GetParas(4), 1, P(T->GetCells(0, 0)), 1, -1, apcrRootParasAndTable},
      {"cells of one table", P(T->GetCells(0, 0)), 1, P(T->GetCells(1, 0)), 1, 1, apcrDifferentCells},
      {"rows of one table", P(T->GetCells(1, 1)), 1, P(T->GetCells(0, 0)), 1, -1, apcrDifferentCells},
      {"nested vs other outer cell", P(N->GetCells(0, 0)), 1, P(T->GetCells(0, 1)), 1, 1, apcrDifferentCells},
      {"para before nested table", P(T->GetCells(1, 0), 0), 1, P(N->GetCells(1, 0)), 1, 1,
       apcrParaAndCellInSameCell},
      {"nested table vs para in its cell", P(N->GetCells(1, 0)), 1, P(T->GetCells(1, 0), 2), 1, 1,
       apcrCellAndParaInSameCell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELLogPos a(c.This, c.ThisCP), b(c.Other, c.OtherCP);
    TQELPosCompareData d;
    EXPECT_EQ(a.Compare(&b, &d), c.Result);
    EXPECT_EQ(d.CompareRes, c.Kind);
    EXPECT_EQ(a.Less(&b), c.Result > 0);
    EXPECT_EQ(b.Greater(&a), c.Result > 0);
  }
  TQELLogPos x(Paras.GetParas(0), 2), y(Paras.GetParas(0), 2), none;
  EXPECT_TRUE(x.Equal(&y));
  EXPECT_FALSE(x.Equal(&none));
  // Positions start at 1, so 0 is refused both by the setter and by Assign.
  EXPECT_THROW(x.SetCharPos(0), QELException);
  EXPECT_THROW(x.Assign(static_cast<TQELLogParaItem*>(Paras.GetParas(0)), 0), QELException);
}

TEST_F(PositionsTest, MovesIntoTablesAndAcrossParagraphs)
{
  Build();
  TQELLogPos pos(Paras.GetParas(1), 3);
  // Position 4 is the paragraph end of one. The next step crosses into two at position 1 and
  // raises FParaChanged.
  pos.MovePosNext();
  EXPECT_EQ(pos.FCharPos, 4);
  pos.MovePosNext();
  EXPECT_EQ(pos.FPara, Paras.GetParas(2));
  EXPECT_EQ(pos.FCharPos, 1);
  EXPECT_TRUE(pos.FParaChanged);
  // At the end of the paragraph before a table: the step into it is read
  // by the caret as position 2 on the same paragraph.
  pos.MoveEndOfPara();
  pos.MovePosNext();
  EXPECT_EQ(pos.FPara, Paras.GetParas(2));
  EXPECT_EQ(pos.FCharPos, 2);
  // Inside the table the walk follows reading order into the nested table.
  TQELLogPos cell(P(T->GetCells(1, 0)), 2);
  // Position 2 is the end of b, so one step enters the nested table's first cell, and one step
  // back returns to the same place.
  cell.MovePosNext();
  EXPECT_EQ(cell.FPara, P(N->GetCells(0, 0)));
  cell.MovePosPrev();
  EXPECT_EQ(cell.FPara, P(T->GetCells(1, 0)));
  EXPECT_EQ(cell.FCharPos, 2);
  // Before a table at top level, stepping back from the paragraph after it stays.
  TQELLogPos after(Paras.GetParas(4), 1);
  after.MovePosPrev();
  EXPECT_EQ(after.FPara, Paras.GetParas(4));
  EXPECT_EQ(after.FCharPos, 1);
  // Last paragraph end: nothing.
  TQELLogPos end;
  end.AssignEnd(Paras.GetParas(4));
  end.MovePosNext();
  EXPECT_EQ(end.FPara, Paras.GetParas(4));
  EXPECT_EQ(end.FCharPos, 5);
  TQELLogPos far(Paras.GetParas(0), 99);
  // The word zero has four characters, so 99 is pulled back to its end, 5.
  far.SetWithinLimits();
  EXPECT_EQ(far.FCharPos, 5);
}

TEST_F(PositionsTest, WordMoves)
{
  Paras.SetFileText(u"one two, three\rfour");
  TQELLogPos pos(Paras.GetParas(0), 1);
  ASSERT_TRUE(pos.MoveWordNext());
  EXPECT_EQ(pos.FCharPos, 5);
  // A word step goes to the start of a word and passes the comma and the blank, from 5 to 10.
  // MoveWordEnd from there gives 15, the place after three. With no word left in the direction the
  // moves answer false.
  ASSERT_TRUE(pos.MoveWordNext());
  EXPECT_EQ(pos.FCharPos, 10);
  EXPECT_TRUE(pos.MoveWordEnd());
  EXPECT_EQ(pos.FCharPos, 15);
  ASSERT_TRUE(pos.MoveWordPrev());
  EXPECT_EQ(pos.FCharPos, 10);
  ASSERT_TRUE(pos.MoveWordPrev());
  EXPECT_EQ(pos.FCharPos, 5);
  TQELLogPos first(Paras.GetParas(0), 1);
  EXPECT_FALSE(first.MoveWordPrev());
  TQELLogPos last;
  last.AssignEnd(Paras.GetParas(1));
  EXPECT_FALSE(last.MoveWordNext());
}

TEST_F(PositionsTest, EditFieldMoves)
{
  TQELErrorManager errors;
  Paras.SetFileText(u"fixed ");
  TQELLogPara* p = Paras.GetParas(0);
  // Read-only runs on both sides leave the form field as the single editable stretch, so a move
  // from either end has to land on it.
  p->GetItems(0)->SetReadOnly(true);
  TQELComplexField* f = AppendFormFieldText(p, nullptr, u"Name", 0, u"Ann");
  ASSERT_NE(f, nullptr);
  p->AppendPlainText(u" more");
  p->GetItems(p->Count() - 1)->SetReadOnly(true);
  TQELLogPos pos(p, 1);
  ASSERT_TRUE(pos.MoveEditNext());
  EXPECT_EQ(pos.FCharPos, 7);  // the form field's begin mark, after "fixed "
  const int32_t begin = pos.FCharPos;
  TQELLogPos endPos;
  endPos.AssignEnd(p);
  EXPECT_TRUE(endPos.MoveEditPrev());
  EXPECT_EQ(endPos.FCharPos, begin);
  TQELLogPos tail(p, p->EndOfParaPos() - 1);
  EXPECT_FALSE(tail.MoveEditNext());
  EXPECT_EQ(tail.FPara, p);
}

}  // namespace

namespace {

TEST_F(TablesTest, PasteFragmentWithTables)
{
  // A fragment ending with a table inserts exactly one copy of it.
  TQELLogParas frag(&Doc.Root, nullptr);
  frag.SetFileText(u"X");
  frag.GetParas(0)->FPilcrow = true;
  TQELTable* src = frag.AddTable(2, 1);
  src->GetCells(0, 0)->GetParas()->SetFileText(u"c1");
  src->GetCells(0, 0)->GetParas()->GetParas(0)->FPilcrow = true;
  Paras.SetFileText(u"abcd");
  TQELLogPos start(Paras.GetParas(0), 1);
  Paras.Insert(&start, &frag);
  int tables = 0;
  for (int32_t i = 0; i < Paras.Count(); ++i) tables += Paras.GetItems(i)->Type_() == alptTable;
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(Paras.GetFileText(), u"X\r\n\r\n\tc1\r\n\t\r\n\r\nabcd\r\n");

  // A table in the middle of the fragment lands between the pasted paragraphs.
  TQELLogParas mid(&Doc.Root, nullptr);
  mid.SetFileText(u"P");
  mid.GetParas(0)->FPilcrow = true;
  mid.AddTable(1, 1)->GetCells(0, 0)->GetParas()->SetFileText(u"t");
  mid.AppendPara(u"Q")->FPilcrow = true;
  Paras.SetFileText(u"end");
  TQELLogPos at(Paras.GetParas(0), 1);
  Paras.Insert(&at, &mid);
  EXPECT_EQ(Paras.GetFileText(), u"P\r\n\r\n\tt\r\n\r\nQ\r\nend\r\n");

  // Revisions reach cell paragraphs.
  TQELRevisionData rev;
  rev.FRevType = artInsert;
  Paras.ApplyRevision(&rev);
  // GetTables takes the item index, not a count of tables: P is 0, the table 1, Q 2 and end 3.
  TQELLogPara* cellPara = Paras.GetTables(1)->GetCells(0, 0)->GetParas()->GetParas(0);
  ASSERT_NE(cellPara->GetItems(0)->GetRevision(), nullptr);
  EXPECT_EQ(cellPara->GetItems(0)->GetRevision()->FRevType, artInsert);
}

}  // namespace

namespace {

TEST_F(TablesTest, StringsAndMarkersInCells)
{
  TStringList lines;
  lines.Add(u"one");
  lines.Add(u"t\x07wo");  // field and bell controls are cleaned
  Paras.SetStrings(lines);
  TQELTable* t = Paras.AddTable(1, 1);
  t->GetCells(0, 0)->GetParas()->GetParas(0)->GetCharRuns()->AddMarker(42);
  TStringList out;
  Paras.GetStrings(out);
  ASSERT_EQ(out.Count(), 2);
  EXPECT_EQ(out.GetStrings(1), u"two");
  TQELLogPara* p = nullptr;
  TQELCharRun* cr = nullptr;
  // The search goes into table cells and returns the paragraph and the run through p and cr.
  ASSERT_TRUE(Paras.FindMarker(0, 42, p, cr));
  EXPECT_EQ(p, t->GetCells(0, 0)->GetParas()->GetParas(0));
  EXPECT_FALSE(Paras.FindMarker(0, 7, p, cr));
}

}  // namespace

namespace {

class NumberingTest : public TablesTest {
 protected:
  TQELNumberings Numberings;
  NumberingTest() { Doc.Root.FNumberings = &Numberings; }
  ~NumberingTest() override
  {
    // Paragraphs point to numbering levels, so they go first, while Numberings, a member of this
    // class, still exists.
    Paras.Clear();
    Doc.Root.FNumberings = nullptr;
  }
};

TEST_F(NumberingTest, NewParagraphsContinueOrLeaveLists)
{
  Paras.SetFileText(u"first");
  TQELLogPara* p = Paras.GetParas(0);
  BeginBullet(p);
  ASSERT_NE(p->GetPAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Paras.FAutoNumbering, anstBullet);
  // BeginBullet also leaves a mode on the container, and while it is on a new paragraph takes over
  // the list of the one before.
  TQELLogPara* q = Paras.AppendPara();
  EXPECT_EQ(q->GetPAPX()->GetNumbering(), p->GetPAPX()->GetNumbering());  // same list, same level

  EndBulletNumbering(q);
  EXPECT_EQ(Paras.FAutoNumbering, anstNone);
  EXPECT_EQ(q->GetPAPX()->GetNumbering(), nullptr);
  // Auto numbering off: a paragraph after a list item leaves the list.
  TQELLogPara* r = Paras.Insert(1);
  EXPECT_EQ(r->GetPAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(r->GetPAPX()->GetIndentLeft(), 0);

  // Without a bullet style the level's text is empty. The list ended earlier is not taken up
  // again, so s gets a level of its own.
  Paras.FBulletStyle = ablsNone;
  TQELLogPara* s = Paras.AppendPara(u"s");
  BeginBullet(s);
  auto* lvl = static_cast<TQELNumbering*>(s->GetPAPX()->GetNumbering());
  ASSERT_NE(lvl, nullptr);
  EXPECT_EQ(lvl->FText, u"");
  EXPECT_NE(lvl, p->GetPAPX()->GetNumbering());  // a new list
}

}  // namespace

namespace {

class ContainerExtrasTest : public TablesTest {
 protected:
  static std::u16string Runs(const TQELLogPara* P) { return RunTexts(P); }
  static std::u16string Texts(const TQELLogParas& AParas) { return ParaTexts(AParas); }
  TQELErrorManager Errors;
  TQELNumberings Numberings;
  ContainerExtrasTest()
  {
    Doc.Root.FErrors = &Errors;
    Doc.Root.FNumberings = &Numberings;
  }
  ~ContainerExtrasTest() override
  {
    // Paragraphs go first, then the two pointers to members that are destroyed ahead of the base's
    // Paras and Doc.
    Paras.Clear();
    Doc.Root.FErrors = nullptr;
    Doc.Root.FNumberings = nullptr;
  }
};

TEST_F(ContainerExtrasTest, BulletsAndContentsLines)
{
  TQELPAPX papx(Doc.Root.FMasterPAP);
  papx.SetSpaceAfter(3);
  // The level argument counts from 1 and the store from 0, so level 2 is entry 1. The left indent
  // comes from the level, while the space of 3 after the paragraph comes from papx.
  TQELLogPara* b = Paras.AddBullet(&Numberings, &papx, 2);
  auto* lvl = static_cast<TQELNumbering*>(b->GetPAPX()->GetNumbering());
  ASSERT_NE(lvl, nullptr);
  EXPECT_EQ(lvl, Numberings.AddOrGet(1));
  EXPECT_DOUBLE_EQ(b->GetPAPX()->GetIndentLeft(), lvl->FPAPX->GetIndentLeft());  // the level's indent
  EXPECT_DOUBLE_EQ(b->GetPAPX()->GetIndentHanging(), 0);
  EXPECT_DOUBLE_EQ(b->GetPAPX()->GetSpaceAfter(), 3);
  // A level outside the nine a list has: a plain paragraph.
  EXPECT_EQ(Paras.AddBullet(&Numberings, nullptr, 10)->GetPAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Paras.AddBullet(nullptr, nullptr, 1)->GetPAPX()->GetNumbering(), nullptr);

  TQELParaStyle* toc = Doc.Styles.AddPara(u"TOC1");
  TQELParaStyle* heading = Doc.Styles.AddPara(u"Heading1");
  TQELParaStyle* normal = Doc.Styles.AddPara(u"Normal");
  TQELLogPara* line = Paras.AddTOCItem(toc, u"Intro");
  EXPECT_EQ(line->GetPAPX()->GetStyle(), toc);
  EXPECT_EQ(line->GetFileText(), u"Intro\t0");
  const int32_t before = Paras.Count();
  // The call adds a heading and a paragraph after it, hence two more. The heading text is enclosed
  // by a new bookmark.
  TQELLogPara* next = Paras.AddTOCReference(line, heading, u"Intro");
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(Paras.Count(), before + 2);
  TQELLogPara* head = Paras.GetParas(before);
  EXPECT_EQ(head->GetPAPX()->GetStyle(), heading);
  EXPECT_EQ(head->GetText(), u"Intro");
  ASSERT_EQ(Doc.Bookmarks.Count(), 1);
  EXPECT_EQ(Doc.Bookmarks.GetItems(0)->GetSelection()->GetPlainText(), u"Intro");
  EXPECT_EQ(next->GetPAPX()->GetStyle(), toc);  // the style of the paragraph that was last
  // Without a styled last paragraph the following one is "Normal"; a
  // paragraph without a page reference adds nothing.
  TQELLogParas other(&Doc.Root, nullptr);
  other.AppendPara(u"plain");
  EXPECT_EQ(other.AddTOCReference(other.GetParas(0), heading, u"x"), nullptr);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.AddTOCReference(line, heading, u"Again")->GetPAPX()->GetStyle(), normal);
  EXPECT_EQ(Errors.GetErrorCount(), 1);  // the second heading reuses the bookmark name
  other.Clear();
}

TEST_F(ContainerExtrasTest, ToggleFormat)
{
  Paras.SetFileText(u"abc def");
  TQELLogPos a(Paras.GetParas(0), 1), b(Paras.GetParas(0), 4);
  // Looks the format up by position on each call, since toggling can split and join runs and a
  // kept pointer could go stale.
  auto chpx = [&](int32_t CP) { return Paras.GetParas(0)->CHPXAtPos(CP); };
  Paras.ToggleFormat(zociUnderline, &a, &b);
  ASSERT_NE(chpx(1), nullptr);
  EXPECT_EQ(chpx(1)->GetUnderline(), zocuSingle);
  EXPECT_EQ(chpx(5), nullptr);  // outside the range
  Paras.ToggleFormat(zociUnderline, &a, &b);
  // Switching off may drop the format record or set the value to none; both count as no underline.
  EXPECT_TRUE(chpx(1) == nullptr || chpx(1)->GetUnderline() == zocuNone);
  Paras.ToggleFormat(zociBold, &a, &b);
  ASSERT_NE(chpx(2), nullptr);
  EXPECT_TRUE(chpx(2)->GetBold());
  Paras.ToggleFormat(zociBold, &a, &b);
  EXPECT_FALSE(chpx(2)->GetBold());
  const std::u16string runs = Runs(Paras.GetParas(0));
  Paras.ToggleFormat(zociSize, &a, &b);  // not a switch: nothing changes
  EXPECT_EQ(Runs(Paras.GetParas(0)), runs);
  EXPECT_FALSE(chpx(2)->GetBold());
}

TEST_F(ContainerExtrasTest, LookupsOfGraphicsAndWatermarks)
{
  Paras.SetFileText(u"top");
  TQELTable* t = Paras.AddTable(2, 2);
  TQELTable* n = t->GetCells(1, 1)->GetParas()->AddTable(1, 1);
  TQELLogPara* deep = n->GetCells(0, 0)->GetParas()->GetParas(0);
  deep->SetPlainText(u"ab");
  TQELCharRunGraphic* g = deep->GetCharRuns()->InsertGraphic(std::make_unique<TQELGraphicRectangle>(), 1);
  TQELGraphicRectangle other;
  TQELLogPos at;
  ASSERT_TRUE(Paras.FindGraphic(g->GetGraphic(), &at));
  EXPECT_EQ(at.FPara, deep);
  // The letters a and b take positions 1 and 2, so the graphic behind them is at 3. The match is
  // by object: another rectangle that is not in the text is not found.
  EXPECT_EQ(at.FCharPos, 3);
  EXPECT_FALSE(Paras.FindGraphic(&other, &at));

  EXPECT_EQ(Paras.FindWatermark(), nullptr);
  auto cellMark = std::make_unique<TQELGraphicShape>(static_cast<TQELShapeType*>(nullptr));
  cellMark->FIsWatermark = true;
  t->GetCells(0, 0)->GetParas()->GetParas(0)->AddGraphic(std::move(cellMark));
  EXPECT_EQ(Paras.FindWatermark(), nullptr);  // only top-level paragraphs count
  auto mark = std::make_unique<TQELGraphicShape>(static_cast<TQELShapeType*>(nullptr));
  mark->FIsWatermark = true;
  TQELGraphicObj* m = Paras.AppendPara(u"after")->AddGraphic(std::move(mark));
  EXPECT_EQ(Paras.FindWatermark(), m);
}

TEST_F(ContainerExtrasTest, InsertingCopiesAndRuns)
{
  Paras.SetFileText(u"one\rfour");
  TQELLogParas src(&Doc.Root, nullptr);
  src.SetFileText(u"two\rthree");
  // Copies go in front of item 1 and the source keeps its paragraphs. A source that holds a table
  // is refused.
  Paras.Insert(1, &src);
  EXPECT_EQ(Texts(Paras), u"<one><two><three><four>");
  EXPECT_EQ(Texts(src), u"<two><three>");
  src.AddTable(1, 1);
  EXPECT_THROW(Paras.Insert(0, &src), QELException);

  TQELCharRuns runs(&Doc.Root);
  runs.Add()->SetText(u"moved");
  runs.AddTab();
  int dirty = 0;
  Paras.FDirtyParaEvent = [&](TQELLogPara*) { ++dirty; };
  // Unlike Insert, this takes the runs themselves: the source list ends up empty and the runs'
  // parent is now the new paragraph's list.
  TQELLogPara* p = Paras._Insert(0, &runs);
  Paras.FDirtyParaEvent = nullptr;
  EXPECT_EQ(runs.Count(), 0);
  EXPECT_EQ(p->GetFileText(), u"moved\t");
  EXPECT_EQ(p->GetItems(1)->GetParent(), p->GetCharRuns());
  EXPECT_GE(dirty, 1);
  EXPECT_THROW(Paras._Insert(99, &runs), std::exception);
}

TEST_F(ContainerExtrasTest, EndsSpacesAndSettings)
{
  TQELTableStyle* grid = Doc.Styles.AddTable(u"TableGrid", u"Table Grid");
  TQELTable* first = Paras.AddTable(1, 1);
  EXPECT_EQ(first->GetTAPX()->GetStyle(), grid);
  first->GetCells(0, 0)->GetParas()->SetFileText(u"in");
  Paras.AppendPara(u"mid");
  TQELTable* last = Paras.AddTable(2, 1);
  last->GetCells(1, 0)->GetParas()->SetFileText(u"end");
  // The container's own ends are tables here, so both calls have to go down into the cells, the
  // first and the last.
  EXPECT_EQ(Paras._FirstPara()->GetText(), u"in");
  EXPECT_EQ(Paras._LastPara()->GetText(), u"end");

  // Space before / after: the styled value of an end paragraph with own
  // exceptions, else nothing.
  Paras.Clear();
  Paras.SetFileText(u"a\rb");
  EXPECT_DOUBLE_EQ(Paras.SpaceBefore(), 0);
  Paras.GetParas(0)->GetPAPX()->SetSpaceBefore(6);
  EXPECT_DOUBLE_EQ(Paras.SpaceBefore(), 6);
  EXPECT_DOUBLE_EQ(Paras.SpaceAfter(), 0);
  Paras.GetParas(1)->GetPAPX()->SetSpaceAfter(4);
  EXPECT_DOUBLE_EQ(Paras.SpaceAfter(), 4);

  Paras.GetParas(0)->GetRows()->FWidth = 120;
  Paras.AddTable(1, 1)->GetCells(0, 0)->SetWidth(300);
  // The wider of the paragraph row, 120, and the table, 300, decides.
  EXPECT_DOUBLE_EQ(Paras.PaginatedPixWidth(), 300);

  Paras.GetParas(0)->AppendTextUncond(nullptr, u"x");
  EXPECT_EQ(Paras.GetParas(0)->Count(), 2);
  // A start below 0 is taken as the first paragraph, and its two equal runs become one.
  Paras.CombineCharRuns(-5, 0);
  EXPECT_EQ(Paras.GetParas(0)->Count(), 1);

  Paras.SetPPIX(144);
  Paras.SetPPIY(72);
  // The setter writes to the shared root, so containers under the same root see the change.
  EXPECT_EQ(Doc.Root.FPPIX, 144);
  EXPECT_EQ(Paras.GetPPIY(), 72);
  Paras.SetInheritCHPX(false);
  EXPECT_FALSE(Doc.Root.FInheritCHPX);
  EXPECT_FALSE(Paras.GetInheritCHPX());
  Paras.SetInheritCHPX(true);
  bool called = false;
  Paras.SetDeleteCREvent([&](TObject*) { called = true; });
  Paras.GetDeleteCREvent()(nullptr);
  EXPECT_TRUE(called);
  // The handler refers to the local called, so it is taken out before the test ends.
  Paras.SetDeleteCREvent(nullptr);
  EXPECT_EQ(Paras.GetFDOP(), &Doc.DOP);
  EXPECT_EQ(Paras.GetMasterPAP(), Doc.Root.FMasterPAP);
}

}  // namespace
