// The toolkit platform classes: class factory, caret, scroll-bar model,
// timer, printer and bitmap, the logo, and the package's unit start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FmxShim/FmxControls.h"
#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/Streams.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/macos/QELFMX.h"
#include "QEL/macos/QELGDI_Mac.h"
#include "QEL/macos/QELPlatform_Mac.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

using qelfmxtest::TFmxPackageScope;
using qelfmxtest::TFmxTestClock;

// The factory is reached through the hook that the scope's Initialize fills in, so the scope must
// be alive for every call here. Only engine names are accepted: a C++ class name such as
// TQELBitmapFmx has to raise just like an unknown one.
TEST(QELFMXFactory, MakesTheToolkitClassesByExactName)
{
  TFmxPackageScope scope;
  // The returned owning pointer is a temporary that lives to the end of the statement, so the cast
  // looks at a live object, which is freed straight afterwards.
  EXPECT_NE(dynamic_cast<TQELBitmapFmx*>(G_QELClassFactory(u"TQELBitmap").get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELTimerFmx*>(G_QELClassFactory(u"TQELTimer").get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELGDIMac*>(G_QELClassFactory(u"TQELGDI").get()), nullptr);
  EXPECT_NE(dynamic_cast<TQELPrinterFmx*>(G_QELPrinter), nullptr);
  for (const char16_t* name : {u"TQELMetafile", u"TQELBitmapFmx", u"TQELGDIMac", u""}) {
    try {
      G_QELClassFactory(name);
      ADD_FAILURE() << "made a class for a name it does not know";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), std::u16string(u"Don't know how to create class ") + name);
    }
  }
}

// Loads are counted: the scope makes the first, the explicit Initialize the second, and the
// explicit Finalize takes the count back to one. The scope's destructor then performs the last
// Finalize.
TEST(QELFMXUnits, InitializeTwiceStartsEachUnitOnceAndTheLastFinalizeEnds)
{
  TFmxPackageScope scope;  // the first load
  TQELPrinter* printer = G_QELPrinter;
  ASSERT_TRUE(QELMacUnitRunning(u"QELFMX"));
  Initialize();
  EXPECT_EQ(G_QELPrinter, printer) << "a second load starts nothing again";
  Finalize();
  EXPECT_TRUE(QELMacUnitRunning(u"QELFMX"));
  EXPECT_EQ(G_QELPrinter, printer);
}

// The setter limits the value first and compares afterwards, so OnChange depends on the resulting
// position and not on the value passed in.
TEST(QELFMXScrollBar, PositionIsClampedAndNotifiesOnlyOnChange)
{
  TQELScrollBarFmx bar;
  int changes = 0;
  bar.SetOnChange([&](TObject*) { ++changes; });
  struct TStep {
    int32_t Set;
    int32_t Position;
    int Changes;
  };
  // The range is 0 to 100. 150 becomes 100 and counts once, the second 150 gives 100 again and
  // counts nothing, -3 becomes 0 for the second change, and 40 is the third.
  const TStep steps[] = {{150, 100, 1}, {150, 100, 1}, {-3, 0, 2}, {40, 40, 3}};
  for (const TStep& s : steps) {
    bar.SetPosition(s.Set);
    EXPECT_EQ(bar.GetPosition(), s.Position) << s.Set;
    EXPECT_EQ(changes, s.Changes) << s.Set;
  }
  // The large step does not keep the 50: it reads back as 1, so ClickLarge goes from 40 to 41. The
  // small step does keep its 7, giving 48.
  bar.SetLargeChange(50);
  EXPECT_EQ(bar.GetLargeChange(), 1);
  bar.ClickLarge();
  EXPECT_EQ(bar.GetPosition(), 41);
  bar.SetSmallChange(7);
  bar.ClickSmall();
  EXPECT_EQ(bar.GetPosition(), 48);
}

TEST(QELFMXScrollBar, LinkedBarAndModelMoveEachOtherOnce)
{
  Fmx::TScrollBar linked(nullptr);
  // The maximum has to reach the model on linking. With the 0 to 100 range of the previous test,
  // the later positions 200 and 300 would be clamped.
  linked.SetMax(500);
  // The toolkit bar holds a fraction while the model holds whole numbers: 12.6 arrives as 13,
  // where cutting off the fraction would give 12.
  linked.SetValue(12.6f);
  TQELScrollBarFmx bar;
  int changes = 0;
  bar.SetOnChange([&](TObject*) { ++changes; });
  bar.SetLinked(&linked);
  EXPECT_EQ(bar.GetMax(), 500);
  EXPECT_EQ(bar.GetPosition(), 13);
  EXPECT_EQ(changes, 0) << "linking copies without OnChange";
  linked.UserScroll(200);
  EXPECT_EQ(bar.GetPosition(), 200);
  EXPECT_EQ(changes, 1);
  bar.SetPosition(300);
  EXPECT_EQ(linked.GetValue(), 300);
  EXPECT_EQ(changes, 2) << "moving the bar from the model does not call back";
  // The page size reaches the linked bar as a viewport of 50. It is not scaled by the maximum,
  // which would give 250.
  bar.SetPageSize(0.5);
  EXPECT_EQ(linked.GetViewportSize(), 50);
  EXPECT_EQ(bar.GetWidth(), 100);
  EXPECT_EQ(bar.GetHeight(), 16);
  // Unlinking must also detach the model from the bar's events, or the scroll to 10 would raise
  // the count to 3.
  bar.SetLinked(nullptr);
  linked.UserScroll(10);
  EXPECT_EQ(changes, 2);
}

