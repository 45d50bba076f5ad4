#include "QEL/formats/QELCSSParse.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// ---- Text helpers --------------------------------------------------------------------

// Blanks as the parser sees them: every control character and the space
// (tabs and line breaks separate like spaces).
bool CssIsBlank(char16_t C) { return C <= u' '; }

bool CssIsLetter(char16_t C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

bool CssIsCombinator(char16_t C) { return C == u'>' || C == u'+' || C == u'~'; }

std::u16string_view CssTrim(std::u16string_view S)
{
  size_t b = 0, e = S.size();
  while (b < e && CssIsBlank(S[b])) ++b;
  while (e > b && CssIsBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

std::u16string CssLower(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

bool CssStartsWith(std::u16string_view S, std::u16string_view APrefix)
{
  return S.size() >= APrefix.size() && S.substr(0, APrefix.size()) == APrefix;
}

bool CssStartsWithNoCase(std::u16string_view S, std::u16string_view APrefix)
{
  return S.size() >= APrefix.size() && CssLower(S.substr(0, APrefix.size())) == APrefix;
}

// Cuts the next token off ARest: the text up to the first blank that stands
// outside parentheses and quotes; ARest becomes the text after that blank,
// trimmed. False when ARest holds nothing more.
bool CssNextToken(std::u16string_view& ARest, std::u16string_view& AToken)
{
  ARest = CssTrim(ARest);
  if (ARest.empty()) return false;
  size_t depth = 0;
  char16_t quote = 0;
  size_t k = 0;
  for (; k < ARest.size(); ++k) {
    const char16_t c = ARest[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && CssIsBlank(c)) {
      break;
    }
  }
  AToken = ARest.substr(0, k);
  ARest = k < ARest.size() ? CssTrim(ARest.substr(k + 1)) : std::u16string_view();
  return true;
}

// True when S has a comma outside quotes after its first character.
bool CssHasListComma(std::u16string_view S)
{
  char16_t quote = 0;
  for (size_t k = 0; k < S.size(); ++k) {
    const char16_t c = S[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u',' && k > 0) {
      return true;
    }
  }
  return false;
}

// ---- Numbers -----------------------------------------------------------------------

// A decimal number with "." as separator whatever the locale: an optional
// sign, digits with at most one ".", at least one digit, nothing else. The
// value must fit a single-precision float (the model keeps numbers so).
bool CssReadNumber(std::u16string_view S, double& AValue)
{
  std::string ascii;
  ascii.reserve(S.size());
  size_t k = 0;
  bool negative = false;
  if (k < S.size() && (S[k] == u'+' || S[k] == u'-')) negative = S[k++] == u'-';
  bool digit = false, dot = false;
  for (; k < S.size(); ++k) {
    const char16_t c = S[k];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !dot) {
      dot = true;
    } else {
      return false;
    }
    ascii.push_back(char(c));
  }
  if (!digit) return false;
  double v = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) return false;
  if (!std::isfinite(v) || v > double(FLT_MAX)) return false;
  AValue = negative ? -v : v;
  return true;
}

// Round half to even into the 32-bit range (NaN gives 0).
int32_t CssRoundToInt(double V)
{
  if (std::isnan(V)) return 0;
  const double r = std::nearbyint(V);
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

// A double as the model's single-precision number, limited to its range.
float CssToSingle(double V)
{
  if (std::isnan(V)) return std::numeric_limits<float>::quiet_NaN();
  if (V > double(FLT_MAX)) return FLT_MAX;
  if (V < -double(FLT_MAX)) return -FLT_MAX;
  return float(V);
}

int32_t CssHexDigit(char16_t C)
{
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// ---- Classifying a value ------------------------------------------------------------

struct TCssClassified {
  TZoCSSValue Class = zocvSTRING;
  int32_t Int = 0;
  double Float = 0;
  TZoCSSUnit Unit = TZoCSSUnit::zocuNone;
  std::u16string Text;
};

// "#rgb" or "#rrggbb" (up to eight hex digits read as they stand); -1 for
// anything that is no hexadecimal number.
int32_t CssHexColor(std::u16string_view ADigits)
{
  std::u16string digits(ADigits);
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.empty() || digits.size() > 8) return -1;
  uint32_t v = 0;
  for (const char16_t c : digits) {
    const int32_t d = CssHexDigit(c);
    if (d < 0) return -1;
    v = (v << 4) | uint32_t(d);
  }
  return int32_t(v);
}

// The components of "rgb(...)" or "rgba(...)" after the function name and
// the last character are gone: up to three, separated by commas (or by
// blanks when there is no comma); a fourth (alpha) is ignored. A number is
// limited to 0..255, a percent to 0..100 % and scaled to 255; numbers are
// read with "." whatever the locale. False for an empty or unreadable
// component.
bool CssRgbColor(std::u16string_view ABody, int32_t& AColor)
{
  const bool commas = ABody.find(u',') != std::u16string_view::npos;
  std::u16string_view rest = CssTrim(ABody);
  uint32_t color = 0;
  int count = 0;
  while (count < 3 && !rest.empty()) {
    std::u16string_view part;
    if (commas) {
      const size_t p = rest.find(u',');
      part = CssTrim(rest.substr(0, p));
      rest = p == std::u16string_view::npos ? std::u16string_view() : rest.substr(p + 1);
    } else {
      size_t p = 0;
      while (p < rest.size() && !CssIsBlank(rest[p]) && rest[p] != u'/') ++p;
      part = rest.substr(0, p);
      rest = rest.substr(p);
      if (!rest.empty() && rest[0] == u'/') rest = {};  // "/ alpha"
      rest = CssTrim(rest);
    }
    if (part.empty()) return false;
    const bool percent = part.back() == u'%';
    if (percent) part.remove_suffix(1);
    double n = 0;
    if (!CssReadNumber(part, n)) return false;
    int32_t channel;
    if (percent)
      channel = CssRoundToInt(std::clamp(n, 0.0, 100.0) / 100.0 * 255.0);
    else
      channel = CssRoundToInt(std::clamp(n, 0.0, 255.0));
    color = color * 256 + uint32_t(channel);
    ++count;
  }
  if (count == 0) return false;
  AColor = int32_t(color);
  return true;
}

// The class of a value and what it carries (first match wins):
//  1. "#..." a colour; 2. "rgb(" / "rgba(" a colour; 3. without a leading
//  number: a colour name, "transparent" (white), or a keyword (not a name of
//  a value class such as "length"); 4. a number
//  with an optional unit: zero, number, percent or length, any other suffix
//  a string of the whole text; 5. the rest: "url(...)", "rect(...)", a list
//  with a comma, or a string without its enclosing quotes (a failed colour
//  stays a colour).
TCssClassified CssClassify(std::u16string_view AValue)
{
  TCssClassified r;
  bool recognised = false;
  if (!AValue.empty() && AValue[0] == u'#') {
    r.Class = zocvCOLOR;
    r.Int = CssHexColor(AValue.substr(1));
    recognised = r.Int != -1;
  } else if (CssStartsWith(AValue, u"rgb(") || CssStartsWith(AValue, u"rgba(")) {
    r.Class = zocvCOLOR;
    const size_t nameLen = AValue[3] == u'(' ? 4 : 5;
    const std::u16string_view body =
        AValue.size() > nameLen ? AValue.substr(nameLen, AValue.size() - nameLen - 1) : std::u16string_view();
    recognised = CssRgbColor(body, r.Int);
    if (!recognised) r.Int = 0;
  } else {
    auto numberChar = [](char16_t C) { return C == u'+' || C == u'-' || C == u'.' || (C >= u'0' && C <= u'9'); };
    size_t run = 0;
    while (run < AValue.size() && numberChar(AValue[run])) ++run;
    if (run == 0) {
      const std::u16string lower = CssLower(AValue);
      const TQELHtmlNameTable& colors = G_QELHHTMLColors();
      const int32_t ci = colors.IndexOf(lower);
      TZoCSSValue keyword;
      if (ci >= 0) {
        r.Class = zocvCOLOR;
        r.Int = int32_t(colors.Values(ci));
        recognised = true;
      } else if (lower == u"transparent") {
        r.Class = zocvCOLOR;
        r.Int = 0xFFFFFF;
        recognised = true;
      } else if (G_CSSValNames().Find(lower, keyword) && keyword < zocvVARSTART) {
        // The names from "varstart" on name classes of values ("length",
        // "url" ...), not keywords: as words they are strings.
        r.Class = keyword;
        recognised = true;
      }
    } else {
      double n = 0;
      if (CssReadNumber(AValue.substr(0, run), n)) {
        recognised = true;
        const std::u16string unit = CssLower(AValue.substr(run));
        static const struct {
          std::u16string_view Suffix;
          TZoCSSUnit Unit;
        } units[] = {
            {u"in", TZoCSSUnit::zocuIN}, {u"cm", TZoCSSUnit::zocuCM}, {u"mm", TZoCSSUnit::zocuMM},
            {u"em", TZoCSSUnit::zocuEM}, {u"ex", TZoCSSUnit::zocuEX}, {u"pt", TZoCSSUnit::zocuPT},
            {u"pc", TZoCSSUnit::zocuPica}, {u"px", TZoCSSUnit::zocuPX},
        };
        r.Float = n;
        if (unit.empty()) {
          r.Class = n == 0 ? zocvZERO : zocvFLOAT;
        } else if (unit == u"%") {
          r.Class = zocvPERCENT;
        } else {
          r.Class = zocvSTRING;
          r.Text = std::u16string(AValue);
          for (const auto& u : units) {
            if (unit == u.Suffix) {
              r.Class = zocvLENGTH;
              r.Unit = u.Unit;
              r.Text.clear();
              break;
            }
          }
        }
      }
    }
  }
  if (recognised) return r;

  if (CssStartsWithNoCase(AValue, u"url(")) {
    r.Class = zocvURL;
    r.Text = AValue.size() > 4 ? std::u16string(AValue.substr(4, AValue.size() - 5)) : std::u16string();
  } else if (CssStartsWith(AValue, u"rect(")) {
    r.Class = zocvSHAPE;
    r.Text = AValue.size() > 5 ? std::u16string(AValue.substr(5, AValue.size() - 6)) : std::u16string();
  } else if (CssHasListComma(AValue)) {
    r.Class = zocvSTRINGLIST;
    r.Text = std::u16string(AValue);
  } else {
    r.Text = std::u16string(AValue);
    StripQuotes(r.Text);
  }
  return r;
}

// Stores a classified value under AProp; classes the model does not keep
// (shapes, URL lists and the other internal classes) store nothing.
void CssStore(TZoCSSProperties& AProps, TZoCSSProp AMulti, TZoCSSProp AProp, const TCssClassified& AValue)
{
  const TZoCSSValue c = AValue.Class;
  if (c < zocvVARSTART && c != zocvCOLOR) {
    AProps.AddInteger(AMulti, AProp, 0, c);
    return;
  }
  switch (c) {
    case zocvCOLOR:
      AProps.AddColor(AMulti, AProp, AValue.Int);
      break;
    case zocvZERO:
      AProps.AddInteger(AMulti, AProp, 0, zocvDEFAULTVAL);
      break;
    case zocvLENGTH:
      AProps.AddFloat(AMulti, AProp, AValue.Float, zocvLENGTH, AValue.Unit);
      break;
    case zocvPERCENT:
      AProps.AddFloat(AMulti, AProp, AValue.Float, zocvPERCENT, TZoCSSUnit::zocuNone);
      break;
    case zocvFLOAT:
      AProps.AddFloat(AMulti, AProp, AValue.Float, zocvDEFAULTVAL, TZoCSSUnit::zocuNone);
      break;
    case zocvURL:
    case zocvSTRING:
      AProps.AddString(AMulti, AProp, AValue.Text);
      break;
    case zocvSTRINGLIST:
      AProps.AddStrings(AMulti, AProp, AValue.Text);
      break;
    default:
      break;
  }
}

// The four-sided shorthands: their components are top, right, bottom, left.
bool CssIsBoxShorthand(TZoCSSProp AProp)
{
  return AProp == zocpMARGIN || AProp == zocpPADDING || AProp == zocpBORDER_COLOR || AProp == zocpBORDER_STYLE ||
         AProp == zocpBORDER_WIDTH;
}

void CssRaiseIndex(int32_t AIndex)
{
  throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

}  // namespace

const std::u16string_view ZoCSSPseudoTypeNames[ZoCSSPseudoTypeCount] = {
    u"none",        u"active",         u"checked",       u"disabled",         u"empty",        u"enabled",
    u"first-child", u"first-of-type",  u"focus",         u"hover",            u"in-range",     u"invalid",
    u"lang",        u"last-child",     u"last-of-type",  u"link",             u"nth-child",    u"nth-last-child",
    u"nth-last-of-type", u"nth-of-type", u"only-of-type", u"only-child",      u"optional",     u"out-of-range",
    u"read-only",   u"required",       u"root",          u"target",           u"valid",        u"visited",
    u"first-letter", u"first-line",    u"before",        u"after",
};

// Done in one pass: the kept text never holds either marker, except where
// its last character and the next unread one form one, which is checked at
// the seam.
std::u16string ZoCSSStripComments(std::u16string_view S)
{
  constexpr size_t none = std::u16string_view::npos;
  auto findFrom = [S](size_t AFrom, char16_t A, char16_t B) {
    for (size_t k = AFrom; k + 1 < S.size(); ++k)
      if (S[k] == A && S[k + 1] == B) return k;
    return none;
  };
  std::u16string out;
  out.reserve(S.size());
  size_t i = 0;  // the text is out + S[i..]
  // The first "/*" and "*/" at or after i; searched again only once i has
  // passed them, so each part of S is searched once.
  size_t open = findFrom(0, u'/', u'*');
  size_t close = findFrom(0, u'*', u'/');
  for (;;) {
    if (open != none && open < i) open = findFrom(i, u'/', u'*');
    if (close != none && close < i) close = findFrom(i, u'*', u'/');
    const bool seam = !out.empty() && i < S.size();
    if (seam && out.back() == u'*' && S[i] == u'/') break;  // the first "*/" comes first
    if (seam && out.back() == u'/' && S[i] == u'*') {
      // The first "/*" stands across the seam; the first "*/" is in S.
      if (close == none) break;
      out.pop_back();
      i = close + 2;
      continue;
    }
    if (open == none || close == none || close < open) break;
    out.append(S.substr(i, open - i));
    i = close + 2;
  }
  if (i < S.size()) out.append(S.substr(i));
  return out;
}

// ---- Compound selectors ------------------------------------------------------------

uint32_t ZoCSSSpecificity(uint32_t AIds, uint32_t AClasses, uint32_t ANames)
{
  return std::min(AIds, 1023u) << 20 | std::min(AClasses, 1023u) << 10 | std::min(ANames, 1023u);
}

uint32_t TZoCSSCompound::Specificity() const
{
  return ZoCSSSpecificity(uint32_t(Ids.size()), uint32_t(Classes.size() + Pseudos.size()), Tag.empty() ? 0 : 1);
}

TZoCSSCompound ZoCSSParseCompound(std::u16string_view AText)
{
  TZoCSSCompound c;
  const std::u16string text = CssLower(AText);
  auto identChar = [](char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'-' || C == u'_' || C >= 0x80;
  };
  size_t k = 0;
  auto ident = [&]() {
    const size_t b = k;
    while (k < text.size() && identChar(text[k])) ++k;
    return text.substr(b, k - b);
  };
  if (k < text.size() && text[k] == u'*') ++k;
  else c.Tag = ident();
  while (k < text.size() && !c.Never) {
    const char16_t m = text[k++];
    if (m == u'.' || m == u'#') {
      std::u16string name = ident();
      if (name.empty()) c.Never = true;
      else (m == u'.' ? c.Classes : c.Ids).push_back(std::move(name));
    } else if (m == u':' && k < text.size() && text[k] != u':') {
      const std::u16string name = ident();
      std::u16string argument;
      if (k < text.size() && text[k] == u'(') {
        const size_t close = text.find(u')', k);
        if (close == std::u16string::npos) {
          c.Never = true;
          break;
        }
        argument = text.substr(k + 1, close - k - 1);
        k = close + 1;
      }
      int32_t type = -1;
      for (int32_t i = 1; i < ZoCSSPseudoTypeCount; ++i)
        if (name == ZoCSSPseudoTypeNames[i]) type = i;
      if (type < 0 || TZoCSSPseudoType(type) >= TZoCSSPseudoType::acptFirstLetter) c.Never = true;
      else c.Pseudos.emplace_back(TZoCSSPseudoType(type), std::move(argument));
    } else {
      // An attribute selector, a pseudo element, an escape: not matched.
      c.Never = true;
    }
  }
  return c;
}

// ---- TZoCSSProperties -------------------------------------------------------------

PZoCSSPropValue TZoCSSProperties::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) CssRaiseIndex(AIndex);
  return FItems[size_t(AIndex)].get();
}

void TZoCSSProperties::Clear() { FItems.clear(); }

PZoCSSPropValue TZoCSSProperties::Find(TZoCSSProp AId) const
{
  for (const auto& v : FItems)
    if (v->PropId == AId) return v.get();
  return nullptr;
}

TZoCSSValue TZoCSSProperties::GetValue(TZoCSSProp AId) const
{
  const TZoCSSPropValue* v = Find(AId);
  return v ? v->ValUnit : zocvNONE;
}

TZoCSSPropSize TZoCSSProperties::GetSize(TZoCSSProp AId) const
{
  TZoCSSPropSize r;
  if (AId != zocpHEIGHT && AId != zocpWIDTH && AId != zocpMARGIN_BOTTOM && AId != zocpMARGIN_LEFT &&
      AId != zocpMARGIN_RIGHT && AId != zocpMARGIN_TOP)
    return r;
  const TZoCSSPropValue* v = Find(AId);
  if (!v) return r;
  switch (v->ValUnit) {
    case zocvLENGTH:
      r.Value = v->ValFloat;
      r.Unit_ = v->SubUnit;
      break;
    case zocvPERCENT:
      r.Value = v->ValFloat;
      r.Unit_ = TZoCSSUnit::zocuPercent;
      break;
    case zocvDEFAULTVAL:
      if (v->ValType == acvtFloat)
        r.Value = v->ValFloat;
      else if (v->ValType == acvtInteger)
        r.Value = v->ValInt;
      break;
    default:
      break;
  }
  return r;
}

namespace {

// A number read as z-index and rotation read theirs: a float rounded, an
// integer as it is, a keyword or string 0.
int32_t CssWholeNumber(const TZoCSSPropValue* V)
{
  if (!V) return 0;
  if (V->ValType == acvtFloat) return CssRoundToInt(V->ValFloat);
  if (V->ValType == acvtInteger && (V->ValUnit == zocvINTEGER || V->ValUnit == zocvDEFAULTVAL)) return V->ValInt;
  return 0;
}

}  // namespace

int32_t TZoCSSProperties::GetZIndex() const { return CssWholeNumber(Find(zocpZ_INDEX)); }

double TZoCSSProperties::GetMsoRotation() const { return CssWholeNumber(Find(zocpROTATION)); }

double TZoCSSProperties::GetMsoLeftPercent() const { return CssWholeNumber(Find(zocpMSO_LEFT_PERCENT)) / 1000.0; }

double TZoCSSProperties::GetMsoTopPercent() const { return CssWholeNumber(Find(zocpMSO_TOP_PERCENT)) / 1000.0; }

double TZoCSSProperties::GetMsoWidthPercent() const { return CssWholeNumber(Find(zocpMSO_WIDTH_PERCENT)) / 1000.0; }

double TZoCSSProperties::GetMsoHeightPercent() const { return CssWholeNumber(Find(zocpMSO_HEIGHT_PERCENT)) / 1000.0; }

PZoCSSPropValue TZoCSSProperties::Append(TZoCSSProp AMultiId, TZoCSSProp AId, TZoCSSValType AType,
                                         TZoCSSValue AValUnit)
{
  auto v = std::make_unique<TZoCSSPropValue>();
  v->MultiId = AMultiId;
  v->PropId = AId;
  v->ValType = AType;
  v->ValUnit = AValUnit;
  FItems.push_back(std::move(v));
  return FItems.back().get();
}

PZoCSSPropValue TZoCSSProperties::AddInteger(TZoCSSProp AMultiId, TZoCSSProp AId, int32_t AValue, TZoCSSValue AValUnit)
{
  PZoCSSPropValue v = Append(AMultiId, AId, acvtInteger, AValUnit);
  v->ValInt = AValue;
  return v;
}

PZoCSSPropValue TZoCSSProperties::AddColor(TZoCSSProp AMultiId, TZoCSSProp AId, int32_t AValue)
{
  return AddInteger(AMultiId, AId, AValue, zocvCOLOR);
}

PZoCSSPropValue TZoCSSProperties::AddFloat(TZoCSSProp AMultiId, TZoCSSProp AId, double AValue, TZoCSSValue AValUnit,
                                           TZoCSSUnit AValSubUnit)
{
  PZoCSSPropValue v = Append(AMultiId, AId, acvtFloat, AValUnit);
  v->ValFloat = CssToSingle(AValue);
  v->SubUnit = AValSubUnit;
  return v;
}

PZoCSSPropValue TZoCSSProperties::AddBoolean(TZoCSSProp AMultiId, TZoCSSProp AId, bool AValue, TZoCSSValue AValUnit)
{
  PZoCSSPropValue v = Append(AMultiId, AId, acvtBoolean, AValUnit);
  v->ValBool = AValue;
  return v;
}

PZoCSSPropValue TZoCSSProperties::AddString(TZoCSSProp AMultiId, TZoCSSProp AId, const std::u16string& AValue)
{
  PZoCSSPropValue v = Append(AMultiId, AId, acvtString, zocvDEFAULTVAL);
  v->ValStr = AValue;
  return v;
}

PZoCSSPropValue TZoCSSProperties::AddStrings(TZoCSSProp AMultiId, TZoCSSProp AId, const std::u16string& AValue)
{
  PZoCSSPropValue v = Append(AMultiId, AId, acvtStrings, zocvDEFAULTVAL);
  v->ValStr = AValue;
  return v;
}

void TZoCSSProperties::UpdateFloat(TZoCSSProp AId, double AValue)
{
  PZoCSSPropValue v = Find(AId);
  if (!v) {
    AddFloat(zocpNONE, AId, AValue, zocvFLOAT, TZoCSSUnit::zocuNone);
    return;
  }
  v->ValType = acvtFloat;
  v->ValFloat = CssToSingle(AValue);
}

void TZoCSSProperties::UpdateInt(TZoCSSProp AId, int32_t AValue)
{
  PZoCSSPropValue v = Find(AId);
  if (!v) {
    AddInteger(zocpNONE, AId, AValue, zocvINTEGER);
    return;
  }
  v->ValType = acvtInteger;
  v->ValInt = AValue;
}

// ---- TZoCSSCombinator ---------------------------------------------------------------

TZoCSSCombinator::TZoCSSCombinator(char16_t ACombChar)
{
  switch (ACombChar) {
    case u'+':
      FType = acctAdjSibling;
      break;
    case u'>':
      FType = acctChild;
      break;
    case u'~':
      FType = acctSibling;
      break;
    default:
      FType = acctDescendant;
      break;
  }
}

TZoCSSCombinator::~TZoCSSCombinator()
{
  // Unlink first, so that no destructor in the chain has anything to free.
  std::unique_ptr<TZoCSSCombinator> p = std::move(FParent);
  while (p) {
    std::unique_ptr<TZoCSSCombinator> next = std::move(p->FParent);
    p = std::move(next);
  }
}

TZoCSSCombinator* TZoCSSCombinator::AddParent(char16_t ACombChar)
{
  FParent = std::make_unique<TZoCSSCombinator>(ACombChar);
  return FParent.get();
}

std::u16string TZoCSSCombinator::GetTagName() const
{
  if (FTag < 0 || FTag >= QELHTagCount) return {};
  return std::u16string(QELHTagNames[FTag]);
}

// ---- TZoCSSSelector --------------------------------------------------------------------

TZoCSSSelector::TZoCSSSelector(const std::u16string& AName) : TZoCSSSelector(AName, nullptr) {}

TZoCSSSelector::TZoCSSSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner) : FName(AName)
{
  if (APropsOwner) {
    FPropsHolder = APropsOwner->FPropsHolder;
    FOwnsProps = false;
  } else {
    FPropsHolder = std::make_shared<TZoCSSProperties>();
    FOwnsProps = true;
  }
  FProps = FPropsHolder.get();
}

