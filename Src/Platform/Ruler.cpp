/*
 * Draws and drives a page ruler whose margins, indents, tab stops and table edges can be dragged
 * with the mouse. Lengths are kept in centimetres and become pixels through FPPI and FInset,
 * either from the page's start or from the scale's zero, which may sit at the leading margin. A
 * left press goes through HitTest into FDrag, BeginDrag saves the starting values, and MouseMove
 * and MouseUp pass the mouse position to DragTo, which works from those saved values. Painting
 * uses the same pixel functions as hit testing, so a marker is grabbed where it is drawn.
 */
#include "Platform/Ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Platform/QELException.h"

namespace {

constexpr double kRulerCmPerInch = 2.54;

// A length from outside made safe: NaN counts as 0, then clamped.
double RulerClamp(double AValue, double ALow, double AHigh)
{
  // NaN takes the low bound, so a page length becomes 0 and a cell width kMinCell. Callers must
  // pass ALow no greater than AHigh, as std::clamp requires.
  if (std::isnan(AValue)) return ALow;
  return std::clamp(AValue, ALow, AHigh);
}

// Lengths of the page (0..max) and of indents, which may be negative.
double RulerLength(double AValue) { return RulerClamp(AValue, 0.0, TRuler::kMaxLength); }
double RulerSigned(double AValue)
{
  // NaN is handled here and not by RulerClamp, whose low bound would turn it into an indent of
  // -kMaxLength.
  if (std::isnan(AValue)) return 0;
  return std::clamp(AValue, -TRuler::kMaxLength, TRuler::kMaxLength);
}

// Pixels from a real value, half to even, within +-1e9.
int32_t RulerPixel(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  // The clamp comes before the cast because converting a double outside int32_t's range is
  // undefined. Stopping at 1e9 also leaves room for the few pixels PaintMarkers adds around a
  // position.
  return int32_t(std::nearbyint(std::clamp(AValue, -1e9, 1e9)));
}

// Being noreturn, it lets callers use the index straight after their check. The digits are widened
// one by one, which is enough since a decimal number is plain ASCII.
[[noreturn]] void RulerIndexError(int32_t AIndex)
{
  throw EListError(u"List index out of bounds (" + [](int32_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }(AIndex) + u")");
}

// Colours (0x00BBGGRR like the canvas takes them).
constexpr uint32_t kRulerFace = 0xF0F0F0;
// All the ruler's colours are greys with three equal bytes, so the byte order makes no difference
// to them.
constexpr uint32_t kRulerMarginFace = 0xC8C8C8;
constexpr uint32_t kRulerPage = 0xFFFFFF;
constexpr uint32_t kRulerInk = 0x404040;
constexpr uint32_t kRulerTable = 0x909090;
constexpr uint32_t kRulerBorder = 0xA0A0A0;

// The scale's small tick spacing in centimetres and how many small ticks
// make a labelled one, per unit.
void RulerTicks(TRulerUnits AUnits, double& AStep, int32_t& ALabelEvery, double& ALabelUnit)
{
  // Step times label count gives the distance between long ticks. For points a small tick is 9
  // points and 8 of them make 72, one inch; for pixels 10 ticks of 10 make 100 pixels at 96 per
  // inch; for millimetres 4 ticks of 0.25 cm make 10 mm.
  switch (AUnits) {
    case ruInches: AStep = kRulerCmPerInch / 8; ALabelEvery = 8; ALabelUnit = kRulerCmPerInch; break;
    case ruMillimeters: AStep = 0.25; ALabelEvery = 4; ALabelUnit = 0.1; break;
    case ruPicas: AStep = kRulerCmPerInch / 6; ALabelEvery = 6; ALabelUnit = kRulerCmPerInch / 6; break;
    case ruPixels: AStep = kRulerCmPerInch / 96 * 10; ALabelEvery = 10; ALabelUnit = kRulerCmPerInch / 96; break;
    case ruPoints: AStep = kRulerCmPerInch / 72 * 9; ALabelEvery = 8; ALabelUnit = kRulerCmPerInch / 72; break;
    // Unknown units fall in with centimetres, so the step and label count are never zero;
    // PaintScale divides by both.
    case ruCentimeters:
    default: AStep = 0.25; ALabelEvery = 4; ALabelUnit = 1.0; break;
  }
}

}  // namespace

