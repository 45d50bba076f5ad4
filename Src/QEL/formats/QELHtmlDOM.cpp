#include "QEL/formats/QELHtmlDOM.h"

#include <algorithm>
#include <cstring>

#include "Platform/CodePage.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/xml/xpgQELPHtmlText.h"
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

// Elements a browser treats apart when it closes elements: an end tag of
// another name (an inline one, or one of an unknown name) that would have
// to close one of these first is ignored.
bool DomIsSpecial(int32_t ATag)
{
  switch (ATag) {
    case zotADDRESS: case zotAPPLET: case zotAREA: case zotBASE: case zotBASEFONT: case zotBLOCKQUOTE:
    case zotBODY: case zotBR: case zotBUTTON: case zotCAPTION: case zotCENTER: case zotCOL: case zotCOLGROUP:
    case zotDD: case zotDIR: case zotDIV: case zotDL: case zotDT: case zotFIELDSET: case zotFOOTER: case zotFORM:
    case zotFRAME: case zotFRAMESET: case zotH1: case zotH2: case zotH3: case zotH4: case zotH5: case zotH6:
    case zotHEAD: case zotHEADER: case zotHR: case zotHTML: case zotIFRAME: case zotIMG: case zotINPUT:
    case zotLI: case zotLINK: case zotMENU: case zotMETA: case zotNOFRAMES: case zotNOSCRIPT: case zotOBJECT:
    case zotOL: case zotP: case zotPARAM: case zotPRE: case zotSCRIPT: case zotSELECT: case zotSTYLE:
    case zotTABLE: case zotTBODY: case zotTD: case zotTEXTAREA: case zotTFOOT: case zotTH: case zotTHEAD:
    case zotTITLE: case zotTR: case zotUL: return true;
    default: return false;
  }
}

// Blocks of names the tag table does not hold count as special too.
bool DomIsSpecialName(std::u16string_view AName)
{
  static constexpr std::u16string_view kNames[] = {u"article", u"aside",   u"details", u"dialog", u"figcaption",
                                                   u"figure",  u"hgroup",  u"main",    u"nav",    u"section",
                                                   u"summary", u"search",  u"listing", u"xmp",    u"plaintext"};
  for (std::u16string_view n : kNames)
    if (n == AName) return true;
  return false;
}

bool DomIsSpecialNode(const TXpgHtmlDOMNode* ANode)
{
  return ANode->FHtmlTag == 255 ? DomIsSpecialName(ANode->FQName) : DomIsSpecial(ANode->FHtmlTag);
}

bool DomIsTablePart(int32_t ATag)
{
  return ATag == zotTABLE || ATag == zotTBODY || ATag == zotTHEAD || ATag == zotTFOOT || ATag == zotTR ||
         ATag == zotTD || ATag == zotTH || ATag == zotCAPTION || ATag == zotCOLGROUP;
}

