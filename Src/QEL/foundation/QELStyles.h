// A document's style sheet: named paragraph, character, table and numbering
// styles keyed by a case-insensitive style id, and the three master records
// (character, paragraph, table) that are the document defaults and the
// fallback of every property set of the document.
//
// Property sets refer to styles by object; copying sets or styles between
// sheets re-binds those references by style id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTAP.h"

class TStringList;
class TQELStyles;

enum TQELStyleType : uint8_t { astPara = 0, astCharRun, astTable, astNumbering };

class TQELStyle : public TObject {
 public:
  TQELStyles* FStyles = nullptr;    // the sheet (not owned)
  std::u16string FId;               // the key in the sheet
  std::u16string FName;             // display name
  TQELStyle* FBasedOn = nullptr;    // same sheet; not owned
  bool FDefault = false;
  int32_t FPriority = 0;
  bool FHidden = false;             // hidden from style lists until used

  explicit TQELStyle(TQELStyles* AStyles) : FStyles(AStyles) {}
  TQELStyle(const TQELStyle&) = delete;
  TQELStyle& operator=(const TQELStyle&) = delete;

  // Re-binds FBasedOn by id to this style's own sheet (nil when the sheet
  // lacks it; kept when AStyle has none), copies default, priority and
  // hidden, then the kind's own content. Id and name are not copied.
  void Assign(const TQELStyle* AStyle, TQELStyles* AStyles);
  // Marks the style as used (no longer hidden).
  void Use() { FHidden = false; }

  virtual TQELStyleType Type_() const = 0;
  // A new empty style of the same kind in the same sheet.
  virtual std::unique_ptr<TQELStyle> CreateSame() const;

  // At most this many steps along a based-on chain: a longer walk can only
  // be a cycle (hostile or broken files), so the walkers stop there.
  int32_t ChainLimit() const;

 protected:
  // Copies the kind's own content from AStyle (the same kind).
  virtual void DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) = 0;
};

class TQELParaStyle : public TQELStyle {
 public:
  TQELStyle* FNext = nullptr;  // style of the next paragraph (not owned)
  TQELStyle* FLink = nullptr;  // linked style (in DOCX files a character style; not owned)
  std::unique_ptr<TQELPAPX> FPAPX;
  std::unique_ptr<TQELCHPX> FCHPX;

  explicit TQELParaStyle(TQELStyles* AStyles);
  ~TQELParaStyle() override;
  TQELStyleType Type_() const override { return astPara; }
  // Raises "__TODO__".
  std::unique_ptr<TQELStyle> CreateSame() const override;

 protected:
  void DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) override;
};

class TQELCharStyle : public TQELStyle {
 public:
  std::unique_ptr<TQELCHPX> FCHPX;

  explicit TQELCharStyle(TQELStyles* AStyles);
  ~TQELCharStyle() override;
  TQELStyleType Type_() const override { return astCharRun; }

 protected:
  void DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) override;
};

class TQELTableStyle : public TQELStyle {
 public:
  std::unique_ptr<TQELCHPX> FCHPX;
  std::unique_ptr<TQELPAPX> FPAPX;
  std::unique_ptr<TQELTAPX> FTAPX;
  std::unique_ptr<TQELTableStyleProps> FProps;     // created on demand
  std::unique_ptr<TQELTableCellProps> FCellProps;  // created on demand

  explicit TQELTableStyle(TQELStyles* AStyles);
  ~TQELTableStyle() override;
  TQELStyleType Type_() const override { return astTable; }
  TQELTableStyleProps* AddProps();
  TQELTableCellProps* AddCellProps();

  // Calls AVisit(AStyle, APart) for every set of formatting the style gives
  // a cell that AParts select, in the order they apply: part by part, each
  // along the based-on chain from its root (a style's part over the same
  // part of its base). APart nil stands for a style's own sets (FCHPX,
  // FPAPX, FCellProps), which are the whole table's before its wholeTable
  // part.
  template <class TVisit>
  void VisitParts(const TQELTableStyleParts& AParts, TVisit&& AVisit) const
  {
    std::array<const TQELTableStyle*, 64> chain{};
    const size_t n = Chain(chain);
    for (const TQELTableStylePropsType part : AParts)
      for (size_t i = n; i-- > 0;) {
        const TQELTableStyle* style = chain[i];
        if (part == atsptWholeTable) AVisit(*style, static_cast<const TQELTableStyleProp*>(nullptr));
        if (style->FProps)
          for (const auto& p : *style->FProps)
            if (p->FType == part) AVisit(*style, static_cast<const TQELTableStyleProp*>(p.get()));
      }
  }

 protected:
  // The three sets, the conditional parts and the cell properties.
  void DoAssign(const TQELStyle* AStyle, TQELStyles* AStyles) override;

