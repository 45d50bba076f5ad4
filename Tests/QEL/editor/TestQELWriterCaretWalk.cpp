// A seeded random walk of the writer control over a document with
// paragraphs, a table with cells merged across, down and both ways, and a
// page break (Tests/data/editor/walk.docx), or one whose table has a row
// running across a page break (walk-rows.docx; both made by
// make_walk_fixture.py): caret moves by key (arrows, Home/End, PgUp/PgDn,
// Ctrl+Home/End) and by clicks, typed characters, Return, Backspace, Tab
// and Shift+Tab, Shift+End and Shift+Home selections typed over, Ctrl+B
// and Ctrl+I with and without a selection, list numbering and bullets on
// and off, change tracking on and off, accepting and rejecting one change
// or all, Replace and Replace All, copy, cut and paste of selections made
// by keys (characters, a paragraph with its mark, lines down over
// paragraphs, cells and tables, Select All), and undo; widened
// (QEL_WALK_WIDE=1), also Delete over such selections, footnotes and
// endnotes by their keys, pictures, the font size and font name the
// ribbon's boxes send, centring and a paragraph style set as the styles
// dialog sets it, and every third seed walks a document whose text carries
// what sits on it (walk-parts.docx, made by make_walk_parts.py): a table
// first, a field across paragraphs, a bookmark, a comment, notes, a
// picture, a heading, a section break. After every step the
// caret is drawn where the engine says it is; a typed character stands
// just before that place; Shift+Tab outside a table types nothing; a line
// or page move up or down aims at the x the caret had before the first of
// them; every undo that takes a step back gives the text, formatting,
// list levels, tracked changes, notes, comments and bookmarks before that
// step; undoing everything gives back the original, or the text as the
// last command that ends the history (accepting, rejecting, replacing)
// left it, and (widened) so does its save, part for part (the body with
// its fields, sections and cell formats, the comments, the notes, the
// styles), ids and whitespace aside. The edited document is saved and judged by python-docx
// and LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/PackageTestSupport.h"
#include "QEL/document/QELLogDocument.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "TestQELWriterSupport.h"

