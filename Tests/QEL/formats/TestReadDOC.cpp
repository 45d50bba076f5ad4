// The .doc reader on hand-built files: property lists (each applied sprm,
// skipped and unknown ones), text and control characters, the stream layer,
// the sprm names, the reader's messages and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/CompoundFile.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/formats/QELReadDOC.h"
#include "TestReadDOCBuilder.h"
#include "TestSupport.h"

namespace {

using qeltest::TDocBuilder;

// An editor that hand-built .doc files are read into.
class ReadDocBuilt : public ::testing::Test {
 protected:
  ReadDocBuilt() : Doc(aldtMain, &Errors, nullptr) {}

  void Load(const std::vector<uint8_t>& AFile)
  {
    Reader = std::make_unique<TQELReadDOC>(&Doc);
    Reader->LoadFromMemory(AFile.data(), AFile.size());
  }
  void Load(const TDocBuilder& B) { Load(B.Build()); }
  // The message of a load that must fail; empty when it did not.
  std::string LoadError(const std::vector<uint8_t>& AFile)
  {
    try {
      Load(AFile);
    } catch (const QELException& e) {
      return e.what();
    }
    return "";
  }
  TQELLogParas* Body() { return Doc.GetLogParas(); }
  int32_t ParaCount() { return Body()->Count(); }
  TQELLogPara* Para(int32_t AIndex) { return Body()->ParaAtIndex(AIndex); }
  std::u16string ParaText(int32_t AIndex) { return Para(AIndex)->GetCharRuns() ? PlainOf(Para(AIndex)) : u""; }
  static std::u16string PlainOf(TQELLogPara* P)
  {
    std::u16string s;
    TQELCharRuns* runs = P->GetCharRuns();
    for (int32_t i = 0; i < runs->Count(); ++i) {
      TQELCharRun* r = runs->GetItems(i);
      if (r->Type_() == acrtTab) s += u"<tab>";
      else if (r->Type_() == acrtBreak) s += u"<br" + IntToStr(int(static_cast<TQELCharRunBreak*>(r)->FBreakType)) + u">";
      else s += r->GetRawText();
    }
    return s;
  }
  // The first text run of paragraph AIndex whose text is AText.
  TQELCharRun* RunWithText(int32_t AIndex, const std::u16string& AText)
  {
    TQELCharRuns* runs = Para(AIndex)->GetCharRuns();
    for (int32_t i = 0; i < runs->Count(); ++i)
      if (runs->GetItems(i)->Type_() == acrtText && runs->GetItems(i)->GetRawText() == AText) return runs->GetItems(i);
    return nullptr;
  }
  TQELCHPX* OnlyRunCHPX()
  {
    EXPECT_EQ(ParaCount(), 1);
    EXPECT_EQ(Para(0)->GetCharRuns()->Count(), 1);
    return Para(0)->GetCharRuns()->GetItems(0)->GetCHPX();
  }

