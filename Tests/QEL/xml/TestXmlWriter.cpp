// The XML writer: its exact output form, escaping that reads back
// unchanged, values of any length, and xmllint's judgement of everything it
// writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "LimitTestSupport.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXML.h"
#include "XmlTestSupport.h"
#include "OracleSupport.h"

using namespace xmltest;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";

template <typename F>
std::string Written(F&& AWrite) {
  TMemoryStream m;
  TXpgWriteXML w;
  w.SaveToStream(m);
  AWrite(w);
  return m.AsString();
}

// Value of attribute "v" and text of element "t" as read back.
struct TReadBack : TXpgReadXML {
  std::u16string Value, Content;
  void BeginTag() override {
    for (int32_t i = 0; i < FAttrList.Count(); ++i)
      if (FAttrList.GetAttributes(i) == u"v") Value = FAttrList.GetValues(i);
    if (CmpTag(u"t")) Content = Text();
  }
};

bool XmlLintAccepts(const std::string& AXml, std::string& AOutput) {
  const std::string path = qeltest::TempDir() + "/out.xml";
  TMemoryStream m;
  m.SetBytes(AXml);
  m.SaveToFile(U(path));
  int rc = -1;
  AOutput = qeltest::RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
  return rc == 0;
}

}  // namespace

TEST(XmlWriter, OutputForm) {
  struct TCase {
    const char* Name;
    std::function<void(TXpgWriteXML&)> Write;
    std::string Expected;
  };
  const TCase cases[] = {
      {"empty element", [](TXpgWriteXML& w) { w.SimpleTag(u"a"); }, "<a/>\r"},
      {"attributes: a blank after each",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"x", u"1");
         w.AddAttribute(u"y", u"2");
         w.SimpleTag(u"a");
       },
       "<a x=\"1\" y=\"2\" />\r"},
      {"pending text makes a text element",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"x", u"1");
         w.FText = u"t";
         w.SimpleTag(u"a");
         w.SimpleTag(u"b");
       },
       "<a x=\"1\" >t</a>\r<b/>\r"},
      {"begin / end with text before the end tag",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"a");
         w.SimpleTextTag(u"b", u"x");
         w.FText = u"tail";
         w.EndTag();
       },
       "<a>\r<b>x</b>\rtail</a>\r"},
      {"empty tag keeps pending attributes for the next tag",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"x", u"1");
         w.EmptyTag(u"e");
         w.SimpleTag(u"a");
       },
       "<e/>\r<a x=\"1\" />\r"},
      {"SetNamespace prefixes tags and attributes",
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.AddAttribute(u"val", u"1");
         w.BeginTag(u"p");
         w.EndTag();
       },
       "<w:p w:val=\"1\" >\r</w:p>\r"},
      {"PushNS prefixes tags only; PopNS restores",
       [](TXpgWriteXML& w) {
         w.PushNS(u"a");
         w.PushNS(u"b");
         w.AddAttribute(u"x", u"1");
         w.SimpleTag(u"t");
         w.PopNS();
         w.SimpleTag(u"t");
         w.PopNS();
         w.SimpleTag(u"t");
       },
       "<b:t x=\"1\" />\r<a:t/>\r<t/>\r"},
      {"an attribute name once per tag: the first value stays",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"x", u"1");
         w.AddAttribute(u"y", u"2");
         w.AddAttribute(u"x", u"3");
         w.SimpleTag(u"a");
         w.AddAttribute(u"x", u"4");
         w.SimpleTag(u"b");
       },
       "<a x=\"1\" y=\"2\" />\r<b x=\"4\" />\r"},
      {"ready-made attribute text",
       [](TXpgWriteXML& w) {
         w.SetAttributes(u"xmlns:w=\"urn:w\" mc:Ignorable=\"w14\"\r\n");
         w.BeginTag(u"doc");
         w.EndTag();
       },
       "<doc xmlns:w=\"urn:w\" mc:Ignorable=\"w14\"\r\n>\r</doc>\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.Write), kDecl + c.Expected) << c.Name;
}

TEST(XmlWriter, MisuseRaisesOrDoesNothing) {
  TMemoryStream m;
  TXpgWriteXML w;
  w.SaveToStream(m);
  EXPECT_EQ(ErrorOf([&] { w.EndTag(); }), "Empty stack");
  EXPECT_EQ(ErrorOf([&] { w.PopNS(); }), "Empty stack");
  // SaveToFile on a writer that has its output already does nothing.
  const std::string path = qeltest::TempDir() + "/never.xml";
  w.SaveToFile(U(path));
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_EQ(m.AsString(), kDecl);
}

