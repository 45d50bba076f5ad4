// The attributes of the start tag the tokenizer has just read, and the one
// decoder of XML character data (entities, character references, CDATA,
// line ends, UTF-8) that the tokenizer and the attribute list share.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// A byte range in the tokenizer's read buffer: [pStart, pEnd), so it is
// empty when pEnd == pStart. Valid while the load that produced it runs.
struct TXpgXMLString {
  char* pStart = nullptr;
  char* pEnd = nullptr;

  size_t Length() const { return size_t(pEnd - pStart); }
  bool Empty() const { return pEnd == pStart; }
  std::string_view View() const { return std::string_view(pStart, Length()); }
};

// One attribute of a start tag: the raw name as written (prefix included)
// and the raw value without its quotes, as ranges; the decoded name and
// value; and the read mark of snatch mode.
struct TXpgXmlAttribute {
  TXpgXMLString Attribute;
  TXpgXMLString Value;
  std::u16string sAttr;
  std::u16string sVal;
  uint32_t Flag = 0;
  // Code units of sAttr before the ":" that ends a prefix ("p:name"); 0
  // when the name has none (a leading ":" is no prefix). Set wherever the
  // list sets sAttr, so the prefix is never searched for twice.
  uint32_t PrefixLength = 0;
  // Bytes of the raw name before its ":" as the XML tokenizer found it (0:
  // none) for the attributes of a start tag; kRawColonUnknown where nobody
  // looked (HTML tags, instructions, records made elsewhere). Never set by
  // the list.
  static constexpr uint32_t kRawColonUnknown = UINT32_MAX;
  uint32_t RawColon = kRawColonUnknown;
};
using TXpgXmlAttributeArray = std::vector<TXpgXmlAttribute>;

// ---- Character data decoding -------------------------------------------------
// Flags of XpgDecodeText.
enum : uint32_t {
  // Decode the five predefined entities by name and numeric character
  // references by value. A code point that is not an XML character (NUL,
  // other C0 controls except TAB/LF/CR, surrogates, U+FFFE/U+FFFF, above
  // U+10FFFF) becomes U+FFFD. An unknown named entity ("&nbsp;") is kept as
  // literal text and counted in TXpgDecodeInfo; an "&" that starts no
  // reference stays as it is.
  xdfEntities = 1,
  // Attribute-value normalisation: CR LF, CR, LF and TAB written literally
  // become one blank each (references like "&#10;" keep their character).
  xdfAttrValue = 2,
  // End-of-line handling of element text: CR LF and a lone CR become LF.
  xdfLineEnds = 4,
  // The range may hold markup between text pieces: comments and processing
  // instructions are skipped, CDATA sections are taken verbatim.
  xdfMarkup = 8,
};

struct TXpgDecodeInfo {
  int32_t UnknownEntities = 0;    // named entities kept as text
  std::string FirstUnknownEntity; // its name, e.g. "nbsp"
};

// Decodes ARaw (UTF-8; invalid or truncated sequences become U+FFFD) into
// AOut (replaced). Never reads outside ARaw. AInfo may be null.
void XpgDecodeText(std::string_view ARaw, uint32_t AFlags, std::u16string& AOut,
                   TXpgDecodeInfo* AInfo = nullptr);
// UTF-8 to UTF-16 alone (U+FFFD for invalid sequences).
void XpgDecodeUtf8(std::string_view ARaw, std::u16string& AOut);

// ---- Attribute list ----------------------------------------------------------
class TXpgXMLAttributeList {
 public:
  TXpgXMLAttributeList() = default;
  TXpgXMLAttributeList(const TXpgXMLAttributeList&) = delete;
  TXpgXMLAttributeList& operator=(const TXpgXMLAttributeList&) = delete;

