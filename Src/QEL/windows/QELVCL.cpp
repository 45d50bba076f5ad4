/*
 * Backs pictures, timers, printing and scrolling with Cairo and plain C++. Encoded pictures go
 * from a stream through a decoder to a raw RGBA image and then into a premultiplied ARGB32
 * surface; saving runs the other way. A bitmap completes its new surface before it drops the old
 * one, so a failure keeps the former picture. Timers join one process-wide loop when created and
 * leave it when destroyed; the host pumps that loop. A print job runs BeginDoc, drawing with
 * NewPage between pages, then EndDoc or Abort, and its output stays in memory until EndDoc saves
 * it.
 */
#include "QEL/windows/QELVCL.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Platform/Files.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Math.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELSEP.h"

namespace {

// What a failed decode does, by the type the caller named.
enum class TFailPolicy { Raise, Swallow };

// The caller owns the returned surface and must destroy it. Cairo reports failure through the
// status of the returned object, not by a null pointer, so the error object is destroyed too
// before the throw.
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

// Scales each colour by alpha, rounding to nearest, and packs the result as the 0xAARRGGBB word
// that Cairo stores in native byte order. Colour 200 at alpha 128 gives (200 * 128 + 127) / 255 =
// 100.
inline uint32_t Premultiply(uint8_t R, uint8_t G, uint8_t B, uint8_t A)
{
  auto mul = [A](uint8_t C) { return uint32_t((unsigned(C) * A + 127) / 255); };
  return (uint32_t(A) << 24) | (mul(R) << 16) | (mul(G) << 8) | mul(B);
}

// Premultiplied native pixel to straight 0xAARRGGBB.
inline uint32_t Unpremultiply(uint32_t APixel)
{
  const unsigned a = APixel >> 24;
  // Opaque pixels need no division, and alpha 0 must leave here because the division below is by
  // alpha.
  if (a == 255) return APixel;
  if (a == 0) return 0;
  // The half-alpha term rounds to nearest: 100 at alpha 128 gives (25500 + 64) / 128 = 199, so the
  // 200 that was premultiplied to 100 is not fully recovered. The cap covers pixels whose colour
  // exceeds their alpha.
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
    case aptGIF: return TQELImageFormat::GIF;
    default: return TQELImageFormat::Unknown;
  }
}

TFailPolicy PolicyOf(TQELImageFormat AFormat)
{
  // JPEG and TIFF failures are swallowed by LoadFromStream; every other format reports them.
  return (AFormat == TQELImageFormat::JPEG || AFormat == TQELImageFormat::TIFF) ? TFailPolicy::Swallow
                                                                                : TFailPolicy::Raise;
}

// The encoded bytes of a stream: a memory stream's own (no copy, ACopy
// untouched), else all of the stream read into ACopy.
std::string_view StreamBytes(TStream& AStream, std::string& ACopy)
{
  // The whole stream counts, whatever its position was. The limit is checked before anything is
  // read, so an oversized stream costs no memory here.
  AStream.Seek(0, soBeginning);
  const int64_t size = AStream.GetSize();
  if (size > QELLimit(TQELLimit::ImageStreamBytes)) {
    QELLimitHit(TQELLimit::ImageStreamBytes);
    throw EQELImageError(u"Image is too large");
  }
  // This view points into the stream's own buffer, so the stream must stay alive and unchanged
  // while the view is used. In the other case the view depends on ACopy in the same way.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&AStream))
    return std::string_view(reinterpret_cast<const char*>(memory->Memory()), memory->Bytes().size());
  ACopy = AStream.ReadRemaining();
  return ACopy;
}

// The decoder for APictType's bytes, Unknown when that type loads nothing.
TQELImageFormat DecoderOf(TQELPictureType APictType, std::string_view AData)
{
  const TQELImageFormat named = FormatOfType(APictType);
  // Unknown has two meanings here: a named type without a decoder stops at once, while aptUnknown
  // goes on and lets the bytes decide.
  if (named == TQELImageFormat::Unknown && APictType != aptUnknown) return TQELImageFormat::Unknown;
  return ImageDecoderFor(named, AData);
}

}  // namespace

// ---- TQELBitmapVcl -------------------------------------------------------------

TQELBitmapVcl::~TQELBitmapVcl()
{
  Release();
}

void TQELBitmapVcl::Release()
{
  // The context draws on the surface, so it goes first. Clearing the pointers and sizes makes a
  // second call harmless and leaves the state of an empty bitmap.
  if (FCR) cairo_destroy(FCR);
  if (FSurface) cairo_surface_destroy(FSurface);
  FCR = nullptr;
  FSurface = nullptr;
  FPixWidth = 0;
  FPixHeight = 0;
}

int32_t TQELBitmapVcl::Stride() const
{
  return FSurface ? cairo_image_surface_get_stride(FSurface) : 0;
}

void* TQELBitmapVcl::GetHandle()
{
  return FSurface;
}

void* TQELBitmapVcl::GetDC()
{
  // The context is created on first use and then kept until Release. Resizing to another size,
  // loading or assigning replaces the surface, so a handle fetched earlier must not be used
  // afterwards.
  if (!FCR && FSurface) FCR = cairo_create(FSurface);
  return FCR;
}

