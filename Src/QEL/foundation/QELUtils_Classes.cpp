// The small classes of QELUtils: index-object lists, list stack, areas,
// user options, the debug collector and the small containers.
#include "QEL/foundation/QELUtils.h"

#include "Platform/IniFile.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

// ---- Index-object list ----------------------------------------------------------

TQELIndexObjectList::~TQELIndexObjectList()
{
  // The base destructor frees the items; by then only the base's empty
  // Notify runs, and the flag makes sure nothing renumbers before that.
  FUpdating = true;
}

// The base Add triggers Notify, which does no numbering while FUpdating is set. The index is
// therefore written here too, so an appended item has its number even during a bulk update.
int32_t TQELIndexObjectList::Add(TQELIndexObject* AObject)
{
  const int32_t index = TObjectList<TQELIndexObject>::Add(AObject);
  if (OwnsObjects() && AObject) AObject->FIndex = index;
  return index;
}

// Only an owning list numbers its items. A non-owning list must leave FIndex alone, because that
// field holds the position in the owner. Null entries take up a position but are skipped.
void TQELIndexObjectList::Reindex()
{
  if (!OwnsObjects()) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELIndexObject* item = GetItems(i);
    if (item) item->FIndex = i;
  }
}

// Setting true suspends the renumbering in Notify. Setting false renumbers the whole list once,
// whatever changed in between. The flag is not a counter, so the first false ends nested updates.
void TQELIndexObjectList::SetUpdating(bool AValue)
{
  FUpdating = AValue;
  if (!AValue) Reindex();
}

// Appending and taking off the end leave every other item where it was: only
// the appended item needs its number, so building or clearing a list costs
// linear time, not quadratic.
void TQELIndexObjectList::Notify(TQELIndexObject* AItem, TListNotification AAction)
{
  TObjectList<TQELIndexObject>::Notify(AItem, AAction);
  if (FUpdating || !OwnsObjects()) return;
  const int32_t n = Count();
  // An item inserted before the end fails this test, since the last entry is then another item,
  // and falls through to the full Reindex.
  if (AItem && AAction == lnAdded && n > 0 && GetItems(n - 1) == AItem) {
    AItem->FIndex = n - 1;
    return;
  }
  // Count has already dropped here, so a removed last item still carries an index equal to the new
  // count: taking item 4 from a list of five leaves n at 4. This reads the removed item, which
  // must still be alive at this point.
  if (AItem && (AAction == lnDeleted || AAction == lnExtracted) && AItem->FIndex == n) return;
  Reindex();
}

// ---- List stack -------------------------------------------------------------------

