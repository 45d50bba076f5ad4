/*
 * Keeps the styles of one document findable by id and copies them within or between sheets.
 * TQELStyles owns the styles in sheet order and keeps an index from folded id to the first style
 * that has it; the adding methods create a style through NewStyle and enter it in both. A style's
 * property sets are created over the sheet's master records, which must therefore exist before a
 * style and outlive it. Copying goes through TQELStyle::Assign, which handles the common fields
 * and leaves the rest to each kind's DoAssign, where references are bound to styles of the
 * receiving sheet.
 */
#include "QEL/foundation/QELStyles.h"

#include "Platform/Lists.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

// The key of a style id: case folded the way the sheet compares ids.
std::u16string IdKey(std::u16string_view AId) { return AnsiUpperCase(AId); }

}  // namespace

// ---- TQELStyle -------------------------------------------------------------------------

void TQELStyle::Assign(const TQELStyle* AStyle, TQELStyles* AStyles) {
  if (!AStyle || AStyle == this) return;
  // The base is only looked up, not copied along, so it has to be in this sheet before Assign
  // runs. That is why Append and Assign of the sheet add every style first and fill them
  // afterwards.
  if (AStyle->FBasedOn) FBasedOn = FStyles ? FStyles->Find(AStyle->FBasedOn->FId) : nullptr;
  FDefault = AStyle->FDefault;
  FPriority = AStyle->FPriority;
  FHidden = AStyle->FHidden;
  // The DoAssign methods cast AStyle with static_cast, which is valid only because the kinds are
  // compared here. With different kinds just the common fields above are copied.
  if (AStyle->Type_() == Type_()) DoAssign(AStyle, AStyles ? AStyles : FStyles);
}

std::unique_ptr<TQELStyle> TQELStyle::CreateSame() const { QELAbstractError(); }

// Without a cycle a chain inside the sheet passes each style at most once, so a sheet of 10 styles
// gives a limit of 11. A style without a sheet has no count to go by and gets 1024.
int32_t TQELStyle::ChainLimit() const { return FStyles ? FStyles->Count() + 1 : 1024; }

// ---- Kinds -------------------------------------------------------------------------------

TQELParaStyle::TQELParaStyle(TQELStyles* AStyles) : TQELStyle(AStyles) {
  // A style made without a sheet gets sets that have no master record to fall back on.
  FPAPX = std::make_unique<TQELPAPX>(AStyles ? AStyles->FMasterPAP.get() : nullptr);
  FCHPX = std::make_unique<TQELCHPX>(AStyles ? AStyles->FMasterCHP.get() : nullptr);
}

TQELParaStyle::~TQELParaStyle() = default;

std::unique_ptr<TQELStyle> TQELParaStyle::CreateSame() const { throw QELException(u"__TODO__"); }

void TQELParaStyle::DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) {
  const auto* src = static_cast<const TQELParaStyle*>(AStyle);
  // AStyles is the receiving sheet; a next or linked style it lacks is copied into it, which can
  // lead back here for that style. The recursion ends because AddIfNotHas enters a copy in the
  // sheet before filling it, so two styles that link to each other find the copies already made.
  FNext = src->FNext && AStyles ? AStyles->AddIfNotHas(src->FNext, src->FStyles) : nullptr;
  FLink = src->FLink && AStyles ? AStyles->AddIfNotHas(src->FLink, src->FStyles) : nullptr;
  FPAPX->Assign(src->FPAPX.get(), AStyles);
  FCHPX->Assign(src->FCHPX.get(), AStyles);
}

TQELCharStyle::TQELCharStyle(TQELStyles* AStyles) : TQELStyle(AStyles) {
  FCHPX = std::make_unique<TQELCHPX>(AStyles ? AStyles->FMasterCHP.get() : nullptr);
}

TQELCharStyle::~TQELCharStyle() = default;

void TQELCharStyle::DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) {
  FCHPX->Assign(static_cast<const TQELCharStyle*>(AStyle)->FCHPX.get(), AStyles);
}

