#include "QEL/document/QELRevision.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "Platform/Strings.h"
#include "QEL/document/BodyFixture.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// A small document with one change of each kind:
//   paragraph 0: "Hello " | "big " inserted by Ann | "old " deleted by Bob |
//                "world" made bold by Ann (formerly not bold)
//   paragraph 1: "Second", centred by Cy (formerly left aligned)
class RevisionTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TTestBody Body;
  TQELLogParas Paras{&Doc.Root, &Body};
  std::optional<TQELRevision> Mgr;
  TQELLogPara* P0 = nullptr;
  TQELLogPara* P1 = nullptr;

  RevisionTest()
  {
    Body.P = &Paras;
    Mgr.emplace(&Paras);
  }
  ~RevisionTest() override
  {
    // The document goes first: its records still reach the manager.
    Paras.Clear();
  }

  TQELCharRun* AddRun(TQELLogPara* P, const std::u16string& S) { return P->AppendTextUncond(nullptr, S); }
  TQELCharRun* AddRun(TQELLogPara* P, const std::u16string& S, const std::u16string& AAuthor, TQELRevisionType T)
  {
    TQELCharRun* cr = AddRun(P, S);
    cr->AddRevision(Mgr->Add(AAuthor, T));
    return cr;
  }
  TQELCharRun* AddBoldRun(TQELLogPara* P, const std::u16string& S, const std::u16string& AAuthor)
  {
    TQELCharRun* cr = AddRun(P, S);
    cr->AddCHPX()->SetBold(true);
    auto rev = Mgr->Add(AAuthor, artFormatCHPX);
    static_cast<TQELRevisionDataCHPX*>(rev.get())->AddCHPX(Doc.Styles.FMasterCHP.get());
    cr->GetCHPX()->AddRevision(std::move(rev));
    return cr;
  }
  void CentrePara(TQELLogPara* P, const std::u16string& AAuthor)
  {
    P->AddPAPX()->SetAlignment(zoptaCenter);
    auto rev = Mgr->Add(AAuthor, artFormatPAPX);
    static_cast<TQELRevisionDataPAPX*>(rev.get())->AddPAPX(Doc.Styles.FMasterPAP.get());
    P->GetPAPX()->AddRevision(std::move(rev));
  }

  void BuildSample()
  {
    P0 = Paras._Add();
    AddRun(P0, u"Hello ");
    AddRun(P0, u"big ", u"Ann", artInsert);
    AddRun(P0, u"old ", u"Bob", artDelete);
    AddBoldRun(P0, u"world", u"Ann");
    P1 = Paras._Add();
    AddRun(P1, u"Second");
    CentrePara(P1, u"Cy");
  }

  // Paragraph texts (every run's stored text, marked deletions included) joined by "|".
  static std::u16string Text(const TQELLogParas& AParas)
  {
    std::u16string s;
    for (int32_t i = 0; i < AParas.Count(); ++i) {
      if (i) s += u"|";
      const TQELLogPara* p = AParas.GetParas(i);
      for (int32_t j = 0; j < p->Count(); ++j) s += p->GetItems(j)->GetRawText();
    }
    return s;
  }
  // Every range as "type:author:text".
  std::u16string Ranges()
  {
    std::u16string s;
    for (const auto& r : *Mgr->GetRanges())
      s += std::u16string(QELRevisionTypeName[r->RevType()]) + u":" + r->FRevision->FAuthor + u":" + r->GetText() +
           u";";
    return s;
  }
  TQELLogPos At(TQELLogPara* P, int32_t CP) { return TQELLogPos(P, CP); }
};

