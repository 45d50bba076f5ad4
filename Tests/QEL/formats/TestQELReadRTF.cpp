// The RTF reader: scanner, character path, importer, tables, destinations,
// hostile input and the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

// One editor that RTF is read into.
class ReadRtf : public ::testing::Test {
 protected:
  ReadRtf() : Doc(aldtMain, &Errors, nullptr) {}

  // Loads ARtf into the editor (the body replaced).
  void Load(const std::string& ARtf)
  {
    TReadOnlyMemoryStream in(ARtf.data(), int64_t(ARtf.size()));
    TQELReadRTF(&Doc).LoadFromStream(in, false);
  }
  // Appends ARtf to AParas (the editor is not cleared).
  void LoadInto(TQELLogParas* AParas, const std::string& ARtf)
  {
    TReadOnlyMemoryStream in(ARtf.data(), int64_t(ARtf.size()));
    TQELReadRTF(&Doc).LoadFromStream(in, AParas, false);
  }
  // The error code of a load that must fail; -1 when it did not.
  int32_t LoadError(const std::string& ARtf)
  {
    try {
      Load(ARtf);
    } catch (const EQELRtfError& e) {
      EXPECT_EQ(e.Message(),
                u"Error while reading RTF document (" + IntToStr(e.Code()) + u"): " + RtfErrorWords(e.Code()));
      return e.Code();
    }
    return -1;
  }
  TQELLogParas* Body() { return Doc.GetLogParas(); }
  TQELLogPara* Para(int32_t AIndex) { return Body()->GetParas(AIndex); }
  std::u16string Text() { return Doc.GetFileText(); }
  // The first run of the first paragraph that holds text.
  TQELCharRun* FirstTextRun()
  {
    TQELLogPara* p = Body()->_FirstPara();
    for (int32_t i = 0; p && i < p->Count(); ++i)
      if (p->GetItems(i)->Len() > 0) return p->GetItems(i);
    return nullptr;
  }

  TQELErrorManager Errors;
  TQELLogDocEditor Doc;
};

// ---- Control-word table ---------------------------------------------------------------

TEST(ReadRtfSymbols, TableHoldsEveryWordOnceInItsOrder)
{
  ASSERT_EQ(RtfSymbolTable.size(), 286u);
  EXPECT_STREQ(RtfSymbolTable[0].szKeyword, "rtf");
  EXPECT_STREQ(RtfSymbolTable[285].szKeyword, "\\");
  for (size_t i = 0; i < RtfSymbolTable.size(); ++i) {
    SCOPED_TRACE(RtfSymbolTable[i].szKeyword);
    EXPECT_EQ(RtfFindSymbol(RtfSymbolTable[i].szKeyword), int32_t(i));
  }
  struct Row {
    const char* Word;
    TRtfKWD Kind;
    int32_t Target;
    int32_t Bare;
    bool Pass;
  } rows[] = {
      {"B", kwdProp, ipropBold, 1, true},         {"ulthdashdd", kwdProp, ipropULType, 13, true},
      {"qj", kwdProp, ipropJust, 3, true},        {"clvertalb", kwdProp, ipropCellVAlign, 2, true},
      {"mac", kwdProp, ipropCharSetPage, 10000, true}, {"bin", kwdSpec, ipfnBin, 0, false},
      {"nonshppict", kwdDest, idestSkip, 0, false}, {"atnid", kwdDest, idestAnnInitials, 0, false},
      {"wmetafile", kwdProp, ipropPictureWMF, 0, false}, {"pmmetafile", kwdProp, ipropPictureWMF, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Word);
    const int32_t i = RtfFindSymbol(r.Word);
    ASSERT_GE(i, 0);
    EXPECT_EQ(RtfSymbolTable[size_t(i)].kwd, r.Kind);
    EXPECT_EQ(RtfSymbolTable[size_t(i)].idx, r.Target);
    EXPECT_EQ(RtfSymbolTable[size_t(i)].dflt, r.Bare);
    EXPECT_EQ(RtfSymbolTable[size_t(i)].fPassDflt, r.Pass);
  }
  EXPECT_EQ(RtfFindSymbol("nosuchword"), -1);
  EXPECT_EQ(RtfFindSymbol(""), -1);
}

// ---- Scanner and character path -------------------------------------------------------

TEST_F(ReadRtf, ScannerExamplesGiveTheirText)
{
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Text;
  } cases[] = {
      {"semicolon is text", "{\\rtf1 a;b}", u"a;b"},
      {"colour table adds no text", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}x}", u"x"},
      {"uc1 drops the fallbacks", "{\\rtf1\\uc1\\u1078 \\'3f\\u1079 \\'3f}", u"\u0436\u0437"},
      {"hex 00 is a fallback of nothing", "{\\rtf1\\uc1\\u233 \\'00x}", u"\u00e9x"},
      {"byte repeating the \\u prints nothing", "{\\rtf1\\uc0\\u233\\'e9}", u"\u00e9"},
      {"uc2 drops two", "{\\rtf1\\uc2\\u1078 ab}", u"\u0436"},
      {"uc2 drops two escapes", "{\\rtf1\\uc2\\u1078\\'82\\'a0c}", u"\u0436c"},
      {"uc0 drops none", "{\\rtf1\\uc0\\u1078 ab}", u"\u0436ab"},
      {"uc is restored with the group", "{\\rtf1\\uc2{\\uc0 x}\\u1078 abc}", u"x\u0436c"},
      {"negative \\u", "{\\rtf1\\u-3913 }", u"\uf0b7"},
      {"line end inside a hex escape", "{\\rtf1 \\'e\r\n9}", u"\u00e9"},
      {"starred unknown group is skipped", "{\\rtf1{\\*\\foo gone}kept{\\foo also}}", u"keptalso"},
      {"minus without digits is consumed", "{\\rtf1\\b-x}", u"x"},
      {"control symbols", "{\\rtf1 \\{\\}\\\\\\ldblquote q\\rdblquote}", u"{}\\\u201cq\u201d"},
      // Characters by name are characters of their own: no code page
      // decodes them.
      {"named characters",
       "{\\rtf1\\ansi\\ansicpg1251 \\bullet a\\emdash b\\endash c\\lquote d\\rquote e\\~f\\emspace\\enspace}",
       u"\u2022a\u2014b\u2013c\u2018d\u2019e\u00a0f\u2003\u2002"},
      {"a named character after bytes keeps its place", "{\\rtf1 \\'e9\\bullet\\'e8}", u"\u00e9\u2022\u00e8"},
      {"a named character is a fallback of \\u", "{\\rtf1\\uc1\\u8226\\bullet x}", u"\u2022x"},
      {"in a skipped group it is dropped", "{\\rtf1{\\*\\foo \\bullet}x}", u"x"},
      {"bare \\bin counts 0", "{\\rtf1\\fs24\\bin x}", u"x"},
      {"bin outside a picture is text", "{\\rtf1 \\bin3 a}b}", u"a}b"},
      {"bin in a skipped group takes braces and line ends", "{\\rtf1{\\*\\foo \\bin4 }\r\n{}x}", u"x"},
      {"backslash before a line end ends the paragraph", "{\\rtf1 a\\\nb}", u"a\r\nb"},
      {"ansicpg decodes bytes", "{\\rtf1\\ansi\\ansicpg1251 \\'e6}", u"\u0436"},
      {"\\u never passes through the page", "{\\rtf1\\ansi\\ansicpg1252\\uc1\\u916 ?\\u1078 ?}", u"\u0394\u0436"},
      {"a double-byte pair decodes together", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", u"\u3042"},
      {"default page is 1252", "{\\rtf1 \\'80}", u"\u20ac"},
      {"the font's character set decodes its bytes",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 Gothic;}}\\f1 \\'94\\'4f{\\f0 \\'94}}",
       u"\u5ff5\u201d"},
      {"an ANSI font's bytes are Windows-1252 whatever \\ansicpg says",
       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1 Times;}}\\f0 \\'e0\\'a0\\f1 \\'e0}",
       u"\u00e0\u00a0\u0430"},
      {"\\uc2 before a double-byte fallback",
       "{\\rtf1\\ansicpg1252{\\fonttbl{\\f1\\fcharset128 G;}}\\f1\\uc2\\u24180\\'94\\'4e abc}", u"\u5e74 abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Rtf);
    EXPECT_EQ(Text(), c.Text + u"\r\n");
  }
}

TEST_F(ReadRtf, WordsIgnoreCaseAndFormatTheText)
{
  Load("{\\rtf1\\B x}");
  ASSERT_NE(FirstTextRun(), nullptr);
  ASSERT_NE(FirstTextRun()->GetCHPX(), nullptr);
  EXPECT_TRUE(FirstTextRun()->GetCHPX()->GetBold());
}

