// The package model: targets and part names, ids, reading the relationship
// tree (cycles, fan-out, depth), content types, writing a package and the
// errors of the container.
#include "QEL/docx/QELReadWriteOPC5.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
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

// A container opened for reading on bytes it keeps alive.
struct TPkgReader {
  // Bytes is declared before In, so the string has reached its final place before the stream takes
  // its address and length. Keep that order: members are built in the order of declaration,
  // whatever the initializer list says, and destroyed in reverse, so the container goes first and
  // the bytes last.
  explicit TPkgReader(std::string ABytes) : Bytes(std::move(ABytes)), In(Bytes.data(), int64_t(Bytes.size())) {}
  // Kept apart from the constructor so that a test can catch the error of a failed open and still
  // inspect the container afterwards.
  void Open() { Container.OpenRead(In, true); }
  std::string Bytes;
  TReadOnlyMemoryStream In;
  TOPCContainer Container;
};

// Items of the tree, depth first, as "indent target (absolute)" lines.
std::vector<std::string> PkgTree(TOPCContainer& AContainer)
{
  // The dump goes through a file because DebugDump takes a file name. The name is the same for
  // each call, so the text has to be read back before another tree is dumped.
  const std::string path = qeltest::TempDir() + "/tree.txt";
  AContainer.DebugDump(U16(path));
  std::vector<std::string> lines;
  std::string text = qeltest::ReadFile(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text. Then start becomes size + 1 and
    // the loop ends; after a closing line feed start equals size, so no empty line is added.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Removes the carriage return of a CR LF ending, so the expected lines hold on either kind of
    // line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Targets of a chain of parts, each relative to the one before it: the
// part names they resolve to, and the names of their relationships parts.
TEST(OPCPackage, TargetsResolveToPartNames)
{
  // Path is the folder as written in the target, "../" and leading slash included, while Absolute
  // and Folder are resolved against the ancestors and carry no leading slash. Rels is Folder, then
  // "_rels/", then the name with ".rels" added.
  struct {
    std::vector<std::u16string> Chain;
    const char16_t* Path;
    const char16_t* Name;
    const char16_t* Absolute;
    const char16_t* Folder;
    const char16_t* Rels;
  } cases[] = {
      {{u"word/document.xml"}, u"word", u"document.xml", u"word/document.xml", u"word", u"word/_rels/document.xml.rels"},
      {{u"/word/document.xml"}, u"/word", u"document.xml", u"word/document.xml", u"word", u"word/_rels/document.xml.rels"},
      {{u"document.xml"}, u"", u"document.xml", u"document.xml", u"", u"_rels/document.xml.rels"},
      {{u"/document.xml"}, u"", u"document.xml", u"document.xml", u"", u"_rels/document.xml.rels"},
      {{u"word/document.xml", u"styles.xml"}, u"", u"styles.xml", u"word/styles.xml", u"word", u"word/_rels/styles.xml.rels"},
      {{u"word/document.xml", u"media/image1.png"}, u"media", u"image1.png", u"word/media/image1.png", u"word/media",
       u"word/media/_rels/image1.png.rels"},
      {{u"word/document.xml", u"../customXml/item1.xml"}, u"../customXml", u"item1.xml", u"customXml/item1.xml",
       u"customXml", u"customXml/_rels/item1.xml.rels"},
      {{u"word/document.xml", u"../x.xml"}, u"..", u"x.xml", u"x.xml", u"", u"_rels/x.xml.rels"},
      {{u"word/document.xml", u"header1.xml", u"media/image2.png"}, u"media", u"image2.png", u"word/media/image2.png",
       u"word/media", u"word/media/_rels/image2.png.rels"},
      {{u"a/b/c.xml", u"../../d/../e.xml"}, u"../../d/..", u"e.xml", u"e.xml", u"", u"_rels/e.xml.rels"},
      // An ancestor with an absolute folder decides where its relationships point.
      {{u"word/document.xml", u"/word/header1.xml", u"media/image1.png"}, u"media", u"image1.png",
       u"word/media/image1.png", u"word/media", u"word/media/_rels/image1.png.rels"},
      // A "../" at the very start stays (such a name is never in an archive).
      {{u"../outside.xml"}, u"..", u"outside.xml", u"../outside.xml", u"..", u"../_rels/outside.xml.rels"},
  };
  for (const auto& c : cases) {
    TOPCContainer container;
    TOPCItem* item = container.FRoot.get();
    // The first target hangs below the root and each later one below the item just added. For
    // "a/b/c.xml" followed by "../../d/../e.xml", the folder goes from a/b to a, to the top, into
    // d and back to the top, which leaves "e.xml".
    for (const std::u16string& target : c.Chain) item = item->AddNew(u"t", target);
    SCOPED_TRACE(U8(c.Chain.back()));
    EXPECT_EQ(item->FPath, c.Path);
    EXPECT_EQ(item->FName, c.Name);
    EXPECT_EQ(item->AbsoluteTarget(), c.Absolute);
    EXPECT_EQ(item->AbsolutePath(), c.Folder);
    EXPECT_EQ(item->MakeFilename_rels(), c.Rels);
    // GetTarget joins FPath and FName again. For "/document.xml" the folder is empty, so the slash
    // is lost, while "/word/document.xml" keeps its slash because FPath holds "/word".
    EXPECT_EQ(item->GetTarget(), c.Chain.back() == u"/document.xml" ? u"document.xml" : c.Chain.back());
  }
  TOPCContainer container;
  // The root has an empty name, so the usual pattern of folder, "_rels/", name and ".rels" yields
  // "_rels/.rels" for the package itself.
  EXPECT_EQ(container.FRoot->MakeFilename_rels(), u"_rels/.rels");
  EXPECT_TRUE(container.FRoot->IsRoot());
  EXPECT_EQ(container.FRoot->GetId(), u"");
}

// Parent steps are resolved in time linear in the target's length.
TEST(OPCPackage, LongTargetsResolveQuickly)
{
  TOPCContainer container;
  std::u16string target = u"a/";
  // Each round adds a step down and a step back up, giving a target of about a million characters
  // that still resolves to two segments. No time is asserted: resolving that rescans the text for
  // each parent step would show only as a very slow run.
  for (int i = 0; i < 200000; ++i) target += u"b/../";
  target += u"c.xml";
  TOPCItem* item = container.FRoot->AddNew(u"t", target);
  EXPECT_EQ(item->AbsoluteTarget(), u"a/c.xml");
}

// Covers children added by hand rather than read from a package: how ids are handed out, when an
// item is shared, and how the different lookups treat case and missing entries.
TEST(OPCPackage, IdsAndChildren)
{
  TOPCContainer container;
  TOPCItem* root = container.FRoot.get();
  TOPCItem* a = root->AddNew(u"ta", u"a.xml");
  TOPCItem* b = root->AddNew(u"tb", u"b.xml");
  // Only the target decides, so the differing type "other" is ignored and the first item comes
  // back. The call uses up no id either: the next new item below gets rId3.
  EXPECT_EQ(root->AddNew(u"other", u"a.xml"), a) << "the same target: the same item";
  EXPECT_EQ(a->GetId(), u"rId1");
  EXPECT_EQ(b->GetId(), u"rId2");
  // External targets are not merged. Two links to the same address become two items with ids of
  // their own, so each can be referred to separately.
  TOPCItem* x1 = root->AddNewExternal(u"link", u"http://example.com/a/b");
  TOPCItem* x2 = root->AddNewExternal(u"link", u"http://example.com/a/b");
  EXPECT_NE(x1, x2);
  EXPECT_EQ(x1->GetId(), u"rId3");
  EXPECT_EQ(x2->GetId(), u"rId4");
  // An external address is not split at its slashes: all of it is the name, and the folder stays
  // empty.
  EXPECT_EQ(x1->FName, u"http://example.com/a/b");
  EXPECT_EQ(x1->FPath, u"");
  EXPECT_EQ(x1->FTargetMode, otmExternal);
  EXPECT_EQ(a->FState, opcsWrite);

  EXPECT_EQ(root->Find(u"RID2"), b) << "ids are compared without regard to case";
  EXPECT_EQ(root->Find(u"rId9"), nullptr);
  // The lookup by id gives the target text directly, and an empty string for an unknown id, where
  // Find gives null.
  EXPECT_EQ(root->FindTarget(u"rId1"), u"a.xml");
  EXPECT_EQ(root->FindTarget(u"rId9"), u"");
  EXPECT_EQ(root->FindByTarget(u"b.xml"), b);
  // Targets are compared exactly, unlike ids, so "B.xml" does not find "b.xml".
  EXPECT_EQ(root->FindByTarget(u"B.xml"), nullptr);
  TOPCItemList list;
  // The last argument empties the list first. The result tells whether the list holds anything
  // afterwards, not whether this call added something, which is why the search for "nothing"
  // succeeds on the two links left in the list and fails once they are cleared.
  EXPECT_TRUE(root->FindByType(u"link", list, true));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(root->FindByType(u"nothing", list, false)) << "items already in the list count";
  EXPECT_FALSE(root->FindByType(u"nothing", list, true));
  EXPECT_EQ(root->FindByType(u"tb"), b);
  EXPECT_EQ(root->FindByType(u"nothing"), nullptr);
  // Without a list the caller expects a single item: none gives null, one gives the item, and the
  // two links raise an error instead of the first being picked.
  EXPECT_EQ(ErrorOf([&] { root->FindByType(u"link"); }), "OPC: only one item of type link excpected");

  root->CheckoutAll();
  EXPECT_TRUE(a->FCheckedOut && x2->FCheckedOut);
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
}

// Builds the smallest package that opens: content types and root relationships first, then the
// entries of AMore in their order. Parts named in relationships are not added by themselves, so a
// test can leave them out on purpose.
std::string PkgMinimal(const std::vector<std::string>& ARootRels, const opctest::TEntries& AMore = {})
{
  opctest::TEntries entries = {{"[Content_Types].xml", ContentTypesXml()}, {"_rels/.rels", RelsXml(ARootRels)}};
  entries.insert(entries.end(), AMore.begin(), AMore.end());
  return MakeZip(entries);
}

TEST(OPCPackage, ReadsTheTreeDepthFirstWithIdsAndModes)
{
  // Several targets have no entry in the archive. Even header1.xml is absent while its
  // relationships part is there, and its image is listed all the same: the tree is built from
  // relationships parts alone.
  TPkgReader r(PkgMinimal(
      {Rel("rId1", kOfficeDocument, "word/document.xml"), Rel("R9", "x", "docProps/app.xml")},
      {{"word/document.xml", "<w:document/>"},
       {"word/_rels/document.xml.rels",
        RelsXml({Rel("rId5", kRelTypeBase + "styles", "styles.xml"),
                 Rel("rId6", kRelTypeBase + "hyperlink", "http://a.example/x/y", "TargetMode=\"External\""),
                 Rel("rId7", kRelTypeBase + "header", "header1.xml")})},
       {"word/_rels/header1.xml.rels", RelsXml({Rel("rId1", kRelTypeBase + "image", "media/image1.png")})}}));
  r.Open();
  const std::vector<std::string> want = {
      "word/document.xml (word/document.xml)",
      "  styles.xml (word/styles.xml)",
      "  http://a.example/x/y (http://a.example/x/y)",
      "  header1.xml (word/header1.xml)",
      "    media/image1.png (word/media/image1.png)",
      "docProps/app.xml (docProps/app.xml)",
  };
  EXPECT_EQ(PkgTree(r.Container), want);
  TOPCItem* doc = r.Container.FRoot->Find(u"rId1");
  ASSERT_NE(doc, nullptr);
  // Opening the package reads the tree but opens no part, so each item starts closed although the
  // container itself is in the read state.
  EXPECT_EQ(doc->FState, opcsClosed);
  EXPECT_EQ(doc->Find(u"rId6")->FTargetMode, otmExternal);
  EXPECT_EQ(doc->Find(u"rId5")->FTargetMode, otmInternal);
  // Ids from a file are kept as they are, so "R9" is not renumbered to fit the rId pattern, and
  // items keep the order of the file.
  EXPECT_EQ(r.Container.FRoot->GetItems(1)->GetId(), u"R9");
  EXPECT_EQ(r.Container.FState, opcsRead);

  // Data of parts; missing parts fail only when their data is asked for.
  std::unique_ptr<TStream> s = r.Container.ItemOpenStream(doc);
  EXPECT_EQ(s->ReadRemaining(), "<w:document/>");
  EXPECT_EQ(ErrorOf([&] { r.Container.ItemReadStream(doc->Find(u"rId5")); }),
            "Can not find file word/styles.xml in ZIP");
  EXPECT_EQ(ErrorOf([&] { r.Container.ItemOpenStream(doc->Find(u"rId6")); }),
            "OPC Item \"http://a.example/x/y\" is external: it has no data in the package");
  EXPECT_EQ(ErrorOf([&] { r.Container.OpenRead(r.In, true); }), "OPC is allready open");
}

// The two parts are not equally necessary: without "_rels/.rels" the package opens with an empty
// tree, but without "[Content_Types].xml" opening fails.
TEST(OPCPackage, PackagesWithoutRelationshipsOrContentTypes)
{
  TPkgReader noRels(MakeZip({{"[Content_Types].xml", ContentTypesXml()}, {"word/document.xml", "<x/>"}}));
  noRels.Open();
  EXPECT_EQ(noRels.Container.FRoot->Count(), 0);
  EXPECT_EQ(noRels.Container.FContentTypes->Count(), 2);

  TPkgReader noTypes(MakeZip({{"_rels/.rels", RelsXml({})}}));
  EXPECT_EQ(ErrorOf([&] { noTypes.Open(); }), "Can not find file [Content_Types].xml in ZIP");
  EXPECT_EQ(noTypes.Container.FState, opcsRead) << "a failed open leaves the container open";
  // Asking for the content types as a stream gives null when the entry is absent, whereas opening
  // raised an error for the same absence.
  EXPECT_EQ(noTypes.Container.ReadContentType(), nullptr);
}

// Relationships leading back to a part on the current path are listed but
// not followed again: a cycle ends after one round.
TEST(OPCPackage, RelationshipCyclesEnd)
{
  TPkgReader r(PkgMinimal(
      {Rel("rId1", kOfficeDocument, "a.xml"), Rel("rId2", "self", "")},
      {{"a.xml", "<a/>"},
       {"_rels/a.xml.rels", RelsXml({Rel("rId1", "t", "b.xml"), Rel("rId2", "t", "a.xml")})},
       {"b.xml", "<b/>"},
       {"_rels/b.xml.rels", RelsXml({Rel("rId1", "t", "a.xml"), Rel("rId2", "t", "/b.xml")})}}));
  r.Open();
  // The path a.xml, b.xml is followed once; below b.xml both targets are already on the path and
  // get no children. The empty target prints as " ()": its relationships part would be
  // "_rels/.rels", the one already being read.
  const std::vector<std::string> want = {
      "a.xml (a.xml)",
      "  b.xml (b.xml)",
      "    a.xml (a.xml)",
      "    b.xml (b.xml)",
      "  a.xml (a.xml)",
      " ()",
  };
  EXPECT_EQ(PkgTree(r.Container), want);
}

// Relationships parts that point at each other many times over multiply the
// items of the tree: the item limit stops them, and each relationships part
// is parsed only once on the way.
TEST(OPCPackage, FanOutHitsTheItemLimit)
{
  // Parts p0 to p7 each hold ten relationships to the next part, with different ids but the same
  // target. Unlike AddNew, reading does not merge them, so the items grow tenfold per level: 10,
  // 100 and so on up to 10^8 for p8.xml.
  opctest::TEntries more;
  for (int level = 0; level < 8; ++level) {
    std::vector<std::string> rels;
    for (int i = 0; i < 10; ++i)
      rels.push_back(Rel("rId" + std::to_string(i), "t", "p" + std::to_string(level + 1) + ".xml"));
    more.push_back({"p" + std::to_string(level) + ".xml", "<p/>"});
    more.push_back({"_rels/p" + std::to_string(level) + ".xml.rels", RelsXml(rels)});
  }
  TPkgReader r(PkgMinimal({Rel("rId1", kOfficeDocument, "p0.xml")}, more));
  qeltest::TLimitGuard guard;
  // The exception is caught by its own type here, so that any other error escapes and fails the
  // test; ErrorOf is used where the text alone matters.
  try {
    r.Open();
    ADD_FAILURE() << "10^8 relationships were read";
  } catch (const EQELLimitError& e) {
    EXPECT_NE(std::string(e.what()).find("Package has more than 100000 relationships"), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::PackageItems));

  qeltest::TLimitGuard lower(TQELLimit::PackageItems, 50);
  // A new container is needed, because the failed open above leaves the first one in the open
  // state, where another OpenRead raises an error. The new stream reads the bytes that r still
  // owns.
  TOPCContainer small;
  TReadOnlyMemoryStream in(r.Bytes.data(), int64_t(r.Bytes.size()));
  EXPECT_NE(ErrorOf([&] { small.OpenRead(in, true); }).find("Package has more than 50 relationships"),
            std::string::npos);
}

TEST(OPCPackage, DeepChainsHitTheDepthLimit)
{
  opctest::TEntries more;
  // Forty parts, each with one relationship to the next, so the tree is a single line. The last
  // target, p40.xml, has neither data nor relationships and ends it.
  for (int level = 0; level < 40; ++level) {
    more.push_back({"p" + std::to_string(level) + ".xml", "<p/>"});
    more.push_back({"_rels/p" + std::to_string(level) + ".xml.rels",
                    RelsXml({Rel("rId1", "t", "p" + std::to_string(level + 1) + ".xml")})});
  }
  const std::string bytes = PkgMinimal({Rel("rId1", kOfficeDocument, "p0.xml")}, more);
  {
    qeltest::TLimitGuard guard;
    TPkgReader r(bytes);
    // Counting "_rels/.rels" as the first, the relationships part of p0.xml is the second and that
    // of p31.xml the 33rd, one more than the limit of 32.
    EXPECT_EQ(ErrorOf([&] { r.Open(); }),
              "Package relationships nest deeper than 32 parts (at _rels/p31.xml.rels)");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::PackageDepth));
  }
  // The block above has ended its guard before this one raises the limit, so the same bytes now
  // load completely.
  qeltest::TLimitGuard deeper(TQELLimit::PackageDepth, 64);
  TPkgReader r(bytes);
  r.Open();
  int depth = 0;
  // Follows the first child down until an item has none. That is 41 steps, p0.xml to p40.xml,
  // which shows that nothing was cut off.
  for (TOPCItem* item = r.Container.FRoot.get(); item->Count() > 0; item = item->GetItems(0)) ++depth;
  EXPECT_EQ(depth, 41);
}

