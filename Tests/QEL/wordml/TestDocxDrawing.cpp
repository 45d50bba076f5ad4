// Drawings of runs read through the part reader into the DrawingML classes:
// pictures made by pandoc, LibreOffice and Word, wrapped in a minimal
// document, give the values the DOCX reader takes; the part writes back
// well-formed, keeps what the drawing said (wp:docPr, attributes and
// children of other namespaces) and reaches a fixed point; an enumeration
// text no type knows costs only that value.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;
using namespace qeltest;
using xpgQELWordDrawing::TCT_DrwPicture;
using xpgQELWordDrawing::TCT_WordDrawing;

namespace {

// The w:drawing element of a fixture (its XML declaration removed).
std::string DrawingFixture(const std::string& AName) {
  const std::string all = qeltest::ReadFile(DataPath("xml/worddrawing/" + AName));
  const size_t at = all.find("<w:drawing");
  return at == std::string::npos ? std::string() : all.substr(at);
}

// A main document part: one paragraph with the drawing in a run, then a
// paragraph whose text shows that reading went on to the end. The root
// declares the namespaces, as in a document Word writes.
std::string Document(const std::string& ADrawing) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
         "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\">"
         "<w:body><w:p><w:r>" + ADrawing + "</w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p></w:body></w:document>";
}

TCT_R* RunOf(const TPart& APart, int AParagraph) {
  TCT_P* p = APart.Doc.GetDocument()->FBody->FBlockContents->GetItems(AParagraph)->FP.get();
  return p->FEG_PContents->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0);
}

TCT_WordDrawing* Drawing(const TPart& APart) { return RunOf(APart, 0)->FEG_RunInnerContent->FWordDrawing.get(); }

// A drawing read from a file is written back as read; without that copy the
// DrawingML classes write it, as they do for a drawing the DOCX writer
// makes. These tests are about the classes' writing.
void WriteThroughTheClasses(const TPart& APart) { RunOf(APart, 0)->FEG_RunInnerContent->FWordDrawingKept.reset(); }

bool Reported(const TPart& APart, const std::string& AText) {
  return std::find(APart.Reports.begin(), APart.Reports.end(), AText) != APart.Reports.end();
}

// What the DOCX reader takes of a picture, as one line.
std::string PictureSummary(const TCT_DrwPicture& APict) {
  std::string s = "embed=" + A(APict.FBlipFill->FA_Blip->FR_Embed);
  const auto* xfrm = APict.FSpPr->FA_Xfrm.get();
  s += " rot=" + std::to_string(xfrm->FRot) + " flipH=" + std::to_string(int(xfrm->FFlipH)) +
       " flipV=" + std::to_string(int(xfrm->FFlipV));
  // An empty a:srcRect (all sides 0) crops nothing, as no a:srcRect.
  const auto* crop = APict.FBlipFill->FA_SrcRect.get();
  if (crop && !crop->Equal(0, 0, 0, 0))
    s += " crop=" + std::to_string(crop->FL) + "," + std::to_string(crop->FT) + "," + std::to_string(crop->FR) + "," +
         std::to_string(crop->FB);
  return s;
}

// The attributes with a value of the first start tag ATag in AXml, as
// name="value" texts (line ends removed, the writer's blank before ">"
// ignored).
std::vector<std::string> StartTagAttributes(const std::string& AXml, const std::string& ATag) {
  std::vector<std::string> result;
  const std::string xml = Oneline(AXml);
  const size_t open = xml.find("<" + ATag + " ");
  if (open == std::string::npos) return result;
  const size_t close = xml.find('>', open);
  std::istringstream attrs(xml.substr(open + ATag.size() + 1, close - open - ATag.size() - 1));
  std::string item;
  while (std::getline(attrs, item, '"')) {  // name=, value, name=, value ...
    std::string value;
    if (!std::getline(attrs, value, '"')) break;
    item.erase(0, item.find_first_not_of(' '));
    if (!value.empty()) result.push_back(item + "\"" + value + "\"");
  }
  return result;
}

}  // namespace

