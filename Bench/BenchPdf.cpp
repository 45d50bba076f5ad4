// DOCX to PDF: reading a generated DOCX of about 10, 100 and 300 pages and
// exporting it as PDF, against LibreOffice converting the same file
// (`soffice --headless --convert-to pdf`) in the same run.
//
//   bench_pdf [--soffice=PROGRAM] [--runs=N] [google-benchmark flags]
//
// DocxToPdf/N   our read plus export of the N-page file in this process, the
//               PDF in a memory stream; counters: pages (as laid out),
//               ms/page (best run), KiB of PDF.
// After the runs a summary converts each file N times (default 2) on both
// sides as separate programs, file to file, and keeps the best time and the
// highest peak resident memory of each: ours is this program run again as
// `bench_pdf --export IN OUT`, LibreOffice runs on a profile of its own in
// the scratch folder (its first start, which makes the profile, is timed
// apart and not counted). Printed with the aims: at 100 pages LibreOffice's
// time over ours at least 20 and its peak memory over ours at least 5; our
// time per laid-out page at 300 pages at most 1.3 times that at 10. The exit
// status is 1 when an aim is missed or a conversion fails.
//
// The files are made by Tools/gen_bench_docx.py (python3) in a fresh folder
// below /tmp, removed at the end: justified paragraphs with bold, italic and
// coloured runs, headings, bulleted and numbered list items, a bordered table
// and a picture per page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

