// Each step's undo gives back the text as it was before that step: notes
// and pictures put in (or a picture pasted) beside tabs, note marks and
// tracked changes, in the body, in a table cell and in a note.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kStepEnd = 0x23, kStepHome = 0x24, kStepTab = 0x09;

class WriterStepUndo : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::Type;
  using qelwritertest::WriterFixture::W;
  TQELEditor* Ed() const { return W->GetEditor(); }
  void CtrlAlt(char AKey) { Key(uint16_t(AKey), false, true, 0, true); }
  void Track(bool AOn) { Main()->GetRevision()->SetTrackChanges(AOn); }
  void Left(int ACount)
  {
    for (int i = 0; i < ACount; ++i) Key(qelwritertest::kVkLeft);
  }
  // The body's text and formats with the tracked changes, and the notes'
  // with their counts.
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

// A note, a picture or a line put in with the caret at a run's start or
// end, beside an atom (a tab, a note mark) or tracked text: its undo takes
// away what was put in and nothing else; undoing everything gives back the
// opened document.
TEST_F(WriterStepUndo, WhatIsPutInBesideAtomsAndTrackedTextIsWhatItsUndoTakesAway)
{
  using Step = std::function<void(WriterStepUndo&)>;
  const Step endnote = [](WriterStepUndo& F) { F.CtrlAlt('D'); };
  const Step footnote = [](WriterStepUndo& F) { F.CtrlAlt('F'); };
  const Step picture = [](WriterStepUndo& F) {
    F.Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
  };
  const Step line = [](WriterStepUndo& F) { F.Ed()->CommandUI(zocInsertHorizLineAtCaret); };
  // "ab", a tab typed with changes tracked, "cd"; the caret before the tab.
  const Step beforeTrackedTab = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.Track(true);
    F.Key(kStepTab, false, false, u'\t');
    F.Track(false);
    F.Type(u"cd");
    F.Left(3);
  };
  // The same, the caret after the tab (the start of "cd").
  const Step afterTrackedTab = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.Track(true);
    F.Key(kStepTab, false, false, u'\t');
    F.Track(false);
    F.Type(u"cd");
    F.Left(2);
  };
  // A tab typed untracked between "ab" and "cd", changes tracked from then
  // on; the caret before the tab.
  const Step beforeTabTracking = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.Key(kStepTab, false, false, u'\t');
    F.Type(u"cd");
    F.Left(3);
    F.Track(true);
  };
  // "ab" typed tracked, "cd" untracked: the caret at the tracked run's end.
  const Step trackedRunEnd = [](WriterStepUndo& F) {
    F.Track(true);
    F.Type(u"ab");
    F.Track(false);
    F.Type(u"cd");
    F.Left(2);
  };
  // "ab" untracked, "cd" typed tracked: the caret at the tracked run's
  // start.
  const Step trackedRunStart = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.Track(true);
    F.Type(u"cd");
    F.Track(false);
    F.Left(2);
  };
  // "abcd" with "bc" deleted under tracking: the caret after the deleted
  // text.
  const Step trackedDeletionEnd = [](WriterStepUndo& F) {
    F.Type(u"abcd");
    F.Track(true);
    F.Left(1);
    F.Key(qelwritertest::kVkBack);
    F.Key(qelwritertest::kVkBack);
    F.Track(false);
    F.Key(kStepEnd);
    F.Left(1);
  };
  // "abcd" with "bc" deleted under tracking: the caret at the deleted
  // text's start.
  const Step trackedDeletionStart = [](WriterStepUndo& F) {
    F.Type(u"abcd");
    F.Track(true);
    F.Left(1);
    F.Key(qelwritertest::kVkBack);
    F.Key(qelwritertest::kVkBack);
    F.Track(false);
  };
  // "ab", a line break typed with changes tracked, "cd"; the caret before
  // the break (Tab in a cell goes to the next cell).
  const Step beforeTrackedBreak = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.Track(true);
    F.Key(qelwritertest::kVkReturn, true);
    F.Track(false);
    F.Type(u"cd");
    F.Left(3);
  };
  // A footnote's mark with the caret before it.
  const Step beforeNoteMark = [](WriterStepUndo& F) {
    F.Type(u"ab");
    F.CtrlAlt('F');
    QELLinuxProcessMessages();
    F.Ed()->SetFocusDoc(F.Main());
    F.Key(kStepEnd);
    F.Left(1);
  };
  struct Case {
    const char* Name;
    Step Setup;
    Step Insert;
    bool InCell = false;
  };
  const std::vector<Case> cases = {
      {"an endnote before a tracked tab", beforeTrackedTab, endnote},
      {"a footnote before a tracked tab", beforeTrackedTab, footnote},
      {"a picture before a tracked tab", beforeTrackedTab, picture},
      {"a line before a tracked tab", beforeTrackedTab, line},
      {"an endnote after a tracked tab", afterTrackedTab, endnote},
      {"a picture after a tracked tab", afterTrackedTab, picture},
      {"an endnote before a tab, tracked", beforeTabTracking, endnote},
      {"a picture before a tab, tracked", beforeTabTracking, picture},
      {"an endnote at a tracked insertion's end", trackedRunEnd, endnote},
      {"a picture at a tracked insertion's start", trackedRunStart, picture},
      {"a footnote at a tracked deletion's start", trackedDeletionStart, footnote},
      {"an endnote at a tracked deletion's end", trackedDeletionEnd, endnote},
      {"an endnote before a note mark", beforeNoteMark, endnote},
      {"a picture before a note mark", beforeNoteMark, picture},
      {"an endnote before a tracked line break", beforeTrackedBreak, endnote},
      {"a footnote before a tracked line break in a cell", beforeTrackedBreak, footnote, true},
      {"a picture before a tracked line break in a cell", beforeTrackedBreak, picture, true},
      {"an endnote before a note mark in a cell", beforeNoteMark, endnote, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    QELLinuxProcessMessages();
    const std::string opened = Shot();
    if (c.InCell) {
      auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(2));
      TQELLogPos at;
      at.Assign(table->GetCells(0, 0)->GetParas()->GetParas(0), 1);
      Ed()->CommandUI(zocMovePos, &at);
    } else {
      Key(kStepHome, false, true);
    }
    Key(kStepEnd);
    c.Setup(*this);
    QELLinuxProcessMessages();
    const std::string before = Shot();
    c.Insert(*this);
    QELLinuxProcessMessages();
    ASSERT_NE(Shot(), before) << "nothing was put in";
    Key('Z', false, true);
    EXPECT_EQ(Shot(), before) << "the undo took away other than what was put in";
    for (int i = 0; i < 100 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    EXPECT_EQ(Shot(), opened) << "undoing everything did not give back the opened document";
    Track(false);
  }
}

