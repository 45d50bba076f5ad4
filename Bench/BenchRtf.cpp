// RTF reading: LibreOffice-made RTF of generated 10-, 100- and 300-page
// documents and a real-world file (Tests/data/corpus/rtf/
// striprtf-issue_29_good.rtf) read by us, against `pandoc -f rtf -t plain`
// and LibreOffice's conversion to text of the same files in the same run;
// and our writing of the generated documents.
//
//   bench_rtf [--soffice=PROGRAM] [--pandoc=PROGRAM] [google-benchmark flags]
//   bench_rtf --write RUNS OUTDIR FILE...
//
// ReadRtf/N   our read of the N-page file into a fresh document, in this
//             process; counters: ms/page (best run), KiB of RTF.
// WriteRtf/N  our writing of the N-page document (read once before) into
//             memory; counters: ms/page (best run, processor time), KiB
//             written.
// After the runs a summary runs each side as a program of its own on each
// file twice, keeping the best time and the highest peak resident memory:
// ours is this program run again as `bench_rtf --read FILE`, LibreOffice runs
// on a profile of its own in the scratch folder; its start-up (a conversion
// of a one-line file, best of samples taken between the conversions) is
// timed apart and taken off its best times. Printed with
// the aims: pandoc's time over ours at least 10, LibreOffice's at least 5;
// 300 pages at most 3.3 times the time and peak memory of 100, for reading,
// and the time for writing (both documents in memory, their writes taken in
// turn, processor time: see BrInterleavedWrites). The exit status is 1 when an aim is missed or a
// conversion fails.
//
// `--write` reads each FILE once, then writes each in turn into memory, RUNS
// rounds, and prints each one's best processor time and size; the output is
// left in OUTDIR under the input's name ("-": nowhere). A steady loop for a
// profiler or an instruction counter, and the bytes to compare before and
// after a change.
//
// The in-process runs keep freed memory in the heap (mallopt: no trimming, no
// separate mappings below 32 MiB; `--malloc-default` turns that off), as the
// WordprocessingML benchmark does: otherwise every run of the larger document
// faults its output buffer in afresh, and on a virtual machine those page
// faults alone make writing 300 pages look more than linear.
//
// The files are made at the start in a fresh folder below /tmp, removed at
// the end: Tools/gen_bench_docx.py writes the DOCX files and LibreOffice
// saves them as RTF.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "BenchSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

namespace {

const int32_t kBrSizes[] = {10, 100, 300};
std::string gBrSoffice = "soffice";
std::string gBrPandoc = "pandoc";
std::string gBrDir;
std::map<int32_t, std::string> gBrFiles;  // pages -> RTF file

const char* const kBrNamed = "striprtf-issue_29_good.rtf";

std::string BrNamedFile() { return std::string(QEL_SOURCE_DIR) + "/Tests/data/corpus/rtf/" + kBrNamed; }

void BrRead(const std::string& AFile)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadRTF(&doc).LoadFromFile(U16(AFile));
}

qelbench::TRunCost BrSoffice(const std::string& AFormat, const std::string& AFile)
{
  return qelbench::RunMeasured({gBrSoffice, "-env:UserInstallation=file://" + gBrDir + "/lo-profile", "--headless",
                                "--convert-to", AFormat, "--outdir", gBrDir + "/lo", AFile},
                               gBrDir + "/cost");
}

bool BrMakeFiles()
{
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  for (int32_t pages : kBrSizes) {
    const std::string stem = gBrDir + "/pages" + std::to_string(pages);
    if (qelbench::RunMeasured({"python3", maker, stem + ".docx", std::to_string(pages)}, gBrDir + "/cost").Status !=
        0)
      return false;
    if (BrSoffice("rtf", stem + ".docx").Status != 0) return false;
    std::error_code ignored;
    std::filesystem::rename(gBrDir + "/lo/pages" + std::to_string(pages) + ".rtf", stem + ".rtf", ignored);
    if (ignored) return false;
    gBrFiles[pages] = stem + ".rtf";
  }
  return true;
}