namespace {

// The seeds a run walks: QEL_WALK_SEEDS ("15,18,27" or "1-200") when set,
// else the few the suite keeps; QEL_WALK_STEPS the steps of each walk.
std::vector<uint32_t> WalkSeeds(const char* AName = "QEL_WALK_SEEDS",
                                const std::vector<uint32_t>& AKept = {20261215u, 4242u, 7u})
{
  const char* env = std::getenv(AName);
  if (!env || !*env) return AKept;
  std::vector<uint32_t> seeds;
  std::stringstream list(env);
  std::string item;
  while (std::getline(list, item, ',')) {
    const size_t dash = item.find('-');
    const uint32_t low = uint32_t(std::stoul(item.substr(0, dash)));
    const uint32_t high = dash == std::string::npos ? low : uint32_t(std::stoul(item.substr(dash + 1)));
    for (uint32_t s = low; s <= high; ++s) seeds.push_back(s);
  }
  return seeds;
}

int32_t WalkSteps()
{
  const char* env = std::getenv("QEL_WALK_STEPS");
  return env && *env ? std::atoi(env) : 800;
}

constexpr uint16_t kWalkPgUp = 0x21, kWalkPgDn = 0x22, kWalkEnd = 0x23, kWalkHome = 0x24, kWalkUp = 0x26,
                   kWalkDelete = 0x2E;

// The parts of a saved package a full undo gives back, each with the ids
// (of comments, bookmarks, notes, relationships, drawings), revision
// dates and the whitespace between elements left out.
std::map<std::string, std::string> WalkParts(const std::string& APath)
{
  static const std::regex ids(R"( (?:w:id|r:id|r:embed|w:rsid\w*|w14:\w+|id|name|descr|w:date)="[^"]*")");
  static const std::regex between(R"(>\s+<)");
  std::map<std::string, std::string> parts;
  for (const auto& [name, data] : opctest::ReadZip(qeltest::ReadFile(APath)))
    for (const char* part : {"word/document.xml", "word/comments.xml", "word/footnotes.xml", "word/endnotes.xml",
                             "word/styles.xml", "word/numbering.xml"})
      if (name == part) parts[name] = std::regex_replace(std::regex_replace(data, ids, ""), between, "><");
  return parts;
}

// Where the engine has the caret, measured the way the painter places it.
struct WalkCaret {
  bool Valid = false;
  double X = 0, Top = 0, Bottom = 0;  // control coordinates of the caret's row
  std::vector<double> RowXs;          // the x of every place in the row the caret may take
  int32_t Rel = 0;                    // the caret's 1-based place in the row
  const TQELLogPara* Para = nullptr;  // the row: its paragraph and index
  int32_t Row = -1;
};

class WriterCaretWalk : public qelwritertest::WriterFixture {
 protected:
  TQELEditor* Ed() const { return W->GetEditor(); }

  WalkCaret Measure()
  {
    WalkCaret r;
    TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
    if (Ed()->GetFocusDoc() != Main() || !caret->FPara || !caret->Rows()) return r;
    TQELLogPhyPosition pos;
    pos.Assign(static_cast<const TQELLogPos*>(caret));
    // The page that lists the caret's line: in a row across pages, a
    // cell's lines may stand on another page than reading order says.
    TQELPhyPage* page = Ed()->MainCaretPage();
    if (!page) return r;
    TQELRowEditor measure(Ed()->GetGDI(), Main()->GetMasterCHP(), Ed()->GetArea());
    measure.RowChanged(&pos);
    if (pos.FRowIndex < 0) return r;
    const TQELPhyRow* row = caret->Rows()->GetItems(pos.FRowIndex);
    const double left = W->GetLeftGutterSz() + page->FAbsCX1, top = W->GetTopGutterSz() + page->FAbsCY1;
    const int32_t rel = caret->FCharPos - row->FirstPos() + 1;
    const auto& chars = measure.GetChars();
    if (rel < 1 || rel >= int32_t(chars.size())) return r;
    r.Valid = true;
    r.Rel = rel;
    r.Para = caret->FPara;
    r.Row = pos.FRowIndex;
    r.X = left + chars[size_t(rel)].X;
    r.Top = top + row->FY - row->FAscent;
    r.Bottom = top + row->FY + row->FDescent;
    const bool lastRow = pos.FRowIndex == caret->Rows()->Count() - 1 && !caret->FPara->HasPageBreak();
    // A wrapped row's end is the next row's start, and past a page break
    // ending the paragraph is the next page: the caret stays before them.
    const size_t places = lastRow ? chars.size() : std::max<size_t>(2, chars.size() - 1);
    for (size_t i = 1; i < places; ++i) r.RowXs.push_back(left + chars[i].X);
    return r;
  }
  // The text of every paragraph (cells included) with its list level and
  // own properties and, stretch by stretch, its character properties and
  // tracked changes; the notes' text; the comments and bookmarks.
  std::string Shot() const
  {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    qeltest::FormatsShot(Main()->GetLogParas(), out);
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()}) {
      out += "notes:\n";
      if (notes) qeltest::RunsShot(notes->GetLogParas(), out, false, false);
    }
    out += "comments " + std::to_string(Main()->GetComments() ? Main()->GetComments()->Count() : 0) + ", bookmarks " +
           std::to_string(Main()->GetBookmarks() ? Main()->GetBookmarks()->Count() : 0) + "\n";
    return out;
  }
  // The characters of the body and of the notes.
  size_t Chars() const
  {
    size_t n = Text().size();
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()})
      if (notes) n += notes->GetPlainText().size();
    return n;
  }
  // How big the document is: its characters, its paragraphs and tables
  // (those in the body's list), the notes' characters.
  std::string Size() const
  {
    const TQELLogParasBase* list = Main()->GetLogParas();
    int32_t tables = 0;
    for (int32_t i = 0; i < list->Count(); ++i) tables += list->GetItems(i)->Type_() == alptTable;
    std::ostringstream s;
    s << Text().size() << " chars, " << list->Count() - tables << " paragraphs, " << tables << " tables";
    for (TQELLogDocEditor* notes : {Main()->GetFootnotes(), Main()->GetEndnotes()})
      if (notes) s << ", notes " << notes->GetPlainText().size();
    return s.str();
  }
  std::string Where() const
  {
    const TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
    std::ostringstream s;
    s << "caret in paragraph \"" << (caret->FPara ? U8(caret->FPara->GetPlainText()) : std::string("-"))
      << "\" at " << caret->FCharPos;
    return s.str();
  }
};