TEST_F(RevisionTest, AddNamesColoursAndCountsAuthors)
{
  auto first = Mgr->Add(u"Ann", artInsert);
  EXPECT_EQ(first->FName, u"name10001");
  EXPECT_EQ(first->FId, -1);
  EXPECT_EQ(first->FColor, 0xFF0000u);
  EXPECT_EQ(first->FRevType, artInsert);
  EXPECT_GT(first->FDate, 40000.0);  // the current date, not zero
  EXPECT_NE(dynamic_cast<TQELRevisionDataCHPX*>(Mgr->Add(u"Ann", artFormatCHPX).get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELRevisionDataPAPX*>(Mgr->Add(u"Ann", artFormatPAPX).get()), nullptr);

  // Names are counted without regard to case.
  EXPECT_EQ(Mgr->AddAuthor(u"ann"), 1);
  TQELRevisionAuthors* authors = Mgr->GetAuthors();
  ASSERT_EQ(authors->Count(), 1);
  EXPECT_EQ(authors->GetItems(0)->FUsage, 4);

  // Authors 2..13 take the table in order, author 14 starts over.
  std::vector<std::unique_ptr<TQELRevisionData>> recs;
  for (int i = 2; i <= 14; ++i) recs.push_back(Mgr->Add(u"A" + IntToStr(i), artDelete));
  EXPECT_EQ(recs[0]->FColor, 0x0000FFu);
  EXPECT_EQ(recs[11]->FColor, 0x8C8901u);  // the 13th author
  EXPECT_EQ(recs[12]->FColor, 0xFF0000u);  // the 14th

  auto filed = Mgr->FileAdd(7, 45000.5, u"Zed", artDelete);
  EXPECT_EQ(filed->FId, 7);
  EXPECT_EQ(filed->FDate, 45000.5);
  EXPECT_EQ(filed->FName, u"name10017");

  authors->DeleteAuthor(u"ANN");
  EXPECT_EQ(authors->GetItems(0)->FUsage, 3);
  authors->DeleteAuthor(u"nobody");  // unknown: nothing happens
  EXPECT_EQ(authors->IndexOf(u"nobody"), -1);
}

TEST_F(RevisionTest, CollectGivesRangesInDocumentOrderWithAuthors)
{
  BuildSample();
  int changed = 0;
  Mgr->FChangedEvent = [&](TObject*) { ++changed; };
  Mgr->Collect();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Ranges(), u"Insert:Ann:big ;Delete:Bob:old ;CHPX:Ann:world;PAPX:Cy:Second;");
  for (int32_t i = 0; i < Mgr->GetRanges()->Count(); ++i) EXPECT_EQ(Mgr->GetRanges()->GetItems(i)->FIndex, i);
  // Format records learn what they belong to.
  EXPECT_EQ(P0->GetItems(3)->GetRevisionCHPX()->FObject, P0->GetItems(3)->GetCHPX());
  EXPECT_EQ(P1->GetPAPX()->GetRevision()->FObject, P1->GetPAPX());

  struct Expect {
    const char16_t* Name;
    int32_t Usage;
    uint32_t Colour;  // of the author's first record
  } expected[] = {{u"Ann", 2, 0xFF0000}, {u"Bob", 1, 0x0000FF}, {u"Cy", 1, 0x800000}};
  TQELRevisionAuthors* authors = Mgr->GetAuthors();
  ASSERT_EQ(authors->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(authors->GetItems(i)->FName, expected[i].Name);
    EXPECT_EQ(authors->GetItems(i)->FUsage, expected[i].Usage);
    EXPECT_TRUE(authors->GetItems(i)->FVisible);
  }
  EXPECT_EQ(P0->GetItems(1)->GetRevision()->FColor, expected[0].Colour);
  EXPECT_EQ(P0->GetItems(2)->GetRevision()->FColor, expected[1].Colour);
  EXPECT_EQ(P1->GetPAPX()->GetRevision()->FColor, expected[2].Colour);

  // Hit and Find with bounds included.
  TQELRevisionRange* del = Mgr->GetRanges()->GetItems(1);
  TQELLogPos p = At(P0, 11), q = At(P0, 15), r = At(P0, 16);
  EXPECT_TRUE(del->Hit(&p));
  EXPECT_TRUE(del->Hit(&q));
  EXPECT_EQ(Mgr->GetRanges()->Find(&p), Mgr->GetRanges()->GetItems(0));  // 11 ends "big " too
  EXPECT_EQ(Mgr->GetRanges()->Find(&r), Mgr->GetRanges()->GetItems(2));
}

