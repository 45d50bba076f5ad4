#include "QEL/component/QELVerso.h"

#include <string>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "Platform/CodePage.h"
#include "Platform/CompoundFile.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"

#include "QEL/formats/QELDOCTypes.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/formats/QELReadODT.h"

// PDF output lives in the PDF layer (PDF/QELVersoPdf.cpp). A deliverable
// without that layer (the macOS one) links its own replacements, which
// raise "Do not know how to write this file.".
void QELVersoWritePDF(TQELLogDocEditor* ADoc, TStream& AStream);
void QELVersoWritePDFFile(TQELLogDocEditor* ADoc, const std::u16string& AFilename, bool APDFA,
                          const std::u16string& AOpenPassword, const std::u16string& APermissionsPassword,
                          TQELPdfEncryptionPermissions APermissions);

namespace {

const char16_t* const kVersoVersion = u"2.00.49";

void VersoReadODT(TQELLogDocEditor* ADoc, TStream& AStream)
{
  TQELReadODT reader(ADoc);
  reader.LoadFromStream(AStream);
}

void VersoReadDOC(TQELLogDocEditor* ADoc, TStream& AStream)
{
  TQELReadDOC reader(ADoc);
  reader.LoadFromStream(AStream);
}

// A text stream larger than the cap is refused before it is read.
void VersoCheckTextSize(TStream& AStream)
{
  const int64_t count = AStream.GetSize() - AStream.GetPosition();
  if (count > QELLimit(TQELLimit::MemoryStreamBytes)) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EQELLimitError(u"The text is larger than the limit MemoryStreamBytes", u"text", count);
  }
}

// Types the component can write.
bool VersoCanWrite(TQELFileType AType)
{
  return AType == aftDOCX || AType == aftRTF || AType == aftHTML || AType == aftPDF || AType == aftTXT;
}

const char16_t* const kVersoReads =
    u"it reads .docx, .docm, .dotx, .dotm, .doc, .rtf, .html, .htm, .odt and .txt files";
const char16_t* const kVersoWrites = u"it writes .docx, .rtf, .html, .htm, .pdf and .txt files";

// The extension of a file name as written (from the last dot of its last
// path component, dot included; empty when there is none).
std::u16string VersoExtension(const std::u16string& AFilename)
{
  const size_t slash = AFilename.find_last_of(u"/\\");
  const size_t dot = AFilename.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return std::u16string();
  return AFilename.substr(dot);
}

// The extension in the words of a message.
std::u16string VersoExtensionWords(const std::u16string& AFilename)
{
  const std::u16string ext = VersoExtension(AFilename);
  return ext.empty() ? std::u16string(u"the name has no extension") : u"its extension is \"" + ext + u"\"";
}

const char16_t* VersoTypeName(TQELFileType AType)
{
  switch (AType) {
    case aftDOCX: return u"DOCX";
    case aftDOC: return u"DOC";
    case aftRTF: return u"RTF";
    case aftHTML: return u"HTML";
    case aftPDF: return u"PDF";
    case aftODT: return u"ODT";
    case aftTXT: return u"TXT";
    default: return u"unknown";
  }
}

// What a file that cannot be written names: its extension and the formats
// the component writes.
[[noreturn]] void VersoCannotWrite(const std::u16string& AFilename, TQELFileType AType)
{
  std::u16string why;
  if (!AFilename.empty()) {
    const std::u16string ext = VersoExtension(AFilename);
    why = ext.empty() ? u"The name has no extension" : u"The extension \"" + ext + u"\" names no format it writes";
  } else {
    why = std::u16string(VersoTypeName(AType)) + u" is no format it writes";
  }
  EVersoFileError error(u"Do not know how to write this file. " + why + u" (" + kVersoWrites + u")");
  error.NameFile(AFilename);
  throw error;
}

