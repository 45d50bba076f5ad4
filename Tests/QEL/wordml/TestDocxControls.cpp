// Content-control properties, form fields built the way the DOCX writer
// builds them, ruby, embedded controls, the widths of hexadecimal values,
// the font table part and the qualified attribute names the part reader
// leaves readable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

// Reads AInner as the content of the element AName into AObject and writes
// it back; the reports land in ADoc.
template <typename T>
std::string RoundTrip(TTestDoc& ADoc, T& AObject, const std::string& AName, const std::string& AInner) {
  // The wrapper element carries the declarations from Ns(), so a fragment can use the prefixes
  // without declaring them. AInner goes in as raw XML and has to be well-formed.
  Read(ADoc, &AObject, "<w:" + AName + " " + Ns() + ">" + AInner + "</w:" + AName + ">");
  return Body(Write(AObject, U(AName)));
}

}  // namespace

// Table-driven: each case reads a fragment into a TCT_SdtPr and compares both the exact writing
// and the exact list of reports.
TEST(DocxControls, PropertiesAreWrittenByKindInSchemaOrder) {
  struct TCase {
    const char* Label;
    const char* Read;
    // The whole expected element, compared byte for byte, including the blank before "/>" where an
    // element has attributes and none where it has none.
    const char* Written;
    // Expected messages in reading order; empty means that reading must report nothing.
    std::vector<std::string> Reports;
  };
  // Interleaving between kinds is not kept: alias a, tag t, alias b comes back as alias a, alias
  // b, tag t. An on/off element read without a value is written with "on", as with showingPlcHdr
  // and temporary. Elements the object does not type, such as w15:appearance and foo, follow the
  // typed ones.
  const TCase cases[] = {
      {"repeated kinds are grouped, tag after both aliases",
       "<w:alias w:val=\"a\"/><w:tag w:val=\"t\"/><w:alias w:val=\"b\"/>",
       "<w:sdtPr><w:alias w:val=\"a\" /><w:alias w:val=\"b\" /><w:tag w:val=\"t\" /></w:sdtPr>", {}},
      {"writing follows the kind order, not the reading order",
       "<w:showingPlcHdr/><w:id w:val=\"-5\"/><w:alias w:val=\"a\"/><w:rPr><w:b/></w:rPr>",
       "<w:sdtPr><w:rPr><w:b/></w:rPr><w:alias w:val=\"a\" /><w:showingPlcHdr w:val=\"on\" />"
       "<w:id w:val=\"-5\" /></w:sdtPr>", {}},
      {"placeholder without docPart gets an empty one; lock without val is empty",
       "<w:placeholder/><w:lock/><w:lock w:val=\"sdtContentLocked\"/>",
       "<w:sdtPr><w:lock/><w:lock w:val=\"sdtContentLocked\" /><w:placeholder><w:docPart/></w:placeholder>"
       "</w:sdtPr>", {}},
      {"a date that cannot be read is written without fullDate",
       "<w:date w:fullDate=\"yesterday\"><w:dateFormat w:val=\"d.M.yyyy\"/><w:lid w:val=\"de-DE\"/>"
       "<w:calendar w:val=\"gregorian\"/><w:storeMappedDataAs w:val=\"dateTime\"/></w:date>",
       "<w:sdtPr><w:date><w:dateFormat w:val=\"d.M.yyyy\" /><w:lid w:val=\"de-DE\" />"
       "<w:storeMappedDataAs w:val=\"dateTime\" /><w:calendar w:val=\"gregorian\" /></w:date></w:sdtPr>", {}},
      {"a readable date keeps fullDate",
       "<w:date w:fullDate=\"2024-03-01T00:00:00Z\"/>",
       "<w:sdtPr><w:date w:fullDate=\"2024-03-01T00:00:00Z\" /></w:sdtPr>", {}},
      {"combo box without items, drop-down list with items",
       "<w:dropDownList><w:listItem w:displayText=\"One\" w:value=\"1\"/><w:listItem w:value=\"\"/>"
       "</w:dropDownList><w:comboBox w:lastValue=\"x\"/>",
       "<w:sdtPr><w:comboBox w:lastValue=\"x\" /><w:dropDownList><w:listItem w:displayText=\"One\" "
       "w:value=\"1\" /><w:listItem/></w:dropDownList></w:sdtPr>", {}},
      {"empty markers, document parts, data binding, plain text",
       "<w:text w:multiLine=\"1\"/><w:richText/><w:picture/><w:docPartObj><w:docPartUnique/>"
       "<w:docPartGallery w:val=\"Table of Contents\"/></w:docPartObj>"
       "<w:dataBinding w:storeItemID=\"{S}\" w:xpath=\"/r[1]\"/><w:temporary/><w:equation/><w:bibliography/>",
       "<w:sdtPr><w:dataBinding w:xpath=\"/r[1]\" w:storeItemID=\"{S}\" /><w:temporary w:val=\"on\" />"
       "<w:equation/><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\" />"
       "<w:docPartUnique w:val=\"on\" /></w:docPartObj><w:picture/><w:richText/><w:text w:multiLine=\"1\" />"
       "<w:bibliography/></w:sdtPr>", {}},
      {"an element of another namespace is kept, without a report",
       "<w15:appearance w15:val=\"hidden\" xmlns:w15=\"urn:w15\"/><w:citation/><w:group/>",
       "<w:sdtPr><w:citation/><w:group/><w15:appearance w15:val=\"hidden\" xmlns:w15=\"urn:w15\" /></w:sdtPr>", {}},
      {"a WordprocessingML element no class types is reported and kept",
       "<w:citation/><w:foo w:a=\"1\"><w:bar/></w:foo>",
       "<w:sdtPr><w:citation/><w:foo w:a=\"1\" ><w:bar/></w:foo></w:sdtPr>", {"Row 0: Unknown Element \"foo\""}},
  };
  for (const TCase& c : cases) {
    // A new document for each case, since reports collect in it and would otherwise run over into
    // the next comparison.
    TTestDoc doc;
    TCT_SdtPr pr(&doc);
    EXPECT_EQ(RoundTrip(doc, pr, "sdtPr", c.Read), c.Written) << c.Label;
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label;
  }
}

