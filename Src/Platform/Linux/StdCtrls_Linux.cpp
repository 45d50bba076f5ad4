/*
 * Draws and drives the standard form controls (labels, buttons, check and radio buttons, edits,
 * memos, combo boxes, list boxes, panels, group boxes and scroll bars) in software on a Linux
 * canvas. Input handlers change a control's fields, call Invalidate where the look changes, and
 * leave the drawing to Paint, which starts from TkCanvas. Text typed by the user goes through
 * TEdit::ReplaceSelection, which the memo shares and the combo box uses when it is editable. Code
 * that needs text sizes outside Paint uses one shared measuring context, so its font is whatever
 * the latest caller set.
 */
#include "Platform/Linux/StdCtrls_Linux.h"

#include <algorithm>
#include <cwctype>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Menus_Linux.h"

namespace {

// Colours of the light desktop theme the controls paint with.
constexpr uint32_t kTkFace = 0xF0F0F0;
constexpr uint32_t kTkButtonFace = 0xE1E1E1;
constexpr uint32_t kTkBorder = 0xADADAD;
constexpr uint32_t kTkEditBorder = 0x7A7A7A;
constexpr uint32_t kTkFocusBorder = 0xD77800;
constexpr uint32_t kTkHighlight = 0xD77800;
constexpr uint32_t kTkHighlightText = 0xFFFFFF;
constexpr uint32_t kTkGrayText = 0x6D6D6D;
constexpr uint32_t kTkWindow = 0xFFFFFF;

// A context only for measuring text.
TQELLinuxDC& TkMeasure(const TQELLinuxTextFont& AFont)
{
  // Made on first use and kept for the life of the process. The returned reference is the same
  // object for every caller, so finish measuring with one font before calling anything that may
  // measure with another, such as GetItemHeight.
  static TQELLinuxDC* dc = new TQELLinuxDC(1, 1);
  dc->SetTextFont(AFont);
  return *dc;
}

// The control's canvas ready for text in its font.
TQELLinuxDC* TkCanvas(TQELLinuxControl* AControl)
{
  // The canvas keeps its settings between uses, so font, background mode, text colour and clip are
  // set again here before each paint. A disabled control gets grey text in place of its font
  // colour.
  TQELLinuxDC* c = AControl->GetCanvas();
  c->SetTextFont(AControl->GetFont());
  c->SetBkMode(TQELLinuxDC::TRANSPARENT);
  c->SetTextColor(AControl->GetEnabled() ? AControl->GetFont().Color : kTkGrayText);
  c->SelectClipRect(nullptr);
  return c;
}

// Draws a one-pixel edge inside R. The bottom and right strips come last, so they own the two
// corners they share with the top and left strips. For a lowered edge the two colours swap, and
// the variable called light then holds the grey.
void TkBevel(TQELLinuxDC* ACanvas, const TQELLinuxRect& R, bool ARaised)
{
  const uint32_t light = ARaised ? 0xFFFFFF : 0xA0A0A0, dark = ARaised ? 0xA0A0A0 : 0xFFFFFF;
  ACanvas->FillRect({R.Left, R.Top, R.Right, R.Top + 1}, light);
  ACanvas->FillRect({R.Left, R.Top, R.Left + 1, R.Bottom}, light);
  ACanvas->FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom}, dark);
  ACanvas->FillRect({R.Right - 1, R.Top, R.Right, R.Bottom}, dark);
}

// Characters beyond U+FFFF take two UTF-16 units, a high one then a low one: U+1F600 is D83D DE00.
// The edit code uses these tests to keep the caret from stopping between the two halves.
bool TkIsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
bool TkIsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }

}  // namespace

// ---- TLabel ---------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 65, 17);
  SetColor(kTkFace);
}

void TLabel::SetCaption(const std::u16string& AValue)
{
  TQELLinuxControl::SetCaption(AValue);
  AdjustSize();
}

void TLabel::SetAutoSize(bool AValue)
{
  FAutoSize = AValue;
  AdjustSize();
}

// Fits the label to its caption on one line. A word-wrapped label keeps its size, because its
// width decides where the lines break. An empty caption still gives at least 1 by 1.
void TLabel::AdjustSize()
{
  if (!FAutoSize || FWordWrap) return;
  TQELLinuxRect r{0, 0, 0, 0};
  TkMeasure(GetFont()).DrawText(GetCaption(), r, TQELLinuxDC::DT_CALCRECT | TQELLinuxDC::DT_SINGLELINE);
  SetBounds(GetLeft(), GetTop(), std::max(r.Right, 1), std::max(r.Bottom, 1));
}

// The label does not own the control it points to, so it asks to be told when that control is
// freed. The old request is withdrawn before the pointer is replaced; otherwise the label would
// stay registered with a control it no longer tracks.
void TLabel::SetFocusControl(TQELLinuxControl* AValue)
{
  if (FFocusControl == AValue) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = AValue;
  if (FFocusControl) FFocusControl->FreeNotification(this);
}

// The other half of SetFocusControl: once the target is being removed the pointer is dropped, so a
// later Click cannot reach a freed control.
void TLabel::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FFocusControl))
    FFocusControl = nullptr;
}

// The click handler runs first, and FFocusControl is read afterwards, so a handler that changes or
// frees the target is respected.
void TLabel::Click()
{
  TQELLinuxControl::Click();
  if (FFocusControl && FFocusControl->CanFocus()) FFocusControl->SetFocus();
}

