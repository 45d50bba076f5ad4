// Image XObjects: bitmaps, JPEG pass-through, sharing by content.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELPdfEngine_Internal.h"
#include "PdfTestSupport.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "QEL/windows/QELVCL.h"

namespace {

using qelpdftest::CountOf;
using qelpdftest::DeterministicDoc;
using qelpdftest::ObjectText;
using qelpdftest::SaveToString;
using qelpdftest::StreamData;

// A 24-bit bitmap with one coloured pixel (0x00RRGGBB) in its top row.
TPdfBitmap ImageWithPixel(int32_t AWidth, int32_t AHeight, uint32_t AColor)
{
  TPdfBitmap b(AWidth, AHeight, pf24bit);
  // A pf24bit pixel lies in memory as blue, green, red, so 0xFF0000 is written as 00 00 FF. Pixels
  // other than the first stay as the constructor left them, and the sharing tests need that to be
  // the same for two bitmaps of one size.
  uint8_t* row = b.ScanLine(0);
  row[0] = uint8_t(AColor & 0xFF);
  row[1] = uint8_t((AColor >> 8) & 0xFF);
  row[2] = uint8_t((AColor >> 16) & 0xFF);
  return b;
}

// The text of the image object registered under AName.
std::string ImageObject(TPdfDocument& ADoc, const std::string& APdf, const std::string& AName)
{
  // APdf must be a save of ADoc itself, because the object is looked up in the text by its number.
  // An unknown name gives an empty string, so the caller's find or size check fails instead of a
  // null pointer being followed.
  TPdfObject* o = ADoc.GetXObject(AName);
  return o ? ObjectText(APdf, o->GetObjectNumber()) : "";
}

// Sharing goes by content: a and same are separate objects with equal pixels and get one name,
// while one differing pixel is enough for a new one. The count in the saved file shows that the
// names stand for real objects, not just for entries in a table.
TEST(PdfImages, IdenticalBitmapsAreStoredOnce)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  const TPdfBitmap a = ImageWithPixel(3, 2, 0xFF0000), same = ImageWithPixel(3, 2, 0xFF0000),
                   other = ImageWithPixel(3, 2, 0x00FF00);
  EXPECT_EQ(doc->CreateOrGetImage(a), "QelImg0");
  EXPECT_EQ(doc->CreateOrGetImage(same), "QelImg0");
  EXPECT_EQ(doc->CreateOrGetImage(other), "QelImg1");
  EXPECT_NE(PdfBitmapHash(a), PdfBitmapHash(other));
  EXPECT_EQ(CountOf(SaveToString(*doc), "/Subtype/Image"), 2u);

  auto noReuse = DeterministicDoc();
  // With reuse off the count is 2 again, but for another reason: here it is a and same, equal in
  // content, each stored for itself.
  noReuse->SetForceNoBitmapReuse(true);
  noReuse->AddPage();
  EXPECT_EQ(noReuse->CreateOrGetImage(a), "QelImg0");
  EXPECT_EQ(noReuse->CreateOrGetImage(same), "QelImg1");
  EXPECT_EQ(CountOf(SaveToString(*noReuse), "/Subtype/Image"), 2u);
}

TEST(PdfImages, RgbDataIsThreeBytesPerPixelTopRowFirst)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfBitmap b(2, 2, pf32bit);
  // Each source pixel is blue, green, red and a fourth byte. The 99s must not turn up in the
  // stream: 1 2 3 99 comes out as 03 02 01, and the row of ScanLine(0) comes first.
  const uint8_t pixels[2][8] = {{1, 2, 3, 99, 4, 5, 6, 99}, {7, 8, 9, 99, 10, 11, 12, 99}};
  for (int y = 0; y < 2; ++y) std::memcpy(b.ScanLine(y), pixels[y], 8);
  const std::string name = doc->CreateOrGetImage(b);
  const std::string pdf = SaveToString(*doc);
  const std::string obj = ImageObject(*doc, pdf, name);
  EXPECT_NE(obj.find("/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 2/Height 2/BitsPerComponent 8"),
            std::string::npos)
      << obj;
  EXPECT_EQ(StreamData(obj), std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\x0C\x0B\x0A", 12));
}

