// The ribbon's drop-downs (list box, font list, colour picker), the hover
// list they share with the application menu, and the application menu with
// its recent-file list.
#include "QEL/editorui/QELRibbon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "Platform/Actions.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/editor/QELActionsBase.h"
#include "QEL/editorui/QELActions.h"

namespace {

namespace RC = QELRibbonColors;

constexpr uint32_t kDropLeftFlags = TQELLinuxDC::DT_LEFT | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE |
                                    TQELLinuxDC::DT_NOPREFIX;

// The background mode is transparent so the row fill painted beforehand stays visible behind the
// letters. DT_NOPREFIX is added for every caller, so an ampersand in a font or file name is drawn
// as it stands.
void DropText(TQELLinuxDC* ACanvas, const std::u16string& S, TQELLinuxRect R, uint32_t AColor, uint32_t AFlags)
{
  ACanvas->SetBkMode(TQELLinuxDC::TRANSPARENT);
  ACanvas->SetTextColor(AColor);
  ACanvas->DrawText(S, R, AFlags | TQELLinuxDC::DT_NOPREFIX);
}

// The filled right arrow in the middle of a rectangle.
void DropRightArrow(TQELLinuxDC* ACanvas, const TQELLinuxRect& R, uint32_t AColor)
{
  // For a square from 0 to 20 the centre is (10, 10) and the corners are (10, 7), (13, 10) and
  // (10, 13).
  const int32_t cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  ACanvas->SetPen(TQELLinuxPenStyle::Solid, 1, AColor);
  ACanvas->SetBrush(true, AColor);
  ACanvas->Polygon({{cx, cy - 3}, {cx + 3, cy}, {cx, cy + 3}});
}

// An image of the list centred in a square cell (nothing for an index the
// list does not hold).
void DropImage(TQELLinuxDC* ACanvas, TImageList* AImages, int32_t AIndex, const TQELLinuxRect& ACell)
{
  if (!AImages || AIndex < 0 || AIndex >= AImages->Count()) return;
  // Half of the spare room goes on each side: a 32 pixel image in a 40 pixel cell starts 4 pixels
  // in.
  const int32_t x = ACell.Left + (ACell.Right - ACell.Left - AImages->GetWidth()) / 2;
  const int32_t y = ACell.Top + (ACell.Bottom - ACell.Top - AImages->GetHeight()) / 2;
  AImages->Draw(ACanvas, x, y, AIndex, true);
}

// Takes the field by reference so that it ends up null as well as unregistered. The item
// destructors rely on this, because the registered callback captures the item.
void DropDetach(TAction*& AAction, const void* AReceiver)
{
  if (!AAction) return;
  AAction->RemoveChangeReceiver(AReceiver);
  AAction = nullptr;
}

// Points AField of AReceiver at AValue: the old action lets go, the new one
// reports its changes to AOnChange and tells the ribbon when it is freed.
void DropAttach(TAction*& AField, TAction* AValue, const void* AReceiver, TQELRibbon* ARibbon,
                const std::function<void()>& AOnChange)
{
  // Assigning the same action again does nothing, so the receiver is not registered twice and a
  // caption changed since then is kept.
  if (AValue == AField) return;
  DropDetach(AField, AReceiver);
  AField = AValue;
  if (!AField) return;
  AField->AddChangeReceiver(AReceiver, [AOnChange](TObject*) { AOnChange(); });
  if (ARibbon) ARibbon->FreeNotification(AField);
  // Runs the change handler once right away, so the item takes over the new action's caption and
  // image. Code that copies an item therefore has to mind the order of its setters.
  AOnChange();
}

// AControl is AOuter or one of its children (at any depth).
bool DropInside(const TQELLinuxControl* AOuter, const TQELLinuxControl* AControl)
{
  // Walks up the parent chain. A null on either side gives false, which lets NoteFocusBeforeDrop
  // ask about drop-downs that have not been created yet.
  for (const TQELLinuxControl* c = AControl; c; c = c->GetParent())
    if (c == AOuter) return true;
  return false;
}

// Counts a menu handler that runs, so that a menu closed from inside its own
// click is not freed under it.
class DropBusy {
 public:
  // Keeps a reference, so the counter must outlive this object. The destructor lowers it on every
  // way out of the handler, and nested handlers simply count higher.
  explicit DropBusy(int32_t& ACounter) : FCounter(ACounter) { ++FCounter; }
  ~DropBusy() { --FCounter; }
  DropBusy(const DropBusy&) = delete;
  DropBusy& operator=(const DropBusy&) = delete;

 private:
  int32_t& FCounter;
};

}  // namespace

// ============================================================================
// TQELRHooverListBox
// ============================================================================

TQELRHooverListBox::TQELRHooverListBox(TComponent* AOwner, TQELRibbon* ARibbon) : TListBox(AOwner), FRibbon(ARibbon)
{
  SetStyle(lbOwnerDrawFixed);
  OnDrawItem = [this](TQELLinuxControl*, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState) {
    DrawItem(AIndex, ARect, AState);
  };
}

TQELRHooverListBox::~TQELRHooverListBox()
{
  // The handler captures this object, so it is dropped before the base class is torn down.
  OnDrawItem = nullptr;
  QELLinuxKillTimer(this, kTimerId);
}

void TQELRHooverListBox::SetQELStyle(TQELRHooverListBoxStyle AValue)
{
  FQELStyle = AValue;
  Invalidate();
}

bool TQELRHooverListBox::GetTimerEnabled() const { return QELLinuxTimerRunning(this, kTimerId); }

void TQELRHooverListBox::SetTimerEnabled(bool AValue)
{
  if (AValue) QELLinuxSetTimer(this, kTimerId, kTimerInterval);
  else QELLinuxKillTimer(this, kTimerId);
}