TEST(QELFMXCaret, SetCaretPlacesBottomAndHeight)
{
  TQELCaretFMX caret(nullptr);
  struct TCase {
    double X, Y, H, EX, EY, EH;
  };
  // The caret moves up by 1 and loses 2 of its height: Y 50 with height 20 gives 49 and 18.
  // Nothing is clamped, so zeros give -1 and -2.
  const TCase cases[] = {{10, 50, 20, 10, 49, 18}, {0, 0, 0, 0, -1, -2}, {3.5, 7.25, 12, 3.5, 6.25, 10}};
  for (const TCase& c : cases) {
    caret.SetCaret(c.X, c.Y, c.H);
    EXPECT_EQ(caret.GetX(), c.EX);
    EXPECT_EQ(caret.GetY(), c.EY);
    EXPECT_EQ(caret.GetHeight(), c.EH);
  }
  EXPECT_EQ(caret.GetWidth(), 3);
}

TEST(QELFMXCaret, BlinksEvery500msOnlyWhileVisibleAndBlinking)
{
  // The clock is declared first and so destroyed last. The timer loop calls back into this object,
  // which must outlive the caret and its timer.
  TFmxTestClock clock;
  TComponent owner(nullptr);
  TQELCaretFMX caret(&owner);
  int paints = 0;
  caret.SetOnPaint([&](TObject*) { ++paints; });
  caret.SetEnabled(false);
  EXPECT_EQ(caret.GetTimer(), nullptr);
  caret.SetEnabled(true);
  Fmx::TTimer* timer = caret.GetTimer();
  caret.SetEnabled(true);
  EXPECT_EQ(caret.GetTimer(), timer) << "enabling twice makes one timer";
  EXPECT_EQ(owner.ComponentCount(), 1);
  clock.Advance(500);
  EXPECT_EQ(paints, 0) << "invisible: no blinking";
  // Showing the caret paints at once, without waiting for a tick. The next paint needs the full
  // interval: 499 ms bring none, and one more hides the caret and paints again.
  caret.SetVisible(true);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(caret.GetIsVisible());
  clock.Advance(499);
  EXPECT_EQ(paints, 1);
  clock.Advance(1);
  EXPECT_EQ(paints, 2);
  EXPECT_FALSE(caret.GetIsVisible());
  // The caret is in its hidden phase here. Ending the blinking must leave it shown, not stuck
  // invisible, and the paint count stays at 2.
  caret.SetBlink(false);
  EXPECT_TRUE(caret.GetIsVisible());
  clock.Advance(500);
  EXPECT_EQ(paints, 2) << "not blinking";
  caret.SetEnabled(false);
  EXPECT_EQ(owner.ComponentCount(), 0) << "the timer goes with the caret's enabled state";
}

TEST(QELFMXTimer, TicksCallOnTimerWithItselfAndFollowTimeout)
{
  TFmxTestClock clock;
  TQELTimerFmx timer;
  std::vector<TObject*> senders;
  timer.SetOnTimer([&](TObject* ASender) { senders.push_back(ASender); });
  EXPECT_EQ(timer.GetTimeout(), 1000);
  clock.Advance(1000);
  // The new interval counts from this change: the first tick came at 1000 ms, the second comes 250
  // ms later.
  timer.SetTimeout(250);
  timer.SetTag(7);
  EXPECT_EQ(timer.GetTag(), 7);
  clock.Advance(250);
  // A timeout of 0 stops the timer, so the next 5000 ms add no third sender.
  timer.SetTimeout(0);
  clock.Advance(5000);
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0], &timer);
}

