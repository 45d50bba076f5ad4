// The simple DOM: reading decodes, saving round-trips (judged by xmllint's
// canonical form), path lookup, tree editing, and hostile input.
#include <gtest/gtest.h>

#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "XmlTestSupport.h"
#include "OracleSupport.h"

using namespace xmltest;

namespace {

// Callers keep the result in a local, because the nodes they take from it are plain pointers into
// this tree.
std::unique_ptr<TXpgSimpleDOM> Dom(const std::string& AXml) {
  auto d = std::make_unique<TXpgSimpleDOM>();
  LoadBytes(*d, AXml);
  return d;
}

// Canonical form evens out quoting and attribute order, and --noblanks drops blank-only text, so
// the line ends added on saving do not count as a difference. Error output is merged into the
// result to be shown when xmllint fails.
std::string Canonical(const std::string& APath) {
  int rc = -1;
  std::string out = qeltest::RunCommand("xmllint --noblanks --c14n '" + APath + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// Names of the nodes, "/"-separated, with their content after "=".
std::string Names(const TXpgDOMNodeList& AList) {
  std::string r;
  // The separator goes in once r holds something, so an empty list gives "".
  for (const auto& n : AList) r += (r.empty() ? "" : ",") + U8(n->FQName) + "=" + U8(n->FContent);
  return r;
}

}  // namespace

TEST(XmlSimpleDOM, CorePropertiesReadDecodedAndSaveBackEqual) {
  const std::string in = qeltest::DataPath("xml/core-amp.xml");
  TXpgSimpleDOM dom;
  dom.LoadFromFile(xmltest::U(in));
  EXPECT_EQ(U8(dom.GetRoot()->GetContent(u"cp:coreProperties/dc:title")), "A & B");
  // With true, Find raises when the path leads nowhere, which is why its result is used here
  // without a null check.
  EXPECT_EQ(U8(dom.GetRoot()->Find(u"cp:coreProperties/dcterms:created", true)->FAttributes.FindValue(u"xsi:type")),
            "dcterms:W3CDTF");
  EXPECT_DOUBLE_EQ(dom.GetRoot()->Find(u"cp:coreProperties/dcterms:created", true)->GetAsDateTime(),
                   XmlStrToDateTime(u"2014-10-28T11:34:00Z"));

  const std::string out = qeltest::TempDir() + "/core.xml";
  dom.SaveToFile(xmltest::U(out));
  const std::string saved = qeltest::ReadFile(out);
  EXPECT_NE(saved.find("<dc:title>A &amp; B</dc:title>"), std::string::npos);  // escaped once
  // ASSERT ends the test here if xmllint is missing, before Canonical tries to run it.
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  EXPECT_EQ(Canonical(out), Canonical(in));
}

TEST(XmlSimpleDOM, FindAndFindAllPaths) {
  auto dom = Dom(
      "<r xmlns:w=\"urn:w\">"
      "<a n=\"1\"><x>1</x></a>"
      "<a n=\"2\"><b>2</b><b>3</b></a>"
      "<a n=\"3\"><b>4</b></a>"
      "<w:a><b>5</b></w:a>"
      "<c>  blank  </c>"
      "</r>");
  // GetRoot is a holder above the document element, so paths from it begin with "r", while the
  // paths in the table start below r.
  const TXpgDOMNode* r = dom->GetRoot()->Find(u"r", true);
  struct TCase {
    std::u16string Path;
    std::string Find;     // node found by Find (name=content), "" for none
    std::string FindAll;  // nodes of FindAll
  };
  const TCase cases[] = {
      {u"a", "a=", "a=,a=,a="},
      {u"a/x", "x=1", "x=1"},
      {u"a/b", "", "b=2,b=3,b=4"},  // Find takes the first a only; FindAll follows every a
      {u"w:a/b", "b=5", "b=5"},     // the prefix is part of the name
      {u"A", "", ""},               // case-sensitive
      {u"c", "c=blank", "c=blank"},
      {u"a/x/y", "", ""},
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    const TXpgDOMNode* n = r->Find(c.Path, false);
    EXPECT_EQ(n ? U8(n->FQName) + "=" + U8(n->FContent) : "", c.Find) << U8(c.Path);
    // FindAll gives a list even when nothing matches, so it can be dereferenced for the "" cases
    // too.
    EXPECT_EQ(Names(*r->FindAll(c.Path)), c.FindAll) << U8(c.Path);
  }
  // The message names the part of the path still open: the first a is found, it has no b, so "b/c"
  // is left.
  EXPECT_EQ(ErrorOf([&] { r->Find(u"a/b/c", true); }), "XML error: Can not find expected node \"b/c\"");
  TXpgDOMNode* n = nullptr;
  // The names are tried in the order given, not in document order: "zz" is missing, "c" matches
  // and its index 1 is returned, though an a stands earlier in r. Without a match the result is -1
  // and n is set to null.
  EXPECT_EQ(r->Find({u"zz", u"c", u"a"}, false, n), 1);
  EXPECT_EQ(n->FQName, u"c");
  EXPECT_EQ(r->Find({u"zz"}, false, n), -1);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(ErrorOf([&] { r->Find({u"zz"}, true, n); }), "Can not find expected node");
  EXPECT_EQ(U8(r->FindChildWithAttrValue(u"n", u"2")->GetContent(u"b")), "2");
  EXPECT_EQ(r->FindChildWithAttrValue(u"missing", u"")->FQName, u"a");  // absent counts as empty
}

TEST(XmlSimpleDOM, ContentRules) {
  auto dom = Dom("<r><a>  x  </a><b>\t\r\n</b><e/>tail<m>one<i/>two</m><v>&#10;&lt;<![CDATA[&]]></v></r>");
  const TXpgDOMNode* r = dom->GetRoot()->GetItems(0);
  EXPECT_EQ(r->GetContent(u"a"), u"x");
  EXPECT_EQ(r->GetContent(u"b"), u"");
  EXPECT_EQ(r->GetContent(u"e"), u"");  // text after an empty element is not its content
  // Text after a child element is not appended to the parent's content, so "two" is left out.
  EXPECT_EQ(r->GetContent(u"m"), u"one");
  EXPECT_EQ(r->GetContent(u"v"), u"<&");  // trimmed of the leading LF

  TXpgSimpleDOM keep;
  // Must be set before loading, because the blanks are trimmed while the content is read.
  keep.FPreserveSpaces = true;
  LoadBytes(keep, "<r><a>  x  </a></r>");
  EXPECT_EQ(keep.GetRoot()->GetContent(u"r/a"), u"  x  ");

  // Attribute values: character references are data in XML; HTML loading
  // folds line breaks.
  auto attrs = Dom("<r v=\"a&#10;b\tc\"/>");
  // The LF written as a reference survives, while the literal TAB becomes a blank.
  EXPECT_EQ(attrs->GetRoot()->GetItems(0)->FAttributes.FindValue(u"v"), u"a\nb c");
  TXpgSimpleDOM html;
  const std::string h = "<p v=\"a&#10;b\tc\">";
  TReadOnlyMemoryStream s(h.data(), int64_t(h.size()));
  html.LoadFromStreamHtml(s);
  // Here the LF from the reference turns into a blank and the literal TAB disappears, the reverse
  // of the XML result above.
  EXPECT_EQ(html.GetRoot()->GetItems(0)->FAttributes.FindValue(u"v"), u"a bc");
}

TEST(XmlSimpleDOM, SavingWritesTheFirstTopElementWithNamesAsRead) {
  auto dom = Dom("<w:r xmlns:w=\"urn:w\" w:a=\"1\"><w:t>x &amp; y</w:t><w:br/><w:n><w:k/></w:n></w:r>");
  // A second top element, there to show that saving leaves it out.
  dom->GetRoot()->AddChild(u"second");
  const std::u16string s = dom->SaveToString();
  // The expected text fixes the layout as well: a blank after the last attribute, a CR after a tag
  // that ends a line, and an element with text kept on one line.
  EXPECT_EQ(U8(s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
            "<w:r xmlns:w=\"urn:w\" w:a=\"1\" >\r<w:t>x &amp; y</w:t>\r<w:br/>\r<w:n>\r<w:k/>\r</w:n>\r</w:r>\r");
}

TEST(XmlSimpleDOM, StringsAndBuffersKeepUnicode) {
  TXpgSimpleDOM dom;
  // The text is Unicode already: a declared 8-bit encoding does not apply.
  dom.LoadFromString(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\u00E9\">\u4E2D\U0001F600</r>");
  EXPECT_EQ(dom.GetRoot()->GetContent(u"r"), u"\u4E2D\U0001F600");
  const std::u16string saved = dom.SaveToString();
  EXPECT_NE(saved.find(u"a=\"\u00E9\""), std::u16string::npos);
  EXPECT_NE(saved.find(u"\u4E2D\U0001F600"), std::u16string::npos);

  const char buf[] = "<r>ok</r>\x01<junk>";
  // The size leaves out the terminating NUL. The result is the number of bytes used: "<r>ok</r>"
  // is 3 + 2 + 4 = 9, so the bytes after the document element are not read as XML.
  EXPECT_EQ(dom.LoadFromBuffer(buf, sizeof buf - 1), 9);
  // Loading replaced the earlier tree, whose r held other text.
  EXPECT_EQ(dom.GetRoot()->GetContent(u"r"), u"ok");
}

TEST(XmlSimpleDOM, HostileInput) {
  // 100,000 levels: reading stops adding below the cap; saving and freeing
  // a tree of any depth do not recurse.
  const int n = 100000;
  std::string deep;
  for (int i = 0; i < n; ++i) deep += "<a>";
  for (int i = 0; i < n; ++i) deep += "</a>";
  auto dom = Dom(deep);
  int depth = 0;
  // Follows the first child down from the holder, which is not counted itself, so depth is the
  // number of nested elements.
  for (const TXpgDOMNode* p = dom->GetRoot(); p->Count() > 0; p = p->GetItems(0)) ++depth;
  EXPECT_EQ(depth, QELLimit(TQELLimit::XmlDepth));

  TXpgSimpleDOM built;
  TXpgDOMNode* p = built.GetRoot();
  // AddChild is not bound by the depth limit, so this tree really gets n levels.
  for (int i = 0; i < n; ++i) p = p->AddChild(u"d");
  TMemoryStream m;
  built.SaveToStream(m);
  // A loose lower bound: a level takes at least the 7 characters of "<d>" and "</d>", apart from
  // the innermost "<d/>", so about 700,000 are expected against 500,000 here.
  EXPECT_GT(m.GetSize(), 5 * n);
  built.Clear();
  EXPECT_TRUE(built.Empty());

  // Cut off: a clean error; what was built before stays, the stack is unwound.
  TXpgSimpleDOM cut;
  const std::string part = qeltest::ReadFile(qeltest::DataPath("xml/core-amp.xml"));
  EXPECT_EQ(ErrorOf([&] { LoadBytes(cut, part.substr(0, part.size() / 2)); }), "Unexcpected end of file in XML");
  EXPECT_NE(cut.GetRoot()->Find(u"cp:coreProperties/dc:title", false), nullptr);
  EXPECT_TRUE(cut.FStack.empty());
  // The full text is 700,000 bytes, so the cut falls at 350,007: past the 300,000 bytes of start
  // tags and inside an end tag, with most elements still open.
  EXPECT_EQ(ErrorOf([&] { LoadBytes(cut, deep.substr(0, deep.size() / 2 + 7)); }),
            "Unexcpected end of file in XML");
  LoadBytes(cut, "<ok/>");  // usable again
  // The new element is the first child, so nothing of the failed loads is left in front of it.
  EXPECT_EQ(cut.GetRoot()->GetItems(0)->FQName, u"ok");
}

TEST(XmlSimpleDOM, MalformedXmlRaisesAndWhatReadsSavesWellFormed) {
  // The tokenizer's error comes through; the nodes before it stay.
  TXpgSimpleDOM dom;
  EXPECT_EQ(ErrorOf([&] { LoadBytes(dom, "<r><a x=\"1\"/><b></c></r>"); }),
            "Syntax error in XML: end tag \"c\" does not match start tag \"b\" (row 0)");
  EXPECT_NE(dom.GetRoot()->Find(u"r/a", false), nullptr);
  EXPECT_TRUE(dom.FStack.empty());
  EXPECT_EQ(ErrorOf([&] { LoadBytes(dom, "<p:r/>"); }),
            "Syntax error in XML: namespace prefix \"p\" is not declared (row 0)");
  // Text in hand may be a fragment: its prefixes need no declaration, and
  // the check is back on for the next file.
  dom.LoadFromString(u"<v:shape o:spid=\"1\"><v:fill/></v:shape>");
  EXPECT_NE(dom.GetRoot()->Find(u"v:shape/v:fill", false), nullptr);
  EXPECT_TRUE(dom.GetCheckNamespaces());
  // Names given to nodes by hand must be XML names to be saved.
  TXpgSimpleDOM built;
  // AddChild takes the bad name without complaint; the check comes when the node is written.
  built.GetRoot()->AddChild(u"r")->AddChild(u"bad name");
  TMemoryStream m;
  EXPECT_EQ(ErrorOf([&] { built.SaveToStream(m); }), "Invalid XML name \"bad name\"");
}

TEST(XmlSimpleDOM, EditingTheTree) {
  TXpgSimpleDOM dom;
  TXpgDOMNode* r = dom.GetRoot()->AddChild(u"r");
  r->AddChild(u"a", u"1");
  // A boolean given to AddChild is stored as "true", whereas SetAsBoolean further down stores "1".
  r->AddChild(u"b", true);
  r->AddChild(u"c", 1.5);
  r->AddChild(u"a", u"2");
  EXPECT_EQ(r->GetContent(u"b"), u"true");
  EXPECT_EQ(r->GetContent(u"c"), u"1.5");
  EXPECT_EQ(r->CheckChild(u"new"), nullptr);  // added, but answered nil
  EXPECT_NE(r->CheckChild(u"new"), nullptr);  // now there
  EXPECT_EQ(r->AddOrGetChild(u"a")->FContent, u"1");
  // Two a, b, c and the one "new": neither the second CheckChild nor AddOrGetChild added a node.
  EXPECT_EQ(r->Count(), 5);

  TXpgDOMNode* a = r->GetItems(0);
  EXPECT_EQ(a->FindIndex(), 0);
  EXPECT_EQ(a->NextSibling()->FQName, u"b");
  EXPECT_EQ(a->PrevSibling(), nullptr);
  // The holder has no parent, hence no position among siblings.
  EXPECT_EQ(dom.GetRoot()->FindIndex(), -1);

  // Removes both nodes named a, including the one the local a points to, so that pointer must not
  // be used from here on.
  EXPECT_EQ(r->DeleteChildAll(u"a"), 2);
  // The names are tried in turn: no "zz" exists, so b is deleted, and the next call finds none
  // left.
  EXPECT_TRUE(r->DeleteChildFirst({u"zz", u"b"}));
  EXPECT_FALSE(r->DeleteChildFirst(u"b"));
  // What remains in r is c and "new", so index 0 is c. Detaching unlinks the node without freeing
  // it, and it belongs to no parent until Insert puts it under other.
  TXpgDOMNode* c = r->Detach(0);
  EXPECT_EQ(c->GetParent(), nullptr);
  TXpgDOMNode* other = dom.GetRoot()->AddChild(u"other");
  other->Insert(c);
  EXPECT_EQ(c->GetParent(), other);
  other->Insert(r->GetItems(0));  // moves "new" out of r
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(other->Count(), 2);
  // c is a child of other by now, so putting other under c would close a loop in the tree.
  EXPECT_EQ(ErrorOf([&] { c->Insert(other); }), "Can not insert a node into itself");

  TXpgDOMNode* v = r->AddChild(u"v");
  v->SetAsInteger(-7);
  EXPECT_EQ(v->GetAsInteger(), -7);
  v->SetAsFloat(0.25);
  EXPECT_EQ(v->FContent, u"0.25");
  EXPECT_DOUBLE_EQ(v->GetAsFloat(), 0.25);
  v->SetAsBoolean(true);
  EXPECT_EQ(v->FContent, u"1");
  EXPECT_FALSE(v->GetAsBoolean());  // only "true"/"false" read back
  v->SetAsDateTime(XmlStrToDateTime(u"2015-03-07T09:05:30.250Z"));
  // The 250 milliseconds are dropped on writing.
  EXPECT_EQ(v->FContent, u"2015-03-07T09:05:30Z");
  v->SetAsString(u"x");
  EXPECT_EQ(v->GetAsInteger(), 0);
  EXPECT_EQ(v->GetAsDateTime(), 0);
}

TEST(XmlSimpleDOM, Attributes) {
  TXpgDOMAttributes a;
  a.Add(u"i", u"12");
  a.Add(u"bad", u"x");
  a.Add(u"f", u"1.5");
  a.Add(u"t", u"TRUE");
  a.Add(u"one", u"1");
  a.Add(u"cls", u"big red");
  // The cast selects the 32-bit integer overload.
  a.Add(u"n", int32_t(-3));
  a.Add(u"b", false);
  a.Add(u"d", 0.5);
  EXPECT_EQ(a.FindValueInt(u"i"), 12);
  EXPECT_EQ(a.FindValueIntDef(u"missing", 9), 9);
  EXPECT_EQ(a.FindValueIntDef(u"bad", 9), 0);  // present but no number
  EXPECT_DOUBLE_EQ(a.FindValueFloat(u"f"), 1.5);
  EXPECT_DOUBLE_EQ(a.FindValueFloatDef(u"missing", 2.5), 2.5);
  EXPECT_DOUBLE_EQ(a.FindValueFloatDef(u"bad", 2.5), 0);
  EXPECT_TRUE(a.FindValueBool(u"t"));
  EXPECT_TRUE(a.FindValueBool(u"one"));
  EXPECT_FALSE(a.FindValueBool(u"missing"));
  // For booleans the default also replaces a value that does not read as one, unlike the number
  // lookups above, which give 0 for "x".
  EXPECT_TRUE(a.FindValueBoolDef(u"bad", true));
  EXPECT_FALSE(a.FindValueBoolDef(u"b", true));
  EXPECT_EQ(a.FindValue(u"n"), u"-3");
  EXPECT_EQ(a.FindValue(u"d"), u"0.5");
  EXPECT_EQ(a.FindDef(u"missing", u"def"), u"def");
  // The prefix is joined to a single word of the blank-separated value: "x-" and "red" make
  // "x-red". The next line shows that the whole word must match.
  EXPECT_TRUE(a.EqualValue(u"cls", u"x-", u"x-red"));
  EXPECT_FALSE(a.EqualValue(u"cls", u"x-", u"x-re"));
  // Update overwrites an attribute that exists and adds one that does not.
  a.Update(u"i", int32_t(13));
  a.Update(u"new", true);
  EXPECT_EQ(a.FindValue(u"i"), u"13");
  EXPECT_EQ(a.FindValue(u"new"), u"1");

  TXpgDOMAttributes p;
  p.Assign(u"a=1  b = \"two\" c='3' d= e=\"x y\" =z");
  // The text is split at blanks before quotes are looked at, so e keeps just "x". "d=" has no
  // value and "=z" no name, so both are dropped.
  EXPECT_EQ(U8(p.AsText()), "a=\"1\" c=\"3\" e=\"x\" ");  // "b = ..." is no pair
  auto clone = a.Clone();
  EXPECT_EQ(clone->Count(), a.Count());
  TXpgDOMAttribute at(u"x", u"AQID");
  // "AQID" is base64 for the three bytes 1, 2 and 3.
  EXPECT_EQ(at.GetAsBase64(), std::string("\x01\x02\x03"));
  EXPECT_EQ(TXpgDOMAttribute(u"x", u"42").GetAsInteger(), 42);
}
