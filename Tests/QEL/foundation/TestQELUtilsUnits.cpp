// Unit conversions, paper sizes, picture types and file signatures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELMetadata.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// Pins down the pure helper functions that turn lengths, page sizes, file extensions, leading
// bytes and integer ratios into values the rest of the library uses. Most tests walk a local table
// of inputs and expected results and stream the input into the failure message, so a broken row
// can be found without a debugger. The signature checks work on in-memory streams and also require
// the stream to stand at position 0 afterwards. Tests share no state, so they can run in any
// order.
TEST(QELUtilsUnits, EmuAndPointsConvertBothWays)
{
  struct TCase {
    int32_t Emu;
    double Pts;
  };
  const TCase cases[] = {{12700, 1.0}, {-12700, -1.0}, {0, 0.0}, {127000, 10.0}, {914400, 72.0}};
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(EmuToPts(c.Emu), c.Pts) << c.Emu;
    EXPECT_EQ(PtsToEmu(c.Pts), c.Emu) << c.Pts;
  }
  // One centimetre is 360000 EMU.
  EXPECT_DOUBLE_EQ(EmuToPts(360000), CmToPt(1.0));
}

TEST(QELUtilsUnits, PtsToEmuRoundsAndRefusesWhatDoesNotFit)
{
  // Together with the negative case this rules out both truncation, which would give 0 here, and
  // flooring, which would also give 0 here but -1 below.
  EXPECT_EQ(PtsToEmu(0.00004), 1);  // 0.508 EMU
  EXPECT_EQ(PtsToEmu(-0.00004), -1);
  EXPECT_THROW(PtsToEmu(1e6), QELException);  // 1.27e10 EMU
  // NaN compares false with every limit, so a plain "greater than the maximum" check would let it
  // through to the integer conversion.
  EXPECT_THROW(PtsToEmu(std::numeric_limits<double>::quiet_NaN()), QELException);
}

TEST(QELUtilsUnits, AllUnitsRoundTripAndAPicaIsSixPoints)
{
  struct TCase {
    TQELSysOptDistUnit Unit;
    double Pts;
    double Value;
  };
  const TCase cases[] = {
      {asoduPoints, 72, 72},        {asoduCentimeters, 72, 2.54}, {asoduMillimeters, 72, 25.4},
      {asoduInches, 72, 1},         {asoduPicas, 12, 2},
  };
  for (const TCase& c : cases) {
    // Each direction is held against the table because a round trip alone would also pass if both
    // directions shared the same wrong factor.
    EXPECT_NEAR(PtToUnit(c.Pts, c.Unit), c.Value, 1e-12) << int(c.Unit);
    EXPECT_NEAR(UnitToPt(c.Value, c.Unit), c.Pts, 1e-12) << int(c.Unit);
    for (const double x : {0.0, 1.5, -3.25, 841.95})
      EXPECT_NEAR(UnitToPt(PtToUnit(x, c.Unit), c.Unit), x, 1e-9) << int(c.Unit) << " " << x;
  }
  EXPECT_NEAR(PtToCm(72), 2.54, 1e-12);
  EXPECT_NEAR(CmToPt(2.54), 72, 1e-12);
}

TEST(QELUtilsUnits, PtToUnitStrUsesTheGivenNumberFormat)
{
  EXPECT_EQ(PtToUnitStr(72, asoduInches, true), u"1.00 ln");
  EXPECT_EQ(PtToUnitStr(72, asoduInches, false), u"1.00");
  EXPECT_EQ(PtToUnitStr(72, asoduCentimeters, true), u"2.54 cm");
  EXPECT_EQ(PtToUnitStr(72, asoduMillimeters, true), u"25.4 mm");
  EXPECT_EQ(PtToUnitStr(12, asoduPicas, true), u"2.0 pc");
  // Points, picas and millimetres print one decimal, inches and centimetres two; 10.26 is
  // therefore rounded up, not cut to 10.2.
  EXPECT_EQ(PtToUnitStr(10.26, asoduPoints, true), u"10.3 pt");
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_EQ(PtToUnitStr(72, asoduMillimeters, true, comma), u"25,4 mm");
}

TEST(QELUtilsUnits, MatchPaperSizeWithinATenthOfAPoint)
{
  struct TCase {
    double W, H;
    TQELPaperSize Expected;
  };
  // 612 x 792 fits two entries, so the search order decides; 612.1 x 792.1 gets the second one, so
  // it must already lie outside Letter's tolerance.
  const TCase cases[] = {
      {595.4, 841.9, apsA4},
      {595.5, 842, apsCustom},  // width 0.15 off
      {612, 792, apsLetter},    // Letter comes before ANSI A
      {612.1, 792.1, apsAnsiA},
      {792, 612, apsCustom},  // landscape is not matched
      {0, 0, apsCustom},
      {522, 756, apsExcecutive},
      {792.1, 1224.15, apsAnsiB},
      {297.05, 684.05, apsEnvelope10},
  };
  for (const TCase& c : cases) EXPECT_EQ(MatchPaperSize(c.W, c.H), c.Expected) << c.W << " x " << c.H;
}