TEST_F(ReadRtf, ScannerErrorsCarryTheirCode)
{
  struct Case {
    const char* Name;
    std::string Rtf;
    int32_t Code;
  } cases[] = {
      {"closing brace before the document", "}{\\rtf1 a}", 1},
      {"closing brace after text before the document", "abc}{\\rtf1 a}", 1},
      {"end after backslash", "{\\rtf1 a\\", 7},
      {"end after minus", "{\\rtf1 a\\li-", 7},
      {"negative bin", "{\\rtf1 \\bin-5 ab}", 10},
      {"bin past the end", "{\\rtf1 \\bin99999 ab}", 3},
      {"huge bin past the end", "{\\rtf1 \\bin2147483647 ab}", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadError(c.Rtf), c.Code);
    EXPECT_FALSE(Body()->GetUpdating()) << "the editor stays in its update bracket";
  }
}

// A \' escape takes the next two bytes as hex digits. One that has no two
// digits is skipped, the byte that broke it read as what it is (a brace or
// a backslash keeps its meaning), and the collector says how many were
// skipped, once per load; a picture's hex data passes over bytes that are
// no hex digits (blanks without a word). Nothing else of the document is
// lost.
TEST_F(ReadRtf, BadHexEscapesAreSkippedWithAWarning)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  std::string spaced, junk;
  for (unsigned char c : png) {
    spaced += "0123456789abcdef"[c >> 4];
    spaced += " \t";
    spaced += "0123456789abcdef"[c & 15];
    spaced += ' ';
    junk += "0123456789ABCDEF"[c >> 4];
    junk += "0123456789ABCDEF"[c & 15];
    junk += 'x';
  }
  auto said = [](int n) {
    return IntToStr(n) + (n == 1 ? u" \\' escape or hex picture byte that is no hex digit was skipped"
                                 : u" \\' escapes or hex picture bytes that are no hex digits were skipped");
  };
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Text;
    int Skipped;          // 0: no warning
    bool Picture = false; // the one picture holds the PNG's bytes
  } cases[] = {
      {"a bad escape between paragraphs",
       "{\\rtf1 First paragraph.\\par ...a bad escape \\'zq here.\\par Third paragraph.\\par}",
       u"First paragraph.\r\n...a bad escape zq here.\r\nThird paragraph.", 1},
      {"one digit, then none", "{\\rtf1 a\\'4z b\\'0}", u"az b", 2},
      {"broken by a group", "{\\rtf1 a\\'4{\\b x}y}", u"axy", 1},
      {"broken by a control word", "{\\rtf1 a\\'\\par b}", u"a\r\nb", 1},
      {"broken by the group's end", "{\\rtf1 a{\\'4}b\\'e9\\'zz}", u"ab\u00e9zz", 2},
      {"as a \\u fallback", "{\\rtf1\\uc1\\u8364\\'zz x}", u"\u20acz x", 1},
      {"in the font table", "{\\rtf1{\\fonttbl{\\f0 Caf\\'zz;}}\\f0 x}", u"x", 1},
      {"good escapes", "{\\rtf1 caf\\'e9 \\'E9\\'41}", u"caf\u00e9 \u00e9A", 0},
      {"picture data with blanks", "{\\rtf1 a{\\pict\\pngblip " + spaced + "}b}", u"a\uFFFCb", 0, true},
      {"picture data with junk", "{\\rtf1 a{\\pict\\pngblip " + junk + "}b}", u"a\uFFFCb", int(png.size()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.Clear();
    EXPECT_EQ(LoadError(c.Rtf), -1);
    std::u16string text = Text();
    if (c.Picture) {
      // The picture's place in the text.
      ASSERT_GE(Para(0)->Count(), 3);
      text = Para(0)->GetItems(0)->GetText() + u"\uFFFC" + Para(0)->GetItems(Para(0)->Count() - 1)->GetText() + u"\r\n";
      ASSERT_EQ(Doc.GetPictures()->Count(), 1);
      TMemoryStream bytes;
      Doc.GetPictures()->GetItems(0)->SaveToStream(bytes);
      EXPECT_EQ(bytes.AsString(), png);
    }
    EXPECT_EQ(text, c.Text + u"\r\n");
    TStringList warnings;
    Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), c.Skipped ? 1 : 0);
    if (c.Skipped) {
      EXPECT_EQ(warnings[0], said(c.Skipped));
    }
  }
}

// A number that does not fit 32 bits (other writers' damage) means nothing:
// its word is ignored, the rest read, and the collector says so once per
// load; in a skipped group nothing is lost and nothing is said. A \bin
// keeps its count clamped: the data it announces is never read as RTF.
TEST_F(ReadRtf, WordsWithNumbersOutOfRangeAreIgnoredWithAWarning)
{
  const std::u16string said = u"Control words whose number does not fit 32 bits were ignored: ";
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Text;
    std::u16string Warning;  // empty: none
    bool Bold = false;       // the first run is bold
  } cases[] = {
      {"a size", "{\\rtf1 a{\\fs3000000000 big}c}", u"abigc", said + u"\\fs3000000000"},
      {"the word goes, the next applies", "{\\rtf1\\b3000000000\\b x}", u"x", said + u"\\b3000000000", true},
      {"and does not turn bold off", "{\\rtf1\\b\\b3000000000 x}", u"x", said + u"\\b3000000000", true},
      {"negative", "{\\rtf1\\li-3000000000 x\\fi-2147483649 y}", u"xy", said + u"\\li-3000000000 and 1 more"},
      {"the edges fit", "{\\rtf1\\li-2147483648\\fs2147483647 x}", u"x", u""},
      {"leading zeros count nothing", "{\\rtf1\\li-00000000000000000720\\fs00000000000000000024 x}", u"x", u""},
      {"many digits", "{\\rtf1\\fs" + std::string(100000, '9') + " x}", u"x", said + u"\\fs999999999999\u2026"},
      {"in a skipped group", "{\\rtf1{\\*\\foo\\fs3000000000 gone}x}", u"x", u""},
      {"a starred unknown word is still skipped", "{\\rtf1{\\*\\foo3000000000 gone}x}", u"x",
       said + u"\\foo3000000000"},
      {"a \\u", "{\\rtf1\\uc1\\u3000000000 ?x}", u"?x", said + u"\\u3000000000"},
      {"a character word", "{\\rtf1 a\\ldblquote3000000000 b}", u"a\u201cb", said + u"\\ldblquote3000000000"},
      {"a destination word", "{\\rtf1{\\fonttbl3000000000{\\f0 Arial;}}x}", u"x", said + u"\\fonttbl3000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.Clear();
    EXPECT_EQ(LoadError(c.Rtf), -1);
    EXPECT_EQ(Text(), c.Text + u"\r\n");
    TStringList warnings;
    Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), c.Warning.empty() ? 0 : 1);
    if (!c.Warning.empty()) {
      EXPECT_EQ(warnings[0], c.Warning);
    }
    if (c.Bold) {
      ASSERT_NE(FirstTextRun(), nullptr);
      ASSERT_NE(FirstTextRun()->GetCHPX(), nullptr);
      EXPECT_TRUE(FirstTextRun()->GetCHPX()->GetBold());
    }
  }
  // \bin: past the end, or negative.
  EXPECT_EQ(LoadError("{\\rtf1 \\bin3000000000 ab}"), 3);
  EXPECT_EQ(LoadError("{\\rtf1 \\bin-3000000000 ab}"), 10);
  EXPECT_FALSE(Body()->GetUpdating());
}

// The document ends where its outermost group closes. Whatever other tools
// or editing by hand leave after it (a stray brace, line ends, NUL padding,
// text, groups, a second document, braces of any balance, bytes that would
// be errors inside a document) is never read and is ignored with a
// warning; bytes that can hold nothing (blanks, line ends, NULs) are
// ignored silently.
TEST_F(ReadRtf, BytesAfterTheDocumentAreIgnored)
{
  const std::string full = qeltest::ReadFile(qeltest::DataPath("textfmt/breaks-libreoffice.rtf"));
  Load(full);
  const std::u16string expected = Text();
  EXPECT_NE(expected.find(u"gamma delta"), std::u16string::npos);
  struct Case {
    const char* Name;
    std::string After;
    bool Warned;  // the warning names every byte after the end
  } cases[] = {
      {"a brace", "}", true},
      {"two braces and line ends", "}}\r\n", true},
      {"line ends", "\r\n\r\n", false},
      {"NUL padding", std::string(512, '\0'), false},
      {"a NUL and a brace", std::string("\0}", 2), true},
      {"text", "\r\nsaved by some tool\r\n", true},
      {"a brace and text", "}trailer", true},
      {"a second document", "{\\rtf1 second\\par}", true},
      {"an escaped brace", "\\}", true},
      {"an open group", "{", true},
      // A letter saved by an office suite and edited afterwards: its theme
      // and colour scheme groups, then a brace that closes nothing.
      {"destination groups and a stray brace",
       "{\\*\\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f}"
       "{\\*\\colorschememapping 3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d}}",
       true},
      {"text and a brace", "garbage}", true},
      {"a second document and a stray brace", "{\\rtf1 second\\par}}", true},
      {"a group, text and two braces", "{\\i more} text}}\r\n", true},
      {"bytes that are errors in a document", std::string("\x8f{}}\\'zz}\\bin-5 {\\bin99999 \xff}}}\\"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.Clear();
    EXPECT_EQ(LoadError(full + c.After), -1);
    EXPECT_EQ(Text(), expected);
    TStringList warnings;
    Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), c.Warned ? 1 : 0);
    if (c.Warned) {
      EXPECT_EQ(warnings[0], c.After.size() == 1 ? u"1 byte after the end of the RTF document was ignored"
                                                 : IntToStr(int64_t(c.After.size())) +
                                                       u" bytes after the end of the RTF document were ignored");
    }
    EXPECT_FALSE(Body()->GetUpdating());
  }
  // A brace that closes the outermost group early ends the document there:
  // what follows, text and groups up to a brace of its own, is ignored.
  for (const char* rtf : {"{\\rtf1 {\\b a}} b\\par}", "{\\rtf1 a}{\\i b}}"}) {
    SCOPED_TRACE(rtf);
    Errors.Clear();
    EXPECT_EQ(LoadError(rtf), -1);
    EXPECT_EQ(Text(), u"a\r\n");
    EXPECT_EQ(Errors.GetWarningCount(), 1);
  }
  // Appending to a container reads the same way.
  TQELLogParas* body = Body();
  Load("{\\rtf1 first\\par}");
  LoadInto(body, "{\\rtf1 second}{\\*\\themedata 504b}}");
  EXPECT_EQ(Text(), u"first\r\nsecond\r\n");
}

