// Edits over what sits on the text, each a fault a wide random walk of
// the writer control met: a selected picture deleted with the text around
// it, and commands given a place in another document than the one with
// the focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELStyles.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kWideEnd = 0x23, kWideHome = 0x24, kWideDelete = 0x2E;

class WriterWideEdits : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::Type;
  TQELEditor* Ed() const { return W->GetEditor(); }

  // The pictures standing in the runs of the body's paragraphs outside tables.
  int32_t Pictures() const
  {
    int32_t n = 0;
    TQELLogParas* paras = Main()->GetLogParas();
    for (int32_t k = 0; k < paras->Count(); ++k)
      if (paras->GetItems(k)->Type_() == alptPara) {
        const TQELLogPara* p = paras->GetParas(k);
        for (int32_t i = 0; i < p->Count(); ++i) n += p->GetItems(i)->Type_() == acrtGraphic;
      }
    return n;
  }
  // The picture standing in the first paragraph's runs.
  TQELGraphicObj* FirstPicture() const
  {
    TQELLogPara* p = Main()->GetLogParas()->First();
    for (int32_t i = 0; p && i < p->Count(); ++i)
      if (p->GetItems(i)->Type_() == acrtGraphic) return static_cast<TQELCharRunGraphic*>(p->GetItems(i))->GetGraphic();
    return nullptr;
  }
};

// A picture selected (as a click on it selects it) and then deleted by an
// edit of the text it stands in: the selection lets go of it, and the
// edits after it run on.
TEST_F(WriterWideEdits, ASelectedPictureDeletedWithItsTextIsNoLongerSelected)
{
  struct Case {
    const char* Name;
    bool SelectTextFirst;  // Home, Shift+Down before the picture is selected
    std::function<void(WriterWideEdits&)> Delete;
  };
  const std::vector<Case> cases = {
      {"Return over a selection holding it", true,
       [](WriterWideEdits& F) { F.Key(qelwritertest::kVkReturn, false, false, u'\r'); }},
      {"Delete over a selection holding it", true, [](WriterWideEdits& F) { F.Key(kWideDelete); }},
      {"Ctrl+X over a selection holding it", true, [](WriterWideEdits& F) { F.Key('X', false, true); }},
      {"Backspace just after it", false,
       [](WriterWideEdits& F) {
         F.Key(kWideEnd);
         F.Key(qelwritertest::kVkBack, false, false, u'\b');
       }},
      {"undo of its insertion", false, [](WriterWideEdits& F) { F.Key('Z', false, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Key(kWideEnd);
    Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
    QELLinuxProcessMessages();
    ASSERT_EQ(Pictures(), 1);
    if (c.SelectTextFirst) {
      Key(kWideHome);
      Key(qelwritertest::kVkDown, true);
    }
    Ed()->CreateGrEditor(FirstPicture(), true);
    ASSERT_NE(Ed()->SelectedGraphic(), nullptr);
    c.Delete(*this);
    QELLinuxProcessMessages();
    ASSERT_EQ(Pictures(), 0) << "the edit did not take the picture";
    EXPECT_EQ(Ed()->SelectedGraphic(), nullptr) << "the deleted picture is still selected";
    // The edits after it: typing, everything deleted, undone.
    Type(u"x");
    Key('A', false, true);
    Key(kWideDelete);
    for (int32_t i = 0; i < 50 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    QELLinuxProcessMessages();
    EXPECT_EQ(Pictures(), 0);
  }
}

// The commands that take a place or a selection, given one in another
// document than the one with the focus. A note's place while the caret
// stands in the body is taken by no command: nothing changes. A place of
// the body while the caret stands in a note takes the focus to the body
// first, and the command acts there. Either way the caret stays in the
// document that has the focus, where typing goes on.
TEST_F(WriterWideEdits, APlaceInAnotherDocumentIsNotTakenByACommand)
{
  struct Case {
    const char* Name;
    bool FromNote;  // the place lies in the note, the focus in the body
    std::function<void(TQELEditor*, const TQELLogSelection&)> Act;
  };
  const std::vector<Case> cases = {
      {"select a selection of the body", false,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocSelectSelection, &S); }},
      {"move to a place in the body", false,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocMovePos, S.GetFirst()); }},
      {"select to a place in the body", false,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocSelectToPos, S.GetLast()); }},
      {"delete a selection of the body", false,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocDelSelection, &S); }},
      {"select a selection of the note", true,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocSelectSelection, &S); }},
      {"move to a place in the note", true,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocMovePos, S.GetFirst()); }},
      {"delete a selection of the note", true,
       [](TQELEditor* E, const TQELLogSelection& S) { E->CommandUI(zocDelSelection, &S); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Key(kWideEnd);
    Key('F', false, true, 0, true);  // a footnote: the caret goes into it
    QELLinuxProcessMessages();
    Type(u"note");
    TQELLogDocEditor* notes = Main()->GetFootnotes();
    ASSERT_EQ(Ed()->GetFocusDoc(), notes);
    if (c.FromNote) {
      Ed()->SetFocusDoc(Main());
      QELLinuxProcessMessages();
    }
    TQELLogDocEditor* other = c.FromNote ? notes : Main();
    TQELLogSelection sel;
    TQELLogPara* para = other->GetLogParas()->First();
    sel.GetFirst()->Assign(para, 1);
    sel.GetLast()->Assign(para, 3);
    const std::u16string bodyBefore = Text(), notesBefore = notes->GetPlainText();
    TQELLogDocEditor* focus = c.FromNote ? Ed()->GetFocusDoc() : Main();
    const bool deletesInBody = !c.FromNote && std::string(c.Name).rfind("delete", 0) == 0;
    EXPECT_NO_THROW(c.Act(Ed(), sel));
    QELLinuxProcessMessages();
    EXPECT_EQ(Ed()->GetFocusDoc(), focus);
    EXPECT_EQ(U8(Text()), U8(deletesInBody ? bodyBefore.substr(2) : bodyBefore));
    EXPECT_EQ(U8(notes->GetPlainText()), U8(notesBefore));
    ASSERT_NE(focus->GetCaretPos()->FPara, nullptr);
    EXPECT_EQ(static_cast<TQELLogParas*>(focus->GetCaretPos()->FPara->GetParas())->RootParas(), focus->GetLogParas())
        << "the caret left its document";
    // Typing, a click on the page and undoing everything run on.
    EXPECT_NO_THROW(Type(u"z"));
    EXPECT_NO_THROW(Click(200, 200));
    for (int32_t i = 0; i < 50 && !Ed()->GetUndo()->Empty(); ++i) EXPECT_NO_THROW(Key('Z', false, true));
    QELLinuxProcessMessages();
  }
}

