// Hand-written part of the WordprocessingML unit that its generated classes
// stand on: the runtime as this unit uses it, the language and colour union
// values, the mc:AlternateContent router and the part reader that drops
// namespace prefixes, and the registration of the unit's enumeration
// identifiers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QEL/wordml/xpgQELDOCX_GenEnums.h"
#include "QEL/xml/xpgQELCommon.h"

namespace xpgQELDOCX {

// The runtime as this unit uses it: the list base and the verbatim element
// store are the runtime's own; the reader is the unit's own class, below.
using xpgQELCommon::TXpgAssigned;
using xpgQELCommon::TXpgAssigneds;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaContent;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;
using xpgQELCommon::TXPGAnyElement;
using xpgQELCommon::TXPGAnyElements;
using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::TXPGEnumTable;
using xpgQELCommon::XPGHexNotSet;
using xpgQELCommon::XPGIntNotSet;
using xpgQELCommon::XPGWriteChild;

// ---- Enumeration identifiers ----------------------------------------------

// The shared identifier table (xpgQELCommon::G_XPG_Enums) with this unit's
// 601 identifiers ("st" + type prefix + XML text) added, once per process,
// on the first call (thread-safe; no static-initialisation order involved).
// The part reader calls it, so identifiers are there before any reading.
TXPGEnumTable& DocxEnums();
// Ordinal of the identifier in DocxEnums(), without regard to case; 0 when
// it is not registered (never raises).
int32_t StrToEnum(std::u16string_view AIdentifier);

// The generated classes read an enumeration text through its own type's
// text table (StrTo<Type>: without regard to case, an unknown text gives
// the first value), which equals looking up "st" + prefix + text in the
// table but can never take a value of another type whose identifiers share
// the letters.

// ---- Union values ------------------------------------------------------------

// A colour: nVal 0 the automatic value Val1 ("auto"), 1 the RGB number
// Val2, -1 not set.
struct TST_HexColor {
  int32_t nVal = -1;
  TST_HexColorAuto Val1 = sthcaAuto;
  int32_t Val2 = 0;
};
// A language: nVal 0 the language number Val1, 1 the language tag Val2,
// -1 not set.
struct TST_Lang {
  int32_t nVal = -1;
  int32_t Val1 = 0;
  std::u16string Val2;
};

// "auto" (any case) gives the automatic value; a hexadecimal text the RGB
// number; any other text leaves AValue as it was.
void ReadUnionTST_HexColor(std::u16string_view AText, TST_HexColor& AValue);
// "auto", the number as at least six upper-case hexadecimal digits, or
// empty text when not set.
std::u16string WriteUnionTST_HexColor(const TST_HexColor& AValue);
// A text of exactly four hexadecimal digits is a language number ("0409");
// any other non-empty text a language tag ("de", "de-DE"); an empty text
// leaves AValue as it was.
void ReadUnionTST_Lang(std::u16string_view AText, TST_Lang& AValue);
// The number as four upper-case hexadecimal digits (more only when it does
// not fit), the tag as it is, or empty text when not set.
std::u16string WriteUnionTST_Lang(const TST_Lang& AValue);

// ---- Paragraph content held by generated classes ---------------------------------

// The order-keeping paragraph content list is hand-written (xpgQELDOCX.h);
// generated holders keep it through this pointer, whose deleter is defined
// where the list is complete.
class TEG_PContentList;
struct TPContentListDelete {
  void operator()(TEG_PContentList* AList) const;
};
using TPContentListPtr = std::unique_ptr<TEG_PContentList, TPContentListDelete>;
// A new, empty list whose items get AOwner.
TPContentListPtr NewPContentList(TXPGDocBase* AOwner);

// ---- Paragraphs past the run limit -----------------------------------------------------

// What the part reader left out of a paragraph whose runs passed the limit
// DocxParagraphRuns. Once a paragraph holds that many run objects (each
// w:r, and each further piece a w:r is split into to keep the order of its
// content; runs of paragraphs inside it, in text boxes, count for those),
// the runs that follow in it, inside hyperlinks, content controls, smart
// tags and change marks too, are skipped unread, and so is further content
// of the last run that would split it again: a paragraph costs memory in
// proportion to the limit, not to the file. Of what is skipped only the
// field characters that still matter are kept, in document order: the
// separators and ends of fields begun before the cut, then the beginnings
// (each with its separator when there was one) of fields begun after the
// cut and still open at the paragraph's end; a field begun and ended after
// the cut leaves nothing. At most twice the limit are kept.
struct TXPGParaCut {
  std::vector<TST_FldCharType> FieldChars;
};

// The number of run objects (TCT_R) made on this thread so far: the part
// reader counts the runs of a paragraph by it, at every tag (hence the
// initial-exec model: no call into the dynamic linker to reach it).
[[gnu::tls_model("initial-exec")]] extern constinit thread_local uint64_t GXPGRunsMade;
inline uint64_t XPGRunsMade() { return GXPGRunsMade; }

// ---- Lists of empty markers ---------------------------------------------------------

class TCT_Empty;
class TCT_Document;
class TCT_P;

// Owning list of TCT_Empty (the markers equation, picture, richText ... of a
// content control): one empty element per item. CheckAssigned returns the
// item count, since an empty marker counts 0 on its own.
class TCT_EmptyXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_EmptyXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Empty* GetItems(int32_t AIndex) const;
  TCT_Empty* operator[](int32_t AIndex) const { return GetItems(AIndex); }
  // Creates an item with the list's owner, appends and returns it.
  TCT_Empty* Add();
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, TXpgName AName);
  void Assign(TCT_EmptyXpgList* AItem) { (void)AItem; }
  void CopyTo(TCT_EmptyXpgList* AItem) { (void)AItem; }
};

