// List definitions (numbering) of a document.
//
// TQELNumberings is the document's list of definitions; each definition
// (TQELNumberingsList) carries a list id and up to nine levels
// (TQELNumbering). A level holds its number format, its level text ("%1."
// where "%n" stands for the number of level n, 1-based), alignment, start
// value, the character formatting of the number, the indents of the
// numbered paragraph and optionally a picture bullet. Paragraph sets refer
// to levels (TQELNumberingBase) without owning them.
//
// Readers build definitions with Add(AId, ALevel); the editor makes ready
// ones with AddNewBullet, AddNewNumbering and AddNewMultilevel, whose ids
// never collide with ids already present.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Lists.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"

class TStringList;
class TQELNumberings;
class TQELNumberingsList;

enum TQELNumberingStyleType : uint8_t {
  anstNone = 0,
  anstBullet,
  anstDecimal,
  anstDecimalParen,
  anstLowerRoman,
  anstUpperRoman,
  anstLowerLetter,
  anstLowerLetterParen,
  anstUpperLetter,
};
extern const std::array<std::u16string_view, 9> QELNumberingStyleTypeName;

// The number formats of WordprocessingML, in that standard's order.
enum TQELNumberingStyleExType : uint8_t {
  anstxDecimal = 0, anstxUpperRoman, anstxLowerRoman, anstxUpperLetter, anstxLowerLetter,
  anstxOrdinal, anstxCardinalText, anstxOrdinalText, anstxHex, anstxChicago,
  anstxIdeographDigital, anstxJapaneseCounting, anstxAiueo, anstxIroha, anstxDecimalFullWidth,
  anstxDecimalHalfWidth, anstxJapaneseLegal, anstxJapaneseDigitalTenThousand, anstxDecimalEnclosedCircle,
  anstxDecimalFullWidth2, anstxAiueoFullWidth, anstxIrohaFullWidth, anstxDecimalZero, anstxBullet,
  anstxGanada, anstxChosung, anstxDecimalEnclosedFullstop, anstxDecimalEnclosedParen,
  anstxDecimalEnclosedCircleChinese, anstxIdeographEnclosedCircle, anstxIdeographTraditional,
  anstxIdeographZodiac, anstxIdeographZodiacTraditional, anstxTaiwaneseCounting,
  anstxIdeographLegalTraditional, anstxTaiwaneseCountingThousand, anstxTaiwaneseDigital,
  anstxChineseCounting, anstxChineseLegalSimplified, anstxChineseCountingThousand, anstxKoreanDigital,
  anstxKoreanCounting, anstxKoreanLegal, anstxKoreanDigital2, anstxVietnameseCounting, anstxRussianLower,
  anstxRussianUpper, anstxNone, anstxNumberInDash, anstxHebrew1, anstxHebrew2, anstxArabicAlpha,
  anstxArabicAbjad, anstxHindiVowels, anstxHindiConsonants, anstxHindiNumbers, anstxHindiCounting,
  anstxThaiLetters, anstxThaiNumbers, anstxThaiCounting,
};

// The text of the number AValue in a level's format: AStyle, with the
// WordprocessingML format AStyleEx refining a decimal style as Word prints
// it: zero-padded "01", English ordinals "1st" and words ("Twenty-one",
// "First"), hexadecimal, "- 1 -", the note symbols * dagger double-dagger
// section, full-width and enclosed digits, East Asian counting (Chinese,
// Japanese, Korean, Taiwanese), ideographic digits, kana and Hangul
// sequences, the cyclic signs, Russian, Hebrew, Arabic and Thai letters,
// Arabic-Indic and Thai digits. A value below 1 (but for "00" and "0th"),
// and one beyond a format's range (enclosed numbers past 20, heavenly stems
// past 10 ...), is written in decimals; the formats not named here write
// decimals. Roman numerals
// above 39999 fall back to decimal and values below 1 in letters to
// nothing, so any counter gives a short text.
std::u16string QELNumberText(TQELNumberingStyleType AStyle, TQELNumberingStyleExType AStyleEx, int64_t AValue);
// The same for a format named by WordprocessingML alone (the numbering of
// notes): the Roman and letter formats as those styles, every other one as
// a decimal style refined by it.
std::u16string QELNumberText(TQELNumberingStyleExType AFormat, int64_t AValue);

