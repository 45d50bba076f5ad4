// The DOCX part manager's loading: images of the body, headers and footers,
// hyperlink relationships, settings applied to the document properties,
// external images, and parts served on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;
using docxtest::MakeDocx;
using docxtest::TPart;
using docxtest::WordPart;

namespace {

// Relationship type that makes a target an image; the body's, the header's and the footer's image
// relationships below share it.
const std::string kManagerImage = docxtest::kRelBase + "image";

std::string ManagerPng()
{
  return qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
}

// A header or footer part and its relationships part.
std::vector<TPart> ManagerHeaderFooter(const std::string& AKind, const std::string& AName, const std::string& AId,
                                       const std::string& AImageRel)
{
  std::vector<TPart> parts;
  // The root element follows the kind: "header" gives hdr, and any other value gives ftr.
  parts.push_back({"word/" + AName, WordPart(AKind == "header" ? "hdr" : "ftr", "<w:p><w:r><w:t>x</w:t></w:r></w:p>"),
                   AKind, AId});
  // A part's own relationships sit in a _rels folder beside it, so header1.xml gets
  // word/_rels/header1.xml.rels. With an empty AImageRel no such part is added.
  if (!AImageRel.empty()) parts.push_back({"word/_rels/" + AName + ".rels", opctest::RelsXml({AImageRel}), "", ""});
  return parts;
}

}  // namespace

TEST_F(DocxReaderFixture, ManagerLoadsEachImageOnceWithItsRelationship)
{
  // Both media parts hold the same bytes, so the two pictures expected below can only be told
  // apart by their targets, not by their content.
  std::vector<TPart> parts = {{"word/media/image1.png", ManagerPng(), "", ""},
                              {"word/media/image2.png", ManagerPng(), "", ""}};
  // The header shares the body's image; the footer has one of its own.
  for (const TPart& p : ManagerHeaderFooter("header", "header1.xml", "rIdH",
                                            opctest::Rel("rIdHI", kManagerImage, "media/image1.png")))
    parts.push_back(p);
  for (const TPart& p : ManagerHeaderFooter("footer", "footer1.xml", "rIdF",
                                            opctest::Rel("rIdFI", kManagerImage, "media/image2.png")))
    parts.push_back(p);
  Load(MakeDocx("<w:p/>", parts, {opctest::Rel("rIdImg", kManagerImage, "media/image1.png")}));
  TQELPictures* pics = Doc->GetPictures();
  // Three image relationships name two targets: image1.png through rIdImg and rIdHI, image2.png
  // through rIdFI. One picture per target makes two.
  ASSERT_EQ(pics->Count(), 2);
  TQELPicture* body = pics->FindByTarget(u"media/image1.png");
  ASSERT_NE(body, nullptr);
  // The shared picture carries the body's id, not the header's rIdHI.
  EXPECT_EQ(body->FRId, u"rIdImg");
  EXPECT_EQ(body->FIdName, u"image1.png");
  TQELPicture* footer = pics->FindByTarget(u"media/image2.png");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->FRId, u"rIdFI") << "an image used only in a footer keeps the footer's id";
}

TEST_F(DocxReaderFixture, ManagerRegistersEveryHyperlinkRelationship)
{
  const std::string type = docxtest::kRelBase + "hyperlink";
  // The body is an empty paragraph that uses neither link, so both entries must come from the
  // relationships alone.
  Load(MakeDocx("<w:p/>", {},
                {opctest::Rel("rIdA", type, "http://example.com/", "TargetMode=\"External\""),
                 opctest::Rel("rIdB", type, "http://example.com/", "TargetMode=\"External\"")}));
  TQELHyperlinks* links = Doc->GetHyperlinks();
  ASSERT_NE(links->FindById(u"rIdA"), nullptr);
  ASSERT_NE(links->FindById(u"rIdB"), nullptr);
  // Equal addresses must not merge the entries, since text refers to a link by its relationship id
  // and either id has to resolve.
  EXPECT_NE(links->FindById(u"rIdA"), links->FindById(u"rIdB"));
  EXPECT_EQ(links->FindById(u"rIdB")->FAddress, u"http://example.com/");
}

TEST_F(DocxReaderFixture, ManagerAppliesDocumentProtection)
{
  struct TCase {
    std::string Attrs;
    TQELDOPProtectionEditing Editing;
    bool Enforced;
  };
  // Without w:edit, or with an unknown value such as "bogus", the editing kind is read-only.
  // Enforcement is off when its attribute is absent, and "TRUE" in capitals counts as on.
  const TCase cases[] = {
      {"", adpeReadOnly, false},
      {"w:edit=\"forms\" w:enforcement=\"1\"", adpeForms, true},
      {"w:edit=\"trackChanges\" w:enforcement=\"TRUE\"", adpeTrackChanges, true},
      {"w:edit=\"none\"", adpeNone, false},
      {"w:edit=\"bogus\"", adpeReadOnly, false},
  };
  for (const TCase& c : cases) {
    // Each row gets a new document, so protection left by the row before cannot make a later one
    // pass.
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    const std::string settings = WordPart("settings", "<w:documentProtection " + c.Attrs +
                                                          " w:cryptSpinCount=\"100000\" w:hash=\"h\" w:salt=\"s\"/>");
    Load(MakeDocx("<w:p/>", {{"word/settings.xml", settings, "settings", ""}}));
    // The document owns this object; the pointer is good only until the next row replaces Doc.
    const TQELDOPProtection* p = Doc->GetDOP()->FProtection.get();
    EXPECT_EQ(p->FEditing, c.Editing) << c.Attrs;
    EXPECT_EQ(p->FEnforcement, c.Enforced) << c.Attrs;
    EXPECT_EQ(p->FCryptSpinCount, 100000) << c.Attrs;
    EXPECT_EQ(p->FHash, u"h") << c.Attrs;
  }
}