TEST(XmlWriter, ValuesAndTextReadBackUnchanged) {
  std::u16string big;  // over 64 KB in UTF-8, with everything that needs escaping
  while (big.size() < 70000) big += u"A \"q\" 'a' & <t> \u00E9\u20AC\U0001F600\t\r\n";
  // A character outside the BMP at every position around a few thousand
  // code units, where long texts are written in pieces.
  std::vector<std::u16string> pairs;
  for (size_t at = 4090; at <= 4100; ++at) pairs.push_back(std::u16string(at, u'a') + u"\U0001F600&" + u"\u00E9");
  const std::u16string cases[] = {
      u"\" ' & < >",
      u"both \"quote\" 'kinds'",
      u"line\nbreaks\r\nand\ttabs\r",
      u"  leading and trailing blanks  ",
      u"]]> and &amp; literally",
      u"\u00E9\u4E2D\U0001F600",
      big,
  };
  std::vector<std::u16string> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), pairs.begin(), pairs.end());
  for (const auto& v : all) {
    const std::string xml = Written([&](TXpgWriteXML& w) {
      w.BeginTag(u"r");
      w.AddAttribute(u"v", v);
      w.SimpleTextTag(u"t", v);
      w.EndTag();
    });
    TReadBack r;
    LoadBytes(r, xml);
    EXPECT_EQ(r.Value == v, true) << U8(v).substr(0, 60);
    EXPECT_EQ(r.Content == v, true) << U8(v).substr(0, 60);
  }
  const std::string big8 = U8(big);
  EXPECT_GT(big8.size(), 65536u);
}

// However many attributes a tag has (a document element holds dozens of
// declarations), a name given again is dropped and the first value stays,
// with names that share a beginning or a length kept apart.
TEST(XmlWriter, ANameIsWrittenOncePerTagHoweverManyThereAre) {
  for (const int count : {2, 17, 63, 64, 65, 200}) {
    SCOPED_TRACE(count);
    auto name = [](int I) { return U("n" + std::to_string(I)); };
    const std::string xml = Written([&](TXpgWriteXML& w) {
      for (int i = 0; i < count; ++i) w.AddAttribute(name(i), u"1");
      w.AddAttribute(name(0), u"2");
      w.AddAttribute(name(count - 1), u"3");
      w.AddAttribute(name(count), u"4");  // a new one, after the others
      w.SimpleTag(u"r");
      w.AddAttribute(name(0), u"5");  // the next tag starts afresh
      w.SimpleTag(u"s");
    });
    std::string expected = kDecl + "<r ";
    for (int i = 0; i < count; ++i) expected += "n" + std::to_string(i) + "=\"1\" ";
    expected += "n" + std::to_string(count) + "=\"4\" />\r<s n0=\"5\" />\r";
    EXPECT_EQ(xml, expected);
  }
}

TEST(XmlWriter, CharactersXmlCannotHoldAreNeverWritten) {
  struct TCase {
    std::u16string In, Out;
  };
  const TCase cases[] = {
      {std::u16string(u"a\u0001b\u000Bc\u001Fd", 7), u"abcd"},  // C0 controls dropped
      {std::u16string(u"x\0y", 3), u"xy"},
      {u"a\uFFFEb\uFFFFc", u"abc"},
      {std::u16string(1, char16_t(0xD800)) + u"z" + std::u16string(1, char16_t(0xDC00)), u"\uFFFDz\uFFFD"},
  };
  for (const auto& c : cases) {
    const std::string xml = Written([&](TXpgWriteXML& w) {
      w.BeginTag(u"r");
      w.AddAttribute(u"v", c.In);
      w.SimpleTextTag(u"t", c.In);
      w.EndTag();
    });
    TReadBack r;
    LoadBytes(r, xml);
    EXPECT_EQ(U8(r.Value), U8(c.Out));
    EXPECT_EQ(U8(r.Content), U8(c.Out));
  }
}

