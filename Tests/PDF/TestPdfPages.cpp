// Pages and their text state, the catalog, the information dictionary and
// PDF dates.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>

#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/DateTime.h"
#include "Platform/QELException.h"

namespace {

using qelpdftest::DeterministicDoc;
using qelpdftest::SaveToString;

TEST(PdfPage, MediaBoxFollowsSizeAndOrientation)
{
  auto doc = DeterministicDoc();
  TPdfPage* page = doc->AddPage();
  // The array is fetched once and read again after each change, so the size and orientation
  // setters must update this same object; a setter that stored a new array would leave the later
  // checks reading the old numbers.
  TPdfArray* box = page->PdfArrayByName("MediaBox");
  ASSERT_NE(box, nullptr);
  auto boxText = [&]() {
    std::string s;
    // Each number is followed by a space, the last one too, which is why the expected texts end in
    // one.
    for (int i = 0; i < box->ItemCount(); ++i) s += std::to_string(dynamic_cast<TPdfNumber*>(box->Items(i))->GetValue()) + " ";
    return s;
  };
  EXPECT_EQ(boxText(), "0 0 595 842 ");
  page->SetPageWidth(612);
  page->SetPageHeight(792);
  EXPECT_EQ(boxText(), "0 0 612 792 ");
  EXPECT_FALSE(page->GetPageLandscape());
  // Landscape swaps the two sides, so 612 by 792 becomes 792 by 612 while the origin stays at 0 0.
  page->SetPageLandscape(true);
  EXPECT_EQ(boxText(), "0 0 792 612 ");
  EXPECT_TRUE(page->GetPageLandscape());
}

// A page that is done keeps only its deflated contents; drawing on it again
// reopens them, and the file holds everything drawn, once deflated.
TEST(PdfPage, FinishedPagesReopenWhenDrawnOn)
{
  auto doc = DeterministicDoc();
  doc->SetCompressionMethod(cmFlateDecode);
  TPdfPage* first = doc->AddPage();
  TPdfStream* contents = doc->GetCanvas()->GetContents();
  std::string drawn;
  for (int i = 0; i < 20; ++i) drawn += std::to_string(i) + " 0 0 10 10 re f\n";
  contents->GetWriter().Add(drawn);
  // Adding a page moves the canvas on to it, which is what finishes the first page; without this
  // step nothing would have to be reopened below.
  doc->AddPage();
  EXPECT_NE(doc->GetCanvas()->GetContents(), contents);
  // Going back must give the very stream object from before, since the checks that follow go on
  // using the old pointer.
  doc->GetCanvas()->SetPage(first);
  ASSERT_EQ(doc->GetCanvas()->GetContents(), contents);
  doc->GetCanvas()->GetContents()->GetWriter().Add("1 0 0 RG\n");
  // The earlier drawing has to be readable again in front of the new operator: a reopening that
  // started empty would give only the last nine bytes.
  EXPECT_EQ(contents->GetWriter().ToPDFString(), drawn + "1 0 0 RG\n");
  // Were the second call to deflate again, the single uncompress below would yield packed bytes
  // instead of the drawing operators.
  contents->Finish();
  contents->Finish();  // twice is once
  const std::string pdf = SaveToString(*doc);
  const std::string obj = qelpdftest::ObjectText(pdf, contents->GetObjectNumber());
  ASSERT_NE(obj.find("/Filter/FlateDecode"), std::string::npos) << obj;
  const std::string packed = qelpdftest::StreamData(obj);
  // The drawing is 10 lines of 17 bytes, 10 of 18 and a last one of 9, 359 bytes in all, so the
  // buffer has ample room. uncompress takes its capacity in size and puts the real length there.
  std::string raw(4096, '\0');
  uLongf size = uLongf(raw.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())),
            Z_OK);
  raw.resize(size);
  EXPECT_EQ(raw, drawn + "1 0 0 RG\n");
}

