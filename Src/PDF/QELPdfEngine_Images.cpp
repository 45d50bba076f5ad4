// Image XObjects: bitmaps as deflated RGB or indexed images, JPEG data and
// the image data of plain PNG files passed through, one image per distinct
// bitmap of a document.
#include "PDF/QELPdfEngine.h"


#include <algorithm>
#include <cstring>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/Deflate.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/QELLimits.h"
#include "QEL/foundation/QELFramework.h"

using namespace qelpdfinternal;

namespace {

// The 16 colours of the standard 4-bit palette.
constexpr uint32_t kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

int BitsOf(TPdfPixelFormat AFormat)
{
  switch (AFormat) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
  }
  return 24;
}

// The palette index of pixel X of an indexed row.
uint8_t IndexAt(const uint8_t* ARow, int32_t X, int ABits)
{
  if (ABits == 8) return ARow[X];
  if (ABits == 4) return (X & 1) ? ARow[X >> 1] & 0x0F : ARow[X >> 1] >> 4;
  return (ARow[X >> 3] >> (7 - (X & 7))) & 1;
}

// One pixel of a 15/16-bit row as B, G, R bytes.
void Pixel16(const uint8_t* ARow, int32_t X, bool A565, uint8_t* ABgr)
{
  const uint16_t v = uint16_t(ARow[2 * X] | (ARow[2 * X + 1] << 8));
  int r, g, b;
  if (A565) {
    r = (v >> 11) & 31;
    g = (v >> 5) & 63;
    b = v & 31;
    ABgr[1] = uint8_t((g << 2) | (g >> 4));
  } else {
    r = (v >> 10) & 31;
    g = (v >> 5) & 31;
    b = v & 31;
    ABgr[1] = uint8_t((g << 3) | (g >> 2));
  }
  ABgr[0] = uint8_t((b << 3) | (b >> 2));
  ABgr[2] = uint8_t((r << 3) | (r >> 2));
}

// The four lanes of an image's content fingerprint, fed block by block.
class TImageHashLanes {
 public:
  void Add(const uint8_t* AData, size_t ASize)
  {
    FLanes[0] = Crc32c(FLanes[0], AData, ASize);
    FLanes[1] = Crc32c(FLanes[1], AData, ASize);
    FLanes[2] += FLanes[0];
    FLanes[3] += FLanes[1];
  }
  const std::array<uint32_t, 4>& Lanes() const { return FLanes; }

 private:
  std::array<uint32_t, 4> FLanes = {0, 0x5376F6B9, 0x932688C1, 0xBA0A537D};
};

// The first frame header of JPEG data: its marker (C0 to C3), sample
// precision, size and component count.
struct TJpegFrame {
  uint8_t Marker = 0;
  uint8_t Precision = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Components = 0;
};

// Walks the markers from the start: a byte FF before each, a repeated FF
// skipped, 01 and D0-D9 without a length, any other marker's 16-bit length
// (itself included) stepped over; a start of frame C0-C3 ends the walk. It
// stops 8 bytes before the end (a frame header needs that much). False when
// no frame header is found.
bool FindJpegFrame(const uint8_t* AData, size_t ASize, TJpegFrame& AFrame)
{
  if (!AData || ASize < 9 || AData[0] != 0xFF || AData[1] != 0xD8) return false;
  size_t i = 2;
  while (i + 8 < ASize) {
    if (AData[i] != 0xFF) return false;
    const uint8_t marker = AData[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      i += 2;
      continue;
    }
    if (marker >= 0xC0 && marker <= 0xC3) {
      if (i + 9 >= ASize) return false;
      AFrame.Marker = marker;
      AFrame.Precision = AData[i + 4];
      AFrame.Height = (AData[i + 5] << 8) | AData[i + 6];
      AFrame.Width = (AData[i + 7] << 8) | AData[i + 8];
      AFrame.Components = AData[i + 9];
      return true;
    }
    const size_t len = size_t((AData[i + 2] << 8) | AData[i + 3]);
    if (len < 2) return false;
    i += 2 + len;
  }
  return false;
}

