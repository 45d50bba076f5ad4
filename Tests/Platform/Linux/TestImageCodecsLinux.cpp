// Image decoders of the Linux platform layer against hostile input: cut
// and damaged files, impossible headers, sizes beyond the caps.
#include "Platform/Linux/QELImageCodecs_Linux.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

std::string CodecImagePath(const std::string& AName)
{
  return qeltest::DataPath("images/" + AName);
}

using TDecoder = TQELRawImage (*)(std::string_view);

struct TCodecCase {
  const char* File;
  TDecoder Decode;
};

const TCodecCase kCodecCases[] = {
    {"sample.png", DecodePNG},      {"sample.jpg", DecodeJPEG},      {"sample.tif", DecodeTIFF},
    {"sample_24.bmp", DecodeBMP},   {"sample_8.bmp", DecodeBMP},     {"sample_rle8.bmp", DecodeBMP},
    {"sample_565_v3.bmp", DecodeBMP},  {"sample_alpha.bmp", DecodeBMP}, {"sample_alpha.tif", DecodeTIFF},
    {"sample.gif", DecodeGIF},      {"sample_interlaced.gif", DecodeGIF}, {"sample_anim.gif", DecodeGIF},
};

TEST(ImageCodecsLinuxHostile, TruncatedFilesGiveACleanError)
{
  for (const TCodecCase& c : kCodecCases) {
    const std::string data = qeltest::ReadFile(CodecImagePath(c.File));
    for (size_t len : {size_t(0), size_t(1), size_t(8), size_t(30), data.size() / 2}) {
      EXPECT_THROW(c.Decode(std::string_view(data).substr(0, len)), EQELImageError) << c.File << " cut at " << len;
    }
  }
}

// Every cut and a damaged byte at every offset: an error or a well-formed
// image, never a crash or an out-of-bounds access (the sanitizer build
// watches).
TEST(ImageCodecsLinuxHostile, EveryCutAndEveryDamagedByteIsSurvived)
{
  for (const TCodecCase& c : kCodecCases) {
    const std::string data = qeltest::ReadFile(CodecImagePath(c.File));
    auto check = [&](std::string_view ABytes) {
      try {
        const TQELRawImage img = c.Decode(ABytes);
        EXPECT_GT(img.Width, 0);
        EXPECT_EQ(img.Pixels.size(), size_t(img.Width) * size_t(img.Height) * 4);
      } catch (const EQELImageError&) {
      }
    };
    for (size_t len = 0; len < data.size(); ++len) check(std::string_view(data).substr(0, len));
    for (size_t i = 0; i < data.size(); ++i) {
      for (char value : {'\xFF', '\x00', '\x80'}) {
        std::string damaged = data;
        damaged[i] = value;
        check(damaged);
      }
    }
  }
}

void PutLE32(std::string& AData, size_t AOffset, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) AData[AOffset + i] = char((AValue >> (8 * i)) & 0xFF);
}

void PutBE32(std::string& AData, size_t AOffset, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) AData[AOffset + i] = char((AValue >> (24 - 8 * i)) & 0xFF);
}

