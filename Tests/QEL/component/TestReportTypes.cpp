// The report template notation: parameter lines, value readers, colour
// lists, the field-name splitter and the keyword tables.
#include <gtest/gtest.h>

#include "Platform/DataSet.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReportTypes.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// The texts an error manager recorded, one per line with their numbers.
std::u16string RptMessages(const TQELErrorManager& AErrors) {
  std::u16string s;
  const TStringList& t = AErrors.GetText();
  // The tag carries the message number, so one recorded text reads as "3518 Invalid parameter ..."
  // and a line feed. An empty list gives an empty string, which is how the cases below state that
  // nothing was reported.
  for (int32_t i = 0; i < t.Count(); ++i) s += IntToStr(t.GetTag(i)) + u" " + t.GetStrings(i) + u"\n";
  return s;
}

TEST(RptTypes, ParameterLines) {
  struct Case {
    std::u16string Line;
    bool Valid;
    std::u16string Key, Value, Messages;
  };
  // There are three outcomes: a comment, an empty line or a dash word without a colon is refused
  // silently; a line with a colon but no key or no value is refused with 3518; the others are
  // accepted. An accepted key comes back trimmed, in lower case and without its leading dash,
  // while the value keeps its case: "NAME : Orders" gives "name" and "Orders".
  const Case cases[] = {
      {u"  ; comment", false, u"", u"", u""},
      {u"", false, u"", u"", u""},
      {u"-band", false, u"", u"", u""},
      {u"-Band", false, u"", u"", u""},
      {u"-band: x", true, u"band", u"x", u""},
      {u"name:", false, u"", u"", u"3518 Invalid parameter \"name:\" in band \"B1\"\n"},
      {u" : v ", false, u"", u"", u"3518 Invalid parameter \" : v \" in band \"B1\"\n"},
      {u"Name: Orders", true, u"name", u"Orders", u""},
      {u"NAME : Orders", true, u"name", u"Orders", u""},
      {u"-maxrows: 3", true, u"maxrows", u"3", u""},
      {u"expression: =a:b", true, u"expression", u"=a:b", u""},  // split at the first colon only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Line));
    // A new manager for each case keeps the messages of one line out of the comparison for the
    // next.
    TQELErrorManager errors;
    std::u16string key, value;
    EXPECT_EQ(QELRptReadParamLine(&errors, c.Line, u"B1", key, value), c.Valid);
    // Key and value are compared on success only; the test sets no rule for what they hold after a
    // refusal.
    if (c.Valid) {
      EXPECT_EQ(key, c.Key);
      EXPECT_EQ(value, c.Value);
    }
    EXPECT_EQ(RptMessages(errors), c.Messages);
  }
}

