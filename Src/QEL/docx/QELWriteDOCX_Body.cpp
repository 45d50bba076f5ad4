// The DOCX writer's content: paragraphs with their sections and frames,
// the kinds of run, hyperlinks and simple fields over several runs,
// complex and form fields, bookmarks, permissions, comments, tracked
// changes and tables with cell permissions.
#include "QEL/docx/QELWriteDOCX.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace W = xpgQELDOCX;

namespace {

constexpr int32_t kBodyWriteNotSet = 0x7FFFFFF0;

// Whether the code unit AC of a run's text is written as an element of its
// own: a non-breaking hyphen, an optional hyphen, or a character of a
// symbol font (read as the codes from F000).
bool BodyOwnElementChar(char16_t AC)
{
  return AC == u'\u2011' || AC == u'\u00AD' || (AC >= 0xF000 && AC <= 0xF0FF);
}

// The first position from AFrom on whose code unit BodyOwnElementChar
// takes, or the text's length. Nearly all text lies below U+00AD: eight
// code units are passed over at a time while none of them reaches it.
size_t BodyNextOwnElementChar(const std::u16string& AText, size_t AFrom)
{
  const size_t n = AText.size();
  size_t i = AFrom;
  while (i < n) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(0x00AC);
    while (i + 8 <= n) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AText.data() + i));
      // Unsigned saturating subtraction leaves zero for every unit up to 00AC.
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(x, below), _mm_setzero_si128())) != 0xFFFF) break;
      i += 8;
    }
#endif
    // The eight units with one at or above U+00AD (or the last few).
    for (const size_t stop = std::min(n, i + 8); i < stop; ++i)
      if (BodyOwnElementChar(AText[i])) return i;
  }
  return n;
}

// A frame value the model holds as "not set" stays out of the file.
int32_t BodyFrameInt(int32_t AValue)
{
  return AValue == 2147483647 ? kBodyWriteNotSet : AValue;
}

// The change wrapper a run's revision asks for; nil for format changes.
W::TCT_RunTrackChangeXpgList* BodyChangeList(W::TEG_RunLevelElts* AElts, TQELRevisionType AType,
                                             W::TCT_RunTrackChangeType& AKind)
{
  switch (AType) {
    case artInsert: AKind = W::ctrtctIns; return AElts->Create_InsXpgList();
    case artDelete: AKind = W::ctrtctDel; return AElts->Create_DelXpgList();
    case artMoveFrom: AKind = W::ctrtctMoveFrom; return AElts->Create_MoveFromXpgList();
    case artMoveTo: AKind = W::ctrtctMoveTo; return AElts->Create_MoveToXpgList();
    default: return nullptr;
  }
}

bool BodyIsMoveMarker(const TQELCharRun* ARun)
{
  return ARun->Type_() == acrtLinked &&
         static_cast<const TQELCharRunLinked*>(ARun)->GetLinkedType() == acrltRevision;
}

std::u16string BodyCnfText(uint16_t AValue)
{
  std::u16string s(12, u'0');
  for (int32_t i = 0; i < 12; ++i)
    if (AValue & (1u << (11 - i))) s[size_t(i)] = u'1';
  return s;
}

// The cell's content is empty, or its last block (markup after it aside)
// is a table.
bool BodyCellNeedsClosingPara(const W::TCT_BlockContents* AContent)
{
  for (int32_t i = AContent->Count() - 1; i >= 0; --i) {
    const W::TCT_BlockContent* item = AContent->GetItems(i);
    if (item->FTbl) return true;
    if (item->FP || item->FSdt || item->FCustomXml || item->FKept) return false;
  }
  return true;
}

// A cell's width in points when the cell states one (fixed, a share of a
// table whose width is known, or the preferred width of an automatic cell,
// as a web page's reader gives its cells); 0 when it does not.
double BodyKnownCellWidth(const TQELTableCell* ACell)
{
  const TQELTableCellProps* p = ACell->GetProps();
  if (!p || (p->FWidthType != atwtPoints && p->FWidthType != atwtPercent && p->FWidthType != atwtAuto)) return 0;
  const double w = ACell->CalculatedWidth();
  return std::isfinite(w) && w > 0 ? w : 0;
}

// The grid columns row ARow covers: the empty ones before and after its
// cells and the cells' spans.
size_t BodyRowGridColumns(const TQELTableRow* ARow)
{
  size_t n = size_t(std::max(0, ARow->FGridBefore)) + size_t(std::max(0, ARow->FGridAfter));
  for (int32_t c = 0; c < ARow->Count(); ++c) n += size_t(std::max(1, ARow->GetCells(c)->GetGridSpan()));
  return n;
}

// A width in points as whole twips inside the 32-bit range, at least AMin.
int32_t BodyTwipsOf(double APoints, int32_t AMin)
{
  const double t = std::nearbyint(APoints * 20);
  return std::isfinite(t) ? int32_t(std::clamp(t, double(AMin), 2.0e9)) : AMin;
}

