// Image decoders of the Linux platform layer against hostile input: cut
// and damaged files, impossible headers, sizes beyond the caps.
#include "Platform/Linux/QELImageCodecs_Linux.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "LimitTestSupport.h"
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
  const TCodecCase decoders[] = {
      {"sample.png", DecodePNG}, {"sample.jpg", DecodeJPEG}, {"sample.tif", DecodeTIFF}, {"sample_24.bmp", DecodeBMP}};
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
