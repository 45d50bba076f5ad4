/*
 * Parses field instructions into typed simple, formula and complex fields, and keeps the lists
 * through which a document finds its hyperlinks, bookmarks, complex fields and permissions. An
 * instruction is trimmed and its first word picks the kind; merge-field names are cut out of the
 * rest by one shared routine. Markup objects own their selection, while bookmarks and permissions
 * also hold a back pointer to their list. Their destructors use that pointer to unregister, so a
 * list that goes away or is cleared first must null it. Name lookups ignore case by comparing
 * lower-cased keys, whereas hyperlink lookups are exact.
 */
#include "QEL/foundation/QELFields.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/DateTime.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"

namespace {

struct TFieldName {
  std::u16string_view Name;
  TQELSimpleFieldType Kind;
};

// The process-wide name table; constant, so it needs no start-up or clean-up.
constexpr TFieldName CFieldNames[] = {
    {u"AUTHOR", asftAuthor},         {u"AUTONUMLGL", asftAutonumLGL}, {u"DATE", asftDate},
    {u"FILENAME", asftFilename},     {u"MERGEFIELD", asftMergeField}, {u"NUMPAGES", asftNumpages},
    {u"PAGE", asftPage},             {u"REF", asftRef},               {u"SAVEDATE", asftSaveDate},
};

// The first blank-separated word of S (S already trimmed).
std::u16string FirstWord(const std::u16string& S)
{
  // Every character up to U+0020 ends the word, so tabs and line breaks separate as blanks do, but
  // a no-break space does not.
  size_t i = 0;
  while (i < S.size() && S[i] > u' ') ++i;
  return S.substr(0, i);
}

// The rest keeps its leading blank, so callers trim it. A single word gives an empty string.
std::u16string AfterFirstWord(const std::u16string& S)
{
  size_t i = 0;
  while (i < S.size() && S[i] > u' ') ++i;
  return S.substr(i);
}

// Names must be stored and looked up through this same key, or the case-insensitive matches fail.
std::u16string NameKey(const std::u16string& AName) { return AnsiLowerCase(AName); }

}  // namespace

TQELSimpleFieldType QELSimpleFieldTypeByName(std::u16string_view AName)
{
  for (const auto& f : CFieldNames)
    if (SameText(f.Name, AName)) return f.Kind;
  // Formula fields have no row in the table either: CreateSimpleField recognises them by their
  // leading "=".
  return asftUnknown;
}

std::u16string QELMergeFieldName(const std::u16string& AInstr)
{
  std::u16string s = Trim(AfterFirstWord(Trim(AInstr)));
  StripQuotes(s);
  // For MERGEFIELD City \* Upper, s is "City \* Upper" here; the cut at the backslash leaves "City
  // " and the trim gives "City". A backslash inside quotes does not cut.
  std::u16string name = Trim(SplitAtCharExclQuoted(u'\\', s));
  StripQuotes(name);
  return name;
}

// ---- Hyperlinks -------------------------------------------------------------------

TQELHyperlink* TQELHyperlinks::Add(const std::u16string& AAddress, TQELHyperlinkType ALinkType)
{
  auto h = std::make_unique<TQELHyperlink>();
  h->FAddress = AAddress;
  h->FType = ALinkType;
  TQELHyperlink* p = h.get();
  TObjectList<TQELHyperlink>::Add(std::move(h));
  return p;
}

void TQELHyperlinks::Add(const TStringList* AList)
{
  if (!AList) return;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const std::u16string& line = AList->GetStrings(i);
    // Only the first semicolon separates, so "r1;a;b" gives the id "r1" and the address "a;b".
    const size_t p = line.find(u';');
    TQELHyperlink* h = Add(p == std::u16string::npos ? line : line.substr(p + 1), ahtURL);
    if (p != std::u16string::npos) h->FId = line.substr(0, p);
  }
}

TQELHyperlink* TQELHyperlinks::AddUniqueBookmark(const std::u16string& AAnchor)
{
  if (TQELHyperlink* h = FindByAddress(AAnchor)) return h;
  return Add(AAnchor, ahtBookmark);
}

TQELHyperlink* TQELHyperlinks::FindByAddress(const std::u16string& AAddress) const
{
  for (const auto& h : *this)
    if (h->FAddress == AAddress) return h.get();
  return nullptr;
}

TQELHyperlink* TQELHyperlinks::FindById(const std::u16string& AId) const
{
  for (const auto& h : *this)
    if (h->FId == AId) return h.get();
  return nullptr;
}

// ---- Simple fields ------------------------------------------------------------------

