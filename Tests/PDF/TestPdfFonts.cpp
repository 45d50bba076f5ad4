// Fonts: the two halves of a TrueType font, widths, ToUnicode maps,
// embedding and names.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/CodePage.h"
#include "Platform/Strings.h"

namespace {

using qelpdftest::CountOf;
using qelpdftest::DeterministicDoc;
using qelpdftest::SaveToString;

// Checks how fonts end up in a saved PDF by drawing short strings, saving the document to a
// string, and searching its bytes or handing the file to outside readers. A font can be written as
// two halves, a WinAnsi one for Latin text and an Identity-H one addressed by glyph number, and
// much here turns on which characters pull in the second half. WidthsOfW reads the widths the
// engine wrote and FontToolsWidths computes them independently from the font file, both as
// glyph-to-width maps that can be compared directly. The remaining tests cover subset tags,
// ToUnicode blocks and the lookup of a face inside a font collection.
const char* const kCaladea = "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf";

// The "W" array of the only descendant font: glyph to width.
std::map<int, int> WidthsOfW(const std::string& APdf)
{
  // Reads glyph and width in strict alternation, so it relies on each bracket holding a single
  // width; several widths in one bracket would be paired wrongly. A PDF without a "/W [" gives an
  // empty map.
  std::map<int, int> r;
  const size_t at = APdf.find("/W [");
  if (at == std::string::npos) return r;
  // The length reaches one past the start of "]]", keeping the bracket that closes the last width.
  // "/W [3[278]5[556]]" yields "3[278]5[556]", which the loop below turns into the plain numbers 3
  // 278 5 556.
  std::string w = APdf.substr(at + 4, APdf.find("]]", at) - at - 3);
  for (char& c : w)
    if (c == '[' || c == ']') c = ' ';
  std::istringstream in(w);
  int glyph, width;
  while (in >> glyph >> width) r[glyph] = width;
  return r;
}

// Advance widths per character from the font file, scaled to 1/1000 em by
// fontTools: the judge of the widths written.
std::map<int, int> FontToolsWidths(const std::string& AFontFile, const std::u16string& AChars)
{
  std::string codes;
  // Each code is followed by a comma, so the list ends in an empty piece, which the script's "if
  // x" drops.
  for (char16_t c : AChars) codes += std::to_string(int(c)) + ",";
  // An advance of 569 in a font of 2048 units per em gives 277.8 and is printed as 278. A
  // character missing from the font's cmap raises an error in the script, so the run fails and is
  // reported below instead of silently leaving out a glyph.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); upem = f['head'].unitsPerEm\n"
      "for c in [int(x) for x in sys.argv[2].split(',') if x]:\n"
      "    g = cmap[c]; print(f.getGlyphID(g), round(f['hmtx'][g][0] * 1000 / upem))\n";
  const auto r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, AFontFile, codes});
  std::map<int, int> out;
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream in(r.Out);
  int glyph, width;
  while (in >> glyph >> width) out[glyph] = width;
  return out;
}

// The curly quotes and the euro lie outside Latin-1 but do have bytes in Windows code page 1252,
// so they must not bring in the Type0 half. With no glyph numbers shown and no PDF/A, no font file
// is written either.
TEST(PdfFonts, LatinTextNeedsOnlyTheWinAnsiHalf)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  doc->GetCanvas()->SetFont("Arial", 12, 0);
  doc->GetCanvas()->TextOutW(10, 10, u"Caf\u00e9 \u201cquoted\u201d \u20ac5");
  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(CountOf(pdf, "/Subtype/TrueType"), 1u);
  EXPECT_EQ(CountOf(pdf, "/Subtype/Type0"), 0u);
  EXPECT_EQ(pdf.find("FontFile2"), std::string::npos);
  // The search string fixes the order of the dictionary's keys as well as their values, so writing
  // the same keys in another order fails here.
  EXPECT_NE(pdf.find("/BaseFont/Arial/Subtype/TrueType/Encoding/WinAnsiEncoding"), std::string::npos);
  // Bytes 32 (space) .. 233 (e acute) are listed; unused ones as 0.
  EXPECT_NE(pdf.find("/FirstChar 32/LastChar 233/Widths [278 "), std::string::npos);
}

