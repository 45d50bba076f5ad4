// The macOS platform hooks, the in-process clipboard and the package entry
// points with their unit table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/macos/QELPlatform_Mac.h"
#include "TestSupport.h"

namespace {

// Keeps the process-wide hooks and objects of the test process's own back
// end and puts them back afterwards.
class PlatformMacScope : public ::testing::Test {
 protected:
  void SetUp() override
  {
    FFactory = G_QELClassFactory;
    FPrinter = G_QELPrinter;
    FClipboard = G_QELClipboard;
    FFonts = QELGetAvailableFonts;
    FOpen = QELOpenURL;
    FPath = QELPathToUrl;
    FDecode = QELDecodeURL;
    FPPIX = QELScreenPPIX;
    FPPIY = QELScreenPPIY;
    FPaper = QELPrinterPaperSize;
  }
  void TearDown() override
  {
    while (QELMacPackageLoadCount() > 0) Finalize();
    G_QELClassFactory = FFactory;
    G_QELPrinter = FPrinter;
    G_QELClipboard = FClipboard;
    QELGetAvailableFonts = FFonts;
    QELOpenURL = FOpen;
    QELPathToUrl = FPath;
    QELDecodeURL = FDecode;
    QELScreenPPIX = FPPIX;
    QELScreenPPIY = FPPIY;
    QELPrinterPaperSize = FPaper;
  }

  TQELClassFactory FFactory;
  TQELPrinter* FPrinter = nullptr;
  TQELClipboard* FClipboard = nullptr;
  TQELGetAvailableFonts FFonts;
  TQELOpenURL FOpen;
  TQELPathToUrl FPath;
  TQELDecodeURL FDecode;
  TQELScreenPPIX FPPIX;
  TQELScreenPPIY FPPIY;
  TQELPrinterPaperSize FPaper;
};

using PlatformMac = PlatformMacScope;

TEST_F(PlatformMac, TheFontListIsAppendedAsTheFontManagerGivesIt)
{
  TStringList list;
  list.Add(u"Already there");
  QELGetAvailableFonts_Mac(list);
  const int32_t once = list.Count();
  ASSERT_GT(once, 3);
  EXPECT_EQ(list[0], u"Already there");
  QELGetAvailableFonts_Mac(list);
  ASSERT_EQ(list.Count(), 2 * once - 1);  // every name twice, nothing sorted or merged
  for (int32_t i = 1; i < once; ++i) EXPECT_EQ(list[i], list[i + once - 1]);
  EXPECT_GE(list.IndexOf(u"Arial"), 0);
  EXPECT_GE(list.IndexOf(u"Calibri"), 0);
}

TEST_F(PlatformMac, TheOtherHooksAnswerTheirFixedValues)
{
  EXPECT_EQ(QELScreenPPIX_Mac(), 72);
  EXPECT_EQ(QELScreenPPIY_Mac(), 72);
  EXPECT_EQ(QELPathToUrl_Mac(u"/tmp/a b.docx"), u"");
  QELOpenURL_Mac(u"https://example.com");
  std::u16string scheme = u"s", host = u"h", user = u"u", pass = u"p", path = u"/x", extra = u"?q";
  EXPECT_FALSE(QELDecodeURL_Mac(u"https://user:pw@example.com/a?b", scheme, host, user, pass, path, extra));
  EXPECT_EQ(scheme, u"s");
  EXPECT_EQ(host, u"h");
  EXPECT_EQ(user + pass + path + extra, u"");
  double w = 210, h = 297;
  EXPECT_FALSE(QELPrinterPaperSize_Mac(w, h));
  EXPECT_EQ(w, 210);
  EXPECT_EQ(h, 297);
}

// Copy and paste within the process: what an editor writes between
// OpenWrite and Close is read back in every format; nothing raises.
TEST_F(PlatformMac, TheClipboardKeepsWhatWasCopiedInTheProcess)
{
  TQELClipboardMac cb;
  EXPECT_TRUE(cb.GetOkCopyFormats().Empty());
  EXPECT_TRUE(cb.GetOkPasteFormats().Empty());
  EXPECT_EQ(cb.GetWriteId(), 0);
  EXPECT_EQ(cb.GetReadId(), 0);
  EXPECT_FALSE(cb.IsInternal());
  EXPECT_EQ(cb.GetAsText(), u"");
  EXPECT_EQ(cb.GetAsStreamRTF(), nullptr);
  const TQELHasClipboardFormat none = cb.Formats();
  for (bool b : none) EXPECT_FALSE(b);

  cb.OpenWrite();
  TMemoryStream rtf;
  rtf.WriteBuffer("{\\rtf1 x}", 9);
  rtf.SetPosition(0);
  cb.SetAsStreamRTF(rtf);
  cb.SetAsText(u"Gr\u00FC\u00DFe");
  cb.SetAsHTML(u"<b>x</b>");
  TMemoryStream bmp;
  bmp.WriteBuffer("BM..", 4);  // read from the start whatever the position
  cb.SetAsStreamBMP(bmp);
  cb.Close();

  cb.OpenRead();
  EXPECT_TRUE(cb.IsInternal());
  EXPECT_EQ(cb.GetReadId(), cb.GetWriteId());
  EXPECT_EQ(cb.GetAsText(), u"Gr\u00FC\u00DFe");
  EXPECT_EQ(cb.GetAsHTML(), u"<b>x</b>");
  std::unique_ptr<TStream> back = cb.GetAsStreamRTF();
  ASSERT_NE(back, nullptr);
  std::string bytes(static_cast<size_t>(back->GetSize()), '\0');
  back->ReadBuffer(bytes.data(), back->GetSize());
  EXPECT_EQ(bytes, "{\\rtf1 x}");
  EXPECT_EQ(cb.GetAsStreamBMP()->GetSize(), 4);
  std::unique_ptr<TStream> text = cb.GetAsStreamText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetSize(), 7);  // UTF-8
  cb.Close();
  const TQELHasClipboardFormat has = cb.Formats();
  EXPECT_TRUE(has[acfRTF]);
  EXPECT_TRUE(has[acfText]);
  EXPECT_TRUE(has[acfHTML]);
  EXPECT_TRUE(has[acfBitmap]);
  EXPECT_FALSE(has[acfMetafile]);
  EXPECT_TRUE(cb.HasFormat(int32_t(acfRTF)));
  EXPECT_TRUE(cb.HasFormat(u"rtf"));
  EXPECT_FALSE(cb.HasFormat(u"Metafile"));
  EXPECT_FALSE(cb.HasFormat(u"unknown"));
  cb.OpenWrite();  // a new copy replaces everything
  cb.Close();
  EXPECT_EQ(cb.GetAsText(), u"");
  EXPECT_EQ(cb.GetWriteId(), 2);
}

