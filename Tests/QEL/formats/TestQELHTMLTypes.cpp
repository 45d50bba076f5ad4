// The HTML vocabulary: tag and attribute ids, colour names, entities and the
// entity encoder. The colour and entity tables are judged by outside data:
// Debian's python3-webcolors (the CSS colour keywords) and Python's own
// html.entities and html.unescape (the HTML 4.01 entities and how a browser
// reads our references back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELHTMLTypes.h"
#include "TestSupport.h"

namespace {

// Pads to six uppercase digits, so 0x0000FF becomes "0000FF". Colours are compared in this form to
// make a failed check readable, and it matches the form the Python script gives its own values.
std::string HtmlHex(uint32_t V)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", V);
  return buf;
}

// Runs a Python script with Debian's interpreter on the given input and
// answers its standard output.
std::string HtmlRunPython(const std::string& AScript, const std::string& AInput)
{
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/judge.py", AScript);
  qeltest::ProgramOptions options;
  options.Stdin = AInput;
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), dir + "/judge.py"}, options);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return a string. After a failed run the caller still gets whatever output there was.
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

TEST(HtmlTypes, TagIdsByName)
{
  const struct {
    const char16_t* Name;
    int32_t Id;
  } cases[] = {
      {u"text", zotTEXT},       {u"document", zotDOCUMENT}, {u"a", zotA},
      {u"BLOCKQUOTE", zotBLOCKQUOTE}, {u"H1", zotH1},     {u"tBody", zotTBODY},
      {u"debug", zot_DEBUG_},   {u"doctype", zotDOCTYPE}, {u"unknown", zotUNKNOWN},
      {u"ul", zotUL},           {u"foo", -1},             {u"", -1},
      {u"h7", -1},              {u"a ", -1},
  };
  // Lookup ignores case but trims nothing: "tBody" is found, "a " is not. The name "unknown" is an
  // entry of its own with id 101, while a name outside the table gives -1.
  for (const auto& c : cases) EXPECT_EQ(QELHtmlTagId(c.Name), c.Id) << U8(c.Name);
  EXPECT_EQ(zotUNKNOWN, 101);
  ASSERT_EQ(G_QELHHTMLTags().Count(), QELHTagCount);
  for (int32_t i = 0; i < QELHTagCount; ++i) {
    // The round trip ties each id to its position in the name array. A name listed twice would
    // fail here, as one lookup cannot answer both positions.
    EXPECT_EQ(QELHtmlTagId(QELHTagNames[i]), i) << U8(QELHTagNames[i]);
    EXPECT_EQ(G_QELHHTMLTags().Names(i), QELHTagNames[i]);
  }
  // The last valid index is QELHTagCount - 1; the count itself must raise.
  EXPECT_THROW(G_QELHHTMLTags().Names(QELHTagCount), EListError);
}

TEST(HtmlTypes, AttributeIdsByName)
{
  const struct {
    const char16_t* Name;
    int32_t Id;
  } cases[] = {
      {u"abbr", zoaAbbr},          {u"acceptcharset", zoaAcceptCharset}, {u"accept-charset", -1},
      {u"adonl", zoaAdonl},        {u"http-equiv", zoaHttpEquiv},        {u"STYLE", zoaStyle},
      {u"colspan", zoaColspan},    {u"onMouseOver", zoaOnMouseover},      {u"unknown", zoaUnknown},
      {u"width", zoaWidth},        {u"data-x", -1},
  };
  // Spelling has to match the table's apart from case: the hyphen belongs in "http-equiv", but
  // "accept-charset" is found only as "acceptcharset".
  for (const auto& c : cases) EXPECT_EQ(QELHtmlAttributeId(c.Name), c.Id) << U8(c.Name);
  EXPECT_EQ(zoaUnknown, 119);
  for (int32_t i = 0; i < QELHAttributeCount; ++i) EXPECT_EQ(QELHtmlAttributeId(QELHAttributeNames[i]), i);
}

TEST(HtmlTypes, TagSetHoldsIdsBeyondSixtyFour)
{
  // zotUNKNOWN is 101, so a single 64-bit mask could not hold this set.
  TQELHTagSet set{zotA, zotTABLE, zotUNKNOWN};
  EXPECT_TRUE(set.Contains(zotTABLE));
  EXPECT_TRUE(set.Contains(zotUNKNOWN));
  EXPECT_FALSE(set.Contains(zotTD));
  // -1 is what QELHtmlTagId answers for a name it does not know, so a lookup result can be asked
  // for without a check first.
  EXPECT_FALSE(set.Contains(-1));
  EXPECT_FALSE(set.Contains(255));
  set.Exclude(zotA);
  EXPECT_FALSE(set.Contains(zotA));
  // Only zotTABLE and zotUNKNOWN are left after the Exclude, and the intersection drops
  // zotUNKNOWN.
  EXPECT_TRUE((set * TQELHTagSet{zotTABLE}) == TQELHTagSet{zotTABLE});
  EXPECT_TRUE((set - set).Empty());
}

