#include "Platform/Linux/QELImageCodecs_Linux.h"

#include <cairo.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Platform/Deflate.h"
#include "Platform/Linux/SharedLibrary.h"
#include "Platform/QELLimits.h"
#include "Platform/RowDeflate.h"
#include "Platform/Files.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

[[noreturn]] void Fail(const char* AMessage)
{
  throw EQELImageError(U16(AMessage));
}

[[noreturn]] void Fail(const std::string& AMessage)
{
  throw EQELImageError(U16(AMessage));
}

bool HasAlpha(const TQELRawImage& AImage)
{
  for (size_t i = 3; i < AImage.Pixels.size(); i += 4)
    if (AImage.Pixels[i] != 255) return true;
  return false;
}

void CheckEncodable(const TQELRawImage& AImage)
{
  if (AImage.Width <= 0 || AImage.Height <= 0) Fail("Cannot save an empty image");
  if (AImage.Pixels.size() != size_t(AImage.Width) * size_t(AImage.Height) * 4) Fail("Image data size mismatch");
}

// ---- little-endian field access with bounds --------------------------------

class TByteReader {
 public:
  explicit TByteReader(std::string_view AData)
      : FData(reinterpret_cast<const uint8_t*>(AData.data())), FSize(AData.size())
  {
  }
  size_t Size() const { return FSize; }
  const uint8_t* Data() const { return FData; }
  bool Has(uint64_t AOffset, uint64_t ALength) const { return AOffset <= FSize && ALength <= FSize - AOffset; }
  uint8_t U8(uint64_t AOffset) const
  {
    Need(AOffset, 1);
    return FData[AOffset];
  }
  uint16_t U16(uint64_t AOffset) const
  {
    Need(AOffset, 2);
    return uint16_t(FData[AOffset] | (FData[AOffset + 1] << 8));
  }
  uint32_t U32(uint64_t AOffset) const
  {
    Need(AOffset, 4);
    return uint32_t(FData[AOffset]) | (uint32_t(FData[AOffset + 1]) << 8) | (uint32_t(FData[AOffset + 2]) << 16) |
           (uint32_t(FData[AOffset + 3]) << 24);
  }
  int32_t I32(uint64_t AOffset) const { return int32_t(U32(AOffset)); }

 private:
  void Need(uint64_t AOffset, uint64_t ALength) const
  {
    if (!Has(AOffset, ALength)) Fail("Bitmap image is not valid");
  }
  const uint8_t* FData;
  size_t FSize;
};

// ---- BMP ---------------------------------------------------------------------

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// One colour channel described by a bit mask of a 16- or 32-bit pixel.
struct TChannelMask {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  explicit TChannelMask(uint32_t AMask = 0) : Mask(AMask)
  {
    if (AMask == 0) return;
    while (((AMask >> Shift) & 1u) == 0) ++Shift;
    Max = AMask >> Shift;
  }
  uint8_t Get(uint32_t APixel) const
  {
    if (Max == 0) return 0;
    const uint64_t v = (APixel & Mask) >> Shift;
    return uint8_t(std::min<uint64_t>(255, (v * 255 + Max / 2) / Max));
  }
};

struct TBmpRGB {
  uint8_t R = 0, G = 0, B = 0;
};

// What every BMP file starts with: the offset of the pixels, the size of
// the info header and the pixel size (a negative height: rows top down).
struct TBmpStart {
  uint32_t OffBits = 0;
  uint32_t HdrSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;
};

TBmpStart ReadBmpStart(const TByteReader& rd)
{
  if (rd.Size() < 14 + 12 || rd.U8(0) != 'B' || rd.U8(1) != 'M') Fail("Bitmap image is not valid");
  TBmpStart s;
  s.OffBits = rd.U32(10);
  s.HdrSize = rd.U32(14);
  if (!rd.Has(14, s.HdrSize)) Fail("Bitmap image is not valid");
  if (s.HdrSize == 12) {
    s.Width = rd.U16(18);
    s.Height = rd.U16(20);
  } else if (s.HdrSize >= 40 && s.HdrSize <= 1024) {
    s.Width = rd.I32(18);
    s.Height = rd.I32(22);
  } else {
    Fail("Bitmap image format is not supported");
  }
  if (s.Width <= 0 || s.Height == 0) Fail("Bitmap image is not valid");
  return s;
}

