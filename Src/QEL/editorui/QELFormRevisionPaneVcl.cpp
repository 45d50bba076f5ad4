/*
 * Lists a document's tracked changes in a pane and lets the user visit, accept or reject each one.
 * Execute hooks two callbacks into the document's revision manager, collects the ranges and fills
 * the list with a header row and a detail row per range. Header rows keep plain pointers to ranges
 * the manager may free, so the handlers call CheckInvalid before using one, and RevisionDeleted
 * removes rows whose range goes away. Painting relies only on the row texts and on FRowColors,
 * which must stay parallel to the rows.
 */
#include "QEL/editorui/QELFormRevisionPaneVcl.h"

#include <algorithm>
#include <functional>

#include "Platform/IniFile.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/StringList.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELUtils.h"

// Both closing and destroying a pane reset this if it points at that pane, so it does not outlive
// its target.
TfrmQELRevisionPane* G_FrmRevisionPane = nullptr;

namespace {

// Collects again once the work that freed a revision record is over.
constexpr uint32_t kRevPaneCollect = WM_USER + 0x351;

// What a row of the list draws at most: longer details are cut for the
// screen (the entry keeps its whole text).
constexpr size_t kRevPaneDrawChars = 400;

// The owner-draw style of lbRev is what brings DrawItem into play. No handlers are named here; the
// constructor assigns them to the controls directly.
const char16_t* const kRevisionPaneForm =
    u"object frmQELRevisionPane: TForm\n"
    u"  Caption = 'Revision Pane'\n"
    u"  BorderStyle = bsSizeToolWin\n"
    u"  ClientWidth = 446\n"
    u"  ClientHeight = 600\n"
    u"  object pnlButtons: TPanel\n"
    u"    Height = 36\n"
    u"    Align = alBottom\n"
    u"    BevelOuter = bvNone\n"
    u"    object btnAccept: TButton\n"
    u"      Left = 6\n"
    u"      Top = 6\n"
    u"      Width = 75\n"
    u"      Height = 25\n"
    u"      Caption = 'Accept'\n"
    u"    end\n"
    u"    object btnReject: TButton\n"
    u"      Left = 87\n"
    u"      Top = 6\n"
    u"      Width = 75\n"
    u"      Height = 25\n"
    u"      Caption = 'Reject'\n"
    u"    end\n"
    u"    object btnReload: TButton\n"
    u"      Left = 168\n"
    u"      Top = 6\n"
    u"      Width = 75\n"
    u"      Height = 25\n"
    u"      Caption = 'Reload'\n"
    u"    end\n"
    u"    object btnClose: TButton\n"
    u"      Left = 249\n"
    u"      Top = 6\n"
    u"      Width = 75\n"
    u"      Height = 25\n"
    u"      Caption = 'Close'\n"
    u"    end\n"
    u"  end\n"
    u"  object memRev: TMemo\n"
    u"    Height = 90\n"
    u"    Align = alBottom\n"
    u"    ReadOnly = True\n"
    u"  end\n"
    u"  object lbRev: TListBox\n"
    u"    Align = alClient\n"
    u"    Style = lbOwnerDrawFixed\n"
    u"    ItemHeight = 20\n"
    u"  end\n"
    u"end\n";

// Throws when the form text has no component of this name and class, so the constructor can assign
// events without null checks.
template <typename T>
T* RevFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

// 0x00RRGGBB (the document's colours) to the canvas's 0x00BBGGRR.
uint32_t RevToCanvas(uint32_t ARGB)
{
  // Swaps the outer bytes, keeps the middle one and drops the top one: 0xFF8000 becomes 0x0080FF.
  // Applying it twice gives the first colour back.
  return ((ARGB & 0xFFu) << 16) | (ARGB & 0xFF00u) | ((ARGB >> 16) & 0xFFu);
}

// One line for a row: line breaks and tabs become blanks, long text is cut.
std::u16string RevRowText(const std::u16string& AText)
{
  // Cut before the replacement, so a very long text costs no more than a row's worth. Each
  // character is replaced singly: a CR LF pair becomes two blanks.
  std::u16string s = AText.substr(0, std::min(AText.size(), kRevPaneDrawChars));
  for (char16_t& c : s)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  return s;
}

bool RevIsFormat(TQELRevisionType AType) { return AType == artFormatCHPX || AType == artFormatPAPX; }
bool RevIsMove(TQELRevisionType AType) { return AType == artMoveFrom || AType == artMoveTo; }

}  // namespace

