// The own ZIP archive: finding the directory, the recovery scan, entries
// with descriptors, names, the written layout and the back-end interface.
#include "QEL/docx/QELZip5.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadWriteZIP5.h"
#include "TestSupport.h"
#include "TestZip5Support.h"

namespace {

using opctest::EntryOf;
using opctest::ErrorOf;
using zip5test::BuildRaw;
using zip5test::Deflated;
using zip5test::ReadOwn;
using zip5test::Stored;
using zip5test::WithDescriptor;
using zip5test::WriteOwn;

struct TZip5Opened {
  bool HasBadEntries = false;
  int32_t Count = 0;
  std::string Error;
};

TZip5Opened Zip5Open(const std::string& ABytes)
{
  TZip5Opened r;
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  TXLSZipArchive zip;
  r.Error = ErrorOf([&] { zip.OpenRead(in); });
  r.HasBadEntries = zip.FHasBadEntries;
  r.Count = zip.Count();
  return r;
}

// The end record is looked for in three windows from the end; an archive
// comment decides which one finds it, and where none does, the scan of the
// local headers still finds every entry.
TEST(Zip5, EndRecordWindows)
{
  struct TCase {
    size_t Comment;
    size_t Padding;  // stored bytes that make the archive longer
    bool ByDirectory;
  };
  const TCase cases[] = {
      {0, 0, true},          // at size - 22
      {200, 0, true},        // first window
      {300, 2000, true},     // second window (archive of at least 1024 bytes)
      {300, 0, false},       // archive shorter than 1024: no second window
      {2000, 70000, true},   // third window (archive of at least 65536 bytes)
      {2000, 10000, false},  // too short for the third window
      {65535, 70000, true},  // the longest comment, still in the third window
  };
  for (const TCase& c : cases) {
    const std::string pad(c.Padding, 'p');
    const std::string bytes =
        BuildRaw({Stored("pad.bin", pad), Deflated("word/document.xml", "<w:document/>")}, {true, std::string(c.Comment, 'c'), ""});
    const TZip5Opened r = Zip5Open(bytes);
    SCOPED_TRACE("comment " + std::to_string(c.Comment) + ", size " + std::to_string(bytes.size()));
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.HasBadEntries, !c.ByDirectory);
    ASSERT_EQ(r.Count, 2);
    const opctest::TEntries entries = ReadOwn(bytes);
    EXPECT_EQ(EntryOf(entries, "pad.bin"), pad);
    EXPECT_EQ(EntryOf(entries, "word/document.xml"), "<w:document/>");
  }
}

TEST(Zip5, TinyAndForeignStreamsOpenEmpty)
{
  for (const std::string& bytes : {std::string(), std::string("PK"), std::string(21, 'x'), std::string(500, '\0'),
                                   std::string("PK\x03\x04", 4)}) {
    const TZip5Opened r = Zip5Open(bytes);
    EXPECT_EQ(r.Error, "") << bytes.size();
    EXPECT_EQ(r.Count, 0);
    EXPECT_FALSE(r.HasBadEntries);
  }
}

// Without a central directory the local headers are scanned; entries whose
// sizes follow the data are measured by inflating (deflated) or by the
// first matching descriptor (stored), with or without its signature.
TEST(Zip5, RecoveryScan)
{
  const std::string big(70000, 'z');
  const std::string tricky = "PK\x07\x08 looks like a descriptor but its size does not match";
  std::vector<zip5test::TRawEntry> entries{
      Deflated("[Content_Types].xml", "<Types/>"),
      WithDescriptor(Deflated("word/document.xml", "<w:document>" + big + "</w:document>")),
      WithDescriptor(Stored("word/media/a.bin", tricky)),
      WithDescriptor(Deflated("docProps/app.xml", "<Properties/>"), zip5test::dsUnsigned),
      Stored("empty.txt", ""),
      Stored("last.txt", "the end"),
  };
  const std::string bytes = BuildRaw(entries, {false, "", ""});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchive zip;
  zip.OpenRead(in);
  EXPECT_TRUE(zip.FHasBadEntries);
  EXPECT_EQ(zip.FLocalHeaderNumFiles, 6);
  ASSERT_EQ(zip.Count(), 6);
  EXPECT_EQ(zip.FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk, 6);
  EXPECT_EQ(zip.FEndOfCentralDir.OffsetOfStartOfCentralDirectory, bytes.size());
  const opctest::TEntries got = ReadOwn(bytes);
  EXPECT_EQ(EntryOf(got, "word/document.xml"), "<w:document>" + big + "</w:document>");
  EXPECT_EQ(EntryOf(got, "word/media/a.bin"), tricky);
  EXPECT_EQ(EntryOf(got, "docProps/app.xml"), "<Properties/>");
  EXPECT_EQ(EntryOf(got, "last.txt"), "the end");
  EXPECT_EQ(zip.GetItems(1).FCentralDirectoryFile.RelativeOffsetOfLocalHeader, uint32_t(entries[1].LocalAt));
}

