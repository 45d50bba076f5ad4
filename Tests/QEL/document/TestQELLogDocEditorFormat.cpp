/*
 * Sends formatting commands to the editor and reads the result back from the character runs and
 * paragraph formats. Character commands work on the selection if there is one and otherwise on the
 * word at the caret; paragraph commands reach each paragraph the selection touches. Most tests
 * therefore place a caret or a range, issue a command through CmdFormat or a key, and compare a
 * mask of the text or a single value. CmdFormatValue goes the other way and answers what the
 * selection holds and whether it is uniform. Value limits, tracked changes, an empty body and
 * table cells are covered as well.
 */
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "QEL/document/EditorFixture.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"

namespace {

// Virtual key codes of the keypad's + and - keys.
constexpr uint16_t KeypadPlus = 0x6B;
constexpr uint16_t KeypadMinus = 0x6D;

class EditorFormatTest : public EditorFixture {
 protected:
  // One character per character of the paragraph's text: '1' where
  // AHas holds for the run's effective format, '0' elsewhere.
  static std::string Mask(const TQELLogPara* APara, const std::function<bool(const TQELCHPX*)>& AHas)
  {
    // Each run adds one digit per character of its text, so the mask is as long as the paragraph
    // and does not show where runs are split. With "hello" bold in "hello world" the result is
    // 11111000000.
    std::string m;
    for (int32_t i = 0; i < APara->Count(); ++i) {
      const TQELCharRun* r = APara->GetItems(i);
      m.append(r->GetText().size(), AHas(r->GetValidCHPX()) ? '1' : '0');
    }
    return m;
  }
  static bool IsBold(const TQELCHPX* C) { return C->GetBold(); }

  // The effective format of the character at ACharPos.
  const TQELCHPX* At(const TQELLogPara* APara, int32_t ACharPos)
  {
    // A run covers its start position but not its end position, so a position on a border belongs
    // to the later run. Past the last run the answer is nullptr, and the tests use the result
    // unchecked, so they must ask for a position inside the text.
    for (int32_t i = 0; i < APara->Count(); ++i) {
      const TQELCharRun* r = APara->GetItems(i);
      if (ACharPos >= r->GetStartPos() && ACharPos < r->GetEndPos()) return r->GetValidCHPX();
    }
    return nullptr;
  }

