#include "QEL/formats/QELHtmlDOM.h"

#include <algorithm>
#include <cstring>

#include "Platform/CodePage.h"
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

int32_t DomTagIdOf(std::u16string_view AName)
{
  const int32_t id = QELHtmlTagId(AName);
  // "text" and "document" name the tree's own node kinds, never an element.
  if (id < 0 || id == zotTEXT || id == zotDOCUMENT) return 255;
  return id;
}

// The value after "charset=" up to ";" (or the end), lower-cased and trimmed.
std::u16string DomCharsetOfContent(const std::u16string& AContent)
{
  const size_t p = AContent.find(u"charset=");
  if (p == std::u16string::npos) return {};
  std::u16string v = AContent.substr(p + 8);
  const size_t semi = v.find(u';');
  if (semi != std::u16string::npos) v.resize(semi);
  return DomLowerStr(DomTrimStr(v));
}

bool DomIsUtf8Name(const std::u16string& AName) { return AName == u"utf-8" || AName == u"utf8"; }

// The code page a charset names (lower case); 0 for names we don't read
// (they stay Latin-1) and for UTF-8.
int32_t DomCodePageOf(const std::u16string& AName)
{
  std::string n;
  for (char16_t c : AName) n.push_back(c < 0x80 ? char(c) : '?');
  auto digits = [](std::string_view S) {
    return !S.empty() && S.size() <= 5 && S.find_first_not_of("0123456789") == std::string_view::npos;
  };
  int32_t cp = 0;
  if (n == "shift_jis" || n == "shift-jis" || n == "sjis" || n == "windows-31j") cp = 932;
  else if (n == "gb2312" || n == "gbk") cp = 936;
  else if (n == "euc-kr" || n == "ks_c_5601-1987") cp = 949;
  else if (n == "big5") cp = 950;
  else if (n == "koi8-r") cp = 20866;
  else if (n.rfind("windows-", 0) == 0 && digits(std::string_view(n).substr(8))) cp = std::stoi(n.substr(8));
  else if (n.rfind("cp", 0) == 0 && digits(std::string_view(n).substr(2))) cp = std::stoi(n.substr(2));
  else if (n.rfind("iso-8859-", 0) == 0 && digits(std::string_view(n).substr(9))) {
    const int k = std::stoi(n.substr(9));
    if (k >= 2 && k <= 16) cp = 28590 + k;
  }
  try {
    if (cp != 0 && !IsSupportedCodePage(cp)) cp = 0;
  } catch (const QELException&) {
    cp = 0;
  }
  return cp;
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
  FDecodeUTF8 = false;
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

void TQELHtmlDOM::BeforeAddNode(const std::u16string& AQName)
{
  if (!FDoctype.empty()) return;
  if (DomIsBlockCloser(DomTagIdOf(AQName)) && DomIsParaLike(Current()->FHtmlTag)) CloseCurrent();
}

int64_t TQELHtmlDOM::LoadFromStreamHtml(TStream& AStream)
{
  FDoctype.clear();
  FIgnoreEmptyEnd = false;
  // The first decoding comes from the bytes; the tokenizer reads the stream
  // from the same position afterwards.
  const int64_t pos = AStream.GetPosition();
  std::string head(4096, '\0');
  const int64_t n = AStream.Read(head.data(), int64_t(head.size()));
  head.resize(size_t(std::max<int64_t>(n, 0)));
  AStream.SetPosition(pos);
  // A declared charset holds; without one the bytes are UTF-8 when they are
  // well-formed UTF-8 from start to end, else Latin-1.
  const std::u16string charset = QELHtmlDeclaredCharset(head);
  if (charset.empty()) {
    FDecodeUTF8 = AStream.RemainingIsValidUtf8();
    FCodePage = 0;
  } else {
    FDecodeUTF8 = DomIsUtf8Name(charset);
    FCodePage = FDecodeUTF8 ? 0 : DomCodePageOf(charset);
  }
  return TXpgSimpleDOM::LoadFromStreamHtml(AStream);
}

std::u16string TQELHtmlDOM::DecodeRaw(std::string_view ARaw) const
{
  std::u16string r;
  if (FDecodeUTF8) {
    XpgDecodeText(ARaw, xdfLineEnds, r, nullptr);
  } else if (FCodePage != 0) {
    try {
      r = CodePageToUnicode(ARaw, FCodePage);
    } catch (const QELException&) {
      r.clear();
      for (char c : ARaw) r.push_back(char16_t(uint8_t(c)));
    }
  } else {
    r.reserve(ARaw.size());
    for (char c : ARaw) r.push_back(char16_t(uint8_t(c)));
  }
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

void TQELHtmlDOM::CheckMetaCharset(const TXpgHtmlDOMNode* ANode)
{
  std::u16string cs;
  if (ANode->HasAttr(u"charset")) cs = DomLowerStr(DomTrimStr(ANode->Attr(u"charset")));
  else if (ANode->HasAttr(u"content")) cs = DomCharsetOfContent(ANode->Attr(u"content"));
  if (cs.empty()) return;
  FDecodeUTF8 = DomIsUtf8Name(cs);
  FCodePage = FDecodeUTF8 ? 0 : DomCodePageOf(cs);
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
  if (node->FHtmlTag == zotMETA) CheckMetaCharset(node);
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
  if (DomIsBlockCloser(DomTagIdOf(Tag())) && DomIsParaLike(Current()->FHtmlTag)) CloseCurrent();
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

namespace {

// The value of a "name=" pseudo-attribute in the lower-cased text ATag:
// quoted or not, up to its quote, a blank, ";", ">" or "?".
std::string DomValueAfter(const std::string& ATag, std::string_view AName)
{
  const size_t at = ATag.find(AName);
  if (at == std::string::npos) return {};
  size_t v = at + AName.size();
  while (v < ATag.size() && (ATag[v] == ' ' || ATag[v] == '\t')) ++v;
  char quote = 0;
  if (v < ATag.size() && (ATag[v] == '"' || ATag[v] == '\'')) quote = ATag[v++];
  while (v < ATag.size() && (ATag[v] == ' ' || ATag[v] == '\t')) ++v;
  size_t e = v;
  while (e < ATag.size() && ATag[e] != quote && ATag[e] != ' ' && ATag[e] != '\t' && ATag[e] != ';' &&
         ATag[e] != '>' && ATag[e] != '?' && ATag[e] != '"' && ATag[e] != '\'')
    ++e;
  return ATag.substr(v, e - v);
}

}  // namespace

std::u16string QELHtmlDeclaredCharset(std::string_view ABytes)
{
  if (ABytes.size() >= 3 && uint8_t(ABytes[0]) == 0xEF && uint8_t(ABytes[1]) == 0xBB && uint8_t(ABytes[2]) == 0xBF)
    return u"utf-8";
  if (ABytes.size() >= 2 && ((uint8_t(ABytes[0]) == 0xFF && uint8_t(ABytes[1]) == 0xFE) ||
                             (uint8_t(ABytes[0]) == 0xFE && uint8_t(ABytes[1]) == 0xFF)))
    return u"utf-8";
  std::string lower(ABytes.substr(0, 4096));
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  size_t pos = 0;
  while ((pos = lower.find("<meta", pos)) != std::string::npos) {
    const size_t end = lower.find('>', pos);
    const std::string tag = lower.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    const std::string cs = DomValueAfter(tag, "charset=");
    if (!cs.empty()) return U16(cs);
    if (end == std::string::npos) break;
    pos = end;
  }
  // An XML declaration opening the document (XHTML) names its encoding.
  const size_t first = lower.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && lower.compare(first, 5, "<?xml") == 0) {
    const size_t end = lower.find("?>", first);
    const std::string decl = lower.substr(first, end == std::string::npos ? std::string::npos : end - first);
    const std::string enc = DomValueAfter(decl, "encoding=");
    if (!enc.empty()) return U16(enc);
  }
  return {};
}