// With no handler set the timer switches itself off. A handler has to stop it itself, as
// HandleSelectPage does.
void TQELRHooverListBox::Timer(uint32_t AId)
{
  if (AId != kTimerId) return;
  if (FTimerEvent) FTimerEvent();
  else SetTimerEnabled(false);
}

// Gives -1 outside the control, the row under the point, or the item count for a point below the
// last row. With top index 5, row height 20 and Y 45 the sum is 5 + 2 = 7: row 7 in a long list,
// but 6 in a list of six items, which callers read as "below the rows".
int32_t TQELRHooverListBox::RowAt(int32_t X, int32_t Y) const
{
  if (X < 0 || Y < 0 || X >= GetWidth() || Y >= GetHeight()) return -1;
  const int64_t i = int64_t(GetTopIndex()) + Y / std::max(GetItemHeight(), 1);
  return int32_t(std::min<int64_t>(i, const_cast<TQELRHooverListBox*>(this)->GetItems().Count()));
}

void TQELRHooverListBox::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  TListBox::MouseDown(AButton, AShift, X, Y);
  // Fires on the press, for any button and also off the rows, so the menu's handlers check the
  // hover row before they act.
  if (FClickEvent) FClickEvent(this);
}

void TQELRHooverListBox::MouseMove(uint16_t AShift, int32_t X, int32_t Y)
{
  TListBox::MouseMove(AShift, X, Y);
  const int32_t i = RowAt(X, Y);
  if (i < 0) return;
  const int32_t n = GetItems().Count();
  if (i < n) {
    const TQELLinuxRect r = ItemRect(i);
    const int32_t rowH = FRibbon ? FRibbon->FRowHeight : 0;
    // The split zone is the strip at the right edge that is one ribbon row wide: with a right edge
    // of 150 and a row height of 16 it begins at X 134.
    const bool split = X <= r.Right && r.Right - X <= rowH;
    if (i != FHooverItem) {
      // Stopping the timer and starting it again restarts the delay at each new row, so a pointer
      // sweeping over the menu does not refill the page for the rows it merely crosses.
      SetTimerEnabled(false);
      FHooverSplit = split;
      FHooverItem = i;
      Invalidate();
      if (FQELStyle == ahlbsMenu) SetTimerEnabled(true);
    } else if (split != FHooverSplit) {
      FHooverSplit = split;
      Invalidate();
    }
  } else if (n > 0) {
    // Below the last row nothing is hovered, and a page change still waiting on the timer is
    // called off.
    SetTimerEnabled(false);
    FHooverItem = -1;
    Invalidate();
  }
}

void TQELRHooverListBox::MouseLeave()
{
  TListBox::MouseLeave();
  // The timer is left alone here. If it fires later, HandleSelectPage finds no hover row and keeps
  // the page as it is.
  FHooverItem = -1;
  Invalidate();
}

void TQELRHooverListBox::FocusLost()
{
  TListBox::FocusLost();
  // The application menu sets FAppMenu on its two lists; a list without it needs nothing more
  // here. The close is posted, so the menu is not hidden in the middle of a focus change.
  if (!FAppMenu) return;
  // The focus went to a window that is not one of the menu's two lists.
  TQELLinuxControl* to = FocusedControl();
  if (to != FAppMenu->GetMenuList() && to != FAppMenu->GetPageList() && FRibbon) FRibbon->PostCloseAppMenu();
}

void TQELRHooverListBox::CancelMode()
{
  TListBox::CancelMode();
  if (FAppMenu && FAppMenu->GetVisible() && FRibbon) FRibbon->PostCloseAppMenu();
}

// Row height for the font list: the text height at size 12 plus a fifth, rounded, so 15 becomes
// 18. Height is zeroed so that Size decides. Without a canvas the result is 0.
int32_t TQELRHooverListBox::MeasureFontItem()
{
  TQELLinuxDC* c = GetCanvas();
  if (!c) return 0;
  TQELLinuxTextFont f = GetFont();
  f.Size = 12;
  f.Height = 0;
  c->SetTextFont(f);
  return int32_t(std::lround(c->TextHeight(u"Ag") * 1.2));
}

void TQELRHooverListBox::DrawItem(int32_t AIndex, TQELLinuxRect ARect, uint32_t AState)
{
  TQELLinuxDC* c = GetCanvas();
  if (!c || AIndex < 0 || AIndex >= GetItems().Count()) return;
  // The two menu styles paint the whole row themselves; the plain and font lists share the code
  // below.
  switch (FQELStyle) {
    case ahlbsMenu:
      DrawMenuItem(c, AIndex, ARect);
      return;
    case ahlbsMenuPage:
      DrawMenuPageItem(c, AIndex, ARect);
      return;
    case ahlbsNormal:
    case ahlbsFonts:
      break;
  }
  // The row state goes before the hover: with either of the two low bits set, the row is filled
  // with kDown even under the pointer.
  const uint32_t back = (AState & 3) ? RC::kDown : AIndex == FHooverItem ? RC::kHoover : GetColor();
  c->FillRect(ARect, back);
  TQELLinuxTextFont f = GetFont();
  // Each font is shown in its own typeface.
  if (FQELStyle == ahlbsFonts) f.Name = GetItems().GetStrings(AIndex);
  c->SetTextFont(f);
  const int32_t margin = FRibbon ? FRibbon->FTextMargin / 2 : 2;
  DropText(c, GetItems().GetStrings(AIndex), {ARect.Left + margin, ARect.Top, ARect.Right, ARect.Bottom}, RC::kText,
           kDropLeftFlags);
}

