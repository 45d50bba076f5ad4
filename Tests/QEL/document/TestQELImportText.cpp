/*
 * Feeds byte strings and files to the text importer and checks the body the document is left with:
 * where paragraphs split, which encoding is chosen, what survives of the characters and where the
 * caret lands. The fixture owns one document per test, and its load helper reads a byte string
 * into it through a memory stream. A load without append replaces the body, so several cases can
 * run in turn on the same document.
 */
#include "QEL/document/QELImportText.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

class ImportTextTest : public ::testing::Test {
 protected:
  // Loads ABytes (AAppend as given) and answers the body.
  TQELLogParas* Load(const std::string& ABytes, bool AAppend = false)
  {
    // The length comes from size(), not from a terminator, so the zero bytes of the UTF-16 cases
    // reach the importer.
    TReadOnlyMemoryStream s(ABytes.data(), int64_t(ABytes.size()));
    TQELImportText(&Doc).LoadFromStream(s, AAppend);
    return Doc.GetLogParas();
  }
  TQELLogPara* Para(int32_t AIndex) { return Doc.GetLogParas()->ParaAtIndex(AIndex); }

  // Declared before Doc, which is given its address: members are destroyed in reverse order, so
  // the error manager outlives the editor.
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

TEST_F(ImportTextTest, LineEndsMakeParagraphsAndOnlyTheLastHasNoMark)
{
  struct Case {
    const char* Bytes;
    int32_t Paras;
  } cases[] = {
      {"one\r\ntwo", 2}, {"one\rtwo", 2}, {"one\ntwo", 2},
      {"one\r\ntwo\r\n", 2},  // a final line end adds no empty paragraph
      {"one\n\ntwo", 3},      // an empty line is an empty paragraph
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    TQELLogParas* body = Load(c.Bytes);
    ASSERT_EQ(body->Count(), c.Paras);
    EXPECT_EQ(Para(0)->GetPlainText(), u"one");
    EXPECT_EQ(Para(c.Paras - 1)->GetPlainText(), u"two");
    // With three paragraphs, 0 and 1 carry the mark and 2 does not; this holds for "two\r\n" as
    // well, where the bytes do end in a line end.
    for (int32_t i = 0; i < c.Paras; ++i) EXPECT_EQ(Para(i)->FPilcrow, i < c.Paras - 1) << i;
  }
}

TEST_F(ImportTextTest, EmptyStreamLeavesOneEmptyParagraphWithTheCaretAtOne)
{
  // Fills the body with two paragraphs first, so the empty load has something to replace.
  Load("some\nthing");
  TQELLogParas* body = Load("");
  ASSERT_EQ(body->Count(), 1);
  EXPECT_EQ(Para(0)->GetPlainText(), u"");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Para(0));
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, 1);
}

TEST_F(ImportTextTest, AppendKeepsWhatTheBodyHeldAndPutsTheCaretAtTheStart)
{
  Load("a\nb");
  TQELLogParas* body = Load("c\nd", true);
  // Two plus two: "c" opens its own paragraph instead of running on from "b", the unmarked last
  // paragraph of the first load.
  ASSERT_EQ(body->Count(), 4);
  EXPECT_EQ(Para(0)->GetPlainText(), u"a");
  EXPECT_EQ(Para(3)->GetPlainText(), u"d");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Para(0));
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, 1);
}

TEST_F(ImportTextTest, EncodingFollowsTheByteOrderMarkElseUtf8ElseWindows1252)
{
  // Bytes is a std::string with an explicit length of 6 where the text holds zero bytes, since a
  // plain literal would stop at the first. Literals are split after some marks because a following
  // "c" would be read as another hex digit of the escape.
  struct Case {
    std::string Bytes;
    std::u16string Text;
  } cases[] = {
      {"\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {std::string("\xFF\xFE" "c\0\xE9\0", 6), u"c\u00E9"},
      {std::string("\xFE\xFF\0c\0\xE9", 6), u"c\u00E9"},
      {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},  // no mark and no UTF-8: each byte in CP1252
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},  // no mark, well-formed UTF-8
      {"\xE2\x82\xAC \xE2\x82", u"\u20AC \uFFFD"},  // UTF-8 cut at the end: still UTF-8, one U+FFFD
      {"\xE9t\xE9 \xE2\x82", u"\u00E9t\u00E9 \u00E2\u201A"},  // nothing well-formed beyond ASCII: CP1252
  };
  for (const Case& c : cases) {
    Load(c.Bytes);
    EXPECT_EQ(Para(0)->GetPlainText(), c.Text);
  }
}

