// Shape geometry: values, value lists, VML paths, the formula evaluator of
// shape types, the shape-type store and adjust handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"

namespace {

// A path as text: "m 0,0 | l @1,21600 5,5 | x" (formula coordinates as @n).
std::string DumpPath(const TQELGrShapePath& APath)
{
  static const char* const kNames[] = {"?",  "m",  "l",  "c",  "x",  "e",  "r",  "t",  "v",  "nf",
                                       "ns", "ae", "al", "at", "ar", "wa", "wr", "qx", "qy", "qb"};
  auto coord = [](const TQELGrShapePathCoordItem& AItem) {
    return (AItem.IsFmla ? "@" : "") + std::to_string(AItem.Val);
  };
  std::string out;
  for (const auto& item : APath) {
    if (!out.empty()) out += " | ";
    out += kNames[item->FCommand];
    for (const auto& c : *item->FCoords) out += " " + coord(c->FX) + "," + coord(c->FY);
  }
  return out;
}

}  // namespace

// ---- Values and value lists ------------------------------------------------------------

TEST(ShapeFmlaVal, DecodeTable)
{
  struct Case {
    const char16_t* Text;
    TQELShapeFmlaVal Kind;
    int32_t Val;
  };
  const Case cases[] = {
      {u"#2", asfvAdjustment, 2},     {u"@x", asfvFormula, 77},        {u"@12", asfvFormula, 12},
      {u"topleft", asfvConstant, 77}, {u"topLeft", asfvTopLeft, 0},    {u"center", asfvCenter, 0},
      {u"bottomRight", asfvBottomRight, 0}, {u"-15", asfvConstant, -15}, {u"12a", asfvConstant, 77},
      {u"99999999999", asfvConstant, 77}, {u"", asfvUnknown, 77},
  };
  for (const Case& c : cases) {
    const TQELShapeTypeVal v = DecodeShapeFmlaVal(c.Text, 77);
    EXPECT_EQ(v.Type_, c.Kind) << U8(c.Text);
    if (c.Kind != asfvCenter && c.Kind != asfvTopLeft && c.Kind != asfvBottomRight) {
      EXPECT_EQ(v.Val, c.Val) << U8(c.Text);
    }
  }
}

TEST(ShapeFmlaVal, EncodeRoundTrips)
{
  EXPECT_EQ(EncodeShapeFmlaVal({asfvTopLeft, 0}), u"topLeft");
  EXPECT_EQ(DecodeShapeFmlaVal(EncodeShapeFmlaVal({asfvTopLeft, 0}), 0).Type_, asfvTopLeft);
  EXPECT_EQ(EncodeShapeFmlaVal({asfvFormula, 3}), u"@3");
  EXPECT_EQ(EncodeShapeFmlaVal({asfvAdjustment, 1}), u"#1");
  EXPECT_EQ(EncodeShapeFmlaVal({asfvConstant, -7}), u"-7");
  EXPECT_EQ(EncodeShapeFmlaVal({asfvSeparator, 0}), u";");
  EXPECT_EQ(EncodeShapeFmlaVal({asfvWidth, 0}), u"");
}

TEST(ShapeTypeValList, TextFormGroupsAndSeparators)
{
  TQELShapeTypeValList list;
  list.SetAsString(u"a,b;c");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItems(0), (TQELShapeTypeVal{asfvConstant, 0}));
  EXPECT_EQ(list.GetItems(1), (TQELShapeTypeVal{asfvConstant, 0}));
  EXPECT_EQ(list.GetItems(2).Type_, asfvSeparator);
  EXPECT_EQ(list.GetItems(3), (TQELShapeTypeVal{asfvConstant, 0}));

  list.SetAsString(u"1,2;");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(1), (TQELShapeTypeVal{asfvConstant, 2}));

  list.SetAsString(u"10800,0;0,10800;10800,21600;21600,10800");
  EXPECT_EQ(list.Count(), 11);
  list.SetAsString(u"@36,@40,@37,@42");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItems(3), (TQELShapeTypeVal{asfvFormula, 42}));

  // Forty values need the list to grow past its first block.
  std::u16string many;
  for (int i = 0; i < 40; ++i) many += (i ? u"," : u"") + IntToStr(i);
  list.SetAsString(many);
  ASSERT_EQ(list.Count(), 40);
  EXPECT_EQ(list.GetItems(39).Val, 39);

  TQELShapeTypeValList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 40);
}

