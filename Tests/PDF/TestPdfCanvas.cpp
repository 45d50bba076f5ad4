// The canvas: operators, font selection and the text it writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/Strings.h"

namespace {

using qelpdftest::DeterministicDoc;

// A page to draw on and what its content stream holds so far.
class PdfCanvasTest : public ::testing::Test {
 protected:
  // A test that needs other fonts or PDF/A-1 calls Use again, which replaces the document made
  // here.
  void SetUp() override { Use(qelpdftest::FixedFonts()); }
  // Replaces the document, its page and Canvas together. The former document is destroyed by the
  // assignment, so font pointers taken from it must not be used after this call. The page is added
  // first because a canvas without one has no contents to read.
  void Use(std::shared_ptr<TPdfFontProvider> AFonts, bool APDFA1 = false)
  {
    Doc = DeterministicDoc(APDFA1, nullptr, std::move(AFonts));
    Doc->AddPage();
    Canvas = Doc->GetCanvas();
  }
  // Renders the whole content stream of the current page. GetContents is null while there is no
  // page, so this needs the page that Use adds.
  std::string Content() { return Canvas->GetContents()->GetWriter().ToPDFString(); }
  // The content written by one call alone.
  std::string ContentOf(const std::function<void()>& ADraw)
  {
    // The earlier length marks where the new output begins, which works because drawing only
    // appends to the stream. A font selected before the call therefore leaves its "Tf" out of the
    // result.
    const size_t before = Content().size();
    ADraw();
    return Content().substr(before);
  }
  // The hex digits of a character's glyph in the document's TrueType font
  // (either half: the glyphs are kept by the WinAnsi half).
  std::string GlyphHex(TPdfFont* AFont, char16_t AChar)
  {
    auto* ttf = dynamic_cast<TPdfFontTrueType*>(AFont);
    if (ttf->GetUnicode() && ttf->GetWinAnsiFont()) ttf = ttf->GetWinAnsiFont();
    // The call returns an index into the used characters and adds the character if it is new, so
    // this works both before and after the text is drawn. A character that the font lacks gives
    // glyph 0, hence "0000".
    const int32_t i = ttf->FindOrAddUsedWideChar(AChar);
    char buf[8];
    // Four padded digits are the two bytes of one glyph in a hex string, so the results for
    // several characters can be joined with + to give the string expected in the page.
    std::snprintf(buf, sizeof buf, "%04X", ttf->GetUsedWide()[size_t(i)].Glyph);
    return buf;
  }

