// The WordprocessingML class pattern on the font element, the part reader
// (prefixes, namespace declarations, unknown elements) and
// mc:AlternateContent routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

// Puts AInner inside a w:font element named Arial. A test that finds another FName afterwards
// knows that an attribute from further down has reached the font.
std::string Doc(const std::string& AInner) {
  return "<w:font " + Ns() + " w:name=\"Arial\">" + AInner + "</w:font>";
}

}  // namespace

// The children arrive as pitch, family, sig, altName, notTrueType, embedBold and must leave as
// altName, family, notTrueType, pitch, sig, embedBold. The order written therefore comes from the
// class and not from the input.
TEST(DocxFont, ReadsAndWritesBackInSchemaOrder) {
  TTestDoc doc;
  TCT_Font font(&doc);
  Read(doc, &font,
       Doc("<w:pitch w:val=\"variable\"/><w:family w:val=\"swiss\"/>"
           "<w:sig w:usb0=\"E0002AFF\" w:usb1=\"C0007843\" w:usb2=\"00000009\" w:usb3=\"0\" "
           "w:csb0=\"000001FF\" w:csb1=\"0\"/><w:altName w:val=\"Helvetica\"/>"
           "<w:notTrueType/><w:embedBold w:fontKey=\"{K}\" w:subsetted=\"1\"/>"));
  // front() on an empty list would be undefined, but the macro evaluates the streamed message just
  // when the check fails, and then the list holds a report.
  EXPECT_TRUE(doc.Reports.empty()) << doc.Reports.front();
  EXPECT_EQ(font.FName, u"Arial");
  // ASSERT ends the test on a null child, so the line after it may dereference the pointer. EXPECT
  // would carry on into the null.
  ASSERT_NE(font.FFamily, nullptr);
  EXPECT_EQ(font.FFamily->FVal, 4);
  ASSERT_NE(font.FPitch, nullptr);
  EXPECT_EQ(font.FPitch->FVal, 1);
  ASSERT_NE(font.FSig, nullptr);
  // The value has its top bit set, so as an int32_t it is negative: 0xE0002AFF becomes -536859905.
  // The cast brings the expected side to the same signed form.
  EXPECT_EQ(font.FSig->FUsb0, int32_t(0xE0002AFF));
  ASSERT_NE(font.FNotTrueType, nullptr);
  EXPECT_TRUE(font.FNotTrueType->GetIsOn());  // a bare on/off element is on
  EXPECT_TRUE(font.FFamily->Available());

  // Writing normalises the text: the bare notTrueType comes back with the value on, and the single
  // digit 0 of usb3 and csb1 is padded to eight hex digits. Comparing with the input text would
  // fail even for an equal font.
  EXPECT_EQ(Body(Write(font, u"font")),
            "<w:font w:name=\"Arial\" >"
            "<w:altName w:val=\"Helvetica\" />"
            "<w:family w:val=\"swiss\" />"
            "<w:notTrueType w:val=\"on\" />"
            "<w:pitch w:val=\"variable\" />"
            "<w:sig w:usb0=\"E0002AFF\" w:usb1=\"C0007843\" w:usb2=\"00000009\" w:usb3=\"00000000\" "
            "w:csb0=\"000001FF\" w:csb1=\"00000000\" />"
            "<w:embedBold w:fontKey=\"{K}\" w:subsetted=\"1\" />"
            "</w:font>");
  // The name is an attribute and the rest are child elements, so both flags have to be in the set.
  EXPECT_TRUE(font.FAssigneds.Contains(xaAttributes));
  EXPECT_TRUE(font.FAssigneds.Contains(xaElements));
}

