// The hooks of the Linux back end: fonts, URL services, paper size,
// resolution, class factory, install/remove, printer and timers.
#include "Platform/Linux/QELPlatform_Linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "Platform/Linux/QELBitmap_Linux.h"
#include "Platform/Linux/QELClipboard_Linux.h"
#include "Platform/Linux/QELPrinter_Linux.h"
#include "Platform/Linux/QELTimer_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

// Restores the back-end settings a test changes.
class SettingsGuard {
 public:
  // Takes a copy of the whole shared settings object, hooks included. Create the guard before
  // changing any setting, or the changed value is what gets restored.
  SettingsGuard() : FSaved(QELLinuxSettings()) {}
  // Runs on an early return from a failed ASSERT too, so hooks that capture a test's locals by
  // reference don't stay behind in the shared settings for later tests.
  ~SettingsGuard() { QELLinuxSettings() = FSaved; }

 private:
  TQELLinuxSettings FSaved;
};

// ---- fonts -----------------------------------------------------------------------

std::set<std::u16string> FcListFamilies()
{
  // A set, because fc-list can print the same family for several font files.
  std::set<std::u16string> out;
  const std::string text = qeltest::RunCommand("fc-list : family");
  std::string name;
  // Ends the current name. Empty names are dropped, so a blank line or a doubled separator adds
  // nothing.
  auto flush = [&] {
    if (!name.empty()) out.insert(U16(name));
    name.clear();
  };
  // Splits at unescaped commas and newlines: the text "Foo\-Bar,Baz" followed by a newline gives
  // "Foo-Bar" and "Baz". Stepping i past the escaped character keeps an escaped comma inside its
  // name.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      name.push_back(text[++i]);  // fc-list escapes '-', ':', ',' and '\'
    } else if (c == ',' || c == '\n') {
      flush();
    } else {
      name.push_back(c);
    }
  }
  // Picks up a last name that no newline follows; after a final newline the name is empty and this
  // adds nothing.
  flush();
  return out;
}