TEST(ImageCodecsLinuxHostile, HugeSizesInHeadersAreRefusedBeforeAllocating)
{
  // BMP claiming 60000 x 60000.
  std::string bmp = qeltest::ReadFile(CodecImagePath("sample_24.bmp"));
  PutLE32(bmp, 18, 60000);
  PutLE32(bmp, 22, 60000);
  EXPECT_THROW(DecodeBMP(bmp), EQELImageError);
  // Width times height past the pixel cap even with sides in range.
  PutLE32(bmp, 18, 30000);
  PutLE32(bmp, 22, uint32_t(-30000));
  EXPECT_THROW(DecodeBMP(bmp), EQELImageError);

  // PNG whose header (with a correct checksum) claims 60000 x 60000.
  std::string png = qeltest::ReadFile(CodecImagePath("sample.png"));
  PutBE32(png, 16, 60000);
  PutBE32(png, 20, 60000);
  PutBE32(png, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  try {
    DecodePNG(png);
    FAIL() << "no error";
  } catch (const EQELImageError& e) {
    EXPECT_EQ(std::string(e.what()), "Image is too large");
  }

  // JPEG whose frame header claims 60000 x 60000.
  std::string jpg = qeltest::ReadFile(CodecImagePath("sample.jpg"));
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(uint8_t(jpg[sof]) == 0xFF && (uint8_t(jpg[sof + 1]) & 0xF0) == 0xC0 &&
                                   uint8_t(jpg[sof + 1]) != 0xC4))
    ++sof;
  ASSERT_LT(sof + 9, jpg.size());
  jpg[sof + 5] = char(0xEA);
  jpg[sof + 6] = char(0x60);
  jpg[sof + 7] = char(0xEA);
  jpg[sof + 8] = char(0x60);
  EXPECT_THROW(DecodeJPEG(jpg), EQELImageError);

  // GIF whose screen, or whose picture inside a screen in range, claims
  // 60000 x 60000.
  std::string gif = qeltest::ReadFile(CodecImagePath("sample.gif"));
  const size_t image = gif.find(',', 13);
  ASSERT_NE(image, std::string::npos);
  for (size_t at : {size_t(6), image + 5}) {
    std::string big = gif;
    for (size_t i : {at, at + 2}) {
      big[i] = char(0x60);
      big[i + 1] = char(0xEA);
    }
    try {
      DecodeGIF(big);
      ADD_FAILURE() << "no error";
    } catch (const EQELImageError& e) {
      EXPECT_STREQ(e.what(), "Image is too large");
    }
  }
}

