#include "QEL/wordml/xpgQELDOCX_Base.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/xml/xpgQELDrawingCommon_Base.h"

namespace xpgQELDOCX {

using namespace xpgQELCommon;

namespace {

constexpr std::u16string_view kRelationships = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::u16string_view kRelationshipsStrict = u"http://purl.oclc.org/ooxml/officeDocument/relationships";

// How the children of an open element are read.
enum : uint8_t {
  kCtxRoot,   // nothing open yet: the document element
  kCtxWord,   // WordprocessingML: other namespaces are foreign here
  kCtxOther,  // read by other classes (DrawingML inside w:drawing ...)
  kCtxAlt,    // an mc:AlternateContent met where WordprocessingML is read
  kCtxAltOther,  // an mc:AlternateContent met where other classes read
};

// The prefix of a qualified name ("" without one).
std::u16string_view PrefixOf(std::u16string_view AName) {
  const size_t colon = AName.find(u':');
  return colon == std::u16string_view::npos ? std::u16string_view() : AName.substr(0, colon);
}

// Line breaks and indentation between elements are layout, not text.
bool IsLayout(const std::u16string& AText) {
  return AText.find_first_not_of(u" \t\r\n") == std::u16string::npos &&
         AText.find_first_of(u"\r\n") != std::u16string::npos;
}

// Stands for the holder of a foreign element while the base reader starts
// it: keeps the element through the holder or reports it.
class TForeignProxy : public TXPGBase {
 public:
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    if (!FTarget) return nullptr;
    if (auto* holder = dynamic_cast<TXPGForeignHolder*>(FTarget)) return holder->KeepForeign(AReader);
    if (FReport) {
      auto* reader = dynamic_cast<TXPGReader*>(&AReader);
      XPGReportUnknownElement(FTarget->FOwner, reader ? reader->WrittenQName() : AReader.QName());
    }
    return nullptr;
  }
  TXPGBase* FTarget = nullptr;
  bool FReport = true;
};

}  // namespace

bool XPGIsWordNamespace(std::u16string_view AUri) {
  // Asked for every element and prefixed attribute read: compared as
  // bytes (the character-wise compare of char16_t strings is a slow loop).
  auto same = [AUri](std::u16string_view AKnown) {
    return AUri.size() == AKnown.size() && std::memcmp(AUri.data(), AKnown.data(), AKnown.size() * sizeof(char16_t)) == 0;
  };
  return same(kXPGWordNamespace) || same(kXPGWordNamespaceStrict);
}

// ---- TXPGKeptNode --------------------------------------------------------------------

std::unique_ptr<TXPGKeptNode> TXPGKeptNode::FromReader(TXpgReadXML& AReader, bool AKeepRegion, bool AWithBindings) {
  auto node = std::make_unique<TXPGKeptNode>();
  auto* reader = dynamic_cast<TXPGReader*>(&AReader);
  node->FName = reader ? reader->WrittenQName() : AReader.QName();
  std::u16string text = AReader.Text();
  if (!IsLayout(text)) node->FText = std::move(text);
  // The tokenizer's records hold every attribute as written.
  const int32_t n = std::min<int32_t>(AReader.FAttrCount, int32_t(AReader.FAttributes.size()));
  node->FAttributes.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i)
    node->FAttributes.emplace_back(AReader.FAttributes[size_t(i)].sAttr, AReader.FAttributes[size_t(i)].sVal);
  if (reader) {
    if (AWithBindings) node->FBindings = reader->OuterBindings();
    if (AKeepRegion) reader->BeginKeptRegion();
  }
  node->FAssigneds = {xaRead};
  return node;
}

int32_t TXPGKeptNode::CheckAssigned() {
  FAssigneds = {xaElements};
  return 1;
}

TXPGBase* TXPGKeptNode::HandleElement(TXpgReadXML& AReader) {
  // The top node declares what its content needs.
  auto child = FromReader(AReader, false, false);
  return AddChild(std::move(child));
}

TXPGKeptNode* TXPGKeptNode::AddChild(std::unique_ptr<TXPGKeptNode> AChild) {
  FChildren.push_back(std::move(AChild));
  return FChildren.back().get();
}

const TXPGKeptNode* TXPGKeptNode::Find(std::u16string_view ALocal) const {
  if (XPGLocalName(FName) == ALocal) return this;
  for (const auto& child : FChildren)
    if (const TXPGKeptNode* found = child->Find(ALocal)) return found;
  return nullptr;
}

std::u16string TXPGKeptNode::AttributeValue(std::u16string_view AName) const {
  for (const auto& [name, value] : FAttributes)
    if (name == AName) return value;
  return {};
}

