// A note's mark takes one place of its paragraph whatever its number shows
// (9, 10, 123): keys beside it type, delete and select as beside a mark
// numbered 1 to 9, first, inside or last in a paragraph of the body or of
// a table cell, and at the start of the note's own text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELCharRun.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kEnd = 0x23, kHome = 0x24, kDelete = 0x2E;

class WriterNoteMarks : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Type;
  TQELEditor* Ed() const { return W->GetEditor(); }

  enum class TWhere { Body, Cell, Note };

  // A new document whose first paragraph holds ANumber - 1 footnotes, and
  // a paragraph "abcd" (in the body or in a table's cell) with the next
  // footnote's reference before its character AAt (5: at its end); or,
  // for TWhere::Note, that footnote's own text " abcd" after its mark. The
  // caret stands just after the mark, in the document that holds it.
  void Build(int32_t ANumber, TWhere AWhere, int32_t AAt)
  {
    Ed()->CommandUI(zocControlNewDoc);
    Type(u"notes");
    TQELLogPara* first = Main()->GetLogParas()->GetParas(0);
    for (int32_t i = 1; i < ANumber; ++i) {
      TQELLogPos end;
      end.Assign(first, first->EndOfParaPos());
      ASSERT_NE(Main()->DoInsertFootnoteEndnote(&end, false), nullptr);
    }
    Ed()->CommandUI(zocMoveEndOfDoc);
    Key(qelwritertest::kVkReturn, false, false, u'\r');
    if (AWhere == TWhere::Cell) Ed()->CommandUI(zocInsertTableAtCaret, 1, 1);
    if (AWhere == TWhere::Note) {
      Key('F', false, true, 0, true);
      ASSERT_NE(Ed()->GetFocusDoc(), Main());
      Type(u"abcd");
    } else {
      Type(u"abcd");
      for (int32_t i = AAt; i < 5; ++i) Key(qelwritertest::kVkLeft);
      Key('F', false, true, 0, true);
      Ed()->SetFocusDoc(Main());
    }
    Ed()->Invalidate();
    QELLinuxProcessMessages();
    Key(kHome);
    for (int32_t i = 0; i < (AWhere == TWhere::Note ? 1 : AAt); ++i) Key(qelwritertest::kVkRight);
  }

  // The caret's paragraph place by place, the mark as "[M]" (ANumber
  // checked), the caret as "|", and the selection's places: "ab[M]|cd",
  // "ab|[M]cd sel 3-4".
  std::string Shown(int32_t ANumber) const
  {
    TQELLogDocEditor* doc = Ed()->GetFocusDoc();
    const TQELCaretLogPhyPosition* caret = doc->GetCaretPos();
    const TQELLogPara* p = caret->FPara;
    if (!p) return "no caret";
    std::string out;
    int32_t place = 1;
    for (int32_t i = 0; i < p->Count(); ++i) {
      const TQELCharRun* r = p->GetItems(i);
      const std::u16string t = r->GetText();
      const bool mark = r->Type_() == acrtFootnote || r->Type_() == acrtFootnoteRef;
      for (int32_t k = 0; k < (mark ? 1 : int32_t(t.size())); ++k, ++place) {
        if (place == caret->FCharPos) out += "|";
        out += !mark ? U8(t.substr(size_t(k), 1)) : t == U16(std::to_string(ANumber)) ? "[M]" : "[" + U8(t) + "]";
      }
    }
    if (place == caret->FCharPos) out += "|";
    // The engine's own count of the places agrees.
    if (p->EndOfParaPos() != place) out += " (the paragraph ends at " + std::to_string(p->EndOfParaPos()) + ")";
    TQELLogSelections* sels = doc->GetSelections();
    if (sels->Count() > 0)
      out += " sel " + std::to_string(sels->GetItems(0)->GetFirst()->FCharPos) + "-" +
             std::to_string(sels->GetItems(0)->GetLast()->FCharPos);
    return out;
  }
};

