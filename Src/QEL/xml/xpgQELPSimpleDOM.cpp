/*
 * Builds a tree of named nodes from the tokenizer's tag events, lets callers search and change it,
 * and writes it back through the XML writer. During a load the base reader calls BeginTag and
 * EndTag, and a stack of open nodes, with the root at the bottom, tells where the next node goes.
 * A load therefore has to clear the old tree and push the root before reading starts, and small
 * guard objects undo the load state on return or exception. Parents own their children, while
 * stack entries and search results are only borrowed pointers. Freeing and saving use explicit
 * work lists instead of recursion, so deep trees do not exhaust the call stack.
 */
#include "QEL/xml/xpgQELPSimpleDOM.h"

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace {

// Cuts every character from U+0000 to U+0020 at both ends; inner blanks and a no-break space
// (U+00A0) stay. Text made only of such characters gives an empty string, because the second loop
// stops at b.
std::u16string TrimControls(const std::u16string& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

// Converts UTF-16 to UTF-8 for LoadFromString. It does not fail on bad input: a surrogate without
// its partner is replaced, so the bytes are well-formed UTF-8.
std::string Utf8Of(std::u16string_view S) {
  // The writer's rules are not wanted here: the text is parsed, not written.
  std::string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    uint32_t c = S[i];
    // A high surrogate counts as a pair only when a low one follows. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80. The extra ++i keeps the low
    // half from being read again as a character of its own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no UTF-8 form, so U+FFFD, the replacement character, takes its place.
      c = 0xFFFD;
    }
    if (c < 0x80) r.push_back(char(c));
    else if (c < 0x800) {
      r.push_back(char(0xC0 | (c >> 6)));
      r.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
      r.push_back(char(0xE0 | (c >> 12)));
      r.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(char(0x80 | (c & 0x3F)));
    } else {
      r.push_back(char(0xF0 | (c >> 18)));
      r.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return r;
}

}  // namespace

// ---- TXpgDOMAttribute ----------------------------------------------------------

int32_t TXpgDOMAttribute::GetAsInteger() const { return XmlStrToIntDef(FValue, 0); }

// Base64 text is plain ASCII, so keeping the low byte loses nothing for a well-formed value.
std::string TXpgDOMAttribute::GetAsBase64() const {
  std::string bytes;
  bytes.reserve(FValue.size());
  for (char16_t c : FValue) bytes.push_back(char(c & 0xFF));
  return XPGDecodeBase64(bytes);
}

// ---- TXpgDOMAttributes ---------------------------------------------------------

TXpgDOMAttribute* TXpgDOMAttributes::Add(const std::u16string& AName, const std::u16string& AValue) {
  return Add(AName, AValue, 0);
}

TXpgDOMAttribute* TXpgDOMAttributes::Add(const std::u16string& AName, int32_t AValue) {
  return Add(AName, XmlIntToStr(AValue), 0);
}

TXpgDOMAttribute* TXpgDOMAttributes::Add(const std::u16string& AName, bool AValue) {
  return Add(AName, XmlBoolToStr(AValue), 0);
}

TXpgDOMAttribute* TXpgDOMAttributes::Add(const std::u16string& AName, double AValue) {
  return Add(AName, XmlFloatToStr(AValue), 0);
}

// The other Add overloads end here. Names are not checked for duplicates; Find sees only the first
// of several equal names. The list holds the new object, so the caller may change it through the
// pointer but must not delete it.
TXpgDOMAttribute* TXpgDOMAttributes::Add(const std::u16string& AName, const std::u16string& AValue, int32_t AId) {
  auto* a = new TXpgDOMAttribute(AName, AValue, AId);
  FItems.Add(a);
  return a;
}

// An existing attribute keeps its position and its id; only the value changes. Later duplicates of
// the name are left as they are.
TXpgDOMAttribute* TXpgDOMAttributes::Update(const std::u16string& AName, const std::u16string& AValue) {
  if (TXpgDOMAttribute* a = Find(AName)) {
    a->FValue = AValue;
    return a;
  }
  return Add(AName, AValue);
}

TXpgDOMAttribute* TXpgDOMAttributes::Update(const std::u16string& AName, int32_t AValue) {
  return Update(AName, XmlIntToStr(AValue));
}

TXpgDOMAttribute* TXpgDOMAttributes::Update(const std::u16string& AName, bool AValue) {
  return Update(AName, XmlBoolToStr(AValue));
}

TXpgDOMAttribute* TXpgDOMAttributes::Find(std::u16string_view AName) const {
  for (const auto& a : FItems)
    if (a->FName == AName) return a.get();
  return nullptr;
}

std::u16string TXpgDOMAttributes::FindValue(std::u16string_view AName) const {
  const TXpgDOMAttribute* a = Find(AName);
  return a ? a->FValue : std::u16string();
}

std::u16string TXpgDOMAttributes::FindDef(std::u16string_view AName, const std::u16string& ADefault) const {
  const TXpgDOMAttribute* a = Find(AName);
  return a ? a->FValue : ADefault;
}

int32_t TXpgDOMAttributes::FindValueInt(std::u16string_view AName) const { return FindValueIntDef(AName, 0); }

int32_t TXpgDOMAttributes::FindValueIntDef(std::u16string_view AName, int32_t ADefault) const {
  const TXpgDOMAttribute* a = Find(AName);
  if (!a) return ADefault;
  // ADefault is for an absent attribute only. With ADefault 5, a missing attribute gives 5, "12"
  // gives 12 and "x" gives 0.
  return XmlStrToIntDef(a->FValue, 0);
}

double TXpgDOMAttributes::FindValueFloat(std::u16string_view AName) const { return FindValueFloatDef(AName, 0); }

double TXpgDOMAttributes::FindValueFloatDef(std::u16string_view AName, double ADefault) const {
  const TXpgDOMAttribute* a = Find(AName);
  if (!a) return ADefault;
  return XmlStrToFloatDef(a->FValue, 0);
}

bool TXpgDOMAttributes::FindValueBool(std::u16string_view AName) const {
  const TXpgDOMAttribute* a = Find(AName);
  if (!a) return false;
  return LowerCase(a->FValue) == u"true" || a->FValue == u"1";
}

bool TXpgDOMAttributes::FindValueBoolDef(std::u16string_view AName, bool ADefault) const {
  const TXpgDOMAttribute* a = Find(AName);
  if (!a) return ADefault;
  // Unlike the numeric variants, text that does not convert gives ADefault here, not a fixed
  // value.
  return XmlStrToBoolDef(a->FValue, ADefault);
}

// Compares without building the joined string. With the value "a big b", prefix "." and AValue
// ".big", the word "a" fails on length (4 against 1 + 1), then "big" matches on length (1 + 3),
// prefix and rest.
bool TXpgDOMAttributes::EqualValue(std::u16string_view AName, std::u16string_view AMatchPrefix,
                                   std::u16string_view AValue) const {
  const TXpgDOMAttribute* a = Find(AName);
  if (!a) return false;
  const std::u16string_view v = a->FValue;
  size_t i = 0;
  while (i <= v.size()) {
    size_t j = v.find(u' ', i);
    if (j == std::u16string_view::npos) j = v.size();
    const std::u16string_view w = v.substr(i, j - i);
    // The length test comes first because it guarantees that AValue is at least as long as the
    // prefix; otherwise the last substr could throw. Empty words, which come from doubled blanks
    // or an empty value, never match.
    if (!w.empty() && AValue.size() == AMatchPrefix.size() + w.size() &&
        AValue.substr(0, AMatchPrefix.size()) == AMatchPrefix && AValue.substr(AMatchPrefix.size()) == w)
      return true;
    i = j + 1;
  }
  return false;
}

void TXpgDOMAttributes::Assign(const TXpgDOMAttributes& ASource) {
  // Without this test, assigning an object to itself would clear the source before it is copied.
  if (&ASource == this) return;
  FItems.Clear();
  for (const auto& a : ASource.FItems) Add(a->FName, a->FValue);
}

void TXpgDOMAttributes::Assign(std::u16string_view ASource) {
  FItems.Clear();
  size_t i = 0;
  // The bound is inclusive so that i can reach the end of the text; the last piece then sets i to
  // size + 1 and ends the loop. Doubled blanks give empty pieces, which have no "=" and are
  // skipped.
  while (i <= ASource.size()) {
    size_t j = ASource.find(u' ', i);
    if (j == std::u16string_view::npos) j = ASource.size();
    const std::u16string_view pair = ASource.substr(i, j - i);
    // Advances before the continue below, so a piece without "=" cannot stall the loop.
    i = j + 1;
    const size_t eq = pair.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string name = TrimControls(std::u16string(pair.substr(0, eq)));
    std::u16string value = TrimControls(std::u16string(pair.substr(eq + 1)));
    if (value.size() >= 1 && (value.front() == u'"' || value.front() == u'\'')) {
      const char16_t q = value.front();
      value.erase(0, 1);
      // The value may have been a lone quote and is then empty by now, and back() must not be
      // called on an empty string.
      if (!value.empty() && value.back() == q) value.pop_back();
    }
    // The quotes are already gone at this point, so a="" counts as empty and is dropped too.
    if (!name.empty() && !value.empty()) Add(name, value);
  }
}

// Assign does not fully reverse this: it splits at blanks, so a value such as "x y" comes back as
// "x".
std::u16string TXpgDOMAttributes::AsText() const {
  std::u16string r;
  for (const auto& a : FItems) r += a->FName + u"=\"" + a->FValue + u"\" ";
  return r;
}

// Copies the ids as well, which Assign does not.
std::unique_ptr<TXpgDOMAttributes> TXpgDOMAttributes::Clone() const {
  auto c = std::make_unique<TXpgDOMAttributes>();
  for (const auto& a : FItems) c->Add(a->FName, a->FValue, a->FId);
  return c;
}

// ---- TXpgDOMNode ---------------------------------------------------------------

TXpgDOMNode::TXpgDOMNode(TXpgDOMNode* AParent) : FParent(AParent), FChilds(true) {}

// Nodes move from the child lists to one work list. By the time a node is freed its own child list
// is empty, so its destructor finds nothing to do and calls do not nest, however deep the tree is.
TXpgDOMNode::~TXpgDOMNode() {
  // Children are taken out before they are freed, so freeing a subtree of
  // any depth never recurses.
  std::vector<std::unique_ptr<TXpgDOMNode>> work;
  while (FChilds.Count() > 0) work.push_back(FChilds.ExtractAt(FChilds.Count() - 1));
  while (!work.empty()) {
    std::unique_ptr<TXpgDOMNode> n = std::move(work.back());
    work.pop_back();
    while (n->FChilds.Count() > 0) work.push_back(n->FChilds.ExtractAt(n->FChilds.Count() - 1));
  }
}

TXpgDOMNode* TXpgDOMNode::CreateNode(TXpgDOMNode* AParent) { return new TXpgDOMNode(AParent); }

TXpgDOMNode* TXpgDOMNode::AddChild(const std::u16string& AQName) {
  TXpgDOMNode* n = CreateNode(this);
  // Set again after CreateNode so that the link is right even when an override does not pass
  // AParent on.
  n->FParent = this;
  n->FQName = AQName;
  FChilds.Add(n);
  return n;
}

TXpgDOMNode* TXpgDOMNode::AddChild(const std::u16string& AQName, const std::u16string& AContent) {
  TXpgDOMNode* n = AddChild(AQName);
  n->FContent = AContent;
  return n;
}

TXpgDOMNode* TXpgDOMNode::AddChild(const std::u16string& AQName, bool AContent) {
  return AddChild(AQName, std::u16string(AContent ? u"true" : u"false"));
}

TXpgDOMNode* TXpgDOMNode::AddChild(const std::u16string& AQName, double AContent) {
  return AddChild(AQName, XmlFloatToStr(AContent));
}

TXpgDOMNode* TXpgDOMNode::AddOrGetChild(const std::u16string& AQName) {
  TXpgDOMNode* n = Find(AQName, false);
  return n ? n : AddChild(AQName);
}

// The nullptr tells the caller that the child was not there before; the new one then has to be
// fetched by another lookup.
TXpgDOMNode* TXpgDOMNode::CheckChild(const std::u16string& AQName) {
  TXpgDOMNode* n = Find(AQName, false);
  if (n) return n;
  AddChild(AQName);
  return nullptr;
}

TXpgDOMAttribute* TXpgDOMNode::AddAttribute(const std::u16string& AQName, const std::u16string& AValue) {
  return FAttributes.Add(AQName, AValue);
}

TXpgDOMAttribute* TXpgDOMNode::AddAttribute(const std::u16string& AQName, int32_t AValue) {
  return FAttributes.Add(AQName, AValue);
}

TXpgDOMAttribute* TXpgDOMNode::AddAttribute(const std::u16string& AQName, bool AValue) {
  return FAttributes.Add(AQName, AValue);
}

TXpgDOMAttribute* TXpgDOMNode::AddAttribute(const std::u16string& AQName, double AValue) {
  return FAttributes.Add(AQName, AValue);
}

// An attribute that exists keeps its value; ADefaultValue is used only to create a missing one.
TXpgDOMAttribute* TXpgDOMNode::CheckAttribute(const std::u16string& AQName, const std::u16string& ADefaultValue) {
  TXpgDOMAttribute* a = FAttributes.Find(AQName);
  return a ? a : FAttributes.Add(AQName, ADefaultValue);
}

void TXpgDOMNode::Clear() { FChilds.Clear(); }

void TXpgDOMNode::Delete(int32_t AIndex) { FChilds.Delete(AIndex); }

TXpgDOMNode* TXpgDOMNode::Detach(int32_t AIndex) {
  TXpgDOMNode* n = FChilds.ExtractAt(AIndex).release();
  // Cuts the link so that FindIndex and the sibling methods on the detached node no longer look
  // into the former parent.
  n->FParent = nullptr;
  return n;
}

bool TXpgDOMNode::DeleteChildFirst(std::u16string_view AName) {
  for (int32_t i = 0; i < FChilds.Count(); ++i)
    if (FChilds[i]->FQName == AName) {
      FChilds.Delete(i);
      return true;
    }
  return false;
}

bool TXpgDOMNode::DeleteChildFirst(std::initializer_list<std::u16string_view> ANames) {
  bool any = false;
  // The call stands to the left of || so that it runs for each name; the other way round, the
  // first success would stop further deletions. A name listed twice removes up to two children.
  for (auto n : ANames) any = DeleteChildFirst(n) || any;
  return any;
}

bool TXpgDOMNode::DeleteChildFirst(const std::vector<std::u16string>& ANames) {
  bool any = false;
  for (const auto& n : ANames) any = DeleteChildFirst(n) || any;
  return any;
}

int32_t TXpgDOMNode::DeleteChildAll(std::u16string_view AName) {
  int32_t n = 0;
  // Runs backwards because a deletion moves the later children down by one; the indexes still to
  // be visited stay valid.
  for (int32_t i = FChilds.Count() - 1; i >= 0; --i)
    if (FChilds[i]->FQName == AName) {
      FChilds.Delete(i);
      ++n;
    }
  return n;
}

void TXpgDOMNode::Insert(TXpgDOMNode* ANode) {
  if (!ANode) return;
  // Walks from this node up to the root. If ANode is on that way, adding it would close a loop in
  // which a node owns its own ancestor. The check comes before any change, so a throw leaves both
  // trees as they were.
  for (const TXpgDOMNode* p = this; p; p = p->FParent)
    if (p == ANode) throw QELException(u"Can not insert a node into itself");
  if (ANode->FParent) {
    const int32_t i = ANode->FParent->FChilds.IndexOf(ANode);
    // Leaves the old list before joining the new one, since two owning lists would both free the
    // node. The release keeps the extracted pointer from deleting it. Under the same parent the
    // node just moves to the end.
    if (i >= 0) ANode->FParent->FChilds.ExtractAt(i).release();
  }
  ANode->FParent = this;
  FChilds.Add(ANode);
}

// Searches the parent's list from its start each time, so stepping through many children with
// NextSibling costs far more than a loop over GetItems.
int32_t TXpgDOMNode::FindIndex() const { return FParent ? FParent->FChilds.IndexOf(this) : -1; }

TXpgDOMNode* TXpgDOMNode::NextSibling() const {
  const int32_t i = FindIndex();
  // The index is -1 when there is no parent, so this test also protects the use of FParent.
  if (i < 0 || i + 1 >= FParent->Count()) return nullptr;
  return FParent->GetItems(i + 1);
}

TXpgDOMNode* TXpgDOMNode::PrevSibling() const {
  const int32_t i = FindIndex();
  if (i <= 0) return nullptr;
  return FParent->GetItems(i - 1);
}

TXpgDOMNode* TXpgDOMNode::Find(std::u16string_view APathName, bool ARequired) const {
  const TXpgDOMNode* cur = this;
  std::u16string_view rest = APathName;
  while (true) {
    const size_t slash = rest.find(u'/');
    // For the last segment slash is npos, and substr then returns all of rest.
    const std::u16string_view seg = rest.substr(0, slash);
    TXpgDOMNode* hit = nullptr;
    for (const auto& c : cur->FChilds)
      if (c->FQName == seg) {
        hit = c.get();
        break;
      }
    if (!hit) {
      if (ARequired)
        throw QELException(u"XML error: Can not find expected node \"" + std::u16string(rest) + u"\"");
      return nullptr;
    }
    if (slash == std::u16string_view::npos) return hit;
    // Only the first match is followed. If the first of two "a" children lacks a "b" and the
    // second has one, the path "a/b" is not found here, while FindAll finds it.
    cur = hit;
    rest = rest.substr(slash + 1);
  }
}

bool TXpgDOMNode::Find(std::u16string_view APathName, TXpgDOMNode*& ANode) const {
  ANode = Find(APathName, false);
  return ANode != nullptr;
}

// The order of ANames decides, not document order: for children x, y and the names {y, x} the
// result is 0 with y. When it throws, ANode is left unchanged.
int32_t TXpgDOMNode::Find(std::initializer_list<std::u16string_view> ANames, bool ARequired,
                          TXpgDOMNode*& ANode) const {
  int32_t k = 0;
  for (auto name : ANames) {
    for (const auto& c : FChilds)
      if (c->FQName == name) {
        ANode = c.get();
        return k;
      }
    ++k;
  }
  if (ARequired) throw QELException(u"Can not find expected node");
  ANode = nullptr;
  return -1;
}

int32_t TXpgDOMNode::Find(const std::vector<std::u16string>& ANames, bool ARequired, TXpgDOMNode*& ANode) const {
  for (size_t k = 0; k < ANames.size(); ++k)
    for (const auto& c : FChilds)
      if (c->FQName == ANames[k]) {
        ANode = c.get();
        return int32_t(k);
      }
  if (ARequired) throw QELException(u"Can not find expected node");
  ANode = nullptr;
  return -1;
}

// Goes down one level per segment, keeping all nodes reached so far. If the first "a" holds b1 and
// b2 and the second holds b3, "a/b" gives b1, b2, b3. No match gives an empty list, not nullptr.
std::unique_ptr<TXpgDOMNodeList> TXpgDOMNode::FindAll(std::u16string_view APathName) const {
  std::vector<const TXpgDOMNode*> level{this};
  std::u16string_view rest = APathName;
  while (true) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view seg = rest.substr(0, slash);
    std::vector<const TXpgDOMNode*> next;
    for (const TXpgDOMNode* n : level)
      for (const auto& c : n->FChilds)
        if (c->FQName == seg) next.push_back(c.get());
    level.swap(next);
    if (slash == std::u16string_view::npos || level.empty()) break;
    rest = rest.substr(slash + 1);
  }
  auto list = std::make_unique<TXpgDOMNodeList>();
  for (const TXpgDOMNode* n : level) list->Add(const_cast<TXpgDOMNode*>(n));
  return list;
}

