// Content around runs and blocks: change marks and their order lists, simple
// fields, content controls, unwrapped wrappers, content kept verbatim, and
// tables in the ordered block container.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

// Reads AInner as the content of one paragraph through the typed classes. Doc stands before Para
// because members are built in that order and Para is given its address; it also outlives Para.
// Written() serialises anew on each call, so a test can change the objects and write again.
struct TReadPara {
  TTestDoc Doc;
  TCT_P Para{&Doc};
  explicit TReadPara(const std::string& AInner) { Read(Doc, &Para, P(AInner)); }
  TEG_PContent* Item(int AIndex) const { return Para.FEG_PContents->GetItems(AIndex); }
  std::string Written() { return Body(Write(Para, u"p")); }
};

// The counterpart for block content. The namespace declarations from Ns() go on the body element,
// so the prefixes used inside AInner resolve. Item() indexes blocks of different kinds in one
// list, in document order.
struct TReadBody {
  TTestDoc Doc;
  TCT_Body BodyObj{&Doc};
  explicit TReadBody(const std::string& AInner) {
    Read(Doc, &BodyObj, "<w:body " + Ns() + ">" + AInner + "</w:body>");
  }
  TCT_BlockContent* Item(int AIndex) const { return BodyObj.FBlockContents->GetItems(AIndex); }
  std::string Written() { return Body(Write(BodyObj, u"body")); }
};

// The text of a run (its t), for order checks.
std::string Text(TXPGBase* AEntry) {
  // An order list mixes runs with change marks, so the dynamic_cast sorts them: whatever is not a
  // run shows up as "<change>" in the expected lists.
  auto* run = dynamic_cast<TCT_R*>(AEntry);
  return run ? A(run->FEG_RPr->FT) : std::string("<change>");
}

// Markup kept verbatim as the writer gives it back: a blank before the end
// of every start tag that has attributes.
std::string AsWritten(const std::string& AXml) {
  std::string r;
  for (size_t i = 0; i < AXml.size(); ++i) {
    // A quote directly followed by > or / is taken for the end of the last attribute, and a blank
    // is put behind it: <a b="1"/> becomes <a b="1" />. Markup passed in must therefore have no
    // attribute value or quoted text that begins with one of these two characters.
    if (AXml[i] == '"' && i + 1 < AXml.size() && (AXml[i + 1] == '>' || AXml[i + 1] == '/')) {
      r += "\" ";
      continue;
    }
    r += AXml[i];
  }
  return r;
}

}  // namespace

TEST(DocxContent, ChangeMarkOrderListKeepsRunsAndNestedChanges) {
  // The w:id of the inner del is deliberately not a number, and the last run has text on both
  // sides of a tab. Neither may cause a report, although both change what is written.
  TReadPara p("<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2014-11-26T14:20:00Z\"><w:r><w:t>a</w:t></w:r>"
           "<w:del w:id=\"x\" w:author=\"Bob\"><w:r><w:delText>b</w:delText></w:r></w:del>"
           "<w:r><w:t>c</w:t><w:tab/><w:t>d</w:t></w:r></w:ins>");
  EXPECT_TRUE(p.Doc.Reports.empty());
  TEG_RunLevelElts* level = p.Item(0)->FEG_ContentRunContent->FEG_RunLevelElts.get();
  ASSERT_NE(level->FInsXpgList, nullptr);
  TCT_RunTrackChange* ins = level->FInsXpgList->GetItems(0);
  EXPECT_EQ(ins->FType, ctrtctIns);
  EXPECT_EQ(ins->FId, 1);
  EXPECT_EQ(A(ins->FAuthor), "Ann");
  EXPECT_EQ(A(XmlDateTimeToStr(ins->FDate)), "2014-11-26T14:20:00Z");
  // r, del, r, then the run split off the last one (a t after a tab would
  // be written before it) right after it.
  std::vector<std::string> order;
  // FOrder is the one list that knows how runs and nested changes alternate. The typed lists hold
  // the same objects sorted by kind and cannot tell that the del stood between two runs.
  for (int i = 0; i < ins->FOrder->Count(); ++i) order.push_back(Text(ins->FOrder->GetItems(i)));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "<change>", "c", "d"}));
  TCT_RunTrackChange* del = ins->FEG_ContentRunContent->FEG_RunLevelElts->FDelXpgList->GetItems(0);
  // Compares pointers: the order list refers to the same object as the typed list and not to a
  // copy, so a change made through one is seen through the other.
  EXPECT_EQ(ins->FOrder->GetItems(1), del);
  EXPECT_EQ(del->FType, ctrtctDel);
  EXPECT_EQ(del->FId, -1);  // not a number: not written
  // A fatal check, because the next line takes entry 0 and casts it to a run without testing its
  // type.
  ASSERT_EQ(del->FOrder->Count(), 1);
  // Text inside a w:del arrives as delText and is kept in FDelText, apart from the FT that the
  // helper Text() reads.
  EXPECT_EQ(A(static_cast<TCT_R*>(del->FOrder->GetItems(0))->FEG_RunInnerContent->FDelText->FContent), "b");
  // Written in the order read: the del stays between the runs.
  EXPECT_EQ(p.Written(),
            "<w:p><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2014-11-26T14:20:00Z\" ><w:r><w:t>a</w:t></w:r>"
            "<w:del w:author=\"Bob\" ><w:r><w:delText>b</w:delText></w:r></w:del>"
            "<w:r><w:t>c</w:t><w:tab/></w:r><w:r><w:t>d</w:t></w:r></w:ins></w:p>");
}