void TLabel::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  uint32_t back = GetColor();
  // Transparency is imitated by filling with the parent's colour. Anything the parent has painted
  // beneath the label is covered.
  if (FTransparent && GetParent()) back = GetParent()->GetColor();
  c->FillRect(ClientRect(), back);
  uint32_t flags = FWordWrap ? TQELLinuxDC::DT_WORDBREAK : TQELLinuxDC::DT_SINGLELINE;
  if (FAlignment == taCenter) flags |= TQELLinuxDC::DT_CENTER;
  if (FAlignment == taRightJustify) flags |= TQELLinuxDC::DT_RIGHT;
  // Vertical placement is applied to single-line text only; wrapped text starts at the top.
  if (!FWordWrap && FLayout == tlCenter) flags |= TQELLinuxDC::DT_VCENTER;
  if (!FWordWrap && FLayout == tlBottom) flags |= TQELLinuxDC::DT_BOTTOM;
  TQELLinuxRect r = ClientRect();
  c->DrawText(GetCaption(), r, flags);
}

// ---- TButton ---------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(kTkButtonFace);
}

// The handler runs before FModalResult is read, so it can still change or clear the result. Zero
// means the button leaves the form's result alone.
void TButton::Click()
{
  TQELLinuxControl::Click();
  if (FModalResult != 0)
    if (TForm* form = GetParentForm()) form->SetModalResult(FModalResult);
}

// Space acts on release, so the repeated key-downs of a held key do not click again and again.
void TButton::KeyUp(uint16_t AKey, uint32_t)
{
  if (AKey == VK_SPACE) Click();
}

void TButton::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  const TQELLinuxRect r = ClientRect();
  c->FillRect(r, GetColor());
  c->FrameRect(r, (Focused() || FDefault) ? kTkFocusBorder : kTkBorder);
  TQELLinuxRect t = r;
  c->DrawText(GetCaption(), t, TQELLinuxDC::DT_CENTER | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE);
}

// ---- TCheckBox -------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  SetColor(kTkFace);
}

// Each real change of state raises the click event, also when program code makes it. The base
// Click is called directly because this class's own Click would advance the state again and never
// settle. Setting the current state does nothing, so no event is raised.
void TCheckBox::SetState(TCheckBoxState AValue)
{
  if (FState == AValue) return;
  FState = AValue;
  Invalidate();
  TQELLinuxControl::Click();
}

void TCheckBox::Click()
{
  // The cycle is unchecked, checked, then grayed if that is allowed, then unchecked. With
  // FAllowGrayed off, a grayed box set by code still leaves that state on the next click.
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCheckBox::KeyUp(uint16_t AKey, uint32_t)
{
  if (AKey == VK_SPACE) Click();
}

void TCheckBox::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  // The box is centred in the height: a control 17 high gives (17 - 13) / 2 = 2, so the box covers
  // rows 2 to 14. The tick and the grey fill are placed relative to this top.
  const int32_t box = 13, top = (GetHeight() - box) / 2;
  c->FillRect({0, top, box, top + box}, kTkWindow);
  c->FrameRect({0, top, box, top + box}, 0x333333);
  if (FState == cbChecked) {
    c->SetPen(TQELLinuxPenStyle::Solid, 2, 0x333333);
    c->Polyline({{3, top + 6}, {5, top + 9}, {10, top + 3}});
  } else if (FState == cbGrayed) {
    c->FillRect({3, top + 3, box - 3, top + box - 3}, 0x333333);
  }
  TQELLinuxRect t{box + 4, 0, GetWidth(), GetHeight()};
  c->DrawText(GetCaption(), t, TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE);
}

// ---- TRadioButton ----------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 113, 17);
  SetTabStop(true);
  SetColor(kTkFace);
}

// Checking one button unchecks the other radio buttons that are direct children of the same
// parent. Those nested calls pass false and return before the loop, so they neither recurse
// further nor raise a click. The click event comes last, when the group already has its single
// choice.
void TRadioButton::SetChecked(bool AValue)
{
  if (FChecked == AValue) return;
  FChecked = AValue;
  Invalidate();
  if (!AValue) return;
  if (GetParent())
    for (TQELLinuxControl* c : GetParent()->GetChildren())
      if (TRadioButton* r = dynamic_cast<TRadioButton*>(c); r && r != this) r->SetChecked(false);
  TQELLinuxControl::Click();
}

// Clicking a button that is already checked ends at the equality test in SetChecked, so it raises
// no event and cannot uncheck it.
void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  const int32_t box = 13, top = (GetHeight() - box) / 2;
  c->SetPen(TQELLinuxPenStyle::Solid, 1, 0x333333);
  c->SetBrush(true, kTkWindow);
  c->Ellipse(0, top, box, top + box);
  if (FChecked) {
    c->SetBrush(true, 0x333333);
    c->Ellipse(3, top + 3, box - 3, top + box - 3);
  }
  TQELLinuxRect t{box + 4, 0, GetWidth(), GetHeight()};
  c->DrawText(GetCaption(), t, TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE);
}

// ---- TEdit -----------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(kTkWindow);
  SetCursor(crIBeam);
}

// Equal text returns early, which keeps OnChange from firing for nothing. Otherwise the selection
// is pulled inside the new text before Changed runs: with start 10 and length 5, an 8-unit text
// leaves start 8 and length 0. SetCaption keeps FSelStart + FSelLength within the text, which
// GetSelText and ReplaceSelection depend on.
void TEdit::SetCaption(const std::u16string& AValue)
{
  if (AValue == GetText()) return;
  TQELLinuxControl::SetCaption(AValue);
  const int32_t n = int32_t(GetText().size());
  FSelStart = std::min(FSelStart, n);
  FSelLength = std::min(FSelLength, n - FSelStart);
  FAnchor = std::min(FAnchor, n);
  Changed();
}

void TEdit::Changed()
{
  if (OnChange) OnChange(this);
}

// Moving the start also drops the selection and puts the anchor there, so a following Shift with
// an arrow key extends from this point.
void TEdit::SetSelStart(int32_t AValue)
{
  FSelStart = std::clamp(AValue, 0, int32_t(GetText().size()));
  FSelLength = 0;
  FAnchor = FSelStart;
  Invalidate();
}

