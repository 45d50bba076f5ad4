// Paragraph formatting: the resolved record TQELPAP, the sparse set TQELPAPX
// held by paragraphs, paragraph styles, table style parts, list levels and
// paragraph revisions (it also owns the character set of its paragraph
// mark), and a stack of set copies for readers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPropList.h"

class TStringList;
class TQELParaStyle;
class TQELDocPropBorder;
class TQELDocPropBorders;
class TQELPAPXShade;
class TQELTabStops;
class TQELRevisionData;
class TQELDOP;
class TQELPAPX;

// Alignment of paragraphs, tables and list numbers.
enum TQELPapTextAlign : uint8_t { zoptaLeft = 0, zoptaCenter, zoptaRight, zoptaJustify };
extern const std::array<std::u16string_view, 4> QELPapTextAlignName;

enum TQELPAPLineSpacingType : uint8_t {
  aplstSingle = 0,
  aplst1_5Lines,
  aplstDouble,
  aplstAtLeast,
  aplstExactly,
  aplstMultiple,
};

// Kind of a note paragraph.
enum TQELPAPFootnoteType : uint8_t {
  apftNormal = 0,
  apftSeparator,
  apftContinuationSeparator,
  apftContinuationNotice,
};

// What a paragraph set needs of the list level it refers to (item
// zopiNumbering). The numbering unit's level class derives from it.
class TQELNumberingBase : public TObject {
 public:
  // The level's paragraph set (indents of the numbered paragraph); may be nil.
  virtual TQELPAPX* GetLevelPAPX() const = 0;
  // The id of the list definition the level belongs to.
  virtual int32_t GetId() const = 0;
};

// The resolved (complete) paragraph record.
class TQELPAP : public TObject {
 public:
  double FIndentLeft = 0;
  double FIndentRight = 0;
  double FIndentFirstLine = 0;
  double FIndentHanging = 0;
  double FLineSpacing = 1.08;  // a factor for the multiple rule
  double FSpaceBefore = 0;
  double FSpaceAfter = 8.0;
  bool FContextualSpacing = false;  // kept by Clear
  TQELPapTextAlign FAlignment = zoptaLeft;
  uint32_t FColor = 0xFF000000;
  bool FNoWrap = false;
  int32_t FOutlineLevel = 0;
  TQELPAPLineSpacingType FLineSpacingType = aplstMultiple;
  // A new paragraph takes over the set and tab stops of the one before it.
  bool FInheritPAPX = true;  // kept by Clear
  // Raised with the new set as sender whenever a TQELPAPX is created over it.
  TNotifyEvent FCreatePAPXEvent;

  TQELPAP();
  TQELPAP(const TQELPAP&) = delete;
  TQELPAP& operator=(const TQELPAP&) = delete;

  void Clear();
  // Clear; ASetToZero: single spacing and no space after (the file declared
  // its own paragraph defaults), else 1.08 multiple and 8 pt after.
  void SetDefault(bool ASetToZero);
  // Copies indents, spacing, contextual spacing, alignment, colour, no-wrap.
  void Assign(const TQELPAP* APAP);
  // Copies the values of AList's items into the matching fields (ids 0, 2
  // and 14 upward are ignored).
  void Merge(const TQELPAPX* AList);
};

// The sparse paragraph set. Plain getters answer the own item, else the
// resolved record; most setters store only when the value differs from what
// the getter answers now (space before/after, style and numbering always do).
class TQELPAPX : public TQELPropList {
 public:
  TQELPAP* FPAP = nullptr;          // the resolved record (not owned)
  std::unique_ptr<TQELCHPX> FCHPX;  // the paragraph mark's set; nil until AddCHPX
  bool FRTL = false;

  // An empty set over APAP (may be nil); raises APAP's creation event.
  explicit TQELPAPX(TQELPAP* APAP);
  ~TQELPAPX() override;

  bool IsBoolean(int32_t AId) const override;
  bool IsString(int32_t AId) const override;
  bool IsInteger(int32_t AId) const override;
  bool IsFloat(int32_t AId) const override;
  bool IsStyle(int32_t AId) const override;
  bool IsOwnedObject(int32_t AId) const override;
  using TQELPropList::Assign;
  // The list copy, then the paragraph mark's set (with no style sheet).
  void Assign(const TQELPropList* AList, TQELStyles* AStyles) override;
  void GetDebugList(TStringList* AList, const std::u16string& AIndent) const override;

  // Creates the paragraph mark's set over AMasterCHP when missing.
  TQELCHPX* AddCHPX(TQELCHP* AMasterCHP);