TEST(PdfFonts, PdfA1EmbedsTheSubset)
{
  auto doc = DeterministicDoc(true);
  doc->AddPage();
  doc->GetCanvas()->SetFont("Arial", 12, 0);
  // The alpha has no WinAnsi byte, so this one string needs both halves of the font.
  doc->GetCanvas()->TextOutW(10, 10, u"Hi \u03b1");
  const std::string pdf = SaveToString(*doc);
  ASSERT_NE(pdf.find("/FontFile2 "), std::string::npos);
  EXPECT_NE(pdf.find("/Length1 "), std::string::npos);
  EXPECT_NE(pdf.find("/CIDToGIDMap/Identity"), std::string::npos);
  // Much smaller than the whole font.
  auto* ttf = dynamic_cast<TPdfFontTrueType*>(doc->GetFontList()[0].get());
  ASSERT_NE(ttf, nullptr);
  ASSERT_NE(ttf->GetFontFile2(), nullptr);
  const std::string data = qelpdftest::StreamData(qelpdftest::ObjectText(pdf, ttf->GetFontFile2()->GetObjectNumber()));
  const std::string whole = qeltest::ReadFile(std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf");
  // The lower bound rules out an empty or stub stream; the upper one, a quarter of the source
  // file, rules out the whole font.
  EXPECT_GT(data.size(), 1000u);
  EXPECT_LT(data.size(), whole.size() / 4);
}

TEST(PdfFonts, FontsShowingGlyphNumbersAreEmbeddedWithoutPdfA)
{
  // Identity-H numbers the glyphs of one font file: a font that shows text
  // through it is embedded as a subset, whatever the settings; a font that
  // only measured such text, or shows only WinAnsi text, is not.
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  // Shown is drawn and Measured is only passed to the width function. Ignored puts the family on
  // the ignore list, and Embedded is the expected outcome.
  struct TEmbedCase {
    const char* Name;
    std::u16string Shown, Measured;
    bool Ignored;
    bool Embedded;
  };
  const TEmbedCase cases[] = {
      {"Latin only", u"Caf\u00e9 \u20ac5", u"", false, false},
      {"Greek shown", u"Hi \u03b1\u03b2", u"", false, true},
      {"Greek only measured", u"Hi", u"\u03b1\u03b2", false, false},
      {"Greek shown, family on the ignore list", u"Hi \u03b1\u03b2", u"", true, true},
  };
  for (const TEmbedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = DeterministicDoc();
    if (c.Ignored) {
      // Embedding is switched on as well, so that the ignore list has something to hold back. The
      // Greek glyphs must still get their font file, because Identity-H text cannot be read
      // without it.
      doc->SetEmbeddedTTF(true);
      doc->GetEmbeddedTTFIgnore().push_back("Arial");
    }
    doc->AddPage();
    doc->GetCanvas()->SetFont("Arial", 12, 0);
    // Measuring comes before drawing on the same font, so glyphs that were merely measured have
    // had their chance to be counted wrongly as shown.
    if (!c.Measured.empty()) doc->GetCanvas()->UnicodeTextWidth(c.Measured);
    doc->GetCanvas()->TextOutW(10, 10, c.Shown);
    const std::string pdf = SaveToString(*doc);
    EXPECT_EQ(CountOf(pdf, "/FontFile2 "), c.Embedded ? 1u : 0u);
    auto* ttf = dynamic_cast<TPdfFontTrueType*>(doc->GetFontList()[0].get());
    ASSERT_NE(ttf, nullptr);
    // A missing font file has already failed the count above; skipping here avoids following a
    // null pointer.
    if (!c.Embedded || !ttf->GetFontFile2()) continue;
    // A subset, not the whole font, keeping the glyph numbers shown.
    const std::string data = qelpdftest::StreamData(qelpdftest::ObjectText(pdf, ttf->GetFontFile2()->GetObjectNumber()));
    const std::string whole = qeltest::ReadFile(std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf");
    EXPECT_LT(data.size(), whole.size() / 4);
    const std::string file = qeltest::TempDir() + "/embedded-subset.ttf";
    qeltest::WriteFile(file, data);
    // Reading the subset through its own cmap proves that alpha and beta kept their glyph numbers
    // and advances. The Latin letters go through the WinAnsi half and so do not appear in the W
    // array being compared.
    const std::map<int, int> widths = FontToolsWidths(file, u"\u03b1\u03b2");
    EXPECT_EQ(widths, WidthsOfW(pdf));
  }
}

// Every embedded subset is named "ABCDEF+Name" (BaseFont of both halves,
// the CID font's, the descriptor's FontName), a tag of its own in the file;
// the whole font keeps its plain name; the same document gives the same
// bytes. PDF/A-1 lists the subset's CIDs (CIDSet).
TEST(PdfFonts, SubsetsAreNamedWithTagsOfTheirOwn)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  // Each of the three strings mixes Latin with Greek or Cyrillic, so each font gets both halves,
  // six rows in pdffonts. The non-Latin letters also cause embedding when PDF/A is off, which lets
  // all four combinations share the same checks.
  auto make = [](bool APdfA, bool AWhole) {
    auto doc = DeterministicDoc(APdfA);
    doc->SetEmbeddedWholeTTF(AWhole);
    doc->AddPage();
    TPdfCanvas* c = doc->GetCanvas();
    c->SetFont("Arial", 12, 0);
    c->TextOutW(10, 700, u"Latin and \u03b1\u03b2\u03b3");
    c->SetFont("Times New Roman", 12, PdfStyle(pfsBold) | PdfStyle(pfsItalic));
    c->TextOutW(10, 680, u"Times \u03b1\u03b2");
    c->SetFont("DejaVu Sans", 12, 0);
    c->TextOutW(10, 660, u"DejaVu \u0436");
    return doc;
  };
  for (bool pdfA : {false, true})
    for (bool whole : {false, true}) {
      SCOPED_TRACE(std::string(pdfA ? "PDF/A-1" : "plain") + (whole ? ", whole fonts" : ", subsets"));
      auto doc = make(pdfA, whole);
      const std::string pdf = SaveToString(*doc);
      // A second document is built from scratch, so a tag drawn from random data, the time or a
      // counter shared between documents would show up as a difference.
      EXPECT_EQ(pdf, SaveToString(*make(pdfA, whole))) << "the same document, the same bytes";
      const std::string file = qeltest::TempDir() + "/tags.pdf";
      qeltest::WriteFile(file, pdf);
      const std::vector<qeltest::PdfFontRow> rows = qeltest::PdfFonts(file);
      ASSERT_EQ(rows.size(), 6u) << "three fonts, two halves each";
      std::map<std::string, std::string> tagOf;  // plain name -> tag
      for (const qeltest::PdfFontRow& r : rows) {
        EXPECT_TRUE(r.Embedded) << r.Line;
        EXPECT_EQ(r.Subset, !whole) << r.Line;
        EXPECT_EQ(r.Tag().empty(), whole) << r.Line;
        // The two halves show one font file: one tag.
        const auto known = tagOf.emplace(r.PlainName(), r.Tag());
        EXPECT_EQ(known.first->second, r.Tag()) << r.Line;
      }
      ASSERT_EQ(tagOf.size(), 3u);
      std::set<std::string> tags;
      for (const auto& t : tagOf) tags.insert(t.second);
      // Whole fonts have an empty tag, so the three entries collapse into one element of the set.
      EXPECT_EQ(tags.size(), whole ? 1u : 3u) << "each subset its own tag";
      // The descriptor and the CID font carry the name the fonts carry.
      for (const auto& t : tagOf) {
        const std::string name = (whole ? "" : t.second + "+") + t.first;
        // The closing slash makes the match cover the full name, not just a prefix of a longer
        // one. One descriptor serves both halves, while BaseFont occurs three times: in the
        // TrueType font, the Type0 font and its CID font.
        EXPECT_EQ(CountOf(pdf, "/FontName/" + name + "/"), 1u) << name;
        EXPECT_EQ(CountOf(pdf, "/BaseFont/" + name + "/"), 3u) << name;
      }
      EXPECT_EQ(CountOf(pdf, "/CIDSet "), pdfA && !whole ? 3u : 0u);
    }
  // A tag already given is not given again, even for the same data.
  auto doc = DeterministicDoc();
  // The same data is tagged twice in one document, which forces the second call to move on to
  // another tag. The last check shows that a fresh document starts again from the first.
  const std::string a = doc->NewSubsetTag("font data"), b = doc->NewSubsetTag("font data");
  EXPECT_TRUE(std::regex_match(a, std::regex("[A-Z]{6}"))) << a;
  EXPECT_TRUE(std::regex_match(b, std::regex("[A-Z]{6}"))) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, DeterministicDoc()->NewSubsetTag("font data"));
}