// ---- TTabs ---------------------------------------------------------------------------

TTab& TTabs::Items(int32_t AIndex)
{
  // The sign is tested before the cast, since a negative index would become a huge size_t. Don't
  // hold the reference across an insert or delete, which may invalidate it.
  if (AIndex < 0 || AIndex >= Count()) RulerIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

const TTab& TTabs::Items(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) RulerIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

TTab* TTabs::Add(double APosition, TTabAlign AAlign) { return Insert(Count(), APosition, AAlign); }

// A full list gives nullptr, and this is tested before the index, so a bad index throws only while
// there is room. AIndex may equal Count(), which appends. The list isn't sorted here: the caller
// picks the index that keeps the tabs in order, as MouseDown does.
TTab* TTabs::Insert(int32_t AIndex, double APosition, TTabAlign AAlign)
{
  if (Count() >= TRuler::kMaxItems) return nullptr;
  if (AIndex < 0 || AIndex > Count()) RulerIndexError(AIndex);
  TTab tab;
  tab.Position = RulerLength(APosition);
  // An alignment beyond the last enum value, such as one cast from a stored number, becomes a left
  // tab.
  tab.Align = AAlign <= taWordBarAlign ? AAlign : taLeftAlign;
  return &*FItems.insert(FItems.begin() + AIndex, tab);
}

void TTabs::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) RulerIndexError(AIndex);
  FItems.erase(FItems.begin() + AIndex);
}

void TTabs::Clear() { FItems.clear(); }

// ---- TRulerTableEditor -------------------------------------------------------------------

TRulerCell& TRulerTableEditor::Cells(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= CellCount()) RulerIndexError(AIndex);
  return FCells[size_t(AIndex)];
}

TRulerRow& TRulerTableEditor::Rows(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= RowCount()) RulerIndexError(AIndex);
  return FRows[size_t(AIndex)];
}

// The width is raised to at least kMinCell, the same floor DragTo keeps. The pointer is nullptr
// once kMaxItems cells exist, and otherwise should be used before the next cell is added.
TRulerCell* TRulerTableEditor::AddCell(double AWidth)
{
  if (CellCount() >= TRuler::kMaxItems) return nullptr;
  FCells.push_back(TRulerCell{RulerClamp(AWidth, TRuler::kMinCell, TRuler::kMaxLength)});
  return &FCells.back();
}

TRulerRow* TRulerTableEditor::AddRow(double AHeight)
{
  if (RowCount() >= TRuler::kMaxItems) return nullptr;
  FRows.push_back(TRulerRow{RulerClamp(AHeight, TRuler::kMinCell, TRuler::kMaxLength)});
  return &FRows.back();
}

// ---- TRuler --------------------------------------------------------------------------------

TRuler::TRuler() { TQELLinuxControl::SetBounds(0, 0, 600, 25); }

TRuler::~TRuler() = default;

void TRuler::SetFlat(bool AValue) { FFlat = AValue; }

void TRuler::SetRulerType(TRulerType AValue)
{
  if (AValue != rtHorizontal && AValue != rtVertical) return;
  if (AValue == FRulerType) return;
  FRulerType = AValue;
  // Width and height change places, so the initial 600 by 25 ruler becomes 25 by 600. The early
  // return for an unchanged type matters, as a repeated call would otherwise turn the bounds back.
  SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
}

void TRuler::SetUnitsDisplay(TRulerUnits AValue)
{
  if (AValue <= ruPoints) FUnits = AValue;
}

void TRuler::SetRulerOptions(TRulerOptions AValue) { FOptions = AValue; }

