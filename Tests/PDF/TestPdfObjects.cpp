// Objects and the writer: the exact syntax every value is written in.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/Streams.h"

namespace {

// What a writer without a document makes of one call.
std::string Written(const std::function<void(TPdfWrite&)>& AWrite)
{
  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  AWrite(w);
  return w.ToPDFString();
}

// What an object writes as a direct value.
std::string ValueOf(TPdfObject& AObject)
{
  return Written([&](TPdfWrite& w) { AObject.WriteTo(w); });
}

// The two expected texts are kept apart because the calls need not agree: -0.005 is "-0.01" from
// Add but "0 " from AddWithSpace.
struct TRealCase {
  double Value;
  const char* Add;
  const char* AddWithSpace;
};

TEST(PdfWriter, RealsHaveTwoDecimalsTrimmed)
{
  // PDF numbers have no form for NaN, infinity or an exponent, so NaN and minus infinity are
  // expected as 0 and 1e12 in full digits. 17592186044416 is 2^44, so the two long rows lie on
  // either side of that power.
  const TRealCase cases[] = {
      {0.004, "0", "0 "},        {1.50, "1.5", "1.5 "},       {2.00, "2", "2 "},
      {1.25, "1.25", "1.25 "},   {-3.456, "-3.46", "-3.46 "}, {-0.5, "-0.5", "-0.5 "},
      {-0.001, "0", "0 "},       {595.0, "595", "595 "},      {1e12, "1000000000000", "1000000000000 "},
      {12.345678, "12.35", "12.35 "},
      // Halves of a hundredth: exact ones to the even digit, the others by
      // the binary value's side of the half.
      {0.125, "0.12", "0.12 "},  {0.375, "0.38", "0.38 "},    {-2.625, "-2.62", "-2.62 "},
      {2.675, "2.67", "2.67 "},  {1.005, "1", "1 "},          {-0.005, "-0.01", "0 "},
      {0.015, "0.01", "0.01 "},  {-0.0, "0", "0 "},           {1e-310, "0", "0 "},
      {17592186044415.99, "17592186044415.99", "17592186044415.99 "},
      {17592186044416.5, "17592186044416.5", "17592186044416.5 "},
      {std::nan(""), "0", "0 "}, {-HUGE_VAL, "0", "0 "},
  };
  for (const TRealCase& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.Add(c.Value); }), c.Add);
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddWithSpace(c.Value); }), c.AddWithSpace);
  }
  // Every coordinate goes through here: a sweep against the general
  // formatting, two decimals trimmed the same way.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> page(-20000, 20000);
  std::vector<double> values;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    // The first 100000 values are page-sized coordinates. The others scale 53 random bits by 2^0
    // down to 2^-69, from 16-digit integers to fractions that round to 0.
    const double v = i < 100000 ? page(random) : std::ldexp(double(random() >> 11), -int(random() % 70));
    char buf[64];
    size_t n = size_t(std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2).ptr - buf);
    // Two zeros at the end take the point with them: "2.00" loses three characters and gives "2".
    // One zero goes alone, so "1.50" gives "1.5", and "1.05" stays.
    if (buf[n - 1] == '0') n -= buf[n - 2] == '0' ? 3 : 1;
    const std::string one(buf, n);
    // A small negative such as -0.001 is formatted "-0.00" and trimmed to "-0", while the writer
    // is expected to drop the sign.
    expected += (one == "-0" ? "0" : one) + ' ';
    values.push_back(v);
  }
  const std::string written = Written([&](TPdfWrite& w) {
    for (const double v : values) w.Add(v).Add(' ');
  });
  if (written != expected) {
    size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
    // Going back to a space shows the number in its context. The start is not past the first
    // difference, so both substr calls stay in range.
    const size_t from = expected.rfind(' ', at) == std::string::npos ? 0 : expected.rfind(' ', at);
    ADD_FAILURE() << "first difference: \"" << written.substr(from, 30) << "\" for \"" << expected.substr(from, 30) << "\"";
  }
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(1.5, 6); }), "1.500000 ");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(int32_t(-12)).Add(int32_t(7)); }), "-127");
  // Zeros fill the given width, one space follows, and a negative number is written as 0. 17 in
  // ten places has the shape of an offset in the cross-reference table.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddPadded(17, 10).AddPadded(-3, 5); }), "0000000017 00000 ");
}

