// A word-processor control on a form-sized parent, driven the way a user
// drives it: key-downs, characters and key-ups with the modifier keys held,
// mouse clicks and drags, the wheel, and a test clock for the timers. Saved
// DOCX files are judged by unzip and xmllint.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "OracleSupport.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace qelwritertest {

inline constexpr uint16_t kVkBack = 0x08;
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;

class WriterFixture : public ::testing::Test {
 protected:
  TQELLinuxControl Form;
  std::unique_ptr<TQELWriter> W;
  int64_t Now = 1000;

  void SetUp() override
  {
    QELTimerLoop().SetClock([this] { return Now; });
    QELLinuxKeyboardState() = TQELLinuxKeyboardState();
    QELLinuxSetCaretBlinkTime(500);
    Form.SetBounds(0, 0, 900, 700);
    W = std::make_unique<TQELWriter>();
    W->SetParent(&Form);
    W->SetBounds(0, 0, 900, 700);
    W->SetFocus();
  }
  void TearDown() override
  {
    W.reset();
    QELLinuxProcessMessages();
    QELTimerLoop().SetClock(nullptr);
    QELLinuxKeyboardState() = TQELLinuxKeyboardState();
    QELLinuxSetCaretBlinkTime(500);
  }

  // Advances the test clock and runs the timers that are due.
  void AdvanceTo(int64_t ATime)
  {
    Now = ATime;
    QELTimerLoop().ProcessTimers();
  }
  void Advance(int64_t AMs) { AdvanceTo(Now + AMs); }

  // One key stroke: down (with its character, when it has one) and up,
  // with Shift, Ctrl and Alt held as asked.
  void Key(uint16_t AVk, bool AShift = false, bool ACtrl = false, char16_t AChar = 0, bool AAlt = false)
  {
    QELLinuxKeyboardState().Shift = AShift;
    QELLinuxKeyboardState().Ctrl = ACtrl;
    const uint32_t data = AAlt ? kLinuxKeyDataAlt : 0;
    W->HandleKeyDown(AVk, data);
    if (AChar) W->HandleChar(AChar);
    W->HandleKeyUp(AVk, data);
    QELLinuxKeyboardState() = TQELLinuxKeyboardState();
  }
  // Types ASCII text as a keyboard does: letters and digits with their
  // key codes, other characters as characters only.
  void Type(const std::u16string& AText)
  {
    for (char16_t c : AText) {
      if (c < 128 && std::isalnum(int(c))) {
        const bool upper = c >= u'A' && c <= u'Z';
        Key(uint16_t(std::toupper(int(c))), upper, false, c);
      } else if (c == u' ') {
        Key(0x20, false, false, c);
      } else {
        W->HandleChar(c);
      }
    }
  }
  // A left click at control coordinates (gutters included).
  void Click(int32_t AX, int32_t AY)
  {
    W->HandleMouseDown(TQELLinuxMouseButton::Left, 0, AX, AY);
    W->HandleMouseUp(TQELLinuxMouseButton::Left, 0, AX, AY);
  }

  TQELLogDocEditor* Main() const { return W->GetEditor()->GetMainDoc(); }
  // Where the engine has the body's caret, measured afresh on the current
  // layout the way the painter places a row (control coordinates): its x
  // and its row's top and bottom; false when it stands on no row.
  bool MeasureCaret(double& AX, double& ATop, double& ABottom) const
  {
    TQELEditor* ed = W->GetEditor();
    TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
    TQELPhyPage* page = ed->MainCaretPage();
    if (ed->GetFocusDoc() != Main() || !caret->FPara || !caret->Rows() || !page) return false;
    TQELLogPhyPosition pos;
    pos.Assign(static_cast<const TQELLogPos*>(caret));
    TQELRowEditor measure(ed->GetGDI(), Main()->GetMasterCHP(), ed->GetArea());
    measure.RowChanged(&pos);
    if (pos.FRowIndex < 0) return false;
    const TQELPhyRow* row = caret->Rows()->GetItems(pos.FRowIndex);
    const int32_t rel = caret->FCharPos - row->FirstPos() + 1;
    if (rel < 1 || rel >= int32_t(measure.GetChars().size())) return false;
    const double top = W->GetTopGutterSz() + page->FAbsCY1;
    AX = W->GetLeftGutterSz() + page->FAbsCX1 + measure.GetChars()[size_t(rel)].X;
    ATop = top + row->FY - row->FAscent;
    ABottom = top + row->FY + row->FDescent;
    return true;
  }
  std::u16string Text() const { return Main()->GetPlainText(); }
  TQELLogPara* Para(int32_t AIndex) const { return Main()->GetLogParas()->GetParas(AIndex); }

