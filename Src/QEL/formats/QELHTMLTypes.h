// The HTML vocabulary: tag and attribute names with their ids, the colour
// names with their RGB values, the HTML 4.01 character entities, the colour
// lookup GetHtmlColor and the entity encoder QELHtmlEntityEncodeStr.
//
// The HTML tree builder looks tag and attribute names up here, the CSS
// parser colour names, the HTML reader entities and colour attributes, and
// the HTML writer encodes its text with QELHtmlEntityEncodeStr.
//
// The name tables are process-wide and read-only. Each is built on its first
// use (a function-local static, so the first use from any thread builds it
// exactly once) and freed at process exit; every caller may use them from
// any thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- Tags -----------------------------------------------------------------------

// The tag ids, in the order of QELHTagNames: "text" is the id of text nodes,
// "document" of the root; "doctype", "debug" and "unknown" come from a
// document only by those names. A name outside the table has the id -1
// (which an 8-bit field holds as 255).
enum TQELHTagId : int32_t {
  zotTEXT, zotDOCUMENT, zotA, zotABBR, zotACRONYM, zotADDRESS,
  zotAPPLET, zotAREA, zotB, zotBASE, zotBASEFONT, zotBDO,
  zotBIG, zotBLOCKQUOTE, zotBODY, zotBR, zotBUTTON, zotCAPTION,
  zotCENTER, zotCITE, zotCODE, zotCOL, zotCOLGROUP, zotDD,
  zotDEL, zotDFN, zotDIR, zotDIV, zotDL, zotDT,
  zotEM, zotFIELDSET, zotFONT, zotFOOTER, zotFORM, zotFRAME,
  zotFRAMESET, zotH1, zotH2, zotH3, zotH4, zotH5,
  zotH6, zotHEAD, zotHEADER, zotHR, zotHTML, zotI,
  zotIFRAME, zotILAYER, zotIMG, zotINPUT, zotINS, zotISINDEX,
  zotKBD, zotLABEL, zotLAYER, zotLEGEND, zotLI, zotLINK,
  zotMAP, zotMARK, zotMENU, zotMETA, zotNOFRAMES, zotNOLAYER,
  zotNOSCRIPT, zotOBJECT, zotOL, zotOPTGROUP, zotOPTION, zotP,
  zotPARAM, zotPRE, zotQ, zotS, zotSAMP, zotSCRIPT,
  zotSELECT, zotSMALL, zotSPAN, zotSTRIKE, zotSTRONG, zotSTYLE,
  zotSUB, zotSUP, zotTABLE, zotTBODY, zotTD, zotTEXTAREA,
  zotTFOOT, zotTH, zotTHEAD, zotTITLE, zotTR, zotTT,
  zotU, zotUL, zotVAR, zotDOCTYPE, zot_DEBUG_, zotUNKNOWN,
};

inline constexpr int32_t QELHTagCount = 102;
extern const std::u16string_view QELHTagNames[QELHTagCount];

// A set of tag ids (bit n = id n).
class TQELHTagSet {
 public:
  TQELHTagSet() = default;
  TQELHTagSet(std::initializer_list<TQELHTagId> AItems);
  // An id outside 0..QELHTagCount-1 (such as -1) is never a member.
  bool Contains(int32_t AId) const;
  TQELHTagSet& Include(TQELHTagId AId);
  TQELHTagSet& Exclude(TQELHTagId AId);
  bool Empty() const { return FBits.none(); }
  friend TQELHTagSet operator+(TQELHTagSet A, TQELHTagSet B);
  friend TQELHTagSet operator-(TQELHTagSet A, TQELHTagSet B);
  friend TQELHTagSet operator*(TQELHTagSet A, TQELHTagSet B);
  friend bool operator==(const TQELHTagSet& A, const TQELHTagSet& B) { return A.FBits == B.FBits; }

 private:
  std::bitset<QELHTagCount> FBits;
};

// ---- Attributes -----------------------------------------------------------------

