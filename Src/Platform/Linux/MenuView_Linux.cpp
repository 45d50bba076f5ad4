/*
 * Draws menus as controls on a form and runs them with the form's input. The menu bar builds a
 * session for the pressed top item; the session keeps a stack of views, one per open level, and
 * the views pass their input events to it. The session finds the level and row, moves highlights,
 * pushes or pops levels and closes with a chosen item or none. Closing only hides the levels,
 * because it may run inside an event of one of them. The bar then posts itself a message that
 * frees the session and clicks the item.
 */
#include "Platform/Linux/MenuView_Linux.h"

#include <algorithm>
#include <cwctype>

#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Messages_Linux.h"

namespace {

constexpr uint32_t kMenuFace = 0xF9F9F9;
constexpr uint32_t kMenuBorder = 0x999999;
constexpr uint32_t kMenuHighlight = 0xF7E0CC;     // light blue
constexpr uint32_t kMenuHighlightEdge = 0xE8B77A;
constexpr uint32_t kMenuText = 0x000000;
constexpr uint32_t kMenuGrayText = 0x9A9A9A;
constexpr uint32_t kMenuSeparator = 0xD7D7D7;
constexpr uint32_t kMenuBarFace = 0xFFFFFF;
// The menu bar posts itself this to click the chosen item after the input
// that chose it has been handled.
constexpr uint32_t kMenuBarClickMsg = CM_BASE + 200;
// More levels than a sane menu has: a deeper tree is not opened further.
constexpr size_t kMenuMaxLevels = 16;

// The character "&" marks in a caption (0: none; "&&" is a plain "&").
char16_t MenuHotkey(const std::u16string& ACaption)
{
  // Stops before the last character, so a trailing "&" marks nothing. In "A&&B &C" the pair is
  // skipped whole and the answer is "C".
  for (size_t i = 0; i + 1 < ACaption.size(); ++i) {
    if (ACaption[i] != u'&') continue;
    if (ACaption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return ACaption[i + 1];
  }
  return 0;
}

bool MenuSameLetter(char16_t A, char16_t B) { return std::towlower(wint_t(A)) == std::towlower(wint_t(B)); }

// Uses the same filter as the view's rows, so a level opened after this test has at least one row.
// An item whose sub-items are all hidden counts as a plain one.
bool MenuHasSubItems(const TMenuItem* AItem)
{
  for (int32_t i = 0; i < AItem->Count(); ++i)
    if (AItem->Items(i)->GetVisible()) return true;
  return false;
}

// Disabled items pass too: the highlight may rest on them, and Activate is what refuses them.
bool MenuSelectable(const TMenuItem* AItem) { return !AItem->IsLine(); }

}  // namespace

// ---- TQELMenuView ------------------------------------------------------------------

TQELMenuView::TQELMenuView(TQELMenuSession& ASession, TMenuItem& AItems)
    : TQELLinuxControl(nullptr), FSession(ASession), FItems(AItems)
{
  // The rows are picked once, here. Items shown or hidden later do not change them, and the
  // pointers are borrowed, so the menu items must outlive the view.
  for (int32_t i = 0; i < AItems.Count(); ++i)
    if (AItems.Items(i)->GetVisible()) FRows.push_back(AItems.Items(i));
  SetColor(kMenuFace);
  SetTabStop(false);
}

TQELMenuView::~TQELMenuView() = default;

// Needs the font set first, and must run before Place, which reads the size found here. With
// 22-pixel rows, three items and one separator give 2 + 3 * 22 + 7 = 75 pixels, the 2 being the
// border lines.
void TQELMenuView::Measure()
{
  TQELLinuxDC* c = GetCanvas();
  c->SetTextFont(GetFont());
  FItemHeight = std::max(c->TextHeight(u"Xg") + 8, 20);
  int32_t caption = 0, shortcut = 0;
  bool arrow = false;
  int32_t height = 2;
  for (TMenuItem* it : FRows) {
    if (it->IsLine()) {
      height += kSeparatorHeight;
      continue;
    }
    height += FItemHeight;
    caption = std::max(caption, c->TextWidth(StripHotkey(it->GetCaption())));
    if (it->GetShortCut()) shortcut = std::max(shortcut, c->TextWidth(ShortCutToText(it->GetShortCut())));
    if (MenuHasSubItems(it)) arrow = true;
  }
  const int32_t width = 2 + kGutter + caption + (shortcut ? 24 + shortcut : 0) + (arrow ? kArrowWidth : 12);
  SetBounds(GetLeft(), GetTop(), std::max(width, 80), std::max(height, 4));
  Invalidate();
}

// Walks the rows from y = 1, below the border, in the same steps as RowAt; the two must stay alike
// or clicks land on another row than the one drawn. Heights 22, 7, 22 give tops 1, 23 and 30.
TQELLinuxRect TQELMenuView::RowRect(int32_t ARow) const
{
  int32_t y = 1;
  for (int32_t i = 0; i < int32_t(FRows.size()); ++i) {
    const int32_t h = FRows[size_t(i)]->IsLine() ? kSeparatorHeight : FItemHeight;
    if (i == ARow) return {1, y, GetWidth() - 1, y + h};
    y += h;
  }
  return {0, 0, 0, 0};
}

int32_t TQELMenuView::RowAt(int32_t AX, int32_t AY) const
{
  if (AX < 0 || AX >= GetWidth() || AY < 0 || AY >= GetHeight()) return -1;
  int32_t y = 1;
  for (int32_t i = 0; i < int32_t(FRows.size()); ++i) {
    const int32_t h = FRows[size_t(i)]->IsLine() ? kSeparatorHeight : FItemHeight;
    if (AY >= y && AY < y + h) return i;
    y += h;
  }
  return -1;
}

void TQELMenuView::SetHighlight(int32_t ARow)
{
  if (ARow < -1 || ARow >= int32_t(FRows.size())) ARow = -1;
  if (ARow == FHighlight) return;
  FHighlight = ARow;
  Invalidate();
}

void TQELMenuView::Paint()
{
  TQELLinuxDC* c = GetCanvas();
  const int32_t w = GetWidth(), h = GetHeight();
  c->FillRect({0, 0, w, h}, kMenuFace);
  c->FrameRect({0, 0, w, h}, kMenuBorder);
  c->SetTextFont(GetFont());
  c->SetBkMode(TQELLinuxDC::TRANSPARENT);
  TMenu* menu = FItems.GetMenu();
  TImageList* images = menu ? menu->GetImages() : nullptr;
  for (int32_t i = 0; i < int32_t(FRows.size()); ++i) {
    TMenuItem* it = FRows[size_t(i)];
    const TQELLinuxRect r = RowRect(i);
    if (it->IsLine()) {
      const int32_t y = (r.Top + r.Bottom) / 2;
      c->FillRect({r.Left + kGutter, y, r.Right - 4, y + 1}, kMenuSeparator);
      continue;
    }
    if (i == FHighlight) {
      c->FillRect(r, kMenuHighlight);
      c->FrameRect(r, kMenuHighlightEdge);
    }
    const bool enabled = it->GetEnabled();
    const uint32_t text = enabled ? kMenuText : kMenuGrayText;
    const int32_t cy = (r.Top + r.Bottom) / 2;
    if (images && it->GetImageIndex() >= 0 && it->GetImageIndex() < images->Count()) {
      images->Draw(c, r.Left + (kGutter - images->GetWidth()) / 2, cy - images->GetHeight() / 2, it->GetImageIndex(),
                   enabled);
    }
    if (it->GetChecked()) {
      c->SetPen(TQELLinuxPenStyle::Solid, 2, text);
      if (it->GetRadioItem()) {
        c->SetBrush(true, text);
        c->Ellipse(r.Left + 9, cy - 3, r.Left + 16, cy + 4);
      } else {
        c->Polyline({{r.Left + 8, cy}, {r.Left + 11, cy + 3}, {r.Left + 17, cy - 4}});
      }
    }
    c->SetTextColor(text);
    const std::u16string caption = StripHotkey(it->GetCaption());
    const int32_t th = c->TextHeight(caption.empty() ? u"X" : caption);
    c->TextOutAt(r.Left + kGutter, cy - th / 2, caption);
    if (it->GetShortCut()) {
      const std::u16string sc = ShortCutToText(it->GetShortCut());
      c->TextOutAt(r.Right - kArrowWidth - c->TextWidth(sc), cy - th / 2, sc);
    }
    if (MenuHasSubItems(it)) {
      c->SetPen(TQELLinuxPenStyle::Solid, 1, text);
      c->SetBrush(true, text);
      const int32_t x = r.Right - 12;
      c->Polygon({{x, cy - 4}, {x + 4, cy}, {x, cy + 4}});
    }
  }
}

void TQELMenuView::KeyDown(uint16_t AKey, uint32_t) { FSession.KeyDown(AKey); }

void TQELMenuView::KeyPress(char16_t AChar) { FSession.KeyChar(AChar); }

void TQELMenuView::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY)
{
  // The first level has the capture, so it also gets events over deeper levels or beside the menu.
  // The session therefore gets points in one common coordinate system and finds the level itself.
  const TQELLinuxPoint p = ClientToScreen({AX, AY});
  FSession.MouseDown(p.X, p.Y);
}

