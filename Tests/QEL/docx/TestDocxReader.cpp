// The DOCX reader on small packages built in memory: text, runs, paragraph
// and run properties, styles, numbering, sections, tables, fields,
// bookmarks, settings and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"

using docxtest::DocxReaderFixture;
using docxtest::MakeDocx;
using docxtest::TPart;
using docxtest::WordPart;

namespace {

// AInner and APPr are raw XML. Without properties the w:pPr element is left out altogether, so the
// reader also meets paragraphs that have none; when present it comes first, as the schema asks.
std::string ReaderP(const std::string& AInner, const std::string& APPr = "")
{
  return "<w:p>" + (APPr.empty() ? "" : "<w:pPr>" + APPr + "</w:pPr>") + AInner + "</w:p>";
}

// AText is inserted unescaped, so markup characters and entities are up to the caller.
// xml:space="preserve" keeps blanks at the ends, which "Hello " needs to join up as "Hello world".
std::string ReaderR(const std::string& AText, const std::string& ARPr = "")
{
  return "<w:r>" + (ARPr.empty() ? "" : "<w:rPr>" + ARPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + AText +
         "</w:t></w:r>";
}

}  // namespace

TEST_F(DocxReaderFixture, ParagraphsRunsTabsAndBreaksKeepTheirText)
{
  // The second and fourth paragraphs each hold one w:r that mixes text with a tab or a break. The
  // reader must split such a run into three, with the special one in the middle at index 1.
  LoadBody(ReaderP(ReaderR("Hello ") + ReaderR("world")) + ReaderP("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>") +
           ReaderP("") + ReaderP("<w:r><w:t>x</w:t><w:br/><w:t>y</w:t></w:r>"));
  const std::vector<std::u16string> t = Texts();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], u"Hello world");
  EXPECT_EQ(Para(1)->Count(), 3);
  EXPECT_EQ(Para(1)->GetItems(1)->Type_(), acrtTab);
  EXPECT_EQ(Para(1)->GetItems(2)->GetText(), u"b");
  EXPECT_EQ(Para(2)->Count(), 1) << "an empty paragraph holds one empty run";
  EXPECT_EQ(t[2], u"");
  EXPECT_EQ(Para(3)->GetItems(1)->Type_(), acrtBreak);
  EXPECT_EQ(Para(3)->GetItems(2)->GetText(), u"y");
}

TEST_F(DocxReaderFixture, SplitRunTakesTheFormattingOfTheNearestEarlierTextRun)
{
  // x bold, then one w:r: italic a, a tab, b.
  LoadBody(ReaderP(ReaderR("x", "<w:b/>") + "<w:r><w:rPr><w:i/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>"));
  // Splitting the second w:r gives a, the tab and b after x. The last piece must take the italic
  // of a, its nearest text run, and neither the bold of x nor nothing because a tab stands
  // between.
  TQELLogPara* p = Para(0);
  ASSERT_GE(p->Count(), 4);
  EXPECT_TRUE(p->GetItems(0)->GetCHPX()->GetBold());
  EXPECT_TRUE(p->GetItems(1)->GetCHPX()->GetItalic());
  TQELCharRun* b = p->GetItems(p->Count() - 1);
  EXPECT_EQ(b->GetText(), u"b");
  ASSERT_NE(b->GetCHPX(), nullptr);
  EXPECT_TRUE(b->GetCHPX()->GetItalic());
  EXPECT_FALSE(b->GetCHPX()->GetBold());
}

