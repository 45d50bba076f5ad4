// Undo over the text of notes: what a note's own mark goes through (cut
// and pasted back, its paragraph joined to another or split) is undone
// with it, so that undoing everything gives back the notes as they were,
// and no mark is left naming a note that undo took away.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELStyles.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kNoteEnd = 0x23, kNoteHome = 0x24, kNoteUp = 0x26, kNoteDelete = 0x2E;

class WriterNoteUndo : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::Type;
  TQELEditor* Ed() const { return W->GetEditor(); }

  // The paragraphs of ADoc's text (cells included) with each note mark as
  // "[R n]" (a reference) or "[M n]" (a note's own mark), n the place of
  // its note in AList ("?" when its note is in none of the document's
  // lists), and the paragraph's style.
  static void MarksShot(TQELLogParas* AParas, TQELLogDocEditor* AMain, std::string& AOut)
  {
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      TQELLogParaItem* item = AParas->GetItems(i);
      if (auto* table = dynamic_cast<TQELTable*>(item)) {
        for (int32_t r = 0; r < table->Count(); ++r)
          for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
            MarksShot(table->GetRows(r)->GetCells(c)->GetParas(), AMain, AOut);
        continue;
      }
      auto* para = static_cast<TQELLogPara*>(item);
      const TQELPAPX* papx = para->GetPAPX();
      const TQELParaStyle* style = papx ? papx->GetStyle() : nullptr;
      AOut += "<" + (style ? U8(style->FName) : std::string()) + ">";
      for (int32_t k = 0; k < para->Count(); ++k) {
        const TQELCharRun* run = para->GetItems(k);
        if (const auto* mark = dynamic_cast<const TQELCharRunFootnote*>(run)) {
          std::string at = "?";
          for (TQELFootnotesList* list : {AMain->GetFootnotesList(), AMain->GetEndnotesList()})
            if (list && list->IndexOf(static_cast<TQELFootnoteItem*>(mark->FFootnote)) >= 0)
              at = (list == AMain->GetEndnotesList() ? "e" : "f") +
                   std::to_string(list->IndexOf(static_cast<TQELFootnoteItem*>(mark->FFootnote)));
          AOut += std::string(mark->FIsRef ? "[R " : "[M ") + at + "]";
        } else {
          AOut += U8(run->GetText());
        }
      }
      AOut += "\n";
    }
  }
  // The body's and both notes' text with their marks, and each note's own
  // paragraph: the note's place, its mark paragraph's text, and the texts of
  // the first and last paragraph of its text.
  std::string Shot() const
  {
    std::string out = "body:\n";
    MarksShot(Main()->GetLogParas(), Main(), out);
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()}) {
      out += "notes:\n";
      if (notes) MarksShot(notes->GetLogParas(), Main(), out);
    }
    for (TQELFootnotesList* list : {Main()->GetFootnotesList(), Main()->GetEndnotesList()})
      for (int32_t i = 0; list && i < list->Count(); ++i) {
        TQELFootnoteItem* note = list->GetItems(i);
        auto text = [](TQELLogPara* APara) { return APara ? U8(APara->GetPlainText()) : std::string("-"); };
        out += "note " + std::to_string(i) + ": " + text(note->FFNotePara) + " [" + text(note->FStartPara) + " .. " +
               text(note->FEndPara) + "]\n";
      }
    return out;
  }
  // The focus in the text of the footnotes (or endnotes), the caret at
  // APlace of the mark paragraph of the note at AIndex (0: its end).
  void FocusNote(bool AEndnote, int32_t AIndex, int32_t APlace)
  {
    TQELLogDocEditor* notes = AEndnote ? Main()->GetEndnotes() : Main()->GetFootnotes();
    TQELFootnotesList* list = AEndnote ? Main()->GetEndnotesList() : Main()->GetFootnotesList();
    ASSERT_TRUE(notes && list && AIndex < list->Count());
    TQELLogPara* para = list->GetItems(AIndex)->FFNotePara;
    ASSERT_NE(para, nullptr);
    Ed()->SetFocusDoc(notes);
    TQELLogPos pos;
    pos.Assign(para, APlace > 0 ? APlace : para->EndOfParaPos());
    notes->CmdMove(zocMovePos, &pos);
  }
  void UndoAll()
  {
    for (int32_t i = 0; i < 1000 && !Ed()->GetUndo()->Empty(); ++i) {
      Key('Z', false, true);
      QELLinuxProcessMessages();
    }
    EXPECT_TRUE(Ed()->GetUndo()->Empty());
    // Laid out afresh: every mark shows its note's number.
    Ed()->Invalidate();
    QELLinuxProcessMessages();
  }
};

