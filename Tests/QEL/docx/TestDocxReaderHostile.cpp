// The DOCX reader on hostile packages: each gives a clear error (a
// QELException) or loads what can be read, never a crash, a hang, a huge
// allocation or a file read because the document names it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "Platform/QELLimits.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;
using docxtest::MakeDocx;
using docxtest::TPart;
using docxtest::WordPart;

namespace {

// Loads APackage into a fresh editor: true when it loaded, false when it
// raised a QELException; anything else fails the test.
bool HostileLoads(const std::string& APackage, std::string& ADetail)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
  TQELReadDOCX reader(&doc);
  try {
    reader.LoadFromStream(s);
    return true;
  } catch (const QELException& e) {
    ADetail = e.what();
    return false;
  }
}

bool HostileLoads(const std::string& APackage)
{
  std::string detail;
  return HostileLoads(APackage, detail);
}

// A package using most parts the reader knows: styles, numbering, notes,
// a header, a picture, a VML shape with a text box.
std::string HostileRichPackage()
{
  const std::string ns = " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
  const std::string body =
      "<w:p><w:pPr><w:pStyle w:val=\"H\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
      "<w:r><w:t>Heading</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:pict" + ns + "><v:rect style=\"position:absolute;width:20pt;height:20pt\"><v:textbox>"
      "<w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict></w:r></w:p>"
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  return MakeDocx(
      body,
      {{"word/styles.xml", WordPart("styles", "<w:style w:type=\"paragraph\" w:styleId=\"H\"><w:name w:val=\"h\"/>"
                                              "<w:rPr><w:b/></w:rPr></w:style>"),
        "styles", ""},
       {"word/numbering.xml",
        WordPart("numbering", "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                              "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"),
        "numbering", ""},
       {"word/footnotes.xml",
        WordPart("footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>"),
        "footnotes", ""},
       {"word/header1.xml", WordPart("hdr", "<w:p><w:r><w:t>head</w:t></w:r></w:p>"), "header", "rIdH"},
       {"word/media/image1.png", qeltest::ReadFile(qeltest::DataPath("images/sample.png")), "", ""}},
      {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")});
}

}  // namespace

TEST(DocxReaderHostile, TruncationAtManyOffsets)
{
  const std::string good = HostileRichPackage();
  ASSERT_TRUE(HostileLoads(good));
  // Every cut removes the end record. One inside an entry is an error; one
  // inside the central directory leaves every entry whole, and the package
  // loads from its local headers.
  const size_t directory = good.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(directory, std::string::npos);
  const size_t step = std::max<size_t>(1, good.size() / 97);
  for (size_t cut = 0; cut < good.size(); cut += step)
    EXPECT_EQ(HostileLoads(good.substr(0, cut)), cut >= directory) << cut;
  // Flipped bytes inside the entries: an error or a load, nothing else.
  for (size_t at = 30; at + 1 < good.size(); at += step) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ 0x5A);
    HostileLoads(bad);
  }
}

