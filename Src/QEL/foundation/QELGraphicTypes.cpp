/*
 * Turns the text form of VML shape types (paths, formulas, value lists, drag handles) into objects
 * and computes positions from them. The store parses formula strings when a shape type is added;
 * Calc then evaluates them in list order with one shape's adjustments and leaves each result in
 * the formula itself. Text boxes and handles read those results through GetFormulaParam, so Calc
 * has to run before handle positions are worked out. Arithmetic is done in wider types and brought
 * back to 32 bits, while divisions by zero and invalid roots raise exceptions.
 */
#include "QEL/foundation/QELGraphicTypes.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"

namespace {

[[noreturn]] void IndexOutOfRange() { throw QELException(u"Index out of range"); }
[[noreturn]] void NotDone() { throw QELException(u"TODO"); }
[[noreturn]] void UnknownFormulaParam() { throw QELException(u"TODO GetFormulaParam"); }

// A decimal integer with an optional sign that fits 32 bits; nothing else
// (no blanks, no hex). VML numbers are written this way.
bool TryDecInt(std::u16string_view S, int32_t& AValue)
{
  size_t i = 0;
  bool neg = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) {
    neg = S[i] == u'-';
    ++i;
  }
  // Empty text and a lone sign are not numbers.
  if (i >= S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // The bound is one above the largest int32 because the sign is applied later: "-2147483648"
    // must pass here, while "2147483648" is refused by the range check below. Leaving early also
    // keeps a long run of digits from overflowing v.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (neg) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  AValue = int32_t(v);
  return true;
}

int32_t DecIntDef(std::u16string_view S, int32_t ADefault)
{
  int32_t v = 0;
  return TryDecInt(S, v) ? v : ADefault;
}

// 32-bit wrap-around, as the integer arithmetic of VML formulas behaves.
int32_t Wrap32(int64_t AValue) { return int32_t(uint32_t(uint64_t(AValue))); }

// Round half to even; EInvalidOp when there is no integer (NaN, infinity,
// beyond 64 bits); wider results wrap to 32 bits like the original's
// assignment of a 64-bit rounding to an Integer.
int32_t RoundWrap(long double AValue) { return Wrap32(Round(AValue)); }

// A / B where the original's floating-point division raised.
long double FDiv(long double A, long double B)
{
  // Zero or NaN over zero counts as an invalid operation, any other value over zero as a division
  // by zero, so callers see two different exception types.
  if (B == 0) {
    if (A == 0 || std::isnan(A)) throw EInvalidOp(u"Invalid floating point operation");
    throw EZeroDivide(u"Floating point division by zero");
  }
  return A / B;
}

long double CheckedSqrt(long double A)
{
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // together with negative values.
  if (!(A >= 0)) throw EInvalidOp(u"Invalid floating point operation");
  return std::sqrt(A);
}

constexpr long double kPi = std::numbers::pi_v<long double>;
// Degrees x 65536 to radians.
long double FdToRad(int32_t AAngle) { return (long double)AAngle / 65536.0L * kPi / 180.0L; }
// atan2 of single-precision arguments, in radians.
long double SingleAtan2(int32_t AY, int32_t AX)
{
  // Narrowing to float keeps 24 significant bits, so arguments beyond 16777216 can lose their low
  // bits before the angle is taken.
  return std::atan2((long double)float(AY), (long double)float(AX));
}

// The text before the first ',' (all of S when none) and after it.
void SplitComma(std::u16string_view S, std::u16string_view& ABefore, std::u16string_view& AAfter)
{
  const size_t p = S.find(u',');
  if (p == std::u16string_view::npos) {
    ABefore = S;
    AAfter = {};
  } else {
    ABefore = S.substr(0, p);
    AAfter = S.substr(p + 1);
  }
}

// Drops the fraction instead of rounding: 2.9 gives "2".
std::u16string IntText(double AValue) { return IntToStr(Trunc(AValue)); }

}  // namespace

// ---- Values --------------------------------------------------------------------------

TQELShapeTypeVal DecodeShapeFmlaVal(std::u16string_view S, int32_t ADefault)
{
  TQELShapeTypeVal r;
  // The first character selects the kind: "#0" is adjustment 0, "@3" is formula 3 and "21600" a
  // constant. Empty text keeps ADefault but is typed as unknown, which lets LimitAdjust tell an
  // absent limit from a written one. Text that is neither a keyword nor a number becomes a
  // constant holding ADefault.
  if (S.empty()) {
    r.Type_ = asfvUnknown;
    r.Val = ADefault;
  } else if (S[0] == u'#') {
    r.Type_ = asfvAdjustment;
    r.Val = DecIntDef(S.substr(1), ADefault);
  } else if (S[0] == u'@') {
    r.Type_ = asfvFormula;
    r.Val = DecIntDef(S.substr(1), ADefault);
  } else if (S == u"center") {
    r.Type_ = asfvCenter;
  } else if (S == u"topLeft") {
    r.Type_ = asfvTopLeft;
  } else if (S == u"bottomRight") {
    r.Type_ = asfvBottomRight;
  } else {
    r.Type_ = asfvConstant;
    r.Val = DecIntDef(S, ADefault);
  }
  return r;
}

