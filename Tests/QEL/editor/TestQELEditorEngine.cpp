// The editor engine's structure and command frame: construction with an
// own or a borrowed document, focus, listeners, the deferred update and
// typed characters.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

using qeltest::EditorEngineFixture;

using EngineStructure = EditorEngineFixture;

TEST_F(EngineStructure, ANewEngineHoldsOneEmptyParagraphWithTheCaretInIt)
{
  EXPECT_TRUE(Ed->GetOwnsMainDoc());
  EXPECT_EQ(Ed->GetFocusDoc(), Main());
  // ASSERT, not EXPECT, because the lines after it index paragraph 0 and would have nothing to
  // read if the count were wrong.
  ASSERT_EQ(Main()->GetLogParas()->Count(), 1);
  EXPECT_EQ(Para(0)->GetPlainText(), u"");
  EXPECT_EQ(Caret()->FPara, Para(0));
  EXPECT_TRUE(Main()->FFocused);
  EXPECT_GT(Main()->GetPages()->Count(), 0) << "the engine lays the document out at once";
}

TEST_F(EngineStructure, TypingGoesIntoTheFocusDocumentAndNewParagraphsSplit)
{
  Type(u"Hello\rWorld");
  EXPECT_EQ(Text(), u"Hello\r\nWorld");
  EXPECT_EQ(Caret()->FPara, Para(1));
  // Character positions count from 1 and name the gap before a character: after the five letters
  // of "World" the caret stands at 6.
  EXPECT_EQ(Caret()->FCharPos, 6);
}

TEST_F(EngineStructure, ControlCharactersAreRecordedButInsertNothing)
{
  Ed->CommandUI(zocControlMacroRecord);
  // KeyPress takes each character as it is, so 13 splits no paragraph here, unlike the \r handed
  // to Type in the test above. All four keys still reach the macro, one entry each.
  for (char16_t c : {char16_t(9), char16_t(13), char16_t(1), char16_t(31)}) Ed->KeyPress(c);
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(Ed->GetMacro()->Count(), 4);
}

TEST(EngineBorrowed, ABorrowedDocumentGetsAParagraphAndLosesEveryHookWithTheEngine)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.AppendPara(u"kept");
  auto gdi = EditorEngineFixture::MakeDevice();
  TQELArea screen;
  screen.SetX2(899);
  screen.SetY2(1199);
  {
    // The engine lives in an inner scope so that it is destroyed before the document it borrows.
    // The checks after the scope then see what its destructor left behind.
    TQELEditor ed(&errors, gdi.get(), nullptr, &screen, &doc);
    EXPECT_FALSE(ed.GetOwnsMainDoc());
    // AppendPara ran once, yet two paragraphs are expected as soon as the engine holds the
    // document.
    EXPECT_EQ(doc.GetLogParas()->Count(), 2);
    ed.KeyPress(u'x');
    EXPECT_TRUE(bool(doc.GetCaretPos()->FBeforeMoveEvent));
    EXPECT_TRUE(bool(doc.FInsTextEvent));
  }
  // The document outlives the engine, so a hook still set here would call into a destroyed object
  // on the next caret move or text change.
  EXPECT_FALSE(bool(doc.GetCaretPos()->FBeforeMoveEvent));
  EXPECT_FALSE(bool(doc.GetCaretPos()->FAfterMoveEvent));
  EXPECT_FALSE(bool(doc.FDelTextEvent));
  EXPECT_FALSE(bool(doc.FInsTextEvent));
  // The document still works on its own after the engine is gone.
  doc.InsertTextUI(u"y", true);
  // Searched for rather than compared whole, since the typed x and y are in the text as well.
  EXPECT_NE(doc.GetPlainText().find(u"kept"), std::u16string::npos);
}

using EngineFrame = EditorEngineFixture;

TEST_F(EngineFrame, ANoneCommandClosesItsUndoGroupAndRunsNoUpdate)
{
  int painted = 0;
  Ed->FPaintScreenEvent = [&](TObject*) { ++painted; };
  const int32_t groups = Ed->GetUndo()->GetGroupCount();
  Ed->CommandUI(zocNone);
  EXPECT_EQ(painted, 0);
  // Even a command that does nothing adds one group, so the count is compared with the value taken
  // just before it.
  EXPECT_EQ(Ed->GetUndo()->GetGroupCount(), groups + 1);
  EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
}