void TQELRHooverListBox::DrawMenuItem(TQELLinuxDC* ACanvas, int32_t AIndex, const TQELLinuxRect& ARect)
{
  ACanvas->FillRect(ARect, AIndex == FHooverItem ? RC::kHoover : GetColor());
  // The row's object is null once its item has been freed (see ForgetObject). The row then shows
  // only its text, without image, line or arrow.
  auto* item = dynamic_cast<TQELRibbonAppMenuItem*>(GetItems().GetObjects(AIndex));
  const int32_t h = ARect.Bottom - ARect.Top;
  // The image cell is as wide as the row is high. The text starts at its right edge with or
  // without an image, so the captions line up.
  const TQELLinuxRect cell{ARect.Left, ARect.Top, ARect.Left + h, ARect.Bottom};
  if (item && item->GetImageIndex() >= 0 && FRibbon)
    DropImage(ACanvas, FRibbon->GetLargeImages(), item->GetImageIndex(), cell);
  const TQELLinuxRect text{cell.Right, ARect.Top, ARect.Right, ARect.Bottom};
  if (item && item->GetSeparator()) {
    ACanvas->SetPen(TQELLinuxPenStyle::Solid, 1, RC::kLine);
    ACanvas->MoveTo(text.Left, ARect.Bottom - 1);
    ACanvas->LineTo(text.Right, ARect.Bottom - 1);
  }
  ACanvas->SetTextFont(GetFont());
  DropText(ACanvas, GetItems().GetStrings(AIndex), text, RC::kText, kDropLeftFlags);
  if (item && !item->GetShowMRU()) {
    // The arrow's square has the height of a ribbon row, centred in the taller menu row: 16 in a
    // row of 32 leaves 8 above and below.
    const int32_t s = FRibbon ? FRibbon->FRowHeight : h;
    const int32_t top = ARect.Top + (h - s) / 2;
    const TQELLinuxRect sq{ARect.Right - s, top, ARect.Right, top + s};
    // The darker square appears only while the pointer is in the split zone that MouseMove tracks,
    // which marks the arrow as a target of its own.
    if (item->GetIsSplit() && AIndex == FHooverItem && FHooverSplit) ACanvas->FillRect(sq, RC::kBack);
    DropRightArrow(ACanvas, sq, RC::kCaption);
  }
}

void TQELRHooverListBox::DrawMenuPageItem(TQELLinuxDC* ACanvas, int32_t AIndex, const TQELLinuxRect& ARect)
{
  ACanvas->FillRect(ARect, AIndex == FHooverItem ? RC::kHoover : GetColor());
  auto* sub = dynamic_cast<TQELRibbonAppSubMenuItem*>(GetItems().GetObjects(AIndex));
  TQELLinuxTextFont f = GetFont();
  // Rows from the recent-file list carry no sub item and are drawn as one plain line of text.
  if (!sub) {
    ACanvas->SetTextFont(f);
    DropText(ACanvas, GetItems().GetStrings(AIndex), ARect, RC::kText, kDropLeftFlags);
    return;
  }
  const int32_t h = ARect.Bottom - ARect.Top;
  // The caption starts half a text line down and the description one line below it: with a text
  // height of 12 they begin at 6 and 18. The description wraps and stays clear of the right
  // margin.
  const int32_t th = FRibbon ? FRibbon->FTextHeight : h / 4;
  const int32_t margin = FRibbon ? FRibbon->FTextMargin : 0;
  if (FRibbon)
    DropImage(ACanvas, FRibbon->GetLargeImages(), sub->GetImageIndex(),
              {ARect.Left, ARect.Top, ARect.Left + h, ARect.Bottom});
  f.Bold = true;
  ACanvas->SetTextFont(f);
  DropText(ACanvas, sub->GetCaption(), {ARect.Left + h, ARect.Top + th / 2, ARect.Right, ARect.Bottom}, RC::kText,
           TQELLinuxDC::DT_LEFT | TQELLinuxDC::DT_TOP | TQELLinuxDC::DT_SINGLELINE);
  f.Bold = false;
  ACanvas->SetTextFont(f);
  DropText(ACanvas, sub->GetDescription(),
           {ARect.Left + h, ARect.Top + th / 2 + th, ARect.Right - margin, ARect.Bottom}, RC::kText,
           TQELLinuxDC::DT_LEFT | TQELLinuxDC::DT_TOP | TQELLinuxDC::DT_WORDBREAK);
}

// ============================================================================
// TQELRListBox
// ============================================================================

void TQELRListBox::CloseList()
{
  // The next opening searches afresh.
  FTyped.clear();
  // Several paths can close the same list, such as a choice followed by the loss of focus; only
  // the first gets past this line.
  if (!GetVisible()) return;
  // Asked before Hide, which may take the focus away. If the user has already moved to another
  // control, the focus is left there.
  const bool hadKeys = Focused();
  Hide();
  if (FButton) FButton->SetChecked(false);
  // Cleared only while it still names this list's button, since another drop-down may have set it
  // to its own by now.
  if (FRibbon && FRibbon->FDropButton == FButton) FRibbon->FDropButton = nullptr;
  if (hadKeys && FRibbon) FRibbon->RestoreFocusAfterDrop();
}

void TQELRListBox::Choose()
{
  // Row and button are read before CloseList, and the button is notified through the local copy.
  // With nothing selected the list just closes.
  const int32_t i = GetItemIndex();
  TQELRibbonButton* button = FButton;
  // Closed first: the action may move the focus or open another list.
  CloseList();
  if (!button || i < 0 || i >= GetItems().Count()) return;
  // A copy: the action may fill the list again.
  const std::u16string text = GetItems().GetStrings(i);
  button->ListBoxClicked(i, text);
}

void TQELRListBox::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  // Choose works with the selected index and not with the clicked row, so the inherited handling
  // has to come first.
  TQELRHooverListBox::MouseDown(AButton, AShift, X, Y);
  if (AButton != TQELLinuxMouseButton::Left) return;
  // A click on a row chooses it; one below the rows only closes the list.
  const int32_t row = RowAt(X, Y);
  if (row >= 0 && row < GetItems().Count()) Choose();
  else CloseList();
}

bool TQELRListBox::WantSpecialKey(uint16_t AKey)
{
  // Claims Enter and Escape for the list so that they reach KeyDown, where they choose and cancel.
  return AKey == VK_RETURN || AKey == VK_ESCAPE || TQELRHooverListBox::WantSpecialKey(AKey);
}