TEST(HtmlTypes, ColourNames)
{
  // None of the named colours below has this value, so getting it back shows that the lookup fell
  // through to the default.
  constexpr uint32_t kDefault = 0x123456;
  const struct {
    const char16_t* Name;
    uint32_t Color;
  } cases[] = {
      {u"Red", 0xFF0000},          {u"red", 0xFF0000},          {u"graytext", 0xA0A0A0},
      {u"mediumpurple", 0x9370D8}, {u"palevioletred", 0xD87093}, {u"aliceblue", 0xF0F8FF},
      {u"gray", 0x808080},         {u"GREY", 0x808080},          {u"yellowgreen", 0x9ACD32},
      {u"#ff0000", kDefault},      {u"rgb(1,2,3)", kDefault},    {u"bluish", kDefault},
      {u"", kDefault},             {u"transparent", kDefault},
  };
  // GetHtmlColor knows names only: "#ff0000" and "rgb(1,2,3)" give the default here, as
  // "transparent" does.
  for (const auto& c : cases) EXPECT_EQ(HtmlHex(GetHtmlColor(c.Name, kDefault)), HtmlHex(c.Color)) << U8(c.Name);
  // The 147 CSS keywords plus "graytext".
  EXPECT_EQ(G_QELHHTMLColors().Count(), 148);
}

// Every CSS colour keyword with the value the CSS colour module gives it,
// except the two the library has always read differently; plus "graytext".
TEST(HtmlTypes, ColourTableAgreesWithTheCssKeywords)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("webcolors", "python3-webcolors"));
  std::string table;
  const TQELHtmlNameTable& colors = G_QELHHTMLColors();
  for (int32_t i = 0; i < colors.Count(); ++i) table += U8(colors.Names(i)) + " " + HtmlHex(colors.Values(i)) + "\n";
  // The script walks the union of both name sets, so a name absent on either side is printed as
  // None. It overrides two values and adds "graytext" in expected only, which leaves the final
  // count at the module's own 147.
  const std::string script = R"(import sys, webcolors
ours = dict(l.split() for l in sys.stdin.read().splitlines())
theirs = {n: h[1:].upper() for n, h in webcolors.CSS3_NAMES_TO_HEX.items()}
expected = dict(theirs, mediumpurple="9370D8", palevioletred="D87093", graytext="A0A0A0")
for n in sorted(set(ours) | set(expected)):
    if ours.get(n) != expected.get(n):
        print("%s ours=%s expected=%s" % (n, ours.get(n), expected.get(n)))
print("checked", len(theirs))
)";
  // Any mismatch prints a line before the count, so comparing the whole output catches it.
  EXPECT_EQ(HtmlRunPython(script, table), "checked 147\n");
}

// The 252 entities of HTML 4.01 with their code points, Latin-1 first in
// code-point order; names are case-sensitive.
TEST(HtmlTypes, EntityTableAgreesWithPython)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("html.entities", "python3"));
  const TQELHtmlNameTable& ents = G_QELHHTMLEnteties();
  ASSERT_EQ(ents.Count(), 252);
  std::string table;
  for (int32_t i = 0; i < ents.Count(); ++i) table += U8(ents.Names(i)) + " " + std::to_string(ents.Values(i)) + "\n";
  // Entry i stands for code point 160 + i: entry 0 is 160 (nbsp), entry 36 is 196 (Auml), entry 95
  // is 255 (yuml).
  for (int32_t i = 0; i < 96; ++i) {
    EXPECT_EQ(ents.Names(i), QELHtmlEntities_160_255[i]);
    EXPECT_EQ(ents.Values(i), uint32_t(160 + i));
  }
  const std::string script = R"(import sys, html.entities
ours = [l.split() for l in sys.stdin.read().splitlines()]
theirs = html.entities.name2codepoint
if len(ours) != len(theirs): print("count", len(ours), len(theirs))
for n, c in ours:
    if theirs.get(n) != int(c): print("%s ours=%s theirs=%s" % (n, c, theirs.get(n)))
