// The .doc reader on files made by real programs: the text judged by
// LibreOffice's and antiword's text of the same file, the formatting of a
// LibreOffice-made file per run and per paragraph, and the messages for real
// files the reader refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/formats/QELReadDOC.h"
#include "TestSupport.h"

namespace {

// The text of a .doc file as the reader gives it (paragraphs and line
// breaks by lines).
std::string RdoText(const std::string& APath)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOC(&doc).LoadFromFile(U16(APath));
  std::u16string s;
  for (int32_t i = 0; i < doc.GetLogParas()->Count(); ++i) {
    TQELCharRuns* runs = doc.GetLogParas()->ParaAtIndex(i)->GetCharRuns();
    for (int32_t r = 0; r < runs->Count(); ++r) {
      TQELCharRun* run = runs->GetItems(r);
      if (run->Type_() == acrtTab) s += u'\t';
      else if (run->Type_() == acrtBreak) s += u'\n';
      else s += run->GetRawText();
    }
    s += u'\n';
  }
  return U8(s);
}

// Words of a text with table rules ("|") dropped: antiword draws tables
// and wraps lines, so only the word order can be compared.
std::string RdoWords(const std::string& AText)
{
  std::string t = AText;
  for (char& c : t)
    if (c == '|' || c == '\n') c = ' ';
  std::istringstream in(t);
  std::string w, out;
  while (in >> w) out += w + "\n";
  return out;
}

// Files made by Word and LibreOffice, and one with every other story
// (stories.doc: a header, a footer, a footnote, an endnote, a comment and
// a text box): the body is the main text, as in LibreOffice's text.
const std::vector<std::string>& RdoFiles()
{
  static const std::vector<std::string> files = {
      qeltest::DataPath("doc/features.doc"),
      qeltest::DataPath("doc/latin.doc"),
      qeltest::DataPath("doc/msoc-rc4cryptoapi_password_plain.doc"),
      qeltest::DataPath("doc/poi-simple-table.doc"),
      qeltest::DataPath("doc/poi-innertable.doc"),
      qeltest::DataPath("doc/poi-Bug45473.doc"),
      qeltest::DataPath("corpus/doc/poi-table-merges.doc"),
      qeltest::DataPath("doc/stories.doc"),
  };
  return files;
}

// LibreOffice's text writes a note's mark after the word it follows; the
// reader drops the mark's character (the note is not read), so the marks
// are taken out of the judge's text: "footnote1" is "footnote".
std::string RdoDropNoteMarks(const std::string& AText)
{
  std::string t = AText;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"footnote1 ", "footnote "}, {"endnotei ", "endnote "}}) {
    const size_t at = t.find(from);
    if (at != std::string::npos) t.replace(at, from.size(), to);
  }
  return t;
}

TEST(ReadDocOracle, TextEqualsLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const auto texts = qeltest::LibreOfficeConvert(RdoFiles(), "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), RdoFiles().size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(RdoFiles()[i]);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    EXPECT_TRUE(qeltest::TextsMatch(RdoDropNoteMarks(qeltest::ReadFile(texts[i].Output)), RdoText(RdoFiles()[i]),
                                    {.DropBom = true}));
  }
}

// Japanese words with phonetic guides (python-docx's w:ruby, saved as a
// Word 97 file by LibreOffice: EQ fields without a result) read as
// LibreOffice reads that file: the base text, the guides left out, a bold
// base text bold. Combined characters (LibreOffice's EQ field with a
// result) read as LibreOffice reads the source document: its own .doc
// import shows "Combin" for them.
TEST(ReadDocOracle, PhoneticGuidesAndCombinedCharactersKeepTheirText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string ruby = qeltest::DataPath("doc/ruby.doc");
  const std::string combined = qeltest::DataPath("doc/combined.doc");
  const auto texts =
      qeltest::LibreOfficeConvert({ruby, qeltest::DataPath("doc/combined.fodt")}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_TRUE(texts[0].Ok()) << texts[0].Error;
  ASSERT_TRUE(texts[1].Ok()) << texts[1].Error;
  const std::string ours = RdoText(ruby);
  EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(texts[0].Output), ours, {.DropBom = true}));
  EXPECT_NE(ours.find("日本語の漢字を読む。"), std::string::npos) << ours;
  EXPECT_EQ(ours.find("かんじ"), std::string::npos) << ours;
  EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(texts[1].Output), RdoText(combined), {.DropBom = true}));

  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOC(&doc).LoadFromFile(U16(ruby));
  bool found = false;
  for (int32_t i = 0; i < doc.GetLogParas()->Count(); ++i) {
    TQELCharRuns* runs = doc.GetLogParas()->ParaAtIndex(i)->GetCharRuns();
    for (int32_t r = 0; r < runs->Count(); ++r) {
      TQELCharRun* run = runs->GetItems(r);
      const bool bold = run->GetValidCHPX()->GetBold();
      if (run->GetRawText() == u"太字") found = bold;
      else EXPECT_FALSE(bold) << U8(run->GetRawText());
    }
  }
  EXPECT_TRUE(found) << "the bold base text";
}