TEST(DocxContent, ChangeMarksCreatedByAWriter) {
  TTestDoc doc;
  // A content item built without a paragraph around it, as code that makes a document would do.
  // The Create_ methods supply the lists that are not there until asked for.
  TEG_PContent item(&doc);
  TCT_RunTrackChange* created = item.FEG_ContentRunContent->FEG_RunLevelElts->Create_DelXpgList()->Add();
  created->FAuthor = u"W";
  // The leading blank is what makes the writer add xml:space="preserve"; without that attribute an
  // XML consumer may drop it.
  created->FEG_ContentRunContent->AddRun()->FEG_RPr->FdelText = u" gone";
  // Added after the del but written before it, since the writer goes through the lists by kind at
  // this level and not by time of adding. The del has its author set and so also writes its
  // untouched id as 0, unlike the -1 of an unreadable id, which is left out.
  item.FEG_ContentRunContent->FEG_RunLevelElts->Create_InsXpgList()->Add();  // empty: no attributes
  EXPECT_EQ(Body(Write(item, u"p")),
            "<w:p><w:ins/><w:del w:id=\"0\" w:author=\"W\" ><w:r><w:delText xml:space=\"preserve\" > gone"
            "</w:delText></w:r></w:del></w:p>");
}

TEST(DocxContent, SimpleFieldSmartTagAndRunContentControl) {
  // Five elements side by side at run level: a field, a smart tag, custom XML, a content control
  // and a field with an empty instruction. Each one has to become an item of its own for the
  // indexes below to hold.
  TReadPara p("<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r><w:r><w:t>2</w:t></w:r>"
           "<w:hyperlink w:anchor=\"x\"><w:r><w:t>h</w:t></w:r></w:hyperlink></w:fldSimple>"
           "<w:smartTag w:element=\"place\"><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\"/></w:smartTagPr>"
           "<w:r><w:t>Paris</w:t></w:r></w:smartTag>"
           "<w:customXml w:element=\"c\"><w:r><w:t>inside</w:t></w:r></w:customXml>"
           "<w:sdt><w:sdtPr><w:alias w:val=\"A\"/><w15:color w:val=\"FF0000\" xmlns:w15=\"urn:w15\"/></w:sdtPr>"
           "<w:sdtContent><w:r><w:t>control</w:t></w:r></w:sdtContent></w:sdt>"
           "<w:fldSimple w:instr=\"\"/>");
  // The control's properties are typed; an element of another namespace
  // (a later schema version) is kept where it stands, without a report.
  EXPECT_TRUE(p.Doc.Reports.empty()) << p.Doc.Reports.front();
  ASSERT_EQ(p.Para.FEG_PContents->Count(), 5);
  TCT_SimpleField* field = p.Item(0)->FFldSimple.get();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(A(field->FInstr), " PAGE ");
  // Two runs and the hyperlink. The field's content is a list of the same kind of items as the
  // paragraph's, so whatever can stand in a paragraph is read in the same way inside it.
  EXPECT_EQ(field->FEG_PContents->Count(), 3);
  // Smart tags and run-level custom XML are typed, with their properties
  // and their content in document order.
  TCT_SmartTagRun* tag = p.Item(1)->FEG_ContentRunContent->FSmartTag.get();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(A(tag->FElement), "place");
  ASSERT_NE(tag->FSmartTagPr, nullptr);
  EXPECT_EQ(A(tag->FSmartTagPr->FAttrXpgList->GetItems(0)->FVal), "v");
  // The text lies several levels down, because the smart tag again holds paragraph content items,
  // whose run level holds the list of runs. Custom XML and the content control below are walked
  // along the same path.
  EXPECT_EQ(A(tag->FEG_PContents->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RPr->FT), "Paris");
  TCT_CustomXmlRun* custom = p.Item(2)->FEG_ContentRunContent->FCustomXml.get();
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(A(custom->FEG_PContents->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RPr->FT), "inside");
  TCT_SdtRun* sdt = p.Item(3)->FEG_ContentRunContent->FSdt.get();
  ASSERT_NE(sdt, nullptr);
  TEG_PContentList* content = sdt->FSdtContent->FEG_PContents.get();
  EXPECT_EQ(A(content->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RPr->FT), "control");
  // Besides the order this checks two details: the foreign w15:color keeps its own namespace
  // declaration and its place after the alias, and the empty w:instr of the last field is written
  // as an empty attribute and not dropped.
  EXPECT_EQ(p.Written(),
            "<w:p><w:fldSimple w:instr=\" PAGE \" ><w:r><w:t>1</w:t></w:r><w:r><w:t>2</w:t></w:r>"
            "<w:hyperlink w:anchor=\"x\" ><w:r><w:t>h</w:t></w:r></w:hyperlink></w:fldSimple>"
            "<w:smartTag w:element=\"place\" ><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\" /></w:smartTagPr>"
            "<w:r><w:t>Paris</w:t></w:r></w:smartTag>"
            "<w:customXml w:element=\"c\" ><w:r><w:t>inside</w:t></w:r></w:customXml>"
            "<w:sdt><w:sdtPr><w:alias w:val=\"A\" /><w15:color w:val=\"FF0000\" xmlns:w15=\"urn:w15\" />"
            "</w:sdtPr><w:sdtContent><w:r><w:t>control</w:t></w:r></w:sdtContent></w:sdt>"
            "<w:fldSimple w:instr=\"\" /></w:p>");
}

