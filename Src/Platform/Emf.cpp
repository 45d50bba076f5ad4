/*
 * Reads, converts and writes enhanced metafiles (EMF) held in memory. TEmfReader keeps the bytes,
 * turning a WMF into EMF first through TWmfConverter, and hands out records as views into that
 * buffer, whose accessors check the range before they read. EmfDecodeBitmap turns a bitmap inside
 * such a record into pixels, top row first. In the other direction TEmfRecorder appends finished
 * records to a string, and Finish adds the header last because it holds totals of what follows it.
 * Converter and recorder build their records with the same byte-writing helpers.
 */
#include "Platform/Emf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"

namespace {

std::u16string Num(int64_t AValue)
{
  std::string s = std::to_string(AValue);
  return std::u16string(s.begin(), s.end());
}

// Widens byte by byte with no decoding, so the text must be plain ASCII, as the messages here are.
std::u16string Ascii(std::string_view AText)
{
  return std::u16string(AText.begin(), AText.end());
}

// Assembles the value from single bytes, so neither the alignment of the data nor the byte order
// of the machine matters. There is no range check: the caller must know that AOffset + 4 bytes
// exist.
uint32_t Le32(std::string_view D, size_t AOffset)
{
  const auto* p = reinterpret_cast<const uint8_t*>(D.data()) + AOffset;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The same precondition as Le32, for two bytes.
uint16_t Le16(std::string_view D, size_t AOffset)
{
  const auto* p = reinterpret_cast<const uint8_t*>(D.data()) + AOffset;
  return uint16_t(p[0] | (p[1] << 8));
}

// Low byte first: 0x464D4520 is written as 20 45 4D 46, which reads " EMF" in the data.
void Put32(std::string& S, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) S += char((AValue >> (8 * i)) & 0xFF);
}
void PutI32(std::string& S, int32_t AValue) { Put32(S, uint32_t(AValue)); }
void Put16(std::string& S, uint16_t AValue)
{
  S += char(AValue & 0xFF);
  S += char(AValue >> 8);
}
void PutF32(std::string& S, float AValue)
{
  // Copies the bit pattern of the IEEE single; a conversion to an integer would lose the fraction.
  uint32_t u;
  std::memcpy(&u, &AValue, 4);
  Put32(S, u);
}
void PutRect(std::string& S, const TEmfRectL& R)
{
  PutI32(S, R.Left);
  PutI32(S, R.Top);
  PutI32(S, R.Right);
  PutI32(S, R.Bottom);
}
void PutPoint(std::string& S, TEmfPointL P)
{
  PutI32(S, P.X);
  PutI32(S, P.Y);
}
// Pads by the length of S itself. That also aligns the record, because parameters start 8 bytes
// into it and 8 is a multiple of 4.
void Pad4(std::string& S)
{
  while (S.size() % 4) S += '\0';
}

// The bounds and destination of a bit-block record: the rectangle as both.
void PutBlockDest(std::string& S, const TEmfRectL& ADest)
{
  PutRect(S, ADest);
  PutI32(S, ADest.Left);
  PutI32(S, ADest.Top);
  // The record wants a size, not a second corner, so Right and Bottom count as exclusive here:
  // 10..30 is 20 wide.
  PutI32(S, ADest.Right - ADest.Left);
  PutI32(S, ADest.Bottom - ADest.Top);
}

// One whole record: type, size, parameters (padded to 4 bytes).
std::string MakeRecord(uint32_t AType, std::string_view AParams)
{
  std::string r;
  Put32(r, AType);
  // The stored size counts the 8 bytes of type and size plus the padding: 5 parameter bytes give 8
  // + 8 = 16. Readers step by this number, so it must agree with what Pad4 appends below.
  Put32(r, uint32_t(8 + ((AParams.size() + 3) & ~size_t(3))));
  r.append(AParams);
  Pad4(r);
  return r;
}

// The header record of a metafile of ARecordsBytes further bytes.
std::string MakeHeader(const TEmfRectL& ABounds, const TEmfRectL& AFrame, TEmfSizeL ADevice, TEmfSizeL AMillimeters,
                       uint32_t AHandles, uint32_t ARecords, size_t ARecordsBytes)
{
  std::string p;
  PutRect(p, ABounds);
  PutRect(p, AFrame);
  Put32(p, 0x464D4520u);  // " EMF"
  Put32(p, 0x10000u);
  // 88 is the header record itself: 8 bytes of type and size and the 80 parameter bytes written
  // here.
  Put32(p, uint32_t(88 + ARecordsBytes));
  // ARecords leaves out the header but includes the end record; the field counts both.
  Put32(p, ARecords + 1);
  // The field has 16 bits, so the count is capped rather than wrapped.
  Put16(p, uint16_t(std::min<uint32_t>(AHandles, kEmfMaxHandles)));
  Put16(p, 0);
  Put32(p, 0);  // no description
  Put32(p, 0);
  Put32(p, 0);  // no palette
  PutI32(p, ADevice.cx);
  PutI32(p, ADevice.cy);
  PutI32(p, AMillimeters.cx);
  PutI32(p, AMillimeters.cy);
  return MakeRecord(EMR_HEADER, p);
}

// The end record: no palette entries, the offset where a palette would start, and the record's
// size again as its last field. That size is 20: 8 bytes of type and size plus these three values.
std::string EofRecord()
{
  std::string p;
  Put32(p, 0);
  Put32(p, 16);
  Put32(p, 20);
  return MakeRecord(EMR_EOF, p);
}

[[noreturn]] void BitmapLimit(TQELLimit ALimit, int64_t AValue)
{
  // The limit is reported before the exception leaves, and the message carries the limit's key so
  // that a user can tell which setting applied.
  QELLimitHit(ALimit);
  throw EQELLimitError(u"Metafile bitmap of " + Num(AValue) + u" exceeds the limit " +
                           std::u16string(QELLimitInfo(ALimit).Key),
                       u"EMF", 0);
}

// The parts of a BITMAPINFO the decoder needs.
struct TDibInfo {
  int32_t Width = 0;
  int32_t Height = 0;  // positive: rows bottom first
  bool TopDown = false;
  uint32_t BitCount = 0;
  uint32_t Compression = 0;
  // Entries are 0x00RRGGBB, the layout of the decoded pixels.
  std::vector<uint32_t> Palette;
  // Red, green and blue in that order, for 16 and 32 bits per pixel; zero for the other depths
  // unless the header gives bit fields.
  uint32_t Masks[3] = {0, 0, 0};
  // In a packed bitmap, where the pixels follow the header directly, this is also the offset of
  // the first pixel byte.
  size_t HeaderBytes = 0;  // header + masks + palette
};

// Reads the BITMAPINFO in ABmi; AFail raises with a message.
template <class F>
TDibInfo ReadDibInfo(std::string_view ABmi, F AFail)
{
  // AFail must not return: the code after each call relies on the check having passed. The two
  // callers pass lambdas that end in a throwing Fail.
  TDibInfo d;
  if (ABmi.size() < 12) AFail("bitmap header is cut short");
  const uint32_t biSize = Le32(ABmi, 0);
  bool core = false;
  // The old 12-byte core header has unsigned 16-bit dimensions and 3-byte palette entries, and it
  // has no compression field, so Compression stays 0.
  if (biSize == 12) {
    core = true;
    d.Width = Le16(ABmi, 4);
    d.Height = Le16(ABmi, 6);
    d.BitCount = Le16(ABmi, 10);
  } else {
    if (biSize < 40 || biSize > ABmi.size()) AFail("bitmap header size is wrong");
    d.Width = int32_t(Le32(ABmi, 4));
    d.Height = int32_t(Le32(ABmi, 8));
    d.BitCount = Le16(ABmi, 14);
    d.Compression = Le32(ABmi, 16);
  }
  if (d.Height < 0) {
    // The smallest int32_t has no positive counterpart, so negating it would overflow.
    if (d.Height == std::numeric_limits<int32_t>::min()) AFail("bitmap height is wrong");
    d.Height = -d.Height;
    d.TopDown = true;
  }
  if (d.Width <= 0 || d.Height <= 0) AFail("bitmap has no pixels");
  switch (d.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: AFail("bitmap bit count is not supported");
  }
  // Limits before anything is sized from the dimensions.
  const int64_t side = QELLimit(TQELLimit::ImageSide);
  if (d.Width > side) BitmapLimit(TQELLimit::ImageSide, d.Width);
  if (d.Height > side) BitmapLimit(TQELLimit::ImageSide, d.Height);
  // Both sides may be within their own limit while the product passes 32 bits, hence the 64-bit
  // multiplication.
  const int64_t pixels = int64_t(d.Width) * d.Height;
  if (pixels > QELLimit(TQELLimit::ImagePixels)) BitmapLimit(TQELLimit::ImagePixels, pixels);

  size_t pos = core ? 12 : biSize;
  if (d.Compression == 3 || d.Compression == 6) {  // bit fields
    if (d.BitCount != 16 && d.BitCount != 32) AFail("bit fields need 16 or 32 bits per pixel");
    // Headers of 52 bytes or more hold the masks inside, from offset 40. With a shorter header
    // they follow it, and pos must step over those 12 bytes to reach the palette.
    if (biSize >= 52) {
      for (int i = 0; i < 3; ++i) d.Masks[i] = Le32(ABmi, 40 + 4 * size_t(i));
    } else {
      if (pos + 12 > ABmi.size()) AFail("bitmap colour masks are cut short");
      for (int i = 0; i < 3; ++i) d.Masks[i] = Le32(ABmi, pos + 4 * size_t(i));
      pos += 12;
    }
  } else if (d.Compression == 1 && d.BitCount != 8) {
    AFail("RLE8 bitmap needs 8 bits per pixel");
  } else if (d.Compression == 2 && d.BitCount != 4) {
    AFail("RLE4 bitmap needs 4 bits per pixel");
  } else if (d.Compression > 2) {
    AFail("bitmap compression is not supported");
  }
  // Uncompressed 16-bit pixels are 5-5-5 by definition. Filling in the masks lets the decoder use
  // one path for plain pixels and for bit fields.
  if (d.BitCount == 16 && d.Compression == 0) {
    d.Masks[0] = 0x7C00;
    d.Masks[1] = 0x03E0;
    d.Masks[2] = 0x001F;
  }
  if (d.BitCount == 32 && d.Compression == 0) {
    d.Masks[0] = 0xFF0000;
    d.Masks[1] = 0x00FF00;
    d.Masks[2] = 0x0000FF;
  }
  uint32_t colours = 0;
  if (d.BitCount <= 8) {
    // A colour count of 0 means the full table, and a larger count than the depth can address is
    // cut: 4 bits per pixel give at most 16 entries.
    colours = core ? 0 : Le32(ABmi, 32);
    const uint32_t full = 1u << d.BitCount;
    if (colours == 0 || colours > full) colours = full;
  }
  const size_t entry = core ? 3 : 4;
  // Summed in 64 bits, so the comparison cannot wrap. After this block every entry read below lies
  // inside ABmi.
  if (uint64_t(pos) + uint64_t(colours) * entry > ABmi.size()) {
    // Files often size the palette by the bit count, not by biClrUsed:
    // accept what is there, as long as every entry is whole.
    colours = uint32_t((ABmi.size() - std::min(ABmi.size(), pos)) / entry);
    if (d.BitCount <= 8 && colours == 0) AFail("bitmap palette is missing");
  }
  d.Palette.reserve(colours);
  for (uint32_t i = 0; i < colours; ++i) {
    // Palette bytes come as blue, green, red, and in the longer form a fourth byte that is
    // ignored.
    const auto* p = reinterpret_cast<const uint8_t*>(ABmi.data()) + pos + i * entry;
    d.Palette.push_back((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
  }
  d.HeaderBytes = pos + colours * entry;
  return d;
}

// Extracts one channel and scales it to 0..255 with rounding. For pixel 0x4000 and mask 0x7C00 the
// shift is 10, the largest value 31 and the channel 16, giving (16 * 255 + 15) / 31 = 132. The
// mask is taken to be one unbroken run of bits.
uint32_t MaskChannel(uint32_t APixel, uint32_t AMask)
{
  // A zero mask would keep the loop below from ever finding a set bit.
  if (AMask == 0) return 0;
  int shift = 0;
  while (!((AMask >> shift) & 1)) ++shift;
  const uint32_t m = AMask >> shift;
  const uint32_t v = (APixel >> shift) & m;
  return uint32_t((uint64_t(v) * 255 + m / 2) / m);
}

// Expands RLE data into one byte (palette index) per pixel, rows bottom
// first. Runs beyond the image are cut off; data cut short ends the image.
std::vector<uint8_t> DecodeRle(std::string_view ABits, int32_t AWidth, int32_t AHeight, bool ARle4)
{
  // The size is bounded because ReadDibInfo has checked the dimensions against the limits. Pixels
  // the data skips keep palette index 0.
  std::vector<uint8_t> out(size_t(AWidth) * size_t(AHeight), 0);
  int64_t x = 0, y = 0;
  size_t i = 0;
  // The column advances even when the pixel falls outside, so an overlong run is cut off at the
  // edge instead of wrapping into the next row.
  auto put = [&](uint8_t v) {
    if (x >= 0 && x < AWidth && y >= 0 && y < AHeight) out[size_t(y) * size_t(AWidth) + size_t(x)] = v;
    ++x;
  };
  while (i + 1 < ABits.size() && y < AHeight) {
    // Data comes in byte pairs. A first byte above 0 is a run length; 0 makes the second byte an
    // escape or a count of literal pixels.
    const uint8_t n = uint8_t(ABits[i]), v = uint8_t(ABits[i + 1]);
    i += 2;
    if (n > 0) {
      // An RLE4 run alternates the two halves of its byte, high half first: count 5 with 0x12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < n; ++k) put(ARle4 ? ((k & 1) ? (v & 15) : (v >> 4)) : v);
      continue;
    }
    // Escapes: 0 ends the row, 1 ends the bitmap, 2 moves right and up by the next two bytes, and
    // 3 or more announces that many literal pixels.
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 1 >= ABits.size()) break;
      x += uint8_t(ABits[i]);
      y += uint8_t(ABits[i + 1]);
      i += 2;
    } else {
      // Five RLE4 literals take 3 bytes.
      const size_t bytes = ARle4 ? (size_t(v) + 1) / 2 : v;
      if (i + bytes > ABits.size()) break;
      for (int k = 0; k < v; ++k) {
        const uint8_t b = uint8_t(ABits[i + (ARle4 ? size_t(k) / 2 : size_t(k))]);
        put(ARle4 ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
      }
      // Literal data is padded to an even length, so those 3 bytes advance the position by 4;
      // without this the next pair would be read one byte off.
      i += (bytes + 1) & ~size_t(1);
    }
    if (x > int64_t(AWidth) + 256) x = AWidth + 256;  // keeps the counter bounded
  }
  return out;
}

}  // namespace

// ---- TEmfRecord -------------------------------------------------------------

void TEmfRecord::Fail(std::string_view AWhat) const
{
  // Number and Type must be set before a failure can be raised, which is why Next fills them in
  // first.
  throw EEmfError(u"EMF record " + Num(Number) + u" (type " + Num(Type) + u"): " + Ascii(AWhat));
}

// The gate that the reading accessors go through. Offsets count from the first parameter byte, so
// an offset stored in a metafile record is 8 larger than the one wanted here. The returned view
// points into the reader's data and owns nothing.
std::string_view TEmfRecord::Bytes(size_t AOffset, uint64_t ALength) const
{
  // The offset is tested first, so the subtraction cannot wrap; comparing with the remainder
  // avoids an addition that could overflow for a huge ALength.
  if (AOffset > Params.size() || ALength > Params.size() - AOffset) Fail("data beyond the record");
  return Params.substr(AOffset, size_t(ALength));
}

uint8_t TEmfRecord::U8(size_t AOffset) const { return uint8_t(Bytes(AOffset, 1)[0]); }
uint16_t TEmfRecord::U16(size_t AOffset) const { return Le16(Bytes(AOffset, 2), 0); }
int16_t TEmfRecord::I16(size_t AOffset) const { return int16_t(U16(AOffset)); }
uint32_t TEmfRecord::U32(size_t AOffset) const { return Le32(Bytes(AOffset, 4), 0); }
int32_t TEmfRecord::I32(size_t AOffset) const { return int32_t(U32(AOffset)); }

float TEmfRecord::F32(size_t AOffset) const
{
  const uint32_t u = U32(AOffset);
  float f;
  std::memcpy(&f, &u, 4);
  // NaN and infinity become 0, so damaged transforms cannot spread non-finite numbers through
  // later arithmetic.
  return std::isfinite(f) ? f : 0.0f;
}

TEmfPointL TEmfRecord::PointL(size_t AOffset) const { return {I32(AOffset), I32(AOffset + 4)}; }
TEmfSizeL TEmfRecord::SizeL(size_t AOffset) const { return {I32(AOffset), I32(AOffset + 4)}; }
TEmfRectL TEmfRecord::RectL(size_t AOffset) const
{
  return {I32(AOffset), I32(AOffset + 4), I32(AOffset + 8), I32(AOffset + 12)};
}

TEmfXForm TEmfRecord::XForm(size_t AOffset) const
{
  return {F32(AOffset), F32(AOffset + 4), F32(AOffset + 8), F32(AOffset + 12), F32(AOffset + 16), F32(AOffset + 20)};
}

std::vector<TEmfPointL> TEmfRecord::PointsL(size_t AOffset, uint32_t ACount) const
{
  // The count is checked before the vector is allocated, so a false count cannot demand memory
  // beyond the record's own scale. The product is in 64 bits: 0x20000000 points times 8 would wrap
  // to 0 in 32.
  if (AOffset > Params.size() || uint64_t(ACount) * 8 > Params.size() - AOffset)
    Fail("point count " + std::to_string(ACount) + " exceeds the record");
  std::vector<TEmfPointL> r(ACount);
  for (uint32_t i = 0; i < ACount; ++i) r[i] = PointL(AOffset + size_t(i) * 8);
  return r;
}

std::vector<TEmfPointL> TEmfRecord::PointsS(size_t AOffset, uint32_t ACount) const
{
  // As in PointsL, but a point takes 4 bytes: two signed 16-bit coordinates, widened so that
  // callers handle one point type.
  if (AOffset > Params.size() || uint64_t(ACount) * 4 > Params.size() - AOffset)
    Fail("point count " + std::to_string(ACount) + " exceeds the record");
  std::vector<TEmfPointL> r(ACount);
  for (uint32_t i = 0; i < ACount; ++i) r[i] = {I16(AOffset + size_t(i) * 4), I16(AOffset + size_t(i) * 4 + 2)};
  return r;
}

std::u16string TEmfRecord::Utf16(size_t AOffset, uint64_t ACount) const
{
  // Keeps ACount * 2 from wrapping. A count of 2^63 would double to 0 and pass the check in Bytes.
  if (ACount > (uint64_t(1) << 31)) Fail("text length exceeds the record");
  const std::string_view b = Bytes(AOffset, ACount * 2);
  std::u16string s(size_t(ACount), u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(Le16(b, 2 * i));
  return s;
}

// ---- TEmfReader -------------------------------------------------------------

bool TEmfReader::IsEmf(std::string_view AData)
{
  // 88 bytes is the smallest complete header; the signature at offset 40 tells an EMF from other
  // data that happens to begin with a 1.
  return AData.size() >= 88 && Le32(AData, 0) == EMR_HEADER && Le32(AData, 40) == 0x464D4520u;
}

bool TEmfReader::IsWmf(std::string_view AData)
{
  // This key opens a placeable WMF, which has 22 extra bytes in front of the plain header.
  // TWmfConverter::Run does the full length checks.
  if (AData.size() >= 4 && Le32(AData, 0) == 0x9AC6CDD7u) return true;
  // A plain header: type 1 (memory) or 2 (disk), 9 words, version 1 or 3.
  return AData.size() >= 18 && (Le16(AData, 0) == 1 || Le16(AData, 0) == 2) && Le16(AData, 2) == 9 &&
         (Le16(AData, 4) == 0x0100 || Le16(AData, 4) == 0x0300);
}

TEmfReader::TEmfReader(std::string AData)
{
  // Checked on the incoming bytes, before any parsing or conversion.
  const int64_t cap = QELLimit(TQELLimit::MetafileBytes);
  if (int64_t(AData.size()) > cap) {
    QELLimitHit(TQELLimit::MetafileBytes);
    throw EQELLimitError(u"Metafile is larger than " + Num(cap) + u" bytes", u"EMF", 0);
  }
  // EMF is tested first because its signature is the stricter test. After this step the rest of
  // the reader sees EMF alone.
  if (IsEmf(AData))
    FData = std::move(AData);
  else if (IsWmf(AData))
    FData = EmfFromWmf(AData);
  else
    throw EEmfError(u"Not a metafile");
  ReadHeader();
}

void TEmfReader::ReadHeader()
{
  TEmfRecord r;
  // Reads the header through Next, so it gets the same size checks as any other record, and
  // rewinds at the end so that the caller's first Next returns the header again.
  Rewind();
  // Size must cover the 88-byte header; the fixed offsets below then lie inside Params. They are
  // the offsets in the record less its 8 bytes of type and size.
  if (!Next(r) || r.Type != EMR_HEADER || r.Size < 88) throw EEmfError(u"Not a metafile: bad header record");
  FHeader.Bounds = r.RectL(0);
  FHeader.Frame = r.RectL(16);
  FHeader.Version = r.U32(36);
  FHeader.Bytes = r.U32(40);
  FHeader.Records = r.U32(44);
  FHeader.Handles = r.U16(48);
  FHeader.Device = r.SizeL(64);
  FHeader.Millimeters = r.SizeL(72);
  // Count and offset are tested here instead of letting Utf16 raise. The test for at least 8 comes
  // first, since offDesc - 8 would wrap for a smaller offset.
  const uint32_t nDesc = r.U32(52), offDesc = r.U32(56);
  // The description is only informative: a bad one is left out.
  if (nDesc > 0 && offDesc >= 8 && uint64_t(offDesc - 8) + uint64_t(nDesc) * 2 <= r.Params.size())
    FHeader.Description = r.Utf16(offDesc - 8, nDesc);
  Rewind();
}

void TEmfReader::Rewind()
{
  FPos = 0;
  FNumber = 0;
  FDone = false;
}

bool TEmfReader::Next(TEmfRecord& ARecord)
{
  // Data that stops at a record boundary without an end record simply ends the walk. After an end
  // record, further bytes are ignored until Rewind.
  if (FDone || FPos >= FData.size()) return false;
  ARecord.Number = FNumber;
  // Cleared first, so that a failure on a cut-off record header does not report the type of an
  // earlier record.
  ARecord.Type = 0;
  if (FData.size() - FPos < 8) {
    ARecord.Params = {};
    ARecord.Fail("record header beyond the data");
  }
  const std::string_view d(FData);
  ARecord.Type = Le32(d, FPos);
  ARecord.Size = Le32(d, FPos + 4);
  // A size below 8 could stop the walk from advancing: with 0 the position would stay where it is
  // and the loop would not end.
  if (ARecord.Size < 8) ARecord.Fail("size " + std::to_string(ARecord.Size) + " is below 8 bytes");
  if (ARecord.Size % 4) ARecord.Fail("size " + std::to_string(ARecord.Size) + " is not a multiple of 4");
  if (ARecord.Size > FData.size() - FPos) ARecord.Fail("size " + std::to_string(ARecord.Size) + " reaches beyond the data");
  if (FNumber == 0 && ARecord.Type != EMR_HEADER) ARecord.Fail("the first record is not a header");
  // A view into FData, not a copy; it is good only while this reader exists and its data stays
  // unchanged.
  ARecord.Params = d.substr(FPos + 8, ARecord.Size - 8);
  FPos += ARecord.Size;
  ++FNumber;
  if (ARecord.Type == EMR_EOF) FDone = true;
  return true;
}

// ---- Bitmaps ------------------------------------------------------------------

TEmfBitmap EmfDecodeBitmap(const TEmfRecord& ARecord, uint32_t AOffBmi, uint32_t ACbBmi, uint32_t AOffBits,
                           uint32_t ACbBits, bool AKeepAlpha)
{
  // Both offsets count from the start of the record, while Params starts 8 bytes later; anything
  // below 8 would wrap in the subtractions that follow.
  if (AOffBmi < 8 || AOffBits < 8) ARecord.Fail("bitmap offset inside the record header");
  const std::string_view bmi = ARecord.Bytes(AOffBmi - 8, ACbBmi);
  const std::string_view bits = ARecord.Bytes(AOffBits - 8, ACbBits);
  const TDibInfo d = ReadDibInfo(bmi, [&](const char* AWhat) { ARecord.Fail(AWhat); });
  TEmfBitmap b;
  b.Width = d.Width;
  b.Height = d.Height;
  const size_t w = size_t(d.Width), h = size_t(d.Height);
  // An index beyond the palette gives black, since a short palette is accepted by ReadDibInfo.
  auto colour = [&](uint32_t AIndex) { return AIndex < d.Palette.size() ? d.Palette[AIndex] : 0u; };
  if (d.Compression == 1 || d.Compression == 2) {
    const std::vector<uint8_t> idx = DecodeRle(bits, d.Width, d.Height, d.Compression == 2);
    b.Pixels.resize(w * h);
    // The RLE rows are stored bottom first, so decoded row 0 lands in the last row of Pixels.
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) b.Pixels[(h - 1 - y) * w + x] = colour(idx[y * w + x]);
    return b;
  }
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words, so
  // 12 bytes.
  const uint64_t stride = ((uint64_t(w) * d.BitCount + 31) / 32) * 4;
  // Compared before Pixels is allocated, and it makes every row pointer in the loop below valid.
  if (stride * h > bits.size()) ARecord.Fail("bitmap bits are shorter than the image");
  b.Pixels.resize(w * h);
  // 32-bit pixels carry their alpha in the byte the colour masks leave
  // free: the top byte of plain 32-bit pixels and of bit fields with 8-bit
  // channels below it (what drawing programs write for AlphaBlend).
  b.HasAlpha = AKeepAlpha && d.BitCount == 32 && ((d.Masks[0] | d.Masks[1] | d.Masks[2]) & 0xFF000000u) == 0;
  for (size_t row = 0; row < h; ++row) {
    const auto* p = reinterpret_cast<const uint8_t*>(bits.data()) + row * stride;
    // The result has its top row first; a bottom-first source is therefore written from the last
    // row upwards.
    uint32_t* out = b.Pixels.data() + (d.TopDown ? row : h - 1 - row) * w;
    for (size_t x = 0; x < w; ++x) {
      switch (d.BitCount) {
        // The leftmost pixel is the highest bit of the byte: pixel 0 is bit 7 and pixel 7 is bit
        // 0.
        case 1: out[x] = colour((p[x / 8] >> (7 - x % 8)) & 1); break;
        // The left pixel of a pair is the high half of the byte.
        case 4: out[x] = colour((x & 1) ? (p[x / 2] & 15) : (p[x / 2] >> 4)); break;
        case 8: out[x] = colour(p[x]); break;
        case 16: {
          const uint32_t v = uint32_t(p[2 * x] | (p[2 * x + 1] << 8));
          out[x] = (MaskChannel(v, d.Masks[0]) << 16) | (MaskChannel(v, d.Masks[1]) << 8) | MaskChannel(v, d.Masks[2]);
          break;
        }
        // Stored as blue, green, red; the result is 0x00RRGGBB.
        case 24: out[x] = (uint32_t(p[3 * x + 2]) << 16) | (uint32_t(p[3 * x + 1]) << 8) | p[3 * x]; break;
        default: {
          const uint32_t v = uint32_t(p[4 * x]) | (uint32_t(p[4 * x + 1]) << 8) | (uint32_t(p[4 * x + 2]) << 16) |
                             (uint32_t(p[4 * x + 3]) << 24);
          out[x] = (MaskChannel(v, d.Masks[0]) << 16) | (MaskChannel(v, d.Masks[1]) << 8) | MaskChannel(v, d.Masks[2]);
          // The alpha byte is copied as it stands. Without this the top byte stays 0, as it does
          // in the other formats.
          if (b.HasAlpha) out[x] |= v & 0xFF000000u;
          break;
        }
      }
    }
  }
  return b;
}

// ---- WMF ------------------------------------------------------------------------

namespace {

// Converts the records of a WMF into EMF records; object slots of the WMF
// (lowest free slot first) become EMF handles (slot + 1).
class TWmfConverter {
 public:
  explicit TWmfConverter(std::string_view AWmf) : FWmf(AWmf) {}
  std::string Run();

