// Number, character and string helpers of QELUtils.
#include "QEL/foundation/QELUtils.h"

#include <cmath>

#include "Platform/Files.h"
#include "Platform/Math.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"

namespace {

// Positions in these helpers are 1-based, and the searches return -1 for "not found", so callers
// test for a value below 1.
int32_t ToPos(size_t AIndex)
{
  return int32_t(AIndex + 1);
}

bool IsQuote(char16_t C)
{
  return C == u'"' || C == u'\'';
}

}  // namespace

// ---- Numbers and ranges -------------------------------------------------------

int32_t Fork(int32_t AMin, int32_t AMax, int32_t AValue)
{
  // The lower limit is tested first, so it wins when the limits are reversed: Fork(10, 5, 7) gives
  // 10.
  if (AValue < AMin) return AMin;
  if (AValue > AMax) return AMax;
  return AValue;
}

double Fork(double AMin, double AMax, double AValue)
{
  // A NaN fails both comparisons and is returned unchanged.
  if (AValue < AMin) return AMin;
  if (AValue > AMax) return AMax;
  return AValue;
}

bool Within(int32_t AMin, int32_t AMax, int32_t AValue)
{
  return AMin <= AValue && AValue <= AMax;
}

bool Within(double AMin, double AMax, double AValue)
{
  return AMin <= AValue && AValue <= AMax;
}

void Normalize(int32_t& A, int32_t& B)
{
  if (B < A) Swap(A, B);
}

void Normalize(double& A, double& B)
{
  if (B < A) Swap(A, B);
}

void Swap(int32_t& A, int32_t& B)
{
  const int32_t t = A;
  A = B;
  B = t;
}

void Swap(double& A, double& B)
{
  const double t = A;
  A = B;
  B = t;
}

int32_t HexStrToInt(std::u16string_view S)
{
  // Takes exactly two digits of either case: "1F" gives 1 * 16 + 15 = 31. Bad input gives 0, which
  // a caller can't tell from "00".
  if (S.size() != 2) return 0;
  int32_t result = 0;
  for (const char16_t c : S) {
    int32_t digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else
      return 0;
    result = result * 16 + digit;
  }
  return result;
}

int32_t BinStrToInt(std::u16string_view S)
{
  if (S.empty() || S.size() > 32) return 0;
  uint32_t result = 0;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    // Reads from the right, so the last character is bit 0 and "101" gives 5. Any character other
    // than '1' counts as a zero bit, and a '1' in the 32nd place makes the result negative.
    if (S[n - 1 - i] == u'1') result |= uint32_t(1) << i;
  }
  return int32_t(result);
}

std::u16string IntToBinStr(int32_t AValue, int32_t ADigits)
{
  // An unusable digit count falls back to 8. Bits beyond ADigits are dropped, not reported: 5 with
  // two digits gives "01".
  if (ADigits < 1 || ADigits > 32) ADigits = 8;
  std::u16string s(size_t(ADigits), u'0');
  const uint32_t v = uint32_t(AValue);
  for (int32_t i = 0; i < ADigits; ++i) {
    if ((v >> i) & 1u) s[size_t(ADigits - 1 - i)] = u'1';
  }
  return s;
}

std::u16string IntToRoman(int32_t N)
{
  // The subtractive pairs stand in the table in falling order, so plain greedy subtraction
  // suffices: 1994 takes 1000, 900, 90 and 4 and gives "MCMXCIV". Zero and negative numbers give
  // an empty string.
  static constexpr int32_t kValues[13] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static constexpr std::u16string_view kNumerals[13] = {u"M",  u"CM", u"D",  u"CD", u"C",  u"XC", u"L",
                                                        u"XL", u"X",  u"IX", u"V",  u"IV", u"I"};
  std::u16string s;
  for (int i = 0; i < 13 && N > 0; ++i) {
    while (N >= kValues[i]) {
      s += kNumerals[i];
      N -= kValues[i];
    }
  }
  return s;
}

// XmlStrToFloatDef is shared with the XML layer and defined once, with the
// other locale-free XML conversions, in xpgQELPUtils.cpp.