namespace {

// Every prefix the node and its descendants use in names ("" for an
// unprefixed element name; attributes without prefix are in no namespace).
void UsedPrefixes(const TXPGKeptNode& ANode, std::set<std::u16string>& AUsed) {
  AUsed.emplace(PrefixOf(ANode.FName));
  for (const auto& [name, value] : ANode.FAttributes) {
    const std::u16string_view prefix = PrefixOf(name);
    if (!prefix.empty()) AUsed.emplace(prefix);
  }
  for (const auto& child : ANode.FChildren) UsedPrefixes(*child, AUsed);
}

void WriteNode(TXpgWriteXML& AWriter, const TXPGKeptNode& ANode) {
  for (const auto& [name, value] : ANode.FAttributes) AWriter.AddAttribute(name, value);
  if (ANode.FChildren.empty()) {
    AWriter.FText = ANode.FText;
    AWriter.SimpleTag(ANode.FName);
    AWriter.FText.clear();
    return;
  }
  AWriter.BeginTag(ANode.FName);
  for (const auto& child : ANode.FChildren) WriteNode(AWriter, *child);
  AWriter.FText = ANode.FText;
  AWriter.EndTag();
}

}  // namespace

TXPGBindings TXPGKeptNode::Declarations() const {
  TXPGBindings result;
  if (FBindings.empty()) return result;
  std::set<std::u16string> used;
  UsedPrefixes(*this, used);
  for (const auto& [prefix, uri] : FBindings) {
    if (!used.count(prefix) || prefix == u"xml") continue;
    std::u16string decl = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix;
    bool own = false;
    for (const auto& attribute : FAttributes) own = own || attribute.first == decl;
    if (!own) result.emplace_back(std::move(decl), uri);
  }
  return result;
}

void TXPGKeptNode::Write(TXpgWriteXML& AWriter) const {
  // Names are written exactly as read: no writer prefix in front of them.
  AWriter.PushNS(std::u16string());
  const bool prefixed = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;
  for (const auto& [decl, uri] : Declarations()) AWriter.AddAttribute(decl, uri);
  WriteNode(AWriter, *this);
  AWriter.FUseAttrNS = prefixed;
  AWriter.PopNS();
}

std::unique_ptr<TXPGKeptNode> TXPGKeptNode::CopyAsWritten() const {
  // Read back, the declarations written for FBindings are attributes of
  // the node.
  auto node = std::make_unique<TXPGKeptNode>();
  node->FName = FName;
  node->FAttributes = Declarations();
  node->FAttributes.reserve(node->FAttributes.size() + FAttributes.size());
  for (const auto& [name, value] : FAttributes) node->FAttributes.emplace_back(name, XmlWritableText(value));
  std::u16string text = XmlWritableText(FText);
  if (FChildren.empty()) {
    if (!IsLayout(text)) node->FText = std::move(text);
  } else {
    node->FChildren.reserve(FChildren.size());
    for (const auto& child : FChildren) node->FChildren.push_back(child->CopyAsWritten());
    // The text of a node with children is written after them, behind the
    // line break that ends the last child's tag: the text after that tag,
    // which is the last child's own when that is an empty-element tag,
    // and nobody's otherwise.
    const TXPGKeptNode& last = *FChildren.back();
    if (last.FChildren.empty() && XmlWritableText(last.FText).empty() && !text.empty()) {
      if (text.front() != u'\n') text.insert(text.begin(), u'\n');  // the line break, as read
      if (!IsLayout(text)) node->FChildren.back()->FText = std::move(text);
    }
  }
  node->FAssigneds = {xaRead};
  return node;
}

// ---- TXPGForeignHolder -----------------------------------------------------------------

TXPGForeignHolder::~TXPGForeignHolder() = default;

TXPGBase* TXPGForeignHolder::KeepForeign(TXpgReadXML& AReader) {
  FForeign.push_back(TXPGKeptNode::FromReader(AReader, true));
  return FForeign.back().get();
}

int32_t TXPGForeignHolder::CheckForeign() { return int32_t(FForeign.size()); }

void TXPGForeignHolder::WriteForeign(TXpgWriteXML& AWriter) const {
  for (const auto& node : FForeign) node->Write(AWriter);
}

void TXPGForeignHolder::CopyForeignTo(TXPGForeignHolder& ATarget) const {
  ATarget.FForeign.reserve(ATarget.FForeign.size() + FForeign.size());
  for (const auto& node : FForeign) ATarget.FForeign.push_back(node->CopyAsWritten());
}

TXPGBase* XPGKeepOrReport(TXPGBase* AHolder, TXPGDocBase* AOwner, TXpgReadXML& AReader) {
  if (auto* holder = dynamic_cast<TXPGForeignHolder*>(AHolder)) return holder->KeepForeign(AReader);
  XPGReportUnknownElement(AOwner, AReader.QName());
  return AHolder;
}

// ---- TXPSAlternateContent ---------------------------------------------------------