void TRuler::SetPixelsPerInch(int32_t AValue)
{
  // A value out of range is ignored and the old one kept. At least 1 is needed because PixelsToCm
  // divides by it.
  if (AValue >= 1 && AValue <= 4800) FPPI = AValue;
}

// Each length is limited on its own and not against the others, so two margins may together exceed
// the page. DragTo and the bands in Paint allow for that.
void TRuler::SetPageWidth(double AValue) { FPageWidth = RulerLength(AValue); }
void TRuler::SetPageHeight(double AValue) { FPageHeight = RulerLength(AValue); }
void TRuler::SetLeftMargin(double AValue) { FLeftMargin = RulerLength(AValue); }
void TRuler::SetRightMargin(double AValue) { FRightMargin = RulerLength(AValue); }
void TRuler::SetTopMargin(double AValue) { FTopMargin = RulerLength(AValue); }
void TRuler::SetBottomMargin(double AValue) { FBottomMargin = RulerLength(AValue); }
void TRuler::SetInset(int32_t AValue) { FInset = std::clamp(AValue, -1000000000, 1000000000); }
void TRuler::SetFirstIndent(double AValue) { FFirstIndent = RulerSigned(AValue); }
void TRuler::SetLeftIndent(double AValue) { FLeftIndent = RulerSigned(AValue); }
void TRuler::SetRightIndent(double AValue) { FRightIndent = RulerSigned(AValue); }

// Takes 64 bits so that callers can pass the difference of two int32_t positions without overflow.
// At 96 pixels per inch, 48 pixels give 1.27 cm.
double TRuler::PixelsToCm(int64_t APixels) const { return double(APixels) / FPPI * kRulerCmPerInch; }

// Tabs, indents from the left and table edges are stored relative to this zero, while margins and
// the right indent are measured on the page. Use ScaleToPixel for the first group and PageToPixel
// for the second.
double TRuler::ScaleOrigin() const { return HasOption(roScaleRelativeToMargin) ? LeadingMargin() : 0.0; }

// With an inset of 10 pixels and 96 pixels per inch, 2.54 cm lands on pixel 106.
int32_t TRuler::PageToPixel(double ACm) const { return RulerPixel(FInset + ACm / kRulerCmPerInch * FPPI); }

int32_t TRuler::ScaleToPixel(double ACm) const { return PageToPixel(ScaleOrigin() + ACm); }

double TRuler::PixelToScale(int32_t APixel) const { return PixelsToCm(int64_t(APixel) - FInset) - ScaleOrigin(); }

int32_t TRuler::MarginPixel(int32_t AIndex) const
{
  return AIndex == kMarginLeading ? PageToPixel(LeadingMargin()) : PageToPixel(PageLength() - TrailingMargin());
}

// The left indent is stored relative to the first-line one: a first indent of 1 and a left indent
// of 0.5 put the hanging marker at 1.5. kIndentBoth shares that pixel, and HitTest tells the two
// apart by height. The right indent counts inwards from the right margin.
int32_t TRuler::IndentPixel(int32_t AIndex) const
{
  switch (AIndex) {
    case kIndentFirst: return ScaleToPixel(FFirstIndent);
    case kIndentLeft:
    case kIndentBoth: return ScaleToPixel(FFirstIndent + FLeftIndent);
    default: return PageToPixel(FPageWidth - FRightMargin - FRightIndent);
  }
}

int32_t TRuler::TabPixel(int32_t AIndex) const { return ScaleToPixel(FTabs.Items(AIndex).Position); }

// Sums the first ACount cell widths, or row heights on a vertical ruler; a larger count stops at
// the last one. The const_cast only reaches the accessors and nothing is changed through it.
double TRuler::TableSpan(int32_t ACount) const
{
  double sum = 0;
  TRulerTableEditor& te = const_cast<TRulerTableEditor&>(FTableEditor);
  const bool horiz = FRulerType == rtHorizontal;
  const int32_t n = std::min(ACount, horiz ? te.CellCount() : te.RowCount());
  for (int32_t i = 0; i < n; ++i) sum += horiz ? te.Cells(i).CellWidth : te.Rows(i).RowHeight;
  return sum;
}

