/*
 * Turns a text into the bars and spaces of a one-dimensional barcode. MakeData is the centre: it
 * derives the element widths, checks the text and hands it to the encoder for FType, which returns
 * module characters: "0" to "3" for spaces, "5" to "8" for full bars, "A" to "D" for half-height
 * bars. OneBarProps translates such a character through FModules into a width and a kind, which
 * GetWidth adds up and DoLines spreads into single columns. MakeData must therefore run before
 * DoLines, and it leaves its verdict on the text in FValid.
 */
#include "QEL/formula/QELBarcode.h"

#include <algorithm>
#include <cmath>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

// The position in this table is the numeric value of the type, so the entries must keep the order
// of TQELBarcodeType. The flag makes MakeData trim the text and accept digits only.
const std::array<TQELBarcodeName, QELBarcodeTypeCount> QELBarcodeNames = {{
    {u" Unknown ", true},
    {u"2_5_interleaved", true},
    {u"2_5_industrial", true},
    {u"2_5_matrix", true},
    {u"Code39", false},
    {u"Code39_Extended", false},
    {u"Code128A", false},
    {u"Code128B", false},
    {u"Code128C", false},
    {u"Code93", false},
    {u"Code93_Extended", false},
    {u"MSI", true},
    {u"PostNet", true},
    {u"Codebar", false},
    {u"EAN8", true},
    {u"EAN13", true},
    {u"UPC_A", true},
    {u"UPC_E0", true},
    {u"UPC_E1", true},
    {u"UPC_Supp2", true},
    {u"UPC_Supp5", true},
    {u"EAN128A", false},
    {u"EAN128B", false},
    {u"EAN128C", true},
    {u"QR", false},
}};

