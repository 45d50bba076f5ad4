// The word-processor control driven like a user drives it: keys typed and
// saved (judged by LibreOffice and xmllint), caret blink times on the test
// clock, the wheel, emoticons, a drop-down form field chosen by mouse,
// scrolling while a selection is dragged below the view, loading that
// fails, and the control's properties.
#include "QEL/editor/QELWriterVcl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Component.h"
#include "Platform/Files.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELUtils.h"
#include "TestQELWriterSupport.h"
#include "TestSupport.h"

namespace {

using qelwritertest::DocxXPath;
using qelwritertest::kVkBack;
using qelwritertest::kVkEscape;
using qelwritertest::kVkLeft;
using qelwritertest::kVkReturn;
using qelwritertest::L;

// These tests feed key, mouse and wheel events to a writer control and read the effect back from
// its text, scroll bars, caret state, list box or a saved document. The fixture tests share the
// control W. Timed behaviour moves on with Advance, and a drop-down list chosen by mouse or Escape
// closes when QELLinuxProcessMessages runs, so the calls must keep that order. The remaining tests
// make their own control or form to look at design time, ownership and cursor numbers.
class WriterKeys : public qelwritertest::WriterFixture {};

TEST_F(WriterKeys, TypedKeysAreSavedAsLibreOfficeAndXmllintSeeThem)
{
  // "Hello", Return, "Wordl", Backspace twice, "ld", then Shift+Left five
  // times selects "World" and Ctrl+B makes it bold.
  Type(u"Hello");
  Key(kVkReturn, false, false, u'\r');
  Type(u"Wordl");
  // The two Backspaces cut "Wordl" to "Wor", and the "ld" typed next completes "World".
  Key(kVkBack);
  Key(kVkBack);
  Type(u"ld");
  for (int i = 0; i < 5; ++i) Key(kVkLeft, true);
  // Ctrl+B comes with character 2, the control character of the second letter, which must not end
  // up in the text: the next check would show it.
  Key('B', false, true, char16_t(2));
  EXPECT_EQ(Text(), u"Hello\r\nWorld");
  const std::string docx = SaveDocx();

  const auto txt = qeltest::LibreOfficeConvert({docx}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  EXPECT_TRUE(qeltest::TextsMatch("Hello\nWorld\n", qeltest::ReadFile(txt[0].Output), {.DropBom = true}));

  // The bold runs hold exactly "World"; "Hello" is in no bold run.
  const std::string boldText = "//" + L("r") + "[" + L("rPr") + "/" + L("b") + "]/" + L("t") + "/text()";
  std::string bold;
  ASSERT_TRUE(DocxXPath(docx, "word/document.xml", boldText, bold));
  EXPECT_EQ(bold, "World");
  std::string paras;
  // Counts only paragraphs directly under the body: one Return makes two of the first, and
  // formatting the second must not add another.
  ASSERT_TRUE(DocxXPath(docx, "word/document.xml", "count(//" + L("body") + "/" + L("p") + ")", paras));
  EXPECT_EQ(paras, "2");
}

TEST_F(WriterKeys, CaretBlinksFastWhileTypingAndSlowAfterAPause)
{
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 500);
  W->HandleKeyDown('A', 0);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  // Stops one millisecond short of the 300 at which the slow rate comes back.
  Advance(299);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  // A second key restarts the pause.
  W->HandleKeyDown('B', 0);
  // This is 598 ms after the first key but only 299 after the second, so the fast rate shows that
  // the second key started the count again. The one millisecond that follows completes the 300.
  Advance(299);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  Advance(1);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 500);
}

TEST_F(WriterKeys, CaretFollowsTheEngineAndHidesUnderASelection)
{
  Type(u"abc");
  // This is a reference to the live caret state, so each later read sees the newest value. That is
  // why the x to compare with is copied into x3 before the caret moves.
  const TQELLinuxCaretState& caret = QELLinuxCaret();
  ASSERT_EQ(caret.Owner, W.get());
  EXPECT_TRUE(caret.Visible());
  const int32_t x3 = caret.X;
  Key(kVkLeft);
  EXPECT_LT(caret.X, x3);
  // The caret sits right of the vertical ruler and below the horizontal one.
  EXPECT_GT(caret.X, W->GetLeftGutterSz());
  EXPECT_GT(caret.Y, W->GetTopGutterSz());
  Key(kVkLeft, true);
  EXPECT_FALSE(caret.Visible());
}