TEST(PdfImages, PaletteBitmapsBecomeIndexedImages)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  // Ten pixels at one bit need two bytes, of which the test sets only the first. The leftmost
  // pixel is the highest bit, so 0xA0, binary 1010 0000, sets pixels 0 and 2.
  TPdfBitmap b(10, 1, pf1bit);
  b.Palette() = {0x000000, 0xFF8000};
  b.ScanLine(0)[0] = 0xA0;  // pixels 0 and 2 set
  const std::string name = doc->CreateOrGetImage(b);
  const std::string pdf = SaveToString(*doc);
  const std::string obj = ImageObject(*doc, pdf, name);
  // The bitmap has two colours, but the lookup table is filled up with 000000 to 256 entries,
  // since the stored image uses a whole byte for each pixel.
  const size_t lookup = obj.find("/ColorSpace[/Indexed/DeviceRGB 255 <000000 FF8000 000000 ");
  ASSERT_NE(lookup, std::string::npos) << obj;
  const size_t open = obj.find('<', lookup), close = obj.find('>', open);
  // 256 entries of 7 characters are 1792, and the two brackets make 1794.
  EXPECT_EQ(close - open + 1, 1794u) << "256 entries of six digits and a space, in brackets";
  // The ten one-bit pixels have been widened to ten bytes, each an index into the table.
  EXPECT_EQ(StreamData(obj), std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00", 10));

  // Sixteen colours do not fit an 8-bit bitmap, and this is reported by an exception rather than
  // by padding as above. FAIL returns from the test, so it is reached only when nothing was
  // thrown.
  TPdfBitmap wrong(4, 1, pf8bit);
  wrong.Palette().assign(16, 0);
  try {
    doc->CreateOrGetImage(wrong);
    FAIL() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "TPdfImage");
  }
}

TEST(PdfImages, TransparentBitmapsGetAColourKeyMask)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfBitmap b = ImageWithPixel(2, 1, 0x102030);
  b.Transparent = true;
  b.TransparentColor = 0x102030;
  const std::string name = doc->CreateOrGetImage(b);
  // The mask holds a lowest and a highest value for each of red, green and blue. One exact colour
  // makes both equal: 0x10, 0x20 and 0x30 give 16 16, 32 32 and 48 48.
  EXPECT_NE(ImageObject(*doc, SaveToString(*doc), name).find("/Mask[16 16 32 32 48 48]"), std::string::npos);
}

TEST(PdfImages, BackEndBitmapsArePutOnWhite)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TQELBitmapVcl bmp;
  bmp.SetPixSize(3, 1);
  bmp.SetPixel(0, 0, 0xFFFF0000);  // opaque red
  bmp.SetPixel(1, 0, 0x00000000);  // transparent
  bmp.SetPixel(2, 0, 0x800000FF);  // half-transparent blue
  const std::string name = doc->CreateOrGetImage(&bmp);
  const std::string data = StreamData(ImageObject(*doc, SaveToString(*doc), name));
  ASSERT_EQ(data.size(), 9u);
  EXPECT_EQ(data.substr(0, 6), std::string("\xFF\x00\x00\xFF\xFF\xFF", 6));
  // Blue at alpha 0x80 over white keeps blue at 255 and lets white through in red: 255 - 128 =
  // 127. The tolerance of 2 leaves room for different roundings in the blend.
  EXPECT_NEAR(uint8_t(data[6]), 127, 2);
  EXPECT_EQ(uint8_t(data[8]), 255);
  // A bitmap without pixels and a null pointer are both answered with an empty name, not with an
  // exception.
  TQELBitmapVcl empty;
  EXPECT_EQ(doc->CreateOrGetImage(&empty), "");
  EXPECT_EQ(doc->CreateOrGetImage(static_cast<TQELBitmap*>(nullptr)), "");
}

TEST(PdfImages, DrawnWhereAsked)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  const TPdfBox at = PdfBox(10, 20, 30, 40), clip = PdfBox(11, 21, 5, 6);
  doc->CreateOrGetImage(ImageWithPixel(1, 1, 0), &at, &clip);
  // The clip rectangle is written before the cm operator, so it is in page coordinates and not in
  // those of the image. An image fills the unit square, so the matrix holds the box's size, 30 by
  // 40, and its corner, 10 and 20. The q and Q pair keeps clip and matrix from reaching whatever
  // is drawn next.
  EXPECT_NE(doc->GetCanvas()->GetContents()->GetWriter().ToPDFString().find(
                "q\n11 21 5 6 re\nW\nn\n30.000000 0.000000 0.000000 40.000000 10.000000 20.000000 cm\n/QelImg0 Do\nQ\n"),
            std::string::npos);
}

