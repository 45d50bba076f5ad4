/*
 * Supplies what a formula evaluation reads from outside the formula (cells, the current time,
 * random numbers, named objects) and turns A1 text into 0-based indexes. A read by position goes
 * through FindCell, which fills a handle, and CellType, which picks the getter for that kind, so a
 * derived store only overrides the virtual operations. In the in-memory store each setter goes
 * through Put, which also grows the used range. The context owns its store and seeds its generator
 * at the first draw. The text readers are layered: letters and digits first, then single cells,
 * then areas.
 */
#include "QEL/formula/QELTabulon.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>

#include "Platform/DateTime.h"

// Indexed by the numeric value of TXc12CellError, so the order must follow the enum: errDiv0 is 2
// and finds "#DIV/0!". Entry 0 is filler text for errUnknown, which doubles as "no error".
const std::array<std::u16string_view, Xc12CellErrorCount> Xc12CellErrorNames = {
    u"_ERROR_ERROR_", u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A", u"#GETTING_DATA",
};

// ---- The cell store ---------------------------------------------------------------

bool TXLSCellMMU::FindCell(int32_t, int32_t, TXLSCellItem&) const { return false; }
// With this class's own FindCell the overloads by position give up before they reach these
// getters. The values matter for a derived store that leaves one of them without an override.
TXLSCellType TXLSCellMMU::CellType(const TXLSCellItem&) const { return xctNone; }
bool TXLSCellMMU::GetBoolean(const TXLSCellItem&) const { return false; }
double TXLSCellMMU::GetFloat(const TXLSCellItem&) const { return 0.0; }
TXc12CellError TXLSCellMMU::GetError(const TXLSCellItem&) const { return errUnknown; }
std::u16string TXLSCellMMU::GetString(const TXLSCellItem&) const { return {}; }
bool TXLSCellMMU::GetFormulaValBoolean(const TXLSCellItem&) const { return false; }
double TXLSCellMMU::GetFormulaValFloat(const TXLSCellItem&) const { return 0.0; }
TXc12CellError TXLSCellMMU::GetFormulaValError(const TXLSCellItem&) const { return errUnknown; }
std::u16string TXLSCellMMU::GetFormulaValString(const TXLSCellItem&) const { return {}; }
TXLSCellArea TXLSCellMMU::GetDimension() const { return {}; }

// A constant and a formula result are separate kinds with separate getters, so both cases are
// listed; a new kind holding a logical value needs its own case here and in AsFloat.
bool TXLSCellMMU::GetBoolean(int32_t ACol, int32_t ARow, bool& AValue) const
{
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return false;
  switch (CellType(cell)) {
    case xctBoolean: AValue = GetBoolean(cell); return true;
    case xctBooleanFormula: AValue = GetFormulaValBoolean(cell); return true;
    default: return false;
  }
}

bool TXLSCellMMU::GetError(int32_t ACol, int32_t ARow, TXc12CellError& AValue) const
{
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return false;
  switch (CellType(cell)) {
    case xctError: AValue = GetError(cell); return true;
    case xctErrorFormula: AValue = GetFormulaValError(cell); return true;
    default: return false;
  }
}

// A missing cell, a text cell and a cell holding 0 all give 0.0 here. AsFloat is the one that
// tells them apart.
double TXLSCellMMU::GetFloat(int32_t ACol, int32_t ARow) const
{
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return 0.0;
  switch (CellType(cell)) {
    case xctFloat: return GetFloat(cell);
    case xctFloatFormula: return GetFormulaValFloat(cell);
    default: return 0.0;
  }
}

bool TXLSCellMMU::GetString(int32_t ACol, int32_t ARow, std::u16string& AValue) const
{
  // Cleared before the lookup, so a failed read leaves an empty text and not the caller's earlier
  // contents. GetBoolean and GetError leave AValue alone instead.
  AValue.clear();
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return false;
  switch (CellType(cell)) {
    case xctString: AValue = GetString(cell); return true;
    case xctStringFormula: AValue = GetFormulaValString(cell); return true;
    default: return false;
  }
}