  bool GetContextualSpacing() const;
  void SetContextualSpacing(bool AValue);
  bool GetNoWrap() const;
  void SetNoWrap(bool AValue);
  bool GetKeepNext() const;
  void SetKeepNext(bool AValue);
  // "Page break before": stored and saved; the layout does not act on it.
  bool GetPageBreakBefore() const { return GetAsBoolean(zopiPageBreakBefore); }
  void SetPageBreakBefore(bool AValue) { SetAsBoolean(zopiPageBreakBefore, AValue); }
  TQELPapTextAlign GetAlignment() const;
  void SetAlignment(TQELPapTextAlign AValue);
  uint32_t GetColor() const;
  void SetColor(uint32_t AValue);
  int32_t GetOutlineLevel() const;
  void SetOutlineLevel(int32_t AValue);
  TQELPAPLineSpacingType GetLineSpacingType() const;
  void SetLineSpacingType(TQELPAPLineSpacingType AValue);
  double GetIndentLeft() const;
  void SetIndentLeft(double AValue);
  double GetIndentRight() const;
  void SetIndentRight(double AValue);
  double GetIndentFirstLine() const;
  void SetIndentFirstLine(double AValue);
  double GetIndentHanging() const;
  void SetIndentHanging(double AValue);
  // Own item, else the paragraph style's set's line spacing, else the record's.
  double GetLineSpacing() const;
  void SetLineSpacing(double AValue);
  double GetSpaceBefore() const;
  void SetSpaceBefore(double AValue);
  double GetSpaceAfter() const;
  void SetSpaceAfter(double AValue);
  // The paragraph style; nil when none or when it has no paragraph set.
  TQELParaStyle* GetStyle() const;
  // nil removes the item; otherwise stores it and marks the style used.
  void SetStyle(TQELParaStyle* AValue);
  // The list level; nil when none.
  TQELNumberingBase* GetNumbering() const;
  // nil removes the item; otherwise stores the reference.
  void SetNumbering(TQELNumberingBase* AValue);

  TQELDocPropBorder* GetBorderLeft() const;
  TQELDocPropBorder* GetBorderTop() const;
  TQELDocPropBorder* GetBorderRight() const;
  TQELDocPropBorder* GetBorderBottom() const;
  // The side's border, created when missing (single line, width 0, colour 0).
  TQELDocPropBorder* AddBorderLeft();
  TQELDocPropBorder* AddBorderTop();
  TQELDocPropBorder* AddBorderRight();
  TQELDocPropBorder* AddBorderBottom();
  void DeleteBorderLeft();
  void DeleteBorderTop();
  void DeleteBorderRight();
  void DeleteBorderBottom();
  bool HasBorders() const;
  // The four sides; spaces 4 pt left/right and 1 pt top/bottom.
  void AddBorders();
  // Copies each border ABorders holds into the matching side (created).
  void Assign(const TQELDocPropBorders* ABorders);
  // Copies each side this set holds into ABorders' border of that side
  // (created in ABorders when it lacks it).
  void CopyTo(TQELDocPropBorders* ABorders) const;
  // Points ABorders' four fields at this set's borders (nil for missing
  // sides); the borders stay owned by this set.
  void GetBorders(TQELDocPropBorders* ABorders) const;

  TQELPAPXShade* GetShade() const;
  TQELPAPXShade* AddShade();
  TQELTabStops* GetTabStops() const;
  // An empty tab-stop list when none is present (ADOP is not used).
  TQELTabStops* AddTabStops(TQELDOP* ADOP = nullptr);
  void RemoveTabStops();
  // A format change is a TQELRevisionDataPAPX.
  TQELRevisionData* GetRevision() const;
  void AddRevision(std::unique_ptr<TQELRevisionData> ARevision);
  void RemoveRevision();

  bool Has(int32_t AId) const { return Find(AId) >= 0; }
  TQELPapId GetItemType(int32_t AIndex) const;

  void ColorRGB(uint8_t R, uint8_t G, uint8_t B);
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AValue);

  // Style-aware getters (see the paragraph style and its based-on chain).
  TQELPapTextAlign GetStyleAlignment() const;
  uint32_t GetStyleColor() const;
  double GetStyledIndentLeft() const;
  double GetStyledIndentHanging() const;
  int32_t GetStyledOutlineLevel() const;
  double GetStyledSpaceBefore() const;
  double GetStyledSpaceAfter() const;

  // Where the list number stands, points: where the first line begins.
  double NumberingNumIndent() const;
  // Where the text after the list number starts: the left indent (own, else
  // the list level's, else 0).
  double NumberingTextIndent() const;

 private:
  TQELDocPropBorder* GetBorder(int32_t AId) const;
  TQELDocPropBorder* AddBorder(int32_t AId);
  double StyledChainValue(int32_t AId) const;
};

class TQELPAPXStack : public TObject {
 public:
  // Pushes a copy of APAPX over the same resolved record.
  void Push(const TQELPAPX* APAPX);
  // Removes the top copy and copies it back into APAPX (nothing when empty).
  void Pop(TQELPAPX* APAPX);
  TQELPAPX* Peek() const;
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TQELPAPX>> FItems;
};