// The extensions the component knows, compared exactly after
// lower-casing: the type a file of that name is read as where its bytes
// say nothing, and whether a save writes that type under it (a
// macro-enabled document or a template is read as DOCX but not written:
// the bytes would not be what such a name promises).
struct TVersoExtType {
  const char16_t* Ext;
  TQELFileType Type;
  bool Written;
};
const TVersoExtType kVersoExtTypes[] = {
    {u".docx", aftDOCX, true}, {u".docm", aftDOCX, false}, {u".dotx", aftDOCX, false},
    {u".dotm", aftDOCX, false}, {u".doc", aftDOC, false},  {u".rtf", aftRTF, true},
    {u".html", aftHTML, true}, {u".htm", aftHTML, true},   {u".pdf", aftPDF, true},
    {u".odt", aftODT, false},  {u".txt", aftTXT, true}};

const TVersoExtType* VersoFindExt(const std::u16string& AFilename)
{
  const std::u16string ext = LowerCase(VersoExtension(AFilename));
  for (const TVersoExtType& t : kVersoExtTypes)
    if (ext == t.Ext) return &t;
  return nullptr;
}

// ---- What a file's bytes say it is ----

enum class TVersoContent : uint8_t {
  Unknown,    // the bytes say nothing: the extension decides
  Empty,      // no bytes at all
  Zip,        // a ZIP archive not looked into
  Compound,   // a compound file not looked into
  Docx,       // a ZIP package holding a WordprocessingML document
  Odt,        // a ZIP package holding an OpenDocument text
  Rtf,        // "{\rtf"
  Word,       // a Word file: a compound file with a WordDocument stream, or an older Word file
  Encrypted,  // a compound file holding an encrypted package
  Pdf,        // "%PDF"
  Html,       // markup: an HTML page
  Text,       // plain text
  Foreign,    // something else that says what it is, which is not read
};

struct TVersoSniff {
  TVersoContent Kind = TVersoContent::Unknown;
  std::u16string What;   // what the bytes are, in words
  bool Damaged = false;  // a ZIP or compound file that cannot be opened
};

// The type the component reads a content as.
TQELFileType VersoContentType(TVersoContent AKind)
{
  switch (AKind) {
    case TVersoContent::Docx:
    case TVersoContent::Encrypted: return aftDOCX;
    case TVersoContent::Odt: return aftODT;
    case TVersoContent::Rtf: return aftRTF;
    case TVersoContent::Word: return aftDOC;
    case TVersoContent::Html: return aftHTML;
    case TVersoContent::Text: return aftTXT;
    default: return aftUnknown;
  }
}

// The first bytes (at most 4 KiB) of a package entry; empty when there is
// no such entry or it cannot be read.
std::string VersoZipHead(TZipFile& AZip, std::u16string_view AName)
{
  const int32_t index = AZip.IndexOf(AName);
  if (index < 0) return std::string();
  try {
    std::unique_ptr<TStream> entry = AZip.Read(index);
    std::string head(4096, '\0');
    const int64_t got = entry->Read(head.data(), int64_t(head.size()));
    head.resize(size_t(got > 0 ? got : 0));
    return head;
  } catch (const EZipException&) {
    return std::string();
  }
}

// A ZIP archive: a document package by its parts, or what else it holds.
TVersoSniff VersoSniffZip(TStream& AStream)
{
  TZipFile zip;
  try {
    zip.Open(AStream, zmRead);
  } catch (const EZipException&) {
    return {TVersoContent::Foreign, u"a ZIP archive that is damaged or cut short", true};
  }
  const std::string mimetype = VersoZipHead(zip, u"mimetype");
  if (mimetype.starts_with("application/vnd.oasis.opendocument.text"))
    return {TVersoContent::Odt, u"an ODT document (an OpenDocument text package)"};
  if (mimetype.starts_with("application/vnd.oasis.opendocument."))
    return {TVersoContent::Foreign, u"an OpenDocument file that is no text document (" + U16(mimetype) + u")"};
  const std::string types = VersoZipHead(zip, u"[Content_Types].xml");
  if (zip.IndexOf(u"word/document.xml") >= 0 || types.find("wordprocessingml") != std::string::npos)
    return {TVersoContent::Docx, u"a DOCX package"};
  if (types.find("spreadsheetml") != std::string::npos)
    return {TVersoContent::Foreign, u"an Excel workbook (XLSX)"};
  if (types.find("presentationml") != std::string::npos)
    return {TVersoContent::Foreign, u"a PowerPoint presentation (PPTX)"};
  if (zip.IndexOf(u"content.xml") >= 0) return {TVersoContent::Odt, u"an ODT document (an OpenDocument text package)"};
  if (!types.empty()) return {TVersoContent::Foreign, u"an Office Open XML package that holds no Word document"};
  return {TVersoContent::Foreign, u"a ZIP archive that holds no document (no word/document.xml, no content.xml)"};
}