// In a note the caret stands before a tab: a picture put in there is what
// its undo takes away.
TEST_F(WriterStepUndo, APictureBesideATabInANoteIsWhatItsUndoTakesAway)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  QELLinuxProcessMessages();
  Key(kStepHome, false, true);
  Key(kStepEnd);
  CtrlAlt('F');
  QELLinuxProcessMessages();
  ASSERT_EQ(Ed()->GetFocusDoc(), Main()->GetFootnotes());
  Type(u"ab");
  Track(true);
  Key(kStepTab, false, false, u'\t');
  Track(false);
  Type(u"cd");
  Left(3);
  const std::string before = Shot();
  Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
  QELLinuxProcessMessages();
  ASSERT_NE(Shot(), before) << "nothing was put in";
  Key('Z', false, true);
  EXPECT_EQ(Shot(), before) << "the undo took away other than what was put in";
}

// A picture copied on its own goes to the clipboard as an image; pasted,
// it goes in as a typed tab does (marked inserted while changes are
// tracked, the caret after it) and its undo takes away the picture and
// nothing else: at a paragraph's start, middle and end, before a tab, over
// a selection, in a cell and in a note.
TEST_F(WriterStepUndo, APastedPictureIsWhatItsUndoTakesAway)
{
  using Step = std::function<void(WriterStepUndo&)>;
  struct Case {
    const char* Name;
    Step Place;  // from the end of the first paragraph ending in "abcd"
    bool Tracked = false;
    bool InCell = false;
    bool InNote = false;
    std::u16string Text;  // how the paragraph ends after the paste (deleted text left out, the picture as "*")
  };
  const Step none = [](WriterStepUndo&) {};
  const Step start = [](WriterStepUndo& F) { F.Key(kStepHome); };
  const Step middle = [](WriterStepUndo& F) { F.Left(2); };
  const Step beforeTab = [](WriterStepUndo& F) {
    F.Left(2);
    F.Key(kStepTab, false, false, u'\t');
    F.Left(1);
  };
  const Step selection = [](WriterStepUndo& F) {
    F.Left(1);
    F.Key(qelwritertest::kVkLeft, true);
    F.Key(qelwritertest::kVkLeft, true);
  };
  const std::vector<Case> cases = {
      {"at the end", none, false, false, false, u"abcd*"},
      {"in the middle", middle, false, false, false, u"ab*cd"},
      {"before a tab", beforeTab, false, false, false, u"ab\t*cd"},
      {"over a selection", selection, false, false, false, u"a*d"},
      {"in the middle, tracked", middle, true, false, false, u"ab*cd"},
      {"over a selection, tracked", selection, true, false, false, u"a*d"},
      {"at a cell's start", start, false, true, false, u"*acrossabcd"},
      {"in a note", middle, false, false, true, u"ab*cd"},
      {"before a tab in a note", beforeTab, false, false, true, u"ab\t*cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    QELLinuxProcessMessages();
    const std::string opened = Shot();
    // The picture, put in at the end of the document and copied on its
    // own.
    Key(kStepEnd, false, true);
    Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
    QELLinuxProcessMessages();
    Key('C', false, true);
    if (c.InCell) {
      auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(2));
      TQELLogPos at;
      at.Assign(table->GetCells(0, 0)->GetParas()->GetParas(0), 1);
      Ed()->CommandUI(zocMovePos, &at);
    } else {
      Key(kStepHome, false, true);
    }
    Key(kStepEnd);
    if (c.InNote) {
      CtrlAlt('F');
      QELLinuxProcessMessages();
    }
    Type(u"abcd");
    c.Place(*this);
    Track(c.Tracked);
    QELLinuxProcessMessages();
    const std::string before = Shot();
    TQELLogDocEditor* doc = Ed()->GetFocusDoc();
    TQELLogPara* para = doc->GetCaretPos()->FPara;
    ASSERT_NE(para, nullptr);
    Key('V', false, true);
    QELLinuxProcessMessages();
    std::u16string text;
    for (int32_t i = 0; i < para->Count(); ++i) {
      const TQELCharRun* run = para->GetItems(i);
      if (run->GetRevision() && run->GetRevision()->FRevType == artDelete) continue;
      text += run->GetText() == u"\x0008" ? u"*" : run->GetText();
    }
    EXPECT_TRUE(text.ends_with(c.Text)) << U8(text);
    if (c.Tracked) {
      const TQELCharRun* picture = nullptr;
      for (int32_t i = 0; i < para->Count() && !picture; ++i)
        if (para->GetItems(i)->GetText() == u"\x0008") picture = para->GetItems(i);
      ASSERT_NE(picture, nullptr);
      EXPECT_TRUE(picture->GetRevision() && picture->GetRevision()->FRevType == artInsert)
          << "the pasted picture is not marked inserted";
    }
    Key('Z', false, true);
    EXPECT_EQ(Shot(), before) << "the undo took away other than the pasted picture";
    Track(false);
    for (int i = 0; i < 100 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
    EXPECT_EQ(Shot(), opened) << "undoing everything did not give back the opened document";
  }
}

}  // namespace

