// The one XML reader of the library (a push tokenizer) and the one XML
// writer, plus the code-page conversion the RTF reader uses.
//
// TXpgReadXML reads a whole stream into one buffer and calls a virtual
// operation for every declaration / processing instruction, start tag, end
// tag and comment. Names, values and text stay byte ranges into that buffer
// until a caller asks for a string. It is not validating: there is no DTD
// (a DOCTYPE, internal subset included, is skipped and nothing in it is
// ever expanded or fetched).
//
// XML mode reads only well-formed XML: every fault raises EXpgXMLError
// "Syntax error in XML: <what> (row <n>)" at the first fault, after the
// events before it have been delivered (a reader keeps what it built):
// an end tag that does not match the open start tag or has none; a name
// that is no qualified name (an XML name with at most one ":" between two
// parts); an attribute without "=" or quotes, not separated by blanks, or
// given twice in a tag; "<" in an attribute value; "&" that starts no
// entity or character reference, a character reference to a character XML
// does not allow, "]]>" in text; a byte that is not part of an XML
// character in UTF-8 (control characters, invalid UTF-8, U+FFFE/U+FFFF);
// text, CDATA or a DOCTYPE where they can't stand; "--" inside a comment;
// and, with namespace checking on (the default), a prefix not declared in
// scope, a prefix declared empty or a namespace name that is no URI. A
// document cut off (inside a tag, comment, CDATA section, DOCTYPE, with
// open elements, or before any element) raises "Unexcpected end of file in
// XML". Tolerated because nothing broken can come of it: an undeclared
// named entity ("&nbsp;", kept as text and reported through the warning
// event), a second document element (a DOM keeps both, saves the first).
// So whatever is read without an error can be written back as well-formed
// XML. HTML mode stays lenient: malformed HTML is normal.
//
// Input encodings: UTF-8 (with or without byte-order mark; the declaration
// may say "UTF-8" in any case), UTF-16 LE/BE (byte-order mark, or a
// declaration starting "<?xml" in UTF-16), and the 8-bit and East-Asian code
// pages Platform/CodePage.h knows when the declaration names them
// ("windows-1252", "iso-8859-1", "shift_jis", ...). Everything is converted
// to UTF-8 before tokenizing. Any other declared encoding ("utf8" included)
// raises "Unsupported encoding of xml: \"<value>\". Must be utf-8".
//
// Hostile input: every scan is bounded by the buffer; element depth is
// capped (the limit XmlDepth of Platform/QELLimits.h, or SetMaxDepth; deeper
// elements are reported through the warning event, counted as a hit of
// XmlDepth, reported to the thread's drop report of Platform/QELLimits.h and
// skipped with all their content, no events for them); a document
// cut off inside a tag, comment, CDATA section, DOCTYPE or with open
// elements at the end raises "Unexcpected end of file in XML" after the
// events before the cut have been delivered. Memory is linear in the input
// (attribute count per tag and text length are not capped for that reason).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/xml/xpgQELPXMLUtils.h"

class TStringList;

// What the reader raises for text that is not well-formed XML, is cut off,
// or is in an encoding it does not read (see above).
class EXpgXMLError : public QELException {
  using QELException::QELException;
};

// Converts 8-bit text in a Windows code page to UTF-16 (precomposed). An
// empty text gives an empty string; a code page the platform does not know
// is read as the ANSI code page (CP1252) so no text is lost.
std::u16string ZoCodepageCvtText(int32_t ACodePage, std::string_view AText);

class TXpgReadXML : public TObject {
 public:
  TXpgReadXML();
  ~TXpgReadXML() override;
  TXpgReadXML(const TXpgReadXML&) = delete;
  TXpgReadXML& operator=(const TXpgReadXML&) = delete;

  // ---- Virtual operations ----
  // Clears the aborted flag.
  virtual void Clear();
  // Reads the stream from its position to its end and tokenizes it as XML.
  // Returns the number of bytes read. Raises on the syntax errors listed in
  // the unit comment; events delivered before stay delivered.
  virtual int64_t LoadFromStream(TStream& AStream);
  // The same in HTML mode: unquoted values, attributes without "=" (empty
  // value), text after end tags; markup declarations and comments are
  // reported as comments. The text after a comment, markup declaration or
  // processing instruction up to the next tag comes with that event
  // (FText/FHasText/Text() inside Comment and Declaration). The content
  // of a raw-text element ("script", "style", "textarea" ...) is the text
  // of its start tag, up to its own end tag; comments end as a browser
  // ends them (xpgQELPHtmlText.h).
  virtual int64_t LoadFromStreamHtml(TStream& AStream);
  // Called for the XML declaration and every processing instruction (Tag()
  // is the target, FAttrList holds its pseudo-attributes). The base checks
  // the encoding of an "xml" declaration.
  virtual void Declaration();
  virtual void BeginTag() {}
  virtual void EndTag() {}
  virtual void Comment() {}