TEST(DocxFont, ReadingCases) {
  struct TCase {
    const char* Label;
    const char* Inner;
    // The whole list in order; an empty one means that nothing may be reported.
    std::vector<std::string> Reports;
    const char16_t* Name;
    int32_t Usb0;  // of sig; 0 when there is none
  };
  // In the foo case the inner foo adds no second report, Times and Courier leave FName at Arial,
  // and the sig inside leaves FSig null. For gis the byte sum is 103 + 105 + 115 = 323, the same
  // as for sig, so a matching sum alone must not decide; the name itself has to be compared.
  const TCase cases[] = {
      {"two sig elements: one object, the second wins",
       "<w:sig w:usb0=\"1\" w:usb1=\"1\"/><w:sig w:usb0=\"2\"/>", {}, u"Arial", 2},
      {"unknown element: reported once; its attribute and child never reach the font",
       "<w:foo w:name=\"Times\"><w:sig w:usb0=\"7\"/><w:foo w:name=\"Courier\"/></w:foo>",
       {"Row 0: Unknown Element \"foo\""}, u"Arial", 0},
      {"after an unknown element the font takes its children again",
       "<w:foo w:name=\"Times\"/><w:sig w:usb0=\"7\"/>",
       {"Row 0: Unknown Element \"foo\""}, u"Arial", 7},
      {"a name of the same byte sum as sig is not sig (nor are its attributes the font's)",
       "<w:gis w:usb0=\"5\"/>",
       {"Row 0: Unknown Element \"gis\""}, u"Arial", 0},
      {"an element of another namespace is never taken for a WordprocessingML name",
       "<w14:sig w14:usb0=\"3\"/>", {"Row 0: Unknown Element \"w14:sig\""}, u"Arial", 0},
      {"an unknown attribute of a value element",
       "<w:sig w:usb9=\"3\"/>", {"Row 0: Unknown Attribute \"usb9\""}, u"Arial", XPGHexNotSet},
  };
  for (const TCase& c : cases) {
    // Each case gets its own document and font, since reports and children would otherwise carry
    // over into the next one.
    TTestDoc doc;
    TCT_Font font(&doc);
    Read(doc, &font, Doc(c.Inner));
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label;
    EXPECT_EQ(font.FName, c.Name) << c.Label;
    // 0 stands for no sig object, so a case cannot ask for a sig whose usb0 is 0. In the last case
    // the object exists although its attribute was refused, and usb0 still has its not-set value.
    if (c.Usb0 == 0) {
      EXPECT_EQ(font.FSig, nullptr) << c.Label;
    } else {
      ASSERT_NE(font.FSig, nullptr) << c.Label;
      EXPECT_EQ(font.FSig->FUsb0, c.Usb0) << c.Label;
    }
  }
}

TEST(DocxFont, NamespaceDeclarationsAreNotAttributes) {
  // Were the declarations' prefixes cleared first, xmlns:w would arrive as
  // an attribute "w" and be reported (or taken).
  TTestDoc doc;
  TCT_Font font(&doc);
  // With its prefix dropped, xmlns:name would look like the attribute "name", which the font
  // knows. It could then put "urn:n" into FName without a report, and the check for Calibri is
  // what would show it.
  Read(doc, &font, "<w:font xmlns:w=\"urn:w\" xmlns:name=\"urn:n\" w:name=\"Calibri\"/>");
  EXPECT_TRUE(doc.Reports.empty()) << doc.Reports.front();
  EXPECT_EQ(font.FName, u"Calibri");
}

TEST(DocxFont, EnumerationTextsAndRequiredValues) {
  TTestDoc doc;
  TCT_Font font(&doc);
  Read(doc, &font, Doc("<w:family w:val=\"SCRIPT\"/><w:pitch w:val=\"sideways\"/>"));
  EXPECT_EQ(font.FFamily->FVal, stffScript);  // case does not matter
  EXPECT_EQ(font.FPitch->FVal, stpFixed);     // unknown: the first value

  // A required enumeration that was never set writes no text (there is
  // none for "not set"), instead of indexing the text table with -1.
  TCT_Font made(&doc);
  made.FName = u"X";
  // The Create_ calls make the children without giving them values. The text child panose1 still
  // writes an empty val, while the enumeration child pitch writes a bare tag. Panose1 also comes
  // out first although it was created second.
  made.Create_Pitch();
  made.Create_Panose1();
  EXPECT_EQ(Body(Write(made, u"font")),
            "<w:font w:name=\"X\" ><w:panose1 w:val=\"\" /><w:pitch/></w:font>");
}