// An absent attribute reads as empty text, so an empty AValue also matches a child without that
// attribute.
TXpgDOMNode* TXpgDOMNode::FindChildWithAttrValue(std::u16string_view AAttribute, std::u16string_view AValue) const {
  for (const auto& c : FChilds)
    if (c->FAttributes.FindValue(AAttribute) == AValue) return c.get();
  return nullptr;
}

std::u16string TXpgDOMNode::GetContent(std::u16string_view APathName) const {
  const TXpgDOMNode* n = Find(APathName, false);
  return n ? n->FContent : std::u16string();
}

int32_t TXpgDOMNode::GetAsInteger() const {
  int32_t v = 0;
  // Uses v only after a successful conversion; the getters below follow the same pattern.
  return XmlTryStrToInt(FContent, v) ? v : 0;
}

double TXpgDOMNode::GetAsFloat() const {
  double v = 0;
  return XmlTryStrToFloat(FContent, v) ? v : 0;
}

bool TXpgDOMNode::GetAsBoolean() const {
  bool v = false;
  return XmlTryStrToBool(FContent, v) ? v : false;
}

TDateTime TXpgDOMNode::GetAsDateTime() const {
  TDateTime v = 0;
  return XmlTryStrToDateTime(FContent, v) ? v : 0;
}