TQELRawImage DecodeBMPImpl(std::string_view AData)
{
  const TByteReader rd(AData);
  const TBmpStart start = ReadBmpStart(rd);
  const uint32_t offBits = start.OffBits;
  const uint32_t hdrSize = start.HdrSize;
  const int64_t width = start.Width, height = start.Height;
  uint32_t bpp, compression = BI_RGB, clrUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool haveMasks = false;
  uint64_t paletteOff;
  uint32_t paletteEntrySize;
  if (hdrSize == 12) {
    // The old core header: 16-bit sizes, 3-byte palette entries, bottom-up.
    bpp = rd.U16(24);
    paletteOff = 14 + 12;
    paletteEntrySize = 3;
  } else {
    bpp = rd.U16(28);
    compression = rd.U32(30);
    clrUsed = rd.U32(46);
    paletteOff = 14 + uint64_t(hdrSize);
    paletteEntrySize = 4;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
      haveMasks = true;
      if (hdrSize >= 52) {
        masks[0] = rd.U32(54);
        masks[1] = rd.U32(58);
        masks[2] = rd.U32(62);
        if (hdrSize >= 56) masks[3] = rd.U32(66);
        if (compression == BI_ALPHABITFIELDS && hdrSize < 56) {
          masks[3] = rd.U32(paletteOff);
          paletteOff += 4;
        }
      } else {
        // Masks follow the 40-byte header.
        const int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
        for (int i = 0; i < count; ++i) masks[i] = rd.U32(paletteOff + 4 * uint64_t(i));
        paletteOff += 4 * uint64_t(count);
      }
    } else if (hdrSize >= 56 && compression == BI_RGB) {
      // Version 3 and later headers may carry an alpha mask for BI_RGB too.
      masks[3] = rd.U32(66);
    }
  }

  const bool topDown = height < 0;
  const int64_t absHeight = topDown ? -height : height;
  CheckImageSize(width, absHeight);

  switch (compression) {
    case BI_RGB:
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Fail("Bitmap image is not valid");
      break;
    case BI_RLE8:
      if (bpp != 8 || topDown) Fail("Bitmap image is not valid");
      break;
    case BI_RLE4:
      if (bpp != 4 || topDown) Fail("Bitmap image is not valid");
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bpp != 16 && bpp != 32) Fail("Bitmap image is not valid");
      break;
    default:
      Fail("Bitmap image format is not supported");
  }
  if (offBits < 14 + uint64_t(hdrSize) || offBits >= rd.Size()) Fail("Bitmap image is not valid");

  // Palette: entries beyond the file or beyond the pixel data stay black.
  std::vector<TBmpRGB> palette;
  if (bpp <= 8) {
    const uint32_t maxEntries = 1u << bpp;
    const uint32_t wanted = (clrUsed == 0 || clrUsed > maxEntries) ? maxEntries : clrUsed;
    palette.resize(maxEntries);
    for (uint32_t i = 0; i < wanted; ++i) {
      const uint64_t at = paletteOff + uint64_t(i) * paletteEntrySize;
      if (at + 3 > offBits || !rd.Has(at, 3)) break;
      palette[i].B = rd.U8(at);
      palette[i].G = rd.U8(at + 1);
      palette[i].R = rd.U8(at + 2);
    }
  }

  TQELRawImage img;
  img.Width = int32_t(width);
  img.Height = int32_t(absHeight);
  img.Pixels.assign(size_t(width) * size_t(absHeight) * 4, 0);
  auto destRow = [&](int64_t AFileRow) -> uint8_t* {
    const int64_t y = topDown ? AFileRow : absHeight - 1 - AFileRow;
    return img.Pixels.data() + size_t(y) * size_t(width) * 4;
  };

  if (compression == BI_RLE8 || compression == BI_RLE4) {
    // Run-length data: pixels a delta or an early end of line skips stay
    // transparent. Runs and literal groups are clipped to the image.
    const uint8_t* d = rd.Data();
    const uint64_t end = rd.Size();
    uint64_t pos = offBits;
    int64_t x = 0, y = 0;
    bool sawEnd = false;
    auto put = [&](uint8_t AIndex) {
      if (x >= 0 && x < width && y >= 0 && y < absHeight) {
        uint8_t* p = destRow(y) + size_t(x) * 4;
        const TBmpRGB c = palette[AIndex];
        p[0] = c.R;
        p[1] = c.G;
        p[2] = c.B;
        p[3] = 255;
      }
      ++x;
    };
    while (pos + 2 <= end && y < absHeight) {
      const uint8_t count = d[pos];
      const uint8_t value = d[pos + 1];
      pos += 2;
      if (count > 0) {
        for (int i = 0; i < count && x < width; ++i)
          put(compression == BI_RLE8 ? value : uint8_t((i & 1) ? (value & 0x0F) : (value >> 4)));
      } else if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        sawEnd = true;
        break;
      } else if (value == 2) {
        if (pos + 2 > end) break;
        x += d[pos];
        y += d[pos + 1];
        pos += 2;
      } else {
        const uint64_t bytes = compression == BI_RLE8 ? value : (uint64_t(value) + 1) / 2;
        const uint64_t padded = (bytes + 1) & ~uint64_t(1);
        if (pos + bytes > end) break;
        for (int i = 0; i < value; ++i) {
          if (x >= width) break;
          if (compression == BI_RLE8)
            put(d[pos + uint64_t(i)]);
          else {
            const uint8_t b = d[pos + uint64_t(i / 2)];
            put(uint8_t((i & 1) ? (b & 0x0F) : (b >> 4)));
          }
        }
        pos += std::min(padded, end - pos);
      }
    }
    if (!sawEnd && y < absHeight) Fail("Bitmap image is truncated");
    return img;
  }

  const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
  const uint64_t rowBytes = (uint64_t(width) * bpp + 7) / 8;
  if (!rd.Has(offBits, stride * uint64_t(absHeight - 1) + rowBytes)) Fail("Bitmap image is truncated");
  const uint8_t* bits = rd.Data() + offBits;

  if (bpp <= 8) {
    const uint32_t pixMask = (1u << bpp) - 1;
    for (int64_t row = 0; row < absHeight; ++row) {
      const uint8_t* src = bits + uint64_t(row) * stride;
      uint8_t* dst = destRow(row);
      for (int64_t x = 0; x < width; ++x) {
        const uint64_t bit = uint64_t(x) * bpp;
        const uint32_t idx = (src[bit / 8] >> (8 - bpp - (bit % 8))) & pixMask;
        const TBmpRGB c = palette[idx];
        dst[0] = c.R;
        dst[1] = c.G;
        dst[2] = c.B;
        dst[3] = 255;
        dst += 4;
      }
    }
    return img;
  }

  if (bpp == 24) {
    for (int64_t row = 0; row < absHeight; ++row) {
      const uint8_t* src = bits + uint64_t(row) * stride;
      uint8_t* dst = destRow(row);
      for (int64_t x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
    }
    return img;
  }

  // 16 and 32 bits per pixel: masks (defaults for BI_RGB).
  if (!haveMasks || (masks[0] | masks[1] | masks[2]) == 0) {
    if (bpp == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else {
      masks[0] = 0x00FF0000;
      masks[1] = 0x0000FF00;
      masks[2] = 0x000000FF;
      // A plain 32-bit bitmap keeps its fourth byte reserved; many writers
      // still put alpha there. Use it unless it is all zero (below).
      if (compression == BI_RGB && masks[3] == 0) masks[3] = 0xFF000000;
    }
  }
  const TChannelMask mr(masks[0]), mg(masks[1]), mb(masks[2]), ma(masks[3]);
  bool anyAlpha = false;
  for (int64_t row = 0; row < absHeight; ++row) {
    const uint8_t* src = bits + uint64_t(row) * stride;
    uint8_t* dst = destRow(row);
    for (int64_t x = 0; x < width; ++x, dst += 4) {
      uint32_t v;
      if (bpp == 16) {
        v = uint32_t(src[0] | (src[1] << 8));
        src += 2;
      } else {
        v = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16) | (uint32_t(src[3]) << 24);
        src += 4;
      }
      dst[0] = mr.Get(v);
      dst[1] = mg.Get(v);
      dst[2] = mb.Get(v);
      dst[3] = ma.Max ? ma.Get(v) : 255;
      anyAlpha = anyAlpha || dst[3] != 0;
    }
  }
  // An alpha channel that is zero everywhere means "no alpha", not "invisible".
  if (ma.Max && !anyAlpha)
    for (size_t i = 3; i < img.Pixels.size(); i += 4) img.Pixels[i] = 255;
  return img;
}