TEST_F(WriterKeys, OneWheelNotchScrollsTwentyFivePixels)
{
  for (int i = 0; i < 80; ++i) Key(kVkReturn, false, false, u'\r');
  // The furthest position checked below is 100, so the document must be able to scroll beyond it.
  // Otherwise the end of the range would hide a wrong step.
  ASSERT_GT(W->GetVScroll()->GetMax(), 100);
  // Back to the top, then turn the wheel.
  W->GetVScroll()->SetPosition(0);
  W->HandleMouseWheel(-120, 0, 100, 100);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 25);
  EXPECT_EQ(W->GetEditor()->GetScrollY(), 25);
  // One notch is 120 and a negative delta scrolls down. Three notches add 3 * 25 = 75 to the 25
  // already there, which gives 100.
  W->HandleMouseWheel(-360, 0, 100, 100);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 100);
  W->HandleMouseWheel(120, 0, 100, 100);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 75);
  // Never above the top.
  W->HandleMouseWheel(1200, 0, 100, 100);
  // Ten notches up from 75 would lead to 75 - 250 = -175, and the position is held at 0.
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 0);
}

struct EmoticonCase {
  const char* Name;
  bool Option;
  std::vector<std::u16string> Strokes;  // u"\b" is Backspace
  std::u16string Expected;
};

class WriterEmoticons : public qelwritertest::WriterFixture, public ::testing::WithParamInterface<EmoticonCase> {};

TEST_P(WriterEmoticons, TypedTextIsReplaced)
{
  const EmoticonCase& c = GetParam();
  W->GetSysOptions()->SetGraphicEmoticons(c.Option);
  // A negative index is a character code with its sign turned: 9786 is hexadecimal 263A, the
  // character the cases expect.
  W->AddEmoticon(u":)", -9786);
  // A non-negative index stands for a picture of an emoticon set, which
  // this control does not have: the text goes and nothing comes.
  W->AddEmoticon(u":(", 3);
  for (const std::u16string& s : c.Strokes) {
    if (s == u"\b")
      Key(kVkBack);
    else
      Type(s);
  }
  EXPECT_EQ(Text(), c.Expected);
}