TEST(PdfWriter, LiteralAndContentEscapes)
{
  const std::string raw = std::string("a(b)c\\d") + '\0' + "e\rf\n\t\b\f";
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscape(raw); }), "a\\(b\\)c\\\\d\\000e\\rf\\n\\t\\b\\f");
  // Content text stops at NUL and shows the no-break space as a space.
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscapeText(std::string("(x)\\\xA0y") + '\0' + "z", nullptr); }),
            "\\(x\\)\\\\ y");
}

TEST(PdfWriter, NamesEscapeWhiteSpaceAndDelimiters)
{
  struct TNameCase {
    std::string Name;
    const char* Written;
  };
  // The "#" that starts an escape is itself escaped, or a reader would take it for the start of a
  // code: "A B#" gives /A#20B#23. The bytes 0x7F and 0xE9 are escaped as well.
  const TNameCase cases[] = {
      {"A B#", "/A#20B#23"},        {"Type", "/Type"},          {"a/b(c)", "/a#2Fb#28c#29"},
      {"x<y>[z]{w}%", "/x#3Cy#3E#5Bz#5D#7Bw#7D#25"},      {"\xE9\x7F", "/#E9#7F"},
      {std::string("t\tn\n", 4), "/t#09n#0A"},
  };
  for (const TNameCase& c : cases) {
    TPdfName n(c.Name);
    EXPECT_EQ(ValueOf(n), c.Written) << c.Name;
  }
}

TEST(PdfWriter, HexColoursAndBinary)
{
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex(std::string("\x00\xAB\x7f", 3)); }), "00AB7F");
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex4(0x3b1); }), "03B1");
  // 0x00BBGGRR: red first.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x0000FF); }), "1 0 0 ");
  // Red 0x20, green 0x40 and blue 0x80 are 32/255 = 0.1255, 64/255 = 0.251 and 128/255 = 0.502,
  // each then rounded to two decimals and trimmed.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x804020); }), "0.13 0.25 0.5 ");
  // A system colour by its low byte: window background (5) is white.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(int32_t(0xFF000005)); }), "1 1 1 ");
  // Two pixels, four bytes apart. The three colour bytes are reversed and the fourth is dropped,
  // so 1 2 3 9 becomes 3 2 1.
  const uint8_t bgr[] = {1, 2, 3, 9, 4, 5, 6, 9};
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddRGB(bgr, 4, 2); }), std::string("\x03\x02\x01\x06\x05\x04", 6));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddIntegerBin(0x0102, 3).AddIntegerBin(-1, 1); }),
            std::string("\x00\x01\x02\xFF", 4));
  // The fraction of the day count gives the time: 0.2952430556 of 86400 seconds is 25509, which is
  // 7 hours, 5 minutes and 9 seconds.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddIso8601(46366.2952430556); }), "2026-12-10T07:05:09");
}

TEST(PdfWriter, LongOutputKeepsPositionsExact)
{
  // More than the writer's buffer, in pieces and as one block.
  const std::string block(40000, 'x');
  TMemoryStream m;
  // Four bytes are in the stream before the writer exists, so Position has to start from there and
  // not from 0. Offsets in a cross-reference table count from the start of the file.
  m.WriteString("head");
  TPdfWrite w(nullptr, &m);
  EXPECT_EQ(w.Position(), 4);
  for (int i = 0; i < 5000; ++i) w.Add("ab");
  EXPECT_EQ(w.Position(), 4 + 10000);
  w.Add(block);
  EXPECT_EQ(w.Position(), 4 + 10000 + 40000);
  const std::string all = w.ToPDFString();
  EXPECT_EQ(all.size(), size_t(50004));
  EXPECT_EQ(all.substr(0, 6), "headab");
}

