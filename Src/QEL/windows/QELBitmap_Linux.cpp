/*
 * Keeps a bitmap as a Cairo image surface and converts between its premultiplied pixels and the
 * straight RGBA bytes that the codecs use. Loading goes from the stream through signature
 * detection and a decoder to SetRawImage; saving goes through ToRawImage and an encoder.
 * Operations that replace the pixels fill a new surface first and release the old one last, so a
 * failed allocation leaves the bitmap intact. Direct pixel access needs a flush before it and,
 * after writing, a dirty mark. The metafile class just stores its bytes.
 */
#include "QEL/windows/QELBitmap_Linux.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "Platform/QELLimits.h"
#include "Platform/Streams.h"

namespace {

// What a failed decode does, by the type the caller named.
enum class TFailPolicy { Raise, Swallow };

// The size limits are checked before Cairo allocates. Cairo reports failure through a surface in
// an error state rather than a null pointer, so the status is tested and that surface destroyed
// too. A new surface starts with all bytes zero, that is, transparent. The caller owns the result.
cairo_surface_t* NewSurface(int32_t AWidth, int32_t AHeight)
{
  CheckImageSize(AWidth, AHeight);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EQELImageError(u"Cannot create a bitmap of this size");
  }
  return s;
}

inline uint32_t Premultiply(uint8_t R, uint8_t G, uint8_t B, uint8_t A)
{
  // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
  // 100. Unpremultiply turns that 100 back into 199, so a translucent colour may not survive a
  // round trip exactly.
  auto mul = [A](uint8_t C) { return uint32_t((unsigned(C) * A + 127) / 255); };
  return (uint32_t(A) << 24) | (mul(R) << 16) | (mul(G) << 8) | mul(B);
}

// Premultiplied native pixel to straight 0xAARRGGBB.
inline uint32_t Unpremultiply(uint32_t APixel)
{
  const unsigned a = APixel >> 24;
  if (a == 255) return APixel;
  // Alpha 0 holds no colour to recover, and this return also keeps the division below from
  // dividing by zero.
  if (a == 0) return 0;
  // The cap matters when a channel exceeds its alpha: 200 at alpha 100 would give 510, which would
  // spill into the neighbouring channel once shifted.
  auto div = [a](unsigned C) { return std::min(255u, (C * 255 + a / 2) / a); };
  return (uint32_t(a) << 24) | (div((APixel >> 16) & 0xFF) << 16) | (div((APixel >> 8) & 0xFF) << 8) |
         div(APixel & 0xFF);
}

// The decoder for a picture type; Unknown for types that load nothing.
TQELImageFormat FormatOfType(TQELPictureType AType)
{
  switch (AType) {
    case aptBMP: return TQELImageFormat::BMP;
    case aptPNG: return TQELImageFormat::PNG;
    case aptJPG: return TQELImageFormat::JPEG;
    case aptTIF: return TQELImageFormat::TIFF;
    default: return TQELImageFormat::Unknown;
  }
}

// JPEG and TIFF failures are swallowed; other formats, Unknown included, raise.
TFailPolicy PolicyOf(TQELImageFormat AFormat)
{
  return (AFormat == TQELImageFormat::JPEG || AFormat == TQELImageFormat::TIFF) ? TFailPolicy::Swallow
                                                                                : TFailPolicy::Raise;
}

std::string ReadWholeStream(TStream& AStream)
{
  // The whole stream is read whatever position the caller left it at. The size is compared with
  // the limit before any byte is read, so an oversized stream is refused without being held in
  // memory.
  AStream.Seek(0, soBeginning);
  const int64_t size = AStream.GetSize();
  if (size > QELLimit(TQELLimit::ImageStreamBytes)) {
    QELLimitHit(TQELLimit::ImageStreamBytes);
    throw EQELImageError(u"Image is too large");
  }
  AStream.Seek(0, soBeginning);
  return AStream.ReadRemaining();
}

}  // namespace

// ---- TQELBitmapLinux -------------------------------------------------------------

TQELBitmapLinux::~TQELBitmapLinux()
{
  Release();
}