  // Selects [ACharPos1, ACharPos2) from paragraph AP1 to AP2.
  void Select(int32_t AP1, int32_t ACharPos1, int32_t AP2, int32_t ACharPos2)
  {
    // Old selections go first, so exactly one range is left. The caret is put at its end. Two
    // equal positions give an empty range, which some tests use to point at a single paragraph.
    Sels->Clear();
    TQELLogSelection* sel = Sels->Add();
    sel->GetFirst()->Assign(Para(AP1), ACharPos1);
    sel->GetLast()->Assign(Para(AP2), ACharPos2);
    Caret->Assign(Para(AP2), ACharPos2);
  }
};

TEST_F(EditorFormatTest, ToggleCommandsReachTheWordAtTheCaret)
{
  struct Case {
    TQELCommand Cmd;
    std::function<bool(const TQELCHPX*)> Has;
  };
  const Case cases[] = {
      {zocFormatBold, [](const TQELCHPX* C) { return C->GetBold(); }},
      {zocFormatItalic, [](const TQELCHPX* C) { return C->GetItalic(); }},
      {zocFormatUnderline, [](const TQELCHPX* C) { return C->GetUnderline() == zocuSingle; }},
      {zocFormatStrikeThrough, [](const TQELCHPX* C) { return C->GetStrikeThrough(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    // A new document for each command keeps the formats of the last round out of the mask.
    // Paragraph and caret must then be fetched and set again.
    Doc.NewDoc();
    Doc.AppendPlainText(u"hello world");
    TQELLogPara* p = Para(0);
    Caret->Assign(p, 3);
    Doc.CmdFormat(c.Cmd);
    // Position 3 lies inside "hello", so the whole word changes and the rest stays. No selection
    // may be left behind, so the second command finds the same word from the caret and takes the
    // format off again.
    EXPECT_EQ(Mask(p, c.Has), "11111000000");
    EXPECT_FALSE(Sels->HasSelection());
    EXPECT_EQ(p->GetText(), u"hello world");
    Doc.CmdFormat(c.Cmd);
    EXPECT_EQ(Mask(p, c.Has), "00000000000");
    EXPECT_FALSE(Sels->HasSelection());
    EXPECT_TRUE(Doc.GetRepaint());
  }
}

TEST_F(EditorFormatTest, CtrlBTogglesTheWordThroughTheKeyMap)
{
  Doc.AppendPara(u"one two three");
  TQELLogPara* p = Para(0);
  Caret->Assign(p, 6);  // inside "two"
  // KeyToCommand turns the key into the command, so this covers the key map as well as the
  // formatting. "two" fills positions 5 to 7, hence four zeros before the ones.
  Doc.Command(KeyToCommand('B', ssCtrl));
  EXPECT_EQ(Mask(p, IsBold), "0000111000000");
  Doc.Command(KeyToCommand('B', ssCtrl));
  EXPECT_EQ(Mask(p, IsBold), "0000000000000");
}

TEST_F(EditorFormatTest, ASelectionIsFormattedAsItIsAndKept)
{
  Doc.AppendPara(u"hello world");
  Doc.AppendPara(u"second line");
  // A selection is not widened to whole words. The first paragraph changes from position 4 on,
  // leaving three characters; the second changes up to but not including position 3, which makes
  // two.
  Select(0, 4, 1, 3);
  Doc.CmdFormat(zocFormatItalic);
  auto italic = [](const TQELCHPX* C) { return C->GetItalic(); };
  EXPECT_EQ(Mask(Para(0), italic), "00011111111");
  EXPECT_EQ(Mask(Para(1), italic), "11000000000");
  EXPECT_TRUE(Sels->HasSelection());

  // The value commands take the range as it is too.
  Doc.CmdFormat(zocFormatColor, 0x00FF0000);
  Doc.CmdFormat(zocFormatFontName, std::u16string(u"Courier New"));
  EXPECT_EQ(Mask(Para(0), [](const TQELCHPX* C) { return C->GetColor() == 0x00FF0000u; }), "00011111111");
  EXPECT_EQ(Mask(Para(1), [](const TQELCHPX* C) { return C->GetFontName() == u"Courier New"; }), "11000000000");

  // Ctrl+0 applies the format waiting for typed text to the selection.
  Doc.GetTempCHPX()->SetStrikeThrough(true);
  // "line" fills positions 8 to 11 of "second line", so 12 is the end of the range.
  Select(1, 8, 1, 12);
  Doc.Command(KeyToCommand('0', ssCtrl));
  EXPECT_EQ(Mask(Para(1), [](const TQELCHPX* C) { return C->GetStrikeThrough(); }), "00000001111");
}

TEST_F(EditorFormatTest, SubscriptAndSuperscriptToggle)
{
  Doc.AppendPara(u"x2 here");
  TQELLogPara* p = Para(0);
  Caret->Assign(p, 2);
  // Each step: the command, then the state of the word "x2".
  const struct {
    TQELCommand Cmd;
    TQELChpSubSuperscript Expected;
  } steps[] = {
      {zocFormatSubscript, zocssSubscript},   {zocFormatSubscript, zocssNone},
      {zocFormatSuperscript, zocssSuperscript}, {zocFormatSubscript, zocssSubscript},
      {zocFormatSuperscript, zocssSuperscript}, {zocFormatSuperscript, zocssNone},
  };
  // Both commands set one property with three states. Repeating a command goes back to none, while
  // the other command switches straight over, as from superscript to subscript in the fourth step.
  // Each step starts from the state the last one left, so the order of the table matters.
  for (const auto& s : steps) {
    Sels->Clear();
    Doc.CmdFormat(s.Cmd);
    EXPECT_EQ(At(p, 1)->GetSubSuperscript(), s.Expected);
    EXPECT_EQ(At(p, 2)->GetSubSuperscript(), s.Expected);
    EXPECT_EQ(At(p, 4)->GetSubSuperscript(), zocssNone);
  }
}

TEST_F(EditorFormatTest, FontSizeStepsStopAt3And72)
{
  const struct {
    double Start;
    TQELCommand Cmd;
    double Expected;
  } cases[] = {
      {4, zocFormatDecFont, 3},  {3, zocFormatDecFont, 3},  {3, zocFormatIncFont, 4},
      {71, zocFormatIncFont, 72}, {72, zocFormatIncFont, 72}, {72, zocFormatDecFont, 71},
  };
  // The size comes from the run's own format, or from the document default
  // when the run has none.
  for (bool ownSize : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Start << " " << int(c.Cmd) << " own " << ownSize);
      Doc.NewDoc();
      // With an own size the default stays at 10 and the run gets the start value. Without one the
      // default itself is the start value, so the step has to read it from there.
      Doc.GetMasterCHP()->FSize = ownSize ? 10 : c.Start;
      Doc.AppendPlainText(u"size me");
      TQELLogPara* p = Para(0);
      Caret->Assign(p, 2);
      if (ownSize) {
        Doc.CmdFormat(zocFormatFontSize, c.Start);
        // An empty selection list makes the step command go by the caret, as it does in the rounds
        // without an own size.
        Sels->Clear();
      }
      Doc.CmdFormat(c.Cmd);
      EXPECT_EQ(At(p, 1)->GetSize(), c.Expected);
      // "me" starts at position 6. It keeps following the document default, which the command must
      // not change.
      EXPECT_EQ(At(p, 6)->GetSize(), ownSize ? 10 : c.Start);  // "me" untouched
    }
  }
  // The last round left the default at 72.
  Doc.GetMasterCHP()->FSize = 10;
}

TEST_F(EditorFormatTest, KeyedFontSizeStepsStopAtTheLimits)
{
  Doc.AppendPara(u"big");
  TQELLogPara* p = Para(0);
  Caret->Assign(p, 2);
  // Sizes are passed as double, colours and list styles as int32_t. Keep the literal's type when
  // changing a value.
  Doc.CmdFormat(zocFormatFontSize, 71.0);
  // From 71 the first step reaches 72 and the other two change nothing. Downwards, 4 goes to 3 and
  // stays there.
  for (int i = 0; i < 3; ++i) Doc.Command(KeyToCommand(KeypadPlus, ssCtrl));
  EXPECT_EQ(At(p, 1)->GetSize(), 72);
  Doc.CmdFormat(zocFormatFontSize, 4.0);
  for (int i = 0; i < 3; ++i) Doc.Command(KeyToCommand(KeypadMinus, ssCtrl));
  EXPECT_EQ(At(p, 1)->GetSize(), 3);
}

TEST_F(EditorFormatTest, ValuesFromOutsideAreClamped)
{
  Doc.AppendPara(u"word");
  TQELLogPara* p = Para(0);
  Caret->Assign(p, 2);
  // A size given directly is held between 0 and 300000, a much wider range than the 3 to 72 of the
  // step commands.
  Doc.CmdFormat(zocFormatFontSize, -5.0);
  EXPECT_EQ(At(p, 1)->GetSize(), 0);
  Doc.CmdFormat(zocFormatFontSize, 1e9);
  EXPECT_EQ(At(p, 1)->GetSize(), 300000);
  // NaN fails every ordered comparison, so comparing with the limits does not sort it out. The
  // size read afterwards must still be 300000.
  Doc.CmdFormat(zocFormatFontSize, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(At(p, 1)->GetSize(), 300000);

  Doc.CmdFormat(zocFormatParaSpaceAfter, 400000.0);
  EXPECT_EQ(p->GetPAPX()->GetSpaceAfter(), 300000);
  Doc.CmdFormat(zocFormatParaIndentRight, -1.0);
  EXPECT_EQ(p->GetPAPX()->GetIndentRight(), 0);
  // A value inside the range goes through unchanged, fraction included.
  Doc.CmdFormat(zocFormatParaLineSpacing, 14.5);
  EXPECT_EQ(p->GetPAPX()->GetLineSpacing(), 14.5);
}

TEST_F(EditorFormatTest, AlignmentGoesToEverySelectedParagraph)
{
  for (const char16_t* t : {u"one", u"two", u"three"}) Doc.AppendPara(t);
  const struct {
    TQELCommand Cmd;
    TQELPapTextAlign Align;
  } cases[] = {{zocFormatParaCenter, zoptaCenter},
               {zocFormatParaRight, zoptaRight},
               {zocFormatParaJustify, zoptaJustify},
               {zocFormatParaLeft, zoptaLeft}};
  for (const auto& c : cases) {
    // The range covers only parts of the first two paragraphs, yet alignment applies to each as a
    // whole. The third lies outside and stays left.
    Select(0, 2, 1, 2);
    // Appending text may already have marked the document, so the flag is reset to show that the
    // command sets it.
    Doc.SetDirty(false);
    Doc.CmdFormat(c.Cmd);
    EXPECT_EQ(Para(0)->GetPAPX()->GetAlignment(), c.Align);
    EXPECT_EQ(Para(1)->GetPAPX()->GetAlignment(), c.Align);
    EXPECT_EQ(Para(2)->GetPAPX()->GetAlignment(), zoptaLeft);
    EXPECT_TRUE(Doc.GetDirty());
  }
}

TEST_F(EditorFormatTest, IndentStepsNeverGoBelowZero)
{
  Doc.AppendPara(u"one");
  Doc.AppendPara(u"two");
  TQELLogPara* p = Para(0);
  Caret->Assign(p, 1);
  // Each step: the command, then left and hanging indent of the caret's paragraph.
  const struct {
    TQELCommand Cmd;
    double Left, Hanging;
  } steps[] = {
      {zocFormatParaDecIndentLeft, 0, 0},        {zocFormatParaIncIndentLeft, 65.2, 0},
      {zocFormatParaIncIndentLeft, 130.4, 0},    {zocFormatParaDecIndentLeft, 65.2, 0},
      {zocFormatParaDecIndentHanging, 65.2, 0},  // no hanging indent: nothing
      {zocFormatParaIncIndentHanging, 130.4, 65.2}, {zocFormatParaDecIndentHanging, 65.2, 0},
      {zocFormatParaDecIndentLeft, 0, 0},        {zocFormatParaIncIndentHanging, 65.2, 65.2},
      {zocFormatParaDecIndentLeft, 0, 65.2},     {zocFormatParaDecIndentHanging, 0, 0},
  };
  // Each step builds on the one before. One step is 65.2. The hanging commands move both indents
  // together: 65.2 and 0 become 130.4 and 65.2, then go back. Lowering the left indent alone keeps
  // the hanging one, which gives 0 and 65.2; the last command then clears the hanging indent while
  // the left one stays at 0.
  for (const auto& s : steps) {
    SCOPED_TRACE(int(s.Cmd));
    Doc.CmdFormat(s.Cmd);
    // Adding and taking away 65.2 in binary floating point need not give exact results, hence the
    // tolerance.
    EXPECT_NEAR(p->GetPAPX()->GetIndentLeft(), s.Left, 1e-9);
    EXPECT_NEAR(p->GetPAPX()->GetIndentHanging(), s.Hanging, 1e-9);
  }
  EXPECT_EQ(Para(1)->GetPAPX()->GetIndentLeft(), 0);

  // A left indent smaller than the step goes to 0.
  Doc.CmdFormat(zocFormatParaIndentLeft, 30.0);
  // 30 less 65.2 would be negative. The result is set to 0 itself, so it can be compared exactly.
  Doc.CmdFormat(zocFormatParaDecIndentLeft);
  EXPECT_EQ(p->GetPAPX()->GetIndentLeft(), 0);
}

TEST_F(EditorFormatTest, BulletsAndListLevels)
{
  for (const char16_t* t : {u"one", u"two", u"three"}) Doc.AppendPara(t);
  auto level = [&](int32_t AIndex) {
    // A paragraph without numbering gives a null pointer, which dynamic_cast passes on as null. So
    // -1 means no list membership, and 0 is the top level.
    auto* n = dynamic_cast<TQELNumbering*>(Para(AIndex)->GetPAPX()->GetNumbering());
    return n ? n->FLevel : -1;
  };
  Select(0, 1, 1, 2);
  Doc.CmdFormat(zocFormatParaBullet);
  EXPECT_EQ(level(0), 0);
  EXPECT_EQ(level(1), 0);
  EXPECT_EQ(level(2), -1);
  // The command takes an optional style, and the none style takes the paragraphs out of the list.
  Doc.CmdFormat(zocFormatParaBullet, int32_t(ablsNone));
  EXPECT_EQ(level(0), -1);
  EXPECT_EQ(level(1), -1);

  Doc.CmdFormat(zocFormatParaMultilevel, int32_t(amls_1_a_i));
  EXPECT_EQ(level(0), 0);
  const struct {
    TQELCommand Cmd;
    int32_t Level;
  } steps[] = {{zocFormatParaMultilevelLevelInc, 1},
               {zocFormatParaMultilevelLevelInc, 2},
               {zocFormatParaMultilevelLevelDec, 1},
               {zocFormatParaMultilevelLevelDec, 0},
               {zocFormatParaMultilevelLevelDec, 0}};
  // All selected paragraphs move together. The level goes 0, 1, 2, 1, 0, and one more step down
  // leaves it at 0.
  for (const auto& s : steps) {
    Doc.CmdFormat(s.Cmd);
    EXPECT_EQ(level(0), s.Level);
    EXPECT_EQ(level(1), s.Level);
  }
  Doc.CmdFormat(zocFormatParaMultilevelLevel, 3);
  EXPECT_EQ(level(1), 3);
  Doc.CmdFormat(zocFormatRemoveBulletNumbering);
  EXPECT_EQ(level(0), -1);

  Doc.CmdFormat(zocFormatParaNumbering, int32_t(anstDecimal));
  EXPECT_EQ(level(0), 0);
  Doc.CmdFormat(zocFormatParaNumbering, int32_t(anstNone));
  EXPECT_EQ(level(0), -1);

  // A list level object makes the selected paragraphs members of that level;
  // any other object changes nothing.
  Select(2, 1, 2, 1);
  Doc.CmdFormat(zocFormatParaBullet);
  TQELNumberingBase* bullet = Para(2)->GetPAPX()->GetNumbering();
  Select(0, 1, 0, 1);
  Doc.SetDirty(false);
  Doc.CmdFormat(zocFormatParaBulletNumbering, static_cast<TObject*>(Para(1)));
  EXPECT_EQ(level(0), -1);
  // The wrong object leaves the numbering as it was, but the command still marks the document as
  // changed.
  EXPECT_TRUE(Doc.GetDirty());
  Doc.CmdFormat(zocFormatParaBulletNumbering, static_cast<TObject*>(bullet));
  // The pointer itself is compared: both paragraphs refer to one level object, not to equal
  // copies.
  EXPECT_EQ(Para(0)->GetPAPX()->GetNumbering(), bullet);
  Doc.CmdFormat(zocFormatRemoveBulletNumbering);
  // All three paragraphs lose their numbering here, so a level other than -1 below could only come
  // from one of the styles outside the lists.
  Select(0, 1, 2, 1);
  Doc.CmdFormat(zocFormatRemoveBulletNumbering);

  // Styles outside their lists change nothing.
  for (TQELCommand cmd : {zocFormatParaBullet, zocFormatParaNumbering, zocFormatParaMultilevel})
    for (int32_t v : {-1, 99}) Doc.CmdFormat(cmd, v);
  EXPECT_EQ(level(0), -1);
  EXPECT_EQ(level(1), -1);
}

TEST_F(EditorFormatTest, ValueQueriesAnswerWhetherTheSelectionIsUniform)
{
  Doc.AppendPara(u"bold plain");
  TQELLogPara* p = Para(0);
  // "bold" fills positions 1 to 4, so this range is exactly the word, and formatting it gives it a
  // run of its own.
  Select(0, 1, 0, 5);
  Doc.CmdFormat(zocFormatBold);
  Doc.CmdFormat(zocFormatFontSize, 14.0);
  Doc.CmdFormat(zocFormatFontName, std::u16string(u"Courier New"));
  Doc.CmdFormat(zocFormatColor, 0x112233);

  // Exactly the formatted run is uniform; from the bold text into the
  // plain text is mixed. Either way the values are the first run's.
  const struct {
    int32_t From, To;
    bool Uniform;
  } ranges[] = {{1, 5, true}, {2, 9, false}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.From);
    Select(0, r.From, 0, r.To);
    // The variables start with values other than the expected ones, so a query that writes nothing
    // is noticed.
    bool b = false;
    double size = 0;
    std::u16string name;
    int32_t color = 0;
    EXPECT_EQ(Doc.CmdFormatValue(zocFormatBold, b), r.Uniform);
    EXPECT_TRUE(b);
    EXPECT_EQ(Doc.CmdFormatValue(zocFormatFontSize, size), r.Uniform);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(Doc.CmdFormatValue(zocFormatFontName, name), r.Uniform);
    EXPECT_EQ(name, u"Courier New");
    EXPECT_EQ(Doc.CmdFormatValue(zocFormatColor, color), r.Uniform);
    EXPECT_EQ(color, 0x112233);
  }
  // A property the two runs share is uniform.
  bool italic = true;
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatItalic, italic));
  EXPECT_FALSE(italic);