enum TQELMultilevelListStyle : uint8_t { amls_1_a_i = 0, amls_1_1_1 };
extern const std::array<std::u16string_view, 2> QELMultilevelListStyleName;

// The editor's bullet presets.
enum TQELBulletListStyle : uint8_t {
  ablsDefault = 0, ablsDisc, ablsCircle, ablsSquare, ablsCheck, ablsRight, ablsNone,
};
extern const std::array<std::u16string_view, 7> QELBulletListStyleName;

// Number formats of the 1-a-i preset by level modulo 3.
inline constexpr std::array<TQELNumberingStyleType, 3> QELNumLevelStyleOrder_1_a_i = {
    anstDecimal, anstLowerLetter, anstLowerRoman};

// The most levels a definition holds (levels 0-8).
inline constexpr int32_t QELMaxNumberingLevels = 9;

// One level of a list definition.
class TQELNumbering : public TQELNumberingBase {
 public:
  // A bullet level with start value 0, its character set over AOwner's
  // resolved character record, its paragraph set over the paragraph record.
  TQELNumbering(TQELNumberings* AOwner, TQELNumberingsList* ANumList);
  ~TQELNumbering() override;
  TQELNumbering(const TQELNumbering&) = delete;
  TQELNumbering& operator=(const TQELNumbering&) = delete;

  TQELPAPX* GetLevelPAPX() const override { return FPAPX.get(); }
  // The id of the definition the level belongs to (0 without one).
  int32_t GetId() const override;

  // Presets (the indent step is the owner's, 18 points by default).
  void InitBullet(int32_t ALevel, const std::u16string& ABulletText);
  void InitNumbering(int32_t ALevel, TQELNumberingStyleType AStyle);
  void InitMultilevel(TQELMultilevelListStyle AStyle, int32_t ALevel);
  // Replaces the picture bullet by one showing APicture (a picture held by
  // a store), crop cleared.
  void AddPicture(TQELPicture* APicture);
  TQELGraphicPicture* GetPicture() const { return FPicture.get(); }
  // Copies every setting of ANumbering: formats, suffix, text, alignment,
  // start value, both property sets and the picture bullet (its image found
  // or added in this owner's picture store).
  void Assign(const TQELNumbering* ANumbering);
  // Appends a description of the level, each line starting with AIndent.
  void GetDebugList(TStringList* AList, const std::u16string& AIndent) const;

  TQELNumberings* FOwner;         // not owned
  TQELNumberingsList* FNumList;   // not owned
  int32_t FLevel = 0;             // 0-based
  TQELNumberingStyleType FStyle = anstBullet;
  TQELNumberingStyleExType FStyleEx = anstxDecimal;  // kept for the DOCX writer
  int32_t FSuffix = 0;            // what follows the number (the DOCX writer's code)
  std::u16string FText;
  TQELPapTextAlign FAlign = zoptaLeft;
  // The number of the level's first item. A start of 0 or less counts from
  // 1 unless FHasStart says the value was given: a given start of 0 counts
  // from 0.
  int32_t FStartVal = 0;
  bool FHasStart = false;
  // The number the level's first item shows (see FStartVal).
  int64_t StartValue() const { return FStartVal > 0 ? FStartVal : FHasStart && FStartVal == 0 ? 0 : 1; }
  // Legal numbering: the label shows every level's number, its own too, in
  // decimals whatever their formats.
  bool FLegal = false;
  // Which items above the level start it afresh: -1 those of any shallower
  // level; 0 none; n (1 .. FLevel) those of levels 0 .. n-1 only.
  int32_t FRestartAfter = -1;
  // True when an item of level ALevel starts this (deeper) level afresh.
  bool RestartsAfter(int32_t ALevel) const;
  std::unique_ptr<TQELCHPX> FCHPX;
  std::unique_ptr<TQELPAPX> FPAPX;