// The width of each grid column of ATable in twips. The grid the table
// was read with, when it has one covering every row, is the grid the table
// is laid out on and is written as it is. Otherwise the grid has as many
// columns as its widest row covers (a cell covers its grid span, a row's
// empty room before and after its cells its own columns). A column
// takes the width of a cell that covers it alone, rows with more cells
// first (or of a row's room before or after its cells, when that is one
// column); what a spanning cell's width leaves over the columns it covers is
// shared among those still open; the columns left share what a fixed table
// width leaves, else take the mean of the known ones, else ADefault points
// (the width the table may fill) is shared evenly. Every column is at least
// one twip wide, so readers that size columns by share always have a total.
std::vector<int32_t> BodyGridWidths(const TQELTable* ATable, double ADefault)
{
  std::vector<const TQELTableRow*> rows;
  size_t cols = 0;
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    const TQELTableRow* row = ATable->GetRows(r);
    cols = std::max(cols, BodyRowGridColumns(row));
    rows.push_back(row);
  }
  if (!ATable->FGrid.empty() && ATable->FGrid.size() >= cols) {
    double total = 0;
    for (double v : ATable->FGrid) total += std::isfinite(v) ? std::max(v, 0.0) : 0;
    if (total > 0) {
      std::vector<int32_t> out;
      out.reserve(ATable->FGrid.size());
      for (double v : ATable->FGrid) out.push_back(BodyTwipsOf(v, 0));
      return out;
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TQELTableRow* A, const TQELTableRow* B) { return A->Count() > B->Count(); });
  std::vector<double> w(cols, 0);  // points; 0 while open
  for (const TQELTableRow* row : rows) {
    // Room before or after the cells that is one column of a known width.
    if (row->FGridBefore == 1 && row->FWBefore > 0 && w[0] == 0) w[0] = row->FWBefore;
    if (row->FGridAfter == 1 && row->FWAfter > 0) {
      const size_t last = BodyRowGridColumns(row) - 1;
      if (w[last] == 0) w[last] = row->FWAfter;
    }
  }
  for (int32_t pass = 0; pass < 2; ++pass)
    for (const TQELTableRow* row : rows) {
      size_t g = size_t(std::max(0, row->FGridBefore));
      for (int32_t c = 0; c < row->Count(); ++c) {
        const TQELTableCell* cell = row->GetCells(c);
        const size_t span = size_t(std::max(1, cell->GetGridSpan()));
        const double cw = BodyKnownCellWidth(cell);
        if (cw > 0 && pass == 0 && span == 1 && w[g] == 0) w[g] = cw;
        if (cw > 0 && pass == 1 && span > 1) {
          double known = 0;
          size_t open = 0;
          for (size_t k = g; k < g + span; ++k) w[k] > 0 ? known += w[k] : ++open;
          if (open > 0 && cw - known > 0)
            for (size_t k = g; k < g + span; ++k)
              if (w[k] == 0) w[k] = (cw - known) / double(open);
        }
        g += span;
      }
    }
  double known = 0;
  size_t open = 0;
  for (double v : w) v > 0 ? known += v : ++open;
  if (open > 0) {
    double share = 0;
    const TQELTAPX* tapx = ATable->GetTAPX();
    if (tapx && tapx->GetWidthType() == atwtPoints && tapx->GetWidth() - known > 0)
      share = (tapx->GetWidth() - known) / double(open);
    else if (open < cols)
      share = known / double(cols - open);
    else
      share = ADefault / double(cols);
    for (double& v : w)
      if (v == 0) v = share;
  }
  std::vector<int32_t> out;
  out.reserve(cols);
  for (double v : w) out.push_back(BodyTwipsOf(v, 1));
  return out;
}

// Whether a paragraph of style AStyle is in a list by its style: the style
// or one it is based on holds a list level (a cycle ends at the step cap).
bool BodyStyleHasNumbering(const TQELStyle* AStyle)
{
  for (int32_t n = 0; AStyle && n < 64; ++n, AStyle = AStyle->FBasedOn) {
    const auto* ps = dynamic_cast<const TQELParaStyle*>(AStyle);
    if (ps && ps->FPAPX && ps->FPAPX->Has(zopiNumbering)) return true;
  }
  return false;
}

// Whether ARun is the mark of a bookmark, permission or comment whose
// chain holds none (a copy's stand-in): it writes nothing.
bool BodyMarkNamesNothing(const TQELCharRun* ARun)
{
  if (ARun->Type_() != acrtLinked) return false;
  const auto* mark = static_cast<const TQELCharRunLinked*>(ARun);
  const TQELCharRunLinkedType kind = mark->GetLinkedType();
  if (kind != acrltBookmark && kind != acrltPermission && kind != acrltComment) return false;
  for (const TQELCharRunLinked* m = mark->GetFirst(); m; m = m->GetLinkedNext())
    if (m->GetField()) return false;
  return true;
}

// Whether APara holds anything but empty text runs.
bool BodyParaHasContent(const TQELLogPara* APara)
{
  for (int32_t i = 0; i < APara->Count(); ++i) {
    const TQELCharRun* run = APara->GetItems(i);
    if ((run->Type_() != acrtText || !run->GetRawText().empty()) && !BodyMarkNamesNothing(run)) return true;
  }
  return false;
}

}  // namespace

// ---- Content items ------------------------------------------------------------------------

W::TEG_ContentRunContent* TQELWriteDOCX::NewRunContent(W::TEG_PContentList* AList, TQELCharRun* ARun)
{
  W::TEG_ContentRunContent* crc = AList->Add()->FEG_ContentRunContent.get();
  // A right-to-left run (read from a w:dir or w:bdo, or a right-to-left
  // span of a web page) goes inside a right-to-left embedding.
  if (const TQELCHPX* chpx = ARun ? ARun->GetCHPX() : nullptr; chpx && chpx->GetRTL()) {
    W::TCT_DirContentRun* dir = crc->Add_Dir(false);
    dir->FVal = u"rtl";
    crc = dir->FEG_PContents->Add()->FEG_ContentRunContent.get();
  }
  const TQELRevisionData* rev = ARun ? ARun->GetRevision() : nullptr;
  if (!rev || BodyIsMoveMarker(ARun)) return crc;
  // An empty text run only carries the format typing takes there: it
  // inserts or deletes nothing.
  if (ARun->Type_() == acrtText && ARun->GetRawText().empty()) return crc;
  // Text deleted from another reviewer's insertion: the deletion goes
  // inside that insertion, as the change made over it.
  if (rev->FPrior && rev->FPrior->Adds() && rev->Removes()) crc = NewChange(crc, rev->FPrior.get());
  return NewChange(crc, rev);
}