// GIF as writers store it: the first picture of the file on its logical
// screen, interlaced rows in their places, the transparent colour
// transparent, an animation shown by its first frame.
TEST(ImageCodecsLinux, GifPicturesDecodeAsTheyShow)
{
  constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kClear = 0;
  struct TCase {
    const char* File;
    int32_t Width, Height;
    uint32_t TopLeft, Middle, BottomRight;  // 0xAARRGGBB at (4, 3), (20, 12), (33, 20)
  } cases[] = {
      {"sample.gif", 37, 23, kRed, kBlue, kGreen},
      {"sample_interlaced.gif", 37, 23, kRed, kBlue, kGreen},
      {"sample_transparent.gif", 37, 23, kRed, kBlue, kClear},
      {"sample_anim.gif", 37, 23, kRed, kRed, kRed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const TQELRawImage img = DecodeGIF(qeltest::ReadFile(CodecImagePath(c.File)));
    ASSERT_EQ(img.Width, c.Width);
    ASSERT_EQ(img.Height, c.Height);
    ASSERT_EQ(img.Pixels.size(), size_t(img.Width) * size_t(img.Height) * 4);
    auto at = [&](int32_t AX, int32_t AY) {
      const uint8_t* p = img.Pixels.data() + (size_t(AY) * size_t(img.Width) + size_t(AX)) * 4;
      return p[3] == 0 ? kClear : uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(4, 3), c.TopLeft);
    EXPECT_EQ(at(20, 12), c.Middle);
    EXPECT_EQ(at(33, 20), c.BottomRight);
  }
  // The format by its signature, and the size from the header alone.
  const std::string gif = qeltest::ReadFile(qeltest::DataPath("pictures/sample87.gif"));
  EXPECT_EQ(SniffImageFormat(gif), TQELImageFormat::GIF);
  EXPECT_EQ(ImageDecoderFor(TQELImageFormat::PNG, gif), TQELImageFormat::GIF);
  int64_t w = 0, h = 0;
  EXPECT_TRUE(ReadImageSize(gif, TQELImageFormat::GIF, w, h));
  EXPECT_EQ(w * 10 + h, 43);
  EXPECT_EQ(DecodeImage(gif, TQELImageFormat::GIF).Width, 4);
  // A file without colours, or without a picture, decodes to nothing.
  std::string bare = gif.substr(0, 13);
  bare[10] = 0;  // no global colour table
  EXPECT_THROW(DecodeGIF(bare + gif.substr(13 + 6)), EQELImageError);
  EXPECT_THROW(DecodeGIF(gif.substr(0, 13 + 6) + ";"), EQELImageError);
}

TEST(ImageCodecsLinuxHostile, ImpossibleBmpHeadersAreRefused)
{
  const std::string good = qeltest::ReadFile(CodecImagePath("sample_8.bmp"));
  struct {
    size_t Offset;
    uint32_t Value;
    const char* What;
  } cases[] = {
      {18, 0, "zero width"},
      {18, uint32_t(-5), "negative width"},
      {22, 0, "zero height"},
      {22, 0x80000000u, "smallest height"},
      {10, 0xFFFFFFF0u, "bits offset past the end"},
      {10, 20, "bits offset inside the header"},
      {14, 0xFFFFFF00u, "header larger than the file"},
      {14, 20, "unknown header size"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    PutLE32(bad, c.Offset, c.Value);
    EXPECT_THROW(DecodeBMP(bad), EQELImageError) << c.What;
  }
  // A palette claiming more colours than the depth allows is clipped.
  std::string many = good;
  PutLE32(many, 46, 100000);
  EXPECT_EQ(DecodeBMP(many).Width, 37);
}

// ---- limits --------------------------------------------------------------------------

// Every decoder checks the size from the header against the limits of the
// moment: a side beyond ImageSide counts a hit of ImageSide, a pixel count
// beyond ImagePixels one of ImagePixels, and the error is the same.
TEST(ImageCodecsLinuxLimits, SideAndPixelLimitsStopEveryDecoder)
{
  struct {
    TQELLimit Limit;
    int64_t Value;
    bool Decodes;
  } settings[] = {
      {TQELLimit::ImageSide, 36, false},          // the samples are 37 x 23
      {TQELLimit::ImagePixels, 37 * 23 - 1, false},
      {TQELLimit::ImageSide, 37, true},
      {TQELLimit::ImagePixels, 37 * 23, true},
  };
  const TCodecCase decoders[] = {{"sample.png", DecodePNG},
                                 {"sample.jpg", DecodeJPEG},
                                 {"sample.tif", DecodeTIFF},
                                 {"sample_24.bmp", DecodeBMP},
                                 {"sample.gif", DecodeGIF}};
  for (const TCodecCase& d : decoders) {
    const std::string data = qeltest::ReadFile(CodecImagePath(d.File));
    for (const auto& c : settings) {
      SCOPED_TRACE(std::string(d.File) + " " + U8(QELLimitInfo(c.Limit).Key) + "=" + std::to_string(c.Value));
      qeltest::TLimitGuard guard(c.Limit, c.Value);
      if (c.Decodes) {
        EXPECT_EQ(d.Decode(data).Width, 37);
        EXPECT_TRUE(qeltest::OnlyHit(c.Limit, 0));
        continue;
      }
      try {
        d.Decode(data);
        ADD_FAILURE() << "decoded beyond the limit";
      } catch (const EQELImageError& e) {
        EXPECT_STREQ(e.what(), "Image is too large");
      }
      EXPECT_TRUE(qeltest::OnlyHit(c.Limit));
    }
  }
  qeltest::TLimitGuard guard(TQELLimit::ImagePixels, 10);
  EXPECT_THROW(CheckImageSize(11, 1), EQELImageError);
  EXPECT_NO_THROW(CheckImageSize(10, 1));
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImagePixels));
}

// The TIFF decoder reads in place and never follows an offset beyond the
// limit on encoded images.
TEST(ImageCodecsLinuxLimits, TiffOffsetsBeyondTheStreamLimitAreRefused)
{
  const std::string data = qeltest::ReadFile(CodecImagePath("sample.tif"));
  ASSERT_GT(data.size(), 64u);
  {
    qeltest::TLimitGuard guard(TQELLimit::ImageStreamBytes, 64);
    try {
      DecodeTIFF(data);
      ADD_FAILURE() << "decoded beyond the limit";
    } catch (const EQELImageError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("TIFF image is not valid", 0), 0u) << e.what();
    }
    EXPECT_GE(QELLimitSettings().Hits(TQELLimit::ImageStreamBytes), 1u);
    for (const TQELLimitInfo& r : QELLimitTable()) {
      if (r.Limit == TQELLimit::ImageStreamBytes) continue;
      EXPECT_EQ(QELLimitSettings().Hits(r.Limit), 0u) << U8(r.Key);
    }
  }
  qeltest::TLimitGuard guard(TQELLimit::ImageStreamBytes, int64_t(data.size()));
  EXPECT_EQ(DecodeTIFF(data).Width, 37);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageStreamBytes, 0));
}

}  // namespace