// The first half covers a control among the runs of a paragraph, the second a control among the
// blocks of a body.
TEST(DocxControls, ControlElementsAtEveryLevel) {
  // Two sdtPr elements of one control are read into one object; an element
  // sdtEndPr or the content does not know is reported and kept where it
  // stands, with its content.
  TTestDoc doc;
  TCT_P para(&doc);
  Read(doc, &para,
       "<w:p " + Ns() + "><w:sdt><w:sdtPr><w:alias w:val=\"a\"/></w:sdtPr><w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr>"
       "<w:sdtEndPr><w:foo><w:rPr><w:i/></w:rPr></w:foo></w:sdtEndPr>"
       "<w:sdtContent><w:r><w:t>one</w:t></w:r><w:bar><w:bookmarkStart w:id=\"2\" w:name=\"m\"/></w:bar>"
       "</w:sdtContent></w:sdt></w:p>");
  // Reports come in reading order, foo from sdtEndPr before bar from the content. Only the unknown
  // element itself is named: the rPr in foo and the bookmarkStart in bar add no report of their
  // own.
  EXPECT_EQ(doc.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"foo\"", "Row 0: Unknown Element \"bar\""}));
  // The pointer is borrowed from the paragraph's content tree, so para has to outlive its use.
  TCT_SdtRun* sdt = para.FEG_PContents->GetItems(0)->FEG_ContentRunContent->FSdt.get();
  // The null checks are ASSERTs because the lines below dereference these pointers; an EXPECT
  // would carry on into a crash.
  ASSERT_NE(sdt, nullptr);
  ASSERT_NE(sdt->FSdtPr, nullptr);
  // The alias came from the first sdtPr and the tag from the second, so a count of one each shows
  // that the second element added to the object and did not replace it.
  EXPECT_EQ(sdt->FSdtPr->FAliasXpgList->Count(), 1);
  EXPECT_EQ(sdt->FSdtPr->FTagXpgList->Count(), 1);
  // foo is the single foreign entry; the rPr inside it stays part of foo and does not become a
  // property of the control.
  ASSERT_EQ(sdt->FSdtEndPr->FForeign.size(), 1u);
  // The control's text reaches the content list; the unknown element keeps
  // its own content item.
  TEG_PContentList* content = sdt->FSdtContent->FEG_PContents.get();
  // The run is item 0 and the unknown bar is item 1; the count is asserted since both are indexed
  // next.
  ASSERT_EQ(content->Count(), 2);
  EXPECT_EQ(A(content->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RPr->FT), "one");
  ASSERT_NE(content->GetItems(1)->FKept, nullptr);
  // The two sdtPr elements come back as one, holding alias and tag, while foo and bar are written
  // at the places where they were read.
  EXPECT_EQ(Body(Write(para, u"p")),
            "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"a\" /><w:tag w:val=\"t\" /></w:sdtPr>"
            "<w:sdtEndPr><w:foo><w:rPr><w:i/></w:rPr></w:foo></w:sdtEndPr><w:sdtContent><w:r><w:t>one</w:t></w:r>"
            "<w:bar><w:bookmarkStart w:id=\"2\" w:name=\"m\" /></w:bar></w:sdtContent></w:sdt></w:p>");

  // Block level: typed properties around block content in document order.
  TTestDoc blockDoc;
  // A second document keeps the two reports of the first half out of the check for an empty list.
  TCT_Body body(&blockDoc);
  Read(blockDoc, &body,
       "<w:body " + Ns() + "><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Cover Pages\"/>"
       "</w:docPartObj></w:sdtPr><w:sdtContent><w:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
       "<w:sdt><w:sdtContent><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:sdtContent></w:sdt><w:p/>"
       "</w:sdtContent></w:sdt></w:body>");
  // The streamed front() is evaluated only when the expectation fails, that is when the list has
  // an entry, so it is not called on an empty vector.
  EXPECT_TRUE(blockDoc.Reports.empty()) << blockDoc.Reports.front();
  TCT_SdtBlock* block = body.FBlockContents->GetItems(0)->FSdt.get();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(A(block->FSdtPr->FDocPartObjXpgList->GetItems(0)->FDocPartGallery->FVal), "Cover Pages");
  // Four direct children: paragraph, table, nested control, paragraph. The paragraph "inner"
  // belongs to the nested control and is not counted here.
  EXPECT_EQ(block->FSdtContent->FBlockContents->Count(), 4);
  // Empty paragraphs are written as a start and an end tag, unlike empty property elements such as
  // docPart, which close themselves.
  EXPECT_EQ(Body(Write(body, u"body")),
            "<w:body><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Cover Pages\" /></w:docPartObj>"
            "</w:sdtPr><w:sdtContent><w:p></w:p><w:tbl><w:tr><w:tc><w:p></w:p></w:tc></w:tr></w:tbl>"
            "<w:sdt><w:sdtContent><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:sdtContent></w:sdt><w:p></w:p>"
            "</w:sdtContent></w:sdt></w:body>");
}

