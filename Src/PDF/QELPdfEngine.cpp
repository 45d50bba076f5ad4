// Objects, the writer, the object table and the trailer of the PDF engine.
#include "PDF/QELPdfEngine.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/DateTime.h"
#include "Platform/Math.h"
#include "Platform/Strings.h"

using namespace qelpdfinternal;

namespace {

// Indexed with a nibble, 0 to 15; callers shift or mask first, so the terminating zero is never
// reached.
const char kHexDigits[] = "0123456789ABCDEF";

// Fixed notation with ADecimals decimals, locale-free, into ABuf (at least
// 400 bytes: the widest double). A value that is not finite counts as 0.
size_t FormatFixed(double AValue, int ADecimals, char* ABuf, size_t ASize)
{
  // to_chars would spell these out as "nan" or "inf", which is no number in PDF syntax.
  if (!std::isfinite(AValue)) AValue = 0;
  const auto r = std::to_chars(ABuf, ABuf + ASize, AValue, std::chars_format::fixed, ADecimals);
  // A buffer that is too small gives length 0, and the callers then write no digits at all.
  return r.ec == std::errc() ? size_t(r.ptr - ABuf) : 0;
}

// FormatFixed with two decimals, the same bytes, for the values page
// content is made of (every coordinate and size goes through here):
// the exact binary value times 100 is an integer over a power of two,
// rounded to the nearest with ties to even as the general formatting
// rounds. Values of 2^44 and more, and those that are not finite, take
// the general way.
size_t FormatFixed2(double AValue, char* ABuf, size_t ASize)
{
  // Worked example: 1.5 has exponent field 1023, so the shift is 52; mantissa times 100 is 150 *
  // 2^52, the hundredths are 150 and the text is "1.50".
  const uint64_t bits = std::bit_cast<uint64_t>(AValue);
  const int exponent = int((bits >> 52) & 0x7FF);
  // Below 2^44: the mantissa (< 2^53) times 100 stays under 2^60.
  if (exponent >= 1023 + 44 || ASize < 24) return FormatFixed(AValue, 2, ABuf, ASize);
  uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
  int shift;  // the value is mantissa / 2^shift
  if (exponent == 0) {
    // Subnormals have no hidden leading bit and share one fixed scale, so the mantissa stays as
    // read.
    shift = 1074;  // subnormal
  } else {
    mantissa |= uint64_t(1) << 52;
    shift = 1075 - exponent;
  }
  // shift > 8 here: the value has a fraction part to round.
  const uint64_t scaled = mantissa * 100;  // < 2^60
  uint64_t hundredths;
  // This also keeps the shifts below under 64, where shifting a 64-bit value would be undefined.
  if (shift >= 62) {
    hundredths = 0;  // below 2^-9: never half a hundredth
  } else {
    hundredths = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    // Ties go to the even neighbour: 0.125 is 12.5 hundredths and gives 0.12, while 0.375 is 37.5
    // and gives 0.38.
    if (rest > half || (rest == half && (hundredths & 1))) ++hundredths;
  }
  // The digits are set from the end backwards. The widest case is 14 whole digits, the point, two
  // decimals and a sign, 18 characters in all.
  char digits[24];
  char* d = digits + sizeof digits;
  uint64_t whole = hundredths / 100;
  const unsigned cents = unsigned(hundredths % 100);
  *--d = char('0' + cents % 10);
  *--d = char('0' + cents / 10);
  *--d = '.';
  // The body runs at least once, so a value below 1 still gets its leading 0.
  do {
    *--d = char('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  // The sign is taken from the bit and not from a comparison, so -0.001 gives "-0.00"; FormatReal2
  // turns that into "0".
  if (bits >> 63) *--d = '-';
  const size_t n = size_t(digits + sizeof digits - d);
  std::memcpy(ABuf, d, n);
  return n;
}

// Two decimals, one trailing zero dropped, ".00" dropped whole; "-0" is 0.
size_t FormatReal2(double AValue, char* ABuf, size_t ASize)
{
  // Relies on exactly two decimals being there: "12.00" becomes "12", "12.50" becomes "12.5" and
  // "12.05" stays. Without them the zeros of a whole number such as 100 would be cut.
  size_t n = FormatFixed2(AValue, ABuf, ASize);
  if (n >= 3 && ABuf[n - 1] == '0' && ABuf[n - 2] == '0')
    n -= 3;
  else if (n >= 1 && ABuf[n - 1] == '0')
    n -= 1;
  // "-0.00" has lost its decimals by now and is the two characters "-0".
  if (n == 2 && ABuf[0] == '-' && ABuf[1] == '0') {
    ABuf[0] = '0';
    n = 1;
  }
  return n;
}

// The default colours of the Windows system colour indexes 0..30.
constexpr uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
    0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
    0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933,
    0xF0F0F0};

}  // namespace

// ---- Module functions -----------------------------------------------------

TPdfRect PdfRect(float ALeft, float ATop, float ARight, float ABottom)
{
  return TPdfRect{ALeft, ATop, ARight, ABottom};
}

TPdfRect PdfRect(const TPdfBox& ABox)
{
  // The box hangs down from its top edge in bottom-up page coordinates: Top 700 and Height 20 give
  // Bottom 680.
  return TPdfRect{ABox.Left, ABox.Top, ABox.Left + ABox.Width, ABox.Top - ABox.Height};
}

TPdfBox PdfBox(float ALeft, float ATop, float AWidth, float AHeight)
{
  return TPdfBox{ALeft, ATop, AWidth, AHeight};
}

int32_t PdfCoord(double AMM)
{
  // The factor is 72 / 25.4, points per millimetre: 210 mm is 595.28 points and comes out as 595.
  return Round32(AMM * 2.8346456693);
}

std::string UInt32ToPDFString(uint32_t AValue)
{
  return std::to_string(AValue);
}

std::string RawUTF8ToPDFString(std::string_view AValue)
{
  return UnicodeToCodePage(U16(AValue), CP_ACP);
}

bool _HasMultiByteString(std::string_view)
{
  // The system's ANSI code page is 1252, which has no lead bytes.
  return false;
}

void L2R(char16_t* AW, size_t AL)
{
  if (!AW) return;
  // Reverses the text in place by swapping from both ends. The test is i + 1 < j and not i < j -
  // 1, because with AL = 0 the unsigned subtraction would wrap round.
  for (size_t i = 0, j = AL; i + 1 < j; ++i, --j) std::swap(AW[i], AW[j - 1]);
}

// ---- TPdfObject -----------------------------------------------------------

void TPdfObject::SetObjectNumber(int32_t AValue)
{
  FObjectNumber = AValue;
  // The number decides how the object is written: above 0 it is referred to, at 0 or below it is
  // written in place. TPdfObjectStream::AddObject uses this by setting -1 for a moment.
  FObjectType = AValue > 0 ? otIndirectObject : otDirectObject;
}

void TPdfObject::InternalWriteTo(TPdfWrite&) {}

// Records which numbered object is being written. In standard PDF encryption the key depends on
// the object and generation number, and EncodeBuffer is handed neither. A direct object has no
// number of its own and leaves that of the enclosing object in force, so this must run before any
// content is written.
void TPdfObject::MakeCurrent(TPdfWrite& W)
{
  if (FObjectNumber > 0 && W.GetDoc()) W.GetDoc()->SetCurrentObject(FObjectNumber, FGenerationNumber);
}

void TPdfObject::WriteTo(TPdfWrite& W)
{
  // Only direct objects are written out here. Indirect and virtual ones become a reference such as
  // "12 0 R"; the body of an indirect object comes from WriteValueTo.
  if (FObjectType == otDirectObject) {
    InternalWriteTo(W);
    return;
  }
  W.Add(FObjectNumber).Add(' ').Add(FGenerationNumber).Add(" R");
}

void TPdfObject::WriteValueTo(TPdfWrite& W)
{
  // Only a numbered object can have an "obj" body. A direct object has no number to write, and a
  // virtual one merely points to an object held elsewhere.
  if (FObjectType != otIndirectObject) throw EPdfInvalidOperation(u"WriteValueTo");
  W.Add(FObjectNumber).Add(' ').Add(FGenerationNumber).Add(" obj\n");
  InternalWriteTo(W);
  W.Add("\nendobj\n");
}

TPdfVirtualObject::TPdfVirtualObject(int32_t AObjectId)
{
  // The two fields are set by hand because SetObjectNumber would mark the object as indirect, and
  // the containers tell a stored reference from a real object by this type.
  FObjectType = otVirtualObject;
  FObjectNumber = AObjectId;
}

void TPdfVirtualObject::InternalWriteTo(TPdfWrite& W)
{
  W.Add(FObjectNumber).Add(' ').Add(FGenerationNumber).Add(" R");
}

void TPdfNull::InternalWriteTo(TPdfWrite& W)
{
  W.Add("null");
}

void TPdfBoolean::InternalWriteTo(TPdfWrite& W)
{
  W.Add(FValue ? "true" : "false");
}

void TPdfNumber::InternalWriteTo(TPdfWrite& W)
{
  W.Add(FValue);
}

void TPdfReal::InternalWriteTo(TPdfWrite& W)
{
  W.Add(FValue);
}

void TPdfText::InternalWriteTo(TPdfWrite& W)
{
  if (_HasMultiByteString(FValue)) {
    const std::u16string u = CodePageToUnicode(FValue, W.GetDoc() ? int(W.GetDoc()->GetCodePage()) : CP_ACP);
    W.AddUnicodeHexText(u.data(), u.size());
    return;
  }
  // AddEscapeContent encrypts before it escapes, so the parentheses stay outside the encrypted
  // bytes.
  W.Add('(').AddEscapeContent(FValue).Add(')');
}

// Tries the one-byte WinAnsi form first and collects it apart from the writer. The first character
// without a WinAnsi byte, a Cyrillic letter for example, sends the whole string out as UTF-16 hex
// instead; nothing has been written by then, so the two forms cannot mix.
void TPdfTextUTF8::InternalWriteTo(TPdfWrite& W)
{
  const std::u16string u = U16(FValue);
  std::string bytes;
  bytes.reserve(u.size());
  for (char16_t c : u) {
    const int32_t b = WinAnsiByte(c);
    if (b < 0) {
      W.AddUnicodeHexText(u.data(), u.size());
      return;
    }
    bytes.push_back(char(b));
  }
  W.Add('(').AddEscapeContent(bytes).Add(')');
}

TPdfTextString::TPdfTextString(std::u16string_view AValue) : TPdfTextUTF8(U8(AValue)) {}

std::u16string TPdfTextString::GetValue() const
{
  return U16(FValue);
}

void TPdfTextString::SetValue(std::u16string_view AValue)
{
  // The value is kept as UTF-8, the form the base class stores and writes from; GetValue converts
  // it back.
  FValue = U8(AValue);
}

void TPdfRawText::InternalWriteTo(TPdfWrite& W)
{
  W.Add(FValue);
}

TPdfClearText::TPdfClearText(const void* ABuffer, size_t ALen)
    : TPdfText(std::string(static_cast<const char*>(ABuffer), ALen))
{
}

void TPdfClearText::InternalWriteTo(TPdfWrite& W)
{
  // AddEscape instead of AddEscapeContent: this text stays unencrypted even in an encrypted
  // document.
  W.Add('(').AddEscape(FValue).Add(')');
}

void TPdfName::InternalWriteTo(TPdfWrite& W)
{
  W.Add('/').AddEscapeName(FValue);
}

// ---- TPdfArray ------------------------------------------------------------

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr) : FObjectMgr(AObjectMgr) {}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, const std::vector<int32_t>& AArray) : FObjectMgr(AObjectMgr)
{
  for (int32_t v : AArray) FArray.push_back(std::make_unique<TPdfNumber>(v));
}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, const uint16_t* AArray, size_t AArrayCount) : FObjectMgr(AObjectMgr)
{
  // A null AArray gives an empty array, whatever the count says.
  for (size_t i = 0; AArray && i < AArrayCount; ++i) FArray.push_back(std::make_unique<TPdfNumber>(AArray[i]));
}

