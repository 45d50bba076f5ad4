// Runtime of the schema classes: the base every generated class derives
// from, the part object they report to, verbatim element storage, the base
// of the generated lists, the reader that feeds tokenizer events into a tree
// of schema objects, and the shared enumeration-identifier table.
//
// Names are matched exactly (by local name): a byte sum may select the
// candidates, but a different name never matches. Reading never recurses:
// the reader keeps an explicit stack and stops descending at the element
// depth cap, so trees built from a document are at most that deep, which
// bounds the recursion of CheckAssigned, Write and destruction.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/QELException.h"
#include "Platform/Sets.h"
#include "Platform/Types.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXML.h"
#include "QEL/xml/xpgQELPXMLUtils.h"

namespace xpgQELCommon {

enum TXpgAssigned : uint8_t { xaElements, xaAttributes, xaContent, xaRead };
using TXpgAssigneds = TSet<TXpgAssigned, 8>;

class TXPGBase;

// Turns an object into its relationship id (the part object answers it).
using TXPSRidEvent = std::function<std::u16string(TObject* AObject)>;

// Base of a part object: the owner of every schema object of one part.
class TXPGDocBase : public TObject {
 public:
  TXPGDocBase() = default;
  // The relationship id FRIdEvent gives for AObject; empty without event.
  std::u16string GetRId(TObject* AObject) const;

  // The part's reporter (not owned: created and freed by the part object).
  TXpgPErrors* FErrors = nullptr;
  TXPSRidEvent FRIdEvent;
};

// Base of every schema class.
//
// Storage: objects created while a schema reader loads (see
// TXPGArenaScope) are carved out of large blocks shared by that load
// instead of one heap block each; all other objects come from the heap.
// Either way an object is freed with delete as usual (unique_ptr,
// TObjectList) and its destructor runs then; the blocks of a load go back
// to the heap when the last object carved out of them is freed, on any
// thread, whether or not the part object still exists.
class TXPGBase : public TObject {
 public:
  explicit TXPGBase(TXPGDocBase* AOwner = nullptr) : FOwner(AOwner) {}
  TXPGBase(const TXPGBase&) = delete;
  TXPGBase& operator=(const TXPGBase&) = delete;

  static void* operator new(size_t ASize);
  static void operator delete(void* APtr) noexcept;

  // Recomputes FAssigneds of this object and everything below it; returns
  // how much there is to write (0: nothing). Base: 1.
  virtual int32_t CheckAssigned() { return 1; }
  // The object that receives the element the reader has just started (a
  // child of this one), or this object itself; nullptr from a group that
  // does not know the name. Base: this object.
  virtual TXPGBase* HandleElement(TXpgReadXML& AReader);
  // Takes the attributes of the tag this object was returned for.
  virtual void AssignAttributes(TXpgXMLAttributeList& AAttributes) { (void)AAttributes; }
  // Called before every start tag that reaches this object (and while it
  // is the current object of a whole-part reader); base: nothing.
  virtual void BeforeTag(TXpgReadXML& AReader) { (void)AReader; }
  // Called when the reader comes back to this object at an end tag.
  virtual void AfterTag() {}

  // Anything to write (after CheckAssigned) / created or revisited by the
  // reader.
  bool Assigned() const { return !FAssigneds.Empty(); }
  bool Available() const { return FAssigneds.Contains(xaRead); }

  TXPGDocBase* FOwner = nullptr;
  int32_t FElementCount = 0;
  int32_t FAttributeCount = 0;
  TXpgAssigneds FAssigneds;
};

// The member of a generated class that holds one of its element groups.
// The group is part of the holder (no allocation of its own) and is there
// from construction on; the member reads like the std::unique_ptr it
// stands for: get, ->, * and a test, and assigning a new group (or reset)
// puts that object in place of the built-in one.
template <typename T>
class TXPGGroupField {
 public:
  explicit TXPGGroupField(TXPGDocBase* AOwner) : FGroup(AOwner) {}
  ~TXPGGroupField() { FreeReplacement(); }
  TXPGGroupField(const TXPGGroupField&) = delete;
  TXPGGroupField& operator=(const TXPGGroupField&) = delete;

  T* get() const { return FCurrent; }
  T* operator->() const { return FCurrent; }
  T& operator*() const { return *FCurrent; }
  explicit operator bool() const { return FCurrent != nullptr; }
  TXPGGroupField& operator=(std::unique_ptr<T> AGroup) {
    reset(AGroup.release());
    return *this;
  }
  void reset(T* AGroup = nullptr) {
    FreeReplacement();
    FCurrent = AGroup;
  }

