/*
 * Implements a combo box that opens a window below itself, a colour-choosing version of it, a
 * painter for cell border lines, and two controls for choosing cell borders and line styles.
 * Closing a drop-down is driven by focus: the window stores its result and gives the focus back,
 * and the combo then collects the result and retires the window. The border picker keeps a list of
 * lines whose geometry follows its size and style; clicks on the preview and on attached buttons
 * change that list, and painting walks it. The style picker keeps a fixed table of fourteen styles
 * addressed by index. Both pickers draw through the same border painter, so a style looks alike in
 * each.
 */
#include "QEL/editorui/QELStdComponentsVcl.h"

#include <utility>

namespace QELStdComponentsVcl {

using QELColorPickerVcl::ecpmExcel2007Standard;
using QELColorPickerVcl::ecpmExcel2007Theme;
using QELColorPickerVcl::ecpmExcel2007ThemeCompact;
using QELColorPickerVcl::exctAuto;
using QELColorPickerVcl::exctUnassigned;
using QELColorPickerVcl::PaintColorPanel;
using QELColorPickerVcl::RGBColorToXc12;
using QELColorPickerVcl::Xc12AutomaticColor;
using QELColorPickerVcl::Xc12ColorsEqual;
using QELColorPickerVcl::Xc12ColorToRGB;
using QELPickerCanvas::SwapRB;

// ---- TQELDropDownWin -------------------------------------------------------------------------

TQELDropDownWin::TQELDropDownWin(TComponent* AOwner) : TQELLinuxControl(AOwner) {}

TQELDropDownWin::~TQELDropDownWin() = default;

void TQELDropDownWin::ReturnFocus()
{
  // Giving the combo the focus is what closes the window, through
  // TQELWindowComboBox::FocusReceived. FCombo is null before the window is attached and after it
  // is closed, and then this does nothing.
  if (FCombo) FCombo->SetFocus();
}

void TQELDropDownWin::KeyDown(uint16_t AKey, uint32_t)
{
  if (AKey != kVkEscape) return;
  // The flag has to be set before the focus moves, because the combo copies it into FCanceled
  // while it closes the window.
  FCancel = true;
  ReturnFocus();
}

void TQELDropDownWin::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t)
{
  ReturnFocus();
}

void TQELDropDownWin::FocusLost()
{
  ReturnFocus();
}

void TQELDropDownWin::Paint()
{
  TQELPickerCanvas c(GetCanvas());
  c.SetPenWidth(1);
  c.SetPenColor(0);
  c.SetBrushColor(0xFFFFFF);
  c.Rectangle(0, 0, GetWidth(), GetHeight());
}

// ---- TQELWindowComboBox ---------------------------------------------------------------------

TQELWindowComboBox::TQELWindowComboBox(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 110, 21);
  FState = xbcsNormal;
}

TQELWindowComboBox::~TQELWindowComboBox()
{
  // The flag keeps FocusReceived from running the close-up steps if destroying the window sends
  // the focus back to a combo that is itself going away.
  FIsDestroyingDropdown = true;
  FDropDown.reset();
  FClosedDropDown.reset();
}

void TQELWindowComboBox::SetEnabled(bool AValue)
{
  TQELLinuxControl::SetEnabled(AValue);
  FState = AValue ? xbcsNormal : xbcsDisabled;
  Repaint();
}

void TQELWindowComboBox::MouseEnter()
{
  // Hover is entered from the normal state alone, so a disabled or pressed combo keeps its look
  // when the pointer comes in.
  if (FState == xbcsNormal) FState = xbcsHoover;
  Repaint();
}

void TQELWindowComboBox::MouseLeave()
{
  TQELLinuxControl::MouseLeave();
  // A pressed state survives the pointer leaving, which keeps the button drawn as pressed while
  // the drop-down is open.
  if (FState == xbcsHoover) FState = xbcsNormal;
  Repaint();
}

void TQELWindowComboBox::MouseMove(uint16_t, int32_t, int32_t)
{
  // Restores the hover look when the state fell back to normal with the pointer still inside, as
  // FocusLost does.
  if (FState == xbcsNormal) MouseEnter();
}

std::unique_ptr<TQELDropDownWin> TQELWindowComboBox::CreateDropDown()
{
  return std::make_unique<TQELDropDownWin>();
}

void TQELWindowComboBox::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t)
{
  // Frees the window that FocusReceived put aside at the last close. That window could not be
  // freed there, since one of its own handlers might still have been on the call stack.
  FClosedDropDown.reset();
  if (!GetEnabled()) return;
  if (FDropDown) {
    // A second click closes the drop-down and drops its result.
    FIsDestroyingDropdown = true;
    FDropDown.reset();
    FIsDestroyingDropdown = false;
    FState = xbcsHoover;
  } else {
    FDropDown = CreateDropDown();
    if (FDropDown) {
      FDropDown->SetParent(GetParent());
      FDropDown->FCombo = this;
      // A window that set its own size in its constructor, as the colour drop-down does, keeps it;
      // one without a size gets 150 by 150.
      int32_t w = FDropDown->GetWidth() > 0 ? FDropDown->GetWidth() : 150;
      int32_t h = FDropDown->GetHeight() > 0 ? FDropDown->GetHeight() : 150;
      // The window shares the combo's parent, so both use the same coordinates. A combo at top 10
      // with height 21 gets its window at top 32, one pixel below its lower edge.
      FDropDown->SetBounds(GetLeft(), GetTop() + GetHeight() + 1, w, h);
      FDropDown->Repaint();
      FDropDown->SetFocus();
      // Set after SetFocus, because the combo's own FocusLost puts the state back to normal when
      // the focus moves to the window.
      FState = xbcsClicked;
    }
  }
  Repaint();
}

