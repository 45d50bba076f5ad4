// Fonts whose licence (OS/2 fsType) limits embedding: copies of Liberation
// Sans with the fsType set by fontTools, in a folder of their own that only
// the test's font provider lists, written into PDFs judged by poppler
// (pdffonts, pdftotext), qpdf and PDFBox's PDF/A-1b preflight.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELWritePDF.h"
#include "PagesTestSupport.h"
#include "PdfTestSupport.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// The family the copies are listed under; its PostScript name.
const char* const kLicFamily = "Licensed Sans";
const char* const kLicPsName = "LicensedSans";

// The folder of the copies: LicFontDir() + "/fstype-<n>.ttf" for each
// fsType of kLicTypes; empty (and the test failed) when fontTools could not
// make them.
const std::vector<int> kLicTypes = {0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x0100, 0x0200, 0x0302};

const std::string& LicFontDir()
{
  static const std::string dir = [] {
    const std::string out = qeltest::TempDir() + "/licence-fonts";
    std::vector<std::string> argv = {qeltest::DebianPython(), "-c",
                                     "import sys\n"
                                     "from fontTools.ttLib import TTFont\n"
                                     "for n in sys.argv[3:]:\n"
                                     "    f = TTFont(sys.argv[1], recalcTimestamp=False)\n"
                                     "    f['OS/2'].fsType = int(n)\n"
                                     "    f.save(sys.argv[2] + '/fstype-' + n + '.ttf')\n",
                                     std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf", out};
    for (int t : kLicTypes) argv.push_back(std::to_string(t));
    const qeltest::ProgramResult mk = qeltest::RunProgram({"mkdir", "-p", out});
    const qeltest::ProgramResult r = qeltest::RunProgram(argv);
    if (!mk.Succeeded() || !r.Succeeded()) {
      ADD_FAILURE() << "the licence fonts were not made (python3-fonttools): " << mk.Describe() << r.Describe();
      return std::string();
    }
    return out;
  }();
  return dir;
}

// "Licensed Sans" with that fsType, the Arial and DejaVu Sans of the fixed
// fonts (DejaVu Sans being the fallback family), and AExtra.
std::shared_ptr<TPdfFontProvider> LicFonts(int AFsType, std::vector<TPdfFontFileEntry> AExtra = {})
{
  const std::string lib = qelpdftest::kLiberationDir, dv = qelpdftest::kDejaVuDir;
  AExtra.push_back({kLicFamily, LicFontDir() + "/fstype-" + std::to_string(AFsType) + ".ttf", 0, false, false});
  AExtra.push_back({"Arial", lib + "LiberationSans-Regular.ttf", 0, false, false});
  AExtra.push_back({"DejaVu Sans", dv + "DejaVuSans.ttf", 0, false, false});
  return QELPdfFileFontProvider(std::move(AExtra));
}

const std::u16string kLicText = u"Licence caf\u00e9 \u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";

// A page of kLicText in "Licensed Sans" under those fonts, saved.
// With AFontFile, the object number of the first font's file (0 for none).
std::string LicPdf(std::shared_ptr<TPdfFontProvider> AFonts, bool APdfA, const std::string& AName,
                   std::vector<std::u16string>* AWarnings = nullptr, int32_t* AFontFile = nullptr)
{
  TPdfDocument doc(false, 0, APdfA, nullptr, std::move(AFonts));
  doc.AddPage();
  doc.GetCanvas()->SetFont(kLicFamily, 14, 0);
  doc.GetCanvas()->TextOutW(72, 700, kLicText);
  const std::string file = qelpdftest::SaveToTempFile(doc, AName);
  if (AWarnings) *AWarnings = doc.GetWarnings();
  if (AFontFile) {
    auto* ttf = doc.GetFontList().empty() ? nullptr : dynamic_cast<TPdfFontTrueType*>(doc.GetFontList()[0].get());
    *AFontFile = ttf && ttf->GetFontFile2() ? ttf->GetFontFile2()->GetObjectNumber() : 0;
  }
  return file;
}

const qeltest::PdfFontRow* LicRow(const std::vector<qeltest::PdfFontRow>& ARows, const std::string& AName,
                                  const std::string& AType)
{
  for (const qeltest::PdfFontRow& r : ARows)
    if (r.PlainName() == AName && r.Type == AType) return &r;
  return nullptr;
}

std::string LicText(const std::string& AFile)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-enc", "UTF-8", AFile, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// Installable, preview-and-print and editable fonts are subset and tagged;
// a font that forbids subsetting goes in whole under its plain name; one
// whose licence forbids embedding (restricted, or bitmaps only) stays out,
// named like any unembedded font, its Greek drawn in the fallback family,
// with a warning naming it and why.
TEST(PdfFontLicences, EachLicenceGetsWhatItAllows)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  ASSERT_FALSE(LicFontDir().empty());
  enum TLicOutcome { Subset, Whole, Out };
  struct TLicCase {
    int FsType;
    TLicOutcome Outcome;
    const char* Reason;  // a word of the warning
  };
  const TLicCase cases[] = {
      {0x0000, Subset, ""},           {0x0004, Subset, ""},
      {0x0008, Subset, ""},           {0x0006, Subset, ""},  // the least restrictive bit wins
      {0x0100, Whole, ""},            {0x0002, Out, "restricted"},
      {0x0200, Out, "bitmaps"},       {0x0302, Out, "restricted"},
  };
  const std::string whole = qeltest::ReadFile(LicFontDir() + "/fstype-256.ttf");
  for (const TLicCase& c : cases) {
    SCOPED_TRACE("fsType " + std::to_string(c.FsType));
    std::vector<std::u16string> warnings;
    int32_t fontFile = 0;
    const std::string file = LicPdf(LicFonts(c.FsType), false, "licence.pdf", &warnings, &fontFile);
    EXPECT_TRUE(qeltest::RunProgram({"qpdf", "--check", file}).Succeeded());
    // Every character is read back, whoever draws it.
    EXPECT_NE(LicText(file).find(U8(kLicText)), std::string::npos) << LicText(file);
    const std::vector<qeltest::PdfFontRow> rows = qeltest::PdfFonts(file);
    const qeltest::PdfFontRow* winAnsi = LicRow(rows, kLicPsName, "TrueType");
    ASSERT_NE(winAnsi, nullptr) << "the Latin text is in the font asked for";
    const qeltest::PdfFontRow* identity = LicRow(rows, kLicPsName, "CID TrueType");
    const qeltest::PdfFontRow* fallback = LicRow(rows, "DejaVuSans", "CID TrueType");
    switch (c.Outcome) {
      case Subset:
      case Whole:
        ASSERT_NE(identity, nullptr) << "the Greek is in the font asked for";
        for (const qeltest::PdfFontRow* r : {winAnsi, identity}) {
          EXPECT_TRUE(r->Embedded) << r->Line;
          EXPECT_EQ(r->Subset, c.Outcome == Subset) << r->Line;
          EXPECT_EQ(r->Tag().empty(), c.Outcome == Whole) << r->Line;
        }
        EXPECT_EQ(fallback, nullptr);
        EXPECT_TRUE(warnings.empty()) << U8(warnings.front());
        break;
      case Out:
        EXPECT_FALSE(winAnsi->Embedded) << winAnsi->Line;
        EXPECT_EQ(winAnsi->Name, kLicPsName) << winAnsi->Line;
        EXPECT_EQ(identity, nullptr) << "no glyph numbers of a font that is not embedded";
        ASSERT_NE(fallback, nullptr) << "the Greek is drawn in the fallback family";
        EXPECT_TRUE(fallback->Embedded && fallback->Subset) << fallback->Line;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(U16(std::string("\"") + kLicFamily + "\" is not embedded")), std::u16string::npos)
            << U8(warnings[0]);
        EXPECT_NE(warnings[0].find(U16(c.Reason)), std::u16string::npos) << U8(warnings[0]);
        break;
    }
    if (c.Outcome == Whole) {
      // The font file in the PDF is the whole font.
      ASSERT_GT(fontFile, 0);
      const qeltest::ProgramResult data = qeltest::RunProgram(
          {"qpdf", "--show-object=" + std::to_string(fontFile), "--filtered-stream-data", file});
      ASSERT_TRUE(data.Succeeded()) << data.Describe();
      EXPECT_EQ(data.Out, whole);
    }
  }
}

