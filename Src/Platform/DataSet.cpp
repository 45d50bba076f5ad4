/*
 * Keeps records in memory as typed values and runs the cursor and the editing over them. A field
 * object stores no value: its reads and writes go back to the data set by field index, which
 * answers from the edit buffer in the edit or insert state and from the current record otherwise.
 * Setters turn their argument into the one storage form of the field's type, while getters convert
 * from whatever kind is stored. Open loads records through a back-end hook, then builds the fields
 * and places the cursor. Post and Delete call their hook before memory changes, and end in
 * DoAfterScroll, which passes the change on to detail data sets.
 */
#include "Platform/DataSet.h"

#include <algorithm>
#include <cmath>

#include "Platform/DateTime.h"
#include "Platform/DateTimeText.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

// The form in which a field type keeps its values. The setters pick the value's Kind by it, so a
// new field type needs a place in StoreOf or it is kept as text.
enum class TStore { Integer, Float, Boolean, Text, Bytes };

TStore StoreOf(TFieldType AType) {
  switch (AType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte:
      return TStore::Integer;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
    // Dates and times are kept as a TDateTime number, so they share the float paths; IsDateType
    // tells them apart where text is read or made.
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftTimeStampOffset:
      return TStore::Float;
    case ftBoolean:
      return TStore::Boolean;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic:
      return TStore::Bytes;
    // Strings, memos, variants and unknown types are text. A variant is thus stored as text
    // although IsNumericFieldType counts it as numeric.
    default:
      return TStore::Text;
  }
}

bool IsDateType(TFieldType AType) {
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp ||
         AType == ftTimeStampOffset;
}

// CurrentValue returns a reference even when there is no record or the index is out of range; the
// static object gives it something that outlives the call.
const TFieldValue& NullValue() {
  static const TFieldValue v;
  return v;
}

// Maps each byte to the character of the same number, 0 to 255, without decoding UTF-8.
// TextToBytes reverses it exactly, so bytes survive a trip through text.
std::u16string BytesToText(const std::string& ABytes) {
  std::u16string s;
  s.reserve(ABytes.size());
  for (unsigned char c : ABytes) s.push_back(char16_t(c));
  return s;
}

std::string TextToBytes(const std::u16string& AText) {
  std::string s;
  s.reserve(AText.size());
  // A character above 0xFF has no single byte and becomes '?'.
  for (char16_t c : AText) s.push_back(c <= 0xFF ? char(c) : '?');
  return s;
}

int64_t RoundToInt64(double AValue) {
  // The limits lie just inside the int64_t range (about 9.22e18), because casting a double outside
  // that range is undefined in C++. NaN and infinities are refused for the same reason.
  if (!std::isfinite(AValue) || AValue >= 9.2e18 || AValue <= -9.2e18)
    throw EConvertError(u"Floating point value out of the integer range");
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return int64_t(std::nearbyint(AValue));
}

// Reads up to ADigits digits at APos; false when fewer than AMin.
bool ReadDigits(std::u16string_view S, size_t& APos, size_t AMin, size_t AMax, int& AValue) {
  size_t n = 0;
  AValue = 0;
  while (APos < S.size() && n < AMax && S[APos] >= u'0' && S[APos] <= u'9') {
    AValue = AValue * 10 + (S[APos] - u'0');
    ++APos;
    ++n;
  }
  return n >= AMin;
}