TZoCSSSelector::~TZoCSSSelector()
{
  std::unique_ptr<TZoCSSSelector> p = std::move(FLinked);
  while (p) {
    std::unique_ptr<TZoCSSSelector> next = std::move(p->FLinked);
    p = std::move(next);
  }
}

TZoCSSCombinator* TZoCSSSelector::AddCombinator(char16_t ACombChar)
{
  FCombinator = std::make_unique<TZoCSSCombinator>(ACombChar);
  return FCombinator.get();
}

TZoCSSSelector* TZoCSSSelector::AddLinked(const TZoCSSSelector* APropsOwner)
{
  TZoCSSSelector* last = FLinkedTail ? FLinkedTail : this;
  while (last->FLinked) last = last->FLinked.get();
  last->FLinked = std::make_unique<TZoCSSSelector>(FName, APropsOwner);
  FLinkedTail = last->FLinked.get();
  return FLinkedTail;
}

int32_t TZoCSSSelector::NextPropsAre(TZoCSSProp APropId, int32_t AIndex, const std::vector<TZoCSSProp>& AProps) const
{
  int32_t n = 0;
  for (int32_t i = std::max(AIndex, 0); i < FProps->Count() && size_t(n) < AProps.size(); ++i) {
    const TZoCSSPropValue* v = FProps->GetItems(i);
    if (v->MultiId != APropId || v->PropId != AProps[size_t(n)]) break;
    ++n;
  }
  return n;
}