void TXPSAlternateContent::BeginHandle(TXPGBase* ACurrent) {
  FCurrent = ACurrent;
  FInChoice = false;
  FLevel = 0;
}

TXPGBase* TXPSAlternateContent::HandleElement(TXpgReadXML& AReader) {
  // Every start tag that reaches the router ends with its AfterTag, except
  // the AlternateContent tag itself (level 0), so FLevel is the nesting
  // level below mc:AlternateContent of elements the router absorbs.
  if (FInChoice) return FCurrent ? FCurrent->HandleElement(AReader) : nullptr;
  const int32_t level = FLevel++;
  if (level == 1) FInChoice = AReader.CmpTag(u"Choice");
  return this;
}

void TXPSAlternateContent::AfterTag() {
  if (FLevel > 1) --FLevel;
}

// ---- TXPGReader -------------------------------------------------------------------

TXPGReader::TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot)
    : xpgQELCommon::TXPGReader(AErrors, ARoot), FForeignProxy(std::make_unique<TForeignProxy>()) {
  DocxEnums();
  FContexts.reserve(32);  // one per open element, as FStack
}

TXPGReader::~TXPGReader() = default;

const std::u16string& TXPGReader::Resolve(std::u16string_view APrefix) const {
  static const std::u16string none;
  if (FResolvedUri && std::u16string_view(FResolvedPrefix) == APrefix) return *FResolvedUri;
  const std::u16string* found = &none;
  for (auto it = FScopes.rbegin(); it != FScopes.rend(); ++it)
    if (it->Prefix == APrefix) {
      found = &UriOf(*it);
      break;
    }
  FResolvedPrefix.assign(APrefix);
  FResolvedUri = found;
  return *found;
}

std::u16string TXPGReader::WrittenQName() const {
  if (FWrittenPrefix.empty()) return Tag();
  return FWrittenPrefix + u":" + Tag();
}

TXPGBindings TXPGReader::OuterBindings() const {
  TXPGBindings result;
  const int32_t depth = Depth();
  for (auto it = FScopes.rbegin(); it != FScopes.rend(); ++it) {
    if (it->Depth <= 1 || it->Depth >= depth) continue;
    bool known = false;
    for (const auto& binding : result) known = known || binding.first == it->Prefix;
    if (!known) result.emplace_back(it->Prefix, UriOf(*it));
  }
  return result;
}

void TXPGReader::BeginKeptRegion() {
  if (FKeptDepth == 0) FKeptDepth = Depth();
}

void TXPGReader::StartCapture(TXPGKeptNode& ATop) {
  auto node = TXPGKeptNode::FromReader(*this, false);
  ATop.FName = std::move(node->FName);
  ATop.FText = std::move(node->FText);
  ATop.FAttributes = std::move(node->FAttributes);
  ATop.FBindings = std::move(node->FBindings);
  FCaptures.push_back({{&ATop}, Depth()});
}

void TXPGReader::SetBodyItemsEvent(TCT_Document* ADocument, std::function<void()> AEvent) {
  FBodyDocument = ADocument;
  FBodyItemsEvent = std::move(AEvent);
  FSectionOnly = false;
}

void TXPGReader::SetSectionOnly(TCT_Document* ADocument) {
  FBodyDocument = ADocument;
  FBodyItemsEvent = nullptr;
  FSectionOnly = ADocument != nullptr;
}

int64_t TXPGReader::LoadFromStream(TStream& AStream) {
  if (!FBodyItemsEvent) return xpgQELCommon::TXPGReader::LoadFromStream(AStream);
  // The storage blocks are changed after every body item (EndTag); the
  // scope is the reader's so that it can end one and open the next.
  FArenaScope = std::make_unique<xpgQELCommon::TXPGArenaScope>();
  struct TEnd {
    std::unique_ptr<xpgQELCommon::TXPGArenaScope>& Scope;
    ~TEnd() { Scope.reset(); }
  } end{FArenaScope};
  return TXpgReadXML::LoadFromStream(AStream);
}

