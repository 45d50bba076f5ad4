/*
 * Joins the document engine in FEditor to a native control: keys, mouse, wheel and resizing go in
 * as engine commands, and the engine answers through callbacks that move the caret, repaint, open
 * drop-down lists and update the rulers. A design-time control has no engine and shows just a
 * logo, which is why so many methods begin by testing FEditor. Scrolling runs through the two
 * scroll bar wrappers, whose change events pass the position on to the engine. The rulers show the
 * caret's paragraph, table and section in centimetres, and releasing a marker writes the value
 * back in points. A drop-down list hands its choice to its field while it is being destroyed, so
 * it has to go while the engine and its pages still stand.
 */
#include "QEL/editor/QELWriterVcl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/QELException.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELVCL.h"

namespace {

// The guide line of a dragged ruler marker: red (the device takes
// 0x00RRGGBB).
constexpr uint32_t kWriterGuideLineColor = 0xFF0000;

// Half to even, within the 32-bit range (NaN counts as 0).
int32_t WriterNearest(double AValue)
{
  // NaN has to be caught first: std::clamp would hand it back unchanged, and converting it to an
  // integer is undefined. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(AValue)) return 0;
  return int32_t(std::nearbyint(std::clamp(AValue, -2147483648.0, 2147483647.0)));
}

// Saturating a + b for scroll positions.
int32_t WriterAdd(int64_t A, int64_t B)
{
  // The 64-bit parameters let the sum of two 32-bit values form without overflow before it is
  // limited: 2147483647 + 10 stays at 2147483647.
  return int32_t(std::clamp<int64_t>(A + B, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The document measures in points, 72 to the inch, and the rulers in centimetres, 2.54 to the
// inch. So 36 points become 1.27 cm, and WriterCmToPt turns 1.27 cm back into 36 points.
double WriterPtToCm(double APoints) { return APoints / 72.0 * 2.54; }
double WriterCmToPt(double ACm) { return ACm / 2.54 * 72.0; }

TRulerUnits WriterRulerUnits(TQELSysOptDistUnit AUnits)
{
  switch (AUnits) {
    case asoduPoints: return ruPoints;
    case asoduMillimeters: return ruMillimeters;
    case asoduInches: return ruInches;
    case asoduPicas: return ruPicas;
    case asoduCentimeters:
    default: return ruCentimeters;
  }
}

// Alignments without a case here show as a left tab. atsaClear would do so too, so UpdateRuler
// skips such stops before asking.
TTabAlign WriterTabToRuler(TQELTabStopAlignment AAlign)
{
  switch (AAlign) {
    case atsaCenter: return taCenterAlign;
    case atsaRight: return taRightAlign;
    case atsaDecimal: return taDecimalAlign;
    case atsaLeft:
    default: return taLeftAlign;
  }
}

// The way back from the ruler. A word bar tab has no case of its own and becomes a left stop.
TQELTabStopAlignment WriterTabFromRuler(TTabAlign AAlign)
{
  switch (AAlign) {
    case taCenterAlign: return atsaCenter;
    case taRightAlign: return atsaRight;
    case taDecimalAlign: return atsaDecimal;
    case taLeftAlign:
    case taWordBarAlign:
    default: return atsaLeft;
  }
}

// The cell holding a paragraph (nil outside tables).
TQELTableCell* WriterParaCell(TQELLogPara* APara)
{
  if (!APara) return nullptr;
  TQELLogParasBase* paras = APara->GetParas();
  return paras ? paras->Cell() : nullptr;
}

}  // namespace

// ---- TQELListBox -----------------------------------------------------------------------

TQELListBox::TQELListBox(TQELWriter* AWriter, TQELComplexFieldList* AList) : FWriter(AWriter), FList(AList) {}

// Runs on whichever path the box goes: CloseListBox, the writer's destructor or its own release
// message. The writer's pointer is cleared before ListBoxGone stores the choice, because the
// repaint that follows must not find a box that is half destroyed.
TQELListBox::~TQELListBox()
{
  TQELWriter* writer = FWriter;
  if (!writer) return;
  if (writer->FListBox == this) writer->FListBox = nullptr;
  writer->ListBoxGone(this);
}

// Called from the box's own key and mouse handlers, so it posts a message instead of deleting the
// object whose method is still running. The flag keeps a second event from posting again, and if
// posting fails it stays false and the next event tries once more.
void TQELListBox::PostRelease()
{
  if (FReleasePosted) return;
  FReleasePosted = QELLinuxPostMessage(this, CM_RELEASE);
}

// Claims Escape for the box, so that the key can reach KeyUp and close the list.
bool TQELListBox::WantSpecialKey(uint16_t AKey) { return AKey == VK_ESCAPE || TListBox::WantSpecialKey(AKey); }

// Escape closes through the same release as a click. The destructor therefore hands the item
// selected at that moment to the field here as well.
void TQELListBox::KeyUp(uint16_t AKey, uint32_t AKeyData)
{
  TListBox::KeyUp(AKey, AKeyData);
  if (AKey == VK_ESCAPE) PostRelease();
}

// The base handles the click first, so the release is requested after the list has dealt with the
// selection.
void TQELListBox::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  TListBox::MouseUp(AButton, AShift, AX, AY);
  PostRelease();
}

void TQELListBox::WndProc(TQELLinuxMessage& AMessage)
{
  if (AMessage.Msg != CM_RELEASE) {
    TListBox::WndProc(AMessage);
    return;
  }
  // The writer must forget the box before it deletes itself, or CloseListBox could delete it a
  // second time. After the delete no member may be touched, so nothing follows it.
  if (FWriter && FWriter->FListBox == this) FWriter->FListBox = nullptr;
  delete this;
}

// ---- TQELWriter: structure ---------------------------------------------------------------

TQELWriter::TQELWriter(TComponent* AOwner, bool ADesigning)
    : TQELControlEditVCL(AOwner, ADesigning), FLastCharBuf(10, u' ')
{
  SetTabStop(true);
  // At design time no engine, options or error collector is created, and FEditor stays null for
  // the life of the control.
  if (FDesigning) return;
  // The error collector and the options come before CreateTheComponent, which passes their plain
  // pointers to the engine.
  FErrors = std::make_unique<TQELErrorManager>();
  FSysOptions = std::make_unique<TQELSysOptions>();
  CreateTheComponent();
  FEmoticonsList = std::make_unique<TStringList>();
}

TQELWriter::~TQELWriter()
{
  // Tells ListBoxGone to store a pending choice without repainting a control that is being taken
  // down.
  FDestroying = true;
  // Whoever asked is told first, while everything still stands.
  std::vector<TFreeNotice> notices;
  // The list is moved into a local first, so a receiver that calls AddFreeNotice or
  // RemoveFreeNotice from its handler does not change the vector this loop walks.
  notices.swap(FFreeNotices);
  for (TFreeNotice& n : notices)
    if (n.Event) n.Event(this);
  FActionList = nullptr;
  // Has to come before FEditor goes: the box's destructor calls ListBoxGone, which searches the
  // engine's pages for the field.
  if (FListBox) delete FListBox;
  FScrollTimer.reset();
  FHRuler.reset();
  FVRuler.reset();
  // The callbacks capture this writer. They are cut before the engine is destroyed, so that
  // nothing it does on its way out reaches a writer whose rulers are already gone.
  if (FEditor) {
    FEditor->FCaretEvent = nullptr;
    FEditor->FPaintScreenEvent = nullptr;
    FEditor->FExtCmdEvent = nullptr;
    FEditor->FCaretPosEvent = nullptr;
    FEditor->FStringsEvent = nullptr;
  }
  // The engine goes before the options and the error collector, since it was built with plain
  // pointers to both.
  FEditor.reset();
  FVScroll.reset();
  FHScroll.reset();
  // FGDI is not released here, so its pointer to the options is cleared before they are freed.
  if (FGDI) FGDI->FSysOptions = nullptr;
  FSysOptions.reset();
  FErrors.reset();
  FEmoticonsList.reset();
}

void TQELWriter::CreateTheComponent()
{
  // The engine gets plain pointers and the writer keeps ownership of the errors and options. They
  // must outlive FEditor, which the destructor's order sees to.
  FEditor = std::make_unique<TQELEditorImp>(this, FErrors.get(), FGDI.get(), FSysOptions.get(), FScrArea.get(), nullptr);
  FEditor->FCaretEvent = [this](double AX, double AY, double AHeight) { EditorCaret(AX, AY, AHeight); };
  FEditor->FPaintScreenEvent = [this](TObject* ASender) { PaintScreen(ASender); };
  FEditor->FExtCmdEvent = [this](TObject* ASender, TQELCommand ACmd, bool& AResult) {
    EditorCmdExternal(ASender, ACmd, AResult);
  };
  FEditor->FCaretPosEvent = [this](TObject* ASender) { HandleCaretPosChanged(ASender); };
  FEditor->FStringsEvent = [this](TObject* ASender, int32_t AX, int32_t AY) { HandleComboBox(ASender, AX, AY); };
  FVScroll = std::make_unique<TQELScrollBarVcl>();
  FHScroll = std::make_unique<TQELScrollBarVcl>();
  // Each wrapper is linked to the control's real bar before its change handler is set. The
  // scrolling code below works with the wrappers.
  FVScroll->SetLinked(FVertScroll.get());
  FHScroll->SetLinked(FHorizScroll.get());
  FVScroll->SetOnChange([this](TObject* ASender) { VScrollChangedEvent(ASender); });
  FHScroll->SetOnChange([this](TObject* ASender) { HScrollChangedEvent(ASender); });
  // Needs the options, for the units, and FEditor, because it ends in Invalidate, which updates
  // and paints the document.
  SetRulersVisible(true);
  CalcAreas();
  FGDI->FSysOptions = FSysOptions.get();
  FEditor->CalcArea();
}

// Keeps one entry per receiver: registering again replaces the handler instead of adding a second
// call. The receiver pointer serves only as a key for comparison in these methods.
void TQELWriter::AddFreeNotice(TObject* AReceiver, TNotifyEvent AEvent)
{
  for (TFreeNotice& n : FFreeNotices)
    if (n.Receiver == AReceiver) {
      n.Event = std::move(AEvent);
      return;
    }
  FFreeNotices.push_back(TFreeNotice{AReceiver, std::move(AEvent)});
}

void TQELWriter::RemoveFreeNotice(TObject* AReceiver)
{
  FFreeNotices.erase(std::remove_if(FFreeNotices.begin(), FFreeNotices.end(),
                                    [AReceiver](const TFreeNotice& n) { return n.Receiver == AReceiver; }),
                     FFreeNotices.end());
}

void TQELWriter::SetActionList(TQELActionListBase* AValue)
{
  FActionList = AValue;
  if (AValue) AValue->SetQELWriter(this);
  if (!FDesigning && FEditor) FEditor->UpdateUI();
}

void TQELWriter::ActionListRemoved(TQELActionListBase* AList)
{
  // A list that has already been replaced may report its removal late. Comparing first keeps that
  // from dropping the current list.
  if (AList && AList == FActionList) FActionList = nullptr;
}

// ---- Document -------------------------------------------------------------------------------

void TQELWriter::Clear()
{
  if (!FEditor) return;
  // Closed before the document is emptied, because the list's choice goes only to a field that the
  // pages still show.
  CloseListBox();
  FEditor->Clear();
  FErrors->Clear();
  FEditor->GetMainDoc()->SetPlainText(u"");
  // Comes after the text has been set, so that emptying the document does not leave it marked as
  // changed.
  FEditor->SetModified(false);
  for (TQELScrollBarVcl* bar : {FVScroll.get(), FHScroll.get()}) {
    bar->Clear();
    bar->SetPosition(0);
  }
}

void TQELWriter::LoadFromFile(const std::u16string& AFilename)
{
  if (!FEditor) return;
  // The open list belongs to a field of the old document, so its choice is settled before the load
  // replaces that document.
  CloseListBox();
  // A selection drag still scrolling by timer would otherwise go on selecting in the new document.
  StopScrollTimer();
  // The error collector holds what this load reports.
  FErrors->Clear();
  FEditor->LoadFromFile(AFilename);
  // The engine replaced the document (its undo and macro are empty now):
  // the view starts afresh.
  FLastCharBuf.assign(10, u' ');
  for (TQELScrollBarVcl* bar : {FVScroll.get(), FHScroll.get()}) {
    bar->Clear();
    bar->SetPosition(0);
  }
  // Set on the engine directly, so the scroll is zero whether or not the bars reported a change
  // above.
  FEditor->SetScroll(0, 0);
  Invalidate();
  // Stored last: if the load throws, the previous file name stays.
  FFilename = AFilename;
}

void TQELWriter::LoadFromStrings(TStringList& AStrings)
{
  if (!FEditor) return;
  Clear();
  FEditor->LoadFromStrings(AStrings);
}

void TQELWriter::SaveToFile(const std::u16string& AFilename)
{
  if (FEditor) FEditor->SaveToFile(AFilename, false);
}

// The stronger of the two refreshes. It marks the main document dirty as well as due for
// repainting, while RepaintUI asks for the repaint alone. Both paint at once instead of waiting
// for a paint message.
void TQELWriter::Invalidate()
{
  if (!FEditor) {
    if (FDesigning) Paint();
    return;
  }
  FEditor->GetMainDoc()->SetDirty(true);
  FEditor->GetMainDoc()->SetRepaint(true);
  FEditor->UpdateUI();
  Paint();
}

void TQELWriter::RepaintUI()
{
  if (!FEditor) return;
  FEditor->GetMainDoc()->SetRepaint(true);
  FEditor->RepaintUI();
  Paint();
}

void TQELWriter::GetBookmarks(TStringList* AList)
{
  if (!FEditor || !AList) return;
  // BeginUpdate has to be matched on both ways out, so a copy that throws still ends the update
  // before the exception goes on.
  AList->BeginUpdate();
  try {
    FEditor->GetBookmarks()->CopyToList(AList);
  } catch (...) {
    AList->EndUpdate();
    throw;
  }
  AList->EndUpdate();
}

// ---- Options ----------------------------------------------------------------------------------

void TQELWriter::SetSysOptions(const TQELSysOptions* AValue)
{
  // Assigns into the existing object instead of replacing it, because the engine and FGDI hold
  // pointers to it. The rulers and the dictionary list take up new values when UpdateOptions runs.
  if (FSysOptions && AValue) FSysOptions->Assign(AValue);
}

// Adds to the dictionaries already listed without clearing them. UpdateOptions empties the list
// before it calls this.
void TQELWriter::LoadDictionaries()
{
  if (!FEditor || !FSysOptions) return;
  TQELSpellChecker* checker = FEditor->GetSpellChecker();
  if (checker && checker->GetSSImpl())
    checker->GetSSImpl()->GetDictionaries()->AddAll(FSysOptions->GetSpellCheckerDictPath());
}

void TQELWriter::UpdateOptions()
{
  if (!FSysOptions) return;
  if (FEditor) {
    TQELSpellChecker* checker = FEditor->GetSpellChecker();
    if (checker && checker->GetSSImpl()) {
      // The folder is kept for stored settings; nothing is loaded from it.
      checker->GetSSImpl()->SetDLLPath(FSysOptions->GetSpellCheckerDLLPath());
      // Listed afresh, so that applying the options again repeats nothing.
      checker->GetSSImpl()->GetDictionaries()->Clear();
      // The order matters: the dictionaries are listed from the folder first, and the language
      // names are then filled from that list.
      LoadDictionaries();
      FSysOptions->GetSpellLanguages()->Clear();
      checker->GetSSImpl()->GetDictionaries()->FillStrings(FSysOptions->GetSpellLanguages());
    }
  }
  // Also runs without an engine, where it sorts whatever languages the options already hold.
  FSysOptions->GetSpellLanguages()->Sort();
  const TRulerUnits units = WriterRulerUnits(FSysOptions->GetUnits());
  // Hidden rulers do not exist and are skipped. SetRulersVisible reads the units again when it
  // creates them.
  for (TRuler* ruler : {FHRuler.get(), FVRuler.get()})
    if (ruler) {
      ruler->SetUnitsDisplay(units);
      ruler->Invalidate();
    }
}

// ---- Properties ---------------------------------------------------------------------------------

std::u16string TQELWriter::GetPassword() const { return FEditor ? FEditor->GetPassword() : FPassword; }

// With an engine the password lives there, and FPassword holds it only for a control without one.
// The getter makes the same choice, as do the hyperlink and password handlers below.
void TQELWriter::SetPassword(const std::u16string& AValue)
{
  if (FEditor)
    FEditor->SetPassword(AValue);
  else
    FPassword = AValue;
}

TQELHyperlinkEvent TQELWriter::GetOnHyperlink() const { return FEditor ? FEditor->GetHLinkEvent() : FHyperlinkEvent; }

void TQELWriter::SetOnHyperlink(TQELHyperlinkEvent AValue)
{
  if (FEditor)
    FEditor->SetHLinkEvent(std::move(AValue));
  else
    FHyperlinkEvent = std::move(AValue);
}

void TQELWriter::SetOnPaintPage(TQELPaintPageEvent AValue)
{
  // This handler has no field to wait in: without an engine the assignment has no effect. The same
  // goes for SetOnDebug.
  if (FEditor) FEditor->FPaintPageEvent = std::move(AValue);
}

TQELPasswordEvent TQELWriter::GetOnPassword() const { return FEditor ? FEditor->FPasswordEvent : FPasswordEvent; }

void TQELWriter::SetOnPassword(TQELPasswordEvent AValue)
{
  if (FEditor)
    FEditor->FPasswordEvent = std::move(AValue);
  else
    FPasswordEvent = std::move(AValue);
}

void TQELWriter::SetOnDebug(TNotifyEvent AValue)
{
  if (FEditor) FEditor->FDebugEvent = std::move(AValue);
}

// ---- Emoticons ----------------------------------------------------------------------------------

void TQELWriter::AddEmoticon(const std::u16string& AString, int32_t AIndex)
{
  if (!FEmoticonsList) return;
  // Minus the index, kept in 64 bits so that the lowest index has a value.
  FEmoticonsList->AddTag(AString, -intptr_t(AIndex));
}

// Compares the last typed characters with the listed texts and swaps a match for a character or a
// picture. The sign of the tag chooses: AddEmoticon with index 5 stores -5 and leads to
// InsertEmoticon(5), while index -9786 stores 9786, which is typed as the character U+263A.
void TQELWriter::CheckEmoticons()
{
  if (!FEditor || !FEmoticonsList) return;
  for (int32_t i = 0; i < FEmoticonsList->Count(); ++i) {
    const std::u16string& text = (*FEmoticonsList)[i];
    const size_t n = text.size();
    // An empty text would match after every key, and one longer than the buffer has too few
    // remembered characters to compare with.
    if (n == 0 || n > FLastCharBuf.size()) continue;
    // Looks only at the end of the buffer: with ":-)" n is 3, so just the last three characters
    // have to agree.
    if (FLastCharBuf.compare(FLastCharBuf.size() - n, n, text) != 0) continue;
    const int64_t k = FEmoticonsList->GetTag(i);
    FEditor->BeginUpdate();
    try {
      // The typed text is selected first and then removed at once: the
      // laid-out rows the caret moves over are only current until the
      // first change, so no move may follow a removal before the next
      // layout.
      for (size_t j = 0; j < n; ++j) FEditor->Command(zocSelectCharLeft);
      // Removes the whole selection in one command, so the n characters selected above go
      // together.
      FEditor->Command(zocDelCharLeft);
    } catch (...) {
      FEditor->EndUpdate();
      throw;
    }
    FEditor->EndUpdate();
    if (k > 0) {
      // A code beyond the basic plane is typed as its surrogate pair;
      // codes no character has are dropped.
      if (k <= 0xFFFF) {
        // A lone surrogate is not a character, so codes from 0xD800 to 0xDFFF are skipped. The
        // typed text has been removed by then all the same.
        if (k < 0xD800 || k > 0xDFFF) FEditor->KeyPress(char16_t(k));
      } else if (k <= 0x10FFFF) {
        // For example, 0x1F600 leaves v = 0xF600. Its upper bits give 0xD800 + 0x3D = 0xD83D and
        // its lower ten bits give 0xDC00 + 0x200 = 0xDE00.
        const uint32_t v = uint32_t(k) - 0x10000;
        FEditor->KeyPress(char16_t(0xD800 + (v >> 10)));
        FEditor->KeyPress(char16_t(0xDC00 + (v & 0x3FF)));
      }
    } else if (k >= -int64_t(std::numeric_limits<int32_t>::max())) {
      // Tag 0 arrives here too, as index 0. The lower bound on k makes sure that -k fits into 32
      // bits.
      InsertEmoticon(int32_t(-k));
    }
  }
}

// ---- Keys ------------------------------------------------------------------------------------------

bool TQELWriter::HasSelection() const
{
  if (!FEditor || !FEditor->GetFocusDoc()) return false;
  return FEditor->GetFocusDoc()->GetSelections()->HasSelection();
}

void TQELWriter::ShowCaretUnlessSelection() { SyncCaret(!HasSelection()); }

void TQELWriter::SyncCaret(bool AShow)
{
  // The system caret counts its hides; the control wants a plain state
  // after each step, so it shows or hides as often as that takes.
  const TQELLinuxCaretState& caret = QELLinuxCaret();
  // The system caret is shared, so its state is left alone while another control owns it.
  if (!FCaret || caret.Owner != this) return;
  if (!AShow) {
    // Hides only a visible caret, so repeated calls do not push the count deeper.
    if (caret.Visible()) FCaret->HideCaret();
    return;
  }
  // The count is read once, before ShowCaret begins to change it. A caret hidden twice, say by a
  // key handler and by a host command inside it, has a count of 2 and gets two calls.
  for (int32_t i = caret.HideCount; i > 0; --i) FCaret->ShowCaret();
}

void TQELWriter::DoKeyDown(uint16_t AKey, uint16_t AShift)
{
  if (!FEditor) return;
  const TQELCommand cmd = KeyToCommand(AKey, AShift);
  // A key without a command leaves the open list and the caret as they are. Typed characters
  // arrive through DoKeyPress.
  if (cmd == zocNone) return;
  CloseListBox();
  if (FCaret) FCaret->HideCaret();
  // Backspace takes the last remembered character away and a space fills the front, so the buffer
  // keeps its length and its end still matches what stands before the caret.
  if (cmd == zocDelCharLeft) FLastCharBuf = u' ' + FLastCharBuf.substr(0, FLastCharBuf.size() - 1);
  FEditor->CommandUI(cmd);
  ShowCaretUnlessSelection();
}

void TQELWriter::DoKeyPress(char16_t AKey)
{
  if (!FEditor) return;
  CloseListBox();
  // Drops the oldest character and appends the new one, so the length stays at ten. CheckEmoticons
  // relies on the newest character being last.
  FLastCharBuf = FLastCharBuf.substr(1) + AKey;
  if (FCaret) FCaret->HideCaret();
  // The character must be in the document before CheckEmoticons runs, because a match deletes the
  // complete typed text, this character included.
  FEditor->KeyPress(AKey);
  if (FSysOptions->GetGraphicEmoticons()) CheckEmoticons();
  ShowCaretUnlessSelection();
}

void TQELWriter::DoKeyUp(uint16_t AKey, uint16_t AShift)
{
  if (!FEditor) return;
  if (KeyToCommand(AKey, AShift) != zocNone) ShowCaretUnlessSelection();
}

void TQELWriter::FocusReceived()
{
  TQELControlEditVCL::FocusReceived();
  if (FDesigning) return;
  // Comes after the base has handled the focus, since SyncCaret acts only once this control owns
  // the caret. FocusLost goes the other way round and hides the caret before the base lets go.
  ShowCaretUnlessSelection();
}

void TQELWriter::FocusLost()
{
  if (!FDesigning && FCaret) FCaret->HideCaret();
  TQELControlEditVCL::FocusLost();
}

// ---- Caret and scrolling -------------------------------------------------------------------------

namespace {

// The page of the focus document holding its caret (as the engine finds
// it); nil when there is none.
TQELPhyPage* WriterCaretPage(TQELEditor* AEditor)
{
  TQELLogDocEditor* focus = AEditor->GetFocusDoc();
  TQELCaretLogPhyPosition* caret = focus->GetCaretPos();
  // Without a paragraph the caret stands nowhere, so callers get nil and must test for it.
  if (!caret->FPara) return nullptr;
  if (focus == AEditor->GetMainDoc()) return AEditor->MainCaretPage();
  // A focus document other than the main one has pages of its own, and the first of them is taken.
  TQELPhyPages* pages = focus->GetPages();
  return pages && pages->Count() ? pages->GetItems(0) : nullptr;
}

}  // namespace

void TQELWriter::EditorCaret(double AX, double AY, double AHeight)
{
  // The engine measures from the view's corner. The gutters add the space the rulers take, which
  // is zero while they are hidden.
  SetCaretPos(AX + FLeftGutterSz, AY + FTopGutterSz, AHeight);
  // The range is renewed before the view moves, so that a caret on a newly added page is judged
  // against the current document length.
  CalcScrollMax();
  MakeCaretVisible();
  ShowCaretUnlessSelection();
}

void TQELWriter::CalcScrollMax()
{
  if (!FEditor || !FScrArea) return;
  FVScroll->SetPageSize(0);
  const TQELDOP* dop = FEditor->GetDOP();
  const double s = FGDI->PtToPixYF(dop ? dop->GetInterpageSpace() : 0);
  const TQELClientArea* area = FEditor->GetArea();
  const double h = area->GetY2() - area->GetY1();
  const int32_t pages = FEditor->GetMainDoc()->GetPages() ? FEditor->GetMainDoc()->GetPages()->Count() : 0;
  const double viewH = FScrArea->GetY2() - FScrArea->GetY1();
  const double viewW = FScrArea->GetX2() - FScrArea->GetX1();
  // Counts one gap above the first page and then a page and a gap for each page, less the visible
  // height. With s = 10, h = 1000, three pages and a view of 600, the maximum is 10 + 3030 - 600 =
  // 2440. A document that fits would give a negative value, so 0 is the floor.
  FVScroll->SetMax(WriterNearest(std::max(s + (s + h) * pages - viewH, 0.0)));
  FHScroll->SetMax(WriterNearest(std::max(area->GetX2() - area->GetX1() - viewW, 0.0)));
  FVScroll->SetLargeChange(WriterNearest(viewH));
}

void TQELWriter::MakeCaretVisible()
{
  // While the drag timer exists it moves the view itself, and bringing the caret into view here
  // would work against it.
  if (!FEditor || FScrollTimer) return;
  TQELCaretLogPhyPosition* caret = FEditor->GetFocusDoc()->GetCaretPos();
  TQELPhyPage* page = WriterCaretPage(FEditor.get());
  if (!page || !caret->FPara || !caret->Rows()) return;
  const int32_t rowIndex = caret->FindRow(caret->FCharPos);
  if (rowIndex < 0 || rowIndex >= caret->Rows()->Count()) return;
  const TQELPhyRow* row = caret->Rows()->GetItems(rowIndex);
  // The row's place on its page plus the page's place in the view. Taking off the ascent gives the
  // top edge, and b adds the line height and the descent.
  const int32_t t = WriterNearest(row->FY + page->FAbsCY1 - row->FAscent);
  const int32_t b = WriterNearest(t + row->FLineHeight + row->FDescent);
  const TQELCaretRowEditor* cr = FEditor->GetCaretRow();
  const int32_t pos = FVScroll->GetPosition();
  int32_t next = pos;
  // Moves just far enough to bring the caret to the nearer edge. At position 500 with the view's
  // top at 0, a caret whose top lies at -40 gives 460. With the view's bottom at 600, a caret
  // whose foot lies at 650 gives 550.
  switch (FScrArea->HitY(t, b)) {
    case aahrAbove: next = WriterNearest(pos + page->FAbsCY1 + cr->CaretY() - cr->CaretH() - FScrArea->GetY1()); break;
    case aahrBelow: next = WriterNearest(pos + page->FAbsCY1 + cr->CaretY() - FScrArea->GetY2()); break;
    default: return;
  }
  if (next == pos) return;
  // The position's change event scrolls the engine.
  FVScroll->SetPosition(next);
  RepaintUI();
}

void TQELWriter::VScrollChangedEvent(TObject*) { ScrollChanged(); }

void TQELWriter::HScrollChangedEvent(TObject*) { ScrollChanged(); }

void TQELWriter::ScrollChanged()
{
  if (!FEditor) return;
  // Both bars lead here and both positions are passed together. This comes before the caret is
  // placed, which reads where the page stands after the move.
  FEditor->SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  // The pages moved, up and down or across: the caret and the rulers
  // follow them.
  if (TQELPhyPage* page = WriterCaretPage(FEditor.get())) {
    const TQELCaretRowEditor* cr = FEditor->GetCaretRow();
    // Sets the caret directly instead of going through EditorCaret, whose MakeCaretVisible would
    // pull the view straight back to the caret when the user scrolls away from it.
    SetCaretPos(cr->CaretX() + page->FAbsCX1 + FLeftGutterSz, cr->CaretY() + page->FAbsCY1 + FTopGutterSz,
                cr->CaretH());
    if (GetRulersVisible()) SetupRuler(page);
  }
  Paint();
}

void TQELWriter::DoTheMouseWheel(int32_t ADelta)
{
  if (!FEditor) return;
  const int32_t pos = FVScroll->GetPosition();
  // The step is multiplied in 64 bits and WriterAdd limits the sum, so a large wheel delta cannot
  // wrap around.
  if (FVScroll->GetMax() >= pos) FVScroll->SetPosition(WriterAdd(pos, int64_t(ADelta) * kWheelStep));
}

void TQELWriter::BoundsChanged(int32_t, int32_t, int32_t, int32_t)
{
  if (!FEditor || !FGDI) return;
  // The base places the scroll bars after this hook; the view must be
  // current for what follows.
  if (GetParent()) {
    CalcAreas();
    // A control smaller than its scroll bars would give a zero or negative size, so each side is
    // at least 1.
    FGDI->SetSize(std::max(GetWidth() - FVertScroll->GetWidth(), 1),
                  std::max(GetHeight() - FHorizScroll->GetHeight(), 1));
  }
  if (GetRulersVisible()) {
    FTopGutterSz = FHRuler->GetHeight();
    FLeftGutterSz = FVRuler->GetWidth();
  }
  TQELLogDocEditor* main = FEditor->GetMainDoc();
  // A new size shows a new view: painted whole.
  if (TQELPaintDoc* painter = FEditor->GetPaintDoc()) painter->InvalidateView();
  const TQELDOP* dop = FEditor->GetDOP();
  if (dop && dop->FWebLayout) {
    // In web layout the text depends on the window's width, so a new size needs a new layout.
    // Otherwise a repaint is enough.
    main->SetDirty(true);
    FEditor->UpdateUI();
  }
  main->SetRepaint(true);
  // Uses the areas worked out above, so it has to follow CalcAreas. The positions then go to the
  // engine again.
  CalcScrollMax();
  FEditor->SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  // The pages stand where the new size puts them: the caret follows.
  FEditor->CaretPosChanged();
  // The rulers follow the pages as they are placed for the new size.
  if (GetRulersVisible()) SetupRulerForCaretOrFirstPage();
  if (TQELDOP* d = FEditor->GetDOP()) {
    const int32_t ppi = FGDI->PixelsPerInchX();
    // Pixels to points: a view 960 pixels wide at 96 pixels per inch is 10 inches, or 720 points.
    // The test on ppi keeps the division from meeting zero.
    if (ppi > 0) d->FScreenWidth = (FScrArea->GetX2() - FScrArea->GetX1()) / ppi * 72.0;
  }
}

// ---- Host commands and caret position ------------------------------------------------------------

void TQELWriter::EditorCmdExternal(TObject*, TQELCommand ACommand, bool& AResult)
{
  // Without a host handler AResult keeps the value the engine passed in.
  if (!FExtCmdEvent) return;
  if (ACommand == zocExternalFindAllDone || ACommand == zocExternalReplaceAllDone) {
    // The results of finding or replacing everything are painted first, so the window is up to
    // date while the host's handler runs.
    FEditor->UpdateUI();
    Paint();
  }
  if (FCaret) FCaret->HideCaret();
  // Calls a copy, because the handler may assign or clear FExtCmdEvent while it runs, which would
  // destroy the function being executed. HandleCaretPosChanged does the same.
  TQELExternalCommandEvent event = FExtCmdEvent;
  event(this, ACommand, AResult);
  ShowCaretUnlessSelection();
}

void TQELWriter::HandleCaretPosChanged(TObject* Sender)
{
  UpdateRuler();
  if (FCaretPosEvent) {
    TNotifyEvent event = FCaretPosEvent;
    event(Sender);
  }
}

// ---- Painting ------------------------------------------------------------------------------------

void TQELWriter::Paint()
{
  if (FDesigning) {
    PaintLogo();
    return;
  }
  // Painting has two steps: the engine draws its pages onto FGDI, then DoGDIPaint brings them to
  // the window. PaintScreen needs just the second, as the engine has done the first.
  if (FGDI && FEditor) FEditor->PaintPages(false);
  DoGDIPaint(false);
}

void TQELWriter::PaintScreen(TObject* Sender)
{
  // The engine has just painted its pages: the window shows them.
  if (Sender) DoGDIPaint(false);
}

void TQELWriter::PaintLogo()
{
  TQELLinuxDC* dc = GetCanvas();
  dc->SetPen(TQELLinuxPenStyle::Solid, 1, 0x000000);
  dc->SetBrush(true, 0xFFFFFF);
  dc->Rectangle(0, 0, GetWidth(), GetHeight());
  PaintLogoVCL(dc, u"Writer", u"Word Processor");
}

// ---- Mouse -------------------------------------------------------------------------------------------

int32_t TQELWriter::CursorIdToCursor(int32_t AId, int32_t AOld)
{
  if (AId == 0) return crDefault;
  // Most engine ids are simply negated, so 7 becomes -7. Ids 5 and 22 share -22, and an id not
  // covered here returns AOld, which leaves the cursor unchanged.
  if ((AId >= 1 && AId <= 4) || (AId >= 6 && AId <= 21)) return -AId;
  if (AId == 5 || AId == 22) return -22;
  if (AId == 1000) return -13;
  if (AId == 1001) return -10;
  return AOld;
}

void TQELWriter::StopScrollTimer() { FScrollTimer.reset(); }

void TQELWriter::_MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (!FEditor) return;
  CloseListBox();
  if (FCaret) FCaret->HideCaret();
  // MouseCommand takes no button, so the button is added to the shift state. Any button other than
  // left or right counts as the middle one.
  uint16_t shift = AShift;
  switch (AButton) {
    case TQELLinuxMouseButton::Left: shift |= ssLeft; break;
    case TQELLinuxMouseButton::Right: shift |= ssRight; break;
    default: shift |= kLinuxMiddleButton; break;
  }
  FEditor->MouseCommand(zocMouseDown, shift, AX, AY);
  // Keeps the moves coming when the pointer leaves the control. _MouseMove also reads the capture
  // as the sign that a selection is being dragged.
  Capture(true);
}

void TQELWriter::_MouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  if (!FEditor) return;
  // Remembered for DoScrollTimer, which goes on selecting towards this point while the mouse
  // rests.
  FCurrMouseX = AX;
  FCurrMouseY = AY;
  FCurrMouseShift = AShift;
  // A move is passed on as it is when no drag is under way or when the engine's own responder has
  // the capture. Otherwise it extends the selection: directly inside the view, by timer outside
  // it.
  if (!MouseCaptured() || FEditor->GetCurrMouseResponder()->MouseCaptured()) {
    FEditor->MouseCommand(zocMouseMove, AShift, AX, AY);
  } else if (AX >= FScrArea->GetX1() && AX <= FScrArea->GetX2() && AY >= FScrArea->GetY1() &&
             AY <= FScrArea->GetY2()) {
    StopScrollTimer();
    FEditor->MouseCommand(zocSelectToXY, AShift, AX, AY);
  } else if (!FScrollTimer) {
    // Created once on leaving the view. Further moves outside only renew the stored point, so the
    // ticks keep their rhythm until the pointer returns or the button is released.
    FScrollTimer = std::make_unique<TQELTimerVcl>();
    FScrollTimer->SetOnTimer([this](TObject* ASender) { DoScrollTimer(ASender); });
    FScrollTimer->SetTimeout(kScrollTimerMs);
  }
  SetCursor(CursorIdToCursor(FEditor->GetCursor(), GetCursor()));
}

