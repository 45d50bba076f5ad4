// The Word 97-2003 binary (.doc) reader.
//
// TQELReadDOC imports the text of a .doc file into a document editor with a
// small set of character properties (bold, underline, colour, size, font)
// and paragraph properties (alignment, indents, spacing, shading, borders).
// It reads the FIB, the font table and the chunk table, reads the text of
// every chunk, cuts it into stretches at carriage returns, binds the
// character and paragraph property pages to the text and applies the sprms
// it knows. Styles, sections, tables, lists, pictures, notes and headers are
// not interpreted. Only the main text becomes body paragraphs: it ends where
// the FIB's main-text character count says, and the other stories after it
// (footnotes, headers and footers, comments, endnotes, text boxes) are not
// read.
//
// Text. Compressed (8-bit) text is Windows-1252. Control characters never
// reach a text run: a carriage return or a cell/row end mark ends a
// paragraph, a tab becomes a tab run, 0x0B a line break, 0x0C a page break,
// 0x0E a column break; of a field (0x13 instruction 0x14 result 0x15) the
// instruction goes and the result stays, and a field without a result
// shows what its instruction draws (an EQ field's phonetic guides,
// enclosed and combined characters: DocFieldDisplay), formatted as the
// instruction's characters it comes from; a non-breaking hyphen (0x1E)
// becomes U+2011, an optional hyphen (0x1F) U+00AD; other C0 characters
// (object and note anchors) are dropped.
//
// Untrusted input. Every offset and length the file gives (FIB, Clx, chunks,
// bin tables, property pages, runs, font table, sprm operands) is checked
// against the stream it points into; anything outside is EQELDocError
// "Invalid DOC file". No count read from the file sizes an allocation beyond
// the stream it describes; a property page named twice is read once. The
// chunks may hold at most DocTextChars characters (EQELLimitError "The text
// is longer than <n> characters"). Fields nested deeper than DocFieldDepth
// are read as plain text, and elements of an EQ field nested deeper than
// DocEqDepth are left out, each said once per load by warning
// QELDocWarnNesting. What a nested field without a result draws is handed
// to the field around it as one piece and never read again, so nested
// fields cost time in proportion to their text. Colour indexes beyond the
// palette and font indexes beyond the font table are ignored. Messages:
//   "Filename is missing", "Can not open file: <name>"
//   "Not a Word 97-2003 document"  (a stream or memory without the compound
//                                   file signature)
//   "Not a Word 97-2003 document: it is a Word 95 document ..." (a Word
//                                   file older than Word 97, naming its
//                                   version: Word for Windows 1.x, Word 2.0,
//                                   Word 6.0, Word 95; DocOlderWordMessage)
//   "File is not a MS Word file"   (first FIB word not 0xA5EC, nor an
//                                   older Word file's)
//   "Document is encrypted."       "Document is complex." (fast-saved)
//   "Invalid DOC file"
//   "Can not find DOCPara for offset %.8X", "Can not find DOCCharRun for offset %.8X"
//   "Text error: ..."              (the property pages do not cover the text,
//                                   or cover more than it; the words after
//                                   the colon say how far they reached)
// and the compound file's own errors for missing streams. The editor's
// update bracket is closed whatever happens; what was added stays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Sets.h"
#include "QEL/formats/QELDOCStream.h"
#include "QEL/formats/QELDOCTypes.h"
#include "QEL/foundation/QELUtils.h"

class TStream;
class TStringList;
class TQELLogDocEditor;
class TQELLogPara;
class TQELCHPX;
class TQELPAPX;
class TQELDocPropBorder;

// The warning of a DOC document read in a simpler form because a nesting
// limit stopped it (fields beyond DocFieldDepth read as plain text, EQ
// elements beyond DocEqDepth left out); the text says which.
inline constexpr int32_t QELDocWarnNesting = 3620;

enum TQELDocParaFlag : uint8_t { adpfSplitted = 0, adpfCompressed };
using TQELDocParaFlags = TSet<TQELDocParaFlag>;
enum TQELDocFkpType : uint8_t { adftChpx = 0, adftPapx };

// One stretch of text read from a character property page.
class TQELDocCharRun {
 public:
  uint32_t FOffs = 0;          // byte offset in "WordDocument" where the run starts
  TQELDocParaFlags FFlags;
  std::u16string FText;
  uint32_t FChpxOffs = 0;      // position of its character property list; 0 = none
  uint32_t GetOffs2() const { return FOffs + uint32_t(FText.size()); }
};