TEST_F(ReadRtf, GroupDepthIsLimited)
{
  qeltest::TLimitGuard guard;
  std::string deep = "{\\rtf1 " + std::string(1000000, '{');
  EXPECT_EQ(LoadError(deep), 8);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::RtfGroupDepth));
  EXPECT_FALSE(Body()->GetUpdating());
  // Exactly at the limit is fine, also when a group changes the state at
  // every level.
  const int64_t limit = QELLimit(TQELLimit::RtfGroupDepth);
  std::string ok = std::string(size_t(limit), '{') + "x" + std::string(size_t(limit), '}');
  EXPECT_EQ(LoadError(ok), -1);
  EXPECT_EQ(Text(), u"x\r\n");
  std::string changing;
  for (int64_t i = 0; i < limit; ++i) changing += i % 2 ? "{\\b0 " : "{\\b ";
  EXPECT_EQ(LoadError(changing + "x" + std::string(size_t(limit), '}')), -1);
  EXPECT_EQ(Text(), u"x\r\n");
}

// Groups opened one inside the other without a change share the state
// they restore; each still restores its own.
TEST_F(ReadRtf, EveryGroupRestoresItsOwnState)
{
  Load("{\\rtf1{\\b{{{\\i a}b}{c}}d}e}");
  std::u16string marks;
  for (int32_t i = 0; i < Para(0)->Count(); ++i) {
    TQELCharRun* run = Para(0)->GetItems(i);
    const TQELCHPX* x = run->GetCHPX();
    marks += run->GetText() + (x && x->GetBold() ? u"B" : u"") + (x && x->GetItalic() ? u"I" : u"") + u" ";
  }
  EXPECT_EQ(marks, u"aBI bcdB e ");  // equal neighbouring runs are combined
}

// Input that ends inside open groups (writers that drop the last closing
// braces; here LibreOffice's RTF cut short) reads as if the groups were
// closed at the end, destinations included, with a warning.
TEST_F(ReadRtf, GroupsLeftOpenAtTheEndAreClosedWithAWarning)
{
  const std::string full = qeltest::ReadFile(qeltest::DataPath("textfmt/breaks-libreoffice.rtf"));
  Load(full);
  const std::u16string expected = Text();
  EXPECT_NE(expected.find(u"gamma delta"), std::u16string::npos);
  EXPECT_EQ(Errors.GetWarningCount(), 0);

  std::string oneShort = full;
  while (!oneShort.empty() && oneShort.back() != '}') oneShort.pop_back();
  oneShort.pop_back();
  const std::string twoShort = full.substr(0, full.rfind("plain end") + 9);
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Text;
    const char16_t* Warning;
  } cases[] = {
      {"the final brace", oneShort, expected, u"1"},
      {"cut inside the last run", twoShort, expected, u"2"},
      {"inside a field result",
       "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x.test/\"}{\\fldrslt here", u"see here\r\n", u"3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.Clear();
    EXPECT_EQ(LoadError(c.Rtf), -1);
    EXPECT_EQ(Text(), c.Text);
    EXPECT_EQ(Errors.GetWarningCount(), 1);
    ASSERT_EQ(Errors.GetText().Count(), 1);
    EXPECT_EQ(Errors.GetText().GetStrings(0), u"The RTF document ends inside " + std::u16string(c.Warning) +
                                                  u" open groups: read as if closed there");
    EXPECT_FALSE(Body()->GetUpdating());
  }
}

// Tables nested deeper than the limit are read as paragraphs of the
// deepest table kept, the document whole, and said once; \itap numbers
// far beyond it cost nothing more.
TEST_F(ReadRtf, TableDepthIsLimited)
{
  qeltest::TLimitGuard guard(TQELLimit::RtfTableDepth, 3);
  EXPECT_EQ(LoadError("{\\rtf1\\intbl\\itap3 x\\nestcell\\nestrow}"), -1);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::RtfTableDepth, 0));
  for (const char* rtf : {"{\\rtf1\\intbl\\itap4 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx9\\nestrow}z\\par}",
                          "{\\rtf1\\intbl\\itap2000000000 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx9\\nestrow}z\\par}"}) {
    SCOPED_TRACE(rtf);
    Errors.Clear();
    QELLimitSettings().ResetHits();
    EXPECT_EQ(LoadError(rtf), -1);
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::RtfTableDepth, 1));
    // x and y are paragraphs of the one cell of the third level.
    TQELLogParas* paras = Body();
    for (int level = 1; level <= 3; ++level) {
      ASSERT_GT(paras->Count(), 0);
      ASSERT_EQ(paras->GetItems(0)->Type_(), alptTable) << level;
      auto* table = static_cast<TQELTable*>(paras->GetItems(0));
      ASSERT_EQ(table->Count(), 1);
      ASSERT_EQ(table->GetRows(0)->Count(), 1);
      paras = table->GetRows(0)->GetCells(0)->GetParas();
    }
    EXPECT_EQ(paras->GetFileText(), u"x\r\ny\r\nz\r\n");
    TStringList warnings;
    Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), 1);
    EXPECT_EQ(warnings[0], u"Tables nested deeper than 3 levels were read as paragraphs of the table cell around them "
                           u"(limit RtfTableDepth)");
  }
}

// A picture beyond the PictureBytes limit is left out, the text around it
// read, and the document's error collector says so once; within the limit
// the picture is there and nothing is said.
TEST_F(ReadRtf, PicturesBeyondTheLimitAreLeftOutAndSaidSo)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  std::string hex;
  for (unsigned char c : png) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  const std::string rtf = "{\\rtf1 a{\\pict\\pngblip " + hex + "}b{\\pict\\pngblip " + hex + "}c}";
  auto graphics = [&] {
    int n = 0;
    for (int32_t i = 0; i < Para(0)->Count(); ++i) n += Para(0)->GetItems(i)->Type_() == acrtGraphic;
    return n;
  };
  for (const bool over : {true, false}) {
    SCOPED_TRACE(over);
    qeltest::TLimitGuard guard(TQELLimit::PictureBytes, int64_t(png.size()) - (over ? 1 : 0));
    Errors.Clear();
    Load(rtf);
    EXPECT_EQ(graphics(), over ? 0 : 2);
    TStringList said;
    Errors.GetMessages(said);
    ASSERT_EQ(said.Count(), over ? 1 : 0);
    if (over) {
      EXPECT_EQ(said[0], u"Pictures larger than " + IntToStr(int64_t(png.size()) - 1) +
                             u" bytes were left out (limit PictureBytes)");
    }
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::PictureBytes, over ? 2 : 0));
  }
}

TEST_F(ReadRtf, TruncationsNeverCrash)
{
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s1\\b\\cf1 H\\u233 ?;}{\\*\\cs2\\i E;}}{\\*\\bkmkstart b}{\\cs2 x}"
      "{\\*\\atrfstart 1}c{\\*\\atrfend 1}{\\*\\atnauthor A}{\\*\\annotation{\\*\\atnref 1}t\\par u}"
      "\\pard\\li720\\fi-360\\tx720\\b bold\\b0 \\cf1 red\\par"
      "\\trowd\\cellx2000\\cellx4000\\intbl A{\\*\\bkmkend b}\\cell B\\cell\\row\\pard"
      "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}"
      "{\\pict\\pngblip\\picwgoal100\\pichgoal100 89504e47}\\uc1\\u1078 ?\\'e9}";
  for (size_t n = 0; n <= rtf.size(); ++n) {
    SCOPED_TRACE(n);
    try {
      Load(rtf.substr(0, n));
    } catch (const QELException&) {
    }
    EXPECT_FALSE(Body()->GetUpdating());
  }
}