void TQELWriter::DoScrollTimer(TObject*)
{
  if (!FEditor) return;
  const int32_t pos = FVScroll->GetPosition();
  if (FCurrMouseY > FScrArea->GetY2()) {
    // Selects to just beyond the edge instead of the distant pointer, then scrolls by a quarter of
    // the distance: 40 pixels below the view moves 10 per tick, so pulling further goes faster.
    FEditor->MouseCommand(zocSelectToXY, 0, FCurrMouseX, WriterNearest(FScrArea->GetY2() + 1));
    if (pos < FVScroll->GetMax())
      FVScroll->SetPosition(WriterAdd(pos, WriterNearest((FCurrMouseY - FScrArea->GetY2()) / 4)));
  } else if (FCurrMouseY < FScrArea->GetY1()) {
    FEditor->MouseCommand(zocSelectToXY, 0, FCurrMouseX, WriterNearest(FScrArea->GetY1() - 1));
    // The upward counterpart, which stops once the position reaches 0.
    if (pos > 0) FVScroll->SetPosition(WriterAdd(pos, -int64_t(WriterNearest((FScrArea->GetY1() - FCurrMouseY) / 4))));
  } else {
    // Only sideways out of the view: the selection follows, nothing scrolls.
    FEditor->MouseCommand(zocSelectToXY, 0, FCurrMouseX, FCurrMouseY);
  }
}

