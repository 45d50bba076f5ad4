/*
 * Turns a counter into the text a number format prints for it, and builds, copies and finds the
 * list definitions that use such formats. Number text starts in QELNumberText, which handles Roman
 * and letter styles itself and sends decimal styles to FormattedNumber; that looks in the
 * kNumberFormats table, then in its own switch, and ends in plain decimals. TQELNumberings owns
 * the definitions and they own their levels, while each level points back to both. Levels build
 * their property sets over the owner's FCHP and FPAP records, so the levels have to go before
 * those records do. Definitions come either from Add with a given id or from the AddNew methods,
 * which take a free id and fill nine levels from a preset.
 */
#include "QEL/foundation/QELNumbering.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"

// Indexed by TQELNumberingStyleType in GetDebugList, so the order has to match that enum.
const std::array<std::u16string_view, 9> QELNumberingStyleTypeName = {
    u"None",        u"Bullet",       u"Decimal",
    u"Decimal Parenthesis", u"Lower Roman", u"Upper Roman",
    u"Lower Letter", u"Lower Letter Parenthesis", u"Upper Letter",
};
const std::array<std::u16string_view, 2> QELMultilevelListStyleName = {u"Digit-Letter", u"Digit-Digit"};
const std::array<std::u16string_view, 7> QELBulletListStyleName = {
    u"Default", u"Disc", u"Circle", u"Square", u"Check", u"Righ", u"None",
};

namespace {

// The bullet of the plain presets: a small filled circle in Wingdings.
constexpr char16_t kDefaultBullet = u'\uF06C';

// Levels are 0-based and placeholders 1-based: level 0 with '.' gives "%1.", level 2 with ')'
// gives "%3)". The sum is done in 64 bits so that the largest int32_t level does not overflow.
std::u16string LevelText(int32_t ALevel, char16_t AAfter)
{
  return u"%" + IntToStr(int64_t(ALevel) + 1) + std::u16string(1, AAfter);
}

// A number in repeated signs: the N-th sign of ASigns, then each sign
// twice, three times ... (a b ... z aa bb ...). A sign is repeated at most
// this often, so any counter gives a short text.
constexpr int64_t kMaxSignRepeat = 256;
// Roman numerals above this are written in decimal (a numeral of a huge
// counter would be millions of "M").
constexpr int64_t kMaxRoman = 39999;

// Each sign has to be a single UTF-16 unit, because the signs are counted and indexed by char16_t.
std::u16string RepeatedSigns(int64_t N, std::u16string_view ASigns)
{
  const int64_t count = int64_t(ASigns.size());
  if (N <= 0 || count == 0) return std::u16string();
  // With 26 letters, N = 28 gives 27 / 26 + 1 = 2 repeats of sign 27 % 26 = 1, so "bb".
  // Subtracting 1 first keeps 26 at a single "z" instead of moving it on to the next round.
  const int64_t repeat = std::min((N - 1) / count + 1, kMaxSignRepeat);
  return std::u16string(size_t(repeat), ASigns[size_t((N - 1) % count)]);
}

std::u16string Letters(int64_t N) { return RepeatedSigns(N, u"abcdefghijklmnopqrstuvwxyz"); }

std::u16string Roman(int64_t N)
{
  // The test has to come before the cast: a larger counter might not fit into int32_t.
  if (N > kMaxRoman) return IntToStr(N);
  return IntToRoman(int32_t(N));
}

}  // namespace

// ---- Number texts ----------------------------------------------------------------------------