W::TEG_ContentRunContent* TQELWriteDOCX::NewChange(W::TEG_ContentRunContent* ACrc, const TQELRevisionData* ARev)
{
  W::TCT_RunTrackChangeType kind = W::ctrtctIns;
  W::TCT_RunTrackChangeXpgList* list = BodyChangeList(ACrc->FEG_RunLevelElts.Create(), ARev->FRevType, kind);
  if (!list) return ACrc;
  W::TCT_RunTrackChange* change = list->Add();
  change->FType = kind;
  change->FId = FRevisionId++;
  change->FAuthor = ARev->FAuthor;
  change->FDate = ARev->FDate;
  return change->FEG_ContentRunContent.get();
}

void TQELWriteDOCX::DoRunProps(TQELCharRun* ARun, W::TCT_R* AR)
{
  const TQELCHPX* chpx = ARun->GetCHPX();
  if (!chpx || (chpx->Count() == 0 && !chpx->GetRevision())) return;
  W::TCT_RPr* rpr = AR->FEG_RPr->Create_RPr();
  DoCHPXRevision(chpx, rpr->FEG_RPrContent.get());
}

void TQELWriteDOCX::DoCharRun(TQELCharRun* ARun, W::TCT_R* AR)
{
  const std::u16string& text = ARun->GetRawText();
  if (text.empty()) {
    // Its formatting still counts: an empty paragraph is as high as it.
    DoRunProps(ARun, AR);
    return;
  }
  const TQELRevisionData* rev = ARun->GetRevision();
  if (rev && rev->FRevType == artDelete) {
    AR->FEG_RunInnerContent->Create_DelText()->FContent = text;
    DoRunProps(ARun, AR);
    return;
  }
  // A non-breaking hyphen, an optional hyphen and a symbol-font character
  // (the codes from F000 a symbol font's characters are read as) are
  // elements of their own: the text before each goes with it into one run
  // (text is written before them), the text after into the next run of the
  // same list, with the same properties.
  const TQELCHPX* chpx = ARun->GetCHPX();
  W::TCT_R* r = AR;
  size_t from = 0;
  for (size_t i = BodyNextOwnElementChar(text, 0); i < text.size() && r->FRunsList;
       i = BodyNextOwnElementChar(text, i + 1)) {
    const char16_t c = text[i];
    const bool symbol = c >= 0xF000 && c <= 0xF0FF;
    std::u16string font;
    if (symbol) {
      font = chpx ? chpx->GetFontName() : std::u16string();
      if (font.empty()) continue;
    }
    r->FEG_RPr->FT = text.substr(from, i - from);
    DoRunProps(ARun, r);
    W::TEG_RunInnerContent* inner = r->FEG_RunInnerContent.Create();
    if (c == u'\u2011')
      inner->Create_NoBreakHyphen();
    else if (c == u'\u00AD')
      inner->Create_SoftHyphen();
    else {
      W::TCT_Sym* sym = inner->Create_Sym();
      sym->FFont = font;
      sym->FChar = int32_t(c);
    }
    from = i + 1;
    if (from == text.size()) return;
    r = r->FRunsList->Add();
  }
  r->FEG_RPr->FT = text.substr(from);
  DoRunProps(ARun, r);
}

// ---- Paragraphs ------------------------------------------------------------------------------

void TQELWriteDOCX::DoPara(TQELLogPara* APara, W::TCT_P* AP)
{
  if (!APara || !AP) return;
  if (TQELSEP* sep = APara->GetSEP()) DoSEP(sep, AP->Create_PPr()->Create_SectPr());

  W::TEG_PContentList* list = AP->FEG_PContents.get();
  // A right-to-left document holds the runs of its right-to-left
  // paragraphs in visual order; the file keeps logical order (the reader
  // turns it around again), each field's parts in their own order.
  std::vector<int32_t> order;
  const bool visual = FVisualOrder && APara->RunsInVisualOrder();
  if (visual) APara->LogicalRunOrder(order);
  // The floating graphics anchored here come first in the paragraph's
  // visual order, so first in the file unless that order is turned around.
  if (!visual) DoParaGraphics(APara, list, false);
  // An empty text run holds a format waiting for typing; in a paragraph
  // with content it writes nothing (in an empty one it gives the height).
  // A mark that names nothing writes nothing either.
  const bool content = BodyParaHasContent(APara);
  for (int32_t k = 0; k < APara->Count(); ++k) {
    // The runs of one hyperlink or simple field follow each other in both
    // orders: the item written for them takes them all.
    const int32_t first = visual ? order[size_t(k)] : k;
    TQELCharRun* run = APara->GetItems(first);
    if ((content && run->Type_() == acrtText && run->GetRawText().empty()) || BodyMarkNamesNothing(run)) continue;
    k += DoParaRun(APara, first, list) - first;
  }
  if (visual) DoParaGraphics(APara, list, true);
  DoParaProps(APara, AP);
}

