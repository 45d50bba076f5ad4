// Clicks on laid-out rows put the caret where the shaper says the
// characters are: a click in the left half of the k-th character gives
// position k, the right half k + 1. Character advances come from hb-shape
// on the font file the device chose (no kerning or ligatures: the device
// applies neither).
#include "QEL/editor/QELCaretRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "Platform/Linux/FontFace_Linux.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"

namespace {

// The advance of every glyph of AText in pixels, as hb-shape gives it.
std::vector<double> HitShaperAdvances(TQELGDIWin& AGdi, TQELLogPara* APara, const std::u16string& AText)
{
  TQELFontDataDoc font;
  APara->CRFirst()->SetupFontData(&font, nullptr, APara->GetPAPX());
  AGdi.SetFont(&font);
  AGdi.GetTextMetric();
  const std::string file = AGdi.GetFontHandle()->GetMatch().File;
  const double upem = AGdi.GetFontHandle()->GetOutlineTextMetrics().EMSquare;
  const double pixels = font.FSize * AGdi.PixelsPerInchY() / 72.0;
  std::vector<double> out;
  const qeltest::ProgramResult p = qeltest::RunProgram(
      {"hb-shape", "--features=-kern,-liga", "--no-glyph-names", "--no-clusters", file, U8(AText)});
  EXPECT_TRUE(p.Succeeded()) << p.Describe();
  for (size_t i = 0; i < p.Out.size(); ++i)
    if (p.Out[i] == '+') out.push_back(std::strtod(p.Out.c_str() + i + 1, nullptr) * pixels / upem);
  return out;
}

class HitTests : public qeltest::EditorEngineFixture {
 public:
  TQELPhyPage* Page() { return Main()->GetPages()->GetItems(0); }

  // Clicks at the left (AFraction 0.25) or right (0.75) part of every
  // character of ARowPara's first row, whose characters start at AX0
  // (page-client pixels) with AExtra added after every space.
  void CheckRow(TQELLogPara* APara, const std::u16string& AText, double AX0, double AExtra = 0)
  {
    ASSERT_TRUE(qeltest::RequireProgram("hb-shape", "libharfbuzz-bin"));
    const std::vector<double> adv = HitShaperAdvances(*Gdi, APara, AText);
    ASSERT_EQ(adv.size(), AText.size());
    {
      TQELRowEditor re(Gdi.get(), Main()->GetMasterCHP(), Ed->GetArea());
      TQELLogPhyPosition pos;
      pos.Assign(APara, 1);
      re.RowChanged(&pos);
      EXPECT_NEAR(re.GetChars()[1].X, AX0, 0.5) << "where the row starts";
    }
    TQELPhyRow* row = APara->GetRows()->GetItems(0);
    TQELPhyPage* page = Page();
    const double y = page->FAbsCY1 + row->FY - 1;
    double x = AX0;
    for (size_t k = 0; k < AText.size(); ++k) {
      const double w = adv[k] + (AText[k] == u' ' ? AExtra : 0);
      for (const double f : {0.25, 0.75}) {
        const int32_t px = int32_t(std::nearbyint(page->FAbsCX1 + x + f * w));
        // Whole pixels: skip a click that rounding moves across the middle.
        if (std::fabs(px - (page->FAbsCX1 + x + w / 2)) < 1) continue;
        Ed->MouseCommand(zocMouseDown, ssLeft, px, int32_t(y));
        Ed->MouseCommand(zocMouseUp, ssLeft, px, int32_t(y));
        EXPECT_EQ(Caret()->FPara, APara);
        EXPECT_EQ(Caret()->FCharPos, int32_t(k) + (f < 0.5 ? 1 : 2))
            << "character " << k + 1 << " at x " << px << (f < 0.5 ? " (left half)" : " (right half)");
      }
      x += w;
    }
  }

