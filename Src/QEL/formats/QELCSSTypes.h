// The CSS vocabulary: property names and ids, keyword names and ids, the
// unit enumeration and, per property, what it accepts (its value type and
// its allowed keywords and value classes). The CSS parser classifies every
// value against it; the HTML writer writes property names through
// CSSGetPropName.
//
// The tables are process-wide and read-only once built. InitCSS builds them
// on its first call (thread-safe: a function-local static); the accessors
// build them too, so no caller ever sees a table missing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/QELException.h"

// The property ids, in the order of CSSPropertyNames. The ids 8-19 are the
// per-side components of the four-sided shorthands (their names are in
// brackets, so that no style sheet names them), 112-114 are components the
// parser uses internally, and zocpNONE marks a value that no shorthand
// produced. Ids 127-130 carry crossed names: zocpWEBKIT_COLUMN_COUNT is
// named "-moz-column-count" and zocpMOZ_COLUMN_COUNT "-webkit-column-count"
// (callers and stored names depend on it).
enum TZoCSSProp : uint8_t {
  zocpUNDEFINED = 0,  // 0 "Undefined"
  zocpBACKGROUND,  // 1 "background"
  zocpBACKGROUND_ATTACHMENT,  // 2 "background-attachment"
  zocpBACKGROUND_COLOR,  // 3 "background-color"
  zocpBACKGROUND_IMAGE,  // 4 "background-image"
  zocpBACKGROUND_POSITION,  // 5 "background-position"
  zocpBACKGROUND_REPEAT,  // 6 "background-repeat"
  zocpBORDER,  // 7 "border"
  zocpBORDER_ALL_COLOR_1,  // 8 "[border-ALL-color_1]"
  zocpBORDER_ALL_COLOR_2,  // 9 "[border-ALL-color_2]"
  zocpBORDER_ALL_COLOR_3,  // 10 "[border-ALL-color_3]"
  zocpBORDER_ALL_COLOR_4,  // 11 "[border-ALL-color_4]"
  zocpBORDER_ALL_STYLE_1,  // 12 "[border-ALL-style_1]"
  zocpBORDER_ALL_STYLE_2,  // 13 "[border-ALL-style_2]"
  zocpBORDER_ALL_STYLE_3,  // 14 "[border-ALL-style_3]"
  zocpBORDER_ALL_STYLE_4,  // 15 "[border-ALL-style_4]"
  zocpBORDER_ALL_WIDTH_1,  // 16 "[border-ALL-width_1]"
  zocpBORDER_ALL_WIDTH_2,  // 17 "[border-ALL-width_2]"
  zocpBORDER_ALL_WIDTH_3,  // 18 "[border-ALL-width_3]"
  zocpBORDER_ALL_WIDTH_4,  // 19 "[border-ALL-width_4]"
  zocpBORDER_BOTTOM,  // 20 "border-bottom"
  zocpBORDER_BOTTOM_COLOR,  // 21 "border-bottom-color"
  zocpBORDER_BOTTOM_STYLE,  // 22 "border-bottom-style"
  zocpBORDER_BOTTOM_WIDTH,  // 23 "border-bottom-width"
  zocpBORDER_COLOR,  // 24 "border-color"
  zocpBORDER_COLLAPSE,  // 25 "border-collapse"
  zocpBORDER_LEFT,  // 26 "border-left"
  zocpBORDER_LEFT_COLOR,  // 27 "border-left-color"
  zocpBORDER_LEFT_STYLE,  // 28 "border-left-style"
  zocpBORDER_LEFT_WIDTH,  // 29 "border-left-width"
  zocpBORDER_RIGHT,  // 30 "border-right"
  zocpBORDER_RIGHT_COLOR,  // 31 "border-right-color"
  zocpBORDER_RIGHT_STYLE,  // 32 "border-right-style"
  zocpBORDER_RIGHT_WIDTH,  // 33 "border-right-width"
  zocpBORDER_SPACING,  // 34 "border-spacing"
  zocpBORDER_STYLE,  // 35 "border-style"
  zocpBORDER_TOP,  // 36 "border-top"
  zocpBORDER_TOP_COLOR,  // 37 "border-top-color"
  zocpBORDER_TOP_STYLE,  // 38 "border-top-style"
  zocpBORDER_TOP_WIDTH,  // 39 "border-top-width"
  zocpBORDER_WIDTH,  // 40 "border-width"
  zocpBOTTOM,  // 41 "bottom"
  zocpCAPTION_SIDE,  // 42 "caption-side"
  zocpCLEAR,  // 43 "clear"
  zocpCLIP,  // 44 "clip"
  zocpCOLOR,  // 45 "color"
  zocpCOLUMN_COUNT,  // 46 "column-count"
  zocpCOLUMN_GAP,  // 47 "column-gap"
  zocpCONTENT,  // 48 "content"
  zocpCOUNTER_INCREMENT,  // 49 "counter-increment"
  zocpCOUNTER_RESET,  // 50 "counter-reset"
  zocpCURSOR,  // 51 "cursor"
  zocpDIRECTION,  // 52 "direction"
  zocpDISPLAY,  // 53 "display"
  zocpEMPTY_CELLS,  // 54 "empty-cells"
  zocpFLOAT,  // 55 "float"
  zocpFONT,  // 56 "font"
  zocpFONT_FAMILY,  // 57 "font-family"
  zocpFONT_SIZE,  // 58 "font-size"
  zocpFONT_STYLE,  // 59 "font-style"
  zocpFONT_VARIANT,  // 60 "font-variant"
  zocpFONT_WEIGHT,  // 61 "font-weight"
  zocpHEIGHT,  // 62 "height"
  zocpLEFT,  // 63 "left"
  zocpLETTER_SPACING,  // 64 "letter-spacing"
  zocpLINE_HEIGHT,  // 65 "line-height"
  zocpLIST_STYLE,  // 66 "list-style"
  zocpLIST_STYLE_IMAGE,  // 67 "list-style-image"
  zocpLIST_STYLE_POSITION,  // 68 "list-style-position"
  zocpLIST_STYLE_TYPE,  // 69 "list-style-type"
  zocpMARGIN,  // 70 "margin"
  zocpMARGIN_BOTTOM,  // 71 "margin-bottom"
  zocpMARGIN_LEFT,  // 72 "margin-left"
  zocpMARGIN_RIGHT,  // 73 "margin-right"
  zocpMARGIN_TOP,  // 74 "margin-top"
  zocpMAX_HEIGHT,  // 75 "max-height"
  zocpMAX_WIDTH,  // 76 "max-width"
  zocpMIN_HEIGHT,  // 77 "min-height"
  zocpMIN_WIDTH,  // 78 "min-width"
  zocpORPHANS,  // 79 "orphans"
  zocpOUTLINE,  // 80 "outline"
  zocpOUTLINE_COLOR,  // 81 "outline-color"
  zocpOUTLINE_STYLE,  // 82 "outline-style"
  zocpOUTLINE_WIDTH,  // 83 "outline-width"
  zocpOVERFLOW,  // 84 "overflow"
  zocpPADDING,  // 85 "padding"
  zocpPADDING_BOTTOM,  // 86 "padding-bottom"
  zocpPADDING_LEFT,  // 87 "padding-left"
  zocpPADDING_RIGHT,  // 88 "padding-right"
  zocpPADDING_TOP,  // 89 "padding-top"
  zocpPAGE_BREAK_AFTER,  // 90 "page-break-after"
  zocpPAGE_BREAK_BEFORE,  // 91 "page-break-before"
  zocpPAGE_BREAK_INSIDE,  // 92 "page-break-inside"
  zocpPOSITION,  // 93 "position"
  zocpQUOTES,  // 94 "quotes"
  zocpRIGHT,  // 95 "right"
  zocpTABLE_LAYOUT,  // 96 "table-layout"
  zocpTEXT_ALIGN,  // 97 "text-align"
  zocpTEXT_DECORATION,  // 98 "text-decoration"
  zocpTEXT_INDENT,  // 99 "text-indent"
  zocpTEXT_SHADOW,  // 100 "text-shadow"
  zocpTEXT_TRANSFORM,  // 101 "text-transform"
  zocpTOP,  // 102 "top"
  zocpUNICODE_BIDI,  // 103 "unicode-bidi"
  zocpVERTICAL_ALIGN,  // 104 "vertical-align"
  zocpVISIBILITY,  // 105 "visibility"
  zocpWHITE_SPACE,  // 106 "white-space"
  zocpWIDOWS,  // 107 "widows"
  zocpWIDTH,  // 108 "width"
  zocpWORD_SPACING,  // 109 "word-spacing"
  zocpZ_INDEX,  // 110 "z-index"
  zocpROTATION,  // 111 "rotation"
  zocp_XDATA_FONT,  // 112 "_xdata_font"
  zocp_XDATA_BKGPOS_A,  // 113 "_xdata_bkgpos_a"
  zocp_XDATA_BKGPOS_B,  // 114 "_xdata_bkgpos_b"
  zocpMSO_POSITION_HORIZONTAL,  // 115 "mso-position-horizontal"
  zocpMSO_POSITION_HORIZONTAL_RELATIVE,  // 116 "mso-position-horizontal-relative"
  zocpMSO_POSITION_VERTICAL,  // 117 "mso-position-vertical"
  zocpMSO_POSITION_VERTICAL_RELATIVE,  // 118 "mso-position-vertical-relative"
  zocpMSO_LEFT_PERCENT,  // 119 "mso-left-percent"
  zocpMSO_TOP_PERCENT,  // 120 "mso-top-percent"
  zocpMSO_WIDTH_PERCENT,  // 121 "mso-width-percent"
  zocpMSO_HEIGHT_PERCENT,  // 122 "mso-height-percent"
  zocpMSO_WIDTH_RELATIVE,  // 123 "mso-width-relative"
  zocpMSO_HEIGHT_RELATIVE,  // 124 "mso-height-relative"
  zocpMSO_WRAP_STYLE,  // 125 "mso-wrap-style"
  zocpV_TEXT_ANCHOR,  // 126 "v-text-anchor"
  zocpWEBKIT_COLUMN_COUNT,  // 127 "-moz-column-count"
  zocpWEBKIT_COLUMN_GAP,  // 128 "-moz-column-gap"
  zocpMOZ_COLUMN_COUNT,  // 129 "-webkit-column-count"
  zocpMOZ_COLUMN_GAP,  // 130 "-webkit-column-gap"
  zocpNONE,  // 131 "none"
};

