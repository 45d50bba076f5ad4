// DOCX reading: loading a generated DOCX of about 10, 100 and 300 pages into
// a document, with time and peak memory per size and how both grow.
//
//   bench_docx [--rounds=N] [google-benchmark flags]
//
// LoadDocx/N   one load of the N-page file (TQELReadDOCX::LoadFromFile into a
//              fresh document, the reader and its part trees freed, the
//              document not); the time is processor time; counters: pages,
//              ms/page (best load), peakKiB/page (the peak of one cold load
//              made after the timed ones, see below).
// After the runs a summary gives per size the best time of seven loads, the
// best "cold" time of three and their highest peak memory, and the time and peak memory
// of 300 pages over those of 100 (the aim: at most 3.3 each, a load that
// grows linearly with its input); the exit status is 1 when an aim is missed.
//
// Times are processor time (CLOCK_PROCESS_CPUTIME_ID, the kernel's share
// included), steadier than wall time on a shared machine; the python-docx
// side below is timed the same way (time.process_time).
//
// Peak memory is the growth of the resident set during one load: the kernel's
// high-water mark is reset just before the load (/proc/self/clear_refs) and
// read right after, less the resident size at the start. Freed heap is given
// back first (malloc_trim) so that one load does not live on the last one's.
// Such a load is measured apart from the timed ones: after malloc_trim every
// heap page the load touches is a fresh page fault, which on a virtual
// machine can cost several times the load itself. Its time is the summary's
// "cold ms" (about what a fresh process pays); "ms" is a load on the heap the
// process already has, as python-docx's best of seven is.
//
// The files are made at the start in a fresh folder below /tmp, removed at
// the end, by `python3` with a fixed seed, so every run reads the same parts:
// a styles part, a numbering part and a footnotes part, and per page six
// paragraphs of about 80 words with bold, italic and coloured runs, a heading
// every ten paragraphs, a bulleted list item, a footnote reference and a
// three-by-three table.
//
// In the same run the summary sets the load against two outside programs.
// python-docx (python3-docx) runs in one Python process beside this one for
// the whole comparison, timing the batches it is asked for (see
// BenchPeer.h); in each of --rounds=N rounds (default 9) both sides time a
// batch (about 0.1 s of processor time) of the same work on every file, the
// side going first alternating, and each round gives a ratio, python-docx's
// time over ours; the medians, quartiles and ranges of the ratios are
// printed, with the load average at the start and end of the rounds:
//   - opening each file and walking the text of every paragraph, those in
//     table cells included, against our load plus GetFileText (aim: ours
//     at least 5 times faster);
//   - the document component's load plus DOCX save (TVerso, file to file)
//     against python-docx's Document(FILE).save(OUT) (aim: ours at least 5
//     times faster); with it, per round, our load plus save of 300 pages
//     over that of 100 (linear: about 3), and the time of deflating the
//     parts of the 100-page file at zipfile's level (libdeflate, level 6)
//     over python-docx's load and save of it: the share of its time that
//     compression alone would take.
// Then the peak resident memory of `qelconvert FILE out.txt` against
// `soffice --headless --convert-to txt` on the 100-page file, both measured
// by `/usr/bin/time -f %M` (aim: ours at most a fifth). qelconvert is the
// one of this build tree: <build>/Examples/qelconvert/qelconvert beside
// <build>/Bench/bench_docx.
// A missing outside program is a failure that names its Debian package.
//
//   bench_docx --processes [--rounds=N]
//
// Load plus save as whole programs, startup included: `qelconvert FILE
// OUT.docx` against a python3 process that imports python-docx and runs
// Document(FILE).save(OUT), on the 100- and 300-page books that
// Tools/gen_bench_docx.py writes (pictures included). In each of N rounds
// (default 7) each side runs three times in turn, the side going first
// alternating, and the round gives the ratio of our processor time (user
// plus system, of the whole process) over python-docx's; the median,
// quartiles and range are printed with the load average. Aim: at most 0.5
// at 300 pages.
//
//   bench_docx --loadsave FILE [N]
//
// For profiling one file: the component's load of FILE and its DOCX save to
// memory, N times (default 10), printing the best processor time of each
// step (CLOCK_PROCESS_CPUTIME_ID, steadier than wall time on a shared
// machine) and of the whole.
//
//   bench_docx --save FILE [N [pieces|whole]]
//
// For profiling the writer alone: FILE read once, then its DOCX save to
// memory N times (default 10) with the body written a few blocks at a time
// (as always) and as one tree (or only the one named), printing the best
// processor time of each.
//
//   bench_docx --load FILE [N]
//
// For profiling the reader alone: its load of FILE into a fresh document, N
// times (default 10), each the best of N with the page faults of the load:
// on the process's heap, right after malloc_trim, and with the document
// freed inside the timing.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchPeer.h"
#include "BenchSupport.h"
#include "Platform/Deflate.h"
#include "Platform/Zip.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