TEST(PdfPage, TextStateRanges)
{
  auto doc = DeterministicDoc();
  TPdfPage* page = doc->AddPage();
  // Bad lies outside the range the setter accepts and Good is a value it must take, in most rows
  // the limit itself. Set is a pointer to member, so one loop can drive all the setters.
  struct TRangeCase {
    const char* Name;
    void (TPdfPage::*Set)(float);
    float Bad;
    float Good;
  };
  // NAN needs its own row because it compares false with both limits, so a check written as "below
  // the lowest or above the highest" would let it through.
  const TRangeCase cases[] = {
      {"SetFontSize", &TPdfPage::SetFontSize, 2001, 2000},  {"SetFontSize", &TPdfPage::SetFontSize, -1, 0},
      {"SetCharSpace", &TPdfPage::SetCharSpace, -31, -30},  {"SetCharSpace", &TPdfPage::SetCharSpace, 301, 300},
      {"SetWordSpace", &TPdfPage::SetWordSpace, -0.5f, 0},  {"SetLeading", &TPdfPage::SetLeading, 301, 300},
      {"SetLeading", &TPdfPage::SetLeading, NAN, 0},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      (page->*c.Set)(c.Bad);
      ADD_FAILURE() << "no exception for " << c.Bad;
    } catch (const EPdfInvalidValue& e) {
      // The message is exactly the name of the setter, so the table's Name serves both as trace
      // label and as expected text.
      EXPECT_STREQ(e.what(), c.Name);
    }
    EXPECT_NO_THROW((page->*c.Set)(c.Good));
  }
  // Unlike the setters above, this one throws nothing and clamps to 10 to 300: 5 becomes 10, 400
  // becomes 300, and NAN ends at the lower limit.
  page->SetHorizontalScaling(5);
  EXPECT_EQ(page->GetHorizontalScaling(), 10);
  page->SetHorizontalScaling(400);
  EXPECT_EQ(page->GetHorizontalScaling(), 300);
  page->SetHorizontalScaling(NAN);
  EXPECT_EQ(page->GetHorizontalScaling(), 10);
}

TEST(PdfPage, TextWidthCountsWordSpacingBetweenWords)
{
  auto doc = DeterministicDoc();
  doc->SetStandardFontsReplace(true);
  TPdfPage* page = doc->AddPage();
  ASSERT_NE(doc->GetCanvas()->SetFont("Helvetica", 10, 0), nullptr);
  // Helvetica: "a" and "b" 556, space 278 (1/1000 em).
  page->SetWordSpace(2);
  // At size 10 a width of 556 is 5.56 and the space 2.78; with the word spacing of 2 the sum is
  // 15.9.
  EXPECT_NEAR(page->TextWidth("a b"), 5.56 + 2.78 + 2 + 5.56, 1e-4);
  EXPECT_NEAR(page->TextWidth("ab "), 5.56 + 5.56 + 2.78, 1e-4) << "a trailing space adds no word spacing";
  page->SetCharSpace(1);
  // Character spacing counts between characters, not after the last: three characters have two
  // gaps, hence the final 2.
  EXPECT_NEAR(page->TextWidth("a b"), 5.56 + 2.78 + 2 + 5.56 + 2, 1e-4);
  // Back to 0, or the limits and widths below would include the character spacing. The word
  // spacing of 2 stays in force.
  page->SetCharSpace(0);
  EXPECT_EQ(page->MeasureText("a b", 100), 4);
  // "a " takes 5.56 + 2.78 = 8.34, which fits in 8.5 and gives 2; with the word spacing added it
  // would be 10.34. A limit of 1 does not hold even the "a", so the result is 0.
  EXPECT_EQ(page->MeasureText("a b", 8.5), 2);
  EXPECT_EQ(page->MeasureText("a b", 1), 0);
  // Scaling halves the 11.12 of "ab" to 5.56. With no space in the text, the word spacing plays no
  // part.
  page->SetHorizontalScaling(50);
  EXPECT_NEAR(page->TextWidth("ab"), 5.56, 1e-4);
}

TEST(PdfDates, WrittenAndReadBack)
{
  const TDateTime d = EncodeDate(2026, 12, 10) + EncodeTime(7, 5, 9, 0);
  EXPECT_EQ(_DateTimeToPdfDate(d), "D:20261210070509Z");
  EXPECT_NEAR(_PdfDateToDateTime("D:20261210070509Z"), d, 1e-9);
  // The closing Z may be left out when reading, though it is always written.
  EXPECT_NEAR(_PdfDateToDateTime("D:20261210070509"), d, 1e-9);
  // In order: a second with one digit, month 13, hour 24, minute 60, a letter among the digits,
  // and 30 February. Each must throw rather than roll over into a neighbouring date.
  for (const char* bad : {"D:2026121007050", "D:20261310070509", "D:20261210240509", "D:20261210076009",
                          "D:2026121007050x", "D:20260230000000"})
    EXPECT_THROW(_PdfDateToDateTime(bad), EConvertError) << bad;
}