std::unique_ptr<TPdfArray> TPdfArray::CreateNames(TPdfObjectMgr* AObjectMgr, const std::vector<std::string>& ANames)
{
  auto a = std::make_unique<TPdfArray>(AObjectMgr);
  for (const std::string& n : ANames) a->FArray.push_back(std::make_unique<TPdfName>(n));
  return a;
}

std::unique_ptr<TPdfArray> TPdfArray::CreateReals(TPdfObjectMgr* AObjectMgr, const std::vector<double>& AValues)
{
  auto a = std::make_unique<TPdfArray>(AObjectMgr);
  for (double v : AValues) a->FArray.push_back(std::make_unique<TPdfReal>(v));
  return a;
}

TPdfArray::~TPdfArray() = default;

// Finds the entry for AItem, which must not be null. An indirect object is stored as a reference
// made by Wrap, so comparing pointers cannot find it; it is matched by object number against the
// virtual entries.
int32_t TPdfArray::IndexOf(TPdfObject* AItem) const
{
  for (size_t i = 0; i < FArray.size(); ++i) {
    TPdfObject* o = FArray[i].get();
    if (o == AItem) return int32_t(i);
    if (AItem->GetObjectType() != otDirectObject && o->GetObjectType() == otVirtualObject &&
        o->GetObjectNumber() == AItem->GetObjectNumber())
      return int32_t(i);
  }
  return -1;
}

