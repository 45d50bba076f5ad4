/*
 * Typed lists of values that XML keeps as text, either packed into one delimited string or written
 * as one element per value. TItemXpgList does the splitting and joining, and each list class
 * supplies PieceOf and TryPiece to turn a single value into text and back. Setting the delimited
 * text replaces the old content, and a piece that does not parse goes to DoError, while the
 * integer lists throw EConvertError for a single bad value. Enumerations are stored as a tag and a
 * position in a shared name table, and strings are held in a string list instead of the template.
 */
#include "QEL/xml/xpgQELPLists.h"

#include "Platform/Lists.h"
#include "Platform/QELException.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXML.h"

namespace {

[[noreturn]] void NotAnInteger(const std::u16string& S) {
  throw EConvertError(u"'" + S + u"' is not a valid integer value");
}

std::u16string EscapeAttr(const std::u16string& S) {
  std::u16string r;
  r.reserve(S.size());
  for (char16_t c : S) {
    // Each source character is replaced once, so the "&" of a new entity is not escaped again. Tab
    // and line ends become character references because an XML parser turns the literal characters
    // into blanks inside an attribute value.
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'"': r += u"&quot;"; break;
      case u'\t': r += u"&#9;"; break;
      case u'\n': r += u"&#10;"; break;
      case u'\r': r += u"&#13;"; break;
      default: r += c;
    }
  }
  return r;
}

}  // namespace

// ---- TBaseXpgList ------------------------------------------------------------------

void TBaseXpgList::Write(TXpgWriteXML& AWriter, const std::u16string& AName) const {
  const std::u16string t = GetDelimitedText();
  // One element holds the whole list; when the delimited text is empty no element is written.
  if (!t.empty()) AWriter.SimpleTextTag(AName, t);
}

void TBaseXpgList::WriteElements(TXpgWriteXML& AWriter, const std::u16string& AName) const {
  // One element per value, in list order, in contrast to Write.
  for (int32_t i = 0; i < Count(); ++i) AWriter.SimpleTextTag(AName, GetAsString(i));
}

// ---- TItemXpgList ------------------------------------------------------------------

template <typename T>
size_t TItemXpgList<T>::CheckIndex(int32_t Index) const {
  // Negative values are refused before the cast, where -1 would turn into a huge position.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return size_t(Index);
}

template <typename T>
std::u16string TItemXpgList<T>::GetDelimitedText() const {
  std::u16string r;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) r += u' ';
    r += PieceOf(FItems[i]);
  }
  return r;
}

template <typename T>
void TItemXpgList<T>::SetDelimitedText(const std::u16string& Value) {
  Clear();
  // Without this return the loop would take the empty text as one empty piece and hand it to
  // TryPiece.
  if (Value.empty()) return;
  size_t i = 0;
  while (true) {
    // With a blank as delimiter, "1 2 3" is cut at 0, 2 and 4, and the last piece runs to the end.
    // Two delimiters in a row, or one at the end, give an empty piece that is parsed like the
    // others.
    size_t j = Value.find(FDelimiter, i);
    const bool last = j == std::u16string::npos;
    if (last) j = Value.size();
    T v{};
    // A piece that fails is not stored; the pieces before it stay in the list.
    if (TryPiece(Value.substr(i, j - i), v)) FItems.push_back(v);
    else DoError();
    if (last) break;
    i = j + 1;
  }
}

// The template bodies are in this source file, so each item type has to be instantiated here. A
// list with a new item type needs its own line or it will not link.
template class TItemXpgList<int32_t>;
template class TItemXpgList<uint32_t>;
template class TItemXpgList<long double>;
template class TItemXpgList<bool>;
template class TItemXpgList<double>;
template class TItemXpgList<TXpgEnumData>;

// ---- Integers ------------------------------------------------------------------------

int32_t TIntegerXpgList::Add(const std::u16string& Value) {
  int32_t v;
  // The text is parsed before the list is touched, so a bad value throws and leaves the list as it
  // was.
  if (!XmlTryStrToInt(Value, v)) NotAnInteger(Value);
  return Add(v);
}