void TQELWindowComboBox::FocusReceived()
{
  if (FDropDown && !FIsDestroyingDropdown) {
    // FCancel and the result are read while FDropDown still points to the window. CloseUp runs
    // after the pointer has moved to FClosedDropDown, so its handlers see no open window.
    FCanceled = FDropDown->FCancel;
    BeforeCloseUp();
    // The drop-down may be running one of its handlers (it gave the focus
    // back): it is hidden now and freed later.
    FClosedDropDown = std::move(FDropDown);
    // FDropDown is already empty here, so if hiding the window brings the focus back once more,
    // the nested FocusReceived skips this block. Clearing FCombo then turns later ReturnFocus
    // calls from the hidden window into no-ops.
    FClosedDropDown->SetVisible(false);
    FClosedDropDown->SetParent(nullptr);
    FClosedDropDown->FCombo = nullptr;
    CloseUp();
  }
  FState = xbcsHoover;
  Repaint();
}

void TQELWindowComboBox::FocusLost()
{
  FState = GetEnabled() ? xbcsNormal : xbcsDisabled;
  Repaint();
}

void PaintComboButton(TQELPickerCanvas& ACanvas, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                      TQELComboState AState)
{
  // Face, frame and arrow colours of each state (0x00RRGGBB).
  struct TLook {
    uint32_t Face, Frame, Arrow;
  };
  static constexpr TLook looks[4] = {
      {0xF4F4F4, 0xBFBFBF, 0xA0A0A0},  // disabled
      {0xE8E8E8, 0xACACAC, 0x404040},  // normal
      {0xE5F1FB, 0x3C7FB1, 0x000000},  // hot
      {0xC4E0F7, 0x2C628B, 0x000000},  // pressed
  };
  // The state value is the row number, so the table must keep the order of the enumeration. A
  // value above xbcsClicked is drawn as normal.
  const TLook& look = looks[AState <= xbcsClicked ? AState : xbcsNormal];
  ACanvas.SetPenWidth(1);
  // The table holds red in the high byte while the canvas wants it in the low byte, so 0x3C7FB1 is
  // passed on as 0xB17F3C.
  ACanvas.SetPenColor(SwapRB(look.Frame));
  ACanvas.SetBrushColor(SwapRB(look.Face));
  ACanvas.Rectangle(ALeft, ATop, ARight, ABottom);
  // A down arrow of four rows (7, 5, 3, 1 pixels), centred; pressed moves
  // it one pixel down and right.
  int32_t shift = AState == xbcsClicked ? 1 : 0;
  int32_t cx = (ALeft + ARight) / 2 + shift, cy = (ATop + ABottom) / 2 - 2 + shift;
  ACanvas.SetPenColor(SwapRB(look.Arrow));
  // Each row starts one pixel further right and ends one pixel earlier. Row 0 runs from cx - 3 to
  // cx + 4, which is 7 pixels because the end point is not drawn; row 3 runs from cx to cx + 1, a
  // single pixel.
  for (int32_t r = 0; r < 4; ++r) {
    ACanvas.MoveTo(cx - 3 + r, cy + r);
    ACanvas.LineTo(cx + 4 - r, cy + r);
  }
}

void TQELWindowComboBox::Paint()
{
  TQELPickerCanvas c(GetCanvas());
  int32_t w = GetWidth(), h = GetHeight();
  c.SetPenWidth(1);
  c.SetPenColor(SwapRB(0xC0C0C0));
  c.SetBrushColor(0xFFFFFF);
  c.Rectangle(0, 0, w, h);
  if (Focused()) c.DrawFocusRect(2, 2, w - 20, h - 2);
  // The button takes the 17 pixels inside the right frame: with a width of 110 it spans 92 to 109.
  // The focus rectangle ends at 90 and stays clear of it.
  PaintComboButton(c, w - 18, 1, w - 1, h - 1, FState);
}

// ---- TQELColorPickerDropDown ------------------------------------------------------------------