extern char** environ;

namespace {

const int32_t kBdSizes[] = {10, 100, 300};
std::string gBdDir;
std::map<int32_t, std::string> gBdFiles;  // pages -> DOCX file

// Writes one DOCX: python3 -c kBdMaker FILE PAGES SEED.
const char kBdMaker[] = R"PY(
import random, sys, zipfile
path, pages, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006'
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
WORDS = ('docx reader paragraph run table cell style list item note the of and a in is '
         'page font bold colour heading word text number level section').split()
def words(lo, hi): return ' '.join(rnd.choice(WORDS) for _ in range(rnd.randint(lo, hi)))
def run(text, props=''):
    rpr = '<w:rPr>%s</w:rPr>' % props if props else ''
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, text)
body, notes, para = [], [], 0
for page in range(pages):
    for i in range(6):
        if para % 10 == 0:
            body.append('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>%s</w:p>' % run(words(3, 6)))
        elif i == 3:
            body.append('<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/>'
                        '<w:numId w:val="1"/></w:numPr></w:pPr>%s</w:p>' % run(words(8, 16)))
        else:
            body.append('<w:p><w:pPr><w:jc w:val="both"/></w:pPr>' + run(words(25, 40) + ' ') +
                        run(words(2, 4), '<w:b/>') + run(' ' + words(25, 40) + ' ') +
                        run(words(2, 4), '<w:i/><w:color w:val="%06X"/>' % rnd.randrange(1 << 24)) +
                        run('.') + '</w:p>')
        para += 1
    notes.append('<w:footnote w:id="%d"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>'
                 '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/></w:r>%s</w:p>'
                 '</w:footnote>' % (page + 1, run(' ' + words(5, 12))))
    body.append('<w:p>%s<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                '<w:footnoteReference w:id="%d"/></w:r></w:p>' % (run(words(4, 8)), page + 1))
    rows = ''.join('<w:tr>%s</w:tr>' % ''.join(
        '<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>' % run(words(1, 4))
        for _ in range(3)) for _ in range(3))
    body.append('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4"/>'
                '<w:bottom w:val="single" w:sz="4"/></w:tblBorders></w:tblPr><w:tblGrid>'
                + '<w:gridCol w:w="3000"/>' * 3 + '</w:tblGrid>' + rows + '</w:tbl>')
document = (HEAD + '<w:document %s><w:body>%s<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" '
            'w:right="1417" w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>'
            '</w:sectPr></w:body></w:document>' % (W, ''.join(body)))
sep = ('<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
       '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
       '</w:footnote>')
footnotes = HEAD + '<w:footnotes %s>%s%s</w:footnotes>' % (W, sep, ''.join(notes))
def style(kind, sid, name, inner=''):
    return '<w:style w:type="%s" w:styleId="%s"><w:name w:val="%s"/>%s</w:style>' % (kind, sid, name, inner)
styles = (HEAD + '<w:styles %s><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
          'w:hAnsi="Liberation Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>' % W
          + style('paragraph', 'Normal', 'Normal').replace('w:styleId', 'w:default="1" w:styleId')
          + style('paragraph', 'Heading1', 'heading 1', '<w:basedOn w:val="Normal"/><w:pPr><w:keepNext/>'
                  '<w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr>')
          + style('paragraph', 'ListParagraph', 'List Paragraph', '<w:basedOn w:val="Normal"/>'
                  '<w:pPr><w:ind w:left="720"/></w:pPr>')
          + style('paragraph', 'FootnoteText', 'footnote text', '<w:basedOn w:val="Normal"/>'
                  '<w:rPr><w:sz w:val="18"/></w:rPr>') + '</w:styles>')
numbering = (HEAD + '<w:numbering %s><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>'
             '<w:numFmt w:val="bullet"/><w:lvlText w:val="&#8226;"/><w:pPr><w:ind w:left="720" w:hanging="360"/>'
             '</w:pPr></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
             '</w:numbering>' % W)
part = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
over = ''.join('<Override PartName="/word/%s.xml" ContentType="%s%s+xml"/>' % (n, part, t) for n, t in
               (('document', 'document.main'), ('styles', 'styles'), ('numbering', 'numbering'),
                ('footnotes', 'footnotes')))
types = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>%s</Types>' % over)
def rels(*targets):
    return (HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + ''.join('<Relationship Id="rId%d" Type="%s/%s" Target="%s"/>' % (i + 1, R, k, t)
                      for i, (k, t) in enumerate(targets)) + '</Relationships>')
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', types)
    z.writestr('_rels/.rels', rels(('relationships/officeDocument', 'word/document.xml')))
    z.writestr('word/_rels/document.xml.rels', rels(('relationships/styles', 'styles.xml'),
               ('relationships/numbering', 'numbering.xml'), ('relationships/footnotes', 'footnotes.xml')))
    z.writestr('word/document.xml', document)
    z.writestr('word/styles.xml', styles)
    z.writestr('word/numbering.xml', numbering)
    z.writestr('word/footnotes.xml', footnotes)
)PY";

