// Module services of the PDF engine (printer paper and resolution, font
// tables as words) and the small helpers its sources share.
#include "PDF/QELPdfEngine.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/Crypto.h"
#include "Platform/Deflate.h"
#include "Platform/Linux/Paper_Linux.h"
#include "Platform/Strings.h"

namespace qelpdfinternal {

namespace {

// Code page 1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, as Windows does.
constexpr char16_t kWinAnsi80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct TCrc32cTable {
  uint32_t T[256];
  TCrc32cTable()
  {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      T[i] = c;
    }
  }
};

}  // namespace

int32_t WinAnsiByteOther(char16_t AChar)
{
  for (int i = 0; i < 32; ++i)
    if (kWinAnsi80[i] == AChar) return 0x80 + i;
  return -1;
}

char16_t WinAnsiChar(uint8_t AByte)
{
  if (AByte >= 0x80 && AByte < 0xA0) return kWinAnsi80[AByte - 0x80];
  return AByte;
}

int32_t CharSetOfCodePage(uint32_t ACodePage)
{
  switch (ACodePage) {
    case 874: return 222;   // Thai
    case 932: return 128;   // Shift JIS
    case 936: return 134;   // GB 2312
    case 949: return 129;   // Hangul
    case 950: return 136;   // Big5
    case 1250: return 238;  // East European
    case 1251: return 204;  // Russian
    case 1253: return 161;  // Greek
    case 1254: return 162;  // Turkish
    case 1255: return 177;  // Hebrew
    case 1256: return 178;  // Arabic
    case 1257: return 186;  // Baltic
    case 1258: return 163;  // Vietnamese
    default: return 0;
  }
}

// The hashes, RC4, wiping and random bytes of the engine are the library's
// (Platform/Crypto): these keep the engine's short names and its exception.

std::array<uint8_t, 16> Md5(std::string_view AData)
{
  return CryptoMD5({TCryptoBytes(reinterpret_cast<const uint8_t*>(AData.data()), AData.size())});
}

void Rc4(std::string_view AKey, uint8_t* AData, size_t ACount)
{
  CryptoRC4(TCryptoBytes(reinterpret_cast<const uint8_t*>(AKey.data()), AKey.size()), AData, ACount);
}

void Wipe(void* AData, size_t ACount)
{
  CryptoWipe(AData, ACount);
}

void Wipe(std::string& AData)
{
  CryptoWipe(AData);
}

void Wipe(std::u16string& AData)
{
  CryptoWipe(AData);
}

std::array<uint8_t, 16> RandomBytes16()
{
  std::array<uint8_t, 16> r{};
  try {
    CryptoRandomBytes(r.data(), r.size());
  } catch (const ECryptoError&) {
    throw EPdfInvalidOperation(u"No random bytes for the file identifier");
  }
  return r;
}

#if defined(__x86_64__)
// The processor's own CRC-32C (SSE 4.2), eight bytes a step: the same
// values as the table, many times faster on the megabytes of a picture.
__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(uint32_t ACrc, const uint8_t* AData, size_t ACount)
{
  uint64_t c = ACrc;
  for (; ACount >= 8; AData += 8, ACount -= 8) {
    uint64_t v;
    std::memcpy(&v, AData, 8);
    c = __builtin_ia32_crc32di(c, v);
  }
  uint32_t r = uint32_t(c);
  for (; ACount > 0; ++AData, --ACount) r = __builtin_ia32_crc32qi(r, *AData);
  return r;
}
#endif

uint32_t Crc32c(uint32_t ACrc, const uint8_t* AData, size_t ACount)
{
#if defined(__x86_64__)
  static const bool hardware = __builtin_cpu_supports("sse4.2");
  if (hardware) return ~Crc32cSse42(~ACrc, AData, ACount);
#endif
  static const TCrc32cTable table;
  uint32_t c = ~ACrc;
  for (size_t i = 0; i < ACount; ++i) c = table.T[(c ^ AData[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::string Deflate(std::string_view AData, int ALevel)
{
  try {
    return DeflateZlib(AData.data(), AData.size(), ALevel);
  } catch (const EDeflateError&) {
    throw EPdfInvalidOperation(u"Stream compression failed");
  }
}

std::string Inflate(std::string_view AData)
{
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EPdfInvalidOperation(u"Stream decompression failed");
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  z.avail_in = uInt(AData.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = uInt(sizeof buf);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      throw EPdfInvalidOperation(u"Stream decompression failed");
    }
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

}  // namespace qelpdfinternal

// ---- Printer --------------------------------------------------------------

TPDFPaperSize CurrentPrinterPaperSize()
{
  // Without a printer spooler to ask, the system's paper (libpaper's
  // PAPERSIZE and /etc/papersize) stands for the default printer's.
  const char* env = std::getenv("PAPERSIZE");
  double w = 0, h = 0;
  QELLinuxSystemPaperSize(env ? U16(env) : u"", u"/etc/papersize", w, h);
  int shortSide = int(std::lround(std::min(w, h))), longSide = int(std::lround(std::max(w, h)));
  if (shortSide == 148) return psA5;
  if (shortSide == 210) return psA4;
  if (shortSide == 216 && longSide == 279) return psLetter;
  if (shortSide == 216 && longSide == 356) return psLegal;
  if (shortSide == 297 && longSide == 420) return psA3;
  return psUserDefined;
}

TPdfPointI CurrentPrinterRes()
{
  return TPdfPointI{300, 300};
}

std::vector<uint16_t> ReadFontTableWords(TPdfFontFace& AFace, uint32_t ATableTag)
{
  std::string data;
  if (!AFace.GetFontData(ATableTag, data)) return {};
  std::vector<uint16_t> words(data.size() / 2 + 1, 0);
  for (size_t i = 0; i + 1 < data.size(); i += 2)
    words[i / 2] = uint16_t((uint8_t(data[i]) << 8) | uint8_t(data[i + 1]));
  if (data.size() & 1) words[data.size() / 2] = uint16_t(uint8_t(data.back()) << 8);
  return words;
}
