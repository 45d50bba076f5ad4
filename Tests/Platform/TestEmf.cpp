// The metafile record reader (EMF, and WMF converted to the same records),
// the bitmap decoder and the EMF recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/Emf.h"
#include "Platform/QELLimits.h"
#include "TestSupport.h"

namespace {

uint32_t EmfGet32(const std::string& S, size_t AAt)
{
  uint32_t v;
  std::memcpy(&v, S.data() + AAt, 4);
  return v;
}
void EmfSet32(std::string& S, size_t AAt, uint32_t AValue) { std::memcpy(&S[AAt], &AValue, 4); }

// Offset of the first record of type AType in EMF bytes (npos when none).
size_t EmfRecordAt(const std::string& AEmf, uint32_t AType)
{
  for (size_t pos = 0; pos + 8 <= AEmf.size();) {
    const uint32_t size = EmfGet32(AEmf, pos + 4);
    if (EmfGet32(AEmf, pos) == AType) return pos;
    if (size < 8) break;
    pos += size;
  }
  return std::string::npos;
}

// Every record, with the checked reads a player makes for points and
// bitmaps; answers the record types in order.
std::vector<uint32_t> EmfWalk(TEmfReader& AReader, std::vector<TEmfBitmap>* ABitmaps = nullptr,
                              std::u16string* AText = nullptr)
{
  std::vector<uint32_t> types;
  TEmfRecord r;
  AReader.Rewind();
  while (AReader.Next(r)) {
    types.push_back(r.Type);
    switch (r.Type) {
      case EMR_POLYLINE: case EMR_POLYGON: case EMR_POLYBEZIER:
        r.PointsL(20, r.U32(16));
        break;
      case EMR_POLYLINE16: case EMR_POLYGON16: case EMR_POLYBEZIER16:
        r.PointsS(20, r.U32(16));
        break;
      case EMR_STRETCHDIBITS: {
        TEmfBitmap b = EmfDecodeBitmap(r, r.U32(40), r.U32(44), r.U32(48), r.U32(52));
        if (ABitmaps) ABitmaps->push_back(std::move(b));
        break;
      }
      case EMR_EXTTEXTOUTW: {
        const std::u16string text = r.Utf16(r.U32(40) - 8, r.U32(36));
        if (AText) *AText += text;
        break;
      }
      default: break;
    }
  }
  return types;
}

bool EmfHas(const std::vector<uint32_t>& ATypes, uint32_t AType)
{
  for (uint32_t t : ATypes)
    if (t == AType) return true;
  return false;
}

// A small recorded picture: a filled rectangle, a line, text, a 2 x 1 bitmap.
std::string EmfSample()
{
  TEmfRecorder rec(200, 100);
  const uint32_t brush = rec.CreateBrush(0, 0x0000FF);
  rec.SelectObject(brush);
  rec.Rectangle({10, 10, 60, 40});
  rec.MoveTo(0, 90);
  rec.LineTo(199, 90);
  rec.Polyline({{1, 2}, {3, 4}, {5, 6}});
  const uint32_t font = rec.CreateFont(u"Arial", -20);
  rec.SelectObject(font);
  rec.TextOut(10, 60, u"Hi \u00e9");
  rec.StretchBitmap({100, 10, 140, 30}, 2, 1, {0xFF0000, 0x0000FF});
  rec.DeleteObject(brush);
  return rec.Finish();
}

TEST(EmfReader, LibreOfficeEmfWalksToTheEnd)
{
  TEmfReader reader(qeltest::ReadFile(qeltest::DataPath("emf/shapes.emf")));
  EXPECT_EQ(reader.GetHeader().Bounds.Left, 0);
  EXPECT_GT(reader.GetWidth(), 600);
  EXPECT_GT(reader.GetHeight(), 250);
  // 188 x 88 mm as LibreOffice sizes the drawing.
  EXPECT_NEAR(reader.GetFrameWidth(), 18804, 50);
  std::vector<TEmfBitmap> bitmaps;
  std::u16string text;
  const std::vector<uint32_t> types = EmfWalk(reader, &bitmaps, &text);
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), EMR_HEADER);
  EXPECT_EQ(types.back(), EMR_EOF);
  EXPECT_NE(text.find(u"Metafile Hello"), std::u16string::npos);
  // The 8 x 8 picture: left half red, right half blue.
  ASSERT_EQ(bitmaps.size(), 1u);
  ASSERT_EQ(bitmaps[0].Width, 8);
  ASSERT_EQ(bitmaps[0].Height, 8);
  EXPECT_EQ(bitmaps[0].Pixels[0], 0xFF0000u);
  EXPECT_EQ(bitmaps[0].Pixels[7], 0x0000FFu);
  EXPECT_EQ(bitmaps[0].Pixels[63], 0x0000FFu);
}

