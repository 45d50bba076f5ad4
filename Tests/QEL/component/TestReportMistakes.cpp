// Reports as a user writes them: templates made by python-docx, data in
// memory, the output read back by python-docx and its values checked
// against sums computed here; and the user's usual mistakes, each named in
// words with its field or band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/DataSet.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "TestSupport.h"

namespace {

std::string RptMScript() {
  const char* src = std::getenv("QEL_SOURCE_DIR");
  return std::string(src ? src : QEL_SOURCE_DIR) + "/Tests/QEL/component/report_docx.py";
}

// A JSON string literal.
std::string RptMJson(const std::string& AText) {
  std::string s = "\"";
  for (char c : AText) {
    if (c == '"' || c == '\\') s += '\\';
    if (c == '\n') {
      s += "\\n";
      continue;
    }
    s += c;
  }
  return s + "\"";
}

// Writes the templates described in JSON (see report_docx.py) with one
// start of Python; the result is the path of each.
std::vector<std::string> RptMMakeTemplates(const std::vector<std::string>& ATemplates) {
  const std::string dir = qeltest::TempDir();
  std::string list = "[";
  std::vector<std::string> paths;
  for (size_t i = 0; i < ATemplates.size(); ++i) {
    paths.push_back(dir + "/template" + std::to_string(i) + ".docx");
    list += (i ? ",[" : "[") + ATemplates[i] + "," + RptMJson(paths.back()) + "]";
  }
  qeltest::WriteFile(dir + "/templates.json", list + "]");
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), RptMScript(), "make-many", dir + "/templates.json"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return paths;
}

// The text python-docx reads from each file, one paragraph a line.
std::vector<std::string> RptMReadBack(const std::vector<std::string>& APaths) {
  std::vector<std::string> argv{qeltest::DebianPython(), RptMScript(), "text-many"};
  argv.insert(argv.end(), APaths.begin(), APaths.end());
  const qeltest::ProgramResult r = qeltest::RunProgram(argv);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::string> texts;
  size_t p = 0;
  for (size_t e; (e = r.Out.find("\f\n", p)) != std::string::npos; p = e + 2) texts.push_back(r.Out.substr(p, e - p));
  return texts;
}

std::string RptMMessages(TQELReport& AReport) {
  std::string s;
  const TStringList& t = AReport.GetErrors()->GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += U8(t.GetStrings(i)) + "\n";
  return s;
}

// Products in memory: category, name, price (a text field when APriceText).
struct RptMProduct {
  const char16_t* Category;
  const char16_t* Name;
  const char16_t* Price;
};
const RptMProduct kRptMProducts[] = {{u"Tea", u"Green", u"1.25"},  {u"Tea", u"Black", u"2.30"},
                                     {u"Cups", u"Mug", u"4.50"},   {u"Cups", u"Bowl", u"4.28"},
                                     {u"Sugar", u"White", u"1.60"}, {u"Sugar", u"Brown", u"1.50"}};

void RptMFillProducts(TClientDataSet& ADs, bool APriceText = false, const char16_t* AOddPrice = nullptr) {
  ADs.SetName(u"Products");
  ADs.AddFieldDef(u"category", ftString, 20);
  ADs.AddFieldDef(u"name", ftString, 20);
  ADs.AddFieldDef(u"price", APriceText ? ftString : ftFloat, APriceText ? 20 : 0);
  ADs.CreateDataSet();
  bool first = true;
  for (const RptMProduct& p : kRptMProducts) {
    ADs.Append();
    ADs.FieldByName(u"category")->SetAsString(p.Category);
    ADs.FieldByName(u"name")->SetAsString(p.Name);
    ADs.FieldByName(u"price")->SetAsString(first && AOddPrice ? AOddPrice : p.Price);
    ADs.Post();
    first = false;
  }
}

// A report's output as python-docx reads it ("refused" when the report
// would not run) and its messages.
struct RptMRun {
  std::string Text;
  std::string Messages;
};

// Runs the report of each template over the data set AFill makes for it
// (name, fields and records): one start of Python writes every template
// and one reads every output back.
std::vector<RptMRun> RptMRunAll(const std::vector<std::string>& ATemplates,
                                const std::function<void(size_t, TClientDataSet&)>& AFill) {
  std::vector<RptMRun> runs(ATemplates.size());
  const std::vector<std::string> paths = RptMMakeTemplates(ATemplates);
  if (paths.size() != ATemplates.size()) return runs;
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> outs;
  std::vector<size_t> printed;
  for (size_t i = 0; i < paths.size(); ++i) {
    TClientDataSet data;
    AFill(i, data);
    TQELReport report;
    report.SetDataSet(&data);
    report.LoadFromFile(U16(paths[i]));
    try {
      report.CreateReport();
      outs.push_back(dir + "/out" + std::to_string(i) + ".docx");
      report.SaveToFile(U16(outs.back()));
      printed.push_back(i);
    } catch (const QELException&) {
      runs[i].Text = "refused";
    }
    runs[i].Messages = RptMMessages(report);
  }
  if (outs.empty()) return runs;
  const std::vector<std::string> texts = RptMReadBack(outs);
  EXPECT_EQ(texts.size(), outs.size());
  for (size_t k = 0; k < printed.size() && k < texts.size(); ++k) runs[printed[k]].Text = texts[k];
  return runs;
}

// Runs a report over the products.
RptMRun RptMRunProducts(const std::string& ATemplate, bool APriceText = false, const char16_t* AOddPrice = nullptr) {
  return RptMRunAll({ATemplate}, [&](size_t, TClientDataSet& ADs) { RptMFillProducts(ADs, APriceText, AOddPrice); })[0];
}

std::string RptMMoney(double AValue) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", AValue);
  return b;
}

