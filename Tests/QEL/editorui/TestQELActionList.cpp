// The action list: linking to a writer, the refresh after every command
// (captions and check marks follow the caret), registration, and who
// forgets whom when the writer or the list goes first.
#include "QEL/editorui/QELActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ActionTestSupport.h"
#include "Platform/FormatSettings.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "QEL/foundation/QELCHP.h"
#include "Platform/QELException.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// A form with the actions the list refreshes, as a host would lay it out.
class RefreshForm : public qeltest::ActionFormFixture {
 public:
  RefreshForm()
  {
    OnForm(u"FontName", u"TQELActionFontName");
    OnForm(u"FontSize", u"TQELActionFontSize");
    OnForm(u"Bold", u"TQELActionFontBold");
    OnForm(u"Italic", u"TQELActionFontItalic");
    OnForm(u"Strike", u"TQELActionFontStrikeThrough");
    OnForm(u"Sub", u"TQELActionFontSubscript");
    OnForm(u"Super", u"TQELActionFontSuperscript");
    OnForm(u"Left", u"TQELActionParaAlignLeft");
    OnForm(u"Center", u"TQELActionParaAlignCenter");
    OnForm(u"Right", u"TQELActionParaAlignRight");
    OnForm(u"Justify", u"TQELActionParaAlignJustify");
    OnForm(u"Track", u"TQELActionRevTrackChanges");
    OnForm(u"Record", u"TQELActionMacroRecord");
    OnForm(u"FontColor", u"TQELActionFontColor");
    OnForm(u"FillColor", u"TQELActionParaColor");
    OnForm(u"Copy", u"TQELActionEditCopy");
  }
  bool Checked(const std::u16string& AName) const { return Find<TAction>(AName)->Checked(); }
  std::u16string CaptionOf(const std::u16string& AName) const { return Find<TAction>(AName)->Caption(); }
};

TEST_F(RefreshForm, ActionsReadWithTheFormRegisterPlainCommandsDoNot)
{
  // Toggles and the four value actions registered in Loaded; Copy did not.
  EXPECT_EQ(List->RegisteredCount(), 15);
  for (int32_t i = 0; i < List->RegisteredCount(); ++i) EXPECT_NE(List->GetRegistered(i)->Name(), u"Copy");
  // One made in code later is never registered.
  auto* late = new TQELActionFontBold(Form);
  late->SetActionList(List);
  EXPECT_EQ(List->RegisteredCount(), 15);
  // Adding an action again keeps one entry and moves it to the end.
  TAction* bold = Find<TAction>(u"Bold");
  List->AddComponent(bold);
  EXPECT_EQ(List->RegisteredCount(), 15);
  EXPECT_EQ(List->GetRegistered(14), bold);
  // A registered action that goes leaves the list at once, also when it
  // was disabled or moved to another list first.
  delete bold;
  EXPECT_EQ(List->RegisteredCount(), 14);
  auto* italic = Find<TAction>(u"Italic");
  italic->SetEnabled(false);
  delete italic;
  EXPECT_EQ(List->RegisteredCount(), 13);
  TQELActionList other(nullptr);
  auto* strike = Find<TAction>(u"Strike");
  strike->SetActionList(&other);
  delete strike;
  EXPECT_EQ(List->RegisteredCount(), 12);
  Type(u"x");  // a refresh now must not meet a freed action
}

