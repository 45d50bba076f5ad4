// Tokenizer and DOM throughput over real document parts.
//
//   bench_qel [--input=FILE ...] [google-benchmark flags]
//
// Results in JSON (--benchmark_out=FILE --benchmark_out_format=json) are
// kept for before/after comparisons.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
#include "QEL/xml/xpgQELPXML.h"

namespace {

std::vector<std::string>& Inputs()
{
  static std::vector<std::string> inputs;
  return inputs;
}

// Counts events; the work a schema reader's dispatch would start from.
class TCountingReader : public TXpgReadXML {
 public:
  // Starts at zero for each reader, and the benchmark makes a new reader per pass, so a count
  // covers one pass only.
  int64_t Tags = 0;
  void BeginTag() override { ++Tags; }
};

void BM_Tokenize(benchmark::State& AState, std::string AFile)
{
  TMemoryStream data;
  // Loading happens before the timed loop, so file access stays out of the figures.
  data.LoadFromFile(U16(AFile));
  for (auto _ : AState) {
    TCountingReader reader;
    data.SetPosition(0);
    reader.LoadFromStream(data);
    benchmark::DoNotOptimize(reader.Tags);
  }
  // Total bytes over all passes, from which the library derives throughput: 1000 passes over
  // 50,000 bytes count as 50,000,000.
  AState.SetBytesProcessed(int64_t(AState.iterations()) * data.GetSize());
}

void BM_DomLoad(benchmark::State& AState, std::string AFile)
{
  TMemoryStream data;
  data.LoadFromFile(U16(AFile));
  for (auto _ : AState) {
    // Built and destroyed inside the loop, so the time includes freeing the DOM as well as loading
    // it.
    TXpgSimpleDOM dom;
    data.SetPosition(0);
    dom.LoadFromStream(data);
    benchmark::DoNotOptimize(&dom);
  }
  AState.SetBytesProcessed(int64_t(AState.iterations()) * data.GetSize());
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<char*> rest;
  // Starts at 0 so that the program name stays first in rest, where Initialize expects it.
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--input=", 8) == 0)
      Inputs().emplace_back(argv[i] + 8);
    else
      rest.push_back(argv[i]);
  }
  // One --input is enough to replace all three defaults.
  if (Inputs().empty()) {
    const std::string dir = QEL_TEST_DATA_DIR;
    Inputs() = {dir + "/xml/wps-document.xml", dir + "/xml/example-footnotes.xml",
                dir + "/xml/mergefield-document.xml"};
  }
  for (const auto& f : Inputs()) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name;
    // "a/b.xml" gives "b.xml".
    const std::string name = f.substr(f.find_last_of('/') + 1);
    benchmark::RegisterBenchmark(("Tokenize/" + name).c_str(), BM_Tokenize, f);
    benchmark::RegisterBenchmark(("DomLoad/" + name).c_str(), BM_DomLoad, f);
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
