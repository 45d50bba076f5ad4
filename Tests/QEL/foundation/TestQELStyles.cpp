// The style sheet: naming, lookups, defaults and copying between sheets.
#include "QEL/foundation/QELStyles.h"

#include <gtest/gtest.h>

#include <functional>

#include "Platform/QELException.h"
#include "Platform/StringList.h"

namespace {

// Exercises the style sheet, which hands out styles as plain pointers, finds them by id, name or
// default flag, and copies them into other sheets. Lookups by id ignore case, and when styles
// share an id the one added first is found. Assign, Append and AddIfNotHas create new styles in
// the target, so the references a style holds (based on, next, link, and the master records behind
// its property sets) have to be pointed at the target's own objects. The copy tests compare those
// pointers for that reason.
TEST(Styles, AddDerivesFreeIdsFromTheName) {
  TQELStyles s;
  TQELParaStyle* a = s.AddPara(u"Normal");
  TQELParaStyle* b = s.AddPara(u"Normal");
  TQELParaStyle* c = s.AddPara(u"Normal");
  // A taken id gets another "1" appended, not a counter: Normal, then Normal1, then Normal11.
  EXPECT_EQ(a->FId, u"Normal");
  EXPECT_EQ(b->FId, u"Normal1");
  EXPECT_EQ(c->FId, u"Normal11");
  for (TQELStyle* st : {static_cast<TQELStyle*>(a), static_cast<TQELStyle*>(b), static_cast<TQELStyle*>(c)}) {
    EXPECT_EQ(st->FName, u"Normal");
    EXPECT_EQ(st->FStyles, &s);
  }
  EXPECT_EQ(s.AddChar(u"normal")->FId, u"normal111");  // ids compare without case
  // An explicit id is not checked: the first style of an id is found.
  TQELStyle* dup = s.AddTable(u"Normal", u"Table");
  EXPECT_EQ(dup->Type_(), astTable);
  EXPECT_EQ(s.Find(u"NORMAL"), a);
  EXPECT_EQ(s.Count(), 5);
  // The later duplicate can be reached by its index, as Find stops at the first match.
  EXPECT_EQ(s.GetStyle(4), dup);
  EXPECT_THROW(s.GetStyle(5), EListError);
}

TEST(Styles, FindIgnoresCaseAndKindLookupsDoNotCheckTheKind) {
  TQELStyles s;
  TQELParaStyle* h = s.AddPara(u"Heading1", u"heading 1");
  TQELCharStyle* link = s.AddChar(u"Heading1Char", u"Heading 1 Char");
  EXPECT_EQ(s.Find(u"heading1"), h);
  EXPECT_EQ(s.Find(u"HEADING1"), h);
  EXPECT_EQ(s.Find(u"Heading 1"), nullptr);
  // The result has to be checked with Type_() before it is cast to a paragraph style.
  EXPECT_EQ(s.GetParas(u"Heading1Char"), link);  // a character style, as asked
  EXPECT_EQ(s.FindByName(u"HEADING 1", astPara), h);
  EXPECT_EQ(s.FindByName(u"heading 1", astCharRun), nullptr);

  TStringList all;
  s.GetAllStyles(&all);
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all[0], u"Heading1");
  EXPECT_EQ(all.GetObjects(1), link);
}

TEST(Styles, DefaultsPerKind) {
  TQELStyles s;
  EXPECT_EQ(s.FindDefault(astTable), nullptr);
  TQELTableStyle* t1 = s.AddTable(u"Grid");
  TQELTableStyle* t2 = s.AddTable(u"Plain");
  // With neither table style flagged, DefaultTable answers the first one in the sheet.
  EXPECT_EQ(s.DefaultTable(), t1);
  t2->FDefault = true;
  EXPECT_EQ(s.FindDefault(astTable), t2);

  TQELParaStyle* p = s.AddPara(u"Normal");
  p->FDefault = true;
  TQELCharStyle* c1 = s.AddChar(u"A");
  TQELCharStyle* c2 = s.AddChar(u"B");
  c1->FDefault = true;
  // SetDefault also takes the flag from the other styles of that kind. Writing FDefault directly,
  // as above, changes one style alone.
  s.SetDefault(c2);
  EXPECT_FALSE(c1->FDefault);
  EXPECT_TRUE(c2->FDefault);
  EXPECT_TRUE(p->FDefault);  // another kind is untouched
  EXPECT_EQ(s.DefaultChar(), c2);
  EXPECT_EQ(s.DefaultPara(), p);
}

