// Mouse gestures of the page view that change a document's structure:
// dragging a table column border with the mouse changes that column and its
// right-hand neighbour by the dragged amount, snapped to the 2.5 mm grid
// unless Alt is held, as the saved DOCX shows; a click on a form check box
// flips it, and the saved DOCX says so.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFields.h"
#include "TestSupport.h"

namespace {

// The XPath string value AExpr over word/document.xml of a DOCX package.
std::string EngDragXPath(const std::string& ADocx, const std::string& AExpr)
{
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", ADocx, "word/document.xml"});
  EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", AExpr, "-"}, opt);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

std::string EngDragL(const std::string& AName) { return "*[local-name()='" + AName + "']"; }

// w:w of the I-th grid column and of the I-th cell of the first row, twips.
struct EngColumnWidths {
  double Grid[3] = {0, 0, 0};
  double Cell[3] = {0, 0, 0};
};

EngColumnWidths EngDragWidths(const std::string& ADocx)
{
  EngColumnWidths w;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    w.Grid[i] = std::atof(EngDragXPath(ADocx, "string((//" + EngDragL("tblGrid") + "/" + EngDragL("gridCol") + ")[" + n +
                                                  "]/@*[local-name()='w'])")
                              .c_str());
    w.Cell[i] = std::atof(EngDragXPath(ADocx, "string((//" + EngDragL("tr") + ")[1]/" + EngDragL("tc") + "[" + n + "]/" +
                                                  EngDragL("tcPr") + "/" + EngDragL("tcW") + "/@*[local-name()='w'])")
                              .c_str());
  }
  return w;
}

class EngTableDrag : public qeltest::EditorEngineFixture {
 public:
  // A three-column table after a line of text; the caret in its first cell.
  TQELTable* MakeTable()
  {
    Type(u"above");
    Ed->CommandUI(zocInsertTableAtCaret, 3, 1);
    Type(u"cell");
    TQELLogPara* para = Caret()->FPara;
    EXPECT_NE(para->Cell(), nullptr);
    return para->Cell() ? para->Cell()->Table() : nullptr;
  }
  std::string Save(const std::string& AName)
  {
    const std::string path = qeltest::TempDir() + "/" + AName;
    Ed->SaveToFile(U16(path));
    return path;
  }
};

TEST_F(EngTableDrag, AColumnBorderDraggedThirtyPixelsMovesByTheSnappedAmount)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  // The 2.5 mm grid in pixels at 96 dpi.
  const double grid = 2.5 / 25.4 * 96;
  struct Case {
    const char* Name;
    TQELShiftState Keys;
  };
  for (const Case& c : {Case{"snapped", 0}, Case{"Alt: unsnapped", ssAlt}}) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TQELTable* table = MakeTable();
    ASSERT_NE(table, nullptr);
    const std::string before = Save("editor-drag-before.docx");
    const EngColumnWidths w0 = EngDragWidths(before);
    ASSERT_GT(w0.Grid[0], 0);
    ASSERT_GT(w0.Cell[0], 0);

    // The right border of the first cell, half-way down the row.
    TQELPhyPage* page = Main()->GetPages()->GetItems(0);
    TQELTableRow* row = table->GetRows(0);
    TQELTableCell* cell = row->GetCells(0);
    const int32_t x = int32_t(std::nearbyint(page->FAbsCX1 + cell->FPixX2));
    const int32_t y = int32_t(std::nearbyint(page->FAbsCY1 + (row->FPixY1 + row->FPixY2) / 2));
    Ed->MouseCommand(zocMouseDown, ssLeft | c.Keys, x, y);
    ASSERT_EQ(Ed->GetDefMouseResponder()->GetSelState(), amssSizeColRight) << "the border is under the mouse";
    Ed->MouseCommand(zocMouseMove, ssLeft | c.Keys, x + 15, y);
    Ed->MouseCommand(zocMouseMove, ssLeft | c.Keys, x + 30, y);
    Ed->MouseCommand(zocMouseUp, ssLeft | c.Keys, x + 30, y);

    // Snapped, the border lands on the last grid line at or before the
    // mouse; with Alt, where the mouse is.
    const double to = c.Keys ? x + 30 : std::trunc((x + 30) / grid) * grid;
    const double twips = (to - x) * 72.0 / 96.0 * 20;
    ASSERT_GT(twips, 0);
    if (c.Keys) {
      EXPECT_DOUBLE_EQ(twips, 450);
    }
    const EngColumnWidths w1 = EngDragWidths(Save("editor-drag-after.docx"));
    EXPECT_NEAR(w1.Grid[0] - w0.Grid[0], twips, 1);
    EXPECT_NEAR(w1.Grid[1] - w0.Grid[1], -twips, 1);
    EXPECT_NEAR(w1.Grid[2], w0.Grid[2], 1) << "the third column stays";
    EXPECT_NEAR(w1.Cell[0] - w0.Cell[0], twips, 1);
    EXPECT_NEAR(w1.Cell[1] - w0.Cell[1], -twips, 1);
    EXPECT_NEAR(w1.Cell[2], w0.Cell[2], 1);
  }
}

TEST_F(EngTableDrag, AClickOnAFormCheckBoxFlipsIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Ed->LoadFromFile(qeltest::DataPath16("editor/docx4j-LegacyForms-entries.docx"));
  // The check box as the painter noted it.
  TQELHitArea* area = nullptr;
  TQELPhyPage* page = nullptr;
  for (int32_t i = 0; !area && i < Main()->GetPages()->Count(); ++i) {
    page = Main()->GetPages()->GetItems(i);
    if (page->FHitAreas) area = page->FHitAreas->Find(ahatFieldCheckBox);
  }
  ASSERT_NE(area, nullptr) << "the painted page has a check box";
  auto* box = dynamic_cast<TQELComplexFieldCheckBox*>(area->FObject);
  ASSERT_NE(box, nullptr);
  const bool start = box->FChecked;
  const int32_t x = int32_t(std::nearbyint((area->FX1 + area->FX2) / 2));
  const int32_t y = int32_t(std::nearbyint((area->FY1 + area->FY2) / 2));
  const std::string checked = "count(//" + EngDragL("checkBox") + "/" + EngDragL("checked") +
                              "[not(@*[local-name()='val']) or @*[local-name()='val']='1' or "
                              "@*[local-name()='val']='true'])";
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
    Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
    const bool want = click % 2 == 1 ? !start : start;
    EXPECT_EQ(box->FChecked, want);
    const std::string path = qeltest::TempDir() + "/editor-checkbox-" + std::to_string(click) + ".docx";
    Ed->SaveToFile(U16(path));
    EXPECT_EQ(std::atoi(EngDragXPath(path, checked).c_str()), want ? 1 : 0);
  }
}

}  // namespace