  // Doc owns the canvas; Canvas is a plain pointer to it and has to be fetched again whenever Doc
  // changes.
  std::unique_ptr<TPdfDocument> Doc;
  TPdfCanvas* Canvas = nullptr;
};

TEST_F(PdfCanvasTest, OperatorsWriteTheirSyntax)
{
  // Draw makes the calls, and Written is the exact text they must append, line ends included.
  struct TOpCase {
    std::function<void(TPdfCanvas&)> Draw;
    const char* Written;
  };
  // The cases run in order on one canvas, so spacing and scaling set by one are still in force for
  // the next. Some values change on the way out: 3.333 is written as 3.33, colours keep red in the
  // low byte so 0x0000FF becomes "1 0 0 rg", and CMYK parts are percentages, 25 giving 0.25. A
  // dash whose first length is 0 is written as an empty array, as {0, 2} shows.
  const TOpCase cases[] = {
      {[](TPdfCanvas& c) { c.GSave(); c.GRestore(); }, "q\nQ\n"},
      {[](TPdfCanvas& c) { c.ConcatToCTM(1, 0, 0, 1, 2.5, 3, 2); }, "1.00 0.00 0.00 1.00 2.50 3.00 cm\n"},
      {[](TPdfCanvas& c) { c.SetFlat(3); }, "3 i\n"},
      {[](TPdfCanvas& c) { c.SetLineCap(lcRound_End); c.SetLineJoin(ljBevelJoin); }, "1 J\n2 j\n"},
      {[](TPdfCanvas& c) { c.SetDash({}, 0); }, "[] 0 d\n"},
      {[](TPdfCanvas& c) { c.SetDash({3, 1}, 0); }, "[3 1 ] 0 d\n"},
      {[](TPdfCanvas& c) { c.SetDash({0, 2}, 1); }, "[] 1 d\n"},
      {[](TPdfCanvas& c) { c.SetLineWidth(0.5); c.SetMiterLimit(10); }, "0.5 w\n10 M\n"},
      {[](TPdfCanvas& c) { c.MoveTo(1, 2); c.LineTo(3.333, 4); }, "1 2 m\n3.33 4 l\n"},
      {[](TPdfCanvas& c) { c.CurveToC(1, 2, 3, 4, 5, 6); c.CurveToV(1, 2, 3, 4); c.CurveToY(1, 2, 3, 4); },
       "1 2 3 4 5 6 c\n1 2 3 4 v\n1 2 3 4 y\n"},
      {[](TPdfCanvas& c) { c.Rectangle(10, 822, 100, -50); }, "10 822 100 -50 re\n"},
      {[](TPdfCanvas& c) {
         // Twelve calls give twelve operators in call order; this checks the spelling and is no
         // meaningful path. Clip and EoClip write just W and W*, so a caller must still end the
         // path with a painting operator or NewPath for the clip to take effect.
         c.Closepath(); c.NewPath(); c.Stroke(); c.ClosePathStroke(); c.Fill(); c.EoFill(); c.FillStroke();
         c.ClosepathFillStroke(); c.EofillStroke(); c.ClosepathEofillStroke(); c.Clip(); c.EoClip();
       },
       "h\nn\nS\ns\nf\nf*\nB\nb\nB*\nb*\nW\nW*\n"},
      {[](TPdfCanvas& c) { c.SetRGBFillColor(0x0000FF); c.SetRGBStrokeColor(0xFF0000); }, "1 0 0 rg\n0 0 1 RG\n"},
      {[](TPdfCanvas& c) { c.SetCMYKFillColor(100, 50, 0, 25); c.SetCMYKStrokeColor(0, 0, 0, 100); },
       "1 0.5 0 0.25 k\n0 0 0 1 K\n"},
      {[](TPdfCanvas& c) { c.BeginText(); c.MoveTextPoint(1, 2); c.SetTextMatrix(1, 0, 0, 1, 5, 6); c.MoveToNextLine(); c.EndText(); },
       "BT\n1 2 Td\n1 0 0 1 5 6 Tm\nT*\nET\n"},
      {[](TPdfCanvas& c) { c.SetTextRenderingMode(trStroke); c.SetTextRise(1.5f); }, "1 Tr\n1.5 Ts\n"},
      // Spacing is written only when it changes; the scaling without its clamp.
      {[](TPdfCanvas& c) { c.SetCharSpace(1); c.SetCharSpace(1); c.SetWordSpace(1.5f); c.SetLeading(12); },
       "1 Tc\n1.5 Tw\n12 TL\n"},
      {[](TPdfCanvas& c) { c.SetHorizontalScaling(50); c.SetHorizontalScaling(50); }, "50 Tz\n"},
      // The page keeps the clamped value (10), so an out-of-range value
      // differs from it every time and is written every time, unclamped.
      {[](TPdfCanvas& c) { c.SetHorizontalScaling(5); c.SetHorizontalScaling(5); }, "5 Tz\n5 Tz\n"},
  };
  // The cases have no names, so the trace gives the index of the one that failed.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ContentOf([&] { cases[i].Draw(*Canvas); }), cases[i].Written);
  }
}

TEST_F(PdfCanvasTest, HelloWithATrueTypeFont)
{
  // SetFont writes its "Tf" at once, outside any text block, which is why the TextOut below shows
  // none.
  TPdfFont* f = Canvas->SetFont("Arial", 12, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetShortCut(), "F0");
  EXPECT_EQ(ContentOf([&] { Canvas->TextOut(10, 20, "Hello"); }), "BT\n10 20 Td\n(Hello) Tj\nET\n");
  // The same font and size again: no second "Tf".
  EXPECT_EQ(ContentOf([&] { Canvas->SetFont("Arial", 12, 0); }), "");
  // The family is matched without regard to case, so this is still F0 and just the size differs. A
  // new size alone is enough for another "Tf".
  EXPECT_EQ(ContentOf([&] { Canvas->SetFont("arial", 14, 0); }), "/F0 14 Tf\n");
  // Position 0 shows that the first selection opened the page's stream.
  EXPECT_EQ(Content().find("/F0 12 Tf\n"), 0u);
}