TQELColorPickerDropDown::TQELColorPickerDropDown(TComponent* AOwner) : TQELDropDownWin(AOwner)
{
  FTitleHeight = 20;
  FSelColor.ColorType = exctUnassigned;
  FCPTheme = std::make_unique<TQELColorPicker>();
  FCPTheme->SetColorMode(ecpmExcel2007ThemeCompact);
  // Two title strips of FTitleHeight lie above the theme picker, which therefore starts at 40. The
  // upper one is the "automatic" area that MouseDown tests for, and a third strip separates the
  // theme picker from the standard one.
  FCPTheme->SetBounds(1, 2 * FTitleHeight, FCPTheme->GetWidth(), FCPTheme->GetHeight());
  FCPTheme->OnClick = [this](TObject* s) { ThemeColorClicked(s); };
  FCPStandard = std::make_unique<TQELColorPicker>();
  FCPStandard->SetColorMode(ecpmExcel2007Standard);
  FCPStandard->SetBounds(1, FCPTheme->GetTop() + FCPTheme->GetHeight() + FTitleHeight, FCPStandard->GetWidth(),
                         FCPStandard->GetHeight());
  FCPStandard->SetLinkedPicker(FCPTheme.get());
  FCPStandard->OnClick = [this](TObject* s) { StandardColorClicked(s); };
  FCPTheme->SetParent(this);
  FCPStandard->SetParent(this);
  // The window is sized from the standard picker, which is the lowest child, so this has to come
  // after both pickers are placed. The extra 2 pixels leave room for the frame drawn by the base
  // Paint.
  SetBounds(GetLeft(), GetTop(), FCPStandard->GetWidth() + 2, FCPStandard->GetTop() + FCPStandard->GetHeight() + 2);
}

TQELColorPickerDropDown::~TQELColorPickerDropDown()
{
  // The standard picker was given a pointer to the theme picker in the constructor, so it is
  // destroyed first.
  FCPStandard.reset();
  FCPTheme.reset();
}

bool TQELColorPickerDropDown::GetCompact() const
{
  return FCPTheme->GetColorMode() == ecpmExcel2007ThemeCompact;
}

void TQELColorPickerDropDown::SetCompact(bool AValue)
{
  if (AValue == GetCompact()) return;
  FCPTheme->SetColorMode(AValue ? ecpmExcel2007ThemeCompact : ecpmExcel2007Theme);
}

void TQELColorPickerDropDown::SetColor(const TXc12Color& AColor)
{
  // Marks the colour in the theme picker but leaves FSelColor unassigned, so closing the window
  // without a click still counts as no choice.
  FCPTheme->FindAndSelect(AColor);
}

void TQELColorPickerDropDown::StandardColorClicked(TObject*)
{
  // The colour must be stored before ReturnFocus, since the combo reads the selection during that
  // call. The same order holds for the theme picker and the automatic strip.
  FSelColor = FCPStandard->GetExcelColor();
  ReturnFocus();
}

void TQELColorPickerDropDown::ThemeColorClicked(TObject*)
{
  FSelColor = FCPTheme->GetExcelColor();
  ReturnFocus();
}

void TQELColorPickerDropDown::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  // The pickers get the press first. If neither takes it, a press in the top 20 pixels chooses the
  // automatic colour, and one elsewhere leaves the window open, because the base handler that
  // gives the focus back is not called.
  if (FCPTheme && FRouter.Down(Pickers(), AButton, AShift, AX, AY)) return;
  if (AY < FTitleHeight) {
    FSelColor = Xc12AutomaticColor();
    ReturnFocus();
  }
}

void TQELColorPickerDropDown::MouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FCPTheme) FRouter.Move(Pickers(), AShift, AX, AY);
}

void TQELColorPickerDropDown::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  // A swatch click may close (and release) this window: nothing after it.
  if (FCPTheme) FRouter.Up(Pickers(), AButton, AShift, AX, AY);
}

void TQELColorPickerDropDown::Paint()
{
  TQELDropDownWin::Paint();
  if (!FCPTheme || !FCPStandard) return;
  TQELPickerCanvas c(GetCanvas());
  PaintColorPanel(c, GetWidth(), FCPStandard->GetTop(), FCPTheme->GetExcelColor().ColorType == exctAuto);
}

// ---- TQELColorComboBox ------------------------------------------------------------------------

TQELColorComboBox::TQELColorComboBox(TComponent* AOwner) : TQELWindowComboBox(AOwner)
{
  FColor.ColorType = exctUnassigned;
  FSelColor.ColorType = exctUnassigned;
}

TQELColorComboBox::~TQELColorComboBox()
{
  OnSelect = nullptr;
}

void TQELColorComboBox::SetColor(const TXc12Color& AValue)
{
  FColor = AValue;
  Repaint();
}

uint32_t TQELColorComboBox::GetColorRGB() const
{
  return Xc12ColorToRGB(FColor, 0);
}

void TQELColorComboBox::SetColotRGB(uint32_t AValue)
{
  FColor = RGBColorToXc12(AValue);
}

std::unique_ptr<TQELDropDownWin> TQELColorComboBox::CreateDropDown()
{
  return std::make_unique<TQELColorPickerDropDown>();
}

void TQELColorComboBox::BeforeCloseUp()
{
  // Runs while FDropDown is still set. Each opening creates a new window whose selection starts as
  // unassigned, so a choice from an earlier opening is overwritten here.
  if (auto* d = dynamic_cast<TQELColorPickerDropDown*>(FDropDown.get())) FSelColor = d->GetSelectedColor();
}