// ---- Namespaces ------------------------------------------------------------------

// The WordprocessingML main namespace, transitional and strict: only
// elements in one of them are taken for the classes' names.
inline constexpr std::u16string_view kXPGWordNamespace =
    u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::u16string_view kXPGWordNamespaceStrict = u"http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::u16string_view kXPGMarkupCompatibility =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";
bool XPGIsWordNamespace(std::u16string_view AUri);

// An on/off value that says on ("true", "on", "1").
inline bool XPGOnOffIsOn(TST_OnOff AVal) { return AVal == stooTrue || AVal == stooOn || AVal == stoo1; }

// Namespace bindings as (prefix, URI); the prefix "" stands for the default
// namespace.
using TXPGBindings = std::vector<std::pair<std::u16string, std::u16string>>;

// ---- Content kept verbatim --------------------------------------------------------

// One element kept verbatim: its qualified name and attributes exactly as
// written (namespace declarations included), the text after its start tag
// (line breaks and indentation between elements are not kept as text) and
// its child elements, kept the same way. A top node also knows the
// namespace bindings its ancestors gave it, and writes the declarations of
// those it uses, so it stays namespace-well-formed wherever it is written.
class TXPGKeptNode : public TXPGBase {
 public:
  TXPGKeptNode() = default;
  // A node for the element the reader is at. With the unit's part reader
  // (TXPGReader below) the name is the one written, the attributes are the
  // tag's own (prefixes kept) and, when AKeepRegion is set, everything
  // inside the element is read with prefixes kept and reaches this node.
  // AWithBindings: the node is a top one and takes the outer bindings (a
  // child's are declared by its top node).
  static std::unique_ptr<TXPGKeptNode> FromReader(TXpgReadXML& AReader, bool AKeepRegion, bool AWithBindings = true);