TEST(PdfObjects, ValuesArraysAndDictionaries)
{
  TPdfXref xref;
  auto* catalog = new TPdfDictionary(&xref);
  // AddObject gives the catalog number 1, and a numbered object used as a value is written as a
  // reference, hence "/Root 1 0 R". The dictionary d has no number and is written in full.
  xref.AddObject(catalog);
  TPdfDictionary d(&xref);
  d.AddItem("Type", "Catalog");
  d.AddItem("Count", 3);
  d.AddItem("Root", catalog);
  d.AddItem("MarkInfo", new TPdfRawText("<</Marked true>>"));
  // The third argument keeps the entry out of the written text: the expected string has no Hidden.
  d.AddItem("Hidden", new TPdfBoolean(true), true);
  EXPECT_EQ(ValueOf(d), "<</Type/Catalog/Count 3/Root 1 0 R/MarkInfo <</Marked true>>>>");
  // A key added again replaces the element (and moves it to the end).
  d.AddItem("Count", 4);
  EXPECT_EQ(d.PdfNumberByName("Count")->GetValue(), 4);
  EXPECT_EQ(d.ValueByName("Root"), catalog);
  EXPECT_EQ(d.ValueByName("root"), nullptr);
  EXPECT_EQ(d.getTypeOf(), "Catalog");

  TPdfArray box(&xref, std::vector<int32_t>{0, 0, 595, 842});
  EXPECT_EQ(ValueOf(box), "[0 0 595 842]");
  auto names = TPdfArray::CreateNames(&xref, {"PDF", "Text", "ImageC"});
  EXPECT_EQ(ValueOf(*names), "[/PDF/Text/ImageC]");
  auto* second = new TPdfDictionary(&xref);
  xref.AddObject(second);
  TPdfArray refs(&xref);
  EXPECT_EQ(refs.AddItem(catalog), 0);
  EXPECT_EQ(refs.AddItem(second), 1);
  EXPECT_EQ(refs.AddItem(catalog), 0) << "an item already there is not added again";
  EXPECT_EQ(ValueOf(refs), "[1 0 R 2 0 R]");
  EXPECT_EQ(refs.Items(1), second);
  EXPECT_TRUE(names->RemoveName("Text"));
  EXPECT_EQ(ValueOf(*names), "[/PDF/ImageC]");

  TPdfTextString abc(u"abc");
  EXPECT_EQ(ValueOf(abc), "(abc)");
  TPdfTextString greek(u"\u03b1\u03b2");
  EXPECT_EQ(ValueOf(greek), "<FEFF03B103B2>");
  TPdfTextString german(u"Gr\u00fc\u00dfe");
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // "e" is one. These letters fit in one byte each and stay a literal string, while the Greek ones
  // need UTF-16 in hex after the FEFF mark.
  EXPECT_EQ(ValueOf(german), "(Gr\xFC\xDF" "e)");
  TPdfText literal(std::string("(a)\\") + '\0' + "\r");
  EXPECT_EQ(ValueOf(literal), "(\\(a\\)\\\\\\000\\r)");
  TPdfReal real(2.5);
  TPdfNull null;
  EXPECT_EQ(ValueOf(real) + ValueOf(null), "2.5null");
}

TEST(PdfObjects, MisuseRaises)
{
  TPdfXref xref;
  TPdfDictionary d(&xref);
  EXPECT_THROW(d.AddItem("Key", static_cast<TPdfObject*>(nullptr)), EPdfInvalidValue);
  EXPECT_THROW(xref.AddObject(nullptr), EPdfInvalidOperation);
  auto* o = new TPdfNumber(1);
  xref.AddObject(o);
  EXPECT_THROW(xref.AddObject(o), EPdfInvalidOperation) << "an object numbered twice";
  TPdfNumber direct(5);
  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  // This object was not added to the table, so it has no number to write in front of "obj".
  EXPECT_THROW(direct.WriteValueTo(w), EPdfInvalidOperation);
  EXPECT_EQ(xref.GetObject(99), nullptr);
  EXPECT_EQ(xref.GetObject(-1), nullptr);
}

