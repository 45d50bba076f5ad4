// Paragraph formatting: fallbacks, "store only when different" setters,
// style-aware getters, list-number indents, borders and the set stack.
#include "QEL/foundation/QELPAP.h"

#include <gtest/gtest.h>

#include <functional>

#include "Platform/StringList.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// A list level with its own paragraph set.
class TestLevel : public TQELNumberingBase {
 public:
  explicit TestLevel(TQELPAP* APAP) : FPAPX(APAP) {}
  // The method is const, so FPAPX is const here and the cast is needed to hand out the base
  // class's non-const pointer. It points into the level itself, so a set that names the level must
  // not use it after the level is gone.
  TQELPAPX* GetLevelPAPX() const override { return const_cast<TQELPAPX*>(&FPAPX); }
  int32_t GetId() const override { return 7; }
  TQELPAPX FPAPX;
};

// Nothing is set on x, so every value comes from the record pap, while the style, numbering and
// character set, which the record does not supply, stay null.
TEST(PAPX, FreshSetAnswersTheRecordDefaults) {
  TQELPAP pap;
  TQELPAPX x(&pap);
  EXPECT_EQ(x.GetLineSpacing(), 1.08);
  EXPECT_EQ(x.GetLineSpacingType(), aplstMultiple);
  EXPECT_EQ(x.GetSpaceAfter(), 8.0);
  EXPECT_EQ(x.GetSpaceBefore(), 0.0);
  EXPECT_EQ(x.GetColor(), 0xFF000000u);
  EXPECT_FALSE(x.GetKeepNext());
  EXPECT_EQ(x.GetAlignment(), zoptaLeft);
  EXPECT_EQ(x.GetStyle(), nullptr);
  EXPECT_EQ(x.GetNumbering(), nullptr);
  EXPECT_EQ(x.FCHPX, nullptr);
  EXPECT_TRUE(pap.FInheritPAPX);
}

// A setter compares the new value with what its getter answers and stores an entry only on a
// difference. Count() therefore tells the two outcomes apart: 0 when the record already says the
// same, 1 when x needs its own entry. The two paragraph spacings are the exception and store even
// a value equal to the record.
TEST(PAPX, SettersStoreOnlyWhenTheValueDiffers) {
  struct Case {
    const char* name;
    std::function<void(TQELPAPX&)> set;
    int32_t expectedCount;
  };
  const Case cases[] = {
      {"alignment equal to the record", [](TQELPAPX& x) { x.SetAlignment(zoptaLeft); }, 0},
      {"alignment different", [](TQELPAPX& x) { x.SetAlignment(zoptaRight); }, 1},
      {"colour equal", [](TQELPAPX& x) { x.SetColor(0xFF000000); }, 0},
      {"keep-next False", [](TQELPAPX& x) { x.SetKeepNext(false); }, 0},
      {"keep-next True", [](TQELPAPX& x) { x.SetKeepNext(true); }, 1},
      {"no-wrap equal", [](TQELPAPX& x) { x.SetNoWrap(false); }, 0},
      {"contextual spacing equal", [](TQELPAPX& x) { x.SetContextualSpacing(false); }, 0},
      {"outline level equal", [](TQELPAPX& x) { x.SetOutlineLevel(0); }, 0},
      {"line spacing rule equal", [](TQELPAPX& x) { x.SetLineSpacingType(aplstMultiple); }, 0},
      {"line spacing equal", [](TQELPAPX& x) { x.SetLineSpacing(1.08); }, 0},
      {"line spacing different", [](TQELPAPX& x) { x.SetLineSpacing(2); }, 1},
      {"indent equal", [](TQELPAPX& x) { x.SetIndentHanging(0); }, 0},
      {"indent different", [](TQELPAPX& x) { x.SetIndentFirstLine(3); }, 1},
      {"space after always stores", [](TQELPAPX& x) { x.SetSpaceAfter(8.0); }, 1},
      {"space before always stores", [](TQELPAPX& x) { x.SetSpaceBefore(0.0); }, 1},
  };
  for (const Case& c : cases) {
    // Each case gets its own record and set; with a shared set the entries of earlier cases would
    // add to the count.
    TQELPAP pap;
    TQELPAPX x(&pap);
    c.set(x);
    EXPECT_EQ(x.Count(), c.expectedCount) << c.name;
  }

  // The second part starts from a set that already has its own entry. Offering 10 again must leave
  // the answer at 10. With an own 12, the comparison is against 12 and not the record's 10, so 10
  // becomes an entry although the record holds the same number.
  TQELPAP pap;
  pap.FIndentLeft = 10;
  TQELPAPX x(&pap);
  x.SetAsFloat(zopiIndentLeft, 10);
  x.SetIndentLeft(10);
  EXPECT_EQ(x.GetAsFloat(zopiIndentLeft), 10);
  x.SetAsFloat(zopiIndentLeft, 12);
  x.SetIndentLeft(10);  // differs from the own 12: stored, not removed
  EXPECT_TRUE(x.Has(zopiIndentLeft));
  EXPECT_EQ(x.GetIndentLeft(), 10);
}

