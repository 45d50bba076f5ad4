// Image decoders and encoders of the Linux back end: PNG (libpng), JPEG
// (libturbojpeg), TIFF (libtiff), BMP (our own) and, decoding only, GIF
// (giflib). libturbojpeg, libtiff and giflib are loaded the first time a
// JPEG, TIFF or GIF is decoded or encoded; a missing one raises
// EQELImageError naming it and its Debian package.
//
// Contract for every decoder: the input is untrusted. A truncated, malformed
// or hostile file raises EQELImageError; nothing reads outside the bytes
// given, and nothing allocates for an image beyond the limits ImagePixels
// pixels or ImageSide pixels on a side (Platform/QELLimits.h; checked from
// the header, before the pixel buffer is made).
#pragma once

#include <cstdint>
#include <string>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/QELException.h"

typedef struct _cairo_surface cairo_surface_t;

// An image that cannot be decoded or encoded.
class EQELImageError : public QELException {
  using QELException::QELException;
};

// Memory for decoded pixels: blocks of several megabytes come in huge pages
// where the system offers them, so that the first touch of a large picture
// costs a few hundred page faults rather than a hundred thousand.
void* QELAllocatePixels(size_t ABytes);
void QELFreePixels(void* APointer) noexcept;

// An allocator for pixel buffers (QELAllocatePixels) whose new elements are
// left uninitialised: a decoder writes every pixel, and zeroing hundreds of
// megabytes first would cost as much.
template <class T>
struct TQELNoInitAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TQELNoInitAllocator<U>;
  };
  TQELNoInitAllocator() = default;
  template <class U>
  TQELNoInitAllocator(const TQELNoInitAllocator<U>&) noexcept
  {
  }
  T* allocate(size_t ACount)
  {
    if (ACount > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(QELAllocatePixels(ACount * sizeof(T)));
  }
  void deallocate(T* APointer, size_t) noexcept { QELFreePixels(APointer); }
  template <class U>
  bool operator==(const TQELNoInitAllocator<U>&) const noexcept
  {
    return true;
  }
  template <class U, class... TArgs>
  void construct(U* APlace, TArgs&&... AArgs)
  {
    ::new (static_cast<void*>(APlace)) U(std::forward<TArgs>(AArgs)...);
  }
  template <class U>
  void construct(U* APlace) noexcept
  {
    ::new (static_cast<void*>(APlace)) U;
  }
};

// Decoded pixels: Width x Height pixels of 4 bytes R, G, B, A, rows top to
// bottom without padding. Premultiplied tells whether the colour channels are
// already multiplied by alpha. Resizing leaves new bytes undefined: write
// them all.
struct TQELRawImage {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Premultiplied = false;
  std::vector<uint8_t, TQELNoInitAllocator<uint8_t>> Pixels;
};

enum class TQELImageFormat { Unknown, BMP, PNG, JPEG, TIFF, GIF };

// The format a file's first bytes announce.
TQELImageFormat SniffImageFormat(std::string_view AData);

// Raises EQELImageError "Image has no pixels" unless both are positive and
// "Image is too large" (counting a hit of ImageSide, else of ImagePixels)
// unless AWidth x AHeight fits the limits.
void CheckImageSize(int64_t AWidth, int64_t AHeight);

// The decoder a file takes when its holder names it ANamed: a file whose
// signature announces another format (a JPEG stored as .png) is decoded by
// what it is. ANamed Unknown lets the signature decide, a file without a
// known one being taken as BMP.
TQELImageFormat ImageDecoderFor(TQELImageFormat ANamed, std::string_view AData);

// The pixel size AFormat's decoder reads from the file's header, without
// decoding and without allocating for the pixels (the limits are not
// applied: CheckImageSize does that). False when the header cannot be read,
// which the decoder would refuse too.
bool ReadImageSize(std::string_view AData, TQELImageFormat AFormat, int64_t& AWidth, int64_t& AHeight);

// The decoder of AFormat (BMP, PNG, JPEG, TIFF, GIF); EQELImageError for
// others.
TQELRawImage DecodeImage(std::string_view AData, TQELImageFormat AFormat);

TQELRawImage DecodeBMP(std::string_view AData);
TQELRawImage DecodePNG(std::string_view AData);
TQELRawImage DecodeJPEG(std::string_view AData);
TQELRawImage DecodeTIFF(std::string_view AData);
// The first picture of the file (an animation shows its first frame), on
// the file's logical screen, its transparent colour transparent.
TQELRawImage DecodeGIF(std::string_view AData);

// Encoders take straight (not premultiplied) pixels. An image without
// transparency is written without an alpha channel; JPEG puts transparent
// parts on white. Raise EQELImageError for an empty image.
std::string EncodeBMP(const TQELRawImage& AImage);
std::string EncodePNG(const TQELRawImage& AImage);
// AQuality 1..100.
std::string EncodeJPEG(const TQELRawImage& AImage, int AQuality = 90);
std::string EncodeTIFF(const TQELRawImage& AImage);

// Encodes an image surface of Cairo as a PNG file holding the
// samples Cairo's own writer gives: for ARGB32 and RGB24 surfaces
// (premultiplied 0xAARRGGBB in native order) RGB when every pixel is opaque,
// else RGBA with the colours un-premultiplied (transparent pixels all 0).
// Those are compressed the fast way: no row filters (on page pictures each
// of the others makes the files larger and the work more) and the
// compressor made for rows of pixels (Platform/RowDeflate.h), about a
// third of the work of libdeflate's fastest level for files about as
// large. Other surfaces go through Cairo's writer. False when the surface
// is in error.
bool EncodeSurfacePNG(cairo_surface_t* ASurface, std::string& ABytes);
// The same written to APath as a whole (the old file stays whole until the
// new one is complete); false when the surface is in error or the file is
// not written.
bool WriteSurfacePNG(cairo_surface_t* ASurface, const std::string& APath);

// Converts premultiplied pixels to straight ones in place (no-op otherwise).
void UnpremultiplyImage(TQELRawImage& AImage);
