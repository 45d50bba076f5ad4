// The RTF writer: a document editor, or a copy of one selection of it, as
// one complete RTF document. The header's font and colour tables number
// what the content uses in the order of first use; the body is written in
// the same walk over the content that collects it (each paragraph or table
// collected just before it is written, while its data is still in the
// processor's caches), kept in memory, and follows the header, tables and
// headers and footers written after the walk. A reference the walk cannot
// number yet (a font or colour first collected later, from headers, styles
// or lists) is left as a gap filled in when the body is copied out: the
// output is the same as if everything were collected first.
//
// The output is 8-bit text without line breaks; every text the document
// supplies (runs, font, style and bookmark names, field instructions,
// hyperlink addresses) is escaped, characters beyond ASCII as \uN with a
// zero fallback character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Types.h"

class TQELLinkTargets;
class TQELLogDocEditor;
class TQELLogSelection;
class TQELLogParas;
class TQELLogPara;
class TQELTable;
class TQELTableRow;
class TQELTableCellProps;
class TQELTAPX;
class TQELCharRun;
class TQELCharRunPicture;
class TQELNumbering;
class TQELGraphicObj;
class TQELGraphicPicture;
class TQELPicture;
class TQELDocPropBorder;
class TQELPAPX;
class TQELCHPX;
class TQELParaFrame;
class TQELCharRunLinked;
class TQELStyle;
class TQELCHP;
class TStream;

// A reference left open in the body during the walk: at byte Pos of the
// body, a font reference, a colour reference with its word, or a shading.
struct TQELRtfGap {
  enum TKind : uint8_t { gkFont, gkColor, gkShading };
  uint64_t Pos = 0;
  TKind Kind = gkFont;
  std::string_view Word;  // a literal: "cf", "ulc", "brdrcf"
  uint32_t Color = 0;
  std::u16string Font;
};

// Points to EMU: Round(x × 12700).
int64_t EMU(double x);

// The RTF number format (\levelnfc) of a WordprocessingML number format
// (its position in that standard's list, TQELNumberingStyleExType); the
// codes agree up to the Chinese formats and part ways after them. 0
// (decimal) for a value out of that list.
int32_t QELRtfLevelNfc(int32_t AFormat);
// The WordprocessingML number format of an RTF \levelnfc code; -1 for a
// code no format has.
int32_t QELRtfFormatOfNfc(int32_t ANfc);
// The \levelnfc written for a list level.
int32_t QELRtfLevelNfcOf(const TQELNumbering* ALevel);
// The \leveljc written for a list level: 0 left, 1 centred, 2 right.
int32_t QELRtfLevelJcOf(const TQELNumbering* ALevel);
// The picture of a list level written as a picture bullet; nil for any
// other level.
const TQELPicture* QELRtfLevelPicture(const TQELNumbering* ALevel);
// The \listid written for the document's list at position N (0-based) is
// this base plus N: a reader of the same document finds the list by it.
inline constexpr int32_t QELRtfListIdBase = 1000;

class TQELWriteRTF : public TObject {
 public:
  // ADoc (not owned) must outlive the writer.
  explicit TQELWriteRTF(TQELLogDocEditor* ADoc);
  ~TQELWriteRTF() override;
  TQELWriteRTF(const TQELWriteRTF&) = delete;
  TQELWriteRTF& operator=(const TQELWriteRTF&) = delete;

  // Creates (replaces) the file AFilename and writes into it as SaveToStream.
  void SaveToFile(const std::u16string& AFilename, TQELLogSelection* ASelection);
  // The whole body (ASelection nil) or a copy of the selected content, as
  // one complete RTF document, from the stream's current position.
  void SaveToStream(TStream& AStream, TQELLogSelection* ASelection);

  // ---- Output primitives (public so that tests can pin the escaping)
  // Text escaping: \ { } escaped, ASCII as is, the non-breaking hyphen
  // U+2011 as \_ and the optional hyphen U+00AD as \-, every other UTF-16 code unit
  // as \u + signed 16-bit decimal + a blank + one fallback character (as \uc1
  // of the header promises): the unit's Windows-1252 byte as \'hh (the
  // header declares \ansicpg1252), or "?" when that page lacks it. Readers
  // that ignore \u (unrtf's text mode) then still keep accented Latin text.
  static std::string EscapeUC(std::u16string_view S);
  // A field argument in double quotes: " and \ escaped with a backslash
  // (field syntax), then the RTF escaping of EscapeUC.
  static std::string QuoteFieldArg(std::u16string_view S);

 private:
  // ---- Primitives (no primitive writes a line break)
  void WStr(std::string_view S);
  // Hands the collected output on: to the body's pieces during the walk,
  // else to the stream.
  void FlushBuffer();
  void WStrCR(std::string_view S) { WStr(S); }
  void WCR() {}
  void WProp(std::string_view AName);
  void WProp(std::string_view AName, int64_t AValue);
  void WProp(std::string_view AName, std::string_view AText);
  void WPropIfGreater(std::string_view AName, int64_t A, int64_t B);
  void WPropTwips(std::string_view AName, double AValue);
  void WPropTwipsNZ(std::string_view AName, double AValue);
  void WPropPt(std::string_view AName, double AValue);
  void WBeginGroup();
  void WBeginGroup(std::string_view AName);
  void WBeginGroup(std::string_view AName, int64_t AValue);
  void WBeginGroup(std::string_view AName, std::string_view AText);
  void WEndGroup(int32_t ACount = 1);
  void WShpProp(std::string_view AName, std::string_view AValue);
  void WShpProp(std::string_view AName, int64_t AValue);
  void WShpPropNZ(std::string_view AName, int64_t AValue);
  void WBeginShpProp(std::string_view AName, std::string_view AValue);
  void WBeginField(std::string_view AInstruction, std::string_view AArgument);
  void WChar(char C);
  // ABytes as hexadecimal digits.
  void WHex(std::string_view ABytes);
  void WStrUC(std::u16string_view S);
  // References into the font and colour tables: "\fN", "\<word>N" (0 for
  // a font or colour the tables lack) and "\cbpatN" (nothing when the
  // colour is not in the table). During the body walk a reference not yet
  // numbered becomes a gap (TQELRtfGap), filled in by WriteBody.
  void WFontRef(const std::u16string& AName);
  void WColorRef(std::string_view AWord, uint32_t AColor);
  void WShadingRef(uint32_t AColor);
  // The text of a gap with the finished tables.
  void WGap(const TQELRtfGap& AGap);
  // The body's pieces with their gaps filled, to the stream.
  void WriteBody();