inline constexpr int32_t ZoCSSPropCount = 132;
extern const std::u16string_view CSSPropertyNames[ZoCSSPropCount];

// The keyword ids (0-153) and the value classes (154-166), in the order of
// CSSValueNames. zocvCOLOR is the colour class; the last name is
// "defaultva" (nine letters) as stored in the table.
enum TZoCSSValue : uint8_t {
zocvINHERIT,  // 0 "inherit"
  zocv100,  // 1 "100"
  zocv200,  // 2 "200"
  zocv300,  // 3 "300"
  zocv400,  // 4 "400"
  zocv500,  // 5 "500"
  zocv600,  // 6 "600"
  zocv700,  // 7 "700"
  zocv800,  // 8 "800"
  zocv900,  // 9 "900"
  zocvABSOLUTE,  // 10 "absolute"
  zocvALWAYS,  // 11 "always"
  zocvARMENIAN,  // 12 "armenian"
  zocvAUTO,  // 13 "auto"
  zocvAVOID,  // 14 "avoid"
  zocvBASELINE,  // 15 "baseline"
  zocvBLINK,  // 16 "blink"
  zocvBLOCK,  // 17 "block"
  zocvBOLD,  // 18 "bold"
  zocvBOLDER,  // 19 "bolder"
  zocvBOTH,  // 20 "both"
  zocvBOTTOM,  // 21 "bottom"
  zocvCAPITALIZE,  // 22 "capitalize"
  zocvCAPTION,  // 23 "caption"
  zocvCENTER,  // 24 "center"
  zocvCIRCLE,  // 25 "circle"
  zocvCOLLAPSE,  // 26 "collapse"
  zocvCROSSHAIR,  // 27 "crosshair"
  zocvDASHED,  // 28 "dashed"
  zocvDECIMAL,  // 29 "decimal"
  zocvDECIMAL_LEADING_ZERO,  // 30 "decimal-leading-zero"
  zocvDEFAULT,  // 31 "default"
  zocvDISC,  // 32 "disc"
  zocvDOTTED,  // 33 "dotted"
  zocvDOUBLE,  // 34 "double"
  zocvE_RESIZE,  // 35 "e-resize"
  zocvFIXED,  // 36 "fixed"
  zocvGEORGIAN,  // 37 "georgian"
  zocvGROOVE,  // 38 "groove"
  zocvHELP,  // 39 "help"
  zocvHIDDEN,  // 40 "hidden"
  zocvHIDE,  // 41 "hide"
  zocvICON,  // 42 "icon"
  zocvINLINE,  // 43 "inline"
  zocvINLINE_BLOCK,  // 44 "inline-block"
  zocvINLINE_TABLE,  // 45 "inline-table"
  zocvINSET,  // 46 "inset"
  zocvINSIDE,  // 47 "inside"
  zocvINVERT,  // 48 "invert"
  zocvITALIC,  // 49 "italic"
  zocvJUSTIFY,  // 50 "justify"
  zocvLARGE,  // 51 "large"
  zocvLARGER,  // 52 "larger"
  zocvLEFT,  // 53 "left"
  zocvLIGHTER,  // 54 "lighter"
  zocvLINE_THROUGH,  // 55 "line-through"
  zocvLIST_ITEM,  // 56 "list-item"
  zocvLOWERCASE,  // 57 "lowercase"
  zocvLOWER_ALPHA,  // 58 "lower-alpha"
  zocvLOWER_GREEK,  // 59 "lower-greek"
  zocvLOWER_LATIN,  // 60 "lower-latin"
  zocvLOWER_ROMAN,  // 61 "lower-roman"
  zocvLTR,  // 62 "ltr"
  zocvMEDIUM,  // 63 "medium"
  zocvMENU,  // 64 "menu"
  zocvMESSAGE_BOX,  // 65 "message-box"
  zocvMIDDLE,  // 66 "middle"
  zocvMOVE,  // 67 "move"
  zocvNE_RESIZE,  // 68 "ne-resize"
  zocvNONE,  // 69 "none"
  zocvNO_REPEAT,  // 70 "no-repeat"
  zocvNORMAL,  // 71 "normal"
  zocvNOWRAP,  // 72 "nowrap"
  zocvN_RESIZE,  // 73 "n-resize"
  zocvNW_RESIZE,  // 74 "nw-resize"
  zocvOBLIQUE,  // 75 "oblique"
  zocvOUTSET,  // 76 "outset"
  zocvOUTSIDE,  // 77 "outside"
  zocvOVERLINE,  // 78 "overline"
  zocvPOINTER,  // 79 "pointer"
  zocvPRE,  // 80 "pre"
  zocvPRE_LINE,  // 81 "pre-line"
  zocvPRE_WRAP,  // 82 "pre-wrap"
  zocvPROGRESS,  // 83 "progress"
  zocvRELATIVE,  // 84 "relative"
  zocvREPEAT,  // 85 "repeat"
  zocvREPEAT_X,  // 86 "repeat-x"
  zocvREPEAT_Y,  // 87 "repeat-y"
  zocvRIDGE,  // 88 "ridge"
  zocvRIGHT,  // 89 "right"
  zocvRTL,  // 90 "rtl"
  zocvRUN_IN,  // 91 "run-in"
  zocvSCROLL,  // 92 "scroll"
  zocvSEPARATE,  // 93 "separate"
  zocvSE_RESIZE,  // 94 "se-resize"
  zocvSHOW,  // 95 "show"
  zocvSMALL,  // 96 "small"
  zocvSMALL_CAPS,  // 97 "small-caps"
  zocvSMALL_CAPTION,  // 98 "small-caption"
  zocvSMALLER,  // 99 "smaller"
  zocvSOLID,  // 100 "solid"
  zocvSQUARE,  // 101 "square"
  zocvS_RESIZE,  // 102 "s-resize"
  zocvSTATIC,  // 103 "static"
  zocvSTATUS_BAR,  // 104 "status-bar"
  zocvSUB,  // 105 "sub"
  zocvSUPER,  // 106 "super"
  zocvSW_RESIZE,  // 107 "sw-resize"
  zocvTABLE,  // 108 "table"
  zocvTABLE_CAPTION,  // 109 "table-caption"
  zocvTABLE_CELL,  // 110 "table-cell"
  zocvTABLE_COLUMN,  // 111 "table-column"
  zocvTABLE_COLUMN_GROUP,  // 112 "table-column-group"
  zocvTABLE_FOOTER_GROUP,  // 113 "table-footer-group"
  zocvTABLE_HEADER_GROUP,  // 114 "table-header-group"
  zocvTABLE_ROW,  // 115 "table-row"
  zocvTABLE_ROW_GROUP,  // 116 "table-row-group"
  zocvTEXT,  // 117 "text"
  zocvTEXT_BOTTOM,  // 118 "text-bottom"
  zocvTEXT_TOP,  // 119 "text-top"
  zocvTHICK,  // 120 "thick"
  zocvTHIN,  // 121 "thin"
  zocvTOP,  // 122 "top"
  zocvUNDERLINE,  // 123 "underline"
  zocvUPPER_ALPHA,  // 124 "upper-alpha"
  zocvUPPERCASE,  // 125 "uppercase"
  zocvUPPER_LATIN,  // 126 "upper-latin"
  zocvUPPER_ROMAN,  // 127 "upper-roman"
  zocvWAIT,  // 128 "wait"
  zocvVISIBLE,  // 129 "visible"
  zocvW_RESIZE,  // 130 "w-resize"
  zocvX_LARGE,  // 131 "x-large"
  zocvX_SMALL,  // 132 "x-small"
  zocvXX_LARGE,  // 133 "xx-large"
  zocvXX_SMALL,  // 134 "xx-small"
  zocvCOLOR,  // 135 "color"
  zocvMargin,  // 136 "margin"
  zocvPage,  // 137 "page"
  zocvChar,  // 138 "char"
  zocvLine,  // 139 "line"
  zocvLeftMarginArea,  // 140 "left-margin-area"
  zocvTopMarginArea,  // 141 "top-margin-area"
  zocvRightMarginArea,  // 142 "right-margin-area"
  zocvBottomMarginArea,  // 143 "bottom-margin-area"
  zocvInnerMarginArea,  // 144 "inner-margin-area"
  zocvOuterMarginArea,  // 145 "outer-margin-area"
  zocvTopCenter,  // 146 "top-center"
  zocvMiddleCenter,  // 147 "middle-center"
  zocvBottomCenter,  // 148 "bottom-center"
  zocvTopBaseline,  // 149 "top-baseline"
  zocvBottomBaseline,  // 150 "bottom-baseline"
  zocvTopCenterBaseline,  // 151 "top-center-baseline"
  zocvBottomCenterBaseline,  // 152 "bottom-center-baseline"
  zocvINITIAL,  // 153 "initial"
  zocvVARSTART,  // 154 "varstart"
  zocvZERO,  // 155 "zero"
  zocvLENGTH,  // 156 "length"
  zocvPERCENT,  // 157 "percent"
  zocvINTEGER,  // 158 "integer"
  zocvFLOAT,  // 159 "float"
  zocvSHAPE,  // 160 "shape"
  zocvSTRINGLIST,  // 161 "stringlist"
  zocvURL,  // 162 "url"
  zocvURLLIST,  // 163 "urllist"
  zocvSTRING,  // 164 "string"
  zocvBROWSER,  // 165 "browser"
  zocvDEFAULTVAL,  // 166 "defaultva"
};

