// Text typed into a table cell after scrolling with the wheel and clicking
// between two words goes, all of it, where the click put the caret. The
// document is made by python-docx (Tests/data/editor/make_click_fixtures.py).
#include <gtest/gtest.h>

#include <string>

#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "TestQELWriterSupport.h"

namespace {

class WriterCellTyping : public qelwritertest::WriterFixture {
 public:
  // The paragraph of a table cell whose text is AText.
  TQELLogPara* CellPara(const std::u16string& AText)
  {
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next())
      if (p->Cell() && p->GetPlainText() == AText) return p;
    ADD_FAILURE() << "no cell reads " << U8(AText);
    return nullptr;
  }
};

TEST_F(WriterCellTyping, WheelClickBetweenTwoWordsAndTypeKeepsTheTextTogether)
{
  W->LoadFromFile(qeltest::DataPath16("editor/cyrillic.docx"));
  const std::u16string text = u"Срок поставки не более десяти дней";
  TQELLogPara* para = CellPara(text);
  ASSERT_NE(para, nullptr);
  TQELEditor* ed = W->GetEditor();
  // The wheel brings the cell into the view.
  TQELLogPos at;
  at.Assign(para, 1);
  const TQELPhyRow* row = para->GetRows()->GetItems(0);
  for (int i = 0; i < 200; ++i) {
    TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
    ASSERT_NE(page, nullptr);
    if (page->FAbsCY1 + row->FY < W->GetScrArea()->GetY2() - 100) break;
    W->HandleMouseWheel(-120, 0, 300, 300);
  }
  ASSERT_GT(W->GetVScroll()->GetPosition(), 0);
  TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
  // Between "не " and "более": on the left half of the "б".
  const int32_t b = int32_t(text.find(u"более")) + 1;
  TQELLogPhyPosition pos;
  pos.Assign(para, 1);
  TQELRowEditor measure(ed->GetGDI(), Main()->GetMasterCHP(), ed->GetArea());
  measure.RowChanged(&pos);
  ASSERT_GT(int32_t(measure.GetChars().size()), b);
  const double x = page->FAbsCX1 + measure.GetChars()[size_t(b)].X + 1;
  const double y = page->FAbsCY1 + row->FY - 2;
  Click(W->GetLeftGutterSz() + int32_t(x), W->GetTopGutterSz() + int32_t(y));
  ASSERT_EQ(ed->GetFocusDoc()->GetCaretPos()->FPara, para);
  ASSERT_EQ(ed->GetFocusDoc()->GetCaretPos()->FCharPos, b);
  Type(u"Bravo cell words ");
  EXPECT_EQ(para->GetPlainText(), u"Срок поставки не Bravo cell words более десяти дней");
}

}  // namespace