  // Opens the file for reading and calls LoadFromStream.
  int64_t LoadFromFile(const std::u16string& AFilename);
  // Stops the running load after the current callback returns (no EndTag
  // calls for open elements). An aborted reader loads nothing until Clear.
  void Abort() { FAborted = true; }
  bool Aborted() const { return FAborted; }

  // ---- Inside a callback ----
  std::u16string Tag() const;        // local name
  std::u16string QName() const;      // prefix:local, or local
  std::u16string Namespace() const;  // the prefix alone
  // The text after the current tag up to the next tag: character data with
  // entities and references decoded (FDecodeEnteties), CDATA taken
  // verbatim, comments and processing instructions left out, line ends
  // normalised. Available in BeginTag (and, for text that follows an end
  // tag, in EndTag: see HasTextAfterEnd). Empty when there is none.
  // With FDecodeUTF8 off: the raw bytes, one character each.
  std::u16string Text();
  // Text() into AOut (replaced), whose buffer it reuses.
  void TextInto(std::u16string& AOut);
  // The current comment's text.
  std::u16string CommentText() const;
  // True when the local name equals S exactly. Readers dispatch through
  // chains of these, so a mismatch is settled inline where it can be: the
  // UTF-8 form of S has at least S.size() bytes, and exactly that many
  // only when S is ASCII.
  bool CmpTag(std::u16string_view S) const {
    const size_t n = FTag.Length();
    if (n < S.size()) return false;
    if (n > S.size()) return CmpTagLonger(S);
    for (size_t i = 0; i < n; ++i)
      if (S[i] >= 0x80 || uint8_t(FTag.pStart[i]) != S[i]) return false;
    return true;
  }
  // True when the qualified name equals S exactly (prefix included).
  bool CmpQName(std::u16string_view S) const;
  // Raw value of the first attribute whose raw name is Attr; empty if none.
  std::u16string FindAttribute(std::u16string_view Attr) const;
  // Number of LF characters before the current construct.
  int32_t Row();
  int32_t Col() const { return 0; }
  // Makes the prefix empty: QName, QNameHashA/B then see the local name.
  void ClearNamespace();
  // True inside the BeginTag/EndTag pair of an empty-element tag ("<a/>").
  bool IsEmptyElement() const { return FEmptyElement; }
  // Inside BeginTag (XML mode): the reader has no use for the content of
  // the element just begun. Its content is checked as always (what reading
  // it would raise raises), but BeginTag and EndTag are not called for the
  // elements in it, whose attributes and text are never decoded; EndTag is
  // called for the element itself. Nothing for an empty element or in
  // HTML mode.
  void SkipContent() {
    if (!FHtml && !FEmptyElement) FQuietDepth = FDepth;
  }
  // True inside EndTag when FText/Text() is the text after this end tag
  // (mixed content); the DOM and schema readers ignore it.
  bool HasTextAfterEnd() const { return FInEndTag && FHasText; }
  // Open elements, the current one included while in BeginTag.
  int32_t Depth() const { return FDepth; }

  // ---- Name hashes of the current tag (32-bit wrap-around, over bytes) ----
  // Dispatch on them only together with a check of the name (CmpTag,
  // CmpQName): different names share hashes.
  int32_t QNameHashA() const;  // prefix bytes + 58 + local bytes
  int32_t QNameHashB() const;  // h := h*a + byte, a := a*378551 over prefix ":" local
  // Sum of the code units of NS (pass the prefix with its colon, "a:") plus
  // the byte sum of the local name.
  int32_t NameHashA(std::u16string_view NS) const;

  // Lower-cases A..Z of a range in place (HTML tag names: an HTML load
  // reads into a buffer of its own; an XML load may read the stream's own
  // bytes, which are not to be written).
  static void MakeLowercase(TXpgXMLString& ARange);