// The price list grouped by category as a user writes it; the subtotals,
// and the grand totals in the report footer after them, are those summed
// here from the data.
const char* const kRptMPriceList = R"({"paras": [
    ["Price list"],
    ["Category ", {"field": "category"}],
    [{"field": "name"}, ": ", {"field": "price", "switches": " \\* mask:0.00"}],
    ["Subtotal ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}, " of ", {"field": "=Products.price|count", "switches": " \\* mask:0"}],
    ["Total ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}, " price count ", {"field": "=Products.price|count", "switches": " \\* mask:0"},
     " name count ", {"field": "=Products.name|count", "switches": " \\* mask:0"}, " max ", {"field": "=Products.price|max", "switches": " \\* mask:0.00"}]
  ], "bands": [
    {"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 1, "end": 1},
    {"lines": ["-band", "name: Products", "dataset: Products"], "start": 2, "end": 2},
    {"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 3, "end": 3},
    {"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 4, "end": 4}
  ]})";

TEST(RptMistakes, GrandTotalsInAReportFooterCoverEveryRecordAfterGroupTotals) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  std::string expected;
  double total = 0, max = 0, sub = 0;
  int count = 0, subCount = 0;
  std::u16string category;
  for (const RptMProduct& p : kRptMProducts) {
    const double price = StrToFloat(p.Price);
    if (p.Category != category) {
      if (!category.empty()) expected += "Subtotal " + RptMMoney(sub) + " of " + std::to_string(subCount) + "\n";
      category = p.Category;
      expected += "Category " + U8(category) + "\n";
      sub = 0;
      subCount = 0;
    }
    expected += U8(p.Name) + ": " + RptMMoney(price) + "\n";
    sub += price;
    ++subCount;
    total += price;
    max = std::max(max, price);
    ++count;
  }
  expected += "Subtotal " + RptMMoney(sub) + " of " + std::to_string(subCount) + "\n";
  const std::string grand = "Total " + RptMMoney(total) + " price count " + std::to_string(count) + " name count " +
                            std::to_string(count) + " max " + RptMMoney(max) + "\n";
  // With the group bands, and without them (the report footer alone).
  RptMRun r = RptMRunProducts(kRptMPriceList);
  EXPECT_EQ(r.Text, expected + grand);
  EXPECT_EQ(r.Messages, "");
  std::string flat;
  for (const RptMProduct& p : kRptMProducts) flat += U8(p.Name) + ": " + RptMMoney(StrToFloat(p.Price)) + "\n";
  r = RptMRunProducts(R"({"paras": [
    [{"field": "name"}, ": ", {"field": "price", "switches": " \\* mask:0.00"}],
    ["Total ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}, " price count ", {"field": "=Products.price|count", "switches": " \\* mask:0"},
     " name count ", {"field": "=Products.name|count", "switches": " \\* mask:0"}, " max ", {"field": "=Products.price|max", "switches": " \\* mask:0.00"}]
  ], "bands": [
    {"lines": ["-band", "name: Products", "dataset: Products"], "start": 0, "end": 0},
    {"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 1, "end": 1}]})");
  EXPECT_EQ(r.Text, flat + grand);
  EXPECT_EQ(r.Messages, "");
}

// Two group levels: when the outer group changes the inner one starts
// afresh even if its own value stays, and each footer prints its own
// group's total.
TEST(RptMistakes, NestedGroupsEachTotalTheirOwnGroup) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  std::string expected;
  std::u16string category;
  std::string dear;
  double outer = 0, inner = 0, all = 0;
  for (size_t i = 0; i < std::size(kRptMProducts); ++i) {
    const RptMProduct& p = kRptMProducts[i];
    const double price = StrToFloat(p.Price);
    const std::string kind = price > 2 ? "TRUE" : "FALSE";
    const bool outerChange = i == 0 || p.Category != category;
    if (i > 0 && (outerChange || kind != dear)) expected += "KF " + RptMMoney(inner) + "\n";
    if (i > 0 && outerChange) expected += "GF " + RptMMoney(outer) + "\n";
    if (outerChange) {
      expected += "G " + U8(p.Category) + "\n";
      outer = 0;
    }
    if (outerChange || kind != dear) {
      expected += "K " + kind + "\n";
      inner = 0;
    }
    category = p.Category;
    dear = kind;
    expected += U8(p.Name) + " " + RptMMoney(price) + "\n";
    outer += price;
    inner += price;
    all += price;
  }
  expected += "KF " + RptMMoney(inner) + "\nGF " + RptMMoney(outer) + "\nRF " + RptMMoney(all) + "\n";
  const RptMRun r = RptMRunProducts(R"({"paras": [
    ["G ", {"field": "category"}], ["K ", {"field": "=price>2"}],
    [{"field": "name"}, " ", {"field": "price", "switches": " \\* mask:0.00"}],
    ["KF ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}],
    ["GF ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}],
    ["RF ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}]
  ], "bands": [
    {"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 0, "end": 0},
    {"lines": ["-band", "name: ByPrice", "type: groupheader", "condition: =price>2"], "start": 1, "end": 1},
    {"lines": ["-band", "name: Products", "dataset: Products"], "start": 2, "end": 2},
    {"lines": ["-band", "name: PriceEnd", "type: groupfooter"], "start": 3, "end": 3},
    {"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 4, "end": 4},
    {"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 5, "end": 5}]})");
  EXPECT_EQ(r.Text, expected);
  EXPECT_EQ(r.Messages, "");
}

// Each mistake refuses the report with an error naming the bands and
// where they start.
TEST(RptMistakes, OverlappingAndUnendedBandsAreNamed) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string paras = R"("paras": [["Price list"], ["Category ", {"field": "category"}],
    [{"field": "name"}, ": ", {"field": "price"}], ["Subtotal ", {"field": "=Products.price|sum"}], ["Total ", {"field": "=Products.price|sum"}]])";
  const std::string head = R"({"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 1)";
  const std::string detail = R"({"lines": ["-band", "name: Products", "dataset: Products"], "start": 2)";
  const std::string foot = R"({"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 3)";
  const std::string total = R"({"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 4)";
  struct {
    std::string Bands;
    std::string Message;
  } cases[] = {
      // The detail band's comment also covers the subtotal paragraph.
      {head + ", \"end\": 1}," + detail + ", \"end\": 3}," + foot + ", \"end\": 3}," + total + ", \"end\": 4}",
       "The range of band \"CategoryEnd\" (paragraph 4 \"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\") lies inside the "
       "range of band \"Products\" (from paragraph 3 \"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\" to paragraph 4 "
       "\"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\"), which is not its parent: band \"Products\" would print that "
       "text with every record; end its comment before the other band starts\n"},
      // Two ranges that cross.
      {head + ", \"end\": 2}," + detail + ", \"end\": 3}," + total + ", \"end\": 4}",
       "The ranges of band \"ByCategory\" and band \"Products\" overlap (from paragraph 2 \"Category "
       "\xC2\xAB" "category\xC2\xBB\" to paragraph 3 \"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\"; from paragraph 3 "
       "\"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\" to paragraph 4 \"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\"): "
       "a band's comment must hold another band whole or end before it starts\n"},
      // Comments whose range never ends: the report footer, the group
      // footer, the detail band.
      {head + ", \"end\": 1}," + detail + ", \"end\": 2}," + foot + ", \"end\": 3}," + total + "}",
       "Band \"Totals\" never ends: its comment starts in paragraph 5 \"Total \xC2\xAB=Products.price|sum\xC2\xBB\" but "
       "its range has no end; select the band's whole text and comment on it again\n"},
      {head + ", \"end\": 1}," + detail + ", \"end\": 2}," + foot + "}," + total + ", \"end\": 4}",
       "Band \"CategoryEnd\" never ends: its comment starts in paragraph 4 \"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\" "
       "but its range has no end; select the band's whole text and comment on it again\n"},
      {head + ", \"end\": 1}," + detail + "}," + foot + ", \"end\": 3}",
       "Band \"Products\" never ends: its comment starts in paragraph 3 \"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\" "
       "but its range has no end; select the band's whole text and comment on it again\n"},
      // A comment whose start and end stand at one point marks no text.
      {head + ", \"end\": 1}," + R"({"lines": ["-band", "name: Products", "dataset: Products"], "point": 2})",
       "Band \"Products\" marks no text: the start and the end of its comment stand at one point in paragraph 3 "
       "\"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\"; select the band's whole text and comment on it again\n"},
      // A band of two paragraphs inside another band: both of its
      // paragraphs are named.
      {R"({"lines": ["-band", "name: All", "dataset: Products"], "start": 0, "end": 4},)" + foot + ", \"end\": 4}",
       "The range of band \"CategoryEnd\" (from paragraph 4 \"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\" to "
       "paragraph 5 \"Total \xC2\xAB=Products.price|sum\xC2\xBB\") lies inside the range of band \"All\" (from "
       "paragraph 1 \"Price list\" to paragraph 5 \"Total \xC2\xAB=Products.price|sum\xC2\xBB\"), which is not its "
       "parent: band \"All\" would print that text with every record; end its comment before the other band starts\n"},
  };
  for (const auto& c : cases) {
    const RptMRun r = RptMRunProducts("{" + paras + ", \"bands\": [" + c.Bands + "]}");
    EXPECT_EQ(r.Text, "refused") << c.Bands;
    EXPECT_EQ(r.Messages, c.Message) << c.Bands;
  }
}