TEST(PdfImages, JpegDataPassesThrough)
{
  struct TJpegCase {
    std::string Data;
    bool Image;
    const char* Entries;
  };
  // A start marker, a four-byte APP0 segment to be skipped, then a baseline frame header: 8 bits,
  // height 0x0010 = 16, width 0x0020 = 32, one component. Height comes before width in the file.
  // The lengths are passed to std::string because the zero bytes would otherwise end the text
  // early.
  const std::string sof = std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x10\x00\x20\x01\x01\x11\x00", 21) +
                          std::string(16, '\0') + "\xFF\xD9";
  const TJpegCase cases[] = {
      {sof, true, "/Type/XObject/Subtype/Image/Width 32/Height 16/ColorSpace/DeviceGray/BitsPerComponent 8"},
      {std::string("\xFF\xD8\xFF\xD9", 4), false, ""},
      {std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6) + std::string(20, 'x'), false, ""},
      {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, '\0'), false, ""},
      {std::string("\xFF\xD8\xFF\xC0\x00", 5) + std::string(4, '\0'), false, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto doc = DeterministicDoc();
    doc->AddPage();
    TMemoryStream m;
    m.SetBytes(cases[i].Data);
    // The result is used without a null check in every case: refused data still yields an object
    // with a number, only one without /Width.
    TPdfImage* img = TPdfImage::CreateJpegDirect(doc.get(), m, false);
    const std::string obj = ObjectText(SaveToString(*doc), img->GetObjectNumber());
    EXPECT_EQ(obj.find("/Width") != std::string::npos, cases[i].Image) << obj;
    if (!cases[i].Image) continue;
    EXPECT_NE(obj.find(cases[i].Entries), std::string::npos) << obj;
    EXPECT_NE(obj.find("/Filter/DCTDecode"), std::string::npos);
    // The stream must be the file byte for byte, headers included, since DCTDecode reads a whole
    // JPEG file.
    EXPECT_EQ(StreamData(obj), cases[i].Data);
  }
}

TEST(PdfImages, BackEndBitmapsAreDeflatedRowByRow)
{
  // Wide enough for the stream to be deflated; varied so rows differ.
  TQELBitmapVcl bmp;
  bmp.SetPixSize(61, 7);
  // The four channels stay within a byte each, so the shifted parts do not overlap: alpha is taken
  // modulo 256, red reaches 60 * 4 = 240, green 6 * 30 = 180, and blue is 7. The varied alpha
  // makes the blending on white part of the comparison.
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 61; ++x)
      bmp.SetPixel(x, y, (uint32_t((x * 37 + y * 11) % 256) << 24) | uint32_t(x * 4) << 16 | uint32_t(y * 30) << 8 | 7);
  auto doc = DeterministicDoc();
  doc->SetCompressionMethod(cmFlateDecode);
  doc->AddPage();
  const std::string name = doc->CreateOrGetImage(&bmp);
  // The whole-bitmap path gives the same pixels: found again by its
  // fingerprint, not stored twice.
  EXPECT_EQ(doc->CreateOrGetImage(TPdfBitmap::FromQELBitmap(bmp)), name);
  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(CountOf(pdf, "/Subtype/Image"), 1u);
  const std::string obj = ImageObject(*doc, pdf, name);
  EXPECT_NE(obj.find("/Filter/FlateDecode"), std::string::npos) << obj;
  const std::string packed = StreamData(obj);
  std::string rgb(61 * 7 * 3, '\0');
  // uncompress takes the room available in size and puts the number of bytes written there. A
  // stream that ends early still returns Z_OK, so the size has to be checked as well: 61 * 7 * 3 =
  // 1281.
  uLongf size = uLongf(rgb.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())),
            Z_OK);
  ASSERT_EQ(size, rgb.size());
  const TPdfBitmap whole = TPdfBitmap::FromQELBitmap(bmp);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 61; ++x) {
      // The bitmap holds blue first and the PDF red first, so the indices run against each other.
      // Rows in the stream follow one another without padding, 183 bytes each, while the bitmap's
      // rows are reached through ScanLine.
      const uint8_t* bgr = whole.ScanLine(y) + 3 * x;
      const size_t at = (size_t(y) * 61 + size_t(x)) * 3;
      ASSERT_EQ(uint8_t(rgb[at]), bgr[2]) << x << "," << y;
      ASSERT_EQ(uint8_t(rgb[at + 1]), bgr[1]) << x << "," << y;
      ASSERT_EQ(uint8_t(rgb[at + 2]), bgr[0]) << x << "," << y;
    }
}