  // ---- Frame (document header, tables, lists, headers and footers)
  void DoMainDocument(TQELLogParas* AParas);
  void CollectParas(TQELLogParas* AParas, int32_t ADepth);
  void CollectPara(TQELLogPara* APara, TQELCHP* AMaster);
  void CollectTable(TQELTable* ATable, int32_t ADepth);
  void CollectPAPX(const TQELPAPX* APAPX);
  void CollectCHPX(const TQELCHPX* ACHPX);
  void CollectBorder(const TQELDocPropBorder* ABorder);
  void AddFont(const std::u16string& AName);
  void AddColor(uint32_t AColor);
  int32_t StyleIndex(const TQELStyle* AStyle) const;
  void DoFontTable();
  void DoColorTable();
  void DoStyleSheet();
  void DoNumberings();
  void DoHeadersFooters();

  // ---- Body
  // ACollect: each item is collected just before it is written (the body
  // walk; a table with all its cells).
  void DoParas(TQELLogParas* AParas, bool AInTable, bool ACollect = false);
  void DoPara(TQELLogPara* APara);
  void DoPAPX(TQELLogPara* APara);
  void DoBorder(std::string_view AName, const TQELDocPropBorder* ABorder);
  void DoFrame(const TQELParaFrame* AFrame);
  void DoCHPX(const TQELPAPX* APAPX, const TQELCHPX* ACHPX);
  // Ends a superscript run's \super with \nosupersub: other readers
  // (LibreOffice) hold superscript text back until it ends, and take text
  // still held at a footnote for the note's own mark, or move it past the
  // next field.
  void EndSuper();
  void DoCharRun(TQELLogPara* APara, TQELCharRun* ARun);
  // Writes the field of run AIndex and of the simple-field runs sharing it
  // that directly follow (indexes of the logical order AOrder, the
  // paragraph's LogicalRunOrder, or of the stored order when it is empty);
  // answers the index of the last run taken.
  int32_t DoSimpleField(TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder);
  // A complex field written as a field group while the paragraph is
  // written: its marks (begin, separator, end) open and close the group.
  struct TRtfOpenField {
    TQELCharRunLinked* First;  // the field's begin
    bool ResultOpen;           // its result group is open
  };
  void DoComplexMark(TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder, TQELCharRunLinked* AMark,
                     std::vector<TRtfOpenField>& AOpen);
  // A picture RTF cannot hold (bytes of no kind it names, no bitmap to
  // make a PNG of) writes nothing; PictureLeftOut says so once per picture
  // (warning 3660).
  void DoPicture(TQELCharRunPicture* ARun);
  void DoPicture(TQELGraphicPicture* AGraphic);
  void PictureLeftOut(const void* APicture, const std::u16string& AName);
  void DoGraphic(TQELGraphicObj* AGraphic);
  void DoTable(TQELTable* ATable);
  void DoTableRow(TQELTable* ATable, int32_t ARow);
  void DoCellDefs(TQELTable* ATable, int32_t ARow);
  void DoCellBorder(const TQELTAPX* ATableProps, const TQELTableCellProps* ACellProps, int32_t ASide);

  TQELLogDocEditor* FDoc;  // not owned
  TStream* FStream = nullptr;
  std::vector<const void*> FPicturesLeftOut;  // each said once
  std::unique_ptr<TQELLinkTargets> FLinkTargets;  // for one save
  std::string FBuffer;  // output collected and flushed in large pieces
  // The body walk: its output in pieces (FBuffer holds the rest), their
  // total size, and the gaps in order of position.
  bool FInBody = false;
  std::vector<std::string> FBody;
  uint64_t FBodyBytes = 0;
  std::vector<TQELRtfGap> FGaps;
  // The last font added or looked up and its number (runs mostly share one
  // font; a number once given never changes).
  std::u16string FLastFont;
  int32_t FLastFontIndex = -1;

  // Font names in order of first use; a font's number is its position.
  std::vector<std::u16string> FFontTable;
  std::unordered_map<std::u16string, int32_t> FFontIndex;
  // Colours 0x00RRGGBB; index = position + 1 (0 is the automatic entry).
  std::vector<uint32_t> FColorTable;
  std::unordered_map<uint32_t, int32_t> FColorIndex;
  // The document's styles in sheet order; a style's number is its position.
  std::vector<TQELStyle*> FStyles;
  std::unordered_map<const TQELStyle*, int32_t> FStyleIndex;
  bool FHasNumbering = false;
  // The document's languages as run words (\\lang, \\langfe), written
  // after each run's \\plain; empty when it names none.
  std::string FRunLang;
  // Table nesting while writing (1 = a cell of a top-level table).
  int32_t FTableLevel = 0;
  // \super was written for the run being written: the run ends it with
  // \nosupersub (EndSuper).
  bool FSuperOn = false;
};