// Builds the expected set from fc-list's own output, so the test needs no fixed list of fonts and
// adapts to the machine it runs on.
TEST(PlatformLinuxFonts, ListsTheFamiliesFontconfigKnowsPlusWindowsTwins)
{
  if (!qeltest::HaveProgram("fc-list")) GTEST_SKIP() << "fc-list not available";
  TStringList list;
  list.Add(u"Existing");
  ASSERT_TRUE(QELGetAvailableFonts);
  QELGetAvailableFonts(list);
  // Needs at least one family besides the entry put in beforehand, and stops the test before
  // list[0] is read from an empty list.
  ASSERT_GT(list.Count(), 1);
  EXPECT_EQ(list[0], u"Existing");  // the hook adds, it does not clear

  // Starts at 1 to leave out "Existing". A failed insert means a duplicate, which the set
  // comparison at the end would otherwise hide.
  std::set<std::u16string> ours;
  for (int32_t i = 1; i < list.Count(); ++i) EXPECT_TRUE(ours.insert(list[i]).second) << U8(list[i]) << " twice";
  const std::set<std::u16string> fc = FcListFamilies();
  const std::pair<const char16_t*, const char16_t*> twins[] = {
      {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"},
      {u"Courier New", u"Liberation Mono"},      {u"Calibri", u"Carlito"},
      {u"Cambria", u"Caladea"},
  };
  // An alias is expected only where its twin is installed: with Liberation Sans present, "Arial"
  // must be listed, without it the alias must not appear unless fc-list itself reports it. If both
  // sources give the name, the set still holds it once.
  std::set<std::u16string> expected = fc;
  for (const auto& [alias, twin] : twins)
    if (fc.count(twin)) expected.insert(alias);
  EXPECT_EQ(ours, expected);
}

// ---- URLs --------------------------------------------------------------------------

struct TDecodeCase {
  // The empty defaults let a row for a refused URL give just the URL and false.
  const char16_t* URL;
  bool Ok;
  const char16_t* Scheme = u"";
  const char16_t* Host = u"";
  const char16_t* User = u"";
  const char16_t* Password = u"";
  const char16_t* Path = u"";
  const char16_t* Extra = u"";
};

const TDecodeCase kDecodeCases[] = {
    {u"http://user:pw@Example.com:8080/a/b.html?x=1&y=2#top", true, u"http", u"Example.com:8080", u"user", u"pw",
     u"/a/b.html", u"?x=1&y=2#top"},
    {u"https://example.com", true, u"https", u"example.com", u"", u"", u"", u""},
    {u"HTTP://EXAMPLE.COM/", true, u"HTTP", u"EXAMPLE.COM", u"", u"", u"/", u""},
    {u"http://example.com#frag", true, u"http", u"example.com", u"", u"", u"", u"#frag"},
    {u"http://example.com?q", true, u"http", u"example.com", u"", u"", u"", u"?q"},
    {u"ftp://anonymous@ftp.example.org/pub/file.txt", true, u"ftp", u"ftp.example.org", u"anonymous", u"",
     u"/pub/file.txt", u""},
    {u"http://[::1]:80/x", true, u"http", u"[::1]:80", u"", u"", u"/x", u""},
    {u"file:///tmp/a%20b.txt", true, u"file", u"", u"", u"", u"/tmp/a%20b.txt", u""},
    {u"http://a@b@host/", true, u"http", u"host", u"a@b", u"", u"/", u""},
    {u"http://h\u00E9te.example/p\u00E5th", true, u"http", u"h\u00E9te.example", u"", u"", u"/p\u00E5th", u""},
    {u"svn+ssh://host/repo", true, u"svn+ssh", u"host", u"", u"", u"/repo", u""},
    // Not absolute URLs with an authority.
    {u"", false},
    {u"www.example.com", false},
    {u"mailto:someone@example.com", false},
    {u"://host/", false},
    {u"1http://host/", false},
    {u"ht tp://host/", false},
    {u"http://exa mple.com/", false},
    {u"http://host/a b", false},
    {u"http://host\t/", false},
    {u"http://host:80a/", false},
    {u"http://:80/", false},
    {u"http://user@/", false},
    {u"http://ho<st/", false},
    {u"http://[::1/", false},
    {u"http://[::1]x/", false},
    {u"http://ho%zzst/", false},
};

TEST(PlatformLinuxURL, DecodeTable)
{
  ASSERT_TRUE(QELDecodeURL);
  for (const TDecodeCase& c : kDecodeCases) {
    // Filled with "x" so that a part the decoder leaves untouched shows up as an error, both on
    // success and on failure.
    std::u16string scheme = u"x", host = u"x", user = u"x", pw = u"x", path = u"x", extra = u"x";
    const bool ok = QELDecodeURL(c.URL, scheme, host, user, pw, path, extra);
    SCOPED_TRACE(U8(c.URL));
    ASSERT_EQ(ok, c.Ok);
    if (!ok) {
      // The joined string is empty only if all six parts were cleared.
      EXPECT_EQ(scheme + host + user + pw + path + extra, u"");
      continue;
    }
    EXPECT_EQ(scheme, c.Scheme);
    EXPECT_EQ(host, c.Host);
    EXPECT_EQ(user, c.User);
    EXPECT_EQ(pw, c.Password);
    EXPECT_EQ(path, c.Path);
    EXPECT_EQ(extra, c.Extra);
  }
}

TEST(PlatformLinuxURL, PathToUrlIsAPercentEncodedAbsoluteFileUrl)
{
  ASSERT_TRUE(QELPathToUrl);
  // The path is encoded as UTF-8 bytes, so U+00E9 becomes %C3%A9. '#' must become %23, or it would
  // start a fragment; the slashes stay as separators.
  EXPECT_EQ(QELPathToUrl(u"/tmp/a b/\u00E9#1.png"), u"file:///tmp/a%20b/%C3%A9%231.png");
  EXPECT_EQ(QELPathToUrl(u"/x/../y.png"), u"file:///y.png");
  // A relative name is made absolute against a directory the test doesn't know, so just the two
  // ends are compared, each 8 characters long.
  const std::u16string relative = QELPathToUrl(u"pic.png");
  EXPECT_EQ(relative.substr(0, 8), u"file:///");
  EXPECT_EQ(relative.substr(relative.size() - 8), u"/pic.png");
}

TEST(PlatformLinuxURL, OnlyWebAndMailSchemesAreOpened)
{
  SettingsGuard guard;
  std::vector<std::vector<std::string>> spawned;
  // Stands in for starting a process: it records the argument list and reports success, so no
  // browser opens during the test.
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
  // Schemes match in any letter case, as "HTTPS" and "MailTo" show. A good scheme is not enough:
  // the http URL with a line break in it is refused as well.
  for (const auto& c : cases) {
    spawned.clear();
    EXPECT_EQ(QELLinuxOpenURL(c.URL), c.Opened) << U8(c.URL);
    QELOpenURL(c.URL);  // the installed hook decides alike
    if (c.Opened) {
      // Two entries: one from the direct call and one from the installed hook.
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
  // Once this hook is set, the installed QELOpenURL hands over the URL before any scheme check, so
  // even the file: URL refused in the test above arrives here.
  QELLinuxSettings().OpenURLHook = [&](const std::u16string& AURL) { seen.push_back(AURL); };
  QELLinuxSettings().SpawnHook = [](const std::vector<std::string>&) -> bool {
    ADD_FAILURE() << "spawned although the host hooks URLs";
    return false;
  };
  QELOpenURL(u"file:///etc/passwd");
  QELOpenURL(u"http://example.com/");
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"file:///etc/passwd", u"http://example.com/"}));
}

