// DOCX to HTML: reading a generated DOCX of about 10, 100 and 300 pages and
// writing it as an HTML page, against pandoc converting the same file
// (`pandoc -f docx -t html`) in the same run.
//
//   bench_html [--pandoc=PROGRAM] [--malloc-default] [google-benchmark flags]
//
// DocxToHtml/N   our read plus write of the N-page file, in memory (the
//                page goes to a memory stream; the documents have no
//                pictures, so no files are written); counters: pages,
//                ms/page, peakKiB/page (highest heap in use during one
//                conversion).
// pandoc/N       pandoc's conversion of the same file to a file, as manual
//                (wall) time of the whole program run.
// After the runs a summary gives per size the best of three of each side,
// pandoc's time over ours (the aim: at least 10), and the time and peak
// memory of 300 pages over those of 100 (the aim: at most 3.3 each); the
// exit status is 1 when an aim is missed or pandoc fails.
//
// The files are made by the benchmark in a fresh folder below /tmp, removed
// at the end: `python3` packs the parts (a
// document part of paragraphs with bold and italic runs, a heading style
// every ten paragraphs and a three-by-three table per page). A page is
// taken as six paragraphs of about 80 words.
//
// The in-process runs keep freed memory in the heap (mallopt: no trimming, no
// separate mappings below 32 MiB; `--malloc-default` turns that off), as the
// RTF and WordprocessingML benchmarks do: otherwise every run of the larger
// document faults its buffers in afresh, and on a virtual machine those page
// faults alone make 300 pages look more than linear.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/windows/QELPlatform_Linux.h"

extern char** environ;

#include "BenchCountingHeap.h"