// Decides ownership. An indirect object stays with the object table and only a new reference to it
// is stored; any other object belongs to the returned pointer from here on, so the caller must not
// delete it.
std::unique_ptr<TPdfObject> TPdfArray::Wrap(TPdfObject* AItem)
{
  if (AItem->GetObjectType() == otIndirectObject) return std::make_unique<TPdfVirtualObject>(AItem->GetObjectNumber());
  return std::unique_ptr<TPdfObject>(AItem);
}

// Adds AItem unless it is there already, in which case the index of the existing entry is
// returned. Null gives -1.
int32_t TPdfArray::AddItem(TPdfObject* AItem)
{
  if (!AItem) return -1;
  const int32_t i = IndexOf(AItem);
  if (i >= 0) return i;
  FArray.push_back(Wrap(AItem));
  return int32_t(FArray.size()) - 1;
}

// Unlike AddItem this does not search, so an indirect object can be listed several times. A direct
// object must not be passed twice, because both entries would then own it.
int32_t TPdfArray::AddNewItem(TPdfObject* AItem)
{
  if (!AItem) return -1;
  FArray.push_back(Wrap(AItem));
  return int32_t(FArray.size()) - 1;
}

void TPdfArray::InsertItem(int32_t AIndex, TPdfObject* AItem)
{
  if (!AItem || IndexOf(AItem) >= 0) return;
  // An index out of range is moved to the nearest end instead of being refused.
  if (AIndex < 0) AIndex = 0;
  if (AIndex > int32_t(FArray.size())) AIndex = int32_t(FArray.size());
  FArray.insert(FArray.begin() + AIndex, Wrap(AItem));
}

// Follows references: a virtual entry is looked up in the object manager, so the caller gets the
// real object. Null is the answer for an index out of range, and also for a reference when the
// array has no manager.
TPdfObject* TPdfArray::Items(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= int32_t(FArray.size())) return nullptr;
  TPdfObject* o = FArray[size_t(AIndex)].get();
  if (o->GetObjectType() == otVirtualObject) return FObjectMgr ? FObjectMgr->GetObject(o->GetObjectNumber()) : nullptr;
  return o;
}

// Looks at entries stored directly as names; a reference is not followed. The result still belongs
// to the array.
TPdfObject* TPdfArray::FindName(std::string_view AName)
{
  for (auto& o : FArray) {
    auto* n = dynamic_cast<TPdfName*>(o.get());
    if (n && n->GetValue() == AName) return n;
  }
  return nullptr;
}

bool TPdfArray::RemoveName(std::string_view AName)
{
  for (size_t i = 0; i < FArray.size(); ++i) {
    auto* n = dynamic_cast<TPdfName*>(FArray[i].get());
    if (n && n->GetValue() == AName) {
      FArray.erase(FArray.begin() + std::ptrdiff_t(i));
      return true;
    }
  }
  return false;
}

// Removing a direct object deletes it, so AItem is dangling afterwards. For an indirect object
// only the reference goes, and the object stays in the table.
bool TPdfArray::RemoveItem(TPdfObject* AItem)
{
  const int32_t i = AItem ? IndexOf(AItem) : -1;
  if (i < 0) return false;
  FArray.erase(FArray.begin() + i);
  return true;
}

void TPdfArray::InternalWriteTo(TPdfWrite& W)
{
  MakeCurrent(W);
  W.Add('[');
  for (size_t i = 0; i < FArray.size(); ++i) {
    // PDF needs white space only between tokens that would run together, as in "[1 0 0]"; entries
    // that answer true to SpaceNotNeeded follow without it.
    if (i > 0 && !FArray[i]->SpaceNotNeeded()) W.Add(' ');
    FArray[i]->WriteTo(W);
  }
  W.Add(']');
}

// ---- TPdfDictionary -------------------------------------------------------

TPdfDictionaryElement::TPdfDictionaryElement(const std::string& AKey, TPdfObject* AValue, bool AInternal)
    : FIsInternal(AInternal)
{
  // The check comes before the value is taken over.
  if (!AValue) throw EPdfInvalidValue(u"TPdfDictionaryElement");
  FValue.reset(AValue);
  FKey = AKey;
}

TPdfDictionaryElement::~TPdfDictionaryElement() = default;

const std::string& TPdfDictionaryElement::GetKey() const { return FKey; }

TPdfDictionary::TPdfDictionary(TPdfObjectMgr* AObjectMgr) : FObjectMgr(AObjectMgr) {}

TPdfDictionary::~TPdfDictionary() = default;

// Sets AKey to AValue, replacing an earlier entry. The new entry goes to the end, so a replaced
// key loses its place in the written order. As in an array, indirect objects are stored as
// references and others become owned.
void TPdfDictionary::AddItem(const std::string& AKey, TPdfObject* AValue, bool AInternal)
{
  if (!AValue) throw EPdfInvalidValue(u"TPdfDictionaryElement");
  // This deletes a direct value held under the key, so AValue must not be that same object.
  RemoveItem(AKey);
  TPdfObject* v = AValue;
  if (AValue->GetObjectType() == otIndirectObject) v = new TPdfVirtualObject(AValue->GetObjectNumber());
  FArray.push_back(std::make_unique<TPdfDictionaryElement>(AKey, v, AInternal));
}

