/*
 * Supplies the border style names, recognises file types by their leading bytes, and converts
 * lengths, paper sizes, picture extensions and scaled numbers. The name table is read by the
 * numeric value of a TST_Border, so its entries must keep that enum's order. FileTypeFromMagic
 * runs TestMagic once per signature and depends on each call rewinding the stream for the next.
 * Points are the common measure: PtToUnit and UnitToPt use matching factors in opposite
 * directions, and PtToUnitStr formats what PtToUnit returns. Apart from moving the stream, the
 * functions keep no state between calls.
 */
#include "QEL/foundation/QELUtils.h"

#include <cmath>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

// The definitions part of the unit: tables, file signatures and unit
// conversions. The text, colour and class parts live in QELUtils_*.cpp.

constinit const std::array<std::u16string_view, TST_BorderCount> TST_BorderStr = {
    u"Nil", u"None", u"Single", u"Thick", u"Double", u"Dotted",
    u"Dashed", u"DotDash", u"DotDotDash", u"Triple", u"ThinThickSmallGap", u"ThickThinSmallGap",
    u"ThinThickThinSmallGap", u"ThinThickMediumGap", u"ThickThinMediumGap", u"ThinThickThinMediumGap", u"ThinThickLargeGap", u"ThickThinLargeGap",
    u"ThinThickThinLargeGap", u"Wave", u"DoubleWave", u"DashSmallGap", u"DashDotStroked", u"ThreeDEmboss",
    u"ThreeDEngrave", u"Outset", u"Inset", u"Apples", u"ArchedScallops", u"BabyPacifier",
    u"BabyRattle", u"Balloons3Colors", u"BalloonsHotAir", u"BasicBlackDashes", u"BasicBlackDots", u"BasicBlackSquares",
    u"BasicThinLines", u"BasicWhiteDashes", u"BasicWhiteDots", u"BasicWhiteSquares", u"BasicWideInline", u"BasicWideMidline",
    u"BasicWideOutline", u"Bats", u"Birds", u"BirdsFlight", u"Cabins", u"CakeSlice",
    u"CandyCorn", u"CelticKnotwork", u"CertificateBanner", u"ChainLink", u"ChampagneBottle", u"CheckedBarBlack",
    u"CheckedBarColor", u"Checkered", u"ChristmasTree", u"CirclesLines", u"CirclesRectangles", u"ClassicalWave",
    u"Clocks", u"Compass", u"Confetti", u"ConfettiGrays", u"ConfettiOutline", u"ConfettiStreamers",
    u"ConfettiWhite", u"CornerTriangles", u"CouponCutoutDashes", u"CouponCutoutDots", u"CrazyMaze", u"CreaturesButterfly",
    u"CreaturesFish", u"CreaturesInsects", u"CreaturesLadyBug", u"CrossStitch", u"Cup", u"DecoArch",
    u"DecoArchColor", u"DecoBlocks", u"DiamondsGray", u"DoubleD", u"DoubleDiamonds", u"Earth1",
    u"Earth2", u"EclipsingSquares1", u"EclipsingSquares2", u"EggsBlack", u"Fans", u"Film",
    u"Firecrackers", u"FlowersBlockPrint", u"FlowersDaisies", u"FlowersModern1", u"FlowersModern2", u"FlowersPansy",
    u"FlowersRedRose", u"FlowersRoses", u"FlowersTeacup", u"FlowersTiny", u"Gems", u"GingerbreadMan",
    u"Gradient", u"Handmade1", u"Handmade2", u"HeartBalloon", u"HeartGray", u"Hearts",
    u"HeebieJeebies", u"Holly", u"HouseFunky", u"Hypnotic", u"IceCreamCones", u"LightBulb",
    u"Lightning1", u"Lightning2", u"MapPins", u"MapleLeaf", u"MapleMuffins", u"Marquee",
    u"MarqueeToothed", u"Moons", u"Mosaic", u"MusicNotes", u"Northwest", u"Ovals",
    u"Packages", u"PalmsBlack", u"PalmsColor", u"PaperClips", u"Papyrus", u"PartyFavor",
    u"PartyGlass", u"Pencils", u"People", u"PeopleWaving", u"PeopleHats", u"Poinsettias",
    u"PostageStamp", u"Pumpkin1", u"PushPinNote2", u"PushPinNote1", u"Pyramids", u"PyramidsAbove",
    u"Quadrants", u"Rings", u"Safari", u"Sawtooth", u"SawtoothGray", u"ScaredCat",
    u"Seattle", u"ShadowedSquares", u"SharksTeeth", u"ShorebirdTracks", u"Skyrocket", u"SnowflakeFancy",
    u"Snowflakes", u"Sombrero", u"Southwest", u"Stars", u"StarsTop", u"Stars3d",
    u"StarsBlack", u"StarsShadowed", u"Sun", u"Swirligig", u"TornPaper", u"TornPaperBlack",
    u"Trees", u"TriangleParty", u"Triangles", u"Tribal1", u"Tribal2", u"Tribal3",
    u"Tribal4", u"Tribal5", u"Tribal6", u"TwistedLines1", u"TwistedLines2", u"Vine",
    u"Waveline", u"WeavingAngles", u"WeavingBraid", u"WeavingRibbon", u"WeavingStrips", u"WhiteFlowers",
    u"Woodwork", u"XIllusions", u"ZanyTriangles", u"ZigZag", u"ZigZagStitch",
};

