// Enumeration tables of the schema classes: the DrawingML identifier table
// and its per-type text arrays, the shared table of xpgQELCommon, and the
// integer-or-name unions of DrawingML geometry.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QEL/xml/xpgQELDrawingCommon.h"
#include "SchemaTestSupport.h"

using namespace xpgQELDrawingCommon;
using schematest::A;
using xpgQELCommon::G_XPG_Enums;
using xpgQELCommon::StrToEnum;
using xpgQELCommon::StrToEnumDef;
using xpgQELCommon::TryStrToEnum;

namespace {

// The text is narrowed by A first, which turns characters outside ASCII into "?"; the cast to
// unsigned char is needed because tolower is undefined for negative values.
std::string Lower(const std::u16string& S) {
  std::string r = A(S);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Returns the message of the exception, or a text that no message equals when the lookup succeeds,
// so a lookup that wrongly finds something fails the comparison.
std::string EnumError(std::u16string_view AIdentifier) {
  try {
    StrToDrawingEnum(AIdentifier);
  } catch (const QELException& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(DrawingEnums, TableHas930UniqueIdentifiers) {
  TXPGEnumTable& t = G_XPG_DrawingEnums();
  ASSERT_EQ(t.Count(), 930);
  std::set<std::string> seen;
  // A set drops repeated entries, so its size equals the count of the table only if no two
  // lower-cased identifiers are the same. Lookup ignores case, so two that differ only in case
  // could not be told apart.
  for (int32_t i = 0; i < t.Count(); ++i) seen.insert(Lower(t.Names(i)));
  EXPECT_EQ(seen.size(), 930u) << "identifiers must differ without regard to case";
  // Asking again does not register anything twice.
  EXPECT_EQ(G_XPG_DrawingEnums().Count(), 930);
}

TEST(DrawingEnums, LookupIgnoresCase) {
  EXPECT_EQ(StrToDrawingEnum(u"stscvACCENT1"), 4);
  EXPECT_EQ(StrToDrawingEnum(u"stscvaccent1"), 4);
  // Both lookup functions are held to the same rule and find the same ordinal.
  EXPECT_EQ(DrawingStrToEnum(u"STSCVACCENT1"), 4);
}

TEST(DrawingEnums, MissingIdentifierRaisesWithIt) {
  EXPECT_EQ(EnumError(u"stscvaccent7"), "Can not find enum \"stscvaccent7\"");
  // An empty identifier raises like any other that is missing; it does not fall back to ordinal 0.
  EXPECT_EQ(EnumError(u""), "Can not find enum \"\"");
}

TEST(DrawingEnums, IdentifiersAndOrdinals) {
  struct Case {
    const char16_t* Id;
    int32_t Ordinal;
  };
  // Ordinals count within a type, so stscvBg1 and stscvScrollBar are both 0 although they share an
  // abbreviation. Text alignment and anchoring share "sttat" too; where their texts collide, the
  // anchoring identifier ends in 1, as in sttatDist1, which is 4 while sttatDist is 5.
  const Case cases[] = {
      {u"stscvBg1", 0},           {u"stscvLt2", 16},           {u"stscvScrollBar", 0},
      {u"stscv3dDkShadow", 21},   {u"stscvMenuBar", 29},       {u"stbwmHidden", 10},
      {u"stpcvAliceBlue", 0},     {u"stpcvYellowGreen", 139},  {u"stpcvDkBlue", 21},
      {u"stpsvShdw1", 0},         {u"stpsvShdw20", 19},        {u"ststLine", 0},
      {u"ststChartPlus", 186},    {u"sttatL", 0},              {u"sttatCtr", 1},
      {u"sttatJust", 3},          {u"sttatDist", 5},           {u"sttatThaiDist", 6},
      {u"sttatT", 0},             {u"sttatCtr1", 1},           {u"sttatB", 2},
      {u"sttatJust1", 3},         {u"sttatDist1", 4},          {u"sttvotClip", 2},
      {u"strsFilled", 2},         {u"ststVal", 4},             {u"stbiuTrillions", 8},
      {u"steaabsolute", 2},       {u"stttPower", 5},           {u"stpmtSoftmetal", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToDrawingEnum(c.Id), c.Ordinal) << A(c.Id);
  // ctr of a text anchoring looked up by "sttat" + text finds the
  // alignment's ordinal; dist finds 5, no anchoring value.
  EXPECT_EQ(StrToDrawingEnum(u"sttatctr"), 1);
  EXPECT_EQ(StrToDrawingEnum(u"sttatdist"), 5);
}

TEST(DrawingEnums, TextArraysMatchTheTypes) {
  struct Case {
    // Points to the first element of a type's text array. The length is not part of the pointer,
    // so it travels separately in Count.
    const std::u16string_view* Texts;
    int32_t Count, Expected;
    const char16_t *First, *Last;
  };
// The type name is pasted into the names of its text array and its count constant, so each row
// compares what the type declares with the number and the end texts written out here.
#define ENUM_CASE(T, N, F, L) {StrTST_##T, TST_##T##_Count, N, F, L}
  const Case cases[] = {
      ENUM_CASE(SchemeColorVal, 17, u"bg1", u"lt2"),
      ENUM_CASE(BlackWhiteMode, 11, u"clr", u"hidden"),
      ENUM_CASE(PresetColorVal, 140, u"aliceBlue", u"yellowGreen"),
      ENUM_CASE(SystemColorVal, 30, u"scrollBar", u"menuBar"),
      ENUM_CASE(RectAlignment, 9, u"tl", u"br"),
      ENUM_CASE(PathShadeType, 3, u"shape", u"rect"),
      ENUM_CASE(PresetShadowVal, 20, u"shdw1", u"shdw20"),
      ENUM_CASE(PresetPatternVal, 54, u"pct5", u"zigZag"),
      ENUM_CASE(TileFlipMode, 4, u"none", u"xy"),
      ENUM_CASE(BlipCompression, 5, u"email", u"none"),
      ENUM_CASE(EffectContainerType, 2, u"sib", u"tree"),
      ENUM_CASE(BlendMode, 5, u"over", u"lighten"),
      ENUM_CASE(ShapeType, 187, u"line", u"chartPlus"),
      ENUM_CASE(PathFillMode, 6, u"none", u"darkenLess"),
      ENUM_CASE(TextShapeType, 41, u"textNoShape", u"textCascadeDown"),
      ENUM_CASE(PresetCameraType, 62, u"legacyObliqueTopLeft", u"perspectiveRelaxedModerately"),
      ENUM_CASE(LightRigDirection, 8, u"tl", u"br"),
      ENUM_CASE(LightRigType, 27, u"legacyFlat1", u"brightRoom"),
      ENUM_CASE(PenAlignment, 2, u"ctr", u"in"),
      ENUM_CASE(LineEndType, 6, u"none", u"arrow"),
      ENUM_CASE(LineEndWidth, 3, u"sm", u"lg"),
      ENUM_CASE(LineCap, 3, u"rnd", u"flat"),
      ENUM_CASE(PresetLineDashVal, 11, u"solid", u"sysDashDotDot"),
      ENUM_CASE(LineEndLength, 3, u"sm", u"lg"),
      ENUM_CASE(CompoundLine, 5, u"sng", u"tri"),
      ENUM_CASE(BevelPresetType, 12, u"relaxedInset", u"artDeco"),
      ENUM_CASE(PresetMaterialType, 15, u"legacyMatte", u"softmetal"),
      ENUM_CASE(TextCapsType, 3, u"none", u"all"),
      ENUM_CASE(TextStrikeType, 3, u"noStrike", u"dblStrike"),
      ENUM_CASE(TextUnderlineType, 18, u"none", u"wavyDbl"),
      ENUM_CASE(TextAutonumberScheme, 41, u"alphaLcParenBoth", u"hindiAlpha1Period"),
      ENUM_CASE(ColorSchemeIndex, 12, u"dk1", u"folHlink"),
      ENUM_CASE(FontCollectionIndex, 3, u"major", u"none"),
      ENUM_CASE(TextAlignType, 7, u"l", u"thaiDist"),
      ENUM_CASE(TextFontAlignType, 5, u"auto", u"b"),
      ENUM_CASE(TextTabAlignType, 4, u"l", u"dec"),
      ENUM_CASE(TextAnchoringType, 5, u"t", u"dist"),
      ENUM_CASE(TextVerticalType, 7, u"horz", u"wordArtVertRtl"),
      ENUM_CASE(TextWrappingType, 2, u"none", u"square"),
      ENUM_CASE(TextHorzOverflowType, 2, u"overflow", u"clip"),
      ENUM_CASE(TextVertOverflowType, 3, u"overflow", u"clip"),
  };
#undef ENUM_CASE
  int32_t total = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.Count, c.Expected) << A(c.First);
    // The array elements are string views, so this compares the characters and not the addresses.
    EXPECT_EQ(c.Texts[0], c.First);
    // The last text is looked up through the declared count, so a count that does not fit the
    // array, or a text added or dropped at the end, shows up here.
    EXPECT_EQ(c.Texts[c.Count - 1], c.Last);
    // The sum uses the declared counts; with the 124 identifiers of the chart groups it gives 806
    // + 124 = 930, the size checked by TableHas930UniqueIdentifiers.
    total += c.Count;
  }
  // The 41 types register 806 identifiers; the chart groups the other 124.
  EXPECT_EQ(total, 806);
}

TEST(DrawingEnums, EveryTextFindsItsOwnOrdinal) {
  // Reading goes through the type's own texts, so a value of another type
  // sharing the abbreviation is not taken (scrollBar is no scheme colour)
  // and each anchoring text gives the anchoring ordinal.
  for (int32_t i = 0; i < TST_TextAnchoringType_Count; ++i)
    EXPECT_EQ(StrToTextAnchoringType(StrTST_TextAnchoringType[i]), i);
  // This type has 140 values, and finding each at its own index shows that the array and the
  // enumeration have the same order.
  for (int32_t i = 0; i < TST_PresetColorVal_Count; ++i)
    EXPECT_EQ(StrToPresetColorVal(StrTST_PresetColorVal[i]), i);
  // Reading through the type's own texts ignores case as the table lookup does.
  EXPECT_EQ(StrToSchemeColorVal(u"ACCENT1"), stscvAccent1);
  TST_SchemeColorVal v = stscvBg1;
  // The Try variant answers false where StrToSchemeColorVal raises, so a caller can test a text
  // without handling an exception.
  EXPECT_FALSE(TryStrToSchemeColorVal(u"scrollBar", v));
  EXPECT_EQ(v, stscvBg1);
  try {
    // The message joins the abbreviation of the type and the text in the spelling given. The
    // identifier "stscvScrollBar" does exist in the table, but it belongs to the system colours.
    StrToSchemeColorVal(u"scrollBar");
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Can not find enum \"stscvscrollBar\"");
  }
}

TEST(SharedEnums, ThirtyThreeIdentifiersInOrder) {
  TXPGEnumTable& t = G_XPG_Enums();
  // The table may hold more than these identifiers; only the first 33 places are fixed. The check
  // has to stop the test because the loop below reads each of those places.
  ASSERT_GE(t.Count(), 33);
  const char16_t* expected[33] = {
      u"stimAuto",      u"stimCustom",      u"stetPerspective",   u"stetParallel",  u"stcmAuto",
      u"stcmCustom",    u"stctNone",        u"stctRect",          u"stctSegments",  u"stctCustom",
      u"steaCanvas",    u"steaOrgchart",    u"steaRadial",        u"steaCycle",     u"steaStacked",
      u"steaVenn",      u"steaBullseye",    u"sttfT",             u"sttfF",         u"sttfTrue",
      u"sttfFalse",     u"steView",         u"steEdit",           u"steBackwardCompatible",
      u"stftSolid",     u"stftGradient",    u"stftGradientRadial", u"stftTile",     u"stftPattern",
      u"stftFrame",     u"stlstab",         u"stlsspace",         u"stlsnothing"};
  // The ordinals start again at 0 with each type: the two stim values are 0 and 1, the four stct
  // values 0 to 3, the seven stea values 0 to 6.
  const int32_t ordinals[33] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6,
                                0, 1, 2, 3, 0, 1, 2, 0, 1, 2, 3, 4, 5, 0, 1, 2};
  for (int32_t i = 0; i < 33; ++i) {
    EXPECT_EQ(t.Names(i), expected[i]);
    EXPECT_EQ(t.Ordinals(i), ordinals[i]);
  }
}

TEST(SharedEnums, Lookups) {
  EXPECT_EQ(StrToEnum(u"stftTILE"), 3);
  EXPECT_EQ(StrToEnum(u"stlsSPACE"), 1);
  // In the shared table a missing identifier gives 0, which is also the ordinal of the first value
  // of each type, and nothing is raised. StrToDrawingEnum raises in the same case.
  EXPECT_EQ(StrToEnum(u"stnothere"), 0);
  // With a default of its own choosing a caller can tell a missing identifier from a real 0.
  EXPECT_EQ(StrToEnumDef(u"stnothere", 7), 7);
  EXPECT_EQ(StrToEnumDef(u"sttfFalse", 7), 3);

  // The index of a text is the ordinal of its identifier: "true" stands at 2, as sttfTrue does in
  // the table.
  const std::u16string_view texts[] = {u"t", u"f", u"true", u"false"};
  // No ordinal is negative, so -5 shows whether the call has written to r.
  int32_t r = -5;
  EXPECT_TRUE(TryStrToEnum(u"sttfTrue", u"true", texts, r));
  EXPECT_EQ(r, 2);
  r = -5;
  // The identifier is found with ordinal 2, but the text at index 2 is "true" and not "TRUE", so
  // the result is false.
  EXPECT_FALSE(TryStrToEnum(u"sttfTrue", u"TRUE", texts, r)) << "the text check regards case";
  EXPECT_FALSE(TryStrToEnum(u"sttfnope", u"nope", texts, r));
  const std::u16string_view shortTexts[] = {u"t"};
  // sttfFalse has ordinal 3 and the array holds one text, so the call has to refuse before it
  // reads past the end.
  EXPECT_FALSE(TryStrToEnum(u"sttfFalse", u"false", shortTexts, r)) << "ordinal beyond the array";
  // The three failed calls since the last reset have all left r alone.
  EXPECT_EQ(r, -5);
}

TEST(DrawingUnions, ReadAndWrite) {
  TST_AdjCoordinate c;
  // nVal tells which member holds the value: -1 for none, 0 for the integer in Val1, 1 for the
  // name in Val2.
  EXPECT_EQ(c.nVal, -1);
  // A record without a value is written as an empty text, not as 0.
  EXPECT_EQ(WriteUnionTST_AdjCoordinate(c), u"");
  ReadUnionTST_AdjCoordinate(u"4500", c);
  EXPECT_EQ(c.nVal, 0);
  EXPECT_EQ(c.Val1, 4500);
  EXPECT_EQ(WriteUnionTST_AdjCoordinate(c), u"4500");
  ReadUnionTST_AdjCoordinate(u"", c);
  EXPECT_EQ(c.nVal, 0) << "an empty text leaves the record";
  // Text that is no integer is kept as a name. Reading into a record that already holds a number
  // switches nVal, and writing then follows the new value.
  ReadUnionTST_AdjCoordinate(u"adj1", c);
  EXPECT_EQ(c.nVal, 1);
  EXPECT_EQ(c.Val2, u"adj1");
  EXPECT_EQ(WriteUnionTST_AdjCoordinate(c), u"adj1");

  TST_AdjAngle a;
  // A leading minus sign belongs to the number, so this is stored as an integer and not taken for
  // a name.
  ReadUnionTST_AdjAngle(u"-5400000", a);
  EXPECT_EQ(a.nVal, 0);
  EXPECT_EQ(WriteUnionTST_AdjAngle(a), u"-5400000");
}
