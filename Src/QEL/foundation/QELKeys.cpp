/*
 * Translates a key and its shift state into an editor command, and sorts command numbers into
 * classes. Both lookups scan small constant tables: one is matched by equality, the other by
 * numeric ranges between marker values. Because the ranges depend on how the commands are
 * numbered, compile-time checks tie the tables to the numbering, and a conflicting binding or a
 * shifted number stops the build. Nothing here changes at run time, so the functions can be called
 * in any order.
 */
#include "QEL/foundation/QELKeys.h"

namespace {

// Virtual-key codes used by the key map.
constexpr uint16_t vkBack = 0x08;
constexpr uint16_t vkTab = 0x09;
constexpr uint16_t vkReturn = 0x0D;
constexpr uint16_t vkEscape = 0x1B;
constexpr uint16_t vkSpace = 0x20;
constexpr uint16_t vkPrior = 0x21;  // Page Up
constexpr uint16_t vkNext = 0x22;   // Page Down
constexpr uint16_t vkEnd = 0x23;
constexpr uint16_t vkHome = 0x24;
constexpr uint16_t vkLeft = 0x25;
constexpr uint16_t vkUp = 0x26;
constexpr uint16_t vkRight = 0x27;
constexpr uint16_t vkDown = 0x28;
constexpr uint16_t vkDelete = 0x2E;
constexpr uint16_t vkAdd = 0x6B;       // keypad +
constexpr uint16_t vkSubtract = 0x6D;  // keypad -
constexpr uint16_t vkF3 = 0x72;
constexpr uint16_t vkF5 = 0x74;
constexpr uint16_t vkF7 = 0x76;
constexpr uint16_t vkF9 = 0x78;
constexpr uint16_t vkF10 = 0x79;
constexpr uint16_t vkF11 = 0x7A;
// The main keys have other codes than the keypad keys, so each font size command needs two rows in
// the table.
constexpr uint16_t vkOemPlus = 0xBB;   // plus/equals key
constexpr uint16_t vkOemMinus = 0xBD;  // minus key

constexpr uint16_t ssNone = 0;
// Shift states are bit masks, and a combination is a value of its own: a row for ssCtrl does not
// answer to ssCtrlShift.
constexpr uint16_t ssCtrlShift = ssCtrl | ssShift;
constexpr uint16_t ssCtrlAlt = ssCtrl | ssAlt;

// Virtual-key codes of letters and digits equal their upper-case ASCII codes, so Chr('B') is 0x42.
// Pass capitals only: 'b' would give 0x62, the code of keypad 2.
constexpr uint16_t Chr(char C) { return uint16_t(C); }

// Each row binds one exact pair of key and shift state. Rows may stand in any order as long as no
// pair is given two commands. Adding or removing a row also changes the count that NavKeysMap
// spells out.
constexpr auto kNavKeys = std::to_array<TQELKeyMapRec>({
    {vkEscape, ssNone, zocControlEscape},

    {vkReturn, ssNone, zocControlNewPara},
    {vkReturn, ssShift, zocControlLineBreak},
    {vkReturn, ssCtrl, zocControlPageBreak},

    {vkTab, ssNone, zocControlTab},
    {vkTab, ssShift, zocControlShiftTab},

    {Chr('B'), ssCtrl, zocFormatBold},
    {Chr('B'), ssCtrlAlt, zocControlBullet},
    {Chr('Z'), ssCtrl, zocControlUndo},
    {Chr('P'), ssCtrlShift, zocControlMacroPlay},
    {Chr('R'), ssCtrl, zocFormatParaRight},
    {Chr('R'), ssCtrlShift, zocControlMacroRecord},

    {vkLeft, ssNone, zocMoveCharLeft},
    {vkLeft, ssShift, zocSelectCharLeft},
    {vkLeft, ssCtrl, zocMoveWordLeft},
    {vkLeft, ssCtrlShift, zocSelectWordLeft},
    {vkRight, ssNone, zocMoveCharRight},
    {vkRight, ssShift, zocSelectCharRight},
    {vkRight, ssCtrl, zocMoveWordRight},
    {vkRight, ssCtrlShift, zocSelectWordRight},
    {vkUp, ssNone, zocMoveLineUp},
    {vkUp, ssShift, zocSelectLineUp},
    {vkUp, ssCtrl, zocMoveParaUp},
    {vkUp, ssCtrlShift, zocSelectParaUp},
    {vkDown, ssNone, zocMoveLineDown},
    {vkDown, ssShift, zocSelectLineDown},
    {vkDown, ssCtrl, zocMoveParaDown},
    {vkDown, ssCtrlShift, zocSelectParaDown},
    {vkEnd, ssNone, zocMoveEndOfLine},
    {vkEnd, ssShift, zocSelectEndOfLine},
    {vkEnd, ssCtrl, zocMoveEndOfDoc},
    {vkEnd, ssCtrlShift, zocSelectEndOfDoc},
    {vkHome, ssNone, zocMoveBeginningOfLine},
    {vkHome, ssShift, zocSelectBeginningOfLine},
    {vkHome, ssCtrl, zocMoveBeginningOfDoc},
    {vkHome, ssCtrlShift, zocSelectBeginningOfDoc},
    // Mind the pairing: Ctrl+Page Up goes to the top of the next page,
    // Ctrl+Page Down to the top of the previous one.
    {vkPrior, ssNone, zocMovePgUp},
    {vkPrior, ssShift, zocSelectPgUp},
    {vkPrior, ssCtrl, zocMoveTopOfNextPg},
    {vkPrior, ssCtrlShift, zocSelectTopOfNextPg},
    {vkPrior, ssCtrlAlt, zocMoveTopOfWindow},
    {vkNext, ssNone, zocMovePgDown},
    {vkNext, ssShift, zocSelectPgDown},
    {vkNext, ssCtrl, zocMoveTopOfPrevPg},
    {vkNext, ssCtrlShift, zocSelectTopOfPrevPg},
    {vkNext, ssCtrlAlt, zocMoveEndOfWindow},
    {vkF5, ssCtrl, zocMoveLastLocation},

    {Chr('F'), ssCtrl, zocExternalFind},
    {Chr('F'), ssCtrlAlt, zocInsertFootnote},
    {Chr('H'), ssCtrl, zocExternalReplace},
    {vkF3, ssNone, zocExternalFindNext},
    {vkF7, ssNone, zocExternalSpellCheckWords},
    {vkF7, ssCtrl, zocControlSpellSheckAll},

    {Chr('I'), ssCtrl, zocFormatItalic},
    {Chr('U'), ssCtrl, zocFormatUnderline},
    {vkAdd, ssCtrl, zocFormatIncFont},
    {vkOemPlus, ssCtrl, zocFormatIncFont},
    {vkSubtract, ssCtrl, zocFormatDecFont},
    {vkOemMinus, ssCtrl, zocFormatDecFont},
    {Chr('0'), ssCtrl, zocFormatCHPX},
    {vkSpace, ssCtrl, zocFormatClearAllChar},
    {Chr('L'), ssCtrl, zocFormatParaLeft},
    {Chr('E'), ssCtrl, zocFormatParaCenter},
    {Chr('J'), ssCtrl, zocFormatParaJustify},
    {Chr('M'), ssCtrl, zocFormatParaIncIndentLeft},
    {Chr('M'), ssCtrlShift, zocFormatParaDecIndentLeft},
    {Chr('T'), ssCtrl, zocFormatParaIncIndentHanging},
    {Chr('T'), ssCtrlShift, zocFormatParaDecIndentHanging},

    {Chr('C'), ssCtrl, zocClipboardCopy},
    {Chr('X'), ssCtrl, zocClipboardCut},
    {Chr('V'), ssCtrl, zocClipboardPaste},

    {Chr('7'), ssCtrl, zocSelectWord},
    {Chr('8'), ssCtrl, zocSelectLine},
    {Chr('9'), ssCtrl, zocSelectPara},
    {Chr('A'), ssCtrl, zocSelectAll},
    // Repeated bindings, identical to the rows above: the first match wins,
    // so these are never reached.
    {vkLeft, ssShift, zocSelectCharLeft},
    {vkRight, ssShift, zocSelectCharRight},

    {Chr('D'), ssCtrlAlt, zocInsertEndnote},

    {vkBack, ssNone, zocDelCharLeft},
    {vkBack, ssCtrl, zocDelWordLeft},
    {vkDelete, ssNone, zocDelAtCaret},
    {vkDelete, ssCtrl, zocDelWordRight},

    {vkF9, ssNone, zocControlUpdateFields},
    {vkF10, ssNone, zocControl_F10},
    {vkF11, ssNone, zocControl_F11},
});

// A key and shift state never maps to two different commands.
constexpr bool BindingsAgree() {
  // Compares each pair of rows once. Identical repeats pass, since only a differing command is a
  // conflict; a second row for Ctrl+B with zocFormatItalic, for example, would fail the assertion
  // below.
  for (size_t i = 0; i < kNavKeys.size(); ++i)
    for (size_t j = i + 1; j < kNavKeys.size(); ++j)
      if (kNavKeys[i].Key == kNavKeys[j].Key && kNavKeys[i].Shift == kNavKeys[j].Shift &&
          kNavKeys[i].Command != kNavKeys[j].Command)
        return false;
  return true;
}
static_assert(BindingsAgree());

// A numeric range of commands and the class it belongs to. Start and End are markers that lie
// outside the range, so the commands are the values strictly between them.
struct TGroup {
  TQELCommand Start;
  TQELCommand End;
  TQELCommandClass Class;
};

// Rows must stand in ascending numeric order, because GroupsTile compares each End with the Start
// of the next row.
constexpr TGroup kGroups[] = {
    {zocNoneStart, zocNoneEnd, zoccNone},
    {zocExternalStart, zocExternalEnd, zoccExternal},
    {zocControlStart, zocControlEnd, zoccControl},
    {zocFindReplaceStart, zocFindReplaceEnd, zoccFindReplace},
    {zocMoveStart, zocMoveEnd, zoccMove},
    {zocFormatStart, zocFormatEnd, zoccFormat},
    {zocClipboardStart, zocClipboardEnd, zoccClipboard},
    {zocSelectStart, zocSelectEnd, zoccSelect},
    {zocDeleteStart, zocDeleteEnd, zoccDelete},
    {zocInsertStart, zocInsertEnd, zoccInsert},
    {zocTableStart, zocTableEnd, zoccTable},
    {zocLayoutStart, zocLayoutEnd, zoccLayout},
    {zocGraphicStart, zocGraphicEnd, zoccGraphic},
    {zocRevisionStart, zocRevisionEnd, zoccRevision},
    {zocSettingStart, zocSettingEnd, zoccSetting},
};

// The groups follow one another without gaps, except for the two paragraph
// moves between the move and format groups, and end at the last value.
constexpr bool GroupsTile() {
  if (kGroups[0].Start != 0) return false;
  for (size_t i = 0; i + 1 < std::size(kGroups); ++i) {
    // Normally the next Start is End + 1, as with zocExternalEnd 17 and zocControlStart 18. After
    // zocMoveEnd, 85, the values 86 and 87 are taken by the paragraph moves, so zocFormatStart is
    // 88.
    const unsigned gap = kGroups[i].End == zocMoveEnd ? 3u : 1u;
    if (unsigned(kGroups[i + 1].Start) != unsigned(kGroups[i].End) + gap) return false;
  }
  // The loop stops before the last row, which has no successor, so its End is checked here.
  // Appending commands to the last group means raising this number.
  return kGroups[std::size(kGroups) - 1].End == 293;
}
static_assert(GroupsTile());
// Fixes the two values in the gap at 86 and 87. They lie in no row of kGroups, so CommandClass
// answers zoccUnknown for them.
static_assert(zocMoveBeginningOfPara == zocMoveEnd + 1 && zocMoveEndOfPara == zocMoveEnd + 2);
// With zocFormatStart at 88, zocFormatCHPX is 90, and the values between it and 105 are those
// CommandIsCHPX accepts.
static_assert(zocFormatCHPX == zocFormatStart + 2 && zocFormatCHPXEnd == 105);
// The second subrange follows directly: zocFormatPAPX is 106 and zocFormatPAPXEnd is 131, one
// below zocFormatEnd.
static_assert(zocFormatPAPX == zocFormatCHPXEnd + 1 && zocFormatPAPXEnd == zocFormatEnd - 1);
// Pins the absolute numbers as well. GroupsTile alone would still hold if one group grew by a
// command and another shrank by one, although the values in between had moved.
static_assert(zocExternalEnd == 17 && zocControlEnd == 43 && zocFindReplaceEnd == 50 &&
              zocMoveEnd == 85 && zocFormatEnd == 132 && zocClipboardEnd == 138 &&
              zocSelectEnd == 165 && zocDeleteEnd == 175 && zocInsertEnd == 195 &&
              zocTableEnd == 209 && zocLayoutEnd == 212 && zocGraphicEnd == 268 &&
              zocRevisionEnd == 281 && zocSettingEnd == 293);

}  // namespace

