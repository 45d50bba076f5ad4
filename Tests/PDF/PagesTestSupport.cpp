/*
 * Turns documents and PDF files into values a test can compare: text, page counts, word boxes and
 * pixels. A document is loaded, perhaps saved and read back, and then either exported to PDF and
 * examined with the poppler programs or painted by the program's own drawing device. Both drawing
 * paths end in TPagePixels with red, green and blue in the low 24 bits, so the same counting code
 * serves both. A poppler program that fails is recorded as a test failure, and the helper still
 * returns what it has. The fixtures and the font configuration are made once per process, on first
 * use.
 */
#include "PagesTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"

namespace qelpages {

const std::string& FixtureDir()
{
  static const std::string dir = [] {
    const std::string out = qeltest::TempDir() + "/pages-fixtures";
    // -B stops Python from leaving bytecode files in the source tree.
    const qeltest::ProgramResult r =
        qeltest::RunProgram({qeltest::DebianPython(), "-B", qeltest::DataPath("pages/make_fixtures.py"), out});
    if (!r.Succeeded()) {
      ADD_FAILURE() << "the fixtures were not made (python3-docx): " << r.Describe();
      // The empty name is kept like a good one, so later calls neither run the script again nor
      // report the failure again.
      return std::string();
    }
    return out;
  }();
  return dir;
}

std::string Fixture(const std::string& AName) { return FixtureDir() + "/" + AName; }

std::unique_ptr<TLoadedDoc> LoadDocx(const std::string& APath)
{
  auto loaded = std::make_unique<TLoadedDoc>();
  // The editor gets the address of the error manager in the same heap object, which stays put when
  // the unique_ptr is handed on.
  loaded->Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &loaded->Errors, nullptr);
  TQELReadDOCX reader(loaded->Doc.get());
  reader.LoadFromFile(U16(APath));
  return loaded;
}

std::string ExportPdf(TQELLogDocEditor& ADoc, const std::string& APath)
{
  TQELWritePDF writer;
  writer.SetDocument(&ADoc);
  writer.SaveToFile(U16(APath));
  return APath;
}

std::string PdfText(const std::string& APdf, int32_t APage)
{
  std::vector<std::string> argv{"pdftotext", "-enc", "UTF-8"};
  // Pages count from 1; zero or less asks for the text of the whole document.
  if (APage > 0) argv.insert(argv.end(), {"-f", std::to_string(APage), "-l", std::to_string(APage)});
  argv.insert(argv.end(), {APdf, "-"});
  const qeltest::ProgramResult r = qeltest::RunProgram(argv);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

int32_t PdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfinfo", APdf});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::smatch m;
  // The line start is part of the pattern, so "Pages:" in the middle of another entry does not
  // count. The number is group 2, and -1 means that no such line was found.
  static const std::regex re("(^|\n)Pages:[ ]*([0-9]+)");
  return std::regex_search(r.Out, m, re) ? std::atoi(m[2].str().c_str()) : -1;
}

uint32_t TPagePixels::At(int32_t AX, int32_t AY) const
{
  // Stored pixels have a zero top byte, so this value cannot be mistaken for a real black pixel
  // when compared whole.
  if (AX < 0 || AY < 0 || AX >= Width || AY >= Height) return 0xFF000000u;
  return Pixels[size_t(AY) * size_t(Width) + size_t(AX)];
}

// The right and bottom edges are exclusive, and an empty or reversed rectangle gives 0. The
// tolerance holds for each channel separately: with black and 127, a channel value of 127 matches
// and 128 does not.
int32_t TPagePixels::Count(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, uint32_t AColor,
                           int32_t ATolerance) const
{
  int32_t n = 0;
  auto near = [&](uint32_t A, uint32_t B, int shift) {
    return std::abs(int32_t((A >> shift) & 0xFF) - int32_t((B >> shift) & 0xFF)) <= ATolerance;
  };
  // Clipping comes first because At() answers for outside points with a value whose three colour
  // channels would pass as black.
  for (int32_t y = std::max(AY1, 0); y < std::min(AY2, Height); ++y)
    for (int32_t x = std::max(AX1, 0); x < std::min(AX2, Width); ++x) {
      const uint32_t p = At(x, y);
      if (near(p, AColor, 16) && near(p, AColor, 8) && near(p, AColor, 0)) ++n;
    }
  return n;
}

bool TPagePixels::Box(uint32_t AColor, int32_t ATolerance, int32_t& AX1, int32_t& AY1, int32_t& AX2,
                      int32_t& AY2) const
{
  // These start values lose to the first match. Without a match they stay in the output arguments
  // and the result is false. A single match at (3, 4) gives the box 3, 4, 5 - 1 = 4, 5, with
  // exclusive right and bottom edges.
  AX1 = AY1 = 2147483647;
  AX2 = AY2 = -1;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      if (Count(x, y, x + 1, y + 1, AColor, ATolerance) == 1) {
        AX1 = std::min(AX1, x);
        AY1 = std::min(AY1, y);
        AX2 = std::max(AX2, x + 1);
        AY2 = std::max(AY2, y + 1);
      }
  return AX2 >= 0;
}

std::map<std::string, TWordBox> WordBoxes(const std::string& APdf, int32_t APage)
{
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {"pdftotext", "-bbox", "-f", std::to_string(APage), "-l", std::to_string(APage), APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::map<std::string, TWordBox> boxes;
  static const std::regex re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // emplace keeps the first box of a repeated word. The key is the text as it stands in the
    // XHTML, so an ampersand appears there as an entity.
    boxes.emplace(m[5].str(), TWordBox{std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                                        std::stod(m[4].str())});
  }
  return boxes;
}

