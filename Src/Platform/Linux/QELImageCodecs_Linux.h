// Image decoders and encoders of the Linux back end: PNG (libpng), JPEG
// (libturbojpeg), TIFF (libtiff) and BMP (our own).
//
// Contract for every decoder: the input is untrusted. A truncated, malformed
// or hostile file raises EQELImageError; nothing reads outside the bytes
// given, and nothing allocates for an image beyond QEL_MAX_IMAGE_PIXELS
// pixels or QEL_MAX_IMAGE_SIDE pixels on a side (checked from the header,
// before the pixel buffer is made).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/QELException.h"

// 100 megapixels: far beyond any picture a document shows, small enough
// that decoding a hostile header cannot exhaust memory.
constexpr int64_t QEL_MAX_IMAGE_PIXELS = 100'000'000;
// The longest side the raster surfaces support.
constexpr int32_t QEL_MAX_IMAGE_SIDE = 32767;
// Largest encoded image read from a stream.
constexpr int64_t QEL_MAX_IMAGE_STREAM_BYTES = int64_t(512) * 1024 * 1024;

// An image that cannot be decoded or encoded.
class EQELImageError : public QELException {
  using QELException::QELException;
};

// Decoded pixels: Width x Height pixels of 4 bytes R, G, B, A, rows top to
// bottom without padding. Premultiplied tells whether the colour channels are
// already multiplied by alpha.
struct TQELRawImage {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Premultiplied = false;
  std::vector<uint8_t> Pixels;
};

enum class TQELImageFormat { Unknown, BMP, PNG, JPEG, TIFF, GIF };

// The format a file's first bytes announce.
TQELImageFormat SniffImageFormat(std::string_view AData);

// Raises EQELImageError "Image is too large" unless AWidth x AHeight fits
// the caps (and both are positive).
void CheckImageSize(int64_t AWidth, int64_t AHeight);

TQELRawImage DecodeBMP(std::string_view AData);
TQELRawImage DecodePNG(std::string_view AData);
TQELRawImage DecodeJPEG(std::string_view AData);
TQELRawImage DecodeTIFF(std::string_view AData);

// Encoders take straight (not premultiplied) pixels. An image without
// transparency is written without an alpha channel; JPEG puts transparent
// parts on white. Raise EQELImageError for an empty image.
std::string EncodeBMP(const TQELRawImage& AImage);
std::string EncodePNG(const TQELRawImage& AImage);
// AQuality 1..100.
std::string EncodeJPEG(const TQELRawImage& AImage, int AQuality = 90);
std::string EncodeTIFF(const TQELRawImage& AImage);

// Converts premultiplied pixels to straight ones in place (no-op otherwise).
void UnpremultiplyImage(TQELRawImage& AImage);