inline constexpr int32_t ZoCSSValueCount = 167;
extern const std::u16string_view CSSValueNames[ZoCSSValueCount];

// Units of a CSS size. The parser produces the first ten; the suffixes are
// "%", "in", "cm", "mm", "em", "ex", "pt", "pc" and "px". Scoped, because
// the character underline enumeration has a zocuNone too.
enum class TZoCSSUnit : uint8_t {
  zocuNone,
  zocuPercent,
  zocuIN,
  zocuCM,
  zocuMM,
  zocuEM,
  zocuEX,
  zocuPT,
  zocuPica,
  zocuPX,
  zocuColorName,
  zocuRGB,
  zocuRGBPercent,
  zocuHex,
};

// How a property takes its value:
//  - zocptSIMPLE: one value, tested against the allowed keywords and classes;
//  - zocptMULTI: a shorthand whose blank-separated values go to an ordered
//    list of component properties;
//  - zocptCOMPLEX: read by special code of the parser (background, font);
//  - zocptUNUSED: a known property with no row: recognised, stores nothing.
enum TZoCSSPropType : uint8_t { zocptUNKNOWN, zocptSIMPLE, zocptMULTI, zocptCOMPLEX, zocptUNUSED };

// A fault of the built-in vocabulary (never of input).
class EZoCSSVocabularyError : public QELException {
  using QELException::QELException;
};