// A plain string becomes a PDF name, as in /Type /ObjStm. Text values need one of the AddItemText
// functions.
void TPdfDictionary::AddItem(const std::string& AKey, const std::string& AName)
{
  AddItem(AKey, new TPdfName(AName));
}

void TPdfDictionary::AddItem(const std::string& AKey, int32_t AValue)
{
  AddItem(AKey, new TPdfNumber(AValue));
}

void TPdfDictionary::AddItemText(const std::string& AKey, const std::string& AValue)
{
  AddItem(AKey, new TPdfText(AValue));
}

void TPdfDictionary::AddItemTextUTF8(const std::string& AKey, const std::string& AValue)
{
  AddItem(AKey, new TPdfTextUTF8(AValue));
}

void TPdfDictionary::AddItemTextString(const std::string& AKey, std::u16string_view AValue)
{
  AddItem(AKey, new TPdfTextString(AValue));
}

void TPdfDictionary::RemoveItem(const std::string& AKey)
{
  for (size_t i = 0; i < FArray.size(); ++i)
    if (FArray[i]->GetKey() == AKey) {
      // Stopping at the first match is enough, since AddItem keeps each key unique.
      FArray.erase(FArray.begin() + std::ptrdiff_t(i));
      return;
    }
}

TPdfDictionaryElement* TPdfDictionary::ElementByName(std::string_view AKey)
{
  for (auto& e : FArray)
    if (e->GetKey() == AKey) return e.get();
  return nullptr;
}

// Returns the object itself even where only a reference is stored. The typed lookups below all go
// through here, so they work alike for direct and indirect values.
TPdfObject* TPdfDictionary::ValueByName(std::string_view AKey)
{
  TPdfDictionaryElement* e = ElementByName(AKey);
  if (!e) return nullptr;
  TPdfObject* v = e->GetValue();
  if (v->GetObjectType() == otVirtualObject) return FObjectMgr ? FObjectMgr->GetObject(v->GetObjectNumber()) : nullptr;
  return v;
}

TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view AKey)
{
  // A missing key and a value of another type both give null, here and in the other typed lookups.
  return dynamic_cast<TPdfNumber*>(ValueByName(AKey));
}

TPdfText* TPdfDictionary::PdfTextByName(std::string_view AKey)
{
  return dynamic_cast<TPdfText*>(ValueByName(AKey));
}

TPdfReal* TPdfDictionary::PdfRealByName(std::string_view AKey)
{
  return dynamic_cast<TPdfReal*>(ValueByName(AKey));
}

TPdfName* TPdfDictionary::PdfNameByName(std::string_view AKey)
{
  return dynamic_cast<TPdfName*>(ValueByName(AKey));
}

TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view AKey)
{
  return dynamic_cast<TPdfDictionary*>(ValueByName(AKey));
}

TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view AKey)
{
  return dynamic_cast<TPdfArray*>(ValueByName(AKey));
}

TPdfBoolean* TPdfDictionary::PdfBooleanByName(std::string_view AKey)
{
  return dynamic_cast<TPdfBoolean*>(ValueByName(AKey));
}

std::string TPdfDictionary::PdfTextValueByName(std::string_view AKey)
{
  TPdfText* t = PdfTextByName(AKey);
  return t ? t->GetValue() : std::string();
}

std::string TPdfDictionary::PdfTextUTF8ValueByName(std::string_view AKey)
{
  auto* t = dynamic_cast<TPdfTextUTF8*>(ValueByName(AKey));
  return t ? t->GetValue() : std::string();
}

std::u16string TPdfDictionary::PdfTextStringValueByName(std::string_view AKey)
{
  // The cast to TPdfTextUTF8 also accepts TPdfTextString, which derives from it and stores the
  // same UTF-8.
  auto* t = dynamic_cast<TPdfTextUTF8*>(ValueByName(AKey));
  return t ? U16(t->GetValue()) : std::u16string();
}

std::string TPdfDictionary::getTypeOf()
{
  TPdfName* n = PdfNameByName("Type");
  return n ? n->GetValue() : std::string();
}

void TPdfDictionary::WriteElements(TPdfWrite& W)
{
  for (auto& e : FArray) {
    // Internal entries can be looked up by key but never reach the file.
    if (e->FIsInternal) continue;
    W.Add('/').AddEscapeName(e->FKey);
    if (!e->FValue->SpaceNotNeeded()) W.Add(' ');
    e->FValue->WriteTo(W);
  }
}

void TPdfDictionary::DirectWriteto(TPdfWrite& W, TPdfDictionary* ASecondary)
{
  W.Add("<<");
  WriteElements(W);
  // The second dictionary's entries land between the same brackets. Keys are not compared, so the
  // two must not share one.
  if (ASecondary) ASecondary->WriteElements(W);
  W.Add(">>");
}

void TPdfDictionary::InternalWriteTo(TPdfWrite& W)
{
  MakeCurrent(W);
  DirectWriteto(W, nullptr);
}

// ---- TPdfStream -----------------------------------------------------------

TPdfStream::TPdfStream(TPdfDocument* ADoc, bool ADontAddToFXref) : FDoc(ADoc)
{
  FAttributes = std::make_unique<TPdfDictionary>(ADoc ? ADoc->GetXref() : nullptr);
  // A placeholder that secures the first position; InternalWriteTo fills in the real size.
  FAttributes->AddItem("Length", 0);
  if (ADoc && ADoc->GetCompressionMethod() == cmFlateDecode) FFilter = "FlateDecode";
  FData = std::make_unique<TMemoryStream>();
  FWriter = std::make_unique<TPdfWrite>(ADoc, FData.get());
  // With ADontAddToFXref the stream has no object number yet and the caller must register it, as
  // TPdfTrailer::ToCrossReference does.
  if (ADoc && !ADontAddToFXref) ADoc->GetXref()->AddObject(this);
}

TPdfStream::~TPdfStream() = default;