void TZoCSSSelector::DEBUG_Dump(int32_t& AIndent, TStringList& ALines) const
{
  static const char16_t* const combChars[] = {u" ", u">", u"+", u"~"};
  std::u16string line = MakeIndent(AIndent) + u"Name: " + FName;
  for (const TZoCSSCombinator* c = FCombinator.get(); c; c = c->FParent.get()) {
    line += u" [";
    line += combChars[c->FType & 3];
    line += u" ";
    line += c->FSelType == acstElement ? c->GetTagName() : c->FName;
    line += u"]";
  }
  if (FPseudo != TZoCSSPseudoType::acptNone) {
    line += u" :" + std::u16string(ZoCSSPseudoTypeNames[int(FPseudo)]);
    if (!FArgument.empty()) line += u"(" + FArgument + u")";
  }
  ALines.Add(line);
  ++AIndent;
  for (int32_t i = 0; i < FProps->Count(); ++i) {
    const TZoCSSPropValue* v = FProps->GetItems(i);
    std::u16string s = MakeIndent(AIndent) + u"Id: " + CSSGetPropName(v->PropId) + u"  Unit: " +
                       IntToStr(int32_t(v->ValUnit)) + u"  SubUnit: " + IntToStr(int32_t(v->SubUnit)) + u"  ";
    switch (v->ValType) {
      case acvtInteger:
        s += u"Int  : " + IntToStr(v->ValInt);
        break;
      case acvtFloat:
        s += u"Float: " + FloatToStr(v->ValFloat);
        break;
      case acvtBoolean:
        s += v->ValBool ? u"Bool : True" : u"Bool : False";
        break;
      default:
        s += u"Str  : " + v->ValStr;
        break;
    }
    ALines.Add(s);
  }
  --AIndent;
}