// Each case is typed into a fresh control. In the Backspace case ":x" loses its x, so the bracket
// typed next meets the colon and the pair is replaced. With a "b" left between them nothing
// matches. "Twice" shows that a replacement does not stop the next one from being found.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterEmoticons,
    ::testing::Values(EmoticonCase{"On", true, {u"a:)"}, u"a\u263A"},
                      EmoticonCase{"Off", false, {u"a:)"}, u"a:)"},
                      EmoticonCase{"BackspaceKeepsTheSequence", true, {u":x", u"\b", u")"}, u"\u263A"},
                      EmoticonCase{"NotInSequence", true, {u":", u"b", u")"}, u":b)"},
                      EmoticonCase{"PictureIndexRemovesTheText", true, {u"x:("}, u"x"},
                      EmoticonCase{"Twice", true, {u":):)"}, u"\u263A\u263A"}),
    [](const ::testing::TestParamInfo<EmoticonCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(WriterKeys, TypedCharacterBufferKeepsTheLastTen)
{
  // Twelve characters are typed, so the "0" and "1" at the front drop out.
  Type(u"0123456789ab");
  EXPECT_EQ(W->GetLastCharBuf(), u"23456789ab");
  Key(kVkBack);
  // Backspace takes the last character off the buffer and a space fills the front, so the length
  // stays ten.
  EXPECT_EQ(W->GetLastCharBuf(), u" 23456789a");
}

// ---- Drop-down form fields ---------------------------------------------------------------

class WriterFormFields : public qelwritertest::WriterFixture {
 protected:
  // The first drop-down field painted on the first page (view pixels).
  TQELHitArea* FirstDropDown()
  {
    // Pages are searched in order, and on each page the areas made by painting come before those
    // made by pagination. Either list may be null, which the loop condition checks. The result
    // still belongs to its list, so it must not be used after a repaint has made the areas anew.
    TQELPhyPages* pages = Main()->GetPages();
    for (int32_t p = 0; p < pages->Count(); ++p) {
      TQELHitAreas* areas = pages->GetItems(p)->FHitAreas.get();
      if (!areas) continue;
      for (TQELHitAreaList* list : {areas->FByPaint.get(), areas->FByPaginate.get()})
        for (int32_t i = 0; list && i < list->Count(); ++i)
          if (list->GetItems(i)->FType == ahatFieldDropDown) return list->GetItems(i);
    }
    return nullptr;
  }
};

TEST_F(WriterFormFields, TheCorpusDropDownOpensItsEmptyList)
{
  // The corpus file's drop-down field has no entries: its list opens empty
  // and closing it changes nothing.
  W->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/docx4j-LegacyForms.docx"));
  TQELHitArea* area = FirstDropDown();
  ASSERT_NE(area, nullptr);
  auto* field = dynamic_cast<TQELComplexFieldList*>(area->FObject);
  ASSERT_NE(field, nullptr);
  // Hit areas are measured from the view's corner and mouse events from the control's, so the
  // ruler widths are added. The 2 pixels put the click just inside the field's edge.
  Click(int32_t(area->FX1) + 2 + W->GetLeftGutterSz(), int32_t(area->FY1) + 2 + W->GetTopGutterSz());
  ASSERT_NE(W->GetListBox(), nullptr);
  EXPECT_EQ(W->GetListBox()->GetItems().Count(), 0);
  W->GetListBox()->HandleMouseUp(TQELLinuxMouseButton::Left, 0, 5, 5);
  QELLinuxProcessMessages();
  EXPECT_EQ(W->GetListBox(), nullptr);
  // With no entry to choose, the result stays at -1.
  EXPECT_EQ(field->FResult, -1);
}

TEST_F(WriterFormFields, ADropDownChoiceMadeByMouseIsSaved)
{
  // The same file with three entries in its drop-down field.
  W->LoadFromFile(qeltest::DataPath16("editor/docx4j-LegacyForms-entries.docx"));
  TQELHitArea* area = FirstDropDown();
  ASSERT_NE(area, nullptr);
  auto* field = dynamic_cast<TQELComplexFieldList*>(area->FObject);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(qeltest::StringsOf(*field->FValues), (std::vector<std::u16string>{u"Red", u"Green", u"Blue"}));
  const int32_t before = field->FResult;
  // Picks an entry other than the current one, so that the change can be seen: 0 if the field
  // stands at 1, otherwise 1.
  const int32_t choice = before == 1 ? 0 : 1;

  // A click on the field opens the list below it, the current value chosen.
  // (Painting makes the hit areas anew: the area's edges are kept first.)
  const double x1 = area->FX1, x2 = area->FX2, y1 = area->FY1, y2 = area->FY2;
  Click(int32_t((x1 + x2) / 2) + W->GetLeftGutterSz(), int32_t((y1 + y2) / 2) + W->GetTopGutterSz());
  TQELListBox* box = W->GetListBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetLeft(), int32_t(std::nearbyint(x1)) + W->GetLeftGutterSz());
  // The list's top lies on the field's lower edge, y2. The position is rounded to the nearest
  // pixel, while the click above may simply cut off the fraction, as any point inside the field
  // will do.
  EXPECT_EQ(box->GetTop(), int32_t(std::nearbyint(y2)) + W->GetTopGutterSz());
  EXPECT_EQ(qeltest::StringsOf(box->GetItems()), qeltest::StringsOf(*field->FValues));
  EXPECT_EQ(box->GetItemIndex(), before);

  // A click on another entry closes the list once the release arrives.
  const TQELLinuxRect item = box->ItemRect(choice);
  const int32_t itemY = (item.Top + item.Bottom) / 2;
  box->HandleMouseDown(TQELLinuxMouseButton::Left, 0, 10, itemY);
  box->HandleMouseUp(TQELLinuxMouseButton::Left, 0, 10, itemY);
  // The mouse release only posts a message. The field keeps its old value and the list stays open
  // until the messages are processed.
  EXPECT_EQ(field->FResult, before);
  ASSERT_TRUE(box->ReleasePosted());
  // This closes the list, so box must not be used from here on.
  QELLinuxProcessMessages();
  EXPECT_EQ(W->GetListBox(), nullptr);
  EXPECT_EQ(field->FResult, choice);

  const std::string docx = SaveDocx();
  std::string result;
  // The brackets around the path make [1] mean the first drop-down list of the whole document, not
  // the first within each parent. The attribute is matched by its local name, so its prefix does
  // not matter. The value is the entry's index counted from 0.
  ASSERT_TRUE(DocxXPath(docx, "word/document.xml",
                        "string((//" + L("ddList") + ")[1]/" + L("result") + "/@*[local-name()='val'])", result));
  EXPECT_EQ(result, std::to_string(choice));
}