TEST_F(PlatformMac, TheUnitTableListsTheBackEndUnitsInStartOrder)
{
  const TQELPackageInfoTable* t = GetPackageInfoTable();
  ASSERT_NE(t, nullptr);
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < t->UnitCount; ++i) {
    names.push_back(t->Units[i].Name);
    // Every unit is linked in with both routines; none is skipped.
    EXPECT_NE(t->Units[i].Initialization, nullptr) << U8(t->Units[i].Name);
    EXPECT_NE(t->Units[i].Finalization, nullptr) << U8(t->Units[i].Name);
  }
  const std::vector<std::u16string> expected = {u"QELPlatform_Mac", u"QELGDI_Mac",   u"QELFMX",     u"QELComponentFMX",
                                                u"QELPreviewFmx",   u"VersoFmx",     u"VersoRegFmx"};
  EXPECT_EQ(names, expected);
}

// Initialize twice starts each unit once; the hooks and the clipboard are
// in place after the first; the last Finalize ends the units.
TEST_F(PlatformMac, UnitsStartOnceAndFinishOnTheLastFinalize)
{
  G_QELClipboard = nullptr;
  QELScreenPPIX = nullptr;
  Initialize();
  EXPECT_EQ(QELMacPackageLoadCount(), 1);
  EXPECT_TRUE(QELMacUnitRunning(u"QELPlatform_Mac"));
  EXPECT_TRUE(QELMacUnitRunning(u"QELGDI_Mac"));
  TQELClipboard* first = G_QELClipboard;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, QELClipboardMac());
  ASSERT_TRUE(QELScreenPPIX);
  EXPECT_EQ(QELScreenPPIX(), 72);
  EXPECT_EQ(QELScreenPPIY(), 72);
  Initialize();
  EXPECT_EQ(QELMacPackageLoadCount(), 2);
  EXPECT_EQ(G_QELClipboard, first);  // not started again
  Finalize();
  EXPECT_TRUE(QELMacUnitRunning(u"QELPlatform_Mac"));
  EXPECT_EQ(G_QELClipboard, first);
  Finalize();
  EXPECT_FALSE(QELMacUnitRunning(u"QELPlatform_Mac"));
  EXPECT_FALSE(QELMacUnitRunning(u"QELGDI_Mac"));
  EXPECT_EQ(G_QELClipboard, nullptr);
  EXPECT_EQ(QELClipboardMac(), nullptr);
  EXPECT_TRUE(QELScreenPPIX);  // the hooks keep their values
  Finalize();                  // one too many: nothing
  EXPECT_EQ(QELMacPackageLoadCount(), 0);
}

}  // namespace
