// The in-process clipboard of the Linux back end.
#include "QEL/windows/QELPlatform_Win.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

using qeltest::ReadFile;

namespace {

std::string Utf16LE(std::u16string_view AText)
{
  std::string out;
  for (char16_t c : AText) {
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  return out;
}

std::string Bytes(TStream* AStream)
{
  if (!AStream) return "<nil>";
  AStream->SetPosition(0);
  return AStream->ReadRemaining();
}

uint32_t LE32(const std::string& B, size_t AOffset)
{
  return uint32_t(uint8_t(B[AOffset])) | (uint32_t(uint8_t(B[AOffset + 1])) << 8) |
         (uint32_t(uint8_t(B[AOffset + 2])) << 16) | (uint32_t(uint8_t(B[AOffset + 3])) << 24);
}

TEST(ClipboardLinux, WritesAreTaggedWithARunningId)
{
  TQELClipboardWin cb;
  EXPECT_FALSE(cb.IsInternal());
  EXPECT_EQ(cb.GetReadId(), -1);

  cb.OpenWrite();
  cb.SetAsText(u"one");
  cb.Close();
  std::string marker;
  ASSERT_TRUE(cb.GetData(cb.FindFormat(u"QEL Writer"), marker));
  EXPECT_EQ(marker, Utf16LE(u"Verso:2.00.49:0") + std::string(2, '\0'));
  EXPECT_TRUE(cb.HasFormat(u"qel writer"));
  cb.OpenRead();
  EXPECT_TRUE(cb.IsInternal());
  EXPECT_EQ(cb.GetReadId(), 0);
  cb.Close();

  cb.OpenWrite();  // empties the clipboard and tags with the next id
  EXPECT_EQ(cb.GetAsText(), u"");
  cb.Close();
  EXPECT_TRUE(cb.IsInternal());
  EXPECT_EQ(cb.GetReadId(), 1);
  EXPECT_EQ(cb.GetWriteId(), 2);
}

TEST(ClipboardLinux, MarkerOfAnotherProcessAndDamagedMarkers)
{
  TQELClipboardWin cb;
  const int32_t id = cb.RegisterFormat(u"QEL Writer");
  struct {
    std::string Data;
    int32_t ReadId;
  } cases[] = {
      {Utf16LE(u"Verso:2.00.49:41") + std::string(2, '\0'), 41},
      {Utf16LE(u"Verso:9.99.99:7"), 7},
      {Utf16LE(u"Verso:2.00.49:"), -1},
      {Utf16LE(u"Verso:2.00.49:1z"), -1},
      {Utf16LE(u"garbage"), -1},
      {std::string("\x01", 1), -1},
      {std::string(), -1},
  };
  for (const auto& c : cases) {
    cb.SetData(id, c.Data);
    EXPECT_TRUE(cb.IsInternal());
    EXPECT_EQ(cb.GetReadId(), c.ReadId);
  }
  cb.Clear();
  EXPECT_FALSE(cb.IsInternal());
  EXPECT_EQ(cb.GetReadId(), -1);
}

TEST(ClipboardLinux, TextUnicodeAndAnsi)
{
  TQELClipboardWin cb;
  cb.OpenWrite();
  cb.SetAsText(u"caf\u00E9 \u4E2D");
  cb.Close();
  TQELHasClipboardFormat has = cb.Formats();
  EXPECT_TRUE(has[acfText]);
  EXPECT_FALSE(has[acfAnsiText]);
  EXPECT_EQ(cb.GetAsText(), u"caf\u00E9 \u4E2D");
  auto stream = cb.GetAsStreamText();
  EXPECT_EQ(Bytes(stream.get()), "\xEF\xBB\xBF" + U8(u"caf\u00E9 \u4E2D"));

  // Plain ANSI text placed by another program.
  cb.Clear();
  cb.SetData(TQELClipboardWin::CF_TEXT, std::string("caf\xE9\0", 5));
  has = cb.Formats();
  EXPECT_FALSE(has[acfText]);
  EXPECT_TRUE(has[acfAnsiText]);
  EXPECT_EQ(cb.GetAsText(), u"caf\u00E9");
  EXPECT_TRUE(cb.HasFormat(TQELClipboardWin::CF_TEXT));
  EXPECT_FALSE(cb.HasFormat(TQELClipboardWin::CF_UNICODETEXT));

  // Text the paste may not take.
  cb.SetOkPasteFormats({acfRTF});
  EXPECT_EQ(cb.GetAsText(), u"");
  EXPECT_EQ(cb.GetAsStreamText(), nullptr);
  cb.SetOkCopyFormats({acfRTF});
  cb.SetAsText(u"ignored");
  EXPECT_FALSE(cb.HasFormat(TQELClipboardWin::CF_UNICODETEXT));

  TQELClipboardWin cb2;
  TMemoryStream in;
  in.WriteString("\xFF\xFE" + Utf16LE(u"wide"));
  cb2.SetAsStreamText(in);
  EXPECT_EQ(cb2.GetAsText(), u"wide");
}

TEST(ClipboardLinux, RtfAndMetafileStreams)
{
  TQELClipboardWin cb;
  EXPECT_EQ(cb.GetAsStreamRTF(), nullptr);
  EXPECT_EQ(cb.GetAsStreamWMF(), nullptr);
  TMemoryStream rtf;
  rtf.WriteString("xx{\\rtf1 hello}");
  rtf.SetPosition(2);  // read from the stream's position
  cb.SetAsStreamRTF(rtf);
  TMemoryStream emf;
  emf.WriteString(std::string("\x01\x00\x00\x00" "emf", 7));
  emf.SetPosition(0);
  cb.SetAsStreamWMF(emf);
  const TQELHasClipboardFormat has = cb.Formats();
  EXPECT_TRUE(has[acfRTF]);
  EXPECT_TRUE(has[acfMetafile]);
  EXPECT_FALSE(has[acfNone]);
  EXPECT_TRUE(cb.HasFormat(u"Rich Text Format"));
  auto got = cb.GetAsStreamRTF();
  EXPECT_EQ(got->GetPosition(), 0);
  EXPECT_EQ(Bytes(got.get()), "{\\rtf1 hello}");
  EXPECT_EQ(Bytes(cb.GetAsStreamWMF().get()), std::string("\x01\x00\x00\x00" "emf", 7));
}

// A CF_HTML block: header offsets padded to a fixed width.
std::string CfHtml(const std::string& ABefore, const std::string& AHtml, const std::string& AAfter)
{
  auto header = [](size_t AStart, size_t AEnd) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Version:0.9\r\nStartHTML:%08zu\r\nEndHTML:%08zu\r\n", AStart, AEnd);
    return std::string(buf);
  };
  const size_t headerLen = header(0, 0).size();
  const size_t start = headerLen + ABefore.size();
  return header(start, start + AHtml.size()) + ABefore + AHtml + AAfter;
}

TEST(ClipboardLinux, HtmlFromOtherPrograms)
{
  TQELClipboardWin cb;
  const int32_t fmt = cb.RegisterFormat(u"HTML Format");
  EXPECT_EQ(cb.GetAsHTML(), u"");

  // StartHTML 97, EndHTML 300: the 203 bytes from offset 97, as UTF-8.
  std::string block = "Version:0.9\r\nStartHTML:0000000097\r\nEndHTML:0000000300\r\n";
  block.append(97 - block.size(), ' ');
  std::string html = "<html><body>\xC3\xA9";
  html.append(203 - html.size() - 7, 'x');
  html += "</html>";
  ASSERT_EQ(html.size(), 203u);
  block += html + "TRAILING";
  cb.SetData(fmt, block);
  EXPECT_EQ(cb.GetAsHTML(), U16(html));

  struct {
    std::string Block;
    std::u16string Expected;
  } cases[] = {
      {CfHtml("junk", "<p>x</p>", "tail"), u"<p>x</p>"},
      // No header: from "<html" on, trimmed.
      {"Some text before <html><b>y</b></html>  \r\n", u"<html><b>y</b></html>"},
      // "<html" at the very start or missing: everything.
      {"<html>z</html>", u"<html>z</html>"},
      {"<HTML>upper</HTML>", u"<HTML>upper</HTML>"},
      // Offsets beyond the data: not trusted.
      {"StartHTML:0000000010\r\nEndHTML:0000099999\r\n<html>q</html>", u"<html>q</html>"},
      {"StartHTML:0000000050\r\nEndHTML:0000000010\r\nab <html>r</html>", u"<html>r</html>"},
  };
  for (const auto& c : cases) {
    cb.SetData(fmt, c.Block);
    EXPECT_EQ(cb.GetAsHTML(), c.Expected) << c.Block;
  }
}

TEST(ClipboardLinux, HtmlWeWriteReadsBackAndStreamsAsAscii)
{
  TQELClipboardWin cb;
  const std::u16string html = u"<html><body><!--StartFragment-->\u00E9\u20AC\U0001F600<!--EndFragment--></body></html>";
  cb.SetAsHTML(html);
  EXPECT_TRUE(cb.Formats()[acfHTML]);
  EXPECT_EQ(cb.GetAsHTML(), html);
  auto stream = cb.GetAsStreamHTML();
  EXPECT_EQ(Bytes(stream.get()),
            "<html><body><!--StartFragment-->&#233;&#8364;&#128512;<!--EndFragment--></body></html>");

  TQELClipboardWin other;
  EXPECT_EQ(other.GetAsStreamHTML(), nullptr);
  TMemoryStream in;
  in.WriteString("\xEF\xBB\xBF<p>\xC3\xA9</p>");
  other.SetAsStreamHTML(in);
  EXPECT_EQ(other.GetAsHTML(), u"<p>\u00E9</p>");
}

TEST(ClipboardLinux, BitmapsTravelAsDibsWithTheRightBitsOffset)
{
  struct {
    const char* File;
    uint32_t BitsOffset;
  } cases[] = {
      {"sample_24.bmp", 54},                  // 24-bit: header only
      {"sample_8.bmp", 14 + 40 + 256 * 4},    // the palette counts
      {"sample_565_v3.bmp", 14 + 40 + 12},    // the colour masks count
      {"sample_565.bmp", 14 + 124},           // masks inside a version 5 header
      {"sample_alpha.bmp", 14 + 124},
  };
  for (const auto& c : cases) {
    const std::string file = ReadFile(qeltest::DataPath(std::string("images/") + c.File));
    TQELClipboardWin cb;
    TMemoryStream in;
    in.WriteString(file);
    cb.SetAsStreamBMP(in);
    EXPECT_TRUE(cb.Formats()[acfBitmap]);
    auto out = cb.GetAsStreamBMP();
    ASSERT_NE(out, nullptr);
    const std::string bytes = Bytes(out.get());
    EXPECT_EQ(LE32(bytes, 10), c.BitsOffset) << c.File;
    EXPECT_EQ(bytes.substr(14), file.substr(14)) << c.File;
    EXPECT_EQ(DecodeBMP(bytes).Width, 37) << c.File;
  }

  // Another image format is stored as a bitmap; non-images are ignored.
  TQELClipboardWin cb;
  TMemoryStream png;
  png.WriteString(ReadFile(qeltest::DataPath("images/sample.png")));
  cb.SetAsStreamBMP(png);
  auto out = cb.GetAsStreamBMP();
  ASSERT_NE(out, nullptr);
  const TQELRawImage img = DecodeBMP(Bytes(out.get()));
  EXPECT_EQ(img.Width, 37);
  EXPECT_EQ(img.Height, 23);
  TQELClipboardWin empty;
  TMemoryStream junk;
  junk.WriteString("not a picture");
  empty.SetAsStreamBMP(junk);
  EXPECT_FALSE(empty.Formats()[acfBitmap]);

  // A DIB shorter than its header gives no stream.
  empty.SetData(TQELClipboardWin::CF_DIB, "\x28\x00");
  EXPECT_EQ(empty.GetAsStreamBMP(), nullptr);
}

TEST(ClipboardLinux, RegisteredFormatsByName)
{
  TQELClipboardWin cb;
  const int32_t a = cb.RegisterFormat(u"Custom");
  EXPECT_GE(a, TQELClipboardWin::CF_FIRST_REGISTERED);
  EXPECT_EQ(cb.RegisterFormat(u"CUSTOM"), a);
  EXPECT_FALSE(cb.HasFormat(u"custom"));  // registered, not held
  cb.SetData(a, "x");
  EXPECT_TRUE(cb.HasFormat(u"custom"));
  EXPECT_TRUE(cb.HasFormat(a));
  EXPECT_FALSE(cb.HasFormat(u"Other"));
  EXPECT_FALSE(cb.HasFormat(-1));
}

}  // namespace
