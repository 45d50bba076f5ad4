/*
 * Decodes the file information block of a Word 97-2003 document and answers questions about sprm
 * codes. ReadBase takes the fixed 32-byte start, ReadRest the three counted tables behind it, and
 * both go through two little-endian helpers that check the bounds of each read, so a short buffer
 * ends in EQELDocError and not in a read past its end. DocIsOlderWordFile and DocOlderWordMessage
 * recognise earlier Word files by their first word. The sprm functions are independent of the FIB:
 * the index and the name come from a search of G_SprmList, the group and the operand size from
 * bits of the code itself.
 */
#include "QEL/formats/QELDOCTypes.h"

#include "QEL/formats/QELDOCStream.h"
#include "Platform/Strings.h"

namespace {

// Reads a little-endian 16-bit value: the bytes EC A5 give 0xA5EC. The bounds test comes before
// any byte is touched, so callers may step through the data without testing the size themselves.
uint16_t FibWord(std::span<const uint8_t> B, size_t APos)
{
  if (APos + 2 > B.size()) throw EQELDocError(u"Invalid DOC file");
  // The shift works on int after promotion, and the cast brings the result back to 16 bits.
  return uint16_t(B[APos] | (B[APos + 1] << 8));
}

// The 32-bit counterpart of FibWord, with the lowest byte first: 00 00 00 40 gives 0x40000000.
uint32_t FibLong(std::span<const uint8_t> B, size_t APos)
{
  if (APos + 4 > B.size()) throw EQELDocError(u"Invalid DOC file");
  // Each byte is widened to uint32_t before its shift. A plain byte would be promoted to int, and
  // a top byte of 0x80 or more shifted by 24 would run into the sign bit.
  return uint32_t(B[APos]) | (uint32_t(B[APos + 1]) << 8) | (uint32_t(B[APos + 2]) << 16) |
         (uint32_t(B[APos + 3]) << 24);
}

}  // namespace

// ---- FIB -------------------------------------------------------------------------

void TQELDocFIB::ReadBase(std::span<const uint8_t> ABytes)
{
  // With 32 bytes present none of the reads below can fail, since the last one covers bytes 28 to
  // 31. A short buffer therefore leaves FibBase as it was. The identifier is stored but not
  // checked here.
  if (ABytes.size() < DocFibBaseSize) throw EQELDocError(u"Invalid DOC file");
  TQELDocFibBase& b = FibBase;
  b.wIdent = FibWord(ABytes, 0);
  b.nFib = FibWord(ABytes, 2);
  b.unused = FibWord(ABytes, 4);
  b.lid = FibWord(ABytes, 6);
  b.pnNext = FibWord(ABytes, 8);
  b.wFlags1 = FibWord(ABytes, 10);
  b.nFibBack = FibWord(ABytes, 12);
  b.lKey = FibLong(ABytes, 14);
  // envr and wFlags2 are single bytes at 18 and 19, so the 16-bit fields go on at the even offset
  // 20.
  b.envr = ABytes[18];
  b.wFlags2 = ABytes[19];
  b.reserved3 = FibWord(ABytes, 20);
  b.reserved4 = FibWord(ABytes, 22);
  b.reserved5 = FibLong(ABytes, 24);
  b.reserved6 = FibLong(ABytes, 28);
}

bool DocIsOlderWordFile(std::span<const uint8_t> ABytes)
{
  // Too few bytes for an identifier is an answer here, not an error, so this may be asked of any
  // data, even an empty span.
  if (ABytes.size() < 2) return false;
  const uint16_t ident = uint16_t(ABytes[0] | (ABytes[1] << 8));
  // 0xA5DC, which DocOlderWordMessage also knows, gives false here.
  return ident == 0xA59B || ident == 0xA59C || ident == 0xA5DB;
}

// The identifier alone picks the version; ANFib only appears in the text. For example 0xA5DC with
// 104 gives "Word 6.0 or Word 95" and "file format version 104".
std::u16string DocOlderWordMessage(uint16_t AIdent, uint16_t ANFib)
{
  std::u16string version;
  if (AIdent == 0xA59B || AIdent == 0xA59C) {
    version = u"Word for Windows 1.x";
  } else if (AIdent == 0xA5DB) {
    version = u"Word 2.0";
  } else if (AIdent == 0xA5DC) {
    // Word 6.0 and Word 95 share their format (version 101 to 105).
    version = u"Word 6.0 or Word 95";
  } else {
    // The empty string tells the caller that the identifier is not one of the four known here, so
    // it has to be tested before the result is shown.
    return std::u16string();
  }
  return u"Not a Word 97-2003 document: it is a " + version + u" document (file format version " + IntToStr(ANFib) +
         u"), a format older than Word 97 that is not read; save it in Word 97 or later (.doc, .docx)";
}

