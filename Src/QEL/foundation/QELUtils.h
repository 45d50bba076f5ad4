// Utilities of the foundation: unit conversions and file signatures, text,
// number and colour helpers, index-object lists, areas, the user options
// with their ini persistence, the debug collector and small containers.
//
// Text is UTF-16 (std::u16string); "position" is a 1-based index into a
// string, and searches answer -1 when nothing is found unless a function
// says otherwise. Nothing here changes process-wide state (locale, decimal
// separator): display texts take a TFormatSettings, file values are
// converted locale-free.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/FormatSettings.h"
#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELDefs.h"

class TStream;
class TStringList;
class TIniFile;

// ---- Enumerations -----------------------------------------------------------

enum TQELVertAlign : uint8_t { avaBottom = 0, avaCenter, avaTop, avaDistributed };

enum TQELPictureType : uint8_t {
  aptBMP = 0,
  aptJPG,
  aptPNG,
  aptGIF,
  aptEMF,
  aptWMF,
  aptPIC,
  aptTIF,
  aptRAW,
  aptUnknown,
};

// What a stream's first bytes say it is. FileTypeFromMagic produces only
// xkftUnknown, xkftCompound, xkftZIP and xkftRTF.
enum TXLSKnownFiletype : uint8_t {
  xkftUnknown = 0,
  xkftCompound,
  xkftZIP,
  xkftXLSX,
  xkftDOCX,
  xkftODT,
  xkftRTF,
  xkftXLS5,
  xkftXLS97,
  xkftEncryptedXLSX,
  xkftEncryptedDOCX,
};

// Border line styles in the order of WordprocessingML's ST_Border; the
// names of TST_BorderStr follow the same order.
enum TST_Border : uint8_t {
  stbNil = 0, stbNone, stbSingle, stbThick, stbDouble,
  stbDotted, stbDashed, stbDotDash, stbDotDotDash, stbTriple,
  stbThinThickSmallGap, stbThickThinSmallGap, stbThinThickThinSmallGap, stbThinThickMediumGap, stbThickThinMediumGap,
  stbThinThickThinMediumGap, stbThinThickLargeGap, stbThickThinLargeGap, stbThinThickThinLargeGap, stbWave,
  stbDoubleWave, stbDashSmallGap, stbDashDotStroked, stbThreeDEmboss, stbThreeDEngrave,
  stbOutset, stbInset, stbApples, stbArchedScallops, stbBabyPacifier,
  stbBabyRattle, stbBalloons3Colors, stbBalloonsHotAir, stbBasicBlackDashes, stbBasicBlackDots,
  stbBasicBlackSquares, stbBasicThinLines, stbBasicWhiteDashes, stbBasicWhiteDots, stbBasicWhiteSquares,
  stbBasicWideInline, stbBasicWideMidline, stbBasicWideOutline, stbBats, stbBirds,
  stbBirdsFlight, stbCabins, stbCakeSlice, stbCandyCorn, stbCelticKnotwork,
  stbCertificateBanner, stbChainLink, stbChampagneBottle, stbCheckedBarBlack, stbCheckedBarColor,
  stbCheckered, stbChristmasTree, stbCirclesLines, stbCirclesRectangles, stbClassicalWave,
  stbClocks, stbCompass, stbConfetti, stbConfettiGrays, stbConfettiOutline,
  stbConfettiStreamers, stbConfettiWhite, stbCornerTriangles, stbCouponCutoutDashes, stbCouponCutoutDots,
  stbCrazyMaze, stbCreaturesButterfly, stbCreaturesFish, stbCreaturesInsects, stbCreaturesLadyBug,
  stbCrossStitch, stbCup, stbDecoArch, stbDecoArchColor, stbDecoBlocks,
  stbDiamondsGray, stbDoubleD, stbDoubleDiamonds, stbEarth1, stbEarth2,
  stbEclipsingSquares1, stbEclipsingSquares2, stbEggsBlack, stbFans, stbFilm,
  stbFirecrackers, stbFlowersBlockPrint, stbFlowersDaisies, stbFlowersModern1, stbFlowersModern2,
  stbFlowersPansy, stbFlowersRedRose, stbFlowersRoses, stbFlowersTeacup, stbFlowersTiny,
  stbGems, stbGingerbreadMan, stbGradient, stbHandmade1, stbHandmade2,
  stbHeartBalloon, stbHeartGray, stbHearts, stbHeebieJeebies, stbHolly,
  stbHouseFunky, stbHypnotic, stbIceCreamCones, stbLightBulb, stbLightning1,
  stbLightning2, stbMapPins, stbMapleLeaf, stbMapleMuffins, stbMarquee,
  stbMarqueeToothed, stbMoons, stbMosaic, stbMusicNotes, stbNorthwest,
  stbOvals, stbPackages, stbPalmsBlack, stbPalmsColor, stbPaperClips,
  stbPapyrus, stbPartyFavor, stbPartyGlass, stbPencils, stbPeople,
  stbPeopleWaving, stbPeopleHats, stbPoinsettias, stbPostageStamp, stbPumpkin1,
  stbPushPinNote2, stbPushPinNote1, stbPyramids, stbPyramidsAbove, stbQuadrants,
  stbRings, stbSafari, stbSawtooth, stbSawtoothGray, stbScaredCat,
  stbSeattle, stbShadowedSquares, stbSharksTeeth, stbShorebirdTracks, stbSkyrocket,
  stbSnowflakeFancy, stbSnowflakes, stbSombrero, stbSouthwest, stbStars,
  stbStarsTop, stbStars3d, stbStarsBlack, stbStarsShadowed, stbSun,
  stbSwirligig, stbTornPaper, stbTornPaperBlack, stbTrees, stbTriangleParty,
  stbTriangles, stbTribal1, stbTribal2, stbTribal3, stbTribal4,
  stbTribal5, stbTribal6, stbTwistedLines1, stbTwistedLines2, stbVine,
  stbWaveline, stbWeavingAngles, stbWeavingBraid, stbWeavingRibbon, stbWeavingStrips,
  stbWhiteFlowers, stbWoodwork, stbXIllusions, stbZanyTriangles, stbZigZag,
  stbZigZagStitch,
};
inline constexpr int TST_BorderCount = 191;