// Edge AIndex is the far side of that cell or row, hence the + 1. With TableLeft 1 and widths 2
// and 3, edge 0 lies at 3 and edge 1 at 6; the table's near side has no handle.
int32_t TRuler::TableEdgePixel(int32_t AIndex) const
{
  const double start = FRulerType == rtHorizontal ? FTableEditor.TableLeft : FTableEditor.TableTop;
  return ScaleToPixel(start + TableSpan(AIndex + 1));
}

// The order of the tests is the priority where items overlap: table edges, indents, tabs, margin
// grips, then the plain margin areas. A point outside the ruler's thickness hits nothing.
TDragInfo TRuler::HitTest(int32_t AX, int32_t AY) const
{
  TDragInfo info;
  const int32_t along = Along(AX, AY), across = Across(AX, AY);
  if (across < 0 || across >= Thickness()) return info;
  // The subtraction is done in 64 bits because a marker can lie as far out as 1e9 pixels.
  auto near = [&](int32_t APixel) { return std::abs(int64_t(along) - APixel) <= kGrabDistance; };
  const bool horiz = FRulerType == rtHorizontal;

  // Table edges first: they lie inside the text and must stay reachable.
  if (FTableEditor.Active) {
    const int32_t n = horiz ? FTableEditor.CellCount() : FTableEditor.RowCount();
    for (int32_t i = 0; i < n; ++i) {
      if (!near(TableEdgePixel(i))) continue;
      info.Item = i == n - 1 ? diBorder : (horiz ? diColumn : diRow);
      info.Index = i;
      return info;
    }
  }
  if (horiz) {
    if (across < Band1() && near(IndentPixel(kIndentFirst))) {
      info.Item = diIndent;
      info.Index = kIndentFirst;
      return info;
    }
    // The hanging marker and the box below it share one position, so the height decides: from
    // Band3 down both indents move, above it only the left one.
    if (across >= Band2() && near(IndentPixel(kIndentLeft))) {
      info.Item = diIndent;
      info.Index = across >= Band3() ? kIndentBoth : kIndentLeft;
      return info;
    }
    if (across >= Band2() && near(IndentPixel(kIndentRight))) {
      info.Item = diIndent;
      info.Index = kIndentRight;
      return info;
    }
    for (int32_t i = 0; i < FTabs.Count(); ++i) {
      if (!near(TabPixel(i))) continue;
      info.Item = diTab;
      info.Index = i;
      return info;
    }
  }
  // Grips come after the markers because a zero indent can lie exactly on the margin, and the
  // marker must then win.
  for (int32_t i : {kMarginLeading, kMarginTrailing}) {
    if (!near(MarginPixel(i))) continue;
    info.Item = diMarginGrip;
    info.Index = i;
    return info;
  }
  const int32_t pageStart = PageToPixel(0), pageEnd = PageToPixel(PageLength());
  if (along >= pageStart && along < MarginPixel(kMarginLeading)) {
    info.Item = diMargin;
    info.Index = kMarginLeading;
  } else if (along > MarginPixel(kMarginTrailing) && along <= pageEnd) {
    info.Item = diMargin;
    info.Index = kMarginTrailing;
  }
  return info;
}

int32_t TRuler::CursorAt(int32_t AX, int32_t AY) const
{
  switch (HitTest(AX, AY).Item) {
    case diMarginGrip: return FMarginSettings.DragCursor;
    case diBorder:
    case diColumn:
    case diRow: return FTableEditor.DragCursor;
    default: return 0;
  }
}

