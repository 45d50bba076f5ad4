// A table inserted in a cell centred (or bottom-aligned) vertically stands
// below the cell's text, on the screen as in print, with its own lines and
// the paragraph after it moved down with the text; clicks on its text land
// there. The document is made by python-docx
// (Tests/data/editor/make_sweep_fixtures.py).
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <string>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELPhyRows.h"

namespace {

using CentredCells = qeltest::EditorEngineFixture;

// The body paragraph of the cell holding AText.
TQELLogPara* CentredParaOf(TQELLogDocEditor* ADoc, const std::u16string& AText)
{
  TQELLogParas* body = ADoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i)))
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) {
          TQELLogParas* ps = t->GetRows(r)->GetCells(c)->GetParas();
          for (int32_t p = 0; p < ps->Count(); ++p)
            if (auto* para = dynamic_cast<TQELLogPara*>(ps->GetItems(p)))
              if (para->GetPlainText() == AText) return para;
        }
  return nullptr;
}

TEST_F(CentredCells, ATableInsertedInACentredCellStandsBelowItsText)
{
  Ed->LoadFromFile(qeltest::DataPath16("editor/centred.docx"));
  TQELLogPara* words = CentredParaOf(Main(), u"Centred words");
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->Cell()->FAlignVert, atcavCenter);
  TQELLogPos end;
  end.Assign(words, words->EndOfParaPos());
  Ed->CommandUI(zocMovePos, &end);
  Ed->CommandUI(zocInsertTableAtCaret, 1, 1);
  Ed->KeyPress(u'N');
  Ed->KeyPress(u'e');
  Ed->KeyPress(u's');
  Ed->KeyPress(u't');
  TQELLogPara* inner = Caret()->FPara;
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->GetPlainText(), u"Nest");
  TQELTableCell* innerCell = inner->Cell();
  ASSERT_NE(innerCell, nullptr);
  TQELTableCell* outer = words->Cell();
  ASSERT_EQ(innerCell->ParentCell(), outer);
  TQELLogParas* cellParas = outer->GetParas();
  ASSERT_EQ(cellParas->Count(), 3);
  auto* nested = dynamic_cast<TQELTable*>(cellParas->GetItems(1));
  auto* afterNested = dynamic_cast<TQELLogPara*>(cellParas->GetItems(2));
  ASSERT_NE(nested, nullptr);
  ASSERT_NE(afterNested, nullptr);

  // The text, then the nested table's row, then the paragraph after it:
  // top to bottom without overlap, all inside the outer row.
  const TQELPhyRow* wordsRow = words->GetRows()->Last();
  const TQELTableRow* nestedRow = nested->GetRows(0);
  const TQELPhyRow* innerRow = inner->GetRows()->First();
  const TQELPhyRow* afterRow = afterNested->GetRows()->First();
  ASSERT_TRUE(wordsRow && innerRow && afterRow);
  EXPECT_GE(nestedRow->FPixY1 + 0.5, wordsRow->GetY2()) << "the nested table's top is above the cell's text";
  EXPECT_GE(innerRow->GetY1() + 0.5, nestedRow->FPixY1) << "the nested text is above its table";
  EXPECT_LE(innerRow->GetY1(), nestedRow->FPixY2) << "the nested text is below its table";
  EXPECT_GE(afterRow->GetY1() + 0.5, nestedRow->FPixY2) << "the paragraph after the nested table overlaps it";
  const TQELTableRow* outerRow = outer->GetRow();
  EXPECT_LE(outerRow->FPixY1, wordsRow->GetY1());
  EXPECT_LE(afterRow->GetY2(), outerRow->FPixY2 + 0.5);
  // Centred: as much room above the text as below the nested table (the
  // paragraph closing the cell after a table takes none).
  EXPECT_NEAR(wordsRow->GetY1() - outerRow->FPixY1, outerRow->FPixY2 - nested->GetRows(0)->FPixY2, 3);

  // The nested table's hit area covers its row where it now stands: a click
  // on its text goes there.
  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  const int32_t x = int32_t(page->FAbsCX1 + innerRow->GetX() + 1), y = int32_t(page->FAbsCY1 + (innerRow->GetY1() + innerRow->GetY2()) / 2);
  PlaceCaret(0, 1);
  Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
  Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  EXPECT_EQ(Caret()->FPara, inner);
  Ed->KeyPress(u'!');
  EXPECT_EQ(inner->GetPlainText(), u"!Nest");

  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string path = qeltest::TempDir() + "/editor-centred-nested.docx";
  Ed->SaveToFile(U16(path));
  const std::string text = qeltest::JudgeDocx(path);
  EXPECT_NE(text.find("Centred words"), std::string::npos) << text;
  EXPECT_NE(text.find("!Nest"), std::string::npos) << text;
}

}  // namespace
