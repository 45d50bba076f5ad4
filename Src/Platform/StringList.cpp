/*
 * Keeps an ordered list of UTF-16 texts, each with an object pointer or an integer tag, and
 * converts it to and from line text, delimited text and name/value lines. Additions run through
 * AddItem, which asks Find for the place in a sorted list, and then InsertItem. Changes to the
 * items end in DoChanged, which records the kind of change for Changed; OnChange is called from
 * there unless an update is open. Loading decodes the bytes first and then replaces the content
 * through SetText. The hashed variant builds its indexes at the first lookup and uses the change
 * kind to extend, keep or drop them.
 */
#include "Platform/StringList.h"

#include "Platform/CodePage.h"
#include "Platform/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

// Unicode simple case folding of one code point.
char32_t FoldCase(char32_t C)
{
  // ASCII is folded here without the ICU call.
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  // A lone surrogate is not a character and has no folding, so it passes unchanged.
  if (C >= 0xD800 && C <= 0xDFFF) return C;
  return char32_t(u_foldCase(UChar32(C), U_FOLD_CASE_DEFAULT));
}

// Compares the case-folded code points of A and B.
int CompareFolded(std::u16string_view A, std::u16string_view B)
{
  // i and j move separately because equal folded characters may take different numbers of UTF-16
  // units.
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const char32_t a = FoldCase(NextCodePoint(A, i));
    const char32_t b = FoldCase(NextCodePoint(B, j));
    if (a != b) return a < b ? -1 : 1;
  }
  // One text is a prefix of the other here, and the longer one sorts after: "Ab" against "abc"
  // gives -1.
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

// Appends C as UTF-16. Above U+FFFF it becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
// whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
void AppendCodePoint(std::u16string& S, char32_t C)
{
  if (C >= 0x10000) {
    C -= 0x10000;
    S += char16_t(0xD800 + (C >> 10));
    S += char16_t(0xDC00 + (C & 0x3FF));
  } else {
    S += char16_t(C);
  }
}

// The bytes of a text file: UTF-8 or UTF-16 after a byte-order mark;
// without one, ANoBomCodePage (0: UTF-8).
std::u16string DecodeTextBytes(std::string_view ABytes, int ANoBomCodePage = 0)
{
  auto byte = [&](size_t i) { return uint8_t(ABytes[i]); };
  // The byte-order marks are tested before the code page, so a marked file ignores ANoBomCodePage.
  // The mark itself is not part of the text.
  if (ABytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
    return U16(ABytes.substr(3));
  if (ABytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) ||
                             (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool le = byte(0) == 0xFF;
    std::u16string out;
    // The extra unit leaves room for the replacement character of an odd last byte.
    out.reserve((ABytes.size() - 2) / 2 + 1);
    size_t i = 2;
    // Units are put together byte by byte, so the result doesn't depend on the byte order of the
    // machine: FF FE 41 00 and FE FF 00 41 both give "A".
    for (; i + 1 < ABytes.size(); i += 2)
      out += le ? char16_t(byte(i) | (byte(i + 1) << 8)) : char16_t((byte(i) << 8) | byte(i + 1));
    if (i < ABytes.size()) out += u'\uFFFD';  // a stray last byte
    return out;
  }
  if (ANoBomCodePage != 0 && ANoBomCodePage != CP_UTF8) return CodePageToUnicode(ABytes, ANoBomCodePage);
  return U16(ABytes);
}

[[noreturn]] void RaiseIndexError(int32_t AIndex)
{
  throw EStringListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

// EndUpdate on every way out of a bulk change. While an exception is on
// its way out, an OnChange handler that throws as well is not heard.
class TUpdateGuard {
 public:
  // Remembers how many exceptions are in flight now. The destructor compares against this count
  // rather than against zero, so a guard made while another exception is already unwinding still
  // tells its own normal exit from a failure.
  explicit TUpdateGuard(TStringList& AList)
      : FList(AList), FExceptions(std::uncaught_exceptions())
  {
    FList.BeginUpdate();
  }
  // Destructors are noexcept by default; without noexcept(false) an exception from an OnChange
  // handler would end the program instead of reaching the caller.
  ~TUpdateGuard() noexcept(false)
  {
    if (std::uncaught_exceptions() == FExceptions) {
      FList.EndUpdate();
      return;
    }
    // A second exception leaving a destructor during unwinding would call std::terminate, so it is
    // swallowed and the first one goes on.
    try {
      FList.EndUpdate();
    } catch (...) {
    }
  }
  // A copy would call EndUpdate a second time for one BeginUpdate.
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

 private:
  TStringList& FList;
  int FExceptions;
};

}  // namespace

// ---- TStringList ---------------------------------------------------------------

TStringList::~TStringList()
{
  for (auto& item : FItems) FreeObject(item);
}

// Closes one BeginUpdate; calls nest, and only the outermost one notifies, whether or not anything
// changed. A call without an open update is ignored. The kind is ckNone because each change inside
// the update has already passed its own kind to Changed.
void TStringList::EndUpdate()
{
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) DoChanged(ckNone);
}