TEST_F(PdfCanvasTest, LatinAndGreekAlternateBetweenTheTwoHalves)
{
  TPdfFont* f = Canvas->SetFont("Arial", 12, 0);
  // The Greek letters cannot be written in the WinAnsi half, so the text is cut into three runs
  // inside one BT/ET block: a literal string, a hex string of glyphs after a switch to F1, and a
  // literal string after the switch back to F0.
  const std::string text = ContentOf([&] { Canvas->TextOutW(0, 0, u"ab\u03b1\u03b2cd"); });
  auto* unicodeHalf = dynamic_cast<TPdfFontTrueType*>(f)->GetUnicodeFont();
  ASSERT_NE(unicodeHalf, nullptr);
  EXPECT_EQ(unicodeHalf->GetShortCut(), "F1");
  const std::string greek = GlyphHex(f, u'\u03b1') + GlyphHex(f, u'\u03b2');
  EXPECT_EQ(text, "BT\n0 0 Td\n(ab) Tj\n/F1 12 Tf\n<" + greek + "> Tj\n/F0 12 Tf\n(cd) Tj\nET\n");
  // Glyph 0 for both letters would also satisfy the comparison above, so this makes sure that the
  // font really has them.
  EXPECT_NE(greek, "00000000");
}

TEST_F(PdfCanvasTest, MissingCharactersFallBack)
{
  TPdfFont* f = Canvas->SetFont("Arial", 12, 0);
  // The white chess king: in DejaVu Sans, not in Liberation Sans.
  const std::string text = ContentOf([&] { Canvas->TextOutW(0, 0, u"\u2654"); });
  // Glyph 0 in Arial proves that the character had to come from another font.
  EXPECT_EQ(GlyphHex(f, u'\u2654'), "0000");
  // The page's current font is the one selected last, so after the drawing it is the fallback font
  // and no longer the one SetFont returned.
  TPdfFont* current = Doc->GetCanvas()->GetPage()->GetFont();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetName(), "DejaVuSans");
  EXPECT_TRUE(current->GetUnicode());
  EXPECT_NE(text.find("/" + current->GetShortCut() + " 12 Tf\n<" + GlyphHex(current, u'\u2654') + "> Tj\n"),
            std::string::npos)
      << text;
  EXPECT_GT(Canvas->UnicodeTextWidth(u"\u2654"), 0);
  // 600 * 12 / 1000 = 7.2 is the width of a character that no font has. A different value shows
  // that the fallback font was measured.
  EXPECT_NE(Canvas->UnicodeTextWidth(u"\u2654"), 600 * 12 / 1000.0f);
}

TEST_F(PdfCanvasTest, WithoutFallbackMissingCharactersMeasure600)
{
  Use(qelpdftest::ArialOnly());
  Canvas->SetFont("Arial", 10, 0);
  // Each character counts 600 thousandths of the font size, so two of them at size 10 measure 12.
  EXPECT_FLOAT_EQ(Canvas->UnicodeTextWidth(u"\u4e2d\u6587"), 2 * 600 * 10 / 1000.0f);
  // Shown anyway, as the missing glyph.
  EXPECT_NE(ContentOf([&] { Canvas->ShowText(std::u16string_view(u"\u4e2d")); }).find("<0000> Tj"),
            std::string::npos);
}

TEST_F(PdfCanvasTest, CharactersNoFontHasKeepTheirText)
{
  // Shown as the missing glyph (or "?" in the standard font when no
  // TrueType font exists at all) inside a span whose ActualText holds the
  // characters; a surrogate pair is one span of two glyphs, as it measures.
  struct TMissingCase {
    // Name labels the case in a failure message, Fonts is the provider for its document, and Span
    // is the exact run of operators expected for the missing characters.
    const char* Name;
    std::shared_ptr<TPdfFontProvider> Fonts;
    std::u16string Text;
    std::string Span;
  };
  // ActualText is UTF-16 in hex, with the byte order mark FEFF in front. U+1F600 is the pair D83D
  // DE00, so its span holds two glyphs of four zeros each. The last case has two missing
  // characters side by side, and they share one span and one ActualText.
  const TMissingCase cases[] = {
      {"no fallback", qelpdftest::ArialOnly(), u"a\u0378b", "/Span<</ActualText<FEFF0378>>>BDC\n<0000> Tj\nEMC\n"},
      {"fallback lacks it too", qelpdftest::FixedFonts(), u"a\u0378b",
       "/Span<</ActualText<FEFF0378>>>BDC\n<0000> Tj\nEMC\n"},
      {"surrogate pair", qelpdftest::FixedFonts(), u"a\U0001F600b",
       "/Span<</ActualText<FEFFD83DDE00>>>BDC\n<00000000> Tj\nEMC\n"},
      {"no TrueType font", QELPdfFileFontProvider({}), u"a\u4e2d\u6587b",
       "/Span<</ActualText<FEFF4E2D6587>>>BDC\n(\?\?) Tj\nEMC\n"},
  };
  for (const TMissingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a new document, so fonts loaded by an earlier one cannot supply the glyphs.
    Use(c.Fonts);
    Canvas->SetFont("Arial", 10, 0);
    const std::string text = ContentOf([&] { Canvas->TextOutW(0, 0, c.Text); });
    const size_t span = text.find(c.Span);
    ASSERT_NE(span, std::string::npos) << text;
    // The Latin letters around it stay literal text.
    EXPECT_LT(text.find("(a) Tj\n"), span);
    EXPECT_GT(text.find("(b) Tj\n"), span);
    // One BDC means that neighbouring missing characters were gathered into a single span.
    EXPECT_EQ(qelpdftest::CountOf(text, "BDC"), 1u);
  }
}