// ---- TZoCSSSelectors, TZoCSS, TZoCSSSelectorList -----------------------------------

TZoCSSSelector* TZoCSSSelectors::Add(const std::u16string& AName, const TZoCSSSelector* APropsOwner)
{
  std::u16string key = CssLower(AName);
  const auto it = FMap.find(key);
  if (it != FMap.end()) return it->second->AddLinked(APropsOwner);
  auto sel = std::make_unique<TZoCSSSelector>(key, APropsOwner);
  TZoCSSSelector* raw = sel.get();
  FMap.emplace(std::move(key), std::move(sel));
  FOrder.push_back(raw);
  return raw;
}

TZoCSSSelector* TZoCSSSelectors::GetItems(const std::u16string& AName) const
{
  const auto it = FMap.find(CssLower(AName));
  return it == FMap.end() ? nullptr : it->second.get();
}

TZoCSSSelector* TZoCSSSelectors::GetItem(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) CssRaiseIndex(AIndex);
  return FOrder[size_t(AIndex)];
}

void TZoCSSSelectors::Clear()
{
  FOrder.clear();
  FMap.clear();
}

TZoCSSSelector* TZoCSS::AddSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner)
{
  TZoCSSSelector* sel = FSelectors.Add(AName, APropsOwner);
  sel->FOrder = uint32_t(FAll.size());
  FAll.push_back(sel);
  return sel;
}

TZoCSSSelector* TZoCSS::AddElementSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner)
{
  return AddSelector(AName, APropsOwner);
}

TZoCSSSelector* TZoCSS::GetSelector(const std::u16string& AId) const { return FSelectors.GetItems(AId); }

void TZoCSS::Index() const
{
  for (; FIndexed < FAll.size(); ++FIndexed) {
    const TZoCSSSelector* sel = FAll[FIndexed];
    const TZoCSSCompound& c = sel->FSubject;
    if (c.Never) continue;
    if (!c.Ids.empty()) FBuckets[u"#" + c.Ids[0]].push_back(sel);
    else if (!c.Classes.empty()) FBuckets[u"." + c.Classes[0]].push_back(sel);
    else if (!c.Tag.empty()) FBuckets[c.Tag].push_back(sel);
    else FAnyElement.push_back(sel);
  }
}

void TZoCSS::Candidates(std::u16string_view ATag, const std::vector<std::u16string>& AClasses,
                        const std::vector<std::u16string>& AIds, std::vector<const TZoCSSSelector*>& AOut) const
{
  Index();
  auto add = [&](std::u16string_view AKey) {
    const auto it = FBuckets.find(AKey);
    if (it != FBuckets.end()) AOut.insert(AOut.end(), it->second.begin(), it->second.end());
  };
  AOut.insert(AOut.end(), FAnyElement.begin(), FAnyElement.end());
  add(ATag);
  std::u16string key;
  // An element naming a class or id twice meets its selectors once.
  for (size_t i = 0; i < AClasses.size(); ++i)
    if (std::find(AClasses.begin(), AClasses.begin() + std::ptrdiff_t(i), AClasses[i]) == AClasses.begin() + std::ptrdiff_t(i)) {
      key = u"." + AClasses[i];
      add(key);
    }
  for (size_t i = 0; i < AIds.size(); ++i)
    if (std::find(AIds.begin(), AIds.begin() + std::ptrdiff_t(i), AIds[i]) == AIds.begin() + std::ptrdiff_t(i)) {
      key = u"#" + AIds[i];
      add(key);
    }
}

void TZoCSS::DEBUG_Dump(int32_t& AIndent, TStringList& ALines) const
{
  ALines.Add(MakeIndent(AIndent) + u"CSS");
  ++AIndent;
  for (int32_t i = 0; i < FSelectors.Count(); ++i)
    for (const TZoCSSSelector* s = FSelectors.GetItem(i); s; s = s->FLinked.get()) s->DEBUG_Dump(AIndent, ALines);
  --AIndent;
}

TZoCSSSelector* TZoCSSSelectorList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) CssRaiseIndex(AIndex);
  return FItems[size_t(AIndex)];
}

// ---- TZoCSSParser ----------------------------------------------------------------------

TZoCSSParser::TZoCSSParser(TZoCSS* ACSS) : FCSS(ACSS) {}