TEST(DocxFont, ClearAndPanoseKeptAsText) {
  TTestDoc doc;
  TCT_Font font(&doc);
  Read(doc, &font, Doc("<w:panose1 w:val=\"020B0604020202020204\"/><w:altName w:val=\"A\"/>"));
  ASSERT_NE(font.FPanose1, nullptr);
  // Twenty digits do not fit an integer: the text is kept as it was.
  EXPECT_EQ(font.FPanose1->FVal, u"020B0604020202020204");
  EXPECT_NE(Body(Write(font, u"font")).find("<w:panose1 w:val=\"020B0604020202020204\" />"), std::string::npos);
  // Clear sets the child pointers to null and does not just empty the children, so code has to
  // test FPanose1 and FAltName again after the call.
  font.Clear();
  EXPECT_EQ(font.FName, u"");
  EXPECT_EQ(font.FPanose1, nullptr);
  EXPECT_EQ(font.FAltName, nullptr);
  EXPECT_FALSE(font.Assigned());
}

TEST(DocxUnions, ReadAndWrite) {
  struct TCase {
    const char16_t* Text;
    int32_t Kind;  // nVal after reading into a not-set value
    const char16_t* Written;
  };
  // Kind 0 is the word auto and kind 1 a hex number. "12" is read as 0x12, which is 18, and
  // written padded to six digits as 000012. "red", "-5" and "$12" are not plain hex digits, so the
  // value stays not set and writes empty text.
  const TCase colors[] = {
      {u"auto", 0, u"auto"}, {u"AUTO", 0, u"auto"}, {u"FF0000", 1, u"FF0000"},
      {u"12", 1, u"000012"}, {u"red", -1, u""},     {u"", -1, u""},
      {u"-5", -1, u""},      {u"$12", -1, u""},
  };
  for (const TCase& c : colors) {
    // The value has to be new for each case. Unreadable text leaves a value alone, so a shared one
    // would still hold the colour of the case before, and "red" would not give -1.
    TST_HexColor v;
    ReadUnionTST_HexColor(c.Text, v);
    EXPECT_EQ(v.nVal, c.Kind) << A(c.Text);
    EXPECT_EQ(WriteUnionTST_HexColor(v), c.Written) << A(c.Text);
  }
  // Four hex digits make a number of kind 0, written in capitals, so 0c0a gives 0C0A. "de" and
  // "fa" are hex digits too but have a length of two, and "40912" has five digits; these stay text
  // of kind 1.
  const TCase langs[] = {
      {u"de-DE", 1, u"de-DE"}, {u"0409", 0, u"0409"}, {u"0c0a", 0, u"0C0A"},
      {u"de", 1, u"de"},       {u"fa", 1, u"fa"},     {u"40912", 1, u"40912"},
      {u"", -1, u""},
  };
  for (const TCase& c : langs) {
    TST_Lang v;
    ReadUnionTST_Lang(c.Text, v);
    EXPECT_EQ(v.nVal, c.Kind) << A(c.Text);
    EXPECT_EQ(WriteUnionTST_Lang(v), c.Written) << A(c.Text);
  }
  // Text that is neither leaves a set value as it was.
  TST_HexColor set;
  ReadUnionTST_HexColor(u"00FF00", set);
  // The second read finds no colour in "green", so Val2 keeps 0x00FF00, which is 65280, and the
  // kind stays 1. A caller that reuses a value must reset it first if bad text should count as not
  // set.
  ReadUnionTST_HexColor(u"green", set);
  EXPECT_EQ(set.nVal, 1);
  EXPECT_EQ(set.Val2, 0x00FF00);
}