void PutU16(std::string& AOut, uint32_t AValue)
{
  AOut.push_back(char(AValue & 0xFF));
  AOut.push_back(char((AValue >> 8) & 0xFF));
}

void PutU32(std::string& AOut, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) AOut.push_back(char((AValue >> (8 * i)) & 0xFF));
}

void PutBE32(std::string& AOut, uint32_t AValue)
{
  for (int i = 3; i >= 0; --i) AOut.push_back(char((AValue >> (8 * i)) & 0xFF));
}

// A PNG chunk: the length of ASize bytes of data at AData, AType (four
// letters), the data and the CRC-32 of type and data.
void PutPngChunk(std::string& AOut, const char* AType, const void* AData, size_t ASize)
{
  PutBE32(AOut, uint32_t(ASize));
  const size_t start = AOut.size();
  AOut.append(AType, 4);
  if (ASize) AOut.append(static_cast<const char*>(AData), ASize);
  PutBE32(AOut, DeflateCrc32(0, AOut.data() + start, 4 + ASize));
}

// The most bytes of a written picture's compressed image an IDAT chunk
// holds (a chunk may not exceed 2^31 - 1 bytes; smaller ones suit readers
// that take a chunk at a time).
constexpr size_t kPngIdatChunk = size_t(1) << 20;

// ---- codec libraries loaded on first use -------------------------------------

// See Platform/Linux/SharedLibrary.h. A missing codec library is an image
// this build can't handle, so it raises EQELImageError like any other
// (callers that show a placeholder for a picture they can't decode keep
// doing so).

// libturbojpeg's functions, loaded the first time a JPEG is decoded or
// encoded.
#define QEL_TURBOJPEG_FUNCTIONS(X)                                                                              \
  X(tjInitDecompress) X(tjInitCompress) X(tjDestroy) X(tjDecompressHeader3) X(tjDecompress2) X(tjCompress2) \
  X(tjFree) X(tjGetErrorStr2)

struct TTurboJpegApi {
  QEL_TURBOJPEG_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};

const TTurboJpegApi& TurboJpegLib()
{
  static TSharedLibraryApi<TTurboJpegApi> api("libturbojpeg.so.0", "libturbojpeg0",
                                              [](TSharedLibrary& ALib, TTurboJpegApi& AApi) {
                                                QEL_TURBOJPEG_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
                                              });
  return api.GetAs<EQELImageError>();
}

// ---- TIFF on memory ---------------------------------------------------------

// libtiff's functions, loaded the first time a TIFF is decoded or encoded.
#define QEL_TIFF_FUNCTIONS(X)                                                                                     \
  X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetMaxSingleMemAlloc)                           \
  X(TIFFOpenOptionsSetErrorHandlerExtR) X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFClientOpenExt) X(TIFFClose) \
  X(TIFFGetField) X(TIFFSetField) X(TIFFRGBAImageOK) X(TIFFReadRGBAImageOriented) X(TIFFDefaultStripSize)          \
  X(TIFFWriteScanline) X(TIFFFlush)

struct TTiffApi {
  QEL_TIFF_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};

const TTiffApi& TiffLib()
{
  static TSharedLibraryApi<TTiffApi> api("libtiff.so.6", "libtiff6", [](TSharedLibrary& ALib, TTiffApi& AApi) {
    QEL_TIFF_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
  });
  return api.GetAs<EQELImageError>();
}

// A file in memory for libtiff: read from a view of the caller's bytes (no
// copy), or written into Data.
struct TTiffMemory {
  std::string_view In;
  std::string Data;
  uint64_t Pos = 0;
  bool Writable = false;
  std::string Error;
  // Neither reading nor writing goes beyond the limit on encoded images.
  int64_t MaxBytes = QELLimit(TQELLimit::ImageStreamBytes);
};

tmsize_t TiffRead(thandle_t AHandle, void* ABuffer, tmsize_t ASize)
{
  auto* m = static_cast<TTiffMemory*>(AHandle);
  const std::string_view data = m->Writable ? std::string_view(m->Data) : m->In;
  if (ASize <= 0 || m->Pos >= data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(ASize), data.size() - m->Pos);
  std::memcpy(ABuffer, data.data() + m->Pos, n);
  m->Pos += n;
  return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t AHandle, void* ABuffer, tmsize_t ASize)
{
  auto* m = static_cast<TTiffMemory*>(AHandle);
  if (!m->Writable || ASize < 0) return -1;
  const uint64_t end = m->Pos + uint64_t(ASize);
  // We never write an image we would refuse to read (not a hit: no input
  // is stopped here).
  if (end > uint64_t(m->MaxBytes)) return -1;
  if (end > m->Data.size()) m->Data.resize(end);
  std::memcpy(m->Data.data() + m->Pos, ABuffer, size_t(ASize));
  m->Pos = end;
  return ASize;
}