void* TListStack::GetItems(int32_t AIndex) const
{
  // The check has to come before the cast to size_t, which would turn a negative index into a huge
  // one.
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

// ---- Areas --------------------------------------------------------------------------

TQELArea::~TQELArea() = default;

void TQELArea::Assign(const TQELArea* AArea)
{
  FX1 = AArea->FX1;
  FY1 = AArea->FY1;
  FX2 = AArea->FX2;
  FY2 = AArea->FY2;
}

// Holds one snapshot, not a stack: a second Save overwrites the first. The copy is created on
// first use and reused afterwards.
void TQELArea::Save()
{
  if (!FSavedArea) FSavedArea = std::make_unique<TQELArea>();
  FSavedArea->TQELArea::Assign(this);
}

// The snapshot stays in place, so Restore can be repeated to return to the same saved edges.
void TQELArea::Restore()
{
  if (!FSavedArea) throw QELException(u"Area restored without being saved");
  TQELArea::Assign(FSavedArea.get());
}

// All four edges count as inside, so a point on the border shared by two adjoining areas hits
// both.
bool TQELArea::Hit(double AX, double AY) const
{
  return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2;
}

// The upper edge is tested first, so a range that sticks out at both ends counts as above. With an
// area from 10 to 20, 5..30 gives above, 12..25 gives below and 12..15 gives inside.
TQELAreaHitResult TQELArea::HitY(double AY1, double AY2) const
{
  if (AY1 < FY1) return aahrAbove;
  if (AY2 > FY2) return aahrBelow;
  return aahrInside;
}

bool TQELArea::HitAreaY(double AY1, double AY2) const
{
  // A range that covers the whole area has neither end inside it, so it needs its own test: 5..30
  // against 10..20 is a hit only through this line. Touching an edge, as 20..30 does, also counts.
  const bool encloses = AY1 < FY1 && AY2 > FY2;
  const bool firstInside = FY1 <= AY1 && AY1 <= FY2;
  const bool secondInside = FY1 <= AY2 && AY2 <= FY2;
  return encloses || firstInside || secondInside;
}

TQELClientArea::~TQELClientArea() = default;

// The client edge setters store the value as given. Client edges are adjusted against the outer
// ones only when an outer edge is set.
void TQELClientArea::SetCX1(double AValue)
{
  FCX1 = AValue;
}

void TQELClientArea::SetCX2(double AValue)
{
  FCX2 = AValue;
}

void TQELClientArea::SetCY1(double AValue)
{
  FCY1 = AValue;
}

void TQELClientArea::SetCY2(double AValue)
{
  FCY2 = AValue;
}

// Moving an outer edge inward pushes the client edge along; moving it outward leaves the client
// edge where it is. With FCX1 at 10, SetX1(15) raises it to 15, and a later SetX1(5) does not
// bring it back. The other three outer setters mirror this.
void TQELClientArea::SetX1(double AValue)
{
  FX1 = AValue;
  if (AValue > FCX1) FCX1 = AValue;
}

void TQELClientArea::SetX2(double AValue)
{
  FX2 = AValue;
  if (AValue < FCX2) FCX2 = AValue;
}

void TQELClientArea::SetY1(double AValue)
{
  FY1 = AValue;
  if (AValue > FCY1) FCY1 = AValue;
}

void TQELClientArea::SetY2(double AValue)
{
  FY2 = AValue;
  if (AValue < FCY2) FCY2 = AValue;
}

void TQELClientArea::Assign(const TQELClientArea* AArea)
{
  TQELArea::Assign(AArea);
  FCX1 = AArea->FCX1;
  FCY1 = AArea->FCY1;
  FCX2 = AArea->FCX2;
  FCY2 = AArea->FCY2;
}

// Uses a snapshot of its own, apart from the base's FSavedArea, because the client edges must be
// kept as well. Assign copies only edges, so a snapshot never carries an older snapshot with it.
void TQELClientArea::Save()
{
  if (!FSavedCArea) FSavedCArea = std::make_unique<TQELClientArea>();
  FSavedCArea->Assign(this);
}

void TQELClientArea::Restore()
{
  if (!FSavedCArea) throw QELException(u"Area restored without being saved");
  Assign(FSavedCArea.get());
}

// ---- User options -------------------------------------------------------------------

namespace {
// Load and Save share these key names. Changing one makes values already stored under the old name
// unreadable.
const std::u16string kKeySpellCheckerDLLPath = u"SpellCheckerDLLPath";
const std::u16string kKeySpellCheckerDictPath = u"SpellCheckerDictPath";
const std::u16string kKeySpellSelectedLanguage = u"SpellSelectedLanguage";
const std::u16string kKeyUnits = u"Units";
}  // namespace

TQELSysOptions::TQELSysOptions() : FSpellLanguages(std::make_unique<TStringList>()) {}

TQELSysOptions::~TQELSysOptions() = default;

void TQELSysOptions::Assign(const TPersistent* ASource)
{
  // The cast also yields null for a null source, so that case goes to the base class just like a
  // source of another type.
  const auto* src = dynamic_cast<const TQELSysOptions*>(ASource);
  if (!src) {
    TPersistent::Assign(ASource);
    return;
  }
  // The spell checker paths and selected language are not copied; the target keeps its own.
  FUndoEnabled = src->FUndoEnabled;
  FShowParaMarks = src->FShowParaMarks;
  FGraphicShowSizeLabels = src->FGraphicShowSizeLabels;
  FGraphicShowRotateBox = src->FGraphicShowRotateBox;
  FGraphicCanCrop = src->FGraphicCanCrop;
  FGraphicLiveUpdate = src->FGraphicLiveUpdate;
  FGraphicEmoticons = src->FGraphicEmoticons;
  FGraphicShowMargins = src->FGraphicShowMargins;
  FUnits = src->FUnits;
  FTextHighlightFootnotes = src->FTextHighlightFootnotes;
  FTextHighlightFNotesCl = src->FTextHighlightFNotesCl;
  FDefaultFilename = src->FDefaultFilename;
  FFormatSettings = src->FFormatSettings;
}

// Without an ini file the options keep their current values. With one, a missing key resets its
// option: strings become empty and the unit becomes centimetres. Only these four options are
// stored.
void TQELSysOptions::Load(const std::u16string& ASectionName)
{
  if (!FiniFile) return;
  FSpellCheckerDLLPath = FiniFile->ReadString(ASectionName, kKeySpellCheckerDLLPath, u"");
  FSpellCheckerDictPath = FiniFile->ReadString(ASectionName, kKeySpellCheckerDictPath, u"");
  FSpellSelectedLanguage = FiniFile->ReadString(ASectionName, kKeySpellSelectedLanguage, u"");
  const int32_t units = FiniFile->ReadInteger(ASectionName, kKeyUnits, int32_t(asoduCentimeters));
  // A value that names no unit (a hand-edited file) gives the default.
  FUnits = units >= int32_t(asoduPoints) && units <= int32_t(asoduPicas) ? TQELSysOptDistUnit(units)
                                                                            : asoduCentimeters;
}

void TQELSysOptions::Save(const std::u16string& ASectionName)
{
  if (!FiniFile) return;
  FiniFile->WriteString(ASectionName, kKeySpellCheckerDLLPath, FSpellCheckerDLLPath);
  FiniFile->WriteString(ASectionName, kKeySpellCheckerDictPath, FSpellCheckerDictPath);
  FiniFile->WriteString(ASectionName, kKeySpellSelectedLanguage, FSpellSelectedLanguage);
  FiniFile->WriteInteger(ASectionName, kKeyUnits, int32_t(FUnits));
}

void TQELSysOptions::SetGraphicShowSizeLabels(bool AValue)
{
  FGraphicShowSizeLabels = AValue;
}

std::u16string TQELSysOptions::GetUnitsShortStr() const
{
  switch (FUnits) {
    case asoduPoints: return u"pt";
    case asoduCentimeters: return u"cm";
    case asoduMillimeters: return u"mm";
    case asoduInches: return u"ln";
    case asoduPicas: return u"pc";
  }
  return u"cm";
}

// Measures are held in points; FUnits matters only when converting for display or input. UnitToVal
// is the way back.
double TQELSysOptions::ValToUnit(double APtValue) const
{
  return PtToUnit(APtValue, FUnits);
}

double TQELSysOptions::UnitToVal(double AVal) const
{
  return UnitToPt(AVal, FUnits);
}

std::u16string TQELSysOptions::ValToUnitStr(double APtValue, bool AIncludeUnit) const
{
  return PtToUnitStr(APtValue, FUnits, AIncludeUnit, FFormatSettings);
}

// Reads the leading digits and decimal separator and takes the number in the current unit. A
// suffix is cut off, not interpreted: with centimetres selected, "2.5 cm" and "2.5 pt" both mean
// 2.5 cm. Text without a readable number gives 0.
double TQELSysOptions::UnitStrToVal(const std::u16string& AVal) const
{
  const std::u16string text = Trim(AVal);
  size_t n = 0;
  while (n < text.size() &&
         ((text[n] >= u'0' && text[n] <= u'9') || text[n] == FFormatSettings.DecimalSeparator))
    ++n;
  double value = 0;
  if (!TryStrToFloat(std::u16string_view(text).substr(0, n), value, FFormatSettings)) value = 0;
  return UnitToVal(value);
}

// The factor is units per point, so points times this value gives units: 72 points * 2.54 / 72 is
// 2.54 cm.
double TQELSysOptions::GetUnitScaleValue() const
{
  switch (FUnits) {
    case asoduPoints: return 1.0;
    case asoduCentimeters: return 2.54 / 72.0;
    case asoduMillimeters: return 25.4 / 72.0;
    case asoduInches: return 1.0 / 72.0;
    // A pica is 6 points here, as in ValToUnit.
    case asoduPicas: return 1.0 / 6.0;
  }
  return 1.0;
}

// ---- Debug collector ----------------------------------------------------------------

TQELDebug::TQELDebug() : FLines(std::make_unique<TStringList>()) {}

TQELDebug::~TQELDebug() = default;

// The handler receives only a number, and can fetch the matching string through Text.
void TQELDebug::DoDebug(int32_t AValue)
{
  if (FDebugEvent) FDebugEvent(AValue);
}

void TQELDebug::AddLine(const std::u16string& AText)
{
  FLines->Add(AText);
}

// The lines are cleared as soon as the handler returns, so it must read them during the call. With
// no handler set they are discarded all the same.
void TQELDebug::ShowLines()
{
  DoDebug(3);
  FLines->Clear();
}

std::u16string TQELDebug::Text(int32_t N) const
{
  switch (N) {
    case 1: return FText1;
    case 2: return FText2;
    case 3: return FText3;
    case 4: return FText4;
    default: return {};
  }
}

// The text is stored before the event fires, so a handler calling Text(1) sees the new value. The
// event fires even if the text is unchanged. The other three setters work alike.
void TQELDebug::SetText1(const std::u16string& S)
{
  FText1 = S;
  DoDebug(1);
}

void TQELDebug::SetText2(const std::u16string& S)
{
  FText2 = S;
  DoDebug(2);
}

void TQELDebug::SetText3(const std::u16string& S)
{
  FText3 = S;
  DoDebug(3);
}

void TQELDebug::SetText4(const std::u16string& S)
{
  FText4 = S;
  DoDebug(4);
}

TQELDebug& QELDebugInstance()
{
  // Created on the first call and shared by all callers afterwards.
  static TQELDebug instance;
  return instance;
}

// ---- Integer list -------------------------------------------------------------------

int32_t TQELIntegerList::Add(int32_t AValue)
{
  return TIntPtrList::Add(intptr_t(AValue));
}

void TQELIntegerList::Assign(const TQELIntegerList& AList)
{
  // Assigning a list to itself would otherwise clear the source before it is copied.
  if (&AList == this) return;
  Clear();
  for (int32_t i = 0; i < AList.Count(); ++i) Add(AList.GetItems(i));
}

int32_t TQELIntegerList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  // Add and SetItems widen from int32_t, so narrowing their values back loses nothing.
  return int32_t(FItems[size_t(AIndex)]);
}