// The size must equal the number of rows in kNavKeys, or this copy does not compile.
const std::array<TQELKeyMapRec, 85> NavKeysMap = kNavKeys;

// Scans from the first row and compares the whole shift state, so an extra modifier bit makes the
// lookup miss: Ctrl+Z gives zocControlUndo, while Ctrl+Shift+Z has no row and gives zocNone.
TQELCommand KeyToCommand(uint16_t AKey, uint16_t AShift) {
  for (const TQELKeyMapRec& rec : NavKeysMap)
    if (rec.Key == AKey && rec.Shift == AShift) return rec.Command;
  return zocNone;
}

// Both comparisons are strict, so the markers themselves have no class: 17 and 18 give
// zoccUnknown, while 19 gives zoccControl.
TQELCommandClass CommandClass(TQELCommand ACmd) {
  for (const TGroup& g : kGroups)
    if (ACmd > g.Start && ACmd < g.End) return g.Class;
  return zoccUnknown;
}

// Accepts 91 to 104. The bounds are excluded, so zocFormatCHPX itself, the command bound to
// Ctrl+0, answers False.
bool CommandIsCHPX(TQELCommand ACmd) { return ACmd > zocFormatCHPX && ACmd < zocFormatCHPXEnd; }

// Accepts 107 to 130, again without the two bounds; no command satisfies both this test and
// CommandIsCHPX.
bool CommandIsPAPX(TQELCommand ACmd) { return ACmd > zocFormatPAPX && ACmd < zocFormatPAPXEnd; }
