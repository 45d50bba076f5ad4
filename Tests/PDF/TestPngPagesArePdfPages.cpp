// The demo host's PNG pages are its PDF pages: the same number of pages,
// and on each page the lines of text at the same heights, judged by
// poppler (pdfinfo for the count, pdftoppm for the PDF's own pictures) and
// ImageMagick (the ink of every pixel row of both pictures). A document
// without pages still gives one (blank) picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "TestSupport.h"

namespace {

// The demo host of the same build: <build>/Tests/test_pdf beside <build>/Examples.
std::string PngPdfHost()
{
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return std::string();
  std::string host(self, size_t(n));
  host = host.substr(0, host.rfind('/'));
  return host.substr(0, host.rfind('/')) + "/Examples/qelconvert/qelconvert";
}

// The bands of pixel rows that hold ink (mean grey of the row below 250),
// as the first and last row of each band.
std::vector<std::pair<int, int>> InkBands(const std::string& APng)
{
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"convert", APng, "-colorspace", "Gray", "-resize", "1x!", "-depth", "8", "txt:-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::pair<int, int>> bands;
  std::istringstream in(r.Out);
  int last = -2;
  for (std::string line; std::getline(in, line);) {
    // "0,17: (251)  #FBFBFB  gray(251)"
    int x = 0, y = 0, grey = 0;
    if (std::sscanf(line.c_str(), "%d,%d: (%d", &x, &y, &grey) != 3) continue;
    if (grey >= 250) continue;
    if (y == last + 1 && !bands.empty())
      bands.back().second = y;
    else
      bands.emplace_back(y, y);
    last = y;
  }
  return bands;
}

TEST(PngPagesArePdfPages, SameCountAndLinesAtTheSameHeights)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
  const std::string host = PngPdfHost();
  ASSERT_EQ(access(host.c_str(), X_OK), 0) << "build the qelconvert target first: " << host;
  const std::string input = qelpages::Fixture("long-text.docx");
  const std::string dir = qeltest::TempDir();
  ASSERT_TRUE(qeltest::RunProgram({host, input, dir + "/out.pdf"}).Succeeded());
  ASSERT_TRUE(qeltest::RunProgram({host, input, dir + "/out.png", "--dpi", "96"}).Succeeded());
  const int32_t pages = qelpages::PdfPages(dir + "/out.pdf");
  ASSERT_GE(pages, 3);
  std::vector<std::string> pngs;
  for (int i = 1; access((dir + "/out-" + std::to_string(i) + ".png").c_str(), F_OK) == 0; ++i)
    pngs.push_back(dir + "/out-" + std::to_string(i) + ".png");
  ASSERT_EQ(int32_t(pngs.size()), pages);
  ASSERT_TRUE(qeltest::RunProgram({"pdftoppm", "-r", "96", "-png", dir + "/out.pdf", dir + "/ref"}).Succeeded());
  for (int32_t p : {1, pages}) {
    SCOPED_TRACE(p);
    // pdftoppm numbers with as many digits as the last page has.
    const std::string digits = std::to_string(pages);
    std::string num = std::to_string(p);
    num.insert(0, digits.size() - num.size(), '0');
    const auto ours = InkBands(pngs[size_t(p - 1)]);
    const auto theirs = InkBands(dir + "/ref-" + num + ".png");
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_NEAR((ours[i].first + ours[i].second) / 2.0, (theirs[i].first + theirs[i].second) / 2.0, 3.0)
          << "line " << i;
    }
  }
}

TEST(PngPagesArePdfPages, ADocumentWithoutPagesGivesOneBlankPicture)
{
  ASSERT_TRUE(qeltest::RequireProgram("identify", "imagemagick"));
  const std::string host = PngPdfHost();
  ASSERT_EQ(access(host.c_str(), X_OK), 0) << "build the qelconvert target first: " << host;
  const std::string dir = qeltest::TempDir();
  // An empty text file has no paragraph, so no page is laid out.
  qeltest::WriteFile(dir + "/empty.txt", "");
  for (const std::string& input : {dir + "/empty.txt", qelpages::Fixture("empty.docx")}) {
    SCOPED_TRACE(input);
    const std::string out = dir + "/" + (input.back() == 't' ? "t" : "d");
    const qeltest::ProgramResult r = qeltest::RunProgram({host, input, out + ".png"});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_EQ(access((out + "-1.png").c_str(), F_OK), 0) << "no picture written";
    EXPECT_NE(access((out + "-2.png").c_str(), F_OK), 0);
    // One colour: the page is blank (white).
    const qeltest::ProgramResult colours =
        qeltest::RunProgram({"identify", "-format", "%k %w %h", out + "-1.png"});
    ASSERT_TRUE(colours.Succeeded()) << colours.Describe();
    EXPECT_EQ(colours.Out.substr(0, 2), "1 ") << colours.Out;
  }
}

}  // namespace