// JPEG data a PDF reader decodes as it stands: a baseline, extended or
// progressive Huffman frame of 8-bit samples with one or three components
// (not lossless, 12-bit or CMYK data).
bool PassThroughJpeg(std::string_view AData, TJpegFrame& AFrame)
{
  return FindJpegFrame(reinterpret_cast<const uint8_t*>(AData.data()), AData.size(), AFrame) &&
         AFrame.Marker <= 0xC2 && AFrame.Precision == 8 && AFrame.Width > 0 && AFrame.Height > 0 &&
         (AFrame.Components == 1 || AFrame.Components == 3);
}

// The colour space of an indexed image over DeviceRGB: APalette's colours
// (0xRRGGBB), hival one less than their count.
TPdfArray* IndexedColorSpace(TPdfDocument* ADoc, const std::vector<uint32_t>& APalette)
{
  std::string lookup = "<";
  static const char digits[] = "0123456789ABCDEF";
  for (uint32_t c : APalette) {
    for (int shift = 20; shift >= 0; shift -= 4) lookup += digits[(c >> shift) & 15];
    lookup += ' ';
  }
  lookup += '>';
  auto* cs = new TPdfArray(ADoc ? ADoc->GetXref() : nullptr);
  cs->AddItem(new TPdfName("Indexed"));
  cs->AddItem(new TPdfName("DeviceRGB"));
  cs->AddItem(new TPdfNumber(int32_t(APalette.size()) - 1));
  cs->AddItem(new TPdfRawText(lookup));
  return cs;
}

// A PNG file whose image data a PDF reader decodes as they stand.
struct TPngImage {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;          // 0 grey, 2 RGB, 3 palette
  std::vector<uint32_t> Palette;  // 0xRRGGBB, 2^BitDepth entries (black beyond PLTE's)
  std::string Data;               // the IDAT chunks' data joined: one zlib stream
};

uint32_t PngBe32(const uint8_t* P)
{
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}

// The bytes of a row of the image with its filter-type byte.
size_t PngRowBytes(const TPngImage& APng)
{
  const size_t channels = APng.ColorType == 2 ? 3 : 1;
  return 1 + (size_t(APng.Width) * channels * APng.BitDepth + 7) / 8;
}

// Reads AData as a PNG the decoder would show exactly as a PDF reader shows
// its image data: signature; IHDR first (8-bit grey or RGB, or a palette of
// 1, 2, 4 or 8 bits; no interlace); PLTE for a palette (1 to 2^depth
// colours); the IDAT chunks in one run; IEND. Every chunk lies inside the
// data and has a type of four letters; the critical ones pass their CRC.
// Files with transparency (tRNS), an ICC profile or a gamma other than
// sRGB's are refused (the decoder converts or composes those samples), as
// are other bit depths, colour types with alpha, and interlaced or damaged
// files.
bool ReadPassThroughPng(std::string_view AData, TPngImage& APng)
{
  const auto* d = reinterpret_cast<const uint8_t*>(AData.data());
  const size_t size = AData.size();
  if (size < 8 || std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) != 0) return false;
  size_t pos = 8;
  bool header = false, palette = false, ended = false;
  int idatRuns = 0;
  std::string_view last;
  while (!ended) {
    if (size - pos < 12) return false;
    const uint32_t len = PngBe32(d + pos);
    if (len > size - pos - 12) return false;
    const std::string_view type(reinterpret_cast<const char*>(d + pos + 4), 4);
    // The decoder refuses chunk types that are not four ASCII letters, and
    // chunks other than image data beyond its 8 MB allowance.
    for (char c : type)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    if (len > 8000000 && type != "IDAT") return false;
    const uint8_t* body = d + pos + 8;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && DeflateCrc32(0, d + pos + 4, size_t(len) + 4) != PngBe32(body + len)) return false;
    if (!header && type != "IHDR") return false;
    if (type == "IHDR") {
      if (header || len != 13) return false;
      header = true;
      const uint32_t w = PngBe32(body), h = PngBe32(body + 4);
      if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
      APng.Width = int32_t(w);
      APng.Height = int32_t(h);
      APng.BitDepth = body[8];
      APng.ColorType = body[9];
      const uint8_t bd = APng.BitDepth;
      const bool plain = (APng.ColorType == 0 || APng.ColorType == 2) && bd == 8;
      const bool indexed = APng.ColorType == 3 && (bd == 1 || bd == 2 || bd == 4 || bd == 8);
      if (!(plain || indexed) || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
    } else if (type == "PLTE") {
      if (palette || len == 0 || len % 3 != 0 || idatRuns != 0) return false;
      palette = true;
      if (APng.ColorType == 0) return false;
      if (APng.ColorType == 3) {
        // (An RGB image's PLTE only suggests colours; decoding ignores it.)
        if (len / 3 > (size_t(1) << APng.BitDepth)) return false;
        APng.Palette.assign(size_t(1) << APng.BitDepth, 0);
        for (uint32_t i = 0; i < len / 3; ++i)
          APng.Palette[i] = (uint32_t(body[3 * i]) << 16) | (uint32_t(body[3 * i + 1]) << 8) | body[3 * i + 2];
      }
    } else if (type == "IDAT") {
      if (last != "IDAT" && ++idatRuns > 1) return false;
      if (APng.ColorType == 3 && !palette) return false;
      APng.Data.append(reinterpret_cast<const char*>(body), len);
    } else if (type == "IEND") {
      ended = true;
    } else if (type == "tRNS" || type == "iCCP") {
      return false;
    } else if (type == "gAMA") {
      // The decoder leaves samples alone for a gamma near sRGB's 1/2.2.
      if (len != 4) return false;
      const uint32_t g = PngBe32(body);
      if (g < 43500 || g > 47500) return false;
    } else if (critical) {
      return false;  // a critical chunk not known here
    }
    last = type;
    pos += size_t(len) + 12;
  }
  return header && idatRuns == 1 && !APng.Data.empty();
}