TEST(ReadDocOracle, WordsEqualAntiwordsWords)
{
  ASSERT_TRUE(qeltest::RequireProgram("antiword", "antiword"));
  // Nested and merged tables antiword lays out cell by cell across rows;
  // the plain files are compared.
  for (const std::string& f : {RdoFiles()[0], RdoFiles()[1], RdoFiles()[2], RdoFiles()[3], RdoFiles()[5]}) {
    SCOPED_TRACE(f);
    const qeltest::ProgramResult r = qeltest::RunProgram({"antiword", "-w", "0", "-m", "UTF-8.txt", f});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(RdoWords(r.Out), RdoWords(RdoText(f)));
  }
}

// LibreOffice's own file: what each span and paragraph of the source says.
class ReadDocFeatures : public ::testing::Test {
 protected:
  ReadDocFeatures() : Doc(aldtMain, &Errors, nullptr)
  {
    TQELReadDOC(&Doc).LoadFromFile(qeltest::DataPath16("doc/features.doc"));
  }
  TQELLogPara* ParaStarting(const std::u16string& AText)
  {
    for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i) {
      TQELLogPara* p = Doc.GetLogParas()->ParaAtIndex(i);
      if (p && p->GetCharRuns()->Count() > 0 && p->GetCharRuns()->GetItems(0)->GetRawText().starts_with(AText)) return p;
    }
    return nullptr;
  }
  TQELErrorManager Errors;
  TQELLogDocEditor Doc;
};

