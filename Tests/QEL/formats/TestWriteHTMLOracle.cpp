// The HTML writer judged by outside programs: pages of real DOCX documents
// (lists, nested and merged tables, notes, pictures, text boxes) pass
// xmllint's HTML parser, LibreOffice reads the model's text from them, every
// picture they name is a file with the picture's bytes, and link addresses
// and bookmark names with quotes, ampersands and angle brackets come back
// unchanged through LibreOffice.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/formats/QELWriteHTML.h"
#include "TestSupport.h"

namespace {

// ---- The model's text, in the order the page shows it -----------------------------------

void WhoParas(TQELLogParas* AParas, std::u16string& AOut, std::set<std::string>& APictures);

// The picture a graphic shows (a picture, or a shape filled by one).
void WhoGraphicPicture(TQELGraphicObj* AGraphic, std::set<std::string>& APictures)
{
  TQELPicture* picture = nullptr;
  if (auto* pic = dynamic_cast<TQELGraphicPicture*>(AGraphic)) picture = pic->GetPicture();
  if (auto* shape = dynamic_cast<TQELGraphicShape*>(AGraphic)) picture = shape->GetPicture();
  if (picture) APictures.insert(picture->GetOrigData().AsString());
}

void WhoPara(TQELLogPara* APara, std::u16string& AOut, std::set<std::string>& APictures)
{
  if (TQELGraphicObjList* graphics = APara->GetGraphics()) {
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
      if (g && g->Type_() > agtRotate && rot && rot->GetTextBox())
        if (auto* ed = dynamic_cast<TQELLogDocEditor*>(rot->GetTextBox()->FOwner))
          WhoParas(ed->GetLogParas(), AOut, APictures);
    }
  }
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* run = APara->GetItems(i);
    switch (run->Type_()) {
      case acrtText:
      case acrtHyperlink:
      case acrtSimpleField: AOut += run->GetText(); break;
      case acrtTab: AOut += u'\t'; break;
      case acrtBreak:
        if (static_cast<TQELCharRunBreak*>(run)->FBreakType == acrbtLineBreak) AOut += u'\n';
        break;
      case acrtFootnote:
      case acrtFootnoteRef: AOut += u"[" + run->GetText() + u"]"; break;
      case acrtPicture:
        if (TMemoryStream* d = static_cast<TQELCharRunPicture*>(run)->GetOrigData()) APictures.insert(d->AsString());
        break;
      case acrtGraphic: WhoGraphicPicture(static_cast<TQELCharRunGraphic*>(run)->GetGraphic(), APictures); break;
      default: break;
    }
  }
  if (TQELGraphicObjList* floating = APara->GetGraphics())
    for (int32_t i = 0; i < floating->Count(); ++i) WhoGraphicPicture(floating->GetItems(i), APictures);
  AOut += u'\n';
}

void WhoParas(TQELLogParas* AParas, std::u16string& AOut, std::set<std::string>& APictures)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(item);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) {
          TQELTableCell* cell = t->GetRows(r)->GetCells(c);
          if (!cell->GetMerged()) WhoParas(cell->GetParas(), AOut, APictures);
        }
      continue;
    }
    WhoPara(static_cast<TQELLogPara*>(item), AOut, APictures);
  }
}

// Header, body, notes and footer, as the default options write them.
std::string WhoModelText(TQELLogDocEditor& ADoc, std::set<std::string>& APictures)
{
  std::u16string out;
  if (TQELHeadersFooters* h = ADoc.GetHeaders())
    if (TQELLogDocEditor* ed = h->GetFirst() ? h->GetFirst() : h->GetDefault())
      WhoParas(ed->GetLogParas(), out, APictures);
  WhoParas(ADoc.GetLogParas(), out, APictures);
  for (TQELLogDocEditor* ed : {ADoc.GetFootnotes(), ADoc.GetEndnotes()})
    if (ed) WhoParas(ed->GetLogParas(), out, APictures);
  if (TQELHeadersFooters* f = ADoc.GetFooters())
    if (TQELLogDocEditor* ed = f->GetDefault()) WhoParas(ed->GetLogParas(), out, APictures);
  return U8(out);
}

