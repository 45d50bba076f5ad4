#include "QEL/layout/QELPaginate.h"

#include "QEL/layout/QELGDIText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "Platform/FormatSettings.h"
#include "Platform/QELException.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// Deepest based-on chain followed; a longer (or circular) chain stops there.
constexpr int32_t kMaxStyleDepth = 32;

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Code units of the character starting at APos (a surrogate pair is one).
size_t CharLen(const std::u16string& S, size_t APos)
{
  return APos + 1 < S.size() && IsHighSurrogate(S[APos]) && IsLowSurrogate(S[APos + 1]) ? 2 : 1;
}

// Code units of the last character of the first ALen units of S.
// The first run of a complex field that is a form field of that kind.
bool IsFormFieldStart(const TQELCharRun* CR, TQELComplexFieldType AType)
{
  const auto* linked = dynamic_cast<const TQELCharRunLinked*>(CR);
  if (!linked || linked->GetLinkedType() != acrltComplexField) return false;
  if (linked->GetFirst() != linked) return false;
  const TQELComplexField* field = linked->AsComplex();
  return field && field->GetType() == AType;
}

std::u16string DropDownText(const TQELCharRun* CR)
{
  const auto* field = static_cast<const TQELCharRunLinked*>(CR)->AsComplex();
  return field->GetAsComboBox()->GetText();
}

bool IsNumbered(const TQELLogPara* APara) { return APara->GetPAPX() && APara->GetPAPX()->GetNumbering(); }

// Ideographs, kana, hangul and their full-width neighbours: a line may
// break before and after each of them.
bool RowBreakCharIsIdeographic(char16_t C)
{
  return (C >= 0x2E80 && C <= 0x9FFF) || (C >= 0xAC00 && C <= 0xD7AF) || (C >= 0xF900 && C <= 0xFAFF) ||
         (C >= 0xFF00 && C <= 0xFFEF);
}

// Punctuation no line begins with, and punctuation no line ends with.
bool RowBreakCharCloses(char16_t C)
{
  static constexpr std::u16string_view kClosing =
      u",.;:!?)]}%\u2019\u201D\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u30FC"
      u"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
  return kClosing.find(C) != std::u16string_view::npos;
}

bool RowBreakCharOpens(char16_t C)
{
  static constexpr std::u16string_view kOpening = u"([{\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\uFF08\uFF3B\uFF5B";
  return kOpening.find(C) != std::u16string_view::npos;
}

// Whether a line may break between the characters APrev and ANext of one
// stretch of text without spaces (they sit in different runs).
bool RowBreakAllowedBetween(char16_t APrev, char16_t ANext)
{
  if (APrev == 0 || ANext == 0) return true;
  if (RowBreakCharCloses(ANext) || RowBreakCharOpens(APrev)) return false;
  if (APrev == u'-' || APrev == 0x2013 || APrev == 0x2014 || APrev == 0x00AD || APrev == 0x200B) return true;
  return RowBreakCharIsIdeographic(APrev) || RowBreakCharIsIdeographic(ANext);
}

// The share of a row's height its advance takes (1 when unusable), for
// what wraps around floating graphics.
double LineSpacingOf(const TQELPhyRow* ARow, const TQELLogPara* APara, double APixPerPt)
{
  const double h = double(ARow->FAscent) + ARow->FDescent;
  if (!(h > 0)) return 1.0;
  const double f = QELRowAdvance(ARow, APara->GetRows()->FParaData.get(), APixPerPt) / h;
  return std::isfinite(f) && f > 0 ? f : 1.0;
}

// Justification of a row: what is missing of AWidth spread over the
// spaces between its words (trailing white space left out), unless the row
// is 15 % or more short. Counted on the runs' own text, so a row of a huge
// run costs its own length only. Spaces of hidden text (APara's runs) are
// not shown and take none of it.
void CollectRowBreakChars(TQELPhyRow* ARow, const TQELLogPara* APara, float AWidth)
{
  ARow->FBreakCharExtra = 0;
  if (ARow->Empty() || AWidth <= 0) return;
  int64_t spaces = 0, pending = 0;
  for (const TQELCharRun* cr = ARow->FCR1; cr; cr = cr->Next()) {
    if (QELRunHidden(cr, APara)) {
      if (cr == ARow->FCR2) break;
      continue;
    }
    const std::u16string& text = cr->GetRawText();
    const int64_t from = cr == ARow->FCR1 ? std::max(ARow->FCRPos1, 1) : 1;
    const int64_t to = cr == ARow->FCR2 ? std::min<int64_t>(ARow->FCRPos2, int64_t(text.size())) : int64_t(text.size());
    for (int64_t i = from; i <= to; ++i) {
      const char16_t c = text[size_t(i - 1)];
      if (c == u' ') {
        ++pending;
      } else if (c != u'\t' && c != u'\n' && c != u'\r') {
        spaces += pending;
        pending = 0;
      }
    }
    if (cr == ARow->FCR2) break;
  }
  const float d = AWidth - ARow->FWidth;
  if (spaces > 0 && d >= 0 && d / AWidth < 0.15f) ARow->FBreakCharExtra = d / float(spaces);
}

}  // namespace

double QELRowAdvance(const TQELPhyRow* ARow, const TQELParaData* AData, double APixPerPt)
{
  const double own = double(ARow->FAscent) + ARow->FDescent;
  const double line = ARow->FAscent > ARow->FLineHeight ? own : double(ARow->FLineHeight);
  const double f = AData ? AData->FLineSpacing : 1.0;
  if (!std::isfinite(f) || f <= 0) return line;
  if (AData->FLineSpacingType == aplstExactly || AData->FLineSpacingType == aplstAtLeast) {
    const double stated = f * 12.0 * APixPerPt;
    if (!std::isfinite(stated) || stated <= 0) return line;
    if (AData->FLineSpacingType == aplstExactly && ARow->FAscent <= ARow->FLineHeight) return stated;
    return std::max(line, stated);
  }
  return ARow->FAscent > ARow->FLineHeight ? own : line * f;
}

std::u16string QELBulletLabel(const std::u16string& ALevelText)
{
  std::u16string label;
  label.reserve(ALevelText.size());
  bool visible = false;
  for (size_t i = 0; i < ALevelText.size(); ++i) {
    const char16_t c = ALevelText[i];
    if (c == u'%' && i + 1 < ALevelText.size() && ALevelText[i + 1] >= u'1' && ALevelText[i + 1] <= u'9') {
      ++i;
      continue;
    }
    label += c;
    if (c > u' ' && c != 0xA0) visible = true;
  }
  return visible ? label : std::u16string(1, char16_t(0x2022));
}

