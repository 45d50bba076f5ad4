/*
 * Measures, reads and searches the rows a paragraph is laid out into, and the page-wide lists that
 * gather those same rows. A row is a stretch of text from place FCRPos1 of run FCR1 to place
 * FCRPos2 of run FCR2, so its length and text come from walking the runs between them. TQELPhyRows
 * finds a row by character position or by point, TQELPhyRowsList by height alone. The searches are
 * binary and count on the rows standing in layout order.
 */
#include "QEL/document/QELPhyRows.h"

#include <algorithm>
#include <cmath>

#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELRootData.h"

// FY, FColX and FBreakCharExtra are not taken over, and the runs are shared rather than copied.
void TQELPhyRow::Assign(const TQELPhyRow* Row)
{
  if (!Row || Row == this) return;
  FWidth = Row->FWidth;
  FAscent = Row->FAscent;
  FDescent = Row->FDescent;
  FLineHeight = Row->FLineHeight;
  FCR1 = Row->FCR1;
  FCR2 = Row->FCR2;
  FCRPos1 = Row->FCRPos1;
  FCRPos2 = Row->FCRPos2;
  FLogPos1 = Row->FLogPos1;
  FFlags = Row->FFlags;
}

int32_t TQELPhyRow::FirstPos() const { return FCR1 ? FCR1->GetStartPos() + FCRPos1 - 1 : 0; }

// One past the row's last character: a run starting at 10 with FCRPos2 = 3 gives 13, while the
// third character stands at 12.
int32_t TQELPhyRow::LastPos() const { return FCR2 ? FCR2->GetStartPos() + FCRPos2 : 0; }

int32_t TQELPhyRow::Len() const
{
  if (Empty()) return 0;
  if (SameCR()) return FCRPos2 - FCRPos1 + 1;
  // From place 3 of a 5-character run, through a 4-character run, to place 2 of the last: 3 + 4 +
  // 2 = 9.
  int32_t n = FCR1->Len() - FCRPos1 + 1;
  for (TQELCharRun* r = FCR1->Next(); r && r != FCR2; r = r->Next()) n += r->Len();
  return n + FCRPos2;
}

namespace {
// Characters AFrom..ATo (1-based, inclusive) of S, clamped to S.
std::u16string Part(const std::u16string& S, int32_t AFrom, int32_t ATo)
{
  AFrom = std::max(AFrom, 1);
  ATo = std::min(ATo, int32_t(S.size()));
  if (ATo < AFrom) return std::u16string();
  return S.substr(size_t(AFrom - 1), size_t(ATo - AFrom + 1));
}
}  // namespace

std::u16string TQELPhyRow::PlainText() const
{
  if (Empty()) return std::u16string();
  // The places AFrom..ATo of a run: a note mark's one place shows its
  // whole number.
  auto part = [](const TQELCharRun* ARun, int32_t AFrom, int32_t ATo) {
    return ARun->IsNoteMark() ? (AFrom <= 1 && ATo >= 1 ? ARun->GetText() : std::u16string())
                              : Part(ARun->GetText(), AFrom, ATo);
  };
  if (SameCR()) return part(FCR1, FCRPos1, FCRPos2);
  // INT32_MAX stands for the rest of the run; Part clamps it to the text's length.
  std::u16string s = part(FCR1, FCRPos1, INT32_MAX);
  for (TQELCharRun* r = FCR1->Next(); r && r != FCR2; r = r->Next()) s += r->GetText();
  return s + part(FCR2, 1, FCRPos2);
}

void TQELPhyRow::SetIsPageBreak(bool Value)
{
  if (Value) FFlags.Include(aprfPageBreak); else FFlags.Exclude(aprfPageBreak);
}

void TQELPhyRow::CollectBreakChars(float AWidth)
{
  std::u16string s = PlainText();
  // Trailing blanks are dropped first, so the spare width goes only to spaces between words.
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r'))
    s.pop_back();
  const auto spaces = std::count(s.begin(), s.end(), u' ');
  FBreakCharExtra = 0;
  if (spaces == 0 || AWidth <= 0) return;
  const float d = AWidth - FWidth;
  // A row of width 470 in 500 with 6 spaces gets 30 / 6 = 5 each; one of 420 lacks 16 percent and
  // stays unstretched.
  if (d / AWidth < 0.15f) FBreakCharExtra = d / float(spaces);
}

// ---- Rows of a paragraph --------------------------------------------------------------

TQELPhyRows::TQELPhyRows() : TObjectList<TQELPhyRow>(true), FParaData(std::make_unique<TQELParaData>()) {}
TQELPhyRows::~TQELPhyRows() = default;

void TQELPhyRows::Clear()
{
  TObjectList<TQELPhyRow>::Clear();
  FWidth = 0;
  FHeight = 0;
}

TQELPhyRow* TQELPhyRows::Add()
{
  auto* r = new TQELPhyRow();
  TObjectList<TQELPhyRow>::Add(r);
  return r;
}

