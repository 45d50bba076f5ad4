// A vertically merged cell and a row that run over a page edge, driven in
// the writer control as a person does: Tab never enters the covered part of
// a merge, a click on the merged cell's part on the next page types into the
// merged cell, and a click in a row across pages keeps the view where it is
// with the text typed where the click was. The document is made by
// python-docx (Tests/data/editor/make_report_fixture.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELVCL.h"
#include "EditorTestSupport.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kMergedTab = 0x09;

class WriterMergedRows : public qelwritertest::WriterFixture {
 protected:
  void SetUp() override
  {
    WriterFixture::SetUp();
    W->LoadFromFile(qeltest::DataPath16("editor/report.docx"));
  }
  TQELLogPara* ParaWith(const std::u16string& AText) const
  {
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next())
      if (p->GetPlainText().find(AText) != std::u16string::npos) return p;
    ADD_FAILURE() << "no paragraph holds " << U8(AText);
    return nullptr;
  }
  TQELLogPara* CaretPara() const { return Main()->GetCaretPos()->FPara; }
  // The page listing the line.
  TQELPhyPage* PageOf(const TQELPhyRow* ARow) const
  {
    TQELPhyPages* pages = Main()->GetPages();
    for (int32_t i = 0; i < pages->Count(); ++i) {
      const TQELPhyRowsList* rows = pages->GetItems(i)->FRows.get();
      for (int32_t r = 0; rows && r < rows->Count(); ++r)
        if (rows->GetItems(r) == ARow) return pages->GetItems(i);
    }
    return nullptr;
  }
  // The line of APara holding its character ACharPos.
  const TQELPhyRow* LineOf(TQELLogPara* APara, int32_t ACharPos) const
  {
    TQELLogPhyPosition pos;
    pos.Assign(APara, ACharPos);
    const int32_t r = pos.FindRow(ACharPos);
    return r >= 0 ? APara->GetRows()->GetItems(r) : nullptr;
  }
  // The wheel until page-relative height AY of APage shows in the middle
  // third of the view.
  void WheelToShow(TQELPhyPage* APage, double AY)
  {
    for (int i = 0; i < 300; ++i) {
      const double y = APage->FAbsCY1 + AY;
      const double mid = (W->GetScrArea()->GetY1() + W->GetScrArea()->GetY2()) / 2.0;
      if (std::abs(y - mid) < 120) return;
      W->HandleMouseWheel(y > mid ? -120 : 120, 0, 300, 300);
    }
    FAIL() << "the wheel did not bring the place into view";
  }
  // A click at page-relative coordinates, as the control gets it.
  void ClickOnPage(TQELPhyPage* APage, double AX, double AY)
  {
    const int32_t x = W->GetLeftGutterSz() + int32_t(APage->FAbsCX1 + AX);
    const int32_t y = W->GetTopGutterSz() + int32_t(APage->FAbsCY1 + AY);
    W->HandleMouseMove(0, x, y);
    Advance(20);
    Click(x, y);
    Advance(600);
    QELLinuxProcessMessages();
  }
  // The x of the left half of APara's character ACharPos on its line.
  double CharX(TQELLogPara* APara, int32_t ACharPos) const
  {
    TQELEditor* ed = W->GetEditor();
    TQELLogPhyPosition pos;
    pos.Assign(APara, ACharPos);
    TQELRowEditor measure(ed->GetGDI(), Main()->GetMasterCHP(), ed->GetArea());
    measure.RowChanged(&pos);
    const TQELPhyRow* row = APara->GetRows()->GetItems(pos.FRowIndex);
    const size_t k = size_t(ACharPos - row->FirstPos() + 1);
    return k < measure.GetChars().size() ? measure.GetChars()[k].X + 1 : 0;
  }
  // How many pixels of the view show the fill of selected cells.
  int64_t SelectedFillPixels() const
  {
    QELLinuxProcessMessages();
    TQELGDI* gdi = W->GetEditor()->GetGDI();
    const uint32_t* p = gdi->GetBitmap();
    if (!p) return 0;
    return std::count_if(p, p + size_t(gdi->FWidth) * size_t(gdi->FHeight),
                         [](uint32_t c) { return (c & 0xFFFFFF) == 0x70AFEF || (c & 0xFFFFFF) == 0xEFAF70; });
  }
  // The cells of the document marked selected, by their first paragraph's
  // text.
  std::string SelectedCells() const
  {
    std::string out;
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next())
      if (p->Cell() && p->Cell()->GetSelected() && p == p->Cell()->FirstPara())
        out += (out.empty() ? "" : "|") + U8(p->GetPlainText());
    return out;
  }
  // The text of every cell a vertical merge covers below its first cell,
  // as saved: LibreOffice and python-docx never show it.
  std::string CoveredText(const std::string& ADocx)
  {
    using qelwritertest::L;
    std::string out;
    EXPECT_TRUE(qelwritertest::DocxXPath(ADocx, "word/document.xml",
                                         "//" + L("tc") + "[" + L("tcPr") + "/" + L("vMerge") +
                                             "[not(@*[local-name()='val']='restart')]]//" + L("t") + "/text()",
                                         out));
    return out;
  }
};