// A compound file: a Word document, an encrypted package, or what else.
TVersoSniff VersoSniffCompound(TStream& AStream)
{
  TCompoundFileReader compound;
  try {
    compound.OpenStream(AStream);
  } catch (const ECompoundFileError&) {
    return {TVersoContent::Foreign, u"an OLE compound file that is damaged", true};
  }
  if (compound.StreamExists(u"WordDocument")) return {TVersoContent::Word, u"a Word document (an OLE compound file)"};
  if (compound.StreamExists(u"EncryptedPackage"))
    return {TVersoContent::Encrypted, u"an encrypted (password-protected) Office package"};
  if (compound.StreamExists(u"Workbook") || compound.StreamExists(u"Book"))
    return {TVersoContent::Foreign, u"an Excel 97-2003 workbook (XLS)"};
  if (compound.StreamExists(u"PowerPoint Document"))
    return {TVersoContent::Foreign, u"a PowerPoint 97-2003 presentation (PPT)"};
  return {TVersoContent::Foreign, u"an OLE compound file that holds no Word document"};
}

// What the bytes from the stream's position on say they are; the position
// is kept. A ZIP archive or compound file is looked into only when AOpen
// says so (its parts tell what it holds).
TVersoSniff VersoSniff(TStream& AStream, bool AOpen)
{
  const int64_t pos = AStream.GetPosition();
  uint8_t head[11] = {};
  const int64_t got = AStream.Read(head, int64_t(sizeof(head)));
  AStream.SetPosition(pos);
  if (got <= 0) return {TVersoContent::Empty, u"empty (0 bytes)"};
  const size_t n = size_t(got);
  auto startsAt = [&](size_t AAt, std::string_view AMagic) {
    return n >= AAt + AMagic.size() &&
           std::equal(AMagic.begin(), AMagic.end(), reinterpret_cast<const char*>(head) + AAt);
  };
  auto starts = [&](std::string_view AMagic) { return startsAt(0, AMagic); };
  TVersoSniff sniff;
  if (starts(std::string_view("PK\x03\x04", 4)) || starts(std::string_view("PK\x05\x06", 4))) {
    sniff = AOpen ? VersoSniffZip(AStream) : TVersoSniff{TVersoContent::Zip, u"a ZIP archive"};
  } else if (TCompoundFileReader::HasSignature(head, n)) {
    sniff = AOpen ? VersoSniffCompound(AStream) : TVersoSniff{TVersoContent::Compound, u"an OLE compound file"};
  } else if (starts("{\\rtf") || (starts("\xEF\xBB\xBF") && startsAt(3, "{\\rtf"))) {
    // (The RTF reader steps over a UTF-8 byte-order mark.)
    sniff = {TVersoContent::Rtf, u"an RTF document"};
  } else if (starts("%PDF")) {
    sniff = {TVersoContent::Pdf, u"a PDF document"};
  } else if (DocIsOlderWordFile(std::span<const uint8_t>(head, n))) {
    sniff = {TVersoContent::Word, u"a Word document older than Word 97"};
  }
  AStream.SetPosition(pos);
  return sniff;
}