void TQELRListBox::KeyDown(uint16_t AKey, uint32_t AKeyData)
{
  if (AKey == VK_RETURN) Choose();
  else if (AKey == VK_ESCAPE) CloseList();
  else TQELRHooverListBox::KeyDown(AKey, AKeyData);
}

void TQELRListBox::KeyPress(char16_t AKey)
{
  // Control characters such as Enter, Escape and Backspace must not end up in the search text.
  if (AKey < u' ') return;
  const int64_t now = QELLinuxNow();
  // The pause is measured from the previous key, not from the first one, so steady typing keeps
  // extending the same prefix.
  if (now - FTypedAt > 1000) FTyped.clear();
  FTypedAt = now;
  // Bounded: a held key never grows the search text without end.
  if (FTyped.size() < 256) FTyped += AKey;
  TStringList& items = GetItems();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const std::u16string& s = items.GetStrings(i);
    // The first item that begins with the typed text wins, whatever the case: "ar" selects
    // "Arial". Without a match the selection stays, and the text is kept until a pause clears it.
    if (s.size() >= FTyped.size() && SameText(s.substr(0, FTyped.size()), FTyped)) {
      SetItemIndex(i);
      return;
    }
  }
}

void TQELRListBox::FocusLost()
{
  TQELRHooverListBox::FocusLost();
  CloseList();
}

void TQELRListBox::CancelMode()
{
  TQELRHooverListBox::CancelMode();
  CloseList();
}

// ============================================================================
// TQELRMultiColorPicker
// ============================================================================

TQELRMultiColorPicker::TQELRMultiColorPicker(TComponent* AOwner, TQELRibbon* ARibbon)
    : QELColorPickerVcl::TQELMultiColorPicker(AOwner), FRibbon(ARibbon)
{
  // The ribbon handles the choice: it reads the colour, closes the picker and then tells the
  // button.
  OnSelect = [this](TObject*) {
    if (FRibbon) FRibbon->ColorPickerSelected(this);
  };
}

void TQELRMultiColorPicker::ClosePicker()
{
  if (!GetVisible()) return;
  // Unlike the list box, the picker must also count focus in its child grids as its own, or the
  // focus would not be given back after a swatch was clicked.
  const bool hadKeys = DropInside(this, FocusedControl());
  Hide();
  if (FButton) FButton->SetChecked(false);
  if (FRibbon && FRibbon->FDropButton == FButton) FRibbon->FDropButton = nullptr;
  if (hadKeys && FRibbon) FRibbon->RestoreFocusAfterDrop();
}

// The picker's swatch grids are child controls: the focus or a click
// moving into them keeps it open.
void TQELRMultiColorPicker::FocusLost()
{
  QELColorPickerVcl::TQELMultiColorPicker::FocusLost();
  if (!DropInside(this, FocusedControl())) ClosePicker();
}

void TQELRMultiColorPicker::CancelMode()
{
  QELColorPickerVcl::TQELMultiColorPicker::CancelMode();
  TForm* form = GetParentForm();
  // The form's hover control tells where the pointer is. Without a parent form that cannot be
  // known, and the picker closes.
  if (form && DropInside(this, form->GetHoverControl())) return;
  ClosePicker();
}

// ============================================================================
// The ribbon's drop-downs
// ============================================================================

TComponent* TQELRibbon::DropOwner() { return Owner() ? Owner() : this; }

TQELLinuxPoint TQELRibbon::DropPoint(int32_t X, int32_t Y)
{
  // Ribbon coordinates in the drop-downs' parent, so that they open under
  // their button also when the ribbon does not sit at the parent's origin
  // (below a menu bar, say).
  TQELLinuxControl* parent = DropParent();
  if (!parent) return {X, Y};
  const TQELLinuxPoint screen = ClientToScreen({X, Y});
  return parent->ScreenToClient(screen);
}

TQELLinuxControl* TQELRibbon::DropParent()
{
  // The owner is preferred when it is a control, otherwise the ribbon's own parent is used.
  // DropPoint converts into this same parent, so the two have to agree.
  if (auto* c = dynamic_cast<TQELLinuxControl*>(Owner())) return c;
  return GetParent();
}

void TQELRibbon::RestoreFocusAfterDrop()
{
  // The field is emptied before SetFocus, so focus events raised by that call cannot restore a
  // second time. The control may have been freed while the drop-down was open, hence the check
  // that it is alive before it is touched.
  TQELLinuxControl* to = std::exchange(FFocusBeforeDrop, nullptr);
  if (to && QELLinuxControlAlive(to) && to->GetVisible()) to->SetFocus();
}

// The control that has the keys before a drop-down takes them (one
// drop-down opening over another keeps the first one's).
void TQELRibbon::NoteFocusBeforeDrop()
{
  TQELLinuxControl* now = TQELLinuxControl::FocusedControl();
  if (now && !DropInside(FListBox, now) && !DropInside(FColorPicker, now)) FFocusBeforeDrop = now;
}