// Defaults and overrides share one list and one numbering, so an index returned by either search
// can be passed to GetItems.
TEST(OPCPackage, ContentTypesAreKeptOnceInOrder)
{
  TOPC_ContentTypes types;
  types.AddDefault(u"xml", u"application/xml");
  types.AddOverride(u"word/document.xml", u"main");
  // The first entry for an extension or part name wins and later ones are dropped without an
  // error. Part names match with or without the leading slash, so the override two lines below is
  // a duplicate too, while an empty name counts as an entry of its own.
  types.AddDefault(u"xml", u"other");
  types.AddOverride(u"/word/document.xml", u"other");
  types.AddOverride(u"", u"empty");
  ASSERT_EQ(types.Count(), 3);
  EXPECT_EQ(types.FindDefault(u"xml"), 0);
  EXPECT_EQ(types.FindDefault(u"XML"), -1);
  EXPECT_EQ(types.FindOverride(u"/word/document.xml"), 1);
  EXPECT_EQ(types.FindOverride(u""), 2);
  EXPECT_EQ(types.GetItems(1)->FContentType, u"main");
  EXPECT_THROW(types.GetItems(3), QELException);
  types.Clear();
  types.SetDefaultXLSX();
  EXPECT_EQ(types.Count(), 8);
  EXPECT_EQ(types.FindDefault(u"vml"), 2);
  types.Clear();
  types.SetDefaultDOCX();
  EXPECT_EQ(types.Count(), 9);
  EXPECT_EQ(types.FindDefault(u"tiff"), 8);
}