// Leaves the empty state: null pointers and a 0 x 0 size. It may be called repeatedly, and a
// cairo_t* handed out by GetDC is invalid afterwards.
void TQELBitmapLinux::Release()
{
  if (FCR) cairo_destroy(FCR);
  if (FSurface) cairo_surface_destroy(FSurface);
  FCR = nullptr;
  FSurface = nullptr;
  FPixWidth = 0;
  FPixHeight = 0;
}

int32_t TQELBitmapLinux::Stride() const
{
  return FSurface ? cairo_image_surface_get_stride(FSurface) : 0;
}

void* TQELBitmapLinux::GetHandle()
{
  return FSurface;
}

void* TQELBitmapLinux::GetDC()
{
  // The context is made on first request and reused until Release, so drawing state set by one
  // caller is still there for the next.
  if (!FCR && FSurface) FCR = cairo_create(FSurface);
  return FCR;
}

uint8_t* TQELBitmapLinux::GetScanline(int32_t AIndex)
{
  if (!FSurface || AIndex < 0 || AIndex >= FPixHeight) throw QELException(u"Scan line index out of range");
  // Drawing that Cairo still holds back must reach memory before the bytes are touched directly.
  // Whoever writes through the pointer has to mark the surface dirty afterwards, which
  // EndScanlines does.
  cairo_surface_flush(FSurface);
  return cairo_image_surface_get_data(FSurface) + size_t(AIndex) * size_t(Stride());
}

void TQELBitmapLinux::SetPixSize(int32_t APixWidth, int32_t APixHeight)
{
  if (APixWidth == FPixWidth && APixHeight == FPixHeight) return;
  if (APixWidth < 0 || APixHeight < 0) throw EQELImageError(u"Image has no pixels");
  // One zero side is enough to empty the bitmap: 0 x 50 is stored as 0 x 0.
  if (APixWidth == 0 || APixHeight == 0) {
    Release();
    return;
  }
  // Allocated while the old surface still exists, because its pixels are copied below and must
  // survive if this raises.
  cairo_surface_t* s = NewSurface(APixWidth, APixHeight);
  if (FSurface) {
    cairo_surface_flush(FSurface);
    const int32_t rows = std::min(FPixHeight, APixHeight);
    // Only the shared columns are copied, 4 bytes each. Going from 10 x 10 to 6 x 20 copies 24
    // bytes in each of 10 rows, and the other 10 rows stay transparent.
    const size_t bytes = size_t(std::min(FPixWidth, APixWidth)) * 4;
    const uint8_t* src = cairo_image_surface_get_data(FSurface);
    uint8_t* dst = cairo_image_surface_get_data(s);
    const int32_t srcStride = Stride(), dstStride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, bytes);
    cairo_surface_mark_dirty(s);
  }
  Release();
  FSurface = s;
  FPixWidth = APixWidth;
  FPixHeight = APixHeight;
}

void TQELBitmapLinux::SetRawImage(const TQELRawImage& AImage)
{
  if (AImage.Width <= 0 || AImage.Height <= 0) {
    Release();
    return;
  }
  // The loops below read 4 bytes per pixel without further checks, so the buffer must fit exactly:
  // 2 x 3 pixels need 24 bytes.
  if (AImage.Pixels.size() != size_t(AImage.Width) * size_t(AImage.Height) * 4)
    throw EQELImageError(u"Image data size mismatch");
  cairo_surface_t* s = NewSurface(AImage.Width, AImage.Height);
  uint8_t* dst = cairo_image_surface_get_data(s);
  const int32_t stride = cairo_image_surface_get_stride(s);
  const uint8_t* src = AImage.Pixels.data();
  for (int32_t y = 0; y < AImage.Height; ++y) {
    uint8_t* row = dst + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < AImage.Width; ++x, src += 4) {
      // Source bytes come as R, G, B, A and are packed into one 0xAARRGGBB word. Copying that word
      // as a whole gives Cairo its native byte order on any machine.
      const uint32_t v = AImage.Premultiplied
                             ? (uint32_t(src[3]) << 24) | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2]
                             : Premultiply(src[0], src[1], src[2], src[3]);
      std::memcpy(row + size_t(x) * 4, &v, 4);
    }
  }
  cairo_surface_mark_dirty(s);
  Release();
  FSurface = s;
  FPixWidth = AImage.Width;
  FPixHeight = AImage.Height;
}