TEST_F(EngineFrame, ACommandGivenFromAListenerPaintsOnlyOnceAtTheOuterEnd)
{
  int painted = 0, heard = 0;
  Ed->FPaintScreenEvent = [&](TObject*) { ++painted; };
  TObject receiver;
  Ed->AddCmdListener(&receiver, [&](TObject*, TQELCommand ACmd, bool&) {
    EXPECT_EQ(ACmd, zocFormat);
    // The inner KeyPress reaches this listener again. Acting only on the first call keeps it from
    // typing without end; the second call just raises the count to 2.
    if (++heard == 1) {
      Ed->BeforeCommand();
      Ed->KeyPress(u'b');
      // The 1 is the paint for 'a', which has already happened when the listener runs. The paint
      // for 'b' is held back while the frame opened by BeforeCommand is open, which brings the
      // total to 2 by the end.
      EXPECT_EQ(painted, 1) << "an inner command does not paint";
      Ed->AfterCommand();
    }
  });
  Ed->KeyPress(u'a');
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(painted, 2);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
}

TEST_F(EngineFrame, RemovingAListenerEmptiesOnlyItsOwnEntry)
{
  TObject a, b;
  int heardA = 0, heardB = 0;
  // Builds listeners with the same body that differ only in the counter they hold by reference, so
  // a removal that went by anything but the receiver would show in the counts.
  auto same = [](int& ACounter) { return [&ACounter](TObject*, TQELCommand, bool&) { ++ACounter; }; };
  Ed->AddCmdListener(&a, same(heardA));
  Ed->AddCmdListener(&b, same(heardB));
  Ed->RemoveCmdListener(&a);
  Ed->RemoveCmdListener(&a);  // not registered any more: nothing
  Ed->KeyPress(u'x');
  EXPECT_EQ(heardA, 0);
  EXPECT_EQ(heardB, 1);
  EXPECT_EQ(Ed->CmdListenerCount(), 2) << "the list keeps its length";
}

TEST_F(EngineFrame, AFailingCommandClosesItsFrame)
{
  // An empty dictionary folder: the check fails whatever dictionaries the
  // machine has installed.
  Options.SetSpellCheckerDictPath(U16(qeltest::TempDir()));
  EXPECT_THROW(Ed->CommandUI(zocControlSpellSheckAll), QELException);
  // Zero shows that the frame was closed while the exception passed through. Were it left open,
  // the KeyPress below would count as an inner command and paint nothing.
  EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
  int painted = 0;
  Ed->FPaintScreenEvent = [&](TObject*) { ++painted; };
  Ed->KeyPress(u'z');
  EXPECT_EQ(painted, 1) << "later commands paint as usual";
}

TEST_F(EngineFrame, CommandsAreDroppedWhileUpdatingButKeysAreNot)
{
  // Recording has to start before BeginUpdate, since commands are dropped during an update and
  // this one would be lost too.
  Ed->CommandUI(zocControlMacroRecord);
  Ed->BeginUpdate();
  Ed->CommandUI(zocControlNewPara);
  Ed->KeyPress(u'k');
  Ed->EndUpdate();
  EXPECT_EQ(Main()->GetLogParas()->Count(), 1);
  EXPECT_EQ(Text(), u"k");
  // The single entry is the key 'k'. The dropped command was neither carried out nor recorded.
  EXPECT_EQ(Ed->GetMacro()->Count(), 1);
}

TEST_F(EngineFrame, EditingTheHeaderMovesTheFocusAndTheMainTextStays)
{
  Type(u"body");
  Ed->CommandUI(zocControlEditHeader);
  TQELLogDocEditor* header = Main()->GetHeaders()->GetDefault();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Ed->GetFocusDoc(), header);
  Type(u"head");
  EXPECT_EQ(header->GetPlainText(), u"head");
  // Text() reads the main document whatever has the focus, while Type writes to the focus
  // document.
  EXPECT_EQ(Text(), u"body");
  EXPECT_EQ(Ed->GetHeader(2), header);
}

TEST_F(EngineFrame, SaveGDIMisuseRaisesAndChangesNothing)
{
  EXPECT_THROW(Ed->RestoreGDI(), QELException);
  auto other = MakeDevice();
  Ed->SaveGDI(other.get());
  EXPECT_EQ(Ed->GetGDI(), other.get());
  // Only one device can be set aside at a time. The refused second call must not replace the saved
  // one either, or RestoreGDI would bring back the other device instead of the fixture's.
  EXPECT_THROW(Ed->SaveGDI(other.get()), QELException);
  Ed->RestoreGDI();
  EXPECT_EQ(Ed->GetGDI(), Gdi.get());
}

}  // namespace