  TQELErrorManager Errors;
  TQELLogDocEditor Doc;
  std::unique_ptr<TQELReadDOC> Reader;
};

// ---- Text and paragraphs -----------------------------------------------------------

TEST_F(ReadDocBuilt, CarriageReturnsCutParagraphsWhateverTheRunsAre)
{
  // Two runs ending at the carriage returns, and one run over both: the
  // paragraphs are the same (a run over a paragraph end does not glue two
  // paragraphs together).
  for (bool oneRun : {false, true}) {
    SCOPED_TRACE(oneRun ? "one run" : "two runs");
    TDocBuilder b(u"A\rB\r");
    if (oneRun) b.Chpx(0, 4, {});
    else b.Chpx(0, 2, {}).Chpx(2, 4, {});
    Load(b);
    ASSERT_EQ(ParaCount(), 2);
    EXPECT_EQ(ParaText(0), u"A");
    EXPECT_EQ(ParaText(1), u"B");
    // The stretches keep the carriage returns.
    ASSERT_EQ(Reader->Paras().Count(), 2);
    EXPECT_EQ(Reader->Paras().GetItems(0)->FText, u"A\r");
    EXPECT_EQ(Reader->Paras().GetItems(1)->FText, u"B\r");
    EXPECT_TRUE(Reader->Paras().GetItems(1)->FFlags.Contains(adpfSplitted));
  }
}

TEST_F(ReadDocBuilt, EmptyParagraphsStayAndTheFinalMarkAddsNone)
{
  Load(TDocBuilder(u"one\r\rthree\r"));
  ASSERT_EQ(ParaCount(), 3);
  EXPECT_EQ(ParaText(0), u"one");
  EXPECT_EQ(ParaText(1), u"");
  EXPECT_EQ(ParaText(2), u"three");
}

TEST_F(ReadDocBuilt, ParagraphsOfOneChunkHoldOnlyTheirOwnText)
{
  // A chunk of many short paragraphs (a corpus file of 400 KB took 130 MB
  // when every paragraph kept room for the rest of its chunk): each stretch
  // holds its own text and no more room than a short string needs.
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"p" + std::u16string(1, char16_t(u'0' + i % 10)) + u"\r";
  Load(TDocBuilder(text));
  ASSERT_EQ(ParaCount(), 2000);
  EXPECT_EQ(ParaText(1999), u"p9");
  ASSERT_EQ(Reader->Paras().Count(), 2000);
  for (int32_t i : {0, 1, 1000, 1999}) {
    SCOPED_TRACE(i);
    const std::u16string& stretch = Reader->Paras().GetItems(i)->FText;
    EXPECT_EQ(stretch.size(), 3u);
    EXPECT_LT(stretch.capacity(), 64u);
  }
}

TEST_F(ReadDocBuilt, ControlCharactersBecomeRunsOrGo)
{
  struct Case {
    std::u16string Text;
    std::vector<std::u16string> Paras;
  };
  const std::vector<Case> cases = {
      {u"a\tb\r", {u"a<tab>b"}},
      {u"a\vb\r", {u"a<br0>b"}},
      {u"a\fb\r", {u"a<br1>b"}},
      {u"a\x0E" u"b\r", {u"a<br2>b"}},
      // Field: instruction gone, result kept; without a result nothing
      // (fields that draw their text, EQ: below).
      {u"Page \x13 PAGE \x14" u"7\x15 end\r", {u"Page 7 end"}},
      {u"x\x13 DATE \x15y\r", {u"xy"}},
      // Nested: the inner field's result belongs to the outer result.
      {u"\x13 IF \x13 PAGE \x14" u"2\x15 \x14" u"outer\x13 X \x14" u"in\x15\x15!\r", {u"outer" u"in!"}},
      // Nested inside an instruction: all of it goes.
      {u"\x13 REF \x13 A \x14" u"b\x15 \x14" u"R\x15\r", {u"R"}},
      // A field end without a begin, a separator without a field.
      {u"a\x15" u"b\x14" u"c\r", {u"abc"}},
      {u"non\x1E" u"breaking soft\x1Fhyphen\r", {u"non\u2011breaking soft\u00ADhyphen"}},
      // Object, note and annotation anchors are dropped.
      {std::u16string(u"p\x01q\x02r\x05s\x08t\x00u\r", 12), {u"pqrstu"}},
      // Cell ends end paragraphs; a mark whose paragraph is not a row end
      // is an empty cell (row ends: below).
      {u"A1\aB1\a\aafter\r", {u"A1", u"B1", u"", u"after"}},
      // Text without a final mark is a paragraph too.
      {u"first\rlast", {u"first", u"last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    Load(TDocBuilder(c.Text));
    ASSERT_EQ(ParaCount(), int32_t(c.Paras.size()));
    for (size_t i = 0; i < c.Paras.size(); ++i) EXPECT_EQ(ParaText(int32_t(i)), c.Paras[i]) << i;
    // No text run holds a C0 character.
    for (int32_t p = 0; p < ParaCount(); ++p) {
      TQELCharRuns* runs = Para(p)->GetCharRuns();
      for (int32_t r = 0; r < runs->Count(); ++r) {
        if (runs->GetItems(r)->Type_() != acrtText) continue;
        for (char16_t ch : runs->GetItems(r)->GetRawText()) EXPECT_GE(int(ch), 0x20);
      }
    }
  }
}

// A field without a result shows what its instruction draws: a phonetic
// guide's base text (Word 97-2003 keeps a guide as an EQ field without a
// result), enclosed characters, an EQ inside another field's result or
// instruction; each character formatted as the instruction's character it
// comes from. Other fields without a result still show nothing.
TEST_F(ReadDocBuilt, FieldsWithoutAResultShowWhatTheyDraw)
{
  struct Case {
    const char* Name;
    std::u16string Text;
    std::u16string Shown;
  };
  const std::vector<Case> cases = {
      {"a phonetic guide",
       u"日本語の\x13 EQ \\* jc2 \\* \"Font:ＭＳ 明朝\" \\* hps10 \\o\\ad(\\s\\up 9(かんじ),漢字)\x15を読む。\r",
       u"日本語の漢字を読む。"},
      {"one per character",
       u"\x13 EQ \\* jc2 \\* hps10 \\o\\ad(\\s\\up 10(とう),東)\x15"
       u"\x13 EQ \\* jc2 \\* hps10 \\o\\ad(\\s\\up 10(きょう),京)\x15へ\r",
       u"東京へ"},
      {"an enclosed character", u"No. \x13 eq \\o\\ac(○,1)\x15!\r", u"No. ○1!"},
      {"in another field's result", u"\x13 IF 1 = 1 \x14\x13 EQ \\o\\ac(□,ア)\x15\x15\r", u"□ア"},
      {"a result inside the instruction", u"\x13 EQ \\o\\ac(○,\x13 PAGE \x14" u"7\x15)\x15\r", u"○7"},
      {"an EQ inside the instruction", u"\x13 EQ \\b(\x13 EQ \\f(1,2)\x15)\x15\r", u"(1/2)"},
      {"other fields show nothing", u"a\x13 PAGE \x15" u"b\x13 SYMBOL 183 \\f \"Symbol\"\x15" u"c\r", u"abc"},
      {"an instruction cut by the paragraph end", u"a\x13 EQ \\o(b\rc\r", u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(TDocBuilder(c.Text));
    EXPECT_EQ(ParaText(0), c.Shown);
  }

  // Formatting: the base text is bold, the guide small; the text before
  // and after keeps its own.
  const std::u16string text = u"x\x13 EQ \\o\\ad(\\s\\up 9(g),B)\x15y\r";
  const uint32_t g = uint32_t(text.find(u'g')), base = uint32_t(text.find(u'B'));
  TDocBuilder b(text);
  b.Chpx(0, g, {}).Chpx(g, g + 1, {0x43, 0x4A, 10, 0}).Chpx(g + 1, base, {}).Chpx(base, base + 1, {0x35, 0x08, 0x01});
  b.Chpx(base + 1, uint32_t(text.size()), {});
  Load(b);
  EXPECT_EQ(ParaText(0), u"xBy");
  ASSERT_NE(RunWithText(0, u"B"), nullptr);
  ASSERT_NE(RunWithText(0, u"B")->GetCHPX(), nullptr);
  EXPECT_TRUE(RunWithText(0, u"B")->GetCHPX()->GetBold());
  ASSERT_NE(RunWithText(0, u"x"), nullptr);
  EXPECT_EQ(RunWithText(0, u"x")->GetCHPX(), nullptr);
}

// Nested fields without a result: what the inner one draws is one piece of
// the outer one's instruction, drawn where it stands and never read again
// (a drawn "," separates nothing). So each instruction character is read
// once, however deep the nesting: the work grows with the text, not with
// its square.
TEST_F(ReadDocBuilt, NestedFieldsReadEachInstructionCharacterOnce)
{
  qeltest::TLimitGuard guard(TQELLimit::DocFieldDepth, 100000);
  Load(TDocBuilder(u"\x13 EQ \\f(\x13 EQ \\l(a,b)\x15,2)\x15\r"));
  EXPECT_EQ(ParaText(0), u"a,b/2");
  Load(TDocBuilder(u"\x13 EQ \\b(\x13 EQ \\b(\x13 EQ \\f(1,2)\x15)\x15)\x15 end\r"));
  EXPECT_EQ(ParaText(0), u"((1/2)) end");
  EXPECT_EQ(Reader->FieldCharsRead(), 11 + 9 + 9);

  // N fields, each drawing "a" and what the one inside it drew: six
  // characters of instruction each (" EQ a" and the inner drawing).
  for (const int32_t n : {1000, 2000, 4000}) {
    SCOPED_TRACE(n);
    std::u16string text;
    for (int32_t i = 0; i < n; ++i) text += u"\x13 EQ a";
    text += u"x" + std::u16string(size_t(n), u'\x15') + u"\r";
    Load(TDocBuilder(text));
    EXPECT_EQ(ParaText(0), std::u16string(size_t(n), u'a') + u"x");
    EXPECT_EQ(Reader->FieldCharsRead(), 6 * int64_t(n));
  }
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocFieldDepth, 0));
  EXPECT_EQ(Errors.GetWarningCount(), 0);

  // The formatting of each drawn character is the instruction's it comes
  // from, in the inner field as in the outer one.
  const std::u16string text = u"\x13 EQ \\b(\x13 EQ B\x15i)\x15\r";
  const uint32_t bold = uint32_t(text.find(u'B')), big = uint32_t(text.find(u'i'));
  TDocBuilder b(text);
  b.Chpx(0, bold, {}).Chpx(bold, bold + 1, {0x35, 0x08, 0x01}).Chpx(bold + 1, big, {});
  b.Chpx(big, big + 1, {0x43, 0x4A, 24, 0}).Chpx(big + 1, uint32_t(text.size()), {});
  Load(b);
  EXPECT_EQ(ParaText(0), u"(Bi)");
  ASSERT_NE(RunWithText(0, u"B"), nullptr);
  ASSERT_NE(RunWithText(0, u"B")->GetCHPX(), nullptr);
  EXPECT_TRUE(RunWithText(0, u"B")->GetCHPX()->GetBold());
  ASSERT_NE(RunWithText(0, u"i"), nullptr);
  ASSERT_NE(RunWithText(0, u"i")->GetCHPX(), nullptr);
  EXPECT_DOUBLE_EQ(RunWithText(0, u"i")->GetCHPX()->GetSize(), 12.0);
}

// Fields nested beyond the DocFieldDepth limit are plain text: their marks
// go, their instructions are text of the field around them (or of the
// paragraph), and a warning says so once.
TEST_F(ReadDocBuilt, FieldsNestedBeyondTheLimitAreReadAsPlainText)
{
  const std::u16string said =
      u"Fields nested deeper than 2 levels were read as plain text (limit DocFieldDepth)";
  struct Case {
    const char* Name;
    std::u16string Text;
    std::u16string Shown;
  } cases[] = {
      {"in an instruction", u"\x13 EQ \\b(\x13 EQ \\b(\x13 EQ x\x15)\x15)\x15\r", u"((EQ x))"},
      {"its result too", u"\x13 EQ \\b(\x13 EQ \\b(\x13 PAGE \x14" u"7\x15)\x15)\x15\r", u"((PAGE 7))"},
      {"in a result", u"\x13 IF \x14\x13 IF \x14\x13 PAGE \x14" u"7\x15\x15\x15\r", u" PAGE 7"},
      {"twice", u"\x13 IF \x14\x13 IF \x14\x13 A\x15\x13 B\x15\x15\x15\r", u" A B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    qeltest::TLimitGuard guard(TQELLimit::DocFieldDepth, 2);
    Errors.Clear();
    Load(TDocBuilder(c.Text));
    EXPECT_EQ(ParaText(0), c.Shown);
    TStringList warnings;
    Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), 1);
    EXPECT_EQ(warnings[0], said);
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocFieldDepth, c.Name == std::string("twice") ? 2 : 1));
  }

  // 64,000 nested EQ fields at the default limit: the fields beyond it are
  // one long instruction, read once.
  qeltest::TLimitGuard guard;
  Errors.Clear();
  const int32_t n = 64000;
  std::u16string text;
  for (int32_t i = 0; i < n; ++i) text += u"\x13 EQ a";
  text += u"x" + std::u16string(size_t(n), u'\x15') + u"\r";
  Load(TDocBuilder(text));
  const int64_t limit = QELLimit(TQELLimit::DocFieldDepth);
  std::u16string shown(size_t(limit) - 1, u'a');
  shown += u"a";
  for (int64_t i = limit; i < n; ++i) shown += u" EQ a";
  EXPECT_EQ(ParaText(0), shown + u"x");
  EXPECT_LE(Reader->FieldCharsRead(), int64_t(text.size()));
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocFieldDepth));
  TStringList warnings;
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(warnings[0], u"Fields nested deeper than 256 levels were read as plain text (limit DocFieldDepth)");

  // An EQ field nested beyond DocEqDepth loses its inner text, also said.
  Errors.Clear();
  std::u16string eq = u"\x13 EQ ";
  for (int i = 0; i < 40; ++i) eq += u"\\b(";
  eq += u"x" + std::u16string(40, u')') + u"\x15\r";
  Load(TDocBuilder(eq));
  EXPECT_EQ(ParaText(0), std::u16string(33, u'(') + std::u16string(33, u')'));
  warnings.Clear();
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(warnings[0],
            u"Equation fields nested deeper than 32 levels were shown without their inner text (limit DocEqDepth)");
}

