/*
 * Paints laid-out rows of text on a device, run by run, with their backgrounds, underlines,
 * tracked changes, selection, tabs, inline graphics, form fields and numbering. _BeginPrinting
 * must come first, since it supplies the selections and the base character properties from which
 * run fonts are resolved. PrintRow finds where the row starts and walks its runs; text goes
 * through PrintTextMarker, which paints backgrounds, then characters, then the marks over them.
 * The methods share state in fields: FFontData holds the resolved font, FLastWidth the advance of
 * the last piece, and FULData the underline common to neighbouring runs.
 */
#include "QEL/layout/QELGDIText.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "QEL/layout/QELPaginate.h"
#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

namespace {

const char16_t* const kPilcrow = u"\u00B6";
// A tab leader is a row of characters; it never holds more than this.
constexpr int64_t kMaxLeaderChars = 10000;

// The text as drawn: control characters (a break's mark, a graphic's
// placeholder) and optional hyphens (the row's end shows its own as "-")
// are not drawn.
std::u16string Drawable(const std::u16string& S)
{
  // The result can be shorter than the input, so PrintTextMarker counts document positions on the
  // unfiltered text and filters only what it measures or draws.
  const auto drawn = [](char16_t c) { return c >= 0x20 && c != QELOptionalHyphen; };
  // Most pieces are drawn whole.
  if (std::all_of(S.begin(), S.end(), drawn)) return S;
  std::u16string r;
  r.reserve(S.size());
  std::copy_if(S.begin(), S.end(), std::back_inserter(r), drawn);
  return r;
}

// Characters AFrom .. ATo (1-based, inclusive, clamped) of a run as shown:
// taken from the stored text, so a row of a huge run copies its own part
// only, in the run's capitals.
std::u16string RunPiece(const TQELCharRun* CR, int32_t AFrom, int32_t ATo, const TQELRunCaps& ACaps)
{
  // With the text "abcdef", AFrom 2 and ATo 4 give substr(1, 3), which is "bcd". A range that is
  // empty after clamping gives an empty string, so the substr below cannot start past the end.
  const std::u16string& raw = CR->GetRawText();
  AFrom = std::max(AFrom, 1);
  ATo = std::min(ATo, int32_t(raw.size()));
  if (ATo < AFrom) return std::u16string();
  std::u16string piece = raw.substr(size_t(AFrom - 1), size_t(ATo - AFrom + 1));
  return ACaps.AllCaps ? QELCapsText(piece, ACaps) : piece;
}

// A code unit that small capitals show as a smaller capital.
bool IsSmallCapsLetter(char16_t AChar)
{
  // The letters a to z answer at once and other units below 0xAA are never small; from 0xAA on a
  // unit counts when upper-casing changes it. Digits, spaces and capitals therefore keep the full
  // size.
  return AChar >= 0x61 && AChar <= 0x7A ? true : AChar < 0xAA ? false : UnicodeToUpper(AChar) != AChar;
}

// Text colour that stands for "automatic": none, and black (the reader
// keeps an automatic colour as black, which is also the default).
bool IsAutoTextColor(uint32_t AColor) { return AColor == 0xFF000000u || AColor == 0; }

// A fill dark enough that automatic text on it is painted white: its
// luminance (0.30 red, 0.59 green, 0.11 blue) at most 62 of 255.
bool IsDarkFill(uint32_t AColor)
{
  // 0xFF000000 marks "no fill" here, so it must not be taken for black; a real black fill is 0 and
  // does count as dark.
  if (AColor == 0xFF000000u) return false;
  const uint32_t r = (AColor >> 16) & 0xFF, g = (AColor >> 8) & 0xFF, b = AColor & 0xFF;
  // The weights add up to 256, so the shift by 8 divides by their sum. A fill of 0x000080 gives 29
  // * 128 >> 8 = 14 and is dark; 0xFF0000 gives 76 * 255 >> 8 = 75 and is not.
  return (r * 76 + g * 151 + b * 29) >> 8 <= 62;
}

// The field is looked up on the first run of the linked group, so the question can be put to a
// middle or end run as well.
bool IsFormField(const TQELCharRunLinked* ALinked, TQELComplexFieldType AType)
{
  if (!ALinked || ALinked->GetLinkedType() != acrltComplexField) return false;
  const TQELCharRunLinked* first = ALinked->GetFirst();
  const TQELComplexField* field = first ? first->AsComplex() : nullptr;
  return field && field->GetType() == AType;
}

// -1 when the comparison cannot be made (positions of different documents).
int32_t SafeCompare(const TQELLogPos* A, const TQELLogPos* B)
{
  // An exception from Compare becomes 0, so ClipSelection treats such positions as equal: they
  // neither rule out an overlap nor move an end of the selection.
  try {
    return A->Compare(B);
  } catch (const QELException&) {
    return 0;
  }
}

}  // namespace

bool QELSymbolFontText(TQELFontData* AFont, std::u16string& AText)
{
  if (!AFont || AText.empty()) return false;
  if (!SymbolFontText(AFont->FName, AText)) return false;
  AFont->FName = std::u16string(kSymbolFontStandIn);
  return true;
}

// All capitals win over small capitals, so the two flags are never both set.
TQELRunCaps QELRunCaps(const TQELFontData& AFont)
{
  TQELRunCaps caps;
  caps.AllCaps = AFont.FAllCaps;
  caps.SmallCaps = AFont.FSmallCaps && !AFont.FAllCaps;
  return caps;
}

// Resolves the run on a font of its own. PrintRow needs the capitals to cut a piece before
// PrintTextMarker has set the painter's font to that run.
TQELRunCaps QELRunCaps(const TQELCHP* AMasterCHP, const TQELParaData* ALaid, const TQELPAPX* APAPX,
                       const TQELCHPX* ARunCHPX)
{
  TQELFontDataDoc font;
  font.ApplyRun(AMasterCHP, ALaid, APAPX, ARunCHPX);
  return QELRunCaps(font);
}

// Finds the run whose optional hyphen ends the row and must show as "-". It goes back from the
// row's last run to the nearest one with characters in this row, and only that run's last
// character decides. A paragraph's last row is not broken, so it has none.
const TQELCharRun* QELRowEndHyphenRun(const TQELPhyRow* ARow)
{
  if (!ARow || ARow->Empty() || ARow->FFlags.Contains(aprfLast)) return nullptr;
  // The step to Prev stops at FCR1, because the runs before it belong to earlier rows.
  for (const TQELCharRun* cr = ARow->FCR2; cr; cr = cr == ARow->FCR1 ? nullptr : cr->Prev()) {
    const std::u16string& text = cr->GetRawText();
    // Only the part of the run inside this row counts: with FCRPos2 at 5 the character tested is
    // text[4], even if the run goes on into the next row.
    const int32_t from = cr == ARow->FCR1 ? std::max(ARow->FCRPos1, 1) : 1;
    const int32_t to = cr == ARow->FCR2 ? std::min<int32_t>(ARow->FCRPos2, int32_t(text.size())) : int32_t(text.size());
    if (to < from) continue;
    return text[size_t(to - 1)] == QELOptionalHyphen ? cr : nullptr;
  }
  return nullptr;
}