TfrmQELRevisionPane::TfrmQELRevisionPane(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  QELReadFormDescription(*this, kRevisionPaneForm, options);
  lbRev = RevFormPart<TListBox>(*this, u"lbRev");
  memRev = RevFormPart<TMemo>(*this, u"memRev");
  pnlButtons = RevFormPart<TPanel>(*this, u"pnlButtons");
  btnAccept = RevFormPart<TButton>(*this, u"btnAccept");
  btnReject = RevFormPart<TButton>(*this, u"btnReject");
  btnReload = RevFormPart<TButton>(*this, u"btnReload");
  btnClose = RevFormPart<TButton>(*this, u"btnClose");

  lbRev->OnDrawItem = [this](TQELLinuxControl*, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState) {
    DrawItem(AIndex, ARect, AState);
  };
  lbRev->OnMouseUp = [this](TObject*, TQELLinuxMouseButton AButton, uint16_t, int32_t, int32_t) {
    if (AButton == TQELLinuxMouseButton::Left) ListClick();
  };
  lbRev->OnKeyUp = [this](TObject*, uint16_t& AKey, uint16_t) {
    if (AKey == VK_UP || AKey == VK_DOWN || AKey == VK_HOME || AKey == VK_END) ListClick();
  };
  btnAccept->OnClick = [this](TObject*) { AcceptClick(); };
  btnReject->OnClick = [this](TObject*) { RejectClick(); };
  btnReload->OnClick = [this](TObject*) { ReloadClick(); };
  btnClose->OnClick = [this](TObject*) { Close(); };
  // The callbacks hold this pane's pointer, so they are unhooked before caFree destroys it. The
  // placement is saved here and not in the destructor, so AIni has to stay alive until the pane
  // closes.
  OnClose = [this](TObject*, TCloseAction& AAction) {
    ReleaseRevision();
    SavePlacement();
    if (G_FrmRevisionPane == this) G_FrmRevisionPane = nullptr;
    AAction = caFree;
  };
}

TfrmQELRevisionPane::~TfrmQELRevisionPane()
{
  // Repeated for a pane that is destroyed without being closed first; a second call finds
  // FRevision null and does nothing.
  ReleaseRevision();
  if (G_FrmRevisionPane == this) G_FrmRevisionPane = nullptr;
}

void TfrmQELRevisionPane::ReleaseRevision()
{
  if (FRevision) {
    // Both callbacks capture this pane. Left in place, they would be called on a destroyed pane,
    // or on one that now shows another document.
    FRevision->FRevDeleted = nullptr;
    FRevision->FChangedEvent = nullptr;
  }
  FRevision = nullptr;
}

void TfrmQELRevisionPane::SavePlacement()
{
  if (!FIni) return;
  FIni->WriteInteger(QELRevWindowSection, u"Width", GetWidth());
  FIni->WriteInteger(QELRevWindowSection, u"Height", GetHeight());
  FIni->WriteInteger(QELRevWindowSection, u"Top", GetTop());
  FIni->WriteInteger(QELRevWindowSection, u"Left", GetLeft());
}

void TfrmQELRevisionPane::Execute(TIniFile* AIni, TQELLogDocEditor* ADoc)
{
  FIni = AIni;
  FDoc = ADoc;
  if (FIni) {
    // The defaults apply when a key is absent. Sizes are limited afterwards: a stored width of 5
    // becomes 50, and 99999 becomes 10000.
    const int32_t w = FIni->ReadInteger(QELRevWindowSection, u"Width", 446);
    const int32_t h = FIni->ReadInteger(QELRevWindowSection, u"Height", 600);
    const int32_t t = FIni->ReadInteger(QELRevWindowSection, u"Top", GetTop());
    const int32_t l = FIni->ReadInteger(QELRevWindowSection, u"Left", GetLeft());
    // A hand-edited ini never gives a window without area or beyond any
    // screen.
    SetBounds(l, t, std::clamp(w, 50, 10000), std::clamp(h, 50, 10000));
  } else {
    SetBounds(GetLeft(), GetTop(), 465, 800);
  }
  // Execute may be called again with another document; the former manager has to lose its
  // callbacks before FRevision is replaced.
  ReleaseRevision();
  FRevision = FDoc ? FDoc->GetRevision() : nullptr;
  if (FRevision) {
    FRevision->FRevDeleted = [this](TObject* ASender) { RevisionDeleted(ASender); };
    FRevision->FChangedEvent = [this](TObject* ASender) { ReloadRevisions(ASender); };
  }
  // Collect returns early without a revision manager, so the separate FillList is also what
  // empties the list for a null document.
  Collect();
  FillList();
  ShowForm();
}