// ---- Importer ---------------------------------------------------------------------------

TEST_F(ReadRtf, ParagraphWords)
{
  Load("{\\rtf1\\li720\\fi-360\\sl-240\\qc a\\par\\fi0\\sl360 b\\par\\pard c\\par\\par}");
  ASSERT_EQ(Body()->Count(), 4);
  TQELPAPX* a = Para(0)->GetPAPX();
  EXPECT_DOUBLE_EQ(a->GetIndentLeft(), 36.0);
  EXPECT_DOUBLE_EQ(a->GetIndentHanging(), 18.0);
  EXPECT_DOUBLE_EQ(a->GetLineSpacing(), 1.0);
  EXPECT_EQ(a->GetLineSpacingType(), aplstExactly);
  EXPECT_EQ(a->GetAlignment(), zoptaCenter);
  TQELPAPX* b = Para(1)->GetPAPX();
  EXPECT_DOUBLE_EQ(b->GetIndentHanging(), 0.0);
  EXPECT_DOUBLE_EQ(b->GetLineSpacing(), 1.5);
  EXPECT_EQ(b->GetAlignment(), zoptaCenter) << "without \\pard the next paragraph continues";
  TQELPAPX* c = Para(2)->GetPAPX();
  EXPECT_EQ(c->GetAlignment(), zoptaLeft);
  EXPECT_EQ(Para(3)->GetText(), u"") << "\\par\\par keeps an empty paragraph";
  EXPECT_TRUE(Para(3)->FPilcrow);
}

TEST_F(ReadRtf, CharacterWords)
{
  Load("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
       "{\\colortbl;\\red255\\green0\\blue0;}"
       "{\\f1\\fs21\\b2\\i\\ulw\\cf1 a}{\\fs20\\f5\\cf7\\strike\\super b}}");
  TQELLogPara* p = Para(0);
  ASSERT_EQ(p->Count(), 2);
  const TQELCHPX* a = p->GetItems(0)->GetCHPX();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetFontName(), u"Times New Roman");
  EXPECT_DOUBLE_EQ(a->GetSize(), 10.5);
  EXPECT_FALSE(a->GetBold()) << "\\b2 is off";
  EXPECT_TRUE(a->GetItalic());
  EXPECT_EQ(a->GetUnderline(), zocuWords);
  EXPECT_EQ(a->GetColor(), 0xFF0000u);
  const TQELCHPX* b = p->GetItems(1)->GetCHPX();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->Assigned(zociSize)) << "\\fs20 is the default size";
  EXPECT_EQ(b->GetFontName(), u"Arial");
  EXPECT_EQ(b->GetColor(), 0u) << "an unknown colour gives the default";
  EXPECT_TRUE(b->GetStrikeThrough());
  EXPECT_EQ(b->GetSubSuperscript(), zocssSuperscript);
}

// Font tables with an own group per font and without (as TextEdit writes
// them: entries ended by ";"); names and text decode in the code page of
// the font's character set, the Mac sets included.
TEST_F(ReadRtf, FontTablesGiveNamesAndCodePages)
{
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Font;
    std::u16string Text;
  } cases[] = {
      {"entries without groups",
       "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 "
       "Menlo-Regular;}\\f1 x}",
       u"Menlo-Regular", u"x"},
      {"the first entry without a group",
       "{\\rtf1{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil Menlo;}\\f0 x}", u"Helvetica", u"x"},
      {"a panose group inside an entry without one",
       "{\\rtf1{\\fonttbl\\f0\\froman{\\*\\panose 02020603050405020304}Times New Roman;\\f1\\fswiss Arial;}\\f0 x}",
       u"Times New Roman", u"x"},
      {"an alternative name is no part of the name",
       "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic{\\*\\falt Osaka};}}\\f0 x}", u"MS Gothic", u"x"},
      {"a name in the font's code page",
       "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\f0 x}",
       u"\uFF2D\uFF33 \u660E\u671D", u"x"},
      {"Mac Japanese",
       "{\\rtf1\\ansi\\ansicpg10001{\\fonttbl\\f0\\fnil\\fcharset78 HiraKakuProN-W3;}\\f0 "
       "\\'83\\'56\\'83\\'93\\'83\\'5a\\'83\\'54\\'81\\'5b\\'83\\'6f\\'81\\'5b}",
       u"HiraKakuProN-W3", u"\u30B7\u30F3\u30BB\u30B5\u30FC\u30D0\u30FC"},
      {"Mac Japanese named by \\ansicpg alone",
       "{\\rtf1\\ansi\\ansicpg10001{\\fonttbl\\f0\\fnil Osaka;}\\f0 \\'83\\'56}", u"Osaka", u"\u30B7"},
      {"Mac Roman", "{\\rtf1{\\fonttbl{\\f0\\fcharset77 Geneva;}}\\f0 \\'8e}", u"Geneva", u"\u00E9"},
      {"Mac Hebrew", "{\\rtf1{\\fonttbl{\\f0\\fcharset83 Raanana;}}\\f0 \\'e0}", u"Raanana", u"\u05D0"},
      {"Mac Cyrillic", "{\\rtf1{\\fonttbl{\\f0\\fcharset89 Charcoal CY;}}\\f0 \\'80}", u"Charcoal CY", u"\u0410"},
      {"each entry keeps its own set",
       "{\\rtf1{\\fonttbl\\f0\\fnil\\fcharset0 A;\\f1\\fnil\\fcharset134 SimSun;}\\f1 \\'d6\\'d0\\f0 \\'d6}",
       u"SimSun", u"\u4E2D\u00D6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Rtf);
    EXPECT_EQ(Text(), c.Text + u"\r\n");
    TQELCharRun* run = FirstTextRun();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->GetCHPX(), nullptr);
    EXPECT_EQ(run->GetCHPX()->GetFontName(), c.Font);
  }
}

// RTF as Mac and Word write it: the character set a file declares with
// \mac, \pc or \pca decodes its text and font names as \ansicpg's page
// would (\ansicpg, when it is there too, decides); the words that name a
// character are the typographic characters.
TEST_F(ReadRtf, CharacterSetsAndCharacterWordsAsMacAndWordWriteThem)
{
  struct Case {
    const char* Name;
    std::string Rtf;
    std::u16string Text;
    std::u16string Font;  // the first run's font, when checked
  } cases[] = {
      {"Mac Roman quotes", "{\\rtf1\\mac\\deff0{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 it\\'d5s \\'d2a\\'d3}",
       u"it\u2019s \u201ca\u201d", u"Helvetica"},
      {"a Mac Roman font name", "{\\rtf1\\mac{\\fonttbl{\\f0 Caf\\'8e;}}\\f0 \\'a5}", u"\u2022", u"Caf\u00e9"},
      {"\\ansicpg decides over \\mac", "{\\rtf1\\mac\\ansicpg1252 \\'d5}", u"\u00d5", u""},
      {"IBM PC", "{\\rtf1\\pc \\'82\\'9b}", u"\u00e9\u00a2", u""},
      {"IBM PC multilingual", "{\\rtf1\\pca \\'82\\'9b}", u"\u00e9\u00f8", u""},
      {"the ANSI set", "{\\rtf1\\ansi \\'d5\\'93}", u"\u00d5\u201c", u""},
      {"typographic quotes", "{\\rtf1\\ansi \\ldblquote a\\rdblquote  \\lquote b\\rquote}",
       u"\u201ca\u201d \u2018b\u2019", u""},
      {"dashes, bullet and spaces", "{\\rtf1 a\\endash b\\emdash c\\bullet d\\enspace e\\emspace f\\qmspace g}",
       u"a\u2013b\u2014c\u2022d\u2002e\u2003f\u2005g", u""},
      {"joiners and marks", "{\\rtf1 a\\zwj b\\zwnj c\\zwbo d\\zwnbo e\\ltrmark f\\rtlmark g}",
       u"a\u200db\u200cc\u200bd\u2060e\u200ef\u200fg", u""},
      {"in a field's instruction",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\ldblquote x\\rdblquote}{\\fldrslt y}}}", u"y", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Rtf);
    EXPECT_EQ(Text(), c.Text + u"\r\n");
    if (c.Font.empty()) continue;
    TQELCharRun* run = FirstTextRun();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->GetCHPX(), nullptr);
    EXPECT_EQ(run->GetCHPX()->GetFontName(), c.Font);
  }
}