// The getter looks in the set itself, then in its style, then in the record. The setter compares
// with that combined answer, so what counts as equal depends on the style in force.
TEST(PAPX, LineSpacingComesFromTheStyleBeforeTheRecord) {
  TQELStyles styles;
  TQELParaStyle* style = styles.AddPara(u"Body");
  style->FPAPX->SetLineSpacing(1.5);
  TQELPAPX x(styles.FMasterPAP.get());
  x.SetStyle(style);
  EXPECT_EQ(x.GetLineSpacing(), 1.5);
  x.SetLineSpacing(1.5);  // equal to what the getter answers: nothing stored
  EXPECT_FALSE(x.Has(zopiLineSpacing));
  // 1.08 is the record's value, but the style answers 1.5 at this point. Without an own entry the
  // style's 1.5 would keep showing, so the value has to be stored.
  x.SetLineSpacing(1.08);
  EXPECT_TRUE(x.Has(zopiLineSpacing));
  // A style whose own set names the style again does not loop.
  style->FPAPX->Remove(zopiLineSpacing);
  // With 1.5 removed the style holds only a reference to itself. The lookup must stop there and go
  // on to the record, which gives 1.08.
  style->FPAPX->SetStyle(style);
  x.Remove(zopiLineSpacing);
  EXPECT_EQ(x.GetLineSpacing(), 1.08);
}

// The styled getters for spacing, indents and outline level walk from the set through its style
// and along FBasedOn, here x, body, base. A zero on the way counts as not set. The colour and
// alignment getters are checked beside them because alignment looks no further than the style
// itself.
TEST(PAPX, StyledGetters) {
  TQELStyles styles;
  // A non-zero record value makes a fallback visible: an answer of 30 would mean the record was
  // asked, 0 means it was not.
  styles.FMasterPAP->FIndentLeft = 30;
  TQELParaStyle* base = styles.AddPara(u"Base");
  TQELParaStyle* body = styles.AddPara(u"Body");
  body->FBasedOn = base;
  base->FPAPX->SetAsFloat(zopiSpaceAfter, 6);
  base->FPAPX->SetAsFloat(zopiIndentHanging, 9);
  base->FPAPX->SetAsInteger(zopiOutlineLevel, 2);
  base->FPAPX->SetAsInteger(zopiAlignment, zoptaCenter);
  body->FPAPX->SetAsFloat(zopiSpaceAfter, 0);
  body->FPAPX->SetAsInteger(zopiColor, 0x00FF00);

  TQELPAPX x(styles.FMasterPAP.get());
  EXPECT_EQ(x.GetStyledIndentLeft(), 0);  // no style: 0, not the record
  EXPECT_EQ(x.GetStyledSpaceAfter(), 8.0);  // no style: the record
  EXPECT_EQ(x.GetStyleColor(), 0xFF000000u);
  x.SetStyle(body);
  x.SetSpaceBefore(12);
  // body holds 0 and base holds 6, so the walk goes on past body and answers 6.
  EXPECT_EQ(x.GetStyledSpaceAfter(), 6);   // body's 0 is passed over
  EXPECT_EQ(x.GetStyledSpaceBefore(), 12);
  EXPECT_EQ(x.GetStyledIndentLeft(), 0);   // nobody holds it
  EXPECT_EQ(x.GetStyledIndentHanging(), 9);
  EXPECT_EQ(x.GetStyledOutlineLevel(), 2);
  EXPECT_EQ(x.GetStyleAlignment(), zoptaLeft);  // the chain is not walked
  EXPECT_EQ(x.GetStyleColor(), 0x00FF00u);
  body->FPAPX->SetAsInteger(zopiAlignment, zoptaJustify);
  EXPECT_EQ(x.GetStyleAlignment(), zoptaJustify);

  // body is based on base and base now on body. Neither holds a left indent, so without a check
  // for styles already visited the walk would never end.
  base->FBasedOn = body;  // a cycle ends the walk
  EXPECT_EQ(x.GetStyledIndentLeft(), 0);
  // With zeros in both styles there is nothing left to find, and the answer is 0, not the record's
  // 8.0 that the same getter gave without a style.
  body->FPAPX->SetAsFloat(zopiSpaceAfter, 0);
  base->FPAPX->SetAsFloat(zopiSpaceAfter, 0);
  EXPECT_EQ(x.GetStyledSpaceAfter(), 0);
}

