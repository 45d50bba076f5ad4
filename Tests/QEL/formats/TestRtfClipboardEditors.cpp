// Copy in one editor and paste in another: a formatted selection with a
// table travels through the clipboard's RTF and keeps its text, its
// character formatting and its table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/windows/QELPlatform_Win.h"

namespace {

// The first table of AParas; nil when there is none.
TQELTable* RclipFirstTable(TQELLogParas* AParas)
{
  for (int32_t i = 0; i < AParas->Count(); ++i)
    if (AParas->GetItems(i)->Type_() == alptTable) return AParas->GetTables(i);
  return nullptr;
}

// The run of AParas whose text is AText; nil when there is none.
TQELCharRun* RclipRun(TQELLogParas* AParas, const std::u16string& AText)
{
  // Only the body's own paragraphs are searched, not those in table cells. The text must equal a
  // whole run, so a run that was split or joined to its neighbour gives nil.
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    if (AParas->GetItems(i)->Type_() != alptPara) continue;
    TQELLogPara* p = AParas->GetParas(i);
    for (int32_t r = 0; r < p->Count(); ++r)
      if (p->GetItems(r)->GetText() == AText) return p->GetItems(r);
  }
  return nullptr;
}

}  // namespace

TEST(RtfClipboardEditors, FormattedSelectionWithATableGoesToAnotherEditor)
{
  // The clipboard is one global object, cast here to the class the test works with. Both editors
  // reach it, and it is their only link, as each has its own error manager.
  auto* clip = dynamic_cast<TQELClipboardWin*>(G_QELClipboard);
  ASSERT_NE(clip, nullptr);
  clip->Clear();

  TQELErrorManager errorsA, errorsB;
  TQELLogDocEditor a(aldtMain, &errorsA, nullptr), b(aldtMain, &errorsB, nullptr);
  a.Clear();
  a.AppendPara(u"Before ");
  TQELCHPX bold(a.GetMasterCHP());
  bold.SetBold(true);
  bold.SetColor(0x0000FF);
  TQELLogPara* first = dynamic_cast<TQELLogPara*>(a.GetLogParas()->GetItems(0));
  ASSERT_NE(first, nullptr);
  first->AppendPlainText(&bold, u"bold \u00e9\u4e2d");
  TQELTable* t = a.AppendTableUI(2, 2);
  t->GetCells(0, 0)->GetParas()->SetFileText(u"one");
  t->GetCells(1, 0)->GetParas()->SetFileText(u"two");
  t->GetCells(0, 1)->GetParas()->SetFileText(u"three");
  t->GetCells(1, 1)->GetParas()->SetFileText(u"four");
  a.AppendPara(u"After");
  a.GetLogParas()->Validate();

  TQELLogParas* body = a.GetLogParas();
  TQELLogPara* last = dynamic_cast<TQELLogPara*>(body->GetItems(body->Count() - 1));
  ASSERT_NE(last, nullptr);
  a.GetSelections()->Clear();
  // Positions in a paragraph count from 1 and the end lies one past the last character: "After"
  // has 5 characters, so the selection ends at 6 and takes in the whole word.
  a.GetSelections()->Add(first, 1, last, int32_t(last->GetText().size()) + 1);
  a.CmdClipboard(zocClipboardCopy, acfNone);
  ASSERT_TRUE(clip->Formats()[acfRTF]);

  b.Clear();
  b.AppendPara(u"");
  b.GetCaretPos()->Assign(dynamic_cast<TQELLogPara*>(b.GetLogParas()->GetItems(0)), 1);
  // Naming RTF keeps the paste to that format, whatever else the copy put on the clipboard.
  b.CmdClipboard(zocClipboardPaste, acfRTF);

  TQELLogParas* pasted = b.GetLogParas();
  const std::u16string text = pasted->GetPlainText();
  // The first part spans two runs, so finding it shows that they came back in one paragraph and in
  // order.
  for (const char16_t* part : {u"Before bold \u00e9\u4e2d", u"After"})
    EXPECT_NE(text.find(part), std::u16string::npos) << U8(text);
  TQELCharRun* run = RclipRun(pasted, u"bold \u00e9\u4e2d");
  ASSERT_NE(run, nullptr) << U8(text);
  ASSERT_NE(run->GetCHPX(), nullptr);
  EXPECT_TRUE(run->GetCHPX()->GetBold());
  EXPECT_EQ(run->GetCHPX()->GetColor(), 0x0000FFu);
  TQELTable* got = RclipFirstTable(pasted);
  ASSERT_NE(got, nullptr) << U8(text);
  // The counts are asserted first because the cell lookups below rely on a table of two by two.
  // The two cells checked lie on the diagonal, where swapping the indexes makes no difference.
  ASSERT_EQ(got->Count(), 2);
  ASSERT_EQ(got->GetRows(0)->Count(), 2);
  EXPECT_EQ(got->GetCells(0, 0)->GetParas()->GetPlainText(), u"one");
  EXPECT_EQ(got->GetCells(1, 1)->GetParas()->GetPlainText(), u"four");
  // The global clipboard outlives this test, so its contents are dropped here.
  clip->Clear();
}