// Uses a scratch font, so the painter's current font is not disturbed. PrintRow asks this for
// tabs, graphics and pictures, which do not pass through the hidden-text test of PrintTextMarker.
// A null run counts as visible.
bool QELRunHidden(const TQELCharRun* CR, const TQELLogPara* APara)
{
  if (!CR) return false;
  TQELFontDataDoc font;
  CR->SetupFontData(&font, APara ? APara->GetRows()->FParaData.get() : nullptr, APara ? APara->GetPAPX() : nullptr);
  return font.FHidden;
}

std::u16string QELCapsText(const std::u16string& AText, const TQELRunCaps& ACaps)
{
  return ACaps.AllCaps ? AnsiUpperCase(AText) : AText;
}

// Cuts the text into stretches that are all small or all full size and shows the small ones as
// capitals at 0.8 of the size: "Abc1" at size 10 is "A" at 10, "BC" at 8 and "1" at 10. The width
// is summed the same way with or without drawing, so measured and painted widths agree. AFont must
// already be selected on the device, because a full-size stretch does not select it.
double QELSmallCapsText(TQELGDI* AGDI, TQELFontData* AFont, const std::u16string& AText, bool ADraw, double AX,
                        double AY)
{
  if (!AGDI || !AFont || AText.empty()) return 0;
  const double size = AFont->FSize;
  double width = 0;
  size_t i = 0;
  while (i < AText.size()) {
    const bool small = IsSmallCapsLetter(AText[i]);
    size_t j = i + 1;
    while (j < AText.size() && IsSmallCapsLetter(AText[j]) == small) ++j;
    const std::u16string piece = small ? AnsiUpperCase(AText.substr(i, j - i)) : AText.substr(i, j - i);
    if (small) {
      AFont->FSize = size * 0.8;
      AGDI->SetFont(AFont);
    }
    if (ADraw) AGDI->TextOutF(AX + width, AY, piece);
    width += AGDI->TextWidthF(piece);
    // The saved size is put back after each small stretch, so the next full-size stretch and the
    // caller find the font as it was.
    if (small) {
      AFont->FSize = size;
      AGDI->SetFont(AFont);
    }
    i = j;
  }
  return width;
}

// ============================================================================
// TQELULData

void TQELULData::Clear()
{
  // zocuNone means that no underline span is open. The limits start at opposite extremes, so the
  // first Update replaces all four. The colour is left alone, as CalcUnderline sets it with each
  // new span.
  FStyle = zocuNone;
  FMinPos = FMinSz = 2147483647.0;
  FMaxPos = FMaxSz = -2147483647.0;
}

// Called for each run of a span, so the limits cover the different font sizes in it and one line
// can serve them all.
void TQELULData::Update(double APos, double ASize)
{
  FMinPos = std::min(FMinPos, APos);
  FMaxPos = std::max(FMaxPos, APos);
  FMinSz = std::min(FMinSz, ASize);
  FMaxSz = std::max(FMaxSz, ASize);
}

// ============================================================================
// TQELTextPrint

TQELTextPrint::TQELTextPrint(TQELGDI* AGDI, TQELDOP* ADOP, TQELSysOptions* ASysOptions)
    : FGDI(AGDI),
      FDOP(ADOP),
      FSysOptions(ASysOptions),
      FCurrSelection(std::make_unique<TQELLogSelection>()),
      FULData(std::make_unique<TQELULData>()),
      FFontData(std::make_unique<TQELFontDataDoc>())
{
}

TQELTextPrint::~TQELTextPrint() = default;

// Changes to FFontData do not reach the device until this is called, so it follows edits of the
// font and painting that may have changed the device's settings.
void TQELTextPrint::Reselect() { FGDI->SetFont(FFontData.get()); }

// Null when no row is set or the row belongs to another kind of paragraph; PrintRow then paints
// nothing.
TQELLogPara* TQELTextPrint::RowPara() const { return FRow ? dynamic_cast<TQELLogPara*>(FRow->FPara) : nullptr; }

uint32_t TQELTextPrint::BackgroundOf(const TQELLogPara* APara) const
{
  // What lies right under the text, topmost first.
  if (FFontData->FHighlightColor != 0xFF000000u) return FFontData->FHighlightColor;
  // 0xFF000000 stands for "not set" at each level, so the search passes on to the next layer
  // below.
  if (FFontData->FFillColor != 0xFF000000u) return FFontData->FFillColor;
  if (APara) {
    if (const TQELPAPX* papx = APara->GetPAPX(); papx && papx->GetStyleColor() != 0xFF000000u)
      return papx->GetStyleColor();
    // Goes outwards from the innermost cell, so in nested tables the nearest filled cell is the
    // one found.
    for (const TQELTableCell* c = APara->Cell(); c; c = c->ParentCell())
      if (c->GetFillColor() != 0xFF000000u) return c->GetFillColor();
  }
  if (FBackColor != 0xFF000000u) return FBackColor;
  return FDOP ? FDOP->FColor : 0xFFFFFF;
}

void TQELTextPrint::ApplyAutoColor(const TQELLogPara* APara)
{
  // A colour chosen by the user is kept even on a dark fill; only automatic text adapts.
  if (!IsAutoTextColor(FFontData->FColor)) return;
  // Black is what the devices already paint an automatic colour in: only
  // white needs telling.
  if (IsDarkFill(BackgroundOf(APara))) {
    // The colour is set in the font as well as on the device: a later Reselect would otherwise
    // bring the old one back.
    FFontData->FColor = 0xFFFFFF;
    FGDI->SetFontColor(0xFFFFFF);
  } else {
    FFontData->FColor = 0;
  }
}

void TQELTextPrint::_BeginPrinting(TQELSelections* ASelections, TQELCHP* ACHP)
{
  // Both pointers are kept, not copied, so the objects must live until painting is over.
  // ASelections may be null, which ClipSelection treats as nothing selected.
  FSelections = ASelections;
  FMasterCHP = ACHP;
  FGDI->Reset();
  FFontData->Clear();
  FFontData->Apply(ACHP);
  Reselect();
  // An underline span left open by earlier painting must not lend its colour and thickness to the
  // first run here.
  FULData->Clear();
}

// Makes FFontData the font of one run and selects it. FMisspelled and FCaps are set with it, and
// Print, TextWidthOf and PrintTextMarker rely on them, so this has to run before the run's text is
// measured. Colours adjusted for the previous run have to be worked out again afterwards.
void TQELTextPrint::SetupFormat(const TQELLogPara* APara, const TQELCHPX* ACHPX)
{
  // As the line breaker resolves a run (its table's style included), so
  // painted widths are the widths the rows were broken with.
  FFontData->ApplyRun(FMasterCHP, APara ? APara->GetRows()->FParaData.get() : nullptr,
                      APara ? APara->GetPAPX() : nullptr, ACHPX);
  FMisspelled = ACHPX && ACHPX->GetMisspelled();
  FCaps = QELRunCaps(*FFontData);
  Reselect();
}