TEST(PdfFonts, EmbeddedTTFFollowsTheIgnoreList)
{
  for (bool ignored : {false, true}) {
    auto doc = DeterministicDoc();
    doc->SetEmbeddedTTF(true);
    if (ignored) doc->GetEmbeddedTTFIgnore().push_back("Arial");
    doc->AddPage();
    doc->GetCanvas()->SetFont("Arial", 12, 0);
    // Plain Latin text does not force embedding by itself, so the setting and the ignore list
    // alone decide the result.
    doc->GetCanvas()->TextOut(10, 10, "x");
    EXPECT_EQ(SaveToString(*doc).find("/FontFile2") == std::string::npos, ignored);
  }
}

TEST(PdfFonts, GreekWordListsEachGlyphOnce)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  doc->GetCanvas()->SetFont("Arial", 12, 0);
  // Eight letters with alpha twice: the repeated letter must add neither a second width nor a
  // second ToUnicode entry.
  const std::u16string word = u"\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";  // 7 distinct letters
  doc->GetCanvas()->TextOutW(10, 10, word);
  const std::string pdf = SaveToString(*doc);
  EXPECT_NE(pdf.find("/Subtype/Type0/Encoding/Identity-H"), std::string::npos);
  // The embedded subset is named with its tag.
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/Subtype/CIDFontType2/BaseFont/[A-Z]{6}\\+Arial/CIDSystemInfo<<"
                                                "/Supplement 0/Ordering\\(Identity\\)/Registry\\(Adobe\\)>>/DW 278/W \\[")));
  const std::map<int, int> w = WidthsOfW(pdf);
  EXPECT_EQ(w.size(), 7u);
  EXPECT_EQ(CountOf(pdf, "7 beginbfchar\n"), 1u);
  EXPECT_EQ(CountOf(pdf, "beginbfchar"), 1u);
  for (char16_t c : word) {
    char hex[8];
    // For U+03BA this gives "03BA>" and a line feed, the tail of a bfchar line. A char16_t needs
    // at most four hex digits, so the text and its terminator take 7 of the 8 bytes.
    std::snprintf(hex, sizeof hex, "%04X>\n", unsigned(c));
    EXPECT_EQ(CountOf(pdf, "> <" + std::string(hex)), 1u) << hex;
  }
}

