// The cell border picker (sides, buttons, presets) and the line style
// picker (selection, keys, the dash pattern of every style read back from
// its pixels).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QEL/editorui/QELStdComponentsVcl.h"

namespace {

namespace bp = QELStdComponentsVcl;
namespace bcp = QELColorPickerVcl;

// A fixture-free helper: the picker with its eleven buttons wired.
struct TBorderRig {
  bp::TQELCellBorderPicker Picker;
  std::vector<std::unique_ptr<TButton>> Sides, Presets;
  int Selects = 0;
  TBorderRig()
  {
    for (int i = 0; i < 8; ++i) {
      Sides.push_back(std::make_unique<TButton>());
      Sides.back()->SetBounds(0, 0, 24, 24);
      Picker.SetButton(i, Sides.back().get());
    }
    for (int i = 0; i < 3; ++i) {
      Presets.push_back(std::make_unique<TButton>());
      Presets.back()->SetBounds(0, 0, 24, 24);
      Picker.SetButtonPreset(i, Presets.back().get());
    }
    Picker.OnSelect = [this](TObject*) { ++Selects; };
  }
  void Down(int AX, int AY) { Picker.HandleMouseDown(TQELLinuxMouseButton::Left, 0, AX, AY); }
  // A click on a button as the user makes it (nothing when disabled).
  static void Press(TButton& AButton)
  {
    AButton.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 5, 5);
    AButton.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 5, 5);
  }
  std::vector<bp::TXc12CellBorderStyle> Styles() const
  {
    std::vector<bp::TXc12CellBorderStyle> r;
    for (int i = 0; i < Picker.LineCount(); ++i) r.push_back(Picker.GetLineStyle(i));
    return r;
  }
};

// Lengths of the alternating runs of ink (non-white) and paper along row
// AY from AX1 to AX2 - 1, starting with ink.
std::vector<int> BorderRuns(TQELLinuxDC& ADC, int AX1, int AX2, int AY)
{
  std::vector<int> runs;
  bool ink = true;
  int n = 0;
  for (int x = AX1; x < AX2; ++x) {
    bool here = ADC.GetPixel(x, AY) != 0xFFFFFF;
    if (here == ink) {
      ++n;
      continue;
    }
    runs.push_back(n);
    ink = here;
    n = 1;
  }
  runs.push_back(n);
  return runs;
}

// The runs a dash pattern gives over ALength pixels (solid: one run).
std::vector<int> BorderExpectedRuns(const std::vector<int>& APattern, int ALength)
{
  if (APattern.empty()) return {ALength};
  std::vector<int> runs;
  int left = ALength;
  for (size_t i = 0; left > 0; ++i) {
    int d = std::min(APattern[i % APattern.size()], left);
    runs.push_back(d);
    left -= d;
  }
  return runs;
}

}  // namespace

TEST(QELBorderPickers, PreviewGeometryAndHitOrder)
{
  TBorderRig rig;
  EXPECT_EQ(rig.Picker.GetWidth(), 150);
  EXPECT_EQ(rig.Picker.GetHeight(), 100);
  EXPECT_EQ(rig.Picker.GetStyle(), bp::xcbpsArea);
  ASSERT_EQ(rig.Picker.LineCount(), 12);
  struct TCase {
    int Line, X1, Y1, X2, Y2;
  };
  // Frame at margin 10: left x 9, right x 140, top y 10, bottom y 90.
  for (const TCase& c : {TCase{0, 9, 10, 9, 90}, TCase{1, 9, 10, 140, 10}, TCase{2, 9, 90, 140, 90},
                         TCase{3, 140, 10, 140, 90}, TCase{4, 9, 50, 140, 50}, TCase{5, 75, 10, 75, 90},
                         TCase{6, 9, 50, 75, 10}, TCase{10, 9, 10, 140, 90}, TCase{11, 75, 10, 140, 50}}) {
    bp::TQELCellBorderLine l = rig.Picker.GetSides(c.Line);
    EXPECT_EQ(l.Pt1.X, c.X1) << c.Line;
    EXPECT_EQ(l.Pt1.Y, c.Y1) << c.Line;
    EXPECT_EQ(l.Pt2.X, c.X2) << c.Line;
    EXPECT_EQ(l.Pt2.Y, c.Y2) << c.Line;
  }
  struct THit {
    int X, Y, Line;
  };
  for (const THit& h : {THit{5, 5, 0}, THit{145, 5, 1}, THit{145, 95, 2}, THit{140, 50, 3}, THit{40, 50, 4},
                        THit{75, 30, 5}, THit{75, 10, 1}, THit{40, 30, -1}, THit{-5, 50, -1}})
    EXPECT_EQ(rig.Picker.FindLine(h.X, h.Y), h.Line) << h.X << "," << h.Y;

  EXPECT_THROW(rig.Picker.GetLineStyle(12), bp::EQELBorderPickerError);
  EXPECT_THROW(rig.Picker.GetLineColor(-1), bp::EQELBorderPickerError);
  try {
    rig.Picker.GetSides(99);
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Index out of range");
  }
}