  int32_t CheckAssigned() override;
  // A child kept the same way (the reader keeps prefixes inside a node).
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Attributes were taken with the name (FromReader); nothing to do.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override { (void)AAttributes; }
  // The element itself, names as written, with the declarations of the
  // bindings in FBindings that it or its descendants use.
  void Write(TXpgWriteXML& AWriter) const;
  // What reading Write's writing back, where no outer element declares a
  // namespace, gives: a new node.
  std::unique_ptr<TXPGKeptNode> CopyAsWritten() const;
  TXPGKeptNode* AddChild(std::unique_ptr<TXPGKeptNode> AChild);
  // Qualified name of the first element (this node or a descendant, depth
  // first) whose local name is ALocal; nullptr when none.
  const TXPGKeptNode* Find(std::u16string_view ALocal) const;
  // The value of the attribute with the qualified name AName; "" when none.
  std::u16string AttributeValue(std::u16string_view AName) const;

  std::u16string FName;
  std::u16string FText;
  TXPGBindings FAttributes;  // (qualified name, value) in order
  std::vector<std::unique_ptr<TXPGKeptNode>> FChildren;
  TXPGBindings FBindings;  // top node: bindings declared by its ancestors

 private:
  // The declarations Write adds for FBindings, as (attribute, URI).
  TXPGBindings Declarations() const;
};

// The elements a holder keeps verbatim, in order: one pointer while there
// are none (nearly always), the list itself made when the first one is
// kept. Reads like the std::vector it stands for.
class TXPGKeptList {
 public:
  using TItems = std::vector<std::unique_ptr<TXPGKeptNode>>;

  bool empty() const { return !FItems || FItems->empty(); }
  size_t size() const { return FItems ? FItems->size() : 0; }
  const std::unique_ptr<TXPGKeptNode>* begin() const { return FItems ? FItems->data() : nullptr; }
  const std::unique_ptr<TXPGKeptNode>* end() const { return FItems ? FItems->data() + FItems->size() : nullptr; }
  const std::unique_ptr<TXPGKeptNode>& operator[](size_t AIndex) const { return (*FItems)[AIndex]; }
  const std::unique_ptr<TXPGKeptNode>& back() const { return FItems->back(); }
  void push_back(std::unique_ptr<TXPGKeptNode> ANode) { Items().push_back(std::move(ANode)); }
  void reserve(size_t ACount) {
    if (ACount > 0) Items().reserve(ACount);
  }
  void clear() { FItems.reset(); }

 private:
  TItems& Items() {
    if (!FItems) FItems = std::make_unique<TItems>();
    return *FItems;
  }
  std::unique_ptr<TItems> FItems;
};

// Mixin of the classes that keep, in place, the child elements they have
// no class for: elements of other namespaces (w14:shadow in rPr, w15 in
// sdtPr ...) and WordprocessingML elements no class types. The part reader
// hands such an element to KeepForeign of the object that holds it; what is
// kept is written after the typed children (hand-written holders write it
// where it stood).
class TXPGForeignHolder {
 public:
  virtual ~TXPGForeignHolder();
  // Keeps the element the reader is at (with everything inside it) and
  // returns the object that reads it.
  virtual TXPGBase* KeepForeign(TXpgReadXML& AReader);
  int32_t CheckForeign();
  void WriteForeign(TXpgWriteXML& AWriter) const;
  // Appends to ATarget's kept elements what writing these and reading the
  // writing back gives.
  void CopyForeignTo(TXPGForeignHolder& ATarget) const;
  void ClearForeign() { FForeign.clear(); }

  TXPGKeptList FForeign;
};

// Hands the element the reader is at to AHolder's KeepForeign when AHolder
// keeps foreign elements; otherwise reports it as unknown through AOwner
// and returns AHolder itself, so that the reader skips the unknown element
// and goes on with its siblings.
TXPGBase* XPGKeepOrReport(TXPGBase* AHolder, TXPGDocBase* AOwner, TXpgReadXML& AReader);