TEST(PdfFonts, ToUnicodeGroupsHoldAtMost99Characters)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  doc->GetCanvas()->SetFont("DejaVu Sans", 12, 0);
  std::u16string text;
  // 250 characters split into blocks of 99, 99 and 52. The width count checked below must also be
  // 250, since characters sharing a glyph would change that split.
  for (char16_t c = 0x0400; c < 0x0400 + 250; ++c) text += c;
  doc->GetCanvas()->TextOutW(10, 10, text);
  const std::string pdf = SaveToString(*doc);
  ASSERT_EQ(WidthsOfW(pdf).size(), 250u) << "every character has its own glyph";
  // Each search starts after the previous hit, so the blocks must be separate and in this order,
  // with the short one last.
  const size_t a = pdf.find("99 beginbfchar\n"), b = pdf.find("99 beginbfchar\n", a + 1),
               c = pdf.find("52 beginbfchar\n", b + 1);
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos);
  EXPECT_EQ(CountOf(pdf, "beginbfchar"), 3u);
  EXPECT_EQ(CountOf(pdf, "endbfchar"), 3u);
}

TEST(PdfFonts, WidthsAreAdvancesPerThousandEm)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  // Caladea has 1000 units per em, Liberation Sans 2048: a shift by the
  // highest bit of the em size would get the first wrong.
  struct TWidthCase {
    std::string Family;
    std::string File;
    std::u16string Chars;
  };
  // Shifting by the highest bit of 1000, which is 512, would turn an advance of 500 into 976. For
  // 2048, a power of two, shift and division agree, so the Liberation case alone would not notice.
  const TWidthCase cases[] = {
      {"Cambria", kCaladea, u"\u0141\u0151\u015e\u0107"},
      {"Arial", std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf", u"\u03b1\u03c9\u0416\u044f"},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Family);
    // The provider maps the family straight to the file that fontTools reads, so both sides
    // measure the same font.
    auto doc = DeterministicDoc(false, nullptr, QELPdfFileFontProvider({{c.Family, c.File, 0, false, false}}));
    doc->AddPage();
    doc->GetCanvas()->SetFont(c.Family, 12, 0);
    doc->GetCanvas()->TextOutW(10, 10, c.Chars);
    const std::map<int, int> written = WidthsOfW(SaveToString(*doc));
    const std::map<int, int> expected = FontToolsWidths(c.File, c.Chars);
    EXPECT_EQ(written, expected);
    // Two empty maps would be equal; the size check makes sure that each character was really
    // written.
    EXPECT_EQ(written.size(), c.Chars.size());
  }
}

