#include "QEL/formats/QELHtmlDOM.h"

#include <algorithm>
#include <cstring>

#include "Platform/CodePage.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXMLUtils.h"

namespace {

char16_t DomLowerAscii(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

std::u16string DomLowerStr(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r) c = DomLowerAscii(c);
  return r;
}

bool DomSameNoCase(std::u16string_view A, std::u16string_view B)
{
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (DomLowerAscii(A[i]) != DomLowerAscii(B[i])) return false;
  return true;
}

std::u16string DomTrimStr(std::u16string_view S)
{
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return std::u16string(S.substr(b, e - b));
}

bool DomIsVoidTag(std::string_view ATag)
{
  static constexpr std::string_view kDomVoid[] = {"area", "base",  "basefont", "br",      "col",
                                               "frame", "hr",   "img",      "input",   "isindex",
                                               "link", "meta", "param",    "source",  "wbr",
                                               "embed", "track"};
  for (std::string_view v : kDomVoid)
    if (v == ATag) return true;
  return false;
}

bool DomIsBlockCloser(int32_t ATag)
{
  return ATag == zotDIV || ATag == zotTABLE || ATag == zotTD || ATag == zotTH || ATag == zotTR;
}

bool DomIsParaLike(int32_t ATag) { return ATag == zotP || (ATag >= zotH1 && ATag <= zotH6); }

// Elements that belong in a page's head; any other element of the table
// ends the head, as it starts the page's body in a browser. Elements of
// unknown names stay where they are (a damaged "<meta" among them).
bool DomIsHeadContent(int32_t ATag)
{
  switch (ATag) {
    case zotBASE:
    case zotBASEFONT:
    case zotLINK:
    case zotMETA:
    case zotTITLE:
    case zotSTYLE:
    case zotSCRIPT:
    case zotNOSCRIPT:
    case zotNOFRAMES:
    case zotOBJECT:
    case zotPARAM:
    case zotHEAD:
    case zotHTML:
    case 255: return true;
    default: return false;
  }
}

// Elements whose content is text in a browser, whatever it looks like.
bool DomIsTextOnly(int32_t ATag) { return ATag == zotTITLE || ATag == zotSTYLE || ATag == zotSCRIPT || ATag == zotTEXTAREA; }

int32_t DomTagIdOf(std::u16string_view AName)
{
  const int32_t id = QELHtmlTagId(AName);
  // "text" and "document" name the tree's own node kinds, never an element.
  if (id < 0 || id == zotTEXT || id == zotDOCUMENT) return 255;
  return id;
}

}  // namespace

// ---- TXpgHtmlDOMNode -------------------------------------------------------------

TXpgDOMNode* TXpgHtmlDOMNode::CreateNode(TXpgDOMNode* AParent) { return new TXpgHtmlDOMNode(AParent); }

TXpgHtmlDOMNode* TXpgHtmlDOMNode::FirstChild() const { return Count() > 0 ? GetItems(0) : nullptr; }

TXpgHtmlDOMNode* TXpgHtmlDOMNode::NextSibling() const { return static_cast<TXpgHtmlDOMNode*>(TXpgDOMNode::NextSibling()); }

TXpgHtmlDOMNode* TXpgHtmlDOMNode::PrevSibling() const { return static_cast<TXpgHtmlDOMNode*>(TXpgDOMNode::PrevSibling()); }

TXpgHtmlDOMNode* TXpgHtmlDOMNode::GetNthChild(int32_t AIndex) const
{
  if (AIndex < 0) return nullptr;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FIndex == AIndex) return GetItems(i);
  return nullptr;
}

TXpgHtmlDOMNode* TXpgHtmlDOMNode::PrevSiblingNotText() const
{
  const TXpgHtmlDOMNode* p = Parent();
  if (!p) return nullptr;
  for (int32_t i = FindIndex() - 1; i >= 0; --i)
    if (!p->GetItems(i)->IsText()) return p->GetItems(i);
  return nullptr;
}

TXpgHtmlDOMNode* TXpgHtmlDOMNode::FindParent(int32_t ATag) const
{
  for (TXpgHtmlDOMNode* p = Parent(); p; p = p->Parent())
    if (p->FHtmlTag == ATag && !p->IsText()) return p;
  return nullptr;
}

TXpgHtmlDOMNode* TXpgHtmlDOMNode::FindParentWithId(const std::u16string& AId) const
{
  for (TXpgHtmlDOMNode* p = Parent(); p; p = p->Parent())
    if (p->HasAttr(u"id") && p->Attr(u"id") == AId) return p;
  return nullptr;
}