  double TextWidth(TQELLogPara* APara, const std::u16string& AText)
  {
    double sum = 0;
    for (double a : HitShaperAdvances(*Gdi, APara, AText)) sum += a;
    return sum;
  }
};

const std::u16string kHitLine = u"Quick brown fox, jumps!";

TEST_F(HitTests, LeftCentredAndRightRows)
{
  struct Case {
    const char* Name;
    TQELCommand Align;
    int Where;  // 0 left, 1 centre, 2 right
  };
  const Case cases[] = {{"left", zocFormatParaLeft, 0}, {"centred", zocFormatParaCenter, 1}, {"right", zocFormatParaRight, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    Type(kHitLine);
    Ed->CommandUI(c.Align);
    TQELLogPara* para = Para(0);
    // The width the row was laid out for, as the painter places it.
    const double laid = para->GetRows()->GetItems(0)->FPagWidth;
    EXPECT_NEAR(laid, Page()->GetClientWidth(), 2);
    const double width = TextWidth(para, kHitLine);
    const double x0 = c.Where == 0 ? 0 : c.Where == 1 ? (laid - width) / 2 : laid - width;
    CheckRow(para, kHitLine, x0);
  }
}

TEST_F(HitTests, JustifiedRowsWidenEverySpace)
{
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"justified words ";
  Type(text);
  Ed->CommandUI(zocFormatParaJustify);
  TQELLogPara* para = Para(0);
  ASSERT_GT(para->GetRows()->Count(), 1);
  TQELPhyRow* row = para->GetRows()->GetItems(0);
  ASSERT_GT(row->FBreakCharExtra, 0);
  const std::u16string first = para->GetPlainText().substr(0, size_t(row->Len()));
  // The widened row fills the client width up to its last character.
  const double extra = row->FBreakCharExtra;
  CheckRow(para, first.substr(0, first.size() - 1), 0, extra);
}

TEST_F(HitTests, CellRows)
{
  Type(u"before");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  Type(u"in a cell");
  TQELLogPara* para = Caret()->FPara;
  ASSERT_NE(para->Cell(), nullptr);
  CheckRow(para, u"in a cell", para->GetRows()->GetItems(0)->GetX());
}

TEST_F(HitTests, ADoubleClickSelectsTheWordAndOutsideEveryPageNothing)
{
  Type(kHitLine);
  TQELPhyPage* page = Page();
  TQELPhyRow* row = Para(0)->GetRows()->GetItems(0);
  const double w = TextWidth(Para(0), u"Quick br");
  const int32_t x = int32_t(page->FAbsCX1 + w), y = int32_t(page->FAbsCY1 + row->FY - 1);
  Ed->MouseCommand(zocMouseDown, ssLeft | ssDouble, x, y);
  ASSERT_TRUE(Ed->GetSelections()->HasSelection());
  EXPECT_EQ(Ed->GetSelections()->First()->GetPlainText().substr(0, 5), u"brown");
  Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  Ed->MouseCommand(zocMouseDown, ssLeft | ssDouble, 5, int32_t(page->FAbsY2 + 100000));
  EXPECT_FALSE(Ed->GetSelections()->HasSelection());
}

TEST_F(HitTests, HeaderAndBodyClicksMoveTheFocus)
{
  Type(u"body text");
  Ed->CommandUI(zocControlEditHeader);
  Type(u"header text");
  TQELLogDocEditor* header = Ed->GetFocusDoc();
  ASSERT_NE(header, Main());
  TQELPhyPage* page = Page();
  TQELPhyRow* bodyRow = Para(0)->GetRows()->GetItems(0);
  // Into the body.
  Ed->MouseCommand(zocMouseDown, ssLeft, int32_t(page->FAbsCX1 + 3), int32_t(page->FAbsCY1 + bodyRow->FY - 1));
  EXPECT_EQ(Ed->GetFocusDoc(), Main());
  // Into the header: the top margin area above the body's first row.
  ASSERT_GT(header->GetPages()->Count(), 0);
  TQELPhyPage* hp = header->GetPages()->GetItems(0);
  TQELLogPara* hpara = header->GetLogParas()->GetParas(0);
  ASSERT_GT(hpara->GetRows()->Count(), 0);
  Ed->MouseCommand(zocMouseDown, ssLeft, int32_t(hp->FAbsCX1 + 3), int32_t(hp->FAbsCY1 + hpara->GetRows()->GetItems(0)->FY - 1));
  EXPECT_EQ(Ed->GetFocusDoc(), header);
}

// The measurer's own answers on a row it measures.
TEST_F(HitTests, XLeftOfTheFirstCharacterAndOnMidpoints)
{
  Type(u"ab");
  Ed->CommandUI(zocFormatParaCenter);
  TQELRowEditor re(Gdi.get(), Main()->GetMasterCHP(), Ed->GetArea());
  TQELLogPhyPosition pos;
  pos.Assign(Para(0), 1);
  re.RowChanged(&pos);
  const auto& ch = re.GetChars();
  ASSERT_EQ(ch.size(), 4u);  // dummy, a, b, end
  EXPECT_EQ(re.XToRelCharPos(0), 1);
  EXPECT_EQ(re.XToRelCharPos(-5), 1);
  EXPECT_EQ(re.XToRelCharPos(ch[1].X / 2), 1) << "left of the first character";
  EXPECT_EQ(re.XToRelCharPos(ch[1].X + ch[1].Width / 2), 1) << "the midpoint counts as left";
  EXPECT_EQ(re.XToRelCharPos(ch[1].X + ch[1].Width / 2 + 0.01), 2);
  EXPECT_EQ(re.XToRelCharPos(ch[3].X + 50), 3) << "past the row: its end";
  TQELRowEditor empty(Gdi.get(), Main()->GetMasterCHP(), Ed->GetArea());
  empty.RowChanged(nullptr);
  EXPECT_EQ(empty.GetChars().size(), 2u);
  EXPECT_EQ(empty.XToRelCharPos(40), 1);
}

}  // namespace