std::u16string EncodeShapeFmlaVal(const TQELShapeTypeVal& AVal)
{
  switch (AVal.Type_) {
    case asfvSeparator: return u";";
    case asfvConstant: return IntToStr(AVal.Val);
    case asfvFormula: return u"@" + IntToStr(AVal.Val);
    case asfvAdjustment: return u"#" + IntToStr(AVal.Val);
    case asfvCenter: return u"center";
    case asfvTopLeft: return u"topLeft";
    case asfvBottomRight: return u"bottomRight";
    // An unknown value is written as nothing, which DecodeShapeFmlaVal reads back as unknown.
    default: return {};
  }
}

const TQELShapeTypeVal& TQELShapeTypeValList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) IndexOutOfRange();
  return FValues[size_t(AIndex)];
}

void TQELShapeTypeValList::AddValue(int32_t AIndex, int32_t AValue, TQELShapeFmlaVal AType)
{
  AddValue(AIndex, TQELShapeTypeVal{AType, AValue});
}

void TQELShapeTypeValList::AddValue(int32_t AIndex, const TQELShapeTypeVal& AVal)
{
  // Negative indexes are refused before the conversion to size_t, which would make them huge.
  // Growth leaves default values in the slots between the old end and AIndex, and keeps at least
  // one slot after it: with 32 slots, index 31 already grows the list to 64.
  if (AIndex < 0) IndexOutOfRange();
  // Grows in blocks of 32 while the index is at or beyond the last slot
  // (the original grew once, which left an index far beyond unchecked).
  while (int64_t(AIndex) >= int64_t(FValues.size()) - 1) FValues.resize(FValues.size() + 32);
  FValues[size_t(AIndex)] = AVal;
}

void TQELShapeTypeValList::Assign(const TQELShapeTypeValList& AList)
{
  if (&AList != this) FValues = AList.FValues;
}

void TQELShapeTypeValList::SetAsString(std::u16string_view S)
{
  // Starts with 32 blank slots that AddValue overwrites and, if needed, extends; the final resize
  // cuts the list back to the values really read. "0,0;@1,5" gives five entries: constant 0,
  // constant 0, a separator, formula 1 and constant 5.
  FValues.assign(32, TQELShapeTypeVal{});
  int32_t index = 0;
  while (!S.empty()) {
    const size_t semi = S.find(u';');
    std::u16string_view group = semi == std::u16string_view::npos ? S : S.substr(0, semi);
    S = semi == std::u16string_view::npos ? std::u16string_view() : S.substr(semi + 1);
    while (!group.empty()) {
      std::u16string_view part;
      // SplitComma takes its input by value, so group can be both the text to split and the
      // remainder. An empty part before a comma yields an unknown value, but nothing is added for
      // a comma that ends the group.
      SplitComma(group, part, group);
      AddValue(index++, DecodeShapeFmlaVal(part, 0));
    }
    // A separator is stored only when more text follows, so a trailing ';' leaves no entry.
    if (!S.empty()) AddValue(index++, TQELShapeTypeVal{asfvSeparator, 0});
  }
  // Without this cut Count would include the unused slots, and CalcTextBox would take a short
  // rectangle for a complete one.
  FValues.resize(size_t(index));
}

std::u16string TQELShapeTypeValList::GetAsString() const { NotDone(); }

// ---- Paths -----------------------------------------------------------------------------

void TQELGrShapePathCoord::Assign(const TQELGrShapePathCoord* ACoord)
{
  // A null source leaves the coordinate unchanged, unlike the list version below, which ends up
  // empty.
  if (!ACoord) return;
  FX = ACoord->FX;
  FY = ACoord->FY;
}

TQELGrShapePathCoord* TQELGrShapePathCoords::Add(const TQELGrShapePathCoordItem& AX,
                                                  const TQELGrShapePathCoordItem& AY)
{
  auto* c = new TQELGrShapePathCoord;
  c->FX = AX;
  c->FY = AY;
  TObjectList<TQELGrShapePathCoord>::Add(c);
  return c;
}

void TQELGrShapePathCoords::Assign(const TQELGrShapePathCoords* ACoords)
{
  // Assigning a list to itself has to stop before Clear, which would destroy the source.
  if (ACoords == this) return;
  Clear();
  if (!ACoords) return;
  for (const auto& c : *ACoords) Add(c->FX, c->FY);
}

TQELGrShapePathItem::TQELGrShapePathItem(TQELGrShapePathCommand ACommand)
    : FCommand(ACommand), FCoords(std::make_unique<TQELGrShapePathCoords>())
{
}

void TQELGrShapePathItem::Assign(const TQELGrShapePathItem* AItem)
{
  if (!AItem || AItem == this) return;
  FCommand = AItem->FCommand;
  FCoords->Assign(AItem->FCoords.get());
}

void TQELGrShapePath::Assign(const TQELGrShapePath* APath)
{
  if (APath == this) return;
  Clear();
  if (!APath) return;
  for (const auto& item : *APath) {
    // Builds a new item for each source item, so the two paths share no coordinates and can be
    // edited separately.
    auto copy = std::make_unique<TQELGrShapePathItem>(item->FCommand);
    copy->Assign(item.get());
    Add(std::move(copy));
  }
}

void TQELGrShapePath::SetAsString(std::u16string_view S)
{
  Clear();
  ParsePath(S);
}

std::u16string TQELGrShapePath::GetAsString() const { NotDone(); }

