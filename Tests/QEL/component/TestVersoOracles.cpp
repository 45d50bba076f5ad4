// The document component judged by outside programs: corpus documents
// converted through it and read back by LibreOffice, pdftotext and qpdf; the
// plain-text output against LibreOffice's text in the Windows code page;
// OpenDocument and Word binary files loaded through it; the built-in styles
// as LibreOffice sees them.
//
// Where our output still differs from LibreOffice's reading of the original,
// the difference is listed below with its cause; anything else that differs
// fails the test, and so does a listed difference that is gone (so the list
// shrinks when a fault is mended).
#include "QEL/component/QELVerso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "TestSupport.h"

namespace {

// One difference between our output and LibreOffice's reading of the
// original, with its cause: Pattern (ECMAScript) is replaced by Replace in
// the whole text of both sides (lines end in "\n" or "\r\n"; "(^|\n)"
// anchors a line start), or in every pdftotext word for "pdf".
struct TOracleLeftover {
  const char* File;
  const char* Formats;  // the outputs it concerns, e.g. "rtf html txt pdf"
  const char* Pattern;
  const char* Replace;
  const char* Cause;
};

const char* const kOracleDateCause =
    "a DATE field: LibreOffice computes it anew when it opens the DOCX, we keep the stored result";

const TOracleLeftover kOracleLeftovers[] = {
    {"oxpt-HC031-Complicated-Document", "rtf html txt",
     "(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}", "(date)",
     kOracleDateCause},
    {"oxpt-HC031-Complicated-Document", "pdf",
     "^((Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday),|January|February|March|April|May|June|July|"
     "August|September|October|November|December|[0-9]{1,2},|(19|20)[0-9][0-9])$",
     "", kOracleDateCause},
    {"oxpt-HC031-Complicated-Document", "rtf", "(^|\n)([ \t]*)([0-9]+|[a-z]+)\\) ", "$1$2$3. ",
     "list labels: the ')' after the number comes back from our RTF as '.'"},
    {"oxpt-HC031-Complicated-Document", "html",
     "(^|\n)[ \t]*(\u2022|\u25E6|\u25AA|[0-9]+[.)]|[a-zA-Z]+[.)]) ", "$1",
     "list labels: our HTML continues one lettered list through the bullet lists after it (labels compared "
     "without their marks)"},
    {"oxpt-HC031-Complicated-Document", "html", "(document\\. |a )(?:i|1|\\[1\\]|\\[i\\])(?=To |powerful )", "$1",
     "note references: LibreOffice shows the note's own mark, our HTML writes it in brackets (\"[1]\", \"[i]\")"},
    {"oxpt-HC031-Complicated-Document", "html", "(^|\n)\\[(?:1|i)\\] This is an? (foot|end)note\\.", "$1",
     "HTML has no page foot: our notes' texts follow the body"},
    {"oxpt-HC031-Complicated-Document", "html", "(^|\n)Here is a text box\\.(?=\n)", "$1",
     "a text box: our HTML writes it as a floating span, which LibreOffice's text export prints; its text "
     "export of the original leaves the frame out"},
    {"oxpt-HC031-Complicated-Document", "txt", "(document\\. |a )(?:i|1)(?=To |powerful )", "$1",
     "note references: our plain text leaves the note marks out"},
    {"odt/mixed.odt", "txt", "break:\r?\nnext line", "break:next line",
     "a line break inside a paragraph: the document's text export drops it"},
    {"doc/features.doc", "txt", "Line\r?\nbreak", "Linebreak",
     "a line break inside a paragraph: the document's text export drops it"},
    {"poi-stress019", "txt", "\u62C5\u5F53\u8005\u6C0F\u540D", "",
     "the form's label \u62C5\u5F53\u8005\u6C0F\u540D is phonetic-guide (ruby) base text, which our DOCX reader drops"},
};

bool OracleConcerns(const TOracleLeftover& ALeftover, const std::string& AFile, const std::string& AFormat)
{
  if (AFile != ALeftover.File) return false;
  std::istringstream formats(ALeftover.Formats);
  std::string f;
  while (formats >> f)
    if (f == AFormat) return true;
  return false;
}

// AText (UTF-8) after the leftovers of AFile/AFormat; the causes that
// changed something go to ACauses. std::regex works on code units, so the
// patterns are applied to UTF-16 text.
std::string OracleApplyLeftovers(const std::string& AText, const std::string& AFile, const std::string& AFormat,
                                 std::vector<std::string>& ACauses)
{
  std::wstring text;
  for (char16_t c : U16(AText)) text += wchar_t(c);
  for (const TOracleLeftover& l : kOracleLeftovers)
    if (OracleConcerns(l, AFile, AFormat)) {
      std::wstring pattern, replace;
      for (char16_t c : U16(l.Pattern)) pattern += wchar_t(c);
      for (char16_t c : U16(l.Replace)) replace += wchar_t(c);
      const std::wstring changed = std::regex_replace(text, std::wregex(pattern), replace);
      if (changed != text) ACauses.push_back(l.Cause);
      text = changed;
    }
  std::u16string out;
  for (wchar_t c : text) out += char16_t(c);
  return U8(out);
}

// Compares LibreOffice's text of the original with the text of our output;
// every listed leftover of the row must still be needed. Our plain text has
// no list labels (the document model keeps them apart): for "txt" they are
// dropped from LibreOffice's side only.
void OracleExpectSameText(const std::string& AFile, const std::string& AFormat, const std::string& ALibreOffice,
                          const std::string& AOurs)
{
  SCOPED_TRACE(AFile + " as " + AFormat);
  std::vector<std::string> used;
  const std::string expected = OracleApplyLeftovers(
      AFormat == "txt" ? qeltest::DropListLabels(ALibreOffice) : ALibreOffice, AFile, AFormat, used);
  const std::string actual = OracleApplyLeftovers(AOurs, AFile, AFormat, used);
  // LibreOffice's text export starts with a byte-order mark. Empty lines are
  // not compared: the original and our copy put empty paragraphs differently
  // at a document's end and at section breaks, and our plain text starts a
  // table row with an empty line. Our plain text puts a tab before each
  // table cell, and our page writes an empty paragraph as a non-breaking
  // space (so that a browser shows it): blanks at line ends go for them.
  // A page has no tabs: a tab of ours is a blank there.
  const bool blanks = AFormat == "txt" || AFormat == "html";
  EXPECT_TRUE(qeltest::TextsMatch(expected, actual,
                                  {.DropBom = true,
                                   .SpecialSpaces = blanks,
                                   .CollapseSpaces = AFormat == "html",
                                   .TrimLines = blanks,
                                   .DropEmptyLines = true}));
  for (const TOracleLeftover& l : kOracleLeftovers)
    if (OracleConcerns(l, AFile, AFormat)) {
      EXPECT_NE(std::find(used.begin(), used.end(), std::string(l.Cause)), used.end())
          << "listed difference no longer seen, remove it: " << l.Cause;
    }
}

// pdftotext's words of a PDF, leader dots taken as spaces, after the
// leftovers of AFile, sorted (line breaks and note placement differ between
// two layouts; the words must not).
std::vector<std::string> OraclePdfWords(const std::string& APdf, const std::string& AFile,
                                        std::vector<std::string>& ACauses)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-enc", "UTF-8", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  const std::string text = std::regex_replace(r.Out, std::regex("\\.{3,}"), " ");
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    w = OracleApplyLeftovers(w, AFile, "pdf", ACauses);
    if (!w.empty()) words.push_back(w);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// Words only one side has, as "-word" (LibreOffice only) / "+word" (ours only).
std::vector<std::string> OracleWordDiff(const std::vector<std::string>& AExpected,
                                        const std::vector<std::string>& AActual)
{
  std::vector<std::string> onlyExpected, onlyActual, out;
  std::set_difference(AExpected.begin(), AExpected.end(), AActual.begin(), AActual.end(),
                      std::back_inserter(onlyExpected));
  std::set_difference(AActual.begin(), AActual.end(), AExpected.begin(), AExpected.end(),
                      std::back_inserter(onlyActual));
  for (const std::string& w : onlyExpected) out.push_back("-" + w);
  for (const std::string& w : onlyActual) out.push_back("+" + w);
  return out;
}

// Word differences of the PDF rows still open, with their cause.
struct TOraclePdfWords {
  const char* File;
  std::vector<std::string> Diff;  // as OracleWordDiff gives them, sorted
  const char* Cause;
};

const std::vector<TOraclePdfWords>& OraclePdfLeftovers()
{
  static const std::vector<TOraclePdfWords> list = {
      {"oxpt-HC031-Complicated-Document",
       {"-\uF0B7", "-\uF0B7", "+\u2022", "+\u2022"},
       "symbol-font bullets print as the bullet their glyph shows, where LibreOffice leaves the private-use code "
       "point"},
  };
  return list;
}

std::string OracleShow(const std::vector<std::string>& AWords)
{
  std::string out;
  for (const std::string& w : AWords) out += w + " ";
  return out;
}

const char* const kOracleCorpus[] = {"d2p-google_docs", "msoc-example", "oxpt-HC031-Complicated-Document"};

TEST(VersoOracles, CorpusDocumentsConvertedThroughTheComponent)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> originals, ours;
  for (const char* name : kOracleCorpus) {
    SCOPED_TRACE(name);
    const std::string source = qeltest::DataPath(std::string("corpus-extra/docx/") + name + ".docx");
    originals.push_back(source);
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(source));
    for (const char* ext : {".rtf", ".html", ".txt", ".pdf"}) verso.SaveToFile(U16(dir + "/" + name + ext));
    ours.push_back(dir + "/" + name + ".rtf");
    ours.push_back(dir + "/" + name + ".html");
  }
  const auto reference = qeltest::LibreOfficeConvert(originals, "txt:Text (encoded):UTF8");
  const auto readBack = qeltest::LibreOfficeConvert(ours, "txt:Text (encoded):UTF8");
  const auto referencePdf = qeltest::LibreOfficeConvert(originals, "pdf");
  for (size_t i = 0; i < originals.size(); ++i) {
    const std::string name = kOracleCorpus[i];
    ASSERT_TRUE(reference[i].Ok()) << reference[i].Error;
    const std::string expected = qeltest::ReadFile(reference[i].Output);
    for (size_t k = 0; k < 2; ++k) {
      const qeltest::ConvertedFile& back = readBack[2 * i + k];
      ASSERT_TRUE(back.Ok()) << back.Error;
      OracleExpectSameText(name, k == 0 ? "rtf" : "html", expected, qeltest::ReadFile(back.Output));
    }
    // Our plain text is UTF-8 with a byte-order mark, as LibreOffice's is.
    const std::string txt = qeltest::ReadFile(dir + "/" + name + ".txt");
    EXPECT_EQ(txt.substr(0, 3), "\xEF\xBB\xBF") << name;
    OracleExpectSameText(name, "txt", expected, txt);

    SCOPED_TRACE(name + " as pdf");
    const std::string pdf = dir + "/" + name + ".pdf";
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", pdf});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
    ASSERT_TRUE(referencePdf[i].Ok()) << referencePdf[i].Error;
    std::vector<std::string> used;
    const std::vector<std::string> diff =
        OracleWordDiff(OraclePdfWords(referencePdf[i].Output, name, used), OraclePdfWords(pdf, name, used));
    std::vector<std::string> open;
    const char* cause = "";
    for (const TOraclePdfWords& l : OraclePdfLeftovers())
      if (name == l.File) {
        open = l.Diff;
        cause = l.Cause;
      }
    EXPECT_EQ(OracleShow(diff), OracleShow(open)) << "words only LibreOffice (-) or we (+) print; listed: " << cause;
    for (const TOracleLeftover& l : kOracleLeftovers)
      if (OracleConcerns(l, name, "pdf")) {
        EXPECT_NE(std::find(used.begin(), used.end(), std::string(l.Cause)), used.end())
            << "listed difference no longer seen, remove it: " << l.Cause;
      }
  }
}

