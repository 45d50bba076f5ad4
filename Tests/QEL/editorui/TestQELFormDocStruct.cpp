// The document structure viewer: node texts, the property lines of a
// selected node, and the table, row and cell nodes of a real document
// against the counts xmllint finds in its document.xml.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QEL/document/QELLogParas.h"
#include "QEL/editorui/QELFormDocStructVcl.h"
#include "TestQELFormSupport.h"

namespace {

using qelformtest::Ctl;

// Every node of the tree, depth first.
void StructWalk(TTreeNode* ANode, const std::function<void(TTreeNode*)>& AProc)
{
  // Walks ANode, its later siblings and everything below them; a null ANode does nothing. AProc
  // runs before the children are fetched, so a callback may change what hangs under its node and
  // the walk goes down the result.
  for (TTreeNode* n = ANode; n; n = n->GetNextSibling()) {
    AProc(n);
    StructWalk(n->GetFirstChild(), AProc);
  }
}

TTreeNode* StructFind(TTreeView* ATree, const std::function<bool(TTreeNode*)>& APred)
{
  // The walk has no early exit: after the first match the rest of the tree is still visited, but
  // APred is no longer called. Null means no match.
  TTreeNode* found = nullptr;
  StructWalk(ATree->GetItems().GetFirstNode(), [&](TTreeNode* N) {
    if (!found && APred(N)) found = N;
  });
  return found;
}

// True when the object behind the node is a T or derives from it. The node's data is read as a
// TObject pointer first, because dynamic_cast needs a polymorphic type; a node without data gives
// false.
template <typename T>
bool StructIs(TTreeNode* ANode)
{
  return dynamic_cast<T*>(static_cast<TObject*>(ANode->GetData())) != nullptr;
}

using DocStructViewer = qelformtest::FormDocFixture;

TEST_F(DocStructViewer, ARedCellShowsItsFillColourAndLongParagraphsAreCut)
{
  Type(u"The quick brown fox jumps over the lazy dog again and again");
  Main()->AppendTableUI(2, 2);
  TQELTable* table = nullptr;
  for (int32_t i = 0; i < Main()->GetLogParas()->Count() && !table; ++i)
    table = dynamic_cast<TQELTable*>(Main()->GetLogParas()->GetItems(i));
  ASSERT_NE(table, nullptr);
  table->GetCells(1, 0)->SetFillColor(0x00FF0000u);
  TQELTestDriver drv;
  drv.ExpectModal(u"frmDocStruct", [&](TForm& f) {
    auto* tree = Ctl<TTreeView>(f, u"tvStruct");
    auto* props = Ctl<TListBox>(f, u"lbDocProps");
    EXPECT_EQ(qeltest::StringsOf(Ctl<TComboBox>(f, u"cbSubDocs")->GetItems()).front(), u"Main doc");
    EXPECT_EQ(Ctl<TComboBox>(f, u"cbSubDocs")->GetItems().IndexOf(u"Footnotes"), -1) << "no footnotes";
    TTreeNode* para = StructFind(tree, [](TTreeNode* N) { return StructIs<TQELLogPara>(N); });
    ASSERT_NE(para, nullptr);
    // The text typed is longer than the node shows: its first 30 characters, up to "over", stay
    // and dots stand for the rest.
    EXPECT_EQ(para->GetText(), u"Para 0 The quick brown fox jumps over...");
    tree->SetSelected(para);
    EXPECT_TRUE(Ctl<TButton>(f, u"btnRows")->GetEnabled()) << "a paragraph node can show its rows";
    // Counted before the click, because the rows are appended behind the runs: the old count is
    // the index of the first row.
    const int32_t runs = para->Count();
    TQELTestDriver::Click(f, u"btnRows");
    ASSERT_GT(para->Count(), runs) << "the layout rows follow the runs";
    EXPECT_EQ(para->Item(runs)->GetText().substr(0, 9), u"Row: 0 y=");
    EXPECT_NE(para->Item(runs)->GetText().find(u"\"The quick"), std::u16string::npos);
    // The node is found by the cell object it points to, not by its text. Column 1, row 0 is the
    // cell filled above, hence "Col 1,".
    TTreeNode* red = StructFind(tree, [&](TTreeNode* N) {
      return static_cast<TObject*>(N->GetData()) == table->GetCells(1, 0);
    });
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetText().substr(0, 6), u"Col 1,");
    tree->SetSelected(red);
    EXPECT_FALSE(Ctl<TButton>(f, u"btnRows")->GetEnabled());
    const std::vector<std::u16string> lines = qeltest::StringsOf(props->GetItems());
    // The loop alone would pass if no such line existed, so the flag records that the fill line
    // was met.
    bool fill = false;
    for (const std::u16string& l : lines)
      if (l.rfind(u"Fill color", 0) == 0) {
        fill = true;
        EXPECT_EQ(l.substr(l.find(u": ") + 2), u"FF0000");
      }
    EXPECT_TRUE(fill) << U8(lines.empty() ? std::u16string() : lines.front());
    // Labels are padded to one width: every ": " stands in one column.
    size_t column = std::u16string::npos;
    // The first line holding ": " sets the column and the later ones are compared with it; lines
    // without that separator are passed over.
    for (const std::u16string& l : lines) {
      const size_t at = l.find(u": ");
      if (at == std::u16string::npos) continue;
      if (column == std::u16string::npos) column = at;
      EXPECT_EQ(at, column) << U8(l);
    }
    TQELTestDriver::Click(f, u"btnClose");
  });
  TfrmDocStruct dlg;
  EXPECT_TRUE(dlg.Execute(Main()));
  EXPECT_EQ(drv.PendingSteps(), 0);
}

