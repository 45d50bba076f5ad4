#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* AName, const char* AValue) : FName(AName)
  {
    if (const char* old = std::getenv(AName)) FOld = old;
    if (AValue)
      setenv(AName, AValue, 1);
    else
      unsetenv(AName);
  }
  ~ScopedEnv()
  {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

void ExpectRaises(const std::function<void()>& AProc, const std::u16string& AMessage)
{
  try {
    AProc();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& E) {
    EXPECT_EQ(E.Message(), AMessage);
  }
}

class LogDocEditorTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

TEST_F(LogDocEditorTest, NewMainEditorHasItsSubEditorsAndCleanFlags)
{
  EXPECT_EQ(Doc.GetType(), aldtMain);
  EXPECT_TRUE(Doc.GetRepaint());
  EXPECT_FALSE(Doc.GetDirty());
  EXPECT_TRUE(Doc.IsEmpty());
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);
  EXPECT_FALSE(Doc.GetSelections()->HasSelection());
  ASSERT_NE(Doc.GetDocumentProps(), nullptr);
  ASSERT_NE(Doc.GetTextBoxes(), nullptr);
  EXPECT_EQ(Doc.GetTextBoxes()->Count(), 0);
  EXPECT_EQ(Doc.GetPages()->Count(), 0);
  EXPECT_EQ(Doc.GetPages()->FDocType, aldtMain);

  struct Sub {
    TQELLogDocEditor* Editor;
    TQELLogDocType Type;
  } notes[] = {{Doc.GetFootnotes(), aldtFootnotes}, {Doc.GetEndnotes(), aldtEndnotes}};
  for (const Sub& s : notes) {
    ASSERT_NE(s.Editor, nullptr);
    EXPECT_EQ(s.Editor->GetType(), s.Type);
    EXPECT_EQ(s.Editor->GetParentDoc(), &Doc);
    EXPECT_EQ(s.Editor->GetErrors(), &Errors);
    EXPECT_EQ(s.Editor->GetStyles(), Doc.GetStyles());
    EXPECT_TRUE(s.Editor->IsEmpty());
    // A sub-editor has no sub-documents of its own.
    EXPECT_EQ(s.Editor->GetHeaders(), nullptr);
    EXPECT_EQ(s.Editor->GetTextBoxes(), nullptr);
    EXPECT_EQ(s.Editor->GetFootnotes(), nullptr);
    EXPECT_EQ(s.Editor->GetDocumentProps(), nullptr);
  }
  EXPECT_FALSE(Doc.GetFootnotesList()->FIsEndnote);
  EXPECT_TRUE(Doc.GetEndnotesList()->FIsEndnote);
  // Headers and footers exist only once asked for.
  for (TQELHeadersFooters* set : {Doc.GetHeaders(), Doc.GetFooters()}) {
    EXPECT_EQ(set->GetDefault(), nullptr);
    EXPECT_EQ(set->GetFirst(), nullptr);
    EXPECT_EQ(set->GetEven(), nullptr);
  }
}