void TQELRibbon::ShowListBox(TQELRibbonButton* AButton, int32_t X, int32_t Y, bool AFonts)
{
  if (!AButton) return;
  NoteFocusBeforeDrop();
  // One list box is created at the first opening and then serves all combo buttons. It is hidden
  // before it gets a parent, so it does not flash up unfilled.
  if (!FListBox) {
    FListBox = new TQELRListBox(DropOwner(), this);
    FListBox->Hide();
    FListBox->SetParent(DropParent());
    FreeNotification(FListBox);
  }
  // A list still open for another button closes first (unchecking it).
  if (FListBox->GetVisible() && FListBox->GetButton() != AButton) FListBox->CloseList();
  // Set only after the old list has closed, because CloseList unchecks whichever button is stored
  // here.
  FListBox->SetButton(AButton);
  FListBox->SetQELStyle(AFonts ? ahlbsFonts : ahlbsNormal);
  // Hidden while it is moved and filled. A plain Hide is used because CloseList would also uncheck
  // the button that is just being opened.
  FListBox->Hide();
  // Three average characters per unit of combo width: a character width of 6 and a combo width of
  // 10 give 180 pixels. The product is formed in 64 bits and clamped below, so large settings
  // cannot overflow.
  const int64_t width = int64_t(FCharWidth) * AButton->GetComboWidth() * 3;
  const TQELLinuxPoint at = DropPoint(X, Y);
  FListBox->SetBounds(at.X, at.Y, int32_t(std::clamp<int64_t>(width, 0, 100000)), FListBox->GetHeight());
  TQELLinuxTextFont font = FListBox->GetFont();
  if (AButton->GetStyle() == arbsComboBox) {
    font.Size = 8;
    font.Height = 0;
    FListBox->SetFont(font);
    FListBox->SetItemHeight(0);
    // Room for ten text lines, so 130 pixels at a text height of 13. A style other than the two
    // combo styles keeps the font and height of the last opening.
    FListBox->SetHeight(10 * FTextHeight);
  } else if (AButton->GetStyle() == arbsFontComboBox) {
    font.Size = 12;
    font.Height = 0;
    FListBox->SetFont(font);
    // One row height for every face: the list font's at size 12.
    FListBox->SetItemHeight(FListBox->MeasureFontItem());
    FListBox->SetHeight(24 * FTextHeight);
  }
  TStringList& items = FListBox->GetItems();
  items.BeginUpdate();
  // The installed fonts are asked for at each opening and go into the button's own items, which
  // are then copied to the list.
  if (AButton->GetStyle() == arbsFontComboBox) InstalledFontFamilies(AButton->GetComboItems());
  items.Clear();
  items.AddStrings(*AButton->GetComboItems());
  items.EndUpdate();
  // The current entry is found by the button's caption. A caption that is not in the list gives
  // -1, and no row is selected.
  AButton->FComboItemIndex = AButton->GetComboItems()->IndexOf(AButton->GetCaption());
  FListBox->SetItemIndex(AButton->FComboItemIndex);
  FListBox->SetHooverItem(-1);
  FDropButton = AButton;
  FListBox->BringToFront();
  FListBox->Show();
  // The focus comes last, on a visible list: it brings the keys here, and losing it again is what
  // closes the list.
  FListBox->SetFocus();
}

void TQELRibbon::ShowColorPicker(TQELRibbonButton* AButton, int32_t X, int32_t Y)
{
  if (!AButton) return;
  NoteFocusBeforeDrop();
  if (!FColorPicker) {
    FColorPicker = new TQELRMultiColorPicker(DropOwner(), this);
    FColorPicker->Hide();
    FColorPicker->SetParent(DropParent());
    FreeNotification(FColorPicker);
  }
  // As with the list box, the single picker is shared, so it has to let go of the previous button
  // before it gets the new one.
  if (FColorPicker->GetVisible() && FColorPicker->GetButton() != AButton) FColorPicker->ClosePicker();
  FColorPicker->SetButton(AButton);
  const TQELLinuxPoint at = DropPoint(X, Y);
  // Only the position is set; the picker keeps its own size.
  FColorPicker->SetBounds(at.X, at.Y, FColorPicker->GetWidth(), FColorPicker->GetHeight());
  FDropButton = AButton;
  FColorPicker->BringToFront();
  FColorPicker->Show();
  FColorPicker->SetFocus();
}

void TQELRibbon::ColorPickerSelected(TQELRMultiColorPicker* APicker)
{
  if (!APicker) return;
  // Button and colour are fetched before the picker closes; the button then gets the colour as
  // plain RGB.
  TQELRibbonButton* button = APicker->GetButton();
  const uint32_t rgb = QELColorPickerVcl::Xc12ColorToRGB(APicker->GetSelectedColor(), 0);
  // Closed first: the action may move the focus.
  APicker->ClosePicker();
  if (button) button->ColorPickerClicked(rgb);
}

// Removes each reference the drop-downs hold to a button. The button is cleared before Hide, and
// CloseList is not used, so that nothing calls SetChecked on it along the way.
void TQELRibbon::ForgetButton(TQELRibbonButton* AButton)
{
  if (FDropButton == AButton) FDropButton = nullptr;
  if (FListBox && FListBox->GetButton() == AButton) {
    FListBox->SetButton(nullptr);
    FListBox->Hide();
  }
  if (FColorPicker && FColorPicker->GetButton() == AButton) {
    FColorPicker->SetButton(nullptr);
    FColorPicker->Hide();
  }
}

// ============================================================================
// Application menu items
// ============================================================================

TQELRibbonAppSubMenuItem::~TQELRibbonAppSubMenuItem()
{
  DropDetach(FAction, this);
  // An open application menu may still hold this item as a row object; the ribbon sets that object
  // to null.
  if (TQELRibbon* r = GetRibbon()) r->ForgetAppMenuObject(this);
}

// Goes from the item to its collection, on to the menu item that owns it and from there to the
// ribbon. A missing link gives null, so callers have to check.
TQELRibbon* TQELRibbonAppSubMenuItem::GetRibbon() const
{
  auto* subs = static_cast<TQELRibbonAppSubMenuItems*>(Collection());
  return subs && subs->GetMenuItem() ? subs->GetMenuItem()->GetRibbon() : nullptr;
}

void TQELRibbonAppSubMenuItem::SetAction(TAction* AValue)
{
  DropAttach(FAction, AValue, this, GetRibbon(), [this] { HandleActionChange(); });
}

void TQELRibbonAppSubMenuItem::HandleActionChange()
{
  if (!FAction) return;
  // The action's caption replaces one set by hand, at every change of the action. The image
  // follows too, from the large set when the action is a TQELAction.
  FCaption = FAction->Caption();
  if (auto* a = dynamic_cast<TQELAction*>(FAction)) FImageIndex = a->GetLargeImageIndex();
  else FImageIndex = FAction->ImageIndex();
}

