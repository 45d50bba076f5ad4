/*
 * Measures the characters of one laid-out row and answers questions about the caret from the
 * result. RowChanged finds the row, works out where it starts and passes its runs to DoCharRun,
 * which appends entries to FChars and moves the running x along. Entry 0 is a dummy, so an index
 * into FChars serves as the 1-based offset in the row, and the final entry marks the row's end.
 * TQELCaretRowEditor reads that array and keeps FPrevCaretX, which SaveX sets and RestoreX aims
 * for once the new row has been measured.
 */
#include "QEL/editor/QELCaretRow.h"

#include <algorithm>
#include <cmath>

#include "Platform/QELException.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELGDIText.h"

TQELRowEditor::TQELRowEditor(TQELGDI* AGDI, TQELCHP* AMasterCHP, TQELClientArea* AArea)
    : FArea(AArea), FMasterCHP(AMasterCHP), FGDI(AGDI), FFontData(std::make_unique<TQELFontDataDoc>())
{
  Clear();
}

TQELRowEditor::~TQELRowEditor() = default;

void TQELRowEditor::Clear()
{
  // One entry has to remain, since GetChar and CaretChar fall back on FChars.front().
  FChars.assign(1, TQELPhyCharData{});
  FPos = nullptr;
}

void TQELRowEditor::RowChanged(TQELLogPhyPosition* APos)
{
  // Clear also nulls FPos, so it has to run before the new position is stored.
  Clear();
  FPos = APos;
  FRow = nullptr;
  FPara = nullptr;
  FTabCount = 0;
  double x = 0;
  if (APos && APos->FPara && APos->Rows() && APos->Rows()->Count() > 0) {
    APos->MakeValid();
    const int32_t ri = APos->FindRow(APos->FCharPos);
    if (ri >= 0) {
      APos->FRowIndex = ri;
      FRow = APos->Rows()->GetItems(ri);
      FPara = APos->FPara;
    }
  }
  if (FRow) {
    // Placed as the painter places the row.
    const TQELPAPX* papx = FPara->GetPAPX();
    // As laid out: the styles along the paragraph's chain, its table's style.
    const TQELParaData* laid = FPara->GetRows()->FParaData.get();
    TQELPapTextAlign align = laid ? laid->FAlignment : papx ? papx->GetStyleAlignment() : zoptaLeft;
    // In a right-to-left paragraph left and right change places; other alignments stay as they
    // are.
    if (papx && papx->FRTL) {
      if (align == zoptaLeft)
        align = zoptaRight;
      else if (align == zoptaRight)
        align = zoptaLeft;
    }
    TQELTableCell* cell = FPara->Cell();
    // A cell's width is in points and is converted, so 72 points at 96 pixels per inch give 96.
    // Outside a table the row's own FPagWidth serves, or the client area when that is not
    // positive.
    const double width =
        cell ? FGDI->PixelsPerInchX() / 72.0 * cell->GetClientWidth()
             : (FRow->FPagWidth > 0 ? double(FRow->FPagWidth) : (FArea ? FArea->GetCX2() - FArea->GetCX1() : 0));
    x = FRow->GetX();
    // With a width of 600 and a row 200 wide, centring adds 200 to x and right alignment adds 400.
    if (align == zoptaCenter)
      x += width / 2 - FRow->FWidth / 2;
    else if (align == zoptaRight)
      x += width - FRow->FWidth;
    if (!FRow->Empty()) {
      TQELCharRun* first = FRow->FCR1;
      TQELCharRun* last = FRow->FCR2;
      if (first == last) {
        // Both ends are included: positions 3 to 7 give 5 characters from 3 on. A start below 1
        // counts as 1.
        DoCharRun(x, first, FRow->FCRPos2 - std::max(FRow->FCRPos1, 1) + 1, std::max(FRow->FCRPos1, 1));
      } else {
        DoCharRun(x, first, first->Len() - std::max(FRow->FCRPos1, 1) + 1, std::max(FRow->FCRPos1, 1));
        // Runs between the first and the last lie wholly in this row, so they are measured from 1
        // over their full length.
        for (TQELCharRun* cr = first->Next(); cr && cr != last; cr = cr->Next()) DoCharRun(x, cr, cr->Len(), 1);
        DoCharRun(x, last, FRow->FCRPos2, 1);
      }
    }
  }
  // This entry is added even without a row, and its X is where the caret stands after the last
  // character.
  FChars.push_back(TQELPhyCharData{0, x, 0});
  FGDI->SetTextJustification(0, 0);
}