void TQELWriteDOCX::DoParaGraphics(TQELLogPara* APara, W::TEG_PContentList* AList, bool AReversed)
{
  // Each floating graphic in a run of its own.
  TQELGraphicObjList* graphics = APara->GetGraphics();
  const int32_t n = graphics ? graphics->Count() : 0;
  for (int32_t k = 0; k < n; ++k) {
    W::TCT_R* r = NewRunContent(AList, nullptr)->AddRun();
    DoGraphic(graphics->GetItems(AReversed ? n - 1 - k : k), APara, false, r);
  }
}

int32_t TQELWriteDOCX::DoParaRun(TQELLogPara* APara, int32_t AIndex, W::TEG_PContentList* AList)
{
  TQELCharRun* run = APara->GetItems(AIndex);
  switch (run->Type_()) {
    case acrtText: DoCharRun(run, NewRunContent(AList, run)->AddRun()); break;
    case acrtTab: DoTabRun(static_cast<TQELCharRunTab*>(run), NewRunContent(AList, run)->AddRun()); break;
    case acrtBreak: DoBreakRun(static_cast<TQELCharRunBreak*>(run), NewRunContent(AList, run)->AddRun()); break;
    case acrtGraphic:
      DoGraphic(static_cast<TQELCharRunGraphic*>(run)->GetGraphic(), APara, true, NewRunContent(AList, run)->AddRun());
      break;
    case acrtHyperlink: return DoHyperlink(APara, AIndex, AList);
    case acrtSimpleField: return DoSimpleField(APara, AIndex, AList->Add()->Create_FldSimple());
    case acrtLinked: DoLinkedRun(static_cast<TQELCharRunLinked*>(run), AList); break;
    case acrtFootnote:
    case acrtFootnoteRef: DoNoteRun(static_cast<TQELCharRunFootnote*>(run), AList); break;
    case acrtFldChar: DoFldCharRun(static_cast<TQELCharRunFldChar*>(run), NewRunContent(AList, run)->AddRun()); break;
    case acrtInstrText: {
      W::TCT_R* r = NewRunContent(AList, run)->AddRun();
      DoRunProps(run, r);
      r->FEG_RunInnerContent->Create_InstrText()->FContent =
          run->GetRawText().empty() ? static_cast<TQELCharRunInstrText*>(run)->FInstrText : run->GetRawText();
      break;
    }
    default: break;
  }
  return AIndex;
}

void TQELWriteDOCX::DoTabRun(TQELCharRunTab* ARun, W::TCT_R* AR)
{
  // Tabs and breaks keep their formatting: a line's height and a tab's
  // underline come from it.
  DoRunProps(ARun, AR);
  const auto& place = ARun->FPositional;
  if (!place) {
    AR->FEG_RunInnerContent->Create_Tab();
    return;
  }
  // A positional tab with where it goes.
  W::TCT_PTab* ptab = AR->FEG_RunInnerContent->Create_Ptab();
  ptab->FAlignment = place->Alignment == atsaCenter  ? W::stptaCenter
                     : place->Alignment == atsaRight ? W::stptaRight
                                                     : W::stptaLeft;
  ptab->FRelativeTo = place->RelativeToIndent ? W::stptrtIndent : W::stptrtMargin;
  switch (place->Leader) {
    case atslDot: ptab->FLeader = W::stptlDot; break;
    case atslHyphen: ptab->FLeader = W::stptlHyphen; break;
    case atslUnderscore:
    case atslHeavy: ptab->FLeader = W::stptlUnderscore; break;
    case atslMiddleDot: ptab->FLeader = W::stptlMiddleDot; break;
    default: ptab->FLeader = W::stptlNone; break;
  }
}

void TQELWriteDOCX::DoBreakRun(TQELCharRunBreak* ARun, W::TCT_R* AR)
{
  DoRunProps(ARun, AR);
  W::TEG_RunInnerContent* inner = AR->FEG_RunInnerContent.Create();
  switch (ARun->FBreakType) {
    case acrbtLineBreak: inner->Create_Br()->FType = W::stbtTextWrapping; break;
    case acrbtPageBreak: inner->Create_Br()->FType = W::stbtPage; break;
    case acrbtColumn: inner->Create_Br()->FType = W::stbtColumn; break;
    case acrbtSeparator: inner->Create_Separator(); break;
    case acrbtContinuationSeparator: inner->Create_ContinuationSeparator(); break;
    default: break;
  }
}

void TQELWriteDOCX::DoLinkedRun(TQELCharRunLinked* ARun, W::TEG_PContentList* AList)
{
  switch (ARun->GetLinkedType()) {
    case acrltBookmark: DoBookmark(ARun, NewRunContent(AList, nullptr)); break;
    case acrltPermission: DoPermission(ARun, NewRunContent(AList, nullptr)); break;
    case acrltComment: DoComment(ARun, AList); break;
    case acrltComplexField: DoComplexField(ARun, NewRunContent(AList, ARun)->AddRun(), AList); break;
    case acrltRevision: DoMoveRange(ARun, NewRunContent(AList, nullptr)); break;
    default: break;
  }
}