class TQELDocCharRuns {
 public:
  TQELDocCharRun* Add();
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELDocCharRun* GetItems(int32_t AIndex) const { return FItems[size_t(AIndex)].get(); }
  // The run starting at AOffs (binary search on FOffs); nil when none.
  TQELDocCharRun* Find1(uint32_t AOffs) const;
  // The run ending at AOffs (binary search on GetOffs2); nil when none.
  TQELDocCharRun* Find2(uint32_t AOffs) const;
  std::u16string GetText() const;
  void Check() const {}
  // Lines "  %.8d - %.8d", with " [C]" for compressed runs.
  void Dump(TStringList* ALines) const;

 private:
  std::vector<std::unique_ptr<TQELDocCharRun>> FItems;
};

// One stretch of text that becomes one paragraph.
class TQELDocPara {
 public:
  int32_t FIndex = 0;
  TQELLogPara* FPara = nullptr;  // not used
  uint32_t FOffs = 0;            // byte offset of the first character in "WordDocument"
  uint32_t FXLen = 0;            // characters of stream space after the text (gap before the next chunk)
  TQELDocParaFlags FFlags;
  std::u16string FText;
  TQELDocCharRuns FCharRuns;
  uint32_t FPapxOffs = 0;        // position of its paragraph property list; 0 = none
  bool Compressed() const { return FFlags.Contains(adpfCompressed); }
  // FOffs + the byte length of FText.
  uint64_t GetOffs2() const;
};

class TQELDocParas {
 public:
  TQELDocPara* Add();
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELDocPara* GetItems(int32_t AIndex) const { return FItems[size_t(AIndex)].get(); }
  // The paragraph with FOffs <= AOffs < GetOffs2 (binary search); nil when none.
  TQELDocPara* Find(uint32_t AOffs) const;
  // The first non-empty paragraph with FOffs >= AOffs; nil when none.
  TQELDocPara* FindFirstFrom(uint32_t AOffs) const;
  // The run starting exactly at AOffs in the paragraph found for AOffs;
  // raises "Can not find DOCPara for offset %.8X" / "Can not find
  // DOCCharRun for offset %.8X".
  TQELDocCharRun* FindCharRun(uint32_t AOffs, uint32_t AOffs2) const;
  // The texts of all runs of all paragraphs.
  std::u16string GetText() const;
  void Check() const {}
  void Dump(const std::u16string& AFilename) const;

 private:
  std::vector<std::unique_ptr<TQELDocPara>> FItems;
};

// One entry of the font table.
class TQELDocFont {
 public:
  uint8_t Fffid = 0;
  uint16_t FwWeight = 0;
  uint8_t Fchs = 0;
  std::array<uint8_t, 10> Fpanose{};
  std::array<uint8_t, 24> Ffs{};
  std::u16string FxszFfn;
  std::u16string FxszAlt;  // kept empty
};

class TQELDocFonts {
 public:
  // Reads the table at AOffset of AStream, ALength bytes long; an entry or
  // count beyond that raises "Invalid DOC file".
  void Read(uint32_t AOffset, uint32_t ALength, TZoMSWordStream& AStream);
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELDocFont* GetItems(int32_t AIndex) const { return FItems[size_t(AIndex)].get(); }
  // Appends the entry "Arial".
  void AddDefault();
  // Writes the table (the default entry first when empty).
  void Write(TZoMSWordStream& AStream);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TQELDocFont>> FItems;
};

// One paragraph sprm that was met and not applied.
struct TQELDocUnknownSprm {
  std::u16string Name;  // the sprm's name, or its code as four hex digits
  uint16_t Code = 0;
};

class TQELReadDOC {
 public:
  // ADoc is borrowed.
  explicit TQELReadDOC(TQELLogDocEditor* ADoc);
  ~TQELReadDOC();
  TQELReadDOC(const TQELReadDOC&) = delete;
  TQELReadDOC& operator=(const TQELReadDOC&) = delete;

  // Replaces the editor's body with the file's text. The file's streams
  // stay open (for ReadFc) until the next load or the reader's end.
  void LoadFromFile(const std::u16string& AFilename);
  // The same from the bytes of AStream (from its position to its end).
  void LoadFromStream(TStream& AStream);
  // The same from memory (the fuzz target's road).
  void LoadFromMemory(const void* AData, size_t ASize);