TEST_F(DocxReaderFixture, SpacingIndentsAndOnOffValues)
{
  // A Before or After of -1 means that the property must not be set at all, which is checked with
  // Has and not by comparing a value. Values in the XML are twips, 20 to the point: 999 gives
  // 49.95 and 2400 gives 120.
  struct TCase {
    const char* PPr;
    double Before, After;
    bool Contextual, KeepNext;
  };
  // Spacing of 1000 twips and more is read (1000 twips = 50 pt); an absent
  // attribute changes nothing; contextualSpacing and keepNext honour w:val.
  const TCase cases[] = {
      {"<w:spacing w:before=\"120\" w:after=\"999\"/>", 6, 49.95, false, false},
      {"<w:spacing w:after=\"1000\"/>", -1, 50, false, false},
      {"<w:spacing w:before=\"2400\"/>", 120, -1, false, false},
      {"<w:contextualSpacing/><w:keepNext/>", -1, -1, true, true},
      {"<w:contextualSpacing w:val=\"0\"/><w:keepNext w:val=\"false\"/>", -1, -1, false, false},
  };
  for (const TCase& c : cases) {
    // Each case loads into a new document, so that Para(0) and its properties cannot come from the
    // case before.
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(ReaderP(ReaderR("t"), c.PPr));
    TQELPAPX* papx = Para(0)->GetPAPX();
    ASSERT_NE(papx, nullptr) << c.PPr;
    if (c.Before >= 0)
      EXPECT_NEAR(papx->GetSpaceBefore(), c.Before, 1e-9) << c.PPr;
    else
      EXPECT_FALSE(papx->Has(zopiSpaceBefore)) << c.PPr;
    if (c.After >= 0)
      EXPECT_NEAR(papx->GetSpaceAfter(), c.After, 1e-9) << c.PPr;
    else
      EXPECT_FALSE(papx->Has(zopiSpaceAfter)) << c.PPr;
    EXPECT_EQ(papx->GetContextualSpacing(), c.Contextual) << c.PPr;
    EXPECT_EQ(papx->GetKeepNext(), c.KeepNext) << c.PPr;
  }
}

TEST_F(DocxReaderFixture, BordersClampTheirWidthAndAutoColourIsAutomatic)
{
  // Border sizes are in eighths of a point. A size of 0 comes out as 0.0625 pt, half an eighth, so
  // the line keeps some width, and 1000, which would be 125 pt, is cut to 25.
  LoadBody(ReaderP(ReaderR("t"), "<w:pBdr><w:top w:val=\"single\" w:sz=\"0\" w:space=\"1\" w:color=\"auto\"/>"
                                 "<w:bottom w:val=\"double\" w:sz=\"1000\" w:color=\"FF0000\"/>"
                                 "<w:left w:val=\"nil\" w:sz=\"8\"/></w:pBdr>"));
  TQELPAPX* papx = Para(0)->GetPAPX();
  ASSERT_NE(papx->GetBorderTop(), nullptr);
  EXPECT_NEAR(papx->GetBorderTop()->FWidth, 0.0625, 1e-12);
  // The automatic colour has its top byte set, which keeps it apart from plain black, 0; a real
  // colour such as FF0000 leaves that byte clear.
  EXPECT_EQ(papx->GetBorderTop()->FColor, 0xFF000000u);
  EXPECT_EQ(papx->GetBorderTop()->_FSpace, 1.0);
  EXPECT_NEAR(papx->GetBorderBottom()->FWidth, 25.0, 1e-12);
  EXPECT_EQ(papx->GetBorderBottom()->FColor, 0xFF0000u);
  EXPECT_EQ(papx->GetBorderBottom()->FStyle, stbDouble);
  ASSERT_NE(papx->GetBorderLeft(), nullptr);
  // The border object exists although it draws nothing, so nil is held as a style of its own. Its
  // w:sz of 8 would be 1 pt and must not be taken over.
  EXPECT_EQ(papx->GetBorderLeft()->FStyle, stbNil);
  EXPECT_EQ(papx->GetBorderLeft()->FWidth, 0.0) << "a nil border sets nothing else";
}

