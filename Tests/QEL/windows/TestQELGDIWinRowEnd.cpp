// Text painted after a justified row ends stands where it is asked to: the
// room the row's spaces gained moves only the rest of that row (a list
// number, painted before its own row begins, once landed on the row's
// first word).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/FontFace_Linux.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/windows/QELGDI_Win.h"
#include "TestSupport.h"

namespace {

constexpr uint32_t kRowEndWhite = 0xFFFFFF;

// Left edge of the first dark pixel on row AY; -1 when none.
int32_t RowEndFirstInk(TQELLinuxDC& ADC, int32_t AY)
{
  for (int32_t x = 0; x < ADC.GetWidth(); ++x)
    if (ADC.GetPixel(x, AY) != kRowEndWhite) return x;
  return -1;
}

TEST(GDIWinRowEnd, TextAfterAJustifiedRowIsNotMovedByItsSpaces)
{
  struct Case {
    const char* Name;
    bool EndRow;       // the row's justification is cleared, as the painter does
    double Expected;   // where the block after the row starts
  } cases[] = {
      {"row ended", true, 100},
      {"same row", false, 100 + 3 * 7.5},  // within the row the gain carries on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto gdi = std::make_unique<TQELGDIWin>();
    gdi->SetSize(400, 60);
    gdi->GetDC()->FillRect({0, 0, 400, 60}, kRowEndWhite);
    TQELFontData data;
    data.FName = u"Arial";
    data.FSize = 12;
    data.FColor = 0;
    gdi->SetFont(&data);
    gdi->GetTextMetric();
    gdi->SetTextAlign(xhtaLeft, xvtaTop);
    gdi->BeginRow();
    gdi->SetTextJustificationF(7.5, 3);
    gdi->TextOutF(10, 5, u"a b c ");  // the justified row's text, above
    if (c.EndRow) gdi->SetTextJustificationF(0, 0);
    gdi->TextOutF(100, 30, u"\u2588");  // the next thing painted, below
    const int32_t row = 30 + gdi->GetDC()->GetFont()->GetTextMetrics().Ascent - 1;
    EXPECT_NEAR(RowEndFirstInk(*gdi->GetDC(), row), c.Expected, 1.0);
  }
}

}  // namespace
