// The DrawingML colour wrapper: every kind of colour element read as
// 0x00RRGGBB, transparency stored as DrawingML alpha, the kind checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "QEL/docx/QELMSODrawing.h"
#include "QEL/foundation/QELUtils.h"

namespace {

namespace msodc = xpgQELDrawingCommon;
using QELMSODrawing::cscAccent1;
using QELMSODrawing::EXLSDrwError;
using QELMSODrawing::TXLSDrwColor;
using QELMSODrawing::TXLSDrwColorType;
using QELMSODrawing::TXLSDrwXMLColorType;
using QELMSODrawing::XLSDrwSchemeRGB;
using QELMSODrawing::xdctHSL;
using QELMSODrawing::xdctPreset;
using QELMSODrawing::xdctRGB;
using QELMSODrawing::xdctScheme;
using QELMSODrawing::xdctSystem;
using QELMSODrawing::xdxctCRGB;
using QELMSODrawing::xdxctHSL;
using QELMSODrawing::xdxctPreset;
using QELMSODrawing::xdxctRGB;
using QELMSODrawing::xdxctSystem;

// Wrapping a choice that holds no colour element changes the document: after construction a scheme
// element with accent 1 is in place. The test therefore looks at the choice as well as at the
// wrapper, and the last check ties the literal RGB to the shared scheme table.
TEST(MSODrawingColor, EmptyChoiceReadsAsSchemeAccent1)
{
  msodc::TEG_ColorChoice choice(nullptr);
  TXLSDrwColor color(&choice);
  ASSERT_NE(choice.GetA_SchemeClr(), nullptr);
  EXPECT_EQ(choice.GetA_SchemeClr()->GetVal(), msodc::stscvAccent1);
  EXPECT_EQ(color.GetColorType(), xdctScheme);
  EXPECT_EQ(color.GetAsRGB(), 0x4F81BDu);  // red in bits 16-23, like sRGB
  EXPECT_EQ(color.GetAsRGB(), XLSDrwSchemeRGB(cscAccent1));
}

TEST(MSODrawingColor, SchemeColoursComeBackAsRGB)
{
  const std::pair<msodc::TST_SchemeColorVal, uint32_t> cases[] = {
      {msodc::stscvAccent1, 0x4F81BD}, {msodc::stscvAccent2, 0xC0504D}, {msodc::stscvAccent6, 0xF79646},
      {msodc::stscvHlink, 0x0000FF},   {msodc::stscvFolHlink, 0x800080}, {msodc::stscvDk1, 0x000000},
      {msodc::stscvLt1, 0xFFFFFF},     {msodc::stscvDk2, 0x1F497D},      {msodc::stscvLt2, 0xEEECE1},
      {msodc::stscvBg1, 0xFFFFFF},     {msodc::stscvTx1, 0xFFFFFF},      {msodc::stscvPhClr, 0xFFFFFF},
  };
  // A scheme colour has two readings that must not be mixed up: GetAsRGB resolves it to a fixed
  // colour, while GetAsScheme hands back the element's own value unchanged. For accent 2 these are
  // 0xC0504D and stscvAccent2.
  for (const auto& [val, rgb] : cases) {
    SCOPED_TRACE(int(val));
    msodc::TEG_ColorChoice choice(nullptr);
    choice.Create_SchemeClr()->SetVal(val);
    TXLSDrwColor color(&choice);
    EXPECT_EQ(color.GetAsRGB(), rgb);
    EXPECT_EQ(color.GetAsScheme(), val);
  }
}

TEST(MSODrawingColor, KindsAndTheirRGB)
{
  // Two type columns are needed because the XML type tells sRGB from scRGB, while the general
  // colour type reports both as xdctRGB. Make can be a plain function pointer because the lambdas
  // in the table capture nothing.
  struct Case {
    const char* Name;
    void (*Make)(msodc::TEG_ColorChoice&);
    TXLSDrwXMLColorType XmlType;
    TXLSDrwColorType Type;
    uint32_t RGB;
  };
  // The HSL row takes its expected value from HSLToRGB, so it checks that the wrapper agrees with
  // that helper, not that the conversion is right. The preset and system rows use enum value 0,
  // which must read as white and black.
  const Case cases[] = {
      {"sRGB", [](msodc::TEG_ColorChoice& c) { c.Create_SrgbClr()->SetVal(0x123456); }, xdxctRGB, xdctRGB, 0x123456},
      {"scRGB", [](msodc::TEG_ColorChoice& c) { c.Create_ScrgbClr()->SetRGB(0xFF8000); }, xdxctCRGB, xdctRGB, 0xFF8000},
      {"HSL red", [](msodc::TEG_ColorChoice& c) { c.Create_HslClr()->SetHSL(0x00FF80); }, xdxctHSL, xdctHSL,
       HSLToRGB(0x00FF80u)},
      {"preset", [](msodc::TEG_ColorChoice& c) { c.Create_PrstClr()->SetVal(msodc::TST_PresetColorVal(0)); }, xdxctPreset,
       xdctPreset, 0xFFFFFF},
      {"system", [](msodc::TEG_ColorChoice& c) { c.Create_SysClr()->SetVal(msodc::TST_SystemColorVal(0)); }, xdxctSystem,
       xdctSystem, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    msodc::TEG_ColorChoice choice(nullptr);
    c.Make(choice);
    TXLSDrwColor color(&choice);
    EXPECT_EQ(color.XMLColorType(), c.XmlType);
    EXPECT_EQ(color.GetColorType(), c.Type);
    EXPECT_EQ(color.GetAsRGB(), c.RGB);
  }
}

// A typed getter raises when the element is of another kind; it neither converts nor creates
// anything. The choice holds sRGB here, so each of the four getters must fail with its own
// message.
TEST(MSODrawingColor, WrongKindRaises)
{
  msodc::TEG_ColorChoice choice(nullptr);
  choice.Create_SrgbClr()->SetVal(0x102030);
  TXLSDrwColor color(&choice);
  // The lambdas capture the colour by reference, which rules out plain function pointers, hence
  // std::function.
  const std::pair<std::function<void()>, std::u16string> cases[] = {
      {[&] { color.GetAsHSL(); }, u"Color is not HSL"},
      {[&] { color.GetAsSystem(); }, u"Color is not System"},
      {[&] { color.GetAsScheme(); }, u"Color is not Scheme"},
      {[&] { color.GetAsPreset(); }, u"Color is not Preset"},
  };
  for (const auto& [run, message] : cases) {
    try {
      run();
      // Reached only if the getter returned normally. The failure is not fatal, so the remaining
      // getters are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const EXLSDrwError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  // Setting another kind replaces the element.
  color.SetAsHSL(0x102030);
  EXPECT_EQ(color.GetColorType(), xdctHSL);
  // The old element is gone from the choice, so a pointer to it fetched before the switch must not
  // be used afterwards.
  EXPECT_EQ(choice.GetA_SrgbClr(), nullptr);
  EXPECT_EQ(color.GetAsHSL(), 0x102030u);
}

TEST(MSODrawingColor, TransparencyIsAlphaComplement)
{
  // transparency -> alpha stored (absent: -1)
  const std::pair<double, double> cases[] = {
      {0, -1}, {1, 0}, {0.25, 75000}, {0.5, 50000}, {-3, -1}, {7, 0},
  };
  // Alpha is (1 - transparency) x 100000 after limiting the input to 0..1, so 0.25 gives 75000,
  // and 7 counts as 1 and gives 0. Input of 0 or below means fully opaque, which is stored as no
  // alpha entry at all.
  for (const auto& [t, alpha] : cases) {
    SCOPED_TRACE(t);
    msodc::TEG_ColorChoice choice(nullptr);
    choice.Create_SrgbClr()->SetVal(0xABCDEF);
    TXLSDrwColor color(&choice);
    // This leaves an alpha entry behind, so the second call has something to replace, or to remove
    // in the rows that expect none.
    color.SetTransparency(0.9);  // replaced below, never doubled
    color.SetTransparency(t);
    const msodc::TEG_ColorTransform* tr = choice.GetA_SrgbClr()->GetA_EG_ColorTransform();
    if (alpha < 0) {
      // Find returns -1 for a transform that is not present; the table borrows the same number as
      // its mark for absent.
      EXPECT_EQ(tr->Find(u"alpha"), -1);
    } else {
      EXPECT_EQ(tr->GetAsDouble(u"alpha"), alpha);
    }
    EXPECT_NEAR(color.GetTransparency(), std::clamp(t, 0.0, 1.0), 1e-9);
    // Transparency lives in a transform beside the colour value, so the RGB must come back
    // untouched.
    EXPECT_EQ(color.GetAsRGB(), 0xABCDEFu);
  }
}

TEST(MSODrawingColor, ARGBCarriesTransparency)
{
  // On an sRGB colour, ARGB 0x80123456 writes the colour 0x123456 and a
  // transparency of 128/255.
  msodc::TEG_ColorChoice choice(nullptr);
  choice.Create_SrgbClr()->SetVal(0xFFFFFF);
  TXLSDrwColor color(&choice);
  color.SetAsARGB(0x80123456);
  EXPECT_EQ(choice.GetA_SrgbClr()->GetVal(), 0x123456);
  // The tolerance leaves room for alpha being held in steps of 1/100000. The next check is exact:
  // reading must round back to the same byte, 0x80.
  EXPECT_NEAR(color.GetTransparency(), 128.0 / 255.0, 1e-4);
  EXPECT_EQ(color.GetAsARGB(), 0x80123456u);
  // The top byte is transparency, not opacity, so 0x00 means opaque. Writing it has to remove the
  // alpha entry left by the previous call.
  color.SetAsARGB(0x00654321);
  EXPECT_EQ(color.GetAsARGB(), 0x00654321u);
  EXPECT_EQ(choice.GetA_SrgbClr()->GetA_EG_ColorTransform()->Find(u"alpha"), -1);

  // scRGB stays scRGB; a scheme colour becomes sRGB and keeps the
  // transparency it is given.
  msodc::TEG_ColorChoice sc(nullptr);
  sc.Create_ScrgbClr()->SetRGB(0);
  TXLSDrwColor scColor(&sc);
  scColor.SetAsARGB(0xFF00FF00);
  ASSERT_NE(sc.GetA_ScrgbClr(), nullptr);
  EXPECT_EQ(scColor.GetAsARGB(), 0xFF00FF00u);
  msodc::TEG_ColorChoice scheme(nullptr);
  // The choice starts empty, so wrapping it first creates the accent 1 scheme element; SetAsARGB
  // then has to replace that element with an sRGB one.
  TXLSDrwColor schemeColor(&scheme);
  schemeColor.SetAsARGB(0x40ABCDEF);
  EXPECT_EQ(schemeColor.GetColorType(), xdctRGB);
  EXPECT_EQ(schemeColor.GetAsARGB(), 0x40ABCDEFu);
}

}  // namespace

namespace {

using QELMSODrawing::TXLSDrwFillChoice;
using QELMSODrawing::TXLSDrwFillGradient;
using QELMSODrawing::TXLSDrwFillPicture;
using QELMSODrawing::TXLSDrwLineFillChoice;
using QELMSODrawing::TXLSDrwLineStyle;
using QELMSODrawing::TXLSDrwShapeProperies;

// Runs the callable and returns the text of the drawing error it raises. Exceptions of another
// type pass through and fail the calling test.
template <typename F>
std::u16string MsoMessageOf(F AFunc)
{
  try {
    AFunc();
  } catch (const QELMSODrawing::EXLSDrwError& e) {
    return e.Message();
  }
  // A marker that differs from the messages expected below, so a call that wrongly succeeds shows
  // up as a readable text mismatch.
  return u"<no exception>";
}

// A gradient needs at least two stops to blend between. The single stop at 30000 is not completed
// but discarded, and three accent-based stops at 0, 0.5 and 1 take its place, both in the
// wrapper's list and in the XML list.
TEST(MSODrawingFill, GradientWithOneStopGetsTheDefaultStops)
{
  msodc::TCT_GradientFillProperties fill(nullptr);
  fill.Create_GsLst()->Create_A_GsXpgList()->Add()->SetPos(30000);
  TXLSDrwFillGradient gradient(&fill);
  // Fatal, because the loop below indexes three items in both lists.
  ASSERT_EQ(gradient.GetStops()->Count(), 3);
  const msodc::TCT_GradientStopXpgList* list = fill.GetA_GsLst()->GetA_GsXpgList();
  ASSERT_EQ(list->Count(), 3);
  const int32_t tints[] = {66000, 44500, 23500};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(gradient.GetStops()->GetItems(i)->GetStopPosition(), 0.5 * i);
    const msodc::TCT_SchemeColor* s = list->GetItems(i)->GetA_EG_ColorChoice()->GetA_SchemeClr();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetA_EG_ColorTransform()->GetAsInteger(u"tint"), tints[i]);
    EXPECT_EQ(s->GetA_EG_ColorTransform()->GetAsInteger(u"satMod"), 160000);
  }
  // New stops go to the end and are not sorted by position: the XML list now reads 0, 50000,
  // 100000, 75000.
  gradient.GetStops()->Add()->SetStopPosition(0.75);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->GetItems(3)->GetPos(), 75000);
  // Removing through the wrapper also removes the XML element at the same index, so the former
  // second stop, at 50000, moves to the front.
  gradient.GetStops()->Remove(0);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetItems(0)->GetPos(), 50000);
}