// A character that needs escaping, converting or dropping is handled
// exactly where it stands among plain ASCII: first, in the middle, last.
TEST(XmlWriter, EachCharacterIsEscapedWhereItStands) {
  struct TCase {
    std::u16string In;
    std::string Attr, Text;
  };
  const TCase cases[] = {
      {u"&", "&amp;", "&amp;"},
      {u"<", "&lt;", "&lt;"},
      {u">", "&gt;", "&gt;"},
      {u"\"", "&quot;", "&quot;"},
      {u"'", "&apos;", "&apos;"},
      {u"\r", "&#13;", "&#13;"},
      {u"\n", "&#10;", "\n"},
      {u"\t", "&#9;", "\t"},
      {u"\u0001", "", ""},
      {u"\u00E9", "\xC3\xA9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {u"\uFFFE", "", ""},
      {u"\u00E9\u00E9x\u00E9", "\xC3\xA9\xC3\xA9x\xC3\xA9", "\xC3\xA9\xC3\xA9x\xC3\xA9"},
      {u"z", "z", "z"},
  };
  const std::string plain = "abcdefghijk";
  for (const TCase& c : cases) {
    for (size_t at = 0; at <= plain.size(); ++at) {
      for (const size_t length : {at, plain.size()}) {
        SCOPED_TRACE(U8(c.In) + " at " + std::to_string(at) + " of " + std::to_string(length));
        const std::string before = plain.substr(0, at);
        const std::string after = plain.substr(at, length - at);
        const std::u16string value = U(before) + c.In + U(after);
        const std::string xml = Written([&](TXpgWriteXML& w) {
          w.AddAttribute(u"v", value);
          w.SimpleTextTag(u"t", value);
        });
        EXPECT_EQ(xml, kDecl + "<t v=\"" + before + c.Attr + after + "\" >" + before + c.Text + after + "</t>\r");
      }
    }
  }
}

TEST(XmlWriter, XmllintAcceptsEverythingWritten) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  std::u16string all;
  for (char32_t c = 0; c < 0x300; ++c) all += char16_t(c);
  all += u"\uD7FF\uE000\uFFFD\uFFFE\uFFFF\U00010000\U0010FFFF";
  all += std::u16string(1, char16_t(0xDBFF)) + u"x" + std::u16string(1, char16_t(0xDFFF));
  std::u16string big(70000, u'&');
  const std::string xml = Written([&](TXpgWriteXML& w) {
    w.SetAttributes(u"xmlns:w=\"urn:w\" ");
    w.BeginTag(u"root");
    w.SetNamespace(u"w");
    w.AddAttribute(u"all", all);
    w.AddAttribute(u"big", big);
    w.SimpleTextTag(u"t", all);
    w.BeginTag(u"p");
    w.FText = big + all;
    w.EndTag();
    w.AddAttribute(u"x", u"<>");
    w.SimpleTag(u"e");
    w.PushNS(u"");
    w.SimpleTag(u"bare");
    w.PopNS();
    w.PushNS(u"");
    w.EndTag();
    w.PopNS();
  });
  std::string out;
  EXPECT_TRUE(XmlLintAccepts(xml, out)) << out;
}

TEST(XmlWriter, NamesThatAreNoXmlNamesRaiseAndWriteNothing) {
  struct TCase {
    std::u16string Prefix;  // SetNamespace before the tag ("" none)
    std::u16string Name;
  };
  const TCase cases[] = {
      {u"", u""},     {u"", u"1a"},   {u"", u"a b"},   {u"", u"a<b"},  {u"", u"-x"},
      {u"", u":a"},   {u"", u"a:"},   {u"", u"a:b:c"}, {u"w", u"a:b"}, {u"w", u""},
      {u"1", u"a"},   {u"", u"a\"b"}, {u"", u"a=b"},
  };
  for (const auto& c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      TMemoryStream m;
      std::string err;
      {
        TXpgWriteXML w;
        w.SaveToStream(m);
        w.BeginTag(u"root");
        if (!c.Prefix.empty()) w.SetNamespace(c.Prefix);
        err = ErrorOf([&] {
          if (kind == 0) w.SimpleTag(c.Name);
          else if (kind == 1) w.BeginTag(c.Name);
          else w.AddAttribute(c.Name, u"v");
        });
        w.FNamespace.clear();
        w.SimpleTag(u"after");
        if (w.Depth() > 0) w.EndTag();
        if (w.Depth() > 0) w.EndTag();
      }
      EXPECT_EQ(err.rfind("Invalid XML name \"", 0), 0u) << U8(c.Prefix) << "|" << U8(c.Name) << " " << kind;
      const std::string xml = m.AsString();
      EXPECT_NE(xml.find("<after/>"), std::string::npos) << xml;
      EXPECT_EQ(xml.find("\"v\""), std::string::npos) << xml;
    }
  }
  // Names XML allows, non-ASCII ones included.
  EXPECT_EQ(Written([](TXpgWriteXML& w) {
              w.AddAttribute(u"xml:lang", u"en");
              w.AddAttribute(u"_a.b-c", u"1");
              w.SimpleTag(u"\u00E9l\u00E9ment");
            }),
            kDecl + "<\xC3\xA9l\xC3\xA9ment xml:lang=\"en\" _a.b-c=\"1\" />\r");
}