 private:
  void FreeReplacement() {
    if (FCurrent != &FGroup) delete FCurrent;
  }
  T FGroup;
  T* FCurrent = &FGroup;
};

// The member of a class that holds an element group most of its holders
// never use (the run-level markup beside the runs of a paragraph, the
// content of a run that holds only text): a pointer until the group is
// first needed, so a holder without it pays 8 bytes, not the group's size.
// get and a test tell whether the group is there (get: nullptr while it is
// not): code that reads a tree asks them. -> and * create the group
// (empty, with the holder's owner) when it is missing, so code that fills
// a tree reaches into it as into an embedded group; they are not there for
// a const holder. Assigning a group (or reset) puts that object in place
// of the current one.
template <typename T>
class TXPGLazyGroup {
 public:
  explicit TXPGLazyGroup(TXPGDocBase* AOwner) : FBits(Absent(AOwner)) {}
  ~TXPGLazyGroup() { delete get(); }
  TXPGLazyGroup(const TXPGLazyGroup&) = delete;
  TXPGLazyGroup& operator=(const TXPGLazyGroup&) = delete;

  T* get() const { return (FBits & kAbsent) != 0 ? nullptr : reinterpret_cast<T*>(FBits); }
  explicit operator bool() const { return (FBits & kAbsent) == 0; }
  // The group, created when missing.
  T* Create() {
    if ((FBits & kAbsent) != 0) FBits = reinterpret_cast<uintptr_t>(new T(OwnerOf(FBits)));
    return reinterpret_cast<T*>(FBits);
  }
  T* operator->() { return Create(); }
  T& operator*() { return *Create(); }
  TXPGLazyGroup& operator=(std::unique_ptr<T> AGroup) {
    reset(AGroup.release());
    return *this;
  }
  void reset(T* AGroup = nullptr) {
    TXPGDocBase* owner = (FBits & kAbsent) != 0 ? OwnerOf(FBits) : get()->FOwner;
    delete get();
    FBits = AGroup ? reinterpret_cast<uintptr_t>(AGroup) : Absent(owner);
  }

 private:
  // While the group is missing the member keeps the owner to create it
  // with, marked in the lowest bit (free in both pointers: they are
  // aligned).
  static constexpr uintptr_t kAbsent = 1;
  static_assert(alignof(TXPGDocBase) > 1 && alignof(T) > 1, "the lowest bit of both pointers is free");
  static uintptr_t Absent(TXPGDocBase* AOwner) { return reinterpret_cast<uintptr_t>(AOwner) | kAbsent; }
  static TXPGDocBase* OwnerOf(uintptr_t ABits) { return reinterpret_cast<TXPGDocBase*>(ABits & ~kAbsent); }

  uintptr_t FBits;
};

class TXPGAnyElements;

// An element kept verbatim for writing back: its name as read, the text
// after its start tag, its attributes (namespace declarations included) and
// its child elements, each kept the same way.
class TXPGAnyElement : public TXPGBase {
 public:
  TXPGAnyElement(const std::u16string& AElementName, const std::u16string& AContent);
  ~TXPGAnyElement() override;

  // Keeps the child as a further verbatim element.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Appends the decoded name and value of every attribute.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // Writes the element itself: attributes, then either an element holding
  // the text, or start tag, children, text, end tag.
  void Write(TXpgWriteXML& AWriter);

  std::u16string FElementName;
  std::u16string FContent;
  TXpgXMLAttributeList FAttributes;
  std::unique_ptr<TXPGAnyElements> FChildren;  // nullptr until a child is kept
};

// Owning list of verbatim elements.
class TXPGAnyElements : public TObjectList<TXPGAnyElement> {
 public:
  TXPGAnyElements() = default;
  TXPGAnyElement* Items(int32_t AIndex) const { return GetItems(AIndex); }
  // Creates an element with that name and content, appends and returns it.
  TXPGAnyElement* Add(const std::u16string& AElementName, const std::u16string& AContent);
  // The number of kept elements (each one is written).
  int32_t CheckAssigned() const { return Count(); }
  // Writes every element, in order.
  void Write(TXpgWriteXML& AWriter);
};

// Base of the generated lists: owns its items.
class TXPGBaseObjectList : public TObjectList<TXPGBase> {
 public:
  explicit TXPGBaseObjectList(TXPGDocBase* AOwner) : FOwner(AOwner) {}
  TXPGBase* Items(int32_t AIndex) const { return GetItems(AIndex); }

