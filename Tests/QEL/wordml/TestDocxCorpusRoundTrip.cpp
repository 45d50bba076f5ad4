// Real parts read through the part classes and written back.
//
// 1. The round trip of every document, styles, numbering, header, footer,
//    notes and comments part of the packages in Tests/data/wordml-corpus,
//    judged by Tools/wordml_roundtrip.py (python's own XML parser counts the
//    elements by namespace and local name, compares the run items, xmllint
//    judges the writing) and by byte equality of a second read and write.
//    Checks that do not pass yet are listed, with their reason, in
//    Tests/data/wordml-corpus/expected-failures.tsv; anything failing that
//    is not listed fails the test, and a listed check that passes is
//    reported so the line can go.
// 2. Damaged copies of real parts (cut off at many places, single bytes
//    changed): each either raises the reader's error or is read, and then
//    what is written is well-formed XML (xmllint) that reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "OracleSupport.h"
#include "TestSupport.h"
#include "Tools/WordmlRoundTripCore.h"

namespace {

std::string CorpusToolPath() { return qeltest::DataPath("../../Tools/wordml_roundtrip.py"); }

std::vector<std::string> SplitTabsOf(const std::string& ALine) {
  std::vector<std::string> r;
  std::istringstream s(ALine);
  std::string f;
  while (std::getline(s, f, '\t')) r.push_back(f);
  return r;
}

std::vector<std::string> LinesOf(const std::string& AText) {
  std::vector<std::string> r;
  std::istringstream s(AText);
  std::string line;
  while (std::getline(s, line))
    if (!line.empty()) r.push_back(line);
  return r;
}

// (package, part, check) of the expectations file; "#" starts a comment.
using TCorpusCheck = std::tuple<std::string, std::string, std::string>;

std::set<TCorpusCheck> ExpectedCorpusFailures() {
  std::set<TCorpusCheck> r;
  for (const std::string& line : LinesOf(qeltest::ReadFile(qeltest::DataPath("wordml-corpus/expected-failures.tsv")))) {
    if (line[0] == '#') continue;
    const std::vector<std::string> f = SplitTabsOf(line);
    if (f.size() >= 3) r.emplace(f[0], f[1], f[2]);
  }
  return r;
}

}  // namespace

