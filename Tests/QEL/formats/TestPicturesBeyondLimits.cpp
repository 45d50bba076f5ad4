// Pictures an HTML page carries in its data: addresses and pictures of an
// RTF \pict group, beyond the picture or image limits: the text around them
// is read and each is named in a warning, as DOCX image parts are.
#include <gtest/gtest.h>

#include <string>

#include "LimitTestSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

// Puts one sample PNG into an HTML page as base64 and into an RTF group as hex, then loads both
// with one limit at a time set too low for it. Each load must keep the text on both sides of the
// picture and give exactly one warning, which names the picture and the limit. A last pass loads
// the same sources with no limit lowered and expects no warning, which shows that the limits alone
// caused the earlier ones.
std::string PblBase64(const std::string& ABytes)
{
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < ABytes.size(); i += 3) {
    // Three bytes fill 24 bits, read back as four 6-bit digits. The cast to uint8_t comes first
    // because a negative char would spread its sign over the upper bits.
    uint32_t v = uint32_t(uint8_t(ABytes[i])) << 16;
    if (i + 1 < ABytes.size()) v |= uint32_t(uint8_t(ABytes[i + 1])) << 8;
    if (i + 2 < ABytes.size()) v |= uint8_t(ABytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    // Missing bytes count as zero bits and their digits become "=": the single byte 0x4D gives
    // "TQ==".
    out += i + 1 < ABytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < ABytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

std::string PblHex(const std::string& ABytes)
{
  std::string hex;
  // Taking each byte as unsigned keeps c >> 4 within 0 to 15; a negative char would index before
  // the digits.
  for (unsigned char c : ABytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

}  // namespace

TEST(PicturesBeyondLimits, HtmlDataAndRtfPicturesAreNamedInAWarning)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  ASSERT_FALSE(png.empty());
  const std::string html = "<html><body><p>before<img src=\"data:image/png;base64," + PblBase64(png) +
                           "\">after</p></body></html>";
  // The blank after \pngblip ends the control word; without it the first hex digits would be read
  // as part of it.
  const std::string rtf = "{\\rtf1 before{\\pict\\pngblip " + PblHex(png) + "}after}";
  auto load = [&](TQELLogDocEditor& ADoc, bool AHtml) {
    const std::string& source = AHtml ? html : rtf;
    TReadOnlyMemoryStream in(source.data(), int64_t(source.size()));
    if (AHtml)
      TQELReadHTML(&ADoc).LoadFromStream(in, false);
    else
      TQELReadRTF(&ADoc).LoadFromStream(in, false);
  };
  struct TCase {
    TQELLimit Limit;
    int64_t Value;
  };
  // One byte less than the picture's size is the tightest limit that still refuses it.
  const TCase cases[] = {{TQELLimit::PictureBytes, int64_t(png.size()) - 1},
                         {TQELLimit::ImagePixels, 1},
                         {TQELLimit::ImageSide, 1}};
  for (const bool isHtml : {true, false}) {
    for (const TCase& c : cases) {
      const std::u16string key = QELLimitInfo(c.Limit).Key;
      SCOPED_TRACE(std::string(isHtml ? "HTML " : "RTF ") + U8(key));
      // The guard must stand before the load and go with each round, since the next round and the
      // last loop count on the usual limits.
      qeltest::TLimitGuard guard(c.Limit, c.Value);
      TQELErrorManager errors;
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      load(doc, isHtml);
      ASSERT_GT(doc.GetLogParas()->Count(), 0);
      // Both words are looked for in the first paragraph, so a left-out picture must not split the
      // text.
      const std::u16string text = doc.GetLogParas()->First()->GetText();
      EXPECT_NE(text.find(u"before"), std::u16string::npos);
      EXPECT_NE(text.find(u"after"), std::u16string::npos);
      TStringList warnings;
      errors.GetWarnings(warnings);
      ASSERT_EQ(warnings.Count(), 1);
      // The HTML name stops before the comma, which keeps the picture's data out of the message.
      const std::u16string name = isHtml ? u"data:image/png;base64" : u"\\pict png";
      EXPECT_EQ(warnings[0], u"Picture \"" + name + u"\" is larger than the limit " + key +
                                 u" allows: it is not shown");
    }
  }
  // Within the limits nothing is said.
  for (const bool isHtml : {true, false}) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    load(doc, isHtml);
    EXPECT_EQ(errors.GetWarningCount(), 0) << (isHtml ? "HTML" : "RTF");
  }
}
