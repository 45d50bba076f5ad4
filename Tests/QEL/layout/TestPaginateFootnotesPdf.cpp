// Footnotes in a PDF export: every note's text is printed, on the page that
// shows its reference, also when the reference sits at the foot of a page
// and when the note is tall; pdftotext judges, page by page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

// The text of every page of APdf, pages split at form feeds.
std::vector<std::string> NotePdfPageTexts(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", APdf, "-"});
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t ff; (ff = r.Out.find('\f', from)) != std::string::npos; from = ff + 1)
    pages.push_back(r.Out.substr(from, ff - from));
  return pages;
}

struct NoteCase {
  const char* Name;
  int Paras;      // body paragraphs "bodyN end"
  int Every;      // every Every-th paragraph carries a note "noteN end"
  int NoteLines;  // lines of each note: the first "noteN", the others "moreN"
};

TEST(LayFootnotesPdf, EveryNoteIsPrintedOnThePageOfItsReference)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  // One short note on every paragraph: references fall on every line of a
  // page, the last ones included. Notes of a quarter of the page and of
  // more than half of it on some paragraphs.
  const NoteCase cases[] = {
      {"short notes everywhere", 90, 1, 1},
      {"tall notes", 60, 7, 5},
      {"notes over half a page", 40, 9, 12},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELSEP* sep = doc.GetSEP();
    sep->SetPageWidth(420);
    sep->SetPageHeight(420);
    sep->FMargTop = sep->FMargBottom = sep->FMargLeft = sep->FMargRight = 36;
    std::vector<int> noted;
    for (int i = 1; i <= c.Paras; ++i) {
      doc.AppendPara(u"body" + IntToStr(i) + u" end");
      if (i % c.Every != 0) continue;
      noted.push_back(i);
      doc.AppendFootnote()->AppendPlainText(u"note" + IntToStr(i) + u" end");
      for (int k = 1; k < c.NoteLines; ++k) doc.GetFootnotes()->AppendPara(u"more" + IntToStr(i));
    }
    TQELWritePDF writer;
    writer.SetDocument(&doc);
    const std::string path = qeltest::TempDir() + "/notes-" + std::to_string(c.Paras) + ".pdf";
    writer.SaveToFile(U16(path));

    const std::vector<std::string> pages = NotePdfPageTexts(path);
    ASSERT_GE(pages.size(), 2u);
    for (const int i : noted) {
      const std::string body = "body" + std::to_string(i) + " end", note = "note" + std::to_string(i) + " end";
      int bodyPage = -1, notePage = -1;
      for (size_t g = 0; g < pages.size(); ++g) {
        if (pages[g].find(body) != std::string::npos) bodyPage = int(g);
        if (pages[g].find(note) != std::string::npos) notePage = int(g);
      }
      EXPECT_GE(bodyPage, 0) << body;
      EXPECT_EQ(notePage, bodyPage) << note << " not printed with its reference";
    }
  }
}

}  // namespace
