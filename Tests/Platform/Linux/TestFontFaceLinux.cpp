// Fonts of the Linux platform layer: matching under the project's
// fontconfig file (judged by fc-match under the same file), GDI's metrics
// (judged by the font tables as fontTools reads them) and advances (judged
// by hb-shape).
#include "Platform/Linux/FontFace_Linux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Compares the Linux font code with independent readings of the same fonts. Tests fill a
// TQELLinuxLogFont, often through MakeFontOf, build a TQELLinuxFont from it and check the matched
// file, metrics or advances against literals or the output of a child process. The helpers that
// run such a process use EXPECT, so after a failed run they still return what they parsed. The
// expected files are literals too, so results depend on the installed font packages.
std::string FontsConfPath() { return std::string(QEL_SOURCE_DIR) + "/Src/Platform/Linux/fonts.conf"; }

std::string BaseName(const std::string& APath)
{
  // "/usr/fonts/A.ttf" gives "A.ttf"; a name without a slash comes back whole.
  const size_t slash = APath.rfind('/');
  return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

// fc-match's file for a pattern under the project's fonts.conf.
std::string FcMatchFile(const std::string& APattern)
{
  qeltest::ProgramOptions options;
  options.Env = {"FONTCONFIG_FILE=" + FontsConfPath()};
  // The format has no trailing newline, so the output can be compared directly with a match's
  // File.
  const qeltest::ProgramResult r = qeltest::RunProgram({"fc-match", "-f", "%{file}", APattern}, options);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// The tables of a font file as fontTools reads them: "name value" lines,
// and "adv CODE WIDTH" for the characters 0..255 the cmap maps.
std::map<std::string, long> FontTables(const std::string& AFile, std::map<int, long>& AAdvances)
{
  // The loop starts at 32, so control characters get no "adv" line. hhea's descent keeps its sign,
  // normally negative, while usWinDescent counts downwards as positive.
  static const char* const kScript = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
os2, hh, post, head = f['OS/2'], f['hhea'], f['post'], f['head']
vals = dict(upem=head.unitsPerEm, winAscent=os2.usWinAscent, winDescent=os2.usWinDescent,
            ascender=hh.ascent, descender=hh.descent, lineGap=hh.lineGap,
            ulPos=post.underlinePosition, ulSize=post.underlineThickness,
            strikePos=os2.yStrikeoutPosition, strikeSize=os2.yStrikeoutSize,
            subY=os2.ySubscriptYSize, subOffY=os2.ySubscriptYOffset,
            supY=os2.ySuperscriptYSize, supOffY=os2.ySuperscriptYOffset,
            avg=os2.xAvgCharWidth, maxAdv=hh.advanceWidthMax)
for k, v in vals.items():
    print(k, v)
cmap = f.getBestCmap()
for c in range(32, 256):
    if c in cmap:
        print('adv', c, f['hmtx'][cmap[c]][0])
)PY";
  std::map<std::string, long> values;
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", kScript, AFile});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream in(r.Out);
  std::string key;
  // The first word decides how many numbers follow: "upem 2048" fills one entry of the returned
  // map, "adv 65 1366" sets AAdvances[65] to 1366. A run that printed nothing leaves both maps
  // empty.
  while (in >> key) {
    if (key == "adv") {
      int c = 0;
      long w = 0;
      in >> c >> w;
      AAdvances[c] = w;
    } else {
      long v = 0;
      in >> v;
      values[key] = v;
    }
  }
  return values;
}

// Sum of hb-shape's advances (design units) without kerning or ligatures.
double HbAdvanceUnits(const std::string& AFile, const std::string& AText)
{
  // Glyph names and clusters are switched off so that a plus sign can only introduce an advance.
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"hb-shape", "--features=-kern,-liga", "--no-glyph-names", "--no-clusters", AFile, AText});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  // "[gid+advance|gid+advance|...]"; offsets, when any, follow as "@x,y".
  double sum = 0;
  // "[36+1366|57+1366]" sums to 2732: strtod starts after each plus and stops at the bar or
  // bracket.
  for (size_t i = 0; i < r.Out.size(); ++i)
    if (r.Out[i] == '+') sum += std::strtod(r.Out.c_str() + i + 1, nullptr);
  return sum;
}

