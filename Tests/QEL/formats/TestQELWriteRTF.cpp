// The RTF writer: escaping, the document frame, paragraph and run words,
// tables (nested ones too), fields and bookmarks, and writer -> reader
// round trips.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

// One editor to build content in and write as RTF.
class WriteRtf : public ::testing::Test {
 protected:
  // Doc takes a pointer to Errors, so Errors has to be declared before it: members are built in
  // declaration order and destroyed in reverse.
  WriteRtf() : Doc(aldtMain, &Errors, nullptr) {}

  // Each call runs a fresh writer over the current state of Doc, so a test can change the document
  // and call again to compare the two outputs.
  std::string Rtf(TQELLogSelection* ASelection = nullptr)
  {
    TMemoryStream out;
    TQELWriteRTF(&Doc).SaveToStream(out, ASelection);
    return out.AsString();
  }
  // A character set over the document's master record (owned by the fixture).
  TQELCHPX* NewCHPX()
  {
    // The vector owns the sets through unique_ptr, so when it grows only the pointers move and the
    // raw pointers handed out earlier stay valid until the fixture ends.
    WrtfSets.push_back(std::make_unique<TQELCHPX>(Doc.GetMasterCHP()));
    return WrtfSets.back().get();
  }
  TQELLogParas* Body() { return Doc.GetLogParas(); }

  TQELErrorManager Errors;
  TQELLogDocEditor Doc;
  // Declared after Doc, so the sets, which are built over Doc's master record, are destroyed
  // before it.
  std::vector<std::unique_ptr<TQELCHPX>> WrtfSets;
};

// Counts the non-overlapping occurrences of ANeedle in AHay.
int32_t WrtfCount(const std::string& AHay, const std::string& ANeedle)
{
  int32_t n = 0;
  // The search resumes behind each match, so "aa" is counted twice in "aaaa". ANeedle must not be
  // empty, or the search would find the same place for ever. A match may also be the beginning of
  // a longer control word: "\par" is counted in "\pard" too.
  for (size_t p = AHay.find(ANeedle); p != std::string::npos; p = AHay.find(ANeedle, p + ANeedle.size())) ++n;
  return n;
}

