// The attribute list of a start tag: decoding, exact lookup, typed getters,
// prefixes, snatch mode and the ready-made text that is written back.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/StringList.h"
#include "QEL/xml/xpgQELPXML.h"
#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// Runs ACheck on the attribute list of the first start tag of AXml.
template <typename F>
void WithAttributes(const std::string& AXml, F&& ACheck) {
  struct TReader : TXpgReadXML {
    F* Check;
    bool Done = false;
    void BeginTag() override {
      if (!Done) (*Check)(FAttrList);
      Done = true;
    }
  } r;
  r.Check = &ACheck;
  r.SetCheckNamespaces(false);
  LoadBytes(r, AXml);
  ASSERT_TRUE(r.Done);
}

}  // namespace

TEST(XmlAttributeList, IndexedAccessAndLookup) {
  WithAttributes(
      "<r w:val=\" 12 \" Val=\"x\" n=\"unbounded\" bad=\"1x\" b=\"TRUE\" e=\"two\" "
      "amp=\"a&#xA;&amp;b\" cr=\"&#13;\"/>",
      [](TXpgXMLAttributeList& L) {
        // A tag holds a name once; a list filled by hand may hold it twice.
        L.Add(u"w:val", u"dup");
        ASSERT_EQ(L.Count(), 9);
        EXPECT_EQ(L.GetAttributes(0), u"w:val");
        EXPECT_EQ(L.GetValues(0), u" 12 ");  // not trimmed
        EXPECT_EQ(L.GetValues(6), u"a\n&b");
        EXPECT_EQ(L.GetValues(7), u"\r");  // a reference to CR keeps its character
        EXPECT_TRUE(L.NameIs(1, u"Val"));
        EXPECT_FALSE(L.NameIs(1, u"val"));

        EXPECT_EQ(L.AsString(u"Val"), u"x");
        EXPECT_EQ(L.AsString(u"val"), u"");  // case-sensitive
        EXPECT_EQ(L.Find(u"val"), -1);
        EXPECT_GE(L.Find(u"n"), 0);
        std::u16string v;
        EXPECT_TRUE(L.Find(u"e", v));
        EXPECT_EQ(v, u"two");
        EXPECT_FALSE(L.Find(u"zz", v));
        EXPECT_EQ(v, u"");
        const std::u16string dup = L.AsString(u"w:val");  // duplicates: either one
        EXPECT_TRUE(dup == u"12" || dup == u"dup");
        EXPECT_EQ(L.AsStringDef(u"zz", u"def"), u"def");
        EXPECT_EQ(L.AsIntegerDef(u"n", 0), 2147483647);
        EXPECT_EQ(L.AsIntegerDef(u"bad", -1), -1);
        EXPECT_EQ(L.AsIntegerDef(u"zz", -2), -2);
        EXPECT_TRUE(L.AsBoolDef(u"b", false));
        EXPECT_TRUE(L.AsBoolDef(u"Val", true));
        EXPECT_EQ(L.AsEnumDef(u"e", {u"one", u"two"}, -1), 1);
        EXPECT_EQ(L.AsEnumDef(u"e", {u"One", u"Two"}, -1), -1);
        EXPECT_EQ(L.AsEnumDef(u"zz", {u"two"}, -3), -3);
        EXPECT_EQ(ErrorOf([&] { L.GetValues(9); }), "List index out of bounds (9)");
      });
}

TEST(XmlAttributeList, PrefixesAndHashes) {
  WithAttributes("<r w:val=\"1\" val=\"2\" xmlns:w=\"urn:w\"/>", [](TXpgXMLAttributeList& L) {
    L.Add(u":odd", u"3");  // no tag holds such a name; a list filled by hand may
    EXPECT_EQ(L.GetHashA(0), 119 + 58 + 323);  // "w:val"
    TStringList pre;
    L.CollectPrefixed(u"xml", pre);
    EXPECT_EQ(U8(pre.GetText()), "xmlns:w=urn:w\r\n");
    L.ClearNamespace();
    EXPECT_EQ(L.GetAttributes(0), u"val");
    EXPECT_EQ(L.GetHashA(0), 323);
    EXPECT_EQ(L.GetHashA(1), 323);
    EXPECT_EQ(L.GetHashB(0), L.GetHashB(1));
    EXPECT_EQ(L.GetAttributes(3), u":odd");  // a leading ":" is no prefix
    EXPECT_EQ(L.GetAttributes(2), u"w");
    EXPECT_EQ(L.AsString(u"w"), u"urn:w");  // the index is rebuilt for the new names
  });
}