// Processor time of this thread, in seconds: steadier than wall time on a
// shared machine.
double BrCpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Our writes of the documents AFiles (each read once first), into memory:
// ARuns rounds, each writing every document once, so that a change in the
// machine's load, and what the other documents' writes leave in the caches,
// reach all of them alike; a single document written again and again would
// find its whole model still in the caches, the larger one would not.
struct TBrWritten {
  std::string File;
  double Best = 1e300;  // processor seconds of the fastest write
  std::string Bytes;    // the last write's output
};
std::vector<TBrWritten> BrInterleavedWrites(const std::vector<std::string>& AFiles, int ARuns)
{
  struct TDoc {
    std::unique_ptr<TQELErrorManager> Errors;
    std::unique_ptr<TQELLogDocEditor> Doc;
  };
  std::vector<TDoc> docs;
  std::vector<TBrWritten> written;
  for (const std::string& file : AFiles) {
    TDoc d;
    d.Errors = std::make_unique<TQELErrorManager>();
    d.Doc = std::make_unique<TQELLogDocEditor>(aldtMain, d.Errors.get(), nullptr);
    TQELReadRTF(d.Doc.get()).LoadFromFile(U16(file));
    docs.push_back(std::move(d));
    written.emplace_back();
    written.back().File = file;
  }
  for (int r = 0; r < ARuns; ++r)
    for (size_t i = 0; i < docs.size(); ++i) {
      TMemoryStream stream;
      const double t0 = BrCpuSeconds();
      TQELWriteRTF(docs[i].Doc.get()).SaveToStream(stream, nullptr);
      written[i].Best = std::min(written[i].Best, BrCpuSeconds() - t0);
      if (r == ARuns - 1) written[i].Bytes = stream.AsString();
    }
  return written;
}

int BrWriteMain(int argc, char** argv)
{
  const int runs = std::max(1, std::atoi(argv[2]));
  const std::string outDir = argv[3];
  return qelbench::RunAsProgram("bench_rtf", [&] {
    for (const TBrWritten& w : BrInterleavedWrites(std::vector<std::string>(argv + 4, argv + argc), runs)) {
      std::printf("%s: best %.3f ms processor time of %d writes, %zu bytes\n", w.File.c_str(), w.Best * 1000, runs,
                  w.Bytes.size());
      if (outDir != "-")
        std::ofstream(outDir + "/" + std::filesystem::path(w.File).filename().string(), std::ios::binary) << w.Bytes;
    }
  });
}

