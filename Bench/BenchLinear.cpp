// Painting cost per page as documents grow: DOCX to PDF and DOCX to PNG
// pages of generated 100- and 1,000-page files in this process.
//
//   bench_linear [--runs=N] [--sizes=A,B] [google-benchmark flags]
//
// DocxToPdf/N   reading the N-page file and exporting it as PDF into a
//               memory stream; counters: pages (as laid out), ms/page.
// DocxToPng/N   reading it and printing it through the print driver on
//               the back end's printer, one PNG file a page at 96 dpi.
// After the runs a summary takes the best of N (default 3) runs of each
// file and output, the sizes interleaved so that a busy machine weighs on
// both alike, and prints the time per laid-out page at the larger size
// over that at the smaller. Aim: at most 1.2 for both outputs; the exit
// status is 1 when an aim is missed or a conversion fails.
//
// The files are made by Tools/gen_bench_docx.py (python3), the generator of
// bench_pdf (each page: headings, justified paragraphs with bold, italic
// and coloured runs, list items, a bordered table and a picture), with
// 1,000 pages its page repeated ten times as often as with 100.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"

namespace {

std::vector<int32_t> gBlSizes = {100, 1000};
int gBlRuns = 3;
std::string gBlDir;
std::map<int32_t, std::string> gBlFiles;  // pages asked for -> DOCX file

enum class TBlOutput { Pdf, Png };

struct TBlRun {
  int32_t Pages = 0;  // as laid out
  double Seconds = 0;
};

// Reads ADocx and writes it as AOutput; answers the pages laid out and the
// wall time of the whole conversion.
TBlRun BlConvert(const std::string& ADocx, TBlOutput AOutput)
{
  const auto t0 = std::chrono::steady_clock::now();
  TBlRun run;
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOCX(&doc).LoadFromFile(U16(ADocx));
  if (AOutput == TBlOutput::Pdf) {
    TQELWritePDF writer;
    writer.SetDocument(&doc);
    TMemoryStream pdf;
    writer.SaveToStream(pdf);
    run.Pages = doc.GetPages() ? doc.GetPages()->Count() : 0;
  } else {
    // The back end's printer writing one PNG file a page at 96 dpi, fed by
    // the print driver.
    TQELPrinterVcl printer;
    printer.SetOutput(TQELPrinterVcl::TOutput::otPNG);
    printer.SetPixelsPerInch(96);
    printer.SetFileName(U16(gBlDir + "/page.png"));
    TQELPrinter* saved = G_QELPrinter;
    G_QELPrinter = &printer;
    try {
      TQELPrintVcl print;
      print.SetDocument(&doc);
      print.Print();
    } catch (...) {
      G_QELPrinter = saved;
      throw;
    }
    G_QELPrinter = saved;
    run.Pages = doc.GetPages() ? doc.GetPages()->Count() : 0;
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return run;
}

bool BlMakeFiles()
{
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  for (int32_t pages : gBlSizes) {
    const std::string file = gBlDir + "/pages" + std::to_string(pages) + ".docx";
    if (qelbench::RunMeasured({"python3", maker, file, std::to_string(pages)}, gBlDir + "/cost").Status != 0)
      return false;
    gBlFiles[pages] = file;
  }
  return true;
}

void BlBenchmark(benchmark::State& AState, TBlOutput AOutput)
{
  const int32_t pages = int32_t(AState.range(0));
  TBlRun last;
  double best = 1e300;
  for (auto _ : AState) {
    last = BlConvert(gBlFiles[pages], AOutput);
    best = std::min(best, last.Seconds);
  }
  AState.counters["pages"] = last.Pages;
  AState.counters["ms/page"] = best * 1000.0 / std::max(1, last.Pages);
}

void BM_DocxToPdf(benchmark::State& AState) { BlBenchmark(AState, TBlOutput::Pdf); }
void BM_DocxToPng(benchmark::State& AState) { BlBenchmark(AState, TBlOutput::Png); }

// Best of gBlRuns per size and output, sizes interleaved; answers whether
// both outputs stay within 1.2 times the smaller size's time per page.
bool BlSummary()
{
  const char* const names[] = {"DOCX to PDF", "DOCX to PNG"};
  const TBlOutput outputs[] = {TBlOutput::Pdf, TBlOutput::Png};
  bool ok = true;
  std::printf("\nTime per laid-out page, best of %d runs (sizes interleaved):\n", gBlRuns);
  std::printf("%-12s %6s %8s %10s %10s\n", "output", "pages", "laid out", "best ms", "ms/page");
  for (int o = 0; o < 2; ++o) {
    std::vector<TBlRun> best(gBlSizes.size());
    for (TBlRun& b : best) b.Seconds = 1e300;
    for (int run = 0; run < gBlRuns; ++run)
      for (size_t i = 0; i < gBlSizes.size(); ++i) {
        const TBlRun r = BlConvert(gBlFiles[gBlSizes[i]], outputs[o]);
        if (r.Seconds < best[i].Seconds) best[i] = r;
      }
    for (size_t i = 0; i < gBlSizes.size(); ++i)
      std::printf("%-12s %6d %8d %10.1f %10.3f\n", names[o], gBlSizes[i], best[i].Pages, best[i].Seconds * 1000,
                  best[i].Seconds * 1000 / std::max(1, best[i].Pages));
    const double small = best.front().Seconds / std::max(1, best.front().Pages);
    const double large = best.back().Seconds / std::max(1, best.back().Pages);
    const double ratio = large / small;
    std::printf("%s: time per page, %d over %d pages: %.2f (aim: at most 1.2)\n", names[o], gBlSizes.back(),
                gBlSizes.front(), ratio);
    ok = ok && ratio <= 1.2;
  }
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

// "A,B" as page counts (at least two, each at least 1).
bool BlParseSizes(const std::string& AText)
{
  std::vector<int32_t> sizes;
  size_t from = 0;
  while (from <= AText.size()) {
    const size_t comma = std::min(AText.find(',', from), AText.size());
    const int32_t n = std::atoi(AText.substr(from, comma - from).c_str());
    if (n < 1) return false;
    sizes.push_back(n);
    from = comma + 1;
  }
  if (sizes.size() < 2) return false;
  gBlSizes = sizes;
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  std::string runs = "3", sizes;
  qelbench::TakeOptions(argc, argv, {{"--runs=", &runs}, {"--sizes=", &sizes}});
  gBlRuns = std::max(1, std::atoi(runs.c_str()));
  if (!sizes.empty() && !BlParseSizes(sizes)) {
    std::fprintf(stderr, "bench_linear: --sizes=A,B wants page counts\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qelbench::TScratchDir dir("bench_linear");
  gBlDir = dir.Path();
  if (!dir.Ok() || !BlMakeFiles()) {
    std::fprintf(stderr, "bench_linear: could not make the DOCX files (needs python3) in %s\n", gBlDir.c_str());
    return 1;
  }
  QELInstallLinuxBackend();
  bool ok = true;
  try {
    for (int32_t pages : gBlSizes) {
      benchmark::RegisterBenchmark("DocxToPdf", BM_DocxToPdf)->Arg(pages)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("DocxToPng", BM_DocxToPng)->Arg(pages)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ok = BlSummary();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_linear: %s\n", e.what());
    ok = false;
  }
  QELRemoveLinuxBackend();
  return ok ? 0 : 1;
}