// What an EQ instruction draws, element by element.
TEST(ReadDocFieldDisplay, EqInstructionsDrawTheirText)
{
  struct Case {
    std::u16string Instruction;
    std::u16string Shown;
  };
  const std::vector<Case> cases = {
      // Phonetic guides (ruby) as Word and LibreOffice write them: the
      // base text; the guide is left out.
      {u" EQ \\* jc2 \\* \"Font:ＭＳ 明朝\" \\* hps10 \\o\\ad(\\s\\up 9(かんじ),漢字)", u"漢字"},
      {u" EQ \\* jc3 \\* \"Font:WenQuanYi Zen Hei\" \\* hps12 \\o\\al(\\s\\up 11(かんじ),漢字)", u"漢字"},
      {u"eq \\o\\ac(\\s\\up5(guide),base)", u"base"},
      // Enclosed characters: every character.
      {u" eq \\o\\ac(○,1)", u"○1"},
      {u" eq \\o\\ac(○,\\s\\up 1(12))", u"○12"},
      {u" EQ \\o\\ac(○,2) \\* MERGEFORMAT", u"○2"},
      // Combined characters as LibreOffice writes them.
      {u" EQ \\o (\\s\\up 5(令), \\s\\do 2(和))", u"令和"},
      {u" EQ \\s\\up8(x)\\s\\do8(y)", u"xy"},
      // Arrays, lists, brackets, fractions, roots, integrals, boxes.
      {u" EQ \\a\\al\\co2\\vs3\\hs3(1,2,3,4)", u"1 2 3 4"},
      {u" EQ \\l(a,b,c)", u"a,b,c"},
      {u" EQ \\b(a)", u"(a)"},
      {u" EQ \\b\\lc\\{\\rc\\}(x)", u"{x}"},
      {u" EQ \\b\\bc\\[(a)", u"[a]"},
      {u" EQ \\b\\lc\\|(a)", u"|a)"},
      {u" EQ \\f(1,2)", u"1/2"},
      {u" EQ \\f(1;2)", u"1/2"},
      {u" EQ \\r(x)", u"\u221Ax"},
      {u" EQ \\r(3,x)", u"3\u221Ax"},
      {u" EQ \\i\\su(k=1,n,k)", u"\u2211k=1 n k"},
      {u" EQ \\i(0,1,x)", u"\u222B0 1 x"},
      {u" EQ \\x\\to\\bo(boxed)", u"boxed"},
      {u" EQ \\d\\fo10\\li()", u""},
      // Escaped characters and plain text.
      {u" EQ \\b(a\\,b\\))", u"(a,b))"},
      {u" EQ a + b", u"a + b"},
      {u" EQ (a, b)", u"(a, b)"},
      // Damaged: cut short, unknown switches.
      {u" EQ \\o\\ad(\\s\\up 9(かん", u"かん"},
      {u" EQ \\q(x)\\zz y", u"(x) y"},
      {u" EQ \\", u""},
      // Other fields.
      {u" PAGE ", u""},
      {u" SYMBOL 183 \\f \"Symbol\"", u""},
      {u" EQUATION x", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Instruction));
    EXPECT_EQ(DocFieldDisplayText(c.Instruction), c.Shown);
  }
  // Each character names where it comes from.
  const std::u16string ruby = u" EQ \\o\\ad(\\s\\up 9(g),Base)";
  const std::vector<TDocFieldChar> shown = DocFieldDisplay(ruby);
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].Source, ruby.find(u"Base") + i);
  // Hostile nesting stays bounded.
  std::u16string deep = u" EQ ";
  for (int i = 0; i < 100000; ++i) deep += u"\\b(";
  deep += u"x";
  for (int i = 0; i < 100000; ++i) deep += u")";
  EXPECT_LT(DocFieldDisplayText(deep).size(), 200u);
  // Brackets of no element are drawn down to the DocEqDepth limit, one
  // more than its levels; the rest is passed over, and the result says so.
  qeltest::TLimitGuard guard;
  std::u16string open = u" EQ " + std::u16string(100000, u'(');
  const TDocFieldShown shown32 = DocFieldShow(open);
  EXPECT_EQ(shown32.Chars.size(), 33u);
  EXPECT_TRUE(shown32.TooDeep);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocEqDepth));
  QELLimitSettings().Set(TQELLimit::DocEqDepth, 3);
  EXPECT_EQ(DocFieldDisplayText(open), u"((((");
  EXPECT_EQ(DocFieldDisplayText(u" EQ \\b(\\b(\\b(x)))"), u"(((x)))");
  EXPECT_FALSE(DocFieldShow(u" EQ \\b(\\b(\\b(x)))").TooDeep);
  EXPECT_EQ(DocFieldDisplayText(u" EQ \\b(\\b(\\b(\\b(x))))"), u"(((())))");
  EXPECT_TRUE(DocFieldShow(u" EQ \\b(\\b(\\b(\\b(x))))").TooDeep);
}

// A drawing of a nested field stands in its instruction as one character:
// it is drawn where it stands, never read as the instruction's syntax.
TEST(ReadDocFieldDisplay, DrawingsOfNestedFieldsAreDrawnAsTheyStand)
{
  const std::u16string m(1, DocDrawnMark);
  struct Case {
    const char* Name;
    std::u16string Instruction;
    std::vector<uint32_t> Opaque;
    std::u16string Shown;
    std::vector<uint32_t> Sources;  // of the marks shown, in order
  } cases[] = {
      {"an argument", u" EQ \\f(" + m + u",2)", {7}, m + u"/2", {7}},
      {"escaped", u" EQ \\b(\\" + m + u")", {8}, u"(" + m + u")", {8}},
      {"no bracket character", u" EQ \\b\\bc\\" + m + u"(x)", {10}, u"(x)", {}},
      {"a text mark that stands for nothing", u" EQ a" + m, {}, u"a" + m, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDocFieldShown shown = DocFieldShow(c.Instruction, c.Opaque);
    std::u16string text;
    std::vector<uint32_t> sources;
    for (const TDocFieldChar& ch : shown.Chars) {
      text += ch.Char;
      if (ch.Char == DocDrawnMark && std::binary_search(c.Opaque.begin(), c.Opaque.end(), ch.Source))
        sources.push_back(ch.Source);
    }
    EXPECT_EQ(text, c.Shown);
    EXPECT_EQ(sources, c.Sources);
  }
}

// A table row's end mark (its paragraph says it ends a row, in the body or
// in a table nested in a cell) holds no content; an empty cell is an empty
// paragraph.
TEST_F(ReadDocBuilt, RowEndsAddNothingEmptyCellsAreParagraphs)
{
  // Cells "A1", empty, "C"; a cell holding a nested row "1" "2" and then
  // "D"; the text after the table.
  TDocBuilder b(u"A1\a\aC\a\a1\r2\r\rD\a\aafter\r");
  const std::vector<uint8_t> rowEnd = {0x17, 0x24, 1}, innerRowEnd = {0x4C, 0x24, 1}, none;
  b.Papx(0, 3, none).Papx(3, 4, none).Papx(4, 6, none).Papx(6, 7, rowEnd);
  b.Papx(7, 9, none).Papx(9, 11, none).Papx(11, 12, innerRowEnd).Papx(12, 14, none).Papx(14, 15, rowEnd);
  b.Papx(15, 21, none);
  Load(b);
  const std::vector<std::u16string> expected = {u"A1", u"", u"C", u"1", u"2", u"D", u"after"};
  ASSERT_EQ(ParaCount(), int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ParaText(int32_t(i)), expected[i]) << i;
}

TEST_F(ReadDocBuilt, CompressedTextIsWindows1252)
{
  // 0x80 euro, 0x93/0x94 curly quotes, 0x96 en dash, 0xE9 e acute, 0x81
  // (undefined in the page) stays a C1 character.
  TDocBuilder b(u"");
  b.CompressedBytes({'x', 0x80, 0x93, 'q', 0x94, 0x96, 0xE9, 0x81, '\r'});
  Load(b);
  ASSERT_EQ(ParaCount(), 1);
  EXPECT_EQ(ParaText(0), u"x\u20AC\u201Cq\u201D\u2013\u00E9\u0081");
}

TEST_F(ReadDocBuilt, CompressedAndUnicodeChunksTogether)
{
  TDocBuilder b(u"");
  b.CompressedBytes({'A', 'b', 0xE9, '\r', 'C'}).UnicodeChunk(u"\u041F\u0440\u0438\r").CompressedBytes({'z', '\r'});
  // One run per chunk, and one over the whole text.
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    TDocBuilder c = b;
    if (wide) c.ChpxAll({0x35, 0x08, 0x01});
    else c.Chpx(0, 5, {}).Chpx(5, 9, {}).Chpx(9, 11, {});
    Load(c);
    ASSERT_EQ(ParaCount(), 3);
    EXPECT_EQ(ParaText(0), u"Ab\u00E9");
    EXPECT_EQ(ParaText(1), u"C\u041F\u0440\u0438");
    EXPECT_EQ(ParaText(2), u"z");
    if (wide) {
      EXPECT_TRUE(Para(1)->GetCharRuns()->GetItems(0)->GetCHPX()->GetBold());
    }
  }
}

