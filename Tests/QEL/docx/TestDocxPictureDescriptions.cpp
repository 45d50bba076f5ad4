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

const std::string kPdNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

std::string PdPic()
{
  return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"rIdImg\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// An inline picture whose docPr carries ADocPrAttrs.
std::string PdInline(const std::string& ADocPrAttrs)
{
  return "<w:p><w:r><w:drawing><wp:inline" + kPdNs + "><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" " +
         ADocPrAttrs + "/>" + PdPic() + "</wp:inline></w:drawing></w:r></w:p>";
}

// A floating picture whose docPr carries ADocPrAttrs.
std::string PdAnchor(const std::string& ADocPrAttrs)
{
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
  return "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:pict" + kPdNs +
         "><v:rect id=\"shape_0\" stroked=\"f\" style=\"position:absolute;margin-left:10pt;margin-top:5pt;"
         "width:120pt;height:90pt\"><v:imagedata r:id=\"rIdImg\" o:title=\"\"/><v:wrap v:type=\"none\"/>"
         "</v:rect></w:pict></w:r></w:p>";
}

std::string PdPackage(const std::string& ABody)
{
  return docxtest::MakeDocx(ABody,
                            {TPart{"word/media/image1.png", qeltest::ReadFile(qeltest::DataPath("images/sample.png")),
                                   "", ""}},
                            {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")});
}

std::string PdSavedDocument(TQELLogDocEditor* ADoc)
{
  std::string out;
  for (char c : opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(ADoc)), "word/document.xml"))
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Our HTML of ADoc with its pictures in a folder of their own.
std::string PdHtml(TQELLogDocEditor* ADoc, const std::string& AName)
{
  const std::string dir = qeltest::TempDir() + "/" + AName;
  const std::string page = dir + ".html";
  TQELWriteHTML writer(ADoc);
  writer.SetTempPath(U16(dir + "_files/"));
  writer.SaveToFile(U16(page));
  return qeltest::ReadFile(page);
}

struct TPdCase {
  const char* Name;
  std::string Body;
  const char* Descr;  // the description our save and our HTML carry
};

class DocxPictureDescriptions : public DocxReaderFixture, public ::testing::WithParamInterface<TPdCase> {};

}  // namespace

TEST_P(DocxPictureDescriptions, SurviveOurDocxAndHtml)
{
  Load(PdPackage(GetParam().Body));
  const std::string descr = GetParam().Descr;
  const std::string xml = PdSavedDocument(Doc.get());
  const size_t docPr = xml.find("<wp:docPr ");
  ASSERT_NE(docPr, std::string::npos) << xml;
  const std::string frame = xml.substr(docPr, xml.find('>', docPr) - docPr);
  if (descr.empty())
    EXPECT_EQ(frame.find(".png"), std::string::npos) << frame;
  else
    EXPECT_NE(frame.find("descr=\"" + descr + "\""), std::string::npos) << frame;

  const std::string html = PdHtml(Doc.get(), std::string("descr-") + GetParam().Name);
  EXPECT_NE(html.find("alt=\"" + descr + "\""), std::string::npos) << html;
  EXPECT_EQ(html.find("Missing picture"), std::string::npos) << html;
}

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
  int lines = 0;
  for (char c : images.Out) lines += c == '\n';
  EXPECT_EQ(lines, 3) << images.Out;  // two heading lines and the picture

  const std::string html = PdHtml(Doc.get(), "vml-rect-picture");
  EXPECT_NE(html.find("<img src="), std::string::npos) << html;

  const std::string xml = PdSavedDocument(Doc.get());
  EXPECT_NE(xml.find("<a:blip r:embed="), std::string::npos) << xml;
}