TEST(QELBorderPickers, ClickingSidesSetsReplacesAndClears)
{
  TBorderRig rig;
  rig.Down(40, 10);  // top
  EXPECT_EQ(rig.Picker.GetLineStyle(bp::xcbpsTop), bp::cbsMedium);
  EXPECT_TRUE(rig.Picker.GetSides(bp::xcbpsTop).Changed);
  EXPECT_TRUE(rig.Picker.IsChanged());
  EXPECT_EQ(rig.Selects, 1);
  rig.Down(40, 10);  // the same style and colour again: cleared
  EXPECT_EQ(rig.Picker.GetLineStyle(bp::xcbpsTop), bp::cbsNone);
  EXPECT_TRUE(rig.Picker.GetSides(bp::xcbpsTop).Changed);
  EXPECT_EQ(rig.Selects, 2);

  rig.Down(40, 10);
  rig.Picker.SetBorderStyle(bp::cbsThick);
  rig.Picker.SetBorderColor(bcp::RGBColorToXc12(0xFF0000));
  rig.Down(40, 10);  // other style and colour: replaced
  EXPECT_EQ(rig.Picker.GetLineStyle(bp::xcbpsTop), bp::cbsThick);
  EXPECT_EQ(rig.Picker.GetLineColor(bp::xcbpsTop), 0xFF0000u);
  rig.Picker.SetBorderStyle(bp::cbsThin);
  rig.Down(40, 10);  // same colour, other style: replaced too
  EXPECT_EQ(rig.Picker.GetLineStyle(bp::xcbpsTop), bp::cbsThin);

  // Painted: a thick red top line and nothing on the left.
  rig.Picker.SetBorderStyle(bp::cbsMedium);
  rig.Picker.SetBorderColor(bcp::RGBColorToXc12(0));
  rig.Down(140, 40);  // right
  rig.Picker.HandlePaint();
  TQELLinuxDC* dc = rig.Picker.GetCanvas();
  EXPECT_EQ(dc->GetPixel(40, 10), 0x0000FFu) << "thin red top (canvas order)";
  EXPECT_EQ(dc->GetPixel(40, 11), 0xFFFFFFu);
  EXPECT_EQ(dc->GetPixel(9, 40), 0xFFFFFFu) << "no left line";
  EXPECT_EQ(dc->GetPixel(139, 40), 0u) << "medium right line, two pixels";
  EXPECT_EQ(dc->GetPixel(140, 40), 0u);
  EXPECT_EQ(dc->GetPixel(141, 40), 0xFFFFFFu);
  EXPECT_EQ(dc->GetPixel(0, 0), 0u) << "black outline";
}

