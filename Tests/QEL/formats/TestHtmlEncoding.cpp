// The encoding decision of HTML pages: the web's label table, the order of
// byte-order mark, meta label and guess, the pre-scan's reading of meta
// elements, and the tree built in the decided encoding.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "HtmlRoundTripCases.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "TestSupport.h"

namespace {

// Follows a page's bytes on their way to text. A label is looked up in the table of encodings; the
// decision takes the raw bytes and gives an encoding together with the source that settled it; the
// decoder then takes the same bytes and that encoding and gives UTF-8. The first two tests compare
// names and sources, the last compares decoded characters, so a wrong table shows up even where
// the name is right.
TEST(HtmlEncoding, LabelsNameTheirEncodingsAsTheWebDoes)
{
  size_t count = 0;
  for (const qeltest::HrtLabelRow& row : qeltest::HrtLabelRows()) {
    std::istringstream labels(row.Labels);
    std::string label;
    // A row holds all labels of one encoding parted by white space, so the stream hands them out
    // one at a time.
    while (labels >> label) {
      ++count;
      SCOPED_TRACE(label);
      TQELHtmlEncoding e;
      ASSERT_TRUE(QELHtmlEncodingOfLabel(U16(label), e));
      EXPECT_EQ(e.Name, std::u16string_view(row.Encoding));
      // Case and surrounding ASCII white space do not matter.
      std::string upper = label;
      // toupper is undefined for negative values, which a plain char may hold, hence the cast.
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      TQELHtmlEncoding u;
      ASSERT_TRUE(QELHtmlEncodingOfLabel(U16(" \t" + upper + "\n\f"), u));
      EXPECT_EQ(u.Name, e.Name);
    }
  }
  // The total catches a shortened or empty table, which the loops above would pass without
  // complaint.
  EXPECT_EQ(count, 228u);
  // Near misses are refused, not repaired: a blank inside, a missing hyphen, a letter too many.
  // The vertical tab is not ASCII white space as the web defines it, so it spoils a label, while
  // the tab, line feed and form feed above are stripped.
  for (const char16_t* bad : {u"", u"utf 8", u"latin-1", u"iso-8859-1x", u"windows1252", u"\u00E9", u"utf-8\v", u"x"}) {
    TQELHtmlEncoding e;
    EXPECT_FALSE(QELHtmlEncodingOfLabel(bad, e)) << U8(bad);
  }
}

// The source is checked beside the name because windows-1252 can come from a label or from the
// guess, and only the source tells which. The stray \xE9 in two rows is not well-formed UTF-8: the
// utf-16le row can therefore get UTF-8 from its label alone, while the iso-2022-kr row, its label
// passed over, ends in a guess of windows-1252.
TEST(HtmlEncoding, MarkThenMetaThenDeclarationThenGuess)
{
  struct Case {
    const char* Name;
    std::string Bytes;
    const char16_t* Encoding;
    TQELHtmlEncodingSource Source;
  } cases[] = {
      {"UTF-8 mark over meta", "\xEF\xBB\xBF<meta charset=koi8-r>", u"UTF-8", TQELHtmlEncodingSource::BOM},
      {"UTF-16LE mark", "\xFF\xFE<\0", u"UTF-16LE", TQELHtmlEncodingSource::BOM},
      {"UTF-16BE mark", "\xFE\xFF\0<", u"UTF-16BE", TQELHtmlEncodingSource::BOM},
      {"meta charset", "<meta charset=\"windows-1251\">", u"windows-1251", TQELHtmlEncodingSource::Meta},
      {"meta charset unquoted, upper case", "<META CHARSET=KOI8-R>", u"KOI8-R", TQELHtmlEncodingSource::Meta},
      {"http-equiv before content",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-7\">", u"ISO-8859-7",
       TQELHtmlEncodingSource::Meta},
      {"content before http-equiv", "<meta content='text/html;charset = \"cp1251\"' http-equiv=content-type>",
       u"windows-1251", TQELHtmlEncodingSource::Meta},
      {"content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">", u"windows-1252",
       TQELHtmlEncodingSource::Guess},
      {"meta in a comment", "<!-- <meta charset=koi8-r> --><p>x", u"windows-1252", TQELHtmlEncodingSource::Guess},
      {"meta in another tag's attribute", "<a title='<meta charset=koi8-r>'>x</a>", u"windows-1252",
       TQELHtmlEncodingSource::Guess},
      {"the first meta that names a known label",
       "<meta charset=nonsense><meta charset=iso-8859-2><meta charset=koi8-r>", u"ISO-8859-2",
       TQELHtmlEncodingSource::Meta},
      {"meta far down the page", std::string(5000, ' ') + "<meta charset=windows-1253>", u"windows-1253",
       TQELHtmlEncodingSource::Meta},
      {"utf-16 label means UTF-8", "<meta charset=utf-16le>\xE9", u"UTF-8", TQELHtmlEncodingSource::Meta},
      {"x-user-defined means windows-1252", "<meta charset=x-user-defined>", u"windows-1252",
       TQELHtmlEncodingSource::Meta},
      {"replacement labels are passed over", "<meta charset=iso-2022-kr>\xE9", u"windows-1252",
       TQELHtmlEncodingSource::Guess},
      {"XML declaration", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><html>", u"Shift_JIS",
       TQELHtmlEncodingSource::XmlDeclaration},
      {"meta over XML declaration", "<?xml version='1.0' encoding='utf-8'?><meta charset=gb2312>", u"GBK",
       TQELHtmlEncodingSource::Meta},
      {"no label, well-formed UTF-8", "<p>caf\xC3\xA9", u"UTF-8", TQELHtmlEncodingSource::Guess},
      {"no label, ASCII alone", "<p>cafe", u"windows-1252", TQELHtmlEncodingSource::Guess},
      {"no label, other bytes", "<p>caf\xE9", u"windows-1252", TQELHtmlEncodingSource::Guess},
      {"cut meta", "<meta charset=\"koi8-r", u"windows-1252", TQELHtmlEncodingSource::Guess},
      {"empty page", "", u"windows-1252", TQELHtmlEncodingSource::Guess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TQELHtmlEncoding e = QELHtmlDecideEncoding(c.Bytes);
    EXPECT_EQ(e.Name, std::u16string_view(c.Encoding));
    EXPECT_EQ(int(e.Source), int(c.Source));
  }
}

// Bytes 0x80-0x9F of pages without a label, or labelled Latin-1 or ASCII,
// are the characters of windows-1252, never C1 controls; each other label
// decodes with its own table.
TEST(HtmlEncoding, PagesDecodeInTheirEncoding)
{
  std::string high;
  // These 32 bytes are UTF-8 continuation bytes with no lead byte, so the page without a label
  // cannot be guessed as UTF-8.
  for (int b = 0x80; b <= 0x9F; ++b) high.push_back(char(b));
  // Five bytes have no character in windows-1252 and keep their own value: 0x81, 0x8D, 0x8F, 0x90
  // and 0x9D.
  const std::u16string w1252 =
      u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
      u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
  for (const char* label : {"", "iso-8859-1", "latin1", "us-ascii", "ascii", "windows-1252"}) {
    SCOPED_TRACE(label);
    // The empty label stands for a page with no meta element at all, not for one with an empty
    // charset.
    const std::string page = (*label ? std::string("<meta charset=") + label + ">" : std::string()) + high;
    const TQELHtmlEncoding e = QELHtmlDecideEncoding(page);
    const std::u16string text = U16(QELHtmlBytesToUtf8(page, e));
    // The meta element stays in the decoded text, so only the tail is compared. Each byte gives
    // one UTF-16 unit, which makes that tail 32 units long.
    EXPECT_EQ(text.substr(text.size() - w1252.size()), w1252);
  }
  // The three Japanese rows spell the same text. In iso-2022-jp the escapes switch the character
  // set on and off, and between them stand the euc-jp bytes without their high bit: A4 A2 becomes
  // 24 22, which is $ and a quotation mark.
  struct Sample {
    const char* Label;
    std::string Bytes;
    std::u16string Text;
  } samples[] = {
      {"shift_jis", "\x82\xA0\x93\xFA\x96\x7B", u"\u3042\u65E5\u672C"},
      {"euc-jp", "\xA4\xA2\xC6\xFC\xCB\xDC", u"\u3042\u65E5\u672C"},
      {"iso-2022-jp", "\x1B$B$\"F|K\\\x1B(B", u"\u3042\u65E5\u672C"},
      {"gb2312", "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},
      {"big5", "\xA7\x41\xA6\x6E", u"\u4F60\u597D"},
      {"euc-kr", "\xBE\xC8\xB3\xE7", u"\uC548\uB155"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"iso-8859-7", "\xE1\xE2\xE3", u"\u03B1\u03B2\u03B3"},
      {"iso-8859-9", "\xF0\xFD", u"\u011F\u0131"},
      {"iso-8859-10", "\xA1\xBF", u"\u0104\u014B"},
      {"tis-620", "\xA1\x80", u"\u0E01\u20AC"},
      {"windows-1256", "\xC7\xE1", u"\u0627\u0644"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.Label);
    const std::string page = std::string("<meta charset=") + s.Label + "><p>" + s.Bytes;
    const TQELHtmlEncoding e = QELHtmlDecideEncoding(page);
    // Without this check a lucky guess could decode a sample and hide a label that was not read.
    EXPECT_EQ(int(e.Source), int(TQELHtmlEncodingSource::Meta));
    const std::u16string text = U16(QELHtmlBytesToUtf8(page, e));
    // The <p> marks where the sample starts; everything after it must match, so surplus characters
    // at the end fail too.
    EXPECT_EQ(text.substr(text.find(u"<p>") + 3), s.Text);
  }
}

}  // namespace