void TQELColorComboBox::CloseUp()
{
  // Unassigned means that nothing was picked, for example after Escape; the old colour stays and
  // OnSelect is not raised. The automatic colour has its own type, exctAuto, and does pass this
  // test.
  if (FSelColor.ColorType == exctUnassigned) return;
  FColor = FSelColor;
  if (OnSelect) OnSelect(this);
}

void TQELColorComboBox::Paint()
{
  TQELWindowComboBox::Paint();
  if (FColor.ColorType == exctUnassigned) return;
  TQELPickerCanvas c(GetCanvas());
  int32_t w = GetWidth(), h = GetHeight();
  c.SetPenWidth(1);
  if (FColor.ColorType == exctAuto) {
    c.SetPenColor(0);
    c.SetBrushColor(0xFFFFFF);
    // The right edge at w - 22 keeps the swatch off the button, which begins at w - 18.
    c.Rectangle(4, 4, w - 22, h - 4);
    c.SetFontColor(0);
    c.TextOut(8, 4, u"Automatic");
  } else {
    uint32_t col = SwapRB(FColor.ARGB);
    c.SetPenColor(col);
    c.SetBrushColor(col);
    c.Rectangle(4, 4, w - 22, h - 4);
  }
}

// ---- Border line painter -----------------------------------------------------------------------

TQELBorderPen QELBorderLinePen(TXc12CellBorderStyle AStyle)
{
  TQELBorderPen p;
  switch (AStyle) {
    case cbsThin:
    case cbsDouble:
      p.Width = 1;
      break;
    case cbsMedium:
      p.Width = 2;
      break;
    case cbsThick:
      p.Width = 3;
      break;
    case cbsDashed:
      p.Width = 1;
      p.Dashes = {3, 1};
      break;
    case cbsDotted:
      p.Width = 1;
      p.Dashes = {2, 2};
      break;
    case cbsHair:
      p.Width = 1;
      p.Dashes = {1, 1};
      break;
    case cbsMediumDashed:
      p.Width = 2;
      p.Dashes = {9, 3};
      break;
    case cbsDashDot:
      p.Width = 1;
      p.Dashes = {9, 3, 3, 3};
      break;
    case cbsMediumDashDot:
      p.Width = 2;
      p.Dashes = {9, 3, 3, 3};
      break;
    case cbsDashDotDot:
      p.Width = 1;
      p.Dashes = {9, 3, 3, 3, 3, 3};
      break;
    case cbsMediumDashDotDot:
      p.Width = 2;
      p.Dashes = {9, 3, 3, 3, 3, 3};
      break;
    case cbsSlantedDashDot:
      p.Width = 1;
      // Both patterns repeat after 18 units (11+1+5+1 and 10+2+4+2), so the two strokes stay in
      // step along the whole line. The second has dashes one unit shorter and is drawn one pixel
      // beside the first, which gives the slanted ends.
      p.Dashes = {11, 1, 5, 1};
      p.SecondDashes = {10, 2, 4, 2};
      break;
    case cbsNone:
    default:
      break;
  }
  return p;
}

void QELPaintBorderLine(TQELPickerCanvas& ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2,
                        TXc12CellBorderStyle AStyle, uint32_t AColor)
{
  TQELBorderPen pen = QELBorderLinePen(AStyle);
  if (pen.Width <= 0) return;
  // Callers pass the ARGB field of a colour; the alpha byte is dropped and red and blue are
  // exchanged for the canvas.
  uint32_t col = SwapRB(AColor & 0xFFFFFF);
  // Decides on which axis the extra strokes are shifted, so that they lie beside the line and not
  // along it.
  bool vertical = AX1 == AX2;
  if (AStyle == cbsDouble) {
    if (vertical) {
      // A double line is two one-pixel strokes around an empty centre: for x = 75 they are drawn
      // at 74 and 76.
      ACanvas.StyledLine(AX1 - 1, AY1, AX2 - 1, AY2, 1, col, pen.Dashes);
      ACanvas.StyledLine(AX1 + 1, AY1, AX2 + 1, AY2, 1, col, pen.Dashes);
    } else {
      ACanvas.StyledLine(AX1, AY1 - 1, AX2, AY2 - 1, 1, col, pen.Dashes);
      ACanvas.StyledLine(AX1, AY1 + 1, AX2, AY2 + 1, 1, col, pen.Dashes);
    }
    return;
  }
  ACanvas.StyledLine(AX1, AY1, AX2, AY2, pen.Width, col, pen.Dashes);
  if (!pen.SecondDashes.empty()) {
    if (vertical)
      ACanvas.StyledLine(AX1 + 1, AY1, AX2 + 1, AY2, pen.Width, col, pen.SecondDashes);
    else
      ACanvas.StyledLine(AX1, AY1 + 1, AX2, AY2 + 1, pen.Width, col, pen.SecondDashes);
  }
}

// ---- TQELCellBorderPicker -----------------------------------------------------------------------

TQELCellBorderPicker::TQELCellBorderPicker(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  FSampleText = u"Text";
  FMargin1 = 5;
  FMargin2 = 10;
  FBorderStyle = cbsMedium;
  FBorderColor = RGBColorToXc12(0);
  // Sizes the control before FReady is set, so no lines are computed yet. SetStyle below does the
  // first calculation, once the margins and the style are known.
  TQELLinuxControl::SetBounds(0, 0, 150, 100);
  FReady = true;
  SetStyle(xcbpsArea);
}

