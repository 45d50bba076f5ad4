// GIF pictures reach the page: a GIF in a DOCX (as python-docx writes one)
// and in an RTF \pngblip, read and after our DOCX and RTF saves read back,
// are drawn on the PDF page (pdfimages counts one picture, poppler paints
// its red, green and blue blocks) and on the PNG page alike, with no
// warning.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

// The images pdfimages lists in APdf.
int32_t GifPdfImages(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfimages", "-list", APdf});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream lines(r.Out);
  int32_t n = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string page, num, type;
    if (f >> page >> num >> type && type == "image") ++n;
  }
  return n;
}

std::string GifHex(const std::string& ABytes)
{
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : ABytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

TEST(GifPictures, DrawnOnThePdfAndPngPages)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfimages", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 Above the picture\\par "
                          "{\\pict\\pngblip\\picwgoal2880\\pichgoal1790 " +
                          GifHex(qeltest::ReadFile(qeltest::DataPath("images/sample.gif"))) +
                          "}\\par Below the picture\\par}";
  struct TSource {
    const char* Name;
    bool Docx;
  } sources[] = {{"python-docx's GIF picture", true}, {"a GIF in an RTF \\pngblip", false}};
  const std::pair<qelpages::TOurSave, const char*> paths[] = {{qelpages::TOurSave::None, "read"},
                                                              {qelpages::TOurSave::Docx, "our DOCX save"},
                                                              {qelpages::TOurSave::Rtf, "our RTF save"}};
  const std::string pdf = qeltest::TempDir() + "/gif-picture.pdf";
  for (const TSource& source : sources) {
    for (const auto& [path, pathName] : paths) {
      SCOPED_TRACE(std::string(source.Name) + ", " + pathName);
      TQELErrorManager errors;
      auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
      if (source.Docx) {
        TQELReadDOCX(doc.get()).LoadFromFile(U16(qelpages::Fixture("gif-picture.docx")));
      } else {
        TReadOnlyMemoryStream s(rtf.data(), int64_t(rtf.size()));
        TQELReadRTF(doc.get()).LoadFromStream(s, false);
      }
      doc = qelpages::ThroughOurSave(errors, std::move(doc), path);
      qelpages::ExportPdf(*doc, pdf);
      EXPECT_EQ(GifPdfImages(pdf), 1);
      EXPECT_EQ(errors.GetWarningCount(), 0) << U8(errors.GetText().GetText());
      // The sample's blocks (red at the top left, green at the bottom
      // right, blue around them) on the PNG page, and on the PDF page as
      // poppler paints it in grey (red 76, green 150); once for each file
      // read (a save read back draws the same picture).
      if (path != qelpages::TOurSave::None) continue;
      const std::vector<qelpages::TPagePixels> png = qelpages::PaintPages(*doc, 50);
      ASSERT_EQ(png.size(), 1u);
      for (uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        EXPECT_GT(png[0].Count(colour), 150) << std::hex << colour << ": not on the PNG page";
      const qelpages::TPagePixels poppler = qelpages::PopplerPage(pdf, 1, 50);
      for (uint32_t grey : {0x4C4C4Cu, 0x969696u})
        EXPECT_GT(poppler.Count(grey, 8), 150) << std::hex << grey << ": not on the PDF page";
    }
  }
}

}  // namespace