TEST(PdfInfo, TitlesAsLiteralsOrUnicode)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfInfo* info = doc->GetInfo();
  // These letters have codes below 256 and fit a one-byte literal; the Greek subject does not and
  // is written as UTF-16 in hex.
  info->SetTitle(u"Gr\u00fc\u00dfe aus K\u00f6ln");
  info->SetSubject(u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1");
  info->SetAuthor(u"(A) \\ B");
  info->SetCreationDate(EncodeDate(2026, 12, 10) + EncodeTime(7, 5, 9, 0));
  const std::string pdf = SaveToString(*doc);
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the "e" would become part of it.
  EXPECT_NE(pdf.find("/Title(Gr\xFC\xDF" "e aus K\xF6ln)"), std::string::npos);
  // FEFF is the byte order mark, followed by four hex digits a character, such as 039A for the
  // capital kappa.
  EXPECT_NE(pdf.find("/Subject<FEFF039A03B103BB03B703BC03AD03C103B1>"), std::string::npos);
  EXPECT_NE(pdf.find("/Author(\\(A\\) \\\\ B)"), std::string::npos);
  EXPECT_NE(pdf.find("/CreationDate(D:20261210070509Z)"), std::string::npos);
  EXPECT_EQ(info->GetSubject(), u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1");
  EXPECT_EQ(info->GetKeywords(), u"");
  // An unreadable date reads as 0.
  info->GetData()->AddItemText("ModDate", "yesterday");
  EXPECT_EQ(info->GetModDate(), 0);
}

TEST(PdfCatalog, LayoutModesAndViewerPreferences)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfCatalog* root = doc->GetRoot();
  EXPECT_EQ(root->GetPageLayout(), plSinglePage);
  root->SetPageLayout(plTwoColumnLeft);
  EXPECT_EQ(root->GetPageLayout(), plTwoColumnLeft);
  root->SetPageMode(pmUseOutlines);
  // This mode is kept in the same ViewerPreferences dictionary as the flags, so setting the flags
  // afterwards must not drop it, nor may it show up in the mask that is read back.
  root->SetNonFullScreenPageMode(pmUseThumbs);
  // The enum values are bit positions, so each has to be shifted into the mask.
  root->SetViewerPreference((1u << vpHideToolbar) | (1u << vpFitWindow));
  EXPECT_EQ(root->GetViewerPreference(), (1u << vpHideToolbar) | (1u << vpFitWindow));
  EXPECT_EQ(root->GetNonFullScreenPageMode(), pmUseThumbs);
  std::string pdf = SaveToString(*doc);
  EXPECT_NE(pdf.find("/PageLayout/TwoColumnLeft"), std::string::npos);
  EXPECT_NE(pdf.find("/PageMode/UseOutlines"), std::string::npos);
  EXPECT_NE(pdf.find("/ViewerPreferences<</NonFullScreenPageMode/UseThumbs/HideToolbar true/FitWindow true>>"),
            std::string::npos);
  EXPECT_EQ(doc->GetFileFormat(), pdf13);

  auto doc2 = DeterministicDoc();
  doc2->AddPage();
  // This preference alone lifts the file to version 1.6, while the flags of the first document
  // left it at 1.3.
  doc2->GetRoot()->SetViewerPreference(1u << vpEnforcePrintScaling);
  pdf = SaveToString(*doc2);
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.6");
  EXPECT_NE(pdf.find("/PrintScaling/None/Enforce[/PrintScaling]"), std::string::npos);
  // Only a page tree is accepted as the catalog's pages.
  TPdfDictionary* pages = doc2->GetRoot()->GetPages();
  // The refusal is silent: nothing is thrown and the old page tree stays in place.
  doc2->GetRoot()->SetPages(doc2->GetInfo()->GetData());
  EXPECT_EQ(doc2->GetRoot()->GetPages(), pages);
  doc2->GetRoot()->GetData()->RemoveItem("Pages");
  EXPECT_THROW(doc2->GetRoot()->GetPages(), EPdfInvalidOperation);
}

}  // namespace