// Gives exactly -1, 0 or 1. The two rules also order differently: the case-sensitive one compares
// UTF-16 units, so U+1F600 (D83D...) comes before U+FF5E, while the folded one compares code
// points and puts it after.
int TStringList::CompareStrings(const std::u16string& A, const std::u16string& B) const
{
  if (FCaseSensitive) {
    const int c = A.compare(B);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return CompareFolded(A, B);
}

// Makes the key under which the hashed list files S. It must fold exactly as CompareFolded does,
// so that texts equal for CompareStrings get equal keys; change both together.
std::u16string TStringList::HashKey(std::u16string_view S) const
{
  if (FCaseSensitive) return std::u16string(S);
  std::u16string key;
  key.reserve(S.size());
  for (size_t i = 0; i < S.size();) AppendCodePoint(key, FoldCase(NextCodePoint(S, i)));
  return key;
}

// Detaches the object from the item before deleting it, and deletes only when the list owns its
// objects. Tag items hold no object.
void TStringList::FreeObject(TItem& AItem)
{
  TObject* obj = AItem.Object;
  AItem.Object = nullptr;
  if (FOwnsObjects && !AItem.IsTag) delete obj;
}

void TStringList::Changed()
{
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

// FChangeKind is valid only while Changed runs, which is how an override learns what happened. It
// is called for every change, even inside an update; only the OnChange call in the base is held
// back.
void TStringList::DoChanged(TChangeKind AKind)
{
  FChangeKind = AKind;
  Changed();
  FChangeKind = ckNone;
}

void TStringList::CheckIndex(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) RaiseIndexError(AIndex);
}

void TStringList::CheckNotSorted() const
{
  if (FSorted) throw EStringListError(u"Operation not allowed on sorted list");
}

const std::u16string& TStringList::GetStrings(int32_t AIndex) const
{
  CheckIndex(AIndex);
  return FItems[size_t(AIndex)].Text;
}

// Refused on a sorted list, since a new text could break the order that Find's binary search
// relies on.
void TStringList::SetStrings(int32_t AIndex, const std::u16string& S)
{
  CheckNotSorted();
  CheckIndex(AIndex);
  FItems[size_t(AIndex)].Text = S;
  DoChanged(ckTexts);
}

// Answers null for a tag item, so a number is not taken for a pointer.
TObject* TStringList::GetObjects(int32_t AIndex) const
{
  CheckIndex(AIndex);
  const TItem& item = FItems[size_t(AIndex)];
  return item.IsTag ? nullptr : item.Object;
}

// Turns a tag item into an object item. The text stays, so the change is reported as ckObjects and
// a hash index remains usable.
void TStringList::SetObjects(int32_t AIndex, TObject* AObject)
{
  CheckIndex(AIndex);
  TItem& item = FItems[size_t(AIndex)];
  item.Object = AObject;
  item.IsTag = false;
  item.Tag = 0;
  DoChanged(ckObjects);
}

// For an item without a tag the object's address is returned as the number, 0 when there is no
// object.
intptr_t TStringList::GetTag(int32_t AIndex) const
{
  CheckIndex(AIndex);
  const TItem& item = FItems[size_t(AIndex)];
  return item.IsTag ? item.Tag : reinterpret_cast<intptr_t>(item.Object);
}

void TStringList::SetTag(int32_t AIndex, intptr_t ATag)
{
  CheckIndex(AIndex);
  TItem& item = FItems[size_t(AIndex)];
  item.Object = nullptr;
  item.IsTag = true;
  item.Tag = ATag;
  DoChanged(ckObjects);
}

// The one place where single new items enter the list. AIndex must already be checked to lie in
// 0..Count(), and in a sorted list it must be the place Find gave.
void TStringList::InsertItem(int32_t AIndex, const std::u16string& S, TObject* AObject,
                             bool AIsTag, intptr_t ATag)
{
  TItem item;
  item.Text = S;
  item.IsTag = AIsTag;
  if (AIsTag)
    item.Tag = ATag;
  else
    item.Object = AObject;
  FItems.insert(FItems.begin() + AIndex, std::move(item));
  // Count() already includes the new item: inserting at 3 into three items gives a count of 4, so
  // 3 is the last index and the change is an append. Anything earlier shifts the positions of
  // later items.
  DoChanged(AIndex == Count() - 1 ? ckAppend : ckTexts);
}

int32_t TStringList::AddItem(const std::u16string& S, TObject* AObject, bool AIsTag, intptr_t ATag)
{
  // An unsorted list appends, and FDuplicates plays no part there.
  int32_t idx = Count();
  if (FSorted) {
    if (Find(S, idx)) {
      switch (FDuplicates) {
        // The index of the existing item is returned; the new object or tag is not stored.
        case dupIgnore: return idx;
        case dupError: throw EStringListError(u"String list does not allow duplicates");
        case dupAccept:
          // After the equal ones: equal texts keep the order they came in.
          while (idx < Count() && CompareStrings(FItems[size_t(idx)].Text, S) == 0) ++idx;
          break;
      }
    }
  }
  // Find gave the first equal item, so with dupAccept adding "b" to a, b, b, c starts at 1, steps
  // to 3 and lands before "c".
  InsertItem(idx, S, AObject, AIsTag, ATag);
  return idx;
}

int32_t TStringList::Add(const std::u16string& S)
{
  return AddItem(S, nullptr, false, 0);
}

int32_t TStringList::AddObject(const std::u16string& S, TObject* AObject)
{
  return AddItem(S, AObject, false, 0);
}

int32_t TStringList::AddTag(const std::u16string& S, intptr_t ATag)
{
  return AddItem(S, nullptr, true, ATag);
}

void TStringList::Insert(int32_t AIndex, const std::u16string& S)
{
  InsertObject(AIndex, S, nullptr);
}

// AIndex may equal Count(), which appends. A sorted list refuses, because there the text alone
// decides the place.
void TStringList::InsertObject(int32_t AIndex, const std::u16string& S, TObject* AObject)
{
  CheckNotSorted();
  if (AIndex < 0 || AIndex > Count()) RaiseIndexError(AIndex);
  InsertItem(AIndex, S, AObject, false);
}

void TStringList::AddStrings(const TStringList& AStrings)
{
  // A copy first: the source may be this list.
  const std::vector<TItem> items = AStrings.FItems;
  // One guard around the loop makes a single OnChange out of many additions. Each text still
  // follows this list's own sorting and duplicate rules.
  TUpdateGuard guard(*this);
  for (const auto& item : items) AddItem(item.Text, item.Object, item.IsTag, item.Tag);
}

void TStringList::Delete(int32_t AIndex)
{
  CheckIndex(AIndex);
  TItem item = std::move(FItems[size_t(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
  // Freed after it left the list, so its destructor sees a consistent list.
  FreeObject(item);
  DoChanged(ckTexts);
}

// The items are swapped out first, so object destructors that look at the list find it empty. An
// already empty list sends no notification.
void TStringList::Clear()
{
  if (FItems.empty()) return;
  std::vector<TItem> items;
  items.swap(FItems);
  for (auto& item : items) FreeObject(item);
  DoChanged(ckTexts);
}

void TStringList::Exchange(int32_t A, int32_t B)
{
  CheckIndex(A);
  CheckIndex(B);
  std::swap(FItems[size_t(A)], FItems[size_t(B)]);
  DoChanged(ckTexts);
}

// ATo is the final index of the item, counted after its removal: moving 0 to 2 in a, b, c, d gives
// b, c, a, d.
void TStringList::Move(int32_t AFrom, int32_t ATo)
{
  CheckNotSorted();
  CheckIndex(AFrom);
  CheckIndex(ATo);
  if (AFrom == ATo) return;
  TItem item = std::move(FItems[size_t(AFrom)]);
  FItems.erase(FItems.begin() + AFrom);
  FItems.insert(FItems.begin() + ATo, std::move(item));
  DoChanged(ckTexts);
}

void TStringList::Assign(const TPersistent* ASource)
{
  const auto* src = dynamic_cast<const TStringList*>(ASource);
  // Sources of other classes are left to the base class.
  if (!src) {
    TPersistent::Assign(ASource);
    return;
  }
  // Without this test, assigning a list to itself would clear the very items to be copied.
  if (src == this) return;
  TUpdateGuard guard(*this);
  Clear();
  FCaseSensitive = src->FCaseSensitive;
  FDuplicates = src->FDuplicates;
  FSorted = src->FSorted;
  FDelimiter = src->FDelimiter;
  FQuoteChar = src->FQuoteChar;
  FStrictDelimiter = src->FStrictDelimiter;
  FNameValueSeparator = src->FNameValueSeparator;
  // Copied whole rather than added one by one: the items already stand in the order that the
  // settings copied above demand. The ownership flag is not among those settings.
  FItems = src->FItems;
  DoChanged(ckTexts);
}

int32_t TStringList::IndexOf(const std::u16string& S) const
{
  int32_t idx;
  return Find(S, idx) ? idx : -1;
}

int32_t TStringList::IndexOfObject(const TObject* AObject) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i].IsTag && FItems[i].Object == AObject) return int32_t(i);
  return -1;
}

// Answers whether S is present and sets AIndex in either case. On a miss it is Count() in an
// unsorted list and the insertion place in a sorted one.
bool TStringList::Find(const std::u16string& S, int32_t& AIndex) const
{
  if (!FSorted) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (CompareStrings(FItems[i].Text, S) == 0) {
        AIndex = int32_t(i);
        return true;
      }
    AIndex = Count();
    return false;
  }
  // Lower bound: the first equal text, or where S would go.
  int32_t lo = 0, hi = Count();
  // Everything before lo is less than S, everything from hi on is not. For "d" in a, c, e: mid 1
  // ("c") moves lo to 2, mid 2 ("e") moves hi to 2, so the answer is 2, not found.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (CompareStrings(FItems[size_t(mid)].Text, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  AIndex = lo;
  return lo < Count() && CompareStrings(FItems[size_t(lo)].Text, S) == 0;
}

