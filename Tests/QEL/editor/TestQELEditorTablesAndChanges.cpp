// Tables inserted through the engine keep a paragraph after them (the caret
// can leave them; a cell ends with a paragraph) and show their lines in
// documents without the grid style; Replace under change tracking is a
// tracked deletion and insertion; the engine knows whether the document
// has changes since it was loaded or saved. Saved files are judged by
// python-docx, LibreOffice and xmllint.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "TestSupport.h"

namespace {

using EditorTables = qeltest::EditorEngineFixture;

// The item kinds of a container, one letter each: P a paragraph, T a table.
std::string TcKinds(TQELLogParas* AParas)
{
  std::string out;
  for (int32_t i = 0; i < AParas->Count(); ++i) out += AParas->GetItems(i)->Type_() == alptPara ? 'P' : 'T';
  return out;
}

// Some cell of the document part ends with a table (the writer puts line
// ends between elements).
bool TcTableEndsACell(const std::string& ADocumentXml)
{
  return std::regex_search(ADocumentXml, std::regex("</w:tbl>\\s*</w:tc>"));
}

TQELTable* TcTableAt(TQELLogParas* AParas, int32_t AIndex) { return dynamic_cast<TQELTable*>(AParas->GetItems(AIndex)); }

TEST_F(EditorTables, AParagraphAlwaysFollowsAnInsertedTable)
{
  TQELLogParas* body = Main()->GetLogParas();
  // At the empty last paragraph: the table goes before it, the caret into
  // the first cell, and undo takes only the table away.
  Type(u"Intro\r");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
  EXPECT_EQ(TcKinds(body), "PTP");
  ASSERT_NE(Caret()->FPara, nullptr);
  EXPECT_NE(Caret()->FPara->Cell(), nullptr);
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(TcKinds(body), "PP");
  EXPECT_EQ(Text(), u"Intro\r\n");

  // At the end of the last paragraph's text: a paragraph is added after
  // the table, and undo takes both away.
  TearDown();
  SetUp();
  body = Main()->GetLogParas();
  Type(u"Intro");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  EXPECT_EQ(TcKinds(body), "PTP");
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(TcKinds(body), "P");
  EXPECT_EQ(Text(), u"Intro");

  // In a cell at the end of its text, and in an empty cell: the nested
  // table is followed by a paragraph of the cell; undo restores the cell.
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  ASSERT_EQ(TcKinds(body), "PTP");
  TQELTable* outer = TcTableAt(body, 1);
  Type(u"cell text");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
  TQELLogParas* cell1 = outer->GetCells(0, 0)->GetParas();
  EXPECT_EQ(TcKinds(cell1), "PTP");
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(TcKinds(cell1), "P");
  TQELLogPos second;
  second.Assign(outer->GetCells(1, 0));
  Ed->CommandUI(zocMovePos, &second);
  Ed->CommandUI(zocInsertTableAtCaret, 1, 1);
  EXPECT_EQ(TcKinds(outer->GetCells(1, 0)->GetParas()), "TP");
  Type(u"inner");

  // Every cell of the saved file ends with a paragraph; python-docx and
  // LibreOffice read it.
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  const std::string path = qeltest::TempDir() + "/editor-nested-table.docx";
  Ed->SaveToFile(U16(path));
  const std::string xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"}).Out;
  EXPECT_NE(xml.find("inner"), std::string::npos);
  EXPECT_FALSE(TcTableEndsACell(xml));
  const std::string text = qeltest::JudgeDocx(path);
  EXPECT_NE(text.find("cell text"), std::string::npos) << text;
  EXPECT_NE(text.find("inner"), std::string::npos) << text;
}

// A table inserted in a cell after its text is laid out below that text,
// on screen as in print: pdftotext finds the nested table's word under the
// cell's, and on the screen no line of the nested table crosses the rows
// of the cell's text.
TEST_F(EditorTables, ANestedTableIsLaidOutBelowTheCellsText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  Type(u"Intro");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  Type(u"Celltext of two lines: enough words in this narrow cell to wrap once");
  TQELLogPara* cellPara = Caret()->FPara;
  ASSERT_NE(cellPara, nullptr);
  Ed->CommandUI(zocInsertTableAtCaret, 1, 1);
  Type(u"Innerword");
  {
    SCOPED_TRACE("the screen");
    Ed->Invalidate();
    Ed->RepaintUI();
    const uint32_t* px = Gdi->GetBitmap();
    ASSERT_NE(px, nullptr);
    TQELLogPos at;
    at.Assign(cellPara, 1);
    const TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
    ASSERT_NE(page, nullptr);
    ASSERT_GT(cellPara->GetRows()->Count(), 1);
    const int32_t x1 = std::max(0, int32_t(page->FAbsCX1)), x2 = std::min(899, int32_t(page->FAbsCX2));
    // The longest run of dark pixels on view line AY: a table line is a
    // long one, text is not.
    auto longestDark = [&](int32_t AY) {
      int32_t run = 0, longest = 0;
      for (int32_t x = x1; x <= x2; ++x) {
        const uint32_t c = px[size_t(AY) * 900 + size_t(x)];
        const bool dark = ((c >> 16) & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96;
        run = dark ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      return longest;
    };
    auto rowBand = [&](TQELLogPara* APara, int32_t ARow, int32_t& AY1, int32_t& AY2) {
      const TQELPhyRow* row = APara->GetRows()->GetItems(ARow);
      AY1 = std::max(0, int32_t(page->FAbsCY1 + row->GetY1()) + 1);
      AY2 = std::min(1199, int32_t(page->FAbsCY1 + row->GetY2()) - 1);
    };
    int32_t y1 = 0, y2 = 0;
    for (int32_t r = 0; r < cellPara->GetRows()->Count(); ++r) {
      rowBand(cellPara, r, y1, y2);
      for (int32_t y = y1; y < y2; ++y)
        EXPECT_LT(longestDark(y), 40) << "a line crosses the cell's row " << r << " at y " << y;
    }
    // The nested table's top line lies between the text and its word.
    const int32_t textBottom = y2;
    rowBand(Caret()->FPara, 0, y1, y2);
    bool line = false;
    for (int32_t y = textBottom; y < y1 && !line; ++y) line = longestDark(y) >= 40;
    EXPECT_TRUE(line) << "no table line between y " << textBottom << " and " << y1;
  }
  const std::string path = qeltest::TempDir() + "/editor-nested-layout.pdf";
  Ed->SaveToFile(U16(path));
  const qeltest::ProgramResult box = qeltest::RunProgram({"pdftotext", "-bbox", path, "-"});
  ASSERT_TRUE(box.Succeeded()) << box.Describe();
  auto word = [&](const std::string& AWord, const char* AAttr) {
    const size_t at = box.Out.find(">" + AWord + "<");
    if (at == std::string::npos) return -1.0;
    const size_t start = box.Out.rfind("<word", at);
    const size_t attr = box.Out.find(std::string(AAttr) + "=\"", start);
    return std::atof(box.Out.c_str() + attr + std::string(AAttr).size() + 2);
  };
  ASSERT_GE(word("once", "yMax"), 0) << box.Out;
  ASSERT_GE(word("Innerword", "yMin"), 0) << box.Out;
  EXPECT_GE(word("Innerword", "yMin"), word("once", "yMax")) << box.Out;
}

// Documents read from RTF and ODT have no "TableGrid" style: an inserted
// table gets single lines of its own, which the saved DOCX carries.
TEST_F(EditorTables, AnInsertedTableShowsItsLinesWithoutTheGridStyle)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  // LibreOffice writes the RTF from an ODT of its own.
  const std::string odt = qeltest::DataPath("odt/mixed.odt");
  const auto rtf = qeltest::LibreOfficeConvert({odt}, "rtf");
  ASSERT_EQ(rtf.size(), 1u);
  ASSERT_TRUE(rtf[0].Ok()) << rtf[0].Error;
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const std::string& source : {rtf[0].Output, odt}) {
    SCOPED_TRACE(source);
    // The converted file keeps its extension in the cache under another
    // name: a copy with the right one.
    const std::string ext = source == odt ? ".odt" : ".rtf";
    const std::string input = dir + "/grid-source-" + std::to_string(n) + ext;
    qeltest::WriteFile(input, qeltest::ReadFile(source));
    Ed->LoadFromFile(U16(input));
    // At the start of the first paragraph: the table goes before it.
    Ed->CommandUI(zocInsertTableAtCaret, 3, 2);
    Type(u"gridded");
    TQELTableCell* cell = Caret()->FPara ? Caret()->FPara->Cell() : nullptr;
    ASSERT_NE(cell, nullptr);
    TQELTAPX* tapx = cell->Table()->GetTAPX();
    for (TQELDocPropBorder* b : {tapx->GetBorderLeft(), tapx->GetBorderTop(), tapx->GetBorderRight(),
                                 tapx->GetBorderBottom(), tapx->GetBorderInsideVert(), tapx->GetBorderInsideHoriz()}) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->FStyle, stbSingle);
      EXPECT_GT(b->FWidth, 0);
    }
    const std::string path = dir + "/grid-" + std::to_string(n++) + ".docx";
    Ed->SaveToFile(U16(path));
    const std::string xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"}).Out;
    const size_t tbl = xml.find("<w:tbl>");
    ASSERT_NE(tbl, std::string::npos);
    const std::string last = xml.substr(tbl);
    for (const char* side : {"<w:top ", "<w:left ", "<w:bottom ", "<w:right ", "<w:insideH ", "<w:insideV "})
      EXPECT_NE(last.find(side), std::string::npos) << side << " in " << last.substr(0, 600);
    EXPECT_NE(qeltest::JudgeDocx(path).find("gridded"), std::string::npos);
  }
}