// Nothing is read here: each Create_ call adds a child element and returns it, so its value can be
// set in the same statement.
TEST(DocxControls, FormFieldDataBuiltLikeTheWriter) {
  // What the DOCX writer creates for a text, a check-box and a drop-down
  // field, and how it is written.
  TTestDoc doc;
  TCT_FFData text(&doc);
  text.Create_Name()->FVal = u"Text1";
  // Only the text is set, yet the writing also carries w:type="text" in front of it.
  text.Create_StatusText()->FVal = u"Enter a date";
  TCT_FFTextInput* input = text.Create_TextInput();
  // The enumeration value is written by its schema name, "date".
  input->Create_Type()->FVal = stffttDate;
  input->Create_MaxLength()->FVal = 10;
  input->Create_Format()->FVal = u"dd.MM.yyyy";
  EXPECT_EQ(Body(Write(text, u"ffData")),
            "<w:ffData><w:name w:val=\"Text1\" /><w:statusText w:type=\"text\" w:val=\"Enter a date\" />"
            "<w:textInput><w:type w:val=\"date\" /><w:maxLength w:val=\"10\" /><w:format w:val=\"dd.MM.yyyy\" />"
            "</w:textInput></w:ffData>");

  TCT_FFData check(&doc);
  check.Create_Name()->FVal = u"Check1";
  // An on/off value set to true is written out as "on", the same form the reading cases above
  // produce.
  check.Create_Enabled()->SetIsOn(true);
  TCT_FFCheckBox* box = check.Create_CheckBox();
  box->Create_Size()->FVal = 21;  // 10.5 pt
  box->Create_Checked()->SetIsOn(true);
  EXPECT_EQ(Body(Write(check, u"ffData")),
            "<w:ffData><w:name w:val=\"Check1\" /><w:enabled w:val=\"on\" /><w:checkBox><w:size w:val=\"21\" />"
            "<w:checked w:val=\"on\" /></w:checkBox></w:ffData>");

  TCT_FFData drop(&doc);
  drop.Create_Name()->FVal = u"Drop1";
  TCT_FFDDList* list = drop.Create_DdList();
  // Zero is a real choice, the first entry, and has to be written; it must not be taken for a
  // value that was not set.
  list->Create_Default()->FVal = 0;
  // Entries are written in the order they are added, after the default.
  TCT_StringXpgList* entries = list->Create_ListEntryXpgList();
  entries->Add()->FVal = u"red";
  entries->Add()->FVal = u"green";
  EXPECT_EQ(Body(Write(drop, u"ffData")),
            "<w:ffData><w:name w:val=\"Drop1\" /><w:ddList><w:default w:val=\"0\" /><w:listEntry w:val=\"red\" />"
            "<w:listEntry w:val=\"green\" /></w:ddList></w:ffData>");
}