  // Without a selection: the value at the caret.
  Sels->Clear();
  Caret->Assign(p, 8);
  bool b = true;
  double size = 0;
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatBold, b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatFontSize, size));
  // The plain text has no size of its own, so the query falls back to the document default.
  EXPECT_EQ(size, Doc.GetMasterCHP()->FSize);

  // Commands without a query answer True and leave the value alone; the
  // string form empties it.
  b = true;
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatClearAllChar, b));
  EXPECT_TRUE(b);
  int32_t color = 7;
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatParaLeft, color));
  EXPECT_EQ(color, 7);
  std::u16string name = u"x";
  EXPECT_TRUE(Doc.CmdFormatValue(zocFormatBold, name));
  EXPECT_EQ(name, u"");
}

TEST_F(EditorFormatTest, FormattingWhileTrackingIsATrackedFormatChange)
{
  Doc.FAuthor = u"Ann";
  Doc.AppendPara(u"track me");
  TQELLogPara* p = Para(0);
  Doc.GetRevision()->SetTrackChanges(true);
  Caret->Assign(p, 2);
  Doc.CmdFormat(zocFormatBold);
  // Fetched only after the command: making "track" bold splits it from "me", so a format read
  // earlier need not be the one that now applies.
  const TQELCHPX* at = At(p, 1);
  ASSERT_TRUE(at->GetBold());
  // The format takes effect at once, and the record of the change hangs on the new format with the
  // author set above.
  ASSERT_NE(at->GetRevision(), nullptr);
  EXPECT_EQ(at->GetRevision()->FRevType, artFormatCHPX);
  EXPECT_EQ(at->GetRevision()->FAuthor, u"Ann");
  EXPECT_EQ(At(p, 7)->GetRevision(), nullptr);  // "me" untouched

  Doc.CmdFormat(zocFormatParaCenter);
  EXPECT_EQ(p->GetPAPX()->GetAlignment(), zoptaCenter);
  ASSERT_NE(p->GetPAPX()->GetRevision(), nullptr);
  EXPECT_EQ(p->GetPAPX()->GetRevision()->FRevType, artFormatPAPX);
  EXPECT_EQ(p->GetPAPX()->GetRevision()->FAuthor, u"Ann");

  // A second change keeps the first record; rejecting brings back the
  // paragraph format from before both.
  Doc.CmdFormat(zocFormatParaRight);
  EXPECT_EQ(p->GetPAPX()->GetAlignment(), zoptaRight);
  Doc.GetRevision()->SetTrackChanges(false);
  // The alignment went from left to centre to right. Rejecting must end at left, not at the centre
  // in between, and must remove the record.
  Doc.GetRevision()->RejectAll();
  EXPECT_EQ(p->GetPAPX()->GetAlignment(), zoptaLeft);
  EXPECT_EQ(p->GetPAPX()->GetRevision(), nullptr);
}