// The property-name table: the 132 names in id order (looked up without
// regard to case), each with an optional row: its value type and either its
// allowed values (keywords and value classes) or, for a zocptMULTI
// property, its component properties in order.
class TZoCSSPropNames {
 public:
  // The table of names without rows (AddValues attaches them). Used as it
  // is by tests; the process-wide instance is built by InitCSS.
  TZoCSSPropNames();
  TZoCSSPropNames(const TZoCSSPropNames&) = delete;
  TZoCSSPropNames& operator=(const TZoCSSPropNames&) = delete;

  // Attaches the row of APropId. A property that already has a row raises
  // EZoCSSVocabularyError "CSS Prop %d allready has values" (the id).
  void AddValues(TZoCSSProp APropId, TZoCSSPropType AType, std::initializer_list<uint8_t> AValues);
  // Attaches the rows of the built-in table; AMsoRows adds those of ids
  // 115-126 (the "mso-" properties and "v-text-anchor"), which every caller
  // of the library wants.
  void AddBuiltInRows(bool AMsoRows);

  // The id of a name, case ignored; zocpUNDEFINED (0) for an unknown name.
  TZoCSSProp Find(std::u16string_view AName) const;
  // The row's value type; zocptUNUSED for a property without a row.
  TZoCSSPropType ValType(TZoCSSProp APropId) const;
  // The number of components of a zocptMULTI property; 1 for every other.
  int32_t ValCount(TZoCSSProp APropId) const;
  // The component at AIndex (from 0) of a zocptMULTI property;
  // zocpUNDEFINED for any other property or an index outside the row.
  TZoCSSProp MultiValType(TZoCSSProp APropId, int32_t AIndex) const;
  // True when AId (a keyword or value class) is among the row's allowed
  // values, or AId is zocvZERO and the row allows zocvLENGTH or
  // zocvPERCENT. False for a property without a row.
  bool WantThis(TZoCSSProp APropId, TZoCSSValue AId) const;
  // True when the property has a row.
  bool HasRow(TZoCSSProp APropId) const;