// A copy of text holding tracked changes is kept for pasting it with
// them; with a note's reference in it, the writer closes cleanly, the
// reference freed before the note, whatever else the copy holds.
TEST_F(WriterWideEdits, ACopyHoldingANoteReferenceIsFreedBeforeTheNote)
{
  struct Case {
    const char* Name;
    bool Endnote;
    bool Cut;
  };
  const std::vector<Case> cases = {
      {"a footnote, copied", false, false},
      {"an endnote, copied", true, false},
      {"a footnote, cut", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Ed()->CommandUI(zocRevisionTrackChanges);
    Key(kWideEnd);
    Type(u"tracked");
    Key(c.Endnote ? 'D' : 'F', false, true, 0, true);
    QELLinuxProcessMessages();
    Type(u"noted");
    Ed()->SetFocusDoc(Main());
    Key(kWideEnd);
    Key(kWideHome, true);
    Key(c.Cut ? 'X' : 'C', false, true);
    QELLinuxProcessMessages();
    W.reset();
    QELLinuxProcessMessages();
    W = std::make_unique<TQELWriter>();
    W->SetParent(&Form);
    W->SetBounds(0, 0, 900, 700);
    W->SetFocus();
  }
}

// A note put in at the caret whose reference has a copy elsewhere in the
// text (copied references share their note): undoing the insertion takes
// its own reference away but keeps the note the copy still shows, and
// nothing reads a freed note afterwards.
TEST_F(WriterWideEdits, UndoingANoteKeepsItWhileACopyOfItsReferenceRemains)
{
  struct Case {
    const char* Name;
    bool Endnote;
    bool CopyInNote;  // the copy stands in the notes' own text, else in the body's last paragraph
  };
  const std::vector<Case> cases = {
      {"a footnote, its reference copied in the body", false, false},
      {"an endnote, its reference copied in the body", true, false},
      {"a footnote, its reference copied in the note", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Key(kWideEnd);
    Key(c.Endnote ? 'D' : 'F', false, true, 0, true);
    QELLinuxProcessMessages();
    Type(u"noted");
    TQELLogDocEditor* notes = c.Endnote ? Main()->GetEndnotes() : Main()->GetFootnotes();
    TQELFootnotesList* list = c.Endnote ? Main()->GetEndnotesList() : Main()->GetFootnotesList();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(list->Count(), 1);
    Ed()->SetFocusDoc(Main());
    QELLinuxProcessMessages();
    // The reference the command made, copied into another paragraph
    // outside the history, as a copy left behind in the text.
    TQELCharRun* ref = nullptr;
    TQELLogParas* body = Main()->GetLogParas();
    for (int32_t k = 0; k < body->Count() && !ref; ++k)
      if (body->GetItems(k)->Type_() == alptPara)
        for (int32_t i = 0; i < body->GetParas(k)->Count() && !ref; ++i)
          if (body->GetParas(k)->GetItems(i)->Type_() == acrtFootnoteRef) ref = body->GetParas(k)->GetItems(i);
    ASSERT_NE(ref, nullptr);
    TQELLogPara* target = c.CopyInNote ? notes->GetLogParas()->_LastPara() : body->_LastPara();
    TQELCharRuns* runs = target->GetCharRuns();
    runs->Insert(0, runs->CreateSame(ref).release());
    runs->Reindex();
    for (int32_t i = 0; i < 50 && !Ed()->GetUndo()->Empty(); ++i) EXPECT_NO_THROW(Key('Z', false, true));
    QELLinuxProcessMessages();
    EXPECT_EQ(list->Count(), 1) << "the note the copy shows was freed";
    int32_t refs = 0;
    TQELLogParasIterator it;
    it.FCharRunEvent = [&refs, list](TObject* ARun) {
      if (auto* r = dynamic_cast<TQELCharRunFootnote*>(ARun); r && r->FIsRef) {
        ++refs;
        EXPECT_EQ(r->FFootnote, list->Count() ? list->GetItems(0) : nullptr);
      }
    };
    it.Iterate(body);
    it.Iterate(notes->GetLogParas());
    EXPECT_EQ(refs, 1) << "the insertion's own reference goes, the copy stays";
    EXPECT_NO_THROW(Click(200, 200));
    EXPECT_NO_THROW(Type(u"z"));
    QELLinuxProcessMessages();
  }
}

}  // namespace

namespace {

// Return splits a paragraph; its undo joins the two halves again by their
// place, also where the caret did not follow into the second half (as in
// a footnote), in the body, a cell and both kinds of notes.
TEST_F(WriterWideEdits, UndoOfReturnJoinsTheHalvesWhereverTheCaretStands)
{
  struct Case {
    const char* Name;
    char Note;      // 'F' a footnote, 'D' an endnote, 0 the body
    bool Picture;   // a picture put in at the caret before the text
    int32_t Downs;  // Down presses from the document's start (the body)
  };
  const std::vector<Case> cases = {
      {"a footnote holding a picture", 'F', true, 0},
      {"an endnote holding a picture", 'D', true, 0},
      {"a footnote", 'F', false, 0},
      {"the body's first paragraph", 0, false, 0},
      {"the body's paragraph holding a picture", 0, true, 0},
      {"a table cell", 0, false, 4},
  };
  auto shot = [this] {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()}) {
      out += "notes:\n";
      if (notes) qeltest::RunsShot(notes->GetLogParas(), out, false, false);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Key(kWideHome, false, true);
    for (int32_t i = 0; i < c.Downs; ++i) Key(qelwritertest::kVkDown);
    if (c.Downs) ASSERT_NE(Main()->GetCaretPos()->FPara->Cell(), nullptr) << "the caret is in no cell";
    if (c.Note) {
      Key(kWideEnd);
      Key(uint16_t(c.Note), false, true, 0, true);
      QELLinuxProcessMessages();
    }
    if (c.Picture) Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
    Type(u"a");
    Key(0x09, false, false, u'\t');
    Type(u"bf");
    Key(qelwritertest::kVkLeft);
    QELLinuxProcessMessages();
    const std::string before = shot();
    Key(qelwritertest::kVkReturn, false, false, u'\r');
    QELLinuxProcessMessages();
    ASSERT_NE(shot(), before) << "Return split nothing";
    Key('Z', false, true);
    QELLinuxProcessMessages();
    EXPECT_EQ(shot(), before);
    EXPECT_NO_THROW(Type(u"z"));
  }
}

}  // namespace