// A real file cut before its central directory opens through the scan.
TEST(Zip5, TruncatedDocxReadsThroughTheScan)
{
  const std::string bytes = qeltest::ReadFile(qeltest::DataPath("docx/package/poi-truncated62886.docx"));
  ASSERT_EQ(bytes.size(), 19785u);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchiveIntfXLS zip;
  zip.LoadFromStream(in);
  EXPECT_TRUE(zip.FZip->FHasBadEntries);
  EXPECT_EQ(zip.Count(), 26);
  const std::string doc = zip.ReadStream(u"word/document.xml")->ReadRemaining();
  EXPECT_EQ(doc.size(), 19824u);  // read to its end: CRC-32 checked
  EXPECT_NE(doc.find("<w:body>"), std::string::npos);
  EXPECT_NE(doc.find("</w:document>"), std::string::npos);
  EXPECT_EQ(zip.ReadStream(u"[Content_Types].xml")->ReadRemaining().size(), 1873u);
}

// Entries with descriptors and zero sizes in the local header read by the
// central directory's sizes.
TEST(Zip5, DescriptorEntriesWithDirectory)
{
  const std::string text = "descriptor entry " + std::string(5000, 'q');
  for (const zip5test::TDescriptor kind : {zip5test::dsSigned, zip5test::dsUnsigned}) {
    const std::string bytes =
        BuildRaw({WithDescriptor(Deflated("a.xml", text), kind), WithDescriptor(Stored("b.bin", text), kind)});
    const opctest::TEntries got = ReadOwn(bytes);
    EXPECT_EQ(EntryOf(got, "a.xml"), text);
    EXPECT_EQ(EntryOf(got, "b.bin"), text);
    EXPECT_FALSE(Zip5Open(bytes).HasBadEntries);
  }
}