TEST(XmlAttributeList, TextWrittenBackReadsTheSame) {
  // The root classes keep their attributes as ready-made text and hand it to
  // the writer unchanged: what comes back must be what was read.
  std::u16string text;
  WithAttributes("<r a=\"x &amp; &lt;y&gt; &quot;q&quot;\" b='&apos;' c=\"line&#10;next\"/>",
                 [&](TXpgXMLAttributeList& L) { text = L.AsXmlText() + u" "; });
  TMemoryStream m;
  TXpgWriteXML w;
  w.SaveToStream(m);
  w.SetAttributes(text);
  w.SimpleTag(u"r");
  WithAttributes(m.AsString(), [](TXpgXMLAttributeList& L) {
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.GetValues(0), u"x & <y> \"q\"");
    EXPECT_EQ(L.GetValues(1), u"'");
    EXPECT_EQ(L.GetValues(2), u"line\nnext");
  });
}

TEST(XmlAttributeList, OwnRecordsAndSnatchMode) {
  TXpgXMLAttributeList L;
  L.Add(u"b", u"2");
  L.Add(u"a", u"1");
  L.Add(u"unread", u"0");
  EXPECT_EQ(L.AsString(u"a"), u"1");
  EXPECT_EQ(L.GetHashA(0), int32_t(u'b'));
  TXpgXMLAttributeList copy;
  copy.Assign(L);
  copy.Add(u"c", u"3");
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(U8(copy.AsXmlText2(3)), "c=\"3\"");

  L.BeginSnatch();
  L.AsString(u"a");
  EXPECT_EQ(L.AsEnumDef(u"b", {u"x"}, 0), 0);
  TStringList bad;
  L.EndSnatch(bad);
  EXPECT_EQ(U8(bad.GetText()), "unread\r\n");  // b was looked up, though its value matched nothing
  EXPECT_EQ(L.EnumError(), u"2");
  EXPECT_EQ(L.EnumError(), u"");

  // Records taken from the tokenizer, then grown by Add: the tokenizer's
  // array is copied, not written into.
  WithAttributes("<r x=\"1\"/>", [](TXpgXMLAttributeList& T) {
    T.Add(u"y", u"2");
    EXPECT_EQ(T.Count(), 2);
    EXPECT_EQ(T.AsString(u"x"), u"1");
    EXPECT_EQ(T.AsString(u"y"), u"2");
  });
}

TEST(XmlAttributeList, KeepLocalNamesLeavesTheTokenizersRecordsAsRead) {
  struct TReader : TXpgReadXML {
    std::vector<std::string> Log;
    void BeginTag() override {
      std::vector<std::string> prefixes;
      FAttrList.KeepLocalNames([&](int32_t AIndex, std::u16string_view APrefix) {
        prefixes.push_back(U8(std::u16string(APrefix)));
        const std::u16string& name = FAttrList.GetAttributes(AIndex);
        return name.rfind(u"xmlns", 0) != 0 && APrefix != u"x";
      });
      std::string s = U8(QName()) + ":";
      for (const std::string& p : prefixes) s += " [" + p + "]";
      s += " ->";
      for (int32_t i = 0; i < FAttrList.Count(); ++i)
        s += " " + U8(FAttrList.GetAttributes(i)) + "=" + U8(FAttrList.GetValues(i)) + "#" +
             std::to_string(FAttrList.GetHashA(i));
      s += " | x:b=" + U8(FindAttribute(u"x:b")) + " val=" + U8(FAttrList.AsString(u"val"));
      Log.push_back(s);
    }
  } r;
  LoadBytes(r,
            "<w:r xmlns:w=\"urn:w\" xmlns:x=\"urn:x\" w:val=\"1\" x:b=\"2\" c=\"3\" xml:space=\"preserve\">"
            "<w:t w:val=\"long value past the short-string size\" x:b=\"4\"/></w:r>");
  ASSERT_EQ(r.Log.size(), 2u);
  EXPECT_EQ(r.Log[0],
            "w:r: [xmlns] [xmlns] [w] [x] [] [xml] -> val=1#323 c=3#99 space=preserve#524 | x:b=2 val=1");
  EXPECT_EQ(r.Log[1], "w:t: [w] [x] -> val=long value past the short-string size#323 | x:b=4 "
                      "val=long value past the short-string size");
}