void TQELWriteDOCX::DoMoveRange(TQELCharRunLinked* ARun, W::TEG_ContentRunContent* AContent)
{
  TQELRevisionData* rev = ARun->GetRevision();
  if (!rev) return;
  const bool from = rev->FRevType == artMoveFrom;
  W::TEG_RangeMarkupElements* m = AContent->FEG_RunLevelElts->FEG_RangeMarkupElements.get();
  if (ARun->GetLinkedPrev()) {
    (from ? m->Create_MoveFromRangeEnd() : m->Create_MoveToRangeEnd())->FId = rev->FId;
    return;
  }
  W::TCT_MoveBookmark* b = from ? m->Create_MoveFromRangeStart() : m->Create_MoveToRangeStart();
  b->FId = FRevisionId;
  b->FAuthor = rev->FAuthor;
  b->FDate = rev->FDate;
  b->FName = rev->FName;
  for (TQELCharRunLinked* l = ARun->GetLinkedNext(); l; l = l->GetLinkedNext())
    if (TQELRevisionData* r = l->GetRevision()) r->FId = FRevisionId;
  ++FRevisionId;
}

void TQELWriteDOCX::DoNoteRun(TQELCharRunFootnote* ARun, W::TEG_PContentList* AList)
{
  // A note whose reference has a custom mark has no number of its own:
  // its text begins with the mark.
  if (ARun->Type_() == acrtFootnote && ARun->FCustomMark) return;
  W::TCT_R* r = NewRunContent(AList, ARun)->AddRun();
  DoRunProps(ARun, r);
  W::TEG_RunInnerContent* inner = r->FEG_RunInnerContent.Create();
  if (ARun->Type_() == acrtFootnote) {
    if (ARun->FIsEndnote)
      inner->Create_EndnoteRef();
    else
      inner->Create_FootnoteRef();
    return;
  }
  W::TCT_FtnEdnRef* ref = ARun->FIsEndnote ? inner->Create_EndnoteReference() : inner->Create_FootnoteReference();
  ref->FId = ARun->FFootnote ? ARun->FFootnote->FIndex + 1 : 0;
  if (ARun->FCustomMark) ref->FCustomMarkFollows = W::stooTrue;
}

void TQELWriteDOCX::DoFldCharRun(TQELCharRunFldChar* ARun, W::TCT_R* AR)
{
  DoRunProps(ARun, AR);
  // As for linked fields: no separator or end without a begin before it
  // in this story (the story closes what stays open).
  const TQELCharRunFldCharType type = ARun->FFldCharType;
  if (type != acrfctSeparate && type != acrfctEnd) {
    AR->FEG_RunInnerContent->Create_FldChar()->FFldCharType = W::stfctBegin;
    if (!FVisualOrder) ++FOpenRawFields;
  } else if (FOpenRawFields > 0 || FVisualOrder) {
    AR->FEG_RunInnerContent->Create_FldChar()->FFldCharType = type == acrfctEnd ? W::stfctEnd : W::stfctSeparate;
    if (type == acrfctEnd && FOpenRawFields > 0) --FOpenRawFields;
  }
}

void TQELWriteDOCX::DoParaProps(TQELLogPara* APara, W::TCT_P* AP)
{
  const TQELPAPX* own = APara->GetPAPX();
  if (own) {
    DoPAPX(own, AP->Create_PPr());
    // A left-to-right paragraph of a right-to-left section says so.
    if (!own->FRTL && FDoc && FDoc->GetSEP() && FDoc->GetSEP()->FBiDi)
      AP->Create_PPr()->Create_PPrBase()->Create_Bidi()->FVal = W::stooFalse;
  }
  {
    // A paragraph out of the list its style puts it in says so (list 0):
    // readers give a paragraph without a list of its own its style's, as
    // the reader gave this one when it had one. The style is the
    // paragraph's own, else the one marked as the default.
    const TQELStyle* style = own ? own->GetStyle() : nullptr;
    if (!style && FDoc && FDoc->GetStyles())
      if (const TQELStyle* d = FDoc->GetStyles()->DefaultPara(); d && d->FDefault) style = d;
    if ((!own || !own->Has(zopiNumbering)) && BodyStyleHasNumbering(style)) {
      W::TCT_NumPr* np = AP->Create_PPr()->Create_PPrBase()->Create_NumPr();
      np->Create_Ilvl()->FVal = 0;
      np->Create_NumId()->FVal = 0;
    }
  }
  if (const TQELParaFrame* fr = APara->GetFrame()) DoParaFrame(fr, AP->Create_PPr()->Create_PPrBase()->Create_FramePr());
}

void TQELWriteDOCX::DoParaFrame(const TQELParaFrame* AFrame, W::TCT_FramePr* AFramePr)
{
  W::TCT_FramePr* f = AFramePr;
  const TQELParaFrame* fr = AFrame;
  f->FDropCap = W::TST_DropCap(fr->FDropCap);
  f->FLines = BodyFrameInt(fr->FLines);
  f->FW = BodyFrameInt(fr->FW);
  f->FH = BodyFrameInt(fr->FH);
  f->FVSpace = BodyFrameInt(fr->FVSpace);
  f->FHSpace = BodyFrameInt(fr->FHSpace);
  f->FWrap = W::TST_Wrap(fr->FWrap);
  f->FHAnchor = W::TST_HAnchor(fr->FHAnchor);
  f->FVAnchor = W::TST_VAnchor(fr->FVAnchor);
  f->FX = BodyFrameInt(fr->FX);
  f->FXAlign = W::TST_XAlign(fr->FXAlign);
  f->FY = BodyFrameInt(fr->FY);
  f->FYAlign = W::TST_YAlign(fr->FYAlign);
  f->FHRule = W::TST_HeightRule(fr->FHRule);
  f->FAnchorLock = W::TST_OnOff(fr->FAnchorLock);
}

// ---- Hyperlinks and fields -----------------------------------------------------------------

