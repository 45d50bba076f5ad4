// The document: its object graph, saving, PDF/A-1 parts, registries.
#include <gtest/gtest.h>

#include <string>

#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/DateTime.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

using qelpdftest::DeterministicDoc;
using qelpdftest::SaveToString;

// The whole file of a one-page document filled with one rectangle: the
// catalog first, information, page tree, page, content, the 20-byte table.
const char* const kOneRectanglePdf =
    "%PDF-1.3\n"
    "1 0 obj\n<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>\nendobj\n"
    "2 0 obj\n<</Producer(QEL PDF engine 1.18.6196)/CreationDate(D:20000101000000Z)/ModDate(D:20000101000000Z)>>\n"
    "endobj\n"
    "3 0 obj\n<</Type/Pages/Kids[4 0 R]/Count 1>>\nendobj\n"
    "4 0 obj\n<</MediaBox[0 0 595 842]/Type/Page/Parent 3 0 R/Resources<</Font<<>>/XObject<<>>"
    "/ProcSet[/PDF/Text/ImageC]>>/Contents 5 0 R>>\nendobj\n"
    "5 0 obj\n<</Length 17>>\nstream\n10 20 30 40 re\nf\n\nendstream\nendobj\n"
    "xref\n0 6\n"
    "0000000000 65535 f \n"
    "0000000009 00000 n \n"
    "0000000076 00000 n \n"
    "0000000190 00000 n \n"
    "0000000241 00000 n \n"
    "0000000382 00000 n \n"
    "trailer\n<</Size 6/Root 1 0 R/Info 2 0 R>>\nstartxref\n447\n%%EOF\n";

TEST(PdfDocument, DeterministicFileIsExactlyAsExpected)
{
  // An empty provider keeps installed fonts out of the file, so the bytes do not depend on the
  // machine.
  auto doc = DeterministicDoc(false, nullptr, QELPdfFileFontProvider({}));
  doc->AddPage();
  doc->GetCanvas()->Rectangle(10, 20, 30, 40);
  doc->GetCanvas()->Fill();
  // The expected text holds the byte offsets of all objects, so a change in the length of one
  // object also moves the offsets after it and the startxref value. The stream length is 17
  // because "10 20 30 40 re" and "f" take 15 and 2 bytes with their line ends.
  EXPECT_EQ(SaveToString(*doc), kOneRectanglePdf);
}

TEST(PdfDocument, PlainDocumentHasNoIdentifier)
{
  TPdfDocument doc(false, 0, false, nullptr, qelpdftest::FixedFonts());
  doc.AddPage();
  const std::string pdf = SaveToString(doc);
  EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.3\n");
  // The header is 9 bytes long, so the catalog follows it directly.
  EXPECT_EQ(pdf.find("1 0 obj\n<</Type/Catalog"), 9u);
  EXPECT_EQ(pdf.find("/ID["), std::string::npos);
  // Dates are UTC, so the "Z" is true: a fresh document is dated now.
  const TDateTime created = doc.GetInfo()->GetCreationDate();
  // A TDateTime counts days, so the tolerance of 2.0 / 86400 is two seconds.
  EXPECT_NEAR(created, NowUTC(), 2.0 / 86400);
}

TEST(PdfDocument, PdfA1AddsIntentMetadataAndIdentifier)
{
  auto doc = DeterministicDoc(true);
  doc->AddPage();
  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE4\xE5\xE6\xF0\n");
  for (const char* part : {"/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)",
                           "/MarkInfo <</Marked true>>", "/Metadata ", "/StructTreeRoot<<>>",
                           "/Subtype/XML/Type/Metadata", "<pdfaid:conformance>B</pdfaid:conformance>",
                           "<xmp:CreateDate>2000-01-01T00:00:00Z</xmp:CreateDate>"})
    EXPECT_NE(pdf.find(part), std::string::npos) << part;
  const size_t id = pdf.find("/ID[<");
  ASSERT_NE(id, std::string::npos);
  // The digits start after the 5 characters of "/ID[<", and 32 of them make 16 bytes.
  const std::string hex = pdf.substr(id + 5, 32);
  // Both halves of the identifier must be equal in a newly written file. The length is 5 + 32 + 3
  // + 32 + 2 = 74.
  EXPECT_EQ(pdf.substr(id, 74), "/ID[<" + hex + "> <" + hex + ">]");
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The metadata stream is never compressed.
  EXPECT_NE(pdf.find("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"), std::string::npos);
}