void TXpgDOMNode::SetAsInteger(int32_t AValue) { FContent = XmlIntToStr(AValue); }
void TXpgDOMNode::SetAsFloat(double AValue) { FContent = XmlFloatToStr(AValue); }
void TXpgDOMNode::SetAsBoolean(bool AValue) { FContent = XmlBoolToStr(AValue); }
void TXpgDOMNode::SetAsDateTime(TDateTime AValue) { FContent = XmlDateTimeToStr(AValue); }

// ---- TXpgSimpleDOM ------------------------------------------------------------

TXpgSimpleDOM::TXpgSimpleDOM() { RecreateRoot(); }

TXpgSimpleDOM::~TXpgSimpleDOM() {
  FStack.clear();
  FRoot.reset();
}

void TXpgSimpleDOM::RecreateRoot() {
  // The stack points into the tree that is about to be freed, so it is emptied first.
  FStack.clear();
  FRoot.reset(CreateRoot());
  FRoot->FQName = u"__ROOT__";
}

TXpgDOMNode* TXpgSimpleDOM::CreateRoot() { return new TXpgDOMNode(nullptr); }

int32_t TXpgSimpleDOM::GetAttributeId(const std::u16string& AName) {
  (void)AName;
  return -1;
}

// The root object itself survives, so a pointer from GetRoot stays valid, but pointers to nodes
// below it do not.
void TXpgSimpleDOM::Clear() {
  TXpgReadXML::Clear();
  FStack.clear();
  FSkipDepth = 0;
  FRoot->Clear();
}