// Leaves in FCurrSelection the part of the last selection that lies on this row, or clears it when
// there is none. The result tells whether the selection goes past the row and takes in the
// paragraph's end, so that the paragraph mark is highlighted too.
bool TQELTextPrint::ClipSelection(TQELPhyRow* ARow)
{
  FCurrSelection->Clear();
  TQELLogPara* para = RowPara();
  if (!FSelections || FSelections->Count() == 0 || !para) return false;
  const TQELLogSelection* sel = FSelections->Last();
  if (!sel->Valid()) return false;
  // Positions in a paragraph count from 1, so a lower value is raised.
  const TQELLogPos rowFirst(para, std::max(ARow->FirstPos(), 1));
  const TQELLogPos rowLast(para, std::max(ARow->LastPos(), 1));
  const TQELLogPos* selFirst = sel->GetFirst();
  const TQELLogPos* selLast = sel->GetLast();
  // Overlap: the selection starts at or before the row's end and ends at or
  // after its start.
  if (SafeCompare(selFirst, &rowLast) < 0 || SafeCompare(&rowFirst, selLast) < 0) return false;
  // A positive result means that the second position lies after the first. For a row of 10 to 20
  // and a selection of 5 to 15, the start is moved to 10 and the end stays 15.
  const bool clipFirst = SafeCompare(selFirst, &rowFirst) > 0;  // the row starts after the selection
  const bool clipLast = SafeCompare(&rowLast, selLast) > 0;     // the selection ends after the row
  FCurrSelection->GetFirst()->Assign(clipFirst ? &rowFirst : selFirst);
  FCurrSelection->GetLast()->Assign(clipLast ? &rowLast : selLast);
  bool paraEnd = false;
  if (clipLast) paraEnd = selLast->FPara != para || selLast->FCharPos >= para->EndOfParaPos();
  const bool endsAtParaEnd = FCurrSelection->GetLast()->FCharPos >= para->EndOfParaPos();
  // A selection of no length, such as a bare caret, is dropped unless it stands at the paragraph's
  // end or takes in the paragraph mark.
  if (FCurrSelection->GetFirst()->FPara == FCurrSelection->GetLast()->FPara &&
      FCurrSelection->GetFirst()->FCharPos >= FCurrSelection->GetLast()->FCharPos && !endsAtParaEnd && !paraEnd)
    FCurrSelection->Clear();
  return paraEnd;
}

// Paints one row with X as the left edge of its column and Y as the baseline. The row is placed by
// the paragraph's alignment, then the runs from FCR1 to FCR2 are painted from left to right, x
// moving on by the width of each.
void TQELTextPrint::PrintRow(TQELHitAreas* AHitAreas, TQELPhyPage* APage, TQELPhyRow* Row, double X, double Y,
                             double Width, int32_t ALineNum)
{
  (void)ALineNum;
  FHitAreas = AHitAreas;
  // RowPara and ClipSelection read the row from this field, so it is set before either is called.
  FRow = Row;
  FPage = APage;
  FTabCount = 0;
  FLeftX = X;
  // -1 means that no revision underline is open, so the first one on this row starts at its own
  // text and not where the row above ended.
  FLastRevisionX = -1;
  TQELLogPara* para = RowPara();
  if (!para || !Row) return;
  const bool paraEndSelected = ClipSelection(Row);

  const TQELPAPX* papx = para->GetPAPX();
  // As laid out: the styles along the paragraph's chain, its table's style.
  const TQELParaData* laid = para->GetRows()->FParaData.get();
  TQELPapTextAlign align = laid ? laid->FAlignment : papx ? papx->GetStyleAlignment() : zoptaLeft;
  // In a right-to-left paragraph left and right change places; the other alignments stay as they
  // are.
  if (papx && papx->FRTL) {
    if (align == zoptaLeft)
      align = zoptaRight;
    else if (align == zoptaRight)
      align = zoptaLeft;
  }
  // With X 100, GetX 10, Width 400 and a row 300 wide, the start is 110 for left, 160 for centred
  // and 210 for right alignment.
  double x = X + Row->GetX();
  if (align == zoptaCenter)
    x = X + Row->GetX() + Width / 2 - Row->FWidth / 2;
  else if (align == zoptaRight)
    x = X + Row->GetX() + Width - Row->FWidth;

  if (!Row->Empty()) {
    FGDI->BeginRow();
    TQELCharRun* first = Row->FCR1;
    TQELCharRun* last = Row->FCR2;
    const TQELCharRun* endHyphen = QELRowEndHyphenRun(Row);
    // Cuts out the part of a run that lies on this row and tells through AFrom where in the run it
    // starts, which the selection step needs for its positions.
    auto pieceOf = [&](TQELCharRun* CR, int32_t& AFrom) {
      // Note numbers and form fields show their whole text.
      if (CR->Type_() == acrtFootnote || CR->Type_() == acrtFootnoteRef) {
        AFrom = 1;
        return CR->GetText();
      }
      // Only the first and last runs can be cut by the row's ends; a run between them is taken
      // whole.
      const int32_t from = CR == first ? std::max(Row->FCRPos1, 1) : 1;
      const int32_t to = CR == last ? Row->FCRPos2 : CR->Len();
      AFrom = from;
      std::u16string piece = RunPiece(CR, from, to, QELRunCaps(FMasterCHP, laid, papx, CR->GetCHPX()));
      // One character replaces one, so the piece keeps its length and the selection still falls on
      // the right characters.
      if (CR == endHyphen && !piece.empty() && piece.back() == QELOptionalHyphen) piece.back() = u'-';
      return piece;
    };
    // A row of one run has nothing after it to place, so x is not moved on here and a lone tab
    // paints nothing.
    if (first == last) {
      int32_t from = 1;
      switch (first->Type_()) {
        case acrtTab:
        case acrtFldChar:
        case acrtInstrText: break;
        case acrtGraphic:
          if (!QELRunHidden(first, para)) DoGraphic(static_cast<TQELCharRunGraphic*>(first)->GetGraphic(), Y, x);
          break;
        case acrtPicture:
          if (!QELRunHidden(first, para)) DoPicture(static_cast<TQELCharRunPicture*>(first)->GetBitmap(), Y, x);
          break;
        case acrtLinked: {
          const std::u16string t = DoCRLinked(x, Y, Row, static_cast<TQELCharRunLinked*>(first));
          PrintTextMarker(first, t, paraEndSelected, Row, from, Y, x);
          break;
        }
        default: {
          const std::u16string t = pieceOf(first, from);
          PrintTextMarker(first, t, paraEndSelected, Row, from, Y, x);
          break;
        }
      }
    } else {
      for (TQELCharRun* CR = first; CR; CR = CR->Next()) {
        const bool isLast = CR == last;
        int32_t from = 1;
        switch (CR->Type_()) {
          case acrtTab:
            // A tab that ends the row is skipped, since its work is to place what follows it.
            if (!isLast && !QELRunHidden(CR, para)) DoTab(para, static_cast<TQELCharRunTab*>(CR), Y, x);
            break;
          case acrtGraphic: {
            if (QELRunHidden(CR, para)) break;
            TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(CR)->GetGraphic();
            DoGraphic(g, Y, x);
            // The width is in points, 72 to the inch: a graphic 36 points wide moves x by 48
            // pixels on a device of 96 per inch.
            if (!isLast && g) x += FGDI->PixelsPerInchX() / 72.0 * g->FRotWidth;
            break;
          }
          case acrtPicture: {
            if (QELRunHidden(CR, para)) break;
            TQELBitmap* b = static_cast<TQELCharRunPicture*>(CR)->GetBitmap();
            DoPicture(b, Y, x);
            if (!isLast && b) x += FGDI->PixelsPerInchX() / 72.0 * b->GetWidth();
            break;
          }
          case acrtLinked: {
            // DoCRLinked has to run before PrintTextMarker: it returns the text to show and sets
            // FInFormtext, which decides on the grey behind fields. An empty text leaves
            // FLastWidth at 0, so x stays where it is.
            const std::u16string t = DoCRLinked(x, Y, Row, static_cast<TQELCharRunLinked*>(CR));
            PrintTextMarker(CR, t, paraEndSelected, Row, from, Y, x);
            if (!isLast) x += FLastWidth;
            break;
          }
          case acrtFldChar:
          case acrtInstrText: break;
          default: {
            const std::u16string t = pieceOf(CR, from);
            PrintTextMarker(CR, t, paraEndSelected, Row, from, Y, x);
            if (!isLast) x += FLastWidth;
            break;
          }
        }
        // The runs are chained through the whole paragraph, so the walk must end at the row's last
        // run; those after it belong to the next rows.
        if (isLast) break;
      }
    }
  }
  // The extra space belongs to this row alone; left set, it would stretch whatever text is drawn
  // next.
  FGDI->SetTextJustificationF(0, 0);
}