// A negative AHeight asks for an em of that many pixels, a positive one for a cell height.
// EmPixels keeps its default.
TQELLinuxFont MakeFontOf(const char16_t* AFace, int32_t AHeight, int32_t AWeight = 400, bool AItalic = false)
{
  TQELLinuxLogFont lf;
  lf.FaceName = AFace;
  lf.Height = AHeight;
  lf.Weight = AWeight;
  lf.Italic = AItalic;
  return TQELLinuxFont(lf);
}

TEST(FontFaceLinux, CompiledConfigurationIsTheRepositoryFile)
{
  // The comparison is byte for byte. FcMatchFile reads the repository file, so a differing
  // compiled text could leave the two sides matching under different rules.
  EXPECT_EQ(QELLinuxFontsConf(), qeltest::ReadFile(FontsConfPath()));
}

// One request written twice: Family, Weight and Italic for the code under test, FcPattern for
// fc-match. Both must be changed together, as 700 with true goes with ":bold:italic".
struct TMatchCase {
  const char16_t* Family;
  int32_t Weight;
  bool Italic;
  const char* FcPattern;
  const char* File;  // basename of the expected file
};

// Each file listed must really have the requested style, because the test also expects no
// synthesis. The unknown and the empty family cover the final fallback.
const TMatchCase kMatchCases[] = {
    {u"Times New Roman", 400, false, "Times New Roman", "LiberationSerif-Regular.ttf"},
    {u"Times New Roman", 700, true, "Times New Roman:bold:italic", "LiberationSerif-BoldItalic.ttf"},
    {u"Arial", 400, false, "Arial", "LiberationSans-Regular.ttf"},
    {u"Arial", 700, false, "Arial:bold", "LiberationSans-Bold.ttf"},
    {u"arial", 400, false, "arial", "LiberationSans-Regular.ttf"},
    {u"Helvetica", 400, false, "Helvetica", "LiberationSans-Regular.ttf"},
    {u"Courier New", 400, false, "Courier New", "LiberationMono-Regular.ttf"},
    {u"Calibri", 400, false, "Calibri", "Carlito-Regular.ttf"},
    {u"Calibri", 700, true, "Calibri:bold:italic", "Carlito-BoldItalic.ttf"},
    {u"Cambria", 400, false, "Cambria", "Caladea-Regular.ttf"},
    {u"Wingdings", 400, false, "Wingdings", "DejaVuSans.ttf"},
    {u"Segoe UI", 400, false, "Segoe UI", "DejaVuSans.ttf"},
    {u"No Such Font At All", 400, false, "No Such Font At All", "DejaVuSans.ttf"},
    {u"", 400, false, "", "DejaVuSans.ttf"},
    {u"DejaVu Serif", 400, false, "DejaVu Serif", "DejaVuSerif.ttf"},
};

TEST(FontFaceLinux, MatchesLikeFcMatchUnderTheProjectFile)
{
  ASSERT_TRUE(qeltest::RequireProgram("fc-match", "fontconfig"));
  for (const TMatchCase& c : kMatchCases) {
    SCOPED_TRACE(U8(c.Family));
    const TQELLinuxFontMatch m = QELLinuxMatchFont(c.Family, c.Weight, c.Italic);
    EXPECT_EQ(BaseName(m.File), c.File);
    // Full paths are compared here, so a same-named file in another directory fails. The suffix
    // limits fc-match to scalable TrueType; for the empty family the pattern consists of the
    // suffix alone.
    EXPECT_EQ(m.File, FcMatchFile(std::string(c.FcPattern) + ":fontformat=TrueType:scalable=true"));
    EXPECT_FALSE(m.SynthBold);
    EXPECT_FALSE(m.SynthItalic);
  }
}