double RoundToDecimal(double X, int32_t ADigits)
{
  const double p = std::pow(10.0, double(ADigits));
  const double scaled = X * p;
  // Doubling the fraction makes it reach 1 from one half on, so a half rounds up in size: 2.5 with
  // no decimals gives 2 + 1 = 3. A negative ADigits rounds to tens, hundreds and so on.
  return (Int(scaled) + Int(Frac(scaled) * 2)) / p;
}

void SortDoubleArray(TDynDoubleArray& A)
{
  if (A.size() < 2) return;
  // Hoare partitioning around the middle element. The smaller side is
  // sorted by recursion and the larger one by the loop, so the depth stays
  // logarithmic; the scans stop at the pivot's value, also with NaNs.
  struct TSorter {
    TDynDoubleArray& FA;
    void Sort(ptrdiff_t ALo, ptrdiff_t AHi)
    {
      while (ALo < AHi) {
        ptrdiff_t i = ALo;
        ptrdiff_t j = AHi;
        // The pivot is copied because the swaps below may move its element. Taking the middle
        // keeps already sorted input evenly split.
        const double pivot = FA[size_t(ALo + (AHi - ALo) / 2)];
        do {
          while (FA[size_t(i)] < pivot) ++i;
          while (FA[size_t(j)] > pivot) --j;
          // Elements equal to the pivot are swapped too; both indexes then move on, which
          // guarantees progress when many values are the same.
          if (i <= j) {
            std::swap(FA[size_t(i)], FA[size_t(j)]);
            ++i;
            --j;
          }
        } while (i <= j);
        if (j - ALo < AHi - i) {
          Sort(ALo, j);
          ALo = i;
        } else {
          Sort(i, AHi);
          AHi = j;
        }
      }
    }
  };
  TSorter{A}.Sort(0, ptrdiff_t(A.size()) - 1);
}

bool TryCurrencyStrToFloat(std::u16string_view S, double& AValue, const TFormatSettings& AFS)
{
  const std::u16string text = Trim(S);
  const std::u16string& symbol = AFS.CurrencyString;
  std::u16string rest;
  switch (AFS.CurrencyFormat) {
    case 0:
    case 2:
      // Formats 0 and 2 want the symbol in front, 1 and 3 behind. The symbol is required, and the
      // size test must come first because the suffix case subtracts the sizes. A space between
      // symbol and number is left in rest for TryStrToFloat.
      if (text.size() < symbol.size() || text.compare(0, symbol.size(), symbol) != 0) return false;
      rest = text.substr(symbol.size());
      break;
    case 1:
    case 3:
      if (text.size() < symbol.size() ||
          text.compare(text.size() - symbol.size(), symbol.size(), symbol) != 0)
        return false;
      rest = text.substr(0, text.size() - symbol.size());
      break;
    default:
      return false;
  }
  return TryStrToFloat(rest, AValue, AFS);
}

bool StrIsNumeric(std::u16string_view S)
{
  // Only the digits 0 to 9 pass, so a sign or decimal point fails, while an empty string returns
  // true.
  for (const char16_t c : S) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

int32_t Choose(std::u16string_view S, std::span<const std::u16string_view> AValues)
{
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (AValues[i] == S) return int32_t(i);
  }
  // No match gives the same result as a match with the first value, so the first entry acts as the
  // default. ChoiceIC returns -1 instead.
  return 0;
}

int32_t Choose(std::u16string_view S, std::initializer_list<std::u16string_view> AValues)
{
  return Choose(S, std::span<const std::u16string_view>(AValues.begin(), AValues.size()));
}

int32_t ChoiceIC(std::span<const std::u16string_view> AValues, std::u16string_view S)
{
  const std::u16string key = AnsiLowerCase(S);
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (AnsiLowerCase(AValues[i]) == key) return int32_t(i);
  }
  return -1;
}

int32_t ChoiceIC(std::initializer_list<std::u16string_view> AValues, std::u16string_view S)
{
  return ChoiceIC(std::span<const std::u16string_view>(AValues.begin(), AValues.size()), S);
}

