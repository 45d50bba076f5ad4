// Bitmaps of the Linux back end: decoding the fixtures made by ImageMagick
// (Tests/data/images/make_fixtures.sh), ImageMagick as the judge of pixels
// and of what we write, and hostile input.
#include "QEL/windows/QELVCL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "LimitTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

using qeltest::ReadFile;

namespace {

std::string ImagePath(const std::string& AName)
{
  return qeltest::DataPath("images/" + AName);
}

std::unique_ptr<TQELBitmapVcl> LoadBitmap(const std::string& ABytes, TQELPictureType AType)
{
  auto bmp = std::make_unique<TQELBitmapVcl>();
  TReadOnlyMemoryStream stream(ABytes.data(), int64_t(ABytes.size()));
  bmp->LoadFromStream(stream, AType);
  return bmp;
}

// ImageMagick judges what we decode and write; a missing judge fails the
// test that needs it (answers whether it is there).
bool HaveImageMagick()
{
  const bool have = qeltest::HaveProgram("convert") && qeltest::HaveProgram("identify");
  if (!have) ADD_FAILURE() << "ImageMagick is missing: install the Debian package imagemagick";
  return have;
}

// ImageMagick's decoding of a file as straight RGBA bytes; empty without it.
std::string OracleRGBA(const std::string& APath)
{
  if (!HaveImageMagick()) return {};
  return qeltest::RunCommand("convert '" + APath + "' -depth 8 rgba:- 2>/dev/null");
}

struct TFixture {
  const char* File;
  TQELPictureType Type;
  int Tolerance;        // per channel against ImageMagick
  bool RegionColours;   // red / blue / green blocks as drawn
};

const TFixture kFixtures[] = {
    {"sample.png", aptPNG, 0, true},
    {"sample.jpg", aptJPG, 4, true},
    {"sample.tif", aptTIF, 0, true},
    {"sample_24.bmp", aptBMP, 0, true},
    {"sample_24_topdown.bmp", aptBMP, 0, true},
    {"sample_4.bmp", aptBMP, 0, true},
    {"sample_8.bmp", aptBMP, 0, true},
    {"sample_rle8.bmp", aptBMP, 0, true},
    {"sample_565.bmp", aptBMP, 1, true},
    {"sample_565_v3.bmp", aptBMP, 1, true},
    {"sample_1.bmp", aptBMP, 0, false},
    {"sample_alpha.png", aptPNG, 2, false},
    {"sample_alpha.bmp", aptBMP, 2, false},
    {"sample_alpha.tif", aptTIF, 2, false},
};

bool Near(uint32_t AARGB, uint32_t AExpected, int ATolerance)
{
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((AARGB >> shift) & 0xFF), b = int((AExpected >> shift) & 0xFF);
    if (std::abs(a - b) > ATolerance) return false;
  }
  return true;
}

class BitmapFixture : public ::testing::TestWithParam<TFixture> {};

TEST_P(BitmapFixture, DecodesWithTheSizeAndColoursDrawn)
{
  const TFixture& f = GetParam();
  auto bmp = LoadBitmap(ReadFile(ImagePath(f.File)), f.Type);
  EXPECT_EQ(bmp->GetPixWidth(), 37);
  EXPECT_EQ(bmp->GetPixHeight(), 23);
  if (HaveImageMagick()) {
    const std::string size = qeltest::RunCommand("identify -format '%w %h' '" + ImagePath(f.File) + "'");
    EXPECT_EQ(size, std::to_string(bmp->GetPixWidth()) + " " + std::to_string(bmp->GetPixHeight()));
  }
  if (f.RegionColours) {
    const int tol = f.Type == aptJPG ? 40 : 1;
    EXPECT_TRUE(Near(bmp->GetPixel(4, 3), 0xFFFF0000, tol)) << std::hex << bmp->GetPixel(4, 3);
    EXPECT_TRUE(Near(bmp->GetPixel(20, 12), 0xFF0000FF, tol)) << std::hex << bmp->GetPixel(20, 12);
    EXPECT_TRUE(Near(bmp->GetPixel(33, 20), 0xFF00FF00, tol)) << std::hex << bmp->GetPixel(33, 20);
  }
}