TEST(ShapeTypeValList, ErrorsAndDirectStores)
{
  TQELShapeTypeValList list;
  EXPECT_THROW(list.GetItems(0), QELException);
  try {
    list.GetItems(-1);
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "Index out of range");
  }
  try {
    (void)list.GetAsString();
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "TODO");
  }
  // A store far beyond the end grows the list as far as needed.
  list.AddValue(100, 5, asfvConstant);
  ASSERT_GT(list.Count(), 100);
  EXPECT_EQ(list.GetItems(100).Val, 5);
  EXPECT_THROW(list.AddValue(-1, 5, asfvConstant), QELException);
}

// ---- Paths ---------------------------------------------------------------------------------

TEST(ShapePath, ParserCases)
{
  struct Case {
    const char16_t* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {u"m,l,21600r21600,l21600,xe", "m 0,0 | l 0,21600 | r 21600,0 | l 21600,0 | x | e"},
      {u"m@0,l,21600@1,21600,21600,xe", "m @0,0 | l 0,21600 @1,21600 21600,0 | x | e"},
      // Every blank ends a token, an empty one included.
      {u"m0,0 l 10,10 e", "m 0,0 | l 0,10 10,0 | e"},
      {u"z", ""},
      {u"m0,0z", "m 0,0"},
      {u"m10,20,30", "m 10,20"},
      {u"m10,20,30,40", "m 10,20 30,40"},
      {u"m0,0qb5,5", "m 0,0 | qb 5,5"},
      // Any pair with the letter sum of "qb" reads as it.
      {u"m0,0pc5,5", "m 0,0 | qb 5,5"},
      {u"m0,0zz1,1", "m 0,0"},
      {u"ar1,2wr3,4qx5,6qy7,8", "ar 1,2 | wr 3,4 | qx 5,6 | qy 7,8"},
      {u"al1,2ae3,4at5,6wa7,8", "al 1,2 | ae 3,4 | at 5,6 | wa 7,8"},
      {u"m0,0nfnsc1,2,3,4,5,6t1,1v2,2e", "m 0,0 | nf | ns | c 1,2 3,4 5,6 | t 1,1 | v 2,2 | e"},
      {u"m-5,+7", "m -5,7"},
      {u"m1.5,X2", "m 0,0"},
      {u"m@2@3l@4,@5", "m @2,@3 | l @4,@5"},
  };
  for (const Case& c : cases) {
    TQELGrShapePath path;
    path.SetAsString(c.Text);
    EXPECT_EQ(DumpPath(path), c.Expected) << U8(c.Text);
  }
}

TEST(ShapePath, AssignCopiesAndTextFormIsAbsent)
{
  TQELGrShapePath path;
  path.SetAsString(u"m@0,l,21600@1,21600,21600,xe");
  TQELGrShapePath copy;
  copy.Assign(&path);
  EXPECT_EQ(DumpPath(copy), DumpPath(path));
  path.Clear();
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_THROW((void)copy.GetAsString(), QELException);
}

TEST(ShapePath, HostileTextEndsWithoutCrash)
{
  // Long runs of odd characters, separators and lone letters.
  std::u16string s;
  for (int i = 0; i < 2000; ++i) s += u"@,@ #m\u00ff\uffffqq9,-,";
  TQELGrShapePath path;
  path.SetAsString(s);
  path.SetAsString(u"m");
  EXPECT_EQ(DumpPath(path), "m");
}

// ---- Formulas ----------------------------------------------------------------------------------

namespace {

struct FormulaFixture {
  TQELShapeTypes Store;
  TStringList Lines;
  TQELShapeType* Type = nullptr;

  explicit FormulaFixture(std::initializer_list<const char16_t*> AFormulas, int32_t ACoords = 21600)
  {
    for (const char16_t* f : AFormulas) Lines.Add(f);
    Type = Store.Add(&Lines);
    Type->FCoordsWidth = Type->FCoordsHeight = ACoords;
  }
};

TQELIntegerList Ints(std::initializer_list<int32_t> AValues)
{
  TQELIntegerList list;
  for (int32_t v : AValues) list.Add(v);
  return list;
}

}  // namespace