toff_t TiffSeek(thandle_t AHandle, toff_t AOffset, int AWhence)
{
  auto* m = static_cast<TTiffMemory*>(AHandle);
  int64_t base = 0;
  if (AWhence == SEEK_CUR)
    base = int64_t(m->Pos);
  else if (AWhence == SEEK_END)
    base = int64_t(m->Writable ? m->Data.size() : m->In.size());
  // Added without wrapping into undefined behaviour: a hostile offset ends
  // up negative or beyond the limit, both refused.
  const int64_t target = int64_t(uint64_t(base) + uint64_t(AOffset));
  if (target < 0) return toff_t(-1);
  if (target > m->MaxBytes) {
    QELLimitHit(TQELLimit::ImageStreamBytes);
    return toff_t(-1);
  }
  m->Pos = uint64_t(target);
  return toff_t(target);
}

int TiffClose(thandle_t)
{
  return 0;
}

toff_t TiffSize(thandle_t AHandle)
{
  const auto* m = static_cast<TTiffMemory*>(AHandle);
  return toff_t(m->Writable ? m->Data.size() : m->In.size());
}

int TiffMap(thandle_t, void**, toff_t*)
{
  return 0;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffErrorHandler(TIFF*, void* AUserData, const char* AModule, const char* AFormat, va_list AArgs)
{
  auto* m = static_cast<TTiffMemory*>(AUserData);
  if (m && m->Error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, AFormat, AArgs);
    m->Error = std::string(AModule ? AModule : "TIFF") + ": " + buf;
  }
  return 1;
}

int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
  return 1;  // warnings are dropped; errors decide
}

struct TTiffCloser {
  void operator()(TIFF* ATiff) const { TiffLib().TIFFClose(ATiff); }
};

std::unique_ptr<TIFF, TTiffCloser> OpenTiff(TTiffMemory& AMem, const char* AMode)
{
  const TTiffApi& lib = TiffLib();
  TIFFOpenOptions* opts = lib.TIFFOpenOptionsAlloc();
  // Per-allocation cap: a hostile header cannot make libtiff allocate more
  // than a maximal image needs. libtiff's own working buffers (directories,
  // strip tables) take up to some 64 KiB whatever the image's size, so a
  // host that lowers ImagePixels far still reads small images.
  constexpr int64_t kTiffWorkingBytes = int64_t(1) << 20;
  const int64_t pixelBytes = QELLimit(TQELLimit::ImagePixels) * 4;
  lib.TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::max(pixelBytes, kTiffWorkingBytes) + 1024));
  lib.TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &AMem);
  lib.TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, &AMem);
  TIFF* tif = lib.TIFFClientOpenExt("memory", AMode, &AMem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                    TiffMap, TiffUnmap, opts);
  lib.TIFFOpenOptionsFree(opts);
  return std::unique_ptr<TIFF, TTiffCloser>(tif);
}

// ---- GIF on memory ------------------------------------------------------------

// giflib's functions, loaded the first time a GIF is decoded. Only its
// low-level reading calls are used: they read one record at a time, so the
// first picture is decoded without the library allocating for the others
// (its whole-file reader makes every frame's pixels first).
#define QEL_GIF_FUNCTIONS(X)                                                                                   \
  X(DGifOpen) X(DGifCloseFile) X(DGifGetRecordType) X(DGifGetImageDesc) X(DGifGetLine) X(DGifGetExtension) \
  X(DGifGetExtensionNext) X(GifErrorString)

struct TGifApi {
  QEL_GIF_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};

const TGifApi& GifLib()
{
  static TSharedLibraryApi<TGifApi> api("libgif.so.7", "libgif7", [](TSharedLibrary& ALib, TGifApi& AApi) {
    QEL_GIF_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
  });
  return api.GetAs<EQELImageError>();
}

// The caller's bytes as giflib reads them: a short read is what the file
// holds, which giflib reports as an error.
struct TGifMemory {
  std::string_view In;
  size_t Pos = 0;
};

int GifRead(GifFileType* AGif, GifByteType* ABuffer, int ALength)
{
  auto* m = static_cast<TGifMemory*>(AGif->UserData);
  if (ALength <= 0 || m->Pos >= m->In.size()) return 0;
  const size_t n = std::min(size_t(ALength), m->In.size() - m->Pos);
  std::memcpy(ABuffer, m->In.data() + m->Pos, n);
  m->Pos += n;
  return int(n);
}

struct TGifCloser {
  void operator()(GifFileType* AGif) const
  {
    int error = 0;
    GifLib().DGifCloseFile(AGif, &error);
  }
};

// The size of the picture a GIF shows (its logical screen), from its header.
bool GifScreenSize(std::string_view AData, int64_t& AWidth, int64_t& AHeight)
{
  if (AData.size() < 13 || (AData.substr(0, 6) != "GIF87a" && AData.substr(0, 6) != "GIF89a")) return false;
  auto u16 = [&](size_t AAt) { return int64_t(uint8_t(AData[AAt])) | int64_t(uint8_t(AData[AAt + 1])) << 8; };
  AWidth = u16(6);
  AHeight = u16(8);
  return AWidth > 0 && AHeight > 0;
}

}  // namespace

// ---- public ------------------------------------------------------------------

TQELImageFormat SniffImageFormat(std::string_view AData)
{
  auto starts = [&](std::string_view ASig) { return AData.substr(0, ASig.size()) == ASig; };
  if (starts(std::string_view("\x89PNG\r\n\x1A\n", 8))) return TQELImageFormat::PNG;
  if (starts("\xFF\xD8\xFF")) return TQELImageFormat::JPEG;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
      starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4)))
    return TQELImageFormat::TIFF;
  if (starts("GIF87a") || starts("GIF89a")) return TQELImageFormat::GIF;
  if (starts("BM")) return TQELImageFormat::BMP;
  return TQELImageFormat::Unknown;
}