TEST_F(LogDocEditorTest, HeadersAndFootersAreCreatedOnDemand)
{
  using Adder = TQELLogDocEditor* (TQELHeadersFooters::*)();
  using Getter = TQELLogDocEditor* (TQELHeadersFooters::*)() const;
  struct Kind {
    Adder Add;
    Getter Get;
    int32_t SubType;
  } kinds[] = {{&TQELHeadersFooters::AddDefault, &TQELHeadersFooters::GetDefault, ahftDefault},
               {&TQELHeadersFooters::AddFirst, &TQELHeadersFooters::GetFirst, ahftFirst},
               {&TQELHeadersFooters::AddEven, &TQELHeadersFooters::GetEven, ahftEven}};
  struct Set {
    TQELHeadersFooters* Set;
    TQELLogDocType Type;
  } sets[] = {{Doc.GetHeaders(), aldtHeader}, {Doc.GetFooters(), aldtFooter}};
  for (const Set& s : sets)
    for (const Kind& k : kinds) {
      SCOPED_TRACE(int(s.Type) * 10 + k.SubType);
      TQELLogDocEditor* ed = (s.Set->*k.Add)();
      ASSERT_NE(ed, nullptr);
      EXPECT_EQ((s.Set->*k.Get)(), ed);
      EXPECT_EQ(ed->GetType(), s.Type);
      EXPECT_EQ(ed->FSubDocType, k.SubType);
      EXPECT_EQ(ed->GetParentDoc(), &Doc);
      EXPECT_EQ(ed->GetSEP(), Doc.GetSEP());
      ASSERT_EQ(ed->GetLogParas()->Count(), 1);
      EXPECT_EQ(ed->GetPlainText(), u"");
      ed->SetPlainText(u"kept");
      EXPECT_EQ((s.Set->*k.Add)(), ed);  // asked again: the same editor, unchanged
      EXPECT_EQ(ed->GetPlainText(), u"kept");
    }

  TQELHeadersFooters* headers = Doc.GetHeaders();
  headers->DeleteFirst();
  EXPECT_EQ(headers->GetFirst(), nullptr);
  EXPECT_NE(headers->GetDefault(), nullptr);
  headers->FPixHeightDef = 40;
  headers->FPixHeightFirst = 30;
  headers->FPixHeightEven = 20;
  headers->Clear();
  EXPECT_EQ(headers->GetDefault(), nullptr);
  EXPECT_EQ(headers->GetEven(), nullptr);
  EXPECT_EQ(headers->FPixHeightDef + headers->FPixHeightFirst + headers->FPixHeightEven, 0);
  TQELLogDocEditor* fresh = headers->AddDefault();
  EXPECT_EQ(fresh->GetPlainText(), u"");
  EXPECT_EQ(fresh->GetLogParas()->Count(), 1);
}

// The body of a right-to-left document holds the runs of each
// right-to-left paragraph last first (as its DOCX reader takes them): its
// file text, and that of its tables and of the text boxes anchored in it,
// turns them back; a left-to-right paragraph there, headers and documents
// running left to right keep the order they hold.
TEST_F(LogDocEditorTest, FileTextOfARightToLeftBodyIsInLogicalOrder)
{
  // Runs "c", "b", "a" and a line break before "a" in logical order.
  auto fill = [](TQELLogPara* APara) {
    TQELCharRuns* runs = APara->GetCharRuns();
    while (runs->Count() > 0) runs->Delete(0);
    runs->Add()->SetText(u"a");
    runs->AddBreak(acrbtLineBreak);
    runs->Add()->SetText(u"b");
    runs->Add()->SetText(u"c");
    return APara;
  };
  Doc.SetPlainText(u"");
  TQELLogPara* body = fill(Doc.FirstPara());
  TQELTable* table = Doc.AppendTableUI(1, 1);
  TQELLogPara* cell = fill(table->GetCells(0, 0)->GetParas()->_FirstPara());
  TQELLogDocEditor* box = Doc.AddTextBox(body, nullptr);
  box->SetPlainText(u"");
  TQELLogPara* inBox = fill(box->FirstPara());
  TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
  TQELLogPara* inHeader = fill(header->FirstPara());

  for (TQELLogPara* p : {body, cell, inBox, inHeader}) EXPECT_EQ(p->GetFileText(), u"a\r\nbc");
  Doc.GetSEP()->FBiDi = true;
  for (TQELLogPara* p : {body, cell, inBox, inHeader}) p->AddPAPX()->FRTL = true;
  for (TQELLogPara* p : {body, cell, inBox}) {
    EXPECT_TRUE(p->RunsInVisualOrder());
    EXPECT_EQ(p->GetFileText(), u"cb\r\na");
  }
  body->AddPAPX()->FRTL = false;
  EXPECT_FALSE(body->RunsInVisualOrder());
  EXPECT_EQ(body->GetFileText(), u"a\r\nbc");
  body->AddPAPX()->FRTL = true;
  EXPECT_FALSE(inHeader->RunsInVisualOrder());
  EXPECT_EQ(inHeader->GetFileText(), u"a\r\nbc");
  EXPECT_EQ(Doc.GetFileText(), u"cb\r\na\r\n\r\n\tcb\r\na\r\n\r\n");

  // The runs of one hyperlink (and of one simple field) form a group that
  // keeps its own order among the groups turned around.
  TQELHyperlink* link = Doc.GetHyperlinks()->Add(u"https://example.test/", ahtURL);
  TQELLogPara* linked = fill(Doc.AppendPara(u""));
  linked->AddPAPX()->FRTL = true;
  linked->GetCharRuns()->InsertHyperlink(nullptr, link, 1)->SetText(u"L1");
  linked->GetCharRuns()->InsertHyperlink(nullptr, link, 2)->SetText(u"L2");
  std::vector<int32_t> order;
  linked->LogicalRunOrder(order);
  EXPECT_EQ(order, (std::vector<int32_t>{5, 4, 3, 1, 2, 0}));
  EXPECT_EQ(linked->GetFileText(), u"cb\r\nL1L2a");
}