// A group footer that no group header opens never prints: each is named.
TEST(RptMistakes, GroupFootersThatNeverPrintAreNamed) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string paras = R"("paras": [["Early end"], [{"field": "name"}], ["End ", {"field": "=Products.price|count", "switches": " \\* mask:0"}]])";
  struct {
    std::string Bands;
    std::string Message;
  } cases[] = {
      {R"({"lines": ["-band", "name: Products", "dataset: Products"], "start": 1, "end": 1},
          {"lines": ["-band", "name: End", "type: groupfooter"], "start": 2, "end": 2})",
       "The group footer band \"End\" of band \"Products\" has no group header to end and never prints: put a group "
       "header with a condition (\"type: groupheader\", \"condition: =field\") before the band\n"},
      {R"({"lines": ["-band", "name: Early", "type: groupfooter"], "start": 0, "end": 0},
          {"lines": ["-band", "name: Products", "dataset: Products"], "start": 1, "end": 1})",
       "The group footer band \"Early\" comes before every band with a data set and never prints: place it after the "
       "band it closes\n"},
  };
  for (const auto& c : cases) {
    const RptMRun r = RptMRunProducts("{" + paras + ", \"bands\": [" + c.Bands + "]}");
    EXPECT_EQ(r.Text, "Green\nBlack\nMug\nBowl\nWhite\nBrown\n") << c.Bands;
    EXPECT_EQ(r.Messages, c.Message) << c.Bands;
  }
}

// A group footer's fields and formulas show its own group's last record
// (the last one the band printed, where its expression leaves records
// out), at every change of a group and at the end; group values that
// differ in case only are different groups, as they print.
TEST(RptMistakes, FootersShowTheirOwnGroupAndCaseMakesAGroup) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string footer = R"(["End ", {"field": "category"}, " ", {"field": "name"}, " ", {"field": "=name"}])";
  auto products = [&](const std::string& ABandLines) {
    return R"({"paras": [["Category ", {"field": "category"}], [{"field": "name"}], )" + footer + R"(],
      "bands": [{"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 0, "end": 0},
                {"lines": ["-band", "name: Products", "dataset: Products")" + ABandLines + R"(], "start": 1, "end": 1},
                {"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 2, "end": 2}]})";
  };
  // Two levels: the inner footer closes at each change of either.
  const std::string nested = R"({"paras": [["C ", {"field": "category"}], ["P ", {"field": "=price>2"}], [{"field": "name"}],
      ["PE ", {"field": "name"}], ["CE ", {"field": "category"}, " ", {"field": "name"}]],
    "bands": [{"lines": ["-band", "type: groupheader", "condition: =category"], "start": 0, "end": 0},
              {"lines": ["-band", "type: groupheader", "condition: =price>2"], "start": 1, "end": 1},
              {"lines": ["-band", "name: Products", "dataset: Products"], "start": 2, "end": 2},
              {"lines": ["-band", "type: groupfooter"], "start": 3, "end": 3},
              {"lines": ["-band", "type: groupfooter"], "start": 4, "end": 4}]})";
  // The issue's groups: a condition over two fields, values in three cases.
  const std::string cased = R"({"paras": [["G ", {"field": "region"}, "-", {"field": "category"}], [{"field": "name"}],
      ["E ", {"field": "name"}]],
    "bands": [{"lines": ["-band", "type: groupheader", "condition: =region&\"-\"&category"], "start": 0, "end": 0},
              {"lines": ["-band", "name: Sites", "dataset: Sites"], "start": 1, "end": 1},
              {"lines": ["-band", "type: groupfooter"], "start": 2, "end": 2}]})";
  struct {
    std::string Template;
    std::string Text;
  } cases[] = {
      {products(""),
       "Category Tea\nGreen\nBlack\nEnd Tea Black Black\nCategory Cups\nMug\nBowl\nEnd Cups Bowl Bowl\n"
       "Category Sugar\nWhite\nBrown\nEnd Sugar Brown Brown\n"},
      {products(R"(, "expression: =price>1.55")"),
       "Category Tea\nBlack\nEnd Tea Black Black\nCategory Cups\nMug\nBowl\nEnd Cups Bowl Bowl\n"
       "Category Sugar\nWhite\nEnd Sugar White White\n"},
      {nested,
       "C Tea\nP FALSE\nGreen\nPE Green\nP TRUE\nBlack\nPE Black\nCE Tea Black\nC Cups\nP TRUE\nMug\nBowl\n"
       "PE Bowl\nCE Cups Bowl\nC Sugar\nP FALSE\nWhite\nBrown\nPE Brown\nCE Sugar Brown\n"},
      {cased,
       "G North-b\none\nE one\nG north-b\ntwo\nE two\nG NORTH-b\nthree\nfour\nE four\nG South-b\nfive\nE five\n"},
  };
  std::vector<std::string> templates;
  for (const auto& c : cases) templates.push_back(c.Template);
  const std::vector<RptMRun> runs = RptMRunAll(templates, [&](size_t AIndex, TClientDataSet& ADs) {
    if (AIndex + 1 < std::size(cases)) return RptMFillProducts(ADs);
    ADs.SetName(u"Sites");
    for (const char16_t* f : {u"region", u"category", u"name"}) ADs.AddFieldDef(f, ftString, 20);
    ADs.CreateDataSet();
    for (auto [region, name] : {std::pair{u"North", u"one"}, std::pair{u"north", u"two"}, std::pair{u"NORTH", u"three"},
                                std::pair{u"NORTH", u"four"}, std::pair{u"South", u"five"}}) {
      ADs.Append();
      ADs.FieldByName(u"region")->SetAsString(region);
      ADs.FieldByName(u"category")->SetAsString(u"b");
      ADs.FieldByName(u"name")->SetAsString(name);
      ADs.Post();
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(runs[i].Text, cases[i].Text) << cases[i].Template;
    EXPECT_EQ(runs[i].Messages, "") << cases[i].Template;
  }
}

// Formula and switch mistakes say in words what is wrong and where; the
// forms a user writes that can be read are read.
TEST(RptMistakes, MessagesSayWhatIsWrongInWhichFieldAndBand) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string band = R"(, "bands": [{"lines": ["-band", "name: List", "dataset: Products"], "start": 0, "end": 0}]})";
  struct {
    std::string Paragraph;
    std::string Text;  // "refused" when the report does not run
    std::string Message;
    bool PriceText = false;
    const char16_t* OddPrice = nullptr;
  } cases[] = {
      {R"([{"field": "=Products.price|sum*(2"}])", "refused",
       "Error in formula: \"Products.price|sum*(2\" in field \"=Products.price|sum*(2\" in band \"List\": a \"(\" is not "
       "closed by \")\"\n"},
      {R"([{"code": " MERGEFIELD =IF(category='Tea','Dear Ms','Dear Mr') "}])", "refused",
       "Error in formula: \"IF(category='Tea','Dear Ms','Dear Mr')\" in field \"=IF(category='Tea','Dear Ms','Dear "
       "Mr')\" in band \"List\": a text in single quotes is read as a sheet name: write texts in double quotes, as in "
       "IF(gender=\"f\",\"Dear Ms\",\"Dear Mr\")\n"},
      // Word's escaped quotes inside a quoted field code.
      {R"([{"code": " MERGEFIELD \"=IF(category=\\\"Tea\\\",\\\"Dear Ms\\\",\\\"Dear Mr\\\")\" "}])",
       "Dear Ms\nDear Ms\nDear Mr\nDear Mr\nDear Mr\nDear Mr\n", ""},
      {R"([{"field": "name", "switches": " \\* bold:true"}])", "Green\nBlack\nMug\nBowl\nWhite\nBrown\n", ""},
      {R"([{"field": "name", "switches": " \\* bold:yes"}])", "Green\nBlack\nMug\nBowl\nWhite\nBrown\n",
       "Unknown name \"yes\" in Formula \"yes\" of switch \"\\* bold:yes\" of field \"name\" in band \"List\": it names no "
       "field of the band's data set, no data set and no band\n"},
      {R"([{"field": "price", "switches": " \\* mask:0.00.0#@;;;"}])", "",
       "The mask \"0.00.0#@;;;\" of field \"price\" in band \"List\" is no number mask (two decimal points in one "
       "section): numbers print unformatted or wrong; write a mask such as \"0.00\", \"#,##0.00\" or \"0%\"\n"},
      {R"([{"field": "price", "switches": " \\* mask:0.00"}])", "n/a\n2.30\n4.50\n4.28\n1.60\n1.50\n",
       "Field \"price\" in band \"List\" has the number mask \"0.00\" but its value \"n/a\" is text, printed as it "
       "stands: give the data set a number field \"price\" (with \".\" as decimal point), or drop the mask\n",
       true, u"n/a"},
      {R"([{"field": "price", "switches": " \\* mask:0.00"}])", "12,50\n2.30\n4.50\n4.28\n1.60\n1.50\n",
       "Field \"price\" in band \"List\" has the number mask \"0.00\" but its value \"12,50\" is text, printed as it "
       "stands: give the data set a number field \"price\" (with \".\" as decimal point), or drop the mask\n",
       true, u"12,50"},
      // A total of a field the band does not print, and one whose
      // aggregate has no such name.
      {R"([{"field": "name"}, " ", {"field": "=List.price|sum"}])",
       "Green 0.00\nBlack 0.00\nMug 0.00\nBowl 0.00\nWhite 0.00\nBrown 0.00\n",
       "The total \"List.price|sum\" in Formula \"List.price|sum\" of field \"=List.price|sum\" in band \"List\" reads "
       "nothing, so it is 0: band \"List\" prints no field \"price\"; put the field price into band \"List\", or name "
       "the band that prints it\n"},
      {R"([{"field": "price"}, " ", {"field": "=List.price|total"}])",
       "1.25 0.00\n2.3 0.00\n4.5 0.00\n4.28 0.00\n1.6 0.00\n1.5 0.00\n",
       "The total \"List.price|total\" in Formula \"List.price|total\" of field \"=List.price|total\" in band \"List\" "
       "reads nothing, so it is 0: \"total\" is no total; write List.price|sum (or |count, |min, |max, |average)\n"},
      {R"J([{"field": "=frobnicate(1)"}])J", "0.00\n0.00\n0.00\n0.00\n0.00\n0.00\n",
       "Unknown name \"frobnicate\" in Formula \"frobnicate(1)\" of field \"=frobnicate(1)\" in band \"List\": no "
       "report function and no function of the host has that name\n"},
      // The name before a total's field: the band's, or its data set's.
      {R"([{"field": "price"}, " ", {"field": "=Products.price|count", "switches": " \\* mask:0"}])",
       "1.25 1\n2.3 1\n4.5 1\n4.28 1\n1.6 1\n1.5 1\n", ""},
      {R"([{"field": "price"}, " ", {"field": "=Goods.price|count"}])",
       "1.25 0.00\n2.3 0.00\n4.5 0.00\n4.28 0.00\n1.6 0.00\n1.5 0.00\n",
       "The total \"Goods.price|count\" in Formula \"Goods.price|count\" of field \"=Goods.price|count\" in band \"List\" "
       "reads nothing, so it is 0: no band is named \"Goods\" and no band prints a data set of that name; write the "
       "name of the band that prints price\n"},
  };
  for (const auto& c : cases) {
    const RptMRun r = RptMRunProducts(R"({"paras": [)" + c.Paragraph + "]" + band, c.PriceText, c.OddPrice);
    if (!c.Text.empty()) EXPECT_EQ(r.Text, c.Text) << c.Paragraph;
    EXPECT_EQ(r.Messages, c.Message) << c.Paragraph;
  }
}