// Keeps the child elements of an element verbatim, prefixes included: while
// a child of this object is read the part reader's prefix dropping is
// switched off (BeforeTag on, AfterTag off), so the names and attributes of
// everything inside come back exactly as they were read. The element's own
// attributes arrive without prefix and are written with the part's prefix.
// Used where the element's own classes are not there: embedded objects and
// the change records of rows and cells.
class TXPGKeptContent : public TXPGBase {
 public:
  explicit TXPGKeptContent(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  // Attributes plus children; xaAttributes and xaElements independently.
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void BeforeTag(TXpgReadXML& AReader) override;
  void AfterTag() override;
  // The kept children, in the order read.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();

  TXpgXMLAttributeList FAttributes;  // own attributes (local names)
  TXPGAnyElements FChildren;

 private:
  TXpgReadXML* FXMLReader = nullptr;  // remembered by BeforeTag
};

// Element tblLook: val (written with the four digits of a short hexadecimal
// number) and the flag attributes (firstRow, noHBand ...) kept as read, in
// their order, so nothing the element says is lost.
class TCT_ShortHexNumber : public TXPGBase {
 public:
  explicit TCT_ShortHexNumber(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FAttributeCount = 1; }
  // Counts 1 when val or a flag is there.
  int32_t CheckAssigned() override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter) { (void)AWriter; }
  // val when set, then the flags.
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();

  int32_t FVal = XPGHexNotSet;
  std::vector<std::pair<std::u16string, std::u16string>> FFlags;  // local name, value
};

// ---- mc:AlternateContent --------------------------------------------------------

// Stands for the object that holds an mc:AlternateContent while the reader
// is inside it. The element itself and its first mc:Choice are absorbed;
// after that every element that reaches the router (the Choice's content,
// mc:Fallback, the Fallback's content) is handed to the holder, so both
// branches are read as the holder's children and the holder reports
// "Fallback". A Fallback without a preceding Choice is absorbed with its
// content. Only direct children of mc:AlternateContent count as Choice.
// Each mc:AlternateContent element gets its own router (the reader keeps a
// stack), so an inner one never takes over an outer one.
class TXPSAlternateContent : public TXPGBase {
 public:
  TXPSAlternateContent() = default;

  void BeginHandle(TXPGBase* ACurrent);
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AfterTag() override;

  TXPGBase* FCurrent = nullptr;  // the holder (not owned)
  bool FInChoice = false;

 private:
  int32_t FLevel = 0;  // 0: the AlternateContent tag, 1: its children ...
};

