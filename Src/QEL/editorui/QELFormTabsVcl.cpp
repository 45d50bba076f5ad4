/*
 * Runs the tab stops dialog on a private list of copied stops. Execute finds the paragraph range,
 * FillTabs copies the stops the range shares, SortTabs orders them by position, and after OK
 * SaveTabs puts the list into the paragraphs. FTabs and lbTabs are parallel: entry i of one
 * describes entry i of the other, so adding, removing or moving an entry has to touch both. The
 * click handlers act on the selected entry, and FShowing holds off the radio button handlers while
 * the buttons are being set from it.
 */
#include "QEL/editorui/QELFormTabsVcl.h"

#include <algorithm>
#include <cmath>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editorui/QELFormParaProps.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

namespace QELFormTabsVcl {

namespace {

// The object names are looked up by the constructor and the OnClick names are the keys of its
// handler table, so a rename here needs the same rename there.
const char16_t* const kTabsForm =
    u"object frmQELTabs: TForm\n"
    u"  Caption = 'Tabs'\n"
    u"  BorderStyle = bsDialog\n"
    u"  Width = 420\n"
    u"  Height = 360\n"
    u"  object lblPosition: TLabel\n"
    u"    Left = 8\n"
    u"    Top = 8\n"
    u"    Caption = 'Tab stop position'\n"
    u"  end\n"
    u"  object edPosition: TEdit\n"
    u"    Left = 8\n"
    u"    Top = 26\n"
    u"    Width = 180\n"
    u"  end\n"
    u"  object lblTabs: TLabel\n"
    u"    Left = 8\n"
    u"    Top = 52\n"
    u"    Caption = 'Tab stops to be deleted'\n"
    u"  end\n"
    u"  object lbTabs: TListBox\n"
    u"    Left = 8\n"
    u"    Top = 70\n"
    u"    Width = 180\n"
    u"    Height = 110\n"
    u"    OnClick = TabsClick\n"
    u"  end\n"
    u"  object lblDefault: TLabel\n"
    u"    Left = 210\n"
    u"    Top = 8\n"
    u"    Caption = 'Default tab stops'\n"
    u"  end\n"
    u"  object edDefault: TEdit\n"
    u"    Left = 210\n"
    u"    Top = 26\n"
    u"    Width = 120\n"
    u"    ReadOnly = True\n"
    u"  end\n"
    u"  object rgAlignment: TGroupBox\n"
    u"    Left = 8\n"
    u"    Top = 188\n"
    u"    Width = 404\n"
    u"    Height = 64\n"
    u"    Caption = 'Alignment'\n"
    u"    object rbAlignLeft: TRadioButton\n"
    u"      Left = 8\n"
    u"      Top = 18\n"
    u"      Width = 120\n"
    u"      Caption = 'Left'\n"
    u"      OnClick = AlignmentClick\n"
    u"    end\n"
    u"    object rbAlignCenter: TRadioButton\n"
    u"      Left = 140\n"
    u"      Top = 18\n"
    u"      Width = 120\n"
    u"      Caption = 'Center'\n"
    u"      OnClick = AlignmentClick\n"
    u"    end\n"
    u"    object rbAlignRight: TRadioButton\n"
    u"      Left = 272\n"
    u"      Top = 18\n"
    u"      Width = 120\n"
    u"      Caption = 'Right'\n"
    u"      OnClick = AlignmentClick\n"
    u"    end\n"
    u"    object rbAlignDecimal: TRadioButton\n"
    u"      Left = 8\n"
    u"      Top = 40\n"
    u"      Width = 120\n"
    u"      Caption = 'Decimal'\n"
    u"      OnClick = AlignmentClick\n"
    u"    end\n"
    u"    object rbAlignBar: TRadioButton\n"
    u"      Left = 140\n"
    u"      Top = 40\n"
    u"      Width = 120\n"
    u"      Caption = 'Bar'\n"
    u"      OnClick = AlignmentClick\n"
    u"    end\n"
    u"  end\n"
    u"  object rgLeader: TGroupBox\n"
    u"    Left = 8\n"
    u"    Top = 258\n"
    u"    Width = 404\n"
    u"    Height = 64\n"
    u"    Caption = 'Leader'\n"
    u"    object rbLeaderNone: TRadioButton\n"
    u"      Left = 8\n"
    u"      Top = 18\n"
    u"      Width = 190\n"
    u"      Caption = 'None'\n"
    u"      OnClick = LeaderClick\n"
    u"    end\n"
    u"    object rbLeaderDot: TRadioButton\n"
    u"      Left = 206\n"
    u"      Top = 18\n"
    u"      Width = 190\n"
    u"      Caption = '...........'\n"
    u"      OnClick = LeaderClick\n"
    u"    end\n"
    u"    object rbLeaderHyphen: TRadioButton\n"
    u"      Left = 8\n"
    u"      Top = 40\n"
    u"      Width = 190\n"
    u"      Caption = '-----------'\n"
    u"      OnClick = LeaderClick\n"
    u"    end\n"
    u"    object rbLeaderUnderscore: TRadioButton\n"
    u"      Left = 206\n"
    u"      Top = 40\n"
    u"      Width = 190\n"
    u"      Caption = '________'\n"
    u"      OnClick = LeaderClick\n"
    u"    end\n"
    u"  end\n"
    u"  object btnSet: TButton\n"
    u"    Left = 210\n"
    u"    Top = 70\n"
    u"    Caption = 'Set'\n"
    u"    OnClick = SetClick\n"
    u"  end\n"
    u"  object btnClear: TButton\n"
    u"    Left = 210\n"
    u"    Top = 100\n"
    u"    Caption = 'Clear'\n"
    u"    OnClick = ClearClick\n"
    u"  end\n"
    u"  object btnClearAll: TButton\n"
    u"    Left = 210\n"
    u"    Top = 130\n"
    u"    Caption = 'Clear All'\n"
    u"    OnClick = ClearAllClick\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 250\n"
    u"    Top = 328\n"
    u"    Caption = 'OK'\n"
    u"    ModalResult = mrOk\n"
    u"    Default = True\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 334\n"
    u"    Top = 328\n"
    u"    Caption = 'Cancel'\n"
    u"    ModalResult = mrCancel\n"
    u"    Cancel = True\n"
    u"  end\n"
    u"end\n";

// A missing control and a control of another class both give null from the cast and raise here, so
// the form's control pointers are never null once the constructor has finished.
template <typename T>
T* TabsControl(const TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Form description lacks ") + AName);
  return c;
}

constexpr double kTabTolerance = 0.1;  // points: closer stops are the same stop

// ATab's equal in a list of stops sorted by position (ASorted).
bool HoldsEqualStop(const std::vector<const TQELTabStop*>& ASorted, const TQELTabStop* ATab)
{
  // The search starts at the first stop not below the position less the tolerance and runs to the
  // position plus the tolerance. For a stop at 72 the window is 71.9 to 72.1. ASorted has to be in
  // ascending order or the binary search may start past a match.
  auto it = std::lower_bound(ASorted.begin(), ASorted.end(), ATab->FPosition - kTabTolerance,
                             [](const TQELTabStop* AItem, double APos) { return AItem->FPosition < APos; });
  // Several stops can lie inside the window, so each is offered to Equal until one matches.
  for (; it != ASorted.end() && (*it)->FPosition <= ATab->FPosition + kTabTolerance; ++it)
    if (ATab->Equal(*it)) return true;
  return false;
}

}  // namespace

TfrmQELTabs::TfrmQELTabs(TComponent* AOwner) : TForm(AOwner)
{
  // The handler table goes into the reader with the options, so it has to be filled before the
  // description is read.
  TQELFormReadOptions options;
  options.Handlers[u"TabsClick"] = [this](TObject* ASender) { TabsClick(ASender); };
  options.Handlers[u"AlignmentClick"] = [this](TObject* ASender) { AlignmentClick(ASender); };
  options.Handlers[u"LeaderClick"] = [this](TObject* ASender) { LeaderClick(ASender); };
  options.Handlers[u"SetClick"] = [this](TObject* ASender) { SetClick(ASender); };
  options.Handlers[u"ClearClick"] = [this](TObject* ASender) { ClearClick(ASender); };
  options.Handlers[u"ClearAllClick"] = [this](TObject* ASender) { ClearAllClick(ASender); };
  QELReadFormDescription(*this, kTabsForm, options);
  // The controls come from the description, so they can be looked up only after it has been read.
  edPosition = TabsControl<TEdit>(*this, u"edPosition");
  lbTabs = TabsControl<TListBox>(*this, u"lbTabs");
  edDefault = TabsControl<TEdit>(*this, u"edDefault");
  rgAlignment = TabsControl<TGroupBox>(*this, u"rgAlignment");
  rgLeader = TabsControl<TGroupBox>(*this, u"rgLeader");
  // The order matters: button i stands for alignment value i + 1, which TabsClick and
  // AlignmentClick both rely on.
  FAlignButtons = {TabsControl<TRadioButton>(*this, u"rbAlignLeft"), TabsControl<TRadioButton>(*this, u"rbAlignCenter"),
                   TabsControl<TRadioButton>(*this, u"rbAlignRight"),
                   TabsControl<TRadioButton>(*this, u"rbAlignDecimal"), TabsControl<TRadioButton>(*this, u"rbAlignBar")};
  // Here button i stands for leader value i itself, with no offset.
  FLeaderButtons = {TabsControl<TRadioButton>(*this, u"rbLeaderNone"), TabsControl<TRadioButton>(*this, u"rbLeaderDot"),
                    TabsControl<TRadioButton>(*this, u"rbLeaderHyphen"),
                    TabsControl<TRadioButton>(*this, u"rbLeaderUnderscore")};
}

TfrmQELTabs::~TfrmQELTabs() = default;

// Returns null outside the list, which covers the -1 of a list box without a selection. The stop
// stays owned by FTabs and is gone once its entry is removed.
const TQELTabStop* TfrmQELTabs::GetTab(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= TabCount()) return nullptr;
  return FTabs[size_t(AIndex)].get();
}