TEST(FontFaceLinux, StylesTheFaceLacksAreSynthesised)
{
  // Liberation has all four styles: nothing to synthesise.
  const TQELLinuxFontMatch both = QELLinuxMatchFont(u"Arial", 700, true);
  EXPECT_TRUE(both.Italic);
  EXPECT_GE(both.Weight, 600);
  EXPECT_FALSE(both.SynthBold || both.SynthItalic);
  // Whatever face a request ends on, a style it lacks is synthesised.
  for (const char16_t* family : {u"DejaVu Sans", u"DejaVu Serif", u"Wingdings", u"Carlito"})
    for (int32_t weight : {400, 700, 900})
      for (bool italic : {false, true}) {
        const TQELLinuxFontMatch m = QELLinuxMatchFont(family, weight, italic);
        // Bold starts at 600 on both sides. A request for 700 that ends on a 400 face is
        // emboldened; a request for 900 on a 700 face is not.
        EXPECT_EQ(m.SynthBold, weight >= 600 && m.Weight < 600) << U8(family);
        EXPECT_EQ(m.SynthItalic, italic && !m.Italic) << U8(family);
        // A synthesised face still draws.
        TQELLinuxLogFont lf;
        lf.FaceName = family;
        lf.Weight = weight;
        lf.Italic = italic;
        lf.Height = -12;
        EXPECT_NE(TQELLinuxFont(lf).GetCairoFace(0), nullptr);
      }
}

// File must be the exact path the match returns, since it is both read by fontTools and compared
// with GetMatch().File.
struct TMetricsCase {
  const char16_t* Face;
  const char* File;
};