TEST_P(BitmapFixture, PixelsMatchImageMagick)
{
  const TFixture& f = GetParam();
  const std::string oracle = OracleRGBA(ImagePath(f.File));
  ASSERT_FALSE(oracle.empty());
  auto bmp = LoadBitmap(ReadFile(ImagePath(f.File)), f.Type);
  const TQELRawImage img = bmp->ToRawImage();
  ASSERT_EQ(oracle.size(), img.Pixels.size());
  int bad = 0;
  for (size_t i = 0; i < oracle.size(); i += 4) {
    const int alpha = uint8_t(oracle[i + 3]);
    EXPECT_EQ(int(img.Pixels[i + 3]), alpha) << "pixel " << i / 4;
    if (alpha == 0) continue;  // the colour of an invisible pixel is not kept
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(img.Pixels[i + c]) - int(uint8_t(oracle[i + c]))) > f.Tolerance) ++bad;
  }
  EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BitmapFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<TFixture>& AInfo) {
                           std::string name = AInfo.param.File;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(BitmapLinux, AlphaSurvivesPremultipliedStorage)
{
  auto bmp = LoadBitmap(ReadFile(ImagePath("sample_alpha.png")), aptPNG);
  EXPECT_TRUE(Near(bmp->GetPixel(4, 3), 0x80FF0000, 1)) << std::hex << bmp->GetPixel(4, 3);
  EXPECT_EQ(bmp->GetPixel(33, 20) >> 24, 0u);
  EXPECT_EQ(bmp->GetPixel(20, 12), 0xFF0000FFu);
  // The surface holds premultiplied pixels: half-transparent red is 0x80800000.
  ASSERT_TRUE(bmp->BeginScanlines());
  uint32_t raw;
  std::memcpy(&raw, bmp->GetScanline(3) + 4 * 4, 4);
  bmp->EndScanlines();
  EXPECT_TRUE(Near(raw, 0x80800000, 1)) << std::hex << raw;
}

TEST(BitmapLinux, UnknownTypeGoesBySignature)
{
  for (const char* file : {"sample.png", "sample.jpg", "sample.tif", "sample_24.bmp", "sample.gif"}) {
    TQELBitmapVcl bmp;
    bmp.LoadFromFile(U16(ImagePath(file)));
    EXPECT_EQ(bmp.GetPixWidth(), 37) << file;
  }
  // No known signature: taken as BMP, whose error is raised.
  EXPECT_THROW(LoadBitmap("not an image at all", aptUnknown), EQELImageError);
}

TEST(BitmapLinux, FailedLoadsFollowTheTypesPolicyAndKeepTheBitmap)
{
  const std::string png = ReadFile(ImagePath("sample.png"));
  const std::string jpg = ReadFile(ImagePath("sample.jpg"));
  const std::string tif = ReadFile(ImagePath("sample.tif"));
  const std::string bmp = ReadFile(ImagePath("sample_24.bmp"));
  const std::string gif = ReadFile(ImagePath("sample.gif"));
  auto loaded = LoadBitmap(png, aptPNG);
  const uint32_t before = loaded->GetPixel(4, 3);

  struct {
    std::string Bytes;
    TQELPictureType Type;
    bool Raises;
  } cases[] = {
      {jpg.substr(0, jpg.size() / 2), aptJPG, false},
      {tif.substr(0, tif.size() / 2), aptTIF, false},
      {png.substr(0, png.size() / 2), aptPNG, true},
      {bmp.substr(0, bmp.size() / 2), aptBMP, true},
      {gif.substr(0, gif.size() / 2), aptGIF, true},
      {png, aptEMF, false},  // types not decoded here load nothing
  };
  for (const auto& c : cases) {
    TReadOnlyMemoryStream stream(c.Bytes.data(), int64_t(c.Bytes.size()));
    if (c.Raises)
      EXPECT_THROW(loaded->LoadFromStream(stream, c.Type), QELException) << int(c.Type);
    else
      EXPECT_NO_THROW(loaded->LoadFromStream(stream, c.Type)) << int(c.Type);
    EXPECT_EQ(loaded->GetPixWidth(), 37);
    EXPECT_EQ(loaded->GetPixel(4, 3), before);
  }
}

TEST(BitmapLinux, MislabelledPictureIsDecodedByWhatItIs)
{
  auto bmp = LoadBitmap(ReadFile(ImagePath("sample.jpg")), aptPNG);
  EXPECT_EQ(bmp->GetPixWidth(), 37);
}

TEST(BitmapLinux, LoadRewindsTheStream)
{
  const std::string png = ReadFile(ImagePath("sample.png"));
  TMemoryStream stream;
  stream.SetBytes(png);
  stream.Seek(0, soEnd);
  TQELBitmapVcl bmp;
  bmp.LoadFromStream(stream, aptPNG);
  EXPECT_EQ(bmp.GetPixHeight(), 23);
}

// ---- hostile input ---------------------------------------------------------------

void PutLE32(std::string& AData, size_t AOffset, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) AData[AOffset + i] = char((AValue >> (8 * i)) & 0xFF);
}