// The real opener path, with a stand-in "xdg-open" first on PATH that
// records its arguments: the URL arrives as one argument and the process is
// collected afterwards.
TEST(PlatformLinuxURL, OpenerIsStartedWithoutShellAndCollected)
{
  SettingsGuard guard;
  const std::string dir = qeltest::TempDir();
  const std::string out = dir + "/args.txt";
  {
    std::ofstream script(dir + "/xdg-open");
    // printf repeats its format for each argument, so the file holds the argument count and then
    // every argument, each followed by '|'. Writing to a .tmp name and renaming it keeps the
    // polling loop below from reading a half-written line.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
           << "\"\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":" + savedPath).c_str(), 1);

  // A shell would split this at the space and the semicolon and run the $(...) part. Arriving
  // unchanged shows that none was involved.
  const std::u16string url = u"http://example.com/a b;$(touch x)";
  EXPECT_TRUE(QELLinuxOpenURL(url));
  setenv("PATH", savedPath.c_str(), 1);

  // Wait (bounded) for the stand-in to finish.
  std::string args;
  // Waits at most about 5 seconds: 500 rounds of 10 ms. A file that doesn't exist yet leaves args
  // empty, which counts as not ready.
  for (int i = 0; i < 500 && args.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, args);
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(args, "1|" + U8(url) + "|");
  // Starts at 1 so that the loop asks at least once. The script may still be exiting after its
  // rename, so the number of running children can take a few rounds to reach 0.
  int running = 1;
  for (int i = 0; i < 500 && running > 0; ++i) {
    running = QELLinuxReapChildren();
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(running, 0);
}

// ---- paper, resolution --------------------------------------------------------------

TEST(PlatformLinuxPaper, NamesAndFallbacks)
{
  double w = 0, h = 0;
  struct {
    const char16_t* Name;
    double W, H;
  } names[] = {{u"a4", 210, 297}, {u"Letter", 215.9, 279.4}, {u" legal ", 215.9, 355.6}, {u"A5", 148, 210}};
  // "Letter" and " legal " show that letter case and surrounding blanks don't matter.
  for (const auto& n : names) {
    ASSERT_TRUE(QELLinuxPaperSizeByName(n.Name, w, h)) << U8(n.Name);
    EXPECT_DOUBLE_EQ(w, n.W);
    EXPECT_DOUBLE_EQ(h, n.H);
  }
  EXPECT_FALSE(QELLinuxPaperSizeByName(u"napkin", w, h));

  const std::string dir = qeltest::TempDir();
  const std::string file = dir + "/papersize";
  // The comment, the blank line and the indent must all be skipped to reach "letter"; the "a4"
  // after it must not be used.
  std::ofstream(file) << "# comment\n\n  letter\na4\n";
  const std::string junk = dir + "/junk";
  std::ofstream(junk) << "napkin\n";

  struct {
    const char16_t* Env;
    std::string File;
    double W, H;
  } cases[] = {
      {u"legal", file, 215.9, 355.6},              // the variable first
      {u"", file, 215.9, 279.4},                   // then the file's first name
      {u"napkin", file, 215.9, 279.4},             // an unknown variable is passed over
      {u"", dir + "/missing", 210, 297},           // else A4
      {u"", junk, 210, 297},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so sizes left from the row before can't make this one pass.
    w = h = 0;
    QELLinuxSystemPaperSize(c.Env, U16(c.File), w, h);
    EXPECT_DOUBLE_EQ(w, c.W) << U8(c.Env) << " " << c.File;
    EXPECT_DOUBLE_EQ(h, c.H);
  }
}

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
  // Width 0 turns the configured width off although the height is still 150. The size then depends
  // on the machine, so it is only checked to be positive.
  QELLinuxSettings().PaperWidthMM = 0;
  EXPECT_TRUE(QELPrinterPaperSize(w, h));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST(PlatformLinux, ScreenResolutionFromSettings)
{
  SettingsGuard guard;
  // Expects the default of 96, so this relies on other tests having restored the settings they
  // changed.
  EXPECT_EQ(QELScreenPPIX(), 96);
  EXPECT_EQ(QELScreenPPIY(), 96);
  QELLinuxSettings().ScreenPPIX = 120;
  QELLinuxSettings().ScreenPPIY = 144;
  EXPECT_EQ(QELScreenPPIX(), 120);
  EXPECT_EQ(QELScreenPPIY(), 144);
}

// ---- class factory, install / remove --------------------------------------------------

TEST(PlatformLinux, ClassFactoryMakesBitmapsMetafilesAndTimersOnly)
{
  EXPECT_NE(dynamic_cast<TQELBitmapLinux*>(QELCreate<TQELBitmap>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELMetafileLinux*>(QELCreate<TQELMetafile>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELTimerLinux*>(QELCreate<TQELTimer>().get()), nullptr);
  // The factory knows the general class names, not those of the implementing classes, hence
  // "TQELBitmapLinux" is refused. "TQELGDI" is unknown as long as nobody has registered it.
  for (const char16_t* name : {u"TQELGDI", u"TQELBitmapLinux", u"TQELPrinter", u""}) {
    try {
      QELCreateObject(name);
      ADD_FAILURE() << "created " << U8(name);
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), u"Don't know how to create class " + std::u16string(name));
    }
  }
}

TEST(PlatformLinux, LaterPartsRegisterTheirClasses)
{
  struct TFakeDevice : TObject {};
  QELLinuxRegisterClass(u"TQELGDI", [] { return std::make_unique<TFakeDevice>(); });
  // A name the back end already serves keeps its own maker; the check on TQELBitmap below proves
  // the fake was not taken.
  QELLinuxRegisterClass(u"TQELBitmap", [] { return std::make_unique<TFakeDevice>(); });  // refused
  EXPECT_NE(dynamic_cast<TFakeDevice*>(QELCreateObject(u"TQELGDI").get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELBitmapLinux*>(QELCreate<TQELBitmap>().get()), nullptr);
  // A null maker withdraws the registration. It also leaves the factory as the test above expects
  // it, whatever order they run in.
  QELLinuxRegisterClass(u"TQELGDI", nullptr);
  EXPECT_THROW(QELCreateObject(u"TQELGDI"), QELException);
}

TEST(PlatformLinux, InstallAndRemoveAreIdempotent)
{
  TQELClipboard* clipboard = G_QELClipboard;
  TQELPrinter* printer = G_QELPrinter;
  ASSERT_NE(clipboard, nullptr);
  ASSERT_NE(printer, nullptr);
  QELInstallLinuxBackend();  // again: the same objects stay
  EXPECT_EQ(G_QELClipboard, clipboard);
  EXPECT_EQ(G_QELPrinter, printer);

  // The second call finds everything already gone and must do no harm.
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

  // Puts the back end back for the tests that follow, which use the global printer and the class
  // factory. The pointers saved at the top must not be used after the removal.
  QELInstallLinuxBackend();
  EXPECT_NE(G_QELClipboard, nullptr);
  EXPECT_NE(G_QELPrinter, nullptr);
  EXPECT_TRUE(G_QELClassFactory && QELGetAvailableFonts && QELOpenURL && QELPathToUrl && QELDecodeURL &&
              QELScreenPPIX && QELScreenPPIY && QELPrinterPaperSize);
}

// ---- printer ----------------------------------------------------------------------------

TEST(PrinterLinux, CountsPagesSizedFromTheirSections)
{
  SettingsGuard guard;
  QELLinuxSettings().PaperWidthMM = 215.9;  // letter
  QELLinuxSettings().PaperHeightMM = 279.4;
  TQELPrinterLinux printer;
  // Gives the printer a section's size in points. Returning false means the object is not a
  // section and has no size to offer.
  printer.SetSEPPageSize([](TObject* ASEP, double& W, double& H) {
    auto* sep = dynamic_cast<TQELSEP*>(ASEP);
    if (!sep) return false;
    W = sep->GetPageWidth();
    H = sep->GetPageHeight();
    return true;
  });
  // Millimetres become points: 215.9 / 25.4 * 72 = 612 and 279.4 / 25.4 * 72 = 792.
  EXPECT_EQ(printer.GetPageWidth(), 612);
  EXPECT_EQ(printer.GetPageHeight(), 792);
  EXPECT_TRUE(printer.GetPortrait());
  EXPECT_FALSE(printer.Printing());

  TQELSEP master(nullptr, nullptr);
  master.SetPageWidth(595.3);
  master.SetPageHeight(841.9);
  TQELSEP landscape(&master, nullptr);
  landscape.SetPageWidth(841.9);
  landscape.SetPageHeight(595.3);
  // Sets no size of its own, so its getters answer with the master's 595.3 by 841.9.
  TQELSEP inherits(&master, nullptr);

  printer.SetTitle(u"Report");
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  EXPECT_EQ(printer.GetPageNumber(), 1);
  printer.NewPage(&landscape);
  // Sizes are rounded to whole points: 841.9 gives 842 and 595.3 gives 595. Being wider than high
  // makes the page landscape.
  EXPECT_EQ(printer.GetPageWidth(), 842);
  EXPECT_EQ(printer.GetPageHeight(), 595);
  EXPECT_FALSE(printer.GetPortrait());
  EXPECT_EQ(printer.GetSEP(), &landscape);
  printer.NewPage(&inherits);
  EXPECT_EQ(printer.GetPageWidth(), 595);
  EXPECT_EQ(printer.GetPageHeight(), 842);
  printer.NewPage(nullptr);  // no section: the size stays
  EXPECT_EQ(printer.GetPageWidth(), 595);
  // BeginDoc opened page 1 and the three NewPage calls added one each, the one without a section
  // included.
  EXPECT_EQ(printer.GetPageNumber(), 4);
  EXPECT_EQ(printer.GetPageCount(), 4);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.GetTitle(), u"Report");
  EXPECT_EQ(printer.Handle(), nullptr);
  EXPECT_EQ(printer._Count(), 0);
  EXPECT_EQ(printer.Fonts()->Count(), 0);

  // The page setters do nothing; orientation swaps the sides.
  printer.SetPageWidth(1);
  printer.SetPageNumber(99);
  EXPECT_EQ(printer.GetPageWidth(), 595);
  EXPECT_EQ(printer.GetPageNumber(), 4);
  // Swaps the sides only when the orientation changes: 595 by 842 becomes 842 wide, and the
  // repeated call leaves it so.
  printer.SetPortrait(false);
  EXPECT_EQ(printer.GetPageWidth(), 842);
  printer.SetPortrait(false);
  EXPECT_EQ(printer.GetPageWidth(), 842);

  printer.BeginDoc();
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
}

TEST(PrinterLinux, NewPageEventReplacesThePage)
{
  TQELPrinterLinux printer;
  int calls = 0;
  TObject* sender = nullptr;
  // With a handler set, NewPage stores the section and calls the handler, but does not advance the
  // page itself; the count stays at the 1 from BeginDoc.
  printer.SetOnNewPage([&](TObject* ASender) {
    ++calls;
    sender = ASender;
  });
  TObject section;
  printer.BeginDoc();
  printer.NewPage(&section);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &printer);
  EXPECT_EQ(printer.GetSEP(), &section);
  EXPECT_EQ(printer.GetPageCount(), 1);  // the event's owner starts the page
}

TEST(PrinterLinux, InstalledPrinterReadsSectionSizes)
{
  // Unlike the printers made in the tests above, this one gets no size callback here, so the sizes
  // below show that installing the back end supplied it.
  ASSERT_NE(G_QELPrinter, nullptr);
  TQELSEP sep(nullptr, nullptr);
  sep.SetPageWidth(300);
  sep.SetPageHeight(400);
  G_QELPrinter->BeginDoc();
  G_QELPrinter->NewPage(&sep);
  EXPECT_EQ(G_QELPrinter->GetPageWidth(), 300);
  EXPECT_EQ(G_QELPrinter->GetPageHeight(), 400);
  G_QELPrinter->EndDoc();
}

// ---- timers --------------------------------------------------------------------------------

class TimerTest : public ::testing::Test {
 protected:
  // The loop is shared by the whole process. The clock lambda captures this fixture, so TearDown
  // has to take it out before the fixture is destroyed.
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
  // Due at 1000 + 300 = 1300, which leaves 1 ms at 1299 and makes the timer fire at exactly 1300.
  EXPECT_EQ(loop.NextTimeout(), 300);

  FNow = 1299;
  EXPECT_EQ(loop.ProcessTimers(), 0);
  EXPECT_EQ(loop.NextTimeout(), 1);
  FNow = 1300;
  EXPECT_EQ(loop.ProcessTimers(), 1);
  EXPECT_EQ(sender, timer.get());
  // Long overdue: one tick, not one per missed interval.
  FNow = 5000;
  EXPECT_EQ(loop.ProcessTimers(), 1);
  EXPECT_EQ(ticks, 2);
  // The next tick counts from the time of processing, 5000 + 300, and not from the missed due time
  // of 1600.
  EXPECT_EQ(loop.NextTimeout(), 300);

  timer->SetTimeout(0);  // stopped
  FNow = 10000;
  EXPECT_EQ(loop.ProcessTimers(), 0);
  // -1 means that no timer is running, as opposed to 0 for one that is due now.
  EXPECT_EQ(loop.NextTimeout(), -1);
}

TEST_F(TimerTest, HandlersMayFreeTimers)
{
  TQELTimerLoop& loop = QELTimerLoop();
  // Counts are compared with this value because the shared loop may already hold other timers.
  const int32_t before = loop.Count();
  auto first = QELCreate<TQELTimer>();
  auto second = QELCreate<TQELTimer>();
  auto third = QELCreate<TQELTimer>();
  std::vector<int> order;
  first->SetTimeout(100);
  second->SetTimeout(100);
  // At 1100 all three are due, but this one was due at 1050 and the others at 1100, so it fires
  // first.
  third->SetTimeout(50);
  // The first to fire frees itself and the next one due.
  third->SetOnTimer([&](TObject*) {
    order.push_back(3);
    // Destroys the timer whose handler is still running, so the loop must not use that timer once
    // the handler returns. first is also due in this pass and has to be dropped before its turn.
    third.reset();
    first.reset();
  });
  first->SetOnTimer([&](TObject*) { order.push_back(1); });
  second->SetOnTimer([&](TObject*) {
    order.push_back(2);
    // A call from inside a handler returns 0 at once and fires nothing.
    EXPECT_EQ(QELTimerLoop().ProcessTimers(), 0);  // no nesting
  });
  FNow += 100;
  // Two ticks, from third and second; first was freed before it could fire.
  EXPECT_EQ(loop.ProcessTimers(), 2);
  EXPECT_EQ(order, (std::vector<int>{3, 2}));
  // Only second is left of the three.
  EXPECT_EQ(loop.Count(), before + 1);
  second.reset();
  EXPECT_EQ(loop.Count(), before);
}

TEST_F(TimerTest, KillFlagIsKeptForTheOwner)
{
  auto timer = QELCreate<TQELTimer>();
  EXPECT_FALSE(timer->GetKillTimer());
  timer->SetKillTimer(true);
  EXPECT_TRUE(timer->GetKillTimer());
}

}  // namespace