// Walks the tables in file order, each one led by its own count. With 93 pairs the positions run
// 32 (csw), 34 (its values), 62 (cslw), 64 (its values), 152 (cbRgFcLcb), 154 (the pairs) and 898
// as the result. When a check fails halfway, the fields read up to then keep their new values.
size_t TQELDocFIB::ReadRest(std::span<const uint8_t> ABytes)
{
  // The start is fixed, so this does not depend on ReadBase having run, but ABytes must begin with
  // the base and not with csw.
  size_t pos = DocFibBaseSize;
  csw = FibWord(ABytes, pos);
  pos += 2;
  // The count must match exactly because FibRgW has room for just that many values, and another
  // count would shift the position of all that follows.
  if (csw != DocFibCsw) throw EQELDocError(u"Invalid DOC file");
  for (auto& w : FibRgW.Values) {
    w = FibWord(ABytes, pos);
    pos += 2;
  }
  cslw = FibWord(ABytes, pos);
  pos += 2;
  // As with csw, the loop below fills a fixed array, so only the exact count keeps the position
  // right.
  if (cslw != DocFibCslw) throw EQELDocError(u"Invalid DOC file");
  for (auto& l : FibRgLw.Values) {
    l = FibLong(ABytes, pos);
    pos += 4;
  }
  // This counts pairs of 32-bit values, that is 8 bytes each, not bytes or single values.
  cbRgFcLcb = FibWord(ABytes, pos);
  pos += 2;
  // Shorter offset tables belong to older formats whose tables the reader
  // cannot find.
  if (cbRgFcLcb < DocFibFcLcbPairs) throw EQELDocError(u"Invalid DOC file");
  // Offsets and lengths are stored alternately in one flat array, 186 values in all, which is what
  // lets At() find a value by its byte offset.
  for (auto& v : FibRgFcLcb.Values) {
    v = FibLong(ABytes, pos);
    pos += 4;
  }
  // Longer tables are accepted: the first 93 pairs are kept and the others skipped. A count of 108
  // moves the position on by 15 * 8 = 120 bytes. The subtraction cannot go below zero after the
  // check above.
  pos += (size_t(cbRgFcLcb) - DocFibFcLcbPairs) * 8;
  // The skipped pairs were never read, so FibLong has not checked them, and the result must not
  // point beyond the data.
  if (pos > ABytes.size()) throw EQELDocError(u"Invalid DOC file");
  return pos;
}

// ---- Colours -----------------------------------------------------------------------

const std::array<uint32_t, 17> Doc_COLORREFs = {
    0xFF000000, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
    0x000080,   0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0,
};

// ---- Sprm names --------------------------------------------------------------------

