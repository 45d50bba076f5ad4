// The one decoder of XML character data, called directly: every way a byte
// sequence can be decoded (valid and broken UTF-8, references, line ends,
// markup in text), each of which also has to fit the room the decoder
// makes for its outcome, and a reused output string that is replaced.
#include <gtest/gtest.h>

#include "QEL/xml/xpgQELPXMLUtils.h"
#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

std::u16string Decoded(const std::string& ARaw, uint32_t AFlags, TXpgDecodeInfo* AInfo = nullptr) {
  // A reused string with longer content than any outcome below: the
  // outcome replaces it.
  std::u16string out(40, u'#');
  XpgDecodeText(ARaw, AFlags, out, AInfo);
  return out;
}

}  // namespace

TEST(XmlDecode, EveryKindOfInputGivesItsText) {
  struct TCase {
    const char* Name;
    std::string Raw;
    uint32_t Flags;
    std::u16string Expected;
  };
  const uint32_t ent = xdfEntities;
  const TCase cases[] = {
      {"empty", "", ent, u""},
      {"two-byte sequence", "a\xC3\xA9" "b", ent, u"a\u00E9b"},
      {"three-byte sequence", "\xE2\x82\xAC", ent, u"\u20AC"},
      {"four bytes give a surrogate pair", "\xF0\x9F\x98\x80", ent, u"\U0001F600"},
      {"Arabic text", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", ent, u"\u0645\u0631\u062D\u0628\u0627"},
      {"sequence cut off by the end", "x\xE2\x82", ent, u"x\uFFFD"},
      {"lone lead byte at the end", "\xC3", ent, u"\uFFFD"},
      {"overlong form", "\xC0\xAF", ent, u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", ent, u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", ent, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation bytes", "\x80\xBF", ent, u"\uFFFD\uFFFD"},
      {"two-byte lead before ASCII", "\xC3" "a", ent, u"\uFFFDa"},
      {"predefined entities", "&amp;&lt;&gt;&quot;&apos;", ent, u"&<>\"'"},
      {"character references", "&#65;&#x42;&#x1F600;", ent, u"AB\U0001F600"},
      {"references to no XML character", "&#0;&#1114112;&#xD800;&#99999999999;", ent,
       u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"incomplete references stay text", "&#;&#x;&#12&", ent, u"&#;&#x;&#12&"},
      {"unknown entity kept", "a&nbsp;b", ent, u"a&nbsp;b"},
      {"unknown entity with a non-ASCII name kept", "&caf\xC3\xA9;", ent, u"&caf\u00E9;"},
      {"entities left alone without the flag", "&amp;&#65;", 0, u"&amp;&#65;"},
      {"attribute value normalisation", "a\r\nb\tc\nd\re&#10;", ent | xdfAttrValue, u"a b c d e\n"},
      {"line ends of text", "a\r\nb\rc\nd", ent | xdfLineEnds, u"a\nb\nc\nd"},
      {"CR kept without a flag", "a\r\nb", ent, u"a\r\nb"},
      {"markup in text", "a<![CDATA[<&amp;>]]>b<!-- c -->d<?pi x?>e", ent | xdfMarkup, u"a<&amp;>bde"},
      {"CDATA line ends", "<![CDATA[x\r\ny]]>", ent | xdfMarkup | xdfLineEnds, u"x\ny"},
      {"CDATA cut off", "x<![CDATA[y\xC3\xA9", ent | xdfMarkup, u"xy\u00E9"},
      {"comment cut off", "x<!-- y", ent | xdfMarkup, u"x"},
      {"markup kept without the flag", "a<!-- c -->b", ent, u"a<!-- c -->b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string got = Decoded(c.Raw, c.Flags);
    EXPECT_EQ(U8(got), U8(c.Expected));
    EXPECT_EQ(got.size(), c.Expected.size());
    // Never more code units than bytes: the room the decoder makes.
    EXPECT_LE(got.size(), c.Raw.size());
  }
}

TEST(XmlDecode, UnknownEntitiesAreCountedWithTheFirstName) {
  TXpgDecodeInfo info;
  EXPECT_EQ(Decoded("&nbsp;&caf\xC3\xA9;&amp;&x;", xdfEntities, &info), u"&nbsp;&caf\u00E9;&&x;");
  EXPECT_EQ(info.UnknownEntities, 3);
  EXPECT_EQ(info.FirstUnknownEntity, "nbsp");
}

TEST(XmlDecode, Utf8AloneReplacesTheOutput) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"w:val", u"w:val"},
      {"caf\xC3\xA9\xF0\x9F\x98\x80", u"caf\u00E9\U0001F600"},
      {"a\xFF" "b\xE2\x82", u"a\uFFFDb\uFFFD"},
      {"&amp;\r\n", u"&amp;\r\n"},  // no entities, no line-end handling
  };
  for (const auto& [raw, expected] : cases) {
    std::u16string out(40, u'#');
    XpgDecodeUtf8(raw, out);
    EXPECT_EQ(U8(out), U8(expected)) << raw;
    EXPECT_EQ(out.size(), expected.size()) << raw;
  }
}

// Plain ASCII goes through in groups of eight bytes: whatever needs a look
// (a reference, a line end, a tab, a multi-byte sequence, markup, a control
// character) is found at every place in and after such a group.
TEST(XmlDecode, SpecialBytesAreFoundAtEveryOffset) {
  struct TSpecial {
    const char* Name;
    std::string Raw;
    uint32_t Flags;
    std::u16string Text;
  };
  const TSpecial specials[] = {
      {"entity", "&amp;", xdfEntities, u"&"},
      {"character reference", "&#x263A;", xdfEntities, u"\u263A"},
      {"unknown entity", "&nbsp;", xdfEntities, u"&nbsp;"},
      {"CR LF of text", "\r\n", xdfEntities | xdfLineEnds, u"\n"},
      {"CR LF of a value", "\r\n", xdfEntities | xdfAttrValue, u" "},
      {"tab of a value", "\t", xdfEntities | xdfAttrValue, u" "},
      {"tab kept", "\t", xdfEntities, u"\t"},
      {"two-byte sequence", "\xC3\xA9", xdfEntities, u"\u00E9"},
      {"four-byte sequence", "\xF0\x9F\x98\x80", xdfEntities, u"\U0001F600"},
      {"broken sequence", "\xC3", xdfEntities, u"\uFFFD"},
      {"CDATA", "<![CDATA[&]]>", xdfEntities | xdfMarkup, u"&"},
      {"comment", "<!--x-->", xdfEntities | xdfMarkup, u""},
      {"lone <", "<", xdfEntities | xdfMarkup, u"<"},
      {"control character", "\x01", xdfEntities, u"\x01"},
      {"DEL", "\x7F", xdfEntities, u"\x7F"},
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123";
  for (const TSpecial& s : specials) {
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after : {0, 1, 7, 8, 9}) {
        SCOPED_TRACE(std::string(s.Name) + " after " + std::to_string(before) + " bytes, " + std::to_string(after) +
                     " after it");
        const std::string head = letters.substr(0, before);
        const std::string tail = letters.substr(12, after);
        const std::u16string got = Decoded(head + s.Raw + tail, s.Flags);
        EXPECT_EQ(U8(got), U8(U(head) + s.Text + U(tail)));
      }
    }
  }
}