void TQELIntegerList::SetItems(int32_t AIndex, int32_t AValue)
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  FItems[size_t(AIndex)] = intptr_t(AValue);
}

// Only grows the list: [7] with size 3 and value 0 becomes [7, 0, 0], while a longer list stays as
// it is.
void TQELIntegerList::SetMinSize(int32_t ASize, int32_t AValue)
{
  while (Count() < ASize) Add(AValue);
}

std::u16string TQELIntegerList::GetAsString() const
{
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i > 0) s += u',';
    s += IntToStr(GetItems(i));
  }
  return s;
}

void TQELIntegerList::SetAsString(const std::u16string& S)
{
  Clear();
  std::u16string rest = S;
  while (!rest.empty()) {
    const std::u16string item = SplitAtChar(u',', rest);
    // An empty place between commas becomes EmptyEntry, and text that is no number becomes 0, so
    // "4,,x" gives 4, EmptyEntry, 0.
    Add(item.empty() ? EmptyEntry : StrToIntDef(item, 0));
  }
}

// ---- Parameter list -----------------------------------------------------------------

TQELParameterList::TQELParameterList() : FParamStart1(u"\\*"), FParamStart2(u"\\\\*"), FValueSep(u":") {}

// Names are not checked for duplicates; a repeated one is simply added, and Find then returns the
// earliest.
TQELParameter* TQELParameterList::Add(const std::u16string& AParam, const std::u16string& AValue)
{
  std::u16string value = AValue;
  StripQuotes(value);
  auto* p = new TQELParameter(AParam, value);
  TObjectList<TQELParameter>::Add(p);
  return p;
}