TEST_F(WriterMergedRows, TabAndShiftTabPassTheCoveredPartOfAMerge)
{
  TQELLogPara* checkedA = ParaWith(u"Checked A");
  TQELLogPara* depth2 = ParaWith(u"Depth 2");
  ASSERT_TRUE(checkedA && depth2);
  TQELLogPos at(checkedA, 1);
  W->GetEditor()->CommandUI(zocMovePos, &at);
  Key(kMergedTab);
  EXPECT_EQ(CaretPara(), depth2) << "Tab went into the merged column's covered part";
  Type(u"T");
  Key(kMergedTab, true);
  EXPECT_EQ(CaretPara(), checkedA);
  // Every later row alike: Tab from the last column reaches the next row's
  // second cell.
  for (int row = 2; row < 14; ++row) {
    TQELLogPara* last = ParaWith(u"Checked " + std::u16string(1, char16_t(u'A' + row - 1)));
    ASSERT_NE(last, nullptr);
    TQELLogPos from(last, 1);
    W->GetEditor()->CommandUI(zocMovePos, &from);
    Key(kMergedTab);
    ASSERT_NE(CaretPara(), nullptr);
    TQELTableCell* cell = CaretPara()->Cell();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->GetMerged() && !cell->GetMergedRoot()) << "row " << row;
    EXPECT_EQ(U8(CaretPara()->GetPlainText()), "Depth " + std::to_string(row + 1));
  }
  Type(u"U");
  const std::string docx = SaveDocx();
  EXPECT_EQ(CoveredText(docx), "");
  const std::string text = qeltest::JudgeDocx(docx);
  EXPECT_NE(text.find("TDepth 2"), std::string::npos) << text;
  EXPECT_NE(text.find("UDepth 14"), std::string::npos) << text;
}

TEST_F(WriterMergedRows, AClickOnTheMergedCellsPartOnTheNextPageTypesIntoIt)
{
  TQELLogPara* harbour = ParaWith(u"Harbour");
  TQELLogPara* depth12 = ParaWith(u"Depth 12");
  TQELLogPara* max12 = ParaWith(u"Max 12.22 m");
  ASSERT_TRUE(harbour && depth12 && max12);
  const TQELPhyRow* line = LineOf(depth12, 1);
  ASSERT_NE(line, nullptr);
  TQELPhyPage* page = PageOf(line);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(PageOf(LineOf(harbour, 1)), Main()->GetPages()->GetItems(page->FIndex - 1))
      << "the merged cell's text stands on the page before";
  TQELTableCell* covered = depth12->Cell()->GetRow()->GetCells(0);
  ASSERT_TRUE(covered->GetMerged());
  WheelToShow(page, line->FY);
  ClickOnPage(page, (covered->FPixX1 + covered->FPixX2) / 2, line->FY - 2);
  EXPECT_EQ(CaretPara(), harbour) << "the click went into " << U8(CaretPara()->GetPlainText());
  Type(u"MCA");
  EXPECT_EQ(max12->GetPlainText(), u"Max 12.22 m");
  EXPECT_EQ(depth12->GetPlainText(), u"Depth 12");
  EXPECT_NE(harbour->GetPlainText().find(u"MCA"), std::u16string::npos) << U8(harbour->GetPlainText());
  const std::string docx = SaveDocx();
  EXPECT_EQ(CoveredText(docx), "");
  const std::string text = qeltest::JudgeDocx(docx);
  EXPECT_NE(text.find("MCA"), std::string::npos) << text;
  EXPECT_EQ(text.find("MCAMax"), std::string::npos) << text;
}

