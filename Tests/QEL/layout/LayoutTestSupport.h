// A document for the layout tests: fixed-pitch master font on the trace
// device (12 pt, so every character is 6 points wide and a row 12 points
// high), single line spacing and no space after paragraphs; the device runs
// at 72 pixels per inch unless a test says otherwise, so pixels are points.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELUtils.h"
#include "TraceGDI.h"

namespace qeltest {

class LayoutFixture : public ::testing::Test {
 public:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TTraceGDI Gdi{72};

  LayoutFixture() { ApplyFormatting(); }

  // Empties the document and sets the fixture's formatting again (emptying
  // resets the master records).
  void Reset()
  {
    Doc.Clear();
    ApplyFormatting();
  }
  void ApplyFormatting()
  {
    Doc.GetMasterCHP()->FSize = 12;
    Doc.GetMasterCHP()->FFontName = u"Fixed";
    Doc.GetMasterPAP()->SetDefault(true);
    // What the document paginator records before breaking paragraphs: tab
    // stops are mapped at the device's resolution.
    Doc.GetLogParas()->SetPPIX(Gdi.PixelsPerInchX());
    Doc.GetLogParas()->SetPPIY(Gdi.PixelsPerInchY());
  }

  TQELLogPara* AddPara(const std::u16string& AText) { return Doc.AppendPara(AText); }

  // A text run appended to APara (its own run, whatever the run before).
  static TQELCharRun* AddRun(TQELLogPara* APara, const std::u16string& AText)
  {
    TQELCharRun* run = APara->GetCharRuns()->Add();
    run->SetText(AText);
    return run;
  }

  // One line per row: "[first,last) text width xoffset".
  static std::string Rows(const TQELLogPara* APara)
  {
    std::string s;
    const TQELPhyRows* rows = APara->GetRows();
    for (int32_t i = 0; i < rows->Count(); ++i) {
      const TQELPhyRow* r = rows->GetItems(i);
      std::u16string text = r->PlainText();
      for (char16_t& c : text)
        if (c < 0x20) c = u'~';  // breaks, tabs, graphics
      s += "[" + std::to_string(r->FirstPos()) + "," + std::to_string(r->LastPos()) + ") '" + U8(text) + "' w" +
           TTraceGDI::Num(r->FWidth) + " x" + TTraceGDI::Num(r->FXOffset) + "\n";
    }
    return s;
  }
};

}  // namespace qeltest