TEST(XmlWriter, ReadyMadeAttributeTextStaysWellFormed) {
  struct TCase {
    const char* Name;
    std::function<void(TXpgWriteXML&)> Write;
    std::string Expected;
  };
  const TCase cases[] = {
      {"a name of the text already pending is dropped with its value",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"a", u"1");
         w.SetAttributes(u"b=\"2\" a=\"3\" c='4' ");
         w.AddAttribute(u"c", u"5");
         w.SimpleTag(u"t");
       },
       "<t a=\"1\" b=\"2\" c=\"4\" />\r"},
      {"pieces without blanks between them or after them get one",
       [](TXpgWriteXML& w) {
         w.SetAttributes(u"a=\"1\"b=\"2\"");
         w.AddAttribute(u"c", u"3");
         w.SimpleTag(u"t");
       },
       "<t a=\"1\" b=\"2\" c=\"3\" />\r"},
      {"what would break the markup in a value is escaped",
       [](TXpgWriteXML& w) {
         w.SetAttributes(u"a='x<y \"q\" & &amp; &#10;' ");
         w.SimpleTag(u"t");
       },
       "<t a=\"x&lt;y &quot;q&quot; &amp; &amp; &#10;\" />\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.Write), kDecl + c.Expected) << c.Name;
  for (const char16_t* bad : {u"a", u"a=1 ", u"a=\"1", u"=\"1\" ", u"1a=\"1\" ", u"a:=\"1\" "}) {
    TMemoryStream m;
    TXpgWriteXML w;
    w.SaveToStream(m);
    const std::string err = ErrorOf([&] { w.SetAttributes(bad); });
    EXPECT_TRUE(err.rfind("Malformed attribute text", 0) == 0 || err.rfind("Invalid XML name", 0) == 0)
        << U8(std::u16string(bad)) << " -> " << err;
  }
}

TEST(XmlWriter, OutputReachesTheStreamWhenNoElementIsOpen) {
  TMemoryStream m;
  TXpgWriteXML w;
  w.SaveToStream(m);
  EXPECT_EQ(m.AsString(), kDecl);
  w.BeginTag(u"r");
  w.SimpleTag(u"a");
  const int64_t pending = m.GetSize();
  w.Flush();
  EXPECT_EQ(m.AsString(), kDecl + "<r>\r<a/>\r");
  EXPECT_LE(pending, m.GetSize());
  w.EndTag();
  EXPECT_EQ(m.AsString(), kDecl + "<r>\r<a/>\r</r>\r");
  // Large output goes out in pieces while elements are open.
  w.BeginTag(u"big");
  for (int i = 0; i < 20000; ++i) w.SimpleTextTag(u"t", u"some text");
  EXPECT_GT(m.GetSize(), 100000);
  // A second stream: the first one's unfinished output is not carried over
  // (the first stream may be gone by then).
  TMemoryStream m2;
  w.SaveToStream(m2);
  w.SimpleTag(u"x");
  EXPECT_EQ(m2.AsString(), kDecl + "<x/>\r");
}

// The prefix of an end tag is the one current when the end tag is written
// (FNamespace is a public field: it may change between any two tags), and
// the end tag's name is checked under it.
TEST(XmlWriter, EndTagsTakeThePrefixCurrentThen) {
  struct TCase {
    const char* Name;
    std::function<void(TXpgWriteXML&)> Write;
    std::string Expected;  // "!" + message start: raises
  };
  const std::u16string longName(70, u'n');  // past the writer's short-name buffer
  const std::string longName8(70, 'n');
  const TCase cases[] = {
      {"prefixes sharing their first character are told apart",
       [](TXpgWriteXML& w) {
         w.FNamespace = u"wp";
         w.BeginTag(u"a");
         w.FNamespace = u"wq";
         w.SimpleTag(u"b");
         w.FNamespace = u"w";
         w.SimpleTag(u"c");
         w.FNamespace = u"wpx";
         w.EndTag();
       },
       "<wp:a>\r<wq:b/>\r<w:c/>\r</wpx:a>\r"},
      {"a prefix dropped before the end tag",
       [](TXpgWriteXML& w) {
         w.FNamespace = u"w";
         w.BeginTag(u"a");
         w.FNamespace.clear();
         w.EndTag();
       },
       "<w:a>\r</a>\r"},
      {"a prefix added before the end tag",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"a");
         w.FNamespace = u"\u00E9";
         w.EndTag();
       },
       "<a>\r</\xC3\xA9:a>\r"},
      {"a name with a colon is fine without a prefix",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"x:a");
         w.EndTag();
       },
       "<x:a>\r</x:a>\r"},
      {"but not under one added later",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"x:a");
         w.FNamespace = u"w";
         w.EndTag();
       },
       "!Invalid XML name \"w:x:a\""},
      {"nor under a prefix that is no name",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"a");
         w.FNamespace = u"1";
         w.EndTag();
       },
       "!Invalid XML name \"1:a\""},
      {"a prefix of characters XML drops leaves a name starting with a colon",
       [](TXpgWriteXML& w) { w.FNamespace = u"\u0001", w.SimpleTag(u"a"); },
       "!Invalid XML name \":a\""},
      {"long and non-ASCII names",
       [&](TXpgWriteXML& w) {
         w.FNamespace = u"p";
         w.BeginTag(longName);
         w.AddAttribute(longName, u"1");
         w.SimpleTextTag(u"\u00E9t\u00E9", u"x");
         w.EndTag();
       },
       "<p:" + longName8 + ">\r<p:\xC3\xA9t\xC3\xA9 " + longName8 + "=\"1\" >x</p:\xC3\xA9t\xC3\xA9>\r</p:" + longName8 +
           ">\r"},
  };
  for (const auto& c : cases) {
    std::string err;
    const std::string xml = Written([&](TXpgWriteXML& w) { err = ErrorOf([&] { c.Write(w); }); });
    if (c.Expected[0] == '!') {
      EXPECT_EQ(err.rfind(c.Expected.substr(1), 0), 0u) << c.Name << ": " << err;
    } else {
      EXPECT_EQ(err, "") << c.Name;
      EXPECT_EQ(xml, kDecl + c.Expected) << c.Name;
    }
  }
}