TEST(QELBorderPickers, ButtonsByStyle)
{
  TBorderRig rig;
  // Area: diagonal up toggles 6, 7 and 8, each by its own comparison.
  rig.Picker.SetStyle(bp::xcbpsCell);
  TBorderRig::Press(*rig.Sides[bp::xcbpsDiagonalUp]);
  EXPECT_EQ(rig.Picker.GetLineStyle(6), bp::cbsMedium);
  rig.Picker.SetStyle(bp::xcbpsArea);  // line 6 keeps its value
  EXPECT_EQ(rig.Picker.GetLineStyle(6), bp::cbsMedium);
  TBorderRig::Press(*rig.Sides[bp::xcbpsDiagonalUp]);
  EXPECT_EQ(rig.Picker.GetLineStyle(6), bp::cbsNone);
  EXPECT_EQ(rig.Picker.GetLineStyle(7), bp::cbsMedium);
  EXPECT_EQ(rig.Picker.GetLineStyle(8), bp::cbsMedium);
  TBorderRig::Press(*rig.Sides[bp::xcbpsDiagonalDown]);
  EXPECT_EQ(rig.Styles(), (std::vector<bp::TXc12CellBorderStyle>{bp::cbsNone, bp::cbsNone, bp::cbsNone, bp::cbsNone,
                                                                   bp::cbsNone, bp::cbsNone, bp::cbsNone, bp::cbsMedium,
                                                                   bp::cbsMedium, bp::cbsMedium, bp::cbsMedium,
                                                                   bp::cbsMedium}));

  // Column: a diagonal button takes both cells' diagonals.
  rig.Picker.SetStyle(bp::xcbpsColumn);
  ASSERT_EQ(rig.Picker.LineCount(), 10);
  EXPECT_TRUE(rig.Sides[bp::xcbpsInsideHoriz]->GetEnabled());
  EXPECT_FALSE(rig.Sides[bp::xcbpsInsideVert]->GetEnabled());
  TBorderRig::Press(*rig.Sides[bp::xcbpsDiagonalDown]);  // lines 7 and 9, both medium already: cleared
  EXPECT_EQ(rig.Picker.GetLineStyle(7), bp::cbsNone);
  EXPECT_EQ(rig.Picker.GetLineStyle(9), bp::cbsNone);
  EXPECT_EQ(rig.Picker.GetLineStyle(8), bp::cbsMedium);
  TBorderRig::Press(*rig.Sides[bp::xcbpsInsideHoriz]);
  EXPECT_EQ(rig.Picker.GetLineStyle(4), bp::cbsMedium);
  EXPECT_EQ(rig.Picker.FindLine(40, 50), 4);

  // Cell: the inside buttons and the inside preset are disabled, and the
  // preset does nothing even when called.
  rig.Picker.SetStyle(bp::xcbpsCell);
  EXPECT_FALSE(rig.Sides[bp::xcbpsInsideHoriz]->GetEnabled());
  EXPECT_FALSE(rig.Sides[bp::xcbpsInsideVert]->GetEnabled());
  EXPECT_FALSE(rig.Presets[2]->GetEnabled());
  EXPECT_TRUE(rig.Presets[1]->GetEnabled());
  EXPECT_EQ(rig.Picker.FindLine(40, 50), -1);
  auto before = rig.Styles();
  rig.Picker.ButtonPresetClick(rig.Presets[2].get());
  EXPECT_EQ(rig.Styles(), before);
  TBorderRig::Press(*rig.Presets[2]);  // disabled: no click at all
  EXPECT_EQ(rig.Styles(), before);

  // Presets: outline sets the four sides; none clears every line and
  // marks it changed.
  TBorderRig::Press(*rig.Presets[1]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Picker.GetLineStyle(i), bp::cbsMedium) << i;
  rig.Picker.SetStyle(bp::xcbpsArea);
  TBorderRig::Press(*rig.Presets[2]);
  EXPECT_EQ(rig.Picker.GetLineStyle(4), bp::cbsMedium);
  EXPECT_EQ(rig.Picker.GetLineStyle(5), bp::cbsMedium);
  TBorderRig::Press(*rig.Presets[0]);
  for (int i = 0; i < rig.Picker.LineCount(); ++i) {
    EXPECT_EQ(rig.Picker.GetLineStyle(i), bp::cbsNone) << i;
    EXPECT_TRUE(rig.Picker.GetSides(i).Changed) << i;
  }
}