TEST_F(ReadDocBuilt, GapsBetweenChunksAreSkipped)
{
  // The second chunk starts 6 bytes after the first one's text ends; a run
  // over both skips the gap.
  TDocBuilder b(u"");
  b.UnicodeChunk(u"ab\rc", 6).UnicodeChunk(u"de\r");
  b.ChpxAll({0x35, 0x08, 0x01});
  Load(b);
  ASSERT_EQ(ParaCount(), 2);
  EXPECT_EQ(ParaText(1), u"cde");
  EXPECT_EQ(Reader->Paras().GetItems(1)->FXLen, 3u);
  EXPECT_TRUE(RunWithText(1, u"cde")->GetCHPX()->GetBold());
}

TEST_F(ReadDocBuilt, EmptyChunksAreHarmless)
{
  // Many empty chunks around the text, and runs that span all of it: read
  // at once (no walk over the empty ones per run).
  TDocBuilder b(u"");
  for (int i = 0; i < 20000; ++i) b.UnicodeChunk(u"");
  b.UnicodeChunk(u"abc\rdef\r");
  for (int i = 0; i < 20000; ++i) b.UnicodeChunk(u"");
  for (uint32_t i = 0; i < 8; ++i) b.Chpx(i, i + 1, {});
  Load(b);
  ASSERT_EQ(ParaCount(), 2);
  EXPECT_EQ(ParaText(1), u"def");
}

TEST_F(ReadDocBuilt, RunsStartingBeforeTheTextTakeItsStart)
{
  // Word's pages cover the bytes before the first chunk too.
  TDocBuilder b(u"Hello\r");
  b.ChpxRaw(-0x200, 3, {0x35, 0x08, 0x01}).Chpx(3, 6, {});
  Load(b);
  EXPECT_TRUE(RunWithText(0, u"Hel")->GetCHPX()->GetBold());
}

TEST_F(ReadDocBuilt, TextNotCoveredByTheRunsIsAnError)
{
  TDocBuilder b(u"Hello world\r");
  b.Chpx(0, 5, {});
  EXPECT_EQ(LoadError(b.Build()),
            "Text error: the character formatting of the file covers its text only up to character 5 of 12; the file "
            "is damaged");
  // Only the final paragraph mark left out is let pass.
  TDocBuilder c(u"Hello\r\r");
  c.Chpx(0, 6, {});
  EXPECT_EQ(LoadError(c.Build()), "");
  EXPECT_EQ(ParaText(0), u"Hello");
}

