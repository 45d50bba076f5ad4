// Pagination of generated documents of about 10, 100 and 300 pages on the
// screen device at 96 pixels per inch, and printing one page to a 96-dpi
// page bitmap. Layout must be linear: time and memory per page at 300 pages
// within 1.3 times those at 10.
//
//   bench_layout [google-benchmark flags]
//
// Paginate/N   a fresh layout of the whole N-page document (rows, pages,
//              footnote and header documents); counters: pages, ms/page,
//              KiB/page (heap the layout keeps), peakKiB/page.
// PrintPage    one page laid out and painted on a page bitmap.
// After the runs a table compares the per-page figures (best of five fresh
// layouts each) of 100 and 300 pages with those of 10 and says whether the
// 1.3 bound holds; the exit status is 1 when it does not.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Platform/Linux/DeviceContext_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELGDI_Win.h"
#include "QEL/windows/QELPlatform_Linux.h"

#include "BenchCountingHeap.h"
#include "BenchInputs.h"

namespace {

struct TBenchDoc {
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};

  explicit TBenchDoc(int32_t AParas)
  {
    Doc.GetMasterCHP()->FSize = 11;
    Doc.GetMasterCHP()->FFontName = u"Times New Roman";
    uint32_t seed = 12345;
    for (int32_t i = 0; i < AParas; ++i) Doc.AppendPara(qelbench::GeneratedParagraph(seed));
  }
};

// The screen device at 96 pixels per inch with a small surface (the layout
// only measures).
std::unique_ptr<TQELGDIWin> MakeDevice()
{
  auto gdi = std::make_unique<TQELGDIWin>();
  gdi->SetSize(64, 64);
  return gdi;
}

struct TLayoutFigures {
  int32_t Pages = 0;
  double Seconds = 0;
  int64_t Kept = 0;  // heap the layout keeps (rows, pages)
  int64_t Peak = 0;  // highest heap in use above the start
};

// A fresh layout of ADoc on AGDI, timed and counted.
TLayoutFigures Layout(TQELLogDocEditor& ADoc, TQELGDIWin& AGDI)
{
  TQELPaintDoc painter(&AGDI);
  painter.FDocument = &ADoc;
  painter.CalcArea();
  TLayoutFigures f;
  gInUse = gPeak = 0;
  gCounting = true;
  const auto t0 = std::chrono::steady_clock::now();
  {
    TQELPaginatorDoc paginator(&ADoc, &AGDI, painter.FArea.get());
    paginator.Paginate(&ADoc, ADoc.GetSEP()->GetClientWidth(), true);
  }
  f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  gCounting = false;
  f.Kept = gInUse;
  f.Peak = gPeak;
  f.Pages = ADoc.GetPages()->Count();
  return f;
}

// Paragraphs for about APages pages, from a 10-page trial.
int32_t ParasFor(int32_t APages)
{
  static double perPage = 0;
  if (perPage == 0) {
    TBenchDoc trial(200);
    auto gdi = MakeDevice();
    perPage = 200.0 / std::max(1, Layout(trial.Doc, *gdi).Pages);
  }
  return std::max(1, int32_t(perPage * APages + 0.5));
}

void BM_Paginate(benchmark::State& AState)
{
  const int32_t wanted = int32_t(AState.range(0));
  TBenchDoc doc(ParasFor(wanted));
  auto gdi = MakeDevice();
  TLayoutFigures f;
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    doc.Doc.GetPages()->Clear();
    AState.ResumeTiming();
    const TLayoutFigures run = Layout(doc.Doc, *gdi);
    // A layout after the first frees the rows of the one before while it
    // counts: the first run's memory figures are the ones that tell.
    if (runs == 0) f = run;
    seconds += run.Seconds;
    ++runs;
  }
  AState.counters["pages"] = f.Pages;
  AState.counters["ms/page"] = seconds / double(runs) * 1000.0 / std::max(1, f.Pages);
  AState.counters["KiB/page"] = double(f.Kept) / 1024.0 / std::max(1, f.Pages);
  AState.counters["peakKiB/page"] = double(f.Peak) / 1024.0 / std::max(1, f.Pages);
}
BENCHMARK(BM_Paginate)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// One page printed to a 96-dpi page bitmap, layout included (what a
// conversion to pictures does for a one-page document).
void BM_PrintPage(benchmark::State& AState)
{
  TBenchDoc doc(ParasFor(1));
  auto gdi = MakeDevice();
  int32_t w = 0, h = 0;
  QELPrintPageSize(&doc.Doc, 96, 96, w, h);
  TQELLinuxDC page(w, h, 96, 96);
  gdi->BeginPrint(&page);
  for (auto _ : AState) {
    page.FillRect(TQELLinuxRect{0, 0, w, h}, 0xFFFFFF);
    benchmark::DoNotOptimize(QELPrintPages(&doc.Doc, gdi.get(), nullptr, 0, 0));
  }
  gdi->EndPrint();
}
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMillisecond);

// Best of five fresh layouts per size; answers whether 100 and 300 pages
// stay within 1.3 times the per-page time and memory of 10 pages.
bool LinearityTable()
{
  const int32_t sizes[] = {10, 100, 300};
  struct TRow {
    int32_t Pages;
    double MsPerPage, KiBPerPage, PeakKiBPerPage;
  };
  std::vector<TRow> rows;
  for (int32_t n : sizes) {
    TBenchDoc doc(ParasFor(n));
    auto gdi = MakeDevice();
    TRow r{0, 1e300, 0, 0};
    for (int run = 0; run < 5; ++run) {
      doc.Doc.GetPages()->Clear();
      const TLayoutFigures f = Layout(doc.Doc, *gdi);
      const double pages = std::max(1, f.Pages);
      r.Pages = f.Pages;
      r.MsPerPage = std::min(r.MsPerPage, f.Seconds * 1000.0 / pages);
      r.KiBPerPage = std::max(r.KiBPerPage, double(f.Kept) / 1024.0 / pages);
      r.PeakKiBPerPage = std::max(r.PeakKiBPerPage, double(f.Peak) / 1024.0 / pages);
    }
    rows.push_back(r);
  }
  bool ok = true;
  std::printf("\nLinearity (best of 5 fresh layouts; ratio against the first row):\n");
  std::printf("%6s %10s %10s %14s %8s %8s %8s\n", "pages", "ms/page", "KiB/page", "peakKiB/page", "time", "kept",
              "peak");
  for (const TRow& r : rows) {
    const double rt = r.MsPerPage / rows[0].MsPerPage;
    const double rk = r.KiBPerPage / rows[0].KiBPerPage;
    const double rp = r.PeakKiBPerPage / rows[0].PeakKiBPerPage;
    ok = ok && rt <= 1.3 && rk <= 1.3 && rp <= 1.3;
    std::printf("%6d %10.3f %10.2f %14.2f %8.2f %8.2f %8.2f\n", r.Pages, r.MsPerPage, r.KiBPerPage,
                r.PeakKiBPerPage, rt, rk, rp);
  }
  std::printf("linear within 1.3x: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  QELInstallLinuxBackend();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool ok = LinearityTable();
  QELRemoveLinuxBackend();
  return ok ? 0 : 1;
}