TEST(PdfImages, JpegFilesStoredAsTheyAreWhenReadersCanDecodeThem)
{
  TQELRawImage raw;
  raw.Width = 20;
  raw.Height = 10;
  // Four bytes a pixel, all 200: a plain grey picture that is still encoded with three components.
  raw.Pixels.assign(20 * 10 * 4, 200);
  const std::string rgb = EncodeJPEG(raw, 80);
  // A frame header with the given marker, precision and components.
  auto frame = [](uint8_t AMarker, uint8_t APrecision, uint8_t AComponents) {
    std::string f("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF", 9);
    f += char(AMarker);
    f += std::string("\x00\x0B", 2);
    f += char(APrecision);
    f += std::string("\x00\x10\x00\x20", 4);
    f += char(AComponents);
    return f + std::string(16, '\0') + "\xFF\xD9";
  };
  struct TCase {
    const char* Name;
    std::string Data;
    const char* ColorSpace;  // nil: refused, the caller decodes
  };
  const TCase cases[] = {
      {"our encoder's baseline RGB", rgb, "/ColorSpace/DeviceRGB"},
      {"grey baseline", frame(0xC0, 8, 1), "/ColorSpace/DeviceGray"},
      {"progressive", frame(0xC2, 8, 3), "/ColorSpace/DeviceRGB"},
      {"lossless", frame(0xC3, 8, 3), nullptr},
      {"arithmetic coding", frame(0xC9, 8, 3), nullptr},
      {"12-bit samples", frame(0xC1, 12, 3), nullptr},
      {"CMYK", frame(0xC0, 8, 4), nullptr},
      {"no frame before the scan", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6) + std::string(20, 'x'), nullptr},
      {"damaged marker", std::string("\xFF\xD8\x00\xC0", 4) + std::string(20, 'x'), nullptr},
      {"a length past the end", std::string("\xFF\xD8\xFF\xE0\x7F\xFF", 6), nullptr},
      {"PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, '\0'), nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new document for each case keeps an image stored by an earlier case from answering for
    // this one.
    auto doc = DeterministicDoc();
    doc->AddPage();
    const std::string name = doc->CreateOrGetJpegImage(c.Data);
    // An empty name is how a refusal is reported; the caller then has to decode the file itself.
    EXPECT_EQ(name.empty(), c.ColorSpace == nullptr);
    if (!c.ColorSpace) continue;
    EXPECT_EQ(doc->CreateOrGetJpegImage(c.Data), name);  // the same file is stored once
    const std::string obj = ImageObject(*doc, SaveToString(*doc), name);
    EXPECT_NE(obj.find(c.ColorSpace), std::string::npos) << obj;
    EXPECT_NE(obj.find("/Filter/DCTDecode"), std::string::npos) << obj;
    EXPECT_EQ(StreamData(obj), c.Data);
  }
}

TEST(PdfImages, ContentFingerprintChecksums)
{
  // CRC-32C's check value, and a bit-by-bit reference for every length and
  // alignment the word-wise path may take.
  const char* check = "123456789";
  EXPECT_EQ(qelpdfinternal::Crc32c(0, reinterpret_cast<const uint8_t*>(check), 9), 0xE3069283u);
  uint8_t data[40];
  // The values wrap at 256, and as 73 is odd the 40 bytes all differ, so a byte taken twice or out
  // of order changes the checksum.
  for (int i = 0; i < 40; ++i) data[i] = uint8_t(i * 73 + 5);
  // Eight starting offsets cover each position within an eight-byte word, wherever the array
  // itself lies. Length 0 is included and must return the starting value unchanged.
  for (size_t from = 0; from < 8; ++from)
    for (size_t n = 0; from + n <= 40; ++n) {
      // The first argument is a finished checksum to carry on from, so it is inverted on the way
      // in and the result again on the way out. With n = 0 the two inversions cancel and
      // 0x12345678 comes back.
      uint32_t c = ~0x12345678u;
      for (size_t i = from; i < from + n; ++i) {
        c ^= data[i];
        // One step for each bit, lowest first, with the CRC-32C polynomial in its bit-reversed
        // form.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      }
      ASSERT_EQ(qelpdfinternal::Crc32c(0x12345678u, data + from, n), ~c) << from << " " << n;
    }
}

TEST(PdfImages, ForcedJpegCompression)
{
  auto doc = DeterministicDoc();
  doc->SetForceJPEGCompression(80);
  doc->AddPage();
  const std::string name = doc->CreateOrGetImage(ImageWithPixel(8, 8, 0xFF0000));
  const std::string obj = ImageObject(*doc, SaveToString(*doc), name);
  EXPECT_NE(obj.find("/Filter/DCTDecode"), std::string::npos);
  // JPEG is lossy, so only the size is compared after decoding, not the pixels.
  const TQELRawImage back = DecodeJPEG(StreamData(obj));
  EXPECT_EQ(back.Width, 8);
  EXPECT_EQ(back.Height, 8);
}

TEST(PdfImages, BitmapSizesAreCapped)
{
  qeltest::TLimitGuard guard(TQELLimit::ImagePixels, 1000);
  // 100 * 100 = 10000 pixels exceed the cap of 1000. Further down, 10 * 100 = 1000 meets it
  // exactly and is allowed, and a width of 0 is refused with the same exception type although it
  // is far below the cap.
  EXPECT_THROW(TPdfBitmap(100, 100, pf24bit), EQELImageError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImagePixels));
  EXPECT_NO_THROW(TPdfBitmap(10, 100, pf24bit));
  EXPECT_THROW(TPdfBitmap(0, 5, pf24bit), EQELImageError);
}

}  // namespace

