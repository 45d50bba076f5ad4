/*
 * Checks the editor's key map and its command classes against tables written out by hand. The
 * table of key, shift state and command serves both directions: each entry is looked up through
 * KeyToCommand, and each row of NavKeysMap must be found in the table again. A second table, of
 * group markers, drives CommandClass at the edges of each group, and further cases probe values
 * between and beyond the groups. The last test fixes which format commands count as character
 * formats and which as paragraph formats. The tests share nothing but constant tables, so they can
 * run in any order.
 */
#include "QEL/foundation/QELKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Held as uint16_t because the shift fields below are uint16_t, and a braced initialiser rejects a
// narrowing conversion from a wider value that is not a constant.
constexpr uint16_t Ctrl = ssCtrl;
// The structs below have a field of the same name that hides this constant inside them. The table
// rows stand outside those structs, so Shift in a row means this constant.
constexpr uint16_t Shift = ssShift;
constexpr uint16_t CtrlShift = ssCtrl | ssShift;
constexpr uint16_t CtrlAlt = ssCtrl | ssAlt;

// One expected lookup. Key is a virtual key code: letters and digits are written as their capital
// character, other keys in hex, such as 0x25 for Left or 0x0D for Enter. Shift holds the complete
// modifier state, not a mask of bits that must at least be set.
struct TBinding {
  uint16_t Key;
  uint16_t Shift;
  TQELCommand Command;
};

// The editor's bindings, written out independently of the map: 83 distinct
// key and shift states.
const TBinding kBindings[] = {
    {0x1B, 0, zocControlEscape},
    {0x0D, 0, zocControlNewPara},
    {0x0D, Shift, zocControlLineBreak},
    {0x0D, Ctrl, zocControlPageBreak},
    {0x09, 0, zocControlTab},
    {0x09, Shift, zocControlShiftTab},
    {'B', Ctrl, zocFormatBold},
    {'B', CtrlAlt, zocControlBullet},
    {'Z', Ctrl, zocControlUndo},
    {'P', CtrlShift, zocControlMacroPlay},
    {'R', Ctrl, zocFormatParaRight},
    {'R', CtrlShift, zocControlMacroRecord},
    {0x25, 0, zocMoveCharLeft},
    {0x25, Shift, zocSelectCharLeft},
    {0x25, Ctrl, zocMoveWordLeft},
    {0x25, CtrlShift, zocSelectWordLeft},
    {0x27, 0, zocMoveCharRight},
    {0x27, Shift, zocSelectCharRight},
    {0x27, Ctrl, zocMoveWordRight},
    {0x27, CtrlShift, zocSelectWordRight},
    {0x26, 0, zocMoveLineUp},
    {0x26, Shift, zocSelectLineUp},
    {0x26, Ctrl, zocMoveParaUp},
    {0x26, CtrlShift, zocSelectParaUp},
    {0x28, 0, zocMoveLineDown},
    {0x28, Shift, zocSelectLineDown},
    {0x28, Ctrl, zocMoveParaDown},
    {0x28, CtrlShift, zocSelectParaDown},
    {0x23, 0, zocMoveEndOfLine},
    {0x23, Shift, zocSelectEndOfLine},
    {0x23, Ctrl, zocMoveEndOfDoc},
    {0x23, CtrlShift, zocSelectEndOfDoc},
    {0x24, 0, zocMoveBeginningOfLine},
    {0x24, Shift, zocSelectBeginningOfLine},
    {0x24, Ctrl, zocMoveBeginningOfDoc},
    {0x24, CtrlShift, zocSelectBeginningOfDoc},
    {0x21, 0, zocMovePgUp},
    {0x21, Shift, zocSelectPgUp},
    {0x21, Ctrl, zocMoveTopOfNextPg},
    {0x21, CtrlShift, zocSelectTopOfNextPg},
    {0x21, CtrlAlt, zocMoveTopOfWindow},
    {0x22, 0, zocMovePgDown},
    {0x22, Shift, zocSelectPgDown},
    {0x22, Ctrl, zocMoveTopOfPrevPg},
    {0x22, CtrlShift, zocSelectTopOfPrevPg},
    {0x22, CtrlAlt, zocMoveEndOfWindow},
    {0x74, Ctrl, zocMoveLastLocation},
    {'F', Ctrl, zocExternalFind},
    {'F', CtrlAlt, zocInsertFootnote},
    {'H', Ctrl, zocExternalReplace},
    {0x72, 0, zocExternalFindNext},
    {0x76, 0, zocExternalSpellCheckWords},
    {0x76, Ctrl, zocControlSpellSheckAll},
    {'I', Ctrl, zocFormatItalic},
    {'U', Ctrl, zocFormatUnderline},
    {0x6B, Ctrl, zocFormatIncFont},
    {0xBB, Ctrl, zocFormatIncFont},
    {0x6D, Ctrl, zocFormatDecFont},
    {0xBD, Ctrl, zocFormatDecFont},
    {'0', Ctrl, zocFormatCHPX},
    {0x20, Ctrl, zocFormatClearAllChar},
    {'L', Ctrl, zocFormatParaLeft},
    {'E', Ctrl, zocFormatParaCenter},
    {'J', Ctrl, zocFormatParaJustify},
    {'M', Ctrl, zocFormatParaIncIndentLeft},
    {'M', CtrlShift, zocFormatParaDecIndentLeft},
    {'T', Ctrl, zocFormatParaIncIndentHanging},
    {'T', CtrlShift, zocFormatParaDecIndentHanging},
    {'C', Ctrl, zocClipboardCopy},
    {'X', Ctrl, zocClipboardCut},
    {'V', Ctrl, zocClipboardPaste},
    {'7', Ctrl, zocSelectWord},
    {'8', Ctrl, zocSelectLine},
    {'9', Ctrl, zocSelectPara},
    {'A', Ctrl, zocSelectAll},
    {'D', CtrlAlt, zocInsertEndnote},
    {0x08, 0, zocDelCharLeft},
    {0x08, Ctrl, zocDelWordLeft},
    {0x2E, 0, zocDelAtCaret},
    {0x2E, Ctrl, zocDelWordRight},
    {0x78, 0, zocControlUpdateFields},
    {0x79, 0, zocControl_F10},
    {0x7A, 0, zocControl_F11},
};

