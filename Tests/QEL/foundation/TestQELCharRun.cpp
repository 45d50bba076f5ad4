/*
 * Checks lists of character runs, the pieces of text, tabs, breaks, marks, fields and links that
 * make up a paragraph. Tests build a small list over a document fixture, edit it and read back
 * text, index, start position and use counts. Positions start at 1 and follow from the lengths of
 * the runs before, so an edit to one run shows in the runs after it. Marks and hyperlinks also
 * reach into lists held by the document, so those tests watch both sides. One test starts this
 * program again, because the contents counter lasts as long as the process.
 */
#include "QEL/foundation/QELCharRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "TestSupport.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// Doc must be declared before Runs: the list takes the address of Doc.Root, and members are
// destroyed in reverse order, so the list goes while its document still exists.
class CharRunTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TQELCharRuns Runs{&Doc.Root};

  // "ab", TAB, "cde"
  void MakeAbTabCde()
  {
    Runs.Add()->SetText(u"ab");
    Runs.AddTab();
    Runs.Add()->SetText(u"cde");
  }
};

TEST_F(CharRunTest, PositionsFollowTextLengths)
{
  MakeAbTabCde();
  EXPECT_EQ(Runs.GetItems(0)->GetStartPos(), 1);
  EXPECT_EQ(Runs.GetItems(1)->GetStartPos(), 3);
  EXPECT_EQ(Runs.GetItems(2)->GetStartPos(), 4);
  // One past the last character: "cde" starts at 4 and is 3 long, giving 7.
  EXPECT_EQ(Runs.EndOfParaPos(), 7);
  EXPECT_EQ(Runs.FindAbsolute(3, true), Runs.GetItems(1));
  // Position 7 lies behind the last character, yet with false it still finds the run that ends
  // there.
  EXPECT_EQ(Runs.FindAbsolute(7, false), Runs.GetItems(2));
  EXPECT_EQ(Runs.FindAbsolute(5, true), Runs.GetItems(2));
  // Text changes re-synchronise the following runs.
  Runs.GetItems(0)->SetText(u"abcd");
  // "abcd" fills 1 to 4 and the tab 5, so "cde" moves from 4 to 6.
  EXPECT_EQ(Runs.GetItems(2)->GetStartPos(), 6);
  // An update bracket renumbers once at its end.
  Runs.BeginUpdate();
  Runs.Insert(0)->SetRawText(u"xy");
  Runs.EndUpdate();
  // "xy" takes 1 and 2, "abcd" 3 to 6 and the tab 7, which puts "cde" at 8 with index 3.
  EXPECT_EQ(Runs.GetItems(3)->GetStartPos(), 8);
  EXPECT_EQ(Runs.GetItems(3)->GetIndex(), 3);
}

TEST_F(CharRunTest, FindAbsoluteStepsBackOverEmptyTextRuns)
{
  Runs.Add()->SetText(u"ab");
  Runs.Add();  // empty, at position 3
  TQELCharRun* cde = Runs.Add();
  cde->SetText(u"cde");
  // The empty run and "cde" both start at 3. The flag settles the tie: true gives the run whose
  // text begins there, false the empty run before it.
  EXPECT_EQ(Runs.FindAbsolute(3, true), cde);
  EXPECT_EQ(Runs.FindAbsolute(3, false), Runs.GetItems(1));
  TQELCharRuns empty(&Doc.Root);
  EXPECT_EQ(empty.FindAbsolute(1, false), nullptr);
  // A list without runs reports 0, not 1, although positions otherwise start at 1.
  EXPECT_EQ(empty.EndOfParaPos(), 0);
}