// Reads "h:mm" or "hh:mm" with optional seconds and fraction, and leaves APos after the last
// character used. Text left over is not an error here; the callers compare APos with the length.
bool ReadTime(std::u16string_view S, size_t& APos, TDateTime& ATime) {
  int h = 0, m = 0, sec = 0, ms = 0;
  if (!ReadDigits(S, APos, 1, 2, h) || APos >= S.size() || S[APos] != u':') return false;
  ++APos;
  if (!ReadDigits(S, APos, 2, 2, m)) return false;
  if (APos < S.size() && S[APos] == u':') {
    ++APos;
    if (!ReadDigits(S, APos, 2, 2, sec)) return false;
    if (APos < S.size() && S[APos] == u'.') {
      ++APos;
      size_t start = APos;
      int frac = 0;
      // Nine digits at most, since 999999999 still fits an int. A tenth digit stays unread and
      // makes the caller's length test fail.
      if (!ReadDigits(S, APos, 1, 9, frac)) return false;
      size_t digits = APos - start;
      // Scaled by the number of digits read: "5" is 0.5 and gives 500 ms, "05" gives 50 ms.
      double f = frac / std::pow(10.0, double(digits));
      ms = int(std::lround(f * 1000));
      // ".9996" rounds to 1000, which TryEncodeTime would refuse, so it is held at 999 instead of
      // carrying into the seconds.
      if (ms > 999) ms = 999;
    }
  }
  return TryEncodeTime(h, m, sec, ms, ATime);
}

}  // namespace

bool IsNumericFieldType(TFieldType AType) {
  switch (AType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte: case ftFloat: case ftCurrency: case ftBCD:
    case ftFMTBcd: case ftExtended: case ftSingle: case ftDate: case ftTime: case ftDateTime:
    case ftTimeStamp: case ftTimeStampOffset: case ftVariant:
      return true;
    default:
      return false;
  }
}

// Not the same set as the types stored as bytes: memos count as blobs but are kept as text, while
// ftBytes and ftVarBytes are kept as bytes but are no blobs.
bool IsBlobFieldType(TFieldType AType) {
  return AType == ftBlob || AType == ftMemo || AType == ftGraphic || AType == ftFmtMemo ||
         AType == ftWideMemo;
}

// AType only selects the parts that are written: ftDate the date, ftTime the time, any other type
// both. For example 1.5 as ftDateTime gives "1899-12-31 12:00:00".
std::u16string DateTimeToISOText(TDateTime AValue, TFieldType AType) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(AValue, y, mo, d);
  DecodeTime(AValue, h, mi, s, ms);
  std::u16string date = Format(u"%.4d-%.2d-%.2d", {y, mo, d});
  std::u16string time = Format(u"%.2d:%.2d:%.2d", {h, mi, s});
  if (ms != 0) time += Format(u".%.3d", {ms});
  if (AType == ftDate) return date;
  if (AType == ftTime) return time;
  return date + u" " + time;
}

// AValue is assigned only on success, so a caller may try another reader after a false result.
// Blanks around the text are ignored, but anything left over after the last part makes it fail.
bool TryISOTextToDateTime(std::u16string_view AText, TDateTime& AValue) {
  std::u16string t = Trim(AText);
  std::u16string_view S(t);
  size_t pos = 0;
  // A time alone: "hh:mm[:ss[.fff]]".
  if (S.size() >= 3 && (S[1] == u':' || S[2] == u':')) {
    TDateTime tm = 0;
    if (!ReadTime(S, pos, tm) || pos != S.size()) return false;
    AValue = tm;
    return true;
  }
  int y = 0, mo = 0, d = 0;
  // The year needs exactly four digits, while month and day may have one, so "2026-1-5" is read as
  // well. Local formats such as "13.12.2026" fail here.
  if (!ReadDigits(S, pos, 4, 4, y) || pos >= S.size() || S[pos] != u'-') return false;
  ++pos;
  if (!ReadDigits(S, pos, 1, 2, mo) || pos >= S.size() || S[pos] != u'-') return false;
  ++pos;
  if (!ReadDigits(S, pos, 1, 2, d)) return false;
  TDateTime date = 0;
  if (!TryEncodeDate(y, mo, d, date)) return false;
  if (pos == S.size()) {
    AValue = date;
    return true;
  }
  if (S[pos] != u' ' && S[pos] != u'T') return false;
  ++pos;
  TDateTime tm = 0;
  if (!ReadTime(S, pos, tm) || pos != S.size()) return false;
  // The fraction of a negative TDateTime counts forward from its day, so the time is subtracted:
  // 1899-12-29 06:00 is day -1 and time 0.25, giving -1.25, which DecodeTime reads back as 06:00.
  AValue = date >= 0 ? date + tm : date - tm;
  return true;
}