TEST(QELKeys, EveryBindingLooksUp) {
  // Catches a row added or lost by accident. A pair listed twice would still pass here, but the
  // next test would then find fewer than 83 distinct states.
  ASSERT_EQ(std::size(kBindings), 83u);
  for (const TBinding& b : kBindings) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << b.Key << " shift " << b.Shift);
    EXPECT_EQ(KeyToCommand(b.Key, b.Shift), b.Command);
  }
}

// The map holds 85 rows: the 83 bindings, with Shift+Left and Shift+Right
// repeated, and nothing else.
TEST(QELKeys, MapRowsMatchBindings) {
  // Indexed by key and shift state together, since the same key appears with up to five states, as
  // Page Up does.
  std::map<std::pair<uint16_t, uint16_t>, TQELCommand> expected;
  for (const TBinding& b : kBindings) expected[{b.Key, b.Shift}] = b.Command;

  std::map<std::pair<uint16_t, uint16_t>, int> seen;
  // The size is checked apart from the contents, because a further repeated row would otherwise
  // show up only in the list of repeats at the end.
  ASSERT_EQ(NavKeysMap.size(), 85u);
  for (const TQELKeyMapRec& r : NavKeysMap) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << r.Key << " shift " << r.Shift);
    auto it = expected.find({r.Key, r.Shift});
    // Has to stop the test, since the next check dereferences the iterator.
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(r.Command, it->second);
    EXPECT_EQ(KeyToCommand(r.Key, r.Shift), r.Command);  // each row looked up back
    ++seen[{r.Key, r.Shift}];
  }
  // Every row was found among the bindings above, so 83 distinct states mean that no binding lacks
  // a row. The sum agrees: 81 states once and 2 states twice make 85 rows.
  EXPECT_EQ(seen.size(), 83u);
  std::map<std::pair<uint16_t, uint16_t>, int> repeated;
  for (const auto& [k, n] : seen)
    if (n > 1) repeated[k] = n;
  // Comparing whole maps rejects a missing repeat, an extra one and a third copy alike. The
  // parentheses around the expected map keep the macro from splitting it at its commas.
  EXPECT_EQ(repeated, (std::map<std::pair<uint16_t, uint16_t>, int>{{{0x25, Shift}, 2}, {{0x27, Shift}, 2}}));
}