// Appends the text and the stop together to keep both lists in step. The entry lands at the end
// whatever its position, so callers run SortTabs afterwards. Without options the position is
// written as a plain number.
void TfrmQELTabs::AddEntry(std::unique_ptr<TQELTabStop> ATab)
{
  lbTabs->GetItems().Add(FOptions ? FOptions->ValToUnitStr(ATab->FPosition, true) : FloatToStr(ATab->FPosition));
  FTabs.push_back(std::move(ATab));
}

// Starts from the first paragraph's stops and strikes out those that a later paragraph with stops
// lacks. A later paragraph whose GetTabStops is null restricts nothing, while a first paragraph
// without stops leaves the list empty.
void TfrmQELTabs::FillTabs()
{
  ClearTabs();
  const TQELTabStops* own = FPara1 ? FPara1->GetTabStops() : nullptr;
  if (!own) return;
  // These pointers are borrowed from the paragraph. They are turned into copies at the end, after
  // the comparison is done.
  std::vector<const TQELTabStop*> taken;
  // Positions that are not finite are passed over, because a NaN has no place in the ordering that
  // the sorts and the binary search need.
  for (int32_t i = 0; i < own->Count() && int32_t(taken.size()) < kMaxDialogTabStops; ++i)
    if (const TQELTabStop* t = own->GetItems(i); t && std::isfinite(t->FPosition)) taken.push_back(t);
  // Keep only the stops every further paragraph with stops of its own holds too.
  if (FPara1 != FPara2) {
    // The walk ends after FPara2, which is itself compared, or as soon as nothing is left to
    // strike out.
    for (TQELLogPara* p = FPara1->NextInParas(); p && !taken.empty(); p = p->NextInParas()) {
      if (const TQELTabStops* stops = p->GetTabStops()) {
        // Sorted anew for each paragraph, because HoldsEqualStop searches by position and the
        // stored order is not relied on.
        std::vector<const TQELTabStop*> sorted;
        sorted.reserve(size_t(stops->Count()));
        for (int32_t i = 0; i < stops->Count(); ++i)
          if (const TQELTabStop* t = stops->GetItems(i); t && std::isfinite(t->FPosition)) sorted.push_back(t);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TQELTabStop* A, const TQELTabStop* B) { return A->FPosition < B->FPosition; });
        // With 36, 72 and 144 taken so far and a paragraph holding equal stops at 72 and 144, the
        // 36 is dropped and the other two stay.
        std::erase_if(taken, [&sorted](const TQELTabStop* t) { return !HoldsEqualStop(sorted, t); });
      }
      if (p == FPara2) break;
    }
  }
  lbTabs->GetItems().BeginUpdate();
  for (const TQELTabStop* t : taken) {
    auto copy = std::make_unique<TQELTabStop>();
    copy->Assign(t);
    AddEntry(std::move(copy));
  }
  lbTabs->GetItems().EndUpdate();
}

