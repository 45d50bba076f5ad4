// The text of a read document as its callers take it: the whole file text
// (paragraphs, tabs, capitals, links, tables and tables in cells) and the
// character positions of the runs, note marks included.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "QEL/foundation/QELCharRun.h"

using docxtest::DocxReaderFixture;
using docxtest::TPart;
using docxtest::WordPart;

namespace {

std::string Drf2Run(const std::string& AText, const std::string& AProps = "")
{
  return "<w:r>" + (AProps.empty() ? std::string() : "<w:rPr>" + AProps + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
}

std::string Drf2Para(const std::string& AContent) { return "<w:p>" + AContent + "</w:p>"; }

std::string Drf2Cell(const std::string& AContent) { return "<w:tc>" + AContent + "</w:tc>"; }

std::string Drf2Table(const std::vector<std::vector<std::string>>& ARows)
{
  std::string rows;
  for (const auto& cells : ARows) {
    rows += "<w:tr>";
    for (const std::string& c : cells) rows += Drf2Cell(c);
    rows += "</w:tr>";
  }
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" + rows + "</w:tbl>";
}

struct TDrf2TextCase {
  const char* Name;
  std::string Body;
  std::u16string Text;  // the document's file text
};

class Drf2FileText : public DocxReaderFixture, public ::testing::WithParamInterface<TDrf2TextCase> {};

}  // namespace

// Every paragraph ends in CR LF; a table gives CR LF per row and a tab before
// each cell's text, and ends in CR LF as any block; a run in capitals gives
// its text in capitals.
TEST_P(Drf2FileText, GivesTheTextOfEveryBlock)
{
  LoadBody(GetParam().Body);
  EXPECT_EQ(Doc->GetFileText(), GetParam().Text) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    DocxReaderText, Drf2FileText,
    ::testing::Values(
        TDrf2TextCase{"paragraphs", Drf2Para(Drf2Run("One ") + Drf2Run("two", "<w:b/>")) + Drf2Para("") +
                                        Drf2Para(Drf2Run("three")),
                      u"One two\r\n\r\nthree\r\n"},
        TDrf2TextCase{"tab", Drf2Para(Drf2Run("a") + "<w:r><w:tab/></w:r>" + Drf2Run("b")), u"a\tb\r\n"},
        TDrf2TextCase{"capitals", Drf2Para(Drf2Run("loud", "<w:caps/>") + Drf2Run(" quiet")), u"LOUD quiet\r\n"},
        TDrf2TextCase{"table",
                      Drf2Para(Drf2Run("before")) +
                          Drf2Table({{Drf2Para(Drf2Run("a1")), Drf2Para(Drf2Run("b1")) + Drf2Para(Drf2Run("b1'"))},
                                     {Drf2Para(Drf2Run("a2")), Drf2Para(Drf2Run("b2"))}}) +
                          Drf2Para(Drf2Run("after")),
                      u"before\r\n"
                      u"\r\n\ta1\r\n\tb1\r\nb1'\r\n"
                      u"\r\n\ta2\r\n\tb2\r\n"
                      u"\r\n"
                      u"after\r\n"},
        TDrf2TextCase{"table in a cell",
                      Drf2Table({{Drf2Para(Drf2Run("out")),
                                  Drf2Table({{Drf2Para(Drf2Run("in1")), Drf2Para(Drf2Run("in2"))}}) + Drf2Para("")}}) +
                          Drf2Para(""),
                      u"\r\n\tout\r\n\t\r\n\tin1\r\n\tin2\r\n\r\n\r\n\r\n\r\n"}),
    [](const ::testing::TestParamInfo<TDrf2TextCase>& AInfo) {
      std::string name;
      for (const char* c = AInfo.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// A note mark takes one place among the paragraph's positions whatever
// number it shows, as the runs are read and after the text before it
// changes; the text's length counts the number's characters.
TEST_F(DocxReaderFixture, NoteMarksTakeOnePlaceWhateverTheirNumber)
{
  std::string notes;
  for (int32_t id = 1; id <= 10; ++id)
    notes += "<w:footnote w:id=\"" + std::to_string(id) + "\">" +
             Drf2Para("<w:r><w:footnoteRef/></w:r>" + Drf2Run(" note")) + "</w:footnote>";
  std::string refs;
  for (int32_t id = 1; id <= 10; ++id) refs += "<w:r><w:footnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r>";
  // Nine marks of one digit and the tenth of two between "ab" and "cd".
  LoadBody(Drf2Para(Drf2Run("ab") + refs + Drf2Run("cd", "<w:i/>")),
           {TPart{"word/footnotes.xml", WordPart("footnotes", notes), "footnotes", ""}});

  TQELCharRuns* runs = Para(0)->GetCharRuns();
  ASSERT_EQ(runs->Count(), 12);
  const auto starts = [runs] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < runs->Count(); ++i) out.push_back(runs->GetItems(i)->GetStartPos());
    return out;
  };
  EXPECT_EQ(starts(), (std::vector<int32_t>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(Para(0)->EndOfParaPos(), 15);
  EXPECT_EQ(runs->GetItems(10)->GetText(), u"10");
  EXPECT_EQ(runs->TextLength(), 15);

  // The text before the marks grows by one: every later run moves by one.
  runs->GetItems(0)->SetRawText(u"abc");
  EXPECT_EQ(starts(), (std::vector<int32_t>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(runs->TextLength(), 16);
}