// Adds to the parameters already present, without clearing them. With the default marks, "\*a:1
// \*b:2" gives a = 1 and b = 2. Text before the first introducer is dropped.
void TQELParameterList::Assign(const std::u16string& AText)
{
  std::u16string text = Trim(AText);
  StripQuotes(text);
  while (!text.empty()) {
    std::u16string intro;
    // The longer default introducer ends in the shorter one, so it must be looked for first.
    // Otherwise its extra backslash would be left behind in the neighbouring text.
    if (!FParamStart2.empty() && Pos(FParamStart2, text) > 0)
      intro = FParamStart2;
    else if (!FParamStart1.empty() && Pos(FParamStart1, text) > 0)
      intro = FParamStart1;
    else
      break;  // no introducer: the rest is no parameter
    text = Copy(text, Pos(intro, text) + int64_t(intro.size()), int64_t(text.size()));
    std::u16string item;
    const int64_t next = Pos(intro, text);
    if (next > 0) {
      item = Copy(text, 1, next - 1);
      // The remainder keeps its introducer, which the next round needs to find the following
      // parameter.
      text = Trim(Copy(text, next, int64_t(text.size())));
    } else {
      item = std::move(text);
      text.clear();
    }
    const int64_t sep = FValueSep.empty() ? 0 : Pos(FValueSep, item);
    // Positions count from 1, so 0 means no separator and 1 means no name before it; both drop the
    // item. Only the first separator splits, so "a:b:c" gives the name a and the value "b:c".
    if (sep >= 2) {
      const std::u16string name = Trim(Copy(item, 1, sep - 1));
      if (!name.empty())
        Add(name, Trim(Copy(item, sep + int64_t(FValueSep.size()), int64_t(item.size()))));
    }
  }
}

