// The hooks of the Linux back end: URL policy, paper size, resolution,
// class factory, install/remove, printer and timers. The operating system's
// side (fonts, URLs, paper) is tested in Tests/Platform/Linux.
#include "QEL/windows/QELPlatform_Linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Fonts_Linux.h"
#include "Platform/Linux/Url_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/windows/QELGDI_Win.h"
#include "QEL/windows/QELPlatform_Win.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// Restores the back-end settings a test changes.
class SettingsGuard {
 public:
  // The copy is taken here, so a test declares its guard before it changes a setting; whatever was
  // changed earlier would be saved as the original.
  SettingsGuard() : FSaved(QELLinuxSettings()) {}
  // Assigning the whole struct back also drops the hooks. Tests install lambdas that capture their
  // locals by reference, and one left behind would refer to variables that are gone.
  ~SettingsGuard() { QELLinuxSettings() = FSaved; }

 private:
  TQELLinuxSettings FSaved;
};

// ---- URLs --------------------------------------------------------------------------

TEST(PlatformLinuxURL, OnlyWebAndMailSchemesAreOpened)
{
  SettingsGuard guard;
  std::vector<std::vector<std::string>> spawned;
  // Records the argument vector instead of starting a program, and reports success, so no browser
  // or mail client opens during the test.
  QELLinuxSettings().SpawnHook = [&](const std::vector<std::string>& AArgv) {
    spawned.push_back(AArgv);
    return true;
  };
  struct {
    const char16_t* URL;
    bool Opened;
  } cases[] = {
      {u"http://example.com/", true},
      {u"HTTPS://example.com/a?b=c", true},
      {u"MailTo:someone@example.com", true},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"ftp://example.com/", false},
      {u"smb://server/share", false},
      {u"/usr/bin/xterm", false},
      {u"--help", false},
      {u"http://example.com/\n--new-window", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    // Emptied per case, so the counts below belong to this URL alone.
    spawned.clear();
    EXPECT_EQ(QELLinuxOpenURL(c.URL), c.Opened) << U8(c.URL);
    QELOpenURL(c.URL);  // the installed hook decides alike
    if (c.Opened) {
      // One entry from the direct call and one from the hook. It is an assertion because the next
      // check indexes the first entry.
      ASSERT_EQ(spawned.size(), 2u);
      // No shell: the opener gets the URL as one argument.
      EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", U8(c.URL)}));
    } else {
      EXPECT_TRUE(spawned.empty()) << U8(c.URL);
    }
  }
}

TEST(PlatformLinuxURL, HostHookGetsEveryURL)
{
  SettingsGuard guard;
  std::vector<std::u16string> seen;
  QELLinuxSettings().OpenURLHook = [&](const std::u16string& AURL) { seen.push_back(AURL); };
  // Fails the test if reached: with a host hook set, nothing may be spawned, not even for the http
  // URL that would otherwise be opened.
  QELLinuxSettings().SpawnHook = [](const std::vector<std::string>&) -> bool {
    ADD_FAILURE() << "spawned although the host hooks URLs";
    return false;
  };
  // The back end's own policy refuses this scheme, yet the host still gets the URL: with a host
  // hook in place, the choice of what to open is the host's.
  QELOpenURL(u"file:///etc/passwd");
  QELOpenURL(u"http://example.com/");
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"file:///etc/passwd", u"http://example.com/"}));
}

// ---- paper, resolution --------------------------------------------------------------

TEST(PlatformLinuxPaper, HookAnswersSettingsFirstAndAlwaysTrue)
{
  SettingsGuard guard;
  ASSERT_TRUE(QELPrinterPaperSize);
  QELLinuxSettings().PaperWidthMM = 100;
  QELLinuxSettings().PaperHeightMM = 150;
  double w = 0, h = 0;
  EXPECT_TRUE(QELPrinterPaperSize(w, h));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 150);
  // Clearing the width alone is enough to leave the configured paper, though the height is still
  // 150. The size then depends on the system, so only its sign is checked.
  QELLinuxSettings().PaperWidthMM = 0;
  EXPECT_TRUE(QELPrinterPaperSize(w, h));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST(PlatformLinux, ScreenResolutionFromSettings)
{
  SettingsGuard guard;
  EXPECT_EQ(QELScreenPPIX(), 96);
  EXPECT_EQ(QELScreenPPIY(), 96);
  QELLinuxSettings().ScreenPPIX = 120;
  QELLinuxSettings().ScreenPPIY = 144;
  EXPECT_EQ(QELScreenPPIX(), 120);
  EXPECT_EQ(QELScreenPPIY(), 144);
}

// ---- class factory, install / remove --------------------------------------------------

