// URL recognition, HTML whitespace and resolving picture references of an
// HTML file to files on disk.
#include "QEL/foundation/QELHTMLUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/Files.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "TestSupport.h"

namespace {

TEST(QELHTMLUtils, URLPartsKeepSchemeHostAndPath)
{
  TQELURLParts parts;
  parts.SetAsString(u"HTTP://user:secret@Example.com:8080/a/b.html?x=1#top");
  ASSERT_TRUE(parts.FValid);
  EXPECT_EQ(parts.FScheme, u"http");  // lower-cased
  EXPECT_EQ(parts.FUserName, u"user");
  EXPECT_EQ(parts.FPassword, u"secret");
  EXPECT_EQ(parts.FExtraInfo, u"?x=1#top");
  // User name, password and extra information are left out.
  EXPECT_EQ(parts.GetAsString(), u"http://Example.com:8080/a/b.html");

  // A new text clears the old parts.
  parts.SetAsString(u"not a url");
  EXPECT_FALSE(parts.FValid);
  EXPECT_EQ(parts.FHostName, u"");
  EXPECT_EQ(parts.FUserName, u"");
}

TEST(QELHTMLUtils, IsURLOnlyForWebSchemes)
{
  struct {
    const char16_t* Text;
    bool IsURL;
  } cases[] = {
      {u"http://example.com", true},
      {u"https://example.com/path?q", true},
      {u"HTTPS://EXAMPLE.COM", true},
      {u"ftp://ftp.example.com/file", false},  // decodes, but is no web URL
      {u"file:///tmp/a.html", false},
      {u"mailto:someone@example.com", false},
      {u"www.example.com", false},
      {u"_Toc123456", false},  // a bookmark name
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsURL(c.Text), c.IsURL) << U8(c.Text);

  // The decoder decides: one that knows no URL makes nothing a URL.
  TQELDecodeURL saved = QELDecodeURL;
  QELDecodeURL = [](const std::u16string&, std::u16string& AScheme, std::u16string&, std::u16string&,
                    std::u16string&, std::u16string&, std::u16string&) {
    AScheme = u"http";
    return false;
  };
  for (const auto& c : cases) EXPECT_FALSE(IsURL(c.Text)) << U8(c.Text);
  QELDecodeURL = nullptr;
  EXPECT_FALSE(IsURL(u"http://example.com"));
  QELDecodeURL = saved;
}

TEST(QELHTMLUtils, Whitespace)
{
  for (char16_t c : {u'\t', u'\f', u' '}) {
    EXPECT_TRUE(IsHtmlWhitespace(c)) << int(c);
    EXPECT_TRUE(IsHtmlWhitespaceOrCRLF(c)) << int(c);
  }
  for (char16_t c : {u'\n', u'\r'}) {
    EXPECT_FALSE(IsHtmlWhitespace(c)) << int(c);
    EXPECT_TRUE(IsHtmlWhitespaceOrCRLF(c)) << int(c);
  }
  // A zero-width space is a character of the text, as in a browser.
  for (char16_t c : {u'a', u'\u00A0', u'\v', u'\0', u'\u3000', u'\u200B'}) {
    EXPECT_FALSE(IsHtmlWhitespace(c)) << int(c);
    EXPECT_FALSE(IsHtmlWhitespaceOrCRLF(c)) << int(c);
  }
  EXPECT_TRUE(HtmlIsOnlyWhitespace(u""));
  EXPECT_TRUE(HtmlIsOnlyWhitespaceOrCRLF(u""));
  EXPECT_TRUE(HtmlIsOnlyWhitespace(u" \t\f"));
  EXPECT_FALSE(HtmlIsOnlyWhitespace(u" \t\u200B"));
  EXPECT_FALSE(HtmlIsOnlyWhitespace(u" \n "));
  EXPECT_TRUE(HtmlIsOnlyWhitespaceOrCRLF(u" \n \r\n"));
  EXPECT_FALSE(HtmlIsOnlyWhitespaceOrCRLF(u" x "));
}

// A document folder with pictures, a way out and links.
class HtmlFilesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    namespace fs = std::filesystem;
    FRoot = U8(CanonicalPath(U16(qeltest::TempDir())));
    FDoc = FRoot + "/doc";
    fs::create_directories(FDoc + "/img");
    fs::create_directories(FDoc + "/sub");
    Write(FDoc + "/index.html", "<html/>");
    Write(FDoc + "/img/a.png", "png");
    Write(FDoc + "/img/b c.png", "png");
    Write(FDoc + "/img/\xC3\xA9.png", "png");
    Write(FRoot + "/secret.txt", "secret");
    fs::create_symlink(FRoot + "/secret.txt", FDoc + "/out.png");
    fs::create_symlink(FDoc + "/img/a.png", FDoc + "/in.png");
    fs::create_directory_symlink(FRoot, FDoc + "/up");
    FHtml = U16(FDoc + "/index.html");
  }
  void TearDown() override { G_QELHtmlAllowFileURL = false; }

  static void Write(const std::string& APath, const std::string& AData) { std::ofstream(APath) << AData; }

  bool Find(const std::u16string& ASrc, std::u16string& APath) { return HtmlFindFileOnDisk(FHtml, ASrc, APath); }

  std::string FRoot, FDoc;
  std::u16string FHtml;
};

