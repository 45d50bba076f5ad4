// Spell checking a 100-page document with the system's en_US dictionary,
// against `hunspell -l -d en_US` listing the misspelt words of the same
// document's plain text, in the same run.
//
//   bench_spell [--hunspell=PROGRAM] [google-benchmark flags]
//
// CheckAll/100      a fresh checker opens en_US and checks and marks every
//                   paragraph (BeginCheck, Check, EndCheck), as the editor's
//                   "check all" does before it repaints; counters: words,
//                   errors, us/word. The document is made fresh (outside the
//                   timing) for each iteration.
// Recheck/100       the same document checked again with the dictionary
//                   already open (the marks are in place).
// hunspell/100      hunspell's run over the plain text file, as manual (wall)
//                   time of the whole program run, dictionary loading
//                   included as in ours.
// After the runs a summary gives the best of three of each side and our
// time over hunspell's (the aim: at most 1.5); the exit status is 1 when the
// aim is missed or hunspell fails.
//
// A page is taken as six paragraphs of about 80 words drawn by a fixed
// generator from a list of common English words, about one word in twenty
// misspelt by a swap of two letters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/foundation/QELErrors.h"

namespace {

constexpr int32_t kPages = 100;
constexpr int32_t kParasPerPage = 6;
std::string gHunspell = "hunspell";
std::string gText;  // the document's plain text in UTF-8
std::string gTextFile;
std::vector<double> gOurs, gOursRecheck, gTheirs;
bool gTheirFailed = false;

std::u16string BsParagraph(uint32_t& ASeed)
{
  static const char16_t* const kWords[] = {
      u"the",       u"spelling", u"checker",   u"marks",     u"every",      u"word",      u"that",
      u"dictionary", u"does",    u"not",       u"know",      u"in",         u"a",         u"document",
      u"paragraph", u"and",      u"underlines", u"it",       u"with",       u"wave",      u"while",
      u"writing",   u"letters",  u"are",       u"counted",   u"language",   u"English",   u"American",
      u"quickly",   u"because",  u"their",     u"received",  u"separate",   u"necessary", u"government",
      u"beginning", u"believe",  u"different", u"important", u"information", u"between",  u"through",
      u"example",   u"children", u"thought",   u"question",  u"following",  u"together",  u"himself"};
  constexpr uint32_t kCount = sizeof kWords / sizeof *kWords;
  auto next = [&]() { return ASeed = ASeed * 1664525u + 1013904223u; };
  const uint32_t words = 40 + (next() >> 8) % 81;
  std::u16string text;
  for (uint32_t i = 0; i < words; ++i) {
    if (i) text += (next() >> 8) % 9 == 0 ? u", " : u" ";
    std::u16string w = kWords[(next() >> 8) % kCount];
    if ((next() >> 8) % 20 == 0 && w.size() > 3) std::swap(w[1], w[2]);
    text += w;
  }
  text += u'.';
  return text;
}

struct TBsDoc {
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TBsDoc()
  {
    uint32_t seed = 4711;
    for (int32_t i = 0; i < kPages * kParasPerPage; ++i) Doc.AppendPara(BsParagraph(seed));
  }
};

std::string BsUtf8(const std::u16string& AText)
{
  std::string out;
  for (char16_t c : AText) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void BM_CheckAll(benchmark::State& state)
{
  int32_t words = 0, errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TBsDoc>();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    TQELSpellChecker checker(u"");
    checker.GetSSImpl()->GetDictionaries()->AddAll(u"");
    if (!checker.BeginCheck(u"en_US")) {
      state.SkipWithError("en_US is not installed (Debian package hunspell-en-us)");
      return;
    }
    checker.Check(doc->Doc.GetLogParas());
    checker.EndCheck();
    gOurs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    words = checker.GetWordCount();
    errors = checker.GetErrorCount();
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["words"] = words;
  state.counters["errors"] = errors;
  if (!gOurs.empty() && words > 0)
    state.counters["us/word"] = *std::min_element(gOurs.begin(), gOurs.end()) * 1e6 / words;
}

void BM_Recheck(benchmark::State& state)
{
  TBsDoc doc;
  TQELSpellChecker checker(u"");
  checker.GetSSImpl()->GetDictionaries()->AddAll(u"");
  if (!checker.BeginCheck(u"en_US")) {
    state.SkipWithError("en_US is not installed (Debian package hunspell-en-us)");
    return;
  }
  checker.Check(doc.Doc.GetLogParas());
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    checker.BeginCheck(u"en_US");
    checker.Check(doc.Doc.GetLogParas());
    checker.EndCheck();
    gOursRecheck.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

void BM_Hunspell(benchmark::State& state)
{
  for (auto _ : state) {
    const qelbench::TRunCost cost = qelbench::RunMeasured({gHunspell, "-l", "-d", "en_US", gTextFile},
                                                          gTextFile + ".cost", gTextFile + ".out");
    if (cost.Status != 0) {
      gTheirFailed = true;
      state.SkipWithError("hunspell failed (Debian packages hunspell and hunspell-en-us)");
      return;
    }
    gTheirs.push_back(cost.Seconds);
    state.SetIterationTime(cost.Seconds);
  }
}

double BsBest(const std::vector<double>& AValues)
{
  return AValues.empty() ? 0 : *std::min_element(AValues.begin(), AValues.end());
}

bool BsSummary()
{
  const double ours = BsBest(gOurs), recheck = BsBest(gOursRecheck), theirs = BsBest(gTheirs);
  std::printf("\nspell check of %d pages (best of each side)\n", kPages);
  std::printf("  ours, dictionary opened:   %8.1f ms\n", ours * 1e3);
  std::printf("  ours, checked again:       %8.1f ms\n", recheck * 1e3);
  std::printf("  hunspell -l -d en_US:      %8.1f ms\n", theirs * 1e3);
  if (gTheirFailed || theirs <= 0 || ours <= 0) {
    std::printf("  no comparison: a side did not run\n");
    return false;
  }
  const double ratio = ours / theirs;
  const bool ok = ratio <= 1.5;
  std::printf("  ours / hunspell:           %8.2f  (aim: at most 1.5) %s\n", ratio, ok ? "met" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  qelbench::TakeOptions(argc, argv, {{"--hunspell=", &gHunspell}});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qelbench::TScratchDir dir("bench_spell");
  if (!dir.Ok()) return 1;
  {
    TBsDoc doc;
    gText = BsUtf8(doc.Doc.GetLogParas()->GetPlainText());
  }
  gTextFile = dir.Path() + "/document.txt";
  FILE* f = std::fopen(gTextFile.c_str(), "wb");
  if (!f || std::fwrite(gText.data(), 1, gText.size(), f) != gText.size() || std::fclose(f) != 0) return 1;
  const std::string pages = std::to_string(kPages);
  benchmark::RegisterBenchmark(("CheckAll/" + pages).c_str(), BM_CheckAll)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Recheck/" + pages).c_str(), BM_Recheck)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("hunspell/" + pages).c_str(), BM_Hunspell)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return BsSummary() ? 0 : 1;
}