// Paints one piece of a run. AMarkerPos is the 1-based place in the run where the piece starts and
// is moved past it on return. The order of the steps matters: fills come before the text, which
// they would otherwise cover, and the marks come after it because they need the width that Print
// leaves in FLastWidth.
void TQELTextPrint::PrintTextMarker(TQELCharRun* ACR, std::u16string AText, bool AParaEndSelected, TQELPhyRow* ARow,
                                    int32_t& AMarkerPos, double AY, double AX)
{
  TQELLogPara* para = RowPara();
  // Taken before a page number replaces the text, so it counts stored characters: a field stored
  // as "1" and shown as "12" still counts as 1.
  const int32_t pieceLen = int32_t(AText.size());
  // 1. Page and page-count fields show the page being painted (the body
  // page a header or footer is painted for).
  if (ACR->Type_() == acrtSimpleField) {
    const TQELSimpleField* field = static_cast<TQELCharRunSimpleField*>(ACR)->GetSimpField();
    if (field && (field->FType == asftPage || field->FType == asftNumpages) && FPage) {
      const TQELPhyPage* page = FPage->FPages && FPage->FPages->FOwnerPage ? FPage->FPages->FOwnerPage : FPage;
      // FIndex counts from 0, so the first page shows 1. A page that belongs to no list gives a
      // page count of 1.
      if (field->FType == asftPage)
        AText = IntToStr(int64_t(page->FIndex) + 1);
      else
        AText = IntToStr(page->FPages ? page->FPages->Count() : 1);
    }
  }
  // 2. The run's font and the row's justification. Hidden text is not
  // drawn and takes no room.
  SetupFormat(para, ACR->GetCHPX());
  if (FFontData->FHidden) {
    // The place still moves on, because hidden characters keep their positions in the document.
    AMarkerPos += pieceLen;
    FLastWidth = 0;
    return;
  }
  if (ARow->FBreakCharExtra > 0) FGDI->SetTextJustificationF(ARow->FBreakCharExtra, 0);
  // 3. The underline span.
  const TQELChpUnderline ul = FFontData->FUnderline;
  // A span opens when the style changes. While the next runs have the same style the limits
  // already worked out are kept, so their underline stays on one line.
  if (ul != FULData->FStyle && ul != zocuNone) {
    CalcUnderline(para, ACR);
    // CalcUnderline loads the fonts of neighbouring runs into FFontData, so this run's own font
    // has to be set up again.
    SetupFormat(para, ACR->GetCHPX());
  } else if ((!ACR->GetCHPX() || ul == zocuNone) && FULData->FStyle != zocuNone) {
    FULData->Clear();
  }
  // A symbol font's code points as the characters they show.
  if (QELSymbolFontText(FFontData.get(), AText)) Reselect();
  // Automatic text (and its underline) is white on a dark background.
  const uint32_t ownColor = FFontData->FColor;
  ApplyAutoColor(para);
  if (FULData->FStyle != zocuNone && IsAutoTextColor(FULData->FColor) && FFontData->FColor != ownColor)
    FULData->FColor = FFontData->FColor;
  const std::u16string text = Drawable(AText);
  const double asc = ARow->FAscent, desc = ARow->FDescent;
  double xp = AX;  // moved on by the boxes painted behind the text
  // 4. Highlight.
  if (FFontData->FHighlightColor != 0xFF000000u) {
    FGDI->SetPaintColor(FFontData->FHighlightColor);
    FGDI->RectangleF(AX, AY - asc, AX + QELPixRound(TextWidthOf(text)), AY + desc);
  }
  // 5. Character shading with its border.
  if (FFontData->FFillColor != 0xFF000000u) {
    PrintSelection(text, xp, FFontData->FBorder, false, false, FFontData->FFillColor, ARow, AY);
    Reselect();
  }
  // 6. Tracked changes.
  int32_t revisionMode = 0;
  if (ACR->HasEnabledRevision()) {
    const TQELRevisionData* rev = ACR->GetRevision();
    switch (rev->FRevType) {
      case artInsert:
        FFontData->FColor = rev->FColor;
        revisionMode = 1;
        break;
      case artDelete:
        FFontData->FColor = rev->FColor;
        FFontData->FStrikeOut = true;
        FLastRevisionX = -1;
        break;
      case artMoveFrom:
        FFontData->FColor = 0x008000;
        FFontData->FStrikeOut = true;
        break;
      case artMoveTo:
        FFontData->FColor = 0x008000;
        revisionMode = 3;
        FLastRevisionX = -1;
        break;
      default: break;
    }
    Reselect();
  } else {
    // A run without a tracked change breaks the revision underline, so the next one starts afresh
    // and does not run back under this text.
    FLastRevisionX = -1;
  }
  // 7. Fields, and the editable regions of a protected document. The grey
  // of fields is a mark of the editing view: pages printed, or written as
  // PDF or pictures, do not show it.
  if (FShowFields && !FGDI->FPrinting && (FInFormtext || ACR->Type_() == acrtSimpleField)) {
    PrintSelection(text, xp, nullptr, false, false, 0xAFAFAF, ARow, AY);
    Reselect();
  } else {
    const TQELRootData* root = ACR->GetRootData();
    // In a protected document the runs that can still be edited get a tinted background with
    // brackets at both ends.
    if (root && root->ProtectionEnforced() && !ACR->GetReadOnly()) {
      PrintSelection(text, xp, nullptr, true, false, 0xFFFED5, ARow, AY);
      Reselect();
    }
  }
  // 8. The selection.
  const TQELTable* table = para && para->Cell() ? para->Cell()->Table() : nullptr;
  // When the table has selected cells the selection is not painted on the text as well.
  if (FCurrSelection->Valid() && !(table && table->FAnySelected) && para && pieceLen > 0) {
    TQELLogSelection piece;
    // The paragraph position of the piece's first character: a run starting at 20 with AMarkerPos
    // 6 gives 25.
    const int32_t start = ACR->GetStartPos() + AMarkerPos - 1;
    // A note mark's number stands in its one place.
    const int32_t places = ACR->IsNoteMark() ? ACR->Len() : pieceLen;
    piece.GetFirst()->Assign(para, std::max(start, 1));
    piece.GetLast()->Assign(para, std::max(start + places, 1));
    const int32_t selStart = FCurrSelection->GetFirst()->FCharPos, selEnd = FCurrSelection->GetLast()->FCharPos;
    int32_t skip = 0, count = 0;
    // Turns the overlap into characters to skip and to highlight. For a piece of 10 starting at
    // 25, a selection ending at 31 gives a count of 6, and one starting at 28 gives skip 3 and
    // count 7.
    switch (FCurrSelection->Hit(&piece)) {
      case alshFirst: count = selEnd - start; break;
      case alshLast:
        skip = selStart - start;
        count = places - skip;
        break;
      case alshFirstAndLast: count = places; break;
      case alshFirstLessLastGreater:
        skip = selStart - start;
        count = FCurrSelection->Len();
        break;
      default: break;
    }
    // Keeps both numbers inside the piece, as they go straight into substr below.
    skip = std::clamp(skip, 0, places);
    count = std::clamp(count, 0, places - skip);
    // A note number is one place in the document but may show several digits, so touching that
    // place highlights the whole number.
    if (places != pieceLen && count > 0) count = pieceLen;
    // The highlight is widened for the paragraph mark only at the paragraph's last run, where the
    // mark stands.
    const bool mark = AParaEndSelected && start + places >= para->EndOfParaPos() && ACR == para->CRLast();
    if (count > 0 || mark) {
      // The skipped part is filtered and measured just as it is drawn, so the highlight starts
      // exactly at the first selected character.
      double xs = AX + (skip > 0 ? TextWidthOf(Drawable(AText.substr(0, size_t(skip)))) : 0);
      PrintSelection(Drawable(AText.substr(size_t(skip), size_t(count))), xs, nullptr, false, mark, 0x80BFFF, ARow,
                     AY);
      Reselect();
    }
  }
  // 9. The text.
  AMarkerPos += pieceLen;
  // Sets FLastWidth, from which the paragraph mark, underlines, misspelling wave and link area
  // below take their length, so none of them can move above this call.
  Print(text, AX, AY);
  // 10. The paragraph mark.
  if (FSysOptions && FSysOptions->GetShowParagraphMarks() && para && ACR == para->CRLast() && ARow->FCR2 == ACR &&
      ARow->FFlags.Contains(aprfLast))
    FGDI->TextOutF(AX + FLastWidth, AY, kPilcrow);
  // 11. Underline.
  if (FULData->FStyle != zocuNone) {
    FGDI->SetPaintColor(FULData->FColor);
    PaintUnderline(AY, AX, AX + FLastWidth);
  }
  // 12. Revision underline.
  if (revisionMode != 0) PaintRevisionUnderline(revisionMode, AY, AX, AX + FLastWidth);
  // 13. A formatting change.
  if (FFontData->FRevision && FFontData->FRevision->FEnabled)
    FGDI->CircleAlpha(AX, AY, QELPixRound(FGDI->PtToPixXF(4)), 1.0, FFontData->FRevision->FColor);
  // 14. Misspelled.
  if (FMisspelled) PaintMisspelled(AY, AX, AX + FLastWidth);
  // 15. Footnote references marked for the editor.
  if (ACR->Type_() == acrtFootnoteRef && FSysOptions && FSysOptions->GetTextHighlightFootnotes()) {
    FGDI->GetTextMetric();
    FGDI->CircleAlpha(xp - FLastWidth * 0.8, AY - asc, FGDI->FTM.Height, 0.2,
                      FSysOptions->GetTextHighlightFootnotesColor());
  }
  // 16. Hyperlinks: a link area when printing, a hit area on screen.
  if (ACR->Type_() == acrtHyperlink) {
    const TQELHyperlink* link = static_cast<TQELCharRunHyperlink*>(ACR)->GetHyperlink();
    if (link) {
      // A printing device gets the link in its own coordinates. A hit area is stored relative to
      // the page: x 250 on a page whose FAbsCX1 is 200 becomes 50.
      if (FGDI->FPrinting)
        FGDI->SaveHyperlink(xp, AY - asc, xp + FLastWidth, AY + desc, link->FAddress, link->FType == ahtURL);
      else if (FHitAreas && FPage)
        FHitAreas->AddByPaint(ahatHyperlink, xp - FPage->FAbsCX1, AY - asc - FPage->FAbsCY1,
                              xp + FLastWidth - FPage->FAbsCX1, AY + desc - FPage->FAbsCY1,
                              const_cast<TQELHyperlink*>(link));
    }
  }
}