 private:
  // Names the WMF record by its index in the source, counted from 0, since the EMF records already
  // emitted number differently.
  [[noreturn]] void Fail(const std::string& AWhat) const
  {
    throw EEmfError(u"WMF record " + Num(FRecordNumber) + u": " + Ascii(AWhat));
  }
  // AWord counts 16-bit parameters of the current record; the 6 bytes skipped are its size (4) and
  // its function code (2). WMF stores call arguments in reverse, so y usually comes before x in
  // the cases below.
  int16_t S(size_t AWord) const
  {
    if (AWord >= FWords) Fail("data beyond the record");
    return int16_t(Le16(FWmf, FRec + 6 + 2 * AWord));
  }
  uint16_t U(size_t AWord) const { return uint16_t(S(AWord)); }
  // Low word first, as colours and raster operations are stored.
  uint32_t U32At(size_t AWord) const { return uint32_t(U(AWord)) | (uint32_t(U(AWord + 1)) << 16); }
  std::string_view Bytes(size_t AByte, uint64_t ALen) const
  {
    // The same order of tests as in TEmfRecord::Bytes, so that neither side can wrap.
    if (AByte > FWords * 2 || ALen > FWords * 2 - AByte) Fail("data beyond the record");
    return FWmf.substr(FRec + 6 + AByte, size_t(ALen));
  }
  void Emit(uint32_t AType, const std::string& AParams)
  {
    FOut += MakeRecord(AType, AParams);
    ++FCount;
  }
  // WMF records do not name the slot of a new object; it is implied to be the lowest free one. The
  // search must follow that rule exactly, or later select and delete records would reach the wrong
  // object.
  uint32_t NewSlot()
  {
    for (uint32_t i = 0; i < FSlots.size(); ++i)
      if (!FSlots[i]) {
        FSlots[i] = true;
        FSlotCodePage[i] = 0;
        return i;
      }
    Fail("more objects than the header allows");
  }
  void Rect(uint32_t AType, size_t AFirstWord)
  {
    // Bottom, Right, Top, Left.
    std::string p;
    PutRect(p, {S(AFirstWord + 3), S(AFirstWord + 2), S(AFirstWord + 1), S(AFirstWord)});
    Emit(AType, p);
  }
  void Points(uint32_t AType, size_t ACountWord)
  {
    const uint16_t n = U(ACountWord);
    // Checked up front so that a false count fails with a clear message before the points are
    // converted. A count of 3 needs 1 + 6 words.
    if (size_t(ACountWord) + 1 + size_t(n) * 2 > FWords) Fail("point count exceeds the record");
    std::string p;
    PutRect(p, FBounds);
    Put32(p, n);
    for (uint16_t i = 0; i < n; ++i) PutPoint(p, {S(ACountWord + 1 + 2 * i), S(ACountWord + 2 + 2 * i)});
    Emit(AType, p);
  }
  void Text(int32_t AX, int32_t AY, std::string_view AText, uint32_t AOptions, const TEmfRectL& ARect,
            const std::vector<int32_t>& ADx);
  void Dib(uint32_t ARop, TEmfRectL ADest, int32_t AXSrc, int32_t AYSrc, int32_t ACxSrc, int32_t ACySrc,
           size_t ADibByte);
  void PatBlt(uint32_t ARop, const TEmfRectL& ADest);