namespace {

// PNG files put together here, chunk by chunk, so that every colour type,
// depth and damage can be had. The rows hold random samples behind random
// filter types (any bytes are valid filtered data).
std::string PngChunk(const std::string& AType, const std::string& ABody)
{
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  };
  // The checksum covers the type and the body but not the length, and the length counts the body
  // alone. An IEND chunk therefore has length 0 and takes 12 bytes in all.
  const std::string typed = AType + ABody;
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
  return be32(uint32_t(ABody.size())) + typed + be32(crc);
}

// The defaults describe a file that is accepted as it is, so a case that is to be refused needs to
// change only the one thing it is about.
struct TPngSpec {
  uint8_t ColorType = 2;
  uint8_t Depth = 8;
  int32_t Width = 37;
  int32_t Height = 11;
  // MakePng writes a PLTE chunk whenever this is above 0, whatever the colour type; in an RGB file
  // it is merely a suggested palette.
  int Colours = 0;             // PLTE entries (palette images; others: none)
  std::string Before;          // chunks before the image data
  std::string Between;         // chunks between the two halves of the image data
  uint8_t Interlace = 0;
  // The header keeps the full height, so the image data inflates without error but ends too soon.
  int RowsShort = 0;           // rows left out of the image data
  uint8_t FilterOfRow0 = 0;    // the first row's filter type
  bool DamageDataCrc = false;  // a wrong CRC on the first IDAT chunk
  bool End = true;             // an IEND chunk
};

std::string MakePng(const TPngSpec& S, uint32_t ASeed)
{
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same samples
  // everywhere and a failing case can be repeated.
  std::mt19937 rnd(ASeed);
  const int channels = S.ColorType == 2 ? 3 : S.ColorType == 6 ? 4 : S.ColorType == 4 ? 2 : 1;
  // Rows are rounded up to whole bytes: 45 pixels of one bit give (45 + 7) / 8 = 6 bytes.
  const size_t rowBytes = (size_t(S.Width) * channels * S.Depth + 7) / 8;
  std::string raw;
  for (int32_t y = 0; y < S.Height - S.RowsShort; ++y) {
    // Each row starts with its filter type. The valid ones are 0 to 4, which the random choice
    // keeps to; only the first row can be given another, such as 5.
    raw += char(y == 0 ? S.FilterOfRow0 : uint8_t(rnd() % 5));
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t b = uint8_t(rnd());
      // Palette indices inside the palette (a byte a pixel at depth 8).
      if (S.ColorType == 3 && S.Depth == 8 && S.Colours > 0) b = uint8_t(b % S.Colours);
      raw += char(b);
    }
  }
  // compressBound gives the largest size the packed data can have, so a single call is enough, and
  // the string is cut to the true size afterwards.
  std::string packed(compressBound(uLong(raw.size())), '\0');
  uLongf size = uLongf(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 6);
  packed.resize(size);
  std::string ihdr;
  for (uint32_t v : {uint32_t(S.Width), uint32_t(S.Height)})
    ihdr += std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  ihdr += std::string{char(S.Depth), char(S.ColorType), 0, 0, char(S.Interlace)};
  std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr);
  if (S.Colours > 0) {
    std::string plte;
    for (int i = 0; i < 3 * S.Colours; ++i) plte += char(rnd());
    png += PngChunk("PLTE", plte);
  }
  png += S.Before;
  // The compressed stream may be split at any byte, so two IDAT chunks show that their bodies are
  // joined. Whatever is in Between breaks the run of IDAT chunks.
  const size_t half = packed.size() / 2;
  std::string first = PngChunk("IDAT", packed.substr(0, half));
  // The last byte of a chunk belongs to its checksum, so the image data stays intact and only the
  // CRC check can notice.
  if (S.DamageDataCrc) first.back() = char(first.back() ^ 1);
  png += first + S.Between + PngChunk("IDAT", packed.substr(half));
  if (S.End) png += PngChunk("IEND", "");
  return png;
}