  // Writes the raw text read (all chunks) as UTF-16 code units.
  void DEBUG_SaveRawTextToFile(const std::u16string& AFilename) const;
  // The text of the chunk that holds the byte range AFc1..AFc2; empty when none.
  std::u16string FindText(uint32_t AFc1, uint32_t AFc2) const;
  // ACount characters at fc of "WordDocument" (compressed when bit 30 of
  // AFc is set; the offset is then halved).
  std::u16string ReadFc(uint32_t AFc, int32_t ACount);

  // What the last load found.
  const TQELDocFIB& FIB() const { return FFIB; }
  const std::vector<TQELTextChunk>& TextChunks() const { return FTextChunks; }
  const std::u16string& Text() const { return FText; }
  const TQELDocParas& Paras() const { return *FParas; }
  const TQELDocFonts& Fonts() const { return *FFonts; }
  const std::vector<TQELDocUnknownSprm>& UnknownSprms() const { return FUnknownSprm; }
  // The field instruction characters read for what their fields show: each
  // character once, what a nested field drew counting as one.
  int64_t FieldCharsRead() const { return FFieldCharsRead; }

 private:
  void Load();
  void ReadFIB();
  void ReadChunkTable();
  // Drops the chunks (and the part of a chunk) past the main text.
  void ClipToMainText();
  void ReadText();
  void BuildParas();
  void ReadChpxPages();
  void ReadPapxPages();
  // The page numbers of a bin table.
  std::vector<uint32_t> ReadBinTable(uint32_t AFc, uint32_t ALcb);
  void BuildDocument();
  void ApplyCharSprms(std::span<const uint8_t> AData, TQELCHPX* ACHPX);
  void ApplyParaSprms(std::span<const uint8_t> AData, TQELLogPara* APara);
  void AddUnknownSprm(uint16_t ACode);
  void DoBorder(TQELDocPropBorder* ABorder, std::span<const uint8_t> AOperand);
  // The bytes of a property list of the character page at AOffs.
  std::span<const uint8_t> ChpxBytes(uint32_t AOffs) const;
  std::span<const uint8_t> PapxBytes(uint32_t AOffs) const;

  TQELLogDocEditor* FDoc;
  TQELDocFIB FFIB;
  std::vector<TQELTextChunk> FTextChunks;
  std::u16string FText;
  std::unique_ptr<TZoMSWordStreams> FStreams;
  std::unique_ptr<TQELDocParas> FParas;
  std::unique_ptr<TQELDocFonts> FFonts;
  std::vector<TQELDocUnknownSprm> FUnknownSprm;
  std::vector<bool> FUnknownSprmSeen;  // by code: already in FUnknownSprm
  int64_t FFieldCharsRead = 0;
  // Where the pictures the text places are (their offsets in the Data
  // stream): this reader does not read them, and names each in a warning.
  std::set<uint32_t> FPictureLocations;
};

// Decoding helpers the reader uses, open for tests.
// A colour stored as 0x00BBGGRR; a high byte 0xFF (automatic) gives 0xFF000000.
uint32_t DocColorToRGB(uint32_t AValue);
// The border style of the format's border type byte.
TST_Border DocBorderStyle(uint8_t ABrcType);

// One character a field shows, and the position in the field's
// instruction it comes from (whose formatting it takes).
struct TDocFieldChar {
  char16_t Char = 0;
  uint32_t Source = 0;
};
// What a field that has no result shows, read from its instruction. An EQ
// field draws its text from the instruction: the characters it draws, in
// reading order (the base text of a phonetic guide, without the guide;
// every character of enclosed and combined characters; an array's cells
// apart; brackets, "/" of a fraction, the radical and integral signs);
// its formatting switches (\* jc2, \* "Font:...", \* hps10) draw nothing.
// Any other field shows nothing without a result.
std::vector<TDocFieldChar> DocFieldDisplay(std::u16string_view AInstruction);
// The same, and whether the instruction nested its elements and brackets
// deeper than the DocEqDepth limit (the deeper text is then left out).
// AOpaque, ascending, are positions of AInstruction that each stand for
// what a nested field drew: such a character is drawn where it stands,
// as one, and is never read as part of the instruction's syntax.
// The character that stands in a field's instruction for what a nested
// field drew there.
inline constexpr char16_t DocDrawnMark = u'\uFFFC';
struct TDocFieldShown {
  std::vector<TDocFieldChar> Chars;
  bool TooDeep = false;
};
TDocFieldShown DocFieldShow(std::u16string_view AInstruction, std::span<const uint32_t> AOpaque = {});
// The same as text.
std::u16string DocFieldDisplayText(std::u16string_view AInstruction);