  std::string_view FWmf;
  // Byte offset of the current record in FWmf. With FWords it is the window that the accessors
  // above read from, so both are set before a record is converted.
  size_t FRec = 0;
  size_t FWords = 0;  // parameter words of the current record
  uint32_t FRecordNumber = 0;
  std::string FOut;
  // Emitted EMF records so far, without header and end record; it differs from FRecordNumber
  // because a WMF record may yield no EMF record.
  uint32_t FCount = 0;
  std::vector<bool> FSlots;
  // Per slot, the code page of the font it holds (0: no font); the code
  // page of the selected font, in which text is written.
  std::vector<int> FSlotCodePage;
  int FTextCodePage = 1252;
  // The whole picture, with inclusive edges. It serves as the bounds of the point and text records
  // instead of an exact extent for each.
  TEmfRectL FBounds;
};

void TWmfConverter::Text(int32_t AX, int32_t AY, std::string_view AText, uint32_t AOptions, const TEmfRectL& ARect,
                         const std::vector<int32_t>& ADx)
{
  // The bytes are in the code page of the selected font's character set;
  // the advances, one per byte, are summed per character.
  std::vector<uint32_t> byteOf;
  const std::u16string text = CodePageToUnicode(AText, FTextCodePage, &byteOf);
  // Advances are used only when there is one for each source byte. A two-byte character with
  // advances 6 and 6 becomes one unit with 12, because the EMF record wants one value per UTF-16
  // unit.
  const std::vector<int32_t> dx = ADx.size() == AText.size() ? EmfAdvancesPerUnit(ADx, byteOf) : std::vector<int32_t>();
  std::string p;
  PutRect(p, FBounds);
  Put32(p, 1);  // compatible graphics mode
  PutF32(p, 1);
  PutF32(p, 1);
  PutPoint(p, {AX, AY});
  Put32(p, uint32_t(text.size()));
  const uint32_t offString = 76;
  // Text starts right after the 76 fixed bytes, and the advances follow at the next multiple of 4:
  // three units are 6 bytes, padded to 8, so they start at 84. Pad4 below must produce the same
  // gap.
  const uint32_t offDx = uint32_t(offString + ((text.size() * 2 + 3) & ~size_t(3)));
  Put32(p, offString);
  Put32(p, AOptions);
  PutRect(p, ARect);
  // An offset of 0 tells the reader that the record has no advances.
  Put32(p, !dx.empty() ? offDx : 0);
  for (char16_t c : text) Put16(p, uint16_t(c));
  Pad4(p);
  for (int32_t v : dx) PutI32(p, v);
  Emit(EMR_EXTTEXTOUTW, p);
}

void TWmfConverter::Dib(uint32_t ARop, TEmfRectL ADest, int32_t AXSrc, int32_t AYSrc, int32_t ACxSrc, int32_t ACySrc,
                        size_t ADibByte)
{
  // The bitmap takes the rest of the record. If the record ends before ADibByte the length becomes
  // 0 and Bytes raises because of the offset.
  const std::string_view dib = Bytes(ADibByte, FWords * 2 - std::min(FWords * 2, ADibByte));
  const TDibInfo d = ReadDibInfo(dib, [&](const char* AWhat) { Fail(AWhat); });
  // A WMF holds header and pixels as one block; the EMF record addresses them separately, so the
  // block is split where ReadDibInfo says the palette ends.
  const std::string_view bmi = dib.substr(0, d.HeaderBytes);
  const std::string_view bits = dib.substr(d.HeaderBytes);
  std::string p;
  PutRect(p, ADest);
  PutI32(p, ADest.Left);
  PutI32(p, ADest.Top);
  PutI32(p, AXSrc);
  PutI32(p, AYSrc);
  PutI32(p, ACxSrc);
  PutI32(p, ACySrc);
  const uint32_t offBmi = 80;
  // The header is padded before the pixels are appended, so the offset rounds its size up: a
  // 12-byte core header with two 3-byte colours is 18 bytes, and the pixels start at 80 + 20.
  const uint32_t offBits = uint32_t(offBmi + ((bmi.size() + 3) & ~size_t(3)));
  Put32(p, offBmi);
  Put32(p, uint32_t(bmi.size()));
  Put32(p, offBits);
  Put32(p, uint32_t(bits.size()));
  Put32(p, 0);  // RGB colours
  Put32(p, ARop);
  PutI32(p, ADest.Right - ADest.Left);
  PutI32(p, ADest.Bottom - ADest.Top);
  p.append(bmi);
  Pad4(p);
  p.append(bits);
  Emit(EMR_STRETCHDIBITS, p);
}

void TWmfConverter::PatBlt(uint32_t ARop, const TEmfRectL& ADest)
{
  // A bit-block without a bitmap: destination, operation, no source.
  std::string p;
  PutBlockDest(p, ADest);
  Put32(p, ARop);
  for (int i = 0; i < 2; ++i) Put32(p, 0);           // xSrc, ySrc
  // The identity transform for the source.
  PutF32(p, 1); PutF32(p, 0); PutF32(p, 0); PutF32(p, 1); PutF32(p, 0); PutF32(p, 0);
  for (int i = 0; i < 6; ++i) Put32(p, 0);           // background, usage, no bitmap
  Emit(EMR_BITBLT, p);
}

std::string TWmfConverter::Run()
{
  size_t pos = 0;
  TEmfRectL box{0, 0, 0, 0};
  bool placeable = false;
  uint32_t inch = 1440;
  // The placeable header gives the picture's box and the units per inch, and is stepped over to
  // reach the plain header. Without it 1440 units per inch are assumed.
  if (FWmf.size() >= 22 && Le32(FWmf, 0) == 0x9AC6CDD7u) {
    placeable = true;
    box = {int16_t(Le16(FWmf, 6)), int16_t(Le16(FWmf, 8)), int16_t(Le16(FWmf, 10)), int16_t(Le16(FWmf, 12))};
    inch = Le16(FWmf, 14);
    // Also protects the divisions by inch at the end.
    if (inch == 0) inch = 1440;
    pos = 22;
  }
  if (FWmf.size() - pos < 18) throw EEmfError(u"Not a metafile: WMF header cut short");
  const uint16_t headerWords = Le16(FWmf, pos + 2);
  if (headerWords != 9) throw EEmfError(u"Not a metafile: bad WMF header");
  const uint16_t objects = Le16(FWmf, pos + 10);
  // The header's object count fixes the number of slots; NewSlot raises when a file creates more
  // at once.
  FSlots.assign(objects, false);
  FSlotCodePage.assign(objects, 0);
  pos += 18;
  const size_t first = pos;

  // The window of a WMF without placeable header gives its size; so does
  // the window of one whose placeable header has an empty box (documents
  // that store a metafile without that header, as RTF does, are often
  // given one with the box left zero when read).
  if (!placeable || box.Left == box.Right || box.Top == box.Bottom) {
    TEmfPointL org{0, 0};
    TEmfSizeL ext{0, 0};
    // A look ahead at the window records only; the last origin and extent win. It stops quietly at
    // a malformed record, since the main loop below goes over the same records and raises for it.
    for (size_t p = first; p + 6 <= FWmf.size();) {
      const uint32_t words = Le32(FWmf, p);
      const uint16_t fn = Le16(FWmf, p + 4);
      if (words < 3 || uint64_t(words) * 2 > FWmf.size() - p || fn == 0) break;
      // Two parameters need 3 + 2 words. The second one, at byte 8, is x.
      if (words >= 5 && fn == 0x020B) org = {int16_t(Le16(FWmf, p + 8)), int16_t(Le16(FWmf, p + 6))};
      if (words >= 5 && fn == 0x020C) ext = {int16_t(Le16(FWmf, p + 8)), int16_t(Le16(FWmf, p + 6))};
      p += size_t(words) * 2;
    }
    // A window without a usable size gets a 1000 by 1000 box, so the picture still has an area.
    if (ext.cx == 0 || ext.cy == 0) ext = {1000, 1000};
    box = {org.X, org.Y, org.X + ext.cx, org.Y + ext.cy};
  }
  // Negative extents flip the box; from here on it has Left < Right and Top < Bottom, which the
  // sizes and extents below rely on.
  if (box.Right < box.Left) std::swap(box.Left, box.Right);
  if (box.Bottom < box.Top) std::swap(box.Top, box.Bottom);
  if (box.Right == box.Left) ++box.Right;
  if (box.Bottom == box.Top) ++box.Bottom;
  // Inclusive edges: a box 100 wide has bounds 0..99.
  FBounds = {0, 0, box.Right - box.Left - 1, box.Bottom - box.Top - 1};

  // Logical units map onto the box: device units are the box's units.
  auto emitPair = [&](uint32_t AType, int32_t A, int32_t B) {
    std::string p;
    PutI32(p, A);
    PutI32(p, B);
    Emit(AType, p);
  };
  auto emit1 = [&](uint32_t AType, uint32_t A) {
    std::string p;
    Put32(p, A);
    Emit(AType, p);
  };
  // Mode 8 is the anisotropic one, in which both extents count. The viewport stays at the box
  // size, so when the file sets another window extent the drawing is scaled to fill the same box.
  emit1(EMR_SETMAPMODE, 8);
  emitPair(EMR_SETWINDOWORGEX, box.Left, box.Top);
  emitPair(EMR_SETWINDOWEXTEX, box.Right - box.Left, box.Bottom - box.Top);
  emitPair(EMR_SETVIEWPORTORGEX, 0, 0);
  emitPair(EMR_SETVIEWPORTEXTEX, box.Right - box.Left, box.Bottom - box.Top);

  // FRecordNumber advances with the loop, so messages name the record being converted.
  for (pos = first; pos < FWmf.size(); ++FRecordNumber) {
    if (FWmf.size() - pos < 6) Fail("record header beyond the data");
    const uint32_t words = Le32(FWmf, pos);
    const uint16_t fn = Le16(FWmf, pos + 4);
    if (words < 3) Fail("size below 3 words");
    if (uint64_t(words) * 2 > FWmf.size() - pos) Fail("size reaches beyond the data");
    FRec = pos;
    // The size counts the 3 words of the record's own header, which are not parameters. The check
    // for at least 3 above keeps this from wrapping.
    FWords = words - 3;
    pos += size_t(words) * 2;
    // Function 0 ends the metafile; bytes after it are not looked at.
    if (fn == 0x0000) break;
    switch (fn) {
      case 0x0201: emit1(EMR_SETBKCOLOR, U32At(0)); break;
      case 0x0102: emit1(EMR_SETBKMODE, U(0)); break;
      case 0x0104: emit1(EMR_SETROP2, U(0)); break;
      case 0x0106: emit1(EMR_SETPOLYFILLMODE, U(0)); break;
      case 0x0107: emit1(EMR_SETSTRETCHBLTMODE, U(0)); break;
      case 0x0209: emit1(EMR_SETTEXTCOLOR, U32At(0)); break;
      case 0x012E: emit1(EMR_SETTEXTALIGN, U(0)); break;
      case 0x020B: emitPair(EMR_SETWINDOWORGEX, S(1), S(0)); break;
      case 0x020C: emitPair(EMR_SETWINDOWEXTEX, S(1), S(0)); break;
      case 0x0213: emitPair(EMR_LINETO, S(1), S(0)); break;
      case 0x0214: emitPair(EMR_MOVETOEX, S(1), S(0)); break;
      case 0x0416: Rect(EMR_INTERSECTCLIPRECT, 0); break;
      case 0x0415: Rect(EMR_EXCLUDECLIPRECT, 0); break;
      case 0x0418: Rect(EMR_ELLIPSE, 0); break;
      case 0x041B: Rect(EMR_RECTANGLE, 0); break;
      // Corner height and width come first, then bottom, right, top, left; the EMF record wants
      // the box first and width before height.
      case 0x061C: {
        std::string p;
        PutRect(p, {S(5), S(4), S(3), S(2)});
        PutI32(p, S(1));
        PutI32(p, S(0));
        Emit(EMR_ROUNDRECT, p);
        break;
      }
      // The three shapes share one layout: end point, start point, box, each with y before x.
      // Reading the words from the back gives the EMF order.
      case 0x0817: case 0x081A: case 0x0830: {
        std::string p;
        PutRect(p, {S(7), S(6), S(5), S(4)});
        PutPoint(p, {S(3), S(2)});
        PutPoint(p, {S(1), S(0)});
        Emit(fn == 0x0817 ? EMR_ARC : fn == 0x081A ? EMR_PIE : EMR_CHORD, p);
        break;
      }
      case 0x041F: {
        std::string p;
        PutPoint(p, {S(3), S(2)});
        Put32(p, U32At(0));
        Emit(EMR_SETPIXELV, p);
        break;
      }
      case 0x001E: Emit(EMR_SAVEDC, ""); break;
      // The sign must survive: -1 means the state saved last, and taken as unsigned 16 bits it
      // would become level 65535.
      case 0x0127: emit1(EMR_RESTOREDC, uint32_t(int32_t(S(0)))); break;
      case 0x0324: Points(EMR_POLYGON, 0); break;
      case 0x0325: Points(EMR_POLYLINE, 0); break;
      case 0x0538: {
        const uint16_t polys = U(0);
        uint64_t total = 0;
        for (uint16_t i = 0; i < polys; ++i) total += U(1 + size_t(i));
        // All the counts are summed first, so the point data is known to fit before anything is
        // built. Two polygons of 3 and 4 points need 1 + 2 + 14 words.
        if (1 + uint64_t(polys) + total * 2 > FWords) Fail("point count exceeds the record");
        std::string p;
        PutRect(p, FBounds);
        Put32(p, polys);
        Put32(p, uint32_t(total));
        for (uint16_t i = 0; i < polys; ++i) Put32(p, U(1 + size_t(i)));
        // The points start after the polygon count and one count per polygon.
        const size_t at = 1 + size_t(polys);
        for (uint64_t i = 0; i < total; ++i) PutPoint(p, {S(at + 2 * i), S(at + 2 * i + 1)});
        Emit(EMR_POLYPOLYGON, p);
        break;
      }
      case 0x012D:
        // Only a slot that holds a font changes the text code page; selecting a pen or brush
        // leaves it as it was.
        if (U(0) < FSlotCodePage.size() && FSlotCodePage[U(0)] != 0) FTextCodePage = FSlotCodePage[U(0)];
        // Slot numbers start at 0, while handle 0 in an EMF stands for the metafile itself, hence
        // the + 1 here and wherever a handle is written.
        emit1(EMR_SELECTOBJECT, uint32_t(U(0)) + 1);
        break;
      case 0x01F0: {
        const uint16_t slot = U(0);
        // The slot is free for the next object at once. Its code page is cleared too, so that an
        // object other than a font created there does not count as a font.
        if (slot < FSlots.size()) FSlots[slot] = false;
        if (slot < FSlotCodePage.size()) FSlotCodePage[slot] = 0;
        emit1(EMR_DELETEOBJECT, uint32_t(slot) + 1);
        break;
      }
      case 0x02FA: {
        // The slot is claimed before the parameters are read, and the new handle leads the record.
        const uint32_t h = NewSlot() + 1;
        std::string p;
        Put32(p, h);
        Put32(p, U(0));
        PutI32(p, S(1));
        PutI32(p, S(2));
        Put32(p, U32At(3));
        Emit(EMR_CREATEPEN, p);
        break;
      }
      case 0x02FC: {
        const uint32_t h = NewSlot() + 1;
        std::string p;
        Put32(p, h);
        Put32(p, U(0));
        Put32(p, U32At(1));
        Put32(p, U(3));
        Emit(EMR_CREATEBRUSHINDIRECT, p);
        break;
      }
      case 0x02FB: {
        const uint32_t h = NewSlot() + 1;
        const std::string_view b = Bytes(0, 18);
        std::string p;
        Put32(p, h);
        // Five 16-bit fields are widened to 32 bits; the 8 single-byte fields after them have the
        // same layout in both formats and are copied as they are.
        for (size_t i = 0; i < 5; ++i) PutI32(p, int16_t(Le16(b, 2 * i)));  // height .. weight
        p.append(b.substr(10, 8));
        // The face name: up to 32 bytes, ended by a zero.
        const std::string_view rest = Bytes(18, std::min<size_t>(32, FWords * 2 - std::min<size_t>(FWords * 2, 18)));
        // Without a terminator find returns npos and the whole rest is the name.
        std::string face(rest.substr(0, std::min(rest.find('\0'), rest.size())));
        // The font's character set gives the code page of its text and of
        // its name (a Chinese face is named in GB2312).
        const int cp = CharSetCodePage(uint8_t(b[13]));
        // An unknown or unsupported character set falls back to 1252. The entry is thereby never 0
        // for a font, which is how the select case recognises one.
        FSlotCodePage[h - 1] = cp > 0 && IsSupportedCodePage(cp) ? cp : 1252;
        std::u16string uface = CodePageToUnicode(face, FSlotCodePage[h - 1]);
        // The EMF field has exactly 32 units; a longer name is cut and the last unit kept as the
        // terminator.
        uface.resize(32, u'\0');
        uface[31] = 0;
        for (char16_t c : uface) Put16(p, uint16_t(c));
        Emit(EMR_EXTCREATEFONTINDIRECTW, p);
        break;
      }
      // These objects are not converted, but they still occupy a slot; without claiming it the
      // objects created later would get numbers that are too low.
      case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF: NewSlot(); break;  // palettes, patterns, regions
      case 0x0521: {
        const uint16_t len = U(0);
        const std::string_view s = Bytes(2, len);
        // The position follows the text, which is padded to whole words: 5 bytes take 3 words, so
        // y is word 4 and x word 5.
        const size_t at = 1 + (size_t(len) + 1) / 2;
        Text(S(at + 1), S(at), s, 0, TEmfRectL{0, 0, -1, -1}, {});
        break;
      }
      case 0x0A32: {
        const int32_t y = S(0), x = S(1);
        const int16_t len = S(2);
        if (len < 0) Fail("negative text length");
        const uint16_t opts = U(3);
        size_t at = 4;
        TEmfRectL rc{0, 0, -1, -1};
        // Bits 2 and 4 (opaque and clipped) announce a rectangle of four words between the options
        // and the text. Otherwise an empty rectangle is written.
        if (opts & 6) {
          rc = {S(4), S(5), S(6), S(7)};
          at = 8;
        }
        const std::string_view s = Bytes(at * 2, uint16_t(len));
        std::vector<int32_t> dx;
        const size_t dxAt = at + (size_t(len) + 1) / 2;
        // The advances are optional, and their presence shows only in the record's length. An
        // incomplete set is left out and the font's own widths apply.
        if (dxAt + size_t(len) <= FWords)
          for (int16_t i = 0; i < len; ++i) dx.push_back(S(dxAt + size_t(i)));
        Text(x, y, s, opts, rc, dx);
        break;
      }
      case 0x0F43: {  // stretch DIB
        // Position and size are stored; TEmfRectL wants edges, so width and height are added to
        // the corner.
        const TEmfRectL dest{S(10), S(9), S(10) + S(8), S(9) + S(7)};
        Dib(U32At(0), dest, S(6), S(5), S(4), S(3), 22);
        break;
      }
      case 0x0B41: {  // DIB stretch-block; without a bitmap the record has one word per parameter
        // Eleven words leave no room for a bitmap. That form has one unused word in the middle, so
        // the destination sits one word later than in the form with a bitmap.
        if (FWords == 11) {
          PatBlt(U32At(0), {S(10), S(9), S(10) + S(8), S(9) + S(7)});
        } else {
          const TEmfRectL dest{S(9), S(8), S(9) + S(7), S(8) + S(6)};
          Dib(U32At(0), dest, S(5), S(4), S(3), S(2), 20);
        }
        break;
      }
      case 0x0940: {  // DIB bit-block
        // The same distinction as for the stretch-block, with 9 words.
        if (FWords == 9) {
          PatBlt(U32At(0), {S(8), S(7), S(8) + S(6), S(7) + S(5)});
        } else {
          const TEmfRectL dest{S(7), S(6), S(7) + S(5), S(6) + S(4)};
          // One width and one height serve both source and destination, so nothing is scaled.
          Dib(U32At(0), dest, S(3), S(2), S(5), S(4), 16);
        }
        break;
      }
      case 0x061D: {  // pattern block: the brush fills the rectangle
        PatBlt(U32At(0), {S(5), S(4), S(5) + S(3), S(4) + S(2)});
        break;
      }
      default: break;  // mapping modes, palettes, escapes and the rest draw nothing here
    }
  }
  const std::string records = FOut + EofRecord();
  // Hundredths of a millimetre: 1440 units at 1440 per inch give 2540, which is 25.4 mm. The
  // multiplication is in 64 bits to avoid overflow.
  TEmfRectL frame{0, 0, int32_t(int64_t(box.Right - box.Left) * 2540 / inch),
                  int32_t(int64_t(box.Bottom - box.Top) * 2540 / inch)};
  // The reference device is as large as the picture, in whole millimetres: the same 1440 units
  // give 25. At least 1, since readers divide by it.
  const TEmfSizeL mm{std::max(1, int32_t(int64_t(box.Right - box.Left) * 254 / inch / 10)),
                     std::max(1, int32_t(int64_t(box.Bottom - box.Top) * 254 / inch / 10))};
  // Handles count one more than the slots because handle 0 is reserved, and FCount + 1 takes in
  // the end record.
  return MakeHeader(FBounds, frame, {box.Right - box.Left, box.Bottom - box.Top}, mm, uint32_t(FSlots.size()) + 1,
                    FCount + 1, records.size()) +
         records;
}

}  // namespace

std::vector<int32_t> EmfAdvancesPerUnit(const std::vector<int32_t>& ADx, const std::vector<uint32_t>& AByteOfUnit)
{
  // Each unit gets the advances from its own first byte up to the first byte of the next unit; the
  // last unit takes the rest. Advances 5, 6, 7 with units starting at bytes 0 and 1 give 5 and 13.
  // Two units that share a byte give 0 for the first and the full sum for the second.
  std::vector<int32_t> out(AByteOfUnit.size(), 0);
  for (size_t u = 0; u < AByteOfUnit.size(); ++u) {
    // Byte positions are cut to the advances present, so a short list gives zeros rather than a
    // read past its end.
    const size_t from = std::min<size_t>(AByteOfUnit[u], ADx.size());
    const size_t to = u + 1 < AByteOfUnit.size() ? std::min<size_t>(AByteOfUnit[u + 1], ADx.size()) : ADx.size();
    int64_t sum = 0;
    for (size_t k = from; k < to; ++k) sum += ADx[k];
    // Summed in 64 bits and clamped, since damaged advances could add up beyond int32_t.
    out[u] = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  }
  return out;
}

std::string EmfFromWmf(std::string_view AWmf)
{
  if (!TEmfReader::IsWmf(AWmf)) throw EEmfError(u"Not a metafile");
  return TWmfConverter(AWmf).Run();
}

// ---- TEmfRecorder -----------------------------------------------------------

TEmfRecorder::TEmfRecorder(int32_t AWidth, int32_t AHeight, int32_t APixelsPerInch)
    : FWidth(std::max(1, AWidth)), FHeight(std::max(1, AHeight)), FPixelsPerInch(APixelsPerInch > 0 ? APixelsPerInch : 96)
{
}

// Drawing calls end here. Records are stored complete and in call order, and the count must move
// with them because Finish writes it into the header.
void TEmfRecorder::Add(uint32_t AType, std::string_view AParams)
{
  FRecords += MakeRecord(AType, AParams);
  ++FRecordCount;
}

// Reuses the handle freed last before it takes a new number, which keeps the handle table in the
// header small. FHandles grows only when no freed one is left.
uint32_t TEmfRecorder::NewHandle()
{
  if (!FFreeHandles.empty()) {
    const uint32_t h = FFreeHandles.back();
    FFreeHandles.pop_back();
    return h;
  }
  if (FHandles >= kEmfMaxHandles) throw EEmfError(u"EMF recording: more than 65535 objects alive");
  return FHandles++;
}

uint32_t TEmfRecorder::CreatePen(uint32_t AStyle, int32_t AWidth, uint32_t AColorRef)
{
  const uint32_t h = NewHandle();
  std::string p;
  Put32(p, h);
  Put32(p, AStyle);
  PutI32(p, AWidth);
  PutI32(p, 0);
  Put32(p, AColorRef);
  Add(EMR_CREATEPEN, p);
  return h;
}

uint32_t TEmfRecorder::CreateBrush(uint32_t AStyle, uint32_t AColorRef, uint32_t AHatch)
{
  const uint32_t h = NewHandle();
  std::string p;
  Put32(p, h);
  Put32(p, AStyle);
  Put32(p, AColorRef);
  Put32(p, AHatch);
  Add(EMR_CREATEBRUSHINDIRECT, p);
  return h;
}

uint32_t TEmfRecorder::CreateFont(std::u16string_view AFaceName, int32_t AHeight, int32_t AWeight, bool AItalic,
                                  bool AUnderline, bool AStrikeOut, int32_t AEscapement)
{
  const uint32_t h = NewHandle();
  std::string p;
  Put32(p, h);
  PutI32(p, AHeight);
  PutI32(p, 0);
  PutI32(p, AEscapement);
  // Orientation is set equal to the escapement, so the characters turn together with their
  // baseline.
  PutI32(p, AEscapement);
  PutI32(p, AWeight);
  p += char(AItalic);
  p += char(AUnderline);
  p += char(AStrikeOut);
  p += char(1);  // default character set
  p += char(0);
  p += char(0);
  p += char(0);
  p += char(0);
  // At most 31 units of the name are kept, so the 32-unit field ends with a zero.
  std::u16string face(AFaceName.substr(0, 31));
  face.resize(32, u'\0');
  for (char16_t c : face) Put16(p, uint16_t(c));
  Add(EMR_EXTCREATEFONTINDIRECTW, p);
  return h;
}

void TEmfRecorder::SelectObject(uint32_t AHandle)
{
  std::string p;
  Put32(p, AHandle);
  Add(EMR_SELECTOBJECT, p);
}

void TEmfRecorder::DeleteObject(uint32_t AHandle)
{
  std::string p;
  Put32(p, AHandle);
  Add(EMR_DELETEOBJECT, p);
  // Only a number this recorder has handed out goes back on the list. Stock objects carry a flag
  // bit and belong to the system, so they must not be reused.
  if (AHandle > 0 && AHandle < FHandles && !(AHandle & EMF_STOCK_OBJECT)) FFreeHandles.push_back(AHandle);
}

namespace {
std::string One(uint32_t A)
{
  std::string p;
  Put32(p, A);
  return p;
}
std::string Two(int32_t A, int32_t B)
{
  std::string p;
  PutI32(p, A);
  PutI32(p, B);
  return p;
}
std::string RectP(const TEmfRectL& R)
{
  std::string p;
  PutRect(p, R);
  return p;
}
}  // namespace

void TEmfRecorder::SaveDC() { Add(EMR_SAVEDC, ""); }
void TEmfRecorder::RestoreDC(int32_t ALevel) { Add(EMR_RESTOREDC, One(uint32_t(ALevel))); }
void TEmfRecorder::SetTextColor(uint32_t AColorRef) { Add(EMR_SETTEXTCOLOR, One(AColorRef)); }
void TEmfRecorder::SetBkColor(uint32_t AColorRef) { Add(EMR_SETBKCOLOR, One(AColorRef)); }
void TEmfRecorder::SetBkMode(uint32_t AMode) { Add(EMR_SETBKMODE, One(AMode)); }
void TEmfRecorder::SetTextAlign(uint32_t AAlign) { Add(EMR_SETTEXTALIGN, One(AAlign)); }
void TEmfRecorder::SetPolyFillMode(uint32_t AMode) { Add(EMR_SETPOLYFILLMODE, One(AMode)); }
void TEmfRecorder::SetMapMode(uint32_t AMode) { Add(EMR_SETMAPMODE, One(AMode)); }
void TEmfRecorder::SetWindowOrg(int32_t AX, int32_t AY) { Add(EMR_SETWINDOWORGEX, Two(AX, AY)); }
void TEmfRecorder::SetWindowExt(int32_t ACx, int32_t ACy) { Add(EMR_SETWINDOWEXTEX, Two(ACx, ACy)); }
void TEmfRecorder::SetViewportOrg(int32_t AX, int32_t AY) { Add(EMR_SETVIEWPORTORGEX, Two(AX, AY)); }
void TEmfRecorder::SetViewportExt(int32_t ACx, int32_t ACy) { Add(EMR_SETVIEWPORTEXTEX, Two(ACx, ACy)); }

void TEmfRecorder::SetWorldTransform(const TEmfXForm& X)
{
  std::string p;
  // The six floats go out in the order of the XFORM structure; a reader takes them by position.
  for (float f : {X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy}) PutF32(p, f);
  Add(EMR_SETWORLDTRANSFORM, p);
}

void TEmfRecorder::IntersectClipRect(const TEmfRectL& ARect) { Add(EMR_INTERSECTCLIPRECT, RectP(ARect)); }
void TEmfRecorder::MoveTo(int32_t AX, int32_t AY) { Add(EMR_MOVETOEX, Two(AX, AY)); }
void TEmfRecorder::LineTo(int32_t AX, int32_t AY) { Add(EMR_LINETO, Two(AX, AY)); }
void TEmfRecorder::Rectangle(const TEmfRectL& ARect) { Add(EMR_RECTANGLE, RectP(ARect)); }
void TEmfRecorder::Ellipse(const TEmfRectL& ARect) { Add(EMR_ELLIPSE, RectP(ARect)); }

void TEmfRecorder::RoundRect(const TEmfRectL& ARect, int32_t ACornerW, int32_t ACornerH)
{
  Add(EMR_ROUNDRECT, RectP(ARect) + Two(ACornerW, ACornerH));
}

void TEmfRecorder::Arc(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd)
{
  Add(EMR_ARC, RectP(ABox) + Two(AStart.X, AStart.Y) + Two(AEnd.X, AEnd.Y));
}
void TEmfRecorder::Pie(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd)
{
  Add(EMR_PIE, RectP(ABox) + Two(AStart.X, AStart.Y) + Two(AEnd.X, AEnd.Y));
}
void TEmfRecorder::Chord(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd)
{
  Add(EMR_CHORD, RectP(ABox) + Two(AStart.X, AStart.Y) + Two(AEnd.X, AEnd.Y));
}

namespace {
std::string PolyParams(const std::vector<TEmfPointL>& APoints)
{
  // Right below Left marks an empty rectangle, which is what a list without points gets. Otherwise
  // the bounds run through the outermost points, without the width of the pen.
  TEmfRectL b{0, 0, -1, -1};
  if (!APoints.empty()) {
    b = {APoints[0].X, APoints[0].Y, APoints[0].X, APoints[0].Y};
    for (const TEmfPointL& pt : APoints) {
      b.Left = std::min(b.Left, pt.X);
      b.Top = std::min(b.Top, pt.Y);
      b.Right = std::max(b.Right, pt.X);
      b.Bottom = std::max(b.Bottom, pt.Y);
    }
  }
  std::string p;
  PutRect(p, b);
  Put32(p, uint32_t(APoints.size()));
  for (const TEmfPointL& pt : APoints) PutPoint(p, pt);
  return p;
}
}  // namespace

void TEmfRecorder::Polyline(const std::vector<TEmfPointL>& APoints) { Add(EMR_POLYLINE, PolyParams(APoints)); }
void TEmfRecorder::Polygon(const std::vector<TEmfPointL>& APoints) { Add(EMR_POLYGON, PolyParams(APoints)); }
void TEmfRecorder::PolyBezier(const std::vector<TEmfPointL>& APoints) { Add(EMR_POLYBEZIER, PolyParams(APoints)); }

void TEmfRecorder::SetPixel(int32_t AX, int32_t AY, uint32_t AColorRef)
{
  Add(EMR_SETPIXELV, Two(AX, AY) + One(AColorRef));
}

void TEmfRecorder::BeginPath() { Add(EMR_BEGINPATH, ""); }
void TEmfRecorder::EndPath() { Add(EMR_ENDPATH, ""); }
void TEmfRecorder::CloseFigure() { Add(EMR_CLOSEFIGURE, ""); }
// The path's real extent is not tracked, so the bounds are the whole picture with inclusive edges.
void TEmfRecorder::FillPath() { Add(EMR_FILLPATH, RectP({0, 0, FWidth - 1, FHeight - 1})); }
void TEmfRecorder::StrokePath() { Add(EMR_STROKEPATH, RectP({0, 0, FWidth - 1, FHeight - 1})); }
void TEmfRecorder::StrokeAndFillPath() { Add(EMR_STROKEANDFILLPATH, RectP({0, 0, FWidth - 1, FHeight - 1})); }

void TEmfRecorder::TextOut(int32_t AX, int32_t AY, std::u16string_view AText, const std::vector<int32_t>& ADx)
{
  std::string p;
  PutRect(p, {0, 0, -1, -1});
  Put32(p, 1);
  PutF32(p, 1);
  PutF32(p, 1);
  PutPoint(p, {AX, AY});
  Put32(p, uint32_t(AText.size()));
  const uint32_t offString = 76;
  // Advances are written only when there is one for each UTF-16 unit; a list of another length is
  // left out and the offset becomes 0.
  const bool withDx = ADx.size() == AText.size() && !AText.empty();
  Put32(p, offString);
  Put32(p, 0);
  PutRect(p, {0, 0, -1, -1});
  // The same layout as the converter's text record: 76 fixed bytes, the text, padding, then the
  // advances.
  Put32(p, withDx ? uint32_t(offString + ((AText.size() * 2 + 3) & ~size_t(3))) : 0);
  for (char16_t c : AText) Put16(p, uint16_t(c));
  Pad4(p);
  if (withDx)
    for (int32_t v : ADx) PutI32(p, v);
  Add(EMR_EXTTEXTOUTW, p);
}

namespace {

// The bitmap header of a recorded 32-bit bitmap, rows top first.
std::string RecordedBitmapInfo(int32_t AWidth, int32_t AHeight, size_t APixels)
{
  // The stored header promises width times height pixels, so a mismatch is refused before any
  // record is added.
  if (AWidth <= 0 || AHeight <= 0 || APixels != size_t(AWidth) * size_t(AHeight))
    throw EEmfError(u"EMF recording: bitmap size does not match its pixels");
  std::string bmi;
  Put32(bmi, 40);
  PutI32(bmi, AWidth);
  // A negative height marks the rows as top first, the order in which the pixels are passed.
  PutI32(bmi, -AHeight);
  Put16(bmi, 1);
  Put16(bmi, 32);
  // The remaining six fields, from compression to the colour counts, are zero: uncompressed and
  // without a palette. They bring the header to 40 bytes.
  for (int i = 0; i < 6; ++i) Put32(bmi, 0);
  return bmi;
}

}  // namespace

void TEmfRecorder::StretchBitmap(const TEmfRectL& ADest, int32_t AWidth, int32_t AHeight,
                                 const std::vector<uint32_t>& APixels)
{
  const std::string bmi = RecordedBitmapInfo(AWidth, AHeight, APixels.size());
  std::string bits;
  bits.reserve(APixels.size() * 4);
  // The top byte is cleared because this record carries opaque pixels; AlphaBlend is the one that
  // keeps it.
  for (uint32_t px : APixels) Put32(bits, px & 0xFFFFFF);
  std::string p;
  PutRect(p, ADest);
  PutI32(p, ADest.Left);
  PutI32(p, ADest.Top);
  PutI32(p, 0);
  PutI32(p, 0);
  PutI32(p, AWidth);
  PutI32(p, AHeight);
  Put32(p, 80);
  Put32(p, uint32_t(bmi.size()));
  // No padding is needed between header and pixels, as the header's 40 bytes are a multiple of 4.
  Put32(p, uint32_t(80 + bmi.size()));
  Put32(p, uint32_t(bits.size()));
  Put32(p, 0);
  Put32(p, 0x00CC0020u);  // SRCCOPY
  PutI32(p, ADest.Right - ADest.Left);
  PutI32(p, ADest.Bottom - ADest.Top);
  p += bmi;
  p += bits;
  Add(EMR_STRETCHDIBITS, p);
}

void TEmfRecorder::AlphaBlend(const TEmfRectL& ADest, int32_t AWidth, int32_t AHeight,
                              const std::vector<uint32_t>& APixels, uint8_t AConstantAlpha, bool APerPixel)
{
  const std::string bmi = RecordedBitmapInfo(AWidth, AHeight, APixels.size());
  std::string p;
  PutBlockDest(p, ADest);
  // The bytes of a BLENDFUNCTION, lowest first: operation 0, flags 0, constant alpha, and 1 when
  // the pixels have their own alpha. Constant alpha 128 with pixel alpha gives 0x01800000.
  Put32(p, uint32_t(AConstantAlpha) << 16 | uint32_t(APerPixel ? 1 : 0) << 24);  // add, constant, pixel alpha
  PutI32(p, 0);
  PutI32(p, 0);
  for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) PutF32(p, f);
  Put32(p, 0);  // background of the source
  Put32(p, 0);  // RGB colours
  // The fixed part is 108 bytes: 8 more than a bit-block record, for the source width and height
  // written below.
  Put32(p, 108);
  Put32(p, uint32_t(bmi.size()));
  Put32(p, uint32_t(108 + bmi.size()));
  Put32(p, uint32_t(APixels.size() * 4));
  PutI32(p, AWidth);
  PutI32(p, AHeight);
  p += bmi;
  // Pixels are written as given, with their alpha byte; no premultiplying is done here.
  for (uint32_t px : APixels) Put32(p, px);
  Add(EMR_ALPHABLEND, p);
}