TEST(EmfReader, LibreOfficeWmfBecomesTheSameRecords)
{
  const std::string wmf = qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf"));
  ASSERT_TRUE(TEmfReader::IsWmf(wmf));
  ASSERT_FALSE(TEmfReader::IsEmf(wmf));
  TEmfReader reader(wmf);
  ASSERT_TRUE(TEmfReader::IsEmf(reader.GetData()));
  std::vector<TEmfBitmap> bitmaps;
  std::u16string text;
  const std::vector<uint32_t> types = EmfWalk(reader, &bitmaps, &text);
  EXPECT_EQ(types.back(), EMR_EOF);
  EXPECT_NE(text.find(u"Metafile Hello"), std::u16string::npos);
  EXPECT_TRUE(EmfHas(types, EMR_CREATEPEN) || EmfHas(types, EMR_CREATEBRUSHINDIRECT));
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0].Pixels[0], 0xFF0000u);
  EXPECT_EQ(bitmaps[0].Pixels[7], 0x0000FFu);
  // The frame keeps the picture's proportions (200 x 100 mm drawn).
  EXPECT_NEAR(double(reader.GetFrameWidth()) / reader.GetFrameHeight(), 2.0, 0.25);
}

// A WMF's size comes from its placeable header, or from its window when it
// has none or when the header's box is empty (RTF stores metafiles without
// the header; readers put one with a zero box in front).
TEST(EmfReader, WmfSizeFromHeaderOrWindow)
{
  const std::string placeable = qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf"));
  ASSERT_GE(placeable.size(), 22u);
  const std::string bare = placeable.substr(22);
  std::string zeroBox = placeable.substr(0, 22);
  std::memset(&zeroBox[6], 0, 8);
  zeroBox[14] = char(96);
  zeroBox[15] = 0;
  zeroBox += bare;
  for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
           {"placeable", placeable}, {"no placeable header", bare}, {"empty placeable box", zeroBox}}) {
    SCOPED_TRACE(name);
    const TEmfReader reader(bytes);
    EXPECT_GT(reader.GetWidth(), 100);
    EXPECT_NEAR(double(reader.GetWidth()) / reader.GetHeight(), 18804.0 / 8804, 0.05);
  }
}

TEST(EmfRecorder, RecordsReadBack)
{
  TEmfReader reader(EmfSample());
  EXPECT_EQ(reader.GetWidth(), 200);
  EXPECT_EQ(reader.GetHeight(), 100);
  // 200 pixels at 96 per inch: 52.9 mm.
  EXPECT_NEAR(reader.GetFrameWidth(), 5292, 2);
  std::vector<TEmfBitmap> bitmaps;
  std::u16string text;
  const std::vector<uint32_t> types = EmfWalk(reader, &bitmaps, &text);
  const std::vector<uint32_t> expected = {EMR_HEADER,     EMR_CREATEBRUSHINDIRECT,  EMR_SELECTOBJECT, EMR_RECTANGLE,
                                          EMR_MOVETOEX,   EMR_LINETO,               EMR_POLYLINE,     EMR_EXTCREATEFONTINDIRECTW,
                                          EMR_SELECTOBJECT, EMR_EXTTEXTOUTW,        EMR_STRETCHDIBITS, EMR_DELETEOBJECT,
                                          EMR_EOF};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(text, u"Hi \u00e9");
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0].Pixels, (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
  // Header counts match what was written.
  EXPECT_EQ(reader.GetHeader().Records, uint32_t(types.size()));
  EXPECT_EQ(reader.GetHeader().Bytes, uint32_t(reader.GetData().size()));
  EXPECT_EQ(reader.GetHeader().Handles, 3);
}

TEST(EmfRecorder, FreedHandlesAreReused)
{
  TEmfRecorder rec(10, 10);
  const uint32_t a = rec.CreatePen(0, 1, 0);
  rec.DeleteObject(a);
  EXPECT_EQ(rec.CreateBrush(0, 0), a);
  EXPECT_EQ(rec.CreateBrush(0, 0), a + 1);
}

// Damaged files: each raises a clear error naming what is wrong, at load
// or at the record, and never reads outside the data.
struct TEmfBadCase {
  const char* Name;
  std::function<std::string()> Make;
  const char* Message;  // part of the error text
};

std::string EmfWithRecordSize(uint32_t AType, uint32_t ASize)
{
  std::string e = EmfSample();
  EmfSet32(e, EmfRecordAt(e, AType) + 4, ASize);
  return e;
}