TEST_F(WriterFormFields, EscapeClosesTheListAndKeepsTheHighlightedEntry)
{
  W->LoadFromFile(qeltest::DataPath16("editor/docx4j-LegacyForms-entries.docx"));
  TQELHitArea* area = FirstDropDown();
  ASSERT_NE(area, nullptr);
  auto* field = dynamic_cast<TQELComplexFieldList*>(area->FObject);
  ASSERT_NE(field, nullptr);
  Click(int32_t(area->FX1) + 2 + W->GetLeftGutterSz(), int32_t(area->FY1) + 2 + W->GetTopGutterSz());
  TQELListBox* box = W->GetListBox();
  ASSERT_NE(box, nullptr);
  // With nothing highlighted, one Down goes to entry 0, which is the result expected at the end.
  box->SetItemIndex(-1);
  box->HandleKeyDown(qelwritertest::kVkDown, 0);
  box->HandleKeyUp(qelwritertest::kVkDown, 0);
  QELLinuxProcessMessages();
  // Moving the highlight by key leaves the list open even after the messages have run, unlike a
  // click on an entry.
  ASSERT_EQ(W->GetListBox(), box);
  EXPECT_TRUE(box->HandleWantSpecialKey(kVkEscape));
  // The list closes on the release of Escape, and the highlighted entry is taken over, not
  // dropped.
  box->HandleKeyUp(kVkEscape, 0);
  QELLinuxProcessMessages();
  EXPECT_EQ(W->GetListBox(), nullptr);
  EXPECT_EQ(field->FResult, 0);
}

TEST_F(WriterFormFields, TypingWhileTheListIsOpenClosesItFirst)
{
  W->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/docx4j-LegacyForms.docx"));
  TQELHitArea* area = FirstDropDown();
  ASSERT_NE(area, nullptr);
  Click(int32_t(area->FX1) + 2 + W->GetLeftGutterSz(), int32_t(area->FY1) + 2 + W->GetTopGutterSz());
  ASSERT_NE(W->GetListBox(), nullptr);
  // Deleting the whole text would take the field with it: the list may
  // not outlive the key.
  W->GetEditor()->CommandUI(zocSelectAll);
  Key(kVkBack);
  // Checked before any message is processed: the key itself must close the list, because the field
  // goes with the deleted text. The messages run afterwards must cope with a list that is gone.
  EXPECT_EQ(W->GetListBox(), nullptr);
  QELLinuxProcessMessages();
}

// ---- Scrolling while a selection is dragged --------------------------------------------------

TEST_F(WriterKeys, DraggingBelowTheViewScrollsAQuarterOfTheDistanceEvery100Ms)
{
  for (int i = 0; i < 120; ++i) {
    Type(u"line");
    Key(kVkReturn, false, false, u'\r');
  }
  W->GetVScroll()->SetPosition(0);
  const int32_t gx = W->GetLeftGutterSz(), gy = W->GetTopGutterSz();
  // The view's lower edge is counted from below the horizontal ruler, so gy is added wherever it
  // is used as a mouse position.
  const int32_t viewBottom = int32_t(W->GetScrArea()->GetY2());
  W->HandleMouseDown(TQELLinuxMouseButton::Left, 0, gx + 300, gy + 100);
  // 80 pixels below the view: a timer starts, nothing scrolls yet.
  W->HandleMouseMove(0, gx + 300, gy + viewBottom + 80);
  ASSERT_TRUE(W->ScrollTimerRunning());
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 0);
  Advance(100);
  // A quarter of the 80 pixels is 20 for each 100 ms, so two ticks lead from 0 to 20 and then to
  // 40.
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 20);
  Advance(100);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 40);
  EXPECT_TRUE(W->GetEditor()->GetFocusDoc()->GetSelections()->HasSelection());
  // Back inside: the timer stops.
  W->HandleMouseMove(0, gx + 300, gy + 200);
  EXPECT_FALSE(W->ScrollTimerRunning());
  // Three more ticks would have scrolled on to 100 if the timer were still running.
  Advance(300);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 40);
  W->HandleMouseUp(TQELLinuxMouseButton::Left, 0, gx + 300, gy + 200);
  EXPECT_FALSE(W->MouseCaptured());
}