TQELGraphicPicture* QELBulletPicture(const TQELNumbering* ALevel)
{
  TQELGraphicPicture* graphic = ALevel && ALevel->FStyle == anstBullet ? ALevel->GetPicture() : nullptr;
  TQELPicture* picture = graphic ? graphic->GetPicture() : nullptr;
  return picture && picture->GetWidth() > 0 && picture->GetHeight() > 0 ? graphic : nullptr;
}

TQELGraphicPicture* QELSizeBulletPicture(const TQELNumbering* ALevel, double ATextSize)
{
  TQELGraphicPicture* graphic = QELBulletPicture(ALevel);
  if (!graphic) return nullptr;
  // As tall as the text's capitals (about seven tenths of its size), as
  // word processors draw a picture bullet, its width by its proportions.
  const double height = 0.7 * ATextSize;
  if (!std::isfinite(height) || height <= 0) return nullptr;
  try {
    graphic->SetHeightAutoWidth(height);
  } catch (const QELException&) {
    return nullptr;
  }
  graphic->Precalc();
  return graphic->GetWidth() > 0 && std::isfinite(graphic->GetWidth()) ? graphic : nullptr;
}

bool QELIsPageBreakRun(const TQELCharRun* CR)
{
  const auto* b = dynamic_cast<const TQELCharRunBreak*>(CR);
  return b && (b->FBreakType == acrbtPageBreak || b->FBreakType == acrbtColumn);
}

// ============================================================================
// TQELFloatSizes

TQELFloatSize* TQELFloatSizes::Add(int32_t AWidth, int32_t AHeight, bool AAlignRigth)
{
  auto* f = new TQELFloatSize();
  f->FWidth = AWidth;
  f->FHeight = AHeight;
  f->FCurrHeight = AHeight;
  f->FAlignRight = AAlignRigth;
  TObjectList<TQELFloatSize>::Add(f);
  return f;
}

void TQELFloatSizes::AddApply()
{
  const double k = FGDI ? FGDI->PixelsPerInchX() / 72.0 : 1.0;
  if (FIndentLeft != 0) Add(QELPixRound(FIndentLeft * k), INT32_MAX, false);
  if (FIndentRight != 0) Add(QELPixRound(FIndentRight * k), INT32_MAX, true);
  if (FIndentFirstLine != 0) Add(QELPixRound(k * (FIndentFirstLine + FIndentLeft)), 1, false);
}

void TQELFloatSizes::ApplyStyle(const TQELStyle* AStyle, int32_t ADepth)
{
  if (!AStyle || ADepth >= kMaxStyleDepth) return;
  ApplyStyle(AStyle->FBasedOn, ADepth + 1);
  if (const auto* para = dynamic_cast<const TQELParaStyle*>(AStyle)) ApplyIndents(para->FPAPX.get());
}

void TQELFloatSizes::ApplyIndents(const TQELPAPX* APAPX)
{
  if (!APAPX) return;
  // A stated indent counts even when it is 0: it undoes a style's.
  auto given = [&](int32_t AId, double AValue) { return AValue != 0 || APAPX->Find(AId) >= 0; };
  const double left = APAPX->GetIndentLeft(), right = APAPX->GetIndentRight();
  if (given(zopiIndentLeft, left)) (FRTL ? FIndentRight : FIndentLeft) = left;
  if (given(zopiIndentRight, right)) (FRTL ? FIndentLeft : FIndentRight) = right;
  if (given(zopiIndentFirstLine, APAPX->GetIndentFirstLine())) FIndentFirstLine = APAPX->GetIndentFirstLine();
  if (given(zopiIndentHanging, APAPX->GetIndentHanging())) FIndentHanging = APAPX->GetIndentHanging();
}

void TQELFloatSizes::Apply(const TQELPAPX* APAPX, bool AIsCell)
{
  if (!APAPX) return;
  if (!AIsCell) ApplyStyle(APAPX->GetStyle(), 0);
  ApplyIndents(APAPX);
}

void TQELFloatSizes::Clear()
{
  TObjectList<TQELFloatSize>::Clear();
  FIndentLeft = FIndentRight = FIndentFirstLine = FIndentHanging = 0;
}

void TQELFloatSizes::Dec(double AHeight)
{
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TQELFloatSize* f = GetItems(i);
    f->FCurrHeight -= AHeight;
    if (f->FCurrHeight <= 0) Delete(i);
  }
}

double TQELFloatSizes::GetWidth() const
{
  double l = 0, r = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TQELFloatSize* f = GetItems(i);
    (f->FAlignRight ? r : l) = std::max(f->FAlignRight ? r : l, f->FWidth);
  }
  return l + r;
}

double TQELFloatSizes::GetXOffset() const
{
  double l = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetItems(i)->FAlignRight) l = std::max(l, GetItems(i)->FWidth);
  return l;
}

double TQELFloatSizes::PaginateWidth() const { return std::max(20.0, FPaperWidth - FGraphicWidth); }

void TQELFloatSizes::SetGraphicWidth() { FGraphicWidth = GetWidth(); }

// ============================================================================
// TQELWordData

TQELWordData::TQELWordData(TQELFontDataDoc* AFontData)
    : FFontData(AFontData), FFloatSize(std::make_unique<TQELFloatSizes>())
{
}

TQELWordData::~TQELWordData() = default;

void TQELWordData::Clear(int32_t ACRPos)
{
  FCR1 = FCR2 = nullptr;
  FCRPos1 = FCRPos2 = ACRPos;
  FLeadingSpaceCount = FCharCount = FTrailingSpaceCount = 0;
  FLeadingSpaceWidth = FWidth = FTrailingSpaceWidth = 0;
}

double TQELWordData::TextWidth(const std::u16string& AText)
{
  size_t n = AText.size();
  while (n > 0 && (AText[n - 1] == u'\x000B' || AText[n - 1] == u'\0' || AText[n - 1] == QELOptionalHyphen)) --n;
  if (n == 0 || !FGDI || FHidden) return 0;
  if (FSmallCaps) return QELSmallCapsText(FGDI, FFontData, AText.substr(0, n));
  return n == AText.size() ? FGDI->TextWidthF(AText) : FGDI->TextWidthF(AText.substr(0, n));
}

void TQELWordData::ForgetWidths()
{
  FFontWidths.clear();
  FWidths = nullptr;
  FWidthsGDI = nullptr;
  FWordsKept = FCharsKept = 0;
}

