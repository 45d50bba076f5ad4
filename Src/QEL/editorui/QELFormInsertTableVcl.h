// The insert table dialog: a column count (1-20) and a row count (1-2000).
#pragma once

#include <cstdint>

#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TfrmInsertTable : public TForm {
 public:
  explicit TfrmInsertTable(TComponent* AOwner = nullptr);
  ~TfrmInsertTable() override;

  // Modal; the counts start at ACols and ARows (clamped). On OK they
  // receive the two positions, so always 1-20 columns and 1-2000 rows: a
  // number typed into an edit counts, clamped to its range; text without
  // a number keeps the last position. True on OK.
  bool Execute(int32_t& ACols, int32_t& ARows);

  TEdit* edColumns = nullptr;
  TUpDown* udCols = nullptr;
  TEdit* edRows = nullptr;
  TUpDown* udRows = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};

// Reads the up-down's associated edit into its position (clamped); text
// that starts with no number leaves the position as it is.
void QELSyncUpDownFromEdit(TUpDown& AUpDown, const TEdit& AEdit);
