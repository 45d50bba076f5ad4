// DOCX reading of hostile shapes: many links to bookmarks, and one paragraph
// of very many runs or complex fields.
//
//   bench_docx_bounds [--runs=N]
//
// The packages are made in memory (stored, not deflated, as a small file of
// repeated XML would pass the ZIP ratio limit), each loaded N times (default
// 3) into a fresh document with TQELReadDOCX; the best processor time and
// the growth of the resident set during the load (its high-water mark reset
// before, as bench_docx measures it) are printed, with the warnings the load
// gave.
//
//   links/40000, links/160000   paragraphs of one link to a bookmark each:
//                               each link is found by its anchor; aim: the
//                               larger at most 4.4 times the time of the
//                               smaller (found in constant time, the load
//                               linear).
//   runs/600000                 one paragraph of 600,000 runs: runs beyond
//                               DocxParagraphRuns are left out while the
//                               part is parsed, with a warning; aim: the
//                               warning, and a peak above that of a
//                               paragraph of as many runs as the limit
//                               keeps (runs/limit) of at most the file's
//                               size (its part is held while parsed) and
//                               16 MiB.
//   split/600000                one w:r of 600,000 texts and tabs, which
//                               reading splits into as many runs: the same
//                               aims against runs/limit.
//   fields/200000               one paragraph of 200,000 complex fields:
//                               cut by the same limit (fields beyond
//                               DocxParagraphFields before it read as their
//                               results' text); the same aims against
//                               fields/limit, a paragraph of as many
//                               fields as fit in the limit's runs.
//   pieces/20000, pieces/80000  one w:r of that many empty pieces (page
//                               break marks), each of which takes the
//                               formatting of the text before it; aim: the
//                               larger at most 4.4 times the smaller (or
//                               44 ms).
//   join/100000, join/400000    equal neighbouring runs of one paragraph
//                               joined (TQELCharRuns::Combine), timed
//                               alone; aim: the larger at most 4.4 times
//                               the smaller (or 44 ms: times of a few
//                               milliseconds vary), and 100,000 within
//                               0.25 s.
//   pdf/40000, pdf/160000       whole conversions, `qelconvert IN.docx
//                               OUT.pdf` as a program of this build tree:
//                               that many bookmarks and as many links to
//                               them (a contents' shape: half the links come
//                               before their bookmark); best processor time
//                               and peak resident memory; aims: the larger
//                               at most 4.4 times the time of the smaller,
//                               and the memory a link adds under 1 KiB: the
//                               peak of pdf/160000 over that of plain/160000,
//                               the same paragraphs and bookmarks with the
//                               links' text as plain runs, a 160,000th of
//                               it. `--pdf-only` runs just these.
//   budget/100MiB, budget/200MiB  `qelconvert IN.docx OUT.txt` of a body of
//                               that much XML of ordinary paragraphs; aims:
//                               100 MiB converts and 200 MiB is refused by
//                               the load's memory budget (DocxLoadBytes),
//                               each with a peak under 1 GiB.
// The exit status is 1 when an aim is missed.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchSupport.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "Platform/QELLimits.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/foundation/QELErrors.h"

namespace {

double BbCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A /proc/self/status figure in KiB ("VmHWM:", "VmRSS:").
long BbStatusKiB(const char* AKey)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(AKey, 0) == 0) return std::atol(line.c_str() + std::strlen(AKey));
  return 0;
}

void BbResetPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string BbPackage(const std::string& ABody)
{
  const std::string ct =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
      "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/"
      "document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"http://schemas."
      "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
      "org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"http://schemas."
      "openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + ABody + "</w:body></w:document>";
  TMemoryStream out;
  {
    TZipFile zip;
    zip.Open(out, zmWrite);
    for (const auto& [name, text] : {std::pair{u"[Content_Types].xml", &ct}, std::pair{u"_rels/.rels", &rels},
                                     std::pair{u"word/document.xml", &doc}}) {
      TReadOnlyMemoryStream s(text->data(), int64_t(text->size()));
      zip.Add(s, name, zcStored);
    }
    zip.Close();
  }
  return out.AsString();
}