  TXPGDocBase* FOwner = nullptr;  // given to every item a derived list creates
  bool FAssigned = false;         // set by a derived list's CheckAssigned
};

// While one lives, schema objects created on its thread share the blocks
// of one load (see TXPGBase). Scopes nest: an inner scope on a thread that
// has one already adds to the outer scope's blocks. The blocks stay until
// the scope has ended and every object carved out of them is freed, so
// memory of objects freed early in a load is taken back only then (it is
// at most what the load created, linear in the input).
class TXPGArenaScope {
 public:
  TXPGArenaScope();
  ~TXPGArenaScope();
  TXPGArenaScope(const TXPGArenaScope&) = delete;
  TXPGArenaScope& operator=(const TXPGArenaScope&) = delete;

 private:
  void* FArena = nullptr;  // the arena this scope opened; nil when nested
};

// Feeds the tokenizer's start and end tags into a tree of schema objects:
// at a start tag the current object's HandleElement gives the object for
// the new element, which then receives the tag's attributes; at the end tag
// the previous current object comes back.
//
// The reader never calls into a missing object: when HandleElement gives
// nullptr, the element and everything inside it is skipped. Elements deeper
// than the depth cap (GetMaxDepth of the tokenizer, the limit XmlDepth by
// default) are reported through the error reporter and skipped.
class TXPGReader : public TXpgReadXML {
 public:
  // ARoot receives the document element; neither is owned.
  TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot);
  ~TXPGReader() override;

  // Tokenizes inside a TXPGArenaScope: the objects the load creates share
  // its blocks.
  int64_t LoadFromStream(TStream& AStream) override;

  void BeginTag() override;
  void EndTag() override;

  TXPGBase* FCurrent = nullptr;
  std::vector<TXPGBase*> FStack;  // the objects to return to (not owned)
  TXpgPErrors* FErrors = nullptr;

 protected:
  // Hook for readers that route mc:AlternateContent: called at a start tag
  // whose local name is "AlternateContent" with the object current before
  // it; returns the object that takes the element instead of ACurrent
  // (owned by the reader). Base: ACurrent.
  virtual TXPGBase* BeginAlternateContent(TXPGBase* ACurrent) { return ACurrent; }
  // Called at every end tag with the reader's stack height before popping.
  virtual void EndElement(size_t ADepth) { (void)ADepth; }
  // Reports an element the reader skips beyond the depth cap.
  void ReportTooDeep();

 private:
  int32_t FSkipDepth = 0;  // > 0 while skipping elements beyond the cap
};

// ---- Enumeration identifiers ----------------------------------------------

// Identifier -> ordinal table ("stscvAccent1" -> 4): entries kept in
// registration order, looked up without regard to (ASCII) case. Adding an
// identifier that is already there keeps the first.
class TXPGEnumTable {
 public:
  void Add(std::u16string_view AName, int32_t AOrdinal);
  int32_t Count() const { return int32_t(FNames.size()); }
  // Position of the identifier, -1 when missing.
  int32_t IndexOf(std::u16string_view AName) const;
  const std::u16string& Names(int32_t AIndex) const { return FNames.at(size_t(AIndex)); }
  int32_t Ordinals(int32_t AIndex) const { return FOrdinals.at(size_t(AIndex)); }
  bool Find(std::u16string_view AName, int32_t& AOrdinal) const;

 private:
  std::vector<std::u16string> FNames;
  std::vector<int32_t> FOrdinals;
  std::unordered_map<std::u16string, int32_t> FIndex;  // lower-cased name -> position
};

// The shared table, created and filled with its 33 identifiers on first use
// (so it exists before any schema class reads); other units add theirs.
TXPGEnumTable& G_XPG_Enums();

// Ordinal of the identifier in G_XPG_Enums; 0 when missing (never raises).
int32_t StrToEnum(std::u16string_view AIdentifier);
// The same with ADefault when missing.
int32_t StrToEnumDef(std::u16string_view AIdentifier, int32_t ADefault);
// True and AResult := the ordinal only when the identifier is registered,
// the ordinal indexes ATexts and ATexts[ordinal] equals AXmlText exactly
// (the case-sensitive check the table lookup lacks); AResult untouched
// otherwise.
bool TryStrToEnum(std::u16string_view AIdentifier, std::u16string_view AXmlText,
                  std::span<const std::u16string_view> ATexts, int32_t& AResult);

// ---- Helpers of the generated code ------------------------------------------

// Not-set value of hexadecimal attributes (0xFFFFFFF0).
inline constexpr int32_t XPGHexNotSet = -16;
// Not-set value of decimal integer attributes.
inline constexpr int32_t XPGIntNotSet = 0x7FFFFFF0;

// What the reader marks an object it hands out with.
inline constexpr TXpgAssigneds XPGAssignedRead{xaRead};