// Look at the returned error first: an error cell leaves AResult at 0.0 with AIsEmpty False, just
// as a number cell holding 0 does.
TXc12CellError TXLSCellMMU::AsFloat(int32_t ACol, int32_t ARow, double& AResult, bool& AIsEmpty) const
{
  AResult = 0.0;
  AIsEmpty = true;
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return errUnknown;
  switch (CellType(cell)) {
    case xctBoolean: AIsEmpty = false; AResult = GetBoolean(cell) ? 1.0 : 0.0; break;
    case xctBooleanFormula: AIsEmpty = false; AResult = GetFormulaValBoolean(cell) ? 1.0 : 0.0; break;
    case xctFloat: AIsEmpty = false; AResult = GetFloat(cell); break;
    case xctFloatFormula: AIsEmpty = false; AResult = GetFormulaValFloat(cell); break;
    case xctError: AIsEmpty = false; return GetError(cell);
    case xctErrorFormula: AIsEmpty = false; return GetFormulaValError(cell);
    // Blank and text cells end here and keep the "empty, 0.0" answer set at the top.
    default: break;
  }
  return errUnknown;
}

// ---- The store with cells ---------------------------------------------------------

TXLSCellStore::TCell& TXLSCellStore::Put(int32_t ACol, int32_t ARow)
{
  // The first cell sets all four bounds. Growing from the zeroed FDimension would pin Row1 and
  // Col1 at 0. Example: column 2, row 4 gives rows 4..4 and columns 2..2; adding column 0, row 9
  // then gives rows 4..9 and columns 0..2.
  if (!FHasCells) {
    FDimension = {ARow, ARow, ACol, ACol};
    FHasCells = true;
  } else {
    FDimension.Row1 = std::min(FDimension.Row1, ARow);
    FDimension.Row2 = std::max(FDimension.Row2, ARow);
    FDimension.Col1 = std::min(FDimension.Col1, ACol);
    FDimension.Col2 = std::max(FDimension.Col2, ACol);
  }
  // Creates the cell or reuses the existing one, then resets it, so a cell that changes from text
  // to number keeps nothing of the old text.
  TCell& c = FCells[Key(ACol, ARow)];
  c = TCell{};
  return c;
}

void TXLSCellStore::SetBlank(int32_t ACol, int32_t ARow) { Put(ACol, ARow).Type = xctBlank; }

void TXLSCellStore::SetFloat(int32_t ACol, int32_t ARow, double AValue)
{
  TCell& c = Put(ACol, ARow);
  c.Type = xctFloat;
  c.Float = AValue;
}

void TXLSCellStore::SetString(int32_t ACol, int32_t ARow, const std::u16string& AValue)
{
  TCell& c = Put(ACol, ARow);
  c.Type = xctString;
  c.String = AValue;
}

void TXLSCellStore::SetBoolean(int32_t ACol, int32_t ARow, bool AValue)
{
  TCell& c = Put(ACol, ARow);
  c.Type = xctBoolean;
  c.Boolean = AValue;
}

void TXLSCellStore::SetError(int32_t ACol, int32_t ARow, TXc12CellError AValue)
{
  TCell& c = Put(ACol, ARow);
  c.Type = xctError;
  c.Error = AValue;
}

void TXLSCellStore::SetFormulaResult(int32_t ACol, int32_t ARow, TXLSCellType AType, double AFloat,
                                     const std::u16string& AString, bool ABoolean, TXc12CellError AError)
{
  // All four values are stored whatever the kind. That does no harm to readers, because each
  // getter checks Type before it touches its field.
  TCell& c = Put(ACol, ARow);
  switch (AType) {
    case xctFloatFormula:
    case xctStringFormula:
    case xctBooleanFormula:
    case xctErrorFormula: c.Type = AType; break;
    // A kind that is not one of the formula kinds is stored as a number formula, so AFloat becomes
    // the result.
    default: c.Type = xctFloatFormula; break;
  }
  c.Float = AFloat;
  c.String = AString;
  c.Boolean = ABoolean;
  c.Error = AError;
}

// Deleting a cell that does not exist does nothing. A handle filled earlier for the deleted cell
// points at freed memory afterwards.
void TXLSCellStore::Delete(int32_t ACol, int32_t ARow) { FCells.erase(Key(ACol, ARow)); }

bool TXLSCellStore::FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell) const
{
  // Key converts to unsigned, which would turn -1 into 4294967295, a key like any other; negative
  // positions are therefore refused before the lookup.
  if (ACol < 0 || ARow < 0) return false;
  const auto it = FCells.find(Key(ACol, ARow));
  if (it == FCells.end()) return false;
  // The address stays good while other cells are added, since std::map does not move its nodes.
  // Index holds the key: column 3, row 2 gives 2 * 4294967296 + 3 = 8589934595.
  ACell.Data = &it->second;
  ACell.Index = int64_t(it->first);
  return true;
}

// Needs a handle from a successful FindCell; a default one has a null Data, which is dereferenced
// here.
TXLSCellType TXLSCellStore::CellType(const TXLSCellItem& ACell) const { return Cell(ACell)->Type; }