TEST_F(PdfCanvasTest, PdfA1NeedsAGlyphForEveryCharacter)
{
  Use(qelpdftest::ArialOnly(), true);
  Canvas->SetFont("Arial", 10, 0);
  // The message is part of what is tested, so the exception is caught by hand; FAIL is reached
  // only when TextOutW returns normally.
  try {
    Canvas->TextOutW(0, 0, u"\u4e2d");
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(),
                 "PDFA/1 expects font fallback to be enabled, and the required font is not available on this system");
  }
}

TEST_F(PdfCanvasTest, FontNamesMapToInstalledFamilies)
{
  struct TNameCase {
    const char* Asked;
    TPdfFontStyles Style;
    bool Fixed;
    const char* BaseFont;
  };
  // The expected name is the family without its spaces, then a comma and the style. "Times" and
  // "HELVETICA Neue" are mapped to a related family, while an unknown name ends at the fallback
  // family.
  const TNameCase cases[] = {
      {"Times New Roman", PdfStyle(pfsBold) | PdfStyle(pfsItalic), false, "TimesNewRoman,BoldItalic"},
      {"Times", 0, false, "TimesNewRoman"},
      {"HELVETICA Neue", PdfStyle(pfsBold), false, "Arial,Bold"},
      {"No Such Font", 0, false, "DejaVuSans"},
      {"dejavu sans", PdfStyle(pfsItalic), false, "DejaVuSans,Italic"},
  };
  for (const TNameCase& c : cases) {
    TPdfFont* f = Canvas->SetFont(c.Asked, 10, c.Style, -1, -1, c.Fixed);
    ASSERT_NE(f, nullptr) << c.Asked;
    EXPECT_EQ(f->GetName(), c.BaseFont) << c.Asked;
  }
  // A missing family with neither fallback nor Arial: no font.
  Use(QELPdfFileFontProvider({}));
  // A null result is possible even for "Arial", so callers have to check it before using the font.
  EXPECT_EQ(Canvas->SetFont("Arial", 10, 0), nullptr);
}

TEST_F(PdfCanvasTest, StandardFontsReplaceTheirLookAlikes)
{
  // This has to come before SetFont, because the choice between a standard font and an installed
  // one is made there.
  Doc->SetStandardFontsReplace(true);
  EXPECT_EQ(Canvas->SetFont("Times", 12, 0)->GetName(), "Times-Roman");
  EXPECT_EQ(Canvas->SetFont("Times New Roman", 12, PdfStyle(pfsBold) | PdfStyle(pfsItalic))->GetName(),
            "Times-BoldItalic");
  EXPECT_EQ(Canvas->SetFont("arial", 12, PdfStyle(pfsItalic))->GetName(), "Helvetica-Oblique");
  TPdfFont* courier = Canvas->SetFont("Courier New", 12, 0);
  EXPECT_EQ(courier->GetName(), "Courier");
  // The document knows the widths of standard fonts for measuring, although the saved file has
  // none.
  EXPECT_EQ(courier->GetAnsiCharWidth("W", 1), 600);
  Canvas->TextOut(1, 2, "x");
  const std::string pdf = qelpdftest::SaveToString(*Doc);
  EXPECT_NE(pdf.find("/Type/Font/Subtype/Type1/Encoding/WinAnsiEncoding/FirstChar 32/LastChar 255/BaseFont/Times-Roman"),
            std::string::npos);
  EXPECT_EQ(pdf.find("/Widths"), std::string::npos) << "the standard widths stay internal";
}