TEST_F(LogDocEditorTest, TextBoxEditorsBelongToTheMainEditorOnly)
{
  Doc.SetPlainText(u"anchor");
  TQELLogPara* anchor = Doc.FirstPara();
  // Creating a text-box shape in a body paragraph registers its editor.
  TQELGraphicShape* shape = AddTextBox(anchor);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(Doc.GetTextBoxes()->Count(), 1);
  TQELLogDocEditor* box = Doc.GetTextBoxes()->GetItems(0);
  EXPECT_EQ(box->GetType(), aldtTextBox);
  EXPECT_EQ(box->GetParentDoc(), &Doc);
  EXPECT_EQ(box->GetOwnerPara(), anchor);
  EXPECT_EQ(box->GetTextBox(), shape->GetTextBox());
  EXPECT_EQ(GetTextboxEditor(shape), box);

  // A copy takes the body of the source box's editor, with text.
  box->SetPlainText(u"inside");
  TQELGraphicShape other(Doc.GetShapeTypes()->AddIfNotHasTextBox());
  TQELLogDocEditor* copy = Doc.AddTextBox(anchor, other.AddTextBox(), shape->GetTextBox());
  EXPECT_EQ(copy->GetPlainText(), u"inside");
  EXPECT_EQ(GetTextboxEditor(&other), copy);

  TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
  ExpectRaises([&] { header->AddTextBox(header->FirstPara(), nullptr); }, u"Document can not have sub docs");
  ExpectRaises([&] { AddTextBox(header->FirstPara()); }, u"Document can not have sub docs");

  TQELGraphicRectangle rect;
  ExpectRaises([&] { GetTextboxEditor(&rect); }, u"Graphic is not Shape");
  TQELGraphicShape bare(Doc.GetShapeTypes()->AddIfNotHasTextBox());
  ExpectRaises([&] { GetTextboxEditor(&bare); }, u"Shape has no Text Box");

  // Removing an editor that is not in the list changes nothing.
  TQELLogDocEditor stranger(aldtTextBox, &Errors, &Doc);
  Doc.GetTextBoxes()->Delete(&stranger);
  EXPECT_EQ(Doc.GetTextBoxes()->Count(), 2);
  Doc.GetTextBoxes()->Delete(copy);
  EXPECT_EQ(Doc.GetTextBoxes()->Count(), 1);
}

TEST_F(LogDocEditorTest, DirtyAndRepaintFlagsPropagate)
{
  Doc.SetPlainText(u"x");
  TQELLogDocEditor* box = Doc.AddTextBox(Doc.FirstPara(), nullptr);
  TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
  TQELLogDocEditor* notes = Doc.GetFootnotes();

  // Setting a flag on any sub-editor marks the main editor.
  for (TQELLogDocEditor* sub : {box, header, notes}) {
    Doc.SetDirty(false);
    Doc.SetRepaint(false);
    sub->SetDirty(true);
    sub->SetRepaint(true);
    EXPECT_TRUE(Doc.GetDirty());
    EXPECT_TRUE(Doc.GetRepaint());
  }
  // Clearing on the main editor reaches the text boxes only.
  for (TQELLogDocEditor* sub : {box, header, notes}) {
    sub->SetDirty(true);
    sub->SetRepaint(true);
  }
  Doc.SetDirty(false);
  Doc.SetRepaint(false);
  EXPECT_FALSE(box->GetDirty());
  EXPECT_FALSE(box->GetRepaint());
  EXPECT_TRUE(header->GetDirty());
  EXPECT_TRUE(header->GetRepaint());
  EXPECT_TRUE(notes->GetDirty());
  EXPECT_TRUE(notes->GetRepaint());

  // A content change in a header marks the main document for re-layout.
  Doc.SetDirty(false);
  header->SetDirty(false);
  header->FirstPara()->InsertText(u"abc", 1);
  EXPECT_TRUE(header->GetDirty());
  EXPECT_TRUE(Doc.GetDirty());

  Doc.SetRepaint(false);
  Doc.RepaintNow();
  EXPECT_TRUE(Doc.GetRepaint());
}

