// The formula engine's hot path: compiling formula text to token code and
// evaluating token code, over the formulas of the acceptance set, and over
// sums of 1,000 and 10,000 terms. Both must be linear: the 10,000-term sum
// within 11 times the 1,000-term one, for compiling and for evaluating.
// Evaluating must not allocate per token beyond the value stack's growth.
//
//   bench_formula [google-benchmark flags]
//
// Encode/Set     every formula of the set compiled once; counter ns/formula.
// Evaluate/Set   every compiled formula evaluated once on one evaluator;
//                counters ns/formula, allocs/formula.
// EncodeSum/N    "0+1+1+...": N terms compiled; counter ns/term.
// EvaluateSum/N  its token code evaluated; counters ns/term, allocs/term.
// After the runs a table compares 10,000 with 1,000 terms (best of five
// each) and says whether the 11x bound holds and evaluation allocated
// nothing per term; the exit status is 1 when not.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"

#include "BenchCountingHeap.h"

namespace {

// The acceptance set: operators, precedence, percent, comparisons,
// concatenation, empty references, INDIRECT, constants, calls.
const char16_t* const kBenchSet[] = {
    u"1+2*3",          u"(1+2)*3",        u"-2^2",          u"2^3^2",          u"50%",
    u"2.5",            u"3000000000",     u"10/4",          u"1/0",            u"6*7",
    u"7-2-1",          u"+5",             u"-(-3)",         u"200%%",          u"1<2",
    u"1<=2",           u"2>1",            u"2>=3",          u"1=1",            u"1<>1",
    u"\"a\"=\"A\"",    u"\"abc\"<\"abd\"", u"\"a\"&1",      u"\"x\"&\"y\"&\"z\"", u"1&2+3",
    u"A1",             u"A1+1",           u"A1&\"x\"",      u"$B$3*2",         u"SUM(A1:B2)",
    u"SUM(1,2,3)",     u"IF(A1,,2)",      u"IF(1<2,\"y\",\"n\")", u"ROUND(2.5,0)", u"INDIRECT(\"A1\")",
    u"1 + 2",          u"SUM( 1 , 2 )",   u"TRUE",          u"TRUE+1",         u"A1=A1",
    u"A1<>\"\"",       u"1E3",            u"0.1+0.2",       u"2^0.5",          u"\"5\"+1",
    u"MyFunc(1,2)",    u"Total",          u"TRUE=\"x\"",    u"TRUE>5",         u"(-8)^(1/3)",
};

struct BenchCode {
  PXLSPtgs Code;
  int32_t Size = 0;
};

std::u16string SumText(int ATerms)
{
  std::u16string s = u"0";
  for (int i = 1; i < ATerms; ++i) s += u"+1";
  return s;
}

BenchCode Compile(TXc12Manager& AManager, const std::u16string& AText)
{
  BenchCode c;
  if (!XLSEncodeFormula(&AManager, AText, c.Code, c.Size, true)) std::abort();
  return c;
}

void BM_EncodeSet(benchmark::State& AState)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  for (auto _ : AState) {
    for (const char16_t* f : kBenchSet) benchmark::DoNotOptimize(Compile(manager, f).Size);
  }
  AState.counters["ns/formula"] = benchmark::Counter(double(std::size(kBenchSet)) * double(AState.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeSet)->Name("Encode/Set");

void BM_EvaluateSet(benchmark::State& AState)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  std::vector<BenchCode> codes;
  for (const char16_t* f : kBenchSet) codes.push_back(Compile(manager, f));
  TXLSFormulaEvaluator evaluator(&manager);
  evaluator.SetOnUserFunction([](const std::u16string&, TXLSUserFuncData* d) { d->SetResultAsFloat(1); });
  gAllocs = 0;
  for (auto _ : AState) {
    gCounting = true;
    for (const BenchCode& c : codes) benchmark::DoNotOptimize(evaluator.Evaluate(0, 0, 0, c.Code.get(), c.Size));
    gCounting = false;
  }
  const double n = double(std::size(kBenchSet)) * double(AState.iterations());
  AState.counters["ns/formula"] =
      benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  AState.counters["allocs/formula"] = double(gAllocs) / n;
}
BENCHMARK(BM_EvaluateSet)->Name("Evaluate/Set");

void BM_EncodeSum(benchmark::State& AState)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  const std::u16string text = SumText(int(AState.range(0)));
  for (auto _ : AState) benchmark::DoNotOptimize(Compile(manager, text).Size);
  AState.counters["ns/term"] = benchmark::Counter(double(AState.range(0)) * double(AState.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeSum)->Name("EncodeSum")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EvaluateSum(benchmark::State& AState)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  const BenchCode c = Compile(manager, SumText(int(AState.range(0))));
  TXLSFormulaEvaluator evaluator(&manager);
  evaluator.Evaluate(0, 0, 0, c.Code.get(), c.Size);  // the stack's first block
  gAllocs = 0;
  for (auto _ : AState) {
    gCounting = true;
    benchmark::DoNotOptimize(evaluator.Evaluate(0, 0, 0, c.Code.get(), c.Size));
    gCounting = false;
  }
  const double n = double(AState.range(0)) * double(AState.iterations());
  AState.counters["ns/term"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  AState.counters["allocs/term"] = double(gAllocs) / n;
}
BENCHMARK(BM_EvaluateSum)->Name("EvaluateSum")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Best of five: seconds for one compile / one evaluation of the N-term sum,
// and allocations of the last evaluation.
struct BenchSum {
  double Encode = 1e99;
  double Evaluate = 1e99;
  int64_t Allocs = 0;
};

BenchSum MeasureSum(int ATerms)
{
  using clock = std::chrono::steady_clock;
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  const std::u16string text = SumText(ATerms);
  TXLSFormulaEvaluator evaluator(&manager);
  BenchSum r;
  const int reps = 20000 / ATerms + 1;
  for (int round = 0; round < 5; ++round) {
    auto t0 = clock::now();
    BenchCode c;
    for (int i = 0; i < reps; ++i) c = Compile(manager, text);
    r.Encode = std::min(r.Encode, std::chrono::duration<double>(clock::now() - t0).count() / reps);
    evaluator.Evaluate(0, 0, 0, c.Code.get(), c.Size);
    gAllocs = 0;
    gCounting = true;
    t0 = clock::now();
    for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(evaluator.Evaluate(0, 0, 0, c.Code.get(), c.Size));
    r.Evaluate = std::min(r.Evaluate, std::chrono::duration<double>(clock::now() - t0).count() / reps);
    gCounting = false;
    r.Allocs = gAllocs / reps;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const BenchSum small = MeasureSum(1000);
  const BenchSum large = MeasureSum(10000);
  const double encRatio = large.Encode / small.Encode;
  const double evalRatio = large.Evaluate / small.Evaluate;
  std::printf("\nsum of terms      encode (us)   evaluate (us)   allocations per evaluation\n");
  std::printf("1,000             %10.1f   %12.1f   %lld\n", small.Encode * 1e6, small.Evaluate * 1e6,
              static_cast<long long>(small.Allocs));
  std::printf("10,000            %10.1f   %12.1f   %lld\n", large.Encode * 1e6, large.Evaluate * 1e6,
              static_cast<long long>(large.Allocs));
  const bool linear = encRatio <= 11 && evalRatio <= 11;
  // An evaluation allocates only for its result (a copy of the top entry),
  // whatever the number of terms.
  const bool flat = large.Allocs == small.Allocs;
  std::printf("10,000 / 1,000:   %10.2fx  %12.2fx   (bound 11x: %s; allocations independent of terms: %s)\n",
              encRatio, evalRatio, linear ? "holds" : "BROKEN", flat ? "yes" : "NO");
  return linear && flat ? 0 : 1;
}