TEST(DocxReaderHostile, HugeNumbersNeverSizeAnything)
{
  // 0x7FFFFFF0 is the schema layer's not-set marker; 10^12 does not fit 32 bits.
  const std::string big = "2147483632";
  const std::string body =
      "<w:p><w:pPr><w:ind w:left=\"" + big + "\" w:hanging=\"" + big + "\"/><w:spacing w:before=\"" + big +
      "\" w:line=\"" + big + "\"/><w:numPr><w:ilvl w:val=\"" + big + "\"/><w:numId w:val=\"" + big +
      "\"/></w:numPr></w:pPr><w:r><w:rPr><w:sz w:val=\"" + big + "\"/><w:spacing w:val=\"" + big +
      "\"/></w:rPr><w:t>x</w:t></w:r></w:p>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"" + big + "\"/></w:tblGrid><w:tr><w:trPr><w:trHeight w:val=\"" + big +
      "\"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"" + big + "\"/><w:tcW w:w=\"" + big +
      "\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:extent cx=\"1000000000000\""
      " cy=\"1000000000000\"/><wp:docPr id=\"1\" name=\"b\"/><a:graphic><a:graphicData uri=\"x\"><pic:pic>"
      "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"QELBarcode+QR+10+hello\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r></w:p>"
      "<w:sectPr><w:pgSz w:w=\"" + big + "\" w:h=\"" + big + "\"/><w:pgMar w:top=\"" + big + "\" w:left=\"" + big +
      "\"/><w:cols w:num=\"" + big + "\"/></w:sectPr>";
  const std::string pkg =
      MakeDocx(body, {{"word/media/image1.png", qeltest::ReadFile(qeltest::DataPath("images/sample.png")), "", ""}},
               {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")});
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(pkg.data(), int64_t(pkg.size()));
  TQELReadDOCX reader(&doc);
  try {
    reader.LoadFromStream(s);
  } catch (const QELException&) {
  }
  // No canvas of the barcode's nominal size was made.
  TQELPictures* pics = doc.GetPictures();
  for (int32_t i = 0; i < pics->Count(); ++i) {
    if (auto* canvas = dynamic_cast<TQELGraphicBMPCanvas*>(pics->GetItems(i))) {
      EXPECT_LE(int64_t(canvas->GetWidth()) * canvas->GetHeight(), QELLimit(TQELLimit::ImagePixels));
    }
  }
}

TEST(DocxReaderHostile, DeepXmlAndRelationshipCycles)
{
  // 100,000 nested elements in the body.
  std::string deep;
  deep.reserve(100000 * 12);
  for (int i = 0; i < 100000; ++i) deep += "<w:sdt><w:sdtContent>";
  HostileLoads(MakeDocx(deep));
  std::string deepTables;
  for (int i = 0; i < 5000; ++i) deepTables += "<w:tbl><w:tr><w:tc>";
  HostileLoads(MakeDocx(deepTables));

  // A header whose relationships lead back to the main document and to
  // itself; the document referring to itself.
  const std::string cyc = MakeDocx(
      "<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
      "</w:sectPr>",
      {{"word/header1.xml", WordPart("hdr", "<w:p><w:r><w:t>h</w:t></w:r></w:p>"), "header", "rIdH"},
       {"word/_rels/header1.xml.rels",
        opctest::RelsXml({opctest::Rel("r1", docxtest::kRelBase + "officeDocument", "document.xml"),
                          opctest::Rel("r2", docxtest::kRelBase + "header", "header1.xml")}),
        "", ""}},
      {opctest::Rel("rIdSelf", docxtest::kRelBase + "officeDocument", "document.xml")});
  std::string detail;
  EXPECT_TRUE(HostileLoads(cyc, detail)) << detail;
}

// Content nested deeper than the depth limit is skipped, and the document's
// error collector says so once; the rest of the body is read.
TEST(DocxReaderHostile, ContentBeyondTheDepthLimitIsReported)
{
  qeltest::TLimitGuard guard;
  std::string deep = "<w:p><w:r><w:t>kept</w:t></w:r></w:p>";
  for (int i = 0; i < 300; ++i) deep += "<w:sdt><w:sdtContent>";
  deep += "<w:p><w:r><w:t>lost</w:t></w:r></w:p>";
  for (int i = 0; i < 300; ++i) deep += "</w:sdtContent></w:sdt>";
  deep += "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
  for (const bool tooDeep : {true, false}) {
    SCOPED_TRACE(tooDeep);
    TQELErrorManager errors;
    const std::u16string text =
        docxtest::LoadDocx(errors, MakeDocx(tooDeep ? deep : "<w:p><w:r><w:t>kept</w:t></w:r></w:p>"))->GetFileText();
    EXPECT_NE(text.find(u"kept"), std::u16string::npos);
    TStringList said;
    errors.GetMessages(said);
    if (!tooDeep) {
      EXPECT_EQ(said.Count(), 0);
      continue;
    }
    EXPECT_EQ(text.find(u"lost"), std::u16string::npos);
    EXPECT_NE(text.find(u"after"), std::u16string::npos);
    ASSERT_EQ(said.Count(), 1);
    EXPECT_EQ(U8(said[0]), "Elements nested deeper than 512 levels were skipped with their text (limit XmlDepth)");
    EXPECT_GE(QELLimitSettings().Hits(TQELLimit::XmlDepth), 1u);
  }
}

TEST(DocxReaderHostile, ExternalEntitiesAreNeverResolved)
{
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file:///etc/passwd\"><!ENTITY big \"abcdefghij\">]>"
      "<w:document xmlns:w=\"" + docxtest::kW + "\"><w:body><w:p><w:r><w:t>before &xxe; &big; after</w:t></w:r>"
      "</w:p></w:body></w:document>";
  opctest::TEntries entries;
  entries.emplace_back("[Content_Types].xml",
                       opctest::ContentTypesXml("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+"
                                                "xml\"/>"));
  entries.emplace_back("_rels/.rels",
                       opctest::RelsXml({opctest::Rel("rId1", opctest::kOfficeDocument, "word/document.xml")}));
  entries.emplace_back("word/document.xml", doc);
  const std::string pkg = opctest::MakeZip(entries);
  TQELErrorManager errors;
  TQELLogDocEditor editor(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(pkg.data(), int64_t(pkg.size()));
  TQELReadDOCX reader(&editor);
  try {
    reader.LoadFromStream(s);
  } catch (const QELException&) {
    return;  // refusing the document type declaration is as good
  }
  const std::u16string text = editor.GetLogParas()->Count() > 0
                                  ? static_cast<TQELLogPara*>(editor.GetLogParas()->GetItems(0))->GetText()
                                  : std::u16string();
  EXPECT_EQ(text.find(u"root:"), std::u16string::npos);
  EXPECT_EQ(text.find(u"abcdefghij"), std::u16string::npos) << "no entity is expanded";
}

TEST(DocxReaderHostile, EntryCapNamesTheEntry)
{
  // The main document over the per-entry cap: a clear error, nothing read.
  TQELLimitSettings& limits = QELLimitSettings();
  limits.Set(TQELLimit::ZipEntryBytes, 64 * 1024);
  const std::string pkg = MakeDocx("<w:p><w:r><w:t>" + std::string(200 * 1024, 'a') + "</w:t></w:r></w:p>");
  std::string message;
  try {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream s(pkg.data(), int64_t(pkg.size()));
    TQELReadDOCX reader(&doc);
    reader.LoadFromStream(s);
  } catch (const QELException& e) {
    message = e.what();
  }
  limits.Reset(TQELLimit::ZipEntryBytes);
  EXPECT_NE(message.find("document.xml"), std::string::npos) << message;
}

TEST(DocxReaderHostile, ZipBombPeakMemoryStaysBoundedInAChild)
{
  // 32 MiB of one byte deflates to about 32 KiB: far over the ratio cap.
  const std::string pkg = MakeDocx("<w:p><w:r><w:t>" + std::string(32u << 20, ' ') + "</w:t></w:r></w:p>");
  ASSERT_LT(pkg.size(), 2u << 20);
  const std::string path = qeltest::TempDir() + "/dr3-bomb.docx";
  qeltest::WriteFile(path, pkg);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    bool refused = false;
    try {
      const std::string bytes = qeltest::ReadFile(path);
      TQELErrorManager errors;
      TQELLogDocEditor doc(aldtMain, &errors, nullptr);
      TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
      TQELReadDOCX reader(&doc);
      reader.LoadFromStream(s);
    } catch (const QELException&) {
      refused = true;
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Growth of the peak by the load, reported through the exit code in 4 MiB steps.
    const long grown = std::max(0L, after.ru_maxrss - before.ru_maxrss) / (4 * 1024);
    _exit(refused ? int(std::min(grown, 100L)) : 200);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died: " << status;
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 200) << "the bomb was read";
  // Reading the entry would take at least its 32 MiB.
  EXPECT_LE(code, 6) << "peak memory grew by about " << code * 4 << " MiB";
}