TEST(RptTypes, ValueReaders) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  struct Case {
    std::u16string Value;
    bool Comma;
    bool Read;
    double Points;
    std::u16string Messages;
  };
  // The sizes that use a known unit or none come to 72 points, one inch: 25.4 mm, 2.54 cm, or 6 pc
  // at 12 points each. A bare number already counts as points. An unknown unit still reads, as 5
  // points for "5 px", and only leaves 3507; a missing or malformed number fails with 3506.
  const Case sizes[] = {
      {u"1in", false, true, 72, u""},
      {u"25.4 mm", false, true, 72, u""},
      {u"2,54cm", true, true, 72, u""},
      {u"2.54cm", true, true, 72, u""},  // "." tried again as ","
      {u"6pc", false, true, 72, u""},
      {u"72", false, true, 72, u""},
      {u"72 PT", false, true, 72, u""},
      {u"5 px", false, true, 5, u"3507 Invalid unit for parameter \"width: 5 px\"\n"},
      {u"cm", false, false, 0, u"3506 Invalid value for float parameter \"width: cm\"\n"},
      {u"1.2.3in", false, false, 0, u"3506 Invalid value for float parameter \"width: 1.2.3in\"\n"},
  };
  for (const Case& c : sizes) {
    SCOPED_TRACE(U8(c.Value));
    TQELErrorManager errors;
    double pt = 0;
    EXPECT_EQ(QELRptCheckParameterSize(&errors, u"width", c.Value, pt,
                                       c.Comma ? comma : TFormatSettings::Default()),
              c.Read);
    // Converting units is floating-point arithmetic, hence the tolerance instead of an exact
    // comparison.
    if (c.Read) {
      EXPECT_NEAR(pt, c.Points, 1e-9);
    }
    EXPECT_EQ(RptMessages(errors), c.Messages);
  }

  // One manager serves all the calls below, so the last check also proves that the successful
  // reads recorded nothing and that the two refusals arrived in call order.
  TQELErrorManager errors;
  bool b = false;
  EXPECT_TRUE(QELRptCheckParameterBool(&errors, u"enabled", u"TRUE", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(QELRptCheckParameterBool(&errors, u"enabled", u"false", b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(QELRptCheckParameterBool(&errors, u"enabled", u"yes", b));
  int32_t i = 7;
  EXPECT_TRUE(QELRptCheckParameterInt(&errors, u"maxrows", u"12", i));
  EXPECT_EQ(i, 12);
  // A refused value must leave the caller's variable alone: the 12 from the previous read has to
  // survive "1.5".
  EXPECT_FALSE(QELRptCheckParameterInt(&errors, u"maxrows", u"1.5", i));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(RptMessages(errors),
            u"3504 Invalid value for boolean parameter \"enabled\"\n"
            u"3505 Invalid value for integer parameter \"maxrows\"\n");
}

TEST(RptTypes, ColourLists) {
  struct Case {
    std::u16string Text;
    std::vector<uint32_t> Colors;
    bool Warned;
  };
  // Numbers fill the colour from red downwards and missing ones count as zero, so (7) is 0x070000
  // and (1,2) is 0x010200. A plus sign takes a place in the list as QELRptNoColor. Empty text is a
  // valid empty list, whereas an empty pair of brackets is an error.
  const Case cases[] = {
      {u"(255,0,0)(0,0,255)", {0xFF0000, 0x0000FF}, false},
      {u"+(silver)", {QELRptNoColor, 0xC0C0C0}, false},
      {u"(Navy) ( 1 , 2 )", {0x000080, 0x010200}, false},
      {u"(7)", {0x070000}, false},
      {u"(1,2,3,4)", {}, true},
      {u"(1,2,3)(256)(4,5,6)", {0x010203}, true},  // reading stops at the bad entry
      {u"(-1)", {}, true},
      {u"(nocolor)", {}, true},
      {u"()", {}, true},
      {u"(1,2", {}, true},
      {u"", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TQELErrorManager errors;
    std::vector<uint32_t> colors;
    // A false result does not mean an empty list: entries read before the bad one stay in it. The
    // warning quotes the whole text, not just the entry that failed.
    EXPECT_EQ(QELRptParseColors(&errors, c.Text, colors), !c.Warned);
    EXPECT_EQ(colors, c.Colors);
    EXPECT_EQ(RptMessages(errors), c.Warned ? u"3512 Invalid color value \"" + c.Text + u"\"\n" : u"");
  }
  EXPECT_EQ(QELRptColorsToStr({0x010203, 0xFFFFFF}), u"(1,2,3),(255,255,255)");
}

TEST(RptTypes, AggregateNamesAreExact) {
  using K = TQELRptAggregateKind;
  // Case is ignored but the whole word must match. The reversed spellings and the short form "avg"
  // must give None, as must the empty name.
  const std::pair<const char16_t*, K> cases[] = {
      {u"min", K::Min},   {u"Max", K::Max},         {u"SUM", K::Sum}, {u"Count", K::Count},
      {u"COUNT", K::Count}, {u"average", K::Average}, {u"xam", K::None}, {u"nim", K::None},
      {u"avg", K::None},  {u"", K::None},           {u"mus", K::None}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(QELRptAggregateByName(name), kind) << U8(name);
}

TEST(RptTypes, KeywordTablesAndBandTypes) {
  // Sizes and end entries are pinned, so adding or moving a keyword at either end of the band
  // table means changing these lines too.
  EXPECT_EQ(QELRptBandKeywords().size(), 22u);
  EXPECT_EQ(QELRptFieldKeywords().size(), 21u);
  EXPECT_EQ(QELRptFunctionKeywords().size(), 7u);
  EXPECT_EQ(QELRptBandKeywords().front(), u"pagebreaks");
  EXPECT_EQ(QELRptBandKeywords().back(), u"onafterprint");
  EXPECT_EQ(QELRptBandParamId(u"HeaderParagraphs"), arpiHeaderParagraphs);
  EXPECT_EQ(QELRptBandParamId(u"fontsize"), arpiFontSize);
  EXPECT_EQ(QELRptBandParamId(u"mask"), arpiUnknown);  // a field parameter only
  EXPECT_EQ(QELRptFieldParamId(u"StrikeTrough"), arpiStrikeTrough);
  EXPECT_EQ(QELRptFieldParamId(u"strikethrough"), arpiUnknown);
  EXPECT_EQ(QELRptFieldParamId(u"enabled"), arpiUnknown);
  EXPECT_EQ(QELRptFunctionId(u"ExecuteBandLoop"), arpiExecuteBandLoop);
  // Aggregate names are not function keywords; QELRptAggregateByName is what resolves "sum".
  EXPECT_EQ(QELRptFunctionId(u"sum"), arpiUnknown);
  EXPECT_EQ(QELRptBandTypeByWord(u"GroupHeader"), arbtGroupHeader);
  EXPECT_EQ(QELRptBandTypeByWord(u"subpages"), arbtSubPages);
  EXPECT_EQ(QELRptBandTypeByWord(u"dataset"), arbtUnknown);
  // These numeric values are fixed as well: a new enumerator placed before either one would shift
  // it and fail here.
  EXPECT_EQ(int(arpiExecuteBandLoop), 46);
  EXPECT_EQ(int(arpiFontSize), 39);
}

// A main data set with a detail chain: Customers -> Orders -> Items, and a
// second detail Notes of Customers.
class RptSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [ds, name] : {std::pair{&Customers, u"Customers"}, {&Orders, u"Orders"}, {&Items, u"Items"},
                            {&Notes, u"Notes"}}) {
      ds->SetName(name);
      ds->AddFieldDef(u"id", ftInteger);
    }
    // The links run from detail to master, so a search that starts at Customers has to find the
    // data sets that name it as their source.
    Orders.SetMasterSource(&Customers);
    Items.SetMasterSource(&Orders);
    Notes.SetMasterSource(&Customers);
    // One dictionary serves both kinds of name: "cust" stands for a data set and "total" for a
    // field.
    Alias.Add(u"cust", u"Customers");
    Alias.Add(u"total", u"amount");
    Splitter.SetDataSet(&Customers);
  }
  // Other gets neither a name nor a master, so no search from Customers can reach it; a test has
  // to pass it to Split itself.
  TClientDataSet Customers, Orders, Items, Notes, Other;
  TQELStringDictionaryLC Alias;
  // Splitter keeps to the address of Alias from its construction on, so Alias must be declared
  // before it.
  TQELFieldNameSplitter Splitter{&Alias};
};

TEST_F(RptSplitterTest, SplitsNamesIntoParts) {
  struct Case {
    std::u16string Text;
    int32_t Result;
    std::u16string Db, Ds, Fld, Agg;
    TDataSet* ResDS;
  };
  // Result counts the parts divided by dots, and more than three give 0 with every part empty. The
  // first bar starts the aggregate, so "a|b|c" leaves "b|c", but a bar in first place belongs to
  // the field. A name without a data set resolves to Customers; an unknown data set keeps its
  // parts and gives a null ResDS.
  const Case cases[] = {
      {u"db.orders.amount|sum", 3, u"db", u"orders", u"amount", u"sum", &Orders},
      {u"a.b.c.d", 0, u"", u"", u"", u"", nullptr},
      {u"|sum", 1, u"", u"", u"|sum", u"", &Customers},
      {u"amount|", 1, u"", u"", u"amount", u"", &Customers},
      {u"amount", 1, u"", u"", u"amount", u"", &Customers},
      {u"ITEMS.qty|max", 2, u"", u"ITEMS", u"qty", u"max", &Items},
      {u"notes.text", 2, u"", u"notes", u"text", u"", &Notes},
      {u"cust.name", 2, u"", u"Customers", u"name", u"", &Customers},
      {u"orders.total|count", 2, u"", u"orders", u"amount", u"count", &Orders},
      {u"nowhere.x", 2, u"", u"nowhere", u"x", u"", nullptr},
      {u"a|b|c", 1, u"", u"", u"a", u"b|c", &Customers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    Splitter.Split(u"x|sum", nullptr);  // nothing of an earlier split remains
    EXPECT_EQ(Splitter.Split(c.Text, nullptr), c.Result);
    EXPECT_EQ(Splitter.GetDbName(), c.Db);
    EXPECT_EQ(Splitter.GetDsName(), c.Ds);
    EXPECT_EQ(Splitter.GetFldName(), c.Fld);
    EXPECT_EQ(Splitter.GetAggName(), c.Agg);
    EXPECT_EQ(Splitter.GetResDS(), c.ResDS);
  }
  EXPECT_EQ(Splitter.Split(u"amount", &Other), 1);
  EXPECT_EQ(Splitter.GetResDS(), &Other);  // the band's data set comes first
}

TEST_F(RptSplitterTest, FindDataSetSearchesDetailsDepthFirstAndOpens) {
  TClientDataSet twin;  // a second "Items" under Notes is found after the first
  twin.SetName(u"items");
  twin.SetMasterSource(&Notes);
  // Items is still closed at this point, so the check after the search shows that FindDataSet
  // itself opened it.
  EXPECT_FALSE(Items.GetActive());
  EXPECT_EQ(Splitter.FindDataSet(u"items"), &Items);
  EXPECT_TRUE(Items.GetActive());
  EXPECT_EQ(Splitter.FindDataSet(u"CUSTOMERS"), &Customers);
  EXPECT_EQ(Splitter.FindDataSet(u"other"), nullptr);
  // With neither aliases nor a data set, Split still divides the text and returns 2, but there is
  // nothing to search and the resolved data set stays null.
  TQELFieldNameSplitter none(nullptr);
  EXPECT_EQ(none.FindDataSet(u"Customers"), nullptr);
  EXPECT_EQ(none.Split(u"Customers.id", nullptr), 2);
  EXPECT_EQ(none.GetResDS(), nullptr);
}

}  // namespace
