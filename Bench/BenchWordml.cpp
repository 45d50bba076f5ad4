// Reading a WordprocessingML part through the part classes plus writing it
// back, against lxml's parse plus serialise of the same bytes, measured in
// the same run; and the peak memory of a read plus write per input byte.
//
//   bench_wordml [--corpus=DIR] [--package=FILE ...] [--python=PROGRAM]
//                [--memory-all] [--malloc-default] [google-benchmark flags]
//
// The parts come from the DOCX packages of DIR (default: the development
// corpus beside the source tree when it is there, else
// Tests/data/wordml-corpus) or from the packages given. Bench/wordml_parts.py
// extracts them, makes cut copies of the largest document part (about 100 KB
// and 400 KB, for the cost per byte against size) and times lxml once per
// chosen file (needs python3-lxml). Benchmarked: the part of median size,
// the document parts of poi-stress004 and poi-stress010 when present, the
// largest document part and its cut copies.
//
// Besides Google Benchmark's table ("ReadWrite/<part>" is ours,
// "lxml/<part>" the baseline as manual time), a summary gives per part the
// time of both, lxml's time over ours, our nanoseconds per input byte, and
// the peak heap (a counting allocator around one read plus write, the
// writing included) per input byte, then the cost per byte of the largest
// document part over that of its 100 KB cut, beside the same ratio of lxml:
// part of a large part's cost per byte is the machine's (a working set
// beyond the processor caches), and lxml pays it as well.
//
// Both sides are timed in processor time (lxml's by the script, ours as
// Google Benchmark's CPU time), each the fastest of several repetitions
// that run interleaved in random order (unless --benchmark_repetitions is
// given). On a shared machine wall time counts the waits for a processor,
// and one benchmark run after the other sees a different load: the large
// parts, timed in few long iterations, came out up to 1.5 times slower per
// byte than their cut copies although the work per byte is the same.
//
// Both sides also run with the C library's heap kept between iterations
// (no trimming, blocks up to 32 MB from the heap rather than fresh
// mappings; --malloc-default keeps the library's defaults). By default the
// heap of a small part stays mapped from one iteration to the next while a
// large part's, above the trim threshold, goes back to the system after
// every iteration and is faulted in again page by page: a third of the
// large part's time was that, a cost of repeating the work in one process
// that a single read of the file pays for every size alike. --memory-all adds the peak heap per
// input byte of every part of the packages (the largest ten and the
// median).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../Tests/Tools/WordmlRoundTripCore.h"

#include "BenchCountingHeap.h"