// The FIB's main-text length ends the body: the stories after it
// (footnotes, headers, comments, ...) are not read, whether the cut falls
// at a chunk's border or inside one. A length of 0 or one beyond the text
// says nothing and the whole text is read.
TEST_F(ReadDocBuilt, MainTextEndsWhereTheFibSays)
{
  struct Case {
    const char* Name;
    uint16_t CcpText;
    std::vector<std::u16string> Paras;
  };
  const std::vector<Case> cases = {
      {"at a chunk border", 12, {u"Main", u"second"}},
      {"inside a chunk", 5, {u"Main"}},
      {"inside a paragraph", 8, {u"Main", u"sec"}},
      {"not said", 0, {u"Main", u"second", u"Footnote", u"Header", u""}},
      {"beyond the text", 500, {u"Main", u"second", u"Footnote", u"Header", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"");
    b.UnicodeChunk(u"Main\rsecond\r").CompressedBytes({'F', 'o', 'o', 't', 'n', 'o', 't', 'e', '\r'});
    b.UnicodeChunk(u"Header\r\r");
    b.ChpxAll({0x35, 0x08, 0x01});
    b.PatchDoc16(76, c.CcpText);
    Load(b);
    std::vector<std::u16string> got;
    for (int32_t i = 0; i < ParaCount(); ++i) got.push_back(ParaText(i));
    EXPECT_EQ(got, c.Paras);
    EXPECT_TRUE(RunWithText(0, u"Main")->GetCHPX()->GetBold());
  }
}

TEST_F(ReadDocBuilt, LoadReplacesTheBodyAndReadsStreams)
{
  Doc.GetLogParas()->AppendPara(u"old text");
  const std::vector<uint8_t> file = TDocBuilder(u"new\r").Build();
  TReadOnlyMemoryStream in(file.data(), int64_t(file.size()));
  TQELReadDOC(&Doc).LoadFromStream(in);
  ASSERT_EQ(ParaCount(), 1);
  EXPECT_EQ(ParaText(0), u"new");
  // From a file.
  const std::string path = qeltest::TempDir() + "/readdoc-load.doc";
  qeltest::WriteFile(path, std::string(file.begin(), file.end()));
  Doc.GetLogParas()->AppendPara(u"old text");
  TQELReadDOC(&Doc).LoadFromFile(U16(path));
  ASSERT_EQ(ParaCount(), 1);
  EXPECT_EQ(ParaText(0), u"new");
}

// ---- Character properties ----------------------------------------------------------

TEST_F(ReadDocBuilt, CharacterSprms)
{
  struct Case {
    const char* Name;
    std::vector<uint8_t> Grpprl;
    std::function<void(TQELCHPX*)> Check;
  };
  const std::vector<Case> cases = {
      {"bold on", {0x35, 0x08, 0x01}, [](TQELCHPX* x) { EXPECT_TRUE(x->GetBold()); }},
      {"bold toggle on", {0x35, 0x08, 0x81}, [](TQELCHPX* x) { EXPECT_TRUE(x->GetBold()); }},
      {"bold off", {0x35, 0x08, 0x00}, [](TQELCHPX* x) { EXPECT_TRUE(x->Assigned(zociBold)); EXPECT_FALSE(x->GetBold()); }},
      {"bold as style", {0x35, 0x08, 0x80}, [](TQELCHPX* x) { EXPECT_TRUE(x->Assigned(zociBold)); EXPECT_FALSE(x->GetBold()); }},
      {"bold other operand", {0x35, 0x08, 0x02}, [](TQELCHPX* x) { EXPECT_TRUE(!x || !x->Assigned(zociBold)); }},
      {"size 12pt", {0x43, 0x4A, 24, 0}, [](TQELCHPX* x) { EXPECT_DOUBLE_EQ(x->GetSize(), 12.0); }},
      {"size 10.5pt", {0x43, 0x4A, 21, 0}, [](TQELCHPX* x) { EXPECT_DOUBLE_EQ(x->GetSize(), 10.5); }},
      {"red", {0x42, 0x2A, 6}, [](TQELCHPX* x) { EXPECT_EQ(x->GetColor(), 0xFF0000u); }},
      {"dark blue", {0x42, 0x2A, 9}, [](TQELCHPX* x) { EXPECT_EQ(x->GetColor(), 0x000080u); }},
      {"auto colour", {0x42, 0x2A, 0}, [](TQELCHPX* x) { EXPECT_EQ(x->GetColor(), 0xFF000000u); }},
      {"colour index beyond the palette", {0x42, 0x2A, 17}, [](TQELCHPX* x) { EXPECT_TRUE(!x || !x->Assigned(zociColor)); }},
      {"underline single", {0x3E, 0x2A, 1}, [](TQELCHPX* x) { EXPECT_EQ(x->GetUnderline(), zocuSingle); }},
      {"underline wavy double", {0x3E, 0x2A, 43}, [](TQELCHPX* x) { EXPECT_EQ(x->GetUnderline(), zocuWavyDouble); }},
      {"underline dash long heavy", {0x3E, 0x2A, 55}, [](TQELCHPX* x) { EXPECT_EQ(x->GetUnderline(), zocuDashLongHeavy); }},
      {"underline none sets nothing", {0x3E, 0x2A, 0}, [](TQELCHPX* x) { EXPECT_TRUE(!x || !x->Assigned(zociUnderline)); }},
      {"underline 5 sets nothing", {0x3E, 0x2A, 5}, [](TQELCHPX* x) { EXPECT_TRUE(!x || !x->Assigned(zociUnderline)); }},
      {"font 1", {0x4F, 0x4A, 1, 0}, [](TQELCHPX* x) { EXPECT_EQ(x->GetFontName(), u"Courier New"); }},
      {"font beyond the table", {0x4F, 0x4A, 7, 0}, [](TQELCHPX* x) { EXPECT_TRUE(!x || !x->Assigned(zociFontName)); }},
      // Skipped: picture location, italic, a variable-length and a 3-byte sprm.
      {"skipped sprms", {0x03, 0x6A, 1, 2, 3, 4, 0x36, 0x08, 1, 0x08, 0xEA, 2, 9, 9, 0x47, 0xCA, 2, 7, 7, 0x35, 0x08, 1},
       [](TQELCHPX* x) { EXPECT_TRUE(x->GetBold()); EXPECT_EQ(x->Count(), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"text\r");
    b.Fonts({u"Times New Roman", u"Courier New"}).Chpx(0, 5, c.Grpprl);
    Load(b);
    c.Check(OnlyRunCHPX());
  }
}

TEST_F(ReadDocBuilt, RunsWithoutPropertyListKeepDefaults)
{
  TDocBuilder b(u"plain bold\r");
  b.Chpx(0, 6, {}).Chpx(6, 11, {0x35, 0x08, 0x01});
  Load(b);
  EXPECT_EQ(RunWithText(0, u"plain ")->GetCHPX(), nullptr);
  EXPECT_TRUE(RunWithText(0, u"bold")->GetCHPX()->GetBold());
}

// ---- Paragraph properties --------------------------------------------------------

TEST_F(ReadDocBuilt, ParagraphSprms)
{
  struct Case {
    const char* Name;
    std::vector<uint8_t> Grpprl;
    std::function<void(TQELPAPX*)> Check;
  };
  const std::vector<Case> cases = {
      {"centre", {0x03, 0x24, 1}, [](TQELPAPX* x) { EXPECT_EQ(x->GetAlignment(), zoptaCenter); }},
      {"right", {0x03, 0x24, 2}, [](TQELPAPX* x) { EXPECT_EQ(x->GetAlignment(), zoptaRight); }},
      {"justify 3", {0x03, 0x24, 3}, [](TQELPAPX* x) { EXPECT_EQ(x->GetAlignment(), zoptaJustify); }},
      {"justify 5", {0x03, 0x24, 5}, [](TQELPAPX* x) { EXPECT_EQ(x->GetAlignment(), zoptaJustify); }},
      {"alignment 6 sets nothing", {0x03, 0x24, 6}, [](TQELPAPX* x) { EXPECT_TRUE(!x || x->Find(zopiAlignment) < 0); }},
      {"left indent -360", {0x0F, 0x84, 0x98, 0xFE}, [](TQELPAPX* x) { EXPECT_DOUBLE_EQ(x->GetIndentLeft(), -18.0); }},
      {"right indent 720", {0x0E, 0x84, 0xD0, 0x02}, [](TQELPAPX* x) { EXPECT_DOUBLE_EQ(x->GetIndentRight(), 36.0); }},
      {"space before 240", {0x13, 0xA4, 0xF0, 0x00}, [](TQELPAPX* x) { EXPECT_DOUBLE_EQ(x->GetSpaceBefore(), 12.0); }},
      {"space after 65535", {0x14, 0xA4, 0xFF, 0xFF}, [](TQELPAPX* x) { EXPECT_DOUBLE_EQ(x->GetSpaceAfter(), 3276.75); }},
      // Background index 7 (yellow) in bits 5-9.
      {"shading index", {0x2D, 0x44, 7 << 5, 0}, [](TQELPAPX* x) { EXPECT_EQ(x->GetColor(), 0xFFFF00u); }},
      {"shading index beyond the palette", {0x2D, 0x44, 0xE0, 0x03},
       [](TQELPAPX* x) { EXPECT_TRUE(!x || x->Find(zopiColor) < 0); }},
      // Foreground black, background 0x00BBGGRR = 0x00332211.
      {"shading colour", {0x4D, 0xC6, 10, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0, 0},
       [](TQELPAPX* x) { EXPECT_EQ(x->GetColor(), 0x112233u); }},
      {"shading automatic", {0x4D, 0xC6, 10, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0},
       [](TQELPAPX* x) { EXPECT_EQ(x->GetColor(), 0xFF000000u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"text\r");
    b.Papx(0, 5, c.Grpprl);
    Load(b);
    ASSERT_EQ(ParaCount(), 1);
    c.Check(Para(0)->GetPAPX());
  }
}

TEST_F(ReadDocBuilt, ParagraphBorders)
{
  struct Case {
    uint8_t Code;       // low byte of 0xC64E..0xC651
    uint8_t Width, Type, Space;
    uint32_t Color;     // as stored, 0x00BBGGRR
    double ExpectWidth;
    TST_Border ExpectStyle;
    uint32_t ExpectColor;
  };
  const std::vector<Case> cases = {
      {0x4E, 4, 1, 3, 0x000000FF, 0.5, stbSingle, 0xFF0000},
      {0x4F, 12, 3, 0x21, 0x00FF0000, 1.5, stbDouble, 0x0000FF},
      {0x50, 1, 6, 0, 0xFF000000, 0.25, stbDotted, 0xFF000000},
      {0x51, 0, 0x14, 0, 0, 0.25, stbWave, 0},
      {0x4E, 6, 0x40, 0, 0, 6.0, stbApples, 0},
      {0x4E, 3, 0xE3, 0, 0, 3.0, stbZigZagStitch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Type));
    TDocBuilder b(u"boxed\r");
    std::vector<uint8_t> g = {c.Code, 0xC6, 8};
    for (int i = 0; i < 4; ++i) g.push_back(uint8_t(c.Color >> (8 * i)));
    g.insert(g.end(), {c.Width, c.Type, c.Space, 0});
    b.Papx(0, 6, g);
    Load(b);
    TQELPAPX* x = Para(0)->GetPAPX();
    ASSERT_NE(x, nullptr);
    TQELDocPropBorder* br = c.Code == 0x4E ? x->GetBorderTop()
                            : c.Code == 0x4F ? x->GetBorderLeft()
                            : c.Code == 0x50 ? x->GetBorderBottom()
                                             : x->GetBorderRight();
    ASSERT_NE(br, nullptr);
    EXPECT_DOUBLE_EQ(br->FWidth, c.ExpectWidth);
    EXPECT_EQ(br->FStyle, c.ExpectStyle);
    EXPECT_EQ(br->FColor, c.ExpectColor);
    EXPECT_DOUBLE_EQ(br->_FSpace, double(c.Space & 0x1F));
  }
}

TEST(ReadDocBorderStyle, FollowsTheBinaryFormatsNumbering)
{
  const std::vector<std::pair<uint8_t, TST_Border>> cases = {
      {0x00, stbNone}, {0xFF, stbNone}, {0x01, stbSingle}, {0x02, stbThick},
      {0x03, stbDouble}, {0x05, stbSingle}, {0x06, stbDotted}, {0x07, stbDashed},
      {0x08, stbDotDash}, {0x09, stbDotDotDash}, {0x0A, stbTriple}, {0x0B, stbThinThickSmallGap},
      {0x0C, stbThickThinSmallGap}, {0x13, stbThinThickThinLargeGap}, {0x15, stbDoubleWave},
      {0x16, stbDashSmallGap}, {0x17, stbDashDotStroked}, {0x18, stbThreeDEmboss},
      {0x19, stbThreeDEngrave}, {0x1A, stbOutset}, {0x1B, stbInset}, {0x41, stbArchedScallops},
      {0x04, stbSingle}, {0x30, stbSingle}, {0xE4, stbSingle},
  };
  for (const auto& [type, style] : cases) EXPECT_EQ(DocBorderStyle(type), style) << int(type);
}

TEST_F(ReadDocBuilt, SkippedAndUnknownParagraphSprms)
{
  // Keep (twice), line spacing and the old left border (ignored, not
  // recorded), the tab change in both of its forms, a table definition,
  // an unnamed code; then centring still applies.
  std::vector<uint8_t> g = {0x05, 0x24, 1,   0x05, 0x24, 1,   0x12, 0x64, 1, 2, 3, 4, 0x25, 0x64, 1, 2, 3, 4,
                            0x15, 0xC6, 3,    9,    9,    9,  0x15, 0xC6, 255, 1, 1, 0, 2, 0, 1, 3, 0, 0,
                            0x08, 0xD6, 4,    0,    7,    7,  7,    0x99, 0x24, 0, 0x03, 0x24, 1};
  TDocBuilder b(u"text\r");
  b.Papx(0, 5, g);
  Load(b);
  EXPECT_EQ(Para(0)->GetPAPX()->GetAlignment(), zoptaCenter);
  std::vector<std::string> names;
  for (const auto& u : Reader->UnknownSprms()) names.push_back(U8(u.Name));
  EXPECT_EQ(names, (std::vector<std::string>{"sprmPFKeep", "sprmPChgTabs", "sprmTDefTable", "2499"}));
}

TEST_F(ReadDocBuilt, ParagraphPropertiesFollowTheirStretch)
{
  TDocBuilder b(u"left\rcentre\rright\r");
  b.Papx(0, 5, {}).Papx(5, 12, {0x03, 0x24, 1}).Papx(12, 18, {0x03, 0x24, 2});
  Load(b);
  ASSERT_EQ(ParaCount(), 3);
  EXPECT_TRUE(!Para(0)->GetPAPX() || Para(0)->GetPAPX()->Find(zopiAlignment) < 0);
  EXPECT_EQ(Para(1)->GetPAPX()->GetAlignment(), zoptaCenter);
  EXPECT_EQ(Para(2)->GetPAPX()->GetAlignment(), zoptaRight);
}

TEST_F(ReadDocBuilt, PropertyModifiersBeforeTheChunkTableAreSkipped)
{
  TDocBuilder b(u"still read\r");
  b.ClxPrefix({0x01, 0x03, 0x00, 0x35, 0x08, 0x01, 0x01, 0x00, 0x00});
  Load(b);
  EXPECT_EQ(ParaText(0), u"still read");
}

// ---- Messages ------------------------------------------------------------------------

TEST_F(ReadDocBuilt, Messages)
{
  struct Case {
    const char* Name;
    std::function<void(TDocBuilder&)> Change;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {"not a Word file", [](TDocBuilder& b) { b.PatchDoc16(0, 0xA5DE); }, "File is not a MS Word file"},
      {"a Word 6.0 or Word 95 file",
       [](TDocBuilder& b) {
         b.PatchDoc16(0, 0xA5DC);
         b.PatchDoc16(2, 104);
       },
       "Not a Word 97-2003 document: it is a Word 6.0 or Word 95 document (file format version 104), a format older "
       "than Word 97 that is not read; save it in Word 97 or later (.doc, .docx)"},
      {"encrypted", [](TDocBuilder& b) { b.PatchDoc16(10, 0x0100); }, "Document is encrypted."},
      {"complex", [](TDocBuilder& b) { b.PatchDoc16(10, 0x0004); }, "Document is complex."},
      {"csw", [](TDocBuilder& b) { b.PatchDoc16(32, 13); }, "Invalid DOC file"},
      {"cslw", [](TDocBuilder& b) { b.PatchDoc16(62, 21); }, "Invalid DOC file"},
      {"short offset table", [](TDocBuilder& b) { b.PatchDoc16(152, 92); }, "Invalid DOC file"},
      {"offset table beyond the stream", [](TDocBuilder& b) { b.PatchDoc16(152, 0xFFFF); }, "Invalid DOC file"},
      {"no table stream", [](TDocBuilder& b) { b.UseTable1(); }, "Compound file stream not found: 1Table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"text\r");
    c.Change(b);
    EXPECT_EQ(LoadError(b.Build()), c.Message);
  }
  // The table named by the flag is read.
  TDocBuilder one(u"from 1Table\r");
  one.UseTable1().NameTable(u"1Table");
  EXPECT_EQ(LoadError(one.Build()), "");
}

TEST_F(ReadDocBuilt, FilesThatAreNoDocFiles)
{
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/readdoc-plain.doc", "just some text, not a compound file at all");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Filename is missing"},
      {dir + "/readdoc-missing.doc", "Can not open file: " + dir + "/readdoc-missing.doc"},
      {dir + "/readdoc-plain.doc", "Can not open file: " + dir + "/readdoc-plain.doc"},
  };
  for (const auto& [path, message] : cases) {
    try {
      TQELReadDOC(&Doc).LoadFromFile(U16(path));
      ADD_FAILURE() << path;
    } catch (const QELException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A compound file without "WordDocument".
  TCompoundFileWriter w;
  w.AddStream(u"Other", "x", 1);
  const std::vector<uint8_t> bytes = w.SaveToBytes();
  EXPECT_EQ(LoadError(bytes), "Compound file stream not found: WordDocument");
  // Bytes that are no compound file are no Word 97-2003 document: a ZIP
  // package, a Word 2.0 file (its FIB at the first byte), nothing at all.
  EXPECT_EQ(LoadError(std::vector<uint8_t>{'P', 'K', 3, 4}), "Not a Word 97-2003 document");
  const char* const word2Message =
      "Not a Word 97-2003 document: it is a Word 2.0 document (file format version 45), a format older than Word 97 "
      "that is not read; save it in Word 97 or later (.doc, .docx)";
  EXPECT_EQ(LoadError(std::vector<uint8_t>{0xDB, 0xA5, 0x2D, 0x00, 0, 0, 0, 0, 0, 0}), word2Message);
  EXPECT_EQ(LoadError(std::vector<uint8_t>{}), "Not a Word 97-2003 document");
  TReadOnlyMemoryStream word2("\xDB\xA5-\0\0\0\0\0", 8);
  EXPECT_THROW(
      {
        try {
          TQELReadDOC(&Doc).LoadFromStream(word2);
        } catch (const EQELDocError& e) {
          EXPECT_STREQ(e.what(), word2Message);
          throw;
        }
      },
      EQELDocError);
  EXPECT_TRUE(DocIsOlderWordFile(std::vector<uint8_t>{0xDB, 0xA5}));
  EXPECT_TRUE(DocIsOlderWordFile(std::vector<uint8_t>{0x9B, 0xA5, 0}));
  EXPECT_FALSE(DocIsOlderWordFile(std::vector<uint8_t>{0xEC, 0xA5}));
  EXPECT_FALSE(DocIsOlderWordFile(std::vector<uint8_t>{0xDB}));
}

// ---- Hostile files -----------------------------------------------------------------------

// Every field that points into a stream, pointed elsewhere: a clear
// "Invalid DOC file", never a crash or a large allocation.
TEST_F(ReadDocBuilt, OffsetsAndCountsOutsideTheirStreams)
{
  struct Case {
    const char* Name;
    std::function<void(TDocBuilder&)> Change;
  };
  const std::vector<Case> cases = {
      {"Clx beyond the table stream", [](TDocBuilder& b) { b.PatchFcLcb(264, 0x7FFFFFF0); }},
      {"Clx length beyond the table stream", [](TDocBuilder& b) { b.PatchFcLcb(268, 0xFFFFFFFF); }},
      {"Clx length cut", [](TDocBuilder& b) { b.PatchFcLcb(268, 7); }},
      {"chunk list size huge", [](TDocBuilder& b) { b.PatchClx32(1, 0xFFFFFFF0); }},
      {"chunk list size not a whole count", [](TDocBuilder& b) { b.PatchClx32(1, 17); }},
      {"Clx type byte", [](TDocBuilder& b) { b.PatchClx8(0, 7); }},
      {"property modifier size negative", [](TDocBuilder& b) { b.ClxPrefix({0x01, 0xFF, 0xFF}); }},
      {"property modifier size beyond", [](TDocBuilder& b) { b.ClxPrefix({0x01, 0x00, 0x10, 0}); }},
      {"end position huge", [](TDocBuilder& b) { b.PatchClx32(9, 0x7FFFFFFF); }},
      {"positions descending", [](TDocBuilder& b) { b.PatchClx32(5, 0x10); }},
      {"position negative", [](TDocBuilder& b) { b.PatchClx32(5, 0x80000000); }},
      {"chunk text beyond the stream", [](TDocBuilder& b) { b.PatchClx32(15, 0x00FFFF00); }},
      {"compressed chunk beyond the stream", [](TDocBuilder& b) { b.PatchClx32(15, 0x7FFFFFFE); }},
      {"character bin table beyond", [](TDocBuilder& b) { b.PatchFcLcb(96, 0x7FFFFFF0); }},
      {"character bin table length beyond", [](TDocBuilder& b) { b.PatchFcLcb(100, 0x10000000); }},
      {"paragraph bin table beyond", [](TDocBuilder& b) { b.PatchFcLcb(104, 0xFFFFFFFF); }},
      {"character page beyond the stream", [](TDocBuilder& b) { b.PatchChpxPn(0x3FFFFF); }},
      {"paragraph page beyond the stream", [](TDocBuilder& b) { b.PatchPapxPn(0x1000); }},
      {"character run count too large", [](TDocBuilder& b) { b.PatchChpxPage(511, 200); }},
      {"paragraph run count too large", [](TDocBuilder& b) { b.PatchPapxPage(511, 30); }},
      {"font table beyond", [](TDocBuilder& b) { b.Fonts({u"Arial"}).PatchFcLcb(120, 0x7FFFFFF0); }},
      {"font count huge", [](TDocBuilder& b) { b.Fonts({u"Arial"}).PatchTbl16(0, 0xFFFF); }},
      {"font entry too short", [](TDocBuilder& b) { b.Fonts({u"Arial"}).PatchTbl8(4, 10); }},
      {"font entry beyond its table", [](TDocBuilder& b) { b.Fonts({u"Arial"}).PatchTbl8(4, 250); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"some text\r");
    b.Chpx(0, 10, {0x35, 0x08, 0x01}).Papx(0, 10, {0x03, 0x24, 1});
    c.Change(b);
    EXPECT_EQ(LoadError(b.Build()), "Invalid DOC file");
  }
}

// The chunks may hold at most DocTextChars characters, checked before a
// chunk's text is read: chunks that share their bytes cannot make a small
// file claim gigabytes.
TEST_F(ReadDocBuilt, TextBeyondTheLimitIsRefused)
{
  qeltest::TLimitGuard guard(TQELLimit::DocTextChars, 9);
  Load(TDocBuilder(u"12345678\r"));
  EXPECT_EQ(ParaText(0), u"12345678");
  EXPECT_EQ(LoadError(TDocBuilder(u"123456789\r").Build()), "The text is longer than 9 characters");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocTextChars));
  // Two chunks over the same bytes (the second chunk's offset, at 27 in the
  // chunk table, pointed at the first one's text).
  TDocBuilder shared(u"abcd");
  shared.UnicodeChunk(u"efg\r").PatchClx32(27, 0x400);
  QELLimitSettings().Set(TQELLimit::DocTextChars, 7);
  EXPECT_EQ(LoadError(shared.Build()), "The text is longer than 7 characters");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocTextChars, 2));
}

// A run that covers no character is no run, and a property page named
// again by its bin table is read once: a table of a few bytes per entry
// cannot make the reader build runs without bound.
TEST_F(ReadDocBuilt, EmptyRunsAndPagesNamedAgainCostNothing)
{
  TDocBuilder b(u"hello world\r");
  b.Chpx(0, 5, {0x35, 0x08, 0x01}).Chpx(5, 5, {}).Chpx(5, 5, {}).Chpx(5, 12, {});
  Load(b);
  EXPECT_EQ(ParaText(0), u"hello world");
  int32_t runs = 0;
  for (int32_t i = 0; i < Reader->Paras().Count(); ++i) runs += Reader->Paras().GetItems(i)->FCharRuns.Count();
  EXPECT_EQ(runs, 2);
  ASSERT_NE(RunWithText(0, u"hello"), nullptr);
  EXPECT_TRUE(RunWithText(0, u"hello")->GetCHPX()->GetBold());

  b.ChpxPageRepeats(100000);
  Load(b);
  EXPECT_EQ(ParaText(0), u"hello world");
  runs = 0;
  for (int32_t i = 0; i < Reader->Paras().Count(); ++i) runs += Reader->Paras().GetItems(i)->FCharRuns.Count();
  EXPECT_EQ(runs, 2);
}

TEST_F(ReadDocBuilt, PropertyListsCutShort)
{
  struct Case {
    const char* Name;
    bool Para;
    std::vector<uint8_t> Grpprl;
  };
  const std::vector<Case> cases = {
      {"character operand cut", false, {0x43, 0x4A, 24}},
      {"character variable length beyond", false, {0x47, 0xCA, 40, 1}},
      {"paragraph operand cut", true, {0x0F, 0x84, 1}},
      {"paragraph variable length beyond", true, {0x5D, 0xC6, 30, 0}},
      {"shading operand short", true, {0x4D, 0xC6, 2, 0, 0}},
      {"border operand short", true, {0x4E, 0xC6, 4, 1, 2, 3, 4}},
      {"tab change cut", true, {0x15, 0xC6, 255, 10, 0}},
      {"table definition cut", true, {0x08, 0xD6, 0xFF, 0x00, 1}},
      {"table definition length 0", true, {0x08, 0xD6, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocBuilder b(u"text\r");
    if (c.Para) b.Papx(0, 5, c.Grpprl);
    else b.Chpx(0, 5, c.Grpprl);
    EXPECT_EQ(LoadError(b.Build()), "Invalid DOC file");
  }
  // A property list whose size runs past its page.
  TDocBuilder b(u"text\r");
  b.Chpx(0, 5, {0x35, 0x08, 0x01}).ChpxSizeByte(250);
  EXPECT_EQ(LoadError(b.Build()), "Invalid DOC file");
}

TEST_F(ReadDocBuilt, TruncatedWordDocumentStreams)
{
  TDocBuilder b(u"Some text that spans a few bytes\rand a second paragraph\r");
  b.Chpx(0, 20, {0x35, 0x08, 0x01}).Chpx(20, 56, {}).Papx(0, 33, {0x03, 0x24, 1}).Papx(33, 56, {});
  const size_t full = b.DocStreamSize();
  for (size_t cut = 0; cut < full; cut += (cut < 1100 ? 7 : 61)) {
    SCOPED_TRACE(cut);
    TDocBuilder t = b;
    t.CutDocStream(cut);
    const std::string m = LoadError(t.Build());
    EXPECT_TRUE(m == "Invalid DOC file" || m.rfind("Text error: the character formatting of the file covers ", 0) == 0)
        << m;
    EXPECT_NE(m, "Text error") << "the message says what is wrong";
  }
}

TEST_F(ReadDocBuilt, TruncatedAndDamagedCompoundFiles)
{
  TDocBuilder b(u"Some text\r");
  const std::vector<uint8_t> file = b.Build();
  for (size_t cut = 0; cut < file.size(); cut += 97) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> t(file.begin(), file.begin() + std::ptrdiff_t(cut));
    const std::string m = LoadError(t);
    EXPECT_FALSE(m.empty());
  }
  // Flipped bytes all over: any clear error or a load, never a crash.
  for (size_t at = 0; at < file.size(); at += 13) {
    std::vector<uint8_t> t = file;
    t[at] ^= 0xA5;
    try {
      Load(t);
    } catch (const QELException&) {
    }
  }
}

// ---- The stretch list ----------------------------------------------------------------

TEST(ReadDocParas, FindByByteOffset)
{
  TQELDocParas paras;
  TQELDocPara* a = paras.Add();
  a->FOffs = 0x400;
  a->FText = u"ab\r";  // 0x400..0x405
  TQELDocPara* b = paras.Add();
  b->FOffs = 0x406;
  b->FText = u"xyz\r";  // compressed: 0x406..0x409
  b->FFlags.Include(adpfCompressed);
  TQELDocCharRun* r = b->FCharRuns.Add();
  r->FOffs = 0x407;
  r->FText = u"yz";
  EXPECT_EQ(paras.Find(0x3FF), nullptr);
  EXPECT_EQ(paras.Find(0x400), a);
  EXPECT_EQ(paras.Find(0x405), a);
  EXPECT_EQ(paras.Find(0x406), b);
  EXPECT_EQ(paras.Find(0x409), b);
  EXPECT_EQ(paras.Find(0x40A), nullptr);
  EXPECT_EQ(paras.FindCharRun(0x407, 0x409), r);
  EXPECT_EQ(b->FCharRuns.Find2(0x409), r);
  EXPECT_EQ(paras.GetText(), u"yz");
  try {
    paras.FindCharRun(0x500, 0x501);
    ADD_FAILURE();
  } catch (const EQELDocError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find DOCPara for offset 00000500");
  }
  try {
    paras.FindCharRun(0x401, 0x402);
    ADD_FAILURE();
  } catch (const EQELDocError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find DOCCharRun for offset 00000401");
  }
}

TEST_F(ReadDocBuilt, ChunkLookupsAfterALoad)
{
  TDocBuilder b(u"");
  b.CompressedBytes({'H', 'i', '\r'}).UnicodeChunk(u"\u00E9t\u00E9\r");
  Load(b);
  ASSERT_EQ(Reader->TextChunks().size(), 3u);
  const uint32_t second = Reader->TextChunks()[1].Offs;
  EXPECT_EQ(Reader->FindText(0x400, 0x402), u"Hi");
  EXPECT_EQ(Reader->FindText(second, second + 2), u"\u00E9t");
  EXPECT_EQ(Reader->FindText(0x10, 0x12), u"");
  EXPECT_EQ(Reader->Text(), u"Hi\r\u00E9t\u00E9\r");
  // The streams stay open until the reader goes.
  EXPECT_EQ(Reader->ReadFc((0x401 * 2) | 0x40000000u, 2), u"i\r");
  EXPECT_EQ(Reader->ReadFc(second, 2), u"\u00E9t");
}

// ---- Streams and names -------------------------------------------------------------

TEST(ReadDocStream, CountedStringsAndTypedReads)
{
  TZoMSWordStream s({0x02, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0xE9, 0x43, 0x00});
  EXPECT_EQ(s.ReadStr(-1), u"AB");
  EXPECT_EQ(s.Pos(), 8);
  // Compressed text: each byte its own code unit.
  EXPECT_EQ(s.ReadStr(true, 1), u"\u00E9");
  EXPECT_EQ(s.ReadChar(false), u'C');
  EXPECT_THROW(s.ReadWord(), EReadError);
  uint8_t buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_EQ(s.ReadStr(false, uint32_t(2), uint32_t(6)), u"AB");
  EXPECT_EQ(s.ReadStr(true, uint32_t(2), uint32_t(5)), std::u16string(u"A\0B", 3));
  EXPECT_EQ(s.Seek(-4, 2), 7);
  EXPECT_EQ(s.Seek(-100, 1), 0);
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Pos(), 11);
}

TEST(ReadDocStream, WritingCountsWhatTheFormatSays)
{
  TZoMSWordStream s({});
  s.DropAnchor();
  s.WriteByte(1);
  s.WriteWord(0x0302);
  s.WriteLw(0x07060504);
  s.Pad(3);
  s.WriteChar(u'A');
  s.WriteStr(u"BC");
  EXPECT_EQ(s.GetWrittenBytes(), 10);
  EXPECT_EQ(s.AnchorSize(), 16);
  const auto b = s.Bytes();
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 'A', 0, 'B', 0, 'C', 0}));
}