TEST_F(RevisionTest, EqualNeighboursShareARangeAndTablesAreWalked)
{
  P0 = Paras._Add();
  AddRun(P0, u"a", u"Ann", artInsert);
  AddRun(P0, u"b", u"Ann", artInsert);
  TQELCharRun* mid = AddRun(P0, u"c", u"Ann", artInsert);
  AddRun(P0, u"d", u"Ann", artInsert);
  TQELTable* t = Paras.AddTable(2, 1);
  TQELLogPara* cell = t->GetCells(1, 0)->GetParas()->First();
  AddRun(cell, u"in cell", u"Bob", artDelete);
  P1 = Paras._Add();
  AddRun(P1, u"after", u"Ann", artInsert);
  Paras.Validate();
  Mgr->Collect();
  EXPECT_EQ(Ranges(), u"Insert:Ann:abcd;Delete:Bob:in cell;Insert:Ann:after;");

  // A hidden revision between equal ones splits them.
  mid->GetRevision()->FEnabled = false;
  Mgr->Collect();
  EXPECT_EQ(Ranges(), u"Insert:Ann:ab;Insert:Ann:d;Delete:Bob:in cell;Insert:Ann:after;");
}

TEST_F(RevisionTest, IterateForwardAndBackward)
{
  BuildSample();
  TQELLogPos start = At(P0, 1);
  ASSERT_TRUE(Mgr->BeginIterate(&start, true));
  std::vector<int32_t> seen{Mgr->GetIterRange()->FIndex};
  while (Mgr->IterateNext()) seen.push_back(Mgr->GetIterRange()->FIndex);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Mgr->GetIterRange(), nullptr);
  EXPECT_FALSE(Mgr->IterateNext());

  TQELLogPos end = At(P1, P1->EndOfParaPos());
  ASSERT_TRUE(Mgr->BeginIterate(&end, false));
  seen = {Mgr->GetIterRange()->FIndex};
  while (Mgr->IteratePrev()) seen.push_back(Mgr->GetIterRange()->FIndex);
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1, 0}));

  // From the middle: forward finds the first range starting at or after the
  // position, backward the last one ending at or before it.
  TQELLogPos mid = At(P0, 12);
  ASSERT_TRUE(Mgr->BeginIterate(&mid, true));
  EXPECT_EQ(Mgr->GetIterRange()->FIndex, 2);
  ASSERT_TRUE(Mgr->BeginIterate(&mid, false));
  EXPECT_EQ(Mgr->GetIterRange()->FIndex, 0);
  TQELLogPos past = At(P1, P1->EndOfParaPos());
  EXPECT_FALSE(Mgr->BeginIterate(&past, true));

  // A change the manager hears of makes the next iteration collect again.
  AddRun(P1, u"!", u"Dee", artInsert);
  EXPECT_TRUE(Mgr->GetInvalid());
  TQELLogPos newEnd = At(P1, P1->EndOfParaPos());
  ASSERT_TRUE(Mgr->BeginIterate(&newEnd, false));
  EXPECT_EQ(Mgr->GetRanges()->Count(), 5);
  EXPECT_EQ(Mgr->GetIterRange()->RevType(), artInsert);
}