void TQELWriter::_MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (!FEditor) return;
  StopScrollTimer();
  uint16_t shift = AShift;
  if (AButton == TQELLinuxMouseButton::Left) shift |= ssLeft;
  if (AButton == TQELLinuxMouseButton::Right) shift |= ssRight;
  FEditor->MouseCommand(zocMouseUp, shift, AX, AY);
  // A plain click can leave a selection with nothing in it. It is cleared before the caret's state
  // is decided below.
  FEditor->GetFocusDoc()->GetSelections()->ClearEmpty();
  if (GetRulersVisible() && FEditor->GetFocusDoc() == FEditor->GetMainDoc()) SetupRuler();
  Capture(false);
  // The caret also stays hidden while a graphic is being edited, even though no text is selected
  // then.
  SyncCaret(!HasSelection() && !FEditor->IsEditingGraphic());
  SetCursor(crDefault);
}

// ---- Drop-down form fields ------------------------------------------------------------------------

void TQELWriter::CloseListBox()
{
  if (!FListBox) return;
  TQELListBox* box = FListBox;
  // Cleared before the delete, because the box's destructor stores the choice and may repaint, and
  // anything coming back here must find no box to delete again.
  FListBox = nullptr;
  delete box;
}

void TQELWriter::HandleComboBox(TObject* Sender, int32_t AX, int32_t AY)
{
  // The sender is the field itself. Any other kind of object is ignored.
  auto* list = dynamic_cast<TQELComplexFieldList*>(Sender);
  if (!list) return;
  CloseListBox();
  // The writer holds the box by a plain pointer. It goes through CloseListBox, through the
  // writer's destructor or by deleting itself on CM_RELEASE.
  auto* box = new TQELListBox(this, list);
  FListBox = box;
  box->SetParent(this);
  const int64_t left = int64_t(AX) + (FVRuler ? FVRuler->GetWidth() : 0);
  const int64_t top = int64_t(AY) + (FHRuler ? FHRuler->GetHeight() : 0);
  // The limit of 1000000000 leaves room to add the box's size of 100 without passing the 32-bit
  // range.
  box->SetBounds(int32_t(std::clamp<int64_t>(left, -1000000000, 1000000000)),
                 int32_t(std::clamp<int64_t>(top, -1000000000, 1000000000)), 100, 100);
  // The items come first, because the index below refers to them. A negative FResult means that
  // nothing is chosen, and the box then opens without a selection set here.
  if (list->FValues) box->GetItems().Assign(list->FValues.get());
  if (list->FResult >= 0) box->SetItemIndex(list->FResult);
}