TQELCellBorderPicker::~TQELCellBorderPicker()
{
  OnSelect = nullptr;
  // The buttons are not owned: they keep no handler that reaches a freed
  // picker.
  for (TButton*& b : FButtons) {
    // The slot is emptied before the release because ReleaseButton leaves alone a button that is
    // still found in a slot. A button held in two slots is thus detached when the last of them is
    // cleared.
    TButton* old = b;
    b = nullptr;
    ReleaseButton(old);
  }
  for (TButton*& b : FBtnPreset) {
    TButton* old = b;
    b = nullptr;
    ReleaseButton(old);
  }
}

void TQELCellBorderPicker::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  // The button is being destroyed, so its slots are just cleared and nothing more is called on it.
  for (TButton*& b : FButtons)
    if (b == AComponent) b = nullptr;
  for (TButton*& b : FBtnPreset)
    if (b == AComponent) b = nullptr;
}

void TQELCellBorderPicker::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  TQELLinuxControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FReady) CalcLines();
}

void TQELCellBorderPicker::SetStyle(TXBookCellBorderPickerStyle AValue)
{
  FStyle = AValue;
  CalcLines();
}

TButton* TQELCellBorderPicker::GetButton(int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < 8 ? FButtons[size_t(AIndex)] : nullptr;
}

void TQELCellBorderPicker::SetButton(int32_t AIndex, TButton* AButton)
{
  if (AIndex < 0 || AIndex >= 8) return;
  TButton* old = FButtons[size_t(AIndex)];
  // The new button is stored before the old one is released, so assigning the same button again
  // does not detach it. The handler is installed after the release, and the tag carries the slot
  // number that ButtonClick reads.
  FButtons[size_t(AIndex)] = AButton;
  ReleaseButton(old);
  if (AButton) {
    AButton->SetTag(AIndex);
    AButton->OnClick = [this](TObject* s) { ButtonClick(s); };
    AButton->FreeNotification(this);
  }
  EnableButtons();
}

TButton* TQELCellBorderPicker::GetButtonPreset(int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < 3 ? FBtnPreset[size_t(AIndex)] : nullptr;
}

void TQELCellBorderPicker::SetButtonPreset(int32_t AIndex, TButton* AButton)
{
  if (AIndex < 0 || AIndex >= 3) return;
  TButton* old = FBtnPreset[size_t(AIndex)];
  FBtnPreset[size_t(AIndex)] = AButton;
  ReleaseButton(old);
  if (AButton) {
    AButton->SetTag(AIndex);
    AButton->OnClick = [this](TObject* s) { ButtonPresetClick(s); };
    AButton->FreeNotification(this);
  }
  EnableButtons();
}

void TQELCellBorderPicker::ReleaseButton(TButton* AButton)
{
  // Detaches a button from the picker only when no slot of either array refers to it any more, so
  // callers must change the slot first.
  if (!AButton) return;
  for (TButton* b : FButtons)
    if (b == AButton) return;
  for (TButton* b : FBtnPreset)
    if (b == AButton) return;
  AButton->OnClick = nullptr;
  AButton->RemoveFreeNotification(this);
}

void TQELCellBorderPicker::EnableButtons()
{
  // A column here means cells stacked one above the other, so its inner line is horizontal; a row
  // has cells side by side and an inner vertical line. An area has both, a single cell neither.
  bool insideH = FStyle == xcbpsColumn || FStyle == xcbpsArea;
  bool insideV = FStyle == xcbpsRow || FStyle == xcbpsArea;
  for (int32_t i = 0; i < 8; ++i)
    if (FButtons[size_t(i)])
      FButtons[size_t(i)]->SetEnabled(i == xcbpsInsideHoriz ? insideH : (i == xcbpsInsideVert ? insideV : true));
  for (int32_t i = 0; i < 3; ++i)
    if (FBtnPreset[size_t(i)]) FBtnPreset[size_t(i)]->SetEnabled(i == 2 ? FStyle != xcbpsCell : true);
}