TQELWordData::TFontWidths& TQELWordData::Widths()
{
  if (FWidths && FWidths->SmallCaps == FSmallCaps && FWidthsGDI == FGDI) return *FWidths;
  // Once a run: another device, or this one at another resolution (a zoom),
  // measures afresh.
  const int32_t ppiX = FGDI ? FGDI->PixelsPerInchX() : 0, ppiY = FGDI ? FGDI->PixelsPerInchY() : 0;
  if (FWidthsGDI != FGDI || FWidthsPpiX != ppiX || FWidthsPpiY != ppiY) ForgetWidths();
  FWidthsGDI = FGDI;
  FWidthsPpiX = ppiX;
  FWidthsPpiY = ppiY;
  const TQELFontData& f = *FFontData;
  for (const auto& w : FFontWidths)
    if (w->Size == f.FSize && w->Bold == f.FBold && w->Italic == f.FItalic && w->StrikeOut == f.FStrikeOut &&
        w->SmallCaps == FSmallCaps && w->Name == f.FName)
      return *(FWidths = w.get());
  // A document names few fonts; one that names very many starts over
  // rather than searching a long list.
  if (FFontWidths.size() >= 64) {
    FFontWidths.clear();
    FWordsKept = FCharsKept = 0;
  }
  auto w = std::make_unique<TFontWidths>();
  w->Name = f.FName;
  w->Size = f.FSize;
  w->Bold = f.FBold;
  w->Italic = f.FItalic;
  w->StrikeOut = f.FStrikeOut;
  w->SmallCaps = FSmallCaps;
  w->Spaces.fill(-1);
  FWidths = w.get();
  FFontWidths.push_back(std::move(w));
  return *FWidths;
}

double TQELWordData::SpacesWidth(int32_t ACount)
{
  if (FHidden || ACount <= 0 || !FGDI) return 0;
  if (size_t(ACount) > kSpaceRuns) return TextWidth(std::u16string(size_t(ACount), u' '));
  double& w = Widths().Spaces[size_t(ACount) - 1];
  if (w < 0) w = TextWidth(std::u16string(size_t(ACount), u' '));
  return w;
}

double TQELWordData::CharWidth(const std::u16string& AText, size_t APos, size_t ALen)
{
  const uint32_t key = ALen == 2 ? 0x10000u + ((uint32_t(AText[APos]) - 0xD800u) << 10) + (uint32_t(AText[APos + 1]) - 0xDC00u)
                                 : uint32_t(AText[APos]);
  if (FHidden || key == QELOptionalHyphen) return 0;
  std::unordered_map<uint32_t, double>& chars = Widths().Chars;
  const auto it = chars.find(key);
  if (it != chars.end()) return it->second;
  const double w = TextWidth(AText.substr(APos, ALen));
  if (FCharsKept < kWordsKept) {
    chars.emplace(key, w);
    ++FCharsKept;
  }
  return w;
}

double TQELWordData::CharsWidth(const std::u16string& AText, size_t AFrom, size_t ATo)
{
  double w = 0;
  ATo = std::min(ATo, AText.size());
  for (size_t i = AFrom; i < ATo;) {
    const size_t len = CharLen(AText, i);
    const char16_t c = AText[i];
    if (c != u'\x000B' && c != u'\0') w += CharWidth(AText, i, std::min(len, ATo - i));
    i += len;
  }
  return w;
}

size_t TQELWordData::TakeWord(TQELCharRun* CR, const std::u16string& AText, size_t APos)
{
  const TQELCharRunType kind = CR->Type_();
  // Runs whose text is one item: footnote numbers, form fields, graphics.
  if (kind != acrtText && kind != acrtBreak && kind != acrtHyperlink && kind != acrtSimpleField) {
    size_t e = APos;
    if (kind == acrtLinked || kind == acrtFootnote || kind == acrtFootnoteRef)
      e = AText.size();
    else
      while (e < AText.size() && AText[e] != u' ') e += CharLen(AText, e);
    MeasureByKind(CR, std::u16string_view(AText).substr(APos, e - APos), false);
    return e - APos;
  }

  // The word proper runs to the next space, or ends after a hyphen-minus
  // that follows one of its characters. It is measured forward only as far
  // as one row reaches: a word wider than the row is cut there (never
  // before its first character, so every row advances).
  const double avail = FFloatSize->PaginateWidth();
  // A word met before in this font is not measured again. Only words of a
  // few dozen code units are looked up, so that a huge word still costs
  // time in proportion to the rows it fills.
  TFontWidths* widths = FHidden || !FGDI ? nullptr : &Widths();
  size_t end = APos;
  while (widths) {
    if (end == AText.size() || AText[end] == u' ') break;
    if (end - APos >= kWordsLookedUp) {
      widths = nullptr;
      break;
    }
    const char16_t c = AText[end];
    end += CharLen(AText, end);
    if ((c == u'-' && end > APos + 1) || c == QELOptionalHyphen) break;
  }
  const std::u16string_view whole(AText.data() + APos, end - APos);
  const auto known = widths ? widths->Words.find(whole) : decltype(widths->Words.end())();
  size_t e = APos;
  double w = 0;
  bool cut = false;
  if (widths && known != widths->Words.end() && known->second.CharSum <= avail) {
    // Its characters' advances only grow as they add up: a sum within the
    // row was within it at every character, and the word is not cut.
    e = end;
    w = known->second.Width;
  } else {
    double sum = 0;
    while (e < AText.size()) {
      const char16_t c = AText[e];
      if (c == u' ') break;
      const size_t len = CharLen(AText, e);
      sum += CharWidth(AText, e, len);
      if (sum > avail && e > APos) {
        cut = true;
        break;
      }
      e += len;
      if ((c == u'-' && e - len > APos) || c == QELOptionalHyphen) break;
    }
    w = TextWidth(AText.substr(APos, e - APos));
    if (widths && !cut && known == widths->Words.end() && FWordsKept < kWordsKept) {
      widths->Words.emplace(std::u16string(whole), TWordWidth{sum, w});
      ++FWordsKept;
    }
  }
  std::u16string_view word(AText.data() + APos, e - APos);
  std::u16string fitted;
  if (w > avail) {
    // The advances of the whole word exceed the sum of the single ones
    // (kerning): the longest prefix that fits, found by halving, and never
    // less than the first character.
    fitted = std::u16string(word);
    std::vector<size_t> ends;
    for (size_t k = 0; k < fitted.size(); k += CharLen(fitted, k)) ends.push_back(k + CharLen(fitted, k));
    size_t lo = 0, hi = ends.size() - 1;
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (TextWidth(fitted.substr(0, ends[mid])) <= avail)
        lo = mid;
      else
        hi = mid - 1;
    }
    if (ends[lo] < fitted.size()) {
      fitted.resize(ends[lo]);
      w = TextWidth(fitted);
      cut = true;
    }
    word = fitted;
  }
  FWidth = w;
  FWasCut = cut;
  MeasureByKind(CR, word, cut);
  return word.size();
}