// The image data of a PNG: its IDAT chunks' bodies joined.
std::string PngImageData(const std::string& APng)
{
  std::string data;
  // The walk starts after the 8-byte signature. A chunk takes 12 bytes beside its body, for
  // length, type and checksum: IHDR with 13 bytes leads from 8 to 33.
  for (size_t at = 8; at + 12 <= APng.size();) {
    const uint32_t len = uint32_t(uint8_t(APng[at])) << 24 | uint32_t(uint8_t(APng[at + 1])) << 16 |
                         uint32_t(uint8_t(APng[at + 2])) << 8 | uint8_t(APng[at + 3]);
    if (APng.compare(at + 4, 4, "IDAT") == 0) data += APng.substr(at + 8, len);
    at += 12 + len;
  }
  return data;
}

// Raw PPM pages as pdftoppm writes them ("P6 w h 255" then RGB bytes).
struct TPpm {
  int Width = 0, Height = 0;
  std::string Rgb;
};

TPpm ReadPpm(const std::string& APath)
{
  TPpm p;
  const std::string f = qeltest::ReadFile(APath);
  int max = 0, used = 0;
  // The %n stores how many characters were read and is not counted in the result, hence 3. One
  // whitespace byte separates the header from the pixels: for "P6", "78 11" and "255" on lines of
  // their own, used is 12 and the pixels start at 13. On any mismatch Rgb stays empty and the
  // caller's size check fails.
  if (std::sscanf(f.c_str(), "P6 %d %d %d%n", &p.Width, &p.Height, &max, &used) == 3 && max == 255)
    p.Rgb = f.substr(size_t(used) + 1);
  return p;
}