// Braces not escaped by a backslash balance and never go below zero.
bool WrtfBalanced(const std::string& ARtf)
{
  int32_t depth = 0;
  for (size_t i = 0; i < ARtf.size(); ++i) {
    // A backslash takes the next character with it, so \{ and \} are not counted. In \\{ the first
    // backslash uses up the second and the brace does count.
    if (ARtf[i] == '\\') {
      ++i;
      continue;
    }
    if (ARtf[i] == '{') ++depth;
    // The depth drops only when the character is a closing brace, and falling below zero fails at
    // once. So "}{" is refused although it has as many opening as closing braces.
    if (ARtf[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

// ---- Escaping ---------------------------------------------------------------------------

TEST(WriteRtfEscaping, TextBecomesSevenBitRtf)
{
  struct Row {
    std::u16string In;
    std::string Out;
  } rows[] = {
      {u"plain", "plain"},
      {u"a\\b{c}d", "a\\\\b\\{c\\}d"},
      {u"\u00E9", "\\u233 \\'e9"},
      {u"\u20AC\u0178\u00FF", "\\u8364 \\'80\\u376 \\'9f\\u255 \\'ff"},  // fallbacks from Windows-1252's 0x80-0x9F row
      {u"\u0081", "\\u129 ?"},  // a hole of that page
      {u"\uF0B7", "\\u-3913 ?"},
      {u"\u03B1\u0416", "\\u945 ?\\u1046 ?"},
      {u"\U0001F600", "\\u-10179 ?\\u-8704 ?"},  // a surrogate pair: two code units
      {u"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(TQELWriteRTF::EscapeUC(r.In), r.Out);
  // Two layers of escaping add up. The field argument puts a backslash before a quote or a
  // backslash, then RTF doubles every backslash. A quote therefore ends up behind two backslashes,
  // and a single backslash becomes four.
  EXPECT_EQ(TQELWriteRTF::QuoteFieldArg(u"http://x/?a=\"b\"&c=\\"), "\"http://x/?a=\\\\\"b\\\\\"&c=\\\\\\\\\"");
  // An inch is 914400 EMU and 72 points, so one point is 12700 EMU.
  EXPECT_EQ(EMU(1.0), 12700);
}

// ---- Frame ------------------------------------------------------------------------------

TEST_F(WriteRtf, EmptyDocumentWritesTheFrameOnly)
{
  Doc.SetPlainText(u"");
  const std::string rtf = Rtf();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc1\\deff0\\fet2\\paperw", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}{\\fonttbl{\\f0\\fnil\\fcharset0 "),
            std::string::npos);
  EXPECT_EQ(rtf.find("\\colortbl"), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\generator Verso_2.00.49}"), std::string::npos);
  // The output is one unbroken line, so neither kind of line break may appear anywhere in it.
  EXPECT_EQ(rtf.find('\n'), std::string::npos);
  EXPECT_EQ(rtf.find('\r'), std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_TRUE(WrtfBalanced(rtf));
}

// The numbering of a kind of notes is said when the document has such
// notes (endnotes in lower-case Roman numerals by default) or numbers them
// otherwise than by default.
TEST_F(WriteRtf, NoteNumberingWords)
{
  Doc.SetPlainText(u"a");
  // One endnote is enough to bring out the endnote words, while the footnote words must stay away
  // because there are no footnotes and their numbering is still the default.
  ASSERT_TRUE(Doc.AppendEndnote());
  std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\fet2\\paperw"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\aftnnrlc{\\*\\ftnsep"), std::string::npos) << rtf;
  // The leading backslash matters: \aftnnrlc contains "ftnn" as well, but with an "a" in front of
  // it, so it does not match here.
  EXPECT_EQ(rtf.find("\\ftnn"), std::string::npos) << rtf;
  // This is a reference into the document's own properties, so the changes below are seen by the
  // next Rtf() call.
  TQELNoteNumbering& footnotes = Doc.GetDOP()->FFootnoteNumbering;
  footnotes.FFormat = anstxUpperLetter;
  footnotes.FStart = 5;
  footnotes.FRestart = anrEachPage;
  rtf = Rtf();
  // The document still has no footnote; the words are written because the format, the start and
  // the restart now differ from the defaults. The closing "{" of the search text shows that
  // nothing else stands between these words and the separator groups.
  EXPECT_NE(rtf.find("\\ftnnauc\\ftnstart5\\ftnrstpg\\aftnnrlc{"), std::string::npos) << rtf;
}

TEST_F(WriteRtf, BlackTextHasNoColourTableAndAutomaticColour)
{
  TQELCHPX* bold = NewCHPX();
  bold->SetBold(true);
  Doc.AppendPara()->AppendPlainText(bold, u"dark");
  std::string rtf = Rtf();
  EXPECT_EQ(rtf.find("\\colortbl"), std::string::npos);
  // Index 0 is the automatic colour and needs no table entry.
  EXPECT_NE(rtf.find("\\cf0"), std::string::npos);

  TQELCHPX* red = NewCHPX();
  red->SetColor(0xFF0000);
  Doc.AppendPara()->AppendPlainText(red, u"red");
  rtf = Rtf();
  // The lone semicolon at the start of the table is the empty entry 0, the automatic colour. Red
  // is therefore entry 1 and its run says \cf1.
  EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cf1"), std::string::npos);
}

TEST_F(WriteRtf, FontAndStyleNamesAreEscaped)
{
  TQELCHPX* f = NewCHPX();
  // Each special character of this name could break the font table: braces would open or close
  // groups, and a bare semicolon would end the entry early. That is why ";" has to come out as the
  // hex escape \'3b.
  f->SetFontName(u"F{o}n;t\u00E9");
  Doc.AppendPara()->AppendPlainText(f, u"x");
  // No text uses this style; its name is still expected in the output, with the brace escaped.
  Doc.GetStyles()->AddChar(u"Emph}asis");
  const std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\fnil\\fcharset0 F\\{o\\}n\\'3bt\\u233 \\'e9;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Emph\\}asis;}"), std::string::npos) << rtf;
  EXPECT_TRUE(WrtfBalanced(rtf));
}

// ---- Paragraph and run words ------------------------------------------------------------

TEST_F(WriteRtf, ParagraphAndRunWords)
{
  TQELCHPX* size = NewCHPX();
  // RTF counts font sizes in half-points, so 10.5 points become \fs21, a whole number.
  size->SetSize(10.5);
  size->SetItalic(true);
  size->SetUnderline(zocuDouble);
  TQELLogPara* p = Doc.AppendPara();
  p->AppendPlainText(size, u"x");
  // Indents and tab positions are written in twips, 20 to the point: 36 points give \li720 and the
  // tab at 72 points gives \tx1440. The alignment and leader words of a tab have to stand before
  // its \tx, since \tx is what completes the stop.
  p->AddPAPX()->SetIndentLeft(36);
  p->GetPAPX()->SetAlignment(zoptaCenter);
  p->AddTabStops()->Add(72, atsaRight, atslDot);
  const std::string rtf = Rtf();
  for (const char* word : {"\\fs21", "\\li720", "\\qc", "\\i", "\\uldb", "\\tqr\\tldot\\tx1440", "\\plain"})
    EXPECT_NE(rtf.find(word), std::string::npos) << word << "\n" << rtf;
}

// The document's languages go into the header (\\deflang, \\deflangfe,
// \\adeflang) and, but for the complex-script one, after every run's
// \\plain (never as a bare \\alang, which LibreOffice takes for the run's
// Western language); our reader takes the header's back.
TEST(WriteRtfLanguages, DocumentLanguagesAreWrittenAndReadBack)
{
  // Run ends with a backslash so that the match also proves that another control word follows
  // directly: no further digit, and no further language word that the row leaves out would fit
  // unnoticed between \plain and the listed words.
  struct TCase {
    const char16_t *Lang, *EastAsia, *Bidi;
    const char* Header;  // after \\fet2
    const char* Run;     // a run's \\plain and what follows it; empty: no language word at all
  } cases[] = {
      {u"fr-FR", u"", u"", "\\deflang1036", "\\plain\\lang1036\\"},
      {u"de-DE", u"ja-JP", u"ar-SA", "\\deflang1031\\deflangfe1041\\adeflang1025", "\\plain\\lang1031\\langfe1041\\"},
      {u"en-US", u"", u"he-IL", "\\deflang1033\\adeflang1037", "\\plain\\lang1033\\"},
      {u"", u"zh-CN", u"", "\\deflangfe2052", "\\plain\\langfe2052\\"},
      {u"", u"", u"", "", ""},
      {u"xx-Nowhere", u"", u"", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Lang) + " " + U8(c.EastAsia) + " " + U8(c.Bidi));
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.SetPlainText(u"Premier");
    doc.GetDOP()->FDefaultLang = c.Lang;
    doc.GetDOP()->FDefaultLangEastAsia = c.EastAsia;
    doc.GetDOP()->FDefaultLangBidi = c.Bidi;
    TMemoryStream out;
    TQELWriteRTF(&doc).SaveToStream(out, nullptr);
    const std::string rtf = out.AsString();
    // Searching from \fet2 to \paperw in one piece pins the whole stretch, so the rows with an
    // empty Header prove that no language word is written there.
    EXPECT_NE(rtf.find(std::string("\\fet2") + c.Header + "\\paperw"), std::string::npos) << rtf;
    if (*c.Run)
      EXPECT_NE(rtf.find(c.Run), std::string::npos) << rtf;
    else
      EXPECT_EQ(rtf.find("lang"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\alang"), std::string::npos) << rtf;

    TQELLogDocEditor back(aldtMain, &errors, nullptr);
    // The stream that was just written is the one read back, so it has to be rewound first.
    out.SetPosition(0);
    TQELReadRTF(&back).LoadFromStream(out, false);
    // A name without a language code cannot be written, so it comes back as an empty string
    // instead of the name.
    const bool known = std::u16string(c.Lang) != u"xx-Nowhere";
    EXPECT_EQ(back.GetDOP()->FDefaultLang, known ? c.Lang : u"");
    EXPECT_EQ(back.GetDOP()->FDefaultLangEastAsia, c.EastAsia);
    EXPECT_EQ(back.GetDOP()->FDefaultLangBidi, c.Bidi);
  }
}

TEST_F(WriteRtf, ParagraphsAreSeparatedAndTheLastOneHasNoMark)
{
  Doc.SetPlainText(u"");
  // After SetPlainText with an empty string the body still has one empty paragraph, and filling
  // that one keeps the count at two.
  Body()->GetParas(0)->AppendPlainText(u"one");
  Doc.AppendPara(u"two");
  const std::string rtf = Rtf();
  // Two paragraphs and the two separator groups start with \pard; one \par.
  EXPECT_EQ(WrtfCount(rtf, "\\pard"), 4) << rtf;
  // WrtfCount also finds "\par" inside "\pard", so the five are the four \pard counted above and
  // the one real \par between the paragraphs.
  EXPECT_EQ(WrtfCount(rtf, "\\par"), 5);
  // The space only ends the last control word. The text runs straight into the brace that closes
  // the document, with no \par after it.
  EXPECT_EQ(rtf.substr(rtf.size() - 5), " two}");
}

TEST_F(WriteRtf, ListLevelsAndListText)
{
  // The call returns the first level of a new list, and its FNumList reaches the other levels.
  // Item 1 is the second level, so \levelnfc4 (lower-case letters) and \levelnfc1 (upper-case
  // Roman) come from two levels of one list.
  TQELNumbering* lev = Doc.GetNumberings()->AddNewNumbering(anstLowerLetter);
  lev->FNumList->GetItems(1)->FStyle = anstUpperRoman;
  TQELLogPara* p = Doc.AppendPara(u"item");
  p->AddPAPX()->SetNumbering(lev);
  // The number's text is set by hand here; the writer puts it into the \listtext group, which
  // serves readers that do not know lists.
  p->FNumbText = u"1.";
  const std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\levelnfc4"), std::string::npos);
  EXPECT_NE(rtf.find("\\levelnfc1"), std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain 1.\\tab}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\listoverride\\listid1000\\listoverridecount0\\ls1}"), std::string::npos);
  EXPECT_TRUE(WrtfBalanced(rtf));
}

// A level keeps its start value and its own text: placeholders of the
// levels it shows, literal characters (a ";" escaped), a bullet character.
TEST_F(WriteRtf, ListLevelsKeepTheirStartAndText)
{
  TQELNumbering* lev = Doc.GetNumberings()->AddNewNumbering(anstDecimal);
  lev->FStartVal = 10;
  TQELNumbering* second = lev->FNumList->GetItems(1);
  second->FText = u"%1.%2;)";
  TQELNumbering* bullet = Doc.GetNumberings()->AddNewBullet(u"\u25E6");
  Doc.AppendPara(u"ten")->AddPAPX()->SetNumbering(lev);
  Doc.AppendPara(u"ten.one")->AddPAPX()->SetNumbering(second);
  Doc.AppendPara(u"dot")->AddPAPX()->SetNumbering(bullet);
  const std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\levelstartat10"), std::string::npos) << rtf;
  // The first byte of \leveltext is its length, here 5: placeholder 0, ".", placeholder 1, ";" and
  // ")". \levelnumbers then gives the positions of the placeholders counted from 1, so 1 and 3.
  // The semicolon is escaped because a bare one ends the group's text.
  EXPECT_NE(rtf.find("{\\leveltext\\'05\\'00.\\'01\\'3b);}{\\levelnumbers\\'01\\'03;}"), std::string::npos) << rtf;
  // A bullet is a text of length 1 without a placeholder, so \levelnumbers stays empty. U+25E6 is
  // 9702 in decimal.
  EXPECT_NE(rtf.find("{\\leveltext\\'01\\u9702 ?;}{\\levelnumbers;}"), std::string::npos) << rtf;
  EXPECT_TRUE(WrtfBalanced(rtf));
}

// ---- Tables -----------------------------------------------------------------------------

TEST_F(WriteRtf, TableRowsDefineRunningCellEdges)
{
  // AddTable takes columns before rows, and GetCells takes the column before the row.
  TQELTable* t = Body()->AddTable(3, 2);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 3; ++c) t->GetCells(c, r)->SetWidth(100);
  t->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"a");
  const std::string rtf = Rtf();
  // \cellx gives a cell's right edge measured from the table's start, not its width. With cells of
  // 100 points, or 2000 twips, the edges run 2000, 4000, 6000, and each row repeats them.
  EXPECT_EQ(WrtfCount(rtf, "\\cellx2000"), 2) << rtf;
  EXPECT_EQ(WrtfCount(rtf, "\\cellx4000"), 2);
  EXPECT_EQ(WrtfCount(rtf, "\\cellx6000"), 2);
  EXPECT_EQ(WrtfCount(rtf, "\\row"), 2);
  EXPECT_EQ(WrtfCount(rtf, "\\cell "), 0);
  EXPECT_NE(rtf.find("\\pard\\intbl"), std::string::npos);
  EXPECT_TRUE(WrtfBalanced(rtf));
}