TEST(PdfDocument, IdentifiersAreRandomUnlessDeterministic)
{
  // Each call builds its own document, so equal results cannot come from an identifier kept in one
  // object. Deterministic mode is set before the identifier is read.
  auto idOf = [](bool ADeterministic) {
    TPdfDocument doc(false, 0, true, nullptr, qelpdftest::FixedFonts());
    if (ADeterministic) doc.SetDeterministic(true);
    return doc.GetFileID();
  };
  EXPECT_NE(idOf(false), idOf(false));
  EXPECT_EQ(idOf(true), idOf(true));
}

TEST(PdfDocument, PdfA1RefusesEncryption)
{
  auto enc = TPdfEncryption::New(elRC4_128, u"user", u"owner", TPdfEncryptionPermissions(1u << epPrinting));
  try {
    // The constructor itself refuses the combination, so no document exists that could be saved
    // unencrypted by mistake.
    TPdfDocument doc(false, 0, true, std::move(enc), qelpdftest::FixedFonts());
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "PDF/A-1 not allowed when encryption is enabled");
  }
}

TEST(PdfDocument, SavingNeedsAPageAndOneSaveAtATime)
{
  TPdfDocument doc(false, 0, false, nullptr, qelpdftest::FixedFonts());
  TMemoryStream m;
  try {
    // A document without a page cannot be saved; the error comes from asking for the current page,
    // hence its short message.
    doc.SaveToStream(m, 0);
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "GetPage");
  }
  doc.AddPage();
  // Begin opens a save that stays open until End. A second Begin in between throws and leaves the
  // first save usable, as the End below shows.
  doc.SaveToStreamDirectBegin(m, 0);
  EXPECT_THROW(doc.SaveToStreamDirectBegin(m, 0), EPdfInvalidOperation);
  doc.SaveToStreamDirectEnd();
  // With no save open, both End and PageFlush throw.
  EXPECT_THROW(doc.SaveToStreamDirectEnd(), EPdfInvalidOperation);
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(false), EPdfInvalidOperation);
}

TEST(PdfDocument, ForcedModificationDateIsWrittenAsGiven)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TMemoryStream m;
  // Date and time are added because a TDateTime holds whole days plus a fraction. The parts are
  // padded to two digits, so 7:05:09 is written as 070509.
  doc->SaveToStream(m, EncodeDate(2026, 12, 10) + EncodeTime(7, 5, 9, 0));
  EXPECT_NE(m.AsString().find("/ModDate(D:20261210070509Z)"), std::string::npos);
}

TEST(PdfDocument, PageFlushWritesFinishedObjectsEarly)
{
  auto doc = DeterministicDoc(false, nullptr, QELPdfFileFontProvider({}));
  doc->AddPage();
  doc->GetCanvas()->Rectangle(1, 2, 3, 4);
  TMemoryStream m;
  doc->SaveToStreamDirectBegin(m, 0);
  doc->SaveToStreamDirectPageFlush(true);
  const std::string early = m.AsString();
  // The content stream and the page are out; the page tree waits for the end.
  EXPECT_NE(early.find("1 2 3 4 re"), std::string::npos);
  // The slash after "Page" keeps this search from matching "/Type/Pages", which must still be
  // absent.
  EXPECT_NE(early.find("/Type/Page/"), std::string::npos);
  // The page tree lists its children and their count, so it cannot be written while pages may
  // still be added.
  EXPECT_EQ(early.find("/Type/Pages"), std::string::npos);
  doc->AddPage();
  doc->SaveToStreamDirectEnd();
  const std::string pdf = m.AsString();
  // Object 4 is the first page, 5 its content and 6 the second page. A page already written is
  // still listed in the tree.
  EXPECT_NE(pdf.find("/Type/Pages/Kids[4 0 R 6 0 R]/Count 2"), std::string::npos);
}

