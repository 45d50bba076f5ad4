// How a section begins: a continuous one on the page where the previous one
// ended, a next-page one on a new page, an even-page or odd-page one on the
// next page of that kind (page numbers counting from 1), the page between
// left blank. Headers and footers of a page are placed by the header and
// footer distances of the page's own section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

class LaySections : public qeltest::LayoutFixture {
 public:
  TQELClientArea Area;
  TQELPaginatorDoc Pag{&Doc, &Gdi, &Area};

  LaySections()
  {
    // The document's own (last) section: 300 x 200, margins 20: 160 - 20
    // (room for notes) = 140 pixels, eleven rows a page.
    TQELSEP* own = Doc.GetSEP();
    own->SetPageWidth(300);
    own->SetPageHeight(200);
    own->FMargLeft = own->FMargRight = own->FMargTop = own->FMargBottom = 20;
    own->FMargHeader = own->FMargFooter = 10;
    Area.SetCY1(20);
    Area.SetCY2(180);
  }

  // A section record ending at APara: the same paper, two rows a page
  // (100 - 20 - 36 - 20 = 24 pixels), header and footer 4 from the edges.
  TQELSEP* EndSection(TQELLogPara* APara, TQELSEPType AType)
  {
    TQELSEP* sep = APara->AddSEP(Doc.GetSEP(), nullptr, AType);
    sep->SetPageWidth(300);
    sep->SetPageHeight(100);
    sep->FMargLeft = sep->FMargRight = 20;
    sep->FMargTop = 20;
    sep->FMargBottom = 36;
    sep->FMargHeader = sep->FMargFooter = 4;
    return sep;
  }

  // Per paragraph the page of each row; then per page "s" (the first
  // section), "d" (the document's) and "-" for a page without rows.
  std::string Layout(const TQELSEP* AFirst)
  {
    std::string s;
    for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i) {
      auto* p = static_cast<TQELLogPara*>(Doc.GetLogParas()->GetItems(i));
      s += std::to_string(i) + ":";
      for (int32_t r = 0; r < p->GetRows()->Count(); ++r) {
        TQELPhyRow* row = p->GetRows()->GetItems(r);
        for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g)
          if (Doc.GetPages()->GetItems(g)->FRows->IndexOf(row) >= 0) s += " p" + std::to_string(g);
      }
      s += "\n";
    }
    for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g) {
      const TQELPhyPage* page = Doc.GetPages()->GetItems(g);
      s += page->FSEP == AFirst ? "s" : page->FSEP == Doc.GetSEP() ? "d" : "?";
      if (page->FRows->Count() == 0) s += "-";
    }
    return s;
  }
};

