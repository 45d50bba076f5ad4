// The document component: file types by name, what Filename says after each
// call, the plain-text bytes, the formats it refuses, and its life as a
// component.
#include "QEL/component/QELVerso.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "TestSupport.h"
#include "TextFileCases.h"

namespace {

// The texts of the body's paragraphs, a tab run written as a TAB.
std::vector<std::u16string> VersoParaTexts(const TVerso& AVerso)
{
  std::vector<std::u16string> out;
  TQELLogParas* body = AVerso.Editor()->GetLogParas();
  // Body items of another class, such as tables, are passed over. A paragraph without runs still
  // adds an empty string, so blank lines count in the comparisons.
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i))) {
      std::u16string text;
      for (int32_t r = 0; r < p->Count(); ++r) {
        TQELCharRun* run = p->GetItems(r);
        text += run->Type_() == acrtTab ? std::u16string(u"\t") : run->GetText();
      }
      out.push_back(text);
    }
  return out;
}

// A memory stream holding ABytes, at position 0.
std::unique_ptr<TMemoryStream> VersoStreamOf(const std::string& ABytes)
{
  auto s = std::make_unique<TMemoryStream>();
  if (!ABytes.empty()) s->WriteBuffer(ABytes.data(), int64_t(ABytes.size()));
  // Writing leaves the position behind the last byte; without this step a load would start at the
  // end and find nothing to read.
  s->SetPosition(0);
  return s;
}