namespace {

// The commands that take a selection's place: typing over it, Delete,
// Backspace, Cut, and a paste over it.
using OverSelection = std::function<void(WriterStepUndo&)>;
struct OverCommand {
  const char* Name;
  OverSelection Run;
};
const std::vector<OverCommand>& OverCommands()
{
  static const std::vector<OverCommand> commands = {
      {"typing", [](WriterStepUndo& F) { F.Type(u"7"); }},
      {"Delete", [](WriterStepUndo& F) { F.Key(0x2E); }},
      {"Backspace", [](WriterStepUndo& F) { F.Key(qelwritertest::kVkBack); }},
      {"Cut", [](WriterStepUndo& F) { F.Key('X', false, true); }},
      {"paste", [](WriterStepUndo& F) { F.Key('V', false, true); }},
  };
  return commands;
}

// A table put in at the start of the first paragraph of a cell of the
// body's table (col, row): it stands before that paragraph.
TQELTable* NestTable(WriterStepUndo& F, TQELTable* AOuter, int32_t ACol, int32_t ARow)
{
  TQELLogParas* paras = AOuter->GetCells(ACol, ARow)->GetParas();
  TQELLogPos at;
  at.Assign(paras->GetParas(0), 1);
  F.Ed()->CommandUI(zocMovePos, &at);
  F.Ed()->CommandUI(zocInsertTableAtCaret, 2, 2);
  QELLinuxProcessMessages();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (paras->GetItems(i)->Type_() == alptTable) return static_cast<TQELTable*>(paras->GetItems(i));
  return nullptr;
}

// Under tracking, a selection from inside a table to the paragraph after
// it, whose start is text typed under tracking: that text goes for real,
// the rest is marked. The step's undo gives back the text as it was, also
// the part of the paragraph after the selection; in the body and after a
// table nested in a cell.
TEST_F(WriterStepUndo, UndoOfATrackedDeletionOutOfATableGivesBackTheTextAfterIt)
{
  for (const bool inCell : {false, true})
    for (const OverCommand& command : OverCommands()) {
      SCOPED_TRACE(std::string(command.Name) + (inCell ? " in a cell" : " in the body"));
      W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
      QELLinuxProcessMessages();
      const std::string opened = Shot();
      // "Walk" to the clipboard.
      TQELLogSelection word;
      word.GetFirst()->Assign(Main()->GetLogParas()->GetParas(0), 1);
      word.GetLast()->Assign(Main()->GetLogParas()->GetParas(0), 5);
      Ed()->CommandUI(zocSelectSelection, &word);
      Key('C', false, true);
      auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(2));
      TQELTable* from = inCell ? NestTable(*this, table, 3, 3) : table;
      ASSERT_NE(from, nullptr);
      auto* paras = dynamic_cast<TQELLogParas*>(from->GetParas());
      ASSERT_NE(paras, nullptr);
      TQELLogPara* after = paras->GetParas(from->GetIndex() + 1);
      Track(true);
      TQELLogPos at;
      at.Assign(after, 1);
      Ed()->CommandUI(zocMovePos, &at);
      Type(u"xyz");
      TQELLogSelection sel;
      sel.GetFirst()->Assign(from->GetCells(1, 1)->GetParas()->GetParas(0), 1);
      sel.GetLast()->Assign(after, 6);
      Ed()->CommandUI(zocSelectSelection, &sel);
      QELLinuxProcessMessages();
      const std::string before = Shot();
      command.Run(*this);
      QELLinuxProcessMessages();
      ASSERT_NE(Shot(), before) << "the command changed nothing";
      Key('Z', false, true);
      QELLinuxProcessMessages();
      EXPECT_EQ(Shot(), before) << "the undo did not give back the text before the command";
      Track(false);
      for (int i = 0; i < 100 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
      EXPECT_EQ(Shot(), opened) << "undoing everything did not give back the opened document";
    }
}

// A selection from a cell of a table nested in a cell to another cell of
// the outer table holds the block of the outer table's cells between
// them, as one from the nesting cell's own text does: the commands empty
// those cells (tracked: mark their text) and the step's undo gives them
// back.
TEST_F(WriterStepUndo, ASelectionFromANestedTableToAnotherCellTakesTheBlockOfCells)
{
  for (const bool tracked : {false, true})
    for (const OverCommand& command : OverCommands()) {
      SCOPED_TRACE(std::string(command.Name) + (tracked ? ", tracked" : ""));
      W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
      QELLinuxProcessMessages();
      const std::string opened = Shot();
      TQELLogSelection word;
      word.GetFirst()->Assign(Main()->GetLogParas()->GetParas(0), 1);
      word.GetLast()->Assign(Main()->GetLogParas()->GetParas(0), 5);
      Ed()->CommandUI(zocSelectSelection, &word);
      Key('C', false, true);
      auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(2));
      // "down" (merged down over two rows) with a table before its text.
      TQELTable* nested = NestTable(*this, table, 0, 1);
      ASSERT_NE(nested, nullptr);
      TQELLogParas* r1c1 = table->GetCells(1, 1)->GetParas();
      Track(tracked);
      TQELLogSelection sel;
      sel.GetFirst()->Assign(nested->GetCells(1, 1)->GetParas()->GetParas(0), 1);
      sel.GetLast()->Assign(r1c1->GetParas(0), 3);
      Ed()->CommandUI(zocSelectSelection, &sel);
      QELLinuxProcessMessages();
      const std::string before = Shot();
      command.Run(*this);
      QELLinuxProcessMessages();
      std::u16string left;
      for (int32_t k = 0; k < r1c1->Count(); ++k)
        if (const auto* p = dynamic_cast<const TQELLogPara*>(r1c1->GetItems(k)))
          for (int32_t i = 0; i < p->Count(); ++i)
            if (!p->GetItems(i)->GetRevision()) left += p->GetItems(i)->GetText();
      EXPECT_TRUE(left.find(u"r1c1") == std::u16string::npos) << "the last cell of the block kept its text";
      Key('Z', false, true);
      QELLinuxProcessMessages();
      EXPECT_EQ(Shot(), before) << "the undo did not give back the cells";
      Track(false);
      for (int i = 0; i < 100 && !Ed()->GetUndo()->Empty(); ++i) Key('Z', false, true);
      EXPECT_EQ(Shot(), opened) << "undoing everything did not give back the opened document";
    }
}

}  // namespace