// The decoders' caps (tested with the decoders) also hold for the bitmap.
TEST(BitmapLinuxHostile, HugeSizesInHeadersAreRefusedBeforeAllocating)
{
  std::string bmp = ReadFile(ImagePath("sample_24.bmp"));
  PutLE32(bmp, 18, 60000);
  PutLE32(bmp, 22, 60000);
  EXPECT_THROW(LoadBitmap(bmp, aptBMP), EQELImageError);
}

// ---- saving ------------------------------------------------------------------------

struct TSaveCase {
  TQELPictureType Type;
  const char* Ext;
  const char* IdentifyAs;  // ImageMagick's format name
  bool Lossless;
};

TEST(BitmapLinux, SavedImagesAreReadByImageMagickAndByUs)
{
  const TSaveCase cases[] = {
      {aptPNG, ".png", "PNG", true},
      {aptJPG, ".jpg", "JPEG", false},
      {aptBMP, ".bmp", "BMP", true},
      {aptUnknown, ".bmp", "BMP", true},
      {aptTIF, ".tif", "TIFF", true},
  };
  const std::string dir = qeltest::TempDir();
  for (const char* source : {"sample.png", "sample_alpha.png"}) {
    auto bmp = LoadBitmap(ReadFile(ImagePath(source)), aptPNG);
    const TQELRawImage original = bmp->ToRawImage();
    for (const TSaveCase& c : cases) {
      const std::string path = dir + "/out_" + source + c.Ext;
      {
        TFileStream out(U16(path), fmCreate);
        bmp->SaveToStream(out, c.Type);
      }
      auto back = std::make_unique<TQELBitmapVcl>();
      back->LoadFromFile(U16(path));
      ASSERT_EQ(back->GetPixWidth(), 37) << path;
      ASSERT_EQ(back->GetPixHeight(), 23) << path;
      if (c.Lossless) {
        const TQELRawImage copy = back->ToRawImage();
        for (size_t i = 0; i < copy.Pixels.size(); i += 4) {
          ASSERT_EQ(copy.Pixels[i + 3], original.Pixels[i + 3]) << path << " pixel " << i / 4;
          if (original.Pixels[i + 3] == 0) continue;
          for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(copy.Pixels[i + k], original.Pixels[i + k], 1) << path << " pixel " << i / 4;
        }
      } else {
        EXPECT_TRUE(Near(back->GetPixel(20, 12), 0xFF0000FF, 40));
      }
      if (HaveImageMagick()) {
        std::string id = qeltest::RunCommand("identify -format '%m %w %h' '" + path + "'");
        if (id.rfind("BMP3", 0) == 0) id.erase(3, 1);
        EXPECT_EQ(id, std::string(c.IdentifyAs) + " 37 23") << path;
      }
      const std::string oracle = OracleRGBA(path);
      if (!oracle.empty() && c.Lossless) {
        // ImageMagick sees the same transparency we wrote.
        ASSERT_EQ(oracle.size(), original.Pixels.size());
        EXPECT_NEAR(uint8_t(oracle[(3 * 37 + 4) * 4 + 3]), original.Pixels[(3 * 37 + 4) * 4 + 3], 1) << path;
        EXPECT_EQ(uint8_t(oracle[(20 * 37 + 33) * 4 + 3]), original.Pixels[(20 * 37 + 33) * 4 + 3]) << path;
      }
    }
  }
}