int64_t TXpgSimpleDOM::LoadFromStream(TStream& AStream) {
  Clear();
  // Must follow Clear, which empties the stack. With the root at the bottom, the first BeginTag
  // has a parent.
  FStack.push_back(FRoot.get());
  FHtmlLoad = false;
  struct TPop {
    TXpgSimpleDOM& D;
    ~TPop() {
      D.FStack.clear();
      D.FSkipDepth = 0;
    }
  } pop{*this};
  return TXpgReadXML::LoadFromStream(AStream);
}

int64_t TXpgSimpleDOM::LoadFromStreamHtml(TStream& AStream) {
  Clear();
  FStack.push_back(FRoot.get());
  FHtmlLoad = true;
  struct TPop {
    TXpgSimpleDOM& D;
    ~TPop() {
      D.FStack.clear();
      D.FSkipDepth = 0;
      D.FHtmlLoad = false;
    }
  } pop{*this};
  return TXpgReadXML::LoadFromStreamHtml(AStream);
}

void TXpgSimpleDOM::BeginTag() {
  // The stack also holds the root, so with a cap of 2 it has three entries when a third-level tag
  // arrives, and 3 > 2 skips that tag. FSkipDepth becomes 1, a tag inside it makes 2, and two
  // EndTag calls bring it back to 0, after which nodes are added again.
  if (FSkipDepth > 0 || int32_t(FStack.size()) > GetMaxDepth()) {
    // Only HTML gets here beyond the cap (the tokenizer skips deep XML).
    if (FSkipDepth == 0) DepthLimitSkips();
    ++FSkipDepth;
    return;
  }
  const std::u16string q = QName();
  // The hook runs before the node exists, so an override sees the tree without it.
  BeforeAddNode(q);
  TXpgDOMNode* parent = FStack.empty() ? FRoot.get() : FStack.back();
  TXpgDOMNode* node = parent->AddChild(q);
  // The text after an empty element ("<a/>tail") is not its content.
  if (FHasText && !IsEmptyElement()) {
    node->FContent = Text();
    if (!FPreserveSpaces) node->FContent = TrimControls(node->FContent);
  }
  for (int32_t i = 0; i < FAttrList.Count(); ++i) {
    const std::u16string& name = FAttrList.GetAttributes(i);
    std::u16string v = FAttrList.GetValues(i);
    // XML values come normalised from the reader; character references in
    // them (&#10;) are data and are kept.
    if (FHtmlLoad) HtmlCheckText(v);
    node->FAttributes.Add(name, v, GetAttributeId(name));
  }
  // Pushed for empty elements too, so every BeginTag needs its EndTag; otherwise later siblings
  // would become children of this node.
  FStack.push_back(node);
}