// The DOCX writer ends every cell with a paragraph, whatever the model
// holds: a cell that ends with a nested table (ODF allows it; LibreOffice
// wrote this ODT) and a cell the model left empty. python-docx and
// LibreOffice read the file and its text.
TEST_F(EditorTables, TheDocxWriterEndsEveryCellWithAParagraph)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Ed->LoadFromFile(U16(qeltest::DataPath("odt/nested-last.odt")));
  TQELLogParas* body = Main()->GetLogParas();
  TQELTable* outer = nullptr;
  for (int32_t i = 0; i < body->Count() && !outer; ++i) outer = TcTableAt(body, i);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(TcKinds(outer->GetCells(0, 0)->GetParas()), "PT") << "the model holds the cell as the file does";
  TQELLogParas* right = outer->GetCells(1, 0)->GetParas();
  while (right->Count() > 0) right->Delete(0);

  const std::string path = qeltest::TempDir() + "/editor-cell-ends.docx";
  Ed->SaveToFile(U16(path));
  const std::string xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"}).Out;
  EXPECT_FALSE(TcTableEndsACell(xml));
  EXPECT_FALSE(std::regex_search(xml, std::regex("<w:tc>\\s*(<w:tcPr\\s*/>)?\\s*</w:tc>")));
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import docx, sys\nd = docx.Document(sys.argv[1])\nprint(d.tables[0].cell(0, 0).tables[0].cell(0, 1).text)",
       path});
  EXPECT_TRUE(py.Succeeded()) << py.Describe();
  EXPECT_EQ(py.Out, "Inner two\n");
  const std::string text = qeltest::JudgeDocx(path);
  for (const char* piece : {"Outer text", "Inner one", "Inner two", "After the table."})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
}

