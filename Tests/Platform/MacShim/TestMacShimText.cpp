// The Core Foundation and Core Text stand-ins: strings, attributed strings,
// fonts by name with traits and metrics, and line layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OracleSupport.h"
#include "Platform/Linux/FontFace_Linux.h"
#include "Platform/MacShim/MacShim.h"
#include "Platform/Strings.h"

namespace {

std::u16string TextOf(CFStringRef S)
{
  std::u16string t(static_cast<size_t>(CFStringGetLength(S)), u'\0');
  CFStringGetCharacters(S, CFRangeMake(0, CFStringGetLength(S)), reinterpret_cast<UniChar*>(t.data()));
  return t;
}

CFStringRef Str(const char* AUtf8) { return CFStringCreateWithCString(nullptr, AUtf8, kCFStringEncodingUTF8); }

CTFontRef FontNamed(const char* AName, double ASize)
{
  CFStringRef n = Str(AName);
  CTFontRef f = CTFontCreateWithName(n, ASize, nullptr);
  CFRelease(n);
  return f;
}

std::u16string FamilyOf(CTFontRef F)
{
  CFStringRef s = CTFontCopyFamilyName(F);
  std::u16string t = TextOf(s);
  CFRelease(s);
  return t;
}

std::u16string PostScriptOf(CTFontRef F)
{
  CFStringRef s = CTFontCopyPostScriptName(F);
  std::u16string t = TextOf(s);
  CFRelease(s);
  return t;
}

// A line of AText in AFont (and an optional colour).
CTLineRef LineOf(const std::u16string& AText, CTFontRef AFont, CGColorRef AColor = nullptr)
{
  CFStringRef s = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(AText.data()),
                                               static_cast<CFIndex>(AText.size()));
  CFMutableAttributedStringRef a = CFAttributedStringCreateMutable(nullptr, 0);
  CFAttributedStringReplaceString(a, CFRangeMake(0, 0), s);
  CFAttributedStringSetAttribute(a, CFRangeMake(0, CFStringGetLength(s)), kCTFontAttributeName, AFont);
  if (AColor) CFAttributedStringSetAttribute(a, CFRangeMake(0, CFStringGetLength(s)), kCTForegroundColorAttributeName, AColor);
  CTLineRef line = CTLineCreateWithAttributedString(a);
  CFRelease(a);
  CFRelease(s);
  return line;
}

TEST(MacShimText, StringsRoundTripAndCountReferences)
{
  CFStringRef s = Str("Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80");  // "Grüße 😀"
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFStringGetLength(s), 8);  // the emoji is two code units
  EXPECT_EQ(TextOf(s), u"Gr\u00FC\u00DFe \U0001F600");
  EXPECT_STREQ(CFStringGetCStringPtr(s, kCFStringEncodingUTF8), "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80");
  char small[4];
  EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRetain(s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  CFRelease(s);
  CFRelease(nullptr);
  EXPECT_EQ(Str("\xC3"), nullptr);  // malformed UTF-8 is refused
}

TEST(MacShimText, AttributedStringsKeepAttributesPerRange)
{
  CFMutableAttributedStringRef a = CFAttributedStringCreateMutable(nullptr, 0);
  CFStringRef s = Str("abcdef");
  CFStringRef key = Str("K");
  CFStringRef v1 = Str("one");
  CFStringRef v2 = Str("two");
  CFAttributedStringReplaceString(a, CFRangeMake(0, 0), s);
  CFAttributedStringSetAttribute(a, CFRangeMake(0, 6), key, v1);
  CFAttributedStringSetAttribute(a, CFRangeMake(2, 2), key, v2);
  CFRange r;
  EXPECT_EQ(CFAttributedStringGetAttribute(a, 1, key, &r), v1);
  EXPECT_EQ(r.location, 0);
  EXPECT_EQ(r.length, 2);
  EXPECT_EQ(CFAttributedStringGetAttribute(a, 3, key, &r), v2);
  EXPECT_EQ(CFAttributedStringGetAttribute(a, 5, key, nullptr), v1);
  EXPECT_EQ(CFGetRetainCount(v2), 2);  // held by the string
  // Inserted text takes the attributes of the character before it.
  CFStringRef x = Str("XY");
  CFAttributedStringReplaceString(a, CFRangeMake(4, 0), x);
  EXPECT_EQ(TextOf(CFAttributedStringGetString(a)), u"abcdXYef");
  EXPECT_EQ(CFAttributedStringGetAttribute(a, 5, key, nullptr), v2);
  CFAttributedStringReplaceString(a, CFRangeMake(0, 100), nullptr);  // clipped: everything
  EXPECT_EQ(CFAttributedStringGetLength(a), 0);
  EXPECT_EQ(CFGetRetainCount(v2), 1);  // released with its characters
  for (CFTypeRef o : {static_cast<CFTypeRef>(a), static_cast<CFTypeRef>(s), static_cast<CFTypeRef>(key),
                      static_cast<CFTypeRef>(v1), static_cast<CFTypeRef>(v2), static_cast<CFTypeRef>(x)})
    CFRelease(o);
}

