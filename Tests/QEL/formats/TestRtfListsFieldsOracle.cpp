// RTF lists, fields and superscripts as LibreOffice reads them: LibreOffice's
// RTF of a document with headings in a list level without a number, a
// table of contents, bullets, numbers and a nested table goes through our
// RTF reader into our RTF and DOCX writers; a document whose superscript
// text stands right before footnote anchors and fields goes through our
// DOCX reader into our RTF writer. LibreOffice's text of what we wrote must
// be its text of the original (it took superscript text before a note's
// anchor for the note's own mark, and moved text after a field opened in
// superscript past the next field).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

std::string RlfText(const qeltest::ConvertedFile& AFile)
{
  // Empty paragraphs aside (LibreOffice keeps one after a nested table and
  // one per field of its own table of contents).
  return qeltest::NormalizeText(qeltest::ReadFile(AFile.Output),
                                {.DropBom = true, .TrimLines = true, .DropEmptyLines = true});
}

// The part AName of the package at APath.
std::string RlfPart(const std::string& APath, const std::string& AName)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"unzip", "-p", APath, AName});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

TEST(RtfListsFieldsOracle, LibreOfficeReadsOurFilesAsTheOriginals)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  const std::string dir = qeltest::TempDir();
  const std::string headings = qeltest::DataPath("rtflists/headings-libreoffice.rtf");
  const std::string notes = qeltest::DataPath("rtflists/super-notes.docx");
  const std::string headingsRtf = dir + "/rlf-headings.rtf", headingsDocx = dir + "/rlf-headings.docx";
  const std::string notesRtf = dir + "/rlf-notes.rtf";
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadRTF(&doc).LoadFromFile(U16(headings));
    TQELWriteRTF(&doc).SaveToFile(U16(headingsRtf), nullptr);
    TQELWriteDOCX(&doc).SaveToFile(U16(headingsDocx));
  }
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadDOCX(&doc).LoadFromFile(U16(notes));
    TQELWriteRTF(&doc).SaveToFile(U16(notesRtf), nullptr);
  }
  // A French list of ordinal numbers in a file that gives its language in
  // \deflang only, which LibreOffice does not take for labels: it takes
  // the language the paragraph's text starts in (the first run's \lang, or
  // its style's). Our saves must say French where it looks.
  const std::string french = qeltest::DataPath("rtflists/french-ordinals.rtf");
  const std::string frenchRtf = dir + "/rlf-french.rtf", frenchDocx = dir + "/rlf-french.docx";
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadRTF(&doc).LoadFromFile(U16(french));
    TQELWriteRTF(&doc).SaveToFile(U16(frenchRtf), nullptr);
    TQELWriteDOCX(&doc).SaveToFile(U16(frenchDocx));
  }
  // Word's lists of English ordinal numbers in a document whose default
  // complex-script language is Arabic: our RTF must not make that the
  // language of the text ("Ordinal-number 1" for "1st").
  const std::string ordinals = qeltest::DataPath("rtflists/word-ordinal-lists.docx");
  const std::string ordinalsRtf = dir + "/rlf-ordinals.rtf";
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadDOCX(&doc).LoadFromFile(U16(ordinals));
    TQELWriteRTF(&doc).SaveToFile(U16(ordinalsRtf), nullptr);
  }
  // Pictures whose bytes are of no kind RTF names (a \wmetafile8 of ten
  // bytes of \bin data, as in Tika's test file, and a \pngblip of no PNG):
  // one such \pict makes LibreOffice refuse the whole file, so our save
  // leaves them out and says so.
  const std::string unknownRtf = dir + "/rlf-unknown-pictures.rtf";
  {
    const std::string source = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before {\\pict\\wmetafile8"
                                           "\\picw6350\\pich6350\\picwgoal3600\\pichgoal3600 \\bin10 ") +
                               std::string("\xFF\xFF\xFF\xFF\x7D\xFF\xFF\xFF\xFF\xFF", 10) +
                               "} middle {\\pict\\pngblip\\picwgoal720\\pichgoal720 0123456789abcdef} after\\par}";
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(source.data(), int64_t(source.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    errors.Clear();
    TMemoryStream out;
    TQELWriteRTF(&doc).SaveToStream(out, nullptr);
    EXPECT_EQ(out.AsString().find("\\pict"), std::string::npos) << out.AsString();
    const TStringList& said = errors.GetText();
    int32_t leftOut = 0;
    for (int32_t i = 0; i < said.Count(); ++i) leftOut += said.GetTag(i) == QELWarnPictureLeftOut ? 1 : 0;
    EXPECT_EQ(leftOut, 2) << U8(said.GetText());
    qeltest::WriteFile(unknownRtf, out.AsString());
  }
  const std::vector<std::string> inputs = {headings, headingsRtf, headingsDocx, notes,       notesRtf,  frenchRtf,
                                           frenchDocx, ordinals,  ordinalsRtf,  unknownRtf};
  const auto texts = qeltest::LibreOfficeConvert(inputs, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), inputs.size());
  for (const auto& t : texts) ASSERT_TRUE(t.Ok()) << t.Input << ": " << t.Error;

  // The headings without a label, the bullets and numbers with theirs, the
  // table of contents with its page numbers and the tables' cells.
  const std::string original = RlfText(texts[0]);
  EXPECT_TRUE(qeltest::TextsMatch(original, RlfText(texts[1]), {})) << "our RTF";
  EXPECT_TRUE(qeltest::TextsMatch(original, RlfText(texts[2]), {})) << "our DOCX";
  // A bullet level is a bullet in its font: not a number format with a
  // private-use character that other programs draw as a box.
  const std::string numbering = RlfPart(headingsDocx, "word/numbering.xml");
  EXPECT_NE(numbering.find("w:numFmt w:val=\"bullet\""), std::string::npos) << numbering.substr(0, 1500);
  EXPECT_NE(numbering.find("Symbol"), std::string::npos) << numbering.substr(0, 1500);

  // Every paragraph whole, each note anchor's number after its
  // superscript text, the text after the fields in its place.
  EXPECT_TRUE(qeltest::TextsMatch(RlfText(texts[3]), RlfText(texts[4]), {})) << "our RTF of the notes";

  // Every item, the empty one too, labelled in French.
  for (size_t i : {size_t(5), size_t(6)}) {
    const std::string text = RlfText(texts[i]);
    for (const char* label : {"Premier. Alpha", "Deuxi\xC3\xA8me.", "Troisi\xC3\xA8me. Gamma"})
      EXPECT_NE(text.find(label), std::string::npos) << texts[i].Input << ": no \"" << label << "\"\n" << text;
  }
  // Every line the original starts with an ordinal label ("1st", "2nd.1")
  // stands in our RTF's text as it is.
  const std::string ordinalsText = RlfText(texts[7]), ordinalsOurs = RlfText(texts[8]);
  std::istringstream ordinalLines(ordinalsText);
  int32_t labelled = 0;
  for (std::string line; std::getline(ordinalLines, line);) {
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    const std::string suffix = digits > 0 ? line.substr(digits, 2) : std::string();
    if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") continue;
    ++labelled;
    EXPECT_NE(ordinalsOurs.find(line), std::string::npos) << "our RTF lost \"" << line << "\"\n" << ordinalsOurs;
  }
  EXPECT_GE(labelled, 10) << ordinalsText;
  // LibreOffice reads our RTF without the pictures whole.
  EXPECT_EQ(qeltest::NormalizeText(RlfText(texts[9]), {.CollapseSpaces = true}), "Before middle after");
  for (const std::string& f : {headingsRtf, headingsDocx, notesRtf, frenchRtf, frenchDocx, ordinalsRtf, unknownRtf})
    std::remove(f.c_str());
}

}  // namespace