TZoCSSParser::~TZoCSSParser() = default;

void TZoCSSParser::Clear() { FCurrSel = nullptr; }

void TZoCSSParser::AddError(const std::u16string& AMessage)
{
  FError = true;
  if (FErrorList) FErrorList->Add(AMessage);
}

void TZoCSSParser::Parse(const std::u16string& AText)
{
  InitCSS(true);
  FCurrSel = nullptr;
  FError = false;
  if (!FCSS) return;
  const std::u16string text = ZoCSSStripComments(CssTrim(AText));
  ParseRules(text, 0);
  FCurrSel = nullptr;
}

namespace {

// The first character of S from AFrom on that stands outside quotes (a
// backslash in quotes escapes the next character) and that AStop answers
// true for; npos when there is none.
template <class TStop>
size_t CssFindUnquoted(std::u16string_view S, size_t AFrom, TStop AStop)
{
  char16_t quote = 0;
  for (size_t k = AFrom; k < S.size(); ++k) {
    const char16_t c = S[k];
    if (quote) {
      if (c == u'\\') ++k;
      else if (c == quote || c == u'\n') quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (AStop(c)) {
      return k;
    }
  }
  return std::u16string_view::npos;
}

// The end of the block whose "{" stands at AOpen: the index of its
// matching "}", or the text's size when it is never closed.
size_t CssBlockEnd(std::u16string_view S, size_t AOpen)
{
  size_t depth = 0;
  const size_t k = CssFindUnquoted(S, AOpen, [&](char16_t c) {
    if (c == u'{') ++depth;
    return c == u'}' && --depth == 0;
  });
  return k == std::u16string_view::npos ? S.size() : k;
}

// The first of the characters AStops in S from AFrom on, outside quotes
// and parentheses; npos when there is none.
size_t CssFindOutside(std::u16string_view S, size_t AFrom, std::u16string_view AStops)
{
  size_t depth = 0;
  return CssFindUnquoted(S, AFrom, [&](char16_t c) {
    if (c == u'(') ++depth;
    else if (c == u')' && depth > 0) --depth;
    else if (depth == 0 && AStops.find(c) != std::u16string_view::npos) return true;
    return false;
  });
}

// Conditional groups nested deeper than this are skipped with their rules.
constexpr int32_t kCssMaxGroupDepth = 8;

// The end of a rule's selector from AFrom: the first "{" or "}" outside
// quotes, parentheses and brackets; npos when there is none (a "[" or "("
// never closed holds the rest of the text).
size_t CssPreludeEnd(std::u16string_view S, size_t AFrom)
{
  std::vector<char16_t> open;
  return CssFindUnquoted(S, AFrom, [&](char16_t c) {
    if (c == u'(' || c == u'[') {
      open.push_back(c == u'(' ? u')' : u']');
    } else if (!open.empty()) {
      if (c == open.back()) open.pop_back();
    } else if (c == u'{' || c == u'}') {
      return true;
    }
    return false;
  });
}

}  // namespace

void TZoCSSParser::ParseRules(std::u16string_view AText, int32_t ADepth)
{
  size_t pos = 0;
  while (pos < AText.size()) {
    while (pos < AText.size() && CssIsBlank(AText[pos])) ++pos;
    if (pos >= AText.size()) break;
    // The markers of an HTML comment around a style sheet are no part of it.
    if (AText.substr(pos, 4) == u"<!--") {
      pos += 4;
      continue;
    }
    if (AText.substr(pos, 3) == u"-->") {
      pos += 3;
      continue;
    }
    if (AText[pos] == u'}') {  // a stray "}" ends nothing
      ++pos;
      continue;
    }
    if (AText[pos] == u'@') {
      // An at-rule: a statement up to ";" ("@import", "@charset") or a
      // block. The rules of "@media" and "@supports" blocks apply when
      // their condition holds, those of "@layer" always; other blocks
      // ("@font-face", "@keyframes", "@page" ...) hold no rules of the page.
      const size_t stop = CssFindOutside(AText, pos, u";{");
      if (stop == std::u16string_view::npos) break;
      if (AText[stop] == u';') {
        pos = stop + 1;
        continue;
      }
      const size_t close = CssBlockEnd(AText, stop);
      size_t n = pos + 1;
      while (n < stop && (CssIsLetter(AText[n]) || AText[n] == u'-')) ++n;
      const std::u16string name = CssLower(AText.substr(pos + 1, n - pos - 1));
      const std::u16string_view prelude = CssTrim(AText.substr(n, stop - n));
      const std::u16string_view inner = AText.substr(stop + 1, std::min(close, AText.size()) - stop - 1);
      bool apply = false;
      if (name == u"media") apply = ZoCSSMediaMatches(prelude);
      else if (name == u"supports") apply = ZoCSSSupportsMatches(prelude);
      else if (name == u"layer") apply = true;
      if (apply && ADepth < kCssMaxGroupDepth) ParseRules(inner, ADepth + 1);
      pos = close + 1;
      continue;
    }
    // A rule: its selectors up to "{" (outside parentheses, brackets and
    // quotes: a "[" holds all up to its "]"), its declarations up to the
    // matching "}". Text with no "{" before the next "}" is no rule and is
    // skipped.
    const size_t close0 = AText.find(u'}', pos);
    const size_t open = CssPreludeEnd(AText, pos);
    if (open == std::u16string_view::npos || AText[open] == u'}') {
      if (open == std::u16string_view::npos) break;  // text after the last "}" is ignored
      pos = open + 1;
      continue;
    }
    size_t close = CssBlockEnd(AText, open);
    if (close >= AText.size()) {
      // Braces that never match: the rule ends at the next "}" (none: it is
      // ignored).
      if (close0 == std::u16string_view::npos) break;
      close = close0;
    }
    DoRule(AText.substr(pos, open - pos), AText.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
}

void TZoCSSParser::DoRule(std::u16string_view AGroup, std::u16string_view ADecls)
{
  const std::u16string group = CssLower(CssTrim(AGroup));
  const std::u16string_view decls = CssTrim(ADecls);
  FCurrSel = nullptr;
  bool first = true;
  // Selectors are cut at commas outside parentheses.
  size_t start = 0, depth = 0;
  for (size_t k = 0; k <= group.size(); ++k) {
    if (k < group.size()) {
      if (group[k] == u'(') ++depth;
      else if (group[k] == u')' && depth > 0) --depth;
      if (group[k] != u',' || depth > 0) continue;
    }
    const std::u16string_view sel = CssTrim(std::u16string_view(group).substr(start, k - start));
    if (!sel.empty()) DoSelector(sel, decls, first);
    start = k + 1;
  }
  FCurrSel = nullptr;
}

void TZoCSSParser::DoSelector(std::u16string_view ASelector, std::u16string_view ADecls, bool& AFirst)
{
  // 1. Compound parts and the combinator after each: a run of blanks and
  // combinator characters outside parentheses and brackets separates two
  // parts; the run is the combinator it holds, or a descendant combinator
  // when it holds only blanks.
  std::vector<std::u16string_view> parts;
  std::vector<char16_t> combs;  // combs[i]: the combinator after parts[i]
  size_t partStart = 0, depth = 0;
  size_t k = 0;
  while (k < ASelector.size()) {
    const char16_t c = ASelector[k];
    if (c == u'(' || c == u'[') {
      ++depth;
    } else if ((c == u')' || c == u']') && depth > 0) {
      --depth;
    } else if (depth == 0 && (CssIsBlank(c) || CssIsCombinator(c))) {
      const size_t runStart = k;
      char16_t comb = u' ';
      int combCount = 0;
      while (k < ASelector.size() && (CssIsBlank(ASelector[k]) || CssIsCombinator(ASelector[k]))) {
        if (CssIsCombinator(ASelector[k])) {
          comb = ASelector[k];
          ++combCount;
        }
        ++k;
      }
      if (combCount > 1 || runStart == partStart || k == ASelector.size()) {
        // Two combinators in a row, or one at either end: no selector.
        AddError(u"Invalid selector: " + std::u16string(ASelector));
        return;
      }
      parts.push_back(ASelector.substr(partStart, runStart - partStart));
      combs.push_back(comb);
      partStart = k;
      continue;
    }
    ++k;
  }
  parts.push_back(ASelector.substr(partStart));
  const std::u16string_view subject = parts.back();

  // 2.-5. The subject: pseudo class, attribute selector, or plain.
  const size_t colon = subject.rfind(u':');
  const bool hasPseudo = colon != std::u16string_view::npos && colon > 0;
  TZoCSSSelector* sel = nullptr;
  if (!hasPseudo) {
    const size_t bracket = subject.find(u'[', 1);
    if (bracket != std::u16string_view::npos && subject.find(u']', bracket + 1) != std::u16string_view::npos)
      return;  // attribute selectors are not supported: nothing is created
    sel = FCSS->AddSelector(std::u16string(subject), FCurrSel);
  } else {
    std::u16string_view pseudo = subject.substr(colon + 1);
    std::u16string_view argument;
    const size_t paren = pseudo.find(u'(');
    if (paren != std::u16string_view::npos) {
      argument = pseudo.substr(paren + 1);
      const size_t closing = argument.find(u')');
      if (closing != std::u16string_view::npos) argument = argument.substr(0, closing);
      pseudo = pseudo.substr(0, paren);
    }
    int32_t type = -1;
    for (int32_t i = 1; i < ZoCSSPseudoTypeCount; ++i)
      if (pseudo == ZoCSSPseudoTypeNames[i]) type = i;
    if (type < 0) return;  // an unknown pseudo class: the selector is skipped
    sel = FCSS->AddSelector(std::u16string(subject.substr(0, colon)), FCurrSel);
    sel->FPseudo = TZoCSSPseudoType(type);
    sel->FArgument = std::u16string(argument);
  }
  FCurrSel = sel;

  sel->FSubject = ZoCSSParseCompound(hasPseudo ? subject.substr(0, colon) : subject);
  uint32_t ids = 0, classes = 0, names = 0;
  auto count = [&](const TZoCSSCompound& ACompound) {
    ids += uint32_t(ACompound.Ids.size());
    classes += uint32_t(ACompound.Classes.size() + ACompound.Pseudos.size());
    names += ACompound.Tag.empty() ? 0 : 1;
  };
  count(sel->FSubject);
  // A pseudo element counts as a name, a pseudo class as a class.
  if (sel->FPseudo >= TZoCSSPseudoType::acptFirstLetter) ++names;
  else if (sel->FPseudo != TZoCSSPseudoType::acptNone) ++classes;

  // 6. The first selector of the group receives the declarations; the
  // others share its list.
  if (AFirst) {
    AFirst = false;
    DoParams(ADecls);
  }

  // 7. The combinator chain, from the part next to the subject leftwards.
  TZoCSSCombinator* comb = nullptr;
  for (size_t i = parts.size() - 1; i-- > 0;) {
    comb = comb ? comb->AddParent(combs[i]) : sel->AddCombinator(combs[i]);
    const std::u16string_view part = parts[i];
    comb->FCompound = ZoCSSParseCompound(part);
    count(comb->FCompound);
    const size_t mark = part.find_last_of(u"#.");
    std::u16string_view element;
    if (mark == std::u16string_view::npos) {
      comb->FSelType = acstElement;
      element = part;
    } else if (mark == 0) {
      comb->FSelType = part[0] == u'#' ? acstId : acstClass;
      comb->FName = std::u16string(part.substr(1));
      continue;
    } else {
      comb->FSelType = part[mark] == u'#' ? acstElementId : acstElementClass;
      comb->FName = std::u16string(part);
      element = part.substr(0, mark);
    }
    const int32_t tag = QELHtmlTagId(element);
    if (tag < 0)
      AddError(u"Unknown Element: " + std::u16string(element));
    else
      comb->FTag = tag;
  }
  sel->FSpecificity = ZoCSSSpecificity(ids, classes, names);
}

void TZoCSSParser::DoParams(std::u16string_view ADecls)
{
  if (!FCurrSel) return;
  size_t start = 0;
  for (size_t k = 0; k <= ADecls.size(); ++k) {
    if (k < ADecls.size() && ADecls[k] != u';') continue;
    std::u16string_view part = CssTrim(ADecls.substr(start, k - start));
    start = k + 1;
    // "!important" (blanks allowed after "!") marks the values of the
    // declaration.
    bool important = false;
    if (const size_t bang = part.rfind(u'!'); bang != std::u16string_view::npos &&
                                              CssLower(CssTrim(part.substr(bang + 1))) == u"important") {
      important = true;
      part = CssTrim(part.substr(0, bang));
    }
    const size_t colon = part.find(u':');
    if (colon == std::u16string_view::npos) continue;
    const std::u16string_view name = CssTrim(part.substr(0, colon));
    const std::u16string_view value = CssTrim(part.substr(colon + 1));
    if (name.empty() || value.empty()) continue;
    const char16_t c0 = name[0];
    // Names starting with "_" or "-" (vendor and hack names) are not read.
    if (!((c0 >= u'a' && c0 <= u'z') || (c0 >= u'A' && c0 <= u'Z') || (c0 >= u'0' && c0 <= u'9'))) continue;
    const TZoCSSProp prop = G_CSSPropNames().Find(name);
    if (prop == zocpUNDEFINED) continue;
    const int32_t before = FCurrSel->FProps->Count();
    DoValues(prop, std::u16string(value));
    if (important)
      for (int32_t i = before; i < FCurrSel->FProps->Count(); ++i) FCurrSel->FProps->GetItems(i)->Important = true;
  }
}

void TZoCSSParser::DoValues(TZoCSSProp AProp, const std::u16string& AValue)
{
  const TZoCSSPropNames& names = G_CSSPropNames();
  const TZoCSSPropType type = names.ValType(AProp);
  FCurrSel->FPropType = type;
  switch (type) {
    case zocptSIMPLE: {
      TCssClassified v = CssClassify(AValue);
      if (AProp == zocpFONT_WEIGHT && v.Class == zocvFLOAT) {
        // Numeric weights read as the font shorthand reads them.
        const int32_t w = CssRoundToInt(v.Float);
        if (w >= 600 && w <= 900)
          v.Class = zocvBOLD;
        else if (w >= 100 && w <= 500)
          v.Class = zocvNORMAL;
      }
      if (names.WantThis(AProp, v.Class))
        CssStore(*FCurrSel->FProps, zocpNONE, AProp, v);
      else
        AddError(u"Unknown value " + AValue + u" for property " + CSSGetPropName(AProp));
      break;
    }
    case zocptMULTI:
      DoMulti(AProp, AValue);
      break;
    case zocptCOMPLEX:
      if (AProp == zocpBACKGROUND) {
        std::u16string_view rest(AValue), token;
        if (CssNextToken(rest, token)) {
          const TCssClassified v = CssClassify(token);
          if (names.WantThis(zocpBACKGROUND_COLOR, v.Class))
            CssStore(*FCurrSel->FProps, zocpNONE, zocpBACKGROUND_COLOR, v);
        }
        FCurrSel->FProps->AddString(zocpNONE, zocpBACKGROUND, std::u16string());
      } else if (AProp == zocpFONT) {
        DoFont(AValue);
      }
      break;
    default:
      break;
  }
}

void TZoCSSParser::DoMulti(TZoCSSProp AProp, const std::u16string& AValue)
{
  const TZoCSSPropNames& names = G_CSSPropNames();
  TZoCSSProperties& props = *FCurrSel->FProps;
  props.AddInteger(AProp, AProp, 0, zocvDEFAULTVAL);
  const int32_t count = names.ValCount(AProp);
  std::vector<bool> filled(static_cast<size_t>(count), false);
  std::vector<TCssClassified> given(static_cast<size_t>(count));
  std::u16string_view rest(AValue), token;
  while (CssNextToken(rest, token)) {
    TCssClassified v = CssClassify(token);
    int32_t target = -1;
    for (int32_t i = 0; i < count && target < 0; ++i)
      if (!filled[size_t(i)] && names.WantThis(names.MultiValType(AProp, i), v.Class)) target = i;
    if (target < 0) {
      AddError(u"Multi prop " + CSSGetPropName(AProp) + u" has missmatch value " + std::u16string(token));
      continue;
    }
    CssStore(props, AProp, names.MultiValType(AProp, target), v);
    filled[size_t(target)] = true;
    given[size_t(target)] = std::move(v);
  }
  // A four-sided shorthand with one to three values fills the other sides:
  // one value all four, two top/bottom and right/left, three top,
  // right/left and bottom.
  if (!CssIsBoxShorthand(AProp) || count != 4) return;
  int32_t n = 0;
  while (n < 4 && filled[size_t(n)]) ++n;
  for (int32_t i = n; i < 4; ++i)
    if (filled[size_t(i)]) return;
  if (n == 0 || n == 4) return;
  static const int32_t source[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}};
  for (int32_t side = n; side < 4; ++side)
    CssStore(props, AProp, names.MultiValType(AProp, side), given[size_t(source[n][side])]);
}

void TZoCSSParser::DoFont(const std::u16string& AValue)
{
  TZoCSSProperties& props = *FCurrSel->FProps;
  std::u16string_view rest(AValue), token;
  bool listJoined = false;
  while (CssNextToken(rest, token)) {
    const TCssClassified v = CssClassify(token);
    switch (v.Class) {
      case zocvBOLD:
      case zocvBOLDER:
        props.AddInteger(zocpFONT, zocpFONT_WEIGHT, 0, v.Class);
        break;
      case zocvITALIC:
        props.AddInteger(zocpFONT, zocpFONT_STYLE, 0, v.Class);
        break;
      case zocvFLOAT:
      case zocvZERO: {
        const int32_t w = CssRoundToInt(v.Float);
        if (w >= 600 && w <= 900) props.AddInteger(zocpFONT, zocpFONT_WEIGHT, 0, zocvBOLD);
        break;
      }
      case zocvSTRINGLIST:
        // The family list runs to the end of the value: the token and the
        // rest joined. Only the first list takes the rest (readers use the
        // first family value), so a value of many commas stays linear.
        if (!listJoined) {
          props.AddStrings(zocpFONT, zocpFONT_FAMILY, std::u16string(token) + std::u16string(rest));
          listJoined = true;
        } else {
          props.AddStrings(zocpFONT, zocpFONT_FAMILY, std::u16string(token));
        }
        break;
      case zocvSTRING: {
        const size_t slash = token.find(u'/', 1);
        if (slash == std::u16string_view::npos) {
          props.AddString(zocpFONT, zocpFONT_FAMILY, v.Text);
        } else {
          const TCssClassified size = CssClassify(token.substr(0, slash));
          if (size.Class == zocvLENGTH) CssStore(props, zocpFONT, zocpFONT_SIZE, size);
        }
        break;
      }
      default:
        break;
    }
  }
}

void TZoCSSParser::ParseInline(const std::u16string& AValue)
{
  InitCSS(true);
  FInlineSel = std::make_unique<TZoCSSSelector>(u"inline");
  FCurrSel = FInlineSel.get();
  const std::u16string decls = ZoCSSStripComments(CssTrim(AValue));
  DoParams(decls);
}

std::unique_ptr<TZoCSSSelector> TZoCSSParser::TakeInline()
{
  if (FCurrSel == FInlineSel.get()) FCurrSel = nullptr;
  return std::move(FInlineSel);
}

void TZoCSSParser::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream);
}