TEST_F(WriterKeys, DraggingBesideTheViewDoesNotScroll)
{
  for (int i = 0; i < 120; ++i) Key(kVkReturn, false, false, u'\r');
  // Starting at 100 leaves room both ways, so a scroll up would show as well as one down.
  W->GetVScroll()->SetPosition(100);
  const int32_t gx = W->GetLeftGutterSz(), gy = W->GetTopGutterSz();
  W->HandleMouseDown(TQELLinuxMouseButton::Left, 0, gx + 300, gy + 100);
  // The pointer is 40 pixels right of the view but level with it. The timer runs, yet the vertical
  // distance is zero, so five ticks move nothing.
  W->HandleMouseMove(0, gx + int32_t(W->GetScrArea()->GetX2()) + 40, gy + 200);
  ASSERT_TRUE(W->ScrollTimerRunning());
  Advance(500);
  EXPECT_EQ(W->GetVScroll()->GetPosition(), 100);
  W->HandleMouseUp(TQELLinuxMouseButton::Left, 0, gx + 300, gy + 200);
  EXPECT_FALSE(W->ScrollTimerRunning());
}

// ---- Loading ------------------------------------------------------------------------------------

TEST_F(WriterKeys, AFailedLoadLeavesDocumentViewAndFileNameAsTheyWere)
{
  const std::string dir = qeltest::TempDir();
  const std::string good = dir + "/good.docx";
  Type(u"first");
  W->SaveToFile(std::u16string(good.begin(), good.end()));
  // Saving does not set the file name, so the good file is loaded to give the control a name that
  // the failed loads could spoil.
  W->LoadFromFile(std::u16string(good.begin(), good.end()));
  EXPECT_EQ(W->GetFilename(), std::u16string(good.begin(), good.end()));
  Type(u"x");
  const std::u16string before = Text();

  const std::string truncated = dir + "/truncated.docx";
  const std::string bytes = qeltest::ReadFile(good);
  // A docx is a zip archive with its directory at the end, so the first half alone cannot be
  // opened as one. The missing file fails earlier, before there is anything to read.
  qeltest::WriteFile(truncated, bytes.substr(0, bytes.size() / 2));
  const std::string missing = dir + "/missing.docx";
  for (const std::string& bad : {truncated, missing}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(W->LoadFromFile(std::u16string(bad.begin(), bad.end())), QELException);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(W->GetFilename(), std::u16string(good.begin(), good.end()));
  }
  // Still editable.
  Type(u"y");
  // The "y" lands right behind the "x", so the failed loads left the caret in place as well as the
  // text.
  EXPECT_EQ(Text(), u"xyfirst");
}

TEST_F(WriterKeys, SaveKeepsTheFileName)
{
  const std::string path = qeltest::TempDir() + "/other.docx";
  W->SaveToFile(std::u16string(path.begin(), path.end()));
  EXPECT_EQ(W->GetFilename(), u"");
}

// ---- Properties and the design-time copy ---------------------------------------------------------

TEST_F(WriterKeys, PropertiesReachTheEngine)
{
  EXPECT_EQ(TQELWriter::GetComponentVersion(), u"2.00.49/1.03.18");
  // The version is fixed: setting it is accepted without an error and has no effect.
  W->SetComponentVersion(u"9");
  EXPECT_EQ(W->GetComponentVersion(), u"2.00.49/1.03.18");
  W->SetPassword(u"secret");
  EXPECT_EQ(W->GetEditor()->GetPassword(), u"secret");
  bool called = false;
  W->SetOnPassword([&](TObject*, std::u16string&) { called = true; });
  ASSERT_TRUE(bool(W->GetEditor()->FPasswordEvent));
  std::u16string pw;
  W->GetEditor()->FPasswordEvent(nullptr, pw);
  EXPECT_TRUE(called);
  W->SetOnPaintPage([](TQELPhyPage*, TQELGDI*) {});
  EXPECT_FALSE(bool(W->GetOnPaintPage()));
  // The handler is handed to the engine, and the control's own getter stays empty.
  EXPECT_TRUE(bool(W->GetEditor()->FPaintPageEvent));
}

