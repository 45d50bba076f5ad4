// Text boxes (VML w:txbxContent, DrawingML wps:txbx, floating or in the
// line, in a table cell) on the outputs: the text file holds their text
// where LibreOffice's text holds it, where the whole text is in them; our
// RTF and HTML saves hold every box's text, which LibreOffice lays out on
// its pages (pdftotext of LibreOffice's PDF of them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/document/QELImportText.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

const char* const kBoxNamespaces =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

std::string BoxContent(const std::string& AText)
{
  return "<w:txbxContent><w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p></w:txbxContent>";
}

// A DrawingML text box as Word writes it, floating (wp:anchor) or in the
// line (wp:inline).
std::string DrawingBox(const std::string& AText, bool AFloating)
{
  const std::string place =
      AFloating ? "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
                  "relativeHeight=\"2\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
                  "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:posOffset>1295400"
                  "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0"
                  "</wp:posOffset></wp:positionV><wp:extent cx=\"2762250\" cy=\"500000\"/><wp:wrapNone/>"
                : "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                  "<wp:extent cx=\"2762250\" cy=\"500000\"/>";
  return "<w:r><w:drawing>" + place +
         "<wp:docPr id=\"1\" name=\"Text Box 1\"/><a:graphic><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp><wps:cNvSpPr txBox=\"1\"/>"
         "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2762250\" cy=\"500000\"/></a:xfrm><a:prstGeom "
         "prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill><a:ln "
         "w=\"6350\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln></wps:spPr><wps:txbx>" +
         BoxContent(AText) + "</wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>" +
         (AFloating ? "</wp:anchor>" : "</wp:inline>") + "</w:drawing></w:r>";
}

// A VML text box, floating, with the shape type Word writes before it.
std::string VmlBox(const std::string& AText)
{
  return "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
         "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
         "o:connecttype=\"rect\"/></v:shapetype><v:shape id=\"b\" type=\"#_x0000_t202\" "
         "style=\"position:absolute;margin-left:10pt;margin-top:0;width:200pt;height:40pt;z-index:1\"><v:textbox>" +
         BoxContent(AText) + "</v:textbox></v:shape></w:pict></w:r>";
}

std::string BoxPara(const std::string& AContent) { return docxtest::ParaXml(AContent); }

// Body text with boxes anchored in its paragraphs and in a table cell.
std::string BoxesBody()
{
  return BoxPara(docxtest::TextRun("Body one") + DrawingBox("Boxed one", true)) +
         BoxPara(docxtest::TextRun("Body two") + VmlBox("Boxed two")) +
         BoxPara(docxtest::TextRun("Body three ") + DrawingBox("Boxed inline", false) + docxtest::TextRun(" tail")) +
         "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" "
         "w:type=\"dxa\"/></w:tcPr>" +
         BoxPara(docxtest::TextRun("In a cell") + DrawingBox("Boxed in a cell", true)) + "</w:tc></w:tr></w:tbl>" +
         BoxPara(docxtest::TextRun("Body last"));
}

// The text file is the body's text, as LibreOffice's text output has it:
// text boxes stand beside the text and are left out, but where the whole
// text is in them (a body of one paragraph holding floating boxes and
// nothing in its line) their text is the file's. LibreOffice's text of
// each case is ours.
TEST(TextBoxOutputs, TheTextFileHoldsTheBoxesOnlyWhereTheWholeTextIsInThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  struct TCase {
    const char* Name;
    std::string Body;
    const char* Text;  // the text file, CR LF as LF, without its byte-order mark
  } cases[] = {
      {"a DrawingML box alone", BoxPara(DrawingBox("Boxed words", true)), "\nBoxed words\n"},
      {"a VML box alone", BoxPara(VmlBox("Boxed words")), "\nBoxed words\n"},
      {"a box in the line alone", BoxPara(DrawingBox("Boxed words", false)), "\n"},
      {"boxes beside the text", BoxesBody(), "Body one\nBody two\nBody three  tail\n\n\tIn a cell\n\nBody last\n"},
      {"boxes in two paragraphs without text", BoxPara(DrawingBox("Boxed one", true)) + BoxPara(VmlBox("Boxed two")),
       "\n\n"},
  };
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> files, ours;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string docx = docxtest::MakeDocx(c.Body, {}, {}, kBoxNamespaces);
    files.push_back(dir + "/text-box-" + std::to_string(files.size()) + ".docx");
    qeltest::WriteFile(files.back(), docx);
    TQELErrorManager errors;
    const auto doc = docxtest::LoadDocx(errors, docx);
    std::string lf;
    for (char ch : QELTextFileBytes(*doc).substr(3))
      if (ch != '\r') lf += ch;
    EXPECT_EQ(lf, c.Text);
    ours.push_back(lf);
  }
  const std::vector<qeltest::ConvertedFile> texts = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), files.size());
  const qeltest::TextNormalization words{.DropBom = true, .TrimLines = true, .DropEmptyLines = true};
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    EXPECT_EQ(qeltest::NormalizeText(ours[i], words),
              qeltest::NormalizeText(qeltest::ReadFile(texts[i].Output), words));
  }
}

TEST(TextBoxOutputs, OurRtfAndHtmlHoldTheBoxesAsLibreOfficeShowsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  TQELErrorManager errors;
  const auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx(BoxesBody(), {}, {}, kBoxNamespaces));
  const std::string dir = qeltest::TempDir();
  const std::string rtf = dir + "/text-boxes.rtf", html = dir + "/text-boxes.html";
  TQELWriteRTF(doc.get()).SaveToFile(U16(rtf), nullptr);
  {
    TMemoryStream page;
    TQELWriteHTML(doc.get()).SaveToStream(page);
    qeltest::WriteFile(html, page.AsString());
  }
  const std::vector<qeltest::ConvertedFile> pdfs = qeltest::LibreOfficeConvert({rtf, html}, "pdf");
  ASSERT_EQ(pdfs.size(), 2u);
  for (const qeltest::ConvertedFile& pdf : pdfs) {
    SCOPED_TRACE(pdf.Input);
    ASSERT_TRUE(pdf.Ok()) << pdf.Error;
    const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-enc", "UTF-8", pdf.Output, "-"});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Words compared without the spaces and line ends between them (a
    // narrow box breaks its words into lines of a few letters).
    std::string shown;
    for (char ch : r.Out)
      if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\f') shown += ch;
    for (const char* words : {"Bodyone", "Boxedone", "Boxedtwo", "Boxedinline", "Boxedinacell", "Bodylast"})
      EXPECT_NE(shown.find(words), std::string::npos) << words << "\n" << r.Out;
  }
}

}  // namespace