TEST(DocxControls, RubyAndEmbeddedControl) {
  TTestDoc doc;
  TCT_R run(&doc, nullptr);
  // rubyPr without hpsRaise: an empty hpsRaise in its place. An element the
  // guide text does not know is reported once and reads its children.
  const std::string written = RoundTrip(
      doc, run, "r",
      "<w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
      "<w:hpsBaseText w:val=\"20\"/><w:lid w:val=\"ja-JP\"/><w:dirty/></w:rubyPr>"
      "<w:rt><w:foo/><w:r><w:t>kan</w:t></w:r></w:rt><w:rubyBase><w:bookmarkStart w:id=\"1\" w:name=\"b\"/>"
      "<w:r><w:t>K</w:t></w:r></w:rubyBase></w:ruby>");
  // The same document served reading and writing, so one entry means that neither step reported
  // foo a second time. The expected writing below has no foo: guide text drops an unknown element,
  // whereas sdtContent keeps it.
  EXPECT_EQ(doc.Reports, std::vector<std::string>{"Row 0: Unknown Element \"foo\""});
  const TCT_Ruby* ruby = run.FEG_RunInnerContent->FRuby.get();
  ASSERT_NE(ruby, nullptr);
  EXPECT_EQ(ruby->FRubyPr->FRubyAlign->FVal, straDistributeSpace);
  EXPECT_EQ(A(ruby->FRt->FEG_RubyContent->FRXpgList->GetItems(0)->FEG_RPr->FT), "kan");
  // In the ruby base the run is written before the bookmark although it was read after it, and the
  // bookmark's attributes change from id, name to name, id.
  EXPECT_EQ(written,
            "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\" /><w:hps w:val=\"10\" /><w:hpsRaise/>"
            "<w:hpsBaseText w:val=\"20\" /><w:lid w:val=\"ja-JP\" /><w:dirty w:val=\"on\" /></w:rubyPr>"
            "<w:rt><w:r><w:t>kan</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>K</w:t></w:r>"
            "<w:bookmarkStart w:name=\"b\" w:id=\"1\" /></w:rubyBase></w:ruby></w:r>");

  // control: r:id is written as r:id, never under the part's prefix.
  TCT_Control control(&doc);
  control.FName = u"CheckBox1";
  control.FShapeid = u"_x0000_i1025";
  control.FR_Id = u"rId7";
  EXPECT_EQ(Body(Write(control, u"control")),
            "<w:control w:name=\"CheckBox1\" w:shapeid=\"_x0000_i1025\" r:id=\"rId7\" />");
  TCT_Control empty(&doc);
  // CheckAssigned runs before Assigned is asked; with no field set the control counts as
  // unassigned.
  empty.CheckAssigned();
  EXPECT_FALSE(empty.Assigned());
}