// Compresses the content early and gives back the writer's buffer, so that completed streams take
// less memory until the save. Streams under 100 bytes or without the Flate filter are left
// uncompressed and are not marked as finished.
void TPdfStream::Finish()
{
  if (FFinished) return;
  // Must come before the data is read, because the last bytes may still be in the writer's buffer.
  FWriter->Release();
  // What the save would do, done now: small streams stay as they are.
  if (FFilter != "FlateDecode" || FDataDeflated || FData->GetSize() < 100) return;
  FData->SetBytes(Deflate(FData->AsString(), kPdfPageDeflateLevel));
  FData->SetPosition(FData->GetSize());
  FDataDeflated = true;
  FFinished = true;
}

// Undoes Finish so that more content can be appended. The data must be deflated at this point,
// since it is inflated without a check.
void TPdfStream::Reopen()
{
  std::string raw = Inflate(FData->AsString());
  FData->SetBytes(raw);
  // The next write has to follow the restored content, not overwrite its start.
  FData->SetPosition(FData->GetSize());
  FDataDeflated = false;
  FFinished = false;
}

// Writes the dictionary and then the data. The order matters: flush, compress, set Length and
// Filter from the result, write the dictionary, and encrypt last. Encryption works in place on a
// buffer of the same size, so the Length already written still holds.
void TPdfStream::InternalWriteTo(TPdfWrite& W)
{
  MakeCurrent(W);
  FWriter->Save();
  std::string data = FData->AsString();
  std::string filter = FFilter;
  // Data deflated by Finish is used as it is. Otherwise compression happens here, and below 100
  // bytes the filter name is cleared so that the dictionary does not announce one.
  if (filter == "FlateDecode" && !FDataDeflated) {
    if (data.size() >= 100)
      data = Deflate(data);
    else
      filter.clear();
  }
  // "Length" keeps its place as the first entry.
  if (TPdfNumber* len = FAttributes->PdfNumberByName("Length"))
    len->SetValue(int32_t(data.size()));
  else
    FAttributes->AddItem("Length", int32_t(data.size()));
  if (!filter.empty())
    FAttributes->AddItem("Filter", filter);
  else
    FAttributes->RemoveItem("Filter");
  FAttributes->DirectWriteto(W, FSecondaryAttributes);
  TPdfEncryption* enc = W.GetDoc() ? W.GetDoc()->GetEncryption() : nullptr;
  if (!data.empty() && enc && !FDoNotEncrypt)
    enc->EncodeBuffer(reinterpret_cast<const uint8_t*>(data.data()), reinterpret_cast<uint8_t*>(data.data()),
                      data.size());
  W.Add("\nstream\n").Add(data).Add("\nendstream");
  // The content is dropped once written, so writing the same stream a second time would give an
  // empty one.
  FData->Clear();
  FDataDeflated = FFinished = false;
}

TPdfBinary::TPdfBinary() = default;

void TPdfBinary::InternalWriteTo(TPdfWrite& W)
{
  MakeCurrent(W);
  W.Add(FStream.AsString());
}

// ---- TPdfXref -------------------------------------------------------------

TPdfXrefEntry::TPdfXrefEntry(TPdfObject* AValue) : FEntryType(AValue ? 'n' : 'f'), FValue(AValue)
{
  if (AValue) FGenerationNumber = AValue->GetGenerationNumber();
}

TPdfXrefEntry::~TPdfXrefEntry()
{
  // An entry in use owns its object; the free entry has none.
  if (FEntryType == 'n') delete FValue;
}

void TPdfXrefEntry::SaveToPdfWrite(TPdfWrite& W)
{
  // A table entry must be exactly 20 bytes, because readers find entries by multiplication.
  // AddPadded adds a space each time: 10 + 1 digits, 5 + 1 digits, the type letter, a space and
  // the line feed.
  W.AddPadded(FByteOffset, 10).AddPadded(FGenerationNumber, 5).Add(FEntryType).Add(" \n");
}

TPdfXref::TPdfXref()
{
  // It takes index 0, so real objects start at 1 and an object's number is also its index in the
  // vector.
  auto root = std::make_unique<TPdfXrefEntry>(nullptr);
  // The free entry heading the table.
  FXrefEntries.push_back(std::move(root));
}

TPdfXref::~TPdfXref()
{
  // Free from the last object to the first, the reverse of creation.
  while (!FXrefEntries.empty()) FXrefEntries.pop_back();
}

// Numbers the object and takes ownership of it. An object that already has a number is refused,
// since two entries would then delete it.
void TPdfXref::AddObject(TPdfObject* AObject)
{
  if (!AObject || AObject->GetObjectType() != otDirectObject) throw EPdfInvalidOperation(u"AddObject");
  AObject->SetObjectNumber(int32_t(FXrefEntries.size()));
  FXrefEntries.push_back(std::make_unique<TPdfXrefEntry>(AObject));
}

// Number 0 also gives null, because the free entry holds no object.
TPdfObject* TPdfXref::GetObject(int32_t AObjectID)
{
  if (AObjectID < 0 || AObjectID >= int32_t(FXrefEntries.size())) return nullptr;
  return FXrefEntries[size_t(AObjectID)]->GetValue();
}

TPdfXrefEntry* TPdfXref::GetItem(int32_t AObjectID)
{
  if (AObjectID < 0 || AObjectID >= int32_t(FXrefEntries.size())) return nullptr;
  return FXrefEntries[size_t(AObjectID)].get();
}

void TPdfXref::WriteTo(TPdfWrite& W)
{
  // The count includes the free entry, which is written as a literal line; the loop therefore
  // starts at 1.
  W.Add("xref\n0 ").Add(int32_t(FXrefEntries.size())).Add('\n');
  // The free entry reads ten zeros and generation 65535.
  W.Add("0000000000 65535 f \n");
  for (size_t i = 1; i < FXrefEntries.size(); ++i) FXrefEntries[i]->SaveToPdfWrite(W);
}

// ---- TPdfTrailer ----------------------------------------------------------

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* AObjectMgr)
{
  FAttributes = std::make_unique<TPdfDictionary>(AObjectMgr);
  FAttributes->AddItem("Size", 0);
  // Null when the manager is not a TPdfXref; the cross-reference stream form of WriteTo needs it.
  FXRef = dynamic_cast<TPdfXref*>(AObjectMgr);
}

TPdfTrailer::~TPdfTrailer() = default;