void TEdit::SetSelLength(int32_t AValue)
{
  // The upper limit is what remains after FSelStart, so set the start first and the length second;
  // SetSelStart resets the length to 0.
  FSelLength = std::clamp(AValue, 0, int32_t(GetText().size()) - FSelStart);
  Invalidate();
}

std::u16string TEdit::GetSelText() const { return GetText().substr(size_t(FSelStart), size_t(FSelLength)); }

// Program code takes this route with AByUser false, so neither FReadOnly nor FMaxLength restricts
// it.
void TEdit::SetSelText(const std::u16string& AValue) { ReplaceSelection(AValue, false); }

void TEdit::SelectAll()
{
  FSelStart = 0;
  FAnchor = 0;
  FSelLength = int32_t(GetText().size());
  Invalidate();
}

// A password shows one mask character per UTF-16 unit, not per visible character, so positions in
// the shown string equal positions in the real text. Painting and mouse hits rely on that.
std::u16string TEdit::DisplayText() const
{
  if (FPasswordChar == 0) return GetText();
  return std::u16string(GetText().size(), FPasswordChar);
}

// The one place where typing, deleting and SetSelText alter the text. The selected units are
// replaced by AText and the caret ends up after the insertion; with nothing selected it is a plain
// insert, and with empty AText a plain delete.
void TEdit::ReplaceSelection(const std::u16string& AText, bool AByUser)
{
  if (AByUser && FReadOnly) return;
  std::u16string text = GetText();
  std::u16string insert = AText;
  if (AByUser && FMaxLength > 0) {
    // Room counts the units the selection will free. With a limit of 10, a text of 9 and 2
    // selected, room is 10 - (9 - 2) = 3, so a 5-unit insert is cut to 3.
    const int64_t room = int64_t(FMaxLength) - (int64_t(text.size()) - FSelLength);
    if (room <= 0) insert.clear();
    else if (int64_t(insert.size()) > room) insert.resize(size_t(room));
    // Typing into a full field with nothing selected changes nothing, so it stops here without an
    // OnChange. If there is a selection, the code goes on and removes it.
    if (AText.size() > 0 && insert.empty() && FSelLength == 0) return;
  }
  text.replace(size_t(FSelStart), size_t(FSelLength), insert);
  FSelStart += int32_t(insert.size());
  FSelLength = 0;
  FAnchor = FSelStart;
  // The base SetCaption is used because TEdit's own would call Changed too, and OnChange would
  // fire twice. The caret fields are already updated, so a handler sees the new position.
  TQELLinuxControl::SetCaption(text);
  Changed();
}

bool TEdit::WantSpecialKey(uint16_t AKey)
{
  return AKey == VK_LEFT || AKey == VK_RIGHT || AKey == VK_HOME || AKey == VK_END;
}

void TEdit::KeyDown(uint16_t AKey, uint32_t AKeyData)
{
  const bool shift = QELLinuxKeyboardState().Shift;
  const bool ctrl = QELLinuxKeyboardState().Ctrl;
  const std::u16string& text = GetText();
  const int32_t n = int32_t(text.size());
  // The caret is the end of the selection away from the anchor. With start 2 and length 3, anchor
  // 2 puts it at 5, and anchor 5 puts it at 2. This lets Shift with an arrow grow or shrink the
  // side the user is moving.
  const int32_t caret = FSelLength > 0 && FAnchor == FSelStart ? FSelStart + FSelLength : FSelStart;
  int32_t to = -1;
  switch (AKey) {
    case VK_LEFT:
      to = std::max(0, caret - 1);
      // Landing on the second half of a surrogate pair means one more step, so a pair counts as
      // one character. VK_RIGHT does the same in the other direction.
      if (to > 0 && TkIsLowSurrogate(text[size_t(to)])) --to;
      // Without Shift, an arrow key collapses a selection to its edge on that side instead of
      // moving one character from the caret.
      if (!shift && FSelLength > 0) to = FSelStart;
      break;
    case VK_RIGHT:
      to = std::min(n, caret + 1);
      if (to < n && TkIsLowSurrogate(text[size_t(to)])) ++to;
      if (!shift && FSelLength > 0) to = FSelStart + FSelLength;
      break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n; break;
    case VK_DELETE:
      if (FReadOnly) return;
      // With nothing selected, the character after the caret is selected first, both units of it
      // if it is a pair, so ReplaceSelection can do the deleting.
      if (FSelLength == 0 && FSelStart < n) {
        FSelLength = (TkIsHighSurrogate(text[size_t(FSelStart)]) && FSelStart + 1 < n) ? 2 : 1;
      }
      ReplaceSelection(u"", true);
      return;
    case 'A':
      if (ctrl) SelectAll();
      return;
    default:
      (void)AKeyData;
      // Keys that do not move the caret return inside the switch, so the code below never sees the
      // starting value of -1.
      return;
  }
  // The selection always runs from the fixed anchor to the new caret, whichever is smaller. Anchor
  // 5 and caret 2 give start 2 and length 3; moving on to 7 gives start 5 and length 2.
  if (shift) {
    FSelStart = std::min(FAnchor, to);
    FSelLength = std::abs(to - FAnchor);
  } else {
    FSelStart = to;
    FSelLength = 0;
    FAnchor = to;
  }
  Invalidate();
}