// A written package: part data in the order written, then
// "[Content_Types].xml", then the relationships parts depth first; items
// without children get none.
TEST(OPCPackage, WritingStoresContentTypesThenRelationshipsParts)
{
  TMemoryStream out;
  TOPCContainer c;
  c.FXmlns = u"http://schemas.openxmlformats.org/package/2006/relationships";
  // The defaults are filled in before any part is created, so they take the indexes 0 to 8 and the
  // overrides of the parts follow.
  c.FContentTypes->SetDefaultDOCX();
  c.OpenWrite(out, true);
  TOPCItem* doc = c.ItemCreate(c.FRoot.get(), U16(kOfficeDocument), u"word/document.xml", u"main+xml");
  // The first way to write a part: ask for a stream, fill it, and hand it back by move. The caller
  // must not use the stream after that.
  std::unique_ptr<TStream> s = c.ItemCreateStream(doc);
  s->WriteString("<w:document/>");
  c.ItemCloseStream(doc, std::move(s));
  TOPCItem* styles = c.ItemCreate(doc, U16(kRelTypeBase) + u"styles", u"styles.xml", u"styles+xml");
  TMemoryStream data;
  data.WriteString("<w:styles/>");
  // The second way writes a finished stream in one call. The item stays open afterwards and has to
  // be closed separately, as is done below; a second close or a later write raises an error.
  c.ItemWrite(styles, data);
  // An external item adds a relationship to document.xml but no entry to the archive and no
  // content type.
  c.ItemCreateExternal(doc, U16(kRelTypeBase) + u"hyperlink", u"http://example.com/");
  c.ItemClose(styles);
  EXPECT_EQ(ErrorOf([&] { c.ItemClose(styles); }), "Close on not open OPC Item.");
  EXPECT_EQ(ErrorOf([&] { c.ItemWrite(styles, data); }), "OPC Item is not opened for writing.");
  EXPECT_EQ(ErrorOf([&] { c.ItemCreateStream(styles); }), "OPC Item is not opened for writing.");
  c.Close();
  EXPECT_EQ(c.FState, opcsClosed);

  // The output is read only after Close, since the content types and relationships parts have to
  // be in it as well.
  const opctest::TEntries entries = ReadZip(out.AsString());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  const std::vector<std::string> want = {"word/document.xml", "word/styles.xml", "[Content_Types].xml", "_rels/.rels",
                                         "word/_rels/document.xml.rels"};
  EXPECT_EQ(names, want);
  const std::string rels = EntryOf(entries, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("<Relationship Target=\"styles.xml\" Type=\"" + kRelTypeBase + "styles\" Id=\"rId1\" />"),
            std::string::npos)
      << rels;
  EXPECT_NE(rels.find("<Relationship TargetMode=\"External\" Target=\"http://example.com/\""), std::string::npos)
      << rels;
  const std::string types = EntryOf(entries, "[Content_Types].xml");
  EXPECT_NE(types.find("<Override ContentType=\"main+xml\" PartName=\"/word/document.xml\" />"), std::string::npos)
      << types;
  // A missing "tiff" default would make find return npos, the largest value, so the comparison
  // would fail rather than pass by accident.
  EXPECT_LT(types.find("<Default Extension=\"tiff\""), types.find("<Override")) << types;

  // And it reads back as the same tree.
  TPkgReader r(out.AsString());
  r.Open();
  const std::vector<std::string> tree = {
      "word/document.xml (word/document.xml)",
      "  styles.xml (word/styles.xml)",
      "  http://example.com/ (http://example.com/)",
  };
  EXPECT_EQ(PkgTree(r.Container), tree);
  // Nine defaults take 0 to 8 and document.xml takes 9, so the override of styles.xml is found at
  // 10. The external link has taken no place.
  EXPECT_EQ(r.Container.FContentTypes->FindOverride(u"/word/styles.xml"), 10);
}