// The elements an end tag of a block does not reach past: it closes
// nothing outside the table, cell or caption it stands in. An end tag of a
// table's own parts only stops at a table.
bool DomIsScopeBoundary(int32_t AEndTag, int32_t ATag)
{
  if (ATag == zotHTML) return true;
  if (DomIsTablePart(AEndTag)) return ATag == zotTABLE;
  return ATag == zotTABLE || ATag == zotTD || ATag == zotTH || ATag == zotCAPTION || ATag == zotAPPLET ||
         ATag == zotOBJECT;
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

TQELHtmlDOM::TQELHtmlDOM()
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
  const int32_t tag = DomTagIdOf(AQName);
  CloseHeadFor(tag);
  // A list item ends the open item of its list, a term or definition the
  // open term or definition, a cell the open cell of its row and a row the
  // open row of its table, as in a browser: items are siblings, not nested.
  auto closeOpen = [this](auto AMatch, auto AStop) {
    for (size_t i = FStack.size(); i-- > 1;) {
      auto* n = static_cast<TXpgHtmlDOMNode*>(FStack[i]);
      if (AMatch(n->FHtmlTag)) {
        FStack.resize(i);
        return;
      }
      if (AStop(n)) return;
    }
  };
  auto blockStop = [](const TXpgHtmlDOMNode* ANode) {
    return DomIsSpecialNode(ANode) && ANode->FHtmlTag != zotADDRESS && ANode->FHtmlTag != zotDIV &&
           ANode->FHtmlTag != zotP;
  };
  // A paragraph ends the open paragraph (not one outside the table, cell or
  // object it stands in).
  if (tag == zotP)
    closeOpen([](int32_t T) { return T == zotP; },
              [](const TXpgHtmlDOMNode* ANode) { return DomIsScopeBoundary(zotP, ANode->FHtmlTag) || ANode->FHtmlTag == zotBUTTON; });
  else if (tag == zotLI) closeOpen([](int32_t T) { return T == zotLI; }, blockStop);
  else if (tag == zotDT || tag == zotDD) closeOpen([](int32_t T) { return T == zotDT || T == zotDD; }, blockStop);
  else if (tag == zotTD || tag == zotTH)
    closeOpen([](int32_t T) { return T == zotTD || T == zotTH; },
              [](const TXpgHtmlDOMNode* ANode) { return ANode->FHtmlTag == zotTR || ANode->FHtmlTag == zotTABLE; });
  else if (tag == zotTR)
    closeOpen([](int32_t T) { return T == zotTR; },
              [](const TXpgHtmlDOMNode* ANode) { return ANode->FHtmlTag == zotTABLE; });
  if (!FDoctype.empty()) return;
  if (DomIsBlockCloser(tag) && DomIsParaLike(Current()->FHtmlTag)) CloseCurrent();
}

int64_t TQELHtmlDOM::LoadFromStreamHtml(TStream& AStream)
{
  FDoctype.clear();
  FIgnoreEmptyEnd = false;
  FLeadText.clear();
  FRawOpen.clear();
  FRawBytes = 0;
  // The encoding is decided once, from all the bytes, and the tokenizer
  // reads the page as UTF-8: tags, attributes and text alike.
  const std::string bytes = AStream.ReadRemaining();
  FEncoding = QELHtmlDecideEncoding(bytes);
  const bool asIs = FEncoding.Source != TQELHtmlEncodingSource::BOM &&
                    ((FEncoding.CodePage == CP_UTF8 && IsValidUtf8(bytes)) ||
                     (FEncoding.CodePage == CP_ACP &&
                      std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; })));
  const std::string utf8 = asIs ? std::string() : QELHtmlBytesToUtf8(bytes, FEncoding);
  const std::string_view text = asIs ? std::string_view(bytes) : std::string_view(utf8);
  // The text before the first tag is text of the page, as in a browser:
  // it goes first, with the first tag's event (or alone in a page of no
  // tags at all).
  size_t lead = 0;
  while (lead < text.size()) {
    lead = text.find('<', lead);
    if (lead == std::string_view::npos || lead + 1 >= text.size()) {
      lead = text.size();
      break;
    }
    const char c = text[lead + 1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '!' || c == '?' || c == '/') break;
    ++lead;
  }
  FLeadText.clear();
  // The header of the clipboard's HTML ("Version:0.9 StartHTML:...") is
  // no text of the page.
  const std::string_view leadText = text.substr(0, lead);
  const bool clipHeader = leadText.substr(0, 8) == "Version:" && leadText.find("StartHTML:") != std::string_view::npos;
  if (!clipHeader && !HtmlIsOnlyWhitespaceOrCRLF(DecodeRaw(leadText))) FLeadText = DecodeRaw(leadText);
  TReadOnlyMemoryStream ms(text.data(), int64_t(text.size()));
  const int64_t read = TXpgSimpleDOM::LoadFromStreamHtml(ms);
  AddLeadText();
  return read;
}

bool TQELHtmlDOM::UnclosedRawText(std::u16string& AName, size_t& ABytes) const
{
  if (FRawOpen.empty()) return false;
  AName = FRawOpen;
  ABytes = FRawBytes;
  return true;
}

