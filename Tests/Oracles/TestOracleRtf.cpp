// RTF judged by other programs: the text the reader takes from RTF that
// LibreOffice and pandoc wrote (and from corpus files) is LibreOffice's
// text of the same file.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

// Our text of an RTF file, as UTF-8 lines.
std::string OrtfReadText(const std::string& APath)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadRTF(&doc).LoadFromFile(U16(APath));
  return U8(doc.GetFileText());
}

// LibreOffice's plain text of each file (one LibreOffice start); an empty
// entry when the conversion failed (the test reports it).
std::vector<qeltest::ConvertedFile> OrtfLibreOfficeText(const std::vector<std::string>& AFiles)
{
  return qeltest::LibreOfficeConvert(AFiles, "txt:Text (encoded):UTF8");
}

// What LibreOffice's text export needs: it starts with a byte-order mark
// and writes a list paragraph's number or bullet before its text, which the
// document model keeps apart (dropped from its side only).
const qeltest::TextNormalization kOrtfLibreOfficeText{.DropBom = true,
                                                      .DropListLabelsFrom = qeltest::TextSide::Expected};

}  // namespace

// Corpus files whose text depends on code pages, \uc and double-byte
// characters: the reader keeps what LibreOffice reads.
TEST(OracleRtf, NamedCorpusFilesKeepLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::vector<std::string> files = {
      qeltest::DataPath("corpus/rtf/tika-testRTFWord2010CzechCharacters.rtf"),
      qeltest::DataPath("corpus/rtf/tika-testRTF-ms932.rtf"),
      qeltest::DataPath("corpus/rtf/tika-testRTFUnicodeUCNControlWordCharacterDoubling.rtf"),
  };
  const auto lo = OrtfLibreOfficeText(files);
  ASSERT_EQ(lo.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(lo[i].Output), OrtfReadText(files[i]), {.DropBom = true}));
  }
}

// RTF written by pandoc (Greek, CJK, escapes): our text is LibreOffice's
// text of the same RTF.
TEST(OracleRtf, PandocRtfKeepsLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  const std::string md = qeltest::TempDir() + "/ortf-pandoc.md";
  qeltest::WriteFile(md,
                     "# \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\n\n"
                     "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5, *\u03b1\u03b2\u03b3*.\n\n"
                     "\u4e2d\u6587\u6587\u672c\u548c**\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8**\u3002\n\n"
                     "Plain ASCII with \\{braces\\} and a backslash \\\\.\n\n"
                     "- one\n- two\n");
  const std::string rtf = qeltest::TempDir() + "/ortf-pandoc.rtf";
  const auto r = qeltest::RunProgram({"pandoc", "-s", "-t", "rtf", "-o", rtf, md});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const auto lo = OrtfLibreOfficeText({rtf});
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::string ours = OrtfReadText(rtf);
  EXPECT_NE(ours.find("\u4e2d\u6587"), std::string::npos) << ours;
  // pandoc writes its bullets as text ("\bullet\tab one"): a bullet and a
  // tab on both sides, so only LibreOffice's byte-order mark goes.
  EXPECT_NE(ours.find("\u2022\tone"), std::string::npos) << ours;
  EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(lo[0].Output), ours, {.DropBom = true}));
}

namespace {

// Non-overlapping occurrences of ANeedle in AHay.
size_t OrtfCount(const std::string& AHay, const std::string& ANeedle)
{
  size_t n = 0;
  for (size_t p = AHay.find(ANeedle); p != std::string::npos; p = AHay.find(ANeedle, p + ANeedle.size())) ++n;
  return n;
}

// The body part of a DOCX file (read by Python's zipfile).
std::string OrtfDocxBody(const std::string& APath)
{
  const auto r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
       APath});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

}  // namespace