std::string VersoBytesOf(TMemoryStream& AStream)
{
  // The whole stream is read from its start, wherever a save left the position. The position ends
  // up behind the last byte, so a stream that is to be loaded afterwards needs rewinding.
  std::string out(size_t(AStream.GetSize()), '\0');
  AStream.SetPosition(0);
  if (!out.empty()) AStream.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

std::string VersoMessageOf(const std::function<void()>& AAction)
{
  // Only QELException is turned into text; any other exception goes on to the test framework. The
  // fixed text for the case without an exception makes a call that wrongly succeeds show up as a
  // plain mismatch.
  try {
    AAction();
  } catch (const QELException& e) {
    return e.what();
  }
  return "(no exception)";
}

// The one table loads and saves go by: the names of a WordprocessingML
// package are DOCX, a name it does not list is no type.
TEST(VersoFiletype, ExtensionDecidesFromTheOneTable)
{
  struct TTypeCase {
    const char16_t* Name;
    TQELFileType Type;
  };
  // Case is ignored and the last dot decides, so "archive.tar.txt" is text. A dot in a directory
  // name does not count, and a trailing space is not trimmed: "a.docx " is unknown.
  const TTypeCase cases[] = {
      {u"report.DOCX", aftDOCX},     {u"a.HTM", aftHTML},          {u"a.html", aftHTML},
      {u"a.docm", aftDOCX},          {u"a.xyz", aftUnknown},       {u"README", aftUnknown},
      {u"a.", aftUnknown},           {u"archive.tar.txt", aftTXT}, {u"a.doc", aftDOC},
      {u"a.rtf", aftRTF},            {u"a.Pdf", aftPDF},           {u"a.odt", aftODT},
      {u"a.docx ", aftUnknown},      {u"", aftUnknown},            {u"dir.v2/README", aftUnknown},
      {u"t.DOTX", aftDOCX},          {u"t.dotm", aftDOCX},
      {u"/tmp/x.y/report.docx", aftDOCX},
  };
  for (const TTypeCase& c : cases) {
    SCOPED_TRACE(U8(c.Name));
    EXPECT_EQ(TVerso::GetFiletype(c.Name), c.Type);
  }
}

TEST(VersoLife, FreshComponentHoldsTheBuiltInStylesAndOneParagraph)
{
  TVerso verso(nullptr);
  ASSERT_NE(verso.Editor(), nullptr);
  EXPECT_EQ(verso.Editor(), verso.GetEditor());
  EXPECT_EQ(VersoParaTexts(verso), std::vector<std::u16string>{u""});
  // This pointer is used again after Clear at the end of the test, which relies on Clear emptying
  // the sheet and not replacing it.
  TQELStyles* sheet = verso.Editor()->GetStyles();
  EXPECT_EQ(sheet->Count(), 22);  // 24 entries less the two numbering ones
  struct TStyleCase {
    const char16_t* Id;
    bool Default;
    const char16_t* BasedOn;
  };
  const TStyleCase cases[] = {{u"Normal", true, nullptr},          {u"DefaultParagraphFont", true, nullptr},
                              {u"TableNormal", true, nullptr},     {u"TableGrid", false, u"TableNormal"},
                              {u"TOCHeading", false, u"Heading1"}, {u"TOC1", false, u"Normal"}};
  for (const TStyleCase& c : cases) {
    SCOPED_TRACE(U8(c.Id));
    TQELStyle* s = sheet->Find(c.Id);
    // The pointer is dereferenced in the next lines, so a missing style has to end the test here.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FDefault, c.Default);
    // A null BasedOn in the table is an expectation too: the style must have no parent at all.
    if (c.BasedOn) {
      ASSERT_NE(s->FBasedOn, nullptr);
      EXPECT_EQ(s->FBasedOn->FId, c.BasedOn);
    } else {
      EXPECT_EQ(s->FBasedOn, nullptr);
    }
  }
  // Setting a version has no effect; the getter goes on returning the built-in one.
  verso.SetComponentVersion(u"9.9");
  EXPECT_EQ(verso.GetComponentVersion(), u"2.00.49");
  // Clear empties the sheet for good.
  verso.Clear();
  EXPECT_EQ(sheet->Count(), 0);
}

TEST(VersoLife, OwnedByAFormAndEmptyAtDesignTime)
{
  // The form is on the heap so that the test can choose when it dies. The component belongs to it
  // from construction and must not be deleted separately.
  auto* form = new TComponent(nullptr);
  auto* verso = new TVersoVcl(form);
  verso->SetName(u"Verso1");
  EXPECT_EQ(form->FindComponent(u"verso1"), verso);
  EXPECT_NE(verso->Editor(), nullptr);
  delete form;  // frees the component, its document and its collector

  TComponent designer(nullptr);
  // The flag has to be on the owner before the component is built, since it is then that the
  // component goes without an editor. The version can still be read in that state.
  designer.SetDesigning(true);
  TVerso designed(&designer);
  EXPECT_EQ(designed.Editor(), nullptr);
  EXPECT_EQ(designed.GetComponentVersion(), u"2.00.49");
  // An owner frees what it still holds, as the form above does. This component is on the stack, so
  // it is taken out of the owner's list first.
  designer.RemoveComponent(&designed);
}

TEST(VersoFilename, SetBySuccessfulFileCallsOnly)
{
  const std::string dir = qeltest::TempDir();
  const std::u16string txt = U16(dir + "/in.txt");
  qeltest::WriteFile(dir + "/in.txt", "one\r\ntwo");
  // One component goes through all the steps below, and each check builds on the name left by the
  // step before it, so their order matters.
  TVerso verso(nullptr);

  verso.LoadFromFile(txt);
  EXPECT_EQ(verso.Filename(), txt);
  EXPECT_EQ(VersoParaTexts(verso), (std::vector<std::u16string>{u"one", u"two"}));

  // A missing file: the open fails before anything is cleared.
  EXPECT_THROW(verso.LoadFromFile(U16(dir + "/missing.txt")), EFOpenError);
  EXPECT_EQ(verso.Filename(), txt);
  EXPECT_EQ(VersoParaTexts(verso), (std::vector<std::u16string>{u"one", u"two"}));

  // Saving to a stream names no file and leaves the name as it was.
  TMemoryStream out;
  verso.SaveToStream(out, aftRTF);
  EXPECT_EQ(verso.Filename(), txt);

  const std::u16string rtf = U16(dir + "/out.rtf");
  // Saving to a file takes over the new name, and its extension picks the format; the first five
  // bytes confirm that RTF was written.
  verso.SaveToFile(rtf);
  EXPECT_EQ(verso.Filename(), rtf);
  EXPECT_EQ(qeltest::ReadFile(dir + "/out.rtf").substr(0, 5), "{\\rtf");

  // The PDF export writes its file but does not become the document's name, unlike SaveToFile just
  // above.
  verso.SaveToFilePDF(U16(dir + "/out.pdf"), false, u"", u"", 0xFF);
  EXPECT_EQ(verso.Filename(), rtf);
  EXPECT_EQ(qeltest::ReadFile(dir + "/out.pdf").substr(0, 5), "%PDF-");

  // Loading from a stream replaces the document without a file behind it, so the old name has to
  // go.
  auto in = VersoStreamOf("x");
  verso.LoadFromStream(*in, aftTXT);
  EXPECT_EQ(verso.Filename(), u"");

  verso.LoadFromFile(rtf);
  EXPECT_EQ(verso.Filename(), rtf);
  // The RTF file was saved while the component still held the text of in.txt, so "one" must come
  // back and not the "x" loaded from the stream since.
  EXPECT_EQ(VersoParaTexts(verso)[0], u"one");

  // An empty name is refused in both directions before anything changes, so the last good name
  // survives.
  EXPECT_EQ(VersoMessageOf([&] { verso.LoadFromFile(u""); }), "Filename is missing");
  EXPECT_EQ(VersoMessageOf([&] { verso.SaveToFile(u""); }), "Filename is missing");
  EXPECT_EQ(verso.Filename(), rtf);

  // A reader that raises empties Filename with the document it leaves.
  qeltest::WriteFile(dir + "/bad.docx", "not a zip package");
  EXPECT_THROW(verso.LoadFromFile(U16(dir + "/bad.docx")), QELException);
  EXPECT_EQ(verso.Filename(), u"");
}

TEST(VersoFormats, UnknownAndUnwritableTypesFailBeforeAnyFile)
{
  TVerso verso(nullptr);
  // The planted warning is a marker: a load that gets under way empties the error list, so a count
  // still at 1 shows that this one was turned away earlier.
  verso.Editor()->GetErrors()->Warning(u"left over", 3000);
  auto in = VersoStreamOf("text");
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // that the message begins with this text.
  EXPECT_EQ(VersoMessageOf([&] { verso.LoadFromStream(*in, aftUnknown); }).rfind("Do not know how to read this file: ", 0),
            0u);
  // Refused before reading: collector and document are as they were.
  EXPECT_EQ(verso.Editor()->GetErrors()->GetWarningCount(), 1);
  EXPECT_EQ(VersoParaTexts(verso), std::vector<std::u16string>{u""});

  // What cannot be written says so first, then why and what can.
  TMemoryStream out;
  // DOC and ODT are known to the extension table but cannot be written. The stream must still be
  // empty after each attempt, which shows that the type is checked before any output.
  for (TQELFileType t : {aftUnknown, aftDOC, aftODT}) {
    EXPECT_EQ(VersoMessageOf([&] { verso.SaveToStream(out, t); }).rfind("Do not know how to write this file. ", 0), 0u);
    EXPECT_EQ(out.GetSize(), 0);
  }

  const std::string dir = qeltest::TempDir();
  // Two of these names have a listed extension that cannot be written and two have none that is
  // listed. All must fail before the file is created, so that no empty file is left on disk.
  for (const char* name : {"out.odt", "out.doc", "out.xyz", "out"}) {
    SCOPED_TRACE(name);
    const std::string message = VersoMessageOf([&] { verso.SaveToFile(U16(dir + "/" + name)); });
    EXPECT_EQ(message.rfind("Do not know how to write this file. ", 0), 0u) << message;
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + name));
  }
  EXPECT_EQ(verso.Filename(), u"");
}

