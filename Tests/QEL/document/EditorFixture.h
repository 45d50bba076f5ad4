// A main document editor with its caret and selections, for the tests of
// the editor's commands, and rows laid out by hand for the line commands.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"

class EditorFixture : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TQELSelections* Sels = Doc.GetSelections();
  TQELCaretLogPhyPosition* Caret = Doc.GetCaretPos();

  // Body item AIndex as a paragraph (nil for a table).
  TQELLogPara* Para(int32_t AIndex) { return dynamic_cast<TQELLogPara*>(Doc.GetLogParas()->GetItems(AIndex)); }

  // The caret at (APara, ACharPos), outside cell mode.
  void Place(TQELLogPara* APara, int32_t ACharPos)
  {
    Caret->FCell = nullptr;
    Caret->Assign(APara, ACharPos);
  }

  // ABefore, an ACols x ARows table whose cell (0, 0) holds the lines of
  // ACellText (CR between paragraphs), and AAfter; the caret at the start.
  TQELTable* BodyWithTable(const std::u16string& ABefore, int32_t ACols, int32_t ARows,
                           const std::u16string& ACellText, const std::u16string& AAfter)
  {
    Doc.AppendPara(ABefore);
    TQELTable* t = Doc.AppendTableUI(ACols, ARows);
    t->GetCells(0, 0)->GetParas()->SetFileText(ACellText);
    Doc.AppendPara(AAfter);
    Doc.GetLogParas()->Validate();
    Place(Para(0), 1);
    return t;
  }

 public:
  // Lays APara (one text run) out in rows starting at AStarts, each row
  // 12 pixels below the previous one, from ATop on.
  static void LayOutRows(TQELLogPara* APara, std::initializer_list<int32_t> AStarts, float ATop = 0)
  {
    TQELCharRun* run = APara->CRFirst();
    const int32_t len = int32_t(run->GetText().size());
    std::vector<int32_t> starts(AStarts);
    for (size_t i = 0; i < starts.size(); ++i) {
      TQELPhyRow* row = APara->GetRows()->Add();
      row->FCR1 = row->FCR2 = run;
      row->FLogPos1 = row->FCRPos1 = starts[i];
      row->FCRPos2 = i + 1 < starts.size() ? starts[i + 1] - 1 : len;
      row->FY = ATop + 10 + 12 * float(i);
      row->FAscent = 8;
      row->FDescent = 2;
      row->FWidth = 200;
      row->FPara = APara;
    }
  }
};
