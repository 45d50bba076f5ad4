// Page pictures keep every pixel: each page of a real document (text,
// tables, colour, a picture), painted as the PNG output paints it and
// written by the page device's PNG writer, decodes through ImageMagick to
// the pixels the page was painted with, in grey where the page is grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "TestSupport.h"

namespace {

TEST(PagePictures, PagesOfACorpusDocumentKeepEveryPixel)
{
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
  const auto loaded = qelpages::LoadDocx(qeltest::DataPath("corpus/docx/oxpt-HC031-Complicated-Document.docx"));
  ASSERT_TRUE(loaded && loaded->Doc);
  std::vector<std::string> files;
  const std::string dir = qeltest::TempDir();
  const std::vector<qelpages::TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 96, [&](TQELLinuxDC& APage) {
    std::string bytes;
    EXPECT_TRUE(APage.GetPNGBytes(bytes));
    files.push_back(dir + "/page-" + std::to_string(files.size() + 1) + ".png");
    qeltest::WriteFile(files.back(), bytes);
  });
  ASSERT_GE(pages.size(), 5u);
  ASSERT_EQ(files.size(), pages.size());
  int colourPages = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const qelpages::TPagePixels& p = pages[i];
    std::string painted;
    painted.reserve(p.Pixels.size() * 3);
    bool colour = false;
    for (const uint32_t v : p.Pixels) {
      painted += {char(v >> 16), char(v >> 8), char(v)};
      colour = colour || ((v >> 16) & 0xFF) != (v & 0xFF) || ((v >> 8) & 0xFF) != (v & 0xFF);
    }
    colourPages += colour;
    const qeltest::ProgramResult r = qeltest::RunProgram({"convert", files[i], "-depth", "8", "rgb:-"});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.Out.size(), painted.size());
    EXPECT_TRUE(r.Out == painted);
    // The file's colour type: grey for a page of greys, else RGB.
    const std::string png = qeltest::ReadFile(files[i]);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(int(png[25]), colour ? 2 : 0);
  }
  // The document has pages of both kinds.
  EXPECT_GT(colourPages, 0);
  EXPECT_LT(colourPages, int(pages.size()));
}

}  // namespace
