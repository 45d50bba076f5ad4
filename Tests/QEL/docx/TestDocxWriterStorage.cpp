// How the DOCX writer keeps the part trees of a save: each part's tree in
// blocks of its own that go back once the part is written, the fixed theme
// part made once per process. What must hold whatever the storage: a save
// gives the same package on any thread, again and again, also after a save
// that failed half-way on the same thread.
#include <gtest/gtest.h>

#include <time.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

// A file with headers, footers, footnotes, endnotes, comments, styles,
// numbering and tables: every kind of part the writer builds a tree for.
constexpr const char* kDwb2Fixture = "corpus/docx/oxpt-HC031-Complicated-Document.docx";

struct Dwb2Loaded {
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);

  explicit Dwb2Loaded(const std::string& APackage)
  {
    TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromStream(s);
  }
};

std::string Dwb2Save(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// The entries of a written package; the creation and change times a
// document without its own take from the clock are blanked.
opctest::TEntries Dwb2Entries(const std::string& APackage)
{
  opctest::TEntries entries = opctest::ReadZip(APackage);
  const std::regex time("(<dcterms:(created|modified)[^>]*>)[^<]*<");
  for (auto& [name, data] : entries)
    if (name == "docProps/core.xml") data = std::regex_replace(data, time, "$1<");
  return entries;
}

// Same entry names in the same order, and the same bytes in each.
::testing::AssertionResult Dwb2SamePackage(const std::string& AExpected, const std::string& AActual)
{
  const opctest::TEntries a = Dwb2Entries(AExpected);
  const opctest::TEntries b = Dwb2Entries(AActual);
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " entries against " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first)
      return ::testing::AssertionFailure() << "entry " << i << ": " << a[i].first << " against " << b[i].first;
    if (a[i].second != b[i].second)
      return ::testing::AssertionFailure() << a[i].first << " differs (" << a[i].second.size() << " against "
                                           << b[i].second.size() << " bytes)";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Two documents read from the same file and saved at the same time on two
// threads, and the first saved again, give the package a lone save gives.
TEST(Dwb2Storage, SavesAgreeAcrossThreadsAndRepeats)
{
  const std::string file = qeltest::ReadFile(qeltest::DataPath(kDwb2Fixture));
  Dwb2Loaded reference(file);
  const std::string expected = Dwb2Save(reference.Doc.get());
  ASSERT_GT(Dwb2Entries(expected).size(), 8u);  // headers, footers, notes, comments and the rest

  Dwb2Loaded first(file), second(file);
  std::string a, b;
  std::thread ta([&] { a = Dwb2Save(first.Doc.get()); });
  std::thread tb([&] { b = Dwb2Save(second.Doc.get()); });
  ta.join();
  tb.join();
  EXPECT_TRUE(Dwb2SamePackage(expected, a));
  EXPECT_TRUE(Dwb2SamePackage(expected, b));
  EXPECT_TRUE(Dwb2SamePackage(expected, Dwb2Save(first.Doc.get())));
}

// A save that stops with an error in the middle of the body leaves nothing
// behind on its thread: the next save's trees are whole and its package is
// the one a save gives before any failure.
TEST(Dwb2Storage, FailedSaveLeavesTheNextOneWhole)
{
  const std::string file = qeltest::ReadFile(qeltest::DataPath(kDwb2Fixture));
  Dwb2Loaded reference(file);
  const std::string expected = Dwb2Save(reference.Doc.get());

  Dwb2Loaded broken(docxtest::MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  auto* para = dynamic_cast<TQELLogPara*>(broken.Doc->GetLogParas()->GetItems(0));
  ASSERT_TRUE(para);
  // Three marks of one comment: the middle one cannot be written.
  TQELCharRunLinked* mark = para->GetCharRuns()->AddLinked(nullptr, new TQELComment(nullptr), acrltComment);
  mark->AddNext(nullptr, para->GetCharRuns());
  mark->GetLast()->AddNext(nullptr, para->GetCharRuns());
  for (int round = 0; round < 2; ++round) {
    EXPECT_THROW(Dwb2Save(broken.Doc.get()), QELException);
    Dwb2Loaded again(file);
    EXPECT_TRUE(Dwb2SamePackage(expected, Dwb2Save(again.Doc.get()))) << "after failed save " << round + 1;
  }
}

// The body of a right-to-left document holds its runs in visual order and
// is written in the file's order. A paragraph of very many runs (a hostile
// file can hold hundreds of thousands) is turned around in one pass: its
// save takes some 4 processor seconds under the sanitizers, a turn that
// moves every item once per item took 40; and the file's first and last
// runs are the paragraph's last and first.
TEST(Dwb2Storage, LongRightToLeftParagraphIsTurnedInOnePass)
{
  Dwb2Loaded loaded(docxtest::MakeDocx("<w:p><w:r><w:t>first</w:t></w:r></w:p><w:sectPr><w:bidi/></w:sectPr>"));
  TQELLogDocEditor* doc = loaded.Doc.get();
  ASSERT_TRUE(doc->GetSEP() && doc->GetSEP()->FBiDi);
  auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_TRUE(para);
  constexpr int kRuns = 150000;  // text and tab runs taking turns: nothing joins them
  for (int i = 0; i < kRuns / 2; ++i) {
    para->GetCharRuns()->AddTab();
    // Texts of their own keep the part within the reading's ratio cap.
    para->GetCharRuns()->Add()->SetRawText(i + 1 == kRuns / 2 ? u"last" : u"r" + U16(std::to_string(i)));
  }
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  const std::string package = Dwb2Save(doc);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  const double seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
  EXPECT_LT(seconds, 20.0) << "processor seconds of the save";
  const std::string main = opctest::EntryOf(opctest::ReadZip(package), "word/document.xml");
  const size_t lastAt = main.find(">last<");
  const size_t firstAt = main.find(">first<");
  ASSERT_NE(lastAt, std::string::npos);
  ASSERT_NE(firstAt, std::string::npos);
  EXPECT_LT(lastAt, main.find(">r"));
  EXPECT_GT(firstAt, main.rfind(">r"));
}
