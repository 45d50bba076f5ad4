// Loads that fail say so, and say where: a table of bad inputs (names,
// contents, sizes) loaded through the component as a host program does,
// each with the exception it raises, or the warning it records, and the
// words its message must hold. Every message names the file; no load of
// the table returns without an exception or a warning.
//
// The fixtures (Tests/data/component/loaderrors, make_fixtures.py) are a
// python-docx letter, LibreOffice's ODT, RTF and PDF of it, damaged copies,
// and a real Word 95 file; the Word 2.0 file is Tests/data/doc's.
#include "QEL/component/QELVerso.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELDOCStream.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/xml/xpgQELPXML.h"
#include "TestSupport.h"

namespace {

std::string LoadErrFixture(const std::string& AName)
{
  return qeltest::ReadFile(qeltest::DataPath("component/loaderrors/" + AName));
}

// What a row expects: the load raises an exception of the type Raises
// accepts, or (Raises null) it loads and records a warning; either holding
// every one of Words.
template <class T>
bool LoadErrIs(const QELException& AError)
{
  return dynamic_cast<const T*>(&AError) != nullptr;
}

struct TLoadErrCase {
  const char* What;
  std::string Name;                     // the file's name
  std::function<std::string()> Bytes;   // its content
  bool (*Raises)(const QELException&);  // null: loads with a warning
  std::vector<std::string> Words;
  std::string Text;  // for a load that succeeds: words the document's text holds
};

std::function<std::string()> LoadErrFile(const std::string& AName)
{
  return [AName] { return LoadErrFixture(AName); };
}

std::function<std::string()> LoadErrBytes(const std::string& ABytes)
{
  return [ABytes] { return ABytes; };
}

std::function<std::string()> LoadErrHalfOf(const std::string& AName)
{
  return [AName] {
    const std::string whole = LoadErrFixture(AName);
    return whole.substr(0, whole.size() / 2);
  };
}

std::string LoadErrDeepRtf()
{
  return "{\\rtf1 " + std::string(12000, '{') + "deep" + std::string(12000, '}') + "}";
}

std::vector<TLoadErrCase> LoadErrCases()
{
  using E = QELException;
  const auto docx = LoadErrFile("letter.docx");
  const std::string text = "Dear reader,\r\nthis is a letter.\r\n";
  return {
      // A DOCX package under another name is read as DOCX, with a warning.
      {"DOCX named .txt", "letter.txt", docx, nullptr, {"DOCX package", "\".txt\"", "read as DOCX"}, "Hello world"},
      {"DOCX named .html", "letter.html", docx, nullptr, {"DOCX package", "\".html\"", "read as DOCX"}, "Hello world"},
      {"DOCX named .rtf", "letter.rtf", docx, nullptr, {"DOCX package", "\".rtf\"", "read as DOCX"}, "Hello world"},
      {"DOCX named .pdf", "letter.pdf", docx, nullptr, {"DOCX package", "\".pdf\"", "read as DOCX"}, "Hello world"},
      {"DOCX named .doc", "letter.doc", docx, nullptr, {"DOCX package", "\".doc\"", "read as DOCX"}, "Hello world"},
      {"DOCX named .odt", "letter.odt", docx, nullptr, {"DOCX package", "\".odt\"", "read as DOCX"}, "Hello world"},
      {"DOCX without extension", "letter", docx, nullptr, {"DOCX package", "no extension", "read as DOCX"},
       "Hello world"},
      {"DOCX named .xyz", "letter.xyz", docx, nullptr, {"DOCX package", "\".xyz\"", "read as DOCX"}, "Hello world"},
      {"ODT named .docx", "letter.docx", LoadErrFile("letter.odt"), nullptr, {"ODT document", "read as ODT"},
       "Hello world"},
      {"RTF named .txt", "letter.txt", LoadErrFile("letter.rtf"), nullptr, {"RTF document", "read as RTF"},
       "Hello world"},
      // Bytes that are no RTF under .rtf, and no page under .html, are read
      // as what they are, or refused; never an empty document.
      {"text named .rtf", "note.rtf", LoadErrBytes(text), nullptr, {"plain text", "\".rtf\"", "read as TXT"},
       "Dear reader,"},
      {"text named .html", "note.html", LoadErrBytes(text), nullptr, {"plain text", "\".html\"", "read as TXT"},
       "this is a letter."},
      {"a page named .rtf", "page.rtf", LoadErrBytes("<p>Dear <b>reader</b></p>"), nullptr,
       {"an HTML page", "\".rtf\"", "read as HTML"}, "Dear reader"},
      {"a page named .xyz", "page.xyz", LoadErrBytes("\n<!DOCTYPE html><html><body><p>Dear reader</p></body></html>"),
       nullptr, {"an HTML page", "\".xyz\"", "read as HTML"}, "Dear reader"},
      {"RTF after stray bytes", "stray.rtf", LoadErrBytes("}{\\rtf1 {\\b x} y}"), LoadErrIs<EQELRtfError>,
       {"Error while reading RTF document"}, ""},
      {"binary data named .rtf", "data.rtf", LoadErrBytes(std::string("\x7F\x01\x00\x00" "abc\x00", 8)),
       LoadErrIs<EVersoFileError>, {"Do not know how to read this file", "\".rtf\"", "binary data"}, ""},
      {"binary data named .txt", "data.txt", LoadErrBytes(std::string("\x7F\x01\x00\x00" "abc\x00", 8)),
       LoadErrIs<EVersoFileError>, {"Do not know how to read this file", "\".txt\"", "binary data"}, ""},
      {"a UTF-16 page named .rtf", "utf16.rtf",
       LoadErrBytes(std::string("\xFF\xFE<\0p\0>\0D\0e\0a\0r\0 \0r\0e\0a\0d\0e\0r\0<\0/\0p\0>\0", 32)), nullptr,
       {"an HTML page", "\".rtf\"", "read as HTML"}, "Dear reader"},
      {"binary data named .html", "data.html", LoadErrBytes(std::string(40, '\x02') + "<p>x</p>"),
       LoadErrIs<EVersoFileError>, {"Do not know how to read this file", "\".html\"", "binary data"}, ""},
      // A UTF-8 text with a stray byte, or cut in its last character, stays
      // UTF-8: one U+FFFD a bad sequence.
      {"UTF-8 with a stray byte", "stray.txt", LoadErrBytes("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, caf\xC3\xA9\xFF"),
       nullptr, {"UTF-8 but for 1 bad byte sequence", "U+FFFD"}, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, caf\xC3\xA9\xEF\xBF\xBD"},
      {"UTF-8 cut in its last character", "cut.txt", LoadErrBytes("caf\xC3\xA9 \xD0\x9F\xD1"), nullptr,
       {"UTF-8 but for 1 bad byte sequence"}, "caf\xC3\xA9 \xD0\x9F\xEF\xBF\xBD"},
      {"UTF-8 with two bad bytes", "two.txt", LoadErrBytes("\xC3\xA9t\xC3\xA9 \xC3\xA0 \x80 \xFE"), nullptr,
       {"UTF-8 but for 2 bad byte sequences", "each read"}, "\xC3\xA9t\xC3\xA9 \xC3\xA0 \xEF\xBF\xBD \xEF\xBF\xBD"},
      // What the component does not read.
      {"text named .xyz", "notes.xyz", LoadErrBytes(text), LoadErrIs<EVersoFileError>,
       {"Do not know how to read this file", "\".xyz\"", ".docx", ".rtf", ".html", ".odt", ".txt"}, ""},
      {"text without extension", "README", LoadErrBytes(text), LoadErrIs<EVersoFileError>,
       {"Do not know how to read this file", "no extension", ".docx", ".txt"}, ""},
      {"PDF", "letter.pdf", LoadErrFile("letter.pdf"), LoadErrIs<EVersoFileError>,
       {"Do not know how to read this file", "PDF", "not read", ".docx"}, ""},
      {"PDF named .docx", "letter.docx", LoadErrFile("letter.pdf"), LoadErrIs<EVersoFileError>,
       {"PDF document", "\".docx\"", "not read"}, ""},
      {"text named .pdf", "notes.pdf", LoadErrBytes(text), LoadErrIs<EVersoFileError>,
       {"\".pdf\"", "PDF files are written, not read"}, ""},
      // Empty files: a text format loads as an empty document, a binary one
      // is refused.
      {"empty .txt", "empty.txt", LoadErrBytes(""), nullptr, {"is empty", "empty document"}, ""},
      {"empty .rtf", "empty.rtf", LoadErrBytes(""), nullptr, {"is empty", "empty document"}, ""},
      {"empty .html", "empty.html", LoadErrBytes(""), nullptr, {"is empty", "empty document"}, ""},
      {"empty .htm", "empty.htm", LoadErrBytes(""), nullptr, {"is empty", "empty document"}, ""},
      {"empty .docx", "empty.docx", LoadErrBytes(""), LoadErrIs<EVersoFileError>, {"empty (0 bytes)", "DOCX"}, ""},
      {"empty .odt", "empty.odt", LoadErrBytes(""), LoadErrIs<EVersoFileError>, {"empty (0 bytes)", "ODT"}, ""},
      {"empty .doc", "empty.doc", LoadErrBytes(""), LoadErrIs<EVersoFileError>, {"empty (0 bytes)", "DOC"}, ""},
      {"empty, no extension", "empty", LoadErrBytes(""), LoadErrIs<EVersoFileError>,
       {"empty (0 bytes)", "no extension", ".docx"}, ""},
      // Damaged packages.
      {"ZIP cut short", "cut.docx", [] { return LoadErrFixture("letter.docx").substr(0, 3000); },
       LoadErrIs<EZipException>, {"Invalid ZIP archive", "damaged or cut short"}, ""},
      {"ZIP cut short, named .txt", "cut.txt", [] { return LoadErrFixture("letter.docx").substr(0, 3000); },
       LoadErrIs<EVersoFileError>, {"\".txt\"", "ZIP archive that is damaged or cut short"}, ""},
      {"not a ZIP, named .docx", "notes.docx", LoadErrBytes(text), LoadErrIs<EZipException>,
       {"Invalid ZIP archive", "not a ZIP package"}, ""},
      {"package without word/document.xml", "nodoc.docx", LoadErrFile("nodoc.docx"), LoadErrIs<EZipException>,
       {"word/document.xml", "main document part", "ZIP archive itself is readable"}, ""},
      {"ODT without content.xml", "nocontent.odt", LoadErrFile("nocontent.odt"), LoadErrIs<E>,
       {"content.xml is missing"}, ""},
      {"document.xml cut short", "cutdoc.docx", LoadErrFile("cutdoc.docx"), LoadErrIs<EXpgXMLError>,
       {"Unexcpected end of file in XML", "part \"word/document.xml\""}, ""},
      {"document.xml with a wrong end tag", "mismatch.docx", LoadErrFile("mismatch.docx"), LoadErrIs<EXpgXMLError>,
       {"does not match start tag", "(row ", "part \"word/document.xml\""}, ""},
      {"styles.xml with a wrong end tag", "badstyles.docx", LoadErrFile("badstyles.docx"), nullptr,
       {"\"word/styles.xml\"", "does not match start tag"}, "Hello world"},
      {"header cut short", "badheader.docx", LoadErrFile("badheader.docx"), nullptr,
       {"\"word/header1.xml\"", "Unexcpected end of file in XML"}, "Hello world"},
      // RTF.
      {"RTF cut after a backslash", "cut.rtf", LoadErrBytes("{\\rtf1 Hello\\"), LoadErrIs<EQELRtfError>,
       {"Error while reading RTF document (7)", "backslash"}, ""},
      {"RTF nested too deep", "deep.rtf", LoadErrDeepRtf, LoadErrIs<EQELRtfError>,
       {"Error while reading RTF document (8)", "nested deeper than", "RtfGroupDepth"}, ""},
      {"RTF with a bad hex escape", "hex.rtf", LoadErrBytes("{\\rtf1 a\\'zz}"), nullptr, {"escape", "no hex digit"},
       "azz"},
      {"RTF cut in half", "half.rtf", LoadErrHalfOf("letter.rtf"), nullptr, {"open groups"}, ""},
      // Word files older than Word 97 say which version they are.
      {"Word 95", "word95.doc", LoadErrFile("word95.doc"), LoadErrIs<EQELDocError>,
       {"Not a Word 97-2003 document", "Word 6.0 or Word 95", "older than Word 97"}, ""},
      {"Word 95 named .txt", "word95.txt", LoadErrFile("word95.doc"), LoadErrIs<EQELDocError>,
       {"Not a Word 97-2003 document", "Word 6.0 or Word 95"}, ""},
      {"Word 2.0", "word2.doc", [] { return qeltest::ReadFile(qeltest::DataPath("doc/poi-word2.doc")); },
       LoadErrIs<EQELDocError>, {"Not a Word 97-2003 document", "Word 2.0", "older than Word 97"}, ""},
      {"text named .doc", "notes.doc", LoadErrBytes(text), LoadErrIs<EQELDocError>, {"Not a Word 97-2003 document"},
       ""},
  };
}

}  // namespace

TEST(VersoLoadErrors, EveryBadInputRaisesOrWarnsNamingTheFile)
{
  const std::string dir = qeltest::TempDir();
  for (const TLoadErrCase& c : LoadErrCases()) {
    SCOPED_TRACE(c.What);
    const std::string path = dir + "/" + c.Name;
    std::filesystem::remove(path);
    qeltest::WriteFile(path, c.Bytes());
    TVerso verso(nullptr);
    verso.Editor()->AppendPara(u"left from before");
    std::string message;
    bool raised = false;
    try {
      verso.LoadFromFile(U16(path));
    } catch (const QELException& e) {
      raised = true;
      message = e.what();
      EXPECT_TRUE(c.Raises && c.Raises(e)) << "unexpected type: " << message;
      EXPECT_EQ(verso.Filename(), u"");
    }
    if (!raised) {
      EXPECT_EQ(c.Raises, nullptr) << "no exception";
      // The load recorded at least one warning; the one that says what
      // happened holds the words.
      const TStringList& texts = verso.Editor()->GetErrors()->GetText();
      EXPECT_GT(verso.Editor()->GetErrors()->GetWarningCount(), 0);
      for (int32_t i = 0; i < texts.Count(); ++i) {
        const std::string t = U8(texts[i]);
        if (c.Words.empty() || t.find(c.Words[0]) != std::string::npos) message = t;
      }
      EXPECT_EQ(verso.Filename(), U16(path));
      const std::string body = U8(verso.Editor()->GetLogParas()->GetPlainText());
      EXPECT_NE(body.find(c.Text), std::string::npos) << body;
      if (c.Text.empty()) {
        EXPECT_EQ(body.find("left from before"), std::string::npos);
      }
    }
    EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << "the file is not named: " << message;
    for (const std::string& w : c.Words) EXPECT_NE(message.find(w), std::string::npos) << w << " in: " << message;
    // A readable ZIP archive is never called no ZIP package.
    if (c.Name == "nodoc.docx") {
      EXPECT_EQ(message.find("not a ZIP package"), std::string::npos) << message;
    }
  }
}

// A stream says what it was given as where a file says its extension.
TEST(VersoLoadErrors, StreamsAreJudgedByTheTypeGiven)
{
  TVerso verso(nullptr);
  {
    const std::string bytes = LoadErrFixture("letter.docx");
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    verso.LoadFromStream(in, aftTXT);
    EXPECT_NE(U8(verso.Editor()->GetLogParas()->GetPlainText()).find("Hello world"), std::string::npos);
    const std::string warning = U8(verso.Editor()->GetErrors()->GetText()[0]);
    EXPECT_NE(warning.find("The stream is a DOCX package though it was given as TXT"), std::string::npos) << warning;
  }
  // aftUnknown: the bytes alone decide, as they do for a file whose
  // extension names nothing.
  struct TUnknownCase {
    std::string Bytes;
    const char* Words;  // in the warning, or in the error when Text is null
    const char* Text;
  };
  const TUnknownCase unknown[] = {
      {LoadErrFixture("letter.docx"), "The stream is a DOCX package though it was given as unknown", "Hello world"},
      {LoadErrFixture("letter.rtf"), "The stream is an RTF document", "Hello world"},
      {LoadErrFixture("letter.odt"), "The stream is an ODT document", "Hello world"},
      {"<html><body><p>Dear reader</p></body></html>", "The stream is an HTML page", "Dear reader"},
      {"Dear reader", "its bytes do not say what it is", nullptr},
      {"", "it is empty (0 bytes)", nullptr},
      {"%PDF-1.4\n", "a PDF document", nullptr},
  };
  for (const TUnknownCase& c : unknown) {
    SCOPED_TRACE(c.Words);
    TReadOnlyMemoryStream in(c.Bytes.data(), int64_t(c.Bytes.size()));
    try {
      verso.LoadFromStream(in, aftUnknown);
      ASSERT_NE(c.Text, nullptr) << "no error";
      EXPECT_NE(U8(verso.Editor()->GetLogParas()->GetPlainText()).find(c.Text), std::string::npos);
      const std::string warning = U8(verso.Editor()->GetErrors()->GetText()[0]);
      EXPECT_NE(warning.find(c.Words), std::string::npos) << warning;
    } catch (const EVersoFileError& e) {
      EXPECT_EQ(c.Text, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Words), std::string::npos) << e.what();
    }
  }
  for (const char* text : {"%PDF-1.4\n", "plain text"}) {
    const std::string bytes = text;
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    try {
      verso.LoadFromStream(in, aftPDF);
      ADD_FAILURE() << "no error";
    } catch (const EVersoFileError& e) {
      EXPECT_NE(std::string(e.what()).find("PDF files are written, not read"), std::string::npos) << e.what();
    }
  }
}