// Names resolve through the project's font configuration: Windows names to
// their metric twins, PostScript names to that very face; bold and italic
// copies only where the family has such a face.
TEST(MacShimText, FontsResolveByFamilyOrPostScriptName)
{
  struct Case {
    const char* Name;
    CTFontSymbolicTraits Traits;
    const char16_t* Family;
    const char16_t* PostScript;
  } cases[] = {
      {"Arial", 0, u"Liberation Sans", u"LiberationSans"},
      {"Arial", kCTFontTraitBold, u"Liberation Sans", u"LiberationSans-Bold"},
      {"Arial", kCTFontTraitBold | kCTFontTraitItalic, u"Liberation Sans", u"LiberationSans-BoldItalic"},
      {"Calibri", 0, u"Carlito", u"Carlito"},
      {"Calibri", kCTFontTraitItalic, u"Carlito", u"Carlito-Italic"},
      {"Times New Roman", 0, u"Liberation Serif", u"LiberationSerif"},
      {"LiberationMono-Bold", 0, u"Liberation Mono", u"LiberationMono-Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " traits " + std::to_string(c.Traits));
    CTFontRef f = FontNamed(c.Name, 11);
    ASSERT_NE(f, nullptr);
    if (c.Traits) {
      CTFontRef styled = CTFontCreateCopyWithSymbolicTraits(f, 0, nullptr, c.Traits, c.Traits);
      ASSERT_NE(styled, nullptr);
      CFRelease(f);
      f = styled;
      EXPECT_EQ(CTFontGetSymbolicTraits(f) & c.Traits, c.Traits);
    }
    EXPECT_EQ(FamilyOf(f), c.Family);
    EXPECT_EQ(PostScriptOf(f), c.PostScript);
    EXPECT_DOUBLE_EQ(CTFontGetSize(f), 11);
    CFRelease(f);
  }
}

TEST(MacShimText, MetricsScaleWithTheSize)
{
  CTFontRef f10 = FontNamed("Arial", 10);
  CTFontRef f20 = FontNamed("Arial", 20);
  EXPECT_GT(CTFontGetAscent(f10), 8);
  EXPECT_LT(CTFontGetAscent(f10), 10);
  EXPECT_GT(CTFontGetDescent(f10), 1);
  EXPECT_LT(CTFontGetUnderlinePosition(f10), 0);
  EXPECT_GT(CTFontGetUnderlineThickness(f10), 0);
  EXPECT_NEAR(CTFontGetAscent(f20), 2 * CTFontGetAscent(f10), 1e-9);
  EXPECT_NEAR(CTFontGetDescent(f20), 2 * CTFontGetDescent(f10), 1e-9);
  CFRelease(f10);
  CFRelease(f20);
}

// Ascent, descent and leading are the figures the Linux platform layer
// measures, so that both back ends give lines the same heights.
TEST(MacShimText, VerticalMetricsMatchTheLinuxLayer)
{
  for (const char* family : {"Arial", "Calibri", "Cambria", "Times New Roman", "Courier New"}) {
    SCOPED_TRACE(family);
    CTFontRef f = FontNamed(family, 1000);
    TQELLinuxLogFont lf;
    lf.FaceName = U16(family);
    lf.EmPixels = 1000;
    const TQELLinuxTextMetric tm = TQELLinuxFont(lf).GetTextMetrics();
    EXPECT_NEAR(CTFontGetAscent(f), tm.Ascent, 0.5);
    EXPECT_NEAR(CTFontGetDescent(f), tm.Descent, 0.5);
    EXPECT_NEAR(CTFontGetLeading(f), tm.ExternalLeading, 0.5);
    CFRelease(f);
  }
}

// Line widths are the sums of the glyphs' design advances, the same
// numbers the Linux platform layer lays text out with, so that both back
// ends break lines alike.
TEST(MacShimText, LineWidthsAreDesignAdvancesAsTheLinuxLayerMeasures)
{
  const std::u16string texts[] = {u"Hello, World", u"AVATAR fi ffl Tj", u"\u00C4rger \u2013 \u20AC 12,50", u"x"};
  for (const char* family : {"Arial", "Calibri", "Times New Roman"}) {
    CTFontRef f = FontNamed(family, 12);
    TQELLinuxLogFont lf;
    lf.FaceName = U16(family);
    lf.EmPixels = 12;
    TQELLinuxFont linux(lf);
    for (const std::u16string& t : texts) {
      SCOPED_TRACE(std::string(family) + ": " + U8(t));
      double expected = 0;
      for (char16_t c : t) expected += linux.GetAdvance(c);
      CTLineRef line = LineOf(t, f);
      EXPECT_NEAR(CTLineGetTypographicBounds(line, nullptr, nullptr, nullptr), expected, 1e-6);
      CFRelease(line);
    }
    CFRelease(f);
  }
}

// Drawing moves the text position by the line's width through the text
// matrix; the invisible mode moves it without painting.
TEST(MacShimText, DrawingAdvancesTheTextPositionAndInvisibleModePaintsNothing)
{
  CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
  CGContextRef c = CGBitmapContextCreate(nullptr, 120, 40, 8, 0, cs, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(cs);
  CTFontRef f = FontNamed("Arial", 20);
  CTLineRef line = LineOf(u"Mac", f);
  const double width = CTLineGetTypographicBounds(line, nullptr, nullptr, nullptr);
  auto inked = [&] {
    const auto* p = static_cast<const uint8_t*>(CGBitmapContextGetData(c));
    size_t n = 0;
    for (size_t i = 0; i < 120 * 40; ++i) n += p[i * 4 + 3] != 0;
    return n;
  };
  CGContextSetTextMatrix(c, CGAffineTransformMakeScale(1, -1));
  CGContextSetTextPosition(c, 5, 20);
  CGContextSetTextDrawingMode(c, kCGTextInvisible);
  CTLineDraw(line, c);
  EXPECT_NEAR(CGContextGetTextPosition(c).x, 5 + width, 1e-9);
  EXPECT_EQ(inked(), 0u);
  CGContextSetTextMatrix(c, CGAffineTransformMake(2, 0, 0, 1, 0, 0));
  CGContextSetTextPosition(c, 0, 0);
  CTLineDraw(line, c);  // still invisible: the position moves through the matrix's x scale
  EXPECT_NEAR(CGContextGetTextPosition(c).x, 2 * width, 1e-9);
  CGContextSetTextMatrix(c, CGAffineTransformIdentity);
  CGContextSetTextPosition(c, 5, 10);
  CGContextSetTextDrawingMode(c, kCGTextFill);
  CTLineDraw(line, c);
  EXPECT_GT(inked(), 50u);
  CFRelease(line);
  CFRelease(f);
  CGContextRelease(c);
}

// Text matrix scale(1, -1) in a bitmap context (y up) puts the glyphs on
// the side of smaller y, as an engine that counts y downwards expects.
TEST(MacShimText, ScaleOneMinusOneTextMatrixPutsGlyphsTowardsSmallerY)
{
  CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
  CGContextRef c = CGBitmapContextCreate(nullptr, 60, 60, 8, 0, cs, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(cs);
  CTFontRef f = FontNamed("Arial", 24);
  CTLineRef line = LineOf(u"H", f);
  CGContextSetTextMatrix(c, CGAffineTransformMakeScale(1, -1));
  CGContextSetTextPosition(c, 10, 30);
  CTLineDraw(line, c);
  // The bitmap is y up (user y = 59 - memory row); the ink lies between
  // the baseline y 30 and 30 - ascent.
  const auto* p = static_cast<const uint8_t*>(CGBitmapContextGetData(c));
  const size_t bpr = CGBitmapContextGetBytesPerRow(c);
  int minY = 1000, maxY = -1;
  for (int row = 0; row < 60; ++row)
    for (int x = 0; x < 60; ++x)
      if (p[row * bpr + x * 4 + 3] > 128) {
        const int userY = 59 - row;
        minY = std::min(minY, userY);
        maxY = std::max(maxY, userY);
      }
  EXPECT_GE(minY, 30 - 20);
  EXPECT_LE(maxY, 30);
  EXPECT_LT(minY, 16);
  CFRelease(line);
  CFRelease(f);
  CGContextRelease(c);
}

// A character the font lacks comes from a fallback face, not as a missing
// glyph box of the font itself.
TEST(MacShimText, MissingCharactersFallBackToAnotherFace)
{
  CTFontRef f = FontNamed("Arial", 12);
  CTLineRef mixed = LineOf(u"A\u2603B", f);  // the snowman is not in Liberation Sans
  EXPECT_EQ(CTLineGetGlyphCount(mixed), 3);
  CTLineRef plain = LineOf(u"AB", f);
  const double w = CTLineGetTypographicBounds(mixed, nullptr, nullptr, nullptr) -
                   CTLineGetTypographicBounds(plain, nullptr, nullptr, nullptr);
  TQELLinuxLogFont lf;
  lf.FaceName = u"Arial";
  lf.EmPixels = 12;
  TQELLinuxFont linux(lf);
  EXPECT_NEAR(w, linux.GetAdvance(U'\u2603'), 1e-6);  // the Linux layer's fallback advance
  CFRelease(mixed);
  CFRelease(plain);
  CFRelease(f);
}

TEST(MacShimText, TheFontManagerListsFamiliesAndWindowsNames)
{
  CFArrayRef fonts = NSFontManagerCopyAvailableFonts();
  ASSERT_NE(fonts, nullptr);
  bool arial = false, carlito = false, liberation = false;
  for (CFIndex i = 0; i < CFArrayGetCount(fonts); ++i) {
    const std::string name = CFStringGetCStringPtr(static_cast<CFStringRef>(CFArrayGetValueAtIndex(fonts, i)),
                                                   kCFStringEncodingUTF8);
    arial |= name == "Arial";
    carlito |= name == "Carlito";
    liberation |= name == "Liberation Sans";
  }
  EXPECT_TRUE(arial);
  EXPECT_TRUE(carlito);
  EXPECT_TRUE(liberation);
  EXPECT_EQ(CFArrayGetValueAtIndex(fonts, CFArrayGetCount(fonts)), nullptr);
  CFRelease(fonts);
}

}  // namespace
