// Text typed into a table cell after scrolling with the wheel and clicking
// between two words goes, all of it, where the click put the caret. The
// documents are made by python-docx (Tests/data/editor/make_click_fixtures.py)
// and by LibreOffice (make_cyrillic_libreoffice.py: a macro-enabled one);
// narrow-cells.docx (make_narrow_cells.py) has narrow cells of Russian text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "EditorTestSupport.h"
#include "TestQELWriterSupport.h"

namespace {

class WriterCellTyping : public qelwritertest::WriterFixture {
 public:
  // The paragraph of a table cell holding AText.
  TQELLogPara* CellParaWith(const std::u16string& AText)
  {
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next())
      if (p->Cell() && p->GetPlainText().find(AText) != std::u16string::npos) return p;
    ADD_FAILURE() << "no cell holds " << U8(AText);
    return nullptr;
  }
  // The wheel, AClicks notches at a time, until the row of APara holding
  // its 1-based character ACharPos shows with room below it.
  void WheelTo(TQELLogPara* APara, int32_t ACharPos, int32_t AClicks)
  {
    TQELLogPos at;
    at.Assign(APara, ACharPos);
    for (int i = 0; i < 200; ++i) {
      TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
      ASSERT_NE(page, nullptr);
      TQELLogPhyPosition pos;
      pos.Assign(APara, ACharPos);
      const TQELPhyRow* row = APara->GetRows()->GetItems(pos.FindRow(ACharPos));
      if (page->FAbsCY1 + row->FY < W->GetScrArea()->GetY2() - 100) return;
      W->HandleMouseWheel(-120 * AClicks, 0, 300, 300);
    }
    FAIL() << "the wheel did not reach the row";
  }
  // A click on the left half of APara's character ACharPos (1-based), as
  // the painter places it on the screen.
  void ClickOnChar(TQELLogPara* APara, int32_t ACharPos)
  {
    TQELEditor* ed = W->GetEditor();
    TQELLogPos at;
    at.Assign(APara, ACharPos);
    TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
    ASSERT_NE(page, nullptr);
    TQELLogPhyPosition pos;
    pos.Assign(APara, ACharPos);
    TQELRowEditor measure(ed->GetGDI(), Main()->GetMasterCHP(), ed->GetArea());
    measure.RowChanged(&pos);
    ASSERT_GE(pos.FRowIndex, 0);
    const TQELPhyRow* row = APara->GetRows()->GetItems(pos.FRowIndex);
    const size_t k = size_t(ACharPos - row->FirstPos() + 1);
    ASSERT_LT(k, measure.GetChars().size());
    const double x = page->FAbsCX1 + measure.GetChars()[k].X + 1;
    const double y = page->FAbsCY1 + row->FY - 2;
    Click(W->GetLeftGutterSz() + int32_t(x), W->GetTopGutterSz() + int32_t(y));
  }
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

// A document written by LibreOffice (a DOCM) with cells of several lines in
// several fonts and sizes: the wheel (a few notches at a time, or many),
// a click between two words of a cell's later line, "Bravo cell words "
// typed key by key; every character goes where the click put the caret.
TEST_F(WriterCellTyping, LibreOfficeDocmCellsOfSeveralLinesAndFontsTakeTypedWordsWhereClicked)
{
  struct Case {
    const char16_t* Marker;
    const char16_t* Before;  // the word the click lands in front of; nil: the second word of a later line
    int32_t Notches;
    double Zoom;
  };
  const Case cases[] = {
      {u"Omega", u"Omega", 1, 1.0}, {u"Sigma", u"более", 3, 1.0}, {u"Delta", u"не", 5, 1.0},
      {u"Kappa", u"более", 10, 1.0}, {u"Omega", nullptr, 2, 1.0},  {u"Sigma", nullptr, 4, 1.0},
      {u"Delta", nullptr, 1, 1.0},  {u"Kappa", nullptr, 7, 1.0},   {u"Omega", u"Omega", 2, 0.5},
      {u"Sigma", u"более", 3, 0.75}, {u"Delta", nullptr, 4, 1.5},  {u"Kappa", u"не", 6, 2.0},
  };
  std::u16string last;  // the cell as the last case left it
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Marker) + (c.Before ? " before " + U8(c.Before) : " in a later line") + " at zoom " +
                 std::to_string(c.Zoom));
    W->LoadFromFile(qeltest::DataPath16("editor/cyrillic-lo.docm"));
    W->GetEditor()->CommandUI(zocControlZoom, c.Zoom);
    TQELLogPara* para = CellParaWith(c.Marker);
    ASSERT_NE(para, nullptr);
    const std::u16string text = para->GetPlainText();
    ASSERT_GT(para->GetRows()->Count(), 1) << "the cell holds several lines";
    const std::u16string phrase = std::u16string(u"Оплата не ") + c.Marker + u" более";
    const size_t at = text.find(phrase);
    ASSERT_NE(at, std::u16string::npos);
    size_t word = 0;
    if (c.Before) {
      word = text.find(std::u16string(u" ") + c.Before + u" ", at - 1) + 1;
    } else {
      const TQELPhyRow* row = para->GetRows()->GetItems(para->GetRows()->Count() - 1);
      word = text.find(u' ', size_t(row->FirstPos() - 1)) + 1;
      ASSERT_LT(word, text.size());
    }
    const int32_t pos = int32_t(word) + 1;
    WheelTo(para, pos, c.Notches);
    ASSERT_GT(W->GetVScroll()->GetPosition(), 0);
    ClickOnChar(para, pos);
    ASSERT_EQ(W->GetEditor()->GetFocusDoc()->GetCaretPos()->FPara, para);
    ASSERT_EQ(W->GetEditor()->GetFocusDoc()->GetCaretPos()->FCharPos, pos);
    Type(u"Bravo cell words ");
    std::u16string expected = text;
    expected.insert(word, u"Bravo cell words ");
    EXPECT_EQ(para->GetPlainText(), expected);
    last = expected;
  }
  // python-docx opens the saved file, LibreOffice reads the typed words.
  const std::string text = qeltest::JudgeDocx(SaveDocx());
  EXPECT_NE(text.find(U8(last)), std::string::npos) << text;
}