// Bytes that say nothing by their first bytes, looked at as a page or a
// text: an HTML page, plain text, or other bytes (Foreign). The first 4 KiB
// decide. A page starts, past a byte-order mark and white space, with a
// tag and names one of the elements every page has; where the caller
// names HTML or RTF (AMarkup), a tag of an element pages are made of
// anywhere in the text makes it a page, and
// else "{\rtf" anywhere in it an RTF document after stray bytes. Text
// (UTF-16 too) has few NUL and other control characters (one in twenty).
TVersoSniff VersoSniffText(TStream& AStream, bool AMarkup)
{
  const int64_t pos = AStream.GetPosition();
  std::string head(4096, '\0');
  const int64_t got = AStream.Read(head.data(), int64_t(head.size()));
  AStream.SetPosition(pos);
  head.resize(size_t(got > 0 ? got : 0));
  // UTF-16 by its mark, or without one by its NUL bytes, as the text
  // import tells it: its characters below U+0080 are looked at, the others
  // count as letters.
  int utf16 = head.starts_with("\xFF\xFE") ? 1 : head.starts_with("\xFE\xFF") ? 2 : 0;
  if (!utf16) {
    const int order = QELTextUtf16Order(head);
    utf16 = order == CP_UTF16LE ? 1 : order == CP_UTF16BE ? 2 : 0;
  }
  std::string lower;
  if (utf16) {
    for (size_t i = 0; i + 1 < head.size(); i += 2) {
      const uint16_t c = utf16 == 1 ? uint16_t(uint8_t(head[i]) | uint8_t(head[i + 1]) << 8)
                                    : uint16_t(uint8_t(head[i]) << 8 | uint8_t(head[i + 1]));
      lower += c == 0xFEFF && i == 0 ? ' ' : c < 0x80 ? char(c) : 'x';
    }
  } else {
    lower = head;
  }
  size_t control = 0;
  for (const char ch : lower) {
    const uint8_t c = uint8_t(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1A && c != 0x1B) ++control;
  }
  if (control * 20 > lower.size())
    return {TVersoContent::Foreign, u"binary data (NUL and control bytes where text has few)"};
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  size_t first = lower.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (first < lower.size() && (lower[first] == ' ' || (lower[first] >= '\t' && lower[first] <= '\r'))) ++first;
  auto tagAt = [&](size_t i) {
    return i + 1 < lower.size() && lower[i] == '<' &&
           ((lower[i + 1] >= 'a' && lower[i + 1] <= 'z') || lower[i + 1] == '!' || lower[i + 1] == '/');
  };
  // A tag of an element pages are made of: "<p>", "</b>", "<br/>",
  // "<div class=...", a comment, a document type.
  auto elementAt = [&](size_t i) {
    if (lower.compare(i, 4, "<!--") == 0 || lower.compare(i, 9, "<!doctype") == 0) return true;
    size_t at = i + 1;
    if (at < lower.size() && lower[at] == '/') ++at;
    size_t end = at;
    while (end < lower.size() && ((lower[end] >= 'a' && lower[end] <= 'z') || (lower[end] >= '1' && lower[end] <= '6')))
      ++end;
    if (end == at || end >= lower.size() || end - at > 10) return false;
    const char after = lower[end];
    if (after != '>' && after != ' ' && after != '/' && after != '\t' && after != '\r' && after != '\n') return false;
    static const std::string_view kElements[] = {
        "html", "head", "body", "p",  "div", "span", "b",  "i",  "u",      "a",    "br",    "table",
        "tr",   "td",   "th",   "ul", "ol",  "li",   "h1", "h2", "h3",     "h4",   "h5",    "h6",
        "em",   "strong", "font", "img", "meta", "title", "style", "pre", "hr", "blockquote", "center", "sup", "sub"};
    const std::string_view name(lower.data() + at, end - at);
    for (std::string_view e : kElements)
      if (name == e) return true;
    return false;
  };
  bool page = false;
  if (AMarkup) {
    for (size_t i = first; i < lower.size() && !page; ++i) page = lower[i] == '<' && elementAt(i);
  } else if (tagAt(first)) {
    for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<meta", "<title", "<p>", "<p ", "<div",
                            "<table", "<br", "<span", "<h1", "<h2", "<h3"})
      page = page || lower.find(tag, first) != std::string::npos;
  }
  if (page) return {TVersoContent::Html, u"an HTML page"};
  // "{\rtf" after stray bytes: a damaged RTF document, which the RTF
  // reader names.
  if (AMarkup && lower.find("{\\rtf") != std::string::npos) return {TVersoContent::Rtf, u"an RTF document"};
  return {TVersoContent::Text, u"plain text"};
}

