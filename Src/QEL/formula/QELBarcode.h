// Barcode kinds and the bar generator of the one-dimensional kinds.
//
// Graphics store a kind and readers look kinds up by name. TQELBarcode turns
// a text into the module string of a one-dimensional barcode: the drawing
// device creates one per barcode it paints, sets the kind and the text, asks
// for the module string (MakeData) and, when the text was valid, expands it
// into one value per narrow module column (DoLines). The two-dimensional
// kind abctQR is only a member of the enumeration here; the drawing device
// encodes QR codes itself.
//
// A module string is a text over these characters: "0".."3" a space of
// width FModules[0..3]; "5".."8" a full bar of that width; "A".."D" a
// half-height bar of that width.
//
// MakeData never changes FText: trimming, check digits and padding happen
// on a working copy, and FTextCS receives the text the bars carry (with its
// check digits) for the human-readable line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Types.h"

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

// A factor per kind that scales the width available to the human-readable
// text under the bars; 1.0 for every kind.
extern const std::array<double, QELBarcodeTypeCount> QELBarcodeTextWidthAdjust;

// The kind whose table name equals AName, letter case ignored (the first
// match wins); abctUnknown when none matches.
TQELBarcodeType QELBarcodeTypeByName(std::u16string_view AName);

// Scoped: the value names are too common to stand alone.
enum class TQELBarLineType : uint8_t { white = 0, black, black_half };
enum TQELCheckSumMethod : uint8_t { csmNone = 0, csmModulo10 };

class TQELBarcode : public TObject {
 public:
  // EAN-13, check digit on (modulo 10), module 1, ratio 2.0, empty texts.
  TQELBarcode();

  // Copies text, module, ratio, kind and the check-digit settings.
  void Assign(const TQELBarcode* Source);
  // FText := S; FTextCS := S.
  void SetText(const std::u16string& S);
  // The module string of FText (empty when the text cannot be encoded, and
  // FValid is then False). Raises "TQELBarcode: wrong BarcodeType" for
  // abctUnknown (with a digits-only text) and abctQR.
  std::u16string MakeData();
  // One entry per narrow module column of AData: 255 full bar, 127
  // half-height bar, 0 space; one final 0 entry closes the list.
  void DoLines(const std::u16string& AData, std::vector<int32_t>& ALines) const;
  // MakeData, then the total width of its modules.
  int32_t GetWidth();
  // Width and line type of one module character; "TQELBarcode: internal
  // Error" for a character outside "0".."3", "5".."8", "A".."D".
  void OneBarProps(char16_t Code, int32_t& Width, TQELBarLineType& LineType) const;

  int32_t FModul = 1;       // width of the narrow module, pixels
  double FRatio = 2.0;      // wide-to-narrow ratio
  std::u16string FText;     // the text to encode (MakeData keeps it)
  std::u16string FTextCS;   // the text the bars carry, check digits included
  TQELBarcodeType FType = abctEAN13;
  bool FCheckSum = true;
  TQELCheckSumMethod FCheckSumMethod = csmModulo10;
  bool FValid = false;
  std::array<uint8_t, 4> FModules{1, 2, 3, 4};

 private:
  void MakeModules();
  // The encoders work on ACode (a trimmed copy of FText) and set FTextCS.
  std::u16string Code_2_5_interleaved(std::u16string ACode);
  std::u16string Code_2_5_industrial(const std::u16string& ACode);
  std::u16string Code_2_5_matrix(const std::u16string& ACode);
  std::u16string Code_39(const std::u16string& ACode);
  std::u16string Code_39Extended(const std::u16string& ACode);
  std::u16string Code_128(std::u16string ACode, bool AEAN);
  std::u16string Code_93(const std::u16string& ACode);
  std::u16string Code_93Extended(const std::u16string& ACode);
  std::u16string Code_MSI(const std::u16string& ACode);
  std::u16string Code_PostNet(const std::u16string& ACode);
  std::u16string Code_Codabar(const std::u16string& ACode);
  std::u16string Code_EAN8(const std::u16string& ACode);
  std::u16string Code_EAN13(const std::u16string& ACode);
  std::u16string Code_UPC_A(const std::u16string& ACode);
  std::u16string Code_UPC_E(const std::u16string& ACode, bool AE1);
  std::u16string Code_Supp2(const std::u16string& ACode);
  std::u16string Code_Supp5(const std::u16string& ACode);
  // The text with its check digit for kinds that have exactly AN digits
  // before it; FValid tells whether the length was right. With FCheckSum
  // off the text must carry its check digit already (AN + 1 digits).
  std::u16string DoChecksum(const std::u16string& ACode, size_t AN);
};

// The modulo-10 check digit of the digits of AText (weights 3 and 1
// alternating from the rightmost digit, which has weight 3); characters
// that are no digits count 0.
char16_t QELBarcodeModulo10(std::u16string_view AText);