// A toggle shows the format it reads: with a selection its first
// character's, at a caret that of the text typed next.
TEST_F(RefreshForm, TogglesShowWhatTheCommandMeets)
{
  Type(u"Bold right\rplain left");
  Select(0, 1, 0, 5);
  Ed()->CommandUI(zocFormatBold);
  PlaceCaret(0, 2);
  Ed()->CommandUI(zocFormatParaRight);
  PlaceCaret(0, 2);
  EXPECT_TRUE(Checked(u"Bold"));
  EXPECT_FALSE(Checked(u"Italic"));
  EXPECT_TRUE(Checked(u"Right"));
  EXPECT_FALSE(Checked(u"Left"));
  EXPECT_FALSE(Checked(u"Center"));
  EXPECT_FALSE(Checked(u"Justify"));

  PlaceCaret(1, 3);
  EXPECT_FALSE(Checked(u"Bold"));
  EXPECT_TRUE(Checked(u"Left"));
  EXPECT_FALSE(Checked(u"Right"));

  // A selection starting in bold text shows Bold whichever end the caret
  // is at (Bold then takes the bold off); one starting in plain text not.
  Select(1, 3, 0, 2);
  EXPECT_TRUE(Checked(u"Bold"));
  Select(0, 2, 1, 3);
  EXPECT_TRUE(Checked(u"Bold"));
  Select(1, 1, 1, 5);
  EXPECT_FALSE(Checked(u"Bold"));
  // Right after a bold word the caret meets what typing there gets: bold.
  PlaceCaret(0, 5);
  EXPECT_TRUE(Checked(u"Bold"));

  // Sub- and superscript are one property: only one of them is checked.
  Select(1, 1, 1, 6);
  Ed()->CommandUI(zocFormatSuperscript);
  PlaceCaret(1, 3);
  EXPECT_TRUE(Checked(u"Super"));
  EXPECT_FALSE(Checked(u"Sub"));
  Select(1, 1, 1, 6);
  Ed()->CommandUI(zocFormatStrikeThrough);
  PlaceCaret(1, 3);
  EXPECT_TRUE(Checked(u"Strike"));
}

// Bold and Italic with a selected word, after undo, and switched on with
// nothing selected: the button is pressed exactly when the format applies.
TEST_F(RefreshForm, BoldAndItalicButtonsShowWhatTypingAndTogglesGet)
{
  Type(u"Upright words");
  Select(0, 1, 0, 8);  // "Upright", the caret at its end before the space
  Find<TAction>(u"Bold")->Execute();
  EXPECT_TRUE(Checked(u"Bold")) << "the selected word is bold now";
  Ed()->CommandUI(zocControlUndo);
  EXPECT_FALSE(Checked(u"Bold")) << "undo took the bold off";
  Find<TAction>(u"Italic")->Execute();
  EXPECT_TRUE(Checked(u"Italic"));
  Ed()->CommandUI(zocControlUndo);
  EXPECT_FALSE(Checked(u"Italic")) << "Italic stayed pressed after undo";
  PlaceCaret(0, 11);
  EXPECT_FALSE(Checked(u"Italic")) << "pressed in an upright word";
  // At the end, with nothing selected: on for the next letters, then off.
  PlaceCaret(0, 14);
  Find<TAction>(u"Italic")->Execute();
  EXPECT_TRUE(Checked(u"Italic"));
  Type(u" lean");
  EXPECT_TRUE(Checked(u"Italic"));
  Find<TAction>(u"Italic")->Execute();
  EXPECT_FALSE(Checked(u"Italic"));
  Type(u" up");
  EXPECT_FALSE(Checked(u"Italic"));
  EXPECT_TRUE(Para(0)->CHPXAtPos(16)->GetItalic());
  EXPECT_FALSE(Para(0)->CHPXAtPos(20)->GetItalic());
}

TEST_F(RefreshForm, AMenuItemBoundToAToggleRunsItAndShowsItsMark)
{
  Type(u"menu bold");
  auto* item = new TMenuItem(Form);
  item->SetAction(Find<TAction>(u"Bold"));
  EXPECT_EQ(item->GetCaption(), u"Font Bold");
  Select(0, 1, 0, 5);
  item->Click();
  PlaceCaret(0, 2);
  EXPECT_TRUE(Main()->GetCaretPos()->GetCHPX()->GetBold());
  EXPECT_TRUE(item->GetChecked());
  PlaceCaret(0, 8);
  EXPECT_FALSE(item->GetChecked());
  // The action's own execution never flips its mark: only the caret does.
  item->Click();  // bold at a caret in plain text
  EXPECT_EQ(item->GetChecked(), Main()->GetCaretPos()->GetCHPX()->GetBold());
}