TEST_F(LogDocEditorTest, EndUpdatePlacesTheCaretAndClearsTheSelection)
{
  int afterMoves = 0;
  Doc.GetCaretPos()->FAfterMoveEvent = [&](TObject*) { ++afterMoves; };

  // A reader fills the body inside the bracket; the caret was never placed.
  Doc.BeginUpdate();
  EXPECT_TRUE(Doc.GetLogParas()->GetUpdating());
  TQELTable* table = Doc.GetLogParas()->AddTable(2, 1);
  table->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"cell");
  Doc.GetLogParas()->AppendPara(u"after");
  Doc.GetSelections()->Add(Doc.LastPara(), Doc.LastPara());
  Doc.SetDirty(false);
  Doc.SetRepaint(false);
  Doc.EndUpdate();

  EXPECT_FALSE(Doc.GetLogParas()->GetUpdating());
  EXPECT_EQ(Doc.GetLogParas()->GetItems(1)->GetIndex(), 1);
  EXPECT_EQ(Doc.GetCaretPos()->FPara, table->GetCells(0, 0)->GetParas()->GetParas(0));
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, 1);
  EXPECT_FALSE(Doc.GetSelections()->HasSelection());
  EXPECT_TRUE(Doc.GetDirty());
  EXPECT_TRUE(Doc.GetRepaint());  // the selection went away
  EXPECT_EQ(afterMoves, 1);

  // A caret left past the paragraph end is pulled back. Brackets do not
  // nest: the first EndUpdate ends the body's bracket.
  Doc.GetCaretPos()->FPara = Doc.LastPara();
  Doc.GetCaretPos()->FCharPos = 50;
  Doc.BeginUpdate();
  Doc.BeginUpdate();
  Doc.EndUpdate();
  EXPECT_FALSE(Doc.GetLogParas()->GetUpdating());
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, Doc.LastPara()->EndOfParaPos());
  Doc.SetDirty(false);
  Doc.EndUpdate();
  EXPECT_TRUE(Doc.GetDirty());

  // An empty body leaves the caret unplaced.
  Doc.Clear();
  Doc.BeginUpdate();
  Doc.EndUpdate();
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);
}

TEST_F(LogDocEditorTest, ReplacingTheBodyLetsGoOfTheOldParagraphs)
{
  Doc.SetFileText(u"one\rtwo");
  Doc.GetCaretPos()->Assign(Doc.LastPara());
  Doc.GetSelections()->Add(Doc.FirstPara(), Doc.LastPara());
  Doc.GetDebugPos()->Assign(Doc.LastPara());
  Doc.SetPlainText(u"new");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);
  EXPECT_FALSE(Doc.GetSelections()->HasSelection());
  EXPECT_FALSE(Doc.GetDebugPos()->Assigned());
  Doc.BeginUpdate();
  Doc.EndUpdate();
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Doc.FirstPara());
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, 1);
}

TEST_F(LogDocEditorTest, ClearSelectionKeepsTheEndsAsScratchPositions)
{
  Doc.SetPlainText(u"hello world");
  TQELSelections* sels = Doc.GetSelections();
  sels->Add(Doc.FirstPara(), 3, Doc.FirstPara(), 6);
  Doc.SetRepaint(false);
  Doc.ClearSelection();
  EXPECT_FALSE(sels->HasSelection());
  EXPECT_EQ(sels->FTempPos1->FCharPos, 3);
  EXPECT_EQ(sels->FTempPos2->FCharPos, 6);
  EXPECT_TRUE(Doc.GetRepaint());

  // Without a selection nothing happens (no repaint requested).
  Doc.SetRepaint(false);
  Doc.ClearSelection();
  EXPECT_FALSE(Doc.GetRepaint());
}

TEST_F(LogDocEditorTest, NewDocAndSetEmptyLeaveOneParagraph)
{
  Doc.SetPlainText(u"old");
  Doc.NewDoc();
  ASSERT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_EQ(Doc.GetPlainText(), u"");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Doc.FirstPara());
  EXPECT_TRUE(Doc.GetCaretPos()->AtEnd());

  Doc.SetPlainText(u"old");
  Doc.SetDirty(false);
  Doc.SetEmpty();
  ASSERT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_FALSE(Doc.IsEmpty());
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);
  EXPECT_TRUE(Doc.GetDirty());
}

