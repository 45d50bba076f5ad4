// The vocabulary of editing: every operation the editing model carries out
// is one TQELCommand. Commands are grouped by value; a group opens with a
// "...Start" value and closes with an "...End" value, and the values strictly
// between them are the group's commands. The group decides which handler of
// the document editor receives a command (CommandClass). The markers
// themselves belong to no class.
//
// Also here: the key map through which the editor control turns a key press
// into a command, and the tests that tell character-format commands from
// paragraph-format commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "Platform/Types.h"

// Every value carries its number explicitly: the groups are value ranges
// and CommandClass relies on them.
enum TQELCommand : uint16_t {
  // No command.
  zocNoneStart = 0,
  zocNone = 1,
  zocMoveCurrent = 2,
  zocNoneEnd = 3,

  // Handed to the host (TQELExternalCommandEvent).
  zocExternalStart = 4,
  zocExternalFind = 5,
  zocExternalReplace = 6,
  zocExternalFindNext = 7,
  zocExternalFindNotFound = 8,
  zocExternalFindAllDone = 9,
  zocExternalReplaceAllDone = 10,
  zocExternalParaChanged = 11,
  zocExternalSpellCheckWords = 12,
  zocExternalEditGraphic = 13,
  zocExternalDocStruct = 14,
  zocExternalInsertHyperlink = 15,
  zocExternalInsertImageAtCaret = 16,
  zocExternalEnd = 17,

  // Control commands.
  zocControlStart = 18,
  zocUpdateUI = 19,
  zocControlEscape = 20,
  zocControlUndo = 21,
  zocControlNewDoc = 22,
  zocControlNewPara = 23,
  zocControlLineBreak = 24,
  zocControlPageBreak = 25,
  zocControlSectionBreak = 26,
  zocControlTab = 27,
  zocControlShiftTab = 28,
  zocControlBullet = 29,
  zocControlNumbering = 30,
  zocControlZoom = 31,
  zocControlLayoutPrint = 32,
  zocControlLayoutWeb = 33,
  zocControlUpdateFields = 34,
  zocControlMacroRecord = 35,
  zocControlMacroPlay = 36,
  zocControlSpellSheckAll = 37,
  zocControlSpellSheckClear = 38,
  zocControlEditHeader = 39,
  zocControlEditFooter = 40,
  zocControl_F10 = 41,
  zocControl_F11 = 42,
  zocControlEnd = 43,

  // Find and replace.
  zocFindReplaceStart = 44,
  zocFindFromPos = 45,
  zocFindNext = 46,
  zocReplaceSelection = 47,
  zocReplaceFromPos = 48,
  zocReplaceNext = 49,
  zocFindReplaceEnd = 50,

  // Caret moves.
  zocMoveStart = 51,
  zocMoveCharLeft = 52,
  zocMoveCharRight = 53,
  zocMoveWordLeft = 54,
  zocMoveWordRight = 55,
  zocMoveParaUp = 56,
  zocMoveParaDown = 57,
  zocMoveLineUp = 58,
  zocMoveLineDown = 59,
  zocMoveEndOfLine = 60,
  zocMoveBeginningOfLine = 61,
  zocMoveTopOfWindow = 62,
  zocMoveEndOfWindow = 63,
  zocMovePgUp = 64,
  zocMovePgDown = 65,
  zocMoveTopOfNextPg = 66,
  zocMoveTopOfPrevPg = 67,
  zocMoveEndOfDoc = 68,
  zocMoveBeginningOfDoc = 69,
  zocMoveLastLocation = 70,
  zocMoveEditNext = 71,
  zocMoveEditPrev = 72,
  zocMoveCellNext = 73,
  zocMoveCellPrev = 74,
  zocMoveCellDown = 75,
  zocMoveCellUp = 76,
  zocMoveCellRight = 77,
  zocMoveCellLeft = 78,
  zocMouseDown = 79,
  zocMouseMove = 80,
  zocMouseUp = 81,
  zocMovePos = 82,
  zocMoveBookmark = 83,
  zocMoveRelative = 84,
  zocMoveEnd = 85,

