// Keys as a person presses them in the word processor: Shift+End and
// selections typed over keep the paragraphs apart, Ctrl+Home and Ctrl+End
// leave a table cell, Shift+Tab stays in the table, and Ctrl+B or Ctrl+I
// with nothing selected formats what is typed next (outside a word) or
// the word (inside one), the buttons showing what will apply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kKfUp = 0x26, kKfEnd = 0x23, kKfHome = 0x24, kKfTab = 0x09;

class WriterKeysAndFormats : public qelwritertest::WriterFixture {
 protected:
  void Return() { Key(qelwritertest::kVkReturn, false, false, u'\r'); }
  void Undo() { Key('Z', false, true); }
  void Bold() { Key('B', false, true); }
  void Italic() { Key('I', false, true); }
  int32_t Paras() const
  {
    int32_t n = 0;
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next()) ++n;
    return n;
  }
  // What the Bold (Italic) button shows: the control's value of the command.
  bool Shows(TQELCommand ACmd) const
  {
    bool v = false;
    W->GetEditor()->CmdFormatValue(ACmd, v);
    return v;
  }
  // The body's text as runs: each run's text with a "*" before bold and a
  // "/" before italic ones, empty runs left out.
  std::string Runs() const
  {
    std::string out;
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next()) {
      if (!out.empty()) out += "|";
      for (TQELCharRun* r = p->CRFirst(); r; r = r->Next()) {
        const std::u16string t = r->GetText();
        if (t.empty() || t == u"\r") continue;
        const TQELCHPX* x = r->GetValidCHPX();
        out += "[";
        if (x && x->GetChpxAsBoolean(zociBold)) out += "*";
        if (x && x->GetChpxAsBoolean(zociItalic)) out += "/";
        out += U8(t) + "]";
      }
    }
    return out;
  }
};

// ---- Shift+End and selections typed over ----------------------------------------------------

TEST_F(WriterKeysAndFormats, ShiftEndOnTheLastLineStopsBeforeTheParagraphMark)
{
  Type(u"12 X");
  Return();
  Type(u"Dear Ms Smith");
  Key(kKfHome, false, true);
  Key(kKfEnd, true);
  Type(u"Z");
  EXPECT_EQ(U8(Text()), "Z\r\nDear Ms Smith");
  // On a wrapped paragraph's first line the selection takes the line's
  // text and no more: the rest of the paragraph stays.
  Key(kKfEnd, false, true);
  Return();
  std::u16string longText;
  for (int i = 0; i < 40; ++i) longText += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
  Type(longText + u"end");
  ASSERT_GT(Para(2)->GetRows()->Count(), 1);
  Key(kKfHome, false, false);
  for (int i = 0; i < 200 && Main()->GetCaretPos()->GetRowIndex() > 0; ++i) Key(kKfUp);
  Key(kKfHome);
  Key(kKfEnd, true);
  Type(u"Q");
  EXPECT_EQ(Paras(), 3);
  EXPECT_EQ(Para(2)->GetPlainText().substr(0, 1), u"Q");
  EXPECT_NE(Para(2)->GetPlainText().find(u"end"), std::u16string::npos);
}

TEST_F(WriterKeysAndFormats, ASelectionUpAndLeftTypedOverLeavesNoEmptyParagraph)
{
  Type(u"alpha one");
  Return();
  Type(u"beta two");
  Return();
  Type(u"gamma three");
  const std::string before = U8(Text());
  // From the middle of the third paragraph up a line and one more left:
  // the selection runs from inside "beta two" to inside "gamma three".
  Key(kKfHome);
  for (int i = 0; i < 3; ++i) Key(qelwritertest::kVkRight);
  Key(kKfUp, true);
  Key(qelwritertest::kVkLeft, true);
  const int32_t from = Main()->GetCaretPos()->FCharPos;
  ASSERT_EQ(Main()->GetCaretPos()->FPara, Para(1));
  Type(u"X");
  EXPECT_EQ(U8(Text()), "alpha one\r\n" + U8(std::u16string(u"beta two").substr(0, size_t(from - 1))) + "Xma three");
  EXPECT_EQ(Paras(), 2);
  for (int i = 0; i < 6 && U8(Text()) != before; ++i) Undo();
  EXPECT_EQ(U8(Text()), before);
  EXPECT_EQ(Paras(), 3);
  // From the start of a paragraph: the selection holds the marks of the
  // two paragraphs before it and the whole of the middle one.
  Key(kKfEnd, false, true);
  Key(kKfHome);
  Key(kKfUp, true);
  Key(qelwritertest::kVkLeft, true);
  Type(u"Y");
  EXPECT_EQ(U8(Text()), "alpha oneYgamma three");
  EXPECT_EQ(Paras(), 1);
  for (int i = 0; i < 6 && U8(Text()) != before; ++i) Undo();
  EXPECT_EQ(U8(Text()), before);
  EXPECT_EQ(Paras(), 3);
  // Shift+End then Shift+Up from the end of the last paragraph, typed over.
  Key(kKfEnd, false, true);
  Key(kKfUp, true);
  Key(kKfEnd, true);
  Type(u"Z");
  EXPECT_EQ(U8(Text()), "alpha one\r\nbeta twoZ");
  EXPECT_EQ(Paras(), 2);
  for (int i = 0; i < 6 && U8(Text()) != before; ++i) Undo();
  EXPECT_EQ(U8(Text()), before);
  EXPECT_EQ(Paras(), 3);
}