const std::array<TQELSprmName, SprmNameCount> G_SprmList = {{
    // paragraph (70)
    {u"sprmPIstd", 0x4600}, {u"sprmPIstdPermute", 0xC601}, {u"sprmPIncLvl", 0x2602}, {u"sprmPJc", 0x2403},
    {u"sprmPFSideBySide", 0x2404}, {u"sprmPFKeep", 0x2405}, {u"sprmPFKeepFollow", 0x2406},
    {u"sprmPFPageBreakBefore", 0x2407}, {u"sprmPBrcl", 0x2408}, {u"sprmPBrcp", 0x2409},
    {u"sprmPIlvl", 0x260A}, {u"sprmPIlfo", 0x460B}, {u"sprmPFNoLineNumb", 0x240C},
    {u"sprmPChgTabsPapx", 0xC60D}, {u"sprmPDxaRight", 0x840E}, {u"sprmPDxaLeft", 0x840F},
    {u"sprmPNest", 0x4610}, {u"sprmPDxaLeft1", 0x8411}, {u"sprmPDyaLine", 0x6412},
    {u"sprmPDyaBefore", 0xA413}, {u"sprmPDyaAfter", 0xA414}, {u"sprmPChgTabs", 0xC615},
    {u"sprmPFInTable", 0x2416}, {u"sprmPFTtp", 0x2417}, {u"sprmPDxaAbs", 0x8418}, {u"sprmPDyaAbs", 0x8419},
    {u"sprmPDxaWidth", 0x841A}, {u"sprmPPc", 0x261B}, {u"sprmPBrcTop10", 0x461C}, {u"sprmPBrcLeft10", 0x461D},
    {u"sprmPBrcBottom10", 0x461E}, {u"sprmPBrcRight10", 0x461F}, {u"sprmPBrcBetween10", 0x4620},
    {u"sprmPBrcBar10", 0x4621}, {u"sprmPDxaFromText10", 0x4622}, {u"sprmPWr", 0x2423},
    {u"sprmPBrcTop", 0x6424}, {u"sprmPBrcLeft", 0x6425}, {u"sprmPBrcBottom", 0x6426},
    {u"sprmPBrcRight", 0x6427}, {u"sprmPBrcBetween", 0x6428}, {u"sprmPBrcBar", 0x6629},
    {u"sprmPFNoAutoHyph", 0x242A}, {u"sprmPWHeightAbs", 0x442B}, {u"sprmPDcs", 0x442C}, {u"sprmPShd", 0x442D},
    {u"sprmPDyaFromText", 0x842E}, {u"sprmPDxaFromText", 0x842F}, {u"sprmPFLocked", 0x2430},
    {u"sprmPFWidowControl", 0x2431}, {u"sprmPRuler", 0xC632}, {u"sprmPFKinsoku", 0x2433},
    {u"sprmPFWordWrap", 0x2434}, {u"sprmPFOverflowPunct", 0x2435}, {u"sprmPFTopLinePunct", 0x2436},
    {u"sprmPFAutoSpaceDE", 0x2437}, {u"sprmPFAutoSpaceDN", 0x2438}, {u"sprmPWAlignFont", 0x4439},
    {u"sprmPFrameTextFlow", 0x443A}, {u"sprmPISnapBaseLine", 0x243B}, {u"sprmPAnld", 0xC63E},
    {u"sprmPPropRMark", 0xC63F}, {u"sprmPOutLvl", 0x2640}, {u"sprmPFBiDi", 0x2441},
    {u"sprmPFNumRMIns", 0x2443}, {u"sprmPCrLf", 0x2444}, {u"sprmPNumRM", 0xC645}, {u"sprmPHugePapx", 0x6645},
    {u"sprmPFUsePgsuSettings", 0x2447}, {u"sprmPFAdjustRight", 0x2448},
    // character (76)
    {u"sprmCFRMarkDel", 0x0800}, {u"sprmCFRMark", 0x0801}, {u"sprmCFFldVanish", 0x0802},
    {u"sprmCPicLocation", 0x6A03}, {u"sprmCIbstRMark", 0x4804}, {u"sprmCDttmRMark", 0x6805},
    {u"sprmCFData", 0x0806}, {u"sprmCIdslRMark", 0x4807}, {u"sprmCChs", 0xEA08}, {u"sprmCSymbol", 0x6A09},
    {u"sprmCFOle2", 0x080A}, {u"sprmCIdCharType", 0x480B}, {u"sprmCHighlight", 0x2A0C},
    {u"sprmCObjLocation", 0x680E}, {u"sprmCFFtcAsciSymb", 0x2A10}, {u"sprmCIstd", 0x4A30},
    {u"sprmCIstdPermute", 0xCA31}, {u"sprmCDefault", 0x2A32}, {u"sprmCPlain", 0x2A33}, {u"sprmCKcd", 0x2A34},
    {u"sprmCFBold", 0x0835}, {u"sprmCFItalic", 0x0836}, {u"sprmCFStrike", 0x0837}, {u"sprmCFOutline", 0x0838},
    {u"sprmCFShadow", 0x0839}, {u"sprmCFSmallCaps", 0x083A}, {u"sprmCFCaps", 0x083B},
    {u"sprmCFVanish", 0x083C}, {u"sprmCFtcDefault", 0x4A3D}, {u"sprmCKul", 0x2A3E}, {u"sprmCSizePos", 0xEA3F},
    {u"sprmCDxaSpace", 0x8840}, {u"sprmCLid", 0x4A41}, {u"sprmCIco", 0x2A42}, {u"sprmCHps", 0x4A43},
    {u"sprmCHpsInc", 0x2A44}, {u"sprmCHpsPos", 0x4845}, {u"sprmCHpsPosAdj", 0x2A46},
    {u"sprmCMajority", 0xCA47}, {u"sprmCIss", 0x2A48}, {u"sprmCHpsNew50", 0xCA49}, {u"sprmCHpsInc1", 0xCA4A},
    {u"sprmCHpsKern", 0x484B}, {u"sprmCMajority50", 0xCA4C}, {u"sprmCHpsMul", 0x4A4D}, {u"sprmCYsri", 0x484E},
    {u"sprmCRgFtc0", 0x4A4F}, {u"sprmCRgFtc1", 0x4A50}, {u"sprmCRgFtc2", 0x4A51}, {u"sprmCCharScale", 0x4852},
    {u"sprmCFDStrike", 0x2A53}, {u"sprmCFImprint", 0x0854}, {u"sprmCFSpec", 0x0855}, {u"sprmCFObj", 0x0856},
    {u"sprmCPropRMark", 0xCA57}, {u"sprmCFEmboss", 0x0858}, {u"sprmCSfxText", 0x2859},
    {u"sprmCFBiDi", 0x085A}, {u"sprmCFDiacColor", 0x085B}, {u"sprmCFBoldBi", 0x085C},
    {u"sprmCFItalicBi", 0x085D}, {u"sprmCFtcBi", 0x4A5E}, {u"sprmCLidBi", 0x485F}, {u"sprmCIcoBi", 0x4A60},
    {u"sprmCHpsBi", 0x4A61}, {u"sprmCDispFldRMark", 0xCA62}, {u"sprmCIbstRMarkDel", 0x4863},
    {u"sprmCDttmRMarkDel", 0x6864}, {u"sprmCBrc", 0x6865}, {u"sprmCShd", 0x4866},
    {u"sprmCIdslRMarkDel", 0x4867}, {u"sprmCFUsePgsuSettings", 0x0868}, {u"sprmCCpg", 0x486B},
    {u"sprmCRgLid0", 0x486D}, {u"sprmCRgLid1", 0x486E}, {u"sprmCIdctHint", 0x286F},
    // picture (6)
    {u"sprmPicBrcl", 0x2E00}, {u"sprmPicScale", 0xCE01}, {u"sprmPicBrcTop", 0x6C02},
    {u"sprmPicBrcLeft", 0x6C03}, {u"sprmPicBrcBottom", 0x6C04}, {u"sprmPicBrcRight", 0x6C05},
    // section (52)
    {u"sprmScnsPgn", 0x3000}, {u"sprmSiHeadingPgn", 0x3001}, {u"sprmSOlstAnm", 0xD202},
    {u"sprmSDxaColWidth", 0xF203}, {u"sprmSDxaColSpacing", 0xF204}, {u"sprmSFEvenlySpaced", 0x3005},
    {u"sprmSFProtected", 0x3006}, {u"sprmSDmBinFirst", 0x5007}, {u"sprmSDmBinOther", 0x5008},
    {u"sprmSBkc", 0x3009}, {u"sprmSFTitlePage", 0x300A}, {u"sprmSCcolumns", 0x500B},
    {u"sprmSDxaColumns", 0x900C}, {u"sprmSFAutoPgn", 0x300D}, {u"sprmSNfcPgn", 0x300E},
    {u"sprmSDyaPgn", 0xB00F}, {u"sprmSDxaPgn", 0xB010}, {u"sprmSFPgnRestart", 0x3011},
    {u"sprmSFEndnote", 0x3012}, {u"sprmSLnc", 0x3013}, {u"sprmSGprfIhdt", 0x3014}, {u"sprmSNLnnMod", 0x5015},
    {u"sprmSDxaLnn", 0x9016}, {u"sprmSDyaHdrTop", 0xB017}, {u"sprmSDyaHdrBottom", 0xB018},
    {u"sprmSLBetween", 0x3019}, {u"sprmSVjc", 0x301A}, {u"sprmSLnnMin", 0x501B}, {u"sprmSPgnStart", 0x501C},
    {u"sprmSBOrientation", 0x301D}, {u"sprmSBCustomize", 0x301E}, {u"sprmSXaPage", 0xB01F},
    {u"sprmSYaPage", 0xB020}, {u"sprmSDxaLeft", 0xB021}, {u"sprmSDxaRight", 0xB022}, {u"sprmSDyaTop", 0x9023},
    {u"sprmSDyaBottom", 0x9024}, {u"sprmSDzaGutter", 0xB025}, {u"sprmSDmPaperReq", 0x5026},
    {u"sprmSPropRMark", 0xD227}, {u"sprmSFBiDi", 0x3228}, {u"sprmSFFacingCol", 0x3229},
    {u"sprmSFRTLGutter", 0x322A}, {u"sprmSBrcTop", 0x702B}, {u"sprmSBrcLeft", 0x702C},
    {u"sprmSBrcBottom", 0x702D}, {u"sprmSBrcRight", 0x702E}, {u"sprmSPgbProp", 0x522F},
    {u"sprmSDxtCharSpace", 0x7030}, {u"sprmSDyaLinePitch", 0x9031}, {u"sprmSClm", 0x5032},
    {u"sprmSTextFlow", 0x5033},
    // table (26)
    {u"sprmTJc", 0x5400}, {u"sprmTDxaLeft", 0x9601}, {u"sprmTDxaGapHalf", 0x9602},
    {u"sprmTFCantSplit", 0x3403}, {u"sprmTTableHeader", 0x3404}, {u"sprmTTableBorders", 0xD605},
    {u"sprmTDefTable10", 0xD606}, {u"sprmTDyaRowHeight", 0x9407}, {u"sprmTDefTable", 0xD608},
    {u"sprmTDefTableShd", 0xD609}, {u"sprmTTlp", 0x740A}, {u"sprmTFBiDi", 0x560B},
    {u"sprmTHTMLProps", 0x740C}, {u"sprmTSetBrc", 0xD620}, {u"sprmTInsert", 0x7621}, {u"sprmTDelete", 0x5622},
    {u"sprmTDxaCol", 0x7623}, {u"sprmTMerge", 0x5624}, {u"sprmTSplit", 0x5625}, {u"sprmTSetBrc10", 0xD626},
    {u"sprmTSetShd", 0x7627}, {u"sprmTSetShdOdd", 0x7628}, {u"sprmTTextFlow", 0x7629},
    {u"sprmTDiagLine", 0xD62A}, {u"sprmTVertMerge", 0xD62B}, {u"sprmTVertAlign", 0xD62C},
    // undocumented (7)
    {u"sprmUndoc1", 0x4873}, {u"sprmUndoc2", 0x4874}, {u"sprmUndoc3", 0x2E82}, {u"sprmUndoc4", 0xC6B0},
    {u"sprmUndoc5", 0x6815}, {u"sprmUndoc6", 0x6816}, {u"sprmUndoc7", 0x6870},
}};