TEST_F(DocxReaderFixture, RunFontsColoursAndVerticalAlignment)
{
  // Font is the run's font name. An empty Ascii skips that check, while an empty EastAsia means
  // that no East Asian font may have been set. Text matters because the font chosen depends on the
  // script of the characters.
  struct TCase {
    const char* RPr;
    const char16_t* Font;
    const char16_t* Ascii;
    const char16_t* EastAsia;
    const char* Text = "t";
  };
  // With both w:hAnsi and w:ascii given, the run's font name is the w:hAnsi one, and the other is
  // still kept under GetAscii.
  const TCase cases[] = {
      // The East Asian font is kept for East Asian text, not as the run's font.
      {"<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"MS Mincho\"/>", u"Arial", u"Arial", u"MS Mincho"},
      {"<w:rFonts w:hAnsi=\"Cambria\" w:ascii=\"Arial\"/>", u"Cambria", u"Arial", u""},
      // The complex-script font is the font of complex-script text (here
      // Devanagari) only.
      {"<w:rFonts w:cs=\"Mangal\"/>", u"Mangal", u"", u"", "\xE0\xA4\xA8\xE0\xA4\xAE"},
  };
  for (const TCase& c : cases) {
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(ReaderP(ReaderR(c.Text, c.RPr)));
    TQELCHPX* chpx = Para(0)->GetItems(0)->GetCHPX();
    ASSERT_NE(chpx, nullptr) << c.RPr;
    EXPECT_EQ(chpx->GetFontName(), c.Font) << c.RPr;
    if (*c.Ascii) {
      EXPECT_EQ(chpx->GetAscii(), c.Ascii) << c.RPr;
    }
    // Assigned is asked first, so a font that was never set counts as empty here whatever the
    // getter would return for it.
    EXPECT_EQ(chpx->Assigned(zociEastAsia) ? chpx->GetEastAsia() : u"", c.EastAsia) << c.RPr;
  }
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // The same word auto must give two results: 0 for the text colour and the automatic colour for
  // the fill. Sizes are in half points, so 23 is 11.5 pt and the half must not be lost.
  LoadBody(ReaderP(ReaderR("a", "<w:color w:val=\"auto\"/><w:shd w:val=\"clear\" w:fill=\"auto\"/>") +
                   ReaderR("b", "<w:color w:val=\"00FF00\"/><w:vertAlign w:val=\"superscript\"/><w:sz w:val=\"23\"/>")));
  TQELCHPX* a = Para(0)->GetItems(0)->GetCHPX();
  EXPECT_EQ(a->GetColor(), 0u) << "auto text colour is black";
  EXPECT_EQ(a->GetFillColor(), 0xFF000000u) << "auto fill is the automatic colour";
  TQELCHPX* b = Para(0)->GetItems(1)->GetCHPX();
  EXPECT_EQ(b->GetColor(), 0x00FF00u);
  EXPECT_EQ(b->GetSubSuperscript(), zocssSuperscript);
  EXPECT_EQ(b->GetSize(), 11.5);
}