TEST_F(CharRunTest, SplitRules)
{
  Runs.Add()->SetText(u"xx");
  TQELCharRun* r = Runs.Add();
  r->SetText(u"abcd");  // positions 3..6
  // Splitting at the run's own start is allowed and moves the whole text to the right part, so r
  // is left empty and gets its text back below.
  auto right = Runs.Split(r, 3);
  EXPECT_EQ(r->GetText(), u"");
  EXPECT_EQ(right->GetText(), u"abcd");
  r->SetText(u"abcd");
  try {
    (void)Runs.Split(r, 7);
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Invalid pos in Split");
  }
  TQELCharRun* tab = Runs.AddTab();
  try {
    (void)Runs.Split(tab, tab->GetStartPos());
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Char run is atom");
  }
  TQELCharRun* copy = Runs.SplitAndInsert(r, 7);
  EXPECT_EQ(copy->GetIndex(), r->GetIndex() + 1);
  EXPECT_EQ(copy->GetText(), u"");
  // r still starts at 3, so position 4 leaves one character on the left: "a" stays and "bcd"
  // begins at 4.
  TQELCharRun* mid = Runs.SplitAndInsert(r, 4);
  EXPECT_EQ(r->GetText(), u"a");
  EXPECT_EQ(mid->GetText(), u"bcd");
  EXPECT_EQ(mid->GetStartPos(), 4);
}

TEST_F(CharRunTest, CombineRules)
{
  // The strict row puts a revision on the second run alone, the loose row puts one on both.
  struct Case {
    const char* Name;
    bool BoldSecond;
    bool EmptyBetween;
    bool RevFirst, RevSecond;
    bool Strict;  // Combine(AI1, AI2) instead of Combine2
    int ExpectedCount;
  };
  const Case cases[] = {
      {"equal plain runs join", false, false, false, false, false, 1},
      {"bold and plain stay apart", true, false, false, false, false, 2},
      {"empty run between disappears", false, true, false, false, false, 1},
      {"strict join refuses a revision", false, false, false, true, true, 2},
      {"loose join takes compatible revisions", false, false, true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh list for each row keeps indexes starting at 0, so the range 0 to Count() - 1 covers
    // just this row's runs.
    TQELCharRuns runs(&Doc.Root);
    TQELCharRun* a = runs.Add();
    a->SetText(u"ab");
    if (c.EmptyBetween) runs.Add();
    TQELCharRun* b = runs.Add();
    b->SetText(u"cd");
    if (c.BoldSecond) b->AddCHPX()->SetBold(true);
    // Builds a new object at each call, since a run takes over the revision it is given and two
    // runs cannot own the same one.
    auto rev = [] {
      auto r = std::make_unique<TQELRevisionData>();
      r->FRevType = artInsert;
      r->FAuthor = u"me";
      r->FId = -1;  // made while editing: such changes may join
      return r;
    };
    if (c.RevFirst) a->AddRevision(rev());
    if (c.RevSecond) b->AddRevision(rev());
    if (c.Strict) runs.Combine(0, runs.Count() - 1); else runs.Combine2(0, runs.Count() - 1);
    EXPECT_EQ(runs.Count(), c.ExpectedCount);
    if (c.ExpectedCount == 1) {
      EXPECT_EQ(runs.GetItems(0)->GetText(), u"abcd");
    }
  }
}

// Joining a range walks it once: chains of equal runs become one, runs
// outside the range stay as they are, empty runs go (Combine2 also one
// after a run that stays), and the runs left are numbered and placed in
// order. Runs are written "text", "*text" (bold) or "|" (a tab).
TEST_F(CharRunTest, JoiningARangeKeepsOrderAndPositions)
{
  // From and To are run indexes and both ends belong to the range: 1 to 3 over a, b, c, d, e joins
  // b, c and d, while a and e stay although they look the same.
  struct Case {
    const char* Name;
    std::vector<std::u16string> Runs;
    int32_t From, To;
    bool Strict;  // Combine instead of Combine2
    std::vector<std::u16string> Expected;
  };
  const Case cases[] = {
      {"a chain joins", {u"a", u"b", u"c", u"d"}, 0, 3, false, {u"abcd"}},
      {"runs outside the range stay", {u"a", u"b", u"c", u"d", u"e"}, 1, 3, false, {u"a", u"bcd", u"e"}},
      {"empty runs around formatting", {u"a", u"", u"*b", u"", u"c"}, 0, 4, false, {u"a", u"*b", u"c"}},
      {"an empty last run goes in Combine2", {u"a", u"*b", u""}, 0, 2, false, {u"a", u"*b"}},
      {"and stays in Combine", {u"a", u"*b", u""}, 0, 2, true, {u"a", u"*b", u""}},
      {"a tab parts texts", {u"a", u"b", u"|", u"c", u"*d", u"*e", u"f"}, 0, 6, true, {u"ab", u"|", u"c", u"*de", u"f"}},
      {"a range past the end", {u"a", u"a"}, 1, 9, false, {u"a", u"a"}},
  };
  // Turns a list back into the notation of the table, so that one comparison covers text, bold,
  // tabs and order. The tab is tested by type before its text is used, as that text is a tab
  // character and not "|".
  auto write = [](const TQELCharRuns& ARuns) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < ARuns.Count(); ++i) {
      const TQELCharRun* r = ARuns.GetItems(i);
      // A run without formatting has no property set, so the pointer is tested before bold is
      // read.
      const bool bold = r->GetCHPX() && r->GetCHPX()->GetBold();
      out.push_back(r->Type_() == acrtTab ? u"|" : (bold ? u"*" : u"") + r->GetText());
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELCharRuns runs(&Doc.Root);
    for (const std::u16string& r : c.Runs) {
      if (r == u"|") {
        runs.AddTab();
        continue;
      }
      TQELCharRun* run = runs.Add();
      // The test for an empty string comes first because "" is a valid entry, meaning an empty
      // run, and has no first character to compare.
      const bool bold = !r.empty() && r[0] == u'*';
      run->SetText(bold ? r.substr(1) : r);
      if (bold) run->AddCHPX()->SetBold(true);
    }
    if (c.Strict) runs.Combine(c.From, c.To); else runs.Combine2(c.From, c.To);
    EXPECT_EQ(write(runs), c.Expected);
    // Adds up the lengths independently of the stored positions. For "ab", tab, "c", "de", "f" the
    // starts must be 1, 3, 4, 5 and 7.
    int32_t pos = 1;
    for (int32_t i = 0; i < runs.Count(); ++i) {
      EXPECT_EQ(runs.GetItems(i)->GetIndex(), i);
      EXPECT_EQ(runs.GetItems(i)->GetStartPos(), pos);
      pos += runs.GetItems(i)->Len();
    }
  }
}

