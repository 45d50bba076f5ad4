// The row painter: one laid-out row on a drawing device.
//
// TQELTextPrint aligns a row, walks its runs from the row's first to its
// last character and, for each piece of text, paints in this order:
// highlight, character shading, field and protection shading, the
// selection, the text itself, the paragraph mark, underline, revision marks
// and misspelling waves, and it records hyperlinks. It also draws tab
// leaders, inline graphics and pictures, form check boxes and drop-downs,
// and list numbers. TQELULData keeps the extent of an underline that runs
// over several runs with the same underline style, so the line stays at one
// height and thickness.
//
// A run's font is resolved exactly as the line breaker resolves it, so the
// widths painted are the widths the rows were broken with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/layout/QELGDIAbstract.h"

class TQELDOP;
class TQELCHP;
class TQELCHPX;
class TQELPAPX;
class TQELSysOptions;
class TQELSelections;
class TQELLogSelection;
class TQELPhyRow;
class TQELPhyPage;
class TQELHitAreas;
class TQELLogPara;
class TQELParaData;
class TQELCharRun;
class TQELCharRunTab;
class TQELCharRunLinked;
class TQELGraphicObj;
class TQELBitmap;
class TQELDocPropBorder;
class TQELFontData;
class TQELFontDataDoc;

// The optional (soft) hyphen: a row may end at it, and only there is it
// shown (as "-"); elsewhere it is not drawn and takes no room.
inline constexpr char16_t QELOptionalHyphen = 0x00AD;

// The capitals a run's text is shown in.
struct TQELRunCaps {
  bool AllCaps = false;
  bool SmallCaps = false;  // never together with AllCaps, which wins
};

// The capitals a resolved font shows its text in.
TQELRunCaps QELRunCaps(const TQELFontData& AFont);
// The capitals of a run, resolved as its font is (TQELFontDataDoc::ApplyRun:
// the master record, the paragraph style of APAPX, then ARunCHPX's
// character style and its own items; each layer overrides what it sets).
// Any of them may be nil.
TQELRunCaps QELRunCaps(const TQELCHP* AMasterCHP, const TQELParaData* ALaid, const TQELPAPX* APAPX,
                       const TQELCHPX* ARunCHPX);
// Whether CR of APara is hidden text (its resolved font's FHidden, as the
// line breaker resolves it): such a run takes no room and is not drawn.
bool QELRunHidden(const TQELCharRun* CR, const TQELLogPara* APara);

// The run whose optional hyphen (U+00AD) ends ARow where the paragraph
// goes on in the next row: the row shows it as "-". Nil when the row ends
// otherwise (runs without characters after the hyphen are passed over).
const TQELCharRun* QELRowEndHyphenRun(const TQELPhyRow* ARow);

// AText as shown in ACaps: upper-cased in all caps; small capitals keep
// their case here (QELSmallCapsText measures and draws them).
std::u16string QELCapsText(const std::u16string& AText, const TQELRunCaps& ACaps);
// AText in small capitals on AGDI, whose current font is AFont: capitals
// and other characters at the font's size, lower-case letters as capitals
// at four fifths of it. Answers the width; draws the text with its
// baseline at AX, AY too when ADraw. AFont is selected again afterwards.
// Line breaking and painting both go through here, so rows are broken
// with the widths painted.
double QELSmallCapsText(TQELGDI* AGDI, TQELFontData* AFont, const std::u16string& AText, bool ADraw = false,
                        double AX = 0, double AY = 0);

// Text in a symbol font (Symbol, Wingdings) as the characters it shows:
// the font's code points 20..FF, and the private-use code points F020..F0FF
// Word writes for them, become the Unicode characters of those glyphs, and
// AFont then names a font that has them ("DejaVu Sans"). False, with
// nothing changed, for other fonts and for text without such characters.
// Line breaking and painting both go through here.
bool QELSymbolFontText(TQELFontData* AFont, std::u16string& AText);

// The extent of an underline over a span of runs.
class TQELULData : public TObject {
 public:
  TQELULData() { Clear(); }
  // No style; the extremes reset.
  void Clear();
  // Widens the smallest and largest position and thickness seen.
  void Update(double APos, double ASize);
  // The smallest position (the lowest line when positions below the
  // baseline are negative) and the largest thickness.
  double Pos() const { return FMinPos; }
  double Size() const { return FMaxSz; }

  TQELChpUnderline FStyle = zocuNone;
  uint32_t FColor = 0;
  double FMinPos = 0, FMaxPos = 0, FMinSz = 0, FMaxSz = 0;
};

class TQELTextPrint : public TObject {
 public:
  TQELTextPrint(TQELGDI* AGDI, TQELDOP* ADOP, TQELSysOptions* ASysOptions);
  ~TQELTextPrint() override;
  TQELTextPrint(const TQELTextPrint&) = delete;
  TQELTextPrint& operator=(const TQELTextPrint&) = delete;