void TQELWordData::MeasureByKind(TQELCharRun* CR, std::u16string_view AWord, bool AWasCut)
{
  double w = 0;
  switch (CR->Type_()) {
    case acrtTab: {
      // A hidden tab moves nothing.
      if (FHidden) break;
      ++FTabCount;
      double pos = FRowWidth;
      FTabStop = FPara->MapTab(static_cast<const TQELCharRunTab*>(CR), FFloatSize->PaginateWidth(), FRowWidth, pos,
                               FTabCount == 1 && CurrentRowIndex() == 0);
      if (!FTabStop || FTabStop->FAlignment != atsaRight) FRowWidth = pos;
      w = 0;
      break;
    }
    case acrtGraphic: {
      auto* run = static_cast<TQELCharRunGraphic*>(CR);
      TQELGraphicObj* g = run->GetGraphic();
      const double avail = FFloatSize->PaginateWidth();
      if (g && !FHidden) {
        if (auto* rule = dynamic_cast<TQELGraphicHorizLine*>(g)) rule->FFullWidth = QELPixRound(FFloatSize->FPaperWidth);
        w = run->FFullWidth ? avail : FGDI->PixelsPerInchX() / 72.0 * g->FRotWidth;
      }
      w = std::min(w, avail);
      FWidthAfterTab += w;
      break;
    }
    case acrtPicture: {
      // The bitmap's width is kept in points, as the painter advances.
      const TQELBitmap* bmp = static_cast<TQELCharRunPicture*>(CR)->GetBitmap();
      w = bmp && !FHidden ? FGDI->PtToPixXF(bmp->GetWidth()) : 0;
      FWidthAfterTab += w;
      break;
    }
    case acrtLinked:
      if (IsFormFieldStart(CR, acftFormCheckBox))
        w = TextWidth(u"     ");
      else if (IsFormFieldStart(CR, acftFormList))
        w = TextWidth(std::u16string(AWord));
      break;
    case acrtText:
    case acrtBreak:
    case acrtHyperlink:
    case acrtSimpleField:
    case acrtFootnote:
    case acrtFootnoteRef: {
      w = CR->Type_() == acrtFootnote || CR->Type_() == acrtFootnoteRef ? TextWidth(std::u16string(AWord)) : FWidth;
      const char16_t sep = TFormatSettings::Default().DecimalSeparator;
      const size_t at = AWord.find(sep);
      if (FTabStop && FTabStop->FAlignment == atsaDecimal && at != std::u16string_view::npos)
        FWidthAfterTab += TextWidth(std::u16string(AWord.substr(0, at + 1)));
      else
        FWidthAfterTab += w;
      FHasFootnote = CR->Type_() == acrtFootnoteRef;
      break;
    }
    default:
      break;
  }
  if (AWasCut) {
    FTabStop = nullptr;
    FWidthAfterTab = 0;
  }
  FWidth = w;
  if (FTabStop && FTabStop->FAlignment == atsaCenter) FWidth = w / 2;
  if (FTabStop && FTabStop->FAlignment == atsaRight) FWidth = 0;
}

bool TQELWordData::NextWord(TQELCharRun*& CR, const std::u16string& ASource, size_t& ASourcePos, int32_t& CRIndex)
{
  (void)CRIndex;
  const bool hadText = ASourcePos < ASource.size();
  if (!hadText && !CR->GetRawText().empty()) return false;
  FCR1 = CR;
  FCRPos1 = FCRPos2;
  FLeadingSpaceCount = FCharCount = FTrailingSpaceCount = 0;
  FLeadingSpaceWidth = FWidth = FTrailingSpaceWidth = 0;
  if (!hadText) {
    FFirstChar = FLastChar = 0;
    FWasCut = false;
    // An empty run: an empty word, measured by its kind (a check box is
    // five spaces wide).
    MeasureByKind(CR, std::u16string_view(), false);
    FCR2 = CR;
    return false;
  }
  const TQELCharRunType kind = CR->Type_();
  // The text of a form field or footnote number is no text of the run: it
  // counts no positions (a note number counts its run's own length).
  const bool ownText = kind != acrtLinked;
  size_t p = ASourcePos;
  if (kind != acrtLinked && kind != acrtFootnote && kind != acrtFootnoteRef) {
    while (p < ASource.size() && CharIsSpaceLeading(ASource[p])) ++p;
    FLeadingSpaceCount = int32_t(p - ASourcePos);
    if (FLeadingSpaceCount > 0) FLeadingSpaceWidth = SpacesWidth(FLeadingSpaceCount);
  }
  FWasCut = false;
  const size_t len = TakeWord(CR, ASource, p);
  FCharCount = int32_t(len);
  FFirstChar = len > 0 ? ASource[p] : 0;
  FLastChar = len > 0 ? ASource[p + len - 1] : 0;
  p += len;
  size_t q = p;
  if (kind != acrtLinked && kind != acrtFootnote && kind != acrtFootnoteRef) {
    while (q < ASource.size() && CharIsSpaceTrailing(ASource[q])) ++q;
    FTrailingSpaceCount = int32_t(q - p);
    if (FTrailingSpaceCount > 0) FTrailingSpaceWidth = SpacesWidth(FTrailingSpaceCount);
  }
  FWidthAfterTab += FLeadingSpaceWidth + FTrailingSpaceWidth;
  if (!ownText) {
    FCharCount = 0;
  } else if (kind == acrtFootnote || kind == acrtFootnoteRef) {
    FCharCount = CR->Len();
  }
  FCRPos2 += FLeadingSpaceCount + FCharCount + FTrailingSpaceCount;
  FCR2 = CR;
  ASourcePos = q;
  return true;
}

// ============================================================================
// TQELRowPaginateStack

TQELRowPaginateStack::TQELRowPaginateStack(TQELFontDataDoc* AFontData) : TQELWordData(AFontData) {}

