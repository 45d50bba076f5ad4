// Whole DOCX files read through the own ZIP archive and through the platform
// archive give the same document, and packages written through the own
// archive by the package model read back.
#include "QEL/docx/QELZip5.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

using opctest::ErrorOf;

// The body text of APackage read with the given back end, or "error: ..."
std::string Zip5DocxText(const std::string& APackage, bool AUseAlternateZip)
{
  TQELErrorManager errors;
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
  std::string text;
  const std::string error = ErrorOf([&] {
    TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
    TQELReadDOCX reader(doc.get());
    reader.FManager->FUseAltZip = AUseAlternateZip;
    reader.LoadFromStream(s);
    text = U8(doc->GetLogParas()->GetPlainText());
  });
  return error.empty() ? text : "error: " + error;
}

std::vector<std::string> Zip5DocxFiles(const std::string& AFolder)
{
  std::vector<std::string> files;
  if (DIR* dir = opendir(AFolder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n.ends_with(".docx")) files.push_back(AFolder + "/" + n);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Zip5Docx, ReaderGetsTheSameDocumentThroughBothBackEnds)
{
  std::vector<std::string> files = Zip5DocxFiles(qeltest::DataPath("corpus/docx"));
  for (const std::string& f : Zip5DocxFiles(qeltest::DataPath("docx/package"))) files.push_back(f);
  ASSERT_GE(files.size(), 5u);
  int texts = 0;
  for (const std::string& f : files) {
    const std::string bytes = qeltest::ReadFile(f);
    const std::string platform = Zip5DocxText(bytes, true);
    if (platform.starts_with("error: ")) continue;  // compared by the archive tests
    EXPECT_EQ(Zip5DocxText(bytes, false), platform) << f;
    ++texts;
  }
  EXPECT_GE(texts, 3);
}

// The file whose central directory is missing: the own archive finds its
// parts by the scan, and the document reads.
TEST(Zip5Docx, TruncatedPackageReadsThroughTheOwnArchive)
{
  const std::string bytes = qeltest::ReadFile(qeltest::DataPath("docx/package/poi-truncated62886.docx"));
  const std::string text = Zip5DocxText(bytes, false);
  EXPECT_FALSE(text.starts_with("error: ")) << text;
  EXPECT_GT(text.size(), 20u) << text;
}

// The package model writing through the own archive.
TEST(Zip5Docx, PackageWrittenThroughTheOwnArchive)
{
  TMemoryStream out;
  {
    TOPC_DOCX docx;
    docx.OpenWrite(out, false);
    TOPCItem* doc = docx.CreateDocument();
    std::unique_ptr<TStream> s = docx.ItemCreateStream(doc);
    s->WriteString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
        "<w:t>written through the own archive</w:t></w:r></w:p></w:body></w:document>");
    docx.ItemCloseStream(doc, std::move(s));
    docx.ItemClose(doc);
    docx.Close();
  }
  const std::string bytes = out.AsString();
  const opctest::TEntries entries = opctest::ReadZip(bytes);
  EXPECT_NE(opctest::EntryOf(entries, "word/document.xml").find("written through the own archive"), std::string::npos);
  EXPECT_EQ(Zip5DocxText(bytes, false), Zip5DocxText(bytes, true));
  EXPECT_NE(Zip5DocxText(bytes, false).find("written through the own archive"), std::string::npos);
}

// The shared development corpus (not part of the suite: run with
// --gtest_also_run_disabled_tests): every DOCX read through both back
// ends; prints the totals.
TEST(Zip5Docx, DISABLED_SharedCorpusTexts)
{
  const std::vector<std::string> files = Zip5DocxFiles(std::string(QEL_SOURCE_DIR) + "/../shared/corpus/docx");
  ASSERT_FALSE(files.empty());
  int same = 0, bothFail = 0, differ = 0;
  for (const std::string& f : files) {
    const std::string bytes = qeltest::ReadFile(f);
    const std::string platform = Zip5DocxText(bytes, true), own = Zip5DocxText(bytes, false);
    if (platform == own) (platform.starts_with("error: ") ? bothFail : same)++;
    else {
      ++differ;
      std::printf("  %s: platform %.80s | own %.80s\n", f.c_str(), platform.c_str(), own.c_str());
    }
  }
  std::printf("DOCX files %zu: same text %d, same error %d, different %d\n", files.size(), same, bothFail, differ);
  EXPECT_EQ(differ, 0);
}

}  // namespace