TQELTableStyle::TQELTableStyle(TQELStyles* AStyles) : TQELStyle(AStyles) {
  FCHPX = std::make_unique<TQELCHPX>(AStyles ? AStyles->FMasterCHP.get() : nullptr);
  FPAPX = std::make_unique<TQELPAPX>(AStyles ? AStyles->FMasterPAP.get() : nullptr);
  FTAPX = std::make_unique<TQELTAPX>(AStyles ? AStyles->FMasterTAP.get() : nullptr);
}

TQELTableStyle::~TQELTableStyle() = default;

TQELTableStyleProps* TQELTableStyle::AddProps() {
  // Callers share one list per style: the first call creates it, later calls return the same one,
  // and the style keeps ownership.
  if (!FProps) FProps = std::make_unique<TQELTableStyleProps>();
  return FProps.get();
}

TQELTableCellProps* TQELTableStyle::AddCellProps() {
  if (!FCellProps) FCellProps = std::make_unique<TQELTableCellProps>();
  return FCellProps.get();
}

size_t TQELTableStyle::Chain(std::array<const TQELTableStyle*, 64>& AChain) const {
  // Table styles are collected in n, while steps counts each style passed, including bases of
  // another kind, which are skipped but followed. Counting steps is what ends a cycle: a style
  // based on itself fills all 64 entries and the loop stops.
  size_t n = 0, steps = 0;
  for (const TQELStyle* s = this; s && steps < AChain.size(); s = s->FBasedOn, ++steps)
    if (const auto* t = dynamic_cast<const TQELTableStyle*>(s)) AChain[n++] = t;
  return n;
}

void TQELTableStyle::DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) {
  const auto* src = static_cast<const TQELTableStyle*>(AStyle);
  FPAPX->Assign(src->FPAPX.get(), AStyles);
  FTAPX->Assign(src->FTAPX.get(), AStyles);
  // The character set, the conditional parts and the cell properties are
  // part of the style too: a copy without them would lose formatting.
  FCHPX->Assign(src->FCHPX.get(), AStyles);
  // Dropped first because Add appends: without the reset, assigning twice would leave the parts in
  // the list twice.
  FProps.reset();
  if (src->FProps) {
    // The parts are created over the masters of this style's own sheet, not the source's, so the
    // copy does not depend on records that go away with the other sheet.
    TQELStyles* sheet = FStyles;
    for (const auto& part : *src->FProps)
      AddProps()->Add()->Assign(part.get(), AStyles, sheet ? sheet->FMasterPAP.get() : nullptr,
                                sheet ? sheet->FMasterCHP.get() : nullptr,
                                sheet ? sheet->FMasterTAP.get() : nullptr);
  }
  FCellProps.reset();
  if (src->FCellProps) {
    TQELTableCellProps* cp = AddCellProps();
    cp->Assign(src->FCellProps.get());
    // TQELTableCellProps::Assign copies the margin values but not their set flags. Without these
    // four lines the copied margins would count as unset and CalcCellMargLeft and
    // CalcCellMargRight would pass over them.
    cp->FMargLeftSet = src->FCellProps->FMargLeftSet;
    cp->FMargTopSet = src->FCellProps->FMargTopSet;
    cp->FMargRightSet = src->FCellProps->FMargRightSet;
    cp->FMargBottomSet = src->FCellProps->FMargBottomSet;
  }
}

// ---- TQELStyles ------------------------------------------------------------------------------

TQELStyles::TQELStyles()
    : FMasterTAP(std::make_unique<TQELTAP>()),
      FMasterPAP(std::make_unique<TQELPAP>()),
      FMasterCHP(std::make_unique<TQELCHP>()) {}

TQELStyles::~TQELStyles() {
  // Styles first: their sets were created over the master records.
  FIndex.clear();
  FItems.clear();
}

void TQELStyles::Clear() {
  FIndex.clear();
  FItems.clear();
  FMasterTAP->Clear();
  FMasterPAP->Clear();
  FMasterCHP->Clear();
}

std::unique_ptr<TQELStyle> TQELStyles::NewStyle(TQELStyleType AType) {
  switch (AType) {
    case astPara: return std::make_unique<TQELParaStyle>(this);
    case astCharRun: return std::make_unique<TQELCharStyle>(this);
    case astTable: return std::make_unique<TQELTableStyle>(this);
    case astNumbering: return std::make_unique<TQELNumberingStyle>(this);
  }
  // Reached only with a value outside the four kinds; callers still get a style instead of nil.
  return std::make_unique<TQELNumberingStyle>(this);
}