TEST(Zip5, FindIgnoresAsciiCase)
{
  const std::string bytes = WriteOwn({{"word/document.xml", "d"}, {"Word/Styles.xml", "s"}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchive zip;
  zip.OpenRead(in);
  EXPECT_EQ(zip.Find(u"WORD/DOCUMENT.XML"), 0);
  EXPECT_EQ(zip.Find(u"word/styles.xml"), 1);
  EXPECT_EQ(zip.Find(u"word/document.xm"), -1);
}

// Names given to AddStream and what the archive holds.
TEST(Zip5, AddedNames)
{
  struct TCase {
    const char16_t* Given;
    const char* Stored;
  };
  const TCase cases[] = {
      {u"word/document.xml", "word/document.xml"},
      {u"C:\\temp\\folder\\image1.png", "image1.png"},
      {u"c:word/a.xml", "word/a.xml"},
      {u"x://server/share/word/b.xml", "word/b.xml"},
      {u"//server/share/c.xml", "c.xml"},
      {u"word/caf\u00e9 \u4e2d.xml", "word/caf\xc3\xa9 \xe4\xb8\xad.xml"},
  };
  TMemoryStream out;
  TXLSZipArchive zip;
  zip.OpenWrite(out);
  for (const TCase& c : cases) {
    TMemoryStream s;
    s.WriteString("x");
    s.SetPosition(0);
    zip.AddStream(c.Given, s);
    EXPECT_EQ(U8(zip.GetItems(zip.Count() - 1).GetName()), c.Stored);
  }
  TMemoryStream again;
  EXPECT_EQ(ErrorOf([&] { zip.AddStream(u"word/document.xml", again); }),
            "Duplicate file \"word/document.xml\" in Zip");
  EXPECT_EQ(ErrorOf([&] { zip.AddStream(u"WORD/Document.XML", again); }),
            "Duplicate file \"WORD/Document.XML\" in Zip");
  zip.Close();

  // Only the non-ASCII name is flagged UTF-8; every reader sees the names.
  const std::string bytes = out.AsString();
  const opctest::TEntries own = ReadOwn(bytes);
  const opctest::TEntries platform = opctest::ReadZip(bytes);
  ASSERT_EQ(own.size(), std::size(cases));
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(own[i].first, cases[i].Stored);
    EXPECT_EQ(platform[i].first, cases[i].Stored);
  }
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchive r;
  r.OpenRead(in);
  for (int32_t i = 0; i < r.Count(); ++i)
    EXPECT_EQ(r.GetItems(i).FLocalFile.GeneralPurposeBitFlag, i == 5 ? 0x0800 : 0) << i;
}

TEST(Zip5, NamesWithoutTheFlagAreCp1252)
{
  const std::string bytes = BuildRaw({Stored("caf\xe9.txt", "x")});
  EXPECT_EQ(ReadOwn(bytes)[0].first, "caf\xc3\xa9.txt");
}

// The written layout: local headers with data, central records, end record.
TEST(Zip5, WrittenLayout)
{
  const std::string doc = "<w:document>" + std::string(3000, 'a') + "</w:document>";
  const std::string bytes = WriteOwn({{"[Content_Types].xml", "<Types/>"}, {"empty.bin", ""}, {"word/document.xml", doc}, {"one.txt", "1"}});
  using zip5test::Get16At;
  using zip5test::Get32At;
  size_t p = 0;
  std::vector<size_t> locals;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Get32At(bytes, p), 0x04034B50u) << i;
    locals.push_back(p);
    EXPECT_EQ(Get16At(bytes, p + 4), 20);
    EXPECT_EQ(Get16At(bytes, p + 6), 0);
    const uint16_t method = Get16At(bytes, p + 8);
    const uint32_t comp = Get32At(bytes, p + 18);
    if (i == 1) {
      // An empty source is stored with CRC-32 0 and sizes 0.
      EXPECT_EQ(method, 0);
      EXPECT_EQ(Get32At(bytes, p + 14), 0u);
      EXPECT_EQ(comp, 0u);
      EXPECT_EQ(Get32At(bytes, p + 22), 0u);
    } else {
      EXPECT_EQ(method, 8);  // even one byte is deflated
    }
    p += 30 + Get16At(bytes, p + 26) + Get16At(bytes, p + 28) + comp;
  }
  const size_t cd = p;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Get32At(bytes, p), 0x02014B50u) << i;
    EXPECT_EQ(Get32At(bytes, p + 38), 0x20u);
    EXPECT_EQ(Get32At(bytes, p + 42), locals[size_t(i)]);
    p += 46 + Get16At(bytes, p + 28);
  }
  ASSERT_EQ(bytes.size(), p + 22);
  EXPECT_EQ(Get32At(bytes, p), 0x06054B50u);
  EXPECT_EQ(Get16At(bytes, p + 8), 4);
  EXPECT_EQ(Get16At(bytes, p + 10), 4);
  EXPECT_EQ(Get32At(bytes, p + 12), p - cd);
  EXPECT_EQ(Get32At(bytes, p + 16), cd);
  EXPECT_EQ(Get16At(bytes, p + 20), 0);

  const opctest::TEntries back = opctest::ReadZip(bytes);  // the platform archive reads it
  EXPECT_EQ(EntryOf(back, "word/document.xml"), doc);
  EXPECT_EQ(EntryOf(back, "one.txt"), "1");
  EXPECT_EQ(EntryOf(back, "empty.bin"), "");
}

// Reading and seeking an entry as a stream.
TEST(Zip5, EntryStreams)
{
  const std::string hundred(100, 'h');
  const std::string text = "0123456789" + std::string(20000, 't');
  const std::string bytes = BuildRaw({Stored("s.bin", hundred), Deflated("d.xml", text)});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchive zip;
  zip.OpenRead(in);

  char buf[4096];
  TXLSZipFile& stored = zip.GetItems(0);
  EXPECT_EQ(ErrorOf([&] { stored.Read(buf, 1); }), "ZIP file is not open");
  stored.OpenRead();
  EXPECT_EQ(stored.Read(buf, sizeof buf), 100);
  EXPECT_EQ(stored.Read(buf, sizeof buf), 0);
  EXPECT_EQ(stored.Seek(10, soBeginning), 10);
  EXPECT_EQ(stored.Seek(5, soCurrent), 15);
  EXPECT_EQ(ErrorOf([&] { stored.Seek(0, soEnd); }), "__TODO__");
  EXPECT_EQ(ErrorOf([&] { stored.Write("x", 1); }), "Not implemented, write");
  stored.Close();

  TXLSOwnerStream d(zip.GetItems(1), u"d.xml");
  EXPECT_EQ(d.GetSize(), int64_t(text.size()));
  EXPECT_EQ(d.Seek(0, soCurrent), 0);
  EXPECT_EQ(d.Seek(5, soBeginning), 5);  // forward: inflated and dropped
  EXPECT_EQ(d.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "56789");
  EXPECT_EQ(ErrorOf([&] { d.Seek(2, soBeginning); }), "Invalid stream operation");
  EXPECT_EQ(ErrorOf([&] { d.Seek(0, soEnd); }), "Invalid stream operation");
  EXPECT_EQ(d.Seek(0, soBeginning), 0);  // restart
  EXPECT_EQ(d.ReadRemaining(), text);

  // Two streams on one entry, read interleaved, and a stored one between.
  TXLSOwnerStream a(zip.GetItems(1), u"d.xml"), b(zip.GetItems(1), u"d.xml"), s(zip.GetItems(0), u"s.bin");
  std::string ra, rb, rs;
  for (int i = 0; i < 3; ++i) {
    ra.append(buf, size_t(a.Read(buf, 7)));
    rs.append(buf, size_t(s.Read(buf, 3)));
    rb.append(buf, size_t(b.Read(buf, 5)));
  }
  EXPECT_EQ(ra, text.substr(0, 21));
  EXPECT_EQ(rb, text.substr(0, 15));
  EXPECT_EQ(rs, hundred.substr(0, 9));

  TMemoryStream copy;
  zip.GetItems(1)._SaveToStream(copy);
  EXPECT_EQ(copy.AsString(), text);
}