TEST_F(WriteRtf, NestedTableUsesTheNestingSyntax)
{
  TQELTable* outer = Body()->AddTable(2, 1);
  outer->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"out");
  // A cell has a paragraph list of its own, which can take a table just as the body can.
  TQELTable* inner = outer->GetCells(1, 0)->GetParas()->AddTable(2, 2);
  inner->GetCells(1, 1)->GetParas()->GetParas(0)->SetPlainText(u"in");
  const std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\intbl\\itap2"), std::string::npos) << rtf;
  // Inner cells and rows end with \nestcell and \nestrow, and the row's properties follow its
  // cells in a \nesttableprops group. Two by two cells give four cell marks and two groups; only
  // the one outer row ends with a plain \row.
  EXPECT_EQ(WrtfCount(rtf, "\\nestcell"), 4);
  EXPECT_EQ(WrtfCount(rtf, "{\\*\\nesttableprops"), 2);
  EXPECT_EQ(WrtfCount(rtf, "\\nestrow}"), 2);
  EXPECT_EQ(WrtfCount(rtf, "\\row}"), 1);
  EXPECT_TRUE(WrtfBalanced(rtf));
}

// ---- Fields and bookmarks -----------------------------------------------------------------

TEST_F(WriteRtf, AdjacentHyperlinksOfDifferentTargetsGetAFieldEach)
{
  TQELLogPara* p = Doc.AppendPara();
  AppendHyperlink(p, u"http://a.example/?q=\"x\"", u"first");
  AppendHyperlink(p, u"http://b.example/", u"second");
  const std::string rtf = Rtf();
  // The two links touch with no text between them, so the count shows that they are not merged
  // into one field.
  EXPECT_EQ(WrtfCount(rtf, "{\\field{\\*\\fldinst HYPERLINK "), 2) << rtf;
  EXPECT_NE(rtf.find("HYPERLINK \"http://a.example/?q=\\\\\"x\\\\\"\"}"), std::string::npos) << rtf;
  EXPECT_TRUE(WrtfBalanced(rtf));
}

