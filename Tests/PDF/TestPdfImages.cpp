// Image XObjects: bitmaps, JPEG pass-through, sharing by content.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LimitTestSupport.h"
#include "PDF/QELPdfEngine.h"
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
