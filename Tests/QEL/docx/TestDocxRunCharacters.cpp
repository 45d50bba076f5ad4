// The run content that stands for characters: non-breaking and optional
// hyphens, carriage returns, positional tabs, symbols and the base text of
// ruby read into the model in the order the run holds them, written back by
// the DOCX writer as elements of their own and by the RTF writer as their
// control words, and read back from both. Positional tabs keep where they
// go and are laid out there, as LibreOffice prints them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELSEP.h"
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
     u"A\tB", "<w:ptab w:alignment=\"right\" w:relativeTo=\"margin\" w:leader=\"none\"", "\\tab"},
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


// The writer finds these characters wherever they stand in a longer run:
// first, in the middle or at the end of a group of eight code units, after
// letters just below and above the optional hyphen's code (U+00AC, U+00E9),
// and twice in one run.
TEST_F(DocxReaderFixture, RunCharactersAnywhereInALongRunComeBackFromOurDocx)
{
  struct TKind {
    const char* Element;  // as read
    std::u16string Char;  // as held in the model
    const char* Saved;    // as our save writes it
  };
  const TKind kinds[] = {
      {"<w:noBreakHyphen/>", u"\u2011", "<w:noBreakHyphen/>"},
      {"<w:softHyphen/>", u"\u00AD", "<w:softHyphen/>"},
      {"<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>", u"[Wingdings:\uF04A]", "<w:sym w:font=\"Wingdings\""},
  };
  // U+00AC and U+00E9 as UTF-8, and as the model holds them.
  const std::string before8 = "abc\xC2\xAC" "d\xC3\xA9" "fghijklmnopqrstuvw";
  const std::u16string before16 = u"abc\u00ACd\u00E9fghijklmnopqrstuvw";
  // One paragraph a case, all in one document.
  std::string body;
  std::vector<std::u16string> expected;
  for (const TKind& kind : kinds) {
    for (size_t at : {0, 1, 6, 7, 8, 9, 15, 16, 17}) {
      for (bool twice : {false, true}) {
        // The UTF-8 prefix of the first AT code units (both letters above
        // U+007F take two bytes).
        const size_t bytes = at + (at > 3 ? 1 : 0) + (at > 5 ? 1 : 0);
        const std::string tail = twice ? "0123456789" : "xyz";
        std::string run = "<w:t>" + before8.substr(0, bytes) + "</w:t>" + kind.Element + "<w:t>" + tail + "</w:t>";
        std::u16string text = before16.substr(0, at) + kind.Char + U16(tail);
        if (twice) {
          run += std::string(kind.Element) + "<w:t>end</w:t>";
          text += kind.Char + u"end";
        }
        body += "<w:p>" + DrcRun(run) + "</w:p>";
        expected.push_back(text);
      }
    }
  }
  LoadBody(body);
  ASSERT_EQ(Body()->Count(), int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(DrcText(Para(int32_t(i))), expected[i]) << i;
  const std::string saved = docxtest::SaveDocx(Doc.get());
  const std::string xml = opctest::EntryOf(opctest::ReadZip(saved), "word/document.xml");
  // Nine places, once and twice: 27 elements of each kind.
  for (const TKind& kind : kinds) {
    size_t count = 0;
    for (size_t p = xml.find(kind.Saved); p != std::string::npos; p = xml.find(kind.Saved, p + 1)) ++count;
    EXPECT_EQ(count, 27u) << kind.Element;
  }
  TQELErrorManager errors;
  auto back = docxtest::LoadDocx(errors, saved);
  ASSERT_EQ(back->GetLogParas()->Count(), int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    auto* p = dynamic_cast<TQELLogPara*>(back->GetLogParas()->GetItems(int32_t(i)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DrcText(p), expected[i]) << i;
  }
}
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

namespace {

struct TPtabCase {
  const char* Alignment;
  const char* RelativeTo;
  const char* Leader;
  const char* Ind;     // the paragraph's w:ind attributes, empty: none
  const char* Before;  // the text before the tab
  const char* After;   // the word after it, found in the PDFs
  TQELPositionalTab Want;
};

const TPtabCase kPtabCases[] = {
    {"right", "margin", "none", "", "Chapter", "Page1", {atsaRight, false, atslNone}},
    {"center", "margin", "none", "", "Left", "Mid2", {atsaCenter, false, atslNone}},
    {"right", "margin", "dot", "", "Contents", "Dots3", {atsaRight, false, atslDot}},
    {"right", "indent", "none", "w:left=\"1440\" w:right=\"1440\"", "Indented", "Ind4", {atsaRight, true, atslNone}},
    {"right", "margin", "hyphen", "w:left=\"1440\" w:right=\"1440\"", "Indented", "Marg5", {atsaRight, false, atslHyphen}},
    {"center", "indent", "none", "w:left=\"720\" w:right=\"2880\"", "Short", "Cent6", {atsaCenter, true, atslNone}},
    {"left", "indent", "underscore", "", "Words", "Left7", {atsaLeft, true, atslUnderscore}},
    {"right", "indent", "middleDot", "w:left=\"720\" w:right=\"2880\"", "Short", "Dot8", {atsaRight, true, atslMiddleDot}},
};

std::string PtabPara(const TPtabCase& C)
{
  const std::string ind = *C.Ind ? std::string("<w:pPr><w:ind ") + C.Ind + "/></w:pPr>" : std::string();
  return "<w:p>" + ind + "<w:r><w:t>" + C.Before + "</w:t><w:ptab w:relativeTo=\"" + C.RelativeTo +
         "\" w:alignment=\"" + C.Alignment + "\" w:leader=\"" + C.Leader + "\"/><w:t>" + C.After + "</w:t></w:r></w:p>";
}

// The first tab run of paragraph AIndex of ADoc's body.
const TQELCharRunTab* PtabRun(TQELLogDocEditor* ADoc, int32_t AIndex)
{
  auto* p = dynamic_cast<TQELLogPara*>(ADoc->GetLogParas()->GetItems(AIndex));
  for (int32_t i = 0; p && i < p->Count(); ++i)
    if (p->GetItems(i)->Type_() == acrtTab) return static_cast<const TQELCharRunTab*>(p->GetItems(i));
  return nullptr;
}

struct TPtabWord {
  double X1, X2;
};

// The boxes of the words ending in AText on the first page of APdf
// (pdftotext -bbox; a leader without a space joins the word after it).
std::vector<TPtabWord> PtabWords(const std::string& APdf, const std::string& AText)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<TPtabWord> out;
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.Out.begin(), r.Out.end(), word), end; it != end; ++it)
    if (const std::string t = (*it)[3]; t.size() >= AText.size() && t.compare(t.size() - AText.size(), AText.size(), AText) == 0)
      out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return out;
}

