// String lists with the run-time library's rules.
//
//  - Each line has a text and an object pointer (or an integer tag in the
//    same slot). The list frees the objects only when OwnsObjects is set, on
//    Delete, Clear and destruction; replacing an object with SetObjects or
//    SetTag never frees the old one (set nil to take it out of an owning
//    list); tags are never freed. Assign and AddStrings share the objects:
//    at most one of the two lists may own them.
//  - Comparisons ignore case by default (CaseSensitive false), like the
//    original; case-insensitive means Unicode simple case folding.
//  - A sorted list keeps its order on Add and answers Find by binary search;
//    Duplicates decides what Add does with an equal text (dupAccept: adds
//    after the equal ones, dupIgnore: returns the existing index and stores
//    nothing, dupError: raises EStringListError "String list does not allow
//    duplicates"). Insert, Move and SetStrings raise EStringListError
//    "Operation not allowed on sorted list" on a sorted list; Sort and
//    CustomSort are stable.
//  - Text ends every line with CR LF; setting it splits at CR LF, CR or LF
//    (a final line break adds no empty line).
//  - CommaText / DelimitedText: items are separated by Delimiter; an item is
//    quoted with QuoteChar when it holds a blank (unless StrictDelimiter), the
//    delimiter, the quote or a control character, doubling inner quotes.
//    Reading splits at Delimiter and (unless StrictDelimiter) at blanks and
//    control characters, honouring quotes. A list of one empty item is
//    written as two quotes and a delimiter at the very end adds an empty
//    item, so reading what was written always gives the same items.
//  - Names/Values: lines of the form name=value (NameValueSeparator).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Types.h"

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TPersistent {
 public:
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  ~TStringList() override;

  int32_t Count() const { return int32_t(FItems.size()); }

  // Changes between BeginUpdate and the matching EndUpdate raise OnChange
  // once, at the end.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  // Index checked: EStringListError "List index out of bounds (%d)".
  const std::u16string& GetStrings(int32_t AIndex) const;
  void SetStrings(int32_t AIndex, const std::u16string& S);
  const std::u16string& operator[](int32_t AIndex) const { return GetStrings(AIndex); }
  TObject* GetObjects(int32_t AIndex) const;
  void SetObjects(int32_t AIndex, TObject* AObject);
  // An integer kept in the object slot (never freed as an object).
  intptr_t GetTag(int32_t AIndex) const;
  void SetTag(int32_t AIndex, intptr_t ATag);

  virtual int32_t Add(const std::u16string& S);
  int32_t AddObject(const std::u16string& S, TObject* AObject);
  int32_t AddTag(const std::u16string& S, intptr_t ATag);
  void Insert(int32_t AIndex, const std::u16string& S);
  void InsertObject(int32_t AIndex, const std::u16string& S, TObject* AObject);
  void AddStrings(const TStringList& AStrings);
  void Delete(int32_t AIndex);
  virtual void Clear();
  void Exchange(int32_t A, int32_t B);
  void Move(int32_t AFrom, int32_t ATo);
  void Assign(const TPersistent* ASource) override;

  // First index of S (binary search when sorted), -1 when absent.
  virtual int32_t IndexOf(const std::u16string& S) const;
  int32_t IndexOfObject(const TObject* AObject) const;
  // Sorted lists: True when found, AIndex = its index or the insert point.
  bool Find(const std::u16string& S, int32_t& AIndex) const;
  void Sort();
  // ACompare returns <0, 0, >0; stable.
  void CustomSort(int (*ACompare)(const TStringList& AList, int32_t A, int32_t B));

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool AValue);
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool AValue);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates AValue) { FDuplicates = AValue; }
  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }

  std::u16string GetText() const;
  void SetText(std::u16string_view AText);
  char16_t GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t C) { FDelimiter = C; }
  char16_t GetQuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t C) { FQuoteChar = C; }
  bool GetStrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool AValue) { FStrictDelimiter = AValue; }
  char16_t GetNameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t C) { FNameValueSeparator = C; }
  // CommaText always uses ',' and '"'.
  std::u16string GetCommaText() const;
  void SetCommaText(std::u16string_view AText);
  std::u16string GetDelimitedText() const;
  void SetDelimitedText(std::u16string_view AText);

  std::u16string GetNames(int32_t AIndex) const;
  std::u16string GetValueFromIndex(int32_t AIndex) const;
  std::u16string GetValues(const std::u16string& AName) const;
  // Setting an empty value deletes the line.
  void SetValues(const std::u16string& AName, const std::u16string& AValue);
  virtual int32_t IndexOfName(const std::u16string& AName) const;

  // Files and streams are UTF-8 (a UTF-8 or UTF-16 byte-order mark is
  // honoured when reading); lines are written with CR LF.
  void LoadFromStream(TStream& AStream);
  // The same, but text without a byte-order mark is read in ANoBomCodePage
  // (e.g. CP_ACP); EConvertError for a code page that is not supported.
  void LoadFromStream(TStream& AStream, int ANoBomCodePage);
  void SaveToStream(TStream& AStream) const;
  void LoadFromFile(const std::u16string& AFileName);
  void SaveToFile(const std::u16string& AFileName) const;

  // Called after every change.
  TNotifyEvent OnChange;

 protected:
  struct TItem {
    std::u16string Text;
    TObject* Object = nullptr;
    bool IsTag = false;
    intptr_t Tag = 0;  // the slot's value when IsTag
  };
  // What the last change did, for subclasses that keep an index.
  enum TChangeKind { ckTexts, ckAppend, ckObjects, ckNone };
  // Compare two texts under the list's case rule.
  int CompareStrings(const std::u16string& A, const std::u16string& B) const;
  // A key equal for exactly the texts CompareStrings finds equal.
  std::u16string HashKey(std::u16string_view S) const;
  void FreeObject(TItem& AItem);
  // Raises OnChange (unless inside BeginUpdate/EndUpdate); FChangeKind says
  // what changed.
  virtual void Changed();
  void DoChanged(TChangeKind AKind);
  void InsertItem(int32_t AIndex, const std::u16string& S, TObject* AObject, bool AIsTag,
                  intptr_t ATag = 0);
  int32_t AddItem(const std::u16string& S, TObject* AObject, bool AIsTag, intptr_t ATag);
  void CheckIndex(int32_t AIndex) const;
  void CheckNotSorted() const;
  void SortItems(const std::function<int(int32_t, int32_t)>& ACompare);
  std::u16string DelimitedTextWith(char16_t ADelimiter, char16_t AQuote) const;
  void SetDelimitedTextWith(std::u16string_view AText, char16_t ADelimiter, char16_t AQuote);

  std::vector<TItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  bool FStrictDelimiter = false;
  TDuplicates FDuplicates = dupIgnore;
  char16_t FDelimiter = u',';
  char16_t FQuoteChar = u'"';
  char16_t FNameValueSeparator = u'=';
  int32_t FUpdateCount = 0;
  TChangeKind FChangeKind = ckNone;
};

// A string list whose IndexOf and IndexOfName use a hash index under the
// list's case rule (built on demand, extended by appends, dropped on other
// changes), for large lookup tables.
class THashedStringList : public TStringList {
 public:
  using TStringList::TStringList;
  int32_t IndexOf(const std::u16string& S) const override;
  int32_t IndexOfName(const std::u16string& AName) const override;

 protected:
  void Changed() override;

 private:
  void BuildIndex() const;
  void IndexItem(int32_t AIndex) const;

  mutable std::unordered_multimap<std::u16string, int32_t> FIndex;
  mutable std::unordered_multimap<std::u16string, int32_t> FNameIndex;
  mutable bool FIndexValid = false;
  mutable char16_t FIndexSeparator = u'=';  // the separator FNameIndex was built with
};