TEST_F(LogDocEditorTest, ClearOfMainEditorEmptiesSubDocumentsAndStores)
{
  Doc.SetPlainText(u"body");
  Doc.GetStyles()->AddPara(u"Gone");
  Doc.GetDocumentProps()->FTitle = u"Title";
  Doc.GetMasterPAP()->FSpaceAfter = 0;
  TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
  header->SetPlainText(u"header");
  Doc.GetFooters()->AddEven();
  Doc.AddTextBox(Doc.FirstPara(), nullptr);
  Doc.GetFootnotes()->SetPlainText(u"note");
  Doc.GetFootnotesList()->Add();

  // A header's Clear empties only its own body.
  header->Clear();
  EXPECT_TRUE(header->IsEmpty());
  EXPECT_NE(Doc.GetStyles()->Find(u"Gone"), nullptr);
  EXPECT_EQ(Doc.GetPlainText(), u"body");

  Doc.Clear();
  EXPECT_TRUE(Doc.IsEmpty());
  EXPECT_EQ(Doc.GetHeaders()->GetDefault(), nullptr);
  EXPECT_EQ(Doc.GetFooters()->GetEven(), nullptr);
  EXPECT_EQ(Doc.GetTextBoxes()->Count(), 0);
  EXPECT_TRUE(Doc.GetFootnotes()->IsEmpty());
  EXPECT_EQ(Doc.GetFootnotesList()->Count(), 0);
  EXPECT_EQ(Doc.GetDocumentProps()->FTitle, u"");
  EXPECT_EQ(Doc.GetStyles()->Find(u"Gone"), nullptr);
  EXPECT_DOUBLE_EQ(Doc.GetMasterPAP()->FSpaceAfter, 8.0);
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);
}

TEST_F(LogDocEditorTest, FormattingWhileTrackingBecomesATrackedFormatChange)
{
  Doc.FAuthor = u"Ann";
  TQELRevision* rev = Doc.GetRevision();
  {
    TQELCHPX plain(Doc.GetMasterCHP());
    EXPECT_EQ(plain.GetRevision(), nullptr);  // not tracking
  }
  rev->SetTrackChanges(true);
  auto expectTracked = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    TQELCHPX chpx(Doc.GetMasterCHP());
    ASSERT_NE(chpx.GetRevision(), nullptr);
    EXPECT_EQ(chpx.GetRevision()->FRevType, artFormatCHPX);
    EXPECT_EQ(chpx.GetRevision()->FAuthor, u"Ann");
    TQELPAPX papx(Doc.GetMasterPAP());
    ASSERT_NE(papx.GetRevision(), nullptr);
    EXPECT_EQ(papx.GetRevision()->FRevType, artFormatPAPX);
  };
  expectTracked("main editor");

  // Sub-editors made later leave the events with the main editor, also
  // after they are gone; Clear does not lose them.
  {
    TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
    header->FAuthor = u"Bob";
    expectTracked("with a header");
    Doc.GetHeaders()->DeleteDefault();
  }
  expectTracked("header freed");
  Doc.Clear();
  expectTracked("after Clear");

  rev->SetTrackChanges(false);
  TQELCHPX after(Doc.GetMasterCHP());
  EXPECT_EQ(after.GetRevision(), nullptr);

  std::unique_ptr<TQELRevisionData> made = Doc.MakeRevision(artInsert);
  EXPECT_EQ(made->FAuthor, u"Ann");
  EXPECT_EQ(made->FRevType, artInsert);
  EXPECT_EQ(made->FId, -1);
}

TEST_F(LogDocEditorTest, AuthorComesFromTheEnvironment)
{
  {
    ScopedEnv user("USERNAME", "Editor One");
    TQELLogDocEditor ed(aldtMain, &Errors, nullptr);
    EXPECT_EQ(ed.FAuthor, u"Editor One");
  }
  {
    // Without USERNAME the next names the system offers are used.
    ScopedEnv none("USERNAME", nullptr);
    ScopedEnv user("USER", "second");
    TQELLogDocEditor ed(aldtMain, &Errors, nullptr);
    EXPECT_EQ(ed.FAuthor, u"second");
  }
}

