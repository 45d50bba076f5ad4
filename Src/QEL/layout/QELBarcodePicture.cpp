/*
 * Turns a barcode graphic into a PNG picture. The size in points is first converted to a limited
 * pixel size, then the barcode is drawn on a device from the class factory, copied into a bitmap
 * and encoded. QELBarcodePicture wraps that stream in a picture object, and TQELBarcodePictures
 * keeps such pictures under a key of the properties that shape the image. An unusable size or a
 * failed drawing step shows up as false or a null picture.
 */
#include "QEL/layout/QELBarcodePicture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// A drawing device of the class factory; nil when none is registered.
std::unique_ptr<TQELGDI> BarcodePictureDevice()
{
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  // Ownership passes on only after the cast succeeds; an object of another class is still
  // destroyed by obj.
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  if (!gdi) return nullptr;
  obj.release();
  return std::unique_ptr<TQELGDI>(gdi);
}

// The text of a double's bits, for keys that must tell every value apart.
std::u16string BarcodePictureBits(double AValue)
{
  return IntToStr(int64_t(std::bit_cast<uint64_t>(AValue)));
}

}  // namespace

bool QELBarcodePictureSize(const TQELGraphicBarcode* ABarcode, int32_t& AWidth, int32_t& AHeight, double& APPI)
{
  AWidth = AHeight = 0;
  APPI = 0;
  if (!ABarcode) return false;
  const double w = ABarcode->GetWidth(), h = ABarcode->GetHeight();
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return false;
  // Pixels at the full resolution, then the resolution lowered until both
  // sides and the area fit.
  double ppi = BarcodePicturePPI;
  const double fw = w * ppi / 72.0, fh = h * ppi / 72.0;
  double scale = 1.0;
  scale = std::min(scale, BarcodePictureMaxSide / fw);
  scale = std::min(scale, BarcodePictureMaxSide / fh);
  // The area shrinks with the square of the scale, hence the root: four times the permitted pixels
  // calls for a scale of one half.
  scale = std::min(scale, std::sqrt(double(BarcodePictureMaxPixels) / fw / fh));
  ppi *= scale;
  // Rounds to the nearest pixel but keeps at least one, so a very thin barcode doesn't vanish.
  AWidth = int32_t(std::clamp(std::floor(w * ppi / 72.0 + 0.5), 1.0, double(BarcodePictureMaxSide)));
  AHeight = int32_t(std::clamp(std::floor(h * ppi / 72.0 + 0.5), 1.0, double(BarcodePictureMaxSide)));
  APPI = ppi;
  return true;
}

bool QELBarcodeToPng(const TQELGraphicBarcode* ABarcode, TStream& AOut)
{
  int32_t w = 0, h = 0;
  double ppi = 0;
  if (!QELBarcodePictureSize(ABarcode, w, h, ppi)) return false;
  try {
    std::unique_ptr<TQELGDI> gdi = BarcodePictureDevice();
    if (!gdi) return false;
    gdi->SetSize(w, h);
    uint32_t* pixels = gdi->GetBitmap();
    if (!pixels || gdi->FWidth != w || gdi->FHeight != h) return false;
    // The device's resolution becomes the picture's, so that the caption's
    // font size in points has its size relative to the bars.
    gdi->FZoom = 1.0;
    // Read while the zoom is 1, so that the division below yields the full factor: 300 wanted on a
    // base of 96 gives 3.125.
    const int32_t basePPI = gdi->PixelsPerInchX();
    if (basePPI <= 0) return false;
    gdi->FZoom = ppi / basePPI;

    // A fill value above 0xFFFFFF is no plain RGB colour and is painted white, like an unfilled
    // barcode.
    gdi->SetPaintColor(ABarcode->FFilled && ABarcode->FFillColor <= 0xFFFFFF ? ABarcode->FFillColor : 0xFFFFFF);
    gdi->RectangleF(0, 0, w, h);
    // DrawBarcode stores a fitted font size into the graphic: a copy takes it.
    TQELGraphicBarcode copy(nullptr, ABarcode->FBarcodeType);
    copy.SetText(ABarcode->GetText());
    copy.FFontsize = ABarcode->FFontsize;
    gdi->DrawBarcode(0, 0, w, h, &copy);

    std::unique_ptr<TQELBitmap> bmp = QELCreate<TQELBitmap>();
    bmp->SetPixSize(w, h);
    if (bmp->GetPixWidth() != w || bmp->GetPixHeight() != h || !bmp->BeginScanlines()) return false;
    // The buffer is fetched again after drawing instead of relying on the earlier pointer.
    pixels = gdi->GetBitmap();
    if (!pixels) {
      bmp->EndScanlines();
      return false;
    }
    // The device buffer is read as w pixels of four bytes per row without padding; the target
    // address is asked for row by row.
    for (int32_t y = 0; y < h; ++y) std::memcpy(bmp->GetScanline(y), pixels + size_t(y) * size_t(w), size_t(w) * 4);
    bmp->EndScanlines();
    TMemoryStream png;
    bmp->SaveToStream(png, aptPNG);
    if (png.GetSize() == 0) return false;
    png.SetPosition(0);
    // AOut is written only once the PNG is complete, so the earlier failures leave it untouched.
    AOut.CopyFrom(png, png.GetSize());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<TQELPicture> QELBarcodePicture(const TQELGraphicObj* AGraphic)
{
  const auto* barcode = dynamic_cast<const TQELGraphicBarcode*>(AGraphic);
  int32_t w = 0, h = 0;
  double ppi = 0;
  if (!barcode || !QELBarcodePictureSize(barcode, w, h, ppi)) return nullptr;
  auto picture = std::make_shared<TQELBarcodePicture>(w, h);
  if (!QELBarcodeToPng(barcode, picture->GetOrigData())) return nullptr;
  // Rewinds the stream, whose position is at the end after writing, so that a reader starts at the
  // first byte.
  picture->GetOrigData().SetPosition(0);
  if (const TQELGraphicBMPCanvas* canvas = barcode->GetCanvas(); canvas && !canvas->FIdName.empty())
    picture->FIdName = canvas->FIdName;
  picture->SetOrigType(aptPNG);
  return picture;
}

TQELPicture* TQELBarcodePictures::Get(const TQELGraphicBarcode* ABarcode)
{
  int32_t w = 0, h = 0;
  double ppi = 0;
  if (!QELBarcodePictureSize(ABarcode, w, h, ppi)) return nullptr;
  const bool filled = ABarcode->FFilled && ABarcode->FFillColor <= 0xFFFFFF;
  // The text comes last because it may itself contain "|"; the fields before it can't, so
  // different barcodes don't run into the same key.
  const std::u16string key = IntToStr(int32_t(ABarcode->FBarcodeType)) + u"|" + IntToStr(w) + u"x" + IntToStr(h) +
                             u"|" + BarcodePictureBits(ABarcode->FFontsize) + u"|" +
                             (filled ? IntToStr(int64_t(ABarcode->FFillColor)) : std::u16string(u"-")) + u"|" +
                             ABarcode->GetText();
  auto it = FItems.find(key);
  // A null picture is stored as well, so a barcode that failed once is not drawn again on each
  // request. FItems shares ownership, and the caller gets a plain pointer it must not delete.
  if (it == FItems.end()) it = FItems.emplace(key, QELBarcodePicture(ABarcode)).first;
  return it->second.get();
}