// UsedPrefixes: what the part writer declares on the document element, so
// it must be exactly the prefixes of the names that reach the output.
TEST(XmlWriter, UsedPrefixesAreThoseOfTheNamesWritten) {
  struct TCase {
    const char* Name;
    std::function<void(TXpgWriteXML&)> Write;
    std::string Expected;  // the prefixes, in order, separated by blanks
  };
  const TCase cases[] = {
      {"element and attribute prefixes, declarations included",
       [](TXpgWriteXML& w) {
         w.SetAttributes(u"xmlns:w=\"urn:w\" ");
         w.BeginTag(u"root");
         w.SetNamespace(u"w");
         w.AddAttribute(u"val", u"1");
         w.SimpleTag(u"a");
         w.PushNS(u"");
         w.AddAttribute(u"r:id", u"2");
         w.AddAttribute(u"xml:space", u"preserve");
         w.SimpleTextTag(u"m:t", u"x");
         w.EmptyTag(u"v:e");
         w.PopNS();
         w.FNamespace.clear();
         w.EndTag();
       },
       "m r v w xml xmlns"},
      {"attributes gathered for no tag and dropped duplicates are not written",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"root");
         w.AddAttribute(u"a:x", u"1");
         w.EndTag();  // drops a:x
         w.AddAttribute(u"b", u"1");
         w.AddAttribute(u"b", u"2");
         w.SetAttributes(u"b=\"3\" ");
         w.SimpleTag(u"e");
       },
       ""},
      {"a prefix current only at an end tag counts",
       [](TXpgWriteXML& w) {
         w.BeginTag(u"root");
         w.FNamespace = u"z";
         w.EndTag();
       },
       "z"},
      {"a new save starts afresh",
       [](TXpgWriteXML& w) {
         w.SimpleTag(u"q:a");
         TMemoryStream other;
         w.SaveToStream(other);
         w.SimpleTag(u"s:b");
       },
       "s"},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    TXpgWriteXML w;
    w.SaveToStream(m);
    c.Write(w);
    std::string got;
    for (const std::string& p : w.UsedPrefixes()) got += (got.empty() ? "" : " ") + p;
    EXPECT_EQ(got, c.Expected) << c.Name;
  }
}