// Switches the file to a cross-reference stream and, without encryption, packs the dictionaries
// not yet written into one object stream. Their values are written out here, so they must be
// complete before the call: later changes to them do not reach the file. A second call does
// nothing.
void TPdfTrailer::ToCrossReference(TPdfDocument* ADoc)
{
  if (FCrossReference || !ADoc) return;
  auto* xs = new TPdfStream(ADoc, true);
  // Readers need this stream before they can decrypt anything, so it must stay in the clear.
  xs->SetDoNotEncrypt(true);
  ADoc->GetXref()->AddObject(xs);
  FCrossReference = xs;
  FAttributes->AddItem("Type", "XRef");
  xs->SetSecondaryAttributes(FAttributes.get());
  if (ADoc->GetEncryption()) return;
  auto* os = new TPdfObjectStream(ADoc);
  FObjectStream = os;
  TPdfXref* x = ADoc->GetXref();
  for (int32_t i = 1; i < x->GetItemCount(); ++i) {
    TPdfXrefEntry* e = x->GetItem(i);
    // Skips free entries and objects that already have a position in the file.
    if (e->GetEntryType() != 'n' || e->GetByteOffset() >= 0) continue;
    // Only dictionaries are packed. The PDF format does not allow a stream inside an object
    // stream.
    auto* d = dynamic_cast<TPdfDictionary*>(e->GetValue());
    if (!d) continue;
    e->SetObjectStreamIndex(os->AddObject(d));
    e->SetByteOffset(TPdfXrefEntry::InObjectStream);
  }
}

void TPdfTrailer::WriteTo(TPdfWrite& W)
{
  if (!FCrossReference) {
    W.Add("trailer\n");
    FAttributes->DirectWriteto(W, nullptr);
    W.Add("\nstartxref\n").Add(FXrefAddress).Add("\n%%EOF\n");
    return;
  }
  // The cross-reference stream: its own entry records where it starts.
  TPdfXrefEntry* own = FXRef->GetItem(FCrossReference->GetObjectNumber());
  own->SetByteOffset(FXrefAddress);
  // Bytes for the offset column, taken from the table's own position. The limits lie below what
  // two and three bytes can hold, 65535 and 16777215.
  const int a = FXrefAddress <= 59999 ? 2 : FXrefAddress <= 13421771 ? 3 : 4;
  const int32_t inStream = FObjectStream ? FObjectStream->GetObjectCount() : 0;
  // Bytes for the last column, which holds the index within the object stream or the generation
  // number.
  const int b = inStream > 65534 ? 3 : inStream > 254 ? 2 : 1;
  FAttributes->AddItem("W", new TPdfArray(nullptr, std::vector<int32_t>{1, a, b}));
  TPdfWrite& d = FCrossReference->GetWriter();
  // Entry 0, the free one. Writing -1 fills the last column with FF bytes at any width. With
  // widths 1, 3 and 1 each entry takes five bytes: 00, 00 00 00, FF.
  d.AddIntegerBin(0, 1).AddIntegerBin(0, a).AddIntegerBin(-1, b);
  for (int32_t i = 1; i < FXRef->GetItemCount(); ++i) {
    TPdfXrefEntry* e = FXRef->GetItem(i);
    if (e->GetByteOffset() == TPdfXrefEntry::InObjectStream && FObjectStream)
      d.AddIntegerBin(2, 1).AddIntegerBin(FObjectStream->GetObjectNumber(), a).AddIntegerBin(e->GetObjectStreamIndex(), b);
    else
      d.AddIntegerBin(1, 1).AddIntegerBin(e->GetByteOffset() < 0 ? 0 : e->GetByteOffset(), a)
          .AddIntegerBin(e->GetGenerationNumber(), b);
  }
  // Goes out through the normal object path, so the entries collected above are compressed and
  // Length is set as for any other stream.
  FCrossReference->WriteValueTo(W);
  W.Add("startxref\n").Add(FXrefAddress).Add("\n%%EOF\n");
}

// ---- TPdfObjectStream -------------------------------------------------------

TPdfObjectStream::TPdfObjectStream(TPdfDocument* ADoc) : TPdfXObject(ADoc, false)
{
  FAttributes->AddItem("Type", "ObjStm");
  SetDoNotEncrypt(true);
  FAddingData = std::make_unique<TMemoryStream>();
  // The writer has no document, so strings in packed objects are not encrypted and MakeCurrent
  // does nothing for them.
  FAddingStream = std::make_unique<TPdfWrite>(nullptr, FAddingData.get());
}

TPdfObjectStream::~TPdfObjectStream() = default;

int32_t TPdfObjectStream::AddObject(TPdfObject* AValue)
{
  // Grown in steps of 16 pairs, as the table of offsets was.
  if (FObject.size() == FObject.capacity()) FObject.reserve(FObject.size() + 16);
  // The offset is taken before the value is written and counts from the first packed object, not
  // from the start of the stream.
  FObject.emplace_back(AValue->GetObjectNumber(), FAddingStream->Position());
  // The value goes in directly (no "obj" wrapper), with no separator: the
  // object is written as if it were direct, then numbered again.
  AValue->SetObjectNumber(-1);
  AValue->WriteTo(*FAddingStream);
  AValue->SetObjectNumber(FObject.back().first);
  // Returns the zero-based index of the object, which the cross-reference entry stores.
  return FObjectCount++;
}

// Puts the number and offset pairs in front of the packed objects. First is the length of that
// header: the pairs "5 0 7 32 " take 9 bytes, so the first object starts at byte 9.
void TPdfObjectStream::InternalWriteTo(TPdfWrite& W)
{
  FAttributes->AddItem("N", FObjectCount);
  std::string pairs;
  for (const auto& p : FObject) pairs += std::to_string(p.first) + ' ' + std::to_string(p.second) + ' ';
  FAttributes->AddItem("First", int32_t(pairs.size()));
  GetWriter().Add(pairs).Add(FAddingStream->ToPDFString());
  TPdfStream::InternalWriteTo(W);
}

// ---- TPdfWrite ------------------------------------------------------------

TPdfWrite::TPdfWrite(TPdfDocument* ADoc, TStream* ADestStream)
    : FDestStream(ADestStream),
      FDestStreamPosition(ADestStream ? ADestStream->GetPosition() : 0),
      FCodePage(ADoc ? ADoc->GetCodePage() : 1252),
      FDoc(ADoc)
{
}