void TQELPhyRows::SetFirstLast()
{
  if (Count() == 0) return;
  First()->FFlags.Include(aprfFirst);
  Last()->FFlags.Include(aprfLast);
}

void TQELPhyRows::ClearFirstLast()
{
  // Clears only the present first and last row, so it has to run before rows are added or removed
  // at either end.
  if (Count() == 0) return;
  First()->FFlags.Exclude(aprfFirst);
  Last()->FFlags.Exclude(aprfLast);
}

void TQELPhyRows::ClearColX(int32_t AStartRow)
{
  for (int32_t i = std::max(0, AStartRow); i < Count(); ++i) GetItems(i)->FColX = 0;
}

void TQELPhyRows::OffsetRows(float ADelta)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FY += ADelta;
}

void TQELPhyRows::UpdateArea()
{
  // Looks at the last row only, so it has to be called after each row is added.
  if (Count() > 0) FWidth = std::max(FWidth, double(Last()->FWidth));
}

double TQELPhyRows::GetY1() const { return Count() > 0 ? double(First()->GetY1()) : 0.0; }

int32_t TQELPhyRows::FindRow(int32_t Pos) const
{
  if (Count() == 0) return -1;
  // The last row is left out because the loop reads row mid + 1.
  int32_t lo = 0, hi = Count() - 2;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const TQELPhyRow* r = GetItems(mid);
    if (r->FLogPos1 <= Pos && Pos < GetItems(mid + 1)->FLogPos1) return mid;
    if (Pos < r->FLogPos1) hi = mid - 1; else lo = mid + 1;
  }
  const TQELPhyRow* last = Last();
  // The place just after the last character still belongs to the last row: starting at 21 with Len
  // 5, it holds 21 to 26.
  if (last->FLogPos1 <= Pos && Pos <= last->FLogPos1 + last->Len()) return Count() - 1;
  return -1;
}

int32_t TQELPhyRows::Find(double AX, double AY, double& ABestH, int32_t& ABest) const
{
  return Find(0, Count() - 1, AX, AY, ABestH, ABest);
}

int32_t TQELPhyRows::Find(int32_t AFirst, int32_t ALast, double AX, double AY, double& ABestH,
                          int32_t& ABest) const
{
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, Count() - 1);
  // Past this check the loop runs at least once, so examined is a real index below.
  if (AFirst > ALast) return -1;
  int32_t lo = AFirst, hi = ALast, examined = -1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    examined = mid;
    const TQELPhyRow* r = GetItems(mid);
    const bool inX = r->FColX <= AX && AX <= double(r->FColX) + r->FWidth;
    if (inX && r->GetY1() <= AY && AY <= r->GetY2()) return mid;
    // Only a row spanning AX can send the search back; a row beside the point sends it on to later
    // rows, such as those of the next column.
    if (inX && AY < r->GetY1()) hi = mid - 1; else lo = mid + 1;
  }
  const double d = std::abs(AY - double(GetItems(examined)->GetY2()));
  // ABestH carries over between calls, so several ranges can compete; a nearer miss is reported
  // through ABest, with -1 returned.
  if (d < ABestH) {
    ABestH = d;
    ABest = examined;
    return -1;
  }
  return examined;
}

// ---- Rows of a page -------------------------------------------------------------------------

void TQELPhyRowsList::Add(const TQELPhyRows* ARows)
{
  if (!ARows) return;
  // The list takes the same row objects, so a later OffsetRows on the paragraph shows here too.
  for (int32_t i = 0; i < ARows->Count(); ++i) TObjectList<TQELPhyRow>::Add(ARows->GetItems(i));
}

int32_t TQELPhyRowsList::Find(int32_t AFirst, int32_t ALast, double AY) const
{
  if (Count() == 0) return -1;
  // Points above or below all rows answer the list's first or last row, whatever range was asked
  // for.
  if (AY < 0) return 0;
  if (AY > Last()->GetY2()) return Count() - 1;
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, Count() - 1);
  int32_t lo = AFirst, hi = ALast, examined = -1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    examined = mid;
    const TQELPhyRow* r = GetItems(mid);
    // The gap under a row counts as its own: with rows at 0 to 15 and 20 to 35, AY = 17 finds the
    // first.
    const double bandEnd = mid + 1 < Count() ? double(GetItems(mid + 1)->GetY1()) : double(r->GetY2());
    if (r->GetY1() <= AY && AY <= bandEnd) return mid;
    if (AY >= r->GetY1()) lo = mid + 1; else hi = mid - 1;
  }
  return examined;
}

double TQELPhyRowsList::Height() const
{
  if (Count() == 0) return 0;
  const TQELPhyRow* f = First();
  if (Count() == 1) return double(f->FAscent) + f->FDescent;
  return double(Last()->FY) - f->FY + f->FAscent + f->FDescent;
}