std::u16string TIntegerXpgList::GetAsString(int32_t Index) const { return XmlIntToStr(GetItems(Index)); }

void TIntegerXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  int32_t v;
  // Text that is no integer throws before Index is looked at.
  if (!XmlTryStrToInt(Value, v)) NotAnInteger(Value);
  SetItems(Index, v);
}

std::u16string TIntegerXpgList::PieceOf(const int32_t& AValue) const { return XmlIntToStr(AValue); }

bool TIntegerXpgList::TryPiece(const std::u16string& APiece, int32_t& AValue) const {
  // Reports failure through the result and does not throw, which leaves the reaction to
  // SetDelimitedText.
  return XmlTryStrToInt(APiece, AValue);
}

int32_t TLongwordXpgList::Add(const std::u16string& Value) {
  // The unsigned type makes room for values an int32_t cannot hold, such as 4294967295.
  uint32_t v;
  if (!XmlTryStrToInt(Value, v)) NotAnInteger(Value);
  return Add(v);
}

std::u16string TLongwordXpgList::GetAsString(int32_t Index) const { return XmlIntToStr(GetItems(Index)); }

void TLongwordXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  uint32_t v;
  if (!XmlTryStrToInt(Value, v)) NotAnInteger(Value);
  SetItems(Index, v);
}

std::u16string TLongwordXpgList::PieceOf(const uint32_t& AValue) const { return XmlIntToStr(AValue); }

bool TLongwordXpgList::TryPiece(const std::u16string& APiece, uint32_t& AValue) const {
  return XmlTryStrToInt(APiece, AValue);
}

// ---- Floats --------------------------------------------------------------------------

int32_t TFloatXpgList::Add(const std::u16string& Value) { return Add((long double)XmlStrToFloat(Value)); }

// Items are held as long double but written through double, so digits beyond the precision of
// double do not reach the text.
std::u16string TFloatXpgList::GetAsString(int32_t Index) const { return XmlFloatToStr(double(GetItems(Index))); }

void TFloatXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  SetItems(Index, (long double)XmlStrToFloat(Value));
}

std::u16string TFloatXpgList::PieceOf(const long double& AValue) const { return XmlFloatToStr(double(AValue)); }

bool TFloatXpgList::TryPiece(const std::u16string& APiece, long double& AValue) const {
  return XmlTryStrToFloat(APiece, AValue);
}

// ---- Booleans ------------------------------------------------------------------------

int32_t TBooleanXpgList::Add(const std::u16string& Value) { return Add(XmlStrToBool(Value)); }

// Written as the words, not as 1 and 0; PieceOf does the same for the delimited text.
std::u16string TBooleanXpgList::GetAsString(int32_t Index) const { return GetItems(Index) ? u"true" : u"false"; }

void TBooleanXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  SetItems(Index, XmlStrToBool(Value));
}

std::u16string TBooleanXpgList::PieceOf(const bool& AValue) const { return AValue ? u"true" : u"false"; }

bool TBooleanXpgList::TryPiece(const std::u16string& APiece, bool& AValue) const {
  return XmlTryStrToBool(APiece, AValue);
}

// ---- Date-times ----------------------------------------------------------------------

int32_t TTDateTimeXpgList::Add(const std::u16string& Value) { return Add(XmlStrToDateTime(Value)); }

std::u16string TTDateTimeXpgList::GetAsString(int32_t Index) const { return XmlDateTimeToStr(GetItems(Index)); }

void TTDateTimeXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  SetItems(Index, XmlStrToDateTime(Value));
}

std::u16string TTDateTimeXpgList::PieceOf(const TDateTime& AValue) const { return XmlDateTimeToStr(AValue); }

bool TTDateTimeXpgList::TryPiece(const std::u16string& APiece, TDateTime& AValue) const {
  return XmlTryStrToDateTime(APiece, AValue);
}

// ---- Enumerations --------------------------------------------------------------------

