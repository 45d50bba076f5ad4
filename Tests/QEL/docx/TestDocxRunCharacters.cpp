// The run content that stands for characters: non-breaking and optional
// hyphens, carriage returns, positional tabs, symbols and the base text of
// ruby read into the model in the order the run holds them, written back by
// the DOCX writer as elements of their own and by the RTF writer as their
// control words, and read back from both.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;

namespace {

// The paragraph's runs as text: a tab as \t, a line break as \n, a page
// break as \f, a symbol (a character from F000) as "[font:text]".
std::u16string DrcText(TQELLogPara* APara)
{
  std::u16string out;
  TQELCharRuns* runs = APara->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i) {
    TQELCharRun* r = runs->GetItems(i);
    switch (r->Type_()) {
      case acrtTab: out += u'\t'; break;
      case acrtBreak:
        out += static_cast<TQELCharRunBreak*>(r)->FBreakType == acrbtPageBreak ? u'\f' : u'\n';
        break;
      default: {
        const TQELCHPX* chpx = r->GetCHPX();
        const std::u16string font = chpx && chpx->Assigned(zociFontName) ? chpx->GetFontName() : std::u16string();
        const std::u16string text = r->GetText();
        if (font.empty() || text.empty() || text[0] < 0xF000 || text[0] > 0xF0FF)
          out += r->GetText();
        else
          out += u"[" + font + u":" + r->GetText() + u"]";
      }
    }
  }
  return out;
}

struct TDrcCase {
  const char* Name;
  std::string Para;    // the paragraph's content
  std::u16string Text;  // DrcText of what is read
  std::string Saved;    // an element our DOCX save holds for it
  std::string Rtf;      // what our RTF holds for it
};

std::string DrcRun(const std::string& AContent) { return "<w:r>" + AContent + "</w:r>"; }

const TDrcCase kDrcCases[] = {
    {"non-breaking hyphen in a run", DrcRun("<w:t>phone 555</w:t><w:noBreakHyphen/><w:t>1234</w:t>"),
     u"phone 555\u20111234", "<w:noBreakHyphen/>", "555\\_1234"},
    {"non-breaking hyphen alone", DrcRun("<w:t>a</w:t>") + DrcRun("<w:noBreakHyphen/>") + DrcRun("<w:t>b</w:t>"),
     u"a\u2011b", "<w:noBreakHyphen/>", "\\_"},
    {"optional hyphen", DrcRun("<w:t>hy</w:t><w:softHyphen/><w:t>phen</w:t>"), u"hy\u00ADphen",
     "<w:softHyphen/>", "hy\\-phen"},
    {"carriage return", DrcRun("<w:t>line one</w:t><w:cr/><w:t>line two</w:t>"), u"line one\nline two",
     "<w:br w:type=\"textWrapping\" />", "\\line"},
    {"positional tab",
     DrcRun("<w:t>A</w:t><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/><w:t>B</w:t>"),
     u"A\tB", "<w:tab/>", "\\tab"},
    {"symbol after text", DrcRun("<w:t xml:space=\"preserve\">see </w:t><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/><w:t>end</w:t>"),
     u"see [Wingdings:\uF04A]end", "<w:sym w:font=\"Wingdings\" w:char=\"F04A\" />", "\\u-4022 ?"},
    {"symbol alone", DrcRun("<w:sym w:font=\"Symbol\" w:char=\"F061\"/>"), u"[Symbol:\uF061]",
     "<w:sym w:font=\"Symbol\" w:char=\"F061\" />", "\\u-3999 ?"},
    {"line break before a tab", DrcRun("<w:t>a</w:t>") + DrcRun("<w:br/><w:tab/>") + DrcRun("<w:t>b</w:t>"),
     u"a\n\tb", "<w:br w:type=\"textWrapping\" /></w:r><w:r><w:tab/>", "\\line"},
    {"hyphen inside a hyperlink",
     "<w:hyperlink w:anchor=\"x\">" + DrcRun("<w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t>") + "</w:hyperlink>",
     u"a\u2011b", "<w:noBreakHyphen/>", "a\\_b"},
    {"ruby base",
     DrcRun("<w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t>kan</w:t></w:r></w:rt>"
            "<w:rubyBase><w:r><w:t>base</w:t></w:r></w:rubyBase></w:ruby>"),
     u"base", "<w:t>base</w:t>", "base"},
};