TEST(BitmapLinux, SaveWritesAtThePositionAndOtherTypesWriteNothing)
{
  auto bmp = LoadBitmap(ReadFile(ImagePath("sample.png")), aptPNG);
  TMemoryStream stream;
  stream.WriteString("head");
  bmp->SaveToStream(stream, aptPNG);
  EXPECT_EQ(stream.AsString().substr(0, 8), std::string("head\x89PNG", 8));
  const int64_t size = stream.GetSize();
  for (TQELPictureType t : {aptGIF, aptEMF, aptWMF, aptPIC, aptRAW}) bmp->SaveToStream(stream, t);
  EXPECT_EQ(stream.GetSize(), size);
}

// ---- the bitmap object ---------------------------------------------------------------

TEST(BitmapLinux, EmptyBitmap)
{
  TQELBitmapVcl bmp;
  EXPECT_EQ(bmp.GetHandle(), nullptr);
  EXPECT_EQ(bmp.GetDC(), nullptr);
  EXPECT_FALSE(bmp.BeginScanlines());
  EXPECT_THROW(bmp.GetScanline(0), QELException);
  TMemoryStream out;
  EXPECT_THROW(bmp.SaveToStream(out, aptPNG), EQELImageError);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(BitmapLinux, PixelSizeScanlinesAndCopies)
{
  TQELBitmapVcl bmp;
  bmp.SetPixSize(5, 3);
  EXPECT_NE(bmp.GetHandle(), nullptr);
  EXPECT_NE(bmp.GetDC(), nullptr);
  EXPECT_EQ(bmp.GetScanlineOffs(), 0);
  EXPECT_EQ(bmp.GetPixel(4, 2), 0u);  // new pixels are transparent
  bmp.SetPixel(1, 1, 0xFF123456);
  bmp.SetPixel(4, 2, 0xFFABCDEF);
  EXPECT_THROW(bmp.GetScanline(3), QELException);
  EXPECT_THROW(bmp.GetScanline(-1), QELException);

  // Growing and shrinking keep the overlapping pixels.
  bmp.SetPixSize(8, 8);
  EXPECT_EQ(bmp.GetPixel(1, 1), 0xFF123456u);
  EXPECT_EQ(bmp.GetPixel(4, 2), 0xFFABCDEFu);
  bmp.SetPixSize(2, 2);
  EXPECT_EQ(bmp.GetPixel(1, 1), 0xFF123456u);
  EXPECT_THROW(bmp.SetPixSize(40000, 1), EQELImageError);
  EXPECT_THROW(bmp.SetPixSize(-1, 1), EQELImageError);
  EXPECT_EQ(bmp.GetPixWidth(), 2);

  bmp.SetWidth(30);
  bmp.SetHeight(40);
  bmp.SetTempName(u"tmp1");
  std::unique_ptr<TQELBitmap> same = bmp.CreateSame();
  auto* copy = dynamic_cast<TQELBitmapVcl*>(same.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPixel(1, 1), 0xFF123456u);
  EXPECT_EQ(copy->GetWidth(), 30);
  EXPECT_EQ(copy->GetHeight(), 40);
  EXPECT_EQ(copy->GetTempName(), u"");  // the copy stores itself anew
  copy->SetPixel(1, 1, 0xFF000000);
  EXPECT_EQ(bmp.GetPixel(1, 1), 0xFF123456u);  // a deep copy

  bmp.SetPixSize(0, 0);
  EXPECT_EQ(bmp.GetHandle(), nullptr);
}

// A bitmap of another implementation that offers its scan lines.
class TPlainBitmap : public TQELBitmap {
 public:
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(6, 0xFF00FF00);
  void* GetHandle() override { return nullptr; }
  void* GetDC() override { return nullptr; }
  uint8_t* GetScanline(int32_t AIndex) override { return reinterpret_cast<uint8_t*>(&Pixels[size_t(AIndex) * 3]); }
  int32_t GetPixHeight() override { return 2; }
  int32_t GetPixWidth() override { return 3; }
  void SetPixSize(int32_t, int32_t) override {}
  void LoadFromStream(TStream&, TQELPictureType) override {}
  void SaveToStream(TStream&, TQELPictureType) override {}
  void Assign(TQELBitmap*) override {}
  std::unique_ptr<TQELBitmap> CreateSame() override { return nullptr; }
  bool BeginScanlines() override { return true; }
  int32_t GetScanlineOffs() override { return 0; }
  void EndScanlines() override {}
};

TEST(BitmapLinux, AssignsFromAnyBitmapWithScanlines)
{
  TPlainBitmap plain;
  plain.SetWidth(10);
  TQELBitmapVcl bmp;
  bmp.Assign(&plain);
  EXPECT_EQ(bmp.GetPixWidth(), 3);
  EXPECT_EQ(bmp.GetPixHeight(), 2);
  EXPECT_EQ(bmp.GetPixel(2, 1), 0xFF00FF00u);
  EXPECT_EQ(bmp.GetWidth(), 10);
  EXPECT_THROW(bmp.Assign(nullptr), EConvertError);
}

TEST(MetafileLinux, KeepsTheBytesFromThePosition)
{
  TQELMetafileVcl mf;
  EXPECT_EQ(mf.GetHandle(), nullptr);
  TMemoryStream stream;
  stream.WriteString(std::string("skip\x01\x00\x00\x00rest", 12));
  stream.SetPosition(4);
  mf.LoadFromStream(stream);
  EXPECT_EQ(mf.GetData().AsString(), std::string("\x01\x00\x00\x00rest", 8));
  EXPECT_EQ(mf.GetHandle(), &mf.GetData());
}

// ---- limits --------------------------------------------------------------------------

// A stream longer than ImageStreamBytes is not read: the types that raise
// their errors raise "Image is too large", the others load nothing; both
// count the hit and keep the bitmap as it was.
TEST(BitmapLinuxLimits, StreamsBeyondTheLimitAreNotRead)
{
  const std::string png = ReadFile(ImagePath("sample.png"));
  const std::string jpg = ReadFile(ImagePath("sample.jpg"));
  qeltest::TLimitGuard guard(TQELLimit::ImageStreamBytes, int64_t(std::min(png.size(), jpg.size())) - 1);
  TQELBitmapVcl bmp;
  bmp.SetPixSize(3, 2);
  TReadOnlyMemoryStream pngStream(png.data(), int64_t(png.size()));
  try {
    bmp.LoadFromStream(pngStream, aptPNG);
    ADD_FAILURE() << "read beyond the limit";
  } catch (const EQELImageError& e) {
    EXPECT_STREQ(e.what(), "Image is too large");
  }
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageStreamBytes, 1));
  TReadOnlyMemoryStream jpgStream(jpg.data(), int64_t(jpg.size()));
  EXPECT_NO_THROW(bmp.LoadFromStream(jpgStream, aptJPG));
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageStreamBytes, 2));
  EXPECT_EQ(bmp.GetPixWidth(), 3);

  QELLimitSettings().Set(TQELLimit::ImageStreamBytes, int64_t(png.size()));
  bmp.LoadFromStream(pngStream, aptPNG);
  EXPECT_EQ(bmp.GetPixWidth(), 37);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageStreamBytes, 2));
}