TEST_F(WriterCaretWalk, MovesTypingAndUndoKeepCaretTextAndHistoryTogether)
{
  ASSERT_NO_FATAL_FAILURE(qeltest::RequireProgram("soffice", "libreoffice"));
  const int32_t steps = WalkSteps();
  // Ctrl+B and Ctrl+I with nothing selected (the format for what is typed
  // next, or for the word around the caret) walk unless
  // QEL_WALK_TYPED_FORMAT=0 asks for Ctrl+B and Ctrl+I on selections alone.
  const char* typedFormatEnv = std::getenv("QEL_WALK_TYPED_FORMAT");
  const bool typedFormat = !typedFormatEnv || std::string(typedFormatEnv) != "0";
  const bool trace = std::getenv("QEL_WALK_TRACE") != nullptr;
  // The commands a user reaches by keys and menus besides typing and
  // moving (accepting and rejecting changes, replacing, the clipboard,
  // Select All) walk unless QEL_WALK_COMMANDS=0 asks for the walk without
  // them (whose seeds take the steps they took before these came).
  const char* commandsEnv = std::getenv("QEL_WALK_COMMANDS");
  const bool commands = !commandsEnv || std::string(commandsEnv) != "0";
  // QEL_WALK_WIDE=1: the walk widened to what sits on the text: every
  // third seed walks walk-parts.docx, the steps take in notes, pictures,
  // the font boxes, centring, a style from the styles dialog and Delete,
  // and the end compares the saved parts. Off by default while the faults
  // it finds are open.
  const char* wideEnv = std::getenv("QEL_WALK_WIDE");
  const bool wide = wideEnv && std::string(wideEnv) == "1";
  // QEL_WALK_CARET=0: the walk without its checks of where the caret
  // stands and is drawn (for a run that looks at the text and its undo).
  const char* caretEnv = std::getenv("QEL_WALK_CARET");
  const bool caretChecks = !caretEnv || std::string(caretEnv) != "0";
  // QEL_WALK_SKIP: step kinds ("112-113,116") replaced by a typed letter;
  // "none" walks them all; by default every kind walks.
  const char* skipEnv = std::getenv("QEL_WALK_SKIP");
  const std::vector<uint32_t> skipped = skipEnv && std::string(skipEnv) == "none"
                                            ? std::vector<uint32_t>{}
                                            : WalkSeeds("QEL_WALK_SKIP", {});
  // QEL_WALK_RECORD names a file that takes each step's random picks, a
  // step a line; QEL_WALK_REPLAY walks such a file's lines instead of the
  // seed's picks (a failing walk cut down to the steps that make it fail;
  // the seed still chooses the fixture). QEL_WALK_FAULTS: the faults a
  // walk reports before it stops (5).
  const char* recordEnv = std::getenv("QEL_WALK_RECORD");
  const char* replayEnv = std::getenv("QEL_WALK_REPLAY");
  const char* faultsEnv = std::getenv("QEL_WALK_FAULTS");
  const int32_t maxFaults = faultsEnv && *faultsEnv ? std::max(1, std::atoi(faultsEnv)) : 5;
  std::vector<std::vector<int32_t>> replay;
  if (replayEnv && *replayEnv) {
    std::stringstream file(qeltest::ReadFile(replayEnv));
    for (std::string line; std::getline(file, line);) {
      std::stringstream picks(line);
      replay.emplace_back();
      for (int32_t v; picks >> v;) replay.back().push_back(v);
    }
  }
  std::FILE* record = recordEnv && *recordEnv ? std::fopen(recordEnv, "w") : nullptr;
  for (const uint32_t seed : WalkSeeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Every third seed walks the text with what sits on it; of the others
    // odd seeds walk the table whose row runs across a page.
    W->LoadFromFile(qeltest::DataPath16(wide && seed % 3 == 2 ? "editor/walk-parts.docx"
                                        : seed % 2   ? "editor/walk-rows.docx"
                                                     : "editor/walk.docx"));
    W->SetBounds(0, 0, 700, 500);
    QELLinuxProcessMessages();
    ASSERT_GE(Main()->GetPages()->Count(), 2) << "the fixture runs over two pages";
    std::string original = Shot();
    std::map<std::string, std::string> originalParts;
    if (wide) originalParts = WalkParts(SaveDocx("walk-parts-" + std::to_string(seed) + ".docx"));
    std::mt19937 rng(seed);
    std::vector<int32_t> picked;          // this step's picks
    const std::vector<int32_t>* replayed = nullptr;  // or the replayed ones
    size_t replayAt = 0;
    auto pick = [&](int32_t ALow, int32_t AHigh) {
      int32_t v;
      if (replayed)
        v = replayAt < replayed->size() ? std::clamp((*replayed)[replayAt++], ALow, AHigh) : ALow;
      else
        v = std::uniform_int_distribution<int32_t>(ALow, AHigh)(rng);
      picked.push_back(v);
      return v;
    };
    const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz0123456789 ";
    // The undo groups the steps made: the newest group before a step, the
    // text before it.
    struct Done {
      int32_t GroupBefore;
      std::string TextBefore;  // the Shot
      std::string Step;  // the step and where the caret was after it
    };
    std::vector<Done> done;
    // After an undo: when it took back a step, the text before that step.
    auto CheckUndone = [&]() {
      const int32_t group = Ed()->GetUndo()->PeekGroup();
      while (!done.empty() && done.back().GroupBefore > group) done.pop_back();
      if (done.empty() || done.back().GroupBefore != group) return true;
      const std::string now = Shot();
      const bool same = now == done.back().TextBefore;
      EXPECT_EQ(now, done.back().TextBefore) << "the undo did not give back the text before " << done.back().Step;
      done.pop_back();
      return same;
    };
    double goalX = -1;  // the x a run of vertical moves aims at
    int32_t faults = 0;
    const int32_t walkSteps = replay.empty() ? steps : int32_t(replay.size());
    for (int32_t step = 0; step < walkSteps && faults < maxFaults; ++step) {
      picked.clear();
      if (!replay.empty()) replayed = &replay[size_t(step)], replayAt = 0;
      int32_t kind = pick(0, commands ? (wide ? 149 : 137) : 119);
      if (std::find(skipped.begin(), skipped.end(), uint32_t(kind)) != skipped.end()) kind = 70;  // a typed letter
      const WalkCaret before = Measure();
      const int32_t groupBefore = Ed()->GetUndo()->PeekGroup();
      const std::string textBefore = Shot();
      const std::u16string plainBefore = Text();
      const TQELLogPara* paraBefore = Main()->GetCaretPos()->FPara;
      const bool inCellBefore = paraBefore && paraBefore->Cell();
      std::string what;
      char16_t typed = 0;
      bool vertical = false, undo = false, typesNothing = false, endsHistory = false;
      if (trace) std::fprintf(stderr, "seed %u step %d: kind %d\n", seed, step, kind);
      if (kind >= 138) {
        // Notes, pictures, the ribbon's boxes, centring, a style from the
        // styles dialog, Delete: over a selection or at the caret.
        if (pick(0, 1)) {
          const int32_t n = pick(1, 3);
          what = "shift+right x" + std::to_string(n) + ", ";
          for (int32_t i = 0; i < n; ++i) Key(qelwritertest::kVkRight, true);
        }
        if (kind < 139) {
          what += "ctrl+alt+d (endnote)";
          Key('D', false, true, 0, true);
        } else if (kind < 140) {
          what += "ctrl+alt+f (footnote)";
          Key('F', false, true, 0, true);
        } else if (kind < 141) {
          what += "picture";
          Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
        } else if (kind < 143) {
          static const double sizes[] = {8, 11, 14, 20};
          const double size = sizes[pick(0, 3)];
          what += "font size " + std::to_string(int(size));
          Ed()->CommandUI(zocFormatFontSize, size);
        } else if (kind < 145) {
          static const char16_t* const names[] = {u"Liberation Serif", u"Liberation Mono", u"Liberation Sans"};
          const char16_t* name = names[pick(0, 2)];
          what += "font name " + U8(name);
          Ed()->CommandUI(zocFormatFontName, std::u16string(name));
        } else if (kind < 146) {
          what += "ctrl+e";
          Key('E', false, true);
        } else if (kind < 148) {
          // The styles dialog's Use: the paragraphs from the selection's
          // first to its last in that list take the style.
          TQELStyles* styles = Main()->GetStyles();
          TQELStyle* style = styles->FindByName(pick(0, 1) ? u"heading 1" : u"Normal", astPara);
          if (!style) style = styles->FindDefault(astPara);
          what += "style " + (style ? U8(style->FName) : std::string("-"));
          Ed()->EditFormats([&] {
            auto* para = dynamic_cast<TQELParaStyle*>(style);
            TQELSelections* sels = Ed()->GetFocusDoc()->GetSelections();
            TQELLogPara* p1 = sels->HasSelection() ? sels->GetFirstPos()->FPara : Ed()->GetFocusDoc()->GetCaretPos()->FPara;
            TQELLogPara* p2 = sels->HasSelection() ? sels->GetLastPos()->FPara : p1;
            if (!para || !p1 || !p2 || !p1->GetParas()) return false;
            TQELLogParasBase* list = p1->GetParas();
            const int32_t last = p2->GetParas() == list ? p2->GetIndex() : p1->GetIndex();
            for (int32_t i = p1->GetIndex(); i >= 0 && i <= last && i < list->Count(); ++i)
              if (list->GetItems(i)->Type_() == alptPara) static_cast<TQELLogPara*>(list->GetItems(i))->AddPAPX()->SetStyle(para);
            return true;
          });
        } else {
          what += "delete";
          Key(kWalkDelete);
        }
      } else if (kind >= 120) {
        // A selection as a person makes one: a few characters back, a
        // paragraph with its mark, down over paragraphs, cells or a table,
        // or everything.
        auto select = [&] {
          const int32_t how = pick(0, 3);
          if (how == 0) {
            const int32_t n = pick(1, 4);
            what += "shift+left x" + std::to_string(n);
            for (int32_t i = 0; i < n; ++i) Key(qelwritertest::kVkLeft, true);
          } else if (how == 1) {
            what += "home, shift+down";
            Key(kWalkHome);
            Key(qelwritertest::kVkDown, true);
          } else if (how == 2) {
            const int32_t n = pick(1, 4);
            what += "shift+down x" + std::to_string(n);
            for (int32_t i = 0; i < n; ++i) Key(qelwritertest::kVkDown, true);
          } else {
            what += "ctrl+a";
            Key('A', false, true);
          }
        };
        // A paste never makes the walk's document huge (Select All, copy
        // and paste doubles it): none while the body and the notes hold
        // 6,000 characters or more.
        const bool small = Chars() < 6000;
        if (kind < 124) {
          static const char* const names[] = {"accept", "reject", "accept all", "reject all"};
          static const TQELCommand cmds[] = {zocRevisionAccept, zocRevisionReject, zocRevisionAcceptAll,
                                             zocRevisionRejectAll};
          what = names[kind - 120];
          // One change: the next one from the caret is selected first, as
          // Review > Next does.
          if (kind < 122) Ed()->CommandUI(zocSelectRevisionNext);
          Ed()->CommandUI(cmds[kind - 120]);
          endsHistory = true;
        } else if (kind < 126) {
          // Replace (the next match from the caret) or Replace All, as the
          // find dialog runs them.
          const std::u16string find(1, letters[pick(0, 25)]);
          const std::u16string by = std::u16string(1, letters[pick(0, 25)]) + (pick(0, 1) ? u"" : u"+");
          if (kind == 124) {
            what = "replace '" + U8(find) + "' by '" + U8(by) + "'";
            DialogReplace(find, by);
          } else {
            what = "replace all '" + U8(find) + "' by '" + U8(by) + "'";
            DialogReplaceAll(find, by);
          }
          endsHistory = true;
        } else if (kind < 130) {
          select();
          const bool cut = kind >= 128;
          what += cut ? ", ctrl+x" : ", ctrl+c";
          Key(cut ? 'X' : 'C', false, true);
        } else if (kind < 134 && small) {
          what = "ctrl+v";
          Key('V', false, true);
        } else if (kind < 136 && small) {
          select();
          what += ", ctrl+v";
          Key('V', false, true);
        } else {
          what = "type";
          typed = letters[pick(0, 25)];
          what += " '" + U8(std::u16string(1, typed)) + "'";
          Type(std::u16string(1, typed));
        }
      } else if (kind >= 100) {
        auto typeOver = [&] {
          typed = letters[pick(0, 25)];
          what += " and type '" + U8(std::u16string(1, typed)) + "'";
          Type(std::u16string(1, typed));
        };
        if (kind < 103) {
          what = "tab";
          Key(0x09, false, false, u'\t');
        } else if (kind < 105) {
          what = "shift+tab";
          typesNothing = !inCellBefore;
          Key(0x09, true, false, u'\t');
        } else if (kind < 107) {
          what = "shift+end";
          Key(kWalkEnd, true);
          typeOver();
        } else if (kind < 109) {
          what = "shift+home";
          Key(kWalkHome, true);
          typeOver();
        } else if (kind < 112 && typedFormat) {
          what = kind < 111 ? "ctrl+b" : "ctrl+i";
          Key(kind < 111 ? 'B' : 'I', false, true);
        } else if (kind < 114) {
          const bool bold = kind % 2 == 0;
          what = bold ? "shift+left twice, ctrl+b" : "shift+left twice, ctrl+i";
          Key(qelwritertest::kVkLeft, true);
          Key(qelwritertest::kVkLeft, true);
          Key(bold ? 'B' : 'I', false, true);
        } else if (kind < 116) {
          what = "track changes on or off";
          Ed()->CommandUI(zocRevisionTrackChanges);
        } else if (kind < 117) {
          what = "numbering";
          Ed()->CommandUI(zocControlNumbering);
        } else if (kind < 118) {
          what = "bullet";
          Ed()->CommandUI(zocControlBullet);
        } else if (kind < 119) {
          what = "list off";
          Ed()->CommandUI(zocFormatRemoveBulletNumbering);
        } else {
          what = "type";
          typeOver();
        }
      } else if (kind < 8) {
        what = "left";
        Key(qelwritertest::kVkLeft);
      } else if (kind < 16) {
        what = "right";
        Key(qelwritertest::kVkRight);
      } else if (kind < 26) {
        what = "up";
        Key(kWalkUp);
        vertical = true;
      } else if (kind < 36) {
        what = "down";
        Key(qelwritertest::kVkDown);
        vertical = true;
      } else if (kind < 40) {
        what = "home";
        Key(kWalkHome);
      } else if (kind < 44) {
        what = "end";
        Key(kWalkEnd);
      } else if (kind < 47) {
        what = "page up";
        Key(kWalkPgUp);
        vertical = true;
      } else if (kind < 50) {
        what = "page down";
        Key(kWalkPgDn);
        vertical = true;
      } else if (kind < 51) {
        what = "ctrl+home";
        Key(kWalkHome, false, true);
      } else if (kind < 52) {
        what = "ctrl+end";
        Key(kWalkEnd, false, true);
      } else if (kind < 60) {
        const int32_t x = pick(0, W->GetWidth() - 20), y = pick(0, W->GetHeight() - 20);
        what = "click at " + std::to_string(x) + "," + std::to_string(y);
        Click(x, y);
      } else if (kind < 82) {
        typed = letters[pick(0, int32_t(std::size(letters)) - 2)];
        what = "type '" + U8(std::u16string(1, typed)) + "'";
        Type(std::u16string(1, typed));
      } else if (kind < 87) {
        what = "return";
        Key(qelwritertest::kVkReturn, false, false, u'\r');
      } else if (kind < 93) {
        what = "backspace";
        Key(qelwritertest::kVkBack, false, false, u'\b');
      } else {
        what = "undo";
        undo = true;
        Key('Z', false, true);
      }
      QELLinuxProcessMessages();
      if (record) {
        for (const int32_t v : picked) std::fprintf(record, "%d ", v);
        std::fputc('\n', record);
        std::fflush(record);
      }
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what + ", " + Where());
      // QEL_WALK_TRACE=1: every step on the error output, for a walk that
      // ends in a sanitizer report.
      if (trace) {
        std::string focus;
        if (TQELLogDocEditor* doc = Ed()->GetFocusDoc(); doc && doc != Main() && doc->GetCaretPos()->FPara)
          focus = ", focus elsewhere, in \"" + U8(doc->GetCaretPos()->FPara->GetPlainText()) + "\" at " +
                  std::to_string(doc->GetCaretPos()->FCharPos);
        std::fprintf(stderr, "seed %u step %d: %s, %s%s [%s]\n", seed, step, what.c_str(), Where().c_str(), focus.c_str(),
                     Size().c_str());
      }
      const int32_t failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      // The history follows every step, in the body or in a note: a
      // command that ends it there ends it for the whole document.
      if (endsHistory && Ed()->GetUndo()->Empty()) {
        // A command that keeps no undo record ends the history: nothing
        // before it is undone any more, and a full undo comes back here.
        done.clear();
        if (trace) std::fprintf(stderr, "seed %u step %d: the history ends here\n", seed, step);
        original = Shot();
        if (wide) originalParts = WalkParts(SaveDocx("walk-parts-" + std::to_string(seed) + ".docx"));
      } else if (undo) {
        CheckUndone();
      } else if (Ed()->GetUndo()->PeekGroup() != groupBefore) {
        done.push_back({groupBefore, textBefore, "step " + std::to_string(step) + ": " + what + ", " + Where()});
      }
      // Clicks may focus a header or the notes: back to the body for the
      // checks of the caret.
      if (Ed()->GetFocusDoc() != Main()) {
        goalX = -1;
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
          ++faults;
        continue;
      }
      const WalkCaret now = Measure();
      if (caretChecks) {
        ASSERT_TRUE(now.Valid) << "the caret is on no row";
        // Drawn where the engine has it.
        const TQELCaretVCL* painted = W->GetCaret();
        ASSERT_NE(painted, nullptr);
        EXPECT_NEAR(painted->FX, now.X, 1.0) << "the caret is drawn away from its place";
        EXPECT_GE(painted->FY, now.Top - 1);
        EXPECT_LE(painted->FY, now.Bottom + 1);
      }
      if (typesNothing) {
        EXPECT_EQ(U8(Text()), U8(plainBefore)) << "Shift+Tab outside a table typed something";
      }
      if (typed && caretChecks) {
        const TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
        ASSERT_GE(caret->FCharPos, 2);
        EXPECT_EQ(caret->FPara->CharAtPos(caret->FCharPos - 1), typed) << "the typed character is not before the caret";
      }
      if (vertical && caretChecks) {
        if (goalX < 0 && before.Valid) goalX = before.X;
        // Another row reached: the caret takes the place nearest the aim.
        if (goalX >= 0 && (now.Para != before.Para || now.Row != before.Row)) {
          double best = 1e9;
          for (double x : now.RowXs) best = std::min(best, std::fabs(x - goalX));
          EXPECT_LE(std::fabs(now.X - goalX), best + 1.0) << "the line move lost the caret's x " << goalX;
        }
      } else {
        goalX = -1;
      }
      if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
        ++faults;
    }
    if (record) std::fclose(record), record = nullptr;
    ASSERT_EQ(faults, 0);
    // The edited document, saved: python-docx opens it, LibreOffice reads
    // the paragraph the caret ends in.
    // The paragraph as LibreOffice's text shows it: tabs included, and the
    // text marked deleted too.
    // (A replayed walk is judged by its undo alone.)
    if (replay.empty()) {
      // Up to the first mark that is no text (a note's number, a picture):
      // LibreOffice's text shows those otherwise than the file's.
      std::u16string caretPara;
      const TQELLogPara* para = Main()->GetCaretPos()->FPara;
      for (int32_t i = 0; i < para->Count() && para->GetItems(i)->Type_() == acrtText; ++i)
        caretPara += para->GetItems(i)->GetText();
      const std::string beforeSave = Shot();
      const std::string judged = qeltest::JudgeDocx(SaveDocx("walk-" + std::to_string(seed) + ".docx"));
      std::u16string probe = caretPara.substr(0, std::min<size_t>(caretPara.size(), 12));
      // A break ends a line of LibreOffice's text: the probe stops before it.
      const size_t brk = probe.find_first_of(u"\r\n\v\f");
      if (brk != std::u16string::npos) probe.resize(brk);
      while (!probe.empty() && probe.back() == u' ') probe.pop_back();
      EXPECT_NE(judged.find(U8(probe)), std::string::npos)
          << "the caret paragraph begins \"" << U8(probe) << "\"\n" << judged;
      EXPECT_EQ(Shot(), beforeSave) << "saving changed the text";
    }
    // Undoing everything gives back the original text.
    for (int32_t i = 0; i < 20000 && !Ed()->GetUndo()->Empty(); ++i) {
      Key('Z', false, true);
      if (!CheckUndone()) break;
    }
    EXPECT_TRUE(Ed()->GetUndo()->Empty());
    EXPECT_EQ(Shot(), original);
    // And so does its save, part for part.
    if (!wide) continue;
    const std::map<std::string, std::string> parts = WalkParts(SaveDocx("walk-parts-" + std::to_string(seed) + ".docx"));
    // QEL_WALK_DUMP names a folder that takes both saves of each part, an
    // element a line, for a diff.
    const char* dumpEnv = std::getenv("QEL_WALK_DUMP");
    for (const auto& [name, xml] : originalParts) {
      const auto now = parts.find(name);
      if (dumpEnv && *dumpEnv && now != parts.end() && now->second != xml) {
        const std::string base = std::string(dumpEnv) + "/" + std::to_string(seed) + "-" +
                                 name.substr(name.rfind('/') + 1);
        for (const auto& [suffix, text] : {std::pair{".was", xml}, std::pair{".now", now->second}}) {
          std::FILE* out = std::fopen((base + suffix).c_str(), "w");
          if (!out) continue;
          const std::string lines = std::regex_replace(text, std::regex("><"), ">\n<");
          std::fwrite(lines.data(), 1, lines.size(), out);
          std::fclose(out);
        }
      }
      EXPECT_TRUE(now != parts.end() && now->second == xml)
          << name << " after undoing everything:\n" << (now != parts.end() ? now->second : std::string("(gone)"))
          << "\nas opened:\n" << xml;
    }
    for (const auto& [name, xml] : parts)
      EXPECT_TRUE(originalParts.count(name)) << name << " is there after undoing everything, not as opened";
  }
}