// This getter and those below answer the empty value when the cell is of another kind. A formula
// cell may hold leftovers in its unused fields, and the check keeps them from leaking out.
bool TXLSCellStore::GetBoolean(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctBoolean && Cell(ACell)->Boolean;
}

double TXLSCellStore::GetFloat(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctFloat ? Cell(ACell)->Float : 0.0;
}

TXc12CellError TXLSCellStore::GetError(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctError ? Cell(ACell)->Error : errUnknown;
}

std::u16string TXLSCellStore::GetString(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctString ? Cell(ACell)->String : std::u16string();
}

bool TXLSCellStore::GetFormulaValBoolean(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctBooleanFormula && Cell(ACell)->Boolean;
}

double TXLSCellStore::GetFormulaValFloat(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctFloatFormula ? Cell(ACell)->Float : 0.0;
}

TXc12CellError TXLSCellStore::GetFormulaValError(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctErrorFormula ? Cell(ACell)->Error : errUnknown;
}

std::u16string TXLSCellStore::GetFormulaValString(const TXLSCellItem& ACell) const
{
  return Cell(ACell)->Type == xctStringFormula ? Cell(ACell)->String : std::u16string();
}

TXLSCellArea TXLSCellStore::GetDimension() const { return FHasCells ? FDimension : TXLSCellArea{}; }

// ---- The context ------------------------------------------------------------------

TXc12Manager::TXc12Manager(TQELErrorManager* AErrors) : FErrors(AErrors), FCells(std::make_unique<TXLSCellMMU>()) {}

TXc12Manager::~TXc12Manager() = default;

void TXc12Manager::SetCells(std::unique_ptr<TXLSCellMMU> ACells)
{
  // Keeps FCells non-null at all times, so users of GetCells need no null check.
  FCells = ACells ? std::move(ACells) : std::make_unique<TXLSCellMMU>();
}

// The clock is asked again on each call, so two reads in one evaluation can differ unless a fixed
// clock is set.
TDateTime TXc12Manager::GetNow() const { return FClock ? FClock() : Now(); }

void TXc12Manager::SetRandomSeed(uint64_t ASeed)
{
  // The separate flag makes 0 a usable seed. The same seed repeats the same sequence.
  FRandomState = ASeed;
  FRandomSeeded = true;
}

uint32_t TXc12Manager::NextRandom()
{
  if (!FRandomSeeded) {
    uint64_t LSeed = 0;
    // getrandom can fail or deliver fewer bytes than asked for; the steady clock's tick count then
    // serves as the seed.
    if (getrandom(&LSeed, sizeof LSeed, 0) != ssize_t(sizeof LSeed))
      LSeed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    SetRandomSeed(LSeed);
  }
  // splitmix64: well spread even from neighbouring seeds.
  FRandomState += 0x9E3779B97F4A7C15ull;
  // The mixing works on a copy, so the state itself remains a plain counter that moves by a fixed
  // step.
  uint64_t z = FRandomState;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return uint32_t(z % 2147483647u);
}

int32_t TXc12Manager::FindBookmark(std::u16string_view) const { return 0; }

int32_t TXc12Manager::FindTable(std::u16string_view) const { return -1; }

// ---- A1 text readers ----------------------------------------------------------------

namespace {

bool TabIsUpper(char16_t C) { return C >= u'A' && C <= u'Z'; }
bool TabIsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// One to three upper-case letters to a column index (no range check beyond
// the three letters: at most 18277).
bool TabLettersToCol(std::u16string_view S, int32_t& ACol)
{
  // Letters count from 1, not 0, so that "A" and "AA" differ. "AB" is read from the right: B gives
  // 2 * 1, A gives 1 * 26, the sum 28 less 1 is column 27.
  if (S.empty() || S.size() > 3) return false;
  int32_t value = 0;
  int32_t weight = 1;
  for (size_t i = S.size(); i-- > 0;) {
    if (!TabIsUpper(S[i])) return false;
    value += (S[i] - u'A' + 1) * weight;
    weight *= 26;
  }
  ACol = value - 1;
  return true;
}

// Decimal digits (at least one) to a row index; False beyond 1048575.
bool TabDigitsToRow(std::u16string_view S, int32_t& ARow)
{
  if (S.empty()) return false;
  int64_t value = 0;
  for (char16_t c : S) {
    if (!TabIsDigit(c)) return false;
    value = value * 10 + (c - u'0');
    // Leaving inside the loop keeps a very long digit string from overflowing value.
    if (value > int64_t(XLSMaxRow) + 1) return false;
  }
  // Row numbers in text start at 1, so "0" is refused; "1" becomes index 0.
  if (value < 1) return false;
  ARow = int32_t(value - 1);
  return true;
}

}  // namespace