TEST_F(RefreshForm, TrackChangesFollowsTheDocumentAndMacroRecordIsLeftAlone)
{
  auto* track = Find<TQELActionCmd>(u"Track");
  EXPECT_TRUE(track->Execute());
  EXPECT_TRUE(Main()->GetRevision()->GetTrackChanges());
  EXPECT_TRUE(Checked(u"Track"));
  EXPECT_TRUE(track->Execute());
  EXPECT_FALSE(Checked(u"Track"));

  // Recording switches in the engine; the list has no rule for it.
  auto* record = Find<TQELActionCmd>(u"Record");
  EXPECT_TRUE(record->Execute());
  EXPECT_TRUE(Ed()->GetMacro()->GetRecording());
  EXPECT_FALSE(Checked(u"Record"));
  EXPECT_TRUE(record->Execute());
  EXPECT_FALSE(Ed()->GetMacro()->GetRecording());
}

TEST_F(RefreshForm, FontNameAndSizeCaptionsFollowTheCaret)
{
  struct Case {
    double Size;
    const char16_t* Caption;
  };
  // One decimal, ties to even; whole sizes without decimals.
  const Case cases[] = {{10.5, u"10.5"}, {11, u"11"},     {10.96, u"11"},  {10.25, u"10.2"},
                        {10.75, u"10.8"}, {8, u"8"},       {72.04, u"72"}, {1000, u"1000"}};
  Type(u"sized text");
  for (const Case& c : cases) {
    Select(0, 1, 0, 11);
    Ed()->CommandUI(zocFormatFontSize, c.Size);
    PlaceCaret(0, 3);
    EXPECT_EQ(CaptionOf(u"FontSize"), c.Caption) << c.Size;
  }
  Select(0, 1, 0, 6);
  Ed()->CommandUI(zocFormatFontName, std::u16string(u"Liberation Mono"));
  PlaceCaret(0, 3);
  EXPECT_EQ(CaptionOf(u"FontName"), u"Liberation Mono");
  PlaceCaret(0, 9);
  EXPECT_NE(CaptionOf(u"FontName"), u"Liberation Mono");
  EXPECT_FALSE(CaptionOf(u"FontName").empty());
  // Colour actions are registered but their captions are left alone.
  EXPECT_EQ(CaptionOf(u"FontColor"), u"Font Color");
  EXPECT_EQ(CaptionOf(u"FillColor"), u"Fill Color");
}

TEST_F(RefreshForm, CaptionsUseTheWritersNumberFormatNotTheProcessLocale)
{
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  Writer->GetSysOptions()->SetFormatSettings(comma);
  Type(u"text");
  Select(0, 1, 0, 5);
  Ed()->CommandUI(zocFormatFontSize, 10.5);
  PlaceCaret(0, 2);
  EXPECT_EQ(CaptionOf(u"FontSize"), u"10,5");
  // And read back the same way: "12,5" is a size, "12.5" is not a number.
  auto* size = Find<TQELActionFontSize>(u"FontSize");
  size->SetValue(std::u16string(u"12,5"));
  EXPECT_EQ(size->FSize, 12.5);
  size->SetValue(std::u16string(u"12.5"));
  EXPECT_EQ(size->FSize, 10.0);
}

// ---------------------------------------------------------------------------

using ListLink = qeltest::ActionFormFixture;

TEST_F(ListLink, AnotherKindOfObjectIsRefusedAndTheOldLinkStays)
{
  ASSERT_EQ(List->GetQELWriter(), Writer);
  TComponent notAWriter(nullptr);
  try {
    List->SetQELWriter(&notAWriter);
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Object is not TQELWriter");
  }
  EXPECT_EQ(List->GetQELWriter(), Writer);
  // The listener stayed: a command still refreshes a registered action.
  auto* size = new TQELActionFontSize(Form);
  size->SetActionList(List);
  List->AddComponent(size);
  Type(u"a");
  Ed()->CommandUI(zocSelectAll);
  Ed()->CommandUI(zocFormatFontSize, 11.0);
  Ed()->CommandUI(zocMoveBeginningOfDoc);
  EXPECT_EQ(size->Caption(), u"11");
}