// A file that cannot be written names its extension and the formats that
// can; a report template that is no package names its file.
TEST(VersoLoadErrors, SavesAndReportTemplatesNameTheFile)
{
  const std::string dir = qeltest::TempDir();
  TVerso verso(nullptr);
  for (const char* name : {"out.odt", "out.xyz", "out"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    try {
      verso.SaveToFile(U16(path));
      ADD_FAILURE() << "no error";
    } catch (const EVersoFileError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Do not know how to write this file.", 0), 0u) << message;
      for (const char* w : {".docx", ".rtf", ".html", ".pdf", ".txt"}) EXPECT_NE(message.find(w), std::string::npos);
      EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  const std::string path = dir + "/template.docx";
  qeltest::WriteFile(path, "not a template");
  TQELReport report(nullptr);
  try {
    report.LoadFromFile(U16(path));
    ADD_FAILURE() << "no error";
  } catch (const EZipException& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("not a ZIP package"), std::string::npos) << message;
  }
}

// Every kind of content under every name, whole and cut short: a load
// either raises an error that names the file or loads, and whatever the
// collector then holds names the file too.
TEST(VersoLoadErrors, AnyContentUnderAnyNameNamesTheFile)
{
  const std::string dir = qeltest::TempDir();
  const std::vector<std::string> contents = {
      LoadErrFixture("letter.docx"),
      LoadErrFixture("letter.odt"),
      LoadErrFixture("letter.rtf"),
      LoadErrFixture("letter.pdf"),
      LoadErrFixture("word95.doc"),
      qeltest::ReadFile(qeltest::DataPath("doc/poi-word2.doc")),
      "<html><body><p>a page</p></body></html>",
      "plain text\r\n"};
  int raised = 0;
  int loaded = 0;
  for (size_t k = 0; k < contents.size(); ++k)
    for (const char* ext : {".docx", ".doc", ".rtf", ".html", ".txt", ".odt", ".pdf", ".dotm", ".xyz", ""})
      for (const size_t cut : {size_t(0), size_t(7), contents[k].size() / 2}) {
        const std::string bytes = cut == 0 ? contents[k] : contents[k].substr(0, cut);
        const std::string path = dir + "/sweep" + std::to_string(k) + "-" + std::to_string(cut) + ext;
        SCOPED_TRACE(path);
        qeltest::WriteFile(path, bytes);
        const std::string quoted = "\"" + path + "\"";
        TVerso verso(nullptr);
        try {
          verso.LoadFromFile(U16(path));
          ++loaded;
        } catch (const QELException& e) {
          ++raised;
          EXPECT_NE(std::string(e.what()).find(quoted), std::string::npos) << e.what();
        }
        const TStringList& texts = verso.Editor()->GetErrors()->GetText();
        for (int32_t i = 0; i < texts.Count(); ++i)
          EXPECT_NE(U8(texts[i]).find(quoted), std::string::npos) << U8(texts[i]);
      }
  EXPECT_GT(raised, 0);
  EXPECT_GT(loaded, 0);
}

// Some programs write a UTF-8 byte-order mark before "{\\rtf": it is no
// text of the document, under .rtf, under another name and in a stream.
TEST(VersoLoadErrors, AnRtfAfterAByteOrderMarkLosesTheMark)
{
  const std::string dir = qeltest::TempDir();
  const std::string bytes = "\xEF\xBB\xBF{\\rtf1\\ansi Dear reader\\par}";
  for (const char* name : {"bom.rtf", "bom.txt"}) {
    SCOPED_TRACE(name);
    qeltest::WriteFile(dir + "/" + name, bytes);
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(dir + "/" + name));
    EXPECT_EQ(U8(verso.Editor()->GetLogParas()->GetPlainText()).find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_EQ(U8(verso.Editor()->GetLogParas()->GetPlainText()), "Dear reader\r\n");
  }
  TVerso verso(nullptr);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  verso.LoadFromStream(in, aftRTF);
  EXPECT_EQ(U8(verso.Editor()->GetLogParas()->GetPlainText()), "Dear reader\r\n");
}