// The line of APdf's layout text that holds AKey.
std::string PtabLine(const std::string& APdf, const std::string& AKey)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  const size_t at = r.Out.find(AKey);
  if (at == std::string::npos) return {};
  const size_t begin = r.Out.rfind('\n', at) == std::string::npos ? 0 : r.Out.rfind('\n', at) + 1;
  return r.Out.substr(begin, r.Out.find('\n', at) - begin);
}

}  // namespace

// A positional tab keeps its alignment, what its place is relative to and
// its leader: in the model, in our DOCX save and read back from it.
TEST_F(DocxReaderFixture, PositionalTabsKeepWhereTheyGo)
{
  std::string body;
  for (const TPtabCase& c : kPtabCases) body += PtabPara(c);
  LoadBody(body);
  const std::string saved = docxtest::SaveDocx(Doc.get());
  const std::string xml = opctest::EntryOf(opctest::ReadZip(saved), "word/document.xml");
  TQELErrorManager errors;
  auto back = docxtest::LoadDocx(errors, saved);
  size_t at = 0;
  for (size_t i = 0; i < std::size(kPtabCases); ++i) {
    const TPtabCase& c = kPtabCases[i];
    SCOPED_TRACE(c.After);
    for (TQELLogDocEditor* doc : {Doc.get(), back.get()}) {
      const TQELCharRunTab* tab = PtabRun(doc, int32_t(i));
      ASSERT_NE(tab, nullptr);
      ASSERT_TRUE(tab->FPositional.has_value());
      EXPECT_EQ(tab->FPositional->Alignment, c.Want.Alignment);
      EXPECT_EQ(tab->FPositional->RelativeToIndent, c.Want.RelativeToIndent);
      EXPECT_EQ(tab->FPositional->Leader, c.Want.Leader);
    }
    at = xml.find(std::string("<w:ptab w:alignment=\"") + c.Alignment + "\" w:relativeTo=\"" + c.RelativeTo +
                      "\" w:leader=\"" + c.Leader + "\"",
                  at);
    ASSERT_NE(at, std::string::npos) << xml;
  }
  // A plain tab stays a plain tab.
  auto plain = docxtest::LoadDocx(errors, docxtest::MakeDocx("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>"));
  ASSERT_NE(PtabRun(plain.get(), 0), nullptr);
  EXPECT_FALSE(PtabRun(plain.get(), 0)->FPositional.has_value());
  EXPECT_EQ(opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(plain.get())), "word/document.xml").find("ptab"),
            std::string::npos);
}

