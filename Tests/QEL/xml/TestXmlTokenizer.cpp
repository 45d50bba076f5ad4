// The XML tokenizer: its event stream against python's xml.sax on real DOCX
// parts, character data decoding, encodings, hostile and truncated input,
// and the HTML scanning mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELPXML.h"
#include "XmlTestSupport.h"
#include "OracleSupport.h"

using namespace xmltest;

namespace {

std::string ToolPath() { return qeltest::DataPath("../../Tools/xml_events.py"); }

// The event streams python's SAX parser gives for the files, one python run
// for all of them (starting python is slow).
std::vector<std::string> PythonEvents(const std::vector<std::string>& APaths) {
  std::string cmd = qeltest::DebianPython() + " '" + ToolPath() + "'";
  for (const auto& p : APaths) cmd += " '" + p + "'";
  int rc = -1;
  const std::string out = qeltest::RunCommand(cmd + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  std::vector<std::string> streams;
  for (const auto& p : APaths) {
    const std::string head = "# " + p + "\n";
    const size_t b = out.find(head);
    if (b == std::string::npos) {
      streams.emplace_back();
      continue;
    }
    const size_t s0 = b + head.size();
    const size_t e = out.find("\n# ", s0);
    streams.push_back(out.substr(s0, e == std::string::npos ? std::string::npos : e + 1 - s0));
  }
  return streams;
}

std::string OurEvents(const std::string& APath) {
  TEventPrinter p;
  LoadBytes(p, qeltest::ReadFile(APath));
  return p.Out;
}

std::string Utf16Bytes(const std::u16string& S, bool ABigEndian) {
  std::string r = ABigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (char16_t c : S) {
    const char hi = char(c >> 8), lo = char(c & 0xFF);
    r += ABigEndian ? hi : lo;
    r += ABigEndian ? lo : hi;
  }
  return r;
}

// Text() of the first start tag of AXml.
struct TFirstText : TXpgReadXML {
  bool Done = false;
  std::u16string Text1;
  std::vector<std::string> Warnings;
  TFirstText() {
    SetWarningEvent([this](const std::u16string& S) { Warnings.push_back(U8(S)); });
  }
  void BeginTag() override {
    if (!Done) Text1 = Text();
    Done = true;
  }
};

}  // namespace

// ---- Against python's SAX parser ---------------------------------------------

TEST(XmlTokenizer, EventStreamEqualsPythonSaxOnDocxParts) {
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  // Parts unzipped from real DOCX files (see Tests/data/xml/README.md).
  const std::string wps = qeltest::ReadFile(qeltest::DataPath("xml/wps-document.xml"));
  ASSERT_EQ(wps.substr(0, 3), "\xEF\xBB\xBF");                     // byte-order mark
  ASSERT_NE(wps.find("encoding=\"UTF-8\""), std::string::npos);  // in capitals
  ASSERT_NE(wps.find("&#xA;"), std::string::npos);               // character references
  std::vector<std::string> paths;
  for (const char* f : {"xml/wps-document.xml", "xml/example-footnotes.xml", "xml/mergefield-document.xml",
                        "xml/utf8-bom-document.xml", "xml/core-amp.xml", "xml/synthetic-events.xml"})
    paths.push_back(qeltest::DataPath(f));
  const std::vector<std::string> theirs = PythonEvents(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    ASSERT_GT(theirs[i].size(), 20u) << paths[i];
    EXPECT_EQ(OurEvents(paths[i]), theirs[i]) << paths[i];
  }
}

TEST(XmlTokenizer, EncodingsGiveTheSameEventsAsPython) {
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  // One text in several encodings, each judged by python.
  const std::u16string body =
      u"<r a=\"caf\u00E9 \u20AC\">Gr\u00FC\u00DFe &amp; \u201Cquotes\u201D \u00E9t\u00E9</r>";
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const std::vector<TCase> cases = {
      {"utf-8 bom", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + U8(body)},
      {"utf-16le bom", Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false)},
      {"utf-16be bom", Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true)},
      {"windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + UnicodeToCodePage(body, 1252)},
      {"iso-8859-15",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>" + UnicodeToCodePage(u"<r>caf\u00E9 \u20AC</r>", 28605)},
  };
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> paths;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir + "/enc" + std::to_string(i) + ".xml");
    TMemoryStream m;
    m.SetBytes(cases[i].Bytes);
    m.SaveToFile(U(paths.back()));
  }
  const std::vector<std::string> theirs = PythonEvents(paths);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Events(cases[i].Bytes), theirs[i]) << cases[i].Name;
    EXPECT_NE(theirs[i].find("\\u00E9"), std::string::npos) << cases[i].Name;
  }
}

// ---- Character data ----------------------------------------------------------------

