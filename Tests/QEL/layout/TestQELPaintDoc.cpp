// The document painter on the trace device: pages placed in the view and a
// print range painted at the first page's place with one printer page
// break between pages.
#include "QEL/layout/QELPaintDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaginateDoc.h"

namespace {

using qeltest::LayoutFixture;
using qeltest::TTraceGDI;

// A printer that only counts its page breaks.
class PageBreakCounter : public TQELPrinter {
 public:
  int32_t FNewPages = 0;
  int32_t GetPageHeight() override { return 0; }
  int32_t GetPageNumber() override { return 0; }
  int32_t GetPageWidth() override { return 0; }
  bool GetPortrait() override { return true; }
  std::u16string GetTitle() override { return u""; }
  void SetPageHeight(int32_t) override {}
  void SetPageNumber(int32_t) override {}
  void SetPageWidth(int32_t) override {}
  void SetPortrait(bool) override {}
  void SetTitle(const std::u16string&) override {}
  void Abort() override {}
  void BeginDoc() override {}
  void EndDoc() override {}
  void NewPage(TObject*) override { ++FNewPages; }
  void Refresh() override {}
  bool Aborted() override { return false; }
  int32_t Copies() override { return 1; }
  int32_t _Count() override { return 1; }
  TStringList* Fonts() override { return nullptr; }
  bool Printing() override { return true; }
  void* Handle() override { return nullptr; }
};

// The constructor lays the document out once. A test then sets the view's edges and calls
// CalcPagesScroll, which gives the pages their places, before it paints or reads a page's
// coordinates.
class DocPainting : public LayoutFixture {
 protected:
  TQELPaintDoc Painter{&Gdi};
  // The painter keeps a pointer to this area, so edges a test sets later count at the next
  // CalcPagesScroll.
  TQELArea Screen;

  // Three pages of one-word paragraphs.
  DocPainting()
  {
    TQELSEP* sep = Doc.GetSEP();
    sep->SetPageWidth(300);
    sep->SetPageHeight(200);
    // Leaves 300 - 2 * 20 = 260 pixels of width and 200 - 2 * 20 = 160 of height for the text.
    sep->FMargLeft = sep->FMargRight = sep->FMargTop = sep->FMargBottom = 20;
    Painter.FDocument = &Doc;
    Painter.FScrArea = &Screen;
    // Must come before the paginator below, which is handed the painter's FArea.
    Painter.CalcArea();
    // 160 - 20 for the footnote area = 140 pixels: 11 rows a page.
    for (int i = 0; i < 30; ++i) AddPara(u"line" + std::u16string(1, char16_t(u'a' + i % 26)));
    TQELPaginatorDoc pag(&Doc, &Gdi, Painter.FArea.get());
    // Each word fits in the 260 pixels, so a paragraph is one row and the 30 fall into pages of
    // 11, 11 and 8.
    pag.Paginate(&Doc, sep->GetClientWidth(), false);
  }

  // The trace line of a rectangle drawn exactly over the page, built from its current place; it
  // goes stale when the pages are placed again.
  std::string PageRect(int32_t AIndex) const
  {
    const TQELPhyPage* p = Doc.GetPages()->GetItems(AIndex);
    return "rect " + TTraceGDI::Num(p->FAbsX1) + " " + TTraceGDI::Num(p->FAbsY1) + " " + TTraceGDI::Num(p->FAbsX2) +
           " " + TTraceGDI::Num(p->FAbsY2);
  }
  size_t Count(const std::string& ALine) const { return size_t(std::count(Gdi.FTrace.begin(), Gdi.FTrace.end(), ALine)); }
};

TEST_F(DocPainting, PagesAreCentredInAWideViewAndScrolledInANarrowOne)
{
  ASSERT_EQ(Doc.GetPages()->Count(), 3);
  Screen.SetX1(0);
  // The right edge is inclusive: 0 to 999 makes 1000 pixels.
  Screen.SetX2(999);  // 1000 pixels wide
  Painter.CalcPagesScroll();
  EXPECT_EQ(Doc.GetPages()->GetItems(2)->FAbsX1, 350);  // (1000 - 300) / 2
  // 200 pixels are fewer than the page's 300, so the scroll offset places the page instead of
  // centring: 0 - 30.
  Screen.SetX2(199);
  Painter.FScrollX = 30;
  Painter.CalcPagesScroll();
  EXPECT_EQ(Doc.GetPages()->GetItems(0)->FAbsX1, -30);
  // One below the other with the inter-page gap on screen.
  const double gap = Gdi.PtToPixYF(Doc.GetDOP()->GetInterpageSpace());
  // One gap above the first page, its 200 pixels of height, then the gap between the two.
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(1)->FAbsY1, 2 * gap + 200);
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(0)->FAbsCX1, -30 + 20);
}

TEST_F(DocPainting, APrintRangeIsPaintedAtTheFirstPagesPlace)
{
  ASSERT_EQ(Doc.GetPages()->Count(), 3);
  PageBreakCounter printer;
  // The printer is a global and the counter a local, so the old pointer has to be back before this
  // test returns; hence no ASSERT in between.
  TQELPrinter* const saved = G_QELPrinter;
  G_QELPrinter = &printer;
  Gdi.FPrinting = true;
  Screen.SetX2(299);
  Screen.SetY2(199);
  Painter.CalcPagesScroll();
  // Taken from page index 0, which is not printed itself: indexes 1 and 2 must both land on this
  // rectangle.
  const std::string first = PageRect(0);
  Painter.FFirstPage = 1;
  Painter.FLastPage = 2;
  Gdi.FTrace.clear();
  Painter.PaintDoc(false);
  G_QELPrinter = saved;
  EXPECT_EQ(printer.FNewPages, 1);
  EXPECT_EQ(Count(first), 2u) << Gdi.Trace();
  // Rows of pages 2 and 3 only: 11 + 8 paragraphs.
  size_t texts = 0;
  for (const std::string& l : Gdi.FTrace) texts += l.rfind("text ", 0) == 0;
  EXPECT_EQ(texts, 19u);
  // Index 11 gives 'a' + 11 = 'l', the first paragraph of the second page; x is the left margin of
  // 20.
  EXPECT_NE(std::find(Gdi.FTrace.begin(), Gdi.FTrace.end(), "text 20 29 \"linel\""), Gdi.FTrace.end())
      << Gdi.Trace();
}

TEST_F(DocPainting, MarginGuidesAreSixLinesAPage)
{
  Screen.SetX2(299);
  Screen.SetY2(700);
  Painter.CalcPagesScroll();
  Painter.FShowMargins = true;
  Gdi.FTrace.clear();
  Painter.PaintDoc(true);
  size_t lines = 0;
  for (const std::string& l : Gdi.FTrace) lines += l.rfind("line ", 0) == 0;
  // All three pages lie in the 700-pixel view.
  EXPECT_EQ(lines, 18u) << Gdi.Trace();
}

}  // namespace
