// The colour pickers painted to PNG files and probed at the promised
// geometry, and clicked: swatch grids, the multi-picker, the colour combo
// with its drop-down.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "QEL/editorui/QELStdComponentsVcl.h"
#include "TestSupport.h"

namespace {

namespace cpk = QELColorPickerVcl;
namespace stdc = QELStdComponentsVcl;

// A PNG file read back as 0x00RRGGBB pixels.
struct TColPngImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int AX, int AY) const
  {
    if (AX < 0 || AY < 0 || AX >= Width || AY >= Height) return 0xFFFFFFFF;
    return Pixels[size_t(AY) * size_t(Width) + size_t(AX)];
  }
};

// A PNG file read back; empty when it cannot be read.
TColPngImage ColReadPng(const std::string& APath)
{
  TColPngImage img;
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, APath.c_str())) return img;
  pi.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&pi);
    return img;
  }
  img.Width = int(pi.width);
  img.Height = int(pi.height);
  img.Pixels.resize(size_t(img.Width) * size_t(img.Height));
  for (size_t i = 0; i < img.Pixels.size(); ++i)
    img.Pixels[i] = (uint32_t(buf[i * 3]) << 16) | (uint32_t(buf[i * 3 + 1]) << 8) | buf[i * 3 + 2];
  return img;
}

// The control's canvas as it is now, through a PNG file.
TColPngImage ColCanvasAsPng(TQELLinuxControl& AControl, const std::string& AName)
{
  const std::string path = qeltest::TempDir() + "/" + AName + ".png";
  if (!AControl.GetCanvas()->SaveToPNG(path)) return TColPngImage();
  return ColReadPng(path);
}

// The control painted afresh, through a PNG file.
TColPngImage ColPaintToPng(TQELLinuxControl& AControl, const std::string& AName)
{
  AControl.HandlePaint();
  return ColCanvasAsPng(AControl, AName);
}

// The control with its children as a form shows them, through a PNG file.
TColPngImage ColComposeToPng(TQELLinuxControl& AControl, const std::string& AName)
{
  AControl.Invalidate();
  TQELLinuxDC dc(AControl.GetWidth(), AControl.GetHeight());
  AControl.PaintTo(dc, 0, 0);
  const std::string path = qeltest::TempDir() + "/" + AName + ".png";
  if (!dc.SaveToPNG(path)) return TColPngImage();
  return ColReadPng(path);
}

// A click as the pointer makes it: move, press, release.
void ColClick(TQELLinuxControl& AControl, int AX, int AY)
{
  AControl.HandleMouseMove(0, AX, AY);
  AControl.HandleMouseDown(TQELLinuxMouseButton::Left, 0, AX, AY);
  AControl.HandleMouseUp(TQELLinuxMouseButton::Left, 0, AX, AY);
}

cpk::TXc12Color ColThemeColor(cpk::TXc12ClrSchemeColor ATheme, double ATint)
{
  cpk::TXc12Color c;
  c.ColorType = cpk::exctTheme;
  c.SetTheme(ATheme);
  c.Tint = ATint;
  return c;
}

constexpr uint32_t kColOutline = 0xC5C5C5, kColSelected = 0xEF4810, kColSelInner = 0xFFE294, kColHot = 0xF29436;

}  // namespace