// Measures the way Print draws, so fills and selections match the glyphs in small capitals too.
double TQELTextPrint::TextWidthOf(const std::u16string& AText)
{
  return FCaps.SmallCaps ? QELSmallCapsText(FGDI, FFontData.get(), AText) : FGDI->TextWidthF(AText);
}

// Draws the text and leaves its unrounded width in FLastWidth, by which PrintRow places the next
// run. Empty text draws nothing and sets the width to 0, so an old width is not used twice.
void TQELTextPrint::Print(const std::u16string& AText, double AX, double AY)
{
  if (FCaps.SmallCaps) {
    FLastWidth = QELSmallCapsText(FGDI, FFontData.get(), AText, true, AX, AY);
    return;
  }
  if (!AText.empty()) FGDI->TextOutF(AX, AY, AText);
  FLastWidth = AText.empty() ? 0 : FGDI->TextWidthF(AText);
}

// Paints a background as wide as AText and moves AX past it; the text itself is not drawn. The
// device's colours and pen change here, so the callers select the font again afterwards.
void TQELTextPrint::PrintSelection(const std::u16string& AText, double& AX, const TQELDocPropBorder* ABorder,
                                   bool ABracketMarks, bool AParaMark, uint32_t AColor, TQELPhyRow* ARow, double AY)
{
  double w = QELPixRound(TextWidthOf(AText));
  if (AParaMark) w += QELPixRound(FGDI->TextWidthF(kPilcrow));
  FGDI->SetPaintColor(AColor);
  if (ABorder) {
    FGDI->SetPenColor(ABorder->FColor);
    FGDI->SetPenWidth(QELPixRound(FGDI->PtToPixXF(ABorder->FWidth)));
  }
  // The box stays 2 pixels inside the row at top and bottom: baseline 100, ascent 20 and descent 6
  // give 82 to 104.
  const double top = AY - ARow->FAscent + 2, bottom = AY + ARow->FDescent - 2;
  FGDI->RectangleF(AX, top, AX + w, bottom);
  // A border may have widened the pen, and the bracket lines and later painting expect a width of
  // 1.
  FGDI->SetPenWidth(1);
  if (ABracketMarks) {
    FGDI->SetPaintColor(0xA4A000);
    const double l = AX, r = AX + w;
    // Two passes one pixel apart make the arms of the brackets 2 pixels thick; the upright strokes
    // are doubled below in the same way.
    for (int i = 0; i < 2; ++i) {
      FGDI->LineF(l, top + i, l + 5, top + i);
      FGDI->LineF(l, bottom - i, l + 5, bottom - i);
      FGDI->LineF(r - 6, top + i, r, top + i);
      FGDI->LineF(r - 6, bottom - i, r, bottom - i);
    }
    FGDI->LineF(l, top, l, bottom);
    FGDI->LineF(l + 1, top, l + 1, bottom);
    FGDI->LineF(r, top, r, bottom);
    FGDI->LineF(r - 1, top, r - 1, bottom);
  }
  AX += w;
}