TEST(PdfFonts, WinAnsiWidthsMatchTheFont)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  const std::string file = std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf";
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfFont* f = doc->GetCanvas()->SetFont("Arial", 12, 0);
  ASSERT_NE(f, nullptr);
  // Characters of distinct widths, each its own glyph.
  const std::u16string chars = u"AWai.\u00e9\u20ac";
  std::map<int, int> expected = FontToolsWidths(file, chars);
  ASSERT_EQ(expected.size(), chars.size());
  // One side is keyed by glyph and the other by character, so only the widths are compared, in
  // sorted order and with duplicates kept.
  std::multiset<int> want, got;
  for (const auto& [glyph, width] : expected) want.insert(width);
  for (char16_t c : chars) got.insert(f->GetAnsiCharWidth(UnicodeToAnsi(std::u16string(1, c)), 1));
  EXPECT_EQ(got, want);
}

TEST(PdfFonts, CollectionIndexOfKnownFamilies)
{
  struct TCollectionCase {
    const char* Name;
    int32_t Count;
    bool Found;
    int32_t Index;
  };
  // The index must fit the number of faces: "MS PMincho" is face 1, found in a collection of 2 but
  // refused when the count is 1. An unlisted family is refused whatever the count.
  const TCollectionCase cases[] = {
      {"MS Mincho", 2, true, 0},          {"MS PMincho", 2, true, 1},
      {"MS PMincho", 1, false, 0},        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", 2, true, 0},
      {"Cambria Math", 2, true, 1},       {"DotumChe", 4, true, 3},
      {"Arial", 4, false, 0},
  };
  for (const TCollectionCase& c : cases) {
    // No case expects -7, so a match proves that the function set the index, even where the answer
    // is 0.
    int32_t index = -7;
    EXPECT_EQ(FontCollectionIndex(c.Name, index, c.Count), c.Found) << c.Name;
    if (c.Found) {
      EXPECT_EQ(index, c.Index) << c.Name;
    }
  }
}

}  // namespace
