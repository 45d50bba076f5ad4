// Reading a WordprocessingML part through the part classes plus writing it
// back, against lxml's parse plus serialise of the same bytes, both timed
// interleaved in one run; and the peak memory of a read plus write per
// input byte.
//
//   bench_wordml [--rounds=N] [--corpus=DIR] [--package=FILE ...]
//                [--python=PROGRAM] [--memory-all] [--malloc-default]
//
// The parts come from the DOCX packages of DIR (default: the development
// corpus beside the source tree when it is there, else
// Tests/data/wordml-corpus) or from the packages given. Bench/wordml_parts.py
// extracts them and makes cut copies of the largest document part (about
// 100 KB and 400 KB, for the cost per byte against size). Timed: the part
// of median size, the document parts of poi-stress004 and poi-stress010 when
// present, the largest document part and its cut copies.
//
// lxml runs in one Python process beside this one for the whole run
// (wordml_parts.py --serve, needs python3-lxml), timing the batches it is
// asked for; see BenchPeer.h. Each of N rounds (default 11) times, per part,
// a batch of our read plus write and a batch of lxml's parse plus serialise
// (each batch about 0.1 s of processor time), the side going first
// alternating; the round's ratio is our time over lxml's. The summary gives
// per part the median times, the median of the ratios with their quartiles
// and range, our nanoseconds per input byte and the peak heap (a counting
// allocator around one read plus write, the writing included) per input
// byte; then the cost per byte of the largest document part over that of its
// 100 KB cut, ours and lxml's, per round. Part of a large part's cost per
// byte is the machine's (a working set beyond the processor caches), and
// lxml pays it as well. The load average at the start and at the end is
// printed with the figures: on a busy machine the ratios hold better than
// the times.
//
// Both sides run with the C library's heap kept between iterations (no
// trimming, blocks up to 32 MB from the heap rather than fresh mappings;
// --malloc-default keeps the library's defaults). By default the heap of a
// small part stays mapped from one iteration to the next while a large
// part's, above the trim threshold, goes back to the system after every
// iteration and is faulted in again page by page: a cost of repeating the
// work in one process that a single read of the file pays for every size
// alike. --memory-all adds the peak heap per input byte of every part of
// the packages (the largest ten and the median).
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
#include "BenchPeer.h"