void TQELRibbonAppSubMenuItem::ForgetAction(const void* AAction)
{
  // Only the pointer is cleared and nothing is called on the action, which may already be partly
  // destroyed. It comes in as an untyped address and is merely compared.
  if (static_cast<const void*>(FAction) != AAction) return;
  FAction = nullptr;
}

TQELRibbonAppSubMenuItems::TQELRibbonAppSubMenuItems(TQELRibbonAppMenuItem* AOwner)
    : TCollection([](TCollection* C) -> TCollectionItem* { return new TQELRibbonAppSubMenuItem(C); }),
      FMenuItem(AOwner)
{
}

void TQELRibbonAppSubMenuItems::SetItem(int32_t AIndex, const TQELRibbonAppSubMenuItem* AValue)
{
  TQELRibbonAppSubMenuItem* it = GetItem(AIndex);
  if (!AValue || it == AValue) return;
  it->SetCaption(AValue->GetCaption());
  it->SetDescription(AValue->GetDescription());
  it->SetImageIndex(AValue->GetImageIndex());
  it->SetAction(AValue->GetAction());
  // SetAction has just copied the action's caption and image over the ones set above, so the
  // source's values are set again. An item titled "Open file" whose action says "Open" keeps "Open
  // file".
  it->SetCaption(AValue->GetCaption());
  it->SetImageIndex(AValue->GetImageIndex());
}

TQELRibbonAppMenuItem::TQELRibbonAppMenuItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FSubMenu(std::make_unique<TQELRibbonAppSubMenuItems>(this))
{
}

TQELRibbonAppMenuItem::~TQELRibbonAppMenuItem()
{
  DropDetach(FAction, this);
  // The sub items go while this item is still in its collection, because their destructors reach
  // the ribbon through it.
  FSubMenu.reset();
  if (TQELRibbon* r = GetRibbon()) r->ForgetAppMenuObject(this);
}

TQELRibbon* TQELRibbonAppMenuItem::GetRibbon() const
{
  auto* items = static_cast<TQELRibbonAppMenuItems*>(Collection());
  return items ? items->GetRibbon() : nullptr;
}

void TQELRibbonAppMenuItem::SetAction(TAction* AValue)
{
  DropAttach(FAction, AValue, this, GetRibbon(), [this] { HandleActionChange(); });
}

void TQELRibbonAppMenuItem::HandleActionChange()
{
  if (!FAction) return;
  FCaption = FAction->Caption();
  // Unlike a sub item, a menu item keeps an image index it already has: 3 stays 3, while -1 takes
  // the action's.
  if (FImageIndex < 0) FImageIndex = FAction->ImageIndex();
}

void TQELRibbonAppMenuItem::ForgetAction(const void* AAction)
{
  // There is no early return here, since sub items can hold the same action as their menu item.
  if (static_cast<const void*>(FAction) == AAction) FAction = nullptr;
  for (int32_t i = 0; i < FSubMenu->Count(); ++i) FSubMenu->GetItem(i)->ForgetAction(AAction);
}

void TQELRibbonAppMenuItem::SetSubMenu(const TQELRibbonAppSubMenuItems* AValue)
{
  // Copying from itself would clear the source first. A null source simply leaves the submenu
  // empty.
  if (AValue == FSubMenu.get()) return;
  FSubMenu->BeginUpdate();
  FSubMenu->Clear();
  for (int32_t i = 0; AValue && i < AValue->Count(); ++i) {
    FSubMenu->Add();
    FSubMenu->SetItem(i, AValue->GetItem(i));
  }
  FSubMenu->EndUpdate();
}

TQELRibbonAppMenuItems::TQELRibbonAppMenuItems(TQELRibbon* ARibbon)
    : TCollection([](TCollection* C) -> TCollectionItem* { return new TQELRibbonAppMenuItem(C); }),
      FRibbon(ARibbon), FMRU(std::make_unique<TStringList>())
{
}

TQELRibbonAppMenuItems::~TQELRibbonAppMenuItems()
{
  // The items go while the ribbon is still known, so that they detach.
  Clear();
}

void TQELRibbonAppMenuItems::SetItem(int32_t AIndex, const TQELRibbonAppMenuItem* AValue)
{
  TQELRibbonAppMenuItem* it = GetItem(AIndex);
  if (!AValue || it == AValue) return;
  // The order matters. The image is set before the action, which fills in its own only when the
  // index is negative, and the caption after it, because the action overwrites the caption.
  it->SetImageIndex(AValue->GetImageIndex());
  it->SetAction(AValue->GetAction());
  it->SetCaption(AValue->GetCaption());
  it->SetSubMenu(AValue->GetSubMenu());
  it->SetShowMRU(AValue->GetShowMRU());
  it->SetIsSplit(AValue->GetIsSplit());
  it->SetSeparator(AValue->GetSeparator());
}

void TQELRibbonAppMenuItems::AddMRU(const std::u16string& AText)
{
  for (int32_t i = 0; i < FMRU->Count(); ++i)
    if (SameText(FMRU->GetStrings(i), AText)) {
      // A known name, compared without regard to case, trades places with the top entry and the
      // others do not shift: adding C to A, B, C gives C, B, A.
      if (i != 0) FMRU->Exchange(i, 0);
      return;
    }
  // A new name goes on top and the surplus falls off the end: with room for three, adding D to A,
  // B, C leaves D, A, B.
  FMRU->Insert(0, AText);
  while (FMRU->Count() > FMRUCount) FMRU->Delete(FMRU->Count() - 1);
}

// ============================================================================
// TQELRibbonAppMenu
// ============================================================================