void TQELCellBorderPicker::CalcLines()
{
  const int32_t W = GetWidth(), H = GetHeight(), M = FMargin2;
  // With the default 150 by 100 and a margin of 10, TL is (9, 10), BR is (140, 90), ML is (9, 50)
  // and MT is (75, 10). The other points combine the same coordinates.
  const TQELLinuxPoint TL{M - 1, M}, TR{W - M, M}, BL{M - 1, H - M}, BR{W - M, H - M}, ML{M - 1, H / 2},
      MR{W - M, H / 2}, MT{W / 2, M}, MB{W / 2, H - M};
  // Six lines are common to all styles: left, top, bottom, right, inner horizontal and inner
  // vertical. Diagonals follow from index 6: two for a cell, four for a column or row, six for an
  // area.
  size_t count = FStyle == xcbpsCell ? 8 : (FStyle == xcbpsArea ? 12 : 10);
  FLines.resize(count);
  auto set = [this](size_t i, TQELLinuxPoint a, TQELLinuxPoint b, bool click) {
    FLines[i].Pt1 = a;
    FLines[i].Pt2 = b;
    FLines[i].CanClick = click;
  };
  set(0, TL, BL, true);
  set(1, TL, TR, true);
  set(2, BL, BR, true);
  set(3, TR, BR, true);
  set(4, ML, MR, FStyle == xcbpsColumn || FStyle == xcbpsArea);
  set(5, MT, MB, FStyle == xcbpsRow || FStyle == xcbpsArea);
  switch (FStyle) {
    case xcbpsCell:
      set(6, BL, TR, false);
      set(7, TL, BR, false);
      break;
    case xcbpsColumn:
      set(6, ML, TR, false);
      set(7, TL, MR, false);
      set(8, BL, MR, false);
      set(9, ML, BR, false);
      break;
    case xcbpsRow:
      set(6, BL, MT, false);
      set(7, TL, MB, false);
      set(8, MB, TR, false);
      set(9, MT, BR, false);
      break;
    case xcbpsArea:
      set(6, ML, MT, false);
      set(7, BL, TR, false);
      set(8, MB, MR, false);
      set(9, ML, MB, false);
      set(10, TL, BR, false);
      set(11, MT, MR, false);
      break;
  }
  // Each run clears the first six lines to cbsNone, so size and style must be settled before
  // borders are set. Diagonals cannot be clicked in the preview and get no click area.
  for (size_t i = 0; i < 6 && i < FLines.size(); ++i) {
    TQELCellBorderLine& l = FLines[i];
    l.Color = RGBColorToXc12(0);
    l.Style = cbsNone;
    // Widens the line by the margin on every side, which works because Pt1 is never right of or
    // below Pt2 in these six lines. The left line (9, 10)-(9, 90) gets the area (-1, 0)-(19, 100).
    l.Click = {l.Pt1.X - M, l.Pt1.Y - M, l.Pt2.X + M, l.Pt2.Y + M};
  }
  EnableButtons();
}

TQELCellBorderLine TQELCellBorderPicker::GetSides(int32_t AIndex) const
{
  // Reading with a bad index throws, and GetLineStyle and GetLineColor pass that on, whereas
  // SetLine and UpdateLine ignore one.
  if (AIndex < 0 || AIndex >= int32_t(FLines.size())) throw EQELBorderPickerError(u"Index out of range");
  return FLines[size_t(AIndex)];
}

TXc12CellBorderStyle TQELCellBorderPicker::GetLineStyle(int32_t AIndex) const
{
  return GetSides(AIndex).Style;
}

uint32_t TQELCellBorderPicker::GetLineColor(int32_t AIndex) const
{
  return Xc12ColorToRGB(GetSides(AIndex).Color, 0);
}

void TQELCellBorderPicker::SetLine(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= int32_t(FLines.size())) return;
  TQELCellBorderLine& l = FLines[size_t(AIndex)];
  l.Style = FBorderStyle;
  l.Color = FBorderColor;
  l.Changed = true;
  FChanged = true;
}

void TQELCellBorderPicker::UpdateLine(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= int32_t(FLines.size())) return;
  TQELCellBorderLine& l = FLines[size_t(AIndex)];
  // Works as a toggle: a line that already has the current style and colour is removed, any other
  // line takes them on.
  if (l.Style == FBorderStyle && Xc12ColorsEqual(l.Color, FBorderColor))
    l.Style = cbsNone;
  else
    SetLine(AIndex);
}

int32_t TQELCellBorderPicker::FindLine(int32_t AX, int32_t AY) const
{
  // Click areas overlap at the corners and the lowest index wins: (9, 10) lies in both the left
  // and the top area and gives 0, the left line.
  for (size_t i = 0; i < FLines.size(); ++i) {
    const TQELCellBorderLine& l = FLines[i];
    if (l.CanClick && AX >= l.Click.X1 && AX <= l.Click.X2 && AY >= l.Click.Y1 && AY <= l.Click.Y2)
      return int32_t(i);
  }
  return -1;
}

void TQELCellBorderPicker::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY)
{
  int32_t i = FindLine(AX, AY);
  if (i < 0) return;
  UpdateLine(i);
  Repaint();
  if (OnSelect) OnSelect(this);
}

void TQELCellBorderPicker::ButtonClick(TObject* ASender)
{
  auto* b = dynamic_cast<TQELLinuxControl*>(ASender);
  if (!b || b->GetTag() < 0 || b->GetTag() > 7) return;
  int32_t i = int32_t(b->GetTag());
  // Buttons 0 to 5 match lines of the same index. Buttons 6 and 7 stand for the rising and the
  // falling diagonal and change all lines of that direction, following the order set up in
  // CalcLines.
  if (i <= 5 || FStyle == xcbpsCell) {
    UpdateLine(i);
  } else if (FStyle == xcbpsColumn || FStyle == xcbpsRow) {
    UpdateLine(i);
    UpdateLine(i + 2);
  } else if (i == 6) {
    UpdateLine(6);
    UpdateLine(7);
    UpdateLine(8);
  } else if (i == 7) {
    UpdateLine(9);
    UpdateLine(10);
    UpdateLine(11);
  }
  Repaint();
  if (OnSelect) OnSelect(this);
}