uint32_t QELHash(std::u16string_view S)
{
  uint32_t h = 0;
  // A plain sum that wraps at 32 bits and ignores order: "ab" and "ba" both give 195. Equal hashes
  // therefore don't prove equal strings.
  for (const char16_t c : S) h += c;
  return h;
}

// ---- Characters ---------------------------------------------------------------

bool CharIsSpace(char16_t C)
{
  return C == u' ';
}

bool CharIsWhitespace(char16_t C)
{
  // CR is not in this set; CharacterType reports it as the end of a paragraph.
  return C == 0x08 || C == 0x09 || C == 0x0A || C == u' ';
}

bool CharIsWhitespaceOrHardLB(char16_t C)
{
  return (C >= 0x08 && C <= 0x0B) || C == u' ';
}

bool CharIsBreakingChar(char16_t C)
{
  return C == u'-';
}

bool CharIsPrintable(char16_t C)
{
  return C > 31;
}

bool CharIsAlphaNum(char16_t C)
{
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

bool CharIsPunctuation(char16_t C)
{
  return IsUnicodePunctuation(C) || IsUnicodeWhiteSpace(C);
}

TQELCharType CharacterType(char16_t C)
{
  // The order matters. CharIsWhitespace also accepts 0x08, and CharIsPunctuation accepts white
  // space and the hyphen, so the narrower classes have to be tested first.
  if (C == 0x08) return actGraphic;
  if (C == 0x0D) return actEndOfPara;
  if (CharIsBreakingChar(C)) return actBreak;
  if (CharIsWhitespace(C)) return actWhitespace;
  if (CharIsPunctuation(C)) return actPunctuation;
  return actAny;
}

// ---- Searching ----------------------------------------------------------------

int32_t CPos(char16_t C, std::u16string_view S)
{
  const size_t i = S.find(C);
  return i == std::u16string_view::npos ? -1 : ToPos(i);
}

int32_t CPos(char C, std::string_view S)
{
  const size_t i = S.find(C);
  return i == std::string_view::npos ? -1 : ToPos(i);
}

int32_t CPos(int32_t AStart, char16_t C, std::u16string_view S)
{
  // A start below 1 means the beginning; one behind the end finds nothing.
  if (AStart < 1) AStart = 1;
  if (size_t(AStart) > S.size()) return -1;
  const size_t i = S.find(C, size_t(AStart - 1));
  return i == std::u16string_view::npos ? -1 : ToPos(i);
}

int32_t CPos(std::u16string_view AChars, std::u16string_view S, char16_t& AFound)
{
  for (size_t i = 0; i < S.size(); ++i) {
    if (AChars.find(S[i]) != std::u16string_view::npos) {
      // AFound is written only on a hit; after -1 it still holds the caller's value.
      AFound = S[i];
      return ToPos(i);
    }
  }
  return -1;
}

int32_t RCPos(char16_t C, std::u16string_view S)
{
  const size_t i = S.rfind(C);
  return i == std::u16string_view::npos ? -1 : ToPos(i);
}

int32_t CPosExclQuoted(char16_t C, std::u16string_view S)
{
  bool quoted = false;
  for (size_t i = 0; i < S.size(); ++i) {
    const bool isQuote = IsQuote(S[i]);
    // The match is tested before the quote state changes, so a search for a quote character itself
    // succeeds even inside quotes. For a comma in "a,b",c the result is 6, the comma behind the
    // closing quote.
    if (S[i] == C && (!quoted || isQuote)) return ToPos(i);
    if (isQuote) quoted = !quoted;
  }
  return -1;
}

int32_t CountChars(char16_t C, std::u16string_view S)
{
  int32_t n = 0;
  for (const char16_t c : S) {
    if (c == C) ++n;
  }
  return n;
}

int32_t WhitespacePos(std::u16string_view S)
{
  // The last character is deliberately not examined.
  for (size_t i = 0; i + 1 < S.size(); ++i) {
    // In "ab " the only space is the last character, so the result is -1.
    if (CharIsWhitespace(S[i])) return ToPos(i);
  }
  return -1;
}

// ---- Splitting ----------------------------------------------------------------

namespace {

template <typename TString>
TString SplitAt(int32_t APos, TString& S)
{
  // Without a separator the whole text is the head and S ends up empty, which lets callers loop
  // until S is empty. The explicit clear is needed because a moved-from string has no specified
  // content.
  if (APos < 1) {
    TString all = std::move(S);
    S.clear();
    return all;
  }
  TString head = S.substr(0, size_t(APos - 1));
  // The separator goes with the head: "a,b" split at 2 returns "a" and leaves "b".
  S.erase(0, size_t(APos));
  return head;
}

}  // namespace

std::u16string SplitAtChar(char16_t C, std::u16string& S)
{
  return SplitAt(CPos(C, S), S);
}

std::string SplitAtChar(char C, std::string& S)
{
  return SplitAt(CPos(C, S), S);
}

std::u16string SplitAtChar(std::u16string_view AChars, std::u16string& S, char16_t& AFound)
{
  return SplitAt(CPos(AChars, S, AFound), S);
}

std::u16string SplitAtCharExclQuoted(char16_t C, std::u16string& S)
{
  return SplitAt(CPosExclQuoted(C, S), S);
}

std::u16string SplitAtChars(char16_t C1, char16_t C2, std::u16string& S)
{
  const int32_t p1 = CPos(C1, S);
  const int32_t p2 = CPos(C2, S);
  // Both positions are first occurrences in the whole text, so a C2 standing before C1 counts as
  // no match and everything is returned. For "x(ab)y" with brackets p1 is 2 and p2 is 5: "ab" is
  // returned, "y" stays in S and the "x" is dropped.
  if (p1 > 0 && p1 < p2) {
    std::u16string between = S.substr(size_t(p1), size_t(p2 - p1 - 1));
    S.erase(0, size_t(p2));
    return between;
  }
  std::u16string all = std::move(S);
  S.clear();
  return all;
}

void StripQuotes(std::u16string& S)
{
  // One matching pair is removed at most. The size test keeps a lone quote, which is both front
  // and back, from being taken for a pair.
  if (S.size() >= 2 && IsQuote(S.front()) && S.back() == S.front()) S = S.substr(1, S.size() - 2);
}

// ---- Comparing and transforming ---------------------------------------------

bool LeftText(std::u16string_view APrefix, std::u16string_view S)
{
  // substr stops at the end of S, so a text shorter than the prefix simply compares unequal. An
  // empty prefix matches any text.
  return S.substr(0, APrefix.size()) == APrefix;
}

bool LeftTextIC(std::u16string_view APrefix, std::u16string_view S)
{
  if (S.size() < APrefix.size()) return false;
  return AnsiLowerCase(S.substr(0, APrefix.size())) == AnsiLowerCase(APrefix);
}

void ReplaceChar(std::u16string& S, char16_t AOld, char16_t ANew)
{
  for (char16_t& c : S) {
    if (c == AOld) c = ANew;
  }
}

std::string AsciiUppercase(std::string_view S)
{
  std::string r(S);
  for (char& c : r) {
    // Bytes outside a to z stay as they are, so UTF-8 sequences survive and the locale has no
    // influence.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return r;
}

std::u16string TitleCase(std::u16string_view S)
{
  std::u16string r(S);
  for (size_t i = 0; i < r.size(); ++i) {
    // Only a space starts a new word, so "smith-JONES" becomes "Smith-jones".
    const bool startsWord = i == 0 || S[i - 1] == u' ';
    const char32_t mapped = startsWord ? UnicodeToUpper(S[i]) : UnicodeToLower(S[i]);
    // Simple case mapping keeps a BMP code unit in the BMP.
    if (mapped <= 0xFFFF) r[i] = char16_t(mapped);
  }
  return r;
}

std::u16string MakeIndent(int32_t N)
{
  if (N <= 0) return {};
  return std::u16string(size_t(N) * 2, u' ');
}

std::u16string ValidateText(std::u16string_view S)
{
  std::u16string r;
  r.reserve(S.size());
  for (const char16_t c : S) {
    switch (c) {
      case 0x07:
      case 0x0C:
      // CR is among the dropped characters while LF passes, so a CR LF pair comes out as a single
      // LF.
      case 0x0D:
      case 0x0E:
      case 0x13:
      case 0x14:
      case 0x15:
        break;
      default:
        r += c;
    }
  }
  return r;
}

int32_t ParaBreakPos(int32_t APos, std::u16string_view S, int32_t& ACount)
{
  ACount = 1;
  int32_t p = CPos(APos, u'\r', S);
  // A text without CR breaks at LF. The LF is looked for from APos as well,
  // so that a caller stepping from break to break always moves forward.
  if (p < 0) p = CPos(APos, u'\n', S);
  if (p < 0) return -1;
  const char16_t c = S[size_t(p - 1)];
  const char16_t other = c == u'\r' ? u'\n' : u'\r';
  // A CR and LF side by side count as one break in either order. In "ab\r\ncd" the CR at 3 is
  // followed by LF, giving 3 and a count of 2.
  if (size_t(p) < S.size() && S[size_t(p)] == other) {
    ACount = 2;
  } else if (p > 1 && S[size_t(p - 2)] == other) {
    ACount = 2;
    // For "ab\n\rcd" the search finds the CR at 4; stepping back makes the break start at the LF,
    // at 3.
    --p;
  }
  return p;
}

void FixupSmartQuotes(std::u16string& S)
{
  ReplaceChar(S, u'\u201D', u'"');
}

// ---- Paths and encodings ------------------------------------------------------

std::u16string FixupPath(std::u16string_view S)
{
  std::u16string r(S);
  ReplaceChar(r, u'/', u'\\');
  return r;
}

std::u16string VerifyPath(std::u16string_view S)
{
  std::u16string r(S);
  // An empty path becomes the delimiter alone, and one already present is not doubled.
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

std::u16string UnixExtractFilename(std::u16string_view S)
{
  const size_t slash = S.rfind(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? S : S.substr(slash + 1);
  const size_t q = name.find(u'?');
  // The query part is cut off, so "/img/a.png?v=2" gives "a.png". A name that begins with the
  // question mark is kept whole.
  if (q != std::u16string_view::npos && q >= 1) name = name.substr(0, q);
  return std::u16string(name);
}

std::u16string QELUTF8Encode(std::u16string_view S)
{
  const std::string bytes = U8(S);
  std::u16string r;
  r.reserve(bytes.size());
  // Each UTF-8 byte becomes one character of 0..255: U+00E9 turns into the two characters 0xC3 and
  // 0xA9. The step through uint8_t prevents sign extension where char is signed. QELUTF8Decode
  // reverses this.
  for (const char b : bytes) r += char16_t(uint8_t(b));
  return r;
}

std::u16string QELUTF8Decode(std::u16string_view S)
{
  std::string bytes;
  bytes.reserve(S.size());
  for (const char16_t c : S) {
    if (c <= 0xFF)
      bytes += char(uint8_t(c));
    else
      bytes += "\xEF\xBF\xBD";  // not a byte: U+FFFD
  }
  return U16(bytes);
}

void FixupFixedWidthText(const TStringList& ASource, TStringList& ADest)
{
  std::u16string para;
  for (int32_t i = 0; i < ASource.Count(); ++i) {
    const std::u16string& line = ASource[i];
    if (line.empty()) {
      std::u16string reduced;
      reduced.reserve(para.size());
      for (const char16_t c : para) {
        // Runs of spaces shrink to one when the paragraph is complete, so runs that arise where
        // lines meet are covered too.
        if (c == u' ' && !reduced.empty() && reduced.back() == u' ') continue;
        reduced += c;
      }
      ADest.Add(reduced);
      para.clear();
      continue;
    }
    // A line end stands for a space, added only if neither side has one. Calling front() is valid
    // because empty lines were handled above.
    if (!para.empty() && para.back() != u' ' && line.front() != u' ') para += u' ';
    para += line;
  }
}

bool SearchFiles(const std::u16string& AMask, const std::u16string& APath, TStringList& AList,
                 bool ARecursive)
{
  const std::u16string folder = VerifyPath(APath);
  if (DirectoryExists(folder)) {
    for (const std::u16string& f : FindFiles(folder, AMask, ARecursive)) AList.Add(f);
  }
  // Found files are appended without clearing AList, so entries it already held count for the
  // result.
  return AList.Count() > 0;
}

// ---- Tagged text ----------------------------------------------------------------

namespace {

// The shared work of both ExtractTaggedText forms. Returns False when no
// tag opens before the first AClose; AClosed tells whether the closing tag
// was found (and removed).
bool ExtractTag(std::u16string& AText, std::u16string_view AOpen, std::u16string_view AClose,
                std::u16string& ATag, std::u16string& AAttrs, std::u16string& AContent, int32_t& AIndex,
                bool& AClosed)
{
  ATag.clear();
  AAttrs.clear();
  AContent.clear();
  AClosed = false;
  const int64_t pOpen = Pos(AOpen, AText);
  const int64_t pClose = Pos(AClose, AText);
  // Positions are 1-based and 0 means not found, so a missing AClose also fails here. On this path
  // AText and AIndex are untouched and the other outputs empty.
  if (pOpen <= 0 || pOpen >= pClose) return false;
  const int64_t attrStart = pOpen + int64_t(AOpen.size());
  AAttrs = Copy(AText, attrStart, pClose - attrStart);
  // With "<" and ">", a<b x="1">hi</b>c has pOpen 2 and pClose 10. Nine characters go, leaving
  // ahi</b>c, and AAttrs holds the tag name followed by x="1".
  Delete(AText, pOpen, pClose + int64_t(AClose.size()) - pOpen);
  // Takes the name off the front of AAttrs; a tag without a space leaves AAttrs empty.
  ATag = SplitAtChar(u' ', AAttrs);
  const std::u16string closing = u"</" + ATag + u">";
  // The closing tag is looked for behind the opening one only.
  const int64_t pEnd = PosEx(closing, AText, pOpen);
  if (pEnd > 0) {
    Delete(AText, pEnd, int64_t(closing.size()));
    // The opening tag is already gone, so the content starts at pOpen itself. In the example pEnd
    // is 4, which gives "hi" and leaves "ahic" in AText.
    AContent = Copy(AText, pOpen, pEnd - pOpen);
    AClosed = true;
  }
  AIndex = int32_t(pOpen);
  return true;
}

}  // namespace

bool ExtractTaggedText(std::u16string& AText, std::u16string_view AOpen, std::u16string_view AClose,
                       std::u16string& ATag, std::u16string& AAttrs, std::u16string& AContent,
                       int32_t& AIndex, bool ADelete)
{
  bool closed = false;
  if (!ExtractTag(AText, AOpen, AClose, ATag, AAttrs, AContent, AIndex, closed)) return false;
  // The tags themselves are already removed; ADelete takes the content as well, turning "ahic"
  // into "ac".
  if (closed && ADelete) Delete(AText, AIndex, int64_t(AContent.size()));
  return true;
}

bool ExtractTaggedText(std::u16string& AText, std::u16string& ABefore, std::u16string_view AOpen,
                       std::u16string_view AClose, std::u16string& ATag, std::u16string& AAttrs,
                       std::u16string& AContent)
{
  ABefore.clear();
  if (AText.empty()) {
    ATag.clear();
    AAttrs.clear();
    AContent.clear();
    return false;
  }
  int32_t index = 0;
  bool closed = false;
  if (!ExtractTag(AText, AOpen, AClose, ATag, AAttrs, AContent, index, closed)) {
    // Text without a tag is handed over whole and still returns true; the next call then finds
    // AText empty and returns false, which ends a caller's loop.
    ABefore = std::move(AText);
    AText.clear();
    return true;
  }
  ABefore = AText.substr(0, size_t(index - 1));
  // Text before the tag and the content were both copied out, so AText keeps only what follows:
  // "c" in the example above.
  if (closed)
    AText.erase(0, size_t(index - 1) + AContent.size());
  else
    AText.clear();
  return true;
}