void TEdit::KeyPress(char16_t AChar)
{
  // Character 8 is backspace. It mirrors VK_DELETE in KeyDown: the character before the caret is
  // selected, a surrogate pair as a whole, and then removed. The read-only test comes first so
  // that the selection is not disturbed.
  if (AChar == 8) {
    if (FReadOnly) return;
    if (FSelLength == 0) {
      if (FSelStart == 0) return;
      const std::u16string& text = GetText();
      int32_t from = FSelStart - 1;
      if (from > 0 && TkIsLowSurrogate(text[size_t(from)])) --from;
      FSelLength = FSelStart - from;
      FSelStart = from;
    }
    ReplaceSelection(u"", true);
    return;
  }
  // Other control characters, such as those sent by Enter, Tab and Ctrl combinations, never enter
  // the text. TMemo handles Enter and Tab before calling this.
  if (AChar < 32 || AChar == 127) return;
  ReplaceSelection(std::u16string(1, AChar), true);
}

void TEdit::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t)
{
  // Focus is taken before the caret is placed, because FocusReceived selects the whole text and
  // SetSelStart below has to replace that selection.
  if (CanFocus()) SetFocus();
  if (AButton != TQELLinuxMouseButton::Left) return;
  // The caret goes to the gap between characters nearest the click.
  const std::u16string shown = DisplayText();
  TQELLinuxDC& m = TkMeasure(GetFont());
  int32_t best = int32_t(shown.size());
  // Each pass measures a whole prefix again, so the work grows with the square of the length.
  // Beyond 1000 units the search is skipped and the caret goes to the end.
  if (shown.size() <= 1000) {
    double prev = 0;
    for (size_t i = 1; i <= shown.size(); ++i) {
      const double w = m.TextWidthF(std::u16string_view(shown).substr(0, i)) + 3;
      // Text is painted from x = 3, so w is the right edge of character i and the test is against
      // the character's middle. For the first one prev is 0 instead of 3, and the 1.5 makes up for
      // it: an 8-pixel character gives 11 / 2 + 1.5 = 7, which is 3 + 4.
      if (AX < (prev + w) / 2 + (i == 1 ? 1.5 : 0)) {
        best = int32_t(i - 1);
        break;
      }
      prev = w;
    }
  }
  SetSelStart(best);
}

void TEdit::FocusReceived()
{
  SelectAll();
}

void TEdit::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  const TQELLinuxRect r = ClientRect();
  c->FillRect(r, GetEnabled() ? GetColor() : kTkFace);
  c->FrameRect(r, Focused() ? kTkFocusBorder : kTkEditBorder);
  const std::u16string shown = DisplayText();
  const int32_t textH = c->TextHeight(u"");
  const int32_t y = (GetHeight() - textH) / 2;
  // The highlight is filled before the text is drawn so the text lies on top. A selection and the
  // caret bar exclude each other, and both need focus.
  if (Focused() && FSelLength > 0) {
    const int32_t x1 = 3 + c->TextWidth(std::u16string_view(shown).substr(0, size_t(FSelStart)));
    const int32_t x2 = 3 + c->TextWidth(std::u16string_view(shown).substr(0, size_t(FSelStart + FSelLength)));
    c->FillRect({x1, y, x2, y + textH}, kTkHighlight);
  }
  TQELLinuxRect t{3, y, GetWidth() - 3, y + textH};
  // DT_NOPREFIX shows an ampersand as typed instead of treating it as a shortcut mark.
  c->DrawText(shown, t, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_NOPREFIX);
  if (Focused() && FSelLength == 0) {
    const int32_t x = 3 + c->TextWidth(std::u16string_view(shown).substr(0, size_t(FSelStart)));
    c->FillRect({x, y, x + 1, y + textH}, 0);
  }
}

// ---- TMemo -----------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TEdit(AOwner), FLines(std::make_unique<TStringList>())
{
  SetBounds(0, 0, 185, 89);
  // The memo holds its text twice, as the caption and as FLines. A change to the lines is copied
  // to the caption here, and Changed copies the other way; FSyncing makes the copy that is under
  // way ignore the echo, or the two would call each other endlessly. Lines a and b arrive with a
  // break after b, which is cut before the caption is set.
  FLines->OnChange = [this](TObject*) {
    if (FSyncing) return;
    FSyncing = true;
    std::u16string text = FLines->GetText();
    // The last line has no line break after it.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
    TEdit::SetCaption(text);
    FSyncing = false;
  };
}

// The handler captures this and the list is destroyed after this body has run, so it is unhooked
// first.
TMemo::~TMemo() { FLines->OnChange = nullptr; }

void TMemo::Changed()
{
  // During a copy from FLines the lines are already right, so just the OnChange part is done.
  if (!FSyncing) {
    FSyncing = true;
    FLines->SetText(GetText());
    FSyncing = false;
  }
  TEdit::Changed();
}

bool TMemo::WantSpecialKey(uint16_t AKey)
{
  // Enter and Tab are claimed according to their flags; otherwise the memo does not ask for them.
  if (AKey == VK_RETURN) return FWantReturns;
  if (AKey == VK_TAB) return FWantTabs;
  return AKey == VK_UP || AKey == VK_DOWN || TEdit::WantSpecialKey(AKey);
}

void TMemo::KeyPress(char16_t AChar)
{
  // Enter inserts the two-unit break that the line list also uses. When it is not wanted the key
  // is swallowed here.
  if (AChar == u'\r') {
    if (FWantReturns) ReplaceSelection(u"\r\n", true);
    return;
  }
  if (AChar == u'\t') {
    if (FWantTabs) ReplaceSelection(u"\t", true);
    return;
  }
  TEdit::KeyPress(AChar);
}

void TMemo::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  const TQELLinuxRect r = ClientRect();
  c->FillRect(r, GetEnabled() ? GetColor() : kTkFace);
  c->FrameRect(r, Focused() ? kTkFocusBorder : kTkEditBorder);
  TQELLinuxRect t{3, 2, GetWidth() - 3, GetHeight() - 2};
  // The carriage returns are left out for drawing, so each break reaches DrawText as a single line
  // feed.
  std::u16string shown;
  for (char16_t ch : DisplayText())
    if (ch != u'\r') shown += ch;
  c->DrawText(shown, t, TQELLinuxDC::DT_NOPREFIX | (FWordWrap ? TQELLinuxDC::DT_WORDBREAK : 0));
}