// In the control, scrolled by the wheel so that the Russian table's last
// row stands across the page break: after each key typed into that row the
// view as the band painting left it equals the view painted whole.
TEST_F(WriterCellTyping, TheViewAfterEachKeyInARowAcrossPagesIsTheWholeView)
{
  W->LoadFromFile(qeltest::DataPath16("editor/cyrillic.docx"));
  const std::u16string text = u"Оплата не позднее Omega пятого числа месяца";
  TQELLogPara* para = CellPara(text);
  ASSERT_NE(para, nullptr);
  const int32_t pos = int32_t(text.find(u"Omega")) + 1;
  WheelTo(para, pos, 1);
  ClickOnChar(para, pos);
  ASSERT_EQ(W->GetEditor()->GetFocusDoc()->GetCaretPos()->FCharPos, pos);
  TQELGDI* gdi = W->GetEditor()->GetGDI();
  auto pixels = [&] {
    const uint32_t* p = gdi->GetBitmap();
    return p ? std::vector<uint32_t>(p, p + size_t(gdi->FWidth) * size_t(gdi->FHeight)) : std::vector<uint32_t>();
  };
  for (const char16_t* group : {u"B", u"ravo", u" cell words ", u"and more words to wrap "}) {
    SCOPED_TRACE(U8(group));
    Type(group);
    QELLinuxProcessMessages();
    const std::vector<uint32_t> partial = pixels();
    ASSERT_FALSE(partial.empty());
    EXPECT_GT(std::count_if(partial.begin(), partial.end(), [](uint32_t c) { return (c & 0xFF) < 96; }), 1000)
        << "the view shows text";
    W->GetEditor()->GetPaintDoc()->InvalidateView();
    W->GetEditor()->RepaintUI();
    const std::vector<uint32_t> whole = pixels();
    ASSERT_EQ(partial.size(), whole.size());
    int32_t first = -1, last = -1;
    for (size_t i = 0; i < whole.size(); ++i)
      if (partial[i] != whole[i]) {
        if (first < 0) first = int32_t(i / size_t(gdi->FWidth));
        last = int32_t(i / size_t(gdi->FWidth));
      }
    EXPECT_EQ(first, -1) << "view rows " << first << ".." << last << " differ";
  }
  EXPECT_EQ(para->GetPlainText(), u"Оплата не позднее Bravo cell words and more words to wrap Omega пятого числа месяца");
}

}  // namespace