void TXPGReader::BeginTag() {
  if (FSkippedDepth > 0) {
    ++FSkippedDepth;
    return;
  }
  const int32_t depth = Depth();
  // The declarations of this tag are in scope for it and its content.
  const int32_t n = std::min<int32_t>(FAttrCount, int32_t(FAttributes.size()));
  for (int32_t i = 0; i < n; ++i) {
    const std::u16string& name = FAttributes[size_t(i)].sAttr;
    if (!XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view prefix = name.size() > 6 ? std::u16string_view(name).substr(6) : std::u16string_view();
    const std::u16string& uri = FAttributes[size_t(i)].sVal;
    // Room for the declarations of a usual document element at once.
    if (FScopes.capacity() < 32) FScopes.reserve(32);
    if (FSeen.capacity() < 32) FSeen.reserve(32);
    int32_t seen = -1;
    for (size_t k = 0; k < FSeen.size() && seen < 0; ++k)
      if (SamePrefix(FSeen[k].first, prefix)) seen = int32_t(k);
    if (seen < 0) {
      seen = int32_t(FSeen.size());
      FSeen.emplace_back(prefix, uri);
    }
    TScope& scope = FScopes.emplace_back(TScope{std::u16string(prefix), std::u16string(), seen, depth});
    // Compared as bytes (the character-wise compare of char16_t strings is
    // a slow loop, and equal URIs are compared to their end).
    const std::u16string& first = FSeen[size_t(seen)].second;
    if (first.size() != uri.size() || std::memcmp(first.data(), uri.data(), uri.size() * sizeof(char16_t)) != 0) {
      scope.Seen = -1;
      scope.OwnUri = uri;
    }
    ScopesChanged();
  }
  {
    // Nearly every element has the prefix of the one before, under the
    // same declarations: the prefix as written, its URI and what that is
    // are taken again only when the prefix's bytes or the scopes differ.
    const std::string_view raw = FHasNamespace ? FNamespace.View() : std::string_view();
    if (FElementScopes != FScopeChanges || raw != std::string_view(FElementPrefix8)) {
      if (FHasNamespace) XpgDecodeUtf8(raw, FWrittenPrefix);
      else FWrittenPrefix.clear();
      FElementUri = Resolve(FWrittenPrefix);
      FElementWord = XPGIsWordNamespace(FElementUri);
      FElementMc = FElementUri == kXPGMarkupCompatibility;
      FElementPrefix8.assign(raw);
      FElementScopes = FScopeChanges;
    }
  }
  if (FCutSkipDepth > 0) {
    // Inside an element left out past the run limit: of a run left out
    // only its field characters are taken.
    ++FCutSkipDepth;
    if (depth == FCutRunDepth + 1 && XPGTagIs(*this, "fldChar") && ElementIsWord()) KeepCutFieldChar();
    return;
  }
  if (!FParas.empty() && ParaRuns(FParas.back()) >= FParas.back().Limit && !FIncludeNamespace && FKeptDepth == 0 &&
      LeaveOutPastLimit(depth, ElementIsWord()))
    return;
  if (FSectionOnly && FCurrent && !FIncludeNamespace && FKeptDepth == 0 &&
      (FCurrent == FBodyDocument || FCurrent == FBodyDocument->FBody.get())) {
    // Only a WordprocessingML sectPr (or body, in the document element)
    // reaches the section properties; whatever else stands there is read
    // into block content, which is not wanted here.
    if (!ElementIsWord() || !(CmpTag(u"sectPr") || (FCurrent == FBodyDocument && CmpTag(u"body")))) {
      FSkippedDepth = 1;
      SkipContent();
      return;
    }
  }
  // Copies being taken receive the element whatever becomes of it.
  for (TCapture& capture : FCaptures) {
    auto node = TXPGKeptNode::FromReader(*this, false, false);
    capture.Open.push_back(capture.Open.back()->AddChild(std::move(node)));
  }
  const uint8_t parent = FContexts.empty() ? uint8_t(kCtxRoot) : FContexts.back();
  if (FCurrent) FCurrent->BeforeTag(*this);
  FRouteAlternateContent = false;
  uint8_t context = kCtxOther;
  bool branch = false;  // mc:Choice or mc:Fallback of a routed mc:AlternateContent
  bool paragraph = false;  // a WordprocessingML p
  if (FIncludeNamespace || FKeptDepth > 0) {
    // VML and kept content: qualified names as written.
  } else {
    const bool word = ElementIsWord();
    paragraph = word && XPGTagIs(*this, "p");
    const bool mc = FElementMc;
    bool foreign = false;
    if (word) {
      context = XPGTagIs(*this, "drawing") ? kCtxOther : kCtxWord;
    } else if (mc && parent != kCtxAlt && parent != kCtxAltOther && XPGTagIs(*this, "AlternateContent")) {
      context = parent == kCtxWord ? kCtxAlt : kCtxAltOther;
      FRouteAlternateContent = true;
    } else if (mc && parent == kCtxAlt) {
      context = kCtxWord;  // Choice and Fallback: their content is the holder's
      branch = true;
    } else if (mc && parent == kCtxAltOther) {
      context = kCtxOther;
    } else {
      foreign = parent == kCtxWord || parent == kCtxAlt;
    }
    if (foreign) {
      FContexts.push_back(context);
      BeginForeign();
      return;
    }
    ClearNamespace();
    DropAttributePrefixes(word);
  }
  FContexts.push_back(context);
  const size_t height = FStack.size();
  try {
    xpgQELCommon::TXPGReader::BeginTag();
    // A paragraph's runs are counted from here on.
    if (paragraph && FStack.size() == height + 1)
      if (auto* p = dynamic_cast<TCT_P*>(FCurrent))
        FParas.push_back({p, depth, XPGRunsMade(), 0, uint64_t(QELLimit(TQELLimit::DocxParagraphRuns))});
  } catch (const QELException& e) {
    // A text a DrawingML class cannot take (an unknown enumeration text)
    // costs that attribute or element only, never the rest of the part. The
    // stack stays consistent: the element was pushed, and when its holder
    // raised, the holder stays current until the end tag.
    xpgQELDrawingCommon::XPGReportReadError(FErrors, e.Message());
  }
  // A branch the router hands to the holder is no element of the holder's
  // (reported as unknown, it went to the skipping sink), but its content
  // is the holder's all the same; its attributes are not.
  if (branch && FCurrent == XPGSkippingSink() && !FStack.empty())
    if (auto* router = dynamic_cast<TXPSAlternateContent*>(FStack.back())) FCurrent = router->FCurrent;
}

void TXPGReader::BeginForeign() {
  auto* proxy = static_cast<TForeignProxy*>(FForeignProxy.get());
  TXPGBase* holder = FCurrent;
  proxy->FReport = true;
  if (auto* router = dynamic_cast<TXPSAlternateContent*>(holder)) {
    holder = router->FInChoice ? router->FCurrent : nullptr;
    // Inside an mc:AlternateContent kept verbatim the element is in the copy.
    for (const TOpen& open : FAlternateContent)
      if (open.Router.get() == router && open.Run) holder = nullptr;
  }
  proxy->FTarget = holder;
  TXPGBase* saved = FCurrent;
  FCurrent = proxy;
  const size_t height = FStack.size();
  try {
    xpgQELCommon::TXPGReader::BeginTag();
  } catch (const QELException& e) {
    xpgQELDrawingCommon::XPGReportReadError(FErrors, e.Message());
  }
  // The holder, not the proxy, is the object to return to.
  if (FStack.size() > height) FStack.back() = saved;
  else if (FCurrent == proxy) FCurrent = saved;
}

void TXPGReader::EndTag() {
  const int32_t depth = Depth();
  if (FSkippedDepth > 0) {
    // Of a skipped element only the declarations on its own tag were taken.
    if (--FSkippedDepth == 0)
      while (!FScopes.empty() && FScopes.back().Depth == depth) {
        FScopes.pop_back();
        ScopesChanged();
      }
    return;
  }
  if (FCutSkipDepth > 0) {
    --FCutSkipDepth;
    while (!FScopes.empty() && FScopes.back().Depth == depth) {
      FScopes.pop_back();
      ScopesChanged();
    }
    return;
  }
  xpgQELCommon::TXPGReader::EndTag();
  if (!FParas.empty() && FParas.back().Depth == depth) {
    // The runs of a paragraph inside another count for it alone.
    const uint64_t made = XPGRunsMade() - FParas.back().Start;
    FParas.pop_back();
    if (!FParas.empty()) FParas.back().Nested += made;
  }
  if (!FCaptures.empty()) {
    for (TCapture& capture : FCaptures)
      if (capture.Depth < depth && capture.Open.size() > 1) capture.Open.pop_back();
    while (!FCaptures.empty() && FCaptures.back().Depth == depth) FCaptures.pop_back();
  }
  if (FKeptDepth == depth) FKeptDepth = 0;
  while (!FScopes.empty() && FScopes.back().Depth == depth) {
    FScopes.pop_back();
    ScopesChanged();
  }
  if (!FContexts.empty()) FContexts.pop_back();
  if (FBodyItemsEvent && FCurrent && FCurrent == FBodyDocument->FBody.get()) {
    FBodyItemsEvent();
    // What the handler freed leaves its blocks; the next items get new ones.
    if (FArenaScope) {
      FArenaScope.reset();
      FArenaScope = std::make_unique<xpgQELCommon::TXPGArenaScope>();
    }
  }
}

bool TXPGReader::LeaveOutPastLimit(int32_t ADepth, bool AWord) {
  TParaFrame& para = FParas.back();
  const uint64_t runs = ParaRuns(para);
  if (runs < para.Limit) return false;
  const bool run = AWord && XPGTagIs(*this, "r");
  if (!run) {
    // Content of a run: the last run reads on until it would be split
    // past the limit.
    if (runs == para.Limit) return false;
    TXPGBase* holder = FCurrent;
    if (auto* router = dynamic_cast<TXPSAlternateContent*>(holder)) holder = router->FCurrent;
    if (!dynamic_cast<TCT_R*>(holder)) return false;
  }
  if (!para.Para->FRunsCut) para.Para->FRunsCut = std::make_unique<TXPGParaCut>();
  if (!run && AWord && XPGTagIs(*this, "fldChar")) KeepCutFieldChar();
  FCutSkipDepth = 1;
  FCutRunDepth = run ? ADepth : -1;
  return true;
}

void TXPGReader::KeepCutFieldChar() {
  TParaFrame& para = FParas.back();
  TXPGParaCut* cut = para.Para->FRunsCut.get();
  if (!cut) return;
  // Read as the run would read it: an unknown text is a beginning.
  int32_t type = -1;
  for (int32_t i = 0; i < FAttrList.Count(); ++i)
    if (xpgQELCommon::XPGLocalName(FAttrList.NameView(i)) == u"fldCharType")
      type = StrToFldCharType(FAttrList.GetValues(i));
  if (!ValidFldCharType(type)) return;
  std::vector<TST_FldCharType>& chars = cut->FieldChars;
  const size_t n = chars.size();
  // What is kept is the separators and ends of fields begun before the cut,
  // then the open fields begun after it (a beginning, and its separator):
  // a separator or an end goes to the innermost of those when there is one.
  const bool openLast = n >= 1 && chars[n - 1] == stfctBegin;
  const bool openSeparated = n >= 2 && chars[n - 2] == stfctBegin && chars[n - 1] == stfctSeparate;
  if (type == stfctEnd && (openLast || openSeparated)) {
    chars.resize(n - (openLast ? 1 : 2));
    return;
  }
  if (type == stfctSeparate && openSeparated) return;
  if (n < 2 * para.Limit) chars.push_back(TST_FldCharType(type));
}

void TXPGReader::DropAttributePrefixes(bool AWordOnly) {
  // Declarations go (once a prefix is dropped, "xmlns:w" would read as an
  // attribute "w"), every other name loses its prefix; on a
  // WordprocessingML element, attributes of other namespaces than its own
  // and the relationships namespace go too (w14:paraId is no w:paraId). The
  // list shows the kept records under their local names without copying
  // them (and leaves a tag with nothing to drop as it is): the tokenizer's
  // records keep the names as written, so a class that needs a qualified
  // name (wp14:anchorId) still finds it through FindAttribute/FAttributes.
  if (FAttrList.Count() == 0) return;
  // The answer for the prefix asked last: the attributes of a tag nearly
  // always share one. This part runs for every attribute, inline; the
  // rest is asked once per prefix.
  std::u16string_view lastPrefix;
  bool lastKept = false;
  bool haveLast = false;
  FAttrList.KeepLocalNames([&](int32_t AIndex, std::u16string_view APrefix) __attribute__((always_inline)) {
    // A name without prefix is a declaration only as "xmlns" itself.
    if (APrefix.empty()) return !XPGIsNamespaceDecl(FAttrList.GetAttributes(AIndex));
    if (haveLast && SamePrefix(APrefix, lastPrefix)) return lastKept;
    // The element's own prefix resolves to the element's namespace, known
    // to be WordprocessingML or not already.
    const bool own =
        AWordOnly && FElementWord && SamePrefix(APrefix, FWrittenPrefix) && !SamePrefix(APrefix, u"xmlns");
    lastKept = own || KeepsPrefix(APrefix, AWordOnly);
    lastPrefix = APrefix;
    haveLast = true;
    return lastKept;
  });
}

bool TXPGReader::KeepsPrefix(std::u16string_view APrefix, bool AWordOnly) const {
  if (SamePrefix(APrefix, u"xmlns")) return false;
  if (!AWordOnly || SamePrefix(APrefix, u"xml")) return true;
  const std::u16string& uri = Resolve(APrefix);
  // A prefix nobody declared (possible only without the tokenizer's
  // namespace check) is taken as the element's own.
  return uri.empty() || XPGIsWordNamespace(uri) || uri == kRelationships || uri == kRelationshipsStrict;
}

TXPGBase* TXPGReader::BeginAlternateContent(TXPGBase* ACurrent) {
  // Inside content kept verbatim, or an AlternateContent of another
  // namespace: the element is taken as it is.
  if (FIncludeNamespace || FKeptDepth > 0 || !FRouteAlternateContent) return ACurrent;
  // An mc:AlternateContent that reaches a router directly (as a child of
  // mc:AlternateContent or of an absorbed branch) is absorbed by it; inside
  // a Choice it belongs to the router's holder.
  TXPGBase* holder = ACurrent;
  for (const TOpen& open : FAlternateContent) {
    if (open.Router.get() != ACurrent) continue;
    if (!open.Router->FInChoice) return ACurrent;
    holder = open.Router->FCurrent;
    break;
  }
  TXPGBase* run = nullptr;
  if (auto* r = dynamic_cast<TCT_R*>(holder)) {
    // In a run the element is kept verbatim, Choice and Fallback together,
    // and both branches are still read into the run that keeps it.
    holder = r->BeginAlternateContent(*this);
    run = holder;
  } else if (dynamic_cast<TXPGForeignHolder*>(holder)) {
    // Elsewhere a holder that keeps elements keeps it verbatim, unread.
    auto* proxy = static_cast<TForeignProxy*>(FForeignProxy.get());
    proxy->FTarget = holder;
    proxy->FReport = false;
    return proxy;
  }
  auto router = std::make_unique<TXPSAlternateContent>();
  router->BeginHandle(holder);
  TXPGBase* result = router.get();
  FAlternateContent.push_back({std::move(router), FStack.size(), run});
  return result;
}

void TXPGReader::EndElement(size_t ADepth) {
  if (!FAlternateContent.empty() && FAlternateContent.back().Depth == ADepth) {
    if (auto* run = dynamic_cast<TCT_R*>(FAlternateContent.back().Run)) run->EndAlternateContent();
    FAlternateContent.pop_back();
  }
}

// ---- Writing a part --------------------------------------------------------------

namespace {

struct TStandardPrefix {
  std::u16string_view Prefix;
  std::u16string_view Uri;     // declared when the prefix is undeclared
  std::u16string_view Strict;  // also accepted for w and r
};

// The prefixes the classes write, with their namespaces.
constexpr TStandardPrefix kStandardPrefixes[] = {
    {u"w", kXPGWordNamespace, kXPGWordNamespaceStrict},
    {u"r", kRelationships, kRelationshipsStrict},
    {u"wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", u""},
    {u"a", u"http://schemas.openxmlformats.org/drawingml/2006/main", u""},
    {u"pic", u"http://schemas.openxmlformats.org/drawingml/2006/picture", u""},
    {u"v", u"urn:schemas-microsoft-com:vml", u""},
    {u"o", u"urn:schemas-microsoft-com:office:office", u""},
    {u"w10", u"urn:schemas-microsoft-com:office:word", u""},
    {u"mc", kXPGMarkupCompatibility, u""},
    {u"m", u"http://schemas.openxmlformats.org/officeDocument/2006/math", u""},
    {u"w14", u"http://schemas.microsoft.com/office/word/2010/wordml", u""},
    {u"w15", u"http://schemas.microsoft.com/office/word/2012/wordml", u""},
    {u"wp14", u"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing", u""},
    {u"wps", u"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", u""},
    {u"wpg", u"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", u""},
    {u"a14", u"http://schemas.microsoft.com/office/drawing/2010/main", u""},
};

// True when the ASCII text A (every prefix of the table above) and the
// UTF-8 text B are the same name.
bool SameAsciiName(std::u16string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != char16_t(uint8_t(B[i]))) return false;
  return true;
}

std::string Utf8Of(std::u16string_view AText) {
  std::string r;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      r += char(c);
    } else if (c < 0x800) {
      r += char(0xC0 | (c >> 6));
      r += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += char(0xE0 | (c >> 12));
      r += char(0x80 | ((c >> 6) & 0x3F));
      r += char(0x80 | (c & 0x3F));
    } else {
      r += char(0xF0 | (c >> 18));
      r += char(0x80 | ((c >> 12) & 0x3F));
      r += char(0x80 | ((c >> 6) & 0x3F));
      r += char(0x80 | (c & 0x3F));
    }
  }
  return r;
}