  // ---- Settings ----
  // Element depth cap. A reader starts with the process's limit XmlDepth
  // (Platform/QELLimits.h) as it was when the reader was made: real
  // documents stay far below 100 levels, and the cap keeps hostile nesting
  // from exhausting the stack of consumers that recurse over the tree
  // (schema objects, DOM users) and bounds the reader's own stacks.
  // SetMaxDepth keeps the value within 1 and XmlDepth's hard ceiling.
  int32_t GetMaxDepth() const { return FMaxDepth; }
  void SetMaxDepth(int32_t AValue);
  // Receives non-fatal reports ("Row %d: ..."): unknown entities kept as
  // text, elements skipped beyond the depth cap. Without a handler the
  // reports are only counted.
  void SetWarningEvent(std::function<void(const std::u16string&)> AEvent) {
    FWarningEvent = std::move(AEvent);
  }
  int32_t WarningCount() const { return FWarningCount; }
  // The encoding the input was converted from (code page number; 65001 for
  // UTF-8 input).
  int32_t SourceCodePage() const { return FSourceCodePage; }
  // XML mode: every prefix of an element or attribute name must be declared
  // (xmlns:p="uri") on the element or an ancestor ("xml" needs no
  // declaration), and no prefix is declared empty; a fault raises like any
  // syntax error. On by default; readers of fragments cut out of a larger
  // document (no declarations) switch it off. HTML mode never checks.
  bool GetCheckNamespaces() const { return FCheckNamespaces; }
  void SetCheckNamespaces(bool AValue) { FCheckNamespaces = AValue; }
  // With namespace checking on, inside BeginTag and EndTag: the namespace
  // URI of the current element (of its prefix, or the default namespace),
  // and of attribute AIndex of the start tag (empty for an attribute
  // without prefix). Empty when there is none. Ask before ClearNamespace
  // of the attribute list, which cuts the prefixes off the attribute names.
  std::u16string NamespaceURI() const;
  std::u16string AttributeNamespaceURI(int32_t AIndex) const;

  // ---- Fields the readers use directly ----
  TStream* FStream = nullptr;   // the stream being read (not owned)
  bool FAborted = false;
  TXpgXMLString FNamespace;     // prefix of the current tag (empty: none)
  bool FHasNamespace = false;
  TXpgXMLString FTag;           // local name of the current tag
  TXpgXmlAttributeArray FAttributes;
  int32_t FAttrCount = 0;
  TXpgXMLString FText;          // text after the current tag (raw range)
  bool FHasText = false;
  TXpgXMLString FComment;
  int32_t FRow = 0;             // LF count; brought up to date by Row()
  bool FPreserveSpaces = false;   // read by the DOM
  bool FIncludeNamespace = false; // read by schema readers
  bool FHtmlRawMode = false;      // HTML: keep leading line breaks of text
  bool FDecodeEnteties = true;    // decode entities in Text()
  bool FDecodeUTF8 = true;        // UTF-8 decoding of Text()
  TXpgXMLAttributeList FAttrList; // attributes of the current start tag

 protected:
  // Reports a non-fatal problem (prefixes "Row %d: ").
  void Warning(const std::u16string& AText);
  // Elements are skipped beyond the depth cap (AWithText: their text too):
  // counts a hit of XmlDepth and reports the loss to the drop report open
  // on this thread (see Platform/QELLimits.h), which hands it to the
  // document being read.
  void DepthLimitSkips(bool AWithText = true) const;
  // Set by LoadFromString-like callers whose bytes are UTF-8 already
  // whatever the declaration says.
  bool FIgnoreDeclaredEncoding = false;

 private:
  friend class TXpgXmlScanner;
  int64_t Load(TStream& AStream, bool AHtml);
  // CmpTag when the local name has more bytes than S has characters.
  bool CmpTagLonger(std::u16string_view S) const;