TEST_F(DocxReaderFixture, StylesFindTheirBaseAndNameAndDefaults)
{
  // Child refers to Later before Later is defined, so base and next styles cannot be looked up
  // while the styles are read one after the other unless missing ones are filled in afterwards.
  // The other styles cover a missing name and type, a hidden character style, a numbering style
  // and a table style.
  const std::string styles = WordPart(
      "styles",
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:name w:val=\"child\"/><w:basedOn w:val=\"Later\"/>"
      "<w:next w:val=\"Later\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Later\"><w:name w:val=\"later\"/>"
      "<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
      "<w:style w:styleId=\"NoName\"/>"
      "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr>"
      "<w:semiHidden/><w:uiPriority w:val=\"22\"/></w:style>"
      "<w:style w:type=\"numbering\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/><w:tblPr><w:tblBorders>"
      "<w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style>");
  LoadBody(ReaderP(ReaderR("t"), "<w:pStyle w:val=\"Child\"/>"), {{"word/styles.xml", styles, "styles", ""}});
  TQELStyles* s = Doc->GetStyles();
  auto* child = dynamic_cast<TQELParaStyle*>(s->Find(u"Child"));
  auto* later = dynamic_cast<TQELParaStyle*>(s->Find(u"Later"));
  ASSERT_NE(child, nullptr);
  ASSERT_NE(later, nullptr);
  // Compared as pointers: the link must lead to the very style object in the list, not to an equal
  // copy.
  EXPECT_EQ(child->FBasedOn, later) << "a style may be based on one defined later";
  EXPECT_EQ(child->FNext, later);
  EXPECT_EQ(s->DefaultPara(), later);
  ASSERT_NE(s->Find(u"NoName"), nullptr);
  EXPECT_EQ(s->Find(u"NoName")->FName, u"NoName") << "a style without a name takes its id";
  EXPECT_EQ(s->Find(u"NoName")->Type_(), astPara) << "no type is a paragraph style";
  auto* strong = dynamic_cast<TQELCharStyle*>(s->Find(u"Strong"));
  ASSERT_NE(strong, nullptr);
  EXPECT_TRUE(strong->FCHPX->GetBold());
  EXPECT_TRUE(strong->FHidden);
  EXPECT_EQ(strong->FPriority, 22);
  EXPECT_EQ(s->Find(u"NoList"), nullptr) << "numbering styles are skipped";
  auto* grid = dynamic_cast<TQELTableStyle*>(s->Find(u"Grid"));
  ASSERT_NE(grid, nullptr);
  // The border is given in the style's w:tblPr, so this shows that table properties are read for
  // styles as well as for tables.
  EXPECT_NE(grid->FTAPX->GetBorderInsideHoriz(), nullptr);
  EXPECT_EQ(Para(0)->GetPAPX()->GetStyle(), child);
  // The document defaults give w:sz 22 in half points, hence 11 pt. The font from the same block
  // must also be marked as a default font.
  EXPECT_EQ(Doc->GetMasterCHP()->FSize, 11.0);
  EXPECT_TRUE(Doc->GetMasterCHP()->F_HasDefaultFont);
  // The centring comes from Later, which carries w:default="1", and not from the document
  // defaults, which hold no paragraph properties here.
  EXPECT_EQ(Doc->GetMasterPAP()->FAlignment, zoptaCenter) << "the default style becomes the document default";
}