TEST_F(CharRunTest, TOCItemsAreNumberedWithEightDigits)
{
  TQELCharRunFldChar* f1 = Runs.AddTOCItem(u"One");
  EXPECT_EQ(Runs.Count(), 7);
  Runs.AddTOCItem(u"Two");
  EXPECT_EQ(Runs.Count(), 14);
  // One item makes seven runs. The instruction stands right after the returned field character, at
  // offset 3 within the item, so the second item has it at 7 + 3 = 10.
  auto* i1 = dynamic_cast<TQELCharRunInstrText*>(Runs.GetItems(f1->GetIndex() + 1));
  auto* i2 = dynamic_cast<TQELCharRunInstrText*>(Runs.GetItems(7 + 3));
  ASSERT_TRUE(i1 && i2);
  // The counter is process-wide: the second id is the first plus one.
  ASSERT_EQ(i1->FInstrId.substr(0, 4), u"_Toc");
  // Four characters of "_Toc" and eight digits.
  EXPECT_EQ(i1->FInstrId.size(), 12u);
  // Skips the prefix; stoi reads past leading zeros, so "00000012" becomes 12. Only the difference
  // of the two numbers is compared, because other tests in this process may have drawn ids before.
  const int n1 = std::stoi(std::string(i1->FInstrId.begin() + 4, i1->FInstrId.end()));
  const int n2 = std::stoi(std::string(i2->FInstrId.begin() + 4, i2->FInstrId.end()));
  EXPECT_EQ(n2, n1 + 1);
  EXPECT_EQ(i1->FInstrText, u" PAGEREF " + i1->FInstrId + u" \\h ");
  EXPECT_EQ(Runs.GetItems(5)->GetText(), u"0");
}