void TQELRowEditor::DoCharRun(double& AX, TQELCharRun* ACR, int32_t ACount, int32_t AIndex)
{
  if (!ACR || ACount <= 0) return;
  // Hidden text takes no room on its row, as laid out: its positions share
  // one x.
  const bool hidden = QELRunHidden(ACR, FPara);
  switch (ACR->Type_()) {
    case acrtText:
    case acrtBreak:
    case acrtHyperlink:
    case acrtSimpleField:
    case acrtFootnote:
    case acrtFootnoteRef: {
      ACR->SetupFontData(FFontData.get(), FPara ? FPara->GetRows()->FParaData.get() : nullptr,
                         FPara ? FPara->GetPAPX() : nullptr);
      // TextWidthF measures with the font set in FGDI, so the run's font must be selected before
      // any width is taken.
      FGDI->SetFont(FFontData.get());
      const std::u16string text = ACR->GetText();
      // A mark such as "12" fills one position in the text, so it gets one entry with the width of
      // both digits.
      if (ACR->IsNoteMark()) {
        // Its one place shows the whole number.
        const double w = hidden || text.empty() ? 0 : FGDI->TextWidthF(text);
        FChars.push_back(TQELPhyCharData{text.empty() ? char16_t(0) : text.front(), AX, w});
        AX += w;
        break;
      }
      const double extra = FRow ? FRow->FBreakCharExtra : 0;
      for (int32_t i = 0; i < ACount; ++i) {
        // AIndex counts from 1 and the string from 0, so AIndex 3 starts at text[2]. The test
        // below ends the loop if the text is shorter than ACount.
        const size_t at = size_t(AIndex - 1 + i);
        if (at >= text.size()) break;
        const char16_t c = text[at];
        // An optional hyphen takes room only at a row's end.
        double w = hidden || c == QELOptionalHyphen ? 0 : FGDI->TextWidthF(std::u16string(1, c));
        // Justified rows widen each space: one 4 pixels wide with an extra of 1.5 takes 5.5.
        if (c == u' ' && extra > 0 && !hidden) w += extra;
        FChars.push_back(TQELPhyCharData{c, AX, w});
        AX += w;
      }
      break;
    }
    case acrtTab: {
      if (hidden) {
        FChars.push_back(TQELPhyCharData{9, AX, 0});
        break;
      }
      ++FTabCount;
      const double rowX = FRow ? FRow->GetX() : 0;
      // MapTab works from the row's left edge, so rowX is taken off here and added back
      // afterwards. As p starts at w, a tab without a paragraph gets no width.
      const double w = std::max(AX - rowX, 0.0);
      double p = w;
      auto* tab = static_cast<TQELCharRunTab*>(ACR);
      const TQELTabStop* stop =
          FPara ? FPara->MapTab(tab, FRow ? FRow->FPagWidth : 0, w, p, FTabCount == 1 && FRow && FRow->GetIsFirst())
                : nullptr;
      p += rowX;
      // With a stop at 200 and an FPixelWidth of 60, the tab ends at 170 for a centred stop and at
      // 140 for a right or decimal one.
      if (stop && stop->FAlignment == atsaCenter)
        p -= tab->FPixelWidth / 2;
      else if (stop && (stop->FAlignment == atsaRight || stop->FAlignment == atsaDecimal))
        p -= tab->FPixelWidth;
      // A tab never runs backwards; without this its width could be negative and the x values
      // would no longer rise along the row.
      if (p < AX) p = AX;
      FChars.push_back(TQELPhyCharData{9, AX, p - AX});
      AX = p;
      break;
    }
    case acrtGraphic: {
      // A missing graphic still gets an entry, with no width, so that the offsets after it stay
      // right. The 8 tells XToRelCharPos not to split it in halves.
      TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(ACR)->GetGraphic();
      const double w = g && !hidden ? FGDI->PixelsPerInchX() / 72.0 * g->FRotWidth : 0;
      FChars.push_back(TQELPhyCharData{8, AX, w});
      AX += w;
      break;
    }
    case acrtPicture: {
      TQELBitmap* b = static_cast<TQELCharRunPicture*>(ACR)->GetBitmap();
      const double w = b && !hidden ? FGDI->PixelsPerInchX() / 72.0 * b->GetWidth() : 0;
      FChars.push_back(TQELPhyCharData{8, AX, w});
      AX += w;
      break;
    }
    default: break;  // linked runs, field characters and instructions take no room here
  }
}