// Whether bytes of this content go the way the extension's type always
// went: a package for DOCX and ODT (whatever it holds, the reader says
// what is wrong), an encrypted package for DOCX, a compound or older Word
// file for DOC, RTF for RTF, a page for HTML, and bytes that say nothing
// for DOCX, ODT, DOC and TXT (whose readers say what is wrong).
bool VersoContentFits(TVersoContent AKind, TQELFileType AType)
{
  if (AKind == TVersoContent::Unknown) return AType == aftDOCX || AType == aftODT || AType == aftDOC || AType == aftTXT;
  switch (AType) {
    case aftDOCX: return AKind == TVersoContent::Docx || AKind == TVersoContent::Encrypted;
    case aftODT: return AKind == TVersoContent::Odt;
    case aftDOC: return AKind == TVersoContent::Word;
    case aftRTF: return AKind == TVersoContent::Rtf;
    case aftHTML: return AKind == TVersoContent::Html;
    default: return false;
  }
}

[[noreturn]] void VersoCannotRead(const std::u16string& AWhy)
{
  throw EVersoFileError(u"Do not know how to read this file: " + AWhy + u" (" + kVersoReads + u")");
}

// The load decision: the type the bytes are read as, and the warning the
// load records first (none when AWarning stays empty). AName is the file's
// name ("" for a stream), ADeclared the type its extension (or the caller)
// names, aftUnknown for an unlisted extension. Bytes that say what they
// are decide; where they say nothing, the extension does.
TQELFileType VersoDecide(TStream& AStream, const std::u16string& AName, TQELFileType ADeclared,
                         std::u16string& AWarning, int32_t& AWarningNo)
{
  const std::u16string file = AName.empty() ? std::u16string(u"The stream") : u"The file \"" + AName + u"\"";
  const std::u16string named =
      AName.empty() ? u"it was given as " + std::u16string(VersoTypeName(ADeclared)) : VersoExtensionWords(AName);
  // A ZIP archive is looked into (its parts say DOCX or ODT); a compound
  // file too, unless it is read as DOC anyway (the Word reader opens it).
  TVersoSniff sniff = VersoSniff(AStream, false);
  if (sniff.Kind == TVersoContent::Compound && ADeclared == aftDOC) return aftDOC;
  const bool zip = sniff.Kind == TVersoContent::Zip;
  if (zip || sniff.Kind == TVersoContent::Compound) {
    sniff = VersoSniff(AStream, true);
    // A damaged package under a package's extension, and a compound file
    // of another kind named .docx, go to their reader, which says what is
    // wrong; a readable ZIP archive of no document is refused here, file
    // and stream alike.
    if (sniff.Kind == TVersoContent::Foreign && (ADeclared == aftDOCX || (zip && ADeclared == aftODT)) &&
        (sniff.Damaged || !zip))
      return ADeclared;
  }

  if (sniff.Kind == TVersoContent::Empty) {
    if (ADeclared == aftTXT || ADeclared == aftRTF || ADeclared == aftHTML) {
      AWarning = file + u" is empty (0 bytes): loaded as an empty document";
      AWarningNo = QELVersoWarnEmptyFile;
      return ADeclared;
    }
    if (ADeclared == aftUnknown) VersoCannotRead(u"it is empty (0 bytes) and " + named);
    VersoCannotRead(u"it is empty (0 bytes), and an empty file holds no " + std::u16string(VersoTypeName(ADeclared)) +
                    u" document");
  }
  // A page or a text: what else bytes that say nothing are, where the
  // name says RTF or HTML, or says nothing the component reads; under
  // .txt, whether they are text at all.
  if (sniff.Kind == TVersoContent::Unknown && (ADeclared == aftRTF || ADeclared == aftHTML))
    sniff = VersoSniffText(AStream, true);
  else if (sniff.Kind == TVersoContent::Unknown && ADeclared == aftUnknown)
    if (TVersoSniff page = VersoSniffText(AStream, false); page.Kind == TVersoContent::Html) sniff = page;
  // Binary data is no text.
  if (sniff.Kind == TVersoContent::Unknown && ADeclared == aftTXT)
    if (TVersoSniff text = VersoSniffText(AStream, false); text.Kind == TVersoContent::Foreign) sniff = text;
  if (VersoContentFits(sniff.Kind, ADeclared)) return ADeclared;
  if (sniff.Kind == TVersoContent::Unknown) {
    if (ADeclared == aftPDF) VersoCannotRead(named + u": PDF files are written, not read");
    VersoCannotRead(named + u", which names no format it reads, and its bytes do not say what it is");
  }
  const TQELFileType actual = VersoContentType(sniff.Kind);
  if (actual == aftUnknown) {
    if (sniff.Kind == TVersoContent::Pdf)
      VersoCannotRead(named + u" and it is a PDF document: PDF files are written, not read");
    VersoCannotRead(named + u" but it is " + sniff.What);
  }
  AWarning = file + u" is " + sniff.What + u" though " + named + u": read as " + VersoTypeName(actual);
  AWarningNo = QELVersoWarnContentType;
  return actual;
}

}  // namespace