// ---- Groups at every depth, missing values, totals of text --------------------------

// A sale in memory: its group values (region, city, team, desk: outermost
// first), its representative and its amount in cents; either may be
// missing.
struct RptMSale {
  std::vector<std::string> Groups;
  std::optional<std::string> Rep;
  std::optional<long> Cents;
};

const char* const kRptMLevels[] = {"region", "city", "team", "desk"};

// Hundredths as the mask "0.00" prints them.
std::string RptMHundredths(long AValue) {
  const long a = AValue < 0 ? -AValue : AValue;
  return std::string(AValue < 0 ? "-" : "") + std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") +
         std::to_string(a % 100);
}

// The totals a footer prints, summed here: the values of the amount
// (missing ones are none) and of the representative.
struct RptMSaleTotals {
  long Sum = 0, Min = 0, Max = 0;
  int Count = 0, Reps = 0;
  void Add(const RptMSale& ASale) {
    if (ASale.Rep) ++Reps;
    if (!ASale.Cents) return;
    const long v = *ASale.Cents;
    Min = Count ? std::min(Min, v) : v;
    Max = Count ? std::max(Max, v) : v;
    Sum += v;
    ++Count;
  }
  // Sum, count, average (rounded half away from zero, as the mask does),
  // minimum, maximum, count of representatives; without a value the
  // average, minimum and maximum print nothing.
  std::string Text() const {
    if (!Count) return RptMHundredths(Sum) + " 0    " + std::to_string(Reps);
    const long a = Sum < 0 ? -Sum : Sum;
    const long avg = (2 * a + Count) / (2 * long(Count)) * (Sum < 0 ? -1 : 1);
    return RptMHundredths(Sum) + " " + std::to_string(Count) + " " + RptMHundredths(avg) + " " + RptMHundredths(Min) +
           " " + RptMHundredths(Max) + " " + std::to_string(Reps);
  }
};

// A report over sales grouped ADepth levels deep (a header per level, the
// first the outermost), footers for the AFooters outermost levels and,
// when AReportFooter, a report footer. Every footer prints the totals of
// RptMSaleTotals, then ATextTotal ("=Sales.rep|sum" …) when given.
struct RptMGroupReport {
  int Depth = 0, Footers = 0;
  bool ReportFooter = true;
  std::string TextTotal;
  bool IntegerAmount = false;
  std::vector<RptMSale> Sales;

  std::string Template() const {
    std::string paras, bands;
    int n = 0;
    auto add = [&](const std::string& APara, const std::string& ALines) {
      paras += (n ? ", " : "") + APara;
      bands += std::string(n ? ", " : "") + "{\"lines\": [\"-band\", " + ALines + "], \"start\": " + std::to_string(n) +
               ", \"end\": " + std::to_string(n) + "}";
      ++n;
    };
    for (int k = 1; k <= Depth; ++k) {
      const std::string g = kRptMLevels[k - 1];
      add("[\"H" + std::to_string(k) + " \", {\"field\": \"" + g + "\"}]",
          "\"name: Head" + std::to_string(k) + "\", \"type: groupheader\", \"condition: =" + g + "\"");
    }
    add(R"([{"field": "rep"}, " ", {"field": "amount", "switches": " \\* mask:0.00"}])",
        R"("name: Sales", "dataset: Sales")");
    const std::string totals =
        R"({"field": "=Sales.amount|sum", "switches": " \\* mask:0.00"}, " ", {"field": "=Sales.amount|count", "switches": " \\* mask:0"}, " ", )"
        R"({"field": "=Sales.amount|average", "switches": " \\* mask:0.00"}, " ", {"field": "=Sales.amount|min", "switches": " \\* mask:0.00"}, " ", )"
        R"({"field": "=Sales.amount|max", "switches": " \\* mask:0.00"}, " ", {"field": "=Sales.rep|count", "switches": " \\* mask:0"})" +
        (TextTotal.empty() ? std::string() : R"(, " ", {"field": ")" + TextTotal + R"(", "switches": " \\* mask:0.00"})");
    // The first footer pairs with the last header that has one.
    for (int k = Footers; k >= 1; --k)
      add("[\"F" + std::to_string(k) + " \", " + totals + "]",
          "\"name: End" + std::to_string(k) + "\", \"type: groupfooter\"");
    if (ReportFooter) add("[\"RF \", " + totals + "]", R"("name: Totals", "type: reportfooter")");
    return "{\"paras\": [" + paras + "], \"bands\": [" + bands + "]}";
  }