// A list that holds records of its own already (filled by name and value,
// or cut once before) is compacted in place; cutting twice leaves local
// names alone.
TEST(XmlAttributeList, KeepLocalNamesOnRecordsOfItsOwn) {
  TXpgXMLAttributeList list;
  list.Add(u"w:val", u"1");
  list.Add(u"xmlns:w", u"urn:w");
  list.Add(u":odd", u"2");
  list.Add(u"r:id", u"long value past the short-string size");
  list.Add(u"plain", u"3");
  std::vector<std::string> prefixes;
  auto keep = [&](int32_t AIndex, std::u16string_view APrefix) {
    prefixes.push_back(U8(std::u16string(APrefix)));
    return list.GetAttributes(AIndex).rfind(u"xmlns", 0) != 0;
  };
  auto dump = [&] {
    std::string s;
    for (int32_t i = 0; i < list.Count(); ++i)
      s += U8(list.GetAttributes(i)) + "=" + U8(list.GetValues(i)) + " ";
    return s;
  };
  list.KeepLocalNames(keep);
  EXPECT_EQ(dump(), "val=1 :odd=2 id=long value past the short-string size plain=3 ");
  list.KeepLocalNames(keep);
  EXPECT_EQ(dump(), "val=1 :odd=2 id=long value past the short-string size plain=3 ");
  EXPECT_EQ(list.AsString(u"id"), u"long value past the short-string size");
  const std::vector<std::string> expected = {"w", "xmlns", "", "r", "", "", "", "", ""};
  EXPECT_EQ(prefixes, expected);
}