// True when the local name of the reader's current tag is AName, an ASCII
// name (as CmpTag gives for it): the generated dispatch asks this for
// every element it reads, so it compares the bytes as read in place.
template <size_t N>
[[gnu::always_inline]] inline bool XPGTagIs(const TXpgReadXML& AReader, const char (&AName)[N]) {
  static_assert(N > 1, "a name");
  return AReader.FTag.Length() == N - 1 && std::memcmp(AReader.FTag.pStart, AName, N - 1) == 0;
}
// The byte sum of the current tag's local name (NameHashA(u"")), summed
// in place.
[[gnu::always_inline]] inline int32_t XPGTagSum(const TXpgReadXML& AReader) {
  uint32_t sum = 0;
  for (const char* p = AReader.FTag.pStart; p < AReader.FTag.pEnd; ++p) sum += uint8_t(*p);
  return int32_t(sum);
}

// The part of a name after its first ":" (the whole name without one).
// Asked for every attribute read.
[[gnu::always_inline]] inline std::u16string_view XPGLocalName(std::u16string_view AName) {
  for (size_t i = 0; i < AName.size(); ++i)
    if (AName[i] == u':') return AName.substr(i + 1);
  return AName;
}
// True for namespace declarations ("xmlns", "xmlns:p"), which no schema
// class takes as an attribute. Asked for every attribute read: nearly every
// name is settled by its first character.
[[gnu::always_inline]] inline bool XPGIsNamespaceDecl(std::u16string_view AName) {
  if (AName.size() < 5 || AName[0] != u'x') return false;
  return AName[1] == u'm' && AName[2] == u'l' && AName[3] == u'n' && AName[4] == u's' &&
         (AName.size() == 5 || AName[5] == u':');
}
// True when AName is AKnown (a literal): one length check and a compare
// the compiler unrolls, for the attribute names the classes take.
template <size_t N>
[[gnu::always_inline]] inline bool XPGNameIs(std::u16string_view AName, const char16_t (&AKnown)[N]) {
  return AName.size() == N - 1 && std::memcmp(AName.data(), AKnown, (N - 1) * sizeof(char16_t)) == 0;
}
// Sum of the (UTF-8) bytes of a name, as TXpgReadXML::NameHashA(u"") gives.
// Asked for every attribute read: an ASCII name (nearly every one) is
// summed inline.
int32_t XPGNameSumSlow(std::u16string_view AName);
[[gnu::always_inline]] inline int32_t XPGNameSum(std::u16string_view AName) {
  uint32_t sum = 0;
  for (const char16_t c : AName) {
    if (c >= 0x80) return XPGNameSumSlow(AName);
    sum += c;
  }
  return int32_t(sum);
}
// "$" + text read as hexadecimal; 0 when it does not parse.
int32_t XPGReadHex(std::u16string_view AText);
// Booleans of the schema: "true"/"1"/"t" 1, "false"/"0"/"f" 0 (any case),
// any other text ADefault.
uint8_t XPGReadBool3(std::u16string_view AText, uint8_t ADefault);
double XPGDoubleNotSet();
// Position of AText among ATexts without regard to (ASCII) case; -1.
int32_t XPGFindEnumText(const std::u16string_view* ATexts, int32_t ACount,
                        std::u16string_view AText);
// Raises EConvertError "Can not find enum \"<APrefix><AText>\"".
[[noreturn]] void XPGEnumNotFound(std::u16string_view APrefix, std::u16string_view AText);
// Report through AOwner's reporter ("Row 0: Unknown Element \"x\"" and
// "Row 0: Unknown Attribute \"x\""); nothing when there is none.
void XPGReportUnknownElement(TXPGDocBase* AOwner, const std::u16string& AQName);
void XPGReportUnknownAttribute(TXPGDocBase* AOwner, const std::u16string& AName);
// Where an element goes that a class has reported as unknown: the sink
// takes the element's attributes and every element inside it and keeps
// nothing, so nothing of an unknown element reaches the class that holds
// it. One per thread, owned by the library.
TXPGBase* XPGSkippingSink();

// Writes a child element under AName: its attributes, then start tag,
// content and end tag when it has content (xaElements), else one empty
// element. AName: a TXpgName (the schema's names, "rPr") or a
// std::u16string_view.
template <typename T, typename TName>
void XPGWriteChildNamed(TXpgWriteXML& AWriter, T& AChild, TName AName) {
  AChild.WriteAttributes(AWriter);
  if (AChild.FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(AName);
    AChild.Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(AName);
  }
}
template <typename T>
void XPGWriteChild(TXpgWriteXML& AWriter, T& AChild, std::u16string_view AName) {
  XPGWriteChildNamed(AWriter, AChild, AName);
}
template <typename T>
void XPGWriteChild(TXpgWriteXML& AWriter, T& AChild, TXpgName AName) {
  XPGWriteChildNamed(AWriter, AChild, AName);
}

}  // namespace xpgQELCommon
