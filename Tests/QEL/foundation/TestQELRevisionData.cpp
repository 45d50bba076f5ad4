// Tracked-change data: comparisons, copies and the destruction event.
#include "QEL/foundation/QELRevisionData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"

namespace {

// Sets the id, kind and author, which are the fields a plain record's Equal looks at. The other
// fields keep their defaults until a test sets them.
std::unique_ptr<TQELRevisionData> Rev(int32_t AId, TQELRevisionType AType, std::u16string AAuthor) {
  auto r = std::make_unique<TQELRevisionData>();
  r->FId = AId;
  r->FRevType = AType;
  r->FAuthor = std::move(AAuthor);
  return r;
}

TEST(RevisionData, CombineAndSession) {
  struct Case {
    int32_t idA, idB;
    TQELRevisionType typeA, typeB;
    const char16_t* authorA;
    const char16_t* authorB;
    bool combine, session;
  };
  // The first row matches on all points with id -1. Each later row changes one thing: the case of
  // the author's name, the id to 3 on both sides, or the kind, and each change stops both
  // combining and the shared session.
  const Case cases[] = {
      {-1, -1, artInsert, artInsert, u"A", u"A", true, true},
      {-1, -1, artInsert, artInsert, u"A", u"a", false, false},
      {3, 3, artInsert, artInsert, u"A", u"A", false, false},
      {-1, -1, artInsert, artDelete, u"A", u"A", false, false},
  };
  for (const Case& c : cases) {
    auto a = Rev(c.idA, c.typeA, c.authorA);
    auto b = Rev(c.idB, c.typeB, c.authorB);
    EXPECT_EQ(a->CanCombine(b.get()), c.combine);
    EXPECT_EQ(a->SameSession(b.get()), c.session);
  }
  auto a = Rev(3, artInsert, u"A");
  auto b = Rev(3, artInsert, u"A");
  // Equal accepts the shared id 3 that CanCombine refuses in the table, so two equal records need
  // not be ones that can be joined.
  EXPECT_TRUE(a->Equal(b.get()));
  EXPECT_FALSE(a->CanCombine(nullptr));
}

TEST(RevisionData, CloneCopiesAllButTheName) {
  auto a = Rev(5, artDelete, u"Ann");
  a->FName = u"change";
  a->FDate = 45000.5;
  a->FColor = 0xFF;
  a->FEnabled = false;
  auto c = a->Clone();
  // Equal passes although the names differ and would not notice a lost date, colour or flag, so
  // those are checked one by one.
  EXPECT_TRUE(a->Equal(c.get()));
  EXPECT_EQ(c->FName, u"");
  EXPECT_EQ(c->FDate, 45000.5);
  EXPECT_EQ(c->FColor, 0xFFu);
  EXPECT_FALSE(c->FEnabled);
  EXPECT_EQ(QELRevisionTypeName[artMoveFrom], u"Move from");
}

TEST(RevisionData, DestructionEventRunsOnceWithTheRecord) {
  std::vector<TObject*> seen;
  auto r = Rev(1, artInsert, u"A");
  TObject* raw = r.get();
  // The callback holds a reference to seen, so the vector must outlive the record. The sender is
  // compared by address only, since the record is gone by then.
  r->FDelEvent = [&](TObject* s) { seen.push_back(s); };
  r.reset();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], raw);

  // A property-set item frees its record with the item.
  seen.clear();
  TQELCHP chp;
  {
    // The inner block ends the set's life before the last check, while chp, declared outside,
    // outlives the set bound to it.
    TQELCHPX x(&chp);
    auto owned = Rev(2, artInsert, u"A");
    owned->FDelEvent = [&](TObject* s) { seen.push_back(s); };
    x.AddRevision(std::move(owned));
    x.AddRevision(Rev(3, artInsert, u"B"));  // replaces: the first is freed
    EXPECT_EQ(seen.size(), 1u);
  }
  // Still 1: the second record has no callback, and the first is not reported again when the set
  // goes.
  EXPECT_EQ(seen.size(), 1u);
}

TEST(RevisionData, FormatChangeEqualComparesTheFormerSets) {
  TQELCHP chp;
  auto a = std::make_unique<TQELRevisionDataCHPX>();
  auto b = std::make_unique<TQELRevisionDataCHPX>();
  // Id, kind and author are the same on both sides, so only the former sets can change the answer
  // below.
  for (auto* r : {a.get(), b.get()}) {
    r->FId = 4;
    r->FRevType = artFormatCHPX;
    r->FAuthor = u"A";
  }
  EXPECT_TRUE(a->Equal(b.get()));  // both without a former set
  a->AddCHPX(&chp)->SetBold(true);
  EXPECT_FALSE(a->Equal(b.get()));  // only one has a former set
  b->AddCHPX(&chp)->SetBold(true);
  EXPECT_TRUE(a->Equal(b.get()));
  b->FCHPX->SetBold(false);
  EXPECT_FALSE(a->Equal(b.get()));
  auto plain = Rev(4, artFormatCHPX, u"A");
  EXPECT_FALSE(a->Equal(plain.get()));
  // The left-hand record's class picks the comparison, so swapping the two sides can change the
  // result.
  EXPECT_TRUE(plain->Equal(a.get()));  // the plain record compares id, kind and author
}

TEST(RevisionData, CopiesOfFormatChangesKeepTheFormerFormatting) {
  TQELCHP chp;
  TQELCHPX run(&chp);
  auto rev = std::make_unique<TQELRevisionDataCHPX>();
  rev->FId = 9;
  rev->FRevType = artFormatCHPX;
  rev->AddCHPX(&chp)->SetItalic(true);
  // rev is empty after the move, so the record is reached through run.GetRevision() from here on.
  run.AddRevision(std::move(rev));

  TQELCHPX copy(&chp);
  copy.Assign(&run, nullptr);
  // The cast succeeds only if the copy kept its derived type; a plain record would have no place
  // for the former set.
  auto* copied = dynamic_cast<TQELRevisionDataCHPX*>(copy.GetRevision());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, run.GetRevision());
  EXPECT_EQ(copied->FRevType, artFormatCHPX);
  ASSERT_NE(copied->FCHPX, nullptr);
  // The former set is a separate object too, so the copy is deep at both levels.
  EXPECT_NE(copied->FCHPX.get(), static_cast<TQELRevisionDataCHPX*>(run.GetRevision())->FCHPX.get());
  EXPECT_TRUE(copied->FCHPX->GetItalic());
  EXPECT_TRUE(copy.Equal(&run));  // equal former sets: the sets are equal

  auto clone = static_cast<TQELRevisionDataCHPX*>(run.GetRevision())->Clone();
  EXPECT_NE(dynamic_cast<TQELRevisionDataCHPX*>(clone.get()), nullptr);

  // Assigning a record without a former set drops the receiver's.
  TQELRevisionDataCHPX empty;
  // Assign carries over absence as well. The receiver still belongs to copy, so it must not be
  // freed here.
  copied->Assign(&empty);
  EXPECT_EQ(copied->FCHPX, nullptr);

  TQELPAP pap;
  TQELRevisionDataPAPX papRev;
  papRev.AddPAPX(&pap)->SetIndentLeft(20);
  auto papCopy = papRev.Clone();
  auto* pc = dynamic_cast<TQELRevisionDataPAPX*>(papCopy.get());
  ASSERT_NE(pc, nullptr);
  ASSERT_NE(pc->FPAPX, nullptr);
  EXPECT_EQ(pc->FPAPX->GetIndentLeft(), 20);
}

}  // namespace
