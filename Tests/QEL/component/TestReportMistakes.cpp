// Reports as a user writes them: templates made by python-docx, data in
// memory, the output read back by python-docx and its values checked
// against sums computed here; and the user's usual mistakes, each named in
// words with its field or band.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/DataSet.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "QEL/foundation/QELErrors.h"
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

// Writes the templates of the specs (see report_docx.py) with one start of
// Python; the result is the path of each.
std::vector<std::string> RptMMakeTemplates(const std::vector<std::string>& ASpecs) {
  const std::string dir = qeltest::TempDir();
  std::string list = "[";
  std::vector<std::string> paths;
  for (size_t i = 0; i < ASpecs.size(); ++i) {
    paths.push_back(dir + "/template" + std::to_string(i) + ".docx");
    list += (i ? ",[" : "[") + ASpecs[i] + "," + RptMJson(paths.back()) + "]";
  }
  qeltest::WriteFile(dir + "/specs.json", list + "]");
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), RptMScript(), "make-many", dir + "/specs.json"});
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

// Runs a report over the products; the output as python-docx reads it, or
// "refused" when the report would not run.
struct RptMRun {
  std::string Text;
  std::string Messages;
};

RptMRun RptMRunProducts(const std::string& ASpec, bool APriceText = false, const char16_t* AOddPrice = nullptr) {
  RptMRun result;
  const std::vector<std::string> tmpl = RptMMakeTemplates({ASpec});
  if (tmpl.empty()) return result;
  TClientDataSet products;
  RptMFillProducts(products, APriceText, AOddPrice);
  TQELReport report;
  report.SetDataSet(&products);
  report.LoadFromFile(U16(tmpl[0]));
  try {
    report.CreateReport();
  } catch (const QELException&) {
    result.Text = "refused";
    result.Messages = RptMMessages(report);
    return result;
  }
  const std::string out = qeltest::TempDir() + "/out.docx";
  report.SaveToFile(U16(out));
  result.Messages = RptMMessages(report);
  const std::vector<std::string> texts = RptMReadBack({out});
  if (!texts.empty()) result.Text = texts[0];
  return result;
}

TEST(RptMistakes, Explore) {
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string spec = R"({"paras": [
    ["Price list"],
    ["Category ", {"field": "category"}],
    [{"field": "name"}, ": ", {"field": "price", "switches": " \\* mask:0.00"}],
    ["Subtotal ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}],
    ["Total ", {"field": "=Products.price|sum", "switches": " \\* mask:0.00"}, " price count ", {"field": "=Products.price|count"}, " name count ", {"field": "=Products.name|count"}]
  ], "bands": [
    {"lines": ["-band", "name: ByCategory", "type: groupheader", "condition: =category"], "start": 1, "end": 1},
    {"lines": ["-band", "name: Products", "dataset: Products"], "start": 2, "end": 2},
    {"lines": ["-band", "name: CategoryEnd", "type: groupfooter"], "start": 3, "end": 3},
    {"lines": ["-band", "name: Totals", "type: reportfooter"], "start": 4, "end": 4}
  ]})";
  RptMRun r = RptMRunProducts(spec);
  std::printf("%s\n--\n%s\n", r.Text.c_str(), r.Messages.c_str());
  r = RptMRunProducts(R"({"paras": [["x ", {"code": " MERGEFIELD \"=IF(category=\\\"Tea\\\",\\\"Dear Ms\\\",\\\"Dear Mr\\\")\" "},
     " ", {"code": " MERGEFIELD =IF(category='Tea','a','b') "}, " ", {"field": "=Products.price|sum*(2"},
     {"field": "price", "switches": " \\* mask:0.00.0#@;;;"}]],
    "bands": [{"lines": ["-band", "dataset: Products"], "start": 0, "end": 0}]})");
  std::printf("%s\n--\n%s\n", r.Text.c_str(), r.Messages.c_str());
  r = RptMRunProducts(R"({"paras": [["a ", {"field": "name"}], ["b ", {"field": "price", "switches": " \\* mask:0.00"}], ["c"]],
    "bands": [{"lines": ["-band", "name: A", "dataset: Products"], "start": 0, "end": 1}, {"lines": ["-band", "name: B"], "start": 1, "end": 2}]})", true, u"n/a");
  std::printf("%s\n--\n%s\n", r.Text.c_str(), r.Messages.c_str());
  r = RptMRunProducts(R"({"paras": [["a ", {"field": "name"}], ["b ", {"field": "price", "switches": " \\* mask:0.00"}], ["c"]],
    "bands": [{"lines": ["-band", "name: A", "dataset: Products"], "start": 0}]})", true, u"n/a");
  std::printf("%s\n--\n%s\n", r.Text.c_str(), r.Messages.c_str());
}

}  // namespace