TPdfWrite::~TPdfWrite() = default;

// Makes room for ACount bytes so that the caller can store into FTmp directly. Buffer() comes
// first because Release may have freed the memory. ACount must not exceed kBufferSize.
void TPdfWrite::Reserve(size_t ACount)
{
  Buffer();
  if (FB + ACount > kBufferSize) Save();
}

void TPdfWrite::AddRaw(const char* AData, size_t ACount)
{
  if (ACount == 0) return;
  if (FB + ACount <= kBufferSize) {
    std::memcpy(Buffer() + FB, AData, ACount);
    FB += ACount;
    return;
  }
  // What is already buffered has to reach the stream first, or the bytes would be out of order.
  Save();
  if (ACount <= kBufferSize) {
    std::memcpy(Buffer(), AData, ACount);
    FB = ACount;
    return;
  }
  // A byte string that does not fit goes straight to the stream.
  FDestStream->WriteBuffer(AData, int64_t(ACount));
  FDestStreamPosition += int64_t(ACount);
}

TPdfWrite& TPdfWrite::Add(char c)
{
  if (FB >= kBufferSize) Save();
  Buffer()[FB++] = c;
  return *this;
}

TPdfWrite& TPdfWrite::Add(int32_t Value)
{
  return Add(int64_t(Value));
}

TPdfWrite& TPdfWrite::Add(int64_t Value)
{
  // Enough for the longest int64_t, 19 digits and a sign.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  AddRaw(buf, size_t(r.ptr - buf));
  return *this;
}

TPdfWrite& TPdfWrite::AddWithSpace(int32_t Value)
{
  return Add(int64_t(Value)).Add(' ');
}

TPdfWrite& TPdfWrite::AddWithSpace(int64_t Value)
{
  return Add(Value).Add(' ');
}

// Pads with zeros on the left and ends with a space: 1234 with 10 digits gives "0000001234 ".
// Negative values count as 0, and a number with more digits is not cut.
TPdfWrite& TPdfWrite::AddPadded(int64_t Value, int ADigitCount)
{
  if (Value < 0) Value = 0;
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  const size_t n = size_t(r.ptr - buf);
  for (size_t i = n; i < size_t(ADigitCount); ++i) Add('0');
  AddRaw(buf, n);
  return Add(' ');
}

TPdfWrite& TPdfWrite::Add(double Value)
{
  char buf[400];
  AddRaw(buf, FormatReal2(Value, buf, sizeof buf));
  return *this;
}

TPdfWrite& TPdfWrite::AddWithSpace(double Value)
{
  // Sizes below 0.01 become 0 instead of being rounded: 0.009 gives "0", where Add would give
  // "0.01". The negated comparison also catches NaN.
  if (!(std::fabs(Value) >= 0.01)) return Add("0 ");
  return Add(Value).Add(' ');
}

TPdfWrite& TPdfWrite::AddWithSpace(double Value, int ADecimals)
{
  if (ADecimals < 0) ADecimals = 0;
  if (ADecimals > 20) ADecimals = 20;
  // Room for the largest double with 20 decimals: 309 digits, a sign, the point and the decimals.
  // Trailing zeros are kept in this form.
  char buf[420];
  AddRaw(buf, FormatFixed(Value, ADecimals, buf, sizeof buf));
  return Add(' ');
}

TPdfWrite& TPdfWrite::Add(std::string_view Text)
{
  AddRaw(Text.data(), Text.size());
  return *this;
}

TPdfWrite& TPdfWrite::AddHex(std::string_view Bin)
{
  for (char c : Bin) {
    Reserve(2);
    FTmp[FB++] = kHexDigits[uint8_t(c) >> 4];
    FTmp[FB++] = kHexDigits[uint8_t(c) & 15];
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddHex4(uint32_t AWordValue)
{
  Reserve(4);
  // Highest digit first and only the low 16 bits: 0x20AC gives "20AC".
  for (int shift = 12; shift >= 0; shift -= 4) FTmp[FB++] = kHexDigits[(AWordValue >> shift) & 15];
  return *this;
}

TPdfWrite& TPdfWrite::AddToUnicodeHex(std::string_view Text)
{
  const std::u16string u = CodePageToUnicode(Text, int(FCodePage));
  return AddUnicodeHex(u.data(), u.size());
}

TPdfWrite& TPdfWrite::AddUnicodeHex(const char16_t* PW, size_t WideCharCount)
{
  // Each UTF-16 unit gives four digits, so a surrogate pair comes out as two groups, as UTF-16BE
  // requires.
  for (size_t i = 0; PW && i < WideCharCount; ++i) AddHex4(PW[i]);
  return *this;
}

TPdfWrite& TPdfWrite::AddUnicodeHexText(const char16_t* PW, size_t WideCharCount)
{
  TPdfEncryption* enc = FDoc ? FDoc->GetEncryption() : nullptr;
  // FEFF is the mark by which a reader recognises the string as UTF-16BE.
  if (!enc) return Add("<FEFF").AddUnicodeHex(PW, WideCharCount).Add('>');
  // Encrypted as one string, the byte-order mark included.
  std::string bytes;
  bytes.reserve(2 + 2 * WideCharCount);
  bytes.push_back(char(0xFE));
  bytes.push_back(char(0xFF));
  for (size_t i = 0; i < WideCharCount; ++i) {
    bytes.push_back(char(PW[i] >> 8));
    bytes.push_back(char(PW[i] & 0xFF));
  }
  enc->EncodeBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<uint8_t*>(bytes.data()),
                    bytes.size());
  return Add('<').AddHex(bytes).Add('>');
}

// Encryption comes before escaping, because encrypted bytes can themselves be parentheses or
// backslashes. Escaping first would have the escapes encrypted and leave such bytes bare.
TPdfWrite& TPdfWrite::AddEscapeContent(std::string_view Text)
{
  TPdfEncryption* enc = FDoc ? FDoc->GetEncryption() : nullptr;
  if (!enc || Text.empty()) return AddEscape(Text);
  std::string bytes(Text);
  enc->EncodeBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<uint8_t*>(bytes.data()),
                    bytes.size());
  return AddEscape(bytes);
}