// True when APng's data inflate to exactly its rows, each with a filter
// type the predictors know (0 to 4): what a PDF reader gets is then what the
// decoder would have shown.
bool PngDataSound(const TPngImage& APng)
{
  const size_t rowBytes = PngRowBytes(APng);
  std::string rows(rowBytes * size_t(APng.Height), '\0');
  if (InflateZlibExact(APng.Data.data(), APng.Data.size(), rows.data(), rows.size()) != irOk) return false;
  for (size_t r = 0; r < rows.size(); r += rowBytes)
    if (uint8_t(rows[r]) > 4) return false;
  return true;
}

// Draws the XObject ANAme into ADrawAt (clipped to AClipRc when given).
void DrawImageXObject(TPdfCanvas* ACanvas, const std::string& AName, const TPdfBox* ADrawAt, const TPdfBox* AClipRc)
{
  if (!ADrawAt || !ACanvas) return;
  if (AClipRc)
    ACanvas->DrawXObjectEx(ADrawAt->Left, ADrawAt->Top, ADrawAt->Width, ADrawAt->Height, AClipRc->Left,
                           AClipRc->Top, AClipRc->Width, AClipRc->Height, AName);
  else
    ACanvas->DrawXObject(ADrawAt->Left, ADrawAt->Top, ADrawAt->Width, ADrawAt->Height, AName);
}

}  // namespace

// ---- TPdfBitmap -----------------------------------------------------------