// The shift state must match as a whole. Ctrl+Shift+Left is bound, yet adding Alt gives zocNone
// instead of falling back to the nearest binding.
TEST(QELKeys, KeyToCommandNeedsExactShiftState) {
  struct {
    uint16_t Key, Shift;
    TQELCommand Expected;
  } cases[] = {
      {0x25, 0, zocMoveCharLeft},
      {0x25, Shift, zocSelectCharLeft},
      {0x25, CtrlShift, zocSelectWordLeft},
      {0x25, ssCtrl | ssAlt | ssShift, zocNone},
      {'B', Ctrl, zocFormatBold},
      {'B', CtrlAlt, zocControlBullet},
      {'B', ssAlt, zocNone},
      {'B', 0, zocNone},
      {0x70, 0, zocNone},                  // F1 has no row
      {0x25, Shift | 0x08, zocNone},       // a further bit (mouse button)
      {0x25, 0x40, zocNone},               // a further bit alone (double click)
      {0x2E, 0, zocDelAtCaret},            // not zocDelCharRight
      {0x21, Ctrl, zocMoveTopOfNextPg},    // Ctrl+Page Up: next page
      {0x22, Ctrl, zocMoveTopOfPrevPg},    // Ctrl+Page Down: previous page
      {'b', Ctrl, zocNone},                // virtual keys, not characters
      {0x0142, Ctrl, zocNone},             // high byte is part of the key
      {0, 0, zocNone},
      {0xFFFF, 0xFFFF, zocNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.Key << " shift 0x" << c.Shift);
    EXPECT_EQ(KeyToCommand(c.Key, c.Shift), c.Expected);
  }
}

// One command group. Start and End are markers outside the group's members, while First and Last
// belong to it, so a group with a single member, such as layout, has End equal to Start + 2.
struct TGroupCase {
  TQELCommand Start, End;
  TQELCommand First, Last;  // first and last named member
  TQELCommandClass Class;
};

// The rows must stay in numeric order, because the boundary test compares each row's End with the
// Start of the row after it.
const TGroupCase kGroups[] = {
    {zocNoneStart, zocNoneEnd, zocNone, zocMoveCurrent, zoccNone},
    {zocExternalStart, zocExternalEnd, zocExternalFind, zocExternalInsertImageAtCaret, zoccExternal},
    {zocControlStart, zocControlEnd, zocUpdateUI, zocControl_F11, zoccControl},
    {zocFindReplaceStart, zocFindReplaceEnd, zocFindFromPos, zocReplaceNext, zoccFindReplace},
    {zocMoveStart, zocMoveEnd, zocMoveCharLeft, zocMoveRelative, zoccMove},
    {zocFormatStart, zocFormatEnd, zocFormat, zocFormatPAPXEnd, zoccFormat},
    {zocClipboardStart, zocClipboardEnd, zocClipboardCopy, zocClipboardPastePlain, zoccClipboard},
    {zocSelectStart, zocSelectEnd, zocSelectClear, zocSelectSelection, zoccSelect},
    {zocDeleteStart, zocDeleteEnd, zocDelCharLeft, zocDelImageAtPosPara, zoccDelete},
    {zocInsertStart, zocInsertEnd, zocInsertAtCaret, zocInsertEndnote, zoccInsert},
    {zocTableStart, zocTableEnd, zocTableMergeCells, zocTableRowHeight, zoccTable},
    {zocLayoutStart, zocLayoutEnd, zocLayoutColumns, zocLayoutColumns, zoccLayout},
    {zocGraphicStart, zocGraphicEnd, zocGraphicWrap, zocGraphicTextBoxVertAlign, zoccGraphic},
    {zocRevisionStart, zocRevisionEnd, zocRevisionTrackChanges, zocRevisionRejectAll, zoccRevision},
    {zocSettingStart, zocSettingEnd, zocSettingPaperWidth, zocSettingTblShowOutline, zoccSetting},
};

