// Typed value lists: the XML list form (blank-separated) in both
// directions, error reporting for pieces that do not convert, and writing.
#include <gtest/gtest.h>

#include "Platform/DateTime.h"
#include "Platform/StringList.h"
#include "QEL/xml/xpgQELPLists.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// Parses AText into the list, then writes the list back, so a dropped piece shows up as a gap in
// the result. The handler holds AErrors by reference and stays on the list after the return, so
// the caller's counter must outlive the list's use; later failures keep adding to it.
template <typename L>
std::string Delimited(L& AList, const std::u16string& AText, int& AErrors) {
  AErrors = 0;
  AList.SetErrorEvent([&](TObject*) { ++AErrors; });
  AList.SetDelimitedText(AText);
  return U8(AList.GetDelimitedText());
}

// The writer is attached to the stream before AWrite runs. The XML declaration that lands in front
// is cut off: 3 is the length of "?>" plus CR.
std::string WrittenBy(const std::function<void(TXpgWriteXML&)>& AWrite) {
  TMemoryStream m;
  TXpgWriteXML w;
  w.SaveToStream(m);
  AWrite(w);
  const std::string s = m.AsString();
  return s.substr(s.find("?>\r") + 3);
}

}  // namespace

TEST(XmlLists, DelimitedTextOfEachKind) {
  struct TCase {
    const char* Kind;
    std::function<std::string(int&)> Run;
    std::string Expected;
    int Errors;
  };
  // A piece that does not convert is dropped and counted, not stored as zero: "1 2 x 4" gives "1 2
  // 4" and one error. "1,5" fails because the decimal sign is a dot, and 2015-13-01 because there
  // is no month 13.
  const TCase cases[] = {
      {"integers", [](int& e) { TIntegerXpgList l; return Delimited(l, u"1 2 x 4", e); }, "1 2 4", 1},
      {"two blanks give an empty piece", [](int& e) { TIntegerXpgList l; return Delimited(l, u"1  2", e); }, "1 2", 1},
      {"unsigned", [](int& e) { TLongwordXpgList l; return Delimited(l, u"4294967295 -1", e); }, "4294967295", 1},
      {"floats", [](int& e) { TFloatXpgList l; return Delimited(l, u"1.5 -2E3 1,5", e); }, "1.5 -2000", 1},
      {"extended", [](int& e) { TExtendedXpgList l; return Delimited(l, u"0.1 1e20", e); }, "0.1 1E20", 0},
      {"booleans", [](int& e) { TBooleanXpgList l; return Delimited(l, u"true FALSE 1", e); }, "true false", 1},
      {"date-times",
       [](int& e) { TTDateTimeXpgList l; return Delimited(l, u"2015-03-07T09:05:30Z 2015-13-01", e); },
       "2015-03-07T09:05:30Z", 1},
      {"empty text", [](int& e) { TIntegerXpgList l; return Delimited(l, u"", e); }, "", 0},
  };
  for (const auto& c : cases) {
    // Starts at -1, a count no run can give, so a case that did not reset the counter would fail.
    int errors = -1;
    EXPECT_EQ(c.Run(errors), c.Expected) << c.Kind;
    EXPECT_EQ(errors, c.Errors) << c.Kind;
  }
}

TEST(XmlLists, ItemsAndConversions) {
  TIntegerXpgList i;
  i.Add(u"7");
  i.Add(int32_t(-3));
  EXPECT_EQ(i.GetItems(1), -3);
  // The "$" prefix marks hexadecimal, so the cell holds 16 and reads back in decimal.
  i.SetAsString(0, u"$10");
  EXPECT_EQ(i.GetAsString(0), u"16");
  // Adding a single text raises, while the same fault inside delimited text goes to the error
  // event.
  EXPECT_THROW(i.Add(u"x"), EConvertError);
  EXPECT_THROW(i.GetItems(5), EListError);

  TFloatXpgList f;
  f.Add(u"junk");  // 0 when it is no number
  EXPECT_EQ(f.GetAsString(0), u"0");
  TBooleanXpgList b;
  EXPECT_THROW(b.Add(u"yes"), QELException);
  b.Add(u"T");
  EXPECT_EQ(b.GetAsString(0), u"true");
  TTDateTimeXpgList d;
  d.Add(EncodeDate(2015, 3, 7));
  EXPECT_EQ(d.GetAsString(0), u"2015-03-07T00:00:00Z");

  // A delimiter other than the blank.
  TIntegerXpgList c;
  // Set before the text, since the text is split during the next call.
  c.SetDelimiter(u',');
  c.SetDelimitedText(u"1,2,3");
  EXPECT_EQ(c.Count(), 3);
}

TEST(XmlLists, EnumerationsLookUpWithThePrefix) {
  // Declared before the list, which takes its address, so the table is destroyed after it.
  THashedStringList table;
  table.AddTag(u"stscvBg1", 0);
  table.AddTag(u"stscvAccent1", 4);
  TEnumXpgList l(&table, u"stscv");
  int errors = 0;
  EXPECT_EQ(Delimited(l, u"accent1 bg1 nope", errors), "Accent1 Bg1");  // the lookup ignores case
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(l.GetItems(0).Enum, 4);
  // Enum is the number given to AddTag, Index the position in the table: stscvAccent1 was added
  // second with the value 4.
  EXPECT_EQ(l.GetItems(0).Index, 1);
  EXPECT_EQ(l.GetAsString(1), u"stscvBg1");
  // Single cells are read and set by the full name; the prefix is left off just in the delimited
  // form.
  l.SetAsString(1, u"stscvAccent1");
  EXPECT_EQ(l.GetItems(1).Enum, 4);
  l.SetAsString(1, u"missing");
  // The handler installed by Delimited is still active, so the count goes from 1 to 2.
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(l.GetItems(1).Enum, 4);  // cell kept
  l.Add(u"stscvBg1");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(ErrorOf([&] { l.Add(int32_t(1)); }), "Not implemented");
}

TEST(XmlLists, StringsAndWriting) {
  TStringXpgList s;
  s.AddNameValue(u"a", u"1");
  s.AddNameValue(u"t", u"x & \"y\"");
  EXPECT_EQ(s.GetItems(0), u"a=\"1\" ");
  EXPECT_EQ(s.GetItems(1), u"t=\"x &amp; &quot;y&quot;\" ");  // ready to be written back
  EXPECT_EQ(U8(s.Text()), "a=\"1\" \r\nt=\"x &amp; &quot;y&quot;\" \r\n");
  EXPECT_EQ(s.IndexOf(u"a=\"1\" "), 0);

  TStringXpgList d;
  d.SetDelimitedText(u"one two \"three four\"");
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(d.GetItems(2), u"three four");

  TIntegerXpgList empty, two;
  two.Add(int32_t(1));
  two.Add(int32_t(2));
  EXPECT_EQ(WrittenBy([&](TXpgWriteXML& w) { empty.Write(w, u"v"); }), "");
  // Write joins the values in one element, WriteElements gives one element per value, and an empty
  // list leaves no element at all.
  EXPECT_EQ(WrittenBy([&](TXpgWriteXML& w) { two.Write(w, u"v"); }), "<v>1 2</v>\r");
  EXPECT_EQ(WrittenBy([&](TXpgWriteXML& w) { two.WriteElements(w, u"v"); }), "<v>1</v>\r<v>2</v>\r");
}
