// The HTML reader judged by outside programs: pages made by pandoc, and
// real pages of the corpus (read from their files and
// pasted as clipboard HTML), give the text LibreOffice reads from the same
// pages; a pandoc page without a table gives pandoc's own plain text.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELTAP.h"
#include "TestSupport.h"

namespace {

// ---- The model's text: paragraphs in order, cells row by row ----------------------------

void HroParas(TQELLogParas* AParas, std::u16string& AOut)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(item);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) {
          TQELTableCell* cell = t->GetRows(r)->GetCells(c);
          if (!cell->GetMerged()) HroParas(cell->GetParas(), AOut);
        }
      continue;
    }
    auto* p = static_cast<TQELLogPara*>(item);
    for (int32_t k = 0; k < p->Count(); ++k) {
      TQELCharRun* run = p->GetItems(k);
      switch (run->Type_()) {
        // The text as written: LibreOffice's text keeps it so under
        // text-transform and small capitals.
        case acrtText:
        case acrtHyperlink:
        case acrtSimpleField: AOut += run->GetRawText(); break;
        case acrtTab: AOut += u'\t'; break;
        case acrtBreak:
          if (static_cast<TQELCharRunBreak*>(run)->FBreakType == acrbtLineBreak) AOut += u'\n';
          break;
        default: break;
      }
    }
    AOut += u'\n';
  }
}

// A page's header and footer elements become the document's page header
// and footer: they stand before and after the body, as on the page.
std::string HroModelText(TQELLogDocEditor& ADoc)
{
  std::u16string out;
  if (TQELHeadersFooters* h = ADoc.GetHeaders())
    if (TQELLogDocEditor* ed = h->GetDefault()) HroParas(ed->GetLogParas(), out);
  HroParas(ADoc.GetLogParas(), out);
  if (TQELHeadersFooters* f = ADoc.GetFooters())
    if (TQELLogDocEditor* ed = f->GetDefault()) HroParas(ed->GetLogParas(), out);
  return U8(out);
}

// What the judges' texts need: LibreOffice's text export starts with a
// byte-order mark; both judges write the labels their list numbering makes,
// which the model keeps apart from the text. Blanks in a page are no
// content: LibreOffice keeps some at line ends and as non-breaking spaces
// where a page's white space collapses, so blanks are compared as one.
const qeltest::TextNormalization kHroLibreOfficeText{.DropBom = true,
                                                     .SpecialSpaces = true,
                                                     .CollapseSpaces = true,
                                                     .TrimLines = true,
                                                     .DropListLabelsFrom = qeltest::TextSide::Expected};
// pandoc's plain text also puts an empty line between blocks and indents
// block quotes. (Trimming also hides the blank the reader still keeps at the
// end of a list item's text before a nested list.)
const qeltest::TextNormalization kHroPandocText{
    .TrimLines = true, .DropEmptyLines = true, .DropListLabelsFrom = qeltest::TextSide::Expected};

std::string HroReadFile(const std::string& APath, bool AAllowDiskReads)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadHTML reader(&doc);
  reader.SetAllowDiskReads(AAllowDiskReads);
  reader.LoadFromFile(U16(APath));
  return HroModelText(doc);
}

// The page's bytes put on the clipboard as "HTML Format" and pasted into an
// empty document. Pasted paragraphs go before the paragraph they are pasted
// into, so the document's own empty paragraph stays after the page's text:
// it is no part of the page and is left out.
std::string HroPasted(const std::string& APath)
{
  TQELClipboard* clip = G_QELClipboard;
  if (!clip) return "(no clipboard)";
  const std::string bytes = qeltest::ReadFile(APath);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  clip->OpenWrite();
  clip->SetAsStreamHTML(in);
  clip->Close();
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.AppendPara(u"");
  doc.GetCaretPos()->Assign(static_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0)), 1);
  doc.CmdClipboard(zocClipboardPaste, acfHTML);
  clip->OpenWrite();
  clip->Close();
  std::string text = HroModelText(doc);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
  return text;
}

std::string HroCorpus(const char* AName) { return qeltest::DataPath(std::string("corpus/") + AName); }

// Real pages kept in Tests/data/corpus: a UTF-16 page and a word
// processor's exported page; and pages iconv encoded: UTF-8 without any
// declaration (Hindi), XHTML whose XML declaration names UTF-8, and a page
// that declares Windows-1252 and means it although its bytes form UTF-8.
TEST(ReadHtmlOracle, CorpusPagesKeepLibreOfficesTextFromFileAndClipboard)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::vector<std::string> pages = {HroCorpus("html/tika-testHTML_charset_utf16le.html"),
                                          HroCorpus("html/oxpt-T1610.html"),
                                          qeltest::DataPath("textfmt/hindi-utf8-undeclared.html"),
                                          qeltest::DataPath("textfmt/xhtml-xml-declaration.html"),
                                          qeltest::DataPath("textfmt/declared-1252.html")};
  const auto texts = qeltest::LibreOfficeConvert(pages, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    const std::string expected = qeltest::ReadFile(texts[i].Output);
    EXPECT_TRUE(qeltest::TextsMatch(expected, HroReadFile(pages[i], false), kHroLibreOfficeText));
    // HTML on the clipboard is UTF-8 whatever the page declared: the page
    // that declares Windows-1252 is not one a clipboard carries as it is.
    if (pages[i].find("declared-1252") == std::string::npos) {
      EXPECT_TRUE(qeltest::TextsMatch(expected, HroPasted(pages[i]), kHroLibreOfficeText));
    }
  }
}