TVerso::TVerso(TComponent* AOwner) : TComponent(AOwner)
{
  if (Designing()) return;
  FErrors = std::make_unique<TQELErrorManager>();
  FEditor = std::make_unique<TQELLogDocEditor>(aldtMain, FErrors.get(), nullptr);
  FEditor->SetPlainText(u"");
  QELReadXmlDefaultStyles(FEditor.get(), std::u16string(QELDocxDefaultStyles));
}

TVerso::~TVerso()
{
  FEditor.reset();
  FErrors.reset();
}

void TVerso::Clear()
{
  if (FErrors) FErrors->Clear();
  if (FEditor) FEditor->Clear();
}

TQELFileType TVerso::GetFiletype(const std::u16string& AFilename)
{
  const TVersoExtType* t = VersoFindExt(AFilename);
  return t ? t->Type : aftUnknown;
}

TQELFileType VersoSaveType(const std::u16string& AFilename)
{
  const TVersoExtType* t = VersoFindExt(AFilename);
  return t && t->Written ? t->Type : aftUnknown;
}

TQELFileType VersoDecideLoad(TStream& AStream, const std::u16string& AFilename, std::u16string& AWarning,
                             int32_t& AWarningNo)
{
  AWarning.clear();
  AWarningNo = 0;
  try {
    return VersoDecide(AStream, AFilename, TVerso::GetFiletype(AFilename), AWarning, AWarningNo);
  } catch (QELException& e) {
    e.NameFile(AFilename);
    throw;
  }
}