TEST(PdfImages, PngImageDataStoredAsItIsWhenReadersCanDecodeIt)
{
  const std::string gamma = PngChunk("gAMA", std::string("\x00\x00\xB1\x8F", 4));  // 45455: sRGB's
  const std::string srgb = PngChunk("sRGB", std::string(1, '\0'));
  const std::string text = PngChunk("tEXt", std::string("Comment\0made here", 17));
  struct TCase {
    const char* Name;
    TPngSpec Spec;
    const char* ColorSpace;  // nil: refused, the caller decodes
  };
  auto spec = [](uint8_t AType, uint8_t ADepth, int AColours = 0) {
    TPngSpec s;
    s.ColorType = AType;
    s.Depth = ADepth;
    s.Colours = AColours;
    return s;
  };
  // The spec is passed by value, so each change is made to a copy.
  auto with = [](TPngSpec S, auto AChange) {
    AChange(S);
    return S;
  };
  // For palettes the number after DeviceRGB is the highest index the depth can hold, not the
  // number of colours: 200 colours at 8 bits give 255, and 3 colours at 2 bits give 3.
  const TCase cases[] = {
      {"RGB", spec(2, 8), "/ColorSpace/DeviceRGB"},
      {"grey", spec(0, 8), "/ColorSpace/DeviceGray"},
      {"palette of 8 bits", spec(3, 8, 200), "/ColorSpace[/Indexed/DeviceRGB 255"},
      {"palette of 4 bits", spec(3, 4, 16), "/ColorSpace[/Indexed/DeviceRGB 15"},
      {"palette of 2 bits, 3 colours", spec(3, 2, 3), "/ColorSpace[/Indexed/DeviceRGB 3"},
      {"palette of 1 bit, odd width", with(spec(3, 1, 2), [](TPngSpec& s) { s.Width = 45; }),
       "/ColorSpace[/Indexed/DeviceRGB 1"},
      {"RGB, sRGB's gamma, text, a suggested palette",
       with(spec(2, 8, 5), [&](TPngSpec& s) { s.Before = gamma + srgb + text; }), "/ColorSpace/DeviceRGB"},
      {"one pixel", with(spec(2, 8), [](TPngSpec& s) { s.Width = s.Height = 1; }), "/ColorSpace/DeviceRGB"},
      {"RGB with alpha", spec(6, 8), nullptr},
      {"grey with alpha", spec(4, 8), nullptr},
      {"16-bit RGB", spec(2, 16), nullptr},
      {"4-bit grey", spec(0, 4), nullptr},
      {"interlaced", with(spec(2, 8), [](TPngSpec& s) { s.Interlace = 1; }), nullptr},
      {"transparent colour",
       with(spec(2, 8), [](TPngSpec& s) { s.Before = PngChunk("tRNS", std::string(6, '\0')); }), nullptr},
      {"ICC profile",
       with(spec(2, 8), [](TPngSpec& s) { s.Before = PngChunk("iCCP", std::string("x\0\0", 3)); }), nullptr},
      {"gamma 1.0",
       with(spec(2, 8), [](TPngSpec& s) { s.Before = PngChunk("gAMA", std::string("\x00\x01\x86\xA0", 4)); }),
       nullptr},
      {"palette without PLTE", spec(3, 8), nullptr},
      {"damaged image data chunk", with(spec(2, 8), [](TPngSpec& s) { s.DamageDataCrc = true; }), nullptr},
      {"no IEND", with(spec(2, 8), [](TPngSpec& s) { s.End = false; }), nullptr},
      {"rows missing", with(spec(2, 8), [](TPngSpec& s) { s.RowsShort = 2; }), nullptr},
      {"filter type 5", with(spec(2, 8), [](TPngSpec& s) { s.FilterOfRow0 = 5; }), nullptr},
      {"image data in two runs", with(spec(2, 8), [&](TPngSpec& s) { s.Between = text; }), nullptr},
      {"unknown critical chunk", with(spec(2, 8), [](TPngSpec& s) { s.Before = PngChunk("ABCD", "x"); }), nullptr},
  };
  // One PDF, a page for each file passed through: the image as stored, and
  // beside it the same file decoded here and stored as a bitmap; a PDF
  // reader must draw both alike, pixel for pixel.
  auto pages = DeterministicDoc();
  struct TPage {
    const char* Name;
    int32_t Width, Height;
  };
  std::vector<TPage> drawn;
  uint32_t seed = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string png = MakePng(c.Spec, seed++);
    auto doc = DeterministicDoc();
    doc->AddPage();
    const std::string name = doc->CreateOrGetPngImage(png);
    EXPECT_EQ(name.empty(), c.ColorSpace == nullptr);
    if (!c.ColorSpace) continue;
    EXPECT_EQ(doc->CreateOrGetPngImage(png), name);  // the same file is stored once
    const std::string obj = ImageObject(*doc, SaveToString(*doc), name);
    EXPECT_NE(obj.find(c.ColorSpace), std::string::npos) << obj;
    // Components in the data, not in the colour shown: a palette image has one, its index, just
    // like grey.
    const int colours = c.Spec.ColorType == 2 ? 3 : 1;
    EXPECT_NE(obj.find("/Filter/FlateDecode"), std::string::npos) << obj;
    // Predictor 15 tells the reader that each row begins with a PNG filter type. That is what lets
    // the IDAT data be used unchanged, but the reader needs components, depth and width to find
    // where the rows begin.
    EXPECT_NE(obj.find("/DecodeParms<</Predictor 15/Colors " + std::to_string(colours) +
                       "/BitsPerComponent " + std::to_string(c.Spec.Depth) + "/Columns " +
                       std::to_string(c.Spec.Width) + ">>"),
              std::string::npos)
        << obj;
    EXPECT_EQ(StreamData(obj), PngImageData(png));

    const TQELRawImage raw = DecodePNG(png);
    TPdfBitmap decoded(raw.Width, raw.Height, pf24bit);
    for (int32_t y = 0; y < raw.Height; ++y)
      for (int32_t x = 0; x < raw.Width; ++x) {
        const uint8_t* p = &raw.Pixels[(size_t(y) * size_t(raw.Width) + size_t(x)) * 4];
        uint8_t* q = decoded.ScanLine(y) + 3 * x;
        // The decoder delivers four bytes a pixel with red first; the bitmap wants three with blue
        // first.
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
      }
    const int32_t w = c.Spec.Width, h = c.Spec.Height;
    TPdfPage* page = pages->AddPage();
    // Two images side by side with a gap of 4: the first at 0, the second at w + 4. The page is as
    // high as the image, so nothing else is on it.
    page->SetPageWidth(2 * w + 4);
    page->SetPageHeight(h);
    const TPdfBox right = PdfBox(w + 4, 0, w, h);
    // Without a box the call only stores the image and returns its name, so it is drawn
    // separately; the bitmap after it is given a box and is drawn at once.
    pages->GetCanvas()->DrawXObject(0, 0, w, h, pages->CreateOrGetPngImage(png));
    pages->CreateOrGetImage(decoded, &right);
    drawn.push_back({c.Name, w, h});
  }
  const std::string dir = qeltest::TempDir() + "/png-pass-through";
  // Pages left by an earlier run would otherwise be read in place of ones that were not rendered
  // this time.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/pages.pdf";
  qeltest::WriteFile(pdf, SaveToString(*pages));
  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", pdf});
  EXPECT_TRUE(check.Succeeded()) << check.Describe();
  // At 72 dots per inch one point is one pixel, so each image pixel lands on one pixel of the page
  // and the halves can be compared exactly.
  const qeltest::ProgramResult render = qeltest::RunProgram({"pdftoppm", "-r", "72", pdf, dir + "/p"});
  ASSERT_TRUE(render.Succeeded()) << render.Describe();
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(drawn[i].Name);
    char file[32];
    // pdftoppm pads page numbers to the digits of the last page: with 8 pages the first is
    // p-1.ppm, with 10 it is p-01.ppm.
    std::snprintf(file, sizeof file, "/p-%0*zu.ppm", drawn.size() >= 10 ? 2 : 1, i + 1);
    const TPpm ppm = ReadPpm(dir + file);
    ASSERT_EQ(ppm.Width, 2 * drawn[i].Width + 4);
    ASSERT_EQ(ppm.Height, drawn[i].Height);
    ASSERT_EQ(ppm.Rgb.size(), size_t(ppm.Width) * size_t(ppm.Height) * 3);
    int differing = 0;
    for (int32_t y = 0; y < ppm.Height; ++y)
      differing += ppm.Rgb.compare(size_t(y) * size_t(ppm.Width) * 3, size_t(drawn[i].Width) * 3, ppm.Rgb,
                                   (size_t(y) * size_t(ppm.Width) + size_t(drawn[i].Width + 4)) * 3,
                                   size_t(drawn[i].Width) * 3) != 0;
    EXPECT_EQ(differing, 0) << "rows differing";
  }
}