TEST(BitmapLinuxLimits, SizesBeyondTheLimitsAreRefused)
{
  qeltest::TLimitGuard guard(TQELLimit::ImageSide, 100);
  TQELBitmapVcl bmp;
  bmp.SetPixSize(100, 5);
  try {
    bmp.SetPixSize(101, 5);
    ADD_FAILURE() << "sized beyond the limit";
  } catch (const EQELImageError& e) {
    EXPECT_STREQ(e.what(), "Image is too large");
  }
  EXPECT_EQ(bmp.GetPixWidth(), 100);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ImageSide));
}

TEST(MetafileLinuxLimits, MetafilesBeyondTheLimitAreRefused)
{
  qeltest::TLimitGuard guard(TQELLimit::MetafileBytes, 8);
  TMemoryStream stream;
  stream.WriteString(std::string("skip\x01\x00\x00\x00rest!", 13));
  stream.SetPosition(4);  // 9 bytes from here
  TQELMetafileVcl mf;
  try {
    mf.LoadFromStream(stream);
    ADD_FAILURE() << "kept beyond the limit";
  } catch (const EQELImageError& e) {
    EXPECT_STREQ(e.what(), "Metafile is too large");
  }
  EXPECT_EQ(mf.GetHandle(), nullptr);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::MetafileBytes));
  stream.SetPosition(5);  // 8 bytes: just within
  mf.LoadFromStream(stream);
  EXPECT_EQ(mf.GetData().Bytes().size(), 8u);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::MetafileBytes));
}

}  // namespace