void TQELRowPaginateStack::Clear(TQELLogPara* Para)
{
  FPara = Para;
  const TQELPAPX* papx = Para->GetPAPX();
  FFloatSize->FRTL = papx ? papx->FRTL : false;
  FRowIndex = -1;
  FRow = nullptr;
  FMaxAscent = FMaxDescent = FMaxLineSpacing = 0;
  FRowWidth = 0;
  FDeltaChars = 0;
  FNextIsLineBreak = false;
  FNextIsPageBreak = false;
  FLineBreakEnded = false;
  FWordOpen = false;
  FWordStart = TWordStart();
  FFloatSize->Clear();
  FFloatSize->FGDI = FGDI;
  if (FPixGrHeightL > 0) FFloatSize->Add(FPixGrWidthL, FPixGrHeightL, false);
  if (FPixGrHeightR > 0) FFloatSize->Add(FPixGrWidthR, FPixGrHeightR, true);
  FFloatSize->Apply(papx, Para->Cell() != nullptr);
  if (papx)
    if (TQELNumberingBase* num = papx->GetNumbering())
      if (const TQELPAPX* level = num->GetLevelPAPX()) {
        if (papx->Find(zopiIndentLeft) >= 0 && papx->GetIndentLeft() != 0)
          FFloatSize->Apply(papx, Para->Cell() != nullptr);
        else
          FFloatSize->Apply(level, true);
      }
  FFloatSize->AddApply();
  FFloatSize->SetGraphicWidth();
  FLastTrailingWidth = 0;
  FLogPos = 1;
  TQELWordData::Clear(1);
  FTabStop = nullptr;
  FTabCount = 0;
  FWidthAfterTab = 0;
  Para->GetRows()->FWidth = 0;
  const TQELPAP* pap = papx ? papx->FPAP : nullptr;
  FCollectBreakChars = (papx ? papx->GetAlignment() : pap ? pap->FAlignment : zoptaLeft) == zoptaJustify;
}

void TQELRowPaginateStack::BeginRow(TQELCharRun* CR, int32_t CRPos, bool ANewPara)
{
  FRowWidth = 0;
  FWidthAfterTab = 0;
  FTabStop = nullptr;
  FHasFootnote = false;
  FLastTrailingWidth = 0;
  FEndHyphenWidth = 0;
  if (ANewPara) {
    FMaxAscent = FMaxDescent = FMaxLineSpacing = 0;
  } else {
    const TQELTextmetrics& tm = FGDI->FTM;
    FMaxAscent = tm.Ascent;
    if (CR && CR->Type_() == acrtGraphic) {
      if (const TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(CR)->GetGraphic())
        FMaxAscent = FGDI->PtToPixYF(g->FRotHeight);
    } else if (CR && CR->Type_() == acrtPicture) {
      if (const TQELBitmap* b = static_cast<TQELCharRunPicture*>(CR)->GetBitmap())
        FMaxAscent = FGDI->PtToPixYF(b->GetHeight());
    }
    FMaxDescent = tm.Descent;
    FMaxLineSpacing = tm.LineHeight;
  }
  ++FRowIndex;
  TQELPhyRows* rows = FPara->GetRows();
  FRow = FRowIndex < rows->Count() ? rows->GetItems(FRowIndex) : rows->Add();
  FRow->FPara = FPara;
  if (FRow->FLogPos1 != FLogPos) {
    FRow->FFlags = TQELPhyRowFlags{aprfDirty};
  } else {
    FRow->FFlags.Exclude(aprfHasFootnote);
    FRow->FFlags.Exclude(aprfPageBreak);
  }
  FRow->FCR1 = CR;
  FRow->FCRPos1 = CRPos;
  FRow->FLogPos1 = FLogPos;
  // Nothing is placed yet: no end run.
  FRow->FCR2 = nullptr;
  FRow->FCRPos2 = 0;
  FRow->FWidth = 0;
  FRow->FBreakCharExtra = 0;
}

void TQELRowPaginateStack::UpdateRow(TQELCharRun* CR, int32_t CRPos)
{
  FRow->FCR2 = CR;
  FRow->FCRPos2 = CRPos;
  FRow->FAscent = float(FMaxAscent);
  FRow->FDescent = float(FMaxDescent);
  FRow->FLineHeight = float(FMaxLineSpacing);
  FRow->FWidth = float(FRowWidth);
  FRow->FPagWidth = float(FFloatSize->PaginateWidth());
  if (FHasFootnote) FRow->FFlags.Include(aprfHasFootnote);
}

void TQELRowPaginateStack::EndRow(TQELCharRun* CR, int32_t CRPos)
{
  UpdateRow(CR, CRPos);
  EndRow();
}

void TQELRowPaginateStack::EndRow()
{
  if (!FKeepTrailingSpaces) FRow->FWidth -= float(FLastTrailingWidth);
  // A row broken at an optional hyphen shows it.
  FRow->FWidth += float(FEndHyphenWidth);
  FEndHyphenWidth = 0;
  TQELPhyRows* rows = FPara->GetRows();
  rows->FWidth = std::max(rows->FWidth, double(FRow->FWidth));
  FRow->FXOffset = float(FFloatSize->GetXOffset());
  if (FRowIndex == 0 && !IsNumbered(FPara))
    FRow->FXOffset -= float(FGDI->PixelsPerInchX() / 72.0 * FFloatSize->FIndentHanging);
  if (FHasFootnote) FRow->FFlags.Include(aprfHasFootnote);
  if (FCollectBreakChars) CollectRowBreakChars(FRow, FPara, float(FFloatSize->PaginateWidth()));
  FFloatSize->Dec((double(FRow->FAscent) + FRow->FDescent) * LineSpacingOf(FRow, FPara, FGDI->PtToPixYF(1.0)));
  FFloatSize->SetGraphicWidth();
}

void TQELRowPaginateStack::EndLineBreak()
{
  if (FNextIsPageBreak) FRow->SetIsPageBreak(true);
  FNextIsPageBreak = false;
  EndRow();
  BeginRow(FCR1, FCRPos1, false);
  UpdateRow(FCR2, FCRPos2 - 1);
  FNextIsLineBreak = false;
  FLineBreakEnded = true;
}

bool TQELRowPaginateStack::RowHasContent() const
{
  return FRowWidth > 0 || FLogPos > FRow->FLogPos1;
}