  // Outside every group: acted on only where the caret-move routine is called with them directly.
  zocMoveBeginningOfPara = 86,
  zocMoveEndOfPara = 87,

  // Formatting; 90-105 bound the character-format commands, 106-131 the paragraph-format commands.
  zocFormatStart = 88,
  zocFormat = 89,
  zocFormatCHPX = 90,
  zocFormatFontName = 91,
  zocFormatColor = 92,
  zocHighlightColor = 93,
  zocFormatBold = 94,
  zocFormatItalic = 95,
  zocFormatUnderline = 96,
  zocFormatClearAllChar = 97,
  zocFormatSubscript = 98,
  zocFormatSuperscript = 99,
  zocFormatSubSuperscript = 100,
  zocFormatStrikeThrough = 101,
  zocFormatFontSize = 102,
  zocFormatDecFont = 103,
  zocFormatIncFont = 104,
  zocFormatCHPXEnd = 105,
  zocFormatPAPX = 106,
  zocFormatParaColor = 107,
  zocFormatParaLeft = 108,
  zocFormatParaCenter = 109,
  zocFormatParaRight = 110,
  zocFormatParaJustify = 111,
  zocFormatParaIncIndentLeft = 112,
  zocFormatParaDecIndentLeft = 113,
  zocFormatParaIncIndentHanging = 114,
  zocFormatParaDecIndentHanging = 115,
  zocFormatParaIndentLeft = 116,
  zocFormatParaIndentRight = 117,
  zocFormatParaIndentHanging = 118,
  zocFormatParaIndentFirstLine = 119,
  zocFormatParaLineSpacing = 120,
  zocFormatParaSpaceBefore = 121,
  zocFormatParaSpaceAfter = 122,
  zocFormatParaBullet = 123,
  zocFormatParaNumbering = 124,
  zocFormatParaMultilevel = 125,
  zocFormatParaMultilevelLevel = 126,
  zocFormatParaMultilevelLevelInc = 127,
  zocFormatParaMultilevelLevelDec = 128,
  zocFormatParaBulletNumbering = 129,
  zocFormatRemoveBulletNumbering = 130,
  zocFormatPAPXEnd = 131,
  zocFormatEnd = 132,

  // Clipboard.
  zocClipboardStart = 133,
  zocClipboardCopy = 134,
  zocClipboardCut = 135,
  zocClipboardPaste = 136,
  zocClipboardPastePlain = 137,
  zocClipboardEnd = 138,

  // Selection.
  zocSelectStart = 139,
  zocSelectClear = 140,
  zocSelectCharLeft = 141,
  zocSelectCharRight = 142,
  zocSelectWordLeft = 143,
  zocSelectWordRight = 144,
  zocSelectParaUp = 145,
  zocSelectParaDown = 146,
  zocSelectLineUp = 147,
  zocSelectLineDown = 148,
  zocSelectEndOfLine = 149,
  zocSelectBeginningOfLine = 150,
  zocSelectPgUp = 151,
  zocSelectPgDown = 152,
  zocSelectTopOfNextPg = 153,
  zocSelectTopOfPrevPg = 154,
  zocSelectEndOfDoc = 155,
  zocSelectBeginningOfDoc = 156,
  zocSelectWord = 157,
  zocSelectLine = 158,
  zocSelectPara = 159,
  zocSelectAll = 160,
  zocSelectToPos = 161,
  zocSelectToXY = 162,
  zocSelectBookmark = 163,
  zocSelectSelection = 164,
  zocSelectEnd = 165,