void TfrmQELRevisionPane::Collect()
{
  // Reset before anything else, so that a message still in the queue is ignored when it arrives
  // and a later deletion can post a new one.
  FCollectPosted = false;
  if (!FRevision) return;
  // Forgetting the ranges first makes the manager's own staleness check
  // collect (and then count the ranges as fresh): clicks that check again
  // keep the list.
  FRevision->Clear();
  FRevision->CheckInvalid();
}

// Joins kind and author with a colon, which DrawItem splits again at the first one. No kind
// contains a colon, so an author "A:B" survives whole; without a record the result is a bare
// colon.
std::u16string TfrmQELRevisionPane::HeaderText(const TQELRevisionRange* ARange)
{
  const TQELRevisionData* rev = ARange ? ARange->FRevision : nullptr;
  if (!rev) return u":";
  std::u16string kind;
  switch (rev->FRevType) {
    case artInsert: kind = u"Inserted"; break;
    case artDelete: kind = u"Deleted"; break;
    case artMoveFrom: kind = u"Moved from"; break;
    case artMoveTo: kind = u"Moved to"; break;
    case artFormatCHPX:
    case artFormatPAPX: kind = u"Formatted"; break;
    default: break;
  }
  return kind + u":" + rev->FAuthor;
}

std::u16string TfrmQELRevisionPane::DetailText(const TQELRevisionRange* ARange)
{
  const TQELRevisionData* rev = ARange ? ARange->FRevision : nullptr;
  if (!rev) return std::u16string();
  if (const auto* c = dynamic_cast<const TQELRevisionDataCHPX*>(rev)) return c->FCHPX ? c->FCHPX->GetAsText() : u"";
  if (const auto* p = dynamic_cast<const TQELRevisionDataPAPX*>(rev)) return p->FPAPX ? p->FPAPX->GetAsText() : u"";
  // Reached by a formatting record that is neither of the two classes above: it has no property
  // text, and the range's own text would not describe the change.
  if (RevIsFormat(rev->FRevType)) return std::u16string();
  return ARange->GetText();
}

// Each range takes two rows: range 3 gets header row 6 and detail row 7. Only the header row
// stores the range as its object; a null object is how the other methods recognise a detail row.
void TfrmQELRevisionPane::FillList()
{
  TStringList& items = lbRev->GetItems();
  items.Clear();
  FRowColors.clear();
  lbRev->SetItemIndex(-1);
  if (FRevision) {
    TQELRevisionRanges* ranges = FRevision->GetRanges();
    for (int32_t i = 0; i < ranges->Count(); ++i) {
      TQELRevisionRange* r = ranges->GetItems(i);
      const TQELRevisionData* rev = r->FRevision;
      items.AddObject(HeaderText(r), r);
      // The move colour is already in canvas order and is used as it is, while a record's own
      // colour must be converted. A range without a record gets 0.
      FRowColors.push_back(rev && RevIsMove(rev->FRevType) ? 0x90FF90u : RevToCanvas(rev ? rev->FColor : 0));
      items.Add(DetailText(r));
      // The detail row needs an entry too, or later headers would pick up the wrong colours.
      FRowColors.push_back(0);
    }
  }
  lbRev->Invalidate();
}

TQELRevisionRange* TfrmQELRevisionPane::GetFocusRevision() const
{
  int32_t i = lbRev->GetItemIndex();
  const TStringList& items = lbRev->GetItems();
  if (i < 0 || i >= items.Count()) return nullptr;
  TObject* o = items.GetObjects(i);
  // A detail row has no object of its own, so the header above it answers: a click on row 7 yields
  // the range of row 6. The cast relies on FillList storing nothing but ranges.
  if (!o && i > 0) o = items.GetObjects(i - 1);
  return static_cast<TQELRevisionRange*>(o);
}