// Only positions are sorted at first; ACompare gets indexes into the list, which must stay unmoved
// until the last comparison. A negative result means that the first index belongs before the
// second.
void TStringList::SortItems(const std::function<int(int32_t, int32_t)>& ACompare)
{
  const size_t n = FItems.size();
  if (n < 2) return;
  // Stable bottom-up merge sort of positions. Written out rather than
  // std::stable_sort so that a comparator that is not a strict order (a
  // caller's CustomSort function) gives some order, never a stray access.
  std::vector<int32_t> a(n), b(n);
  for (size_t i = 0; i < n; ++i) a[i] = int32_t(i);
  // Each pass merges neighbouring runs of width items from a into b, and min cuts the last run
  // short: five items take widths 1, 2 and 4, the last merging 0..3 with 4. The right run wins
  // only when strictly less, which keeps equal items in their order.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) b[k++] = ACompare(a[j], a[i]) < 0 ? a[j++] : a[i++];
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    a.swap(b);
  }
  if (FItems.size() != n) return;  // the comparator changed the list: leave it
  // Items move only now, so a comparator that throws leaves the list in its former order.
  std::vector<TItem> sorted;
  sorted.reserve(n);
  for (size_t i = 0; i < n; ++i) sorted.push_back(std::move(FItems[size_t(a[i])]));
  FItems.swap(sorted);
}