  // Deleting.
  zocDeleteStart = 166,
  zocDelCharLeft = 167,
  zocDelCharRight = 168,
  zocDelAtCaret = 169,
  zocDelWordLeft = 170,
  zocDelWordRight = 171,
  zocDelSelection = 172,
  zocDelImageAtCaretPara = 173,
  zocDelImageAtPosPara = 174,
  zocDeleteEnd = 175,

  // Inserting.
  zocInsertStart = 176,
  zocInsertAtCaret = 177,
  zocInsertAtPos = 178,
  zocInsertCharAtCaret = 179,
  zocInsertRTFStreamAtCaret = 180,
  zocInsertFileAtCaret = 181,
  zocInsertImageAtCaret = 182,
  zocInsertImageAtPos = 183,
  zocInsertImageAtCaretPara = 184,
  zocInsertImageAtPosPara = 185,
  zocGraphicInsertShapeAtMouse = 186,
  zocGraphicInsertShapeAtPosPara = 187,
  zocGraphicInsertTextBox = 188,
  zocGraphicInsertTextBoxAtMouse = 189,
  zocInsertHorizLineAtCaret = 190,
  zocInsertHyperlink = 191,
  zocInsertTableAtCaret = 192,
  zocInsertFootnote = 193,
  zocInsertEndnote = 194,
  zocInsertEnd = 195,

  // Tables.
  zocTableStart = 196,
  zocTableMergeCells = 197,
  zocTableInsertColsLeft = 198,
  zocTableInsertColsRight = 199,
  zocTableDeleteCol = 200,
  zocTableDeleteColKeepTblSize = 201,
  zocTableDeleteRow = 202,
  zocTableInsertRowsAbove = 203,
  zocTableInsertRowsBelow = 204,
  zocTableSplitCells = 205,
  zocTableSelect = 206,
  zocTableColWidth = 207,
  zocTableRowHeight = 208,
  zocTableEnd = 209,

  // Layout.
  zocLayoutStart = 210,
  zocLayoutColumns = 211,
  zocLayoutEnd = 212,

  // Graphic objects.
  zocGraphicStart = 213,
  zocGraphicWrap = 214,
  zocGraphicHorizPosType = 215,
  zocGraphicVertPosType = 216,
  zocGraphicWidthType = 217,
  zocGraphicHeightType = 218,
  zocGraphicWidth = 219,
  zocGraphicHeight = 220,
  zocGraphicLeft = 221,
  zocGraphicTop = 222,
  zocGraphiOuterMargLeft = 223,
  zocGraphiOuterMargTop = 224,
  zocGraphiOuterMargRight = 225,
  zocGraphiOuterMargBottom = 226,
  zocGraphicPercentLeft = 227,
  zocGraphicPercentTop = 228,
  zocGraphicPercentWidth = 229,
  zocGraphicPercentHeight = 230,
  zocGraphicHorizPos = 231,
  zocGraphicHorizPosRelative = 232,
  zocGraphicVertPos = 233,
  zocGraphicVertPosRelative = 234,
  zocGraphicWidthRelative = 235,
  zocGraphicHeightRelative = 236,
  zocGraphicLockAnchor = 237,
  zocGraphicRotate = 238,
  zocGraphicFlipX = 239,
  zocGraphicFlipY = 240,
  zocGraphicCropLeft = 241,
  zocGraphicCropTop = 242,
  zocGraphicCropRight = 243,
  zocGraphicCropBottom = 244,
  zocGraphicMove = 245,
  zocGraphicPictOrigWidth = 246,
  zocGraphicPictOrigHeight = 247,
  zocGraphicPictAlpha = 248,
  zocGraphicPictBrightness = 249,
  zocGraphicPictContrast = 250,
  zocGraphicPictSaturation = 251,
  zocGraphicPictRed = 252,
  zocGraphicPictGreen = 253,
  zocGraphicPictBlue = 254,
  zocGraphicPictGrayscale = 255,
  zocGraphicFillColor = 256,
  zocGraphicFillAlpha = 257,
  zocGraphicStroked = 258,
  zocGraphicStrokeColor = 259,
  zocGraphicStrokeWeight = 260,
  zocGraphicCompoundLine = 261,
  zocGraphicLineDashStyle = 262,
  zocGraphicTextBoxMargLeft = 263,
  zocGraphicTextBoxMargTop = 264,
  zocGraphicTextBoxMargRight = 265,
  zocGraphicTextBoxMargBottom = 266,
  zocGraphicTextBoxVertAlign = 267,
  zocGraphicEnd = 268,