void TfrmQELRevisionPane::ListClick()
{
  if (!FDoc || !FRevision) return;
  // Edits made in the editor meanwhile may have freed runs a listed range
  // points at: the manager checks, and collects again (refilling the list)
  // when they did.
  const int32_t index = lbRev->GetItemIndex();
  FRevision->CheckInvalid();
  // Puts the selection back on the same row number if it still exists; after a refill that row may
  // show a different change.
  if (lbRev->GetItemIndex() < 0 && index < lbRev->GetItems().Count()) lbRev->SetItemIndex(index);
  TQELRevisionRange* r = GetFocusRevision();
  if (!r) return;
  TQELSelections* sels = FDoc->GetSelections();
  sels->Clear();
  TQELLogSelection* sel = sels->Add();
  try {
    // If the range can no longer be turned into a selection, the half-made one is dropped and the
    // ranges are collected anew; caret and memo stay as they were.
    r->CopyTo(sel);
  } catch (const QELException&) {
    sels->Clear();
    Collect();
    return;
  }
  // The caret goes to the end of the selected range before the editor is told to update.
  FDoc->GetCaretPos()->Assign(sel->GetLast());
  FDoc->Command(zocUpdateUI);
  memRev->SetText(sel->GetPlainText());
}

void TfrmQELRevisionPane::AcceptClick()
{
  // Must precede GetFocusRevision, which hands out the stored pointer. If the check refills the
  // list, the selection is gone, the range comes back null and nothing is accepted.
  if (FRevision) FRevision->CheckInvalid();
  if (TQELRevisionRange* r = FRevision ? GetFocusRevision() : nullptr) {
    // Collecting and refilling clear the selection, so the row number is kept. When rows 4 and 5
    // disappear, the next change moves up to them and is visited at once; if none follows, nothing
    // is selected.
    const int32_t index = lbRev->GetItemIndex();
    KeepCaretThrough([&] { FRevision->Accept(r); });
    if (OnDocumentChanged) OnDocumentChanged();
    Collect();
    FillList();
    if (index < lbRev->GetItems().Count()) {
      lbRev->SetItemIndex(index);
      ListClick();
    }
  }
  if (FDoc) FDoc->Command(zocUpdateUI);
}

void TfrmQELRevisionPane::RejectClick()
{
  if (FRevision) FRevision->CheckInvalid();
  if (TQELRevisionRange* r = FRevision ? GetFocusRevision() : nullptr) {
    // Unlike AcceptClick, this neither collects nor refills; the list follows through the
    // manager's callbacks.
    KeepCaretThrough([&] { FRevision->Reject(r); });
    if (OnDocumentChanged) OnDocumentChanged();
  }
  if (FDoc) FDoc->Command(zocUpdateUI);
}

void TfrmQELRevisionPane::KeepCaretThrough(const std::function<void()>& AWork)
{
  if (!FDoc) {
    AWork();
    return;
  }
  // Accepting or rejecting may free the paragraph the caret or the
  // selection (the one a click made) stands in: the selections go, the
  // caret lets go and comes back to the same top-level item afterwards.
  TQELCaretLogPhyPosition* caret = FDoc->GetCaretPos();
  // Position is kept as plain numbers, since the paragraph itself may not survive the work. A
  // caret without a paragraph counts as the first top-level item.
  const int32_t ordinal = caret->FPara ? caret->FPara->RootIndex() : 0;
  const int32_t charPos = caret->FCharPos;
  FDoc->GetSelections()->Clear();
  caret->Clear();
  caret->FCell = nullptr;
  AWork();
  TQELLogParas* paras = FDoc->GetLogParas();
  if (!paras || paras->Count() == 0) return;
  // The work may have removed items: ordinal 9 with 8 items left is clamped to 7.
  TQELLogParaItem* item = paras->GetItems(std::clamp(ordinal, 0, paras->Count() - 1));
  // BeforeMove and AfterMove enclose the change of position. An item that is no paragraph has no
  // matching character position, so 1 is used there.
  caret->BeforeMove();
  if (auto* p = dynamic_cast<TQELLogPara*>(item))
    caret->Assign(p, charPos);
  else
    caret->Assign(item, 1);
  // The old character position may lie past the end of a paragraph that has become shorter, hence
  // the correction before the move is completed.
  caret->MakeValid();
  caret->AfterMove();
  FDoc->SetDirty(true);
}

void TfrmQELRevisionPane::ReloadClick()
{
  // The rows go before Collect discards the ranges, so a deletion callback arriving meanwhile
  // finds no old pointer in the list.
  lbRev->GetItems().Clear();
  FRowColors.clear();
  lbRev->SetItemIndex(-1);
  memRev->SetText(u"");
  Collect();
  FillList();
}