// Runs AArgv without a shell; answers whether it ended with status 0.
bool BdRun(const std::vector<std::string>& AArgv)
{
  std::vector<char*> argv;
  for (const std::string& a : AArgv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first line of AFile (empty when missing).
std::string BdFirstLine(const std::string& AFile)
{
  std::ifstream in(AFile);
  std::string line;
  std::getline(in, line);
  return line;
}

bool BdMakeFiles()
{
  char dirTemplate[] = "/tmp/bench_docx.XXXXXX";
  if (!mkdtemp(dirTemplate)) return false;
  gBdDir = dirTemplate;
  for (int32_t pages : kBdSizes) {
    const std::string file = gBdDir + "/pages" + std::to_string(pages) + ".docx";
    if (!BdRun({"python3", "-c", kBdMaker, file, std::to_string(pages), "4711"})) return false;
    gBdFiles[pages] = file;
  }
  return true;
}

// One trial load per file before any timing, so that a reader fault is
// reported by name rather than ending the program mid-run.
bool BdFilesLoad()
{
  for (const auto& [pages, file] : gBdFiles) try {
      TQELErrorManager errors;
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      TQELReadDOCX(&doc).LoadFromFile(U16(file));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_docx: %s does not load: %s\n", file.c_str(), e.what());
      return false;
    }
  return true;
}

// A "VmRSS:" or "VmHWM:" line of /proc/self/status in bytes (0 when missing).
int64_t BdStatusBytes(const char* AKey)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(AKey, 0) == 0) return std::atoll(line.c_str() + std::strlen(AKey)) * 1024;
  return 0;
}

// Minor page faults of the process so far.
int64_t BdMinorFaults()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct TBdFigures {
  double Seconds = 0;
  int64_t Peak = 0;    // resident growth during the load
  int64_t Blocks = 0;  // paragraphs and tables of the main text: the load did its work
};

// One load of AFile. ACold: freed heap is given back first and the peak
// memory measured (see the unit comment); otherwise Peak stays 0.
TBdFigures BdLoad(const std::string& AFile, bool ACold)
{
  TBdFigures f;
  int64_t start = 0;
  if (ACold) {
    malloc_trim(0);
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // high-water mark := current resident size
    reset.close();
    start = BdStatusBytes("VmRSS:");
  }
  {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    const double t0 = qelbench::CpuSeconds();
    TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
    f.Seconds = qelbench::CpuSeconds() - t0;
    if (ACold) f.Peak = std::max<int64_t>(0, BdStatusBytes("VmHWM:") - start);
    f.Blocks = doc.GetLogParas()->Count();
  }
  return f;
}

// Our side of the python-docx comparison: the load and the text of the
// whole document; answers the seconds, ATextSeconds those of the text
// alone, ALength the text's length.
double BdLoadText(const std::string& AFile, double& ATextSeconds, size_t& ALength)
{
  const double t0 = qelbench::CpuSeconds();
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
  const double t1 = qelbench::CpuSeconds();
  ALength = doc.GetFileText().size();
  const double t2 = qelbench::CpuSeconds();
  ATextSeconds = t2 - t1;
  return t2 - t0;
}