namespace {

// Every text the collector holds after a load of AFilename goes on naming
// the file (' (file "F")'), unless it names it already. The load cleared
// the collector: all it holds is about this file.
void VersoNameFileInErrors(TQELErrorManager* AErrors, const std::u16string& AFilename)
{
  if (!AErrors) return;
  TStringList& texts = AErrors->GetText();
  const std::u16string quoted = u"\"" + AFilename + u"\"";
  for (int32_t i = 0; i < texts.Count(); ++i)
    if (texts[i].find(quoted) == std::u16string::npos) texts.SetStrings(i, texts[i] + u" (file " + quoted + u")");
}

// The bytes of AStream from its position to its end, read once: the load
// decides and reads on these, so a file that changes meanwhile (emptied or
// cut short by another program) is judged by what was read. Beyond the
// limit MemoryStreamBytes it is refused.
std::string VersoReadBytes(TStream& AStream)
{
  const int64_t limit = QELLimit(TQELLimit::MemoryStreamBytes);
  std::string bytes;
  char buf[64 * 1024];
  for (;;) {
    const int64_t n = AStream.Read(buf, int64_t(sizeof buf));
    if (n <= 0) break;
    if (int64_t(bytes.size()) + n > limit) {
      QELLimitHit(TQELLimit::MemoryStreamBytes);
      throw EQELLimitError(u"The file is larger than the limit MemoryStreamBytes", u"file", limit);
    }
    bytes.append(buf, size_t(n));
  }
  return bytes;
}

// The load both components make (AName the file's name, "" for a stream;
// ADeclared the type its extension or the caller names): the bytes read
// once, the decision, its warning, the reader. Bytes refused before
// reading leave the document and AFilename as they were; once a reader
// has started and raises, AFilename is emptied with the document it held.
void VersoLoad(TQELLogDocEditor* ADoc, TQELErrorManager* AErrors, TStream& AStream, const std::u16string& AName,
               TQELFileType ADeclared, std::u16string& AFilename, bool& AStarted)
{
  const std::string bytes = VersoReadBytes(AStream);
  TReadOnlyMemoryStream input(bytes.data(), int64_t(bytes.size()));
  std::u16string warning;
  int32_t warningNo = 0;
  const TQELFileType type = VersoDecide(input, AName, ADeclared, warning, warningNo);
  AStarted = true;
  if (AErrors) AErrors->Clear();
  ADoc->Clear();
  // Said before reading, so that it stays when the reader fails.
  if (!warning.empty() && AErrors) AErrors->Warning(warning, warningNo);
  try {
    VersoReadDocument(ADoc, input, type);
  } catch (...) {
    // The document is now what the failed reader built, not the file last
    // loaded or saved: the name goes with it, so that a save to Filename()
    // cannot write this over that file.
    AFilename.clear();
    throw;
  }
}

}  // namespace

void VersoLoadFromFile(TQELLogDocEditor* ADoc, TQELErrorManager* AErrors, const std::u16string& AFilename,
                       std::u16string& AName)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  if (!ADoc) throw QELException(u"The component has no document at design time");
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  bool started = false;
  try {
    VersoLoadNamed(AFilename,
                   [&] { VersoLoad(ADoc, AErrors, stream, AFilename, TVerso::GetFiletype(AFilename), AName, started); });
  } catch (...) {
    // What the collector holds is this load's only once it began.
    if (started) VersoNameFileInErrors(AErrors, AFilename);
    throw;
  }
  VersoNameFileInErrors(AErrors, AFilename);
  AName = AFilename;
}

void VersoLoadFromStream(TQELLogDocEditor* ADoc, TQELErrorManager* AErrors, TStream& AStream, TQELFileType AType,
                         std::u16string& AName)
{
  if (!ADoc) throw QELException(u"The component has no document at design time");
  bool started = false;
  VersoLoad(ADoc, AErrors, AStream, std::u16string(), AType, AName, started);
  AName.clear();
}

void VersoSaveToFile(TQELLogDocEditor* ADoc, const std::u16string& AFilename, bool AWritesPDF, std::u16string& AName)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = VersoSaveType(AFilename);
  if (!VersoCanWrite(type)) VersoCannotWrite(AFilename, type);
  if (type == aftPDF && !AWritesPDF) {
    EVersoFileError error(u"Do not know how to write this file. PDF is made by printing here (TQELPrintFmx)");
    error.NameFile(AFilename);
    throw error;
  }
  if (!ADoc) throw QELException(u"The component has no document at design time");
  WriteFileAtomic(AFilename, [&](TStream& AStream) { VersoWriteDocument(ADoc, AStream, type); });
  AName = AFilename;
}

