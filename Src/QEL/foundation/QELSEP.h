// Section properties: page size, margins, header and footer distances,
// gutter and text columns. Every section points at the document's master
// section; a negative stored distance means "not set here" and is answered
// from the master. In web layout the page size comes from the document
// properties and all four margins from the section's web margin.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELDOP.h"

enum TQELSEPType : uint8_t {
  astUndefined = 0,
  astContinous,
  astEvenPage,
  astOddPage,
  astNextColumn,
  astNextPage,
};

class TQELSEPCol : public TObject {
 public:
  double FWidth = 0;  // column width
  double FSpace = 0;  // space after the column
  double FXOffs = 0;  // offset of the column from the left margin
  // Width and space exactly equal (the offset is not compared).
  bool Equal(const TQELSEPCol* ACol) const { return FWidth == ACol->FWidth && FSpace == ACol->FSpace; }
};

class TQELSEPCols : public TObjectList<TQELSEPCol> {
 public:
  using TObjectList<TQELSEPCol>::Add;
  // Appends a column placed after the previous one (its offset plus its
  // width and space); the first column is at 0.
  TQELSEPCol* Add(double AWidth, double ASpace);
  void Assign(const TQELSEPCols* ACols);
  bool Equal(const TQELSEPCols* ACols) const;
  // The mean of the columns' spaces; 0 without columns.
  double AverageColSpace() const;
};

class TQELSEP : public TObject {
 public:
  TQELSEP* FMasterSEP = nullptr;  // answers unset values (not owned)
  TQELDOP* FDOP = nullptr;        // not owned
  TQELSEPType FType = astUndefined;
  int32_t FPageCode = 0;          // printer paper code; negative = from the master
  double FPageWidth = -1;
  double FPageHeight = -1;
  std::unique_ptr<TQELSEPCols> FCols;  // empty = one column
  double FMargLeft = -1;
  double FMargTop = -1;
  double FMargRight = -1;
  double FMargBottom = -1;
  double FMargHeader = 0;
  double FMargFooter = 0;
  double FMargWeb = 18.0;  // all four margins in web layout
  double FGutter = 0;
  bool FTitlePg = false;
  bool FBiDi = false;

  TQELSEP(TQELSEP* AMasterSEP, TQELDOP* ADOP);
  TQELSEP(const TQELSEP&) = delete;
  TQELSEP& operator=(const TQELSEP&) = delete;
  ~TQELSEP() override;

  // No columns; page size and margins from the master; web margin 18.
  void Clear();

  double GetPageWidth() const;
  double GetPageHeight() const;
  double GetMargLeft() const;
  double GetMargTop() const;
  double GetMargRight() const;
  double GetMargBottom() const;
  double GetMargHeader() const;
  double GetMargFooter() const;
  double GetGutter() const;
  int32_t GetPageCode() const;
  // The stored values (possibly negative).
  double _GetPageWidth() const { return FPageWidth; }
  double _GetPageHeight() const { return FPageHeight; }
  // A negative value makes the getters answer the master's value.
  void SetPageWidth(double AWidth) { FPageWidth = AWidth; }
  void SetPageHeight(double AHeight) { FPageHeight = AHeight; }
  double GetClientWidth() const;
  double GetClientHeight() const;
  // Stored top margin minus stored header distance (no inheritance).
  double GetHeightHeader() const;
  double GetHeightFooter() const;
  bool GetLandscape() const;
  void SetLandscape(bool AValue);
  void ZeroMargs();
  // Clamps the stored page size to 100..300000 and the margins and
  // distances to 0..half the page.
  void CheckValues();
  // ACount < 2: one column (no list); else ACount equal columns spaced
  // ASpace across the client width. EQELLimitError "Too many section
  // columns" above the limit SectionColumns (Platform/QELLimits.h): a count
  // read from a file cannot allocate without bound.
  void AddCols(int32_t ACount, double ASpace);
  void ClearCols();
  // Copies type, paper code, page size, columns, the six margins and
  // distances and the document-properties link.
  void Assign(const TQELSEP* ASEP);
  std::unique_ptr<TQELSEP> Clone() const;
  bool Equal(const TQELSEP* ASEP) const;

 private:
  bool Web() const { return FDOP && FDOP->FWebLayout; }
  double Inherited(double AOwn, double TQELSEP::*AField) const;
};