void TQELRowPaginateStack::AddWord()
{
  // Spaces that begin a row hang at the end of the row before.
  if (FLeadingSpaceCount > 0 && FRowIndex > 0 && FRowWidth == 0 && !FLineBreakEnded && FRow->FCR1 == FCR1 &&
      FRow->FCRPos1 == FCRPos1 && FRow->FCR2 == nullptr) {
    TQELPhyRow* prev = FPara->GetRows()->GetItems(FRowIndex - 1);
    prev->FCR2 = FCR1;
    prev->FCRPos2 = FCRPos1 + FLeadingSpaceCount - 1;
    FRow->FCRPos1 += FLeadingSpaceCount;
    FRow->FLogPos1 += FLeadingSpaceCount;
    FRowWidth += FWidth + FTrailingSpaceWidth;
  } else {
    FRowWidth += TotWidth();
  }
  FLastTrailingWidth = FTrailingSpaceWidth;
  // Pieces without characters (bookmarks, field marks) leave it as it is.
  if (TotCharCount() > 0) FEndHyphenWidth = PieceHyphenWidth();
  UpdateRow(FCR2, FCRPos2 - 1);
  FLogPos += TotCharCount();
  FLineBreakEnded = false;
}

double TQELRowPaginateStack::PieceHyphenWidth() const
{
  if (FHidden || FLastChar != QELOptionalHyphen || FTrailingSpaceCount > 0 || !FGDI) return 0;
  return FSmallCaps ? QELSmallCapsText(FGDI, FFontData, u"-") : FGDI->TextWidthF(u"-");
}

bool TQELRowPaginateStack::ContinuesWord() const
{
  const TQELCharRunType kind = FCR1 ? FCR1->Type_() : acrtText;
  const bool text = kind == acrtText || kind == acrtHyperlink || kind == acrtSimpleField;
  return FWordOpen && text && FCharCount > 0 && FLeadingSpaceCount == 0 &&
         !RowBreakAllowedBetween(FWordLast, FFirstChar);
}

void TQELRowPaginateStack::NotePiece()
{
  const TQELCharRunType kind = FCR1 ? FCR1->Type_() : acrtText;
  // Runs without characters (bookmarks, field marks) leave the word open.
  if (FCharCount == 0 && FWidth == 0 && FLeadingSpaceCount == 0 && FTrailingSpaceCount == 0 &&
      kind != acrtTab && kind != acrtBreak)
    return;
  const bool text = kind == acrtText || kind == acrtHyperlink || kind == acrtSimpleField;
  FWordOpen = text && FCharCount > 0 && FTrailingSpaceCount == 0 && !FWasCut;
  FWordLast = FLastChar;
}

bool TQELRowPaginateStack::MoveWordToNewRow()
{
  const TWordStart w = FWordStart;
  if (w.Row != FRowIndex || w.RowWidth <= 0 || FTabStop || !w.CR) return false;
  // The word's pieces so far, without the spaces before it.
  const double placed = FRowWidth - w.RowWidth - w.LeadWidth;
  const int32_t chars = FLogPos - w.LogPos - w.Lead;
  FRowWidth = w.RowWidth + w.LeadWidth;
  if (w.Lead > 0) {
    // The spaces before the word stay at the end of the row.
    FLastTrailingWidth = w.LeadWidth;
    UpdateRow(w.CR, w.CRPos + w.Lead - 1);
  } else {
    FLastTrailingWidth = w.LastTrailingWidth;
    UpdateRow(w.PrevCR2, w.PrevCRPos2);
  }
  FEndHyphenWidth = w.Lead > 0 ? 0 : w.EndHyphenWidth;
  EndRow();
  FLogPos = w.LogPos + w.Lead;
  BeginRow(w.CR, w.CRPos + w.Lead, false);
  FRowWidth = placed;
  FLogPos += chars;
  // A word wider than the row is not moved again.
  FWordStart.Row = -1;
  return true;
}

void TQELRowPaginateStack::Push()
{
  // A piece ending at an optional hyphen is placed only with room for the
  // "-" the row shows when it ends there.
  const double W = FLeadingSpaceWidth + FWidth + PieceHyphenWidth();
  const double A = FFloatSize->PaginateWidth();
  const auto* brk = FCR1 && FCR1->Type_() == acrtBreak ? static_cast<const TQELCharRunBreak*>(FCR1) : nullptr;
  const bool continues = ContinuesWord();
  if (!continues && (FCharCount > 0 || FLeadingSpaceCount > 0)) {
    FWordStart.Row = FRowIndex;
    FWordStart.PrevCR2 = FRow->FCR2;
    FWordStart.PrevCRPos2 = FRow->FCRPos2;
    FWordStart.RowWidth = FRowWidth;
    FWordStart.LastTrailingWidth = FLastTrailingWidth;
    FWordStart.LeadWidth = FLeadingSpaceWidth;
    FWordStart.CR = FCR1;
    FWordStart.CRPos = FCRPos1;
    FWordStart.Lead = FLeadingSpaceCount;
    FWordStart.LogPos = FLogPos;
    FWordStart.EndHyphenWidth = FEndHyphenWidth;
  }
  NotePiece();
  // A page or column break ends its row as a line break does, unless it
  // opens the paragraph: the document paginator begins the page before such
  // a paragraph, and its text stays on the break's row.
  const bool pageBreak = QELIsPageBreakRun(brk) && FLogPos > 1;
  if (brk && (brk->FBreakType == acrbtLineBreak || pageBreak)) {
    if (FNextIsLineBreak) EndLineBreak();
    FNextIsLineBreak = true;
    FNextIsPageBreak = pageBreak;
    FWordOpen = false;
    AddWord();
    return;
  }
  if (FNextIsLineBreak) {
    EndLineBreak();
    AddWord();
    return;
  }
  const bool centredOrRight =
      FTabStop && (FTabStop->FAlignment == atsaCenter || FTabStop->FAlignment == atsaRight);
  if ((FRowWidth + W > A && FCharCount > 0) || centredOrRight) {
    if (FRowWidth + W <= A) {
      // A word that fits after a centred or right tab adds no width; its
      // characters still belong to the row.
      UpdateRow(FCR2, FCRPos2 - 1);
      FLogPos += TotCharCount();
      FLineBreakEnded = false;
      return;
    }
    // The rest of a word begun on this row takes the whole word along; a
    // row holding nothing yet takes the word whatever its width.
    if (!(continues && MoveWordToNewRow()) && RowHasContent()) {
      EndRow();
      BeginRow(FCR1, FCRPos1, false);
    }
  }
  AddWord();
}

void TQELRowPaginateStack::Cleanup()
{
  TQELPhyRows* rows = FPara ? FPara->GetRows() : nullptr;
  if (!rows) return;
  for (int32_t i = rows->Count() - 1; i > FRowIndex; --i) rows->Delete(i);
}

// ============================================================================
// TQELPaginator