// Bytes that say nothing under an extension that names nothing, and PDF,
// are refused, naming the file, before the document is touched.
TEST(VersoFormats, UnknownFilesAndPdfAreRefused)
{
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/letter.xyz", "Dear reader,\r\nthis is not Word.");
  TVerso verso(nullptr);
  // The extension names no type and the content is ordinary text, so neither settles the format.
  EXPECT_THROW(verso.LoadFromFile(U16(dir + "/letter.xyz")), EVersoFileError);
  EXPECT_EQ(VersoParaTexts(verso), std::vector<std::u16string>{u""});
  EXPECT_EQ(verso.Filename(), u"");

  // PDF works in one direction only: SaveToFilePDF writes it, but no load accepts it.
  auto pdf = VersoStreamOf("%PDF-1.4\n");
  EXPECT_THROW(verso.LoadFromStream(*pdf, aftPDF), EVersoFileError);
  EXPECT_EQ(VersoParaTexts(verso), std::vector<std::u16string>{u""});
  // Clearing the document would also empty the style sheet, so 22 styles show that the refusal
  // came before any clearing.
  EXPECT_EQ(verso.Editor()->GetStyles()->Count(), 22);
}

// What the Word reader cannot read is an error, not an empty document: a
// file named .doc that is none, and a Word 2.0 stream whatever its name.
TEST(VersoFormats, WordFilesTheReaderCannotReadRaise)
{
  const std::string dir = qeltest::TempDir();
  // The extension alone sends this file to the Word reader, which then has to reject the content.
  qeltest::WriteFile(dir + "/letter.doc", "Dear reader,\r\nthis is not Word.");
  TVerso verso(nullptr);
  try {
    verso.LoadFromFile(U16(dir + "/letter.doc"));
    // Reached only when the load returns normally. The try block is spelled out because the
    // message is checked as well as the exception.
    ADD_FAILURE() << "no error";
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "Not a Word 97-2003 document (file \"" + dir + "/letter.doc\")");
  }
  EXPECT_EQ(verso.Filename(), u"");
  // The length of 4 is needed because the literal holds a zero byte, where a plain conversion
  // would stop after three bytes. The padding brings the stream to 64 bytes.
  auto word2 = VersoStreamOf(std::string("\xDB\xA5\x2D\x00", 4) + std::string(60, '\0'));
  EXPECT_THROW(verso.LoadFromStream(*word2, aftDOC), QELException);
}

