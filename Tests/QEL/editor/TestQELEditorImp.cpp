// The control's engine: built-in styles in its own main document, shapes
// from the gallery, and a text box placed with the mouse.
#include "QEL/editor/QELEditorImp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "Platform/QELException.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELMetadataShapes.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Remembers the graphic every InsertShape made.
class ImpRecorder : public TQELEditorImp {
 public:
  using TQELEditorImp::TQELEditorImp;
  // The base class does the work. Last only points at the result and owns nothing, and it keeps
  // its old value if the base call throws, so tests set it to null before they rely on it.
  TQELGraphicObj* InsertShape(TQELLogPara* APara, int32_t AShapeId) override
  {
    Last = TQELEditorImp::InsertShape(APara, AShapeId);
    return Last;
  }
  TQELGraphicObj* Last = nullptr;
};

class ImpEngine : public qeltest::EditorEngineFixture {
 public:
  ImpRecorder* Imp = nullptr;
  // Replaces the fixture's own set-up without calling it, so the screen area must be filled in
  // here before the engine is built with it.
  void SetUp() override
  {
    Screen.SetX2(899);
    Screen.SetY2(1199);
    auto imp = std::make_unique<ImpRecorder>(nullptr, &Errors, Gdi.get(), &Options, &Screen);
    // The plain pointer is taken before the move, which leaves imp empty. Ed owns the engine, and
    // Imp is valid for as long as Ed holds it.
    Imp = imp.get();
    Ed = std::move(imp);
  }
};

int32_t ImpShapeIndex(std::u16string_view AName)
{
  for (int32_t i = 0; i < QELMetadataShapesCount; ++i)
    if (QELMetadataShapesAll[size_t(i)].Name == AName) return i;
  // The position in the table is also the shape id, so -1 can never be a valid one; the caller
  // checks for it.
  return -1;
}

TEST_F(ImpEngine, ItsOwnMainDocumentHasTheBuiltInStyles)
{
  EXPECT_GT(Main()->GetStyles()->Count(), 10);
  EXPECT_EQ(Imp->GetOwner(), nullptr);
}

TEST_F(ImpEngine, EveryGalleryEntryInsertsAShapeAndOthersAreRefused)
{
  Type(u"anchor");
  TQELLogPara* para = Para(0);
  for (int32_t id = 0; id < QELMetadataShapesCount; ++id) {
    SCOPED_TRACE(testing::Message() << "shape " << id);
    // Cleared in each round, or the shape of the previous id would pass for this one.
    Imp->Last = nullptr;
    Ed->CommandUI(zocGraphicInsertShapeAtPosPara, id);
    ASSERT_NE(Imp->Last, nullptr);
    EXPECT_TRUE(Imp->Last->Valid());
  }
  // The ids just below and just past the table, and the largest value that leaves bit 15 clear.
  // InsertShape is called directly, with no command around it.
  for (int32_t id : {-1, QELMetadataShapesCount, 0x7FFF}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(Imp->InsertShape(para, id), QELException);
  }
}

TEST_F(ImpEngine, AMousePlacedTextBoxIs150By100PointsAndFocused)
{
  Type(u"Text above the box");
  const int32_t rect = ImpShapeIndex(u"Rectangle");
  ASSERT_GE(rect, 0);
  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  TQELPhyRow* row = Para(0)->GetRows()->GetItems(0);
  const int32_t x = int32_t(page->FAbsCX1 + 40), y = int32_t(page->FAbsCY1 + row->FY + 2);
  // Bit 15 asks for a text box.
  Ed->CommandUI(zocGraphicInsertTextBoxAtMouse, rect | 0x8000);
  // The command itself names no place; the click supplies it.
  Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
  Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  ASSERT_NE(Imp->Last, nullptr);
  EXPECT_DOUBLE_EQ(Imp->Last->GetWidth(), 150);
  EXPECT_DOUBLE_EQ(Imp->Last->GetHeight(), 100);
  TQELLogDocEditor* focus = Ed->GetFocusDoc();
  EXPECT_NE(focus, Main());
  ASSERT_NE(Main()->GetTextBoxes(), nullptr);
  EXPECT_EQ(Main()->GetTextBoxes()->Count(), 1);
  EXPECT_TRUE(focus->GetSelections()->HasSelection()) << "the placeholder text is selected";
  // Typing replaces the placeholder.
  Type(u"Boxed");
  EXPECT_EQ(focus->GetPlainText(), u"Boxed");

  // Without the text box bit a shape of 72 x 72 points, and the focus stays.
  Imp->Last = nullptr;
  // A click in the body takes the focus out of the text box, so the plain shape below is inserted
  // with the main document in focus.
  Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
  Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  EXPECT_EQ(Ed->GetFocusDoc(), Main());
  Ed->CommandUI(zocGraphicInsertShapeAtMouse, rect);
  Ed->MouseCommand(zocMouseDown, ssLeft, x, y);
  Ed->MouseCommand(zocMouseUp, ssLeft, x, y);
  ASSERT_NE(Imp->Last, nullptr);
  EXPECT_DOUBLE_EQ(Imp->Last->GetWidth(), 72);
  EXPECT_DOUBLE_EQ(Imp->Last->GetHeight(), 72);
  // The focus check tells the two kinds apart: a text box takes the focus for typing, a plain
  // shape does not.
  EXPECT_EQ(Ed->GetFocusDoc(), Main());
}

}  // namespace