TEST(DocxHexWidths, ValuesKeepTheirSchemaWidth) {
  // Short hexadecimal numbers are written with four digits, bytes with two,
  // long hexadecimal numbers (rsids, signatures, nsid) with eight.
  struct TCase {
    const char* Label;
    const char* Element;  // read into a paragraph
    // A piece of the writing, searched for anywhere in the paragraph, so a case need not spell out
    // the surrounding tags.
    const char* Expected;
  };
  // Padding goes on the left and leaves the number unchanged: AB12 becomes 0000AB12 as a long
  // number, B7 becomes 00B7 as a short one, 9 becomes 09 as a byte.
  const TCase cases[] = {
      {"run and paragraph rsids", "<w:r w:rsidR=\"AB12\" w:rsidRPr=\"0\"/>",
       "<w:r w:rsidRPr=\"00000000\" w:rsidR=\"0000AB12\" "},
      {"symbol character (short)", "<w:r><w:sym w:font=\"Symbol\" w:char=\"B7\"/></w:r>",
       "<w:sym w:font=\"Symbol\" w:char=\"00B7\" />"},
      {"theme tint and shade (byte)",
       "<w:r><w:rPr><w:color w:val=\"FF0000\" w:themeTint=\"9\" w:themeShade=\"BF\"/></w:rPr></w:r>",
       "w:themeTint=\"09\" w:themeShade=\"BF\" />"},
      {"shading theme tint (byte)", "<w:r><w:rPr><w:shd w:val=\"clear\" w:themeFillTint=\"33\"/></w:rPr></w:r>",
       "w:themeFillTint=\"33\" />"},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TCT_P para(&doc);
    Read(doc, &para, std::string("<w:p ") + Ns() + ">" + c.Element + "</w:p>");
    EXPECT_TRUE(doc.Reports.empty()) << c.Label;
    const std::string out = Body(Write(para, u"p"));
    // The full writing is added to the message because a failed search alone would not show what
    // was written instead.
    EXPECT_NE(out.find(c.Expected), std::string::npos) << c.Label << ": " << out;
  }
  TTestDoc doc;
  TCT_Font font(&doc);
  // charset is a byte and the signature fields are long numbers. 80000000 has the top bit set,
  // beyond the range of a signed 32-bit integer, and has to come back with the same digits.
  Read(doc, &font,
       "<w:font " + Ns() + " w:name=\"F\"><w:charset w:val=\"2\"/><w:sig w:usb0=\"1\" w:usb1=\"0\" w:usb2=\"0\" "
       "w:usb3=\"0\" w:csb0=\"80000000\" w:csb1=\"0\"/></w:font>");
  EXPECT_EQ(Body(Write(font, u"font")),
            "<w:font w:name=\"F\" ><w:charset w:val=\"02\" /><w:sig w:usb0=\"00000001\" w:usb1=\"00000000\" "
            "w:usb2=\"00000000\" w:usb3=\"00000000\" w:csb0=\"80000000\" w:csb1=\"00000000\" /></w:font>");
  // The element name comes from the caller of Write; the number type supplies only the value, here
  // 1A2B filled up to eight digits.
  TCT_LongHexNumber nsid(&doc);
  nsid.FVal = 0x1A2B;
  EXPECT_EQ(Body(Write(nsid, u"nsid")), "<w:nsid w:val=\"00001A2B\" />");
}

