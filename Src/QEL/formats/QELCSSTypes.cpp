/*
 * Turns CSS property names and keywords into one-byte ids and answers, per property, which values
 * it takes. Two arrays hold the names, with the array position as the id, and two hash maps built
 * from them lead back from text to id. Rows attached through AddValues say whether a property
 * takes one value, is split into component properties or is left to special parser code. A lookup
 * runs from Find to ValType, then through ValCount and MultiValType for a shorthand, and ends in
 * WantThis for a single value. Both process-wide tables are built at first use and handed out as
 * const, so whichever request comes first settles whether the mso rows exist.
 */
#include "QEL/formats/QELCSSTypes.h"

#include <memory>

#include "Platform/Strings.h"

namespace {

// Folds ASCII letters only, independent of any locale: 'A' (65) becomes 'a' (97), while digits,
// hyphens, brackets and non-ASCII characters pass unchanged. The name map is filled and searched
// through this same function, so both sides must keep using it or lookups stop matching.
std::u16string CssFoldName(std::u16string_view S)
{
  // Works on an owned copy, because the caller's view may point at constant text such as the
  // literals of CSSPropertyNames.
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// The rows every table has.
void CssAddCommonRows(TZoCSSPropNames& ANames)
{
  // Each property may appear once in this list, since AddValues throws on a second row. The order
  // of the calls does not matter, as a row is stored under its id. Properties such as
  // column-count, orphans and text-shadow get no row, so their names are still found but ValType
  // answers zocptUNUSED.
  ANames.AddValues(zocpBACKGROUND, zocptCOMPLEX, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBACKGROUND_ATTACHMENT, zocptSIMPLE, {zocvINHERIT, zocvSCROLL, zocvFIXED});
  ANames.AddValues(zocpBACKGROUND_COLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBACKGROUND_IMAGE, zocptSIMPLE, {zocvINHERIT, zocvURL, zocvNONE});
  // A zocptMULTI row lists property ids (zocp...), not value ids (zocv...). Here the position is
  // split into two internal components, whose own rows further down hold the keywords to test
  // against.
  ANames.AddValues(zocpBACKGROUND_POSITION, zocptMULTI, {zocp_XDATA_BKGPOS_A, zocp_XDATA_BKGPOS_B});
  ANames.AddValues(zocpBACKGROUND_REPEAT, zocptSIMPLE, {
      zocvINHERIT, zocvREPEAT, zocvREPEAT_X, zocvREPEAT_Y, zocvNO_REPEAT});
  // The plain border shorthand names just the first width, colour and style component, so it has
  // three parts and not twelve. The components _2 to _4 are reached through border-color,
  // border-style and border-width.
  ANames.AddValues(zocpBORDER, zocptMULTI, {zocpBORDER_ALL_WIDTH_1, zocpBORDER_ALL_COLOR_1, zocpBORDER_ALL_STYLE_1});
  ANames.AddValues(zocpBORDER_ALL_COLOR_1, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_ALL_COLOR_2, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_ALL_COLOR_3, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_ALL_COLOR_4, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_ALL_STYLE_1, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_ALL_STYLE_2, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_ALL_STYLE_3, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_ALL_STYLE_4, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  // Listing zocvLENGTH also admits a bare zero: WantThis finds no zocvZERO in the row but accepts
  // it because a length is allowed.
  ANames.AddValues(zocpBORDER_ALL_WIDTH_1, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_ALL_WIDTH_2, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_ALL_WIDTH_3, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_ALL_WIDTH_4, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_BOTTOM, zocptMULTI, {
      zocpBORDER_BOTTOM_WIDTH, zocpBORDER_BOTTOM_STYLE, zocpBORDER_BOTTOM_COLOR});
  ANames.AddValues(zocpBORDER_BOTTOM_COLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_BOTTOM_STYLE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_BOTTOM_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  // Four components for one to four written values. The row fixes only their order; spreading
  // fewer than four values over the sides is up to the code that reads the row.
  ANames.AddValues(zocpBORDER_COLOR, zocptMULTI, {
      zocpBORDER_ALL_COLOR_1, zocpBORDER_ALL_COLOR_2, zocpBORDER_ALL_COLOR_3, zocpBORDER_ALL_COLOR_4});
  ANames.AddValues(zocpBORDER_COLLAPSE, zocptSIMPLE, {zocvINHERIT, zocvCOLLAPSE, zocvSEPARATE});
  ANames.AddValues(zocpBORDER_LEFT, zocptMULTI, {zocpBORDER_LEFT_WIDTH, zocpBORDER_LEFT_STYLE, zocpBORDER_LEFT_COLOR});
  ANames.AddValues(zocpBORDER_LEFT_COLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_LEFT_STYLE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_LEFT_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_RIGHT, zocptMULTI, {
      zocpBORDER_RIGHT_WIDTH, zocpBORDER_RIGHT_STYLE, zocpBORDER_RIGHT_COLOR});
  ANames.AddValues(zocpBORDER_RIGHT_COLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_RIGHT_STYLE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_RIGHT_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  // COMPLEX although its list looks like a simple one: border-spacing may carry two lengths, which
  // a single test against the row cannot express.
  ANames.AddValues(zocpBORDER_SPACING, zocptCOMPLEX, {zocvINHERIT, zocvLENGTH});
  ANames.AddValues(zocpBORDER_STYLE, zocptMULTI, {
      zocpBORDER_ALL_STYLE_1, zocpBORDER_ALL_STYLE_2, zocpBORDER_ALL_STYLE_3, zocpBORDER_ALL_STYLE_4});
  ANames.AddValues(zocpBORDER_TOP, zocptMULTI, {zocpBORDER_TOP_WIDTH, zocpBORDER_TOP_STYLE, zocpBORDER_TOP_COLOR});
  ANames.AddValues(zocpBORDER_TOP_COLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpBORDER_TOP_STYLE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvHIDDEN, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE,
      zocvINSET, zocvOUTSET});
  ANames.AddValues(zocpBORDER_TOP_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpBORDER_WIDTH, zocptMULTI, {
      zocpBORDER_ALL_WIDTH_1, zocpBORDER_ALL_WIDTH_2, zocpBORDER_ALL_WIDTH_3, zocpBORDER_ALL_WIDTH_4});
  ANames.AddValues(zocpBOTTOM, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH});
  ANames.AddValues(zocpCAPTION_SIDE, zocptSIMPLE, {zocvINHERIT, zocvTOP, zocvBOTTOM});
  ANames.AddValues(zocpCLEAR, zocptSIMPLE, {zocvINHERIT, zocvLEFT, zocvRIGHT, zocvBOTH, zocvNONE});
  ANames.AddValues(zocpCLIP, zocptSIMPLE, {zocvINHERIT, zocvSHAPE, zocvAUTO});
  ANames.AddValues(zocpCOLOR, zocptSIMPLE, {zocvINHERIT, zocvCOLOR});
  ANames.AddValues(zocpCONTENT, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvNORMAL, zocvSTRING});
  // zocvURLLIST is a value class and the others are keywords. Both kinds share one id space, so a
  // row can mix them and WantThis treats them alike.
  ANames.AddValues(zocpCURSOR, zocptSIMPLE, {
      zocvINHERIT, zocvURLLIST, zocvAUTO, zocvCROSSHAIR, zocvDEFAULT, zocvE_RESIZE, zocvHELP, zocvMOVE,
      zocvN_RESIZE, zocvNE_RESIZE, zocvNW_RESIZE, zocvPOINTER, zocvPROGRESS, zocvS_RESIZE, zocvSE_RESIZE,
      zocvSW_RESIZE, zocvTEXT, zocvW_RESIZE, zocvWAIT});
  ANames.AddValues(zocpDIRECTION, zocptSIMPLE, {zocvINHERIT, zocvLTR, zocvRTL});
  ANames.AddValues(zocpDISPLAY, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvBLOCK, zocvINLINE, zocvINLINE_BLOCK, zocvINLINE_TABLE, zocvLIST_ITEM,
      zocvRUN_IN, zocvTABLE, zocvTABLE_CAPTION, zocvTABLE_CELL, zocvTABLE_COLUMN, zocvTABLE_COLUMN_GROUP,
      zocvTABLE_FOOTER_GROUP, zocvTABLE_HEADER_GROUP, zocvTABLE_ROW, zocvTABLE_ROW_GROUP,
      // Displays of no keyword ("flex", "grid", "flow-root") are kept as
      // text: they override an earlier "none" as in a browser.
      zocvSTRING});
  ANames.AddValues(zocpEMPTY_CELLS, zocptSIMPLE, {zocvINHERIT, zocvHIDE, zocvSHOW});
  ANames.AddValues(zocpFLOAT, zocptSIMPLE, {zocvINHERIT, zocvLEFT, zocvRIGHT, zocvNONE});
  // The font shorthand has no component list. ValCount therefore gives 1 and MultiValType gives
  // zocpUNDEFINED, and the split into size, family and the rest cannot be read from this table.
  ANames.AddValues(zocpFONT, zocptCOMPLEX, {zocvNONE});
  ANames.AddValues(zocpFONT_FAMILY, zocptSIMPLE, {zocvINHERIT, zocvSTRING, zocvSTRINGLIST});
  ANames.AddValues(zocpFONT_SIZE, zocptSIMPLE, {
      zocvINHERIT, zocvXX_SMALL, zocvX_SMALL, zocvSMALL, zocvMEDIUM, zocvLARGE, zocvX_LARGE, zocvXX_LARGE,
      zocvSMALLER, zocvLARGER, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpFONT_STYLE, zocptSIMPLE, {zocvINHERIT, zocvNORMAL, zocvITALIC, zocvOBLIQUE});
  ANames.AddValues(zocpFONT_VARIANT, zocptSIMPLE, {zocvINHERIT, zocvNORMAL, zocvSMALL_CAPS});
  // The numeric weights are keywords with names such as "700", not numbers, so a weight has to be
  // looked up by its text. A value classed as zocvFLOAT or zocvINTEGER is refused here.
  ANames.AddValues(zocpFONT_WEIGHT, zocptSIMPLE, {
      zocvINHERIT, zocvNORMAL, zocvBOLD, zocvBOLDER, zocvLIGHTER, zocv100, zocv200, zocv300, zocv400, zocv500,
      zocv600, zocv700, zocv800, zocv900});
  ANames.AddValues(zocpHEIGHT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpLEFT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpLETTER_SPACING, zocptSIMPLE, {zocvINHERIT, zocvNORMAL, zocvLENGTH});
  ANames.AddValues(zocpLINE_HEIGHT, zocptSIMPLE, {zocvINHERIT, zocvNORMAL, zocvFLOAT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpLIST_STYLE, zocptMULTI, {zocpLIST_STYLE_TYPE, zocpLIST_STYLE_POSITION, zocpLIST_STYLE_IMAGE});
  ANames.AddValues(zocpLIST_STYLE_IMAGE, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvURL});
  ANames.AddValues(zocpLIST_STYLE_POSITION, zocptSIMPLE, {zocvINHERIT, zocvINSIDE, zocvOUTSIDE});
  ANames.AddValues(zocpLIST_STYLE_TYPE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvCIRCLE, zocvDISC, zocvSQUARE, zocvARMENIAN, zocvDECIMAL,
      zocvDECIMAL_LEADING_ZERO, zocvGEORGIAN, zocvLOWER_ALPHA, zocvLOWER_GREEK, zocvLOWER_LATIN,
      zocvLOWER_ROMAN, zocvUPPER_ALPHA, zocvUPPER_LATIN, zocvUPPER_ROMAN});
  // The order top, right, bottom, left is the one CSS gives to the four values of margin, and it
  // differs from the id order of the enumeration. MultiValType(zocpMARGIN, i) for i = 0 to 3 gives
  // the ids 74, 73, 71, 72. Sorting this list would send values to the wrong sides.
  ANames.AddValues(zocpMARGIN, zocptMULTI, {zocpMARGIN_TOP, zocpMARGIN_RIGHT, zocpMARGIN_BOTTOM, zocpMARGIN_LEFT});
  ANames.AddValues(zocpMARGIN_BOTTOM, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMARGIN_LEFT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMARGIN_RIGHT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMARGIN_TOP, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMAX_HEIGHT, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMAX_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMIN_HEIGHT, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpMIN_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvNONE, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpOUTLINE, zocptMULTI, {zocpOUTLINE_COLOR, zocpOUTLINE_STYLE, zocpOUTLINE_WIDTH});
  ANames.AddValues(zocpOUTLINE_COLOR, zocptSIMPLE, {zocvINHERIT, zocvINVERT, zocvCOLOR});
  // Unlike the border styles, this list has no zocvHIDDEN, because CSS does not allow "hidden" as
  // an outline style. The two lists are not interchangeable.
  ANames.AddValues(zocpOUTLINE_STYLE, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvDOTTED, zocvDASHED, zocvSOLID, zocvDOUBLE, zocvGROOVE, zocvRIDGE, zocvINSET,
      zocvOUTSET});
  ANames.AddValues(zocpOUTLINE_WIDTH, zocptSIMPLE, {zocvINHERIT, zocvTHIN, zocvMEDIUM, zocvTHICK, zocvLENGTH});
  ANames.AddValues(zocpOVERFLOW, zocptSIMPLE, {zocvINHERIT, zocvVISIBLE, zocvHIDDEN, zocvSCROLL, zocvAUTO});
  ANames.AddValues(zocpPADDING, zocptMULTI, {zocpPADDING_TOP, zocpPADDING_RIGHT, zocpPADDING_BOTTOM, zocpPADDING_LEFT});
  // Padding has no zocvAUTO, in contrast to the margin rows: CSS gives "auto" no meaning for
  // padding.
  ANames.AddValues(zocpPADDING_BOTTOM, zocptSIMPLE, {zocvINHERIT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpPADDING_LEFT, zocptSIMPLE, {zocvINHERIT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpPADDING_RIGHT, zocptSIMPLE, {zocvINHERIT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpPADDING_TOP, zocptSIMPLE, {zocvINHERIT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpPAGE_BREAK_AFTER, zocptSIMPLE, {
      zocvINHERIT, zocvAUTO, zocvALWAYS, zocvAVOID, zocvLEFT, zocvRIGHT});
  ANames.AddValues(zocpPAGE_BREAK_BEFORE, zocptSIMPLE, {
      zocvINHERIT, zocvAUTO, zocvALWAYS, zocvAVOID, zocvLEFT, zocvRIGHT});
  ANames.AddValues(zocpPAGE_BREAK_INSIDE, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvAVOID});
  // This is the one row that lists zocvINITIAL. For other properties the word "initial" is still
  // found as a keyword, but WantThis refuses it.
  ANames.AddValues(zocpPOSITION, zocptSIMPLE, {
      zocvINHERIT, zocvABSOLUTE, zocvFIXED, zocvRELATIVE, zocvSTATIC, zocvINITIAL});
  ANames.AddValues(zocpQUOTES, zocptCOMPLEX, {zocvINHERIT, zocvNONE, zocvSTRING});
  ANames.AddValues(zocpRIGHT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpTABLE_LAYOUT, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvFIXED});
  ANames.AddValues(zocpTEXT_ALIGN, zocptSIMPLE, {zocvINHERIT, zocvLEFT, zocvRIGHT, zocvCENTER, zocvJUSTIFY});
  ANames.AddValues(zocpTEXT_DECORATION, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvUNDERLINE, zocvOVERLINE, zocvLINE_THROUGH, zocvBLINK});
  ANames.AddValues(zocpTEXT_INDENT, zocptSIMPLE, {zocvINHERIT, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpTEXT_TRANSFORM, zocptSIMPLE, {
      zocvINHERIT, zocvNONE, zocvCAPITALIZE, zocvUPPERCASE, zocvLOWERCASE});
  ANames.AddValues(zocpTOP, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpVERTICAL_ALIGN, zocptSIMPLE, {
      zocvINHERIT, zocvLENGTH, zocvPERCENT, zocvBASELINE, zocvSUB, zocvSUPER, zocvTOP, zocvTEXT_TOP,
      zocvMIDDLE, zocvBOTTOM, zocvTEXT_BOTTOM});
  ANames.AddValues(zocpVISIBILITY, zocptSIMPLE, {zocvINHERIT, zocvVISIBLE, zocvHIDDEN, zocvCOLLAPSE});
  ANames.AddValues(zocpWHITE_SPACE, zocptSIMPLE, {
      zocvINHERIT, zocvNORMAL, zocvNOWRAP, zocvPRE, zocvPRE_LINE, zocvPRE_WRAP});
  ANames.AddValues(zocpWIDTH, zocptSIMPLE, {zocvINHERIT, zocvAUTO, zocvLENGTH, zocvPERCENT});
  ANames.AddValues(zocpWORD_SPACING, zocptSIMPLE, {zocvINHERIT, zocvNORMAL, zocvLENGTH});
  ANames.AddValues(zocpZ_INDEX, zocptSIMPLE, {zocvINHERIT, zocvFLOAT});
  ANames.AddValues(zocpROTATION, zocptSIMPLE, {zocvINHERIT, zocvFLOAT});
  // The system font keywords of the font shorthand, kept as a row of an internal property. No
  // zocptMULTI row lists it as a component, so code that wants these keywords must ask for this id
  // directly.
  ANames.AddValues(zocp_XDATA_FONT, zocptSIMPLE, {
      zocvCAPTION, zocvICON, zocvMENU, zocvMESSAGE_BOX, zocvSMALL_CAPTION, zocvSTATUS_BAR});
  // The horizontal half of background-position: left and right belong here, top and bottom to the
  // B row below. "center", percentages and lengths fit both, so the keyword alone does not tell
  // which half is meant.
  ANames.AddValues(zocp_XDATA_BKGPOS_A, zocptSIMPLE, {
      zocvINHERIT, zocvLEFT, zocvRIGHT, zocvCENTER, zocvPERCENT, zocvLENGTH});
  ANames.AddValues(zocp_XDATA_BKGPOS_B, zocptSIMPLE, {
      zocvINHERIT, zocvTOP, zocvBOTTOM, zocvCENTER, zocvPERCENT, zocvLENGTH});
}

// The rows of the properties Office writes into VML style attributes.
void CssAddMsoRows(TZoCSSPropNames& ANames)
{
  // None of the rows in this function lists zocvINHERIT, so WantThis refuses "inherit" for these
  // properties. Many ids are shared with ordinary CSS: zocvLEFT here is the same id that float and
  // text-align use.
  ANames.AddValues(zocpMSO_POSITION_HORIZONTAL, zocptSIMPLE, {zocvABSOLUTE, zocvLEFT, zocvCENTER, zocvRIGHT});
  // The horizontal reference accepts zocvChar and the left and right margin areas; the vertical
  // one below accepts zocvLine and the top and bottom areas instead. Keep the axes apart when
  // adding a value.
  ANames.AddValues(zocpMSO_POSITION_HORIZONTAL_RELATIVE, zocptSIMPLE, {
      zocvMargin, zocvPage, zocvTEXT, zocvChar, zocvLeftMarginArea, zocvRightMarginArea, zocvInnerMarginArea,
      zocvOuterMarginArea});
  ANames.AddValues(zocpMSO_POSITION_VERTICAL, zocptSIMPLE, {zocvABSOLUTE, zocvTOP, zocvCENTER, zocvBOTTOM});
  ANames.AddValues(zocpMSO_POSITION_VERTICAL_RELATIVE, zocptSIMPLE, {
      zocvMargin, zocvPage, zocvTEXT, zocvLine, zocvTopMarginArea, zocvBottomMarginArea, zocvInnerMarginArea,
      zocvOuterMarginArea});
  // These percentages are plain numbers (zocvFLOAT), not zocvPERCENT. As the row names neither a
  // length nor a percentage, the zocvZERO exception of WantThis does not apply to it.
  ANames.AddValues(zocpMSO_LEFT_PERCENT, zocptSIMPLE, {zocvFLOAT});
  ANames.AddValues(zocpMSO_TOP_PERCENT, zocptSIMPLE, {zocvFLOAT});
  ANames.AddValues(zocpMSO_WIDTH_PERCENT, zocptSIMPLE, {zocvFLOAT});
  ANames.AddValues(zocpMSO_HEIGHT_PERCENT, zocptSIMPLE, {zocvFLOAT});
  ANames.AddValues(zocpMSO_WIDTH_RELATIVE, zocptSIMPLE, {
      zocvMargin, zocvPage, zocvLeftMarginArea, zocvRightMarginArea, zocvInnerMarginArea, zocvOuterMarginArea});
  ANames.AddValues(zocpMSO_HEIGHT_RELATIVE, zocptSIMPLE, {
      zocvMargin, zocvPage, zocvTopMarginArea, zocvBottomMarginArea, zocvInnerMarginArea, zocvOuterMarginArea});
  ANames.AddValues(zocpMSO_WRAP_STYLE, zocptSIMPLE, {zocvNONE, zocvSQUARE});
  // The combined anchors such as zocvTopCenter are single keywords with hyphenated names
  // ("top-center"), not pairs of values, which is why a SIMPLE row is enough.
  ANames.AddValues(zocpV_TEXT_ANCHOR, zocptSIMPLE, {
      zocvTOP, zocvMIDDLE, zocvBOTTOM, zocvTopCenter, zocvMiddleCenter, zocvBottomCenter, zocvTopBaseline,
      zocvBottomBaseline, zocvTopCenterBaseline, zocvBottomCenterBaseline});
}

const TZoCSSPropNames& CssPropNamesInstance(bool AMsoRows)
{
  // The first call decides the flag; every later call gets the same table.
  static const std::unique_ptr<TZoCSSPropNames> names = [AMsoRows] {
    // Built on the heap because the table can be neither copied nor moved, yet needs its rows
    // added after construction. If adding a row throws, the static stays uninitialised and the
    // next call tries again from the start.
    auto n = std::make_unique<TZoCSSPropNames>();
    n->AddBuiltInRows(AMsoRows);
    return n;
  }();
  // Handed out as const, so no caller can attach rows to the shared table with AddValues, and
  // concurrent lookups need no lock. The reference stays valid until the static objects are
  // destroyed at program exit.
  return *names;
}

}  // namespace

// The position in this array is the TZoCSSProp id: entry 70 is "margin", as is zocpMARGIN. A new
// name must go in at the same place here and in the enumeration, and ZoCSSPropCount must grow with
// it. A name too many fails to compile, but a name too few just leaves empty views at the end and
// shifts the ids after the gap.
const std::u16string_view CSSPropertyNames[ZoCSSPropCount] = {
    u"Undefined",
    u"background",
    u"background-attachment",
    u"background-color",
    u"background-image",
    u"background-position",
    u"background-repeat",
    u"border",
    u"[border-ALL-color_1]",
    u"[border-ALL-color_2]",
    u"[border-ALL-color_3]",
    u"[border-ALL-color_4]",
    u"[border-ALL-style_1]",
    u"[border-ALL-style_2]",
    u"[border-ALL-style_3]",
    u"[border-ALL-style_4]",
    u"[border-ALL-width_1]",
    u"[border-ALL-width_2]",
    u"[border-ALL-width_3]",
    u"[border-ALL-width_4]",
    u"border-bottom",
    u"border-bottom-color",
    u"border-bottom-style",
    u"border-bottom-width",
    u"border-color",
    u"border-collapse",
    u"border-left",
    u"border-left-color",
    u"border-left-style",
    u"border-left-width",
    u"border-right",
    u"border-right-color",
    u"border-right-style",
    u"border-right-width",
    u"border-spacing",
    u"border-style",
    u"border-top",
    u"border-top-color",
    u"border-top-style",
    u"border-top-width",
    u"border-width",
    u"bottom",
    u"caption-side",
    u"clear",
    u"clip",
    u"color",
    u"column-count",
    u"column-gap",
    u"content",
    u"counter-increment",
    u"counter-reset",
    u"cursor",
    u"direction",
    u"display",
    u"empty-cells",
    u"float",
    u"font",
    u"font-family",
    u"font-size",
    u"font-style",
    u"font-variant",
    u"font-weight",
    u"height",
    u"left",
    u"letter-spacing",
    u"line-height",
    u"list-style",
    u"list-style-image",
    u"list-style-position",
    u"list-style-type",
    u"margin",
    u"margin-bottom",
    u"margin-left",
    u"margin-right",
    u"margin-top",
    u"max-height",
    u"max-width",
    u"min-height",
    u"min-width",
    u"orphans",
    u"outline",
    u"outline-color",
    u"outline-style",
    u"outline-width",
    u"overflow",
    u"padding",
    u"padding-bottom",
    u"padding-left",
    u"padding-right",
    u"padding-top",
    u"page-break-after",
    u"page-break-before",
    u"page-break-inside",
    u"position",
    u"quotes",
    u"right",
    u"table-layout",
    u"text-align",
    u"text-decoration",
    u"text-indent",
    u"text-shadow",
    u"text-transform",
    u"top",
    u"unicode-bidi",
    u"vertical-align",
    u"visibility",
    u"white-space",
    u"widows",
    u"width",
    u"word-spacing",
    u"z-index",
    u"rotation",
    u"_xdata_font",
    u"_xdata_bkgpos_a",
    u"_xdata_bkgpos_b",
    u"mso-position-horizontal",
    u"mso-position-horizontal-relative",
    u"mso-position-vertical",
    u"mso-position-vertical-relative",
    u"mso-left-percent",
    u"mso-top-percent",
    u"mso-width-percent",
    u"mso-height-percent",
    u"mso-width-relative",
    u"mso-height-relative",
    u"mso-wrap-style",
    u"v-text-anchor",
    u"-moz-column-count",
    u"-moz-column-gap",
    u"-webkit-column-count",
    u"-webkit-column-gap",
    u"none",
};

// Indexed by TZoCSSValue under the same rule: entry 13 is "auto", as is zocvAUTO. Value classes
// stand in the same list as the keywords, so TZoCSSValNames::Find answers for "length" as well as
// for "auto". Keep the entries lower-case, because the map is built from them without folding.
const std::u16string_view CSSValueNames[ZoCSSValueCount] = {
    u"inherit", u"100", u"200", u"300", u"400", u"500", u"600", u"700", u"800", u"900", u"absolute", u"always",
    u"armenian", u"auto", u"avoid", u"baseline", u"blink", u"block", u"bold", u"bolder", u"both", u"bottom",
    u"capitalize", u"caption", u"center", u"circle", u"collapse", u"crosshair", u"dashed", u"decimal",
    u"decimal-leading-zero", u"default", u"disc", u"dotted", u"double", u"e-resize", u"fixed", u"georgian",
    u"groove", u"help", u"hidden", u"hide", u"icon", u"inline", u"inline-block", u"inline-table", u"inset",
    u"inside", u"invert", u"italic", u"justify", u"large", u"larger", u"left", u"lighter", u"line-through",
    u"list-item", u"lowercase", u"lower-alpha", u"lower-greek", u"lower-latin", u"lower-roman", u"ltr",
    u"medium", u"menu", u"message-box", u"middle", u"move", u"ne-resize", u"none", u"no-repeat", u"normal",
    u"nowrap", u"n-resize", u"nw-resize", u"oblique", u"outset", u"outside", u"overline", u"pointer", u"pre",
    u"pre-line", u"pre-wrap", u"progress", u"relative", u"repeat", u"repeat-x", u"repeat-y", u"ridge",
    u"right", u"rtl", u"run-in", u"scroll", u"separate", u"se-resize", u"show", u"small", u"small-caps",
    u"small-caption", u"smaller", u"solid", u"square", u"s-resize", u"static", u"status-bar", u"sub", u"super",
    u"sw-resize", u"table", u"table-caption", u"table-cell", u"table-column", u"table-column-group",
    u"table-footer-group", u"table-header-group", u"table-row", u"table-row-group", u"text", u"text-bottom",
    u"text-top", u"thick", u"thin", u"top", u"underline", u"upper-alpha", u"uppercase", u"upper-latin",
    u"upper-roman", u"wait", u"visible", u"w-resize", u"x-large", u"x-small", u"xx-large", u"xx-small",
    u"color", u"margin", u"page", u"char", u"line", u"left-margin-area", u"top-margin-area",
    u"right-margin-area", u"bottom-margin-area", u"inner-margin-area", u"outer-margin-area", u"top-center",
    u"middle-center", u"bottom-center", u"top-baseline", u"bottom-baseline", u"top-center-baseline",
    u"bottom-center-baseline", u"initial", u"varstart", u"zero", u"length", u"percent", u"integer", u"float",
    u"shape", u"stringlist", u"url", u"urllist", u"string", u"browser", u"defaultva",
};

// ---- TZoCSSPropNames ----------------------------------------------------------------

TZoCSSPropNames::TZoCSSPropNames()
{
  // Room for all names at once avoids rehashing while the map fills.
  FByName.reserve(ZoCSSPropCount);
  // The keys are folded because some table names hold capitals, such as "Undefined" and
  // "[border-ALL-color_1]"; unfolded they could never match a folded search text. Each name occurs
  // once, which matters because emplace would silently keep the first of two equal keys.
  for (int32_t i = 0; i < ZoCSSPropCount; ++i) FByName.emplace(CssFoldName(CSSPropertyNames[i]), TZoCSSProp(i));
}

void TZoCSSPropNames::AddValues(TZoCSSProp APropId, TZoCSSPropType AType, std::initializer_list<uint8_t> AValues)
{
  // The id is a byte and can hold up to 255, while FRows ends at 131, so the range is tested
  // before the array is touched.
  if (APropId >= ZoCSSPropCount)
    throw EZoCSSVocabularyError(u"CSS Prop " + IntToStr(int32_t(APropId)) + u" is not a property");
  TRow& row = FRows[APropId];
  // Rows are never merged or replaced. The test comes before any write, so the existing row is
  // intact when the exception leaves.
  if (row.Present) throw EZoCSSVocabularyError(u"CSS Prop " + IntToStr(int32_t(APropId)) + u" allready has values");
  row.Present = true;
  row.Type = AType;
  // The bytes mean something only together with Type: 71 is margin-bottom in a zocptMULTI row but
  // "normal" in a zocptSIMPLE one. Nothing checks that the list suits the type, so that is up to
  // whoever writes the row.
  row.Values.assign(AValues.begin(), AValues.end());
}

void TZoCSSPropNames::AddBuiltInRows(bool AMsoRows)
{
  // Works once per table: a second call on the same object throws at the first common row, since
  // background already has one.
  CssAddCommonRows(*this);
  // Without these rows Find still knows the mso names, because the constructor registers all of
  // them, but HasRow is false and WantThis refuses any value for them.
  if (AMsoRows) CssAddMsoRows(*this);
}

TZoCSSProp TZoCSSPropNames::Find(std::u16string_view AName) const
{
  // The search text is copied and folded on each call, so "Margin-Top" and "margin-top" both give
  // 74. Blanks are not trimmed, so a name with a space around it is not found.
  const auto it = FByName.find(CssFoldName(AName));
  // The text "undefined" is itself a table name with id 0, so it gives the same answer as an
  // unknown name.
  return it == FByName.end() ? zocpUNDEFINED : it->second;
}

bool TZoCSSPropNames::HasRow(TZoCSSProp APropId) const
{
  // The range test must stay first: it keeps an id beyond the table from indexing FRows. ValType
  // and WantThis rely on it instead of testing the range themselves.
  return APropId < ZoCSSPropCount && FRows[APropId].Present;
}

TZoCSSPropType TZoCSSPropNames::ValType(TZoCSSProp APropId) const
{
  // An id outside the table gets the same answer as a known property without a row; zocptUNKNOWN
  // is not returned for either.
  return HasRow(APropId) ? FRows[APropId].Type : zocptUNUSED;
}

int32_t TZoCSSPropNames::ValCount(TZoCSSProp APropId) const
{
  // A result of 1 does not mean that a component exists: for color the count is 1, yet
  // MultiValType(zocpCOLOR, 0) gives zocpUNDEFINED. Check ValType before walking the components.
  // Once this test has passed, the row is known to exist and can be indexed.
  if (ValType(APropId) != zocptMULTI) return 1;
  return int32_t(FRows[APropId].Values.size());
}

TZoCSSProp TZoCSSPropNames::MultiValType(TZoCSSProp APropId, int32_t AIndex) const
{
  if (ValType(APropId) != zocptMULTI) return zocpUNDEFINED;
  const std::vector<uint8_t>& v = FRows[APropId].Values;
  // A negative index is refused before the conversion to size_t. For border, with three
  // components, 0 to 2 are valid and 3 gives zocpUNDEFINED, so a style sheet with too many values
  // cannot read past the row.
  if (AIndex < 0 || size_t(AIndex) >= v.size()) return zocpUNDEFINED;
  return TZoCSSProp(v[size_t(AIndex)]);
}

bool TZoCSSPropNames::WantThis(TZoCSSProp APropId, TZoCSSValue AId) const
{
  // Meant for rows that hold value ids. For a zocptMULTI property, ask about the component that
  // MultiValType returns, because the shorthand's own row holds property ids.
  if (!HasRow(APropId)) return false;
  bool lengthOrPercent = false;
  for (const uint8_t v : FRows[APropId].Values) {
    if (v == AId) return true;
    if (v == zocvLENGTH || v == zocvPERCENT) lengthOrPercent = true;
  }
  // Zero has a class of its own since CSS lets it stand without a unit. For margin-top, which
  // lists length and percent, zocvZERO is accepted; for color, which lists neither, it is refused.
  // The decision waits until the loop ends because a row could also name zocvZERO itself.
  return AId == zocvZERO && lengthOrPercent;
}

// ---- TZoCSSValNames -------------------------------------------------------------------

TZoCSSValNames::TZoCSSValNames()
{
  FMap.reserve(ZoCSSValueCount);
  // The keys are views into the literals of CSSValueNames, not copies. This holds because string
  // literals live as long as the program; text from a temporary string must not be added in this
  // way.
  for (int32_t i = 0; i < ZoCSSValueCount; ++i) FMap.emplace(CSSValueNames[i], TZoCSSValue(i));
}

bool TZoCSSValNames::Find(std::u16string_view AName, TZoCSSValue& AId) const
{
  // Takes the text as it is, without folding, so "Auto" is not found while "auto" gives 13. No
  // string is allocated here, in contrast to the property lookup.
  const auto it = FMap.find(AName);
  if (it == FMap.end()) return false;
  AId = it->second;
  return true;
}

// ---- Process-wide tables ------------------------------------------------------------

void InitCSS(bool AMsoRows)
{
  // Called only for its effect of building the table; the reference is dropped. The flag counts
  // only if nothing has asked for the table yet: InitCSS(true) after InitCSS(false) does not add
  // the mso rows.
  CssPropNamesInstance(AMsoRows);
  // Built here too, so that a later keyword lookup does not pay for filling the map. The keyword
  // table does not depend on the flag.
  G_CSSValNames();
}

// The true passed here takes effect only when this is the first request. After an earlier
// InitCSS(false) the table returned has no mso rows.
const TZoCSSPropNames& G_CSSPropNames() { return CssPropNamesInstance(true); }

const TZoCSSValNames& G_CSSValNames()
{
  static const TZoCSSValNames names;
  return names;
}

std::u16string CSSGetPropName(TZoCSSProp AProp)
{
  // Guards against ids cast from a number outside the enumeration, which would otherwise read
  // beyond the array.
  if (AProp >= ZoCSSPropCount) return {};
  // Gives the table's own spelling, capitals and brackets included, so the internal ids come back
  // as names like "[border-ALL-color_1]". Passing the result to TZoCSSPropNames::Find leads back
  // to the same id, since both use the same array.
  return std::u16string(CSSPropertyNames[AProp]);
}