class DocxRunCharacters : public DocxReaderFixture, public ::testing::WithParamInterface<TDrcCase> {};

}  // namespace

// Each is read as the character, break or tab it stands for, in place.
TEST_P(DocxRunCharacters, AreReadInOrder)
{
  LoadBody("<w:p>" + GetParam().Para + "</w:p>");
  ASSERT_GE(Body()->Count(), 1);
  EXPECT_EQ(DrcText(Para(0)), GetParam().Text);
}

// Our DOCX save writes each as its element and reads back as the same.
TEST_P(DocxRunCharacters, ComeBackFromOurDocx)
{
  LoadBody("<w:p>" + GetParam().Para + "</w:p>");
  const std::string saved = docxtest::SaveDocx(Doc.get());
  std::string xml;
  for (char c : opctest::EntryOf(opctest::ReadZip(saved), "word/document.xml"))
    if (c != '\r' && c != '\n') xml += c;
  EXPECT_NE(xml.find(GetParam().Saved), std::string::npos) << xml;
  TQELErrorManager errors;
  auto back = docxtest::LoadDocx(errors, saved);
  auto* p = dynamic_cast<TQELLogPara*>(back->GetLogParas()->GetItems(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DrcText(p), GetParam().Text);
}

// Our RTF writes each as its control word and reads back as the same.
TEST_P(DocxRunCharacters, ComeBackFromOurRtf)
{
  LoadBody("<w:p>" + GetParam().Para + "</w:p>");
  TMemoryStream out;
  TQELWriteRTF(Doc.get()).SaveToStream(out, nullptr);
  const std::string rtf = out.AsString();
  EXPECT_NE(rtf.find(GetParam().Rtf), std::string::npos) << rtf;
  TQELErrorManager errors;
  TQELLogDocEditor back(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
  TQELReadRTF(&back).LoadFromStream(in, false);
  auto* p = dynamic_cast<TQELLogPara*>(back.GetLogParas()->GetItems(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DrcText(p), GetParam().Text) << rtf;
}

INSTANTIATE_TEST_SUITE_P(DocxRunCharacters, DocxRunCharacters, ::testing::ValuesIn(kDrcCases),
                         [](const ::testing::TestParamInfo<TDrcCase>& AInfo) {
                           std::string name;
                           for (const char* c = AInfo.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The control symbols of RTF for characters: \_ a non-breaking hyphen, \-
// an optional hyphen, \~ a no-break space; in text and in a hyperlink.
TEST(RtfControlSymbols, AreReadAsTheirCharacters)
{
  struct Row {
    const char* Rtf;
    std::u16string Text;
  } rows[] = {
      {"{\\rtf1\\ansi phone 555\\_1234\\par}", u"phone 555\u20111234"},
      {"{\\rtf1\\ansi hy\\-phen\\par}", u"hy\u00ADphen"},
      {"{\\rtf1\\ansi no\\~break\\par}", u"no\u00A0break"},
      {"{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt a\\_b\\-c}}\\par}", u"a\u2011b\u00ADc"},
  };
  for (const Row& r : rows) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(r.Rtf, int64_t(std::char_traits<char>::length(r.Rtf)));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    auto* p = dynamic_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0));
    ASSERT_NE(p, nullptr) << r.Rtf;
    EXPECT_EQ(p->GetText(), r.Text) << r.Rtf;
  }
}

// LibreOffice reads our DOCX save of every case as it reads the original.
TEST_F(DocxReaderFixture, LibreOfficeReadsOurSavesOfRunCharactersAsTheOriginal)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  std::string body;
  for (const TDrcCase& c : kDrcCases) body += "<w:p>" + c.Para + "</w:p>";
  const std::string original = docxtest::MakeDocx(body);
  Load(original);
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/run-characters.docx", original);
  qeltest::WriteFile(dir + "/run-characters-saved.docx", docxtest::SaveDocx(Doc.get()));
  const std::vector<qeltest::ConvertedFile> texts = qeltest::LibreOfficeConvert(
      {dir + "/run-characters.docx", dir + "/run-characters-saved.docx"}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_TRUE(texts[0].Ok()) << texts[0].Error;
  ASSERT_TRUE(texts[1].Ok()) << texts[1].Error;
  const std::string want = qeltest::ReadFile(texts[0].Output);
  EXPECT_NE(want.find("phone 555\xE2\x80\x91" "1234"), std::string::npos) << want;
  EXPECT_EQ(qeltest::ReadFile(texts[1].Output), want);
}

// LibreOffice writes phonetic guides into RTF as EQ fields with an empty
// result: our RTF reader of its file shows each paragraph's base text as
// LibreOffice's own text of the DOCX and our DOCX reader do.
TEST_F(DocxReaderFixture, LibreOfficeRtfOfRubyShowsTheBaseText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  auto ruby = [](const std::string& AProps, const std::string& AGuide, const std::string& ABase) {
    return DrcRun("<w:ruby><w:rubyPr>" + AProps + "</w:rubyPr><w:rt><w:r><w:t>" + AGuide +
                  "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>" + ABase + "</w:t></w:r></w:rubyBase></w:ruby>");
  };
  const std::string ja = "<w:rubyAlign w:val=\"center\"/><w:hps w:val=\"11\"/><w:hpsRaise w:val=\"22\"/>"
                         "<w:hpsBaseText w:val=\"22\"/><w:lid w:val=\"ja-JP\"/>";
  const std::string body =
      "<w:p>" + docxtest::TextRun("Before ") + ruby(ja, "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98", "\xE6\xBC\xA2\xE5\xAD\x97") +
      docxtest::TextRun(" after.") + "</w:p>" +
      "<w:p>" + ruby("<w:rubyAlign w:val=\"left\"/><w:hps w:val=\"10\"/>", "guide", "Base text") + "</w:p>" +
      "<w:p>" + ruby("<w:rubyAlign w:val=\"distributeSpace\"/>", "ab", "x") + docxtest::TextRun(" and ") +
      ruby("<w:rubyAlign w:val=\"right\"/>", "cd", "y") + "</w:p>";
  const std::string original = docxtest::MakeDocx(body);
  Load(original);
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/ruby.docx", original);
  const auto rtf = qeltest::LibreOfficeConvert({dir + "/ruby.docx"}, "rtf");
  const auto text = qeltest::LibreOfficeConvert({dir + "/ruby.docx"}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(rtf.size(), 1u);
  ASSERT_TRUE(rtf[0].Ok()) << rtf[0].Error;
  ASSERT_TRUE(text[0].Ok()) << text[0].Error;
  const std::string data = qeltest::ReadFile(rtf[0].Output);
  ASSERT_NE(data.find("EQ"), std::string::npos) << "LibreOffice no longer writes ruby as EQ fields";
  TQELErrorManager errors;
  TQELLogDocEditor fromRtf(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(data.data(), int64_t(data.size()));
  TQELReadRTF(&fromRtf).LoadFromStream(in, false);
  const std::vector<std::u16string> want = {u"Before \u6F22\u5B57 after.", u"Base text", u"x and y"};
  const std::string loText = qeltest::NormalizeText(qeltest::ReadFile(text[0].Output),
                                                    {.DropBom = true, .TrimLines = true, .DropEmptyLines = true});
  EXPECT_EQ(loText, "Before \xE6\xBC\xA2\xE5\xAD\x97 after.\nBase text\nx and y");
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Para(int32_t(i))->GetText(), want[i]);
    auto* p = dynamic_cast<TQELLogPara*>(fromRtf.GetLogParas()->GetItems(int32_t(i)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetText(), want[i]);
  }
}
