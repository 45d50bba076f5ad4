// The editor engine's costs: a keystroke with its update against one full
// pagination of the same document, a load and save through the engine
// against the document component, undo of n records, and the undo list's
// bytes per typed character.
//
//   bench_editor [google-benchmark flags]
//
// Keystroke/N      one typed character in the middle of a generated document
//                  of about N pages (10, 100, 300), with the update the engine
//                  makes after it (layout and paint of the view, 96 dpi); the
//                  view shows the first two pages.
// KeystrokeInView/N the same with the view scrolled to the caret's page, so
//                  that the typed row is painted.
// Paginate/N       one full pagination of the same document by the engine.
// LoadSave/E       engine: LoadFromFile and SaveToFile of a 100-page DOCX.
// LoadSave/V       the document component: LoadFromFile and SaveToFile of
//                  the same file, plus one pagination of what it loaded.
// Undo/n           undoing n one-character groups, newest first.
//
// After the runs a summary (best of three each) sets the figures against
// the aims: a keystroke at most 1.2 times a full pagination (the view on the
// first pages, and scrolled to the caret's page), its time per
// page at 300 pages within 1.3 times that at 10 (linear in pages); the
// engine's load and save at most 1.1 times the component's plus one
// pagination; undo time per record at 100,000 records within 1.3 times
// that at 1,000 (linear); 100,000 typed characters keep the undo list under
// 200 bytes a character (heap counted: the list's heap is what clearing it
// gives back). The exit status is 1 when an aim is missed.
//
// Typing for the undo figures goes through the engine's command frame
// without the re-layout after each character (the recorder listens to the
// document, not to the layout): 100,000 full layouts of a growing document
// would take an hour. A run of real key presses on a small document shows
// the same bytes per character.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELGDI_Win.h"
#include "QEL/windows/QELPlatform_Linux.h"

#include "BenchCountingHeap.h"
#include "BenchInputs.h"

