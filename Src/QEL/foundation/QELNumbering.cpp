#include "QEL/foundation/QELNumbering.h"

#include <algorithm>
#include <limits>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"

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

std::u16string RepeatedSigns(int64_t N, std::u16string_view ASigns)
{
  const int64_t count = int64_t(ASigns.size());
  if (N <= 0 || count == 0) return std::u16string();
  const int64_t repeat = std::min((N - 1) / count + 1, kMaxSignRepeat);
  return std::u16string(size_t(repeat), ASigns[size_t((N - 1) % count)]);
}

std::u16string Letters(int64_t N) { return RepeatedSigns(N, u"abcdefghijklmnopqrstuvwxyz"); }

std::u16string Roman(int64_t N)
{
  if (N > kMaxRoman) return IntToStr(N);
  return IntToRoman(int32_t(N));
}

}  // namespace

// ---- Number texts ----------------------------------------------------------------------------

std::u16string QELNumberText(TQELNumberingStyleType AStyle, TQELNumberingStyleExType AStyleEx, int64_t AValue)
{
  switch (AStyle) {
    case anstLowerRoman: return AnsiLowerCase(Roman(AValue));
    case anstUpperRoman: return AnsiUpperCase(Roman(AValue));
    case anstLowerLetter:
    case anstLowerLetterParen: return Letters(AValue);
    case anstUpperLetter: return AnsiUpperCase(Letters(AValue));
    case anstBullet:
    case anstNone: return std::u16string();
    default:
      if (AStyleEx == anstxDecimalZero && AValue >= 0 && AValue < 10) return u"0" + IntToStr(AValue);
      // Ordinal numbers in English ("1st", "12th", "22nd") where no
      // handler words them in the document's language.
      if (AStyleEx == anstxOrdinal) {
        const int64_t tens = (AValue < 0 ? -AValue : AValue) % 100;
        const int64_t ones = tens % 10;
        const char16_t* suffix = tens >= 11 && tens <= 13 ? u"th"
                                 : ones == 1             ? u"st"
                                 : ones == 2             ? u"nd"
                                 : ones == 3             ? u"rd"
                                                         : u"th";
        return IntToStr(AValue) + suffix;
      }
      // The signs of notes: asterisk, dagger, double dagger, section sign.
      if (AStyleEx == anstxChicago && AValue > 0) return RepeatedSigns(AValue, u"*\u2020\u2021\u00A7");
      return IntToStr(AValue);
  }
}

std::u16string QELNumberText(TQELNumberingStyleExType AFormat, int64_t AValue)
{
  switch (AFormat) {
    case anstxLowerRoman: return QELNumberText(anstLowerRoman, AFormat, AValue);
    case anstxUpperRoman: return QELNumberText(anstUpperRoman, AFormat, AValue);
    case anstxLowerLetter: return QELNumberText(anstLowerLetter, AFormat, AValue);
    case anstxUpperLetter: return QELNumberText(anstUpperLetter, AFormat, AValue);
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

int32_t TQELNumbering::GetId() const { return FNumList ? FNumList->FId : 0; }

double TQELNumbering::Indent() const { return FOwner ? FOwner->FIndent : 18.0; }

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
    FStyle = QELNumLevelStyleOrder_1_a_i[size_t(((ALevel % 3) + 3) % 3)];
    FText = LevelText(ALevel, u'.');
    FPAPX->SetIndentLeft(Indent() * (ALevel + 1));
  } else {
    FStyle = anstDecimal;
    FText.clear();
    for (int32_t i = 0; i <= ALevel; ++i) FText += LevelText(i, u'.');
    FPAPX->SetIndentLeft(Indent() * (ALevel + 2));
  }
  FPAPX->SetIndentHanging(Indent());
}

void TQELNumbering::AddPicture(TQELPicture* APicture)
{
  FPicture.reset();
  if (!APicture) return;
  FPicture = std::make_unique<TQELGraphicPicture>(APicture);
  FPicture->ClearCrop();
}