TEST_F(WriteRtf, BookmarkMarksAreWrittenWithEscapedNames)
{
  Doc.AppendPara(u"before ");
  Doc.AppendBookmark(u"Mark\u00E9", u"inside");
  const std::string rtf = Rtf();
  // The start and the end of a bookmark are matched by name, so both marks must carry the same
  // escaped form.
  EXPECT_NE(rtf.find("{\\*\\bkmkstart Mark\\u233 \\'e9}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\bkmkend Mark\\u233 \\'e9}"), std::string::npos);
}

// ---- Writer -> reader ---------------------------------------------------------------------

class WriteReadRtf : public WriteRtf {
 protected:
  WriteReadRtf() : Back(aldtMain, &BackErrors, nullptr) {}
  // Writes Doc and loads the result into Back, a second editor with its own error manager. The RTF
  // stays in Written, which keeps the bytes alive during the load and lets a failing check print
  // them.
  void RoundTrip()
  {
    Written = Rtf();
    TReadOnlyMemoryStream in(Written.data(), int64_t(Written.size()));
    TQELReadRTF(&Back).LoadFromStream(in, false);
  }
  std::string Written;
  TQELErrorManager BackErrors;
  TQELLogDocEditor Back;
};

TEST_F(WriteReadRtf, TextAndFormattingComeBack)
{
  Doc.SetPlainText(u"");
  TQELCHPX* fmt = NewCHPX();
  fmt->SetBold(true);
  fmt->SetSize(14);
  fmt->SetColor(0x0000FF);
  TQELLogPara* p = Body()->GetParas(0);
  p->AppendPlainText(u"Greek \u03B1\u03B2 Cyrillic \u0416 CJK \u4E2D\u6587 \\ { } ");
  p->AppendPlainText(fmt, u"bold");
  p->AppendTab(1);
  p->AppendPlainText(u"after");
  Doc.AppendPara(u"second");
  RoundTrip();
  EXPECT_EQ(Back.GetFileText(), Doc.GetFileText()) << Written;
  TQELLogPara* q = Back.GetLogParas()->GetParas(0);
  TQELCharRun* boldRun = nullptr;
  // The run is looked up by its text, not its index, so the test does not depend on how the reader
  // cuts the rest into runs.
  for (int32_t i = 0; i < q->Count(); ++i)
    if (q->GetItems(i)->GetText() == u"bold") boldRun = q->GetItems(i);
  ASSERT_NE(boldRun, nullptr);
  ASSERT_NE(boldRun->GetCHPX(), nullptr);
  EXPECT_TRUE(boldRun->GetCHPX()->GetBold());
  EXPECT_EQ(boldRun->GetCHPX()->GetSize(), 14.0);
  EXPECT_EQ(boldRun->GetCHPX()->GetColor(), 0x0000FFu);
}