  // Tracked changes.
  zocRevisionStart = 269,
  zocRevisionTrackChanges = 270,
  zocMoveRevisionNext = 271,
  zocMoveRevisionPrev = 272,
  zocMoveRevisionBeginning = 273,
  zocMoveRevisionEnd = 274,
  zocSelectRevisionNext = 275,
  zocSelectRevisionPrev = 276,
  zocRevisionAccept = 277,
  zocRevisionReject = 278,
  zocRevisionAcceptAll = 279,
  zocRevisionRejectAll = 280,
  zocRevisionEnd = 281,

  // Page and document settings.
  zocSettingStart = 282,
  zocSettingPaperWidth = 283,
  zocSettingPaperHeight = 284,
  zocSettingPageLandscape = 285,
  zocSettingPageMargLeft = 286,
  zocSettingPageMargTop = 287,
  zocSettingPageMargRight = 288,
  zocSettingPageMargBottom = 289,
  zocSettingHeaderMarg = 290,
  zocSettingFooterMarg = 291,
  zocSettingTblShowOutline = 292,
  zocSettingEnd = 293,
};

enum TQELCommandClass : uint8_t {
  zoccNone = 0,
  zoccExternal = 1,
  zoccControl = 2,
  zoccFindReplace = 3,
  zoccMove = 4,
  zoccFormat = 5,
  zoccClipboard = 6,
  zoccSelect = 7,
  zoccDelete = 8,
  zoccInsert = 9,
  zoccTable = 10,
  zoccLayout = 11,
  zoccGraphic = 12,
  zoccRevision = 13,
  zoccSetting = 14,
  zoccUnknown = 15,
};

// Raised by the editor for commands it hands to the host; the host sets
// AResult to True when it handled the command.
using TQELExternalCommandEvent =
    std::function<void(TObject* ASender, TQELCommand ACommand, bool& AResult)>;

// Keyboard shift state as the key map stores it (platform-neutral bits).
inline constexpr uint16_t ssShift = 1;
inline constexpr uint16_t ssAlt = 2;
inline constexpr uint16_t ssCtrl = 4;

// One key binding: a virtual-key code, the exact shift state, the command.
struct TQELKeyMapRec {
  uint16_t Key;
  uint16_t Shift;
  TQELCommand Command;
};

// The editor's key bindings, scanned from first row to last. Shift+Left and
// Shift+Right stand twice with the same command; no key and shift state is
// bound to two different commands.
extern const std::array<TQELKeyMapRec, 85> NavKeysMap;

// The command of the first NavKeysMap row whose key equals AKey and whose
// shift state equals AShift exactly (any further bit, such as a mouse-button
// or double-click flag, matches no row); zocNone when the key is not bound.
TQELCommand KeyToCommand(uint16_t AKey, uint16_t AShift);

// The class of the group ACmd lies strictly inside; zoccUnknown for every
// Start/End marker, for zocMoveBeginningOfPara / zocMoveEndOfPara and for
// values outside the enumeration.
TQELCommandClass CommandClass(TQELCommand ACmd);

// True exactly for the character-format commands (strictly between
// zocFormatCHPX and zocFormatCHPXEnd).
bool CommandIsCHPX(TQELCommand ACmd);
// True exactly for the paragraph-format commands (strictly between
// zocFormatPAPX and zocFormatPAPXEnd).
bool CommandIsPAPX(TQELCommand ACmd);