uint8_t* TQELBitmapVcl::GetScanline(int32_t AIndex)
{
  if (!FSurface || AIndex < 0 || AIndex >= FPixHeight) throw QELException(u"Scan line index out of range");
  // Cairo must finish pending drawing before its memory is touched directly. A caller that writes
  // through the pointer must report it afterwards, as SetPixel and EndScanlines do with
  // cairo_surface_mark_dirty.
  cairo_surface_flush(FSurface);
  // The product is formed in size_t so that a large bitmap does not overflow 32 bits.
  return cairo_image_surface_get_data(FSurface) + size_t(AIndex) * size_t(Stride());
}

void TQELBitmapVcl::SetPixSize(int32_t APixWidth, int32_t APixHeight)
{
  // An unchanged size keeps the surface, its pixels and a context already handed out.
  if (APixWidth == FPixWidth && APixHeight == FPixHeight) return;
  if (APixWidth < 0 || APixHeight < 0) throw EQELImageError(u"Image has no pixels");
  if (APixWidth == 0 || APixHeight == 0) {
    Release();
    return;
  }
  // If this throws, the old bitmap is still whole.
  cairo_surface_t* s = NewSurface(APixWidth, APixHeight);
  if (FSurface) {
    cairo_surface_flush(FSurface);
    const int32_t rows = std::min(FPixHeight, APixHeight);
    // Only the overlap is copied, at 4 bytes per pixel. Going from 100x50 to 80x60 copies 50 rows
    // of 320 bytes; the 10 new rows stay transparent because Cairo clears a new image surface.
    const size_t bytes = size_t(std::min(FPixWidth, APixWidth)) * 4;
    const uint8_t* src = cairo_image_surface_get_data(FSurface);
    uint8_t* dst = cairo_image_surface_get_data(s);
    const int32_t srcStride = Stride(), dstStride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, bytes);
    cairo_surface_mark_dirty(s);
  }
  // Release also zeroes the sizes, so the new surface and sizes are stored after it.
  Release();
  FSurface = s;
  FPixWidth = APixWidth;
  FPixHeight = APixHeight;
}

void TQELBitmapVcl::SetRawImage(const TQELRawImage& AImage)
{
  if (AImage.Width <= 0 || AImage.Height <= 0) {
    Release();
    return;
  }
  // The pixels must be tightly packed, 4 bytes each in the order R, G, B, A; the loop below reads
  // them without further bounds checks.
  if (AImage.Pixels.size() != size_t(AImage.Width) * size_t(AImage.Height) * 4)
    throw EQELImageError(u"Image data size mismatch");
  cairo_surface_t* s = NewSurface(AImage.Width, AImage.Height);
  uint8_t* dst = cairo_image_surface_get_data(s);
  const int32_t stride = cairo_image_surface_get_stride(s);
  const uint8_t* src = AImage.Pixels.data();
  for (int32_t y = 0; y < AImage.Height; ++y) {
    uint8_t* row = dst + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < AImage.Width; ++x, src += 4) {
      // Both branches build the same native word; premultiplied input only needs its bytes
      // reordered.
      const uint32_t v = AImage.Premultiplied
                             ? (uint32_t(src[3]) << 24) | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2]
                             : Premultiply(src[0], src[1], src[2], src[3]);
      // Copying through memcpy avoids aliasing and alignment trouble when a 32-bit word is stored
      // in a byte buffer.
      std::memcpy(row + size_t(x) * 4, &v, 4);
    }
  }
  cairo_surface_mark_dirty(s);
  Release();
  FSurface = s;
  FPixWidth = AImage.Width;
  FPixHeight = AImage.Height;
}

// Takes over the decoded buffer as surface memory, which spares a second full-size allocation. The
// image's pixels are converted in place, so the caller must not use them afterwards.
void TQELBitmapVcl::AdoptRawImage(TQELRawImage&& AImage)
{
  if (AImage.Width <= 0 || AImage.Height <= 0) {
    Release();
    return;
  }
  if (AImage.Pixels.size() != size_t(AImage.Width) * size_t(AImage.Height) * 4)
    throw EQELImageError(u"Image data size mismatch");
  CheckImageSize(AImage.Width, AImage.Height);
  const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, AImage.Width);
  // Cairo dictates the row length. If it wanted padding, the packed buffer could not serve as the
  // surface, so the rows are copied instead.
  if (stride != 4 * AImage.Width) {
    SetRawImage(AImage);
    return;
  }
  // Each 4-byte pixel becomes the surface's native premultiplied word in
  // place: the decoded buffer is the surface's memory.
  uint8_t* p = AImage.Pixels.data();
  const uint8_t* const end = p + AImage.Pixels.size();
  for (; p != end; p += 4) {
    const uint32_t v = AImage.Premultiplied
                           ? (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]
                           : Premultiply(p[0], p[1], p[2], p[3]);
    std::memcpy(p, &v, 4);
  }
  // The surface owns the buffer from here on: whoever holds the surface
  // last (Cairo may keep a source surface) frees it.
  using TPixels = decltype(AImage.Pixels);
  // Moving the container to the heap gives the buffer an owner that outlives AImage and that the
  // surface can delete through a plain pointer.
  auto* pixels = new TPixels(std::move(AImage.Pixels));
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(pixels->data(), CAIRO_FORMAT_ARGB32, AImage.Width, AImage.Height, stride);
  // Cairo identifies user data by the address of the key, so the key is static and its contents do
  // not matter.
  static const cairo_user_data_key_t kPixelsKey{};
  auto freePixels = [](void* APixels) { delete static_cast<TPixels*>(APixels); };
  // On either failure the surface has not taken ownership, so destroying it does not free the
  // buffer and the explicit delete is needed. After success only freePixels may delete it.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPixelsKey, pixels, freePixels) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    delete pixels;
    throw EQELImageError(u"Cannot create a bitmap of this size");
  }
  Release();
  FSurface = s;
  FPixWidth = AImage.Width;
  FPixHeight = AImage.Height;
}