TEST_F(RevisionTest, AcceptAndRejectEachKind)
{
  struct Case {
    int32_t Range;
    bool Accept;
    const char16_t* Text;
    bool WorldBold;
    TQELPapTextAlign Align;
    const char16_t* Left;  // ranges left
  } cases[] = {
      {0, true, u"Hello big old world|Second", true, zoptaCenter, u"Delete:Bob:old ;CHPX:Ann:world;PAPX:Cy:Second;"},
      {0, false, u"Hello old world|Second", true, zoptaCenter, u"Delete:Bob:old ;CHPX:Ann:world;PAPX:Cy:Second;"},
      {1, true, u"Hello big world|Second", true, zoptaCenter, u"Insert:Ann:big ;CHPX:Ann:world;PAPX:Cy:Second;"},
      {1, false, u"Hello big old world|Second", true, zoptaCenter, u"Insert:Ann:big ;CHPX:Ann:world;PAPX:Cy:Second;"},
      {2, true, u"Hello big old world|Second", true, zoptaCenter, u"Insert:Ann:big ;Delete:Bob:old ;PAPX:Cy:Second;"},
      // Rejecting a format change puts the former format back.
      {2, false, u"Hello big old world|Second", false, zoptaCenter, u"Insert:Ann:big ;Delete:Bob:old ;PAPX:Cy:Second;"},
      {3, true, u"Hello big old world|Second", true, zoptaCenter, u"Insert:Ann:big ;Delete:Bob:old ;CHPX:Ann:world;"},
      {3, false, u"Hello big old world|Second", true, zoptaLeft, u"Insert:Ann:big ;Delete:Bob:old ;CHPX:Ann:world;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.Range << (c.Accept ? " accept" : " reject"));
    Paras.Clear();
    Mgr.emplace(&Paras);
    BuildSample();
    Mgr->Collect();
    TQELRevisionRange* r = Mgr->GetRanges()->GetItems(c.Range);
    std::vector<TObject*> deleted;
    Mgr->FRevDeleted = [&](TObject* S) { deleted.push_back(S); };
    c.Accept ? Mgr->Accept(r) : Mgr->Reject(r);
    EXPECT_EQ(Text(Paras), c.Text);
    EXPECT_EQ(Ranges(), c.Left);
    EXPECT_EQ(deleted.size(), c.Accept ? 0u : 1u);
    // "world" is the run holding position 15 of the first paragraph.
    TQELCharRun* world = P0->GetCharRuns()->FindAbsolute(P0->EndOfParaPos() - 1, false);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetValidCHPX()->GetBold(), c.WorldBold);
    EXPECT_EQ(P1->GetPAPX()->GetAlignment(), c.Align);
    if (c.Range == 2) {
      EXPECT_EQ(world->GetRevisionCHPX(), nullptr);
    }
    if (c.Range == 3) {
      EXPECT_EQ(P1->GetPAPX()->GetRevision(), nullptr);
    }
    Mgr->FRevDeleted = nullptr;  // the next case clears this document
  }
}

TEST_F(RevisionTest, RejectingWhileTrackingRecordsNoNewChange)
{
  BuildSample();
  // As the editor does: every new set gets a format change while tracking.
  Doc.Styles.FMasterCHP->FCreateCHPXEvent = [&](TObject* S) {
    if (Mgr->GetTrackChanges()) static_cast<TQELCHPX*>(S)->AddRevision(Mgr->Add(u"Eve", artFormatCHPX));
  };
  Doc.Styles.FMasterPAP->FCreatePAPXEvent = [&](TObject* S) {
    if (Mgr->GetTrackChanges()) static_cast<TQELPAPX*>(S)->AddRevision(Mgr->Add(u"Eve", artFormatPAPX));
  };
  Mgr->SetTrackChanges(true);
  Mgr->Collect();
  Mgr->Reject(Mgr->GetRanges()->GetItems(3));
  Mgr->Reject(Mgr->GetRanges()->GetItems(2));
  EXPECT_TRUE(Mgr->GetTrackChanges());
  EXPECT_EQ(Ranges(), u"Insert:Ann:big ;Delete:Bob:old ;");
  EXPECT_EQ(Mgr->GetAuthors()->IndexOf(u"Eve"), -1);
  Doc.Styles.FMasterCHP->FCreateCHPXEvent = nullptr;
  Doc.Styles.FMasterPAP->FCreatePAPXEvent = nullptr;
}