enum TQELPaperSize : uint8_t {
  apsCustom = 0,
  apsA4,
  apsA5,
  apsLetter,
  apsLegal,
  apsExcecutive,
  apsB5JIS,
  apsEnvelope10,
  apsEnvelopeDL,
  apsEnvelopeC5,
  apsEnvelopeB5,
  apsAnsiA,
  apsAnsiB,
};

// Distance units shown to the user.
enum TQELSysOptDistUnit : uint8_t {
  asoduPoints = 0,
  asoduCentimeters,
  asoduMillimeters,
  asoduInches,
  asoduPicas,
};

enum TQELAreaHitResult : uint8_t { aahrAbove = 0, aahrInside, aahrBelow };

struct TQELRect {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
struct TQELRectF {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// ---- Constant tables --------------------------------------------------------

// File extension per picture type, lower case, without the dot.
inline constexpr std::array<std::u16string_view, 10> QELPictureTypeName = {
    u"bmp", u"jpg", u"png", u"gif", u"emf", u"wmf", u"pic", u"tif", u"raw", u"_unknown_",
};

// Name of each border style: its value name without "stb" ("Nil", "None",
// "Single", ... "ZigZagStitch").
extern const std::array<std::u16string_view, TST_BorderCount> TST_BorderStr;

struct TQELPaperSizeData {
  TQELPaperSize Size;
  double Width;   // points
  double Height;  // points
  std::u16string_view Name;
};

// Known paper sizes; row index = Size.
inline constexpr std::array<TQELPaperSizeData, 13> QELDefPaperSizes = {{
    {apsCustom, 0, 0, u"Custom size"},
    {apsA4, 595.35, 841.95, u"A4"},
    {apsA5, 419.55, 595.35, u"A5"},
    {apsLetter, 612.0, 792.0, u"Letter"},
    {apsLegal, 612.0, 1008.6, u"Legal"},
    {apsExcecutive, 522.0, 756.0, u"Excecutive"},
    {apsB5JIS, 515.95, 728.55, u"B5 (JIS)"},
    {apsEnvelope10, 297.0, 684.0, u"Envelope #10"},
    {apsEnvelopeDL, 311.85, 623.7, u"Envelope DL"},
    {apsEnvelopeC5, 459.25, 649.2, u"Envelope C5"},
    {apsEnvelopeB5, 498.95, 708.75, u"Envelope  B5"},
    {apsAnsiA, 612.1, 792.1, u"ANSI A"},
    {apsAnsiB, 792.1, 1224.15, u"ANSI B"},
}};

inline constexpr std::array<std::u16string_view, 5> TQELSysOptDistUnitNames = {
    u"Points", u"Centimeters", u"Millimeters", u"Inches", u"Picas",
};

// File signatures.
inline constexpr std::array<uint8_t, 6> XLS_MAGIC_COMPOUND = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1};
inline constexpr std::array<uint8_t, 4> XLS_MAGIC_ZIP = {0x50, 0x4B, 0x03, 0x04};
inline constexpr std::array<uint8_t, 5> XLS_MAGIC_RTF = {'{', '\\', 'r', 't', 'f'};
inline constexpr std::array<uint8_t, 2> QEL_MAGIC_BMP = {0x42, 0x4D};
inline constexpr std::array<uint8_t, 2> QEL_MAGIC_JPG = {0xFF, 0xD8};
inline constexpr std::array<uint8_t, 8> QEL_MAGIC_PNG = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::array<uint8_t, 6> QEL_MAGIC_GIF87a = {'G', 'I', 'F', '8', '7', 'a'};
inline constexpr std::array<uint8_t, 6> QEL_MAGIC_GIF89a = {'G', 'I', 'F', '8', '9', 'a'};
inline constexpr std::array<uint8_t, 4> QEL_MAGIC_WMF = {0x01, 0x00, 0x00, 0x00};

// ---- Signatures and unit conversions ----------------------------------------

// True when AStream starts with ABytes. Reads from position 0 and leaves the
// stream at position 0 in every case (also after a short read).
bool TestMagic(TStream& AStream, std::span<const uint8_t> ABytes);
// Compound file, ZIP or RTF by signature, else xkftUnknown; the stream is
// left at position 0.
TXLSKnownFiletype FileTypeFromMagic(TStream& AStream);

// 12700 EMU make a point.
double EmuToPts(int32_t AEmu);
// Rounded half to even; EOverflow when the result does not fit 32 bits,
// EInvalidOp for NaN.
int32_t PtsToEmu(double APts);
double PtToCm(double APts);
double CmToPt(double ACm);
// A pica counts 6 points in every conversion.
double PtToUnit(double APts, TQELSysOptDistUnit AUnit);
double UnitToPt(double AValue, TQELSysOptDistUnit AUnit);
// "%.1f" (points, mm, picas) or "%.2f" (cm, inches) with AFS's decimal
// separator, plus " pt", " cm", " mm", " ln" or " pc" when AIncludeUnit.
std::u16string PtToUnitStr(double APts, TQELSysOptDistUnit AUnit, bool AIncludeUnit,
                           const TFormatSettings& AFS = TFormatSettings::Default());
// The first known paper within 0.1 point in each dimension, else apsCustom.
TQELPaperSize MatchPaperSize(double AWidth, double AHeight);
// By extension, with or without the dot, any case.
TQELPictureType PictureTypeFromExt(const std::u16string& AExt);
// A x B wraps in 32 bits, then is divided by C (truncating toward zero);
// EZeroDivide for C = 0.
int32_t QELMulDiv(int32_t A, int32_t B, int32_t C);
// A x B / C in single precision; EZeroDivide for C = 0.
float QELMulDivF(float A, float B, float C);

// ---- Numbers and ranges -----------------------------------------------------

// AValue limited to AMin..AMax.
int32_t Fork(int32_t AMin, int32_t AMax, int32_t AValue);
double Fork(double AMin, double AMax, double AValue);
// AMin <= AValue <= AMax.
bool Within(int32_t AMin, int32_t AMax, int32_t AValue);
bool Within(double AMin, double AMax, double AValue);
// Swaps A and B when B < A.
void Normalize(int32_t& A, int32_t& B);
void Normalize(double& A, double& B);
void Swap(int32_t& A, int32_t& B);
void Swap(double& A, double& B);

// Exactly two hex digits (any case) -> 0..255; anything else gives 0.
int32_t HexStrToInt(std::u16string_view S);
// 1 to 32 characters, rightmost = bit 0, '1' sets a bit; other lengths 0.
int32_t BinStrToInt(std::u16string_view S);
// The low ADigits bits, most significant first; ADigits outside 1..32 -> 8.
std::u16string IntToBinStr(int32_t AValue, int32_t ADigits);
// Upper-case Roman numeral; empty for N < 1.
std::u16string IntToRoman(int32_t N);
// Locale-free: '.' is the decimal separator whatever the host's settings.
double XmlStrToFloatDef(std::u16string_view S, double ADefault);
// Rounds half away from zero at ADigits decimals.
double RoundToDecimal(double X, int32_t ADigits);
// Ascending, in place (quicksort, middle pivot).
void SortDoubleArray(TDynDoubleArray& A);
// S with AFS's currency symbol placed as AFS.CurrencyFormat says (0 and 2:
// before the number, 1 and 3: after); False when the symbol is missing or
// the rest is no number in AFS's format.
bool TryCurrencyStrToFloat(std::u16string_view S, double& AValue,
                           const TFormatSettings& AFS = TFormatSettings::Default());
// Every character is '0'..'9' (True for the empty string).
bool StrIsNumeric(std::u16string_view S);
// 0-based index of the first AValues item equal to S; 0 also when none is.
int32_t Choose(std::u16string_view S, std::span<const std::u16string_view> AValues);
int32_t Choose(std::u16string_view S, std::initializer_list<std::u16string_view> AValues);
// 0-based index of the first AValues item equal to S ignoring case; -1 when none.
int32_t ChoiceIC(std::span<const std::u16string_view> AValues, std::u16string_view S);
int32_t ChoiceIC(std::initializer_list<std::u16string_view> AValues, std::u16string_view S);
// Sum of the code units, wrapping at 32 bits.
uint32_t QELHash(std::u16string_view S);

// ---- Characters -------------------------------------------------------------

bool CharIsSpace(char16_t C);
// U+0008 (inline graphic), TAB, LF and the blank.
bool CharIsWhitespace(char16_t C);
// U+0008..U+000B (adds the hard line break) and the blank.
bool CharIsWhitespaceOrHardLB(char16_t C);
bool CharIsBreakingChar(char16_t C);
bool CharIsPrintable(char16_t C);
bool CharIsAlphaNum(char16_t C);
// Unicode punctuation or Unicode white space.
bool CharIsPunctuation(char16_t C);
TQELCharType CharacterType(char16_t C);

// ---- Strings ----------------------------------------------------------------

int32_t CPos(char16_t C, std::u16string_view S);
int32_t CPos(char C, std::string_view S);
// From AStart on; -1 also when AStart is beyond the end.
int32_t CPos(int32_t AStart, char16_t C, std::u16string_view S);
// First position holding any character of AChars, which AFound receives.
int32_t CPos(std::u16string_view AChars, std::u16string_view S, char16_t& AFound);
int32_t RCPos(char16_t C, std::u16string_view S);
// First C outside a quoted stretch; '"' and '\'' each open and close one.
int32_t CPosExclQuoted(char16_t C, std::u16string_view S);
int32_t CountChars(char16_t C, std::u16string_view S);
// First CharIsWhitespace character among positions 1..Length-1.
int32_t WhitespacePos(std::u16string_view S);
// The text before the first C; S keeps the text after it. Without C: all of
// S, and S becomes empty.
std::u16string SplitAtChar(char16_t C, std::u16string& S);
std::string SplitAtChar(char C, std::string& S);
std::u16string SplitAtChar(std::u16string_view AChars, std::u16string& S, char16_t& AFound);
std::u16string SplitAtCharExclQuoted(char16_t C, std::u16string& S);
// The text between C1 and a later C2; S keeps the text after C2. Otherwise
// all of S, and S becomes empty.
std::u16string SplitAtChars(char16_t C1, char16_t C2, std::u16string& S);
// Removes one pair of the same surrounding quote ('"' or '\'').
void StripQuotes(std::u16string& S);
bool LeftText(std::u16string_view APrefix, std::u16string_view S);
bool LeftTextIC(std::u16string_view APrefix, std::u16string_view S);
void ReplaceChar(std::u16string& S, char16_t AOld, char16_t ANew);
std::string AsciiUppercase(std::string_view S);
// First character and every character after a blank upper case, others lower.
std::u16string TitleCase(std::u16string_view S);
// 2 x N blanks.
std::u16string MakeIndent(int32_t N);
// S without U+0007, U+000C, U+000D, U+000E, U+0013, U+0014 and U+0015.
std::u16string ValidateText(std::u16string_view S);
// Position of the next paragraph break at or after APos (CR, else the first
// LF of S); ACount is 2 for a CR LF / LF CR pair (the position is then the
// pair's first character), else 1. -1 when there is none.
int32_t ParaBreakPos(int32_t APos, std::u16string_view S, int32_t& ACount);
// Replaces U+201D by '"'.
void FixupSmartQuotes(std::u16string& S);
// Every '/' replaced by '\'. A text function for Windows-style names only:
// paths on this platform use '/' and must not go through it.
std::u16string FixupPath(std::u16string_view S);
// S with a trailing '/' added when missing.
std::u16string VerifyPath(std::u16string_view S);
// The text after the last '/', cut before a '?' at position 2 or later.
std::u16string UnixExtractFilename(std::u16string_view S);
// UTF-8 bytes of S, one code unit (0..255) per byte.
std::u16string QELUTF8Encode(std::u16string_view S);
// Inverse of QELUTF8Encode: code units 0..255 taken as UTF-8 bytes; code
// units above 255 and invalid sequences become U+FFFD.
std::u16string QELUTF8Decode(std::u16string_view S);
// Reflows fixed-width lines into paragraphs (an empty line ends one; runs
// of blanks become one). Text after the last empty line is not added.
void FixupFixedWidthText(const TStringList& ASource, TStringList& ADest);
// Adds the full paths of the regular files in APath matching AMask ('*',
// '?'), and in its subfolders when ARecursive; True when AList then holds
// any entry.
bool SearchFiles(const std::u16string& AMask, const std::u16string& APath, TStringList& AList,
                 bool ARecursive);
// Finds the first AOpen ... AClose (False unless AOpen comes first) and cuts
// it out of AText: its first word becomes ATag, the rest AAttrs. The
// closing tag "</" + ATag + ">" behind it is removed too; the text between
// becomes AContent (empty without a closing tag) and is also cut when
// ADelete. AIndex receives AOpen's former position (1-based).
bool ExtractTaggedText(std::u16string& AText, std::u16string_view AOpen, std::u16string_view AClose,
                       std::u16string& ATag, std::u16string& AAttrs, std::u16string& AContent,
                       int32_t& AIndex, bool ADelete);
// Consumes AText from the front up to the end of the first tagged element;
// ABefore receives the text in front of it. False only when AText was empty.
bool ExtractTaggedText(std::u16string& AText, std::u16string& ABefore, std::u16string_view AOpen,
                       std::u16string_view AClose, std::u16string& ATag, std::u16string& AAttrs,
                       std::u16string& AContent);

// ---- Colours ----------------------------------------------------------------
// Colours are 0x00RRGGBB; TRGBRec holds red in its lowest byte.

struct TRGBRec {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Flag = 0;