// The python-docx peer (/usr/bin/python3 -c kBdPyPeer): for a line "text FILE
// N" it opens FILE and walks the text of every paragraph, nested table cells
// included, N times; for "save FILE OUT N" it makes Document(FILE).save(OUT)
// N times; for "chars FILE" it answers the count of characters it walked.
// Each answer is the processor seconds per time.
const char kBdPyPeer[] = R"PY(
import sys, time
from docx import Document
def walk(container):
    n = 0
    for p in container.paragraphs:
        n += len(p.text)
    for t in container.tables:
        for row in t.rows:
            for cell in row.cells:
                n += walk(cell)
    return n
for line in sys.stdin:
    words = line.split()
    if words[0] == 'chars':
        print(walk(Document(words[1])), flush=True)
        continue
    n = int(words[-1])
    t0 = time.process_time()
    for _ in range(n):
        if words[0] == 'text':
            walk(Document(words[1]))
        else:
            Document(words[1]).save(words[2])
    print('%.9f' % ((time.process_time() - t0) / n), flush=True)
)PY";

// Our side of the load-and-save comparison: the component reads AFile and
// writes it as DOCX to AOut; answers the seconds.
double BdLoadSave(const std::string& AFile, const std::string& AOut)
{
  const double t0 = qelbench::CpuSeconds();
  TVerso verso(nullptr);
  verso.LoadFromFile(U16(AFile));
  verso.SaveToFile(U16(AOut));
  return qelbench::CpuSeconds() - t0;
}

// The parts of AFile, uncompressed.
std::vector<std::string> BdParts(const std::string& AFile)
{
  std::vector<std::string> parts;
  TFileStream in(U16(AFile), fmOpenRead | fmShareDenyNone);
  TZipFile zip;
  zip.Open(in, zmRead);
  for (int32_t i = 0; i < zip.FileCount(); ++i) parts.push_back(zip.Read(i)->ReadRemaining());
  return parts;
}

// Deflates every part at the level python's zipfile uses (zlib's default,
// 6), with libdeflate.
size_t BdDeflateAll(const std::vector<std::string>& AParts)
{
  size_t total = 0;
  std::string out;
  for (const std::string& p : AParts) {
    out.resize(DeflateRawBound(p.size()));
    total += DeflateRaw(p.data(), p.size(), out.data(), out.size(), 6);
  }
  return total;
}

// Peak resident memory in KiB of AArgv by /usr/bin/time -f %M (0 on failure).
int64_t BdPeakKiB(const std::vector<std::string>& AArgv)
{
  const std::string report = gBdDir + "/time.txt";
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", report};
  argv.insert(argv.end(), AArgv.begin(), AArgv.end());
  std::filesystem::remove(report);
  if (!BdRun(argv)) return 0;
  return std::atoll(BdFirstLine(report).c_str());
}