TEST(QELBorderPickers, StylePickerSelectionAndKeys)
{
  bp::TQELCellBorderStylePicker picker;
  EXPECT_EQ(picker.GetWidth(), 110);
  EXPECT_EQ(picker.GetHeight(), 122);
  EXPECT_EQ(picker.GetLineStyle(), bp::cbsNone);
  int selects = 0;
  picker.OnSelect = [&](TObject*) { ++selects; };
  // Right column, row 4: medium (x 60..105, y 69..85).
  picker.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 80, 75);
  EXPECT_EQ(picker.GetLineStyle(), bp::cbsMedium);
  EXPECT_EQ(picker.GetSelectedIndex(), 11);
  EXPECT_EQ(selects, 1);
  EXPECT_TRUE(picker.Focused());
  picker.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 80, 75);
  EXPECT_EQ(selects, 1) << "the same cell again is no change";
  picker.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 55, 75);  // between the columns
  EXPECT_EQ(picker.GetSelectedIndex(), 11);

  // Keys wrap and do not call OnSelect.
  EXPECT_TRUE(picker.HandleWantSpecialKey(bp::kVkDown));
  picker.SetSelectedIndex(13);
  EXPECT_EQ(picker.GetLineStyle(), bp::cbsDouble);
  picker.HandleKeyDown(bp::kVkDown, 0);
  EXPECT_EQ(picker.GetLineStyle(), bp::cbsNone);
  picker.HandleKeyDown(bp::kVkLeft, 0);
  EXPECT_EQ(picker.GetSelectedIndex(), 13);
  picker.HandleKeyDown(bp::kVkRight, 0);
  picker.HandleKeyDown(bp::kVkRight, 0);
  EXPECT_EQ(picker.GetLineStyle(), bp::cbsHair);
  EXPECT_EQ(selects, 1);
  picker.SetSelectedIndex(14);
  EXPECT_EQ(picker.GetSelectedIndex(), 1);
  picker.SetLineStyle(bp::cbsSlantedDashDot);
  EXPECT_EQ(picker.GetSelectedIndex(), 8);
  EXPECT_EQ(selects, 2);
}

TEST(QELBorderPickers, EveryStyleDrawsItsDashPattern)
{
  bp::TQELCellBorderStylePicker picker;
  picker.SetSelectedIndex(0);
  picker.HandlePaint();
  TQELLinuxDC& dc = *picker.GetCanvas();
  struct TCase {
    bp::TXc12CellBorderStyle Style;
    // Pattern of each drawn row, by offset from the cell's middle row
    // (-1, 0, +1); "none" rows must be white, nullptr rows are not checked.
    std::vector<int> Above, Middle, Below;
    bool AboveInk, MiddleInk, BelowInk;
  };
  const std::vector<int> solid;
  const TCase cases[] = {
      {bp::cbsThin, solid, solid, solid, false, true, false},
      {bp::cbsHair, solid, {1, 1}, solid, false, true, false},
      {bp::cbsDotted, solid, {2, 2}, solid, false, true, false},
      {bp::cbsDashed, solid, {3, 1}, solid, false, true, false},
      {bp::cbsDashDot, solid, {9, 3, 3, 3}, solid, false, true, false},
      {bp::cbsDashDotDot, solid, {9, 3, 3, 3, 3, 3}, solid, false, true, false},
      {bp::cbsMedium, solid, solid, solid, true, true, false},
      {bp::cbsMediumDashed, {9, 3}, {9, 3}, solid, true, true, false},
      {bp::cbsMediumDashDot, {9, 3, 3, 3}, {9, 3, 3, 3}, solid, true, true, false},
      {bp::cbsMediumDashDotDot, {9, 3, 3, 3, 3, 3}, {9, 3, 3, 3, 3, 3}, solid, true, true, false},
      {bp::cbsThick, solid, solid, solid, true, true, true},
      {bp::cbsDouble, solid, solid, solid, true, false, true},
      {bp::cbsSlantedDashDot, solid, {11, 1, 5, 1}, {10, 2, 4, 2}, false, true, true},
  };
  for (const TCase& c : cases) {
    int index = -1;
    for (int i = 0; i < 14; ++i)
      if (picker.GetStyleCell(i).Style == c.Style) index = i;
    ASSERT_GE(index, 0);
    const bp::TXYRect r = picker.GetStyleCell(index).Click;
    const int mid = r.Y1 + (r.Y2 - r.Y1) / 2, len = r.X2 - r.X1;
    ASSERT_EQ(len, 45);
    const std::vector<int>* patterns[3] = {&c.Above, &c.Middle, &c.Below};
    const bool inks[3] = {c.AboveInk, c.MiddleInk, c.BelowInk};
    for (int k = 0; k < 3; ++k) {
      std::vector<int> got = BorderRuns(dc, r.X1, r.X2, mid - 1 + k);
      if (inks[k])
        EXPECT_EQ(got, BorderExpectedRuns(*patterns[k], len)) << "style " << int(c.Style) << " row " << k - 1;
      else
        EXPECT_EQ(got, (std::vector<int>{0, len})) << "style " << int(c.Style) << " row " << k - 1 << " is paper";
      // Nothing before the line's start or at its end point.
      EXPECT_EQ(dc.GetPixel(r.X1 - 1, mid - 1 + k), 0xFFFFFFu) << int(c.Style);
      EXPECT_EQ(dc.GetPixel(r.X2, mid - 1 + k), 0xFFFFFFu) << int(c.Style);
    }
  }
  // In another colour.
  picker.SetLineColor(bcp::RGBColorToXc12(0x00B050));
  const bp::TXYRect r = picker.GetStyleCell(6).Click;  // thin
  EXPECT_EQ(dc.GetPixel(r.X1 + 5, r.Y1 + 8), 0x50B000u);
}