void TQELGrShapePath::ParsePath(std::u16string_view S)
{
  // Every step consumes at least one character, so this ends.
  while (!S.empty()) {
    std::unique_ptr<TQELGrShapePathItem> item = NextCommand(S);
    // A null item means that unrecognized characters were skipped, not that the path has ended, so
    // the loop carries on with what is left of S.
    if (item) Add(std::move(item));
  }
}

std::unique_ptr<TQELGrShapePathItem> TQELGrShapePath::NextCommand(std::u16string_view& S)
{
  if (S.empty()) return nullptr;
  TQELGrShapePathCommand cmd = agspUnknown;
  size_t len = 1;
  switch (S[0]) {
    case u'm': cmd = agspcMoveTo; break;
    case u'l': cmd = agspcLineTo; break;
    case u'c': cmd = agspcCurveTo; break;
    case u'x': cmd = agspcClose; break;
    case u'e': cmd = agspcEnd; break;
    case u'r': cmd = agspcRelMoveTo; break;
    case u't': cmd = agspcRelLineTo; break;
    case u'v': cmd = agspcRelCurveTo; break;
    default: break;
  }
  // One-letter commands are tried first. This is unambiguous because the two-letter ones start
  // with a, n, q or w, none of which is a command by itself.
  if (cmd == agspUnknown) {
    // A single leftover character cannot form a pair; emptying S lets ParsePath finish.
    if (S.size() < 2) {
      S = {};
      return nullptr;
    }
    len = 2;
    const std::u16string_view pair = S.substr(0, 2);
    // Two-letter commands are told apart by the sum of their letters.
    switch (uint32_t(pair[0]) + uint32_t(pair[1])) {
      case 198: cmd = agspcAngleEllipseTo; break;  // ae
      case 205: cmd = agspcAngleEllipse; break;    // al
      case 211: cmd = pair == u"ar" ? agspcArc : agspcQuadraticBezier; break;  // ar, qb
      case 212: cmd = agspcNoFill; break;          // nf
      case 213: cmd = agspcArcTo; break;           // at
      case 216: cmd = agspcClockWiseArcTo; break;  // wa
      case 225: cmd = agspcNoStroke; break;        // ns
      case 233: cmd = pair == u"wr" ? agspcClockWiseArc : agspcEllipticalQudrantX; break;  // wr, qx
      case 234: cmd = agspcEllipticalQudrantY; break;  // qy
      default:
        // An unrecognized pair is removed whole, so parsing resumes two characters further on.
        S.remove_prefix(2);
        return nullptr;
    }
  }
  S.remove_prefix(len);
  auto item = std::make_unique<TQELGrShapePathItem>(cmd);
  // These four commands carry no coordinates, so the text behind them is left untouched for the
  // next command.
  if (cmd != agspcClose && cmd != agspcEnd && cmd != agspcNoFill && cmd != agspcNoStroke) GetParams(item.get(), S);
  return item;
}

// Reads numbers up to the next lower-case letter or the end of S and stores them on AItem as x,y
// pairs. An omitted number counts as 0: for ",21600r" the comma saves an empty token as 0 and the
// letter ends 21600, giving the pair (0, 21600). The stopping letter stays in S, as it begins the
// next command.
void TQELGrShapePath::GetParams(TQELGrShapePathItem* AItem, std::u16string_view& S)
{
  std::u16string_view token;  // the current token, a view into S
  size_t tokenStart = 0;
  size_t tokenLen = 0;
  bool isFmla = false;
  int32_t tokenCount = 0;
  TQELGrShapePathCoordItem x;

  auto saveParam = [&]() {
    // While scanning, tokenStart + tokenLen equals the current index. After a separator at the
    // very end tokenStart equals S.size(), which substr accepts and answers with empty text.
    token = S.substr(tokenStart, tokenLen);
    TQELGrShapePathCoordItem item{DecIntDef(token, 0), isFmla};
    isFmla = false;
    ++tokenCount;
    // Odd tokens wait in x until their y arrives; a last x without a partner is never added.
    if (tokenCount % 2 == 1)
      x = item;
    else
      AItem->FCoords->Add(x, item);
  };

  size_t i = 0;
  for (;; ++i) {
    if (i >= S.size()) {
      // The end of the text closes the last number just as a letter does.
      saveParam();
      S = {};
      return;
    }
    const char16_t c = S[i];
    if (c >= u'a' && c <= u'z') {
      // Saving must come before remove_prefix, because tokenStart counts from the old start of S.
      saveParam();
      S.remove_prefix(i);
      return;
    }
    // Each separator closes a token, so two in a row produce an extra 0.
    if (c == u',' || c == u' ') {
      saveParam();
      tokenStart = i + 1;
      tokenLen = 0;
    } else if (c == u'@') {
      // In "10@3" no separator closes the 10, so it is saved here. In "10,@3" the comma has
      // already done so, and saving again would insert a 0 that shifts the later pairs.
      if (tokenLen > 0) saveParam();
      tokenStart = i + 1;
      tokenLen = 0;
      isFmla = true;
    } else {
      ++tokenLen;
    }
  }
}

// ---- Shape types -------------------------------------------------------------------------

TQELShapeType::TQELShapeType(TQELShapeTypes* AOwner)
    : FOwner(AOwner),
      FPath(std::make_unique<TQELGrShapePath>()),
      FAdjust(std::make_unique<TQELIntegerList>()),
      FConnectLocs(std::make_unique<TQELShapeTypeValList>()),
      FTextBoxRect(std::make_unique<TQELShapeTypeValList>()),
      FHandles(std::make_unique<TQELGraphicHandles>(this))
{
}