// The caret is drawn where the engine has it after what moves the pages
// or changes the text without a caret key: a new window size, a scroll
// across, the rulers shown, the find dialog's Replace (found or not) and
// Replace All, accepting and rejecting from the menu, a paste from the
// menu.
TEST_F(WriterCaretWalk, CaretIsDrawnAtItsPlaceAfterResizeScrollAndCommandsWithoutKeys)
{
  struct Case {
    const char* Name;
    std::function<void()> Act;
  };
  auto trackedWord = [this] {
    Ed()->CommandUI(zocRevisionTrackChanges);
    Type(u"tracked ");
  };
  const std::vector<Case> cases = {
      {"a narrower window", [this] { W->SetBounds(0, 0, 700, 500); }},
      {"a wider window", [this] { W->SetBounds(0, 0, 1200, 700); }},
      {"a window too narrow for the page, scrolled across",
       [this] {
         W->SetBounds(0, 0, 400, 500);
         QELLinuxProcessMessages();
         W->GetHScroll()->SetPosition(W->GetHScroll()->GetMax() / 2);
       }},
      {"the rulers shown", [this] { W->SetRulersVisible(true); }},
      {"replace with a longer text", [this] { DialogReplace(u"opens", u"opens after a longer replacement"); }},
      {"replace, nothing found", [this] { DialogReplace(u"nowhere at all", u"x"); }},
      {"replace all", [this] { DialogReplaceAll(u"e", u"eee"); }},
      {"accept all", [&] { trackedWord(), Ed()->CommandUI(zocRevisionAcceptAll); }},
      {"reject all", [&] { trackedWord(), Ed()->CommandUI(zocRevisionRejectAll); }},
      {"paste from the menu",
       [this] {
         Key(kWalkEnd, true);
         Key('C', false, true);
         Key(kWalkHome);
         Ed()->CommandUI(zocClipboardPaste);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    W->SetBounds(0, 0, 900, 700);
    QELLinuxProcessMessages();
    // The caret a few characters into the first line.
    for (int i = 0; i < 5; ++i) Key(qelwritertest::kVkRight);
    QELLinuxProcessMessages();
    c.Act();
    QELLinuxProcessMessages();
    const WalkCaret now = Measure();
    ASSERT_TRUE(now.Valid) << "the caret is on no row";
    const TQELCaretVCL* painted = W->GetCaret();
    ASSERT_NE(painted, nullptr);
    EXPECT_NEAR(painted->FX, now.X, 1.0) << "the caret is drawn away from its place, " << Where();
    EXPECT_GE(painted->FY, now.Top - 1);
    EXPECT_LE(painted->FY, now.Bottom + 1);
  }
}

}  // namespace