TEST(DocxReader, AlternateContent) {
  struct TCase {
    const char* Label;
    const char* Inner;  // inside <w:fonts>
    std::vector<std::u16string> Fonts;
    std::vector<std::string> Reports;
  };
  // A Fallback that follows a Choice is reported as unknown, yet its font is read, which gives A,
  // B, C. Without a Choice beside it the Fallback is passed over with no report, and reading goes
  // on with C behind the block.
  const TCase cases[] = {
      {"Choice and Fallback: both read into the holder",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:font w:name=\"A\"/></mc:Choice>"
       "<mc:Fallback><w:font w:name=\"B\"/></mc:Fallback></mc:AlternateContent>"
       "<w:font w:name=\"C\"/>",
       {u"A", u"B", u"C"}, {"Row 0: Unknown Element \"Fallback\""}},
      {"only a Fallback contributes nothing",
       "<mc:AlternateContent><mc:Fallback><w:font w:name=\"B\"/></mc:Fallback>"
       "</mc:AlternateContent><w:font w:name=\"C\"/>",
       {u"C"}, {}},
      {"a Choice below the Fallback does not count",
       "<mc:AlternateContent><mc:Fallback><x><mc:Choice/><w:font w:name=\"B\"/></x>"
       "</mc:Fallback></mc:AlternateContent>",
       {}, {}},
      {"nested inside a Choice's content: the outer one resumes with its own holder",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:font w:name=\"A\">"
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:altName w:val=\"x\"/></mc:Choice>"
       "</mc:AlternateContent><w:charset w:val=\"1\"/></w:font></mc:Choice>"
       "<mc:Fallback><w:font w:name=\"B\"/></mc:Fallback></mc:AlternateContent>",
       {u"A", u"B"}, {"Row 0: Unknown Element \"Fallback\""}},
      {"nested directly in a Choice: read into the outer holder",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><mc:AlternateContent>"
       "<mc:Choice Requires=\"w15\"><w:font w:name=\"A\"/></mc:Choice></mc:AlternateContent>"
       "</mc:Choice></mc:AlternateContent><w:font w:name=\"C\"/>",
       {u"A", u"C"}, {}},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TCT_FontsList fonts(&doc);
    Read(doc, &fonts, "<w:fonts " + Ns() + ">" + c.Inner + "</w:fonts>");
    std::vector<std::u16string> names;
    // A null list counts as no fonts, so names stays empty, as the case with a Choice below the
    // Fallback expects.
    if (fonts.FFontXpgList)
      for (int32_t i = 0; i < fonts.FFontXpgList->Count(); ++i)
        names.push_back(fonts.FFontXpgList->GetItems(i)->FName);
    EXPECT_EQ(names, c.Fonts) << c.Label;
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label;
  }
  // The nested case: the inner Choice's content went to font A.
  TTestDoc doc;
  TCT_FontsList fonts(&doc);
  // The index picks the case nested inside a Choice's content by its position. A case inserted
  // ahead of it changes what is read here, so the index has to move with it.
  Read(doc, &fonts, "<w:fonts " + Ns() + ">" + std::string(cases[3].Inner) + "</w:fonts>");
  TCT_Font* a = fonts.FFontXpgList->GetItems(0);
  ASSERT_NE(a->FAltName, nullptr);
  EXPECT_EQ(a->FAltName->FVal, u"x");
  // The charset stands behind the inner AlternateContent. Finding it on A shows that reading
  // returned to that font when the inner block closed.
  ASSERT_NE(a->FCharset, nullptr);
}

TEST(DocxWriter, FontTableGolden) {
  // A small font table written as a part writes it: declaration, one CR
  // after every tag, a blank after every attribute.
  TTestDoc doc;
  TCT_FontsList fonts(&doc);
  TCT_Font* f = fonts.Create_FontXpgList()->Add();
  f->FName = u"Calibri";
  f->Create_Family()->FVal = stffSwiss;
  f->Create_Pitch()->FVal = stpVariable;
  // Zero is a set value here and must appear in the output, as the two digits 00.
  f->Create_Charset()->FVal = 0;
  TCT_Font* g = fonts.FFontXpgList->Add();
  // The ampersand has to leave as an entity, or the part would not be well-formed XML. With no
  // children, this font closes within its own tag.
  g->FName = u"Symbol & Co";

  // The stream is declared outside the block and the writer inside it, so the writer is gone
  // before the text is compared.
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    // The attributes are set before BeginTag and land in the tag that is opened next. The text
    // brings its own trailing blank, in keeping with the blank after an attribute in the expected
    // output.
    w.SetAttributes(U("xmlns:w=\"" + std::string(kW) + "\" "));
    w.SetNamespace(u"w");
    // CheckAssigned refreshes the record of what is set, as TTestBody does with FAssigneds, so it
    // runs before the tag is opened.
    fonts.CheckAssigned();
    w.BeginTag(u"fonts");
    fonts.Write(w);
    w.EndTag();
  }
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
      "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" >\r"
      "<w:font w:name=\"Calibri\" >\r"
      "<w:charset w:val=\"00\" />\r"
      "<w:family w:val=\"swiss\" />\r"
      "<w:pitch w:val=\"variable\" />\r"
      "</w:font>\r"
      "<w:font w:name=\"Symbol &amp; Co\" />\r"
      "</w:fonts>\r";
  EXPECT_EQ(ms.AsString(), expected);
}