// ---- TComboBox -------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TEdit(AOwner), FItems(std::make_unique<TStringList>())
{
  SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox()
{
  // An open list holds the mouse capture, which must not stay with a control that is going away.
  if (HasCapture()) ReleaseCapture();
}

// An index out of range becomes -1 and empties the text. FSettingIndex stops Changed from finding
// the index again by text: with items a, b, a, choosing 2 would otherwise turn into 0. It also
// means that no OnChange comes from here; UserSelect raises it itself.
void TComboBox::SetItemIndex(int32_t AValue)
{
  if (AValue < 0 || AValue >= FItems->Count()) AValue = -1;
  FItemIndex = AValue;
  FSettingIndex = true;
  TEdit::SetCaption(AValue >= 0 ? FItems->GetStrings(AValue) : std::u16string());
  FSettingIndex = false;
  SelectAll();
}

void TComboBox::Changed()
{
  if (FSettingIndex) return;
  // Typed text picks the item it equals.
  FItemIndex = FItems->IndexOf(GetText());
  TEdit::Changed();
}

int32_t TComboBox::GetItemHeight() const { return TkMeasure(GetFont()).TextHeight(u"") + 2; }

// The rectangle is in the control's own coordinates and begins just below it, so captured mouse
// positions can be compared with it directly. An empty list still gets the height of one row.
TQELLinuxRect TComboBox::DropDownRect() const
{
  const int32_t rows = std::min(FItems->Count(), FDropDownCount);
  return {0, GetHeight(), GetWidth(), GetHeight() + std::max(rows, 1) * GetItemHeight()};
}

// Moves the list as little as needed to show the chosen item. With 8 rows, top 0 and item 10, the
// top becomes 3 and rows 3 to 10 show. The last clamp also corrects a top left over from a longer
// list.
void TComboBox::ScrollDropDownToIndex()
{
  const int32_t rows = std::max(std::min(FItems->Count(), FDropDownCount), 1);
  const int32_t maxTop = std::max(FItems->Count() - rows, 0);
  if (FItemIndex >= 0 && FItemIndex < FDropTop) FDropTop = FItemIndex;
  if (FItemIndex >= FDropTop + rows) FDropTop = FItemIndex - rows + 1;
  FDropTop = std::clamp(FDropTop, 0, maxTop);
}

void TComboBox::SetDroppedDown(bool AValue)
{
  if (FDroppedDown == AValue) return;
  // The new state is stored before the capture calls and the handlers, so a nested call asking for
  // the same state returns at once.
  FDroppedDown = AValue;
  FDropHot = -1;
  if (AValue) {
    ScrollDropDownToIndex();
    if (OnDropDown) OnDropDown(this);
    // The open list takes every click until it closes.
    SetCapture();
  } else {
    ReleaseCapture();
    if (OnCloseUp) OnCloseUp(this);
  }
  Invalidate();
}

// A choice made by the user: the list closes, the item is set, OnChange follows if the index
// moved, and OnSelect follows in either case. The comparison has to come before SetItemIndex
// overwrites the old index. TEdit::Changed is called directly because this class's Changed would
// look the index up by text.
void TComboBox::UserSelect(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= FItems->Count()) return;
  SetDroppedDown(false);
  const bool changed = AIndex != FItemIndex;
  SetItemIndex(AIndex);
  if (changed) TEdit::Changed();
  if (OnSelect) OnSelect(this);
}

bool TComboBox::WantSpecialKey(uint16_t AKey)
{
  if (AKey == VK_UP || AKey == VK_DOWN) return true;
  // Enter and Escape are claimed just while the list is open, when they close it.
  if ((AKey == VK_RETURN || AKey == VK_ESCAPE) && FDroppedDown) return true;
  return TEdit::WantSpecialKey(AKey);
}

void TComboBox::KeyDown(uint16_t AKey, uint32_t AKeyData)
{
  if (AKey == VK_DOWN && (AKeyData & kLinuxKeyDataAlt)) {
    SetDroppedDown(!FDroppedDown);
    return;
  }
  if (AKey == VK_DOWN || AKey == VK_UP) {
    // With nothing chosen the index is -1, and both arrows lead to item 0. Up on item 0 gives 0
    // again and is ignored, as is Down on the last item.
    const int32_t to = AKey == VK_DOWN ? FItemIndex + 1 : std::max(FItemIndex - 1, 0);
    if (to < FItems->Count() && to != FItemIndex) {
      // UserSelect closes the list, so the earlier state is remembered and an open list is opened
      // again.
      const bool dropped = FDroppedDown;
      UserSelect(to);
      if (dropped) SetDroppedDown(true);
      ScrollDropDownToIndex();
    }
    return;
  }
  if (AKey == VK_RETURN || AKey == VK_ESCAPE) {
    SetDroppedDown(false);
    return;
  }
  if (FStyle == csDropDownList) return;
  TEdit::KeyDown(AKey, AKeyData);
}

void TComboBox::KeyPress(char16_t AChar)
{
  if (FStyle != csDropDownList) {
    TEdit::KeyPress(AChar);
    return;
  }
  // A list only chooses: a letter picks the next item beginning with it.
  if (AChar < 32) return;
  const int32_t n = FItems->Count();
  for (int32_t k = 1; k <= n; ++k) {
    // Starts after the current item and wraps, trying the current one last: with 4 items and index
    // 2 the order is 3, 0, 1, 2. With index -1 it starts at 0. Adding n keeps the left side from
    // going negative, and an empty list never enters the loop.
    const int32_t i = (std::max(FItemIndex, -1) + k + n) % n;
    const std::u16string& s = FItems->GetStrings(i);
    if (!s.empty() && std::towlower(wint_t(s[0])) == std::towlower(wint_t(AChar))) {
      UserSelect(i);
      return;
    }
  }
}