void CheckImageSize(int64_t AWidth, int64_t AHeight)
{
  if (AWidth <= 0 || AHeight <= 0) Fail("Image has no pixels");
  const int64_t maxSide = QELLimit(TQELLimit::ImageSide);
  if (AWidth > maxSide || AHeight > maxSide) {
    QELLimitHit(TQELLimit::ImageSide);
    Fail("Image is too large");
  }
  // Both sides are now at most ImageSide's ceiling: the product cannot overflow.
  if (AWidth * AHeight > QELLimit(TQELLimit::ImagePixels)) {
    QELLimitHit(TQELLimit::ImagePixels);
    Fail("Image is too large");
  }
}

void* QELAllocatePixels(size_t ABytes)
{
  constexpr size_t kHuge = size_t(2) << 20;
  if (ABytes >= 4 * kHuge) {
    const size_t size = (ABytes + kHuge - 1) / kHuge * kHuge;
    if (void* p = std::aligned_alloc(kHuge, size)) {
      madvise(p, size, MADV_HUGEPAGE);  // advice only: ignored where unsupported
      return p;
    }
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(ABytes ? ABytes : 1)) return p;
  throw std::bad_alloc();
}

void QELFreePixels(void* APointer) noexcept { std::free(APointer); }

TQELImageFormat ImageDecoderFor(TQELImageFormat ANamed, std::string_view AData)
{
  const TQELImageFormat sniffed = SniffImageFormat(AData);
  if (ANamed == TQELImageFormat::Unknown) return sniffed == TQELImageFormat::Unknown ? TQELImageFormat::BMP : sniffed;
  // A picture stored under the wrong type (a JPEG named .png, a GIF named
  // .png) is decoded by what it is.
  if (sniffed != ANamed && sniffed != TQELImageFormat::Unknown) return sniffed;
  return ANamed;
}

bool ReadImageSize(std::string_view AData, TQELImageFormat AFormat, int64_t& AWidth, int64_t& AHeight)
{
  AWidth = AHeight = 0;
  switch (AFormat) {
    case TQELImageFormat::BMP:
      try {
        const TBmpStart start = ReadBmpStart(TByteReader(AData));
        AWidth = start.Width;
        AHeight = start.Height < 0 ? -start.Height : start.Height;
      } catch (const EQELImageError&) {
        return false;
      }
      return true;
    case TQELImageFormat::PNG: {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, AData.data(), AData.size())) return false;
      AWidth = image.width;
      AHeight = image.height;
      png_image_free(&image);
      return AWidth > 0 && AHeight > 0;
    }
    case TQELImageFormat::JPEG: {
      const TTurboJpegApi& lib = TurboJpegLib();
      std::unique_ptr<void, int (*)(tjhandle)> tj(lib.tjInitDecompress(), lib.tjDestroy);
      if (!tj) Fail("JPEG decoder not available");
      int width = 0, height = 0, subsamp = 0, colorspace = 0;
      if (lib.tjDecompressHeader3(tj.get(), reinterpret_cast<const unsigned char*>(AData.data()),
                                  static_cast<unsigned long>(AData.size()), &width, &height, &subsamp,
                                  &colorspace) != 0 ||
          width <= 0 || height <= 0)
        return false;
      AWidth = width;
      AHeight = height;
      return true;
    }
    case TQELImageFormat::TIFF: {
      const TTiffApi& lib = TiffLib();
      TTiffMemory mem;
      mem.In = AData;
      auto tif = OpenTiff(mem, "rm");
      uint32_t width = 0, height = 0;
      if (!tif || !lib.TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
          !lib.TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return false;
      AWidth = width;
      AHeight = height;
      return true;
    }
    case TQELImageFormat::GIF: return GifScreenSize(AData, AWidth, AHeight);
    default:
      return false;
  }
}

TQELRawImage DecodeImage(std::string_view AData, TQELImageFormat AFormat)
{
  switch (AFormat) {
    case TQELImageFormat::PNG: return DecodePNG(AData);
    case TQELImageFormat::JPEG: return DecodeJPEG(AData);
    case TQELImageFormat::TIFF: return DecodeTIFF(AData);
    case TQELImageFormat::BMP: return DecodeBMP(AData);
    case TQELImageFormat::GIF: return DecodeGIF(AData);
    default: Fail("Image format is not supported");
  }
}

TQELRawImage DecodeBMP(std::string_view AData)
{
  return DecodeBMPImpl(AData);
}

TQELRawImage DecodePNG(std::string_view AData)
{
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, AData.data(), AData.size()))
    Fail(std::string("PNG image is not valid: ") + image.message);
  image.format = PNG_FORMAT_RGBA;
  TQELRawImage img;
  try {
    CheckImageSize(image.width, image.height);
    img.Width = int32_t(image.width);
    img.Height = int32_t(image.height);
    img.Pixels.resize(PNG_IMAGE_SIZE(image));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  if (!png_image_finish_read(&image, nullptr, img.Pixels.data(), 0, nullptr))
    Fail(std::string("PNG image is not valid: ") + image.message);
  return img;
}

TQELRawImage DecodeJPEG(std::string_view AData)
{
  const TTurboJpegApi& lib = TurboJpegLib();
  std::unique_ptr<void, int (*)(tjhandle)> tj(lib.tjInitDecompress(), lib.tjDestroy);
  if (!tj) Fail("JPEG decoder not available");
  auto* src = reinterpret_cast<const unsigned char*>(AData.data());
  const unsigned long size = static_cast<unsigned long>(AData.size());
  // A header cut short right after its start marker answers success without
  // setting the size: start from zero and treat zero as an error.
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (lib.tjDecompressHeader3(tj.get(), src, size, &width, &height, &subsamp, &colorspace) != 0 || width <= 0 ||
      height <= 0)
    Fail("JPEG image is not valid");
  CheckImageSize(width, height);
  // Warnings (a truncated scan among them) count as errors; progressive
  // files are limited in their number of scans.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  TQELRawImage img;
  img.Width = width;
  img.Height = height;
  img.Pixels.resize(size_t(width) * size_t(height) * 4);
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    // CMYK pictures (written inverted by most programs) to RGB.
    if (lib.tjDecompress2(tj.get(), src, size, img.Pixels.data(), width, 0, height, TJPF_CMYK, flags) != 0)
      Fail(std::string("JPEG image is not valid: ") + lib.tjGetErrorStr2(tj.get()));
    for (size_t i = 0; i < img.Pixels.size(); i += 4) {
      const unsigned c = img.Pixels[i], m = img.Pixels[i + 1], y = img.Pixels[i + 2], k = img.Pixels[i + 3];
      img.Pixels[i] = uint8_t((c * k + 127) / 255);
      img.Pixels[i + 1] = uint8_t((m * k + 127) / 255);
      img.Pixels[i + 2] = uint8_t((y * k + 127) / 255);
      img.Pixels[i + 3] = 255;
    }
    return img;
  }
  if (lib.tjDecompress2(tj.get(), src, size, img.Pixels.data(), width, 0, height, TJPF_RGBA, flags) != 0)
    Fail(std::string("JPEG image is not valid: ") + lib.tjGetErrorStr2(tj.get()));
  return img;
}