TPdfWrite& TPdfWrite::AddEscape(std::string_view Text)
{
  for (char c : Text) {
    // The longest form, the zero byte as "\000", takes four bytes.
    Reserve(4);
    switch (uint8_t(c)) {
      case 0:
        // All three octal digits are written, so that a digit following in the text is not read as
        // part of the code.
        FTmp[FB++] = '\\';
        FTmp[FB++] = '0';
        FTmp[FB++] = '0';
        FTmp[FB++] = '0';
        break;
      case 8: FTmp[FB++] = '\\'; FTmp[FB++] = 'b'; break;
      case 9: FTmp[FB++] = '\\'; FTmp[FB++] = 't'; break;
      case 10: FTmp[FB++] = '\\'; FTmp[FB++] = 'n'; break;
      case 12: FTmp[FB++] = '\\'; FTmp[FB++] = 'f'; break;
      // A bare carriage return inside a literal string would be read back as a line feed.
      case 13: FTmp[FB++] = '\\'; FTmp[FB++] = 'r'; break;
      case '(':
      case ')':
      case '\\':
        FTmp[FB++] = '\\';
        FTmp[FB++] = c;
        break;
      default: FTmp[FB++] = c;
    }
  }
  return *this;
}

// Escapes text for showing and reports each character to the font as used. It ends at the first
// zero byte and escapes only the parentheses and the backslash.
TPdfWrite& TPdfWrite::AddEscapeText(std::string_view Text, TPdfFont* AFont)
{
  for (char c : Text) {
    const uint8_t b = uint8_t(c);
    if (b == 0) break;
    Reserve(2);
    if (b == 160) {
      // The no-break space is shown as a space (whose width the font lists).
      if (AFont) AFont->AddUsedWinAnsiChar(32);
      FTmp[FB++] = ' ';
      continue;
    }
    if (AFont) AFont->AddUsedWinAnsiChar(b);
    if (c == '(' || c == ')' || c == '\\') FTmp[FB++] = '\\';
    FTmp[FB++] = c;
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddEscapeName(std::string_view Text)
{
  for (char c : Text) {
    const uint8_t b = uint8_t(c);
    // Ends the name at a zero byte, which a PDF name cannot contain. It also keeps strchr below
    // from matching its own terminating zero.
    if (b == 0) break;
    Reserve(3);
    // White space and the delimiters end a name: they are written as #xx.
    const bool escape = b <= 32 || b >= 127 || std::strchr("#%()/<>[]{}", c) != nullptr;
    // For example "A B" is written as "A#20B".
    if (escape) {
      FTmp[FB++] = '#';
      FTmp[FB++] = kHexDigits[b >> 4];
      FTmp[FB++] = kHexDigits[b & 15];
    } else {
      FTmp[FB++] = c;
    }
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddColorStr(TPdfColor Color)
{
  uint32_t c = uint32_t(Color);
  // A negative colour stands for a system colour with its index in the low byte; an index beyond
  // the table gives black.
  if (Color < 0) {
    const uint32_t index = uint32_t(Color) & 0xFF;
    // The table holds 0x00RRGGBB; the colour here is 0x00BBGGRR.
    const uint32_t rgb = index < 31 ? kSystemColors[index] : 0;
    // Red and blue change places: index 2 holds D1B499, so c becomes 99B4D1 and the output is
    // "0.82 0.71 0.6 ".
    c = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  }
  // Writes the three components from 0 to 1, red first, without an operator; the caller adds the
  // one for fill or stroke.
  return AddWithSpace(double(c & 0xFF) / 255.0)
      .AddWithSpace(double((c >> 8) & 0xFF) / 255.0)
      .AddWithSpace(double((c >> 16) & 0xFF) / 255.0);
}

// The source pixels are stored blue, green, red, and PDF wants red first. APInc is the distance
// between pixels, so with 4 the fourth byte of each is skipped.
TPdfWrite& TPdfWrite::AddRGB(const uint8_t* P, int32_t APInc, int32_t ACount)
{
  for (int32_t i = 0; P && i < ACount; ++i, P += APInc) {
    Reserve(3);
    FTmp[FB++] = char(P[2]);
    FTmp[FB++] = char(P[1]);
    FTmp[FB++] = char(P[0]);
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddIso8601(TDateTime ADateTime)
{
  int y, mo, d, h, mi, s, ms;
  DecodeDate(ADateTime, y, mo, d);
  DecodeTime(ADateTime, h, mi, s, ms);
  char buf[40];
  // Milliseconds are dropped and no time zone is written.
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  AddRaw(buf, n > 0 ? size_t(n) : 0);
  return *this;
}

TPdfWrite& TPdfWrite::AddIntegerBin(int64_t AValue, int ABytesize)
{
  // Highest byte first, as cross-reference streams require: 1000 in two bytes is 03 E8. Higher
  // bytes that do not fit are lost, so the caller must choose the width to suit.
  for (int i = ABytesize - 1; i >= 0; --i) Add(char((uint64_t(AValue) >> (8 * i)) & 0xFF));
  return *this;
}

TPdfWrite& TPdfWrite::Save()
{
  if (FB > 0) {
    FDestStream->WriteBuffer(FTmp.get(), int64_t(FB));
    // Counts what has reached the stream; bytes still in the buffer are not included.
    FDestStreamPosition += int64_t(FB);
    FB = 0;
  }
  return *this;
}

void TPdfWrite::Release()
{
  // Flushing has to come before the buffer is freed, or its bytes would be lost.
  Save();
  FTmp.reset();
}

std::string TPdfWrite::ToPDFString()
{
  // Without this the result would lack whatever is still buffered.
  Save();
  if (auto* m = dynamic_cast<TMemoryStream*>(FDestStream)) return m->AsString();
  const int64_t pos = FDestStream->GetPosition();
  FDestStream->SetPosition(0);
  std::string all = FDestStream->ReadRemaining();
  // Reading moved the position, and later writes must go on where they left off.
  FDestStream->SetPosition(pos);
  return all;
}

// ---- TPdfDictionaryWrapper ----------------------------------------------------

void TPdfDictionaryWrapper::SetData(TPdfDictionary* AValue)
{
  FData = AValue;
  // Null is accepted and leaves nothing to mark. A dictionary held before keeps its mark.
  if (FData) FData->SetSaveAtTheEnd(true);
}
