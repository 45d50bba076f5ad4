// Text measuring on the screen and printer device: widths of characters
// below U+0100 come from the font metrics cache (a table lookup per
// character), all others from the font through the platform layer.
//
//   bench_gdi [google-benchmark flags]
//
// Cached/*    TextWidthF of Latin-1 text: the cache's table.
// Uncached/*  the same text measured by the font itself (what every width
//             would cost without the cache), and TextWidthF of text with a
//             character outside the table, which takes that path.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Linux/FontFace_Linux.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/windows/QELGDI_Win.h"

namespace {

const std::u16string& LatinText()
{
  static const std::u16string text =
      u"Pagination measures every word of every row: na\u00EFve caf\u00E9 cr\u00E8me, \u00C5ngstr\u00F6m.";
  return text;
}

void SelectArial(TQELGDIWin& AGDI)
{
  TQELFontData data;
  data.FName = u"Arial";
  data.FSize = 11;
  AGDI.SetFont(&data);
}

void BM_CachedTextWidth(benchmark::State& AState)
{
  TQELGDIWin gdi;
  gdi.SetSize(16, 16);
  SelectArial(gdi);
  const std::u16string& text = LatinText();
  for (auto _ : AState) benchmark::DoNotOptimize(gdi.TextWidthF(text));
  AState.SetItemsProcessed(int64_t(AState.iterations()) * int64_t(text.size()));
}

void BM_UncachedFontExtent(benchmark::State& AState)
{
  TQELGDIWin gdi;
  gdi.SetSize(16, 16);
  SelectArial(gdi);
  const TQELLinuxFont& font = *gdi.GetFontHandle();
  const std::u16string& text = LatinText();
  for (auto _ : AState) benchmark::DoNotOptimize(font.GetTextExtentPoint(text));
  AState.SetItemsProcessed(int64_t(AState.iterations()) * int64_t(text.size()));
}

void BM_UncachedTextWidth(benchmark::State& AState)
{
  TQELGDIWin gdi;
  gdi.SetSize(16, 16);
  SelectArial(gdi);
  const std::u16string text = LatinText() + u"\u2013";  // one character outside the table
  for (auto _ : AState) benchmark::DoNotOptimize(gdi.TextWidthF(text));
  AState.SetItemsProcessed(int64_t(AState.iterations()) * int64_t(text.size()));
}

// Selecting a font of a face already in the cache (every run of a row does).
void BM_SetFontCached(benchmark::State& AState)
{
  TQELGDIWin gdi;
  gdi.SetSize(16, 16);
  SelectArial(gdi);
  TQELFontData data;
  data.FName = u"Arial";
  double size = 8;
  for (auto _ : AState) {
    data.FSize = size;
    size = size >= 20 ? 8 : size + 0.5;
    gdi.SetFont(&data);
  }
}

}  // namespace

BENCHMARK(BM_CachedTextWidth)->Name("Cached/TextWidthF");
BENCHMARK(BM_UncachedFontExtent)->Name("Uncached/FontExtent");
BENCHMARK(BM_UncachedTextWidth)->Name("Uncached/TextWidthF");
BENCHMARK(BM_SetFontCached)->Name("Cached/SetFont");
BENCHMARK_MAIN();