// The child half of the test below: prints the first id of its process.
TEST(CharRunTOCChild, PrintFirstId)
{
  // Without the variable the test is skipped, so an ordinary run of the suite neither prints nor
  // uses up an id here.
  if (!std::getenv("QEL_TOC_CHILD")) GTEST_SKIP() << "run by FirstIdInAFreshProcessIsOne";
  TTestRoot doc;
  TQELCharRuns runs(&doc.Root);
  runs.AddTOCItem(u"x");
  auto* instr = dynamic_cast<TQELCharRunInstrText*>(runs.GetItems(3));
  ASSERT_NE(instr, nullptr);
  std::printf("ID=%s\n", std::string(instr->FInstrId.begin(), instr->FInstrId.end()).c_str());
}

TEST(CharRunTOC, FirstIdInAFreshProcessIsOne)
{
  // The child has the variable set, so it can never start a further child.
  if (std::getenv("QEL_TOC_CHILD")) GTEST_SKIP();
  // The path uses this process's number because /proc/self would be resolved by env, the program
  // doing the start, and would name env itself.
  const std::string out = qeltest::RunCommand(
      // The child runs its one test whatever shard this process runs.
      "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS QEL_TOC_CHILD=1 /proc/" + std::to_string(getpid()) +
      "/exe --gtest_filter=CharRunTOCChild.PrintFirstId");
  EXPECT_NE(out.find("ID=_Toc00000001"), std::string::npos) << out;
}

TEST_F(CharRunTest, ProtectionAndCapitals)
{
  TQELCharRun* r = Runs.Add();
  // A new run is marked read-only, but the mark has no effect until protection is enforced: the
  // next line still sets the text.
  EXPECT_TRUE(r->GetReadOnly());
  r->SetText(u"abc");
  Doc.Enforce(true);
  // Under protection edits are dropped without an exception: the text stays, DeleteChars reports 0
  // and Delete leaves the run in the list.
  r->SetText(u"zzz");
  EXPECT_EQ(r->GetText(), u"abc");
  EXPECT_EQ(r->DeleteChars(1, 1), 0);
  Runs.Delete(0);
  EXPECT_EQ(Runs.Count(), 1);
  r->SetReadOnly(false);
  r->SetText(u"abc");
  Doc.Enforce(false);

  // Capitals change what GetText returns, not what is stored; GetRawText gives the text as it was
  // set.
  r->AddCHPX()->SetAllCaps(true);
  EXPECT_EQ(r->GetText(), u"ABC");
  EXPECT_EQ(r->GetRawText(), u"abc");
  TQELCharRun* s = Runs.Add();
  s->SetText(u"ABC");
  s->AddCHPX()->SetSmallCaps(true);
  EXPECT_EQ(s->GetText(), u"abc");
  // A split moves the stored text, not the displayed one.
  auto right = Runs.Split(r, 2);
  EXPECT_EQ(r->GetRawText(), u"a");
  EXPECT_EQ(right->GetRawText(), u"bc");
}