TEST(DocxCorpusRoundTrip, CorpusPartsComeBackWhole) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string dir = qeltest::TempDir();
  std::string packages;
  for (const char* p : {"poi-stress010.docx", "tika-017097.docx", "docx4j-rFonts.docx", "poi-60329.docx"})
    packages += " '" + qeltest::DataPath(std::string("wordml-corpus/") + p) + "'";
  int rc = -1;
  const std::string listed = qeltest::RunCommand(
      qeltest::DebianPython() + " '" + CorpusToolPath() + "' --extract '" + dir + "/parts'" + packages + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << listed;
  const std::vector<std::string> parts = LinesOf(listed);
  ASSERT_GE(parts.size(), 20u) << listed;

  // Read and write in this process (the sanitizers watch), the judging in
  // python.
  std::string judgeList;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::vector<std::string> f = SplitTabsOf(parts[i]);
    ASSERT_EQ(f.size(), 3u) << parts[i];
    const wordmlrt::TPartKind kind = wordmlrt::PartKindOf(f[1]);
    ASSERT_NE(kind, wordmlrt::TPartKind::Unknown) << parts[i];
    const wordmlrt::TRoundTrip rt = wordmlrt::RoundTrip(kind, qeltest::ReadFile(f[2]));
    const std::string out1 = dir + "/" + std::to_string(i) + ".out1.xml";
    const std::string out2 = dir + "/" + std::to_string(i) + ".out2.xml";
    std::string status = "OK";
    if (!rt.ReadError.empty()) {
      status = "READ\t" + rt.ReadError;
    } else {
      qeltest::WriteFile(out1, rt.Written);
      if (!rt.ReReadError.empty()) status = "REREAD\t" + rt.ReReadError;
      else qeltest::WriteFile(out2, rt.Written2);
    }
    for (char& c : status)
      if (c == '\n' || c == '\r') c = ' ';
    judgeList += f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + out1 + "\t" + out2 + "\t" + status + "\n";
  }
  qeltest::WriteFile(dir + "/judge.tsv", judgeList);
  const std::string report = qeltest::RunCommand(qeltest::DebianPython() + " '" + CorpusToolPath() + "' --judge '" +
                                                     dir + "/judge.tsv' --tsv '" + dir + "/result.tsv' 2>&1",
                                                 &rc);
  ASSERT_EQ(rc, 0) << report;

  // Compare with the expectations.
  const std::vector<std::string> rows = LinesOf(qeltest::ReadFile(dir + "/result.tsv"));
  ASSERT_EQ(rows.size(), parts.size() + 1) << report;
  const std::vector<std::string> header = SplitTabsOf(rows[0]);
  const std::set<TCorpusCheck> expected = ExpectedCorpusFailures();
  std::set<TCorpusCheck> failing;
  std::map<TCorpusCheck, std::string> details;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = SplitTabsOf(rows[i]);
    ASSERT_GE(f.size(), 10u) << rows[i];
    for (size_t c = 6; c < 10; ++c) {
      if (f[c] == "ok") continue;
      // A part that does not read fails every check: it is listed as "read".
      const TCorpusCheck key{f[0], f[1], f[c] == "read" ? "read" : header[c]};
      failing.insert(key);
      details[key] = f.size() > 10 ? f[10] : "";
    }
  }
  std::string unexpected, nowPassing;
  for (const TCorpusCheck& k : failing)
    if (!expected.count(k))
      unexpected += std::get<0>(k) + "\t" + std::get<1>(k) + "\t" + std::get<2>(k) + "\t" + details[k] + "\n";
  for (const TCorpusCheck& k : expected)
    if (!failing.count(k)) nowPassing += std::get<0>(k) + "\t" + std::get<1>(k) + "\t" + std::get<2>(k) + "\n";
  EXPECT_EQ(unexpected, "") << "checks failing that Tests/data/wordml-corpus/expected-failures.tsv does not list:\n"
                            << unexpected << "\n" << report;
  if (!nowPassing.empty())
    std::cout << "[ NOTE     ] these lines of Tests/data/wordml-corpus/expected-failures.tsv pass now; remove them:\n"
              << nowPassing;
}

namespace {

// One damaged copy: what it is, and the part kind to read it as.
struct TDamagedCopy {
  std::string Name;
  wordmlrt::TPartKind Kind;
  std::string Bytes;
};

// Truncations at evenly spread offsets and single-byte changes at
// pseudo-random places (a fixed seed: the same copies every run). With
// AAll every offset is cut and changed.
std::vector<TDamagedCopy> DamagedCopiesOf(const std::string& AName, wordmlrt::TPartKind AKind, const std::string& APart,
                                          bool AAll) {
  std::vector<TDamagedCopy> r;
  const size_t n = APart.size();
  const size_t cuts = AAll ? n : 60;
  for (size_t i = 1; i <= cuts; ++i) {
    const size_t at = AAll ? i - 1 : n * i / (cuts + 1);
    r.push_back({AName + " cut at " + std::to_string(at), AKind, APart.substr(0, at)});
  }
  static const char kBytes[] = "<>\"'&/:=! x]?;#\x01\xFF\xC3\x80";
  uint32_t seed = 20261213u;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  const size_t changes = AAll ? n : 150;
  for (size_t i = 0; i < changes; ++i) {
    const size_t at = AAll ? i : next() % n;
    const char b = kBytes[next() % (sizeof kBytes - 1)];
    if (APart[at] == b) continue;
    std::string copy = APart;
    copy[at] = b;
    std::ostringstream name;
    name << AName << " byte " << at << " := 0x" << std::hex << int(uint8_t(b));
    r.push_back({name.str(), AKind, copy});
  }
  return r;
}

}  // namespace