std::string BbLinks(int AN)
{
  std::string body = "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"b0\"/><w:bookmarkEnd w:id=\"0\"/></w:p>";
  for (int i = 0; i < AN; ++i)
    body += "<w:p><w:hyperlink w:anchor=\"b" + std::to_string(i) + "\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>";
  return BbPackage(body);
}

// AN paragraphs, each holding a bookmark and (with ALinks) a link to the
// bookmark of the paragraph as far from the end as it is from the start:
// the first half of the links wait for their bookmark, the second half find
// it. Without ALinks the same text stands in a plain run.
std::string BbBookmarkedLinks(int AN, bool ALinks)
{
  std::string body;
  for (int i = 0; i < AN; ++i) {
    const std::string id = std::to_string(i), to = std::to_string(AN - 1 - i);
    const std::string run = "<w:r><w:t>to " + to + "</w:t></w:r>";
    body += "<w:p><w:bookmarkStart w:id=\"" + id + "\" w:name=\"b" + id + "\"/><w:r><w:t>Entry " + id +
            "</w:t></w:r><w:bookmarkEnd w:id=\"" + id + "\"/>" +
            (ALinks ? "<w:hyperlink w:anchor=\"b" + to + "\">" + run + "</w:hyperlink>" : run) + "</w:p>";
  }
  return BbPackage(body);
}

// One paragraph: AOpen, the AN pieces APiece makes, AClose.
std::string BbParagraph(const std::string& AOpen, int AN, const std::function<std::string(int)>& APiece,
                        const std::string& AClose)
{
  std::string body = "<w:p>" + AOpen;
  for (int i = 0; i < AN; ++i) body += APiece(i);
  return BbPackage(body + AClose + "</w:p>");
}

std::string BbRuns(int AN)
{
  return BbParagraph("", AN, [](int i) { return "<w:r><w:t>w" + std::to_string(i % 10) + " </w:t></w:r>"; }, "");
}