TEST_F(CharRunTest, SmallHelpers)
{
  TQELCharRun* r = Runs.Add();
  r->SetText(u"abcdef");
  Runs.Insert(0)->SetText(u"1234");  // r now starts at 5
  // r covers 5 to 10 and the end position is exclusive, so 6 to 8 takes the characters at 6 and 7.
  // The tab below ignores its range and is copied whole.
  EXPECT_EQ(r->Clone(6, 8)->GetText(), u"bc");
  TQELCharRun* tab = Runs.AddTab();
  EXPECT_EQ(tab->Clone(1, 1)->GetText(), u"\t");
  EXPECT_EQ(r->CPGetChar(5), u'a');
  // Position 11 is one behind the last character and gives 0 instead of an exception.
  EXPECT_EQ(r->CPGetChar(11), 0);
  EXPECT_EQ(Runs.AddBreak(acrbtColumn)->GetPlainText(), u"");
  EXPECT_EQ(Runs.AddBreak(acrbtPageBreak)->GetPlainText(), u"\r\n");
  int32_t p = 5;
  r->SetText(u"ab cd");
  // With "ab cd" at 5 to 9 the blank is at 7, so the scan leaves p on 8, the start of the next
  // word.
  EXPECT_TRUE(r->ScanCharNext(p));
  EXPECT_EQ(p, 8);

  // The revision item alone does not keep a set alive; bold does.
  r->AddCHPX()->AddRevision(std::make_unique<TQELRevisionDataCHPX>());
  r->DeleteCHPXIfEmpty();
  EXPECT_EQ(r->GetCHPX(), nullptr);
  r->AddCHPX()->AddRevision(std::make_unique<TQELRevisionDataCHPX>());
  r->GetCHPX()->SetBold(true);
  EXPECT_TRUE(r->HasAnyRevision(artUnknown));
  r->DeleteCHPXIfEmpty();
  EXPECT_NE(r->GetCHPX(), nullptr);

  TQELCharRuns tl(&Doc.Root);
  tl.Add()->SetText(u"ab");
  tl.AddBreak(acrbtPageBreak);
  tl.AddLinked(nullptr, nullptr, acrltBookmark);
  // Only "ab" counts; the page break and the mark add nothing to the text length.
  EXPECT_EQ(tl.TextLength(), 2);
}

TEST_F(CharRunTest, LinkedChainKeepsFieldUntilLastMark)
{
  // Deletes the chain from both ends, since the bookmark must pass on to whichever marks remain,
  // not depend on the first or the last one.
  for (bool fromFront : {true, false}) {
    SCOPED_TRACE(fromFront ? "front first" : "back first");
    TQELCharRuns runs(&Doc.Root);
    TQELBookmark* bm = Doc.Bookmarks.Add(u"Mark", nullptr);
    TQELCharRunLinked* first = runs.AddLinked(nullptr, bm, acrltBookmark);
    runs.Add()->SetText(u"x");
    TQELCharRunLinked* mid = first->AddNext(nullptr, &runs);
    TQELCharRunLinked* last = mid->AddNext(nullptr, &runs);
    EXPECT_EQ(first->Position(), acrlpFirst);
    EXPECT_EQ(mid->Position(), acrlpMiddle);
    EXPECT_EQ(first->GetTextCR(), last);
    EXPECT_EQ(first->LinkSpan(), 3);
    int deleted = 0;
    runs.FDeleteCREvent = [&](TObject*) { ++deleted; };
    if (fromFront) {
      runs.Delete(first->GetIndex());
      // Names are found without regard to case: "mark" and "MARK" both find "Mark".
      EXPECT_EQ(Doc.Bookmarks.Find(u"mark"), bm);
      EXPECT_EQ(mid->AsBookmark(), bm);
      runs.Delete(mid->GetIndex());
      EXPECT_EQ(last->Position(), acrlpSingle);
      EXPECT_EQ(last->AsBookmark(), bm);
      runs.Delete(last->GetIndex());
    } else {
      runs.Delete(last->GetIndex());
      runs.Delete(mid->GetIndex());
      EXPECT_EQ(first->Position(), acrlpSingle);
      EXPECT_EQ(Doc.Bookmarks.Find(u"MARK"), bm);
      runs.Delete(first->GetIndex());
    }
    EXPECT_EQ(deleted, 3);
    // Removing the last mark also takes the bookmark out of the document's list, so bm must not be
    // used from here on. It also frees the name for the second pass.
    EXPECT_EQ(Doc.Bookmarks.Find(u"Mark"), nullptr);
    EXPECT_EQ(Doc.Bookmarks.Count(), 0);
  }
}