// Sorts a list of indices instead of the stops themselves, so that the stops, their texts and the
// selection can all follow the same order. Positions 72 and 36 give the order 1, 0; a selection on
// entry 0 then moves to entry 1.
void TfrmQELTabs::SortTabs()
{
  if (FTabs.size() < 2) return;
  std::vector<size_t> order(FTabs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t A, size_t B) { return FTabs[A]->FPosition < FTabs[B]->FPosition; });
  TStringList& items = lbTabs->GetItems();
  const int32_t selected = lbTabs->GetItemIndex();
  // The texts are collected in full before any is written back, since the list box entries are
  // overwritten in place.
  std::vector<std::unique_ptr<TQELTabStop>> tabs;
  std::vector<std::u16string> texts;
  int32_t newSelected = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // A selection of -1 equals no index, so newSelected stays -1 and nothing becomes selected.
    if (int32_t(order[i]) == selected) newSelected = int32_t(i);
    tabs.push_back(std::move(FTabs[order[i]]));
    texts.push_back(items[int32_t(order[i])]);
  }
  FTabs = std::move(tabs);
  items.BeginUpdate();
  for (size_t i = 0; i < texts.size(); ++i) items.SetStrings(int32_t(i), texts[i]);
  items.EndUpdate();
  lbTabs->SetItemIndex(newSelected);
}

