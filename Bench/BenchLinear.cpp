// Cost per page as documents grow: `qelconvert IN.docx OUT.pdf` and
// `qelconvert IN.docx OUT.png` (one PNG a page at 96 dpi) of generated 100-
// and 1,000-page files, each conversion a program of its own.
//
//   bench_linear [--qelconvert=PROGRAM] [--runs=N] [--sizes=A,B,...]
//
// Each file is converted N times (default 3) to each output, the sizes
// interleaved so that a busy machine weighs on all of them alike, keeping
// the best wall time and the highest peak resident memory. The pages are
// counted from the output: `pdfinfo` (poppler-utils) for the PDF, the PNG
// files written for the pictures. A one-page file converted the same way
// gives the program's fixed cost (start, fonts, the output's frame), which
// is taken off before dividing by the pages beyond that one: otherwise it
// would make a page of the smaller file look dearer than it is. Printed per
// size and output: pages, best wall time, net time per page, peak memory;
// then the net time per page at the largest size over that at the smallest.
// Aim: at most 1.2 for both outputs; the exit status is 1 when an aim is
// missed or a conversion fails. qelconvert is by default the one of this
// build tree.
//
// The files are made by Tools/gen_bench_docx.py (python3), the generator of
// bench_pdf (each page: headings, justified paragraphs with bold, italic
// and coloured runs, list items, a bordered table and a picture), with
// 1,000 pages its page repeated ten times as often as with 100, in a fresh
// folder below /tmp, removed at the end.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchSupport.h"

namespace {

struct TBlSide {
  int32_t Pages = 0;       // counted from the output
  double Seconds = 1e300;  // best wall time
  int64_t PeakBytes = 0;   // highest peak resident memory
  bool Ok = true;
};

// The "Pages:" line of `pdfinfo APdf`; 0 when there is none.
int32_t BlPdfPages(const std::string& APdf, const std::string& AScratch)
{
  const std::string info = AScratch + "/pdfinfo.txt";
  if (qelbench::RunMeasured({"pdfinfo", APdf}, AScratch + "/cost", info).Status != 0) return 0;
  std::ifstream in(info);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  return 0;
}

// The PNG files in AFolder, removed as they are counted.
int32_t BlTakePngPages(const std::string& AFolder)
{
  int32_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder, ec))
    if (entry.path().extension() == ".png") ++n;
  std::filesystem::remove_all(AFolder, ec);
  std::filesystem::create_directory(AFolder, ec);
  return n;
}

// "A,B,..." as page counts (at least two, each at least 2: one page is the
// fixed cost's file).
bool BlParseSizes(const std::string& AText, std::vector<int32_t>& ASizes)
{
  std::vector<int32_t> sizes;
  size_t from = 0;
  while (from <= AText.size()) {
    const size_t comma = std::min(AText.find(',', from), AText.size());
    const int32_t n = std::atoi(AText.substr(from, comma - from).c_str());
    if (n < 2) return false;
    sizes.push_back(n);
    from = comma + 1;
  }
  if (sizes.size() < 2) return false;
  ASizes = sizes;
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  std::string qelconvert = qelbench::QelconvertBesideBench(), runsText = "3", sizesText;
  qelbench::TakeOptions(argc, argv,
                        {{"--qelconvert=", &qelconvert}, {"--runs=", &runsText}, {"--sizes=", &sizesText}});
  std::vector<int32_t> sizes = {100, 1000};
  if (argc > 1 || (!sizesText.empty() && !BlParseSizes(sizesText, sizes))) {
    std::fprintf(stderr, "usage: bench_linear [--qelconvert=PROGRAM] [--runs=N] [--sizes=A,B,...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(runsText.c_str()));
  if (access(qelconvert.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_linear: %s is missing: build the qelconvert target first\n", qelconvert.c_str());
    return 1;
  }
  qelbench::TScratchDir dir("bench_linear");
  const std::string base = dir.Path(), cost = base + "/cost", pngDir = base + "/png";
  std::error_code ec;
  if (!dir.Ok() || !std::filesystem::create_directory(pngDir, ec)) return 1;

  // The one-page file first: the fixed cost.
  sizes.insert(sizes.begin(), 1);
  std::vector<std::string> docx;
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  for (int32_t pages : sizes) {
    docx.push_back(base + "/pages" + std::to_string(pages) + ".docx");
    if (qelbench::RunMeasured({"python3", maker, docx.back(), std::to_string(pages)}, cost).Status != 0) {
      std::fprintf(stderr, "bench_linear: could not make the DOCX files (needs python3) in %s\n", base.c_str());
      return 1;
    }
  }

  const char* const names[] = {"DOCX to PDF", "DOCX to PNG"};
  std::vector<TBlSide> sides[2] = {std::vector<TBlSide>(sizes.size()), std::vector<TBlSide>(sizes.size())};
  for (int run = 0; run < runs; ++run)
    for (size_t i = 0; i < sizes.size(); ++i)
      for (int o = 0; o < 2; ++o) {
        TBlSide& side = sides[o][i];
        const std::string out = o == 0 ? base + "/out.pdf" : pngDir + "/page.png";
        std::filesystem::remove(out, ec);
        const qelbench::TRunCost c = qelbench::RunMeasured({qelconvert, docx[i], out}, cost);
        const int32_t pages = o == 0 ? BlPdfPages(out, base) : BlTakePngPages(pngDir);
        if (c.Status != 0 || pages == 0 || (side.Pages != 0 && pages != side.Pages)) {
          side.Ok = false;
          continue;
        }
        side.Pages = pages;
        side.Seconds = std::min(side.Seconds, c.Seconds);
        side.PeakBytes = std::max(side.PeakBytes, c.PeakBytes);
      }

  bool ok = true;
  std::printf("qelconvert, best wall time of %d runs (sizes interleaved), highest peak resident memory;\n"
              "net ms/page: less the one-page file's time, over the pages beyond its pages:\n",
              runs);
  std::printf("%-12s %6s %8s %10s %12s %10s\n", "output", "pages", "laid out", "best ms", "net ms/page", "peak MiB");
  for (int o = 0; o < 2; ++o) {
    const TBlSide& fixed = sides[o].front();
    // Net time per page of ASide; 0 when it cannot be told.
    auto net = [&](const TBlSide& ASide) {
      return ASide.Pages > fixed.Pages ? (ASide.Seconds - fixed.Seconds) / (ASide.Pages - fixed.Pages) : 0.0;
    };
    for (size_t i = 0; i < sizes.size(); ++i) {
      const TBlSide& s = sides[o][i];
      if (!s.Ok || !fixed.Ok) {
        std::printf("%-12s %6d  FAILED (qelconvert's status, no pages or a different count of pages)\n", names[o],
                    sizes[i]);
        ok = false;
        continue;
      }
      std::printf("%-12s %6d %8d %10.1f %12.3f %10.1f\n", names[o], sizes[i], s.Pages, s.Seconds * 1000,
                  net(s) * 1000, double(s.PeakBytes) / 1048576.0);
    }
    const TBlSide& small = sides[o][1];
    const TBlSide& large = sides[o].back();
    if (!fixed.Ok || !small.Ok || !large.Ok) continue;
    const double ratio = net(small) > 0 ? net(large) / net(small) : 1e300;
    std::printf("%s: net time per page, %d over %d pages: %.2f (aim: at most 1.2)\n", names[o], sizes.back(),
                sizes[1], ratio);
    ok = ok && ratio <= 1.2;
  }
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