TEST(ShapeFormula, EvaluationTable)
{
  struct Case {
    std::vector<const char16_t*> Formulas;
    std::vector<int32_t> Adjust;
    int32_t Expected;  // result of the last formula
  };
  const Case cases[] = {
      {{u"sum #0 0 10800"}, {5400}, -5400},
      {{u"val 7", u"prod @0 2 1"}, {}, 14},
      {{u"prod 10800 2 3"}, {}, 7200},
      {{u"mid 0 21600"}, {}, 10800},
      {{u"mid -3 0"}, {}, -1},
      {{u"sumangle #0 0 90"}, {-5898240}, -11796480},
      {{u"sin 10800 #0"}, {5898240}, 10800},
      {{u"cos 10800 #0"}, {5898240}, 0},
      {{u"tan 10800 #0"}, {2949120}, 10800},
      {{u"atan2 10800 10800"}, {}, 45 * 65536},
      {{u"atan2 0 -5"}, {}, -90 * 65536},
      {{u"cosatan2 1000 0 5"}, {}, 0},
      {{u"sinatan2 1000 0 5"}, {}, 1000},
      {{u"ellipse 5400 10800 10800"}, {}, 9353},
      {{u"abs -5"}, {}, 5},
      {{u"min 3 4"}, {}, 3},
      {{u"max 3 4"}, {}, 4},
      {{u"sqrt 17"}, {}, 4},
      {{u"mod 3 4 0"}, {}, 5},
      {{u"if 1 2 3"}, {}, 2},
      {{u"if 0 2 3"}, {}, 3},
      {{u"fi 1 2 3"}, {}, 2},  // read by its letter sum, like "if"
      {{u"val width"}, {}, 21600},
      {{u"sum height 0 1"}, {}, 21599},
      {{u"val #3"}, {1}, 10800},  // beyond the shape's values: half the width
      {{u"sum 2147483647 1 0"}, {}, -2147483647 - 1},  // 32-bit wrap-around
  };
  for (const Case& c : cases) {
    TQELShapeTypes store;
    TStringList lines;
    for (const char16_t* line : c.Formulas) lines.Add(line);
    TQELShapeType* t = store.Add(&lines);
    t->FCoordsWidth = t->FCoordsHeight = 21600;
    TQELIntegerList adj;
    for (int32_t v : c.Adjust) adj.Add(v);
    t->Calc(&adj);
    EXPECT_EQ(t->GetFormula(t->FormulaCount() - 1).Res, c.Expected) << U8(c.Formulas.back());
  }
}

TEST(ShapeFormula, AdjustValuesFallBackToTheTypeDefaults)
{
  FormulaFixture f({u"val #0", u"val #1"});
  f.Type->FAdjust->Add(1234);
  TQELIntegerList shape = Ints({TQELIntegerList::EmptyEntry, TQELIntegerList::EmptyEntry});
  f.Type->Calc(&shape);
  EXPECT_EQ(f.Type->GetFormula(0).Res, 1234);
  // No default either: the marker itself.
  EXPECT_EQ(f.Type->GetFormula(1).Res, TQELIntegerList::EmptyEntry);
  // Without the shape's values every reference is half the width.
  f.Type->Calc(nullptr);
  EXPECT_EQ(f.Type->GetFormula(0).Res, 10800);
}

TEST(ShapeFormula, IfResolvesOnlyTheChosenOperand)
{
  // xcenter cannot be evaluated: reaching it would raise.
  FormulaFixture f({u"val 1", u"val -1", u"if @0 5 xcenter", u"if @1 xcenter 7"});
  ASSERT_NO_THROW(f.Type->Calc(nullptr));
  EXPECT_EQ(f.Type->GetFormula(2).Res, 5);
  EXPECT_EQ(f.Type->GetFormula(3).Res, 7);
}

TEST(ShapeFormula, FailuresRaiseClearExceptions)
{
  struct Case {
    const char16_t* Formula;
    const char* Message;
  };
  const Case cases[] = {
      {u"prod 1 2 0", "Division by zero"},
      {u"sqrt -1", "Invalid floating point operation"},
      {u"ellipse 1 0 10", "Floating point division by zero"},
      {u"ellipse 0 0 10", "Invalid floating point operation"},
      {u"ellipse 20 10 10", "Invalid floating point operation"},
      {u"mod 50000 0 0", "Invalid floating point operation"},  // the 32-bit square wraps negative
      {u"val xcenter", "TODO GetFormulaParam"},
      {u"sum 1 pixelwidth 0", "TODO GetFormulaParam"},
      {u"xyz 1 2 3", "TODO GetFormulaParam"},
      {u"val", "TODO GetFormulaParam"},
      {u"val 2147483647", "TODO GetFormulaParam"},  // the unset mark itself
      {u"val @7", "Index out of range"},
      {u"val @-1", "Index out of range"},
  };
  for (const Case& c : cases) {
    FormulaFixture f({c.Formula});
    try {
      f.Type->Calc(nullptr);
      ADD_FAILURE() << U8(c.Formula) << " did not raise";
    } catch (const QELException& e) {
      EXPECT_EQ(std::string(e.what()), c.Message) << U8(c.Formula);
    }
  }
  FormulaFixture zero({u"prod 1 2 0"});
  EXPECT_THROW(zero.Type->Calc(nullptr), EZeroDivide);
  FormulaFixture neg({u"sqrt -4"});
  EXPECT_THROW(neg.Type->Calc(nullptr), EInvalidOp);
}

