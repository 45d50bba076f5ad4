// Image decoders and encoders of the Linux back end: PNG (libpng), JPEG
// (libturbojpeg), TIFF (libtiff) and BMP (our own). libturbojpeg and libtiff
// are loaded the first time a JPEG or TIFF is decoded or encoded; a missing
// one raises EQELImageError naming it and its Debian package.
//
// Contract for every decoder: the input is untrusted. A truncated, malformed
// or hostile file raises EQELImageError; nothing reads outside the bytes
// given, and nothing allocates for an image beyond the limits ImagePixels
// pixels or ImageSide pixels on a side (Platform/QELLimits.h; checked from
// the header, before the pixel buffer is made).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/QELException.h"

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

// Raises EQELImageError "Image has no pixels" unless both are positive and
// "Image is too large" (counting a hit of ImageSide, else of ImagePixels)
// unless AWidth x AHeight fits the limits.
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