TEST_F(WriteReadRtf, TablesNestedTablesAndCellsComeBack)
{
  Doc.SetPlainText(u"");
  TQELTable* outer = Body()->AddTable(2, 2);
  outer->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"a");
  outer->GetCells(1, 1)->GetParas()->GetParas(0)->SetPlainText(u"d");
  TQELTable* inner = outer->GetCells(1, 0)->GetParas()->AddTable(2, 1);
  inner->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"x");
  inner->GetCells(1, 0)->GetParas()->GetParas(0)->SetPlainText(u"y");
  RoundTrip();
  TQELLogParas* body = Back.GetLogParas();
  TQELTable* t = nullptr;
  // The table is searched for instead of expected at a fixed index, so paragraphs in front of it
  // do no harm. The loop stops at the first table.
  for (int32_t i = 0; i < body->Count() && !t; ++i)
    if (body->GetItems(i)->Type_() == alptTable) t = body->GetTables(i);
  ASSERT_NE(t, nullptr) << Written;
  // A table counts its rows, and a row counts its cells.
  ASSERT_EQ(t->Count(), 2);
  ASSERT_EQ(t->GetRows(0)->Count(), 2);
  EXPECT_EQ(t->GetCells(0, 0)->GetParas()->GetPlainText(), u"a");
  EXPECT_EQ(t->GetCells(1, 1)->GetParas()->GetPlainText(), u"d");
  TQELLogParas* c = t->GetCells(1, 0)->GetParas();
  TQELTable* in = nullptr;
  for (int32_t i = 0; i < c->Count() && !in; ++i)
    if (c->GetItems(i)->Type_() == alptTable) in = c->GetTables(i);
  ASSERT_NE(in, nullptr) << Written;
  ASSERT_EQ(in->Count(), 1);
  ASSERT_EQ(in->GetRows(0)->Count(), 2);
  EXPECT_EQ(in->GetCells(1, 0)->GetParas()->GetPlainText(), u"y");
}