TEST_F(RevisionTest, AcceptAllAndRejectAll)
{
  BuildSample();
  Mgr->Collect();
  Mgr->AcceptAll();
  EXPECT_EQ(Text(Paras), u"Hello big world|Second");
  EXPECT_EQ(Mgr->GetRanges()->Count(), 0);
  EXPECT_EQ(P1->GetPAPX()->GetAlignment(), zoptaCenter);
  for (int32_t i = 0; i < P0->Count(); ++i) EXPECT_EQ(P0->GetItems(i)->GetRevision(), nullptr);

  Paras.Clear();
  Mgr.emplace(&Paras);
  BuildSample();
  Mgr->Collect();
  Mgr->RejectAll();
  EXPECT_EQ(Text(Paras), u"Hello old world|Second");
  EXPECT_EQ(Mgr->GetRanges()->Count(), 0);
  EXPECT_EQ(P1->GetPAPX()->GetAlignment(), zoptaLeft);
  // Neighbours that became equal were joined.
  EXPECT_EQ(P0->Count(), 1);
}

TEST_F(RevisionTest, AcceptingTheCurrentRangeStepsToTheNextOne)
{
  BuildSample();
  TQELLogPos start = At(P0, 1);
  ASSERT_TRUE(Mgr->BeginIterate(&start, true));
  ASSERT_TRUE(Mgr->IterateNext());  // the deletion
  Mgr->Accept(nullptr);
  ASSERT_NE(Mgr->GetIterRange(), nullptr);
  EXPECT_EQ(Mgr->GetIterRange()->RevType(), artFormatCHPX);
  EXPECT_FALSE(Mgr->GetInvalid());
  // Rejecting another range keeps the current one.
  Mgr->Reject(Mgr->GetRanges()->GetItems(0));
  ASSERT_NE(Mgr->GetIterRange(), nullptr);
  EXPECT_EQ(Mgr->GetIterRange()->RevType(), artFormatCHPX);
  // The last range accepted leaves no current range.
  ASSERT_TRUE(Mgr->IterateNext());
  Mgr->Accept(nullptr);
  EXPECT_EQ(Mgr->GetIterRange(), nullptr);
  Mgr->Accept(nullptr);  // nothing current: nothing happens
  EXPECT_EQ(Ranges(), u"CHPX:Ann:world;");
}

TEST_F(RevisionTest, MovesAcceptBothHalvesRejectOne)
{
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    Paras.Clear();
    Mgr.emplace(&Paras);
    P0 = Paras._Add();
    AddRun(P0, u"keep ");
    TQELCharRun* from = AddRun(P0, u"moved", u"Ann", artMoveFrom);
    P1 = Paras._Add();
    AddRun(P1, u"here ");
    TQELCharRun* to = AddRun(P1, u"moved", u"Ann", artMoveTo);
    to->GetRevision()->FName = from->GetRevision()->FName;  // the two halves share a name
    Mgr->Collect();
    ASSERT_EQ(Ranges(), u"Move from:Ann:moved;Move to:Ann:moved;");
    EXPECT_EQ(Mgr->GetRanges()->FindMove(Mgr->GetRanges()->GetItems(0)), Mgr->GetRanges()->GetItems(1));
    if (accept) {
      Mgr->Accept(Mgr->GetRanges()->GetItems(0));
      EXPECT_EQ(Text(Paras), u"keep |here moved");
      EXPECT_EQ(Ranges(), u"");
    } else {
      Mgr->Reject(Mgr->GetRanges()->GetItems(0));
      EXPECT_EQ(Text(Paras), u"keep moved|here moved");
      EXPECT_EQ(Ranges(), u"Move to:Ann:moved;");
    }
  }
}