const TMetricsCase kMetricsCases[] = {
    {u"Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {u"Times New Roman", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
    {u"Calibri", "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"},
    {u"Cambria", "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf"},
    {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

TEST(FontFaceLinux, MetricsAtTheEmSquareAreTheDesignUnitsGDIReports)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  for (const TMetricsCase& c : kMetricsCases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(qeltest::RequireFile(c.File, "the font package of " + std::string(c.File)));
    std::map<int, long> advances;
    const std::map<std::string, long> t = FontTables(c.File, advances);
    // Stops here after an empty reading, before at() throws on a missing key.
    ASSERT_FALSE(t.empty());
    const long upem = t.at("upem");
    // With an em of upem pixels one pixel equals one design unit, so the table values can be
    // compared without scaling or rounding.
    const TQELLinuxFont font = MakeFontOf(c.Face, -int32_t(upem));
    // A different matched file would make every comparison below meaningless, hence the ASSERT.
    ASSERT_EQ(font.GetMatch().File, c.File);
    const TQELLinuxOutlineTextMetric otm = font.GetOutlineTextMetrics();
    const TQELLinuxTextMetric& tm = otm.TextMetric;
    EXPECT_EQ(long(otm.EMSquare), upem);
    EXPECT_EQ(tm.Ascent, t.at("winAscent"));
    EXPECT_EQ(tm.Descent, t.at("winDescent"));
    EXPECT_EQ(tm.Height, t.at("winAscent") + t.at("winDescent"));
    const long hheaHeight = t.at("ascender") - t.at("descender");
    // The line gap counts only as far as the win cell has not already used it up. With a win
    // height of 2300 and an hhea height of 2250, a gap of 100 leaves 50 and a gap of 30 leaves 0.
    EXPECT_EQ(tm.ExternalLeading,
              std::max(0L, t.at("lineGap") - ((t.at("winAscent") + t.at("winDescent")) - hheaHeight)));
    // For Liberation Sans this is 2288 - 2048 = 240.
    EXPECT_EQ(tm.InternalLeading, tm.Height - upem);
    EXPECT_EQ(otm.UnderscorePosition, t.at("ulPos"));
    EXPECT_EQ(otm.UnderscoreSize, t.at("ulSize"));
    EXPECT_EQ(otm.StrikeoutPosition, t.at("strikePos"));
    EXPECT_EQ(otm.StrikeoutSize, t.at("strikeSize"));
    EXPECT_EQ(otm.SubscriptSizeY, t.at("subY"));
    EXPECT_EQ(otm.SubscriptOffsetY, t.at("subOffY"));
    EXPECT_EQ(otm.SuperscriptSizeY, t.at("supY"));
    EXPECT_EQ(otm.SuperscriptOffsetY, t.at("supOffY"));
    EXPECT_EQ(tm.AveCharWidth, t.at("avg"));
    EXPECT_EQ(tm.MaxCharWidth, t.at("maxAdv"));
    // Both ends are included, and as the range starts at 0 the character code is the index. Only
    // codes the cmap maps are compared below.
    const std::vector<int32_t> widths = font.GetCharWidths(0, 255);
    ASSERT_EQ(widths.size(), 256u);
    for (const auto& [code, width] : advances) EXPECT_EQ(widths[size_t(code)], width) << "character " << code;
  }
}

TEST(FontFaceLinux, HeightsNameTheEmOrTheCell)
{
  // Liberation Sans: units per em 2048, winAscent + winDescent 2288.
  const TQELLinuxFont em = MakeFontOf(u"Arial", -20);
  EXPECT_DOUBLE_EQ(em.GetEmPixels(), 20.0);
  const TQELLinuxFont cell = MakeFontOf(u"Arial", 2288);
  // A positive height is divided by the cell's share of the em: 2288 * 2048 / (1854 + 434) = 2048.
  EXPECT_DOUBLE_EQ(cell.GetEmPixels(), 2048.0);
  EXPECT_EQ(cell.GetTextMetrics().Height, 2288);
  const TQELLinuxFont none = MakeFontOf(u"Arial", 0);
  // Height 0 with no EmPixels set falls back to 16 pixels.
  EXPECT_DOUBLE_EQ(none.GetEmPixels(), 16.0);
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  // EmPixels carries fractional sizes, which the integer Height cannot express.
  lf.EmPixels = 13.5;
  EXPECT_DOUBLE_EQ(TQELLinuxFont(lf).GetEmPixels(), 13.5);
  // Metrics round to whole pixels as GDI reports them.
  const TQELLinuxTextMetric tm = em.GetTextMetrics();
  // 1854 * 20 / 2048 is 18.1, giving 18; the descent's 4.24 gives 4.
  EXPECT_EQ(tm.Ascent, int32_t(std::floor(1854 * 20.0 / 2048 + 0.5)));
  EXPECT_EQ(tm.Descent, int32_t(std::floor(434 * 20.0 / 2048 + 0.5)));
}

TEST(FontFaceLinux, FaceNamesAreCutLikeALogFont)
{
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  // The explicit length of 8 keeps the leading null in the string; without it the literal would
  // end at once and nothing would be appended.
  lf.FaceName += std::u16string(u"\0ignored", 8);
  EXPECT_EQ(TQELLinuxFont(lf).GetLogFont().FaceName, u"Arial");
  lf.FaceName = std::u16string(40, u'x');
  const TQELLinuxFont cut(lf);
  // A LOGFONT face name holds 32 characters including its terminator, which leaves 31.
  EXPECT_EQ(cut.GetLogFont().FaceName.size(), 31u);
  EXPECT_EQ(BaseName(cut.GetMatch().File), "DejaVuSans.ttf");
}

TEST(FontFaceLinux, TextExtentIsTheRoundedSumOfHbShapeAdvances)
{
  ASSERT_TRUE(qeltest::RequireProgram("hb-shape", "libharfbuzz-bin"));
  const char* const file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  // Greek and Cyrillic take the text beyond Latin; "AVA" and "fi" would show up kerning or a
  // ligature, which the extent must not apply.
  const std::u16string texts[] = {u"Ellinika: \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",
                                  u"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430 AVA fi"};
  for (const std::u16string& text : texts) {
    const double units = HbAdvanceUnits(file, U8(text));
    for (int32_t px : {11, 16, 96}) {
      const TQELLinuxFont font = MakeFontOf(u"Arial", -px);
      const double expected = units * px / 2048.0;
      // Half a pixel allows for rounding the total once. Rounding each glyph would add up to more
      // over a whole string.
      EXPECT_NEAR(font.GetTextExtentPoint(text).cx, expected, 0.5) << U8(text) << " at " << px;
    }
  }
}

TEST(FontFaceLinux, MissingCharactersComeFromAFallbackFace)
{
  const TQELLinuxFont font = MakeFontOf(u"Arial", -2048);
  // U+2713 (check mark) is not in Liberation Sans; DejaVu Sans has it.
  EXPECT_FALSE(font.HasChar(U'\u2713'));
  const TQELLinuxFont::TGlyph check = font.GetGlyph(U'\u2713');
  // Face 0 is the font's own face, so a fallback has an index of 1 or more, valid for GetCairoFace
  // of the same font.
  EXPECT_GE(check.Face, 1);
  EXPECT_NE(check.Index, 0u);
  EXPECT_NE(font.GetCairoFace(check.Face), nullptr);
  const TQELLinuxFont dejavu = MakeFontOf(u"DejaVu Sans", -2048);
  EXPECT_DOUBLE_EQ(check.Advance, dejavu.GetGlyph(U'\u2713').Advance);
  // Control characters and lone surrogates use the face's missing glyph.
  for (char32_t c : {U'\x01', U'\x09', char32_t(0x85), char32_t(0xD800)}) {
    const TQELLinuxFont::TGlyph g = font.GetGlyph(c);
    EXPECT_EQ(g.Face, 0);
    // Glyph 0 is the missing glyph. It still has a width, so such characters take up room in an
    // extent.
    EXPECT_EQ(g.Index, 0u);
    EXPECT_GT(g.Advance, 0);
  }
  // A surrogate pair is one character in the extent.
  const std::u16string pair = u"\U0001D400";
  // The string holds two UTF-16 units. Measuring them apart would add two missing-glyph advances
  // instead of one character's.
  EXPECT_EQ(font.GetTextExtentPoint(pair).cx, int32_t(std::floor(font.GetAdvance(U'\U0001D400') + 0.5)));
}

TEST(FontFaceLinux, ABCWidthsAddUpToTheAdvance)
{
  const TQELLinuxFont font = MakeFontOf(u"Times New Roman", -37, 400, true);
  for (char32_t c : {U'f', U'W', U'j', U' ', U'\u03A9', U'\u2713'}) {
    const TQELLinuxABC abc = font.GetCharABCWidthsFloat(c);
    // A and C are the side bearings and may be negative; B is the inked width. A space has no ink,
    // so its B is left out of the check below.
    EXPECT_NEAR(abc.A + abc.B + abc.C, font.GetAdvance(c), 1e-9);
    if (c != U' ') {
      EXPECT_GT(abc.B, 0);
    }
  }
  // An italic 'f' reaches past its advance: a negative C.
  EXPECT_LT(font.GetCharABCWidthsFloat(U'f').C, 0);
}

TEST(FontFaceLinux, RawTablesAndTheWholeFile)
{
  const TQELLinuxFont font = MakeFontOf(u"Calibri", -12);
  std::string file;
  // Tag 0 stands for the whole file, any other tag for one table.
  ASSERT_TRUE(font.GetFontData(0, file));
  EXPECT_EQ(file, qeltest::ReadFile(font.GetMatch().File));
  std::string os2;
  ASSERT_TRUE(font.GetFontData(QELLinuxTableTag("OS/2"), os2));
  // 78 bytes is the length of the oldest OS/2 table version; later ones are longer.
  EXPECT_GE(os2.size(), 78u);
  std::string missing;
  EXPECT_FALSE(font.GetFontData(QELLinuxTableTag("ZZZZ"), missing));
  EXPECT_TRUE(missing.empty());
}

TEST(FontFaceLinux, HostileRequestsStayBounded)
{
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  // INT32_MIN has no positive counterpart in 32 bits, so a plain negation of the height would
  // overflow.
  for (int32_t h : {INT32_MIN, -2000000000, 2000000000, INT32_MAX}) {
    lf.Height = h;
    const TQELLinuxFont font(lf);
    EXPECT_LE(font.GetEmPixels(), 32767.0);
    EXPECT_GE(font.GetEmPixels(), 0.0);
    (void)font.GetTextExtentPoint(u"Width");
  }
  lf.Height = 0;
  lf.EmPixels = std::nan("");
  // NaN counts as unset, and with Height 0 the default em applies.
  EXPECT_DOUBLE_EQ(TQELLinuxFont(lf).GetEmPixels(), 16.0);
  lf.EmPixels = 0;
  lf.Weight = 5000;
  EXPECT_NO_THROW(TQELLinuxFont{lf});
  // Huge ranges of character widths are refused, not allocated.
  EXPECT_TRUE(TQELLinuxFont(lf).GetCharWidths(0, 0x10FFFF).empty());
  // A last code below the first also gives an empty result.
  EXPECT_TRUE(TQELLinuxFont(lf).GetCharWidths(10, 9).empty());
}

}  // namespace