TQELPaginator::TQELPaginator(TQELCHP* AMasterCHP, TQELPAP* AMasterPAP)
    : FFontData(std::make_unique<TQELFontDataDoc>()), FMasterCHP(AMasterCHP), FMasterPAP(AMasterPAP)
{
  FRowStack = std::make_unique<TQELRowPaginateStack>(FFontData.get());
  FRowStack->FNewCharRunEvent = [this](int32_t& CRIndex, TQELCharRun*& CR) { WordDataNewCharRun(CRIndex, CR); };
}

TQELPaginator::~TQELPaginator() { FRowStack->FNewCharRunEvent = nullptr; }

void TQELPaginator::Clear()
{
  FCRTab = nullptr;
  FRowStack->FTabCount = 0;
}

void TQELPaginator::CalcField(TQELLogPara*, TQELCharRunSimpleField*) {}

void TQELPaginator::WordDataNewCharRun(int32_t& CRIndex, TQELCharRun*& CR) { CR = BeginCharRun(CRIndex); }

TQELCharRun* TQELPaginator::BeginCharRun(int32_t CRIndex)
{
  TQELCharRun* CR = FPara->GetItems(CRIndex);
  CR->SetupFontData(FFontData.get(), FPara->GetRows()->FParaData.get(), FPara->GetPAPX());
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
  FRowStack->FontChanged();
  FRowStack->FHidden = FFontData->FHidden;
  // Text is measured in the capitals the painter shows it in.
  const TQELRunCaps caps = QELRunCaps(*FFontData);
  FRowStack->FSmallCaps = caps.SmallCaps;
  const TQELTextmetrics& tm = FGDI->FTM;
  TQELRowPaginateStack& rs = *FRowStack;
  FText.clear();
  FTextPos = 0;
  switch (CR->Type_()) {
    case acrtTab:
      FText = u"\t";
      if (rs.FHidden) break;
      if (FCRTab) FCRTab->FPixelWidth = rs.FWidthAfterTab;
      rs.FMaxAscent = std::max(rs.FMaxAscent, tm.Ascent);
      rs.FMaxDescent = std::max(rs.FMaxDescent, tm.Descent);
      rs.FWidthAfterTab = 0;
      FCRTab = static_cast<TQELCharRunTab*>(CR);
      break;
    case acrtGraphic:
      FText = u"\x0008";
      if (TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(CR)->GetGraphic()) {
        g->Precalc();
        if (!rs.FHidden) rs.FMaxAscent = std::max(rs.FMaxAscent, FGDI->PtToPixYF(g->FRotHeight));
      }
      break;
    case acrtPicture:
      FText = u"\x0008";
      if (const TQELBitmap* b = static_cast<TQELCharRunPicture*>(CR)->GetBitmap(); b && !rs.FHidden)
        rs.FMaxAscent = std::max(rs.FMaxAscent, FGDI->PtToPixYF(b->GetHeight()));
      break;
    case acrtLinked: {
      const bool list = IsFormFieldStart(CR, acftFormList);
      if (list) FText = DropDownText(CR);
      if (list || IsFormFieldStart(CR, acftFormCheckBox)) {
        rs.FMaxAscent = std::max(rs.FMaxAscent, tm.Ascent);
        rs.FMaxDescent = std::max(rs.FMaxDescent, tm.Descent);
      }
      break;
    }
    case acrtText:
    case acrtBreak:
    case acrtHyperlink:
    case acrtSimpleField:
    case acrtFootnote:
    case acrtFootnoteRef:
      // Assigned, not built anew: the text's room serves the next run.
      if (CR->Type_() == acrtFootnote || CR->Type_() == acrtFootnoteRef)
        FText = CR->GetText();
      else if (caps.AllCaps)
        FText = QELCapsText(CR->GetRawText(), caps);
      else
        FText.assign(CR->GetRawText());
      // A symbol font's code points are measured as the characters shown.
      if (QELSymbolFontText(FFontData.get(), FText)) {
        FGDI->SetFont(FFontData.get());
        FRowStack->FontChanged();
      }
      rs.FMaxAscent = std::max(rs.FMaxAscent, tm.Ascent);
      rs.FMaxDescent = std::max(rs.FMaxDescent, tm.Descent);
      rs.FMaxLineSpacing = std::max(rs.FMaxLineSpacing, tm.LineHeight);
      rs.FHasFootnote = CR->Type_() == acrtFootnoteRef;
      break;
    default:
      break;
  }
  return CR;
}

void TQELPaginator::MeasureContent(TQELGDI* AGDI, TQELLogPara* APara, double& AMinWidth, double& AMaxWidth)
{
  AMinWidth = AMaxWidth = 0;
  if (!AGDI || !APara || APara->Count() == 0) return;
  FGDI = AGDI;
  FPara = APara;
  TQELRowPaginateStack& rs = *FRowStack;
  rs.FGDI = AGDI;
  rs.FPara = APara;
  rs.FHidden = false;
  const TQELPAPX* papx = APara->GetPAPX();
  // Resolved as for its rows: the indents, and its table's style for the
  // runs' fonts.
  TQELParaData data;
  APara->SetupParaData(&data);
  double line = 0;
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* CR = APara->GetItems(i);
    switch (CR->Type_()) {
      case acrtBreak:
        AMaxWidth = std::max(AMaxWidth, line);
        line = 0;
        break;
      case acrtTab:
        // Where the tab leads is known only on a row: half an inch.
        line += AGDI->PixelsPerInchX() / 2;
        break;
      case acrtGraphic:
        if (TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(CR)->GetGraphic()) {
          g->Precalc();
          const double w = std::isfinite(g->FRotWidth) ? AGDI->PixelsPerInchX() / 72.0 * g->FRotWidth : 0;
          AMinWidth = std::max(AMinWidth, w);
          line += w;
        }
        break;
      case acrtPicture:
        if (const TQELBitmap* b = static_cast<TQELCharRunPicture*>(CR)->GetBitmap()) {
          const double w = std::isfinite(b->GetWidth()) ? b->GetWidth() : 0;
          AMinWidth = std::max(AMinWidth, w);
          line += w;
        }
        break;
      case acrtText:
      case acrtHyperlink:
      case acrtSimpleField:
      case acrtFootnote:
      case acrtFootnoteRef: {
        const std::u16string& text = CR->GetText();
        if (text.empty()) break;
        CR->SetupFontData(FFontData.get(), &data, papx);
        // Hidden text takes no room.
        if (FFontData->FHidden) break;
        AGDI->SetFont(FFontData.get());
        rs.FontChanged();
        // Words end at spaces and after a hyphen that follows a character,
        // where the line breaker may break.
        size_t start = 0;
        for (size_t k = 0; k <= text.size(); ++k) {
          const bool end = k == text.size() || text[k] == u' ' || (text[k] == u'-' && k > start) ||
                           text[k] == QELOptionalHyphen;
          if (!end) continue;
          const size_t stop = k < text.size() && (text[k] == u'-' || text[k] == QELOptionalHyphen) ? k + 1 : k;
          if (stop > start) {
            // The breaker fits a word by its whole advance where that is
            // the wider (kerning): the widest words are measured so too.
            double w = rs.CharsWidth(text, start, stop);
            if (w * 1.1 >= AMinWidth) w = std::max(w, rs.TextWidth(text.substr(start, stop - start)));
            AMinWidth = std::max(AMinWidth, w);
          }
          start = stop == k ? k + 1 : stop;
        }
        line += rs.CharsWidth(text, 0, text.size());
        break;
      }
      default:
        break;
    }
  }
  AMaxWidth = std::max(AMaxWidth, line);
  const double k = AGDI->PixelsPerInchX() / 72.0;
  const double indents = k * (std::max(0.0, data.FIndentLeft) + std::max(0.0, data.FIndentRight));
  const double first = k * std::max(0.0, data.FIndentFirstLine);
  if (std::isfinite(indents + first)) {
    AMinWidth += indents + first;
    AMaxWidth += indents + first;
  }
}

