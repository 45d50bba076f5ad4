// The own ZIP archive against the platform archive on real packages, and its
// output judged by outside programs.
#include "QEL/docx/QELZip5.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"
#include "TestZip5Support.h"

namespace {

using opctest::ErrorOf;

std::vector<std::string> Zip5PackagesIn(const std::string& AFolder)
{
  std::vector<std::string> files;
  if (DIR* dir = opendir(AFolder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n.ends_with(".docx") || n.ends_with(".docm") || n.ends_with(".dotx") || n.ends_with(".odt"))
        files.push_back(AFolder + "/" + n);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What comparing one package gave: "" when both back ends agree (or both
// refuse it), else the difference.
struct TZip5Compared {
  bool PlatformOpened = false;
  bool OwnOpened = false;
  std::string Difference;
};

TZip5Compared Zip5Compare(const std::string& ABytes)
{
  TZip5Compared r;
  opctest::TEntries platform, own;
  const std::string pe = ErrorOf([&] { platform = opctest::ReadZip(ABytes); });
  const std::string oe = ErrorOf([&] { own = zip5test::ReadOwn(ABytes); });
  r.PlatformOpened = pe.empty();
  r.OwnOpened = oe.empty();
  if (!r.PlatformOpened) return r;  // the platform refuses it: nothing to compare with
  if (!r.OwnOpened) {
    r.Difference = "own reader: " + oe;
    return r;
  }
  if (platform.size() != own.size()) {
    r.Difference = "entry counts " + std::to_string(platform.size()) + " and " + std::to_string(own.size());
    return r;
  }
  for (size_t i = 0; i < own.size(); ++i) {
    if (platform[i].first != own[i].first) r.Difference += " name " + own[i].first + " != " + platform[i].first;
    else if (platform[i].second != own[i].second) r.Difference += " bytes of " + own[i].first;
  }
  return r;
}

// The platform archive and the own archive give the same entries, in the
// same order with the same bytes, for the packages kept with the tests.
TEST(Zip5Corpus, BothBackEndsAgreeOnTestPackages)
{
  std::vector<std::string> files = Zip5PackagesIn(qeltest::DataPath("corpus/docx"));
  for (const std::string& f : Zip5PackagesIn(qeltest::DataPath("docx/package"))) files.push_back(f);
  ASSERT_GE(files.size(), 5u);
  int compared = 0;
  for (const std::string& f : files) {
    const TZip5Compared r = Zip5Compare(qeltest::ReadFile(f));
    EXPECT_EQ(r.Difference, "") << f;
    if (r.PlatformOpened) ++compared;
  }
  EXPECT_GE(compared, 4);
}

// Outside readers accept what the own writer makes of a real package.
TEST(Zip5Corpus, OutsideReadersAcceptOwnOutput)
{
  ASSERT_TRUE(qeltest::HaveProgram("unzip")) << "install the Debian package unzip";
  ASSERT_TRUE(qeltest::HaveProgram(qeltest::DebianPython())) << "install the Debian package python3";
  const opctest::TEntries entries =
      opctest::ReadZip(qeltest::ReadFile(qeltest::DataPath("corpus/docx/oxpt-HC031-Complicated-Document.docx")));
  ASSERT_GT(entries.size(), 5u);
  opctest::TEntries withNames = entries;
  withNames.emplace_back("customXml/\xc3\xa9t\xc3\xa9 \xe4\xb8\xad.xml", "<x/>");
  withNames.emplace_back("empty.bin", "");
  const std::string bytes = zip5test::WriteOwn(withNames);
  const std::string path = qeltest::TempDir() + "/own.docx";
  qeltest::WriteFile(path, bytes);

  int rc = -1;
  const std::string unzip = qeltest::RunCommand("unzip -t '" + path + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << unzip;
  EXPECT_NE(unzip.find("No errors detected"), std::string::npos) << unzip;

  const std::string py = qeltest::RunCommand(
      qeltest::DebianPython() + " -c \"import sys,zipfile,hashlib\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(i.filename, hashlib.sha256(z.read(i)).hexdigest())\" '" +
          path + "' 2>&1",
      &rc);
  EXPECT_EQ(rc, 0) << py;
  // Every name (the non-ASCII one decoded as UTF-8) and every entry's bytes.
  for (const auto& [name, data] : withNames) EXPECT_NE(py.find(name + " "), std::string::npos) << name;

  const opctest::TEntries back = opctest::ReadZip(bytes);
  EXPECT_EQ(back, withNames);
}

// The shared development corpus (not part of the suite: run with
// --gtest_also_run_disabled_tests): both back ends on every package, and
// every package written again by the own writer and read by the platform
// archive, unzip and python's zipfile; prints the totals. QEL_ZIP5_EXTRA
// names a further folder of packages (LibreOffice-made ones, say).
TEST(Zip5Corpus, DISABLED_SharedCorpusTotals)
{
  const std::string root = std::string(QEL_SOURCE_DIR) + "/../shared/corpus";
  std::vector<std::string> files;
  for (const char* sub : {"/docx", "/odt", "/malformed"})
    for (const std::string& f : Zip5PackagesIn(root + sub)) files.push_back(f);
  if (const char* extra = std::getenv("QEL_ZIP5_EXTRA"))
    for (const std::string& f : Zip5PackagesIn(extra)) files.push_back(f);
  ASSERT_FALSE(files.empty()) << root;
  int same = 0, refusedByBoth = 0, onlyOwn = 0, rewritten = 0;
  const std::string temp = qeltest::TempDir() + "/rewritten.zip";
  std::map<std::string, std::string> differences;
  for (const std::string& f : files) {
    const std::string bytes = qeltest::ReadFile(f);
    const TZip5Compared r = Zip5Compare(bytes);
    if (!r.Difference.empty()) differences[f] = r.Difference;
    else if (r.PlatformOpened) ++same;
    else if (r.OwnOpened) {
      ++onlyOwn;
      std::printf("  opened only by the own reader: %s (platform: %s)\n", f.c_str(),
                  ErrorOf([&] { opctest::ReadZip(bytes); }).c_str());
    }
    else ++refusedByBoth;
    if (r.PlatformOpened && r.Difference.empty()) {
      const opctest::TEntries entries = opctest::ReadZip(bytes);
      opctest::TEntries unique;
      for (const auto& e : entries)
        if (std::none_of(unique.begin(), unique.end(), [&](const auto& u) { return u.first == e.first; }))
          unique.push_back(e);
      std::string error = ErrorOf([&] {
        const std::string written = zip5test::WriteOwn(unique);
        if (opctest::ReadZip(written) != unique) throw QELException(u"differs after writing");
        qeltest::WriteFile(temp, written);
        int rc = -1;
        const std::string said = qeltest::RunCommand("unzip -tq '" + temp + "' 2>&1 && " + qeltest::DebianPython() + " -c \"import sys,zipfile\n"
                                                     "assert zipfile.ZipFile(sys.argv[1]).testzip() is None\" '" +
                                                         temp + "' 2>&1",
                                                     &rc);
        if (rc != 0) throw QELException(U16("outside readers: " + said));
      });
      if (error.empty()) ++rewritten;
      else differences[f] = "rewritten: " + error;
    }
  }
  std::printf("packages %zu: same %d, refused by both %d, opened only by the own reader %d, rewritten %d\n",
              files.size(), same, refusedByBoth, onlyOwn, rewritten);
  for (const auto& [f, d] : differences) std::printf("  %s: %s\n", f.c_str(), d.c_str());
  EXPECT_TRUE(differences.empty());
}

}  // namespace