int32_t TQELRowEditor::XToRelCharPos(double AX) const
{
  if (AX <= 0) return 1;
  const int32_t last = int32_t(FChars.size()) - 1;
  // Left of the first character: the row's start, not its end.
  if (last >= 2 && AX < FChars[1].X) return 1;
  // For a character at X 10 with Width 8, an AX of 14 gives i and 15 gives i + 1.
  for (int32_t i = 1; i < last; ++i) {
    const TQELPhyCharData& d = FChars[size_t(i)];
    if (d.X <= AX && AX <= d.X + d.Width) return (d.C == 8 || AX <= d.X + d.Width / 2) ? i : i + 1;
  }
  return last;
}

// ---- The caret's row -----------------------------------------------------------

TQELCaretLogPhyPosition* TQELCaretRowEditor::GetCaretPos() const { return dynamic_cast<TQELCaretLogPhyPosition*>(FPos); }

TQELPhyCharData TQELCaretRowEditor::GetChar(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= int32_t(FChars.size())) return FChars.front();
  return FChars[size_t(AIndex)];
}

TQELPhyCharData TQELCaretRowEditor::CaretChar() const
{
  if (!FPos || !FPos->FPara || FPos->FRowIndex < 0) return FChars.front();
  try {
    return GetChar(FPos->RelativePos());
  } catch (const QELException&) {
    // If the offset cannot be worked out the dummy entry is returned, so CaretX is 0.
    return FChars.front();
  }
}

double TQELCaretRowEditor::CaretY() const
{
  TQELPhyRow* row = FPos && FPos->FPara && FPos->FRowIndex >= 0 ? FPos->GetRow() : nullptr;
  return row ? double(row->FY) + row->FDescent : 0;
}

double TQELCaretRowEditor::CaretH() const
{
  TQELPhyRow* row = FPos && FPos->FPara && FPos->FRowIndex >= 0 ? FPos->GetRow() : nullptr;
  return row ? double(row->FAscent) + row->FDescent : 0;
}

void TQELCaretRowEditor::SaveX()
{
  // RowChanged leaves this value alone, so it lasts while the caret passes through rows of other
  // lengths.
  FPrevCaretX = FChars.empty() ? 0 : std::nearbyint(CaretX());
}

int32_t TQELCaretRowEditor::MatchPrevCP() const
{
  // Entry i holds the x of the row's place i (the last: its end).
  int32_t best = 1;
  // The strict comparison keeps the earlier place on a tie: with places at 0 and 10, a remembered
  // x of 5 gives the first.
  for (int32_t i = 2; i < int32_t(FChars.size()); ++i)
    if (std::fabs(FChars[size_t(i)].X - FPrevCaretX) < std::fabs(FChars[size_t(best)].X - FPrevCaretX)) best = i;
  return best;
}

void TQELCaretRowEditor::RestoreX()
{
  TQELCaretLogPhyPosition* caret = GetCaretPos();
  // MatchPrevCP searches FChars, so RowChanged must have measured the caret's new row before this.
  if (caret && caret->FPara && caret->FRowIndex >= 0) caret->UpdatePosRelative(MatchPrevCP());
}

bool TQELCaretRowEditor::Equal(const TQELLogPos* APos) const { return FPos && APos && FPos->Equal(APos); }

bool TQELCaretRowEditor::Equal(const TQELLogPara* APara, int32_t ARowIndex) const
{
  if (!FPos || FPos->FPara != APara || FChars.empty()) return false;
  // A negative index means the row is not yet known, so it is looked up from the character
  // position and not stored.
  if (FPos->FRowIndex < 0) {
    const int32_t ri = FPos->FindRow(FPos->FCharPos);
    return ri == ARowIndex;
  }
  return FPos->FRowIndex == ARowIndex;
}