  // The same bytes under their second names.
  uint8_t& R() { return Red; }
  uint8_t& G() { return Green; }
  uint8_t& B() { return Blue; }
  uint8_t& Index() { return Flag; }
  // The four bytes as one value, red lowest.
  uint32_t GetValue() const
  {
    return uint32_t(Red) | (uint32_t(Green) << 8) | (uint32_t(Blue) << 16) | (uint32_t(Flag) << 24);
  }
  void SetValue(uint32_t AValue)
  {
    Red = uint8_t(AValue);
    Green = uint8_t(AValue >> 8);
    Blue = uint8_t(AValue >> 16);
    Flag = uint8_t(AValue >> 24);
  }
  friend bool operator==(const TRGBRec&, const TRGBRec&) = default;
};

// Hue, lightness, saturation on 0..255 scales (256 hue steps = 360 degrees).
struct THLSRec {
  uint8_t H = 0;
  uint8_t L = 0;
  uint8_t S = 0;
  friend bool operator==(const THLSRec&, const THLSRec&) = default;
};

uint32_t MakeRGB(int32_t R, int32_t G, int32_t B);
// 0x00RRGGBB <-> 0x00BBGGRR; the highest byte becomes 0.
uint32_t RevRGB(uint32_t C);
void SplitRGB(uint32_t C, int32_t& R, int32_t& G, int32_t& B);
// CSS "rgb(r,g,b)"; each part an integer limited to 0..255 (0 when no number).
uint32_t RGBStrToColor(std::u16string_view S);
// Each channel Round(channel x AFactor), limited to 0..255.
uint32_t DarkerColor(uint32_t C, double AFactor);
// Each channel Round(channel x AFactor) + Round(255 - 255 x AFactor),
// limited to 0..255: AFactor 1 keeps the colour, 0 gives white.
uint32_t LighterColor(uint32_t C, double AFactor);
// Hue 0..359, saturation 0..255, L = the largest channel (the HSV model).
void RGBToHSL(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& S, int32_t& L);
void RGBToHSL(uint32_t C, int32_t& H, int32_t& S, int32_t& L);
THLSRec RGBToHLS(TRGBRec ARGB);
TRGBRec HLSToRGB(THLSRec AHLS);
// H, S, L on 0..255 scales (as THLSRec) -> 0x00RRGGBB; agrees with HLSToRGB.
uint32_t HSLToRGB(int32_t H, int32_t S, int32_t L);
// AHSL packs H in bits 16-23, S in bits 8-15 and L in bits 0-7.
uint32_t HSLToRGB(uint32_t AHSL);

// ---- Index objects and lists ------------------------------------------------

class TQELIndexObjectList;

// An object that knows its position in the list that owns it (-1: none).
class TQELIndexObject : public TObject {
  friend class TQELIndexObjectList;