TQELSimpleField::TQELSimpleField(const std::u16string& AInstr, TQELSimpleFieldType AType)
    : FType(AType), FParams(std::make_unique<TQELParameterList>())
{
  SetInstrText(Trim(AInstr));
  // The name is derived only at construction. A later SetInstrText renews the instruction and the
  // parameters but leaves FType and FName alone.
  if (FType == asftMergeField) FName = QELMergeFieldName(FInstrText);
}

TQELSimpleField::~TQELSimpleField() = default;

void TQELSimpleField::SetInstrText(const std::u16string& S)
{
  FInstrText = S;
  // The old parameters are cleared first so that none of the previous instruction's switches
  // remain.
  FParams->Clear();
  FParams->AssignField(S);
}

void TQELSimpleField::Assign(const TQELSimpleField* AField)
{
  if (!AField) return;
  FType = AField->FType;
  FInstrText = AField->FInstrText;
  FLocked = AField->FLocked;
  FName = AField->FName;
}

std::u16string TQELSimpleField::AsText() const
{
  switch (FType) {
    case asftDate: return DateToStr(Now());
    case asftRef: return u"<<REF>>";
    default: return std::u16string();
  }
}

TQELFormulaField::TQELFormulaField(const std::u16string& AInstr) : TQELSimpleField(AInstr, asftFormula)
{
  const std::u16string s = Trim(AInstr);
  const size_t p = s.find(u"\\#");
  // With =SUM(A1) \# "0.00" the switch is found at 9: the formula becomes "=SUM(A1)" and the mask
  // is read from 12, then unquoted to 0.00.
  if (p != std::u16string::npos && p >= 1) {
    FFormula = Trim(s.substr(0, p));
    // An instruction ending right after the switch has p + 3 one past its size, where substr would
    // throw; the test gives an empty mask instead.
    FMask = Trim(p + 3 <= s.size() ? s.substr(p + 3) : std::u16string());
    StripQuotes(FMask);
  } else {
    FFormula = s;
  }
}

TQELFormulaField::~TQELFormulaField() = default;

void TQELFormulaField::SetFormula(const std::u16string& S)
{
  // The tokens were compiled from the old text, so they go with it and IsCompiled answers false
  // until SetPtgs is called again.
  FPtgs.reset();
  FPtgsSz = 0;
  FFormula = S;
}

void TQELFormulaField::SetPtgs(PXLSPtgs APtgs, int32_t APtgsSz)
{
  FPtgs = std::move(APtgs);
  // Tests the member, since APtgs has just been moved from. A null block forces the size to 0, so
  // pointer and size agree.
  FPtgsSz = FPtgs ? APtgsSz : 0;
}

std::unique_ptr<TQELSimpleField> CreateSimpleField(const std::u16string& AInstr)
{
  const std::u16string s = Trim(AInstr);
  if (!s.empty() && s[0] == u'=') return std::make_unique<TQELFormulaField>(AInstr);
  // "PAGE \* MERGEFORMAT" looks up "PAGE" and gives asftPage. A blank instruction has an empty
  // first word and becomes asftUnknown.
  return std::make_unique<TQELSimpleField>(AInstr, QELSimpleFieldTypeByName(UpperCase(FirstWord(s))));
}

// ---- Complex fields ---------------------------------------------------------------------

TQELComplexFieldList::TQELComplexFieldList() : FValues(std::make_unique<TStringList>()) {}
TQELComplexFieldList::~TQELComplexFieldList() = default;

std::u16string TQELComplexFieldList::GetText() const
{
  // FResult starts at -1, so a list with nothing chosen yields empty text.
  if (FResult >= 0 && FResult < FValues->Count()) return FValues->GetStrings(FResult);
  return std::u16string();
}

TQELComplexField::TQELComplexField(TQELFieldSelection* ASelection) : FSelection(ASelection) {}

TQELComplexField::~TQELComplexField()
{
  FData.reset();
  delete FSelection;
}

void TQELComplexField::SetType(TQELComplexFieldType AType)
{
  // Setting the same kind again keeps the form data and the instruction already there.
  if (AType == FType) return;
  FData.reset();
  FType = AType;
  switch (AType) {
    case acftFormText:
      FData = std::make_unique<TQELComplexFieldText>();
      FInstrText = u" FORMTEXT ";
      break;
    case acftFormCheckBox:
      FData = std::make_unique<TQELComplexFieldCheckBox>();
      FInstrText = u" FORMCHECKBOX ";
      break;
    case acftFormList:
      FData = std::make_unique<TQELComplexFieldList>();
      FInstrText = u" FORMDROPDOWN ";
      break;
    // Kinds without form data end up with FData empty and keep their present instruction text.
    default: break;
  }
}