TEST(MSODrawingFill, GradientTypesAndDirections)
{
  // Linear: the direction is an angle.
  const std::pair<QELMSODrawing::TXLSDrwGradientFillDirection, int32_t> angles[] = {
      {QELMSODrawing::xdgfdCentre, 0},
      {QELMSODrawing::xdgfdTopLeft, 45 * 60000},
      {QELMSODrawing::xdgfdTopRight, 135 * 60000},
      {QELMSODrawing::xdgfdBottomLeft, 315 * 60000},
      {QELMSODrawing::xdgfdBottomRight, 225 * 60000},
  };
  for (const auto& [dir, ang] : angles) {
    msodc::TCT_GradientFillProperties fill(nullptr);
    TXLSDrwFillGradient g(&fill);
    EXPECT_EQ(g.GetGradientType(), QELMSODrawing::xdgftLinear);  // neither shade: linear made
    // A non-zero start value, so that the centre row, which expects 0, proves that SetDirection
    // wrote the angle.
    g.SetAngle(10);
    g.SetDirection(dir);
    // Angles are stored in 1/60000 degree, so 45 degrees is 2700000.
    EXPECT_EQ(fill.GetA_EG_ShadeProperties()->GetA_Lin()->GetAng(), ang);
    // A linear gradient keeps only the angle. The direction cannot be recovered from it and reads
    // as none, even straight after being set.
    EXPECT_EQ(g.GetDirection(), QELMSODrawing::xdgfdNone);
  }
  // Radial and rectangular: fill-to and tile rectangles, read back.
  struct Rect {
    QELMSODrawing::TXLSDrwGradientFillDirection Dir;
    // Both rectangles are in the order left, top, right, bottom, in 1/100000 of the size.
    int32_t FillTo[4];
    bool Tile;
    int32_t TileRect[4];
  };
  // For the centre, insets of 50% from all four sides meet in the middle and no tile rectangle is
  // needed. In the other rows the two rectangles complement each other: a side with 100000 in the
  // first has 0 in the second, and a side with 0 has -100000. A direction is recognised by these
  // values when read back, so writer and reader must agree on them.
  const Rect rects[] = {
      {QELMSODrawing::xdgfdCentre, {50000, 50000, 50000, 50000}, false, {}},
      {QELMSODrawing::xdgfdTopLeft, {100000, 0, 0, 100000}, true, {0, -100000, -100000, 0}},
      {QELMSODrawing::xdgfdTopRight, {0, 0, 100000, 100000}, true, {-100000, -100000, 0, 0}},
      {QELMSODrawing::xdgfdBottomLeft, {0, 100000, 100000, 0}, true, {-100000, 0, 0, -100000}},
      {QELMSODrawing::xdgfdBottomRight, {100000, 100000, 0, 0}, true, {0, 0, -100000, -100000}},
  };
  for (const auto type : {QELMSODrawing::xdgftRadial, QELMSODrawing::xdgftRectangular}) {
    for (const Rect& r : rects) {
      SCOPED_TRACE(int(r.Dir));
      msodc::TCT_GradientFillProperties fill(nullptr);
      TXLSDrwFillGradient g(&fill);
      g.SetGradientType(type);
      EXPECT_EQ(g.GetGradientType(), type);
      // This creates a tile rectangle, so the centre row also proves that a later direction
      // removes one it does not need.
      g.SetDirection(QELMSODrawing::xdgfdTopLeft);  // replaced by the next
      g.SetDirection(r.Dir);
      EXPECT_EQ(g.GetDirection(), r.Dir);
      EXPECT_EQ(g.GetGradientType(), type);
      const msodc::TCT_RelativeRect* to = fill.GetA_EG_ShadeProperties()->GetA_Path()->GetA_FillToRect();
      ASSERT_NE(to, nullptr);
      // The extra parentheses keep the commas inside the braces from being taken as separators
      // between macro arguments.
      EXPECT_EQ((std::vector<int32_t>{to->GetL(), to->GetT(), to->GetR(), to->GetB()}),
                std::vector<int32_t>(r.FillTo, r.FillTo + 4));
      const msodc::TCT_RelativeRect* tile = fill.GetA_TileRect();
      ASSERT_EQ(tile != nullptr, r.Tile);
      if (tile) {
        EXPECT_EQ((std::vector<int32_t>{tile->GetL(), tile->GetT(), tile->GetR(), tile->GetB()}),
                  std::vector<int32_t>(r.TileRect, r.TileRect + 4));
      }
      EXPECT_DOUBLE_EQ(g.GetAngle(), 0);  // not linear
    }
  }
  // A path-shape gradient ignores directions.
  msodc::TCT_GradientFillProperties fill(nullptr);
  TXLSDrwFillGradient g(&fill);
  g.SetGradientType(QELMSODrawing::xdgftPath);
  g.SetDirection(QELMSODrawing::xdgfdTopLeft);
  EXPECT_EQ(g.GetDirection(), QELMSODrawing::xdgfdNone);
  EXPECT_EQ(fill.GetA_TileRect(), nullptr);
  // Back to linear drops the tile rectangle.
  g.SetGradientType(QELMSODrawing::xdgftRadial);
  g.SetDirection(QELMSODrawing::xdgfdBottomRight);
  // A tile rectangle exists at this point, made by the bottom right direction, so the null check
  // that follows tests a real removal.
  g.SetGradientType(QELMSODrawing::xdgftLinear);
  EXPECT_EQ(fill.GetA_TileRect(), nullptr);
  EXPECT_NE(fill.GetA_EG_ShadeProperties()->GetA_Lin(), nullptr);
}

