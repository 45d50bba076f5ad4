// A PDF export of a document whose sections have different paper: every
// page is on its own section's paper and shows all the rows laid out on it,
// down to its own bottom; pdfinfo and pdftotext judge, page by page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

// The text of every page of APdf (pdftotext, pages split at form feeds).
std::vector<std::string> LayPdfPageTexts(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", APdf, "-"});
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t ff; (ff = r.Out.find('\f', from)) != std::string::npos; from = ff + 1)
    pages.push_back(r.Out.substr(from, ff - from));
  return pages;
}

// "W x H" of every page of APdf as pdfinfo gives it ("Page    2 size: 595 x
// 842 pts (A4)" gives "595 x 842").
std::vector<std::string> LayPdfPageSizes(const std::string& APdf, int APages)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", std::to_string(APages), APdf});
  std::vector<std::string> sizes;
  for (size_t at = 0; (at = r.Out.find(" size:", at)) != std::string::npos;) {
    at += 6;
    while (at < r.Out.size() && r.Out[at] == ' ') ++at;
    const size_t end = r.Out.find(" pts", at);
    if (end == std::string::npos) break;
    sizes.push_back(r.Out.substr(at, end - at));
  }
  return sizes;
}

// A short section and a tall one, each with more lines than one page holds
// (the short one first when AShortFirst), exported and judged.
void LayCheckExport(bool AShortFirst)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  const double h1 = AShortFirst ? 300 : 842, h2 = AShortFirst ? 842 : 300;
  TQELLogPara* last = nullptr;
  for (int i = 1; i <= 100; ++i) last = doc.AppendPara(u"one" + IntToStr(i));
  TQELSEP* first = last->AddSEP(doc.GetSEP(), nullptr, astNextPage);
  first->SetPageWidth(595);
  first->SetPageHeight(h1);
  first->FMargTop = first->FMargBottom = first->FMargLeft = first->FMargRight = 36;
  for (int i = 1; i <= 100; ++i) doc.AppendPara(u"two" + IntToStr(i));
  TQELSEP* own = doc.GetSEP();
  own->SetPageWidth(595);
  own->SetPageHeight(h2);
  own->FMargTop = own->FMargBottom = own->FMargLeft = own->FMargRight = 36;
  own->FType = astNextPage;

  TQELWritePDF writer;
  writer.SetDocument(&doc);
  const std::string path = qeltest::TempDir() + std::string(AShortFirst ? "/short-first.pdf" : "/tall-first.pdf");
  writer.SaveToFile(U16(path));

  // The pages as the export laid them out: the first and last paragraph
  // shown on each must be in that PDF page's text.
  const TQELPhyPages* pages = doc.GetPages();
  ASSERT_GE(pages->Count(), 4);
  const std::vector<std::string> sizes = LayPdfPageSizes(path, pages->Count());
  const std::vector<std::string> texts = LayPdfPageTexts(path);
  ASSERT_EQ(sizes.size(), size_t(pages->Count()));
  ASSERT_EQ(texts.size(), size_t(pages->Count()));
  bool sawFirst = false, sawOwn = false;
  for (int32_t g = 0; g < pages->Count(); ++g) {
    SCOPED_TRACE("page " + std::to_string(g + 1));
    const TQELPhyPage* page = pages->GetItems(g);
    ASSERT_GT(page->FRows->Count(), 0);
    const bool onFirst = page->FSEP == first;
    sawFirst |= onFirst;
    sawOwn |= !onFirst;
    EXPECT_EQ(sizes[size_t(g)], (onFirst ? h1 : h2) == 300 ? "595 x 300" : "595 x 842");
    const std::string& text = texts[size_t(g)];
    auto paraText = [](const TQELPhyRow* ARow) {
      return U8(static_cast<const TQELLogPara*>(ARow->FPara)->GetPlainText());
    };
    const std::string top = paraText(page->FRows->GetItems(0));
    const std::string bottom = paraText(page->FRows->GetItems(page->FRows->Count() - 1));
    EXPECT_NE(text.find(top + "\n"), std::string::npos) << top << " not in\n" << text;
    EXPECT_NE(text.find(bottom + "\n"), std::string::npos) << bottom << " not in\n" << text;
  }
  EXPECT_TRUE(sawFirst && sawOwn);
}

TEST(LaySectionsPdf, EveryPageShowsItsRowsDownToItsOwnBottom)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  for (const bool shortFirst : {true, false}) {
    SCOPED_TRACE(shortFirst ? "short paper first" : "tall paper first");
    LayCheckExport(shortFirst);
  }
}

}  // namespace
