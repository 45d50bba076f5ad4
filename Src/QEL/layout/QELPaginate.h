// Line breaking: one paragraph into its laid-out rows.
//
// TQELPaginator turns a paragraph (TQELLogPara) into its rows (TQELPhyRow,
// owned by the paragraph's row list) for a layout width in device pixels.
// It measures every piece of text on a TQELGDI in the run's own font and
// breaks greedily, word by word. Four classes work together:
//   - TQELPaginator drives the paragraph's runs;
//   - TQELWordData scans and measures the next word of a run;
//   - TQELRowPaginateStack (a TQELWordData) builds the rows;
//   - TQELFloatSizes keeps the horizontal exclusions (indents and graphics
//     wrapped beside the paragraph) that narrow each row.
// Widths and heights are pixels; document properties are points converted
// with the device's resolution.
//
// What is promised beyond a plain greedy breaker:
//   - a row always advances: a character wider than the whole row is
//     placed, one per row at least;
//   - a long word is cut by measuring it forward, only as far as one row
//     reaches, and a run's text is consumed by position, so a word of a
//     million characters costs time in proportion to its length;
//   - rows are reused by index, so a row whose first position does not
//     move keeps its identity (and is not marked dirty).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"

class TQELGDI;
class TQELLogPara;
class TQELCharRun;
class TQELCharRunTab;
class TQELCharRunSimpleField;
class TQELCHP;
class TQELPAP;
class TQELPAPX;
class TQELStyle;
class TQELPhyRow;
class TQELParaData;
class TQELFontDataDoc;
class TQELTabStop;
class TQELGraphicPicture;
class TQELNumbering;

// Device pixels from a value that may come from a document: rounded half to
// even, NaN as 0 and clamped to +-2^30, so that no later step overflows and
// layout never raises on document content.
inline int32_t QELPixRound(double AValue)
{
  constexpr double kLimit = 1073741824.0;
  if (std::isnan(AValue)) return 0;
  return int32_t(std::nearbyint(AValue < -kLimit ? -kLimit : AValue > kLimit ? kLimit : AValue));
}

// One horizontal exclusion of the rows: an indent or a wrapped graphic.
class TQELFloatSize : public TObject {
 public:
  double FWidth = 0;       // pixels
  double FHeight = 0;      // pixels it lasts, from the row it starts on
  double FCurrHeight = 0;  // pixels still to go
  bool FAlignRight = false;
};

// The exclusions for the current row.
class TQELFloatSizes : public TObjectList<TQELFloatSize> {
 public:
  TQELFloatSizes() : TObjectList<TQELFloatSize>(true) {}

  using TObjectList<TQELFloatSize>::Add;
  // A left (or right) exclusion of AWidth x AHeight pixels.
  TQELFloatSize* Add(int32_t AWidth, int32_t AHeight, bool AAlignRigth);
  // Indents to exclusions: a non-zero left (right) indent a left (right)
  // exclusion for every row, a non-zero first-line indent a left exclusion
  // of first-line plus left indent for the first row only.
  void AddApply();
  // The indents of APAPX (after those of its paragraph style and the styles
  // it is based on, unless AIsCell); right to left swaps left and right.
  void Apply(const TQELPAPX* APAPX, bool AIsCell);
  // No exclusion, indents 0.
  void Clear();
  // Every exclusion lasts AHeight pixels less; those used up are removed.
  void Dec(double AHeight);
  TQELFloatSize* GetItems(int32_t Index) const { return TObjectList<TQELFloatSize>::GetItems(Index); }
  // Widest left plus widest right exclusion.
  double GetWidth() const;
  // Widest left exclusion.
  double GetXOffset() const;
  // The width a row may take: never less than 20 pixels.
  double PaginateWidth() const;
  // FGraphicWidth := GetWidth.
  void SetGraphicWidth();

  TQELGDI* FGDI = nullptr;  // borrowed
  double FPaperWidth = 0;   // the layout width, pixels
  double FGraphicWidth = 0;
  bool FRTL = false;
  double FIndentLeft = 0, FIndentRight = 0, FIndentFirstLine = 0, FIndentHanging = 0;  // points

 private:
  void ApplyStyle(const TQELStyle* AStyle, int32_t ADepth);
  void ApplyIndents(const TQELPAPX* APAPX);
};

// Moves the word data on to the run at CRIndex (both in-out).
using TQELWordDataNewCharRunEvent = std::function<void(int32_t& CRIndex, TQELCharRun*& CR)>;

