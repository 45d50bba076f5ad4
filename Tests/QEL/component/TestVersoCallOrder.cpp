// Public calls in any order: the document, its caret and selections and a
// find-and-replace object keep no paragraph a call freed (the body
// emptied, a paragraph or table deleted), whatever comes next.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELKeys.h"
#include "TestSupport.h"

namespace {

// A component holding "alpha beta" / a 2x2 table / "gamma alpha", loaded
// as a DOCX from disk, the caret and one selection in the last paragraph.
struct TCallOrderDoc {
  // Declared ahead of Doc, which stays null until the constructor's load is done and then points
  // at this component's editor.
  TVerso Verso{nullptr};
  TQELLogDocEditor* Doc = nullptr;
  TCallOrderDoc()
  {
    TVerso maker(nullptr);
    TQELLogDocEditor* m = maker.Editor();
    // Whatever a new document starts with goes first, so the saved file holds just the three items
    // appended below.
    m->GetLogParas()->Clear();
    m->AppendPara(u"alpha beta");
    TQELTable* t = m->AppendTableUI(2, 2);
    t->GetCells(0, 0)->GetParas()->First()->AppendPlainText(u"alpha in a cell");
    m->AppendPara(u"gamma alpha");
    const std::u16string name = U16(qeltest::TempDir() + "/call-order.docx");
    maker.SaveToFile(name);
    // Each case's constructor writes the same file name again and loads it into a second
    // component, so the paragraphs under test are the reader's, not the ones built here.
    Verso.LoadFromFile(name);
    Doc = Verso.Editor();
    Doc->CmdMove(zocMoveEndOfDoc);
    Doc->CmdSelect(zocSelectAll);
  }
  TQELLogParas* Body() const { return Doc->GetLogParas(); }
  // The caret in the first cell of the body's first table.
  void CaretIntoCell()
  {
    for (int32_t i = 0; i < Body()->Count(); ++i)
      if (auto* t = dynamic_cast<TQELTable*>(Body()->GetItems(i))) {
        // Drops the Select All made by the constructor, leaving the caret as the only reference
        // into the table.
        Doc->GetSelections()->Clear();
        const TQELLogPos at(t->GetCells(0, 0)->GetParas()->First(), 3);
        Doc->CmdMove(zocMovePos, &at);
        return;
      }
  }
};

struct TCallOrderCase {
  const char* Name;
  std::function<void(TCallOrderDoc&, TQELFindReplaceText&)> Calls;
  // The body's text afterwards, paragraphs joined by "|" (tables skipped).
  std::u16string Text;
};

std::u16string CallOrderText(TQELLogParas* ABody)
{
  std::u16string out;
  // The separator depends on the text so far, not on the index: an empty first paragraph leaves no
  // "|", and an expected u"" fits both no paragraph and one empty paragraph.
  for (int32_t i = 0; i < ABody->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(ABody->GetItems(i))) out += (out.empty() ? u"" : u"|") + p->GetText();
  return out;
}

TEST(VersoCallOrder, NoCallUsesAParagraphAnEarlierCallFreed)
{
  const TCallOrderCase cases[] = {
      {"the body emptied, a paragraph appended, then replace from the selection",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         D.Body()->Clear();
         D.Doc->AppendPara(u"new alpha");
         F.BeginReplaceUI(u"alpha", u"omega");
         F.ReplaceAll();
       },
       u"new omega"},
      {"the body emptied under a running search",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         F.BeginReplaceUI(u"alpha", u"x");
         // A failed ASSERT_TRUE returns from this lambda only; the text check in the loop below
         // still runs.
         ASSERT_TRUE(F.FindNext());
         D.Body()->Clear();
         D.Doc->AppendPara(u"alpha again");
         // The match found above lay in a paragraph that is gone by now. The new body has a single
         // "alpha", so the three calls together must replace exactly once.
         F.Replace();
         F.FindNext();
         F.ReplaceAll();
       },
       u"x again"},
      {"the body emptied, then find from the caret and select",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         D.Body()->Clear();
         D.Doc->AppendPara(u"one alpha");
         F.BeginFindUI(u"alpha");
         EXPECT_TRUE(F.FindNextAndSelect());
       },
       u"one alpha"},
      {"the caret's paragraph deleted, then typing at the caret",
       [](TCallOrderDoc& D, TQELFindReplaceText&) {
         D.Doc->GetSelections()->Clear();
         D.Body()->Delete(D.Body()->Count() - 1);
         // The expected text shows where the caret goes once its paragraph is deleted: to the
         // start of "alpha beta", not to its end.
         D.Doc->Command(zocInsertAtCaret, u"typed ");
       },
       u"typed alpha beta"},
      {"the table holding the caret deleted, then typing and Select All",
       [](TCallOrderDoc& D, TQELFindReplaceText&) {
         D.CaretIntoCell();
         // Count is read anew on each pass: the table goes at i = 1, Count drops from 3 to 2, and
         // the loop ends at i = 2.
         for (int32_t i = 0; i < D.Body()->Count(); ++i)
           if (dynamic_cast<TQELTable*>(D.Body()->GetItems(i))) D.Body()->Delete(i);
         D.Doc->Command(zocInsertAtCaret, u"t");
         D.Doc->CmdSelect(zocSelectAll);
         D.Doc->CmdDelete(zocDelSelection);
       },
       u""},
      {"the body emptied, then every match found",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         F.BeginFindUI(u"alpha");
         D.Body()->Clear();
         D.Doc->AppendPara(u"alpha alpha");
         TQELLogSelections found;
         EXPECT_TRUE(F.FindAll(&found));
         // The loaded body held three matches, one of them in the cell, so 2 proves that the
         // search ran over the new paragraph.
         EXPECT_EQ(found.Count(), 2);
       },
       u"alpha alpha"},
      {"the cell holding the caret emptied and refilled, then typing and find in the cell",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         D.CaretIntoCell();
         // The cell's list is fetched before Clear, because the way to it leads through the
         // caret's paragraph, which Clear frees.
         TQELLogParas* cell = D.Doc->GetCaretPos()->FPara->GetParas()->Cell()->GetParas();
         cell->Clear();
         cell->AppendPara(u"fresh alpha");
         // The "t " lands before "alpha beta" in the body, not in the refilled cell.
         D.Doc->Command(zocInsertAtCaret, u"t ");
         F.BeginFindUI(u"alpha");
         EXPECT_TRUE(F.FindNextAndSelect());
       },
       u"t alpha beta|gamma alpha"},
      {"the body emptied and left empty, then replace and type",
       [](TCallOrderDoc& D, TQELFindReplaceText& F) {
         D.Body()->Clear();
         F.BeginReplaceUI(u"alpha", u"omega");
         EXPECT_EQ(F.ReplaceAll(), 0);
         // Typing has to work even when the body was emptied and nothing was appended.
         D.Doc->Command(zocInsertAtCaret, u"z");
       },
       u"z"},
  };
  for (const TCallOrderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCallOrderDoc d;
    // Made before the calls run, so the find object already exists when a case empties the body,
    // and destroyed before the document it was given.
    TQELFindReplaceText find(d.Doc);
    c.Calls(d, find);
    EXPECT_EQ(U8(CallOrderText(d.Body())), U8(c.Text));
  }
}

}  // namespace