TEST(QELColorPickers, ThemePickerPaintsCellsAtTheirPlaces)
{
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "spaced");
    cpk::TQELColorPicker picker;
    picker.SetColorMode(compact ? cpk::ecpmExcel2007ThemeCompact : cpk::ecpmExcel2007Theme);
    TColPngImage img = ColPaintToPng(picker, compact ? "theme-compact" : "theme");
    ASSERT_EQ(img.Width, 180);
    ASSERT_EQ(img.Height, compact ? 99 : 115);
    const int step = compact ? 14 : 18;
    // Top row: the scheme colours in column order.
    const uint32_t top[10] = {0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4,
                              0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47};
    for (int j = 0; j < 10; ++j) {
      EXPECT_EQ(img.At(2 + 18 * j + 7, 9), top[j]) << j;
      EXPECT_EQ(img.At(2 + 18 * j, 2), kColOutline) << j;
      EXPECT_EQ(img.At(2 + 18 * j + 15, 9), 0xFFFFFFu) << "gap after column " << j;
    }
    // Lower grid: rows from y 27; accent 1 column with its tints.
    const uint32_t accent1[5] = {0xD8E1F4, 0xB4C6E8, 0x8EA9DC, 0x305396, 0x203764};
    for (int i = 0; i < 5; ++i) {
      const int y = 27 + step * i;
      EXPECT_EQ(img.At(74 + 7, y + 7), accent1[i]) << "row " << i;
      EXPECT_EQ(img.At(74, y + 7), kColOutline) << "left edge of row " << i;
      if (compact) {
        // Touching cells hide their joins: the top edge of a lower cell and
        // the bottom edge of an upper one take the cell's colour.
        if (i > 0) {
          EXPECT_EQ(img.At(74 + 7, y), accent1[i]) << "join above row " << i;
        }
        if (i < 4) {
          EXPECT_EQ(img.At(74 + 7, y + 13), accent1[i]) << "join below row " << i;
        }
      } else {
        EXPECT_EQ(img.At(74 + 7, y), kColOutline) << "top edge of row " << i;
        EXPECT_EQ(img.At(74 + 7, y - 2), 0xFFFFFFu) << "gap above row " << i;
      }
    }
    EXPECT_EQ(img.At(74 + 7, 27 + step * 4 + 13), kColOutline) << "bottom edge of the last row";
  }
}

TEST(QELColorPickers, SelectedAndHotCellsAreOutlined)
{
  cpk::TQELColorPicker picker;
  int hits = 0;
  picker.OnClick = [&](TObject* s) {
    ++hits;
    EXPECT_EQ(s, static_cast<TObject*>(&picker));
  };
  // Column 4, third tinted row (y 63).
  ColClick(picker, 74 + 7, 63 + 7);
  EXPECT_EQ(hits, 1);
  const cpk::TXc12Color& got = picker.GetExcelColor();
  EXPECT_TRUE(cpk::Xc12ColorsEqual(got, ColThemeColor(cpk::cscAccent1, 0.4)));
  // The mouse rests over column 5, second row: hot.
  picker.HandleMouseMove(0, 92 + 7, 45 + 7);
  TColPngImage img = ColCanvasAsPng(picker, "selected-hot");
  EXPECT_EQ(img.At(74, 63), kColSelected);
  EXPECT_EQ(img.At(74 + 13, 63 + 13), kColSelected);
  EXPECT_EQ(img.At(75, 64), kColSelInner);
  EXPECT_EQ(img.At(74 + 7, 63 + 7), 0x8EA9DCu);
  EXPECT_EQ(img.At(92, 45), kColHot);
  EXPECT_EQ(img.At(93, 46), kColSelInner);
  EXPECT_EQ(img.At(92 + 7, 45 + 7), 0xF9CAABu) << "accent 2 lighter 60%";

  // Moving away repaints the hot cell normally; a full repaint keeps the
  // selection.
  picker.HandleMouseMove(0, 2 + 7, 2 + 7);
  img = ColPaintToPng(picker, "after");
  EXPECT_EQ(img.At(92, 45), kColOutline);
  EXPECT_EQ(img.At(74, 63), kColSelected);
}