void TEmfRecorder::GradientFill(const TEmfRectL& ARect, uint32_t AFrom, uint32_t ATo, bool AVertical)
{
  std::string p;
  PutRect(p, ARect);
  Put32(p, 2);  // vertices
  Put32(p, 1);  // rectangles
  Put32(p, AVertical ? 1 : 0);
  // A rectangle gradient is described by two opposite corners, each with its own colour.
  for (const auto& [x, y, c] : {std::tuple{ARect.Left, ARect.Top, AFrom}, std::tuple{ARect.Right, ARect.Bottom, ATo}}) {
    PutI32(p, x);
    PutI32(p, y);
    // Channels go out as red, green, blue, the byte order of a COLORREF, and have 16 bits each
    // with the value in the high byte: 0x80 becomes 0x8000.
    for (int s = 0; s < 24; s += 8) Put16(p, uint16_t(((c >> s) & 0xFF) << 8));
    Put16(p, 0);
  }
  // The rectangle itself is stored as the indexes of its two corner vertices.
  Put32(p, 0);
  Put32(p, 1);
  Add(EMR_GRADIENTFILL, p);
}

void TEmfRecorder::Comment(std::string_view AData)
{
  std::string p;
  // The true length is stored because MakeRecord may pad the data, and a reader could not tell
  // padding from content.
  Put32(p, uint32_t(AData.size()));
  p.append(AData);
  Add(EMR_GDICOMMENT, p);
}