void TQELMenuView::MouseMove(uint16_t, int32_t AX, int32_t AY)
{
  const TQELLinuxPoint p = ClientToScreen({AX, AY});
  FSession.MouseMove(p.X, p.Y);
}

void TQELMenuView::MouseUp(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY)
{
  const TQELLinuxPoint p = ClientToScreen({AX, AY});
  FSession.MouseUp(p.X, p.Y);
}

void TQELMenuView::FocusLost() { FSession.LostInput(); }

void TQELMenuView::CancelMode() { FSession.Cancel(); }

void TQELMenuView::CaptureChanged()
{
  if (!HasCapture()) FSession.LostInput();
}

// ---- TQELMenuSession -----------------------------------------------------------------

TQELMenuSession::TQELMenuSession(TForm& AForm, TMenuItem& AItems, int32_t AX, int32_t AY) : FForm(AForm)
{
  auto view = std::make_unique<TQELMenuView>(*this, AItems);
  if (view->Rows().empty()) {
    FOpen = false;
    return;
  }
  // Stays hidden until it has its size and place, so it does not flash elsewhere first. The order
  // matters: the font feeds Measure, and the measured size feeds Place.
  view->SetVisible(false);
  view->SetParent(&AForm);
  view->SetFont(AForm.GetFont());
  view->Measure();
  Place(*view, AX, AY, AX);
  view->SetVisible(true);
  view->BringToFront();
  // Read before the root takes the focus; later it would name the root itself and Close could not
  // give the focus back.
  FPrevFocus = TQELLinuxControl::FocusedControl();
  TQELMenuView* root = view.get();
  FLevels.push_back(std::move(view));
  root->SetFocus();
  root->SetCapture();
}