TEST(PdfDocument, SettingPdfA1StartsAgain)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  doc->AddPage();
  EXPECT_EQ(doc->GetRawPages().size(), 2u);
  // Changing the mode discards the pages, so it has to be chosen before anything is drawn.
  doc->SetPDFA1(true);
  EXPECT_TRUE(doc->GetRawPages().empty());
  TMemoryStream m;
  EXPECT_THROW(doc->SaveToStream(m, 0), EPdfInvalidOperation);
}

TEST(PdfDocument, XObjectRegistry)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  // Each call makes a separate image object, so the second AddXObject fails because of the name
  // and not because of the object.
  auto makeImage = [&]() {
    TPdfBitmap b(2, 1, pf24bit);
    return new TPdfImage(doc.get(), b, true);
  };
  // The result is the index in the registry, 0 for the first entry.
  EXPECT_EQ(doc->AddXObject("Img", makeImage()), 0);
  try {
    doc->AddXObject("Img", makeImage());
    FAIL() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "AddXObject: dup name Img");
  }
  // Registered again under another name: already named, nothing changes.
  TPdfObject* first = doc->GetXObject("Img");
  ASSERT_NE(first, nullptr);
  // An object keeps its first name: -1 reports that nothing was registered, and the lookup of
  // "Other" below confirms it.
  EXPECT_EQ(doc->RegisterXObject(first, "Other"), -1);
  EXPECT_EQ(doc->GetXObjectIndex("Other"), -1);
  EXPECT_THROW(doc->RegisterXObject(nullptr, "X"), EPdfInvalidValue);
  // Being in the cross-reference table is not enough; a plain dictionary is no XObject and is
  // refused like null.
  auto* notX = new TPdfDictionary(doc->GetXref());
  doc->GetXref()->AddObject(notX);
  EXPECT_THROW(doc->RegisterXObject(notX, "X"), EPdfInvalidValue);
  EXPECT_THROW(doc->GetCanvas()->DrawXObject(0, 0, 1, 1, "Nope"), EPdfInvalidValue);
}

TEST(PdfDocument, FallbackFamily)
{
  struct TFallbackCase {
    std::vector<std::string> Families;
    std::u16string Expected;
  };
  // All families use this one file, so the choice can depend only on their names.
  const std::string arial = std::string(qelpdftest::kLiberationDir) + "LiberationSans-Regular.ttf";
  // The cases show the preference: "Arial Unicode MS" before "Lucida Sans Unicode" before "DejaVu
  // Sans", even where the preferred one is listed last. Plain "Arial" is no fallback.
  const TFallbackCase cases[] = {
      {{"Arial"}, u""},
      {{"Arial", "DejaVu Sans"}, u"DejaVu Sans"},
      {{"Arial", "DejaVu Sans", "Lucida Sans Unicode"}, u"Lucida Sans Unicode"},
      {{"Arial", "Lucida Sans Unicode", "Arial Unicode MS"}, u"Arial Unicode MS"},
  };
  for (const TFallbackCase& c : cases) {
    std::vector<TPdfFontFileEntry> files;
    for (const std::string& f : c.Families) files.push_back({f, arial, 0, false, false});
    TPdfDocument doc(false, 0, false, nullptr, QELPdfFileFontProvider(files));
    EXPECT_EQ(doc.GetFontFallBackName(), c.Expected);
    // The index is negative exactly when the name is empty.
    EXPECT_EQ(doc.GetFontFallBackIndex() < 0, c.Expected.empty());
  }
}