namespace {

// The colour type of a PNG file (IHDR byte 9) and its rows' filter types
// (the first byte of each row of the inflated image data; 8-bit samples).
struct TPngLayout {
  int ColorType = -1;
  std::vector<uint8_t> Filters;
  int DataChunks = 0;  // IDAT chunks
};

TPngLayout PngLayoutOf(const std::string& APng)
{
  TPngLayout r;
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(APng[at])) << 24 | uint32_t(uint8_t(APng[at + 1])) << 16 |
           uint32_t(uint8_t(APng[at + 2])) << 8 | uint8_t(APng[at + 3]);
  };
  if (APng.size() < 33) return r;
  const uint32_t w = be32(16), h = be32(20);
  r.ColorType = uint8_t(APng[25]);
  std::string data;
  for (size_t at = 8; at + 12 <= APng.size(); at += 12 + be32(at))
    if (APng.compare(at + 4, 4, "IDAT") == 0) data += APng.substr(at + 8, be32(at)), ++r.DataChunks;
  const size_t row = 1 + size_t(w) * (r.ColorType == 6 ? 4 : r.ColorType == 2 ? 3 : 1);
  std::string raw(row * h, '\0');
  uLongf size = uLongf(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 uLong(data.size())) != Z_OK || size != raw.size())
    return r;
  for (size_t y = 0; y < h; ++y) r.Filters.push_back(uint8_t(raw[y * row]));
  return r;
}