void TfrmQELRevisionPane::RevisionDeleted(TObject* ASender)
{
  if (auto* r = dynamic_cast<TQELRevisionRange*>(ASender)) {
    TStringList& items = lbRev->GetItems();
    // The range is matched by address; one that is not listed changes no rows.
    const int32_t i = items.IndexOfObject(r);
    if (i >= 0) {
      // The detail row goes first, while index i still fits the header: for a header at 4, row 5
      // is deleted and then row 4. A following row that has an object is another header and stays.
      if (i + 1 < items.Count() && !items.GetObjects(i + 1)) {
        items.Delete(i + 1);
        if (size_t(i + 1) < FRowColors.size()) FRowColors.erase(FRowColors.begin() + (i + 1));
      }
      items.Delete(i);
      if (size_t(i) < FRowColors.size()) FRowColors.erase(FRowColors.begin() + i);
      // The rows below have moved up, so keeping the number would silently select a different
      // change.
      lbRev->SetItemIndex(-1);
    }
    lbRev->Invalidate();
    return;
  }
  // A record went away outside the manager's own work: the listed ranges
  // are gone with the manager's list. The document may still be in the
  // middle of freeing runs, so collecting waits for the message queue.
  lbRev->GetItems().Clear();
  FRowColors.clear();
  lbRev->SetItemIndex(-1);
  memRev->SetText(u"");
  // Several records may go in one operation, but one message is enough. The flag takes the result
  // of the post, so after a failed one the next deletion tries again.
  if (!FCollectPosted) FCollectPosted = QELLinuxPostMessage(this, kRevPaneCollect);
}

// Only refills the rows: the manager's check leads here, and Collect would start that check again.
void TfrmQELRevisionPane::ReloadRevisions(TObject*) { FillList(); }

void TfrmQELRevisionPane::WndProc(TQELLinuxMessage& AMessage)
{
  if (AMessage.Msg == kRevPaneCollect) {
    // A Collect that ran after the post has cleared the flag, so the late message does nothing. It
    // is consumed either way and does not reach the base class.
    if (FCollectPosted) Collect();
    return;
  }
  TForm::WndProc(AMessage);
}

void TfrmQELRevisionPane::DrawItem(int32_t AIndex, const TQELLinuxRect& ARect, uint32_t AState)
{
  TQELLinuxDC* c = lbRev->GetCanvas();
  const TStringList& items = lbRev->GetItems();
  if (!c || AIndex < 0 || AIndex >= items.Count()) return;
  const std::u16string& text = items[AIndex];
  TQELLinuxTextFont font = lbRev->GetFont();
  c->SetBkMode(TQELLinuxDC::TRANSPARENT);
  c->SetTextColor(0);
  // Painting reads only what the list keeps: the listed ranges may have
  // been freed by the document since (a click checks them first).
  if (items.GetObjects(AIndex)) {
    // Falls back to 0 if the colours do not reach this row, instead of reading past the vector.
    const uint32_t base = size_t(AIndex) < FRowColors.size() ? FRowColors[size_t(AIndex)] : 0;
    c->FillRect(ARect, LighterColor(base, 0.25));
    font.Bold = true;
    // The bold font is set before the author is measured below; a width taken with another font
    // would misplace the right-aligned name.
    c->SetTextFont(font);
    const size_t colon = text.find(u':');
    const std::u16string kind = RevRowText(text.substr(0, colon));
    const std::u16string author = colon == std::u16string::npos ? std::u16string() : RevRowText(text.substr(colon + 1));
    c->TextOutAt(ARect.Left + 5, ARect.Top + 2, kind);
    // Ends the author 5 pixels before the right edge: with Right 400 and a text width of 60,
    // drawing starts at 335.
    c->TextOutAt(ARect.Right - 5 - c->TextWidth(author), ARect.Top + 2, author);
    // A bar three pixels high in the full colour closes the header, over the lighter fill.
    c->FillRect({ARect.Left, ARect.Bottom - 3, ARect.Right, ARect.Bottom}, base);
  } else {
    c->FillRect(ARect, (AState & 1u) ? RevToCanvas(0xA6D2FFu) : lbRev->GetColor());
    c->SetTextFont(font);
    c->TextOutAt(ARect.Left + 5, ARect.Top + 2, RevRowText(text));
  }
  if (AState & 2u) {
    // The focus rectangle: a dotted frame over the list's own colour.
    c->SetPen(TQELLinuxPenStyle::Dot, 1, 0);
    c->SetBrush(false, lbRev->GetColor());
    c->MoveTo(ARect.Left, ARect.Top);
    // One less than Right and Bottom keeps the frame inside the row's rectangle.
    c->LineTo(ARect.Right - 1, ARect.Top);
    c->LineTo(ARect.Right - 1, ARect.Bottom - 1);
    c->LineTo(ARect.Left, ARect.Bottom - 1);
    c->LineTo(ARect.Left, ARect.Top);
  }
}
