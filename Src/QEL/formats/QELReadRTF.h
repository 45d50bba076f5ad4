// The RTF importer.
//
// TQELReadRTF reads RTF from a file or a stream into a document editor: the
// whole body (the editor is cleared first) or, for rich-text append and
// clipboard paste, the end of a given paragraph container. A byte scanner
// splits the input into groups, control words, control symbols and plain
// bytes; each control word is looked up in RtfSymbolTable and handed to one of
// four paths: a character, a destination change, a property change or a
// special action (binary data, hex escape, skip-if-unknown).
//
// What the reader promises on hostile input: every failure is the exception
// "Error while reading RTF document (<code>): <what>" (EQELRtfError,
// RtfErrorWords); the editor's
// update bracket is closed, what was read before the failure stays in the
// container. Damage that loses nothing of the document is read past with a
// warning in the document's error collector: input that ends inside open
// groups is read as if they were closed there (QELRtfWarnUnclosedGroups);
// the document ends where its outermost group closes, and the bytes after
// it (a stray "}", text, NUL padding, groups, a second document, braces
// of any balance) are never read as RTF and are ignored
// (QELRtfWarnTrailingBytes, unless they are only blanks, line ends and
// NULs); a control word whose number does not fit 32 bits is ignored
// (QELRtfWarnNumberRange), except \bin, whose count is clamped so that its
// data is never read as RTF; a \' escape whose two bytes are not both hex
// digits is skipped (the byte that broke it is read as what it is) and a
// byte of a picture's hex data that is no hex digit is passed over
// (QELRtfWarnBadHex, blanks said nothing of). Codes: 1 a closing brace
// without an open group (before the document's first group), 3 binary
// data (a \bin count) past the end of the input, 4 (no longer raised) a
// byte that is no hex digit in a \' escape, 7 the input
// ended after a backslash or a control word's "-", 8 groups nested deeper
// than the RtfGroupDepth limit, 9 (no longer raised: deeper tables are read
// as paragraphs of the deepest table kept, QELWarnTablesFlattened) tables
// nested deeper than the RtfTableDepth limit, 10 a negative \bin count. No count read from the
// input sizes an allocation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/QELException.h"
#include "QEL/document/QELImportDoc.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTabsBorders.h"

class TMemoryStream;
class TQELLogPara;
class TQELSEP;
class TQELLogParas;
class TQELTable;
class TQELTableRow;
class TQELTableCell;
class TQELHyperlink;
class TQELSimpleField;
class TQELStyle;
class TQELComment;
class TQELCharRunLinked;
class TQELNumberingsList;
class TQELReadRTF;

// The words for a scanner error's code, as its message gives them after
// the code.
std::u16string RtfErrorWords(int32_t ACode);

// A scanner error: "Error while reading RTF document (<code>): <words>".
class EQELRtfError : public QELException {
 public:
  EQELRtfError(const std::u16string& AMessage, int32_t ACode) : QELException(AMessage), FCode(ACode) {}
  int32_t Code() const { return FCode; }

 private:
  int32_t FCode;
};

// The warning recorded in the document's error collector when the input
// ends inside open groups (they are closed there); its text names how many.
inline constexpr int32_t QELRtfWarnUnclosedGroups = 3600;
// Bytes after the document's outermost group were ignored; the text names
// how many.
inline constexpr int32_t QELRtfWarnTrailingBytes = 3601;
// Control words whose number does not fit 32 bits were ignored; the text
// names the first and how many more.
inline constexpr int32_t QELRtfWarnNumberRange = 3602;
// \' escapes with a byte that is no hex digit, and such bytes in a
// picture's hex data, were skipped; the text names how many.
inline constexpr int32_t QELRtfWarnBadHex = 3603;

// ---- Control words ---------------------------------------------------------

enum TRtfKWD : uint8_t { kwdChar = 0, kwdDest, kwdProp, kwdSpec };
// The destination state of a group: read, or skipped to its end.
enum TRtfRDS : uint8_t { rdsNorm = 0, rdsSkip };
// The input state: plain bytes, binary data, inside a \' escape.
enum TRtfRIS : uint8_t { risNorm = 0, risBin, risHex };
enum TRtfIPFN : uint8_t { ipfnBin = 0, ipfnHex, ipfnSkipDest };