// Gives a packed copy with straight alpha in the order R, G, B, A, dropping any row padding. The
// encoders and Assign work from this copy.
TQELRawImage TQELBitmapVcl::ToRawImage()
{
  TQELRawImage img;
  if (!FSurface) return img;
  cairo_surface_flush(FSurface);
  img.Width = FPixWidth;
  img.Height = FPixHeight;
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

uint32_t TQELBitmapVcl::GetPixel(int32_t AX, int32_t AY)
{
  // Outside the bitmap a read gives transparent black and a write in SetPixel does nothing,
  // whereas GetScanline throws.
  if (!FSurface || AX < 0 || AY < 0 || AX >= FPixWidth || AY >= FPixHeight) return 0;
  uint32_t v;
  std::memcpy(&v, GetScanline(AY) + size_t(AX) * 4, 4);
  return Unpremultiply(v);
}

void TQELBitmapVcl::SetPixel(int32_t AX, int32_t AY, uint32_t AARGB)
{
  if (!FSurface || AX < 0 || AY < 0 || AX >= FPixWidth || AY >= FPixHeight) return;
  const uint32_t v = Premultiply(uint8_t(AARGB >> 16), uint8_t(AARGB >> 8), uint8_t(AARGB), uint8_t(AARGB >> 24));
  std::memcpy(GetScanline(AY) + size_t(AX) * 4, &v, 4);
  // Tells Cairo that the pixels changed behind its back, so that it drops anything it has cached
  // for them.
  cairo_surface_mark_dirty(FSurface);
}

void TQELBitmapVcl::LoadFromStream(TStream& AStream, TQELPictureType APictType)
{
  const TQELImageFormat named = FormatOfType(APictType);
  if (named == TQELImageFormat::Unknown && APictType != aptUnknown) return;  // metafiles, ...
  // The policy follows the type the caller named; a file without a known
  // signature is taken as BMP.
  TFailPolicy policy = PolicyOf(named == TQELImageFormat::Unknown ? TQELImageFormat::BMP : named);
  try {
    std::string copy;
    const std::string_view data = StreamBytes(AStream, copy);
    const TQELImageFormat format = DecoderOf(APictType, data);
    if (format == TQELImageFormat::Unknown) return;
    // Once the bytes have shown the format, its own policy applies: a broken JPEG loaded as
    // aptUnknown is swallowed just like one named aptJPG.
    if (APictType == aptUnknown) policy = PolicyOf(format);
    AdoptRawImage(DecodeImage(data, format));
  } catch (const QELException&) {
    // A swallowed failure leaves the previous picture in place, because AdoptRawImage replaces the
    // surface only as its last step.
    if (policy == TFailPolicy::Raise) throw;
  }
}

// Reads only the header and leaves the stream at its beginning. The result is true on every
// return; 0 by 0 stands for a picture that would not load.
bool TQELBitmapVcl::ReadPixSize(TStream& AStream, TQELPictureType APictType, int32_t& AWidth, int32_t& AHeight)
{
  AWidth = AHeight = 0;
  int64_t w = 0, h = 0;
  try {
    std::string copy;
    const std::string_view data = StreamBytes(AStream, copy);
    AStream.Seek(0, soBeginning);
    const TQELImageFormat format = DecoderOf(APictType, data);
    // What nothing decodes, or a header its decoder cannot read, has no
    // pixels: decoding would leave the bitmap empty.
    if (format == TQELImageFormat::Unknown || !ReadImageSize(data, format, w, h)) return true;
  } catch (const EQELImageError&) {
    AStream.Seek(0, soBeginning);
    return true;
  }
  // This stands outside the try block on purpose of effect: a readable header with a size that
  // CheckImageSize refuses throws to the caller instead of reporting 0 by 0. It also comes before
  // the narrowing to 32 bits.
  CheckImageSize(w, h);
  AWidth = int32_t(w);
  AHeight = int32_t(h);
  return true;
}

void TQELBitmapVcl::SaveToStream(TStream& AStream, TQELPictureType APictType)
{
  std::string bytes;
  // An unknown type is saved as BMP. A type without an encoder returns before the write, so the
  // stream is untouched.
  switch (APictType) {
    case aptBMP:
    case aptUnknown: bytes = EncodeBMP(ToRawImage()); break;
    case aptPNG: bytes = EncodePNG(ToRawImage()); break;
    case aptJPG: bytes = EncodeJPEG(ToRawImage()); break;
    case aptTIF: bytes = EncodeTIFF(ToRawImage()); break;
    default: return;
  }
  AStream.WriteString(bytes);
}

void TQELBitmapVcl::Assign(TQELBitmap* ABMP)
{
  if (ABMP == this) return;
  if (!ABMP) throw EConvertError(u"Cannot assign a nil bitmap");
  if (auto* other = dynamic_cast<TQELBitmapVcl*>(ABMP)) {
    // The copy goes through straight alpha and back. Both steps round to nearest, so valid
    // premultiplied pixels come out as they went in.
    SetRawImage(other->ToRawImage());
  } else {
    const int32_t w = ABMP->GetPixWidth(), h = ABMP->GetPixHeight();
    if (w <= 0 || h <= 0) {
      Release();
    } else {
      // A foreign bitmap is read row by row between BeginScanlines and EndScanlines, since its row
      // length may differ from ours.
      if (!ABMP->BeginScanlines()) throw EConvertError(u"Cannot assign this bitmap");
      // Same pixel layout by contract: 4 bytes per pixel, rows top first.
      cairo_surface_t* s = NewSurface(w, h);
      uint8_t* dst = cairo_image_surface_get_data(s);
      const int32_t stride = cairo_image_surface_get_stride(s);
      for (int32_t y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * stride, ABMP->GetScanline(y), size_t(w) * 4);
      ABMP->EndScanlines();
      cairo_surface_mark_dirty(s);
      Release();
      FSurface = s;
      FPixWidth = w;
      FPixHeight = h;
    }
  }
  // The logical size is separate from the pixel size and no surface change touches it, so it is
  // copied on its own.
  FWidth = ABMP->GetWidth();
  FHeight = ABMP->GetHeight();
}

std::unique_ptr<TQELBitmap> TQELBitmapVcl::CreateSame()
{
  auto bmp = std::make_unique<TQELBitmapVcl>();
  bmp->Assign(this);
  return bmp;
}

bool TQELBitmapVcl::BeginScanlines()
{
  if (!FSurface) return false;
  cairo_surface_flush(FSurface);
  return true;
}

int32_t TQELBitmapVcl::GetScanlineOffs()
{
  // The bytes to skip after a row's last pixel to reach the next row, 0 when rows are packed.
  return FSurface ? Stride() - 4 * FPixWidth : 0;
}

void TQELBitmapVcl::EndScanlines()
{
  if (FSurface) cairo_surface_mark_dirty(FSurface);
}

// ---- TQELMetafileVcl -----------------------------------------------------------

void* TQELMetafileVcl::GetHandle()
{
  // The handle is the address of the member stream, so it is valid only as long as this object.
  return FData.GetSize() > 0 ? &FData : nullptr;
}

void TQELMetafileVcl::LoadFromStream(TStream& AStream)
{
  // Loading starts at the current position, unlike the bitmap loader, which rewinds. With 1000
  // bytes and position 200, the 800 that remain are held against the limit.
  const int64_t pos = AStream.GetPosition();
  const int64_t size = AStream.GetSize();
  if (size - pos > QELLimit(TQELLimit::MetafileBytes)) {
    QELLimitHit(TQELLimit::MetafileBytes);
    throw EQELImageError(u"Metafile is too large");
  }
  const std::string bytes = AStream.ReadRemaining();
  FData.SetBytes(bytes);
}

// ---- TQELTimerLoop ------------------------------------------------------------

int64_t TQELTimerLoop::Now() const
{
  if (FClock) return FClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t TQELTimerLoop::Register(TQELTimerVcl* ATimer)
{
  // Ids only grow and are not reused. Map order is therefore creation order, and an id collected
  // by ProcessTimers cannot come to mean a newer timer.
  const uint64_t id = FNextId++;
  FTimers.emplace(id, ATimer);
  return id;
}

void TQELTimerLoop::Unregister(uint64_t AId)
{
  FTimers.erase(AId);
}

int TQELTimerLoop::ProcessTimers(int64_t ANow)
{
  // A handler that pumps the loop again would otherwise fire timers in the middle of the outer
  // pass.
  if (FInProcess) return 0;
  FInProcess = true;
  // Due timers by (deadline, creation order), collected first: handlers may
  // create, free or restart timers while we call them.
  std::vector<std::pair<int64_t, uint64_t>> due;
  for (const auto& [id, timer] : FTimers)
    if (timer->GetEnabled() && timer->FDeadline <= ANow) due.emplace_back(timer->FDeadline, id);
  // Pairs compare by deadline first and id second, so timers due at the same moment fire in
  // creation order.
  std::sort(due.begin(), due.end());
  int fired = 0;
  try {
    for (const auto& [deadline, id] : due) {
      // The timer is looked up again by id because a pointer kept from the collection step could
      // be dangling by now.
      auto it = FTimers.find(id);
      if (it == FTimers.end()) continue;  // freed by an earlier handler
      TQELTimerVcl* timer = it->second;
      if (!timer->GetEnabled() || timer->FDeadline > ANow) continue;  // stopped or restarted meanwhile
      // Set before the handler runs, so a SetTimeout inside it wins. Counting from ANow drops
      // missed intervals: with interval 250, deadline 100 and ANow 1000, the next deadline is 1250
      // and the timer fires once.
      timer->FDeadline = ANow + timer->FInterval;
      ++fired;
      // Copy: the handler may free the timer and with it the event.
      const TNotifyEvent event = timer->GetOnTimer();
      if (event) event(timer);
    }
  } catch (...) {
    // Without this reset, one throwing handler would leave the guard set and no timer would fire
    // again.
    FInProcess = false;
    throw;
  }
  FInProcess = false;
  return fired;
}

int64_t TQELTimerLoop::NextTimeout(int64_t ANow) const
{
  int64_t best = -1;
  for (const auto& entry : FTimers) {
    const TQELTimerVcl* timer = entry.second;
    if (!timer->GetEnabled()) continue;
    // An overdue timer gives 0, not a negative wait, which would look like the -1 for no enabled
    // timer. At ANow 1000, deadlines 1300 and 1200 give 200.
    const int64_t wait = std::max<int64_t>(0, timer->FDeadline - ANow);
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

TQELTimerLoop& QELTimerLoop()
{
  // Never destroyed: timers owned by static objects may outlive any static
  // loop and still unregister at exit.
  static TQELTimerLoop* const loop = new TQELTimerLoop;
  return *loop;
}

// ---- TQELTimerVcl -----------------------------------------------------------

TQELTimerVcl::TQELTimerVcl()
{
  TQELTimerLoop& loop = QELTimerLoop();
  FDeadline = loop.Now() + FInterval;
  // Registered last, when the deadline is already set. The loop keeps a bare pointer, which the
  // destructor must remove.
  FId = loop.Register(this);
}

TQELTimerVcl::~TQELTimerVcl()
{
  QELTimerLoop().Unregister(FId);
}

void TQELTimerVcl::SetTimeout(int32_t AValue)
{
  FInterval = AValue;
  // The new interval counts from now, not from the previous deadline. A value of 0 or less leaves
  // the deadline alone.
  if (AValue > 0) FDeadline = QELTimerLoop().Now() + AValue;
}

namespace {

// Paper sizes outside this (and NaN) are not taken.
constexpr double kVclMaxPaperPt = 14400;  // 200 inches, the PDF page limit

bool VclPaperOk(double AWidthPt, double AHeightPt)
{
  // NaN fails every comparison, so it is refused without a test of its own.
  return AWidthPt >= 1 && AWidthPt <= kVclMaxPaperPt && AHeightPt >= 1 && AHeightPt <= kVclMaxPaperPt;
}

std::u16string VclCairoError(cairo_status_t AStatus)
{
  std::u16string s;
  // Cairo's messages are widened byte by byte; a null message gives an empty string.
  for (const char* p = cairo_status_to_string(AStatus); p && *p; ++p) s += char16_t(uint8_t(*p));
  return s;
}

}  // namespace

// ---- TQELPrinterVcl ---------------------------------------------------------------------

TQELPrinterVcl::TQELPrinterVcl()
{
  double w = 0, h = 0;
  // The hook is optional and answers in millimetres, which the code below converts to points.
  if (QELPrinterPaperSize) QELPrinterPaperSize(w, h);
  // Written as a negation so that NaN also falls back to A4.
  if (!(w > 0) || !(h > 0)) {
    w = 210;
    h = 297;
  }
  SizeFromPoints(210 / 25.4 * 72, 297 / 25.4 * 72);  // A4 unless the paper below is usable
  // SizeFromPoints ignores a size it cannot take, so a paper 5100 mm wide, about 14457 points,
  // leaves the A4 size just set.
  SizeFromPoints(w / 25.4 * 72, h / 25.4 * 72);
}

TQELPrinterVcl::~TQELPrinterVcl()
{
  // A job still running is abandoned: its partial output is removed. The
  // files of a finished job are the caller's and stay.
  if (FPrinting) Cleanup(true);
}

void TQELPrinterVcl::SizeFromPoints(double AWidthPt, double AHeightPt)
{
  // A refused size changes nothing, so points and pixels always describe the same paper.
  if (!VclPaperOk(AWidthPt, AHeightPt)) return;
  FPaperWidthPt = AWidthPt;
  FPaperHeightPt = AHeightPt;
  // A4 is 595.28 by 841.89 points, which at 96 pixels per inch gives 794 by 1123 pixels. The lower
  // bound of 1 keeps tiny paper at a low resolution from having no pixels.
  FPageWidth = std::max(1, Round32(AWidthPt * FPPI / 72.0));
  FPageHeight = std::max(1, Round32(AHeightPt * FPPI / 72.0));
}

void TQELPrinterVcl::SetPortrait(bool AValue)
{
  // Turning the page swaps its sides. Unlike the setters below it also works during a job; the
  // page in progress keeps its context, and NewPage picks up the new size.
  if (AValue != GetPortrait()) SizeFromPoints(FPaperHeightPt, FPaperWidthPt);
}

void TQELPrinterVcl::SetPaperSize(double AWidthPt, double AHeightPt)
{
  if (!FPrinting) SizeFromPoints(AWidthPt, AHeightPt);
}

void TQELPrinterVcl::SetOutput(TOutput AValue)
{
  if (!FPrinting) FOutput = AValue;
}

void TQELPrinterVcl::SetFileName(const std::u16string& AValue)
{
  if (!FPrinting) FFileName = AValue;
}

void TQELPrinterVcl::SetPixelsPerInch(int32_t AValue)
{
  if (FPrinting) return;
  FPPI = std::clamp(AValue, 36, 1200);
  // The paper keeps its size in points; only the pixel size is worked out again for the new
  // resolution.
  SizeFromPoints(FPaperWidthPt, FPaperHeightPt);
}

std::u16string TQELPrinterVcl::PageFileName(int32_t APage) const
{
  std::u16string base = FFileName;
  // The page number goes before the extension: page 2 of "report.png" or "report.PNG" becomes
  // "report-2.png", and a name without that extension just gets the suffix.
  if (LowerCase(ExtractFileExt(base)) == u".png") base = ChangeFileExt(base, u"");
  return base + u"-" + IntToStr(APage) + u".png";
}

TStringList* TQELPrinterVcl::Fonts()
{
  // The list is filled once. While no hook is installed the flag stays clear, so a later call can
  // still fill it. The printer owns the list.
  if (!FFontsListed && QELGetAvailableFonts) {
    FFontsListed = true;
    QELGetAvailableFonts(FFonts);
  }
  return &FFonts;
}

void* TQELPrinterVcl::Handle() { return FPrinting ? FDC.get() : nullptr; }

void TQELPrinterVcl::BeginDoc()
{
  if (FPrinting) throw QELException(u"Printing in progress");
  // The results of the previous job are dropped here, so they can be read until the next one
  // starts.
  FWritten.clear();
  FAborted = false;
  if (FOutput == TOutput::otPDF) {
    // Only PDF insists on a name. A PNG job without one still draws, but FinishPage keeps none of
    // its pages.
    if (FFileName.empty()) throw QELException(u"The printer has no output file");
    // Made in memory; EndDoc puts it in the file's place.
    FPdfBytes.clear();
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* AClosure, const unsigned char* AData, unsigned int ALength) {
          // Cairo may call this until the surface is finished, so FPdfBytes must not be moved or
          // cleared before then.
          static_cast<std::string*>(AClosure)->append(reinterpret_cast<const char*>(AData), ALength);
          return CAIRO_STATUS_SUCCESS;
        },
        &FPdfBytes, FPaperWidthPt, FPaperHeightPt);
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      throw QELException(u"Cannot create " + FFileName + u": " + VclCairoError(status));
    }
    // One unit of drawing is one printer pixel.
    cairo_surface_set_device_scale(surface, 72.0 / FPPI, 72.0 / FPPI);
    if (!FTitle.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, U8(FTitle).c_str());
    FSurface = surface;
    FDC = std::make_unique<TQELLinuxDC>(FSurface, FPageWidth, FPageHeight, FPPI, FPPI);
  } else {
    FDC = std::make_unique<TQELLinuxDC>(FPageWidth, FPageHeight, FPPI, FPPI);
  }
  FDC->FillRect(TQELLinuxRect{0, 0, FPageWidth, FPageHeight}, 0xFFFFFF);
  FPrinting = true;
  FPageNumber = 1;
  FPageCount = 1;
}

void TQELPrinterVcl::FinishPage()
{
  // PDF pages gather in the surface by themselves, so only PNG output needs each page captured,
  // and it must happen before the context moves on.
  if (FOutput != TOutput::otPNG || FFileName.empty()) return;
  // The pictures are written together by EndDoc.
  const std::u16string name = PageFileName(FPageNumber);
  std::string bytes;
  if (!FDC->GetPNGBytes(bytes)) throw QELException(u"Cannot write " + name);
  FPages.emplace_back(name, std::move(bytes));
}

void TQELPrinterVcl::NewPage(TObject* ASEP)
{
  FSEP = ASEP;
  // An installed handler replaces the whole default page change, also when no job is running.
  if (FNewPage) {
    FNewPage(this);
    return;
  }
  if (!FPrinting) return;
  // Must come before the size changes and the context is cleared, because it encodes the page
  // still held there under the current page number.
  FinishPage();
  if (const auto* sep = dynamic_cast<const TQELSEP*>(ASEP)) SizeFromPoints(sep->GetPageWidth(), sep->GetPageHeight());
  // A PDF page takes its size once the page before is emitted.
  FDC->NewPage(FPageWidth, FPageHeight);
  // Cairo accepts a new PDF page size only before anything is drawn on that page, so this stands
  // ahead of the white fill.
  if (FSurface) cairo_pdf_surface_set_size(FSurface, FPaperWidthPt, FPaperHeightPt);
  // White paper: this also makes an empty PDF page a page of the output.
  FDC->FillRect(TQELLinuxRect{0, 0, FPageWidth, FPageHeight}, 0xFFFFFF);
  // The counters stop at the largest value because signed overflow is undefined.
  if (FPageNumber < std::numeric_limits<int32_t>::max()) ++FPageNumber;
  if (FPageCount < std::numeric_limits<int32_t>::max()) ++FPageCount;
}

void TQELPrinterVcl::EndDoc()
{
  if (!FPrinting) return;
  try {
    FinishPage();
  } catch (...) {
    Cleanup(true);
    throw;
  }
  if (FSurface) {
    FDC.reset();  // the context's drawing goes to the surface first
    // Finishing writes the rest of the PDF into FPdfBytes. Only then is the status final and the
    // buffer complete enough to move into FPages.
    cairo_surface_finish(FSurface);
    const cairo_status_t status = cairo_surface_status(FSurface);
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
      Cleanup(true);
      throw QELException(u"Cannot write " + FFileName + u": " + VclCairoError(status));
    }
    FPages.emplace_back(FFileName, std::move(FPdfBytes));
  }
  // One save: a failure leaves every file as it was.
  try {
    WriteFilesAtomic(FPages);
  } catch (...) {
    Cleanup(true);
    throw;
  }
  // Names are recorded only once the save has succeeded, so FWritten lists no file that was not
  // written.
  for (const auto& file : FPages) FWritten.push_back(file.first);
  Cleanup(false);
}

