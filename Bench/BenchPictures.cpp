// Documents that cost nothing to read and everything to decode: small DOCX
// files holding 20 pictures of 4000 x 4000 pixels, 5 of 10000 x 10000 and
// one of 10000 x 10000, converted by `qelconvert` to plain text and to PDF
// as separate programs, with wall time and peak resident memory.
//
//   bench_pictures [--qelconvert=PROGRAM] [--runs=N] [--jpeg]
//
// The files are made by Tools/gen_picture_docx.py (python3; flat-colour PNG
// pictures written by the script, JPEG ones by ImageMagick with --jpeg) in
// a fresh folder below /tmp, removed at the end. Each conversion runs N
// times (default 1); the best time and the highest peak are kept. Aims:
// plain text in under 2 s and 200 MiB; PDF either complete in under 20 s
// and 1 GiB, or refused with the limit's message ("Picture is too large to
// decode", limit DecodedPixels). The exit status is 1 when an aim is missed.
// Time aims are for an optimised build on a machine that is not busy.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchSupport.h"

namespace {

struct TBpicFile {
  const char* Name;
  int Count, Width, Height;
};

const TBpicFile kBpicFiles[] = {
    {"p20x4000", 20, 4000, 4000}, {"p5x10000", 5, 10000, 10000}, {"p1x10000", 1, 10000, 10000}};

std::string BpicRead(const std::string& AFile)
{
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  std::string qelconvert = qelbench::QelconvertBesideBench(), runs = "1", jpeg;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--jpeg") == 0) {
      jpeg = "--jpeg";
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      --i;
    }
  qelbench::TakeOptions(argc, argv, {{"--qelconvert=", &qelconvert}, {"--runs=", &runs}});
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_pictures [--qelconvert=PROGRAM] [--runs=N] [--jpeg]\n");
    return 2;
  }
  const int nRuns = std::max(1, std::atoi(runs.c_str()));
  qelbench::TScratchDir dir("bench_pictures");
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_picture_docx.py";
  bool ok = dir.Ok(), made = dir.Ok();
  std::printf("%-10s %-4s %9s %9s  %s\n", "file", "to", "best s", "peak MiB", "outcome");
  for (const TBpicFile& f : kBpicFiles) {
    if (!made) break;
    const std::string docx = dir.Path() + "/" + f.Name + ".docx";
    std::vector<std::string> make = {"python3", maker, docx, std::to_string(f.Count), std::to_string(f.Width),
                                     std::to_string(f.Height)};
    if (!jpeg.empty()) make.push_back(jpeg);
    if (qelbench::RunMeasured(make, dir.Path() + "/cost").Status != 0) {
      std::fprintf(stderr, "bench_pictures: could not make %s (needs python3%s)\n", docx.c_str(),
                   jpeg.empty() ? "" : " and ImageMagick");
      ok = made = false;
      break;
    }
    for (const char* ext : {"txt", "pdf"}) {
      const bool pdf = std::strcmp(ext, "pdf") == 0;
      double best = 1e300;
      int64_t peak = 0;
      int status = 0;
      std::string said;
      for (int run = 0; run < nRuns; ++run) {
        const std::string out = dir.Path() + "/out." + ext, log = dir.Path() + "/log";
        // qelconvert writes its messages to standard error: through a shell
        // into the log.
        const qelbench::TRunCost cost = qelbench::RunMeasured(
            {"sh", "-c", "exec \"$0\" \"$1\" \"$2\" 2>\"$3\"", qelconvert, docx, out, log}, dir.Path() + "/cost");
        best = std::min(best, cost.Seconds);
        peak = std::max(peak, cost.PeakBytes);
        status = cost.Status;
        said = BpicRead(log);
      }
      const double mib = double(peak) / 1048576.0;
      const bool refused = status != 0 && said.find("Picture is too large to decode") != std::string::npos;
      bool met;
      std::string outcome;
      if (!pdf) {
        met = status == 0 && best < 2 && mib < 200;
        outcome = status == 0 ? "converted" : "failed: " + said;
      } else {
        met = (status == 0 && best < 20 && mib < 1024) || refused;
        outcome = status == 0 ? "converted" : refused ? "refused by the limit DecodedPixels" : "failed: " + said;
      }
      while (!outcome.empty() && (outcome.back() == '\n' || outcome.back() == '\r')) outcome.pop_back();
      std::printf("%-10s %-4s %9.2f %9.1f  %s%s\n", f.Name, ext, best, mib, outcome.c_str(),
                  met ? "" : "  (aim missed)");
      ok = ok && met;
    }
  }
  std::printf("aims (text: under 2 s and 200 MiB; PDF: under 20 s and 1 GiB, or the limit's error) met: %s\n",
              ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