TEST(ShapeFormula, ParserReadsOperatorsAndOperands)
{
  TQELShapeTypes store;
  EXPECT_EQ(store.GetOperator(u"val"), asfoVal);
  EXPECT_EQ(store.GetOperator(u"tan"), asfoTan);
  EXPECT_EQ(store.GetOperator(u"fi"), asfoIf);
  EXPECT_EQ(store.GetOperator(u"sumangle"), asfoSumAngle);
  EXPECT_EQ(store.GetOperator(u"cosatan2"), asfoCosAtan2);
  EXPECT_EQ(store.GetOperator(u"nothing"), asfoUnknown);
  EXPECT_EQ(store.GetOperator(u"foo"), asfoMin);  // same letter sum as "min"

  TQELShapeType* t = store.Add(nullptr);
  t->FCoordsWidth = 1000;
  t->FCoordsHeight = 500;
  EXPECT_EQ(store.GetValue(u"width"), (TQELShapeTypeVal{asfvWidth, 1000}));
  EXPECT_EQ(store.GetValue(u"height"), (TQELShapeTypeVal{asfvHeight, 500}));
  EXPECT_EQ(store.GetValue(u"@x").Type_, asfvFormula);
  EXPECT_EQ(store.GetValue(u"#4"), (TQELShapeTypeVal{asfvAdjustment, 4}));
  EXPECT_EQ(store.GetValue(u"-12"), (TQELShapeTypeVal{asfvConstant, -12}));
  EXPECT_EQ(store.GetValue(u"xcenter").Type_, asfvXCenter);
  EXPECT_EQ(store.GetValue(u"emuheight2").Type_, asfvEmuHeight2);
  EXPECT_EQ(store.GetValue(u"gibberish").Type_, asfvUnknown);

  // Two blanks in a row give an empty operand; words after the third are ignored.
  const TQELShapeTypeFormula f = store.ParseFormula(u"sum  #0 5 6 7");
  EXPECT_EQ(f.Op, asfoSum);
  EXPECT_EQ(f.v.Type_, asfvUnknown);
  EXPECT_EQ(f.P1, (TQELShapeTypeVal{asfvAdjustment, 0}));
  EXPECT_EQ(f.P2, (TQELShapeTypeVal{asfvConstant, 5}));
  const TQELShapeTypeFormula g = store.ParseFormula(u"val");
  EXPECT_EQ(g.Op, asfoVal);
  EXPECT_EQ(g.v.Type_, asfvUnknown);
}

TEST(ShapeType, CoordSizeAndFormulaAccess)
{
  TQELShapeTypes store;
  TQELShapeType* t = store.Add(nullptr);
  struct Case {
    const char16_t* Text;
    int32_t W, H;
  };
  const Case cases[] = {{u"21600,21600", 21600, 21600}, {u"100", 100, 0}, {u"", 0, 0}, {u"x,5", 0, 5}, {u"7,", 7, 0}};
  for (const Case& c : cases) {
    t->SetCoordSize(c.Text);
    EXPECT_EQ(t->FCoordsWidth, c.W) << U8(c.Text);
    EXPECT_EQ(t->FCoordsHeight, c.H) << U8(c.Text);
  }
  t->SetCoordSize(u"1000,2000");
  EXPECT_EQ(t->GetCoordSize(), u"1000,2000");
  EXPECT_THROW(t->GetFormula(0), QELException);
}