int32_t TQELWriteDOCX::DoHyperlink(TQELLogPara* APara, int32_t AIndex, W::TEG_PContentList* AList)
{
  auto* first = static_cast<TQELCharRunHyperlink*>(APara->GetItems(AIndex));
  TQELHyperlink* link = first->GetHyperlink();
  std::u16string anchor;
  if (link && link->FType == ahtBookmark && FLinkTargets) anchor = FLinkTargets->Target(link->FAddress);
  // The runs of this one hyperlink; a run of another hyperlink opens its
  // own. A link that goes nowhere leaves its runs in the paragraph.
  W::TEG_PContentList* list = AList;
  if (!link || link->FType == ahtURL || !anchor.empty()) {
    W::TCT_Hyperlink* hyperlink = AList->Add()->Create_Hyperlink();
    if (link && link->FType == ahtURL)
      hyperlink->FR_Id = link->FId;
    else if (link)
      hyperlink->FAnchor = anchor;
    list = hyperlink->Create_PContents();
  }
  int32_t i = AIndex;
  for (;;) {
    TQELCharRun* run = APara->GetItems(i);
    DoCharRun(run, NewRunContent(list, run)->AddRun());
    if (i + 1 >= APara->Count()) break;
    TQELCharRun* next = APara->GetItems(i + 1);
    if (next->Type_() != acrtHyperlink || static_cast<TQELCharRunHyperlink*>(next)->GetHyperlink() != link) break;
    ++i;
  }
  return i;
}

int32_t TQELWriteDOCX::DoSimpleField(TQELLogPara* APara, int32_t AIndex, W::TCT_SimpleField* AField)
{
  auto* first = static_cast<TQELCharRunSimpleField*>(APara->GetItems(AIndex));
  TQELSimpleField* field = first->GetSimpField();
  if (field) {
    AField->FInstr = field->GetInstrText();
    AField->FFldLock = field->FLocked ? W::stooTrue : W::stooFalse;
  }
  W::TEG_PContentList* list = AField->FEG_PContents.get();
  int32_t i = AIndex;
  for (;;) {
    TQELCharRun* run = APara->GetItems(i);
    DoCharRun(run, NewRunContent(list, run)->AddRun());
    if (i + 1 >= APara->Count()) break;
    TQELCharRun* next = APara->GetItems(i + 1);
    if (next->Type_() != acrtSimpleField || static_cast<TQELCharRunSimpleField*>(next)->GetSimpField() != field) break;
    ++i;
  }
  return i;
}

void TQELWriteDOCX::DoComplexField(TQELCharRunLinked* ARun, W::TCT_R* AR, W::TEG_PContentList* AList)
{
  TQELComplexField* field = ARun->AsComplex();
  const TQELCharRunLinkedPos pos = ARun->Position();
  if (pos == acrlpMiddle || pos == acrlpLast) {
    // A separator or end is written only after its field's begin in the
    // same story: one without it makes the part unreadable to other
    // programs (LibreOffice stops on an end before any begin).
    // A right-to-left document holds its runs in visual order (end before
    // begin), so the check is left to documents in logical order.
    const auto open = std::find(FOpenFields.begin(), FOpenFields.end(), ARun->GetFirst());
    DoRunProps(ARun, AR);
    if (open == FOpenFields.end() && !FVisualOrder) return;
    AR->FEG_RunInnerContent->Create_FldChar()->FFldCharType = pos == acrlpLast ? W::stfctEnd : W::stfctSeparate;
    if (pos == acrlpLast && open != FOpenFields.end()) FOpenFields.erase(open);
    return;
  }
  W::TCT_FldChar* fc = AR->FEG_RunInnerContent->Create_FldChar();
  fc->FFldCharType = W::stfctBegin;
  if (pos == acrlpFirst && !FVisualOrder) FOpenFields.push_back(ARun);
  if (field && (field->GetType() == acftFormText || field->GetType() == acftFormCheckBox ||
                field->GetType() == acftFormList)) {
    W::TCT_FFData* ff = fc->Create_FfData();
    if (field->FCalcOnExit) ff->Create_CalcOnExit()->FVal = W::stooTrue;
    if (field->FEnabled) ff->Create_Enabled()->FVal = W::stooTrue;
    if (!field->FEntryMacro.empty()) ff->Create_EntryMacro()->FVal = field->FEntryMacro;
    if (!field->FExitMacro.empty()) ff->Create_ExitMacro()->FVal = field->FExitMacro;
    if (!field->FHelpText.empty()) ff->Create_HelpText()->FVal = field->FHelpText;
    if (!field->FStatusText.empty()) ff->Create_StatusText()->FVal = field->FStatusText;
    ff->Create_Name()->FVal = field->FName;
    switch (field->GetType()) {
      case acftFormText: {
        const TQELComplexFieldText* t = field->GetAsText();
        W::TCT_FFTextInput* ti = ff->Create_TextInput();
        if (!t->FDefault.empty()) ti->Create_Default()->FVal = t->FDefault;
        if (!t->FFormat.empty()) ti->Create_Format()->FVal = t->FFormat;
        if (t->FMaxLength > 0) ti->Create_MaxLength()->FVal = t->FMaxLength;
        if (t->FTextType != acfttRegular) ti->Create_Type()->FVal = W::TST_FFTextType(t->FTextType);
        break;
      }
      case acftFormCheckBox: {
        const TQELComplexFieldCheckBox* c = field->GetAsCheckBox();
        W::TCT_FFCheckBox* cb = ff->Create_CheckBox();
        cb->Create_Checked()->FVal = c->FChecked ? W::stooTrue : W::stoo0;
        if (c->FDefault) cb->Create_Default()->FVal = W::stooTrue;
        if (c->FSize > 0) cb->Create_Size()->FVal = int32_t(std::lround(std::min(c->FSize, 1.0e6) * 2));
        if (c->FAutoSize) cb->Create_SizeAuto()->FVal = W::stooTrue;
        break;
      }
      default: {
        const TQELComplexFieldList* l = field->GetAsComboBox();
        W::TCT_FFDDList* dd = ff->Create_DdList();
        if (l->FDefault >= 0) dd->Create_Default()->FVal = l->FDefault;
        if (l->FResult >= 0) dd->Create_Result()->FVal = l->FResult;
        if (l->FValues && l->FValues->Count() > 0) {
          W::TCT_StringXpgList* entries = dd->Create_ListEntryXpgList();
          for (int32_t i = 0; i < l->FValues->Count(); ++i) entries->Add()->FVal = l->FValues->GetStrings(i);
        }
        break;
      }
    }
  }
  // The instruction in a run of its own, with the marker's formatting.
  W::TCT_R* instr = NewRunContent(AList, nullptr)->AddRun();
  instr->FEG_RunInnerContent->Create_InstrText()->FContent = field ? field->GetInstrText() : std::u16string();
  DoRunProps(ARun, instr);
  if (pos == acrlpSingle) {
    // A field with one marker still closes.
    NewRunContent(AList, nullptr)->AddRun()->FEG_RunInnerContent->Create_FldChar()->FFldCharType = W::stfctEnd;
  }
}