using EditorTracking = qeltest::EditorEngineFixture;

// A document with tracked changes made by Word: with tracking on, Replace
// and Replace All leave each match marked deleted and the new text marked
// inserted, in the engine and in the saved DOCX.
TEST_F(EditorTracking, ReplaceIsATrackedDeletionAndInsertion)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  Ed->LoadFromFile(U16(qeltest::DataPath("corpus/docx/oxpt-HC031-Complicated-Document.docx")));
  Main()->GetRevision()->SetTrackChanges(true);
  TQELFindReplaceText* find = Main()->GetFindReplace();
  // The next match from the caret (the start), replaced alone.
  find->BeginReplaceUI(u"powerful", u"mighty");
  ASSERT_TRUE(find->FindNext());
  TQELLogPara* first = find->GetCurrSel()->GetFirst()->FPara;
  const int32_t at = find->GetCurrSel()->GetFirst()->FCharPos;
  find->Replace();
  find->EndFind();
  const std::u16string text = first->GetPlainText();
  EXPECT_EQ(text.substr(size_t(at - 1), 14), u"powerfulmighty");
  const TQELRevisionData* del = first->GetCharRuns()->FindAbsolute(at, true)->GetRevision();
  const TQELRevisionData* ins = first->GetCharRuns()->FindAbsolute(at + 8, true)->GetRevision();
  ASSERT_NE(del, nullptr);
  ASSERT_NE(ins, nullptr);
  EXPECT_EQ(del->FRevType, artDelete);
  EXPECT_EQ(ins->FRevType, artInsert);
  // The caret stands after the new text.
  EXPECT_EQ(Caret()->FPara, first);
  EXPECT_EQ(Caret()->FCharPos, at + 14);
  // Every other match.
  find->BeginReplaceUI(u"powerful", u"mighty");
  const int32_t rest = find->ReplaceAll();
  find->EndFind();
  EXPECT_GT(rest, 1);
  // The matches left are deleted text: nothing more to replace.
  find->BeginReplaceUI(u"powerful", u"mighty");
  EXPECT_EQ(find->ReplaceAll(), 0);
  find->EndFind();

  const std::string path = qeltest::TempDir() + "/editor-tracked-replace.docx";
  Ed->SaveToFile(U16(path));
  auto count = [&](const std::string& AExpr) {
    const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"});
    qeltest::ProgramOptions opt;
    opt.Stdin = xml.Out;
    const qeltest::ProgramResult n = qeltest::RunProgram({"xmllint", "--xpath", "count(" + AExpr + ")", "-"}, opt);
    EXPECT_TRUE(n.Succeeded()) << n.Describe();
    return std::atoi(n.Out.c_str());
  };
  const int replaced = rest + 1;
  EXPECT_EQ(count("//*[local-name()='del']//*[local-name()='delText'][contains(., 'powerful')]"), replaced);
  EXPECT_EQ(count("//*[local-name()='t'][contains(., 'powerful')]"), 0);
  EXPECT_EQ(count("//*[local-name()='ins']//*[local-name()='t'][contains(., 'mighty')]"), replaced);
  EXPECT_FALSE(qeltest::JudgeDocx(path).empty());
}