// Moves AX to the tab's stop and fills the gap with the stop's leader, if it has one. FTabCount
// lets MapTab know about the first tab of a paragraph's first row.
void TQELTextPrint::DoTab(TQELLogPara* APara, TQELCharRunTab* ACR, double AY, double& AX)
{
  ++FTabCount;
  // How far the tab starts from the row's own left edge: AX 150 with FLeftX 100 and GetX 10 gives
  // 40.
  const double w = AX - FRow->GetX() - FLeftX;
  double p = std::max(w, 0.0);
  const TQELTabStop* stop =
      APara->MapTab(ACR, FRow->FPagWidth, std::max(w, 0.0), p, FTabCount == 1 && FRow->GetIsFirst());
  p = FRow->GetX() + p;
  // At a centre stop the position is pulled back by half of FPixelWidth, at a right or decimal
  // stop by all of it: a stop at 300 with 80 pixels gives 260 or 220.
  if (stop && stop->FAlignment == atsaCenter)
    p -= ACR->FPixelWidth / 2;
  else if (stop && (stop->FAlignment == atsaRight || stop->FAlignment == atsaDecimal))
    p -= ACR->FPixelWidth;
  if (p > w && stop) {
    const char16_t* leader = stop->FLeader == atslDot         ? u"."
                             : stop->FLeader == atslHyphen     ? u"-"
                             : stop->FLeader == atslUnderscore ? u"_"
                             : stop->FLeader == atslMiddleDot  ? u"\u00B7"
                                                               : nullptr;
    if (leader) {
      SetupFormat(APara, ACR->GetCHPX());
      const double cw = FGDI->TextWidthF(leader);
      const double indent = APara->TabIndentLeft();
      if (cw > 0) {
        // The number of leader characters nearest to the gap: 103 pixels at 5 each is 20.6, so 21.
        // The limit is applied while the number is still a double, before the cast to a size.
        const double n = std::nearbyint((p - QELPixRound(FGDI->PtToPixXF(indent)) - w) / cw);
        if (n > 0) FGDI->TextOutF(AX, AY, std::u16string(size_t(std::min<double>(n, kMaxLeaderChars)), leader[0]));
      }
    }
  }
  AX = FLeftX + p;
}

void TQELTextPrint::DoGraphic(TQELGraphicObj* AGraphic, double AY, double AX)
{
  if (!AGraphic) return;
  // The graphic stands on the baseline, so its top is one height above it: 48 pixels high at AY
  // 200 gives 152.
  const double top = AY - QELPixRound(FGDI->PtToPixYF(AGraphic->GetHeight()));
  AGraphic->FPixAbsX = AX;
  AGraphic->FPixAbsY = top;
  FGDI->DrawF(AX, top, AGraphic);
  // Any kind that can hold a text box (a rectangle or an oval with text
  // as well as a shape): its text is painted once the row is.
  if (auto* rotate = dynamic_cast<TQELGraphicRotate*>(AGraphic))
    if (rotate->GetTextBox() && FPage) FPage->FTxtBoxInline->Add(AGraphic);
}

void TQELTextPrint::DoPicture(TQELBitmap* ABitmap, double AY, double AX)
{
  if (!ABitmap) return;
  // The bitmap's size is kept in points.
  FGDI->DrawF(AX, AY, FGDI->PtToPixXF(ABitmap->GetWidth()), FGDI->PtToPixYF(ABitmap->GetHeight()), ABitmap);
}

// Handles the marks of bookmarks, form fields and other linked runs, and returns the text PrintRow
// should print in the run's place. That is empty except at the first run of a check box or
// drop-down field.
std::u16string TQELTextPrint::DoCRLinked(double AX, double AY, TQELPhyRow* ARow, TQELCharRunLinked* ACR)
{
  TQELLogPara* para = RowPara();
  SetupFormat(para, ACR->GetCHPX());
  // Set anew at each linked run and kept until the next one, so the ordinary runs that follow the
  // middle mark of a text form field get the field's grey background.
  FInFormtext = ACR->Position() == acrlpMiddle && IsFormField(ACR, acftFormText);
  // Where a bookmark begins, for links to jump to (a device that keeps links).
  if (ACR->GetLinkedType() == acrltBookmark && ACR->GetFirst() == ACR && FGDI->FPrinting)
    if (const TQELBookmark* bookmark = ACR->AsBookmark()) FGDI->SaveBookmark(AX, AY - ARow->FAscent, bookmark->GetName());
  if (ACR->GetLinkedType() != acrltComplexField || ACR->GetFirst() != ACR) return std::u16string();
  if (IsFormField(ACR, acftFormCheckBox)) {
    // The box takes 0.9 of the width of five spaces and stands mostly above the baseline: 40
    // pixels give a side of 36, from 32.4 above to 3.6 below. The same five spaces are returned as
    // the text, so the row leaves room for the box.
    const double f = QELPixRound(FGDI->TextWidthF(u"     ")) * 0.9;
    TQELComplexFieldCheckBox* box = ACR->AsComplex()->GetAsCheckBox();
    const double x1 = AX, y1 = AY - 0.9 * f, x2 = AX + f, y2 = AY + 0.1 * f;
    PrintCheckBox(0xFFFED5, box->FChecked, x1, y1, x2, y2);
    Reselect();
    if (FHitAreas) FHitAreas->AddByPaint(ahatFieldCheckBox, x1, y1, x2, y2, box);
    return u"     ";
  }
  if (IsFormField(ACR, acftFormList)) {
    // The list's text is printed by the caller after this returns, and the flag gives it the grey
    // of a field.
    FInFormtext = true;
    TQELComplexFieldList* list = ACR->AsComplex()->GetAsComboBox();
    const std::u16string text = list->GetText();
    const double w = QELPixRound(FGDI->TextWidthF(text));
    // The button follows the row's height, not the font's: ascent 20 and descent 5 give a width of
    // 20, reaching 20 above the baseline and 4 below it.
    const double f = (double(ARow->FAscent) + ARow->FDescent) * 0.8;
    const double x1 = AX + w, y1 = AY - f, x2 = AX + w + f, y2 = AY + 0.2 * f;
    PrintDropDown(0xAFAFAF, x1, y1, x2, y2);
    Reselect();
    if (FHitAreas) FHitAreas->AddByPaint(ahatFieldDropDown, x1, y1, x2, y2, list);
    return text;
  }
  return std::u16string();
}

void TQELTextPrint::PrintCheckBox(uint32_t AColor, bool AChecked, double AX1, double AY1, double AX2, double AY2)
{
  FGDI->SetPenWidth(2);
  FGDI->SetPenColor(0);
  FGDI->SetBrushColor(AColor);
  FGDI->RectangleF(AX1, AY1, AX2, AY2);
  // The frame is drawn with a pen of 2; setting it back here gives the cross thin lines and leaves
  // the pen at 1 for later painting.
  FGDI->SetPenWidth(1);
  if (AChecked) {
    FGDI->LineF(AX1, AY1, AX2, AY2);
    FGDI->LineF(AX1, AY2, AX2, AY1);
  }
}