  // Filling. Add(array) takes the tokenizer's records (their ranges must
  // point into live bytes) and decodes every name and value; the records
  // stay in the caller's array, which must outlive the next Clear/Add.
  void Add(TXpgXmlAttributeArray& AAttributes, int32_t ACount);
  // Appends a record with only the decoded name and value (no raw ranges;
  // its hashes are computed over the UTF-8 form of the name).
  void Add(const std::u16string& AName, const std::u16string& AValue);
  // Appends the decoded name and value of the first ACount records.
  void Assign(const TXpgXmlAttributeArray& AAttributes, int32_t ACount);
  void Assign(const TXpgXMLAttributeList& ASource);
  void Clear();
  // "p:name" becomes "name" (text and raw range); a name whose only ":" is
  // its first character, or without ":", is left alone.
  void ClearNamespace();
  // Keeps the attributes AKeep accepts (given the index in the list and
  // the prefix of the name, empty when it has none), in order, each under
  // its local name ("p:name" becomes "name", text and raw range). The
  // tokenizer's records stay as read (TXpgReadXML::FindAttribute and
  // FAttributes still see the qualified names); the list shows the kept
  // ones under their local names without copying a value (see FView), and
  // a list with nothing to drop or cut stays as it is. Once warm, this
  // costs no allocation.
  // AKeep is called as AKeep(int32_t AIndex, std::u16string_view APrefix)
  // and returns bool; it is called inline (it runs for every attribute of
  // every tag of a WordprocessingML part).
  template <typename TKeep>
  void KeepLocalNames(TKeep&& AKeep) {
    if (FView) Materialize();
    if (FCount == 0) return;  // FCount > 0 below: records set
    if (FAttributes != &FOwn) {
      // The tokenizer's records: the view is built in the same pass that
      // asks AKeep (which sees the names as read, as the view is switched
      // on only at the end), and a list that keeps every record under its
      // own name stays as it is.
      if (FViewEntries.size() < size_t(FCount)) GrowView();
      bool changed = false;
      int32_t k = 0;
      for (int32_t i = 0; i < FCount; ++i) {
        const TXpgXmlAttribute& a = (*FAttributes)[size_t(i)];
        if (!AKeep(i, std::u16string_view(a.sAttr.data(), a.PrefixLength))) {
          changed = true;
          continue;
        }
        TViewEntry& e = FViewEntries[size_t(k)];
        e.Index = i;
        e.Range = a.Attribute;
        if (a.PrefixLength == 0) {
          e.Name = &a.sAttr;
          e.LocalStart = 0;
        } else {
          ViewLocalName(e, a);
          changed = true;
        }
        ++k;
      }
      if (changed) {
        FView = true;
        FCount = k;
        FSorted = false;
      }
      return;
    }
    // Decided on the current names first, then compacted.
    FKeepScratch.resize(size_t(FCount));
    for (int32_t i = 0; i < FCount; ++i) {
      const TXpgXmlAttribute& a = FOwn[size_t(i)];
      FKeepScratch[size_t(i)] = AKeep(i, std::u16string_view(a.sAttr.data(), a.PrefixLength)) ? 1 : 0;
    }
    CompactLocalNames();
  }

  // How decoding of values works for the next Add(array): XML mode
  // (normalised values) or HTML mode (values as written, entities decoded).
  void SetHtmlMode(bool AValue) { FHtmlMode = AValue; }
  // Unknown named entities met by the last Add(array).
  const TXpgDecodeInfo& DecodeInfo() const { return FDecodeInfo; }

  // Indexed access, 0 .. Count-1 in document order (index checked:
  // EListError on a bad index).
  int32_t Count() const { return FCount; }
  // The two every reader of every tag calls, inline.
  const std::u16string& GetAttributes(int32_t Index) const {
    if (uint32_t(Index) >= uint32_t(FCount)) IndexError(Index);
    if (FView) {
      const TViewEntry& e = FViewEntries[size_t(Index)];
      return e.Name ? *e.Name : ViewName(Index);
    }
    return (*FAttributes)[size_t(Index)].sAttr;
  }
  // The text of GetAttributes(Index), valid until the list changes. Costs
  // no copy of a name where GetAttributes makes one (a local name of the
  // tokenizer's records, see FView).
  std::u16string_view NameView(int32_t Index) const {
    if (uint32_t(Index) >= uint32_t(FCount)) IndexError(Index);
    if (FView) {
      const TViewEntry& e = FViewEntries[size_t(Index)];
      const std::u16string& name = (*FAttributes)[size_t(e.Index)].sAttr;
      return std::u16string_view(name.data() + e.LocalStart, name.size() - e.LocalStart);
    }
    return (*FAttributes)[size_t(Index)].sAttr;
  }
  const std::u16string& GetValues(int32_t Index) const {  // not trimmed
    if (uint32_t(Index) >= uint32_t(FCount)) IndexError(Index);
    if (FView) return (*FAttributes)[size_t(FViewEntries[size_t(Index)].Index)].sVal;
    return (*FAttributes)[size_t(Index)].sVal;
  }
  const TXpgXmlAttribute& GetAttribute(int32_t Index) const;
  // Byte sum / multiplicative hash of the name as held (see CalcHash_B).
  // Dispatch on them only together with a check of the name text.
  int32_t GetHashA(int32_t Index) const;
  int32_t GetHashB(int32_t Index) const;
  // True when attribute Index is named exactly AName.
  bool NameIs(int32_t Index, std::u16string_view AName) const;
  // name="value" with the value escaped for XML, so the text can be written
  // back through TXpgWriteXML::SetAttributes unchanged.
  std::u16string AsXmlText2(int32_t AIndex) const;
  // Every attribute as AsXmlText2, separated by one blank.
  std::u16string AsXmlText() const;