// The number stands at the text indent less the hanging indent. The level supplies both here: 36 -
// 18 = 18. A left indent set on the paragraph itself replaces the level's.
TEST(PAPX, NumberingIndents) {
  TQELPAP pap;
  TestLevel level(&pap);
  level.FPAPX.SetIndentLeft(36);
  level.FPAPX.SetIndentHanging(18);
  TQELPAPX x(&pap);
  EXPECT_EQ(x.NumberingNumIndent(), 0);
  x.SetNumbering(&level);
  EXPECT_EQ(x.GetNumbering(), &level);
  EXPECT_EQ(x.NumberingNumIndent(), 18);
  EXPECT_EQ(x.NumberingTextIndent(), 36);
  // Only the left indent is overridden; the hanging 18 still comes from the level, so the number
  // moves to 54 - 18 = 36.
  x.SetIndentLeft(54);
  EXPECT_EQ(x.NumberingNumIndent(), 36);
  // Null takes the entry out instead of storing an empty one. The level's hanging indent goes with
  // it, leaving 54 - 0 = 54.
  x.SetNumbering(nullptr);
  EXPECT_EQ(x.NumberingNumIndent(), 54);
  EXPECT_FALSE(x.Has(zopiNumbering));
}

TEST(PAPX, Borders) {
  TQELPAP pap;
  TQELPAPX x(&pap);
  EXPECT_FALSE(x.HasBorders());
  // The left side exists before AddBorders runs. Its width and style must survive, while its space
  // is brought to 4 like that of the right side; top and bottom get 1.
  x.AddBorderLeft()->SetVals(2, 0xFF, stbDouble, 0);
  x.AddBorders();
  EXPECT_TRUE(x.HasBorders());
  EXPECT_EQ(x.GetBorderLeft()->FWidth, 2);  // kept
  EXPECT_EQ(x.GetBorderLeft()->FStyle, stbDouble);
  EXPECT_EQ(x.GetBorderLeft()->_FSpace, 4);
  EXPECT_EQ(x.GetBorderRight()->_FSpace, 4);
  EXPECT_EQ(x.GetBorderTop()->_FSpace, 1);
  EXPECT_EQ(x.GetBorderBottom()->_FSpace, 1);
  EXPECT_EQ(x.GetBorderTop()->FStyle, stbSingle);

  TQELDocPropBorders target(true, false);
  x.GetBorderTop()->FWidth = 3;
  x.CopyTo(&target);
  EXPECT_EQ(target.FTop->FWidth, 3);  // the top side too
  EXPECT_EQ(target.FLeft->FWidth, 2);

  // Only the bottom side exists in the source, so Assign must leave the other sides of y null.
  // Deleting that single side then makes HasBorders false again.
  TQELDocPropBorders partial(false, true);
  partial.AddBottom()->FWidth = 5;
  TQELPAPX y(&pap);
  y.Assign(&partial);
  EXPECT_EQ(y.GetBorderBottom()->FWidth, 5);
  EXPECT_EQ(y.GetBorderTop(), nullptr);
  y.DeleteBorderBottom();
  EXPECT_FALSE(y.HasBorders());
}

// Assign makes the copy independent: character set, tab stops and revision are new objects with
// equal content. Only the records behind them stay shared, as the check on FCHP shows.
TEST(PAPX, AssignCopiesTheParagraphMark) {
  TQELPAP pap;
  TQELCHP chp;
  TQELPAPX src(&pap);
  src.SetIndentLeft(5);
  src.AddCHPX(&chp)->SetBold(true);
  src.AddTabStops()->Add(20, atsaCenter, atslNone);
  auto rev = std::make_unique<TQELRevisionDataPAPX>();
  rev->AddPAPX(&pap)->SetIndentRight(3);
  src.AddRevision(std::move(rev));

  TQELPAPX dst(&pap);
  dst.Assign(&src, nullptr);
  ASSERT_NE(dst.FCHPX, nullptr);
  EXPECT_NE(dst.FCHPX.get(), src.FCHPX.get());
  EXPECT_TRUE(dst.FCHPX->GetBold());
  EXPECT_EQ(dst.FCHPX->FCHP, &chp);
  ASSERT_NE(dst.GetTabStops(), nullptr);
  EXPECT_EQ(dst.GetTabStops()->GetItems(0)->FAlignment, atsaCenter);
  // GetRevision answers a base type; the cast proves that the copy kept its class and with it the
  // paragraph set inside.
  auto* copied = dynamic_cast<TQELRevisionDataPAPX*>(dst.GetRevision());
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied->FPAPX, nullptr);
  EXPECT_EQ(copied->FPAPX->GetIndentRight(), 3);
  dst.RemoveTabStops();
  EXPECT_EQ(dst.GetTabStops(), nullptr);
}

