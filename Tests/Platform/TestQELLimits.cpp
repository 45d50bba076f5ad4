// The input limits: the table, the settings object (validation, keys,
// reset, concurrent use), the hit counters, and the limits the platform
// layer itself enforces (memory streams, ini files).
#include "Platform/QELLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/IniFile.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

using qeltest::OnlyHit;
using qeltest::TLimitGuard;

// What hosts and settings files rely on: the keys, defaults, units and hard
// ceilings. A change here is a change of the library's promises.
struct TLimitsGolden {
  // Row i must describe entry i of the library's table, since the two are compared by position.
  TQELLimit Limit;
  const char16_t* Key;
  int64_t Default;
  int64_t Maximum;
  const char16_t* Unit;
};

// Being int64_t, it keeps products such as 4096 MiB = 4294967296 from overflowing a 32-bit int.
constexpr int64_t kLimitsMiB = 1024 * 1024;
// The largest int64_t, for limits whose only ceiling is the type itself.
constexpr int64_t kLimitsNone = std::numeric_limits<int64_t>::max();

// A limit added to the library needs a row here at the same position; the count check stops the
// test otherwise.
const TLimitsGolden kLimitsGolden[] = {
    {TQELLimit::ImagePixels, u"ImagePixels", 100'000'000, int64_t(32767) * 32767, u"pixels"},
    {TQELLimit::ImageSide, u"ImageSide", 32767, 32767, u"pixels"},
    {TQELLimit::ImageStreamBytes, u"ImageStreamBytes", 512 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::MetafileBytes, u"MetafileBytes", 256 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::PictureBytes, u"PictureBytes", 512 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::MemoryStreamBytes, u"MemoryStreamBytes", 4096 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::IniFileBytes, u"IniFileBytes", 64 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::HtmlReferencedFileBytes, u"HtmlReferencedFileBytes", 64 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::XmlDepth, u"XmlDepth", 512, 1024, u"levels"},
    {TQELLimit::SectionColumns, u"SectionColumns", 256, std::numeric_limits<int32_t>::max(), u"columns"},
    {TQELLimit::ZipEntryBytes, u"ZipEntryBytes", 1024 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::ZipTotalBytes, u"ZipTotalBytes", 4096 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::ZipCompressionRatio, u"ZipCompressionRatio", 250, kLimitsNone, u"ratio"},
    {TQELLimit::ZipEntryCount, u"ZipEntryCount", 65535, kLimitsNone, u"entries"},
    {TQELLimit::PackageItems, u"PackageItems", 100'000, kLimitsNone, u"relationships"},
    {TQELLimit::PackageDepth, u"PackageDepth", 32, 256, u"levels"},
    {TQELLimit::FontFileBytes, u"FontFileBytes", 256 * kLimitsMiB, kLimitsNone, u"bytes"},
    {TQELLimit::RtfGroupDepth, u"RtfGroupDepth", 10'000, 1'000'000, u"levels"},
    {TQELLimit::RtfTableDepth, u"RtfTableDepth", 64, 256, u"levels"},
    {TQELLimit::DocxColumns, u"DocxColumns", 64, 4096, u"columns"},
    {TQELLimit::DocxTableDepth, u"DocxTableDepth", 64, 256, u"levels"},
    {TQELLimit::FormulaNesting, u"FormulaNesting", 256, 1024, u"levels"},
    {TQELLimit::DecodedPixels, u"DecodedPixels", 100'000'000, kLimitsNone, u"pixels"},
    {TQELLimit::FormulaErrors, u"FormulaErrors", 64, 65536, u"errors"},
    {TQELLimit::DocFieldDepth, u"DocFieldDepth", 256, 1'000'000, u"levels"},
    {TQELLimit::DocEqDepth, u"DocEqDepth", 32, 256, u"levels"},
    {TQELLimit::DocTextChars, u"DocTextChars", 64 * kLimitsMiB, std::numeric_limits<int32_t>::max(), u"characters"},
    {TQELLimit::DocxParagraphRuns, u"DocxParagraphRuns", 100'000, std::numeric_limits<int32_t>::max(), u"runs"},
    {TQELLimit::DocxParagraphFields, u"DocxParagraphFields", 4'000, std::numeric_limits<int32_t>::max(), u"fields"},
    {TQELLimit::TableDepth, u"TableDepth", 64, 256, u"levels"},
    {TQELLimit::DocxLoadBytes, u"DocxLoadBytes", 768 * kLimitsMiB, kLimitsNone, u"bytes"},
};

TEST(QELLimits, TableHoldsEveryLimitOnceWithItsPromises)
{
  TLimitGuard guard;
  // Fatal on purpose: with differing counts the loop would read past the end of the shorter table.
  ASSERT_EQ(std::size(kLimitsGolden), QELLimitCount);
  std::set<std::u16string> keys;
  for (size_t i = 0; i < QELLimitCount; ++i) {
    const TLimitsGolden& g = kLimitsGolden[i];
    const TQELLimitInfo& r = QELLimitTable()[i];
    SCOPED_TRACE(U8(g.Key));
    EXPECT_EQ(r.Limit, g.Limit);
    // Compares addresses: the lookup must return the table's own row, not an equal copy.
    EXPECT_EQ(&QELLimitInfo(g.Limit), &r);
    EXPECT_EQ(std::u16string(r.Key), g.Key);
    EXPECT_EQ(r.Default, g.Default);
    EXPECT_EQ(r.Maximum, g.Maximum);
    EXPECT_EQ(std::u16string(r.Unit), g.Unit);
    EXPECT_EQ(r.Minimum, 1) << "no limit can be switched off";
    EXPECT_GT(std::u16string(r.Reason).size(), 40u) << "a reason says why and why this default";
    // Insertion fails for a key already seen, which proves the keys unique.
    EXPECT_TRUE(keys.insert(r.Key).second);
    EXPECT_EQ(QELLimit(g.Limit), g.Default);
    // Preset to a real limit, so a lookup that reports success without writing its result fails on
    // every row but that of XmlDepth.
    TQELLimit found = TQELLimit::XmlDepth;
    ASSERT_TRUE(QELFindLimit(g.Key, found));
    EXPECT_EQ(found, g.Limit);
  }
  TQELLimit found = TQELLimit::ImagePixels;
  // Near misses: wrong case, a trailing space, an inner space, a longer name. Keys match exactly
  // or not at all, and a failed lookup leaves the output as it was.
  for (const char16_t* key : {u"", u"imagepixels", u"ImagePixels ", u"Image Pixels", u"XmlDepthX"})
    EXPECT_FALSE(QELFindLimit(key, found)) << U8(key);
  EXPECT_EQ(found, TQELLimit::ImagePixels);
}

TEST(QELLimits, SettingsChangeByEnumAndByKeyAndReset)
{
  TLimitGuard guard;
  // The settings object and the free function QELLimit work on the same values, so what is set
  // through one is read through the other below.
  TQELLimitSettings& s = QELLimitSettings();
  s.Set(TQELLimit::ImagePixels, 5000);
  s.Set(u"MetafileBytes", 77);
  EXPECT_EQ(s.Get(TQELLimit::ImagePixels), 5000);
  EXPECT_EQ(s.Get(u"ImagePixels"), 5000);
  EXPECT_EQ(QELLimit(TQELLimit::MetafileBytes), 77);
  // Lowering is always allowed, down to 1; raising up to the ceiling.
  s.Set(TQELLimit::XmlDepth, 1);
  EXPECT_EQ(QELLimit(TQELLimit::XmlDepth), 1);
  s.Set(TQELLimit::XmlDepth, 1024);
  EXPECT_EQ(QELLimit(TQELLimit::XmlDepth), 1024);
  s.Set(TQELLimit::PictureBytes, kLimitsNone);
  EXPECT_EQ(QELLimit(TQELLimit::PictureBytes), kLimitsNone);

  s.Reset(TQELLimit::ImagePixels);
  EXPECT_EQ(QELLimit(TQELLimit::ImagePixels), 100'000'000);
  EXPECT_EQ(QELLimit(TQELLimit::MetafileBytes), 77);  // the others stay
  // Without an argument every limit returns to its default, including the three changed above and
  // not yet reset.
  s.Reset();
  for (const TQELLimitInfo& r : QELLimitTable()) EXPECT_EQ(QELLimit(r.Limit), r.Default) << U8(r.Key);
}

TEST(QELLimits, ValuesOutsideTheRangeAreRefusedAndChangeNothing)
{
  TLimitGuard guard;
  // Both ends of the range are tried just outside: 0 at the bottom and, for ImagePixels, 32767 *
  // 32767 + 1 = 1073676290 at the top. An unknown key is refused by name, though 5 would be in
  // range for every limit.
  struct {
    const char16_t* Key;
    int64_t Value;
    const char* Message;
  } cases[] = {
      {u"ImagePixels", 0, "Limit ImagePixels must be between 1 and 1073676289"},
      {u"ImagePixels", -1, "Limit ImagePixels must be between 1 and 1073676289"},
      {u"ImagePixels", int64_t(32767) * 32767 + 1, "Limit ImagePixels must be between 1 and 1073676289"},
      {u"ImageSide", 32768, "Limit ImageSide must be between 1 and 32767"},
      {u"XmlDepth", 1025, "Limit XmlDepth must be between 1 and 1024"},
      {u"XmlDepth", 0, "Limit XmlDepth must be between 1 and 1024"},
      {u"MemoryStreamBytes", std::numeric_limits<int64_t>::min(),
       "Limit MemoryStreamBytes must be between 1 and 9223372036854775807"},
      {u"SectionColumns", int64_t(std::numeric_limits<int32_t>::max()) + 1,
       "Limit SectionColumns must be between 1 and 2147483647"},
      {u"NoSuchLimit", 5, "Unknown limit \"NoSuchLimit\""},
      {u"xmldepth", 5, "Unknown limit \"xmldepth\""},
  };
  for (const auto& c : cases) {
    try {
      QELLimitSettings().Set(c.Key, c.Value);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << U8(c.Key) << " = " << c.Value << " accepted";
    } catch (const EQELLimitSettingError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // Checked after all the refusals: a Set that stored first and validated later would show here.
  for (const TQELLimitInfo& r : QELLimitTable()) EXPECT_EQ(QELLimit(r.Limit), r.Default) << U8(r.Key);
  EXPECT_THROW(QELLimitSettings().Get(u"NoSuchLimit"), EQELLimitSettingError);
  // The count is one past the last enum value and -1 one before the first; both must be refused
  // before they could index the table.
  EXPECT_THROW(QELLimitSettings().Set(TQELLimit(QELLimitCount), 5), EQELLimitSettingError);
  EXPECT_THROW(QELLimitSettings().Get(TQELLimit(-1)), EQELLimitSettingError);
}

TEST(QELLimits, HitsAreCountedPerLimitAndReset)
{
  TLimitGuard guard;
  QELLimitHit(TQELLimit::XmlDepth);
  QELLimitHit(TQELLimit::XmlDepth);
  EXPECT_TRUE(OnlyHit(TQELLimit::XmlDepth, 2));
  QELLimitHit(TQELLimit::ImageSide);
  // XmlDepth still has its two hits; the answer turns false because another limit now has one as
  // well.
  EXPECT_FALSE(OnlyHit(TQELLimit::XmlDepth, 2));
  EXPECT_EQ(QELLimitSettings().Hits(TQELLimit::ImageSide), 1u);
  QELLimitSettings().ResetHits();
  for (const TQELLimitInfo& r : QELLimitTable()) EXPECT_EQ(QELLimitSettings().Hits(r.Limit), 0u);
}

// A thread's own count tells the hits of what it read, whatever other
// threads hit meanwhile; resetting the process's counts leaves it.
TEST(QELLimits, EachThreadCountsItsOwnHits)
{
  TLimitGuard guard;
  // Taken as a starting value instead of expecting 0: ResetHits leaves thread counts alone, so
  // earlier tests on this thread may have added to it.
  const uint64_t mine = QELLimitThreadHits(TQELLimit::ImagePixels);
  std::thread other([] {
    // A new thread starts from zero, whatever the main thread has counted.
    EXPECT_EQ(QELLimitThreadHits(TQELLimit::ImagePixels), 0u);
    for (int i = 0; i < 5; ++i) QELLimitHit(TQELLimit::ImagePixels);
    EXPECT_EQ(QELLimitThreadHits(TQELLimit::ImagePixels), 5u);
  });
  // The join comes first so that all five hits are in before the process count is compared.
  other.join();
  EXPECT_EQ(QELLimitThreadHits(TQELLimit::ImagePixels), mine);
  QELLimitHit(TQELLimit::ImagePixels);
  EXPECT_EQ(QELLimitThreadHits(TQELLimit::ImagePixels), mine + 1);
  // The process count adds up both threads: five hits there and one here.
  EXPECT_TRUE(OnlyHit(TQELLimit::ImagePixels, 6));
  QELLimitSettings().ResetHits();
  EXPECT_EQ(QELLimitThreadHits(TQELLimit::ImagePixels), mine + 1);
}

// Readers on other threads keep working while the host changes limits:
// every read sees one of the values set, and no hit is lost.
TEST(QELLimits, ConcurrentReadsSetsAndHits)
{
  TLimitGuard guard;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // Atomic because all the threads may write it while they run; the verdict is read once they have
  // ended.
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, since the loop goes on changing it while the threads run.
    // The flag is captured by reference and outlives them thanks to the joins below.
    threads.emplace_back([t, &bad] {
      for (int i = 0; i < kRounds; ++i) {
        // Only the first thread writes; the others just read and count.
        if (t == 0) QELLimitSettings().Set(TQELLimit::ImagePixels, (i % 2) ? 1000 : 2000);
        const int64_t v = QELLimit(TQELLimit::ImagePixels);
        // The default is a valid answer too, because a reader may get in before the first Set.
        if (v != 1000 && v != 2000 && v != 100'000'000) bad = true;
        QELLimitHit(TQELLimit::ImagePixels);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_FALSE(bad);
  // 4 * 20000 = 80000 hits; a counter that was not incremented atomically would fall short.
  EXPECT_TRUE(OnlyHit(TQELLimit::ImagePixels, uint64_t(kThreads) * kRounds));
}

// ---- limits the platform layer enforces -----------------------------------------

TEST(QELLimits, MemoryStreamsStopGrowingAtTheLimit)
{
  TLimitGuard guard(TQELLimit::MemoryStreamBytes, 100);
  const std::string kMessage = "Out of memory while expanding memory stream";
  TMemoryStream grown;
  // The limit is inclusive: 100 bytes pass without a hit, 101 raise.
  grown.SetSize(100);  // up to the limit is fine
  EXPECT_TRUE(OnlyHit(TQELLimit::MemoryStreamBytes, 0));
  try {
    grown.SetSize(101);
    ADD_FAILURE() << "grew beyond the limit";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.what(), kMessage);
  }
  // The refused call left the stream at the size it had.
  EXPECT_EQ(grown.GetSize(), 100);
  EXPECT_TRUE(OnlyHit(TQELLimit::MemoryStreamBytes, 1));

  // Writing past the end grows the stream through the same check.
  TMemoryStream written;
  // Hits add up through this test, so each refusal raises the expected count by one: 1, 2, then 3.
  const std::string bytes(150, 'x');
  EXPECT_THROW(written.WriteString(bytes), EStreamError);
  EXPECT_TRUE(OnlyHit(TQELLimit::MemoryStreamBytes, 2));

  // Loading another stream checks its size before copying.
  TReadOnlyMemoryStream source(bytes.data(), int64_t(bytes.size()));
  TMemoryStream loaded;
  try {
    loaded.LoadFromStream(source);
    ADD_FAILURE() << "loaded beyond the limit";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.what(), kMessage);
  }
  // Nothing was copied: the target is still empty after the refusal.
  EXPECT_EQ(loaded.GetSize(), 0);
  EXPECT_TRUE(OnlyHit(TQELLimit::MemoryStreamBytes, 3));
}

TEST(QELLimits, IniFilesBeyondTheLimitAreRefused)
{
  const std::string path = qeltest::TempDir() + "/big.ini";
  // 8 bytes of section and key, 200 of value and a line end make 209, well over the limit of 100.
  qeltest::WriteFile(path, "[s]\nkey=" + std::string(200, 'v') + "\n");
  {
    // Kept in an inner block so that the low limit ends before the same file is read again under
    // the defaults.
    TLimitGuard guard(TQELLimit::IniFileBytes, 100);
    try {
      // The constructor itself reads the file, so the refusal comes from here.
      TIniFile ini(U16(path));
      ADD_FAILURE() << "read beyond the limit";
    } catch (const EQELLimitError& e) {
      EXPECT_EQ(e.Message(), u"File \"" + U16(path) + u"\" is larger than 100 bytes");
      EXPECT_EQ(e.Source(), U16(path));
      // The offset is the limit where reading had to stop, not the size of the file.
      EXPECT_EQ(e.Offset(), 100);
    }
    EXPECT_TRUE(OnlyHit(TQELLimit::IniFileBytes));
  }
  TLimitGuard defaults;
  TIniFile ini(U16(path));
  EXPECT_EQ(ini.ReadString(u"s", u"key", u"").size(), 200u);
  // Also shows that the hit from the refused read no longer counts.
  EXPECT_TRUE(OnlyHit(TQELLimit::IniFileBytes, 0));
}

// Reports of dropped content go to the innermost report open on the
// thread, each limit once per report; without a report they go nowhere.
TEST(QELLimits, DropReportsReachTheInnermostReportOncePerLimit)
{
  QELLimitDropped(TQELLimit::XmlDepth, u"unheard");
  // Declared ahead of the reports because their callbacks append to these by reference.
  std::vector<std::u16string> outer, inner;
  {
    TQELLimitDropReport a([&](TQELLimit ALimit, const std::u16string& AText) {
      outer.push_back(std::u16string(QELLimitInfo(ALimit).Key) + u": " + AText);
    });
    QELLimitDropped(TQELLimit::XmlDepth, u"deep");
    // Same limit, same report: swallowed, so "deeper" appears in neither list.
    QELLimitDropped(TQELLimit::XmlDepth, u"deeper");
    {
      // Takes over while it is open; what it hears is not passed on to the outer report.
      TQELLimitDropReport b([&](TQELLimit, const std::u16string& AText) { inner.push_back(AText); });
      QELLimitDropped(TQELLimit::XmlDepth, u"inner deep");
      QELLimitDropped(TQELLimit::PictureBytes, u"big");
      EXPECT_EQ(b.Count(), 2);
    }
    // The inner report is closed, so the outer one hears again. PictureBytes is new to it, because
    // each report remembers only the limits it was told of itself. That makes its count 2.
    QELLimitDropped(TQELLimit::PictureBytes, u"big again");
    EXPECT_EQ(a.Count(), 2);
  }
  QELLimitDropped(TQELLimit::PictureBytes, u"unheard");
  EXPECT_EQ(outer, (std::vector<std::u16string>{u"XmlDepth: deep", u"PictureBytes: big again"}));
  EXPECT_EQ(inner, (std::vector<std::u16string>{u"inner deep", u"big"}));
}

}  // namespace