TPdfBitmap::TPdfBitmap(int32_t AWidth, int32_t AHeight, TPdfPixelFormat AFormat)
{
  CheckImageSize(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
  FPixelFormat = AFormat;
  FRowBytes = ((size_t(AWidth) * size_t(BitsOf(AFormat)) + 31) / 32) * 4;
  FPixels.assign(FRowBytes * size_t(AHeight), 0);
}

int32_t TPdfBitmap::BitsPerPixel() const
{
  return BitsOf(FPixelFormat);
}

TPdfBitmap TPdfBitmap::FromQELBitmap(TQELBitmap& ABitmap)
{
  const int32_t w = ABitmap.GetPixWidth(), h = ABitmap.GetPixHeight();
  if (w <= 0 || h <= 0 || !ABitmap.BeginScanlines()) return TPdfBitmap();
  TPdfBitmap r;
  try {
    r = TPdfBitmap(w, h, pf24bit);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = ABitmap.GetScanline(y);
      uint8_t* dst = r.ScanLine(y);
      for (int32_t x = 0; x < w; ++x) {
        // Premultiplied 0xAARRGGBB in native order, put on white.
        uint32_t v;
        std::memcpy(&v, src + 4 * size_t(x), 4);
        const uint32_t a = v >> 24;
        const uint32_t white = 255 - a;
        auto chan = [&](uint32_t c) { return uint8_t(std::min<uint32_t>(255, c + white)); };
        dst[3 * x] = chan(v & 0xFF);
        dst[3 * x + 1] = chan((v >> 8) & 0xFF);
        dst[3 * x + 2] = chan((v >> 16) & 0xFF);
      }
    }
  } catch (...) {
    ABitmap.EndScanlines();
    throw;
  }
  ABitmap.EndScanlines();
  return r;
}

std::array<uint32_t, 4> PdfBitmapHash(const TPdfBitmap& AImage)
{
  TImageHashLanes lanes;
  const int bits = AImage.BitsPerPixel();
  if (bits <= 8 && !AImage.Palette().empty()) {
    std::vector<uint8_t> pal;
    for (uint32_t c : AImage.Palette()) {
      pal.push_back(uint8_t(c & 0xFF));
      pal.push_back(uint8_t((c >> 8) & 0xFF));
      pal.push_back(uint8_t((c >> 16) & 0xFF));
      pal.push_back(0);
    }
    lanes.Add(pal.data(), pal.size());
  }
  for (int32_t y = 0; y < AImage.GetHeight(); ++y) lanes.Add(AImage.ScanLine(y), AImage.RowBytes());
  return lanes.Lanes();
}

// ---- TPdfImage ------------------------------------------------------------

TPdfImage::TPdfImage(TPdfDocument* ADoc, bool ADontAddToFXref, TJpegTag) : TPdfXObject(ADoc, true)
{
  if (ADoc && !ADontAddToFXref) ADoc->GetXref()->AddObject(this);
}