// Cut and damaged files: a file stored as it is must be one the decoder
// shows too (else the caller's decoding leaves the picture out), and
// nothing reads outside the data.
TEST(PdfImages, CutAndDamagedPngFilesPassOnlyWhenTheDecoderTakesThem)
{
  // QEL_PNG_DAMAGE_SWEEP=N damages every kind of file N times (by hand);
  // the suite damages one kind 400 times.
  const char* sweep = std::getenv("QEL_PNG_DAMAGE_SWEEP");
  // Text that is not a number reads as 0 and is raised to one round.
  const int rounds = sweep ? std::max(1, std::atoi(sweep)) : 400;
  std::vector<TPngSpec> kinds(sweep ? 6 : 1);
  // Both arrays need an entry for each of the six kinds; without the sweep only the first is used,
  // a 4-bit palette image.
  const uint8_t types[] = {3, 2, 0, 3, 3, 3}, depths[] = {4, 8, 8, 8, 2, 1};
  // Only the library's own exceptions count as a refusal. Any other one leaves the lambda and
  // fails the test.
  auto decodes = [](const std::string& AData) {
    try {
      return DecodePNG(AData).Width > 0;
    } catch (const QELException&) {
      return false;
    }
  };
  int passed = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    TPngSpec& s = kinds[k];
    s.ColorType = types[k];
    s.Depth = depths[k];
    // A palette may not have more entries than the depth can address: 4 and 8 bits get 9 colours,
    // 2 bits get 4, 1 bit gets 2.
    s.Colours = s.ColorType == 3 ? std::min(9, 1 << s.Depth) : 0;
    s.Width = 13;
    s.Height = 5;
    s.Before = PngChunk("tEXt", std::string("Title\0a picture cut and damaged", 31));
    const std::string png = MakePng(s, 99 + uint32_t(k));
    auto doc = DeterministicDoc();
    // Reuse is off so that a variant is not answered with the name of an image stored before it.
    doc->SetForceNoBitmapReuse(true);
    doc->AddPage();
    // The undamaged file must be accepted, or the refusals below would prove nothing.
    ASSERT_FALSE(doc->CreateOrGetPngImage(png).empty());
    // The cuts run from the empty file to one that lacks only its last byte.
    for (size_t cut = 0; cut < png.size(); ++cut) {
      const std::string part = png.substr(0, cut);
      if (!doc->CreateOrGetPngImage(part).empty()) {
        ++passed;
        EXPECT_TRUE(decodes(part)) << "cut at " << cut;
      }
    }
    std::mt19937 rnd(7 + uint32_t(k));
    for (int i = 0; i < rounds; ++i) {
      std::string damaged = png;
      for (int n = 1 + int(rnd() % 2); n > 0; --n) {
        const size_t at = rnd() % damaged.size();
        // The value combined with the byte is 1 to 255, not 0, so each hit changes it. Two hits
        // can fall on the same byte and cancel out, which leaves the sound file, and that
        // satisfies the check too.
        damaged[at] = char(damaged[at] ^ char(1 + rnd() % 255));
      }
      if (!doc->CreateOrGetPngImage(damaged).empty()) {
        ++passed;
        EXPECT_TRUE(decodes(damaged)) << "kind " << k << ", damage " << i;
      }
    }
  }
  EXPECT_GT(passed, 0);  // damage inside the text chunk is ignored by both
}

}  // namespace