TEST_F(DocStructViewer, TableRowAndCellNodesMatchTheDocumentsMarkup)
{
  const std::string file = "corpus-extra/docx/d2p-Weekly_Schedule.docx";
  const std::string xml = Part(qeltest::DataPath(file), "word/document.xml");
  // Counts elements at any depth below body, so nested tables, with their rows and cells, are in
  // the numbers, as they are in the tree walked below.
  auto count = [&](const char* AName) {
    return std::stoi(XPath(xml, std::string("count(//*[local-name()='body']//*[local-name()='") + AName + "'])"));
  };
  const int tbl = count("tbl"), tr = count("tr"), tc = count("tc");
  ASSERT_GT(tbl, 1) << "nested tables";
  Writer->LoadFromFile(qeltest::DataPath16(file));
  TQELTestDriver drv;
  drv.ExpectModal(u"frmDocStruct", [&](TForm& f) {
    int tables = 0, rows = 0, cells = 0;
    StructWalk(Ctl<TTreeView>(f, u"tvStruct")->GetItems().GetFirstNode(), [&](TTreeNode* N) {
      tables += StructIs<TQELTable>(N);
      rows += StructIs<TQELTableRow>(N);
      cells += StructIs<TQELTableCell>(N);
      if (StructIs<TQELTable>(N)) {
        EXPECT_EQ(N->GetText().substr(0, 10), u"Table,W = ");
      }
    });
    EXPECT_EQ(tables, tbl);
    EXPECT_EQ(rows, tr);
    EXPECT_EQ(cells, tc);
    // Every style can be viewed.
    auto* styles = Ctl<TComboBox>(f, u"cbStyles");
    ASSERT_GT(styles->GetItems().Count(), 0);
    for (int32_t i = 0; i < styles->GetItems().Count(); ++i) {
      styles->UserSelect(i);
      TQELTestDriver::Click(f, u"btnView");
      // The list must hold a line before its first one is read.
      ASSERT_GT(Ctl<TListBox>(f, u"lbDocProps")->GetItems().Count(), 0);
      EXPECT_EQ(Ctl<TListBox>(f, u"lbDocProps")->GetItems()[0].substr(0, 7), u"###### ");
    }
    // Every node can be selected.
    StructWalk(Ctl<TTreeView>(f, u"tvStruct")->GetItems().GetFirstNode(),
               [&](TTreeNode* N) { Ctl<TTreeView>(f, u"tvStruct")->SetSelected(N); });
    TQELTestDriver::Click(f, u"btnClose");
  });
  TfrmDocStruct dlg;
  EXPECT_TRUE(dlg.Execute(Main()));
}

// The node texts of run kinds and of the revision marks on runs.
TEST_F(DocStructViewer, RunsOfATrackedDocumentShowTheirKindAndRevision)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TQELTestDriver drv;
  drv.ExpectModal(u"frmDocStruct", [&](TForm& f) {
    int inserted = 0, deleted = 0;
    auto* tree = Ctl<TTreeView>(f, u"tvStruct");
    StructWalk(tree->GetItems().GetFirstNode(), [&](TTreeNode* N) {
      const std::u16string& t = N->GetText();
      // A revision node's text starts with "Rev(", and the letter after the closing bracket tells
      // the kind: "), I " for inserted, "), D " for deleted.
      if (t.rfind(u"Rev(", 0) == 0) {
        inserted += t.find(u"), I ") != std::u16string::npos;
        deleted += t.find(u"), D ") != std::u16string::npos;
        // Selecting the node fills the property list, so this has to come before the lines are
        // read.
        tree->SetSelected(N);
        const auto lines = qeltest::StringsOf(Ctl<TListBox>(f, u"lbDocProps")->GetItems());
        EXPECT_NE(std::find(lines.begin(), lines.end(), u"**** Revision ****"), lines.end());
      }
    });
    // Without a revision node the checks in the walk would not run at all; these counts make sure
    // both kinds were met.
    EXPECT_GT(inserted, 0);
    EXPECT_GT(deleted, 0);
    TQELTestDriver::Click(f, u"btnClose");
  });
  TfrmDocStruct dlg;
  EXPECT_TRUE(dlg.Execute(Main()));
}

}  // namespace