TEST_F(HtmlFilesTest, ReferencesInsideTheDocumentsFolder)
{
  struct {
    const char16_t* Src;
    const char* Expected;  // relative to the document folder
  } cases[] = {
      {u"img/a.png", "img/a.png"},
      {u"./img/a.png", "img/a.png"},
      {u"sub/../img/a.png", "img/a.png"},
      {u"img/b%20c.png", "img/b c.png"},
      {u"img/b c.png", "img/b c.png"},
      {u"img/%C3%A9.png", "img/\xC3\xA9.png"},
      {u"img/a.png?v=2#x", "img/a.png"},
      {u"in.png", "img/a.png"},  // a link that stays inside
  };
  for (const auto& c : cases) {
    std::u16string path = u"junk";
    EXPECT_TRUE(Find(c.Src, path)) << U8(c.Src);
    EXPECT_EQ(U8(path), FDoc + "/" + c.Expected) << U8(c.Src);
  }
}

TEST_F(HtmlFilesTest, EverythingElseIsRefused)
{
  const std::string secret = FRoot + "/secret.txt";
  const std::u16string refused[] = {
      u"",
      u"missing.png",
      u"img",                                   // a folder
      u"../secret.txt",                         // out by ".."
      u"img/../../secret.txt",
      u"%2E%2E/secret.txt",                     // out by escaped ".."
      U16(secret),                              // an absolute path
      u"out.png",                               // a link that leads out
      u"up/secret.txt",                         // a linked folder that leads out
      u"img\\a.png",                            // no backslash rewriting here
      u"img/a.png%00.txt",                      // an escaped NUL
      u"http://example.com/img/a.png",
      u"file:///" + U16(secret.substr(1)),      // file URLs need the host's consent
  };
  for (const std::u16string& src : refused) {
    std::u16string path = u"junk";
    EXPECT_FALSE(Find(src, path)) << U8(src);
    EXPECT_EQ(path, u"") << U8(src);
  }
}

TEST_F(HtmlFilesTest, FileUrlsWhenTheHostAllowsThem)
{
  G_QELHtmlAllowFileURL = true;
  std::u16string path;
  EXPECT_TRUE(Find(u"FILE:///" + U16(FRoot.substr(1)) + u"/secret.txt", path));
  EXPECT_EQ(U8(path), FRoot + "/secret.txt");
  EXPECT_TRUE(Find(u"file:///" + U16(FDoc.substr(1)) + u"/img/b%20c.png", path));
  EXPECT_EQ(U8(path), FDoc + "/img/b c.png");
  EXPECT_FALSE(Find(u"file:///" + U16(FDoc.substr(1)) + u"/img", path));  // a folder
  EXPECT_EQ(path, u"");
  EXPECT_FALSE(Find(u"file:///nonexistent/x.png", path));
}

TEST_F(HtmlFilesTest, OversizedFilesAreRefused)
{
  const std::string big = FDoc + "/img/big.png";
  {
    std::ofstream(big) << "";
  }
  std::filesystem::resize_file(big, uintmax_t(QELLimit(TQELLimit::HtmlReferencedFileBytes)) + 1);  // sparse
  std::u16string path;
  EXPECT_FALSE(Find(u"img/big.png", path));
  std::filesystem::resize_file(big, uintmax_t(QELLimit(TQELLimit::HtmlReferencedFileBytes)));
  EXPECT_TRUE(Find(u"img/big.png", path));
}

TEST_F(HtmlFilesTest, RelativeHtmlFileName)
{
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(FDoc);
  std::u16string path;
  const bool found = HtmlFindFileOnDisk(u"index.html", u"img/a.png", path);
  std::filesystem::current_path(saved);
  EXPECT_TRUE(found);
  EXPECT_EQ(U8(path), FDoc + "/img/a.png");
}

}  // namespace