TQELMenuSession::~TQELMenuSession()
{
  if (FOpen) {
    // The owner goes: nobody is told any more.
    OnClose = nullptr;
    Close(nullptr);
  }
  FLevels.clear();
}

TQELMenuView* TQELMenuSession::Level(int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < int32_t(FLevels.size()) ? FLevels[size_t(AIndex)].get() : nullptr;
}

// A sub-menu that would cross the right edge flips to the left of its parent, ending at AAltX: in
// a form 400 wide, with the parent at 200 and both menus 150 wide, AX = 348 overflows and x = 202
// - 150 = 52. The first level passes AAltX equal to AX and is pushed back to the edge instead.
void TQELMenuSession::Place(TQELMenuView& AView, int32_t AX, int32_t AY, int32_t AAltX)
{
  const int32_t fw = FForm.GetWidth(), fh = FForm.GetHeight();
  const int32_t w = AView.GetWidth(), h = AView.GetHeight();
  int32_t x = AX, y = AY;
  if (x + w > fw) x = AAltX != AX ? AAltX - w : fw - w;
  if (y + h > fh) y = fh - h;
  x = std::max(x, 0);
  y = std::max(y, 0);
  AView.SetBounds(x, y, w, h);
}

// Answers true with ARow = -1 over a border, so a press there does not dismiss the menu. On false
// ALevel and ARow stay unset; test the result first.
bool TQELMenuSession::Hit(int32_t AX, int32_t AY, int32_t& ALevel, int32_t& ARow) const
{
  // Deeper levels lie on top.
  for (int32_t l = int32_t(FLevels.size()) - 1; l >= 0; --l) {
    const TQELMenuView& v = *FLevels[size_t(l)];
    const int32_t x = AX - v.GetLeft(), y = AY - v.GetTop();
    if (x >= 0 && y >= 0 && x < v.GetWidth() && y < v.GetHeight()) {
      ALevel = l;
      ARow = v.RowAt(x, y);
      return true;
    }
  }
  return false;
}

