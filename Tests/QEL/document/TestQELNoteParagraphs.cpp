// The note items keep paragraphs of the notes editor (mark, first and last
// paragraph of each note). Deleting text across paragraphs there frees
// paragraphs: no note may keep one, and a note whose mark went into a joined
// paragraph follows it. Run under AddressSanitizer, a kept freed paragraph is
// caught as soon as the note is measured.
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <string>

#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// Notes container after the build:
//   0 A1*  1 A2  2 A3  3 B1*  4 B2  5 C1*     (* holds the note's mark)
class NoteParagraphsTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TQELLogParas* Notes = nullptr;
  TQELFootnotesList* List = nullptr;

  void SetUp() override
  {
    Notes = Doc.GetFootnotes()->GetLogParas();
    List = Doc.GetFootnotesList();
    Doc.AppendPara(u"body one");
    Doc.AppendFootnote()->AppendPlainText(u"A1");
    Notes->AppendPara(u"A2");
    Notes->AppendPara(u"A3");
    Doc.AppendPara(u"body two");
    Doc.AppendFootnote()->AppendPlainText(u"B1");
    Notes->AppendPara(u"B2");
    Doc.AppendPara(u"body three");
    Doc.AppendFootnote()->AppendPlainText(u"C1");
    ASSERT_EQ(Notes->Count(), 6);
    ASSERT_EQ(List->Count(), 3);
    MeasureAll();
  }

  TQELLogPara* P(int32_t AIndex) const { return Notes->GetParas(AIndex); }

  // What pagination does to each note: limits, then height.
  void MeasureAll()
  {
    for (int32_t i = 0; i < List->Count(); ++i) {
      List->GetItems(i)->CalcLimits();
      EXPECT_GE(List->GetItems(i)->Height(), 0);
    }
  }

  // Each kept paragraph is one the container holds now, in order.
  void ExpectHeldParagraphs()
  {
    for (int32_t i = 0; i < List->Count(); ++i) {
      TQELFootnoteItem* n = List->GetItems(i);
      SCOPED_TRACE(i);
      for (TQELLogPara* p : {n->FFNotePara, n->FStartPara, n->FEndPara})
        if (p) {
          EXPECT_GE(Notes->IndexOf(p), 0);
        }
      if (n->FFNotePara) {
        ASSERT_NE(n->FStartPara, nullptr);
        ASSERT_NE(n->FEndPara, nullptr);
        EXPECT_LE(Notes->IndexOf(n->FStartPara), Notes->IndexOf(n->FFNotePara));
        EXPECT_LE(Notes->IndexOf(n->FFNotePara), Notes->IndexOf(n->FEndPara));
      } else {
        EXPECT_EQ(n->FStartPara, nullptr);
        EXPECT_EQ(n->FEndPara, nullptr);
      }
    }
  }

  // "first..last" indexes of the note's paragraphs now, "-" for none.
  std::string Range(int32_t ANote) const
  {
    TQELFootnoteItem* n = List->GetItems(ANote);
    if (!n->FStartPara) return "-";
    return std::to_string(Notes->IndexOf(n->FStartPara)) + ".." + std::to_string(Notes->IndexOf(n->FEndPara));
  }
};

TEST_F(NoteParagraphsTest, DeletingAcrossParagraphsKeepsEveryNoteOnLiveParagraphs)
{
  struct Case {
    const char* Name;
    int32_t FromPara, FromPos, ToPara, ToPos;
    int32_t Count;                 // paragraphs left
    const char* A, *B, *C;         // note ranges after measuring again
    int32_t MarkOfB;               // paragraph holding B's mark (-1: gone)
  };
  // Positions are 1-based; each paragraph starts with its mark run (one
  // character) where it has one.
  const Case cases[] = {
      // Into B's mark paragraph: A3 goes, B1 joins A2 with B's mark.
      {"across B's mark", 1, 2, 3, 1, 4, "0..0", "1..2", "3..3", 1},
      // Within A's tail: A2 and A3 join, A's last paragraph goes.
      {"inside A", 1, 2, 2, 2, 5, "0..1", "2..3", "4..4", 2},
      // From A's text over all of B to C's mark: B's mark goes with its
      // paragraph, C's joins A1.
      {"A1 to C1", 0, 2, 5, 1, 1, "0..0", "-", "0..0", -1},
      // B's text without its mark: B2 joins B1.
      {"B's tail", 3, 3, 4, 2, 5, "0..2", "3..3", "4..4", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc.Clear();
    SetUp();
    TQELLogPos from(P(c.FromPara), c.FromPos), to(P(c.ToPara), c.ToPos);
    Notes->DeleteText(&from, &to, nullptr);
    EXPECT_EQ(Notes->Count(), c.Count);
    ExpectHeldParagraphs();
    MeasureAll();
    ExpectHeldParagraphs();
    EXPECT_EQ(Range(0), c.A);
    EXPECT_EQ(Range(1), c.B);
    EXPECT_EQ(Range(2), c.C);
    TQELFootnoteItem* b = List->GetItems(1);
    EXPECT_EQ(b->FFNotePara ? Notes->IndexOf(b->FFNotePara) : -1, c.MarkOfB);
    for (int32_t i = 0; i < List->Count(); ++i) List->GetItems(i)->GetPlainText();
  }
}

TEST_F(NoteParagraphsTest, AFirstNoteStartingInATableLetsGoOfItsCells)
{
  // A table ahead of the first mark belongs to the first note; its cells'
  // paragraphs go with a row, or with the whole table.
  for (const bool wholeTable : {false, true}) {
    SCOPED_TRACE(wholeTable ? "table" : "row");
    Doc.Clear();
    SetUp();
    TQELTable* t = Notes->InsertTable(0);
    ASSERT_NE(t, nullptr);
    t->AddRow(2);
    t->AddRow(2);
    MeasureAll();
    TQELFootnoteItem* a = List->GetItems(0);
    ASSERT_NE(a->FStartPara, nullptr);
    EXPECT_NE(a->FStartPara->Cell(), nullptr);
    if (wholeTable)
      Notes->Delete(0);
    else
      t->DeleteRow(0);
    // Height and text walk from the first paragraph.
    EXPECT_GE(a->Height(), 0);
    a->GetPlainText();
    // The first paragraph left after the cells that went.
    EXPECT_EQ(a->FStartPara, wholeTable ? P(0) : a->FFNotePara);
    MeasureAll();
    EXPECT_EQ(a->FStartPara, wholeTable ? P(0) : t->GetCells(0, 0)->FirstPara());
    EXPECT_EQ(a->FEndPara, P(wholeTable ? 2 : 3));
  }
}

TEST_F(NoteParagraphsTest, ClearingAndFreeingTheDocumentTellsNoNote)
{
  // The lists go with the editors: nothing is told about paragraphs of a
  // cleared notes editor, and freeing a document with notes is clean.
  Doc.Clear();
  EXPECT_EQ(List->Count(), 0);
  auto other = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  other->AppendPara(u"x");
  other->AppendFootnote()->AppendPlainText(u"n");
  other->GetFootnotes()->GetLogParas()->AppendPara(u"m");
  other.reset();
}

}  // namespace
