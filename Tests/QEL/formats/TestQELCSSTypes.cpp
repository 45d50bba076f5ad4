// The CSS vocabulary: property and keyword names, the rows that say what a
// property accepts, and building the tables once from many threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/formats/QELCSSTypes.h"

namespace {

// Property lookup ignores case: "COLOR" and "color" give one id, and so does the mixed-case
// bracketed border name. An unknown name, the empty string and the name "Undefined" all return
// zocpUNDEFINED, so the result alone cannot tell a miss from that name.
TEST(CssTypes, PropertyIdsByName)
{
  const struct {
    const char16_t* Name;
    TZoCSSProp Id;
  } cases[] = {
      {u"COLOR", zocpCOLOR},
      {u"color", zocpCOLOR},
      {u"Background-Color", zocpBACKGROUND_COLOR},
      {u"Undefined", zocpUNDEFINED},
      {u"colour", zocpUNDEFINED},
      {u"", zocpUNDEFINED},
      {u"[border-ALL-color_1]", zocpBORDER_ALL_COLOR_1},
      {u"[border-all-width_4]", zocpBORDER_ALL_WIDTH_4},
      {u"z-index", zocpZ_INDEX},
      {u"v-text-anchor", zocpV_TEXT_ANCHOR},
      {u"_xdata_font", zocp_XDATA_FONT},
      {u"none", zocpNONE},
      // Ids 127-130 carry each other's names.
      {u"-moz-column-count", zocpWEBKIT_COLUMN_COUNT},
      {u"-moz-column-gap", zocpWEBKIT_COLUMN_GAP},
      {u"-webkit-column-count", zocpMOZ_COLUMN_COUNT},
      {u"-webkit-column-gap", zocpMOZ_COLUMN_GAP},
  };
  const TZoCSSPropNames& names = G_CSSPropNames();
  for (const auto& c : cases) EXPECT_EQ(int(names.Find(c.Name)), int(c.Id)) << U8(c.Name);
  // These numbers are pinned because an enumerator added earlier in the list would silently shift
  // the ids after it.
  EXPECT_EQ(int(zocpWEBKIT_COLUMN_COUNT), 127);
  EXPECT_EQ(int(zocpMOZ_COLUMN_GAP), 130);
  EXPECT_EQ(int(zocpNONE), 131);
  // The round trip from id to name and back needs every name to be unique. If two ids shared one,
  // Find could return only one of them and the other would fail here.
  for (int32_t i = 0; i < ZoCSSPropCount; ++i) {
    EXPECT_EQ(int(names.Find(CSSGetPropName(TZoCSSProp(i)))), i) << i;
    EXPECT_EQ(CSSGetPropName(TZoCSSProp(i)), CSSPropertyNames[i]);
  }
  // 200 lies beyond the ids walked above, and such an id yields an empty name.
  EXPECT_EQ(CSSGetPropName(TZoCSSProp(200)), u"");
}

TEST(CssTypes, RowsSayWhatAPropertyTakes)
{
  const TZoCSSPropNames& names = G_CSSPropNames();
  const struct {
    TZoCSSProp Prop;
    TZoCSSPropType Type;
    // Components are compared by index, so their order is part of the row. For example, zocpBORDER
    // lists width, color, style, while zocpBORDER_TOP lists width, style, color.
    std::vector<TZoCSSProp> Components;
  } cases[] = {
      {zocpCOLOR, zocptSIMPLE, {}},
      {zocpMARGIN, zocptMULTI, {zocpMARGIN_TOP, zocpMARGIN_RIGHT, zocpMARGIN_BOTTOM, zocpMARGIN_LEFT}},
      {zocpPADDING, zocptMULTI, {zocpPADDING_TOP, zocpPADDING_RIGHT, zocpPADDING_BOTTOM, zocpPADDING_LEFT}},
      {zocpBORDER, zocptMULTI, {zocpBORDER_ALL_WIDTH_1, zocpBORDER_ALL_COLOR_1, zocpBORDER_ALL_STYLE_1}},
      {zocpBORDER_COLOR,
       zocptMULTI,
       {zocpBORDER_ALL_COLOR_1, zocpBORDER_ALL_COLOR_2, zocpBORDER_ALL_COLOR_3, zocpBORDER_ALL_COLOR_4}},
      {zocpBORDER_TOP, zocptMULTI, {zocpBORDER_TOP_WIDTH, zocpBORDER_TOP_STYLE, zocpBORDER_TOP_COLOR}},
      {zocpOUTLINE, zocptMULTI, {zocpOUTLINE_COLOR, zocpOUTLINE_STYLE, zocpOUTLINE_WIDTH}},
      {zocpLIST_STYLE, zocptMULTI, {zocpLIST_STYLE_TYPE, zocpLIST_STYLE_POSITION, zocpLIST_STYLE_IMAGE}},
      {zocpBACKGROUND_POSITION, zocptMULTI, {zocp_XDATA_BKGPOS_A, zocp_XDATA_BKGPOS_B}},
      {zocpFONT, zocptCOMPLEX, {}},
      {zocpBACKGROUND, zocptCOMPLEX, {}},
      {zocpQUOTES, zocptCOMPLEX, {}},
      {zocpORPHANS, zocptUNUSED, {}},
      {zocpCOLUMN_COUNT, zocptUNUSED, {}},
      {zocpMOZ_COLUMN_GAP, zocptUNUSED, {}},
      {zocpNONE, zocptUNUSED, {}},
      {zocpUNDEFINED, zocptUNUSED, {}},
      {zocpMSO_WRAP_STYLE, zocptSIMPLE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(CSSGetPropName(c.Prop)));
    EXPECT_EQ(names.ValType(c.Prop), c.Type);
    // A row that isn't zocptMULTI still reports a count of 1, even when unused, yet has no
    // component at index 0. Code that walks components must therefore check the type, not just the
    // count.
    if (c.Type != zocptMULTI) {
      EXPECT_EQ(names.ValCount(c.Prop), 1);
      EXPECT_EQ(names.MultiValType(c.Prop, 0), zocpUNDEFINED);
      continue;
    }
    // ASSERT ends the test on a wrong count, before the loop compares components by index.
    ASSERT_EQ(names.ValCount(c.Prop), int32_t(c.Components.size()));
    for (size_t i = 0; i < c.Components.size(); ++i)
      EXPECT_EQ(int(names.MultiValType(c.Prop, int32_t(i))), int(c.Components[i]));
    // An index outside the row gives zocpUNDEFINED on both sides. For zocpMARGIN, with four
    // components, that means 4 and -1.
    EXPECT_EQ(names.MultiValType(c.Prop, int32_t(c.Components.size())), zocpUNDEFINED);
    EXPECT_EQ(names.MultiValType(c.Prop, -1), zocpUNDEFINED);
  }
}

TEST(CssTypes, WantThis)
{
  const TZoCSSPropNames& names = G_CSSPropNames();
  // Acceptance is decided per value kind. A font weight of 700 passes as the keyword zocv700,
  // while zocvFLOAT is refused for the same property.
  const struct {
    TZoCSSProp Prop;
    TZoCSSValue Value;
    bool Wanted;
  } cases[] = {
      {zocpMARGIN_TOP, zocvZERO, true},        // zero stands for a length
      {zocpPADDING_LEFT, zocvZERO, true},
      {zocpLINE_HEIGHT, zocvZERO, true},       // ... or a percent
      {zocpZ_INDEX, zocvZERO, false},          // z-index takes numbers, not lengths
      {zocpZ_INDEX, zocvFLOAT, true},
      {zocpCOLOR, zocvCOLOR, true},
      {zocpCOLOR, zocvINHERIT, true},
      {zocpCOLOR, zocvSTRING, false},
      {zocpFONT_WEIGHT, zocv700, true},
      {zocpFONT_WEIGHT, zocvFLOAT, false},
      {zocpFONT_FAMILY, zocvSTRINGLIST, true},
      {zocpDISPLAY, zocvTABLE_ROW_GROUP, true},
      {zocpDISPLAY, zocvFLOAT, false},
      {zocpMSO_POSITION_HORIZONTAL_RELATIVE, zocvTEXT, true},
      {zocpV_TEXT_ANCHOR, zocvMiddleCenter, true},
      {zocpORPHANS, zocvFLOAT, false},         // no row: nothing is wanted
  };
  for (const auto& c : cases)
    EXPECT_EQ(names.WantThis(c.Prop, c.Value), c.Wanted)
        << U8(CSSGetPropName(c.Prop)) << " " << U8(CSSValueNames[c.Value]);
}

// Find reports success through its return value and writes the id to its second argument. Unlike
// property names, value names are case-sensitive: "inherit" is found and "Inherit" is not.
TEST(CssTypes, ValueNames)
{
  const TZoCSSValNames& names = G_CSSValNames();
  for (int32_t i = 0; i < ZoCSSValueCount; ++i) {
    TZoCSSValue id = zocvINHERIT;
    ASSERT_TRUE(names.Find(CSSValueNames[i], id)) << U8(CSSValueNames[i]);
    EXPECT_EQ(int(id), i);
  }
  const struct {
    const char16_t* Name;
    int Id;  // -1: not a name
  } cases[] = {
      {u"inherit", zocvINHERIT},     {u"Inherit", -1},          {u"700", zocv700},
      {u"decimal-leading-zero", zocvDECIMAL_LEADING_ZERO},      {u"x-large", zocvX_LARGE},
      {u"defaultva", zocvDEFAULTVAL}, {u"defaultval", -1},       {u"initial", zocvINITIAL},
      {u"top-center-baseline", zocvTopCenterBaseline},   {u"color", zocvCOLOR},
      {u"varstart", zocvVARSTART},   {u"", -1},
  };
  for (const auto& c : cases) {
    TZoCSSValue id = zocvINHERIT;
    // A miss is turned into -1, which no id in the table equals, so one comparison covers both
    // hits and misses.
    EXPECT_EQ(names.Find(c.Name, id) ? int(id) : -1, c.Id) << U8(c.Name);
  }
  EXPECT_EQ(int(zocvDEFAULTVAL), 166);
  EXPECT_EQ(int(zocvCOLOR), 135);
  EXPECT_EQ(int(zocvINITIAL), 153);
}

// The built-in table attaches every row once; a second row for a property
// is a fault of the table and says so.
TEST(CssTypes, RowAttachedTwiceRaises)
{
  // A local table is used because adding rows changes it, and the shared one serves the other
  // tests. Until rows are added, zocpCOLOR reads as unused.
  TZoCSSPropNames names;
  EXPECT_EQ(names.ValType(zocpCOLOR), zocptUNUSED);
  names.AddBuiltInRows(false);
  EXPECT_EQ(names.ValType(zocpCOLOR), zocptSIMPLE);
  try {
    // The repeat is refused because the property already has a row, even though the type is the
    // same.
    names.AddValues(zocpCOLOR, zocptSIMPLE, {zocvINHERIT});
    FAIL() << "no exception";
  } catch (const EZoCSSVocabularyError& e) {
    // 45 is the number of zocpCOLOR, and the text is matched letter for letter.
    EXPECT_EQ(e.Message(), u"CSS Prop 45 allready has values");
  }
  // Built-in rows can go into a given table only once, since a second call meets rows already
  // there.
  EXPECT_THROW(names.AddBuiltInRows(false), EZoCSSVocabularyError);
}

// The "mso-" rows and "v-text-anchor" come with the flag that every caller
// of the library sets.
TEST(CssTypes, MsoRowsComeWithTheirFlag)
{
  // Two tables are needed because one table can't take the built-in rows twice.
  TZoCSSPropNames without;
  without.AddBuiltInRows(false);
  TZoCSSPropNames with;
  with.AddBuiltInRows(true);
  // The loop relies on the flagged ids being contiguous. An unrelated id inserted between these
  // two would be tested as one of them.
  for (int32_t id = zocpMSO_POSITION_HORIZONTAL; id <= zocpV_TEXT_ANCHOR; ++id) {
    EXPECT_EQ(without.ValType(TZoCSSProp(id)), zocptUNUSED) << id;
    EXPECT_EQ(with.ValType(TZoCSSProp(id)), zocptSIMPLE) << id;
    EXPECT_EQ(G_CSSPropNames().ValType(TZoCSSProp(id)), zocptSIMPLE) << id;
  }
  // This row comes without the flag, which shows that the first table was filled and not simply
  // left empty.
  EXPECT_EQ(without.ValType(zocpROTATION), zocptSIMPLE);
}

// Many threads asking for the tables at once all get the one table.
TEST(CssTypes, TablesAreBuiltOnceForAllThreads)
{
  // Each thread writes only its own slot, and the vector keeps its size while they run, so no lock
  // is needed.
  std::vector<const TZoCSSPropNames*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      // All eight threads make this call, so repeated and simultaneous calls must be tolerated.
      InitCSS(true);
      seen[i] = &G_CSSPropNames();
      TZoCSSValue v;
      G_CSSValNames().Find(u"bold", v);
    });
  // Joining first makes the threads' writes visible to the loop below; destroying a thread that is
  // still joinable would end the program.
  for (auto& t : threads) t.join();
  for (const TZoCSSPropNames* p : seen) EXPECT_EQ(p, &G_CSSPropNames());
}

}  // namespace