// Callers pass 0 or more, so the first level, which holds focus and capture, is not removed here.
void TQELMenuSession::CloseDeeper(int32_t ALevel)
{
  while (int32_t(FLevels.size()) > ALevel + 1) {
    FLevels.back()->SetVisible(false);
    FLevels.pop_back();
  }
}

bool TQELMenuSession::OpenSub(int32_t ALevel, int32_t ARow)
{
  TQELMenuView* parent = Level(ALevel);
  if (!parent || ARow < 0 || ARow >= int32_t(parent->Rows().size())) return false;
  TMenuItem* item = parent->Rows()[size_t(ARow)];
  // Done before the tests below, so that moving onto a plain or disabled item also closes its
  // neighbour's sub-menu. The parent view stays valid, since level ALevel itself is kept.
  CloseDeeper(ALevel);
  if (!item->GetEnabled() || !MenuHasSubItems(item) || FLevels.size() >= kMenuMaxLevels) return false;
  auto view = std::make_unique<TQELMenuView>(*this, *item);
  view->SetVisible(false);
  view->SetParent(&FForm);
  view->SetFont(FForm.GetFont());
  view->Measure();
  const TQELLinuxRect r = parent->RowRect(ARow);
  // Overlaps the parent by two pixels. The - 1 makes up for the new view's top border, so its
  // first row lines up with the row it came from.
  Place(*view, parent->GetLeft() + parent->GetWidth() - 2, parent->GetTop() + r.Top - 1, parent->GetLeft() + 2);
  view->SetVisible(true);
  view->BringToFront();
  FLevels.push_back(std::move(view));
  return true;
}

void TQELMenuSession::Activate(int32_t ALevel, int32_t ARow)
{
  TQELMenuView* v = Level(ALevel);
  if (!v || ARow < 0 || ARow >= int32_t(v->Rows().size())) return;
  TMenuItem* item = v->Rows()[size_t(ARow)];
  if (!MenuSelectable(item) || !item->GetEnabled()) return;
  if (MenuHasSubItems(item)) {
    if (OpenSub(ALevel, ARow)) {
      TQELMenuView* sub = FLevels.back().get();
      // Gives the keys a row to go on from. Separators are passed over, disabled items are not.
      for (int32_t i = 0; i < int32_t(sub->Rows().size()); ++i)
        if (MenuSelectable(sub->Rows()[size_t(i)])) {
          sub->SetHighlight(i);
          break;
        }
    }
    return;
  }
  Close(item);
}

