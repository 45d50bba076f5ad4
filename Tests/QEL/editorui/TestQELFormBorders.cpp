// The borders and shading dialog on documents in the editor: the shape of
// its preview for each kind of selection, and what OK writes, judged by
// xmllint on the saved DOCX.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Linux/TestDriver_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/TestQELWriterSupport.h"
#include "QEL/editorui/QELFormBordersVcl.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "TestSupport.h"

namespace {

namespace bstd = QELStdComponentsVcl;
// The XPath step for an element of that local name.
std::string BdL(const std::string& AName) { return qelwritertest::L(AName); }

// Picks a colour of the top theme row (column ACol) from a colour combo's
// drop-down: the drop-down opens below the combo, its theme grid 1, 40
// inside it.
void BdPickThemeColor(TForm& AForm, const char16_t* ACombo, int32_t ACol)
{
  TQELLinuxControl* combo = TQELTestDriver::FindControl(AForm, ACombo);
  const TQELLinuxPoint at = combo->ClientToScreen({0, 0});
  TQELTestDriver::ClickAt(AForm, at.X + combo->GetWidth() / 2, at.Y + combo->GetHeight() / 2);
  // The first click opened the drop-down; this point picks the swatch. Swatches are 18 apart and
  // the last number moves the point inside one: for ACol 5 it lies 1 + 2 + 90 + 7 = 100 right of
  // the combo's left edge and 1 + 40 + 9 = 50 below its bottom. A change of the drop-down's layout
  // has to be followed here.
  const int32_t x = at.X + 1 + 2 + 18 * ACol + 7;
  const int32_t y = at.Y + combo->GetHeight() + 1 + 40 + 9;
  TQELTestDriver::ClickAt(AForm, x, y);
}

// An XPath count over the saved body.
std::string BdCount(const std::string& ADocx, const std::string& APath)
{
  // The count comes back as text, so callers compare it with strings such as "3". A failed query
  // is reported here but does not stop the test.
  std::string n;
  EXPECT_TRUE(qelwritertest::DocxXPath(ADocx, "word/document.xml", "count(" + APath + ")", n));
  return n;
}

class QELFormBordersDoc : public qelwritertest::WriterFixture {
 protected:
  TQELEditor* Ed() const { return W->GetEditor(); }
  TQELSelections* Sel() const { return Ed()->GetSelections(); }
  void NewPara() { Ed()->CommandUI(zocControlNewPara); }
  // A paragraph, a ACols x ARows table after it, the caret in cell 0, 0.
  TQELTable* MakeTable(int32_t ACols, int32_t ARows)
  {
    Type(u"Intro");
    NewPara();
    Ed()->CommandUI(zocInsertTableAtCaret, ACols, ARows);
    // The insert command's result is not used, so the table is looked up among the main document's
    // items: the first that casts to TQELTable wins. Without one the result is null, which the
    // tests assert against before using it.
    for (int32_t i = 0; i < Main()->GetLogParas()->Count(); ++i)
      if (auto* t = dynamic_cast<TQELTable*>(Main()->GetLogParas()->GetItems(i))) return t;
    return nullptr;
  }
  void CaretTo(TQELTableCell* ACell)
  {
    TQELLogPos pos;
    pos.Assign(ACell);
    Ed()->CommandUI(zocMovePos, &pos);
  }
};

TEST_F(QELFormBordersDoc, OutsideTablesOnlyParagraphsAndASingleCell)
{
  Type(u"Just text");
  TQELTestDriver drv;
  TfrmQELBorders dlg;
  // The handler has to be set up before Execute: the dialog is modal, so the checks and the
  // closing click run while Execute is still waiting.
  drv.ExpectModal(u"frmQELBorders", [&](TForm& f) {
    EXPECT_EQ(f.GetCaption(), u"Borders and Shading");
    EXPECT_FALSE(dlg.cbApplyTo->GetEnabled());
    EXPECT_EQ(dlg.cbApplyTo->GetItemIndex(), 0);
    EXPECT_EQ(dlg.cbApplyTo->GetText(), u"Paragraph");
    EXPECT_FALSE(dlg.btnBorderDiagUp->GetVisible());
    EXPECT_FALSE(dlg.btnBorderDiagDown->GetVisible());
    EXPECT_EQ(dlg.xcbpBorder->GetStyle(), bstd::xcbpsCell);
    TQELTestDriver::Click(f, u"btnCancel");
  });
  EXPECT_FALSE(dlg.Execute(Sel()));
  // A false result from Execute alone would not prove that the handler ran; no step left pending
  // does.
  EXPECT_EQ(drv.PendingSteps(), 0);
}

TEST_F(QELFormBordersDoc, PreviewShapeFollowsTheCellSelection)
{
  TQELTable* table = MakeTable(3, 3);
  ASSERT_NE(table, nullptr);
  // The preview's style follows the extent of the selection: cells 0, 0 to 1, 0 span two columns
  // in one row and give xcbpsColumn, 2, 0 to 2, 2 span three rows in one column and give xcbpsRow.
  // A caret, a single cell and a block spanning both ways give xcbpsArea.
  const struct {
    const char* Name;
    int32_t C1, R1, C2, R2;  // -1: caret only, no cell selection
    bstd::TXBookCellBorderPickerStyle Style;
  } cases[] = {{"caret in a cell", -1, 0, 0, 0, bstd::xcbpsArea},
               {"one cell", 1, 1, 1, 1, bstd::xcbpsArea},
               {"side by side", 0, 0, 1, 0, bstd::xcbpsColumn},
               {"one above the other", 2, 0, 2, 2, bstd::xcbpsRow},
               {"a block", 0, 1, 2, 2, bstd::xcbpsArea}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one document, so the selection of the case before has to go first.
    Sel()->Clear();
    CaretTo(table->GetCells(0, 0));
    if (c.C1 >= 0) Sel()->TableSelect(table, c.C1, c.R1, c.C2, c.R2);
    // A single cell is no cell selection for the engine.
    EXPECT_EQ(Sel()->GetCellMode(), c.C1 >= 0 && (c.C1 != c.C2 || c.R1 != c.R2));
    TQELTestDriver drv;
    TfrmQELBorders dlg;
    drv.ExpectModal(u"frmQELBorders", [&](TForm& f) {
      EXPECT_TRUE(dlg.cbApplyTo->GetEnabled());
      EXPECT_EQ(dlg.cbApplyTo->GetText(), u"Table");
      EXPECT_TRUE(dlg.btnBorderDiagUp->GetVisible());
      EXPECT_EQ(dlg.xcbpBorder->GetStyle(), c.Style);
      // Entry 0 is Paragraph. Changing the target in the open dialog has to hide the diagonals,
      // though the caret or selection is still in the table.
      dlg.cbApplyTo->UserSelect(0);
      EXPECT_FALSE(dlg.btnBorderDiagDown->GetVisible()) << "no diagonals for paragraphs";
      TQELTestDriver::Click(f, u"btnCancel");
    });
    EXPECT_FALSE(dlg.Execute(Sel()));
  }
}

TEST_F(QELFormBordersDoc, OutlineAndFillOnThreeParagraphs)
{
  Type(u"One");
  NewPara();
  Type(u"Two");
  NewPara();
  Type(u"Three");
  NewPara();
  Type(u"Untouched");
  Sel()->Clear();
  // Selects paragraphs 0 to 2, both ends included; the fourth stays outside as the control.
  Sel()->Add(0, 2);
  TQELTestDriver drv;
  TfrmQELBorders dlg;
  drv.ExpectModal(u"frmQELBorders", [&](TForm& f) {
    BdPickThemeColor(f, u"xbccbBorder", 5);     // accent 2
    TQELTestDriver::Click(f, u"btnPresetOutline");
    // Border sizes in DOCX are eighths of a point, so the 3 typed here is expected as sz 24 in the
    // saved file.
    TQELTestDriver::TypeText(f, u"Edit1", u"3");
    BdPickThemeColor(f, u"accbFillColor", 9);   // accent 6
    EXPECT_TRUE(dlg.FFillColorSelected);
    TQELTestDriver::Click(f, u"btnOK");
  });
  ASSERT_TRUE(dlg.Execute(Sel()));
  EXPECT_EQ(drv.PendingSteps(), 0);
  const std::string docx = SaveDocx("outline.docx");
  const std::string bordered = "//" + BdL("p") + "[" + BdL("pPr") + "/" + BdL("pBdr") + "]";
  EXPECT_EQ(BdCount(docx, bordered), "3");
  // The three predicates apply to one element, so a side counts when style, width and colour are
  // all right on it: 3 per side, one for each selected paragraph.
  for (const char* side : {"left", "top", "right", "bottom"}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(BdCount(docx, "//" + BdL("pBdr") + "/" + BdL(side) +
                                "[@*[local-name()='val']='single'][@*[local-name()='sz']='24']"
                                "[@*[local-name()='color']='ED7D31']"),
              "3");
  }
  EXPECT_EQ(BdCount(docx, "//" + BdL("pPr") + "/" + BdL("shd") + "[@*[local-name()='fill']='70AD47']"), "3");
  EXPECT_EQ(BdCount(docx, "//" + BdL("p") + "[4]/" + BdL("pPr") + "/" + BdL("pBdr")), "0");
}

TEST_F(QELFormBordersDoc, NoneOnTheTableClearsAllSixBorders)
{
  TQELTable* table = MakeTable(2, 2);
  ASSERT_NE(table, nullptr);
  // A bare caret is enough: inside a table the dialog starts with Table as its target, so the
  // preset goes to the whole table and not to cell 1, 1.
  CaretTo(table->GetCells(1, 1));
  TQELTestDriver drv;
  TfrmQELBorders dlg;
  drv.ExpectModal(u"frmQELBorders", [&](TForm& f) {
    TQELTestDriver::Click(f, u"btnPresetNone");
    TQELTestDriver::Click(f, u"btnOK");
  });
  ASSERT_TRUE(dlg.Execute(Sel()));
  TQELTAPX* tapx = table->GetTAPX();
  // None is expected as a border with style stbNone, not as a missing one, hence the null check
  // before the style is read.
  for (TQELDocPropBorder* b : {tapx->GetBorderLeft(), tapx->GetBorderTop(), tapx->GetBorderRight(),
                               tapx->GetBorderBottom(), tapx->GetBorderInsideHoriz(), tapx->GetBorderInsideVert()}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FStyle, stbNone);
  }
  const std::string docx = SaveDocx("none.docx");
  EXPECT_EQ(BdCount(docx, "//" + BdL("tblPr") + "/" + BdL("tblBorders") + "/*[@*[local-name()='val']='none']"), "6");
  EXPECT_EQ(BdCount(docx, "//" + BdL("tblPr") + "/" + BdL("tblBorders") + "/*"), "6");
}