 public:
  int32_t GetIndex() const { return FIndex; }
  void SetIndex(int32_t AValue) { FIndex = AValue; }

 protected:
  int32_t FIndex = -1;
};

// An object list that keeps the positions of its items current: every add,
// insert, delete, extract and replacement renumbers, unless the updating
// flag is set; clearing the flag renumbers once. A list that does not own
// its items never touches their indexes.
class TQELIndexObjectList : public TObjectList<TQELIndexObject> {
 public:
  explicit TQELIndexObjectList(bool AOwnsObjects = true) : TObjectList<TQELIndexObject>(AOwnsObjects) {}
  // Freeing the items renumbers nothing.
  ~TQELIndexObjectList() override;

  using TObjectList<TQELIndexObject>::Add;
  // Appends; an owning list also sets AObject's index. Returns the position.
  int32_t Add(TQELIndexObject* AObject);

  // Sets each item's index to its position (owning lists only).
  virtual void Reindex();

  bool GetUpdating() const { return FUpdating; }
  void SetUpdating(bool AValue);
  bool GetDirty() const { return FDirty; }
  void SetDirty(bool AValue) { FDirty = AValue; }

 protected:
  void Notify(TQELIndexObject* AItem, TListNotification AAction) override;

  bool FUpdating = false;
  bool FDirty = false;
};

// A stack whose items can be read by position from the bottom (0 = first pushed).
class TListStack : public TPtrStack {
 public:
  // EListError for an index outside 0..Count-1.
  void* GetItems(int32_t AIndex) const;
};

// ---- Areas ------------------------------------------------------------------

// A rectangle in page coordinates; all four edges are inclusive.
class TQELArea {
 public:
  TQELArea() = default;
  TQELArea(const TQELArea&) = delete;
  TQELArea& operator=(const TQELArea&) = delete;
  virtual ~TQELArea();