// ---- Markup ----------------------------------------------------------------------------------

void TQELWriteDOCX::DoBookmark(TQELCharRunLinked* ARun, W::TEG_ContentRunContent* AContent)
{
  W::TEG_RangeMarkupElements* m = AContent->FEG_RunLevelElts->FEG_RangeMarkupElements.get();
  TQELBookmark* b = ARun->AsBookmark();
  switch (ARun->Position()) {
    case acrlpSingle:
    case acrlpFirst: {
      if (!b) return;
      W::TCT_Bookmark* s = m->Create_BookmarkStart();
      s->FName = b->FName;
      s->FId = b->FTempId;
      if (ARun->Position() == acrlpSingle) m->Create_BookmarkEnd()->FId = b->FTempId;
      break;
    }
    case acrlpLast: {
      TQELBookmark* fb = ARun->GetFirst() ? ARun->GetFirst()->AsBookmark() : b;
      if (fb) m->Create_BookmarkEnd()->FId = fb->FTempId;
      break;
    }
    default: throw QELException(u"Invalid bookmark");
  }
}

void TQELWriteDOCX::DoPermission(TQELCharRunLinked* ARun, W::TEG_ContentRunContent* AContent)
{
  W::TEG_RunLevelElts* elts = AContent->FEG_RunLevelElts.Create();
  const TQELCharRunLinkedPos pos = ARun->Position();
  TQELPermission* p = pos == acrlpLast && ARun->GetFirst() ? ARun->GetFirst()->AsPermission() : ARun->AsPermission();
  if (!p) return;
  if (pos == acrlpSingle || pos == acrlpFirst) {
    W::TCT_PermStart* s = elts->Create_PermStartXpgList()->Add();
    s->FId = p->FId;
    if (p->FEditGroup != apegNone) s->FEdGrp = W::TST_EdGrp(p->FEditGroup);
    s->FEd = p->FEditBy;
  }
  // A single marker closes its range at once: every start has its end.
  if (pos == acrlpSingle || pos == acrlpLast) elts->Create_PermEndXpgList()->Add()->FId = p->FId;
}

void TQELWriteDOCX::DoComment(TQELCharRunLinked* ARun, W::TEG_PContentList* AList)
{
  W::TEG_RangeMarkupElements* m = NewRunContent(AList, nullptr)->FEG_RunLevelElts->FEG_RangeMarkupElements.get();
  switch (ARun->Position()) {
    case acrlpSingle: {
      const int32_t id = int32_t(FComments.size());
      m->Create_CommentRangeStart()->FId = id;
      m->Create_CommentRangeEnd()->FId = id;
      NewRunContent(AList, nullptr)->AddRun()->FEG_RunInnerContent->Create_CommentReference()->FId = id;
      if (TQELComment* c = ARun->AsComment()) {
        c->FTempId = id;
        FComments.push_back(c);
      }
      break;
    }
    case acrlpFirst: {
      TQELComment* c = ARun->AsComment();
      if (!c) return;
      c->FTempId = int32_t(FComments.size());
      m->Create_CommentRangeStart()->FId = c->FTempId;
      FComments.push_back(c);
      break;
    }
    case acrlpLast: {
      TQELComment* c = ARun->GetFirst() ? ARun->GetFirst()->AsComment() : ARun->AsComment();
      if (!c) return;
      m->Create_CommentRangeEnd()->FId = c->FTempId;
      NewRunContent(AList, nullptr)->AddRun()->FEG_RunInnerContent->Create_CommentReference()->FId = c->FTempId;
      break;
    }
    default: throw QELException(u"Invalid comment");
  }
}

// ---- Tables ------------------------------------------------------------------------------------