// Writes ASurface (freed after) with our writer and with Cairo's own,
// checks that both decode to the same pixels at the surface's size, and
// gives the layout of ours.
TPngLayout CheckWrittenAsCairoWrites(cairo_surface_t* ASurface, const std::string& AStem)
{
  const std::string ours = AStem + "-ours.png", theirs = AStem + "-cairo.png";
  const int w = cairo_image_surface_get_width(ASurface), h = cairo_image_surface_get_height(ASurface);
  const bool written = WriteSurfacePNG(ASurface, ours);
  const bool cairoWritten = cairo_surface_write_to_png(ASurface, theirs.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(ASurface);
  EXPECT_TRUE(written);
  EXPECT_TRUE(cairoWritten);
  if (!written || !cairoWritten) return {};
  const std::string a = qeltest::ReadFile(ours);
  const TQELRawImage pa = DecodePNG(a), pb = DecodePNG(qeltest::ReadFile(theirs));
  EXPECT_EQ(pa.Width, w);
  EXPECT_EQ(pa.Height, h);
  EXPECT_TRUE(pa.Pixels == pb.Pixels);
  return PngLayoutOf(a);
}

// Page pictures are written unfiltered at a fast level, with the samples
// Cairo's own writer gives: RGB for opaque surfaces, straight RGBA otherwise.
TEST(ImageCodecsLinux, SurfacesWrittenFastWithCairosSamples)
{
  struct TCase {
    const char* Name;
    cairo_format_t Format;
    int Width, Height;
    uint8_t Alpha;  // of the painted pixels (ARGB32)
    int ColorType;  // 2 RGB, 6 RGBA, 0 grey (A8: Cairo's own writer)
  };
  const TCase cases[] = {
      {"opaque ARGB32", CAIRO_FORMAT_ARGB32, 61, 23, 255, 2},
      {"ARGB32 with translucent pixels", CAIRO_FORMAT_ARGB32, 61, 23, 77, 6},
      {"ARGB32 nearly transparent", CAIRO_FORMAT_ARGB32, 7, 5, 1, 6},
      {"RGB24", CAIRO_FORMAT_RGB24, 33, 9, 255, 2},
      {"one pixel", CAIRO_FORMAT_ARGB32, 1, 1, 255, 2},
      {"A8", CAIRO_FORMAT_A8, 17, 4, 200, 0},
  };
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cairo_surface_t* s = cairo_image_surface_create(c.Format, c.Width, c.Height);
    cairo_t* cr = cairo_create(s);
    // A gradient of colours at the case's alpha over part of the surface;
    // the rest stays as created (transparent, or black for RGB24).
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, c.Width, c.Height);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.1, 0.3, c.Alpha / 255.0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.2, 0.7, 1.0, c.Alpha / 255.0);
    cairo_set_source(cr, g);
    if (c.Alpha == 255 && c.Format == CAIRO_FORMAT_ARGB32)
      cairo_paint(cr);
    else
      cairo_rectangle(cr, 0, 0, c.Width / 2.0 + 1, c.Height), cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    const std::string ours = dir + "/surface-ours.png", theirs = dir + "/surface-cairo.png";
    ASSERT_TRUE(WriteSurfacePNG(s, ours));
    ASSERT_EQ(cairo_surface_write_to_png(s, theirs.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    const std::string a = qeltest::ReadFile(ours), b = qeltest::ReadFile(theirs);
    const TPngLayout la = PngLayoutOf(a), lb = PngLayoutOf(b);
    EXPECT_EQ(la.ColorType, c.ColorType);
    EXPECT_EQ(la.ColorType, lb.ColorType);
    const TQELRawImage pa = DecodePNG(a), pb = DecodePNG(b);
    ASSERT_EQ(pa.Width, c.Width);
    ASSERT_EQ(pa.Height, c.Height);
    EXPECT_TRUE(pa.Pixels == pb.Pixels);
    if (c.Format != CAIRO_FORMAT_A8)
      EXPECT_EQ(la.Filters, std::vector<uint8_t>(size_t(c.Height), 0));
  }
  // A page of the device context goes the same way.
  TQELLinuxDC dc(40, 30, 96, 96);
  dc.FillRect(TQELLinuxRect{0, 0, 40, 30}, 0xFFFFFF);
  dc.FillRect(TQELLinuxRect{5, 5, 20, 12}, 0x3366CC);
  const std::string page = dir + "/dc-page.png";
  ASSERT_TRUE(dc.SaveToPNG(page));
  const TPngLayout l = PngLayoutOf(qeltest::ReadFile(page));
  EXPECT_EQ(l.ColorType, 2);
  EXPECT_EQ(l.Filters, std::vector<uint8_t>(30, 0));
  EXPECT_FALSE(WriteSurfacePNG(nullptr, page));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 3);
  EXPECT_FALSE(WriteSurfacePNG(s, "/nonexistent/never.png"));
  cairo_surface_destroy(s);
}

// An opaque picture of greys only (a page of text) is written with one grey
// sample a pixel; one coloured pixel anywhere, or a translucent one, keeps
// the colour samples. Every case decodes to Cairo's own writer's pixels.
TEST(ImageCodecsLinux, PicturesOfGreysAreWrittenAsGrey)
{
  struct TCase {
    const char* Name;
    int Width, Height;
    uint32_t Ink;        // ARGB of the text-like stripes on white
    bool LastPixelRed;   // an opaque red pixel at the very end
    int ColorType;
  };
  const TCase cases[] = {
      {"white page with black and grey ink", 97, 41, 0xFF202020u, false, 0},
      {"greys, then one coloured pixel last", 97, 41, 0xFF808080u, true, 2},
      {"coloured ink", 97, 41, 0xFF2040C0u, false, 2},
      {"translucent grey ink", 97, 41, 0x80404040u, false, 6},
      {"one pixel wide", 1, 13, 0xFF000000u, false, 0},
  };
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.Width, c.Height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((c.Ink >> 16) & 0xFF) / 255.0, ((c.Ink >> 8) & 0xFF) / 255.0, (c.Ink & 0xFF) / 255.0,
                          (c.Ink >> 24) / 255.0);
    for (double y = 1.3; y < c.Height; y += 6) cairo_rectangle(cr, 0.4, y, c.Width * 0.7, 2.6);
    cairo_fill(cr);  // fractional edges: a run of greys between ink and white
    if (c.LastPixelRed) {
      cairo_set_source_rgb(cr, 1, 0, 0);
      cairo_rectangle(cr, c.Width - 1, c.Height - 1, 1, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const TPngLayout l = CheckWrittenAsCairoWrites(s, dir + "/grey");
    EXPECT_EQ(l.ColorType, c.ColorType);
    EXPECT_EQ(l.Filters, std::vector<uint8_t>(size_t(c.Height), 0));
  }
}