  // The find dialog's Replace in the document that has the focus: the
  // next match found, selected and replaced, or the editor told that
  // nothing was found.
  void DialogReplace(const std::u16string& AFind, const std::u16string& ABy)
  {
    TQELLogDocEditor* doc = W->GetEditor()->GetFocusDoc();
    TQELFindReplaceText* find = doc->GetFindReplace();
    find->BeginReplaceUI(AFind, ABy);
    if (find->FindNext()) {
      W->GetEditor()->CommandUI(zocSelectSelection, static_cast<const TQELLogSelection*>(find->GetCurrSel()));
      doc->GetFindReplace()->Replace();
      W->GetEditor()->Invalidate();
    } else {
      W->GetEditor()->CommandUI(zocExternalFindNotFound);
    }
  }
  // And its Replace All.
  void DialogReplaceAll(const std::u16string& AFind, const std::u16string& ABy)
  {
    TQELLogDocEditor* doc = W->GetEditor()->GetFocusDoc();
    TQELFindReplaceText* find = doc->GetFindReplace();
    doc->GetSelections()->Clear();
    find->BeginReplaceUI(AFind, ABy);
    find->ReplaceAll();
    find->EndFind();
    W->GetEditor()->CommandUI(zocExternalReplaceAllDone);
  }

  // Saves the document as DOCX in a fresh folder; answers the path.
  std::string SaveDocx(const std::string& AName = "saved.docx")
  {
    const std::string path = qeltest::TempDir() + "/" + AName;
    W->SaveToFile(std::u16string(path.begin(), path.end()));
    return path;
  }
};

// The result of an XPath expression over a part of a DOCX package, as
// xmllint prints it; the failure message names the missing judge.
inline ::testing::AssertionResult DocxXPath(const std::string& ADocx, const std::string& APart,
                                            const std::string& AXPath, std::string& AResult)
{
  if (::testing::AssertionResult r = qeltest::RequireProgram("unzip", "unzip"); !r) return r;
  if (::testing::AssertionResult r = qeltest::RequireProgram("xmllint", "libxml2-utils"); !r) return r;
  const qeltest::ProgramResult part = qeltest::RunProgram({"unzip", "-p", ADocx, APart});
  if (!part.Succeeded()) return ::testing::AssertionFailure() << part.Describe();
  qeltest::ProgramOptions options;
  options.Stdin = part.Out;
  const qeltest::ProgramResult xp = qeltest::RunProgram({"xmllint", "--xpath", AXPath, "-"}, options);
  // xmllint ends with 10 when the expression selects nothing.
  if (!xp.Succeeded() && xp.ExitCode != 10) return ::testing::AssertionFailure() << xp.Describe();
  AResult = xp.Out;
  while (!AResult.empty() && (AResult.back() == '\n' || AResult.back() == ' ')) AResult.pop_back();
  return ::testing::AssertionSuccess();
}

// The XPath step for an element of that local name (WordprocessingML's
// prefixes left out).
inline std::string L(const std::string& AName) { return "*[local-name()='" + AName + "']"; }

}  // namespace qelwritertest