// The word being taken from a run: where it starts and ends, its leading
// spaces, the word proper and its trailing spaces, each counted and measured.
class TQELWordData : public TObject {
 public:
  explicit TQELWordData(TQELFontDataDoc* AFontData);
  ~TQELWordData() override;
  TQELWordData(const TQELWordData&) = delete;
  TQELWordData& operator=(const TQELWordData&) = delete;

  // An empty word starting and ending at ACRPos.
  void Clear(int32_t ACRPos);
  // Takes the next word of the run CR from ASource, starting at ASourcePos
  // (which moves past the word). True when there was text left; an empty
  // run measures an empty word once and answers False.
  bool NextWord(TQELCharRun*& CR, const std::u16string& ASource, size_t& ASourcePos, int32_t& CRIndex);
  // Width in the current font, trailing U+000B, U+0000 and optional hyphens
  // left out (an optional hyphen takes room only where a row ends at it);
  // 0 for hidden text.
  double TextWidth(const std::u16string& AText);
  int32_t TotCharCount() const { return FLeadingSpaceCount + FCharCount + FTrailingSpaceCount; }
  double TotWidth() const { return FLeadingSpaceWidth + FWidth + FTrailingSpaceWidth; }
  double WidthBeginning() const { return FLeadingSpaceWidth + FWidth; }
  double WidthEnd() const { return FWidth + FTrailingSpaceWidth; }
  static bool CharIsSpaceLeading(char16_t C) { return C == u' '; }
  static bool CharIsSpaceTrailing(char16_t C) { return C == u' '; }
  // Another font is selected: the widths of the font it names are looked up
  // (or begun) at the next measuring.
  void FontChanged() { FWidths = nullptr; }
  // Forgets every width measured (a new pagination measures afresh; so
  // does another device, or the same at another resolution).
  void ForgetWidths();
  // The sum of the advances of the characters AFrom..ATo - 1 of AText in the
  // current font, each measured once (kerning between them left out).
  double CharsWidth(const std::u16string& AText, size_t AFrom, size_t ATo);

  TQELLogPara* FPara = nullptr;         // borrowed
  TQELGDI* FGDI = nullptr;              // borrowed
  TQELFontDataDoc* FFontData;           // borrowed from the paginator
  bool FSmallCaps = false;              // the run is measured in small capitals
  bool FHidden = false;                 // the run is hidden text: it takes no room
  bool FHasFootnote = false;
  std::unique_ptr<TQELFloatSizes> FFloatSize;
  double FRowWidth = 0;
  TQELCharRun* FCR1 = nullptr;          // not owned
  TQELCharRun* FCR2 = nullptr;          // not owned
  int32_t FCRPos1 = 1, FCRPos2 = 1;
  int32_t FLeadingSpaceCount = 0;
  double FLeadingSpaceWidth = 0;
  int32_t FCharCount = 0;
  double FWidth = 0;
  double FWidthAfterTab = 0;
  int32_t FTrailingSpaceCount = 0;
  double FTrailingSpaceWidth = 0;
  bool FCollectBreakChars = false;
  TQELWordDataNewCharRunEvent FNewCharRunEvent;
  const TQELTabStop* FTabStop = nullptr;  // not owned
  int32_t FTabCount = 0;
  // The first and last character of the word proper (0 when it has none),
  // and whether it was cut for being wider than the row.
  char16_t FFirstChar = 0, FLastChar = 0;
  bool FWasCut = false;

 protected:
  // The index of the row being built (the row stack answers it).
  virtual int32_t CurrentRowIndex() const { return 0; }