TEST(QELColorPickers, ClicksInGapsAndBesideTheCells)
{
  struct TCase {
    int X, Y;
    int Col, Row;  // -1: nothing selected
    const char* What;
  };
  const TCase cases[] = {
      {18, 9, 0, 0, "gap between columns 0 and 1: the first wins"},
      {19, 9, 1, 0, "one pixel further: column 1"},
      {0, 0, 0, 0, "control corner: half the gap widens the first cell"},
      {9, 25, 0, 0, "between the grids: lower grid starts at y 25 with its half gap"},
      {9, 23, -1, -1, "between the grids outside both"},
      {179, 114, 9, 4, "last cell, bottom-right"},
  };
  for (const TCase& c : cases) {
    cpk::TQELColorPicker picker;
    int clicks = 0;
    picker.OnClick = [&](TObject*) { ++clicks; };
    ColClick(picker, c.X, c.Y);
    cpk::TSwatchContainer* set = picker.GetColorSwatches();
    const cpk::TColorSwatch* sel = nullptr;
    for (int g = 0; g < set->GridCount(); ++g)
      if (set->GetGrid(g)->GetSelectedSwatch()) sel = set->GetGrid(g)->GetSelectedSwatch();
    if (c.Col < 0) {
      EXPECT_EQ(sel, nullptr) << c.What;
      EXPECT_EQ(clicks, 0) << c.What;
      continue;
    }
    ASSERT_NE(sel, nullptr) << c.What;
    EXPECT_EQ(sel->Col, c.Col) << c.What;
    EXPECT_EQ(sel->Row, c.Row) << c.What;
    EXPECT_EQ(clicks, 1) << c.What;
  }
}

TEST(QELColorPickers, ClassicPaletteFollowsIndexedColours)
{
  cpk::TQELColorPicker picker;
  cpk::TXc12Color c;
  c.ColorType = cpk::exctIndexed;
  c.SetIndexed(cpk::xcGold);
  picker.SetExcelColor(c);
  EXPECT_EQ(picker.GetColorMode(), cpk::ecpmExcel97);
  EXPECT_EQ(picker.GetWidth(), 144);
  EXPECT_EQ(picker.GetHeight(), 126);
  EXPECT_TRUE(cpk::Xc12ColorsEqual(picker.GetExcelColor(), c));
  TColPngImage img = ColPaintToPng(picker, "classic");
  // Index 51 is row 5, column 3 of the 8 x 7 grid: FFCC00.
  EXPECT_EQ(img.At(2 + 3 * 18, 2 + 5 * 18), kColSelected);
  EXPECT_EQ(img.At(2 + 3 * 18 + 7, 2 + 5 * 18 + 7), 0xFFCC00u);
  // Back to a theme colour switches to the theme set.
  picker.SetExcelColor(ColThemeColor(cpk::cscAccent6, -0.25));
  EXPECT_EQ(picker.GetColorMode(), cpk::ecpmExcel2007Theme);
  EXPECT_EQ(picker.GetHeight(), 115);
}