TEST_F(RevisionTest, RevisionMarkPairsFormOneRange)
{
  // A pair of revision marks spans from the first paragraph into the second;
  // what lies between belongs to the marks' range and is not collected apart.
  P0 = Paras._Add();
  AddRun(P0, u"x");
  TQELCharRunLinked* mark = P0->GetCharRuns()->AddLinkedPara(nullptr, P0);
  mark->AddRevision(Mgr->Add(u"Ann", artMoveTo));
  AddRun(P0, u"moved", u"Bob", artInsert);
  P1 = Paras._Add();
  AddRun(P1, u"more");
  TQELCharRunLinked* partner = mark->AddNext(nullptr, P1->GetCharRuns(), P1);
  partner->AddRevision(Mgr->Add(u"Ann", artMoveTo));
  AddRun(P1, u"tail", u"Cy", artDelete);
  Mgr->Collect();
  ASSERT_EQ(Ranges(), u"Move to:Ann:moved\r\nmore;Delete:Cy:tail;");
  EXPECT_EQ(Mgr->GetRanges()->GetItems(0)->FCR2, partner);
  EXPECT_EQ(Mgr->GetAuthors()->IndexOf(u"Ann"), -1);  // marks count no author

  // Accepting deletes the marks; runs of other kinds inside keep their changes.
  Mgr->Accept(Mgr->GetRanges()->GetItems(0));
  EXPECT_EQ(Ranges(), u"Insert:Bob:moved;Delete:Cy:tail;");
  for (TQELLogPara* p : {P0, P1})
    for (int32_t i = 0; i < p->Count(); ++i) EXPECT_NE(p->GetItems(i)->Type_(), acrtLinked);
  EXPECT_EQ(Text(Paras), u"xmoved|moretail");
}

// A move written around a table ends after the table's last row, that is
// in the last cell, which is often the continuation of a vertical merge:
// the walk must reach merged cells too, or the move's range would cover its
// first mark only and working it would leave the table's moved text behind.
TEST_F(RevisionTest, AMoveEndingInAMergedCellCoversTheTable)
{
  struct RaMoveCase {
    bool Merged;
    bool Accept;
    const char16_t* Ranges;   // after working the move
    const char16_t* Cell0;    // text of the first cell after working it
    const char16_t* Before;   // text of the paragraph before the table
  };
  const RaMoveCase cases[] = {
      // Accepting settles the moved text; the deletion nested in it is then
      // a range of its own.
      {false, true, u"Delete:Bob:gone;", u"gone", u"xmoved"},
      {true, true, u"Delete:Bob:gone;", u"gone", u"xmoved"},
      // Rejecting takes the moved text out, nested changes included.
      {false, false, u"", u"", u"x"},
      {true, false, u"", u"", u"x"},
  };
  for (const RaMoveCase& c : cases) {
    SCOPED_TRACE(std::string(c.Merged ? "merged " : "plain ") + (c.Accept ? "accept" : "reject"));
    Paras.Clear();
    Mgr.emplace(&Paras);
    P0 = Paras._Add();
    AddRun(P0, u"x");
    TQELCharRunLinked* mark = P0->GetCharRuns()->AddLinkedPara(nullptr, P0);
    mark->AddRevision(Mgr->Add(u"Ann", artMoveTo));
    AddRun(P0, u"moved", u"Ann", artMoveTo);
    TQELTable* t = Paras.AddTable(2, 1);
    TQELLogPara* cell0 = t->GetCells(0, 0)->GetParas()->First();
    AddRun(cell0, u"gone", u"Bob", artDelete);
    TQELLogPara* cell1 = t->GetCells(1, 0)->GetParas()->First();
    TQELCharRunLinked* partner = mark->AddNext(nullptr, cell1->GetCharRuns(), cell1);
    partner->AddRevision(Mgr->Add(u"Ann", artMoveTo));
    t->GetCells(1, 0)->SetMerged(c.Merged);
    P1 = Paras._Add();
    AddRun(P1, u"after");
    Paras.Validate();
    Mgr->Collect();
    ASSERT_EQ(Mgr->GetRanges()->Count(), 1);
    EXPECT_EQ(Mgr->GetRanges()->GetItems(0)->RevType(), artMoveTo);
    EXPECT_EQ(Mgr->GetRanges()->GetItems(0)->FCR2, partner) << "the range reaches the closing mark";
    if (c.Accept)
      Mgr->Accept(Mgr->GetRanges()->GetItems(0));
    else
      Mgr->Reject(Mgr->GetRanges()->GetItems(0));
    EXPECT_EQ(Ranges(), c.Ranges);
    auto paraText = [](const TQELLogPara* P) {
      std::u16string s;
      for (int32_t i = 0; i < P->Count(); ++i) s += P->GetItems(i)->GetRawText();
      return s;
    };
    EXPECT_EQ(paraText(t->GetCells(0, 0)->GetParas()->First()), c.Cell0);
    EXPECT_EQ(paraText(Paras.First()), c.Before);
    for (int32_t i = 0; i < t->GetCells(1, 0)->GetParas()->First()->Count(); ++i)
      EXPECT_NE(t->GetCells(1, 0)->GetParas()->First()->GetItems(i)->Type_(), acrtLinked) << "the closing mark goes";
  }
}