 private:
  // A word measured in one font: the sum of its characters' single
  // advances (which decides where a word wider than a row is cut) and its
  // whole width.
  struct TWordWidth {
    double CharSum = 0;
    double Width = 0;
  };
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view AText) const { return std::hash<std::u16string_view>{}(AText); }
  };
  // What one font measured: each character, each word and each run of up
  // to kSpaceRuns spaces is measured once while the pagination lasts.
  static constexpr size_t kSpaceRuns = 8;
  // Words longer than this are measured each time; at most kWordsKept
  // words, and as many characters, are kept over all fonts (a few MiB).
  static constexpr size_t kWordsLookedUp = 48;
  static constexpr size_t kWordsKept = 32768;
  struct TFontWidths {
    std::u16string Name;
    double Size = 0;
    bool Bold = false, Italic = false, StrikeOut = false, SmallCaps = false;
    std::unordered_map<uint32_t, double> Chars;
    std::unordered_map<std::u16string, TWordWidth, TTextHash, std::equal_to<>> Words;
    std::array<double, kSpaceRuns> Spaces{};  // n spaces at [n - 1]; < 0 until measured
  };
  // The widths of the font FFontData names (in FSmallCaps), found or begun.
  TFontWidths& Widths();
  // The width of ACount spaces in the current font.
  double SpacesWidth(int32_t ACount);
  // The advance of the character (or surrogate pair) at APos of AText.
  double CharWidth(const std::u16string& AText, size_t APos, size_t ALen);
  // Scans and measures the word proper from APos; answers its length.
  size_t TakeWord(TQELCharRun* CR, const std::u16string& AText, size_t APos);
  void MeasureByKind(TQELCharRun* CR, std::u16string_view AWord, bool AWasCut);

  std::vector<std::unique_ptr<TFontWidths>> FFontWidths;
  TFontWidths* FWidths = nullptr;  // the current font's, nil after FontChanged
  const TQELGDI* FWidthsGDI = nullptr;  // the device they were measured on
  int32_t FWidthsPpiX = 0, FWidthsPpiY = 0;  // at this resolution
  size_t FWordsKept = 0, FCharsKept = 0;  // in all of FFontWidths
};

// The height a laid-out row takes in pixels: under the multiple rules its
// line height times the paragraph's factor (a row whose graphic reaches
// above the line takes its own height); under "exactly" the stated height
// (the factor counts lines of 12 points, as the readers store it), under
// "at least" the larger of that and the row's own height. APixPerPt
// converts points to the device's pixels.
double QELRowAdvance(const TQELPhyRow* ARow, const TQELParaData* AData, double APixPerPt);

// A page break, or a column break (pages have one column, so a column
// break begins the next page too).
bool QELIsPageBreakRun(const TQELCharRun* CR);

// What a bullet level shows of its level text: a bullet counts nothing, so
// the number places its text may hold ("%1" to "%9") show nothing; a text
// left without a visible character shows a plain bullet.
std::u16string QELBulletLabel(const std::u16string& ALevelText);
// The picture a picture-bullet level shows; nil when the level has none or
// its picture has no pixels to draw (a plain bullet then stands in).
TQELGraphicPicture* QELBulletPicture(const TQELNumbering* ALevel);
// That picture sized for text of ATextSize points (the level's own graphic
// is sized); nil when there is none to draw.
TQELGraphicPicture* QELSizeBulletPicture(const TQELNumbering* ALevel, double ATextSize);

// The row being built.
class TQELRowPaginateStack : public TQELWordData {
 public:
  explicit TQELRowPaginateStack(TQELFontDataDoc* AFontData);

  // Starts a paragraph: exclusions from indents and wrapped graphics, no
  // row yet, position 1.
  void Clear(TQELLogPara* Para);
  // The next row (the paragraph's row at that index reused, else added),
  // starting at CR, CRPos.
  void BeginRow(TQELCharRun* CR, int32_t CRPos, bool ANewPara);
  // Places the current word.
  void Push();
  // The row's end, metrics and width as far as they are known.
  void UpdateRow(TQELCharRun* CR, int32_t CRPos);
  // Closes the row: trailing spaces, x offset, justification, exclusions.
  void EndRow();
  void EndRow(TQELCharRun* CR, int32_t CRPos);
  // Ends the row at a pending line break and starts the next at the word;
  // a row ended by a page break is marked so (GetIsPageBreak).
  void EndLineBreak();
  // Nothing.
  void NewCharRun() {}
  // Deletes the paragraph's rows after the last one built.
  void Cleanup();

  TQELPhyRow* FRow = nullptr;  // not owned
  int32_t FRowIndex = -1;
  int32_t FLogPos = 1;
  int32_t FDeltaChars = 0;
  double FMaxAscent = 0, FMaxDescent = 0, FMaxLineSpacing = 0;
  double FLastTrailingWidth = 0;
  bool FKeepTrailingSpaces = false;
  bool FNextIsLineBreak = false;
  // The pending break is a page (or column) break: the row it ends is the
  // last of its page, and at the paragraph's end no empty row follows it.
  bool FNextIsPageBreak = false;
  int32_t FPixGrWidthL = 0, FPixGrHeightL = 0, FPixGrWidthR = 0, FPixGrHeightR = 0;
  // The width of the "-" a row shows when it ends after the last piece
  // placed: that piece ended at an optional hyphen (0 otherwise).
  double FEndHyphenWidth = 0;

 protected:
  int32_t CurrentRowIndex() const override { return FRowIndex; }

