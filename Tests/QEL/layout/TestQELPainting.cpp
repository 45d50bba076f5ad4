// The row painter and the device decorations on the trace device: where a
// row's text lands, QR module sizes, the "Invalid Barcode" box, the
// barcode's fitted font size and horizontal rules.
#include "QEL/layout/QELGDIText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/layout/QELPaginate.h"

namespace {

using qeltest::LayoutFixture;

class RowPainting : public LayoutFixture {
 protected:
  // The x of the first text the row painter draws for a one-row paragraph
  // in AAlign, broken and painted in AWidth pixels at X = 10.
  std::string FirstTextX(const std::u16string& AText, TQELPapTextAlign AAlign, double AWidth)
  {
    TQELLogPara* p = AddPara(AText);
    p->AddPAPX()->SetAlignment(AAlign);
    TQELPaginator pag(Doc.GetMasterCHP(), Doc.GetMasterPAP());
    pag.Paginate(&Gdi, p, AWidth);
    EXPECT_EQ(p->GetRows()->Count(), 1);
    TQELTextPrint printer(&Gdi, Doc.GetDOP(), nullptr);
    printer._BeginPrinting(nullptr, Doc.GetMasterCHP());
    Gdi.FTrace.clear();
    printer.PrintRow(nullptr, nullptr, p->GetRows()->First(), 10, 50, AWidth, 0);
    for (const std::string& l : Gdi.FTrace)
      if (l.rfind("text ", 0) == 0) return l.substr(5, l.find(' ', 5) - 5);
    return "none";
  }
};

TEST_F(RowPainting, AlignedRowsStartWhereTheirWidthPutsThem)
{
  struct Case {
    TQELPapTextAlign Align;
    const char* X;
  } cases[] = {
      // "abcdefghij" is 60 pixels wide in a width of 300 at X = 10.
      {zoptaLeft, "10"},
      {zoptaCenter, "130"},  // 10 + 300 / 2 - 60 / 2
      {zoptaRight, "250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Align));
    Reset();
    EXPECT_EQ(FirstTextX(u"abcdefghij", c.Align, 300), c.X);
  }
}

TEST_F(RowPainting, AListNumberTakesTheRunSizeWithoutChangingItsLevel)
{
  TQELNumberings numberings;
  numberings.Add(1, 0);
  TQELNumbering* level = numberings.Find(1, 0);
  level->FStyle = anstDecimal;
  level->FText = u"%1.";
  level->FCHPX->SetSize(8);
  TQELLogPara* p = AddPara(u"item");
  p->AddPAPX()->SetNumbering(level);
  p->GetItems(0)->AddCHPX()->SetSize(20);
  p->FNumbText = u"7.";
  TQELTextPrint printer(&Gdi, Doc.GetDOP(), nullptr);
  printer._BeginPrinting(nullptr, Doc.GetMasterCHP());
  for (int i = 0; i < 2; ++i) {
    Gdi.FTrace.clear();
    printer.PrintNumbering(p, 10, 50);
    EXPECT_DOUBLE_EQ(level->FCHPX->GetSize(), 8);
    EXPECT_NE(std::find(Gdi.FTrace.begin(), Gdi.FTrace.end(), "font 20 Fixed"), Gdi.FTrace.end()) << Gdi.Trace();
  }
}

TEST_F(RowPainting, TheMisspellingWaveAdvancesAtATinyZoom)
{
  Gdi.FZoom = 0.1;  // 7 pixels per inch: 2 points round to 0 pixels
  TQELTextPrint printer(&Gdi, Doc.GetDOP(), nullptr);
  printer._BeginPrinting(nullptr, Doc.GetMasterCHP());
  Gdi.FTrace.clear();
  const auto t0 = std::chrono::steady_clock::now();
  printer.PaintMisspelled(50, 0, 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_GT(Gdi.FTrace.size(), 10u);
  EXPECT_LT(Gdi.FTrace.size(), 5000u);
}

class Decorations : public ::testing::Test {
 protected:
  qeltest::TTraceGDI Gdi{72};
  TQELPictures Pictures;

  // The first rectangle drawn after the paint colour turned black.
  std::string FirstBlackRect()
  {
    bool black = false;
    for (const std::string& l : Gdi.FTrace) {
      if (l == "paint 0") black = true;
      if (black && l.rfind("rect ", 0) == 0) return l;
    }
    return "none";
  }
  bool Drew(const std::string& AText) const
  {
    return std::find(Gdi.FTrace.begin(), Gdi.FTrace.end(), AText) != Gdi.FTrace.end();
  }
};

TEST_F(Decorations, TheSmallestQRSymbolFitsWholeModulesInTheBox)
{
  TQELGraphicBarcode bc(Pictures.AddIfNotHas(u"Barcode100x80", 100, 80), abctQR);
  bc.SetText(u"QEL");
  Gdi.DrawBarcode(0, 0, 100, 80, &bc);
  // 21 modules and a quiet zone of 4 a side: 29; 80 div 29 = 2 pixels a
  // module; the finder pattern's corner is 4 modules in.
  EXPECT_EQ(FirstBlackRect(), "rect 8 8 9 9");
}

TEST_F(Decorations, CyrillicQRTextIsEncoded)
{
  TQELGraphicBarcode bc(Pictures.AddIfNotHas(u"Barcode200x200", 200, 200), abctQR);
  bc.SetText(u"\u041f\u0440\u0438\u0432\u0435\u0442");
  Gdi.DrawBarcode(0, 0, 200, 200, &bc);
  EXPECT_NE(FirstBlackRect(), "none");
  EXPECT_FALSE(Drew("text 100 100 \"Invalid \""));
}

TEST_F(Decorations, ATextTheKindCannotEncodeShowsInvalidBarcode)
{
  struct Case {
    TQELBarcodeType Type;
    const char16_t* Text;
  } cases[] = {{abctEAN13, u"12345"}, {abctEAN13, u"abcdefghijkl"}, {abct39, u"lower"}, {abct128B, u"\u00e9t\u00e9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Type));
    Gdi.FTrace.clear();
    TQELGraphicBarcode bc(Pictures.AddIfNotHas(u"Barcode200x100", 200, 100), c.Type);
    bc.SetText(c.Text);
    Gdi.DrawBarcode(0, 0, 200, 100, &bc);
    EXPECT_TRUE(Drew("text 100 50 \"Invalid \"")) << Gdi.Trace();
    EXPECT_TRUE(Drew("text 100 62 \"Barcode\""));
  }
}

TEST_F(Decorations, TheBarcodeFontSizeIsFittedOnceOnScreenAndAlwaysWhenPrinting)
{
  TQELGraphicBarcode bc(Pictures.AddIfNotHas(u"Barcode200x100", 200, 100), abct128B);
  bc.SetText(u"ABC");
  bc.FFontsize = 0;
  Gdi.DrawBarcode(0, 0, 200, 100, &bc);
  const double fitted = bc.FFontsize;
  EXPECT_GT(fitted, 0);
  bc.FFontsize = 3;
  Gdi.DrawBarcode(0, 0, 200, 100, &bc);
  EXPECT_EQ(bc.FFontsize, 3);  // reused on screen
  Gdi.FPrinting = true;
  Gdi.DrawBarcode(0, 0, 200, 100, &bc);
  EXPECT_DOUBLE_EQ(bc.FFontsize, fitted);  // fitted again when printing
}

TEST_F(Decorations, MoreModulesThanPixelsKeepModuleWidthOne)
{
  TQELGraphicBarcode bc(Pictures.AddIfNotHas(u"Barcode20x40", 20, 40), abctEAN13);
  bc.SetText(u"400638133393");
  Gdi.DrawBarcode(0, 0, 20, 40, &bc);
  // 95 modules and a closing entry in 20 pixels: 1 pixel a module, the
  // bars running on past the box.
  int32_t maxX = 0;
  for (const std::string& l : Gdi.FTrace)
    if (l.rfind("rect ", 0) == 0 || l.rfind("line ", 0) == 0) {
      const size_t a = l.find(' ') + 1;
      maxX = std::max(maxX, std::stoi(l.substr(a)));
    }
  EXPECT_GT(maxX, 90);
}

TEST_F(Decorations, ACentredRuleSpansItsPercentOfTheFullWidth)
{
  TQELGraphicHorizLine rule;
  rule.SetPercent(0.5);
  rule.FFullWidth = 400;
  rule.FAlign = agohatCentered;
  Gdi.DrawHorizLine(10, 20, &rule);
  bool found = false;
  for (const std::string& l : Gdi.FTrace)
    if (l.rfind("rect 110 20 310 ", 0) == 0) found = true;
  EXPECT_TRUE(found) << Gdi.Trace();
}

}  // namespace