  void Fill(TClientDataSet& ADs) const {
    ADs.SetName(u"Sales");
    for (int k = 1; k <= Depth; ++k) ADs.AddFieldDef(U16(kRptMLevels[k - 1]), ftString, 10);
    ADs.AddFieldDef(u"rep", ftString, 10);
    ADs.AddFieldDef(u"amount", IntegerAmount ? ftInteger : ftFloat, 0);
    ADs.CreateDataSet();
    for (const RptMSale& s : Sales) {
      ADs.Append();
      for (int k = 1; k <= Depth; ++k) ADs.FieldByName(U16(kRptMLevels[k - 1]))->SetAsString(U16(s.Groups[size_t(k - 1)]));
      if (s.Rep) ADs.FieldByName(u"rep")->SetAsString(U16(*s.Rep));
      if (s.Cents)
        ADs.FieldByName(u"amount")->SetAsString(U16(IntegerAmount ? std::to_string(*s.Cents / 100) : RptMHundredths(*s.Cents)));
      ADs.Post();
    }
  }

  // The output computed by hand: a change of a level closes the groups
  // from the innermost out to that level, then opens them again from it
  // in. AFirstTotal gets the band that prints totals first ("" if none),
  // AMessages the warnings of averages, minimums and maximums that had no
  // value to show (once per total and band).
  std::string Expected(std::string* AFirstTotal = nullptr, std::string* AMessages = nullptr) const {
    std::string out, first, messages;
    std::vector<RptMSaleTotals> open(static_cast<size_t>(Depth));
    RptMSaleTotals all;
    std::vector<std::string> warned;
    auto noValue = [&](const std::string& ABand, const RptMSaleTotals& T) {
      if (T.Count) return;
      for (const char* agg : {"average", "min", "max"}) {
        if (std::find(warned.begin(), warned.end(), ABand + agg) != warned.end()) continue;
        warned.push_back(ABand + agg);
        const std::string total = std::string("Sales.amount|") + agg;
        messages += "The total \"" + total + "\" in Formula \"" + total + "\" of field \"=" + total + "\" in band \"" +
                    ABand + "\" prints nothing where the records it covers hold no value of the field \"amount\" of "
                    "band \"Sales\" (all missing, or no record): with no value there is no " +
                    (agg == std::string("average") ? "average" : agg == std::string("min") ? "minimum" : "maximum") +
                    " to print\n";
      }
    };
    auto textTotal = [this](const RptMSaleTotals& T) {
      if (TextTotal.empty()) return std::string();
      return " " + (TextTotal.substr(TextTotal.size() - 5) == "count" ? std::to_string(T.Reps) + ".00" : std::string("0.00"));
    };
    auto footer = [&](int k) {
      if (k >= Footers) return;
      if (first.empty()) first = "End" + std::to_string(k + 1);
      out += "F" + std::to_string(k + 1) + " " + open[size_t(k)].Text() + textTotal(open[size_t(k)]) + "\n";
      noValue("End" + std::to_string(k + 1), open[size_t(k)]);
    };
    for (size_t i = 0; i < Sales.size(); ++i) {
      const RptMSale& s = Sales[i];
      int c = 0;
      while (c < Depth && i > 0 && s.Groups[size_t(c)] == Sales[i - 1].Groups[size_t(c)]) ++c;
      if (i > 0)
        for (int k = Depth - 1; k >= c; --k) footer(k);
      for (int k = c; k < Depth; ++k) {
        out += "H" + std::to_string(k + 1) + " " + s.Groups[size_t(k)] + "\n";
        open[size_t(k)] = RptMSaleTotals();
      }
      out += s.Rep.value_or("") + " " + (s.Cents ? RptMHundredths(*s.Cents) : std::string()) + "\n";
      for (RptMSaleTotals& t : open) t.Add(s);
      all.Add(s);
    }
    if (!Sales.empty())
      for (int k = Depth - 1; k >= 0; --k) footer(k);
    if (ReportFooter) {
      if (first.empty()) first = "Totals";
      out += "RF " + all.Text() + textTotal(all) + "\n";
      noValue("Totals", all);
    }
    if (AFirstTotal) *AFirstTotal = first;
    if (AMessages) *AMessages = messages;
    return out;
  }
};

std::vector<RptMRun> RptMRunGroupReports(const std::vector<RptMGroupReport>& AReports) {
  std::vector<std::string> templates;
  for (const RptMGroupReport& r : AReports) templates.push_back(r.Template());
  return RptMRunAll(templates, [&AReports](size_t AIndex, TClientDataSet& ADs) { AReports[AIndex].Fill(ADs); });
}

// Each report prints exactly the totals computed by hand, and says
// nothing but which averages, minimums and maximums had no value.
void RptMExpectHandTotals(const std::vector<RptMGroupReport>& ACases) {
  const std::vector<RptMRun> runs = RptMRunGroupReports(ACases);
  for (size_t i = 0; i < ACases.size(); ++i) {
    std::string messages;
    EXPECT_EQ(runs[i].Text, ACases[i].Expected(nullptr, &messages)) << "case " << i << ":\n" << ACases[i].Template();
    EXPECT_EQ(runs[i].Messages, messages) << "case " << i;
  }
}

// Groups 1 to 4 levels deep whose records walk through every pattern of
// levels that change from one record to the next (none too): footers
// close innermost first, each with its own group's totals; with fewer
// footers than headers too.
TEST(RptMistakes, GroupFootersCloseInnermostFirstForEveryPatternOfChanges) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  std::vector<RptMGroupReport> cases;
  for (int depth = 1; depth <= 4; ++depth)
    for (int footers : {depth, depth - 1}) {
      if (footers == 0 || (footers < depth && depth < 3)) continue;
      RptMGroupReport c;
      c.Depth = depth;
      c.Footers = footers;
      std::vector<std::string> groups(size_t(depth), "a");
      for (unsigned pattern = 0; pattern <= (1u << depth); ++pattern) {
        if (pattern > 0)
          for (int k = 0; k < depth; ++k)
            if ((pattern - 1) & (1u << k)) groups[size_t(k)] = groups[size_t(k)] == "a" ? "b" : "a";
        c.Sales.push_back({groups, "r" + std::to_string(pattern % 10), long(100 + 37 * pattern)});
      }
      cases.push_back(c);
    }
  // The issue's three levels Region, City, Rep: the outer one changes.
  RptMGroupReport region;
  region.Depth = region.Footers = 3;
  region.Sales = {{{"N", "B", "C"}, "r", 100}, {{"S", "B", "C"}, "r", 200}};
  cases.push_back(region);
  RptMExpectHandTotals(cases);
}

// A missing value is no value: sum, count, average, minimum and maximum
// skip it, in group footers and the report footer alike; a count of a
// text field counts the records that have one.
TEST(RptMistakes, MissingValuesAreNoValuesInAnyTotal) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::optional<long> none;
  const std::optional<std::string> nobody;
  auto sale = [](const char* AGroup, std::optional<std::string> ARep, std::optional<long> ACents) {
    return RptMSale{{AGroup, "k"}, ARep, ACents};
  };
  struct {
    int Depth;
    bool Integer;
    std::vector<RptMSale> Sales;
  } table[] = {
      // The issue's 10, missing, 20, missing, 30.
      {0, false, {sale("a", "r", 1000), sale("a", "r", none), sale("a", "r", 2000), sale("a", "r", none), sale("a", "r", 3000)}},
      // Missing first and last; only negative values; none at all.
      {0, false, {sale("a", "r", none), sale("a", "r", 505), sale("a", "r", none)}},
      {0, false, {sale("a", "r", none), sale("a", "r", -300), sale("a", "r", -100)}},
      {0, false, {sale("a", "r", none), sale("a", "r", none)}},
      // A group whose values are all missing, between groups with values.
      {1, false, {sale("a", "r", 1000), sale("a", "r", none), sale("b", "r", none), sale("b", "r", none), sale("c", "r", 700)}},
      {2, false, {sale("a", "r", none), sale("a", "r", 250), sale("b", "r", 125), sale("b", "r", none)}},
      // Representatives missing: their count counts the others.
      {1, false, {sale("a", nobody, 100), sale("a", "y", none), sale("b", nobody, none)}},
      // An integer field.
      {1, true, {sale("a", "r", 700), sale("a", "r", none), sale("b", "r", none), sale("b", "r", 200)}},
  };
  std::vector<RptMGroupReport> cases;
  for (const auto& row : table) {
    RptMGroupReport c;
    c.Depth = c.Footers = row.Depth;
    c.IntegerAmount = row.Integer;
    c.Sales = row.Sales;
    for (RptMSale& s : c.Sales) s.Groups.resize(size_t(row.Depth));
    cases.push_back(c);
  }
  RptMExpectHandTotals(cases);
}