void TQELWriter::ListBoxGone(TQELListBox* AListBox)
{
  // Called from the box's destructor while its items can still be read. The field pointer may be
  // stale, so it serves just as an address to look up until a page is found that still shows it.
  TQELComplexFieldList* list = AListBox->FList;
  if (!list || !FEditor) return;
  // The field may have gone with its text while the list was open: only a
  // field the laid-out pages still show gets the choice.
  bool alive = false;
  if (TQELPhyPages* pages = FEditor->GetMainDoc()->GetPages())
    for (int32_t i = 0; i < pages->Count() && !alive; ++i)
      if (pages->GetItems(i)->FHitAreas && pages->GetItems(i)->FHitAreas->Find(static_cast<const TObject*>(list)))
        alive = true;
  if (!alive) return;
  if (AListBox->GetItemIndex() != list->FResult) list->FResult = AListBox->GetItemIndex();
  // While the writer is being destroyed the choice is still stored, but nothing is laid out or
  // painted any more.
  if (!FDestroying) {
    FEditor->GetMainDoc()->SetDirty(true);
    RepaintUI();
  }
}

// ---- Rulers ---------------------------------------------------------------------------------------

void TQELWriter::SetRulersVisible(bool AValue)
{
  if (FDesigning) return;
  // FHRuler stands for both rulers, which are created and released together. A call that changes
  // nothing skips both branches but still recalculates the areas and repaints.
  if (!AValue && FHRuler) {
    FHRuler.reset();
    FVRuler.reset();
    FTopGutterSz = 0;
    FLeftGutterSz = 0;
  } else if (AValue && !FHRuler) {
    const TRulerUnits units = WriterRulerUnits(FSysOptions->GetUnits());
    FHRuler = std::make_unique<TRuler>();
    FVRuler = std::make_unique<TRuler>();
    FHRuler->SetParent(this);
    FVRuler->SetParent(this);
    FHRuler->SetFlat(true);
    FHRuler->SetUnitsDisplay(units);
    FHRuler->SetPixelsPerInch(FGDI->PixelsPerInchX());
    FHRuler->OnRulerItemSelect = [this](TRuler* S, const TDragInfo& D, int32_t X) { HandleHRulerItemSelect(S, D, X); };
    FHRuler->OnRulerItemMove = [this](TRuler* S, const TDragInfo& D, int32_t X, bool F) {
      HandleHRulerItemMove(S, D, X, F);
    };
    FHRuler->OnRulerItemRelease = [this](TRuler* S, const TDragInfo& D) { HandleHRulerItemRelease(S, D); };
    FVRuler->SetFlat(true);
    FVRuler->SetRulerType(rtVertical);
    FVRuler->SetUnitsDisplay(units);
    FVRuler->SetPixelsPerInch(FGDI->PixelsPerInchY());
    FVRuler->GetMarginSettings().DragCursor = crSizeNS;
    FVRuler->OnRulerItemSelect = [this](TRuler* S, const TDragInfo& D, int32_t Y) { HandleVRulerItemSelect(S, D, Y); };
    FVRuler->OnRulerItemMove = [this](TRuler* S, const TDragInfo& D, int32_t Y, bool F) {
      HandleVRulerItemMove(S, D, Y, F);
    };
    FVRuler->OnRulerItemRelease = [this](TRuler* S, const TDragInfo& D) { HandleVRulerItemRelease(S, D); };
    // The gutters take the rulers' own thickness, and CalcAreas below needs them set to place the
    // view beside the rulers.
    FTopGutterSz = FHRuler->GetHeight();
    FLeftGutterSz = FVRuler->GetWidth();
    FHRuler->SetAlign(alTop);
    FVRuler->SetAlign(alLeft);
  }
  CalcAreas();
  Invalidate();
}