// The image joins the table only once it is complete: a constructor that
// raises must not leave the table holding it.
TPdfImage::TPdfImage(TPdfDocument* ADoc, const TPdfBitmap& AImage, bool ADontAddToFXref) : TPdfXObject(ADoc, true)
{
  FPixelWidth = AImage.GetWidth();
  FPixelHeight = AImage.GetHeight();
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Image");
  TPdfWrite& w = GetWriter();
  const int bits = AImage.BitsPerPixel();
  const int32_t width = FPixelWidth, height = FPixelHeight;

  if (ADoc && ADoc->GetForceJPEGCompression() != 0 && width > 0 && height > 0) {
    // Stored as JPEG at the document's quality.
    TQELRawImage raw;
    raw.Width = width;
    raw.Height = height;
    raw.Pixels.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = AImage.ScanLine(y);
      for (int32_t x = 0; x < width; ++x) {
        uint8_t bgr[3];
        if (bits <= 8) {
          const uint8_t i = IndexAt(row, x, bits);
          const uint32_t c = i < AImage.Palette().size() ? AImage.Palette()[i] : 0;
          bgr[0] = uint8_t(c & 0xFF);
          bgr[1] = uint8_t((c >> 8) & 0xFF);
          bgr[2] = uint8_t((c >> 16) & 0xFF);
        } else if (bits == 16) {
          Pixel16(row, x, AImage.GetPixelFormat() == pf16bit, bgr);
        } else {
          std::memcpy(bgr, row + size_t(x) * size_t(bits / 8), 3);
        }
        uint8_t* p = &raw.Pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = bgr[2];
        p[1] = bgr[1];
        p[2] = bgr[0];
        p[3] = 255;
      }
    }
    const int quality = std::max(1, std::min(100, int(ADoc->GetForceJPEGCompression())));
    a.AddItem("ColorSpace", "DeviceRGB");
    SetFilter("DCTDecode");
    w.Add(EncodeJPEG(raw, quality));
  } else if (bits <= 8) {
    // Indexed: every row as one byte per pixel with a 256-entry lookup.
    std::vector<uint32_t> palette = AImage.Palette();
    if (palette.empty() && bits == 1) palette = {0x000000, 0xFFFFFF};
    if (palette.empty() && bits == 4) palette.assign(kVga16, kVga16 + 16);
    if (bits < 8 && palette.size() <= (size_t(1) << bits)) palette.resize(256, 0);
    if (palette.size() != 256) throw EPdfInvalidValue(u"TPdfImage");
    a.AddItem("ColorSpace", IndexedColorSpace(ADoc, palette));
    std::string row8(size_t(width), '\0');
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = AImage.ScanLine(y);
      for (int32_t x = 0; x < width; ++x) row8[size_t(x)] = char(IndexAt(row, x, bits));
      w.Add(row8);
    }
  } else {
    a.AddItem("ColorSpace", "DeviceRGB");
    if (bits == 24 && AImage.Transparent) {
      const uint32_t c = AImage.TransparentColor;
      const int32_t r = int32_t((c >> 16) & 0xFF), g = int32_t((c >> 8) & 0xFF), b = int32_t(c & 0xFF);
      a.AddItem("Mask", new TPdfArray(ADoc ? ADoc->GetXref() : nullptr, std::vector<int32_t>{r, r, g, g, b, b}));
    }
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = AImage.ScanLine(y);
      if (bits == 16) {
        for (int32_t x = 0; x < width; ++x) {
          uint8_t bgr[3];
          Pixel16(row, x, AImage.GetPixelFormat() == pf16bit, bgr);
          w.AddRGB(bgr, 3, 1);
        }
      } else {
        w.AddRGB(row, bits / 8, width);
      }
    }
  }
  a.AddItem("Width", width);
  a.AddItem("Height", height);
  a.AddItem("BitsPerComponent", 8);
  if (ADoc && !ADontAddToFXref) ADoc->GetXref()->AddObject(this);
}

TPdfImage::TPdfImage(TPdfDocument* ADoc, int32_t AWidth, int32_t AHeight,
                     const std::function<void(int32_t ARow, uint8_t* ARGB)>& ARow, bool ADontAddToFXref)
    : TPdfXObject(ADoc, true)
{
  CheckImageSize(AWidth, AHeight);
  FPixelWidth = AWidth;
  FPixelHeight = AHeight;
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Image");
  a.AddItem("ColorSpace", "DeviceRGB");
  TPdfWrite& out = GetWriter();
  const size_t rowBytes = size_t(AWidth) * 3;
  // Below 100 bytes the stream is written as it is, like every stream.
  if (GetFilter() != "FlateDecode" || rowBytes * size_t(AHeight) < 100) {
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < AHeight; ++y) {
      ARow(y, row.data());
      out.Add(std::string_view(reinterpret_cast<const char*>(row.data()), rowBytes));
    }
  } else {
    // The rows are gathered and deflated at once: the whole-buffer
    // compressor is much faster than a streaming one at the same size.
    std::string raw(rowBytes * size_t(AHeight), '\0');
    for (int32_t y = 0; y < AHeight; ++y) ARow(y, reinterpret_cast<uint8_t*>(raw.data()) + rowBytes * size_t(y));
    out.Add(Deflate(raw));
    FDataDeflated = true;
  }
  a.AddItem("Width", AWidth);
  a.AddItem("Height", AHeight);
  a.AddItem("BitsPerComponent", 8);
  if (ADoc && !ADontAddToFXref) ADoc->GetXref()->AddObject(this);
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* ADoc, const TMemoryStream& AJpegFile, bool ADontAddToFXref)
{
  auto* img = new TPdfImage(ADoc, ADontAddToFXref, TJpegTag{});
  img->LoadJpeg(AJpegFile.Memory(), size_t(AJpegFile.Bytes().size()));
  return img;
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* ADoc, const std::u16string& AJpegFileName, bool ADontAddToFXref)
{
  const std::string bytes = ReadFileBytes(AJpegFileName, QELLimit(TQELLimit::ImageStreamBytes));
  auto* img = new TPdfImage(ADoc, ADontAddToFXref, TJpegTag{});
  img->LoadJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return img;
}