TEST(Styles, AddIfNotHas) {
  TQELStyles src, dst;
  TQELParaStyle* h = src.AddPara(u"H1", u"heading 1");
  h->FPAPX->SetSpaceBefore(24);
  TQELParaStyle* own = dst.AddPara(u"h1", u"Mine");
  EXPECT_EQ(dst.AddIfNotHas(h, &src), own);  // same id: the target's own style
  EXPECT_EQ(dst.Count(), 1);

  TQELStyles fresh;
  TQELStyle* copy = fresh.AddIfNotHas(h, &src);
  // The new id is made from the name, not from "H1". A second request therefore finds nothing
  // under "H1" and has to look for the name.
  EXPECT_EQ(copy->FId, u"heading 1");
  EXPECT_EQ(copy->FName, u"heading 1");
  EXPECT_EQ(copy->Type_(), astPara);
  EXPECT_EQ(static_cast<TQELParaStyle*>(copy)->FPAPX->GetSpaceBefore(), 24);
  EXPECT_EQ(static_cast<TQELParaStyle*>(copy)->FPAPX->FPAP, fresh.FMasterPAP.get());
  // Asked again, the copy is found by its name instead of copied again.
  EXPECT_EQ(fresh.AddIfNotHas(h, &src), copy);
  EXPECT_EQ(fresh.Count(), 1);
}

TEST(Styles, AddIfNotHasSurvivesStylesThatNameEachOther) {
  TQELStyles src;
  TQELParaStyle* a = src.AddPara(u"A1", u"alpha");
  TQELParaStyle* b = src.AddPara(u"B1", u"beta");
  // alpha and beta name each other as next, and alpha links to itself. A copy has to be findable
  // in the target before its references are followed, or the two would go on copying each other
  // without end.
  a->FNext = b;
  b->FNext = a;
  a->FLink = a;
  TQELStyles dst;
  TQELStyle* ca = dst.AddIfNotHas(a, &src);
  ASSERT_EQ(dst.Count(), 2);
  auto* pa = static_cast<TQELParaStyle*>(ca);
  ASSERT_NE(pa->FNext, nullptr);
  EXPECT_EQ(pa->FNext->FName, u"beta");
  EXPECT_EQ(static_cast<TQELParaStyle*>(pa->FNext)->FNext, ca);
  EXPECT_EQ(pa->FLink, ca);
}

TEST(Styles, AssignKeepsBasedOnStylesThatComeLater) {
  TQELStyles src;
  TQELParaStyle* b = src.AddPara(u"B", u"Body");  // listed first
  TQELParaStyle* a = src.AddPara(u"A", u"Base");  // listed second
  TQELCharStyle* link = src.AddChar(u"BChar", u"Body Char");
  // b stands before the style it is based on, so a single pass in list order would look for A in
  // the target before it exists there.
  b->FBasedOn = a;
  b->FNext = a;
  b->FLink = link;
  b->FPAPX->SetIndentLeft(7);
  b->FCHPX->SetStyle(link);
  src.FMasterCHP->FFontName = u"Calibri";
  src.FMasterPAP->FSpaceAfter = 0;
  src.FMasterTAP->FCellMargLeft = 4;
  src.FMajorFont = u"Cambria";

  TQELStyles dst;
  dst.AddPara(u"Old");
  dst.Assign(&src);
  ASSERT_EQ(dst.Count(), 3);
  auto* cb = static_cast<TQELParaStyle*>(dst.Find(u"B"));
  TQELStyle* ca = dst.Find(u"A");
  ASSERT_NE(cb, nullptr);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(cb->FBasedOn, ca);
  EXPECT_EQ(cb->FNext, ca);
  EXPECT_EQ(cb->FLink, dst.Find(u"BChar"));
  // The style named inside the character property set is moved over as well, besides the three
  // direct references.
  EXPECT_EQ(cb->FCHPX->GetStyle(), dst.Find(u"BChar"));
  EXPECT_EQ(cb->FPAPX->GetIndentLeft(), 7);
  EXPECT_EQ(cb->FPAPX->FPAP, dst.FMasterPAP.get());
  EXPECT_EQ(dst.Find(u"Old"), nullptr);
  EXPECT_EQ(dst.FMasterCHP->FFontName, u"Calibri");
  EXPECT_EQ(dst.FMasterPAP->FSpaceAfter, 0);
  EXPECT_EQ(dst.FMasterTAP->FCellMargLeft, 4);
  EXPECT_EQ(dst.FMajorFont, u"Cambria");
}