// A file that gives no page size is laid out on RTF's own page, Letter
// (12240 x 15840 twips) with margins of an inch, whatever page the
// document had; one that gives them keeps them, also turned; a load that
// may not change the layout (a paste) leaves the page alone.
TEST_F(ReadRtf, PageSizeIsLetterUnlessTheFileGivesOne)
{
  struct Case {
    const char* Name;
    std::string Rtf;
    double Width, Height;  // points
    double Left, Top;      // margins
  } cases[] = {
      {"no page size", "{\\rtf1 x}", 612, 792, 72, 72},
      {"margins alone", "{\\rtf1\\margl720 x}", 612, 792, 36, 72},
      {"turned", "{\\rtf1\\landscape x}", 792, 612, 72, 72},
      {"A4", "{\\rtf1\\paperw11906\\paperh16838\\margt1800 x}", 595.3, 841.9, 72, 90},
      {"a section's size", "{\\rtf1\\pgwsxn16838\\pghsxn11906\\marglsxn1000 x}", 841.9, 595.3, 50, 72},
      {"one side given", "{\\rtf1\\paperh20160 x}", 612, 1008, 72, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc.GetSEP()->SetPageWidth(500);  // what an earlier document left
    Doc.GetSEP()->SetPageHeight(700);
    Doc.GetSEP()->FMargLeft = Doc.GetSEP()->FMargTop = 10;
    Load(c.Rtf);
    EXPECT_NEAR(Doc.GetSEP()->GetPageWidth(), c.Width, 0.05);
    EXPECT_NEAR(Doc.GetSEP()->GetPageHeight(), c.Height, 0.05);
    EXPECT_DOUBLE_EQ(Doc.GetSEP()->FMargLeft, c.Left);
    EXPECT_DOUBLE_EQ(Doc.GetSEP()->FMargTop, c.Top);
  }
  TQELReadRTF reader(&Doc);
  reader.SetModifyLayout(false);
  const std::string rtf = "{\\rtf1 x}";
  TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
  reader.LoadFromStream(in, false);
  EXPECT_NEAR(Doc.GetSEP()->GetPageWidth(), 612, 0.05);
  Doc.GetSEP()->SetPageWidth(500);
  TReadOnlyMemoryStream again(rtf.data(), int64_t(rtf.size()));
  reader.LoadFromStream(again, false);
  EXPECT_EQ(Doc.GetSEP()->GetPageWidth(), 500);
}

TEST_F(ReadRtf, TabStopsTabsAndBreaks)
{
  Load("{\\rtf1\\tqr\\tldot\\tx5000\\tx6000 a\\tab b\\line c\\page d}");
  TQELTabStops* tabs = Para(0)->GetTabStops();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_DOUBLE_EQ(tabs->GetItems(0)->FPosition, 250.0);
  EXPECT_EQ(tabs->GetItems(0)->FAlignment, atsaRight);
  EXPECT_EQ(tabs->GetItems(0)->FLeader, atslDot);
  EXPECT_EQ(tabs->GetItems(1)->FAlignment, atsaLeft);
  EXPECT_EQ(tabs->GetItems(1)->FLeader, atslNone);
  std::vector<TQELCharRunType> kinds;
  for (int32_t i = 0; i < Para(0)->Count(); ++i) kinds.push_back(Para(0)->GetItems(i)->Type_());
  EXPECT_EQ(kinds, (std::vector<TQELCharRunType>{acrtText, acrtTab, acrtText, acrtBreak, acrtText, acrtBreak,
                                                  acrtText}));
}

TEST_F(ReadRtf, FramesAndMargins)
{
  Load("{\\rtf1\\margl720\\phmrg\\posx720 a\\par\\pard\\posx720\\phmrg b}");
  ASSERT_NE(Para(0)->GetFrame(), nullptr);
  EXPECT_EQ(Para(0)->GetFrame()->FHAnchor, 2);
  EXPECT_EQ(Para(0)->GetFrame()->FX, 720);
  ASSERT_NE(Para(1)->GetFrame(), nullptr);
  EXPECT_EQ(Para(1)->GetFrame()->FHAnchor, 1);
  EXPECT_DOUBLE_EQ(Doc.GetSEP()->FMargLeft, 36.0);

  TQELReadRTF reader(&Doc);
  reader.SetModifyLayout(false);
  const std::string rtf = "{\\rtf1\\margl1440 x}";
  TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
  reader.LoadFromStream(in, false);
  EXPECT_NE(Doc.GetSEP()->FMargLeft, 72.0);
}

TEST_F(ReadRtf, LoadingIntoAContainerAppends)
{
  Doc.SetFileText(u"kept");
  for (int i = 0; i < 2; ++i) {
    const std::string rtf = "{\\rtf1 more\\par}";
    TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
    TQELReadRTF(&Doc).LoadFromStream(in, Body(), true);
  }
  EXPECT_EQ(Text(), u"kept\r\nmore\r\nmore\r\n");
}

TEST_F(ReadRtf, BordersAndGroupEnds)
{
  // The border chosen in a group is forgotten with it: the \brdrw after the
  // group reaches no border (and no freed one).
  Load("{\\rtf1{\\brdrb\\brdrs\\brdrw30 a}\\brdrw40 b\\par}");
  const TQELDocPropBorder* bottom = Para(0)->GetPAPX()->GetBorderBottom();
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->FStyle, stbSingle);
  EXPECT_DOUBLE_EQ(bottom->FWidth, 1.5);
  Load("{\\rtf1\\chbrdr\\brdrs\\brdrw20 a\\plain b}");
  const TQELCHPX* a = Para(0)->GetItems(0)->GetCHPX();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetBorder(), nullptr);
  EXPECT_DOUBLE_EQ(a->GetBorder()->FWidth, 1.0);

  // A border chosen before a group lives on in the state the group end
  // restores (a copy): the words after the group change that copy.
  Load("{\\rtf1\\brdrr\\brdrs{\\b}\\brdrw40 y\\par}");
  const TQELDocPropBorder* right = Para(0)->GetPAPX()->GetBorderRight();
  ASSERT_NE(right, nullptr);
  EXPECT_DOUBLE_EQ(right->FWidth, 2.0);
  // \pard, \plain and a nested table's row replace the border's owner:
  // the words after them reach nothing (and nothing freed).
  for (const char* rtf : {"{\\rtf1\\brdrt\\brdrs\\pard\\brdrw20 a\\par}", "{\\rtf1\\chbrdr\\plain\\brdrw20 a}",
                          "{\\rtf1\\trowd\\clbrdrl\\brdrs\\cellx1000\\intbl\\itap2 in\\brdrw20\\nestcell}"}) {
    SCOPED_TRACE(rtf);
    EXPECT_NO_THROW(Load(rtf));
  }
}

// ---- Tables -----------------------------------------------------------------------------

TEST_F(ReadRtf, TablesFromRowDefinitions)
{
  Load("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}"
       "\\trowd\\trrh400\\clcbpat1\\cellx2000\\clshdrawnil\\cellx5000\\clcbpat9\\cellx6000"
       "\\intbl A\\cell B\\cell C\\cell\\row"
       "\\intbl D\\cell E\\cell F\\cell\\row\\pard after\\par}");
  ASSERT_EQ(Body()->Count(), 2);
  ASSERT_EQ(Body()->GetItems(0)->Type_(), alptTable);
  TQELTable* t = Body()->GetTables(0);
  ASSERT_EQ(t->Count(), 2);
  for (int32_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    TQELTableRow* row = t->GetRows(r);
    ASSERT_EQ(row->Count(), 3);
    EXPECT_DOUBLE_EQ(row->GetCells(0)->GetProps()->FWidth, 100.0);
    EXPECT_DOUBLE_EQ(row->GetCells(1)->GetProps()->FWidth, 150.0);
    EXPECT_EQ(row->GetCells(0)->GetProps()->FFillColor, 0x0000FFu);
    EXPECT_EQ(row->GetCells(1)->GetProps()->FFillColor, 0xFF000000u);
    EXPECT_EQ(row->GetCells(2)->GetProps()->FFillColor, 0xFF000000u);
    EXPECT_DOUBLE_EQ(row->FAHeight, 20.0);
  }
  EXPECT_EQ(t->GetRows(1)->GetCells(1)->GetParas()->GetPlainText(), u"E");
  EXPECT_EQ(Para(1)->GetText(), u"after");
}

TEST_F(ReadRtf, NestedTables)
{
  Load("{\\rtf1\\trowd\\cellx3000\\cellx6000\\intbl A\\cell"
       "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
       "\\pard\\intbl\\itap1 B\\cell\\row\\pard z}");
  ASSERT_EQ(Body()->GetItems(0)->Type_(), alptTable);
  TQELTable* outer = Body()->GetTables(0);
  ASSERT_EQ(outer->Count(), 1);
  ASSERT_EQ(outer->GetRows(0)->Count(), 2);
  TQELLogParas* cell2 = outer->GetRows(0)->GetCells(1)->GetParas();
  ASSERT_GE(cell2->Count(), 2);
  ASSERT_EQ(cell2->GetItems(0)->Type_(), alptTable);
  TQELTable* inner = cell2->GetTables(0);
  ASSERT_EQ(inner->Count(), 1);
  EXPECT_EQ(inner->GetRows(0)->Count(), 2);
  EXPECT_DOUBLE_EQ(inner->GetRows(0)->GetCells(1)->GetProps()->FWidth, 50.0);
  EXPECT_EQ(Para(1)->GetText(), u"z");
}

// ---- Destinations -------------------------------------------------------------------------

