// Pictures of barcodes for written documents.
//
// A barcode graphic has no image of its own: every device paints it from
// its kind and text (TQELGDI::DrawBarcode), and the canvas picture it sits
// on is shared by all barcodes of one pixel size. A file read by other
// programs needs an image of each barcode, so the writers ask for one here:
// the barcode alone, painted through a drawing device of the class factory
// onto an opaque bitmap of the barcode's size, kept as PNG bytes.
//
// The image has BarcodePicturePPI pixels per inch of the barcode's size in
// points (bars of whole pixels that scanners read), fewer for a barcode so
// large that the bitmap would pass BarcodePictureMaxSide pixels on a side or
// BarcodePictureMaxPixels in all. Painting never changes the graphic (a
// font size still to be fitted is fitted on a copy).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "QEL/foundation/QELGraphics.h"

class TStream;

inline constexpr int32_t BarcodePicturePPI = 300;
inline constexpr int32_t BarcodePictureMaxSide = 4000;
inline constexpr int64_t BarcodePictureMaxPixels = 4000000;

// The pixel size of ABarcode's picture (rules above). False for a graphic
// whose width or height is not a finite positive number of points.
bool QELBarcodePictureSize(const TQELGraphicBarcode* ABarcode, int32_t& AWidth, int32_t& AHeight, double& APPI);

// Paints ABarcode as above and writes the PNG bytes at AOut's position.
// False, with nothing written, for a barcode without a usable size, or when
// the class factory makes no drawing device or no bitmap (a host without a
// back end); failures of the back end are not raised.
bool QELBarcodeToPng(const TQELGraphicBarcode* ABarcode, TStream& AOut);

// The picture a writer stores for a barcode: outside any picture store,
// type PNG, named after the barcode's canvas (its bitmap stays empty; the
// size answered is the PNG's). Nil for a graphic that is no barcode and
// when QELBarcodeToPng fails.
class TQELBarcodePicture : public TQELPicture {
 public:
  TQELBarcodePicture(int32_t AWidth, int32_t AHeight) : TQELPicture(nullptr), FPixWidth(AWidth), FPixHeight(AHeight) {}
  int32_t GetHeight() override { return FPixHeight; }
  int32_t GetWidth() override { return FPixWidth; }

 private:
  int32_t FPixWidth;
  int32_t FPixHeight;
};
std::shared_ptr<TQELPicture> QELBarcodePicture(const TQELGraphicObj* AGraphic);

// The barcode pictures of one save: equal barcodes (kind, text, font size,
// fill and pixel size) share one picture, so a package stores one image
// for them; different barcodes never share. The pictures live until Clear
// or the end of the object.
class TQELBarcodePictures {
 public:
  // ABarcode's picture; nil as for QELBarcodePicture.
  TQELPicture* Get(const TQELGraphicBarcode* ABarcode);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::map<std::u16string, std::shared_ptr<TQELPicture>> FItems;
};