// ---- TField -----------------------------------------------------------------

TField::TField(TDataSet* ADataSet, std::u16string AFieldName, TFieldType AType, int ASize, int AIndex)
    : FDataSet(ADataSet), FFieldName(std::move(AFieldName)), FDataType(AType), FSize(ASize),
      FIndex(AIndex) {}

// The reference points into the data set's record or edit buffer, so it must not be kept across a
// cursor move, an edit or a close.
const TFieldValue& TField::Value() const { return FDataSet->CurrentValue(FIndex); }

void TField::SetValue(const TFieldValue& AValue) { FDataSet->SetCurrentValue(FIndex, AValue); }

bool TField::IsNull() const { return Value().Kind == TFieldValue::vkNull; }

std::u16string TField::GetAsString() const {
  const TFieldValue& v = Value();
  switch (v.Kind) {
    case TFieldValue::vkNull: return u"";
    case TFieldValue::vkInteger: return IntToStr(v.I);
    case TFieldValue::vkFloat:
      if (FDataType == ftDate) return DateToStr(v.F);
      // "tt" selects the long time format alone; DateTimeToStr would put the date of day 0 before
      // the time.
      if (FDataType == ftTime) return FormatDateTime(u"tt", v.F);
      if (IsDateType(FDataType)) return DateTimeToStr(v.F);
      return FloatToStr(v.F);
    case TFieldValue::vkBoolean: return v.B ? u"True" : u"False";
    case TFieldValue::vkText: return v.Text;
    case TFieldValue::vkBytes: return BytesToText(v.Bytes);
  }
  return u"";
}

// Floats are rounded, not cut off, and raise EConvertError when out of range. Null and bytes read
// as 0, as does an empty text, which StrToInt64 is never given.
int64_t TField::GetAsLargeInt() const {
  const TFieldValue& v = Value();
  switch (v.Kind) {
    case TFieldValue::vkInteger: return v.I;
    case TFieldValue::vkFloat: return RoundToInt64(v.F);
    case TFieldValue::vkBoolean: return v.B ? 1 : 0;
    case TFieldValue::vkText: return v.Text.empty() ? 0 : StrToInt64(v.Text);
    default: return 0;
  }
}

// Narrows the 64-bit reading and raises an error instead of wrapping: 3000000000 fails here but is
// returned by GetAsLargeInt.
int32_t TField::GetAsInteger() const {
  int64_t v = GetAsLargeInt();
  if (v < INT32_MIN || v > INT32_MAX)
    throw EConvertError(u"Value of field '" + FFieldName + u"' is out of the integer range");
  return int32_t(v);
}

double TField::GetAsFloat() const {
  const TFieldValue& v = Value();
  switch (v.Kind) {
    case TFieldValue::vkInteger: return double(v.I);
    case TFieldValue::vkFloat: return v.F;
    case TFieldValue::vkBoolean: return v.B ? 1 : 0;
    case TFieldValue::vkText: {
      if (v.Text.empty()) return 0;
      TDateTime dt = 0;
      // A date field can hold text if SetValue was given it directly, since SetAsString converts.
      // ISO text is tried first, and what does not match is read as a plain number.
      if (IsDateType(FDataType) && TryISOTextToDateTime(v.Text, dt)) return dt;
      return StrToFloat(v.Text);
    }
    default: return 0;
  }
}

// Text must be one of the listed words, compared without case or surrounding blanks. Blank text is
// false, and any other text raises an error rather than counting as true.
bool TField::GetAsBoolean() const {
  const TFieldValue& v = Value();
  switch (v.Kind) {
    case TFieldValue::vkInteger: return v.I != 0;
    case TFieldValue::vkFloat: return v.F != 0;
    case TFieldValue::vkBoolean: return v.B;
    case TFieldValue::vkText: {
      std::u16string t = LowerCase(Trim(v.Text));
      if (t == u"true" || t == u"t" || t == u"1" || t == u"yes") return true;
      if (t.empty() || t == u"false" || t == u"f" || t == u"0" || t == u"no") return false;
      throw EConvertError(u"'" + v.Text + u"' is not a valid boolean value");
    }
    default: return false;
  }
}

