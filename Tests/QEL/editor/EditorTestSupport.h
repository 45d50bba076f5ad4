// An editor engine on the raster device at 96 pixels per inch, with a
// view the size of two pages, for the tests of the editor engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELGDI_Win.h"
#include "OracleSupport.h"
#include "TestSupport.h"

namespace qeltest {

// The text of every paragraph of AParas (a table's cells each after a line
// "cell r,c:"), stretch by stretch with its bold (b), italic (i), tracked
// format change (f, with AFormatChanges) and tracked insertion or deletion
// (|type); with AListLevels each paragraph starts with its list level (L-1
// for none). How the runs are cut is no matter.
inline void RunsShot(TQELLogParas* AParas, std::string& AOut, bool AListLevels, bool AFormatChanges)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          AOut += "cell " + std::to_string(r) + "," + std::to_string(c) + ":\n";
          RunsShot(table->GetRows(r)->GetCells(c)->GetParas(), AOut, AListLevels, AFormatChanges);
        }
      continue;
    }
    auto* para = static_cast<TQELLogPara*>(item);
    if (AListLevels) {
      auto* level = para->GetPAPX() ? dynamic_cast<TQELNumbering*>(para->GetPAPX()->GetNumbering()) : nullptr;
      AOut += "L" + std::to_string(level ? level->FLevel : -1) + " ";
    }
    std::string kind, text;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      if (run->GetText().empty()) continue;
      const TQELCHPX* x = run->GetCHPX();
      std::string now = std::string(x && x->GetBold() ? "b" : "") + (x && x->GetItalic() ? "i" : "") +
                        (AFormatChanges && run->GetRevisionCHPX() ? "f" : "");
      if (const TQELRevisionData* rev = run->GetRevision()) now += "|" + std::to_string(int(rev->FRevType));
      if (now != kind && !text.empty()) AOut += "{" + kind + "}" + text;
      if (now != kind) text.clear();
      kind = now;
      text += U8(run->GetText());
    }
    if (!text.empty()) AOut += "{" + kind + "}" + text;
    AOut += "\n";
  }
}

// A property set as it describes itself, one property after another.
inline std::string PropsText(const TQELPropList* AList)
{
  std::string out;
  if (!AList) return out;
  TStringList lines;
  AList->GetDebugList(&lines, u"");
  for (int32_t i = 0; i < lines.Count(); ++i) out += (i ? "; " : "") + U8(lines[i]);
  return out;
}

// Every paragraph of AParas (cells after a line "cell r,c:") with its own
// paragraph properties and, stretch by stretch, the text with its own
// character properties, as the property lists describe themselves. How
// the runs are cut is no matter.
inline void FormatsShot(TQELLogParas* AParas, std::string& AOut)
{
  const auto props = PropsText;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          AOut += "cell " + std::to_string(r) + "," + std::to_string(c) + ":\n";
          FormatsShot(table->GetRows(r)->GetCells(c)->GetParas(), AOut);
        }
      continue;
    }
    auto* para = static_cast<TQELLogPara*>(item);
    AOut += "[" + props(para->GetPAPX()) + "] ";
    std::string kind, text;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      if (run->GetText().empty()) continue;
      const std::string now = props(run->GetCHPX());
      if (now != kind && !text.empty()) AOut += "{" + kind + "}" + text;
      if (now != kind) text.clear();
      kind = now;
      text += U8(run->GetText());
    }
    if (!text.empty()) AOut += "{" + kind + "}" + text;
    AOut += "\n";
  }
}

// python-docx opens the file and LibreOffice converts it to text; that
// text is answered (empty when a judge failed, with the failure recorded).
inline std::string JudgeDocx(const std::string& APath)
{
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import docx, sys; d = docx.Document(sys.argv[1]); print(len(d.paragraphs))", APath});
  EXPECT_TRUE(py.Succeeded()) << py.Describe();
  const auto txt = qeltest::LibreOfficeConvert({APath}, "txt:Text (encoded):UTF8");
  EXPECT_EQ(txt.size(), 1u);
  if (txt.size() != 1 || !txt[0].Ok()) {
    ADD_FAILURE() << (txt.empty() ? std::string("no conversion") : txt[0].Error);
    return std::string();
  }
  return qeltest::ReadFile(txt[0].Output);
}

class EditorEngineFixture : public ::testing::Test {
 public:
  TQELErrorManager Errors;
  std::unique_ptr<TQELGDIWin> Gdi = MakeDevice();
  TQELSysOptions Options;
  TQELArea Screen;
  std::unique_ptr<TQELEditor> Ed;

  void SetUp() override
  {
    Screen.SetX2(899);
    Screen.SetY2(1199);
    Ed = std::make_unique<TQELEditor>(&Errors, Gdi.get(), &Options, &Screen);
  }
  void TearDown() override { Ed.reset(); }

 public:
  static std::unique_ptr<TQELGDIWin> MakeDevice()
  {
    auto gdi = std::make_unique<TQELGDIWin>();
    gdi->SetSize(900, 1200);
    return gdi;
  }

 public:
  TQELLogDocEditor* Main() const { return Ed->GetMainDoc(); }
  // Types every character of AText as key presses (CR as a new paragraph).
  void Type(const std::u16string& AText)
  {
    for (char16_t c : AText) {
      if (c == u'\r')
        Ed->CommandUI(zocControlNewPara);
      else
        Ed->KeyPress(c);
    }
  }
  // The main text, paragraphs joined by CR LF.
  std::u16string Text() const { return Main()->GetPlainText(); }
  TQELLogPara* Para(int32_t AIndex) const { return Main()->GetLogParas()->GetParas(AIndex); }
  TQELCaretLogPhyPosition* Caret() const { return Ed->GetFocusDoc()->GetCaretPos(); }
  // The caret to character ACharPos of main paragraph AIndex, as a click would.
  void PlaceCaret(int32_t AIndex, int32_t ACharPos)
  {
    TQELLogPos pos;
    pos.Assign(Para(AIndex), ACharPos);
    Ed->CommandUI(zocMovePos, &pos);
  }
  // Selects from (AIndex1, ACP1) to (AIndex2, ACP2) of the main text.
  void Select(int32_t AIndex1, int32_t ACP1, int32_t AIndex2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(Para(AIndex1), ACP1);
    sel.GetLast()->Assign(Para(AIndex2), ACP2);
    Ed->CommandUI(zocSelectSelection, &sel);
  }
};

}  // namespace qeltest