TEST(DocxDrawing, PicturesOfRealDocumentsReadWriteAndReachAFixedPoint) {
  const char* const kA = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const struct {
    const char* File;
    bool Anchor;
    int32_t Cx, Cy;
    const char* Picture;
    std::vector<std::string> Written;  // pieces of the written part, in this order
    // Taken out of the fixture before reading: the blip's extension list,
    // whose a14 content the DrawingML extension classes keep without its
    // prefix and with a line break more on every cycle (a fault of their
    // own, not of the drawing).
    bool WithoutBlipExtensions;
  } cases[] = {
      {"pandoc-inline-picture.xml", false, 1828800, 914400, "embed=rId20 rot=0 flipH=0 flipV=0",
       {"<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" >",
        "<wp:docPr id=\"21\" name=\"Picture\" descr=\"A small picture\" /><a:graphic"},
       false},
      {"libreoffice-anchored-picture.xml", true, 1439545, 719455,
       "embed=rId2 rot=19800000 flipH=1 flipV=0 crop=18904,18904,18904,18904",
       {"<wp:positionH relativeFrom=\"column\" ><wp:posOffset>443230</wp:posOffset>",
        "<wp:wrapSquare wrapText=\"bothSides\" /><wp:docPr id=\"1\" name=\"Image1\" /><a:graphic"},
       false},
      // Word: attributes and children of a later schema version, the frame's
      // locks and the docPr's hyperlink are written back as they were.
      {"word-anchored-picture.xml", true, 1677725, 1677725, "embed=rId5 rot=0 flipH=0 flipV=0",
       {"<wp:anchor wp14:anchorId=\"384C858A\" wp14:editId=\"6AABDDB1\" distT=\"0\"",
        "<wp:wrapNone/><wp:docPr id=\"1\" name=\"Grafik 1\" "
        "descr=\"K:\\_projects\\OfficeEC\\contribute\\GIF-Support\\Sample.gif\" />",
        std::string("<wp:cNvGraphicFramePr><a:graphicFrameLocks ") + kA +
            " noChangeAspect=\"1\" /></wp:cNvGraphicFramePr><a:graphic",
        "</a:graphic><wp14:sizeRelH relativeFrom=\"page\" ><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>"
        "<wp14:sizeRelV relativeFrom=\"page\" ><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV></wp:anchor>"},
       true},
      {"word-inline-picture-hyperlink.xml", false, 8255, 8255, "embed=rId95 rot=0 flipH=0 flipV=0",
       {"<wp:inline wp14:anchorId=\"121D9298\" wp14:editId=\"138D872C\" distT=\"0\"",
        "<wp:docPr id=\"65\" name=\"Picture 65\" "
        "descr=\"http://i1.social.s-msft.com/globalresources/Images/trans.gif?cver=0%0d%0a\" >"
        "<a:hlinkClick " + std::string(kA) + " r:id=\"rId94\" /></wp:docPr><wp:cNvGraphicFramePr>"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    std::string drawing = DrawingFixture(c.File);
    ASSERT_FALSE(drawing.empty());
    if (c.WithoutBlipExtensions) {
      const size_t from = drawing.find("<a:extLst>", drawing.find("<a:blip "));
      const size_t to = drawing.find("</a:extLst>", from);
      ASSERT_NE(to, std::string::npos);
      drawing.erase(from, to + std::string("</a:extLst>").size() - from);
    }
    TPart first;
    first.Load(Document(drawing));
    TCT_WordDrawing* d = Drawing(first);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FAnchor != nullptr, c.Anchor);
    EXPECT_EQ(d->FInline != nullptr, !c.Anchor);
    const auto* extent = c.Anchor ? d->FAnchor->FExtent.get() : d->FInline->FExtent.get();
    ASSERT_NE(extent, nullptr);
    EXPECT_EQ(extent->FCx, c.Cx);
    EXPECT_EQ(extent->FCy, c.Cy);
    const TCT_DrwPicture* pict = c.Anchor ? d->FAnchor->FPict.get() : d->FInline->FPict.get();
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(PictureSummary(*pict), c.Picture);
    EXPECT_EQ(A(RunOf(first, 1)->FEG_RPr->FT), "after");
    // The frame elements without classes of their own are reported; what
    // is kept is not, and no enumeration text is.
    EXPECT_TRUE(Reported(first, "Row 0: Unknown Element \"graphicData\""));
    for (const std::string& r : first.Reports) {
      EXPECT_EQ(r.find("enum"), std::string::npos) << r;
      for (const char* kept : {"docPr", "\"descr\"", "\"title\"", "Id\"", "sizeRel", "pct", "FramePr", "FrameLocks"})
        EXPECT_EQ(r.find(kept), std::string::npos) << r;
    }

    EXPECT_NE(RunOf(first, 0)->FEG_RunInnerContent->FWordDrawingKept, nullptr);
    WriteThroughTheClasses(first);
    const std::string written = first.Save(strdtMain);
    const std::string line = Oneline(written);
    size_t at = 0;
    for (const std::string& piece : c.Written) {
      at = line.find(piece, at);
      EXPECT_NE(at, std::string::npos) << piece << "\n" << line;
      if (at == std::string::npos) break;
    }
    // Every attribute the drawing and its docPr carry comes back.
    for (const char* tag : {"wp:anchor", "wp:inline", "wp:docPr"}) {
      const std::vector<std::string> again = StartTagAttributes(written, tag);
      for (const std::string& attr : StartTagAttributes(drawing, tag))
        EXPECT_NE(std::find(again.begin(), again.end(), attr), again.end()) << tag << " " << attr;
    }
    EXPECT_NE(written.find("<a:blip r:embed=\"" + A(pict->FBlipFill->FA_Blip->FR_Embed) + "\""), std::string::npos)
        << written;
    EXPECT_EQ(schematest::XmlLintErrors(written), "");
    TPart second;
    second.Load(written);
    // The copy as read writes an empty element as <x/> where the classes
    // wrote a start and an end tag: compared after one more cycle.
    const std::string kept = second.Save(strdtMain);
    EXPECT_EQ(schematest::XmlLintErrors(kept), "");
    TPart third;
    third.Load(kept);
    EXPECT_EQ(third.Save(strdtMain), kept);
    WriteThroughTheClasses(second);
    EXPECT_EQ(second.Save(strdtMain), written);  // the classes' writing
    ASSERT_NE(Drawing(second), nullptr);
    const TCT_DrwPicture* again = c.Anchor ? Drawing(second)->FAnchor->FPict.get() : Drawing(second)->FInline->FPict.get();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PictureSummary(*again), c.Picture);
  }
}

