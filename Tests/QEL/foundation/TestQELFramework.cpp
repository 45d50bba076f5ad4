// The platform classes' own behaviour and the class-factory helpers.
#include "QEL/foundation/QELFramework.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// A bitmap double: a pixel size and a record of the stream calls.
class TFakeBitmap : public TQELBitmap {
 public:
  static const char16_t* ClassName() { return u"TQELBitmap"; }
  // The tests set and read the pixel size directly; no pixels exist behind it.
  int32_t PixWidth = 0, PixHeight = 0;
  int Loads = 0, Saves = 0;
  // Starts as a type other than aptUnknown, so a later aptUnknown must have come from a call.
  TQELPictureType LastType = aptBMP;

  void* GetHandle() override { return nullptr; }
  void* GetDC() override { return nullptr; }
  uint8_t* GetScanline(int32_t) override { return nullptr; }
  int32_t GetPixHeight() override { return PixHeight; }
  int32_t GetPixWidth() override { return PixWidth; }
  void SetPixSize(int32_t W, int32_t H) override
  {
    PixWidth = W;
    PixHeight = H;
  }
  // Leaves the stream unread: only the call and the type passed with it matter to the tests.
  void LoadFromStream(TStream&, TQELPictureType AType) override
  {
    ++Loads;
    LastType = AType;
  }
  void SaveToStream(TStream& AStream, TQELPictureType AType) override
  {
    ++Saves;
    LastType = AType;
    // A known content that the file test reads back byte for byte.
    AStream.WriteString("saved");
  }
  void Assign(TQELBitmap*) override {}
  std::unique_ptr<TQELBitmap> CreateSame() override { return nullptr; }
  bool BeginScanlines() override { return false; }
  int32_t GetScanlineOffs() override { return 0; }
  void EndScanlines() override {}
};

// Sizes are in points, 72 to the inch. Scale works on the width and derives the height from the
// pixel ratio, here 100 / 200.
TEST(QELFramework, ScaleKeepsThePixelAspectRatio)
{
  TFakeBitmap bmp;
  bmp.SetPixSize(200, 100);
  // The width becomes 72 * 2 = 144 and the height 144 * 100 / 200 = 72.
  bmp.Scale(2);  // no size yet: one inch, doubled
  EXPECT_DOUBLE_EQ(bmp.GetWidth(), 144);
  EXPECT_DOUBLE_EQ(bmp.GetHeight(), 72);

  bmp.SetWidth(100);
  // Deliberately out of proportion. Scaling by 0.5 gives a width of 50 and from it a height of 25,
  // not 10 * 0.5 = 5.
  bmp.SetHeight(10);  // the shown height is recomputed, not scaled
  bmp.Scale(0.5);
  EXPECT_DOUBLE_EQ(bmp.GetWidth(), 50);
  EXPECT_DOUBLE_EQ(bmp.GetHeight(), 25);

  // A width of 0 counts as no size, so the one-inch start applies again: 72 wide and 36 high.
  bmp.SetWidth(0);
  bmp.Scale(1);
  EXPECT_DOUBLE_EQ(bmp.GetWidth(), 72);
  EXPECT_DOUBLE_EQ(bmp.GetHeight(), 36);
}

TEST(QELFramework, ScaleOfAnEmptyBitmapStaysFinite)
{
  TFakeBitmap bmp;  // 0 x 0 pixels
  // There is no ratio to take from 0 x 0 pixels, so the height equals the width instead of
  // becoming the result of a division by zero.
  bmp.Scale(2);
  EXPECT_DOUBLE_EQ(bmp.GetWidth(), 144);
  EXPECT_DOUBLE_EQ(bmp.GetHeight(), 144);
  EXPECT_TRUE(std::isfinite(bmp.GetHeight()));
}

// The file methods open the file and pass its stream to the overrides, leaving the type for them
// to find out.
TEST(QELFramework, FilesGoThroughTheStreamsAsUnknownType)
{
  const std::u16string path = U16(qeltest::TempDir() + "/pic.bin");
  TFakeBitmap bmp;
  bmp.SaveToFile(path);
  EXPECT_EQ(bmp.Saves, 1);
  EXPECT_EQ(bmp.LastType, aptUnknown);
  EXPECT_EQ(ReadFileBytes(path), "saved");
  // Resets the type left by saving; otherwise the check after loading would pass without a load.
  bmp.LastType = aptBMP;
  bmp.LoadFromFile(path);
  EXPECT_EQ(bmp.Loads, 1);
  EXPECT_EQ(bmp.LastType, aptUnknown);
  // A file that cannot be opened raises before the bitmap is asked to load.
  EXPECT_THROW(bmp.LoadFromFile(path + u".missing"), EFOpenError);
}