// The attribute ids, in the order of QELHAttributeNames ("acceptcharset" and
// "adonl" are spelled so in the table).
enum TQELHAttributeId : int32_t {
  zoaAbbr, zoaAcceptCharset, zoaAccept, zoaAccesskey, zoaAction, zoaAlign,
  zoaAlt, zoaArchive, zoaAxis, zoaBackground, zoaBgcolor, zoaBorder,
  zoaCellpadding, zoaChar, zoaCharoff, zoaCharset, zoaChecked, zoaCite,
  zoaClass, zoaClassid, zoaClear, zoaCode, zoaCodebase, zoaCodetype,
  zoaColor, zoaCols, zoaColspan, zoaCompact, zoaContent, zoaCoords,
  zoaData, zoaDatetime, zoaDeclare, zoaDefer, zoaDir, zoaDisabled,
  zoaEnctype, zoaFace, zoaFor, zoaFrame, zoaFrameborder, zoaHeaders,
  zoaHeight, zoaHref, zoaHreflang, zoaHspace, zoaHttpEquiv, zoaId,
  zoaIsmap, zoaLabel, zoaLang, zoaLanguage, zoaLink, zoaLeftmargin,
  zoaLongdesc, zoaMarginheight, zoaMarginwidth, zoaMaxlength, zoaMedia, zoaMethod,
  zoaMultiple, zoaName, zoaNoHref, zoaNoResize, zoaNoShade, zoaNoWrap,
  zoaObject, zoaOnBlur, zoaOnChange, zoaOnClick, zoaOnDblclick, zoaOnFocus,
  zoaOnKeydown, zoaOnKeypress, zoaOnKeyup, zoaOnLoad, zoaOnMousedown, zoaOnMousemove,
  zoaOnMouseout, zoaOnMouseover, zoaOnMouseup, zoaOnReset, zoaOnSelect, zoaOnSubmit,
  zoaOnUnload, zoaProfile, zoaPrompt, zoaAdonl, zoaRel, zoaRev,
  zoaRows, zoaRowspan, zoaRules, zoaScheme, zoaScope, zoaScrolling,
  zoaSelected, zoaShape, zoaSize, zoaSpan, zoaSrc, zoaStandby,
  zoaStart, zoaStyle, zoaSummary, zoaTabindex, zoaTarget, zoaText,
  zoaTitle, zoaTopmargin, zoaType, zoaUsemap, zoaValign, zoaValue,
  zoaValuetype, zoaVersion, zoaVlink, zoaVspace, zoaWidth, zoaUnknown,
};

inline constexpr int32_t QELHAttributeCount = 120;
extern const std::u16string_view QELHAttributeNames[QELHAttributeCount];

// Classes of attribute values; nothing in the library reads them.
enum TQELHAttrAlign { aaLeft, aaCenter, aaRight, aaJustify, aaChar, aaTop, aaMiddle, aaBottom };
enum TQELHAttributeType { atString, atNumber, atPercent, atColor, atAlign };

// ---- Name tables ------------------------------------------------------------------

// A read-only table of names, each with an id (its index, from 0 in table
// order) and a 32-bit value: the run-time library's hashed string list as the
// vocabulary uses it. IndexOf compares without regard to ASCII case (the
// names are ASCII) and answers the first match in table order; IndexOfExact
// compares exactly. Both answer -1 for a name that is not there.
class TQELHtmlNameTable {
 public:
  struct TEntry {
    std::u16string_view Name;
    uint32_t Value;
  };
  explicit TQELHtmlNameTable(std::span<const TEntry> AEntries);
  TQELHtmlNameTable(const TQELHtmlNameTable&) = delete;
  TQELHtmlNameTable& operator=(const TQELHtmlNameTable&) = delete;

  int32_t Count() const { return int32_t(FEntries.size()); }
  // Index checked: EListError "List index out of bounds (%d)".
  std::u16string_view Names(int32_t AIndex) const;
  uint32_t Values(int32_t AIndex) const;
  int32_t IndexOf(std::u16string_view AName) const;
  int32_t IndexOfExact(std::u16string_view AName) const;