 private:
  struct TRow {
    bool Present = false;
    TZoCSSPropType Type = zocptUNUSED;
    std::vector<uint8_t> Values;
  };
  std::array<TRow, ZoCSSPropCount> FRows;
  std::unordered_map<std::u16string, TZoCSSProp> FByName;  // lower-case name
};

// Keyword and class names to their ids; lookups are exact (callers
// lower-case first).
class TZoCSSValNames {
 public:
  TZoCSSValNames();
  TZoCSSValNames(const TZoCSSValNames&) = delete;
  TZoCSSValNames& operator=(const TZoCSSValNames&) = delete;
  // False (and AId untouched) for a text that is no name of the table.
  bool Find(std::u16string_view AName, TZoCSSValue& AId) const;

 private:
  std::unordered_map<std::u16string_view, TZoCSSValue> FMap;
};

// Builds the process-wide tables on the first call (with the rows of ids
// 115-126 when AMsoRows; the library always passes True) and does nothing
// afterwards. Safe to call from any thread.
void InitCSS(bool AMsoRows);
// The process-wide tables (built as by InitCSS(true) when no call came
// first).
const TZoCSSPropNames& G_CSSPropNames();
const TZoCSSValNames& G_CSSValNames();

// The name of a property id (CSSPropertyNames); empty for a value outside
// the enumeration.
std::u16string CSSGetPropName(TZoCSSProp AProp);