// ---- File signatures ----------------------------------------------------------

namespace {
// Rewinds the stream when the signature test is done, however it ends.
class TRewindGuard {
 public:
  explicit TRewindGuard(TStream& AStream) : FStream(AStream) {}
  ~TRewindGuard()
  {
    // A destructor is implicitly noexcept, so an exception leaving it would terminate the program,
    // even where the caller is prepared to handle a failed read.
    try {
      FStream.Seek(0, soBeginning);
    } catch (...) {
      // A stream that cannot seek has nothing to restore.
    }
  }
  TRewindGuard(const TRewindGuard&) = delete;
  TRewindGuard& operator=(const TRewindGuard&) = delete;

 private:
  TStream& FStream;
};
}  // namespace

bool TestMagic(TStream& AStream, std::span<const uint8_t> ABytes)
{
  // Set up before the first Seek, so that the early return, the normal return and an exception all
  // pass through the rewind.
  TRewindGuard guard(AStream);
  AStream.Seek(0, soBeginning);
  for (const uint8_t expected : ABytes) {
    uint8_t b = 0;
    // A short read counts as a mismatch. Without the length test, b would still be 0 at the end of
    // the stream and could match an expected zero byte.
    if (AStream.Read(&b, 1) != 1 || b != expected) return false;
  }
  return true;
}

TXLSKnownFiletype FileTypeFromMagic(TStream& AStream)
{
  // The three signatures differ in their first byte, so at most one can match and the order of the
  // tests does not affect the answer.
  if (TestMagic(AStream, XLS_MAGIC_COMPOUND)) return xkftCompound;
  if (TestMagic(AStream, XLS_MAGIC_ZIP)) return xkftZIP;
  if (TestMagic(AStream, XLS_MAGIC_RTF)) return xkftRTF;
  return xkftUnknown;
}

// ---- Units --------------------------------------------------------------------

double EmuToPts(int32_t AEmu)
{
  // Points per centimetre, in extended precision like the rest of the sum.
  constexpr long double kPtsPerCm = 28.346456692913385827L;
  // 360000 EMU make a centimetre: 914400 EMU are 2.54 cm, which gives 72 points.
  return double(static_cast<long double>(AEmu) / 360000.0L * kPtsPerCm);
}

int32_t PtsToEmu(double APts)
{
  // Half a point gives 6350. The 32-bit result limits the input to about 169093 points in either
  // direction.
  return Round32(APts * 12700.0);
}

double PtToCm(double APts)
{
  return APts / 72.0 * 2.54;
}

double CmToPt(double ACm)
{
  return ACm / 2.54 * 72.0;
}

double PtToUnit(double APts, TQELSysOptDistUnit AUnit)
{
  // 72 points give 2.54 cm, 25.4 mm or 1 inch. Points, and any value outside the enum, leave the
  // switch and come back unchanged.
  switch (AUnit) {
    case asoduCentimeters: return APts / 72.0 * 2.54;
    case asoduMillimeters: return APts / 72.0 * 25.4;
    case asoduInches: return APts / 72.0;
    case asoduPicas: return APts / 6.0;
    case asoduPoints: break;
  }
  return APts;
}