TEST(ReadDocStream, FilesWrittenAndOpened)
{
  const std::u16string path = U16(qeltest::TempDir() + "/readdoc-streams.doc");
  {
    TZoMSWordStreams w;
    w.OpenWrite(path);
    w.DocStream()->WriteStr(u"doc");
    w.OpenTable(false);
    TQELDocFonts fonts;
    fonts.Write(*w.TblStream());
    w.Close();
  }
  TZoMSWordStreams r;
  r.OpenRead(path);
  EXPECT_EQ(r.DataStream(), nullptr);
  EXPECT_EQ(r.DocStream()->ReadStr(false, 3), u"doc");
  r.OpenTable(false);
  TQELDocFonts fonts;
  fonts.Read(0, uint32_t(r.TblStream()->Size()), *r.TblStream());
  ASSERT_EQ(fonts.Count(), 1);
  EXPECT_EQ(fonts.GetItems(0)->FxszFfn, u"Arial");
  EXPECT_EQ(fonts.GetItems(0)->FwWeight, 400);
  EXPECT_EQ(fonts.GetItems(0)->Fpanose[1], 0x0B);
  EXPECT_THROW(r.OpenTable(true), ECompoundFileError);
  r.Close();
  // Modifying keeps the other streams.
  {
    TZoMSWordStreams m;
    m.OpenModify(path);
    m.DocStream()->Seek(0, 2);
    m.DocStream()->WriteStr(u"!");
    m.Close();
  }
  TZoMSWordStreams r2;
  r2.OpenRead(path);
  EXPECT_EQ(r2.DocStream()->ReadStr(false, 4), u"doc!");
  r2.OpenTable(false);
  EXPECT_GT(r2.TblStream()->Size(), 0);
  // A "Data" stream is opened with the file.
  TCompoundFileWriter w;
  w.AddStream(u"WordDocument", "doc", 3);
  w.AddStream(u"Data", "pictures", 8);
  const std::vector<uint8_t> bytes = w.SaveToBytes();
  TZoMSWordStreams r3;
  r3.OpenReadMemory(bytes.data(), bytes.size());
  ASSERT_NE(r3.DataStream(), nullptr);
  EXPECT_EQ(r3.DataStream()->Size(), 8);
}