TPagePixels PopplerPage(const std::string& APdf, int32_t APage, int32_t APpi, const std::string& AFontConfig)
{
  TPagePixels page;
  const std::string base = qeltest::TempDir() + "/poppler";
  // -singlefile leaves the page number out of the output name, so the file is known to be
  // base.pgm. Each call in the same folder overwrites it.
  std::vector<std::string> argv = {"pdftoppm", "-gray", "-r", std::to_string(APpi), "-f", std::to_string(APage), "-l",
                                   std::to_string(APage), "-singlefile", APdf, base};
  // env sets the variable for this one child process only.
  if (!AFontConfig.empty()) argv.insert(argv.begin(), {"env", "FONTCONFIG_FILE=" + AFontConfig});
  const qeltest::ProgramResult r = qeltest::RunProgram(argv);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  const std::string pgm = qeltest::ReadFile(base + ".pgm");
  // "P5\n<w> <h>\n255\n" then one byte a pixel.
  int w = 0, h = 0, max = 0, used = 0;
  // %n is not counted in sscanf's result, so three means that all the numbers were read. A maximum
  // of 255 means one byte a pixel.
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return page;
  // One whitespace byte ends the header: for "P5\n2 1\n255\n" used is 10 and the pixels start at
  // 11.
  const size_t start = size_t(used) + 1;
  if (pgm.size() < start + size_t(w) * size_t(h)) return page;
  page.Width = w;
  page.Height = h;
  page.Pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < page.Pixels.size(); ++i) {
    // Without the cast a signed char above 127 would turn negative and fill the upper bytes.
    const uint32_t g = uint8_t(pgm[start + i]);
    page.Pixels[i] = g << 16 | g << 8 | g;
  }
  return page;
}

std::string NoFontsConfig()
{
  static const std::string path = [] {
    const std::string dir = qeltest::TempDir() + "/no-fonts";
    const std::string file = dir + "/fonts.conf";
    std::filesystem::create_directories(dir);
    // No font folder is listed, so fontconfig has no fonts to offer and text must be drawn from
    // what the PDF embeds.
    qeltest::WriteFile(file, "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" + dir +
                                 "/cache</cachedir>\n</fontconfig>\n");
    return file;
  }();
  return path;
}

int32_t InkIn(const TPagePixels& APage, const TWordBox& ABox, int32_t APpi)
{
  // Word boxes are in points, 72 to the inch. Rounding outwards keeps the edge pixels: at 144 ppi,
  // 10.2 to 20.6 becomes pixels 20 to 42.
  const double s = APpi / 72.0;
  return APage.Count(int32_t(std::floor(ABox.X1 * s)), int32_t(std::floor(ABox.Y1 * s)),
                     int32_t(std::ceil(ABox.X2 * s)), int32_t(std::ceil(ABox.Y2 * s)), 0x000000, 127);
}

std::vector<TPagePixels> PaintPages(TQELLogDocEditor& ADoc, int32_t APpi,
                                    const std::function<void(TQELLinuxDC&)>& AEachPage)
{
  std::vector<TPagePixels> pages;
  std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(object.get());
  EXPECT_TRUE(gdi) << "the class factory makes no drawing device";
  if (!gdi) return pages;
  int32_t w = 0, h = 0;
  // One size and one bitmap serve all pages.
  QELPrintPageSize(&ADoc, APpi, APpi, w, h);
  TQELLinuxDC page(w, h, APpi, APpi);
  const TQELLinuxRect all{0, 0, w, h};
  page.FillRect(all, 0xFFFFFF);
  gdi->BeginPrint(&page);
  // The bitmap is reused, so each page is copied out before the callback wipes it white for the
  // next one.
  QELPrintPagesAsPDF(&ADoc, gdi, [&](int32_t, int32_t) {
    TPagePixels& p = pages.emplace_back();
    p.Width = w;
    p.Height = h;
    const uint32_t* bits = page.GetBits();
    // The stride is in bytes and a pixel takes four. A row may be longer than w, hence the copy by
    // row and column.
    const int32_t stride = page.GetStride() / 4;
    p.Pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) p.Pixels[size_t(y) * size_t(w) + size_t(x)] = bits[y * stride + x] & 0xFFFFFF;
    // Called before the wipe, so the caller still sees the finished page.
    if (AEachPage) AEachPage(page);
    page.FillRect(all, 0xFFFFFF);
  });
  gdi->EndPrint();
  return pages;
}

// Takes ownership of the document. Without a save the same object comes back; otherwise the
// original is freed on return and the caller gets a new one that was given AErrors.
std::unique_ptr<TQELLogDocEditor> ThroughOurSave(TQELErrorManager& AErrors, std::unique_ptr<TQELLogDocEditor> ADoc,
                                                 TOurSave ASave)
{
  if (ASave == TOurSave::None) return ADoc;
  TMemoryStream saved;
  auto back = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  if (ASave == TOurSave::Docx) {
    TQELWriteDOCX(ADoc.get()).SaveToStream(saved);
    // Saving moved the position to the end, so reading needs it back at the start.
    saved.SetPosition(0);
    TQELReadDOCX(back.get()).LoadFromStream(saved);
  } else {
    TQELWriteRTF(ADoc.get()).SaveToStream(saved, nullptr);
    saved.SetPosition(0);
    TQELReadRTF(back.get()).LoadFromStream(saved, false);
  }
  return back;
}

}  // namespace qelpages