TQELRawImage DecodeGIF(std::string_view AData)
{
  // The first picture of the file on its logical screen: pixels the
  // picture leaves uncovered, and those of its transparent colour, are
  // transparent; a picture reaching past the screen is cut at its edge.
  int64_t width = 0, height = 0;
  if (!GifScreenSize(AData, width, height)) Fail("GIF image is not valid");
  CheckImageSize(width, height);
  const TGifApi& lib = GifLib();
  TGifMemory mem{AData};
  int error = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(lib.DGifOpen(&mem, GifRead, &error));
  if (!gif) {
    const char* why = lib.GifErrorString(error);
    Fail(std::string("GIF image is not valid") + (why ? std::string(": ") + why : std::string()));
  }
  auto failed = [&]() -> std::string {
    const char* why = lib.GifErrorString(gif->Error);
    return std::string("GIF image is not valid") + (why ? std::string(": ") + why : std::string());
  };
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (lib.DGifGetRecordType(gif.get(), &record) == GIF_ERROR) Fail(failed());
    if (record == TERMINATE_RECORD_TYPE) Fail("GIF image has no picture");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (lib.DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail(failed());
      // A graphic control block: its transparent colour, for the picture after it.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (lib.DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail(failed());
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (lib.DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail(failed());
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors || colours->ColorCount <= 0) Fail("GIF image has no colours");
    if (desc.Width <= 0 || desc.Height <= 0) Fail("GIF image is not valid");
    CheckImageSize(desc.Width, desc.Height);
    TQELRawImage img;
    img.Width = int32_t(width);
    img.Height = int32_t(height);
    img.Pixels.resize(size_t(width) * size_t(height) * 4);
    std::memset(img.Pixels.data(), 0, img.Pixels.size());
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Interlaced rows come in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        if (lib.DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) Fail(failed());
        const int64_t y = int64_t(desc.Top) + row;
        if (y < 0 || y >= height) continue;
        for (int x = 0; x < desc.Width; ++x) {
          const int64_t px = int64_t(desc.Left) + x;
          const int index = line[size_t(x)];
          if (px < 0 || px >= width || index == transparent || index >= colours->ColorCount) continue;
          uint8_t* p = img.Pixels.data() + (size_t(y) * size_t(width) + size_t(px)) * 4;
          const GifColorType& c = colours->Colors[index];
          p[0] = c.Red;
          p[1] = c.Green;
          p[2] = c.Blue;
          p[3] = 255;
        }
      }
    }
    return img;
  }
}

TQELRawImage DecodeTIFF(std::string_view AData)
{
  const TTiffApi& lib = TiffLib();
  TTiffMemory mem;
  mem.In = AData;
  auto tif = OpenTiff(mem, "rm");
  if (!tif) Fail("TIFF image is not valid" + (mem.Error.empty() ? std::string() : ": " + mem.Error));
  uint32_t width = 0, height = 0;
  if (!lib.TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !lib.TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
    Fail("TIFF image is not valid");
  CheckImageSize(width, height);
  char emsg[1024] = "";
  if (!lib.TIFFRGBAImageOK(tif.get(), emsg)) Fail(std::string("TIFF image is not supported: ") + emsg);
  // libtiff hands out alpha already multiplied into the colours, one 32-bit
  // word a pixel: read into the pixel buffer itself, then each word turned
  // into its bytes in place.
  TQELRawImage img;
  img.Width = int32_t(width);
  img.Height = int32_t(height);
  img.Premultiplied = true;
  img.Pixels.resize(size_t(width) * size_t(height) * 4);
  auto* raster = reinterpret_cast<uint32_t*>(img.Pixels.data());
  if (!lib.TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 1) ||
      !mem.Error.empty())
    Fail("TIFF image is not valid" + (mem.Error.empty() ? std::string() : ": " + mem.Error));
  for (uint8_t* p = img.Pixels.data(); p != img.Pixels.data() + img.Pixels.size(); p += 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    p[0] = uint8_t(TIFFGetR(v));
    p[1] = uint8_t(TIFFGetG(v));
    p[2] = uint8_t(TIFFGetB(v));
    p[3] = uint8_t(TIFFGetA(v));
  }
  return img;
}

void UnpremultiplyImage(TQELRawImage& AImage)
{
  if (!AImage.Premultiplied) return;
  for (size_t i = 0; i + 3 < AImage.Pixels.size(); i += 4) {
    const unsigned a = AImage.Pixels[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c)
      AImage.Pixels[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (AImage.Pixels[i + c] * 255u + a / 2) / a));
  }
  AImage.Premultiplied = false;
}