// The text after a positional tab stands where the tab says in our PDF: a
// right-aligned one ends at the right margin or indent, a centred one is
// centred between the margins or the indents, with the leader before it.
// LibreOffice lays a positional tab out as a plain tab (the original and
// our save alike), so it judges the text only: LibreOffice's text of our
// DOCX save is its text of the original.
TEST_F(DocxReaderFixture, PositionalTabsPlaceTheTextAfterThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  std::string body;
  for (const TPtabCase& c : kPtabCases) body += PtabPara(c);
  const std::string original = docxtest::MakeDocx(body);
  Load(original);
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/ptab.docx", original);
  qeltest::WriteFile(dir + "/ptab-saved.docx", docxtest::SaveDocx(Doc.get()));
  const auto texts =
      qeltest::LibreOfficeConvert({dir + "/ptab.docx", dir + "/ptab-saved.docx"}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), 2u);
  for (const auto& f : texts) ASSERT_TRUE(f.Ok()) << f.Input << ": " << f.Error;
  EXPECT_EQ(qeltest::ReadFile(texts[1].Output), qeltest::ReadFile(texts[0].Output));

  const std::string ours = dir + "/ptab-ours.pdf";
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  writer.SaveToFile(U16(ours));
  const TQELSEP* sep = Doc->GetSEP();
  ASSERT_NE(sep, nullptr);
  const double left = sep->GetMargLeft(), right = sep->GetPageWidth() - sep->GetMargRight();
  // The word, which of its edges (or its centre) stands where, and where.
  struct Row {
    const char* Word;
    char Edge;  // 'R' right edge, 'C' centre
    double At;
  } rows[] = {
      {"Page1", 'R', right},
      {"Mid2", 'C', (left + right) / 2},
      {"Dots3", 'R', right},
      {"Ind4", 'R', right - 72},
      {"Marg5", 'R', right},
      {"Cent6", 'C', (left + 36 + right - 144) / 2},
      {"Dot8", 'R', right - 144},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Word);
    const std::vector<TPtabWord> mine = PtabWords(ours, r.Word);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_NEAR(r.Edge == 'R' ? mine[0].X2 : (mine[0].X1 + mine[0].X2) / 2, r.At, 2.0);
  }
  // A left one whose place the text has passed: the text goes on there.
  const std::vector<TPtabWord> words = PtabWords(ours, "Words"), after = PtabWords(ours, "Left7");
  if (words.size() == 1 && after.size() == 1)
    EXPECT_NEAR(after[0].X1, words[0].X2, 1.0);
  else
    EXPECT_NE(PtabLine(ours, "Left7").find("WordsLeft7"), std::string::npos) << PtabLine(ours, "Left7");
  // The leaders fill the room before the text.
  EXPECT_NE(PtabLine(ours, "Dots3").find("....."), std::string::npos) << PtabLine(ours, "Dots3");
  EXPECT_NE(PtabLine(ours, "Marg5").find("-----"), std::string::npos) << PtabLine(ours, "Marg5");
  EXPECT_NE(PtabLine(ours, "Dot8").find("\xC2\xB7\xC2\xB7\xC2\xB7"), std::string::npos) << PtabLine(ours, "Dot8");
}