// The installed hooks answer what the platform layer's functions answer.
TEST(PlatformLinux, HooksReachThePlatformFunctions)
{
  ASSERT_TRUE(QELGetAvailableFonts && QELDecodeURL && QELPathToUrl);
  TStringList hooked, direct;
  QELGetAvailableFonts(hooked);
  QELLinuxGetAvailableFonts(direct);
  // Without this check, two empty lists would pass the comparison below.
  EXPECT_GT(hooked.Count(), 0);
  EXPECT_EQ(hooked.GetText(), direct.GetText());

  std::u16string parts[6];
  // The port stays with the host, and the query and fragment come back as one part with their
  // leading marks, while the separators around scheme, user and password are dropped.
  ASSERT_TRUE(QELDecodeURL(u"https://u:p@example.com:81/a?q#f", parts[0], parts[1], parts[2], parts[3], parts[4],
                           parts[5]));
  const std::u16string expected[6] = {u"https", u"example.com:81", u"u", u"p", u"/a", u"?q#f"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i], expected[i]) << i;
  EXPECT_EQ(QELPathToUrl(u"/tmp/a b"), QELLinuxPathToUrl(u"/tmp/a b"));
}


TEST(PlatformLinux, ClassFactoryMakesBitmapsMetafilesAndTimersOnly)
{
  EXPECT_NE(dynamic_cast<TQELBitmapVcl*>(QELCreate<TQELBitmap>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELMetafileVcl*>(QELCreate<TQELMetafile>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELTimerVcl*>(QELCreate<TQELTimer>().get()), nullptr);
  // "TQELGDI" is made too, by the drawing device's registration (TestQELGDIWin.cpp).
  for (const char16_t* name : {u"TQELBitmapVcl", u"TQELPrinter", u""}) {
    try {
      QELCreateObject(name);
      // Reached only when the factory returned an object instead of throwing. The concrete name
      // TQELBitmapVcl has to fail too: the factory goes by the abstract name, TQELBitmap.
      ADD_FAILURE() << "created " << U8(name);
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), u"Don't know how to create class " + std::u16string(name));
    }
  }
}

TEST(PlatformLinux, LaterPartsRegisterTheirClasses)
{
  struct TFakeDevice : TObject {};
  // Replaces the drawing device's registration for the whole process, which is why it has to be
  // put back at the end of the test.
  QELLinuxRegisterClass(u"TQELGDI", [] { return std::make_unique<TFakeDevice>(); });
  QELLinuxRegisterClass(u"TQELBitmap", [] { return std::make_unique<TFakeDevice>(); });  // refused
  EXPECT_NE(dynamic_cast<TFakeDevice*>(QELCreateObject(u"TQELGDI").get()), nullptr);
  // The built-in class still answers, so a registration cannot take over a name the back end makes
  // itself.
  EXPECT_NE(dynamic_cast<TQELBitmapVcl*>(QELCreate<TQELBitmap>().get()), nullptr);
  // A null maker removes the registration, after which the name is as unknown as one never
  // registered.
  QELLinuxRegisterClass(u"TQELGDI", nullptr);
  EXPECT_THROW(QELCreateObject(u"TQELGDI"), QELException);
  QELGDIWinRegister();  // the drawing device again, for the tests after this one
  EXPECT_NE(dynamic_cast<TQELGDIWin*>(QELCreateObject(u"TQELGDI").get()), nullptr);
}

TEST(PlatformLinux, InstallAndRemoveAreIdempotent)
{
  // Kept to compare identity: a second install must not replace objects that others may already
  // point to.
  TQELClipboard* clipboard = G_QELClipboard;
  TQELPrinter* printer = G_QELPrinter;
  ASSERT_NE(clipboard, nullptr);
  ASSERT_NE(printer, nullptr);
  QELInstallLinuxBackend();  // again: the same objects stay
  EXPECT_EQ(G_QELClipboard, clipboard);
  EXPECT_EQ(G_QELPrinter, printer);

  QELRemoveLinuxBackend();
  QELRemoveLinuxBackend();
  EXPECT_EQ(G_QELClipboard, nullptr);
  EXPECT_EQ(G_QELPrinter, nullptr);
  EXPECT_FALSE(G_QELClassFactory);
  EXPECT_FALSE(QELGetAvailableFonts);
  EXPECT_FALSE(QELOpenURL);
  EXPECT_FALSE(QELPathToUrl);
  EXPECT_FALSE(QELDecodeURL);
  EXPECT_FALSE(QELScreenPPIX);
  EXPECT_FALSE(QELScreenPPIY);
  EXPECT_FALSE(QELPrinterPaperSize);
  EXPECT_THROW(QELCreate<TQELBitmap>(), QELException);

  // Later tests in the same program need the back end again. The objects may be new ones, so they
  // are checked for presence and not against the old pointers.
  QELInstallLinuxBackend();
  EXPECT_NE(G_QELClipboard, nullptr);
  EXPECT_NE(G_QELPrinter, nullptr);
  EXPECT_TRUE(G_QELClassFactory && QELGetAvailableFonts && QELOpenURL && QELPathToUrl && QELDecodeURL &&
              QELScreenPPIX && QELScreenPPIY && QELPrinterPaperSize);
}