void TQELMenuSession::Close(TMenuItem* AChosen)
{
  // Guards against re-entry: giving back capture and focus below can raise CaptureChanged and
  // FocusLost, which lead to LostInput.
  if (!FOpen || FClosing) return;
  FClosing = true;
  FChosen = AChosen;
  // The form may be going (a session owned by one of its components):
  // then nothing of it is touched.
  const bool formAlive = QELLinuxControlAlive(&FForm);
  if (!FLevels.empty() && formAlive) {
    TQELMenuView* root = FLevels.front().get();
    // Focus is given back only if the menu still has it; a control that took it meanwhile keeps
    // it.
    const bool hadFocus = root->Focused();
    root->ReleaseCapture();
    if (hadFocus) {
      // FPrevFocus may have been freed while the menu was open, so it is checked for being alive
      // before anything is called on it.
      if (FPrevFocus && QELLinuxControlAlive(FPrevFocus) && FPrevFocus != root && FPrevFocus->CanFocus())
        FPrevFocus->SetFocus();
      else if (FForm.CanFocus())
        FForm.SetFocus();
    }
  }
  for (auto& v : FLevels) v->SetVisible(false);
  if (formAlive) FForm.Invalidate();
  FOpen = false;
  FClosing = false;
  if (OnClose) {
    // Moved out first, so it runs once and does not depend on the member. Nothing of the session
    // is used after the call.
    auto onClose = std::move(OnClose);
    OnClose = nullptr;
    onClose(*this);
  }
}

void TQELMenuSession::LostInput()
{
  if (!FOpen || FClosing || FLevels.empty()) return;
  TQELMenuView* root = FLevels.front().get();
  // Focus and capture moving between our own levels is no loss.
  if (root->HasCapture() && root->Focused()) return;
  Cancel();
}

void TQELMenuSession::MouseDown(int32_t AX, int32_t AY)
{
  if (!FOpen) return;
  int32_t level, row;
  if (!Hit(AX, AY, level, row)) Cancel();
}

void TQELMenuSession::MouseMove(int32_t AX, int32_t AY)
{
  if (!FOpen) return;
  int32_t level, row;
  if (!Hit(AX, AY, level, row)) return;
  TQELMenuView* v = Level(level);
  if (row >= 0 && !MenuSelectable(v->Rows()[size_t(row)])) row = -1;
  // Over a separator or border the highlight and any open sub-menu stay as they are.
  if (row < 0) return;
  // Without this, each move within the row would free the open sub-menu and build it anew.
  if (row == v->GetHighlight() && int32_t(FLevels.size()) > level + 1) return;  // its sub-menu is open
  v->SetHighlight(row);
  if (!OpenSub(level, row)) CloseDeeper(level);
}

void TQELMenuSession::MouseUp(int32_t AX, int32_t AY)
{
  if (!FOpen) return;
  int32_t level, row;
  // A release beside the menu is ignored, so letting go over the bar after the press that opened a
  // drop-down leaves it open.
  if (!Hit(AX, AY, level, row) || row < 0) return;
  TMenuItem* item = Level(level)->Rows()[size_t(row)];
  if (MenuHasSubItems(item)) return;  // opened by the move over it
  Activate(level, row);
}

void TQELMenuSession::KeyDown(uint16_t AKey)
{
  if (!FOpen || FLevels.empty()) return;
  const int32_t level = int32_t(FLevels.size()) - 1;
  TQELMenuView* v = FLevels.back().get();
  const int32_t n = int32_t(v->Rows().size());
  switch (AKey) {
    case VK_DOWN:
    case VK_UP: {
      const int32_t step = AKey == VK_DOWN ? 1 : -1;
      int32_t i = v->GetHighlight();
      for (int32_t k = 0; k < n; ++k) {
        // Adding n keeps the sum from going negative: with 4 rows, Up from row 0 gives (0 - 1 + 4)
        // % 4 = 3. Without a highlight Down starts at 0 and Up at 3. The loop takes at most n
        // steps, so a level of separators alone ends unchanged.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (MenuSelectable(v->Rows()[size_t(i)])) {
          v->SetHighlight(i);
          break;
        }
      }
      break;
    }
    case VK_RIGHT:
      // Tested here because Activate would choose a plain item, and Right must only open.
      if (v->GetHighlight() >= 0 && MenuHasSubItems(v->Rows()[size_t(v->GetHighlight())]))
        Activate(level, v->GetHighlight());
      break;
    case VK_LEFT:
      if (level > 0) CloseDeeper(level - 1);
      break;
    case VK_ESCAPE:
      if (level > 0)
        CloseDeeper(level - 1);
      else
        Cancel();
      break;
    case VK_RETURN:
    case VK_SPACE:
      Activate(level, v->GetHighlight());
      break;
    default:
      break;
  }
}

