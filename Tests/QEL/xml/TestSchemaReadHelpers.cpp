// The helpers the schema classes read with: their in-place forms must give
// what the general ones give (the byte-sum dispatch and the exact name
// check behind it, attribute names, hexadecimal and enumeration texts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELCommon.h"

namespace {

using xpgQELCommon::XPGFindEnumText;
using xpgQELCommon::XPGIsNamespaceDecl;
using xpgQELCommon::XPGLocalName;
using xpgQELCommon::XPGNameIs;
using xpgQELCommon::XPGNameSum;
using xpgQELCommon::XPGNameSumSlow;
using xpgQELCommon::XPGReadHex;
using xpgQELCommon::XPGTagIs;
using xpgQELCommon::XPGTagSum;

// Compares, at every start tag, the in-place name checks with the reader's
// own for a list of names.
class TTagProbe : public TXpgReadXML {
 public:
  void BeginTag() override {
    ++Tags;
    EXPECT_EQ(XPGTagSum(*this), NameHashA(u"")) << Utf8Of(QName());
    Same("r");
    Same("t");
    Same("rPr");
    Same("rPrx");
    Same("drawing");
    Same("AlternateContent");
    Same("hyperlink");
    if (XPGTagIs(*this, "rPr")) ++RPrs;
  }
  int Tags = 0;
  int RPrs = 0;

 private:
  template <size_t N>
  void Same(const char (&AName)[N]) {
    const std::u16string name(AName, AName + N - 1);
    EXPECT_EQ(XPGTagIs(*this, AName), CmpTag(name)) << Utf8Of(QName()) << " / " << AName;
  }
  static std::string Utf8Of(const std::u16string& S) {
    std::string r;
    for (char16_t c : S) r += c < 0x80 ? char(c) : '?';
    return r;
  }
};

}  // namespace

TEST(SchemaReadHelpers, TagChecksInPlaceMatchTheReader) {
  // Prefixed names (only the local name counts), names that start or end
  // like a known one, and names beyond ASCII.
  const std::string xml =
      "<root xmlns:w=\"urn:w\" xmlns:mc=\"urn:mc\"><rPr/><w:rPr/><rPrx/><rP/><r/><t/><w:tt/>"
      "<\xC3\xA9/><r\xC3\xA9/><mc:AlternateContent/><drawing/><w:drawings/><hyperlink/></root>";
  TTagProbe probe;
  TReadOnlyMemoryStream s(xml.data(), int64_t(xml.size()));
  probe.LoadFromStream(s);
  EXPECT_EQ(probe.Tags, 14);
  EXPECT_EQ(probe.RPrs, 2);
}

TEST(SchemaReadHelpers, NameSumInlineMatchesTheGeneralSum) {
  const std::u16string names[] = {u"",       u"val",     u"w:val",   u"rsidRPr", u"\u00E9t\u00E9",
                                  u"\u4E2D", u"a\u4E2Db", u"\U0001F600", u"x\U0001F600y", std::u16string(1, char16_t(0xD800))};
  for (const std::u16string& name : names) EXPECT_EQ(XPGNameSum(name), XPGNameSumSlow(name));
  EXPECT_EQ(XPGNameSum(u"val"), 323);
  EXPECT_EQ(XPGNameSum(u"\u00E9"), 0xC3 + 0xA9);
}

TEST(SchemaReadHelpers, AttributeNameHelpers) {
  struct TCase {
    std::u16string_view Name;
    bool Declaration;
    std::u16string_view Local;
  };
  const TCase cases[] = {
      {u"xmlns", true, u"xmlns"},   {u"xmlns:w", true, u"w"},    {u"xmlns:", true, u""},
      {u"xmlnsx", false, u"xmlnsx"}, {u"xmln", false, u"xmln"},  {u"Xmlns", false, u"Xmlns"},
      {u"xml:lang", false, u"lang"}, {u"w:val", false, u"val"},  {u"val", false, u"val"},
      {u":a", false, u"a"},          {u"a:b:c", false, u"b:c"},  {u"", false, u""},
  };
  for (const TCase& c : cases) {
    const std::string label(c.Name.begin(), c.Name.end());
    EXPECT_EQ(XPGIsNamespaceDecl(c.Name), c.Declaration) << label;
    EXPECT_EQ(XPGLocalName(c.Name), c.Local) << label;
  }
  EXPECT_TRUE(XPGNameIs(u"val", u"val"));
  EXPECT_FALSE(XPGNameIs(u"va", u"val"));
  EXPECT_FALSE(XPGNameIs(u"vals", u"val"));
  EXPECT_FALSE(XPGNameIs(u"Val", u"val"));
  EXPECT_TRUE(XPGNameIs(u"w:val", u"w:val"));
}

TEST(SchemaReadHelpers, HexadecimalTexts) {
  struct TCase {
    std::u16string_view Text;
    int32_t Value;
  };
  const TCase cases[] = {
      {u"", 0},
      {u"0", 0},
      {u"00A1B2C3", 0x00A1B2C3},
      {u"ffffffff", -1},
      {u"FFFFFFF0", -16},
      {u"7fFfFfFf", 0x7FFFFFFF},
      {u"1234567g", 0},           // a bad digit anywhere
      {u"g", 0},
      {u" 1", 0},
      {u"-1", 0},
      {u"$1", 0},
      {u"\uFF11", 0},             // a digit beyond ASCII is none
      {u"\u0131", 0},
      {u"000000001", 1},          // longer than eight digits, still 32 bits
      {u"0000000000000000ABCDEF01", int32_t(0xABCDEF01u)},
      {u"100000000", 0},          // more than 32 bits
      {u"123456789", 0},
      {u"00000000g", 0},
  };
  for (const TCase& c : cases) {
    const std::string label(c.Text.begin(), c.Text.end());
    EXPECT_EQ(XPGReadHex(c.Text), c.Value) << label;
  }
}

TEST(SchemaReadHelpers, EnumerationTextsFirstMatchWithoutRegardToCase) {
  const std::u16string_view texts[] = {u"single", u"Single", u"", u"dotDash", u"x"};
  struct TCase {
    std::u16string_view Text;
    int32_t Index;
  };
  const TCase cases[] = {
      {u"single", 0}, {u"Single", 0}, {u"SINGLE", 0}, {u"", 2},     {u"dotDash", 3},
      {u"dotdash", 3}, {u"X", 4},     {u"dot", -1},   {u"singles", -1}, {u"\u0131", -1},
  };
  for (const TCase& c : cases) {
    const std::string label(c.Text.begin(), c.Text.end());
    EXPECT_EQ(XPGFindEnumText(texts, 5, c.Text), c.Index) << label;
  }
  EXPECT_EQ(XPGFindEnumText(texts, 0, u"single"), -1);
}