bool ColStrToCol(std::u16string_view S, int32_t& ACol)
{
  if (!S.empty() && S[0] == u'$') S.remove_prefix(1);
  return TabLettersToCol(S, ACol) && ACol <= XLSMaxCol;
}

bool RowStrToRow(std::u16string_view S, int32_t& ARow)
{
  if (!S.empty() && S[0] == u'$') S.remove_prefix(1);
  return TabDigitsToRow(S, ARow);
}

// Reads from the right end, as the digits mark where the row starts. For "$B$12" the digits are
// "12", the "$" before them sets AAbsRow, then "B" is taken and the first "$" sets AAbsCol.
bool RefStrToColRow(std::u16string_view S, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow)
{
  size_t p = S.size();
  while (p > 0 && TabIsDigit(S[p - 1])) --p;
  const std::u16string_view digits = S.substr(p);
  if (digits.empty()) return false;
  AAbsRow = p > 0 && S[p - 1] == u'$';
  if (AAbsRow) --p;
  const size_t lettersEnd = p;
  while (p > 0 && TabIsUpper(S[p - 1])) --p;
  const std::u16string_view letters = S.substr(p, lettersEnd - p);
  if (letters.empty()) return false;
  AAbsCol = p > 0 && S[p - 1] == u'$';
  if (AAbsCol) --p;
  // Anything left in front, such as a sheet prefix or a second "$", makes the text no cell
  // reference.
  if (p != 0) return false;
  return TabLettersToCol(letters, ACol) && ACol <= XLSMaxCol && TabDigitsToRow(digits, ARow);
}

bool RefStrToColRow(std::u16string_view S, int32_t& ACol, int32_t& ARow)
{
  bool absCol = false;
  bool absRow = false;
  return RefStrToColRow(S, ACol, ARow, absCol, absRow);
}

bool AreaStrToColRow(std::u16string_view S, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2)
{
  const size_t bang = S.find(u'!');
  // Drops everything through the first "!". A text that begins with "!" keeps it and fails in the
  // cell reader.
  if (bang != std::u16string_view::npos && bang > 0) S.remove_prefix(bang + 1);
  const size_t colon = S.find(u':');
  if (colon == std::u16string_view::npos) {
    if (!RefStrToColRow(S, ACol1, ARow1)) return false;
    ACol2 = ACol1;
    ARow2 = ARow1;
    return true;
  }
  const std::u16string_view first = S.substr(0, colon);
  const std::u16string_view second = S.substr(colon + 1);
  // The corners are taken as written, so "B3:A1" succeeds with the first corner below and to the
  // right of the second. Whole columns and whole rows, tried next, must ascend: "A:C" gives
  // columns 0..2 over all rows, "C:A" fails.
  if (RefStrToColRow(first, ACol1, ARow1) && RefStrToColRow(second, ACol2, ARow2)) return true;
  if (ColStrToCol(first, ACol1) && ColStrToCol(second, ACol2) && ACol2 >= ACol1) {
    ARow1 = 0;
    ARow2 = XLSMaxRow;
    return true;
  }
  if (RowStrToRow(first, ARow1) && RowStrToRow(second, ARow2) && ARow2 >= ARow1) {
    ACol1 = 0;
    ACol2 = XLSMaxCol;
    return true;
  }
  return false;
}

bool AreaStrToColRow(std::u16string_view S, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2,
                     bool& AAbsCol1, bool& AAbsRow1, bool& AAbsCol2, bool& AAbsRow2)
{
  // No sheet prefix is removed here and a single cell is refused, unlike in the other overload.
  const size_t colon = S.find(u':');
  if (colon == std::u16string_view::npos) return false;
  return RefStrToColRow(S.substr(0, colon), ACol1, ARow1, AAbsCol1, AAbsRow1) &&
         RefStrToColRow(S.substr(colon + 1), ACol2, ARow2, AAbsCol2, AAbsRow2);
}

bool IsValidArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  // Checks the bounds one by one and not their order, so an area with swapped corners passes.
  return ACol1 >= 0 && ACol1 <= XLSMaxCol && ACol2 >= 0 && ACol2 <= XLSMaxCol && ARow1 >= 0 &&
         ARow1 <= XLSMaxRow && ARow2 >= 0 && ARow2 <= XLSMaxRow;
}