void TQELHtmlDOM::AddLeadText()
{
  if (FLeadText.empty()) return;
  Root()->AddTextChild(FLeadText);
  FLeadText.clear();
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
  AddLeadText();
  MakeLowercase(FTag);
  const std::string_view rawTag = FTag.View();
  const bool isVoid = DomIsVoidTag(rawTag);
  const TXpgHtmlText textKind = XpgHtmlTextOf(rawTag);
  FRawOpen.clear();
  if (textKind != TXpgHtmlText::Data) {
    FRawOpen = Tag();
    FRawBytes = FText.Length();
  }
  if (FSkipDepth > 0 || int32_t(FStack.size()) > GetMaxDepth()) {
    // Past the depth cap no element is added; the text still is, at the cap
    // (not that of a script, a style sheet and the like).
    if (FSkipDepth == 0) DepthLimitSkips(false);
    const bool shown = textKind == TXpgHtmlText::Data || rawTag == "textarea" || rawTag == "xmp" || rawTag == "plaintext";
    if (FHasText && shown) AddText(Current(), DecodeRaw(FText.View()));
    if (isVoid || (IsEmptyElement() && textKind == TXpgHtmlText::Data)) FIgnoreEmptyEnd = IsEmptyElement();
    else ++FSkipDepth;
    return;
  }
  const std::u16string q = Tag();
  BeforeAddNode(q);
  TXpgHtmlDOMNode* parent = Current();
  auto* node = static_cast<TXpgHtmlDOMNode*>(parent->AddChild(q));
  node->FHtmlTag = uint8_t(DomTagIdOf(q));
  node->FIndex = parent->FECount++;
  node->FVoid = isVoid;
  // Values as written (the attribute list decodes XML's references
  // only), with line ends folded and the page's references decoded.
  std::u16string raw;
  for (int32_t i = 0; i < FAttrList.Count() && i < FAttrCount; ++i) {
    const std::u16string& name = FAttrList.GetAttributes(i);
    XpgDecodeText(FAttributes[size_t(i)].Value.View(), xdfLineEnds, raw, nullptr);
    std::u16string v = QELHtmlDecodeReferences(raw, true);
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
  AddLeadText();
  FRawOpen.clear();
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
  // The end tag closes the nearest open element of its name and what is
  // open inside it. One that closes nothing open (a stray "</center>"
  // between a table and its rows) is ignored, as a browser ignores it: a
  // block's end tag looks no further than the table or cell it stands in,
  // any other stops at the first block (any heading ends any heading).
  const std::u16string name = Tag();
  const bool heading = tag >= zotH1 && tag <= zotH6;
  const bool special = tag == 255 ? DomIsSpecialName(name) : DomIsSpecial(tag);
  bool closed = false;
  for (size_t i = FStack.size(); i-- > 1;) {
    auto* n = static_cast<TXpgHtmlDOMNode*>(FStack[i]);
    const bool match = heading ? n->FHtmlTag >= zotH1 && n->FHtmlTag <= zotH6 : n->FQName == name;
    if (match) {
      FStack.resize(i);
      closed = true;
      break;
    }
    if (special ? DomIsScopeBoundary(tag, n->FHtmlTag) : DomIsSpecialNode(n)) break;
  }
  // A "</p>" that closes no paragraph stands for an empty one, as in a
  // browser: the text before and after it are two blocks, not one word.
  if (!closed && tag == zotP && int32_t(FStack.size()) <= GetMaxDepth()) {
    BeforeAddNode(name);
    TXpgHtmlDOMNode* parent = Current();
    auto* node = static_cast<TXpgHtmlDOMNode*>(parent->AddChild(name));
    node->FHtmlTag = uint8_t(zotP);
    node->FIndex = parent->FECount++;
  }
  CheckText(Current());
}

void TQELHtmlDOM::Comment()
{
  AddLeadText();
  FRawOpen.clear();
  const std::string_view raw = FComment.View();
  const std::u16string text = DomTrimStr(DecodeRaw(raw));
  if (FDoctype.empty() && text.size() >= 7 && DomSameNoCase(std::u16string_view(text).substr(0, 7), u"doctype"))
    FDoctype = text;
  // The text between a comment (or a conditional marker such as
  // "<![endif]>") and the next tag belongs to the current element.
  if (FHasText) AddText(Current(), DecodeRaw(FText.View()));
}

void TQELHtmlDOM::Declaration()
{
  AddLeadText();
  FRawOpen.clear();
  // A processing instruction ("<?php ... ?>") shows nothing in a page; the
  // text after it up to the next tag does, like the text after a comment.
  if (FHasText) AddText(Current(), DecodeRaw(FText.View()));
}