TQELShapeType::~TQELShapeType() = default;

// Copies the geometry into the receiver's own sub-objects. The receiver keeps its FOwner, its
// handles and the adjustment list of its last Calc.
void TQELShapeType::Assign(const TQELShapeType* AShape)
{
  if (!AShape || AShape == this) return;
  FId = AShape->FId;
  FPath->Assign(AShape->FPath.get());
  FFormulas = AShape->FFormulas;
  FCoordsWidth = AShape->FCoordsWidth;
  FCoordsHeight = AShape->FCoordsHeight;
  FAdjust->Assign(*AShape->FAdjust);
  FFilled = AShape->FFilled;
  FArrowsOk = AShape->FArrowsOk;
  FConnectLocs->Assign(*AShape->FConnectLocs);
  FTextBoxRect->Assign(*AShape->FTextBoxRect);
}

std::u16string TQELShapeType::GetCoordSize() const
{
  return IntToStr(FCoordsWidth) + u"," + IntToStr(FCoordsHeight);
}

void TQELShapeType::SetCoordSize(std::u16string_view S)
{
  // Both sizes are cleared first, so empty text or a missing height leaves 0. They later serve as
  // divisors in CalcTextBox and CalcPixCoords, where a 0 makes FDiv raise.
  FCoordsWidth = 0;
  FCoordsHeight = 0;
  if (S.empty()) return;
  std::u16string_view w, h;
  SplitComma(S, w, h);
  FCoordsWidth = DecIntDef(w, 0);
  if (!h.empty()) FCoordsHeight = DecIntDef(h, 0);
}

TQELShapeTypeFormula TQELShapeType::GetFormula(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= FormulaCount()) IndexOutOfRange();
  return FFormulas[size_t(AIndex)];
}

// Resolves an operand to a number using the state left by the last Calc: the formula results and
// the adjustment list in FCalcAdjust.
int32_t TQELShapeType::GetFormulaParam(const TQELShapeTypeVal& AVal) const
{
  switch (AVal.Type_) {
    case asfvSeparator: return 0;
    case asfvConstant: return AVal.Val;
    case asfvFormula:
      // A document's formulas refer backwards; a reference outside the list
      // has no value.
      if (AVal.Val < 0 || AVal.Val >= FormulaCount()) IndexOutOfRange();
      // During Calc this result is up to date only for formulas that stand earlier in the list, so
      // their order matters.
      return FFormulas[size_t(AVal.Val)].Res;
    case asfvAdjustment: {
      const int32_t i = AVal.Val;
      if (FCalcAdjust && i >= 0 && i < FCalcAdjust->Count()) {
        int32_t v = FCalcAdjust->GetItems(i);
        // The shape's "no value here" falls back to the type's default.
        if (v == TQELIntegerList::EmptyEntry && i < FAdjust->Count()) v = FAdjust->GetItems(i);
        return v;
      }
      // With no adjustment list, or an index outside it, the answer is half the coordinate width,
      // 10800 for a width of 21600. The type's own defaults are consulted only for an entry marked
      // empty.
      return FCoordsWidth / 2;
    }
    case asfvWidth: return FCoordsWidth;
    case asfvHeight: return FCoordsHeight;
    // Keywords such as center end up here; CalcPixCoords places those itself and never passes them
    // on.
    default: UnknownFormulaParam();
  }
}