  // Prepares painting a document: its selections and master character
  // record; restarts the dash pattern, selects the master font, no
  // underline span.
  void _BeginPrinting(TQELSelections* ASelections, TQELCHP* ACHP);
  // Paints Row with its baseline at Y and its text area starting at X,
  // Width pixels wide. ALineNum (-1 in table cells, else 0) is not read.
  void PrintRow(TQELHitAreas* AHitAreas, TQELPhyPage* APage, TQELPhyRow* Row, double X, double Y, double Width,
                int32_t ALineNum);
  // The list number or bullet of APara at baseline AY from AX. The list
  // level's own formatting is never changed.
  void PrintNumbering(TQELLogPara* APara, double AX, double AY);
  // Resolves and selects a run's font; FMisspelled from ACHPX.
  void SetupFormat(const TQELLogPara* APara, const TQELCHPX* ACHPX);

  // ---- Steps of PrintRow
  void DoTab(TQELLogPara* APara, TQELCharRunTab* ACR, double AY, double& AX);
  void DoGraphic(TQELGraphicObj* AGraphic, double AY, double AX);
  void DoPicture(TQELBitmap* ABitmap, double AY, double AX);
  // Draws a form check box or drop-down at a field's first run; answers the
  // text the run shows (empty for other marks).
  std::u16string DoCRLinked(double AX, double AY, TQELPhyRow* ARow, TQELCharRunLinked* ACR);
  // One piece of a run's text; AMarkerPos is the piece's 1-based offset in
  // its run (advanced by the piece's length).
  void PrintTextMarker(TQELCharRun* ACR, std::u16string AText, bool AParaEndSelected, TQELPhyRow* ARow,
                       int32_t& AMarkerPos, double AY, double AX);
  // TextOutF (in the run's small capitals when it has them); FLastWidth :=
  // the text's width.
  void Print(const std::u16string& AText, double AX, double AY);
  // The width Print gives AText in the current run's font.
  double TextWidthOf(const std::u16string& AText);
  // A box behind the text from the row's ascent to its descent (2 pixels
  // in), with an optional border, bracket marks and room for a paragraph
  // mark; AX moves past it.
  void PrintSelection(const std::u16string& AText, double& AX, const TQELDocPropBorder* ABorder, bool ABracketMarks,
                      bool AParaMark, uint32_t AColor, TQELPhyRow* ARow, double AY);
  void PrintCheckBox(uint32_t AColor, bool AChecked, double AX1, double AY1, double AX2, double AY2);
  void PrintDropDown(uint32_t AColor, double AX1, double AY1, double AX2, double AY2);
  // Opens an underline span at ACR and widens it over the neighbouring runs
  // with the same underline.
  void CalcUnderline(const TQELLogPara* APara, TQELCharRun* ACR);
  void PaintUnderline(double AY, double AX1, double AX2);
  void PaintRevisionUnderline(int32_t AMode, double AY, double AX1, double AX2);
  void PaintMisspelled(double AY, double AX1, double AX2);
  void DoParaMarks() {}

  // ---- Kept for outside callers; PrintRow itself does not use them.
  void PrintField(const std::u16string& AText, double& AX, double AY);
  void PrintHighlight(const std::u16string& AText, double AX, double AY, uint32_t AColor);
  void PrintTextSelected(const std::u16string& AText, double& AX, double AY, uint32_t AColor);
  double SetTextJustification(double ABreakExtra, int32_t ABreakCount);
  char16_t CurrBreakChar() const { return u' '; }

  TQELGDI* FGDI;                // borrowed
  TQELPhyPage* FPage = nullptr;  // borrowed
  TQELDOP* FDOP;                 // borrowed
  TQELSysOptions* FSysOptions;   // borrowed, may be nil
  TQELCHP* FMasterCHP = nullptr;
  TQELSelections* FSelections = nullptr;
  TQELPhyRow* FRow = nullptr;
  TQELHitAreas* FHitAreas = nullptr;
  // Shade fields grey (on screen only: a printing device never shows it).
  bool FShowFields = true;
  // The fill under the text of the document painted (a text box's shape),
  // none (0xFF000000) for the page's colour.
  uint32_t FBackColor = 0xFF000000u;
  double FLastWidth = 0;
  int32_t FLastRevisionX = -1;
  double FLeftX = 0;
  std::unique_ptr<TQELLogSelection> FCurrSelection;
  int32_t FTabCount = 0;
  bool FInFormtext = false;
  std::unique_ptr<TQELULData> FULData;
  std::unique_ptr<TQELFontDataDoc> FFontData;
  bool FMisspelled = false;
  // The capitals of the run being painted (SetupFormat).
  TQELRunCaps FCaps;

 private:
  // The selection of the document clipped to the row; whether the
  // paragraph's end is selected.
  bool ClipSelection(TQELPhyRow* ARow);
  // The run's font selected again after a colour change.
  void Reselect();
  // The colour under the current run's text in APara: highlight, character
  // shading, paragraph shading, the cells around (innermost first), the
  // text box's fill, the page.
  uint32_t BackgroundOf(const TQELLogPara* APara) const;
  // Automatic text colour made white on a dark background, black elsewhere.
  void ApplyAutoColor(const TQELLogPara* APara);
  TQELLogPara* RowPara() const;
};