void TXpgSimpleDOM::EndTag() {
  if (FSkipDepth > 0) {
    --FSkipDepth;
    return;
  }
  // The root is never popped here, so surplus end tags do no harm to the nesting.
  if (FStack.size() > 1) FStack.pop_back();
}

int64_t TXpgSimpleDOM::LoadFromFile(const std::u16string& AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(f);
}

int64_t TXpgSimpleDOM::LoadFromString(const std::u16string& AStr) {
  Clear();
  const std::string bytes = Utf8Of(AStr);
  TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
  // Text in hand is often a fragment of a larger document (the VML of a
  // picture): its prefixes need no declarations.
  struct TFlag {
    TXpgSimpleDOM& D;
    bool Check;
    ~TFlag() {
      D.FIgnoreDeclaredEncoding = false;
      D.SetCheckNamespaces(Check);
    }
  } flag{*this, GetCheckNamespaces()};
  // The bytes are UTF-8 made by Utf8Of, so an encoding named in the text does not describe them.
  // The guard above is set up first: it has saved the namespace setting before the next line
  // switches it off, and restores it even when loading throws.
  FIgnoreDeclaredEncoding = true;
  SetCheckNamespaces(false);
  return LoadFromStream(s);
}

// Stops at the first byte outside the accepted set, which includes NUL and tab: "<a/>" followed by
// a NUL gives 4. Accepted bytes are all ASCII, so widening them to UTF-16 is exact. A null ABuf or
// a size of 0 loads empty text, which still clears the old tree.
int64_t TXpgSimpleDOM::LoadFromBuffer(const char* ABuf, int64_t AMaxSize) {
  int64_t n = 0;
  if (ABuf)
    while (n < AMaxSize) {
      const unsigned char c = uint8_t(ABuf[n]);
      if (!(c == 10 || c == 13 || (c >= 32 && c <= 126))) break;
      ++n;
    }
  LoadFromString(std::u16string(ABuf, ABuf + n));
  return n;
}