void TQELMenuSession::KeyChar(char16_t AChar)
{
  // Control characters and the space are left out: Return, Escape and Space are handled in KeyDown
  // and would otherwise count twice.
  if (!FOpen || FLevels.empty() || AChar <= u' ') return;
  const int32_t level = int32_t(FLevels.size()) - 1;
  TQELMenuView* v = FLevels.back().get();
  const int32_t n = int32_t(v->Rows().size());
  for (int32_t i = 0; i < n; ++i) {
    const char16_t hot = MenuHotkey(v->Rows()[size_t(i)]->GetCaption());
    if (hot && MenuSameLetter(hot, AChar)) {
      v->SetHighlight(i);
      Activate(level, i);
      return;
    }
  }
  // No item marks the letter: the next item beginning with it.
  for (int32_t k = 1; k <= n; ++k) {
    // Starts one row after the highlight and comes back to it last, so repeating a letter cycles
    // through its items. Highlight 2 of 5 rows tries 3, 4, 0, 1, 2. This moves the highlight and
    // chooses nothing.
    const int32_t i = (std::max(v->GetHighlight(), -1) + k + n) % n;
    TMenuItem* it = v->Rows()[size_t(i)];
    const std::u16string caption = StripHotkey(it->GetCaption());
    if (MenuSelectable(it) && !caption.empty() && MenuSameLetter(caption[0], AChar)) {
      v->SetHighlight(i);
      return;
    }
  }
}

// ---- TQELMenuBar ---------------------------------------------------------------------

TQELMenuBar::TQELMenuBar(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 200, kBarHeight);
  SetAlign(alTop);
  SetColor(kMenuBarFace);
}

TQELMenuBar::~TQELMenuBar()
{
  FSession.reset();
  if (FMenu) FMenu->RemoveFreeNotification(this);
}

void TQELMenuBar::SetMenu(TMainMenu* AValue)
{
  if (FMenu == AValue) return;
  // The open levels hold pointers to the old menu's items, so they go before the menu is changed;
  // a click still queued is forgotten as well.
  FSession.reset();
  FPendingClick = nullptr;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = AValue;
  if (FMenu) FMenu->FreeNotification(this);
  Invalidate();
}

void TQELMenuBar::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FMenu) {
    FSession.reset();
    FPendingClick = nullptr;
    FMenu = nullptr;
    Invalidate();
  }
}

std::vector<TMenuItem*> TQELMenuBar::TopItems() const
{
  std::vector<TMenuItem*> r;
  if (!FMenu) return r;
  TMenuItem* root = FMenu->GetItems();
  for (int32_t i = 0; i < root->Count(); ++i)
    if (root->Items(i)->GetVisible() && !root->Items(i)->IsLine()) r.push_back(root->Items(i));
  return r;
}

TQELLinuxRect TQELMenuBar::ItemRect(int32_t AIndex) const
{
  const std::vector<TMenuItem*> items = TopItems();
  if (AIndex < 0 || AIndex >= int32_t(items.size())) return {0, 0, 0, 0};
  // Measured with a scratch context so that a const query does not paint.
  TQELLinuxDC dc(1, 1);
  dc.SetTextFont(GetFont());
  int32_t x = 2;
  for (int32_t i = 0; i < int32_t(items.size()); ++i) {
    // Leaves 8 pixels on each side of the caption, matching the text offset in Paint. Captions of
    // 30 and 40 pixels give 2 to 48 and 48 to 104.
    const int32_t w = dc.TextWidth(StripHotkey(items[size_t(i)]->GetCaption())) + 16;
    if (i == AIndex) return {x, 1, x + w, GetHeight() - 1};
    x += w;
  }
  return {0, 0, 0, 0};
}

int32_t TQELMenuBar::ItemAt(int32_t AX, int32_t AY) const
{
  const int32_t n = int32_t(TopItems().size());
  for (int32_t i = 0; i < n; ++i) {
    const TQELLinuxRect r = ItemRect(i);
    if (AX >= r.Left && AX < r.Right && AY >= 0 && AY < GetHeight()) return i;
  }
  return -1;
}