void BM_ReadRtf(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  double best = 1e300;
  for (auto _ : AState) {
    const auto t0 = std::chrono::steady_clock::now();
    BrRead(gBrFiles[pages]);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::error_code ignored;
  AState.counters["ms/page"] = best * 1000.0 / pages;
  AState.counters["rtfKiB"] = double(std::filesystem::file_size(gBrFiles[pages], ignored)) / 1024.0;
}

void BM_WriteRtf(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadRTF(&doc).LoadFromFile(U16(gBrFiles[pages]));
  double best = 1e300;
  int64_t bytes = 0;
  for (auto _ : AState) {
    TMemoryStream out;
    const double t0 = BrCpuSeconds();
    TQELWriteRTF(&doc).SaveToStream(out, nullptr);
    best = std::min(best, BrCpuSeconds() - t0);
    bytes = out.GetSize();
  }
  AState.counters["ms/page"] = best * 1000.0 / pages;
  AState.counters["outKiB"] = double(bytes) / 1024.0;
}

bool BrSummary()
{
  struct TRow {
    int32_t Pages;  // 0: the real-world file
    double Ours = 1e300, Pandoc = 1e300, Lo = 1e300;
    int64_t OursPeak = 0;
  };
  const std::string one = gBrDir + "/one.txt";
  std::ofstream(one) << "start-up\n";
  double startUp = 1e300;
  // One start-up sample per file and run, interleaved with the conversions,
  // so that its best is taken under the same load.
  auto sampleStartUp = [&]() {
    const qelbench::TRunCost c = BrSoffice("txt", one);
    if (c.Status == 0) startUp = std::min(startUp, c.Seconds);
    return c.Status == 0;
  };
  if (!sampleStartUp()) {
    std::fprintf(stderr, "bench_rtf: %s failed (Debian package libreoffice-writer)\n", gBrSoffice.c_str());
    return false;
  }
  bool ok = true;
  std::vector<TRow> rows;
  std::vector<int32_t> sizes(std::begin(kBrSizes), std::end(kBrSizes));
  sizes.push_back(0);
  for (int32_t pages : sizes) {
    TRow r{pages};
    const std::string file = pages ? gBrFiles[pages] : BrNamedFile();
    for (int run = 0; run < 2; ++run) {
      const qelbench::TRunCost ours = qelbench::RunMeasured({"/proc/self/exe", "--read", file}, gBrDir + "/cost");
      const qelbench::TRunCost pandoc =
          qelbench::RunMeasured({gBrPandoc, "-f", "rtf", "-t", "plain", file}, gBrDir + "/cost");
      const qelbench::TRunCost lo = BrSoffice("txt:Text (encoded):UTF8", file);
      if (!sampleStartUp() || ours.Status != 0 || pandoc.Status != 0 || lo.Status != 0) {
        std::fprintf(stderr, "bench_rtf: %d pages failed (ours %d, pandoc %d, soffice %d)\n", pages, ours.Status,
                     pandoc.Status, lo.Status);
        ok = false;
        continue;
      }
      r.Ours = std::min(r.Ours, ours.Seconds);
      r.Pandoc = std::min(r.Pandoc, pandoc.Seconds);
      r.Lo = std::min(r.Lo, lo.Seconds);
      r.OursPeak = std::max(r.OursPeak, ours.PeakBytes);
    }
    rows.push_back(r);
  }
  if (!ok) return false;
  std::printf("\nRTF read, separate programs (best of 2; LibreOffice less its start-up of %.0f ms):\n", startUp * 1000);
  std::printf("%6s %9s %10s %9s %9s %9s %9s\n", "pages", "ours ms", "pandoc ms", "lo ms", "pandoc/us", "lo/us",
              "ours MiB");
  for (TRow& r : rows) {
    // A conversion no longer than the best start-up is lost in its noise:
    // shown as 0 and not judged.
    r.Lo = std::max(0.0, r.Lo - startUp);
    const double pandocRatio = r.Pandoc / r.Ours, loRatio = r.Lo / r.Ours;
    ok = ok && pandocRatio >= 10 && (r.Lo == 0 || loRatio >= 5);
    const std::string label = r.Pages ? std::to_string(r.Pages) : std::string(kBrNamed);
    std::printf("%6s %9.1f %10.1f %9.1f %9.1f %9.1f %9.1f\n", label.c_str(), r.Ours * 1000, r.Pandoc * 1000,
                r.Lo * 1000, pandocRatio, loRatio, double(r.OursPeak) / 1048576.0);
  }
  const double time = rows[2].Ours / rows[1].Ours;
  const double peak = double(rows[2].OursPeak) / double(std::max<int64_t>(1, rows[1].OursPeak));
  std::printf("aims: pandoc/us at least 10, lo/us at least 5\n");
  std::printf("300 over 100 pages: time %.2f, peak memory %.2f (aim: at most 3.3 each)\n", time, peak);
  ok = ok && time <= 3.3 && peak <= 3.3;
  const std::vector<TBrWritten> w = BrInterleavedWrites({gBrFiles[100], gBrFiles[300]}, 10);
  const double write100 = w[0].Best, write300 = w[1].Best;
  std::printf("writing (in memory, best of 10 interleaved, processor time): 100 pages %.1f ms (%.0f KiB), "
              "300 pages %.1f ms (%.0f KiB); 300 over 100 %.2f (aim: at most 3.3)\n",
              write100 * 1000, double(w[0].Bytes.size()) / 1024, write300 * 1000, double(w[1].Bytes.size()) / 1024,
              write300 / write100);
  ok = ok && write300 / write100 <= 3.3;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0)
    return qelbench::RunAsProgram("bench_rtf", [&] { BrRead(argv[2]); });
  if (argc >= 5 && std::strcmp(argv[1], "--write") == 0) {
    qelbench::SteadyHeapUnlessAsked(argc, argv);
    return BrWriteMain(argc, argv);
  }
  qelbench::TakeOptions(argc, argv, {{"--soffice=", &gBrSoffice}, {"--pandoc=", &gBrPandoc}});
  qelbench::SteadyHeapUnlessAsked(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qelbench::TScratchDir dir("bench_rtf");
  gBrDir = dir.Path();
  if (!dir.Ok() || !BrMakeFiles()) {
    std::fprintf(stderr, "bench_rtf: could not make the RTF files (needs python3 and soffice) in %s\n",
                 gBrDir.c_str());
    return 1;
  }
  QELInstallLinuxBackend();
  for (int32_t pages : kBrSizes)
    benchmark::RegisterBenchmark("ReadRtf", BM_ReadRtf)->Arg(pages)->Unit(benchmark::kMillisecond);
  for (int32_t pages : kBrSizes)
    benchmark::RegisterBenchmark("WriteRtf", BM_WriteRtf)->Arg(pages)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool ok = BrSummary();
  QELRemoveLinuxBackend();
  return ok ? 0 : 1;
}
