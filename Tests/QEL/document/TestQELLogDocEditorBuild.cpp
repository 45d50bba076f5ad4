/*
 * Checks building a document body through the editor: appending text, paragraphs, tables and
 * notes, finding tables by caption, copying one document into another, and setting watermarks and
 * automatic numbering. Each test starts from an empty main editor, drives it through its append or
 * insert calls and then reads the result back from the paragraph list, the caret and the side
 * lists. The UI variants also move the caret, so later calls carry on where it stands, while plain
 * AppendPara leaves an unplaced caret unplaced. Note tests compare three views that must agree:
 * body references, the notes list and the notes editor.
 */
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELTAP.h"

namespace {

class DocBuildTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  // Declared after Errors because it is given that object's address: members are built in this
  // order and destroyed in reverse, so the error manager outlives the editor.
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};

  // The index counts body items, tables included; an item that is not a paragraph gives null
  // through the cast.
  TQELLogPara* Para(TQELLogDocEditor& ADoc, int32_t AIndex)
  {
    return dynamic_cast<TQELLogPara*>(ADoc.GetLogParas()->GetItems(AIndex));
  }
};

TEST_F(DocBuildTest, AppendTextUIOnAnEmptyBodyKeepsEveryCharacterAsPlainText)
{
  Doc.AppendTextUI(u"C:\\Users\\x\tend");
  ASSERT_EQ(Doc.GetLogParas()->Count(), 1);
  TQELLogPara* p = Para(Doc, 0);
  EXPECT_EQ(p->GetText(), u"C:\\Users\\x\tend");
  // The backslashes are no format codes: no run gains formatting, and the
  // TAB is a tab run of its own.
  bool sawTab = false;
  for (int32_t i = 0; i < p->Count(); ++i) {
    TQELCharRun* r = p->GetItems(i);
    if (r->Type_() == acrtTab) sawTab = true;
    if (r->GetCHPX()) {
      EXPECT_EQ(r->GetCHPX()->GetUnderline(), zocuNone);
    }
  }
  EXPECT_TRUE(sawTab);
  // The caret stands after the text.
  EXPECT_EQ(Doc.GetCaretPos()->FPara, p);
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, p->EndOfParaPos());

  Doc.AppendTextUI(u" more");
  EXPECT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_EQ(p->GetText(), u"C:\\Users\\x\tend more");
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, p->EndOfParaPos());
}

TEST_F(DocBuildTest, AppendTextUIPlacesAnUnplacedCaretAtTheEnd)
{
  Doc.AppendPara(u"one");
  Doc.AppendPara(u"two");
  // Guards the premise: if AppendPara placed the caret, the next call would merely append at it
  // and the fallback to the end of the body would go untested.
  ASSERT_EQ(Doc.GetCaretPos()->FPara, nullptr);
  Doc.AppendTextUI(u"!");
  EXPECT_EQ(Para(Doc, 1)->GetText(), u"two!");
  EXPECT_EQ(Para(Doc, 0)->GetText(), u"one");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Para(Doc, 1));
}

TEST_F(DocBuildTest, AppendParaUIAddsAnEmptyParagraphAndPutsTheCaretThere)
{
  Doc.AppendParaUI();
  ASSERT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_EQ(Para(Doc, 0)->GetText(), u"");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Para(Doc, 0));
  EXPECT_EQ(Doc.GetCaretPos()->FCharPos, Para(Doc, 0)->EndOfParaPos());

  Doc.AppendTextUI(u"abc");
  Doc.AppendParaUI();
  // Lands in the second paragraph only because AppendParaUI moved the caret there.
  Doc.AppendTextUI(u"def");
  ASSERT_EQ(Doc.GetLogParas()->Count(), 2);
  EXPECT_EQ(Para(Doc, 0)->GetText(), u"abc");
  EXPECT_EQ(Para(Doc, 1)->GetText(), u"def");
  EXPECT_EQ(Doc.GetCaretPos()->FPara, Para(Doc, 1));
}

TEST_F(DocBuildTest, AppendTableUIPutsTheCaretInTheFirstCell)
{
  Doc.AppendPara(u"before");
  // Columns come first, then rows: (3, 2) gives two rows of three cells.
  TQELTable* t = Doc.AppendTableUI(3, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Count(), 2);
  EXPECT_EQ(t->GetRows(0)->Count(), 3);
  EXPECT_EQ(Doc.GetLogParas()->GetItems(1), t);
  EXPECT_EQ(Doc.GetCaretPos()->FPara, t->GetCells(0, 0)->GetParas()->First());
}