void TZoCSSParser::LoadFromStream(TStream& AStream)
{
  Parse(AnsiToUnicode(AStream.ReadRemaining()));
}

std::unique_ptr<TZoCSSSelector> ZoCSSParseInline(const std::u16string& AValue)
{
  InitCSS(true);
  TZoCSSParser parser(nullptr);
  parser.ParseInline(AValue);
  return parser.TakeInline();
}

// ---- Media queries ----------------------------------------------------------------------

namespace {

// A media query list answered for the screen of ZoCSSScreenWidthPx x
// ZoCSSScreenHeightPx. Tokens: "(", ")", ":", ",", the comparisons "<",
// "<=", ">", ">=", "=", and words (names, numbers with units, "16/9").
class TCssMedia {
 public:
  explicit TCssMedia(std::u16string_view AText)
  {
    const std::u16string s = CssLower(AText);
    size_t k = 0;
    while (k < s.size()) {
      const char16_t c = s[k];
      if (CssIsBlank(c)) {
        ++k;
      } else if (c == u'(' || c == u')' || c == u':' || c == u',') {
        FTokens.emplace_back(1, c);
        ++k;
      } else if (c == u'<' || c == u'>' || c == u'=') {
        std::u16string op(1, c);
        if (c != u'=' && k + 1 < s.size() && s[k + 1] == u'=') op.push_back(u'=');
        k += op.size();
        FTokens.push_back(op);
      } else {
        const size_t b = k;
        while (k < s.size() && !CssIsBlank(s[k]) && std::u16string_view(u"():,<>=").find(s[k]) == std::u16string_view::npos)
          ++k;
        FTokens.emplace_back(s.substr(b, k - b));
      }
    }
  }