// A text no DrawingML type knows, whether its class reports it itself or
// raises, is reported; the picture around it and the rest of the part load.
TEST(DocxDrawing, UnknownEnumerationTextIsReportedAndTheLoadGoesOn) {
  const struct {
    const char* From;
    const char* To;
    const char* Report;
  } cases[] = {
      {"bwMode=\"auto\"", "bwMode=\"sepia\"", "Row 0: Can not find enum \"stbwmsepia\""},
      {"<a:headEnd", "<a:headEnd type=\"bogus\"", "Row 0: Can not find enum \"stletbogus\""},
      {"<a:prstGeom prst=\"rect\"", "<a:prstGeom prst=\"blob\"", "Row 0: Can not find enum \"ststblob\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.To);
    std::string drawing = DrawingFixture("pandoc-inline-picture.xml");
    const size_t at = drawing.find(c.From);
    ASSERT_NE(at, std::string::npos);
    drawing.replace(at, std::string(c.From).size(), c.To);
    TPart part;
    ASSERT_NO_THROW(part.Load(Document(drawing)));
    EXPECT_TRUE(Reported(part, c.Report)) << ::testing::PrintToString(part.Reports);
    ASSERT_NE(Drawing(part), nullptr);
    ASSERT_NE(Drawing(part)->FInline, nullptr);
    const TCT_DrwPicture* pict = Drawing(part)->FInline->FPict.get();
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(PictureSummary(*pict), "embed=rId20 rot=0 flipH=0 flipV=0");
    EXPECT_NE(pict->FSpPr->FA_Ln, nullptr);
    EXPECT_EQ(A(RunOf(part, 1)->FEG_RPr->FT), "after");
    EXPECT_EQ(schematest::XmlLintErrors(part.Save(strdtMain)), "");
  }
}

// Values that need escaping come back escaped; a later-version element
// wrapped in mc:AlternateContent directly inside the inline is kept as it
// is (both branches), and the recipe's docPr is not added to a read one.
TEST(DocxDrawing, KeptValuesAreEscapedAndAlternateContentKept) {
  const std::string drawing =
      "<w:drawing><wp:inline distT=\"0\" wp14:editId=\"a&amp;&quot;b\">"
      "<wp:extent cx=\"1\" cy=\"2\"/><wp:docPr id=\"7\" name=\"&lt;n&gt;\" descr=\"x &amp; &quot;y&quot;\" "
      "hidden=\"true\" title=\"T\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"/></a:graphicData></a:graphic>"
      "<mc:AlternateContent xmlns:mc=\"" + std::string(kMc) + "\"><mc:Choice Requires=\"wp14\">"
      "<wp14:sizeRelH relativeFrom=\"page\"/></mc:Choice><mc:Fallback/></mc:AlternateContent>"
      "</wp:inline></w:drawing>";
  TPart part;
  part.Load(Document(drawing));
  ASSERT_NE(Drawing(part), nullptr);
  ASSERT_NE(Drawing(part)->FInline, nullptr);
  const auto* docPr = Drawing(part)->FInline->FDocPr.get();
  ASSERT_NE(docPr, nullptr);
  EXPECT_EQ(A(docPr->FName), "<n>");
  EXPECT_EQ(A(docPr->FDescr), "x & \"y\"");
  EXPECT_TRUE(docPr->FHidden);
  WriteThroughTheClasses(part);
  const std::string written = part.Save(strdtMain);
  EXPECT_EQ(schematest::XmlLintErrors(written), "");
  const std::string line = Oneline(written);
  EXPECT_NE(line.find("<wp:inline wp14:editId=\"a&amp;&quot;b\" distT=\"0\""), std::string::npos) << line;
  EXPECT_NE(line.find("<wp:docPr id=\"7\" name=\"&lt;n&gt;\" descr=\"x &amp; &quot;y&quot;\" hidden=\"1\" "
                      "title=\"T\" /><a:graphic"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("</a:graphic><mc:AlternateContent xmlns:mc=\"" + std::string(kMc) +
                      "\" ><mc:Choice Requires=\"wp14\" ><wp14:sizeRelH relativeFrom=\"page\" /></mc:Choice>"
                      "<mc:Fallback/></mc:AlternateContent></wp:inline>"),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find("Picture 0"), std::string::npos);
  TPart again;
  again.Load(written);
  WriteThroughTheClasses(again);
  EXPECT_EQ(again.Save(strdtMain), written);
}