TEST_F(DocBuildTest, FootnotesFollowTheOrderOfTheirReferences)
{
  Doc.AppendPara(u"first");
  // The returned paragraph lives in the footnotes editor, not in the body, so the text added to it
  // is the note's own; the body only gets a reference run.
  TQELLogPara* n1 = Doc.AppendFootnote();
  n1->AppendPlainText(u"note A");
  Doc.AppendPara(u"second");
  TQELLogPara* n2 = Doc.AppendFootnote();
  n2->AppendPlainText(u"note B");

  TQELLogParas* notes = Doc.GetFootnotes()->GetLogParas();
  ASSERT_EQ(notes->Count(), 2);
  EXPECT_EQ(notes->GetItems(0), n1);
  EXPECT_EQ(notes->GetItems(1), n2);

  // A note referenced in front of both goes before them, in the list and in
  // the notes editor.
  TQELLogPos start(Para(Doc, 0), 1);
  // Position 1 lies before the first character of "first", hence ahead of both existing
  // references. False selects footnotes, as the growth of the footnotes editor to three shows.
  TQELLogPara* n0 = Doc.DoInsertFootnoteEndnote(&start, false);
  ASSERT_EQ(notes->Count(), 3);
  EXPECT_EQ(notes->GetItems(0), n0);
  EXPECT_EQ(notes->GetItems(1), n1);
  EXPECT_EQ(notes->GetItems(2), n2);
  TQELFootnotesList* list = Doc.GetFootnotesList();
  ASSERT_EQ(list->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list->GetItems(i)->FFNotePara, notes->GetItems(i));
    // The note mark leads its paragraph and numbers the note.
    auto* mark = dynamic_cast<TQELCharRunFootnote*>(list->GetItems(i)->FFNotePara->GetItems(0));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Type_(), acrtFootnote);
    // Marks follow list order, not creation order: i = 0, 1, 2 expects "1", "2", "3", so the note
    // made first must now read "2". Adding to the character works for single digits only.
    EXPECT_EQ(mark->GetText(), std::u16string(1, char16_t(u'1' + i)));
  }
  // The reference run sits at the position and points at the first note.
  auto* ref = dynamic_cast<TQELCharRunFootnote*>(Para(Doc, 0)->GetItems(0));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->Type_(), acrtFootnoteRef);
  EXPECT_EQ(ref->FFootnote, list->GetItems(0));

  // Endnotes keep their own list and editor.
  TQELLogPara* e = Doc.AppendEndnote();
  EXPECT_EQ(Doc.GetEndnotes()->GetLogParas()->GetItems(0), e);
  EXPECT_EQ(Doc.GetEndnotesList()->Count(), 1);
  EXPECT_EQ(list->Count(), 3);
  // A sub-editor has no notes.
  TQELLogPos inHeader(Doc.GetHeaders()->AddDefault()->GetLogParas()->First(), 1);
  // AddDefault returns the existing header when asked again, so the position lies in the very
  // editor being called and the exception is not due to a foreign position.
  EXPECT_THROW(Doc.GetHeaders()->AddDefault()->DoInsertFootnoteEndnote(&inHeader, false), QELException);
}

TEST_F(DocBuildTest, FindTableSearchesNestedTablesDepthFirst)
{
  Doc.AppendPara(u"x");
  TQELTable* outer = Doc.GetLogParas()->AddTable(2, 2);
  outer->GetTAPX()->FCaption = u"Outer";
  TQELTable* inner = outer->GetCells(1, 1)->GetParas()->AddTable(1, 1);
  inner->GetTAPX()->FCaption = u"Inner";
  TQELTable* later = Doc.GetLogParas()->AddTable(1, 1);
  // Shares its caption with the nested table on purpose: a search that finished the top level
  // before descending would return this one.
  later->GetTAPX()->FCaption = u"Inner";

  EXPECT_EQ(Doc.FindTable(u"Outer"), outer);
  EXPECT_EQ(Doc.FindTable(u"Inner"), inner);  // depth first: before the later one
  EXPECT_EQ(Doc.FindTable(u"inner"), nullptr);  // case counts
  EXPECT_EQ(Doc.FindTable(u"none"), nullptr);
}