TEST_F(ReadDocFeatures, CharacterFormattingPerRun)
{
  TQELLogPara* p = ParaStarting(u"Plain");
  ASSERT_NE(p, nullptr);
  struct Run {
    std::u16string Text;
    bool Bold;
    double Size;  // 0: not set by the run
    uint32_t Color;
    TQELChpUnderline Underline;
    std::u16string Font;  // empty: the document's
  };
  const std::vector<Run> want = {
      {u"Plain, ", false, 0, 0, zocuNone, u""},
      {u"bold", true, 0, 0, zocuNone, u""},
      {u", italic, ", false, 0, 0, zocuNone, u""},
      {u"big", false, 16, 0, zocuNone, u""},
      {u", ", false, 0, 0, zocuNone, u""},
      {u"red", false, 0, 0xFF0000, zocuNone, u""},
      {u", ", false, 0, 0, zocuNone, u""},
      {u"blue", false, 0, 0x0000FF, zocuNone, u""},
      {u", ", false, 0, 0, zocuNone, u""},
      {u"underlined", false, 0, 0, zocuSingle, u""},
      {u", ", false, 0, 0, zocuNone, u""},
      {u"mono", false, 0, 0, zocuNone, u"Liberation Mono"},
      {u".", false, 0, 0, zocuNone, u""},
  };
  TQELCharRuns* runs = p->GetCharRuns();
  ASSERT_EQ(runs->Count(), int32_t(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const Run& w = want[i];
    TQELCharRun* r = runs->GetItems(int32_t(i));
    SCOPED_TRACE(U8(w.Text));
    EXPECT_EQ(r->GetRawText(), w.Text);
    TQELCHPX* x = r->GetValidCHPX();
    EXPECT_EQ(x->GetBold(), w.Bold);
    if (w.Size != 0) {
      EXPECT_DOUBLE_EQ(x->GetSize(), w.Size);
    } else {
      EXPECT_FALSE(x->Assigned(zociSize));
    }
    EXPECT_EQ(x->GetColor() & 0xFFFFFF, w.Color);
    EXPECT_EQ(x->GetUnderline(), w.Underline);
    if (!w.Font.empty()) {
      EXPECT_EQ(x->GetFontName(), w.Font);
    }
  }
}

TEST_F(ReadDocFeatures, ParagraphFormatting)
{
  struct Para {
    std::u16string Start;
    TQELPapTextAlign Align;
    double Before, After;  // -1: not set
    uint32_t Color;
  };
  const std::vector<Para> want = {
      {u"Centred", zoptaCenter, -1, -1, 0xFF000000},
      {u"Right aligned", zoptaRight, -1, -1, 0xFF000000},
      {u"Justified", zoptaJustify, -1, -1, 0xFF000000},
      {u"Indented", zoptaLeft, 12, 6, 0xFF000000},
      {u"Shaded", zoptaLeft, -1, -1, 0xFFFF00},
  };
  for (const Para& w : want) {
    SCOPED_TRACE(U8(w.Start));
    TQELLogPara* p = ParaStarting(w.Start);
    ASSERT_NE(p, nullptr);
    TQELPAPX* x = p->GetPAPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetAlignment(), w.Align);
    if (w.Before >= 0) {
      EXPECT_DOUBLE_EQ(x->GetSpaceBefore(), w.Before);
    }
    if (w.After >= 0) {
      EXPECT_DOUBLE_EQ(x->GetSpaceAfter(), w.After);
    }
    EXPECT_EQ(x->GetColor(), w.Color);
  }
  // The tab paragraph: text, tab, text, tab, text.
  TQELLogPara* tabs = ParaStarting(u"Tabs:");
  ASSERT_NE(tabs, nullptr);
  std::vector<int> kinds;
  for (int32_t i = 0; i < tabs->GetCharRuns()->Count(); ++i) kinds.push_back(int(tabs->GetCharRuns()->GetItems(i)->Type_()));
  EXPECT_EQ(kinds, (std::vector<int>{acrtText, acrtTab, acrtText, acrtTab, acrtText}));
}

TEST(ReadDocOracle, RealFilesTheReaderRefuses)
{
  struct Case {
    std::string File;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {qeltest::DataPath("doc/msoc-rc4cryptoapi_password.doc"), "Document is encrypted."},
      {qeltest::DataPath("doc/poi-word2.doc"), "Can not open file: " + qeltest::DataPath("doc/poi-word2.doc")},
  };
  for (const Case& c : cases) {
    try {
      RdoText(c.File);
      ADD_FAILURE() << c.File;
    } catch (const QELException& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
  // A file with a comment story loads; the comment's text stays out of the
  // body.
  const std::string t = RdoText(qeltest::DataPath("corpus/doc/tika-testWORD_features.doc"));
  EXPECT_EQ(t.find("This is a comment"), std::string::npos);
  EXPECT_NE(t.find("Lorem ipsum dolor sit amet"), std::string::npos) << t;
}

// The stories after the main text (the words "story words" in each) are
// not body text; antiword shows them after the main text, so they are in
// the file.
TEST(ReadDocOracle, OtherStoriesStayOutOfTheBody)
{
  ASSERT_TRUE(qeltest::RequireProgram("antiword", "antiword"));
  const std::string path = qeltest::DataPath("doc/stories.doc");
  const qeltest::ProgramResult r = qeltest::RunProgram({"antiword", "-w", "0", "-m", "UTF-8.txt", path});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::string ours = RdoText(path);
  for (const char* story : {"Footnote story words", "Endnote story words", "Text box story words"}) {
    EXPECT_NE(r.Out.find(story), std::string::npos) << story;
    EXPECT_EQ(ours.find(story), std::string::npos) << story;
  }
  for (const char* story : {"Running header words", "Running footer words", "Comment story words"})
    EXPECT_EQ(ours.find(story), std::string::npos) << story;
  EXPECT_EQ(ours.substr(ours.size() - 25), "The main text ends here.\n");
}

}  // namespace