print("ok")
)";
  EXPECT_EQ(HtmlRunPython(script, table), "ok\n");

  char16_t c = 0;
  EXPECT_TRUE(QELHtmlEntityChar(u"Auml", c));
  EXPECT_EQ(c, u'\u00C4');
  EXPECT_TRUE(QELHtmlEntityChar(u"auml", c));
  EXPECT_EQ(c, u'\u00E4');
  // A marker value: the three failed lookups that follow must leave the output argument untouched.
  c = u'x';
  EXPECT_FALSE(QELHtmlEntityChar(u"AUML", c));
  EXPECT_FALSE(QELHtmlEntityChar(u"apos", c));
  // The lookup takes the bare name, without "&" and ";".
  EXPECT_FALSE(QELHtmlEntityChar(u"&amp;", c));
  EXPECT_EQ(c, u'x');
  EXPECT_TRUE(QELHtmlEntityChar(u"euro", c));
  EXPECT_EQ(c, u'\u20AC');
}

TEST(HtmlTypes, EntityEncoding)
{
  // A character with an entity name gets it, others outside ASCII a decimal reference: U+4E2D is
  // 20013. U+2329 and U+232A stay numeric although HTML 4.01 names them lang and rang, because
  // browsers now read those names as U+27E8 and U+27E9.
  const struct {
    std::u16string In;
    std::u16string Out;
  } cases[] = {
      {u"", u""},
      {u"a<b & \"c\">", u"a&lt;b &amp; &quot;c&quot;&gt;"},
      {u"caf\u00E9", u"caf&eacute;"},
      {u"\u00A0\u00FF", u"&nbsp;&yuml;"},
      {u"\u20AC5", u"&euro;5"},
      {u"\u03A9", u"&Omega;"},
      {u"\u4E2D", u"&#20013;"},
      {u"it's\t\r\n", u"it's\t\r\n"},
      {u"\u0152\u2022", u"&OElig;&bull;"},
      {u"\u2329\u232A\u27E8", u"&#9001;&#9002;&#10216;"},
      // A character outside the Basic Multilingual Plane is one reference.
      {u"\U0001F600!", u"&#128512;!"},
      {u"\U00010000\U0010FFFF", u"&#65536;&#1114111;"},
      // Surrogates without their partner keep their own code unit.
      {std::u16string(1, char16_t(0xD83D)) + u"x", u"&#55357;x"},
      {std::u16string(1, char16_t(0xDE00)), u"&#56832;"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, u"&#56832;&#55357;"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(QELHtmlEntityEncodeStr(c.In)), U8(c.Out)) << U8(c.In);
}

// A browser's reading of the encoded text (Python's html.unescape, which
// follows the HTML standard) gives back the text, astral characters
// included. Noncharacters are left out: the standard reads their references
// as nothing.
TEST(HtmlTypes, EncodedTextReadsBackAsTheText)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("html", "python3"));
  std::u16string text;
  // 0x80 to 0x9F are left out because the HTML standard reads numeric references in that range as
  // Windows-1252 characters, so &#128; would come back as the euro sign.
  for (char32_t c = 0x20; c < 0x3000; ++c)
    if (c < 0x7F || c > 0x9F) text += char16_t(c);
  for (char32_t c : {0xFB01u, 0xFFFDu, 0x1F600u, 0x10437u, 0x2A6D6u}) {
    if (c > 0xFFFF) {
      // Splits the character into a surrogate pair. For 0x1F600 the offset is 0xF600: its upper
      // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
      text += char16_t(0xD800 + ((c - 0x10000) >> 10));
      text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += char16_t(c);
    }
  }
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/plain.txt", U8(text));
  const std::string encoded = U8(QELHtmlEntityEncodeStr(text));
  // "&" cannot be checked this way, since every reference begins with one.
  EXPECT_EQ(encoded.find_first_of("<>\""), std::string::npos);
  // On a difference the script prints the first index that differs, or the shorter length when one
  // text is the start of the other.
  const std::string script = R"(import sys, html
plain = open(sys.argv[1], encoding="utf-8").read()
back = html.unescape(sys.stdin.read())
if back == plain: print("same")
else:
    n = min(len(back), len(plain))
    i = next((k for k in range(n) if back[k] != plain[k]), n)
    print("differs at", i, repr(plain[i:i+5]), repr(back[i:i+5]))
)";
  // HtmlRunPython passes standard input only; this script also needs the path of the plain text as
  // an argument, so the run is set up here.
  qeltest::WriteFile(dir + "/judge.py", script);
  qeltest::ProgramOptions options;
  options.Stdin = encoded;
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), dir + "/judge.py", dir + "/plain.txt"}, options);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "same\n");
}

}  // namespace