namespace {

constexpr int32_t kParasPerPage = 6;
const int32_t kSizes[] = {10, 100, 300};
std::string gPandoc = "pandoc";
std::string gDir;
std::map<int32_t, std::string> gFiles;  // pages -> DOCX file

// ---- Generated files -------------------------------------------------------------

std::string BhWords(uint32_t& ASeed, uint32_t AMin, uint32_t ASpread)
{
  static const char* const kWords[] = {"html",  "page",  "the",   "of",    "writes", "every", "word",   "class",
                                       "style", "table", "cell",  "a",     "text",   "and",   "is",     "in",
                                       "run",   "font",  "color", "block", "list",   "item",  "heading", "rule"};
  auto next = [&]() { return ASeed = ASeed * 1664525u + 1013904223u; };
  const uint32_t n = AMin + (next() >> 8) % ASpread;
  std::string text;
  for (uint32_t i = 0; i < n; ++i) {
    if (i) text += ' ';
    text += kWords[(next() >> 8) % (sizeof kWords / sizeof *kWords)];
  }
  return text;
}

std::string BhRun(const std::string& AText, const char* AProps = "")
{
  std::string r = "<w:r>";
  if (*AProps) r += std::string("<w:rPr>") + AProps + "</w:rPr>";
  return r + "<w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
}

std::string BhDocumentPart(int32_t APages)
{
  uint32_t seed = 4711;
  std::string body;
  for (int32_t page = 0; page < APages; ++page) {
    for (int32_t i = 0; i < kParasPerPage; ++i) {
      const int32_t index = page * kParasPerPage + i;
      if (index % 10 == 0) {
        body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + BhRun(BhWords(seed, 3, 4)) + "</w:p>";
        continue;
      }
      body += "<w:p>" + BhRun(BhWords(seed, 30, 20) + " ") + BhRun(BhWords(seed, 2, 3), "<w:b/>") +
              BhRun(" " + BhWords(seed, 30, 20) + " ") + BhRun(BhWords(seed, 2, 3), "<w:i/>") + BhRun(".") +
              "</w:p>";
    }
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < 3; ++c) body += "<w:gridCol w:w=\"3000\"/>";
    body += "</w:tblGrid>";
    for (int r = 0; r < 3; ++r) {
      body += "<w:tr>";
      for (int c = 0; c < 3; ++c)
        body += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p>" + BhRun(BhWords(seed, 1, 4)) +
                "</w:p></w:tc>";
      body += "</w:tr>";
    }
    body += "</w:tbl>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" "
         "w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

const char kBhContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";

const char kBhRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

const char kBhDocRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

const char kBhStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"
    "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/>"
    "</w:rPr></w:style></w:styles>";

// Runs AArgv without a shell; answers its exit status (-1 when it did not
// start or did not end by itself) and its wall time.
int BhSpawn(const std::vector<std::string>& AArgv, double& ASeconds)
{
  std::vector<char*> argv;
  for (const std::string& a : AArgv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  ASeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BhWriteFile(const std::string& APath, const std::string& AData)
{
  std::ofstream out(APath, std::ios::binary);
  out << AData;
  return bool(out);
}

// Makes the DOCX files of kSizes in a fresh folder.
bool BhMakeFiles()
{
  char dirTemplate[] = "/tmp/bench_html.XXXXXX";
  if (!mkdtemp(dirTemplate)) return false;
  gDir = dirTemplate;
  const std::vector<std::pair<std::string, std::string>> fixed = {{"[Content_Types].xml", kBhContentTypes},
                                                                  {"_rels/.rels", kBhRels},
                                                                  {"word/_rels/document.xml.rels", kBhDocRels},
                                                                  {"word/styles.xml", kBhStyles}};
  for (const char* sub : {"/_rels", "/word", "/word/_rels"})
    if (mkdir((gDir + sub).c_str(), 0700) != 0) return false;
  for (const auto& [name, data] : fixed)
    if (!BhWriteFile(gDir + "/" + name, data)) return false;
  for (int32_t pages : kSizes) {
    if (!BhWriteFile(gDir + "/word/document.xml", BhDocumentPart(pages))) return false;
    const std::string file = gDir + "/pages" + std::to_string(pages) + ".docx";
    std::vector<std::string> argv = {
        "python3", "-c",
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name in sys.argv[3:]: z.write(sys.argv[2] + '/' + name, name)\n",
        file, gDir};
    for (const auto& part : fixed) argv.push_back(part.first);
    argv.push_back("word/document.xml");
    double seconds = 0;
    if (BhSpawn(argv, seconds) != 0) return false;
    gFiles[pages] = file;
  }
  return true;
}

// ---- The two sides -----------------------------------------------------------------

struct TBhFigures {
  double Seconds = 1e300;
  int64_t Peak = 0;
  int64_t Bytes = 0;  // size of the page
};

// One conversion of AFile, timed and counted.
TBhFigures BhConvert(const std::string& AFile)
{
  TBhFigures f;
  gInUse = gPeak = 0;
  gCounting = true;
  const auto t0 = std::chrono::steady_clock::now();
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
    TMemoryStream page;
    TQELWriteHTML(&doc).SaveToStream(page);
    f.Bytes = page.GetSize();
  }
  f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  gCounting = false;
  f.Peak = gPeak;
  return f;
}

double BhPandoc(const std::string& AFile)
{
  double seconds = 0;
  const int rc = BhSpawn({gPandoc, "-f", "docx", "-t", "html", "-o", AFile + ".pandoc.html", AFile}, seconds);
  return rc == 0 ? seconds : -1;
}

void BM_DocxToHtml(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  TBhFigures best;
  for (auto _ : AState) {
    const TBhFigures run = BhConvert(gFiles[pages]);
    if (run.Seconds < best.Seconds) best.Seconds = run.Seconds;
    best.Peak = std::max(best.Peak, run.Peak);
  }
  AState.counters["pages"] = pages;
  AState.counters["ms/page"] = best.Seconds * 1000.0 / pages;
  AState.counters["peakKiB/page"] = double(best.Peak) / 1024.0 / pages;
}

void BM_Pandoc(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  for (auto _ : AState) {
    const double seconds = BhPandoc(gFiles[pages]);
    if (seconds < 0) {
      AState.SkipWithError("pandoc failed");
      break;
    }
    AState.SetIterationTime(seconds);
  }
  AState.counters["pages"] = pages;
}

// Best of three per side and size; answers whether every aim holds.
bool BhSummary()
{
  struct TRow {
    int32_t Pages;
    double Ours, Pandoc;
    int64_t Peak, Bytes;
  };
  std::vector<TRow> rows;
  bool ok = true;
  for (int32_t pages : kSizes) {
    TRow r{pages, 1e300, 1e300, 0, 0};
    for (int run = 0; run < 3; ++run) {
      const TBhFigures f = BhConvert(gFiles[pages]);
      r.Ours = std::min(r.Ours, f.Seconds);
      r.Peak = std::max(r.Peak, f.Peak);
      r.Bytes = f.Bytes;
      const double p = BhPandoc(gFiles[pages]);
      if (p < 0) ok = false;
      else r.Pandoc = std::min(r.Pandoc, p);
    }
    rows.push_back(r);
  }
  std::printf("\nDOCX to HTML (best of 3 each):\n%6s %10s %11s %9s %10s %10s\n", "pages", "ours ms", "pandoc ms",
              "pandoc/us", "peak MiB", "page KiB");
  for (const TRow& r : rows) {
    const double ratio = r.Pandoc / r.Ours;
    ok = ok && ratio >= 10;
    std::printf("%6d %10.1f %11.1f %9.1f %10.2f %10.1f\n", r.Pages, r.Ours * 1000, r.Pandoc * 1000, ratio,
                double(r.Peak) / 1048576.0, double(r.Bytes) / 1024.0);
  }
  const TRow& hundred = rows[1];
  const TRow& three = rows[2];
  const double time = three.Ours / hundred.Ours, peak = double(three.Peak) / double(std::max<int64_t>(1, hundred.Peak));
  std::printf("300 over 100 pages: time %.2f, peak memory %.2f (aim: at most 3.3 each)\n", time, peak);
  ok = ok && time <= 3.3 && peak <= 3.3;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--pandoc=", 9) == 0) {
      gPandoc = argv[i] + 9;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      --i;
    }
  qelbench::SteadyHeapUnlessAsked(argc, argv);
  QELInstallLinuxBackend();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!BhMakeFiles()) {
    std::fprintf(stderr, "bench_html: could not make the DOCX files (needs python3) in %s\n", gDir.c_str());
    return 1;
  }
  for (int32_t pages : kSizes) {
    benchmark::RegisterBenchmark("DocxToHtml", BM_DocxToHtml)->Arg(pages)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pandoc", BM_Pandoc)->Arg(pages)->UseManualTime()->Iterations(3)->Unit(
        benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool ok = BhSummary();
  QELRemoveLinuxBackend();
  std::error_code ignored;
  std::filesystem::remove_all(gDir, ignored);
  return ok ? 0 : 1;
}