// A sum, average, minimum or maximum of a text field reads no number: it
// prints 0 and is named once, with the field, its band and what to write;
// a count of it counts its values and says nothing.
TEST(RptMistakes, TotalsOfATextFieldAreNamed) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::vector<RptMSale> sales = {{{"a"}, "x", 100}, {{"a"}, std::nullopt, 200}, {{"b"}, "z", 300}};
  struct {
    const char* Total;
    int Depth;  // 0: the report footer reads it first, 1: a group footer
  } table[] = {{"=Sales.rep|sum", 0}, {"=Sales.rep|average", 1}, {"=Sales.rep|min", 0}, {"=Sales.rep|max", 1},
               {"=Sales.rep|Sum", 1}, {"=Sales.rep|count", 1}, {"=Sales.rep|count", 0}};
  std::vector<RptMGroupReport> cases;
  for (const auto& row : table) {
    RptMGroupReport c;
    c.Depth = c.Footers = row.Depth;
    c.TextTotal = row.Total;
    c.Sales = sales;
    for (RptMSale& s : c.Sales) s.Groups.resize(size_t(row.Depth));
    cases.push_back(c);
  }
  const std::vector<RptMRun> runs = RptMRunGroupReports(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string band;
    EXPECT_EQ(runs[i].Text, cases[i].Expected(&band)) << "case " << i;
    const std::string total = cases[i].TextTotal.substr(1), agg = total.substr(total.find('|') + 1);
    const std::string message =
        agg == "count" ? ""
                       : "The total \"" + total + "\" in Formula \"" + total + "\" of field \"=" + total +
                             "\" in band \"" + band + "\" is 0: the field \"rep\" of band \"Sales\" holds text, and " +
                             agg + " reads numbers only; give the data set a number field \"rep\", or write "
                                   "Sales.rep|count to count its values\n";
    EXPECT_EQ(runs[i].Messages, message) << "case " << i;
  }
}

// A band comment whose end the template keeps but whose start it lost
// refuses the report with an error naming the band and the paragraph
// where the comment ends; any other comment so cut is no matter to the
// report. The document itself keeps no trace of such a comment.
TEST(RptMistakes, BandsWithoutAStartAreNamed) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string paras = R"("paras": [["Price list"], ["Category ", {"field": "category"}],
    [{"field": "name"}, ": ", {"field": "price", "switches": " \\* mask:0.00"}], ["Subtotal ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}],
    ["Total ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}]])";
  const std::string head = R"({"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 1, "end": 1})";
  const std::string detail = R"({"lines": ["-band", "name: Products", "dataset: Products"], "start": 2, "end": 2})";
  const std::string foot = R"({"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 3, "end": 3})";
  const std::string total = R"({"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 4, "end": 4})";
  auto noStart = [](std::string ABand) { return ABand.replace(ABand.find(R"("start": )"), 12, ""); };
  const std::string fix = "but its range has no start; select the band's whole text and comment on it again\n";
  struct {
    std::string Bands;
    std::string Text;
    std::string Message;
  } cases[] = {
      {head + "," + noStart(detail) + "," + foot + "," + total, "refused",
       "Band \"Products\" has no start: its comment ends in paragraph 3 \"\xC2\xAB" "name\xC2\xBB: \xC2\xAB" "price\xC2\xBB\" " + fix},
      {head + "," + detail + "," + noStart(foot) + "," + total, "refused",
       "Band \"CategoryEnd\" has no start: its comment ends in paragraph 4 \"Subtotal \xC2\xAB=Products.price|sum\xC2\xBB\" " + fix},
      {head + "," + detail + "," + foot + "," + noStart(total), "refused",
       "Band \"Totals\" has no start: its comment ends in paragraph 5 \"Total \xC2\xAB=Products.price|sum\xC2\xBB\" " + fix},
      {noStart(R"({"lines": ["-Band", "type: reportfooter"], "start": 4, "end": 4})") + "," + detail, "refused",
       "A band has no start: its comment ends in paragraph 5 \"Total \xC2\xAB=Products.price|sum\xC2\xBB\" " + fix},
      // A comment that declares no band.
      {detail + "," + noStart(R"({"lines": ["check the prices"], "start": 4, "end": 4})"),
       "Green: 1.25\nBlack: 2.30\nMug: 4.50\nBowl: 4.28\nWhite: 1.60\nBrown: 1.50\n", ""},
  };
  std::vector<std::string> templates;
  for (const auto& c : cases) templates.push_back("{" + paras + ", \"bands\": [" + c.Bands + "]}");
  const std::vector<RptMRun> runs =
      RptMRunAll(templates, [](size_t, TClientDataSet& ADs) { RptMFillProducts(ADs); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(runs[i].Text, cases[i].Text) << cases[i].Bands;
    EXPECT_EQ(runs[i].Messages, cases[i].Message) << cases[i].Bands;
  }
  // Read as a document: no comment, and none in its DOCX save.
  const std::vector<std::string> paths = RptMMakeTemplates({templates[0]});
  ASSERT_EQ(paths.size(), 1u);
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TFileStream in(U16(paths[0]), fmOpenRead | fmShareDenyNone);
  TQELReadDOCX(&doc).LoadFromStream(in);
  EXPECT_EQ(doc.GetComments()->Count(), 3);
  ASSERT_EQ(doc.GetComments()->FLoneEnds.size(), 1u);
  TMemoryStream out;
  TQELWriteDOCX(&doc).SaveToStream(out);
  out.SetPosition(0);
  TQELLogDocEditor back(aldtMain, &errors, nullptr);
  TQELReadDOCX(&back).LoadFromStream(out);
  EXPECT_EQ(back.GetComments()->Count(), 3);
  EXPECT_TRUE(back.GetComments()->FLoneEnds.empty());
  EXPECT_EQ(U8(back.GetLogParas()->GetPlainText()), U8(doc.GetLogParas()->GetPlainText()));
  EXPECT_EQ(errors.GetCount(), 0);
}

// ---- Sweep: random report templates with random user mistakes ----------------------

// One random template over random products, its hand-calculated output and,
// when it carries a mistake, a text the report's messages must hold.
struct RptMCase {
  std::string Template;
  std::string Expected;
  std::string Mistake;  // empty: no mistake, output and messages exact
  bool PriceText = false;
  std::vector<std::pair<std::string, int>> Rows;  // category and kind ("A/x"), price in cents
};

struct RptMRng {
  uint64_t S;
  uint32_t Next() {
    S = S * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(S >> 33);
  }
  int Below(int N) { return int(Next() % uint32_t(N)); }
};

std::string RptMCents(long ACents) { return std::to_string(ACents / 100) + "." + (ACents % 100 < 10 ? "0" : "") + std::to_string(ACents % 100); }