  double GetX1() const { return FX1; }
  double GetY1() const { return FY1; }
  double GetX2() const { return FX2; }
  double GetY2() const { return FY2; }
  void SetX1(double AValue) { FX1 = AValue; }
  void SetY1(double AValue) { FY1 = AValue; }
  void SetX2(double AValue) { FX2 = AValue; }
  void SetY2(double AValue) { FY2 = AValue; }

  // Copies the four edges.
  virtual void Assign(const TQELArea* AArea);
  // Keeps a copy of the edges for Restore.
  virtual void Save();
  // Puts the saved edges back; QELException when nothing was saved.
  virtual void Restore();

  // Inclusive edges: X2 - X1 + 1, Y2 - Y1 + 1.
  double Width() const { return FX2 - FX1 + 1; }
  double Height() const { return FY2 - FY1 + 1; }
  bool Hit(double AX, double AY) const;
  TQELAreaHitResult HitY(double AY1, double AY2) const;
  // The span AY1..AY2 meets the area vertically.
  bool HitAreaY(double AY1, double AY2) const;

 protected:
  double FX1 = 0;
  double FY1 = 0;
  double FX2 = 0;
  double FY2 = 0;
  std::unique_ptr<TQELArea> FSavedArea;
};

// An area with a client rectangle inside it. Moving an area edge inward
// pulls the matching client edge along.
class TQELClientArea : public TQELArea {
 public:
  TQELClientArea() = default;
  ~TQELClientArea() override;