TQELStyle* TQELStyles::AddStyle(std::unique_ptr<TQELStyle> AStyle) {
  // Taken before the move, since AStyle is empty afterwards. The sheet owns the style; the pointer
  // handed back is borrowed.
  TQELStyle* s = AStyle.get();
  FItems.push_back(std::move(AStyle));
  FIndex.emplace(IdKey(s->FId), s);  // keeps the first style of an id
  return s;
}

TQELStyle* TQELStyles::Add(std::u16string_view AName, TQELStyleType AType) {
  // With "Note" and "Note1" present, a new "Note" gets the id "Note11", because each round appends
  // to the last attempt. The display name stays "Note".
  std::u16string id(AName);
  while (Find(id)) id += u'1';
  return Add(id, AName, AType);
}

TQELStyle* TQELStyles::Add(std::u16string_view AId, std::u16string_view AName, TQELStyleType AType) {
  std::unique_ptr<TQELStyle> s = NewStyle(AType);
  // The id must be set before AddStyle, which computes the index key from it once. Changing FId
  // later does not move the entry in FIndex.
  s->FId = std::u16string(AId);
  s->FName = std::u16string(AName);
  return AddStyle(std::move(s));
}

TQELParaStyle* TQELStyles::AddPara(std::u16string_view AName) {
  // The cast relies on NewStyle making a TQELParaStyle for astPara; the other typed adders depend
  // on the same pairing.
  return static_cast<TQELParaStyle*>(Add(AName, astPara));
}
TQELParaStyle* TQELStyles::AddPara(std::u16string_view AId, std::u16string_view AName) {
  return static_cast<TQELParaStyle*>(Add(AId, AName, astPara));
}
TQELCharStyle* TQELStyles::AddChar(std::u16string_view AName) {
  return static_cast<TQELCharStyle*>(Add(AName, astCharRun));
}
TQELCharStyle* TQELStyles::AddChar(std::u16string_view AId, std::u16string_view AName) {
  return static_cast<TQELCharStyle*>(Add(AId, AName, astCharRun));
}
TQELTableStyle* TQELStyles::AddTable(std::u16string_view AName) {
  return static_cast<TQELTableStyle*>(Add(AName, astTable));
}
TQELTableStyle* TQELStyles::AddTable(std::u16string_view AId, std::u16string_view AName) {
  return static_cast<TQELTableStyle*>(Add(AId, AName, astTable));
}
TQELNumberingStyle* TQELStyles::AddNumbering(std::u16string_view AName) {
  return static_cast<TQELNumberingStyle*>(Add(AName, astNumbering));
}
TQELNumberingStyle* TQELStyles::AddNumbering(std::u16string_view AId, std::u16string_view AName) {
  return static_cast<TQELNumberingStyle*>(Add(AId, AName, astNumbering));
}

TQELStyle* TQELStyles::AddIfNotHas(const TQELStyle* AStyle, TQELStyles* AStyles) {
  if (!AStyle) return nullptr;
  if (TQELStyle* s = Find(AStyle->FId)) return s;
  (void)AStyles;
  // A copy made earlier has the source's name but an id derived from it:
  // find it by name, or every further reference would add another copy
  // (and styles referring to each other would copy each other forever).
  if (TQELStyle* s = FindByName(AStyle->FName, AStyle->Type_())) return s;
  // Added before it is filled, so that references met during Assign find this copy by name.
  TQELStyle* s = Add(AStyle->FName, AStyle->Type_());
  s->Assign(AStyle, this);
  return s;
}

void TQELStyles::CopyStyles(const std::vector<std::pair<const TQELStyle*, TQELStyle*>>& ATodo) {
  // Every style is in the sheet before any is filled, so based-on, next and
  // linked styles bind by id even when they come later in the source.
  for (const auto& [src, dst] : ATodo) dst->Assign(src, this);
}