TEST(QELUtilsUnits, PictureTypeFromExt)
{
  struct TCase {
    const char16_t* Ext;
    TQELPictureType Expected;
  };
  // Case is ignored and one leading dot is optional. Only that one dot is dropped, so "..png"
  // stays unknown, and a path is not searched for its extension.
  const TCase cases[] = {
      {u".bmp", aptBMP}, {u"JPEG", aptJPG},     {u".jpg", aptJPG},    {u".TIFF", aptTIF},
      {u"tif", aptTIF},  {u".Png", aptPNG},     {u"gif", aptGIF},     {u".emf", aptEMF},
      {u".wmf", aptWMF}, {u"", aptUnknown},     {u".", aptUnknown},   {u"..png", aptUnknown},
      {u"pic", aptUnknown}, {u"/x.png", aptUnknown},
  };
  // The length stands in for the text because a narrow output stream does not print char16_t
  // strings.
  for (const TCase& c : cases) EXPECT_EQ(PictureTypeFromExt(c.Ext), c.Expected) << std::u16string(c.Ext).size();
  // The extension table matches the reader for every type it names.
  for (int t = aptBMP; t <= aptTIF; ++t) {
    // The table above expects "pic" to give aptUnknown, so this type cannot map back to itself.
    if (t == aptPIC) continue;
    EXPECT_EQ(PictureTypeFromExt(std::u16string(QELPictureTypeName[size_t(t)])), TQELPictureType(t));
  }
}

struct TMagicCase {
  // May hold NUL bytes, so binary cases must be built with an explicit length; from a bare literal
  // the string would end at the first NUL.
  std::string Bytes;
  TXLSKnownFiletype Expected;
};

class FileTypeFromMagicTest : public ::testing::TestWithParam<TMagicCase> {};

TEST_P(FileTypeFromMagicTest, DetectsAndLeavesTheStreamAtZero)
{
  TMemoryStream s;
  s.SetBytes(GetParam().Bytes);
  // Start somewhere else: detection always looks from the beginning.
  s.Seek(std::min<int64_t>(3, s.GetSize()), soBeginning);
  // Input shorter than three bytes starts at its end, and empty input at 0, so the seek never
  // leaves the stream.
  EXPECT_EQ(FileTypeFromMagic(s), GetParam().Expected);
  EXPECT_EQ(s.GetPosition(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    QELUtilsUnits, FileTypeFromMagicTest,
    ::testing::Values(TMagicCase{std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), xkftCompound},
                      TMagicCase{std::string("PK\x03\x04\x14\x00", 6), xkftZIP},
                      TMagicCase{"{\\rtf1\\ansi hello}", xkftRTF},
                      TMagicCase{"{\\rtf", xkftRTF},
                      TMagicCase{"{\\rt", xkftUnknown},                           // cut short
                      TMagicCase{std::string("\xD0\xCF\x11\xE0\xA1", 5), xkftUnknown},  // cut short
                      TMagicCase{"PK\x05\x06", xkftUnknown},                      // empty ZIP's end record
                      TMagicCase{"<html>", xkftUnknown}, TMagicCase{"", xkftUnknown}));

TEST(QELUtilsUnits, TestMagicMatchesPrefixesOnly)
{
  TReadOnlyMemoryStream png(QEL_DUMMY_PNG, int64_t(QEL_DUMMY_PNG_SIZE));
  EXPECT_TRUE(TestMagic(png, QEL_MAGIC_PNG));
  EXPECT_FALSE(TestMagic(png, QEL_MAGIC_BMP));
  EXPECT_TRUE(TestMagic(png, std::span<const uint8_t>()));  // nothing to compare
  // Covers a match, a mismatch and an empty signature, all run on the same stream.
  EXPECT_EQ(png.GetPosition(), 0);

  TMemoryStream gif;
  gif.SetBytes(std::string("GIF89a\x01\x00", 8));
  EXPECT_TRUE(TestMagic(gif, QEL_MAGIC_GIF89a));
  // Both GIF signatures begin with "GIF8", so a comparison that stopped after four bytes would
  // wrongly succeed.
  EXPECT_FALSE(TestMagic(gif, QEL_MAGIC_GIF87a));
  EXPECT_EQ(gif.GetPosition(), 0);
}

TEST(QELUtilsUnits, MulDivWrapsTheProductAndTruncates)
{
  struct TCase {
    int32_t A, B, C, Expected;
  };
  // The first row gives 200 / 3 = 66.67, cut to 66; the second -21 / 2 = -10.5, cut to -10, where
  // flooring would give -11.
  const TCase cases[] = {
      {10, 20, 3, 66},
      {-7, 3, 2, -10},  // toward zero
      {7, -3, -2, 10},
      {65536, 65536, 1, 0},  // the 32-bit product wraps to 0
      {65536, 32768, 2, INT32_MIN / 2},  // 2^31 wraps to INT32_MIN
      {INT32_MIN, 1, -1, INT32_MIN},     // 2^31 does not fit: wraps back
  };
  for (const TCase& c : cases) EXPECT_EQ(QELMulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
  EXPECT_THROW(QELMulDiv(1, 2, 0), EZeroDivide);
  EXPECT_FLOAT_EQ(QELMulDivF(3.0f, 4.0f, 8.0f), 1.5f);
  // Plain IEEE division would quietly return infinity here; the float version must throw just like
  // the integer one.
  EXPECT_THROW(QELMulDivF(1.0f, 1.0f, 0.0f), EZeroDivide);
}

}  // namespace
