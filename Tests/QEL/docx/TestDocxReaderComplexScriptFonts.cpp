// The font of a run's text: Latin text is in the w:hAnsi or w:ascii font,
// else the theme's, else what the styles and defaults give; w:cs names the
// font of complex-script text (Arabic, Hebrew, ...) only. python-docx's
// fixtures (docx/pages/cs-*.docx, made by cs-fonts.py) printed by us and by
// LibreOffice use the same fonts (pdffonts; our PDF names the fonts the
// document asks for, so each is taken as fontconfig substitutes it for
// LibreOffice), and a DOCX we write reads back in the fonts it was read
// with.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELRootData.h"
#include "TestSupport.h"

namespace {

struct TCsFixture {
  const char* File;
  const char16_t* Text;  // of the run that names w:cs
  const char16_t* Font;  // its resolved font
};

const TCsFixture kCsFixtures[] = {
    {"cs-only", u"Latin text", u"Cambria"},                // the defaults' theme body font
    {"cs-theme", u"Latin text", u"Cambria"},               // the run's theme body font
    {"cs-arabic", u"\u0645\u0631\u062d", u"DejaVu Sans"},  // complex script: w:cs
};

std::string CsFixturePath(const TCsFixture& AFixture)
{
  return qeltest::DataPath(std::string("docx/pages/") + AFixture.File + ".docx");
}

std::unique_ptr<TQELLogDocEditor> CsLoadStream(TQELErrorManager& AErrors, TStream& AStream)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TQELReadDOCX(doc.get()).LoadFromStream(AStream);
  return doc;
}

std::unique_ptr<TQELLogDocEditor> CsLoad(TQELErrorManager& AErrors, const std::string& APath)
{
  TFileStream f(U16(APath), fmOpenRead | fmShareDenyNone);
  return CsLoadStream(AErrors, f);
}

// The run of the first paragraph whose text holds AText.
TQELCharRun* CsRun(TQELLogDocEditor* ADoc, const std::u16string& AText, TQELLogPara** APara = nullptr)
{
  auto* para = dynamic_cast<TQELLogPara*>(ADoc->GetLogParas()->GetItems(0));
  for (int32_t i = 0; para && i < para->Count(); ++i)
    if (para->GetItems(i)->GetRawText().find(AText) != std::u16string::npos) {
      if (APara) *APara = para;
      return para->GetItems(i);
    }
  ADD_FAILURE() << U8(AText) << " not found";
  return nullptr;
}

// The resolved font name of that run.
std::u16string CsFontOf(TQELLogDocEditor* ADoc, const std::u16string& AText)
{
  TQELLogPara* para = nullptr;
  TQELCharRun* run = CsRun(ADoc, AText, &para);
  if (!run) return u"";
  TQELFontDataDoc font;
  run->SetupFontData(&font, nullptr, para->GetPAPX());
  return font.FName;
}

// The PostScript names of the fonts pdffonts lists for APdf, a subset's
// tag ("ABCDEF+") dropped; with ASubstitute each name is taken as
// fontconfig substitutes it.
std::set<std::string> CsPdfFonts(const std::string& APdf, bool ASubstitute)
{
  std::set<std::string> names;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(APdf)) {
    std::string name = row.PlainName();
    if (ASubstitute) {
      const qeltest::ProgramResult m = qeltest::RunProgram({"fc-match", "-f", "%{postscriptname}", name});
      EXPECT_TRUE(m.Succeeded()) << m.Describe();
      name = m.Out;
    }
    names.insert(name);
  }
  return names;
}