void TQELWriter::SetupRuler()
{
  if (!FEditor || !GetRulersVisible()) return;
  // Without a caret page the rulers keep what they show. SetupRulerForCaretOrFirstPage falls back
  // to the first page instead, so a resize can place them before there is a caret.
  if (TQELPhyPage* page = WriterCaretPage(FEditor.get())) SetupRuler(page);
}

void TQELWriter::SetupRulerForCaretOrFirstPage()
{
  TQELPhyPage* page = WriterCaretPage(FEditor.get());
  if (!page) {
    TQELPhyPages* pages = FEditor->GetMainDoc()->GetPages();
    if (pages && pages->Count()) page = pages->GetItems(0);
  }
  if (page) SetupRuler(page);
}

void TQELWriter::SetupRuler(TQELPhyPage* APage)
{
  if (!FEditor || !GetRulersVisible() || !APage) return;
  const TQELSEP* sep = FEditor->GetMainDoc()->GetSEP();
  if (!sep) return;
  FHRuler->SetRulerOptions(FHRuler->GetRulerOptions() | RulerOption(roScaleRelativeToMargin));
  FHRuler->SetPageWidth(WriterPtToCm(sep->GetPageWidth()));
  FHRuler->SetLeftMargin(WriterPtToCm(sep->GetMargLeft()));
  FHRuler->SetRightMargin(WriterPtToCm(sep->GetMargRight()));
  // The horizontal ruler starts above the vertical one, so the page's offset in the view needs the
  // left gutter added. The vertical ruler begins below the horizontal one, level with the view,
  // and takes its offset as it is.
  FHRuler->SetInset(WriterAdd(WriterNearest(APage->FAbsX1), FLeftGutterSz));
  FVRuler->SetRulerOptions(FVRuler->GetRulerOptions() | RulerOption(roScaleRelativeToMargin));
  FVRuler->SetPageHeight(WriterPtToCm(sep->GetPageHeight()));
  FVRuler->SetTopMargin(WriterPtToCm(sep->GetMargTop()));
  FVRuler->SetBottomMargin(WriterPtToCm(sep->GetMargBottom()));
  FVRuler->SetInset(WriterNearest(APage->FAbsY1));
  FVRuler->GetTableEditor().DragCursor = crVSplit;
  SetRulerIndents();
  FHRuler->Invalidate();
  FVRuler->Invalidate();
}