// Push keeps a copy, so later changes to x do not reach the stack. Pop replaces the whole content:
// the alignment returns to centre and the spacing added after Push disappears. An empty stack
// answers null from Peek.
TEST(PAPXStack, PopRestoresACopy) {
  TQELPAP pap;
  TQELPAPX x(&pap);
  x.SetAlignment(zoptaCenter);
  TQELPAPXStack stack;
  stack.Push(&x);
  x.SetAlignment(zoptaRight);
  x.SetSpaceAfter(3);
  stack.Pop(&x);
  EXPECT_EQ(x.GetAlignment(), zoptaCenter);
  EXPECT_FALSE(x.Has(zopiSpaceAfter));
  EXPECT_EQ(stack.Peek(), nullptr);
}

// The record's four ways of being refilled, each with the fields it leaves alone. Clear zeroes the
// indent but keeps the contextual spacing and FInheritPAPX flags.
TEST(PAP, ClearDefaultAssignMerge) {
  TQELPAP pap;
  pap.FContextualSpacing = true;
  pap.FInheritPAPX = false;
  pap.FIndentLeft = 5;
  pap.Clear();
  EXPECT_TRUE(pap.FContextualSpacing);
  EXPECT_FALSE(pap.FInheritPAPX);
  EXPECT_EQ(pap.FIndentLeft, 0);

  // True selects single spacing with nothing after the paragraph, false the 1.08 and 8.0 of a
  // fresh record. Going back and forth shows that each call rewrites these fields.
  pap.SetDefault(true);
  EXPECT_EQ(pap.FLineSpacing, 1.0);
  EXPECT_EQ(pap.FLineSpacingType, aplstSingle);
  EXPECT_EQ(pap.FSpaceAfter, 0);
  pap.SetDefault(false);
  EXPECT_EQ(pap.FLineSpacing, 1.08);
  EXPECT_EQ(pap.FSpaceAfter, 8.0);

  TQELPAP other;
  other.FOutlineLevel = 3;
  other.FIndentRight = 7;
  TQELPAP copy;
  copy.Assign(&other);
  EXPECT_EQ(copy.FIndentRight, 7);
  EXPECT_EQ(copy.FOutlineLevel, 0);  // not copied

  TQELPAPX x(&other);
  x.SetContextualSpacing(true);
  x.SetKeepNext(true);
  x.SetOutlineLevel(4);
  x.SetIndentHanging(11);
  x.SetAlignment(zoptaJustify);
  TQELPAP merged;
  // Merge carries the entries stored in the set over to the record. The outline level counts as an
  // entry because 4 differs from the 3 in other.
  merged.Merge(&x);
  EXPECT_FALSE(merged.FContextualSpacing);  // id 0 is ignored
  EXPECT_EQ(merged.FOutlineLevel, 4);
  EXPECT_EQ(merged.FIndentHanging, 11);
  EXPECT_EQ(merged.FAlignment, zoptaJustify);
}

TEST(PAPX, DebugListing) {
  TQELStyles styles;
  TestLevel level(styles.FMasterPAP.get());
  TQELPAPX x(styles.FMasterPAP.get());
  x.SetKeepNext(true);
  x.SetAlignment(zoptaCenter);
  x.SetOutlineLevel(2);
  x.SetIndentLeft(12.5);
  x.SetStyle(styles.AddPara(u"Heading"));
  x.SetNumbering(&level);
  x.AddShade();
  // Eight things are set but seven lines are expected: a tab stop list without stops adds none.
  x.AddTabStops();
  TStringList list;
  x.GetDebugList(&list, u"-");
  // An ASSERT, because the lines below index the list up to 6.
  ASSERT_EQ(list.Count(), 7);
  EXPECT_EQ(list[0], u"-KeepNext: True");
  EXPECT_EQ(list[1], u"-Center");
  EXPECT_EQ(list[2], u"-OutlineLevel: 2");
  EXPECT_EQ(list[3], u"-Indent left: 12.5");
  EXPECT_EQ(list[4], u"-Style: Heading");
  EXPECT_EQ(list[5], u"-Numbering, Id: 7");
  EXPECT_EQ(list[6], u"-Shade");
}

}  // namespace