TEST(EmfReader, DamagedFilesGiveClearErrors)
{
  const std::vector<TEmfBadCase> cases = {
      {"not a metafile", [] { return std::string("GIF89a........................"); }, "Not a metafile"},
      {"empty", [] { return std::string(); }, "Not a metafile"},
      {"record below 8 bytes", [] { return EmfWithRecordSize(EMR_RECTANGLE, 4); }, "is below 8 bytes"},
      {"record size not a multiple of 4", [] { return EmfWithRecordSize(EMR_RECTANGLE, 26); }, "not a multiple of 4"},
      {"record beyond the data", [] { return EmfWithRecordSize(EMR_RECTANGLE, 0x7FFFFFF0); }, "beyond the data"},
      {"header size beyond the data", [] { return EmfWithRecordSize(EMR_HEADER, 0xFFFFFFF0); }, "beyond the data"},
      {"cut inside a record header",
       [] {
         std::string e = EmfSample();
         return e.substr(0, EmfRecordAt(e, EMR_EOF) + 4);
       },
       "record header beyond the data"},
      {"cut inside a record",
       [] {
         std::string e = EmfSample();
         return e.substr(0, EmfRecordAt(e, EMR_STRETCHDIBITS) + 40);
       },
       "beyond the data"},
      {"point count beyond the record",
       [] {
         std::string e = EmfSample();
         EmfSet32(e, EmfRecordAt(e, EMR_POLYLINE) + 24, 1000000);
         return e;
       },
       "point count 1000000 exceeds the record"},
      {"point count near 2^32",
       [] {
         std::string e = EmfSample();
         EmfSet32(e, EmfRecordAt(e, EMR_POLYLINE) + 24, 0xFFFFFFFF);
         return e;
       },
       "exceeds the record"},
      {"text length beyond the record",
       [] {
         std::string e = EmfSample();
         EmfSet32(e, EmfRecordAt(e, EMR_EXTTEXTOUTW) + 44, 0x40000000);
         return e;
       },
       "beyond the record"},
      {"bitmap bits offset beyond the record",
       [] {
         std::string e = EmfSample();
         EmfSet32(e, EmfRecordAt(e, EMR_STRETCHDIBITS) + 56, 0x7FFFFFFF);
         return e;
       },
       "beyond the record"},
      {"bitmap bits shorter than the image",
       [] {
         std::string e = EmfSample();
         const size_t at = EmfRecordAt(e, EMR_STRETCHDIBITS);
         EmfSet32(e, at + 80 + 4, 3000);  // width 3000 pixels, 8 bytes of bits
         return e;
       },
       "shorter than the image"},
      {"bitmap with 7 bits per pixel",
       [] {
         std::string e = EmfSample();
         const size_t at = EmfRecordAt(e, EMR_STRETCHDIBITS);
         e[at + 80 + 14] = 7;
         return e;
       },
       "bit count is not supported"},
      {"first record not a header",
       [] {
         std::string e = EmfSample();
         EmfSet32(e, 0, EMR_RECTANGLE);
         return e;
       },
       "Not a metafile"},
      {"WMF record size beyond the data",
       [] {
         std::string w = qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf"));
         // The first record after the placeable (22) and standard (18) headers.
         EmfSet32(w, 40, 0x7FFFFFFF);
         return w;
       },
       "WMF record 0: size reaches beyond the data"},
      {"WMF record below 3 words",
       [] {
         std::string w = qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf"));
         EmfSet32(w, 40, 1);
         return w;
       },
       "size below 3 words"},
      {"WMF cut inside its header",
       [] { return qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf")).substr(0, 30); },
       "WMF header cut short"},
  };
  for (const TEmfBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string message;
    try {
      TEmfReader reader(c.Make());
      EmfWalk(reader);
    } catch (const EEmfError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.Message), std::string::npos) << "message: " << message;
  }
}

TEST(EmfReader, HugeBitmapStopsAtThePixelLimits)
{
  qeltest::TLimitGuard guard;
  // 60000 x 60000 pixels claimed by a bitmap with 8 bytes of bits.
  std::string e = EmfSample();
  const size_t at = EmfRecordAt(e, EMR_STRETCHDIBITS);
  EmfSet32(e, at + 80 + 4, 60000);
  EmfSet32(e, at + 80 + 8, uint32_t(-60000));
  TEmfReader reader(e);
  EXPECT_THROW(EmfWalk(reader), EQELLimitError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageSide));

  qeltest::TLimitGuard small(TQELLimit::ImagePixels, 1);
  TEmfReader again(EmfSample());
  EXPECT_THROW(EmfWalk(again), EQELLimitError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImagePixels));
}

TEST(EmfReader, ExtremeHeaderBoundsStayInRange)
{
  // Bounds from INT32_MIN to INT32_MAX: sizes clamp instead of overflowing.
  std::string e = EmfSample();
  EmfSet32(e, 8, 0x80000000u);
  EmfSet32(e, 12, 0x80000000u);
  EmfSet32(e, 16, 0x7FFFFFFFu);
  EmfSet32(e, 20, 0x7FFFFFFFu);
  TEmfReader reader(e);
  EXPECT_EQ(reader.GetWidth(), INT32_MAX);
  EXPECT_EQ(reader.GetHeight(), INT32_MAX);
  EmfSet32(e, 8, 0x7FFFFFFFu);
  EmfSet32(e, 16, 0x80000000u);
  EXPECT_EQ(TEmfReader(e).GetWidth(), INT32_MIN);
}