TEST(XmlTokenizer, TextDecoding) {
  struct TCase {
    const char* Xml;          // element content
    std::u16string Expected;  // Text() of the element
    bool Warns;               // an unknown entity is reported
  };
  const TCase cases[] = {
      {"A &amp; B", u"A & B", false},
      {"&amp;lt;", u"&lt;", false},  // decoded once
      {"&lt;&gt;&quot;&apos;", u"<>\"'", false},
      {"caf&#233;", u"caf\u00E9", false},
      {"&#x2019;&#x41;", u"\u2019A", false},
      {"&#x1F600;", u"\U0001F600", false},  // a surrogate pair
      {"&#9;&#10;&#13;", u"\t\n\r", false},
      {"a &nbsp; b", u"a &nbsp; b", true},  // unknown entity kept as text
      {"x<![CDATA[<&amp;>]]>y", u"x<&amp;>y", false},
      {"a<!--c-->b<?pi x?>c", u"abc", false},
      {"a\r\nb\rc\n", u"a\nb\nc\n", false},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F", u"\u00E9\u20AC\U0001F600\u007F", false},
  };
  for (const auto& c : cases) {
    TFirstText r;
    LoadBytes(r, std::string("<r>") + c.Xml + "</r>");
    EXPECT_EQ(U8(r.Text1), U8(c.Expected)) << c.Xml;
    EXPECT_EQ(!r.Warnings.empty(), c.Warns) << c.Xml;
  }
}

TEST(XmlTokenizer, AttributeValueDecoding) {
  struct TCase {
    const char* Attr;
    std::u16string Expected;
  };
  const TCase cases[] = {
      {"v=\"a&#10;b\"", u"a\nb"},     // references keep their character
      {"v=\"a\nb\tc\"", u"a b c"},   // literal white space is normalised
      {"v=\"a\r\nb\"", u"a b"},
      {"v=\"&#13;&#xA;&#9;\"", u"\r\n\t"},
      {"v=\"&lt;&amp;&gt;&quot;&apos;\"", u"<&>\"'"},
      {"v='single \"q\"'", u"single \"q\""},
      {"v = \"spaced\"", u"spaced"},  // blanks around "="
      {"v=\"a>b\"", u"a>b"},
      {"v=\"&unknown;\"", u"&unknown;"},
  };
  for (const auto& c : cases) {
    TEventPrinter p;
    LoadBytes(p, std::string("<r ") + c.Attr + "/>");
    EXPECT_EQ(p.Out, "S r\nA v=" + Esc(c.Expected) + "\nE r\n") << c.Attr;
  }
}

TEST(XmlTokenizer, MixedContentAndEmptyElements) {
  // Text after an empty element comes with it (in its EndTag); text after an
  // end tag is reported as the tail of that end tag.
  EXPECT_EQ(Events("<r>a<b/>tail<c>x</c>after</r>"), "S r\nT a\nS b\nE b\nT tail\nS c\nT x\nE c\nT after\nE r\n");
  struct TRec : TXpgReadXML {
    std::string Log;
    void BeginTag() override {
      Log += "B" + U8(Tag()) + (FHasText ? "[" + U8(Text()) + "]" : "") + (IsEmptyElement() ? "/" : "");
    }
    void EndTag() override { Log += "E" + U8(Tag()) + (HasTextAfterEnd() ? "+" : ""); }
  } r;
  LoadBytes(r, "<r><b/>tail</r>");
  EXPECT_EQ(r.Log, "BrBb[tail]/Eb+Er");
}

// ---- Encodings -------------------------------------------------------------------

TEST(XmlTokenizer, DeclaredEncodings) {
  struct TCase {
    std::string Bytes;
    std::string Error;  // "" when accepted
    std::u16string Text;
  };
  const TCase cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>", "", u"\u00E9"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xC3\xA9</r>", "", u"\u00E9"},
      {"<?xml version=\"1.0\"?><r>\xC3\xA9</r>", "", u"\u00E9"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9\x80</r>", "", u"\u00E9\u20AC"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>", "", u"\u00E9"},
      {"<?xml version=\"1.0\" encoding=\"utf8\"?><r/>", "Unsupported encoding of xml: \"utf8\". Must be utf-8", u""},
      {"<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?><r/>",
       "Unsupported encoding of xml: \"EBCDIC-XYZ\". Must be utf-8", u""},
      // A declaration that is not the first construct is checked all the same.
      {"<!-- c --><?xml version=\"1.0\" encoding=\"utf8\"?><r/>",
       "Unsupported encoding of xml: \"utf8\". Must be utf-8", u""},
  };
  for (const auto& c : cases) {
    TFirstText r;
    const std::string err = ErrorOf([&] { LoadBytes(r, c.Bytes); });
    EXPECT_EQ(err, c.Error) << c.Bytes;
    if (c.Error.empty()) {
      EXPECT_EQ(U8(r.Text1), U8(c.Text)) << c.Bytes;
    }
  }
}

// ---- Hostile and truncated input -------------------------------------------------------

TEST(XmlTokenizer, TruncatedInputRaisesAfterDeliveringWhatCameBefore) {
  const char* cases[] = {
      "<r><b",         "<r><b x=\"1",  "<r><b x=\"1\"", "<r><!-- c",  "<r><![CDATA[x",
      "<r>&am",        "<r>\xC3",      "<r></r",        "<!DOCTYPE r [ <!ENTITY x \"y\">",
      "<?xml version=\"1.0\"", "<r><?pi", "<r>text", "<r><!-", "<r><![CDA",
      // A value that is never closed, whatever faults it holds.
      "<r a=\"x<y/>", "<r a=\"x & y/>", "<r a=\"&#0;\'/>", "<r a='&amp;\"/>", "<r a=\"&x",
      // No document element at all.
      "<?xml version=\"1.0\"?>\r\n", "<!-- c -->",
  };
  for (const char* c : cases) {
    TEventPrinter p;
    const std::string err = ErrorOf([&] { LoadBytes(p, c); });
    EXPECT_EQ(err, "Unexcpected end of file in XML") << c;
    if (std::string(c).rfind("<r>", 0) == 0) {
      EXPECT_EQ(p.Out.substr(0, 4), "S r\n") << c;
    }
  }
}