// A note's own mark cut from its text and pasted back (tracking on or
// off), then everything undone: the notes are as they were, and no mark
// names a note undo took away.
TEST_F(WriterNoteUndo, ANoteMarkCutAndPastedIsUndoneWithItsNote)
{
  struct Case {
    const char* Name;
    bool Tracking;
    std::function<void(WriterNoteUndo&)> Edit;  // with the focus in the new note's text " y|"
  };
  const std::vector<Case> cases = {
      {"cut the mark with the text, paste it back", false,
       [](WriterNoteUndo& T) {
         for (int i = 0; i < 3; ++i) T.Key(qelwritertest::kVkLeft, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
       }},
      {"cut the mark with the text, paste it back, tracking", true,
       [](WriterNoteUndo& T) {
         for (int i = 0; i < 3; ++i) T.Key(qelwritertest::kVkLeft, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
       }},
      {"copy the mark and paste it after the text", false,
       [](WriterNoteUndo& T) {
         for (int i = 0; i < 3; ++i) T.Key(qelwritertest::kVkLeft, true);
         T.Key('C', false, true);
         T.Key(kNoteEnd);
         T.Key('V', false, true);
       }},
      {"copy the mark and paste it after the text, tracking", true,
       [](WriterNoteUndo& T) {
         for (int i = 0; i < 3; ++i) T.Key(qelwritertest::kVkLeft, true);
         T.Key('C', false, true);
         T.Key(kNoteEnd);
         T.Key('V', false, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"first");
    Key('F', false, true, 0, true);
    Type(u"x");
    Ed()->SetFocusDoc(Main());
    Ed()->GetUndo()->Clear();
    const std::string before = Shot();
    if (c.Tracking) Ed()->CommandUI(zocRevisionTrackChanges);
    Key(qelwritertest::kVkLeft);
    Key(qelwritertest::kVkLeft);
    Key('F', false, true, 0, true);
    ASSERT_NE(Ed()->GetFocusDoc(), Main());
    Type(u"y");
    c.Edit(*this);
    UndoAll();
    if (c.Tracking) Ed()->CommandUI(zocRevisionTrackChanges);
    EXPECT_EQ(Shot(), before);
  }
}

// A new note's text joined to the note before it or split before its mark
// (Backspace, Delete, Return, a cut and paste over both), footnote and
// endnote, then everything undone: each note has its mark paragraph and
// text back, and the note undo took away leaves nothing behind.
TEST_F(WriterNoteUndo, EditsJoiningOrSplittingNoteParagraphsAreUndoneWithTheNote)
{
  struct Case {
    const char* Name;
    std::function<void(WriterNoteUndo&, bool)> Edit;  // the new note (index 1) holds " n"
  };
  const std::vector<Case> cases = {
      {"backspace before the new note's mark", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 1);
         T.Key(qelwritertest::kVkBack, false, false, u'\b');
       }},
      {"delete at the end of the note before", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 0, 0);
         T.Key(kNoteDelete);
       }},
      {"return before the new note's mark", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 1);
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
       }},
      {"return, then backspace, before the mark", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 1);
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
         T.Key(qelwritertest::kVkBack, false, false, u'\b');
       }},
      {"cut over both notes' texts, paste back", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 0);
         T.Key(kNoteUp, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
       }},
      {"delete over both notes' texts, type", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 0, 2);
         T.Key(qelwritertest::kVkDown, true);
         T.Key(kNoteDelete);
         T.Type(u"k");
       }},
  };
  for (const bool endnote : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (endnote ? ", endnote" : ", footnote"));
      Ed()->CommandUI(zocControlNewDoc);
      Type(u"first second");
      Key(kNoteHome);
      for (int i = 0; i < 5; ++i) Key(qelwritertest::kVkRight);
      Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
      FocusNote(endnote, 0, 0);
      Type(u"a");
      Ed()->SetFocusDoc(Main());
      Ed()->CommandUI(zocMoveEndOfDoc);
      Ed()->GetUndo()->Clear();
      const std::string before = Shot();
      Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
      FocusNote(endnote, 1, 0);
      Type(u"n");
      c.Edit(*this, endnote);
      UndoAll();
      EXPECT_EQ(Shot(), before);
    }
}