TEST_F(WriterNoteMarks, KeysBesideAMarkTakeItAsOnePlaceWhateverItsNumber)
{
  struct Place {
    const char* Name;
    TWhere Where;
    int32_t At;
    const char* Text;  // the paragraph, the caret after the mark
  };
  const std::vector<Place> places = {
      {"first in the body", TWhere::Body, 1, "[M]|abcd"},     {"inside the body", TWhere::Body, 3, "ab[M]|cd"},
      {"last in the body", TWhere::Body, 5, "abcd[M]|"},      {"first in a cell", TWhere::Cell, 1, "[M]|abcd"},
      {"inside a cell", TWhere::Cell, 3, "ab[M]|cd"},         {"last in a cell", TWhere::Cell, 5, "abcd[M]|"},
      {"opening the note's text", TWhere::Note, 1, "[M]| abcd"},
  };
  struct Keys {
    const char* Name;
    std::function<void(WriterNoteMarks&)> Press;
    // What the keys leave, from the paragraph's text with "<" for the
    // place before the mark and ">" for the place after it: typed text
    // goes there, the mark goes, or it is selected.
    const char* Before;  // "[M]" replaced by ...
    const char* After;
  };
  auto left = [](WriterNoteMarks& F) { F.Key(qelwritertest::kVkLeft); };
  const std::vector<Keys> keys = {
      {"typing after it", [](WriterNoteMarks& F) { F.Type(u"x"); }, "[M]|", "[M]x|"},
      {"typing before it",
       [&](WriterNoteMarks& F) {
         left(F);
         F.Type(u"x");
       },
       "[M]|", "x|[M]"},
      {"Backspace after it", [](WriterNoteMarks& F) { F.Key(qelwritertest::kVkBack, false, false, u'\b'); }, "[M]|",
       "|"},
      {"Delete before it",
       [&](WriterNoteMarks& F) {
         left(F);
         F.Key(kDelete);
       },
       "[M]|", "|"},
      {"Shift+Right over it",
       [&](WriterNoteMarks& F) {
         left(F);
         F.Key(qelwritertest::kVkRight, true);
       },
       "[M]|", "[M]|"},
      {"Shift+Left over it", [](WriterNoteMarks& F) { F.Key(qelwritertest::kVkLeft, true); }, "[M]|", "|[M]"},
      {"End, then typing", [](WriterNoteMarks& F) {
         F.Key(kEnd);
         F.Type(u"x");
       },
       nullptr, nullptr},
  };
  for (const int32_t number : {9, 10, 123}) {
    for (const Place& p : places) {
      for (const Keys& k : keys) {
        SCOPED_TRACE("note " + std::to_string(number) + ", mark " + p.Name + ", " + k.Name);
        ASSERT_NO_FATAL_FAILURE(Build(number, p.Where, p.At));
        ASSERT_EQ(Shown(number), p.Text);
        k.Press(*this);
        std::string expected = p.Text;
        if (k.Before) {
          expected.replace(expected.find(k.Before), std::string(k.Before).size(), k.After);
        } else {
          expected.erase(expected.find('|'), 1);
          expected += "x|";
        }
        // A selection over the mark holds its one place.
        const std::string::size_type mark = std::string(p.Text).find("[M]");
        if (std::string(k.Name).find("Shift") == 0)
          expected += " sel " + std::to_string(mark + 1) + "-" + std::to_string(mark + 2);
        EXPECT_EQ(Shown(number), expected);
      }
    }
  }
}

}  // namespace

namespace {

// A character typed beside a mark, and Return there, is undone: the
// paragraph (and the one Return made) comes back as it was, the caret
// where it stood.
TEST_F(WriterNoteMarks, TypingAndReturnBesideAMarkAreUndoneWhateverItsNumber)
{
  struct Edit {
    const char* Name;
    bool Before;  // the caret first moved before the mark
    bool Return;  // Return, else a typed "x"
  };
  const std::vector<Edit> edits = {
      {"typing after it", false, false},
      {"typing before it", true, false},
      {"Return after it", false, true},
      {"Return before it", true, true},
  };
  for (const int32_t number : {9, 10, 123})
    for (const int32_t at : {1, 3, 5})
      for (const TWhere where : {TWhere::Body, TWhere::Cell})
        for (const Edit& e : edits) {
          SCOPED_TRACE("note " + std::to_string(number) + ", mark before character " + std::to_string(at) +
                       (where == TWhere::Cell ? " of a cell, " : " of the body, ") + e.Name);
          ASSERT_NO_FATAL_FAILURE(Build(number, where, at));
          if (e.Before) Key(qelwritertest::kVkLeft);
          const std::string before = Shown(number);
          const std::u16string text = Text();
          if (e.Return)
            Key(qelwritertest::kVkReturn, false, false, u'\r');
          else
            Type(u"x");
          ASSERT_NE(Text(), text);
          Key('Z', false, true);
          EXPECT_EQ(U8(Text()), U8(text));
          EXPECT_EQ(Shown(number), before);
        }
}

}  // namespace

namespace {

// Down from each place of a line into one that opens with a picture: the
// caret takes the place nearest its x, after the picture when its far
// side is nearer, and Up takes it back as near.
TEST_F(WriterNoteMarks, ALineMoveTakesThePlaceNearestTheCaretsXBesideAPicture)
{
  for (const bool up : {false, true}) {
    SCOPED_TRACE(up ? "up" : "down");
    Ed()->CommandUI(zocControlNewDoc);
    if (up) {
      Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
      Type(u"b");
      Key(qelwritertest::kVkReturn, false, false, u'\r');
      Type(u"aaaaaaaaaaaaaaaaaaaaaaaa");
    } else {
      Type(u"aaaaaaaaaaaaaaaaaaaaaaaa");
      Key(qelwritertest::kVkReturn, false, false, u'\r');
      Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
      Type(u"b");
    }
    Ed()->Invalidate();
    QELLinuxProcessMessages();
    for (int32_t k = 0; k <= 24; ++k) {
      SCOPED_TRACE("from place " + std::to_string(k + 1));
      TQELLogPos from;
      from.Assign(Para(up ? 1 : 0), k + 1);
      Ed()->CommandUI(zocMovePos, &from);
      double goal = 0, top = 0, bottom = 0;
      ASSERT_TRUE(MeasureCaret(goal, top, bottom));
      Key(up ? 0x26 : qelwritertest::kVkDown);
      ASSERT_EQ(Main()->GetCaretPos()->FPara, Para(up ? 0 : 1));
      double x = 0;
      ASSERT_TRUE(MeasureCaret(x, top, bottom));
      // Every place of the row the caret reached, measured as it is.
      double best = 1e9;
      for (int32_t at = 1; at <= Para(up ? 0 : 1)->EndOfParaPos(); ++at) {
        TQELLogPos pos;
        pos.Assign(Para(up ? 0 : 1), at);
        Ed()->CommandUI(zocMovePos, &pos);
        double px = 0;
        ASSERT_TRUE(MeasureCaret(px, top, bottom));
        best = std::min(best, std::fabs(px - goal));
      }
      EXPECT_LE(std::fabs(x - goal), best + 1.0) << "aimed at " << goal << ", reached " << x;
    }
  }
}

}  // namespace