TEST(DocxContent, DrawingsReadAsDrawingsPicturesAndObjectsKeptWithPrefixesRubyTyped) {
  // Used twice below, directly in a run and inside a Choice, so that both ways of reading can be
  // compared with the same text.
  const std::string drawing =
      "<w:drawing><wp:inline distT=\"0\" xmlns:wp=\"urn:wp\"><wp:extent cx=\"10\" cy=\"20\"/>"
      "<a:graphic xmlns:a=\"urn:a\"><a:graphicData uri=\"u\"><pic:pic xmlns:pic=\"urn:pic\">"
      "<pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing>";
  // The drawing as its classes write it back (prefixes their own, the
  // frame declaring the DrawingML namespaces, the picture's required
  // parts present).
  const std::string drawingOut =
      "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" ><wp:extent cx=\"10\" cy=\"20\" />"
      "<wp:docPr id=\"1\" name=\"Picture 0\" descr=\"\" />"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" >"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" >"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" >"
      "<pic:nvPicPr/><pic:blipFill><a:blip r:embed=\"rId5\" /></pic:blipFill><pic:spPr/></pic:pic>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing>";
  const std::string pict = "<w:pict><v:rect xmlns:v=\"urn:v\" style=\"width:1pt\"><v:fill on=\"t\"/></v:rect></w:pict>";
  const std::string ruby =
      "<w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t xml:space=\"preserve\"> x"
      "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>Y</w:t></w:r></w:rubyBase></w:ruby>";
  // Four runs in the source: drawing with pict, object, ruby, and alternate content around a
  // drawing and a pict. The first has two children that the writer's fixed order would turn round,
  // which is what forces it to be split.
  TReadPara p("<w:r>" + drawing + pict + "</w:r><w:r><w:object w:dxaOrig=\"10\"><o:OLEObject xmlns:o=\"urn:o\" r:id=\"rId9\"/>"
           "</w:object></w:r><w:r>" + ruby + "</w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">" +
           drawing + "</mc:Choice><mc:Fallback>" + pict + "</mc:Fallback></mc:AlternateContent></w:r>");
  TCT_R* first = p.Item(0)->FEG_ContentRunContent->FRuns->GetItems(0);
  const xpgQELWordDrawing::TCT_WordDrawing* d = first->FEG_RunInnerContent->FWordDrawing.get();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->FInline, nullptr);
  ASSERT_NE(d->FInline->FPict, nullptr);
  // The relationship id is reached through the typed picture, which shows that the drawing is
  // parsed fully even though its text is also kept for writing.
  EXPECT_EQ(A(d->FInline->FPict->FBlipFill->FA_Blip->FR_Embed), "rId5");
  EXPECT_EQ(d->FInline->FExtent->FCy, 20);
  // pict comes before drawing in writing order: it opens a run of its own.
  EXPECT_EQ(p.Item(0)->FEG_ContentRunContent->FRuns->Count(), 2);
  // Taken before the kept copy is dropped further down, so the checks on out all see the drawing
  // as it was read.
  const std::string out = p.Written();
  const auto written = AsWritten;
  // A drawing read from a file is written back as read.
  EXPECT_NE(out.find("<w:r>" + written(drawing) + "</w:r><w:r>" + written(pict) + "</w:r>"), std::string::npos) << out;
  // The object keeps the o prefix, its namespace declaration and the r:id exactly as they were;
  // losing any of them would break the link to the embedded part.
  EXPECT_NE(out.find("<w:r><w:object w:dxaOrig=\"10\" ><o:OLEObject xmlns:o=\"urn:o\" r:id=\"rId9\" /></w:object></w:r>"),
            std::string::npos)
      << out;
  // The ruby's required properties are written, empty while missing.
  EXPECT_NE(out.find("<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\" /><w:hps/><w:hpsRaise/><w:hpsBaseText/>"
                     "<w:lid/></w:rubyPr><w:rt><w:r><w:t xml:space=\"preserve\" > x</w:t></w:r></w:rt>"
                     "<w:rubyBase><w:r><w:t>Y</w:t></w:r></w:rubyBase></w:ruby></w:r>"),
            std::string::npos)
      << out;
  // Alternate content whose Choice the classes do not type fully (a drawing
  // shape) is kept as read, Choice and Fallback together.
  EXPECT_NE(out.find("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\" >" + written(drawing) +
                     "</mc:Choice><mc:Fallback>" + written(pict) + "</mc:Fallback></mc:AlternateContent></w:r></w:p>"),
            std::string::npos)
      << out;
  // Without the copy as read, the classes write the drawing.
  first->FEG_RunInnerContent->FWordDrawingKept.reset();
  EXPECT_NE(p.Written().find("<w:r>" + drawingOut + "</w:r>"), std::string::npos) << p.Written();
  // A drawing's own mc:AlternateContent: the Choice content is read as the
  // drawing's children, the Fallback element is reported; the drawing is
  // written as read.
  TReadPara q("<w:r><w:drawing><mc:AlternateContent><mc:Choice Requires=\"a\"><wp:inline xmlns:wp=\"urn:wp\">"
           "<wp:extent cx=\"1\" cy=\"2\"/></wp:inline></mc:Choice><mc:Fallback/></mc:AlternateContent></w:drawing></w:r>");
  const auto* qd = q.Item(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RunInnerContent->FWordDrawing.get();
  ASSERT_NE(qd, nullptr);
  ASSERT_NE(qd->FInline, nullptr);
  // The extent sits where it would be without the wrapper: the typed side does not show that the
  // inline came out of a Choice.
  EXPECT_EQ(qd->FInline->FExtent->FCx, 1);
  // The whole list is compared, so this also proves that nothing but the Fallback was reported.
  // The kept text below still contains that Fallback.
  EXPECT_EQ(q.Doc.Reports, std::vector<std::string>{"Row 0: Unknown Element \"Fallback\""});
  EXPECT_NE(q.Written().find("<w:drawing><mc:AlternateContent><mc:Choice Requires=\"a\" ><wp:inline xmlns:wp=\"urn:wp\" >"
                             "<wp:extent cx=\"1\" cy=\"2\" /></wp:inline></mc:Choice><mc:Fallback/></mc:AlternateContent>"
                             "</w:drawing>"),
            std::string::npos)
      << q.Written();
}