TXpgHtmlDOMNode* TXpgHtmlDOMNode::FindParentWithClass(const std::u16string& AClass) const
{
  for (TXpgHtmlDOMNode* p = Parent(); p; p = p->Parent()) {
    const std::u16string cls = p->Attr(u"class");
    size_t start = 0;
    while (start <= cls.size()) {
      size_t sp = cls.find(u' ', start);
      if (sp == std::u16string::npos) sp = cls.size();
      if (DomLowerStr(DomTrimStr(std::u16string_view(cls).substr(start, sp - start))) == AClass) return p;
      start = sp + 1;
    }
  }
  return nullptr;
}

bool TXpgHtmlDOMNode::ContentIsWhitespaceOrCRLF() const { return HtmlIsOnlyWhitespaceOrCRLF(FContent); }

TXpgHtmlDOMNode* TXpgHtmlDOMNode::AddTextChild(const std::u16string& AText)
{
  auto* n = static_cast<TXpgHtmlDOMNode*>(AddChild(u"text"));
  n->FContent = AText;
  n->FHtmlTag = zotTEXT;
  n->FIndex = -1;
  n->FIsText = true;
  return n;
}

std::u16string TXpgHtmlDOMNode::Attr(std::u16string_view AName) const
{
  for (int32_t i = 0; i < FAttributes.Count(); ++i)
    if (DomSameNoCase(FAttributes[i]->FName, AName)) return FAttributes[i]->FValue;
  return {};
}

bool TXpgHtmlDOMNode::HasAttr(std::u16string_view AName) const
{
  for (int32_t i = 0; i < FAttributes.Count(); ++i)
    if (DomSameNoCase(FAttributes[i]->FName, AName)) return true;
  return false;
}

// ---- TQELHtmlDOM -------------------------------------------------------------------

TQELHtmlDOM::TQELHtmlDOM(TZoCSS* ACSS) : FCSS(ACSS)
{
  RecreateRoot();
  FPreserveSpaces = true;
  FHtmlRawMode = true;
  FDecodeEnteties = false;
  FDecodeUTF8 = false;  // text is decoded here, from the UTF-8 the page was turned into
}

TQELHtmlDOM::~TQELHtmlDOM() = default;

TXpgDOMNode* TQELHtmlDOM::CreateRoot() { return new TXpgHtmlDOMNode(nullptr); }

int32_t TQELHtmlDOM::GetAttributeId(const std::u16string& AName) { return QELHtmlAttributeId(AName); }

TXpgHtmlDOMNode* TQELHtmlDOM::Current() const
{
  return static_cast<TXpgHtmlDOMNode*>(FStack.empty() ? FRoot.get() : FStack.back());
}

void TQELHtmlDOM::CloseCurrent()
{
  if (FStack.size() > 1) FStack.pop_back();
}

size_t TQELHtmlDOM::OpenHead() const
{
  for (size_t i = FStack.size(); i-- > 1;)
    if (static_cast<TXpgHtmlDOMNode*>(FStack[i])->FHtmlTag == zotHEAD) return i;
  return 0;
}

void TQELHtmlDOM::CloseHeadFor(int32_t ATag)
{
  const size_t head = OpenHead();
  if (head == 0) return;
  if (ATag != zotBODY) {
    if (DomIsHeadContent(ATag)) return;
    for (size_t i = head + 1; i < FStack.size(); ++i)
      if (DomIsTextOnly(static_cast<TXpgHtmlDOMNode*>(FStack[i])->FHtmlTag)) return;
  }
  FStack.resize(head);
}

void TQELHtmlDOM::BeforeAddNode(const std::u16string& AQName)
{
  // A head left open (an unclosed element in it, a damaged "</head>") ends
  // where the body begins.
  CloseHeadFor(DomTagIdOf(AQName));
  if (!FDoctype.empty()) return;
  if (DomIsBlockCloser(DomTagIdOf(AQName)) && DomIsParaLike(Current()->FHtmlTag)) CloseCurrent();
}

int64_t TQELHtmlDOM::LoadFromStreamHtml(TStream& AStream)
{
  FDoctype.clear();
  FIgnoreEmptyEnd = false;
  // The encoding is decided once, from all the bytes, and the tokenizer
  // reads the page as UTF-8: tags, attributes and text alike.
  const std::string bytes = AStream.ReadRemaining();
  FEncoding = QELHtmlDecideEncoding(bytes);
  const bool asIs = FEncoding.Source != TQELHtmlEncodingSource::BOM &&
                    ((FEncoding.CodePage == CP_UTF8 && IsValidUtf8(bytes)) ||
                     (FEncoding.CodePage == CP_ACP &&
                      std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; })));
  if (asIs) {
    TReadOnlyMemoryStream ms(bytes.data(), int64_t(bytes.size()));
    return TXpgSimpleDOM::LoadFromStreamHtml(ms);
  }
  const std::string utf8 = QELHtmlBytesToUtf8(bytes, FEncoding);
  TReadOnlyMemoryStream ms(utf8.data(), int64_t(utf8.size()));
  return TXpgSimpleDOM::LoadFromStreamHtml(ms);
}