namespace {

using docxtest::ParaXml;
using docxtest::TextRun;

// A cell of width 2000 holding AContent (ending with a paragraph), merged
// down when AMerge is "restart" or "continue".
std::string CellXml(const std::string& AContent, const std::string& AMerge = "")
{
  const std::string merge = AMerge.empty() ? "" : "<w:vMerge w:val=\"" + AMerge + "\"/>";
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + merge + "</w:tcPr>" + AContent + "</w:tc>";
}
// A table of the rows ARows (each a list of cells' XML), its columns 2000 wide.
std::string TableXml(const std::vector<std::vector<std::string>>& ARows)
{
  std::string grid, rows;
  for (size_t c = 0; c < ARows.front().size(); ++c) grid += "<w:gridCol w:w=\"2000\"/>";
  for (const auto& row : ARows) {
    rows += "<w:tr>";
    for (const std::string& cell : row) rows += cell;
    rows += "</w:tr>";
  }
  return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>" + grid + "</w:tblGrid>" + rows +
         "</w:tbl>";
}
std::string TextCell(const std::string& AText, const std::string& AMerge = "")
{
  return CellXml(ParaXml(TextRun(AText)), AMerge);
}

class WriterTrackedCells : public WriterStepUndo {
 public:
  void Open(const std::string& APackage)
  {
    const std::string path = qeltest::TempDir() + "/tracked-cells.docx";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(APackage.data(), 1, APackage.size(), f);
    fclose(f);
    W->LoadFromFile(std::u16string(path.begin(), path.end()));
    QELLinuxProcessMessages();
  }
  // The saved document part, ids of sessions and whitespace between
  // elements left out.
  std::string DocumentXml()
  {
    const std::string path = SaveDocx("tracked-cells-saved.docx");
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      fclose(f);
    }
    static const std::regex ids(" (w:rsid[A-Za-z]*|w14:paraId|w14:textId)=\"[^\"]*\"");
    static const std::regex between(">\\s+<");
    for (auto& [name, data] : opctest::ReadZip(bytes))
      if (name == "word/document.xml") return std::regex_replace(std::regex_replace(data, ids, ""), between, "><");
    return "";
  }
  // "Walk", the start of the body's last paragraph, to the clipboard.
  void Copy()
  {
    TQELLogParas* body = Main()->GetLogParas();
    TQELLogSelection word;
    word.GetFirst()->Assign(body->GetParas(body->Count() - 1), 1);
    word.GetLast()->Assign(body->GetParas(body->Count() - 1), 5);
    Ed()->CommandUI(zocSelectSelection, &word);
    Key('C', false, true);
  }
};