TEST_F(LogDocEditorTest, PixelConversionsAndPages)
{
  TQELRootData* root = Doc.GetParaManager();
  root->FPPIX = 96;
  root->FPPIY = 144;
  EXPECT_DOUBLE_EQ(Doc.PixelsToPointsX(96), 72);
  EXPECT_DOUBLE_EQ(Doc.PixelsToPointsY(96), 48);
  root->FPPIY = 0;
  EXPECT_THROW(Doc.PixelsToPointsY(10), EZeroDivide);

  EXPECT_THROW(Doc.GetPage(), EListError);
  EXPECT_EQ(Doc.GetCaretPage(), nullptr);
}

TEST_F(LogDocEditorTest, UpdateFieldsLeavesHeadersAlone)
{
  Doc.SetPlainText(u"Date: ");
  TQELCharRunSimpleField* body =
      Doc.FirstPara()->GetCharRuns()->AddSimpleField(nullptr, CreateSimpleField(u"DATE").release(), true);
  TQELLogDocEditor* header = Doc.GetHeaders()->AddDefault();
  TQELCharRunSimpleField* inHeader =
      header->FirstPara()->GetCharRuns()->AddSimpleField(nullptr, CreateSimpleField(u"DATE").release(), true);
  inHeader->SetRawText(u"old");
  Doc.UpdateFields();
  EXPECT_EQ(body->GetRawText(), body->GetSimpField()->AsText());
  EXPECT_EQ(inHeader->GetRawText(), u"old");
}

}  // namespace

TEST_F(LogDocEditorTest, AssignOfHeadersCopiesOnlyTheKindsTheSourceHas)
{
  TQELErrorManager otherErrors;
  TQELLogDocEditor other(aldtMain, &otherErrors, nullptr);
  other.SetPlainText(u"body");
  other.AppendBookmark(u"InBody", u"b");
  TQELLogDocEditor* srcFirst = other.GetHeaders()->AddFirst();
  srcFirst->SetPlainText(u"first page");
  srcFirst->AppendBookmark(u"InHeader", u"h");

  TQELLogDocEditor* def = Doc.GetHeaders()->AddDefault();
  def->SetPlainText(u"mine");
  Doc.GetHeaders()->Assign(other.GetHeaders());

  EXPECT_EQ(Doc.GetHeaders()->GetDefault(), def);
  EXPECT_EQ(def->GetPlainText(), u"mine");
  EXPECT_EQ(Doc.GetHeaders()->GetEven(), nullptr);
  TQELLogDocEditor* first = Doc.GetHeaders()->GetFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FSubDocType, ahftFirst);
  EXPECT_EQ(first->GetPlainText(), u"first pageh");
  // The header's bookmark comes along; the source body's does not.
  TQELBookmark* bm = Doc.GetBookmarks()->Find(u"InHeader");
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection())->FFirstPara, first->FirstPara());
  EXPECT_EQ(Doc.GetBookmarks()->Find(u"InBody"), nullptr);
}

// A text box goes with its graphic when the paragraph holding it is deleted
// (joined into the one before): the box's editor must forget it rather than
// keep pointing at freed memory, which pagination then read. And an editor
// freed first must not be told about the box later.
TEST_F(LogDocEditorTest, TextBoxEditorForgetsABoxFreedWithItsParagraph)
{
  Doc.SetPlainText(u"first");
  TQELLogPara* second = Doc.GetLogParas()->AppendPara(u"second");
  TQELGraphicShape* shape = AddTextBox(second);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(Doc.GetTextBoxes()->Count(), 1);
  TQELLogDocEditor* box = Doc.GetTextBoxes()->GetItems(0);
  ASSERT_EQ(box->GetTextBox(), shape->GetTextBox());
  box->SetPlainText(u"inside");

  Doc.GetLogParas()->MergeNext(0);  // the second paragraph and its graphic go
  EXPECT_EQ(box->GetTextBox(), nullptr);
  EXPECT_EQ(box->GetOwnerPara(), nullptr);
  EXPECT_EQ(box->GetPlainText(), u"inside");

  // The other order: the editor goes first, the graphic after it.
  TQELGraphicShape loose(Doc.GetShapeTypes()->AddIfNotHasTextBox());
  {
    TQELLogDocEditor* temp = Doc.AddTextBox(Doc.FirstPara(), loose.AddTextBox());
    Doc.GetTextBoxes()->Delete(temp);
  }
  EXPECT_FALSE(loose.GetTextBox()->FOnFree);
}