// An attribute value escaped as the writer escapes it.
std::string Escaped(std::u16string_view AValue) {
  std::string r;
  for (char c : Utf8Of(AValue)) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

// The declarations the document element (the tag [AOpen, AClose] of S)
// lacks, given the prefixes AUsed the writing uses; a declaration of w or r
// to a URI the classes do not write under is cut out of S.
std::string MissingDeclarations(std::string& S, size_t AOpen, size_t& AClose, const TXPGBindings& ASeen,
                                const std::set<std::string>& AUsed) {
  // The prefixes the document element declares (the empty one for a
  // default namespace). They point into S: only what follows a kept
  // declaration is ever cut out, and cutting does not move the bytes
  // before it.
  std::vector<std::string_view> declared;
  declared.reserve(64);
  {
    // The tag is read attribute by attribute (name, "=", a quoted value):
    // "xmlns" inside a value (c="xmlns", c="a xmlns:w=b") is text, never a
    // declaration.
    auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    size_t p = AOpen + 1;
    while (p < AClose && !blank(S[p]) && S[p] != '/' && S[p] != '>') ++p;  // the element's name
    while (true) {
      while (p < AClose && (blank(S[p]) || S[p] == '/')) ++p;
      if (p >= AClose) break;
      const size_t nameStart = p;
      while (p < AClose && S[p] != '=' && !blank(S[p]) && S[p] != '/') ++p;
      const size_t nameEnd = p;
      while (p < AClose && blank(S[p])) ++p;
      if (p >= AClose || S[p] != '=') continue;  // a name without a value holds nothing
      ++p;
      while (p < AClose && blank(S[p])) ++p;
      if (p >= AClose || (S[p] != '"' && S[p] != '\'')) break;
      const size_t q1 = p;
      const size_t q2 = S.find(S[q1], q1 + 1);
      if (q2 == std::string::npos || q2 >= AClose) break;
      p = q2 + 1;
      const std::string_view name = std::string_view(S).substr(nameStart, nameEnd - nameStart);
      if (name.substr(0, 5) != "xmlns" || !(name.size() == 5 || (name.size() > 6 && name[5] == ':'))) continue;
      const std::string_view prefix = name.substr(name.size() == 5 ? 5 : 6);
      // w and r under another namespace than the classes write: dropped.
      bool wrong = false;
      if (prefix == "w" || prefix == "r") {
        const std::string_view value = std::string_view(S).substr(q1 + 1, q2 - q1 - 1);
        for (const TStandardPrefix& sp : kStandardPrefixes)
          if (SameAsciiName(sp.Prefix, prefix))
            wrong = !SameAsciiName(sp.Uri, value) && !SameAsciiName(sp.Strict, value);  // ASCII URIs
      }
      if (wrong) {
        size_t from = nameStart;
        while (from > AOpen && blank(S[from - 1])) --from;
        S.erase(from, q2 + 1 - from);
        AClose -= q2 + 1 - from;
        p = from;
        continue;
      }
      declared.push_back(prefix);
    }
  }
  std::string add;
  for (const std::string& prefix : AUsed) {
    if (prefix == "xml" || prefix == "xmlns" || prefix.empty()) continue;
    if (std::find(declared.begin(), declared.end(), prefix) != declared.end()) continue;
    std::u16string uri;
    for (const TStandardPrefix& sp : kStandardPrefixes)
      if (SameAsciiName(sp.Prefix, prefix)) uri = std::u16string(sp.Uri);
    if (uri.empty())
      for (const auto& [p, u] : ASeen)
        if (Utf8Of(p) == prefix) {
          uri = u;
          break;
        }
    // A prefix nobody ever bound (kept content of a part read without the
    // tokenizer's namespace check) still gets a declaration, so the writing
    // stays namespace-well-formed.
    if (uri.empty()) uri = u"urn:undeclared:" + std::u16string(prefix.begin(), prefix.end());
    add += " xmlns:" + prefix + "=\"" + Escaped(uri) + "\"";
  }
  return add;
}

}  // namespace