// The WordprocessingML part reader. Elements are taken by namespace and
// local name: the reader follows the namespace declarations in scope, and
// an element in the WordprocessingML main namespace (transitional or
// strict; an element in no namespace counts as one too) reaches the
// schema objects by its local name, its attributes without prefixes (the
// WordprocessingML and relationship attributes; attributes of other
// namespaces on WordprocessingML elements are dropped, and namespace
// declarations never become attributes). An element of another namespace
// where WordprocessingML is read (w14:shadow in rPr, m:oMath in a
// paragraph) is never taken for a WordprocessingML name: the holder keeps
// it verbatim when it can (TXPGForeignHolder), otherwise it is reported and
// skipped with its content. Inside w:drawing the DrawingML classes read by
// local names as before; while FIncludeNamespace is set (the VML holders
// switch it on around their content) and inside kept elements, names keep
// their prefixes. mc:AlternateContent is routed through
// TXPSAlternateContent; in a run it is also kept verbatim (TCT_R).
// BeforeTag of the current object is called before every start tag.
// The tokenizer's own records of the tag are left as written: while a tag is
// handed out (HandleElement of the holder, and AssignAttributes of the new
// object through a holder that remembered the reader) FindAttribute(
// u"wp14:anchorId") and FAttributes[0 .. FAttrCount) give the qualified
// names and raw values, for classes that keep attributes of other
// namespaces with their prefix; the attribute list itself holds local names.
// A QELException a tag raises while it is read (a DrawingML enumeration text
// no type knows) is reported through the reporter ("Row 0: " + message) and
// reading goes on with the next tag.
class TXPGReader : public xpgQELCommon::TXPGReader {
 public:
  // ARoot receives the document element; neither is owned. Registers the
  // unit's enumeration identifiers when that has not happened yet.
  TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot);
  ~TXPGReader() override;

  void BeginTag() override;
  void EndTag() override;

  // Inside BeginTag: the current element's name as written (with its
  // prefix, also after the prefix was dropped for the schema objects).
  std::u16string WrittenQName() const;
  // Inside BeginTag: the namespace URI of the current element.
  const std::u16string& ElementNamespace() const { return FElementUri; }
  // The bindings declared by the open elements below the document element
  // and above the current one (the innermost per prefix): what a copy of
  // the current element needs besides the document element's.
  TXPGBindings OuterBindings() const;
  // The current element and everything inside it are read with prefixes
  // kept and without routing (a kept element reads its own content).
  void BeginKeptRegion();
  // Copies the current element and everything inside it into ATop (filled
  // now with the element itself) as the reader meets them, whatever the
  // schema objects make of them.
  void StartCapture(TXPGKeptNode& ATop);
  // The first binding met for each prefix anywhere in the part, in the
  // order met: where the writer finds the URI of a prefix kept content uses.
  const TXPGBindings& SeenBindings() const { return FSeen; }

  // Reading the body of a main document part while it is parsed: AEvent is
  // called after every end tag that brings the reader back to ADocument's
  // body (once there is one). Every item of the body's block content is
  // read completely then, and the handler may free items. Objects made
  // after a call come from storage blocks of their own, so that what the
  // handler frees goes back to the heap at once instead of at the end of
  // the part. Nil ADocument: no calls.
  void SetBodyItemsEvent(TCT_Document* ADocument, std::function<void()> AEvent);
  // Reads of ADocument's content (document and body elements) only the
  // section properties and the body element itself: every other element
  // there is skipped with its content, unread (nothing of it is created).
  // The part is tokenized in full all the same, so it raises what reading
  // it all would raise, and the body's sectPr comes out as a full reading
  // gives it.
  void SetSectionOnly(TCT_Document* ADocument);
  int64_t LoadFromStream(TStream& AStream) override;

 protected:
  TXPGBase* BeginAlternateContent(TXPGBase* ACurrent) override;
  void EndElement(size_t ADepth) override;

 private:
  // FAttrList without namespace declarations and with local names only;
  // AWordOnly: attributes of namespaces other than WordprocessingML and
  // relationships are left out.
  void DropAttributePrefixes(bool AWordOnly);
  // Whether DropAttributePrefixes keeps the attributes with prefix APrefix,
  // which is not the own prefix of a WordprocessingML element (settled
  // inline there).
  bool KeepsPrefix(std::u16string_view APrefix, bool AWordOnly) const;
  // Prefixes are a character or two: compared inline.
  static bool SamePrefix(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t k = 0; k < A.size(); ++k)
      if (A[k] != B[k]) return false;
    return true;
  }
  // The URI bound to APrefix ("" the default namespace); "" when none.
  const std::u16string& Resolve(std::u16string_view APrefix) const;
  // Reads a foreign element: kept by its holder or reported and skipped.
  void BeginForeign();
  struct TOpen {
    std::unique_ptr<TXPSAlternateContent> Router;
    size_t Depth;  // reader stack height while the element is open
    TXPGBase* Run = nullptr;  // the run that keeps the element verbatim
  };
  std::vector<TOpen> FAlternateContent;
  // A declaration in scope. Its URI is that of FSeen[Seen] (a prefix is
  // nearly always bound to the namespace it was first bound to, so the
  // URI is held once), or OwnUri when Seen < 0.
  struct TScope {
    std::u16string Prefix;
    std::u16string OwnUri;
    int32_t Seen;
    int32_t Depth;
  };
  const std::u16string& UriOf(const TScope& AScope) const {
    return AScope.Seen >= 0 ? FSeen[size_t(AScope.Seen)].second : AScope.OwnUri;
  }
  std::vector<TScope> FScopes;
  // The last answer of Resolve, until FScopes changes: nearly every name
  // of a part has the prefix of the one before.
  mutable std::u16string FResolvedPrefix;
  mutable const std::u16string* FResolvedUri = nullptr;  // nullptr: no answer kept
  // To be called whenever FScopes changes.
  void ScopesChanged() {
    FResolvedUri = nullptr;
    ++FScopeChanges;
  }
  uint64_t FScopeChanges = 0;
  // FWrittenPrefix and FElementUri are those of the prefix bytes
  // FElementPrefix8 as the scopes stood after FElementScopes changes;
  // FElementWord and FElementMc say whether that URI is the
  // WordprocessingML or the markup-compatibility namespace.
  std::string FElementPrefix8;
  uint64_t FElementScopes = UINT64_MAX;
  bool FElementWord = false;
  bool FElementMc = false;
  // Per open element: how its children are read (see the .cpp).
  std::vector<uint8_t> FContexts;
  std::u16string FWrittenPrefix;  // of the current tag
  std::u16string FElementUri;     // of the current tag
  // Whether the current tag is a WordprocessingML element: in its namespace,
  // or without prefix in no namespace at all (fragments written without
  // declarations).
  bool ElementIsWord() const { return FElementWord || (FElementUri.empty() && FWrittenPrefix.empty()); }
  int32_t FKeptDepth = 0;         // > 0: the element at that depth is kept
  bool FRouteAlternateContent = false;
  struct TCapture {
    std::vector<TXPGKeptNode*> Open;
    int32_t Depth;
  };
  std::vector<TCapture> FCaptures;
  TXPGBindings FSeen;
  std::unique_ptr<TXPGBase> FForeignProxy;
  // See SetBodyItemsEvent and SetSectionOnly.
  TCT_Document* FBodyDocument = nullptr;  // not owned
  std::function<void()> FBodyItemsEvent;
  bool FSectionOnly = false;
  int32_t FSkippedDepth = 0;  // > 0: inside an element SetSectionOnly skips
  // The paragraphs being read, innermost last, with what their runs cost
  // (see TXPGParaCut).
  struct TParaFrame {
    TCT_P* Para;
    int32_t Depth;     // reader depth of the w:p element
    uint64_t Start;    // XPGRunsMade() when it began
    uint64_t Nested;   // run objects made by the paragraphs inside it
    uint64_t Limit;    // DocxParagraphRuns when it began
  };
  std::vector<TParaFrame> FParas;
  uint64_t ParaRuns(const TParaFrame& AFrame) const { return XPGRunsMade() - AFrame.Start - AFrame.Nested; }
  // Whether the element at ADepth (AWord: a WordprocessingML one) is left
  // out because its paragraph is past the run limit; when so, skipping it
  // has begun.
  bool LeaveOutPastLimit(int32_t ADepth, bool AWord);
  // Takes the field character of the w:fldChar the reader is at into the
  // cut of the innermost paragraph.
  void KeepCutFieldChar();
  int32_t FCutSkipDepth = 0;  // > 0: inside an element left out past the run limit
  int32_t FCutRunDepth = -1;  // depth of the run left out whose field characters are kept
  std::unique_ptr<xpgQELCommon::TXPGArenaScope> FArenaScope;
};

// ---- Writing a part --------------------------------------------------------------

// Writes a part through AWriter into AStream: the declaration, then what
// AWrite writes, with the document element's namespace declarations made
// complete: every prefix used in the writing gets a declaration on the
// document element (the standard URI of the prefixes the classes write:
// w, r, wp, a, pic, v, o, w10 ...; for others the binding of ASeen), and a
// declaration of w or r to a URI the classes do not write under is
// replaced. AWriter's prefix is "w" while AWrite runs. AReadBytes: the
// length of the part as read (0: not known), which the writing is about as
// long as.
void XPGWritePart(TStream& AStream, TXpgWriteXML& AWriter, const TXPGBindings& ASeen,
                  const std::function<void(TXpgWriteXML&)>& AWrite, int64_t AReadBytes = 0);

}  // namespace xpgQELDOCX