TEST(PdfDocument, OutputIntentProfileIsAnRgbMonitorProfile)
{
  const std::string& p = PdfOutputIntentProfile();
  ASSERT_EQ(p.size(), 560u);
  // Profile numbers are big-endian. The casts to uint8_t keep bytes above 127 from becoming
  // negative where char is signed.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(p[at])) << 24) | (uint32_t(uint8_t(p[at + 1])) << 16) |
           (uint32_t(uint8_t(p[at + 2])) << 8) | uint8_t(p[at + 3]);
  };
  EXPECT_EQ(be32(0), 560u);
  EXPECT_EQ(p.substr(4, 4), "ADBE");
  EXPECT_EQ(be32(8), 0x02100000u);
  EXPECT_EQ(p.substr(12, 12), "mntrRGB XYZ ");
  EXPECT_EQ(p.substr(36, 8), "acspAPPL");
  // The tag table starts after the 128-byte header with a count, followed by 12-byte records of
  // name, offset and size.
  ASSERT_EQ(be32(128), 10u);
  std::string tags;
  for (size_t i = 0; i < 10; ++i) {
    const size_t rec = 132 + 12 * i;
    tags += p.substr(rec, 4) + " ";
    // No tag's data may reach past the end of the profile.
    EXPECT_LE(be32(rec + 4) + be32(rec + 8), 560u);
  }
  EXPECT_EQ(tags, "cprt desc wtpt bkpt rTRC gTRC bTRC rXYZ gXYZ bXYZ ");
  EXPECT_NE(p.find("Adobe RGB (1998)"), std::string::npos);
  // The tone curve: one entry, gamma 563/256.
  const size_t trc = be32(132 + 12 * 4 + 4);
  EXPECT_EQ(p.substr(trc, 4), "curv");
  EXPECT_EQ(be32(trc + 8), 1u);
  // The single entry is a fixed-point number with 8 fraction bits, so 563 / 256 is a gamma of
  // about 2.2.
  EXPECT_EQ((uint8_t(p[trc + 12]) << 8) | uint8_t(p[trc + 13]), 563);
}

TEST(PdfDocument, SaveToFileAnswersFalseOnFailure)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  const std::string dir = qeltest::TempDir();
  EXPECT_TRUE(doc->SaveToFile(U16(dir + "/ok.pdf")));
  EXPECT_EQ(qeltest::ReadFile(dir + "/ok.pdf").substr(0, 8), "%PDF-1.3");
  auto empty = DeterministicDoc();
  // Saving a document without pages throws in SaveToStream, but SaveToFile turns that into false,
  // just as it does for a missing folder.
  EXPECT_FALSE(empty->SaveToFile(U16(dir + "/none.pdf")));
  EXPECT_FALSE(doc->SaveToFile(U16(dir + "/missing/folder/x.pdf")));
}

TEST(PdfDocument, DefaultPaperSizes)
{
  auto doc = DeterministicDoc();
  EXPECT_EQ(doc->GetDefaultPageWidth(), 595u);
  EXPECT_EQ(doc->GetDefaultPageHeight(), 842u);
  doc->SetDefaultPaperSize(psLetter);
  EXPECT_EQ(doc->GetDefaultPageWidth(), 612u);
  // Landscape swaps the two sides, so the Letter width goes from 612 to 792.
  doc->SetDefaultPageLandscape(true);
  EXPECT_EQ(doc->GetDefaultPageWidth(), 792u);
  // Setting one side by hand makes the size user defined but keeps the other side, so the new page
  // is 792 by 100.
  doc->SetDefaultPageHeight(100);
  EXPECT_EQ(doc->GetDefaultPaperSize(), psUserDefined);
  TPdfPage* page = doc->AddPage();
  EXPECT_EQ(page->GetPageWidth(), 792);
  EXPECT_EQ(page->GetPageHeight(), 100);
}

}  // namespace