TEST(DocxFontTable, RealFontTablesReachAFixedPoint) {
  // fontTable.xml of a LibreOffice and of a pandoc document (made from
  // libreoffice-source.fodt and pandoc-source.md): read, written, read and
  // written again gives the same bytes; nothing a font says is reported.
  for (const char* name : {"docx/libreoffice-fontTable.xml", "docx/pandoc-fontTable.xml"}) {
    TDocxFontTable first;
    std::vector<std::string> reports;
    // The event passes just the sender, so the handler takes the message from FErrors at the
    // moment of the call. It captures first and reports by reference; both have to live as long as
    // loading may report.
    first.FErrors->SetErrorEvent([&](TObject*) { reports.push_back(A(first.FErrors->FErrorText)); });
    first.LoadFromFile(U(qeltest::DataPath(name)));
    EXPECT_TRUE(reports.empty()) << name << ": " << reports.front();
    ASSERT_NE(first.GetFonts(), nullptr) << name;
    // At least four fonts, as the check on the LibreOffice table further down reads item 3.
    ASSERT_GE(first.GetFonts()->FFontXpgList->Count(), 4) << name;
    TMemoryStream once;
    first.SaveToStream(once);
    TDocxFontTable second;
    // The stream is given a pointer and a length, so the text is held in a named string that lives
    // until loading is done.
    const std::string onceText = once.AsString();
    TReadOnlyMemoryStream in(onceText.data(), int64_t(onceText.size()));
    second.LoadFromStream(in);
    TMemoryStream twice;
    second.SaveToStream(twice);
    // The two writings are compared with each other, not with the source file, whose spacing and
    // attribute order the first writing may change.
    EXPECT_EQ(once.AsString(), twice.AsString()) << name;
    const std::string out = once.AsString();
    // rfind with position 0 tests only the start of the text, so the XML declaration has to be the
    // very first thing written.
    EXPECT_EQ(out.rfind("<?xml", 0), 0u) << name;
    EXPECT_NE(out.find("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""), std::string::npos);
  }
  TDocxFontTable lo;
  lo.LoadFromFile(U(qeltest::DataPath("docx/libreoffice-fontTable.xml")));
  const TCT_Font* serif = lo.GetFonts()->FFontXpgList->GetItems(3);
  EXPECT_EQ(A(serif->FName), "Liberation Serif");
  EXPECT_EQ(A(serif->FAltName->FVal), "Times New Roman");
  // The numeric character set and the name in FCharacterSet are held side by side; reading one
  // does not replace the other.
  EXPECT_EQ(serif->FCharset->FVal, 1);
  EXPECT_EQ(A(serif->FCharset->FCharacterSet), "utf-8");
  TDocxFontTable pd;
  pd.LoadFromFile(U(qeltest::DataPath("docx/pandoc-fontTable.xml")));
  // The panose value is kept as text, ten bytes in twenty digits, with its leading zero.
  EXPECT_EQ(A(pd.GetFonts()->FFontXpgList->GetItems(0)->FPanose1->FVal), "02000500000000000000");
}

TEST(DocxFontTable, RootAndEmbeddedFonts) {
  TDocxFontTable part;
  std::vector<std::string> reports;
  part.FErrors->SetErrorEvent([&](TObject*) { reports.push_back(A(part.FErrors->FErrorText)); });
  const std::string xml =
      "<w:fonts " + Ns() + " mc:Ignorable=\"w14\"><w:font w:name=\"Calibri\">"
      "<w:embedRegular r:id=\"rId1\" w:fontKey=\"{K}\"/></w:font></w:fonts>";
  TReadOnlyMemoryStream in(xml.data(), int64_t(xml.size()));
  part.LoadFromStream(in);
  EXPECT_TRUE(reports.empty()) << reports.front();
  TMemoryStream out;
  part.SaveToStream(out);
  const std::string text = Oneline(out.AsString());
  // mc:Ignorable on the root survives the round trip, and r:id keeps its own prefix although it
  // now follows w:fontKey.
  EXPECT_NE(text.find("mc:Ignorable=\"w14\" ><w:font w:name=\"Calibri\" ><w:embedRegular w:fontKey=\"{K}\" "
                      "r:id=\"rId1\" /></w:font></w:fonts>"),
            std::string::npos)
      << text;
  // Another class to write: nothing of the table is written.
  part.FRoot->FCurrWriteClass = &typeid(TCT_Document);
  // The table still holds the Calibri font, so the 0 comes from the write class naming another
  // type and not from an empty table.
  EXPECT_EQ(part.FRoot->CheckAssigned(), 0);
  // Another document element is reported.
  TDocxFontTable other;
  std::vector<std::string> otherReports;
  other.FErrors->SetErrorEvent([&](TObject*) { otherReports.push_back(A(other.FErrors->FErrorText)); });
  const std::string bad = "<w:styles " + Ns() + "/>";
  TReadOnlyMemoryStream badIn(bad.data(), int64_t(bad.size()));
  // A wrong root does not stop the load with an exception: it arrives as a report, and GetFonts is
  // null afterwards, which callers have to check.
  other.LoadFromStream(badIn);
  EXPECT_EQ(otherReports, std::vector<std::string>{"Row 0: Unknown Element \"styles\""});
  EXPECT_EQ(other.GetFonts(), nullptr);
}

namespace {

// Records, for each start tag, what the reader hands out: the attribute
// names the object sees and the qualified names still readable from the
// reader while the tag is handled.
class TProbe : public TXPGBase {
 public:
  explicit TProbe(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  // Returning this makes the probe the handler of the child's content too, so elements at any
  // depth would reach it. One entry is added for each element, an empty one where the attribute is
  // missing, which keeps the entries in step with the elements.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    Qualified.push_back(A(AReader.FindAttribute(u"wp14:anchorId")));
    return this;
  }
  // Names from all tags go into one list, so an attribute let through on either element would show
  // up in Seen.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override {
    for (int32_t i = 0; i < AAttributes.Count(); ++i) Seen.push_back(A(AAttributes.GetAttributes(i)));
  }
  std::vector<std::string> Qualified;
  std::vector<std::string> Seen;
};

}  // namespace

TEST(DocxReader, QualifiedAttributeNamesStayReadable) {
  TTestDoc doc;
  TProbe probe(&doc);
  // The root itself is not passed to HandleElement, so two entries are expected in Qualified: one
  // for anchor, one for p.
  Read(doc, &probe,
       "<w:root " + Ns() + "><w:anchor xmlns:wp14=\"urn:wp14\" distT=\"0\" "
       "wp14:anchorId=\"1A2B3C4D\" wp14:editId=\"5E6F7A8B\"/><w:p w14:paraId=\"0C0D0E0F\"/></w:root>");
  // The objects see their own attributes by local name, without the
  // declarations and without the attributes of other namespaces
  // (w14:paraId is not w:paraId) ...
  EXPECT_EQ(probe.Seen, (std::vector<std::string>{"distT"}));
  // ... while the reader still gives the names as written.
  ASSERT_EQ(probe.Qualified.size(), 2u);
  // The value is found under its full name although the list handed to the object left that
  // attribute out.
  EXPECT_EQ(probe.Qualified[0], "1A2B3C4D");
  // The paragraph has no wp14:anchorId; the empty result also shows that the value of the
  // preceding anchor is not carried over.
  EXPECT_EQ(probe.Qualified[1], "");
}