enum TRtfIDEST : uint8_t {
  idestNil = 0,
  idestSkip,
  idestFontTbl,
  idestColorTbl,
  idestPict,
  idestShpPict,
  idestNonShpPict,
  idestBlipUid,
  idestNestTableProps,
  idestNoNestTables,
  idestBkmkStart,
  idestBkmkEnd,
  idestField,
  idestFieldInstr,
  idestFieldResult,
  idestStylesheet,
  idestAnnotation,
  idestAnnStart,
  idestAnnEnd,
  idestAnnRef,
  idestAnnTime,
  idestAnnDate,
  idestAnnAuthor,
  idestAnnInitials,
  idestAnnParent,
  idestAnnIcon,
  idestGenerator,
  idestBullet,
  idestListTable,  // \listtable and \listoverridetable
  idestListPicture,  // \listpicture: the pictures of picture bullets
};

enum TRtfIPROP : uint8_t {
  ipropNil = 0,
  ipropBold,
  ipropItalic,
  ipropUnderline,
  ipropUnderlineNone,
  ipropUnderlineColor,
  ipropULType,
  ipropFontSize,
  ipropChBrdr,
  ipropChCbPat,
  ipropSub,
  ipropSuper,
  ipropStrikeTrough,
  ipropNoSuperSub,
  ipropFontColor,
  ipropLeftInd,
  ipropRightInd,
  ipropFirstInd,
  ipropJust,
  ipropTabPos,
  ipropTabC,
  ipropTabR,
  ipropTabDec,
  ipropTabLDot,
  ipropTabLHyph,
  ipropTabLULine,
  ipropTabLThick,
  ipropListLevel,
  ipropBorderStyle,
  ipropSpaceBefore,
  ipropSpaceAfter,
  ipropLineSpacing,
  ipropRTL,
  ipropParaColor,
  ipropBrdrt,
  ipropBrdrb,
  ipropBrdrl,
  ipropBrdrr,
  ipropBrdrbtw,
  ipropBrdrbar,
  ipropBox,
  ipropBrdrs,
  ipropBrdrw,
  ipropBrdrcf,
  ipropBrsp,
  ipropBrdrnil,
  ipropBrdrtbl,
  ipropAbsH,
  ipropAbsW,
  ipropPhPg,
  ipropPhMrg,
  ipropPhCol,
  ipropPosX,
  ipropPosNegX,
  ipropPvMrg,
  ipropPvPg,
  ipropPvPara,
  ipropPosY,
  ipropPosNegY,
  ipropNoNrap,
  ipropDxfrText,
  ipropDfrmTxtX,
  ipropDfrmTxtY,
  ipropOverlay,
  ipropWrapDefault,
  ipropWrapAround,
  ipropWrapTight,
  ipropWrapThrough,
  ipropCols,
  ipropPgnX,
  ipropPgnY,
  ipropSbk,
  ipropPgnFormat,
  ipropXaPage,
  ipropYaPage,
  ipropXaLeft,
  ipropXaRight,
  ipropYaTop,
  ipropYaBottom,
  ipropPgnStart,
  ipropFacingp,
  ipropLandscape,
  ipropPar,
  ipropPard,
  ipropPlain,
  ipropSectd,
  ipropIntbl,
  ipropITap,
  ipropTrowD,
  ipropCell,
  ipropNestCell,
  ipropRow,
  ipropNestRow,
  ipropLastRow,
  ipropCellX,
  ipropTblBorderL,
  ipropTblBorderT,
  ipropTblBorderR,
  ipropTblBorderB,
  ipropTblBorderIV,
  ipropTblBorderIH,
  ipropCellBorderL,
  ipropCellBorderT,
  ipropCellBorderR,
  ipropCellBorderB,
  ipropRowHeight,
  ipropCellColor,
  ipropCellNoShading,
  ipropTblCellMargL,
  ipropTblCellMargT,
  ipropTblCellMargR,
  ipropTblCellMargB,
  ipropCellVAlign,
  ipropRed,
  ipropGreen,
  ipropBlue,
  ipropUnicode,
  ipropUnicodeGroup,
  ipropTab,
  ipropPageBreak,
  ipropLineBreak,
  ipropPictureBMP,
  ipropPicturePNG,
  ipropPictureJPG,
  ipropPictureWMF,
  ipropPictureEMF,
  ipropPicturePIC,
  ipropPictureRAW,
  ipropPictWidth,
  ipropPictHeigth,
  ipropPictGoalWidth,
  ipropPictGoalHeight,
  ipropPictScaleX,
  ipropPictScaleY,
  ipropPictCropT,
  ipropPictCropB,
  ipropPictCropL,
  ipropPictCropR,
  ipropBlipTag,
  ipropFont,
  ipropCharSet,
  ipropBkmkColFirst,
  ipropBkmkColLast,
  ipropLS,
  ipropParaStyle,
  ipropCharRunStyle,
  ipropTableStyle,
  ipropSectStyle,
  ipropDataField,
  ipropAnsiCodePage,
  ipropCharSetPage,  // \mac, \pc, \pca: the page of the file's character set
  ipropSect,  // \sect: the paragraph that ends a section takes its properties
  // The words of the list tables.
  ipropListDef,       // \list
  ipropListLevelDef,  // \listlevel
  ipropListOverride,  // \listoverride
  ipropListId,
  ipropLevelNfc,      // \levelnfc and \levelnfcn
  ipropLevelStartAt,
  ipropLevelJc,       // \leveljc and \leveljcn
  ipropLevelText,
  ipropLevelNumbers,
  ipropHidden,  // \v: hidden text
  // The document's languages (\deflang, \deflangfe).
  ipropDefLang,
  ipropDefLangFE,
  ipropLevelPicture,  // \levelpicture: the level's picture bullet
  ipropDefLangBidi,   // \adeflang: the document's complex-script language
  ipropMax,
};
static_assert(ipropMax == 166, "167 property targets");