TEST(VersoText, SavedAsUtf8WithAMarkAndCrLf)
{
  TVerso verso(nullptr);
  // The text mixes sequences of two, three and four bytes with a tab. The four-byte one takes a
  // surrogate pair in the UTF-16 strings held in between, so it would show a conversion that works
  // on single units.
  auto in = VersoStreamOf(std::string("\xEF\xBB\xBF") + "\xC3\xA9\xE2\x82\xAC\xCE\xA9\xE4\xB8\xAD\t\xF0\x9F\x98\x80" +
                          "\r\nend");
  verso.LoadFromStream(*in, aftTXT);
  TMemoryStream out;
  // The input stops after "end" without a line end, yet the output closes that paragraph with CR
  // LF, as it does each of them.
  verso.SaveToStream(out, aftTXT);
  // Every character is kept, whatever code page could hold it.
  EXPECT_EQ(VersoBytesOf(out), "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\xCE\xA9\xE4\xB8\xAD\t\xF0\x9F\x98\x80\r\nend\r\n");
  // The style sheet went with the first clearing.
  EXPECT_EQ(verso.Editor()->GetStyles()->Count(), 0);
}

TEST(VersoText, LoadHonoursByteOrderMarksAndEndsParagraphsAtEveryLineEnd)
{
  struct TTextCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::u16string> Paras;
  };
  // Without a mark the bytes decide: \x80\xE9 is not valid UTF-8 and reads as cp1252, while the
  // Greek letters are valid and read as UTF-8. A line end closes a paragraph and does not open
  // another, so "x\n" gives one; "\r\r" gives an empty one between. The UTF-16 cases pass their
  // length because they contain zero bytes.
  const std::vector<TTextCase> cases = {
      {"cp1252", "a\tb\r\nc", {u"a\tb", u"c"}},
      {"cp1252 high", "\x80\xE9", {u"\u20AC\u00E9"}},
      {"utf-8 mark", "\xEF\xBB\xBF\xE2\x82\xAC\rx", {u"\u20AC", u"x"}},
      {"utf-8 without a mark", "\xCE\x95\xCE\xBB\nx\n", {u"\u0395\u03BB", u"x"}},
      {"utf-16 le", std::string("\xFF\xFE\xAC\x20\x0D\x00\x41\x00", 8), {u"\u20AC", u"A"}},
      {"utf-16 be", std::string("\xFE\xFF\x20\xAC\x00\x0A\x00\x42", 8), {u"\u20AC", u"B"}},
      {"line feeds only", "a\nb", {u"a", u"b"}},
      {"mixed line ends, an empty line kept", "a\r\rb\nc\r\n", {u"a", u"", u"b", u"c"}},
  };
  // The same component takes all the cases, so each load also has to remove the paragraphs of the
  // one before.
  TVerso verso(nullptr);
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto in = VersoStreamOf(c.Bytes);
    verso.LoadFromStream(*in, aftTXT);
    EXPECT_EQ(VersoParaTexts(verso), c.Paras);
  }
}