TEST_F(CharRunTest, BookmarkDeletedThroughListLeavesNoDanglingMarks)
{
  TQELBookmark* bm = Doc.Bookmarks.Add(u"B", nullptr);
  TQELCharRunLinked* first = Runs.AddLinked(nullptr, bm, acrltBookmark);
  TQELCharRunLinked* last = first->AddNext(nullptr, &Runs);
  EXPECT_TRUE(Doc.Bookmarks.Delete(u"b"));
  // Deleting by name clears the field in both marks but leaves the runs themselves in the list.
  EXPECT_EQ(first->GetField(), nullptr);
  EXPECT_EQ(last->GetField(), nullptr);
  // Called on one mark, it removes the whole chain, so both runs go at once.
  Runs._DeleteLinked(0);
  EXPECT_EQ(Runs.Count(), 0);
  try {
    Runs.Add();
    Runs._DeleteLinked(0);
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Char run is not linked");
  }
}

TEST_F(CharRunTest, HyperlinkUseCounts)
{
  TQELHyperlink* h = Doc.Hyperlinks.Add(u"http://x", ahtURL);
  TQELCharRunHyperlink* r = Runs.AddHyperlink(nullptr, h);
  r->SetText(u"link");
  EXPECT_EQ(h->FRefCount, 1);
  {
    // A clone counts as a user of the link even outside a list, and gives its count back when it
    // is destroyed.
    auto c = r->Clone();
    EXPECT_EQ(h->FRefCount, 2);
  }
  EXPECT_EQ(h->FRefCount, 1);
  {
    TQELCharRuns copy(&Doc.Root);
    copy.Append(&Runs);
    EXPECT_EQ(h->FRefCount, 2);
    EXPECT_EQ(copy.GetItems(0)->GetText(), u"link");
  }
  EXPECT_EQ(h->FRefCount, 1);
  Runs.Add()->SetText(u"more");
  // Turns the plain run at index 1 into a link run and keeps its text; h now has two users, r and
  // m.
  TQELCharRunHyperlink* m = Runs.MakeHyperlink(h, 1);
  EXPECT_EQ(m->GetText(), u"more");
  EXPECT_EQ(h->FRefCount, 2);
  r->TagFirstLast();
  EXPECT_TRUE(r->FHLinkFirst);
  EXPECT_FALSE(r->FHLinkLast);
  EXPECT_TRUE(m->FHLinkLast);
  Runs.Clear();
  // A count of 0 does not free the link: the document's list still holds it, and h is used again
  // below.
  EXPECT_EQ(h->FRefCount, 0);
  // A copy into another document finds or adds the address there.
  TTestRoot other;
  TQELCharRuns src(&Doc.Root);
  src.AddHyperlink(nullptr, h)->SetText(u"t");
  TQELCharRuns dst(&other.Root);
  dst.Append(&src);
  ASSERT_EQ(other.Hyperlinks.Count(), 1);
  EXPECT_EQ(other.Hyperlinks.GetItems(0)->FRefCount, 1);
}

TEST_F(CharRunTest, SimpleFieldRunsAndNotes)
{
  auto* field = new TQELSimpleField(u"PAGE", asftPage);
  // The flag says who owns the field: this run does, the two after it only share the pointer.
  TQELCharRunSimpleField* owner = Runs.AddSimpleField(nullptr, field, true);
  Runs.AddSimpleField(nullptr, field, false);
  Runs.AddSimpleField(nullptr, field, false);
  TQELCharRun* text = Runs.Add();
  EXPECT_EQ(owner->NextNotField(), text);
  // A sharing copy takes the field of the run before it.
  auto copy = Runs.CreateSame(Runs.GetItems(1));
  EXPECT_EQ(static_cast<TQELCharRunSimpleField*>(copy.get())->GetSimpField(), field);
  // The copy shares the field too, so it is dropped before the field's runs are changed.
  copy.reset();
  owner->DeleteText();
  EXPECT_EQ(Runs.Count(), 2);

  TQELCharRunFootnote* ref = Runs.AddFootnoteRef();
  // A reference without a note shows a question mark; with one it shows the index plus one, so 11
  // gives "12". Its length stays 1 even when the number has two digits.
  EXPECT_EQ(ref->GetText(), u"?");
  struct Note : TQELFootnoteBaseItem {
    std::u16string GetPlainText() override { return u""; }
    void SetPlainText(const std::u16string&) override {}
  } note;
  note.FIndex = 11;
  ref->FFootnote = &note;
  EXPECT_EQ(ref->GetText(), u"12");
  EXPECT_EQ(ref->Len(), 1);
  EXPECT_TRUE(ref->IsFootnoteRef());
  // The note is local and goes before the fixture's list, so the run must let go of it here.
  ref->FFootnote = nullptr;
}