// The 8-bit RGBA samples of a PNG file as ImageMagick decodes it.
std::string MagickRgba(const std::string& AFile)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"convert", AFile, "-depth", "8", "rgba:-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// Pictures of every kind a page meets, at sizes from one pixel to rows
// longer than the compressor's window: our writer's files decode, through
// libpng and through ImageMagick (to the 16,000 pixels a side its policy
// allows), to the pixels of Cairo's own writer.
TEST(ImageCodecsLinux, SyntheticPicturesDecodeToCairosPixelsEverywhere)
{
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
  enum class TKind { Blank, OneColour, Stripes, Glyphs, Noise, TranslucentNoise, Gradient };
  struct TCase {
    const char* Name;
    TKind Kind;
    cairo_format_t Format;
    int Width, Height;
    double Alpha;   // of what is painted on the white (stripes, glyphs, gradient)
    int ColorType;  // 0 grey, 2 RGB, 6 RGBA
  };
  const TCase cases[] = {
      {"blank page", TKind::Blank, CAIRO_FORMAT_ARGB32, 300, 400, 1, 0},
      {"one colour", TKind::OneColour, CAIRO_FORMAT_RGB24, 120, 80, 1, 2},
      {"grey stripes", TKind::Stripes, CAIRO_FORMAT_ARGB32, 257, 130, 1, 0},
      {"translucent stripes", TKind::Stripes, CAIRO_FORMAT_ARGB32, 257, 130, 0.4, 6},
      {"glyph-like ink in colour", TKind::Glyphs, CAIRO_FORMAT_ARGB32, 420, 160, 1, 2},
      {"noise", TKind::Noise, CAIRO_FORMAT_RGB24, 203, 97, 1, 2},
      {"noise of every alpha", TKind::TranslucentNoise, CAIRO_FORMAT_ARGB32, 150, 60, 1, 6},
      {"gradient", TKind::Gradient, CAIRO_FORMAT_ARGB32, 640, 48, 1, 2},
      {"RGB rows longer than 32 KiB", TKind::Gradient, CAIRO_FORMAT_ARGB32, 11000, 6, 1, 2},
      {"RGBA rows longer than 32 KiB", TKind::Gradient, CAIRO_FORMAT_ARGB32, 9000, 5, 0.5, 6},
      {"grey rows of the widest surface", TKind::Stripes, CAIRO_FORMAT_ARGB32, 32767, 4, 1, 0},
      {"one white pixel", TKind::Blank, CAIRO_FORMAT_ARGB32, 1, 1, 1, 0},
      {"one coloured pixel", TKind::OneColour, CAIRO_FORMAT_ARGB32, 1, 1, 1, 2},
      {"one translucent pixel", TKind::Stripes, CAIRO_FORMAT_ARGB32, 1, 1, 0.3, 6},
      {"one pixel wide, very tall", TKind::Gradient, CAIRO_FORMAT_RGB24, 1, 16000, 1, 2},
  };
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cairo_surface_t* s = cairo_image_surface_create(c.Format, c.Width, c.Height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    switch (c.Kind) {
      case TKind::Blank:
        break;
      case TKind::OneColour:
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        cairo_paint(cr);
        break;
      case TKind::Stripes:
        cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, c.Alpha);
        for (double y = 0; y < c.Height; y += 5) cairo_rectangle(cr, 0.3, y + 0.4, c.Width, 2.2);
        if (c.Width == 1) cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        break;
      case TKind::Glyphs:
        // Small rings in rows like letters, antialiased, one word in red.
        for (double y = 12; y + 8 < c.Height; y += 19)
          for (double x = 10; x + 8 < c.Width; x += 9.3) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 3.4, 0, 6.3);
          }
        cairo_set_line_width(cr, 1.3);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_rectangle(cr, 40, 30, 50, 6);
        cairo_fill(cr);
        break;
      case TKind::Noise:
      case TKind::TranslucentNoise: {
        cairo_surface_flush(s);
        uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        uint32_t seed = 99;
        for (int y = 0; y < c.Height; ++y)
          for (int x = 0; x < c.Width; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t v = 0xFF000000u | (seed >> 8);
            if (c.Kind == TKind::TranslucentNoise) {
              // Premultiplied: no colour above its alpha.
              const uint32_t a = (seed >> 3) & 0xFF;
              v = a << 24 | ((seed >> 8) & 0xFF) * a / 255 << 16 | ((seed >> 16) & 0xFF) * a / 255 << 8 |
                  ((seed >> 24) & 0xFF) * a / 255;
            }
            std::memcpy(data + size_t(y) * size_t(stride) + 4 * size_t(x), &v, 4);
          }
        cairo_surface_mark_dirty(s);
        break;
      }
      case TKind::Gradient: {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, c.Width, c.Height);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.8, 0.3, c.Alpha);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.2, 0.6, c.Alpha);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        break;
      }
    }
    cairo_destroy(cr);
    const TPngLayout l = CheckWrittenAsCairoWrites(s, dir + "/synthetic");
    EXPECT_EQ(l.ColorType, c.ColorType);
    EXPECT_EQ(l.Filters.size(), size_t(c.Height));  // zlib inflates the image data whole
    // ImageMagick's default policy takes at most 16,000 pixels a side.
    if (c.Width > 16000 || c.Height > 16000) continue;
    const std::string ours = MagickRgba(dir + "/synthetic-ours.png");
    EXPECT_EQ(ours.size(), size_t(c.Width) * size_t(c.Height) * 4);
    EXPECT_TRUE(ours == MagickRgba(dir + "/synthetic-cairo.png"));
  }
}