std::u16string TQELHtmlDOM::DecodeRaw(std::string_view ARaw)
{
  std::u16string r;
  XpgDecodeText(ARaw, xdfLineEnds, r, nullptr);
  return r;
}

void TQELHtmlDOM::AddText(TXpgHtmlDOMNode* AParent, const std::u16string& AText)
{
  if (AText.empty()) return;
  if (AParent->Count() == 0) {
    AParent->FContent += AText;
    return;
  }
  TXpgHtmlDOMNode* last = AParent->GetItems(AParent->Count() - 1);
  if (last->IsText()) last->FContent += AText;
  else AParent->AddTextChild(AText);
}

void TQELHtmlDOM::CheckText(TXpgHtmlDOMNode* AParent)
{
  if (HasTextAfterEnd()) AddText(AParent, DecodeRaw(FText.View()));
}

void TQELHtmlDOM::BeginTag()
{
  MakeLowercase(FTag);
  const std::string_view rawTag = FTag.View();
  const bool isVoid = DomIsVoidTag(rawTag);
  if (FSkipDepth > 0 || int32_t(FStack.size()) > GetMaxDepth()) {
    // Past the depth cap no element is added; the text still is, at the cap.
    if (FSkipDepth == 0) DepthLimitSkips(false);
    if (FHasText) AddText(Current(), DecodeRaw(FText.View()));
    if (isVoid || IsEmptyElement()) FIgnoreEmptyEnd = IsEmptyElement();
    else ++FSkipDepth;
    return;
  }
  const std::u16string q = Tag();
  BeforeAddNode(q);
  TXpgHtmlDOMNode* parent = Current();
  auto* node = static_cast<TXpgHtmlDOMNode*>(parent->AddChild(q));
  node->FHtmlTag = uint8_t(DomTagIdOf(q));
  node->FIndex = parent->FECount++;
  for (int32_t i = 0; i < FAttrList.Count(); ++i) {
    const std::u16string& name = FAttrList.GetAttributes(i);
    std::u16string v = FAttrList.GetValues(i);
    HtmlCheckText(v);
    node->FAttributes.Add(name, v, GetAttributeId(DomLowerStr(name)));
  }
  // The text after a void element is its content; after "<x/>" of any
  // other element it follows the element (EndTag adds it).
  if (FHasText && (!IsEmptyElement() || isVoid)) node->FContent = DecodeRaw(FText.View());
  FStack.push_back(node);
  if (isVoid) {
    CloseCurrent();
    FIgnoreEmptyEnd = IsEmptyElement();
  }
}

void TQELHtmlDOM::EndTag()
{
  if (IsEmptyElement() && FIgnoreEmptyEnd) {
    FIgnoreEmptyEnd = false;
    return;
  }
  FIgnoreEmptyEnd = false;
  if (FSkipDepth > 0) {
    --FSkipDepth;
    if (HasTextAfterEnd()) AddText(Current(), DecodeRaw(FText.View()));
    return;
  }
  MakeLowercase(FTag);
  // The end tag of a void element (a stray "</br>") closes nothing.
  if (FStack.size() <= 1 || DomIsVoidTag(FTag.View())) {
    CheckText(Current());
    return;
  }
  const int32_t tag = DomTagIdOf(Tag());
  // "</head>" closes the head with whatever is still open in it.
  if (const size_t head = tag == zotHEAD ? OpenHead() : 0; head > 0) {
    FStack.resize(head);
    CheckText(Current());
    return;
  }
  if (DomIsBlockCloser(tag) && DomIsParaLike(Current()->FHtmlTag)) CloseCurrent();
  CloseCurrent();
  CheckText(Current());
}

void TQELHtmlDOM::Comment()
{
  const std::string_view raw = FComment.View();
  const std::u16string text = DomTrimStr(DecodeRaw(raw));
  if (FDoctype.empty() && text.size() >= 7 && DomSameNoCase(std::u16string_view(text).substr(0, 7), u"doctype"))
    FDoctype = text;
  if (Current()->FHtmlTag == zotSTYLE && FCSS) {
    TZoCSSParser parser(FCSS);
    parser.Parse(text);
  }
  // The text between a comment (or a conditional marker such as
  // "<![endif]>") and the next tag belongs to the current element.
  if (FHasText) AddText(Current(), DecodeRaw(FText.View()));
}

void TQELHtmlDOM::Declaration()
{
  // A processing instruction ("<?php ... ?>") shows nothing in a page; the
  // text after it up to the next tag does, like the text after a comment.
  if (FHasText) AddText(Current(), DecodeRaw(FText.View()));
}