TEST(MSODrawingFill, FillChoiceSwitchesAndChecksKinds)
{
  msodc::TEG_FillProperties props(nullptr);
  props.Create_SolidFill();
  TXLSDrwFillChoice choice(&props);
  EXPECT_EQ(choice.GetFillType(), QELMSODrawing::xdftSolid);
  // Wrapper and element are both remembered, because setting the current type again must not
  // rebuild either one; rebuilding would lose the colour already set.
  auto* solid = choice.AsSolid();
  const msodc::TCT_SolidColorFillProperties* element = props.GetA_SolidFill();
  choice.SetFillType(QELMSODrawing::xdftSolid);  // the current type: nothing changes
  EXPECT_EQ(choice.AsSolid(), solid);
  EXPECT_EQ(props.GetA_SolidFill(), element);

  const std::pair<std::function<void()>, std::u16string> wrong[] = {
      {[&] { choice.AsNone(); }, u"Fill is not None Fill"},
      {[&] { choice.AsGradient(); }, u"Fill is not Gradient Fill"},
      {[&] { choice.AsPicture(); }, u"Fill is not Pictuer Fill"},
  };
  // Messages are compared character for character, so a change to their text in the library has to
  // be repeated in the table.
  for (const auto& [run, message] : wrong) EXPECT_EQ(MsoMessageOf(run), message);

  // The choice is solid on entry, so the list begins with gradient and returns to solid last. That
  // makes each step a real switch of type.
  const std::pair<QELMSODrawing::TXLSDrwFillType, bool (*)(const msodc::TEG_FillProperties&)> kinds[] = {
      {QELMSODrawing::xdftGradient, [](const msodc::TEG_FillProperties& p) { return p.GetA_GradFill() != nullptr; }},
      {QELMSODrawing::xdftPicture, [](const msodc::TEG_FillProperties& p) { return p.GetA_BlipFill() != nullptr; }},
      {QELMSODrawing::xdftNone, [](const msodc::TEG_FillProperties& p) { return p.GetA_NoFill() != nullptr; }},
      {QELMSODrawing::xdftSolid, [](const msodc::TEG_FillProperties& p) { return p.GetA_SolidFill() != nullptr; }},
  };
  for (const auto& [type, has] : kinds) {
    SCOPED_TRACE(int(type));
    choice.SetFillType(type);
    EXPECT_EQ(choice.GetFillType(), type);
    EXPECT_TRUE(has(props));
    // Only one fill element may exist at a time, so the solid element must be gone for the other
    // three types.
    EXPECT_EQ(props.GetA_SolidFill() != nullptr, type == QELMSODrawing::xdftSolid);
  }
  // An empty choice is wrapped as no fill, creating the element.
  msodc::TEG_FillProperties empty(nullptr);
  TXLSDrwFillChoice none(&empty);
  EXPECT_EQ(none.GetFillType(), QELMSODrawing::xdftNone);
  EXPECT_NE(empty.GetA_NoFill(), nullptr);
}