// A note whose own mark was deleted from its text keeps that text as its
// own through later commands and their undo.
TEST_F(WriterNoteUndo, ANoteWhoseMarkWasDeletedKeepsItsTextThroughUndo)
{
  for (const bool endnote : {false, true}) {
    SCOPED_TRACE(endnote ? "endnote" : "footnote");
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"first second");
    Key(kNoteHome);
    for (int i = 0; i < 5; ++i) Key(qelwritertest::kVkRight);
    Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
    FocusNote(endnote, 0, 0);
    Type(u"ab");
    FocusNote(endnote, 0, 1);
    Key(qelwritertest::kVkRight, true);
    Key(kNoteDelete);
    Ed()->SetFocusDoc(Main());
    Ed()->CommandUI(zocMoveEndOfDoc);
    Ed()->GetUndo()->Clear();
    const std::string before = Shot();
    ASSERT_EQ(before.find("[M f0]"), std::string::npos) << before;
    ASSERT_EQ(before.find("[M e0]"), std::string::npos) << before;
    Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
    FocusNote(endnote, 1, 0);
    Type(u"n");
    UndoAll();
    EXPECT_EQ(Shot(), before);
  }
}

// A note whose own mark was deleted from its text still ends the text of
// the note before it, through later commands and their undo.
TEST_F(WriterNoteUndo, ANoteWhoseMarkWasDeletedStillEndsTheNoteBeforeIt)
{
  for (const bool endnote : {false, true}) {
    SCOPED_TRACE(endnote ? "endnote" : "footnote");
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"first second");
    Key(kNoteHome);
    Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
    FocusNote(endnote, 0, 0);
    Type(u"one");
    Ed()->SetFocusDoc(Main());
    Ed()->CommandUI(zocMoveEndOfDoc);
    Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
    FocusNote(endnote, 1, 0);
    Type(u"two");
    FocusNote(endnote, 1, 1);
    Key(qelwritertest::kVkRight, true);
    Key(kNoteDelete);
    Ed()->SetFocusDoc(Main());
    Ed()->CommandUI(zocMoveEndOfDoc);
    Ed()->GetUndo()->Clear();
    const std::string before = Shot();
    ASSERT_NE(before.find("note 1:  two [ two ..  two]"), std::string::npos) << before;
    Type(u"x");
    Ed()->CommandUI(zocMoveBeginningOfDoc);
    Key('B', false, true);
    UndoAll();
    EXPECT_EQ(Shot(), before);
  }
}

// A paragraph a command makes at the end of a note's text (Return, a
// paste of two paragraphs) is the note's as soon as the command is over
// (it is saved with it), footnote and endnote, and a later command's undo
// leaves it so.
TEST_F(WriterNoteUndo, AParagraphMadeAtTheEndOfANoteIsTheNotes)
{
  struct Case {
    const char* Name;
    std::function<void(WriterNoteUndo&)> Edit;  // the caret after the note's text " ab"
  };
  const std::vector<Case> cases = {
      {"return, type", [](WriterNoteUndo& T) {
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
         T.Type(u"cd");
       }},
      {"return inside the text", [](WriterNoteUndo& T) {
         T.Key(qelwritertest::kVkLeft);
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
       }},
      {"copy the text with the paragraph end, paste it", [](WriterNoteUndo& T) {
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
         T.Key(kNoteUp, true);
         T.Key('C', false, true);
         T.Key(kNoteEnd);
         T.Key(qelwritertest::kVkDown);
         T.Key('V', false, true);
       }},
  };
  for (const bool endnote : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (endnote ? ", endnote" : ", footnote"));
      Ed()->CommandUI(zocControlNewDoc);
      Type(u"first second");
      Key(kNoteHome);
      for (int i = 0; i < 5; ++i) Key(qelwritertest::kVkRight);
      Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
      FocusNote(endnote, 0, 0);
      Type(u"ab");
      c.Edit(*this);
      TQELLogDocEditor* notes = endnote ? Main()->GetEndnotes() : Main()->GetFootnotes();
      TQELFootnotesList* list = endnote ? Main()->GetEndnotesList() : Main()->GetFootnotesList();
      ASSERT_GE(notes->GetLogParas()->Count(), 2);
      EXPECT_EQ(list->GetItems(0)->FEndPara, notes->GetLogParas()->_LastPara()) << Shot();
      Ed()->SetFocusDoc(Main());
      Ed()->CommandUI(zocMoveEndOfDoc);
      Ed()->GetUndo()->Clear();
      const std::string before = Shot();
      Type(u"x");
      UndoAll();
      EXPECT_EQ(Shot(), before);
    }
}