TEST(QELColorPickers, MultiPickerPanel)
{
  cpk::TQELMultiColorPicker multi;
  EXPECT_EQ(multi.GetWidth(), 185);
  EXPECT_EQ(multi.GetHeight(), 182);
  EXPECT_EQ(multi.GetStandardPicker()->GetTop(), 159);
  EXPECT_TRUE(multi.GetCompact());
  TColPngImage img = ColComposeToPng(multi, "multi");
  ASSERT_EQ(img.Width, 185);
  EXPECT_EQ(img.At(0, 0), 0x808080u);
  EXPECT_EQ(img.At(170, 30), 0xDBE5F1u) << "title band";
  EXPECT_EQ(img.At(170, 150), 0xDBE5F1u) << "standard band";
  EXPECT_EQ(img.At(10, 10), 0x000000u) << "automatic square";
  bool frame = false;
  for (int x = 2; x <= 4; ++x) frame = frame || img.At(x, 10) == kColHot;
  EXPECT_TRUE(frame) << "the automatic colour is framed";
  int navy = 0;
  for (int y = 4; y < 17; ++y)
    for (int x = 24; x < 80; ++x) {
      uint32_t p = img.At(x, y);
      if ((p & 0xFF) > ((p >> 16) & 0xFF) + 40) ++navy;
    }
  EXPECT_GT(navy, 20) << "the text \"Automatic\" in navy";
  EXPECT_EQ(img.At(1 + 74 + 7, 40 + 2 + 7), 0x4472C4u) << "theme picker at 1, 40";
  EXPECT_EQ(img.At(1 + 74 + 7, 40 + 27 + 7), 0xD8E1F4u);
  EXPECT_EQ(img.At(1 + 20 + 7, 159 + 2 + 7), 0xFF0000u) << "standard picker at 1, 159";

  // A theme swatch: one OnSelect with that colour; the standard picker
  // shows nothing.
  int selects = 0;
  multi.OnSelect = [&](TObject* s) {
    ++selects;
    EXPECT_EQ(s, static_cast<TObject*>(&multi));
  };
  ColClick(multi, 1 + 74 + 7, 40 + 27 + 14 + 7);
  EXPECT_EQ(selects, 1);
  EXPECT_TRUE(cpk::Xc12ColorsEqual(multi.GetSelectedColor(), ColThemeColor(cpk::cscAccent1, 0.6)));
  EXPECT_EQ(multi.GetStandardPicker()->GetColorSwatches()->GetGrid(0)->GetSelectedSwatch(), nullptr);
  // A standard swatch: the theme picker's selection goes.
  ColClick(multi, 1 + 2 + 18 * 7 + 7, 159 + 9);
  EXPECT_EQ(selects, 2);
  EXPECT_TRUE(cpk::Xc12ColorsEqual(multi.GetSelectedColor(), cpk::RGBColorToXc12(0x0070C0)));
  EXPECT_EQ(multi.GetThemePicker()->GetColorSwatches()->GetGrid(1)->GetSelectedSwatch(), nullptr);

  // Color: a colour of neither picker changes nothing.
  multi.SetColor(ColThemeColor(cpk::cscAccent2, 0.4));
  EXPECT_NE(multi.GetThemePicker()->GetColorSwatches()->GetGrid(1)->GetSelectedSwatch(), nullptr);
  multi.SetColor(cpk::RGBColorToXc12(0x123456));
  const cpk::TColorSwatch* s = multi.GetThemePicker()->GetColorSwatches()->GetGrid(1)->GetSelectedSwatch();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Col, 5);

  // The title row: automatic, OnSelect, hidden.
  multi.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 60, 8);
  EXPECT_EQ(selects, 3);
  EXPECT_EQ(multi.GetSelectedColor().ColorType, cpk::exctAuto);
  EXPECT_FALSE(multi.GetVisible());

  // Spaced rows; the standard row and the size stay.
  multi.SetCompact(false);
  EXPECT_FALSE(multi.GetCompact());
  EXPECT_EQ(multi.GetThemePicker()->GetHeight(), 115);
  EXPECT_EQ(multi.GetStandardPicker()->GetTop(), 159);
  EXPECT_EQ(multi.GetHeight(), 182);
}

TEST(QELColorPickers, ComboDropDownHandsOverTheColour)
{
  TQELLinuxControl form;
  form.SetBounds(0, 0, 400, 300);
  stdc::TQELColorComboBox combo;
  combo.SetParent(&form);
  combo.SetBounds(10, 10, 110, 21);
  int selects = 0;
  combo.OnSelect = [&](TObject*) { ++selects; };
  EXPECT_EQ(combo.GetColor().ColorType, cpk::exctUnassigned);

  // Open, click red in the standard row.
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  auto* drop = dynamic_cast<stdc::TQELColorPickerDropDown*>(combo.GetDropDown());
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(combo.GetState(), stdc::xbcsClicked);
  EXPECT_TRUE(drop->Focused());
  EXPECT_EQ(drop->GetLeft(), 10);
  EXPECT_EQ(drop->GetTop(), 32);
  EXPECT_EQ(drop->GetWidth(), 182);
  EXPECT_EQ(drop->GetHeight(), 179);
  ColClick(*drop, 1 + 20 + 7, 159 + 9);  // closes and releases the drop-down
  EXPECT_EQ(combo.GetDropDown(), nullptr);
  EXPECT_TRUE(combo.Focused());
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(combo.GetCanceled());
  EXPECT_EQ(combo.GetColorRGB(), 0xFF0000u);
  TColPngImage img = ColPaintToPng(combo, "combo-red");
  EXPECT_EQ(img.At(20, 10), 0xFF0000u);

  // Escape: closed, cancelled, colour kept.
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  ASSERT_NE(combo.GetDropDown(), nullptr);
  combo.GetDropDown()->HandleKeyDown(stdc::kVkEscape, 0);
  EXPECT_EQ(combo.GetDropDown(), nullptr);
  EXPECT_TRUE(combo.GetCanceled());
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(combo.GetColorRGB(), 0xFF0000u);

  // A second click on the combo: closed without a result.
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  drop = dynamic_cast<stdc::TQELColorPickerDropDown*>(combo.GetDropDown());
  ASSERT_NE(drop, nullptr);
  drop->HandleMouseMove(0, 1 + 74 + 7, 40 + 27 + 7);
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  EXPECT_EQ(combo.GetDropDown(), nullptr);
  EXPECT_EQ(combo.GetState(), stdc::xbcsHoover);
  EXPECT_EQ(selects, 1);

  // The title row of the drop-down: automatic.
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  ASSERT_NE(combo.GetDropDown(), nullptr);
  combo.GetDropDown()->HandleMouseDown(TQELLinuxMouseButton::Left, 0, 50, 5);
  EXPECT_EQ(selects, 2);
  EXPECT_EQ(combo.GetColor().ColorType, cpk::exctAuto);
  combo.ReleaseClosedDropDown();
  img = ColPaintToPng(combo, "combo-auto");
  EXPECT_EQ(img.At(6, 10), 0xFFFFFFu);

  // RGB in, RGB out, no repaint needed.
  combo.SetColotRGB(0x00FF00);
  EXPECT_EQ(combo.GetColor().ColorType, cpk::exctRgb);
  EXPECT_EQ(combo.GetColorRGB(), 0x00FF00u);
}

