// The text of Word drawing groups on our page: each text box of a group
// keeps its paragraphs, in order, as a lone text box does; a DrawingML
// group (mc:Choice) shows through its VML fallback.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELWriteHTML.h"

namespace {

// Attributes for the w:document start tag, without its closing bracket, which Ht27Docx adds. A
// prefix named in mc:Ignorable or used in the test markup has to be declared here, or the XML is
// not well-formed under namespaces.
const char kHt27Namespaces[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"wps wpg\"";

// The shape type that the boxes of Ht27VmlBox refer to by "#_x0000_t202". It goes once into each
// w:pict, ahead of the shapes that use it.
const char kHt27TextBoxType[] =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// AText goes in unescaped, so it must hold no ampersand or angle bracket. One run holds all of it,
// so the markup never splits a text that the test later searches for.
std::string Ht27Para(const std::string& AText) { return "<w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p>"; }

// ATop serves twice, as the top margin in points and as part of the shape's id, so boxes of one
// document need different values: 0 gives "box0", 30 gives "box30".
std::string Ht27VmlBox(const std::string& AText, int ATop)
{
  return "<v:shape id=\"box" + std::to_string(ATop) + "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:0;"
         "margin-top:" + std::to_string(ATop) + "pt;width:150pt;height:30pt\"><v:textbox><w:txbxContent>" +
         Ht27Para(AText) + "</w:txbxContent></v:textbox></v:shape>";
}

// Two boxes 30pt high at 0 and 30 fill the group's 60pt without overlap, "Group box one" first in
// the markup and on top.
std::string Ht27VmlGroup()
{
  return "<v:group id=\"g1\" style=\"position:absolute;margin-left:0;margin-top:0;width:150pt;height:60pt\" "
         "coordsize=\"3000,1200\">" + Ht27VmlBox("Group box one", 0) + Ht27VmlBox("Group box two", 30) + "</v:group>";
}

std::string Ht27DmlBox(const std::string& AText, int AOffset)
{
  return "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"" + std::to_string(AOffset) +
         "\"/><a:ext cx=\"1828800\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
         "</wps:spPr><wps:txbx><w:txbxContent>" + Ht27Para(AText) + "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>";
}

// A wpg group of two text boxes with the VML group as its fallback, as Word
// writes it.
std::string Ht27WpgGroup()
{
  // The second offset, 457200, equals the height of one box, and two boxes make up the group's
  // 914400. Child and outer extents are equal, so the group does not scale its boxes. Choice and
  // fallback hold the same two texts in the same order, so this case expects what the plain VML
  // group expects.
  return "<mc:AlternateContent><mc:Choice Requires=\"wpg\"><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" "
         "distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
         "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:posOffset>0"
         "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset>"
         "</wp:positionV><wp:extent cx=\"1828800\" cy=\"914400\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
         "<wp:wrapNone/><wp:docPr id=\"1\" name=\"Group 1\"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"><wpg:wgp><wpg:cNvGrpSpPr/>"
         "<wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/><a:chOff x=\"0\" y=\"0\"/>"
         "<a:chExt cx=\"1828800\" cy=\"914400\"/></a:xfrm></wpg:grpSpPr>" +
         Ht27DmlBox("Group box one", 0) + Ht27DmlBox("Group box two", 457200) +
         "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>" +
         kHt27TextBoxType + Ht27VmlGroup() + "</w:pict></mc:Fallback></mc:AlternateContent>";
}

// A DOCX package whose first paragraph holds ARunContent before "Before.".
std::string Ht27Docx(const std::string& ARunContent)
{
  // ARunContent lands inside an open w:r, so it must be markup that a run may hold, such as w:pict
  // or mc:AlternateContent.
  const std::string document = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
                               kHt27Namespaces + "><w:body><w:p><w:r>" + ARunContent +
                               "</w:r><w:r><w:t>Before.</w:t></w:r></w:p>" + Ht27Para("After.") + "</w:body></w:document>";
  // The name word/document.xml must agree in three places: the content type override, the
  // relationship target and the entry itself. The override is needed because the default for the
  // xml extension is plain application/xml.
  const std::pair<const char*, std::string> parts[] = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
       "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
       "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/"
       "document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "</Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
       "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", document},
  };
  TMemoryStream out;
  TZipFile zip;
  zip.Open(out, zmWrite);
  for (const auto& [name, data] : parts) {
    TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
    zip.Add(s, U16(name));
  }
  // Closing comes before the bytes are taken: a zip archive ends with its central directory, which
  // can be complete only after the last entry.
  zip.Close();
  return out.AsString();
}

// Takes the package bytes through the reader into a document model and returns the HTML written
// from that model.
std::string Ht27PageOf(const std::string& ADocx)
{
  // Declared before the document, which receives its address, so it is destroyed after it.
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(ADocx.data(), int64_t(ADocx.size()));
  TQELReadDOCX(&doc).LoadFromStream(in);
  TMemoryStream page;
  TQELWriteHTML(&doc).SaveToStream(page);
  return page.AsString();
}

TEST(WriteHtmlDrawingGroups, TextBoxesOfGroupsKeepTheirTextOnThePage)
{
  // Texts lists what the page must show, in order. The lone box is the plain case that the two
  // groups are measured against.
  const struct {
    const char* Name;
    std::string Run;
    std::vector<std::string> Texts;
  } cases[] = {
      {"lone VML text box", std::string("<w:pict>") + kHt27TextBoxType + Ht27VmlBox("Lone box", 0) + "</w:pict>",
       {"Lone box"}},
      {"VML group", std::string("<w:pict>") + kHt27TextBoxType + Ht27VmlGroup() + "</w:pict>",
       {"Group box one", "Group box two"}},
      {"wpg group with its VML fallback", Ht27WpgGroup(), {"Group box one", "Group box two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string page = Ht27PageOf(Ht27Docx(c.Run));
    // The search position starts afresh for each case and moves past each hit, so a text counts
    // only after the one before it. If "Group box one" is found at 500, the search for "Group box
    // two" starts at 513.
    size_t at = 0;
    for (const std::string& text : c.Texts) {
      const size_t found = page.find(text, at);
      // An assertion that ends the test, since going on with npos would wrap the position round:
      // npos plus 13 gives 12.
      ASSERT_NE(found, std::string::npos) << text << " missing or out of order in\n" << page;
      at = found + text.size();
    }
    // The paragraph text around the drawing must survive too. Only its presence is checked, not
    // its place relative to the boxes.
    EXPECT_NE(page.find("Before."), std::string::npos);
    EXPECT_NE(page.find("After."), std::string::npos);
  }
}

}  // namespace