// Call it after FDrag is set and still valid, since the tab, cell and row accessors throw on a bad
// index. DragTo adds the whole mouse travel to the values saved here, so rounding doesn't build up
// over many moves.
void TRuler::BeginDrag(int32_t AAlong)
{
  FDragStart = AAlong;
  FDragOff = false;
  FDragValue2 = 0;
  switch (FDrag.Item) {
    case diMarginGrip:
      // For the trailing margin the position of its edge is saved, not its width, so that mouse
      // travel is added with the same sign for both grips.
      FDragValue = FDrag.Index == kMarginLeading ? LeadingMargin() : PageLength() - TrailingMargin();
      FDragMarker = MarginPixel(FDrag.Index);
      break;
    case diIndent:
      FDragValue = FFirstIndent;
      FDragValue2 = FLeftIndent;
      if (FDrag.Index == kIndentRight) FDragValue = FRightIndent;
      FDragMarker = IndentPixel(FDrag.Index);
      break;
    case diTab:
      FDragValue = FTabs.Items(FDrag.Index).Position;
      FDragMarker = TabPixel(FDrag.Index);
      break;
    case diBorder:
    case diColumn:
    case diRow:
      FDragValue = FRulerType == rtHorizontal ? FTableEditor.Cells(FDrag.Index).CellWidth
                                                : FTableEditor.Rows(FDrag.Index).RowHeight;
      FDragMarker = TableEdgePixel(FDrag.Index);
      break;
    default:
      FDragValue = 0;
      FDragMarker = AAlong;
      break;
  }
}

void TRuler::DragTo(int32_t AAlong, int32_t AAcross)
{
  const int64_t deltaPx = int64_t(AAlong) - FDragStart;
  const double delta = PixelsToCm(deltaPx);
  const bool horiz = FRulerType == rtHorizontal;
  switch (FDrag.Item) {
    case diMarginGrip: {
      // The grip stays on the page and leaves the other margin's room.
      if (FDrag.Index == kMarginLeading) {
        // With a page of 21 and a trailing margin of 2, the leading one stops at 19 less kMinCell.
        // The std::max keeps the upper bound from falling below 0 when the margins already fill
        // the page.
        const double v = RulerClamp(FDragValue + delta, 0, std::max(0.0, PageLength() - TrailingMargin() - kMinCell));
        if (horiz) FLeftMargin = v; else FTopMargin = v;
      } else {
        const double edge =
            RulerClamp(FDragValue + delta, std::min(PageLength(), LeadingMargin() + kMinCell), PageLength());
        if (horiz) FRightMargin = PageLength() - edge; else FBottomMargin = PageLength() - edge;
      }
      break;
    }
    case diIndent:
      switch (FDrag.Index) {
        case kIndentFirst:  // the first-line marker alone: the hanging one stays
          FFirstIndent = RulerSigned(FDragValue + delta);
          // Uses the first indent just set above, after clamping, so the sum of both stays put.
          // From 1 and 2, a drag of 0.5 gives 1.5 and 1.5, and the hanging marker remains at 3.
          FLeftIndent = RulerSigned(FDragValue + FDragValue2 - FFirstIndent);
          break;
        case kIndentLeft: FLeftIndent = RulerSigned(FDragValue2 + delta); break;
        // Changing the first indent alone moves both markers, because the left indent is relative
        // to it.
        case kIndentBoth: FFirstIndent = RulerSigned(FDragValue + delta); break;
        // The travel is subtracted because this indent grows towards the left.
        default: FRightIndent = RulerSigned(FDragValue - delta); break;
      }
      break;
    case diTab: {
      // The tabs may have been set anew while dragging (the caret moved).
      if (FDrag.Index < 0 || FDrag.Index >= FTabs.Count()) break;
      TTab& tab = FTabs.Items(FDrag.Index);
      tab.Position = RulerLength(FDragValue + delta);
      // Only marks the tab for removal; MouseUp deletes it. Moving back near the ruler before
      // release clears the mark and keeps the tab.
      FDragOff = AAcross < -kTabRemoveDistance || AAcross >= Thickness() + kTabRemoveDistance;
      break;
    }
    case diBorder:
    case diColumn:
    case diRow: {
      const double v = RulerClamp(FDragValue + delta, kMinCell, kMaxLength);
      // The table may have fewer cells or rows than when the drag began, and the accessors below
      // would throw.
      if (FDrag.Index < 0 || FDrag.Index >= (horiz ? FTableEditor.CellCount() : FTableEditor.RowCount())) break;
      if (horiz) {
        FTableEditor.Cells(FDrag.Index).CellWidth = v;
        // The other cells keep their widths, so the edges after the dragged one shift and the
        // table's total width has to be summed again.
        FTableEditor.TableWidth = TableSpan(FTableEditor.CellCount());
      } else {
        FTableEditor.Rows(FDrag.Index).RowHeight = v;
        FTableEditor.TableHeight = TableSpan(FTableEditor.RowCount());
      }
      break;
    }
    default: break;
  }
}