TEST(XmlTokenizer, EveryPrefixOfARealPartLoadsOrFailsCleanly) {
  const std::string part = qeltest::ReadFile(qeltest::DataPath("xml/utf8-bom-document.xml"));
  int failures = 0;
  for (size_t n = 0; n <= part.size(); ++n) {
    TEventPrinter p;
    try {
      LoadBytes(p, part.substr(0, n));
    } catch (const QELException&) {
      ++failures;
    }
  }
  // Every cut inside the document element fails; the whole part loads.
  EXPECT_GT(failures, int(part.size()) / 2);
  TEventPrinter whole;
  EXPECT_NO_THROW(LoadBytes(whole, part));
}

TEST(XmlTokenizer, MutatedInputNeverCrashes) {
  // Deterministic byte mutations of a part full of constructs; each load
  // either succeeds or raises QELException (the sanitizer build judges the
  // rest), in XML and in HTML mode.
  const std::string base = qeltest::ReadFile(qeltest::DataPath("xml/synthetic-events.xml"));
  const char kBytes[] = "<>&;#x/?!-[]\"'= \xC3\xA9\xF0\x00";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  for (int round = 0; round < 2000; ++round) {
    std::string s = base;
    const int edits = 1 + int(next() % 6);
    for (int k = 0; k < edits; ++k) {
      const size_t at = next() % s.size();
      switch (next() % 3) {
        case 0: s[at] = kBytes[next() % (sizeof kBytes - 1)]; break;
        case 1: s.erase(at, 1 + next() % 8); break;
        default: s.insert(at, 1, kBytes[next() % (sizeof kBytes - 1)]); break;
      }
      if (s.empty()) s = "<";
    }
    for (bool html : {false, true}) {
      TEventPrinter p;
      try {
        LoadBytes(p, s, html);
      } catch (const QELException&) {
      }
    }
  }
}

TEST(XmlTokenizer, DeepNestingIsReportedAndSkipped) {
  const int n = 100000;
  std::string deep;
  for (int i = 0; i < n; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < n; ++i) deep += "</a>";

  TEventPrinter p;
  LoadBytes(p, "<r>" + deep + "<after/></r>");
  size_t starts = 0;
  for (size_t i = p.Out.find("S a\n"); i != std::string::npos; i = p.Out.find("S a\n", i + 1)) ++starts;
  EXPECT_EQ(starts, size_t(QELLimit(TQELLimit::XmlDepth) - 1));  // <r> is level 1
  EXPECT_NE(p.Out.find("S after\nE after\nE r\n"), std::string::npos);  // content after the deep part
  ASSERT_EQ(p.Warnings.size(), 1u);
  EXPECT_NE(p.Warnings[0].find("nested deeper than 512 levels skipped"), std::string::npos);

  // Configurable per reader.
  TEventPrinter q;
  q.SetMaxDepth(2);
  LoadBytes(q, "<r><a><b><c/></b>t</a><d/></r>");
  EXPECT_EQ(q.Out, "S r\nS a\nE a\nS d\nE d\nE r\n");

  // Cut short: a clean error, not a crash.
  TEventPrinter t;
  EXPECT_EQ(ErrorOf([&] { LoadBytes(t, deep.substr(0, deep.size() / 2)); }), "Unexcpected end of file in XML");
}