namespace {

// How a format writes a number (a value below 1 is written in decimals by
// all of them).
enum class TNumberKind : uint8_t {
  Alphabet,      // the N-th sign, then each sign twice, three times ...
  Cycle,         // the signs over and over
  Range,         // one sign for each of 1 .. the number of signs, then decimals
  Digits,        // every decimal digit by its sign (the signs of 0 .. 9)
  MyriadDigits,  // digits in groups of four, each above the last followed by Units
  Counting,      // the counting of East Asian languages (see CountingText)
};

// Counting flags: a zero sign marks each gap of zeros; "ten" stands alone
// at the start (10 .. 19); the sign of one is left out before tens,
// hundreds and thousands; and before the myriad signs too.
constexpr uint8_t kCountZeros = 1, kCountLeadingTen = 2, kCountNoOne = 4, kCountNoOneMyriad = 8;

// One row of the table below. FormattedNumber finds it by Format, and Kind decides how the other
// fields are read. Signs, units and myriad signs are picked by index, one UTF-16 unit each.
struct TNumberFormat {
  TQELNumberingStyleExType Format;
  TNumberKind Kind;
  std::u16string_view Signs;  // by kind: the signs, or the digits 0 .. 9
  std::u16string_view Units;  // Counting: ten, hundred, thousand; MyriadDigits: ten thousand
  std::u16string_view Myriads = {};  // Counting: 10^4, 10^8
  uint8_t Flags = 0;
};

// 零一 .. 九 and 〇一 .. 九: the zero of counting and of digits.
constexpr std::u16string_view kChineseDigits = u"\u96F6\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D";
constexpr std::u16string_view kIdeographDigits = u"\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D";
constexpr std::u16string_view kIdeographUnits = u"\u5341\u767E\u5343";  // 十百千
constexpr std::u16string_view kHeavenlyStems = u"甲乙丙丁戊己庚辛壬癸";
constexpr std::u16string_view kEarthlyBranches = u"子丑寅卯辰巳午未申酉戌亥";
// Twenty signs, for 1 to 20. The Range kind takes its upper limit from this length, so 21 is
// written in decimals.
constexpr std::u16string_view kCircled = u"\u2460\u2461\u2462\u2463\u2464\u2465\u2466\u2467\u2468\u2469"
                                         u"\u246A\u246B\u246C\u246D\u246E\u246F\u2470\u2471\u2472\u2473";

// The formats written by signs. The letters, counting words and note
// signs of the other formats are written below; a format found nowhere is
// written in decimals.
constexpr TNumberFormat kNumberFormats[] = {
    {anstxRussianLower, TNumberKind::Alphabet, u"абвгдежзиклмнопрстуфхцчшщыэюя", {}},
    {anstxRussianUpper, TNumberKind::Alphabet, u"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ", {}},
    {anstxHebrew2, TNumberKind::Alphabet, u"אבגדהוזחטיכלמנסעפצקרשת", {}},
    {anstxArabicAlpha, TNumberKind::Alphabet, u"أبتثجحخدذرزسشصضطظعغفقكلمنهوى", {}},
    {anstxArabicAbjad, TNumberKind::Alphabet, u"ابجدهوزحطيكلمنسعفصقرشتثخذضظغ", {}},
    {anstxThaiLetters, TNumberKind::Alphabet, u"กขคงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลฦวศษสหฬอฮ", {}},
    {anstxAiueo, TNumberKind::Cycle, u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ", {}},
    {anstxAiueoFullWidth, TNumberKind::Cycle, u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン", {}},
    {anstxIroha, TNumberKind::Cycle, u"ｲﾛﾊﾆﾎﾍﾄﾁﾘﾇﾙｦﾜｶﾖﾀﾚｿﾂﾈﾅﾗﾑｳヰﾉｵｸﾔﾏｹﾌｺｴﾃｱｻｷﾕﾒﾐｼヱﾋﾓｾｽﾝ", {}},
    {anstxIrohaFullWidth, TNumberKind::Cycle, u"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセスン", {}},
    {anstxGanada, TNumberKind::Cycle, u"가나다라마바사아자차카타파하", {}},
    {anstxChosung, TNumberKind::Cycle, u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ", {}},
    {anstxIdeographTraditional, TNumberKind::Range, kHeavenlyStems, {}},
    {anstxIdeographZodiac, TNumberKind::Range, kEarthlyBranches, {}},
    {anstxDecimalEnclosedCircle, TNumberKind::Range, kCircled, {}},
    {anstxDecimalEnclosedCircleChinese, TNumberKind::Range, kCircled, {}},
    {anstxIdeographEnclosedCircle, TNumberKind::Range,
     u"\u3280\u3281\u3282\u3283\u3284\u3285\u3286\u3287\u3288\u3289", {}},
    {anstxDecimalEnclosedFullstop, TNumberKind::Range,
     u"\u2488\u2489\u248A\u248B\u248C\u248D\u248E\u248F\u2490\u2491"
     u"\u2492\u2493\u2494\u2495\u2496\u2497\u2498\u2499\u249A\u249B", {}},
    {anstxDecimalEnclosedParen, TNumberKind::Range,
     u"\u2474\u2475\u2476\u2477\u2478\u2479\u247A\u247B\u247C\u247D"
     u"\u247E\u247F\u2480\u2481\u2482\u2483\u2484\u2485\u2486\u2487", {}},
    {anstxDecimalFullWidth, TNumberKind::Digits, u"０１２３４５６７８９", {}},
    {anstxDecimalFullWidth2, TNumberKind::Digits, u"０１２３４５６７８９", {}},
    {anstxDecimalHalfWidth, TNumberKind::Digits, u"0123456789", {}},
    {anstxHindiNumbers, TNumberKind::Digits, u"٠١٢٣٤٥٦٧٨٩", {}},
    {anstxThaiNumbers, TNumberKind::Digits, u"๐๑๒๓๔๕๖๗๘๙", {}},
    {anstxIdeographDigital, TNumberKind::Digits, kIdeographDigits, {}},
    {anstxTaiwaneseDigital, TNumberKind::Digits, kIdeographDigits, {}},
    {anstxKoreanDigital, TNumberKind::Digits, u"영일이삼사오육칠팔구", {}},
    {anstxKoreanDigital2, TNumberKind::Digits, u"零一二三四五六七八九", {}},
    {anstxJapaneseLegal, TNumberKind::MyriadDigits, u"零壱弐参四伍六七八九", u"萬"},
    {anstxJapaneseDigitalTenThousand, TNumberKind::MyriadDigits, kIdeographDigits, u"万"},
    {anstxChineseCounting, TNumberKind::Counting, kChineseDigits, kIdeographUnits, u"万亿",
     kCountZeros | kCountLeadingTen},
    {anstxChineseCountingThousand, TNumberKind::Counting, kChineseDigits, kIdeographUnits, u"万亿",
     kCountZeros | kCountLeadingTen},
    {anstxChineseLegalSimplified, TNumberKind::Counting, u"零壹贰叁肆伍陆柒捌玖", u"拾佰仟", u"万亿", kCountZeros},
    {anstxIdeographLegalTraditional, TNumberKind::Counting, u"零壹貳參肆伍陸柒捌玖", u"拾佰仟", u"萬億", kCountZeros},
    {anstxTaiwaneseCounting, TNumberKind::Counting, kChineseDigits, kIdeographUnits, u"萬億",
     kCountZeros | kCountLeadingTen},
    {anstxTaiwaneseCountingThousand, TNumberKind::Counting, kChineseDigits, kIdeographUnits, u"萬億",
     kCountZeros | kCountLeadingTen},
    {anstxJapaneseCounting, TNumberKind::Counting, kIdeographDigits, kIdeographUnits, u"万億", kCountNoOne},
    {anstxKoreanCounting, TNumberKind::Counting, u"영일이삼사오육칠팔구", u"십백천", u"만억",
     kCountNoOne | kCountNoOneMyriad},
};

// Swaps each decimal digit for the sign at its index. N must not be negative, since a minus sign
// would give an index outside ADigits, and ADigits needs all ten signs. Callers pass 1 or more.
std::u16string DigitSigns(int64_t N, std::u16string_view ADigits)
{
  std::u16string s = IntToStr(N);
  for (char16_t& c : s) c = ADigits[size_t(c - u'0')];
  return s;
}

// A number of the counting systems: the groups of four digits below each
// myriad sign, within a group each digit followed by its unit.
std::u16string CountingText(int64_t N, const TNumberFormat& AFormat, bool AAtStart)
{
  const bool zeros = AFormat.Flags & kCountZeros;
  // Splits at 10^8 first, then at 10^4, and recurses on both halves. 10005 in Chinese counting
  // becomes 一, 万, a zero sign for the gap, then 五: 一万零五. The upper half can itself be 10000 or
  // more, so 10^12 is written 一万亿.
  if (N >= 10000) {
    const bool high = N >= 100000000;
    const int64_t myriad = high ? 100000000 : 10000;
    const int64_t above = N / myriad, below = N % myriad;
    // Korean counting drops the one before a myriad sign, so 10000 is 만 while 20000 is 이만.
    // Japanese counting lacks this flag and keeps it: 一万.
    std::u16string s = above == 1 && (AFormat.Flags & kCountNoOneMyriad)
                           ? std::u16string()
                           : CountingText(above, AFormat, AAtStart);
    s += AFormat.Myriads[high ? 1 : 0];
    if (below > 0) {
      // A lower part with a zero in its top place needs its zero sign here: the digit loop writes
      // none for leading zeros, because its own text is still empty at that point.
      if (zeros && below < myriad / 10) s += AFormat.Signs[0];
      // Passing false marks this part as not standing at the start, so its ten keeps its one:
      // 10010 ends in 一十, although 10 alone is 十.
      s += CountingText(below, AFormat, false);
    }
    return s;
  }
  std::u16string s;
  bool gap = false;
  // Walks the thousands, hundreds, tens and ones of a number below 10000. In Chinese counting 105
  // gives 一百, a gap at the tens, then 零五.
  for (int64_t unit = 1000, place = 3; unit > 0; unit /= 10, --place) {
    const int64_t digit = N / unit % 10;
    if (digit == 0) {
      // Zeros before the first written digit are no gap. A run of zeros sets the same flag again,
      // so 1005 gets one zero sign, and trailing zeros as in 100 get none because no later digit
      // writes it.
      gap = !s.empty();
      continue;
    }
    if (gap && zeros) s += AFormat.Signs[0];
    gap = false;
    // The ones place keeps its sign of one. With kCountLeadingTen 15 is 十五 but 115 is 一百一十五,
    // because the text is no longer empty at the tens; with kCountNoOne 115 is 百十五.
    const bool noOne = digit == 1 && place > 0 &&
                       ((AFormat.Flags & kCountNoOne) ||
                        ((AFormat.Flags & kCountLeadingTen) && AAtStart && place == 1 && s.empty()));
    if (!noOne) s += AFormat.Signs[size_t(digit)];
    // Units holds ten, hundred and thousand in that order, so place 1 reads index 0 and place 3
    // reads index 2.
    if (place > 0) s += AFormat.Units[size_t(place - 1)];
  }
  return s;
}

// Hebrew numerals (1 .. 999): hundreds, tens and ones by letter value, 15
// and 16 written as 9 + 6 and 9 + 7.
std::u16string HebrewNumeral(int64_t N)
{
  static constexpr std::u16string_view kHundreds = u"קרשת", kTens = u"יכלמנסעפצ", kOnes = u"אבגדהוזחט";
  std::u16string s;
  // There are letters for 100 to 400 only, so larger hundreds are added up from the biggest letter
  // down: 900 takes 4 + 4 + 1 and gives תתק.
  for (int64_t h = N / 100; h > 0; h -= std::min<int64_t>(h, 4)) s += kHundreds[size_t(std::min<int64_t>(h, 4) - 1)];
  int64_t rest = N % 100;
  // Index 8 of kOnes is the letter for 9. For 15 the second index is 5, the letter for 6; for 16
  // it is 6, the letter for 7.
  if (rest == 15 || rest == 16) return s + kOnes[8] + kOnes[size_t(rest - 10)];
  if (rest >= 10) s += kTens[size_t(rest / 10 - 1)];
  if (rest % 10) s += kOnes[size_t(rest % 10 - 1)];
  return s;
}

// A number in English words: "twenty-one", "one hundred one", "one
// thousand and one"; AOrdinal: its last word as an ordinal ("twenty-first").
std::u16string EnglishWords(int64_t N, bool AOrdinal)
{
  // The words are built in lower case from groups of three digits, and the ordinal ending and the
  // capital are applied last. N must be at least 1: for 0 the text would be empty, and both last
  // steps read a character of it.
  static constexpr std::u16string_view kSmall[] = {
      u"", u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine", u"ten",
      u"eleven", u"twelve", u"thirteen", u"fourteen", u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
  static constexpr std::u16string_view kTens[] = {u"twenty", u"thirty", u"forty", u"fifty",
                                                  u"sixty", u"seventy", u"eighty", u"ninety"};
  static constexpr std::u16string_view kScales[] = {u" thousand", u" million", u" billion", u" trillion",
                                                    u" quadrillion", u" quintillion"};
  // Words for one group, 0 to 999: 342 gives "three hundred forty-two". The tens table starts at
  // twenty, hence the - 2, and the empty entry 0 of kSmall lets 40 end as "forty".
  auto below1000 = [&](int64_t V) {
    std::u16string s;
    if (V >= 100) s = std::u16string(kSmall[V / 100]) + u" hundred" + (V % 100 ? u" " : u"");
    V %= 100;
    if (V >= 20) s += std::u16string(kTens[V / 10 - 2]) + (V % 10 ? u"-" : u"") + std::u16string(kSmall[V % 10]);
    else s += kSmall[V];
    return s;
  };
  // Groups of three digits, highest first; "and" joins a last group below
  // one hundred to the thousands.
  int64_t groups[7] = {};
  // The largest int64_t has 19 digits, which makes seven groups at most; the six scale words serve
  // the groups above the lowest one.
  int count = 0;
  for (int64_t v = N; v > 0; v /= 1000) groups[count++] = v % 1000;
  std::u16string s;
  for (int g = count - 1; g >= 0; --g) {
    // Empty groups are left out with their scale word, so 1000000 is "One million" with no mention
    // of thousands.
    if (groups[g] == 0) continue;
    // 1001 gives "one thousand and one", while 1100 has a last group of 100 and gives "one
    // thousand one hundred".
    if (!s.empty()) s += g == 0 && groups[0] < 100 ? u" and " : u" ";
    s += below1000(groups[g]);
    if (g > 0) s += kScales[g - 1];
  }
  if (AOrdinal) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kIrregular[] = {
        {u"one", u"first"}, {u"two", u"second"}, {u"three", u"third"}, {u"five", u"fifth"},
        {u"eight", u"eighth"}, {u"nine", u"ninth"}, {u"twelve", u"twelfth"}};
    // Only the word after the last space or hyphen changes form: 21 splits into "twenty-" and
    // "one", which becomes "twenty-first".
    const size_t from = s.find_last_of(u" -") == std::u16string::npos ? 0 : s.find_last_of(u" -") + 1;
    const std::u16string_view last = std::u16string_view(s).substr(from);
    std::u16string word;
    for (const auto& [cardinal, ordinal] : kIrregular)
      if (last == cardinal) word = ordinal;
    // Regular endings: "twenty" loses its y and becomes "twentieth", "hundred" becomes
    // "hundredth".
    if (word.empty()) word = last.back() == u'y' ? std::u16string(last.substr(0, last.size() - 1)) + u"ieth"
                                                 : std::u16string(last) + u"th";
    s = s.substr(0, from) + word;
  }
  // Works because the first letter is a lower-case ASCII one in every word table above.
  s[0] = char16_t(s[0] - u'a' + u'A');
  return s;
}

// The text of AValue in a format that refines a decimal style.
std::u16string FormattedNumber(TQELNumberingStyleExType AFormat, int64_t AValue)
{
  // Below one every format counts in decimals; Word still zero-pads and
  // gives an ordinal its suffix ("00", "0th").
  if (AValue == 0 && AFormat == anstxDecimalZero) return u"00";
  if (AValue == 0 && AFormat == anstxOrdinal) return u"0th";
  // The code below relies on this return: it indexes with AValue - 1, reads digits without a sign
  // and builds English words from a number of at least 1.
  if (AValue < 1) return IntToStr(AValue);
  for (const TNumberFormat& f : kNumberFormats) {
    if (f.Format != AFormat) continue;
    const int64_t count = int64_t(f.Signs.size());
    switch (f.Kind) {
      case TNumberKind::Alphabet: return RepeatedSigns(AValue, f.Signs);
      // Starts over after the last sign: with the 14 signs of anstxGanada, 15 gives the first one
      // again.
      case TNumberKind::Cycle: return std::u16string(1, f.Signs[size_t((AValue - 1) % count)]);
      case TNumberKind::Range:
        return AValue <= count ? std::u16string(1, f.Signs[size_t(AValue - 1)]) : IntToStr(AValue);
      case TNumberKind::Digits: return DigitSigns(AValue, f.Signs);
      case TNumberKind::MyriadDigits:
        // Below 10000 the digits are simply swapped. Above, the part over 10000 goes through this
        // function again and is followed by the unit sign: 12345 in
        // anstxJapaneseDigitalTenThousand is 一万二三四五, and 20000 is 二万 with nothing after it.
        return AValue < 10000 ? DigitSigns(AValue, f.Signs)
                              : FormattedNumber(AFormat, AValue / 10000) + std::u16string(f.Units) +
                                    (AValue % 10000 ? DigitSigns(AValue % 10000, f.Signs) : std::u16string());
      case TNumberKind::Counting: return CountingText(AValue, f, true);
    }
  }
  switch (AFormat) {
    case anstxDecimalZero: return AValue < 10 ? u"0" + IntToStr(AValue) : IntToStr(AValue);
    // Ordinal numbers in English ("1st", "12th", "22nd") where no handler
    // words them in the document's language.
    case anstxOrdinal: {
      // The last two digits are tested before the last one: 112 ends in 12 and takes "th", while
      // 122 has a last digit of 2 and takes "nd".
      const int64_t tens = AValue % 100, ones = tens % 10;
      const char16_t* suffix = tens >= 11 && tens <= 13 ? u"th"
                               : ones == 1             ? u"st"
                               : ones == 2             ? u"nd"
                               : ones == 3             ? u"rd"
                                                       : u"th";
      return IntToStr(AValue) + suffix;
    }
    case anstxCardinalText: return EnglishWords(AValue, false);
    case anstxOrdinalText: return EnglishWords(AValue, true);
    // The signs of notes: asterisk, dagger, double dagger, section sign.
    case anstxChicago: return RepeatedSigns(AValue, u"*\u2020\u2021\u00A7");
    case anstxHex: return IntToHex(uint64_t(AValue), 1);
    case anstxNumberInDash: return u"- " + IntToStr(AValue) + u" -";
    // HebrewNumeral covers 1 to 999, so larger numbers are kept away from it here.
    case anstxHebrew1: return AValue < 1000 ? HebrewNumeral(AValue) : IntToStr(AValue);
    // Below one hundred in native Korean numbers, above in Sino-Korean.
    case anstxKoreanLegal:
      if (AValue < 100) {
        static constexpr std::u16string_view kTens[] = {u"", u"열", u"스물", u"서른", u"마흔",
                                                        u"쉰", u"예순", u"일흔", u"여든", u"아흔"};
        static constexpr std::u16string_view kOnes[] = {u"", u"하나", u"둘", u"셋", u"넷",
                                                        u"다섯", u"여섯", u"일곱", u"여덟", u"아홉"};
        // Entry 0 of both tables is empty, so 21 gives 스물하나, 20 gives 스물 and 5 gives 다섯 without
        // special cases.
        return std::u16string(kTens[AValue / 10]) + std::u16string(kOnes[AValue % 10]);
      }
      // Reached from 100 up. The call finds anstxKoreanCounting in the table, so it does not come
      // back to this case; 100 gives 백.
      return FormattedNumber(anstxKoreanCounting, AValue);
    // The sixty-year cycle: a heavenly stem and an earthly branch.
    case anstxIdeographZodiacTraditional:
      // Ten stems and twelve branches step together and the pairs first repeat after 60, the least
      // common multiple. 11 takes stem 0 and branch 10: 甲戌.
      if (AValue <= 60)
        return std::u16string{kHeavenlyStems[size_t((AValue - 1) % 10)], kEarthlyBranches[size_t((AValue - 1) % 12)]};
      return IntToStr(AValue);
    // Plain decimals, and also the formats with neither a table row nor a case here, such as
    // anstxVietnameseCounting.
    default: return IntToStr(AValue);
  }
}

}  // namespace

// AStyle decides first, and AStyleEx is looked at only for the decimal styles that reach the
// default case. The result is the bare number: dots and parentheses come from the level text,
// which is why both lower-letter styles share one branch.
std::u16string QELNumberText(TQELNumberingStyleType AStyle, TQELNumberingStyleExType AStyleEx, int64_t AValue)
{
  switch (AStyle) {
    // The case change does no harm to counters above the Roman limit, which arrive here as decimal
    // digits.
    case anstLowerRoman: return AnsiLowerCase(Roman(AValue));
    case anstUpperRoman: return AnsiUpperCase(Roman(AValue));
    case anstLowerLetter:
    case anstLowerLetterParen: return Letters(AValue);
    case anstUpperLetter: return AnsiUpperCase(Letters(AValue));
    case anstBullet:
    case anstNone: return std::u16string();
    default:
      // A decimal style keeps its decimals where its format is one of the
      // styles' own or none.
      switch (AStyleEx) {
        case anstxUpperRoman:
        case anstxLowerRoman:
        case anstxUpperLetter:
        case anstxLowerLetter:
        case anstxBullet:
        case anstxNone: return IntToStr(AValue);
        default: return FormattedNumber(AStyleEx, AValue);
      }
  }
}

std::u16string QELNumberText(TQELNumberingStyleExType AFormat, int64_t AValue)
{
  switch (AFormat) {
    case anstxLowerRoman: return QELNumberText(anstLowerRoman, AFormat, AValue);
    case anstxUpperRoman: return QELNumberText(anstUpperRoman, AFormat, AValue);
    case anstxLowerLetter: return QELNumberText(anstLowerLetter, AFormat, AValue);
    case anstxUpperLetter: return QELNumberText(anstUpperLetter, AFormat, AValue);
    // Caught here because the three-argument form treats anstxNone as a plain decimal style and
    // would print the number.
    case anstxNone: return std::u16string();
    default: return QELNumberText(anstDecimal, AFormat, AValue);
  }
}

// ---- Levels ----------------------------------------------------------------------------------

TQELNumbering::TQELNumbering(TQELNumberings* AOwner, TQELNumberingsList* ANumList)
    : FOwner(AOwner),
      FNumList(ANumList),
      FCHPX(std::make_unique<TQELCHPX>(AOwner ? AOwner->FCHP.get() : nullptr)),
      FPAPX(std::make_unique<TQELPAPX>(AOwner ? AOwner->FPAP.get() : nullptr))
{
}

TQELNumbering::~TQELNumbering() = default;

// Read from the definition at each call, so a level follows a change of its definition's FId.
int32_t TQELNumbering::GetId() const { return FNumList ? FNumList->FId : 0; }

// The fallback equals the initial FIndent of TQELNumberings, so a level without an owner gets the
// default preset indents.
double TQELNumbering::Indent() const { return FOwner ? FOwner->FIndent : 18.0; }

// ALevel shapes only the indents; FLevel is left as it is. With an 18 point step, level 0 gets a
// left indent of 36 and a hanging indent of 18, so the bullet starts at 18.
void TQELNumbering::InitBullet(int32_t ALevel, const std::u16string& ABulletText)
{
  FStyle = anstBullet;
  FText = ABulletText;
  FCHPX->SetFontName(u"Wingdings");
  FCHPX->SetSize(8);
  FAlign = zoptaLeft;
  FPAPX->SetIndentLeft(Indent() * (ALevel + 2));
  FPAPX->SetIndentHanging(Indent());
}

// Sets style, level text, alignment and indents, but leaves start value, suffix and FStyleEx
// alone. ALevel should equal FLevel, as it becomes the "%n" of the text.
void TQELNumbering::InitNumbering(int32_t ALevel, TQELNumberingStyleType AStyle)
{
  FStyle = AStyle;
  FAlign = zoptaLeft;
  switch (AStyle) {
    case anstNone: FText.clear(); break;
    case anstBullet:
      FText = std::u16string(1, kDefaultBullet);
      FCHPX->SetFontName(u"Wingdings");
      FCHPX->SetSize(8);
      break;
    case anstDecimalParen:
    case anstLowerLetterParen: FText = LevelText(ALevel, u')'); break;
    case anstLowerRoman:
    case anstUpperRoman:
      FText = LevelText(ALevel, u'.');
      // Roman numerals differ much in width; right alignment lets them end at the same point
      // before the text.
      FAlign = zoptaRight;
      break;
    default: FText = LevelText(ALevel, u'.'); break;
  }
  FPAPX->SetIndentLeft(Indent() * (ALevel + 2));
  FPAPX->SetIndentHanging(Indent());
}

void TQELNumbering::InitMultilevel(TQELMultilevelListStyle AStyle, int32_t ALevel)
{
  FAlign = zoptaLeft;
  if (AStyle == amls_1_a_i) {
    // The double modulo keeps the index in 0 to 2 even for a negative level. Level 4 gives index
    // 1, lower letters, with the text "%5.".
    FStyle = QELNumLevelStyleOrder_1_a_i[size_t(((ALevel % 3) + 3) % 3)];
    FText = LevelText(ALevel, u'.');
    // One step less than in the other presets: level 0 is indented by 18 points instead of 36 at
    // the default step.
    FPAPX->SetIndentLeft(Indent() * (ALevel + 1));
  } else {
    FStyle = anstDecimal;
    FText.clear();
    // Each level shows the numbers of all levels above it as well: level 2 gets "%1.%2.%3.".
    for (int32_t i = 0; i <= ALevel; ++i) FText += LevelText(i, u'.');
    FPAPX->SetIndentLeft(Indent() * (ALevel + 2));
  }
  FPAPX->SetIndentHanging(Indent());
}

// Passing null just removes the picture bullet. The picture's own store is not touched here, so
// APicture has to be held by one already.
void TQELNumbering::AddPicture(TQELPicture* APicture)
{
  FPicture.reset();
  if (!APicture) return;
  FPicture = std::make_unique<TQELGraphicPicture>(APicture);
  FPicture->ClearCrop();
}

// Copies the settings but not FOwner, FNumList or FLevel: the target keeps its place in its own
// definition.
void TQELNumbering::Assign(const TQELNumbering* ANumbering)
{
  // Assigning a level to itself has to stop here, because resetting FPicture below would destroy
  // the source picture too.
  if (!ANumbering || ANumbering == this) return;
  FStyle = ANumbering->FStyle;
  FStyleEx = ANumbering->FStyleEx;
  FSuffix = ANumbering->FSuffix;
  FText = ANumbering->FText;
  FAlign = ANumbering->FAlign;
  FStartVal = ANumbering->FStartVal;
  FHasStart = ANumbering->FHasStart;
  FLegal = ANumbering->FLegal;
  FRestartAfter = ANumbering->FRestartAfter;
  FCHPX->Assign(ANumbering->FCHPX.get(), nullptr);
  FPAPX->Assign(ANumbering->FPAPX.get(), nullptr);
  FPicture.reset();
  if (const TQELGraphicPicture* src = ANumbering->FPicture.get()) {
    // Without an owner or its picture store, the new graphic is built on the source's own image.
    TQELPicture* image = src->GetPicture();
    // The image lives in this document's store, not in the source's.
    if (image && FOwner && FOwner->FPictBullets) image = FOwner->FPictBullets->AddIfNotHas(image);
    FPicture = std::make_unique<TQELGraphicPicture>(image);
    FPicture->Assign(src);
  }
}

// For a level 3 with FRestartAfter 2, items of levels 0 and 1 start it afresh and an item of level
// 2 does not. Items of the same or a deeper level have no such effect.
bool TQELNumbering::RestartsAfter(int32_t ALevel) const
{
  if (ALevel >= FLevel) return false;
  // A restart level that is not above this one is no restart level.
  if (FRestartAfter < 0 || FRestartAfter > FLevel) return true;
  // With FRestartAfter 0 this is false for every level from 0 up, so the numbers run on.
  return ALevel < FRestartAfter;
}

// Does nothing without a list. The style and alignment names are looked up after a range test, so
// a value outside the enum prints an empty name. FHasStart, FLegal and FRestartAfter are not part
// of the output.
void TQELNumbering::GetDebugList(TStringList* AList, const std::u16string& AIndent) const
{
  if (!AList) return;
  AList->Add(AIndent + u"Id:" + IntToStr(GetId()));
  AList->Add(AIndent + u"Level: " + IntToStr(FLevel));
  AList->Add(AIndent + u"Style: " +
             std::u16string(size_t(FStyle) < QELNumberingStyleTypeName.size() ? QELNumberingStyleTypeName[FStyle]
                                                                               : std::u16string_view()));
  AList->Add(AIndent + u"StyleEx: " + IntToStr(int(FStyleEx)));
  AList->Add(AIndent + u"Suffix: " + IntToStr(FSuffix));
  AList->Add(AIndent + u"Text: " + FText);
  AList->Add(AIndent + u"Align: " +
             std::u16string(size_t(FAlign) < QELPapTextAlignName.size() ? QELPapTextAlignName[FAlign]
                                                                       : std::u16string_view()));
  AList->Add(AIndent + u"StartVal: " + IntToStr(FStartVal));
  AList->Add(AIndent + u"*** CHPX ***");
  FCHPX->GetDebugList(AList, AIndent + u"  ");
  AList->Add(AIndent + u"*** PAPX *** ");
  FPAPX->GetDebugList(AList, AIndent + u"  ");
  if (FPicture) AList->Add(AIndent + u"[Picture]");
}

// ---- Definitions -------------------------------------------------------------------------------

TQELNumberingsList::TQELNumberingsList(TQELNumberings* AOwner) : TObjectList<TQELNumbering>(true), FOwner(AOwner) {}

// The levels point back to this list, so they are freed while its own fields still exist.
TQELNumberingsList::~TQELNumberingsList() { Clear(); }

TQELNumbering* TQELNumberingsList::Add()
{
  auto* level = new TQELNumbering(FOwner, this);
  // Has to be read before the level is appended: the count at that moment is the new level's
  // 0-based position.
  level->FLevel = Count();
  TObjectList<TQELNumbering>::Add(level);
  return level;
}

TQELNumbering* TQELNumberingsList::Add(int32_t ALevel)
{
  // Limits what a document can ask for: without it, a huge ALevel would make the loop below append
  // that many levels.
  if (ALevel < 0 || ALevel >= QELMaxNumberingLevels) return nullptr;
  TQELNumbering* last = nullptr;
  while (Count() <= ALevel) last = Add();
  // Add(3) on a list holding only level 0 makes levels 1, 2 and 3 and returns level 3; levels 1
  // and 2 keep the constructor's defaults. Null does not tell an existing level from a refused
  // one.
  return last;
}

TQELNumbering* TQELNumberingsList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0) AIndex = 0;
  if (AIndex > QELMaxNumberingLevels - 1) AIndex = QELMaxNumberingLevels - 1;
  // The base class is named because this method hides its GetItems, and an unqualified call would
  // recurse. Clamping goes by the nine-level maximum, not by Count, so a shorter list still
  // depends on the base's range check.
  return TObjectList<TQELNumbering>::GetItems(AIndex);
}

// An answer of 0 can mean the first position or a list its owner does not hold.
int32_t TQELNumberingsList::Index() const
{
  if (!FOwner) return 0;
  const int32_t i = FOwner->IndexOf(this);
  return i < 0 ? 0 : i;
}

TQELNumbering* TQELNumberingsList::MakeBullet(const std::u16string& ABulletText)
{
  // Meant for an empty definition: Add numbers levels by position, which matches i only when
  // counting starts at 0.
  for (int32_t i = 0; i < QELMaxNumberingLevels; ++i) Add()->InitBullet(i, ABulletText);
  return GetItems(0);
}

TQELNumbering* TQELNumberingsList::MakeNumbering(TQELNumberingStyleType AStyle)
{
  for (int32_t i = 0; i < QELMaxNumberingLevels; ++i) Add()->InitNumbering(i, AStyle);
  return GetItems(0);
}

TQELNumbering* TQELNumberingsList::MakeMultilevel(TQELMultilevelListStyle AStyle)
{
  for (int32_t i = 0; i < QELMaxNumberingLevels; ++i) Add()->InitMultilevel(AStyle, i);
  return GetItems(0);
}

TQELNumberings::TQELNumberings()
    : TObjectList<TQELNumberingsList>(true),
      FCHP(std::make_unique<TQELCHP>()),
      FPAP(std::make_unique<TQELPAP>()),
      FPictBullets(std::make_unique<TQELPictures>())
{
}

TQELNumberings::~TQELNumberings()
{
  // Levels refer to the resolved records: they go first.
  Clear();
}

// Does not look for an existing definition with this id. FindList returns the first match, so a
// duplicate would stay hidden; callers either search first, take a NewListId or start from an
// emptied list. The base list owns the new object.
TQELNumberingsList* TQELNumberings::NewList(int32_t AId)
{
  auto* list = new TQELNumberingsList(this);
  list->FId = AId;
  TObjectList<TQELNumberingsList>::Add(list);
  return list;
}

TQELNumbering* TQELNumberings::Add(int32_t AId, int32_t ALevel)
{
  TQELNumberingsList* list = FindList(AId);
  if (!list) list = NewList(AId);
  return list->Add(ALevel);
}

// Only the level returned gets the bullet preset; lower levels made on the way keep the
// constructor's defaults.
TQELNumbering* TQELNumberings::Add(int32_t ALevel)
{
  TQELNumbering* level = Add(0, ALevel);
  if (!level) return nullptr;
  level->FStyle = anstBullet;
  level->FAlign = zoptaLeft;
  level->FText = std::u16string(1, kDefaultBullet);
  level->FCHPX->SetFontName(u"Wingdings");
  level->FCHPX->SetSize(8);
  // Fixed 18 point steps, independent of FIndent: level 2 is indented by 72 points.
  level->FPAPX->SetIndentLeft(18.0 * ALevel + 36);
  level->FPAPX->SetIndentHanging(18);
  return level;
}

// Looks first because Add answers null for an existing level. A negative ALevel finds level 0
// where there is one, since Find raises it to 0; above 8 the result is null.
TQELNumbering* TQELNumberings::AddOrGet(int32_t ALevel)
{
  if (TQELNumbering* level = Find(ALevel)) return level;
  return Add(ALevel);
}

int32_t TQELNumberings::NewListId() const
{
  // 64 bits leave room for adding 1, and the start of -1 makes the first id 0. Ids 3 and 7 give 8;
  // negative ids do not raise the highest.
  int64_t highest = -1;
  for (const auto& list : *this)
    if (list->FId > highest) highest = list->FId;
  if (highest < std::numeric_limits<int32_t>::max()) return int32_t(std::max<int64_t>(highest + 1, 0));
  // The top id is taken: the smallest free one.
  for (int32_t id = 0;; ++id)
    if (!FindList(id)) return id;
}

TQELNumbering* TQELNumberings::AddNewBullet(const std::u16string& ABulletText)
{
  return NewList(NewListId())->MakeBullet(ABulletText);
}

TQELNumbering* TQELNumberings::AddNewNumbering(TQELNumberingStyleType AStyle)
{
  return NewList(NewListId())->MakeNumbering(AStyle);
}

TQELNumbering* TQELNumberings::AddNewMultilevel(TQELMultilevelListStyle AStyle)
{
  return NewList(NewListId())->MakeMultilevel(AStyle);
}

TQELNumbering* TQELNumberings::Find(int32_t ALevel) const { return Find(0, ALevel); }

TQELNumbering* TQELNumberings::Find(int32_t AId, int32_t ALevel) const
{
  TQELNumberingsList* list = FindList(AId);
  if (!list) return nullptr;
  if (ALevel < 0) ALevel = 0;
  if (ALevel >= list->Count()) return nullptr;
  // Calls the base accessor directly, since the checks above have already put ALevel inside the
  // list.
  return list->TObjectList<TQELNumbering>::GetItems(ALevel);
}

TQELNumberingsList* TQELNumberings::FindList(int32_t AId) const
{
  for (const auto& list : *this)
    if (list->FId == AId) return list.get();
  return nullptr;
}

// Rebuilds the definitions in two passes, copying first and linking afterwards. FPictBullets is
// not cleared; the images of picture bullets are added to it as their levels are copied.
void TQELNumberings::Assign(const TQELNumberings* ANumberings)
{
  // A self-assignment would otherwise lose everything, as Clear empties the source.
  if (!ANumberings || ANumberings == this) return;
  // The old levels refer to FCHP and FPAP, so they go before those records are overwritten.
  Clear();
  FCHP->Assign(ANumberings->FCHP.get());
  FPAP->Assign(ANumberings->FPAP.get());
  FIndent = ANumberings->FIndent;
  for (const auto& src : *ANumberings) {
    TQELNumberingsList* list = NewList(src->FId);
    // Add sets each copy's FLevel from its position, which the level's own Assign leaves alone.
    for (const auto& level : *src) list->Add()->Assign(level.get());
  }
  // The continued lists by position, once all are there.
  for (int32_t i = 0; i < ANumberings->Count() && i < Count(); ++i)
    if (const TQELNumberingsList* continued = ANumberings->GetItems(i)->FContinues)
      if (const int32_t at = ANumberings->IndexOf(continued); at >= 0 && at < Count()) {
        // The source pointer leads into the other document, so it is translated by position: if
        // source list 3 continues list 1, copy 3 continues copy 1. A later pass is needed because
        // the continued list may stand further down. A target not found among the source's lists
        // leaves FContinues null and FRestartLevels 0.
        GetItems(i)->FContinues = GetItems(at);
        GetItems(i)->FRestartLevels = ANumberings->GetItems(i)->FRestartLevels;
      }
}