double TQELPaginator::NumberedTextStart()
{
  const TQELPAPX* papx = FPara->GetPAPX();
  const auto* level = papx ? dynamic_cast<const TQELNumbering*>(papx->GetNumbering()) : nullptr;
  if (!level || papx->FRTL || FPara->Count() == 0) return 0;
  const std::u16string label = level->FStyle == anstBullet ? QELBulletLabel(level->FText) : FPara->FNumbText;
  if (label.empty()) return 0;
  // The label in the paragraph's first run's font (as the painter sizes it).
  FPara->GetItems(0)->SetupFontData(FFontData.get(), FPara->GetRows()->FParaData.get(), papx);
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
  FRowStack->FontChanged();
  const double k = FGDI->PixelsPerInchX() / 72.0;
  // The label stands at the first line's start, by its alignment: it ends
  // there when right-aligned, half over it when centred. A picture bullet
  // is as wide as its picture at the text's size.
  const TQELGraphicPicture* picture = QELSizeBulletPicture(level, FFontData->FSize);
  const double width = picture ? k * picture->GetWidth() : FGDI->TextWidthF(label);
  const double share = level->FAlign == zoptaRight ? 0 : level->FAlign == zoptaCenter ? 0.5 : 1;
  const double end = k * papx->NumberingNumIndent() + share * width;
  const double text = k * papx->NumberingTextIndent();
  // The text begins at its indent unless the label reaches it (a label
  // ending right at the indent, as a right-aligned one at the text's
  // indent does, reaches it): then after the label and what follows it (a
  // tab to the next tab stop, a space or nothing).
  if (end < text) return 0;
  double at = end;
  if (level->FSuffix == 1) {
    at += FGDI->TextWidthF(u" ");
  } else if (level->FSuffix == 0) {
    const TQELRootData* root = FPara->GetParas() ? FPara->GetParas()->GetRootData() : nullptr;
    const double step = k * (root && root->FDOP ? root->FDOP->GetTabWidth() : 0);
    if (step > 0 && std::isfinite(step)) at = (std::floor(end / step) + 1) * step;
    // A tab stop of the paragraph (its style's and its own) or of its list
    // level before that default stop comes first.
    std::vector<const TQELTabStop*> stops;
    FPara->CollectTabStops(stops);
    const TQELPAPX* levelSet = level->GetLevelPAPX();
    const TQELTabStops* levelStops = levelSet ? levelSet->GetTabStops() : nullptr;
    for (int32_t i = 0; levelStops && i < levelStops->Count(); ++i)
      if (levelStops->GetItems(i)->FAlignment != atsaClear) stops.push_back(levelStops->GetItems(i));
    for (const TQELTabStop* stop : stops) {
      const double x = k * stop->FPosition;
      if (x > end && (x < at || at == end)) at = x;
    }
  }
  return std::isfinite(at) ? at : 0;
}

void TQELPaginator::Paginate(TQELGDI* AGDI, TQELLogPara* APara, double APaperWidth)
{
  FGDI = AGDI;
  FPara = APara;
  Clear();
  TQELRowPaginateStack& rs = *FRowStack;
  rs.FGDI = AGDI;
  rs.FPara = APara;
  FFontData->Clear();
  FFontData->Apply(FMasterCHP);
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
  rs.FontChanged();

  APara->SetupParaData(APara->GetRows()->FParaData.get());
  APara->GetRows()->ClearFirstLast();
  if (APara->Count() == 0) {
    // Nothing to lay out: a paragraph without runs has no rows.
    APara->GetRows()->Clear();
    return;
  }
  rs.Clear(APara);
  rs.FFloatSize->FPaperWidth = APaperWidth;
  if (const double x = NumberedTextStart(); x > 0) rs.FFloatSize->Add(QELPixRound(x), 1, false);
  rs.FFloatSize->SetGraphicWidth();
  rs.BeginRow(APara->GetItems(0), 1, true);

  for (int32_t i = 0; i < APara->Count(); ++i) {
    if (auto* field = dynamic_cast<TQELCharRunSimpleField*>(APara->GetItems(i))) CalcField(APara, field);
    if (i >= APara->Count()) break;  // the field took the runs after it away
    TQELCharRun* CR = BeginCharRun(i);
    rs.TQELWordData::Clear(1);
    while (rs.NextWord(CR, FText, FTextPos, i)) rs.Push();
    if (CR->GetRawText().empty()) rs.Push();
  }

  TQELCharRun* last = APara->CRLast();
  if (rs.FNextIsLineBreak) {
    if (rs.FNextIsPageBreak) {
      // A paragraph ending with a page break ends its page; what follows
      // begins the next one, without an empty row.
      rs.FRow->SetIsPageBreak(true);
    } else {
      // A paragraph ending with a line break shows an empty row after it.
      rs.EndRow();
      rs.BeginRow(last, last->Len() + 1, false);
    }
    rs.FNextIsLineBreak = false;
    rs.FNextIsPageBreak = false;
  }
  // The paragraph's end shows no hyphen.
  rs.FEndHyphenWidth = 0;
  rs.EndRow(last, last->Len());
  if (FCRTab) FCRTab->FPixelWidth = rs.FWidthAfterTab;
  rs.Cleanup();
  APara->GetRows()->SetFirstLast();
}