TEST(EmfReader, MetafileBytesLimit)
{
  qeltest::TLimitGuard guard(TQELLimit::MetafileBytes, 100);
  EXPECT_THROW(TEmfReader{EmfSample()}, EQELLimitError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::MetafileBytes));
}

// Bitmap formats the decoder reads, each a 2 x 2 picture: top row red,
// green; bottom row blue, white.
struct TEmfDibCase {
  const char* Name;
  std::string Bmi;
  std::string Bits;
};

std::string EmfDibHeader(int32_t AHeight, uint16_t ABits, uint32_t ACompression, uint32_t AColours)
{
  std::string h(40, '\0');
  EmfSet32(h, 0, 40);
  EmfSet32(h, 4, 2);
  EmfSet32(h, 8, uint32_t(AHeight));
  h[12] = 1;
  h[14] = char(ABits);
  EmfSet32(h, 16, ACompression);
  EmfSet32(h, 32, AColours);
  return h;
}

std::string EmfBytes(std::initializer_list<int> AValues)
{
  std::string s;
  for (int v : AValues) s += char(v);
  return s;
}

TEST(EmfReader, BitmapFormats)
{
  // Palette: 0 red, 1 green, 2 blue, 3 white (B, G, R, 0).
  const std::string pal = EmfBytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
  const std::vector<TEmfDibCase> cases = {
      {"24 bits bottom-up", EmfDibHeader(2, 24, 0, 0),
       EmfBytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0})},
      {"24 bits top-down", EmfDibHeader(-2, 24, 0, 0),
       EmfBytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})},
      {"32 bits", EmfDibHeader(-2, 32, 0, 0),
       EmfBytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0})},
      {"8 bits with palette", EmfDibHeader(-2, 8, 0, 4) + pal, EmfBytes({0, 1, 0, 0, 2, 3, 0, 0})},
      {"4 bits with palette", EmfDibHeader(-2, 4, 0, 4) + pal, EmfBytes({0x01, 0, 0, 0, 0x23, 0, 0, 0})},
      {"1 bit", EmfDibHeader(-2, 1, 0, 2) + EmfBytes({0, 0, 255, 0, 255, 255, 255, 0}),
       EmfBytes({0x40, 0, 0, 0, 0x40, 0, 0, 0})},
      {"16 bits 5-5-5", EmfDibHeader(-2, 16, 0, 0), EmfBytes({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F})},
      {"RLE8", EmfDibHeader(2, 8, 1, 4) + pal, EmfBytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1})},
  };
  for (const TEmfDibCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A record holding the bitmap at offset 8 (its parameters start there).
    std::string params = c.Bmi + c.Bits;
    TEmfRecord r;
    r.Type = EMR_STRETCHDIBITS;
    r.Params = params;
    TEmfBitmap b;
    try {
      b = EmfDecodeBitmap(r, 8, uint32_t(c.Bmi.size()), uint32_t(8 + c.Bmi.size()), uint32_t(c.Bits.size()));
    } catch (const QELException& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    const bool mono = std::string(c.Name) == "1 bit";
    const std::vector<uint32_t> expected =
        mono ? std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF}
             : std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    EXPECT_EQ(b.Pixels, expected);
  }
}

// A 32-bit bitmap in bit fields (red, green and blue masks of 8 bits below
// the top byte) keeps its per-pixel alpha where alpha is asked for, as a
// plain 32-bit one does: a transparent pixel must not come out black.
TEST(EmfReader, BitFieldAlphaIsKept)
{
  const std::string masks = EmfBytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
  // Top row: opaque red, transparent black; bottom row: half blue, opaque white.
  const std::string bits = EmfBytes({0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 128, 255, 255, 255, 255});
  for (uint32_t compression : {0u, 3u}) {
    SCOPED_TRACE(compression);
    std::string params = EmfDibHeader(-2, 32, compression, 0) + (compression == 3 ? masks : std::string()) + bits;
    const uint32_t bmi = compression == 3 ? 52 : 40;
    TEmfRecord r;
    r.Type = EMR_ALPHABLEND;
    r.Params = params;
    const TEmfBitmap b = EmfDecodeBitmap(r, 8, bmi, 8 + bmi, uint32_t(bits.size()), true);
    EXPECT_TRUE(b.HasAlpha);
    EXPECT_EQ(b.Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0x00000000u, 0x800000FFu, 0xFFFFFFFFu}));
  }
}

}  // namespace