TEST(Styles, AppendSkipsNamesOfTheSameKind) {
  TQELStyles src;
  TQELParaStyle* normal = src.AddPara(u"Normal", u"NORMAL");
  src.AddChar(u"NormalChar", u"Normal");
  TQELParaStyle* quote = src.AddPara(u"Quote", u"Quote");
  TQELParaStyle* base = src.AddPara(u"QuoteBase", u"Quote Base");
  quote->FBasedOn = base;  // comes later in the source
  normal->FPAPX->SetIndentLeft(99);

  TQELStyles dst;
  TQELParaStyle* mine = dst.AddPara(u"Normal");
  dst.FMasterCHP->FFontName = u"Mine";
  dst.Append(&src);
  // One style of its own plus three copies: the paragraph style NORMAL matches Normal by name
  // without case, while the character style of that name is another kind and is added.
  EXPECT_EQ(dst.Count(), 4);
  EXPECT_EQ(dst.Find(u"Normal"), mine);
  EXPECT_EQ(mine->FPAPX->Count(), 0);  // skipped, not overwritten
  ASSERT_NE(dst.Find(u"NormalChar"), nullptr);
  EXPECT_EQ(dst.Find(u"NormalChar")->Type_(), astCharRun);
  EXPECT_EQ(dst.Find(u"Quote")->FBasedOn, dst.Find(u"QuoteBase"));
  // Append leaves the target's master record as it is, where Assign replaces its values.
  EXPECT_EQ(dst.FMasterCHP->FFontName, u"Mine");
}

TEST(Styles, StyleAssignAndTableStyleCopies) {
  TQELStyles s;
  TQELParaStyle* base = s.AddPara(u"Base");
  TQELParaStyle* x = s.AddPara(u"X");
  TQELParaStyle* y = s.AddPara(u"Y");
  x->FBasedOn = base;
  x->FPriority = 3;
  x->FHidden = true;
  y->FBasedOn = x;
  // y takes over x's base, so its earlier tie to x is gone. Its id stays, since that is how the
  // sheet finds it.
  y->Assign(x, &s);
  EXPECT_EQ(y->FBasedOn, base);
  EXPECT_EQ(y->FPriority, 3);
  EXPECT_TRUE(y->FHidden);
  EXPECT_EQ(y->FId, u"Y");
  x->FBasedOn = nullptr;
  y->Assign(x, &s);
  EXPECT_EQ(y->FBasedOn, base);  // kept when the source has none
  y->Use();
  EXPECT_FALSE(y->FHidden);

  TQELTableStyle* grid = s.AddTable(u"Grid");
  grid->FTAPX->SetCellMargLeft(2);
  grid->FCHPX->SetBold(true);
  TQELTableStyleProp* first = grid->AddProps()->Add();
  first->FType = atsptFirstRow;
  first->AddCHPX(s.FMasterCHP.get())->SetItalic(true);
  grid->AddCellProps()->SetMargTop(3);
  TQELStyles other;
  other.Assign(&s);
  auto* copy = static_cast<TQELTableStyle*>(other.Find(u"Grid"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FTAPX->GetCellMargLeft(), 2);
  EXPECT_TRUE(copy->FCHPX->GetBold());
  ASSERT_NE(copy->FProps, nullptr);
  ASSERT_EQ(copy->FProps->Count(), 1);
  EXPECT_EQ(copy->FProps->GetItems(0)->FType, atsptFirstRow);
  EXPECT_TRUE(copy->FProps->GetItems(0)->FCHPX->GetItalic());
  EXPECT_EQ(copy->FProps->GetItems(0)->FCHPX->FCHP, other.FMasterCHP.get());
  ASSERT_NE(copy->FCellProps, nullptr);
  // The margin's set flag has to arrive too, although Assign between two TQELTableCellProps copies
  // the value and leaves the flag alone.
  EXPECT_TRUE(copy->FCellProps->FMargTopSet);
  EXPECT_EQ(copy->FCellProps->FMargTop, 3);
}

TEST(Styles, CreateSameAndClear) {
  TQELStyles s;
  TQELParaStyle* p = s.AddPara(u"P");
  try {
    p->CreateSame();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"__TODO__");
  }
  EXPECT_THROW(s.AddChar(u"C")->CreateSame(), EAbstractError);
  s.FMasterCHP->FFontName = u"X";
  // Clear empties the sheet and also resets the master character record, so the font goes from X
  // back to Arial.
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Find(u"P"), nullptr);
  EXPECT_EQ(s.FMasterCHP->FFontName, u"Arial");
}

}  // namespace
