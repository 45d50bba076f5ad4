// Clicks on the text of table cells put the caret on the line under the
// pointer, also in cells merged down over several rows, in cells spanning
// rows and columns, and on every page a table runs over; a character typed
// then goes there. The documents are made by python-docx and LibreOffice
// (Tests/data/editor/make_click_fixtures.py).
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/document/QELLogParas.h"
#include "TestSupport.h"

namespace {

// A laid-out line of a cell's paragraph and the page it is shown on.
struct CellLine {
  TQELLogPara* Para;
  TQELPhyRow* Row;
  TQELPhyPage* Page;
};

class CellClicks : public qeltest::EditorEngineFixture {
 public:
  void Load(const std::string& AFile) { Ed->LoadFromFile(qeltest::DataPath16("editor/" + AFile)); }

  // Every line holding text of a paragraph in a table cell, page by page.
  std::vector<CellLine> Lines()
  {
    std::vector<CellLine> out;
    TQELPhyPages* pages = Main()->GetPages();
    for (int32_t p = 0; p < pages->Count(); ++p) {
      TQELPhyPage* page = pages->GetItems(p);
      for (int32_t i = 0; i < page->FRows->Count(); ++i) {
        TQELPhyRow* row = page->FRows->GetItems(i);
        auto* para = dynamic_cast<TQELLogPara*>(row->FPara);
        if (!para || !para->Cell() || row->Empty() || row->Len() <= 0) continue;
        if (row->PlainText().find_first_not_of(u' ') == std::u16string::npos) continue;
        out.push_back({para, row, page});
      }
    }
    return out;
  }

  // The line holding AText (its first line when it wraps).
  CellLine LineOf(const std::u16string& AText)
  {
    for (const CellLine& l : Lines())
      if (l.Para->GetPlainText().find(AText) != std::u16string::npos) return l;
    ADD_FAILURE() << "no line holds " << U8(AText);
    return {};
  }

  // A click on the left half of the line's first character.
  void Click(const CellLine& ALine)
  {
    const int32_t x = int32_t(ALine.Page->FAbsCX1 + ALine.Row->GetX() + 1.5);
    const int32_t y = int32_t(ALine.Page->FAbsCY1 + ALine.Row->FY - 2);
    Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
    Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  }

  // Clicks every line of the document's cells; the caret must land at the
  // start of the line clicked.
  void CheckEveryLine()
  {
    const std::vector<CellLine> lines = Lines();
    ASSERT_GT(lines.size(), 3u);
    int failures = 0;
    for (const CellLine& l : lines) {
      // A caret move lays nothing out again: the lines stay valid.
      Click(l);
      const TQELCaretLogPhyPosition* caret = Caret();
      const bool ok = caret->FPara == l.Para && caret->FCharPos == std::max(l.Row->FLogPos1, 1);
      if (!ok && ++failures <= 5)
        ADD_FAILURE() << "a click on \"" << U8(l.Row->PlainText()) << "\" (page " << l.Page->FIndex + 1
                      << ") put the caret at " << caret->FCharPos << " of \""
                      << (caret->FPara ? U8(caret->FPara->GetPlainText()) : std::string("(none)")) << "\"";
    }
    EXPECT_EQ(failures, 0) << "of " << lines.size() << " lines";
  }

  // Clicks on the start of the line holding AText and types AChar: the
  // paragraph then reads AWant.
  void ClickAndType(const std::u16string& AText, char16_t AChar, const std::u16string& AWant)
  {
    const CellLine l = LineOf(AText);
    ASSERT_NE(l.Para, nullptr);
    Click(l);
    Ed->KeyPress(AChar);
    EXPECT_EQ(l.Para->GetPlainText(), AWant);
  }
};

TEST_F(CellClicks, ScheduleWithWeeksMergedDownOverTwoPages)
{
  Load("schedule.docx");
  ASSERT_GE(Main()->GetPages()->Count(), 2) << "the table runs over a page edge";
  CheckEveryLine();
  // The first topic of week 1, then one on the second page.
  ClickAndType(u"Functional Notation", u'#', u"#Functional Notation (2.1)");
  const CellLine late = LineOf(u"Inverse Trigonometry");
  EXPECT_GT(late.Page->FIndex, 0);
  ClickAndType(u"Inverse Trigonometry", u'#', u"#Inverse Trigonometry");
  // The merged week cell: its second paragraph.
  ClickAndType(u"Unit 2 quiz", u'#', u"#Unit 2 quiz");
}

TEST_F(CellClicks, OdtCellSpanningRowsAndColumns)
{
  Load("spans.odt");
  CheckEveryLine();
  ClickAndType(u"Span first line", u'#', u"#Span first line");
  ClickAndType(u"Span third line", u'#', u"#Span third line");
  ClickAndType(u"Wharf", u'#', u"#Wharf");
}

}  // namespace
