// Character formatting: the resolved record TQELCHP (document defaults and
// the fallback of every sparse set), the sparse set TQELCHPX held by runs,
// paragraph marks, styles, list levels and format-change revisions, and a
// stack of set copies for readers walking nested formatting.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Types.h"
#include "QEL/foundation/QELPropList.h"

class TStringList;
class TQELCharStyle;
class TQELDocPropBorder;
class TQELRevisionData;

enum TQELChpUnderline : uint8_t {
  zocuNone = 0,
  zocuSingle,
  zocuWords,
  zocuDouble,
  zocuThick,
  zocuDotted,
  zocuDottedHeavy,
  zocuDash,
  zocuDashedHeavy,
  zocuDashLong,
  zocuDashLongHeavy,
  zocuDotDash,
  zocuDashDotHeavy,
  zocuDotDotDash,
  zocuDashDotDotHeavy,
  zocuWave,
  zocuWavyHeavy,
  zocuWavyDouble,
};
// Names for writing and for display, indexed by TQELChpUnderline.
extern const std::array<std::u16string_view, 18> QELChpUnderlineName;
extern const std::array<std::u16string_view, 18> QELChpUnderlineNiceName;

enum TQELChpSubSuperscript : uint8_t { zocssNone = 0, zocssSubscript, zocssSuperscript };

enum TQELHighlighColor : uint8_t {
  ahcBlack = 0,
  ahcBlue,
  ahcCyan,
  ahcGreen,
  ahcMagenta,
  ahcRed,
  ahcYellow,
  ahcWhite,
  ahcDarkBlue,
  ahcDarkCyan,
  ahcDarkGreen,
  ahcDarkMagenta,
  ahcDarkRed,
  ahcDarkYellow,
  ahcDarkGray,
  ahcLightGray,
  ahcNone,
};
// 0x00RRGGBB of each highlight; ahcNone is 0xFF000000.
extern const std::array<uint32_t, 17> QELHighlighColorVals;

class TQELCHPX;

// The resolved (complete) character record.
class TQELCHP : public TObject {
 public:
  TQELChpUnderline FUnderline = zocuNone;
  uint32_t FUnderlineColor = 0;
  uint32_t FColor = 0;
  uint32_t FFillColor = 0xFF000000;
  TQELHighlighColor FHighlightColor = ahcNone;
  uint32_t FColorHLinkHoover = 0;   // kept by Clear
  uint32_t FColorHLinkVisited = 0;  // kept by Clear
  std::u16string FFontName;
  std::u16string FEastAsia;  // kept by Clear
  std::u16string FAscii;     // kept by Clear
  std::u16string FhAnsi;     // kept by Clear
  double FSize = 10.0;
  bool FItalic = false;
  bool FBold = false;
  bool FStrikeTrough = false;
  TQELChpSubSuperscript FSubSuperscript = zocssNone;
  bool FHidden = false;
  bool FShadow = false;
  bool FOutline = false;
  bool FEmboss = false;
  bool FEngrave = false;
  bool FSmallCaps = false;
  bool FAllCaps = false;
  bool FRTL = false;
  // Raised with the new set as sender whenever a TQELCHPX is created over
  // this record (the document editor attaches change tracking with it).
  TNotifyEvent FCreateCHPXEvent;
  // The document declared its default fonts (DOCX reader -> writer).
  bool F_HasDefaultFont = false;
  // An empty set over this record, created and freed with it.
  std::unique_ptr<TQELCHPX> FCHPX;

  TQELCHP();
  TQELCHP(const TQELCHP&) = delete;
  TQELCHP& operator=(const TQELCHP&) = delete;
  ~TQELCHP() override;

  // The defaults; keeps the hyperlink colours and the East Asian, ASCII and
  // high-ANSI names.
  void Clear();
  // Copies everything but fill colour and highlight; clears F_HasDefaultFont.
  void Assign(const TQELCHP* ACHP);
  // Copies the values of AList's items into the matching fields (ids 11,
  // 22-24, 27 and 28 are ignored).
  void Merge(const TQELCHPX* AList);
  // The text colour in the platform's byte order (red and blue swapped).
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AValue);
};

// The sparse character set. Getters answer the set's own item, else the
// resolved record; setters always store.
class TQELCHPX : public TQELPropList {
 public:
  TQELCHP* FCHP = nullptr;       // the resolved record (not owned)
  bool FTextTransform = false;   // small caps or all caps in effect

  // An empty set over ACHP (may be nil); raises ACHP's creation event.
  explicit TQELCHPX(TQELCHP* ACHP);
  ~TQELCHPX() override;

  bool IsBoolean(int32_t AId) const override;
  bool IsString(int32_t AId) const override;
  bool IsInteger(int32_t AId) const override;
  bool IsFloat(int32_t AId) const override;
  bool IsStyle(int32_t AId) const override;
  bool IsOwnedObject(int32_t AId) const override;
  // Recomputes FTextTransform when the set has a resolved record.
  void AfterChanged() override;
  void GetDebugList(TStringList* AList, const std::u16string& AIndent) const override;