void TComboBox::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (CanFocus() && !Focused()) SetFocus();
  // While the list is open the capture sends clicks here from anywhere. One inside the list picks
  // a row: with the list top at 21 and rows of 18, y = 60 gives 39 / 18 = 2 rows below FDropTop.
  // One outside just closes it and is not passed on to the edit.
  if (FDroppedDown) {
    const TQELLinuxRect list = DropDownRect();
    if (AX >= list.Left && AX < list.Right && AY >= list.Top && AY < list.Bottom) {
      UserSelect(FDropTop + int32_t((AY - list.Top) / std::max(GetItemHeight(), 1)));
      return;
    }
    SetDroppedDown(false);
    return;
  }
  if (AButton != TQELLinuxMouseButton::Left) return;
  // A pure list opens from a click anywhere on it; an editable one opens from the arrow strip and
  // leaves other clicks to place the caret.
  if (FStyle == csDropDownList || AX >= GetWidth() - TQELLinuxScrollBar::kDefaultThickness) {
    SetDroppedDown(true);
    return;
  }
  TEdit::MouseDown(AButton, AShift, AX, AY);
}

void TComboBox::MouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  if (!FDroppedDown) {
    TEdit::MouseMove(AShift, AX, AY);
    return;
  }
  const TQELLinuxRect list = DropDownRect();
  int32_t hot = -1;
  if (AX >= list.Left && AX < list.Right && AY >= list.Top && AY < list.Bottom)
    hot = FDropTop + int32_t((AY - list.Top) / std::max(GetItemHeight(), 1));
  if (hot >= FItems->Count()) hot = -1;
  // Repaints when the row under the pointer changes, not on each movement.
  if (hot != FDropHot) {
    FDropHot = hot;
    Invalidate();
  }
}

void TComboBox::MouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (!FDroppedDown) {
    TEdit::MouseWheel(ADelta, AShift, AX, AY);
    return;
  }
  // Three rows a notch, as desktop lists scroll.
  const int32_t rows = std::max(std::min(FItems->Count(), FDropDownCount), 1);
  const int32_t maxTop = std::max(FItems->Count() - rows, 0);
  // Multiplying before dividing keeps partial notches: a delta of 40 still scrolls one row, 120
  // scrolls three. The sign is turned because a positive delta moves toward the start of the list.
  const int64_t step = -int64_t(ADelta) * 3 / 120;
  FDropTop = int32_t(std::clamp<int64_t>(int64_t(FDropTop) + step, 0, maxTop));
  // The rows have moved under the pointer, so the old hot row no longer matches it until the next
  // mouse move.
  FDropHot = -1;
  Invalidate();
}

// Draws the open list on a target supplied by the caller, with its top left corner at AX, AY;
// DropDownRect gives only the size. Since the target is not the control's canvas, font and
// background mode are set here. Until the pointer is over a row, the chosen item is highlighted.
void TComboBox::PaintDropDown(TQELLinuxDC& ATarget, int32_t AX, int32_t AY)
{
  if (!FDroppedDown) return;
  const TQELLinuxRect list = DropDownRect();
  const int32_t w = list.Right - list.Left, h = list.Bottom - list.Top, rowH = std::max(GetItemHeight(), 1);
  const TQELLinuxRect all{AX, AY, AX + w, AY + h};
  ATarget.FillRect(all, kTkWindow);
  ATarget.SetTextFont(GetFont());
  ATarget.SetBkMode(TQELLinuxDC::TRANSPARENT);
  const int32_t hot = FDropHot >= 0 ? FDropHot : FItemIndex;
  for (int32_t i = FDropTop; i < FItems->Count() && (i - FDropTop) * rowH < h; ++i) {
    const TQELLinuxRect r{AX + 1, AY + (i - FDropTop) * rowH, AX + w - 1, AY + (i - FDropTop + 1) * rowH};
    if (i == hot) ATarget.FillRect(r, kTkHighlight);
    ATarget.SetTextColor(i == hot ? kTkHighlightText : GetFont().Color);
    TQELLinuxRect t{r.Left + 2, r.Top, r.Right - 2, r.Bottom};
    ATarget.DrawText(FItems->GetStrings(i), t,
                     TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_NOPREFIX);
  }
  ATarget.FrameRect(all, kTkEditBorder);
}

// Losing focus must close the list, as it holds the mouse capture. On a closed list the call does
// nothing.
void TComboBox::FocusLost() { SetDroppedDown(false); }

void TComboBox::CancelMode() { SetDroppedDown(false); }

void TComboBox::Paint()
{
  // The edit is painted first and the arrow strip over its right end, one pixel inside so that the
  // border stays visible.
  TEdit::Paint();
  TQELLinuxDC* c = GetCanvas();
  const int32_t w = GetWidth(), h = GetHeight(), b = TQELLinuxScrollBar::kDefaultThickness;
  c->FillRect({w - b, 1, w - 1, h - 1}, kTkButtonFace);
  c->SetPen(TQELLinuxPenStyle::Solid, 1, 0x333333);
  c->SetBrush(true, 0x333333);
  c->Polygon({{w - b + 4, h / 2 - 2}, {w - 5, h / 2 - 2}, {w - b / 2 - 1, h / 2 + 2}});
}