namespace {

struct TInput {
  std::string File;
  std::string Label;
  wordmlrt::TPartKind Kind = wordmlrt::TPartKind::Unknown;
  std::string Bytes;
  double LxmlSeconds = -1;
};

std::string ReadBytes(const std::string& APath) {
  std::ifstream f(APath, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool IsDir(const std::string& APath) {
  struct stat st {};
  return stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Quote(const std::string& S) {
  std::string r = "'";
  for (char c : S) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::string RunText(const std::string& ACommand) {
  std::string out;
  FILE* p = popen(ACommand.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) out.clear();
  return out;
}

// The packages of a folder: its MANIFEST.tsv's DOCX entries, or its
// *.docx / *.docm / *.dotx files.
std::vector<std::string> PackagesOf(const std::string& ADir) {
  std::vector<std::string> r;
  std::ifstream m(ADir + "/MANIFEST.tsv");
  std::string line;
  bool first = true;
  while (std::getline(m, line)) {
    if (first) {
      first = false;
      continue;
    }
    const std::string path = line.substr(0, line.find('\t'));
    for (const char* ext : {".docx", ".docm", ".dotx"})
      if (path.size() > 5 && path.compare(path.size() - 5, 5, ext) == 0) r.push_back(ADir + "/" + path);
  }
  return r;
}

// A python that has lxml: the one given, else python3, else the system's.
std::string PythonWithLxml(const std::string& AGiven) {
  if (!AGiven.empty()) return AGiven;
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import lxml' >/dev/null 2>&1").c_str()) == 0) return p;
  return "";
}

// The heap settings of the timed runs, for the lxml side (see the top).
const char* const kSteadyHeap = "GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432";

std::vector<TInput> LoadInputs(const std::vector<std::string>& APackages, const std::string& APython,
                               bool ASteadyHeap) {
  char tmpl[] = "/tmp/bench-wordml-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return {};
  std::string cmd = (ASteadyHeap ? std::string(kSteadyHeap) + " " : std::string()) + APython + " " + Quote(std::string(QEL_SOURCE_DIR) + "/Bench/wordml_parts.py") + " --out " +
                    Quote(dir) + " --cut 100000 --cut 400000 --pick poi-stress004/document.xml" +
                    " --pick poi-stress010/document.xml";
  for (const auto& p : APackages) cmd += " " + Quote(p);
  const std::string out = RunText(cmd);
  std::vector<TInput> all;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string x;
    while (std::getline(fields, x, '\t')) f.push_back(x);
    if (f.size() != 5) continue;
    TInput in;
    in.File = f[0];
    in.Label = f[1];
    in.Kind = wordmlrt::PartKindOf(f[2]);
    in.LxmlSeconds = std::atof(f[4].c_str());  // -1: not chosen for timing
    in.Bytes = ReadBytes(in.File);
    all.push_back(std::move(in));
  }
  std::system(("rm -rf " + Quote(dir)).c_str());
  return all;
}

void BM_ReadWrite(benchmark::State& AState, const TInput* AInput) {
  for (auto _ : AState) {
    std::string out = wordmlrt::ReadWrite(AInput->Kind, AInput->Bytes);
    benchmark::DoNotOptimize(out.data());
  }
  AState.SetBytesProcessed(int64_t(AState.iterations()) * int64_t(AInput->Bytes.size()));
}

void BM_Lxml(benchmark::State& AState, const TInput* AInput) {
  for (auto _ : AState) AState.SetIterationTime(AInput->LxmlSeconds);
  AState.SetBytesProcessed(int64_t(AState.iterations()) * int64_t(AInput->Bytes.size()));
}

// Keeps the processor time per iteration of every run for the summary (for
// lxml the manual time, which is processor time too): with repetitions the
// fastest (the machine is shared; the fastest is the least disturbed).
class TKeepingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Seconds;
  void ReportRuns(const std::vector<Run>& AReports) override {
    for (const Run& r : AReports) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
      const double s = r.GetAdjustedCPUTime() / 1e9 *
                       (r.time_unit == benchmark::kMillisecond   ? 1e6
                        : r.time_unit == benchmark::kMicrosecond ? 1e3
                        : r.time_unit == benchmark::kSecond      ? 1e9
                                                                 : 1.0);
      const std::string name = r.run_name.function_name;
      const auto it = Seconds.find(name);
      if (it == Seconds.end() || s < it->second) Seconds[name] = s;
    }
    ConsoleReporter::ReportRuns(AReports);
  }
};

// Peak heap of one read plus write, in bytes.
int64_t PeakOf(const TInput& AInput) {
  gInUse = gPeak = 0;
  gCounting = true;
  {
    std::string out = wordmlrt::ReadWrite(AInput.Kind, AInput.Bytes);
    benchmark::DoNotOptimize(out.data());
  }
  gCounting = false;
  return gPeak;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  std::vector<std::string> packages;
  std::string corpus, python;
  bool memoryAll = false;
  bool steadyHeap = true;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpus = argv[i] + 9;
    else if (std::strncmp(argv[i], "--package=", 10) == 0) packages.emplace_back(argv[i] + 10);
    else if (std::strncmp(argv[i], "--python=", 9) == 0) python = argv[i] + 9;
    else if (std::strcmp(argv[i], "--memory-all") == 0) memoryAll = true;
    else if (std::strcmp(argv[i], "--malloc-default") == 0) steadyHeap = false;
    else rest.push_back(argv[i]);
  }
  if (packages.empty()) {
    if (corpus.empty()) {
      const std::string shared = std::string(QEL_SOURCE_DIR) + "/../shared/corpus";
      corpus = IsDir(shared) ? shared : std::string(QEL_SOURCE_DIR) + "/Tests/data/wordml-corpus";
    }
    packages = PackagesOf(corpus);
  }
  python = PythonWithLxml(python);
  if (python.empty()) {
    std::fprintf(stderr, "no python3 with lxml found (Debian package python3-lxml); pass --python=PROGRAM\n");
    return 2;
  }
  if (steadyHeap) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  }
  static std::vector<TInput> inputs = LoadInputs(packages, python, steadyHeap);
  if (inputs.empty()) {
    std::fprintf(stderr, "no parts to measure (packages: %zu)\n", packages.size());
    return 2;
  }
  // Our reading must work on every input before it is timed.
  for (const TInput& in : inputs) {
    if (in.LxmlSeconds < 0 && !memoryAll) continue;
    try {
      (void)wordmlrt::ReadWrite(in.Kind, in.Bytes);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", in.Label.c_str(), e.what());
      return 2;
    }
  }
  for (const TInput& in : inputs) {
    if (in.LxmlSeconds < 0) continue;
    benchmark::RegisterBenchmark(("ReadWrite/" + in.Label).c_str(), BM_ReadWrite, &in)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("lxml/" + in.Label).c_str(), BM_Lxml, &in)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  // Repeated and interleaved unless the caller chose: see the top.
  bool repetitionsGiven = false;
  for (const char* a : rest) repetitionsGiven = repetitionsGiven || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) {
    rest.insert(rest.begin() + (rest.empty() ? 0 : 1), {repetitions, interleave});
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  TKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-44s %9s %11s %11s %8s %8s %10s\n", "part", "bytes", "ours us", "lxml us", "lxml/us", "ns/byte",
              "peak/byte");
  for (const TInput& in : inputs) {
    if (in.LxmlSeconds < 0) continue;
    const auto ours = reporter.Seconds.find("ReadWrite/" + in.Label);
    if (ours == reporter.Seconds.end()) continue;
    const double size = double(in.Bytes.size());
    const double peak = double(PeakOf(in));
    std::printf("%-44s %9zu %11.1f %11.1f %8.2f %8.2f %10.1f\n", in.Label.c_str(), in.Bytes.size(),
                ours->second * 1e6, in.LxmlSeconds * 1e6, in.LxmlSeconds / ours->second, ours->second * 1e9 / size,
                peak / size);
  }
  // Linearity: the largest document part against its 100 KB cut.
  const TInput* whole = nullptr;
  const TInput* cut = nullptr;
  for (const TInput& in : inputs)
    if (in.LxmlSeconds >= 0 && in.Label.find('@') == std::string::npos && (!whole || in.Bytes.size() > whole->Bytes.size()))
      whole = &in;
  if (whole)
    for (const TInput& in : inputs)
      if (in.Label == whole->Label + "@100K") cut = &in;
  if (whole && cut) {
    const auto w = reporter.Seconds.find("ReadWrite/" + whole->Label);
    const auto c = reporter.Seconds.find("ReadWrite/" + cut->Label);
    if (w != reporter.Seconds.end() && c != reporter.Seconds.end())
      std::printf("\ncost per byte of %s (%zu bytes) over its 100 KB cut: %.2f (lxml's in this run: %.2f)\n",
                  whole->Label.c_str(), whole->Bytes.size(),
                  (w->second / double(whole->Bytes.size())) / (c->second / double(cut->Bytes.size())),
                  (whole->LxmlSeconds / double(whole->Bytes.size())) / (cut->LxmlSeconds / double(cut->Bytes.size())));
  }
  if (memoryAll) {
    std::vector<std::pair<double, const TInput*>> perByte;
    for (const TInput& in : inputs)
      if (in.Label.find('@') == std::string::npos && in.Bytes.size() >= 1000)
        perByte.emplace_back(double(PeakOf(in)) / double(in.Bytes.size()), &in);
    std::sort(perByte.begin(), perByte.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    std::printf("\npeak heap per input byte over %zu parts of 1000 bytes and more: median %.1f; largest:\n",
                perByte.size(), perByte.empty() ? 0.0 : perByte[perByte.size() / 2].first);
    for (size_t i = 0; i < perByte.size() && i < 10; ++i)
      std::printf("  %-44s %9zu %8.1f\n", perByte[i].second->Label.c_str(), perByte[i].second->Bytes.size(),
                  perByte[i].first);
  }
  return 0;
}