TQELRawImage TQELBitmapLinux::ToRawImage()
{
  TQELRawImage img;
  if (!FSurface) return img;
  cairo_surface_flush(FSurface);
  img.Width = FPixWidth;
  img.Height = FPixHeight;
  // The result is tightly packed, without the padding a surface row may have, so dst simply
  // advances while each source row is located by the stride.
  img.Pixels.resize(size_t(FPixWidth) * size_t(FPixHeight) * 4);
  const uint8_t* src = cairo_image_surface_get_data(FSurface);
  uint8_t* dst = img.Pixels.data();
  for (int32_t y = 0; y < FPixHeight; ++y) {
    const uint8_t* row = src + size_t(y) * size_t(Stride());
    for (int32_t x = 0; x < FPixWidth; ++x, dst += 4) {
      uint32_t v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      v = Unpremultiply(v);
      dst[0] = uint8_t(v >> 16);
      dst[1] = uint8_t(v >> 8);
      dst[2] = uint8_t(v);
      dst[3] = uint8_t(v >> 24);
    }
  }
  return img;
}

uint32_t TQELBitmapLinux::GetPixel(int32_t AX, int32_t AY)
{
  // Points outside are answered here, before GetScanline would raise for a bad row.
  if (!FSurface || AX < 0 || AY < 0 || AX >= FPixWidth || AY >= FPixHeight) return 0;
  uint32_t v;
  std::memcpy(&v, GetScanline(AY) + size_t(AX) * 4, 4);
  return Unpremultiply(v);
}

void TQELBitmapLinux::SetPixel(int32_t AX, int32_t AY, uint32_t AARGB)
{
  // Points outside are ignored. Inside, the colour is premultiplied first, so a pixel written with
  // alpha 0 loses its colour.
  if (!FSurface || AX < 0 || AY < 0 || AX >= FPixWidth || AY >= FPixHeight) return;
  const uint32_t v = Premultiply(uint8_t(AARGB >> 16), uint8_t(AARGB >> 8), uint8_t(AARGB), uint8_t(AARGB >> 24));
  std::memcpy(GetScanline(AY) + size_t(AX) * 4, &v, 4);
  cairo_surface_mark_dirty(FSurface);
}

void TQELBitmapLinux::LoadFromStream(TStream& AStream, TQELPictureType APictType)
{
  TQELImageFormat format = FormatOfType(APictType);
  // The types that load nothing return before the stream is touched, so its position stays as it
  // was.
  if (format == TQELImageFormat::Unknown && APictType != aptUnknown) return;  // GIF, metafiles, ...
  // The policy follows the type the caller named; a file without a known
  // signature is taken as BMP.
  TFailPolicy policy = PolicyOf(format == TQELImageFormat::Unknown ? TQELImageFormat::BMP : format);
  try {
    const std::string data = ReadWholeStream(AStream);
    const TQELImageFormat sniffed = SniffImageFormat(data);
    // With no named type the signature picks both decoder and failure policy. Until that happens
    // the BMP policy holds, so an oversized stream raises.
    if (APictType == aptUnknown) {
      if (sniffed == TQELImageFormat::GIF) return;
      format = sniffed == TQELImageFormat::Unknown ? TQELImageFormat::BMP : sniffed;
      policy = PolicyOf(format);
    } else if (sniffed != format && sniffed != TQELImageFormat::Unknown && sniffed != TQELImageFormat::GIF) {
      // A picture stored under the wrong type (a JPEG named .png) is decoded
      // by what it is.
      format = sniffed;
    }
    TQELRawImage img;
    switch (format) {
      case TQELImageFormat::PNG: img = DecodePNG(data); break;
      case TQELImageFormat::JPEG: img = DecodeJPEG(data); break;
      case TQELImageFormat::TIFF: img = DecodeTIFF(data); break;
      default: img = DecodeBMP(data); break;
    }
    SetRawImage(img);
  } catch (const QELException&) {
    // A swallowed error leaves the earlier pixels in place, and the caller gets no sign of it.
    // Exceptions other than QELException pass through under either policy.
    if (policy == TFailPolicy::Raise) throw;
  }
}