TDateTime TField::GetAsDateTime() const {
  const TFieldValue& v = Value();
  if (v.Kind == TFieldValue::vkText) {
    if (v.Text.empty()) return 0;
    TDateTime dt = 0;
    // ISO form comes first because it does not depend on the local settings; the local form is the
    // fallback.
    if (TryISOTextToDateTime(v.Text, dt) || TryStrToDateTime(v.Text, dt)) return dt;
    throw EConvertError(u"'" + v.Text + u"' is not a valid date and time");
  }
  return GetAsFloat();
}

// Only a bytes value is returned unchanged. Any other kind goes through its text form, so an
// integer 12 yields the two bytes "12".
std::string TField::GetAsBytes() const {
  const TFieldValue& v = Value();
  if (v.Kind == TFieldValue::vkBytes) return v.Bytes;
  if (v.Kind == TFieldValue::vkNull) return {};
  return U8(GetAsString());
}

void TField::SaveToStream(TStream& AStream) const {
  std::string b = GetAsBytes();
  if (!b.empty()) AStream.WriteBuffer(b.data(), int64_t(b.size()));
}

// Builds the value completely before SetValue, so a failed conversion raises its error with the
// edit buffer unchanged. Blank text leaves v null for integer, float, date and Boolean fields,
// whereas a text field stores an empty string that is not null.
void TField::SetAsString(const std::u16string& AValue) {
  TFieldValue v;
  switch (StoreOf(FDataType)) {
    case TStore::Text:
      v.Kind = TFieldValue::vkText;
      // Only ftString and ftWideString are cut: with Size 5, "abcdefg" is stored as "abcde". Memos
      // and a Size of 0 have no limit.
      v.Text = (FDataType == ftString || FDataType == ftWideString) && FSize > 0 &&
                       AValue.size() > size_t(FSize)
                   ? AValue.substr(0, size_t(FSize))
                   : AValue;
      break;
    case TStore::Bytes:
      v.Kind = TFieldValue::vkBytes;
      v.Bytes = TextToBytes(AValue);
      break;
    case TStore::Integer:
      if (!Trim(AValue).empty()) {
        int64_t i = 0;
        if (!TryStrToInt64(Trim(AValue), i))
          throw EConvertError(u"'" + AValue + u"' is not a valid integer value");
        v.Kind = TFieldValue::vkInteger;
        v.I = i;
      }
      break;
    case TStore::Float:
      if (!Trim(AValue).empty()) {
        double d = 0;
        if (IsDateType(FDataType)) {
          if (!TryISOTextToDateTime(AValue, d) && !TryStrToDateTime(AValue, d))
            throw EConvertError(u"'" + AValue + u"' is not a valid date and time");
        } else if (!TryStrToFloat(AValue, d)) {
          throw EConvertError(u"'" + AValue + u"' is not a valid floating point value");
        }
        v.Kind = TFieldValue::vkFloat;
        v.F = d;
      }
      break;
    case TStore::Boolean: {
      std::u16string t = LowerCase(Trim(AValue));
      if (t.empty()) break;
      v.Kind = TFieldValue::vkBoolean;
      if (t == u"true" || t == u"t" || t == u"1" || t == u"yes")
        v.B = true;
      else if (t == u"false" || t == u"f" || t == u"0" || t == u"no")
        v.B = false;
      else
        throw EConvertError(u"'" + AValue + u"' is not a valid boolean value");
      break;
    }
  }
  SetValue(v);
}

// Converts to the storage form of the field. Text and bytes fields go through SetAsString, so the
// size limit of a string field applies to numbers too.
void TField::SetAsInteger(int64_t AValue) {
  TFieldValue v;
  switch (StoreOf(FDataType)) {
    case TStore::Integer: v.Kind = TFieldValue::vkInteger; v.I = AValue; break;
    case TStore::Float: v.Kind = TFieldValue::vkFloat; v.F = double(AValue); break;
    case TStore::Boolean: v.Kind = TFieldValue::vkBoolean; v.B = AValue != 0; break;
    default: SetAsString(IntToStr(AValue)); return;
  }
  SetValue(v);
}