void TQELNumbering::Assign(const TQELNumbering* ANumbering)
{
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
    TQELPicture* image = src->GetPicture();
    // The image lives in this document's store, not in the source's.
    if (image && FOwner && FOwner->FPictBullets) image = FOwner->FPictBullets->AddIfNotHas(image);
    FPicture = std::make_unique<TQELGraphicPicture>(image);
    FPicture->Assign(src);
  }
}

bool TQELNumbering::RestartsAfter(int32_t ALevel) const
{
  if (ALevel >= FLevel) return false;
  // A restart level that is not above this one is no restart level.
  if (FRestartAfter < 0 || FRestartAfter > FLevel) return true;
  return ALevel < FRestartAfter;
}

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

TQELNumberingsList::~TQELNumberingsList() { Clear(); }

TQELNumbering* TQELNumberingsList::Add()
{
  auto* level = new TQELNumbering(FOwner, this);
  level->FLevel = Count();
  TObjectList<TQELNumbering>::Add(level);
  return level;
}

TQELNumbering* TQELNumberingsList::Add(int32_t ALevel)
{
  if (ALevel < 0 || ALevel >= QELMaxNumberingLevels) return nullptr;
  TQELNumbering* last = nullptr;
  while (Count() <= ALevel) last = Add();
  return last;
}

TQELNumbering* TQELNumberingsList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0) AIndex = 0;
  if (AIndex > QELMaxNumberingLevels - 1) AIndex = QELMaxNumberingLevels - 1;
  return TObjectList<TQELNumbering>::GetItems(AIndex);
}

int32_t TQELNumberingsList::Index() const
{
  if (!FOwner) return 0;
  const int32_t i = FOwner->IndexOf(this);
  return i < 0 ? 0 : i;
}

TQELNumbering* TQELNumberingsList::MakeBullet(const std::u16string& ABulletText)
{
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

TQELNumbering* TQELNumberings::Add(int32_t ALevel)
{
  TQELNumbering* level = Add(0, ALevel);
  if (!level) return nullptr;
  level->FStyle = anstBullet;
  level->FAlign = zoptaLeft;
  level->FText = std::u16string(1, kDefaultBullet);
  level->FCHPX->SetFontName(u"Wingdings");
  level->FCHPX->SetSize(8);
  level->FPAPX->SetIndentLeft(18.0 * ALevel + 36);
  level->FPAPX->SetIndentHanging(18);
  return level;
}

TQELNumbering* TQELNumberings::AddOrGet(int32_t ALevel)
{
  if (TQELNumbering* level = Find(ALevel)) return level;
  return Add(ALevel);
}

int32_t TQELNumberings::NewListId() const
{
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
  return list->TObjectList<TQELNumbering>::GetItems(ALevel);
}

TQELNumberingsList* TQELNumberings::FindList(int32_t AId) const
{
  for (const auto& list : *this)
    if (list->FId == AId) return list.get();
  return nullptr;
}

void TQELNumberings::Assign(const TQELNumberings* ANumberings)
{
  if (!ANumberings || ANumberings == this) return;
  Clear();
  FCHP->Assign(ANumberings->FCHP.get());
  FPAP->Assign(ANumberings->FPAP.get());
  FIndent = ANumberings->FIndent;
  for (const auto& src : *ANumberings) {
    TQELNumberingsList* list = NewList(src->FId);
    for (const auto& level : *src) list->Add()->Assign(level.get());
  }
  // The continued lists by position, once all are there.
  for (int32_t i = 0; i < ANumberings->Count() && i < Count(); ++i)
    if (const TQELNumberingsList* continued = ANumberings->GetItems(i)->FContinues)
      if (const int32_t at = ANumberings->IndexOf(continued); at >= 0 && at < Count()) {
        GetItems(i)->FContinues = GetItems(at);
        GetItems(i)->FRestartLevels = ANumberings->GetItems(i)->FRestartLevels;
      }
}