// Commands that take the paragraphs of a note whose own mark was deleted
// out of the notes' text and put others there (a paste over them, their
// deletion, a cut and paste), then everything undone: the note has its
// text again, from the paragraph it began at, footnote and endnote.
TEST_F(WriterNoteUndo, ANoteWhoseMarkWasDeletedGetsItsTextBackWhenItsParagraphsAre)
{
  struct Case {
    const char* Name;
    std::function<void(WriterNoteUndo&, bool)> Edit;  // the second note (index 1) holds " n"
  };
  const std::vector<Case> cases = {
      {"select all, paste", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 0);
         T.Key(qelwritertest::kVkLeft, true);
         T.Key('C', false, true);
         T.Key('A', false, true);
         T.Key('V', false, true);
       }},
      {"select all, delete, type", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 0);
         T.Key('A', false, true);
         T.Key(kNoteDelete);
         T.Type(u"k");
       }},
      {"select all, cut, paste", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 1, 0);
         T.Key('A', false, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
       }},
      {"the note's first paragraph cut, pasted", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 0, 1);
         T.Key(qelwritertest::kVkDown, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
       }},
      {"the note's paragraphs deleted, typed over", [](WriterNoteUndo& T, bool AEnd) {
         T.FocusNote(AEnd, 0, 1);
         T.Key(qelwritertest::kVkDown, true);
         T.Key(qelwritertest::kVkDown, true);
         T.Type(u"k");
       }},
  };
  for (const bool endnote : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (endnote ? ", endnote" : ", footnote"));
      Ed()->CommandUI(zocControlNewDoc);
      Type(u"first second");
      Key(kNoteHome);
      for (int i = 0; i < 5; ++i) Key(qelwritertest::kVkRight);
      Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
      FocusNote(endnote, 0, 0);
      Type(u"abcd");
      FocusNote(endnote, 0, 5);
      Key(qelwritertest::kVkReturn, false, false, u'\r');
      FocusNote(endnote, 0, 1);
      Key(qelwritertest::kVkRight, true);
      Key(kNoteDelete);
      Ed()->SetFocusDoc(Main());
      Ed()->CommandUI(zocMoveEndOfDoc);
      Ed()->CommandUI(endnote ? zocInsertEndnote : zocInsertFootnote);
      FocusNote(endnote, 1, 0);
      Type(u"n");
      Ed()->SetFocusDoc(Main());
      Ed()->GetUndo()->Clear();
      const std::string before = Shot();
      ASSERT_NE(before.find("note 0:  ab [ ab .. cd]"), std::string::npos) << before;
      c.Edit(*this, endnote);
      UndoAll();
      EXPECT_EQ(Shot(), before);
    }
}