TEST_F(RevisionTest, EnableAndDisableAuthors)
{
  BuildSample();
  Mgr->Collect();
  int changed = 0;
  Mgr->FChangedEvent = [&](TObject*) { ++changed; };

  // The name must match exactly here.
  Mgr->EnableAuthor(u"ann", false);
  EXPECT_EQ(Mgr->GetRanges()->Count(), 4);
  EXPECT_EQ(changed, 2);

  Mgr->EnableAuthor(u"Ann", false);
  EXPECT_EQ(Ranges(), u"Delete:Bob:old ;PAPX:Cy:Second;");
  EXPECT_FALSE(P0->GetItems(1)->GetRevision()->FEnabled);
  EXPECT_FALSE(P0->GetItems(3)->GetRevisionCHPX()->FEnabled);
  // A hidden author stays listed, so that it can be shown again.
  TQELRevisionAuthors* authors = Mgr->GetAuthors();
  const int32_t ann = authors->IndexOf(u"Ann");
  ASSERT_GE(ann, 0);
  EXPECT_FALSE(authors->GetItems(ann)->FVisible);
  EXPECT_EQ(authors->GetItems(ann)->FUsage, 0);

  Mgr->EnableAuthor(ann, true);
  EXPECT_EQ(Mgr->GetRanges()->Count(), 4);
  EXPECT_TRUE(authors->GetItems(authors->IndexOf(u"Ann"))->FVisible);
  Mgr->EnableAuthor(99, false);  // out of range: nothing
  EXPECT_EQ(Mgr->GetRanges()->Count(), 4);

  // All run revisions at once; format changes keep their state.
  Mgr->EnableAuthors(false);
  EXPECT_EQ(Ranges(), u"CHPX:Ann:world;PAPX:Cy:Second;");
  Mgr->EnableAuthors(true);
  EXPECT_EQ(Mgr->GetRanges()->Count(), 4);
}

TEST_F(RevisionTest, SortKeepsDocumentOrderRecoverable)
{
  P0 = Paras._Add();
  AddRun(P0, u"a", u"zoe", artInsert);
  AddRun(P0, u"b", u"Adam", artDelete);
  AddRun(P0, u"c", u"mia", artInsert);
  // Dates 1/10000 day apart sort apart; two that round to the same step are equal.
  P0->GetItems(0)->GetRevision()->FDate = 45000.00030;
  P0->GetItems(1)->GetRevision()->FDate = 45000.00010;
  P0->GetItems(2)->GetRevision()->FDate = 45000.000099;  // earlier, same step
  Mgr->Collect();
  TQELRevisionRanges* ranges = Mgr->GetRanges();
  auto order = [&] {
    std::u16string s;
    for (const auto& r : *ranges) s += r->GetText();
    return s;
  };
  ranges->Sort(arrsoAuthor);
  EXPECT_EQ(order(), u"bca");
  EXPECT_EQ(ranges->GetItems(2)->FIndex, 2);
  ranges->Sort(arrsoDate);
  EXPECT_EQ(order(), u"bca");
  ranges->Sort(arrsoType);
  EXPECT_EQ(order(), u"cab");  // stable: insert (c, a after the date sort), then delete
  ranges->Sort(arrsoDocument);
  EXPECT_EQ(order(), u"abc");
}