TEST_F(WriterKeys, ExternalCommandsReachTheHostWithTheControlAsSender)
{
  std::vector<TQELCommand> seen;
  TObject* sender = nullptr;
  W->SetOnExternalCommand([&](TObject* ASender, TQELCommand ACmd, bool& AResult) {
    seen.push_back(ACmd);
    sender = ASender;
    AResult = true;
  });
  Key(0x72);  // F3: find next; with nothing to find the host is asked for it
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], zocExternalFind);
  EXPECT_EQ(sender, static_cast<TObject*>(W.get()));
}

TEST_F(WriterKeys, CaretPositionEventsCarryTheEngine)
{
  int count = 0;
  TObject* sender = nullptr;
  W->SetOnCaretPosChanged([&](TObject* ASender) {
    ++count;
    sender = ASender;
  });
  Type(u"ab");
  EXPECT_GE(count, 2);
  // Here the sender is the engine, whereas external commands name the control. A handler must not
  // cast one to the other.
  EXPECT_EQ(sender, static_cast<TObject*>(W->GetEditor()));
}

TEST(WriterDesignTime, HasNoEngineAndPaintsItsLogo)
{
  TQELLinuxControl form;
  form.SetBounds(0, 0, 300, 200);
  // The second argument makes a design-time control, which has no engine, so GetEditor and
  // GetSysOptions return null.
  TQELWriter w(nullptr, true);
  w.SetParent(&form);
  w.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(w.GetEditor(), nullptr);
  EXPECT_EQ(w.GetSysOptions(), nullptr);
  EXPECT_FALSE(w.GetRulersVisible());
  // Without an engine to pass it to, the control keeps the password itself.
  w.SetPassword(u"kept");
  EXPECT_EQ(w.GetPassword(), u"kept");
  w.HandlePaint();
  TQELLinuxDC* dc = w.GetCanvas();
  // The frame is black; somewhere inside the logo's colours show.
  EXPECT_EQ(dc->GetPixel(0, 0) & 0xFFFFFF, 0x000000u);
  int coloured = 0;
  // Samples every second pixel in both directions and leaves out the outermost rows and columns,
  // so the black frame is not counted as logo.
  for (int32_t y = 1; y < 199; y += 2)
    for (int32_t x = 1; x < 299; x += 2) {
      const uint32_t p = dc->GetPixel(x, y) & 0xFFFFFF;
      if (p != 0xFFFFFF) ++coloured;
    }
  EXPECT_GT(coloured, 20);
  // Input does nothing.
  w.HandleKeyDown('A', 0);
  w.HandleChar(u'a');
  w.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 10, 10);
}

TEST_F(WriterKeys, HidingTheRulersGivesTheirRoomToTheView)
{
  ASSERT_TRUE(W->GetRulersVisible());
  const int32_t top = W->GetTopGutterSz(), left = W->GetLeftGutterSz();
  EXPECT_EQ(top, W->GetHorizRule()->GetHeight());
  EXPECT_EQ(left, W->GetVertRuler()->GetWidth());
  const double width = W->GetScrArea()->GetX2(), height = W->GetScrArea()->GetY2();
  W->SetRulersVisible(false);
  EXPECT_EQ(W->GetTopGutterSz(), 0);
  EXPECT_EQ(W->GetLeftGutterSz(), 0);
  EXPECT_EQ(W->GetHorizRule(), nullptr);
  // The view grows by exactly the room of the ruler taken away, and GetHorizRule returns null
  // while the rulers are hidden, so callers must check it.
  EXPECT_DOUBLE_EQ(W->GetScrArea()->GetX2(), width + left);
  EXPECT_DOUBLE_EQ(W->GetScrArea()->GetY2(), height + top);
  W->SetRulersVisible(true);
  EXPECT_EQ(W->GetTopGutterSz(), top);
}

TEST_F(WriterKeys, FreeNoticesRunBeforeTheControlGoes)
{
  TObject receiver;
  std::vector<TQELWriter*> told;
  // The cast works only while the object is still a whole TQELWriter. If the notice ran from a
  // base class destructor it would yield null, and the comparison below would fail.
  W->AddFreeNotice(&receiver, [&](TObject* ASender) { told.push_back(dynamic_cast<TQELWriter*>(ASender)); });
  TQELWriter* w = W.get();
  W.reset();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], w);
}