// Does nothing on a list kept sorted, since its order already holds.
void TStringList::Sort()
{
  if (FSorted) return;
  SortItems([this](int32_t A, int32_t B) { return CompareStrings(FItems[size_t(A)].Text, FItems[size_t(B)].Text); });
  DoChanged(ckTexts);
}

// Orders the list once by the caller's rule. A sorted list ignores the call, because another order
// would mislead the binary search in Find.
void TStringList::CustomSort(int (*ACompare)(const TStringList& AList, int32_t A, int32_t B))
{
  if (FSorted || !ACompare) return;
  SortItems([this, ACompare](int32_t A, int32_t B) { return ACompare(*this, A, B); });
  DoChanged(ckTexts);
}

void TStringList::SetSorted(bool AValue)
{
  if (AValue == FSorted) return;
  // Must come before the flag is set, as Sort returns at once when FSorted is true. Switching
  // sorting off keeps the present order.
  if (AValue) Sort();
  FSorted = AValue;
}

void TStringList::SetCaseSensitive(bool AValue)
{
  if (AValue == FCaseSensitive) return;
  FCaseSensitive = AValue;
  // The order depends on the case rule, so a sorted list is ordered anew. SortItems is called
  // directly because Sort would skip a sorted list.
  if (FSorted) {
    SortItems([this](int32_t A, int32_t B) { return CompareStrings(FItems[size_t(A)].Text, FItems[size_t(B)].Text); });
  }
  // Also when nothing moved: hashed lookups depend on the case rule.
  DoChanged(ckTexts);
}