 private:
  double Indent() const;
  std::unique_ptr<TQELGraphicPicture> FPicture;
};

// One list definition: its id and its levels in order.
class TQELNumberingsList : public TObjectList<TQELNumbering> {
 public:
  explicit TQELNumberingsList(TQELNumberings* AOwner);
  ~TQELNumberingsList() override;

  using TObjectList<TQELNumbering>::Add;
  // A new level appended, numbered by its position.
  TQELNumbering* Add();
  // Appends levels until level ALevel exists; the last level made, or nil
  // when it existed already or lies outside 0..8 (no definition has more
  // than nine levels, whatever a document asks for).
  TQELNumbering* Add(int32_t ALevel);
  // The level at AIndex clamped into 0..8; EListError beyond the last level.
  TQELNumbering* GetItems(int32_t AIndex) const;
  // Position in the owner; 0 when not there.
  int32_t Index() const;
  // Nine levels made by the preset; answer level 0.
  TQELNumbering* MakeBullet(const std::u16string& ABulletText);
  TQELNumbering* MakeNumbering(TQELNumberingStyleType AStyle);
  TQELNumbering* MakeMultilevel(TQELMultilevelListStyle AStyle);

  TQELNumberings* FOwner;  // not owned
  int32_t FId = 0;
  // The list whose numbers this one's items count on (not owned; a list of
  // the same owner, nil for none): a list made for an instance of another
  // that changes some of its levels (a DOCX w:num with w:lvlOverride). Its
  // items count with that list's; at its first item the levels of
  // FRestartLevels (bit n: level n) start afresh from this list's start
  // values.
  TQELNumberingsList* FContinues = nullptr;
  uint16_t FRestartLevels = 0;
};

// The list definitions of a document.
class TQELNumberings : public TObjectList<TQELNumberingsList> {
 public:
  TQELNumberings();
  ~TQELNumberings() override;

  using TObjectList<TQELNumberingsList>::Add;
  // The definition AId (made and appended when missing) gets levels up to
  // ALevel; the new level, or nil when it existed (or lies outside 0..8).
  TQELNumbering* Add(int32_t AId, int32_t ALevel);
  // A new bullet level ALevel of definition 0 (Wingdings U+F06C, 8 pt,
  // indent 18 x ALevel + 36, hanging 18); nil when it existed.
  TQELNumbering* Add(int32_t ALevel);
  TQELNumbering* AddOrGet(int32_t ALevel);
  // A new nine-level definition whose id is one above the highest in use (0
  // for the first); its level 0.
  TQELNumbering* AddNewBullet(const std::u16string& ABulletText);
  TQELNumbering* AddNewNumbering(TQELNumberingStyleType AStyle);
  TQELNumbering* AddNewMultilevel(TQELMultilevelListStyle AStyle);
  TQELNumbering* Find(int32_t ALevel) const;
  // Level ALevel (a negative level: 0) of definition AId; nil when either
  // is missing.
  TQELNumbering* Find(int32_t AId, int32_t ALevel) const;
  TQELNumberingsList* FindList(int32_t AId) const;
  // Replaces the definitions by copies of ANumberings' (same ids, levels
  // copied one by one) and copies the resolved records and the indent step.
  void Assign(const TQELNumberings* ANumberings);
  // An id no definition uses: one above the highest (0 when empty).
  int32_t NewListId() const;

  std::unique_ptr<TQELCHP> FCHP;
  std::unique_ptr<TQELPAP> FPAP;
  double FIndent = 18.0;
  std::unique_ptr<TQELPictures> FPictBullets;

 private:
  TQELNumberingsList* NewList(int32_t AId);
};