using EditorChanges = qeltest::EditorEngineFixture;

// Typing and the edit commands mark the document modified; moves,
// selections and views do not; loading, saving and a new document clear
// the mark, a PDF export does not.
TEST_F(EditorChanges, TheEngineKnowsWhetherTheDocumentHasChanges)
{
  Ed->LoadFromFile(U16(qeltest::DataPath("corpus/docx/mammoth-utf8-bom.docx")));
  EXPECT_FALSE(Ed->GetModified());
  for (TQELCommand c : {zocMoveCharRight, zocMoveEndOfDoc, zocSelectAll, zocClipboardCopy, zocSelectClear,
                        zocMoveBeginningOfDoc, zocControlLayoutWeb, zocControlLayoutPrint})
    Ed->CommandUI(c);
  EXPECT_FALSE(Ed->GetModified());
  Ed->KeyPress(u'x');
  EXPECT_TRUE(Ed->GetModified());

  const std::string dir = qeltest::TempDir();
  Ed->SaveToFile(U16(dir + "/changes.docx"));
  EXPECT_FALSE(Ed->GetModified());
  for (TQELCommand c : {zocFormatBold, zocControlNewPara, zocDelCharLeft, zocControlUndo}) {
    Ed->CommandUI(c);
    EXPECT_TRUE(Ed->GetModified()) << int(c);
    Ed->SaveToFile(U16(dir + "/changes.rtf"));
    EXPECT_FALSE(Ed->GetModified()) << int(c);
  }
  Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
  EXPECT_TRUE(Ed->GetModified());
  Ed->SaveToFile(U16(dir + "/changes.pdf"));
  EXPECT_TRUE(Ed->GetModified()) << "a PDF is no copy of the document";
  Ed->CommandUI(zocControlNewDoc);
  EXPECT_FALSE(Ed->GetModified());
  Ed->CommandUI(zocFormatParaCenter);
  EXPECT_TRUE(Ed->GetModified());
  Ed->LoadFromFile(U16(dir + "/changes.docx"));
  EXPECT_FALSE(Ed->GetModified());
}

}  // namespace