std::string EncodeBMP(const TQELRawImage& AImage)
{
  CheckEncodable(AImage);
  const bool alpha = HasAlpha(AImage);
  const uint32_t w = uint32_t(AImage.Width), h = uint32_t(AImage.Height);
  // Opaque images as 24-bit BI_RGB; with transparency 32-bit BI_BITFIELDS
  // with an alpha mask in a version 4 header.
  const uint32_t hdrSize = alpha ? 108 : 40;
  const uint32_t bpp = alpha ? 32 : 24;
  const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  const uint64_t imageSize = stride * h;
  const uint64_t offBits = 14 + uint64_t(hdrSize);
  if (offBits + imageSize > 0xFFFFFFFFu) Fail("Image is too large for BMP");
  std::string out;
  out.reserve(size_t(offBits + imageSize));
  out += "BM";
  PutU32(out, uint32_t(offBits + imageSize));
  PutU32(out, 0);
  PutU32(out, uint32_t(offBits));
  PutU32(out, hdrSize);
  PutU32(out, w);
  PutU32(out, h);  // positive: bottom-up rows
  PutU16(out, 1);
  PutU16(out, bpp);
  PutU32(out, alpha ? BI_BITFIELDS : BI_RGB);
  PutU32(out, uint32_t(imageSize));
  PutU32(out, 3780);  // 96 dpi in pixels per metre
  PutU32(out, 3780);
  PutU32(out, 0);
  PutU32(out, 0);
  if (alpha) {
    PutU32(out, 0x00FF0000);
    PutU32(out, 0x0000FF00);
    PutU32(out, 0x000000FF);
    PutU32(out, 0xFF000000);
    PutU32(out, 0x73524742);          // 'sRGB'
    out.append(36 + 12, '\0');        // endpoints and gamma: unused for sRGB
  }
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* src = AImage.Pixels.data() + size_t(h - 1 - row) * size_t(w) * 4;
    const size_t start = out.size();
    for (uint32_t x = 0; x < w; ++x, src += 4) {
      out.push_back(char(src[2]));
      out.push_back(char(src[1]));
      out.push_back(char(src[0]));
      if (alpha) out.push_back(char(src[3]));
    }
    out.append(size_t(stride) - (out.size() - start), '\0');
  }
  return out;
}

std::string EncodePNG(const TQELRawImage& AImage)
{
  CheckEncodable(AImage);
  const bool alpha = HasAlpha(AImage);
  std::vector<uint8_t> rgb;
  const void* pixels = AImage.Pixels.data();
  if (!alpha) {
    rgb.resize(size_t(AImage.Width) * size_t(AImage.Height) * 3);
    for (size_t i = 0, j = 0; i < AImage.Pixels.size(); i += 4, j += 3) std::memcpy(&rgb[j], &AImage.Pixels[i], 3);
    pixels = rgb.data();
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(AImage.Width);
  image.height = png_uint_32(AImage.Height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr))
    Fail(std::string("PNG encoding failed: ") + image.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr))
    Fail(std::string("PNG encoding failed: ") + image.message);
  out.resize(size);
  return out;
}

bool EncodeSurfacePNG(cairo_surface_t* ASurface, std::string& ABytes)
{
  ABytes.clear();
  if (!ASurface || cairo_surface_status(ASurface) != CAIRO_STATUS_SUCCESS) return false;
  const cairo_format_t format = cairo_surface_get_type(ASurface) == CAIRO_SURFACE_TYPE_IMAGE
                                    ? cairo_image_surface_get_format(ASurface)
                                    : CAIRO_FORMAT_INVALID;
  const int w = format == CAIRO_FORMAT_INVALID ? 0 : cairo_image_surface_get_width(ASurface);
  const int h = format == CAIRO_FORMAT_INVALID ? 0 : cairo_image_surface_get_height(ASurface);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || w <= 0 || h <= 0)
    return cairo_surface_write_to_png_stream(
               ASurface,
               [](void* AClosure, const unsigned char* AData, unsigned int ALength) {
                 static_cast<std::string*>(AClosure)->append(reinterpret_cast<const char*>(AData), ALength);
                 return CAIRO_STATUS_SUCCESS;
               },
               &ABytes) == CAIRO_STATUS_SUCCESS;
  cairo_surface_flush(ASurface);
  const uint8_t* data = cairo_image_surface_get_data(ASurface);
  const size_t stride = size_t(cairo_image_surface_get_stride(ASurface));
  // The rows as the image data of the file: each a filter byte (0, none)
  // and its samples. Written as RGB while every pixel seen is opaque; the
  // first row holding a pixel that is not starts them over as RGBA. An
  // opaque picture whose every pixel is a grey (most pages of text) is
  // then narrowed to one grey sample a pixel: the same colours, a third
  // of the data to compress.
  std::vector<uint8_t, TQELNoInitAllocator<uint8_t>> rows;
  size_t channels = 3;
  uint32_t colour = 0;  // bits where some pixel's red, green and blue differ
  for (bool done = false; !done;) {
    const size_t rowBytes = 1 + size_t(w) * channels;
    rows.clear();
    rows.resize(rowBytes * size_t(h));
    done = true;
    for (int y = 0; y < h && done; ++y) {
      const uint8_t* src = data + size_t(y) * stride;
      uint8_t* out = rows.data() + size_t(y) * rowBytes;
      // A row like the one above (a page's margins and the space between
      // its lines) is that row's samples again.
      if (y > 0 && std::memcmp(src, src - stride, size_t(w) * 4) == 0) {
        std::memcpy(out, out - rowBytes, rowBytes);
        continue;
      }
      *out++ = 0;
      if (channels == 3) {
        uint32_t all = 0xFFFFFFFFu;
        int x = 0;
        if constexpr (std::endian::native == std::endian::little)
          // Four pixels at a time: white ones (most of a page) as they
          // are, others with four bytes R, G, B and a spare written at
          // once (the spare is the next pixel's R, written again with it).
          for (; x + 4 < w; x += 4, src += 16, out += 12) {
            uint64_t two[2];
            std::memcpy(two, src, 16);
            if ((two[0] & two[1]) == ~uint64_t(0)) {
              std::memset(out, 0xFF, 12);
              continue;
            }
            for (int i = 0; i < 4; ++i) {
              uint32_t v;
              std::memcpy(&v, src + 4 * i, 4);
              all &= v;
              colour |= v ^ (v >> 8);
              const uint32_t rgb = __builtin_bswap32(v) >> 8;
              std::memcpy(out + 3 * i, &rgb, 4);
            }
          }
        for (; x < w; ++x, src += 4, out += 3) {
          uint32_t v;
          std::memcpy(&v, src, 4);
          all &= v;
          colour |= v ^ (v >> 8);
          out[0] = uint8_t(v >> 16), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v);
        }
        if (format == CAIRO_FORMAT_ARGB32 && (all >> 24) != 0xFF) channels = 4, done = false;
        continue;
      }
      for (int x = 0; x < w; ++x, src += 4, out += 4) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF, a = v >> 24;
        if (a == 0) {
          out[0] = out[1] = out[2] = out[3] = 0;
        } else {
          out[0] = uint8_t(std::min(255u, (r * 255 + a / 2) / a));
          out[1] = uint8_t(std::min(255u, (g * 255 + a / 2) / a));
          out[2] = uint8_t(std::min(255u, (b * 255 + a / 2) / a));
          out[3] = uint8_t(a);
        }
      }
    }
  }
  if (channels == 3 && (colour & 0xFFFF) == 0) {
    // Every pixel grey: each row keeps its filter byte and one sample of
    // every three, written over the rows in place.
    const size_t rgbRow = 1 + size_t(w) * 3, greyRow = 1 + size_t(w);
    for (size_t y = 0; y < size_t(h); ++y) {
      const uint8_t* src = rows.data() + y * rgbRow;
      uint8_t* out = rows.data() + y * greyRow;
      if (y > 0 && std::memcmp(data + y * stride, data + (y - 1) * stride, size_t(w) * 4) == 0) {
        std::memcpy(out, out - greyRow, greyRow);
        continue;
      }
      *out++ = *src++;
      for (int x = 0; x < w; ++x, src += 3) *out++ = *src;
    }
    rows.resize(greyRow * size_t(h));
    channels = 1;
  }
  // The zlib stream of the rows, by the compressor made for them.
  const std::string idat = DeflateImageRows(rows.data(), rows.size(), 1 + size_t(w) * channels, channels);
  rows.clear();
  rows.shrink_to_fit();
  std::string& out = ABytes;
  out.reserve(8 + 25 + 13 + idat.size() + 12 * (idat.size() / kPngIdatChunk + 1) + 12);
  out.append("\x89PNG\r\n\x1a\n", 8);
  std::string head;
  PutBE32(head, uint32_t(w));
  PutBE32(head, uint32_t(h));
  head += {char(8), char(channels == 1 ? 0 : channels == 3 ? 2 : 6), char(0), char(0), char(0)};  // 8 bits, grey, RGB or RGBA
  PutPngChunk(out, "IHDR", head.data(), head.size());
  PutPngChunk(out, "sRGB", "\0", 1);  // perceptual rendering intent
  for (size_t at = 0; at < idat.size(); at += kPngIdatChunk)
    PutPngChunk(out, "IDAT", idat.data() + at, std::min(kPngIdatChunk, idat.size() - at));
  PutPngChunk(out, "IEND", nullptr, 0);
  return true;
}