namespace {

const int32_t kBpSizes[] = {10, 100, 300};
std::string gBpSoffice = "soffice";
int gBpRuns = 2;
std::string gBpDir;
std::map<int32_t, std::string> gBpFiles;  // pages asked for -> DOCX file

struct TBpExport {
  int32_t Pages = 0;  // as laid out
  int64_t Bytes = 0;  // of the PDF
};

// Reads ADocx and exports it: into AOut, or into memory when AOut is empty.
TBpExport BpExport(const std::string& ADocx, const std::string& AOut)
{
  TBpExport result;
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOCX(&doc).LoadFromFile(U16(ADocx));
  TQELWritePDF writer;
  writer.SetDocument(&doc);
  if (AOut.empty()) {
    TMemoryStream pdf;
    writer.SaveToStream(pdf);
    result.Bytes = pdf.GetSize();
  } else {
    writer.SaveToFile(U16(AOut));
    std::error_code ignored;
    result.Bytes = int64_t(std::filesystem::file_size(AOut, ignored));
  }
  result.Pages = doc.GetPages() ? doc.GetPages()->Count() : 0;
  return result;
}

bool BpMakeFiles()
{
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  for (int32_t pages : kBpSizes) {
    const std::string file = gBpDir + "/pages" + std::to_string(pages) + ".docx";
    if (qelbench::RunMeasured({"python3", maker, file, std::to_string(pages)}, gBpDir + "/cost").Status != 0)
      return false;
    gBpFiles[pages] = file;
  }
  return true;
}

qelbench::TRunCost BpOurs(int32_t APages)
{
  return qelbench::RunMeasured(
      {"/proc/self/exe", "--export", gBpFiles[APages], gBpDir + "/ours" + std::to_string(APages) + ".pdf"},
      gBpDir + "/cost");
}

qelbench::TRunCost BpSoffice(int32_t APages)
{
  return qelbench::RunMeasured({gBpSoffice, "-env:UserInstallation=file://" + gBpDir + "/lo-profile", "--headless",
                                "--convert-to", "pdf", "--outdir", gBpDir + "/lo", gBpFiles[APages]},
                               gBpDir + "/cost");
}

void BM_DocxToPdf(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  TBpExport last;
  double best = 1e300;
  for (auto _ : AState) {
    const auto t0 = std::chrono::steady_clock::now();
    last = BpExport(gBpFiles[pages], "");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  AState.counters["pages"] = last.Pages;
  AState.counters["ms/page"] = best * 1000.0 / std::max(1, last.Pages);
  AState.counters["pdfKiB"] = double(last.Bytes) / 1024.0;
}

// Both sides as programs, best time and highest peak of gBpRuns each;
// answers whether every aim holds.
bool BpSummary()
{
  struct TRow {
    int32_t Pages, LaidOut = 0;
    double Ours = 1e300, Lo = 1e300;
    int64_t OursPeak = 0, LoPeak = 0;
  };
  bool ok = true;
  const qelbench::TRunCost first = BpSoffice(kBpSizes[0]);
  if (first.Status != 0) {
    std::fprintf(stderr, "bench_pdf: %s failed (Debian package libreoffice-writer)\n", gBpSoffice.c_str());
    return false;
  }
  std::vector<TRow> rows;
  for (int32_t pages : kBpSizes) {
    TRow r{pages};
    r.LaidOut = BpExport(gBpFiles[pages], "").Pages;
    for (int run = 0; run < gBpRuns; ++run) {
      const qelbench::TRunCost ours = BpOurs(pages), lo = BpSoffice(pages);
      if (ours.Status != 0 || lo.Status != 0) {
        std::fprintf(stderr, "bench_pdf: conversion of %d pages failed (ours %d, soffice %d)\n", pages, ours.Status,
                     lo.Status);
        ok = false;
        continue;
      }
      r.Ours = std::min(r.Ours, ours.Seconds);
      r.Lo = std::min(r.Lo, lo.Seconds);
      r.OursPeak = std::max(r.OursPeak, ours.PeakBytes);
      r.LoPeak = std::max(r.LoPeak, lo.PeakBytes);
    }
    rows.push_back(r);
  }
  if (!ok) return false;
  std::printf("\nDOCX to PDF, separate programs (best time of %d, highest peak resident memory);\n"
              "LibreOffice's first start (making its profile) took %.0f ms and is not counted:\n",
              gBpRuns, first.Seconds * 1000);
  std::printf("%6s %8s %9s %9s %8s %9s %9s %8s\n", "pages", "laid out", "ours ms", "lo ms", "lo/us", "ours MiB",
              "lo MiB", "lo/us");
  for (const TRow& r : rows)
    std::printf("%6d %8d %9.1f %9.1f %8.1f %9.1f %9.1f %8.1f\n", r.Pages, r.LaidOut, r.Ours * 1000, r.Lo * 1000,
                r.Lo / r.Ours, double(r.OursPeak) / 1048576.0, double(r.LoPeak) / 1048576.0,
                double(r.LoPeak) / double(std::max<int64_t>(1, r.OursPeak)));
  const TRow& hundred = rows[1];
  const double timeRatio = hundred.Lo / hundred.Ours;
  const double peakRatio = double(hundred.LoPeak) / double(std::max<int64_t>(1, hundred.OursPeak));
  const double perPage =
      (rows[2].Ours / std::max(1, rows[2].LaidOut)) / (rows[0].Ours / std::max(1, rows[0].LaidOut));
  std::printf("100 pages: LibreOffice's time over ours %.1f (aim: at least 20), peak memory %.1f (aim: at least 5)\n",
              timeRatio, peakRatio);
  std::printf("time per page, 300 over 10 pages: %.2f (aim: at most 1.3)\n", perPage);
  ok = timeRatio >= 20 && peakRatio >= 5 && perPage <= 1.3;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--export") == 0)
    return qelbench::RunAsProgram("bench_pdf", [&] { BpExport(argv[2], argv[3]); });
  std::string runs = "2";
  qelbench::TakeOptions(argc, argv, {{"--soffice=", &gBpSoffice}, {"--runs=", &runs}});
  gBpRuns = std::max(1, std::atoi(runs.c_str()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qelbench::TScratchDir dir("bench_pdf");
  gBpDir = dir.Path();
  if (!dir.Ok() || !BpMakeFiles()) {
    std::fprintf(stderr, "bench_pdf: could not make the DOCX files (needs python3) in %s\n", gBpDir.c_str());
    return 1;
  }
  QELInstallLinuxBackend();
  for (int32_t pages : kBpSizes)
    benchmark::RegisterBenchmark("DocxToPdf", BM_DocxToPdf)->Arg(pages)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool ok = BpSummary();
  QELRemoveLinuxBackend();
  return ok ? 0 : 1;
}
