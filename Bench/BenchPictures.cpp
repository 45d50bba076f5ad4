// Documents that cost nothing to read and everything to decode: small DOCX
// files holding 20 pictures of 4000 x 4000 pixels, 5 of 10000 x 10000 and
// one of 10000 x 10000, converted by `qelconvert` to plain text and to PDF
// as separate programs, with wall time and peak resident memory.
//
//   bench_pictures [--qelconvert=PROGRAM] [--runs=N] [--jpeg] [--encoder]
//
// The files are made by Tools/gen_picture_docx.py (python3; flat-colour PNG
// pictures written by the script, JPEG ones by ImageMagick with --jpeg) in
// a fresh folder below /tmp, removed at the end. Each conversion runs N
// times (default 1); the best time and the highest peak are kept. Aims:
// plain text in under 2 s and 200 MiB; PDF either complete in under 20 s
// and 1 GiB, or refused with the limit's message ("Picture is too large to
// decode", limit DecodedPixels). The exit status is 1 when an aim is missed.
// Time aims are for an optimised build on a machine that is not busy.
//
// First, in this process, the writer of page pictures: two pages painted
// at 96 dpi (A4, 794 x 1123 pixels; one of grey text, one of text with a
// coloured heading and a photo-like block), their rows compressed by
// DeflateImageRows and by libdeflate's fastest level (the compressor the
// writer used before), processor time per page (best of 5 x N) and bytes;
// then the whole writer (EncodeSurfacePNG). Aims: DeflateImageRows at most
// half libdeflate's time, its files at most 10 % larger. --encoder measures
// only this part.
#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchSupport.h"
#include "Platform/Deflate.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/RowDeflate.h"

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

double BpicCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A page of text at 96 dpi on white: lines of words in the toy font, and
// with AColour a blue heading and a photo-like block (smooth colour with
// grain) beside the text.
cairo_surface_t* BpicPage(bool AColour)
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 794, 1123);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14.7);
  const char* words[] = {"the", "picture", "of", "a", "page", "holds", "rows", "like", "those", "above", "and",
                         "runs", "one", "colour", "Lorem", "ipsum", "dolor", "sit", "amet,", "consectetur"};
  uint32_t seed = 1;
  double y = 120;
  if (AColour) {
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
    cairo_set_font_size(cr, 24);
    cairo_move_to(cr, 96, y);
    cairo_show_text(cr, "A heading in colour");
    cairo_set_font_size(cr, 14.7);
    y += 40;
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (; y < 1123 - 96; y += 22) {
    if (seed % 11 == 0) y += 14;  // a paragraph's space
    cairo_move_to(cr, 96, y);
    std::string line;
    while (line.size() < 80) {
      seed = seed * 1103515245u + 12345u;
      line += words[(seed >> 16) % 20];
      line += ' ';
    }
    cairo_show_text(cr, line.c_str());
  }
  if (AColour) {
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int py = 400; py < 640; ++py)
      for (int px = 430; px < 700; ++px) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int((seed >> 24) & 7) - 3;
        auto ch = [&](double AV) { return uint32_t(std::clamp(int(AV) + grain, 0, 255)); };
        const uint32_t v = 0xFF000000u | ch(120 + 100 * std::sin(px / 40.0)) << 16 | ch(90 + py / 4.0) << 8 |
                           ch(160 - 80 * std::cos(py / 30.0));
        std::memcpy(data + size_t(py) * size_t(stride) + 4 * size_t(px), &v, 4);
      }
    cairo_surface_mark_dirty(s);
  }
  cairo_destroy(cr);
  return s;
}

// The RGB rows of an opaque surface as the PNG writer compresses them:
// each a filter byte 0 and the samples.
std::string BpicRows(cairo_surface_t* ASurface)
{
  const int w = cairo_image_surface_get_width(ASurface), h = cairo_image_surface_get_height(ASurface);
  const int stride = cairo_image_surface_get_stride(ASurface);
  const uint8_t* data = cairo_image_surface_get_data(ASurface);
  std::string rows;
  rows.reserve(size_t(h) * (1 + 3 * size_t(w)));
  for (int y = 0; y < h; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, data + size_t(y) * size_t(stride) + 4 * size_t(x), 4);
      rows += {char(v >> 16), char(v >> 8), char(v)};
    }
  }
  return rows;
}

// The least processor time of ARounds rounds of ACount calls of AWork, per call.
template <typename TWork>
double BpicBest(int ARounds, int ACount, TWork AWork)
{
  double best = 1e300;
  for (int r = 0; r < ARounds; ++r) {
    const double t0 = BpicCpuSeconds();
    for (int i = 0; i < ACount; ++i) AWork();
    best = std::min(best, (BpicCpuSeconds() - t0) / ACount);
  }
  return best;
}

// The writer of page pictures against libdeflate's fastest level; true
// when its aims are met.
bool BpicEncoder(int ARuns)
{
  std::printf("%-22s %12s %12s %9s %11s %11s %9s %12s\n", "page picture (RGB rows)", "ours ms", "libdeflate",
              "time", "ours bytes", "libdeflate", "size", "writer ms");
  bool ok = true;
  for (const bool colour : {false, true}) {
    cairo_surface_t* page = BpicPage(colour);
    const std::string rows = BpicRows(page);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rows.data());
    std::string ours, theirs, png;
    const double tOurs = BpicBest(ARuns, 5, [&] { ours = DeflateImageRows(bytes, rows.size(), 1 + 794 * 3, 3); });
    const double tTheirs = BpicBest(ARuns, 5, [&] { theirs = DeflateZlib(rows.data(), rows.size(), 1); });
    const double tWriter = BpicBest(ARuns, 5, [&] { EncodeSurfacePNG(page, png); });
    cairo_surface_destroy(page);
    const double time = tOurs / tTheirs, size = double(ours.size()) / double(theirs.size());
    const bool met = time <= 0.5 && size <= 1.10;
    std::printf("%-22s %12.2f %12.2f %9.3f %11zu %11zu %9.3f %12.2f%s\n", colour ? "text, colour, photo" : "grey text",
                tOurs * 1e3, tTheirs * 1e3, time, ours.size(), theirs.size(), size, tWriter * 1e3,
                met ? "" : "  (aim missed)");
    ok = ok && met;
  }
  std::printf("aims (at most half libdeflate's fastest time, at most 10 %% larger) met: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  std::string qelconvert = qelbench::QelconvertBesideBench(), runs = "1", jpeg;
  bool encoderOnly = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--jpeg") == 0 || std::strcmp(argv[i], "--encoder") == 0) {
      if (argv[i][2] == 'j')
        jpeg = "--jpeg";
      else
        encoderOnly = true;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      --i;
    }
  qelbench::TakeOptions(argc, argv, {{"--qelconvert=", &qelconvert}, {"--runs=", &runs}});
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_pictures [--qelconvert=PROGRAM] [--runs=N] [--jpeg] [--encoder]\n");
    return 2;
  }
  const int nRuns = std::max(1, std::atoi(runs.c_str()));
  const bool encoderMet = BpicEncoder(nRuns);
  if (encoderOnly) return encoderMet ? 0 : 1;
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
  return ok && encoderMet ? 0 : 1;
}