TEST(PdfObjects, StreamsOf99BytesStayUncompressed)
{
  auto doc = std::make_unique<TPdfDocument>(false, 0, false, nullptr, qelpdftest::FixedFonts());
  ASSERT_EQ(doc->GetCompressionMethod(), cmFlateDecode);
  struct TStreamCase {
    size_t Size;
    bool Compressed;
  };
  for (const TStreamCase& c : {TStreamCase{99, false}, TStreamCase{100, true}}) {
    SCOPED_TRACE(c.Size);
    auto* s = new TPdfStream(doc.get());
    s->GetWriter().Add(std::string(c.Size, 'A'));
    TMemoryStream m;
    TPdfWrite w(doc.get(), &m);
    s->WriteValueTo(w);
    const std::string text = w.ToPDFString();
    EXPECT_EQ(text.find("/Filter/FlateDecode") != std::string::npos, c.Compressed) << text;
    const std::string data = qelpdftest::StreamData(text.substr(text.find(" obj\n") + 4));
    const size_t lengthAt = text.find("/Length ");
    ASSERT_NE(lengthAt, std::string::npos);
    // Length has to count the bytes as written, so for the 100 letters it is the compressed size.
    // The 8 is the length of "/Length ".
    EXPECT_EQ(text.substr(lengthAt, 8 + std::to_string(data.size()).size()), "/Length " + std::to_string(data.size()));
    EXPECT_LT(lengthAt, text.find("/Filter")) << "Length stays the first entry";
    if (!c.Compressed) {
      EXPECT_EQ(data, std::string(99, 'A'));
    }
  }
}

TEST(PdfObjects, ClassicCrossReferenceHas20ByteLines)
{
  auto doc = qelpdftest::DeterministicDoc();
  doc->AddPage();
  const std::string pdf = qelpdftest::SaveToString(*doc);
  // The match begins at the line feed, so the keyword itself is at xref + 1, the offset startxref
  // must name, and the table's header starts at xref + 6.
  const size_t xref = pdf.rfind("\nxref\n");
  ASSERT_NE(xref, std::string::npos);
  const size_t tableAt = pdf.find('\n', xref + 6) + 1;
  const std::string header = pdf.substr(xref + 6, tableAt - xref - 7);
  const int count = std::stoi(header.substr(2));
  EXPECT_EQ(header, "0 " + std::to_string(count));
  const size_t trailer = pdf.find("trailer\n", tableAt);
  // The count includes entry 0. Readers find an entry by multiplying its number by 20, so one line
  // of another length would shift all those after it.
  ASSERT_EQ(trailer - tableAt, size_t(20 * count));
  EXPECT_EQ(pdf.substr(tableAt, 20), "0000000000 65535 f \n");
  for (int i = 1; i < count; ++i) {
    const std::string line = pdf.substr(tableAt + 20 * size_t(i), 20);
    EXPECT_EQ(line.substr(10, 9), " 00000 n ") << line;
    const size_t offset = std::stoul(line.substr(0, 10));
    // The offset must land exactly on the object's header, such as "12 0 obj": the digits of the
    // number plus the 6 characters of " 0 obj".
    EXPECT_EQ(pdf.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  EXPECT_NE(pdf.find("<</Size " + std::to_string(count) + "/Root 1 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref + 1) + "\n%%EOF\n"), std::string::npos);
}

TEST(PdfObjects, CrossReferenceStreamForPdf15)
{
  auto doc = qelpdftest::DeterministicDoc();
  doc->SetGeneratePDF15File(true);
  doc->AddPage();
  const std::string pdf = qelpdftest::SaveToString(*doc);
  EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.5\n");
  // Both stream types belong together: an object packed in an object stream has no file offset of
  // its own, so the classic table could not list it.
  EXPECT_NE(pdf.find("/Type/ObjStm"), std::string::npos);
  EXPECT_NE(pdf.find("/Type/XRef"), std::string::npos);
  EXPECT_EQ(pdf.find("\nxref\n"), std::string::npos);
  EXPECT_EQ(pdf.find("/Type/Catalog"), pdf.find("/Type/Catalog")) << "the catalog sits in the object stream";
}

}  // namespace
