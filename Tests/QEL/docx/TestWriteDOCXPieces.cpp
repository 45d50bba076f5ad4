// The body of the main document is made, written and freed a few blocks at
// a time: whatever the number of blocks per piece, the package is the one
// the body written as a single tree gives, byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "TestSupport.h"

namespace {

using docxtest::MakeDocx;
using docxtest::TPart;

struct TWpSaved {
  std::string Package;
  int32_t Pieces = 0;
};

TWpSaved WpSave(TQELLogDocEditor* ADoc, int32_t ABlocks)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SetBodyPieceBlocks(ABlocks);
  writer.SaveToStream(out);
  return {out.AsString(), writer.GetBodyPieces()};
}

// AText without the values of the elements ATag (the save's clock).
std::string WpWithoutValues(std::string AText, const std::string& ATag)
{
  const std::string open = "<" + ATag;
  const std::string close = "</" + ATag + ">";
  for (size_t at = AText.find(open); at != std::string::npos; at = AText.find(open, at + 1)) {
    const size_t from = AText.find('>', at);
    const size_t to = AText.find(close, at);
    if (from == std::string::npos || to == std::string::npos || to < from) break;
    AText.erase(from + 1, to - from - 1);
  }
  return AText;
}

// Equal packages, or the first entry where they part. Two saves are made at
// different moments: the entries' time stamps and the save time in the core
// properties may differ, nothing else.
::testing::AssertionResult WpSamePackage(const std::string& AWhole, const std::string& APieces)
{
  if (AWhole == APieces) return ::testing::AssertionSuccess();
  const auto a = opctest::ReadZip(AWhole);
  const auto b = opctest::ReadZip(APieces);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].first != b[i].first)
      return ::testing::AssertionFailure() << "entry " << i << ": " << a[i].first << " / " << b[i].first;
    std::string x = a[i].second;
    std::string y = b[i].second;
    if (a[i].first == "docProps/core.xml") {
      for (const char* tag : {"dcterms:created", "dcterms:modified"}) {
        x = WpWithoutValues(x, tag);
        y = WpWithoutValues(y, tag);
      }
    }
    if (x != y) {
      size_t at = 0;
      while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
      const size_t from = at > 80 ? at - 80 : 0;
      return ::testing::AssertionFailure() << a[i].first << " parts at byte " << at << "\nwhole:  "
                                           << x.substr(from, 200) << "\npieces: " << y.substr(from, 200);
    }
  }
  if (a.size() == b.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "entries " << a.size() << " / " << b.size();
}

// A 2 x 2 PNG.
const std::string kWpPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02"
    "\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x10\x0a"
    "\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