namespace {

// A tab or a letter typed at a note's end, where the caret does not
// follow what was typed, and the same in the body: undo takes exactly
// what was typed away.
TEST_F(WriterWideEdits, UndoOfTypingTakesTheTypedTextAwayWhereverTheCaretStands)
{
  struct Case {
    const char* Name;
    char Note;   // 'F' a footnote, 'D' an endnote, 0 the body
    bool Bold;   // Ctrl+B before the typing (a run waiting for it)
    bool Tab;    // a tab, else a letter
  };
  const std::vector<Case> cases = {
      {"a tab at a footnote's end", 'F', false, true},
      {"a tab at a footnote's end after Ctrl+B", 'F', true, true},
      {"a letter at a footnote's end", 'F', false, false},
      {"a tab at an endnote's end", 'D', false, true},
      {"a tab at the body's paragraph end", 0, false, true},
      {"a letter at the body's paragraph end after Ctrl+B", 0, true, false},
  };
  auto shot = [this] {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()}) {
      out += "notes:\n";
      if (notes) qeltest::RunsShot(notes->GetLogParas(), out, false, false);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    Key(kWideEnd);
    if (c.Note) {
      Key(uint16_t(c.Note), false, true, 0, true);
      QELLinuxProcessMessages();
    }
    Type(u"e5");
    if (c.Bold) Key('B', false, true);
    QELLinuxProcessMessages();
    const std::string before = shot();
    if (c.Tab)
      Key(0x09, false, false, u'\t');
    else
      Type(u"q");
    QELLinuxProcessMessages();
    ASSERT_NE(shot(), before) << "nothing was typed";
    Key('Z', false, true);
    QELLinuxProcessMessages();
    EXPECT_EQ(shot(), before);
  }
}

}  // namespace

