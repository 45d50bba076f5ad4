// The whole-buffer deflate codec under the ZIP archives (Platform/Deflate.h),
// judged by zlib: what it deflates zlib inflates back, what zlib deflates it
// inflates, its CRC-32 is zlib's; and damaged, cut, short and long streams
// are results, never a success, a crash or a read past the input.
#include "Platform/Deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Inputs of different character: markup, one byte, zeros, noise.
std::vector<std::string> ZdInputs()
{
  std::string markup;
  for (int i = 0; i < 3000; ++i)
    markup += "<w:p><w:r><w:t>Paragraph " + std::to_string(i * 7919 % 10007) + "</w:t></w:r></w:p>";
  std::string noise(70000, '\0');
  std::mt19937 rng(42);
  for (char& c : noise) c = char(rng() & 0xFF);
  return {markup, std::string("x"), std::string(300000, '\0'), noise};
}

std::string ZdZlibDeflate(const std::string& AData)
{
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(AData.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  z.avail_in = uInt(AData.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// zlib's raw inflate of AData; false when zlib refuses it or it does not
// end within AData.
bool ZdZlibInflate(const std::string& AData, size_t ASize, std::string& AOut)
{
  z_stream z{};
  inflateInit2(&z, -15);
  AOut.assign(ASize + 1, '\0');  // one spare byte shows output beyond ASize
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  z.avail_in = uInt(AData.size());
  z.next_out = reinterpret_cast<Bytef*>(AOut.data());
  z.avail_out = uInt(AOut.size());
  const int rc = inflate(&z, Z_FINISH);
  AOut.resize(AOut.size() - z.avail_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

std::string ZdDeflate(const std::string& AData, int ALevel)
{
  std::vector<char> out(DeflateRawBound(AData.size()));
  const size_t n = DeflateRaw(AData.data(), AData.size(), out.data(), out.size(), ALevel);
  return std::string(out.data(), n);
}

TEST(ZipDeflate, DeflatedBytesInflateThroughZlibAtEveryLevel)
{
  for (const std::string& data : ZdInputs()) {
    for (int level : {1, 4, kDeflateWriteLevel, 9, 12}) {
      SCOPED_TRACE("size " + std::to_string(data.size()) + ", level " + std::to_string(level));
      const std::string packed = ZdDeflate(data, level);
      EXPECT_LE(packed.size(), DeflateRawBound(data.size()));
      std::string back;
      ASSERT_TRUE(ZdZlibInflate(packed, data.size(), back));
      EXPECT_TRUE(back == data);
    }
  }
  // An empty input is a valid stream of no bytes for both.
  const std::string empty = ZdDeflate("", kDeflateWriteLevel);
  EXPECT_FALSE(empty.empty());
  std::string back;
  EXPECT_TRUE(ZdZlibInflate(empty, 0, back));
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(InflateRawExact(empty.data(), empty.size(), nullptr, 0), irOk);
}

TEST(ZipDeflate, ZlibStreamsInflateAndCrcIsZlibs)
{
  for (const std::string& data : ZdInputs()) {
    SCOPED_TRACE("size " + std::to_string(data.size()));
    const std::string packed = ZdZlibDeflate(data);
    std::string out(data.size(), '\0');
    size_t used = 0;
    ASSERT_EQ(InflateRawExact(packed.data(), packed.size(), out.data(), out.size(), &used), irOk);
    EXPECT_TRUE(out == data);
    EXPECT_EQ(used, packed.size());
    const uint32_t zcrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    EXPECT_EQ(DeflateCrc32(0, data.data(), data.size()), zcrc);
    // In pieces, continuing from the value so far.
    const size_t half = data.size() / 2;
    EXPECT_EQ(DeflateCrc32(DeflateCrc32(0, data.data(), half), data.data() + half, data.size() - half), zcrc);
  }
  EXPECT_EQ(DeflateCrc32(0, "", 0), 0u);
  EXPECT_EQ(DeflateCrc32(0, "123456789", 9), 0xCBF43926u);  // the CRC-32 check value
}

// The stream against the size it is asked for, and streams that are not
// valid: each is its own result; trailing bytes after the stream's end are
// not part of it.
TEST(ZipDeflate, SizesThatDisagreeAndBadStreamsAreResults)
{
  const std::string data = ZdInputs()[0];
  const std::string packed = ZdDeflate(data, kDeflateWriteLevel);
  struct {
    const char* What;
    std::string Stream;
    size_t Size;
    TInflateResult Expected;
  } cases[] = {
      {"exact", packed, data.size(), irOk},
      {"trailing bytes after the stream", packed + "TRAILING", data.size(), irOk},
      {"asked for one byte more", packed, data.size() + 1, irShort},
      {"asked for one byte less", packed, data.size() - 1, irLong},
      {"asked for nothing", packed, 0, irLong},
      {"reserved block type", std::string("\x07\x00\x00\x00", 4), 10, irBadData},
      {"stored block whose length check fails", std::string("\x01\x05\x00\x00\x00hello", 10), 5, irBadData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The input in a buffer of exactly its size: a read past it is caught
    // by AddressSanitizer.
    std::vector<char> in(c.Stream.begin(), c.Stream.end());
    std::vector<char> out(c.Size);
    EXPECT_EQ(InflateRawExact(in.data(), in.size(), out.data(), out.size()), c.Expected);
  }
}

TEST(ZipDeflate, CutStreamsNeverSucceed)
{
  const std::string data = ZdInputs()[0];
  const std::string packed = ZdDeflate(data, kDeflateWriteLevel);
  std::vector<char> out(data.size());
  for (size_t cut = 0; cut < packed.size(); cut += (cut < 64 || packed.size() - cut < 64) ? 1 : 97) {
    std::vector<char> in(packed.begin(), packed.begin() + std::ptrdiff_t(cut));
    EXPECT_NE(InflateRawExact(in.data(), in.size(), out.data(), out.size()), irOk) << "cut at " << cut;
  }
}

}  // namespace
