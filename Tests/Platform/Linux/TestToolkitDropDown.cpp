// The open list of a combo box on the form's surface: painted on top of
// the controls below the box, scrolled to the item index, following the
// mouse and the wheel, chosen by a click and gone after.
#include "Platform/Linux/StdCtrls_Linux.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Messages_Linux.h"

namespace {

constexpr uint32_t kDropHighlight = 0xD77800;  // the toolkit's selection colour
constexpr uint32_t kDropBorder = 0x7A7A7A;
constexpr uint32_t kDropFormColor = 0x336699;

class DropDownFixture : public ::testing::Test {
 protected:
  TForm Form;
  TComboBox* Combo = nullptr;
  TButton* Below = nullptr;

  void SetUp() override
  {
    Form.SetBounds(0, 0, 300, 300);
    Form.SetColor(kDropFormColor);
    Form.SetVisible(true);
    Below = new TButton(&Form);
    Below->SetParent(&Form);
    Below->SetBounds(10, 40, 200, 100);
    Combo = new TComboBox(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->SetStyle(csDropDownList);
    for (int i = 0; i < 12; ++i) Combo->GetItems().Add(u"Item " + std::u16string(1, char16_t(u'A' + i)));
    Combo->SetDropDownCount(5);
    Combo->SetFocus();
  }
  void TearDown() override { QELLinuxProcessMessages(); }

  // The colour in the middle of the right end of shown row ARow (form
  // coordinates), where no text is.
  uint32_t RowColor(int32_t ARow)
  {
    const int32_t h = Combo->GetItemHeight();
    return Form.RenderSurface().GetPixel(10 + 150 - 4, 10 + 22 + ARow * h + h / 2) & 0xFFFFFF;
  }
  // The form point in the middle of shown row ARow.
  TQELLinuxPoint RowPoint(int32_t ARow) const
  {
    const int32_t h = Combo->GetItemHeight();
    return {10 + 40, 10 + 22 + ARow * h + h / 2};
  }
};

TEST_F(DropDownFixture, OpenListIsPaintedOnTopAndFollowsMouseAndWheel)
{
  Combo->SetItemIndex(7);
  // Closed: the button shows below the box.
  EXPECT_NE(RowColor(0), 0xFFFFFFu);
  Combo->SetDroppedDown(true);
  // Five rows shown, scrolled so that item 7 is the last one.
  EXPECT_EQ(Combo->GetDropDownTop(), 3);
  const TQELLinuxRect list = Combo->DropDownRect();
  EXPECT_EQ(list.Bottom - list.Top, 5 * Combo->GetItemHeight());
  struct Expect {
    int32_t Row;
    uint32_t Color;
  };
  for (const Expect& e : {Expect{0, 0xFFFFFFu}, Expect{3, 0xFFFFFFu}, Expect{4, kDropHighlight}})
    EXPECT_EQ(RowColor(e.Row), e.Color) << "row " << e.Row;
  TQELLinuxDC& s = Form.RenderSurface();
  EXPECT_EQ(s.GetPixel(10, 10 + 22 + 3) & 0xFFFFFF, kDropBorder);
  // Some text is drawn in the rows.
  int32_t dark = 0;
  for (int32_t y = 10 + 22; y < 10 + 22 + list.Bottom - list.Top; ++y)
    for (int32_t x = 14; x < 100; ++x)
      if ((s.GetPixel(x, y) & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 40);

  // The mouse over row 1 highlights it (the list holds the capture).
  const TQELLinuxPoint p1 = RowPoint(1);
  Form.InputMouseMove(0, p1.X, p1.Y);
  EXPECT_EQ(Combo->GetDropDownHot(), 4);
  EXPECT_EQ(RowColor(1), kDropHighlight);
  EXPECT_EQ(RowColor(4), 0xFFFFFFu);
  // One notch up scrolls three rows (not past the first item).
  Form.InputMouseWheel(120, 0, p1.X, p1.Y);
  EXPECT_EQ(Combo->GetDropDownTop(), 0);
  Form.InputMouseWheel(-120 * 10, 0, p1.X, p1.Y);
  EXPECT_EQ(Combo->GetDropDownTop(), 7);
  Form.InputMouseWheel(120, 0, p1.X, p1.Y);
  EXPECT_EQ(Combo->GetDropDownTop(), 4);

  // A click on row 2 chooses item 4 + 2 and closes the list.
  int selects = 0;
  Combo->OnSelect = [&](TObject*) { ++selects; };
  const TQELLinuxPoint p2 = RowPoint(2);
  Form.InputMouseDown(TQELLinuxMouseButton::Left, 0, p2.X, p2.Y);
  Form.InputMouseUp(TQELLinuxMouseButton::Left, 0, p2.X, p2.Y);
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetItemIndex(), 6);
  EXPECT_EQ(Combo->GetText(), u"Item G");
  EXPECT_EQ(selects, 1);
  QELLinuxProcessMessages();
  EXPECT_NE(RowColor(0), 0xFFFFFFu);
  EXPECT_NE(RowColor(2), kDropHighlight);
}

TEST_F(DropDownFixture, KeysKeepTheChosenItemShown)
{
  Combo->SetItemIndex(0);
  Combo->SetDroppedDown(true);
  EXPECT_EQ(Combo->GetDropDownTop(), 0);
  for (int i = 0; i < 6; ++i) Form.InputKeyDown(VK_DOWN, 0);
  EXPECT_TRUE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetItemIndex(), 6);
  EXPECT_EQ(Combo->GetDropDownTop(), 2);
  EXPECT_EQ(RowColor(4), kDropHighlight);
  Form.InputKeyDown(VK_ESCAPE, 0);
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetItemIndex(), 6);
}

}  // namespace
