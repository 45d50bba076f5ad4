// The tree the HTML reader walks: the simple DOM driven by the tokenizer in
// its HTML mode, with what HTML needs on top of XML.
//
// - Tag names are folded to lower case and carry their tag id (TQELHTagId;
//   a name outside the table holds 255).
// - Elements that never have content ("br", "img", "meta" ...) are closed at
//   once; the text after them is their content.
// - Closing is tolerant: an end tag closes the current element whatever its
//   name; a block start or end tag ("div", "table", "td", "th", "tr") first
//   closes an open "p" or heading (a start tag only in documents without a
//   document type); end tags with only the root open are ignored.
// - Text keeps its place: an element's own text is its FContent, text that
//   follows a child element's end tag is a text node between the children.
// - Text is decoded as the document declares (QELHtmlDeclaredCharset: a
//   byte-order mark, a meta charset, an XML declaration's encoding): UTF-8,
//   or a Windows, ISO-8859 or East Asian code page; a meta element further
//   on switches the decoding from there on. A document that declares
//   nothing is UTF-8 when all its bytes are well-formed UTF-8; otherwise
//   each byte is one Latin-1 character.
//   Character references are left for the reader.
// - A comment whose text starts with "DOCTYPE" (markup declarations come as
//   comments) is kept as the document type; a comment inside "style" is
//   parsed as a style sheet into the borrowed TZoCSS.
//
// Depth is capped at the tokenizer reader's limit: start tags deeper than
// that add no element, their text is added at the cap and their end tags
// are swallowed. The builder never rejects a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "QEL/formats/QELHTMLTypes.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

class TZoCSS;

class TXpgHtmlDOMNode : public TXpgDOMNode {
 public:
  explicit TXpgHtmlDOMNode(TXpgDOMNode* AParent) : TXpgDOMNode(AParent) {}

  TXpgDOMNode* CreateNode(TXpgDOMNode* AParent) override;

  TXpgHtmlDOMNode* Parent() const { return static_cast<TXpgHtmlDOMNode*>(FParent); }
  TXpgHtmlDOMNode* FirstChild() const;
  TXpgHtmlDOMNode* GetItems(int32_t Index) const { return static_cast<TXpgHtmlDOMNode*>(FChilds.GetItems(Index)); }
  // Siblings including text nodes; nil at either end.
  TXpgHtmlDOMNode* NextSibling() const;
  TXpgHtmlDOMNode* PrevSibling() const;
  // The child element whose FIndex is AIndex, else nil.
  TXpgHtmlDOMNode* GetNthChild(int32_t AIndex) const;
  // The nearest element before this one among the parent's children.
  TXpgHtmlDOMNode* PrevSiblingNotText() const;
  // The nearest ancestor (not this node) with tag ATag, else nil.
  TXpgHtmlDOMNode* FindParent(int32_t ATag) const;
  // The nearest ancestor whose id attribute equals AId exactly.
  TXpgHtmlDOMNode* FindParentWithId(const std::u16string& AId) const;
  // The nearest ancestor whose class attribute, cut at single spaces, has a
  // part equal to AClass after lower-casing and trimming.
  TXpgHtmlDOMNode* FindParentWithClass(const std::u16string& AClass) const;
  // FContent is empty or only tabs, line feeds, form feeds, carriage
  // returns, spaces and U+200B.
  bool ContentIsWhitespaceOrCRLF() const;
  TXpgHtmlDOMNode* AddTextChild(const std::u16string& AText);
  bool IsText() const { return FIsText; }
  // The value of an attribute by its lower-case name ("" when absent).
  std::u16string Attr(std::u16string_view AName) const;
  bool HasAttr(std::u16string_view AName) const;

  uint8_t FHtmlTag = 255;  // TQELHTagId, 255 for names outside the table
  int32_t FECount = 0;     // element children added so far
  int32_t FIndex = -1;     // position among the parent's element children
  bool FIsText = false;
};

class TQELHtmlDOM : public TXpgSimpleDOM {
 public:
  // ACSS (borrowed, may be nil) receives the style sheets found in comments.
  explicit TQELHtmlDOM(TZoCSS* ACSS);
  ~TQELHtmlDOM() override;

  // Chooses the first decoding from the bytes (byte-order mark, meta
  // charset) before tokenizing, then reads the stream in HTML mode.
  int64_t LoadFromStreamHtml(TStream& AStream) override;

  void BeginTag() override;
  void EndTag() override;
  void Comment() override;
  void Declaration() override;
  TXpgDOMNode* CreateRoot() override;
  int32_t GetAttributeId(const std::u16string& AName) override;
  void BeforeAddNode(const std::u16string& AQName) override;

  TXpgHtmlDOMNode* Root() const { return static_cast<TXpgHtmlDOMNode*>(FRoot.get()); }
  const std::u16string& Doctype() const { return FDoctype; }

  TZoCSS* FCSS;
  std::u16string FDoctype;

 private:
  TXpgHtmlDOMNode* Current() const;
  void CloseCurrent();
  // Text after an end tag, appended to AParent.
  void CheckText(TXpgHtmlDOMNode* AParent);
  void CheckMetaCharset(const TXpgHtmlDOMNode* ANode);
  // Raw bytes as UTF-8 or Latin-1, by the decoding in force.
  std::u16string DecodeRaw(std::string_view ARaw) const;
  // Appends text in document order: to FContent while AParent has no
  // children, else to its last text node or as a new one.
  static void AddText(TXpgHtmlDOMNode* AParent, const std::u16string& AText);
  bool FIgnoreEmptyEnd = false;
  int32_t FCodePage = 0;  // a charset's code page while not UTF-8; 0: Latin-1  // the next "<x/>" end belongs to a void element
};

// The charset an HTML document declares in its first 4 KB, lower case:
// "utf-8" for a UTF-8 or UTF-16 byte-order mark (the tokenizer turns UTF-16
// into UTF-8), else the charset of the first meta element that names one
// (charset="x" or a content "...; charset=x"), else the encoding of an XML
// declaration that opens the document; empty when it declares none.
std::u16string QELHtmlDeclaredCharset(std::string_view ABytes);