  bool GetBold() const;
  void SetBold(bool AValue);
  bool GetItalic() const;
  void SetItalic(bool AValue);
  bool GetStrikeThrough() const;
  void SetStrikeThrough(bool AValue);
  bool GetHidden() const;
  void SetHidden(bool AValue);
  bool GetShadow() const;
  void SetShadow(bool AValue);
  bool GetOutline() const;
  void SetOutline(bool AValue);
  bool GetEmboss() const;
  void SetEmboss(bool AValue);
  bool GetEngrave() const;
  void SetEngrave(bool AValue);
  bool GetSmallCaps() const;
  void SetSmallCaps(bool AValue);
  bool GetAllCaps() const;
  void SetAllCaps(bool AValue);
  // No fallback: False unless set.
  bool GetMisspelled() const;
  void SetMisspelled(bool AValue);
  bool GetRTL() const;
  void SetRTL(bool AValue);
  uint32_t GetColor() const;
  void SetColor(uint32_t AValue);
  uint32_t GetFillColor() const;
  void SetFillColor(uint32_t AValue);
  // A stored ordinal out of range reads as ahcNone.
  TQELHighlighColor GetHighlightColor() const;
  void SetHighlightColor(TQELHighlighColor AValue);
  // A stored ordinal out of range reads as zocuNone.
  TQELChpUnderline GetUnderline() const;
  void SetUnderline(TQELChpUnderline AValue);
  uint32_t GetUnderlineColor() const;
  void SetUnderlineColor(uint32_t AValue);
  // A stored ordinal out of range reads as zocssNone.
  TQELChpSubSuperscript GetSubSuperscript() const;
  void SetSubSuperscript(TQELChpSubSuperscript AValue);
  uint32_t GetColorHLinkHoover() const;
  void SetColorHLinkHoover(uint32_t AValue);
  uint32_t GetColorHLinkVisited() const;
  void SetColorHLinkVisited(uint32_t AValue);
  double GetSize() const;
  void SetSize(double AValue);
  // The character style; nil when none (or when the item is no character style).
  TQELCharStyle* GetStyle() const;
  // nil removes the item; otherwise stores the reference and marks the style used.
  void SetStyle(TQELCharStyle* AValue);
  // The set's border; nil when none.
  TQELDocPropBorder* GetBorder() const;
  // The set's border, created when missing as a single line of width 0, colour 0.
  TQELDocPropBorder* AddBorder();
  // The tracked change of the run; nil when none. A format change is a
  // TQELRevisionDataCHPX.
  TQELRevisionData* GetRevision() const;
  // Takes ARevision (a previous one is freed).
  void AddRevision(std::unique_ptr<TQELRevisionData> ARevision);
  void RemoveRevision();
  // Own item, else the character style's own font name, else the record's.
  std::u16string GetFontName() const;
  void SetFontName(std::u16string_view AValue);
  // Own item, else the character style's own East Asian name, else the
  // record's font name (not its East Asian name).
  std::u16string GetEastAsia() const;
  void SetEastAsia(std::u16string_view AValue);
  std::u16string GetAscii() const;
  void SetAscii(std::u16string_view AValue);
  std::u16string GethAnsi() const;
  void SethAnsi(std::u16string_view AValue);

  bool Assigned(int32_t AId) const { return Find(AId) >= 0; }
  TQELChpId GetItemType(int32_t AIndex) const;

  // Ids 1-12 through their getters; other ids False.
  bool GetChpxAsBoolean(int32_t AId) const;
  // Ids 1-12 through their setters; other ids ignored.
  void SetChpxAsBoolean(int32_t AId, bool AValue);
  // Ids 13-20 through their getters (enumerations as ordinals); others 0.
  int32_t GetChpxAsInteger(int32_t AId) const;
  // The size for zociSize; otherwise 0.
  double GetChpxAsFloat(int32_t AId) const;
  // The font name for zociFontName; otherwise empty.
  std::u16string GetChpxAsString(int32_t AId) const;

  void ColorRGB(uint8_t R, uint8_t G, uint8_t B);
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AValue);
  uint32_t GetFillTColor() const;
  void SetFillTColor(uint32_t AValue);

  // Through the character style and its based-on chain: the first non-zero
  // (non-none) value, else the last one taken.
  uint32_t GetStyledColor() const;
  TQELChpUnderline GetStyledUnderline() const;
  uint32_t GetStyledUnderlineColor() const;

  bool CheckTextTransform();
  // Applies the leading two-character codes of AText (\B \b \I \i \U \u,
  // \CRRGGBB, \sNN, \F"name") and answers the rest of the text.
  std::u16string AssignFmtText(std::u16string_view AText);
};

// A stack of set copies (owned). Copies keep style references as they are.
class TQELCHPXStack : public TObject {
 public:
  // Pushes a copy of ACHPX over the same resolved record.
  void Push(const TQELCHPX* ACHPX);
  // Removes the top copy and copies it back into ACHPX (nothing when empty).
  void Pop(TQELCHPX* ACHPX);
  // The top copy; nil when empty.
  TQELCHPX* Peek() const;
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TQELCHPX>> FItems;
};