namespace {

// Clicks at the line boundaries of wrapped cells (Russian text): on the
// first word of a later line, just left of it, on the space ending the line
// above, at a line's left edge and right of a line's last character; each
// after a few notches of the wheel, with the pointer moved and time passing
// between the events as in a real window, and the upper-case letter typed
// with Shift pressed and released. Whatever place the click gives the
// caret, the typed words go there in one piece, though they make the line
// wrap anew.
TEST_F(WriterCellTyping, ClicksAtTheLineBoundariesOfWrappedCellsTakeTheTypedWordsInOnePiece)
{
  enum Where { OnWord, LeftOfWord, OnSpace, LineStart, LineEnd };
  struct Point {
    int32_t Para;  // the index of the paragraph in the document
    int32_t Pos;   // its character whose line is clicked
    Where At;
  };
  int failures = 0, tried = 0;
  for (const char* file : {"editor/cyrillic-lo.docm", "editor/cyrillic.docx", "editor/narrow-cells.docx"}) {
    W->LoadFromFile(qeltest::DataPath16(file));
    std::vector<Point> points;
    int32_t index = 0;
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next(), ++index) {
      if (!p->Cell() || p->GetRows()->Count() < 2) continue;
      // Each later line's start: on its first word, just left of it, on
      // the space that ends the line above, at its left edge; and right of
      // each line's end.
      const std::u16string t = p->GetPlainText();
      for (int32_t r = 0; r < p->GetRows()->Count(); ++r) {
        const int32_t first = p->GetRows()->GetItems(r)->FirstPos();
        points.push_back({index, first, LineEnd});
        if (r == 0) continue;
        points.push_back({index, first, OnWord});
        points.push_back({index, first, LeftOfWord});
        points.push_back({index, first, LineStart});
        if (first > 1 && t[size_t(first - 2)] == u' ') points.push_back({index, first - 1, OnSpace});
      }
    }
    ASSERT_FALSE(points.empty());
    for (const Point& pt : points) {
      W->LoadFromFile(qeltest::DataPath16(file));
      TQELLogPara* para = Main()->GetLogParas()->First();
      for (int32_t i = 0; para && i < pt.Para; ++i) para = para->Next();
      ASSERT_NE(para, nullptr);
      WheelTo(para, pt.Pos, 3);
      TQELEditor* ed = W->GetEditor();
      TQELLogPos at;
      at.Assign(para, pt.Pos);
      TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
      ASSERT_NE(page, nullptr);
      TQELLogPhyPosition pos;
      pos.Assign(para, pt.Pos);
      TQELRowEditor measure(ed->GetGDI(), Main()->GetMasterCHP(), ed->GetArea());
      measure.RowChanged(&pos);
      ASSERT_GE(pos.FRowIndex, 0);
      const TQELPhyRow* row = para->GetRows()->GetItems(pos.FRowIndex);
      const auto& chars = measure.GetChars();
      const size_t k = size_t(pt.Pos - row->FirstPos() + 1);
      ASSERT_LT(k, chars.size());
      double x = chars[k].X + 1;
      if (pt.At == LeftOfWord) x = chars[k].X - 1;
      if (pt.At == OnSpace) x = (chars[k].X + chars[std::min(k + 1, chars.size() - 1)].X) / 2;
      if (pt.At == LineStart) x = chars[1].X - 2;
      if (pt.At == LineEnd) x = chars.back().X + 4;
      const int32_t cx = W->GetLeftGutterSz() + int32_t(page->FAbsCX1 + x);
      const int32_t cy = W->GetTopGutterSz() + int32_t(page->FAbsCY1 + row->FY - 2);
      // As xdotool drives a window: the pointer moves there, clicks, and
      // time passes between the events, so the timers run.
      W->HandleMouseMove(0, cx, cy);
      Advance(20);
      QELLinuxProcessMessages();
      Click(cx, cy);
      Advance(20);
      QELLinuxProcessMessages();
      W->HandleMouseMove(0, cx, cy);
      Advance(600);
      QELLinuxProcessMessages();
      TQELLogPara* into = ed->GetFocusDoc()->GetCaretPos()->FPara;
      const int32_t caret = ed->GetFocusDoc()->GetCaretPos()->FCharPos;
      ASSERT_NE(into, nullptr);
      std::u16string expected = into->GetPlainText();
      expected.insert(size_t(caret - 1), u"Bravo cell words ");
      for (char16_t c : std::u16string(u"Bravo cell words ")) {
        const bool upper = c >= u'A' && c <= u'Z';
        if (upper) {
          QELLinuxKeyboardState().Shift = true;
          W->HandleKeyDown(0x10, 0);
          Advance(12);
          QELLinuxProcessMessages();
        }
        const uint16_t vk = c == u' ' ? 0x20 : uint16_t(std::toupper(int(c)));
        QELLinuxKeyboardState().Shift = upper;
        W->HandleKeyDown(vk, 0);
        W->HandleChar(c);
        Advance(12);
        QELLinuxProcessMessages();
        W->HandleKeyUp(vk, 0);
        if (upper) {
          W->HandleKeyUp(0x10, 0);
          QELLinuxKeyboardState() = TQELLinuxKeyboardState();
        }
        Advance(12);
        QELLinuxProcessMessages();
      }
      ++tried;
      if (into->GetPlainText() != expected && ++failures < 20)
        ADD_FAILURE() << file << " para " << pt.Para << " pos " << pt.Pos << " where " << int(pt.At) << " caret "
                      << caret << " (row " << pos.FRowIndex << ")\n  got " << U8(into->GetPlainText()) << "\n want "
                      << U8(expected);
    }
  }
  EXPECT_GT(tried, 100);
  EXPECT_EQ(failures, 0) << "of " << tried;
}

}  // namespace