// Splits a field's text at spaces outside quotes. `DATE \@ "d M" x` gives the parameter @ with the
// value d M, then an unnamed parameter x.
void TQELParameterList::AssignField(const std::u16string& AText)
{
  std::u16string rest = AText;
  SplitAtChar(u' ', rest);  // the field's own name
  // Repeated spaces produce empty pieces, which are skipped here; an empty result therefore means
  // the text is used up.
  auto nextToken = [&rest]() {
    while (!rest.empty()) {
      std::u16string token = SplitAtCharExclQuoted(u' ', rest);
      if (!token.empty()) return token;
    }
    return std::u16string();
  };
  while (!rest.empty()) {
    const std::u16string token = nextToken();
    if (token.empty()) break;
    if (token[0] == u'\\') {
      // The token after the switch is consumed as its value. A switch at the very end is still
      // added, with an empty value.
      if (token.size() >= 2 && (token[1] == u'@' || token[1] == u'*')) Add(token.substr(1), nextToken());
      // Any other switch is dropped; its argument is read as a plain token.
      continue;
    }
    Add(u"", token);
  }
}

// Names match without regard to case, and the value comes back in lower case, so callers must
// compare it with lower-case text. A miss clears AValue.
bool TQELParameterList::Find(const std::u16string& AParam, std::u16string& AValue) const
{
  for (int32_t i = 0; i < Count(); ++i) {
    const TQELParameter* p = GetItems(i);
    if (AnsiSameText(p->GetParam(), AParam)) {
      AValue = AnsiLowerCase(p->GetValue());
      return true;
    }
  }
  AValue.clear();
  return false;
}

// A field may carry several "*" switches. Find would stop at the first, so this checks each of
// them for the wanted value.
bool TQELParameterList::FindAsteriks(const std::u16string& AValue) const
{
  for (int32_t i = 0; i < Count(); ++i) {
    const TQELParameter* p = GetItems(i);
    if (p->GetParam() == u"*" && AnsiSameText(p->GetValue(), AValue)) return true;
  }
  return false;
}

// ---- String dictionary --------------------------------------------------------------

void TQELStringDictionaryLC::Add(const std::u16string& AKey, const std::u16string& AValue)
{
  // Keys are lowered here and in both lookups, so "Key" and "KEY" collide. On a collision the
  // stored value stays unchanged and the exception is thrown.
  if (!FItems.emplace(AnsiLowerCase(AKey), AValue).second) throw QELException(u"Duplicate key");
}

bool TQELStringDictionaryLC::HasKey(const std::u16string& AKey) const
{
  return FItems.count(AnsiLowerCase(AKey)) != 0;
}

// A missing key gives an empty string, the same as a key stored with an empty value; HasKey tells
// the two apart.
std::u16string TQELStringDictionaryLC::GetItems(const std::u16string& AKey) const
{
  const auto it = FItems.find(AnsiLowerCase(AKey));
  return it == FItems.end() ? std::u16string() : it->second;
}
