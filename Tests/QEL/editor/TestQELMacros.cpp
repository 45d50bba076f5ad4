// The macro recorder alone and played back through the engine.
#include "QEL/editor/QELMacros.h"

#include <gtest/gtest.h>

#include <vector>

#include "EditorTestSupport.h"
#include "QEL/editor/QELActionsBase.h"

namespace {

// With FMaxSize at 3 the fourth Add is not stored. It throws away the three entries already there
// and switches recording off, so Count goes from 3 to 0.
TEST(MacroRecorder, AFullMacroIsEmptiedStopsAndDropsTheEntry)
{
  TQELMacro m;
  m.FMaxSize = 3;
  m.SetRecording(true);
  m.Add(zocMoveCharLeft);
  m.Add(zocInsertCharAtCaret, u'a');
  m.Add(zocMoveCharRight);
  ASSERT_EQ(m.Count(), 3);
  m.Add(zocControlNewPara);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_FALSE(m.GetRecording());
  m.Add(zocControlNewPara);
  EXPECT_EQ(m.Count(), 0) << "nothing is recorded until recording is switched on again";
}

// What matters is the state before the switch. Leaving or repeating the recording state keeps the
// entries, while any switch made when recording is off empties the list. For {false, true} the
// first switch keeps the one entry and the second removes it.
TEST(MacroRecorder, SwitchingRecordingKeepsOrEmptiesAsStated)
{
  struct Case {
    const char* Name;
    std::vector<bool> Switches;  // after the first entry
    int32_t Expected;            // entries left
  };
  const Case cases[] = {
      {"on while on keeps", {true}, 1},
      {"off keeps", {false}, 1},
      {"on after off empties", {false, true}, 0},
      {"off while off empties", {false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELMacro m;
    m.SetRecording(true);
    m.Add(zocInsertCharAtCaret, u'x');
    for (bool on : c.Switches) m.SetRecording(on);
    EXPECT_EQ(m.Count(), c.Expected);
  }
}

TEST(MacroRecorder, EntriesKeepTheirKindAndCharacter)
{
  TQELMacro m;
  m.SetRecording(true);
  m.Add(zocControlNewPara);
  m.Add(zocInsertCharAtCaret, u'\u00E9');
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.GetItems(0)->Type_(), amitCommand);
  EXPECT_EQ(m.GetItems(0)->FCmd, zocControlNewPara);
  // This has to be a fatal assertion: the static_cast below is valid only for an entry of the
  // character kind.
  ASSERT_EQ(m.GetItems(1)->Type_(), amitChar);
  EXPECT_EQ(static_cast<TQELMacroCmdChar*>(m.GetItems(1))->FChar, u'\u00E9');
}

TEST(ActionBases, ThePlainBasesAnswerNothing)
{
  TQELActionBase action;
  EXPECT_EQ(action.HasObject(typeid(TObject)), nullptr);
  // A value that Prepare would hardly produce by itself, so finding 7 again shows that the
  // reference was left alone.
  int32_t index = 7;
  action.Prepare(nullptr, index);
  EXPECT_EQ(index, 7);
  TQELActionListBase list;
  list.SetQELWriter(&action);  // ignored by the base
}

using MacroPlayback = qeltest::EditorEngineFixture;

// Typing "ab\rc" records four entries: two characters, a new paragraph and one more character.
// Caret positions count from 1, so position 3 lies after "fi", and the replay splits "first" there
// into "fiab" and "crst".
TEST_F(MacroPlayback, ARecordedMacroReplaysAtAnotherCaret)
{
  Type(u"first\rsecond");
  Ed->CommandUI(zocControlMacroRecord);
  Type(u"ab\rc");
  Ed->CommandUI(zocControlMacroRecord);
  EXPECT_FALSE(Ed->GetMacro()->GetRecording());
  EXPECT_EQ(Ed->GetMacro()->Count(), 4) << "the switch commands are not recorded";
  EXPECT_EQ(Text(), u"first\r\nsecondab\r\nc");
  PlaceCaret(0, 3);
  Ed->CommandUI(zocControlMacroPlay);
  EXPECT_EQ(Text(), u"fiab\r\ncrst\r\nsecondab\r\nc");
}

// Playback is tried both by the direct call and by the command. If either replayed the one
// recorded entry, the text would be "xx".
TEST_F(MacroPlayback, PlayingWhileRecordingDoesNothing)
{
  Ed->CommandUI(zocControlMacroRecord);
  Type(u"x");
  Ed->PlayMacro();
  Ed->CommandUI(zocControlMacroPlay);
  EXPECT_EQ(Text(), u"x");
}

// Of the three commands only the last counts. The first carries a text argument, and the second
// goes through Command instead of CommandUI.
TEST_F(MacroPlayback, ArgumentCommandsAndUpkeepFreeCommandsAreNotRecorded)
{
  Ed->CommandUI(zocControlMacroRecord);
  Ed->CommandUI(zocInsertAtCaret, u"text");
  Ed->Command(zocMoveCharLeft);
  Ed->CommandUI(zocMoveCharLeft);
  EXPECT_EQ(Ed->GetMacro()->Count(), 1);
}

TEST_F(MacroPlayback, ClearingTheEngineEmptiesTheMacroButKeepsRecording)
{
  Ed->CommandUI(zocControlMacroRecord);
  Type(u"ab");
  Ed->Clear();
  EXPECT_EQ(Ed->GetMacro()->Count(), 0);
  EXPECT_TRUE(Ed->GetMacro()->GetRecording());
}

}  // namespace