TEST(QELKeys, CommandClassAtGroupBoundaries) {
  for (const TGroupCase& g : kGroups) {
    SCOPED_TRACE(testing::Message() << "group " << int(g.Start) << ".." << int(g.End));
    // The named members sit right inside the markers.
    EXPECT_EQ(int(g.First), int(g.Start) + 1);
    EXPECT_EQ(int(g.Last), int(g.End) - 1);
    // The markers themselves have no class, so both ends of a group's range are exclusive.
    EXPECT_EQ(CommandClass(g.Start), zoccUnknown);
    EXPECT_EQ(CommandClass(g.End), zoccUnknown);
    EXPECT_EQ(CommandClass(g.First), g.Class);
    EXPECT_EQ(CommandClass(g.Last), g.Class);
  }
  // The groups cover 0..293 in order; only 86 and 87 lie between groups.
  EXPECT_EQ(kGroups[0].Start, 0);
  // Stops one row early, as each step reads the row after i.
  for (size_t i = 0; i + 1 < std::size(kGroups); ++i) {
    // Neighbouring groups normally touch, End being followed directly by the next Start. After the
    // move group two values are left out: its End is 85, 86 and 87 follow, and the next Start is
    // 88, hence a step of 3.
    const int gap = kGroups[i].End == zocMoveEnd ? 3 : 1;
    EXPECT_EQ(int(kGroups[i + 1].Start), int(kGroups[i].End) + gap);
  }
  EXPECT_EQ(int(zocSettingEnd), 293);
}

// The class follows from the command's number, not from its name. Values past the last marker, 294
// and 0xFFFF, must give zoccUnknown too.
TEST(QELKeys, CommandClassCases) {
  struct {
    TQELCommand Cmd;
    TQELCommandClass Expected;
  } cases[] = {
      {zocNone, zoccNone},
      {zocMoveCurrent, zoccNone},
      {zocNoneStart, zoccUnknown},
      {zocMoveEnd, zoccUnknown},
      {zocMoveBeginningOfPara, zoccUnknown},
      {zocMoveEndOfPara, zoccUnknown},
      {zocReplaceSelection, zoccFindReplace},
      {zocUpdateUI, zoccControl},
      {zocLayoutColumns, zoccLayout},
      {zocFormatCHPX, zoccFormat},
      {zocFormatCHPXEnd, zoccFormat},
      {zocFormatPAPX, zoccFormat},
      {zocFormatPAPXEnd, zoccFormat},
      {zocSettingEnd, zoccUnknown},
      {zocMouseDown, zoccMove},
      {zocMoveRevisionNext, zoccRevision},  // a move by name, a revision by group
      {zocSelectRevisionPrev, zoccRevision},
      {zocGraphicInsertTextBox, zoccInsert},
      {static_cast<TQELCommand>(294), zoccUnknown},
      {static_cast<TQELCommand>(0xFFFF), zoccUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    EXPECT_EQ(CommandClass(c.Cmd), c.Expected);
  }
}

// Character formats run from 91 to 104 and paragraph formats from 107 to 130, both ends included.
// The values 105 and 106 in between belong to neither, and nor do the general format commands
// before 91.
TEST(QELKeys, CommandIsCHPXAndPAPX) {
  struct {
    TQELCommand Cmd;
    bool CHPX, PAPX;
  } cases[] = {
      {zocFormat, false, false},
      {zocFormatCHPX, false, false},
      {zocFormatFontName, true, false},  // 91, first character format
      {zocFormatBold, true, false},
      {zocFormatIncFont, true, false},  // 104, last character format
      {zocFormatCHPXEnd, false, false},
      {zocFormatPAPX, false, false},
      {zocFormatParaColor, false, true},  // 107, first paragraph format
      {zocFormatParaLeft, false, true},
      {zocFormatRemoveBulletNumbering, false, true},  // 130, last paragraph format
      {zocFormatPAPXEnd, false, false},
      {zocFormatEnd, false, false},
      {zocNone, false, false},
      {zocSelectAll, false, false},
      {static_cast<TQELCommand>(0xFFFF), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    // Both predicates are asked about each command, so one that answers true too widely is caught
    // by the other kind's rows.
    EXPECT_EQ(CommandIsCHPX(c.Cmd), c.CHPX);
    EXPECT_EQ(CommandIsPAPX(c.Cmd), c.PAPX);
  }
  // Fixes the numbers at the edges of both ranges. A member inserted into the enumeration would
  // shift them even if the predicates moved along with it.
  EXPECT_EQ(int(zocFormatFontName), 91);
  EXPECT_EQ(int(zocFormatIncFont), 104);
  EXPECT_EQ(int(zocFormatParaColor), 107);
  EXPECT_EQ(int(zocFormatRemoveBulletNumbering), 130);
}

}  // namespace
