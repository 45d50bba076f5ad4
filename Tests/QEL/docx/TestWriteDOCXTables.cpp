// The table grid the DOCX writer puts before a table's rows: one column per
// grid column the widest row covers, widths from the cells that state them,
// a share of what is left (or of the page) for the others. Judged by pandoc,
// which leaves out a table whose grid is empty, and by xmllint.
#include <gtest/gtest.h>

#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "TestSupport.h"

namespace {

std::string DwTablesSave(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// The w:w values of each table's grid, table by table in document order
// (nested tables after their enclosing table's start).
std::vector<std::vector<int>> DwGrids(const std::string& ADocumentXml)
{
  std::vector<std::vector<int>> out;
  const std::regex grid("<w:tblGrid\\s*(/>|>([\\s\\S]*?)</w:tblGrid>)");
  const std::regex col("<w:gridCol w:w=\"(\\d+)\"");
  for (auto it = std::sregex_iterator(ADocumentXml.begin(), ADocumentXml.end(), grid); it != std::sregex_iterator();
       ++it) {
    std::vector<int> widths;
    const std::string inner = (*it)[2];
    for (auto c = std::sregex_iterator(inner.begin(), inner.end(), col); c != std::sregex_iterator(); ++c)
      widths.push_back(std::stoi((*c)[1]));
    out.push_back(widths);
  }
  return out;
}

std::string DwCell(const std::string& ATcPr, const std::string& AText)
{
  return "<w:tc><w:tcPr>" + ATcPr + "</w:tcPr><w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p></w:tc>";
}

struct DwGridCase {
  const char* Name;
  std::string Body;              // a table read from a package
  std::vector<int> Expected;     // its grid as written (twips)
};

std::ostream& operator<<(std::ostream& AOut, const DwGridCase& ACase) { return AOut << ACase.Name; }

class DwTableGrid : public ::testing::TestWithParam<DwGridCase> {};

TEST_P(DwTableGrid, ColumnsAndWidths)
{
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx(GetParam().Body + "<w:p/>"));
  const std::string pkg = DwTablesSave(doc.get());
  const auto grids = DwGrids(opctest::EntryOf(opctest::ReadZip(pkg), "word/document.xml"));
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0], GetParam().Expected);
}

const std::string kDwDxa2000 = "<w:tcW w:w=\"2000\" w:type=\"dxa\"/>";

INSTANTIATE_TEST_SUITE_P(
    Cases, DwTableGrid,
    ::testing::Values(
        // A floating table keeps the widths of its cells.
        DwGridCase{"floating",
                   "<w:tbl><w:tblPr><w:tblpPr w:leftFromText=\"180\" w:rightFromText=\"180\" w:vertAnchor=\"text\" "
                   "w:tblpY=\"1\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid/><w:tr>" +
                       DwCell("<w:tcW w:w=\"1500\" w:type=\"dxa\"/>", "a") + DwCell(kDwDxa2000, "b") +
                       DwCell("<w:tcW w:w=\"2500\" w:type=\"dxa\"/>", "c") + "</w:tr></w:tbl>",
                   {1500, 2000, 2500}},
        // Spans: the spanning cell's rest goes to the column it alone decides.
        DwGridCase{"span",
                   "<w:tbl><w:tblGrid/><w:tr>" +
                       DwCell("<w:tcW w:w=\"5000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/>", "wide") +
                       DwCell(kDwDxa2000, "x") + "</w:tr><w:tr>" + DwCell("<w:tcW w:w=\"1000\" w:type=\"dxa\"/>", "a") +
                       DwCell("", "b") + DwCell(kDwDxa2000, "c") + "</w:tr></w:tbl>",
                   {1000, 4000, 2000}},
        // A column no cell decides shares what a fixed table width leaves.
        DwGridCase{"fixed table",
                   "<w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr><w:tr>" + DwCell(kDwDxa2000, "a") +
                       DwCell("", "b") + DwCell("", "c") + "</w:tr></w:tbl>",
                   {2000, 2000, 2000}},
        // Cells without widths share the text width of the page evenly
        // (Letter with one-inch margins: 9360 twips).
        DwGridCase{"no widths",
                   "<w:tbl><w:tr>" + DwCell("", "a") + DwCell("", "b") + DwCell("", "c") + DwCell("", "d") +
                       "</w:tr></w:tbl><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                       "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>",
                   {2340, 2340, 2340, 2340}}),
    [](const ::testing::TestParamInfo<DwGridCase>& AInfo) {
      std::string n = AInfo.param.Name;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// A table the editor inserts, one nested in it and a floating one read from
// a package: pandoc shows the text of every cell, xmllint accepts the part.
TEST(DwTableGridJudges, PandocShowsEveryTable)
{
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(
      errors, docxtest::MakeDocx("<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblpPr "
                                 "w:vertAnchor=\"text\" w:tblpY=\"1\"/></w:tblPr><w:tblGrid/><w:tr>" +
                                 DwCell("", "floatone") + DwCell("", "floattwo") + "</w:tr></w:tbl><w:p/>"));
  doc->CmdMove(zocMoveEndOfDoc);
  doc->CmdInsert(zocInsertTableAtCaret, 3, 2);
  TQELLogParas* body = doc->GetLogParas();
  TQELTable* table = nullptr;
  for (int32_t i = 0; i < body->Count() && !table; ++i)
    if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i)); t && t->Count() == 2) table = t;
  ASSERT_NE(table, nullptr);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 3; ++c)
      table->GetCells(c, r)->GetParas()->First()->AppendPlainText(u"ed" + std::u16string(1, char16_t(u'a' + r * 3 + c)));
  TQELTable* inner = table->GetCells(1, 1)->GetParas()->AddTable(2, 1);
  ASSERT_NE(inner, nullptr);
  inner->GetCells(0, 0)->GetParas()->First()->AppendPlainText(u"innerleft");
  inner->GetCells(1, 0)->GetParas()->First()->AppendPlainText(u"innerright");

  const std::string path = qeltest::TempDir() + "/dw-tables.docx";
  qeltest::WriteFile(path, DwTablesSave(doc.get()));
  const std::string xml = opctest::EntryOf(opctest::ReadZip(qeltest::ReadFile(path)), "word/document.xml");
  for (const auto& g : DwGrids(xml)) EXPECT_FALSE(g.empty()) << xml;
  EXPECT_EQ(DwGrids(xml).size(), 3u) << xml;

  const std::string part = qeltest::TempDir() + "/dw-tables-document.xml";
  qeltest::WriteFile(part, xml);
  const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", part});
  EXPECT_TRUE(lint.Succeeded()) << lint.Describe();

  const qeltest::ProgramResult pandoc = qeltest::RunProgram({"pandoc", "-f", "docx", "-t", "plain", "--columns=2000", path});
  ASSERT_TRUE(pandoc.Succeeded()) << pandoc.Describe();
  for (const char* word : {"floatone", "floattwo", "eda", "edb", "edc", "edd", "ede", "edf", "innerleft", "innerright"})
    EXPECT_NE(pandoc.Out.find(word), std::string::npos) << word << " missing from:\n" << pandoc.Out;
  std::remove(path.c_str());
  std::remove(part.c_str());
}

}  // namespace
