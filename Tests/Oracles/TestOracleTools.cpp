// Smoke tests of the other judges: tesseract, zbarimg, fontTools, hb-shape,
// hunspell, sqlite3, xmllint, ImageMagick, an X server (Tools/in-xvfb.sh), and
// Free Pascal. Each gets
// an input the test makes and must give back what is known about it.
#define ZX_USE_UTF8 1

#include <ft2build.h>
#include FT_FREETYPE_H
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "OracleTestSupport.h"
#include "TestSupport.h"

namespace {

using qeloracle::LiberationSansPath;
using qeltest::RequireFile;
using qeltest::RequireProgram;
using qeltest::RunProgram;

// An 8-bit grey picture written as binary PGM, which tesseract (leptonica)
// and zbarimg (ImageMagick) both read.
struct GreyPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // top row first, 0 = black

  GreyPicture(int AWidth, int AHeight) : Width(AWidth), Height(AHeight), Pixels(size_t(AWidth) * AHeight, 255) {}
  uint8_t& At(int AX, int AY) { return Pixels[size_t(AY) * Width + AX]; }
  void Save(const std::string& APath) const
  {
    qeltest::WriteFile(APath, "P5\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n" +
                                  std::string(Pixels.begin(), Pixels.end()));
  }
};

// AText in black on white with FreeType alone (no fontconfig), AHeightPx
// pixels per em, with a margin around it.
std::string RenderWord(const std::string& AText, int AHeightPx, const std::string& APath)
{
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string error;
  if (FT_Init_FreeType(&lib) != 0) return "FreeType did not start";
  if (FT_New_Face(lib, LiberationSansPath(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return std::string("cannot open ") + LiberationSansPath();
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(AHeightPx));
  const int margin = AHeightPx / 2;
  int width = 2 * margin;
  for (char c : AText)
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0)
      width += static_cast<int>(face->glyph->advance.x >> 6);
  GreyPicture pic(width, AHeightPx * 2);
  const int baseline = margin + AHeightPx * 3 / 4;
  int penX = margin;
  for (char c : AText) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) {
      error = std::string("no glyph for ") + c;
      break;
    }
    const FT_GlyphSlot g = face->glyph;
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        const int px = penX + g->bitmap_left + static_cast<int>(x);
        const int py = baseline - g->bitmap_top + static_cast<int>(y);
        if (px < 0 || py < 0 || px >= pic.Width || py >= pic.Height) continue;
        const uint8_t ink = g->bitmap.buffer[y * g->bitmap.pitch + x];
        pic.At(px, py) = static_cast<uint8_t>(255 - ink);
      }
    penX += static_cast<int>(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (error.empty()) pic.Save(APath);
  return error;
}

TEST(OracleTools, TesseractReadsRenderedWord)
{
  ASSERT_TRUE(RequireProgram("tesseract", "tesseract-ocr"));
  ASSERT_TRUE(RequireFile(LiberationSansPath(), "fonts-liberation2"));
  const std::string image = qeltest::TempDir() + "/word.pgm";
  ASSERT_EQ(RenderWord("Quartz Oracle 2048", 64, image), "");
  qeltest::ProgramOptions o;
  o.Env = {"OMP_THREAD_LIMIT=1"};  // one thread: quicker to start on a busy machine
  const auto r = RunProgram({"tesseract", image, "stdout", "-l", "eng", "--psm", "7"}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe() << "\n(English data: tesseract-ocr-eng)";
  // tesseract ends its text with a form feed.
  EXPECT_TRUE(qeltest::TextsMatch("Quartz Oracle 2048\n", r.Out,
                                  {.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true}));
}

TEST(OracleTools, ZbarimgDecodesQrCode)
{
  ASSERT_TRUE(RequireProgram("zbarimg", "zbar-tools"));
  const std::string message = "https://example.org/qel?x=1&y=\u00e9t\u00e9";
  ZXing::BitMatrix bits;
  try {
    bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(message, 0, 0);
  } catch (const std::invalid_argument&) {
    bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
               .setEncoding(ZXing::CharacterSet::UTF8)
               .setMargin(4)
               .encode(message, 0, 0);
  }
  ASSERT_GT(bits.width(), 20);
  const int scale = 6;
  GreyPicture pic(bits.width() * scale, bits.height() * scale);
  for (int y = 0; y < pic.Height; ++y)
    for (int x = 0; x < pic.Width; ++x) pic.At(x, y) = bits.get(x / scale, y / scale) ? 0 : 255;
  const std::string image = qeltest::TempDir() + "/qr.pgm";
  pic.Save(image);
  auto r = RunProgram({"zbarimg", "--quiet", "--raw", image});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, message + "\n");
  // A blank picture holds no code: zbarimg answers 4.
  GreyPicture blank(120, 120);
  blank.Save(image);
  r = RunProgram({"zbarimg", "--quiet", "--raw", image});
  EXPECT_EQ(r.ExitCode, 4) << r.Describe();
}