// Our own RTF of a mixed document (accented Latin, Greek, CJK, formatting, a
// table with a table nested in one cell) read by LibreOffice (its text, and
// the tables and cells of its DOCX) and by unrtf (which shows Latin-1
// characters from the code-page fallback that follows each \uN).
TEST(OracleRtf, OurRtfIsReadByLibreOfficeAndUnrtf)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("unrtf", "unrtf"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetPlainText(u"Caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u00fcber Stra\u00dfe");
  doc.AppendPara(u"Greek \u03b1\u03b2\u03b3 and CJK \u4e2d\u6587");
  doc.AppendPara(u"Plain ASCII with {braces} and a backslash \\ here");
  // Cells are addressed (column, row); the nested table sits in the second
  // cell of the first row.
  TQELTable* outer = doc.GetLogParas()->AddTable(2, 2);
  outer->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"cell one");
  outer->GetCells(0, 1)->GetParas()->GetParas(0)->SetPlainText(u"cell two");
  outer->GetCells(1, 1)->GetParas()->GetParas(0)->SetPlainText(u"cell four \u00e0");
  TQELTable* inner = outer->GetCells(1, 0)->GetParas()->AddTable(2, 1);
  inner->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"inner left");
  inner->GetCells(1, 0)->GetParas()->GetParas(0)->SetPlainText(u"inner right");
  doc.AppendPara(u"After the table");

  TMemoryStream out;
  TQELWriteRTF(&doc).SaveToStream(out, nullptr);
  const std::string rtf = qeltest::TempDir() + "/ortf-ours.rtf";
  qeltest::WriteFile(rtf, out.AsString());

  // LibreOffice's text holds every line of ours, in order.
  const auto txt = OrtfLibreOfficeText({rtf});
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  const std::string lo = qeltest::ReadFile(txt[0].Output);
  size_t at = 0;
  for (const char* line : {"Caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u00fcber Stra\u00dfe",
                           "Greek \u03b1\u03b2\u03b3 and CJK \u4e2d\u6587",
                           "Plain ASCII with {braces} and a backslash \\ here", "cell one", "inner left", "inner right",
                           "cell two", "cell four \u00e0", "After the table"}) {
    const size_t found = lo.find(line, at);
    EXPECT_NE(found, std::string::npos) << "\"" << line << "\" in order in:\n" << lo;
    if (found != std::string::npos) at = found;
  }

  // LibreOffice's DOCX of it: two tables (one nested), six cells.
  const auto docx = qeltest::LibreOfficeConvert({rtf}, "docx");
  ASSERT_EQ(docx.size(), 1u);
  ASSERT_TRUE(docx[0].Ok()) << docx[0].Error;
  const std::string body = OrtfDocxBody(docx[0].Output);
  EXPECT_EQ(OrtfCount(body, "<w:tbl>"), 2u) << body;
  EXPECT_EQ(OrtfCount(body, "<w:tc>"), 6u) << body;

  // unrtf: the ASCII text, and accented letters as Latin-1 bytes (lost when
  // the fallback after \uN is not the code page's character).
  const auto r = qeltest::RunProgram({"unrtf", "--text", rtf});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  for (const char* part : {"Caf\xE9 na\xEFve r\xE9sum\xE9 \xFC" "ber Stra\xDF" "e", "Plain ASCII with {braces} and a backslash",
                           "cell one", "inner right", "cell four \xE0", "After the table"})
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << " in:\n" << r.Out;
}

// Floating pictures and text boxes are shapes for LibreOffice: one picture,
// the box's text once, and no shape property shown as text by LibreOffice
// or unrtf (which reads the shapes' results instead).
TEST(OracleRtf, ShapesAreShapesForLibreOfficeAndTextForOthers)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("unrtf", "unrtf"));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetPlainText(u"Picture here ");
  TQELLogPara* p = doc.GetLogParas()->GetParas(0);
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  TMemoryStream in;
  in.WriteBuffer(png.data(), int64_t(png.size()));
  in.SetPosition(0);
  TQELGraphicPicture* pic = AppendPicture(p, in, aptPNG);
  ASSERT_NE(pic, nullptr);
  pic->FWrap = agowInFront;
  TQELLogPara* q = doc.AppendPara(u"Box here ");
  TQELGraphicShape* shape = AddTextBox(q);
  ASSERT_NE(shape, nullptr);
  auto* box = dynamic_cast<TQELLogDocEditor*>(shape->GetTextBox()->FOwner);
  ASSERT_NE(box, nullptr);
  box->SetPlainText(u"Boxed words");
  doc.AppendPara(u"The end");

  TMemoryStream out;
  TQELWriteRTF(&doc).SaveToStream(out, nullptr);
  const std::string rtf = qeltest::TempDir() + "/ortf-shapes.rtf";
  qeltest::WriteFile(rtf, out.AsString());

  const auto docx = qeltest::LibreOfficeConvert({rtf}, "docx");
  ASSERT_EQ(docx.size(), 1u);
  ASSERT_TRUE(docx[0].Ok()) << docx[0].Error;
  const std::string body = OrtfDocxBody(docx[0].Output);
  EXPECT_EQ(OrtfCount(body, "<pic:pic"), 1u) << body;
  EXPECT_GE(OrtfCount(body, "Boxed words"), 1u) << body;
  for (const char* leak : {"fillColor", "shapeType", "pib", "16777215"})
    EXPECT_EQ(body.find(leak), std::string::npos) << leak << " in:\n" << body;

  const auto r = qeltest::RunProgram({"unrtf", "--text", rtf});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_NE(r.Out.find("Boxed words"), std::string::npos) << r.Out;
  for (const char* leak : {"fillColor", "shapeType"}) EXPECT_EQ(r.Out.find(leak), std::string::npos) << r.Out;
}