  // True when any query of the list holds (an empty list holds).
  bool Matches()
  {
    if (FTokens.empty()) return true;
    bool any = false;
    while (FPos <= FTokens.size()) {
      FBad = false;
      const bool r = Query();
      // A query that cannot be read holds nothing; the next one after its
      // comma is read all the same.
      if (r && !FBad && (FPos >= FTokens.size() || Is(u","))) any = true;
      while (FPos < FTokens.size() && !Is(u",")) ++FPos;
      if (FPos >= FTokens.size()) break;
      ++FPos;
    }
    return any;
  }

 private:
  bool Is(std::u16string_view A) const { return FPos < FTokens.size() && FTokens[FPos] == A; }
  bool Take(std::u16string_view A)
  {
    if (!Is(A)) return false;
    ++FPos;
    return true;
  }
  bool IsWord() const
  {
    return FPos < FTokens.size() && std::u16string_view(u"():,<>=").find(FTokens[FPos][0]) == std::u16string_view::npos;
  }

  bool Query()
  {
    if (Is(u"(") || (Is(u"not") && FPos + 1 < FTokens.size() && FTokens[FPos + 1] == u"(")) return Condition();
    bool negate = false;
    if (Take(u"not")) negate = true;
    else Take(u"only");
    if (!IsWord()) {
      FBad = true;
      return false;
    }
    const std::u16string& type = FTokens[FPos++];
    bool r = type == u"all" || type == u"screen";
    while (!FBad && Take(u"and")) r = InParens() && r;
    if (FBad) return false;
    return negate ? !r : r;
  }

  bool Condition()
  {
    if (Take(u"not")) return !InParens();
    bool r = InParens();
    if (Is(u"and")) {
      while (!FBad && Take(u"and")) r = InParens() && r;
    } else if (Is(u"or")) {
      while (!FBad && Take(u"or")) r = InParens() || r;
    }
    return r;
  }

  bool InParens()
  {
    if (!Take(u"(")) {
      FBad = true;
      return false;
    }
    bool r = false;
    if (Is(u"(") || Is(u"not")) {
      r = Condition();
    } else {
      std::vector<std::u16string> f;
      int32_t depth = 0;
      while (FPos < FTokens.size() && !(depth == 0 && Is(u")"))) {
        if (Is(u"(")) ++depth;
        else if (Is(u")")) --depth;
        f.push_back(FTokens[FPos++]);
      }
      r = Feature(f);
    }
    if (!Take(u")")) FBad = true;
    return r && !FBad;
  }

