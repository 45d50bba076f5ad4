// Barcode kinds.
//
// Only the kinds and their names live here so far: graphics store a kind and
// readers look kinds up by name. The bar patterns themselves (TQELBarcode)
// belong to the barcode generator, which fills in this unit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum TQELBarcodeType : uint8_t {
  abctUnknown = 0,
  abct2_5_interleaved,
  abct2_5_industrial,
  abct2_5_matrix,
  abct39,
  abct39Extended,
  abct128A,
  abct128B,
  abct128C,
  abct93,
  abct93Extended,
  abctMSI,
  abctPostNet,
  abctCodabar,
  abctEAN8,
  abctEAN13,
  abctUPC_A,
  abctUPC_E0,
  abctUPC_E1,
  abctUPC_Supp2,
  abctUPC_Supp5,
  abctEAN128A,
  abctEAN128B,
  abctEAN128C,
  abctQR,
};
inline constexpr int QELBarcodeTypeCount = 25;

struct TQELBarcodeName {
  std::u16string_view Name;
  bool DigitsOnly;  // the kind encodes digits only
};

// Name and digits-only flag of each kind, indexed by TQELBarcodeType. The
// names are the stored ones (" Unknown " with its blanks, "Codebar").
extern const std::array<TQELBarcodeName, QELBarcodeTypeCount> QELBarcodeNames;