// A clipboard double: only the constructor's defaults matter here.
class TFakeClipboard : public TQELClipboard {
 public:
  // This and the overrides below return empty values just to make the class concrete.
  std::u16string GetAsText() override { return {}; }
  void SetAsText(const std::u16string&) override {}
  std::unique_ptr<TStream> GetAsStreamBMP() override { return nullptr; }
  void SetAsStreamBMP(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamRTF() override { return nullptr; }
  void SetAsStreamRTF(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamWMF() override { return nullptr; }
  void SetAsStreamWMF(TStream&) override {}
  std::u16string GetAsHTML() override { return {}; }
  void SetAsHTML(const std::u16string&) override {}
  std::unique_ptr<TStream> GetAsStreamHTML() override { return nullptr; }
  void SetAsStreamHTML(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamText() override { return nullptr; }
  void SetAsStreamText(TStream&) override {}
  bool HasFormat(int32_t) override { return false; }
  bool HasFormat(const std::u16string&) override { return false; }
  TQELHasClipboardFormat Formats() override { return {}; }
  bool IsInternal() override { return false; }
  void OpenRead() override {}
  void OpenWrite() override {}
  void Close() override {}
};

// The read id starts at -1 and the write id at 0, so the two differ before any use. Copy and paste
// start with the same five formats; plain ANSI text is not among them.
TEST(QELFramework, ClipboardCreateDefaults)
{
  TFakeClipboard cb;
  EXPECT_EQ(cb.GetReadId(), -1);
  EXPECT_EQ(cb.GetWriteId(), 0);
  const TQELClipboardFormats expected{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile};
  EXPECT_EQ(cb.GetOkCopyFormats(), expected);
  EXPECT_EQ(cb.GetOkPasteFormats(), expected);
  EXPECT_FALSE(cb.GetOkPasteFormats().Contains(acfAnsiText));
  EXPECT_FALSE(cb.GetOkCopyFormats().Contains(acfNone));
}

// Swaps the class factory for one test.
class FactoryGuard {
 public:
  // The initializer list saves the old factory before the body overwrites the global one.
  explicit FactoryGuard(TQELClassFactory AFactory) : FSaved(G_QELClassFactory) { G_QELClassFactory = std::move(AFactory); }
  // Restores in the destructor, so a failed assertion or an exception cannot leave the fake
  // factory in place for later tests.
  ~FactoryGuard() { G_QELClassFactory = FSaved; }

 private:
  TQELClassFactory FSaved;
};

// Covers the four outcomes of creation: the right class, a wrong class, a name the factory does
// not know and no factory at all.
TEST(QELFramework, TypedCreationThroughTheFactory)
{
  std::u16string asked;
  {
    // Notes the name it was asked for, which shows that the typed call passes on its class's name.
    FactoryGuard guard([&](const std::u16string& AName) -> std::unique_ptr<TObject> {
      asked = AName;
      if (AName == u"TQELBitmap") return std::make_unique<TFakeBitmap>();
      // A bitmap in answer to a timer request: the object exists but fails the type check, which
      // gives a different message than null.
      if (AName == u"TQELTimer") return std::make_unique<TFakeBitmap>();  // a wrong class
      return nullptr;
    });
    std::unique_ptr<TQELBitmap> bmp = QELCreate<TQELBitmap>();
    EXPECT_NE(dynamic_cast<TFakeBitmap*>(bmp.get()), nullptr);
    EXPECT_EQ(asked, u"TQELBitmap");

    // The calls are stored as functions so that each one throws inside the try block of the loop.
    struct {
      std::function<void()> Call;
      const char16_t* Message;
    } cases[] = {
        {[] { QELCreate<TQELTimer>(); }, u"Class factory made a wrong class for TQELTimer"},
        {[] { QELCreate<TQELMetafile>(); }, u"Don't know how to create class TQELMetafile"},
        {[] { QELCreateObject(u"TQELGDI"); }, u"Don't know how to create class TQELGDI"},
    };
    for (const auto& c : cases) {
      try {
        c.Call();
        ADD_FAILURE() << "no exception";
      } catch (const QELException& e) {
        EXPECT_EQ(e.Message(), c.Message);
      }
    }
  }
  // The earlier guard has ended with its block, so this one replaces the restored factory with an
  // empty one.
  FactoryGuard none(nullptr);
  try {
    QELCreate<TQELBitmap>();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    // The fixed text first, then the call that installs a factory.
    EXPECT_EQ(e.Message().rfind(u"No class factory installed: call QELInstallLinuxBackend()", 0), 0u)
        << e.what();
  }
}

// Uses the factory that is installed for the whole test program, not a fake, so it needs one that
// can make timers.
TEST(QELFramework, TimerKeepsKillFlagAndEventForItsOwner)
{
  auto timer = QELCreate<TQELTimer>();
  int calls = 0;
  timer->SetOnTimer([&](TObject*) { ++calls; });
  timer->SetKillTimer(true);
  // What an owner does when it releases its timers: flag, then one call.
  ASSERT_TRUE(timer->GetOnTimer());
  // The event still fires with the kill flag set, and firing it leaves the flag alone. The timer
  // only stores the two; acting on the flag is up to the owner.
  timer->GetOnTimer()(timer.get());
  EXPECT_TRUE(timer->GetKillTimer());
  EXPECT_EQ(calls, 1);
}

}  // namespace