TEST(OracleTools, FontToolsReadsNameTable)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools.ttLib", "python3-fonttools"));
  ASSERT_TRUE(RequireFile(LiberationSansPath(), "fonts-liberation2"));
  const auto r = RunProgram({qeltest::DebianPython(), "-c",
                             "import sys\n"
                             "from fontTools.ttLib import TTFont\n"
                             "f = TTFont(sys.argv[1])\n"
                             "print(f['name'].getDebugName(1))\n"
                             "print(f['name'].getDebugName(2))\n"
                             "print(f['head'].unitsPerEm)\n",
                             LiberationSansPath()});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "Liberation Sans\nRegular\n2048\n");
}

// Glyph names and advances in font units (2048 per em); "AV" is kerned by
// the font's GPOS table unless kerning is switched off.
TEST(OracleTools, HbShapeShapesWithKerning)
{
  ASSERT_TRUE(RequireProgram("hb-shape", "libharfbuzz-bin"));
  ASSERT_TRUE(RequireFile(LiberationSansPath(), "fonts-liberation2"));
  auto r = RunProgram({"hb-shape", LiberationSansPath(), "Hello"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "[H=0+1479|e=1+1139|l=2+455|l=3+455|o=4+1139]\n");
  r = RunProgram({"hb-shape", "--no-clusters", LiberationSansPath(), "AV"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const auto kerned = r.Out;
  r = RunProgram({"hb-shape", "--no-clusters", "--features=-kern", LiberationSansPath(), "AV"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "[A+1366|V+1366]\n");
  EXPECT_NE(kerned, r.Out) << "no kerning applied";
}

TEST(OracleTools, HunspellFlagsMisspeltWords)
{
  ASSERT_TRUE(RequireProgram("hunspell", "hunspell"));
  ASSERT_TRUE(RequireFile("/usr/share/hunspell/en_US.dic", "hunspell-en-us"));
  qeltest::ProgramOptions o;
  o.Stdin = "The qiuck brown fox jumpd over the lazy dog\n";
  o.Env = {"LC_ALL=C.UTF-8"};
  const auto r = RunProgram({"hunspell", "-d", "en_US", "-l"}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "qiuck\njumpd\n");
}

TEST(OracleTools, Sqlite3CreatesAndQueriesTable)
{
  ASSERT_TRUE(RequireProgram("sqlite3", "sqlite3"));
  const std::string db = qeltest::TempDir() + "/t.db";
  qeltest::ProgramOptions o;
  o.Stdin = "CREATE TABLE items(name TEXT, qty INTEGER);\n"
            "INSERT INTO items VALUES ('pen', 2), ('caf\u00e9', 5);\n";
  auto r = RunProgram({"sqlite3", "-batch", "-bail", db}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // A second process sees what the first stored.
  r = RunProgram({"sqlite3", "-batch", db, "SELECT group_concat(name, '|'), sum(qty) FROM items;"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "pen|caf\u00e9|7\n");
  r = RunProgram({"sqlite3", "-batch", db, "SELECT nosuchcolumn FROM items;"});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
}

// xmllint accepts well-formed XML, answers XPath queries over it (with the
// namespace prefixes the tests use bound by local-name()), and refuses
// markup that is not well formed.
TEST(OracleTools, XmllintChecksXmlAndAnswersXPath)
{
  ASSERT_TRUE(RequireProgram("xmllint", "libxml2-utils"));
  qeltest::ProgramOptions o;
  o.Stdin = "<?xml version=\"1.0\"?>\n"
            "<w:document xmlns:w=\"urn:x\"><w:body><w:p><w:t>caf\u00e9</w:t></w:p><w:p/></w:body></w:document>\n";
  auto r = RunProgram({"xmllint", "--noout", "-"}, o);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  r = RunProgram({"xmllint", "--xpath", "count(//*[local-name()='p'])", "-"}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "2\n");
  r = RunProgram({"xmllint", "--xpath", "string(//*[local-name()='t'])", "-"}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "caf\u00e9\n");
  // A tag closed by another name is not XML: exit status 1 and the line.
  o.Stdin = "<a>\n<b></a>\n";
  r = RunProgram({"xmllint", "--noout", "-"}, o);
  EXPECT_EQ(r.ExitCode, 1) << r.Describe();
  EXPECT_NE(r.Err.find("-:2:"), std::string::npos) << r.Err;
}

// ImageMagick draws a picture of a known size and colour, identify measures
// it, convert reads its pixels back, and compare counts the pixels that
// differ from a copy with one changed spot.
TEST(OracleTools, ImageMagickMakesMeasuresAndComparesPictures)
{
  ASSERT_TRUE(RequireProgram("convert", "imagemagick"));
  ASSERT_TRUE(RequireProgram("identify", "imagemagick"));
  ASSERT_TRUE(RequireProgram("compare", "imagemagick"));
  const std::string dir = qeltest::TempDir();
  const std::string a = dir + "/im-a.png";
  const std::string b = dir + "/im-b.png";
  auto r = RunProgram({"convert", "-size", "40x30", "xc:#336699", a});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  r = RunProgram({"identify", "-format", "%w %h %m", a});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "40 30 PNG");
  r = RunProgram({"convert", a, "-crop", "1x1+5+5", "-depth", "8", "rgb:-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, std::string("\x33\x66\x99", 3));
  r = RunProgram({"convert", a, "-fill", "white", "-draw", "rectangle 10,10 12,11", b});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // compare prints the count on standard error and exits with 1 when the
  // pictures differ, 0 when they are the same.
  r = RunProgram({"compare", "-metric", "AE", a, b, "null:"});
  EXPECT_EQ(r.ExitCode, 1) << r.Describe();
  EXPECT_EQ(r.Err, "6") << r.Describe();
  r = RunProgram({"compare", "-metric", "AE", a, a, "null:"});
  EXPECT_EQ(r.ExitCode, 0) << r.Describe();
  EXPECT_EQ(r.Err, "0") << r.Describe();
  // A file that is no picture is refused.
  qeltest::WriteFile(b, "not a picture");
  r = RunProgram({"identify", b});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
}

// One X server for three clients: xdpyinfo sees the screen size asked for,
// xdotool reads the geometry, xwd dumps the root window (XWD version 7).
TEST(OracleTools, XvfbRunsXClients)
{
  ASSERT_TRUE(RequireProgram("Xvfb", "xvfb"));
  ASSERT_TRUE(RequireProgram("xauth", "xauth"));
  ASSERT_TRUE(RequireProgram("xdpyinfo", "x11-utils"));
  ASSERT_TRUE(RequireProgram("xdotool", "xdotool"));
  ASSERT_TRUE(RequireProgram("xwd", "x11-apps"));
  const std::string dump = qeltest::TempDir() + "/root.xwd";
  const auto r = RunProgram({"sh", std::string(QEL_SOURCE_DIR) + "/Tools/in-xvfb.sh", "320x200x24", "sh", "-c",
                             "xdpyinfo | grep dimensions: && xdotool getdisplaygeometry && xwd -root -silent -out \"$0\"",
                             dump},
                            std::chrono::seconds(60));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_NE(r.Out.find("dimensions:    320x200 pixels"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\n320 200\n"), std::string::npos) << r.Out;
  const std::string xwd = qeltest::ReadFile(dump);
  ASSERT_GE(xwd.size(), 100u);
  EXPECT_EQ(xwd.substr(4, 4), std::string("\0\0\0\7", 4));  // file version, big-endian
  EXPECT_EQ(xwd.substr(16, 8), std::string("\0\0\1\x40\0\0\0\xC8", 8));  // 320 x 200
}

TEST(OracleTools, FreePascalCompilesAndRuns)
{
  ASSERT_TRUE(RequireProgram("fpc", "fp-compiler"));
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/hello.pas",
                     "program hello;\n"
                     "var i: integer;\n"
                     "begin\n"
                     "  for i := 1 to 3 do write(i * 7, ' ');\n"
                     "  writeln('Hello from Pascal');\n"
                     "end.\n");
  auto r = RunProgram({"fpc", "-v0", "-FE" + dir, dir + "/hello.pas"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  r = RunProgram({dir + "/hello"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "7 14 21 Hello from Pascal\n");
  // A compile error is an error.
  qeltest::WriteFile(dir + "/broken.pas", "program broken;\nbegin\n  writeln(undefinedName);\nend.\n");
  r = RunProgram({"fpc", "-v0", "-FE" + dir, dir + "/broken.pas"});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
}

}  // namespace