// A stress document full of CJK text: our plain text is LibreOffice's text,
// every sign kept, CR LF after every paragraph.
TEST(VersoOracles, PlainTextIsLibreOfficesTextWhole)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string source = qeltest::DataPath("corpus-extra/docx/poi-stress019.docx");
  const std::string dir = qeltest::TempDir();
  TVerso verso(nullptr);
  verso.LoadFromFile(U16(source));
  verso.SaveToFile(U16(dir + "/stress.txt"));
  const auto reference = qeltest::LibreOfficeConvert({source}, "txt:Text (encoded):UTF8");
  ASSERT_TRUE(reference[0].Ok()) << reference[0].Error;
  const std::string ours = qeltest::ReadFile(dir + "/stress.txt");
  ASSERT_EQ(ours.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(U8(U16(ours)), ours) << "not well-formed UTF-8";
  for (size_t i = 0; i < ours.size(); ++i)
    ASSERT_FALSE(ours[i] == '\n' && (i == 0 || ours[i - 1] != '\r')) << "bare line feed at " << i;
  OracleExpectSameText("poi-stress019", "txt", qeltest::ReadFile(reference[0].Output), ours);
}

// OpenDocument and Word binary files through the component: the extension
// picks the reader, and the text saved from what was read is LibreOffice's
// text of the same file.
const char* const kOraclePeriphery[] = {"odt/mixed.odt",         "odt/tika-testODTStyles3.odt",
                                        "doc/features.doc",      "doc/latin.doc",
                                        "doc/poi-simple-table.doc", "doc/msoc-rc4cryptoapi_password_plain.doc"};