void TField::SetAsFloat(double AValue) {
  TFieldValue v;
  switch (StoreOf(FDataType)) {
    // An integer field rounds the number and raises EConvertError if it is out of range, before
    // anything is stored.
    case TStore::Integer: v.Kind = TFieldValue::vkInteger; v.I = RoundToInt64(AValue); break;
    case TStore::Float: v.Kind = TFieldValue::vkFloat; v.F = AValue; break;
    case TStore::Boolean: v.Kind = TFieldValue::vkBoolean; v.B = AValue != 0; break;
    default: SetAsString(FloatToStr(AValue)); return;
  }
  SetValue(v);
}

void TField::SetAsBoolean(bool AValue) {
  TFieldValue v;
  switch (StoreOf(FDataType)) {
    case TStore::Integer: v.Kind = TFieldValue::vkInteger; v.I = AValue ? 1 : 0; break;
    case TStore::Float: v.Kind = TFieldValue::vkFloat; v.F = AValue ? 1 : 0; break;
    case TStore::Boolean: v.Kind = TFieldValue::vkBoolean; v.B = AValue; break;
    default: SetAsString(AValue ? u"True" : u"False"); return;
  }
  SetValue(v);
}

// Text fields get the ISO form, which GetAsDateTime reads back under any local settings. The
// others take the plain day number, so an integer field rounds it to a whole day.
void TField::SetAsDateTime(TDateTime AValue) {
  if (StoreOf(FDataType) == TStore::Text) {
    SetAsString(DateTimeToISOText(AValue, ftDateTime));
    return;
  }
  SetAsFloat(AValue);
}

void TField::SetAsBytes(const std::string& AValue) {
  TFieldValue v;
  if (StoreOf(FDataType) == TStore::Bytes) {
    v.Kind = TFieldValue::vkBytes;
    v.Bytes = AValue;
    SetValue(v);
  } else {
    // Fields not stored as bytes take the bytes as encoded text and convert that, so a number
    // field raises an error when the text is no number.
    SetAsString(U16(AValue));
  }
}

void TField::LoadFromStream(TStream& AStream) {
  AStream.SetPosition(0);
  SetAsBytes(AStream.ReadRemaining());
}

void TField::Clear() { SetValue(TFieldValue()); }

// ---- TDataSet ---------------------------------------------------------------

TDataSet::TDataSet() = default;

// Undoes the links on both sides, since neither owns the other: the master drops its pointer to
// this data set, and the details are left without a master.
TDataSet::~TDataSet() {
  if (FMaster) {
    auto& d = FMaster->FDetails;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  for (TDataSet* d : FDetails) d->FMaster = nullptr;
}

void TDataSet::DatabaseError(const std::u16string& AMessage) const {
  if (FName.empty()) throw EDatabaseError(AMessage);
  throw EDatabaseError(FName + u": " + AMessage);
}

void TDataSet::AddFieldDef(const std::u16string& AName, TFieldType AType, int ASize) {
  // The fields are built from the definitions in Open, and each record has one value per field, so
  // a definition added later would have neither.
  if (GetActive()) DatabaseError(u"Cannot perform this operation on an open dataset");
  FFieldDefs.push_back(TFieldDef{AName, AType, ASize});
}

const TFieldDef* TDataSet::FindFieldDef(const std::u16string& AName) const {
  for (const TFieldDef& d : FFieldDefs)
    if (SameText(d.Name, AName)) return &d;
  return nullptr;
}

// Destroys the old field objects, so TField pointers taken before are invalid afterwards. The
// index given to a field is its position in the record's Values.
void TDataSet::CreateFields() {
  FFields.clear();
  int i = 0;
  for (const TFieldDef& d : FFieldDefs) {
    FFields.push_back(std::make_unique<TField>(this, d.Name, d.DataType, d.Size, i));
    ++i;
  }
}

void TDataSet::Open() {
  if (GetActive()) return;
  FRecords.clear();
  // Runs while the state is still dsInactive, so the hook may call AddFieldDef. The fields must be
  // created after it for that reason.
  InternalOpen();
  CreateFields();
  for (TRecord& r : FRecords) {
    // Rows the back end filled with fewer values than there are fields are padded with nulls.
    r.Values.resize(FFields.size());
    r.Modified.assign(FFields.size(), false);
  }
  FState = dsBrowse;
  ResetCursor();
}

void TDataSet::Close() {
  if (!GetActive()) return;
  FState = dsInactive;
  InternalClose();
  FRecords.clear();
  // Frees the field objects, so pointers from FieldByName end here. The definitions stay, ready
  // for the next Open.
  FFields.clear();
  FCur = -1;
  FEof = FBof = true;
}

void TDataSet::SetActive(bool AValue) {
  if (AValue)
    Open();
  else
    Close();
}

// For use after the record list was replaced. An edit in progress is given up without posting,
// because its record may no longer exist.
void TDataSet::ResetCursor() {
  if (FState == dsEdit || FState == dsInsert) FState = dsBrowse;
  for (TRecord& r : FRecords) {
    r.Values.resize(FFields.size());
    r.Modified.assign(FFields.size(), false);
  }
  FCur = FRecords.empty() ? -1 : 0;
  FBof = true;
  FEof = FRecords.empty();
  DoAfterScroll();
}

// The own handler runs before the details are told, so it still sees the details' old records. A
// MasterChanged override must not attach or detach details of this data set, as that would upset
// the loop.
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
  for (TDataSet* d : FDetails) d->MasterChanged();
}