  double GetCX1() const { return FCX1; }
  double GetCY1() const { return FCY1; }
  double GetCX2() const { return FCX2; }
  double GetCY2() const { return FCY2; }

  virtual void SetCX1(double AValue);
  virtual void SetCX2(double AValue);
  virtual void SetCY1(double AValue);
  virtual void SetCY2(double AValue);
  virtual void SetX1(double AValue);
  virtual void SetX2(double AValue);
  virtual void SetY1(double AValue);
  virtual void SetY2(double AValue);

  using TQELArea::Assign;
  // Copies the four area edges and the four client edges.
  void Assign(const TQELClientArea* AArea);
  void Save() override;
  void Restore() override;

  // Unlike the plain area: X2 - X1 and Y2 - Y1.
  double Width() const { return FX2 - FX1; }
  double Height() const { return FY2 - FY1; }
  // The client width CX2 - CX1.
  double GetPageWidth() const { return FCX2 - FCX1; }

 protected:
  double FCX2 = 0;
  double FCY2 = 0;
  double FCX1 = 0;
  double FCY1 = 0;
  std::unique_ptr<TQELClientArea> FSavedCArea;
};

// ---- User options -----------------------------------------------------------

// The editor's user options. Load and Save use the ini file the host
// assigns (not owned; nothing happens without one) with the keys
// "SpellCheckerDLLPath", "SpellCheckerDictPath", "SpellSelectedLanguage"
// and "Units". SpellCheckerDLLPath is kept because stored settings carry it;
// nothing is ever loaded from that folder (spell checking links the
// system's library).
class TQELSysOptions : public TPersistent {
 public:
  TQELSysOptions();
  ~TQELSysOptions() override;
  TQELSysOptions(const TQELSysOptions&) = delete;
  TQELSysOptions& operator=(const TQELSysOptions&) = delete;

  // Copies undo, paragraph marks, the graphic flags, units, footnote
  // highlighting and its colour, the default file name and the display
  // format settings; not the spell-check settings or the ini file.
  void Assign(const TPersistent* ASource) override;
  void Load(const std::u16string& ASectionName);
  void Save(const std::u16string& ASectionName);