TEST(DocxContent, BlockOrderTablesAndContentControls) {
  // Six blocks: paragraph, table, content control, custom XML, a lone bookmark end and a
  // paragraph. The table in turn mixes rows with markup, an unknown element and a control, so that
  // order is tested at the row level as well.
  TReadBody b(
      "<w:p><w:r><w:t>1</w:t></w:r></w:p>"
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>"
      "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>"
      "<w:tr w:rsidR=\"00112233\"><w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/>"
      "</w:tcPr><w:p><w:r><w:t>c1</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
      "<w:tr/><w:permEnd w:id=\"4\"/><w:foo><w:tr><w:tc><w:p/></w:tc></w:tr></w:foo>"
      "<w:sdt><w:sdtPr/><w:sdtContent><w:tr><w:sdt><w:sdtContent><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc>"
      "</w:sdtContent></w:sdt></w:tr></w:sdtContent></w:sdt><w:bookmarkEnd w:id=\"1\"/></w:tbl>"
      "<w:sdt><w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>s</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>"
      "<w:customXml w:uri=\"urn:u\" w:element=\"e\"><w:p/></w:customXml>"
      "<w:bookmarkEnd w:id=\"9\"/><w:p><w:r><w:t>2</w:t></w:r></w:p>");
  // The unknown element is reported once. The row and cell nested in it give no further reports
  // and do not turn up as a row of the table, because the element is kept whole.
  EXPECT_EQ(b.Doc.Reports, std::vector<std::string>{"Row 0: Unknown Element \"foo\""});
  // The bookmarkEnd between the blocks takes an item of its own, which is how it keeps its place
  // when the body is written.
  ASSERT_EQ(b.BodyObj.FBlockContents->Count(), 6);
  TCT_Tbl* tbl = b.Item(1)->FTbl.get();
  ASSERT_NE(tbl, nullptr);
  // markup, row, row without cells, permEnd, the unknown element (kept with
  // its row), the row-level control, markup.
  ASSERT_EQ(tbl->FRows->Count(), 7);
  // Bookmarks land in FEG_RangeMarkupElements, while the permEnd at index 3 goes to
  // FEG_RunLevelElts. Both occupy an entry among the rows, so an index into FRows is not a row
  // number.
  EXPECT_NE(tbl->FRows->GetItems(0)->FEG_RangeMarkupElements, nullptr);
  TCT_Row* row = tbl->FRows->GetItems(1)->FTr.get();
  // The attribute is read as hexadecimal: "00112233" gives 0x112233. It is not written again, as
  // the plain <w:tr> in the expected output shows.
  EXPECT_EQ(row->FRsidR, 0x112233);
  ASSERT_EQ(row->CellCount(), 1);
  // Cell order p, tbl, p kept.
  TCT_Tc* cell = row->FEG_ContentCellContent->GetItems(0)->FTc.get();
  ASSERT_NE(cell, nullptr);
  // The cell holds the same kind of block list as the body, so the nested table stays between its
  // two paragraphs instead of moving before or after them.
  ASSERT_EQ(cell->FBlockContents->Count(), 3);
  EXPECT_NE(cell->FBlockContents->GetItems(0)->FP, nullptr);
  EXPECT_NE(cell->FBlockContents->GetItems(1)->FTbl, nullptr);
  EXPECT_NE(cell->FBlockContents->GetItems(2)->FP, nullptr);
  // A row without cells is still an entry and is written as <w:tr></w:tr>, so reading and writing
  // do not change the number of rows.
  EXPECT_EQ(tbl->FRows->GetItems(2)->FTr->CellCount(), 0);
  EXPECT_NE(tbl->FRows->GetItems(3)->FEG_RunLevelElts, nullptr);  // permEnd where it stands
  EXPECT_NE(tbl->FRows->GetItems(4)->FKept, nullptr);
  ASSERT_NE(tbl->FRows->GetItems(5)->FSdt, nullptr);
  // The row inside the control does have a cell, but one wrapped in a cell-level control.
  // CellCount() counts the cells that stand directly in the row, so it gives 0 here.
  EXPECT_EQ(tbl->FRows->GetItems(5)->FSdt->FSdtContent->FEG_ContentRowContent->FRows->GetItems(0)->FTr->CellCount(), 0);
  EXPECT_NE(b.Item(2)->FSdt, nullptr);
  EXPECT_EQ(b.Item(2)->FSdt->FSdtContent->FBlockContents->Count(), 2);
  EXPECT_EQ(A(b.Item(3)->FCustomXml->FElement), "e");
  // The two forms of an empty paragraph tell the paths apart: <w:p></w:p> was written by the typed
  // classes, <w:p/> inside w:foo is kept text. Typed elements are also normalised, with w:name
  // before w:id and the bare cantSplit given the value on.
  EXPECT_EQ(b.Written(),
            "<w:body><w:p><w:r><w:t>1</w:t></w:r></w:p>"
            "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\" /></w:tblPr><w:tblGrid><w:gridCol w:w=\"100\" />"
            "</w:tblGrid><w:bookmarkStart w:name=\"b\" w:id=\"1\" />"
            "<w:tr><w:trPr><w:cantSplit w:val=\"on\" /></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\" /></w:tcPr>"
            "<w:p><w:r><w:t>c1</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p></w:p></w:tc></w:tr></w:tbl><w:p></w:p>"
            "</w:tc></w:tr><w:tr></w:tr><w:permEnd w:id=\"4\" /><w:foo><w:tr><w:tc><w:p/></w:tc></w:tr></w:foo>"
            "<w:sdt><w:sdtPr/><w:sdtContent><w:tr><w:sdt><w:sdtContent><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc>"
            "</w:sdtContent></w:sdt></w:tr></w:sdtContent></w:sdt><w:bookmarkEnd w:id=\"1\" /></w:tbl>"
            "<w:sdt><w:sdtPr><w:tag w:val=\"t\" /></w:sdtPr><w:sdtContent><w:p><w:r><w:t>s</w:t></w:r></w:p>"
            "<w:tbl><w:tr><w:tc><w:p></w:p></w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>"
            "<w:customXml w:uri=\"urn:u\" w:element=\"e\" ><w:p></w:p></w:customXml>"
            "<w:bookmarkEnd w:id=\"9\" /><w:p><w:r><w:t>2</w:t></w:r></w:p></w:body>");
}