  // Namespace scopes (XML mode with FCheckNamespaces): the declarations in
  // force, innermost last, and for every open element where its own begin.
  struct TNsBinding {
    std::string_view Prefix;  // empty: the default namespace
    std::string_view Uri;     // raw attribute value
  };
  void BindPrefix(std::string_view APrefix, std::string_view AUri);
  // Drops the declarations of the element that ends.
  void UnbindPrefixes();
  // Index of the declaration in force for APrefix; -1 when none. Nearly
  // every name of a part has one of two or three prefixes: the last answer
  // is kept until the declarations in force change, and asked inline.
  int32_t FindBinding(std::string_view APrefix) const {
    if (FNsCacheGeneration == FNsGeneration && FNsCacheLength == APrefix.size()) {
      size_t k = 0;
      while (k < APrefix.size() && FNsCachePrefix[k] == APrefix[k]) ++k;
      if (k == APrefix.size()) return FNsCacheIndex;
    }
    return FindBindingSlow(APrefix);
  }
  int32_t FindBindingSlow(std::string_view APrefix) const;
  bool PrefixBound(std::string_view APrefix) const { return APrefix == "xml" || FindBinding(APrefix) >= 0; }
  std::u16string UriOfPrefix(std::string_view APrefix) const;

  std::string FBuffer;
  bool FCheckNamespaces = true;
  bool FRootSeen = false;  // XML: the document element has begun
  // XML: names of the open elements, and where the ":" of each is (0: none).
  struct TOpenName {
    const char* Name;
    uint32_t Length;
    uint32_t Colon;
  };
  std::vector<TOpenName> FOpenNames;
  std::vector<TNsBinding> FNsBindings;
  std::vector<size_t> FNsMark;
  TXpgXMLString FElementPrefix;  // the current element's prefix as read (ClearNamespace keeps it)
  // The last lookup of FindBinding, valid while FNsGeneration is unchanged.
  mutable char FNsCachePrefix[16] = {};
  mutable size_t FNsCacheLength = SIZE_MAX;
  mutable int32_t FNsCacheIndex = -1;
  mutable uint64_t FNsCacheGeneration = 0;
  uint64_t FNsGeneration = 1;
  int32_t FMaxDepth = 1;  // set by the constructor
  int32_t FDepth = 0;
  // > 0: the depth of the element whose content is skipped (SkipContent).
  int32_t FQuietDepth = 0;
  bool FEmptyElement = false;
  bool FInEndTag = false;
  bool FHtml = false;
  bool FTextHasMarkup = false;
  int32_t FSourceCodePage = 65001;
  const char* FRowPos = nullptr;   // row counted up to here
  const char* FConstructStart = nullptr;
  const char* FLastEntityReport = nullptr;
  int32_t FWarningCount = 0;
  std::function<void(const std::u16string&)> FWarningEvent;
};

// A stack of names.
class TXpgStrStack {
 public:
  void Push(const std::u16string& AValue) { FValues.push_back(AValue); }
  // Raises QELException "Empty stack" when empty.
  std::u16string Pop();
  int32_t Count() const { return int32_t(FValues.size()); }

 private:
  std::vector<std::u16string> FValues;
};

// The growing byte buffer the writer gathers output and attributes in:
// the few operations of std::string it needs, all inline, without the
// checks and calls a string append costs for the short pieces of markup
// that make up a writing, and without filling new room with zeros. The
// room grows by realloc: a large buffer is moved by remapping its pages,
// not by copying what was written.
class TXpgOutBytes {
 public:
  // Some room from the start, so the data pointer is never null.
  TXpgOutBytes() { Grow(256); }
  TXpgOutBytes(const TXpgOutBytes&) = delete;
  TXpgOutBytes& operator=(const TXpgOutBytes&) = delete;

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const char* data() const { return FData.get(); }
  char* data() { return FData.get(); }
  char back() const { return FData.get()[FSize - 1]; }
  void clear() { FSize = 0; }
  // Empties and gives back room beyond the first piece.
  void Release() {
    FSize = 0;
    if (FCapacity > 256) {
      FData.reset();
      FCapacity = 0;
      Grow(256);
    }
  }
  void pop_back() { --FSize; }
  // Only ever cuts back (the writer drops what it has just appended).
  void resize(size_t ASize) {
    if (ASize < FSize) FSize = ASize;
  }
  [[gnu::always_inline]] void push_back(char C) {
    if (FSize == FCapacity) Grow(1);
    FData.get()[FSize++] = C;
  }
  [[gnu::always_inline]] void append(const char* P, size_t N) {
    if (FCapacity - FSize < N) Grow(N);
    CopySmall(FData.get() + FSize, P, N);
    FSize += N;
  }
  void append(std::string_view S) { append(S.data(), S.size()); }
  // A literal: its length is known when compiled, so is the copy.
  template <size_t N>
  [[gnu::always_inline]] void operator+=(const char (&S)[N]) {
    if (FCapacity - FSize < N - 1) Grow(N - 1);
    std::memcpy(FData.get() + FSize, S, N - 1);
    FSize += N - 1;
  }
  void operator+=(const std::string& S) { append(S.data(), S.size()); }
  // Appends ALength bytes of this buffer from AStart.
  void AppendOwn(size_t AStart, size_t ALength) {
    if (FCapacity - FSize < ALength) Grow(ALength);
    CopySmall(FData.get() + FSize, FData.get() + AStart, ALength);
    FSize += ALength;
  }
  // Room for ACount more bytes; Commit(end) then takes what was written.
  char* Room(size_t ACount) {
    if (FCapacity - FSize < ACount) Grow(ACount);
    return FData.get() + FSize;
  }
  void Commit(char* AEnd) { FSize = size_t(AEnd - FData.get()); }
  // Room for ABytes in all.
  void Reserve(size_t ABytes) {
    if (FCapacity < ABytes) Grow(ABytes - FSize);
  }
  std::string_view View() const { return std::string_view(FData.get(), FSize); }