TEST_F(WriterMergedRows, AClickInARowAcrossPagesKeepsTheViewAndTypesWhereClicked)
{
  // A short cell beside the long one (its line on the row's first page,
  // reading order puts it after all of the long cell's lines), lines of
  // the long cell on the row's later pages and on its first one.
  for (const char16_t* entry : {u"Calm", u"Entry 52:", u"Entry 58:", u"Entry 3:"}) {
    SCOPED_TRACE(U8(entry));
    TQELLogPara* para = ParaWith(entry);
    ASSERT_NE(para, nullptr);
    const TQELPhyRow* line = LineOf(para, 3);
    ASSERT_NE(line, nullptr);
    TQELPhyPage* page = PageOf(line);
    ASSERT_NE(page, nullptr);
    WheelToShow(page, line->FY);
    const int32_t scroll = W->GetVScroll()->GetPosition();
    ClickOnPage(page, CharX(para, 3), line->FY - 2);
    ASSERT_EQ(CaretPara(), para);
    EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 3);
    EXPECT_EQ(W->GetVScroll()->GetPosition(), scroll) << "the click scrolled the view";
    const std::u16string before = para->GetPlainText();
    Type(u"Qz");
    EXPECT_EQ(W->GetVScroll()->GetPosition(), scroll) << "typing scrolled the view";
    EXPECT_EQ(para->GetPlainText(), before.substr(0, 2) + u"Qz" + before.substr(2));
    // The caret is drawn on the clicked line (laid out anew by the typing).
    const TQELPhyRow* now = LineOf(para, 5);
    ASSERT_NE(now, nullptr);
    TQELPhyPage* nowPage = PageOf(now);
    ASSERT_NE(nowPage, nullptr);
    const double caretY = W->GetCaret()->FY - W->GetTopGutterSz();
    EXPECT_NEAR(caretY, nowPage->FAbsCY1 + now->FY - now->FAscent, now->FLineHeight + 4);
  }
}

// Shift+Down from the long cell's last line on the row's last page into
// the row below: the selected cells are drawn selected, typing replaces
// exactly them, and no cell stays drawn selected afterwards.
TEST_F(WriterMergedRows, ShiftDownInARowAcrossPagesShowsWhatTypingReplaces)
{
  TQELLogPara* para = ParaWith(u"Entry 60:");
  ASSERT_NE(para, nullptr);
  const TQELPhyRow* line = LineOf(para, 3);
  TQELPhyPage* page = PageOf(line);
  ASSERT_NE(page, nullptr);
  WheelToShow(page, line->FY);
  ClickOnPage(page, CharX(para, 3), line->FY - 2);
  ASSERT_EQ(CaretPara(), para);
  EXPECT_EQ(SelectedFillPixels(), 0);
  const std::u16string all = Text();
  Key(qelwritertest::kVkDown, true);
  Key(qelwritertest::kVkDown, true);
  const std::string selected = SelectedCells();
  EXPECT_EQ(selected, "Entry 1: tide reading at the north quay|Gusts in the afternoon");
  EXPECT_GT(SelectedFillPixels(), 500) << "cells " << selected << " are not drawn selected";
  Type(u"X");
  // The long cell and the cell below it are emptied, the others kept.
  const std::u16string now = Text();
  EXPECT_NE(now.find(u"\tTidal\r\n\tX\r\n\tCalm\r\n\r\n\tWind\r\n\t\r\n\tFresh"), std::u16string::npos) << U8(now);
  EXPECT_EQ(now.find(u"Entry"), std::u16string::npos);
  EXPECT_NE(all, now);
  EXPECT_EQ(SelectedCells(), "");
  EXPECT_EQ(SelectedFillPixels(), 0) << "cells stay drawn selected";
}

}  // namespace