// Accept All ends the history and keeps no record: where it changes the
// notes' text (here the notes' text cut whole and pasted back under
// tracking, among notes put in under tracking) every note's text is worked
// out again all the same, so that what is saved right after it holds each
// note's paragraphs as a later command would find them.
TEST_F(WriterNoteUndo, AcceptAllLeavesEveryNotesTextWorkedOut)
{
  for (const bool endnote : {false, true}) {
    SCOPED_TRACE(endnote ? "endnotes" : "footnotes");
    const TQELCommand insert = endnote ? zocInsertEndnote : zocInsertFootnote;
    auto bodyAt = [this](int32_t APlace) {
      Ed()->SetFocusDoc(Main());
      TQELLogPos pos;
      pos.Assign(Main()->GetLogParas()->GetParas(0), APlace);
      Main()->CmdMove(zocMovePos, &pos);
    };
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"first second third fourth");
    bodyAt(6);
    Ed()->CommandUI(insert);
    Ed()->CommandUI(zocRevisionTrackChanges);
    Type(u"e");
    bodyAt(14);
    Key(qelwritertest::kVkRight, true);
    Key(qelwritertest::kVkRight, true);
    Ed()->CommandUI(insert);
    Key('A', false, true);
    Key('X', false, true);
    Key(kNoteHome);
    Key(qelwritertest::kVkDown, true);
    Key('V', false, true);
    bodyAt(20);
    Key(qelwritertest::kVkRight, true);
    Key(qelwritertest::kVkRight, true);
    Ed()->CommandUI(insert);
    Ed()->CommandUI(zocRevisionAcceptAll);
    const std::string after = Shot();
    Ed()->GetUndo()->RelinkNotes(Main());
    EXPECT_EQ(after, Shot());
  }
}

}  // namespace
namespace {

// Text with a footnote reference, typed under tracking (so that the copy
// holds changes), copied or cut and pasted twice: the document names its
// note from one reference (a cut's paste takes the note along, a copy's
// paste leaves the reference out), the saved file gives each note one
// reference and LibreOffice reads it, and undoing everything gives the
// text and notes back.
TEST_F(WriterNoteUndo, APastedCopyNamesEachNoteFromOneReference)
{
  struct Case {
    const char* Name;
    char Clip;  // 'C' or 'X'
    int Pastes;
    int Refs;  // references in the body afterwards
  };
  const std::vector<Case> cases = {
      {"copied, pasted twice", 'C', 2, 1},
      {"cut, pasted once", 'X', 1, 1},
      {"cut, pasted twice", 'X', 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    Ed()->CommandUI(zocRevisionTrackChanges);
    Type(u"first");
    Key('F', false, true, 0, true);
    Type(u"x");
    Ed()->SetFocusDoc(Main());
    Ed()->CommandUI(zocRevisionTrackChanges);
    Ed()->GetUndo()->Clear();
    const std::string before = Shot();
    Key(kNoteEnd);
    Key(qelwritertest::kVkLeft, true);
    Key(qelwritertest::kVkLeft, true);
    Key(c.Clip, false, true);
    Key(kNoteEnd);
    for (int i = 0; i < c.Pastes; ++i) Key('V', false, true);
    const std::string after = Shot();
    const std::string body = after.substr(0, after.find("notes:"));
    int refs = 0;
    for (size_t at = body.find("[R f0]"); at != std::string::npos; at = body.find("[R f0]", at + 1)) ++refs;
    EXPECT_EQ(refs, c.Refs) << after;
    EXPECT_EQ(body.find("[R ?]"), std::string::npos) << after;
    const std::string path = SaveDocx("pasted-note.docx");
    const std::string xml = qeltest::RunCommand("unzip -p " + path + " word/document.xml");
    std::map<std::string, int> perNote;
    const std::regex ref("<w:footnoteReference w:id=\"([0-9]+)\"");
    for (auto m = std::sregex_iterator(xml.begin(), xml.end(), ref); m != std::sregex_iterator(); ++m) ++perNote[(*m)[1]];
    EXPECT_EQ(perNote.size(), 1u) << xml;
    for (const auto& [id, n] : perNote) EXPECT_EQ(n, 1) << "note " << id;
    const auto txt = qeltest::LibreOfficeConvert({path}, "txt:Text (encoded):UTF8");
    ASSERT_EQ(txt.size(), 1u);
    EXPECT_TRUE(txt[0].Ok()) << txt[0].Error;
    UndoAll();
    EXPECT_EQ(Shot(), before);
  }
}

}  // namespace

namespace {

// Edits of a note's paragraphs, undone after changes are tracked in the
// body: undo puts back what was, and no paragraph of the notes (nor of a
// table in a note) comes back marked as a tracked format change.
TEST_F(WriterNoteUndo, UndoOfANotesParagraphsTracksNoFormatChange)
{
  struct Case {
    const char* Name;
    std::function<void(WriterNoteUndo&)> Edit;  // the caret at the end of the note's second paragraph
    std::function<void(WriterNoteUndo&)> Prepare = nullptr;  // before the history starts
  };
  const std::vector<Case> cases = {
      {"delete over both paragraphs", [](WriterNoteUndo& T) {
         T.Key(kNoteUp, true);
         T.Key(kNoteDelete);
       }},
      {"backspace joining them", [](WriterNoteUndo& T) {
         T.Key(kNoteHome);
         T.Key(qelwritertest::kVkBack, false, false, u'\b');
       }},
      {"return", [](WriterNoteUndo& T) { T.Key(qelwritertest::kVkReturn, false, false, u'\r'); }},
      {"cut and paste over them", [](WriterNoteUndo& T) {
         T.Key(kNoteUp, true);
         T.Key('X', false, true);
         T.Key('V', false, true);
         T.Key('V', false, true);
       }},
      {"a table copied from the body, pasted, its cell split and joined", [](WriterNoteUndo& T) {
         TQELLogDocEditor* notes = T.Ed()->GetFocusDoc();
         T.Ed()->SetFocusDoc(T.Main());
         T.Ed()->CommandUI(zocMoveEndOfDoc);
         T.Key(qelwritertest::kVkReturn, false, false, u'\r');
         T.Ed()->CommandUI(zocInsertTableAtCaret, 2, 1);
         T.Type(u"c");
         T.Key('A', false, true);
         T.Key('C', false, true);
         T.Ed()->SetFocusDoc(notes);
         T.Key('V', false, true);
         TQELLogParas* ps = notes->GetLogParas();
         for (int32_t i = 0; i < ps->Count(); ++i)
           if (auto* table = dynamic_cast<TQELTable*>(ps->GetItems(i))) {
             TQELLogPos at;
             at.Assign(table->GetRows(0)->GetCells(0)->GetParas()->First(), 2);
             notes->CmdMove(zocMovePos, &at);
             T.Key(qelwritertest::kVkReturn, false, false, u'\r');
             T.Type(u"e");
             T.Key(kNoteUp, true);
             T.Key(kNoteDelete);
             break;
           }
       }},
      {"a table deleted with the text around it",
       [](WriterNoteUndo& T) {
         T.Key('A', false, true);
         T.Key(kNoteDelete);
       },
       [](WriterNoteUndo& T) {
         T.Ed()->CommandUI(zocInsertTableAtCaret, 2, 1);
         T.Type(u"c");
       }},
      {"a table inserted", [](WriterNoteUndo& T) {
         T.Ed()->CommandUI(zocInsertTableAtCaret, 2, 1);
         T.Type(u"c");
         T.Key(0x09);
         T.Type(u"d");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"first second");
    Ed()->CommandUI(zocInsertFootnote);
    FocusNote(false, 0, 0);
    Type(u"one");
    Key(qelwritertest::kVkReturn, false, false, u'\r');
    TQELLogPara* second = Main()->GetFootnotes()->GetLogParas()->_LastPara();
    TQELLogPos there;
    there.Assign(second, 1);
    Main()->GetFootnotes()->CmdMove(zocMovePos, &there);
    Type(u"two");
    if (c.Prepare) c.Prepare(*this);
    Ed()->SetFocusDoc(Main());
    Ed()->GetUndo()->Clear();
    const std::string before = Shot();
    Ed()->SetFocusDoc(Main()->GetFootnotes());
    c.Edit(*this);
    Ed()->SetFocusDoc(Main());
    Ed()->CommandUI(zocRevisionTrackChanges);
    UndoAll();
    Ed()->CommandUI(zocRevisionTrackChanges);
    EXPECT_EQ(Shot(), before);
    int marked = 0;
    std::function<void(TQELLogParas*)> count = [&](TQELLogParas* AParas) {
      for (int32_t i = 0; i < AParas->Count(); ++i) {
        if (auto* table = dynamic_cast<TQELTable*>(AParas->GetItems(i))) {
          for (int32_t r = 0; r < table->Count(); ++r)
            for (int32_t k = 0; k < table->GetRows(r)->Count(); ++k) count(table->GetRows(r)->GetCells(k)->GetParas());
        } else if (const TQELPAPX* papx = static_cast<TQELLogPara*>(AParas->GetItems(i))->GetPAPX()) {
          marked += papx->GetRevision() ? 1 : 0;
        }
      }
    };
    count(Main()->GetFootnotes()->GetLogParas());
    EXPECT_EQ(marked, 0);
  }
}

}  // namespace