// One row of the control-word table.
struct TRtfSymbol {
  const char* szKeyword;  // lower case; "'", "*", "{", "}", "\\" for the symbols
  int32_t dflt;           // the value of a word written without a number
  bool fPassDflt;         // false: a word without a number gets 0
  TRtfKWD kwd;
  int32_t idx;            // TRtfIPROP, TRtfIDEST, TRtfIPFN or a character code
};

inline constexpr size_t RtfSymbolCount = 286;
// The 257 control words the reader knows, in their fixed order (the order is
// also the lookup index).
extern const std::array<TRtfSymbol, RtfSymbolCount> RtfSymbolTable;
// The row of AWord (compared without regard to case); -1 when unknown.
int32_t RtfFindSymbol(std::string_view AWord);

// ---- Character and paragraph state -----------------------------------------

class TRtfDestColorTable;
class TRtfDestFontTable;

// The character state of a group, over the document's master character record.
class TRtfCHP : public TQELCHPX {
 public:
  TRtfCHP(TQELCHP* ACHP, TRtfDestColorTable* AColorTable, TRtfDestFontTable* AFontTable);
  ~TRtfCHP() override;
  // Empties the property list and frees the active character border.
  void Clear() override;
  // The property list only (the active border is not part of a group's state).
  void AssignState(const TRtfCHP* ASource);
  // True when the word is a character word and was applied.
  bool ApplyKeyword(TRtfIPROP AIprop, int32_t AValue);
  // The active character border, created on first use (\chbrdr).
  TQELDocPropBorder* ActiveBorder();

  std::unique_ptr<TQELDocPropBorder> FCurrBorder;
  TRtfDestColorTable* FColorTable;  // not owned
  TRtfDestFontTable* FFontTable;    // not owned
  // The RTF number of the current font (-1: none chosen); its character set
  // decides how bytes decode. Saved and restored with the group.
  int32_t FFontId = -1;
};

// The paragraph state of a group, over the document's master paragraph record.
class TRtfPAP : public TQELPAPX {
 public:
  TRtfPAP(TQELPAP* APAP, TRtfDestColorTable* AColorTable);
  // Empties the property list; not in a table, nesting level 1.
  void Clear() override;
  // The property list, the in-table flag and the nesting level.
  void AssignState(const TRtfPAP* ASource);
  // True when the word is a paragraph word and was applied.
  bool ApplyKeyword(TRtfIPROP AIprop, int32_t AValue);

  bool FInTable = false;
  int32_t FTblNesting = 1;
  TRtfDestColorTable* FColorTable;  // not owned
};

// ---- Destinations ----------------------------------------------------------