namespace {

// A cut from a paragraph into the table after the next one takes the
// table whole and joins the paragraph after the table to the first: its
// undo gives that paragraph back its own properties, not the first's.
TEST_F(WriterWideEdits, UndoOfACutIntoATableGivesTheJoinedParagraphItsProperties)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  W->SetBounds(0, 0, 700, 500);
  QELLinuxProcessMessages();
  Key(kWideHome, false, true);
  Key(kWideEnd, true);
  Type(u"w");
  for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkRight, true);
  Ed()->EditFormats([&] {
    auto* style = dynamic_cast<TQELParaStyle*>(Main()->GetStyles()->FindByName(u"Normal", astPara));
    TQELSelections* sels = Ed()->GetFocusDoc()->GetSelections();
    TQELLogPara* p1 = sels->GetFirstPos()->FPara;
    TQELLogPara* p2 = sels->GetLastPos()->FPara;
    for (int32_t i = p1->GetIndex(); i <= p2->GetIndex(); ++i)
      static_cast<TQELLogPara*>(p1->GetParas()->GetItems(i))->AddPAPX()->SetStyle(style);
    return true;
  });
  Key(qelwritertest::kVkRight);
  auto shot = [this] {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    qeltest::FormatsShot(Main()->GetLogParas(), out);
    return out;
  };
  QELLinuxProcessMessages();
  const std::string before = shot();
  for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkDown, true);
  Key('X', false, true);
  QELLinuxProcessMessages();
  ASSERT_NE(shot(), before) << "the cut took nothing";
  EXPECT_NO_THROW(Key('Z', false, true));
  QELLinuxProcessMessages();
  EXPECT_EQ(shot(), before);
}

}  // namespace