// Empties both halves of the working list and the selection. Execute calls it on each way out once
// the list has been filled, so the copies do not outlive the dialog.
void TfrmQELTabs::ClearTabs()
{
  lbTabs->GetItems().Clear();
  lbTabs->SetItemIndex(-1);
  FTabs.clear();
}

void TfrmQELTabs::SaveTabs()
{
  if (FTabs.empty() || !FPara1) return;
  for (TQELLogPara* p = FPara1; p; p = p->NextInParas()) {
    // The paragraph's stops are removed before the list is added, so stops that were not shared by
    // the range, and so never shown, go as well.
    p->RemoveTabStops();
    TQELTabStops* stops = p->AddTabStops();
    if (stops)
      for (const auto& t : FTabs) stops->Add(t.get());
    if (p == FPara2) break;
  }
}

void TfrmQELTabs::TabsClick(TObject*)
{
  const TQELTabStop* tab = GetTab(lbTabs->GetItemIndex());
  if (!tab) return;
  // AlignmentClick and LeaderClick return at once while this is set, so filling the buttons cannot
  // write into the entry.
  FShowing = true;
  edPosition->SetText(lbTabs->GetItems()[lbTabs->GetItemIndex()]);
  // Alignment values start at 1 and the buttons at 0: value 3 checks button 2, and value 0 would
  // check none. Leader values are compared directly.
  const int32_t align = int32_t(tab->FAlignment) - 1;
  for (size_t i = 0; i < FAlignButtons.size(); ++i) FAlignButtons[i]->SetChecked(int32_t(i) == align);
  for (size_t i = 0; i < FLeaderButtons.size(); ++i) FLeaderButtons[i]->SetChecked(int32_t(i) == int32_t(tab->FLeader));
  FShowing = false;
}

// Finds the clicked button by pointer and stores its index plus one as the alignment. The list
// text shows the position alone, so it needs no update.
void TfrmQELTabs::AlignmentClick(TObject* ASender)
{
  if (FShowing) return;
  const int32_t index = lbTabs->GetItemIndex();
  if (index < 0 || index >= TabCount()) return;
  for (size_t i = 0; i < FAlignButtons.size(); ++i)
    if (FAlignButtons[i] == ASender) FTabs[size_t(index)]->FAlignment = TQELTabStopAlignment(i + 1);
}