// Where the table the selection spans lies: the body's item AItem, or
// (AInCell) the first item of the first cell of that item.
TQELTable* BlockTable(TQELLogParas* ABody, int32_t AItem, bool AInCell)
{
  auto* table = dynamic_cast<TQELTable*>(ABody->GetItems(AItem));
  if (table && AInCell) table = dynamic_cast<TQELTable*>(table->GetCells(0, 0)->GetParas()->GetItems(0));
  return table;
}

// The first (AFirst) or the last paragraph of the first table nested in
// ACell; nil when none is.
TQELLogPara* NestedEnd(TQELTableCell* ACell, bool AFirst)
{
  TQELLogParas* paras = ACell->GetParas();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(paras->GetItems(i)))
      return AFirst ? t->FirstCell()->GetParas()->_FirstPara() : t->LastCell()->GetParas()->_LastPara();
  return nullptr;
}

// A selection from cell (0, 0) of ATable to cell (1, 1): from the second
// character of the first cell or the start of the table nested there, to
// the second character of the last cell's last paragraph or of its nested
// table's last paragraph; nil when there is no such nested table.
std::unique_ptr<TQELLogSelection> Ends(TQELTable* ATable, bool AFromNested, bool AToNested)
{
  TQELTableCell* first = ATable->GetCells(0, 0);
  TQELTableCell* last = ATable->GetCells(1, 1);
  TQELLogPara* p1 = AFromNested ? NestedEnd(first, true) : first->GetParas()->GetParas(0);
  TQELLogPara* p2 = AToNested ? NestedEnd(last, false) : last->GetParas()->_LastPara();
  if (!p1 || !p2) return nullptr;
  auto sel = std::make_unique<TQELLogSelection>();
  sel->GetFirst()->Assign(p1, AFromNested ? 1 : 2);
  sel->GetLast()->Assign(p2, 2);
  return sel;
}