// Every script and line end through a file load, a save and a load of what
// was saved: the same two paragraphs each time, and the saved bytes those
// of the library's one text file form.
TEST(VersoText, ScriptsAndLineEndsSurviveSaveAndLoad)
{
  const std::string dir = qeltest::TempDir();
  for (const qeltest::TextFileCase& c : qeltest::TextFileCases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::u16string> lines = {c.Line1, c.Line2};
    qeltest::WriteFile(dir + "/in.txt", c.FileBytes);
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(dir + "/in.txt"));
    EXPECT_EQ(VersoParaTexts(verso), lines);
    verso.SaveToFile(U16(dir + "/out.txt"));
    EXPECT_EQ(qeltest::ReadFile(dir + "/out.txt"), c.SavedBytes);
    // A second component makes sure that these paragraphs can only have come from the saved file.
    TVerso back(nullptr);
    back.LoadFromFile(U16(dir + "/out.txt"));
    EXPECT_EQ(VersoParaTexts(back), lines);
  }
}

// A ZIP error names the file and says what may be wrong with it; the
// reader's own message comes first, as it was.
TEST(VersoErrors, ZipErrorsNameTheFile)
{
  const std::string dir = qeltest::TempDir();
  TVerso made(nullptr);
  made.Editor()->AppendPara(u"some text to make the package longer than its head");
  TMemoryStream docx;
  made.SaveToStream(docx, aftDOCX);
  const std::string whole = VersoBytesOf(docx);
  qeltest::WriteFile(dir + "/text.docx", "not a zip package");
  // A ZIP archive keeps its directory at the end, so the first half starts like a real package but
  // lacks the part that lists its entries. The other file is not a ZIP from its first byte on.
  qeltest::WriteFile(dir + "/cut.docx", whole.substr(0, whole.size() / 2));
  for (const char* name : {"text.docx", "cut.docx"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    TVerso verso(nullptr);
    try {
      verso.LoadFromFile(U16(path));
      ADD_FAILURE() << "no error";
    } catch (const EZipException& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Invalid ZIP archive: ", 0), 0u) << message;
      EXPECT_NE(message.find("(file \"" + path + "\": not a ZIP package, or one that is damaged or cut short)"),
                std::string::npos)
          << message;
    }
    // The load failed after it had begun, so the component must not go on naming the file.
    EXPECT_EQ(verso.Filename(), u"");
  }
}

TEST(VersoFormats, HtmlLoadUsesZeroMarginsAndLandscape)
{
  TVerso verso(nullptr);
  auto in = VersoStreamOf("<html><body><p>Hello</p></body></html>");
  verso.LoadFromStream(*in, aftHTML);
  TQELSEP* sep = verso.Editor()->GetSEP();
  // The markup says nothing about the page, so the zero margins and the landscape shape below come
  // from the load itself.
  EXPECT_EQ(sep->GetMargLeft(), 0);
  EXPECT_EQ(sep->GetMargTop(), 0);
  EXPECT_EQ(sep->GetMargRight(), 0);
  EXPECT_EQ(sep->GetMargBottom(), 0);
  EXPECT_GT(sep->GetPageWidth(), sep->GetPageHeight());
  // Using at() turns an empty list into an exception, where an index would be undefined behaviour.
  EXPECT_EQ(VersoParaTexts(verso).at(0), u"Hello");
}

TEST(VersoFormats, EveryLoadStartsFromAnEmptyErrorList)
{
  TVerso verso(nullptr);
  // The pointer is fetched before the load and read after it, so the load has to empty this same
  // manager and not put a new one in its place.
  TQELErrorManager* errors = verso.Editor()->GetErrors();
  errors->Warning(u"from before", 3000);
  errors->Error(u"from before", 4000);
  // In RTF the space after a control word only ends that word, so the paragraph text is "plain"
  // without a leading space.
  auto in = VersoStreamOf("{\\rtf1 plain}");
  verso.LoadFromStream(*in, aftRTF);
  EXPECT_EQ(errors->GetWarningCount(), 0);
  EXPECT_EQ(errors->GetErrorCount(), 0);
  EXPECT_EQ(VersoParaTexts(verso).at(0), u"plain");
}

TEST(VersoFormats, DocxRoundTripThroughStreams)
{
  TVerso first(nullptr);
  auto in = VersoStreamOf("alpha\r\nbeta");
  first.LoadFromStream(*in, aftTXT);
  TMemoryStream docx;
  first.SaveToStream(docx, aftDOCX);
  ASSERT_GT(docx.GetSize(), 0);
  // The save leaves the position at the end of the package, and the load reads from wherever the
  // stream stands.
  docx.SetPosition(0);
  TVerso second(nullptr);
  second.LoadFromStream(docx, aftDOCX);
  EXPECT_EQ(VersoParaTexts(second), (std::vector<std::u16string>{u"alpha", u"beta"}));
}

TEST(VersoOracles, BuiltInStylesReachTheSavedPackage)
{
  // A missing tool fails the test and does not skip it, so the check cannot drop out unnoticed.
  ASSERT_TRUE(qeltest::HaveProgram("xmllint")) << "xmllint is missing: install the Debian package libxml2-utils";
  ASSERT_TRUE(qeltest::HaveProgram("unzip")) << "unzip is missing: install the Debian package unzip";
  TVerso verso(nullptr);
  TQELLogDocEditor* doc = verso.Editor();
  // A fresh document already has one empty paragraph; the heading text goes into that one.
  auto* first = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_NE(first, nullptr);
  first->AppendPlainText(u"Title");
  first->AddPAPX()->SetStyle(dynamic_cast<TQELParaStyle*>(doc->GetStyles()->Find(u"Heading1")));
  ASSERT_NE(doc->GetLogParas()->AddTable(2, 2), nullptr);
  const std::string dir = qeltest::TempDir();
  verso.SaveToFile(U16(dir + "/styles.docx"));
  int rc = 0;
  // Only the style part is unpacked, and -o lets unzip overwrite without asking, which would
  // otherwise leave the test waiting for an answer.
  qeltest::RunCommand("cd '" + dir + "' && unzip -o -q styles.docx word/styles.xml", &rc);
  ASSERT_EQ(rc, 0);
  const std::string styles = dir + "/word/styles.xml";
  // The elements are matched by local-name() because the part uses XML namespaces and no prefix is
  // bound on the xmllint command line.
  const std::string count = qeltest::RunCommand(
      "xmllint --xpath \"count(//*[local-name()='style'][not(@*[local-name()='type']='numbering')])\" '" + styles +
          "'",
      &rc);
  ASSERT_EQ(rc, 0) << count;
  // The fresh sheet has 22 styles, numbering ones not counted. The package may hold more, so this
  // is a lower bound.
  EXPECT_GE(std::stoi(count), 22);
  // These are the names shown to users, not the ids: the style found above as Heading1 is stored
  // as "heading 1".
  for (const char* name : {"heading 1", "Table Grid", "Normal", "Default Paragraph Font", "Normal Table",
                           "footnote text", "Hyperlink", "TOC Heading", "toc 1", "Heading 3 Char"}) {
    SCOPED_TRACE(name);
    const std::string found = qeltest::RunCommand(
        "xmllint --xpath \"count(//*[local-name()='style']/*[local-name()='name'][@*[local-name()='val']='" +
            std::string(name) + "'])\" '" + styles + "'",
        &rc);
    // Exactly one match is required, so a style written twice fails as well as a missing one.
    // Empty output becomes "0" because std::stoi throws on an empty string.
    EXPECT_EQ(std::stoi(found.empty() ? std::string("0") : found), 1) << found;
  }
}

}  // namespace