TEST_F(DocxReaderFixture, NumberingFormatsAndLevelsOutOfRange)
{
  // The abstract list has the id 7 so that it cannot be mistaken for the w:num ids 1 and 2 that
  // point to it. Levels 3 to 7 are not defined, and one level has an index far out of range.
  const std::string numbering = WordPart(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"7\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimalZero\"/><w:lvlText w:val=\"%1.\"/>"
      "<w:lvlJc w:val=\"right\"/><w:suff w:val=\"space\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"none\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"ordinal\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2000000000\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/></w:num>");
  // The first two paragraphs reach list 7 through different w:num ids, the second with the same
  // out-of-range level as the definition. The third names a w:num that does not exist.
  LoadBody(ReaderP(ReaderR("one"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>") +
               ReaderP(ReaderR("two"), "<w:numPr><w:ilvl w:val=\"2000000000\"/><w:numId w:val=\"1\"/></w:numPr>") +
               ReaderP(ReaderR("three"), "<w:numPr><w:numId w:val=\"99\"/></w:numPr>"),
           {{"word/numbering.xml", numbering, "numbering", ""}});
  TQELNumberings* n = Doc->GetNumberings();
  // Find takes the abstract list's id and the level, not the w:numId that paragraphs use.
  TQELNumbering* l0 = n->Find(7, 0);
  ASSERT_NE(l0, nullptr);
  EXPECT_EQ(l0->FStyle, anstDecimal);
  // FStyle holds the basic way of counting and FStyleEx the exact format, so decimalZero is
  // decimal in the first and has its own value in the second.
  EXPECT_EQ(l0->FStyleEx, anstxDecimalZero);
  EXPECT_EQ(l0->FStartVal, 3);
  EXPECT_EQ(l0->FAlign, zoptaRight);
  EXPECT_EQ(l0->FSuffix, 1);
  EXPECT_EQ(l0->FText, u"%1.");
  EXPECT_EQ(n->Find(7, 1)->FStyle, anstNone);
  EXPECT_EQ(n->Find(7, 2)->FStyle, anstDecimal) << "ordinal counts in decimals";
  EXPECT_EQ(n->Find(7, 2)->FStyleEx, anstxOrdinal);
  ASSERT_NE(n->Find(7, 8), nullptr) << "level 2000000000 is clamped to 8";
  EXPECT_EQ(n->Find(7, 8)->FText, u"o");
  // The list has nine levels, 0 to 8, although the file defines four, so the undefined ones in
  // between exist too.
  EXPECT_EQ(n->FindList(7)->Count(), 9);
  EXPECT_EQ(Para(0)->GetPAPX()->GetNumbering(), l0) << "both numIds find the same list";
  // The paragraph's level is clamped in the same way as the definition's. If just one of the two
  // were clamped, the paragraph would miss its numbering.
  EXPECT_EQ(Para(1)->GetPAPX()->GetNumbering(), n->Find(7, 8));
  // An unknown w:numId leaves the paragraph unnumbered and does not stop the load.
  EXPECT_EQ(Para(2)->GetPAPX()->GetNumbering(), nullptr);
}

TEST_F(DocxReaderFixture, SectionKeepsValuesTheFileLeavesOut)
{
  // The page height and the right margin are left out on purpose, and the column count is far
  // above what is accepted. Sizes are twips: 12240 is 612 pt, 1440 is 72 and 720 is 36.
  LoadBody(ReaderP(ReaderR("t")) +
           "<w:sectPr><w:pgSz w:w=\"12240\"/><w:pgMar w:top=\"1440\" w:left=\"720\"/><w:cols w:num=\"100000\" "
           "w:space=\"720\"/><w:titlePg/></w:sectPr>");
  TQELSEP* sep = Doc->GetSEP();
  EXPECT_EQ(sep->FPageWidth, 612.0);
  // A bound is tested and not a number, so the test holds for whatever default height the section
  // has, as long as it is a usable one.
  EXPECT_LT(sep->FPageHeight, 100000.0) << "an absent height is not the not-set marker";
  EXPECT_EQ(sep->FMargTop, 72.0);
  EXPECT_EQ(sep->FMargLeft, 36.0);
  EXPECT_LT(sep->FMargRight, 100000.0);
  EXPECT_TRUE(sep->FTitlePg);
  ASSERT_NE(sep->FCols, nullptr);
  // The count of 100000 is cut to the limit, which is read from QELLimit so that the test follows
  // a change of its value.
  EXPECT_EQ(sep->FCols->Count(), QELLimit(TQELLimit::DocxColumns));
}

TEST_F(DocxReaderFixture, TablesCellsSpansAndMerges)
{
  const std::string tc = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + ReaderP(ReaderR("c")) + "</w:tc>";
  // The first cell continues a merge that no cell above has started and spans 100000 columns. In
  // the second row one cell starts a merge and the next continues one, and the row's height rule
  // comes without a height.
  LoadBody("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
           "<w:tr><w:tc><w:tcPr><w:vMerge/><w:gridSpan w:val=\"100000\"/><w:tcW w:w=\"2500\" w:type=\"pct\"/>"
           "</w:tcPr>" + ReaderP(ReaderR("A1")) + "</w:tc>" + tc + "</w:tr>"
           "<w:tr><w:trPr><w:trHeight w:hRule=\"exact\"/></w:trPr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/>"
           "</w:tcPr>" + ReaderP(ReaderR("A2")) + "</w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>"
           "</w:tbl>" + ReaderP(ReaderR("after")));
  TQELTable* t = Table(0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Count(), 2);
  EXPECT_EQ(t->GetTAPX()->GetWidthType(), atwtPercent);
  // Percent widths are written in fiftieths of a percent: 5000 is 100 % and is held as 1.0, and
  // the cell's 2500 is held as 0.5.
  EXPECT_EQ(t->GetTAPX()->GetWidth(), 1.0);
  TQELTableCell* a1 = t->GetCells(0, 0);
  EXPECT_EQ(a1->GetParas()->_FirstPara()->GetText(), u"A1");
  EXPECT_TRUE(a1->GetMerged()) << "a continue cell in the first row merges with nothing above";
  // The span is clamped to the same limit as the columns of a section, so a tiny file cannot ask
  // for a huge grid.
  EXPECT_EQ(a1->GetGridSpan(), QELLimit(TQELLimit::DocxColumns));
  EXPECT_EQ(a1->GetProps()->FWidthType, atwtPercent);
  EXPECT_EQ(a1->GetProps()->FWidth, 0.5) << "a percent width is held as a fraction of the table's";
  EXPECT_EQ(t->GetRows(1)->FAHeight, 0.0) << "an absent row height keeps the row's own";
  // GetCells takes the column first, then the row: (0, 1) is the cell of A2, which has the
  // restart, and (1, 1) is the cell beside it. Swapping the two would check the wrong cells.
  EXPECT_TRUE(t->GetCells(0, 1)->GetMergedRoot());
  EXPECT_TRUE(t->GetCells(1, 1)->GetMerged());
  // The second row is the table's last, so a merge that reaches it ends there. The cell above in
  // the same column has no w:vMerge and must not be marked as an end.
  EXPECT_TRUE(t->GetCells(1, 1)->GetMergedLast());
  EXPECT_FALSE(t->GetCells(1, 0)->GetMergedLast());
  EXPECT_EQ(t->GetCells(1, 1)->GetParas()->Count(), 1);
  // The table takes up one place in the body's list, so the paragraph after it has index 1.
  EXPECT_EQ(Para(1)->GetText(), u"after");
}

// Tables nested deeper than the limit are read as paragraphs of the cell
// around them: the document loads whole, three levels deep.
TEST_F(DocxReaderFixture, TablesNestedTooDeepAreReadFlat)
{
  // With the limit lowered to 3, five nested tables are enough to pass it, and the test need not
  // know the normal value.
  qeltest::TLimitGuard guard(TQELLimit::DocxTableDepth, 3);
  std::string body = ReaderP(ReaderR("x"));
  // Each turn wraps the body so far in a one-cell table and adds an empty paragraph behind it, so
  // the paragraph with x ends up innermost.
  for (int i = 0; i < 5; ++i) body = "<w:tbl><w:tr><w:tc>" + body + "</w:tc></w:tr></w:tbl><w:p/>";
  const std::string pkg = MakeDocx(body);
  EXPECT_NO_THROW(Load(pkg));
  // Reading flat must still be reported as a limit reached, and no other limit may have been hit
  // on the way.
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxTableDepth));
  TQELLogParas* paras = Doc->GetLogParas();
  for (int level = 1; level <= 3; ++level) {
    ASSERT_GT(paras->Count(), 0);
    ASSERT_EQ(paras->GetItems(0)->Type_(), alptTable) << level;
    paras = static_cast<TQELTable*>(paras->GetItems(0))->GetRows(0)->GetCells(0)->GetParas();
  }
  // The two innermost tables are gone, but their content stays: x, then the empty paragraph behind
  // each of them. That makes three paragraphs, hence three line ends.
  EXPECT_EQ(paras->GetFileText(), u"x\r\n\r\n\r\n");
}