// Files made by iconv: UTF-8 without a byte-order mark reads as UTF-8
// (Greek and Japanese included), Windows-1252 as Windows-1252.
TEST_F(ImportTextTest, FilesWithoutAMarkReadInTheirEncoding)
{
  struct Case {
    const char* File;
    std::u16string Lines;
  } cases[] = {
      {"textfmt/utf8-nobom.txt",
       u"Premi\u00E8re ligne : cr\u00E8me br\u00FBl\u00E9e \u00E0 5 \u20AC\r\n"
       u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5 \u2013 "
       u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\r\nLast line\r\n"},
      {"textfmt/cp1252.txt",
       u"Premi\u00E8re ligne : cr\u00E8me br\u00FBl\u00E9e \u00E0 5 \u20AC\r\n"
       u"\u201EZitat\u201C \u2013 na\u00EFve fa\u00E7ade\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TQELImportText(&Doc).LoadFromFile(qeltest::DataPath16(c.File));
    EXPECT_EQ(Doc.GetFileText(), c.Lines);
  }
}

TEST_F(ImportTextTest, TextIsPlainWithTabsAsTabRuns)
{
  // Nothing in a line is read as formatting: backslashes, braces and
  // asterisks stay as they are.
  Load("C:\\Users\\x\t{\\b *y*}\x01z");
  TQELLogPara* p = Para(0);
  // The byte \x01 between "}" and "z" is gone from the expected text, while the tab stays.
  EXPECT_EQ(p->GetFileText(), u"C:\\Users\\x\t{\\b *y*}z");
  int tabs = 0;
  for (int32_t i = 0; i < p->Count(); ++i) tabs += dynamic_cast<TQELCharRunTab*>(p->GetItems(i)) != nullptr;
  EXPECT_EQ(tabs, 1);
}

TEST_F(ImportTextTest, IntoAContainerLeavesTheBodyAlone)
{
  Load("body");
  TQELLogParas* body = Doc.GetLogParas();
  // Shares the document's paragraph manager but is separate from its body.
  TQELLogParas other(Doc.GetParaManager(), nullptr);
  TReadOnlyMemoryStream s("x\ny", 3);
  TQELImportText(&Doc).LoadFromStream(s, &other, false);
  EXPECT_EQ(other.Count(), 2);
  ASSERT_EQ(body->Count(), 1);
  EXPECT_EQ(Para(0)->GetPlainText(), u"body");
}

TEST_F(ImportTextTest, MissingFileRaisesAndReadsNothing)
{
  Load("kept");
  // The error must come before the body is cleared, or "kept" would be lost.
  EXPECT_THROW(TQELImportText(&Doc).LoadFromFile(U16(qeltest::TempDir() + "/no-such-file.txt")), EStreamError);
  EXPECT_EQ(Para(0)->GetPlainText(), u"kept");
}

TEST_F(ImportTextTest, FileRoundTripThroughFileText)
{
  const std::u16string path = U16(qeltest::TempDir() + "/import.txt");
  WriteFileAtomic(path, "\xEF\xBB\xBFline 1\r\nA\tB\r\n");
  TQELImportText(&Doc).LoadFromFile(path);
  // The byte-order mark does not come back as text, and the final line end appears once.
  EXPECT_EQ(Doc.GetFileText(), u"line 1\r\nA\tB\r\n");
}

}  // namespace
