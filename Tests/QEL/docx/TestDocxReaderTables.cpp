// Table layout data as the DOCX reader keeps it: the grid's column widths,
// the grid columns rows leave empty, automatic widths of cells without
// tcW, percent widths as fractions, vertical merges matched by grid column
// and pattern shading seen as one fill colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "Platform/QELLimits.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELTAP.h"

using docxtest::DocxReaderFixture;

namespace {

// Builds small tables as WordprocessingML text, loads them and checks the rows and cells that
// result; the last test also saves the document and searches the written XML. Cells made here
// carry the given properties and one empty paragraph, since a cell must end in a paragraph. The
// fixture tests call LoadBody before they ask for Table(0). GetCells takes the cell's index in its
// row first and the row second, and that index can differ from the grid column.
std::string TblCell(const std::string& ATcPr) { return "<w:tc><w:tcPr>" + ATcPr + "</w:tcPr><w:p/></w:tc>"; }

}  // namespace

TEST_F(DocxReaderFixture, TablesKeepGridEmptyColumnsAndMergesByColumn)
{
  qeltest::TLimitGuard guard;
  // Row 0 skips column 0 and has cells in columns 1 and 2. Row 1 has a cell over columns 0 and 1
  // and another in column 2. Row 2 skips two columns, so its only cell stands in column 2.
  LoadBody("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"720\"/><w:gridCol w:w=\"-5\"/></w:tblGrid>"
           "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"1440\" w:type=\"dxa\"/>"
           "<w:gridAfter w:val=\"1000\"/></w:trPr>" +
           TblCell("") + TblCell("<w:tcW w:w=\"2500\" w:type=\"pct\"/>") + "</w:tr>"
           "<w:tr>" + TblCell("<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>") +
           TblCell("<w:vMerge w:val=\"restart\"/>") + "</w:tr>"
           "<w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>" + TblCell("<w:vMerge/>") + "</w:tr>"
           "</w:tbl><w:p/>");
  TQELTable* t = Table(0);
  ASSERT_NE(t, nullptr);
  // Widths go from twentieths of a point to points: 1440 / 20 = 72 and 720 / 20 = 36.
  EXPECT_EQ(t->FGrid, (std::vector<double>{72, 36, 0})) << "a negative grid width is not known";

  TQELTableRow* first = t->GetRows(0);
  EXPECT_EQ(first->FGridBefore, 1);
  EXPECT_EQ(first->FWBefore, 72);
  EXPECT_EQ(first->FGridAfter, QELLimit(TQELLimit::DocxColumns)) << "an absurd count is capped";
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxColumns));
  EXPECT_EQ(first->GetCells(0)->GetProps()->FWidthType, atwtAuto) << "a cell without tcW";
  EXPECT_EQ(first->GetCells(0)->GetProps()->FWidth, 0);
  EXPECT_EQ(first->GetCells(1)->GetProps()->FWidthType, atwtPercent);
  // The file counts in fiftieths of a percent: 2500 / 50 = 50 percent, or 0.5.
  EXPECT_EQ(first->GetCells(1)->GetPcWidth(), 0.5) << "a percent width is a fraction of the table's";
  // One skipped column plus the one cell before it gives column 2.
  EXPECT_EQ(first->GetCells(1)->GridCol(), 2);

  // The continue cell of the last row stands in grid column 2: it goes on
  // from the second cell of the row above, not from the first.
  TQELTableCell* root = t->GetCells(1, 1);
  // Index 0 in row 2, though it continues the cell with index 1 in row 1.
  TQELTableCell* below = t->GetCells(0, 2);
  EXPECT_EQ(below->GridCol(), 2);
  EXPECT_TRUE(below->GetMerged());
  EXPECT_EQ(below->MergeRoot(), root);
  EXPECT_EQ(root->MergeLast(), below);
  EXPECT_EQ(t->GetCells(0, 1)->MergeLast(), t->GetCells(0, 1)) << "a merge nothing continues";
  EXPECT_EQ(t->GetRows(2)->CellAtGridCol(1), nullptr) << "an empty grid column holds no cell";
}

TEST_F(DocxReaderFixture, CellShadingPatternsBecomeTheirColour)
{
  // A pattern mixes its colour into the fill by its share of ink, with automatic colour as black
  // and automatic fill as white. For pct25 that is 255 * 0.75 = 191, or BF. The pct12 result fits
  // 12.5 percent: 255 * 0.875 = 223, or DF. The stripe and the thin cross count as one third, so
  // blue on red gives AA0055. Clear with an automatic fill gives a value above the RGB range, not
  // white.
  const struct {
    const char* Shd;
    uint32_t Fill;
  } cases[] = {
      {"w:val=\"clear\" w:color=\"auto\" w:fill=\"12AB34\"", 0x12AB34},
      {"w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\"", 0xFF000000u},
      {"w:val=\"pct25\" w:color=\"auto\" w:fill=\"auto\"", 0xBFBFBF},
      {"w:val=\"pct5\" w:color=\"000000\" w:fill=\"FFC000\"", 0xF2B600},
      {"w:val=\"pct12\" w:color=\"000000\" w:fill=\"FFFFFF\"", 0xDFDFDF},
      {"w:val=\"solid\" w:color=\"auto\" w:fill=\"FFFFFF\"", 0x000000},
      {"w:val=\"reverseDiagStripe\" w:color=\"6FB31A\" w:fill=\"auto\"", 0xCFE6B3},
      {"w:val=\"thinHorzCross\" w:color=\"0000FF\" w:fill=\"FF0000\"", 0xAA0055},
  };
  std::string row;
  // All cases share one row, so a cell's index is also its case's index in the loop below.
  for (const auto& c : cases) row += TblCell(std::string("<w:shd ") + c.Shd + "/>");
  LoadBody("<w:tbl><w:tr>" + row + "</w:tr></w:tbl><w:p/>");
  TQELTable* t = Table(0);
  ASSERT_NE(t, nullptr);
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Shd);
    EXPECT_EQ(t->GetCells(i, 0)->GetFillColor(), cases[i].Fill);
  }
}

// A percent cell width read is written back as the same share.
TEST(DocxTablesRoundTrip, PercentCellWidthWrittenBack)
{
  TQELErrorManager errors;
  // The shares are 1250 / 50 = 25 percent and 3750 / 50 = 75 percent.
  auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
                                                           "<w:tr>" + TblCell("<w:tcW w:w=\"1250\" w:type=\"pct\"/>") +
                                                           TblCell("<w:tcW w:w=\"3750\" w:type=\"pct\"/>") +
                                                           "</w:tr></w:tbl><w:p/>"));
  TMemoryStream out;
  TQELWriteDOCX(doc.get()).SaveToStream(out);
  const std::string xml = opctest::EntryOf(opctest::ReadZip(out.AsString()), "word/document.xml");
  // The text searched for stops after the type, so further attributes may follow, but w:w must
  // come directly before w:type.
  EXPECT_NE(xml.find("<w:tcW w:w=\"1250\" w:type=\"pct\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:tcW w:w=\"3750\" w:type=\"pct\""), std::string::npos) << xml;
}