void TDataSet::CheckActive() const {
  if (!GetActive()) DatabaseError(u"Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const { CheckActive(); }

void TDataSet::CheckModify() const {
  CheckActive();
  if (FReadOnly) DatabaseError(u"Cannot modify a read-only dataset");
}

void TDataSet::First() {
  CheckActive();
  // A move posts pending changes first. If the post fails, its exception leaves the cursor and the
  // edit state as they were.
  if (FState == dsEdit || FState == dsInsert) Post();
  FCur = FRecords.empty() ? -1 : 0;
  FBof = true;
  FEof = FRecords.empty();
  DoAfterScroll();
}

void TDataSet::Next() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) Post();
  if (FCur + 1 < int(FRecords.size())) {
    ++FCur;
    FBof = false;
    FEof = false;
    DoAfterScroll();
  } else {
    // The cursor stays on the last record, so fields still read its values at Eof. Eof becomes
    // true only by trying to go past the end, which lets a "while not Eof" loop handle the last
    // record.
    FEof = true;
  }
}

void TDataSet::Prior() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) Post();
  if (FCur > 0) {
    --FCur;
    FEof = false;
    FBof = false;
    DoAfterScroll();
  } else {
    FBof = true;
  }
}

void TDataSet::Last() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) Post();
  // Gives -1 for an empty data set, the mark for no current record.
  FCur = int(FRecords.size()) - 1;
  FEof = true;
  FBof = FRecords.empty();
  DoAfterScroll();
}

int TDataSet::GetRecNo() const {
  // The new record has no place in the list yet; FCur still points to the record that was current
  // before.
  if (FState == dsInsert) return 0;
  return FCur + 1;
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  // Append makes its own check for read-only, so CheckModify is needed only below.
  if (FRecords.empty()) {
    Append();
    return;
  }
  CheckModify();
  // Editing works on a copy. Cancel just drops it, and the stored record keeps its values until
  // Post.
  FEditRec = FRecords[size_t(FCur)];
  FEditRec.Modified.assign(FFields.size(), false);
  FState = dsEdit;
}

