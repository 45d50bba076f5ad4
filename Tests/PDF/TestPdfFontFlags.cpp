// The flags of font descriptors: a reader that lacks a font picks a face by
// them, so they say what the font is (fixed pitch, serifs, italic, symbol
// or not), for fonts written by name and for embedded ones alike. qpdf
// reads them out of the written file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELPdfFontProvider.h"
#include "PdfTestSupport.h"

namespace {

struct TFlagCase {
  const char* Family;
  TPdfFontStyles Style;
  int32_t Flags;
};

// The /Flags of the descriptor of each TrueType font of ADoc, as qpdf shows
// the descriptor objects of the saved file; -1 where there is none.
std::vector<int32_t> FlagsShownByQpdf(TPdfDocument& ADoc, const std::string& AName)
{
  std::vector<int32_t> r;
  const std::string path = qelpdftest::SaveToTempFile(ADoc, AName);
  for (const auto& font : ADoc.GetFontList()) {
    const auto* ttf = dynamic_cast<const TPdfFontTrueType*>(font.get());
    if (!ttf || ttf->GetUnicode()) continue;
    const TPdfDictionary* fd = ttf->GetFontDescriptor();
    if (!fd) {
      r.push_back(-1);
      continue;
    }
    const auto out = qeltest::RunProgram({"qpdf", "--show-object=" + std::to_string(fd->GetObjectNumber()), path});
    EXPECT_TRUE(out.Succeeded()) << out.Describe();
    std::smatch m;
    r.push_back(std::regex_search(out.Out, m, std::regex("/Flags ([0-9]+)")) ? std::stoi(m[1]) : -1);
  }
  return r;
}

std::vector<int32_t> FlagsOf(const std::vector<TFlagCase>& ACases, bool APdfA, const std::string& AName,
                             std::shared_ptr<TPdfFontProvider> AFonts)
{
  auto doc = qelpdftest::DeterministicDoc(APdfA, nullptr, std::move(AFonts));
  doc->AddPage();
  float y = 10;
  for (const TFlagCase& c : ACases) {
    doc->GetCanvas()->SetFont(c.Family, 12, c.Style);
    doc->GetCanvas()->TextOutW(10, y, u"Hamburgefonstiv 0123");
    y += 20;
  }
  return FlagsShownByQpdf(*doc, AName);
}

}  // namespace

// The Windows families written by name (not embedded), measured with the
// faces the pinned font configuration gives them, and the same text
// embedded (PDF/A-1): Courier New is fixed pitch, Times New Roman and
// Cambria have serifs, Arial and Calibri have none, the italic styles are
// italic, and none of them is a symbol font.
TEST(PdfFontFlags, DescriptorsSayPitchSerifsItalicAndSymbolOfTheFont)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  const TPdfFontStyles italic = PdfStyle(pfsItalic), bold = PdfStyle(pfsBold);
  const std::vector<TFlagCase> cases = {
      {"Courier New", 0, pdfFlagFixedPitch | pdfFlagNonsymbolic},
      {"Courier New", TPdfFontStyles(bold | italic), pdfFlagFixedPitch | pdfFlagNonsymbolic | pdfFlagItalic},
      {"Times New Roman", 0, pdfFlagSerif | pdfFlagNonsymbolic},
      {"Times New Roman", italic, pdfFlagSerif | pdfFlagNonsymbolic | pdfFlagItalic},
      {"Cambria", 0, pdfFlagSerif | pdfFlagNonsymbolic},
      {"Arial", 0, pdfFlagNonsymbolic},
      {"Arial", italic, pdfFlagNonsymbolic | pdfFlagItalic},
      {"Calibri", 0, pdfFlagNonsymbolic},
  };
  std::vector<int32_t> expected;
  for (const TFlagCase& c : cases) expected.push_back(c.Flags);
  for (const bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa ? "embedded" : "by name");
    EXPECT_EQ(FlagsOf(cases, pdfa, pdfa ? "flags-embedded.pdf" : "flags-by-name.pdf", QELPdfDefaultFontProvider()),
              expected);
  }
}

// The flags come from the font file's own tables: a face with an OS/2
// family class (Liberation, FreeFont), one judged by its panose alone
// (DejaVu, Caladea, Carlito), a monospaced one by its post table.
TEST(PdfFontFlags, FlagsFollowTheFontTables)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  const std::string lib = qelpdftest::kLiberationDir, dv = qelpdftest::kDejaVuDir;
  const std::string crx = "/usr/share/fonts/truetype/crosextra/", fr = "/usr/share/fonts/truetype/freefont/";
  for (const std::string& f : {crx + "Caladea-Regular.ttf", crx + "Carlito-Regular.ttf", fr + "FreeMono.ttf"})
    ASSERT_TRUE(qeltest::RequireFile(f, "fonts-crosextra-caladea, fonts-crosextra-carlito, fonts-freefont-ttf"));
  auto fonts = QELPdfFileFontProvider({
      {"A", lib + "LiberationSerif-Regular.ttf"},
      {"B", lib + "LiberationMono-Regular.ttf"},
      {"C", dv + "DejaVuSerif.ttf"},
      {"D", dv + "DejaVuSansMono.ttf"},
      {"E", crx + "Caladea-Regular.ttf"},
      {"F", crx + "Carlito-Regular.ttf"},
      {"G", fr + "FreeMono.ttf"},
      {"H", dv + "DejaVuSans-Oblique.ttf"},
  });
  const int32_t n = pdfFlagNonsymbolic;
  const std::vector<TFlagCase> cases = {
      {"A", 0, n | pdfFlagSerif},      {"B", 0, n | pdfFlagFixedPitch},
      {"C", 0, n | pdfFlagSerif},      {"D", 0, n | pdfFlagFixedPitch},
      {"E", 0, n | pdfFlagSerif},      {"F", 0, n},
      {"G", 0, n | pdfFlagSerif | pdfFlagFixedPitch}, {"H", 0, n | pdfFlagItalic},
  };
  std::vector<int32_t> expected;
  for (const TFlagCase& c : cases) expected.push_back(c.Flags);
  EXPECT_EQ(FlagsOf(cases, false, "flags-files.pdf", fonts), expected);
}