int32_t TQELShapeType::Evaluate(const TQELShapeTypeFormula& F) const
{
  auto p = [this](const TQELShapeTypeVal& AVal) { return GetFormulaParam(AVal); };
  switch (F.Op) {
    case asfoVal: return p(F.v);
    // The second term is added and the third subtracted: "sum 21600 0 #0" with an adjustment of
    // 5400 gives 16200. The additions run in 64 bits, so only the final result wraps.
    case asfoSum: return Wrap32(int64_t(p(F.v)) + p(F.P1) - p(F.P2));
    case asfoProd: {
      const int32_t v = p(F.v), p1 = p(F.P1), p2 = p(F.P2);
      return QELMulDiv(v, p1, p2);
    }
    // The 64-bit sum cannot overflow, and the division drops the fraction: 5 and 10 give 7.
    case asfoMid: return int32_t((int64_t(p(F.v)) + p(F.P1)) / 2);
    case asfoAbs: {
      const int32_t v = p(F.v);
      // Negating in 64 bits avoids signed overflow for the smallest int32, which wraps back to
      // itself.
      return v < 0 ? Wrap32(-int64_t(v)) : v;
    }
    case asfoMin: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      return v < p1 ? v : p1;
    }
    case asfoMax: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      return v > p1 ? v : p1;
    }
    // Only the chosen branch is resolved, so an operand without a value on the other side raises
    // nothing.
    case asfoIf: return p(F.v) > 0 ? p(F.P1) : p(F.P2);
    case asfoMod: {
      // The length of a three-part vector: 3, 4 and 0 give 5. Unsigned operands keep the overflow
      // of large squares well defined.
      const uint32_t v = uint32_t(p(F.v)), p1 = uint32_t(p(F.P1)), p2 = uint32_t(p(F.P2));
      // Squares and sum in 32 bits, as the original computed them.
      const int32_t sum = int32_t(v * v + p1 * p1 + p2 * p2);
      return RoundWrap(CheckedSqrt(sum));
    }
    case asfoAtan2: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      // v is the horizontal and P1 the vertical part. The result is in degrees times 65536: 1 and
      // 1 give 45 degrees, stored as 2949120.
      return RoundWrap(SingleAtan2(p1, v) * 180.0L / kPi * 65536.0L);
    }
    case asfoSin: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      // The angle is in degrees times 65536, so 10800 with 1966080 (30 degrees) gives 5400.
      return RoundWrap(v * std::sin(FdToRad(p1)));
    }
    case asfoCos: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      return RoundWrap(v * std::cos(FdToRad(p1)));
    }
    case asfoTan: {
      const int32_t v = p(F.v), p1 = p(F.P1);
      return RoundWrap(v * std::tan(FdToRad(p1)));
    }
    case asfoCosAtan2: {
      const int32_t v = p(F.v), p1 = p(F.P1), p2 = p(F.P2);
      // Scales v by the cosine of the angle of the vector (P1, P2): 100 with 3 and 4 gives 60, and
      // the sine case below gives 80.
      return RoundWrap(v * std::cos(SingleAtan2(p2, p1)));
    }
    case asfoSinAtan2: {
      const int32_t v = p(F.v), p1 = p(F.P1), p2 = p(F.P2);
      return RoundWrap(v * std::sin(SingleAtan2(p2, p1)));
    }
    // Truncates where the vector length above rounds: the root of 8 becomes 2, not 3.
    case asfoSqrt: return Wrap32(Trunc(CheckedSqrt(p(F.v))));
    case asfoSumAngle: {
      const int64_t v = p(F.v), p1 = p(F.P1), p2 = p(F.P2);
      // v is already in 65536ths of a degree, while P1 and P2 are whole degrees: 0, 90 and 45 give
      // 45 * 65536 = 2949120. Holding them in 64 bits keeps the products from overflowing.
      return Wrap32(v + p1 * 65536 - p2 * 65536);
    }
    case asfoEllipse: {
      const int32_t v = p(F.v), p1 = p(F.P1), p2 = p(F.P2);
      const long double r = FDiv(v, p1);
      // The height of an ellipse with half-axes P1 and P2 at distance v from its centre: 3, 5 and
      // 10 give 10 * sqrt(1 - 0.36) = 8. A v larger in size than P1 makes the root invalid and
      // raises.
      return RoundWrap(p2 * CheckedSqrt(1.0L - r * r));
    }
    // An unknown operator yields the marker that Calc turns into an exception.
    default: return UnsetResult;
  }
}

void TQELShapeType::Calc(TQELIntegerList* AAdjust)
{
  // The pointer is kept after Calc returns, because handles and text boxes resolve adjustments
  // through it later. The caller's list must therefore outlive those reads.
  FCalcAdjust = AAdjust;
  for (auto& f : FFormulas) {
    // The marker replaces the result of an earlier Calc, so a formula that refers to itself reads
    // the marker and not an old value.
    f.Res = UnsetResult;
    const int32_t r = Evaluate(f);
    f.Res = r;
    if (r == UnsetResult) UnknownFormulaParam();
  }
}

// Gives the text rectangle as fractions of the coordinate size: "5400,0,16200,21600" in a 21600 x
// 21600 space gives 0.25, 0, 0.75 and 1. With fewer than four entries it returns False with all
// outputs 0 and evaluates nothing.
bool TQELShapeType::CalcTextBox(TQELIntegerList* AAdjust, double& AX1, double& AY1, double& AX2, double& AY2)
{
  AX1 = AY1 = AX2 = AY2 = 0;
  if (FTextBoxRect->Count() < 4) return false;
  Calc(AAdjust);
  double* outs[4] = {&AX1, &AY1, &AX2, &AY2};
  for (int32_t i = 0; i < 4; ++i) {
    const TQELShapeTypeVal& val = FTextBoxRect->GetItems(i);
    // Even entries are horizontal and divide by the width, odd ones are vertical and divide by the
    // height.
    const int32_t divisor = (i % 2 == 0) ? FCoordsWidth : FCoordsHeight;
    double r = 0;
    switch (val.Type_) {
      case asfvConstant: r = double(FDiv(val.Val, divisor)); break;
      case asfvFormula: r = double(FDiv(GetFormulaParam(val), divisor)); break;
      // The type's own default, not the shape's value.
      case asfvAdjustment: r = double(FDiv(FAdjust->GetItems(val.Val), divisor)); break;
      default: r = 0; break;
    }
    *outs[i] = r;
  }
  return true;
}

// ---- The store ---------------------------------------------------------------------------

TQELShapeTypes::~TQELShapeTypes() = default;

TQELShapeType* TQELShapeTypes::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].get();
}

// Finds the shape by address, not by id, and answers shared ownership, so the caller's shape
// survives a later Clear. Null when the store does not hold it.
std::shared_ptr<TQELShapeType> TQELShapeTypes::GetShared(const TQELShapeType* AShape) const
{
  for (const auto& s : FItems)
    if (s.get() == AShape) return s;
  return nullptr;
}

TQELShapeType* TQELShapeTypes::Add(const TStringList* AFormulas)
{
  auto shape = std::make_shared<TQELShapeType>(this);
  // Must be set before the formulas are parsed, since GetValue takes width and height from the
  // current shape.
  FCurrShape = shape.get();
  if (AFormulas) {
    shape->FFormulas.resize(size_t(AFormulas->Count()));
    for (int32_t i = 0; i < AFormulas->Count(); ++i) shape->FFormulas[size_t(i)] = ParseFormula(AFormulas->GetStrings(i));
  }
  FItems.push_back(shape);
  return shape.get();
}