// FCur is not moved, so Cancel returns to the record that was current before. A record still being
// edited is posted first.
void TDataSet::Append() {
  CheckModify();
  if (FState == dsEdit || FState == dsInsert) Post();
  FEditRec = TRecord();
  FEditRec.Values.resize(FFields.size());
  FEditRec.Modified.assign(FFields.size(), false);
  FState = dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) DatabaseError(u"Dataset not in edit or insert mode");
  bool inserting = FState == dsInsert;
  // Called before memory changes: if the back end throws, state and buffer remain, and the caller
  // can correct the fields or cancel. The Modified flags are still set here, so the hook can see
  // which values were written.
  InternalPost(FEditRec, inserting);
  FEditRec.Modified.assign(FFields.size(), false);
  if (inserting) {
    // A new record goes to the end of the list, wherever the cursor was, and becomes current.
    FRecords.push_back(std::move(FEditRec));
    FCur = int(FRecords.size()) - 1;
  } else {
    FRecords[size_t(FCur)] = std::move(FEditRec);
  }
  FEditRec = TRecord();
  FState = dsBrowse;
  FEof = false;
  FBof = false;
  DoAfterScroll();
}

void TDataSet::Cancel() {
  if (FState == dsEdit || FState == dsInsert) {
    FState = dsBrowse;
    FEditRec = TRecord();
  }
}

void TDataSet::Delete() {
  CheckModify();
  // The new record is not stored yet, so dropping the buffer is enough and no stored record is
  // touched.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FRecords.empty()) DatabaseError(u"Cannot perform this operation on an empty dataset");
  FState = dsBrowse;
  // The back end goes first; if it throws, the record stays in memory too. A pending edit has been
  // dropped by then.
  InternalDelete(FRecords[size_t(FCur)]);
  FRecords.erase(FRecords.begin() + FCur);
  // The following record moves into the freed place. Deleting the last of three records moves FCur
  // from 2 to 1, and deleting the only one gives -1.
  if (FCur >= int(FRecords.size())) FCur = int(FRecords.size()) - 1;
  FEof = FRecords.empty();
  FBof = FRecords.empty();
  DoAfterScroll();
}

TField* TDataSet::Fields(int AIndex) const {
  if (AIndex < 0 || AIndex >= int(FFields.size())) throw EListError(u"List index out of bounds");
  return FFields[size_t(AIndex)].get();
}

TField* TDataSet::FindField(const std::u16string& AName) const {
  for (const auto& f : FFields)
    if (SameText(f->GetFieldName(), AName)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::u16string& AName) const {
  TField* f = FindField(AName);
  if (!f) DatabaseError(u"Field '" + AName + u"' not found");
  return f;
}

void TDataSet::SetMasterSource(TDataSet* AMaster) {
  if (AMaster == FMaster) return;
  // Walks up from the new master; meeting this data set would mean that MasterChanged could call
  // itself in a circle. The test precedes any change, so a refused master leaves the old link in
  // place.
  for (TDataSet* m = AMaster; m; m = m->FMaster)
    if (m == this) DatabaseError(u"Circular datalinks are not allowed");
  if (FMaster) {
    auto& d = FMaster->FDetails;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  FMaster = AMaster;
  if (FMaster) FMaster->FDetails.push_back(this);
}

const TFieldValue& TDataSet::CurrentValue(int AIndex) const {
  // While inserting, the buffer must answer even though FCur still points to another record.
  if (FState == dsEdit || FState == dsInsert) {
    if (AIndex >= 0 && size_t(AIndex) < FEditRec.Values.size()) return FEditRec.Values[size_t(AIndex)];
    return NullValue();
  }
  if (FCur < 0 || FCur >= int(FRecords.size())) return NullValue();
  const TRecord& r = FRecords[size_t(FCur)];
  if (AIndex < 0 || size_t(AIndex) >= r.Values.size()) return NullValue();
  return r.Values[size_t(AIndex)];
}

void TDataSet::SetCurrentValue(int AIndex, const TFieldValue& AValue) {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(u"Dataset not in edit or insert mode");
  if (AIndex < 0 || size_t(AIndex) >= FEditRec.Values.size()) throw EListError(u"List index out of bounds");
  FEditRec.Values[size_t(AIndex)] = AValue;
  // Marks the field as written even when the new value equals the old one.
  FEditRec.Modified[size_t(AIndex)] = true;
}

// ---- TClientDataSet ---------------------------------------------------------

void TClientDataSet::EmptyDataSet() {
  if (!GetActive()) return;
  Cancel();
  Records().clear();
  ResetCursor();
}