TEnumXpgList::TEnumXpgList(const TStringList* AEnums, std::u16string APrefix)
    : FEnums(AEnums), FPrefix(std::move(APrefix)) {}

// Looks up a full identifier, prefix included. On success Enum gets the tag stored with the name
// and Index its position, which is what later leads back to the text. Without a table, or with an
// unknown name, it returns false and leaves AValue unchanged.
bool TEnumXpgList::Lookup(const std::u16string& AIdentifier, TXpgEnumData& AValue) const {
  if (!FEnums) return false;
  const int32_t i = FEnums->IndexOf(AIdentifier);
  if (i < 0) return false;
  AValue.Enum = int32_t(FEnums->GetTag(i));
  AValue.Index = i;
  return true;
}

void TEnumXpgList::Add(const std::u16string& AValue) {
  TXpgEnumData d;
  // AValue must carry the prefix here; pieces of a delimited text come without it and go through
  // TryPiece.
  if (Lookup(AValue, d)) FItems.push_back(d);
  else DoError();
}

void TEnumXpgList::Add(int32_t AValue) {
  (void)AValue;
  throw QELException(u"Not implemented");
}

std::u16string TEnumXpgList::GetAsString(int32_t Index) const {
  const TXpgEnumData d = GetItems(Index);
  // Returns the identifier with its prefix, unlike PieceOf, or an empty string when there is no
  // table.
  return FEnums ? FEnums->GetStrings(d.Index) : std::u16string();
}

void TEnumXpgList::SetAsString(int32_t Index, const std::u16string& Value) {
  // Checked first, so a bad index is reported ahead of a bad name.
  CheckIndex(Index);
  TXpgEnumData d;
  if (Lookup(Value, d)) SetItems(Index, d);
  else DoError();
}

std::u16string TEnumXpgList::PieceOf(const TXpgEnumData& AValue) const {
  if (!FEnums) return {};
  const std::u16string& id = FEnums->GetStrings(AValue.Index);
  // Cuts off as many characters as the prefix has: "abx" with the prefix "ab" gives "x". The
  // length test is needed because substr throws when the start lies past the end.
  return id.size() >= FPrefix.size() ? id.substr(FPrefix.size()) : std::u16string();
}

bool TEnumXpgList::TryPiece(const std::u16string& APiece, TXpgEnumData& AValue) const {
  // The reverse of PieceOf: the piece "x" with the prefix "ab" is looked up as "abx".
  return Lookup(FPrefix + APiece, AValue);
}

// ---- Strings -------------------------------------------------------------------------

TStringXpgList::TStringXpgList() {
  FItems.SetDelimiter(FDelimiter);
  // With the strict setting blanks inside an item do not split it; the delimiter alone does.
  FItems.SetStrictDelimiter(true);
}

int32_t TStringXpgList::Add(const std::u16string& AValue) { return FItems.Add(AValue); }

int32_t TStringXpgList::AddNameValue(const std::u16string& AName, const std::u16string& AValue) {
  // Stores a finished attribute with a blank after it, so items can be joined directly: the name a
  // and the value 1<2 give a="1&lt;2" and a blank. The name is not escaped.
  return FItems.Add(AName + u"=\"" + EscapeAttr(AValue) + u"\" ");
}

std::u16string TStringXpgList::Text() const {
  std::u16string r;
  for (int32_t i = 0; i < FItems.Count(); ++i) {
    r += FItems[i];
    // Every item gets a line end, the last one too, so two items give two line ends.
    r += u"\r\n";
  }
  return r;
}

void TStringXpgList::SetDelimiter(char16_t Value) {
  // The delimiter is kept here and in FItems, which does the real splitting and joining, so both
  // have to be set together.
  FDelimiter = Value;
  FItems.SetDelimiter(Value);
}

std::u16string TStringXpgList::GetDelimitedText() const { return FItems.GetDelimitedText(); }

void TStringXpgList::SetDelimitedText(const std::u16string& Value) { FItems.SetDelimitedText(Value); }