TQELShapeType* TQELShapeTypes::AddIfNotHas(const TQELShapeType* AShape)
{
  if (!AShape) return nullptr;
  // The id alone decides: a held shape is returned unchanged even if AShape differs from it in
  // other respects.
  if (TQELShapeType* held = Find(AShape->FId)) return held;
  auto shape = std::make_shared<TQELShapeType>(this);
  shape->Assign(AShape);
  FItems.push_back(shape);
  return shape.get();
}

TQELShapeType* TQELShapeTypes::AddIfNotHasTextBox()
{
  TQELShapeType* shape = Find(TextBoxId);
  if (!shape) {
    auto made = std::make_shared<TQELShapeType>(this);
    made->FId = std::u16string(TextBoxId);
    made->FCoordsWidth = 21600;
    made->FCoordsHeight = 21600;
    // Omitted numbers read as 0, so the coordinates are (0,0) for m, (0,21600) for l, (21600,0)
    // for r and (21600,0) for the second l, followed by close and end.
    made->FPath->SetAsString(u"m,l,21600r21600,l21600,xe");
    FItems.push_back(made);
    shape = made.get();
  }
  shape->Use();
  return shape;
}

TQELShapeType* TQELShapeTypes::Find(std::u16string_view AId) const
{
  for (const auto& s : FItems)
    if (s->FId == AId) return s.get();
  return nullptr;
}

void TQELShapeTypes::Clear()
{
  FItems.clear();
  // The current shape may just have been destroyed with the list, so GetValue must not reach it
  // any more.
  FCurrShape = nullptr;
}

// A sample sum is "sum" = 115 + 117 + 109 = 341. A new operator needs a sum of its own or a text
// comparison like the one for 323.
TQELShapeFmlaOp TQELShapeTypes::GetOperator(std::u16string_view S) const
{
  // Operators are told apart by the sum of their code units, as the
  // original did; only "val" and "tan" share a sum.
  switch (QELHash(S)) {
    case 207: return asfoIf;
    case 310: return asfoAbs;
    case 314: return asfoMid;
    case 320: return asfoMod;
    case 323: return S == u"val" ? asfoVal : asfoTan;
    case 324: return asfoMin;
    case 325: return asfoCos;
    case 326: return asfoMax;
    case 330: return asfoSin;
    case 341: return asfoSum;
    case 437: return asfoProd;
    case 458: return asfoSqrt;
    case 470: return asfoAtan2;
    case 750: return asfoEllipse;
    case 795: return asfoCosAtan2;
    case 800: return asfoSinAtan2;
    case 860: return asfoSumAngle;
    default: return asfoUnknown;
  }
}

TQELShapeTypeVal TQELShapeTypes::GetValue(std::u16string_view S) const
{
  TQELShapeTypeVal r;
  if (S.empty()) return r;
  int32_t v = 0;
  // Plain numbers are tried first; "@1" and "#1" fail that test and go on to the prefix checks.
  if (TryDecInt(S, v)) return {asfvConstant, v};
  if (S[0] == u'@') return {asfvFormula, DecIntDef(S.substr(1), 0)};
  if (S[0] == u'#') return {asfvAdjustment, DecIntDef(S.substr(1), 0)};
  switch (QELHash(S)) {
    // Val is just a snapshot taken while parsing. GetFormulaParam goes by the type and reads the
    // shape's current size, so a coordinate size set after parsing still takes effect.
    case 544: return {asfvWidth, FCurrShape ? FCurrShape->FCoordsWidth : 0};
    case 633: return {asfvHeight, FCurrShape ? FCurrShape->FCoordsHeight : 0};
    // Of the named values, GetFormulaParam resolves width and height; a formula that reads one of
    // those from here on makes Calc raise.
    case 761: return {asfvXCenter, 0};
    case 762: return {asfvYCenter, 0};
    case 553: return {asfvXLimo, 0};
    case 554: return {asfvYLimo, 0};
    case 980: return {asfvHasStroke, 0};
    case 739: return {asfvHasFill, 0};
    case 1514: return {asfvPixelLineWidth, 0};
    case 1090: return {asfvPixelWidth, 0};
    case 1179: return {asfvPixelHeight, 0};
    case 871: return {asfvEmuWidth, 0};
    case 960: return {asfvEmuHeight, 0};
    case 921: return {asfvEmuWidth2, 0};
    case 1010: return {asfvEmuHeight2, 0};
    default: return r;
  }
}

// Splits "operator v P1 P2": "sum @0 0 10800" becomes a sum of formula 0 and constant 0 less
// constant 10800. Missing operands stay empty and get the default value, and words after the
// fourth are ignored.
TQELShapeTypeFormula TQELShapeTypes::ParseFormula(std::u16string_view S) const
{
  TQELShapeTypeFormula f;
  std::u16string_view words[4];
  int32_t n = 0;
  // Single blanks separate the words; two in a row give an empty word.
  while (n < 4) {
    const size_t p = S.find(u' ');
    words[n++] = S.substr(0, p);
    if (p == std::u16string_view::npos) break;
    S.remove_prefix(p + 1);
  }
  f.Op = GetOperator(words[0]);
  f.v = GetValue(words[1]);
  f.P1 = GetValue(words[2]);
  f.P2 = GetValue(words[3]);
  return f;
}