// Under PDF/A-1 every font is embedded: text in a font that may not be is
// drawn in one that may (the first the provider substitutes for it that
// allows embedding, else the fallback family), with a warning; the file
// passes the preflight. A font that forbids only subsetting goes in whole.
TEST(PdfFontLicences, PdfADrawsAForbiddenFontsTextInOneThatMayBeEmbedded)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  ASSERT_TRUE(qeltest::RequirePdfBox());
  ASSERT_FALSE(LicFontDir().empty());

  // A provider that substitutes, in this order, a second restricted
  // family, then Arial.
  class TLicSubstitutes : public TPdfFontProvider {
   public:
    explicit TLicSubstitutes(std::shared_ptr<TPdfFontProvider> AInner) : FInner(std::move(AInner)) {}
    std::vector<std::string> GetFamilies() override { return FInner->GetFamilies(); }
    std::unique_ptr<TPdfFontFace> CreateFace(const TPdfLogFont& ALogFont) override { return FInner->CreateFace(ALogFont); }
    std::vector<TPdfFallbackFace> GetSubstituteFaces(const std::string& AFamily, int32_t, bool) override
    {
      return {{AFamily, false, false}, {"Restricted Too", false, false}, {"Arial", false, false}};
    }

   private:
    std::shared_ptr<TPdfFontProvider> FInner;
  };
  const std::string restrictedToo = LicFontDir() + "/fstype-2.ttf";
  struct TLicCase {
    const char* Name;
    std::shared_ptr<TPdfFontProvider> Fonts;
    const char* DrawnIn;  // PostScript name of the face that shows the text
    bool Whole;
  };
  const TLicCase cases[] = {
      {"restricted, no substitutes: the fallback family", LicFonts(0x0002), "DejaVuSans", false},
      {"bitmaps only: the fallback family", LicFonts(0x0200), "DejaVuSans", false},
      {"restricted: the first substitute that may be embedded",
       std::make_shared<TLicSubstitutes>(LicFonts(0x0002, {{"Restricted Too", restrictedToo, 0, false, false}})),
       "Arial", false},
      {"no subsetting", LicFonts(0x0100), kLicPsName, true},
  };
  std::vector<std::string> files;
  for (const TLicCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::u16string> warnings;
    files.push_back(LicPdf(c.Fonts, true, "licence-pdfa-" + std::to_string(files.size()) + ".pdf", &warnings));
    EXPECT_NE(LicText(files.back()).find(U8(kLicText)), std::string::npos) << LicText(files.back());
    const std::vector<qeltest::PdfFontRow> rows = qeltest::PdfFonts(files.back());
    ASSERT_FALSE(rows.empty());
    for (const qeltest::PdfFontRow& r : rows) {
      EXPECT_TRUE(r.Embedded) << r.Line;
      EXPECT_EQ(r.PlainName(), c.DrawnIn) << r.Line;
      EXPECT_EQ(r.Subset, !c.Whole) << r.Line;
    }
    if (c.Whole) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    const std::string drawnIn = c.DrawnIn == std::string("Arial") ? "Arial" : "DejaVu Sans";
    EXPECT_NE(warnings[0].find(U16(std::string("\"") + kLicFamily + "\" is not embedded")), std::u16string::npos)
        << U8(warnings[0]);
    EXPECT_NE(warnings[0].find(U16("drawn in \"" + drawnIn + "\"")), std::u16string::npos) << U8(warnings[0]);
  }
  const std::vector<qeltest::PdfaReport> reports = qeltest::PdfaPreflight(files);
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_TRUE(reports[i].Failure.empty()) << reports[i].Failure;
    EXPECT_TRUE(reports[i].Valid) << ::testing::PrintToString(reports[i].Errors);
  }

  // Nothing that may be embedded: PDF/A-1 cannot be made.
  TPdfDocument doc(false, 0, true, nullptr,
                   QELPdfFileFontProvider({{kLicFamily, LicFontDir() + "/fstype-2.ttf", 0, false, false}}));
  doc.AddPage();
  EXPECT_THROW(doc.GetCanvas()->SetFont(kLicFamily, 14, 0), EPdfInvalidOperation);
}