// ---- Ctrl+Home, Ctrl+End and Shift+Tab in a table ---------------------------------------------

TEST_F(WriterKeysAndFormats, CtrlHomeAndCtrlEndLeaveATableCellShiftTabStaysInTheTable)
{
  W->LoadFromFile(qeltest::DataPath16("editor/schedule.docx"));
  TQELLogPara* first = Main()->GetLogParas()->First();
  TQELLogPara* last = Main()->GetLogParas()->Last();
  TQELLogPara* cell = nullptr;
  for (TQELLogPara* p = first; p && !cell; p = p->Next())
    if (p->Cell() && p->GetPlainText() == u"Domain and Range") cell = p;
  ASSERT_NE(cell, nullptr);
  TQELLogPos at(cell, 3);
  W->GetEditor()->CommandUI(zocMovePos, &at);
  Key(kKfHome, false, true);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, first);
  EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 1);
  W->GetEditor()->CommandUI(zocMovePos, &at);
  Key(kKfEnd, false, true);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, last);
  Type(u"Q");
  EXPECT_EQ(Main()->GetLogParas()->Last()->GetPlainText().back(), u'Q');
  // Shift+Ctrl+Home from a cell selects up to the document's start.
  W->GetEditor()->CommandUI(zocMovePos, &at);
  Key(kKfHome, true, true);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, first);
  Key(qelwritertest::kVkLeft);
  // Shift+Tab in the table's first cell stays there.
  TQELLogPara* firstCell = nullptr;
  for (TQELLogPara* p = first; p && !firstCell; p = p->Next())
    if (p->Cell()) firstCell = p;
  ASSERT_NE(firstCell, nullptr);
  TQELLogPos top(firstCell, 1);
  W->GetEditor()->CommandUI(zocMovePos, &top);
  Key(kKfTab, true, false);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, firstCell);
  const std::u16string text = Text();
  Type(u"K");
  EXPECT_EQ(firstCell->GetPlainText().substr(0, 1), u"K");
}

// ---- Bold and italic with nothing selected ---------------------------------------------------

TEST_F(WriterKeysAndFormats, CtrlBAndCtrlIWithoutASelectionFormatWhatIsTypedNext)
{
  Type(u"Second ");
  Bold();
  EXPECT_TRUE(Shows(zocFormatBold)) << "the button shows what the next letter gets";
  Type(u"bold");
  Bold();
  EXPECT_FALSE(Shows(zocFormatBold));
  Type(u" plain ");
  Italic();
  Type(u"lean");
  Italic();
  Type(u".");
  EXPECT_EQ(Runs(), "[Second ][*bold][ plain ][/lean][.]");
  // At a paragraph's end and at the start of a new paragraph alike.
  Return();
  Type(u"space ");
  Bold();
  Type(u"AFTERSPACE");
  Bold();
  Type(u" tail");
  Return();
  Bold();
  Italic();
  Type(u"both");
  EXPECT_EQ(Runs(), "[Second ][*bold][ plain ][/lean][.]|[space ][*AFTERSPACE][ tail]|[*/both]");
  std::string out;
  const std::string docx = SaveDocx();
  using qelwritertest::L;
  // The saved runs that are bold (a w:b switched off is no bold), each
  // text on its line.
  ASSERT_TRUE(qelwritertest::DocxXPath(docx, "word/document.xml",
                                       "//" + L("r") + "[" + L("rPr") + "/" + L("b") +
                                           "[not(@*[local-name()='val']='0' or @*[local-name()='val']='false')]]/" +
                                           L("t") + "/text()",
                                       out));
  for (char& c : out)
    if (c == '\n') c = ',';
  EXPECT_EQ(out, "bold,AFTERSPACE,both");
}