void TQELMenuBar::Paint()
{
  TQELLinuxDC* c = GetCanvas();
  const int32_t w = GetWidth(), h = GetHeight();
  c->FillRect({0, 0, w, h}, kMenuBarFace);
  c->FillRect({0, h - 1, w, h}, kMenuSeparator);
  c->SetTextFont(GetFont());
  c->SetBkMode(TQELLinuxDC::TRANSPARENT);
  const std::vector<TMenuItem*> items = TopItems();
  const int32_t open = GetOpenIndex();
  for (int32_t i = 0; i < int32_t(items.size()); ++i) {
    const TQELLinuxRect r = ItemRect(i);
    if (i == open) {
      c->FillRect(r, kMenuHighlight);
      c->FrameRect(r, kMenuHighlightEdge);
    }
    const std::u16string caption = StripHotkey(items[size_t(i)]->GetCaption());
    c->SetTextColor(items[size_t(i)]->GetEnabled() ? kMenuText : kMenuGrayText);
    c->TextOutAt(r.Left + 8, (h - c->TextHeight(caption.empty() ? u"X" : caption)) / 2, caption);
  }
}

void TQELMenuBar::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left) return;
  const int32_t i = ItemAt(AX, AY);
  if (i >= 0) DropDown(i);
}

void TQELMenuBar::DropDown(int32_t AIndex)
{
  const std::vector<TMenuItem*> items = TopItems();
  TForm* form = GetParentForm();
  if (!form || AIndex < 0 || AIndex >= int32_t(items.size())) return;
  TMenuItem* item = items[size_t(AIndex)];
  if (!item->GetEnabled()) return;
  FSession.reset();
  if (!MenuHasSubItems(item)) {
    // An item without sub-items takes the same posted path as a chosen one, so its handler does
    // not run inside the mouse press.
    FPendingClick = item;
    QELLinuxPostMessage(this, kMenuBarClickMsg);
    return;
  }
  const TQELLinuxRect r = ItemRect(AIndex);
  const TQELLinuxPoint p = ClientToScreen({r.Left, GetHeight()});
  FOpenIndex = AIndex;
  FSession = std::make_unique<TQELMenuSession>(*form, *item, p.X, p.Y);
  if (FSession->IsOpen()) FSession->OnClose = [this](TQELMenuSession& ASession) { SessionClosed(ASession); };
  Invalidate();
}

void TQELMenuBar::SessionClosed(TQELMenuSession& ASession)
{
  // Runs inside the session's input handling: the click waits for the
  // queue, when the levels are no longer in use.
  FPendingClick = ASession.GetChosen();
  // Posted after a dismissal as well, with no item: the message is also what frees the closed
  // session.
  QELLinuxPostMessage(this, kMenuBarClickMsg);
  Invalidate();
}

bool TQELMenuBar::InMenu(const TMenuItem* AItem) const
{
  if (!FMenu || !AItem) return false;
  // Walks the tree; bounded by the number of items in it.
  std::vector<const TMenuItem*> stack{FMenu->GetItems()};
  while (!stack.empty()) {
    const TMenuItem* m = stack.back();
    stack.pop_back();
    if (m == AItem) return true;
    for (int32_t i = 0; i < m->Count(); ++i) stack.push_back(m->Items(i));
  }
  return false;
}

void TQELMenuBar::WndProc(TQELLinuxMessage& AMessage)
{
  if (AMessage.Msg != kMenuBarClickMsg) {
    TQELLinuxControl::WndProc(AMessage);
    return;
  }
  // Taken and cleared before the click, so a handler that leads to a new pending click does not
  // have it wiped afterwards.
  TMenuItem* item = FPendingClick;
  FPendingClick = nullptr;
  if (FSession && !FSession->IsOpen()) FSession.reset();
  FOpenIndex = FSession ? FOpenIndex : -1;
  Invalidate();
  // InMenu compares addresses without reading the item, which may have been freed since it was
  // chosen. The click comes last, when the bar's own state is settled.
  if (InMenu(item)) item->Click();
}