namespace {

void EdFill(TQELLogDocEditor* ADoc, int32_t AParas)
{
  ADoc->GetMasterCHP()->FSize = 11;
  ADoc->GetMasterCHP()->FFontName = u"Times New Roman";
  uint32_t seed = 12345;
  for (int32_t i = 0; i < AParas; ++i) ADoc->AppendPara(qelbench::GeneratedParagraph(seed));
}

double EdSeconds(const std::function<void()>& AFn)
{
  const auto t0 = std::chrono::steady_clock::now();
  AFn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// An engine on the 96-dpi screen device with a view of two pages.
struct TEdEngine {
  TQELErrorManager Errors;
  std::unique_ptr<TQELGDIWin> Gdi;
  TQELSysOptions Options;
  TQELArea Screen;
  std::unique_ptr<TQELEditor> Ed;

  TEdEngine()
  {
    Gdi = std::make_unique<TQELGDIWin>();
    Gdi->SetSize(900, 1200);
    Screen.SetX2(899);
    Screen.SetY2(1199);
    Ed = std::make_unique<TQELEditor>(&Errors, Gdi.get(), &Options, &Screen);
  }
  ~TEdEngine() { Ed.reset(); }

  // AParas generated paragraphs after the first (empty) one, laid out, the
  // caret in the middle one.
  void Fill(int32_t AParas)
  {
    TQELLogDocEditor* doc = Ed->GetMainDoc();
    EdFill(doc, AParas);
    doc->GetLogParas()->Validate();
    Ed->Clear();
    Ed->Invalidate();
    TQELLogPos pos;
    pos.Assign(doc->GetLogParas()->GetParas(AParas / 2), 5);
    Ed->CommandUI(zocMovePos, &pos);
  }
  // Scrolls the view to the top of the caret's page, as a host keeping the
  // caret in sight does, and paints it.
  void ScrollToCaret()
  {
    TQELLogDocEditor* doc = Ed->GetMainDoc();
    TQELPhyPage* page = doc->GetPages()->FindPage(static_cast<const TQELLogPos*>(doc->GetCaretPos()));
    if (!page) return;
    Ed->SetScroll(0, std::max(0, int32_t(page->FAbsY1) + Ed->GetScrollY() - 10));
    Ed->RepaintUI();
  }
  int32_t Pages() const { return Ed->GetMainDoc()->GetPages()->Count(); }

  // One typed character through the frame, without the update after it;
  // a CR starts a new paragraph as the engine's command does.
  void TypeQuiet(char16_t AChar)
  {
    Ed->BeforeCommand();
    if (AChar == u'\r') {
      Ed->GetFocusDoc()->CmdControl(zocControlNewPara);
      Ed->GetUndo()->Add(zocControlNewPara);
    } else {
      Ed->GetFocusDoc()->InsertTextUI(std::u16string(1, AChar), true);
    }
    Ed->AfterCommand();
  }
};

// Paragraphs for about APages pages, from a trial layout.
int32_t EdParasFor(int32_t APages)
{
  static double perPage = 0;
  if (perPage == 0) {
    TEdEngine e;
    e.Fill(200);
    perPage = 200.0 / std::max(1, e.Pages());
  }
  return std::max(1, int32_t(perPage * APages + 0.5));
}

struct TEdFiles {
  std::string Dir;
  std::string Docx;
  TEdFiles()
  {
    char tmpl[] = "/tmp/bench-editor-XXXXXX";
    const char* d = mkdtemp(tmpl);
    Dir = d ? d : "/tmp";
    Docx = Dir + "/hundred.docx";
    TVerso verso(nullptr);
    EdFill(verso.Editor(), EdParasFor(100));
    verso.SaveToFile(U16(Docx));
  }
  ~TEdFiles()
  {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

TEdFiles& EdFilesOnce()
{
  static TEdFiles files;
  return files;
}

// ---- The figures, each one run ---------------------------------------------------

double EdKeystroke(TEdEngine& AE) { return EdSeconds([&] { AE.Ed->KeyPress(u'x'); }); }
double EdPaginate(TEdEngine& AE) { return EdSeconds([&] { AE.Ed->PaginateAll(); }); }

double EdEngineLoadSave(TEdEngine& AE)
{
  const std::string& in = EdFilesOnce().Docx;
  const std::string out = EdFilesOnce().Dir + "/engine-out.docx";
  return EdSeconds([&] {
    AE.Ed->LoadFromFile(U16(in));
    AE.Ed->SaveToFile(U16(out));
  });
}

double EdComponentLoadSave()
{
  const std::string& in = EdFilesOnce().Docx;
  const std::string out = EdFilesOnce().Dir + "/component-out.docx";
  auto gdi = std::make_unique<TQELGDIWin>();
  gdi->SetSize(900, 1200);
  TVerso verso(nullptr);
  return EdSeconds([&] {
    verso.LoadFromFile(U16(in));
    verso.SaveToFile(U16(out));
    TQELPaintDoc painter(gdi.get());
    painter.FDocument = verso.Editor();
    painter.CalcArea();
    TQELPaginatorDoc paginator(verso.Editor(), gdi.get(), painter.FArea.get());
    paginator.Paginate(verso.Editor(), verso.Editor()->GetSEP()->GetClientWidth() + 1, true);
  });
}

// The I-th typed character: words of six letters, paragraphs of 70
// characters (so that one undo step costs the same in a long text).
char16_t EdTypedChar(int32_t I)
{
  if (I % 70 == 69) return u'\r';
  return I % 7 == 6 ? u' ' : u'a';
}

// Undoing ARecords one-character groups typed into an empty document.
double EdUndo(int32_t ARecords)
{
  TEdEngine e;
  for (int32_t i = 0; i < ARecords; ++i) e.TypeQuiet(EdTypedChar(i));
  TQELUndo* undo = e.Ed->GetUndo();
  return EdSeconds([&] {
    while (undo->GetUndoData()->Count() > 0) undo->Undo();
  });
}

// Undo-list heap per typed character: what clearing the list gives back.
double EdUndoBytesPerChar(int32_t AChars, bool AKeyPress)
{
  TEdEngine e;
  gInUse = gPeak = 0;
  gCounting = true;
  for (int32_t i = 0; i < AChars; ++i) {
    const char16_t c = EdTypedChar(i);
    if (AKeyPress && c == u'\r')
      e.Ed->CommandUI(zocControlNewPara);
    else if (AKeyPress)
      e.Ed->KeyPress(c);
    else
      e.TypeQuiet(c);
  }
  const int64_t before = gInUse;
  e.Ed->GetUndo()->Clear();
  const int64_t freed = before - gInUse;
  gCounting = false;
  return double(freed) / AChars;
}

// ---- Google Benchmark runs ------------------------------------------------------------

void BM_Keystroke(benchmark::State& AState)
{
  TEdEngine e;
  e.Fill(EdParasFor(int32_t(AState.range(0))));
  for (auto _ : AState) e.Ed->KeyPress(u'x');
  AState.counters["pages"] = e.Pages();
}

void BM_KeystrokeInView(benchmark::State& AState)
{
  TEdEngine e;
  e.Fill(EdParasFor(int32_t(AState.range(0))));
  e.ScrollToCaret();
  for (auto _ : AState) e.Ed->KeyPress(u'x');
  AState.counters["pages"] = e.Pages();
}

void BM_Paginate(benchmark::State& AState)
{
  TEdEngine e;
  e.Fill(EdParasFor(int32_t(AState.range(0))));
  for (auto _ : AState) e.Ed->PaginateAll();
  AState.counters["pages"] = e.Pages();
}

void BM_LoadSaveEngine(benchmark::State& AState)
{
  TEdEngine e;
  for (auto _ : AState) EdEngineLoadSave(e);
}

void BM_LoadSaveComponent(benchmark::State& AState)
{
  for (auto _ : AState) EdComponentLoadSave();
}

void BM_Undo(benchmark::State& AState)
{
  double seconds = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    const double s = EdUndo(int32_t(AState.range(0)));
    seconds += s;
    AState.ResumeTiming();
  }
  AState.counters["us/record"] = seconds * 1e6 / (double(AState.iterations()) * double(AState.range(0)));
}

BENCHMARK(BM_Keystroke)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInView)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paginate)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadSaveComponent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Undo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

double EdBest(int ARuns, const std::function<double()>& AFn)
{
  double best = 1e300;
  for (int i = 0; i < ARuns; ++i) best = std::min(best, AFn());
  return best;
}

bool EdAim(const char* AWhat, double AValue, double ALimit)
{
  const bool ok = AValue <= ALimit;
  std::printf("  %-58s %10.3f  (aim <= %.2f)  %s\n", AWhat, AValue, ALimit, ok ? "ok" : "MISSED");
  return ok;
}

int EdSummary()
{
  bool ok = true;
  std::printf("\nSummary (best of three)\n");
  std::printf("%8s %8s %14s %14s %14s %10s %10s\n", "pages", "laid", "keystroke ms", "in view ms", "paginate ms",
              "ratio", "in view");
  double perPage10 = 0, perPage300 = 0;
  for (const int32_t n : {10, 100, 300}) {
    TEdEngine e;
    e.Fill(EdParasFor(n));
    const double key = EdBest(3, [&] { return EdKeystroke(e); });
    const double pag = EdBest(3, [&] { return EdPaginate(e); });
    e.ScrollToCaret();
    const double seen = EdBest(3, [&] { return EdKeystroke(e); });
    std::printf("%8d %8d %14.2f %14.2f %14.2f %10.3f %10.3f\n", n, e.Pages(), key * 1e3, seen * 1e3, pag * 1e3,
                key / pag, seen / pag);
    ok &= EdAim(("keystroke over full pagination, " + std::to_string(n) + " pages").c_str(), key / pag, 1.2);
    ok &= EdAim(("keystroke in view over full pagination, " + std::to_string(n) + " pages").c_str(), seen / pag, 1.2);
    if (n == 10) perPage10 = key / e.Pages();
    if (n == 300) perPage300 = key / e.Pages();
  }
  ok &= EdAim("keystroke ms/page at 300 over at 10", perPage300 / perPage10, 1.3);

  TEdEngine e;
  const double engine = EdBest(3, [&] { return EdEngineLoadSave(e); });
  const double component = EdBest(3, [] { return EdComponentLoadSave(); });
  std::printf("  load+save of the 100-page DOCX: engine %.1f ms, component + one pagination %.1f ms\n", engine * 1e3,
              component * 1e3);
  ok &= EdAim("engine load+save over component's plus one pagination", engine / component, 1.1);

  double small = 0, big = 0;
  for (const int32_t n : {1000, 10000, 100000}) {
    const double s = EdBest(3, [&] { return EdUndo(n); });
    std::printf("  undo of %6d records: %9.2f ms, %7.3f us/record\n", n, s * 1e3, s * 1e6 / n);
    if (n == 1000) small = s / n;
    if (n == 100000) big = s / n;
  }
  ok &= EdAim("undo us/record at 100,000 over at 1,000", big / small, 1.3);

  const double quiet = EdUndoBytesPerChar(100000, false);
  const double keys = EdUndoBytesPerChar(2000, true);
  std::printf("  undo list: %.1f bytes/char after 100,000 characters; %.1f after 2,000 key presses\n", quiet, keys);
  ok &= EdAim("undo list bytes per character (100,000 typed)", quiet, 200);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  QELInstallLinuxBackend();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const int status = EdSummary();
  QELRemoveLinuxBackend();
  return status;
}
