#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "QEL/xml/xpgQELCommon_GenEnums.h"
#include "QEL/xml/xpgQELWordDrawing.h"
#include "WordmlTestSupport.h"

using namespace wordmltest;

TEST(DocxEnums, IdentifierCountsAndLookup) {
  // The unit's own identifiers, on a fresh table.
  TXPGEnumTable own;
  RegisterDocxEnums(own);
  EXPECT_EQ(own.Count(), 601);
  // Joined with the 33 of the common unit and the 32 of the drawing-anchor
  // unit, as the part reader fills the shared table.
  TXPGEnumTable joined;
  xpgQELCommon::RegisterCommonEnums(joined);
  xpgQELWordDrawing::RegisterWordDrawingEnums(joined);
  RegisterDocxEnums(joined);
  EXPECT_EQ(joined.Count(), 666);
  // No identifier of one unit hides one of another (the first one registered
  // would win the lookup).
  std::set<std::string> lower;
  for (int32_t i = 0; i < joined.Count(); ++i) {
    std::string name = A(joined.Names(i));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(lower.insert(name).second) << name;
  }
  EXPECT_GE(DocxEnums().Count(), 666);

  EXPECT_EQ(StrToEnum(u"stjCENTER"), 1);
  EXPECT_EQ(StrToEnum(u"stjsideways"), 0);
  EXPECT_EQ(StrToEnum(u"stbzigZagStitch"), 190);
  EXPECT_EQ(StrToEnum(u"stnfthaiCounting"), 59);
  EXPECT_EQ(StrToEnum(u"STLSNOTHING"), 2);  // registered by the common unit
  EXPECT_EQ(StrToEnum(u""), 0);
}

TEST(DocxEnums, EveryTextMapsBackToItsOrdinal) {
  ASSERT_EQ(xpgQELDOCXEnumTypeCount, 68);
  int32_t registered = 0;
  int32_t all = 0;
  std::set<std::u16string> names;
  for (const TXPGEnumTypeInfo& t : xpgQELDOCXEnumTypes) {
    EXPECT_TRUE(names.insert(std::u16string(t.Name)).second);
    for (int32_t i = 0; i < t.Count; ++i) {
      const std::u16string ident = std::u16string(t.Prefix) + std::u16string(t.Texts[i]);
      int32_t ordinal = -1;
      ASSERT_TRUE(DocxEnums().Find(ident, ordinal)) << A(ident);
      EXPECT_EQ(ordinal, i) << A(ident);
      if (t.Registered) ++registered;
      ++all;
    }
  }
  EXPECT_EQ(registered, 601);
  EXPECT_EQ(all, 604);
  // Per-type readers: case does not matter, an unknown text is the first.
  EXPECT_EQ(StrToJc(u"CENTER"), stjCenter);
  EXPECT_EQ(StrToJc(u"sideways"), stjLeft);
  EXPECT_EQ(StrTST_Border[stbZigZagStitch], u"zigZagStitch");
  EXPECT_EQ(TST_Border_Count, 191);
  EXPECT_EQ(TST_NumberFormat_Count, 60);
}