// The comparison with python-docx and soffice; answers whether the aims hold.
bool BdOutsideSummary(int ARounds)
{
  bool ok = true;
  qelbench::TPeerProcess py;
  // The system's interpreter: the Debian package is installed for it, not
  // for another python3 that may come first on PATH.
  if (!py.Start({"/usr/bin/python3", "-c", kBdPyPeer}) || py.AskSeconds("text " + gBdFiles[10] + " 1") < 0) {
    std::printf("python-docx failed (needs the Debian package python3-docx)\n");
    return false;
  }
  // The work of each comparison, ours and python-docx's, per file.
  struct TWork {
    int32_t Pages = 0;
    bool Save = false;
    std::function<void()> Ours;
    std::string Peer;
    int OurCalls = 1, PeerCalls = 1;
    std::vector<double> OurTimes, PeerTimes;
  };
  std::vector<TWork> works;
  size_t sink = 0;
  for (const bool save : {false, true})
    for (int32_t pages : kBdSizes) {
      const std::string& file = gBdFiles[pages];
      TWork w;
      w.Pages = pages;
      w.Save = save;
      if (save) {
        const std::string out = gBdDir + "/ours-saved.docx";
        w.Ours = [file, out] { BdLoadSave(file, out); };
        w.Peer = "save " + file + " " + gBdDir + "/py-saved.docx";
      } else {
        w.Ours = [file, &sink] {
          double text = 0;
          size_t chars = 0;
          BdLoadText(file, text, chars);
          sink += chars;
        };
        w.Peer = "text " + file;
      }
      works.push_back(std::move(w));
    }
  const std::vector<std::string> parts = BdParts(gBdFiles[100]);
  auto deflate = [&parts, &sink] { sink += BdDeflateAll(parts); };
  deflate();
  const int deflateCalls = qelbench::CallsFor(qelbench::SecondsPerCall(deflate, 1));
  std::vector<double> deflateTimes;
  for (TWork& w : works) {
    w.Ours();
    w.OurCalls = qelbench::CallsFor(qelbench::SecondsPerCall(w.Ours, 1));
    w.PeerCalls = qelbench::CallsFor(py.AskSeconds(w.Peer + " 1"));
  }
  const double loadBefore = qelbench::LoadAverage();
  for (int round = 0; round < ARounds; ++round) {
    for (size_t k = 0; k < works.size(); ++k) {
      TWork& w = works[k];
      const bool oursFirst = (size_t(round) + k) % 2 == 0;
      double ours = 0;
      if (oursFirst) ours = qelbench::SecondsPerCall(w.Ours, w.OurCalls);
      const double peer = py.AskSeconds(w.Peer + " " + std::to_string(w.PeerCalls));
      if (!oursFirst) ours = qelbench::SecondsPerCall(w.Ours, w.OurCalls);
      w.OurTimes.push_back(ours);
      w.PeerTimes.push_back(peer);
    }
    deflateTimes.push_back(qelbench::SecondsPerCall(deflate, deflateCalls));
  }
  const double loadAfter = qelbench::LoadAverage();
  const long long pyChars = std::atoll(py.Ask("chars " + gBdFiles[100]).c_str());
  py.Stop();
  double textSeconds = 0;
  size_t ourChars = 0;
  BdLoadText(gBdFiles[100], textSeconds, ourChars);

  std::printf("\nagainst python-docx, processor time, %d interleaved rounds (load average %.1f at the start, %.1f at "
              "the end, %ld processors); ratio: python-docx's time over ours (aim: at least 5)\n",
              ARounds, loadBefore, loadAfter, sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-24s %6s %10s %10s  %s\n", "work", "pages", "ours ms", "py ms", "ratio: median (quartiles, all)");
  for (const TWork& w : works) {
    std::vector<double> ratios;
    for (size_t r = 0; r < w.OurTimes.size(); ++r) ratios.push_back(w.PeerTimes[r] / w.OurTimes[r]);
    const qelbench::TRatioStats stats = qelbench::RatioStats(ratios);
    std::printf("%-24s %6d %10.1f %10.1f  %s\n", w.Save ? "load plus DOCX save" : "load plus text", w.Pages,
                qelbench::RatioStats(w.OurTimes).Median * 1000, qelbench::RatioStats(w.PeerTimes).Median * 1000,
                qelbench::FormatRatio(stats).c_str());
    ok = ok && stats.Median >= 5.0;
  }
  std::printf("characters of the 100-page text: ours %zu, python-docx %lld\n", ourChars, pyChars);
  // Per round: load plus save of 300 pages over 100, and the deflate share.
  const TWork* save100 = nullptr;
  const TWork* save300 = nullptr;
  for (const TWork& w : works) {
    if (w.Save && w.Pages == 100) save100 = &w;
    if (w.Save && w.Pages == 300) save300 = &w;
  }
  if (save100 && save300) {
    std::vector<double> growth, share;
    for (size_t r = 0; r < save100->OurTimes.size(); ++r) {
      growth.push_back(save300->OurTimes[r] / save100->OurTimes[r]);
      share.push_back(deflateTimes[r] / save100->PeerTimes[r]);
    }
    std::printf("our load plus save, 300 pages over 100: %s\n",
                qelbench::FormatRatio(qelbench::RatioStats(growth)).c_str());
    std::printf("deflating the 100-page file's parts at zipfile's level (libdeflate, %.1f ms) over python-docx's load "
                "and save of it: %s\n",
                qelbench::RatioStats(deflateTimes).Median * 1000,
                qelbench::FormatRatio(qelbench::RatioStats(share)).c_str());
  }
  if (sink == 0) std::printf("(no work done)\n");

  const std::string file = gBdFiles[100];
  const std::string host = qelbench::QelconvertBesideBench();
  if (access("/usr/bin/time", X_OK) != 0) {
    std::printf("/usr/bin/time is missing (needs the Debian package time)\n");
    return false;
  }
  if (access(host.c_str(), X_OK) != 0) {
    std::printf("qelconvert is missing: build the qelconvert target first: %s\n", host.c_str());
    return false;
  }
  const int64_t ours = BdPeakKiB({host, file, gBdDir + "/out.txt"});
  // A profile of its own, so that no running office is joined; the first start
  // fills the profile, the second is the one measured.
  const std::vector<std::string> office = {"soffice", "-env:UserInstallation=file://" + gBdDir + "/profile",
                                           "--headless", "--convert-to", "txt", "--outdir", gBdDir + "/office",
                                           file};
  BdPeakKiB(office);
  const int64_t theirs = BdPeakKiB(office);
  if (ours <= 0 || theirs <= 0) {
    std::printf("peak memory not measured (qelconvert %lld KiB, soffice %lld KiB; soffice needs the Debian package "
                "libreoffice-writer-nogui)\n", static_cast<long long>(ours), static_cast<long long>(theirs));
    return false;
  }
  const double share = double(ours) / double(theirs);
  std::printf("\npeak resident memory, 100 pages to text: qelconvert %.1f MiB, soffice %.1f MiB, ratio %.3f "
              "(aim: at most 0.2)\n", double(ours) / 1024.0, double(theirs) / 1024.0, share);
  return ok && share <= 0.2;
}

void BM_LoadDocx(benchmark::State& AState)
{
  const int32_t pages = int32_t(AState.range(0));
  double best = 1e300;
  int64_t peak = 0;
  for (auto _ : AState) {
    const TBdFigures f = BdLoad(gBdFiles[pages], false);
    AState.SetIterationTime(f.Seconds);
    best = std::min(best, f.Seconds);
  }
  // The peak in a load of its own, after the timed ones (see BdLoad).
  peak = BdLoad(gBdFiles[pages], true).Peak;
  AState.counters["pages"] = pages;
  AState.counters["ms/page"] = best * 1000.0 / pages;
  AState.counters["peakKiB/page"] = double(peak) / 1024.0 / pages;
}

bool BdSummary()
{
  struct TRow {
    int32_t Pages;
    double Seconds, Cold;
    int64_t Peak, Blocks, Bytes;
  };
  std::vector<TRow> rows;
  for (int32_t pages : kBdSizes) {
    TRow r{pages, 1e300, 1e300, 0, 0, int64_t(std::filesystem::file_size(gBdFiles[pages]))};
    // The timed loads first: a load right after a cold one may still be
    // paying for the pages that one gave back.
    for (int run = 0; run < 7; ++run) {
      const TBdFigures f = BdLoad(gBdFiles[pages], false);
      r.Seconds = std::min(r.Seconds, f.Seconds);
      r.Blocks = f.Blocks;
    }
    for (int run = 0; run < 3; ++run) {
      const TBdFigures cold = BdLoad(gBdFiles[pages], true);
      r.Cold = std::min(r.Cold, cold.Seconds);
      r.Peak = std::max(r.Peak, cold.Peak);
    }
    rows.push_back(r);
  }
  std::printf("\nDOCX load (processor time, best of 7; cold: best of 3 right after malloc_trim; highest peak):\n"
              "%6s %9s %8s %8s %10s %8s %10s %12s\n", "pages", "file KiB", "blocks", "ms", "ms/page", "cold ms",
              "peak MiB", "peakKiB/page");
  for (const TRow& r : rows)
    std::printf("%6d %9.1f %8lld %8.1f %10.3f %8.1f %10.2f %12.1f\n", r.Pages, double(r.Bytes) / 1024.0,
                static_cast<long long>(r.Blocks), r.Seconds * 1000, r.Seconds * 1000 / r.Pages, r.Cold * 1000,
                double(r.Peak) / 1048576.0, double(r.Peak) / 1024.0 / r.Pages);
  const TRow& hundred = rows[1];
  const TRow& three = rows[2];
  const double time = three.Seconds / hundred.Seconds;
  const double peak = double(three.Peak) / double(std::max<int64_t>(1, hundred.Peak));
  std::printf("300 over 100 pages: time %.2f, peak memory %.2f (aim: at most 3.3 each)\n", time, peak);
  const bool ok = time <= 3.3 && peak <= 3.3;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok;
}

// bench_docx --loadsave FILE [N]: best processor time of the component's
// load, of its DOCX save to memory and of both together.
int BdLoadSaveMain(const std::string& AFile, int ARuns)
{
  double bestLoad = 1e300, bestSave = 1e300, bestBoth = 1e300;
  int64_t bytes = 0;
  for (int run = 0; run < ARuns; ++run) {
    TVerso verso(nullptr);
    const double t0 = qelbench::CpuSeconds();
    verso.LoadFromFile(U16(AFile));
    const double t1 = qelbench::CpuSeconds();
    TMemoryStream out;
    verso.SaveToStream(out, aftDOCX);
    const double t2 = qelbench::CpuSeconds();
    bytes = out.GetSize();
    bestLoad = std::min(bestLoad, t1 - t0);
    bestSave = std::min(bestSave, t2 - t1);
    bestBoth = std::min(bestBoth, t2 - t0);
  }
  std::printf("%s: best of %d processor ms: load %.1f, DOCX save %.1f (%lld bytes), both %.1f\n", AFile.c_str(),
              ARuns, bestLoad * 1000, bestSave * 1000, static_cast<long long>(bytes), bestBoth * 1000);
  return 0;
}

// bench_docx --save FILE [N]: the writer's DOCX save of FILE to memory,
// the body in pieces and as one tree, best processor time of each.
int BdSaveMain(const std::string& AFile, int ARuns, int AOnly)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
  double best[2] = {1e300, 1e300};
  int64_t bytes[2] = {0, 0};
  for (int run = 0; run < ARuns; ++run) {
    for (int whole = 0; whole < 2; ++whole) {
      if (AOnly >= 0 && whole != AOnly) continue;
      TMemoryStream out;
      TQELWriteDOCX writer(&doc);
      if (whole) writer.SetBodyPieceBlocks(0);
      const double t0 = qelbench::CpuSeconds();
      writer.SaveToStream(out);
      best[whole] = std::min(best[whole], qelbench::CpuSeconds() - t0);
      bytes[whole] = out.GetSize();
    }
  }
  std::printf("%s: best of %d processor ms:", AFile.c_str(), ARuns);
  if (AOnly != 1) std::printf(" DOCX save %.1f (%lld bytes)", best[0] * 1000, static_cast<long long>(bytes[0]));
  if (AOnly != 0) std::printf(" body as one tree %.1f (%lld bytes)", best[1] * 1000, static_cast<long long>(bytes[1]));
  std::printf("\n");
  return 0;
}