void TQELWriteDOCX::DoTable(TQELTable* ATable, W::TCT_Tbl* ATbl)
{
  if (!ATable || !ATbl) return;
  struct TDepth {
    int32_t& D;
    explicit TDepth(int32_t& AD) : D(AD) { ++D; }
    ~TDepth() { --D; }
  } depth(FTableDepth);
  DoTAPX(ATable->GetTAPX(), ATbl->Create_TblPr());
  // The grid always lists its columns: readers that lay a table out by its
  // grid drop a table whose grid is empty.
  {
    double avail = 0;
    if (const TQELTableCell* outer = qeldoc::CellOf(ATable)) avail = BodyKnownCellWidth(outer);
    if (avail <= 0 && FDoc && FDoc->GetSEP()) avail = FDoc->GetSEP()->GetClientWidth();
    if (!std::isfinite(avail) || avail <= 0) avail = 468;  // 6.5 inches
    W::TCT_TblGridColXpgList* grid = ATbl->Create_TblGrid()->Create_GridColXpgList();
    for (int32_t v : BodyGridWidths(ATable, avail)) grid->Add()->FW = v;
  }
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    W::TCT_Row* tr = ATbl->FRows->AddTr();
    if (const TQELTableRowProps* p = row->GetProps()) {
      W::TCT_TblBorders* b = tr->Create_TblPrEx()->Create_TblBorders();
      if (const TQELDocPropBorders* s = p->FBorders.get()) {
        if (s->FLeft) DoBorder(s->FLeft, b->Create_Left());
        if (s->FTop) DoBorder(s->FTop, b->Create_Top());
        if (s->FRight) DoBorder(s->FRight, b->Create_Right());
        if (s->FBottom) DoBorder(s->FBottom, b->Create_Bottom());
      }
      if (p->FBorderInsideH) DoBorder(p->FBorderInsideH.get(), b->Create_InsideH());
      if (p->FBorderInsideV) DoBorder(p->FBorderInsideV.get(), b->Create_InsideV());
    }
    if (row->FAHeight > 0) {
      const double h = std::nearbyint(row->FAHeight * 20);
      tr->Create_TrPr()->Create_TrHeight()->FVal = h < 2.0e9 ? int32_t(h) : 2000000000;
    }
    if (row->FCnfStyle != 0) tr->Create_TrPr()->Create_CnfStyle()->FVal = BodyCnfText(row->FCnfStyle);
    // The grid columns left empty before and after the row's cells, with
    // the room the file gave them.
    if (row->FGridBefore > 0) tr->Create_TrPr()->Create_GridBefore()->FVal = row->FGridBefore;
    if (row->FGridAfter > 0) tr->Create_TrPr()->Create_GridAfter()->FVal = row->FGridAfter;
    if (row->FGridBefore > 0 && row->FWBefore > 0) DoTblWidth(tr->Create_TrPr()->Create_WBefore(), row->FWBefore);
    if (row->FGridAfter > 0 && row->FWAfter > 0) DoTblWidth(tr->Create_TrPr()->Create_WAfter(), row->FWAfter);

    std::vector<W::TCT_Tc*> cells;
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      W::TCT_Tc* tc = tr->AddTc();
      cells.push_back(tc);
      W::TCT_TcPr* pr = tc->Create_TcPr();
      switch (cell->FAlignVert) {
        case atcavCenter: pr->Create_VAlign()->FVal = W::stvjCenter; break;
        case atcavBottom: pr->Create_VAlign()->FVal = W::stvjBottom; break;
        case atcavBoth: pr->Create_VAlign()->FVal = W::stvjBoth; break;
        default: break;
      }
      if (cell->GetGridSpan() > 1) pr->Create_GridSpan()->FVal = cell->GetGridSpan();
      if (cell->GetProps()) DoCellProps(cell->GetProps(), pr);
      if (cell->GetMergedRoot())
        pr->Create_vMerge()->FVal = W::stmRestart;
      else if (cell->GetMerged())
        pr->Create_vMerge()->FVal = W::stmContinue;
      if (cell->FCnfStyle != 0) pr->Create_CnfStyle()->FVal = BodyCnfText(cell->FCnfStyle);
      TQELLogParas* paras = cell->GetParas();
      DoParas(paras, tc->GetBlockContents(), paras ? paras->Count() - 1 : -1, 0);
      // A cell ends with a paragraph, whatever the model holds: other
      // readers refuse a cell that is empty or ends with a table.
      if (BodyCellNeedsClosingPara(tc->GetBlockContents())) tc->GetBlockContents()->Add()->Create_P();
    }

    if (row->FPermission && !cells.empty()) {
      auto firstPara = [](W::TCT_Tc* ATc) -> W::TCT_P* {
        W::TCT_BlockContents* bc = ATc->GetBlockContents();
        for (int32_t k = 0; k < bc->Count(); ++k)
          if (bc->GetItems(k)->FP) return bc->GetItems(k)->FP.get();
        return bc->Add()->Create_P();
      };
      std::vector<TQELTableCell*> open;
      W::TCT_P* p0 = firstPara(cells.front());
      for (int32_t c = 0; c < row->Count(); ++c) {
        TQELTableCell* cell = row->GetCells(c);
        if (cell->FReadOnly) continue;
        cell->FPermId = ++FPermissionId;
        W::TCT_PermStart* s =
            p0->FEG_PContents->Add()->FEG_ContentRunContent->FEG_RunLevelElts->Create_PermStartXpgList()->Add();
        s->FColFirst = c;
        s->FColLast = c;
        s->FId = IntToStr(cell->FPermId);
        open.push_back(cell);
      }
      // Every start gets its end, also in a row of one cell.
      W::TCT_P* pl = firstPara(cells.back());
      for (TQELTableCell* cell : open)
        pl->FEG_PContents->Add()->FEG_ContentRunContent->FEG_RunLevelElts->Create_PermEndXpgList()->Add()->FId =
            IntToStr(cell->FPermId);
    }
  }
}
