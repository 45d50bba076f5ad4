// Laid-out rows: layout breaks each paragraph into rows and stores them on
// the paragraph (TQELPhyRows) so that painting, hit testing and caret
// placement need no new layout; a page keeps the rows placed on it
// (TQELPhyRowsList, not owning). Metrics are device pixels in single
// precision. Lookups are binary searches: rows must be in ascending order of
// FLogPos1 within a paragraph and of y on a page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Lists.h"
#include "Platform/Sets.h"
#include "Platform/Types.h"

class TQELCharRun;
class TQELParaData;

enum TQELPhyRowFlag : uint8_t { aprfDirty = 0, aprfFirst, aprfLast, aprfPageBreak, aprfHasFootnote };
using TQELPhyRowFlags = TSet<TQELPhyRowFlag>;

class TQELPhyRow : public TObject {
 public:
  TQELPhyRow() = default;
  TQELPhyRow(const TQELPhyRow&) = delete;
  TQELPhyRow& operator=(const TQELPhyRow&) = delete;

  // Copies the content fields; the placement (FPagWidth, FXOffset, FCol,
  // FColX, FY), FBreakCharExtra and FPara stay.
  void Assign(const TQELPhyRow* Row);
  bool Empty() const { return !FCR1 || !FCR2; }
  bool SameCR() const { return FCR1 == FCR2; }
  int32_t FirstPos() const;
  // The position just after the row's last character; 0 without FCR2.
  int32_t LastPos() const;
  int32_t Len() const;
  std::u16string PlainText() const;
  float GetHeight() const { return FAscent + FDescent; }
  float GetY1() const { return FY - FAscent; }
  float GetY2() const { return FY + FDescent + 1; }
  float GetX() const { return FColX + FXOffset; }
  bool GetIsFirst() const { return FFlags.Contains(aprfFirst); }
  bool GetIsPageBreak() const { return FFlags.Contains(aprfPageBreak); }
  void SetIsPageBreak(bool Value);
  // Justification: spreads what is missing of AWidth over the row's spaces
  // unless the row is 15 % or more short.
  void CollectBreakChars(float AWidth);

  float FWidth = 0;
  float FPagWidth = 0;
  float FXOffset = 0;
  int32_t FCol = -1;
  float FColX = 0;
  float FY = 0;
  float FAscent = 0, FDescent = 0, FLineHeight = 0;
  TQELCharRun* FCR1 = nullptr;  // not owned
  TQELCharRun* FCR2 = nullptr;  // not owned
  int32_t FCRPos1 = 0, FCRPos2 = 0;  // 1-based inside FCR1 / FCR2
  int32_t FLogPos1 = 0;
  TQELPhyRowFlags FFlags{aprfDirty};
  float FBreakCharExtra = 0;
  TObject* FPara = nullptr;  // not owned
};

class TQELPhyRows : public TObjectList<TQELPhyRow> {
 public:
  TQELPhyRows();
  ~TQELPhyRows() override;

  void Clear();
  TQELPhyRow* Add();
  TQELPhyRow* GetItems(int32_t Index) const { return TObjectList<TQELPhyRow>::GetItems(Index); }
  TQELPhyRow* First() const { return Count() > 0 ? GetItems(0) : nullptr; }
  TQELPhyRow* Last() const { return Count() > 0 ? GetItems(Count() - 1) : nullptr; }
  // Puts Row (owned from now on) at Index, freeing the row it replaces.
  void Replace(int32_t Index, TQELPhyRow* Row) { SetItems(Index, Row); }
  void SetFirstLast();
  void ClearFirstLast();
  void ClearColX(int32_t AStartRow);
  void OffsetRows(float ADelta);
  void UpdateArea();
  double GetY1() const;
  // The row showing paragraph position Pos, -1 when none.
  int32_t FindRow(int32_t Pos) const;
  // The row containing the pixel point; ABestH / ABest keep the nearest
  // miss (callers start ABestH at 2147483647).
  int32_t Find(double AX, double AY, double& ABestH, int32_t& ABest) const;
  int32_t Find(int32_t AFirst, int32_t ALast, double AX, double AY, double& ABestH, int32_t& ABest) const;

  double FWidth = 0;
  double FHeight = 0;
  std::unique_ptr<TQELParaData> FParaData;
};

class TQELPhyRowsList : public TObjectList<TQELPhyRow> {
 public:
  TQELPhyRowsList() : TObjectList<TQELPhyRow>(false) {}
  using TObjectList<TQELPhyRow>::Add;
  void Add(const TQELPhyRows* ARows);
  // The row of the page at vertical pixel position AY.
  int32_t Find(double AY) const { return Find(0, Count() - 1, AY); }
  int32_t Find(int32_t AFirst, int32_t ALast, double AY) const;
  double Height() const;
};
