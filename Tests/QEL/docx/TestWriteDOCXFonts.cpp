// The font names a run's w:rFonts carries when written: a name chosen for
// the run (the font dialog sets the font name alone) reaches the Latin
// scripts LibreOffice and Word draw with, the per-script names read from a
// file stay as they were, and reading our output gives the run the same
// font name again. LibreOffice's PDF (pdffonts) judges what it draws with.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <ostream>
#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "TestSupport.h"

namespace {

std::string DwFontsSave(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// Every distinct w:rFonts of the main document as "name=value;..." with the
// attributes sorted.
std::set<std::string> DwRFonts(const std::string& APackage)
{
  const std::string xml = opctest::EntryOf(opctest::ReadZip(APackage), "word/document.xml");
  std::set<std::string> out;
  const std::regex el("<w:rFonts([^>]*?)\\s*/?>");
  const std::regex attr("w:(\\w+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), el); it != std::sregex_iterator(); ++it) {
    const std::string a = (*it)[1];
    std::map<std::string, std::string> m;
    for (auto at = std::sregex_iterator(a.begin(), a.end(), attr); at != std::sregex_iterator(); ++at)
      m[(*at)[1]] = (*at)[2];
    std::string s;
    for (const auto& [k, v] : m) s += k + "=" + v + ";";
    out.insert(s);
  }
  return out;
}

// The font name of the first text run of the body with formatting of its
// own; "?" when none has any.
std::u16string DwFirstRunFont(TQELLogDocEditor* ADoc)
{
  TQELLogParas* body = ADoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i)))
      for (int32_t r = 0; r < p->Count(); ++r)
        if (p->GetItems(r)->Type_() == acrtText && p->GetItems(r)->GetCHPX()) return p->GetItems(r)->GetCHPX()->GetFontName();
  return u"?";
}

struct DwFontCase {
  const char* Name;
  const char* RFonts;   // the run's w:rFonts in the file read ("" none)
  const char* Chosen;   // the font the dialog then sets on everything ("" none)
  const char* Written;  // the run's rFonts as written ("" none)
  const char* ReadBack; // the run's font name when our output is read
};

std::ostream& operator<<(std::ostream& AOut, const DwFontCase& ACase) { return AOut << ACase.Name; }

class DwRunFonts : public ::testing::TestWithParam<DwFontCase> {};

TEST_P(DwRunFonts, WrittenAndReadBack)
{
  const DwFontCase& c = GetParam();
  const std::string rpr = *c.RFonts ? std::string("<w:rPr><w:rFonts ") + c.RFonts + "/></w:rPr>" : "";
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx("<w:p><w:r>" + rpr + "<w:t>Some text</w:t></w:r></w:p>"));
  if (*c.Chosen) {
    doc->GetSelections()->SelectAll();
    doc->CmdFormat(zocFormatFontName, U16(c.Chosen));
  }
  const std::string pkg = DwFontsSave(doc.get());
  EXPECT_EQ(DwRFonts(pkg), *c.Written ? std::set<std::string>{c.Written} : std::set<std::string>{});
  TQELErrorManager errors2;
  auto again = docxtest::LoadDocx(errors2, pkg);
  EXPECT_EQ(U8(DwFirstRunFont(again.get())), c.ReadBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DwRunFonts,
    ::testing::Values(
        DwFontCase{"chosen", "", "Liberation Mono", "ascii=Liberation Mono;cs=Liberation Mono;hAnsi=Liberation Mono;",
                   "Liberation Mono"},
        // The file's Latin names stay; the complex-script slot carries the
        // run's font name.
        DwFontCase{"as read", "w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Tahoma\"", "",
                   "ascii=Arial;cs=Arial;hAnsi=Arial;", "Arial"},
        DwFontCase{"chosen over read", "w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Tahoma\"", "Courier New",
                   "ascii=Courier New;cs=Courier New;hAnsi=Courier New;", "Courier New"},
        // The East Asian name stays the East Asian font: the run's font is
        // the Latin one.
        DwFontCase{"east asian as read", "w:ascii=\"Arial\" w:eastAsia=\"MS Mincho\"", "",
                   "ascii=Arial;cs=Arial;eastAsia=MS Mincho;", "Arial"},
        // An East Asian name alone is written back alone; Latin text keeps
        // the document's default font (Arial: the package names none, and
        // the save names it rather than the theme's).
        DwFontCase{"east asian only", "w:eastAsia=\"MS Mincho\"", "", "eastAsia=MS Mincho;", "Arial"},
        DwFontCase{"east asian chosen over", "w:ascii=\"Arial\" w:eastAsia=\"MS Mincho\"", "Liberation Mono",
                   "ascii=Liberation Mono;cs=Liberation Mono;eastAsia=Liberation Mono;hAnsi=Liberation Mono;",
                   "Liberation Mono"},
        // A name in the complex-script slot alone is the font of
        // complex-script text only: Latin text has no font of its own,
        // and none is written for it.
        DwFontCase{"complex script only", "w:cs=\"Arial\"", "", "", "?"}),
    [](const ::testing::TestParamInfo<DwFontCase>& AInfo) {
      std::string n = AInfo.param.Name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The font the dialog chose is the one LibreOffice prints with.
TEST(DwRunFontsJudges, LibreOfficePrintsTheChosenFont)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx("<w:p><w:r><w:t>Printed in a monospaced face</w:t></w:r></w:p>"));
  doc->GetSelections()->SelectAll();
  doc->CmdFormat(zocFormatFontName, std::u16string(u"Liberation Mono"));
  const std::string pkg = DwFontsSave(doc.get());
  const std::string dir = qeltest::TempDir();
  const std::string part = dir + "/dw-fonts-document.xml";
  qeltest::WriteFile(part, opctest::EntryOf(opctest::ReadZip(pkg), "word/document.xml"));
  const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", part});
  EXPECT_TRUE(lint.Succeeded()) << lint.Describe();
  const std::string path = dir + "/dw-fonts.docx";
  qeltest::WriteFile(path, pkg);
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({path}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  const qeltest::ProgramResult fonts = qeltest::RunProgram({"pdffonts", pdf[0].Output});
  ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
  EXPECT_NE(fonts.Out.find("LiberationMono"), std::string::npos) << fonts.Out;
  std::remove(path.c_str());
  std::remove(part.c_str());
}

}  // namespace