namespace {

using docxtest::ParaXml;
using docxtest::TextRun;

// A table of one column and two rows, its cells holding APrefix and the row.
std::string WideTable(const std::string& APrefix)
{
  std::string rows;
  for (int r = 1; r <= 2; ++r)
    rows += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" +
            ParaXml(TextRun(APrefix + std::to_string(r))) + "</w:tc></w:tr>";
  return "<w:tbl><w:tblPr><w:tblW w:w=\"3000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
         "</w:tblGrid>" + rows + "</w:tbl>";
}

// The same, its first cell holding AInner after its text.
std::string WideOuterTable(const std::string& AInner)
{
  return "<w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"6000\"/>"
         "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/></w:tcPr>" +
         ParaXml(TextRun("outer")) + AInner + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("end"));
}

class WriterWideTables : public WriterWideEdits {
 public:
  void Open(const std::string& ABody)
  {
    const std::string package = docxtest::MakeDocx(ABody);
    const std::string path = qeltest::TempDir() + "/wide-tables.docx";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(package.data(), 1, package.size(), f);
    fclose(f);
    W->LoadFromFile(std::u16string(path.begin(), path.end()));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
  }
  std::string Shot()
  {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    qeltest::FormatsShot(Main()->GetLogParas(), out);
    return out;
  }
  // The body (AInner < 0), or the first cell of the table the body begins with.
  TQELLogParas* Container(int32_t AInner)
  {
    TQELLogParas* body = Main()->GetLogParas();
    if (AInner < 0) return body;
    return static_cast<TQELTable*>(body->GetItems(0))->GetCells(0, 0)->GetParas();
  }
  TQELLogPara* CellPara(TQELLogParas* AParas, int32_t AItem, int32_t ARow)
  {
    return static_cast<TQELTable*>(AParas->GetItems(AItem))->GetCells(0, ARow)->GetParas()->GetParas(0);
  }
  void Select(TQELLogPara* AP1, int32_t ACP1, TQELLogPara* AP2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(AP1, ACP1);
    sel.GetLast()->Assign(AP2, ACP2);
    Ed()->CommandUI(zocSelectSelection, &sel);
  }
  // Ctrl+Z until the history is empty; an undo that throws is a failure.
  void UndoAll()
  {
    try {
      for (int32_t i = 0; i < 20 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "undo threw \"" << e.what() << "\"";
    }
    QELLinuxProcessMessages();
  }
};

// A command that takes a selection away, by name.
struct WideTableCase {
  const char* Name;
  std::function<void(WriterWideTables&)> Act;
};
// Delete, Backspace, typing over and Cut, in that order.
std::vector<WideTableCase> WideDeletions()
{
  return {
      {"Delete", [](WriterWideTables& F) { F.Key(kWideDelete); }},
      {"Backspace", [](WriterWideTables& F) { F.Key(qelwritertest::kVkBack, false, false, u'\b'); }},
      {"typed over", [](WriterWideTables& F) { F.Type(u"x"); }},
      {"Cut", [](WriterWideTables& F) { F.Key('X', false, true); }},
  };
}

// A selection from a cell of one table into a cell of the next takes both
// tables whole; where a third table stands right after them, the deletion
// leaves an empty paragraph in their place for the caret (not a place in
// the third table's first cell), and undo puts the two tables back there,
// before the third, in the body or inside a cell, whichever command took
// them.
TEST_F(WriterWideTables, TablesDeletedBeforeANeighbouringTableComeBackInTheirPlace)
{
  using Case = WideTableCase;
  std::vector<Case> cases = WideDeletions();
  cases.insert(cases.end(), {
      {"Cut, pasted back", [](WriterWideTables& F) {
         F.Key('X', false, true);
         F.Key('V', false, true);
       }},
      {"pasted over", [](WriterWideTables& F) {
         F.Key('C', false, true);
         F.Key('V', false, true);
       }},
  });
  const std::string tables = WideTable("a") + WideTable("b") + WideTable("c");
  for (const bool nested : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (nested ? ", in a cell" : ", in the body"));
      Open(nested ? WideOuterTable(tables + ParaXml(TextRun("inner end")))
                  : ParaXml(TextRun("start")) + tables + ParaXml(TextRun("end")));
      TQELLogParas* paras = Container(nested ? 0 : -1);
      const std::string before = Shot();
      Select(CellPara(paras, 1, 1), 2, CellPara(paras, 2, 0), 2);
      c.Act(*this);
      QELLinuxProcessMessages();
      ASSERT_NE(Shot(), before) << "nothing was deleted";
      const TQELLogPara* caret = Main()->GetCaretPos()->FPara;
      ASSERT_NE(caret, nullptr);
      EXPECT_EQ(caret->GetParas(), paras) << "the caret went into the table after the range";
      UndoAll();
      EXPECT_EQ(Shot(), before);
    }
  }
}

}  // namespace

