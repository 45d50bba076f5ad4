// The compressor of rows of pixels (Platform/RowDeflate.h), judged by two
// inflaters of its own: zlib (which also checks the header and the
// Adler-32) and libdeflate. Every byte comes back, whatever the rows hold
// and however long they are, and what does not compress grows by no more
// than the headers of stored blocks.
#include "Platform/RowDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Deflate.h"

namespace {

struct TRdCase {
  const char* Name;
  size_t RowBytes, PixelBytes, Rows;
  // The byte at column AX (0 the filter byte) of row AY.
  std::function<uint8_t(size_t AX, size_t AY)> Byte;
};

uint32_t RdNoise(size_t AX, size_t AY)
{
  uint32_t v = uint32_t(AX * 2654435761u) ^ uint32_t(AY * 40503u + 0x9E3779B9u);
  v ^= v >> 15, v *= 0x2C1B3C6Du, v ^= v >> 12;
  return v;
}

// Literals in a skewed mix (counts growing like Fibonacci's numbers, in
// random order): a Huffman tree of such counts is deeper than the 15 bits
// the format allows.
std::vector<uint8_t> RdSkewed()
{
  std::vector<uint8_t> v;
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 24; ++s) {
    v.insert(v.end(), size_t(a), uint8_t(s * 7 + 3));
    const uint64_t c = a + b;
    a = b, b = c;
  }
  std::mt19937 rng(7);
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

std::string RdInflateZlib(const std::string& AStream, size_t ASize)
{
  std::string out(ASize + 1, '\0');
  uLongf size = uLongf(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(AStream.data()),
                 uLong(AStream.size())) != Z_OK)
    return "(zlib refused the stream)";
  out.resize(size);
  return out;
}

TEST(RowDeflate, EveryPictureComesBackThroughTwoInflaters)
{
  const std::vector<uint8_t> skewed = RdSkewed();
  const TRdCase cases[] = {
      {"blank RGB page", 1 + 800 * 3, 3, 300, [](size_t AX, size_t) { return uint8_t(AX ? 255 : 0); }},
      {"one colour RGBA", 1 + 300 * 4, 4, 100,
       [](size_t AX, size_t) { return AX == 0 ? uint8_t(0) : uint8_t(0x80 + (AX - 1) % 4 * 17); }},
      {"grey stripes", 1 + 640, 1, 200, [](size_t AX, size_t AY) { return uint8_t(AX && (AY / 3) % 2 ? 40 : 255); }},
      {"text-like glyphs", 1 + 500 * 3, 3, 120,
       [](size_t AX, size_t AY) {
         if (AX == 0) return uint8_t(0);
         const size_t px = (AX - 1) / 3;
         return uint8_t((px % 23 < 5 && AY % 17 < 11) ? (RdNoise(px % 23, AY % 17) & 0xFF) : 255);
       }},
      {"noise RGB", 1 + 400 * 3, 3, 200, [](size_t AX, size_t AY) { return uint8_t(RdNoise(AX, AY)); }},
      {"gradient RGB", 1 + 900 * 3, 3, 90,
       [](size_t AX, size_t AY) { return uint8_t(AX == 0 ? 0 : ((AX - 1) / 3 + AY * ((AX - 1) % 3 + 1)) & 0xFF); }},
      {"rows longer than the window (RGB)", 1 + 12000 * 3, 3, 12,
       [](size_t AX, size_t AY) { return uint8_t(AX == 0 ? 0 : (AX / 700 + AY / 5) * 37); }},
      {"rows longer than the window, noise in each", 40000, 4, 6,
       [](size_t AX, size_t AY) { return uint8_t(AX % 1000 < 30 ? RdNoise(AX, AY) : 0xEE); }},
      {"one pixel", 2, 1, 1, [](size_t AX, size_t) { return uint8_t(AX ? 0x7F : 0); }},
      {"one pixel wide, very tall", 1 + 4, 4, 50000, [](size_t AX, size_t AY) { return uint8_t(AX ? AY >> 8 : 0); }},
      {"skewed literals", skewed.size(), 1, 1, [&](size_t AX, size_t) { return skewed[AX]; }},
      {"nothing", 10, 3, 0, [](size_t, size_t) { return uint8_t(0); }},
  };
  for (const TRdCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string rows(c.RowBytes * c.Rows, '\0');
    for (size_t y = 0; y < c.Rows; ++y)
      for (size_t x = 0; x < c.RowBytes; ++x) rows[y * c.RowBytes + x] = char(c.Byte(x, y));
    const std::string z =
        DeflateImageRows(reinterpret_cast<const uint8_t*>(rows.data()), rows.size(), c.RowBytes, c.PixelBytes);
    EXPECT_TRUE(RdInflateZlib(z, rows.size()) == rows);
    std::string back(rows.size(), '\0');
    EXPECT_EQ(InflateZlibExact(z.data(), z.size(), back.data(), back.size()), irOk);
    EXPECT_TRUE(back == rows);
    // Stored blocks at worst: a few bytes of headers in a thousand, the
    // stream's 6 and padding.
    EXPECT_LE(z.size(), rows.size() + rows.size() / 1000 + 16);
  }
}

// Rows of any length and pixels of any size are only hints: the stream is
// the same bytes back for each, the last row cut short too.
TEST(RowDeflate, AnyRowAndPixelSizeIsOnlyAHint)
{
  std::string data(70001, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 97 < 60 ? 0xFF : RdNoise(i, 3) & 0x0F);
  const size_t rowSizes[] = {0, 1, 2, 3, 97, 32768, 32769, 70001, 1000000};
  const size_t pixelSizes[] = {0, 1, 3, 4, 32768, 32769, 40000, 70001};
  for (size_t row : rowSizes)
    for (size_t pixel : pixelSizes) {
      SCOPED_TRACE(std::to_string(row) + " " + std::to_string(pixel));
      const std::string z = DeflateImageRows(reinterpret_cast<const uint8_t*>(data.data()), data.size(), row, pixel);
      std::string back(data.size(), '\0');
      ASSERT_EQ(InflateZlibExact(z.data(), z.size(), back.data(), back.size()), irOk);
      EXPECT_TRUE(back == data);
    }
}

}  // namespace
