// Reading HTML: loading a generated page of about 100 and 300 printed pages
// into a document, against pandoc reading the same page and writing its
// plain text (`pandoc -f html -t plain`) in the same run.
//
//   bench_html_read [--pandoc=PROGRAM] [--input=FILE ...] [--malloc-default]
//                   [google-benchmark flags]
//
// HtmlRead/N     our load of the N-page page from memory into an empty
//                document; counters: pages, ms/page, peakKiB/page (highest
//                heap in use during one load).
// pandoc/N       pandoc's conversion of the same page to a file, as manual
//                (wall) time of the whole program run.
// --input=FILE   also measures FILE (any page on disk, read by this
//                program only when named) the same way, in the summary.
// After the runs a summary gives per page the best of three of each side,
// pandoc's time over ours (the aim: at least 10), and the time and peak
// memory of 300 pages over those of 100 (the aim: at most 3.3 each); the
// exit status is 1 when an aim is missed or pandoc fails.
//
// The pages are made by the benchmark in a fresh folder below /tmp, removed
// at the end: a style sheet of class, descendant and pseudo-class rules; per
// printed page six paragraphs of about 80 words with bold, italic, class
// and link runs, a heading every ten paragraphs, a short nested list and a
// three-by-three table.
//
// The in-process runs keep freed memory in the heap (mallopt: no trimming, no
// separate mappings below 32 MiB; `--malloc-default` turns that off), as the
// RTF and WordprocessingML benchmarks do: otherwise every run of the larger
// document faults its buffers in afresh, and on a virtual machine those page
// faults alone make 300 pages look more than linear.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/windows/QELPlatform_Linux.h"

extern char** environ;

#include "BenchCountingHeap.h"

namespace {

constexpr int32_t kParasPerPage = 6;
const int32_t kSizes[] = {100, 300};
std::string gPandoc = "pandoc";
std::string gDir;
struct TBrPage {
  std::string Name;
  std::string Path;
  std::string Bytes;
  int32_t Pages = 0;  // 0: a page named on the command line
};
std::vector<TBrPage> gPages;

// ---- Generated pages -------------------------------------------------------------

std::string BrWords(uint32_t& ASeed, uint32_t AMin, uint32_t ASpread)
{
  static const char* const kWords[] = {"html",  "page",  "the",   "of",    "reads", "every", "word",    "class",
                                       "style", "table", "cell",  "a",     "text",  "and",   "is",      "in",
                                       "run",   "font",  "color", "block", "list",  "item",  "heading", "rule"};
  auto next = [&]() { return ASeed = ASeed * 1664525u + 1013904223u; };
  const uint32_t n = AMin + (next() >> 8) % ASpread;
  std::string text;
  for (uint32_t i = 0; i < n; ++i) {
    if (i) text += ' ';
    text += kWords[(next() >> 8) % (sizeof kWords / sizeof *kWords)];
  }
  return text;
}

std::string BrPage(int32_t APages)
{
  uint32_t seed = 4711;
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Generated</title><style>\n"
      "body { font-family: 'Times New Roman', serif; font-size: 11pt }\n"
      "h1 { font-size: 16pt; color: #203040 }\n"
      "p.note { margin-left: 24px; font-style: italic }\n"
      ".mark { background-color: #ffff00 }\n"
      "td p { margin: 0 }\n"
      "tr:first-child td { font-weight: bold }\n"
      "ul li ul li { color: #505050 }\n"
      "</style></head>\n<body>\n";
  for (int32_t p = 0; p < APages; ++p) {
    for (int32_t i = 0; i < kParasPerPage; ++i) {
      const int32_t index = p * kParasPerPage + i;
      if (index % 10 == 0) {
        page += "<h1>" + BrWords(seed, 3, 4) + "</h1>\n";
        continue;
      }
      page += std::string(index % 7 == 3 ? "<p class=\"note\">" : "<p>") + BrWords(seed, 30, 20) + " <b>" +
              BrWords(seed, 2, 3) + "</b> " + BrWords(seed, 15, 10) + " <span class=\"mark\">" +
              BrWords(seed, 2, 3) + "</span> <a href=\"https://example.com/p" + std::to_string(index) + "\">" +
              BrWords(seed, 1, 3) + "</a> " + BrWords(seed, 15, 10) + " <i>" + BrWords(seed, 2, 3) +
              "</i> &amp; &#233;t&eacute;.</p>\n";
    }
    page += "<ul><li>" + BrWords(seed, 2, 4) + "<ul><li>" + BrWords(seed, 2, 4) + "</li></ul></li><li>" +
            BrWords(seed, 2, 4) + "</li></ul>\n<table border=\"1\">";
    for (int r = 0; r < 3; ++r) {
      page += "<tr>";
      for (int c = 0; c < 3; ++c) page += "<td width=\"200\"><p>" + BrWords(seed, 1, 4) + "</p></td>";
      page += "</tr>";
    }
    page += "</table>\n";
  }
  return page + "</body></html>\n";
}

// Runs AArgv without a shell; answers its exit status (-1 when it did not
// start or did not end by itself) and its wall time.
int BrSpawn(const std::vector<std::string>& AArgv, double& ASeconds)
{
  std::vector<char*> argv;
  for (const std::string& a : AArgv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  ASeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the generated pages in a fresh folder; reads the named ones.
bool BrMakePages(const std::vector<std::string>& AInputs)
{
  char dirTemplate[] = "/tmp/bench_html_read.XXXXXX";
  if (!mkdtemp(dirTemplate)) return false;
  gDir = dirTemplate;
  for (int32_t pages : kSizes) {
    TBrPage p{"generated " + std::to_string(pages), gDir + "/pages" + std::to_string(pages) + ".html",
              BrPage(pages), pages};
    std::ofstream out(p.Path, std::ios::binary);
    out << p.Bytes;
    if (!out) return false;
    gPages.push_back(std::move(p));
  }
  for (const std::string& file : AInputs) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bench_html_read: can not read %s\n", file.c_str());
      return false;
    }
    gPages.push_back({file, file, std::string(std::istreambuf_iterator<char>(in), {}), 0});
  }
  return true;
}

// ---- The two sides -----------------------------------------------------------------

struct TBrFigures {
  double Seconds = 1e300;
  int64_t Peak = 0;
  int32_t Paras = 0;
};

// One load of APage, timed and counted.
TBrFigures BrRead(const TBrPage& APage)
{
  TBrFigures f;
  gInUse = gPeak = 0;
  gCounting = true;
  const auto t0 = std::chrono::steady_clock::now();
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(APage.Bytes.data(), int64_t(APage.Bytes.size()));
    TQELReadHTML(&doc).LoadFromStream(in, false);
    f.Paras = doc.GetLogParas()->Count();
  }
  f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  gCounting = false;
  f.Peak = gPeak;
  return f;
}