// The other character formats alike: underline, a font size and a colour
// chosen with nothing selected between words go to the text typed next.
TEST_F(WriterKeysAndFormats, OtherFormatsWithoutASelectionGoToTheTextTypedNext)
{
  Type(u"plain ");
  Key('U', false, true);
  Type(u"under");
  Key('U', false, true);
  Type(u" ");
  W->GetEditor()->CommandUI(zocFormatFontSize, 20.0);
  Type(u"big");
  W->GetEditor()->CommandUI(zocFormatFontSize, 11.0);
  Type(u" ");
  W->GetEditor()->CommandUI(zocFormatColor, int32_t(0xFF0000));
  Type(u"red");
  std::string got;
  for (TQELCharRun* r = Para(0)->CRFirst(); r; r = r->Next()) {
    if (r->GetText().empty()) continue;
    const TQELCHPX* x = r->GetValidCHPX();
    got += "[" + U8(r->GetText()) + (x->GetUnderline() != zocuNone ? " u" : "") +
           (x->GetSize() == 20 ? " 20" : "") + (x->GetColor() == 0xFF0000 ? " red" : "") + "]";
  }
  EXPECT_EQ(got, "[plain ][under u][ ][big 20][ ][red red]");
}

TEST_F(WriterKeysAndFormats, CtrlBInsideAWordFormatsTheWordAndTheButtonsFollow)
{
  Type(u"upright words here");
  Key(kKfHome);
  for (int i = 0; i < 10; ++i) Key(qelwritertest::kVkRight);
  Bold();
  EXPECT_EQ(Runs(), "[upright ][*words][ here]");
  EXPECT_TRUE(Shows(zocFormatBold));
  Undo();
  EXPECT_EQ(Runs(), "[upright words here]");
  EXPECT_FALSE(Shows(zocFormatBold)) << "the button stayed pressed after undo";
  // A selected word: the button is pressed once it is bold.
  Key(kKfHome);
  for (int i = 0; i < 7; ++i) Key(qelwritertest::kVkRight, true);
  Italic();
  EXPECT_TRUE(Shows(zocFormatItalic));
  Undo();
  EXPECT_FALSE(Shows(zocFormatItalic)) << "Italic stayed pressed after undo";
  Key(kKfEnd);
  EXPECT_FALSE(Shows(zocFormatItalic));
}

// A new document starts with no history: undo there changes nothing of it.
TEST_F(WriterKeysAndFormats, UndoAfterANewDocumentChangesNothing)
{
  Type(u"first words");
  Return();
  Type(u"more");
  W->GetEditor()->CommandUI(zocControlNewDoc);
  Type(u"x");
  for (int i = 0; i < 6; ++i) EXPECT_NO_THROW(Undo()) << i;
  EXPECT_EQ(U8(Text()), "");
  EXPECT_EQ(Paras(), 1);
}

// A seeded walk of format keys, moves, selections and typing: each letter
// typed takes bold and italic exactly as the buttons showed just before.
// QEL_FORMAT_WALK_SEEDS="a b c ..." runs other seeds by hand.
TEST_F(WriterKeysAndFormats, EveryTypedLetterTakesTheFormatTheButtonsShow)
{
  std::vector<uint32_t> seeds = {1, 2, 3};
  if (const char* env = std::getenv("QEL_FORMAT_WALK_SEEDS")) {
    seeds.clear();
    for (const char* p = env; *p;) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(p, &end, 10);
      if (end == p) break;
      seeds.push_back(uint32_t(v));
      p = end;
    }
  }
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    W->GetEditor()->CommandUI(zocControlNewDoc);
    std::mt19937 rng(seed);
    int wrong = 0;
    std::string history;
    for (int step = 0; step < 400 && wrong < 3; ++step) {
      const int k = int(rng() % 20);
      const uint32_t r2 = rng();
      history += " " + std::to_string(k) + (r2 % 2 ? "s" : "");
      if (history.size() > 90) history.erase(0, history.size() - 90);
      if (k < 9) {
        const bool bold = Shows(zocFormatBold), italic = Shows(zocFormatItalic);
        std::string before;
        for (TQELCharRun* r = Main()->GetCaretPos()->FPara->CRFirst(); r; r = r->Next()) {
          const TQELCHPX* x = r->GetCHPX();
          before += "[" + std::to_string(r->GetStartPos()) + ":" + U8(r->GetText()) + (x && x->GetBold() ? "*" : "") + "]";
        }
        before += " sel " + std::to_string(Main()->GetSelections()->HasSelection()) + " at " +
                  std::to_string(Main()->GetCaretPos()->FCharPos);
        const char16_t c = char16_t(u'a' + r2 % 26);
        Type(std::u16string(1, c));
        TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
        const TQELCHPX* x = caret->FPara->CHPXAtPos(caret->FCharPos - 1);
        const bool gotBold = x && x->GetBold(), gotItalic = x && x->GetItalic();
        if (caret->FPara->CharAtPos(caret->FCharPos - 1) != c || gotBold != bold || gotItalic != italic) {
          ++wrong;
          ADD_FAILURE() << "step " << step << ": '" << char(c) << "' shown " << bold << italic << " got " << gotBold
                        << gotItalic << " in \"" << U8(caret->FPara->GetPlainText()) << "\" at " << caret->FCharPos
                        << " after" << history << "\n  runs before " << before;
        }
      } else if (k == 9) {
        Type(u" ");
      } else if (k == 10) {
        Bold();
      } else if (k == 11) {
        Italic();
      } else if (k == 12) {
        Key(qelwritertest::kVkLeft, r2 % 2 == 1);
      } else if (k == 13) {
        Key(qelwritertest::kVkRight, r2 % 2 == 1);
      } else if (k == 14) {
        Key(r2 % 4 < 2 ? kKfHome : kKfEnd, r2 % 2 == 1);
      } else if (k == 15) {
        Return();
      } else if (k == 16) {
        Key(kKfUp, r2 % 2 == 1);
      } else if (k == 17) {
        Key(qelwritertest::kVkBack, false, false, u'\b');
      } else if (k == 18) {
        Undo();
      } else {
        Key(qelwritertest::kVkDown, r2 % 2 == 1);
      }
    }
  }
}

