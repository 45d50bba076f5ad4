/*
 * Checks how TQELGDI converts between points and pixels and how it turns solid, dashed and wavy
 * lines into basic drawing calls. A tracing device records those calls as text, so a change in
 * rounding, edge side or call order fails a comparison. The dash position is state kept in the
 * device between calls, which is why the dashed test reuses one device while the width cases each
 * take a new one.
 */
#include "QEL/layout/QELGDIAbstract.h"

#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "TraceGDI.h"

namespace {

using qeltest::TTraceGDI;

TEST(GDIAbstract, ConversionsFollowTheResolutionAndZoom)
{
  TTraceGDI gdi(96);
  EXPECT_DOUBLE_EQ(gdi.PtToPixXF(72), 96.0);
  EXPECT_DOUBLE_EQ(gdi.PixToPtX(96), 72.0);
  EXPECT_DOUBLE_EQ(gdi.PtToPixYF_NM(36), 48.0);
  EXPECT_EQ(gdi.PtToPixX(1), 1);  // 1.333 rounds to 1
  gdi.FZoom = 1.5;                // 144 ppi, taken at the next call
  EXPECT_DOUBLE_EQ(gdi.PtToPixXF(72), 144.0);
  EXPECT_DOUBLE_EQ(gdi.PixToPtY(144), 72.0);
  // At zoom 1.5 the font size still reads 12, not 18: it is kept in points.
  EXPECT_EQ(gdi.FFontData->FSize, 12.0);
  EXPECT_TRUE(gdi.Ready());
  EXPECT_EQ(gdi.Handle(), 0);
}

TEST(GDIAbstract, LinesByWidth)
{
  // The final flag picks the side a thick line grows to: true is below y or right of x, false
  // above or left. With y 5 and width 2 that gives rows 5 to 7 or 3 to 5.
  struct Case {
    const char* Name;
    void (*Draw)(TQELGDI&);
    const char* Trace;
  } cases[] = {
      {"thin horizontal reaches one past its end", [](TQELGDI& g) { g.LineHorizF(10, 20, 5, 1.0, true); },
       "line 10 5 21 5\n"},
      {"thick horizontal above its y", [](TQELGDI& g) { g.LineHorizF(10, 20, 5, 2.0, false); },
       "rect 10 3 20 5\n"},
      {"thick horizontal below its y", [](TQELGDI& g) { g.LineHorizF(10.4, 20.6, 5, 2.0, true); },
       "rect 10 5 21 7\n"},
      {"integer horizontal", [](TQELGDI& g) { g.LineHoriz(1, 9, 4, 3); }, "rect 1 4 9 7\n"},
      {"centred horizontal", [](TQELGDI& g) { g.LineHorizCenter(1, 9, 4, 4); }, "rect 1 2 9 6\n"},
      {"thin vertical", [](TQELGDI& g) { g.LineVertF(2, 8, 3.6, 0.5, true); }, "line 4 2 4 8\n"},
      {"thick vertical left of x", [](TQELGDI& g) { g.LineVertF(2, 8, 10, 3, false); }, "rect 7 2 10 8\n"},
      {"thick vertical right of x", [](TQELGDI& g) { g.LineVertF(2, 8, 10, 3, true); }, "rect 10 2 13 8\n"},
      {"integer vertical", [](TQELGDI& g) { g.LineVert(2, 8, 10, 3); }, "rect 7 2 10 8\n"},
      {"centred thin vertical", [](TQELGDI& g) { g.LineVertCenter(2, 8, 10, 1); }, "moveto 10 2\nlineto 10 8\n"},
  };
  for (const auto& c : cases) {
    TTraceGDI gdi;
    c.Draw(gdi);
    EXPECT_EQ(gdi.Trace(), c.Trace) << c.Name;
  }
}

TEST(GDIAbstract, DashedLinesContinueTheirPatternAcrossCalls)
{
  TTraceGDI gdi;
  const TQELLineStyle dashDot{4, 2, 1, 2};
  // Entries alternate drawn and skipped lengths in pixels, not multiples of the line width: the
  // dash is 4 long though the line is 2 thick.
  gdi.LineHorizStyled(0, 7, 10, 2, dashDot);  // dash 4, gap 2, then the tick would start at 6: used up
  EXPECT_EQ(gdi.Trace(), "rect 0 10 4 12\nline 6 10 6 12\n");
  EXPECT_EQ(gdi.FLSCounter, 3);  // the next piece starts with the gap after the tick
  gdi.FTrace.clear();
  gdi.LineHorizStyled(7, 15, 10, 2, dashDot);
  // The gap left over covers 7 to 9, the dash 9 to 13, and the next gap runs to the end at 15.
  EXPECT_EQ(gdi.Trace(), "rect 9 10 13 12\n");
  // Without this the vertical line would begin at the tick; after it, the pattern starts over with
  // the dash, cut to 3 by the line's end.
  gdi.Reset();
  gdi.FTrace.clear();
  gdi.LineVertStyled(0, 3, 5, 1, dashDot);
  EXPECT_EQ(gdi.Trace(), "rect 5 0 6 3\n");
  try {
    gdi.LineHorizStyled(0, 10, 0, 1, TQELLineStyle{3, 1, 1});
    ADD_FAILURE() << "an odd pattern was accepted";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Invalid line style");
  }
}

TEST(GDIAbstract, WavesAdvanceAtLeastOnePixel)
{
  TTraceGDI gdi;
  gdi.LineHorizWave(0, 8, 10, 4);
  // Width 4 gives steps of 2 and a swing from y 10 to 14; the last point, at 10, lies past the end
  // at 8.
  EXPECT_EQ(gdi.Trace(),
            "moveto 0 10\nlineto 0 10\nlineto 2 14\nlineto 4 10\nlineto 6 14\nlineto 8 10\nlineto 10 14\n");
  // Widths that would give a step of zero (a wave at a tiny zoom) still end.
  for (int32_t w : {0, 1}) {
    TTraceGDI small;
    small.LineHorizWave(0, 3, 0, w);
    small.LineHorizWaveSmall(0, 3, 0, w);
    EXPECT_LE(small.FTrace.size(), 20u) << w;
  }
}

}  // namespace