TEST(ReadDocSprmNames, LookupByCode)
{
  EXPECT_EQ(G_SprmList.size(), 237u);
  EXPECT_EQ(SprmName(0x0835), u"sprmCFBold");
  EXPECT_EQ(SprmName(0xC64E), u"");
  EXPECT_EQ(SprmIndexOf(0xC64E), -1);
  EXPECT_EQ(SprmName(0x4600), u"sprmPIstd");
  EXPECT_EQ(SprmName(0x6870), u"sprmUndoc7");
  EXPECT_EQ(SprmName(0xD62C), u"sprmTVertAlign");
  // Every name's group bits agree with its prefix, except the undocumented ones.
  for (const TQELSprmName& s : G_SprmList) {
    const std::u16string n(s.Name);
    if (n.starts_with(u"sprmUndoc")) continue;
    const TSprmGroupType g = SprmGroup(s.Code);
    const TSprmGroupType want = n.starts_with(u"sprmPic") ? sgcPIC
                                : n.starts_with(u"sprmP") ? sgcPAP
                                : n.starts_with(u"sprmC") ? sgcCHP
                                : n.starts_with(u"sprmS") ? sgcSEP
                                                          : sgcTAP;
    EXPECT_EQ(g, want) << U8(n);
  }
  const std::vector<std::pair<uint16_t, int32_t>> sizes = {
      {0x0835, 1}, {0x2403, 1}, {0x4A43, 2}, {0x840F, 2}, {0xA413, 2}, {0x6412, 4}, {0xEA3F, 3}, {0xC64E, 0}};
  for (const auto& [code, size] : sizes) EXPECT_EQ(SprmOperandSize(code), size) << code;
}