// Every item, the last one included, is followed by a line break. SetText doesn't turn that final
// break into an extra empty item.
std::u16string TStringList::GetText() const
{
  size_t len = 0;
  for (const auto& item : FItems) len += item.Text.size() + 2;
  std::u16string out;
  out.reserve(len);
  for (const auto& item : FItems) {
    out += item.Text;
    out += sLineBreak;
  }
  return out;
}

// Splits at CR, LF or CR LF: "a\r\n\nb" gives "a", an empty item and "b". The lines go through
// Add, so a sorted list orders them and applies its duplicate rule.
void TStringList::SetText(std::u16string_view AText)
{
  TUpdateGuard guard(*this);
  Clear();
  size_t i = 0;
  while (i < AText.size()) {
    const size_t start = i;
    while (i < AText.size() && AText[i] != u'\r' && AText[i] != u'\n') ++i;
    Add(std::u16string(AText.substr(start, i - start)));
    if (i < AText.size() && AText[i] == u'\r') ++i;
    if (i < AText.size() && AText[i] == u'\n') ++i;
  }
}

std::u16string TStringList::DelimitedTextWith(char16_t ADelimiter, char16_t AQuote) const
{
  // A single empty item is written as two quotes; an empty result would read back as no items.
  if (FItems.size() == 1 && FItems[0].Text.empty()) return std::u16string{AQuote, AQuote};
  std::u16string out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) out += ADelimiter;
    const std::u16string& s = FItems[i].Text;
    // An item is quoted when it would not read back whole as plain text. A space matters only
    // without FStrictDelimiter, where the reader splits at blanks too.
    const bool quote = std::any_of(s.begin(), s.end(), [&](char16_t c) {
      return c == AQuote || c == ADelimiter || c < u' ' || (c == u' ' && !FStrictDelimiter);
    });
    if (!quote) {
      out += s;
      continue;
    }
    out += AQuote;
    for (char16_t c : s) {
      // A quote inside is doubled: with commas and double quotes, a"b is written as "a""b".
      if (c == AQuote) out += AQuote;
      out += c;
    }
    out += AQuote;
  }
  return out;
}