TEST_F(DocBuildTest, AssignCopiesABookmarkOntoTheSameParagraph)
{
  TQELLogDocEditor src(aldtMain, &Errors, nullptr);
  for (const char16_t* t : {u"one", u"two", u"three", u"four"}) src.AppendPara(t);
  TQELLogPos third(Para(src, 2), 1);
  TQELLogSelection sel;
  sel.GetFirst()->Assign(Para(src, 2), 1);
  sel.GetLast()->Assign(Para(src, 2), Para(src, 2)->EndOfParaPos());
  ASSERT_NE(src.InsertBookmark(&sel, u"Mark"), nullptr);

  // Six paragraphs against the source's four, so a count of four afterwards proves replacement,
  // and the caret in the sixth would point at a freed paragraph if it were kept.
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e", u"f"}) Doc.AppendPara(t);
  Doc.GetCaretPos()->Assign(Para(Doc, 5), 1);
  Doc.Assign(&src, true);
  EXPECT_EQ(Doc.GetCaretPos()->FPara, nullptr);  // the old body is gone
  ASSERT_EQ(Doc.GetLogParas()->Count(), 4);
  TQELBookmark* bm = Doc.GetBookmarks()->Find(u"Mark");
  ASSERT_NE(bm, nullptr);
  auto* copySel = dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection());
  ASSERT_NE(copySel, nullptr);
  EXPECT_EQ(copySel->FFirstPara, Para(Doc, 2));
  EXPECT_EQ(copySel->FLastPara, Para(Doc, 2));
  ASSERT_NE(copySel->FFirstRun, nullptr);
  // A bookmark is held in the text as two linked runs, one at each end. The copy's runs must refer
  // to the copied bookmark and to each other, not to the source's.
  EXPECT_EQ(copySel->FFirstRun->AsBookmark(), bm);
  EXPECT_EQ(copySel->FFirstRun->GetLinkedNext(), copySel->FLastRun);
  EXPECT_EQ(bm->GetPlainText(), u"three");

  // Append shifts the copy by the items already there.
  Doc.GetBookmarks()->Delete(u"Mark");
  Doc.Append(&src);
  ASSERT_EQ(Doc.GetLogParas()->Count(), 8);
  bm = Doc.GetBookmarks()->Find(u"Mark");
  ASSERT_NE(bm, nullptr);
  // Four items were already present, so source index 2 becomes 4 + 2 = 6.
  EXPECT_EQ(dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection())->FFirstPara, Para(Doc, 6));
}

TEST_F(DocBuildTest, RichTextThatCannotBeReadAppendsNothing)
{
  Doc.AppendPara(u"kept");
  TMemoryStream stream;
  // The nine bytes leave out the string's terminating zero, so the backslash really is the last
  // byte.
  stream.Write("{\\rtf1 x\\", 9);  // ends right after a backslash
  // Writing leaves the position at the end; without the rewind the reader would see no data.
  stream.SetPosition(0);
  // Cleared first, so the flag can show that the failed read requested no repaint.
  Doc.SetRepaint(false);
  EXPECT_THROW(Doc.AppendRichText(stream), EQELRtfError);
  EXPECT_FALSE(Doc.GetRepaint());
  ASSERT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_EQ(Para(Doc, 0)->GetText(), u"kept");
  // A file that cannot be opened raises the file error.
  EXPECT_THROW(Doc.AppendRichText(u"/nonexistent/dir/x.rtf"), QELException);
  EXPECT_THROW(Doc.AppendHTMLText(u"/nonexistent/dir/x.html"), QELException);
  EXPECT_EQ(Doc.GetLogParas()->Count(), 1);
}

TEST_F(DocBuildTest, WatermarkIsCreatedOnceAndThenRetexted)
{
  EXPECT_EQ(Doc.GetWatermark(), u"");
  Doc.AppendPara(u"body");
  Doc.SetWatermark(u"DRAFT");
  EXPECT_EQ(Doc.GetWatermark(), u"DRAFT");
  TQELGraphicShape* shape = Doc.GetLogParas()->FindWatermark();
  ASSERT_NE(shape, nullptr);
  Doc.SetWatermark(u"COPY");
  // Same pointer as before: the second call changes the text of the existing shape instead of
  // adding another.
  EXPECT_EQ(Doc.GetLogParas()->FindWatermark(), shape);
  EXPECT_EQ(Doc.GetWatermark(), u"COPY");

  TQELLogDocEditor tableFirst(aldtMain, &Errors, nullptr);
  // With a table as the first item there is no paragraph there to hold the shape, so setting the
  // watermark must raise.
  tableFirst.GetLogParas()->AddTable(1, 1);
  try {
    tableFirst.SetWatermark(u"X");
    ADD_FAILURE() << "no exception";
  } catch (const QELException& E) {
    EXPECT_EQ(E.Message(), u"Para item is not para");
  }
}

TEST_F(DocBuildTest, NumberingBracketsSetTheBodysAutomaticNumbering)
{
  Doc.BeginBullet();
  EXPECT_EQ(Doc.GetLogParas()->FAutoNumbering, anstBullet);
  // Starts without ending the bullets: the new style replaces the old one, and the single end call
  // below resets to none, so these brackets do not stack.
  Doc.BeginNumbering();
  Doc.ChangeNumberingLevel(2);
  EXPECT_EQ(Doc.GetLogParas()->FAutoNumbering, anstDecimal);
  EXPECT_EQ(Doc.GetLogParas()->FNumberingLevel, 2);
  Doc.EndBulletNumbering();
  EXPECT_EQ(Doc.GetLogParas()->FAutoNumbering, anstNone);
}

}  // namespace