TQELRibbonAppMenu::TQELRibbonAppMenu(TComponent* AOwner, TQELRibbon* ARibbon) : TPanel(AOwner), FRibbon(ARibbon)
{
  Hide();
  SetBounds(0, 0, 500, 500);
  SetBevelOuter(bvNone);
  SetColor(RC::kWhite);
  const int32_t rowH = ARibbon ? ARibbon->FRowHeight : 16;
  FLbMenu = new TQELRHooverListBox(this, ARibbon);
  FLbMenu->SetName(u"Menu");
  FLbMenu->SetParent(this);
  FLbMenu->SetBounds(0, 0, 150, 500);
  FLbMenu->SetAlign(alLeft);
  FLbMenu->SetItemHeight(2 * rowH);
  FLbMenu->SetQELStyle(ahlbsMenu);
  // This link makes the list watch for lost focus and ask for the menu to close.
  FLbMenu->FAppMenu = this;
  // Resting on a row fills the page at the right, while a click runs the row's action.
  FLbMenu->FTimerEvent = [this] { HandleSelectPage(); };
  FLbMenu->FClickEvent = [this](TObject*) { HandleMenuClick(); };
  FLbPage = new TQELRHooverListBox(this, ARibbon);
  FLbPage->SetName(u"Page");
  FLbPage->SetParent(this);
  // Takes what the left list leaves over: 350 of the 500 pixels.
  FLbPage->SetAlign(alClient);
  FLbPage->SetItemHeight(rowH);
  FLbPage->SetQELStyle(ahlbsMenuPage);
  FLbPage->FAppMenu = this;
  FLbPage->FClickEvent = [this](TObject*) { HandlePageClick(); };
  if (ARibbon) {
    FLbMenu->SetFont(ARibbon->GetFont());
    FLbPage->SetFont(ARibbon->GetFont());
  }
}

TQELRibbonAppMenu::~TQELRibbonAppMenu()
{
  // The menu may be freed by its owner as well as by the ribbon, so it takes itself out of both
  // places where the ribbon keeps it. FreeClosedMenus sets FRibbon to null first, which skips
  // this.
  if (FRibbon) {
    if (FRibbon->FAppMenu == this) FRibbon->FAppMenu = nullptr;
    auto& closed = FRibbon->FClosedMenus;
    closed.erase(std::remove(closed.begin(), closed.end(), this), closed.end());
  }
}

void TQELRibbonAppMenu::SetRibbon(TQELRibbon* AValue)
{
  FRibbon = AValue;
  FLbMenu->SetRibbon(AValue);
  FLbPage->SetRibbon(AValue);
}

void TQELRibbonAppMenu::ForgetObject(const TObject* AObject)
{
  for (TQELRHooverListBox* lb : {FLbMenu, FLbPage}) {
    TStringList& items = lb->GetItems();
    // The rows stay, so indexes do not move under a running handler; only the link to the freed
    // item goes.
    for (int32_t i = 0; i < items.Count(); ++i)
      if (items.GetObjects(i) == AObject) items.SetObjects(i, nullptr);
  }
}

void TQELRibbonAppMenu::HandleSelectPage()
{
  // The timer repeats, so it is stopped at the first tick: one fill for each row the pointer rests
  // on.
  FLbMenu->SetTimerEnabled(false);
  FMRUIndex = -1;
  const int32_t hover = FLbMenu->GetHooverItem();
  if (hover < 0 || hover >= FLbMenu->GetItems().Count()) return;
  const int32_t rowH = FRibbon ? FRibbon->FRowHeight : 16;
  auto* item = dynamic_cast<TQELRibbonAppMenuItem*>(FLbMenu->GetItems().GetObjects(hover));
  TStringList& page = FLbPage->GetItems();
  page.BeginUpdate();
  page.Clear();
  // An item without sub items shows the recent files in single-height rows. Otherwise each sub
  // item gets a double row for its caption and description and is attached as the row's object,
  // which HandlePageClick looks up.
  if (!item || item->GetSubMenu()->Count() == 0) {
    FLbPage->SetItemHeight(rowH);
    if (FRibbon) page.AddStrings(*FRibbon->GetApplicationMenu()->GetMRU());
  } else {
    FLbPage->SetItemHeight(2 * rowH);
    TQELRibbonAppSubMenuItems* subs = item->GetSubMenu();
    for (int32_t i = 0; i < subs->Count(); ++i) page.AddObject(subs->GetItem(i)->GetCaption(), subs->GetItem(i));
  }
  page.EndUpdate();
  // The old hover index would point into rows that have just been replaced.
  FLbPage->SetHooverItem(-1);
  FLbPage->Invalidate();
}

void TQELRibbonAppMenu::HandleMenuClick()
{
  TQELRibbon* ribbon = FRibbon;
  if (!ribbon) return;
  // An action can run its own message loop, in which the menu is closed and opened again. The
  // count keeps FreeClosedMenus from deleting this menu until the handler is done.
  DropBusy busy(ribbon->FMenuBusy);
  const int32_t hover = FLbMenu->GetHooverItem();
  if (hover >= 0 && hover < FLbMenu->GetItems().Count())
    if (auto* item = dynamic_cast<TQELRibbonAppMenuItem*>(FLbMenu->GetItems().GetObjects(hover)))
      if (TAction* a = item->GetAction()) a->Execute();
  // The menu closes whether or not an action ran. Posting lets this handler return before anything
  // is hidden.
  ribbon->PostCloseAppMenu();
}