TEST_F(EditorFormatTest, NothingHappensWithoutParagraphs)
{
  const TQELCommand cmds[] = {zocFormatCHPX,         zocFormatBold,       zocFormatSubscript,
                              zocFormatSuperscript,  zocFormatDecFont,    zocFormatIncFont,
                              zocFormatParaCenter,   zocFormatParaIncIndentLeft, zocFormatParaDecIndentLeft,
                              zocFormatParaIncIndentHanging, zocFormatParaDecIndentHanging, zocFormatParaBullet,
                              zocFormatParaMultilevelLevelInc, zocFormatRemoveBulletNumbering};
  // An empty body, then one paragraph with the caret in none.
  for (bool setEmpty : {false, true}) {
    SCOPED_TRACE(setEmpty);
    // The first round runs with no paragraph at all, the second with one that the caret does not
    // stand in. Each command has to cope with a missing target in both.
    if (setEmpty) Doc.SetEmpty();
    for (TQELCommand cmd : cmds) Doc.CmdFormat(cmd);
    Doc.CmdFormat(zocFormatColor, 5);
    Doc.CmdFormat(zocFormatParaBullet, 1);
    Doc.CmdFormat(zocFormatFontSize, 12.0);
    Doc.CmdFormat(zocFormatFontName, std::u16string(u"Arial"));
    Doc.CmdFormat(zocFormatParaBulletNumbering, static_cast<TObject*>(nullptr));
    // With nothing to read, the query still answers uniform and writes false over the true set
    // here.
    bool b = true;
    EXPECT_TRUE(Doc.CmdFormatValue(zocFormatBold, b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(Sels->HasSelection());
  }
  EXPECT_EQ(Para(0)->GetText(), u"");
  EXPECT_EQ(Para(0)->GetPAPX()->GetAlignment(), zoptaLeft);
}

TEST_F(EditorFormatTest, RangesReachIntoTableCells)
{
  Doc.AppendPara(u"before");
  // Two columns and one row. The table takes one place in the body, so "after" is Para(2).
  TQELTable* t = Doc.AppendTableUI(2, 1);
  ASSERT_NE(t, nullptr);
  t->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"left");
  t->GetCells(1, 0)->GetParas()->GetParas(0)->SetPlainText(u"right");
  Doc.AppendPara(u"after");
  TQELLogPara* left = t->GetCells(0, 0)->GetParas()->GetParas(0);
  TQELLogPara* right = t->GetCells(1, 0)->GetParas()->GetParas(0);

  // From the body into the second cell.
  Sels->Clear();
  TQELLogSelection* sel = Sels->Add();
  sel->GetFirst()->Assign(Para(0), 3);
  sel->GetLast()->Assign(right, 3);
  Doc.CmdFormat(zocFormatBold);
  EXPECT_EQ(Mask(Para(0), IsBold), "001111");
  EXPECT_EQ(Mask(left, IsBold), "1111");
  // The range ends at position 3 of the second cell, so only "ri" turns bold while the first cell
  // changes completely. Paragraph formats ignore that cut and apply to the whole paragraph.
  EXPECT_EQ(Mask(right, IsBold), "11000");
  EXPECT_EQ(Mask(Para(2), IsBold), "00000");
  Doc.CmdFormat(zocFormatParaRight);
  EXPECT_EQ(left->GetPAPX()->GetAlignment(), zoptaRight);
  EXPECT_EQ(right->GetPAPX()->GetAlignment(), zoptaRight);
  EXPECT_EQ(Para(2)->GetPAPX()->GetAlignment(), zoptaLeft);

  // The word at a caret inside a cell.
  Sels->Clear();
  Caret->Assign(right, 4);
  Doc.CmdFormat(zocFormatItalic);
  // The bold "ri" and the plain "ght" are separate runs by now. The word is found across that
  // border, so all five characters become italic.
  EXPECT_EQ(Mask(right, [](const TQELCHPX* C) { return C->GetItalic(); }), "11111");
}

}  // namespace