void TfrmQELTabs::LeaderClick(TObject* ASender)
{
  if (FShowing) return;
  const int32_t index = lbTabs->GetItemIndex();
  if (index < 0 || index >= TabCount()) return;
  for (size_t i = 0; i < FLeaderButtons.size(); ++i)
    if (FLeaderButtons[i] == ASender) FTabs[size_t(index)]->FLeader = TQELTabStopLeader(i);
}

// Adds a left-aligned stop without a leader at the typed position. Input it cannot use is passed
// over without a message, and so is any input once the list is full. FOptions is needed for both
// the unit and the decimal separator.
void TfrmQELTabs::SetClick(TObject*)
{
  if (!FOptions || TabCount() >= kMaxDialogTabStops) return;
  // A leading minus is kept (and so refused below) rather than dropped.
  const std::u16string& text = edPosition->GetText();
  // At least one digit or decimal separator is required, so an empty text or a bare unit name adds
  // nothing.
  bool hasNumber = false;
  for (char16_t c : text)
    if ((c >= u'0' && c <= u'9') || c == FOptions->GetFormatSettings().DecimalSeparator) hasNumber = true;
  if (!hasNumber) return;
  const double value =
      FOptions->UnitToVal(QELFormParaProps::TfrmQELParaProps::ReadNumber(text, FOptions->GetFormatSettings()));
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(value > 0 && value < 10000)) return;
  // With a stop at 72, a typed 72.05 is refused as the same stop, while 72.2 is accepted.
  for (const auto& t : FTabs)
    if (std::fabs(t->FPosition - value) <= kTabTolerance) return;
  auto tab = std::make_unique<TQELTabStop>();
  tab->FPosition = value;
  tab->FAlignment = atsaLeft;
  tab->FLeader = atslNone;
  AddEntry(std::move(tab));
  SortTabs();
}

// Removes the entry at the same index from both lists. The selection is then dropped, so pressing
// the button again does nothing until another entry is picked.
void TfrmQELTabs::ClearClick(TObject*)
{
  const int32_t index = lbTabs->GetItemIndex();
  if (index < 0 || index >= TabCount()) return;
  FTabs.erase(FTabs.begin() + index);
  lbTabs->GetItems().Delete(index);
  lbTabs->SetItemIndex(-1);
}

void TfrmQELTabs::ClearAllClick(TObject*)
{
  edPosition->SetText(u"");
  ClearTabs();
}

bool TfrmQELTabs::Execute(TQELSysOptions* AOptions, TQELDOP* ADOP, TQELSelections* ASelections)
{
  FOptions = AOptions;
  // The form can be run more than once, so the range of the previous run must not survive into a
  // call without a selection or caret.
  FPara1 = FPara2 = nullptr;
  if (ASelections) {
    if (ASelections->HasSelection() && ASelections->GetFirstPos() && ASelections->GetLastPos()) {
      FPara1 = ASelections->GetFirstPos()->FPara;
      FPara2 = ASelections->GetLastPos()->FPara;
    } else if (ASelections->FCaretPos) {
      FPara1 = FPara2 = ASelections->FCaretPos->FPara;
    }
  }
  if (!FPara1 || !FPara2) return false;
  edDefault->SetText(ADOP && FOptions ? FOptions->ValToUnitStr(ADOP->FTabWidth, true) : std::u16string());
  bool ok = false;
  try {
    FillTabs();
    // FillTabs keeps the order in which the first paragraph holds its stops, so the list is sorted
    // before it is shown.
    SortTabs();
    ok = ShowModal() == mrOk;
    // Has to come before ClearTabs, which frees the stops that are being written.
    if (ok) SaveTabs();
  } catch (...) {
    // An exception while filling, showing or saving still frees the copies before it goes on to
    // the caller.
    ClearTabs();
    throw;
  }
  ClearTabs();
  return ok;
}

}  // namespace QELFormTabsVcl