TEST(MSODrawingLine, LineStyleValues)
{
  msodc::TCT_ShapeProperties spPr(nullptr);
  TXLSDrwShapeProperies props(&spPr);
  EXPECT_FALSE(props.GetHasLine());
  props.SetHasLine(true);
  ASSERT_NE(spPr.GetA_Ln(), nullptr);
  TXLSDrwLineStyle* line = props.GetLine();
  line->SetWidth(2.5);
  // Width is given in points and stored in EMU, 12700 to the point: 2.5 x 12700 = 31750.
  EXPECT_EQ(spPr.GetA_Ln()->GetW(), 31750);
  EXPECT_DOUBLE_EQ(line->GetWidth(), 2.5);
  // With no dash type set, the getter reports enum value 0.
  EXPECT_EQ(line->GetDashType(), msodc::TST_PresetLineDashVal(0));
  line->SetDashType(msodc::TST_PresetLineDashVal(3));
  EXPECT_EQ(line->GetDashType(), msodc::TST_PresetLineDashVal(3));

  const QELMSODrawing::TXLSDrwLineJoinType joins[] = {QELMSODrawing::xdljtMiter, QELMSODrawing::xdljtBevel,
                                                      QELMSODrawing::xdljtRound, QELMSODrawing::xdljtNone};
  for (const auto j : joins) {
    line->SetJoinType(j);
    EXPECT_EQ(line->GetJoinType(), j);
  }
  // The outline of a shape is closed: no arrows.
  EXPECT_FALSE(line->CanHaveArrows());
  EXPECT_EQ(MsoMessageOf([&] { line->SetHasBeginArrow(true); }), u"This line can not have arrows");
  // Passing false raises too: on a closed line the setter is refused whatever its argument.
  EXPECT_EQ(MsoMessageOf([&] { line->SetHasEndArrow(false); }), u"This line can not have arrows");
  EXPECT_EQ(MsoMessageOf([&] { line->GetFill()->SetFillType(QELMSODrawing::xdftPicture); }),
            u"Lines can not have picture fill");
  line->GetFill()->SetFillType(QELMSODrawing::xdftSolid);
  // The line fill has its own wording here; the shape fill says "None Fill" for the same mistake.
  EXPECT_EQ(MsoMessageOf([&] { line->GetFill()->AsNone(); }), u"Fill is not No Fill");
  // The colour is set through the chain of wrappers and then read from the XML, which proves that
  // the wrappers write straight into the elements.
  line->GetFill()->AsSolid()->GetColor()->SetAsRGB(0x112233);
  EXPECT_EQ(spPr.GetA_Ln()->GetA_EG_LineFillProperties()->GetA_SolidFill()->GetA_EG_ColorChoice()->GetA_SrgbClr()->GetVal(),
            0x112233);
  // Removing the line deletes its element and makes GetLine return null. The pointer held in line
  // is not used past this point.
  props.SetHasLine(false);
  EXPECT_EQ(spPr.GetA_Ln(), nullptr);
  EXPECT_EQ(props.GetLine(), nullptr);

  // An open line has arrows on request.
  msodc::TCT_LineProperties ln(nullptr);
  // The second argument is what permits arrows. Permission alone creates none; each arrow appears
  // when it is requested.
  TXLSDrwLineStyle open(&ln, true);
  EXPECT_FALSE(open.GetHasBeginArrow());
  open.SetHasBeginArrow(true);
  open.SetHasEndArrow(true);
  // The begin arrow is stored as the head end and the end arrow as the tail end.
  ASSERT_NE(ln.GetA_HeadEnd(), nullptr);
  ASSERT_NE(ln.GetA_TailEnd(), nullptr);
  open.GetEndArrow()->SetEndType(msodc::TST_LineEndType(2));
  EXPECT_EQ(ln.GetA_TailEnd()->GetType(), msodc::TST_LineEndType(2));
  open.SetHasBeginArrow(false);
  EXPECT_EQ(ln.GetA_HeadEnd(), nullptr);
  EXPECT_EQ(open.GetBeginArrow(), nullptr);
}

