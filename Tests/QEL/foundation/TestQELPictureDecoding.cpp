// Pictures decode only to be painted: the size comes from the file's header,
// pixels from the first GetBitmap, decoded pictures of the process stay
// within the limit DecodedPixels, and a header beyond the limits on images
// is refused before anything is decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/Deflate.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

// A PNG file that is all header: valid chunks for an 8-bit truecolour image
// of AWidth x AHeight whose image data is an empty deflate stream.
std::string PngHeaderOnly(uint32_t AWidth, uint32_t AHeight)
{
  auto be32 = [](std::string& AOut, uint32_t AValue) {
    for (int shift = 24; shift >= 0; shift -= 8) AOut.push_back(char((AValue >> shift) & 0xFF));
  };
  std::string png("\x89PNG\r\n\x1A\n", 8);
  auto chunk = [&](const std::string& AKind, const std::string& AData) {
    be32(png, uint32_t(AData.size()));
    const std::string body = AKind + AData;
    png += body;
    be32(png, DeflateCrc32(0, body.data(), body.size()));
  };
  std::string ihdr;
  be32(ihdr, AWidth);
  be32(ihdr, AHeight);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk("IHDR", ihdr);
  chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  chunk("IEND", "");
  return png;
}

TQELPictureBMP* AddBitmapPicture(TQELPictures& AStore, const std::string& ABytes, const std::u16string& AExt)
{
  TMemoryStream src;
  src.SetBytes(ABytes);
  auto* pic = dynamic_cast<TQELPictureBMP*>(AStore.AddPicture(src, AExt));
  EXPECT_NE(pic, nullptr);
  return pic;
}

}  // namespace

TEST(PictureDecoding, SizeFromTheHeaderPixelsWhenAsked)
{
  qeltest::TLimitGuard guard;
  struct TCase {
    const char* File;
    const char16_t* Ext;
  };
  // The JPEG stored as .png is decoded by what it is, as when painted.
  const TCase cases[] = {{"images/sample.png", u"png"},      {"images/sample.jpg", u"jpeg"},
                         {"images/sample_24.bmp", u"bmp"},   {"images/sample.tif", u"tif"},
                         {"images/sample_rle8.bmp", u"bmp"}, {"images/sample.jpg", u"png"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TQELPictures store;
    const uint64_t decodes = QELPictureDecodeCount();
    TQELPictureBMP* pic = AddBitmapPicture(store, ReadFileBytes(qeltest::DataPath16(c.File)), c.Ext);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetWidth(), 37);
    EXPECT_EQ(pic->GetHeight(), 23);
    EXPECT_FALSE(pic->IsDecoded());
    EXPECT_EQ(QELPictureDecodeCount(), decodes);

    // Painting asks for the pixels: decoded once, kept while asked again.
    const int64_t alive = QELDecodedPicturePixels();
    TQELBitmap* bitmap = pic->GetBitmap();
    EXPECT_EQ(bitmap->GetPixWidth(), 37);
    EXPECT_EQ(bitmap->GetPixHeight(), 23);
    EXPECT_TRUE(pic->IsDecoded());
    EXPECT_EQ(QELDecodedPicturePixels(), alive + 37 * 23);
    EXPECT_EQ(pic->GetBitmap(), bitmap);
    EXPECT_EQ(QELPictureDecodeCount(), decodes + 1);

    // Dropped, the bitmap object stays the picture's and decodes again.
    pic->ReleaseBitmap();
    EXPECT_FALSE(pic->IsDecoded());
    EXPECT_EQ(bitmap->GetPixWidth(), 0);
    EXPECT_EQ(QELDecodedPicturePixels(), alive);
    EXPECT_EQ(pic->GetWidth(), 37);
    EXPECT_EQ(pic->GetBitmap(), bitmap);
    EXPECT_EQ(bitmap->GetPixWidth(), 37);
    EXPECT_EQ(QELPictureDecodeCount(), decodes + 2);
    // Freeing a decoded picture gives its pixels back.
    store.Clear();
    EXPECT_EQ(QELDecodedPicturePixels(), alive);
  }
}