// A group whose text is not document text (or document text of a special
// kind) receives the group's characters, property words and group events.
class TRtfDestination : public TObject {
 public:
  TRtfDestination(TQELReadRTF* AReader, TRtfIDEST AType, TRtfDestination* AParentDest = nullptr);
  ~TRtfDestination() override;
  // True: the destination outlives its group (the reader owns it).
  virtual bool Persistent() const { return false; }
  // True: characters and property words go to the document.
  virtual bool HasDocText() const { return false; }
  virtual void ChangeType(TRtfIDEST ANewType) { FType = ANewType; }
  virtual void BeginDest() { FGroupLevel = 0; }
  virtual void EndDest();
  virtual void ChildEndDest(TRtfDestination* /*AChild*/) {}
  virtual void ParseChar(TRtfRIS& ARis, uint8_t& AByte);
  virtual void BeginGroup() { ++FGroupLevel; }
  virtual void EndGroup() { --FGroupLevel; }
  virtual void ApplyKeyword(TRtfIPROP /*AIprop*/, int32_t /*AValue*/) {}
  virtual void EndComposedValue() {}
  // A data destination takes \bin data; nothing for the others.
  virtual void SetRaw(int64_t /*ASize*/) {}
  // True: a \'00 escape is a byte of the destination's (a list level's
  // text, where it stands for the first level's number).
  virtual bool TakesNul() const { return false; }
  // A \u character inside the destination: collected like a byte's
  // character (data and table destinations have their own rules).
  virtual void AddUnicode(char16_t AChar) { FText.push_back(AChar); }

  TRtfIDEST FType;
  TQELReadRTF* FReader;             // not owned
  TRtfDestination* FParentDest;     // not owned
  int32_t FGroupLevel = 0;
  std::u16string FText;
};

class TRtfDestColorTable : public TRtfDestination {
 public:
  TRtfDestColorTable(TQELReadRTF* AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType) {}
  bool Persistent() const override { return true; }
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void EndComposedValue() override;
  // The colour (0x00RRGGBB) of entry AClIndex; ADefault outside the table.
  uint32_t Color(int32_t AClIndex, uint32_t ADefault) const;
  int32_t Count() const { return int32_t(FColorTable.size()); }

  std::vector<uint32_t> FColorTable;
  uint8_t FR = 0, FG = 0, FB = 0;
};

class TRtfFont : public TObject {
 public:
  std::u16string FName;
  int32_t FId = 0;
  // The code page of the font's \fcharset; 0 when it declares none (or the
  // default set): its text then uses \ansicpg's page.
  int32_t FCodePage = 0;
};

class TRtfDestFontTable : public TRtfDestination {
 public:
  TRtfDestFontTable(TQELReadRTF* AReader, TRtfIDEST AType);
  bool Persistent() const override { return true; }
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void ParseChar(TRtfRIS& ARis, uint8_t& AByte) override;
  void EndGroup() override;
  void EndDest() override;
  // A ";" ends the current entry's name.
  void EndComposedValue() override;
  void AddUnicode(char16_t AChar) override;
  // The font stored under AId, else the default font "Arial".
  const TRtfFont* GetFont(int32_t AId) const;
  int32_t Count() const { return int32_t(FFonts.size()); }

  std::map<int32_t, std::unique_ptr<TRtfFont>> FFonts;
  TRtfFont FDefaultFont;
  TRtfFont* FCurrFont = nullptr;  // not owned

 private:
  bool InName() const;
  void FlushName();
  void EndEntry();
  // The group level the current entry's \f word was read at.
  int32_t FEntryLevel = 1;
  // Name bytes not yet decoded.
  std::string FNameBytes;
};

// Hex or \bin data collected into a memory stream.
class TRtfDestStream : public TRtfDestination {
 public:
  TRtfDestStream(TQELReadRTF* AReader, TRtfIDEST AType);
  ~TRtfDestStream() override;
  void ParseChar(TRtfRIS& ARis, uint8_t& AByte) override;
  void EndDest() override;
  void SetRaw(int64_t ASize) override;
  void AddUnicode(char16_t /*AChar*/) override {}

  uint8_t FCurrByte = 0;
  bool FCurrByteUpper = true;
  bool FIsRaw = false;
  int64_t FRawSize = 0;
  bool FOverLimit = false;  // the data passed the PictureBytes limit: dropped
  std::unique_ptr<TMemoryStream> FStream;
};

class TRtfDestPict : public TRtfDestStream {
 public:
  TRtfDestPict(TQELReadRTF* AReader, TRtfIDEST AType);
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void EndDest() override;
  void Clear();
  void SetPictType(TQELPictureType AType);

  TQELPictureType FPictType{};
  int32_t FExData = -1;
  int32_t FWidth = 0, FHeight = 0;
  double FGoalWidth = 0, FGoalHeight = 0;
  double FScaleX = 1.0, FScaleY = 1.0;
  int32_t FCropLeft = 0, FCropTop = 0, FCropRight = 0, FCropBottom = 0;
  int32_t FTag = 0;
};