RptMCase RptMRandomCase(RptMRng& R) {
  RptMCase c;
  const int rows = 1 + R.Below(7);
  const char* cats[] = {"A", "B", "C"};
  const char* kinds[] = {"x", "y"};
  for (int i = 0; i < rows; ++i)
    c.Rows.push_back({std::string(cats[R.Below(3)]) + "/" + kinds[R.Below(2)], 1 + R.Below(99999)});
  const bool rh = R.Below(2), gh = R.Below(2), gf = gh && R.Below(3) > 0, rf = R.Below(3) > 0, child = R.Below(2);
  // An inner group by kind; its footer only with the outer one (footers
  // pair with headers from the outside in).
  const bool gh2 = gh && R.Below(2), gf2 = gh2 && gf && R.Below(2);
  const char* masks[] = {"0.00", "#,##0.00"};
  const std::string mask = masks[R.Below(2)];
  // Paragraphs and bands in sequence; the child band follows its parent.
  struct TBand {
    std::string Lines;
    int Para;
    std::string Name;
  };
  std::vector<std::string> paras;
  std::vector<TBand> bands;
  auto add = [&](const std::string& APara, const std::string& ALines, const std::string& AName) {
    paras.push_back(APara);
    bands.push_back({ALines, int(paras.size()) - 1, AName});
  };
  paras.push_back(R"(["Price list, outside the bands"])");
  if (rh) add(R"(["RH"])", R"("-band", "name: Head", "type: reportheader")", "Head");
  const int mistake = R.Below(14);  // 0, 8 and 13: none
  if (gh)
    add(R"(["G ", {"field": "category"}])",
        std::string(R"("-band", "name: Group", "type: groupheader", "condition: =)") +
            (mistake == 11 ? "categry" : "category") + "\"",
        "Group");
  if (gh2) add(R"(["K ", {"field": "kind"}])", R"("-band", "name: Kind", "type: groupheader", "condition: =kind")", "Kind");
  std::string priceField = "price";
  std::string priceMask = mask;
  if (mistake == 1) priceField = "pricee";
  if (mistake == 5) priceMask = "0.00.0#";
  add(R"([{"field": "name"}, " ", {"field": ")" + priceField + R"(", "switches": " \\* mask:)" + priceMask + R"( \\* bold:)" +
          (R.Below(2) ? "true" : "TRUE") + R"("}])",
      std::string(R"("-band", "name: Products", "dataset: )") + (mistake == 9 ? "Prodcts" : "Products") + "\"",
      "Products");
  if (child)
    add(R"(["C ", {"field": "=Products.price*2"}])",
        std::string(R"("-band", "name: Twice", "parentband: )") + (mistake == 10 ? "Prodcts" : "Products") + "\"",
        "Twice");
  const std::string total = mistake == 7 ? "Prodcts" : "Products";
  std::string sumFormula = "=" + total + ".price|" + (mistake == 12 ? "total" : "sum");
  if (mistake == 4) sumFormula += "*(2";
  if (gf2)
    add(R"(["KF ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}])",
        R"("-band", "name: KindEnd", "type: groupfooter")", "KindEnd");
  if (gf)
    add(R"(["GF ", {"field": ")" + sumFormula + R"("}, " ", {"field": "=Products.price|count", "switches": " \\* mask:0"}])",
        R"("-band", "name: GroupEnd", "type: groupfooter")", "GroupEnd");
  if (rf)
    add(R"(["RF ", {"field": ")" + sumFormula + R"("}, " ", {"field": "=Products.name|count", "switches": " \\* mask:0"}, " ", {"field": "=Products.price|max", "switches": " \\* mask:0.00"}])",
        R"("-band", "name: Totals", "type: reportfooter")", "Totals");
  // Mistakes in the ranges.
  std::vector<int> ends;
  for (const TBand& b : bands) ends.push_back(b.Para);
  int open = -1;
  if (mistake == 2) open = R.Below(int(bands.size()));
  if (mistake == 3 && bands.size() >= 2) {
    const int k = R.Below(int(bands.size()) - 1);
    ends[size_t(k)] = bands[size_t(k) + 1].Para;
    c.Mistake = "\"" + bands[size_t(k)].Name + "\"";
  }
  if (mistake == 6) c.PriceText = true;
  c.Template = "{\"paras\": [";
  for (size_t i = 0; i < paras.size(); ++i) c.Template += (i ? "," : "") + paras[i];
  c.Template += "], \"bands\": [";
  for (size_t i = 0; i < bands.size(); ++i) {
    c.Template += std::string(i ? "," : "") + "{\"lines\": [" + bands[i].Lines + "], \"start\": " + std::to_string(bands[i].Para);
    if (int(i) != open) c.Template += ", \"end\": " + std::to_string(ends[i]);
    c.Template += "}";
  }
  c.Template += "]}";
  switch (mistake) {
    case 1: c.Mistake = "\"pricee\""; break;
    case 2: c.Mistake = "Band \"" + bands[size_t(open)].Name + "\" never ends"; break;
    case 3: if (c.Mistake.empty()) c.Mistake = "-"; break;  // one band only: no overlap made
    case 4: if (gf || rf) c.Mistake = "\"" + total + ".price|sum*(2\" in field"; break;
    case 5: c.Mistake = "The mask \"0.00.0#\" of field \"price\" in band \"Products\""; break;
    case 6: c.Mistake = "has the number mask"; break;
    case 7: if (gf || rf) c.Mistake = "The total \"Prodcts.price|sum\""; break;
    case 9: c.Mistake = "\"Prodcts\""; break;
    case 10: if (child) c.Mistake = "\"Prodcts\""; break;
    case 11: if (gh) c.Mistake = "Unknown name \"categry\""; break;
    case 12: if (gf || rf) c.Mistake = "\"total\" is no total"; break;
    default: break;
  }
  if (c.Mistake == "-") c.Mistake.clear();
  // The hand calculation.
  std::string out;
  if (rh) out += "RH\n";
  long sub = 0, sub2 = 0, all = 0, max = 0;
  int subCount = 0, count = 0;
  std::string cat, kind;
  for (size_t i = 0; i < c.Rows.size(); ++i) {
    const std::string category = c.Rows[i].first.substr(0, 1), k = c.Rows[i].first.substr(2);
    const long cents = c.Rows[i].second;
    const bool outer = gh && (i == 0 || category != cat);
    const bool inner = gh2 && (outer || k != kind);
    if (inner && i > 0 && gf2) out += "KF " + RptMCents(sub2) + "\n";
    if (outer && i > 0 && gf) out += "GF " + RptMCents(sub) + " " + std::to_string(subCount) + "\n";
    if (outer) {
      out += "G " + category + "\n";
      sub = 0;
      subCount = 0;
    }
    if (inner) {
      out += "K " + k + "\n";
      sub2 = 0;
    }
    cat = category;
    kind = k;
    out += "n" + std::to_string(i) + " " + RptMCents(cents) + "\n";
    if (child) out += "C " + RptMCents(2L * cents) + "\n";
    sub += cents;
    sub2 += cents;
    all += cents;
    max = std::max<long>(max, cents);
    ++subCount;
    ++count;
  }
  if (gh2 && gf2) out += "KF " + RptMCents(sub2) + "\n";
  if (gh && gf) out += "GF " + RptMCents(sub) + " " + std::to_string(subCount) + "\n";
  if (rf) out += "RF " + RptMCents(all) + " " + std::to_string(count) + " " + RptMCents(max) + "\n";
  c.Expected = out;
  return c;
}