TEST(QELFMXBitmap, ScanlinesSizesAndStreams)
{
  struct TOffs {
    int32_t Width;
    int32_t Offs;
  };
  // Offs is the padding in bytes that brings a row of 4-byte pixels to a multiple of 16. Width 5
  // needs 20 bytes and 12 more to reach 32; widths 4 and 8 already fit.
  const TOffs offs[] = {{4, 0}, {8, 0}, {5, 12}, {6, 8}, {7, 4}, {1, 12}};
  TQELBitmapFmx bmp;
  for (const TOffs& o : offs) {
    bmp.SetPixSize(o.Width, 2);
    EXPECT_EQ(bmp.GetScanlineOffs(), o.Offs) << o.Width;
  }
  bmp.SetPixSize(3, 2);
  EXPECT_THROW(bmp.GetScanline(0), QELException) << "rows only while mapped";
  ASSERT_TRUE(bmp.BeginScanlines());
  reinterpret_cast<uint32_t*>(bmp.GetScanline(1))[2] = 0xFF112233;
  // The bitmap has two rows, 0 and 1, so row 2 is refused even while the rows are mapped.
  EXPECT_THROW(bmp.GetScanline(2), QELException);
  bmp.EndScanlines();
  EXPECT_EQ(bmp.BMP()->GetPixel(2, 1), 0xFF112233u);
  EXPECT_NE(bmp.GetHandle(), nullptr);
  EXPECT_EQ(bmp.GetDC(), nullptr);

  // Width and height are kept apart from the pixel size: CreateSame must carry over both the 30 x
  // 20 and the 3 pixels.
  bmp.SetWidth(30);
  bmp.SetHeight(20);
  std::unique_ptr<TQELBitmap> same = bmp.CreateSame();
  EXPECT_EQ(same->GetPixWidth(), 3);
  EXPECT_EQ(same->GetWidth(), 30);
  EXPECT_EQ(same->GetHeight(), 20);

  TMemoryStream png;
  bmp.SaveToStream(png, aptJPG);  // PNG whatever the type
  // Position 1 skips the non-text first byte of the PNG signature. Reading the rest also leaves
  // the stream at its end, so the load below depends on rewinding.
  png.SetPosition(1);
  EXPECT_EQ(png.ReadRemaining().substr(0, 3), "PNG");
  TQELBitmapFmx loaded;
  loaded.LoadFromStream(png, aptBMP);  // rewound, read whatever the type
  EXPECT_EQ(loaded.BMP()->GetPixel(2, 1), 0xFF112233u);
  TMemoryStream junk;
  junk.WriteString("not an image");
  loaded.LoadFromStream(junk, aptPNG);
  EXPECT_EQ(loaded.GetPixWidth(), 3) << "an unreadable stream leaves the bitmap and raises nothing";
}

TEST(QELFMXPrinter, NewPageWithOnNewPageNeverStartsAToolkitPage)
{
  const std::string file = qeltest::TempDir() + "/np.pdf";
  // Declared before the printer, so it is destroyed after it and resets the toolkit printer last.
  qelfmxtest::TFmxPrinterScope paper(file, 612, 792);
  TQELPrinterFmx printer;
  TObject sep;
  int events = 0;
  printer.SetOnNewPage([&](TObject* ASender) {
    ++events;
    EXPECT_EQ(ASender, &printer);
  });
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  EXPECT_NE(printer.Handle(), nullptr);
  EXPECT_EQ(printer.GetPageWidth(), 612);
  EXPECT_EQ(printer.GetPageHeight(), 792);
  // With a handler set, NewPage keeps the given object, calls the handler and leaves the page
  // number at 1. Starting a page is then left to the handler.
  printer.NewPage(&sep);
  EXPECT_EQ(printer.GetSEP(), &sep);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(printer.GetPageNumber(), 1);
  printer.SetOnNewPage(nullptr);
  // Without a handler the toolkit page is started, so the number becomes 2 and two pages are
  // counted after EndDoc.
  printer.NewPage(nullptr);
  EXPECT_EQ(printer.GetPageNumber(), 2);
  printer.EndDoc();
  EXPECT_EQ(Fmx::Printer().PagesPrinted(), 2);
  EXPECT_EQ(printer.Handle(), nullptr);
  printer.SetPortrait(false);
  EXPECT_FALSE(printer.GetPortrait());
  EXPECT_EQ(printer.GetPageWidth(), 792);
  EXPECT_EQ(printer._Count(), 0);
}

TEST(QELFMXLogo, PaintsGreyAndOrangeText)
{
  Fmx::TForm form(nullptr);
  form.SetClientSize(300, 100);
  auto* host = new Fmx::TControl(&form);
  host->SetParent(&form);
  host->SetBounds(0, 0, 300, 100);
  host->OnPaint = [](TObject*, Fmx::TCanvas* ACanvas) { PaintLogoFMX(ACanvas, u"unused", u"Preview"); };
  form.Show();
  form.Paint();
  int grey = 0, orange = 0, greyBelow = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint32_t c = form.GetPixel(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // Colour ranges and minimum counts stand in for exact pixels, because smoothed letter edges
      // blend with the background and glyph shapes depend on the font.
      if (r > 200 && g > 120 && g < 190 && b < 60) ++orange;
      if (r > 100 && r < 150 && std::abs(r - g) < 8 && std::abs(g - b) < 8) {
        ++grey;
        if (y > 40) ++greyBelow;
      }
    }
  EXPECT_GT(orange, 50);
  EXPECT_GT(grey, 50);
  EXPECT_GT(greyBelow, 20) << "the second line sits below the first";
}

}  // namespace