// ---- Handles -------------------------------------------------------------------------------

TQELGraphicHandle::TQELGraphicHandle(TQELShapeType* AOwner) : FOwner(AOwner) {}

namespace {
// Reads "a,b" as two formula values; a missing b takes ADefaultB.
void DecodeValPair(std::u16string_view S, TQELShapeTypeVal& A, TQELShapeTypeVal& B, int32_t ADefaultB)
{
  std::u16string_view a, b;
  SplitComma(S, a, b);
  A = DecodeShapeFmlaVal(a, 0);
  B = DecodeShapeFmlaVal(b, ADefaultB);
}

// Reads "a,b" as two integers (0 when missing or not a number).
void DecodeIntPair(std::u16string_view S, double& A, double& B)
{
  std::u16string_view a, b;
  SplitComma(S, a, b);
  A = DecIntDef(a, 0);
  B = DecIntDef(b, 0);
}
}  // namespace

void TQELGraphicHandle::SetStrPosition(std::u16string_view S) { DecodeValPair(S, FPosX, FPosY, 0); }

void TQELGraphicHandle::SetStrXRange(std::u16string_view S)
{
  // A missing maximum means no upper limit. "0," gives constant 0 and an unknown value, for which
  // LimitAdjust uses its own widest limit.
  DecodeValPair(S, FXRangeMin, FXRangeMax, 0x7FFFFFFF);
}

void TQELGraphicHandle::SetStrYRange(std::u16string_view S)
{
  DecodeValPair(S, FYRangeMin, FYRangeMax, 0x7FFFFFFF);
}

void TQELGraphicHandle::SetStrRadRange(std::u16string_view S)
{
  DecodeValPair(S, FRadRangeMin, FRadRangeMax, 0);
}

void TQELGraphicHandle::SetStrMap(std::u16string_view S) { DecodeIntPair(S, FMapX, FMapY); }

void TQELGraphicHandle::SetStrPolar(std::u16string_view S) { DecodeIntPair(S, FPolarX, FPolarY); }

std::u16string TQELGraphicHandle::GetStrPosition() const
{
  return EncodeShapeFmlaVal(FPosX) + u"," + EncodeShapeFmlaVal(FPosY);
}

std::u16string TQELGraphicHandle::GetStrXRange() const
{
  // An open end is written as empty text, so a range read from "0," comes back as "0,".
  return EncodeShapeFmlaVal(FXRangeMin) + u"," + EncodeShapeFmlaVal(FXRangeMax);
}

std::u16string TQELGraphicHandle::GetStrYRange() const
{
  return EncodeShapeFmlaVal(FYRangeMin) + u"," + EncodeShapeFmlaVal(FYRangeMax);
}

std::u16string TQELGraphicHandle::GetStrRadRange() const
{
  return EncodeShapeFmlaVal(FRadRangeMin) + u"," + EncodeShapeFmlaVal(FRadRangeMax);
}

std::u16string TQELGraphicHandle::GetStrMap() const { return IntText(FMapX) + u"," + IntText(FMapY); }

std::u16string TQELGraphicHandle::GetStrPolar() const
{
  if (!FPolar) return {};
  return IntText(FPolarX) + u"," + IntText(FPolarY);
}

// -1 means that this axis is not driven by an adjustment value.
int32_t TQELGraphicHandle::GetAdjustX() const { return FPosX.Type_ == asfvAdjustment ? FPosX.Val : -1; }
int32_t TQELGraphicHandle::GetAdjustY() const { return FPosY.Type_ == asfvAdjustment ? FPosY.Val : -1; }

// Converts the handle's position to pixels in an AWidth x AHeight area, using the owner's last
// Calc. Polar handles are left where they are.
void TQELGraphicHandle::CalcPixCoords(bool AIsDragging, int32_t AWidth, int32_t AHeight)
{
  if (FPolar) return;
  auto place = [this](const TQELShapeTypeVal& APos, int32_t ASize, bool AIsX) -> int32_t {
    switch (APos.Type_) {
      case asfvCenter: return ASize / 2;
      // Corner handles sit 16 pixels outside the area: in a width of 200, topLeft is at -16 and
      // bottomRight at 216.
      case asfvTopLeft: return -16;
      case asfvBottomRight: return Wrap32(int64_t(ASize) + 16);
      default: {
        if (!FOwner) throw QELException(u"Handle has no shape type");
        const int32_t coords = AIsX ? FOwner->FCoordsWidth : FOwner->FCoordsHeight;
        // A position of 5400 in a coordinate width of 21600 lands at 5400 / 21600 * 200 = 50 in an
        // area 200 pixels wide.
        return RoundWrap(FDiv(FOwner->GetFormulaParam(APos), coords) * ASize);
      }
    }
  };
  FDragX = place(FPosX, AWidth, true);
  FDragY = place(FPosY, AHeight, false);
  // During a drag FOrigX and FOrigY keep the place from the last call made outside a drag, while
  // FDragX and FDragY follow the new values.
  if (!AIsDragging) {
    FOrigX = FDragX;
    FOrigY = FDragY;
  }
}