TEST(VersoOracles, OpenDocumentAndWordBinaryFilesLoadThroughTheComponent)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> sources;
  for (const char* name : kOraclePeriphery) sources.push_back(qeltest::DataPath(name));
  const auto reference = qeltest::LibreOfficeConvert(sources, "txt:Text (encoded):UTF8");
  TVerso verso(nullptr);
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string name = kOraclePeriphery[i];
    SCOPED_TRACE(name);
    verso.LoadFromFile(U16(sources[i]));
    EXPECT_EQ(verso.Filename(), U16(sources[i]));
    const std::string txt = dir + "/" + std::to_string(i) + ".txt";
    verso.SaveToFile(U16(txt));
    ASSERT_TRUE(reference[i].Ok()) << reference[i].Error;
    OracleExpectSameText(name, "txt", qeltest::ReadFile(reference[i].Output), qeltest::ReadFile(txt));
  }
}

// Encrypted packages and a Word file older than the compound format: a clear
// error, Filename kept on failure, and the next load works.
TEST(VersoOracles, PeripheryFilesTheComponentCannotReadLeaveItUsable)
{
  struct TRefusedCase {
    const char* Name;
    bool Raises;
  };
  const TRefusedCase cases[] = {
      {"odt/tika-testODTEncrypted.odt", true},
      {"doc/msoc-rc4cryptoapi_password.doc", true},
      {"doc/poi-word2.doc", true},
  };
  const std::u16string good = qeltest::DataPath16("doc/latin.doc");
  TVerso verso(nullptr);
  for (const TRefusedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    verso.LoadFromFile(good);
    ASSERT_GT(verso.Editor()->GetLogParas()->Count(), 0);
    const std::u16string path = qeltest::DataPath16(c.Name);
    if (c.Raises) {
      EXPECT_THROW(verso.LoadFromFile(path), QELException);
      EXPECT_EQ(verso.Filename(), u"");
    } else {
      EXPECT_NO_THROW(verso.LoadFromFile(path));
      EXPECT_EQ(verso.Filename(), path);
    }
  }
  verso.LoadFromFile(good);
  EXPECT_EQ(verso.Filename(), good);
  EXPECT_GT(verso.Editor()->GetLogParas()->Count(), 0);
}