void TQELWriter::SetRulerIndents()
{
  TQELCaretLogPhyPosition* caret = FEditor->GetFocusDoc()->GetCaretPos();
  if (!caret->FPara) return;
  // A paragraph without properties of its own has no indents.
  const TQELPAPX* papx = caret->FPara->GetPAPX();
  const double l = papx ? papx->GetIndentLeft() : 0, h = papx ? papx->GetIndentHanging() : 0;
  const double f = papx ? papx->GetIndentFirstLine() : 0;
  // The ruler measures its left marker from the first-line marker. A left indent of 72 with a
  // hanging of 36 gives first 36 and left 36. A left indent of 36 with a first line of 18 gives
  // first 54 and left -18. In both cases the two add up to the left indent.
  if (h != 0) {
    FHRuler->SetFirstIndent(WriterPtToCm(l - h));
    FHRuler->SetLeftIndent(WriterPtToCm(h));
  } else {
    FHRuler->SetFirstIndent(WriterPtToCm(l + f));
    FHRuler->SetLeftIndent(WriterPtToCm(-f));
  }
  // The right marker shows the paragraph's own right indent, so that a
  // release of any indent marker writes it back unchanged.
  FHRuler->SetRightIndent(WriterPtToCm(papx ? papx->GetIndentRight() : 0));
}