TEST_F(DocxReaderFixture, ManagerNeverReadsExternalImagesByDefault)
{
  // No image folder is set here, so neither target may yield a picture, whether or not its name
  // ends like an image's.
  Load(MakeDocx("<w:p/>", {},
                {opctest::Rel("rIdX", kManagerImage, "file:///etc/passwd", "TargetMode=\"External\""),
                 opctest::Rel("rIdY", kManagerImage, "file:///etc/hostname.png", "TargetMode=\"External\"")}));
  EXPECT_EQ(Doc->GetPictures()->Count(), 0);
}

TEST(DocxManager, ExternalImagesOnlyFromTheAllowedFolder)
{
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/inside.png", ManagerPng());
  // Of the three targets only the first lies in the folder. The second starts with the folder's
  // path but climbs out: with dir /tmp/t it is /tmp/t/../t/../inside.png, which resolves to
  // /tmp/inside.png. A plain prefix comparison would let it through.
  const std::string pkg =
      MakeDocx("<w:p/>", {},
               {opctest::Rel("rIdIn", kManagerImage, "file:///" + dir + "/inside.png", "TargetMode=\"External\""),
                opctest::Rel("rIdUp", kManagerImage, "file:///" + dir + "/../" + dir.substr(dir.rfind('/') + 1) +
                                                         "/../inside.png",
                             "TargetMode=\"External\""),
                opctest::Rel("rIdEtc", kManagerImage, "file:///etc/passwd", "TargetMode=\"External\"")});
  // The manager works on these four objects through pointers and fills them while loading. They
  // are declared before it so that they outlive it.
  TQELDOP dop;
  TQELNumberings numberings;
  TQELHyperlinks links;
  TQELPictures pictures;
  TDocxManager manager(&dop, &numberings, &links, &pictures);
  // Set before the load, because the pictures are collected during LoadFromStream.
  manager.FExternalImageFolder = U16(dir);
  TReadOnlyMemoryStream s(pkg.data(), int64_t(pkg.size()));
  manager.LoadFromStream(s);
  ASSERT_EQ(pictures.Count(), 1);
  EXPECT_EQ(pictures.GetItems(0)->FRId, u"rIdIn");
}

TEST(DocxManager, PartsAreServedOnRequestAndMissingOnesAreNil)
{
  const std::string notes =
      WordPart("footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>");
  // The package has footnotes and one header, but no endnotes, comments or styles part; the null
  // results below rest on that.
  const std::string pkg = MakeDocx("<w:p/>", {{"word/footnotes.xml", notes, "footnotes", ""},
                                              {"word/header1.xml", WordPart("hdr", "<w:p/>"), "header", "rIdH"}});
  TQELDOP dop;
  TQELNumberings numberings;
  TQELHyperlinks links;
  TQELPictures pictures;
  TDocxManager manager(&dop, &numberings, &links, &pictures);
  TReadOnlyMemoryStream s(pkg.data(), int64_t(pkg.size()));
  manager.LoadFromStream(s);
  ASSERT_NE(manager.FDocument, nullptr);
  // Notes and headers are asked for after the load, each by its own call. A part the package
  // lacks, or an unknown header id, gives null and does not throw.
  auto fn = manager.ReadFootnotes();
  ASSERT_NE(fn, nullptr);
  ASSERT_NE(fn->GetFootnotes(), nullptr);
  EXPECT_EQ(fn->GetFootnotes()->Count(), 1);
  EXPECT_EQ(manager.ReadEndnotes(), nullptr);
  EXPECT_EQ(manager.ReadComments(), nullptr);
  EXPECT_NE(manager.ReadHeader(u"rIdH"), nullptr);
  EXPECT_EQ(manager.ReadHeader(u"rIdNone"), nullptr);
  EXPECT_EQ(manager.FDocxStyles, nullptr);
  // Despite its name the lookup is not limited to pictures: a header's id gives its target as
  // well, relative to the word folder. An unknown id gives an empty string.
  EXPECT_EQ(manager.FindPictTargetByRId(u"rIdH"), u"header1.xml");
  EXPECT_EQ(manager.FindPictTargetByRId(u"nothing"), u"");
  // A second load on the same manager is refused by the package.
  TReadOnlyMemoryStream again(pkg.data(), int64_t(pkg.size()));
  // The stream is new and stands at its start, so the exception comes from the manager having
  // loaded before, not from a stream already read to its end.
  EXPECT_THROW(manager.LoadFromStream(again), QELException);
}