TEST_F(ReadRtf, FieldsBecomeHyperlinksAndSimpleFields)
{
  struct Case {
    const char* Name;
    std::string Instr;
    TQELHyperlinkType Type;
    std::u16string Address;
  } cases[] = {
      {"quoted", "HYPERLINK \"http://a.example/x y\"", ahtURL, u"http://a.example/x y"},
      {"switches skipped", "HYPERLINK \\\\o \"tip\" \\\\t \"_blank\" \"http://b.example/\"", ahtURL,
       u"http://b.example/"},
      {"bookmark", "HYPERLINK \\\\l \"mark\"", ahtBookmark, u"mark"},
      {"escaped quote", "HYPERLINK \"http://c.example/?q=\\\\\"x\\\\\"\"", ahtURL, u"http://c.example/?q=\"x\""},
      {"bare", "hyperlink http://d.example/", ahtURL, u"http://d.example/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("{\\rtf1 a{\\field{\\*\\fldinst " + c.Instr + "}{\\fldrslt {\\b li}nk}} b}");
    TQELLogPara* p = Para(0);
    std::vector<TQELCharRunHyperlink*> links;
    for (int32_t i = 0; i < p->Count(); ++i)
      if (p->GetItems(i)->Type_() == acrtHyperlink) links.push_back(static_cast<TQELCharRunHyperlink*>(p->GetItems(i)));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->GetHyperlink(), links[1]->GetHyperlink());
    EXPECT_EQ(links[0]->GetHyperlink()->FType, c.Type);
    EXPECT_EQ(links[0]->GetHyperlink()->FAddress, c.Address);
    EXPECT_EQ(p->GetText(), u"alink b");
  }
}

TEST_F(ReadRtf, FormTextFieldsKeepTheirResultText)
{
  // With the form field's data (its default text) inside the instruction,
  // and without it; the words around stay in place.
  Load("{\\rtf1 To {\\field{\\*\\fldinst{ FORMTEXT }{\\*\\formfield {\\fftype0{\\*\\ffdeftext make it}}}}"
       "{\\fldrslt make it}} produced.\\par A {\\field{\\*\\fldinst{ FORMTEXT }}{\\fldrslt {\\b plain}}} B.}");
  EXPECT_EQ(Para(0)->GetText(), u"To make it produced.");
  EXPECT_EQ(Para(1)->GetText(), u"A plain B.");
}

TEST_F(ReadRtf, FieldsTheModelDoesNotKnowShowTheirResult)
{
  // Fields of real files (a table of contents, its page references,
  // captions, equations, and names nobody knows): the result is the text.
  const char* instrs[] = {"PAGEREF _Toc1 \\\\h", "TOC \\\\o \"1-3\" \\\\h \\\\z \\\\u", "SEQ Figure \\\\* ARABIC",
                          "EQ \\\\f(1,2)", "NOSUCHFIELD", " {PAGEREF} {_Toc2}", "SEQ"};
  for (const char* instr : instrs) {
    SCOPED_TRACE(instr);
    Load(std::string("{\\rtf1 a {\\field{\\*\\fldinst ") + instr + "}{\\fldrslt 7{\\b x}}} b\\par c}");
    TQELLogPara* p = Para(0);
    EXPECT_EQ(p->GetText(), u"a 7x b");
    for (int32_t i = 0; i < p->Count(); ++i) EXPECT_NE(p->GetItems(i)->Type_(), acrtSimpleField);
    EXPECT_EQ(Text(), u"a 7x b\r\nc\r\n");
  }
}

TEST_F(ReadRtf, EquationFieldsWithoutAResultShowWhatTheyDraw)
{
  // LibreOffice writes a phonetic guide as an EQ field with an empty
  // result: the base text is the text, the guide above it is left out.
  // Other equations show what they draw; a result that holds text stays
  // the text, and a field that draws nothing still shows nothing.
  struct Case {
    const char* Name;
    std::string Field;
    std::u16string Text;
  } cases[] = {
      {"guide as LibreOffice writes it",
       "{\\field{\\*\\fldinst { EQ \\\\* jc0 \\\\* \"Font:\\u65325\\'4d\\u65331\\'53\" \\\\* hps22 "
       "\\\\o(\\\\s\\\\up 10(\\u12363\\'3f\\u12435\\'3f),\\u28450\\'3f\\u23383\\'3f)}}{\\fldrslt {}}}",
       u"a \u6F22\u5B57 b"},
      {"guide aligned", "{\\field{\\*\\fldinst EQ \\\\* jc2 \\\\o\\\\ad(\\\\s\\\\up 11(ruby text),base text)}{\\fldrslt }}",
       u"a base text b"},
      {"no result group", "{\\field{\\*\\fldinst EQ \\\\o\\\\ad(\\\\s\\\\up 11(r),base)}}", u"a base b"},
      {"fraction", "{\\field{\\*\\fldinst EQ \\\\f(1,2)}{\\fldrslt }}", u"a 1/2 b"},
      {"enclosed character", "{\\field{\\*\\fldinst EQ \\\\o\\\\ac(\\u9675\\'3f,1)}{\\fldrslt }}",
       u"a \u25CB1 b"},
      {"brackets", "{\\field{\\*\\fldinst EQ \\\\b\\\\bc\\\\[(x)}{\\fldrslt }}", u"a [x] b"},
      {"result kept", "{\\field{\\*\\fldinst EQ \\\\o(\\\\s\\\\up 10(r),base)}{\\fldrslt shown}}",
       u"a shown b"},
      {"other field without result", "{\\field{\\*\\fldinst SEQ Figure}{\\fldrslt }}", u"a  b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("{\\rtf1\\ansi a " + c.Field + " b\\par c}");
    EXPECT_EQ(Para(0)->GetText(), c.Text);
    EXPECT_EQ(Para(1)->GetText(), u"c");
  }
}

TEST_F(ReadRtf, EquationFieldsNestedTooDeeplyAreShownWithAWarning)
{
  // Elements beyond DocEqDepth lose their inner text, which a warning says.
  qeltest::TLimitGuard guard;
  std::string eq;
  for (int i = 0; i < 40; ++i) eq += "\\\\b(";
  Load("{\\rtf1 {\\field{\\*\\fldinst EQ " + eq + "x" + std::string(40, ')') + "}{\\fldrslt }}\\par}");
  EXPECT_EQ(Para(0)->GetText(), std::u16string(33, u'(') + std::u16string(33, u')'));
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocEqDepth));
  TStringList warnings;
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(warnings[0],
            u"Equation fields nested deeper than 32 levels were shown without their inner text (limit DocEqDepth)");
}

// The list level of paragraph AIndex of the body; nil when it has none.
TQELNumbering* RrtfLevel(TQELLogDocEditor& ADoc, int32_t AIndex)
{
  TQELLogPara* p = ADoc.GetLogParas()->GetParas(AIndex);
  TQELNumberingBase* n = p && p->GetPAPX() ? p->GetPAPX()->GetNumbering() : nullptr;
  return dynamic_cast<TQELNumbering*>(n);
}

TEST_F(ReadRtf, ListLevelsComeFromTheListTable)
{
  // A definition of four levels: no number (both spellings of the format
  // word), a bullet in its font, "1." from 3, "a)" under it; \ilvl before
  // or after \ls.
  const std::string tables =
      "{\\fonttbl{\\f0 Arial;}{\\f3\\fcharset2 Symbol;}}"
      "{\\*\\listtable{\\list\\listtemplateid7"
      "{\\listlevel\\levelnfc255\\levelnfcn255\\levelstartat1{\\leveltext \\'00;}{\\levelnumbers;}\\fi0\\li0}"
      "{\\listlevel\\levelnfc23\\leveljc0{\\leveltext \\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}"
      "{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext \\'02\\'02.;}{\\levelnumbers\\'01;}\\fi-360\\li1080}"
      "{\\listlevel\\levelnfcn4\\leveljc2{\\leveltext \\'02\\'03);}{\\levelnumbers\\'01;}}"
      "{\\listname ;}\\listid99}}"
      "{\\*\\listoverridetable{\\listoverride\\listid99\\listoverridecount0\\ls2}}";
  Load("{\\rtf1" + tables +
       "\\pard{\\listtext\\pard\\plain \\tab}\\ls2\\ilvl0 Heading\\par"
       "\\pard{\\listtext\\pard\\plain\\f3 \\'b7\\tab}\\ilvl1\\ls2 Dot\\par"
       "\\pard\\ls2\\ilvl2 Three\\par"
       "\\pard\\ls2\\ilvl3 Letter\\par"
       "\\pard Plain\\par"
       "\\pard\\ls2\\ilvl9 Deepest\\par}");
  struct Want {
    TQELNumberingStyleType Style;
    std::u16string Text;
  } want[] = {{anstNone, u""}, {anstBullet, u"\uF0B7"}, {anstDecimal, u"%3."}, {anstLowerLetter, u"%4)"}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TQELNumbering* level = RrtfLevel(Doc, i);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->FLevel, i);
    EXPECT_EQ(level->FStyle, want[i].Style);
    EXPECT_EQ(level->FText, want[i].Text);
  }
  EXPECT_EQ(RrtfLevel(Doc, 1)->FCHPX->GetFontName(), u"Symbol");
  EXPECT_EQ(RrtfLevel(Doc, 1)->FPAPX->GetIndentLeft(), 36.0);
  EXPECT_EQ(RrtfLevel(Doc, 2)->StartValue(), 3);
  EXPECT_EQ(RrtfLevel(Doc, 3)->FAlign, zoptaRight);
  EXPECT_EQ(RrtfLevel(Doc, 0)->FNumList, RrtfLevel(Doc, 3)->FNumList);
  EXPECT_EQ(RrtfLevel(Doc, 4), nullptr);
  ASSERT_NE(RrtfLevel(Doc, 5), nullptr);
  EXPECT_EQ(RrtfLevel(Doc, 5)->FLevel, 3) << "a level beyond the definition's: its last";
  EXPECT_EQ(Text(), u"Heading\r\nDot\r\nThree\r\nLetter\r\nPlain\r\nDeepest\r\n");

  // Without a list table (an older writer's file) \ls stays a bullet.
  Load("{\\rtf1\\pard\\ls1 Old\\par}");
  ASSERT_NE(RrtfLevel(Doc, 0), nullptr);
  EXPECT_EQ(RrtfLevel(Doc, 0)->FStyle, anstBullet);
}