TEST(DocxEnums, DrawingAnchorIdentifiersAreShared) {
  namespace wd = xpgQELWordDrawing;
  // Reading a part registers the drawing-anchor identifiers as well (the
  // part reader's table is the shared one, asked through the common lookup).
  TXPGEnumTable& shared = DocxEnums();
  EXPECT_EQ(&shared, &xpgQELCommon::G_XPG_Enums());
  EXPECT_EQ(xpgQELCommon::StrToEnum(u"strfhOutsideMargin"), 7);

  // The XML texts in ordinal order ("-": ordinal 0 without a text).
  struct TType {
    const char16_t* Prefix;
    const std::u16string_view* Texts;
    int32_t Count;
    const char* Expected;
  };
  const TType types[] = {
      {u"stav", wd::StrTST_AlignV, wd::TST_AlignV_Count, "- top bottom center inside outside"},
      {u"stah", wd::StrTST_AlignH, wd::TST_AlignH_Count, "- left right center inside outside"},
      {u"stwt", wd::StrTST_WrapText, wd::TST_WrapText_Count, "bothSides left right largest"},
      {u"strfv", wd::StrTST_RelFromV, wd::TST_RelFromV_Count,
       "margin page paragraph line topMargin bottomMargin insideMargin outsideMargin"},
      {u"strfh", wd::StrTST_RelFromH, wd::TST_RelFromH_Count,
       "margin page column character leftMargin rightMargin insideMargin outsideMargin"},
  };
  int32_t texts = 0;
  for (const TType& t : types) {
    std::string joined;
    for (int32_t i = 0; i < t.Count; ++i)
      joined += (i ? " " : "") + (t.Texts[i].empty() ? std::string("-") : A(std::u16string(t.Texts[i])));
    EXPECT_EQ(joined, t.Expected);
    for (int32_t i = 0; i < t.Count; ++i) {
      if (t.Texts[i].empty()) continue;
      const std::u16string ident = std::u16string(t.Prefix) + std::u16string(t.Texts[i]);
      int32_t ordinal = -1;
      ASSERT_TRUE(shared.Find(ident, ordinal)) << A(ident);
      EXPECT_EQ(ordinal, i) << A(ident);
      EXPECT_EQ(xpgQELCommon::StrToEnum(ident), i) << A(ident);
      ++texts;
    }
  }
  EXPECT_EQ(texts, 30);  // 32 identifiers, two of them without XML text

  // The identifiers as registered, ends of the range and the text-less ones.
  EXPECT_EQ(StrToEnum(u"stavUnassigned"), 0);
  EXPECT_EQ(StrToEnum(u"stahUnassigned"), 0);
  EXPECT_EQ(StrToEnum(u"stavTop"), 1);
  EXPECT_EQ(StrToEnum(u"STAHOUTSIDE"), 5);
  EXPECT_EQ(StrToEnum(u"stwtLargest"), 3);
  EXPECT_EQ(StrToEnum(u"strfvparagraph"), 2);
  EXPECT_EQ(StrToEnum(u"strfhOutsideMargin"), 7);
  EXPECT_EQ(StrToEnum(u"strfhparagraph"), 0);  // vertical only

  // The texts a writer writes, indexed by ordinal.
  EXPECT_EQ(wd::StrTST_AlignV[wd::stavBottom], u"bottom");
  EXPECT_EQ(wd::StrTST_AlignV[wd::stavUnassigned], u"");
  EXPECT_EQ(wd::StrTST_AlignH[wd::stahRight], u"right");
  EXPECT_EQ(wd::StrTST_WrapText[wd::stwtBothSides], u"bothSides");
  EXPECT_EQ(wd::StrTST_RelFromV[wd::strfvTopMargin], u"topMargin");
  EXPECT_EQ(wd::StrTST_RelFromH[wd::strfhCharacter], u"character");

  // Per-type readers: case does not matter; an unknown or empty text is
  // ordinal 0 and never counts as a match of the text-less value.
  EXPECT_EQ(wd::StrToAlignV(u"CENTER"), wd::stavCenter);
  EXPECT_EQ(wd::StrToAlignH(u"outside"), wd::stahOutside);
  EXPECT_EQ(wd::StrToAlignH(u"middle"), wd::stahUnassigned);
  wd::TST_AlignV v = wd::stavTop;
  EXPECT_FALSE(wd::TryStrToAlignV(u"", v));
  EXPECT_FALSE(wd::TryStrToAlignV(u"Unassigned", v));
  EXPECT_EQ(v, wd::stavTop);
  EXPECT_EQ(wd::StrToRelFromH(u"leftMargin"), wd::strfhLeftMargin);
  EXPECT_EQ(wd::StrToRelFromV(u"column"), wd::strfvMargin);
  EXPECT_EQ(wd::StrToWrapText(u"right"), wd::stwtRight);

  // Asking the unit itself registers nothing twice.
  const int32_t count = shared.Count();
  EXPECT_EQ(&wd::WordDrawingEnums(), &shared);
  EXPECT_EQ(shared.Count(), count);
}
