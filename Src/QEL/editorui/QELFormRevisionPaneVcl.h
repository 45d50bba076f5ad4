// The revision pane: a modeless window listing the tracked changes of the
// main document (a header entry "kind:author" and a detail entry per
// range), showing the one clicked, accepting or rejecting it. While open it
// takes over the revision manager's deletion and change events; closing
// gives them back (cleared), frees the pane and keeps its placement in the
// ini section "RevWindow".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TIniFile;
class TQELLogDocEditor;
class TQELRevision;
class TQELRevisionRange;

// The ini section of the pane's placement and its keys.
inline constexpr const char16_t* QELRevWindowSection = u"RevWindow";

class TfrmQELRevisionPane : public TForm {
 public:
  explicit TfrmQELRevisionPane(TComponent* AOwner = nullptr);
  // Gives the revision events back and clears G_FrmRevisionPane when it
  // names this pane.
  ~TfrmQELRevisionPane() override;

  // Shows the pane (not modal) on ADoc's revisions. AIni (may be nil; not
  // owned, it must outlive the pane) gives and keeps the placement; without
  // one the pane is 465 x 800 and writes nothing. ADoc (not owned) must
  // outlive the pane.
  void Execute(TIniFile* AIni, TQELLogDocEditor* ADoc);

  // The range of the selected entry (of the header above a selected
  // detail entry); nil when nothing is selected.
  TQELRevisionRange* GetFocusRevision() const;
  // The manager collects its ranges again (its change event refills the list).
  void Collect();
  // The list := two entries per range, in the manager's order.
  void FillList();
  // The text of the header entry / the detail entry of ARange.
  static std::u16string HeaderText(const TQELRevisionRange* ARange);
  static std::u16string DetailText(const TQELRevisionRange* ARange);

  // The buttons' and the list's work, as a click does it.
  void ListClick();
  void AcceptClick();
  void RejectClick();
  void ReloadClick();

  // The revision manager's events while the pane is open.
  void RevisionDeleted(TObject* ASender);
  void ReloadRevisions(TObject* ASender);

  TListBox* lbRev = nullptr;
  TMemo* memRev = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* btnAccept = nullptr;
  TButton* btnReject = nullptr;
  TButton* btnReload = nullptr;
  TButton* btnClose = nullptr;

  TQELLogDocEditor* FDoc = nullptr;     // not owned
  // Called after an accept or a reject has changed the document (the host
  // marks it modified and repaints); may be empty.
  std::function<void()> OnDocumentChanged;
  TQELRevision* FRevision = nullptr;    // not owned: the document's
  TIniFile* FIni = nullptr;             // not owned

 protected:
  void WndProc(TQELLinuxMessage& AMessage) override;

 private:
  void DrawItem(int32_t AIndex, const TQELLinuxRect& ARect, uint32_t AState);
  // Lets the revision manager's events go (they point at this pane).
  void ReleaseRevision();
  void SavePlacement();
  // Runs AWork (which may free paragraphs) with no selection and the caret
  // let go; the caret comes back to the same top-level item.
  void KeepCaretThrough(const std::function<void()>& AWork);
  bool FCollectPosted = false;
  // The base colour of each header row (canvas form; 0 for detail rows).
  std::vector<uint32_t> FRowColors;
};

// The one pane of the process; nil while none exists.
extern TfrmQELRevisionPane* G_FrmRevisionPane;
