// URL services of the Linux platform layer: splitting, file URLs, the
// default opening policy and the opener process.
#include "Platform/Linux/Url_Linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Ok is the result the decoder should return. The other fields are compared only when Ok is true
// and default to empty strings, so a refused row needs just the URL and false. Rows fill the
// fields by position, so a new field belongs at the end.
struct TDecodeCase {
  const char16_t* URL;
  bool Ok;
  const char16_t* Scheme = u"";
  const char16_t* Host = u"";
  const char16_t* User = u"";
  const char16_t* Password = u"";
  const char16_t* Path = u"";
  const char16_t* Extra = u"";
};

// Expected parts are slices of the input as written: case, percent escapes and non-ASCII letters
// are kept, the port stays in Host, and Extra keeps its leading ? or #. In the first row, user:pw
// splits at the colon, and the query and fragment come back together as ?x=1&y=2#top. In a@b@host
// the last @ ends the user part.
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

TEST(UrlLinux, DecodeTable)
{
  for (const TDecodeCase& c : kDecodeCases) {
    // Each output starts as x, so a part the decoder leaves untouched differs from the expected
    // empty string.
    std::u16string scheme = u"x", host = u"x", user = u"x", pw = u"x", path = u"x", extra = u"x";
    const bool ok = QELLinuxDecodeURL(c.URL, scheme, host, user, pw, path, extra);
    SCOPED_TRACE(U8(c.URL));
    // ASSERT ends the whole table at the first wrong result, because the parts mean nothing then;
    // the EXPECT checks below let later rows run.
    ASSERT_EQ(ok, c.Ok);
    if (!ok) {
      // A refused URL must clear all six outputs. The joined string is empty only if each part is.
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

TEST(UrlLinux, PathToUrlIsAPercentEncodedAbsoluteFileUrl)
{
  // The accented letter becomes its two UTF-8 bytes C3 A9, each escaped. The # must turn into %23,
  // or it would begin a fragment.
  EXPECT_EQ(QELLinuxPathToUrl(u"/tmp/a b/\u00E9#1.png"), u"file:///tmp/a%20b/%C3%A9%231.png");
  // The segment /x/.. cancels out and leaves /y.png.
  EXPECT_EQ(QELLinuxPathToUrl(u"/x/../y.png"), u"file:///y.png");
  // The folder put before a relative name is not fixed here, so only the two ends are compared,
  // eight characters each.
  const std::u16string relative = QELLinuxPathToUrl(u"pic.png");
  EXPECT_EQ(relative.substr(0, 8), u"file:///");
  EXPECT_EQ(relative.substr(relative.size() - 8), u"/pic.png");
}

TEST(UrlLinux, OnlyWebAndMailSchemesMayBeOpened)
{
  // Schemes match in any case, so HTTPS and MailTo pass. An http URL is still refused when it
  // holds a newline or the control character 0x7F.
  struct {
    const char16_t* URL;
    bool MayOpen;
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
      {u"http://example.com/\x7F", false},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QELLinuxURLMayOpen(c.URL), c.MayOpen) << U8(c.URL);
}

// The real opener, with a stand-in "xdg-open" first on PATH that records
// its arguments: the URL arrives as one argument and the process is
// collected afterwards.
TEST(UrlLinux, OpenerIsStartedWithoutShellAndCollected)
{
  const std::string dir = qeltest::TempDir();
  const std::string out = dir + "/args.txt";
  {
    // The inner block closes the script before it is started; Linux does not execute a file that
    // is still open for writing.
    std::ofstream script(dir + "/xdg-open");
    // printf repeats its format, so the count and each argument are followed by a bar. The text
    // goes to a .tmp name and is then renamed, so the polling loop finds either no file or the
    // full line.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
           << "\"\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":" + savedPath).c_str(), 1);

  // A shell would split this at the space and act on the semicolon and the $( ).
  const std::u16string url = u"http://example.com/a b;$(touch x)";
  EXPECT_TRUE(QELLinuxStartOpener({"xdg-open", U8(url)}));
  // The start is checked with EXPECT, so even a failed one reaches this line and later tests get
  // the old PATH back.
  setenv("PATH", savedPath.c_str(), 1);

  // Wait (bounded) for the stand-in to finish.
  std::string args;
  // 500 rounds of 10 ms bound the wait to about five seconds. The file is opened anew each round,
  // since it does not exist until the rename.
  for (int i = 0; i < 500 && args.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, args);
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(args, "1|" + U8(url) + "|");
  int running = 1;
  // The script can still be running after its file has appeared, so the count of children is
  // polled until it drops to 0.
  for (int i = 0; i < 500 && running > 0; ++i) {
    running = QELLinuxReapChildren();
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(running, 0);
  EXPECT_FALSE(QELLinuxStartOpener({}));
  // A program that cannot be executed has to be reported by the start call itself, and the check
  // below wants no child left over from it.
  EXPECT_FALSE(QELLinuxStartOpener({dir + "/no-such-program"}));
  EXPECT_EQ(QELLinuxReapChildren(), 0);
}

}  // namespace