// Two lists alike in every level stay two lists, whichever of them the
// file's paragraphs use first, also under the ids this library's writer
// gives them.
TEST_F(ReadRtf, ListsAlikeStayApartWhicheverIsUsedFirst)
{
  struct Case {
    int32_t FirstId;
    std::vector<int32_t> Uses;  // the \ls of each paragraph
  } cases[] = {
      {1000, {1, 2, 1}}, {1000, {2, 1, 2}}, {1000, {2, 2, 1}}, {99, {2, 1, 1}},
  };
  const std::string level = "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}}";
  for (const Case& c : cases) {
    const std::string a = std::to_string(c.FirstId), b = std::to_string(c.FirstId + 1);
    std::string rtf = "{\\rtf1{\\*\\listtable{\\list" + level + "\\listid" + a + "}{\\list" + level + "\\listid" + b +
                      "}}{\\*\\listoverridetable{\\listoverride\\listid" + a +
                      "\\listoverridecount0\\ls1}{\\listoverride\\listid" + b + "\\listoverridecount0\\ls2}}";
    std::string trace = a + ":";
    for (int32_t ls : c.Uses) {
      rtf += "\\pard\\ls" + std::to_string(ls) + "\\ilvl0 item\\par";
      trace += " " + std::to_string(ls);
    }
    SCOPED_TRACE(trace);
    Load(rtf + "}");
    EXPECT_EQ(Doc.GetNumberings()->Count(), 2);
    for (size_t i = 0; i < c.Uses.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        ASSERT_NE(RrtfLevel(Doc, int32_t(i)), nullptr);
        EXPECT_EQ(RrtfLevel(Doc, int32_t(i))->FNumList == RrtfLevel(Doc, int32_t(j))->FNumList,
                  c.Uses[i] == c.Uses[j])
            << "paragraphs " << j << " and " << i;
      }
  }
}

// LibreOffice's RTF of a document (made with python-docx) whose headings
// stand in a list level without a number: the headings get no label, the
// list paragraphs a bullet and numbers, the table of contents its page
// numbers, not its instructions.
TEST_F(ReadRtf, LibreOfficeListsAndTableOfContents)
{
  TQELReadRTF(&Doc).LoadFromFile(qeltest::DataPath16("rtflists/headings-libreoffice.rtf"));
  std::map<std::u16string, TQELNumbering*> levels;
  for (int32_t i = 0; i < Body()->Count(); ++i)
    if (Body()->GetItems(i)->Type_() == alptPara) levels[Body()->GetParas(i)->GetText()] = RrtfLevel(Doc, i);
  for (const char16_t* head : {u"Introduction", u"Background", u"Method", u"Results"}) {
    SCOPED_TRACE(U8(head));
    ASSERT_TRUE(levels.count(head));
    ASSERT_NE(levels[head], nullptr);
    EXPECT_EQ(levels[head]->FStyle, anstNone);
  }
  ASSERT_NE(levels[u"Bullet alpha"], nullptr);
  EXPECT_EQ(levels[u"Bullet alpha"]->FStyle, anstBullet);
  ASSERT_NE(levels[u"Number two"], nullptr);
  EXPECT_EQ(levels[u"Number two"]->FStyle, anstDecimal);
  EXPECT_EQ(levels[u"Number two"]->FText, u"%1.");
  EXPECT_TRUE(levels.count(u"Introduction\t1")) << "the table of contents line shows its page number";
  EXPECT_TRUE(levels.count(u"Results\t4"));
  EXPECT_EQ(U8(Text()).find("PAGEREF"), std::string::npos);
}

// LibreOffice ends the cell holding a nested table with one \\cell too
// many: the row keeps the cells its definition has (the extra one was
// drawn as a narrow column). A cell with content past them stays.
TEST_F(ReadRtf, EmptyCellsPastTheRowDefinitionAreDropped)
{
  TQELReadRTF(&Doc).LoadFromFile(qeltest::DataPath16("rtflists/headings-libreoffice.rtf"));
  TQELTable* outer = nullptr;
  for (int32_t i = 0; i < Body()->Count() && !outer; ++i)
    if (Body()->GetItems(i)->Type_() == alptTable) outer = static_cast<TQELTable*>(Body()->GetItems(i));
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->Count(), 2);
  EXPECT_EQ(outer->GetRows(0)->Count(), 3);
  EXPECT_EQ(outer->GetRows(1)->Count(), 3);
  TQELLogParas* first = outer->GetRows(0)->GetCells(0)->GetParas();
  ASSERT_GE(first->Count(), 2);
  ASSERT_EQ(first->GetItems(1)->Type_(), alptTable);
  EXPECT_EQ(first->GetTables(1)->GetRows(0)->Count(), 2);

  Load("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\cell\\row"
       "\\trowd\\cellx1000\\intbl C\\cell D\\cell\\row\\pard z}");
  TQELTable* t = Body()->GetTables(0);
  ASSERT_EQ(t->Count(), 2);
  EXPECT_EQ(t->GetRows(0)->Count(), 2);
  EXPECT_EQ(t->GetRows(1)->Count(), 2) << "a cell with text stays";
}

TEST_F(ReadRtf, SimpleFieldsAreOwnedOnce)
{
  Load("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 1{\\b 2}}}"
       "{\\field{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}{\\fldrslt x}}{\\fldrslt orphan}}");
  TQELLogPara* p = Para(0);
  std::vector<TQELCharRunSimpleField*> fields;
  for (int32_t i = 0; i < p->Count(); ++i)
    if (p->GetItems(i)->Type_() == acrtSimpleField) fields.push_back(static_cast<TQELCharRunSimpleField*>(p->GetItems(i)));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0]->GetSimpField(), fields[1]->GetSimpField());
  EXPECT_TRUE(fields[0]->GetOwnsField());
  EXPECT_FALSE(fields[1]->GetOwnsField());
  EXPECT_EQ(Trim(fields[0]->GetSimpField()->GetInstrText()), u"PAGE");
  EXPECT_EQ(fields[2]->GetSimpField()->GetInstrText().substr(0, 5), u"DATE ");
  EXPECT_EQ(p->GetText().find(u"orphan"), std::u16string::npos) << "a result without instruction is skipped";
}

TEST_F(ReadRtf, SkippedAndReadDestinations)
{
  Load("{\\rtf1{\\info{\\title t}}{\\header h}{\\*\\generator Gen 1;}{\\*\\shppict{\\pict\\pngblip 00}}"
       "{\\nonshppict{\\pict\\wmetafile8 00}}{\\*\\nesttableprops x}{\\nonesttables y}body}");
  EXPECT_EQ(Text(), u"xbody\r\n");
}