  // Copies N bytes that do not overlap: the names and short values most
  // pieces are without a library call (two loads that may overlap).
  [[gnu::always_inline]] static void CopySmall(char* D, const char* P, size_t N) {
    if (N >= 8 && N <= 16) {
      uint64_t a, b;
      std::memcpy(&a, P, 8);
      std::memcpy(&b, P + N - 8, 8);
      std::memcpy(D, &a, 8);
      std::memcpy(D + N - 8, &b, 8);
    } else if (N >= 4 && N < 8) {
      uint32_t a, b;
      std::memcpy(&a, P, 4);
      std::memcpy(&b, P + N - 4, 4);
      std::memcpy(D, &a, 4);
      std::memcpy(D + N - 4, &b, 4);
    } else if (N > 0 && N < 4) {
      D[0] = P[0];
      D[N / 2] = P[N / 2];
      D[N - 1] = P[N - 1];
    } else if (N > 16) {
      std::memcpy(D, P, N);
    }
  }

 private:
  void Grow(size_t AMore);

  struct TFree {
    void operator()(char* P) const { std::free(P); }
  };
  std::unique_ptr<char, TFree> FData;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

// An element or attribute name fixed when the program is built (the names
// of the schema classes): ASCII and a qualified XML name, which the
// compiler checks, so the writer copies it as it is instead of converting
// and checking it for every tag. Names that come from read content keep
// the std::u16string_view overloads of the writer.
class TXpgName {
 public:
  template <size_t N>
  consteval TXpgName(const char (&AName)[N]) : FData(AName), FSize(uint32_t(N - 1)) {
    // Not a name: the throw makes the constant evaluation, and so the
    // build, fail.
    auto start = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
    auto more = [&](char C) { return start(C) || (C >= '0' && C <= '9') || C == '-' || C == '.'; };
    size_t colon = 0;
    if (N < 2 || !start(AName[0])) throw "not an XML name";
    for (size_t i = 1; i + 1 < N; ++i) {
      if (AName[i] == ':' && colon == 0 && i + 2 < N && start(AName[i + 1])) colon = i;
      else if (!more(AName[i])) throw "not an XML name";
    }
    FNoColon = colon == 0;
  }
  const char* data() const { return FData; }
  size_t size() const { return FSize; }
  // A name without ":", which may follow a prefix.
  bool NoColon() const { return FNoColon; }