void TStringList::SetDelimitedTextWith(std::u16string_view AText, char16_t ADelimiter,
                                       char16_t AQuote)
{
  TUpdateGuard guard(*this);
  Clear();
  const size_t n = AText.size();
  size_t p = 0;
  // Without FStrictDelimiter, characters up to the space separate items. The delimiter itself is
  // exempt, so a tab used as delimiter is not skipped as a blank.
  auto skipBlanks = [&]() {
    if (!FStrictDelimiter)
      while (p < n && AText[p] <= u' ' && AText[p] != ADelimiter) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::u16string s;
    if (AText[p] == AQuote) {
      // Quoted: doubled quotes stand for one; an unclosed quote runs to the end.
      ++p;
      while (p < n) {
        if (AText[p] == AQuote) {
          if (p + 1 < n && AText[p + 1] == AQuote) {
            s += AQuote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += AText[p++];
      }
    } else {
      // A plain item may be empty, as between the commas of "a,,b". Without FStrictDelimiter it
      // also ends at a blank, so "a b" gives two items.
      const size_t start = p;
      while (p < n && AText[p] != ADelimiter && (FStrictDelimiter || AText[p] > u' ')) ++p;
      s.assign(AText.substr(start, p - start));
    }
    Add(s);
    skipBlanks();
    if (p < n && AText[p] == ADelimiter) {
      ++p;
      if (p == n) Add(std::u16string());  // "a," is "a" and an empty item
      skipBlanks();
    }
  }
}

std::u16string TStringList::GetCommaText() const
{
  return DelimitedTextWith(u',', u'"');
}

// Delimiter and quote are fixed here, but FStrictDelimiter still decides whether blanks separate
// items.
void TStringList::SetCommaText(std::u16string_view AText)
{
  SetDelimitedTextWith(AText, u',', u'"');
}

std::u16string TStringList::GetDelimitedText() const
{
  return DelimitedTextWith(FDelimiter, FQuoteChar);
}

void TStringList::SetDelimitedText(std::u16string_view AText)
{
  SetDelimitedTextWith(AText, FDelimiter, FQuoteChar);
}

// The name ends at the first separator, so with "=" the line "a=b=c" has the name "a" and the
// value "b=c". A line without separator has neither.
std::u16string TStringList::GetNames(int32_t AIndex) const
{
  const std::u16string& s = GetStrings(AIndex);
  const size_t p = s.find(FNameValueSeparator);
  return p == std::u16string::npos ? std::u16string() : s.substr(0, p);
}

std::u16string TStringList::GetValueFromIndex(int32_t AIndex) const
{
  const std::u16string& s = GetStrings(AIndex);
  const size_t p = s.find(FNameValueSeparator);
  return p == std::u16string::npos ? std::u16string() : s.substr(p + 1);
}

std::u16string TStringList::GetValues(const std::u16string& AName) const
{
  const int32_t i = IndexOfName(AName);
  return i < 0 ? std::u16string() : GetValueFromIndex(i);
}

void TStringList::SetValues(const std::u16string& AName, const std::u16string& AValue)
{
  const int32_t i = IndexOfName(AName);
  // An empty value removes the line, together with its object if the list owns it.
  if (AValue.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::u16string line = AName + FNameValueSeparator + AValue;
  if (i < 0) {
    Add(line);
  } else if (!FSorted) {
    SetStrings(i, line);
  } else {
    // A sorted list can't change a text in place: move the line, with its
    // object, to where the new text belongs.
    TItem item = std::move(FItems[size_t(i)]);
    FItems.erase(FItems.begin() + i);
    int32_t at;
    // Searched after the old line is out, so the index fits the shortened list. Delete and Add
    // would not do here: Delete frees an owned object.
    Find(line, at);
    item.Text = line;
    FItems.insert(FItems.begin() + at, std::move(item));
    DoChanged(ckTexts);
  }
}

// Searches line by line under the list's case rule, also in a sorted list. Lines without a
// separator never match, not even an empty name.
int32_t TStringList::IndexOfName(const std::u16string& AName) const
{
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::u16string& s = FItems[i].Text;
    const size_t p = s.find(FNameValueSeparator);
    if (p != std::u16string::npos && CompareStrings(s.substr(0, p), AName) == 0) return int32_t(i);
  }
  return -1;
}

// Reads from the stream's present position. Reading and decoding finish before SetText clears the
// list, so a read error leaves the old content in place; the other loaders work the same way.
void TStringList::LoadFromStream(TStream& AStream)
{
  SetText(DecodeTextBytes(AStream.ReadRemaining()));
}

void TStringList::LoadFromStream(TStream& AStream, int ANoBomCodePage)
{
  SetText(DecodeTextBytes(AStream.ReadRemaining(), ANoBomCodePage));
}

// Writes UTF-8 and adds no byte-order mark; LoadFromStream takes unmarked bytes as UTF-8 by
// default.
void TStringList::SaveToStream(TStream& AStream) const
{
  AStream.WriteString(U8(GetText()));
}

void TStringList::LoadFromFile(const std::u16string& AFileName)
{
  SetText(DecodeTextBytes(ReadFileBytes(AFileName)));
}

void TStringList::SaveToFile(const std::u16string& AFileName) const
{
  WriteFileAtomic(AFileName, [this](TStream& AStream) { SaveToStream(AStream); });
}

// ---- THashedStringList -----------------------------------------------------------

void THashedStringList::IndexItem(int32_t AIndex) const
{
  const std::u16string& s = FItems[size_t(AIndex)].Text;
  // A multimap keeps an entry for every line, duplicates included, so FIndex has as many entries
  // as there are indexed items. Changed relies on that count.
  FIndex.emplace(HashKey(s), AIndex);
  const size_t p = s.find(FNameValueSeparator);
  if (p != std::u16string::npos) FNameIndex.emplace(HashKey(std::u16string_view(s).substr(0, p)), AIndex);
}

// Runs from const lookups and rewrites the index, so threads that share a list need a lock even
// for searching.
void THashedStringList::BuildIndex() const
{
  FIndex.clear();
  FNameIndex.clear();
  FIndex.reserve(FItems.size());
  // Remembers which separator the name keys were cut at, so IndexOfName can tell when it has
  // changed since.
  FIndexSeparator = FNameValueSeparator;
  for (int32_t i = 0; i < Count(); ++i) IndexItem(i);
  FIndexValid = true;
}

namespace {
int32_t FirstOf(const std::unordered_multimap<std::u16string, int32_t>& AIndex,
                const std::u16string& AKey)
{
  int32_t best = -1;
  // Equal keys come in no particular order, so the smallest position is picked to match the first
  // hit of a linear search.
  const auto range = AIndex.equal_range(AKey);
  for (auto it = range.first; it != range.second; ++it)
    if (best < 0 || it->second < best) best = it->second;
  return best;
}
}  // namespace

int32_t THashedStringList::IndexOf(const std::u16string& S) const
{
  if (!FIndexValid) BuildIndex();
  return FirstOf(FIndex, HashKey(S));
}

int32_t THashedStringList::IndexOfName(const std::u16string& AName) const
{
  if (!FIndexValid || FIndexSeparator != FNameValueSeparator) BuildIndex();
  return FirstOf(FNameIndex, HashKey(AName));
}

void THashedStringList::Changed()
{
  // Runs for changes inside an update as well, so the index is never taken as current after a text
  // has changed there.
  switch (FChangeKind) {
    case ckNone:
    case ckObjects:
      break;
    case ckAppend:
      // An append keeps the index: add the new line to it.
      if (FIndexValid && FIndex.size() + 1 == FItems.size())
        IndexItem(Count() - 1);
      else
        FIndexValid = false;
      break;
    case ckTexts:
      // Positions or texts may have shifted anywhere; the next lookup rebuilds the index.
      FIndexValid = false;
      break;
  }
  // Called last, so an OnChange handler that searches the list finds the index already extended or
  // marked for rebuilding.
  TStringList::Changed();
}
