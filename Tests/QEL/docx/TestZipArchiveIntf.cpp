// The ZIP back-end interface over the platform archive: names, pending
// entries, streams and the output stream's bytes.
#include "QEL/docx/QELReadWriteZIP5.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LimitTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "TestZip5Support.h"

namespace {

using opctest::EntryOf;
using opctest::ErrorOf;
using opctest::MakeZip;
using opctest::ReadZip;

TEST(ZipArchiveIntf, FindOpenAndReadStreams)
{
  const std::string bytes = MakeZip({{"word/document.xml", std::string(3000, 'd')}, {"a.txt", "abc"}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchiveIntfSystem zip;
  zip.LoadFromStream(in);
  EXPECT_EQ(zip.Count(), 2);
  EXPECT_EQ(zip.Find(u"a.txt"), 1);
  EXPECT_EQ(zip.Find(u"missing.xml"), -1);
  EXPECT_EQ(ErrorOf([&] { zip.OpenStream(u"missing.xml"); }), "Can not find file missing.xml in ZIP");
  EXPECT_EQ(ErrorOf([&] { zip.ReadStream(u"word/missing.xml"); }), "Can not find file word/missing.xml in ZIP");

  std::unique_ptr<TStream> copy = zip.ReadStream(u"word/document.xml");
  EXPECT_EQ(copy->GetSize(), 3000);
  EXPECT_EQ(copy->GetPosition(), 0);
  EXPECT_EQ(copy->ReadRemaining(), std::string(3000, 'd'));

  std::unique_ptr<TStream> entry = zip.OpenStream(u"word/document.xml");
  EXPECT_EQ(entry->GetSize(), 3000);
  EXPECT_EQ(entry->ReadRemaining(), std::string(3000, 'd'));
}

TEST(ZipArchiveIntf, PendingNamesAndWriteNames)
{
  TMemoryStream out;
  TXLSZipArchiveIntfSystem zip;
  zip.SaveToStream(out);
  EXPECT_EQ(zip.FWriteStream, &out);

  // Two CreateStream calls before one CloseStream: only the second name.
  std::unique_ptr<TStream> first = zip.CreateStream(u"first.xml");
  std::unique_ptr<TStream> second = zip.CreateStream(u"word", u"second.xml");
  EXPECT_EQ(zip.FCurrFilename, u"word/second.xml");
  second->WriteString("2");
  zip.CloseStream(std::move(second));
  EXPECT_TRUE(zip.FCurrFilename.empty());
  // Without a pending name the stream is freed and nothing is added.
  first->WriteString("1");
  zip.CloseStream(std::move(first));

  TMemoryStream src;
  src.WriteString("bare");  // Write rewinds the source first
  zip.Write(u"", u"bare.xml", src);
  zip.Write(u"word", u"document.xml", src);
  zip.Write(u"[Content_Types].xml", src);
  std::unique_ptr<TStream> noFolder = zip.CreateStream(u"", u"top.xml");
  EXPECT_EQ(zip.FCurrFilename, u"top.xml");
  zip.CloseStream(std::move(noFolder));
  zip.Close();

  const opctest::TEntries entries = ReadZip(out.AsString());
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(EntryOf(entries, "word/second.xml"), "2");
  EXPECT_EQ(EntryOf(entries, "bare.xml"), "bare");
  EXPECT_EQ(EntryOf(entries, "word/document.xml"), "bare");
  EXPECT_EQ(EntryOf(entries, "[Content_Types].xml"), "bare");
  EXPECT_EQ(EntryOf(entries, "top.xml"), "");
}

// The archive is written where the output stream stood; the bytes before
// it stay as they were (they are never overwritten with a signature).
TEST(ZipArchiveIntf, CloseNeverTouchesBytesBeforeTheArchive)
{
  for (const std::string& prefix : {std::string(), std::string("0123456789")}) {
    TMemoryStream out;
    out.WriteString(prefix);
    TXLSZipArchiveIntfSystem zip;
    zip.SaveToStream(out);
    TMemoryStream src;
    src.WriteString("<w:document/>");
    zip.Write(u"word", u"document.xml", src);
    zip.Close();
    const std::string all = out.AsString();
    EXPECT_EQ(all.substr(0, prefix.size()), prefix);
    EXPECT_EQ(all.substr(prefix.size(), 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(out.GetPosition(), out.GetSize());
  }
}

// An archive cut inside its central directory has no end record, and libzip
// refuses it; its entries are all there, and the own archive's scan of the
// local headers reads them. What has no local header at all, and an archive
// whose scan finds a name twice, stay refused.
TEST(ZipArchiveIntf, ArchiveCutInItsDirectoryIsReadByTheScan)
{
  const opctest::TEntries entries = {{"[Content_Types].xml", "<Types/>"},
                                     {"word/document.xml", std::string(3000, 'd')},
                                     {"word/media/image1.png", std::string(700, '\x01')}};
  const std::string whole = MakeZip(entries);
  const size_t directory = whole.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(directory, std::string::npos);
  for (const size_t cut : {directory, directory + 30, whole.size() - 23}) {
    SCOPED_TRACE(cut);
    const std::string bytes = whole.substr(0, cut);
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TXLSZipArchiveIntfSystem zip;
    ASSERT_EQ(ErrorOf([&] { zip.LoadFromStream(in); }), "");
    ASSERT_EQ(zip.Count(), 3);
    for (const auto& [name, data] : entries) {
      EXPECT_GE(zip.Find(U16(name)), 0) << name;
      EXPECT_EQ(zip.ReadStream(U16(name))->ReadRemaining(), data) << name;
      EXPECT_EQ(zip.OpenStream(U16(name))->ReadRemaining(), data) << name;
    }
    EXPECT_EQ(zip.Find(u"WORD/DOCUMENT.XML"), 1);
    EXPECT_EQ(ErrorOf([&] { zip.ReadStream(u"missing.xml"); }), "Can not find file missing.xml in ZIP");
  }

  // Cut inside an entry, or no archive at all: libzip's error.
  for (const std::string& bytes : {whole.substr(0, directory - 100), std::string(400, 'x')}) {
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TXLSZipArchiveIntfSystem zip;
    EXPECT_EQ(ErrorOf([&] { zip.LoadFromStream(in); }), "Invalid ZIP archive: Not a zip archive");
  }
}

// Two entries of one name: refused whether the directory is there or the
// scan finds them.
TEST(ZipArchiveIntf, DuplicateNamesAreRefused)
{
  using zip5test::Stored;
  for (const bool directory : {true, false}) {
    SCOPED_TRACE(directory);
    const std::string bytes = zip5test::BuildRaw(
        {Stored("word/document.xml", "first"), Stored("word/document.xml", "second")}, {directory, "", ""});
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TXLSZipArchiveIntfSystem zip;
    EXPECT_EQ(ErrorOf([&] { zip.LoadFromStream(in); }),
              "Invalid ZIP archive: two entries named \"word/document.xml\"");
  }
}

TEST(ZipArchiveIntf, BackEndSelection)
{
  std::unique_ptr<TXLSZipArchiveIntf> system = XLSCreateZipArchive(true);
  EXPECT_NE(dynamic_cast<TXLSZipArchiveIntfSystem*>(system.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TXLSZipArchiveIntfSystem*>(XLSCreateZipArchive(false).get()), nullptr);
}

// Parts in a format that is compressed already (pictures, embedded
// packages) are stored, everything else deflated, through both back ends,
// and every part reads back whole. The method goes by the bytes, not by
// the name.
TEST(ZipArchiveIntf, CompressedPartsAreStored)
{
  std::string noise;
  uint32_t seed = 7;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += char(seed >> 24);
  }
  struct TPart {
    std::u16string Name;
    std::string Data;
    uint16_t Method;
  };
  const TPart parts[] = {
      {u"word/media/image1.png", std::string("\x89PNG\r\n\x1A\n", 8) + noise, zcStored},
      {u"word/media/image2.jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + noise, zcStored},
      {u"word/media/image3.gif", "GIF89a" + noise, zcStored},
      {u"word/media/image4.gif", "GIF87a" + noise, zcStored},
      {u"word/embeddings/sheet.xlsx", std::string("PK\x03\x04", 4) + noise, zcStored},
      {u"word/document.xml", "<w:document>" + std::string(3000, 'd') + "</w:document>", zcDeflate},
      {u"word/media/image5.png", "not a picture at all, whatever the name says", zcDeflate},
      {u"word/media/image6.jpeg", std::string("\xFF\xD8", 2), zcDeflate},
      {u"word/empty.xml", "", zcStored},
  };
  for (const bool platform : {true, false}) {
    SCOPED_TRACE(platform ? "platform archive" : "own archive");
    TMemoryStream out;
    std::unique_ptr<TXLSZipArchiveIntf> zip = XLSCreateZipArchive(platform);
    zip->SaveToStream(out);
    for (const TPart& p : parts) {
      TMemoryStream src;
      src.WriteString(p.Data);
      zip->Write(p.Name, src);
    }
    zip->Close();
    const std::string bytes = out.AsString();
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile read;
    read.Open(in, zmRead);
    for (const TPart& p : parts) {
      const int32_t index = read.IndexOf(p.Name);
      ASSERT_GE(index, 0) << U8(p.Name);
      if (!p.Data.empty()) EXPECT_EQ(read.FileInfo(index).CompressionMethod, p.Method) << U8(p.Name);
      EXPECT_EQ(read.Read(index)->ReadRemaining(), p.Data) << U8(p.Name);
    }
  }
}

// Limits reach the caller through the back end unchanged, naming the entry.
TEST(ZipArchiveIntf, LimitErrorsNameTheEntry)
{
  const std::string bytes = MakeZip({{"word/document.xml", std::string(4096, 'x')}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  qeltest::TLimitGuard guard(TQELLimit::ZipEntryBytes, 1000);
  TXLSZipArchiveIntfSystem zip;
  zip.LoadFromStream(in);
  EXPECT_EQ(ErrorOf([&] { zip.ReadStream(u"word/document.xml"); }),
            "ZIP entry \"word/document.xml\" is larger than 1000 bytes");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipEntryBytes));
}

}  // namespace