// The installed provider substitutes in fontconfig's order under the
// library's configuration: the family's own face (its metric twin for the
// Windows names) first, then other installed faces, each once.
TEST(PdfFontLicences, TheInstalledProviderSubstitutesInFontconfigsOrder)
{
  const std::shared_ptr<TPdfFontProvider> fonts = QELPdfDefaultFontProvider();
  const std::vector<std::string> families = fonts->GetFamilies();
  // fontconfig sorts every installed face for a family: the provider hands
  // out the first 48 of them, each font file once, all 48 when as many are
  // installed.
  ASSERT_TRUE(qeltest::RequireProgram("fc-list", "fontconfig"));
  const size_t installed =
      size_t(std::stoul("0" + qeltest::RunCommand("fc-list : file index | sort -u | wc -l | tr -d ' \\n'")));
  const size_t expected = std::min<size_t>(48, installed);
  struct TLicCase {
    const char* Family;
    bool Bold;
    const char* First;
  };
  for (const TLicCase& c : {TLicCase{"Arial", false, "Liberation Sans"}, TLicCase{"Times New Roman", true, "Liberation Serif"},
                            TLicCase{"DejaVu Sans", false, "DejaVu Sans"}}) {
    SCOPED_TRACE(c.Family);
    const std::vector<TPdfFallbackFace> faces = fonts->GetSubstituteFaces(c.Family, c.Bold ? 700 : 400, false);
    ASSERT_GE(faces.size(), 2u);
    EXPECT_EQ(faces.size(), expected) << installed << " faces installed";
    EXPECT_EQ(faces[0].Family, c.First);
    EXPECT_EQ(faces[0].Bold, c.Bold);
    bool other = false;
    for (const TPdfFallbackFace& f : faces) {
      EXPECT_NE(std::find(families.begin(), families.end(), f.Family), families.end()) << f.Family;
      other = other || f.Family != c.First;
    }
    EXPECT_TRUE(other) << "other families follow";
  }
}

