// The RTF writer: a document editor, or a copy of one selection of it, as
// one complete RTF document. Two passes: the fonts, colours and styles the
// content uses are collected first, then header, tables and body are
// written. The output is 8-bit text without line breaks; every text the
// document supplies (runs, font, style and bookmark names, field
// instructions, hyperlink addresses) is escaped, characters beyond ASCII as
// \uN with a zero fallback character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Types.h"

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
class TQELGraphicObj;
class TQELGraphicPicture;
class TQELDocPropBorder;
class TQELPAPX;
class TQELCHPX;
class TQELParaFrame;
class TQELStyle;
class TStream;

// Points to EMU: Round(x × 12700).
int64_t EMU(double x);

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
  // Text escaping: \ { } escaped, ASCII as is, every other UTF-16 code unit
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
  void WStream(TStream& S);
  void WStrUC(std::u16string_view S);

  // ---- Frame (document header, tables, lists, headers and footers)
  void DoMainDocument(TQELLogParas* AParas);
  void CollectParas(TQELLogParas* AParas, int32_t ADepth);
  void CollectTable(TQELTable* ATable, int32_t ADepth);
  void CollectPAPX(const TQELPAPX* APAPX);
  void CollectCHPX(const TQELCHPX* ACHPX);
  void CollectBorder(const TQELDocPropBorder* ABorder);
  void AddFont(const std::u16string& AName);
  void AddColor(uint32_t AColor);
  int32_t FontIndex(const std::u16string& AName) const;
  int32_t ColorIndex(uint32_t AColor) const;
  int32_t StyleIndex(const TQELStyle* AStyle) const;
  void DoFontTable();
  void DoColorTable();
  void DoStyleSheet();
  void DoNumberings();
  void DoHeadersFooters();

  // ---- Body
  void DoParas(TQELLogParas* AParas, bool AInTable);
  void DoPara(TQELLogPara* APara);
  void DoPAPX(TQELLogPara* APara);
  void DoBorder(std::string_view AName, const TQELDocPropBorder* ABorder);
  void DoFrame(const TQELParaFrame* AFrame);
  void DoCHPX(const TQELPAPX* APAPX, const TQELCHPX* ACHPX);
  void DoCharRun(TQELLogPara* APara, TQELCharRun* ARun);
  // Writes the field of ARun and of the simple-field runs sharing it that
  // directly follow; answers the index of the last run taken.
  int32_t DoSimpleField(TQELLogPara* APara, int32_t AIndex);
  void DoPicture(TQELCharRunPicture* ARun);
  void DoPicture(TQELGraphicPicture* AGraphic);
  void DoGraphic(TQELGraphicObj* AGraphic);
  void DoTable(TQELTable* ATable);
  void DoTableRow(TQELTable* ATable, int32_t ARow);
  void DoCellDefs(TQELTable* ATable, int32_t ARow);
  void DoCellBorder(const TQELTAPX* ATableProps, const TQELTableCellProps* ACellProps, int32_t ASide);

  TQELLogDocEditor* FDoc;  // not owned
  TStream* FStream = nullptr;
  std::string FBuffer;  // output collected and flushed in large pieces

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
  // Table nesting while writing (1 = a cell of a top-level table).
  int32_t FTableLevel = 0;
};