 private:
  std::vector<TEntry> FEntries;
  std::unordered_map<std::u16string, int32_t> FFolded;  // lower-case name -> first index
  std::unordered_map<std::u16string_view, int32_t> FExact;
};

// The four tables (the names are the library's, "Enteties" included):
//  - the 102 tag names in TQELHTagId order (value: the id);
//  - the 120 attribute names in TQELHAttributeId order (value: the id);
//  - 148 colour names with their colour 0x00RRGGBB: the 147 CSS colour
//    keywords (both "gray" and "grey" forms) with "mediumpurple" = 0x9370D8
//    and "palevioletred" = 0xD87093 as the library has always read them, and
//    "graytext" = 0xA0A0A0;
//  - the 252 HTML 4.01 entity names with their UTF-16 code point: first the
//    96 Latin-1 names for U+00A0..U+00FF, then "quot", "amp", "lt", "gt" and
//    the other special, symbol and Greek names ("apos" is not among them).
//    Entity names are case-sensitive ("Auml" is not "auml"): look them up
//    with IndexOfExact (or QELHtmlEntityChar).
const TQELHtmlNameTable& G_QELHHTMLTags();
const TQELHtmlNameTable& G_QELHHTMLAttributes();
const TQELHtmlNameTable& G_QELHHTMLColors();
const TQELHtmlNameTable& G_QELHHTMLEnteties();

// The Latin-1 entity names in code-point order: index 0 is U+00A0 "nbsp",
// index 95 U+00FF "yuml".
extern const std::u16string_view QELHtmlEntities_160_255[96];

// The tag id of a name (case ignored), -1 when the name is not a tag.
int32_t QELHtmlTagId(std::u16string_view AName);
// The attribute id of a name (case ignored), -1 when unknown.
int32_t QELHtmlAttributeId(std::u16string_view AName);
// The character of an entity name compared exactly ("amp" without "&" and
// ";"); False and AChar untouched when the name is not an entity.
bool QELHtmlEntityChar(std::u16string_view AName, char16_t& AChar);
// S with its character references decoded as a browser decodes them: a
// number, decimal or "x" and hexadecimal, with or without ";" (0, one past
// U+10FFFF and surrogates give U+FFFD, 0x80..0x9F the Windows-1252
// character of that byte, a control character other than white space
// nothing); an entity name with ";"; without ";" the longest name of the
// web's legacy list the text starts with ("&copy 2019", "&ampx" gives "&x").
// With AInAttribute a name without ";" followed by "=", a letter or a digit
// stays text. Anything else stays as written.
std::u16string QELHtmlDecodeReferences(std::u16string_view S, bool AInAttribute);

// ---- Colours and encoding -------------------------------------------------------------

// The colour 0x00RRGGBB of a colour name (case ignored), ADefault for any
// other text. Names only: "#" and "rgb(" forms are read by the CSS parser
// and the HTML reader.
uint32_t GetHtmlColor(std::u16string_view AName, uint32_t ADefault);

// AText with every character that HTML text must not or need not carry
// literally written as a character reference:
//  - U+00A0..U+00FF as their Latin-1 entity ("&eacute;");
//  - quotation mark, ampersand, less-than and greater-than as "&quot;",
//    "&amp;", "&lt;", "&gt;";
//  - characters above U+00FF with an HTML 4.01 entity name as that entity
//    ("&euro;", "&Omega;"), except U+2329 and U+232A: today's HTML reads
//    "&lang;" and "&rang;" as other characters, so they are numbers;
//  - any other character above U+00FF as a decimal reference; a surrogate
//    pair is one character and so one reference of its code point
//    ("&#128512;"); a surrogate without its partner keeps its own code unit
//    as a reference;
//  - everything else below U+0100 (apostrophe, tab, line breaks) unchanged.
std::u16string QELHtmlEntityEncodeStr(std::u16string_view AText);