TEST_F(PdfCanvasTest, ShapesAndPlacedImages)
{
  // The box has centre (5, 10) and radii 5 and 10. Control points lie about 0.5523 of a radius
  // from the centre lines: 5 - 2.76 = 2.24 across and 10 - 5.52 = 4.48 up. Four curves start and
  // end at the left middle, and painting is left to the caller.
  EXPECT_EQ(ContentOf([&] { Canvas->Ellipse(0, 0, 10, 20); }),
            "0 10 m\n0 4.48 2.24 0 5 0 c\n7.76 0 10 4.48 10 10 c\n10 15.52 7.76 20 5 20 c\n"
            "2.24 20 0 15.52 0 10 c\n");
  // The last two arguments are whole corner diameters: 20 gives a radius of 10, so the first edge
  // runs from x = 10 to 100 - 10 = 90.
  const std::string rr = ContentOf([&] { Canvas->RoundRect(0, 0, 100, 50, 20, 10); });
  EXPECT_EQ(rr.substr(0, 14), "10 0 m\n90 0 l\n");
  EXPECT_EQ(rr.substr(rr.size() - 2), "h\n");
  TPdfBitmap bmp(1, 1, pf24bit);
  const std::string name = Doc->CreateOrGetImage(bmp);
  // An image fills the unit square, so the matrix scales it to 20 by 10 and moves it to (1, 2).
  // The q and Q keep that matrix from later drawing.
  EXPECT_EQ(ContentOf([&] { Canvas->DrawXObject(1, 2, 20, 10, name); }),
            "q\n20.000000 0.000000 0.000000 10.000000 1.000000 2.000000 cm\n/QelImg0 Do\nQ\n");
  // The clip rectangle comes before the matrix, so 3 4 5 6 are page coordinates and are not scaled
  // with the image.
  EXPECT_EQ(ContentOf([&] { Canvas->DrawXObjectEx(1, 2, 20, 10, 3, 4, 5, 6, name); }),
            "q\n3 4 5 6 re\nW\nn\n20.000000 0.000000 0.000000 10.000000 1.000000 2.000000 cm\n/QelImg0 Do\nQ\n");
  EXPECT_NE(Canvas->GetPage()->GetResources("XObject")->ValueByName("QelImg0"), nullptr);
}

TEST_F(PdfCanvasTest, TextRectangles)
{
  Doc->SetStandardFontsReplace(true);
  Canvas->SetFont("Helvetica", 10, 0);
  // "ab" is 11.12 wide: right-justified in 100 it starts at 100 - 11.
  EXPECT_EQ(ContentOf([&] { Canvas->TextRect(PdfRect(0, 100, 100, 80), "ab", paRightJustify, false); }),
            "BT\n89 91.5 Td\n(ab) Tj\nET\n");
  // Centred, "ab" starts at (100 - 11.12) / 2 = 44.44, written as 44. With clipping on, the
  // rectangle becomes the clip path inside q and Q, so the clip ends with this text.
  EXPECT_EQ(ContentOf([&] { Canvas->TextRect(PdfRect(0, 100, 100, 80), "ab", paCenter, true); }),
            "q\n0 100 m\n0 80 l\n100 80 l\n100 100 l\nh\nW\nn\nBT\n44 91.5 Td\n(ab) Tj\nET\nQ\n");
  Canvas->SetLeading(12);
  const std::string lines =
      ContentOf([&] { Canvas->MultilineTextRect(PdfRect(0, 100, 30, 0), "aaa bbb ccc\r\nd", true); });
  // At size 10 "aaa" is 16.68 wide and "aaa bbb" 36.14, too much for 30. Each word thus takes its
  // own line, and "d" follows the line break: four lines, four T*.
  EXPECT_EQ(qelpdftest::CountOf(lines, "T*\n"), 4u) << lines;
  // The index counts from 1 and moves past each returned word, from 1 to 4 to 8 here. A word keeps
  // the space or line break that ends it.
  size_t index = 1;
  EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd\r\nef", index), "ab ");
  EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd\r\nef", index), "cd\r\n");
  EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd\r\nef", index), "ef");
}

TEST_F(PdfCanvasTest, NothingIsWrittenWithoutAPage)
{
  TPdfDocument doc(false, 0, false, nullptr, qelpdftest::FixedFonts());
  TPdfCanvas* c = doc.GetCanvas();
  // Drawing without a page is ignored silently, whereas GetPage throws and GetContents answers
  // null.
  EXPECT_NO_THROW(c->MoveTo(1, 2));
  EXPECT_NO_THROW(c->TextOutW(1, 2, u"x"));
  EXPECT_THROW(c->GetPage(), EPdfInvalidOperation);
  EXPECT_EQ(c->GetContents(), nullptr);
}

}  // namespace