// A linear search in list order. The list is grouped by kind and not sorted by code, so a binary
// search would not work on it.
int32_t SprmIndexOf(uint16_t ACode)
{
  for (size_t i = 0; i < G_SprmList.size(); ++i)
    if (G_SprmList[i].Code == ACode) return int32_t(i);
  return -1;
}

// The view points at a string literal in G_SprmList and stays valid for the whole run.
std::u16string_view SprmName(uint16_t ACode)
{
  // An unknown code gives -1, which must be caught before it is turned into an index.
  const int32_t i = SprmIndexOf(ACode);
  return i < 0 ? std::u16string_view() : G_SprmList[size_t(i)].Name;
}

TSprmGroupType SprmGroup(uint16_t ACode)
{
  // 0x2403 shifted right by 10 is 9, and 9 & 7 is 1, so sprmPJc belongs to sgcPAP. 0xD608 gives 53
  // & 7 = 5, which is sgcTAP.
  const uint16_t sgc = (ACode >> 10) & 7;
  // The cast relies on the enum values 1 to 5 standing in the order of the stored group numbers;
  // reordering the enum would change the meaning of codes.
  return sgc >= 1 && sgc <= 5 ? TSprmGroupType(sgc) : sgcUnknown;
}

// Works for codes that are missing from G_SprmList as well, since the size lies in the code. That
// lets a reader step over a sprm it does not know.
int32_t SprmOperandSize(uint16_t ACode)
{
  // The three top bits decide: 0x2403 gives 1 (one byte), 0x4600 gives 2 (two bytes), 0x6412 gives
  // 3 (four bytes) and 0xEA08 gives 7 (three bytes).
  switch (ACode >> 13) {
    case 0:
    case 1:
      return 1;
    case 2:
    case 4:
    case 5:
      return 2;
    case 3:
      return 4;
    case 7:
      return 3;
    // Only 6 is left for this branch, as in 0xC601. The 0 does not mean that there is no operand;
    // a caller has to take the length from the operand data.
    default:
      return 0;
  }
}