void TQELComplexField::SetInstrText(const std::u16string& S)
{
  FInstrText = S;
  const std::u16string t = Trim(S);
  const std::u16string word = UpperCase(FirstWord(t));
  if (word == u"MERGEFIELD") {
    FType = acftMergeField;
    FName = QELMergeFieldName(t);
  } else if (word == u"HYPERLINK") {
    FType = acftHyperlink;
    // Unlike a merge field's name, this keeps quotes and switches: HYPERLINK \l "Top" gives the
    // name \l "Top".
    FName = Trim(AfterFirstWord(t));
  }
}

TQELComplexFieldText* TQELComplexField::GetAsText() const
{
  if (FType != acftFormText) throw QELException(u"Field is not text");
  // The cast relies on SetType, the one place here that sets a form kind, creating the matching
  // data object in the same call. A new form kind must keep that pairing.
  return static_cast<TQELComplexFieldText*>(FData.get());
}

TQELComplexFieldCheckBox* TQELComplexField::GetAsCheckBox() const
{
  if (FType != acftFormCheckBox) throw QELException(u"Field is not check box");
  return static_cast<TQELComplexFieldCheckBox*>(FData.get());
}

TQELComplexFieldList* TQELComplexField::GetAsComboBox() const
{
  if (FType != acftFormList) throw QELException(u"Field is not combo box");
  return static_cast<TQELComplexFieldList*>(FData.get());
}

std::u16string TQELComplexField::GetPlainText() const
{
  return FSelection ? FSelection->GetPlainText() : std::u16string();
}

void TQELComplexField::SetPlainText(const std::u16string& S)
{
  if (FSelection) FSelection->SetPlainText(S);
}

// A simple field has nowhere to hold form data, macros, help or status texts, or the disabled and
// calculate-on-exit settings, so one of them rules it out. The range must also lie in one
// paragraph, and an instruction starting with a blank, as those SetType writes do, is refused.
bool TQELComplexField::CanBeSimpleField() const
{
  return !FData && !FCalcOnExit && FEnabled && FEntryMacro.empty() && FExitMacro.empty() &&
         FHelpText.empty() && FStatusText.empty() && FSelection && FSelection->SamePara() &&
         !FInstrText.empty() && FInstrText[0] != u' ';
}

void TQELComplexFields::Add(TQELComplexField* AField)
{
  // The key is taken now; renaming the field later does not change what it is found by.
  if (AField) FItems.emplace_back(NameKey(AField->FName), AField);
}

TQELComplexField* TQELComplexFields::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].second;
}

void TQELComplexFields::RemoveIf(const std::function<bool(const TQELComplexField*)>& AGoes)
{
  // Only the list entries go; the fields themselves are not freed.
  std::erase_if(FItems, [&AGoes](const auto& AItem) { return AGoes(AItem.second); });
}

TQELComplexField* TQELComplexFields::GetFields(const std::u16string& AName) const
{
  const std::u16string key = NameKey(AName);
  // Of several fields with equal names, the one added first is returned.
  for (const auto& [name, field] : FItems)
    if (name == key) return field;
  return nullptr;
}

// ---- Markup -------------------------------------------------------------------------------

TQELMarkup::~TQELMarkup()
{
  if (FFreeNotify) {
    // The handler is moved out and the member cleared before the call, so it cannot run twice. The
    // selection is still alive at this point, but a derived object's own part is already
    // destroyed, so the handler may use the sender only as a TQELMarkup.
    TNotifyEvent notify = std::move(FFreeNotify);
    FFreeNotify = nullptr;
    notify(this);
  }
  delete FSelection;
}

std::u16string TQELMarkup::GetPlainText() const
{
  return FSelection ? FSelection->GetPlainText() : std::u16string();
}

void TQELMarkup::SetPlainText(const std::u16string& S)
{
  if (FSelection) FSelection->SetPlainText(S);
}

bool TQELMarkup::IsRange() const { return FSelection && FSelection->IsRange(); }

TQELComment::TQELComment(TQELFieldSelection* ASelection)
    : TQELMarkup(ASelection), FText(std::make_unique<TStringList>()), FDateTime(Now())
{
}

TQELComment::~TQELComment() = default;

TQELBookmark::TQELBookmark(TQELBookmarks* AOwner, TQELFieldSelection* ASelection)
    : TQELMarkup(ASelection), FOwner(AOwner)
{
}

TQELBookmark::~TQELBookmark()
{
  if (FOwner) FOwner->_Unregister(this);
}