// The block of cells (0, 0) to (1, 1) of ATable, a line a cell: the text of
// its paragraphs (of nested tables too) but what the commands put in.
std::string BlockShot(TQELTable* ATable)
{
  std::string out;
  for (int32_t r = 0; r <= 1; ++r)
    for (int32_t c = 0; c <= 1; ++c) {
      TQELLogParas* paras = ATable->GetCells(c, r)->GetParas();
      std::string text;
      TQELLogPara* last = paras->_LastPara();
      for (TQELLogPara* p = paras->_FirstPara(); p; p = RangeNext(p)) {
        for (int32_t i = 0; i < p->Count(); ++i) text += U8(p->GetItems(i)->GetText());
        if (p == last) break;
      }
      out += "cell: " + std::regex_replace(text, std::regex("Walk|7"), "") + "\n";
    }
  return out;
}

}  // namespace

// Under tracking, a selection from one cell to another of the same table
// (its ends in the cells' own text or in tables nested there; the table in
// the body or in a cell; a cell merged down over the next row) takes the
// block of cells between them: every character of the block, the text of
// nested tables too, is marked deleted by Delete, Backspace, Cut, typing
// and a paste over it. Accepting every change leaves the cells empty, as
// the untracked deletion does; rejecting every change, or the command's
// undo, gives back the document as it was.
TEST_F(WriterTrackedCells, ATrackedDeletionOfABlockOfCellsMarksTheTextOfNestedTables)
{
  const std::string nested = TableXml({{TextCell("n1"), TextCell("n2")}, {TextCell("n3"), TextCell("n4")}});
  const std::string deeper = TableXml({{CellXml(ParaXml(TextRun("d1")) + nested + ParaXml(TextRun("d2")))}});
  // a1 holds text, a table and text; b2 a table (holding another) first.
  const std::string grid = TableXml({{CellXml(ParaXml(TextRun("a1")) + nested + ParaXml(TextRun("a1 end"))),
                                      TextCell("b1")},
                                     {TextCell("a2"), CellXml(deeper + ParaXml(TextRun("b2")))}});
  // a1 merged down over a2, which holds a table and text of its own.
  const std::string merged = TableXml({{CellXml(ParaXml(TextRun("a1")) + nested + ParaXml(TextRun("a1 end")), "restart"),
                                        TextCell("b1")},
                                       {CellXml(nested + ParaXml(TextRun("a2")), "continue"), TextCell("b2")},
                                       {TextCell("a3"), TextCell("b3")}});
  const std::string after = ParaXml(TextRun("Walk on"));
  struct TDoc {
    const char* Name;
    std::string Package;
    bool InCell;
  };
  const std::vector<TDoc> docs = {
      {"in the body", docxtest::MakeDocx(grid + after), false},
      {"in a cell", docxtest::MakeDocx(TableXml({{CellXml(grid + ParaXml(TextRun("below")))}}) + after), true},
      {"merged down", docxtest::MakeDocx(merged + after), false},
  };
  // The selection's ends: the first cell's text or its nested table, the
  // last cell of the block's last paragraph or its nested table.
  struct TEnds {
    const char* Name;
    bool FromNested, ToNested;
  };
  const std::vector<TEnds> ends = {{"text to text", false, false},
                                   {"nested table to text", true, false},
                                   {"text to nested table", false, true}};
  enum TAfter { aaCheck, aaAccept, aaReject, aaUndo };
  for (const TDoc& doc : docs)
    for (const TEnds& end : ends)
      for (const OverCommand& command : OverCommands())
        for (const TAfter then : {aaCheck, aaAccept, aaReject, aaUndo}) {
          SCOPED_TRACE(std::string(doc.Name) + ", " + end.Name + ", " + command.Name + ", " +
                       (then == aaCheck ? "marks" : then == aaAccept ? "Accept All" : then == aaReject ? "Reject All" : "Ctrl+Z"));
          Open(doc.Package);
          const std::string opened = DocumentXml();
          Copy();
          TQELTable* table = BlockTable(Main()->GetLogParas(), 0, doc.InCell);
          ASSERT_NE(table, nullptr);
          std::unique_ptr<TQELLogSelection> sel = Ends(table, end.FromNested, end.ToNested);
          if (!sel) continue;  // no table in that cell
          Track(true);
          Ed()->CommandUI(zocSelectSelection, sel.get());
          QELLinuxProcessMessages();
          command.Run(*this);
          QELLinuxProcessMessages();
          switch (then) {
            case aaCheck: {
              // Every character of the block's cells is marked (deleted, or
              // put in by the command).
              std::string live;
              int32_t marked = 0;
              for (int32_t r = 0; r <= 1; ++r)
                for (int32_t c = 0; c <= 1; ++c) {
                  TQELLogParas* paras = table->GetCells(c, r)->GetParas();
                  TQELLogPara* p2 = paras->_LastPara();
                  for (TQELLogPara* p = paras->_FirstPara(); p; p = RangeNext(p)) {
                    for (int32_t i = 0; i < p->Count(); ++i) {
                      const TQELCharRun* run = p->GetItems(i);
                      if (run->GetText().empty()) continue;
                      if (!run->GetRevision())
                        live += U8(run->GetText()) + " ";
                      else if (run->GetRevision()->FRevType == artDelete)
                        ++marked;
                    }
                    if (p == p2) break;
                  }
                }
              EXPECT_EQ(live, "") << "text of the block left unmarked";
              EXPECT_GT(marked, 0) << "nothing marked deleted";
              break;
            }
            case aaAccept: {
              Ed()->CommandUI(zocRevisionAcceptAll);
              QELLinuxProcessMessages();
              const std::string accepted = BlockShot(table);
              // The same command untracked.
              Open(doc.Package);
              Copy();
              table = BlockTable(Main()->GetLogParas(), 0, doc.InCell);
              Ed()->CommandUI(zocSelectSelection, Ends(table, end.FromNested, end.ToNested).get());
              QELLinuxProcessMessages();
              command.Run(*this);
              QELLinuxProcessMessages();
              EXPECT_EQ(accepted, BlockShot(table)) << "Accept All left other than the untracked deletion";
              break;
            }
            case aaReject:
              Ed()->CommandUI(zocRevisionRejectAll);
              QELLinuxProcessMessages();
              EXPECT_EQ(DocumentXml(), opened) << "Reject All did not give back the document";
              break;
            case aaUndo:
              Key('Z', false, true);
              QELLinuxProcessMessages();
              EXPECT_EQ(DocumentXml(), opened) << "the undo did not give back the document";
              break;
          }
          Track(false);
        }
}