void TQELWriter::UpdateRuler()
{
  if (!FEditor || !GetRulersVisible()) return;
  TRulerTableEditor& hte = FHRuler->GetTableEditor();
  TRulerTableEditor& vte = FVRuler->GetTableEditor();
  // Tabs, cells and rows are emptied and built anew, so nothing remains from the paragraph or
  // table the caret has left.
  FHRuler->GetTabs().Clear();
  hte.ClearCells();
  // The indent markers follow the caret too: a marker released after the
  // caret moved by keyboard changes the caret's paragraph from what it shows.
  SetRulerIndents();
  TQELCaretLogPhyPosition* caret = FEditor->GetFocusDoc()->GetCaretPos();
  TQELTableCell* cell = WriterParaCell(caret->FPara);
  hte.Active = cell != nullptr;
  vte.ClearRows();
  vte.Active = hte.Active;
  if (cell) {
    TQELTableRow* row = cell->GetRow();
    TQELTable* table = row ? row->GetTable() : nullptr;
    if (row && table) {
      double width = 0, height = 0;
      // The horizontal ruler gets the cells of the caret's row alone, while the vertical one gets
      // every row of the table. The sums become the table's width and height.
      for (int32_t i = 0; i < row->Count(); ++i) {
        const double w = row->GetCells(i)->GetWidth();
        hte.AddCell(WriterPtToCm(w));
        width += w;
      }
      for (int32_t i = 0; i < table->Count(); ++i) {
        const double h = table->GetRows(i)->GetHeight();
        vte.AddRow(WriterPtToCm(h));
        height += h;
      }
      const TQELTAPX* tapx = table->GetTAPX();
      const double margLeft = tapx ? tapx->GetCellMargLeft() : 0, margTop = tapx ? tapx->GetCellMargTop() : 0;
      // The table's left edge lies outside its indent by the left cell margin, so that margin is
      // taken off.
      hte.TableLeft = WriterPtToCm((tapx ? tapx->GetIndent() : 0) - margLeft);
      hte.TableWidth = WriterPtToCm(width);
      vte.TableTop = WriterPtToCm(margTop + table->FYPos);
      vte.TableHeight = WriterPtToCm(height);
      hte.CellPading = WriterPtToCm(margLeft);
      vte.CellPading = WriterPtToCm(margTop);
      hte.CellIndex = cell->GetIndex();
      vte.CellIndex = cell->GetIndex();
    }
  }
  TQELTabStops tabs;
  FEditor->GetFocusDoc()->GetSelections()->GetEqualTabStops(&tabs);
  for (int32_t i = 0; i < tabs.Count(); ++i) {
    const TQELTabStop* stop = tabs.GetItems(i);
    if (stop->FAlignment == atsaClear) continue;  // takes a style's stop away; no stop to show
    FHRuler->GetTabs().Add(WriterPtToCm(stop->FPosition), WriterTabToRuler(stop->FAlignment));
  }
  FHRuler->Invalidate();
  FVRuler->Invalidate();
}

void TQELWriter::HandleHRulerItemSelect(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AX)
{
  if (!FEditor) return;
  if (FCaret) FCaret->HideCaret();
  // A tab just added on the ruler gets a stop in the caret's paragraph at once, and the release
  // handler later writes the full set to the selection.
  if (ADragInfo.Item == diTab && ADragInfo.Added && Sender) {
    TQELCaretLogPhyPosition* caret = FEditor->GetFocusDoc()->GetCaretPos();
    if (caret->FPara && ADragInfo.Index >= 0 && ADragInfo.Index < Sender->GetTabs().Count()) {
      TTab& rulerTab = Sender->GetTabs().Items(ADragInfo.Index);
      TQELTabStops* stops = caret->FPara->AddTabStops();
      // The paragraph may have fewer stops of its own than the ruler shows, so the index is
      // limited: index 3 with one stop inserts at 1, the end.
      TQELTabStop* stop = stops->Insert(std::clamp(ADragInfo.Index, 0, stops->Count()));
      stop->FPosition = WriterCmToPt(rulerTab.Position);
      stop->FAlignment = WriterTabFromRuler(rulerTab.Align);
      rulerTab.TagObject = stop;
    }
  }
  PaintHRulerLine(AX);
}