void TQELRibbonAppMenu::HandlePageClick()
{
  TQELRibbon* ribbon = FRibbon;
  if (!ribbon) return;
  DropBusy busy(ribbon->FMenuBusy);
  FMRUIndex = -1;
  const int32_t hover = FLbPage->GetHooverItem();
  if (hover >= 0 && hover < FLbPage->GetItems().Count()) {
    // A row with an object runs that sub item's action; a row without one is taken as an index
    // into the recent-file list.
    if (TObject* obj = FLbPage->GetItems().GetObjects(hover)) {
      if (auto* sub = dynamic_cast<TQELRibbonAppSubMenuItem*>(obj))
        if (TAction* a = sub->GetAction()) a->Execute();
    } else {
      TStringList* mru = ribbon->GetApplicationMenu()->GetMRU();
      if (mru->Count() > 0) {
        // Set before the action runs, because GetMRUString uses this index to tell the action
        // which file was clicked. Afterwards the entry trades places with the top one.
        FMRUIndex = hover;
        if (TAction* a = ribbon->GetMRUAction()) {
          a->Execute();
          // The action may have changed the list: swap only what is there.
          if (FMRUIndex >= 0 && FMRUIndex < mru->Count()) mru->Exchange(FMRUIndex, 0);
        }
      }
    }
  }
  ribbon->PostCloseAppMenu();
}

// ============================================================================
// The ribbon's application menu
// ============================================================================

void TQELRibbon::PostCloseAppMenu() { QELLinuxPostMessage(this, kCloseAppMenuMessage); }

void TQELRibbon::FreeClosedMenus()
{
  // While a click handler is running, the closed menus stay queued for a later call.
  if (FMenuBusy > 0) return;
  std::vector<TQELRibbonAppMenu*> closed;
  // Works on a local list, so FClosedMenus is already empty while the menus are being destroyed.
  closed.swap(FClosedMenus);
  for (TQELRibbonAppMenu* m : closed) {
    // With the ribbon unset and the notification removed, deleting the menu does not call back
    // into the ribbon.
    m->FRibbon = nullptr;
    RemoveFreeNotification(m);
    delete m;
  }
}

void TQELRibbon::ShowAppMenu()
{
  if (FAppMenu) return;
  FreeClosedMenus();
  // The menu's constructor takes its row heights from the ribbon, so these must have been measured
  // by now.
  if (!FSetupDone) Setup(MeasureCanvas());
  auto* menu = new TQELRibbonAppMenu(DropOwner(), this);
  menu->SetParent(DropParent());
  FreeNotification(menu);
  FAppMenu = menu;
  TQELRibbonTabs* tabs = FPages->GetTabs();
  // Remembered as an index, not a pointer, so HideAppMenu can check that the tab still exists. -1
  // stands for no selected tab.
  menu->FCurrTab = tabs->FSelected ? tabs->FSelected->Index() : -1;
  TStringList& left = menu->FLbMenu->GetItems();
  left.BeginUpdate();
  for (int32_t i = 0; i < FApplicationMenu->Count(); ++i)
    left.AddObject(FApplicationMenu->GetItem(i)->GetCaption(), FApplicationMenu->GetItem(i));
  left.EndUpdate();
  // HandleSelectPage works on the hover row, so row 0 is hovered just long enough to fill the page
  // and then released, which leaves no row highlighted.
  menu->FLbMenu->SetHooverItem(0);
  menu->HandleSelectPage();
  menu->FLbMenu->SetHooverItem(-1);
  const int64_t n = FApplicationMenu->Count();
  // At least eight ribbon rows plus 8 pixels, otherwise a double row plus one pixel per item. At a
  // row height of 16 the minimum is 136: three items need 99 and get 136, six get 198.
  const int64_t height = std::max<int64_t>(8 * int64_t(FRowHeight) + 8, n * (2 * int64_t(FRowHeight) + 1));
  int32_t top = FTabHeight;
  if (tabs->Count() > 0) {
    // The first tab counts as selected while the menu is open, and the menu hangs from its lower
    // edge. Without tabs the tab height is used.
    tabs->FSelected = tabs->GetItem(0);
    top = tabs->GetItem(0)->FRect.Bottom;
  }
  PaintItem(tabs->Count() > 0 ? tabs->GetItem(0) : nullptr);
  const TQELLinuxPoint at = DropPoint(0, top);
  menu->SetBounds(at.X, at.Y, 500, int32_t(std::min<int64_t>(height, 1 << 20)));
  menu->BringToFront();
  menu->Show();
  menu->FLbMenu->SetFocus();
}

void TQELRibbon::HideAppMenu()
{
  TQELRibbonAppMenu* menu = FAppMenu;
  if (!menu) return;
  // Cleared first, so a close request raised by the hiding below finds no open menu and does
  // nothing.
  FAppMenu = nullptr;
  TQELRibbonTabs* tabs = FPages->GetTabs();
  const int32_t t = menu->FCurrTab;
  // Tabs may have been removed while the menu was open; an index that no longer fits leaves no tab
  // selected.
  tabs->FSelected = t >= 0 && t < tabs->Count() ? tabs->GetItem(t) : nullptr;
  Invalidate();
  menu->FLbMenu->SetTimerEnabled(false);
  menu->Hide();
  menu->SetParent(nullptr);
  // Queued instead of deleted, since one of the menu's own handlers may still be on the call
  // stack. The next ShowAppMenu tries to free it.
  FClosedMenus.push_back(menu);
}

std::u16string TQELRibbon::GetMRUString() const
{
  // The clicked index lives in the open menu, so the result is empty when no menu is open or no
  // recent file was clicked.
  if (!FAppMenu) return {};
  const TStringList* mru = FApplicationMenu->GetMRU();
  const int32_t i = FAppMenu->GetMRUIndex();
  return i >= 0 && i < mru->Count() ? mru->GetStrings(i) : std::u16string();
}

void TQELRibbon::ForgetAppMenuObject(const TObject* AObject)
{
  if (FAppMenu) FAppMenu->ForgetObject(AObject);
}

void TQELRibbon::WndProc(TQELLinuxMessage& AMessage)
{
  TQELLinuxControl::WndProc(AMessage);
  if (AMessage.Msg == kCloseAppMenuMessage) {
    // The item under the pointer is told that the mouse has left and is then forgotten, so it does
    // not stay highlighted after the menu has gone.
    if (FCurrItem) {
      FCurrItem->MouseLeave();
      FCurrItem = nullptr;
    }
    HideAppMenu();
  }
}