TEST(OPCPackage, ItemsOpenedByTypeOrIdAndUncheckedCopies)
{
  TPkgReader r(PkgMinimal({Rel("rId1", kOfficeDocument, "word/document.xml"), Rel("rId2", "t2", "two.xml"),
                           Rel("rId3", "t3", "missing.xml")},
                          {{"word/document.xml", "<d/>"}, {"two.xml", "<two/>"}}));
  r.Open();
  TOPCContainer& c = r.Container;
  TOPCItem* doc = c.ItemOpenRead(c.FRoot.get(), U16(kOfficeDocument));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->FState, opcsRead);
  c.ItemClose(doc);
  EXPECT_EQ(c.ItemOpenRead(c.FRoot.get(), u"absent"), nullptr);
  // An id that does not exist gives null like an absent type, but an existing id with another type
  // raises an error, as the next check shows.
  EXPECT_EQ(c.ItemOpenRead(c.FRoot.get(), u"t2", u"rId9"), nullptr);
  EXPECT_EQ(ErrorOf([&] { c.ItemOpenRead(c.FRoot.get(), u"t3", u"rId2"); }), "OPC Item is not of excpected type \"t3\"");
  EXPECT_EQ(c.ItemOpenRead(c.FRoot.get(), u"t2", u"RID2")->FState, opcsRead);

  // Switched on only now, so the parts opened before are not marked. From here on opening a stream
  // checks the item out; the stream itself is dropped at once because only the mark matters.
  c.FAutoCheckout = true;
  c.ItemOpenStream(doc);
  EXPECT_TRUE(doc->FCheckedOut);
  TOPCItemList unchecked;
  // Collects the items not checked out and loads their data into FData. The document was marked
  // just above, which leaves two.xml, opened earlier but never marked, and missing.xml, which
  // stays in the list with null data.
  c.SaveUnchecked(unchecked);
  ASSERT_EQ(unchecked.Count(), 2);
  EXPECT_EQ(unchecked.GetItems(0)->FName, u"two.xml");
  ASSERT_NE(unchecked.GetItems(0)->FData, nullptr);
  EXPECT_EQ(unchecked.GetItems(0)->FData->AsString(), "<two/>");
  EXPECT_EQ(unchecked.GetItems(1)->FData, nullptr) << "a missing part is skipped";
  std::unique_ptr<TStream> types = c.ReadContentType();
  ASSERT_NE(types, nullptr);
  // The stream gives the entry's bytes as stored, not text written again from the parsed list.
  EXPECT_EQ(types->ReadRemaining(), ContentTypesXml());
}

}  // namespace