void TQELStyles::Append(const TQELStyles* AStyles) {
  if (!AStyles || AStyles == this) return;
  std::vector<std::pair<const TQELStyle*, TQELStyle*>> todo;
  for (const auto& src : AStyles->FItems) {
    // The search also sees styles added earlier in this loop, so of two source styles with the
    // same kind and name only the first is taken.
    if (FindByName(src->FName, src->Type_())) continue;
    todo.emplace_back(src.get(), Add(src->FId, src->FName, src->Type_()));
  }
  CopyStyles(todo);
}

void TQELStyles::Assign(const TQELStyles* AStyles) {
  // Assigning a sheet to itself would otherwise clear the very styles it is about to copy.
  if (!AStyles || AStyles == this) return;
  FIndex.clear();
  FItems.clear();
  std::vector<std::pair<const TQELStyle*, TQELStyle*>> todo;
  for (const auto& src : AStyles->FItems)
    todo.emplace_back(src.get(), Add(src->FId, src->FName, src->Type_()));
  CopyStyles(todo);
  // Runs after the styles are in, because the table record looks up its style by id in this sheet.
  // The master objects are filled in place, not replaced, so the pointers held by the new styles'
  // sets stay valid.
  FMasterTAP->Assign(AStyles->FMasterTAP.get(), this);
  FMasterPAP->Assign(AStyles->FMasterPAP.get());
  FMasterCHP->Assign(AStyles->FMasterCHP.get());
  FMajorFont = AStyles->FMajorFont;
  FMinorFont = AStyles->FMinorFont;
}

void TQELStyles::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  TQELStyle* gone = FItems[size_t(AIndex)].get();
  // The key is copied now because the style, and its id with it, is gone after the erase below.
  const std::u16string key = IdKey(gone->FId);
  const auto at = FIndex.find(key);
  const bool indexed = at != FIndex.end() && at->second == gone;
  if (indexed) FIndex.erase(at);
  FItems.erase(FItems.begin() + AIndex);
  // The id names the first style left that has it, if any.
  if (indexed) {
    // With ids "Note" and "NOTE" in that order, deleting the first makes the key lead to the
    // second. Deleting the second changes nothing in the index, as the entry was not its own.
    for (const auto& s : FItems)
      if (IdKey(s->FId) == key) {
        FIndex.emplace(key, s.get());
        break;
      }
  }
}

TQELStyle* TQELStyles::GetStyle(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].get();
}

void TQELStyles::GetAllStyles(TStringList* AList) const {
  if (!AList) return;
  for (const auto& s : FItems) AList->AddObject(s->FId, s.get());
}

TQELStyle* TQELStyles::Find(std::u16string_view AId) const {
  // The id is folded exactly as in AddStyle; a lookup with the raw id would miss entries.
  auto it = FIndex.find(IdKey(AId));
  return it != FIndex.end() ? it->second : nullptr;
}

TQELStyle* TQELStyles::FindByName(std::u16string_view AName, TQELStyleType AType) const {
  for (const auto& s : FItems)
    if (s->Type_() == AType && AnsiSameText(s->FName, AName)) return s.get();
  return nullptr;
}

TQELStyle* TQELStyles::FindDefault(TQELStyleType AType) const {
  TQELStyle* first = nullptr;
  for (const auto& s : FItems) {
    if (s->Type_() != AType) continue;
    if (s->FDefault) return s.get();
    if (!first) first = s.get();
  }
  return first;
}

TQELParaStyle* TQELStyles::DefaultPara() const {
  // FindDefault returns only styles of the requested kind or nil, so the cast holds, and a sheet
  // without paragraph styles answers nil.
  return static_cast<TQELParaStyle*>(FindDefault(astPara));
}
TQELCharStyle* TQELStyles::DefaultChar() const {
  return static_cast<TQELCharStyle*>(FindDefault(astCharRun));
}
TQELTableStyle* TQELStyles::DefaultTable() const {
  return static_cast<TQELTableStyle*>(FindDefault(astTable));
}

void TQELStyles::SetDefault(TQELStyle* AStyle) {
  if (!AStyle) return;
  // The loop clears AStyle's own flag as well, so setting it has to come last.
  for (const auto& s : FItems)
    if (s->Type_() == AStyle->Type_()) s->FDefault = false;
  AStyle->FDefault = true;
}