// ---- TListBox --------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TQELLinuxControl(AOwner), FItems(std::make_unique<TStringList>())
{
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(kTkWindow);
  // When the items change, a chosen index past the end is dropped and the flags are resized to
  // match the count, with new rows unselected.
  FItems->OnChange = [this](TObject*) {
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    FSelected.resize(size_t(FItems->Count()), false);
    Invalidate();
  };
}

TListBox::~TListBox() { FItems->OnChange = nullptr; }

void TListBox::SetItemIndex(int32_t AValue)
{
  if (AValue < 0 || AValue >= FItems->Count()) AValue = -1;
  FItemIndex = AValue;
  // In single selection the flags are rebuilt from the index. In multiple selection they are left
  // alone, so callers there set them themselves.
  if (!FMultiSelect) {
    FSelected.assign(size_t(FItems->Count()), false);
    if (AValue >= 0) FSelected[size_t(AValue)] = true;
  }
  // The chosen row is scrolled into view.
  const int32_t rows = std::max(1, GetHeight() / std::max(GetItemHeight(), 1));
  if (AValue >= 0 && AValue < FTopIndex) FTopIndex = AValue;
  if (AValue >= FTopIndex + rows) FTopIndex = AValue - rows + 1;
  Invalidate();
}

int32_t TListBox::GetItemHeight() const
{
  // A FItemHeight of 0 or less means the height follows the font, plus two pixels.
  return FItemHeight > 0 ? FItemHeight : TkMeasure(GetFont()).TextHeight(u"") + 2;
}

void TListBox::SetTopIndex(int32_t AValue)
{
  // The limit is the last item, not the last full page, so the list can be scrolled until just one
  // row is left. An empty list gives 0.
  FTopIndex = std::clamp(AValue, 0, std::max(FItems->Count() - 1, 0));
  Invalidate();
}

bool TListBox::GetSelected(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= FItems->Count()) return false;
  // In single selection the index alone decides. In multiple selection the size test covers a flag
  // vector shorter than the list.
  if (!FMultiSelect) return AIndex == FItemIndex;
  return size_t(AIndex) < FSelected.size() && FSelected[size_t(AIndex)];
}

void TListBox::SetSelected(int32_t AIndex, bool AValue)
{
  if (AIndex < 0 || AIndex >= FItems->Count()) return;
  if (!FMultiSelect) {
    if (AValue) SetItemIndex(AIndex);
    else if (AIndex == FItemIndex) SetItemIndex(-1);
    return;
  }
  // The flags are brought to the item count before indexing, so the write below stays in bounds.
  FSelected.resize(size_t(FItems->Count()), false);
  FSelected[size_t(AIndex)] = AValue;
  Invalidate();
}

int32_t TListBox::SelCount() const
{
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  int32_t n = 0;
  for (int32_t i = 0; i < FItems->Count(); ++i) n += GetSelected(i) ? 1 : 0;
  return n;
}

int32_t TListBox::ItemAtPos(int32_t AX, int32_t AY) const
{
  if (AX < 0 || AY < 0 || AX >= GetWidth()) return -1;
  // With top 3 and rows of 17, y = 40 gives 3 + 2 = 5. The blank space below the last item gives
  // -1.
  const int64_t i = int64_t(FTopIndex) + AY / std::max(GetItemHeight(), 1);
  return i < FItems->Count() ? int32_t(i) : -1;
}

TQELLinuxRect TListBox::ItemRect(int32_t AIndex) const
{
  const int32_t h = GetItemHeight();
  // Rows above the top get a negative position: with top 3 and height 17, item 5 starts at 34 and
  // item 2 at -17. The product is made in 64 bits and limited to 2^30 either way, so that adding
  // the height still fits in 32 bits.
  const int64_t top = (int64_t(AIndex) - FTopIndex) * h;
  const int32_t t = int32_t(std::clamp<int64_t>(top, -(1 << 30), 1 << 30));
  return {0, t, GetWidth(), t + h};
}

void TListBox::UserChoose(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= FItems->Count()) return;
  // Records that the user moved the choice; the flag stays set until Click clears it. It has to be
  // compared before SetItemIndex stores the new index.
  if (AIndex != FItemIndex) FUserChanged = true;
  SetItemIndex(AIndex);
}

bool TListBox::WantSpecialKey(uint16_t AKey)
{
  return AKey == VK_UP || AKey == VK_DOWN || AKey == VK_HOME || AKey == VK_END || AKey == VK_PRIOR ||
         AKey == VK_NEXT;
}

void TListBox::KeyDown(uint16_t AKey, uint32_t)
{
  const int32_t n = FItems->Count();
  if (n == 0) return;
  const int32_t rows = std::max(1, GetHeight() / std::max(GetItemHeight(), 1));
  int32_t to = FItemIndex;
  switch (AKey) {
    case VK_UP: to = std::max(0, FItemIndex - 1); break;
    case VK_DOWN: to = std::min(n - 1, FItemIndex + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = std::max(0, FItemIndex - rows); break;
    // With nothing chosen, Page Down counts from item 0 instead of -1. With 12 items, 5 rows and
    // index 9 it stops at 11.
    case VK_NEXT: to = std::min(n - 1, std::max(FItemIndex, 0) + rows); break;
    default: return;
  }
  // A key that leads nowhere, such as Up on the first item, raises no click.
  if (to == FItemIndex) return;
  UserChoose(to);
  Click();
}

void TListBox::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (CanFocus()) SetFocus();
  if (AButton != TQELLinuxMouseButton::Left) return;
  const int32_t i = ItemAtPos(AX, AY);
  if (i < 0) return;
  // Ctrl toggles one row and keeps the other flags. The index is stored directly, which avoids
  // scrolling and leaves FUserChanged as it was.
  if (FMultiSelect && (AShift & kLinuxCtrl)) {
    SetSelected(i, !GetSelected(i));
    FItemIndex = i;
    return;
  }
  // A plain click replaces the whole multiple selection. The flags are set here because
  // SetItemIndex does not touch them in this mode.
  if (FMultiSelect) {
    FSelected.assign(size_t(FItems->Count()), false);
    FSelected[size_t(i)] = true;
  }
  UserChoose(i);
}