void TQELPrinterVcl::Abort()
{
  if (!FPrinting) return;
  Cleanup(true);
  // Stays set until the next BeginDoc, which lets a caller tell an aborted job from a finished
  // one.
  FAborted = true;
}

void TQELPrinterVcl::Cleanup(bool ARemoveFiles)
{
  // The order matters: the context draws on the surface, and finishing the surface may still
  // append to FPdfBytes, which is cleared after that.
  FDC.reset();
  if (FSurface) {
    cairo_surface_finish(FSurface);
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
  }
  // Nothing reaches a file before EndDoc has the whole output.
  if (ARemoveFiles) FWritten.clear();
  FPages.clear();
  FPdfBytes.clear();
  FPrinting = false;
}

// ---- TQELScrollBarVcl -------------------------------------------------------------------

TQELScrollBarVcl::~TQELScrollBarVcl()
{
  // The callback in the bar holds a pointer to this object, so it must not outlive it.
  if (FLinked) FLinked->OnChange = nullptr;
}

int32_t TQELScrollBarVcl::AddClamped(int32_t A, int32_t B)
{
  // Added in 64 bits and then limited: 2147483647 plus 1 stays 2147483647 instead of wrapping to a
  // negative position.
  const int64_t v = int64_t(A) + B;
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TQELScrollBarVcl::Clear()
{
  FMin = 0;
  FMax = 100;
  FSmallChange = 1;
  FPosition = 0;
}

void TQELScrollBarVcl::AttachLinked()
{
  if (FLinked) FLinked->OnChange = [this] { LinkedChangedEvent(this); };
}

void TQELScrollBarVcl::SetLinked(TQELLinuxScrollBar* AValue)
{
  // The former bar must stop reporting to this model before another takes its place.
  if (FLinked && FLinked != AValue) FLinked->OnChange = nullptr;
  FLinked = AValue;
  if (!FLinked) return;
  AttachLinked();
  // On linking, the bar's values win over the model's. They are copied straight into the fields,
  // so FOnChange is not called.
  FMin = FLinked->GetMin();
  FMax = FLinked->GetMax();
  FSmallChange = FLinked->GetSmallChange();
  FPosition = FLinked->GetPosition();
}

int32_t TQELScrollBarVcl::GetMin() const { return FLinked ? FLinked->GetMin() : FMin; }
int32_t TQELScrollBarVcl::GetMax() const { return FLinked ? FLinked->GetMax() : FMax; }
int32_t TQELScrollBarVcl::GetPosition() const { return FLinked ? FLinked->GetPosition() : FPosition; }
int32_t TQELScrollBarVcl::GetPageSize() const { return FLinked ? FLinked->GetPageSize() : FPageSize; }
int32_t TQELScrollBarVcl::GetSmallChange() const { return FLinked ? FLinked->GetSmallChange() : FSmallChange; }
// The large change is kept only in the bar; without one it is 1 and SetLargeChange has no effect.
int32_t TQELScrollBarVcl::GetLargeChange() const { return FLinked ? FLinked->GetLargeChange() : 1; }
int32_t TQELScrollBarVcl::GetWidth() const { return FLinked ? FLinked->GetWidth() : 0; }
int32_t TQELScrollBarVcl::GetHeight() const { return FLinked ? FLinked->GetHeight() : 0; }

// The linked bar may clamp its own position when its range changes; the
// model follows without an event (the bar's change is not the user's).
void TQELScrollBarVcl::SetMin(int32_t AValue)
{
  FMin = AValue;
  if (!FLinked) return;
  // The callback is taken off during the call so that a position the bar adjusts itself does not
  // come back as a user's change.
  FLinked->OnChange = nullptr;
  FLinked->SetMin(AValue);
  AttachLinked();
}

void TQELScrollBarVcl::SetMax(int32_t AValue)
{
  FMax = AValue;
  if (!FLinked) return;
  FLinked->OnChange = nullptr;
  FLinked->SetMax(AValue);
  AttachLinked();
}

void TQELScrollBarVcl::SetPageSize(int32_t AValue)
{
  FPageSize = AValue;
  if (FLinked) FLinked->SetPageSize(AValue);
}

void TQELScrollBarVcl::SetSmallChange(int32_t AValue)
{
  FSmallChange = AValue;
  if (FLinked) FLinked->SetSmallChange(AValue);
}

void TQELScrollBarVcl::SetLargeChange(int32_t AValue)
{
  if (FLinked) FLinked->SetLargeChange(AValue);
}

void TQELScrollBarVcl::SetPosition(int32_t AValue)
{
  // An inverted range yields FMin, since std::clamp needs its bounds in order. With 0 to 100, a
  // request for 130 gives 100.
  const int32_t v = FMin <= FMax ? std::clamp(AValue, FMin, FMax) : FMin;
  // Handlers hear only real changes, and setting the same position again ends here.
  if (v == FPosition) return;
  FPosition = v;
  // The bar moves before the event, so that a handler reading GetPosition
  // sees the new position whether the change came from code or the user.
  if (FLinked) {
    // Muted while the bar is moved, or its callback would enter SetPosition again.
    FLinked->OnChange = nullptr;
    FLinked->SetPosition(FPosition);
    AttachLinked();
  }
  if (FOnChange) FOnChange(this);
}

// Stops at the end of the range: position 95 with a step of 10 in 0 to 100 gives 100.
void TQELScrollBarVcl::ClickSmall() { SetPosition(AddClamped(FPosition, FSmallChange)); }

void TQELScrollBarVcl::ClickLarge() { SetPosition(AddClamped(FPosition, GetLargeChange())); }

void TQELScrollBarVcl::LinkedChangedEvent(TObject*)
{
  // A move made in the bar takes the same path as one made in code, so clamping and FOnChange work
  // alike for both.
  if (FLinked) SetPosition(FLinked->GetPosition());
}

// ---- Logo -----------------------------------------------------------------------------

void PaintLogoVCL(TQELLinuxDC* ACanvas, const std::u16string& ATitle, const std::u16string& ACaption)
{
  if (!ACanvas) return;
  const int32_t ppi = ACanvas->GetLogPixelsY();
  auto font = [ppi](int32_t APoints) {
    TQELLinuxLogFont lf;
    // A negative height asks for the character height without internal leading, as in a Windows
    // LOGFONT. At 96 pixels per inch, 20 points give -27 and 12 points give -16.
    lf.Height = -int32_t(std::lround(APoints * double(ppi) / 72.0));
    lf.Weight = 700;
    lf.FaceName = u"Arial";
    return std::make_shared<const TQELLinuxFont>(lf);
  };
  constexpr uint32_t kGrey = 0x808080;
  ACanvas->SetBkMode(TQELLinuxDC::TRANSPARENT);
  ACanvas->SetTextAlign(TQELLinuxDC::TA_LEFT | TQELLinuxDC::TA_TOP);
  ACanvas->SelectFont(font(20));
  ACanvas->SetTextColor(kGrey);
  ACanvas->TextOut(5, 5, u"QEL");
  // These measurements need the 20-point font still selected, so they come before the caption's
  // font.
  const int32_t w = ACanvas->GetTextExtentPoint(u"QEL").cx;
  const int32_t s = ACanvas->GetTextExtentPoint(u" ").cx;
  const int32_t h = ACanvas->GetTextExtentPoint(u"Aj").cy;
  // Measured with a ring accent and a descender, so the caption clears tall capitals as well as
  // letters that reach below the line.
  const int32_t captionY = 5 + ACanvas->GetTextExtentPoint(u"\u00C5j").cy;
  ACanvas->SetPen(TQELLinuxPenStyle::Solid, 2, 0x0000FF);  // red (COLORREF)
  // The bar stands in the middle of the one-space gap between the name and the title: with w 60
  // and s 8 it is at x 69 and the title starts at 73.
  ACanvas->MoveTo(5 + w + s / 2, 8);
  ACanvas->LineTo(5 + w + s / 2, 5 + h - 6);
  ACanvas->SetTextColor(0x00A2F5);  // red 245, green 162, blue 0
  ACanvas->TextOut(5 + w + s, 5, ATitle);
  if (!ACaption.empty()) {
    ACanvas->SelectFont(font(12));
    ACanvas->SetTextColor(kGrey);
    ACanvas->TextOut(5, captionY, ACaption);
  }
}