  // A value in the feature's own unit: pixels for lengths, dppx for
  // resolutions, a number for ratios and counts; false when unreadable.
  static bool Value(const std::u16string& A, double& AValue)
  {
    const size_t slash = A.find(u'/');
    double v = 0;
    if (slash != std::u16string::npos) {
      double d = 0;
      if (!CssReadNumber(A.substr(0, slash), v) || !CssReadNumber(A.substr(slash + 1), d) || d == 0) return false;
      AValue = v / d;
      return true;
    }
    size_t k = 0;
    while (k < A.size() && ((A[k] >= u'0' && A[k] <= u'9') || A[k] == u'.' || A[k] == u'-' || A[k] == u'+')) ++k;
    if (k == 0 || !CssReadNumber(A.substr(0, k), v)) return false;
    const std::u16string_view unit = std::u16string_view(A).substr(k);
    static const struct {
      std::u16string_view Unit;
      double Factor;
    } kUnits[] = {{u"", 1},       {u"px", 1},          {u"em", 16},        {u"rem", 16},   {u"ex", 8},
                  {u"ch", 8},     {u"pt", 96.0 / 72},  {u"pc", 16},        {u"in", 96},    {u"cm", 96 / 2.54},
                  {u"mm", 9.6 / 2.54}, {u"q", 2.4 / 2.54}, {u"vw", ZoCSSScreenWidthPx / 100.0},
                  {u"vh", ZoCSSScreenHeightPx / 100.0}, {u"dppx", 1}, {u"x", 1}, {u"dpi", 1 / 96.0},
                  {u"dpcm", 2.54 / 96}};
    for (const auto& u : kUnits)
      if (u.Unit == unit) {
        AValue = v * u.Factor;
        return std::isfinite(AValue);
      }
    return false;
  }

  static bool Compare(double A, std::u16string_view AOp, double B)
  {
    constexpr double eps = 1e-6;
    if (AOp == u"<") return A < B - eps;
    if (AOp == u"<=") return A <= B + eps;
    if (AOp == u">") return A > B + eps;
    if (AOp == u">=") return A >= B - eps;
    return std::fabs(A - B) <= eps;
  }

  // The screen's value of a numeric feature; false for a feature it does
  // not know or one of keywords.
  static bool Numeric(std::u16string_view AName, double& AValue)
  {
    if (AName == u"width" || AName == u"device-width") AValue = ZoCSSScreenWidthPx;
    else if (AName == u"height" || AName == u"device-height") AValue = ZoCSSScreenHeightPx;
    else if (AName == u"aspect-ratio" || AName == u"device-aspect-ratio")
      AValue = double(ZoCSSScreenWidthPx) / ZoCSSScreenHeightPx;
    else if (AName == u"resolution" || AName == u"device-pixel-ratio") AValue = 1;
    else if (AName == u"color") AValue = 8;
    else if (AName == u"color-index" || AName == u"monochrome" || AName == u"grid") AValue = 0;
    else return false;
    return true;
  }

  // The screen's keyword of a discrete feature (empty: none known).
  static std::u16string_view Keyword(std::u16string_view AName)
  {
    static const struct {
      std::u16string_view Name, Value;
    } kKeywords[] = {{u"orientation", u"landscape"},        {u"hover", u"hover"},
                     {u"any-hover", u"hover"},              {u"pointer", u"fine"},
                     {u"any-pointer", u"fine"},             {u"prefers-color-scheme", u"light"},
                     {u"prefers-reduced-motion", u"no-preference"}, {u"prefers-contrast", u"no-preference"},
                     {u"prefers-reduced-transparency", u"no-preference"}, {u"prefers-reduced-data", u"no-preference"},
                     {u"forced-colors", u"none"},           {u"inverted-colors", u"none"},
                     {u"scripting", u"enabled"},            {u"update", u"fast"},
                     {u"display-mode", u"browser"},         {u"color-gamut", u"srgb"},
                     {u"dynamic-range", u"standard"},       {u"video-dynamic-range", u"standard"},
                     {u"overflow-block", u"scroll"},        {u"overflow-inline", u"scroll"}};
    for (const auto& k : kKeywords)
      if (k.Name == AName) return k.Value;
    return {};
  }

  bool Feature(const std::vector<std::u16string>& F)
  {
    if (F.empty()) return false;
    auto isOp = [](const std::u16string& T) { return T == u"<" || T == u"<=" || T == u">" || T == u">=" || T == u"="; };
    // Range forms: "width >= 740px", "740px <= width", "400px < width < 900px".
    size_t ops = 0;
    for (const std::u16string& t : F) ops += isOp(t) ? 1 : 0;
    if (ops > 0) {
      double actual = 0, v = 0;
      if (F.size() == 3 && isOp(F[1])) {
        if (Numeric(F[0], actual) && Value(F[2], v)) return Compare(actual, F[1], v);
        if (Numeric(F[2], actual) && Value(F[0], v)) return Compare(v, F[1], actual);
        return false;
      }
      if (F.size() == 5 && isOp(F[1]) && isOp(F[3]) && Numeric(F[2], actual)) {
        double lo = 0, hi = 0;
        return Value(F[0], lo) && Value(F[4], hi) && Compare(lo, F[1], actual) && Compare(actual, F[3], hi);
      }
      return false;
    }
    std::u16string name = F[0];
    if (name.rfind(u"-webkit-", 0) == 0) name.erase(0, 8);
    if (name.rfind(u"min--moz-", 0) == 0 || name.rfind(u"max--moz-", 0) == 0) name.erase(4, 5);
    int32_t bound = 0;  // -1 max, 1 min
    if (name.rfind(u"min-", 0) == 0) bound = 1;
    else if (name.rfind(u"max-", 0) == 0) bound = -1;
    const std::u16string bare = bound ? name.substr(4) : name;
    double actual = 0;
    const bool numeric = Numeric(bare, actual);
    const std::u16string_view keyword = Keyword(bare);
    if (F.size() == 1) {
      // Boolean form: holds unless the value is zero or "none".
      if (bound) return false;
      if (numeric) return actual != 0;
      return !keyword.empty() && keyword != u"none" && keyword != u"no-preference";
    }
    if (F.size() < 3 || F[1] != u":") return false;
    std::u16string value;
    for (size_t k = 2; k < F.size(); ++k) value += F[k];
    if (numeric) {
      double v = 0;
      if (!Value(value, v)) return false;
      return Compare(actual, bound > 0 ? u">=" : bound < 0 ? u"<=" : u"=", v);
    }
    return !bound && !keyword.empty() && value == keyword;
  }

  std::vector<std::u16string> FTokens;
  size_t FPos = 0;
  bool FBad = false;
};

}  // namespace

bool ZoCSSMediaMatches(std::u16string_view AQuery) { return TCssMedia(AQuery).Matches(); }

bool ZoCSSSupportsMatches(std::u16string_view ACondition)
{
  const std::u16string c = CssLower(CssTrim(ACondition));
  return !(c.rfind(u"not", 0) == 0 && (c.size() == 3 || CssIsBlank(c[3]) || c[3] == u'('));
}

// ---- Sizes ----------------------------------------------------------------------------

double CSSPropSizeToPt(const TZoCSSPropSize& ASize)
{
  switch (ASize.Unit_) {
    case TZoCSSUnit::zocuIN:
      return ASize.Value * 72;
    case TZoCSSUnit::zocuCM:
      return ASize.Value / 2.54 * 72;
    case TZoCSSUnit::zocuMM:
      return ASize.Value / 25.4 * 72;
    case TZoCSSUnit::zocuEX:
      return ASize.Value * 2;
    case TZoCSSUnit::zocuPica:
      return ASize.Value * 12;
    default:
      return ASize.Value;
  }
}

double CSSGetPtSizeByUnit(double AValue, TZoCSSUnit AUnit, double AEmSize, int32_t APixPerInch)
{
  switch (AUnit) {
    case TZoCSSUnit::zocuEM:
      return AValue * AEmSize;
    case TZoCSSUnit::zocuPX:
      if (APixPerInch == 0) throw EZeroDivide(u"Division by zero");
      return AValue / APixPerInch * 72;
    default:
      return CSSPropSizeToPt(TZoCSSPropSize{AUnit, AValue});
  }
}

double CSSGetPixSizeByUnit(double AValue, TZoCSSUnit AUnit, double AEmSize, int32_t APixPerInch)
{
  return CSSGetPtSizeByUnit(AValue, AUnit, AEmSize, APixPerInch) * APixPerInch / 72;
}