namespace {

struct TInput {
  std::string File;
  std::string Label;
  wordmlrt::TPartKind Kind = wordmlrt::TPartKind::Unknown;
  std::string Bytes;
  bool Timed = false;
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
const char* const kSteadyHeap = "glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432";

// The folder the parts were extracted to (the peer reads them from there).
std::string gInputDir;

std::vector<TInput> LoadInputs(const std::vector<std::string>& APackages, const std::string& APython) {
  char tmpl[] = "/tmp/bench-wordml-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return {};
  std::string cmd = APython + " " + Quote(std::string(QEL_SOURCE_DIR) + "/Bench/wordml_parts.py") + " --out " +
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
    in.Timed = f[4] == "1";
    in.Bytes = ReadBytes(in.File);
    all.push_back(std::move(in));
  }
  gInputDir = dir;
  return all;
}

size_t gSink = 0;  // what the timed work made, so it is never left out

// Peak heap of one read plus write, in bytes.
int64_t PeakOf(const TInput& AInput) {
  gInUse = gPeak = 0;
  gCounting = true;
  {
    std::string out = wordmlrt::ReadWrite(AInput.Kind, AInput.Bytes);
    gSink += out.size();
  }
  gCounting = false;
  return gPeak;
}

// One part's timings, one entry per round.
struct TTimes {
  std::vector<double> Ours, Lxml;
  int OurCalls = 1, LxmlCalls = 1;
};

double Median(std::vector<double> AValues) { return qelbench::RatioStats(std::move(AValues)).Median; }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = qelbench::TakeRounds(argc, argv, 11);
  std::vector<std::string> packages;
  std::string corpus, python;
  bool memoryAll = false;
  bool steadyHeap = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpus = argv[i] + 9;
    else if (std::strncmp(argv[i], "--package=", 10) == 0) packages.emplace_back(argv[i] + 10);
    else if (std::strncmp(argv[i], "--python=", 9) == 0) python = argv[i] + 9;
    else if (std::strcmp(argv[i], "--memory-all") == 0) memoryAll = true;
    else if (std::strcmp(argv[i], "--malloc-default") == 0) steadyHeap = false;
    else {
      std::fprintf(stderr, "unknown argument %s (see the top of Bench/BenchWordml.cpp)\n", argv[i]);
      return 2;
    }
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
    // For the peer: glibc reads its tunables when a process starts.
    setenv("GLIBC_TUNABLES", kSteadyHeap, 1);
  }
  const std::vector<TInput> inputs = LoadInputs(packages, python);
  if (inputs.empty()) {
    std::fprintf(stderr, "no parts to measure (packages: %zu)\n", packages.size());
    return 2;
  }
  // Our reading must work on every input before it is timed.
  for (const TInput& in : inputs) {
    if (!in.Timed && !memoryAll) continue;
    try {
      (void)wordmlrt::ReadWrite(in.Kind, in.Bytes);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", in.Label.c_str(), e.what());
      return 2;
    }
  }
  qelbench::TPeerProcess lxml;
  if (!lxml.Start({python, std::string(QEL_SOURCE_DIR) + "/Bench/wordml_parts.py", "--serve"})) {
    std::fprintf(stderr, "cannot start %s\n", python.c_str());
    return 2;
  }
  const double loadBefore = qelbench::LoadAverage();
  // Batch sizes from one call of each side (after a warm-up call).
  std::map<const TInput*, TTimes> times;
  for (const TInput& in : inputs) {
    if (!in.Timed) continue;
    auto work = [&in] { gSink += wordmlrt::ReadWrite(in.Kind, in.Bytes).size(); };
    work();
    TTimes& t = times[&in];
    t.OurCalls = qelbench::CallsFor(qelbench::SecondsPerCall(work, 1));
    lxml.AskSeconds(in.File + " 1");
    const double peer = lxml.AskSeconds(in.File + " 1");
    if (peer < 0) {
      std::fprintf(stderr, "lxml did not answer for %s\n", in.File.c_str());
      return 2;
    }
    t.LxmlCalls = qelbench::CallsFor(peer);
  }
  for (int round = 0; round < rounds; ++round) {
    int k = 0;
    for (auto& [in, t] : times) {
      const TInput* input = in;
      auto work = [input] { gSink += wordmlrt::ReadWrite(input->Kind, input->Bytes).size(); };
      const bool oursFirst = (round + k++) % 2 == 0;
      double ours = 0, peer = 0;
      if (oursFirst) ours = qelbench::SecondsPerCall(work, t.OurCalls);
      peer = lxml.AskSeconds(in->File + " " + std::to_string(t.LxmlCalls));
      if (!oursFirst) ours = qelbench::SecondsPerCall(work, t.OurCalls);
      t.Ours.push_back(ours);
      t.Lxml.push_back(peer);
    }
  }
  const double loadAfter = qelbench::LoadAverage();

  std::printf("read plus write against lxml's parse plus serialise, processor time, %d interleaved rounds "
              "(load average %.1f at the start, %.1f at the end, %ld processors):\n",
              rounds, loadBefore, loadAfter, sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-40s %9s %10s %10s  %-52s %7s %9s\n", "part", "bytes", "ours us", "lxml us",
              "ours/lxml: median (quartiles, all)", "ns/byte", "peak/byte");
  for (const TInput& in : inputs) {
    const auto it = times.find(&in);
    if (it == times.end()) continue;
    const TTimes& t = it->second;
    std::vector<double> ratios;
    for (size_t r = 0; r < t.Ours.size(); ++r) ratios.push_back(t.Lxml[r] > 0 ? t.Ours[r] / t.Lxml[r] : 0);
    const double ours = Median(t.Ours);
    const double size = double(in.Bytes.size());
    std::printf("%-40s %9zu %10.1f %10.1f  %-52s %7.2f %9.1f\n", in.Label.c_str(), in.Bytes.size(), ours * 1e6,
                Median(t.Lxml) * 1e6, qelbench::FormatRatio(qelbench::RatioStats(ratios)).c_str(), ours * 1e9 / size,
                double(PeakOf(in)) / size);
  }
  // Linearity: the largest document part against its 100 KB cut, per round.
  const TInput* whole = nullptr;
  const TInput* cut = nullptr;
  for (const TInput& in : inputs)
    if (in.Timed && in.Label.find('@') == std::string::npos && (!whole || in.Bytes.size() > whole->Bytes.size()))
      whole = &in;
  if (whole)
    for (const TInput& in : inputs)
      if (in.Label == whole->Label + "@100K") cut = &in;
  if (whole && cut) {
    const TTimes& w = times[whole];
    const TTimes& c = times[cut];
    const double scale = double(cut->Bytes.size()) / double(whole->Bytes.size());
    std::vector<double> ours, peer;
    for (size_t r = 0; r < w.Ours.size(); ++r) {
      ours.push_back(c.Ours[r] > 0 ? w.Ours[r] / c.Ours[r] * scale : 0);
      peer.push_back(c.Lxml[r] > 0 ? w.Lxml[r] / c.Lxml[r] * scale : 0);
    }
    std::printf("\ncost per byte of %s (%zu bytes) over its 100 KB cut:\n  ours %s\n  lxml %s\n",
                whole->Label.c_str(), whole->Bytes.size(), qelbench::FormatRatio(qelbench::RatioStats(ours)).c_str(),
                qelbench::FormatRatio(qelbench::RatioStats(peer)).c_str());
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
  lxml.Stop();
  std::system(("rm -rf " + Quote(gInputDir)).c_str());
  return 0;
}
