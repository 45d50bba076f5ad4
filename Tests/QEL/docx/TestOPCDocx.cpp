// The WordprocessingML package layout: a package written part by part and
// judged by unzip, Python's zipfile and xmllint; parts read back by
// relationship type and id; real documents; malformed files.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/docx/xpgQELParseContentType.h"
#include "TestSupport.h"

namespace {

using opctest::ContentTypesXml;
using opctest::EntryOf;
using opctest::ErrorOf;
using opctest::kOfficeDocument;
using opctest::kRelTypeBase;
using opctest::MakeZip;
using opctest::ReadZip;
using opctest::Rel;
using opctest::RelsXml;

// DocxXml puts the space before this declaration, so the text must not start with one.
const std::string kDocxW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Builds the smallest well-formed part: DocxXml("styles") gives the XML declaration and an empty
// w:styles element. The root name differs from part to part, so a reader returning the wrong part
// is noticed by comparing text.
std::string DocxXml(const std::string& ARoot)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + ARoot + " " + kDocxW + "/>";
}

// The single-part reads of TOPC_DOCX.
using TDocxRead = std::unique_ptr<TStream> (TOPC_DOCX::*)();
// Member pointers let a test run every reader in a loop as (d.*read)(). Headers and footers are
// left out because their readers need a relationship id.
const std::vector<TDocxRead>& DocxSingleReads()
{
  static const std::vector<TDocxRead> reads = {
      &TOPC_DOCX::ReadDocument, &TOPC_DOCX::ReadStyles,    &TOPC_DOCX::ReadNumbering,    &TOPC_DOCX::ReadSettings,
      &TOPC_DOCX::ReadTheme,    &TOPC_DOCX::ReadFootnotes, &TOPC_DOCX::ReadEndnotes,     &TOPC_DOCX::ReadComments,
      &TOPC_DOCX::ReadDocPropsCore, &TOPC_DOCX::ReadDocPropsApp};
  return reads;
}

// A TOPC_DOCX reading bytes it keeps alive.
struct TDocxPkg {
  // Members are initialised in the order of their declaration, so Bytes has to stay above In,
  // which takes its pointer and length. Docx comes last and is therefore destroyed before the
  // stream it reads.
  explicit TDocxPkg(std::string ABytes) : Bytes(std::move(ABytes)), In(Bytes.data(), int64_t(Bytes.size())) {}
  // Kept apart from the constructor so that a test can wrap only the opening in ErrorOf.
  void Open() { Docx.OpenRead(In, true); }
  std::string Bytes;
  TReadOnlyMemoryStream In;
  TOPC_DOCX Docx;
};

// A null stream becomes a visible text, so a missing part fails the comparison instead of crashing
// the test. The stream is used up and released here.
std::string DocxText(std::unique_ptr<TStream> AStream)
{
  return AStream ? AStream->ReadRemaining() : std::string("(none)");
}

// The order is fixed: create the item's stream, write, hand the stream back, then close the item.
// Closing ends the item's time as current item, so images belonging to this part have to be added
// before this call.
void DocxWritePart(TOPC_DOCX& ADocx, TOPCItem* AItem, const std::string& AXml)
{
  std::unique_ptr<TStream> s = ADocx.ItemCreateStream(AItem);
  s->WriteString(AXml);
  ADocx.ItemCloseStream(AItem, std::move(s));
  ADocx.ItemClose(AItem);
}

// Only the eight signature bytes are real PNG; the rest is filler. That is enough because the
// package code just has to carry the bytes unchanged.
const std::string& DocxPng()
{
  static const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01');
  return png;
}