std::string BbFields(int AN)
{
  return BbParagraph("", AN, [](int) {
    return std::string("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  }, "");
}

std::string BbSplitRun(int AN)
{
  return BbParagraph("<w:r>", AN, [](int i) { return "<w:t>w" + std::to_string(i % 10) + "</w:t><w:tab/>"; },
                     "</w:r>");
}

std::string BbPieces(int AN)
{
  return BbParagraph("<w:r><w:t>a</w:t></w:r><w:r>", AN,
                     [](int) { return std::string("<w:lastRenderedPageBreak/>"); }, "</w:r>");
}

struct TBbResult {
  double Seconds = 1e300;
  long PeakKiB = 0;
  std::vector<std::string> Said;
};

TBbResult BbLoad(const std::string& APackage, int ARuns)
{
  TBbResult r;
  for (int i = 0; i < ARuns; ++i) {
    malloc_trim(0);
    const long before = BbStatusKiB("VmRSS:");
    BbResetPeak();
    const double t0 = BbCpuSeconds();
    TQELErrorManager errors;
    {
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
      TQELReadDOCX(&doc).LoadFromStream(s);
      r.Seconds = std::min(r.Seconds, BbCpuSeconds() - t0);
      r.PeakKiB = std::max(r.PeakKiB, BbStatusKiB("VmHWM:") - before);
    }
    if (i == 0) {
      TStringList texts;
      errors.GetTexts(texts, 1000, 3999);
      for (int32_t k = 0; k < texts.Count(); ++k) r.Said.push_back(U8(texts[k]));
    }
  }
  return r;
}

// The best processor time and highest peak of converting AN bookmarked
// paragraphs (with or without links) to PDF with qelconvert, ARuns times.
TBbResult BbConvertLinks(const std::string& AQelconvert, const std::string& ADir, int AN, bool ALinks, int ARuns)
{
  TBbResult r;
  const std::string docx = ADir + "/links" + std::to_string(AN) + ".docx", pdf = ADir + "/links.pdf";
  {
    std::ofstream out(docx, std::ios::binary);
    out << BbBookmarkedLinks(AN, ALinks);
  }
  for (int i = 0; i < ARuns; ++i) {
    const qelbench::TRunCost cost = qelbench::RunMeasured({AQelconvert, docx, pdf}, ADir + "/cost");
    if (cost.Status != 0) {
      r.Said.push_back("the conversion failed");
      r.Seconds = 1e300;
      return r;
    }
    r.Seconds = std::min(r.Seconds, cost.CpuSeconds);
    r.PeakKiB = std::max(r.PeakKiB, long(cost.PeakBytes / 1024));
  }
  return r;
}

// A package whose body XML is about AMiB mebibytes of ordinary
// paragraphs (two runs of words each), converted to text with qelconvert:
// its exit status and peak.
TBbResult BbConvertBody(const std::string& AQelconvert, const std::string& ADir, int AMiB, int& AStatus)
{
  TBbResult r;
  const std::string docx = ADir + "/body" + std::to_string(AMiB) + ".docx", txt = ADir + "/body.txt";
  {
    static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                         "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore"};
    std::string body;
    body.reserve(size_t(AMiB) * 1024 * 1024 + 4096);
    uint32_t seed = 1;
    while (body.size() < size_t(AMiB) * 1024 * 1024) {
      std::string words;
      for (int w = 0; w < 12; ++w) {
        seed = seed * 1103515245u + 12345u;
        words += std::string(w ? " " : "") + kWords[(seed >> 16) % 14];
      }
      body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" +
              words + " </w:t></w:r><w:r><w:t>" + words + "</w:t></w:r></w:p>";
    }
    std::ofstream out(docx, std::ios::binary);
    out << BbPackage(body);
  }
  const qelbench::TRunCost cost = qelbench::RunMeasured({AQelconvert, docx, txt}, ADir + "/cost");
  AStatus = cost.Status;
  r.Seconds = cost.CpuSeconds;
  r.PeakKiB = long(cost.PeakBytes / 1024);
  std::remove(docx.c_str());
  return r;
}

// Best processor time of joining AN equal runs in one paragraph.
TBbResult BbJoin(int AN, int ARuns)
{
  TBbResult r;
  double& best = r.Seconds;
  for (int i = 0; i < ARuns; ++i) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    const std::string package = BbRuns(1);
    TReadOnlyMemoryStream s(package.data(), int64_t(package.size()));
    TQELReadDOCX(&doc).LoadFromStream(s);
    auto* para = dynamic_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0));
    if (!para) return r;
    TQELCharRuns* runs = para->GetCharRuns();
    for (int k = 0; k < AN; ++k) runs->Add()->SetText(u"w ");
    const double t0 = BbCpuSeconds();
    runs->Combine();
    best = std::min(best, BbCpuSeconds() - t0);
    if (runs->Count() != 1) {
      best = 1e300;
      return r;
    }
  }
  return r;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  int runs = 3;
  bool pdfOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strcmp(argv[i], "--pdf-only") == 0) pdfOnly = true;
  }
  bool ok = true;
  auto show = [](const char* AName, const TBbResult& R) {
    std::printf("%-16s %9.3f s  %8ld KiB peak", AName, R.Seconds, R.PeakKiB);
    for (const std::string& s : R.Said) std::printf("\n%18s%s", "", s.c_str());
    std::printf("\n");
  };
  // Four times the input in at most 4.4 times the time (or 44 ms: times of
  // a few milliseconds vary).
  auto linear = [&](const char* AName, const char* ASmall, const char* ALarge, const TBbResult& ASmallR,
                    const TBbResult& ALargeR) {
    show(ASmall, ASmallR);
    show(ALarge, ALargeR);
    std::printf("%s 4 times over 1: %.2f (aim at most 4.4, or 44 ms)\n", AName,
                ALargeR.Seconds / std::max(ASmallR.Seconds, 1e-9));
    if (ALargeR.Seconds > 4.4 * std::max(ASmallR.Seconds, 0.01)) ok = false;
  };
  {
    const std::string qelconvert = qelbench::QelconvertBesideBench();
    qelbench::TScratchDir dir("bench_docx_bounds");
    if (access(qelconvert.c_str(), X_OK) != 0 || !dir.Ok()) {
      std::fprintf(stderr, "bench_docx_bounds: %s is missing: build the qelconvert target first\n", qelconvert.c_str());
      return 2;
    }
    const TBbResult small = BbConvertLinks(qelconvert, dir.Path(), 40000, true, runs);
    const TBbResult large = BbConvertLinks(qelconvert, dir.Path(), 160000, true, runs);
    linear("pdf", "pdf/40000", "pdf/160000", small, large);
    const TBbResult plain = BbConvertLinks(qelconvert, dir.Path(), 160000, false, runs);
    show("plain/160000", plain);
    const double perLink = double(large.PeakKiB - plain.PeakKiB) * 1024.0 / 160000.0;
    std::printf("pdf memory a link: %.0f bytes (aim under 1024)\n", perLink);
    if (perLink >= 1024) ok = false;
  }
  if (pdfOnly) {
    std::printf("%s\n", ok ? "aims met" : "AIM MISSED");
    return ok ? 0 : 1;
  }
  {
    // The DOCX load's memory budget (DocxLoadBytes): 100 MiB of body XML
    // converts to text under 1 GiB; 200 MiB is refused, also under 1 GiB.
    const std::string qelconvert = qelbench::QelconvertBesideBench();
    qelbench::TScratchDir dir("bench_docx_bounds");
    for (const int mib : {100, 200}) {
      int status = -1;
      const TBbResult r = BbConvertBody(qelconvert, dir.Path(), mib, status);
      const std::string name = "budget/" + std::to_string(mib) + "MiB";
      show(name.c_str(), r);
      const bool admitted = mib == 100;
      std::printf("%s: %s (aim: %s, peak under 1 GiB)\n", name.c_str(), status == 0 ? "converted" : "refused",
                  admitted ? "converted" : "refused by DocxLoadBytes");
      if ((status == 0) != admitted || r.PeakKiB >= 1024 * 1024) ok = false;
    }
  }
  linear("links", "links/40000", "links/160000", BbLoad(BbLinks(40000), runs), BbLoad(BbLinks(160000), runs));
  // A paragraph as large as the limits keep, against which the hostile ones
  // are measured.
  const int limit = int(QELLimit(TQELLimit::DocxParagraphRuns));
  // The part's bytes are held while it is parsed: the aim allows them and
  // 16 MiB besides.
  auto within = [&](const char* AName, const TBbResult& R, const TBbResult& ABase, const std::string& APackage) {
    const long above = R.PeakKiB - ABase.PeakKiB;
    const long aim = long(APackage.size() / 1024) + 16 * 1024;
    std::printf("%s peak above the limit's: %ld KiB (aim at most %ld: the file's %zu KiB and 16 MiB)\n", AName,
                above, aim, APackage.size() / 1024);
    if (R.Said.empty() || above > aim) ok = false;
  };
  const TBbResult atLimit = BbLoad(BbRuns(limit), runs);
  show(("runs/" + std::to_string(limit)).c_str(), atLimit);
  {
    const std::string file = BbRuns(600000);
    const TBbResult manyRuns = BbLoad(file, runs);
    show("runs/600000", manyRuns);
    within("runs/600000", manyRuns, atLimit, file);
  }
  {
    const std::string file = BbSplitRun(600000);
    const TBbResult split = BbLoad(file, runs);
    show("split/600000", split);
    within("split/600000", split, atLimit, file);
  }
  const TBbResult fieldsAtLimit = BbLoad(BbFields(limit / 5), runs);
  show(("fields/" + std::to_string(limit / 5)).c_str(), fieldsAtLimit);
  {
    const std::string file = BbFields(200000);
    const TBbResult manyFields = BbLoad(file, runs);
    show("fields/200000", manyFields);
    within("fields/200000", manyFields, fieldsAtLimit, file);
  }
  linear("pieces", "pieces/20000", "pieces/80000", BbLoad(BbPieces(20000), runs), BbLoad(BbPieces(80000), runs));
  const TBbResult join1 = BbJoin(100000, runs);
  linear("join", "join/100000", "join/400000", join1, BbJoin(400000, runs));
  std::printf("join/100000 within 0.25 s\n");
  if (join1.Seconds > 0.25) ok = false;
  std::printf("%s\n", ok ? "aims met" : "AIM MISSED");
  return ok ? 0 : 1;
}