// XML character references of LibreOffice's output undone.
std::string WhoXmlText(const std::string& A)
{
  std::string s = A;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"},
                                 {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  }
  return s;
}

std::string WhoPercentDecoded(const std::string& A)
{
  std::string out;
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i] == '%' && i + 2 < A.size() && std::isxdigit((unsigned char)A[i + 1]) &&
        std::isxdigit((unsigned char)A[i + 2])) {
      out += char(std::stoi(A.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += A[i];
    }
  }
  return out;
}

std::string WhoTrimmed(std::string A)
{
  while (!A.empty() && std::isspace((unsigned char)A.back())) A.pop_back();
  return A;
}

// What xmllint finds wrong with a page, empty when nothing: its HTML
// parser's complaints (it exits 0 on them, so its error output is what
// counts: a list ended by a list of the other kind, end tags out of order),
// and lists whose children are not all items (a list directly in a list,
// which the parser takes silently).
std::string WhoPageProblems(const std::string& APage)
{
  const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--html", "--noout", APage});
  if (!lint.Succeeded()) return lint.Describe();
  if (!lint.Err.empty()) return lint.Err;
  const qeltest::ProgramResult lists = qeltest::RunProgram(
      {"xmllint", "--html", "--xpath", "count(//ol/*[not(self::li)] | //ul/*[not(self::li)])", APage});
  if (!lists.Succeeded()) return lists.Describe();
  if (WhoTrimmed(lists.Out) != "0") return WhoTrimmed(lists.Out) + " children of lists that are not list items";
  return "";
}

const char* const kWhoDocs[] = {
    "corpus/docx/oxpt-HC031-Complicated-Document.docx",  // lists, tables, notes, text boxes, bookmarks
    "wordml-corpus/poi-60329.docx",                      // nested tables, merged cells, a picture, typed numbers
    "wordml-corpus/tika-017097.docx",                    // nested tables, numbering, fields
};

TEST(WriteHtmlOracle, DocxPagesParseKeepTheirTextAndPictures)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> pages, expected;
  for (const char* rel : kWhoDocs) {
    SCOPED_TRACE(rel);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadDOCX(&doc).LoadFromFile(qeltest::DataPath16(rel));
    std::set<std::string> pictures;
    expected.push_back(WhoModelText(doc, pictures));

    const std::string base = U8(ChangeFileExt(ExtractFileName(U16(rel)), u""));
    const std::string page = dir + "/" + base + ".html";
    TQELWriteHTML writer(&doc);
    writer.SetTempPath(U16(dir + "/" + base + "_files/"));
    writer.SaveToFile(U16(page));
    pages.push_back(page);

    EXPECT_EQ(WhoPageProblems(page), "") << page;

    const std::string html = qeltest::ReadFile(page);
    const std::regex img("<img src=\"([^\"]+)\"");
    int32_t images = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), img); it != std::sregex_iterator(); ++it) {
      ++images;
      const std::string file = dir + "/" + (*it)[1].str();
      ASSERT_TRUE(FileExists(U16(file))) << file;
      EXPECT_EQ(pictures.count(qeltest::ReadFile(file)), 1u) << file << " holds no picture of the document";
    }
    EXPECT_EQ(images == 0, pictures.empty()) << images << " img elements, " << pictures.size() << " pictures";
  }
  const auto texts = qeltest::LibreOfficeConvert(pages, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), pages.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    // LibreOffice reads our page and writes the labels of its lists, which
    // the model keeps apart from the text: dropped from its side only. Runs
    // of blanks reach it as no-break spaces: spaces compare as one kind,
    // each of them counted. Empty lines are not compared: LibreOffice's
    // text puts one before each note and around the empty cells of nested
    // tables where the model has none.
    EXPECT_TRUE(qeltest::TextsMatch(
        expected[i], qeltest::ReadFile(texts[i].Output),
        {.DropBom = true,
         .SpecialSpaces = true,
         .DropEmptyLines = true,
         .DropListLabelsFrom = qeltest::TextSide::Actual}))
        << pages[i];
  }
}