TEST_F(CharRunTest, DestructionEventsStopWithTheList)
{
  int changes = 0, dirty = 0;
  {
    TQELCharRuns runs(&Doc.Root);
    // Adds 1 for deletions only, as the comparison yields 0 for other kinds of change. The
    // counters stand outside the block so that they outlive the list and its handlers.
    runs.FChangeEvent = [&](TQELCharRun*, TQELCharRunChange c) { changes += c == acrcDeleted; };
    runs.FDirtyCREvent = [&](TObject*) { ++dirty; };
    runs.Add()->SetText(u"a");
    runs.Add();
    runs.Delete(1);
    EXPECT_EQ(changes, 1);
  }
  // Freeing the list itself raised nothing more.
  EXPECT_EQ(changes, 1);
  EXPECT_GT(dirty, 0);
}

TEST_F(CharRunTest, MoveAndDetach)
{
  MakeAbTabCde();
  TQELCharRuns dest(&Doc.Root);
  // Moves the run at index 1 and those after it. In dest the tab starts at 1 and "cde" at 2.
  Runs.Move(1, &dest);
  EXPECT_EQ(Runs.Count(), 1);
  ASSERT_EQ(dest.Count(), 2);
  EXPECT_EQ(dest.GetItems(1)->GetStartPos(), 2);
  EXPECT_EQ(dest.GetItems(0)->GetParent(), &dest);
  // A detached run belongs to the caller and has no parent; release() hands it over to the list
  // again.
  auto r = dest.Detach(0);
  EXPECT_EQ(r->GetParent(), nullptr);
  Runs.Add(r.release());
  EXPECT_EQ(Runs.EndOfParaPos(), 4);
}

TEST_F(CharRunTest, AppendsNumberAsTheyGoAndSplitAtChar)
{
  for (int i = 0; i < 50; ++i) Runs.Add()->SetText(u"ab");
  EXPECT_EQ(Runs.GetItems(49)->GetIndex(), 49);
  // 49 runs of two characters come before it: 1 + 49 * 2 = 99.
  EXPECT_EQ(Runs.GetItems(49)->GetStartPos(), 99);
  Runs.Clear();
  Runs.Add()->SetText(u"a,b,");
  Runs.AddTab();
  // The separator stays with the text on its left, and the comma at the end leaves no empty run
  // behind: "a,", "b," and the tab at 5.
  Runs.SplitAllAtChar(u',');
  ASSERT_EQ(Runs.Count(), 3);
  EXPECT_EQ(Runs.GetItems(0)->GetText(), u"a,");
  EXPECT_EQ(Runs.GetItems(1)->GetText(), u"b,");
  EXPECT_EQ(Runs.GetItems(2)->GetStartPos(), 5);
}

TEST_F(CharRunTest, PermissionHeldByAMarkLeavesTheIndex)
{
  TQELPermissions perms;
  TQELCharRunLinked* mark = Runs.AddLinked(nullptr, perms.Add(u"1", nullptr), acrltPermission);
  EXPECT_EQ(perms.Count(), 1);
  EXPECT_EQ(mark->AsPermission()->FId, u"1");
  // The mark is deleted while perms still exists, as perms is local and goes before the fixture's
  // list.
  Runs.Delete(0);
  EXPECT_EQ(perms.Count(), 0);
}

}  // namespace
