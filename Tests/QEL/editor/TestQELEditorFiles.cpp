// Loading and saving through the engine: a scripted edit saved as DOCX
// and judged by LibreOffice and xmllint, the extension rules and their
// messages, and loads that fail without changing anything.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "TestSupport.h"

namespace {

// An XPath count over one part of a DOCX package.
int FilesXPathCount(const std::string& ADocx, const std::string& APart, const std::string& AExpr)
{
  // With -p unzip writes the part to its standard output, which goes straight into xmllint's
  // standard input, so no file has to be unpacked.
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", ADocx, APart});
  EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  // Names are matched by local name: xmllint binds no prefixes here.
  const qeltest::ProgramResult n = qeltest::RunProgram({"xmllint", "--xpath", "count(" + AExpr + ")", "-"}, opt);
  EXPECT_TRUE(n.Succeeded()) << n.Describe();
  // A failed run is already reported by the EXPECT above. The function returns a value, so it
  // cannot use ASSERT and goes on to return whatever number the output starts with, 0 if there is
  // none.
  return std::atoi(n.Out.c_str());
}

std::string FilesLocal(const std::string& AName) { return "//*[local-name()='" + AName + "']"; }

using FileScript = qeltest::EditorEngineFixture;

TEST_F(FileScript, AScriptedEditSavedAsDocxReadsBackInLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Type(u"Bold words here\rCentred\rIndented\rAfter table ");
  // The end position is exclusive: 1 to 16 covers the 15 characters of "Bold words here".
  Select(0, 1, 0, 16);
  Ed->CommandUI(zocFormatBold);
  PlaceCaret(1, 1);
  Ed->CommandUI(zocFormatParaCenter);
  PlaceCaret(2, 1);
  Ed->CommandUI(zocFormatParaIndentLeft, 36.0);
  PlaceCaret(3, 1);
  // The table goes in ahead of the text "After table ", which is paragraph 3 up to here and
  // paragraph 4 from here on.
  Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
  for (const char16_t* cell : {u"c1", u"c2", u"c3", u"c4"}) {
    Type(cell);
    // Three moves for four cells: after c4 the caret stays, so no step is taken beyond the last
    // cell.
    if (std::u16string(cell) != u"c4") Ed->CommandUI(zocMoveCellNext);
  }
  // Out of the table: to the end of the paragraph after it.
  PlaceCaret(4, Para(4)->EndOfParaPos());
  // One string carries both parts of the link, the visible text and the address, with character 8
  // between them.
  Ed->CommandUI(zocInsertHyperlink, std::u16string(u"Example") + char16_t(8) + u"https://example.com/");
  // The caret is set again so that the footnote reference follows the link. The next two Type
  // calls go to the note and then to the header, as each command moves the focus.
  PlaceCaret(4, Para(4)->EndOfParaPos());
  Ed->CommandUI(zocInsertFootnote);
  Type(u"Note text");
  Ed->CommandUI(zocControlEditHeader);
  Type(u"Head text");

  const std::string path = qeltest::TempDir() + "/editor-script.docx";
  Ed->SaveToFile(U16(path));
  EXPECT_EQ(Ed->GetFilename(), U16(path));

  const auto txt = qeltest::LibreOfficeConvert({path}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  std::string text = qeltest::ReadFile(txt[0].Output);
  // rfind with position 0 tests the start of the text only. The three bytes are the UTF-8 byte
  // order mark, which is not part of the document.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  for (const char* piece : {"Bold words here", "Centred", "Indented", "c1", "c2", "c3", "c4", "After table Example"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in:\n" << text;

  // Lower bounds are used where the writer may spread a property over several elements, exact
  // counts where the script makes a known number: one centred paragraph, 2 x 2 = 4 cells, one
  // link, one note, one header.
  EXPECT_GE(FilesXPathCount(path, "word/document.xml", FilesLocal("b")), 1);
  EXPECT_EQ(FilesXPathCount(path, "word/document.xml", FilesLocal("jc") + "[@*[local-name()='val']='center']"), 1);
  EXPECT_GE(FilesXPathCount(path, "word/document.xml", FilesLocal("ind")), 1);
  EXPECT_EQ(FilesXPathCount(path, "word/document.xml", FilesLocal("tc")), 4);
  EXPECT_EQ(FilesXPathCount(path, "word/document.xml", FilesLocal("hyperlink")), 1);
  EXPECT_EQ(FilesXPathCount(path, "word/document.xml", FilesLocal("footnoteReference")), 1);
  EXPECT_GE(FilesXPathCount(path, "word/footnotes.xml", FilesLocal("t") + "[contains(., 'Note text')]"), 1);
  EXPECT_EQ(FilesXPathCount(path, "word/document.xml", FilesLocal("headerReference")), 1);
}

using FileRules = qeltest::EditorEngineFixture;

TEST_F(FileRules, ExtensionsAndTheirMessages)
{
  struct Case {
    const char* Name;
    bool Load;
    std::u16string File;
    std::u16string Message;
  };
  // Messages show the extension in upper case, so "a.Xyz" is reported as ".XYZ". The missing file
  // has a known extension, so its error comes from opening it and not from the extension rule.
  const std::vector<Case> cases = {
      {"empty load", true, u"", u"Filename is missing"},
      {"empty save", false, u"", u"Filename is missing"},
      {"missing load", true, u"/nonexistent/a.docx", u"Cannot open file \"/nonexistent/a.docx\". No such file or directory"},
      {"unknown save", false, u"/tmp/a.Xyz", u"Do not know how to write file type \".XYZ\""},
      {"docm is not written", false, u"/tmp/a.docm", u"Do not know how to write file type \".DOCM\""},
      {"odt is not written", false, u"/tmp/a.odt", u"Do not know how to write file type \".ODT\""},
  };
  Type(u"stays");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A plain try is used in place of EXPECT_THROW because the exact message is compared. Reaching
    // ADD_FAILURE means that the call returned normally.
    try {
      if (c.Load)
        Ed->LoadFromFile(c.File);
      else
        Ed->SaveToFile(c.File);
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(Text(), u"stays");
  }
}

// Open takes the document component's decision: the bytes where they say
// what they are (with its warning), else the extension; what it refuses
// leaves the document as it was.
TEST_F(FileRules, OpenReadsWhatTheBytesAre)
{
  const std::string dir = qeltest::TempDir();
  Type(u"Hello world");
  Ed->SaveToFile(U16(dir + "/letter.docx"));
  // The saved bytes serve as content under other names below, while letter.docx itself stays on
  // disk as the known state to return to.
  const std::string docx = qeltest::ReadFile(dir + "/letter.docx");
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Text;     // null: refused
    const char* Warning;  // words of the warning, or of the error
  };
  const Case cases[] = {
      {"letter.txt", docx, "Hello world", "is a DOCX package though its extension is \".txt\": read as DOCX"},
      {"note.rtf", "Dear Bob,\r\nsee you.", "Dear Bob,", "is plain text though its extension is \".rtf\""},
      {"page.rtf", "<p>Dear <b>Bob</b></p>", "Dear Bob", "is an HTML page though"},
      {"letter.dotm", docx, "Hello world", ""},
      {"notes.xyz", "Dear Bob", nullptr, "Do not know how to read this file"},
      {"data.html", std::string(64, '\x01'), nullptr, "binary data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir + "/" + c.Name;
    qeltest::WriteFile(path, c.Bytes);
    // Every case starts from the same loaded text, which the refused cases must leave in place.
    // The error list is cleared after this load, so its first entry can only come from the load
    // under test.
    Ed->LoadFromFile(U16(dir + "/letter.docx"));
    Errors.Clear();
    try {
      Ed->LoadFromFile(U16(path));
      // Must stop here when a refusal was expected but the load went through: the next line would
      // search for a null string.
      ASSERT_NE(c.Text, nullptr) << "no error";
      EXPECT_NE(U8(Text()).find(c.Text), std::string::npos) << U8(Text());
      const std::string said = Errors.GetText().Count() > 0 ? U8(Errors.GetText()[0]) : std::string();
      EXPECT_NE(said.find(c.Warning), std::string::npos) << said;
      if (*c.Warning) {
        EXPECT_NE(said.find(c.Name), std::string::npos) << said;
      }
    } catch (const QELException& e) {
      // Catches the opposite surprise: a row that names a text should have loaded, so an exception
      // there fails and shows its message.
      EXPECT_EQ(c.Text, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Warning), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_EQ(Text(), u"Hello world");
    }
  }
}

TEST_F(FileRules, UpperCaseExtensionsRoundTripAndExportKeepsTheName)
{
  Type(u"round trip");
  const std::string dir = qeltest::TempDir();
  const std::u16string docx = U16(dir + "/editor-rules.Docx"), rtf = U16(dir + "/editor-rules.RTF");
  Ed->SaveToFile(docx);
  // The second argument makes this an export: the file is written, but the document goes on under
  // the first name.
  Ed->SaveToFile(rtf, true);
  EXPECT_EQ(Ed->GetFilename(), docx) << "an export keeps the document's name";
  // Typed after both saves, so it exists only in memory. If it is gone after the load, the text
  // really came from the file.
  Type(u" more");
  Ed->LoadFromFile(rtf);
  EXPECT_EQ(Text(), u"round trip");
  // A load takes over the name of the file it read, even one that was written as an export.
  EXPECT_EQ(Ed->GetFilename(), rtf);
  EXPECT_EQ(Ed->GetFocusDoc(), Main());
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(Text(), u"round trip") << "nothing of the old document is left to undo";
  Ed->LoadFromFile(docx);
  EXPECT_EQ(Text(), u"round trip");
}

TEST_F(FileRules, AFailedLoadChangesNothing)
{
  Type(u"keep me");
  Ed->CommandUI(zocControlMacroRecord);
  // Recording began after "keep me", so the macro holds this one key, and the count of 1 below
  // must survive each failed load.
  Type(u"!");
  // Taken before the save, so the comparison below also shows that saving leaves the undo data
  // alone.
  const int32_t undo = Ed->GetUndo()->GetUndoData()->Count();
  const std::string dir = qeltest::TempDir();
  // A DOCX cut short, and an RTF that is no RTF.
  const std::u16string good = U16(dir + "/editor-fail.docx");
  Ed->SaveToFile(good);
  const std::string bytes = qeltest::ReadFile(U8(good));
  // A ZIP package keeps its directory at the end, so half of the bytes still begin like a DOCX but
  // cannot be opened as one.
  qeltest::WriteFile(dir + "/editor-cut.docx", bytes.substr(0, bytes.size() / 2));
  qeltest::WriteFile(dir + "/editor-bad.rtf", "}{\\rtf1 {\\b x} y}");  // a closing brace before the document
  // The three loads fail in different ways: a broken package, content that does not parse, and no
  // file at all. Each must leave text, undo data, macro and name untouched.
  for (const std::string name : {"/editor-cut.docx", "/editor-bad.rtf", "/editor-missing.docx"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Ed->LoadFromFile(U16(dir + name)), QELException);
    EXPECT_EQ(Text(), u"keep me!");
    EXPECT_EQ(Ed->GetUndo()->GetUndoData()->Count(), undo);
    EXPECT_EQ(Ed->GetMacro()->Count(), 1);
    EXPECT_EQ(Ed->GetFilename(), good) << "the name is set only after a load succeeds";
  }
}

}  // namespace