class TRtfDestField : public TRtfDestination {
 public:
  TRtfDestField(TQELReadRTF* AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType) {}
  bool HasDocText() const override { return FType == idestFieldResult; }
  void ChangeType(TRtfIDEST ANewType) override;
  void ParseChar(TRtfRIS& ARis, uint8_t& AByte) override;
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void EndDest() override;
  void AddUnicode(char16_t AChar) override;

  bool FInstrDone = false;
  // FTextAdded of the reader where the result began (none yet: the
  // instruction is all the field holds so far).
  uint64_t FResultFrom = 0;
  bool FInResult = false;
};

// A bookmark start or end; its text is the bookmark's name. A start adds
// the bookmark and its start mark to the current paragraph; an end closes
// the range of the start of that name read before (none: nothing).
class TRtfDestBookmark : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void EndDest() override;

  int32_t FColFirst = 0, FColLast = 0;
};

// One stylesheet entry: a style number of one kind and, for paragraph and
// character entries, the properties written in the entry.
class TRtfStyle : public TObject {
 public:
  TRtfStyle(TQELReadRTF* AReader, int32_t AId) : FReader(AReader), FId(AId) {}
  virtual void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) = 0;
  // Finds or makes the document's style named AName and registers it under
  // the entry's number.
  virtual void Save(const std::u16string& AName) = 0;
  void AddStyle(TQELStyle* AStyle);

  TQELReadRTF* FReader;  // not owned
  int32_t FId;
};

class TRtfParaStyle : public TRtfStyle {
 public:
  TRtfParaStyle(TQELReadRTF* AReader, int32_t AId);
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void Save(const std::u16string& AName) override;

  std::unique_ptr<TRtfCHP> FCHPX;
  std::unique_ptr<TRtfPAP> FPAPX;
};

class TRtfCharStyle : public TRtfStyle {
 public:
  TRtfCharStyle(TQELReadRTF* AReader, int32_t AId);
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void Save(const std::u16string& AName) override;

  std::unique_ptr<TRtfCHP> FCHPX;
};

// Table and section entries are recognised and not kept.
class TRtfTableStyle : public TRtfStyle {
 public:
  using TRtfStyle::TRtfStyle;
  void ApplyKeyword(TRtfIPROP /*AIprop*/, int32_t /*AValue*/) override {}
  void Save(const std::u16string& /*AName*/) override {}
};

class TRtfSectStyle : public TRtfStyle {
 public:
  using TRtfStyle::TRtfStyle;
  void ApplyKeyword(TRtfIPROP /*AIprop*/, int32_t /*AValue*/) override {}
  void Save(const std::u16string& /*AName*/) override {}
};

class TRtfDestStylesheet : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  ~TRtfDestStylesheet() override;
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void BeginGroup() override;
  void EndGroup() override;

  std::unique_ptr<TRtfStyle> FCurrStyle;
};

// An annotation start or end (text: the annotation's id) or an annotation's
// body (its text becomes the comment's lines; \atnref names the comment).
class TRtfDestComment : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void ChildEndDest(TRtfDestination* AChild) override;
  void EndDest() override;

  std::u16string FRef;
};

// Old-style list text (\pn): switches bullets on for the target container;
// its content is not read.
class TRftDestListText : public TRtfDestination {
 public:
  TRftDestListText(TQELReadRTF* AReader, TRtfIDEST AType);
};

// One level of an RTF list definition, as read from the list table.
struct TRtfListLevel {
  int32_t Nfc = 0;            // \levelnfc: the number format (255: no number)
  int32_t StartAt = 1;
  int32_t Jc = 0;             // 0 left, 1 centre, 2 right
  std::u16string Text;        // \leveltext after its length; codes 0-8 stand for levels' numbers
  int32_t FontId = -1;        // \f of the level (its bullet's font)
  int32_t Left = 0, First = 0;
  bool HasLeft = false, HasFirst = false;
  int32_t Picture = -1;       // \levelpicture: its picture bullet among the list pictures (-1: none)
};

struct TRtfList {
  int32_t Id = 0;  // \listid
  std::vector<TRtfListLevel> Levels;
};

// The list table (\listtable: definitions and their levels) and the list
// override table (\listoverridetable: the \ls numbers paragraphs use, each
// naming a definition). What they hold goes to the reader.
class TRtfDestListTable : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) override;
  void ParseChar(TRtfRIS& ARis, uint8_t& AByte) override;
  void AddUnicode(char16_t AChar) override;
  void EndGroup() override;
  bool TakesNul() const override { return FTextGroup > 0; }

 private:
  TRtfListLevel* Level();
  // The group level of the \leveltext being read (0: none).
  int32_t FTextGroup = 0;
  // The override being read (the \ls number it gives; -1 for none).
  int32_t FOverrideLs = -1;
  int32_t FOverrideId = 0;
  bool FInOverride = false;
};