TEST(MSODrawingFill, PictureFillValues)
{
  msodc::TCT_BlipFillProperties blip(nullptr);
  TXLSDrwFillPicture pict(&blip);
  // Without a stretch element the picture is tiled.
  EXPECT_TRUE(pict.GetTilePicture());
  ASSERT_NE(blip.GetA_EG_FillModeProperties()->GetA_Tile(), nullptr);
  pict.GetTile()->SetOffsetX(1);
  // One scale value is written to both axes, 0.5 becoming 50000 in each. Offsets, like line
  // widths, are points stored as EMU, so 1 becomes 12700.
  pict.GetTile()->SetScale(0.5);
  pict.GetTile()->SetMirrorType(QELMSODrawing::xdmtBoth);
  const msodc::TCT_TileInfoProperties* tile = blip.GetA_EG_FillModeProperties()->GetA_Tile();
  EXPECT_EQ(tile->GetTx(), 12700);
  EXPECT_EQ(tile->GetSx(), 50000);
  EXPECT_EQ(tile->GetSy(), 50000);
  EXPECT_EQ(pict.GetTile()->GetMirrorType(), QELMSODrawing::xdmtBoth);

  // Tile and stretch exclude each other: turning tiling off removes the tile element and creates
  // the stretch. GetTile's earlier result should not be kept across this call.
  pict.SetTilePicture(false);
  EXPECT_EQ(blip.GetA_EG_FillModeProperties()->GetA_Tile(), nullptr);
  ASSERT_NE(pict.GetStretch(), nullptr);
  pict.GetStretch()->SetOffsetLeft(0.1);
  // Offsets are fractions stored in 1/100000 and may be negative: -0.25 becomes -25000 and reads
  // back with its sign.
  pict.GetStretch()->SetOffsetBottom(-0.25);
  const msodc::TCT_RelativeRect* rect = blip.GetA_EG_FillModeProperties()->GetA_Stretch()->GetA_FillRect();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetL(), 10000);
  EXPECT_EQ(rect->GetB(), -25000);
  EXPECT_DOUBLE_EQ(pict.GetStretch()->GetOffsetBottom(), -0.25);

  // Brightness and contrast share one effect, removed when both are 0.
  EXPECT_DOUBLE_EQ(pict.GetBrightness(), 0);
  pict.SetBrightness(0.2);
  pict.SetContrast(-0.4);
  ASSERT_NE(blip.GetA_Blip(), nullptr);
  ASSERT_NE(blip.GetA_Blip()->GetA_Lum(), nullptr);
  EXPECT_EQ(blip.GetA_Blip()->GetA_Lum()->GetBright(), 20000);
  EXPECT_EQ(blip.GetA_Blip()->GetA_Lum()->GetContrast(), -40000);
  // Contrast is still -0.4, so the shared effect has to stay; removing it now would lose the
  // contrast.
  pict.SetBrightness(0);
  EXPECT_NE(blip.GetA_Blip()->GetA_Lum(), nullptr);
  pict.SetContrast(0);
  EXPECT_EQ(blip.GetA_Blip()->GetA_Lum(), nullptr);

  // Transparency as alpha modulation, (1 - t) x 100000.
  pict.SetTransparency(0.3);
  ASSERT_NE(blip.GetA_Blip()->GetA_AlphaModFix(), nullptr);
  EXPECT_EQ(blip.GetA_Blip()->GetA_AlphaModFix()->GetAmt(), 70000);
  EXPECT_NEAR(pict.GetTransparency(), 0.3, 1e-9);
  // Full opacity is expressed by removing the element, not by storing an amount of 100000.
  pict.SetTransparency(0);
  EXPECT_EQ(blip.GetA_Blip()->GetA_AlphaModFix(), nullptr);

  pict.SetRorateWithShape(true);
  EXPECT_TRUE(pict.GetRorateWithShape());
  // No image was ever given to this fill, only effects and layout, and loading reports that with
  // false instead of raising.
  EXPECT_FALSE(pict.LoadPicture());
}

}  // namespace