void TQELTextPrint::PrintDropDown(uint32_t AColor, double AX1, double AY1, double AX2, double AY2)
{
  FGDI->SetPenColor(0);
  FGDI->SetBrushColor(AColor);
  FGDI->RectangleF(AX1, AY1, AX2, AY2);
  FGDI->SetPenWidth(2);
  const double mid = (AX1 + AX2) / 2, h = AY2 - AY1;
  FGDI->LineF(mid, AY1, mid, AY2);
  // The arrow head starts at 0.6 of the height on both sides and meets at the bottom centre: for a
  // button 20 high the sides start 12 below its top.
  FGDI->MoveToF(AX1, AY1 + 0.6 * h);
  FGDI->LineToF(mid, AY2);
  FGDI->LineToF(AX2, AY1 + 0.6 * h);
  FGDI->SetPenWidth(1);
}

// Opens an underline span at this run: takes its style and colour, then gathers the metrics of the
// neighbours with the same style. FFontData is left holding the font of the last run looked at, so
// the caller must set up its own again.
void TQELTextPrint::CalcUnderline(const TQELLogPara* APara, TQELCharRun* ACR)
{
  if (FULData->FStyle != zocuNone) FULData->Clear();
  FULData->FStyle = FFontData->FUnderline;
  const uint32_t ulColor = FFontData->FULColor;
  // A colour of its own wins; if the underline has none, it follows the text.
  if (ulColor != 0 && ulColor != 0xFF000000u)
    FULData->FColor = ulColor;
  else
    FULData->FColor = ACR->GetCHPX() ? ACR->GetCHPX()->GetStyledColor() : FFontData->FColor;
  if (FULData->FColor == 0xFF000000u) FULData->FColor = 0;
  FGDI->GetTextMetric();
  FULData->Update(FGDI->FTM.UnderscorePosition, FGDI->FTM.UnderscoreSize);
  const TQELChpUnderline style = FULData->FStyle;
  // A run without character properties of its own ends the span, even next to underlined text.
  auto same = [style](const TQELCharRun* CR) { return CR->GetCHPX() && CR->GetCHPX()->GetStyledUnderline() == style; };
  auto widen = [&](const TQELCharRun* CR) {
    SetupFormat(APara, CR->GetCHPX());
    FGDI->GetTextMetric();
    FULData->Update(FGDI->FTM.UnderscorePosition, FGDI->FTM.UnderscoreSize);
  };
  // Both walks go beyond the row and stop only at a change of style or the end of the chain, so a
  // span broken over several rows has the same thickness and distance in each.
  for (TQELCharRun* CR = ACR->Prev(); CR && same(CR); CR = CR->Prev()) widen(CR);
  for (TQELCharRun* CR = ACR->Next(); CR && same(CR); CR = CR->Next()) widen(CR);
}

void TQELTextPrint::PaintUnderline(double AY, double AX1, double AX2)
{
  const double x1 = QELPixRound(AX1), x2 = QELPixRound(AX2);
  const double s = FULData->Size();
  // The position is subtracted, so a negative one puts the line below the baseline: -3 at AY 100
  // gives 103.
  const double y = QELPixRound(AY - FULData->Pos());
  // Turns points into whole pixels, at least 1, so that no part of a dash pattern vanishes at a
  // small zoom.
  auto u = [&](double n) { return std::max<int32_t>(1, QELPixRound(FGDI->PtToPixYF(n))); };
  auto thin = [&]() { return double(QELPixRound(0.7 * s)); };
  auto heavy = [&]() { return double(QELPixRound(0.8 * s)); };
  // At least 2 pixels, so a thick line does not shrink to a hairline with small fonts. For a size
  // of 10 the thin line is 7 and the thick one 8.
  auto thick = [&]() { return std::max(2.0, double(QELPixRound(0.8 * s))); };
  // Dashed lines occupy y - t .. y.
  auto styled = [&](double t, const TQELLineStyle& AStyle) {
    t = std::max(1.0, t);
    FGDI->LineHorizStyled(x1, x2, y - t, t, AStyle);
  };
  switch (FULData->FStyle) {
    case zocuSingle:
    case zocuWords: FGDI->LineHorizF(x1, x2, y, thin(), false); break;
    case zocuDouble: {
      const double t = QELPixRound(0.4 * s);
      // The upper line of the pair; the lower is kept at least 3 pixels under it so that they do
      // not merge. With y2 at 100 and y at 102, the lower goes to 103.
      const double y2 = QELPixRound(AY - FULData->Pos() - s);
      FGDI->LineHorizF(x1, x2, y2, t, true);
      FGDI->LineHorizF(x1, x2, std::max(y2 + 3, y), t, true);
      break;
    }
    case zocuThick: FGDI->LineHorizF(x1, x2, y, thick(), false); break;
    case zocuDotted: styled(thin(), {u(1), u(1)}); break;
    case zocuDottedHeavy: styled(heavy(), {u(1), u(1)}); break;
    case zocuDash: styled(thin(), {u(6), u(3)}); break;
    case zocuDashedHeavy: styled(thick(), {u(6), u(3)}); break;
    case zocuDashLong: styled(thin(), {u(12), u(6)}); break;
    case zocuDashLongHeavy: styled(thick(), {u(12), u(6)}); break;
    case zocuDotDash: styled(thin(), {u(2), u(2), u(6), u(2)}); break;
    case zocuDashDotHeavy: styled(thick(), {u(2), u(2), u(6), u(2)}); break;
    case zocuDotDotDash: styled(thin(), {u(2), u(2), u(2), u(2), u(6), u(2)}); break;
    case zocuDashDotDotHeavy: styled(thick(), {u(2), u(2), u(2), u(2), u(6), u(2)}); break;
    case zocuWave:
    case zocuWavyHeavy: {
      const int32_t w = std::max<int32_t>(4, QELPixRound(1.1 * s));
      if (FULData->FStyle == zocuWavyHeavy) FGDI->SetPenWidth(2);
      // The wave is kept from rising above the baseline into the letters: with AY 100, y 103 and a
      // height of 4 it would start at 99 and is moved to 100.
      FGDI->LineHorizWave(int32_t(x1), int32_t(x2), int32_t(std::max<double>(QELPixRound(AY), y - w)), w);
      if (FULData->FStyle == zocuWavyHeavy) FGDI->SetPenWidth(1);
      break;
    }
    case zocuWavyDouble: {
      const int32_t w = std::max<int32_t>(2, QELPixRound(0.2 * s));
      // The two waves normally lie at y - 3w and y - w. If the upper would rise above the
      // baseline, both move down: with AY 100, y 103 and w 2, 97 is too high, so they go to 101
      // and 105.
      if (y - 3 * w < QELPixRound(AY)) {
        FGDI->LineHorizWaveSmall(int32_t(x1), int32_t(x2), int32_t(y - w), w);
        FGDI->LineHorizWaveSmall(int32_t(x1), int32_t(x2), int32_t(y + w), w);
      } else {
        FGDI->LineHorizWaveSmall(int32_t(x1), int32_t(x2), int32_t(y - 3 * w), w);
        FGDI->LineHorizWaveSmall(int32_t(x1), int32_t(x2), int32_t(y - w), w);
      }
      break;
    }
    default: break;
  }
}