void TListBox::MouseWheel(int32_t ADelta, uint16_t, int32_t, int32_t)
{
  // Dividing first counts whole notches: a delta of 240 moves six rows up. SetTopIndex holds the
  // result in range.
  SetTopIndex(FTopIndex - ADelta / 120 * 3);
}

void TListBox::Click()
{
  // Cleared before the handler runs, so a handler already finds the flag false.
  FUserChanged = false;
  TQELLinuxControl::Click();
}

void TListBox::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  const int32_t h = std::max(GetItemHeight(), 1);
  for (int32_t i = FTopIndex; i < FItems->Count(); ++i) {
    const TQELLinuxRect r = ItemRect(i);
    if (r.Top >= GetHeight()) break;
    const bool selected = GetSelected(i);
    // An owner-drawn row is left entirely to the handler, background included. The last argument
    // has bit 1 for selected and bit 2 for the focused row, so a row that is both gets 3.
    if (FStyle != lbStandard && OnDrawItem) {
      OnDrawItem(this, i, r, (selected ? 1u : 0u) | (Focused() && i == FItemIndex ? 2u : 0u));
      continue;
    }
    if (selected) c->FillRect(r, kTkHighlight);
    c->SetTextColor(selected ? kTkHighlightText : GetFont().Color);
    TQELLinuxRect t{r.Left + 2, r.Top, r.Right - 2, r.Top + h};
    c->DrawText(FItems->GetStrings(i), t,
                TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_NOPREFIX);
  }
  // The frame comes last because the rows span the full width and would paint over its sides.
  c->FrameRect(ClientRect(), kTkEditBorder);
}

// ---- TPanel, TGroupBox -----------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 185, 41);
  SetColor(kTkFace);
}

void TPanel::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  const TQELLinuxRect r = ClientRect();
  c->FillRect(r, GetColor());
  if (FBevelOuter == bvRaised || FBevelOuter == bvLowered) TkBevel(c, r, FBevelOuter == bvRaised);
  // The inner edge lies one pixel inside the panel whether or not an outer edge is drawn.
  if (FBevelInner == bvRaised || FBevelInner == bvLowered)
    TkBevel(c, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, FBevelInner == bvRaised);
  TQELLinuxRect t = r;
  c->DrawText(GetCaption(), t, TQELLinuxDC::DT_CENTER | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 185, 105);
  SetColor(kTkFace);
}

// The space left for aligned children: below the caption and 2 pixels in from the other sides. A
// box of 185 by 105 with text 15 high gives 2, 15, 183, 103. The max calls keep a very small box
// from producing a right edge left of its left one, or a bottom above its top.
TQELLinuxRect TGroupBox::AlignArea() const
{
  const int32_t top = TkMeasure(GetFont()).TextHeight(u"");
  return {2, std::min(top, GetHeight()), std::max(2, GetWidth() - 2), std::max(top, GetHeight() - 2)};
}

void TGroupBox::Paint()
{
  TQELLinuxDC* c = TkCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  const int32_t th = c->TextHeight(u"");
  // The frame starts at half the text height, so its top line runs through the middle of the
  // caption.
  c->FrameRect({0, th / 2, GetWidth(), GetHeight()}, 0xDCDCDC);
  if (!GetCaption().empty()) {
    TQELLinuxRect t{8, 0, GetWidth() - 8, th};
    // The first DrawText only shrinks t to the size of the caption. The fill then clears the frame
    // line behind it with 2 pixels to spare: a caption 40 wide ends at 48, so the gap runs from 6
    // to 50. The second call draws the text in that gap.
    c->DrawText(GetCaption(), t, TQELLinuxDC::DT_CALCRECT | TQELLinuxDC::DT_SINGLELINE);
    c->FillRect({6, 0, t.Right + 2, th}, GetColor());
    c->DrawText(GetCaption(), t, TQELLinuxDC::DT_SINGLELINE);
  }
}

// ---- TScrollBar ------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TQELLinuxScrollBar(TKind::Horizontal, AOwner) {}

void TScrollBar::SetKindValue(TScrollBarKind AValue)
{
  const TKind kind = AValue == sbHorizontal ? TKind::Horizontal : TKind::Vertical;
  // Turning the bar swaps width and height below, so setting the same kind again must stop here or
  // it would swap them back.
  if (kind == GetKind()) return;
  SetKind(kind);
  SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
}

void TScrollBar::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left) return;
  const bool vert = GetKind() == TKind::Vertical;
  // The arrow buttons are squares as long as the bar is thick, one at each end, so the same tests
  // serve both directions.
  const int32_t pos = vert ? AY : AX, len = vert ? GetHeight() : GetWidth(), thick = vert ? GetWidth() : GetHeight();
  if (pos < thick) {
    UserScroll(TScrollCode::LineUp);
  } else if (pos >= len - thick) {
    UserScroll(TScrollCode::LineDown);
  } else {
    // The trough: a page toward the click.
    const int64_t track = std::max(1, len - 2 * thick);
    // Turns the click into a value by its share of the trough. With length 200, thickness 16 and
    // range 0 to 100, a click at 100 gives 84 * 100 / 168 = 50; from position 70 that pages up.
    // The 64-bit product keeps a wide range from overflowing.
    const int64_t value = GetMin() + (int64_t(pos) - thick) * (int64_t(GetMax()) - GetMin()) / track;
    UserScroll(value < GetPosition() ? TScrollCode::PageUp : TScrollCode::PageDown);
  }
}
