// Pictures keep the author's description: read from wp:docPr, written back
// by the DOCX save (never the file name) and as the img's alternative text
// by the HTML writer (empty without one). A VML rectangle filled by a
// picture shows the picture in our PDF (pdfimages), HTML and DOCX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;
using docxtest::TPart;

namespace {

// Starts with a blank because it is pasted straight after an element name, as in <wp:inline or
// <w:pict. The w and r prefixes used in the same markup are not bound here, so the document
// element around the body has to bind them.
const std::string kPdNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

std::string PdPic()
{
  // The extent is in EMU, 12700 to the point, so 1270000 by 635000 is a picture of 100 by 50 pt.
  // The file name image1.png stands in pic:cNvPr, apart from the wp:docPr that carries the
  // description; the cases without a description check that it does not end up there on saving.
  return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"rIdImg\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// An inline picture whose docPr carries ADocPrAttrs.
std::string PdInline(const std::string& ADocPrAttrs)
{
  // ADocPrAttrs goes into the tag as it is, so callers pass whole attributes whose values are
  // already escaped for XML.
  return "<w:p><w:r><w:drawing><wp:inline" + kPdNs + "><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" " +
         ADocPrAttrs + "/>" + PdPic() + "</wp:inline></w:drawing></w:r></w:p>";
}

// A floating picture whose docPr carries ADocPrAttrs.
std::string PdAnchor(const std::string& ADocPrAttrs)
{
  // The run with x gives the paragraph text beside the floating picture. wp:docPr has to follow
  // the wrap element, which is the order the schema sets for an anchor's children.
  return "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:drawing><wp:anchor" + kPdNs +
         " distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\""
         " locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"2\" " +
         ADocPrAttrs + "/>" + PdPic() + "</wp:anchor></w:drawing></w:r></w:p>";
}

// The rectangle of pandoc's test file: no shape type, filled by a picture.
std::string PdVmlRect()
{
  // The picture hangs on v:imagedata inside a plain v:rect, so a reader that looks for pictures by
  // the shape's type attribute would find nothing here.
  return "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:pict" + kPdNs +
         "><v:rect id=\"shape_0\" stroked=\"f\" style=\"position:absolute;margin-left:10pt;margin-top:5pt;"
         "width:120pt;height:90pt\"><v:imagedata r:id=\"rIdImg\" o:title=\"\"/><v:wrap v:type=\"none\"/>"
         "</v:rect></w:pict></w:r></w:p>";
}

std::string PdPackage(const std::string& ABody)
{
  // The id rIdImg must match the r:embed and r:id values in the bodies above. The target is
  // relative to the word folder, so media/image1.png names the part word/media/image1.png.
  return docxtest::MakeDocx(ABody,
                            {TPart{"word/media/image1.png", qeltest::ReadFile(qeltest::DataPath("images/sample.png")),
                                   "", ""}},
                            {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")});
}

std::string PdSavedDocument(TQELLogDocEditor* ADoc)
{
  // Line breaks are dropped, so a search for a piece of markup does not depend on where the writer
  // wraps its lines.
  std::string out;
  for (char c : opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(ADoc)), "word/document.xml"))
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Our HTML of ADoc with its pictures in a folder of their own.
std::string PdHtml(TQELLogDocEditor* ADoc, const std::string& AName)
{
  // AName keeps the page and its picture folder apart from those of other tests, so each caller
  // needs a name of its own. The picture folder is set before SaveToFile, which writes the page
  // that is then read back.
  const std::string dir = qeltest::TempDir() + "/" + AName;
  const std::string page = dir + ".html";
  TQELWriteHTML writer(ADoc);
  writer.SetTempPath(U16(dir + "_files/"));
  writer.SaveToFile(U16(page));
  return qeltest::ReadFile(page);
}

// Descr is compared with raw file text, so it is written in escaped form: the floating case has
// &amp; both in its input and in the text looked for in the DOCX and the HTML.
struct TPdCase {
  const char* Name;
  std::string Body;
  const char* Descr;  // the description our save and our HTML carry
};

// The fixture serves TEST_P and TEST_F alike. A TEST_F body must not call GetParam, since no
// parameter is set for it.
class DocxPictureDescriptions : public DocxReaderFixture, public ::testing::WithParamInterface<TPdCase> {};

}  // namespace

TEST_P(DocxPictureDescriptions, SurviveOurDocxAndHtml)
{
  Load(PdPackage(GetParam().Body));
  const std::string descr = GetParam().Descr;
  const std::string xml = PdSavedDocument(Doc.get());
  // The blank after the name makes the search stop at an element with attributes. The body holds a
  // single picture, so the first match is the one wanted.
  const size_t docPr = xml.find("<wp:docPr ");
  ASSERT_NE(docPr, std::string::npos) << xml;
  // Cut down to the docPr start tag, so that a file name or description elsewhere in the document
  // cannot decide the checks below.
  const std::string frame = xml.substr(docPr, xml.find('>', docPr) - docPr);
  if (descr.empty())
    EXPECT_EQ(frame.find(".png"), std::string::npos) << frame;
  else
    EXPECT_NE(frame.find("descr=\"" + descr + "\""), std::string::npos) << frame;

  const std::string html = PdHtml(Doc.get(), std::string("descr-") + GetParam().Name);
  // With no description this looks for alt="" itself: the attribute must be present and empty, and
  // leaving it out fails the test.
  EXPECT_NE(html.find("alt=\"" + descr + "\""), std::string::npos) << html;
  EXPECT_EQ(html.find("Missing picture"), std::string::npos) << html;
}

// The last argument names each test after its case. GoogleTest wants these names unique and made
// of letters, digits and underscores, so a new case cannot have blanks in its Name. In the
// vmlPicture case the description comes from the shape's alt attribute and is still expected in
// wp:docPr after the save.
INSTANTIATE_TEST_SUITE_P(
    DocxPictureDescriptions, DocxPictureDescriptions,
    ::testing::Values(TPdCase{"vmlPicture",
                              "<w:p><w:r><w:pict" + kPdNs +
                                  "><v:shape id=\"p1\" type=\"#_x0000_t75\" alt=\"A VML photo\" style=\"width:60pt;height:40pt\">"
                                  "<v:imagedata r:id=\"rIdImg\" o:title=\"\"/></v:shape></w:pict></w:r></w:p>",
                              "A VML photo"},
                      TPdCase{"inline", PdInline("name=\"Picture 1\" descr=\"Figure 1.2: the chart\""),
                              "Figure 1.2: the chart"},
                      TPdCase{"floating", PdAnchor("name=\"Picture 2\" descr=\"A floating &amp; quoted one\""),
                              "A floating &amp; quoted one"},
                      TPdCase{"inlineWithout", PdInline("name=\"Picture 3\""), ""},
                      TPdCase{"floatingWithout", PdAnchor("name=\"Picture 4\""), ""}),
    [](const ::testing::TestParamInfo<TPdCase>& AInfo) { return std::string(AInfo.param.Name); });

// The VML rectangle filled by a picture: one image in our PDF, an img in
// our HTML, a picture in our DOCX save.
TEST_F(DocxPictureDescriptions, VmlRectangleFilledByAPictureShowsIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfimages", "poppler-utils"));
  Load(PdPackage(PdVmlRect()));
  const std::string pdf = qeltest::TempDir() + "/vml-rect-picture.pdf";
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  writer.SaveToFile(U16(pdf));
  const qeltest::ProgramResult images = qeltest::RunProgram({"pdfimages", "-list", pdf});
  ASSERT_TRUE(images.Succeeded()) << images.Describe();
  // Counting line ends counts rows: two would mean no picture and four a second image. pdfimages
  // lists a soft mask as a row of its own, so the picture must also be written without one.
  int lines = 0;
  for (char c : images.Out) lines += c == '\n';
  EXPECT_EQ(lines, 3) << images.Out;  // two heading lines and the picture

  const std::string html = PdHtml(Doc.get(), "vml-rect-picture");
  EXPECT_NE(html.find("<img src="), std::string::npos) << html;

  const std::string xml = PdSavedDocument(Doc.get());
  // The input has VML only, so finding a:blip shows that the save wrote the picture as DrawingML.
  EXPECT_NE(xml.find("<a:blip r:embed="), std::string::npos) << xml;
}

namespace {

// A VML text box of a group (AAlt: its attributes besides id, type, style).
std::string PdGroupBox(const std::string& AText, const std::string& AAttrs = "", const std::string& ATop = "0")
{
  // AText is the shape's id as well as its text, so boxes in one group take different texts. ATop
  // and the size count in the group's own units: a box 1400 high at 0 leaves a gap of 100 before
  // the next one at 1500.
  return "<v:shape id=\"" + AText + "\" type=\"#_x0000_t202\" " + AAttrs + " style=\"position:absolute;top:" + ATop +
         ";width:1500;height:1400\"><v:textbox><w:txbxContent><w:p><w:r><w:t>" + AText +
         "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape>";
}

// A picture of a group.
std::string PdGroupPicture(const std::string& AAttrs = "")
{
  // Placed at 1500 with a height of 1000, it lies below a text box at the top and ends at 2500,
  // inside the group's 3000 units.
  return "<v:shape id=\"pic\" type=\"#_x0000_t75\" " + AAttrs +
         " style=\"position:absolute;top:1500;width:1500;height:1000\"><v:imagedata r:id=\"rIdImg\" o:title=\"\"/>"
         "</v:shape>";
}

std::string PdGroup(const std::string& AAlt, const std::string& AContent,
                    const std::string& APlace = "style=\"position:absolute;margin-left:0;margin-top:0;width:150pt;"
                                                "height:300pt;z-index:1\" coordsize=\"1500,3000\"")
{
  // AAlt is a whole attribute, or empty for a group without a description. The default place maps
  // 1500 by 3000 units onto 150 by 300 pt, so one unit is a tenth of a point. A nested group
  // passes its own place, because its size is given in units of the group around it.
  return "<v:group id=\"g\" " + AAlt + " " + APlace + ">" + AContent + "</v:group>";
}

std::string PdGroupPara(const std::string& AGroup)
{
  // The shape type for text boxes is defined ahead of the group, so the type references of the
  // boxes inside find it.
  return "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:pict" + kPdNs +
         "><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
         "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>" +
         AGroup + "</w:pict></w:r></w:p>";
}

// The description of every shape and picture of the body's paragraphs.
std::vector<std::u16string> PdShapeDescriptions(TQELLogDocEditor* ADoc)
{
  // The result follows document order, which matters because the test compares whole lists. Tables
  // among the paragraphs are passed over without looking into them, a paragraph may have no
  // graphics list, and graphics of other classes add nothing.
  std::vector<std::u16string> out;
  TQELLogParas* paras = ADoc->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i) {
    auto* p = dynamic_cast<TQELLogPara*>(paras->GetItems(i));
    if (!p) continue;
    TQELGraphicObjList* graphics = p->GetGraphics();
    for (int32_t g = 0; graphics && g < graphics->Count(); ++g) {
      if (auto* s = dynamic_cast<TQELGraphicShape*>(graphics->GetItems(g)))
        out.push_back(s->FDescription);
      else if (auto* pic = dynamic_cast<TQELGraphicPicture*>(graphics->GetItems(g)))
        out.push_back(pic->FDescription);
    }
  }
  return out;
}

}  // namespace

// The model keeps no group, only its shapes: a group's description is
// carried by the shapes it holds that have none of their own, written back
// with them (a text box's as its alt, a picture's as its docPr descr) and
// read back from our save.
TEST_F(DocxPictureDescriptions, GroupDescriptionsAreCarriedByTheirShapes)
{
  // Want is checked twice, after the first load and after a reload of our save. An empty Saved
  // means that the saved document may hold no alt attribute at all, while Want still has an empty
  // entry for the shape.
  struct Case {
    const char* Name;
    std::string Body;
    std::vector<std::u16string> Want;
    std::vector<std::string> Saved;  // what our save holds, in order
  } cases[] = {
      {"two text boxes", PdGroupPara(PdGroup("alt=\"Contact Info\"", PdGroupBox("a") + PdGroupBox("b", "", "1500"))),
       {u"Contact Info", u"Contact Info"},
       {"alt=\"Contact Info\"", "alt=\"Contact Info\""}},
      {"title and description markers",
       PdGroupPara(PdGroup("alt=\"Title: Card - Description: Address block\"", PdGroupBox("a"))), {u"Address block"},
       {"alt=\"Address block\""}},
      {"title only", PdGroupPara(PdGroup("alt=\"Title: Card\"", PdGroupBox("a"))), {u""}, {}},
      {"own description first",
       PdGroupPara(PdGroup("alt=\"Group\"", PdGroupBox("a", "alt=\"Own\"") + PdGroupBox("b", "", "1500"))),
       {u"Own", u"Group"},
       {"alt=\"Own\"", "alt=\"Group\""}},
      {"picture in a group", PdGroupPara(PdGroup("alt=\"Logo and name\"", PdGroupBox("a") + PdGroupPicture())),
       {u"Logo and name", u"Logo and name"},
       {"alt=\"Logo and name\"", "descr=\"Logo and name\""}},
      {"nested groups",
       PdGroupPara(PdGroup("alt=\"Outer\"", PdGroupBox("a") + PdGroup("alt=\"Inner\"", PdGroupBox("b"),
                                                                     "style=\"position:absolute;top:1500;width:1500;"
                                                                     "height:1500\" coordsize=\"1500,1500\""))),
       {u"Outer", u"Inner"},
       {"alt=\"Outer\"", "alt=\"Inner\""}},
      {"group without description", PdGroupPara(PdGroup("", PdGroupBox("a"))), {u""}, {}},
      {"text box alone", PdGroupPara(PdGroupBox("a", "alt=\"Sidebar\"")), {u"Sidebar"}, {"alt=\"Sidebar\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both documents of a case report to this manager, so it is declared before them and destroyed
    // after them.
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, PdPackage(c.Body));
    EXPECT_EQ(PdShapeDescriptions(doc.get()), c.Want);
    const std::string xml = PdSavedDocument(doc.get());
    size_t at = 0;
    for (const std::string& s : c.Saved) {
      // The search goes on from the last match, and the step of one below keeps it from finding
      // that match again. Two equal entries, as for the two boxes of Contact Info, therefore need
      // two occurrences, and different entries must come in the order listed.
      at = xml.find(s, at);
      ASSERT_NE(at, std::string::npos) << s << "\n" << xml;
      ++at;
    }
    if (c.Saved.empty()) EXPECT_EQ(xml.find(" alt=\""), std::string::npos) << xml;
    // Loading our own save shows that the descriptions now stand on the shapes themselves.
    auto back = docxtest::LoadDocx(errors, docxtest::SaveDocx(doc.get()));
    EXPECT_EQ(PdShapeDescriptions(back.get()), c.Want);
  }
}