void TRuler::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left || Dragging()) return;
  const int32_t along = Along(AX, AY);
  FDrag = HitTest(AX, AY);
  if (FDrag.Item == diNone && FRulerType == rtHorizontal && Across(AX, AY) >= 0 &&
      Across(AX, AY) < Thickness() && along > MarginPixel(kMarginLeading) && along < MarginPixel(kMarginTrailing)) {
    // A click on the text part of the scale makes a tab there, placed in
    // order among the others.
    const double pos = PixelToScale(along);
    int32_t index = 0;
    while (index < FTabs.Count() && FTabs.Items(index).Position <= pos) ++index;
    // When the list is full Insert returns nullptr, FDrag stays at diNone and no drag starts.
    if (pos >= 0 && FTabs.Insert(index, pos, FNewTabAlign)) {
      FDrag.Item = diTab;
      FDrag.Index = index;
      FDrag.Added = true;
    }
  }
  if (FDrag.Item == diNone) return;
  BeginDrag(along);
  Invalidate();
  if (OnRulerItemSelect) OnRulerItemSelect(this, FDrag, FDragMarker);
}

void TRuler::MouseMove(uint16_t, int32_t AX, int32_t AY)
{
  if (!Dragging() || FDrag.Item == diMargin) return;
  DragTo(Along(AX, AY), Across(AX, AY));
  // This follows the mouse from the marker's first pixel and is not held to the limits DragTo
  // applies to the value.
  const int64_t marker = int64_t(FDragMarker) + (int64_t(Along(AX, AY)) - FDragStart);
  Invalidate();
  if (OnRulerItemMove) OnRulerItemMove(this, FDrag, int32_t(std::clamp<int64_t>(marker, -1000000000, 1000000000)), false);
}

void TRuler::MouseUp(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left || !Dragging()) return;
  // Applies the release position too, which may differ from the last move.
  if (FDrag.Item != diMargin) DragTo(Along(AX, AY), Across(AX, AY));
  // Copied first, because FDrag is reset before the handler runs. For a removed tab the handler
  // gets the index it had, which no longer names that tab.
  const TDragInfo info = FDrag;
  if (info.Item == diTab && FDragOff && info.Index >= 0 && info.Index < FTabs.Count()) FTabs.Delete(info.Index);
  FDrag = TDragInfo();
  FDragOff = false;
  Invalidate();
  if (OnRulerItemRelease) OnRulerItemRelease(this, info);
}

void TRuler::Paint()
{
  TQELLinuxDC& dc = *GetCanvas();
  const int32_t w = GetWidth(), h = GetHeight();
  dc.FillRect(TQELLinuxRect{0, 0, w, h}, kRulerFace);
  const bool horiz = FRulerType == rtHorizontal;
  auto band = [&](int32_t A1, int32_t A2, uint32_t AColor) {
    // Margins that meet or cross leave an empty or reversed span, which is skipped.
    if (A2 <= A1) return;
    const int32_t t = Thickness();
    dc.FillRect(horiz ? TQELLinuxRect{A1, t / 5, A2, t - t / 5} : TQELLinuxRect{t / 5, A1, t - t / 5, A2}, AColor);
  };
  band(PageToPixel(0), MarginPixel(kMarginLeading), kRulerMarginFace);
  band(MarginPixel(kMarginLeading), MarginPixel(kMarginTrailing), kRulerPage);
  band(MarginPixel(kMarginTrailing), PageToPixel(PageLength()), kRulerMarginFace);
  PaintScale(dc);
  PaintMarkers(dc);
  if (!FFlat) {
    dc.SetPen(TQELLinuxPenStyle::Solid, 1, kRulerBorder);
    dc.SetBrush(false, 0);
    dc.Rectangle(0, 0, w, h);
  }
}