std::string CsJoin(const std::set<std::string>& ANames)
{
  std::string s;
  for (const std::string& n : ANames) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

TEST(DocxReaderComplexScriptFonts, LatinTextIsNotInTheComplexScriptFont)
{
  for (const TCsFixture& c : kCsFixtures) {
    SCOPED_TRACE(c.File);
    TQELErrorManager errors;
    auto doc = CsLoad(errors, CsFixturePath(c));
    EXPECT_EQ(U8(CsFontOf(doc.get(), c.Text)), U8(c.Font));
  }
}

// Which attribute of a run's w:rFonts names its font, by its text.
TEST(DocxReaderComplexScriptFonts, TheRunsTextChoosesItsFont)
{
  struct TCase {
    const char* Fonts;
    const char* Run;   // its properties besides the fonts, and its text
    const char* Font;  // empty: the run names none (the styles' stands)
  };
  const char* hebrew = "<w:t>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</w:t>";
  const char* arabic = "<w:t>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 1</w:t>";
  const TCase cases[] = {
      {"w:cs=\"Arial\"", "<w:t>Latin</w:t>", ""},
      {"w:cs=\"Arial\" w:hAnsi=\"Courier New\"", "<w:t>Latin</w:t>", "Courier New"},
      {"w:cs=\"Arial\" w:ascii=\"Courier New\"", "<w:t>Latin</w:t>", "Courier New"},
      {"w:cs=\"Arial\" w:cstheme=\"minorBidi\"", "<w:t>Latin, 12</w:t>", ""},
      {"w:cs=\"Arial\"", hebrew, "Arial"},
      {"w:cs=\"Arial\" w:hAnsi=\"Courier New\"", arabic, "Arial"},
      {"w:hAnsi=\"Courier New\"", arabic, "Courier New"},  // no w:cs: the Latin font
      {"w:cs=\"Arial\"", "<w:t>Latin words and \xD8\xB3</w:t>", ""},
      {"w:cs=\"Arial\" w:hAnsi=\"Courier New\"", "<w:t>12</w:t>", "Courier New"},
      // Marked complex script, or right to left: w:cs whatever the letters.
      {"w:cs=\"Arial\" w:hAnsi=\"Courier New\"", "<w:cs/><w:t>Latin</w:t>", "Arial"},
      {"w:cs=\"Arial\"", "<w:rtl/><w:t>Latin</w:t>", "Arial"},
      {"w:cs=\"Arial\"", "<w:rtl w:val=\"0\"/><w:t>Latin</w:t>", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Fonts) + " " + c.Run);
    std::string run = c.Run;
    const size_t text = run.find("<w:t>");
    const std::string marks = run.substr(0, text);
    run = "<w:r><w:rPr><w:rFonts " + std::string(c.Fonts) + "/>" + marks + "</w:rPr>" + run.substr(text) + "</w:r>";
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx("<w:p>" + run + "</w:p>"));
    auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
    ASSERT_NE(para, nullptr);
    ASSERT_GE(para->Count(), 1);
    const TQELCHPX* chpx = para->GetItems(0)->GetCHPX();
    const bool named = chpx && chpx->Assigned(zociFontName);
    EXPECT_EQ(named ? U8(chpx->GetFontName()) : std::string(), c.Font);
  }
}

// Our PDF of each fixture uses the fonts LibreOffice's does.
TEST(DocxReaderComplexScriptFonts, PrintedInLibreOfficesFonts)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("fc-match", "fontconfig"));
  std::vector<std::string> inputs;
  for (const TCsFixture& c : kCsFixtures) inputs.push_back(CsFixturePath(c));
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(inputs, "pdf");
  ASSERT_EQ(lo.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(kCsFixtures[i].File);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    TQELErrorManager errors;
    auto doc = CsLoad(errors, inputs[i]);
    const std::string pdf = qeltest::TempDir() + "/" + kCsFixtures[i].File + ".pdf";
    TQELWritePDF writer;
    writer.SetDocument(doc.get());
    writer.SaveToFile(U16(pdf));
    const std::set<std::string> ours = CsPdfFonts(pdf, true), theirs = CsPdfFonts(lo[i].Output, false);
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(CsJoin(ours), CsJoin(theirs));
  }
}

// What the reader keeps is what the writer writes: read, written and read
// again, each run is in the font it was first read in.
TEST(DocxReaderComplexScriptFonts, WrittenAndReadBackInTheSameFonts)
{
  for (const TCsFixture& c : kCsFixtures) {
    SCOPED_TRACE(c.File);
    TQELErrorManager errors;
    auto doc = CsLoad(errors, CsFixturePath(c));
    TMemoryStream saved;
    TQELWriteDOCX(doc.get()).SaveToStream(saved);
    saved.SetPosition(0);
    TQELErrorManager again;
    auto back = CsLoadStream(again, saved);
    EXPECT_EQ(U8(CsFontOf(back.get(), c.Text)), U8(c.Font));
    EXPECT_EQ(U8(CsFontOf(back.get(), c.Text)), U8(CsFontOf(doc.get(), c.Text)));
  }
}