void TQELCellBorderPicker::ButtonPresetClick(TObject* ASender)
{
  auto* b = dynamic_cast<TQELLinuxControl*>(ASender);
  if (!b) return;
  switch (b->GetTag()) {
    case 0:
      for (TQELCellBorderLine& l : FLines) {
        l.Style = cbsNone;
        l.Changed = true;
      }
      FChanged = true;
      break;
    case 1:
      for (int32_t i = 0; i < 4; ++i) SetLine(i);
      break;
    case 2:
      if (FStyle == xcbpsColumn || FStyle == xcbpsArea) SetLine(4);
      if (FStyle == xcbpsRow || FStyle == xcbpsArea) SetLine(5);
      break;
    default:
      break;
  }
  Repaint();
  if (OnSelect) OnSelect(this);
}

void TQELCellBorderPicker::Paint()
{
  TQELPickerCanvas c(GetCanvas());
  const int32_t W = GetWidth(), H = GetHeight(), M = FMargin2, M1 = FMargin1;
  c.SetPenWidth(1);
  c.SetPenColor(0);
  c.SetBrushColor(0xFFFFFF);
  c.Rectangle(0, 0, W, H);

  // The sample text at the centre of each preview cell.
  c.SetFontColor(0);
  const int32_t th = c.TextHeight(FSampleText), tw = c.TextWidth(FSampleText);
  auto text = [&](int32_t cx, int32_t y) { c.TextOut(cx - tw / 2, y, FSampleText); };
  // Centres lie at a half, a quarter and three quarters of the area inside the margins. For a
  // width of 150, cx is 75, x1 is 42 and x2 is 106. The y values already have half the text height
  // taken off; the helper takes off half the width.
  const int32_t cx = M + (W - 2 * M) / 2, cy = M + (H - 2 * M) / 2 - th / 2;
  const int32_t y1 = M + (H - 2 * M) / 4 - th / 2, y2 = M + (H - 2 * M) / 4 * 3 - th / 2;
  const int32_t x1 = M + (W - 2 * M) / 4, x2 = M + (W - 2 * M) / 4 * 3;
  switch (FStyle) {
    case xcbpsCell:
      text(cx, cy);
      break;
    case xcbpsColumn:
      text(cx, y1);
      text(cx, y2);
      break;
    case xcbpsRow:
      text(x1, cy);
      text(x2, cy);
      break;
    case xcbpsArea:
      text(x1, y1);
      text(x2, y1);
      text(x1, y2);
      text(x2, y2);
      break;
  }

  // Corner guide marks.
  c.SetPenColor(0);
  auto ell = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t ex, int32_t ey) {
    c.MoveTo(ax, ay);
    c.LineTo(bx, by);
    c.LineTo(ex, ey);
  };
  // Each mark is an angle in the strip between the two margins: at the top left it goes from (4,
  // 10) to (9, 10) and up to (9, 5), pointing at the corner from outside the frame.
  ell(M1 - 1, M, M - 1, M, M - 1, M1);
  ell(W - M1, M, W - M, M, W - M, M1);
  ell(M1 - 1, H - M, M - 1, H - M, M - 1, H - M1);
  ell(W - M1, H - M, W - M, H - M, W - M, H - M1);
  // Middle guide marks.
  auto stroke = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    c.MoveTo(ax, ay);
    c.LineTo(bx, by);
  };
  if (FStyle == xcbpsColumn || FStyle == xcbpsArea) {
    stroke(W / 2, M1, W / 2, M);
    stroke(W / 2 - M1, M, W / 2 + M1, M);
    stroke(W / 2, H - M1, W / 2, H - M);
    stroke(W / 2 - M1, H - M, W / 2 + M1, H - M);
  }
  if (FStyle == xcbpsRow || FStyle == xcbpsArea) {
    stroke(M1, H / 2, M - 1, H / 2);
    stroke(M - 1, H / 2 - M1, M - 1, H / 2 + M1);
    stroke(W - M1, H / 2, W - M, H / 2);
    stroke(W - M, H / 2 - M1, W - M, H / 2 + M1);
  }
  // Drawn last so that the borders cover the text and the guide marks.
  for (const TQELCellBorderLine& l : FLines)
    if (l.Style != cbsNone) QELPaintBorderLine(c, l.Pt1.X, l.Pt1.Y, l.Pt2.X, l.Pt2.Y, l.Style, l.Color.ARGB);
}

// ---- TQELCellBorderStylePicker ------------------------------------------------------------------

TQELCellBorderStylePicker::TQELCellBorderStylePicker(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  FMargin = 5;
  FLineCellHeight = 16;
  FLineColor = RGBColorToXc12(0);
  FSelected = 0;
  SetTabStop(true);
  // The height fits seven rows: 2 * 5 + 7 * 16 = 122. The base method is called directly, so the
  // cells are computed by the separate call below.
  TQELLinuxControl::SetBounds(0, 0, 110, 2 * FMargin + 7 * FLineCellHeight);
  CalcCells();
}