TEST_F(DocxReaderFixture, PageBreakOpeningAParagraphStaysAtItsStart)
{
  // The break comes before any text of the second paragraph. Both sides are checked: it must not
  // move to the end of the paragraph before, and it must still be the first run of its own.
  LoadBody(ReaderP(ReaderR("one")) + ReaderP("<w:r><w:br w:type=\"page\"/></w:r>" + ReaderR("two")));
  EXPECT_FALSE(Para(0)->CRLast()->IsPageBreak());
  EXPECT_EQ(Para(0)->GetText(), u"one");
  EXPECT_TRUE(Para(1)->CRFirst()->IsPageBreak());
  EXPECT_EQ(Para(1)->CRLast()->GetText(), u"two");
}

TEST_F(DocxReaderFixture, FieldsHyperlinksAndBookmarks)
{
  // Five paragraphs, checked by index below: a HYPERLINK built from field characters, a simple
  // field, two bookmarks, a link to a bookmark and a DATE field whose instruction has blanks
  // around it.
  const std::string body =
      ReaderP("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\">HYPERLINK \"http://example.com/\"</w:instrText></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
              ReaderR("link text", "<w:i/>") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
      ReaderP("<w:fldSimple w:instr=\" PAGE \">" + ReaderR("7") + "</w:fldSimple>") +
      ReaderP("<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>"
              "<w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/>" + ReaderR("marked") + "<w:bookmarkEnd w:id=\"1\"/>") +
      ReaderP("<w:hyperlink w:anchor=\"Mark\">" + ReaderR("go") + "</w:hyperlink>") +
      ReaderP("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> DATE </w:instrText></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + ReaderR("today") +
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  LoadBody(body);
  // The HYPERLINK field becomes one hyperlink run with the result text and
  // the formatting of the field's text.
  TQELLogPara* p0 = Para(0);
  // The begin, instruction, separator and end runs must not survive as runs of their own, so one
  // run is left of five.
  ASSERT_EQ(p0->Count(), 1);
  ASSERT_EQ(p0->GetItems(0)->Type_(), acrtHyperlink);
  EXPECT_EQ(p0->GetItems(0)->GetText(), u"link text");
  ASSERT_NE(p0->GetItems(0)->GetCHPX(), nullptr);
  EXPECT_TRUE(p0->GetItems(0)->GetCHPX()->GetItalic());
  EXPECT_EQ(static_cast<TQELCharRunHyperlink*>(p0->GetItems(0))->GetHyperlink()->FAddress, u"http://example.com/");
  EXPECT_EQ(Para(1)->GetItems(0)->Type_(), acrtSimpleField);
  EXPECT_EQ(Para(1)->GetText(), u"7");
  // The _GoBack bookmark is dropped on reading while Mark is kept; the count of 1 below confirms
  // that nothing else was added.
  EXPECT_EQ(Doc->GetBookmarks()->Find(u"_GoBack"), nullptr);
  TQELBookmark* mark = Doc->GetBookmarks()->Find(u"Mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(Doc->GetBookmarks()->Count(), 1);
  EXPECT_EQ(mark->GetPlainText(), u"marked");
  EXPECT_TRUE(mark->IsRange());
  // A w:hyperlink with just an anchor gives the same kind of run as the HYPERLINK field.
  EXPECT_EQ(Para(3)->GetItems(0)->Type_(), acrtHyperlink);
  EXPECT_EQ(Para(3)->GetText(), u"go");
  // An instruction that opens with a blank stays a complex field: begin,
  // separator, result, end.
  TQELLogPara* p4 = Para(4);
  // The instruction is not a run of its own. It is read from the opening run through AsComplex,
  // with its blanks kept, and so the result text stands at index 2.
  ASSERT_EQ(p4->Count(), 4);
  EXPECT_EQ(p4->GetItems(0)->Type_(), acrtLinked);
  EXPECT_EQ(p4->GetItems(2)->GetText(), u"today");
  EXPECT_EQ(static_cast<TQELCharRunLinked*>(p4->GetItems(0))->AsComplex()->GetInstrText(), u" DATE ");
}

TEST_F(DocxReaderFixture, TrackedInsertionsAndDeletionsCarryRevisions)
{
  // Deleted text comes in w:delText instead of w:t, so the reader has to know both. The deletion
  // has no date, which must not keep it from getting a revision.
  LoadBody(ReaderP("<w:ins w:id=\"5\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\">" + ReaderR("new") +
                   "</w:ins><w:del w:id=\"6\" w:author=\"Bob\"><w:r><w:delText>old</w:delText></w:r></w:del>"));
  TQELLogPara* p = Para(0);
  ASSERT_EQ(p->Count(), 2);
  EXPECT_EQ(p->GetItems(0)->GetText(), u"new");
  ASSERT_NE(p->GetItems(0)->GetRevision(), nullptr);
  EXPECT_EQ(p->GetItems(0)->GetRevision()->FRevType, artInsert);
  EXPECT_EQ(p->GetItems(0)->GetRevision()->FAuthor, u"Ann");
  // The deleted run stays in the paragraph, marked by its revision, and its text is read with
  // GetRawText.
  EXPECT_EQ(p->GetItems(1)->GetRawText(), u"old");
  EXPECT_EQ(p->GetItems(1)->GetRevision()->FRevType, artDelete);
}

TEST_F(DocxReaderFixture, SettingsAreFoundByNamespaceAndHonourTheirValue)
{
  // A TabWidth of -1 means that the document's own default must stay.
  struct TCase {
    std::string Settings;
    bool Track;
    double TabWidth;
  };
  const std::string ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  // The third case binds the right namespace to the prefix x and must be read; the fourth keeps
  // the usual prefix w but binds it to another namespace and must be ignored. The last has a tab
  // stop without a value, which must not turn into a width of 0. Widths are twips, so 720 is 36 pt
  // and 360 is 18.
  const TCase cases[] = {
      {"<w:settings xmlns:w=\"" + ns + "\"><w:trackRevisions/><w:defaultTabStop w:val=\"720\"/></w:settings>",
       true, 36.0},
      {"<w:settings xmlns:w=\"" + ns + "\"><w:trackRevisions w:val=\"false\"/></w:settings>", false, -1},
      {"<x:settings xmlns:x=\"" + ns + "\"><x:trackRevisions/><x:defaultTabStop x:val=\"360\"/></x:settings>", true,
       18.0},
      {"<w:settings xmlns:w=\"urn:other\"><w:trackRevisions/></w:settings>", false, -1},
      {"<w:settings xmlns:w=\"" + ns + "\"><w:defaultTabStop/></w:settings>", false, -1},
  };
  for (const TCase& c : cases) {
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    // Read before the load, since the load may change it. The new document of each case makes this
    // the untouched default.
    const double before = Doc->GetDOP()->FTabWidth;
    LoadBody(ReaderP(ReaderR("t")), {{"word/settings.xml", c.Settings, "settings", ""}});
    EXPECT_EQ(Doc->GetRevision()->GetTrackChanges(), c.Track) << c.Settings;
    EXPECT_EQ(Doc->GetDOP()->FTabWidth, c.TabWidth < 0 ? before : c.TabWidth) << c.Settings;
  }
}

TEST_F(DocxReaderFixture, HostilePackagesGiveClearErrorsAndLeaveTheDocument)
{
  const std::string notZip = "this is not a zip archive at all";
  EXPECT_THROW(Load(notZip), QELException);
  // A well-formed archive that lacks the main document part, so the error must come from the
  // package's content and not from the ZIP reading.
  const std::string noDocument = opctest::MakeZip({{"[Content_Types].xml", opctest::ContentTypesXml()}});
  EXPECT_THROW(Load(noDocument), QELException);
  const std::string good = MakeDocx(ReaderP(ReaderR("t")));
  // Both cuts fall well inside the archive, so its directory at the end is lost along with part of
  // the entries.
  for (size_t cut : {good.size() / 4, good.size() / 2}) {
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    const std::string part = good.substr(0, cut);
    EXPECT_THROW(Load(part), QELException) << cut;
  }
  // Cut off its end record, every entry whole: read from the local headers.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // The end record of a ZIP archive without a comment is 22 bytes long, so this removes that
  // record and nothing else.
  EXPECT_NO_THROW(Load(good.substr(0, good.size() - 22)));
  EXPECT_EQ(Doc->GetFileText().substr(0, 1), u"t");
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // The archive is whole here but the XML is not well formed: the tags closing the document do not
  // match the open w:t. Such a body must give an error, not a document that holds the text up to
  // that point.
  EXPECT_THROW(Load(MakeDocx("<w:p><w:r><w:t>unclosed")), QELException);
}