// Names and values are widened as they are while they are plain ASCII and
// handed to the decoder from the first byte that needs a look: whatever
// the bytes, the list holds what the decoder makes of the whole of them,
// and the prefix it notes is the name's part before its first ":".
TEST(XmlAttributeList, DecodedRecordsEqualTheDecodersResult) {
  struct TCase {
    const char* Name;
    const char* Value;
  };
  const TCase cases[] = {
      {"a", ""},
      {"w:val", "plain ASCII value"},
      {"w:rsidR", "00AB12CD"},
      {"x", "tail &amp; entity"},
      {"y", "&lt;head"},
      {"z", "tab\there, line\nend, cr\r\nlf, cr\ronly"},
      {"q", "unknown &nbsp; entity"},
      {"n", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 then ASCII"},
      {"r", "&#10;&#xD;&#9; refs"},
      {"caf\xC3\xA9", "non-ASCII name"},
      {"\xC3\xA9:b", "non-ASCII prefix"},
      {"p:caf\xC3\xA9", "non-ASCII local name"},
      {"_x.y-z:k9", "name bytes of every class"},
      // Plain bytes are taken eight at a time: a byte that needs a look
      // just before, at and after the edge of such a block.
      {"b0", "1234567&amp;x"},
      {"b1", "12345678&amp;"},
      {"b2", "123456789\t12345678"},
      {"b3", "12345678abcdefg\xC3\xA9"},
      {"b4", "12345678abcdefgh\x7F&#65;"},
      {"b5", "12345678abcdefgh12345678abcdefgh1"},
      // Names too, with the ":" and non-ASCII bytes on both sides of a
      // block's edge.
      {"abcdefg", "7"},
      {"abcdefgh", "8"},
      {"abcd:efg", "8 with a prefix"},
      {"abcdefg:h", "9, the colon at the edge"},
      {"abcdefgh:ijklmnopq", "18"},
      {"abcdefgh\xC3\xA9", "non-ASCII after a block"},
      {"abcdefg\xC3\xA9", "non-ASCII across the edge"},
      {"p:abcdefgh\xC3\xA9x", "non-ASCII local name after a block"},
  };
  for (const bool html : {false, true}) {
    for (const TCase& c : cases) {
      const std::string raw = std::string(c.Value);
      std::string xml = "<e " + std::string(c.Name) + "=\"" + raw + "\"/>";
      struct TReader : TXpgReadXML {
        std::u16string Name, Value;
        uint32_t Prefix = 99;
        void BeginTag() override {
          ASSERT_EQ(FAttrList.Count(), 1);
          Name = FAttrList.GetAttributes(0);
          Value = FAttrList.GetValues(0);
          Prefix = FAttributes[0].PrefixLength;
        }
      } r;
      r.SetCheckNamespaces(false);
      TMemoryStream m;
      m.WriteBuffer(xml.data(), int64_t(xml.size()));
      m.SetPosition(0);
      if (html) r.LoadFromStreamHtml(m);
      else r.LoadFromStream(m);
      std::u16string name, value;
      XpgDecodeUtf8(c.Name, name);
      XpgDecodeText(raw, xdfEntities | (html ? xdfLineEnds : xdfAttrValue), value);
      const size_t colon = name.find(u':');
      SCOPED_TRACE(std::string(html ? "html " : "xml ") + c.Name);
      EXPECT_EQ(r.Name, name);
      EXPECT_EQ(r.Value, value);
      EXPECT_EQ(r.Prefix, colon == std::u16string::npos ? 0u : uint32_t(colon));
    }
  }
}

// KeepLocalNames over the tokenizer's records shows them under their local
// names without copying; every other use of the list sees exactly what a
// list holding the same names and values of its own shows.
TEST(XmlAttributeList, LocalNamesOfTheTokenizersRecordsActLikeRecordsOfItsOwn) {
  using TUse = std::function<std::string(TXpgXMLAttributeList&)>;
  auto dump = [](TXpgXMLAttributeList& L) {
    std::string s;
    for (int32_t i = 0; i < L.Count(); ++i) {
      // The name as a view, asked first (before the list makes a string of
      // it), is the same text.
      const std::u16string viewed(L.NameView(i));
      s += U8(L.GetAttributes(i)) + "=" + U8(L.GetValues(i)) + "#" + std::to_string(L.GetHashA(i)) + "/" +
           std::to_string(L.GetHashB(i)) + (L.NameIs(i, L.GetAttributes(i)) ? "" : "!") +
           (viewed == L.GetAttributes(i) ? "" : "~" + U8(viewed)) + " ";
    }
    return s;
  };
  const std::vector<std::pair<const char*, TUse>> uses = {
      {"read", [&](TXpgXMLAttributeList& L) { return dump(L); }},
      {"record", [](TXpgXMLAttributeList& L) {
         std::string s;
         for (int32_t i = 0; i < L.Count(); ++i) {
           const TXpgXmlAttribute& a = L.GetAttribute(i);
           s += U8(a.sAttr) + "=" + U8(a.sVal) + "@" + std::string(a.Attribute.View()) + " ";
         }
         return s;
       }},
      {"find", [](TXpgXMLAttributeList& L) {
         return U8(L.AsString(u"val")) + "|" + U8(L.AsString(u"id")) + "|" + U8(L.AsString(u"w:val")) + "|" +
                std::to_string(L.AsIntegerDef(u"sz", -1));
       }},
      {"text", [](TXpgXMLAttributeList& L) { return U8(L.AsXmlText()); }},
      {"add", [&](TXpgXMLAttributeList& L) {
         L.Add(u"extra", u"1");
         return dump(L) + U8(L.AsString(u"extra"));
       }},
      {"clear namespace", [&](TXpgXMLAttributeList& L) {
         L.ClearNamespace();
         return dump(L);
       }},
      {"collect", [](TXpgXMLAttributeList& L) {
         TStringList list;
         L.CollectPrefixed(u"s", list);
         return U8(list.GetText());
       }},
      {"snatch", [](TXpgXMLAttributeList& L) {
         L.BeginSnatch();
         L.AsString(u"val");
         TStringList bad;
         L.EndSnatch(bad);
         return U8(bad.GetText());
       }},
      {"keep again", [&](TXpgXMLAttributeList& L) {
         L.KeepLocalNames([](int32_t, std::u16string_view APrefix) { return APrefix != u"b"; });
         return dump(L);
       }},
  };
  const std::string xml =
      "<w:r xmlns:w=\"urn:w\" w:val=\"1\" r:id=\"rId7\" sz=\"24\" x:drop=\"2\" w:space=\"a &amp; b\" "
      "a:b:c=\"3\" w:caf\xC3\xA9=\"4\"/>";
  auto keep = [](int32_t, std::u16string_view APrefix) { return APrefix != u"xmlns" && APrefix != u"x"; };
  for (const auto& [what, use] : uses) {
    SCOPED_TRACE(what);
    std::string viewed, owned;
    struct TReader : TXpgReadXML {
      std::function<void(TXpgXMLAttributeList&)> Check;
      void BeginTag() override { Check(FAttrList); }
    } r;
    r.SetCheckNamespaces(false);
    r.Check = [&, &use = use](TXpgXMLAttributeList& L) {
      // The same names and values in a list of its own, cut the same way.
      TXpgXMLAttributeList own;
      own.Assign(L);
      L.KeepLocalNames(keep);
      own.KeepLocalNames(keep);
      EXPECT_EQ(dump(L), dump(own));
      viewed = use(L);
      owned = use(own);
      // The tokenizer's records stay as read.
      EXPECT_EQ(U8(r.FAttributes[1].sAttr), "w:val");
      EXPECT_EQ(r.FindAttribute(u"x:drop"), u"2");
    };
    TMemoryStream m;
    m.WriteBuffer(xml.data(), int64_t(xml.size()));
    m.SetPosition(0);
    r.LoadFromStreamHtml(m);
    // Records of the list's own hold no raw ranges (their hashes are of
    // the same UTF-8 bytes all the same); everything else must be equal.
    if (std::string(what) == "record") EXPECT_NE(viewed.find("val=1@val "), std::string::npos) << viewed;
    else EXPECT_EQ(viewed, owned);
  }
}

// Readers are made part after part: each new one on a thread takes over the
// records of the one that went before it. What a reader sees never depends
// on what an earlier one read (long names and values, prefixes, marks of an
// unfinished snatch, more attributes than the next tag has).
TEST(XmlAttributeList, ReadersOneAfterAnotherSeeOnlyTheirOwnTags) {
  struct TReader : TXpgReadXML {
    std::string Log;
    bool Snatch = false;
    void BeginTag() override {
      Log += U8(QName()) + ":";
      for (int32_t i = 0; i < FAttrList.Count(); ++i)
        Log += " " + U8(FAttrList.GetAttributes(i)) + "=" + U8(FAttrList.GetValues(i));
      if (Snatch) {
        // Marks a record read and leaves the snatch unfinished.
        FAttrList.BeginSnatch();
        if (FAttrList.Count() > 0) FAttrList.AsString(FAttrList.GetAttributes(0));
      } else {
        TStringList bad;
        FAttrList.BeginSnatch();
        FAttrList.EndSnatch(bad);
        Log += " unread:" + U8(bad.GetText());
      }
      Log += "\n";
    }
  };
  const std::string many = [] {
    std::string x = "<m";
    for (int i = 0; i < 80; ++i) x += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return x + "/>";
  }();
  const std::string longValue(300, 'v');
  struct TStep {
    std::string Xml;
    bool Snatch;
    std::string Log;  // empty: not checked
  };
  const std::vector<TStep> steps = {
      {"<p:r xmlns:p=\"urn:a-namespace\" p:a=\"1\" p:b=\"x\"/>", true, ""},
      {"<r a=\"2\"/>", false, "r: a=2 unread:a\r\n\n"},
      {"<p:r xmlns:p=\"urn:a-long-namespace-name\" p:long-attribute-name=\"" + longValue + "\"/>", true, ""},
      {"<r a=\"2\"/>", false, "r: a=2 unread:a\r\n\n"},
      {many, false, ""},
      {"<r b=\"3\" c=\"\"/>", false, "r: b=3 c= unread:b\r\nc\r\n\n"},
      {"<r/>", false, "r: unread:\n"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Xml.substr(0, 40));
    TReader r;
    r.Snatch = step.Snatch;
    LoadBytes(r, step.Xml);
    if (!step.Log.empty()) EXPECT_EQ(r.Log, step.Log);
    else EXPECT_FALSE(r.Log.empty());
  }
  // Two readers at once each have records of their own.
  TReader outer;
  TReader inner;
  LoadBytes(outer, "<r a=\"1\"/>");
  LoadBytes(inner, "<r a=\"2\"/>");
  EXPECT_EQ(outer.Log, "r: a=1 unread:a\r\n\n");
  EXPECT_EQ(inner.Log, "r: a=2 unread:a\r\n\n");
}