// RTF written by LibreOffice from corpus DOCX and ODT files: our text of the
// RTF is LibreOffice's text of the same RTF.
TEST(OracleRtf, LibreOfficeRtfKeepsLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::vector<std::string> sources = {
      qeltest::DataPath("corpus/docx/mammoth-utf8-bom.docx"),
      qeltest::DataPath("corpus/odt/tika-testODT_svgTitleInStyledSpan.odt"),
  };
  const auto made = qeltest::LibreOfficeConvert(sources, "rtf");
  ASSERT_EQ(made.size(), sources.size());
  std::vector<std::string> rtfs;
  for (const auto& m : made) {
    ASSERT_TRUE(m.Ok()) << m.Input << ": " << m.Error;
    rtfs.push_back(m.Output);
  }
  const auto lo = OrtfLibreOfficeText(rtfs);
  ASSERT_EQ(lo.size(), rtfs.size());
  for (size_t i = 0; i < rtfs.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    // The ODT file's table: our text gives a row an empty line before it
    // and each cell a tab before its text; LibreOffice's puts the cells'
    // paragraphs on lines of their own. For it blanks at line starts and
    // empty lines are not compared.
    qeltest::TextNormalization rules = kOrtfLibreOfficeText;
    if (i == 1) rules.TrimLines = rules.DropEmptyLines = true;
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(lo[i].Output), OrtfReadText(rtfs[i]), rules));
  }
}

// RTF written by LibreOffice from two richer files: our text of it is close
// to LibreOffice's text of the same RTF, and what differs is named:
//  - note reference marks ("1", "i"): LibreOffice's text keeps them in the
//    body line, the document's text has none (both files);
//  - a DATE field LibreOffice evaluates at conversion (today's date), a
//    chart's values and a text box's paragraphs, which LibreOffice's text
//    lists and ours does not (HC031).
TEST(OracleRtf, LibreOfficeRtfOfRicherFilesIsCloseToItsText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const struct {
    const char* Source;
    double Minimum;
  } cases[] = {
      {"corpus/docx/oxpt-HC031-Complicated-Document.docx", 0.93},
      // One line of four words, two of which carry a glued note mark in
      // LibreOffice's text ("paragraphe1", "apparencei").
      {"corpus/odt/odfdo-note.odt", 0.5},
  };
  std::vector<std::string> sources;
  for (const auto& c : cases) sources.push_back(qeltest::DataPath(c.Source));
  const auto made = qeltest::LibreOfficeConvert(sources, "rtf");
  ASSERT_EQ(made.size(), sources.size());
  std::vector<std::string> rtfs;
  for (const auto& m : made) {
    ASSERT_TRUE(m.Ok()) << m.Input << ": " << m.Error;
    rtfs.push_back(m.Output);
  }
  const auto lo = OrtfLibreOfficeText(rtfs);
  ASSERT_EQ(lo.size(), rtfs.size());
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c",
                                   "import sys\n"
                                   "sys.path.insert(0, sys.argv[1])\n"
                                   "import corpus_check\n"
                                   "a = sys.argv[2:]\n"
                                   "for x, y in zip(a[0::2], a[1::2]):\n"
                                   "    t1 = open(x, encoding='utf-8-sig', errors='replace').read()\n"
                                   "    t2 = open(y, encoding='utf-8-sig', errors='replace').read()\n"
                                   "    print('%.4f' % corpus_check.similarity(t1, t2))\n",
                                   std::string(QEL_SOURCE_DIR) + "/Tools"};
  for (size_t i = 0; i < rtfs.size(); ++i) {
    ASSERT_TRUE(lo[i].Ok()) << sources[i] << ": " << lo[i].Error;
    const std::string ours = qeltest::TempDir() + "/ortf-richer-" + std::to_string(i) + ".txt";
    const std::string theirs = qeltest::TempDir() + "/ortf-richer-lo-" + std::to_string(i) + ".txt";
    qeltest::WriteFile(ours, OrtfReadText(rtfs[i]));
    qeltest::WriteFile(theirs, qeltest::DropListLabels(qeltest::ReadFile(lo[i].Output)));
    argv.push_back(ours);
    argv.push_back(theirs);
  }
  const qeltest::ProgramResult r = qeltest::RunProgram(argv, std::chrono::seconds(120));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream in(r.Out);
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(static_cast<bool>(std::getline(in, line))) << r.Out;
    EXPECT_GE(std::stod(line), c.Minimum) << c.Source;
  }
}