  TIniFile* GetIniFile() const { return FiniFile; }
  void SetIniFile(TIniFile* AValue) { FiniFile = AValue; }
  const std::u16string& GetSpellCheckerDLLPath() const { return FSpellCheckerDLLPath; }
  void SetSpellCheckerDLLPath(const std::u16string& AValue) { FSpellCheckerDLLPath = AValue; }
  const std::u16string& GetSpellCheckerDictPath() const { return FSpellCheckerDictPath; }
  void SetSpellCheckerDictPath(const std::u16string& AValue) { FSpellCheckerDictPath = AValue; }
  // Owned by the options.
  TStringList* GetSpellLanguages() const { return FSpellLanguages.get(); }
  const std::u16string& GetSpellSelectedLanguage() const { return FSpellSelectedLanguage; }
  void SetSpellSelectedLanguage(const std::u16string& AValue) { FSpellSelectedLanguage = AValue; }
  bool GetUndoEnabled() const { return FUndoEnabled; }
  void SetUndoEnabled(bool AValue) { FUndoEnabled = AValue; }
  bool GetShowParagraphMarks() const { return FShowParaMarks; }
  void SetShowParagraphMarks(bool AValue) { FShowParaMarks = AValue; }
  bool GetGraphicShowSizeLabels() const { return FGraphicShowSizeLabels; }
  void SetGraphicShowSizeLabels(bool AValue);
  bool GetGraphicShowRotateBox() const { return FGraphicShowRotateBox; }
  void SetGraphicShowRotateBox(bool AValue) { FGraphicShowRotateBox = AValue; }
  bool GetGraphicCanCrop() const { return FGraphicCanCrop; }
  void SetGraphicCanCrop(bool AValue) { FGraphicCanCrop = AValue; }
  bool GetGraphicLiveUpdate() const { return FGraphicLiveUpdate; }
  void SetGraphicLiveUpdate(bool AValue) { FGraphicLiveUpdate = AValue; }
  bool GetGraphicEmoticons() const { return FGraphicEmoticons; }
  void SetGraphicEmoticons(bool AValue) { FGraphicEmoticons = AValue; }
  bool GetGraphicShowMargins() const { return FGraphicShowMargins; }
  void SetGraphicShowMargins(bool AValue) { FGraphicShowMargins = AValue; }
  TQELSysOptDistUnit GetUnits() const { return FUnits; }
  void SetUnits(TQELSysOptDistUnit AValue) { FUnits = AValue; }
  bool GetTextHighlightFootnotes() const { return FTextHighlightFootnotes; }
  void SetTextHighlightFootnotes(bool AValue) { FTextHighlightFootnotes = AValue; }
  uint32_t GetTextHighlightFootnotesColor() const { return FTextHighlightFNotesCl; }
  void SetTextHighlightFootnotesColor(uint32_t AValue) { FTextHighlightFNotesCl = AValue; }
  const std::u16string& GetDefaultFilename() const { return FDefaultFilename; }
  void SetDefaultFilename(const std::u16string& AValue) { FDefaultFilename = AValue; }
  // Number format of the display texts (ValToUnitStr, UnitStrToVal);
  // TFormatSettings::Default() unless the host sets another.
  const TFormatSettings& GetFormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }

  // "pt", "cm", "mm", "ln" (inches) or "pc".
  std::u16string GetUnitsShortStr() const;
  // Points to the current unit and back.
  double ValToUnit(double APtValue) const;
  double UnitToVal(double AVal) const;
  std::u16string ValToUnitStr(double APtValue, bool AIncludeUnit) const;
  // The leading digits and decimal separators of the trimmed text, read in
  // the current unit (a sign or a unit suffix is ignored); 0 when no number.
  double UnitStrToVal(const std::u16string& AVal) const;
  // Factor from points to the current unit.
  double GetUnitScaleValue() const;

 private:
  TIniFile* FiniFile = nullptr;
  std::u16string FSpellCheckerDLLPath;
  std::u16string FSpellCheckerDictPath;
  std::unique_ptr<TStringList> FSpellLanguages;
  std::u16string FSpellSelectedLanguage;
  bool FUndoEnabled = true;
  bool FShowParaMarks = false;
  bool FGraphicShowSizeLabels = true;
  bool FGraphicShowRotateBox = true;
  bool FGraphicCanCrop = true;
  bool FGraphicLiveUpdate = true;
  bool FGraphicEmoticons = true;
  bool FGraphicShowMargins = true;
  TQELSysOptDistUnit FUnits = asoduCentimeters;
  bool FTextHighlightFootnotes = true;
  uint32_t FTextHighlightFNotesCl = 0xFF0000;
  std::u16string FDefaultFilename = u"Document1.docx";
  TFormatSettings FFormatSettings;
};

// ---- Debug collector --------------------------------------------------------

// Collects debug texts; OnDebug hears which text changed (1..4; 3 also for
// ShowLines). Nothing is raised while OnDebug is unassigned.
class TQELDebug {
 public:
  TQELDebug();
  ~TQELDebug();
  TQELDebug(const TQELDebug&) = delete;
  TQELDebug& operator=(const TQELDebug&) = delete;

  void AddLine(const std::u16string& AText);
  // Raises OnDebug with 3, then empties Lines.
  void ShowLines();
  // Text1..Text4 for N = 1..4, else empty.
  std::u16string Text(int32_t N) const;

  TStringList* GetLines() const { return FLines.get(); }
  const std::u16string& GetText1() const { return FText1; }
  const std::u16string& GetText2() const { return FText2; }
  const std::u16string& GetText3() const { return FText3; }
  const std::u16string& GetText4() const { return FText4; }
  void SetText1(const std::u16string& S);
  void SetText2(const std::u16string& S);
  void SetText3(const std::u16string& S);
  void SetText4(const std::u16string& S);
  const TQELIntegerEvent& GetOnDebug() const { return FDebugEvent; }
  void SetOnDebug(TQELIntegerEvent AValue) { FDebugEvent = std::move(AValue); }