TQELCellBorderStylePicker::~TQELCellBorderStylePicker()
{
  OnSelect = nullptr;
}

void TQELCellBorderStylePicker::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  TQELLinuxControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  CalcCells();
}

void TQELCellBorderStylePicker::CalcCells()
{
  // FSelected is an index into this table, so changing the order changes the meaning of
  // SetSelectedIndex. Entries 0 to 6 fill the left column and 7 to 13 the right one.
  static constexpr TXc12CellBorderStyle styles[14] = {
      cbsNone,  cbsHair,           cbsDotted,        cbsDashDotDot,          cbsDashDot,
      cbsDashed, cbsThin,          cbsMediumDashDotDot, cbsSlantedDashDot,   cbsMediumDashDot,
      cbsMediumDashed, cbsMedium,  cbsThick,         cbsDouble};
  const int32_t W = GetWidth(), m = FMargin;
  // At width 110 a column is 45 wide: the left one spans 5 to 50, the right one 60 to 105. Index 9
  // is the third row on the right, from y = 37 to 53.
  const int32_t w = W / 2 - 2 * m;
  for (int32_t i = 0; i < 14; ++i) {
    int32_t k = i % 7;
    TXBookCellBorderStyle& s = FStyles[size_t(i)];
    s.Style = styles[i];
    s.Click.X1 = i < 7 ? m : W - m - w;
    s.Click.X2 = i < 7 ? m + w : W - m;
    s.Click.Y1 = m + k * FLineCellHeight;
    s.Click.Y2 = m + (k + 1) * FLineCellHeight;
  }
}

void TQELCellBorderStylePicker::SetLineStyle(TXc12CellBorderStyle AValue)
{
  // OnSelect is raised only if the selection really changes, and a style that is not in the table
  // is ignored.
  for (int32_t i = 0; i < 14; ++i)
    if (FStyles[size_t(i)].Style == AValue) {
      if (i != FSelected) {
        FSelected = i;
        Repaint();
        if (OnSelect) OnSelect(this);
      }
      return;
    }
}

void TQELCellBorderStylePicker::SetSelectedIndex(int32_t AValue)
{
  // Unlike SetLineStyle, this changes the selection without raising OnSelect.
  if (AValue < 0 || AValue > 13 || AValue == FSelected) return;
  FSelected = AValue;
  Repaint();
}

void TQELCellBorderStylePicker::SetLineColor(const TXc12Color& AValue)
{
  FLineColor = AValue;
  Repaint();
}

bool TQELCellBorderStylePicker::WantSpecialKey(uint16_t AKey)
{
  // Must name the same keys that KeyDown handles.
  return AKey == kVkLeft || AKey == kVkUp || AKey == kVkRight || AKey == kVkDown;
}

void TQELCellBorderStylePicker::KeyDown(uint16_t AKey, uint32_t)
{
  // Moves along the table and wraps at both ends, 13 to 0 and 0 to 13. Down from index 6, the
  // bottom of the left column, goes to 7, the top of the right one.
  if (AKey == kVkRight || AKey == kVkDown)
    FSelected = FSelected >= 13 ? 0 : FSelected + 1;
  else if (AKey == kVkLeft || AKey == kVkUp)
    FSelected = FSelected <= 0 ? 13 : FSelected - 1;
  else
    return;
  Repaint();
}

void TQELCellBorderStylePicker::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY)
{
  SetFocus();
  // Neighbouring rows share their border pixel, since both edges are inclusive: y = 21 lies in
  // rows 0 and 1. The loop stops at the first match, so the upper row gets it.
  for (const TXBookCellBorderStyle& s : FStyles)
    if (AX >= s.Click.X1 && AX <= s.Click.X2 && AY >= s.Click.Y1 && AY <= s.Click.Y2) {
      SetLineStyle(s.Style);
      break;
    }
  Repaint();
}

void TQELCellBorderStylePicker::Paint()
{
  TQELPickerCanvas c(GetCanvas());
  c.SetPenWidth(1);
  c.SetPenColor(0);
  c.SetBrushColor(0xFFFFFF);
  c.Rectangle(0, 0, GetWidth(), GetHeight());
  c.SetFontColor(0);
  for (int32_t i = 0; i < 14; ++i) {
    const TXBookCellBorderStyle& s = FStyles[size_t(i)];
    // Lines are drawn through the middle of the cell; the first row, from 5 to 21, has it at 13.
    int32_t mid = s.Click.Y1 + (s.Click.Y2 - s.Click.Y1) / 2;
    if (s.Style == cbsNone)
      c.TextOut(s.Click.X1 + 4, mid - c.TextHeight(u"None") / 2, u"None");
    else
      QELPaintBorderLine(c, s.Click.X1, mid, s.Click.X2, mid, s.Style, FLineColor.ARGB);
    // The frame reaches 2 pixels past the cell on both sides. At width 110 that gives 3 to 52 and
    // 58 to 107, so the columns do not touch.
    if (i == FSelected) c.DrawFocusRect(s.Click.X1 - 2, s.Click.Y1, s.Click.X2 + 2, s.Click.Y2);
  }
}

}  // namespace QELStdComponentsVcl