bool WriteSurfacePNG(cairo_surface_t* ASurface, const std::string& APath)
{
  std::string bytes;
  if (!EncodeSurfacePNG(ASurface, bytes)) return false;
  try {
    WriteFileAtomic(FileNameFromNative(APath), bytes);
  } catch (const EFCreateError&) {
    return false;  // the old file stays whole
  }
  return true;
}

std::string EncodeJPEG(const TQELRawImage& AImage, int AQuality)
{
  const TTurboJpegApi& lib = TurboJpegLib();
  CheckEncodable(AImage);
  std::vector<uint8_t> rgb(size_t(AImage.Width) * size_t(AImage.Height) * 3);
  for (size_t i = 0, j = 0; i < AImage.Pixels.size(); i += 4, j += 3) {
    const unsigned a = AImage.Pixels[i + 3];
    for (int c = 0; c < 3; ++c) rgb[j + c] = uint8_t((AImage.Pixels[i + c] * a + 255 * (255 - a) + 127) / 255);
  }
  std::unique_ptr<void, int (*)(tjhandle)> tj(lib.tjInitCompress(), lib.tjDestroy);
  if (!tj) Fail("JPEG encoder not available");
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const int q = std::clamp(AQuality, 1, 100);
  if (lib.tjCompress2(tj.get(), rgb.data(), AImage.Width, 0, AImage.Height, TJPF_RGB, &buf, &size, TJSAMP_420, q,
                      0) != 0) {
    lib.tjFree(buf);
    Fail(std::string("JPEG encoding failed: ") + lib.tjGetErrorStr2(tj.get()));
  }
  std::string out(reinterpret_cast<const char*>(buf), size);
  lib.tjFree(buf);
  return out;
}

std::string EncodeTIFF(const TQELRawImage& AImage)
{
  const TTiffApi& lib = TiffLib();
  CheckEncodable(AImage);
  const bool alpha = HasAlpha(AImage);
  TTiffMemory mem;
  mem.Writable = true;
  {
    auto tif = OpenTiff(mem, "wm");
    if (!tif) Fail("TIFF encoding failed");
    TIFF* t = tif.get();
    const uint16_t samples = alpha ? 4 : 3;
    lib.TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(AImage.Width));
    lib.TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(AImage.Height));
    lib.TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    lib.TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    lib.TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    lib.TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    lib.TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    lib.TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    if (alpha) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      lib.TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    lib.TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, lib.TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> row(size_t(AImage.Width) * samples);
    for (int32_t y = 0; y < AImage.Height; ++y) {
      const uint8_t* src = AImage.Pixels.data() + size_t(y) * size_t(AImage.Width) * 4;
      for (int32_t x = 0; x < AImage.Width; ++x)
        std::memcpy(&row[size_t(x) * samples], src + size_t(x) * 4, samples);
      if (lib.TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) Fail("TIFF encoding failed");
    }
    if (!lib.TIFFFlush(t) || !mem.Error.empty()) Fail("TIFF encoding failed");
  }
  return mem.Data;
}
