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
//                               DocxParagraphRuns are left out with a
//                               warning; aim: the warning (the paragraph's
//                               XML is still read whole: its memory grows
//                               with the file).
//   fields/200000               one paragraph of 200,000 complex fields:
//                               those beyond DocxParagraphFields read as
//                               their results' text, with a warning.
// The exit status is 1 when an aim is missed.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/document/QELLogDocEditor.h"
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

std::string BbRuns(int AN)
{
  std::string body = "<w:p>";
  for (int i = 0; i < AN; ++i) body += "<w:r><w:t>w" + std::to_string(i % 10) + " </w:t></w:r>";
  return BbPackage(body + "</w:p>");
}

std::string BbFields(int AN)
{
  std::string body = "<w:p>";
  for (int i = 0; i < AN; ++i)
    body += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  return BbPackage(body + "</w:p>");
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

}  // namespace

int main(int argc, char** argv)
{
  int runs = 3;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  bool ok = true;
  auto show = [](const char* AName, const TBbResult& R) {
    std::printf("%-16s %9.3f s  %8ld KiB peak", AName, R.Seconds, R.PeakKiB);
    for (const std::string& s : R.Said) std::printf("\n%18s%s", "", s.c_str());
    std::printf("\n");
  };
  const TBbResult small = BbLoad(BbLinks(40000), runs);
  const TBbResult large = BbLoad(BbLinks(160000), runs);
  show("links/40000", small);
  show("links/160000", large);
  const double ratio = large.Seconds / std::max(small.Seconds, 1e-9);
  std::printf("links 160000 over 40000: %.2f (aim at most 4.4)\n", ratio);
  if (ratio > 4.4) ok = false;
  const TBbResult manyRuns = BbLoad(BbRuns(600000), runs);
  show("runs/600000", manyRuns);
  if (manyRuns.Said.empty()) ok = false;
  const TBbResult manyFields = BbLoad(BbFields(200000), runs);
  show("fields/200000", manyFields);
  if (manyFields.Said.empty()) ok = false;
  std::printf("%s\n", ok ? "aims met" : "AIM MISSED");
  return ok ? 0 : 1;
}