// An entry stream that outlives its archive raises instead of reading freed
// memory.
TEST(Zip5, StreamOutlivingTheArchive)
{
  const std::string bytes = WriteOwn({{"a.txt", "abc"}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  std::unique_ptr<TStream> s;
  {
    TXLSZipArchiveIntfXLS zip;
    zip.LoadFromStream(in);
    s = zip.OpenStream(u"a.txt");
  }
  char c;
  EXPECT_EQ(ErrorOf([&] { s->Read(&c, 1); }), "ZIP archive is closed");
}

TEST(Zip5, BackEndInterface)
{
  std::unique_ptr<TXLSZipArchiveIntf> made = XLSCreateZipArchive(false);
  ASSERT_NE(dynamic_cast<TXLSZipArchiveIntfXLS*>(made.get()), nullptr);
  TXLSZipArchiveIntf& zip = *made;

  TMemoryStream out;
  zip.SaveToStream(out);
  std::unique_ptr<TStream> first = zip.CreateStream(u"first.xml");
  std::unique_ptr<TStream> second = zip.CreateStream(u"word", u"second.xml");
  second->WriteString("2");
  zip.CloseStream(std::move(second));
  first->WriteString("1");
  zip.CloseStream(std::move(first));  // nothing pending: freed, not added
  TMemoryStream src;
  src.WriteString("w");
  zip.Write(u"word/_rels/document.xml.rels", src);  // split at the last "/"
  zip.Write(u"/top.xml", src);                      // a leading "/" is not a folder
  zip.Write(u"docProps/", u"/app.xml", src);        // one slash each side dropped
  zip.Write(u"", u"[Content_Types].xml", src);
  zip.Close();

  const opctest::TEntries entries = opctest::ReadZip(out.AsString());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  EXPECT_EQ(names, (std::vector<std::string>{"word/second.xml", "word/_rels/document.xml.rels", "top.xml",
                                             "docProps/app.xml", "[Content_Types].xml"}));
  EXPECT_EQ(EntryOf(entries, "docProps/app.xml"), "w");

  TXLSZipArchiveIntfXLS reader;
  const std::string bytes = out.AsString();
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  reader.LoadFromStream(in);
  EXPECT_EQ(reader.Count(), 5);
  EXPECT_EQ(reader.Find(u"WORD/SECOND.XML"), 0);
  EXPECT_EQ(ErrorOf([&] { reader.OpenStream(u"missing.xml"); }), "Can not find file missing.xml in ZIP");
  EXPECT_EQ(ErrorOf([&] { reader.ReadStream(u"word/missing.xml"); }), "Can not find file word/missing.xml in ZIP");
  std::unique_ptr<TStream> r = reader.ReadStream(u"word/second.xml");
  EXPECT_EQ(r->GetPosition(), 0);
  EXPECT_EQ(r->GetSize(), 1);
  EXPECT_EQ(r->ReadRemaining(), "2");
}

// The file forms of OpenRead and OpenWrite own their file.
TEST(Zip5, FilesOpenedByName)
{
  const std::string path = qeltest::TempDir() + "/own.zip";
  {
    TXLSZipArchive zip;
    zip.OpenWrite(U16(path));
    TMemoryStream s;
    s.WriteString("file content");
    s.SetPosition(0);
    zip.AddStream(u"f.txt", s);
  }  // freeing writes the directory
  TXLSZipArchive zip;
  zip.OpenRead(U16(path));
  EXPECT_TRUE(zip.FOwnsStream);
  TXLSOwnerStream s(zip.GetItems(0), u"f.txt");
  EXPECT_EQ(s.ReadRemaining(), "file content");
}

}  // namespace