double BrPandoc(const TBrPage& APage)
{
  double seconds = 0;
  const int rc =
      BrSpawn({gPandoc, "-f", "html", "-t", "plain", "-o", gDir + "/pandoc-out.txt", APage.Path}, seconds);
  return rc == 0 ? seconds : -1;
}

void BM_HtmlRead(benchmark::State& AState, size_t AIndex)
{
  const TBrPage& page = gPages[AIndex];
  TBrFigures best;
  for (auto _ : AState) {
    const TBrFigures run = BrRead(page);
    if (run.Seconds < best.Seconds) best.Seconds = run.Seconds;
    best.Peak = std::max(best.Peak, run.Peak);
  }
  AState.counters["pages"] = page.Pages;
  AState.counters["ms/page"] = best.Seconds * 1000.0 / page.Pages;
  AState.counters["peakKiB/page"] = double(best.Peak) / 1024.0 / page.Pages;
}

void BM_Pandoc(benchmark::State& AState, size_t AIndex)
{
  const TBrPage& page = gPages[AIndex];
  for (auto _ : AState) {
    const double seconds = BrPandoc(page);
    if (seconds < 0) {
      AState.SkipWithError("pandoc failed");
      break;
    }
    AState.SetIterationTime(seconds);
  }
  AState.counters["pages"] = page.Pages;
}

// Best of three per side and page; answers whether every aim holds.
bool BrSummary()
{
  struct TRow {
    const TBrPage* Page;
    double Ours, Pandoc;
    int64_t Peak;
    int32_t Paras;
  };
  std::vector<TRow> rows;
  bool ok = true;
  for (const TBrPage& page : gPages) {
    TRow r{&page, 1e300, 1e300, 0, 0};
    for (int run = 0; run < 3; ++run) {
      const TBrFigures f = BrRead(page);
      r.Ours = std::min(r.Ours, f.Seconds);
      r.Peak = std::max(r.Peak, f.Peak);
      r.Paras = f.Paras;
      const double p = BrPandoc(page);
      if (p < 0) ok = false;
      else r.Pandoc = std::min(r.Pandoc, p);
    }
    rows.push_back(r);
  }
  std::printf("\nReading HTML (best of 3 each):\n%-24s %9s %10s %11s %9s %10s %8s\n", "page", "KiB", "ours ms",
              "pandoc ms", "pandoc/us", "peak MiB", "paras");
  for (const TRow& r : rows) {
    const double ratio = r.Pandoc / r.Ours;
    ok = ok && ratio >= 10;
    std::string name = r.Page->Name;
    if (name.size() > 24) name = "..." + name.substr(name.size() - 21);
    std::printf("%-24s %9.1f %10.1f %11.1f %9.1f %10.2f %8d\n", name.c_str(), double(r.Page->Bytes.size()) / 1024.0,
                r.Ours * 1000, r.Pandoc * 1000, ratio, double(r.Peak) / 1048576.0, r.Paras);
  }
  const TRow& hundred = rows[0];
  const TRow& three = rows[1];
  const double time = three.Ours / hundred.Ours, peak = double(three.Peak) / double(std::max<int64_t>(1, hundred.Peak));
  std::printf("300 over 100 pages: time %.2f, peak memory %.2f (aim: at most 3.3 each)\n", time, peak);
  ok = ok && time <= 3.3 && peak <= 3.3;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const bool pandoc = std::strncmp(argv[i], "--pandoc=", 9) == 0;
    const bool input = std::strncmp(argv[i], "--input=", 8) == 0;
    if (!pandoc && !input) continue;
    if (pandoc) gPandoc = argv[i] + 9;
    else inputs.push_back(argv[i] + 8);
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    --i;
  }
  qelbench::SteadyHeapUnlessAsked(argc, argv);
  QELInstallLinuxBackend();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!BrMakePages(inputs)) {
    std::fprintf(stderr, "bench_html_read: could not make the pages in %s\n", gDir.c_str());
    return 1;
  }
  for (size_t i = 0; i < gPages.size(); ++i) {
    if (gPages[i].Pages == 0) continue;
    const std::string pages = std::to_string(gPages[i].Pages);
    benchmark::RegisterBenchmark(("HtmlRead/" + pages).c_str(), BM_HtmlRead, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pandoc/" + pages).c_str(), BM_Pandoc, i)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool ok = BrSummary();
  QELRemoveLinuxBackend();
  std::error_code ignored;
  std::filesystem::remove_all(gDir, ignored);
  return ok ? 0 : 1;
}