// The pictures of picture bullets (\listpicture): each \pict inside it is
// the next one \levelpicture counts from 0.
class TRtfDestListPicture : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void BeginDest() override;
  void EndDest() override;
};

// A string parameter (generator, annotation author, ...): its text goes to
// the reader or to its parent destination when its group ends.
class TRtfDestStringParam : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void EndDest() override;
};

// ---- Group stack -----------------------------------------------------------

// The character and paragraph state a group restores when it ends.
class TRtfGroupState {
 public:
  TRtfGroupState(const TRtfCHP* ACHP, const TRtfPAP* APAP);
  // The state holds exactly what ACHP and APAP hold.
  bool Same(const TRtfCHP* ACHP, const TRtfPAP* APAP) const;

  TRtfCHP FCHP;
  TRtfPAP FPAP;
};

class TRTFStackItem : public TObject {
 public:
  // AState: the state when the group opened; groups opened one inside the
  // other without a change in between share one copy.
  TRTFStackItem(TQELReadRTF* AOwner, TRtfRDS ARDS, TRtfRIS ARIS, std::shared_ptr<const TRtfGroupState> AState);
  ~TRTFStackItem() override;

  TQELReadRTF* FOwner;
  TRtfRDS FRDS;
  TRtfRIS FRIS;
  std::shared_ptr<const TRtfGroupState> FState;
  // The destination opened in this group (owned unless persistent); nil when none.
  TRtfDestination* FDest = nullptr;
  // The destination current when the group opened: current again when it
  // ends (the nearest enclosing group's destination, found without a walk).
  TRtfDestination* FOuterDest = nullptr;
  // The \uc value of the enclosing group, restored when this group ends.
  int32_t FUCValue = 1;
};

class TRTFStack : public TObject {
 public:
  explicit TRTFStack(TQELReadRTF*) {}
  TRTFStackItem* Push(std::unique_ptr<TRTFStackItem> AItem);
  std::unique_ptr<TRTFStackItem> Pop();
  TRTFStackItem* Peek() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  TRTFStackItem* PeekL2() const { return FItems.size() < 2 ? nullptr : FItems[FItems.size() - 2].get(); }
  TRtfIDEST PeekDestTypeL2() const;
  TRtfDestination* CurrDest() const { return FCurrDest; }
  TRtfDestination* FindDest() const;
  void SetTOSDest(TRtfDestination* ADest);
  int32_t Count() const { return int32_t(FItems.size()); }
  const std::vector<std::unique_ptr<TRTFStackItem>>& GetItems() const { return FItems; }
  void SetCurrDest(TRtfDestination* ADest) { FCurrDest = ADest; }

 private:
  TRtfDestination* FCurrDest = nullptr;
  std::vector<std::unique_ptr<TRTFStackItem>> FItems;
};

// ---- Tables ----------------------------------------------------------------

// One row definition and the cell an enclosed table lives in.
class TRtfTableStackItem : public TObject {
 public:
  TRtfTableStackItem();
  ~TRtfTableStackItem() override;
  void Assign(const TRtfTableStackItem* ASource);
  void Clear();
  // The border set of the next cell border word: a new set when the last one
  // already has all four sides.
  TQELDocPropBorders* BorderSet();

  TQELTableCell* FCell = nullptr;  // not owned
  std::vector<int32_t> FCellX;
  std::vector<int32_t> FCellColor;
  TQELDocPropBordersList FBorders;
  double FRowHeight = 0;
};

class TRtfTableStack : public TObject {
 public:
  explicit TRtfTableStack(TRtfDestColorTable* AColorTable);
  ~TRtfTableStack() override;
  void Push(TQELTableCell* ACell);
  void Pop(TQELTable*& ATable, TQELTableRow*& ARow, TQELTableCell*& ACell);
  TRtfTableStackItem* Peek() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  void Clear() { FItems.clear(); }
  void ClearRow() { FCurrItem->Clear(); }
  void ApplyOnRow(TQELTableRow* ARow);
  int32_t Count() const { return int32_t(FItems.size()); }

  TRtfDestColorTable* FColorTable;  // not owned
  std::unique_ptr<TRtfTableStackItem> FCurrItem;

 private:
  std::vector<std::unique_ptr<TRtfTableStackItem>> FItems;
};

// ---- The reader ------------------------------------------------------------