// ---- Lists copied and pasted ----------------------------------------------------------------

// List items copied by keys and pasted again and again stay in their list
// and number on in it; undo takes each paste back. No paste and no undo
// adds a list definition, and the saved files hold as many as the document.
TEST_F(WriterKeysAndFormats, ListItemsPastedAgainAndAgainAddNoListDefinitions)
{
  constexpr uint16_t kDown = 0x28, kEnd = 0x23, kHome = 0x24;
  struct Case {
    const char* Name;
    TQELCommand List;
    bool All;             // Select All copied, else the first two items with their marks
    const char* Labels;   // the numbers shown after three pastes ("*" the bullet, "-" none)
  } cases[] = {
      {"two numbered items", zocControlNumbering, false, "1.|2.|3.|4.|5.|6.|7.|8.|9.|-"},
      {"two bulleted items", zocControlBullet, false, "*|*|*|*|*|*|*|*|*|-"},
      {"the whole numbered document", zocControlNumbering, true, "1.|2.|3.|4.|5.|6.|7.|8.|9.|10.|11.|12.|-"},
  };
  auto labels = [this] {
    std::string out;
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next()) {
      auto* level = p->GetPAPX() ? dynamic_cast<TQELNumbering*>(p->GetPAPX()->GetNumbering()) : nullptr;
      if (p != Main()->GetLogParas()->First()) out += "|";
      // A bullet level shows its own text, no number.
      const bool bullet = level && (level->FStyle == anstBullet ? level->FText : p->FNumbText) == u"\uF06C";
      out += !level ? "-" : bullet ? "*" : U8(p->FNumbText);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    W->GetEditor()->CommandUI(zocControlNewDoc);
    W->GetEditor()->CommandUI(c.List);
    for (const char16_t* item : {u"one", u"two", u"three"}) {
      Type(item);
      Return();
    }
    W->GetEditor()->CommandUI(zocFormatRemoveBulletNumbering);
    Type(u"end");
    TQELNumberings* nums = Main()->GetNumberings();
    const int32_t lists = nums->Count();
    const std::string before = labels();
    Key(kHome, false, true);
    if (c.All) {
      Key('A', false, true);
    } else {
      Key(kDown, true);
      Key(kDown, true);
    }
    Key('C', false, true);
    TQELUndoDataList* history = W->GetEditor()->GetUndo()->GetUndoData();
    std::vector<int32_t> records;
    for (int round = 1; round <= 3; ++round) {
      Key(kEnd, false, true);
      Key(kHome);
      records.push_back(history->Count());
      Key('V', false, true);
      EXPECT_EQ(nums->Count(), lists) << "paste " << round;
    }
    EXPECT_EQ(labels(), c.Labels);
    std::string saved;
    ASSERT_TRUE(qelwritertest::DocxXPath(SaveDocx(), "word/numbering.xml",
                                         "count(//" + qelwritertest::L("abstractNum") + ")", saved));
    EXPECT_EQ(saved, std::to_string(lists));
    // The RTF save's list table as well (the control saves by the name's
    // extension): one override per definition.
    const std::string rtf = qeltest::ReadFile(SaveDocx("saved.rtf"));
    size_t overrides = 0;
    for (size_t at = rtf.find("{\\listoverride\\"); at != std::string::npos; at = rtf.find("{\\listoverride\\", at + 1))
      ++overrides;
    EXPECT_EQ(overrides, size_t(lists));
    for (int round = 3; round >= 1; --round)
      for (int guard = 0; guard < 64 && history->Count() > records[size_t(round - 1)]; ++guard) Undo();
    EXPECT_EQ(nums->Count(), lists);
    EXPECT_EQ(labels(), before);
  }
}

}  // namespace