// Runs every case of the seeds; a run either prints every value the hand
// calculation gives, or names the mistake.
void RptMSweep(const std::vector<uint64_t>& ASeeds, int APerSeed) {
  std::vector<RptMCase> cases;
  for (uint64_t seed : ASeeds) {
    RptMRng r{seed * 0x9E3779B97F4A7C15ULL + 1};
    for (int i = 0; i < APerSeed; ++i) cases.push_back(RptMRandomCase(r));
  }
  std::vector<std::string> templates;
  for (const RptMCase& c : cases) templates.push_back(c.Template);
  const std::vector<RptMRun> runs = RptMRunAll(templates, [&cases](size_t AIndex, TClientDataSet& AProducts) {
    const RptMCase& c = cases[AIndex];
    AProducts.SetName(u"Products");
    AProducts.AddFieldDef(u"category", ftString, 20);
    AProducts.AddFieldDef(u"kind", ftString, 20);
    AProducts.AddFieldDef(u"name", ftString, 20);
    AProducts.AddFieldDef(u"price", c.PriceText ? ftString : ftFloat, c.PriceText ? 20 : 0);
    AProducts.CreateDataSet();
    for (size_t k = 0; k < c.Rows.size(); ++k) {
      AProducts.Append();
      AProducts.FieldByName(u"category")->SetAsString(U16(c.Rows[k].first.substr(0, 1)));
      AProducts.FieldByName(u"kind")->SetAsString(U16(c.Rows[k].first.substr(2)));
      AProducts.FieldByName(u"name")->SetAsString(U16("n" + std::to_string(k)));
      if (c.PriceText && k == 0)
        AProducts.FieldByName(u"price")->SetAsString(u"n/a");
      else
        AProducts.FieldByName(u"price")->SetAsString(U16(RptMCents(c.Rows[k].second)));
      AProducts.Post();
    }
  });
  int exact = 0, named = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const RptMCase& c = cases[i];
    const std::string& text = runs[i].Text;
    const std::string& message = runs[i].Messages;
    (text == c.Expected ? exact : named) += 1;
    if (c.Mistake.empty()) {
      EXPECT_EQ(text, c.Expected) << "case " << i << ": " << c.Template << "\n" << message;
      EXPECT_EQ(message, "") << "case " << i << ": " << c.Template;
    } else if (text != c.Expected) {
      EXPECT_NE(message.find(c.Mistake), std::string::npos)
          << "case " << i << " printed\n" << text << "instead of\n" << c.Expected << "and said\n" << message
          << "without " << c.Mistake << "\n" << c.Template;
    }
  }
  if (std::getenv("QEL_REPORT_SWEEP_SEEDS"))
    std::printf("seed %llu: %d printed the hand totals, %d named their mistake\n",
                static_cast<unsigned long long>(ASeeds.empty() ? 0 : ASeeds[0]), exact, named);
}

// The seeds of a sweep run by hand: QEL_REPORT_SWEEP_SEEDS=N runs 1..N,
// =A-B runs A..B; without it, the suite's own seeds.
std::vector<uint64_t> RptMSweepSeeds(std::vector<uint64_t> ADefault) {
  const char* env = std::getenv("QEL_REPORT_SWEEP_SEEDS");
  if (!env) return ADefault;
  unsigned long long first = 1, last = 0;
  if (std::sscanf(env, "%llu-%llu", &first, &last) != 2) {
    first = 1;
    last = std::strtoull(env, nullptr, 10);
  }
  std::vector<uint64_t> seeds;
  for (unsigned long long k = first; k <= last; ++k) seeds.push_back(k);
  return seeds;
}

// A few seeds; QEL_REPORT_SWEEP_SEEDS (see above) runs others by hand.
TEST(RptMistakes, RandomTemplatesPrintHandTotalsOrNameTheMistake) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::vector<uint64_t> seeds = RptMSweepSeeds({1, 2, 3});
  // One batch of templates per seed (each batch starts Python twice).
  for (uint64_t seed : seeds) RptMSweep({seed}, 20);
}

// ---- Sweep: groups of every depth with missing values and text totals -------------

// Groups 1 to 4 deep; between consecutive records any pattern of levels
// changes; amounts and representatives missing at random; footers for the
// outermost levels; now and then a total of the text field.
RptMGroupReport RptMRandomGroupReport(RptMRng& R) {
  RptMGroupReport c;
  c.Depth = 1 + R.Below(4);
  c.Footers = R.Below(c.Depth + 1);
  c.ReportFooter = R.Below(3) > 0;
  c.IntegerAmount = R.Below(5) == 0;
  const char* aggs[] = {"sum", "average", "min", "max", "count"};
  if (R.Below(2)) c.TextTotal = std::string("=Sales.rep|") + aggs[R.Below(5)];
  const char* values[] = {"a", "b", "c"};
  std::vector<std::string> groups;
  for (int k = 0; k < c.Depth; ++k) groups.push_back(values[R.Below(3)]);
  const int rows = 1 + R.Below(9);
  for (int i = 0; i < rows; ++i) {
    if (i > 0) {
      const unsigned pattern = unsigned(R.Below(1 << c.Depth));
      for (int k = 0; k < c.Depth; ++k)
        if (pattern & (1u << k)) groups[size_t(k)] = groups[size_t(k)] == "a" ? "b" : groups[size_t(k)] == "b" ? "c" : "a";
    }
    RptMSale s{groups, std::nullopt, std::nullopt};
    if (R.Below(4)) s.Rep = "r" + std::to_string(R.Below(10));
    if (R.Below(4)) s.Cents = c.IntegerAmount ? 100L * (1 + R.Below(999)) : long(1 + R.Below(99999));
    c.Sales.push_back(s);
  }
  return c;
}

// Every case prints the hand totals; the only messages are the ones a total
// of the text field and totals without a value must give.
void RptMGroupSweep(uint64_t ASeed, int ACount) {
  RptMRng r{ASeed * 0x2545F4914F6CDD1DULL + 7};
  std::vector<RptMGroupReport> cases;
  for (int i = 0; i < ACount; ++i) cases.push_back(RptMRandomGroupReport(r));
  const std::vector<RptMRun> runs = RptMRunGroupReports(cases);
  int failed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const RptMGroupReport& c = cases[i];
    std::string band, nothing;
    const std::string expected = c.Expected(&band, &nothing);
    // The warnings of totals without a value, then the text total's.
    std::string rest = runs[i].Messages;
    bool nothingSaid = true;
    for (size_t at = 0, end; (end = nothing.find('\n', at)) != std::string::npos; at = end + 1) {
      const size_t found = rest.find(nothing.substr(at, end + 1 - at));
      nothingSaid = nothingSaid && found != std::string::npos;
      if (found != std::string::npos) rest.erase(found, end + 1 - at);
    }
    std::string agg = c.TextTotal.empty() ? "" : c.TextTotal.substr(c.TextTotal.find('|') + 1);
    const bool warns = !agg.empty() && agg != "count" && !band.empty();
    const std::string marker = "The total \"" + c.TextTotal.substr(std::min<size_t>(1, c.TextTotal.size())) +
                               "\" in Formula";
    const bool ok = runs[i].Text == expected && nothingSaid &&
                    (warns ? rest.find(marker) == 0 &&
                                 rest.find("in band \"" + band + "\" is 0: the field \"rep\"") != std::string::npos &&
                                 std::count(rest.begin(), rest.end(), '\n') == 1
                           : rest.empty());
    if (!ok) ++failed;
    EXPECT_TRUE(ok) << "seed " << ASeed << " case " << i << " printed\n"
                    << runs[i].Text << "instead of\n"
                    << expected << "and said\n"
                    << runs[i].Messages << c.Template();
  }
  if (std::getenv("QEL_REPORT_SWEEP_SEEDS"))
    std::printf("group seed %llu: %d of %d as computed\n", static_cast<unsigned long long>(ASeed), ACount - failed,
                ACount);
}

// One seed; QEL_REPORT_SWEEP_SEEDS (see RptMSweepSeeds) runs others by hand.
TEST(RptMistakes, RandomGroupsOfEveryDepthPrintHandTotals) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::vector<uint64_t> seeds = RptMSweepSeeds({1});
  for (uint64_t seed : seeds) RptMGroupSweep(seed, 25);
}

}  // namespace