TEST(DocxContent, TablePropertiesAndGrid) {
  // Several elements lack attributes on purpose: tblW has none, tblInd has no type, tblLayout is
  // bare and the first gridCol has no width. The checks pin down which of these get a default and
  // which stay as they are.
  TReadBody b("<w:tbl><w:tblPr><w:tblStyle w:val=\"T\"/><w:tblW/><w:tblInd w:w=\"360\"/>"
              "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/></w:tblBorders>"
              "<w:tblLayout/><w:tblCellMar><w:left w:w=\"55\" w:type=\"dxa\"/></w:tblCellMar>"
              "<w:tblLook w:firstRow=\"1\" w:val=\"04a0\" w:noVBand=\"1\"/></w:tblPr>"
              "<w:tblGrid><w:gridCol/><w:gridCol w:w=\"4819\"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
  // Reports.front() is evaluated only when the check fails, and then the list has an entry, so the
  // message never reads from an empty vector.
  EXPECT_TRUE(b.Doc.Reports.empty()) << b.Doc.Reports.front();
  TCT_TblPrBase* pr = b.Item(0)->FTbl->FTblPr.get();
  ASSERT_NE(pr, nullptr);
  // A tblW without attributes becomes width 0 of type dxa, and both values are then written out,
  // so the output says more than the input did.
  EXPECT_EQ(pr->FTblW->FW, 0);
  EXPECT_EQ(pr->FTblW->FType, sttwDxa);
  EXPECT_EQ(pr->FTblInd->FW, 360);
  EXPECT_EQ(pr->FTblInd->FType, sttwDxa);  // an indent without type is dxa
  // The value is hexadecimal text read without regard to case. It is written with upper-case
  // digits, so "04a0" comes back as "04A0".
  EXPECT_EQ(pr->FTblLook->FVal, 0x04A0);
  // The column without a width has to count, since the grid's columns are found by position. It is
  // written as a bare gridCol and not given a width of 0.
  EXPECT_EQ(b.Item(0)->FTbl->FTblGrid->FGridColXpgList->Count(), 2);
  // The tblLayout without a type is missing from the output, as it says nothing. The border's
  // attributes come out in the writer's order val, color, sz, space, whatever order they were read
  // in.
  EXPECT_EQ(b.Written(),
            "<w:body><w:tbl><w:tblPr><w:tblStyle w:val=\"T\" /><w:tblW w:w=\"0\" w:type=\"dxa\" />"
            "<w:tblInd w:w=\"360\" w:type=\"dxa\" /><w:tblBorders><w:top w:val=\"single\" w:color=\"000000\" "
            "w:sz=\"4\" w:space=\"0\" /></w:tblBorders><w:tblCellMar><w:left w:w=\"55\" w:type=\"dxa\" />"
            "</w:tblCellMar><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:noVBand=\"1\" /></w:tblPr>"
            "<w:tblGrid><w:gridCol/><w:gridCol w:w=\"4819\" /></w:tblGrid>"
            "<w:tr><w:tc><w:p></w:p></w:tc></w:tr></w:tbl></w:body>");
}

TEST(DocxContent, RowAndCellPropertiesInSchemaOrder) {
  // The children of trPr, tcPr and tcBorders stand out of schema order on purpose. Reading sorts
  // them into named fields, so writing can bring them out in the fixed order that the schema
  // demands.
  TReadBody b("<w:tbl><w:tr><w:tblPrEx><w:tblBorders><w:left w:val=\"nil\"/></w:tblBorders></w:tblPrEx>"
              "<w:trPr><w:tblHeader/><w:cantSplit w:val=\"0\"/><w:gridAfter w:val=\"1\"/><w:gridBefore w:val=\"2\"/>"
              "<w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>"
              "<w:tc><w:tcPr><w:vAlign w:val=\"center\"/><w:textDirection w:val=\"btLr\"/><w:noWrap/>"
              "<w:tcBorders><w:tr2bl w:val=\"single\"/><w:tl2br w:val=\"double\"/></w:tcBorders><w:vMerge/>"
              "<w:gridSpan w:val=\"2\"/><w:tcW w:w=\"5\" w:type=\"pct\"/>"
              "<w:tcPrChange w:id=\"3\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\"><w:tcPr><w:tcW w:w=\"1\"/>"
              "</w:tcPr></w:tcPrChange></w:tcPr><w:p/></w:tc>"
              "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>");
  EXPECT_TRUE(b.Doc.Reports.empty()) << b.Doc.Reports.front();
  TCT_Row* row = b.Item(0)->FTbl->FRows->GetItems(0)->FTr.get();
  ASSERT_NE(row->FTrPr, nullptr);
  EXPECT_EQ(row->FTrPr->FGridBefore->FVal, 2);
  EXPECT_EQ(row->FTrPr->FTrHeight->FVal, 300);
  // An explicit w:val="0" is an existing element that is switched off, which differs from an
  // absent one: it is written back as 0. The bare tblHeader beside it counts as on.
  EXPECT_FALSE(row->FTrPr->FCantSplit->GetIsOn());
  TCT_TcPr* pr = row->FEG_ContentCellContent->GetItems(0)->FTc.get()->FTcPr.get();
  EXPECT_EQ(pr->FvMerge->FVal, stmContinue);  // no val: continue
  // In the source tr2bl comes first, so reading by position instead of by name would exchange the
  // two diagonals here.
  EXPECT_EQ(pr->FTcBorders->FTl2br->FVal, stbDouble);
  EXPECT_EQ(pr->FTcBorders->FTr2bl->FVal, stbSingle);
  const std::string out = b.Written();
  // The nil border gets a size and a space of 0 but no colour, because none was read. Expected
  // order in trPr is gridBefore, gridAfter, cantSplit, trHeight, tblHeader, against a source that
  // begins with tblHeader.
  EXPECT_NE(out.find("<w:tr><w:tblPrEx><w:tblBorders><w:left w:val=\"nil\" w:sz=\"0\" w:space=\"0\" /></w:tblBorders>"
                     "</w:tblPrEx><w:trPr><w:gridBefore w:val=\"2\" /><w:gridAfter w:val=\"1\" />"
                     "<w:cantSplit w:val=\"0\" /><w:trHeight w:val=\"300\" w:hRule=\"exact\" />"
                     "<w:tblHeader w:val=\"on\" /></w:trPr>"),
            std::string::npos)
      << out;
  // The tcPrChange carries the cell's earlier properties as a nested tcPr of its own. Its width of
  // 1 must stay apart from the current 5 pct, and it gets the default type dxa like a width
  // anywhere else.
  EXPECT_NE(out.find("<w:tcPr><w:tcW w:w=\"5\" w:type=\"pct\" /><w:gridSpan w:val=\"2\" />"
                     "<w:vMerge w:val=\"continue\" /><w:tcBorders><w:tl2br w:val=\"double\" w:sz=\"0\" w:space=\"0\" />"
                     "<w:tr2bl w:val=\"single\" w:sz=\"0\" w:space=\"0\" /></w:tcBorders><w:noWrap w:val=\"on\" />"
                     "<w:textDirection w:val=\"btLr\" /><w:vAlign w:val=\"center\" />"
                     "<w:tcPrChange w:id=\"3\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\" ><w:tcPr>"
                     "<w:tcW w:w=\"1\" w:type=\"dxa\" /></w:tcPr></w:tcPrChange></w:tcPr>"),
            std::string::npos)
      << out;
  // The second cell starts a vertical merge with an explicit restart. It must not be confused with
  // the first cell, whose bare vMerge means continue and is written out as such.
  EXPECT_NE(out.find("<w:tcPr><w:vMerge w:val=\"restart\" /></w:tcPr>"), std::string::npos) << out;
}

TEST(DocxContent, FormFieldDataTyped) {
  // Read and written back through the typed form-field classes: children in
  // the schema's order, bare on/off elements written as on.
  struct TCase {
    const char* Label;
    const char* Data;     // the content of ffData as read
    const char* Written;  // ... and as written
  };
  // In the text input maxLength, default, type come in and type, default, maxLength go out. In the
  // drop-down the result moves before the entries, but "one" stays before "two": order is fixed
  // between kinds and kept within a kind. An empty name disappears, while an empty exitMacro is
  // kept.
  const TCase cases[] = {
      {"text input", "<w:name w:val=\"Text1\"/><w:enabled/><w:textInput><w:maxLength w:val=\"10\"/>"
       "<w:default w:val=\"a &amp; b\"/><w:type w:val=\"date\"/></w:textInput>",
       "<w:name w:val=\"Text1\" /><w:enabled w:val=\"on\" /><w:textInput><w:type w:val=\"date\" />"
       "<w:default w:val=\"a &amp; b\" /><w:maxLength w:val=\"10\" /></w:textInput>"},
      {"check box with automatic size", "<w:checkBox><w:default w:val=\"1\"/><w:sizeAuto/></w:checkBox>",
       "<w:checkBox><w:sizeAuto w:val=\"on\" /><w:default w:val=\"1\" /></w:checkBox>"},
      {"check box with a size", "<w:checkBox><w:size w:val=\"20\"/><w:checked w:val=\"0\"/></w:checkBox>",
       "<w:checkBox><w:size w:val=\"20\" /><w:checked w:val=\"0\" /></w:checkBox>"},
      {"an existing check box without children", "<w:checkBox/>", "<w:checkBox/>"},
      {"drop-down", "<w:ddList><w:listEntry w:val=\"one\"/><w:result w:val=\"1\"/><w:listEntry w:val=\"two\"/>"
       "</w:ddList>",
       "<w:ddList><w:result w:val=\"1\" /><w:listEntry w:val=\"one\" /><w:listEntry w:val=\"two\" /></w:ddList>"},
      {"an empty name is not written", "<w:name w:val=\"\"/><w:calcOnExit/><w:textInput/>",
       "<w:calcOnExit w:val=\"on\" /><w:textInput/>"},
      {"status text gets type text, help text keeps none",
       "<w:statusText w:val=\"s\"/><w:helpText w:val=\"h\"/><w:exitMacro w:val=\"\"/><w:ddList/>",
       "<w:exitMacro w:val=\"\" /><w:helpText w:val=\"h\" /><w:statusText w:type=\"text\" w:val=\"s\" /><w:ddList/>"},
  };
  // A fresh paragraph and document are made for every case, so a report or a leftover property of
  // one case cannot reach the next.
  for (const TCase& c : cases) {
    TReadPara p(std::string("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>") + c.Data +
             "</w:ffData></w:fldChar></w:r>");
    EXPECT_TRUE(p.Doc.Reports.empty()) << c.Label;
    // The fatal check leaves the whole test and not just this pass, so a case without form-field
    // data also stops the cases behind it.
    ASSERT_NE(p.Item(0)->FEG_ContentRunContent->FRuns->GetItems(0)->FEG_RunInnerContent->FFldChar->FFfData, nullptr);
    // The whole paragraph is compared, not a part of it, so anything added around the ffData or
    // lost from the fldChar fails as well.
    EXPECT_EQ(p.Written(), std::string("<w:p><w:r><w:fldChar w:fldCharType=\"begin\" ><w:ffData>") + c.Written +
                               "</w:ffData></w:fldChar></w:r></w:p>")
        << c.Label;
  }
}

TEST(DocxContent, RunInsertedAfterAnotherRun) {
  TTestDoc doc;
  // A list that stands alone, with no paragraph around it. Add and InsertAfter return the new run,
  // and the pointers are compared below to see where each run ended up.
  TCT_RXpgList runs(&doc);
  TCT_R* first = runs.Add();
  TCT_R* last = runs.Add();
  TCT_R* middle = runs.InsertAfter(first);
  // The new run takes index 1 and pushes last from 1 to 2. This is the operation that reading
  // needs when a run is split and its second half must follow at once.
  EXPECT_EQ(runs.GetItems(1), middle);
  EXPECT_EQ(runs.GetItems(2), last);
  // An inserted run gets the same link back to its list as an added one should have, so that code
  // holding just the run can find its neighbours.
  EXPECT_EQ(middle->FRunsList, &runs);
  // A run that is not in the list is no error: the new one goes to the end, here index 3 behind
  // the three already held.
  TCT_R* appended = runs.InsertAfter(nullptr);  // not held: appended
  EXPECT_EQ(runs.GetItems(3), appended);
}

TEST(DocxContent, WrappersKeepTheirContent) {
  // Custom XML, smart tags and content controls around block, row, cell and
  // run content: wrappers and content are read and written back in document
  // order.
  struct TCase {
    const char* Label;
    const char* Body;     // the content of body as read
    const char* Written;  // ... and as written
    // The reports expected from reading, in full. An empty list means that the case must be read
    // without any complaint.
    std::vector<std::string> Reports;
  };
  // The first case has two sides: a customXml without an element name is written with an empty
  // one, while its unknown foo attribute is reported and lost. The others vary the level at which
  // the same wrappers stand, and the nested ones check that inner and outer wrappers do not change
  // places.
  const TCase cases[] = {
      {"block-level customXml without element keeps an empty one; another attribute is reported",
       "<w:customXml w:foo=\"1\"/><w:customXml w:element=\"e\"><w:customXml w:element=\"f\"><w:p/></w:customXml>"
       "</w:customXml>",
       "<w:customXml w:element=\"\" /><w:customXml w:element=\"e\" ><w:customXml w:element=\"f\" ><w:p></w:p>"
       "</w:customXml></w:customXml>",
       {"Row 0: Unknown Attribute \"foo\""}},
      {"block-level control: bookmark, paragraph, table, paragraph in order",
       "<w:sdt><w:sdtContent><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr>"
       "</w:tbl><w:p/></w:sdtContent></w:sdt>",
       "<w:sdt><w:sdtContent><w:bookmarkStart w:name=\"b\" w:id=\"1\" /><w:p></w:p><w:tbl><w:tr><w:tc><w:p></w:p>"
       "</w:tc></w:tr></w:tbl><w:p></w:p></w:sdtContent></w:sdt>",
       {}},
      {"row-level control and custom XML: rows and the markup between them stay",
       "<w:tbl><w:sdt><w:sdtPr><w:tag w:val=\"r\"/></w:sdtPr><w:sdtContent><w:tr><w:tc><w:p/></w:tc></w:tr>"
       "<w:bookmarkStart w:id=\"2\" w:name=\"m\"/><w:customXml w:element=\"x\"><w:tr/></w:customXml>"
       "</w:sdtContent></w:sdt></w:tbl>",
       "<w:tbl><w:sdt><w:sdtPr><w:tag w:val=\"r\" /></w:sdtPr><w:sdtContent><w:tr><w:tc><w:p></w:p></w:tc></w:tr>"
       "<w:bookmarkStart w:name=\"m\" w:id=\"2\" /><w:customXml w:element=\"x\" ><w:tr></w:tr></w:customXml>"
       "</w:sdtContent></w:sdt></w:tbl>",
       {}},
      {"cell-level control and custom XML around cells",
       "<w:tbl><w:tr><w:customXml w:element=\"c\"><w:tc><w:p/></w:tc></w:customXml><w:sdt><w:sdtContent>"
       "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr></w:tbl>",
       "<w:tbl><w:tr><w:customXml w:element=\"c\" ><w:tc><w:p></w:p></w:tc></w:customXml><w:sdt><w:sdtContent>"
       "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr></w:tbl>",
       {}},
      {"run level: nested smart tags and custom XML",
       "<w:p><w:smartTag w:element=\"a\"><w:customXml w:element=\"b\"><w:r><w:t>in</w:t></w:r></w:customXml>"
       "<w:r><w:t>out</w:t></w:r></w:smartTag></w:p>",
       "<w:p><w:smartTag w:element=\"a\" ><w:customXml w:element=\"b\" ><w:r><w:t>in</w:t></w:r></w:customXml>"
       "<w:r><w:t>out</w:t></w:r></w:smartTag></w:p>",
       {}},
  };
  for (const TCase& c : cases) {
    // Reads into a new document for each case, since Reports would otherwise still hold the
    // unknown attribute of the first case.
    TReadBody b(c.Body);
    EXPECT_EQ(b.Doc.Reports, c.Reports) << c.Label;
    // The cases give just the content of the body, so the enclosing element is added here. A
    // wrapper that was dropped with its content kept, or the other way round, shows up as a
    // difference in this text.
    EXPECT_EQ(b.Written(), std::string("<w:body>") + c.Written + "</w:body>") << c.Label;
  }
}