TEST(XmlTokenizer, DoctypeIsSkippedAndNothingInItIsExpanded) {
  // An internal subset with entity declarations (one external): nothing is
  // read, declared or expanded; the references stay as text and are reported.
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE r [\n"
      "  <!ENTITY lol \"lol\">\n"
      "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
      "  <!ENTITY ext SYSTEM \"file:///etc/passwd\">\n"
      "  <!-- a ] and a > inside a comment -->\n"
      "  <!ATTLIST r x CDATA \"]>\">\n"
      "]>\n"
      "<r>&lol2;&ext;</r>";
  TEventPrinter p;
  LoadBytes(p, xml);
  EXPECT_EQ(p.Out, "S r\nT &lol2;&ext;\nE r\n");
  ASSERT_EQ(p.Warnings.size(), 1u);
  EXPECT_NE(p.Warnings[0].find("Unknown entity \"&lol2;\""), std::string::npos);
}

TEST(XmlTokenizer, MalformedXmlRaises) {
  // Each fault raises the tokenizer's syntax error (with the row), after
  // the events before it; nothing malformed reaches a consumer that writes
  // what it read back.
  struct TCase {
    const char* Xml;
    const char* Error;  // part of the message
  };
  const TCase cases[] = {
      // Tags
      {"<r></x></r>", "end tag \"x\" does not match start tag \"r\""},
      {"</x><r/>", "end tag \"x\" without a start tag"},
      {"<r></r x>", "invalid character in an end tag"},
      {"<r<x a=\"1\">t</r<x>", "invalid character in an element name"},
      {"<w14:paraId=\"1\"/>", "invalid character in an element name"},
      {"<w:>x</w:>", "malformed element name \"w:\""},
      {"<a:2/>", "malformed element name"},
      {"<:b/>", "malformed element name"},
      {"<a:b:c xmlns:a=\"u\"/>", "malformed element name"},
      {"<r>a < b</r>", "invalid character after \"<\""},
      {"<r/ >", "\"/\" not followed by \">\""},
      // Attributes
      {"<r a=1/>", "value of attribute \"a\" without quotes"},
      {"<r a/>", "attribute \"a\" without \"=\""},
      {"<r a=\"1\"b=\"2\"/>", "attributes not separated by blanks"},
      {"<r =\"x\"/>", "malformed attribute name"},
      {"<r 2b=\"2\"/>", "malformed attribute name"},
      {"<r d:=\"4\"/>", "malformed attribute name"},
      {"<r a=\"1\" a=\"2\"/>", "attribute \"a\" given twice"},
      {"<r a=\"x<y\"/>", "\"<\" in an attribute value"},
      {"<r a=\"x & y\"/>", "\"&\" that starts no entity or character reference"},
      {"<r a='x\"<y'/>", "\"<\" in an attribute value"},
      {"<r a=\"&#x41\"/>", "\"&\" that starts no entity"},
      {"<r a=\"&a'b;\"/>", "\"&\" that starts no entity"},
      {"<r a=\"&#1;\"/>", "character reference to a character XML does not allow"},
      {"<r a=\"&#x20;&#xFFFF;\"/>", "character reference to a character XML does not allow"},
      // Characters and references
      {"<r>a & b</r>", "\"&\" that starts no entity or character reference"},
      {"<r>&#X41;</r>", "\"&\" that starts no entity"},
      {"<r>&amp</r>", "\"&\" that starts no entity"},
      {"<r>&#0;</r>", "character reference to a character XML does not allow"},
      {"<r>&#xD800;</r>", "character reference to a character XML does not allow"},
      {"<r>&#x110000;</r>", "character reference to a character XML does not allow"},
      {"<r>&#99999999999;</r>", "character reference to a character XML does not allow"},
      {"<r>&#xFFFE;</r>", "character reference to a character XML does not allow"},
      {"<r>a]]>b</r>", "\"]]>\" in text"},
      {"<r>\x01</r>", "character 0x01 is not allowed in XML"},
      {"<r a=\"\x0B\"/>", "character 0x0B is not allowed in XML"},
      {"<r>\xC3(</r>", "invalid UTF-8 (byte 0xC3)"},
      {"<r>\xFF</r>", "invalid UTF-8 (byte 0xFF)"},
      {"<r>\xC0\x80</r>", "invalid UTF-8 (byte 0xC0)"},      // overlong
      {"<r>\xED\xA0\x80</r>", "invalid UTF-8 (byte 0xED)"},  // a surrogate
      {"<r>\xEF\xBF\xBE</r>", "invalid UTF-8 (byte 0xEF)"},  // U+FFFE
      // Outside the document element, markup declarations, comments
      {"x<r/>", "text outside the document element"},
      {"<r/>\nx", "text outside the document element"},
      {"<![CDATA[x]]><r/>", "CDATA section outside the document element"},
      {"<r><!DOCTYPE r></r>", "document type declaration after the document element began"},
      {"<r><!ELEMENT r></r>", "invalid markup declaration"},
      {"<r><!-- a -- b --></r>", "\"--\" inside a comment"},
      {"<r><? ?></r>", "processing instruction without a valid target"},
      // Namespaces
      {"<p:r/>", "namespace prefix \"p\" is not declared"},
      {"<r p:a=\"1\"/>", "namespace prefix \"p\" is not declared"},
      {"<r xmlns:p=\"\"/>", "namespace prefix \"p\" declared empty"},
      {"<r><a xmlns:p=\"u\"/><p:b/></r>", "namespace prefix \"p\" is not declared"},  // out of scope
      // The element's prefix is checked before its attributes', and these
      // in order; a prefix that begins like the element's is another one.
      {"<p:r p:a=\"1\" q:b=\"2\"/>", "namespace prefix \"p\" is not declared"},
      {"<r b:x=\"1\" a:y=\"2\"/>", "namespace prefix \"b\" is not declared"},
      {"<p:r xmlns:p=\"u\" p:a=\"1\" pq:b=\"2\"/>", "namespace prefix \"pq\" is not declared"},
      {"<pq:r xmlns:pq=\"u\" p:a=\"1\"/>", "namespace prefix \"p\" is not declared"},
      {"<r xmlnsx:a=\"1\"/>", "namespace prefix \"xmlnsx\" is not declared"},
      {"<r a:xmlns=\"1\"/>", "namespace prefix \"a\" is not declared"},
      {"<r xmlns:xmlns=\"urn:x\"/>", "the prefix \"xmlns\" declared"},
      {"<r xmlns:p=\"urn:a b\"/>", "namespace name \"urn:a b\" is no URI"},
      {"<r xmlns=\"http://x/a]b\"/>", "namespace name \"http://x/a]b\" is no URI"},
      {"<r xmlns:p=\"urn:%zz\"/>", "is no URI"},
      {"<r xmlns:p=\"urn:\xC3\xA9\"/>", "is no URI"},
      {"<r xmlns:p=\"h!tp://x/\"/>", "is no URI"},                  // scheme
      {"<r xmlns:p=\"http://a.b:cd.org/x\"/>", "is no URI"},        // port
      {"<r xmlns:p=\"http://x/a#b#c\"/>", "is no URI"},
  };
  for (const auto& c : cases) {
    TEventPrinter p;
    const std::string err = ErrorOf([&] { LoadBytes(p, c.Xml); });
    EXPECT_EQ(err.rfind("Syntax error in XML: ", 0), 0u) << c.Xml << " -> " << err;
    EXPECT_NE(err.find(c.Error), std::string::npos) << c.Xml << " -> " << err;
  }
  // The row of the fault (LF bytes before it), and the events before it.
  TEventPrinter p;
  EXPECT_EQ(ErrorOf([&] { LoadBytes(p, "<r>\n<a/>\n<b></c>\n</r>"); }),
            "Syntax error in XML: end tag \"c\" does not match start tag \"b\" (row 2)");
  p.Out.clear();
  EXPECT_EQ(ErrorOf([&] { LoadBytes(p, "<r\n a=\"1\"\n b=\"x\n&;\"/>"); }),
            "Syntax error in XML: \"&\" that starts no entity or character reference (row 3)");
  EXPECT_NE(ErrorOf([&] { LoadBytes(p, "<r><a/><b></c></r>"); }), "");
  EXPECT_EQ(p.Out, "S r\nS a\nE a\nS b\n");
  // No markup at all; too short to look at.
  EXPECT_EQ(ErrorOf([&] { LoadBytes(p, "just text"); }), "Syntax error in XML: can not find \"<\"");
  TEventPrinter q;
  EXPECT_EQ(LoadBytes(q, "<r"), 0);
  EXPECT_EQ(q.Out, "");
}

// A reader that has no use for the content of an element skips it: no
// events for what is inside, the element's own end tag still reported,
// everything after it as always; and the skipped content raises whatever
// reading it would raise.
TEST(XmlTokenizer, SkippedContentIsCheckedButNotReported) {
  struct TSkipper : TEventPrinter {
    void BeginTag() override {
      TEventPrinter::BeginTag();
      if (QName() == u"skip") SkipContent();
    }
    void EndTag() override {
      TEventPrinter::EndTag();
      Out += "D " + std::to_string(Depth()) + "\n";
    }
  };
  const struct {
    const char* Xml;
    const char* Events;
  } cases[] = {
      {"<r><skip a=\"1\"><x b=\"2\">t<skip/><y/></x>u<!-- c --></skip>v<z/></r>",
       "S r\nS skip\nA a=1\nE skip\nT v\nD 2\nS z\nE z\nD 2\nE r\nD 1\n"},
      // An empty element has no content to skip.
      {"<r><skip/><z/></r>", "S r\nS skip\nE skip\nD 2\nS z\nE z\nD 2\nE r\nD 1\n"},
      // Declarations inside skipped content hold there, and end with it.
      {"<r xmlns:q=\"urn:q\"><skip><a xmlns:p=\"urn:p\"><p:b q:c=\"1\"/></a></skip><q:z/></r>",
       "S r\nA xmlns:q=urn:q\nS skip\nE skip\nD 2\nS q:z\nE q:z\nD 2\nE r\nD 1\n"},
      // The document element itself.
      {"<skip><a><b/></a></skip>", "S skip\nE skip\nD 1\n"},
  };
  for (const auto& c : cases) {
    TSkipper p;
    LoadBytes(p, c.Xml);
    EXPECT_EQ(p.Out, c.Events) << c.Xml;
  }
  const struct {
    const char* Content;
    const char* Error;
  } faults[] = {
      {"<a></b>", "end tag \"b\" does not match start tag \"a\""},
      {"<a x=\"1\" x=\"2\"/>", "attribute \"x\" given twice"},
      {"<p:a/>", "namespace prefix \"p\" is not declared"},
      {"<a p:x=\"1\"/>", "namespace prefix \"p\" is not declared"},
      {"<a xmlns:p=\"u\"/><p:b/>", "namespace prefix \"p\" is not declared"},
      {"<a xmlns:p=\"urn:a b\"/>", "is no URI"},
      {"<a x=\"&q\"/>", "\"&\" that starts no entity"},
      {"<a>a & b</a>", "\"&\" that starts no entity"},
      {"<a>]]></a>", "\"]]>\" in text"},
      {"<a>\x01</a>", "character 0x01 is not allowed in XML"},
      {"<a:2/>", "malformed element name"},
  };
  for (const auto& f : faults) {
    TSkipper p;
    const std::string xml = std::string("<r><skip>") + f.Content + "</skip></r>";
    const std::string err = ErrorOf([&] { LoadBytes(p, xml); });
    EXPECT_NE(err.find(f.Error), std::string::npos) << xml << " -> " << err;
    EXPECT_EQ(p.Out, "S r\nS skip\n") << xml;
    // A reader whose load failed inside skipped content reads the next
    // document whole.
    p.Out.clear();
    LoadBytes(p, "<r><a/></r>");
    EXPECT_EQ(p.Out, "S r\nS a\nE a\nD 2\nE r\nD 1\n") << xml;
  }
  // The end is still required.
  TSkipper p;
  EXPECT_EQ(ErrorOf([&] { LoadBytes(p, "<r><skip><a>"); }), "Unexcpected end of file in XML");
}

TEST(XmlTokenizer, WellFormedVariantsAreAccepted) {
  struct TCase {
    const char* Xml;
    const char* Events;
  };
  const TCase cases[] = {
      {"<r a = \"1\" b='2'\n/>", "S r\nA a=1\nA b=2\nE r\n"},  // blanks around "=", single quotes
      {"<r></r \n>", "S r\nE r\n"},                               // blanks in an end tag
      {"<r>&unknown;</r>", "S r\nT &unknown;\nE r\n"},            // an undeclared entity is kept as text
      {"<r a=\"&#60;&gt;\"/>", "S r\nA a=<>\nE r\n"},
      {"<r xmlns:a=\"urn:schemas-microsoft-com:vml\" xmlns:b=\"http://u@h.org:80/p/q;x=1?a=b&amp;c#f\" "
       "xmlns:c=\"rel/path%20x\" xmlns=\"\"/>",
       "S r\nA xmlns:a=urn:schemas-microsoft-com:vml\nA xmlns:b=http://u@h.org:80/p/q;x=1?a=b&c#f\n"
       "A xmlns:c=rel/path%20x\nA xmlns=\nE r\n"},
      {"<x:r xmlns:x=\"u\" xml:lang=\"en\"><x:a x:b=\"1\"/></x:r>",
       "S x:r\nA xmlns:x=u\nA xml:lang=en\nS x:a\nA x:b=1\nE x:a\nE x:r\n"},
      // Declarations hold for the whole tag, whatever their place in it.
      {"<x:r y:a=\"1\" x:b=\"2\" xmlns:y=\"v\" xmlns:x=\"u\"/>",
       "S x:r\nA y:a=1\nA x:b=2\nA xmlns:y=v\nA xmlns:x=u\nE x:r\n"},
      {"<r><![CDATA[a<b]]>c]]<![CDATA[>]]></r>", "S r\nT a<bc]]>\nE r\n"},
      {"<!-- c --><?pi x?><!DOCTYPE r><r/><!-- after -->\n", "S r\nE r\n"},
      // Two document elements: both are read (a DOM keeps both, writes the
      // first).
      {"<a/><b/>", "S a\nE a\nS b\nE b\n"},
  };
  for (const auto& c : cases) {
    std::string events;
    EXPECT_EQ(ErrorOf([&] { events = Events(c.Xml); }), "") << c.Xml;
    EXPECT_EQ(events, c.Events) << c.Xml;
  }
  // Fragments cut out of a part carry no declarations: readers of such
  // fragments switch the prefix check off.
  TEventPrinter p;
  p.SetCheckNamespaces(false);
  LoadBytes(p, "<a:r b:x=\"1\"/>");
  EXPECT_EQ(p.Out, "S a:r\nA b:x=1\nE a:r\n");
}

TEST(XmlTokenizer, NamespaceUrisOfElementsAndAttributes) {
  struct TNs : TXpgReadXML {
    std::vector<std::string> Log;
    void BeginTag() override {
      std::string s = U8(QName()) + "=" + U8(NamespaceURI());
      for (int32_t i = 0; i < FAttrList.Count(); ++i)
        s += " " + U8(FAttrList.GetAttributes(i)) + "=" + U8(AttributeNamespaceURI(i));
      Log.push_back(s);
    }
    void EndTag() override { Log.push_back("/" + U8(QName()) + "=" + U8(NamespaceURI())); }
  } r;
  LoadBytes(r,
            "<r xmlns=\"urn:d\" xmlns:p=\"urn:a&amp;b\"><p:a p:x=\"1\" y=\"2\" xml:space=\"preserve\"/>"
            "<b xmlns=\"\"><p:c xmlns:p=\"urn:inner\"/><p:c/></b></r>");
  EXPECT_EQ(r.Log, (std::vector<std::string>{
                       "r=urn:d xmlns=http://www.w3.org/2000/xmlns/ xmlns:p=http://www.w3.org/2000/xmlns/",
                       "p:a=urn:a&b p:x=urn:a&b y= xml:space=http://www.w3.org/XML/1998/namespace",
                       "/p:a=urn:a&b",
                       "b= xmlns=http://www.w3.org/2000/xmlns/",
                       "p:c=urn:inner xmlns:p=http://www.w3.org/2000/xmlns/",
                       "/p:c=urn:inner",
                       "p:c=urn:a&b",
                       "/p:c=urn:a&b",
                       "/b=",
                       "/r=urn:d",
                   }));
}

// ---- Callbacks, names and hashes -----------------------------------------------------

TEST(XmlTokenizer, NamesHashesAndAttributeAccessInsideCallbacks) {
  struct TRec : TXpgReadXML {
    std::vector<std::string> Log;
    void BeginTag() override {
      std::string s = U8(QName()) + "|" + U8(Tag()) + "|" + U8(Namespace()) + "|" + std::to_string(QNameHashA()) +
                      "|" + std::to_string(NameHashA(u"a:")) + "|" + (CmpTag(u"srgbClr") ? "cmp" : "-") + "|" +
                      (CmpQName(u"a:srgbClr") ? "q" : "-") + "|" + U8(FindAttribute(u"val")) + "|" +
                      std::to_string(Row());
      if (FHasNamespace) {
        ClearNamespace();
        s += "|" + U8(QName()) + "|" + std::to_string(QNameHashA());
      }
      Log.push_back(s);
    }
  } r;
  LoadBytes(r, "<x:root xmlns:x=\"urn:x\" xmlns:a=\"urn:a\">\n<a:srgbClr val=\"FF&amp;\"/>\n<srgbClr/></x:root>");
  ASSERT_EQ(r.Log.size(), 3u);
  // 874: the value the colour classes dispatch on; "x" (120) + 58 + "root" (452).
  EXPECT_EQ(r.Log[0], "x:root|root|x|630|607|-|-||0|root|452");
  EXPECT_EQ(r.Log[1], "a:srgbClr|srgbClr|a|874|874|cmp|q|FF&amp;|1|srgbClr|719");
  EXPECT_EQ(r.Log[2], "srgbClr|srgbClr||719|874|cmp|-||2");
}

TEST(XmlTokenizer, DeclarationsCommentsAndAbort) {
  TEventPrinter p;
  LoadBytes(p, "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?><!--one--><r><!--two--></r>");
  EXPECT_EQ(p.Declarations, (std::vector<std::string>{"xml", "mso-application"}));
  EXPECT_EQ(p.Comments, (std::vector<std::string>{"one", "two"}));

  struct TAbort : TXpgReadXML {
    std::string Log;
    void BeginTag() override {
      Log += "B" + U8(Tag());
      if (CmpTag(u"stop")) Abort();
    }
    void EndTag() override { Log += "E" + U8(Tag()); }
  } a;
  LoadBytes(a, "<r><x/><stop><y/></stop></r>");
  EXPECT_EQ(a.Log, "BrBxExBstop");  // no EndTag for the open elements
  a.Log.clear();
  EXPECT_EQ(LoadBytes(a, "<r/>"), 0);  // aborted: loads nothing until Clear
  EXPECT_EQ(a.Log, "");
  a.Clear();
  LoadBytes(a, "<r/>");
  EXPECT_EQ(a.Log, "BrEr");
}

TEST(XmlTokenizer, LoadsFromTheStreamPositionAndFromFiles) {
  const std::string xml = "garbage<r>x</r>";
  TReadOnlyMemoryStream s(xml.data(), int64_t(xml.size()));
  s.SetPosition(7);
  TEventPrinter p;
  EXPECT_EQ(p.LoadFromStream(s), 8);
  EXPECT_EQ(p.Out, "S r\nT x\nE r\n");

  TEventPrinter f;
  f.LoadFromFile(U(qeltest::DataPath("xml/core-amp.xml")));
  EXPECT_NE(f.Out.find("S dc:title\nT A & B\nE dc:title\n"), std::string::npos);
}

// A stream whose bytes are not in memory: a few at a time, under a size it
// states (true, too small, too large, or none at all).
class TDribbleStream : public TStream {
 public:
  TDribbleStream(const std::string& ABytes, int64_t AStated) : FBytes(ABytes), FStated(AStated) {}
  int64_t Read(void* ABuffer, int64_t ACount) override {
    const int64_t n = std::min<int64_t>({ACount, 7, int64_t(FBytes.size()) - FPos});
    if (n <= 0) return 0;
    std::memcpy(ABuffer, FBytes.data() + FPos, size_t(n));
    FPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { throw EStreamError(u"read-only"); }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override {
    if (AOrigin == soCurrent && AOffset == 0) return FPos;
    throw EStreamError(u"no seeking");
  }
  int64_t GetSize() override {
    if (FStated < 0) throw EStreamError(u"size unknown");
    return FStated;
  }

 private:
  const std::string& FBytes;
  int64_t FStated;
  int64_t FPos = 0;
};

// The tokenizer reads a memory stream's bytes where they lie and any
// other stream into a buffer of its own: the same events, warnings and
// errors either way, whatever size the stream states; the bytes in place
// are left as they were.
TEST(XmlTokenizer, BytesReadInPlaceOrCopiedGiveTheSameEvents) {
  const std::u16string body = u"<r a=\"caf\u00E9\"><b>Gr\u00FC\u00DFe &amp; x</b><c/>tail</r>";
  std::string big = "<r>";
  for (int i = 0; i < 6000; ++i) big += "<p n=\"" + std::to_string(i) + "\">t</p>";
  big += "</r>";
  const std::string cases[] = {
      U8(body),
      "\xEF\xBB\xBF" + U8(body),
      Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false),
      Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true),
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + UnicodeToCodePage(body, 1252),
      big,
      "<r>text</r",
      "<r>\x01</r>",
      "<r>\xC3</r>",
      "\xEF\xBB\xBF",
      "",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c.substr(0, 40));
    const std::string kept = c;
    TEventPrinter held;
    const std::string heldError = ErrorOf([&] { LoadBytes(held, c); });
    EXPECT_EQ(c, kept) << "the bytes in place are not written";
    for (const int64_t stated : {int64_t(c.size()), int64_t(c.size() / 2), int64_t(c.size()) * 10 + 5, int64_t(-1)}) {
      SCOPED_TRACE(stated);
      TDribbleStream s(c, stated);
      TEventPrinter copied;
      EXPECT_EQ(ErrorOf([&] { copied.LoadFromStream(s); }), heldError);
      EXPECT_EQ(copied.Out, held.Out);
      EXPECT_EQ(copied.Warnings, held.Warnings);
      EXPECT_EQ(copied.Declarations, held.Declarations);
    }
  }
}

