// The previews' scroll ranges follow the real pages of a document whose
// sections have different papers: scrolled to the end, the last page's
// bottom and the widest page's right edge are in the view, with no more
// room than the gap after them. Both orders are checked, a landscape
// section after a portrait one (wider, lower pages last) and the reverse
// (taller pages last), on the Linux and on the macOS preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/macos/QELFMX.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/TestQELFMXSupport.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// An A4 portrait section, then a Letter landscape one (as LibreOffice
// wrote it); with ASwap the two papers trade places.
void Ed2LoadTwoSections(TVerso& AVerso, bool ASwap, const std::function<void()>& ALayOut)
{
  AVerso.LoadFromFile(U16(qeltest::DataPath("sections/two-sections.docx")));
  ALayOut();
  TQELPhyPages* pages = AVerso.Editor()->GetPages();
  ASSERT_EQ(pages->Count(), 2);
  TQELSEP* first = pages->GetItems(0)->FSEP;
  TQELSEP* second = pages->GetItems(1)->FSEP;
  ASSERT_TRUE(first && second && first != second);
  if (!ASwap) return;
  const double w = first->GetPageWidth(), h = first->GetPageHeight();
  first->SetPageWidth(second->GetPageWidth());
  first->SetPageHeight(second->GetPageHeight());
  second->SetPageWidth(w);
  second->SetPageHeight(h);
  AVerso.Editor()->SetDirty(true);
  ALayOut();
}

// Scrolled to both maxima, the last page ends inside the view, about AGap
// pixels above its bottom, and the widest page's right edge is
// the view's.
void Ed2ExpectEndsReachable(TQELPaintDoc* APainter, TQELLogDocEditor* ADoc, int32_t AVMax, int32_t AHMax, double AGap)
{
  TQELPhyPages* pages = ADoc->GetPages();
  ASSERT_EQ(pages->Count(), 2);
  const TQELPhyPage* p0 = pages->GetItems(0);
  const TQELPhyPage* p1 = pages->GetItems(1);
  // The two pages really differ in both directions.
  ASSERT_GT(std::abs(p0->GetWidth() - p1->GetWidth()), 100);
  ASSERT_GT(std::abs(p0->GetHeight() - p1->GetHeight()), 100);
  APainter->FScrollX = AHMax;
  APainter->FScrollY = AVMax;
  APainter->CalcPagesScroll();
  const TQELArea* view = APainter->FScrArea;
  const double viewBottom = view->GetY1() + view->Height(), viewRight = view->GetX1() + view->Width();
  EXPECT_LE(p1->FAbsY2, viewBottom + 1) << "the last page's bottom is out of reach";
  // The preview's gap is whole pixels, the painter's may be a fraction
  // smaller: a pixel each.
  EXPECT_GE(p1->FAbsY2, viewBottom - AGap - 3) << "the range goes on past the last page";
  const TQELPhyPage* wide = p0->GetWidth() > p1->GetWidth() ? p0 : p1;
  EXPECT_NEAR(wide->FAbsX2, viewRight, 1) << "the widest page's right edge is not the view's";
}

}  // namespace

TEST(Ed2PreviewScroll, TheLinuxPreviewReachesTheEndOfPagesOfTwoPapers)
{
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "landscape, then portrait" : "portrait, then landscape");
    TVerso verso(nullptr);
    TQELLinuxControl form;
    form.SetBounds(0, 0, 1000, 800);
    TQELPreviewVcl preview(false);
    preview.SetParent(&form);
    preview.SetBounds(0, 0, 600, 500);
    Ed2LoadTwoSections(verso, swap, [&] {
      preview.SetDocument(verso.Editor());
      preview.HandlePaint();
    });
    if (HasFatalFailure()) return;
    preview.CalcScrollMax();
    Ed2ExpectEndsReachable(preview.GetPaintDoc(), verso.Editor(), preview.GetVScroll()->GetMax(),
                           preview.GetHScroll()->GetMax(), preview.GetPgExtraPix());
  }
}

TEST(Ed2PreviewScroll, TheMacPreviewReachesTheEndOfPagesOfTwoPapers)
{
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "landscape, then portrait" : "portrait, then landscape");
    qelfmxtest::TFmxPackageScope scope;
    TVerso verso(nullptr);
    TQELPreviewFmx preview(nullptr);
    preview.SetPgExtraPix(20);
    preview.SetBounds(0, 0, 400, 517);
    Ed2LoadTwoSections(verso, swap, [&] {
      preview.SetDocument(verso.Editor());
      preview.UpdateUI();
    });
    if (HasFatalFailure()) return;
    preview.CalcScrollMax();
    Ed2ExpectEndsReachable(preview.GetPaintDoc(), verso.Editor(), preview.GetVScroll()->GetMax(),
                           preview.GetHScroll()->GetMax(), preview.GetPgExtraPix());
  }
}
