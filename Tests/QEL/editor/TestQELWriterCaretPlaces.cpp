// The caret is drawn where the engine has it after commands that change
// the layout of its row without moving it: a picture put in at the caret
// (which the picture editor then holds), in a paragraph that is centred or
// right-aligned, in the body or in a table cell, and the undo of it. A
// note mark whose number has two digits shows it in its one place. A
// place in the body given while the caret stands in a note (as the find
// dialog gives its match) takes the focus back to the body: no document's
// caret ever stands in another's text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELKeys.h"
#include "TestQELWriterSupport.h"

namespace {

class WriterCaretPlaces : public qelwritertest::WriterFixture {
 protected:
  TQELEditor* Ed() const { return W->GetEditor(); }
  void Picture() { Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png")); }
  // A footnote at the caret by its key; the caret stays in the body.
  void Footnote()
  {
    Key('F', false, true, 0, true);
    Ed()->SetFocusDoc(Main());
  }
  // The painted caret against the engine's place for it.
  void ExpectDrawnInPlace()
  {
    QELLinuxProcessMessages();
    double x = 0, top = 0, bottom = 0;
    ASSERT_TRUE(MeasureCaret(x, top, bottom)) << "the caret is on no row";
    const TQELCaretVCL* painted = W->GetCaret();
    ASSERT_NE(painted, nullptr);
    EXPECT_NEAR(painted->FX, x, 1.0) << "the caret is drawn away from its place";
    EXPECT_GE(painted->FY, top - 1);
    EXPECT_LE(painted->FY, bottom + 1);
  }
};

TEST_F(WriterCaretPlaces, APictureAtTheCaretMovesTheDrawnCaretWithItsRow)
{
  struct Case {
    const char* Name;
    std::function<void()> Before;  // the paragraph and the caret in it
    bool Undo;
  };
  auto body = [this](char16_t AAlign, int32_t ALefts) {
    return [this, AAlign, ALefts] {
      Type(u"centred words");
      Key(AAlign, false, true);
      for (int32_t i = 0; i < ALefts; ++i) Key(qelwritertest::kVkLeft);
    };
  };
  auto cell = [this] {
    Ed()->CommandUI(zocInsertTableAtCaret, 2, 1);
    Type(u"in a cell");
    Key('E', false, true);
  };
  const std::vector<Case> cases = {
      {"at the end of a centred paragraph", body('E', 0), false},
      {"inside a centred paragraph", body('E', 4), false},
      {"at the end of a right-aligned paragraph", body('R', 0), false},
      {"in a centred cell", cell, false},
      {"at the end of a centred paragraph, undone", body('E', 0), true},
      {"inside a centred paragraph, undone", body('E', 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    c.Before();
    QELLinuxProcessMessages();
    Picture();
    ExpectDrawnInPlace();
    if (c.Undo) {
      Key('Z', false, true);
      ExpectDrawnInPlace();
    }
  }
}

TEST_F(WriterCaretPlaces, ANoteNumberOfTwoDigitsShowsInTheOnePlaceOfItsMark)
{
  struct Case {
    const char* Name;
    const char16_t* Text;      // the row's text
    std::vector<int32_t> Marks;  // where notes go into it, in order
    bool Picture;              // and a picture at its end
  };
  const std::vector<Case> cases = {
      {"the mark alone", u"", {1}, false},
      {"the mark, then a picture", u"", {1}, true},
      {"the mark, then text", u"after", {1}, false},
      {"the mark inside text", u"abcd", {3}, false},
      {"two marks inside text", u"abcd", {3, 6}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    // Nine notes in a paragraph of their own: the row's marks are 10 on.
    Type(u"notes");
    for (int i = 0; i < 9; ++i) {
      TQELLogPos end;
      end.Assign(Para(0), Para(0)->EndOfParaPos());
      ASSERT_NE(Main()->DoInsertFootnoteEndnote(&end, false), nullptr);
    }
    Ed()->CommandUI(zocMoveEndOfDoc);
    Key(qelwritertest::kVkReturn, false, false, u'\r');
    Type(c.Text);
    for (const int32_t at : c.Marks) {
      TQELLogPos pos;
      pos.Assign(Para(1), at);
      ASSERT_NE(Main()->DoInsertFootnoteEndnote(&pos, false), nullptr);
    }
    if (c.Picture) {
      TQELLogPos end;
      end.Assign(Para(1), Para(1)->EndOfParaPos());
      Ed()->CommandUI(zocMovePos, &end);
      Picture();
    }
    Ed()->Invalidate();
    // Every place of the row, from its start to its end.
    const int32_t places = Para(1)->EndOfParaPos();
    for (int32_t at = 1; at <= places; ++at) {
      SCOPED_TRACE("place " + std::to_string(at));
      TQELLogPos pos;
      pos.Assign(Para(1), at);
      Ed()->CommandUI(zocMovePos, &pos);
      ExpectDrawnInPlace();
    }
  }
}

TEST_F(WriterCaretPlaces, APlaceInTheBodyGivenInANoteTakesTheFocusToTheBody)
{
  struct Case {
    const char* Name;
    bool Select;  // a selection, else a caret place
  };
  for (const Case& c : {Case{"the caret to a place", false}, Case{"a selection", true}}) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"body text");
    Key('F', false, true, 0, true);
    Type(u"note");
    TQELLogDocEditor* notes = Ed()->GetFocusDoc();
    ASSERT_NE(notes, Main()) << "the footnote key leaves the caret in the note";
    // "text" of the body.
    TQELLogSelection sel;
    sel.GetFirst()->Assign(Para(0), 6);
    sel.GetLast()->Assign(Para(0), 10);
    if (c.Select)
      Ed()->CommandUI(zocSelectSelection, &sel);
    else
      Ed()->CommandUI(zocMovePos, sel.GetFirst());
    EXPECT_EQ(Ed()->GetFocusDoc(), Main());
    ASSERT_NE(notes->GetCaretPos()->FPara, nullptr);
    EXPECT_EQ(qeldoc::RootParasOf(notes->GetCaretPos()->FPara), notes->GetLogParas())
        << "the note's caret stands in the body's text";
    Type(u"X");
    EXPECT_EQ(U8(Para(0)->GetPlainText()).substr(0, 7), c.Select ? "body X" : "body Xt");
    // Moves after it go on in the body, where the caret is drawn.
    for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkLeft);
    ExpectDrawnInPlace();
  }
}

}  // namespace
