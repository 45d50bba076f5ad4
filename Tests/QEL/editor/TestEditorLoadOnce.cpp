// Loading through the engine reads the file once: a counting stream sees
// each byte of the package read once (the encryption check peeks at eight
// bytes first). After a load of a rich document (headers, notes, comments,
// pictures, tables, tracked changes) the engine edits, undoes, saves and
// reloads it, and LibreOffice reads the saved DOCX to the original's text;
// a host's own main document stays the object the host holds.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELDOP.h"
#include "TestSupport.h"

namespace {

// A read-only stream over a byte string that counts what is read of it.
class Ed1CountingStream : public TStream {
 public:
  explicit Ed1CountingStream(std::string ABytes) : FBytes(std::move(ABytes)) {}
  int64_t Read(void* ABuffer, int64_t ACount) override
  {
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(ACount, int64_t(FBytes.size()) - FPos));
    if (n > 0) std::memcpy(ABuffer, FBytes.data() + FPos, size_t(n));
    FPos += n;
    BytesRead += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override
  {
    const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FPos : int64_t(FBytes.size());
    FPos = std::clamp<int64_t>(base + AOffset, 0, int64_t(FBytes.size()));
    return FPos;
  }
  int64_t GetSize() override { return int64_t(FBytes.size()); }

  int64_t BytesRead = 0;

 private:
  std::string FBytes;
  int64_t FPos = 0;
};

std::string Ed1Bytes(TMemoryStream& AStream)
{
  return std::string(reinterpret_cast<const char*>(AStream.Memory()), size_t(AStream.GetSize()));
}

using Ed1LoadOnce = qeltest::EditorEngineFixture;

TEST_F(Ed1LoadOnce, EveryStreamFormReadsThePackageOnce)
{
  // The source: text, a table and a header.
  Type(u"First line\rSecond ");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  Type(u"cell");
  Ed->CommandUI(zocControlEditHeader);
  Type(u"Head");
  Ed->SetFocusDoc(Main());
  TMemoryStream docx, rtf, encrypted;
  Ed->SaveToStream(docx);
  Ed->SaveToStreamRTF(rtf);
  Ed->SetPassword(u"Ed1-secret");
  Ed->SaveToStream(encrypted);
  Ed->SetPassword(u"");
  const std::string html = "<html><body><p>First line</p><p>Second</p></body></html>";

  // Each case against one pass of its reader over the same bytes: the
  // text it gives and the bytes it reads (a DOCX reader reads the ZIP
  // directory more than once; an encrypted package is read whole by the
  // decryption, once).
  struct Case {
    const char* Name;
    std::string Bytes;
    std::u16string Password;
    void (TQELEditor::*Load)(TStream&);
    std::function<void(TQELLogDocEditor*, TStream&)> Reference;
  };
  const auto docxRef = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadDOCX(ADoc).LoadFromStream(AStream); };
  const std::vector<Case> cases = {
      {"DOCX", Ed1Bytes(docx), u"", &TQELEditor::LoadFromStream, docxRef},
      {"encrypted DOCX", Ed1Bytes(encrypted), u"Ed1-secret", &TQELEditor::LoadFromStream,
       [&docx, &docxRef](TQELLogDocEditor* ADoc, TStream& AStream) {
         AStream.Seek(0, soEnd);  // the decryption reads it whole
         docx.SetPosition(0);
         docxRef(ADoc, docx);
       }},
      {"RTF", Ed1Bytes(rtf), u"", &TQELEditor::LoadFromStreamRTF,
       [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadRTF(ADoc).LoadFromStream(AStream, false); }},
      {"HTML", html, u"", &TQELEditor::LoadFromStreamHTML,
       [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadHTML(ADoc).LoadFromStream(AStream, false); }},
  };
  // Bytes in front of the document: the stream forms start where the
  // stream stands.
  const std::string lead = "Ed1 lead bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    TQELLogDocEditor reference(aldtMain, &errors, nullptr);
    Ed1CountingStream once(lead + c.Bytes);
    once.SetPosition(int64_t(lead.size()));
    c.Reference(&reference, once);
    const int64_t onePass = c.Name == std::string("encrypted DOCX") ? int64_t(c.Bytes.size()) : once.BytesRead;
    ASSERT_GE(onePass, int64_t(c.Bytes.size()) / 2);

    TQELEditor reader(&errors, Gdi.get(), &Options, &Screen);
    reader.SetPassword(c.Password);
    Ed1CountingStream stream(lead + c.Bytes);
    stream.SetPosition(int64_t(lead.size()));
    (reader.*c.Load)(stream);
    EXPECT_EQ(reader.GetMainDoc()->GetPlainText(), reference.GetPlainText());
    EXPECT_NE(reference.GetPlainText().find(u"Second"), std::u16string::npos);
    // One pass, and the engine's own look at the first eight bytes (is it
    // an encrypted package?) for the DOCX forms.
    EXPECT_GE(stream.BytesRead, onePass);
    EXPECT_LE(stream.BytesRead, onePass + 8) << "one pass reads " << onePass << " bytes";
  }
}