TEST(WriterOwnership, AWriterReadFromAFormDescriptionBelongsToTheForm)
{
  // The class registry outlasts a single test, so the class is registered only if it is not there
  // yet.
  if (!FindComponentClass(u"TQELWriter")) RegisterComponents(u"QEL", {ComponentClass<TQELWriter>(u"TQELWriter")});
  auto form = std::make_unique<TForm>();
  QELReadFormDescription(*form, u"object Main: TForm\n"
                                u"  Width = 500\n"
                                u"  Height = 400\n"
                                u"  object Writer1: TQELWriter\n"
                                u"    Left = 8\n"
                                u"    Top = 8\n"
                                u"    Width = 300\n"
                                u"    Height = 200\n"
                                u"  end\n"
                                u"end\n");
  auto* read = dynamic_cast<TQELWriter*>(form->FindComponent(u"Writer1"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Owner(), form.get());
  EXPECT_EQ(read->GetWidth(), 300);
  // Made in code with an owner, the same.
  auto* made = new TQELWriter(form.get());
  made->SetName(u"Writer2");
  EXPECT_EQ(made->Owner(), form.get());
  EXPECT_EQ(form->FindComponent(u"Writer2"), made);
  EXPECT_EQ(form->ComponentCount(), 2);
  // The form frees both (LeakSanitizer would report a writer left behind).
  TObject receiver;
  std::vector<TObject*> freed;
  for (TQELWriter* w : {read, made}) w->AddFreeNotice(&receiver, [&](TObject* ASender) { freed.push_back(ASender); });
  form.reset();
  // The form frees its components in reverse order of their making. The addresses are only
  // compared, since both objects are gone by now.
  EXPECT_EQ(freed, (std::vector<TObject*>{made, read}));
}

TEST(WriterCursors, ResponderIdsMapToPlatformCursors)
{
  struct Row {
    int32_t Id, Expected;
  };
  // Id 5 shares cursor -22 with id 22, and 1000 and 1001 have cursors of their own. The last three
  // ids are unknown and give back the default passed in; 77 matches no real row, so a fallback
  // cannot be mistaken for a mapping.
  const Row rows[] = {{0, 0}, {1, -1}, {4, -4}, {5, -22}, {6, -6}, {15, -15}, {21, -21}, {22, -22},
                      {1000, -13}, {1001, -10}, {23, 77}, {-3, 77}, {999, 77}};
  for (const Row& r : rows) EXPECT_EQ(TQELWriter::CursorIdToCursor(r.Id, 77), r.Expected) << r.Id;
}

}  // namespace

namespace {

TEST_F(WriterKeys, BackspaceRemovesATypedBoldRun)
{
  Type(u"a");
  // With nothing selected, Ctrl+B applies to what is typed next, so "b" gets a bold run of its
  // own, which the Backspace then empties.
  Key('B', false, true, char16_t(2));
  Type(u"b");
  Key(kVkBack);
  EXPECT_EQ(Text(), u"a");
  Type(u"c:");
  Key(kVkBack);
  Key(kVkBack);
  EXPECT_EQ(Text(), u"a");
}

}  // namespace

namespace {

TEST_F(WriterKeys, UpdateOptionsListsTheDictionariesOnceAndSorted)
{
  const std::string dir = qeltest::TempDir();
  for (const char* name : {"en_US", "de_DE"}) {
    qeltest::WriteFile(dir + "/" + name + ".dic", "1\nword\n");
    qeltest::WriteFile(dir + "/" + name + ".aff", "SET UTF-8\n");
  }
  W->GetSysOptions()->SetSpellCheckerDictPath(std::u16string(dir.begin(), dir.end()));
  W->GetSysOptions()->SetSpellCheckerDLLPath(u"/nowhere");
  W->UpdateOptions();
  // The second call must not add the languages again.
  W->UpdateOptions();
  // The order follows the names shown, not the file names: sorted by file, de_DE would come before
  // en_US and German would be first.
  const std::vector<std::u16string> expected = {u"English (USA)", u"German"};
  EXPECT_EQ(qeltest::StringsOf(*W->GetSysOptions()->GetSpellLanguages()), expected);
  EXPECT_EQ(W->GetEditor()->GetSpellChecker()->GetSSImpl()->GetDLLPath(), u"/nowhere");
}

}  // namespace