// The two ways a picture leaves the common case: image data too large for
// one chunk (noise that does not compress), and a surface opaque until its
// last row, whose rows are started over with alpha. Both decode to Cairo's
// own writer's samples.
TEST(ImageCodecsLinux, SurfacesOfManyChunksOrLateTransparencyKeepTheirSamples)
{
  struct TCase {
    const char* Name;
    int Width, Height;
    bool Noise;      // opaque noise, else an opaque gradient
    bool LateAlpha;  // a translucent pixel on the last row
    int ColorType;
    int MinChunks;
  };
  const TCase cases[] = {
      {"noise of several chunks", 701, 677, true, false, 2, 2},
      {"noise, then a translucent pixel at the end", 701, 677, true, true, 6, 2},
      {"opaque until the last row", 45, 19, false, true, 6, 1},
      {"opaque, one pixel wide", 1, 9, false, false, 2, 1},
  };
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.Width, c.Height);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, c.Width, c.Height);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.8, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.2, 0.6);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_surface_flush(s);
    if (c.Noise) {
      uint8_t* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      uint32_t seed = 12345;
      for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) {
          seed = seed * 1103515245u + 12345u;
          const uint32_t v = 0xFF000000u | (seed >> 8);
          std::memcpy(data + size_t(y) * size_t(stride) + 4 * size_t(x), &v, 4);
        }
      cairo_surface_mark_dirty(s);
    }
    if (c.LateAlpha) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, 0.4, 0.5, 0.6, 0.5);
      cairo_rectangle(cr, c.Width - 1, c.Height - 1, 1, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const TPngLayout l = CheckWrittenAsCairoWrites(s, dir + "/late");
    EXPECT_EQ(l.ColorType, c.ColorType);
    EXPECT_GE(l.DataChunks, c.MinChunks);
    EXPECT_EQ(l.Filters, std::vector<uint8_t>(size_t(c.Height), 0));
  }
}

}  // namespace
