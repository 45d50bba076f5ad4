// Bitmap and metafile of the Linux back end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELFramework.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// A bitmap held in a Cairo ARGB32 image surface: 32-bit premultiplied ARGB
// pixels in native byte order (B, G, R, A bytes on little-endian machines),
// the top row first. An empty bitmap (0 x 0) has no surface.
//
// GetHandle answers the cairo_surface_t*, GetDC a cairo_t* on it (owned by
// the bitmap, valid until the size changes or the bitmap is loaded).
//
// LoadFromStream rewinds the stream and decodes it by type; a failure leaves
// the bitmap as it was. aptBMP and aptPNG raise their decoding errors,
// aptJPG and aptTIF swallow them; aptGIF, aptEMF, aptWMF, aptPIC and aptRAW
// load nothing. aptUnknown looks at the signature and then follows the rules
// of the type found (GIF: nothing; no known signature: decoded as BMP, so the
// BMP error is raised). A stream longer than the limit ImageStreamBytes
// (Platform/QELLimits.h) fails like a decoding error, "Image is too large".
//
// SaveToStream writes PNG, JPEG, BMP or TIFF at the stream's position
// (aptUnknown: BMP); other types write nothing. Saving an empty bitmap raises
// EQELImageError.
class TQELBitmapLinux : public TQELBitmap {
 public:
  TQELBitmapLinux() = default;
  ~TQELBitmapLinux() override;

  void* GetHandle() override;
  void* GetDC() override;
  // Raises QELException "Scan line index out of range" outside 0..PixHeight-1.
  uint8_t* GetScanline(int32_t AIndex) override;
  int32_t GetPixHeight() override { return FPixHeight; }
  int32_t GetPixWidth() override { return FPixWidth; }
  // Keeps the pixels of the overlapping part; new pixels are transparent.
  // Sizes beyond the limits ImageSide and ImagePixels raise EQELImageError.
  void SetPixSize(int32_t APixWidth, int32_t APixHeight) override;
  void LoadFromStream(TStream& AStream, TQELPictureType APictType) override;
  void SaveToStream(TStream& AStream, TQELPictureType APictType) override;
  // Copies from any bitmap whose scan lines can be read; raises
  // EConvertError otherwise.
  void Assign(TQELBitmap* ABMP) override;
  std::unique_ptr<TQELBitmap> CreateSame() override;
  bool BeginScanlines() override;
  int32_t GetScanlineOffs() override;
  void EndScanlines() override;

  // Straight (not premultiplied) colour of one pixel as 0xAARRGGBB; 0 outside.
  uint32_t GetPixel(int32_t AX, int32_t AY);
  void SetPixel(int32_t AX, int32_t AY, uint32_t AARGB);

  // The pixels as straight RGBA / replacing the pixels.
  TQELRawImage ToRawImage();
  void SetRawImage(const TQELRawImage& AImage);

 private:
  void Release();
  int32_t Stride() const;

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCR = nullptr;
  int32_t FPixWidth = 0;
  int32_t FPixHeight = 0;
};

// A metafile of the Linux back end keeps the bytes it was loaded from; it is
// not rendered here. GetHandle answers the TMemoryStream holding them (nil
// before the first load).
class TQELMetafileLinux : public TQELMetafile {
 public:
  TQELMetafileLinux() = default;
  ~TQELMetafileLinux() override = default;

  void* GetHandle() override;
  // Reads from the stream's position to its end; EQELImageError "Metafile
  // is too large" beyond the limit MetafileBytes (Platform/QELLimits.h).
  void LoadFromStream(TStream& AStream) override;

  // The bytes loaded.
  const TMemoryStream& GetData() const { return FData; }

 private:
  TMemoryStream FData;
};