TEST(PictureDecoding, DecodedPixelsStayWithinTheirLimit)
{
  constexpr int64_t kPixels = 37 * 23;
  qeltest::TLimitGuard guard(TQELLimit::DecodedPixels, 2 * kPixels);
  QELReleaseDecodedPictures();
  const std::string png = ReadFileBytes(qeltest::DataPath16("images/sample.png"));
  TQELPictures store;
  TQELPictureBMP* a = AddBitmapPicture(store, png, u"png");
  TQELPictureBMP* b = AddBitmapPicture(store, png, u"png");
  TQELPictureBMP* c = AddBitmapPicture(store, png, u"png");
  ASSERT_TRUE(a && b && c);
  a->GetBitmap();
  b->GetBitmap();
  a->GetBitmap();  // b is now the least recently used
  EXPECT_EQ(QELDecodedPicturePixels(), 2 * kPixels);
  // A third makes room by dropping b's pixels.
  EXPECT_EQ(c->GetBitmap()->GetPixWidth(), 37);
  EXPECT_TRUE(a->IsDecoded());
  EXPECT_FALSE(b->IsDecoded());
  EXPECT_TRUE(c->IsDecoded());
  EXPECT_EQ(QELDecodedPicturePixels(), 2 * kPixels);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DecodedPixels, 0));

  // A picture that alone needs more than the limit is refused with it.
  QELLimitSettings().Set(TQELLimit::DecodedPixels, kPixels - 1);
  try {
    b->GetBitmap();
    ADD_FAILURE() << "a picture beyond the limit was decoded";
  } catch (const EQELLimitError& e) {
    EXPECT_STREQ(e.what(), "Picture is too large to decode");
    EXPECT_EQ(e.Offset(), kPixels);
  }
  EXPECT_FALSE(b->IsDecoded());
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DecodedPixels));
  // The others gave nothing up for it.
  EXPECT_EQ(QELDecodedPicturePixels(), 2 * kPixels);
  QELReleaseDecodedPictures();
  EXPECT_EQ(QELDecodedPicturePixels(), 0);
  EXPECT_FALSE(a->IsDecoded());
  EXPECT_FALSE(c->IsDecoded());
}

TEST(PictureDecoding, OversizedHeadersAreRefusedBeforeDecoding)
{
  struct TCase {
    uint32_t Width, Height;
    TQELLimit Limit;
  };
  const TCase cases[] = {{20000, 20000, TQELLimit::ImagePixels}, {40000, 10, TQELLimit::ImageSide}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    qeltest::TLimitGuard guard;
    const std::string png = PngHeaderOnly(c.Width, c.Height);
    const uint64_t decodes = QELPictureDecodeCount();
    TQELPictures store;
    TQELPictureBMP* pic = AddBitmapPicture(store, png, u"png");
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(qeltest::OnlyHit(c.Limit));
    EXPECT_EQ(pic->GetWidth(), 0);
    EXPECT_EQ(pic->GetHeight(), 0);
    // Nothing is decoded, now or when painted; the bytes stay the picture.
    EXPECT_EQ(pic->GetBitmap()->GetPixWidth(), 0);
    EXPECT_EQ(QELPictureDecodeCount(), decodes);
    TMemoryStream out;
    pic->SaveToStream(out);
    EXPECT_EQ(out.AsString(), png);
  }
  // Within the limits the same header gives its size; the missing pixel
  // data shows only when painted.
  qeltest::TLimitGuard guard;
  TQELPictures store;
  TQELPictureBMP* pic = AddBitmapPicture(store, PngHeaderOnly(300, 200), u"png");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 300);
  EXPECT_EQ(pic->GetBitmap()->GetPixWidth(), 0);
  EXPECT_FALSE(pic->IsDecoded());
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DecodedPixels, 0));
}

TEST(PictureDecoding, DrawnPixelsAreNeverDropped)
{
  qeltest::TLimitGuard guard;
  TQELPictures store;
  TQELGraphicBMPCanvas* canvas = store.AddCanvas(u"Barcode", 8, 4);
  uint8_t* row = canvas->GetBitmap()->GetScanline(1);
  std::memset(row, 0xFF, 8 * 4);
  canvas->GetBitmap()->EndScanlines();
  // A bitmap picture made empty and drawn on is its bitmap too.
  auto drawn = std::make_shared<TQELPictureBMP>(&store);
  drawn->GetBitmap()->SetPixSize(5, 6);
  store.Add(drawn);

  QELReleaseDecodedPictures();
  canvas->ReleaseBitmap();
  drawn->ReleaseBitmap();
  EXPECT_EQ(canvas->GetWidth(), 8);
  EXPECT_EQ(canvas->GetBitmap()->GetScanline(1)[0], 0xFF);
  EXPECT_EQ(drawn->GetWidth(), 5);
  EXPECT_EQ(drawn->GetHeight(), 6);

  // A copy into another store takes the drawing, not an empty decode.
  TQELPictures other;
  auto* copy = dynamic_cast<TQELPictureBMP*>(other.AddIfNotHas(canvas));
  ASSERT_NE(copy, nullptr);
  QELReleaseDecodedPictures();
  EXPECT_EQ(copy->GetWidth(), 8);
  EXPECT_EQ(copy->GetBitmap()->GetScanline(1)[0], 0xFF);
}