namespace {

// A selection from the end of a table's last cell to the start of the
// paragraph after the table takes the table whole and nothing of that
// paragraph: undo puts the table back before it and leaves the paragraph
// as it was, what stands at its start (a picture, a note's mark, text)
// there once, whichever command took the table.
TEST_F(WriterWideTables, ATableTakenUpToTheNextParagraphsStartLeavesThatParagraphWhole)
{
  struct Start {
    const char* Name;
    std::function<void(WriterWideTables&)> Put;  // at the start of the paragraph after the table
  };
  const std::vector<Start> starts = {
      {"a picture", [](WriterWideTables& F) {
         F.Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
       }},
      {"a footnote", [](WriterWideTables& F) { F.Key('F', false, true, 0, true); }},
      {"text", [](WriterWideTables& F) { F.Type(u"t"); }},
  };
  using Case = WideTableCase;
  const std::vector<Case> cases = WideDeletions();
  for (const bool nested : {false, true})
    for (const Start& s : starts)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", " + s.Name + (nested ? ", in a cell" : ", in the body"));
        const std::string inner = WideTable("a") + ParaXml(TextRun("after")) + WideTable("c");
        Open(nested ? WideOuterTable(inner + ParaXml(TextRun("inner end")))
                    : ParaXml(TextRun("start")) + inner + ParaXml(TextRun("end")));
        TQELLogParas* paras = Container(nested ? 0 : -1);
        TQELLogPara* after = static_cast<TQELLogPara*>(paras->GetItems(2));
        TQELLogPos at;
        at.Assign(after, 1);
        Ed()->CommandUI(zocMovePos, &at);
        s.Put(*this);
        if (Ed()->GetFocusDoc() != Main()) Ed()->CommandUI(zocMovePos, &at);
        QELLinuxProcessMessages();
        Ed()->GetUndo()->Clear();
        const std::string before = Shot();
        TQELLogPara* last = CellPara(paras, 1, 1);
        Select(last, last->EndOfParaPos(), static_cast<TQELLogPara*>(paras->GetItems(2)), 1);
        c.Act(*this);
        QELLinuxProcessMessages();
        ASSERT_NE(Shot(), before) << "nothing was deleted";
        UndoAll();
        EXPECT_EQ(Shot(), before);
      }
}

}  // namespace

namespace {

// A selection from a cell of a table into a table nested in another cell
// of it holds the block of that table's cells between its ends (no whole
// table): undo gives those cells back as they were and puts nothing in
// besides, whichever command took them.
TEST_F(WriterWideTables, ASelectionIntoATableNestedInAnotherCellIsGivenBackAsItWas)
{
  using Case = WideTableCase;
  std::vector<Case> cases = WideDeletions();
  cases.insert(cases.end(), {
      {"pasted over", [](WriterWideTables& F) {
         F.Key('C', false, true);
         F.Key('V', false, true);
       }},
  });
  auto cell = [](const std::string& AContent) {
    return "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/></w:tcPr>" + AContent + "</w:tc></w:tr>";
  };
  const std::string body =
      ParaXml(TextRun("start")) +
      "<w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"6000\"/>"
      "</w:tblGrid>" + cell(ParaXml(TextRun("top"))) + cell(WideTable("n") + ParaXml(TextRun("below"))) +
      "</w:tbl>" + ParaXml(TextRun("end"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(body);
    const std::string before = Shot();
    auto* outer = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(1));
    TQELLogPara* top = outer->GetCells(0, 0)->GetParas()->GetParas(0);
    TQELLogPara* nested = CellPara(outer->GetCells(0, 1)->GetParas(), 0, 0);
    Select(top, 2, nested, 2);
    c.Act(*this);
    QELLinuxProcessMessages();
    UndoAll();
    EXPECT_EQ(Shot(), before);
  }
}

}  // namespace