// The writer component hands the engine's warnings to the document's error
// collector, where qelconvert prints them. The document is made by
// python-docx: a run in "Licensed Sans" holding Greek.
TEST(PdfFontLicences, TheWarningReachesTheErrorCollector)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_FALSE(LicFontDir().empty());
  const std::string docx = qeltest::TempDir() + "/licence.docx";
  const qeltest::ProgramResult made = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, docx\n"
       "d = docx.Document()\n"
       "r = d.add_paragraph().add_run(sys.argv[2])\n"
       "r.font.name = sys.argv[3]\n"
       "d.save(sys.argv[1])\n",
       docx, "Greek \xCE\xB1\xCE\xB2\xCE\xB3 in a font that may not be embedded", kLicFamily});
  ASSERT_TRUE(made.Succeeded()) << made.Describe();
  const std::unique_ptr<qelpages::TLoadedDoc> loaded = qelpages::LoadDocx(docx);
  TQELWritePDF writer(nullptr, LicFonts(0x0002));
  writer.SetDocument(loaded->Doc.get());
  TMemoryStream out;
  writer.SaveToStream(out);
  TStringList warnings;
  loaded->Errors.GetTexts(warnings, QELPdfWarnExport, QELPdfWarnExport);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_NE(warnings[0].find(U16(std::string("\"") + kLicFamily + "\" is not embedded")), std::u16string::npos)
      << U8(warnings[0]);
}

}  // namespace