// LibreOffice's text of a file, with the dates of date fields (written when
// a file is opened) put as "(date)".
std::string Ed1OracleText(const qeltest::ConvertedFile& AFile)
{
  EXPECT_TRUE(AFile.Ok()) << AFile.Error;
  const std::string text = qeltest::ReadFile(AFile.Output);
  static const std::regex date(
      "(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}");
  return std::regex_replace(text, date, "(date)");
}

TEST_F(Ed1LoadOnce, ARichDocumentIsEditedUndoneSavedAndReloaded)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string original = qeltest::DataPath("corpus/docx/oxpt-HC031-Complicated-Document.docx");
  Ed->LoadFromFile(U16(original));
  TQELLogDocEditor* main = Main();
  const std::u16string loaded = Text();
  ASSERT_NE(main->GetHeaders()->GetDefault(), nullptr);
  ASSERT_GT(main->GetFootnotesList()->Count(), 0);
  ASSERT_GT(main->GetComments()->Count(), 0);

  // Edits in the body, a header and the notes, each undone.
  PlaceCaret(0, 1);
  Type(u"Ed1 typed ");
  EXPECT_NE(Text(), loaded);
  for (int i = 0; i < 10; ++i) Ed->DoUndo();
  EXPECT_EQ(Text(), loaded);
  Ed->CommandUI(zocControlEditHeader);
  ASSERT_NE(Ed->GetFocusDoc(), main);
  const std::u16string head = Ed->GetFocusDoc()->GetPlainText();
  Type(u"Ed1 ");
  for (int i = 0; i < 4; ++i) Ed->DoUndo();
  EXPECT_EQ(Ed->GetFocusDoc()->GetPlainText(), head);
  Ed->SetFocusDoc(main);

  const std::string dir = qeltest::TempDir();
  const std::string saved = dir + "/ed1-resaved.docx";
  Ed->SaveToFile(U16(saved));
  // Loading over a loaded document frees the first content: the second
  // load of the same file gives the same text.
  Ed->LoadFromFile(U16(saved));
  EXPECT_EQ(Ed->GetMainDoc(), main);
  EXPECT_EQ(Text(), loaded);
  Type(u"x");
  Ed->DoUndo();
  Ed->PaginateAll();
  EXPECT_EQ(Text(), loaded);

  const auto txt = qeltest::LibreOfficeConvert({original, saved}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 2u);
  EXPECT_TRUE(qeltest::TextsMatch(Ed1OracleText(txt[0]), Ed1OracleText(txt[1])));
}

TEST_F(Ed1LoadOnce, AHostsDocumentStaysTheObjectTheHostHolds)
{
  // A DOCX that asks for change tracking.
  Type(u"Tracked file");
  Main()->GetRevision()->SetTrackChanges(true);
  const std::string dir = qeltest::TempDir();
  const std::u16string docx = U16(dir + "/ed1-tracked.docx");
  const std::u16string rtf = U16(dir + "/ed1-plain.rtf");
  Ed->SaveToFile(docx);
  Main()->GetRevision()->SetTrackChanges(false);
  Ed->SaveToFile(rtf);

  TQELErrorManager errors;
  TQELLogDocEditor hostDoc(aldtMain, &errors, nullptr);
  TQELRevision* revision = hostDoc.GetRevision();
  {
    TQELEditor engine(&errors, Gdi.get(), &Options, &Screen, &hostDoc);
    struct Step {
      std::u16string File;
      bool TrackingBefore;
      bool TrackingAfter;  // the DOCX says so; an RTF leaves the setting
    };
    for (const Step& s : {Step{docx, false, true}, Step{rtf, true, true}, Step{rtf, false, false}}) {
      SCOPED_TRACE(U8(s.File));
      revision->SetTrackChanges(s.TrackingBefore);
      engine.LoadFromFile(s.File);
      EXPECT_EQ(engine.GetMainDoc(), &hostDoc);
      EXPECT_EQ(hostDoc.GetRevision(), revision);
      EXPECT_EQ(revision->GetTrackChanges(), s.TrackingAfter);
      EXPECT_EQ(hostDoc.GetPlainText(), u"Tracked file");
      EXPECT_EQ(engine.GetFilename(), s.File);
    }
    engine.CommandUI(zocMoveEndOfDoc);
    engine.KeyPress(u'!');
    EXPECT_EQ(hostDoc.GetPlainText(), u"Tracked file!");
  }
  // The engine is gone; the host's document and its content live on.
  hostDoc.AppendPara(u"after");
  EXPECT_EQ(hostDoc.GetLogParas()->Last()->GetPlainText(), u"after");
}

}  // namespace