void TRuler::PaintScale(TQELLinuxDC& ADC)
{
  double step = 0.25, labelUnit = 1.0;
  int32_t labelEvery = 4;
  RulerTicks(FUnits, step, labelEvery, labelUnit);
  const int32_t t = Thickness();
  const bool horiz = FRulerType == rtHorizontal;
  ADC.SetPen(TQELLinuxPenStyle::Solid, 1, kRulerInk);
  // Ticks both ways from the scale's zero across the page; the page length
  // is clamped, so their number is bounded.
  const double origin = ScaleOrigin();
  // With the zero at 2 cm, a page of 21 and a step of 0.25, the ticks run from -8 to 76. When the
  // zero is at the page's start, before is 0.
  const int32_t before = int32_t(origin / step), after = int32_t((PageLength() - origin) / step);
  for (int32_t i = -before; i <= after; ++i) {
    const int32_t p = ScaleToPixel(i * step);
    const bool major = i % labelEvery == 0;
    // The middle tick between two long ones: every fourth where 8 make a label, every fifth where
    // 10 do. The remainder test also holds for the negative ticks before the zero.
    const bool half = !major && labelEvery % 2 == 0 && i % (labelEvery / 2) == 0;
    // A ruler 25 thick gets ticks of 12, 8 and 4 pixels, each centred across it.
    const int32_t len = major ? t / 2 : half ? t / 3 : t / 6;
    const int32_t a1 = (t - len) / 2, a2 = a1 + len;
    if (horiz) {
      ADC.MoveTo(p, a1);
      ADC.LineTo(p, a2);
    } else {
      ADC.MoveTo(a1, p);
      ADC.LineTo(a2, p);
    }
  }
}

void TRuler::PaintMarkers(TQELLinuxDC& ADC)
{
  const int32_t t = Thickness();
  const bool horiz = FRulerType == rtHorizontal;
  auto rect = [&](int32_t AAlong1, int32_t AAlong2, int32_t AAcross1, int32_t AAcross2, uint32_t AColor) {
    ADC.FillRect(horiz ? TQELLinuxRect{AAlong1, AAcross1, AAlong2, AAcross2}
                       : TQELLinuxRect{AAcross1, AAlong1, AAcross2, AAlong2},
                 AColor);
  };
  if (FTableEditor.Active) {
    const int32_t n = horiz ? FTableEditor.CellCount() : FTableEditor.RowCount();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t p = TableEdgePixel(i);
      rect(p - 2, p + 3, t / 5, t - t / 5, kRulerTable);
    }
  }
  if (horiz) {
    // Markers as small blocks: first-line above, hanging and the box below,
    // right indent below; tabs as short bars at the bottom.
    int32_t p = IndentPixel(kIndentFirst);
    rect(p - 4, p + 5, 0, Band1(), kRulerInk);
    p = IndentPixel(kIndentLeft);
    rect(p - 4, p + 5, Band2(), Band3(), kRulerInk);
    rect(p - 4, p + 5, Band3() + 1, t, kRulerInk);
    p = IndentPixel(kIndentRight);
    rect(p - 4, p + 5, Band2(), t, kRulerInk);
    // Tabs are drawn last, over any indent marker at the same place, though HitTest prefers the
    // indent there. The bar fills only the lowest band, but a tab can be grabbed across the whole
    // thickness.
    for (int32_t i = 0; i < FTabs.Count(); ++i) {
      p = TabPixel(i);
      rect(p - 1, p + 2, Band3(), t, 0x000000);
    }
  }
}