// ---- HTML mode -------------------------------------------------------------------

TEST(XmlTokenizer, HtmlMode) {
  struct THtml : TXpgReadXML {
    std::string Log;
    void BeginTag() override {
      Log += "<" + U8(Tag());
      for (int32_t i = 0; i < FAttrList.Count(); ++i)
        Log += " " + U8(FAttrList.GetAttributes(i)) + "=[" + U8(FAttrList.GetValues(i)) + "]";
      Log += ">";
      if (FHasText) Log += "{" + Esc(Text()) + "}";
    }
    void EndTag() override {
      Log += "</" + U8(Tag()) + ">";
      if (FHasText) Log += "{" + Esc(Text()) + "}";
    }
    void Comment() override {
      Log += "#" + U8(CommentText()) + "#";
      if (FHasText) Log += "{" + Esc(Text()) + "}";
    }
    void Declaration() override {
      Log += "?" + U8(Tag());
      if (FHasText) Log += "{" + Esc(Text()) + "}";
    }
  };
  struct TCase {
    const char* Html;
    const char* Log;
  };
  const TCase cases[] = {
      {"<!DOCTYPE html><p class=x id='y' title=\"a b\">t</p>", "#DOCTYPE html#<p class=[x] id=[y] title=[a b]>{t}</p>"},
      {"<input checked name=\"n\">", "<input checked=[] name=[n]>"},  // boolean attribute keeps its own name
      {"<p\tclass=\"c\">", "<p class=[c]>"},                          // a TAB separates attributes too
      {"<b>x</b>\r\ntail<i>", "<b>{x}</b>{tail}<i>"},                  // text after end tags; leading CR LF skipped
      {"<a href=/x/y.html>", "<a href=[/x/y.html]>"},
      {"<!-- c > d -->", "# c > d #"},
      {"<p>&nbsp;&amp;&#233;</p>", "<p>{&nbsp;&\\u00E9}</p>"},  // unknown entities kept for the HTML reader
      {"<p><b", "<p>"},                                         // cut off: no event, no exception
      // Text after a comment, a markup declaration or an instruction comes
      // with that event, up to the next tag.
      {"<p>a<!-- c -->b &amp; c<i>", "<p>{a}# c #{b & c}<i>"},
      {"<p><![endif]>x<b>", "<p>#[endif]#{x}<b>"},
      {"<p><!--c-->\r\nend", "<p>#c#{end}"},  // leading CR LF skipped as after tags
      {"<p><?php echo 1 ?>after</p>", "<p>#?php echo 1 ?#{after}</p>"},  // "<?" is a comment to the first ">"
      {"<!--c-->tail", "#c#{tail}"},
      {"<!--c", "#c#"},  // cut off: the comment runs to the end
  };
  for (const auto& c : cases) {
    THtml h;
    LoadBytes(h, c.Html, true);
    EXPECT_EQ(h.Log, c.Log) << c.Html;
  }
  THtml raw;
  raw.FHtmlRawMode = true;
  LoadBytes(raw, "<b>x</b>\r\ntail", true);
  EXPECT_EQ(raw.Log, "<b>{x}</b>{\\ntail}");  // line ends are normalised, but kept

  struct TLower : TXpgReadXML {
    std::string Tags;
    void BeginTag() override {
      MakeLowercase(FTag);
      Tags += U8(Tag()) + ",";
    }
  } lower;
  LoadBytes(lower, "<HTML><Body>", true);
  EXPECT_EQ(lower.Tags, "html,body,");
}

