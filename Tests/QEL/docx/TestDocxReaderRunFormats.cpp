// Character formatting over styles: a run's own formatting changes only
// what it sets (a bold word in a blue heading stays blue, a run of its own
// size keeps the heading's colour); Latin text is in the w:ascii/w:hAnsi
// font, not the East Asian one; strike-through, double strike-through,
// small capitals and capitals reach the resolved font, from a style too;
// the paragraph mark's formatting is the mark's, not its runs'.
// LibreOffice's fixture (run-formats.docx) printed: the heading's pixels
// are sampled for black, pdffonts names the Latin font.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"

namespace {

std::unique_ptr<TQELLogDocEditor> RfLoad(TQELErrorManager& AErrors)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TQELReadDOCX(doc.get()).LoadFromFile(qeltest::DataPath16("docx/pages/run-formats.docx"));
  return doc;
}

// The resolved font of the run of APara whose text holds AText.
TQELFontDataDoc RfFont(TQELLogPara* APara, const std::u16string& AText)
{
  TQELFontDataDoc font;
  for (int32_t i = 0; i < APara->Count(); ++i)
    if (APara->GetItems(i)->GetRawText().find(AText) != std::u16string::npos) {
      APara->GetItems(i)->SetupFontData(&font, nullptr, APara->GetPAPX());
      return font;
    }
  ADD_FAILURE() << U8(AText) << " not found";
  return font;
}

TEST(DocxReaderRunFormats, RunsChangeOnlyWhatTheySet)
{
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> doc = RfLoad(errors);
  auto para = [&](int32_t AIndex) { return dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(AIndex)); };
  const TQELFontDataDoc blue = RfFont(para(0), u"Blue"), bold = RfFont(para(0), u"BOLD"), big = RfFont(para(0), u"BIG");
  EXPECT_EQ(blue.FColor, 0x1F4FBFu);
  EXPECT_EQ(bold.FColor, 0x1F4FBFu) << "the bold word keeps the style's colour";
  EXPECT_TRUE(bold.FBold);
  EXPECT_DOUBLE_EQ(bold.FSize, 20.0);
  EXPECT_EQ(big.FColor, 0x1F4FBFu) << "a run of its own size keeps the style's colour";
  EXPECT_DOUBLE_EQ(big.FSize, 28.0);
  EXPECT_FALSE(big.FBold);

  EXPECT_EQ(RfFont(para(1), u"Latin").FName, u"Liberation Mono") << "Latin text in the Latin font";

  const TQELFontDataDoc caps = RfFont(para(2), u"Small"), struck = RfFont(para(2), u"doubly"),
                        upper = RfFont(para(2), u"upper");
  EXPECT_TRUE(caps.FSmallCaps) << "small capitals from the paragraph style";
  EXPECT_FALSE(caps.FStrikeOut);
  EXPECT_TRUE(struck.FStrikeOut) << "double strike-through is shown struck";
  EXPECT_TRUE(struck.FSmallCaps);
  EXPECT_TRUE(upper.FAllCaps);
  EXPECT_FALSE(caps.FAllCaps);
}

// Printed at 72 pixels per inch (pixels are points): the heading's ink is
// blue, none of it black (before, the bold word was black); pdffonts finds
// the Latin font in our PDF (before, the East Asian one held the Latin
// text).
TEST(DocxReaderRunFormats, PrintedHeadingIsBlueAndLatinTextInTheLatinFont)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> doc = RfLoad(errors);
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  ASSERT_NE(gdi, nullptr);
  int32_t w = 0, h = 0;
  QELPrintPageSize(doc.get(), 72, 72, w, h);
  TQELLinuxDC page(w, h, 72, 72);
  page.FillRect(TQELLinuxRect{0, 0, w, h}, 0xFFFFFF);
  int blue = 0, black = 0;
  gdi->BeginPrint(&page);
  QELPrintPages(doc.get(), gdi, [&](int32_t APage, int32_t) {
    if (APage != 0) return;
    // The heading's band: from the top margin down to the first row
    // without ink after its own.
    bool inked = false;
    for (int32_t y = int32_t(doc->GetSEP()->GetMargTop()); y < h; ++y) {
      int32_t rowInk = 0;
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = page.GetPixel(x, y) & 0xFFFFFFu;  // COLORREF
        const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
        if (c != 0xFFFFFFu) ++rowInk;
        if (b > 120 && b > r + 60) ++blue;
        if (r < 90 && g < 90 && b < 90 && b < r + 40) ++black;
      }
      if (rowInk > 0) inked = true;
      else if (inked) break;
    }
  });
  gdi->EndPrint();
  EXPECT_GT(blue, 200);
  EXPECT_EQ(black, 0);

  const std::string pdf = qeltest::TempDir() + "/run-formats.pdf";
  TQELWritePDF writer;
  writer.SetDocument(doc.get());
  writer.SaveToFile(U16(pdf));
  const qeltest::ProgramResult fonts = qeltest::RunProgram({"pdffonts", pdf});
  ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
  EXPECT_NE(fonts.Out.find("LiberationMono"), std::string::npos) << fonts.Out;
}

class DocxReaderParagraphMarks : public docxtest::DocxReaderFixture {};

// A paragraph mark's formatting: not its runs', but an empty paragraph's
// (which is as high as its mark).
TEST_F(DocxReaderParagraphMarks, TheMarkFormatsOnlyAnEmptyParagraph)
{
  const std::string mark = "<w:pPr><w:rPr><w:sz w:val=\"60\"/><w:color w:val=\"FF0000\"/></w:rPr></w:pPr>";
  LoadBody("<w:p>" + mark + docxtest::TextRun("text") + "</w:p><w:p>" + mark + "</w:p>");
  const TQELFontDataDoc text = RfFont(Para(0), u"text");
  EXPECT_NE(text.FSize, 30.0);
  EXPECT_NE(text.FColor, 0xFF0000u);
  TQELFontDataDoc empty;
  Para(1)->GetItems(0)->SetupFontData(&empty, nullptr, Para(1)->GetPAPX());
  EXPECT_DOUBLE_EQ(empty.FSize, 30.0);
}

}  // namespace