// bench_docx --load FILE [N]: the reader's load of FILE into a fresh
// document, N times, three ways, each the best of N processor time with the
// page faults of that load: on the heap the process has; right after freed
// heap was given back to the system (malloc_trim, as the cold loads of
// BdLoad); and with the document freed inside the timing.
int BdLoadMain(const std::string& AFile, int ARuns)
{
  struct TBest {
    double Seconds = 1e300;
    int64_t Faults = 0;
    void Take(double ASeconds, int64_t AFaults)
    {
      if (ASeconds < Seconds) {
        Seconds = ASeconds;
        Faults = AFaults;
      }
    }
  } warm, cold, freed;
  for (int run = 0; run < ARuns; ++run) {
    for (int trimmed = 0; trimmed < 2; ++trimmed) {
      if (trimmed) malloc_trim(0);
      TQELErrorManager errors;
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      const int64_t f0 = BdMinorFaults();
      const double t0 = qelbench::CpuSeconds();
      TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
      (trimmed ? cold : warm).Take(qelbench::CpuSeconds() - t0, BdMinorFaults() - f0);
    }
    const int64_t f0 = BdMinorFaults();
    const double t0 = qelbench::CpuSeconds();
    {
      TQELErrorManager errors;
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
    }
    freed.Take(qelbench::CpuSeconds() - t0, BdMinorFaults() - f0);
  }
  std::printf("%s: best of %d processor ms (page faults): load %.1f (%lld); after malloc_trim %.1f (%lld); "
              "load and free %.1f (%lld)\n", AFile.c_str(), ARuns, warm.Seconds * 1000,
              static_cast<long long>(warm.Faults), cold.Seconds * 1000, static_cast<long long>(cold.Faults),
              freed.Seconds * 1000, static_cast<long long>(freed.Faults));
  return 0;
}