TEST_F(LaySections, ASectionBeginsOnThePageItsTypeAsksFor)
{
  const struct {
    const char* Name;
    int FirstRows;      // paragraphs of the first section (two a page)
    TQELSEPType Type;   // how the document's (second) section begins
    const char* Layout;
  } cases[] = {
      {"even page after page 1: page 2", 1, astEvenPage, "0: p0\n1: p1\nsd"},
      {"odd page after page 1: page 2 left blank", 1, astOddPage, "0: p0\n1: p2\nsd-d"},
      {"odd page after page 2: page 3", 3, astOddPage, "0: p0\n1: p0\n2: p1\n3: p2\nssd"},
      {"even page after page 2: page 3 left blank", 3, astEvenPage, "0: p0\n1: p0\n2: p1\n3: p3\nssd-d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    TQELLogPara* last = nullptr;
    for (int i = 0; i < c.FirstRows; ++i) last = AddPara(u"a");
    TQELSEP* first = EndSection(last, astNextPage);
    AddPara(u"b");
    Doc.GetSEP()->FType = c.Type;
    Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
    EXPECT_EQ(Layout(first), c.Layout);
  }
}

TEST_F(LaySections, ABlankPageNamesNoLaterParagraph)
{
  TQELLogPara* a = AddPara(u"a");
  TQELSEP* first = EndSection(a, astNextPage);
  TQELLogPara* b = AddPara(u"b");
  Doc.GetSEP()->FType = astOddPage;
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  ASSERT_EQ(Layout(first), "0: p0\n1: p2\nsd-d");
  const TQELPhyPage* blank = Doc.GetPages()->GetItems(1);
  // It begins and ends where the page before it ended.
  EXPECT_EQ(blank->FFirstPos->FPara, a);
  EXPECT_EQ(blank->FLastPos->FPara, a);
  EXPECT_EQ(Doc.GetPages()->GetItems(2)->FFirstPos->FPara, b);
  EXPECT_EQ(blank->FGrBehind->Count() + blank->FGrInFront->Count(), 0);
}

TEST_F(LaySections, APageBreakBeforeANewPageSectionBeginsOnePage)
{
  // The break ends page 1; the next section begins on page 2, not 3.
  TQELLogPara* a = AddPara(u"a");
  a->GetCharRuns()->AddBreak(acrbtPageBreak);
  TQELSEP* first = EndSection(a, astNextPage);
  AddPara(u"b");
  Doc.GetSEP()->FType = astNextPage;
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  EXPECT_EQ(Layout(first), "0: p0\n1: p1\nsd");
  // Before a continuous section the break still begins a page, which takes
  // the new section.
  Doc.GetSEP()->FType = astContinous;
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  EXPECT_EQ(Layout(first), "0: p0\n1: p1\nsd");
}

TEST_F(LaySections, HeadersAndFootersTakeTheirPagesSectionDistances)
{
  // Page 1 on the first section (header and footer 4 from the edges), page
  // 2 on the document's (10 from the edges).
  TQELLogPara* a = AddPara(u"body1");
  EndSection(a, astNextPage);
  AddPara(u"body2");
  Doc.GetHeaders()->AddDefault()->AppendPara(u"head");
  Doc.GetFooters()->AddDefault()->AppendPara(u"foot");
  for (TQELLogDocEditor* hf : {Doc.GetHeaders()->GetDefault(), Doc.GetFooters()->GetDefault()}) {
    hf->GetMasterCHP()->FSize = 12;
    hf->GetMasterCHP()->FFontName = u"Fixed";
    hf->GetMasterPAP()->SetDefault(true);
  }
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  ASSERT_EQ(Doc.GetPages()->Count(), 2);
  // The header (one row, 12 high) overhangs the room its page's section
  // leaves between header distance and top margin: none of 16 on page 1,
  // 2 of 10 on page 2 (the extra height is the overhang + 1). The footer
  // likewise.
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(0)->FDefHdrExHeight, 1);
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(1)->FDefHdrExHeight, 3);
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(0)->FDefFtrExHeight, 1);
  EXPECT_DOUBLE_EQ(Doc.GetPages()->GetItems(1)->FDefFtrExHeight, 3);

  TQELPaintDoc painter(&Gdi);
  TQELArea screen;
  screen.SetX2(299);
  screen.SetY2(999);
  painter.FDocument = &Doc;
  painter.FScrArea = &screen;
  painter.FShowMargins = true;
  painter.CalcPagesScroll();
  Gdi.FTrace.clear();
  painter.PaintDoc(true);

  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const TQELPhyPage* page = Doc.GetPages()->GetItems(i);
    const double distance = i == 0 ? 4 : 10;
    const std::string top = qeltest::TTraceGDI::Num(page->FAbsY1 + distance);
    const std::string bottom = qeltest::TTraceGDI::Num(page->FAbsY2 - distance);
    auto has = [&](const std::string& ALine) {
      return std::find(Gdi.FTrace.begin(), Gdi.FTrace.end(), ALine) != Gdi.FTrace.end();
    };
    // The header's first baseline lies its ascent (9) below the header
    // distance; the footer is clipped at the footer distance; the margin
    // guides show both distances.
    EXPECT_TRUE(has("text 20 " + qeltest::TTraceGDI::Num(page->FAbsY1 + distance + 9) + " \"head\"")) << Gdi.Trace();
    bool footerClip = false;
    for (const std::string& l : Gdi.FTrace)
      footerClip |= l.rfind("clip ", 0) == 0 && l.size() > bottom.size() &&
                    l.compare(l.size() - bottom.size() - 1, std::string::npos, " " + bottom) == 0 &&
                    l.find(" " + qeltest::TTraceGDI::Num(page->FAbsCY2 - 1) + " ") != std::string::npos;
    EXPECT_TRUE(footerClip) << Gdi.Trace();
    EXPECT_TRUE(has("line -1 " + top + " 301 " + top)) << Gdi.Trace();
    EXPECT_TRUE(has("line -1 " + bottom + " 301 " + bottom)) << Gdi.Trace();
  }
}

}  // namespace
