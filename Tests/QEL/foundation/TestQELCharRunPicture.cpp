// Picture runs need a bitmap from the class factory: a fake one that keeps
// the bytes it loaded stands in for the platform's.
#include <gtest/gtest.h>

#include "Platform/Streams.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// Keeps the loaded bytes as a string and reports their number as its width, so tests can compare
// contents without decoding an image. It offers no pixel access: handles and scanlines are null.
class TBytesBitmap : public TQELBitmap {
 public:
  void* GetHandle() override { return nullptr; }
  void* GetDC() override { return nullptr; }
  uint8_t* GetScanline(int32_t) override { return nullptr; }
  int32_t GetPixHeight() override { return 1; }
  int32_t GetPixWidth() override { return int32_t(Bytes.size()); }
  void SetPixSize(int32_t, int32_t) override {}
  void LoadFromStream(TStream& AStream, TQELPictureType) override
  {
    TMemoryStream m;
    m.LoadFromStream(AStream);
    Bytes = m.AsString();
  }
  void SaveToStream(TStream&, TQELPictureType) override {}
  // The cast holds because the factory in this fixture makes no other kind of bitmap.
  void Assign(TQELBitmap* ABMP) override { Bytes = static_cast<TBytesBitmap*>(ABMP)->Bytes; }
  std::unique_ptr<TQELBitmap> CreateSame() override { return std::make_unique<TBytesBitmap>(); }
  bool BeginScanlines() override { return false; }
  int32_t GetScanlineOffs() override { return 0; }
  void EndScanlines() override {}
  std::string Bytes;
};

// Replaces the global class factory for one test at a time. TearDown puts the saved one back, also
// after a failed assertion, or later tests in the process would get the fake bitmap.
class PictureRunTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    FSaved = G_QELClassFactory;
    G_QELClassFactory = [](const std::u16string& AName) -> std::unique_ptr<TObject> {
      if (AName == u"TQELBitmap") return std::make_unique<TBytesBitmap>();
      return nullptr;
    };
  }
  void TearDown() override { G_QELClassFactory = FSaved; }
  TQELClassFactory FSaved;
};

TEST_F(PictureRunTest, CopiesKeepTheSourceBytesAndType)
{
  TTestRoot doc;
  TQELCharRuns runs(&doc.Root);
  TMemoryStream src;
  // The length is given explicitly: the byte 0x89 and nine characters make 10.
  src.SetBytes(std::string("\x89PNG-bytes", 10));
  src.SetPosition(4);  // the run reads from the start whatever the position
  TQELCharRunPicture* pic = runs.AddPicture(&src, aptPNG);
  // One character with code 8 stands for the picture in the text.
  EXPECT_EQ(pic->GetText(), u"\x0008");
  EXPECT_EQ(pic->GetOrigType(), aptPNG);
  EXPECT_EQ(pic->GetOrigData()->AsString(), std::string("\x89PNG-bytes", 10));

  TQELCharRuns copy(&doc.Root);
  copy.Append(&runs);
  auto* c = dynamic_cast<TQELCharRunPicture*>(copy.GetItems(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetOrigType(), aptPNG);
  // Both the original data and the loaded bitmap must arrive in the copy, so each is compared on
  // its own.
  EXPECT_EQ(c->GetOrigData()->AsString(), pic->GetOrigData()->AsString());
  EXPECT_EQ(static_cast<TBytesBitmap*>(c->GetBitmap())->Bytes, static_cast<TBytesBitmap*>(pic->GetBitmap())->Bytes);

  // Clone makes a copy outside a list; it has to carry the type and all 10 bytes as well.
  auto clone = pic->Clone();
  auto* cp = static_cast<TQELCharRunPicture*>(clone.get());
  EXPECT_EQ(cp->GetOrigType(), aptPNG);
  EXPECT_EQ(cp->GetOrigData()->GetSize(), 10);
}

}  // namespace