// Builds the complete file from a copy of the records and changes nothing, so it may be called
// again after more drawing.
std::string TEmfRecorder::Finish() const
{
  const std::string records = FRecords + EofRecord();
  const TEmfRectL bounds{0, 0, FWidth - 1, FHeight - 1};
  // The frame is in hundredths of a millimetre with inclusive edges: 960 pixels at 96 per inch
  // give 25400 - 1 = 25399.
  const TEmfRectL frame{0, 0, int32_t(int64_t(FWidth) * 2540 / FPixelsPerInch) - 1,
                        int32_t(int64_t(FHeight) * 2540 / FPixelsPerInch) - 1};
  // The same 960 pixels give 960 * 254 / 96 / 10 = 254 mm. The minimum of 1 keeps tiny pictures
  // from a device size of 0.
  const TEmfSizeL mm{std::max(1, int32_t(int64_t(FWidth) * 254 / FPixelsPerInch / 10)),
                     std::max(1, int32_t(int64_t(FHeight) * 254 / FPixelsPerInch / 10))};
  // FHandles is the next unused number and therefore one above the highest in use, which is the
  // count the header wants with handle 0 included. The + 1 is the end record.
  return MakeHeader(bounds, frame, {FWidth, FHeight}, mm, FHandles, FRecordCount + 1, records.size()) + records;
}