TEST_F(RevisionTest, DestroyedRecordsClearTheRangesAndNeverThrow)
{
  BuildSample();
  Mgr->Collect();
  std::vector<TObject*> deleted;
  Mgr->FRevDeleted = [&](TObject* S) { deleted.push_back(S); };
  // A run with a change removed by an edit outside the manager.
  P0->GetCharRuns()->Delete(2);  // Bob's deletion
  EXPECT_EQ(Mgr->GetRanges()->Count(), 0);
  EXPECT_EQ(Mgr->GetIterRange(), nullptr);
  EXPECT_TRUE(Mgr->GetInvalid());
  EXPECT_EQ(deleted, std::vector<TObject*>{nullptr});
  EXPECT_EQ(Mgr->GetAuthors()->IndexOf(u"Bob"), -1);

  // The author is unknown by now (and Ann is hidden): no exception either.
  Mgr->Collect();
  Mgr->EnableAuthor(u"Ann", false);
  Mgr->GetAuthors()->Clear();
  EXPECT_NO_THROW(P0->GetCharRuns()->Delete(1));
  Mgr->Collect();

  // Inside the manager's own bracket nothing is cleared.
  Mgr->BeginUpdate();
  EXPECT_TRUE(Mgr->GetIsWorking());
  P1->GetPAPX()->RemoveRevision();
  EXPECT_EQ(Mgr->GetRanges()->Count(), 1);
  Mgr->EndUpdate();
  EXPECT_EQ(Mgr->GetRanges()->Count(), 0);

  // Records outliving their manager call nothing when they go.
  Mgr.reset();
  EXPECT_NO_THROW(Paras.Clear());
}

TEST_F(RevisionTest, EditsTheManagerDidNotHearOfAreSafe)
{
  BuildSample();
  // A plain run removed from the centred paragraph destroys no record, so
  // the manager does not hear of it, yet its paragraph range ended there.
  AddRun(P1, u" more");
  Mgr->CheckInvalid();
  EXPECT_FALSE(Mgr->GetInvalid());
  P1->GetCharRuns()->Delete(1);
  Mgr->Accept(Mgr->GetRanges()->GetItems(3));  // no longer stands: collected again instead
  EXPECT_EQ(P1->GetPAPX()->GetAlignment(), zoptaCenter);
  EXPECT_EQ(Ranges(), u"Insert:Ann:big ;Delete:Bob:old ;CHPX:Ann:world;PAPX:Cy:Second;");

  AddRun(P1, u" more");
  Mgr->CheckInvalid();
  P1->GetCharRuns()->Delete(1);
  TQELLogPos end = At(P1, P1->EndOfParaPos());
  ASSERT_TRUE(Mgr->BeginIterate(&end, false));
  EXPECT_EQ(Mgr->GetIterRange()->RevType(), artFormatPAPX);
  EXPECT_EQ(Mgr->GetIterRange()->GetText(), u"Second");
}

TEST_F(RevisionTest, RangeSetsASelection)
{
  BuildSample();
  Mgr->Collect();
  TQELLogSelection sel;
  Mgr->GetRanges()->GetItems(1)->CopyTo(&sel);
  EXPECT_EQ(sel.GetFirst()->FPara, P0);
  EXPECT_EQ(sel.GetFirst()->FCharPos, 11);
  EXPECT_EQ(sel.GetLast()->FCharPos, 15);
  EXPECT_EQ(sel.GetPlainText(), u"old ");
}

TEST(RevisionUserName, EnvironmentThenPasswordDatabase)
{
  const char* names[] = {"USERNAME", "USER", "LOGNAME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;

  setenv("USERNAME", "winuser", 1);
  setenv("USER", "unixuser", 1);
  EXPECT_EQ(QELCurrentUserName(), u"winuser");
  unsetenv("USERNAME");
  EXPECT_EQ(QELCurrentUserName(), u"unixuser");
  setenv("USER", "", 1);  // empty counts as unset
  setenv("LOGNAME", "logname", 1);
  EXPECT_EQ(QELCurrentUserName(), u"logname");
  unsetenv("USER");
  unsetenv("LOGNAME");
  const passwd* pw = getpwuid(geteuid());
  EXPECT_EQ(QELCurrentUserName(), pw ? U16(pw->pw_name) : std::u16string());

  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      setenv(names[i], saved[i]->c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