// ---- timers --------------------------------------------------------------------------------

class TimerTest : public ::testing::Test {
 protected:
  // The loop is shared by the whole program and this clock captures the fixture, so TearDown has
  // to take it out before the fixture is destroyed.
  void SetUp() override { QELTimerLoop().SetClock([this] { return FNow; }); }
  void TearDown() override { QELTimerLoop().SetClock(nullptr); }
  int64_t FNow = 1000;
};

TEST_F(TimerTest, FiresOnTheTestClock)
{
  TQELTimerLoop& loop = QELTimerLoop();
  auto timer = QELCreate<TQELTimer>();
  int ticks = 0;
  TObject* sender = nullptr;
  timer->SetOnTimer([&](TObject* ASender) {
    ++ticks;
    sender = ASender;
  });
  EXPECT_EQ(timer->GetTimeout(), 1000);  // enabled from creation, 1000 ms
  timer->SetTimeout(300);
  timer->SetTag(7);
  EXPECT_EQ(timer->GetTag(), 7);
  // Setting the interval restarts the wait from the current clock: 1000 + 300 makes the timer due
  // at 1300.
  EXPECT_EQ(loop.NextTimeout(), 300);

  FNow = 1299;
  EXPECT_EQ(loop.ProcessTimers(), 0);
  EXPECT_EQ(loop.NextTimeout(), 1);
  FNow = 1300;
  // Due at exactly 1300, not one millisecond later; the next tick is then set for 1600.
  EXPECT_EQ(loop.ProcessTimers(), 1);
  EXPECT_EQ(sender, timer.get());
  // Long overdue: one tick, not one per missed interval.
  FNow = 5000;
  EXPECT_EQ(loop.ProcessTimers(), 1);
  EXPECT_EQ(ticks, 2);
  // The next wait counts from the moment of processing, 5000, not from the old rhythm: steps of
  // 300 from 1600 would give 5200 and leave only 200.
  EXPECT_EQ(loop.NextTimeout(), 300);

  timer->SetTimeout(0);  // stopped
  FNow = 10000;
  EXPECT_EQ(loop.ProcessTimers(), 0);
  // -1 means no timer is waiting, which also requires that no other timer in the shared loop is
  // running.
  EXPECT_EQ(loop.NextTimeout(), -1);
}

TEST_F(TimerTest, HandlersMayFreeTimers)
{
  TQELTimerLoop& loop = QELTimerLoop();
  // Other timers may already be in the shared loop, so later counts are taken relative to this
  // one.
  const int32_t before = loop.Count();
  auto first = QELCreate<TQELTimer>();
  auto second = QELCreate<TQELTimer>();
  auto third = QELCreate<TQELTimer>();
  std::vector<int> order;
  first->SetTimeout(100);
  second->SetTimeout(100);
  third->SetTimeout(50);
  // The first to fire frees itself and the next one due.
  third->SetOnTimer([&](TObject*) {
    order.push_back(3);
    // Frees the timer whose handler is running. The next line still uses the handler's captures,
    // so the loop must keep the handler alive until it returns.
    third.reset();
    first.reset();
  });
  first->SetOnTimer([&](TObject*) { order.push_back(1); });
  second->SetOnTimer([&](TObject*) {
    order.push_back(2);
    // A call from inside a handler returns at once with 0, so a handler that pumps the loop cannot
    // start further ticks.
    EXPECT_EQ(QELTimerLoop().ProcessTimers(), 0);  // no nesting
  });
  // All three are due now: the third since +50, so it goes first, and the others at exactly +100.
  FNow += 100;
  // Two ticks, not three: the first timer was due in this same pass but was freed before its turn,
  // so the loop must not touch it.
  EXPECT_EQ(loop.ProcessTimers(), 2);
  EXPECT_EQ(order, (std::vector<int>{3, 2}));
  EXPECT_EQ(loop.Count(), before + 1);
  second.reset();
  EXPECT_EQ(loop.Count(), before);
}

TEST_F(TimerTest, KillFlagIsKeptForTheOwner)
{
  auto timer = QELCreate<TQELTimer>();
  EXPECT_FALSE(timer->GetKillTimer());
  // Only storage is checked: the flag starts false and reads back true, with no timer processing
  // in between.
  timer->SetKillTimer(true);
  EXPECT_TRUE(timer->GetKillTimer());
}

}  // namespace