// Diagonal lines (the diagonal borders) are drawn with the desktop's
// one-pixel pens: one pixel per step along the diagonal, the end point left
// out, and the dash pattern counted in steps.
TEST(QELBorderPickers, DiagonalDashesCountSteps)
{
  const bp::TXc12CellBorderStyle styles[] = {bp::cbsThin, bp::cbsDashed, bp::cbsDotted, bp::cbsHair,
                                             bp::cbsDashDot, bp::cbsDashDotDot};
  for (bp::TXc12CellBorderStyle st : styles) {
    SCOPED_TRACE(int(st));
    const bp::TQELBorderPen pen = bp::QELBorderLinePen(st);
    ASSERT_EQ(pen.Width, 1);
    int cycle = 0;
    for (double d : pen.Dashes) cycle += int(d);
    auto on = [&](int AStep) {
      if (pen.Dashes.empty()) return true;
      int p = AStep % cycle;
      for (size_t i = 0; i < pen.Dashes.size(); ++i) {
        if (p < int(pen.Dashes[i])) return i % 2 == 0;
        p -= int(pen.Dashes[i]);
      }
      return false;
    };
    for (bool up : {false, true}) {
      TQELLinuxDC dc(80, 80);
      dc.FillRect({0, 0, 80, 80}, 0xFFFFFF);
      QELPickerCanvas::TQELPickerCanvas c(&dc);
      // Down-right from 10,10, or up-right from 10,70 (60 steps).
      bp::QELPaintBorderLine(c, 10, up ? 70 : 10, 70, up ? 10 : 70, st, 0x000000);
      int drawn = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
          if (dc.GetPixel(x, y) != 0xFFFFFFu) ++drawn;
      int expected = 0;
      for (int s = 0; s < 60; ++s) {
        const int x = 10 + s, y = up ? 70 - s : 10 + s;
        EXPECT_EQ(dc.GetPixel(x, y) == 0u, on(s)) << "step " << s << (up ? " up" : " down");
        if (on(s)) ++expected;
      }
      EXPECT_EQ(drawn, expected) << "nothing beside the diagonal, the end point left out";
    }
  }
}

TEST(QELBorderPickers, ButtonsAndPickerMayGoInEitherOrder)
{
  auto button = std::make_unique<TButton>();
  button->SetBounds(0, 0, 24, 24);
  {
    bp::TQELCellBorderPicker picker;
    picker.SetButton(bp::xcbpsTop, button.get());
    EXPECT_EQ(button->GetTag(), intptr_t(bp::xcbpsTop));
    TBorderRig::Press(*button);
    EXPECT_EQ(picker.GetLineStyle(bp::xcbpsTop), bp::cbsMedium);
  }
  EXPECT_FALSE(button->OnClick) << "the picker's handler left with it";
  TBorderRig::Press(*button);

  bp::TQELCellBorderPicker picker;
  {
    TButton preset;
    picker.SetButtonPreset(0, &preset);
    EXPECT_EQ(picker.GetButtonPreset(0), &preset);
  }
  EXPECT_EQ(picker.GetButtonPreset(0), nullptr);
  picker.SetStyle(bp::xcbpsCell);  // enabling buttons touches no freed one
  // A replaced button no longer reaches the picker.
  TButton first, second;
  picker.SetButton(bp::xcbpsLeft, &first);
  picker.SetButton(bp::xcbpsLeft, &second);
  EXPECT_FALSE(first.OnClick);
  EXPECT_TRUE(second.OnClick);
}
