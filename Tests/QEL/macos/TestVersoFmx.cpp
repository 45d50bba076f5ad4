// The macOS document component: its life at design and run time, loads
// that never mix two documents, the types it refuses before touching
// anything, conversions read back, and hostile files giving clear errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/macos/VersoFmx.h"
#include "TestSupport.h"
#include "TextFileCases.h"

namespace {

// The text is asked of the editor anew on each call. Paragraphs come joined by \r\n with none
// after the last, which the exact comparisons below count on.
std::u16string VfText(const TVersoFmx& AVerso) { return AVerso.Editor()->GetPlainText(); }

// Loads bytes without a file, so the type has to be named by the caller. An exception from the
// load passes through to the test, which the refusal checks below need.
void VfLoad(TVersoFmx& AVerso, const std::string& ABytes, TQELFileType AType)
{
  TMemoryStream stream;
  stream.WriteString(ABytes);
  // Writing leaves the position at the end; without the rewind the load would start behind the
  // last byte.
  stream.SetPosition(0);
  AVerso.LoadFromStream(stream, AType);
}

TEST(VersoFmxLife, DesignAndRunTimeComponentsHoldOneEmptyParagraphAndTheStyles)
{
  // Declared outside the loop so that it outlives the component it owns, which is destroyed at the
  // end of each pass.
  TComponent designer(nullptr);
  designer.SetDesigning(true);
  // The cast gives both list entries one type; a bare nullptr beside &designer would not let the
  // compiler deduce the list.
  for (TComponent* owner : {static_cast<TComponent*>(nullptr), &designer}) {
    TVersoFmx verso(owner);
    ASSERT_NE(verso.Editor(), nullptr);
    EXPECT_EQ(VfText(verso), u"");
    EXPECT_EQ(verso.Editor()->GetStyles()->Count(), 22);
    EXPECT_EQ(verso.GetComponentVersion(), u"2.00.49");
    // Setting the version raises nothing and changes nothing: the same number is read back.
    verso.SetComponentVersion(u"9");
    EXPECT_EQ(verso.GetComponentVersion(), u"2.00.49");
  }
}

TEST(VersoFmxLoad, ALoadReplacesThePreviousDocumentAndItsErrors)
{
  // One component takes all the loads, so text or errors left over from an earlier one would show.
  TVersoFmx verso(nullptr);
  VfLoad(verso, "first text", aftTXT);
  VfLoad(verso, "{\\rtf1\\ansi second text\\par}", aftRTF);
  EXPECT_EQ(VfText(verso).find(u"first"), std::u16string::npos);
  EXPECT_NE(VfText(verso).find(u"second text"), std::u16string::npos);
  VfLoad(verso, "<html><body><p>third</p></body></html>", aftHTML);
  EXPECT_EQ(VfText(verso).find(u"second"), std::u16string::npos);
  // A damaged DOCX reports; the next load starts with an empty error list.
  EXPECT_ANY_THROW(VfLoad(verso, "PK\x03\x04 not really a zip", aftDOCX));
  VfLoad(verso, "fourth", aftTXT);
  EXPECT_EQ(verso.Errors()->GetCount(), 0);
  EXPECT_EQ(VfText(verso).find(u"third"), std::u16string::npos);
}

TEST(VersoFmxLoad, RefusedTypesChangeNothing)
{
  TVersoFmx verso(nullptr);
  VfLoad(verso, "kept", aftTXT);
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/in.pdf", "%PDF-1.4\n");
  struct TCase {
    // Empty sends the case through a stream with Type; otherwise the file of this name is loaded
    // and Type is not used.
    std::u16string Name;
    TQELFileType Type;
    const char16_t* Message;
  };
  const TCase cases[] = {{u"", aftUnknown, u"Do not know how to read this file: "},
                         {u"", aftPDF, u"Do not know how to read this file: "},
                         {U16(dir + "/in.pdf"), aftUnknown, u"Do not know how to read this file: "}};
  for (const TCase& c : cases) {
    try {
      if (c.Name.empty())
        VfLoad(verso, "%PDF-1.4", c.Type);
      else
        verso.LoadFromFile(c.Name);
      ADD_FAILURE() << "loaded";
    } catch (const EVersoFileError& e) {
      // Only the beginning is compared; whatever follows the colon is left open.
      EXPECT_TRUE(e.Message().starts_with(c.Message)) << e.what();
    }
    // Checked after each refusal, so a case that loses the document is the one reported.
    EXPECT_EQ(VfText(verso), u"kept");
  }
  EXPECT_THROW(verso.LoadFromFile(u""), QELException);
  EXPECT_THROW(verso.LoadFromFile(U16(dir + "/missing.txt")), QELException);
  EXPECT_EQ(VfText(verso), u"kept");
}

TEST(VersoFmxSave, UnwritableTypesRaiseBeforeAnyFileExists)
{
  TVersoFmx verso(nullptr);
  VfLoad(verso, "text", aftTXT);
  const std::string dir = qeltest::TempDir();
  // The last name has no extension, so nothing in it tells a type.
  for (const char* name : {"out.pdf", "out.doc", "out.odt", "out"}) {
    try {
      verso.SaveToFile(U16(dir + "/" + name));
      ADD_FAILURE() << name;
    } catch (const EVersoFileError& e) {
      EXPECT_TRUE(e.Message().starts_with(u"Do not know how to write this file.")) << e.what();
    }
    // An empty file left behind would fail here too: the refusal has to come before the target is
    // created.
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
  }
  TMemoryStream stream;
  for (TQELFileType t : {aftUnknown, aftPDF, aftDOC, aftODT}) EXPECT_THROW(verso.SaveToStream(stream, t), QELException);
  EXPECT_EQ(stream.GetSize(), 0);
  try {
    verso.SaveToFile(u"");
    ADD_FAILURE();
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Filename is missing");
  }
  // The text came from a stream, and none of the failed saves may leave its name behind.
  EXPECT_TRUE(verso.Filename().empty());
}

TEST(VersoFmxSave, ConversionsReadBackAndSetTheFilename)
{
  const std::string dir = qeltest::TempDir();
  TVersoFmx verso(nullptr);
  // The lone byte E9 is not valid UTF-8 before a space; the text is expected to hold it as U+00E9.
  VfLoad(verso, "Caf\xE9 line one\r\nline two", aftTXT);
  for (const char* name : {"out.docx", "out.rtf", "out.html", "out.txt"}) {
    const std::u16string path = U16(dir + "/" + name);
    verso.SaveToFile(path);
    EXPECT_EQ(verso.Filename(), path);
    // A fresh component, so the text can only come from the file just saved.
    TVersoFmx back(nullptr);
    back.LoadFromFile(path);
    EXPECT_EQ(back.Filename(), path);
    // Searched for rather than compared whole, so paragraph ends that differ between formats do
    // not matter.
    EXPECT_NE(VfText(back).find(u"Caf\u00E9 line one"), std::u16string::npos) << name;
    EXPECT_NE(VfText(back).find(u"line two"), std::u16string::npos) << name;
  }
  VfLoad(verso, "x", aftTXT);
  EXPECT_TRUE(verso.Filename().empty()) << "a stream load empties it";
}

// Plain text keeps every script and line end through this component too
// (fmxconvert's text path): the same table as the document component's.
TEST(VersoFmxSave, ScriptsAndLineEndsSurviveSaveAndLoad)
{
  const std::string dir = qeltest::TempDir();
  for (const qeltest::TextFileCase& c : qeltest::TextFileCases()) {
    SCOPED_TRACE(c.Name);
    // The expected text has \r\n between the lines whatever line end the file uses.
    const std::u16string lines = c.Line1 + u"\r\n" + c.Line2;
    qeltest::WriteFile(dir + "/in.txt", c.FileBytes);
    TVersoFmx verso(nullptr);
    verso.LoadFromFile(U16(dir + "/in.txt"));
    EXPECT_EQ(VfText(verso), lines);
    verso.SaveToFile(U16(dir + "/out.txt"));
    // Bytes are compared with their own column, since a save need not repeat the bytes that were
    // loaded.
    EXPECT_EQ(qeltest::ReadFile(dir + "/out.txt"), c.SavedBytes);
    TVersoFmx back(nullptr);
    back.LoadFromFile(U16(dir + "/out.txt"));
    EXPECT_EQ(VfText(back), lines);
  }
}

TEST(VersoFmxLoad, DocFilesAreReadByTheDocReader)
{
  TVersoFmx verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16("doc/latin.doc"));
  EXPECT_FALSE(VfText(verso).empty());
  // Bytes the Word reader cannot read are its error, not an empty document.
  EXPECT_THROW(VfLoad(verso, "plain bytes, no compound file", aftDOC), QELException);
  // Unlike a refused type, which keeps the document, a load that fails in the reader leaves it
  // empty: the text of latin.doc is gone.
  EXPECT_EQ(VfText(verso), u"");
}

TEST(VersoFmxLoad, MalformedFilesGiveClearErrorsOrLoad)
{
  const std::string dir = qeltest::DataPath("corpus/malformed");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    // A new component for each file, so damage from one cannot colour the next result.
    TVersoFmx verso(nullptr);
    try {
      // Loading without an error passes as well; only the kind of failure is judged.
      verso.LoadFromFile(U16(entry.path().string()));
    } catch (const QELException& e) {
      EXPECT_FALSE(e.Message().empty()) << entry.path();
    } catch (const std::exception& e) {
      // Handlers are tried in order, so library errors stop at the one above and other standard
      // exceptions end here.
      ADD_FAILURE() << entry.path() << ": not a library error: " << e.what();
    }
  }
  // An empty folder would let the loop pass without testing anything; at least four files must
  // have been tried.
  EXPECT_GT(files, 3);
}

}  // namespace