 private:
  // This style and the table styles it is based on, this one first; the
  // count (a cycle ends at the array's size).
  size_t Chain(std::array<const TQELTableStyle*, 64>& AChain) const;
};

class TQELNumberingStyle : public TQELStyle {
 public:
  using TQELStyle::TQELStyle;
  TQELStyleType Type_() const override { return astNumbering; }

 protected:
  void DoAssign(const TQELStyle*, TQELStyles*) override {}
};

class TQELStyles : public TObject {
 public:
  // Master records (declared before the styles: every style's sets are
  // created over them, so they outlive the styles).
  std::unique_ptr<TQELTAP> FMasterTAP;
  std::unique_ptr<TQELPAP> FMasterPAP;
  std::unique_ptr<TQELCHP> FMasterCHP;
  std::u16string FMajorFont;
  std::u16string FMinorFont;

  TQELStyles();
  TQELStyles(const TQELStyles&) = delete;
  TQELStyles& operator=(const TQELStyles&) = delete;
  ~TQELStyles() override;

  // Frees all styles and resets the master records.
  void Clear();

  // A new style of kind AType named AName whose id is AName with "1"
  // appended while the sheet already has that id.
  TQELStyle* Add(std::u16string_view AName, TQELStyleType AType);
  // A new style with that id and name; the id is not checked.
  TQELStyle* Add(std::u16string_view AId, std::u16string_view AName, TQELStyleType AType);
  TQELParaStyle* AddPara(std::u16string_view AName);
  TQELParaStyle* AddPara(std::u16string_view AId, std::u16string_view AName);
  TQELCharStyle* AddChar(std::u16string_view AName);
  TQELCharStyle* AddChar(std::u16string_view AId, std::u16string_view AName);
  TQELTableStyle* AddTable(std::u16string_view AName);
  TQELTableStyle* AddTable(std::u16string_view AId, std::u16string_view AName);
  TQELNumberingStyle* AddNumbering(std::u16string_view AName);
  TQELNumberingStyle* AddNumbering(std::u16string_view AId, std::u16string_view AName);

  // This sheet's style with AStyle's id; else its style of AStyle's kind
  // named like AStyle; else a new copy of AStyle (its kind, named like it,
  // id derived from the name). AStyles is AStyle's sheet.
  TQELStyle* AddIfNotHas(const TQELStyle* AStyle, TQELStyles* AStyles);
  // Adds copies of AStyles' styles whose kind and name (ignoring case) this
  // sheet does not have yet, keeping id and name. Master records and theme
  // fonts are left alone.
  void Append(const TQELStyles* AStyles);
  // Replaces the styles by copies of AStyles' (same ids and names), then
  // copies the master records and theme fonts.
  void Assign(const TQELStyles* AStyles);

  int32_t Count() const { return int32_t(FItems.size()); }
  // Frees the style at a 0-based position (EListError on a bad index);
  // whatever refers to it must let go of it first.
  void Delete(int32_t AIndex);
  // The style at a 0-based position (EListError on a bad index).
  TQELStyle* GetStyle(int32_t AIndex) const;
  // Adds every id with its style object (the list does not own them).
  void GetAllStyles(TStringList* AList) const;
  // The first style whose id equals AId ignoring case; nil when none.
  TQELStyle* Find(std::u16string_view AId) const;
  // Find for a style meant to be of that kind; the kind is not checked (a
  // paragraph style's linked character style is looked up with GetParas).
  TQELStyle* GetParas(std::u16string_view AId) const { return Find(AId); }
  TQELStyle* GetCharRuns(std::u16string_view AId) const { return Find(AId); }
  TQELStyle* GetTables(std::u16string_view AId) const { return Find(AId); }
  TQELStyle* GetNumbering(std::u16string_view AId) const { return Find(AId); }
  // The first style in sheet order of kind AType named AName (ignoring case).
  TQELStyle* FindByName(std::u16string_view AName, TQELStyleType AType) const;
  // The first default style of the kind, else the first of the kind, else nil.
  TQELStyle* FindDefault(TQELStyleType AType) const;
  TQELParaStyle* DefaultPara() const;
  TQELCharStyle* DefaultChar() const;
  TQELTableStyle* DefaultTable() const;
  // Clears the default flag of every style of AStyle's kind, then sets AStyle's.
  void SetDefault(TQELStyle* AStyle);

 private:
  TQELStyle* AddStyle(std::unique_ptr<TQELStyle> AStyle);
  std::unique_ptr<TQELStyle> NewStyle(TQELStyleType AType);
  // Copies ASrc's styles listed in ATodo (already added here) in two passes.
  void CopyStyles(const std::vector<std::pair<const TQELStyle*, TQELStyle*>>& ATodo);

  std::vector<std::unique_ptr<TQELStyle>> FItems;
  // Case-folded id -> first style with that id.
  std::unordered_map<std::u16string, TQELStyle*> FIndex;
};