TEST(DocxCorpusRoundTrip, DamagedPartsRaiseOrComeOutWellFormed) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  // QEL_DAMAGED_COPIES_ALL=1: every offset of every part cut and changed
  // (minutes under the sanitizers instead of seconds).
  const char* allEnv = std::getenv("QEL_DAMAGED_COPIES_ALL");
  const bool all = allEnv && allEnv[0] == '1';
  struct TSource {
    const char* Seed;  // seed file of the part fuzz target (kind byte first)
    wordmlrt::TPartKind Kind;
  };
  const TSource sources[] = {
      {"d-document-poi-FieldCodes.part", wordmlrt::TPartKind::Document},
      {"d-document-pandoc-image_vml.part", wordmlrt::TPartKind::Document},
      {"h-header1-docx4j-odd_even_different_first_page.part", wordmlrt::TPartKind::Header},
      {"c-comments-pandoc-comments.part", wordmlrt::TPartKind::Comments},
      {"s-styles-mammoth-utf8-bom.part", wordmlrt::TPartKind::Styles},
      {"n-numbering-poi-60329.part", wordmlrt::TPartKind::Numbering},
  };
  std::vector<TDamagedCopy> copies;
  for (const TSource& s : sources) {
    const std::string seed = qeltest::ReadFile(qeltest::DataPath(std::string("../Fuzz/seeds/fuzz_wordml_part/") + s.Seed));
    ASSERT_GT(seed.size(), 100u) << s.Seed;
    const std::string part = seed.substr(1);
    // The whole part reads and comes out well-formed.
    const wordmlrt::TRoundTrip whole = wordmlrt::RoundTrip(s.Kind, part);
    ASSERT_EQ(whole.ReadError, "") << s.Seed;
    for (TDamagedCopy& c : DamagedCopiesOf(s.Seed, s.Kind, part, all)) copies.push_back(std::move(c));
  }

  const std::string dir = qeltest::TempDir();
  std::vector<std::string> files;   // writings of the copies read without an error
  std::vector<std::string> names;
  int raised = 0;
  std::string failures;
  for (const TDamagedCopy& c : copies) {
    const wordmlrt::TRoundTrip rt = wordmlrt::RoundTrip(c.Kind, c.Bytes);
    if (!rt.ReadError.empty()) {
      EXPECT_EQ(rt.ReadError.rfind("Syntax error in XML: ", 0) == 0 ||
                    rt.ReadError == "Unexcpected end of file in XML" ||
                    rt.ReadError.rfind("Unsupported encoding of xml", 0) == 0,
                true)
          << c.Name << ": " << rt.ReadError;
      ++raised;
      continue;
    }
    if (!rt.ReReadError.empty()) failures += c.Name + ": the writing does not read back: " + rt.ReReadError + "\n";
    const std::string path = dir + "/" + std::to_string(files.size()) + ".xml";
    qeltest::WriteFile(path, rt.Written);
    files.push_back(path);
    names.push_back(c.Name);
  }
  EXPECT_EQ(failures, "");
  // The reader must not take everything for damage: many changed bytes
  // (in text, in values) leave a well-formed part.
  EXPECT_GT(raised, int(copies.size()) / 4);
  EXPECT_GT(files.size(), copies.size() / 10);

  // xmllint over all writings, in batches of files per run.
  std::string complaints;
  for (size_t b = 0; b < files.size(); b += 200) {
    std::string cmd = "xmllint --noout";
    for (size_t i = b; i < files.size() && i < b + 200; ++i) cmd += " '" + files[i] + "'";
    const std::string out = qeltest::RunCommand(cmd + " 2>&1");
    for (const std::string& line : LinesOf(out)) {
      for (size_t i = b; i < files.size() && i < b + 200; ++i)
        if (line.rfind(files[i] + ":", 0) == 0) {
          complaints += names[i] + ": " + line.substr(files[i].size() + 1) + "\n";
          break;
        }
    }
  }
  EXPECT_EQ(complaints, "") << "damaged copies read without an error whose writing xmllint refuses";
}