namespace {

int32_t LimitAdjust(const TQELShapeType* AOwner, long double AValue, const TQELShapeTypeVal& AMin,
                    const TQELShapeTypeVal& AMax)
{
  // Constants and formula results count as limits; any other kind leaves that side open.
  auto limit = [AOwner](const TQELShapeTypeVal& AVal, int64_t ADefault) -> int64_t {
    if (AVal.Type_ == asfvConstant) return AVal.Val;
    if (AVal.Type_ == asfvFormula && AOwner) return AOwner->GetFormulaParam(AVal);
    return ADefault;
  };
  const int64_t lo = limit(AMin, -2147483647);
  const int64_t hi = limit(AMax, 2147483647);
  int64_t r = Round(AValue);
  // The upper limit is applied last, so it wins when the limits cross: 7 between a minimum of 10
  // and a maximum of 5 gives 5.
  if (r < lo) r = lo;
  if (r > hi) r = hi;
  // Only when the limits themselves cross can a value remain outside 32 bits.
  return Wrap32(r);
}

}  // namespace

int32_t TQELGraphicHandle::CalcAdjustX(int32_t ADeltaX, int32_t APixWidth, int32_t AAdjustWidth) const
{
  // Converts pixels to coordinate units before limiting: 20 of 200 pixels over an AAdjustWidth of
  // 21600 is 2160. An APixWidth of 0 raises in FDiv.
  return LimitAdjust(FOwner, AAdjustWidth * FDiv(ADeltaX, APixWidth), FXRangeMin, FXRangeMax);
}

int32_t TQELGraphicHandle::CalcAdjustY(int32_t ADeltaY, int32_t APixHeight, int32_t AAdjustHeight) const
{
  return LimitAdjust(FOwner, AAdjustHeight * FDiv(ADeltaY, APixHeight), FYRangeMin, FYRangeMax);
}

TQELGraphicHandle* TQELGraphicHandles::Add()
{
  auto* h = new TQELGraphicHandle(FOwner);
  TObjectList<TQELGraphicHandle>::Add(h);
  return h;
}

void TQELGraphicHandles::Calc(bool AisDragging, const TQELGraphicShape* AShape, int32_t AWidth, int32_t AHeight)
{
  if (!FOwner) return;
  // The formulas must be evaluated before the loop, as the handles read their results. Without a
  // shape there is no adjustment list, and adjustment positions fall back to half the coordinate
  // width.
  FOwner->Calc(AShape ? AShape->FAdjust.get() : nullptr);
  for (const auto& h : *this) h->CalcPixCoords(AisDragging, AWidth, AHeight);
}

// ---- Edit coordinates ------------------------------------------------------------------------

void TQELGrEditCoords::Assign(const TQELGrEditCoords* ACoords)
{
  // A null source changes nothing. FLinked is not copied, so the receiver keeps its own link for
  // XScale and YScale.
  if (!ACoords) return;
  FX1 = ACoords->FX1;
  FY1 = ACoords->FY1;
  FX2 = ACoords->FX2;
  FY2 = ACoords->FY2;
  FCropLeft = ACoords->FCropLeft;
  FCropTop = ACoords->FCropTop;
  FCropRight = ACoords->FCropRight;
  FCropBottom = ACoords->FCropBottom;
  FAspect = ACoords->FAspect;
  FAngle = ACoords->FAngle;
}

// Negative when FX2 lies left of FX1; the corners are not put in order here.
int32_t TQELGrEditCoords::GetWidth() const { return Wrap32(int64_t(FX2) - FX1); }
int32_t TQELGrEditCoords::GetHeight() const { return Wrap32(int64_t(FY2) - FY1); }
// Adding half the difference avoids overflowing FX1 + FX2. The half is cut toward FX1: 10 to 21
// gives 15, and 21 to 10 gives 16.
int32_t TQELGrEditCoords::GetCentreX() const { return int32_t(FX1 + (int64_t(FX2) - FX1) / 2); }
int32_t TQELGrEditCoords::GetCentreY() const { return int32_t(FY1 + (int64_t(FY2) - FY1) / 2); }

bool TQELGrEditCoords::Hit(int32_t AX, int32_t AY) const
{
  // All four edges belong to the rectangle, so 10 to 20 includes both 10 and 20. With corners in
  // reverse order on either axis, no point hits.
  return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2;
}

void TQELGrEditCoords::Move(int32_t ADeltaX, int32_t ADeltaY)
{
  // Both corners shift by the same amount, so width and height stay the same even if a coordinate
  // wraps.
  FX1 = Wrap32(int64_t(FX1) + ADeltaX);
  FX2 = Wrap32(int64_t(FX2) + ADeltaX);
  FY1 = Wrap32(int64_t(FY1) + ADeltaY);
  FY2 = Wrap32(int64_t(FY2) + ADeltaY);
}

// Answers how much wider the linked rectangle is than this one: 300 against 200 gives 1.5. Without
// a link, or with a width of zero or less, the answer is 1, which avoids a division by zero.
double TQELGrEditCoords::XScale() const
{
  const int32_t w = GetWidth();
  if (!FLinked || w <= 0) return 1.0;
  return double(FLinked->GetWidth()) / w;
}

double TQELGrEditCoords::YScale() const
{
  const int32_t h = GetHeight();
  // Worked out separately from XScale, so the two factors can differ when the linked rectangle has
  // other proportions.
  if (!FLinked || h <= 0) return 1.0;
  return double(FLinked->GetHeight()) / h;
}