TEST_F(QELFormBordersDoc, CellFillAndBordersOnlyOnSelectedCells)
{
  TQELTable* table = MakeTable(3, 2);
  ASSERT_NE(table, nullptr);
  CaretTo(table->GetCells(0, 1));
  // Columns 0 to 1 of row 1: two cells of the second row. The third cell there and the whole first
  // row stay outside.
  Sel()->TableSelect(table, 0, 1, 1, 1);
  TQELTestDriver drv;
  TfrmQELBorders dlg;
  drv.ExpectModal(u"frmQELBorders", [&](TForm& f) {
    EXPECT_EQ(dlg.xcbpBorder->GetStyle(), bstd::xcbpsColumn);
    dlg.cbApplyTo->UserSelect(1);  // Cell
    TQELTestDriver::Click(f, u"btnBorderTop");
    BdPickThemeColor(f, u"accbFillColor", 4);  // accent 1
    TQELTestDriver::Click(f, u"btnOK");
  });
  ASSERT_TRUE(dlg.Execute(Sel()));
  const std::string docx = SaveDocx("cells.docx");
  const std::string shaded = "//" + BdL("tc") + "[" + BdL("tcPr") + "/" + BdL("shd") + "[@*[local-name()='fill']='4472C4']]";
  EXPECT_EQ(BdCount(docx, shaded), "2");
  // Taken with the total above, this pins the place: the two shaded cells are the first two of the
  // second row, which is row 1 in the editor and tr[2] in XPath.
  EXPECT_EQ(BdCount(docx, "//" + BdL("tr") + "[2]/" + BdL("tc") + "[position()<3][" + BdL("tcPr") + "/" + BdL("shd") + "]"),
            "2");
  // The top line goes to the two cells and, as the bottom line was not
  // touched, the cells above keep theirs.
  EXPECT_EQ(BdCount(docx, "//" + BdL("tr") + "[2]/" + BdL("tc") + "/" + BdL("tcPr") + "/" + BdL("tcBorders") + "/" +
                              BdL("top") + "[@*[local-name()='val']='single']"),
            "2");
  EXPECT_EQ(BdCount(docx, "//" + BdL("tr") + "[1]//" + BdL("tcBorders") + "/" + BdL("bottom")), "0");
  EXPECT_EQ(BdCount(docx, "//" + BdL("tr") + "[2]/" + BdL("tc") + "[3]/" + BdL("tcPr") + "/" + BdL("shd")), "0");
}

}  // namespace