TEST_F(WriteReadRtf, HyperlinksComeBack)
{
  Doc.SetPlainText(u"");
  TQELLogPara* p = Body()->GetParas(0);
  AppendHyperlink(p, u"http://a.example/?q=\"x\"", u"first");
  AppendHyperlink(p, u"http://b.example/", u"second");
  RoundTrip();
  std::vector<std::u16string> targets;
  TQELLogPara* q = Back.GetLogParas()->GetParas(0);
  TQELHyperlink* last = nullptr;
  for (int32_t i = 0; i < q->Count(); ++i) {
    if (q->GetItems(i)->Type_() != acrtHyperlink) continue;
    TQELHyperlink* h = static_cast<TQELCharRunHyperlink*>(q->GetItems(i))->GetHyperlink();
    // One link may come back as several runs that share the same link object. An address is
    // recorded only when the object changes, so a split link still counts once.
    if (h != last) targets.push_back(h->FAddress);
    last = h;
  }
  EXPECT_EQ(targets, (std::vector<std::u16string>{u"http://a.example/?q=\"x\"", u"http://b.example/"})) << Written;
}

// Each kind of content, built alone in the first paragraph, written and
// read back.
TEST_F(WriteReadRtf, ContentKindsComeBack)
{
  struct Case {
    const char* Name;
    std::function<void(TQELLogPara*)> Build;
    std::function<void(TQELLogDocEditor&)> Check;
  };
  // The runs of AType in the first paragraph of ADoc.
  auto runsOf = [](TQELLogDocEditor& ADoc, TQELCharRunType AType) {
    // An empty result stands for "no such run", also when the document has no first paragraph; the
    // cases check the size before they use an element.
    std::vector<TQELCharRun*> out;
    TQELLogPara* q = ADoc.GetLogParas()->GetParas(0);
    for (int32_t i = 0; q && i < q->Count(); ++i)
      if (q->GetItems(i)->Type_() == AType) out.push_back(q->GetItems(i));
    return out;
  };
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  const Case cases[] = {
      {"paragraph formatting",
       [](TQELLogPara* p) {
         p->AppendPlainText(u"indented");
         TQELPAPX* papx = p->AddPAPX();
         papx->SetAlignment(zoptaRight);
         papx->SetIndentLeft(36);
         papx->SetSpaceBefore(6);
       },
       [](TQELLogDocEditor& B) {
         TQELLogPara* q = B.GetLogParas()->GetParas(0);
         ASSERT_NE(q->GetPAPX(), nullptr);
         EXPECT_EQ(q->GetPAPX()->GetAlignment(), zoptaRight);
         EXPECT_EQ(q->GetPAPX()->GetIndentLeft(), 36.0);
         EXPECT_EQ(q->GetPAPX()->GetSpaceBefore(), 6.0);
       }},
      {"bookmark",
       [](TQELLogPara* p) {
         p->AppendPlainText(u"before ");
         AppendBookmark(p, u"Mark \u00e9\u03b1", u"inside");
       },
       [](TQELLogDocEditor& B) {
         TQELBookmark* bm = B.GetBookmarks()->Find(u"Mark \u00e9\u03b1");
         ASSERT_NE(bm, nullptr);
         ASSERT_NE(bm->GetSelection(), nullptr);
         EXPECT_EQ(bm->GetSelection()->GetPlainText(), u"inside");
         // The whole text is compared, which also shows that the marks left nothing behind in the
         // text and that no earlier case's content remains in Back.
         EXPECT_EQ(B.GetFileText(), u"before inside\r\n");
       }},
      {"simple field",
       [](TQELLogPara* p) {
         p->AppendPlainText(u"page ");
         AppendField(p, u"3", u"PAGE");
       },
       [runsOf](TQELLogDocEditor& B) {
         const auto fields = runsOf(B, acrtSimpleField);
         ASSERT_EQ(fields.size(), 1u);
         auto* f = static_cast<TQELCharRunSimpleField*>(fields[0])->GetSimpField();
         ASSERT_NE(f, nullptr);
         // Spaces around the instruction carry no meaning, so they are trimmed before comparing.
         EXPECT_EQ(Trim(f->GetInstrText()), u"PAGE");
       }},
      {"picture bytes",
       [&png](TQELLogPara* p) {
         p->AppendPlainText(u"pic ");
         TMemoryStream in;
         in.WriteBuffer(png.data(), int64_t(png.size()));
         // Writing leaves the position behind the last byte, so the stream is rewound for
         // AppendPicture to read the image.
         in.SetPosition(0);
         TQELGraphicPicture* g = AppendPicture(p, in, aptPNG);
         ASSERT_NE(g, nullptr);
         g->FWrap = agowInLine;  // the reader takes pictures in the text, not floating shapes
       },
       [&png, runsOf](TQELLogDocEditor& B) {
         const auto graphics = runsOf(B, acrtGraphic);
         ASSERT_EQ(graphics.size(), 1u);
         // A graphic run can hold other kinds of graphics than pictures, such as the text box
         // shape below, hence the checked cast.
         auto* g = dynamic_cast<TQELGraphicPicture*>(static_cast<TQELCharRunGraphic*>(graphics[0])->GetGraphic());
         ASSERT_NE(g, nullptr);
         ASSERT_NE(g->GetPicture(), nullptr);
         TMemoryStream out;
         g->GetPicture()->SaveToStream(out);
         // The bytes are compared inside EXPECT_TRUE so that a failure prints the short message
         // and not two binary strings.
         EXPECT_TRUE(out.AsString() == png) << "the PNG's bytes differ after the round trip";
       }},
      {"floating picture",
       [&png](TQELLogPara* p) {
         p->AppendPlainText(u"pic ");
         TMemoryStream in;
         in.WriteBuffer(png.data(), int64_t(png.size()));
         in.SetPosition(0);
         TQELGraphicPicture* g = AppendPicture(p, in, aptPNG);
         ASSERT_NE(g, nullptr);
         g->FWrap = agowInFront;
       },
       [&png, runsOf](TQELLogDocEditor& B) {
         // The shape is for readers that know shapes; this one takes the
         // picture from the shape's result, once.
         const auto graphics = runsOf(B, acrtGraphic);
         ASSERT_EQ(graphics.size(), 1u);
         auto* g = dynamic_cast<TQELGraphicPicture*>(static_cast<TQELCharRunGraphic*>(graphics[0])->GetGraphic());
         ASSERT_NE(g, nullptr);
         ASSERT_NE(g->GetPicture(), nullptr);
         TMemoryStream out;
         g->GetPicture()->SaveToStream(out);
         EXPECT_TRUE(out.AsString() == png) << "the PNG's bytes differ after the round trip";
       }},
      {"text box",
       [](TQELLogPara* p) {
         p->AppendPlainText(u"before ");
         TQELGraphicShape* g = AddTextBox(p);
         ASSERT_NE(g, nullptr);
         ASSERT_NE(g->GetTextBox(), nullptr);
         // The text in a box belongs to an editor of its own, reached as the owner of the box's
         // content, and so it can be filled like a whole document.
         auto* box = dynamic_cast<TQELLogDocEditor*>(g->GetTextBox()->FOwner);
         ASSERT_NE(box, nullptr);
         // The braces test escaping inside the shape's text, and the line break gives the box two
         // paragraphs.
         box->SetPlainText(u"boxed {one}\r\nboxed two");
         p->AppendPlainText(u" after");
       },
       [](TQELLogDocEditor& B) {
         // The box's lines come back in the text; its shape properties
         // never show as text.
         const std::u16string text = B.GetFileText();
         EXPECT_NE(text.find(u"boxed {one}"), std::u16string::npos) << U8(text);
         EXPECT_NE(text.find(u"boxed two"), std::u16string::npos) << U8(text);
         EXPECT_EQ(text.find(u"fillColor"), std::u16string::npos) << U8(text);
         EXPECT_EQ(text.find(u"shapeType"), std::u16string::npos) << U8(text);
         // Although the box holds two paragraphs, its content must not split the paragraph it is
         // anchored in.
         EXPECT_EQ(B.GetLogParas()->Count(), 1) << U8(text);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share Doc, so it is emptied first; this also provides the paragraph 0 that Build
    // fills.
    Doc.SetPlainText(u"");
    c.Build(Body()->GetParas(0));
    RoundTrip();
    // A failed ASSERT inside Build or Check leaves only that function, so the loop goes on: Check
    // runs even after a failed Build, and the later cases still run.
    c.Check(Back);
  }
}

}  // namespace