 private:
  const char* FData;
  uint32_t FSize;
  bool FNoColon = true;
};

// An attribute value fixed when the program is built (the texts of the
// schema's enumerations): printable ASCII without the characters markup
// escapes (" & ' < >), which the compiler checks, so the writer copies it
// as it is.
class TXpgText {
 public:
  template <size_t N>
  consteval TXpgText(const char (&AText)[N]) : FData(AText), FSize(uint32_t(N - 1)) {
    for (size_t i = 0; i + 1 < N; ++i) {
      const char c = AText[i];
      // Not such a text: the throw makes the build fail.
      if (c < 0x20 || c > 0x7E || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>') throw "needs escaping";
    }
  }
  std::string_view View() const { return std::string_view(FData, FSize); }

 private:
  const char* FData;
  uint32_t FSize;
};

// An integer as the text of an attribute value, made without a string:
// decimal (as XmlIntToStr), or upper-case hexadecimal of at least ADigits
// digits, at most 32 (as XmlIntToHexStr). Digits and "-" only, so the
// writer copies it without a look.
class TXpgNumber {
 public:
  static TXpgNumber Dec(int64_t AValue) {
    TXpgNumber r;
    uint64_t u = AValue < 0 ? 0 - uint64_t(AValue) : uint64_t(AValue);
    do {
      r.FText[--r.FStart] = char('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (AValue < 0) r.FText[--r.FStart] = '-';
    return r;
  }
  static TXpgNumber Hex(int32_t AValue, int ADigits) {
    TXpgNumber r;
    uint32_t u = uint32_t(AValue);
    do {
      r.FText[--r.FStart] = "0123456789ABCDEF"[u & 15u];
      u >>= 4;
    } while (u != 0);
    const size_t digits = ADigits < 0 ? 0 : ADigits > 32 ? 32 : size_t(ADigits);
    while (sizeof r.FText - r.FStart < digits) r.FText[--r.FStart] = '0';
    return r;
  }
  std::string_view View() const { return std::string_view(FText + FStart, sizeof FText - FStart); }

 private:
  TXpgNumber() = default;
  char FText[32];
  uint8_t FStart = sizeof FText;  // the text is FText[FStart, end)
};

// Writes XML to a byte stream: one CR after every tag, no indentation,
// UTF-8. Attributes (AddAttribute/SetAttributes) and element text (FText)
// are gathered for the next tag.
//
// What it writes is well-formed whatever it is given: any value or text
// length is written in full; values and text are escaped (& < > always; "
// and ' in both; TAB, LF and CR in attribute values as &#9; &#10; &#13; and
// CR in text as &#13;, so they read back unchanged); characters XML 1.0
// does not allow are never written: C0 controls other than TAB/LF/CR and
// U+FFFE/U+FFFF are dropped, a lone surrogate becomes U+FFFD. A name that
// is no qualified XML name (letters, digits, "_", "-", "." and at most one
// ":" between two parts, not starting with a digit, "-" or ".") raises
// "Invalid XML name" and nothing of that tag or attribute is written; an
// attribute name is written once per tag.
//
// Output is handed to the stream in pieces: everything written has reached
// the stream whenever no element is open and after Flush. Output still
// pending when the writer is freed or given another stream (elements left
// open) is dropped.
class TXpgWriteXML : public TObject {
 public:
  TXpgWriteXML();
  ~TXpgWriteXML() override;
  TXpgWriteXML(const TXpgWriteXML&) = delete;
  TXpgWriteXML& operator=(const TXpgWriteXML&) = delete;

  // Sets the output (not owned) and writes the declaration. Must come first.
  // Open elements, pending attributes, text and output of a previous save
  // are forgotten.
  void SaveToStream(TStream& AStream);
  // Only when no output is set yet: proceeds as SaveToStream into memory
  // and writes the file (WriteFileAtomic, replacing one) when the root
  // element closes; nothing is written before. Does nothing otherwise.
  void SaveToFile(const std::u16string& AFilename);
  // As SaveToStream without a stream: everything written stays in memory
  // (Held) until EndHold, up to the size limit of a memory stream (more
  // raises EStreamError "Out of memory while expanding memory stream").
  void SaveToMemory();
  // What was written since SaveToMemory.
  std::string_view Held() const { return FOut.View(); }
  // Drops what is held and its memory; the writer has no output then.
  void EndHold();
  // Room for about ABytes of output gathered in all (the writing of a part
  // about as long as the one read), so the buffer does not grow step by
  // step. A hint: the output grows beyond it as needed; never more than the
  // size limit of a memory stream is set aside.
  void Reserve(size_t ABytes);
  // <?xml version="1.0" encoding="UTF-8" standalone="yes"?> and CR.
  void Declaration();
  // Hands what was written so far to the stream (held output: checks its
  // size).
  void Flush();

  // Appends name="escaped value" and one blank to the pending attributes
  // (the name prefixed when SetNamespace switched attribute prefixing on).
  // XML allows a name once per tag: a name already pending is dropped, the
  // first value stays (callers that keep attributes read from a file may
  // hold one twice).
  void AddAttribute(std::u16string_view AName, std::u16string_view AValue);
  void AddAttribute(TXpgName AName, std::u16string_view AValue);
  void AddAttribute(TXpgName AName, const TXpgNumber& AValue);
  void AddAttribute(TXpgName AName, TXpgText AValue);
  // Appends the attributes AList (qualified name, value) in order as
  // AddAttribute does, with the names exactly as given: never under the
  // writer's prefix (the attributes of a document element as read: xmlns:w,
  // mc:Ignorable ...). Every part of a package declares the same ones, so
  // what the last list written on this thread became is kept and appended
  // as one piece when the next list is the same.
  void AddNamedAttributes(const std::vector<std::pair<std::u16string, std::u16string>>& AList);
  // Appends ready-made attribute text (name="value" pieces separated by
  // blanks or line breaks, values escaped, e.g. from
  // TXpgXMLAttributeList::AsXmlText2) as UTF-8, separators as given. A name
  // already pending is dropped with its value; a "<" or an "&" that starts
  // no reference in a value is escaped; characters XML does not allow are
  // dropped. Text that is not such pieces raises "Malformed attribute
  // text". The text should end in a blank or a line break.
  void SetAttributes(std::u16string_view AText);

  // "<name attrs>" CR; pushes AName.
  void BeginTag(std::u16string_view AName);
  void BeginTag(TXpgName AName);
  // Pending FText (escaped) then "</name>" CR with the prefix current now.
  // Raises "Empty stack" when no element is open.
  void EndTag();
  // With FText pending: SimpleTextTag(AName, FText) and FText cleared;
  // otherwise "<name/>" or "<name attrs />" CR.
  void SimpleTag(std::u16string_view AName);
  void SimpleTag(TXpgName AName);
  // "<name attrs>escaped text</name>" CR.
  void SimpleTextTag(std::u16string_view AName, std::u16string_view AText);
  void SimpleTextTag(TXpgName AName, std::u16string_view AText);
  // "<name/>" CR, ignoring (and keeping) pending attributes.
  void EmptyTag(std::u16string_view AName);
  void EmptyTag(TXpgName AName);

  // Prefix for tag names and (from now on) attribute names.
  void SetNamespace(const std::u16string& ANS);
  // Saves the prefix and makes ANS the prefix of following tag names.
  void PushNS(const std::u16string& ANS);
  void PopNS();

  // Open elements.
  int32_t Depth() const { return int32_t(FOpen.size()); }
  // The prefixes of the element and attribute names written since
  // SaveToStream (the part of a name before its first ":"; "xmlns" for
  // declarations), whatever their spelling came from. Attributes gathered
  // for no tag are not written and not counted.
  const std::set<std::string>& UsedPrefixes() const { return FUsedPrefixes; }

  // Pending text of the next element (written and cleared by EndTag or
  // SimpleTag).
  std::u16string FText;
  std::u16string FNamespace;
  bool FUseAttrNS = false;

 private:
  // Forgets what a previous save left and writes the declaration.
  void Start(TStream* AStream, bool AHold);
  void NeedStream() const {
    if (!FStream && !FHold) RaiseNoStream();
  }
  [[noreturn]] static void RaiseNoStream();
  // Output is gathered and handed to the stream in pieces of about this
  // size (and whenever no element is open), instead of one stream write per
  // tag.
  static constexpr size_t kFlushAt = 64 * 1024;
  // After every tag: flushes when no element is open or enough is pending.
  void Written() {
    if (FOpen.empty() || FOut.size() >= FFlushAt) Flush();
  }
  // "<" + qualified name + pending attributes. Returns where the
  // qualified name ends in FOut; AStart receives where it starts, AKinds
  // what the local name is (see AppendQName).
  template <typename TName>
  size_t OpenTag(TName AName, size_t& AStart, uint8_t& AKinds);
  template <typename TName, typename TValue>
  void DoAddAttribute(TName AName, const TValue& AValue);
  template <typename TName>
  void DoBeginTag(TName AName);
  template <typename TName>
  void DoSimpleTag(TName AName);
  template <typename TName>
  void DoSimpleTextTag(TName AName, std::u16string_view AText);
  template <typename TName>
  void DoEmptyTag(TName AName);
  // Brings FPrefix8 and FPrefixNC up to date with FNamespace (a prefix of
  // one or two characters, as nearly every one is, compared inline).
  void SyncPrefix() {
    const size_t n = FNamespace.size();
    if (n == FPrefix16.size() && (n == 0 || (FNamespace[0] == FPrefix16[0] && (n == 1 || FNamespace.compare(1, n - 1, FPrefix16, 1, n - 1) == 0))))
      return;
    UpdatePrefix();
  }
  void UpdatePrefix();
  // Counts the prefix of the qualified name [AName, AName + ALength).
  // Nearly every name has the prefix counted last, which has no ":", so
  // that ":" right after it settles it.
  void NotePrefix(const char* AName, size_t ALength) {
    const size_t n = FLastPrefix.size();
    if (n < ALength && AName[n] == ':' && !FUsedPrefixes.empty() &&
        (n == 0 || (AName[0] == FLastPrefix[0] && (n == 1 || std::memcmp(AName + 1, FLastPrefix.data() + 1, n - 1) == 0))))
      return;
    NoteOtherPrefix(AName, ALength);
  }
  void NoteOtherPrefix(const char* AName, size_t ALength);
  // The same for a name whose local name has no ":": unprefixed it has no
  // prefix; APrefixed its prefix is FPrefix8, counted once per change of it.
  void NoteOwnPrefix(const char* AName, size_t ALength, bool APrefixed) {
    if (!APrefixed || FPrefixNoted) return;
    NotePrefix(AName, ALength);
    FPrefixNoted = true;
  }
  // Appends the qualified name (prefix, ":" and AName) and checks it;
  // AKinds receives what the local name alone is (a qualified name, a
  // name without ":"), so the same name can be written again under
  // another prefix without converting it again. AWithPrefix: the prefix
  // goes in front (element names: whenever FNamespace is set).
  void AppendQName(TXpgOutBytes& ADest, std::u16string_view AName, bool AWithPrefix, uint8_t& AKinds);
  // The same for a name checked when built: copied without a look.
  [[gnu::always_inline]] void AppendQName(TXpgOutBytes& ADest, TXpgName AName, bool AWithPrefix, uint8_t& AKinds);
  // True (and remembered) when the name at [AStart, AEnd) of FAttributes
  // is not pending yet.
  bool NewAttributeName(size_t AStart, size_t AEnd);
  void ClearAttributeNames() {
    FAttributeNames.clear();
    FNameBits = 0;
    FAttributesToNote = false;
    if (!FManyNames.empty()) FManyNames.clear();
  }

  TStream* FStream = nullptr;
  bool FHold = false;             // SaveToMemory: nothing goes to a stream
  size_t FFlushAt = kFlushAt;     // Flush is due when this much is pending
  std::unique_ptr<TStream> FOwnedStream;
  std::u16string FOwnedFileName;  // SaveToFile: written when the root closes
  void FinishOwnedFile();
  TXpgOutBytes FOut;         // written, not yet handed to the stream
  TXpgOutBytes FAttributes;  // pending attribute bytes
  std::vector<std::pair<size_t, size_t>> FAttributeNames;  // pending names in FAttributes
  std::unordered_set<std::string> FManyNames;               // the same, once there are many
  // Once FAttributeNames is longer than a few (0 before): one bit for each,
  // picked by its length and last bytes; a name whose bit is not set is
  // surely not pending yet.
  uint64_t FNameBits = 0;
  std::vector<std::u16string> FNSStack;
  // FNamespace as UTF-8, as of the last tag (FNamespace is public and may
  // change between tags): compared and converted once per change, not
  // once per name.
  std::u16string FPrefix16;
  std::string FPrefix8;
  bool FPrefixNC = false;  // FPrefix8 is a name without ":"
  bool FPrefixNoted = false;  // FPrefix8 is among FUsedPrefixes
  // A pending attribute name whose prefix may not be counted yet.
  bool FAttributesToNote = false;
  // Open elements: their local names as written (UTF-8, one after the
  // other in FOpenBytes) and the kinds of each, so the end tag needs no
  // conversion and no second look at the name.
  struct TOpenName {
    uint32_t Start;
    uint32_t Length;
    uint8_t Kinds;
  };
  std::string FOpenBytes;
  std::vector<TOpenName> FOpen;
  std::set<std::string> FUsedPrefixes;
  std::string FLastPrefix;  // the prefix counted last (nearly every name has it)
  std::string FOtherPrefix;  // the one counted before it
};