TEST(ShapeType, TextBoxRectangle)
{
  FormulaFixture f({u"val #0"});
  f.Type->FTextBoxRect->SetAsString(u"@0,5400,16200,#0");
  f.Type->FAdjust->Add(2700);
  TQELIntegerList shape = Ints({10800});
  double x1, y1, x2, y2;
  ASSERT_TRUE(f.Type->CalcTextBox(&shape, x1, y1, x2, y2));
  EXPECT_DOUBLE_EQ(x1, 0.5);
  EXPECT_DOUBLE_EQ(y1, 0.25);
  EXPECT_DOUBLE_EQ(x2, 0.75);
  EXPECT_DOUBLE_EQ(y2, 0.125);  // the type's default, not the shape's value

  f.Type->FTextBoxRect->SetAsString(u"1,2,3");
  x1 = y1 = 9;
  EXPECT_FALSE(f.Type->CalcTextBox(&shape, x1, y1, x2, y2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);

  f.Type->FTextBoxRect->SetAsString(u"1,2,3,4");
  f.Type->FCoordsWidth = 0;
  EXPECT_THROW(f.Type->CalcTextBox(&shape, x1, y1, x2, y2), EZeroDivide);
}

TEST(ShapeTypes, StoreSharesTypesById)
{
  TQELShapeTypes store;
  TQELShapeType* box1 = store.AddIfNotHasTextBox();
  TQELShapeType* box2 = store.AddIfNotHasTextBox();
  EXPECT_EQ(box1, box2);
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(box1->GetRefCount(), 2);
  EXPECT_EQ(box1->FId, u"QEL_TEXTBOX_ID_DCBA");
  EXPECT_EQ(box1->GetCoordSize(), u"21600,21600");
  EXPECT_EQ(DumpPath(*box1->FPath), "m 0,0 | l 0,21600 | r 21600,0 | l 21600,0 | x | e");

  TStringList formulas;
  formulas.Add(u"val #0");
  TQELShapeTypes other;
  TQELShapeType* src = other.Add(&formulas);
  src->SetId(u"_x0000_t7");
  src->SetCoordSize(u"21600,21600");
  src->FPath->SetAsString(u"m@0,l,21600xe");
  src->FAdjust->SetAsString(u"5400");
  src->FFilled = true;
  src->FConnectLocs->SetAsString(u"1,2;3,4");
  src->FTextBoxRect->SetAsString(u"0,0,21600,21600");
  src->FHandles->Add()->SetStrPosition(u"#0,topLeft");
  src->Calc(nullptr);

  TQELShapeType* copy = store.AddIfNotHas(src);
  ASSERT_NE(copy, src);
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(copy->FId, u"_x0000_t7");
  EXPECT_EQ(DumpPath(*copy->FPath), DumpPath(*src->FPath));
  ASSERT_EQ(copy->FormulaCount(), 1);
  EXPECT_EQ(copy->GetFormula(0).Res, 10800);  // results travel with the formulas
  EXPECT_EQ(copy->FAdjust->GetAsString(), u"5400");
  EXPECT_TRUE(copy->FFilled);
  EXPECT_EQ(copy->FConnectLocs->Count(), 5);
  EXPECT_EQ(copy->FTextBoxRect->Count(), 4);
  EXPECT_EQ(copy->FHandles->Count(), 0);  // handles are not copied

  EXPECT_EQ(store.AddIfNotHas(src), copy);
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Find(u"_x0000_t7"), copy);
  EXPECT_EQ(store.Find(u"_X0000_T7"), nullptr);
  EXPECT_THROW(store.GetItems(5), EListError);
}

// ---- Handles and edit coordinates ---------------------------------------------------------------

TEST(GraphicHandle, PlacesHandlesOnTheObject)
{
  TQELShapeTypes store;
  TQELShapeType* t = store.Add(nullptr);
  t->SetCoordSize(u"21600,21600");
  t->FAdjust->SetAsString(u"10800");
  TQELGraphicHandle* h = t->FHandles->Add();
  h->SetStrPosition(u"#0,center");
  TQELGraphicHandle* corners = t->FHandles->Add();
  corners->SetStrPosition(u"topLeft,bottomRight");

  auto shape = std::make_unique<TQELGraphicShape>(t);
  shape->UpdateAdjust(u"10800");
  t->FHandles->Calc(false, shape.get(), 200, 100);
  EXPECT_EQ(h->FDragX, 100);
  EXPECT_EQ(h->FDragY, 50);
  EXPECT_EQ(h->FOrigX, 100);
  EXPECT_EQ(corners->FDragX, -16);
  EXPECT_EQ(corners->FDragY, 116);

  // While dragging, the start of the drag stays.
  shape->UpdateAdjust(u"21600");
  t->FHandles->Calc(true, shape.get(), 200, 100);
  EXPECT_EQ(h->FDragX, 200);
  EXPECT_EQ(h->FOrigX, 100);
  EXPECT_EQ(h->FOrigY, 50);

  t->SetCoordSize(u"0,0");
  EXPECT_THROW(t->FHandles->Calc(false, shape.get(), 200, 100), QELException);
}