// Names fixed when built (TXpgName) take a path of their own: it must write
// and raise exactly as the same names given as text do, under every prefix
// setting, and keep the first of two values of one name.
TEST(XmlWriter, FixedNamesWriteAsTheSameNamesGivenAsText) {
  struct TCase {
    const char* Name;
    std::function<void(TXpgWriteXML&)> AsText, Fixed;
  };
  const TCase cases[] = {
      {"no prefix",
       [](TXpgWriteXML& w) {
         w.AddAttribute(u"val", u"a<b");
         w.BeginTag(u"p");
         w.SimpleTextTag(u"t", u" x ");
         w.AddAttribute(u"r:id", u"1");
         w.SimpleTag(u"b");
         w.EmptyTag(u"e");
         w.EndTag();
       },
       [](TXpgWriteXML& w) {
         w.AddAttribute("val", u"a<b");
         w.BeginTag("p");
         w.SimpleTextTag("t", u" x ");
         w.AddAttribute("r:id", u"1");
         w.SimpleTag("b");
         w.EmptyTag("e");
         w.EndTag();
       }},
      {"element and attribute prefixes, pending text, a name twice",
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.AddAttribute(u"rsidR", u"00AB");
         w.AddAttribute(u"rsidR", u"FFFF");
         w.BeginTag(u"p");
         w.FText = u"t&";
         w.SimpleTag(u"t");
         w.FUseAttrNS = false;
         w.AddAttribute(u"xml:space", u"preserve");
         w.SimpleTextTag(u"t", u"y");
         w.FNamespace = u"wp";
         w.SimpleTag(u"x");
         w.FNamespace = u"w";
         w.EndTag();
       },
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.AddAttribute("rsidR", u"00AB");
         w.AddAttribute("rsidR", u"FFFF");
         w.BeginTag("p");
         w.FText = u"t&";
         w.SimpleTag("t");
         w.FUseAttrNS = false;
         w.AddAttribute("xml:space", u"preserve");
         w.SimpleTextTag("t", u"y");
         w.FNamespace = u"wp";
         w.SimpleTag("x");
         w.FNamespace = u"w";
         w.EndTag();
       }},
      {"a name with a colon under a prefix raises",
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.SimpleTag(u"r:id");
       },
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.SimpleTag("r:id");
       }},
      {"so does an attribute name with a colon under attribute prefixes",
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.AddAttribute(u"r:id", u"1");
       },
       [](TXpgWriteXML& w) {
         w.SetNamespace(u"w");
         w.AddAttribute("r:id", u"1");
       }},
      {"and any name under a prefix that is no name",
       [](TXpgWriteXML& w) {
         w.FNamespace = u"1";
         w.BeginTag(u"a");
       },
       [](TXpgWriteXML& w) {
         w.FNamespace = u"1";
         w.BeginTag("a");
       }},
  };
  for (const auto& c : cases) {
    std::string errText, errFixed;
    std::set<std::string> prefixesText, prefixesFixed;
    const std::string text = Written([&](TXpgWriteXML& w) {
      errText = ErrorOf([&] { c.AsText(w); });
      prefixesText = w.UsedPrefixes();
    });
    const std::string fixed = Written([&](TXpgWriteXML& w) {
      errFixed = ErrorOf([&] { c.Fixed(w); });
      prefixesFixed = w.UsedPrefixes();
    });
    EXPECT_EQ(fixed, text) << c.Name;
    EXPECT_EQ(errFixed, errText) << c.Name;
    EXPECT_EQ(prefixesFixed, prefixesText) << c.Name;
  }
}

// Numbers written as digits give the texts of XmlIntToStr and
// XmlIntToHexStr, extremes and padding included; fixed texts go out as the
// same text given as a string does.
TEST(XmlWriter, NumbersAndFixedTextsMatchTheirStringForms) {
  for (const int64_t v : {int64_t(0), int64_t(7), int64_t(-1), int64_t(1234567890), int64_t(-2147483648LL),
                          int64_t(0x7FFFFFF0), INT64_MIN, INT64_MAX})
    EXPECT_EQ(std::string(TXpgNumber::Dec(v).View()), U8(XmlIntToStr(v))) << v;
  for (const int32_t v : {0, 1, 255, 0x00AB12CD, -16, -1, INT32_MIN, INT32_MAX})
    for (const int digits : {-3, 0, 1, 2, 4, 6, 8, 12, 32, 40})
      EXPECT_EQ(std::string(TXpgNumber::Hex(v, digits).View()), U8(XmlIntToHexStr(v, digits))) << v << " " << digits;
  const std::string xml = Written([](TXpgWriteXML& w) {
    w.AddAttribute("a", TXpgNumber::Dec(-42));
    w.AddAttribute("a", TXpgNumber::Dec(1));  // a name once per tag, numbers too
    w.AddAttribute("b", TXpgNumber::Hex(255, 4));
    w.SimpleTag("e");
  });
  EXPECT_EQ(xml, kDecl + "<e a=\"-42\" b=\"00FF\" />\r");
  // Texts fixed when built go out as they are, like the same text escaped.
  EXPECT_EQ(Written([](TXpgWriteXML& w) {
              w.AddAttribute("v", TXpgText("preserve"));
              w.AddAttribute("w", TXpgText(""));
              w.AddAttribute("v", TXpgText("other"));
              w.SimpleTag("e");
            }),
            Written([](TXpgWriteXML& w) {
              w.AddAttribute("v", u"preserve");
              w.AddAttribute("w", u"");
              w.AddAttribute("v", u"other");
              w.SimpleTag("e");
            }));
}