void TXpgSimpleDOM::SaveToStream(TStream& AStream) const {
  TXpgWriteXML w;
  w.SaveToStream(AStream);
  if (FRoot->Count() == 0) return;
  struct TFrame {
    const TXpgDOMNode* Node;
    int32_t Next;
  };
  std::vector<TFrame> stack;
  // Writes one node's start (or the whole node when it is a leaf); a node
  // with children is continued by the loop below.
  auto open = [&](const TXpgDOMNode* n) {
    // Attributes are handed to the writer before the tag they belong to, as both SimpleTag and
    // BeginTag come after this loop.
    for (const auto& a : n->FAttributes.FItems) w.AddAttribute(a->FName, a->FValue);
    if (n->Count() == 0) {
      w.FText = n->FContent;
      w.SimpleTag(n->FQName);
    } else {
      w.BeginTag(n->FQName);
      stack.push_back(TFrame{n, 0});
    }
  };
  open(FRoot->GetItems(0));
  // For a node a with a leaf b and a node c holding a leaf d, the calls are BeginTag a, SimpleTag
  // b, BeginTag c, SimpleTag d, then EndTag for c and for a.
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next < top.Node->Count()) {
      // Next is advanced before open runs, because open may push a frame and reallocate the
      // vector, after which top is no longer valid.
      const TXpgDOMNode* child = top.Node->GetItems(top.Next++);
      open(child);
    } else {
      w.EndTag();
      stack.pop_back();
    }
  }
}

void TXpgSimpleDOM::SaveToFile(const std::u16string& AFilename) const {
  WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream); });
}

std::u16string TXpgSimpleDOM::SaveToString() const {
  TMemoryStream s;
  SaveToStream(s);
  std::u16string r;
  XpgDecodeUtf8(s.AsString(), r);
  return r;
}