// CmpTag compares the local name as characters: a name given in UTF-16
// never matches the raw bytes of another name, whatever their lengths.
TEST(XmlTokenizer, CmpTagComparesCharactersNotBytes) {
  struct TReader : TXpgReadXML {
    std::vector<std::u16string> Candidates;
    std::string Log;
    void BeginTag() override {
      for (const auto& c : Candidates) Log += CmpTag(c) ? "1" : "0";
      Log += " ";
    }
  } r;
  r.Candidates = {u"t", u"tab", u"", u"T", u"caf\u00E9", u"cafe", u"caf\u00C3\u00A9", u"\u00E9", u"\u00C3\u00A9",
                  u"p:t"};
  LoadBytes(r, "<t xmlns:p=\"urn:p\"><tab/><caf\xC3\xA9/><\xC3\xA9/><p:t/></t>");
  EXPECT_EQ(r.Log, "1000000000 0100000000 0000100000 0000000100 1000000000 ");
}

// Plain text is passed over many bytes at a time before tokenizing: a byte
// XML does not allow is found wherever it stands in such a run, and every
// byte that needs a closer look (non-ASCII, TAB, LF, CR) still gets one.
TEST(XmlTokenizer, ForbiddenBytesAreFoundAtEveryPlaceOfALongRun) {
  struct TCase {
    const char* Bytes;
    const char* Error;    // "": read without fault, giving Printed
    const char* Printed;  // the text event as printed
  };
  const TCase cases[] = {
      {"\x01", "character 0x01 is not allowed in XML", ""},
      {"\x1F", "character 0x1F is not allowed in XML", ""},
      {"\xFF", "invalid UTF-8 (byte 0xFF)", ""},
      {"\xC3(", "invalid UTF-8 (byte 0xC3)", ""},
      {"\xEF\xBF\xBE", "invalid UTF-8 (byte 0xEF)", ""},
      {"\t\n\r\x7F", "", "\\t\\n\\n\\u007F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "", "caf\\u00E9 \\u20AC \\uD83D\\uDE00"},
  };
  for (const TCase& c : cases) {
    for (size_t before = 0; before < 40; ++before) {
      const std::string text = std::string(before, 'a') + c.Bytes + std::string(40, 'b');
      SCOPED_TRACE(std::string(c.Bytes) + " after " + std::to_string(before));
      std::string events;
      const std::string err = ErrorOf([&] { events = Events("<r>" + text + "</r>"); });
      if (*c.Error) {
        EXPECT_NE(err.find(c.Error), std::string::npos) << err;
      } else {
        EXPECT_EQ(err, "");
        EXPECT_EQ(events, "S r\nT " + std::string(before, 'a') + c.Printed + std::string(40, 'b') + "\nE r\n");
      }
    }
  }
}