TEST_F(ListLink, LinkingAnotherWriterMovesTheListener)
{
  auto* size = new TQELActionFontSize(Form);
  size->SetActionList(List);
  List->AddComponent(size);
  std::unique_ptr<TQELWriter> second(new TQELWriter(nullptr));
  second->SetBounds(0, 0, 600, 400);
  List->SetQELWriter(second.get());

  size->SetCaption(u"untouched");
  Type(u"first writer");
  EXPECT_EQ(size->Caption(), u"untouched");
  second->GetEditor()->KeyPress(u'x');
  EXPECT_NE(size->Caption(), u"untouched");
  // Executing goes to the linked writer's engine.
  second->GetEditor()->CommandUI(zocSelectAll);
  size->SetCaption(u"20");  // as a combo box does: the caption, then execute
  EXPECT_TRUE(size->Execute());
  second->GetEditor()->CommandUI(zocMoveBeginningOfDoc);
  EXPECT_EQ(size->Caption(), u"20");
  Ed()->CommandUI(zocMoveBeginningOfDoc);
  EXPECT_NE(Ed()->GetCaretPos()->GetCHPX()->GetSize(), 20.0) << "the first writer's text is untouched";
  // Unlinking only removes the listener.
  List->SetQELWriter(nullptr);
  EXPECT_FALSE(size->Execute());
  size->SetCaption(u"untouched");
  second->GetEditor()->KeyPress(u'y');
  EXPECT_EQ(size->Caption(), u"untouched");
  second.reset();
}

TEST_F(ListLink, AWriterThatGoesFirstLeavesTheListUnlinked)
{
  auto* bold = new TQELActionFontBold(Form);
  bold->SetActionList(List);
  List->AddComponent(bold);
  delete Writer;
  Writer = nullptr;
  EXPECT_EQ(List->GetQELWriter(), nullptr);
  EXPECT_FALSE(bold->CanExecute());
  EXPECT_FALSE(bold->Execute());
  // The form then frees the list and the action without touching the writer.
}

TEST_F(ListLink, AListThatGoesFirstIsForgottenByTheWriter)
{
  auto* bold = new TQELActionFontBold(Form);
  bold->SetActionList(List);
  List->AddComponent(bold);
  delete List;
  List = nullptr;
  EXPECT_EQ(Writer->GetQELActionList(), nullptr);
  Type(u"typing after the list went");  // no listener left to call
  EXPECT_EQ(Main()->GetPlainText(), u"typing after the list went");
}

TEST_F(ListLink, ActionsOnAnUnlinkedListOrDisabledSendNothing)
{
  CountUpdates();
  Type(u"some text");
  Ed()->CommandUI(zocSelectAll);
  const int32_t before = Updates();
  const std::u16string text = Main()->GetPlainText();

  TQELActionList other(nullptr);  // never linked
  auto* onOther = new TQELActionFontSizeInc(Form);
  onOther->SetActionList(&other);
  EXPECT_FALSE(onOther->CanExecute());
  EXPECT_FALSE(onOther->Execute());
  delete onOther;

  TActionList plain(nullptr);  // a list of another kind
  auto* onPlain = new TQELActionEditCut(Form);
  onPlain->SetActionList(&plain);
  EXPECT_FALSE(onPlain->Execute());
  delete onPlain;

  auto* disabled = new TQELActionEditCut(Form);
  disabled->SetActionList(List);
  disabled->SetEnabled(false);
  EXPECT_FALSE(disabled->Execute());
  EXPECT_EQ(Updates(), before);
  EXPECT_EQ(Main()->GetPlainText(), text);

  disabled->SetEnabled(true);
  EXPECT_TRUE(disabled->Execute());
  EXPECT_GT(Updates(), before);
  EXPECT_EQ(Main()->GetPlainText().find(u"some text"), std::u16string::npos);
}

}  // namespace

namespace {

using ListImages = qeltest::ActionFormFixture;

TEST_F(ListImages, SmallImagesAreThePlatformListsAndLargeOnesAreForgottenWhenFreed)
{
  auto* small = new TImageList(Form);
  auto* large = new TImageList(Form);
  List->SetSmallImages(small);
  List->SetLargeImages(large);
  EXPECT_EQ(List->Images(), small);
  EXPECT_EQ(List->GetLargeImages(), large);
  delete large;
  EXPECT_EQ(List->GetLargeImages(), nullptr);
  delete small;
  EXPECT_EQ(List->GetSmallImages(), nullptr);
}

}  // namespace
