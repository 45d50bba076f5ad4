// Notes, pictures and lines put in mid-typing, by their keys and menu
// commands: each is undone as a step of its own, the typing before it
// comes back as it was typed, and undoing everything gives back the opened
// document with its notes; in the body and in a table cell, with changes
// tracked and not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kInsEnd = 0x23, kInsHome = 0x24;

class WriterInsertUndo : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::Type;
  using qelwritertest::WriterFixture::W;
  TQELEditor* Ed() const { return W->GetEditor(); }
  // A key with Ctrl and Alt held.
  void CtrlAlt(char AKey) { Key(uint16_t(AKey), false, true, 0, true); }
  // The body's text and formats, and the notes' with their counts.
  std::string Shot() const
  {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    out += "footnotes " + std::to_string(Main()->GetFootnotesList()->Count()) + ":\n";
    qeltest::RunsShot(Main()->GetFootnotes()->GetLogParas(), out, false, false);
    out += "endnotes " + std::to_string(Main()->GetEndnotesList()->Count()) + ":\n";
    qeltest::RunsShot(Main()->GetEndnotes()->GetLogParas(), out, false, false);
    return out;
  }
};

TEST_F(WriterInsertUndo, ANoteOrAPictureMidTypingIsUndoneAsAStepOfItsOwn)
{
  struct Case {
    const char* Name;
    std::function<void(WriterInsertUndo&)> Insert;
    bool InCell = false;
    bool Tracked = false;
    // Another document: the caret at the start of the paragraph that
    // begins with this text.
    const char16_t* Before = nullptr;
  };
  auto picture = [](WriterInsertUndo& F) {
    F.Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
  };
  auto endnote = [](WriterInsertUndo& F) { F.CtrlAlt('D'); };
  auto footnote = [](WriterInsertUndo& F) { F.CtrlAlt('F'); };
  // The note's text goes after its number.
  auto footnoteTyped = [](WriterInsertUndo& F) {
    F.CtrlAlt('F');
    QELLinuxProcessMessages();
    F.Type(u"noted");
    const std::u16string note = F.Main()->GetFootnotes()->GetLogParas()->GetParas(0)->GetPlainText();
    EXPECT_TRUE(note.ends_with(u" noted")) << U8(note);
  };
  auto line = [](WriterInsertUndo& F) { F.Ed()->CommandUI(zocInsertHorizLineAtCaret); };
  const std::vector<Case> cases = {
      {"an endnote", endnote},
      {"a footnote", footnote},
      {"a footnote with its text typed", footnoteTyped},
      {"a picture", picture},
      {"a horizontal line", line},
      {"an endnote in a cell", endnote, true},
      {"a footnote in a cell", footnote, true},
      {"a picture in a cell", picture, true},
      {"an endnote, tracked", endnote, false, true},
      {"a footnote, tracked", footnote, false, true},
      {"a picture, tracked", picture, false, true},
      {"a footnote before the document's footnote", footnote, false, false, u"A footnote"},
      {"an endnote before the document's endnote", endnote, false, false, u"A footnote"},
      {"a picture beside the document's picture", picture, false, false, u"A picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16(c.Before ? "editor/walk-parts.docx" : "editor/walk.docx"));
    QELLinuxProcessMessages();
    const std::string opened = Shot();
    if (c.Before) {
      TQELLogParas* body = Main()->GetLogParas();
      TQELLogPara* at = nullptr;
      for (int32_t i = 0; i < body->Count() && !at; ++i)
        if (auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i)); p && p->GetPlainText().starts_with(c.Before))
          at = p;
      ASSERT_NE(at, nullptr);
      TQELLogPos pos;
      pos.Assign(at, 1);
      Ed()->CommandUI(zocMovePos, &pos);
      Type(u"abcdef");
      for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkLeft);
    } else if (c.InCell) {
      // The table's first cell.
      auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(2));
      TQELLogPos at;
      at.Assign(table->GetCells(0, 0)->GetParas()->GetParas(0), 1);
      Ed()->CommandUI(zocMovePos, &at);
    } else {
      Key(kInsHome, false, true);
    }
    if (!c.Before) {
      Key(kInsEnd);
      if (c.Tracked) Main()->GetRevision()->SetTrackChanges(true);
      Type(u"abcdef");
      for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkLeft);
    }
    const std::string typed = Shot();
    c.Insert(*this);
    QELLinuxProcessMessages();
    const std::string inserted = Shot();
    ASSERT_NE(inserted, typed) << "nothing was put in";
    // Back to the typing: the insertion (and what was typed into a note)
    // is undone, the typing before it is there as typed.
    for (int i = 0; i < 10 && Shot() != typed && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    EXPECT_EQ(Shot(), typed) << "the undo of the insertion did not give back the typing";
    for (int i = 0; i < 100 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    EXPECT_TRUE(Ed()->GetUndo()->Empty());
    EXPECT_EQ(Shot(), opened) << "undoing everything did not give back the opened document";
    Main()->GetRevision()->SetTrackChanges(false);
  }
}

// Notes go into the body's text only: the note keys pressed inside a note
// put nothing in and raise nothing.
TEST_F(WriterInsertUndo, TheNoteKeysInsideANoteDoNothing)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  QELLinuxProcessMessages();
  Key(kInsEnd);
  CtrlAlt('F');
  QELLinuxProcessMessages();
  ASSERT_EQ(Ed()->GetFocusDoc(), Main()->GetFootnotes());
  Type(u"in the note");
  const std::string before = Shot();
  EXPECT_NO_THROW(CtrlAlt('D'));
  EXPECT_NO_THROW(CtrlAlt('F'));
  QELLinuxProcessMessages();
  EXPECT_EQ(Shot(), before);
}

}  // namespace