std::string WpPicture(int AId)
{
  const std::string id = std::to_string(AId);
  return "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
         "wordprocessingDrawing\"><wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"" + id +
         "\" name=\"Picture " + id + "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/"
         "main\"><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"" +
         id + "\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg\"/>"
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
         "cx=\"914400\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

std::string WpText(const std::string& AText)
{
  return "<w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p>";
}

// Forty blocks with pictures, links out and within, a table, a complex
// field from block 5 to block 9 and one left open at the end; with
// AComments a comment from block 6 to block 11.
std::string WpBody(bool AComments)
{
  std::string body;
  for (int i = 0; i < 40; ++i) {
    switch (i) {
      case 2:
      case 17: body += WpPicture(i); break;
      case 3: body += "<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>out</w:t></w:r></w:hyperlink></w:p>"; break;
      case 4: body += "<w:p><w:hyperlink w:anchor=\"here\"><w:r><w:t>within</w:t></w:r></w:hyperlink></w:p>"; break;
      case 5:
        body += "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r></w:p>";
        break;
      case 6:
        body += AComments ? "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>noted</w:t></w:r></w:p>" : WpText("x");
        break;
      case 9: body += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"; break;
      case 11:
        body += AComments ? "<w:p><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
                          : WpText("y");
        break;
      case 20:
        body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc>" + WpPicture(20) +
                "</w:tc></w:tr></w:tbl>";
        break;
      case 38:
        body += "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"here\"/><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                "<w:r><w:instrText> DATE </w:instrText></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>";
        break;
      default: body += WpText("block " + std::to_string(i)); break;
    }
  }
  return body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
}

std::string WpPackage(bool AComments)
{
  std::vector<TPart> parts = {TPart{"word/media/image1.png", kWpPng, "image", "rIdImg"}};
  if (AComments)
    parts.push_back(TPart{"word/comments.xml",
                          docxtest::WordPart("comments", "<w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>remark"
                                                         "</w:t></w:r></w:p></w:comment>"),
                          "comments", ""});
  return MakeDocx(WpBody(AComments), parts,
                  {opctest::Rel("rIdLink", docxtest::kRelBase + "hyperlink", "https://example.org/",
                                "TargetMode=\"External\"")});
}

class WpPieceSizes : public ::testing::TestWithParam<int32_t> {};

TEST_P(WpPieceSizes, BuiltDocumentIsWrittenAsOneTreeWrites)
{
  for (const bool comments : {false, true}) {
    SCOPED_TRACE(comments ? "with a comment" : "without comments");
    TQELErrorManager e;
    auto doc = docxtest::LoadDocx(e, WpPackage(comments));
    const TWpSaved whole = WpSave(doc.get(), 0);
    const TWpSaved pieces = WpSave(doc.get(), GetParam());
    EXPECT_EQ(whole.Pieces, 1);
    EXPECT_TRUE(WpSamePackage(whole.Package, pieces.Package));
    // The package has what the case is about.
    const auto entries = opctest::ReadZip(pieces.Package);
    const std::string main = opctest::EntryOf(entries, "word/document.xml");
    EXPECT_NE(main.find("r:embed="), std::string::npos);
    EXPECT_NE(main.find("fldCharType=\"end\""), std::string::npos);
    EXPECT_NE(opctest::EntryOf(entries, "word/_rels/document.xml.rels").find("https://example.org/"),
              std::string::npos);
    // A body that may hold comments stays one tree; any other is cut.
    const int32_t blocks = doc->GetLogParas()->Count();
    EXPECT_EQ(pieces.Pieces, comments ? 1 : (blocks + GetParam() - 1) / GetParam());
    if (comments) {
      EXPECT_NE(opctest::EntryOf(entries, "word/comments.xml").find("remark"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WpPieceSizes, ::testing::Values(1, 3, 4, 16, 39));

// Every DOCX file of the repository's corpus, cut into pieces of one and
// of three blocks.
TEST(WpCorpus, EveryFileIsWrittenAsOneTreeWrites)
{
  const std::string dir = std::string(QEL_SOURCE_DIR) + "/Tests/data/corpus-extra/docx";
  const std::vector<std::string> files = opctest::FilesIn(dir, {".docx"});
  ASSERT_FALSE(files.empty());
  int cut = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    TQELErrorManager e;
    std::unique_ptr<TQELLogDocEditor> doc;
    try {
      doc = docxtest::LoadDocx(e, qeltest::ReadFile(dir + "/" + name));
    } catch (const std::exception&) {
      continue;  // encrypted or strict: nothing to write
    }
    const TWpSaved whole = WpSave(doc.get(), 0);
    for (const int32_t blocks : {1, 3}) {
      const TWpSaved pieces = WpSave(doc.get(), blocks);
      EXPECT_TRUE(WpSamePackage(whole.Package, pieces.Package)) << blocks << " blocks a piece";
      if (pieces.Pieces > 1) ++cut;
    }
  }
  EXPECT_GT(cut, 0);
}

// The document element's tag gets the declarations it lacks whatever its
// length: a long one is mended as a short one.
TEST(WpPartWriting, LongRootTagIsMendedAsAShortOne)
{
  auto write = [](const std::u16string& AValue) {
    xpgQELDOCX::TDocxDocument part;
    part.FRoot->FType = xpgQELDOCX::strdtMain;
    part.FRoot->FRootAttributes = {{u"xmlns:w10", u"urn:schemas-microsoft-com:office:word"}, {u"w:rsid", AValue}};
    xpgQELDOCX::TCT_BlockContents* blocks = part.FRoot->Create_Document()->Create_Body()->FBlockContents.get();
    for (int i = 0; i < 5000; ++i) blocks->Add()->Create_P();
    TMemoryStream out;
    part.SaveToStream(out, xpgQELDOCX::TDocxWriteClass::Document);
    return out.AsString();
  };
  const std::string small = write(u"AB");
  const std::string big = write(std::u16string(200000, u'Q'));
  // The w prefix the classes write is declared on the document element.
  const size_t tagEnd = small.find('>', small.find("<w:document"));
  ASSERT_NE(tagEnd, std::string::npos);
  EXPECT_NE(small.substr(0, tagEnd).find("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""),
            std::string::npos)
      << small.substr(0, tagEnd);
  std::string expected = small;
  expected.replace(expected.find("\"AB\""), 4, "\"" + std::string(200000, 'Q') + "\"");
  EXPECT_TRUE(expected == big);
}

}  // namespace