// Held output is what a stream would have received; it is capped like a
// memory stream and given back by EndHold.
TEST(XmlWriter, HeldOutputIsWhatAStreamGets) {
  const auto write = [](TXpgWriteXML& w) {
    w.SetNamespace(u"w");
    w.BeginTag("document");
    for (int i = 0; i < 5000; ++i) {  // past the pieces a stream gets
      w.AddAttribute("val", TXpgNumber::Dec(i));
      w.SimpleTextTag("t", u"text \u00E9");
    }
    w.EndTag();
  };
  TXpgWriteXML w;
  w.SaveToMemory();
  write(w);
  EXPECT_EQ(std::string(w.Held()), Written(write));
  w.EndHold();
  EXPECT_EQ(w.Held().size(), 0u);
  EXPECT_EQ(ErrorOf([&] { w.SimpleTag("x"); }).rfind("No output stream set", 0), 0u);

  qeltest::TLimitGuard cap(TQELLimit::MemoryStreamBytes, 70000);
  w.SaveToMemory();
  EXPECT_EQ(ErrorOf([&] { write(w); }), "Out of memory while expanding memory stream");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::MemoryStreamBytes));
}

// Long values and texts go eight characters at a time while they are plain
// ASCII: every character that is not must still be escaped, converted or
// dropped exactly where it stands, at each place in such a block and
// across block edges, in runs of several and among other scripts.
TEST(XmlWriter, LongTextsAreEscapedAsTheirCharactersOneByOne) {
  // What one code unit (or pair) becomes: as attribute value and as text.
  const auto expected = [](const std::u16string& S, bool AAttr) {
    std::string r;
    for (size_t i = 0; i < S.size(); ++i) {
      const char16_t c = S[i];
      switch (c) {
        case u'&': r += "&amp;"; continue;
        case u'<': r += "&lt;"; continue;
        case u'>': r += "&gt;"; continue;
        case u'"': r += "&quot;"; continue;
        case u'\'': r += "&apos;"; continue;
        case u'\r': r += "&#13;"; continue;
        case u'\n': r += AAttr ? "&#10;" : "\n"; continue;
        case u'\t': r += AAttr ? "&#9;" : "\t"; continue;
        default: break;
      }
      if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        r += U8(S.substr(i, 2));
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        r += "\xEF\xBF\xBD";
      } else {
        r += U8(std::u16string(1, c));
      }
    }
    return r;
  };
  const std::u16string specials[] = {u"&",     u"<",      u">",      u"\"",          u"'",     u"\r",
                                     u"\n",    u"\t",     u"\u0001", u"\u007F",      u"\u0080", u"\u00FF",
                                     u"\u0100", u"\u4E2D", u"\uFFFE", u"\U0001F600", std::u16string(1, char16_t(0xDC00)),
                                     u"<&>",   u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9x"};
  const std::u16string plain = u"abcdefghijklmnopqrstuvwxyz0123456789 ~!";
  for (const std::u16string& special : specials) {
    for (size_t at = 0; at <= plain.size(); ++at) {
      SCOPED_TRACE(U8(special) + " at " + std::to_string(at));
      const std::u16string value = plain.substr(0, at) + special + plain.substr(at) + special + plain;
      const std::string xml = Written([&](TXpgWriteXML& w) {
        w.AddAttribute(u"v", value);
        w.SimpleTextTag(u"t", value);
      });
      EXPECT_EQ(xml, kDecl + "<t v=\"" + expected(value, true) + "\" >" + expected(value, false) + "</t>\r");
    }
  }
  // Text of another script throughout, with ASCII now and then.
  std::u16string mixed;
  for (int i = 0; i < 200; ++i) mixed += i % 17 == 0 ? u"ab<c" : u"\u4E2D";
  const std::string xml = Written([&](TXpgWriteXML& w) { w.SimpleTextTag(u"t", mixed); });
  EXPECT_EQ(xml, kDecl + "<t>" + expected(mixed, false) + "</t>\r");
}

