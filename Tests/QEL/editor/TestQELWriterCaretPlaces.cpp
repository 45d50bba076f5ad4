// The caret is drawn where the engine has it after commands that change
// the layout of its row without moving it: a picture put in at the caret
// (which the picture editor then holds), in a paragraph that is centred or
// right-aligned, in the body or in a table cell, and the undo of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/foundation/QELKeys.h"
#include "TestQELWriterSupport.h"

namespace {

class WriterCaretPlaces : public qelwritertest::WriterFixture {
 protected:
  TQELEditor* Ed() const { return W->GetEditor(); }
  void Picture() { Ed()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png")); }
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

}  // namespace