TEST_F(ReadRtf, StylesheetEntriesRegisterDocumentStyles)
{
  // Read into the body after existing content: the editor's styles stay.
  Doc.SetFileText(u"");
  TQELCharStyle* strong = Doc.GetStyles()->AddChar(u"Strong");
  strong->FCHPX->SetBold(true);
  LoadInto(Body(), "{\\rtf1{\\stylesheet{\\s1\\b heading 1;}{\\*\\cs10\\i Emphasis;}{\\*\\cs11\\i Strong;}"
       "{\\*\\cs12 \\u233\\'e9t\\u233 ?;}{\\*\\ts13 Grid;}{\\ds14 Section;}{\\*\\cs15 ;}}"
       "{\\cs10 e}{\\cs11 s}{\\cs12 u}{\\cs13 t}{\\s1 p}}");
  TQELStyles* styles = Doc.GetStyles();
  auto* heading = dynamic_cast<TQELParaStyle*>(styles->FindByName(u"Heading 1", astPara));
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->FCHPX->GetBold()) << "a new style takes the entry's properties";
  auto* emphasis = dynamic_cast<TQELCharStyle*>(styles->FindByName(u"Emphasis", astCharRun));
  ASSERT_NE(emphasis, nullptr);
  EXPECT_TRUE(emphasis->FCHPX->GetItalic());
  EXPECT_TRUE(strong->FCHPX->GetBold());
  EXPECT_FALSE(strong->FCHPX->GetItalic()) << "an existing style keeps its own properties";
  EXPECT_NE(styles->FindByName(u"\u00e9t\u00e9", astCharRun), nullptr) << "\\u in a name, its fallback dropped";
  EXPECT_EQ(styles->FindByName(u"Grid", astTable), nullptr);
  EXPECT_EQ(styles->FindByName(u"Section", astPara), nullptr);

  ASSERT_EQ(Body()->Count(), 2);
  TQELLogPara* p = Para(1);
  EXPECT_EQ(p->GetText(), u"esutp");
  auto styleOf = [&](int32_t AIndex) -> TQELCharStyle* {
    TQELCHPX* chpx = p->GetItems(AIndex)->GetCHPX();
    return chpx ? chpx->GetStyle() : nullptr;
  };
  ASSERT_EQ(p->Count(), 4) << "t and p share a run: neither has a character style";
  EXPECT_EQ(styleOf(0), emphasis);
  EXPECT_EQ(styleOf(1), strong);
  EXPECT_EQ(styleOf(2), styles->FindByName(u"\u00e9t\u00e9", astCharRun));
  EXPECT_EQ(styleOf(3), nullptr) << "a table entry is no character style";
}

TEST_F(ReadRtf, BookmarksSpanTextAndParagraphs)
{
  Load("{\\rtf1 a{\\*\\bkmkstart m\\u233 ?}text{\\*\\bkmkend m\\u233 ?} b{\\*\\bkmkstart e}{\\*\\bkmkend e}"
       "{\\*\\bkmkend none}\\par x{\\*\\bkmkstart span}y\\par z{\\*\\bkmkend span}"
       "{\\*\\bkmkstart \\bkmkcolf1\\bkmkcoll3 cols}}");
  EXPECT_EQ(Text(), u"atext b\r\nxy\r\nz\r\n");
  TQELBookmarks* bookmarks = Doc.GetBookmarks();
  auto selOf = [&](const std::u16string& AName) -> TQELFieldSelectionImpl* {
    TQELBookmark* bm = bookmarks->Find(AName);
    return bm ? dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection()) : nullptr;
  };
  TQELFieldSelectionImpl* m = selOf(u"m\u00e9");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->FFirstPara, Para(0));
  EXPECT_EQ(m->FLastPara, Para(0));
  ASSERT_NE(m->FLastRun, nullptr);
  EXPECT_EQ(m->GetPlainText(), u"text");
  TQELFieldSelectionImpl* e = selOf(u"e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FLastRun, nullptr) << "an end right after its start adds no end mark";
  EXPECT_EQ(bookmarks->Find(u"none"), nullptr);
  TQELFieldSelectionImpl* span = selOf(u"span");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->FFirstPara, Para(1));
  EXPECT_EQ(span->FLastPara, Para(2));
  TQELBookmark* cols = bookmarks->Find(u"cols");
  ASSERT_NE(cols, nullptr);
  EXPECT_EQ(cols->FFirstCol, 1);
  EXPECT_EQ(cols->FLastCol, 3);
}

TEST_F(ReadRtf, AnnotationsBecomeComments)
{
  Load("{\\rtf1 a{\\*\\atrfstart 7}commented{\\*\\atrfend 7}{\\*\\atnid JD}{\\*\\atnauthor John Doe}\\chatn"
       "{\\*\\annotation{\\*\\atnref 7}\\pard\\plain first \\u233 ?\\par second\\par}{\\*\\atrfend 7}"
       "{\\*\\annotation{\\*\\atnref 99}lost} b}");
  EXPECT_EQ(Text(), u"acommented b\r\n");
  TQELLogPara* p = Para(0);
  std::vector<TQELCharRunLinked*> marks;
  for (int32_t i = 0; i < p->Count(); ++i)
    if (p->GetItems(i)->Type_() == acrtLinked) {
      auto* l = static_cast<TQELCharRunLinked*>(p->GetItems(i));
      if (l->GetLinkedType() == acrltComment) marks.push_back(l);
    }
  ASSERT_EQ(marks.size(), 2u) << "a start and one end; the second end is ignored";
  TQELComment* c = marks[0]->AsComment();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FInitials, u"JD");
  EXPECT_EQ(c->FAuthor, u"John Doe");
  ASSERT_EQ(c->FText->Count(), 2);
  EXPECT_EQ(c->FText->GetStrings(0), u"first \u00e9");
  EXPECT_EQ(c->FText->GetStrings(1), u"second");
  auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(c->GetSelection());
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->FLastRun, marks[1]);
  EXPECT_EQ(sel->GetPlainText(), u"commented");
}

// ---- Corpus ---------------------------------------------------------------------------

TEST_F(ReadRtf, EveryCorpusFileLoads)
{
  namespace fs = std::filesystem;
  const fs::path dir = qeltest::DataPath("corpus/rtf");
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    const std::string name = entry.path().filename().string();
    if (name == "tika-testBinControlWord.rtf") {
      // The file never closes its "{\pard" group nor "{\rtf1": two groups are
      // open at its end (one even if its \bin10 did not take a "}" as data);
      // they are closed there, as the two braces added would close them.
      Errors.Clear();
      EXPECT_EQ(LoadError(qeltest::ReadFile(entry.path().string())), -1);
      EXPECT_EQ(Errors.GetWarningCount(), 1);
      const std::u16string text = Text();
      EXPECT_EQ(LoadError(qeltest::ReadFile(entry.path().string()) + "}}"), -1);
      EXPECT_EQ(Text(), text);
      continue;
    }
    // (rtfpipe-Issue52.rtf: encapsulated HTML that nests 2714 groups.)
    EXPECT_NO_THROW(TQELReadRTF(&Doc).LoadFromFile(qeltest::DataPath16("corpus/rtf/" + entry.path().filename().string())));
    EXPECT_FALSE(Body()->GetUpdating());
  }
  EXPECT_GT(files, 20);
}

// Nesting levels that jump (1, 2, 5, 2, 1) open the tables between and
// close them again; nothing is lost.
TEST_F(ReadRtf, NestingLevelsThatJumpStillLoad)
{
  Load("{\\rtf1\\ansi\\trowd\\cellx5000\\pard\\intbl\\itap2 Parent before\\par"
       "\\pard\\intbl\\itap5 Child\\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}"
       "\\pard\\intbl\\itap2 Parent after\\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}"
       "\\pard\\intbl\\itap1 Outer cell\\cell\\row}");
  ASSERT_EQ(Body()->GetItems(0)->Type_(), alptTable);
  const std::u16string text = Text();
  for (const char16_t* part : {u"Parent before", u"Child", u"Parent after", u"Outer cell"}) {
    SCOPED_TRACE(U8(part));
    EXPECT_NE(text.find(part), std::u16string::npos);
  }
}

// A negative nesting level inside a table (a damaged file) closes the
// tables, as a level of 0 would, and the text before and after stays.
TEST_F(ReadRtf, NegativeNestingLevelEndsTheTables)
{
  Load("{\\rtf1\\ansi\\trowd\\cellx5000\\pard\\intbl\\itap2 Inner\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}"
       "\\pard\\intbl\\itap-2 After\\nestcell\\cell\\row\\pard Body\\par}");
  const std::u16string text = Text();
  for (const char16_t* part : {u"Inner", u"After", u"Body"}) {
    SCOPED_TRACE(U8(part));
    EXPECT_NE(text.find(part), std::u16string::npos);
  }
}

// One closing brace too many at the end, or one too few (the group of the
// document left open): both read as the document, with a warning.
TEST_F(ReadRtf, MalformedCorpusFiles)
{
  const std::string dir = "corpus/malformed/";
  const std::string open = qeltest::ReadFile(qeltest::DataPath(dir + "rtfpipe-RtfParserTest_fail_3.rtf"));
  Load(open + "}");
  const std::u16string closed = Text();
  EXPECT_EQ(closed, u"Hello world in {RTF}\u2026\r\n");
  EXPECT_EQ(Errors.GetWarningCount(), 0);
  Load(open);
  EXPECT_EQ(Text(), closed);
  EXPECT_EQ(Errors.GetWarningCount(), 1);
  Errors.Clear();
  TQELReadRTF(&Doc).LoadFromFile(qeltest::DataPath16(dir + "rtfpipe-RtfParserTest_fail_2.rtf"));
  EXPECT_EQ(Text(), closed + u"\r\n");
  TStringList warnings;
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(warnings[0], u"3 bytes after the end of the RTF document were ignored");
}

}  // namespace