// The attributes of a document element as read are written with the names
// as given, never under the writer's prefix. The same list written again on
// the thread is appended as it came out the time before: both must be what
// adding the attributes one by one without prefixing gives, pending
// attributes before them or not, and a list that raises stays raising.
TEST(XmlWriter, NamedAttributesWriteAsAddedOneByOne) {
  using TList = std::vector<std::pair<std::u16string, std::u16string>>;
  const TList declarations = {{u"xmlns:w", u"urn:w"},       {u"xmlns:r", u"urn:r"},   {u"xmlns:mc", u"urn:mc"},
                              {u"xmlns:w14", u"urn:w14"},   {u"xmlns:w15", u"urn:w15"}, {u"xmlns:wp", u"urn:wp"},
                              {u"xmlns:a", u"urn:a"},       {u"xmlns:v", u"urn:v"},   {u"xmlns:o", u"urn:o"},
                              {u"mc:Ignorable", u"w14 w15"}};
  struct TCase {
    const char* Name;
    TList List;
    bool PendingBefore;  // an attribute is pending when the list comes
  };
  const TCase cases[] = {
      {"declarations", declarations, false},
      {"declarations after a pending attribute", declarations, true},
      {"a name twice: the first value stays", {{u"xmlns:w", u"urn:w"}, {u"a", u"1"}, {u"xmlns:w", u"urn:x"}}, false},
      {"values escaped", {{u"v", u"a<b&\"c\"\t\u00E9"}}, false},
      {"the name pending before is dropped", {{u"w:x", u"2"}, {u"y", u"3"}}, true},
      {"no prefix", {{u"id", u"7"}}, false},
  };
  const auto byOne = [](TXpgWriteXML& w, const TList& AList) {
    w.FUseAttrNS = false;
    for (const auto& [name, value] : AList) w.AddAttribute(name, value);
    w.FUseAttrNS = true;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::set<std::string> expectedPrefixes;
    const auto write = [&](const std::function<void(TXpgWriteXML&, const TList&)>& AAdd, std::set<std::string>& APrefixes) {
      TMemoryStream m;
      TXpgWriteXML w;
      w.SaveToStream(m);
      w.SetNamespace(u"w");
      if (c.PendingBefore) w.AddAttribute(u"x", u"1");
      AAdd(w, c.List);
      w.AddAttribute(u"after", u"1");  // prefixed again
      w.FUseAttrNS = false;
      w.AddAttribute(u"xmlns:w", u"urn:dropped when the list has it");
      w.FUseAttrNS = true;
      w.BeginTag(u"document");
      w.AddAttribute(u"val", u"2");
      w.SimpleTag(u"p");
      w.EndTag();
      APrefixes = w.UsedPrefixes();
      return m.AsString();
    };
    const std::string one = write(byOne, expectedPrefixes);
    for (int round = 0; round < 3; ++round) {  // the first time converted, then as kept
      std::set<std::string> prefixes;
      EXPECT_EQ(write([](TXpgWriteXML& w, const TList& AList) { w.AddNamedAttributes(AList); }, prefixes), one)
          << "round " << round;
      EXPECT_EQ(prefixes, expectedPrefixes) << "round " << round;
    }
  }
  // A list with a name that is no XML name raises every time, and the list
  // kept before it is still written as before.
  const TList bad = {{u"xmlns:w", u"urn:w"}, {u"1x", u"v"}};
  for (int round = 0; round < 2; ++round) {
    TMemoryStream m;
    TXpgWriteXML w;
    w.SaveToStream(m);
    EXPECT_EQ(ErrorOf([&] { w.AddNamedAttributes(bad); }), "Invalid XML name \"1x\"");
  }
  const auto named = [&](const TList& AList) {
    return Written([&](TXpgWriteXML& w) {
      w.AddNamedAttributes(AList);
      w.SimpleTag(u"r");
    });
  };
  EXPECT_EQ(named(declarations), named(declarations));
  EXPECT_EQ(named({{u"a", u"1"}}), kDecl + "<r a=\"1\" />\r");
  EXPECT_EQ(named({{u"a", u"2"}}), kDecl + "<r a=\"2\" />\r");
  EXPECT_EQ(named({}), kDecl + "<r/>\r");
}

// Room set aside for the output is a hint only: the writing is the same
// with it, bigger or smaller than the output, and no more than the size
// limit of a memory stream is ever set aside.
TEST(XmlWriter, ReservedRoomChangesNothing) {
  const auto write = [](TXpgWriteXML& w) {
    w.SetNamespace(u"w");
    w.BeginTag("document");
    for (int i = 0; i < 300; ++i) w.SimpleTextTag("t", u"text \u00E9 & more");
    w.EndTag();
  };
  TXpgWriteXML plain;
  plain.SaveToMemory();
  write(plain);
  const std::string expected(plain.Held());
  for (const size_t room : {size_t(0), size_t(10), expected.size(), expected.size() * 3}) {
    TXpgWriteXML w;
    w.SaveToMemory();
    w.Reserve(room);
    write(w);
    EXPECT_EQ(std::string(w.Held()), expected) << room;
  }
  qeltest::TLimitGuard cap(TQELLimit::MemoryStreamBytes, 70000);
  TXpgWriteXML w;
  w.SaveToMemory();
  w.Reserve(size_t(1) << 60);  // set aside up to the limit only
  write(w);
  EXPECT_EQ(std::string(w.Held()), expected);
}