void TQELBitmapLinux::SaveToStream(TStream& AStream, TQELPictureType APictType)
{
  std::string bytes;
  switch (APictType) {
    case aptBMP:
    case aptUnknown: bytes = EncodeBMP(ToRawImage()); break;
    case aptPNG: bytes = EncodePNG(ToRawImage()); break;
    case aptJPG: bytes = EncodeJPEG(ToRawImage()); break;
    case aptTIF: bytes = EncodeTIFF(ToRawImage()); break;
    default: return;
  }
  // The encoding is complete before the first byte is written, so an encoder that raises leaves
  // the stream unchanged.
  AStream.WriteString(bytes);
}

void TQELBitmapLinux::Assign(TQELBitmap* ABMP)
{
  // Assigning a bitmap to itself changes nothing.
  if (ABMP == this) return;
  if (!ABMP) throw EConvertError(u"Cannot assign a nil bitmap");
  if (auto* other = dynamic_cast<TQELBitmapLinux*>(ABMP)) {
    SetRawImage(other->ToRawImage());
  } else {
    const int32_t w = ABMP->GetPixWidth(), h = ABMP->GetPixHeight();
    if (w <= 0 || h <= 0) {
      Release();
    } else {
      if (!ABMP->BeginScanlines()) throw EConvertError(u"Cannot assign this bitmap");
      // Same pixel layout by contract: 4 bytes per pixel, rows top first.
      cairo_surface_t* s = NewSurface(w, h);
      uint8_t* dst = cairo_image_surface_get_data(s);
      const int32_t stride = cairo_image_surface_get_stride(s);
      // Rows are copied one at a time because the source's row length may differ from this
      // surface's stride.
      for (int32_t y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * stride, ABMP->GetScanline(y), size_t(w) * 4);
      ABMP->EndScanlines();
      cairo_surface_mark_dirty(s);
      Release();
      FSurface = s;
      FPixWidth = w;
      FPixHeight = h;
    }
  }
  // The inherited width and height are kept apart from the pixel size, so they are copied
  // separately, also when the source is empty.
  FWidth = ABMP->GetWidth();
  FHeight = ABMP->GetHeight();
}

std::unique_ptr<TQELBitmap> TQELBitmapLinux::CreateSame()
{
  auto bmp = std::make_unique<TQELBitmapLinux>();
  // The new bitmap gets a copy of the pixels as well as the sizes, and shares no surface with this
  // one.
  bmp->Assign(this);
  return bmp;
}

bool TQELBitmapLinux::BeginScanlines()
{
  if (!FSurface) return false;
  cairo_surface_flush(FSurface);
  return true;
}

int32_t TQELBitmapLinux::GetScanlineOffs()
{
  // The padding bytes after a row's last pixel: a stride of 40 with 10 pixels gives 0.
  return FSurface ? Stride() - 4 * FPixWidth : 0;
}

void TQELBitmapLinux::EndScanlines()
{
  // Tells Cairo that the pixels changed behind its back; otherwise it may go on using stale cached
  // content.
  if (FSurface) cairo_surface_mark_dirty(FSurface);
}

// ---- TQELMetafileLinux -----------------------------------------------------------

void* TQELMetafileLinux::GetHandle()
{
  // The pointer refers to a member, so it is valid only as long as this object. Loading zero bytes
  // also answers null.
  return FData.GetSize() > 0 ? &FData : nullptr;
}

void TQELMetafileLinux::LoadFromStream(TStream& AStream)
{
  const int64_t pos = AStream.GetPosition();
  const int64_t size = AStream.GetSize();
  // The limit applies to what is left to read: position 40 in a stream of 100 bytes counts as 60.
  // The stored bytes are replaced only after the read has succeeded.
  if (size - pos > QELLimit(TQELLimit::MetafileBytes)) {
    QELLimitHit(TQELLimit::MetafileBytes);
    throw EQELImageError(u"Metafile is too large");
  }
  const std::string bytes = AStream.ReadRemaining();
  FData.SetBytes(bytes);
}
