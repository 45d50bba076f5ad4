// Spreadsheet number-format masks ("#,##0.00;[RED]-#,##0.00",
// "dd/mm/yyyy hh:mm"): parsed once into up to four sections (positive,
// negative, zero, text), then any number of values formatted. Report
// fields and the formula TEXT function format through it. Separators,
// month and day names and the currency come from the TFormatSettings the
// mask is given, never from the process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FormatSettings.h"
#include "Platform/QELException.h"
#include "Platform/Sets.h"

// The kind of one element of a section.
enum TMaskEntity : uint8_t {
  meNone,
  meLitteral,
  meString,
  mePlace,
  meSpace,
  meZero,
  meYear2,
  meYear4,
  meMonthDig1,
  meMonthDig2,
  meMonthShort,
  meMonthName,
  meMonthChar,
  meDayDig1,
  meDayDig2,
  meDayShort,
  meDayName,
  meHourDig1,
  meHourDig2,
  meHourDig1AmPm,
  meHourDig2AmPm,
  meHourElapsed,
  meMinuteDig1,
  meMinuteDig2,
  meMinuteElapsed,
  meSecondDig1,
  meSecondDig2,
  meSecondElapsed,
  meStrAmPmUpp,
  meStrAmPmLow,
  meStrap,
  meDecimalPos,
  mePercentPos,
  meFirstDigitPlace,
  meRightIndent  // no mask produces it
};

enum TMaskFlag : uint8_t { mfGeneral, mfThousand, mfDecimals, mfPercent, mfScientific, mfIsDateTime, mfZero };
using TMaskFlags = TSet<TMaskFlag, 8>;

// Raised by SetMask for a mask that is too long.
class EExcelMaskError : public QELException {
  using QELException::QELException;
};

// One element: its kind, the character of a literal, the text of a string.
struct TMaskData {
  TMaskEntity FEntity = meNone;
  char16_t FC = 0;
  std::u16string FS;
};

// The owning element list of one section.
class TMaskDataList {
 public:
  TMaskData* Add();
  TMaskData* Insert(int32_t AIndex);
  TMaskData* GetItems(int32_t Index) const { return FItems[size_t(Index)].get(); }
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TMaskData>> FItems;
};

// No colour named by the section.
inline constexpr uint32_t cMaskNoColor = 0xFF000000u;

// One section.
struct TFormatData {
  std::unique_ptr<TMaskDataList> Data;  // nil when the section is absent
  uint32_t Color = cMaskNoColor;        // $00RRGGBB
  TMaskFlags Flags;
  int32_t DataDecimalPos = -1;  // index of the decimal point element
  int32_t DecimalCount = 0;     // digit placeholders after the point
  int32_t Div1000Cnt = 0;       // thousands scaling steps, 0..4
};

class TExcelMask {
 public:
  explicit TExcelMask(const TFormatSettings& AFS = TFormatSettings::Default());
  ~TExcelMask();
  TExcelMask(const TExcelMask&) = delete;
  TExcelMask& operator=(const TExcelMask&) = delete;

  // Parses S; a mask of 256 characters or more raises
  // EExcelMaskError and keeps the sections parsed before.
  void SetMask(const std::u16string& S);
  const std::u16string& GetMask() const { return FMask; }
  // The value formatted by the section it falls in; sets the colour.
  std::u16string FormatNumber(double Value);
  // The colour of the section FormatNumber would use for Value.
  uint32_t ValueColor(double Value) const;
  // The first section exists and formats dates and times.
  bool IsDateTime() const;
  void ClearData();

  uint32_t GetColor() const { return FColor; }
  bool GetHasColor() const { return FHasColor; }
  const TFormatData& GetFormat(int32_t AIndex) const { return Formats[size_t(AIndex)]; }

 private:
  void AddMask(int32_t AIndex, const std::u16string& S);
  int32_t SectionOf(double Value) const;
  std::u16string FormatNum(double V, const TFormatData& F) const;
  std::u16string FormatDateTime(double V, const TFormatData& F) const;
  // a (not negative) in the section's exponent form; ANegative: the sign.
  std::u16string FormatExponent(double a, bool ANegative, const TFormatData& F) const;
  // a (not negative) as the section's fraction ("# ?/?", "?/8"); False
  // when the section writes no fraction or a is too large for one.
  bool FormatFraction(double a, bool ANegative, const TFormatData& F, std::u16string& AText) const;

  std::u16string FMask;
  std::array<TFormatData, 4> Formats;
  uint32_t FColor = cMaskNoColor;
  bool FHasColor = false;
  TFormatSettings FFS;
};

// A currency mask for the settings' currency string and formats: the
// positive part, then ";" and the negative part. N is A2 followed by A1.
std::u16string XLSGetCurrencyFormat(const std::u16string& A1, const std::u16string& A2,
                                    const TFormatSettings& AFS = TFormatSettings::Default());

// The 15 significant decimal digits of a (not negative, finite) as the
// text shows them, and the exponent of the first: a = d1.d2d3... *
// 10^AExp. Rounding works on these digits, so 2.675 is rounded as the
// decimal it was typed as, not as the binary number just below it.
void MaskDigits(double a, std::string& ADigits, int& AExp);
// a (not negative) with ADecimals decimals (below 0: rounded to tens,
// hundreds ... without a fraction), rounded half up on its 15 significant
// digits, thousands separators when asked, the settings' decimal
// separator; zeros after the 15 digits.
std::u16string MaskFixed(double a, int ADecimals, bool AThousands, const TFormatSettings& AFS);