 private:
  // Something (characters or width) was placed on the current row.
  bool RowHasContent() const;
  void AddWord();
  // Where the word the current piece belongs to began: a word runs on over
  // run boundaries (a bold letter, a comma after a link) until a space or a
  // place a line may break, and moves to the next row as a whole.
  struct TWordStart {
    int32_t Row = -1;
    TQELCharRun* PrevCR2 = nullptr;  // not owned: the row's end before the word
    int32_t PrevCRPos2 = 0;
    double RowWidth = 0, LastTrailingWidth = 0, LeadWidth = 0;
    TQELCharRun* CR = nullptr;  // not owned: the word's first piece
    int32_t CRPos = 1, Lead = 0, LogPos = 1;
    double EndHyphenWidth = 0;
  };
  // The current piece continues the word of the piece before it.
  bool ContinuesWord() const;
  // The width of the "-" the current piece shows when a row ends after it
  // (it ends at an optional hyphen), else 0.
  double PieceHyphenWidth() const;
  // Moves the word begun at FWordStart, when it does not open its row, to
  // a new row; answers whether it did.
  bool MoveWordToNewRow();
  void NotePiece();
  TWordStart FWordStart;
  bool FWordOpen = false;     // the last piece may go on in the next one
  char16_t FWordLast = 0;     // the last character of that piece
  bool FLineBreakEnded = false;  // the last row was closed by a line break
};

// The paragraph line breaker. Reused for every paragraph of a document.
class TQELPaginator : public TObject {
 public:
  TQELPaginator(TQELCHP* AMasterCHP, TQELPAP* AMasterPAP);
  ~TQELPaginator() override;
  TQELPaginator(const TQELPaginator&) = delete;
  TQELPaginator& operator=(const TQELPaginator&) = delete;

  // Lays APara out into its rows for the layout width APaperWidth (pixels).
  // A paragraph without runs gets no rows.
  void Paginate(TQELGDI* AGDI, TQELLogPara* APara, double APaperWidth);
  // Widths are remembered per font from one paragraph to the next; a new
  // pagination of the document forgets them (the device may measure
  // differently by then).
  void ForgetWidths() { FRowStack->ForgetWidths(); }
  // No tab run yet, tab count 0.
  void Clear();
  void Cleanup() {}
  TQELFloatSizes* GetFloatSize() const { return FRowStack->FFloatSize.get(); }
  bool KeepTrailingSpaces() const { return FRowStack->FKeepTrailingSpaces; }
  void KeepTrailingSpaces(bool AValue) { FRowStack->FKeepTrailingSpaces = AValue; }
  void SetPixGrWidthL(int32_t AValue) { FRowStack->FPixGrWidthL = AValue; }
  void SetPixGrHeightL(int32_t AValue) { FRowStack->FPixGrHeightL = AValue; }
  void SetPixGrWidthR(int32_t AValue) { FRowStack->FPixGrWidthR = AValue; }
  void SetPixGrHeightR(int32_t AValue) { FRowStack->FPixGrHeightR = AValue; }
  // The widths in pixels APara asks of a table cell, its indents included:
  // AMinWidth that of its widest piece no row can break (a word, an inline
  // graphic or picture), AMaxWidth that of its widest line unbroken (lines
  // end at line breaks). Nothing is laid out and no field is evaluated.
  void MeasureContent(TQELGDI* AGDI, TQELLogPara* APara, double& AMinWidth, double& AMaxWidth);
  // Prepares the run at CRIndex (font, text to consume, row metrics).
  TQELCharRun* BeginCharRun(int32_t CRIndex);
  void WordDataNewCharRun(int32_t& CRIndex, TQELCharRun*& CR);

  // Fills a simple field's result before it is measured; the base does nothing.
  virtual void CalcField(TQELLogPara* APara, TQELCharRunSimpleField* ACR);

  TQELLogPara* FPara = nullptr;  // borrowed
  TQELGDI* FGDI = nullptr;       // borrowed
  std::unique_ptr<TQELFontDataDoc> FFontData;
  TQELCHP* FMasterCHP;  // borrowed
  TQELPAP* FMasterPAP;  // borrowed
  TQELCharRunTab* FCRTab = nullptr;  // not owned
  std::u16string FText;  // the text of the current run
  size_t FTextPos = 0;   // how much of it was consumed
  std::unique_ptr<TQELRowPaginateStack> FRowStack;
  // Declared for the painters; the line breaker does not use them.
  double FSpaceWidths = 0;
  int32_t FSpaceWidthsCount = 0;

 private:
  // Where (pixels from the paragraph's edge) the first row's text begins
  // when the list label reaches past the text indent; 0 when it does not.
  double NumberedTextStart();
};