// See "--processes" at the top.
int BdProcessesMain(int ARounds)
{
  const std::string qelconvert = qelbench::QelconvertBesideBench();
  if (access(qelconvert.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_docx: qelconvert is missing: build the qelconvert target first: %s\n",
                 qelconvert.c_str());
    return 1;
  }
  qelbench::TScratchDir dir("bench_docx");
  if (!dir.Ok()) return 1;
  const std::string base = dir.Path(), cost = base + "/cost";
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  const char* const kPython =
      "import sys, docx\n"
      "docx.Document(sys.argv[1]).save(sys.argv[2])\n";
  const int kPages[] = {100, 300};
  bool ok = true;
  const double loadBefore = qelbench::LoadAverage();
  std::vector<std::string> lines;
  for (int pages : kPages) {
    const std::string file = base + "/book" + std::to_string(pages) + ".docx";
    if (qelbench::RunMeasured({"python3", maker, file, std::to_string(pages)}, cost).Status != 0) {
      std::fprintf(stderr, "bench_docx: could not make %s (needs python3)\n", file.c_str());
      return 1;
    }
    const std::vector<std::string> ours = {qelconvert, file, base + "/ours.docx"};
    // The system's interpreter: the Debian package is installed for it.
    const std::vector<std::string> theirs = {"/usr/bin/python3", "-c", kPython, file, base + "/py.docx"};
    auto side = [&](const std::vector<std::string>& AArgv, double& ASeconds) {
      for (int k = 0; k < 3; ++k) {
        const qelbench::TRunCost c = qelbench::RunMeasured(AArgv, cost);
        if (c.Status != 0) return false;
        ASeconds += c.CpuSeconds;
      }
      return true;
    };
    double warm = 0;
    if (!side(ours, warm) || !side(theirs, warm)) {
      std::fprintf(stderr, "bench_docx: a load plus save of %s failed (python-docx: Debian package python3-docx)\n",
                   file.c_str());
      return 1;
    }
    std::vector<double> ratios, ourTimes, peerTimes;
    for (int round = 0; round < ARounds; ++round) {
      double o = 0, t = 0;
      const bool good = round % 2 == 0 ? side(ours, o) && side(theirs, t) : side(theirs, t) && side(ours, o);
      if (!good || o <= 0 || t <= 0) return 1;
      ratios.push_back(o / t);
      ourTimes.push_back(o / 3);
      peerTimes.push_back(t / 3);
    }
    const qelbench::TRatioStats stats = qelbench::RatioStats(ratios);
    char line[320];
    std::snprintf(line, sizeof line, "%4d pages: qelconvert %.1f ms, python-docx %.1f ms; ours over theirs %s", pages,
                  qelbench::RatioStats(ourTimes).Median * 1000, qelbench::RatioStats(peerTimes).Median * 1000,
                  qelbench::FormatRatio(stats).c_str());
    lines.push_back(line);
    if (pages == 300) ok = stats.Median <= 0.5;
  }
  std::printf("load plus DOCX save as whole programs, processor time, interleaved (load average %.1f at the start, "
              "%.1f at the end, %ld processors):\n",
              loadBefore, qelbench::LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
  std::printf("aim (at most 0.5 at 300 pages) met: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc >= 2 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--processes") == 0) {
    const int rounds = qelbench::TakeRounds(argc, argv, 7);
    return BdProcessesMain(rounds);
  }
  QELInstallLinuxBackend();
  if (argc >= 3 && std::strcmp(argv[1], "--loadsave") == 0) {
    const int rc = BdLoadSaveMain(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 10);
    QELRemoveLinuxBackend();
    return rc;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--save") == 0) {
    const int only = argc >= 5 ? (std::strcmp(argv[4], "whole") == 0 ? 1 : 0) : -1;
    const int rc = BdSaveMain(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 10, only);
    QELRemoveLinuxBackend();
    return rc;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--load") == 0) {
    const int rc = BdLoadMain(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 10);
    QELRemoveLinuxBackend();
    return rc;
  }
  const int rounds = qelbench::TakeRounds(argc, argv, 9);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!BdMakeFiles()) {
    std::fprintf(stderr, "bench_docx: could not make the DOCX files (needs python3) in %s\n", gBdDir.c_str());
    return 1;
  }
  if (!BdFilesLoad()) return 1;
  for (int32_t pages : kBdSizes)
    benchmark::RegisterBenchmark("LoadDocx", BM_LoadDocx)->Arg(pages)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const bool grows = BdSummary();
  const bool outside = BdOutsideSummary(rounds);
  std::printf("outside aims met: %s\n", outside ? "yes" : "NO");
  const bool ok = grows && outside;
  QELRemoveLinuxBackend();
  std::error_code ignored;
  std::filesystem::remove_all(gBdDir, ignored);
  return ok ? 0 : 1;
}