void TPdfImage::LoadJpeg(const uint8_t* AData, size_t ASize)
{
  TJpegFrame frame;
  if (!FindJpegFrame(AData, ASize, frame)) return;
  const int32_t width = frame.Width, height = frame.Height, components = frame.Components;
  FPixelWidth = width;
  FPixelHeight = height;
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Image");
  SetFilter("DCTDecode");
  GetWriter().Add(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  a.AddItem("Width", width);
  a.AddItem("Height", height);
  if (components == 1)
    a.AddItem("ColorSpace", "DeviceGray");
  else if (components == 3)
    a.AddItem("ColorSpace", "DeviceRGB");
  a.AddItem("BitsPerComponent", 8);
}

// ---- Sharing bitmaps ------------------------------------------------------

std::string TPdfDocument::CreateOrGetImage(const TPdfBitmap& B, const TPdfBox* ADrawAt, const TPdfBox* AClipRc)
{
  if (B.GetWidth() <= 0 || B.GetHeight() <= 0) return "";
  std::array<uint32_t, 4> hash{};
  std::string name;
  if (!FForceNoBitmapReuse) {
    hash = PdfBitmapHash(B);
    name = GetXObjectImageName(hash, B.GetWidth(), B.GetHeight());
  }
  if (name.empty()) {
    name = "QelImg" + std::to_string(FXObjectList->ItemCount());
    if (FForceJPEGCompression != 0) {
      auto* img = new TPdfImage(this, B, false);
      img->SetHash(hash);
      RegisterXObject(img, name);
    } else {
      auto img = std::make_unique<TPdfImage>(this, B, true);
      img->SetHash(hash);
      AddXObject(name, img.release());
    }
  }
  DrawImageXObject(FCanvas.get(), name, ADrawAt, AClipRc);
  return name;
}

std::string TPdfDocument::CreateOrGetImage(TQELBitmap* B, const TPdfBox* ADrawAt, const TPdfBox* AClipRc)
{
  if (!B) return "";
  const int32_t w = B->GetPixWidth(), h = B->GetPixHeight();
  if (w <= 0 || h <= 0) return "";
  // JPEG encoding takes the whole bitmap.
  if (FForceJPEGCompression != 0) return CreateOrGetImage(TPdfBitmap::FromQELBitmap(*B), ADrawAt, AClipRc);
  CheckImageSize(w, h);
  if (!B->BeginScanlines()) return "";
  struct TEnd {
    TQELBitmap* B;
    ~TEnd() { B->EndScanlines(); }
  } end{B};
  // Row y as the 24-bit bitmap of FromQELBitmap holds it (blue, green, red,
  // put on white; padded to 32 bits), so that the fingerprint is the same.
  std::vector<uint8_t> row(((size_t(w) * 24 + 31) / 32) * 4, 0);
  auto bgrRow = [&](int32_t y) {
    const uint8_t* src = B->GetScanline(y);
    uint8_t* dst = row.data();
    for (int32_t x = 0; x < w; ++x, src += 4, dst += 3) {
      uint32_t v;
      std::memcpy(&v, src, 4);
      const uint32_t white = 255 - (v >> 24);
      dst[0] = uint8_t(std::min<uint32_t>(255, (v & 0xFF) + white));
      dst[1] = uint8_t(std::min<uint32_t>(255, ((v >> 8) & 0xFF) + white));
      dst[2] = uint8_t(std::min<uint32_t>(255, ((v >> 16) & 0xFF) + white));
    }
  };
  // One pass over the rows makes the image and its fingerprint; an image
  // already stored with that fingerprint is used instead (the new one is
  // dropped: identical bitmaps are rare where pictures are shared by bytes).
  TImageHashLanes lanes;
  auto img = std::make_unique<TPdfImage>(
      this, w, h,
      [&](int32_t y, uint8_t* ARGB) {
        bgrRow(y);
        if (!FForceNoBitmapReuse) lanes.Add(row.data(), row.size());
        for (int32_t x = 0; x < w; ++x) {
          ARGB[3 * x] = row[3 * size_t(x) + 2];
          ARGB[3 * x + 1] = row[3 * size_t(x) + 1];
          ARGB[3 * x + 2] = row[3 * size_t(x)];
        }
      },
      true);
  std::array<uint32_t, 4> hash{};
  std::string name;
  if (!FForceNoBitmapReuse) {
    hash = lanes.Lanes();
    name = GetXObjectImageName(hash, w, h);
  }
  if (name.empty()) {
    name = "QelImg" + std::to_string(FXObjectList->ItemCount());
    img->SetHash(hash);
    AddXObject(name, img.release());
  }
  DrawImageXObject(FCanvas.get(), name, ADrawAt, AClipRc);
  return name;
}

std::string TPdfDocument::CreateOrGetJpegImage(std::string_view AJpeg)
{
  TJpegFrame frame;
  if (!PassThroughJpeg(AJpeg, frame)) return "";
  const int32_t w = frame.Width, h = frame.Height;
  std::array<uint32_t, 4> hash{};
  if (!FForceNoBitmapReuse) {
    TImageHashLanes lanes;
    lanes.Add(reinterpret_cast<const uint8_t*>(AJpeg.data()), AJpeg.size());
    hash = lanes.Lanes();
    std::string name = GetXObjectImageName(hash, w, h);
    if (!name.empty()) return name;
  }
  std::unique_ptr<TPdfImage> img(new TPdfImage(this, true, TPdfImage::TJpegTag{}));
  img->LoadJpeg(reinterpret_cast<const uint8_t*>(AJpeg.data()), AJpeg.size());
  if (img->GetPixelWidth() != w || img->GetPixelHeight() != h) return "";
  img->SetHash(hash);
  const std::string name = "QelImg" + std::to_string(FXObjectList->ItemCount());
  AddXObject(name, img.release());
  return name;
}

std::string TPdfDocument::CreateOrGetPngImage(std::string_view APng)
{
  TPngImage png;
  if (!ReadPassThroughPng(APng, png)) return "";
  // As many pixels as decoding them would take, or the decoder's refusal.
  if (int64_t(png.Width) * png.Height > QELLimit(TQELLimit::DecodedPixels)) return "";
  CheckImageSize(png.Width, png.Height);
  std::array<uint32_t, 4> hash{};
  if (!FForceNoBitmapReuse) {
    TImageHashLanes lanes;
    lanes.Add(reinterpret_cast<const uint8_t*>(APng.data()), APng.size());
    hash = lanes.Lanes();
    std::string name = GetXObjectImageName(hash, png.Width, png.Height);
    if (!name.empty()) return name;
  }
  if (!PngDataSound(png)) return "";
  std::unique_ptr<TPdfImage> img(new TPdfImage(this, true, TPdfImage::TJpegTag{}));
  img->FPixelWidth = png.Width;
  img->FPixelHeight = png.Height;
  TPdfDictionary& a = img->GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Image");
  if (png.ColorType == 3)
    a.AddItem("ColorSpace", IndexedColorSpace(this, png.Palette));
  else
    a.AddItem("ColorSpace", png.ColorType == 2 ? "DeviceRGB" : "DeviceGray");
  a.AddItem("Width", png.Width);
  a.AddItem("Height", png.Height);
  a.AddItem("BitsPerComponent", png.BitDepth);
  auto* parms = new TPdfDictionary(FXref.get());
  parms->AddItem("Predictor", 15);
  parms->AddItem("Colors", png.ColorType == 2 ? 3 : 1);
  parms->AddItem("BitsPerComponent", png.BitDepth);
  parms->AddItem("Columns", png.Width);
  a.AddItem("DecodeParms", parms);
  img->SetFilter("FlateDecode");
  img->GetWriter().Add(png.Data);
  img->FDataDeflated = true;
  img->SetHash(hash);
  const std::string name = "QelImg" + std::to_string(FXObjectList->ItemCount());
  AddXObject(name, img.release());
  return name;
}