// Every part kind of the layout, written as the part manager writes them.
std::string DocxWrittenPackage()
{
  // Declared before docx, so the output outlives the writer that holds on to it.
  TMemoryStream out;
  TOPC_DOCX docx;
  docx.OpenWrite(out, true);
  TOPCItem* doc = docx.CreateDocument();
  // The refused second call must leave the first document intact, since doc is written and used as
  // a parent afterwards.
  EXPECT_EQ(ErrorOf([&] { docx.CreateDocument(); }), "OPC already has a document");
  DocxWritePart(docx, doc, DocxXml("document"));
  TMemoryStream settings, theme, core, app, png;
  settings.WriteString(DocxXml("settings"));
  theme.WriteString("<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
  core.WriteString("<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/"
                   "2006/metadata/core-properties\"/>");
  app.WriteString("<?xml version=\"1.0\"?><Properties/>");
  png.WriteString(DocxPng());
  // Relationship ids are given out in the order of these calls: settings rId1, theme rId2, the
  // hyperlink rId3, styles rId4. The next test checks those ids, so moving a call here changes
  // what it finds.
  docx.AddSettings(settings);
  docx.AddTheme(theme);
  // An external target has no part in the archive. Its ampersand has to be escaped in the
  // relationships part and come back plain when read.
  docx.ItemCreateExternal(doc, U16(kRelTypeBase) + u"hyperlink", u"http://example.com/a?b=1&c=2");
  DocxWritePart(docx, docx.CreateStyles(), DocxXml("styles"));
  TOPCItem* numbering = docx.CreateNumbering();
  EXPECT_EQ(docx.FCurrItem, numbering);
  // AddImage attaches the picture to the current item, here numbering. This first use of image 1
  // also stores its bytes as a media part.
  docx.AddImage(1, u"png", &png);  // a picture bullet
  DocxWritePart(docx, numbering, DocxXml("numbering"));
  EXPECT_EQ(docx.FCurrItem, nullptr) << "closing a written item ends it being current";
  TOPCItem* header = docx.CreateHeader(1);
  // The header is current now, so the same image number gets a second relationship from another
  // parent, without a second copy of the bytes.
  TOPCItem* inHeader = docx.AddImage(1, u"png", &png);
  EXPECT_EQ(inHeader->FParent, header);
  DocxWritePart(docx, header, DocxXml("hdr"));
  // No item is open at this point, so the picture falls to the main document.
  TOPCItem* inBody = docx.AddImage(1, u"png", &png);
  EXPECT_EQ(inBody->FParent, doc);
  // A null stream is enough here because image 1 is already stored.
  EXPECT_EQ(docx.AddImage(1, u"png", nullptr), inBody) << "the same image again: the same relationship";
  DocxWritePart(docx, docx.CreateFooter(1), DocxXml("ftr"));
  DocxWritePart(docx, docx.CreateFootnotes(), DocxXml("footnotes"));
  DocxWritePart(docx, docx.CreateEndnotes(), DocxXml("endnotes"));
  DocxWritePart(docx, docx.CreateComments(), DocxXml("comments"));
  docx.AddDocPropsCore(core);
  docx.AddDocPropsApp(app);
  // Has to come before the bytes are taken: the expected entry list has the content types and the
  // relationship parts after docProps/app.xml, the last part added.
  docx.Close();
  EXPECT_EQ(docx.FDocument, nullptr);
  return out.AsString();
}

// Entries no Default or Override of "[Content_Types].xml" covers.
std::vector<std::string> DocxUncovered(const opctest::TEntries& AEntries)
{
  xpgQELParseContentType::TXPGDocContentType types;
  const std::string xml = EntryOf(AEntries, "[Content_Types].xml");
  // The stream is built over xml's buffer, so xml has to stay alive until loading is done.
  TReadOnlyMemoryStream s(xml.data(), int64_t(xml.size()));
  types.LoadFromStream(s);
  std::vector<std::string> uncovered;
  // A made-up entry is returned rather than an empty list, because empty means that everything is
  // covered.
  if (!types.GetTypes()) return {"(no Types element)"};
  for (const auto& [name, data] : AEntries) {
    if (name == "[Content_Types].xml") continue;
    bool covered = false;
    // Overrides name a part with a leading slash and archive entries have none, so it is added
    // before comparing.
    const auto* t = types.GetTypes();
    for (int32_t i = 0; i < t->FOverrideXpgList->Count(); ++i)
      covered = covered || SameText(t->FOverrideXpgList->GetItems(i)->FPartName, U16("/" + name));
    // The last dot of the whole name counts, so "_rels/.rels" and "word/_rels/document.xml.rels"
    // both have the extension "rels". A name without a dot gets an empty extension.
    const size_t dot = name.rfind('.');
    const std::u16string ext = dot == std::string::npos ? u"" : U16(name.substr(dot + 1));
    for (int32_t i = 0; i < t->FDefaultXpgList->Count(); ++i)
      covered = covered || SameText(t->FDefaultXpgList->GetItems(i)->FExtension, ext);
    if (!covered) uncovered.push_back(name);
  }
  return uncovered;
}

// Tools that share no code with the writer judge the archive, so a mistake made alike in our
// writer and our reader would still show.
TEST(OPCDocx, WrittenPackagePassesUnzipZipfileAndXmllint)
{
  const std::string bytes = DocxWrittenPackage();
  const opctest::TEntries entries = ReadZip(bytes);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  // The order matters too. The image stands before numbering.xml because it is added while
  // numbering is open but before that part's own stream is created.
  const std::vector<std::string> want = {
      "word/document.xml", "word/settings.xml", "word/theme/theme1.xml", "word/styles.xml", "word/media/image1.png",
      "word/numbering.xml", "word/header1.xml", "word/footer1.xml", "word/footnotes.xml", "word/endnotes.xml",
      "word/comments.xml", "docProps/core.xml", "docProps/app.xml", "[Content_Types].xml", "_rels/.rels",
      "word/_rels/document.xml.rels", "word/_rels/numbering.xml.rels", "word/_rels/header1.xml.rels"};
  EXPECT_EQ(names, want) << "one media part for three relationships";
  EXPECT_EQ(DocxUncovered(entries), std::vector<std::string>());

  const std::string dir = qeltest::TempDir();
  const std::string path = dir + "/written.docx";
  qeltest::WriteFile(path, bytes);
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const qeltest::ProgramResult test = qeltest::RunProgram({"unzip", "-t", path});
  EXPECT_TRUE(test.Succeeded()) << test.Describe() << test.Out;
  // testzip returns the name of the first damaged entry or None, which the script turns into exit
  // code 1 or 0. An archive that Python cannot open raises an exception and fails as well.
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nsys.exit(1 if z.testzip() else 0)\n", path});
  EXPECT_TRUE(py.Succeeded()) << py.Describe();
  const std::string parts = dir + "/parts";
  const qeltest::ProgramResult unpack = qeltest::RunProgram({"unzip", "-q", "-o", path, "-d", parts});
  ASSERT_TRUE(unpack.Succeeded()) << unpack.Describe();
  for (const std::string& name : names) {
    // The length test comes first because size() - 5 would wrap around for a shorter name and make
    // substr throw. Only the image is skipped here.
    if (name.size() < 5 || (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels")) continue;
    // This checks that each part is well formed, not that it follows a schema.
    const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", parts + "/" + name});
    EXPECT_TRUE(lint.Succeeded()) << name << ": " << lint.Describe() << "\n" << EntryOf(entries, name);
  }
  const std::string rels = EntryOf(entries, "word/_rels/document.xml.rels");
  // The pieces are matched as plain text, so they also fix the order of the attributes as Target,
  // Type, Id.
  for (const std::string& r : {"Target=\"settings.xml\" Type=\"" + kRelTypeBase + "settings\" Id=\"rId1\"",
                               "Target=\"theme/theme1.xml\" Type=\"" + kRelTypeBase + "theme\" Id=\"rId2\"",
                               "TargetMode=\"External\" Target=\"http://example.com/a?b=1&amp;c=2\" Type=\"" +
                                   kRelTypeBase + "hyperlink\" Id=\"rId3\"",
                               "Target=\"styles.xml\" Type=\"" + kRelTypeBase + "styles\" Id=\"rId4\""})
    EXPECT_NE(rels.find(r), std::string::npos) << r << "\n" << rels;
}

// Reads the package of DocxWrittenPackage again. The readers share FCurrItem and FResultList, so
// the order of the calls below is part of what is tested.
TEST(OPCDocx, WrittenPartsReadBackByTypeAndId)
{
  TDocxPkg p(DocxWrittenPackage());
  p.Open();
  TOPC_DOCX& d = p.Docx;
  ASSERT_NE(d.FDocument, nullptr);
  EXPECT_EQ(d.FDocument->AbsoluteTarget(), u"word/document.xml");
  EXPECT_EQ(DocxText(d.ReadDocument()), DocxXml("document"));
  EXPECT_EQ(DocxText(d.ReadStyles()), DocxXml("styles"));
  EXPECT_NE(d.FStyles, nullptr);
  EXPECT_EQ(DocxText(d.ReadSettings()), DocxXml("settings"));
  EXPECT_NE(DocxText(d.ReadTheme()).find("a:theme"), std::string::npos);
  EXPECT_EQ(DocxText(d.ReadFootnotes()), DocxXml("footnotes"));
  EXPECT_EQ(DocxText(d.ReadEndnotes()), DocxXml("endnotes"));
  EXPECT_EQ(DocxText(d.ReadComments()), DocxXml("comments"));
  EXPECT_NE(DocxText(d.ReadDocPropsCore()).find("coreProperties"), std::string::npos);
  EXPECT_NE(DocxText(d.ReadDocPropsApp()).find("Properties"), std::string::npos);

  // The picture bullets hang on the numbering part, which is only known once ReadNumbering has
  // found it.
  EXPECT_FALSE(d.ReadNumberingImages()) << "before ReadNumbering";
  EXPECT_EQ(DocxText(d.ReadNumbering()), DocxXml("numbering"));
  ASSERT_TRUE(d.ReadNumberingImages());
  EXPECT_EQ(d.FResultList->Count(), 1);
  ASSERT_TRUE(d.ReadDocImages());
  // Each search fills FResultList anew: it holds 1 after numbering, document and headers in turn,
  // where adding up would give 3. Take what you need from it before the next search.
  ASSERT_EQ(d.FResultList->Count(), 1);
  EXPECT_EQ(d.FResultList->GetItems(0)->AbsoluteTarget(), u"word/media/image1.png");
  EXPECT_EQ(DocxText(d.ItemReadStream(d.FResultList->GetItems(0))), DocxPng());
  ASSERT_TRUE(d.ReadHeaderFooterImages());
  EXPECT_EQ(d.FResultList->Count(), 1);

  ASSERT_TRUE(d.FindHeaders());
  // The id is copied, because FindFooters on the next line reuses the result list.
  const std::u16string headerId = d.FResultList->GetItems(0)->GetId();
  EXPECT_TRUE(d.FindFooters());
  EXPECT_EQ(DocxText(d.ReadHeader(headerId)), DocxXml("hdr"));
  EXPECT_EQ(d.FCurrItem->AbsoluteTarget(), u"word/header1.xml");
  // An unknown id gives null, not an error, and also clears the current item left by the header
  // just read.
  EXPECT_EQ(d.ReadHeader(u"rId99"), nullptr);
  EXPECT_EQ(d.FCurrItem, nullptr);
  // This id exists but belongs to a header, and that counts as an error, unlike an id that is not
  // there at all. The message is compared letter for letter.
  EXPECT_EQ(ErrorOf([&] { d.ReadFooter(headerId); }),
            "OPC Item is not of excpected type \"" + kRelTypeBase + "footer\"");

  TStringList links;
  EXPECT_TRUE(d.ReadHyperlinks(links));
  ASSERT_EQ(links.Count(), 1);
  // Each link is one string: relationship id, semicolon, then the target with its ampersand
  // unescaped.
  EXPECT_EQ(links[0], u"rId3;http://example.com/a?b=1&c=2");
  std::u16string name = u"x";
  EXPECT_EQ(d.ReadImage(u"rId1", name), nullptr);
  d.Close();
  EXPECT_EQ(d.FState, opcsClosed);
}

// Makes a package of just the content types and the root relationships, plus the given entries.
// The targets need not exist, which lets a test separate finding a document from reading it.
std::string DocxMadePackage(const std::vector<std::string>& ARootRels, const opctest::TEntries& AMore = {})
{
  opctest::TEntries entries = {{"[Content_Types].xml", ContentTypesXml()}, {"_rels/.rels", RelsXml(ARootRels)}};
  entries.insert(entries.end(), AMore.begin(), AMore.end());
  return MakeZip(entries);
}

TEST(OPCDocx, TheMainDocumentIsFoundByItsRelationshipAlone)
{
  // An empty Error means that opening succeeds. The second row has the usual path under the wrong
  // type and fails; the fourth has an unusual path under the right type and opens.
  struct {
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {DocxMadePackage({}), "Can not find document in OPC"},
      {DocxMadePackage({Rel("rId1", kRelTypeBase + "styles", "word/document.xml")}), "Can not find document in OPC"},
      {DocxMadePackage({Rel("rId1", kOfficeDocument, "a.xml"), Rel("rId2", kOfficeDocument, "b.xml")}),
       "More than one document in OPC"},
      {DocxMadePackage({Rel("rId1", kOfficeDocument, "body/main.xml")},
                       {{"body/main.xml", "<main/>"},
                        {"body/_rels/main.xml.rels", RelsXml({Rel("rId1", kRelTypeBase + "styles", "s.xml"),
                                                              Rel("rId2", kRelTypeBase + "styles", "t.xml")})}}),
       ""},
  };
  for (auto& c : cases) {
    TDocxPkg p(c.Bytes);
    EXPECT_EQ(ErrorOf([&] { p.Open(); }), c.Error);
  }
  // A document part under any name is the document; two styles
  // relationships make the styles lookup fail.
  TDocxPkg p(cases[3].Bytes);
  p.Open();
  EXPECT_EQ(DocxText(p.Docx.ReadDocument()), "<main/>");
  // The duplicate is noticed when styles are looked up, not on opening. A lookup thus has three
  // outcomes: null for no relationship, the part for one, an exception for two.
  EXPECT_EQ(ErrorOf([&] { p.Docx.ReadStyles(); }),
            "OPC: only one item of type " + kRelTypeBase + "styles excpected");
  EXPECT_EQ(p.Docx.ReadNumbering(), nullptr);
}

// Real documents: what their packages hold, found through relationships.
TEST(OPCDocx, RealDocumentsOpenWithTheirParts)
{
  {
    TDocxPkg p(qeltest::ReadFile(qeltest::DataPath("corpus/docx/oxpt-HC031-Complicated-Document.docx")));
    p.Open();
    TOPC_DOCX& d = p.Docx;
    EXPECT_EQ(d.FDocument->AbsoluteTarget(), u"word/document.xml");
    EXPECT_EQ(d.FDocument->Count(), 18);
    EXPECT_NE(DocxText(d.ReadDocument()).find("w:document"), std::string::npos);
    // The readers return null for a part that is not there, so this demands all ten kinds in one
    // real file.
    for (const TDocxRead read : DocxSingleReads()) EXPECT_NE((d.*read)(), nullptr);
    ASSERT_TRUE(d.FindHeaders());
    EXPECT_EQ(d.FResultList->Count(), 3);
    ASSERT_TRUE(d.FindFooters());
    EXPECT_EQ(d.FResultList->Count(), 3);
    EXPECT_NE(DocxText(d.ReadHeader(u"rId12")).find("w:hdr"), std::string::npos);
    EXPECT_NE(DocxText(d.ReadFooter(u"rId14")).find("w:ftr"), std::string::npos);
    TStringList links;
    ASSERT_TRUE(d.ReadHyperlinks(links));
    EXPECT_EQ(links[0], u"rId8;http://www.ericwhite.com");
    // customXml is reached with "../" and has relationships of its own.
    TOPCItem* custom = d.FDocument->Find(u"rId1");
    ASSERT_NE(custom, nullptr);
    // A target is resolved against the folder of the part that relates it: from word/,
    // "../customXml/item1.xml" becomes customXml/item1.xml. The properties part below is resolved
    // from customXml/ in turn.
    EXPECT_EQ(custom->AbsoluteTarget(), u"customXml/item1.xml");
    ASSERT_EQ(custom->Count(), 1);
    EXPECT_EQ(custom->GetItems(0)->AbsoluteTarget(), u"customXml/itemProps1.xml");
    // FindOverride expects the leading slash that AbsoluteTarget leaves off, and an index of 0 or
    // more means found.
    EXPECT_GE(d.FContentTypes->FindOverride(u"/word/document.xml"), 0);
    EXPECT_GE(d.FContentTypes->FindOverride(u"/word/styles.xml"), 0);
  }
  {
    // The document is "/word/document2.xml" (an absolute target).
    TDocxPkg p(qeltest::ReadFile(qeltest::DataPath("docx/package/pandoc-alternate_document_path.docx")));
    p.Open();
    // A target starting with a slash counts from the package root, so it must not become
    // word/word/document2.xml.
    EXPECT_EQ(p.Docx.FDocument->AbsoluteTarget(), u"word/document2.xml");
    EXPECT_NE(DocxText(p.Docx.ReadDocument()).find("w:body"), std::string::npos);
    EXPECT_NE(p.Docx.ReadStyles(), nullptr);
  }
  for (const char* file : {"corpus/docx/mammoth-utf8-bom.docx", "docx/package/d2p-google_docs.docx"}) {
    SCOPED_TRACE(file);
    TDocxPkg p(qeltest::ReadFile(qeltest::DataPath(file)));
    p.Open();
    EXPECT_NE(DocxText(p.Docx.ReadDocument()).find("document"), std::string::npos);
    EXPECT_NE(p.Docx.ReadStyles(), nullptr);
    EXPECT_NE(p.Docx.ReadNumbering(), nullptr);
  }
}

// Malformed files (copies of the shared corpus's, see
// Tests/data/docx/package/SOURCES.md): clear errors.
TEST(OPCDocx, MalformedFilesGiveClearErrors)
{
  // Error is the whole expected message, and empty means that Open has to succeed in spite of the
  // damage.
  struct {
    const char* File;
    const char* Error;
  } cases[] = {
      // No central directory, every entry whole: read from the local headers.
      {"docx/package/poi-truncated62886.docx", ""},
      {"docx/package/poi-clusterfuzz-POIXWPFFuzzer-5313273089884160.docx", "Invalid ZIP archive: Not a zip archive"},
      {"corpus/malformed/tika-testWORD_truncated.docx", "Invalid ZIP archive: Not a zip archive"},
      {"corpus/malformed/tika-testODTnotaZipFile.odt", "Invalid ZIP archive: Not a zip archive"},
      // Its one "document" is a theme manager part: the package opens, the
      // part reader refuses it later.
      {"corpus/malformed/poi-stress025.docx", ""},
  };
  for (const auto& c : cases) {
    TDocxPkg p(qeltest::ReadFile(qeltest::DataPath(c.File)));
    // Checked first, so that a test file that could not be read is not taken for a malformed
    // package.
    ASSERT_FALSE(p.Bytes.empty()) << c.File;
    EXPECT_EQ(ErrorOf([&] { p.Open(); }), c.Error) << c.File;
  }
}

// A quick local check over every package of the shared corpus (not part of
// the suite: run with --gtest_also_run_disabled_tests); prints the totals.
TEST(OPCDocx, DISABLED_SharedCorpusTotals)
{
  // The corpus is looked for beside the source folder; without it the check below stops the test.
  const std::string folder = std::string(QEL_SOURCE_DIR) + "/../shared/corpus/docx";
  const std::vector<std::string> files = opctest::FilesIn(folder, {".docx", ".docm", ".dotx"});
  ASSERT_FALSE(files.empty()) << folder;
  int opened = 0, relationships = 0, parts = 0, external = 0, missing = 0, contentTypes = 0, images = 0, headers = 0;
  std::map<std::string, int> errors;
  for (const std::string& f : files) {
    TDocxPkg p(qeltest::ReadFile(folder + "/" + f));
    // One ErrorOf covers all the work on a file. An exception ends that file only, but what it had
    // already added to the totals stays, while opened counts just the files that got through to
    // the end.
    const std::string error = ErrorOf([&] {
      p.Open();
      TOPC_DOCX& d = p.Docx;
      // The streams are read to their end so that damage inside a part shows up, not only a part
      // that is missing.
      for (const TDocxRead read : DocxSingleReads())
        if (std::unique_ptr<TStream> s = (d.*read)()) s->ReadRemaining();
      if (d.ReadDocImages()) images += d.FResultList->Count();
      if (d.ReadHeaderFooterImages()) images += d.FResultList->Count();
      if (d.FindHeaders()) headers += d.FResultList->Count();
      // Walks the relationship tree from the package root with a list used as a stack, so deep
      // nesting costs no recursion.
      std::vector<TOPCItem*> todo{d.FRoot.get()};
      while (!todo.empty()) {
        TOPCItem* item = todo.back();
        todo.pop_back();
        for (int32_t i = 0; i < item->Count(); ++i) {
          TOPCItem* child = item->GetItems(i);
          ++relationships;
          // Tested before the archive lookup, because an external target has no entry there and
          // would be counted as missing.
          if (child->FTargetMode == otmExternal) ++external;
          else if (d.FZIP->Find(child->AbsoluteTarget()) >= 0) ++parts;
          else ++missing;
          todo.push_back(child);
        }
      }
      contentTypes += d.FContentTypes->Count();
      ++opened;
    });
    if (!error.empty()) {
      // Files are grouped by message, so one cause shared by many packages becomes one line with a
      // count.
      errors[error]++;
      std::printf("  %s: %s\n", f.c_str(), error.c_str());
    }
  }
  // The totals are printed and not checked: a package that fails to open is reported but does not
  // fail the test.
  std::printf("packages %zu, opened %d; relationships %d: parts found %d, external %d, part missing %d; "
              "content types %d; images %d; headers %d\n",
              files.size(), opened, relationships, parts, external, missing, contentTypes, images, headers);
  for (const auto& [e, n] : errors) std::printf("  %dx %s\n", n, e.c_str());
}

}  // namespace