 private:
  void DoDebug(int32_t AValue);

  std::unique_ptr<TStringList> FLines;
  std::u16string FText1;
  std::u16string FText2;
  std::u16string FText3;
  std::u16string FText4;
  TQELIntegerEvent FDebugEvent;
};

// The process-wide debug collector, made on first use (so any static
// initialiser may use it) and freed at exit.
TQELDebug& QELDebugInstance();

// G_QELDebug behaves as a pointer to the process-wide collector:
// G_QELDebug->AddLine(...). It is constant-initialised, so it is valid from
// any static initialiser.
struct TQELDebugHandle {
  TQELDebug* operator->() const { return &QELDebugInstance(); }
  TQELDebug& operator*() const { return QELDebugInstance(); }
  TQELDebug* get() const { return &QELDebugInstance(); }
  explicit operator bool() const { return true; }
};
inline constexpr TQELDebugHandle G_QELDebug{};

// ---- Small containers -------------------------------------------------------

// A list of integers with a comma-separated text form.
class TQELIntegerList : public TIntPtrList {
 public:
  // Marks an empty entry of the text form.
  static constexpr int32_t EmptyEntry = 0x70000000;

  int32_t Add(int32_t AValue);
  // Clears, then appends every value of AList.
  void Assign(const TQELIntegerList& AList);
  // EListError for an index outside 0..Count-1.
  int32_t GetItems(int32_t AIndex) const;
  void SetItems(int32_t AIndex, int32_t AValue);
  // Appends AValue until the list holds ASize values.
  void SetMinSize(int32_t ASize, int32_t AValue);
  // "1,2,3"; empty for an empty list.
  std::u16string GetAsString() const;
  // One value per comma-separated item: an empty item gives EmptyEntry, a
  // non-numeric one 0.
  void SetAsString(const std::u16string& S);
};

class TQELParameter {
 public:
  TQELParameter() = default;
  TQELParameter(std::u16string AParam, std::u16string AValue)
      : FParam(std::move(AParam)), FValue(std::move(AValue)) {}

  const std::u16string& GetParam() const { return FParam; }
  void SetParam(const std::u16string& AValue) { FParam = AValue; }
  const std::u16string& GetValue() const { return FValue; }
  void SetValue(const std::u16string& AValue) { FValue = AValue; }

 private:
  std::u16string FParam;
  std::u16string FValue;
};

// Parameters parsed from a field instruction (AssignField) or from a
// parameter text of the form "\*name:value \*name:value" (Assign).
class TQELParameterList : public TObjectList<TQELParameter> {
 public:
  TQELParameterList();

  using TObjectList<TQELParameter>::Add;
  // Appends a parameter; one pair of surrounding quotes is removed from AValue.
  TQELParameter* Add(const std::u16string& AParam, const std::u16string& AValue);
  // Parses a parameter text (introducer, name, separator, value) and appends.
  void Assign(const std::u16string& AText);
  // Parses a field instruction: the field name is dropped, "\@" and "\*"
  // switches take the next token as value, other switches are dropped, plain
  // tokens become parameters with an empty name.
  void AssignField(const std::u16string& AText);
  // The first parameter named AParam (ignoring case); AValue receives its
  // value lower-cased (empty when there is none).
  bool Find(const std::u16string& AParam, std::u16string& AValue) const;
  // Some parameter named "*" has the value AValue (ignoring case).
  bool FindAsteriks(const std::u16string& AValue) const;

  // The switch introducers (defaults: backslash-asterisk and two backslashes
  // then an asterisk) and the name/value separator (default ":") of Assign.
  const std::u16string& GetParamStart1() const { return FParamStart1; }
  void SetParamStart1(const std::u16string& AValue) { FParamStart1 = AValue; }
  const std::u16string& GetParamStart2() const { return FParamStart2; }
  void SetParamStart2(const std::u16string& AValue) { FParamStart2 = AValue; }
  const std::u16string& GetValueSep() const { return FValueSep; }
  void SetValueSep(const std::u16string& AValue) { FValueSep = AValue; }

 private:
  std::u16string FParamStart1;
  std::u16string FParamStart2;
  std::u16string FValueSep;
};

// Strings by case-insensitive key.
class TQELStringDictionaryLC {
 public:
  TQELStringDictionaryLC() = default;

  void Clear() { FItems.clear(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  // QELException "Duplicate key" when the key (ignoring case) is present.
  void Add(const std::u16string& AKey, const std::u16string& AValue);
  bool HasKey(const std::u16string& AKey) const;
  // Empty for an unknown key.
  std::u16string GetItems(const std::u16string& AKey) const;

 private:
  std::unordered_map<std::u16string, std::u16string> FItems;  // lower-cased key -> value
};

// Progress reporting hook; carries nothing yet.
class TQELProgress {};