void TQELWriter::HandleHRulerItemMove(TRuler*, const TDragInfo&, int32_t AX, bool) { PaintHRulerLine(AX); }

void TQELWriter::HandleVRulerItemSelect(TRuler*, const TDragInfo&, int32_t AY) { PaintVRulerLine(AY); }

void TQELWriter::HandleVRulerItemMove(TRuler*, const TDragInfo&, int32_t AY, bool) { PaintVRulerLine(AY); }

void TQELWriter::HandleHRulerItemRelease(TRuler* Sender, const TDragInfo& ADragInfo)
{
  if (!FEditor || !Sender) return;
  TRulerTableEditor& te = Sender->GetTableEditor();
  switch (ADragInfo.Item) {
    case diBorder:
      // Dragging the table's outer border changes the width of its last column.
      if (te.CellCount() > 0) FEditor->Command(zocTableColWidth, te.CellCount() - 1, WriterCmToPt(te.Cells(te.CellCount() - 1).CellWidth));
      break;
    case diColumn:
      if (ADragInfo.Index >= 0 && ADragInfo.Index < te.CellCount())
        FEditor->Command(zocTableColWidth, ADragInfo.Index, WriterCmToPt(te.Cells(ADragInfo.Index).CellWidth));
      break;
    case diIndent: {
      const double first = Sender->GetFirstIndent(), left = Sender->GetLeftIndent();
      // Undoes the arithmetic of SetRulerIndents. A negative left marker means an indented first
      // line, otherwise the value is a hanging indent. The unused one of the two is set to 0, so
      // they do not add up.
      if (left < 0) {
        FEditor->Command(zocFormatParaIndentFirstLine, WriterCmToPt(-left));
        TQELCaretLogPhyPosition* caret = FEditor->GetFocusDoc()->GetCaretPos();
        const TQELPAPX* papx = caret->FPara ? caret->FPara->GetPAPX() : nullptr;
        // Read back after the command, so the left indent is worked out from the first-line value
        // the paragraph really holds. With first at 54 points and left at -18, the first line
        // becomes 18 and the left indent 54 - 18 = 36.
        const double newFirstLine = papx ? papx->GetIndentFirstLine() : WriterCmToPt(-left);
        FEditor->Command(zocFormatParaIndentLeft, WriterCmToPt(first) - newFirstLine);
        FEditor->Command(zocFormatParaIndentHanging, 0.0);
      } else {
        // With both markers at 36 points, the left indent becomes 72 and the hanging 36, the
        // values SetRulerIndents started from.
        FEditor->Command(zocFormatParaIndentLeft, WriterCmToPt(first + left));
        FEditor->Command(zocFormatParaIndentHanging, WriterCmToPt(left));
        FEditor->Command(zocFormatParaIndentFirstLine, 0.0);
      }
      FEditor->Command(zocFormatParaIndentRight, WriterCmToPt(Sender->GetRightIndent()));
      break;
    }
    case diMarginGrip:
      if (TQELSEP* sep = FEditor->GetMainDoc()->GetSEP()) {
        // The margins are written straight into the section without a command. Invalidate below
        // marks the document dirty, so the change shows.
        sep->FMargLeft = WriterCmToPt(Sender->GetLeftMargin());
        sep->FMargRight = WriterCmToPt(Sender->GetRightMargin());
      }
      break;
    case diTab: {
      TQELTabStops tabs;
      for (int32_t i = 0; i < Sender->GetTabs().Count(); ++i) {
        const TTab& t = Sender->GetTabs().Items(i);
        TQELTabStop* stop = tabs.Insert(tabs.Count());
        stop->FAlignment = WriterTabFromRuler(t.Align);
        stop->FLeader = atslNone;
        stop->FPosition = WriterCmToPt(t.Position);
      }
      // Hands over the complete set of ruler tabs rather than the dragged one, so a tab removed
      // from the ruler is missing from the new set.
      FEditor->GetFocusDoc()->GetSelections()->SetTabStops(&tabs);
      break;
    }
    default: break;
  }
  // Runs for every item, even when nothing was changed, because the guide line drawn during the
  // drag has to disappear.
  Invalidate();
  Sender->Invalidate();
}

void TQELWriter::HandleVRulerItemRelease(TRuler* Sender, const TDragInfo& ADragInfo)
{
  if (!FEditor || !Sender) return;
  TRulerTableEditor& te = Sender->GetTableEditor();
  switch (ADragInfo.Item) {
    case diBorder:
      // The lower border belongs to the last row, just as the side border in the horizontal
      // handler belongs to the last column.
      if (te.RowCount() > 0) FEditor->Command(zocTableRowHeight, te.RowCount() - 1, WriterCmToPt(te.Rows(te.RowCount() - 1).RowHeight));
      break;
    case diMarginGrip:
      if (TQELSEP* sep = FEditor->GetMainDoc()->GetSEP()) {
        sep->FMargTop = WriterCmToPt(Sender->GetTopMargin());
        sep->FMargBottom = WriterCmToPt(Sender->GetBottomMargin());
      }
      break;
    case diRow:
      if (ADragInfo.Index >= 0 && ADragInfo.Index < te.RowCount())
        FEditor->Command(zocTableRowHeight, ADragInfo.Index, WriterCmToPt(te.Rows(ADragInfo.Index).RowHeight));
      break;
    default: break;
  }
  Invalidate();
  Sender->Invalidate();
}

void TQELWriter::PaintHRulerLine(int32_t AX)
{
  if (!FEditor || !FGDI) return;
  // Painting the pages again wipes the guide of the previous move, since each guide leaves the
  // view invalidated behind it.
  FEditor->PaintPages(false);
  FGDI->SetPenColor(kWriterGuideLineColor);
  FGDI->SetPenDotted(true);
  // The ruler reports AX with the left gutter included, but FGDI begins right of it, so the gutter
  // is taken off.
  FGDI->LineVertF(0, FGDI->FHeight, double(AX) - FLeftGutterSz, 1, false);
  // The dotted pen is switched off again at once, so that later drawing on the same device is not
  // dotted.
  FGDI->SetPenDotted(false);
  // The guide is drawn over the painted pages: the next painting is whole.
  if (TQELPaintDoc* painter = FEditor->GetPaintDoc()) painter->InvalidateView();
  DoGDIPaint(false);
}

void TQELWriter::PaintVRulerLine(int32_t AY)
{
  if (!FEditor || !FGDI) return;
  FEditor->PaintPages(false);
  FGDI->SetPenColor(kWriterGuideLineColor);
  FGDI->SetPenDotted(true);
  // AY is used without a correction, because the vertical ruler starts level with the view, as in
  // SetupRuler.
  FGDI->LineHorizF(0, FGDI->FWidth, double(AY), 1, false);
  FGDI->SetPenDotted(false);
  // The guide is drawn over the painted pages: the next painting is whole.
  if (TQELPaintDoc* painter = FEditor->GetPaintDoc()) painter->InvalidateView();
  DoGDIPaint(false);
}