double UnitToPt(double AValue, TQELSysOptDistUnit AUnit)
{
  // Each factor must stay the inverse of the one in PtToUnit, or a length shown to the user and
  // read back would drift.
  switch (AUnit) {
    case asoduCentimeters: return AValue / 2.54 * 72.0;
    case asoduMillimeters: return AValue / 25.4 * 72.0;
    case asoduInches: return AValue * 72.0;
    case asoduPicas: return AValue * 6.0;
    case asoduPoints: break;
  }
  return AValue;
}

std::u16string PtToUnitStr(double APts, TQELSysOptDistUnit AUnit, bool AIncludeUnit,
                           const TFormatSettings& AFS)
{
  // The larger units need the extra decimal: 72 points read "2.54 cm" but "25.4 mm" when AFS uses
  // a dot as decimal separator.
  const bool twoDecimals = AUnit == asoduCentimeters || AUnit == asoduInches;
  std::u16string s = Format(twoDecimals ? u"%.2f" : u"%.1f", TFormatArgs(PtToUnit(APts, AUnit)), AFS);
  if (AIncludeUnit) {
    switch (AUnit) {
      case asoduPoints: s += u" pt"; break;
      case asoduCentimeters: s += u" cm"; break;
      case asoduMillimeters: s += u" mm"; break;
      case asoduInches: s += u" ln"; break;
      case asoduPicas: s += u" pc"; break;
    }
  }
  return s;
}

TQELPaperSize MatchPaperSize(double AWidth, double AHeight)
{
  for (const TQELPaperSizeData& row : QELDefPaperSizes) {
    // The tolerance lets neighbouring rows overlap: 612.05 x 792.05 fits both Letter and ANSI A,
    // and Letter wins because its row comes first. Width and height are not interchanged, so a
    // landscape 792 x 612 matches no row and ends as apsCustom.
    if (std::fabs(row.Width - AWidth) <= 0.1 && std::fabs(row.Height - AHeight) <= 0.1) return row.Size;
  }
  return apsCustom;
}

TQELPictureType PictureTypeFromExt(const std::u16string& AExt)
{
  std::u16string ext = LowerCase(AExt);
  // Adding the missing dot lets one set of comparisons serve both "PNG" and ".png". An empty
  // extension becomes "." and falls through to aptUnknown.
  if (ext.empty() || ext[0] != u'.') ext.insert(ext.begin(), u'.');
  if (ext == u".bmp") return aptBMP;
  if (ext == u".jpg" || ext == u".jpeg") return aptJPG;
  if (ext == u".wmf") return aptWMF;
  if (ext == u".emf") return aptEMF;
  if (ext == u".gif") return aptGIF;
  if (ext == u".png") return aptPNG;
  if (ext == u".tif" || ext == u".tiff") return aptTIF;
  return aptUnknown;
}

int32_t QELMulDiv(int32_t A, int32_t B, int32_t C)
{
  // The product wraps at 32 bits as the original's integer product did;
  // only then is it widened for the division.
  const int32_t product = int32_t(uint32_t(A) * uint32_t(B));
  // For example, 100000 x 30000 wraps to -1294967296, and dividing by 1000 gives -1294967. The
  // 64-bit division also keeps -2147483648 / -1 defined: the quotient 2147483648 fits here and
  // wraps back to -2147483648 in the return.
  const int64_t q = Div(int64_t(product), int64_t(C));
  return int32_t(uint32_t(uint64_t(q)));
}

float QELMulDivF(float A, float B, float C)
{
  // IEEE division by zero would otherwise quietly yield infinity or NaN. The comparison also
  // catches negative zero, while a NaN divisor passes and gives NaN.
  if (C == 0.0f) throw EZeroDivide(u"Floating point division by zero");
  // Storing the product as a float rounds it before the division, so it can overflow to infinity
  // even when the final quotient would fit, as with 1e30 x 1e30 / 1e30.
  const float product = A * B;
  return product / C;
}