void XPGWritePart(TStream& AStream, TXpgWriteXML& AWriter, const TXPGBindings& ASeen,
                  const std::function<void(TXpgWriteXML&)>& AWrite, int64_t AReadBytes) {
  // The writing is held in the writer's own buffer (no copy out): only the
  // document element's tag is mended, the rest goes to AStream as written.
  AWriter.SaveToMemory();
  // Line breaks after tags the part may not have had: some room to spare.
  if (AReadBytes > 0) AWriter.Reserve(size_t(AReadBytes) + size_t(AReadBytes) / 8);
  struct TEnd {
    TXpgWriteXML& W;
    ~TEnd() { W.EndHold(); }
  } end{AWriter};
  AWrite(AWriter);
  const std::string_view s = AWriter.Held();
  // The document element: the first start tag after the declaration.
  size_t open = s.find('<');
  while (open != std::string::npos && open + 1 < s.size() && (s[open + 1] == '?' || s[open + 1] == '!'))
    open = s.find('<', open + 1);
  if (open != std::string::npos) {
    size_t close = open;
    while (close < s.size() && s[close] != '>') {
      if (s[close] == '"') {
        const size_t q = s.find('"', close + 1);
        if (q == std::string::npos) break;
        close = q;
      }
      ++close;
    }
    if (close < s.size()) {
      // Only the document element's tag changes: it is mended in a copy of
      // its own, the bytes before and after go out as written.
      std::string tag(s.substr(open, close + 1 - open));
      size_t tagClose = close - open;
      const std::string add = MissingDeclarations(tag, 0, tagClose, ASeen, AWriter.UsedPrefixes());
      // Nearly always the tag needs nothing: the writing goes out in one
      // piece (a memory stream grows once).
      if (add.empty() && tag.size() == close + 1 - open) {
        AStream.WriteBuffer(s.data(), int64_t(s.size()));
        return;
      }
      if (!add.empty()) {
        size_t at = tagClose;
        if (at > 0 && tag[at - 1] == '/') --at;
        while (at > 0 && tag[at - 1] == ' ') --at;
        tag.insert(at, add);
      }
      AStream.WriteBuffer(s.data(), int64_t(open));
      AStream.WriteBuffer(tag.data(), int64_t(tag.size()));
      AStream.WriteBuffer(s.data() + close + 1, int64_t(s.size() - close - 1));
      return;
    }
  }
  AStream.WriteBuffer(s.data(), int64_t(s.size()));
}

}  // namespace xpgQELDOCX