void TQELTextPrint::PaintRevisionUnderline(int32_t AMode, double AY, double AX1, double AX2)
{
  FGDI->GetTextMetric();
  const TQELTextmetrics& tm = FGDI->FTM;
  // Goes on from where the last revision underline ended, so neighbouring inserted runs share one
  // line without gaps from rounding. With -1 it starts at this text.
  const double x1 = FLastRevisionX == -1 ? double(QELPixRound(AX1)) : double(FLastRevisionX);
  const double x2 = QELPixRound(AX2);
  double y = QELPixRound(AY - tm.UnderscorePosition);
  FGDI->SetPaintColor(FFontData->GetVisibleColor());
  if (AMode == 3) {
    const double t = QELPixRound(0.4 * tm.UnderscoreSize);
    const double y2 = QELPixRound(AY - tm.UnderscorePosition - tm.UnderscoreSize);
    FGDI->LineHorizF(x1, x2, y2, t, true);
    y = std::max(y2 + 3, y);
    FGDI->LineHorizF(x1, x2, y, t, true);
  }
  FGDI->LineHorizF(x1, x2, y, QELPixRound(0.7 * tm.UnderscoreSize), false);
  // Kept for the next run; PrintTextMarker puts it back to -1 where the line must not go on.
  FLastRevisionX = QELPixRound(AX2);
}

void TQELTextPrint::PaintMisspelled(double AY, double AX1, double AX2)
{
  // The metrics are read again, as the wave's height depends on the font now selected and FTM may
  // hold those of another run.
  FGDI->GetTextMetric();
  FGDI->SetPaintColor(0xFF0000);
  // At a small zoom the step can round to 0: the wave still advances.
  const int32_t w = std::max<int32_t>(1, QELPixRound(FGDI->PtToPixYF(2)));
  FGDI->LineHorizWaveSmall(QELPixRound(AX1), QELPixRound(AX2), QELPixRound(AY - FGDI->FTM.UnderscorePosition), w);
}

void TQELTextPrint::PrintNumbering(TQELLogPara* APara, double AX, double AY)
{
  const TQELPAPX* papx = APara ? APara->GetPAPX() : nullptr;
  auto* level = papx ? dynamic_cast<TQELNumbering*>(papx->GetNumbering()) : nullptr;
  if (!level) return;
  // The number has character properties of its own, so it may differ in face and colour from the
  // text. Automatic colour is settled after them, against this paragraph's background.
  SetupFormat(APara, level->FCHPX.get());
  ApplyAutoColor(APara);
  // The number takes the size of the paragraph's first run (three quarters
  // of it for a bullet), for this painting only.
  double textSize = FFontData->FSize;
  if (APara->Count() > 0 && APara->GetItems(0)->GetCHPX()) {
    const double size = APara->GetItems(0)->GetCHPX()->GetSize();
    // A missing or unusable size leaves the level's own. A first run of size 12 gives a number of
    // 12 or a bullet of 9, while textSize keeps the full 12 for a picture bullet.
    if (std::isfinite(size) && size > 0) {
      textSize = size;
      FFontData->FSize = level->FStyle == anstBullet ? size * 0.75 : size;
      Reselect();
    }
  }
  // Numbers and bullets stand where the paragraph's first line begins.
  const double x = AX + QELPixRound(FGDI->PtToPixXF(papx->NumberingNumIndent()));
  if (level->FStyle == anstBullet) {
    // A picture bullet at the size of the paragraph's text, standing on
    // the baseline; one whose picture cannot be drawn is a plain bullet,
    // never the character its level text names in a symbol font.
    if (TQELGraphicPicture* pic = QELSizeBulletPicture(level, textSize)) {
      FGDI->DrawF(x, AY - FGDI->PtToPixYF(pic->FRotHeight), pic);
    } else {
      // A bullet of a symbol font as the character it shows; one the font
      // table does not know is shown as a plain bullet, never as a box.
      const bool plain = level->GetPicture() != nullptr;
      std::u16string bullet = plain ? std::u16string(1, char16_t(0x2022)) : QELBulletLabel(level->FText);
      const bool symbolFace = !plain && IsSymbolFontFace(FFontData->FName);
      bool mapped = plain;
      for (char16_t& c : bullet) {
        if (plain) continue;  // the plain bullet stands as it is
        // A character the table knows is replaced by what it shows. An unknown one becomes a plain
        // bullet if it lies in 0xF000 to 0xF0FF or is an ordinary code above the space in a symbol
        // face; others are left.
        if (const char16_t shown = SymbolFontChar(FFontData->FName, c)) {
          c = shown;
          mapped = true;
        } else if ((c >= 0xF000 && c <= 0xF0FF) || (symbolFace && c > 0x20 && c < 0x100)) {
          c = 0x2022;
          mapped = true;
        }
      }
      if (mapped) {
        FFontData->FName = std::u16string(kSymbolFontStandIn);
        Reselect();
      }
      // Placed by its alignment, as a number is: a right-aligned bullet
      // ends where the line begins, never over its text.
      const double w = FGDI->TextWidthF(bullet);
      FGDI->TextOutF(level->FAlign == zoptaCenter ? x - w / 2 : level->FAlign == zoptaRight ? x - w : x, AY, bullet);
    }
    return;
  }
  const std::u16string& text = APara->FNumbText;
  // The width is needed to place the number against the indent: with x at 100 and 20 pixels of
  // text, it starts at 90 when centred and at 80 when right-aligned.
  const double w = FGDI->TextWidthF(text);
  FGDI->TextOutF(level->FAlign == zoptaCenter ? x - w / 2 : level->FAlign == zoptaRight ? x - w : x, AY, text);
}

// Paints only the grey background, moving AX past it. Without a current row the ascent and descent
// count as 0, so the box has no height.
void TQELTextPrint::PrintField(const std::u16string& AText, double& AX, double AY)
{
  const double w = QELPixRound(FGDI->TextWidthF(AText));
  FGDI->SetPaintColor(0xAFAFAF);
  FGDI->RectangleF(AX, AY - (FRow ? FRow->FAscent : 0), AX + w, AY + (FRow ? FRow->FDescent : 0));
  AX += w;
}

// Like PrintField but in a given colour and with AX left in place, so that the text can then be
// drawn over it.
void TQELTextPrint::PrintHighlight(const std::u16string& AText, double AX, double AY, uint32_t AColor)
{
  const double w = QELPixRound(FGDI->TextWidthF(AText));
  FGDI->SetPaintColor(AColor);
  FGDI->RectangleF(AX, AY - (FRow ? FRow->FAscent : 0), AX + w, AY + (FRow ? FRow->FDescent : 0));
}

void TQELTextPrint::PrintTextSelected(const std::u16string& AText, double& AX, double AY, uint32_t AColor)
{
  // The fill goes first so that it does not cover the text, and the font is selected again after
  // it. AX then moves on by the width in whole pixels, the same width the fill has.
  PrintHighlight(AText, AX, AY, AColor);
  Reselect();
  Print(AText, AX, AY);
  AX += QELPixRound(FGDI->TextWidthF(AText));
}

double TQELTextPrint::SetTextJustification(double ABreakExtra, int32_t ABreakCount)
{
  return FGDI->SetTextJustificationF(ABreakExtra, ABreakCount);
}