TEST(QELColorPickers, ComboButtonHasFourLooks)
{
  stdc::TQELColorComboBox combo;
  auto face = [&](const char* AName) { return ColPaintToPng(combo, AName).At(combo.GetWidth() - 16, 3); };
  const uint32_t normal = face("normal");
  combo.MouseEnter();
  EXPECT_EQ(combo.GetState(), stdc::xbcsHoover);
  const uint32_t hot = face("hot");
  combo.MouseLeave();
  EXPECT_EQ(combo.GetState(), stdc::xbcsNormal);
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  EXPECT_EQ(combo.GetState(), stdc::xbcsClicked);
  const uint32_t pressed = face("pressed");
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  combo.SetEnabled(false);
  EXPECT_EQ(combo.GetState(), stdc::xbcsDisabled);
  const uint32_t disabled = face("disabled");
  const std::vector<uint32_t> looks = {normal, hot, pressed, disabled};
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
  // A disabled combo does not open.
  combo.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 100, 10);
  EXPECT_EQ(combo.GetDropDown(), nullptr);
}

// On a form, with the form's own input routing and painting: the drop-down
// shows over the form, a click on one of its swatches reaches the picker
// inside it, and the combo takes the colour.
TEST(QELColorPickers, ComboOnAFormTakesAColourFromItsDropDown)
{
  TForm form;
  form.SetBounds(0, 0, 300, 260);
  auto* combo = new stdc::TQELColorComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(20, 10, 110, 21);
  int selects = 0;
  combo->OnSelect = [&](TObject*) { ++selects; };
  form.InputMouseMove(0, 60, 20);
  EXPECT_EQ(combo->GetState(), stdc::xbcsHoover);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, 60, 20);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, 60, 20);
  ASSERT_NE(combo->GetDropDown(), nullptr);
  // The drop-down's top-left corner is at 20, 32 on the form; the theme
  // picker at 1, 40 inside it: accent 2, lighter 60% (column 5, row 1).
  const int x = 20 + 1 + 2 + 5 * 18 + 7, y = 32 + 40 + 27 + 14 + 7;
  TQELLinuxDC& surface = form.RenderSurface();
  EXPECT_EQ(surface.GetPixel(x, y), QELPickerCanvas::SwapRB(0xF9CAAB));
  form.InputMouseMove(0, x, y);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
  EXPECT_EQ(combo->GetDropDown(), nullptr);
  EXPECT_EQ(selects, 1);
  EXPECT_TRUE(cpk::Xc12ColorsEqual(combo->GetColor(), ColThemeColor(cpk::cscAccent2, 0.6)));
  EXPECT_EQ(form.RenderSurface().GetPixel(30, 20), QELPickerCanvas::SwapRB(0xF9CAAB)) << "the combo shows it";
}