  // Lookup by exact (case-sensitive) decoded name. With duplicate names any
  // one of them is found.
  int32_t Find(const std::u16string& AName);  // position in the sorted index or -1
  bool Find(const std::u16string& AName, std::u16string& AValue);  // value trimmed
  std::u16string AsString(const std::u16string& AName);
  std::u16string AsStringDef(const std::u16string& AName, const std::u16string& ADefault);
  // "unbounded" gives 2147483647; not an integer or absent: ADefault.
  int32_t AsIntegerDef(const std::u16string& AName, int32_t ADefault);
  // Lower-cased "true" / "false"; anything else and absence: ADefault.
  bool AsBoolDef(const std::u16string& AName, bool ADefault);
  // Index of the first of AEnums equal to the value; ADefault when none or
  // absent.
  int32_t AsEnumDef(const std::u16string& AName, std::span<const std::u16string_view> AEnums,
                    int32_t ADefault);
  int32_t AsEnumDef(const std::u16string& AName, std::initializer_list<std::u16string_view> AEnums,
                    int32_t ADefault);
  // Adds "name=value" of every attribute whose prefix (part before the first
  // ":", or the whole name) begins with APrefix.
  void CollectPrefixed(const std::u16string& APrefix, TStringList& AList);

  // Snatch mode: finding attributes nobody read. While on, each successful
  // lookup marks its record. EndSnatch lists the unmarked names (and clears
  // every mark, so the records of the next tag start unmarked).
  void BeginSnatch() { FSnatching = true; }
  void EndSnatch(TStringList& BadAttributes);
  // The last value AsEnumDef found no match for while snatching; cleared.
  std::u16string EnumError();

 private:
  [[noreturn]] static void IndexError(int32_t Index);
  // The record of entry Index (a list showing the tokenizer's records
  // under local names takes records of its own first, see FView).
  TXpgXmlAttribute& Rec(int32_t Index) const;
  // The raw name range of entry Index as the list names it.
  const TXpgXMLString& RangeAt(int32_t Index) const;
  // Turns the view into records of the list's own with the same content.
  void Materialize();
  // Makes the list work on its own records (copies of the tokenizer's).
  void OwnRecords();
  int32_t FindRec(const std::u16string& AName);  // index into records or -1
  void Sort();
  // The second half of KeepLocalNames on the list's own records: keeps
  // the records FKeepScratch marks, each under its local name.
  void CompactLocalNames();
  // Makes FViewEntries and FViewNames hold at least FCount entries.
  void GrowView();
  // The local name of view entry Index as a string (made on first ask).
  const std::u16string& ViewName(int32_t Index) const;

  std::vector<TXpgXmlAttribute*> FSortList;
  bool FSorted = false;
  int32_t FCount = 0;
  bool FSnatching = false;
  bool FHtmlMode = false;
  std::u16string FBadEnumValue;
  // Either the tokenizer's array (FExternal) or FOwn.
  TXpgXmlAttributeArray* FAttributes = nullptr;
  TXpgXmlAttributeArray FOwn;
  std::vector<uint8_t> FKeepScratch;  // per record: kept by KeepLocalNames
  // KeepLocalNames over the tokenizer's records copies nothing: entry i of
  // the list is record FViewEntries[i].Index of *FAttributes (its value as
  // decoded) under the name that is the record's from unit LocalStart on
  // (its local part), with the raw name range Range. Name is that name as
  // a string: the record's own, or a copy in FViewNames made when first
  // asked for (nullptr until then). Anything but reading names and values
  // turns the view into records of the list's own first.
  struct TViewEntry {
    int32_t Index = 0;
    uint32_t LocalStart = 0;
    const std::u16string* Name = nullptr;
    TXpgXMLString Range;
  };
  bool FView = false;
  std::vector<TViewEntry> FViewEntries;
  std::vector<std::u16string> FViewNames;  // local names, reused from tag to tag
  // Shows the prefixed record A under its local name: entry E's Range
  // (A's as read) is cut to it, its string is made only when asked for.
  static void ViewLocalName(TViewEntry& E, const TXpgXmlAttribute& A) {
    E.LocalStart = A.PrefixLength + 1;
    E.Name = nullptr;
    // An ASCII name (nearly every one) has as many bytes as units.
    if (E.Range.Length() == A.sAttr.size()) E.Range.pStart += A.PrefixLength + 1;
    else LocalRange(E.Range);
  }
  // The raw range of a local name: after the first ":" unless that starts
  // it.
  static void LocalRange(TXpgXMLString& ARange);
  TXpgDecodeInfo FDecodeInfo;
};