class TQELReadRTF : public TQELImportDoc {
 public:
  explicit TQELReadRTF(TQELLogDocEditor* AEditor);
  ~TQELReadRTF() override;

  void LoadFromFile(const std::u16string& AFilename) override;
  void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) override;
  // The same as LoadFromStream(AStream, nullptr, false).
  void LoadFromStream(TStream& AStream, bool AAppend) override;
  // Reads from the stream's position to its end into AParas, after its
  // existing items; a nil AParas clears the editor and reads into its body.
  // AAppend is not used.
  void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) override;

  // The text of \generator, when the input had one.
  const std::u16string& GetGenerator() const { return FGenerator; }
  // Stylesheet entry AId refers to AStyle from now on.
  void RegisterStyle(int32_t AId, TQELStyle* AStyle) { FStyles[AId] = AStyle; }

  // ---- The scanner (the state its destinations and tables work on)
  // Reads AStream from its position to its end; 0 or an error code.
  int32_t ecRtfParse(TStream& AStream);
  int32_t ecPushRtfState();
  int32_t ecPopRtfState();
  // After the outermost group closed: reads the rest of the input, which is
  // not part of the document, and says how much of it was ignored.
  void ecReadTrailing();
  int32_t ecParseRtfKeyword();
  int32_t ecTranslateKeyword(std::string_view AKeyword, int32_t AParam, bool AParamUsed);
  int32_t ecParseChar(uint8_t AChar);
  void ecPrintChar(char16_t AChar);
  int32_t ecParseSpecialKeyword(TRtfIPFN AIpfn);
  int32_t ecChangeDest(TRtfIDEST AType);
  int32_t ecApplyPropChange(TRtfIPROP AIprop, int32_t AValue);
  // Turns ASEP's page to landscape when \landscape or \lndscpsxn asked for it.
  void TurnPage(TQELSEP* ASEP) const;
  void ecEndGroupAction() {}

  // ---- Document building
  TQELLogPara* GetPara();
  void AddText();
  // Gives AText to the document as text read at this point.
  void AddText(std::u16string_view AText);
  void DoFrame(TRtfIPROP AIprop, int32_t AValue);
  // A table at the end of AParas (or in the current table's last cell).
  int32_t AddTable(TQELLogParas* AParas);
  void CheckCell();
  int32_t CheckTable();

  TQELLogDocEditor* Doc() const { return FDoc; }
  TRtfDestColorTable* ColorTable() const { return FColorTable.get(); }
  TRtfDestFontTable* FontTable() const { return FFontTable.get(); }
  TRTFStack* Stack() const { return FStack.get(); }
  TRtfCHP* CHP() const { return FCHP.get(); }
  TRtfPAP* PAP() const { return FPAP.get(); }
  TQELLogParas* Paras() const { return FParas; }
  int32_t GroupCount() const { return cGroup; }

  TQELCharRunType FCharRunType = acrtText;
  TQELHyperlink* FCurrHyperlink = nullptr;     // the document owns it
  uint64_t FTextAdded = 0;                      // characters AddText gave the document
  TQELSimpleField* FCurrSimpField = nullptr;   // owned by the first run that shows it
  std::unique_ptr<TQELSimpleField> FPendingSimpField;  // made, not yet given to a run
  std::u16string FGenerator;
  // Bookmark starts still open, by name (the marks belong to their runs).
  std::map<std::u16string, TQELCharRunLinked*> FBookmarks;
  // Annotation starts by id, and the comment made last.
  std::map<std::u16string, TQELCharRunLinked*> FComments;
  TQELComment* FLastComment = nullptr;
  // The list table's definitions, and the definition of each \ls number.
  std::vector<TRtfList> FLists;
  std::map<int32_t, int32_t> FListOverrides;
  // The pictures of \listpicture in order (nil where one could not be
  // read), held by the numberings' picture store; inside it while > 0.
  std::vector<TQELPicture*> FListPictures;
  int32_t FInListPicture = 0;
  // The code page the file declares for its text: \ansicpg's, else that of
  // its character set (\mac, \pc, \pca); 0 when it declares none.
  int32_t AnsiCodePage() const { return FCodePage != 0 ? FCodePage : FCharSetPage; }
  // Counts a \' escape or a byte of hex data that was skipped because it
  // is no hex digit (said once at the end of the load, QELRtfWarnBadHex).
  void BadHexSkipped() { ++FBadHexCount; }

 private:
  // \ls and \ilvl of the paragraph being read: its list level when the
  // list table defines it (an old-style file without one: a bullet).
  void ApplyListWord(TRtfIPROP AIprop, int32_t AValue);
  // The document's list for \ls ALs (made on first use); nil when the
  // list table does not define ALs.
  TQELNumberingsList* ListOf(int32_t ALs);
  // The document's own list ADef was written from, when the document held
  // it before this reading, at the place its \listid names, with the levels
  // ADef states; nil otherwise.
  TQELNumberingsList* ListWrittenFrom(const TRtfList& ADef) const;
  struct TByteReader;
  void ResetState();
  // A byte of the input; false at its end.
  bool ReadByte(uint8_t& AByte);
  void UnreadByte();
  // Which record owns the border the border words change: a paragraph
  // side of FPAP, the character state's border, a cell border of the row
  // definition. The owner's list can be replaced (group end, \pard, \plain,
  // a nested table's row), so the selection is re-resolved or dropped then.
  enum class TBorderOwner : uint8_t { None, Para, Char, Cell };
  void SelectBorder(TQELDocPropBorder* ABorder, TBorderOwner AOwner, int32_t AParaId = 0);
  // AOwner's border list was replaced or freed.
  void BorderOwnerChanged(TBorderOwner AOwner);
  // The border the border words change now (nullptr for none).
  TQELDocPropBorder* TargetBorder();
  int32_t ApplyTableWord(TRtfIPROP AIprop, int32_t AValue);
  std::u16string DecodePending();

  std::unique_ptr<TRtfDestColorTable> FColorTable;
  std::unique_ptr<TRtfDestFontTable> FFontTable;
  std::unique_ptr<TRtfCHP> FCHP;
  std::unique_ptr<TRtfPAP> FPAP;
  std::unique_ptr<TRTFStack> FStack;
  std::unique_ptr<TRtfTableStack> FTableStack;
  TQELTable* FCurrTable = nullptr;
  TQELTableRow* FCurrRow = nullptr;
  TQELTableCell* FCurrCell = nullptr;
  TQELLogParas* FParas = nullptr;
  TQELLogPara* FCurrPara = nullptr;
  bool FInheritPara = true;
  TQELDocPropBorder* FCurrBorder = nullptr;
  // The group that selected FCurrBorder: the selection ends with that group.
  int32_t FCurrBorderGroup = 0;
  TBorderOwner FCurrBorderOwner = TBorderOwner::None;
  int32_t FCurrBorderParaId = 0;
  TQELTabStopLeader FTabLeader = atslNone;
  TQELTabStopAlignment FTabAlignment = atsaLeft;
  // RTF style number -> the document's style (filled by the stylesheet).
  std::map<int32_t, TQELStyle*> FStyles;
  // A table error met while building (nesting beyond the limit): the
  // scanner stops with it.
  int32_t FTableError = 0;
  // \landscape (the document's) and \lndscpsxn (the section's, until the
  // next \sectd): the page is turned once both sizes are known.
  int32_t FListLs = 0;
  int32_t FListIlvl = 0;
  std::map<int32_t, TQELNumberingsList*> FListsMade;
  // How many lists the document had before this reading made any (-1: not
  // yet known); only those can be the lists a definition was written from.
  int32_t FListsBefore = -1;
  bool FDocLandscape = false;
  bool FSectLandscape = false;

  // Scanner state.
  TByteReader* FInput = nullptr;  // only during ecRtfParse
  int32_t cGroup = 0;
  TRtfRDS FRDS = rdsNorm;
  TRtfRIS FRIS = risNorm;
  bool fSkipDestIfUnk = false;
  int32_t lParam = 0;
  bool FLastWordHadParam = false;
  // Control words ignored because their number does not fit 32 bits: how
  // many, and the first as it was written (shortened).
  int64_t FNumberRangeCount = 0;
  std::u16string FNumberRangeFirst;
  // \' escapes and bytes of hex data skipped as no hex digits.
  int64_t FBadHexCount = 0;
  // A table nested deeper than RtfTableDepth was read flat (said once).
  bool FTablesFlatSaid = false;
  int64_t cbBin = 0;
  // Pending document text: code units from \u and control symbols, bytes
  // from plain text and \' escapes (decoded with \ansicpg's page on flush).
  std::u16string FText;
  std::string FPendingBytes;
  int32_t FCodePage = 0;
  int32_t FCharSetPage = 0;
  // \ucN: the fallback characters still to drop after a \u, and N itself.
  int32_t FUCValue = 1;
  int32_t FSkipCount = 0;
  char16_t FLastUnicodeChar = 0;
};