TEST(ReadDocColours, StoredColoursAndPalette)
{
  EXPECT_EQ(DocColorToRGB(0x00332211), 0x112233u);
  EXPECT_EQ(DocColorToRGB(0xFF332211), 0xFF000000u);
  EXPECT_EQ(DocColorToRGB(0x01000000), 0x000000u);
  EXPECT_EQ(Doc_COLORREFs[0], 0xFF000000u);
  EXPECT_EQ(Doc_COLORREFs[6], 0xFF0000u);
  EXPECT_EQ(Doc_COLORREFs[16], 0xC0C0C0u);
}

// This reader reads no pictures: each one the text places (once, however
// many runs name it) is named in a warning, never dropped in silence.
TEST_F(ReadDocBuilt, PicturesLeftOutAreNamed)
{
  const std::u16string text = u"a\x01" u"b\x01" u"c\x01\r";
  TDocBuilder b(text);
  b.Chpx(0, 1, {}).Chpx(1, 2, {0x03, 0x6A, 0x10, 0x00, 0x00, 0x00}).Chpx(2, 3, {});
  b.Chpx(3, 4, {0x03, 0x6A, 0x10, 0x00, 0x00, 0x00}).Chpx(4, 5, {});
  b.Chpx(5, 6, {0x03, 0x6A, 0x00, 0x02, 0x00, 0x00}).Chpx(6, uint32_t(text.size()), {});
  Load(b);
  TStringList warnings;
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 2);
  EXPECT_EQ(warnings[0], u"Picture \"Data stream offset 16\" was left out: pictures of DOC documents are not read");
  EXPECT_EQ(warnings[1], u"Picture \"Data stream offset 512\" was left out: pictures of DOC documents are not read");
  EXPECT_EQ(warnings.GetTag(0), 3660);
}

}  // namespace