// A fresh component's "Heading1" paragraph and "TableGrid" table, saved as
// DOCX and opened by LibreOffice: the paragraph has the style "Heading 1" and
// the cells single 0.5 pt borders.
TEST(VersoOracles, BuiltInStylesAsLibreOfficeSeesThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  TVerso verso(nullptr);
  TQELLogDocEditor* doc = verso.Editor();
  auto* first = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_NE(first, nullptr);
  first->AppendPlainText(u"Chapter");
  first->AddPAPX()->SetStyle(dynamic_cast<TQELParaStyle*>(doc->GetStyles()->Find(u"Heading1")));
  TQELTable* table = doc->GetLogParas()->AddTable(2, 2);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->GetTAPX(), nullptr);
  table->GetTAPX()->SetStyle(dynamic_cast<TQELTableStyle*>(doc->GetStyles()->Find(u"TableGrid")));
  const std::string dir = qeltest::TempDir();
  verso.SaveToFile(U16(dir + "/grid.docx"));
  const auto odt = qeltest::LibreOfficeConvert({dir + "/grid.docx"}, "odt");
  ASSERT_TRUE(odt[0].Ok()) << odt[0].Error;
  const qeltest::ProgramResult unzip =
      qeltest::RunProgram({"unzip", "-o", "-q", odt[0].Output, "content.xml", "styles.xml", "-d", dir});
  ASSERT_TRUE(unzip.Succeeded()) << unzip.Describe();
  const auto xpath = [&](const std::string& AFile, const std::string& AExpr) {
    const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", AExpr, dir + "/" + AFile});
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  // The heading paragraph names "Heading_20_1" (LibreOffice's id of "Heading 1"),
  // directly or through an automatic style whose parent it is.
  const std::string parent = xpath(
      "content.xml",
      "string(//*[local-name()='style'][@*[local-name()='name']=//*[local-name()='h' or local-name()='p']"
      "[.='Chapter']/@*[local-name()='style-name']]/@*[local-name()='parent-style-name'])");
  const std::string direct = xpath(
      "content.xml", "string(//*[local-name()='h' or local-name()='p'][.='Chapter']/@*[local-name()='style-name'])");
  EXPECT_TRUE(parent == "Heading_20_1" || direct == "Heading_20_1") << "parent " << parent << ", direct " << direct;
  EXPECT_EQ(xpath("styles.xml", "string(//*[local-name()='style'][@*[local-name()='name']='Heading_20_1']"
                                "/@*[local-name()='display-name'])"),
            "Heading 1");
  // Every cell's style draws the four sides as 0.5 pt solid lines.
  const std::string cells = xpath("content.xml", "count(//*[local-name()='table-cell'])");
  EXPECT_EQ(cells, "4");
  const std::string bordered = xpath(
      "content.xml",
      "count(//*[local-name()='table-cell'][@*[local-name()='style-name']=//*[local-name()='style']"
      "[*[local-name()='table-cell-properties'][starts-with(@*[local-name()='border'],'0.5pt solid') or "
      "(starts-with(@*[local-name()='border-left'],'0.5pt solid') and "
      "starts-with(@*[local-name()='border-top'],'0.5pt solid') and "
      "starts-with(@*[local-name()='border-right'],'0.5pt solid') and "
      "starts-with(@*[local-name()='border-bottom'],'0.5pt solid'))]]/@*[local-name()='name']])");
  EXPECT_EQ(bordered, "4") << qeltest::ReadFile(dir + "/content.xml").substr(0, 6000);
}

}  // namespace
