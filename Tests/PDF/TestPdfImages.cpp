// Image XObjects: bitmaps, JPEG pass-through, sharing by content.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "LimitTestSupport.h"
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
  uint8_t* row = b.ScanLine(0);
  row[0] = uint8_t(AColor & 0xFF);
  row[1] = uint8_t((AColor >> 8) & 0xFF);
  row[2] = uint8_t((AColor >> 16) & 0xFF);
  return b;
}

// The text of the image object registered under AName.
std::string ImageObject(TPdfDocument& ADoc, const std::string& APdf, const std::string& AName)
{
  TPdfObject* o = ADoc.GetXObject(AName);
  return o ? ObjectText(APdf, o->GetObjectNumber()) : "";
}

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
  TPdfBitmap b(10, 1, pf1bit);
  b.Palette() = {0x000000, 0xFF8000};
  b.ScanLine(0)[0] = 0xA0;  // pixels 0 and 2 set
  const std::string name = doc->CreateOrGetImage(b);
  const std::string pdf = SaveToString(*doc);
  const std::string obj = ImageObject(*doc, pdf, name);
  const size_t lookup = obj.find("/ColorSpace[/Indexed/DeviceRGB 255 <000000 FF8000 000000 ");
  ASSERT_NE(lookup, std::string::npos) << obj;
  const size_t open = obj.find('<', lookup), close = obj.find('>', open);
  EXPECT_EQ(close - open + 1, 1794u) << "256 entries of six digits and a space, in brackets";
  EXPECT_EQ(StreamData(obj), std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00", 10));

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
  EXPECT_NEAR(uint8_t(data[6]), 127, 2);
  EXPECT_EQ(uint8_t(data[8]), 255);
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
    TPdfImage* img = TPdfImage::CreateJpegDirect(doc.get(), m, false);
    const std::string obj = ObjectText(SaveToString(*doc), img->GetObjectNumber());
    EXPECT_EQ(obj.find("/Width") != std::string::npos, cases[i].Image) << obj;
    if (!cases[i].Image) continue;
    EXPECT_NE(obj.find(cases[i].Entries), std::string::npos) << obj;
    EXPECT_NE(obj.find("/Filter/DCTDecode"), std::string::npos);
    EXPECT_EQ(StreamData(obj), cases[i].Data);
  }
}

TEST(PdfImages, BackEndBitmapsAreDeflatedRowByRow)
{
  // Wide enough for the stream to be deflated; varied so rows differ.
  TQELBitmapVcl bmp;
  bmp.SetPixSize(61, 7);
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
  uLongf size = uLongf(rgb.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())),
            Z_OK);
  ASSERT_EQ(size, rgb.size());
  const TPdfBitmap whole = TPdfBitmap::FromQELBitmap(bmp);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 61; ++x) {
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
    auto doc = DeterministicDoc();
    doc->AddPage();
    const std::string name = doc->CreateOrGetJpegImage(c.Data);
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
  for (int i = 0; i < 40; ++i) data[i] = uint8_t(i * 73 + 5);
  for (size_t from = 0; from < 8; ++from)
    for (size_t n = 0; from + n <= 40; ++n) {
      uint32_t c = ~0x12345678u;
      for (size_t i = from; i < from + n; ++i) {
        c ^= data[i];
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
  const TQELRawImage back = DecodeJPEG(StreamData(obj));
  EXPECT_EQ(back.Width, 8);
  EXPECT_EQ(back.Height, 8);
}

TEST(PdfImages, BitmapSizesAreCapped)
{
  qeltest::TLimitGuard guard(TQELLimit::ImagePixels, 1000);
  EXPECT_THROW(TPdfBitmap(100, 100, pf24bit), EQELImageError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImagePixels));
  EXPECT_NO_THROW(TPdfBitmap(10, 100, pf24bit));
  EXPECT_THROW(TPdfBitmap(0, 5, pf24bit), EQELImageError);
}

}  // namespace