TEST(GraphicHandle, DragsAreLimitedToTheRange)
{
  TQELShapeTypes store;
  TStringList formulas;
  formulas.Add(u"val 100");
  formulas.Add(u"val 900");
  TQELShapeType* t = store.Add(&formulas);
  t->Calc(nullptr);
  TQELGraphicHandle* h = t->FHandles->Add();
  h->SetStrXRange(u"0,21600");
  EXPECT_EQ(h->CalcAdjustX(300, 200, 21600), 21600);
  h->SetStrXRange(u",21600");
  EXPECT_EQ(h->CalcAdjustX(-300, 200, 21600), -32400);
  h->SetStrYRange(u"@0,@1");
  EXPECT_EQ(h->CalcAdjustY(10, 100, 21600), 900);
  EXPECT_EQ(h->CalcAdjustY(-10, 100, 21600), 100);
  h->SetStrYRange(u"#0,#1");  // adjust references set no limit
  EXPECT_EQ(h->CalcAdjustY(-10, 100, 21600), -2160);
  EXPECT_THROW(h->CalcAdjustX(1, 0, 21600), EZeroDivide);
}

TEST(GraphicHandle, TextForms)
{
  TQELGraphicHandle h(nullptr);
  EXPECT_EQ(h.FMapY, 1000);
  h.SetStrPosition(u"@3,#1");
  EXPECT_EQ(h.GetAdjustX(), -1);
  EXPECT_EQ(h.GetAdjustY(), 1);
  EXPECT_EQ(h.GetStrPosition(), u"@3,#1");
  h.SetStrXRange(u"0");
  EXPECT_EQ(h.FXRangeMax.Type_, asfvUnknown);
  h.SetStrXRange(u"0,x");
  EXPECT_EQ(h.FXRangeMax, (TQELShapeTypeVal{asfvConstant, 0x7FFFFFFF}));
  h.SetStrRadRange(u"0,10800");
  EXPECT_EQ(h.GetStrRadRange(), u"0,10800");
  h.SetStrMap(u"0,21600");
  EXPECT_EQ(h.GetStrMap(), u"0,21600");
  h.SetStrPolar(u"10800,x");
  EXPECT_FALSE(h.FPolar);
  EXPECT_EQ(h.GetStrPolar(), u"");
  h.FPolar = true;
  EXPECT_EQ(h.GetStrPolar(), u"10800,0");
}

TEST(GrEditCoords, SizesAndScales)
{
  TQELGrEditCoords linked;
  linked.SetX2(250);
  linked.SetY2(50);
  TQELGrEditCoords c(&linked);
  c.SetX1(10);
  c.SetX2(110);
  c.SetY1(20);
  c.SetY2(120);
  EXPECT_EQ(c.GetWidth(), 100);
  EXPECT_EQ(c.GetCentreX(), 60);
  EXPECT_DOUBLE_EQ(c.XScale(), 2.5);
  EXPECT_DOUBLE_EQ(c.YScale(), 0.5);
  EXPECT_TRUE(c.Hit(10, 120));
  EXPECT_FALSE(c.Hit(9, 50));
  c.Move(-10, 5);
  EXPECT_EQ(c.FX1, 0);
  EXPECT_EQ(c.FY2, 125);
  TQELGrEditCoords alone;
  alone.SetX2(100);
  EXPECT_DOUBLE_EQ(alone.XScale(), 1.0);
  EXPECT_DOUBLE_EQ(alone.YScale(), 1.0);  // height 0
  TQELGrEditCoords copy;
  copy.FAngle = 1;
  copy.Assign(&c);
  EXPECT_EQ(copy.FX2, 100);
  EXPECT_EQ(copy.FAngle, 0);
  EXPECT_EQ(copy.FLinked, nullptr);
}

TEST(MsoDefColorScheme, Table)
{
  EXPECT_EQ(TQELMsoDefColorScheme[cscDk2], 0x1F497Du);
  EXPECT_EQ(TQELMsoDefColorScheme[cscAccent6], 0xF79646u);
  EXPECT_EQ(TQELMsoDefColorScheme[cscExtList], 0x7F7F7Fu);
}