const std::array<double, QELBarcodeTypeCount> QELBarcodeTextWidthAdjust = {
    1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
    1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

// Compares without regard to case, so "ean13" finds "EAN13"; a name not in the table gives
// abctUnknown.
TQELBarcodeType QELBarcodeTypeByName(std::u16string_view AName)
{
  const std::u16string name = LowerCase(AName);
  for (int i = 0; i < QELBarcodeTypeCount; ++i)
    if (LowerCase(QELBarcodeNames[size_t(i)].Name) == name) return TQELBarcodeType(i);
  return abctUnknown;
}

namespace {

const char16_t* const kClassName = u"TQELBarcode";

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// True for an empty text as well, which therefore passes the digit test of MakeData; the encoders
// of fixed length reject it by its size.
bool AllDigits(std::u16string_view S)
{
  return std::all_of(S.begin(), S.end(), IsDigit);
}

// Drops the markers, which stand for a symbol and not for characters, before digits are tested,
// counted or shown.
std::u16string RemoveFNC1(const std::u16string& S) { return StringReplace(S, u"&FNC1;", u"", rfReplaceAll); }

// The widths of a Code 128 / Code 93 symbol sequence ("1".."4", bar first)
// as module characters: bars four higher ("1" -> "5"), spaces one lower
// ("1" -> "0").
std::u16string WidthsToModules(const std::u16string& AWidths)
{
  std::u16string r;
  r.reserve(AWidths.size());
  // The parity runs over the whole sequence. This works because each symbol before the last has
  // six elements and so ends on a space; the closing one has seven. The widths "212222" become
  // "606161".
  for (size_t i = 0; i < AWidths.size(); ++i)
    r += char16_t(i % 2 == 0 ? AWidths[i] + 4 : AWidths[i] - 1);
  return r;
}

// Digit patterns of the 2 of 5 family: one flag per element, 1 = wide.
const char* const k2of5[10] = {"00110", "10001", "01001", "11000", "00101",
                               "10100", "01100", "00011", "10010", "01010"};

// ---- Code 39 ----
const char16_t kCode39Chars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Bar, space, bar ... (nine elements), 1 = wide.
const char* const kCode39[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010",
    "010010100"};  // the start and stop character "*"

// Stops after 43 entries, so "*" is not found and cannot appear as data. The result serves both as
// index into kCode39 and as the value in the check sum.
int Code39Value(char16_t C)
{
  for (int i = 0; i < 43; ++i)
    if (kCode39Chars[i] == C) return i;
  return -1;
}

std::u16string Code39Symbol(int AValue)
{
  std::u16string r;
  const char* p = kCode39[AValue];
  // Even positions are bars, odd ones spaces: the pattern "000110100" of "0" gives "505160605".
  // The gap to the next character is left to the caller.
  for (int i = 0; i < 9; ++i) {
    const bool wide = p[i] == '1';
    r += i % 2 == 0 ? (wide ? u'6' : u'5') : (wide ? u'1' : u'0');
  }
  return r;
}

// Full-ASCII sequences of characters 0..127 for Code 39 ("$", "%", "/",
// "+" shifts) and Code 93 (the same letters after the shift characters,
// written "[", "]", "{", "}").
std::u16string FullAscii(char16_t C, bool ACode93)
{
  const char16_t sDollar = ACode93 ? u'[' : u'$';
  const char16_t sPercent = ACode93 ? u']' : u'%';
  const char16_t sSlash = ACode93 ? u'{' : u'/';
  const char16_t sPlus = ACode93 ? u'}' : u'+';
  auto two = [](char16_t A, char16_t B) { return std::u16string{A, B}; };
  if (C == 0) return two(sPercent, u'U');
  if (C >= 1 && C <= 26) return two(sDollar, char16_t(u'A' + C - 1));
  if (C >= 27 && C <= 31) return two(sPercent, char16_t(u'A' + C - 27));
  // Must come before the range test for 33 to 47, which would otherwise turn "-" (45) and "." (46)
  // into pairs.
  if (C == u' ' || C == u'-' || C == u'.') return std::u16string(1, C);
  if (C >= 33 && C <= 47) return two(sSlash, char16_t(u'A' + C - 33));  // "!" .. "/"
  if (C >= u'0' && C <= u'9') return std::u16string(1, C);
  if (C == u':') return two(sSlash, u'Z');
  if (C >= 59 && C <= 63) return two(sPercent, char16_t(u'F' + C - 59));  // ";" .. "?"
  if (C == u'@') return two(sPercent, u'V');
  if (C >= u'A' && C <= u'Z') return std::u16string(1, C);
  if (C >= 91 && C <= 95) return two(sPercent, char16_t(u'K' + C - 91));  // "[" .. "_"
  if (C == u'`') return two(sPercent, u'W');
  // A lower-case letter becomes a shift and its capital: "a" is "+A" for Code 39 and "}A" for Code
  // 93.
  if (C >= u'a' && C <= u'z') return two(sPlus, char16_t(u'A' + C - u'a'));
  if (C >= 123 && C <= 127) return two(sPercent, char16_t(u'P' + C - 123));
  return std::u16string();
}

// ---- Code 128 ----
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
// These are indexes into kCode128. The start symbols of sets A, B and C are 103, 104 and 105; the
// stop symbol is the only one with seven elements.
constexpr int kFNC1 = 102;
constexpr int kStartA = 103;
constexpr int kStop128 = 106;

// ---- Code 93 ----
// The 43 characters of Code 39, then the shift characters ($) (%) (/) (+)
// written "[", "]", "{", "}"; the last entry is the start/stop character.
const char16_t kCode93Chars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
const char* const kCode93[48] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141"};

// Searches 47 characters, so the start and stop entry at index 47 is out of reach for data, while
// the four shift characters are found like the others.
int Code93Value(char16_t C)
{
  for (int i = 0; i < 47; ++i)
    if (kCode93Chars[i] == C) return i;
  return -1;
}

// ---- EAN / UPC ----
const char* const kEanA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
// Each pattern is the one of set C read backwards.
const char* const kEanB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each pattern is the one of set A with bars and spaces exchanged.
const char* const kEanC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// Parity of digits 2..7 of EAN-13 by the first digit (A odd, B even).
const char* const kEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Parity of the six UPC-E digits by the check digit (number system 0;
// system 1 uses the inverse); E even (set B), O odd (set A).
const char* const kUpcEParity[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                     "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};
// Parity of the five digits of a 5-digit supplement by its check digit.
const char* const kSupp5Parity[10] = {"EEOOO", "EOEOO", "EOOEO", "EOOOE", "OEEOO",
                                      "OOEEO", "OOOEE", "OEOEO", "OEOOE", "OOEOE"};

// Writes one character per module, all of width FModules[0], so FRatio has no influence: digit 0
// of set A, "0001101", becomes "0005505". ADigit must be a decimal digit, as it indexes the table.
std::u16string EanDigit(const char* const ATable[10], char16_t ADigit)
{
  std::u16string r;
  for (const char* p = ATable[ADigit - u'0']; *p; ++p) r += *p == '1' ? u'5' : u'0';
  return r;
}

// ---- MSI, PostNet, Codabar ----
const char* const kMSI[10] = {"51515151", "51515160", "51516051", "51516060", "51605151",
                              "51605160", "51606051", "51606060", "60515151", "60515160"};
// PostNet: 1 = full bar, 0 = half-height bar.
const char* const kPostNet[10] = {"11000", "00011", "00101", "00110", "01001",
                                  "01010", "01100", "10001", "10010", "10100"};
const char16_t kCodabarChars[] = u"0123456789-$:/.+ABCD";
// Bar, space, bar ... (seven elements), 1 = wide.
const char* const kCodabar[20] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                  "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                  "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

}  // namespace

// Weights 3 and 1 alternate from the right, so the last digit counts threefold whatever the
// length. "123456789012" sums to 92, and 8 completes it to 100. A character that is no digit adds
// nothing but still takes up a weight.
char16_t QELBarcodeModulo10(std::u16string_view AText)
{
  int64_t s = 0;
  int weight = 3;
  for (size_t i = AText.size(); i-- > 0;) {
    const char16_t c = AText[i];
    if (IsDigit(c)) s += int64_t(weight) * (c - u'0');
    weight = weight == 3 ? 1 : 3;
  }
  // A remainder of 0 needs its own case, as 10 - 0 is no single digit.
  const int r = int(s % 10);
  return char16_t(u'0' + (r == 0 ? 0 : 10 - r));
}

// ---- TQELBarcode -------------------------------------------------------------

TQELBarcode::TQELBarcode() = default;

// Copies the settings only. FTextCS, FValid and FModules are results of encoding and stay as they
// were until MakeData runs.
void TQELBarcode::Assign(const TQELBarcode* Source)
{
  if (!Source || Source == this) return;
  FText = Source->FText;
  FModul = Source->FModul;
  FRatio = Source->FRatio;
  FType = Source->FType;
  FCheckSum = Source->FCheckSum;
  FCheckSumMethod = Source->FCheckSumMethod;
}

void TQELBarcode::SetText(const std::u16string& S)
{
  FText = S;
  // The plain text stands in until MakeData stores the text to show, with a check digit where the
  // encoder reports one.
  FTextCS = S;
}

void TQELBarcode::MakeModules()
{
  switch (FType) {
    case abct2_5_interleaved:
    case abct2_5_industrial:
    case abct39:
    case abct39Extended:
    case abctCodabar:
    case abctEAN8:
    case abctEAN13:
    case abctUPC_A:
    case abctUPC_E0:
    case abctUPC_E1:
    case abctUPC_Supp2:
    case abctUPC_Supp5:
      FRatio = std::clamp(FRatio, 2.0, 3.0);
      break;
    case abct2_5_matrix:
      FRatio = std::clamp(FRatio, 2.25, 3.0);
      break;
    default:
      break;
  }
  // Stored as bytes: values are limited to what a byte holds.
  auto byte = [](double v) { return uint8_t(std::isnan(v) ? 0 : std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  FModules[0] = byte(double(FModul));
  FModules[1] = byte(double(FModul) * FRatio);
  FModules[2] = uint8_t(FModules[1] * 3 / 2);
  FModules[3] = uint8_t(std::min(FModules[1] * 2, 255));
}

// Returns the module characters, or an empty string with FValid false when the text cannot be
// encoded. It changes FRatio, FModules, FValid and FTextCS, so it is more than a getter. A type
// that reaches the switch and has no encoder throws.
std::u16string TQELBarcode::MakeData()
{
  MakeModules();
  std::u16string code = FText;
  if (FType < QELBarcodeTypeCount && QELBarcodeNames[FType].DigitsOnly) {
    code = Trim(code);
    // The markers would fail the digit test, so the probe goes without them; code keeps them
    // because the encoder draws them as symbols.
    const std::u16string probe = FType == abctEAN128C ? RemoveFNC1(code) : code;
    // A text that is no number cannot be drawn: it is reported invalid
    // (whatever an earlier text made of FValid).
    if (!AllDigits(probe)) {
      FValid = false;
      return std::u16string();
    }
  }
  // Set before the switch because some encoders, such as Code_39 and Code_128, only clear it.
  // FTextCS likewise holds the text itself unless an encoder replaces it.
  FValid = true;
  FTextCS = code;
  switch (FType) {
    case abct2_5_interleaved: return Code_2_5_interleaved(code);
    case abct2_5_industrial: return Code_2_5_industrial(code);
    case abct2_5_matrix: return Code_2_5_matrix(code);
    case abct39: return Code_39(code);
    case abct39Extended: return Code_39Extended(code);
    case abct128A:
    case abct128B:
    case abct128C: return Code_128(code, false);
    case abct93: return Code_93(code);
    case abct93Extended: return Code_93Extended(code);
    case abctMSI: return Code_MSI(code);
    case abctPostNet: return Code_PostNet(code);
    case abctCodabar: return Code_Codabar(code);
    case abctEAN8: return Code_EAN8(code);
    case abctEAN13: return Code_EAN13(code);
    case abctUPC_A: return Code_UPC_A(code);
    case abctUPC_E0: return Code_UPC_E(code, false);
    case abctUPC_E1: return Code_UPC_E(code, true);
    case abctUPC_Supp2: return Code_Supp2(code);
    case abctUPC_Supp5: return Code_Supp5(code);
    case abctEAN128A:
    case abctEAN128B:
    case abctEAN128C: return Code_128(code, true);
    default:
      FValid = false;
      throw QELException(std::u16string(kClassName) + u": wrong BarcodeType");
  }
}

// The offset within a group selects the width: with FModules 2, 4, 6 and 8, "6" is a black bar 4
// wide and "1" a space 4 wide. "4" and "9" belong to no group and throw.
void TQELBarcode::OneBarProps(char16_t Code, int32_t& Width, TQELBarLineType& LineType) const
{
  if (Code >= u'0' && Code <= u'3') {
    Width = FModules[Code - u'0'];
    LineType = TQELBarLineType::white;
  } else if (Code >= u'5' && Code <= u'8') {
    Width = FModules[Code - u'5'];
    LineType = TQELBarLineType::black;
  } else if (Code >= u'A' && Code <= u'D') {
    Width = FModules[Code - u'A'];
    LineType = TQELBarLineType::black_half;
  } else {
    throw QELException(std::u16string(kClassName) + u": internal Error");
  }
}

// Writes one entry for each unit of width. "505" at a narrow width of 2 gives 255 255 0 0 255 255
// and the closing 0. FModules must already fit AData, as it does after MakeData.
void TQELBarcode::DoLines(const std::u16string& AData, std::vector<int32_t>& ALines) const
{
  ALines.clear();
  ALines.reserve(256);
  for (char16_t c : AData) {
    int32_t w = 0;
    TQELBarLineType t = TQELBarLineType::white;
    OneBarProps(c, w, t);
    const int32_t v = t == TQELBarLineType::black ? 255 : t == TQELBarLineType::black_half ? 127 : 0;
    ALines.insert(ALines.end(), size_t(w), v);
  }
  // The extra 0 ends the last bar, so the result is one longer than the sum of the widths and not
  // empty even without data.
  ALines.push_back(0);
}

// Encodes the text anew on each call, so FValid is up to date afterwards; a text that cannot be
// encoded has width 0.
int32_t TQELBarcode::GetWidth()
{
  const std::u16string data = MakeData();
  int32_t sum = 0;
  for (char16_t c : data) {
    int32_t w = 0;
    TQELBarLineType t = TQELBarLineType::white;
    OneBarProps(c, w, t);
    sum += w;
  }
  return sum;
}

// Settles the check digit for codes of fixed length, AN being the count without it. If FCheckSum
// is off, the text must bring the digit itself (8 digits for EAN-8, where AN is 7), and it is
// taken as given, not verified. Callers must test FValid before they index the result.
std::u16string TQELBarcode::DoChecksum(const std::u16string& ACode, size_t AN)
{
  if (!FCheckSum) {
    FValid = ACode.size() == AN + 1;
    FTextCS = ACode;
    return ACode;
  }
  FValid = ACode.size() == AN;
  std::u16string r = ACode;
  if (FValid && FCheckSumMethod == csmModulo10) r += QELBarcodeModulo10(ACode);
  FTextCS = r;
  return r;
}

// ---- The 2 of 5 family ----

std::u16string TQELBarcode::Code_2_5_interleaved(std::u16string ACode)
{
  // Runs before the zero is inserted, since the new digit can already make the count even: "123"
  // becomes "1236" with a check digit and "0123" without one.
  if (FCheckSum && ACode.size() % 2 == 1 && FCheckSumMethod == csmModulo10) ACode += QELBarcodeModulo10(ACode);
  // Digits go in pairs: an odd count gets a leading 0 rather than losing one.
  if (ACode.size() % 2 == 1) ACode.insert(ACode.begin(), u'0');
  FTextCS = ACode;
  std::u16string r = u"5050";
  for (size_t i = 0; i + 1 < ACode.size(); i += 2) {
    // The first digit of a pair shapes the bars, the second the spaces between them: "12" gives
    // "6051505061".
    const char* bars = k2of5[ACode[i] - u'0'];
    const char* spaces = k2of5[ACode[i + 1] - u'0'];
    for (int j = 0; j < 5; ++j) {
      r += bars[j] == '1' ? u'6' : u'5';
      r += spaces[j] == '1' ? u'1' : u'0';
    }
  }
  return r + u"605";
}

std::u16string TQELBarcode::Code_2_5_industrial(const std::u16string& ACode)
{
  // Only the bars carry data here; each is followed by a narrow space. The "55" in start and stop
  // is two narrow bars side by side, drawn as one of double width whatever FRatio is.
  std::u16string r = u"55055050";
  for (char16_t c : ACode)
    for (const char* p = k2of5[c - u'0']; *p; ++p) r += *p == '1' ? u"60" : u"50";
  return r + u"55050550";
}

std::u16string TQELBarcode::Code_2_5_matrix(const std::u16string& ACode)
{
  // Bars and spaces both carry data: three bars, two spaces and a narrow gap per digit, so 1
  // ("10001") becomes "605060". The "7" selects the third width, 1.5 times the wide one.
  std::u16string r = u"705050";
  for (char16_t c : ACode) {
    const char* p = k2of5[c - u'0'];
    for (int j = 0; j < 5; ++j) {
      const bool wide = p[j] == '1';
      r += j % 2 == 0 ? (wide ? u'6' : u'5') : (wide ? u'1' : u'0');
    }
    r += u'0';
  }
  return r + u"70505";
}

// ---- Code 39 ----

std::u16string TQELBarcode::Code_39(const std::u16string& ACode)
{
  // Entry 43 frames the text on both sides. The narrow space after a symbol keeps its last bar
  // apart from the next one; the closing symbol needs none.
  std::u16string r = Code39Symbol(43) + u"0";
  int sum = 0;
  for (char16_t c : ACode) {
    const int v = Code39Value(c);
    // A character outside the set cannot be encoded: the text is invalid.
    if (v < 0) {
      FValid = false;
      return std::u16string();
    }
    sum += v;
    r += Code39Symbol(v) + u"0";
  }
  if (FCheckSum) {
    // The check character is the sum of the values modulo 43: "AB" is 10 + 11 = 21, which is "L".
    // FCheckSumMethod plays no part.
    const int check = sum % 43;
    r += Code39Symbol(check) + u"0";
    FTextCS = ACode + kCode39Chars[check];
  }
  return r + Code39Symbol(43);
}

std::u16string TQELBarcode::Code_39Extended(const std::u16string& ACode)
{
  // Each character is replaced by its one or two Code 39 characters, so "a1" is encoded as "+A1",
  // and a check character covers the replaced text.
  std::u16string mapped;
  for (char16_t c : ACode) {
    const std::u16string seq = c <= 127 ? FullAscii(c, false) : std::u16string();
    if (seq.empty()) {
      FValid = false;
      return std::u16string();
    }
    mapped += seq;
  }
  std::u16string r = Code_39(mapped);
  // Code_39 may have stored the replaced text with its check character; this puts back the text as
  // it was given.
  FTextCS = ACode;
  return r;
}

// ---- Code 128 and EAN-128 ----

std::u16string TQELBarcode::Code_128(std::u16string ACode, bool AEAN)
{
  const bool setA = FType == abct128A || FType == abctEAN128A;
  const bool setC = FType == abct128C || FType == abctEAN128C;
  const int start = kStartA + (setA ? 0 : setC ? 2 : 1);
  // This digit is part of the data and separate from the symbol check further down, which is
  // always added. It comes before the padding because it changes whether the count is odd.
  if (AEAN && FCheckSum && FCheckSumMethod == csmModulo10) ACode += QELBarcodeModulo10(RemoveFNC1(ACode));
  // Set C packs two digits into one symbol. Markers are left out of the count, as they take a
  // symbol of their own.
  if (setC && RemoveFNC1(ACode).size() % 2 == 1) ACode.insert(ACode.begin(), u'0');
  FTextCS = RemoveFNC1(ACode);

  std::vector<int> values{start};
  // FNC1 right after the start symbol is what marks the code as EAN-128.
  if (AEAN) values.push_back(kFNC1);
  static const std::u16string fnc1 = u"&FNC1;";
  for (size_t i = 0; i < ACode.size();) {
    // Tested before the character itself, because "&" can be encoded in sets A and B and the
    // marker would then be drawn as text.
    if (ACode.compare(i, fnc1.size(), fnc1) == 0) {
      values.push_back(kFNC1);
      i += fnc1.size();
      continue;
    }
    int v = -1;
    const char16_t c = ACode[i];
    if (setC) {
      // Both characters must be digits: "4" and "7" give 47. A marker in the middle of a pair
      // leaves v at -1 and makes the text invalid.
      if (i + 1 < ACode.size() && IsDigit(c) && IsDigit(ACode[i + 1])) v = (c - u'0') * 10 + (ACode[i + 1] - u'0');
      i += 2;
    } else {
      if (setA) {
        // Set A maps 32 to 95 onto 0 to 63 and the control characters 0 to 31 onto 64 to 95; set B
        // below maps 32 to 127 onto 0 to 95.
        if (c >= 32 && c <= 95) v = c - 32;
        else if (c < 32) v = c + 64;
      } else if (c >= 32 && c <= 127) {
        v = c - 32;
      }
      ++i;
    }
    // A character (or pair) the set has no symbol for: the text is invalid.
    if (v < 0) {
      FValid = false;
      return std::u16string();
    }
    values.push_back(v);
  }
  // The start symbol counts once and each later one by its position: "12" in set C gives 105 + 1 *
  // 12 = 117, and 117 modulo 103 is 14. The stop symbol is added afterwards, as it must not be
  // counted.
  int64_t check = values[0];
  for (size_t i = 1; i < values.size(); ++i) check += int64_t(i) * values[i];
  values.push_back(int(check % 103));
  values.push_back(kStop128);

  std::u16string widths;
  for (int v : values) widths += U16(kCode128[v]);
  return WidthsToModules(widths);
}

// ---- Code 93 ----

std::u16string TQELBarcode::Code_93(const std::u16string& ACode)
{
  // Holds data and check values only; start and stop are added to the widths later, because they
  // carry no weight.
  std::vector<int> values;
  for (char16_t c : ACode) {
    const int v = Code93Value(c);
    if (v < 0) {
      FValid = false;
      return std::u16string();
    }
    values.push_back(v);
  }
  auto weighted = [&](int AMaxWeight) {
    int64_t s = 0;
    int w = 1;
    // Weights grow from 1 at the right end and start again at 1 after AMaxWeight.
    for (size_t i = values.size(); i-- > 0;) {
      s += int64_t(w) * values[i];
      w = w == AMaxWeight ? 1 : w + 1;
    }
    return int(s % 47);
  };
  values.push_back(weighted(20));
  // The second check character covers the first, so these two lines must keep their order: "AB"
  // (10, 11) gives 11 + 2 * 10 = 31, then 31 + 2 * 11 + 3 * 10 = 83, and 83 modulo 47 is 36. Both
  // are added whatever FCheckSum says.
  values.push_back(weighted(15));
  std::u16string widths = U16(kCode93[47]);
  for (int v : values) widths += U16(kCode93[v]);
  // The stop is the start pattern followed by one more narrow bar, which closes the symbol.
  widths += u"1111411";
  return WidthsToModules(widths);
}

std::u16string TQELBarcode::Code_93Extended(const std::u16string& ACode)
{
  std::u16string mapped;
  for (char16_t c : ACode) {
    // A "[" in the text becomes "]K" here, so it is not mistaken for the shift character written
    // the same way.
    const std::u16string seq = c <= 127 ? FullAscii(c, true) : std::u16string();
    if (seq.empty()) {
      FValid = false;
      return std::u16string();
    }
    mapped += seq;
  }
  std::u16string r = Code_93(mapped);
  FTextCS = ACode;
  return r;
}

// ---- MSI, PostNet, Codabar ----

std::u16string TQELBarcode::Code_MSI(const std::u16string& ACode)
{
  // S: the digits at odd positions (1st, 3rd ... from the left) summed; N:
  // the digits at even positions read as one number. The digit sum of 2 x N
  // is taken digit by digit (a doubled digit of 5 or more carries: its
  // contribution is 2d - 9), so no length overflows.
  int64_t s = 0;
  // Doubling 7 gives 14, whose digits sum to 5, which is 2 * 7 - 9. For "1234" the sums are 1 + 3
  // = 4 and 4 + 8 = 12, together 16, so the check digit is 4. It is added whatever FCheckSum says.
  int64_t doubled = 0;
  for (size_t i = 0; i < ACode.size(); ++i) {
    const int d = ACode[i] - u'0';
    if (i % 2 == 0)
      s += d;
    else
      doubled += d < 5 ? 2 * d : 2 * d - 9;
  }
  const int c = int((s + doubled) % 10);
  const char16_t check = char16_t(u'0' + (c == 0 ? 0 : 10 - c));
  FTextCS = ACode + check;
  std::u16string r = u"60";
  for (char16_t d : FTextCS) r += U16(kMSI[d - u'0']);
  return r + u"515";
}

std::u16string TQELBarcode::Code_PostNet(const std::u16string& ACode)
{
  // A full bar opens and closes the code, and the bars between are told apart by height, not
  // width. Digit 1 ("00011") becomes "A1A1A15151".
  std::u16string r = u"51";
  for (char16_t c : ACode)
    for (const char* p = kPostNet[c - u'0']; *p; ++p) r += *p == '1' ? u"51" : u"A1";
  return r + u"5";
}

// Frames the text with the start character A and the stop character B. The symbol lambda returns
// an empty string for a character outside the table, which is how the loop recognises an invalid
// text.
std::u16string TQELBarcode::Code_Codabar(const std::u16string& ACode)
{
  auto symbol = [](char16_t C) {
    std::u16string s;
    for (int i = 0; i < 20; ++i)
      if (kCodabarChars[i] == C) {
        const char* p = kCodabar[i];
        for (int j = 0; j < 7; ++j) {
          const bool wide = p[j] == '1';
          s += j % 2 == 0 ? (wide ? u'6' : u'5') : (wide ? u'1' : u'0');
        }
        s += u'0';
      }
    return s;
  };
  std::u16string r = symbol(u'A');
  for (char16_t c : ACode) {
    const std::u16string s = symbol(c);
    if (s.empty()) {
      FValid = false;
      return std::u16string();
    }
    r += s;
  }
  r += symbol(u'B');
  r.pop_back();  // no gap after the stop character
  return r;
}

// ---- EAN and UPC ----

std::u16string TQELBarcode::Code_EAN8(const std::u16string& ACode)
{
  // The drawing has 67 modules: 3 for each edge guard, 5 for the centre and 7 for each of the
  // eight digits.
  const std::u16string t = DoChecksum(ACode, 7);
  if (!FValid) return std::u16string();
  std::u16string r = u"505";
  for (size_t i = 0; i < 4; ++i) r += EanDigit(kEanA, t[i]);
  r += u"05050";
  for (size_t i = 4; i < 8; ++i) r += EanDigit(kEanC, t[i]);
  return r + u"505";
}

std::u16string TQELBarcode::Code_EAN13(const std::u16string& ACode)
{
  const std::u16string t = DoChecksum(ACode, 12);
  if (!FValid) return std::u16string();
  // The first digit is not drawn; it selects the sets of the next six. A leading 4 gives "ABAABB",
  // so the second digit of the text comes from set A and the third from set B.
  const char* parity = kEan13Parity[t[0] - u'0'];
  std::u16string r = u"505";
  for (size_t i = 1; i < 7; ++i) r += EanDigit(parity[i - 1] == 'A' ? kEanA : kEanB, t[i]);
  r += u"05050";
  for (size_t i = 7; i < 13; ++i) r += EanDigit(kEanC, t[i]);
  return r + u"505";
}

std::u16string TQELBarcode::Code_UPC_A(const std::u16string& ACode)
{
  const std::u16string t = DoChecksum(ACode, 11);
  if (!FValid) return std::u16string();
  std::u16string r = u"505";
  // The result matches EAN-13 with a leading 0, whose parity is A throughout, so no parity table
  // is needed.
  for (size_t i = 0; i < 6; ++i) r += EanDigit(kEanA, t[i]);
  r += u"05050";
  for (size_t i = 6; i < 12; ++i) r += EanDigit(kEanC, t[i]);
  return r + u"505";
}

// The check digit is not drawn: it shows only in the choice of sets for the six digits. With
// FCheckSum the text has six digits and the check digit is computed; without it the text needs
// seven, the last being taken as the check digit.
std::u16string TQELBarcode::Code_UPC_E(const std::u16string& ACode, bool AE1)
{
  std::u16string t;
  if (FCheckSum) {
    FValid = ACode.size() == 6;
    if (!FValid) return std::u16string();
    // The check digit is the one of the UPC-A number the six digits stand
    // for (number system 0 for UPC-E0, 1 for UPC-E1).
    const std::u16string& d = ACode;
    std::u16string upcA = AE1 ? u"1" : u"0";
    // The last digit tells where zeros were left out, and each branch yields eleven digits.
    // "123456" takes the default branch: "01234500006" has the check digit 5, so t is "1234565".
    switch (d[5]) {
      case u'0':
      case u'1':
      case u'2': upcA += d.substr(0, 2) + d[5] + u"0000" + d.substr(2, 3); break;
      case u'3': upcA += d.substr(0, 3) + u"00000" + d.substr(3, 2); break;
      case u'4': upcA += d.substr(0, 4) + u"00000" + d[4]; break;
      default: upcA += d.substr(0, 5) + u"0000" + d[5]; break;
    }
    t = ACode + QELBarcodeModulo10(upcA);
  } else {
    FValid = ACode.size() == 7;
    if (!FValid) return std::u16string();
    t = ACode;
  }
  FTextCS = t;
  const char* parity = kUpcEParity[t[6] - u'0'];
  std::u16string r = u"505";
  for (size_t i = 0; i < 6; ++i) {
    // The comparison with AE1 inverts the table for UPC-E1: check digit 5 selects "EOOEEO", so the
    // first digit comes from set B in UPC-E0 and from set A in UPC-E1.
    const bool even = (parity[i] == 'E') != AE1;
    r += EanDigit(even ? kEanB : kEanA, t[i]);
  }
  return r + u"050505";
}

std::u16string TQELBarcode::Code_Supp2(const std::u16string& ACode)
{
  FValid = ACode.size() == 2;
  if (!FValid) return std::u16string();
  const int value = (ACode[0] - u'0') * 10 + (ACode[1] - u'0');
  static const char* const parity[4] = {"OO", "OE", "EO", "EE"};
  // The value modulo 4 picks the sets of the two digits: 53 leaves 1, hence "OE", so 5 is drawn
  // from set A and 3 from set B.
  const char* p = parity[value % 4];
  // This digit goes only into the text to show; the bars do not depend on it.
  if (FCheckSum)
    FTextCS = ACode + char16_t(u'0' + (3 * (ACode[0] - u'0') + 9 * (ACode[1] - u'0')) % 10);
  std::u16string r = u"506";
  r += EanDigit(p[0] == 'O' ? kEanA : kEanB, ACode[0]);
  r += u"05";
  r += EanDigit(p[1] == 'O' ? kEanA : kEanB, ACode[1]);
  return r;
}

std::u16string TQELBarcode::Code_Supp5(const std::u16string& ACode)
{
  FValid = ACode.size() == 5;
  if (!FValid) return std::u16string();
  int d[5];
  for (int i = 0; i < 5; ++i) d[i] = ACode[size_t(i)] - u'0';
  // "51234" gives 3 * (5 + 2 + 4) + 9 * (1 + 3) = 69, so the check digit is 9 and the parity
  // "OOEOE". It is computed in any case, as the parity needs it; FCheckSum only decides whether it
  // joins the text.
  const int check = (3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10;
  if (FCheckSum) FTextCS = ACode + char16_t(u'0' + check);
  const char* p = kSupp5Parity[check];
  std::u16string r = u"506";
  for (size_t i = 0; i < 5; ++i) {
    // A narrow space and a narrow bar separate the digits, so none goes before the first.
    if (i > 0) r += u"05";
    r += EanDigit(p[i] == 'O' ? kEanA : kEanB, ACode[i]);
  }
  return r;
}
