// Pictures in notes, headers and footers (Tests/data/docx/notepics, made by
// make_fixture.py there): DrawingML and VML, inline and anchored, each
// related from its own part. Our PDF shows every one of them (pdfimages
// tells them apart by their pixel sizes), where LibreOffice's PDF of the
// same file shows them (pdftoppm, by colour), and the model holds each
// note's pictures in that note's paragraphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

const char* const kNpFixture = "docx/notepics/note-pictures.docx";

// Pixel size "WxH" of every image pdfimages lists, by page.
std::map<int, std::multiset<std::string>> NpImageSizes(const std::string& APdf)
{
  std::map<int, std::multiset<std::string>> r;
  const qeltest::ProgramResult out = qeltest::RunProgram({"pdfimages", "-list", APdf});
  EXPECT_TRUE(out.Succeeded()) << out.Describe();
  std::istringstream in(out.Out);
  std::string line;
  while (std::getline(in, line)) {
    int page = 0, num = 0, w = 0, h = 0;
    char type[32] = {};
    if (std::sscanf(line.c_str(), "%d %d %31s %d %d", &page, &num, type, &w, &h) == 5)
      r[page].insert(std::to_string(w) + "x" + std::to_string(h));
  }
  return r;
}

struct TNpBox {
  int X1 = 1 << 30, Y1 = 1 << 30, X2 = -1, Y2 = -1;
  int N = 0;
};

// Where each colour of the pictures stands on page 1 at 72 pixels per inch.
std::map<std::string, TNpBox> NpColourBoxes(const std::string& APdf, const std::string& AName)
{
  const std::map<std::string, uint32_t> colours = {{"red", 0xFF0000},     {"green", 0x00A000}, {"blue", 0x0000FF},
                                                   {"yellow", 0xFFFF00},  {"magenta", 0xFF00FF},
                                                   {"cyan", 0x00FFFF},    {"orange", 0xFF8000}};
  std::map<std::string, TNpBox> boxes;
  const std::string base = qeltest::TempDir() + "/" + AName;
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", APdf, base});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  const std::string ppm = qeltest::ReadFile(base + ".ppm");
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return boxes;
  const size_t start = size_t(used) + 1;
  if (ppm.size() < start + size_t(w) * size_t(h) * 3) return boxes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = start + (size_t(y) * size_t(w) + size_t(x)) * 3;
      const int c[3] = {uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
      for (const auto& [name, rgb] : colours) {
        bool near = true;
        for (int k = 0; k < 3; ++k) near = near && std::abs(c[k] - int(rgb >> (16 - 8 * k) & 255)) <= 30;
        if (!near) continue;
        TNpBox& b = boxes[name];
        b.X1 = std::min(b.X1, x), b.Y1 = std::min(b.Y1, y), b.X2 = std::max(b.X2, x + 1), b.Y2 = std::max(b.Y2, y + 1);
        ++b.N;
      }
    }
  return boxes;
}

std::string NpOurPdf()
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(kNpFixture));
  const std::string pdf = qeltest::TempDir() + "/note-pictures.pdf";
  verso.SaveToFile(U16(pdf));
  return pdf;
}

// The pixel sizes of the pictures of AParas, inline or anchored.
std::multiset<std::string> NpPictureSizes(TQELLogParas* AParas)
{
  std::multiset<std::string> r;
  auto add = [&](const TQELGraphicObj* AGr) {
    const auto* p = dynamic_cast<const TQELGraphicPicture*>(AGr);
    TQELPicture* pic = p ? p->GetPicture() : nullptr;
    if (!pic) {
      if (const auto* s = dynamic_cast<const TQELGraphicShape*>(AGr)) pic = s->GetPicture();
    }
    if (pic) r.insert(std::to_string(pic->GetWidth()) + "x" + std::to_string(pic->GetHeight()));
  };
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i));
    if (!para) continue;
    if (const TQELGraphicObjList* graphics = para->GetGraphics())
      for (int32_t g = 0; g < graphics->Count(); ++g) add(graphics->GetItems(g));
    for (int32_t k = 0; k < para->Count(); ++k)
      if (auto* run = dynamic_cast<TQELCharRunGraphic*>(para->GetItems(k))) add(run->GetGraphic());
  }
  return r;
}

}  // namespace

TEST(NotePicturesOracle, NotesHoldThePicturesOfTheirOwnParts)
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(kNpFixture));
  TQELLogDocEditor* doc = verso.Editor();
  ASSERT_NE(doc->GetFootnotes(), nullptr);
  ASSERT_NE(doc->GetEndnotes(), nullptr);
  // The notes parts relate rId1 and rId2 to pictures of their own.
  EXPECT_EQ(NpPictureSizes(doc->GetFootnotes()->GetLogParas()), (std::multiset<std::string>{"40x20", "42x22"}));
  EXPECT_EQ(NpPictureSizes(doc->GetEndnotes()->GetLogParas()), (std::multiset<std::string>{"44x24", "46x26"}));
}

TEST(NotePicturesOracle, EveryPictureIsDrawnWhereLibreOfficeDrawsIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfimages", "poppler-utils"));
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({qeltest::DataPath(kNpFixture)}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::string ours = NpOurPdf();
  // Every picture, once: LibreOffice puts the endnotes on a page of their
  // own, we after the body text.
  std::multiset<std::string> theirs, our;
  for (const auto& [page, sizes] : NpImageSizes(lo[0].Output)) theirs.insert(sizes.begin(), sizes.end());
  for (const auto& [page, sizes] : NpImageSizes(ours)) our.insert(sizes.begin(), sizes.end());
  EXPECT_EQ(our.size(), 8u);
  EXPECT_EQ(our, theirs);
  // Page 1's pictures (header, footer, footnotes) stand where LibreOffice
  // puts them; the header's inline picture follows a word whose width
  // differs with the fonts.
  const auto theirBoxes = NpColourBoxes(lo[0].Output, "np-lo");
  const auto ourBoxes = NpColourBoxes(ours, "np-ours");
  for (const char* colour : {"red", "green", "magenta", "cyan", "orange"}) {
    SCOPED_TRACE(colour);
    ASSERT_TRUE(theirBoxes.count(colour)) << "LibreOffice shows no such picture on page 1";
    ASSERT_TRUE(ourBoxes.count(colour)) << "not drawn on page 1";
    const TNpBox& t = theirBoxes.at(colour);
    const TNpBox& o = ourBoxes.at(colour);
    EXPECT_NEAR(o.Y1, t.Y1, 6);
    EXPECT_NEAR(o.X1, t.X1, std::string(colour) == "magenta" ? 15 : 6);
    EXPECT_NEAR(o.X2 - o.X1, t.X2 - t.X1, 2);
  }
}