// Lines of our text that LibreOffice's text of its own page leaves out,
// though the page shows them: LibreOffice reads them back into places its
// text export skips. Each must be in our text (else the difference is gone
// and the entry goes too); the rest of the texts must be equal.
struct Ht27OnlyOurs {
  const char* Line;
  const char* Why;
};

std::string Ht27WithoutOurOwnLines(const std::string& ANormalised, const Ht27OnlyOurs* ALines, size_t ACount)
{
  std::string text = "\n" + ANormalised;
  for (size_t i = 0; i < ACount; ++i) {
    const std::string line = "\n" + std::string(ALines[i].Line) + "\n";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << "no longer only ours: " << ALines[i].Line << " (" << ALines[i].Why << ")";
    if (at != std::string::npos) text.erase(at, line.size() - 1);
  }
  return text.substr(1);
}

// LibreOffice's own page of a word processor document with lists, tables,
// notes, a contents list, text boxes, bookmarks, content controls and
// pictures (written into the page as data addresses, so they load from the
// cached page too: a picture not loaded would show as its alt text).
TEST(ReadHtmlOracle, LibreOfficePageOfADocxKeepsItsText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const auto html = qeltest::LibreOfficeConvert({HroCorpus("docx/oxpt-HC031-Complicated-Document.docx")},
                                                "html:HTML (StarWriter):EmbedImages");
  ASSERT_EQ(html.size(), 1u);
  ASSERT_TRUE(html[0].Ok()) << html[0].Error;
  const auto text = qeltest::LibreOfficeConvert({html[0].Output}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(text.size(), 1u);
  ASSERT_TRUE(text[0].Ok()) << text[0].Error;
  const Ht27OnlyOurs onlyOurs[] = {
      {"Here is a text box.", "a floating span: LibreOffice makes it a frame, its text export leaves frames out"},
      {"1 This is a footnote.", "the notes LibreOffice writes at the page's end become notes again for it"},
      {"i This is an endnote.", "the same for the endnote"},
  };
  // Empty lines are not compared here: LibreOffice's text export leaves the
  // page header out, and the reader still makes a line of a line break that
  // ends a paragraph ("<br/></p>"), which a browser does not show.
  qeltest::TextNormalization rules = kHroLibreOfficeText;
  rules.DropEmptyLines = true;
  const std::string ours = qeltest::NormalizeText(HroReadFile(html[0].Output, false),
                                                  {.SpecialSpaces = true, .CollapseSpaces = true, .TrimLines = true});
  EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(text[0].Output),
                                  Ht27WithoutOurOwnLines(ours, onlyOurs, std::size(onlyOurs)), rules));
}

const char kHroMarkdownWithTable[] =
    "# Überblick\n\n"
    "Ein Absatz mit *Betonung*, **Gewicht** und einem [Verweis](https://example.com/a?b=1&c=2#frag).\n\n"
    "## Listen\n\n"
    "- eins\n- zwei\n    - zwei a\n    - zwei b\n- drei\n\n"
    "1. first\n2. second\n3. third\n\n"
    "## Tabelle\n\n"
    "| Name | Wert |\n|------|------|\n| alpha | 1 |\n| βήτα | 2 |\n| 中文 | 3 |\n\n"
    "Ελληνικά: Καλημέρα κόσμε. 日本語のテキストと中文文本。\n";

const char kHroMarkdownPlain[] =
    "# Title with *style*\n\n"
    "First paragraph with a [link](http://example.org/x) and `code`.\n\n"
    "## Items\n\n"
    "- one\n- two\n    - two point one\n- three\n\n"
    "1. alpha\n2. beta\n\n"
    "> A quoted paragraph.\n\n"
    "Καλημέρα κόσμε — 你好，世界。\n";

// pandoc's standalone pages: LibreOffice's text of the page with a table,
// and also pandoc's plain text of the page without one.
TEST(ReadHtmlOracle, PandocPagesKeepTheirText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> pages;
  for (const auto& [name, md] : {std::pair<const char*, const char*>{"hro-table", kHroMarkdownWithTable},
                                 {"hro-plain", kHroMarkdownPlain}}) {
    const std::string page = dir + "/" + name + ".html";
    qeltest::ProgramOptions opts;
    opts.Stdin = md;
    const qeltest::ProgramResult r = qeltest::RunProgram(
        {"pandoc", "-s", "-f", "markdown", "-t", "html", "--metadata", "title=T", "-o", page}, opts);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    pages.push_back(page);
  }
  const auto texts = qeltest::LibreOfficeConvert(pages, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    EXPECT_TRUE(
        qeltest::TextsMatch(qeltest::ReadFile(texts[i].Output), HroReadFile(pages[i], false), kHroLibreOfficeText));
  }
  const qeltest::ProgramResult plain =
      qeltest::RunProgram({"pandoc", "-f", "html", "-t", "plain", "--wrap=none", pages[1]});
  ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
  EXPECT_TRUE(qeltest::TextsMatch(plain.Out, HroReadFile(pages[1], false), kHroPandocText));
}

}  // namespace