void TVerso::LoadFromFile(const std::u16string& AFilename)
{
  VersoLoadFromFile(FEditor.get(), FErrors.get(), AFilename, FFilename);
}

void VersoLoadNamed(const std::u16string& AFilename, const std::function<void()>& ALoad)
{
  try {
    ALoad();
  } catch (QELException& e) {
    // The ZIP layer's "Invalid ZIP archive" is about the file as a whole.
    const bool zip = dynamic_cast<const EZipException*>(&e) && e.Message().starts_with(u"Invalid ZIP archive");
    e.NameFile(AFilename, zip ? u"not a ZIP package, or one that is damaged or cut short" : u"");
    throw;
  }
}

void VersoReadDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType)
{
  switch (AType) {
    case aftDOCX: {
      TQELReadDOCX reader(ADoc);
      reader.LoadFromStream(AStream);
      break;
    }
    case aftDOC:
      // Bytes the Word 97-2003 reader cannot read are its error, not an
      // empty document.
      VersoReadDOC(ADoc, AStream);
      break;
    case aftRTF: {
      TQELReadRTF reader(ADoc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftHTML: {
      ADoc->GetSEP()->ZeroMargs();
      ADoc->GetSEP()->SetLandscape(true);
      TQELReadHTML reader(ADoc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftPDF:
      VersoCannotRead(u"PDF files are written, not read");
    case aftODT:
      VersoReadODT(ADoc, AStream);
      break;
    case aftTXT: {
      // Read as every text file of the library is: a byte-order mark, else
      // UTF-8 when the bytes are UTF-8, else Windows-1252; CR LF, LF and CR
      // each end a paragraph.
      VersoCheckTextSize(AStream);
      ADoc->BeginUpdate();
      try {
        TQELImportText(ADoc).LoadFromStream(AStream, false);
      } catch (...) {
        ADoc->EndUpdate();
        throw;
      }
      ADoc->EndUpdate();
      break;
    }
    default:
      throw QELException(u"Do not know how to read this file.");
  }
}

void TVerso::LoadFromStream(TStream& AStream, TQELFileType AFiletype)
{
  VersoLoadFromStream(FEditor.get(), FErrors.get(), AStream, AFiletype, FFilename);
}

void TVerso::SaveToFile(const std::u16string& AFilename)
{
  VersoSaveToFile(FEditor.get(), AFilename, true, FFilename);
}

void VersoWriteDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType)
{
  switch (AType) {
    case aftDOCX: {
      TQELWriteDOCX writer(ADoc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftRTF: {
      TQELWriteRTF writer(ADoc);
      writer.SaveToStream(AStream, nullptr);
      break;
    }
    case aftHTML: {
      TQELWriteHTML writer(ADoc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftPDF:
      QELVersoWritePDF(ADoc, AStream);
      break;
    case aftTXT: {
      const std::string bytes = QELTextFileBytes(*ADoc);
      AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
      break;
    }
    default:
      VersoCannotWrite(std::u16string(), AType);
  }
}

void TVerso::SaveToStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!FEditor) throw QELException(u"The component has no document at design time");
  if (!VersoCanWrite(AFiletype)) VersoCannotWrite(std::u16string(), AFiletype);
  VersoWriteDocument(FEditor.get(), AStream, AFiletype);
}

void TVerso::SaveToFilePDF(const std::u16string& AFilename, bool APDFA, const std::u16string& AOpenPassword,
                           const std::u16string& APermissionsPassword, TQELPdfEncryptionPermissions APermissions)
{
  if (!FEditor) throw QELException(u"The component has no document at design time");
  QELVersoWritePDFFile(FEditor.get(), AFilename, APDFA, AOpenPassword, APermissionsPassword, APermissions);
}

std::u16string TVerso::GetComponentVersion() const
{
  return kVersoVersion;
}

void TVerso::SetComponentVersion(const std::u16string&) {}
