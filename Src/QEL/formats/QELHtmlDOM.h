// The tree the HTML reader walks: the simple DOM driven by the tokenizer in
// its HTML mode, with what HTML needs on top of XML.
//
// - Tag names are folded to lower case and carry their tag id (TQELHTagId;
//   a name outside the table holds 255).
// - Elements that never have content ("br", "img", "meta" ...) are closed at
//   once; the text after them is their content.
// - Closing is a browser's: an end tag closes the nearest open element of
//   its name with all open inside it; one that closes nothing open (a block's
//   end tag looks no further than its table or cell, any other no further
//   than the nearest block) is ignored. A list item, term, definition, cell
//   or row ends the open one of its kind; a block start tag ("div",
//   "table", "td", "th", "tr") closes an open "p" or heading in documents
//   without a document type; end tags with only the root open are ignored.
// - The text before the first tag is the page's first text. A head
//   ends at "</head>" with all that is still open in it, and at "<body>"
//   or any other element of the body (an element of unknown name does not
//   end it).
// - Text keeps its place: an element's own text is its FContent, text that
//   follows a child element's end tag is a text node between the children.
// - The page is decoded in one encoding, decided once from all its bytes
//   (QELHtmlDecideEncoding: byte-order mark, then meta, then XML
//   declaration, then a guess), and then tokenized: the content of
//   "script", "style", "textarea", "title", "noscript" ... is raw text up
//   to the element's own end tag, comments end as a browser ends them.
//   Character references in attribute values are decoded here (as a
//   browser decodes them in values), those of text are left for the reader.
// - A comment whose text starts with "DOCTYPE" (markup declarations come as
//   comments) is kept as the document type.
//
// Depth is capped at the tokenizer reader's limit: start tags deeper than
// that add no element, their text is added at the cap (not the raw text of
// an element a browser never shows) and their end tags are swallowed. The
// builder never rejects a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "QEL/formats/QELHTMLTypes.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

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
  // returns and spaces.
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
  // An element that never has content ("br", "img" ...): its FContent is
  // the text after it.
  bool FVoid = false;
};

class TQELHtmlDOM : public TXpgSimpleDOM {
 public:
  TQELHtmlDOM();
  ~TQELHtmlDOM() override;

  // Decides the page's encoding from all its bytes, then reads the page in
  // HTML mode.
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
  // The encoding the last load decided on.
  const TQELHtmlEncoding& Encoding() const { return FEncoding; }
  // The raw-text element whose end tag the page never gave, so that the
  // rest of the page is its text: its name and the bytes from its start
  // tag to the end; false when there is none.
  bool UnclosedRawText(std::u16string& AName, size_t& ABytes) const;

  std::u16string FDoctype;

 private:
  TXpgHtmlDOMNode* Current() const;
  void CloseCurrent();
  // The stack position of the open head element; 0 when none is open.
  size_t OpenHead() const;
  // Closes an open head, with all that is open in it, before an element
  // ATag that starts the page's body.
  void CloseHeadFor(int32_t ATag);
  // Text after an end tag, appended to AParent.
  void CheckText(TXpgHtmlDOMNode* AParent);
  // Raw text of the page (UTF-8) with its line ends folded.
  static std::u16string DecodeRaw(std::string_view ARaw);
  // Appends text in document order: to FContent while AParent has no
  // children, else to its last text node or as a new one.
  static void AddText(TXpgHtmlDOMNode* AParent, const std::u16string& AText);
  // The text before the page's first tag, added to the root with the first
  // event.
  void AddLeadText();
  std::u16string FLeadText;
  bool FIgnoreEmptyEnd = false;  // the next "<x/>" end belongs to a void element
  TQELHtmlEncoding FEncoding;
  // The raw-text element of the last start tag while no other event has
  // come after it (its end tag has not), with the bytes of its text.
  std::u16string FRawOpen;
  size_t FRawBytes = 0;
};
