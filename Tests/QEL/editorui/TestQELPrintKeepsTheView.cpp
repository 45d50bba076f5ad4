// Printing lays the document out for the printer and then for the screen
// again: the view stays where it was, the caret's line at the same place
// in the window, whatever the scroll position before, also when the host
// lays its window out again before the writer is painted.
#include <gtest/gtest.h>

#include <string>

#include "ActionTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// Puts a printer into G_QELPrinter for one test.
class PkvPrinterSwap {
 public:
  explicit PkvPrinterSwap(TQELPrinter* APrinter) : FSaved(G_QELPrinter) { G_QELPrinter = APrinter; }
  ~PkvPrinterSwap() { G_QELPrinter = FSaved; }
  PkvPrinterSwap(const PkvPrinterSwap&) = delete;
  PkvPrinterSwap& operator=(const PkvPrinterSwap&) = delete;

 private:
  TQELPrinter* FSaved;
};

class PrintKeepsTheView : public qeltest::ActionFormFixture {
 public:
  PrintKeepsTheView() { OnForm(u"ActPrint", u"TQELActionPrint"); }

  // The caret's top in the window.
  double CaretWindowY()
  {
    TQELCaretLogPhyPosition* caret = Ed()->GetFocusDoc()->GetCaretPos();
    TQELPhyPage* page = Main()->GetPages()->FindPage(static_cast<const TQELLogPos*>(caret));
    EXPECT_NE(page, nullptr);
    return page ? page->FAbsCY1 + Ed()->GetCaretRow()->CaretY() : -1;
  }
};

TEST_F(PrintKeepsTheView, TheCaretsLineStaysWhereItWasInTheWindow)
{
  for (int i = 0; i < 90; ++i) Type(u"Printed line " + U16(std::to_string(i)) + u"\r");
  Ed()->UpdateUI();
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(U16(qeltest::TempDir() + "/print-keeps-view.pdf"));
  PkvPrinterSwap swap(&printer);
  // The caret on lines near the window's bottom, middle and top, each time
  // after a scroll that leaves it there.
  for (const int32_t line : {40, 55, 70}) {
    SCOPED_TRACE(line);
    PlaceCaret(line, 3);
    Writer->RepaintUI();
    const int32_t scroll = Ed()->GetScrollY();
    const double y = CaretWindowY();
    ASSERT_GT(scroll, 0) << "the caret's line is reached by scrolling";
    ASSERT_TRUE(Find<TQELActionPrint>(u"ActPrint")->Execute());
    // The host reports what was printed and lays its window out again: the
    // writer's bounds are set anew before it is painted.
    Writer->SetBounds(0, 0, 800, 600);
    Writer->RepaintUI();
    EXPECT_EQ(Ed()->GetScrollY(), scroll);
    EXPECT_NEAR(CaretWindowY(), y, 0.5);
    // A key typed then goes where the caret was.
    Ed()->KeyPress(u'#');
    EXPECT_EQ(Para(line)->GetPlainText().substr(0, 4), u"Pr#i");
    EXPECT_EQ(Ed()->GetScrollY(), scroll);
  }
}

}  // namespace