// The page check above judges list nesting: it passes the nested lists our
// writer makes and fails the broken forms of the same lists.
TEST(WriteHtmlOracle, PageCheckCatchesBrokenListNesting)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetPlainText(u"");
  TQELNumbering* num = doc.GetNumberings()->AddNewNumbering(anstDecimal);
  TQELNumbering* bullet = doc.GetNumberings()->AddNewNumbering(anstBullet);
  // 1 / 1.1 / 1.1.1 / bullet / 1.2 / 2 / bullet
  for (const auto& [level, text] : std::initializer_list<std::pair<TQELNumbering*, const char16_t*>>{
           {num, u"one"},
           {num->FNumList->GetItems(1), u"one.one"},
           {num->FNumList->GetItems(2), u"one.one.one"},
           {bullet, u"dot"},
           {num->FNumList->GetItems(1), u"one.two"},
           {num, u"two"},
           {bullet, u"last dot"}})
    doc.AppendPara(text)->AddPAPX()->SetNumbering(level);
  const std::string dir = qeltest::TempDir();
  const std::string ours = dir + "/lists.html";
  TQELWriteHTML(&doc).SaveToFile(U16(ours));
  EXPECT_EQ(WhoPageProblems(ours), "");
  const qeltest::ProgramResult depth = qeltest::RunProgram(
      {"xmllint", "--html", "--xpath", "count(//ol/li/ol/li/ol/li)", ours});
  EXPECT_EQ(WhoTrimmed(depth.Out), "1") << qeltest::ReadFile(ours);

  const std::string frame = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
  struct Row {
    const char* Name;
    const char* Lists;
  } rows[] = {
      {"list directly in a list", "<ol><li><p>a</p></li><ol><li><p>b</p></li></ol><li><p>c</p></li></ol>"},
      {"bullets directly in a numbered list", "<ol><li><p>a</p></li><ul><li><p>b</p></li></ul><li><p>c</p></li></ol>"},
      {"end tags out of order", "<ol><li><p>a</p><ol><li><p>b</p></ol></li></li></ol>"},
      {"list ended twice", "<ul><li><p>a</p></li></ul></ul>"},
  };
  for (const Row& r : rows) {
    const std::string page = dir + "/broken.html";
    qeltest::WriteFile(page, frame + r.Lists + "\n</body></html>\n");
    EXPECT_NE(WhoPageProblems(page), "") << r.Name;
  }
}

TEST(WriteHtmlOracle, LinkAddressesAndBookmarkNamesSurviveLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetPlainText(u"");
  AppendHyperlink(doc.GetLogParas()->GetParas(0), u"http://a.example/?q=\"x\"&r=<s>", u"link");
  doc.AppendPara(u"before ");
  doc.AppendBookmark(u"say \"hi\" & <go>", u"marked");
  const std::string dir = qeltest::TempDir();
  const std::string page = dir + "/links.html";
  TQELWriteHTML(&doc).SaveToFile(U16(page));
  const auto flat = qeltest::LibreOfficeConvert({page}, "fodt:OpenDocument Text Flat XML");
  ASSERT_EQ(flat.size(), 1u);
  ASSERT_TRUE(flat[0].Ok()) << flat[0].Error;
  const std::string fodt = qeltest::ReadFile(flat[0].Output);
  std::smatch m;
  // LibreOffice keeps addresses percent-encoded where URLs need it.
  ASSERT_TRUE(std::regex_search(fodt, m, std::regex("xlink:href=\"(http://a\\.example/[^\"]*)\""))) << fodt;
  EXPECT_EQ(WhoPercentDecoded(WhoXmlText(m[1].str())), "http://a.example/?q=\"x\"&r=<s>");
  std::set<std::string> names;
  const std::regex bookmark("<text:bookmark(-start)? text:name=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(fodt.begin(), fodt.end(), bookmark); it != std::sregex_iterator(); ++it)
    names.insert(WhoXmlText((*it)[2].str()));
  EXPECT_EQ(names.count("say \"hi\" & <go>"), 1u) << fodt;
}

}  // namespace