TQELBookmarks::~TQELBookmarks()
{
  // Unregistering shortens FItems, which ends the loop. The owner is nulled before the delete so
  // that the bookmark's destructor does not call back into this list.
  while (!FItems.empty()) {
    TQELBookmark* b = FItems.back();
    _Unregister(b);
    b->FOwner = nullptr;
    // A bookmark a linked run holds is that run's to free.
    if (!b->FFreeNotify) delete b;
  }
}

TQELBookmark* TQELBookmarks::Add(const std::u16string& AName, TQELFieldSelection* ASelection)
{
  auto* b = new TQELBookmark(this, ASelection);
  b->FName = AName;
  FItems.push_back(b);
  FByName.emplace(NameKey(AName), b);
  return b;
}

std::u16string TQELLinkTargets::Target(const std::u16string& AName)
{
  if (AName == u"_top") return AName;
  // Returns the bookmark's own spelling: a link to "intro" is written as "Intro" if that is how
  // the bookmark is named.
  if (const TQELBookmark* bookmark = FBookmarks ? FBookmarks->Find(AName) : nullptr) return bookmark->GetName();
  // Names already reported are compared exactly, so missing "Foo" and "foo" are each reported
  // once. Without an error manager the link is dropped silently.
  if (FErrors && std::find(FSaid.begin(), FSaid.end(), AName) == FSaid.end()) {
    FSaid.push_back(AName);
    FErrors->Warning({AName, u"the document has no such bookmark; its text stays"}, QELWarnLinkLeftOut);
  }
  return std::u16string();
}

TQELBookmark* TQELBookmarks::Find(const std::u16string& AName) const
{
  // The earliest registered of equal names, as a sorted list would answer.
  const auto range = FByName.equal_range(NameKey(AName));
  TQELBookmark* best = nullptr;
  size_t bestPos = SIZE_MAX;
  // The map gives equal keys in no useful order, so positions in FItems decide. With duplicates at
  // 2 and 5, meeting 5 first sets bestPos to 5 and the next scan finds 2; meeting 2 first stops
  // the other scan before 5.
  for (auto it = range.first; it != range.second; ++it) {
    for (size_t i = 0; i < FItems.size() && i < bestPos; ++i)
      if (FItems[i] == it->second) {
        bestPos = i;
        best = it->second;
        break;
      }
  }
  return best;
}

TQELBookmark* TQELBookmarks::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

void TQELBookmarks::CopyToList(TStringList* AList) const
{
  if (!AList) return;
  for (TQELBookmark* b : FItems) AList->AddObject(b->FName, b);
}

void TQELBookmarks::Reindex()
{
  // The numbers hold only until a bookmark is added or removed.
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FTempId = int32_t(i);
}

bool TQELBookmarks::Delete(const std::u16string& AName)
{
  // With duplicate names only the earliest registered is freed; the next call finds the following
  // one.
  TQELBookmark* b = Find(AName);
  if (!b) return false;
  delete b;  // unregisters itself; a holding run is told through FFreeNotify
  return true;
}

void TQELBookmarks::Clear()
{
  // The bookmarks live on, so each must lose its owner, or its destructor would later reach into a
  // list that no longer knows it.
  for (TQELBookmark* b : FItems) b->FOwner = nullptr;
  FItems.clear();
  FByName.clear();
}

void TQELBookmarks::_Unregister(TQELBookmark* ABookmark)
{
  // Searched from the back, so the list's destructor, which frees last to first, finds its entry
  // at once.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i] == ABookmark) {
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      break;
    }
  // The key is rebuilt from the current name, so FName must not change while the bookmark is
  // registered; otherwise its map entry is not found and outlives it. Equal names share a key,
  // hence the match by pointer.
  const auto range = FByName.equal_range(NameKey(ABookmark->FName));
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == ABookmark) {
      FByName.erase(it);
      break;
    }
}

TQELPermission* TQELPermissions::Add(const std::u16string& AId, TQELFieldSelection* ASelection)
{
  auto* p = new TQELPermission(this, ASelection);
  p->FId = AId;
  FItems.push_back(p);
  return p;
}

TQELPermission* TQELPermissions::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

TQELPermission::~TQELPermission()
{
  if (FOwner) FOwner->_Unregister(this);
}

TQELPermissions::~TQELPermissions()
{
  // Permissions belong to their runs and may outlive this index; without an owner their
  // destructors skip the unregistering.
  for (TQELPermission* p : FItems) p->FOwner = nullptr;
}

void TQELPermissions::_Unregister(TQELPermission* APermission)
{
  FItems.erase(std::remove(FItems.begin(), FItems.end(), APermission), FItems.end());
}
