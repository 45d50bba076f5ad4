// The word-processor control a host puts on a form.
//
// TQELWriter is an editing control (TQELControlEditVCL) that creates and
// owns the editor engine (TQELEditorImp), the error collector and the
// editor options. It connects the engine to the window: keys become
// commands, typed characters are typed, the system caret follows the
// engine, the two scroll bars and the wheel scroll the view, the mouse
// selects (scrolling on a 100 ms timer while a selection is dragged outside
// the view), drop-down form fields open a list box, and two rulers (above
// and left of the view) show and change the page margins, the indents and
// tab stops of the caret's paragraph and the caret's table.
//
// A control made "designing" stands for a form designer's copy: it has no
// engine, options or error collector, keeps the password and the handlers
// in its own fields, and paints only its logo.
//
// Rulers work in centimetres: what the control hands them is points / 72 x
// 2.54, what it reads back is centimetres / 2.54 x 72.
//
// Loading is all-or-nothing: LoadFromFile lets the engine read the file
// first; only when that succeeds are the control's scroll positions,
// typed-character buffer and file name reset. A failed load raises what the
// engine raised and leaves document, view and file name as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Ruler.h"
#include "Platform/StringList.h"
#include "QEL/editor/QELActionsBase.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELEditorImp.h"
#include "QEL/windows/QELComponentVCL.h"

class TQELComplexFieldList;
class TQELErrorManager;
class TQELPhyPage;
class TQELScrollBarVcl;
class TQELSysOptions;
class TQELTimerVcl;
class TQELWriter;

// The drop-down list of a form field. It shows the field's values with the
// field's current result selected; a mouse-up or Escape closes it. Closing
// is posted: the list box gets the release message (CM_RELEASE) when the
// host pumps the message queue, and then the writer forgets it and it frees
// itself. When it goes it writes the highlighted index into the field's
// FResult (when that differs and the field is still laid out) and has its
// writer repaint. Escape therefore closes the list and keeps the highlighted
// choice.
class TQELListBox : public TListBox {
 public:
  // AWriter (not owned) is told when the list box goes; AList is the
  // field's data (not owned).
  TQELListBox(TQELWriter* AWriter, TQELComplexFieldList* AList);
  ~TQELListBox() override;

  TQELComplexFieldList* GetList() const { return FList; }
  // Posts the release message (once).
  void PostRelease();
  bool ReleasePosted() const { return FReleasePosted; }

 protected:
  // Escape besides the list's own keys.
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyUp(uint16_t AKey, uint32_t AKeyData) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void WndProc(TQELLinuxMessage& AMessage) override;

 private:
  friend class TQELWriter;
  TQELWriter* FWriter;
  TQELComplexFieldList* FList;
  bool FReleasePosted = false;
};

class TQELWriter : public TQELControlEditVCL {
 public:
  // The scroll timer's period and one wheel notch.
  static constexpr int32_t kScrollTimerMs = 100;
  static constexpr int32_t kWheelStep = 25;

  // AOwner (may be nil) owns the control (and frees it); ADesigning makes
  // the design-time copy. The rulers and the drop-down list belong to the
  // control itself, so that no owner can free them under it.
  explicit TQELWriter(TComponent* AOwner = nullptr, bool ADesigning = false);
  ~TQELWriter() override;

  // ---- Document
  // The engine's Clear (undo, macro, last caret), the errors cleared, the
  // main document one empty paragraph, both scroll bars reset.
  void Clear();
  // All-or-nothing (see above); FFilename := AFilename after success.
  void LoadFromFile(const std::u16string& AFilename);
  void LoadFromStrings(TStringList& AStrings);
  // The engine's SaveToFile(AFilename, False); the file name stays.
  void SaveToFile(const std::u16string& AFilename);
  const std::u16string& GetFilename() const { return FFilename; }
  // The document changed since it was loaded, saved or cleared (the
  // engine's GetModified); a host asks before it throws such changes away.
  bool GetModified() const { return FEditor && FEditor->GetModified(); }
  void SetModified(bool AValue)
  {
    if (FEditor) FEditor->SetModified(AValue);
  }
  // Main document dirty and for repaint, UpdateUI, window repaint.
  void Invalidate();
  // Main document for repaint, the engine's RepaintUI, window repaint.
  void RepaintUI();
  void GetBookmarks(TStringList* AList);
  // Not built into this control: nothing.
  void Print() {}

  // ---- Options and spelling
  TQELSysOptions* GetSysOptions() const { return FSysOptions.get(); }
  // Copies with TQELSysOptions::Assign (nothing at design time).
  void SetSysOptions(const TQELSysOptions* AValue);
  // The spell checker lists the dictionaries of the option
  // SpellCheckerDictPath (nothing without a spell checker).
  void LoadDictionaries();
  // Spell-check library folder, dictionaries into the option
  // SpellLanguages (sorted), the rulers' units.
  void UpdateOptions();

  // ---- Action list (not owned). The list is told the control
  // (SetQELWriter(this)); ActionListRemoved unlinks a list that goes.
  TQELActionListBase* GetQELActionList() const { return FActionList; }
  void SetQELActionList(TQELActionListBase* AValue) { SetActionList(AValue); }
  void SetActionList(TQELActionListBase* AValue);
  // A list that is being destroyed calls this; the control forgets it.
  void ActionListRemoved(TQELActionListBase* AList);

  // Destruction notices: AEvent(this control) runs once when the control
  // starts to be destroyed, before anything of it is freed; a receiver
  // must not call into the control's engine from it. Asking again with
  // the same receiver replaces its notice.
  void AddFreeNotice(TObject* AReceiver, TNotifyEvent AEvent);
  void RemoveFreeNotice(TObject* AReceiver);

  // ---- Properties
  std::u16string GetPassword() const;
  void SetPassword(const std::u16string& AValue);
  static std::u16string GetComponentVersion() { return u"2.00.49/1.03.18"; }
  void SetComponentVersion(const std::u16string&) {}
  TQELExternalCommandEvent GetOnExternalCommand() const { return FExtCmdEvent; }
  void SetOnExternalCommand(TQELExternalCommandEvent AValue) { FExtCmdEvent = std::move(AValue); }
  TQELHyperlinkEvent GetOnHyperlink() const;
  void SetOnHyperlink(TQELHyperlinkEvent AValue);
  // Reading gives no handler: the engine keeps but never raises it.
  TQELPaintPageEvent GetOnPaintPage() const { return nullptr; }
  void SetOnPaintPage(TQELPaintPageEvent AValue);
  TNotifyEvent GetOnCaretPosChanged() const { return FCaretPosEvent; }
  void SetOnCaretPosChanged(TNotifyEvent AValue) { FCaretPosEvent = std::move(AValue); }
  TQELPasswordEvent GetOnPassword() const;
  void SetOnPassword(TQELPasswordEvent AValue);
  TNotifyEvent GetOnDebug() const { return nullptr; }
  void SetOnDebug(TNotifyEvent AValue);

  // The engine (nil at design time).
  TQELEditorImp* GetEditor() const { return FEditor.get(); }
  TQELErrorManager* GetErrors() const { return FErrors.get(); }

  // ---- Emoticons
  // Typed text AString is replaced once it has been typed: by the
  // character with code -AIndex when AIndex < 0, by emoticon AIndex
  // (nothing: no emoticon set is built in) otherwise.
  void AddEmoticon(const std::u16string& AString, int32_t AIndex);
  // No built-in emoticon set: nothing.
  void LoadEmoticons(const std::u16string&) {}
  void InsertEmoticon(int32_t) {}
  TStringList* GetEmoticonsList() const { return FEmoticonsList.get(); }
  // The last ten typed characters, newest last.
  const std::u16string& GetLastCharBuf() const { return FLastCharBuf; }

  // ---- Rulers
  bool GetRulersVisible() const { return FHRuler != nullptr; }
  void SetRulersVisible(bool AValue);
  TRuler* GetHorizRule() const { return FHRuler.get(); }
  TRuler* GetVertRuler() const { return FVRuler.get(); }
  // The rulers for the page holding the caret in the focus document.
  void SetupRuler();
  void SetupRuler(TQELPhyPage* APage);
  // Tabs, indents and table of the caret's paragraph.
  void UpdateRuler();
  void HandleHRulerItemSelect(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AX);
  void HandleHRulerItemMove(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AX, bool AFinal);
  void HandleHRulerItemRelease(TRuler* Sender, const TDragInfo& ADragInfo);
  void HandleVRulerItemSelect(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AY);
  void HandleVRulerItemMove(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AY, bool AFinal);
  void HandleVRulerItemRelease(TRuler* Sender, const TDragInfo& ADragInfo);
  // Dotted red guide lines over freshly painted pages.
  void PaintHRulerLine(int32_t AX);
  void PaintVRulerLine(int32_t AY);

  // ---- View state (what the host and tests may look at)
  TQELScrollBarVcl* GetVScroll() const { return FVScroll.get(); }
  TQELScrollBarVcl* GetHScroll() const { return FHScroll.get(); }
  bool ScrollTimerRunning() const { return FScrollTimer != nullptr; }
  TQELListBox* GetListBox() const { return FListBox; }
  // The platform cursor number for a responder's cursor id; AOld for ids
  // without one.
  static int32_t CursorIdToCursor(int32_t AId, int32_t AOld);

  // ---- Engine events (public so hosts may chain them)
  void EditorCaret(double AX, double AY, double AHeight);
  void PaintScreen(TObject* Sender);
  void EditorCmdExternal(TObject* Sender, TQELCommand ACommand, bool& AResult);
  void HandleCaretPosChanged(TObject* Sender);
  void HandleComboBox(TObject* Sender, int32_t AX, int32_t AY);
  void VScrollChangedEvent(TObject* Sender);
  void HScrollChangedEvent(TObject* Sender);
  void CalcScrollMax();
  void MakeCaretVisible();
  void DoScrollTimer(TObject* Sender);

  // ---- Hooks of the control base
  void _MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void _MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void _MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void DoKeyDown(uint16_t AKey, uint16_t AShift) override;
  void DoKeyUp(uint16_t AKey, uint16_t AShift) override;
  void DoKeyPress(char16_t AKey) override;
  void BoundsChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void DoTheMouseWheel(int32_t ADelta) override;
  void BeforeGDIPaint() override {}
 protected:
  void Paint() override;
  void FocusReceived() override;
  void FocusLost() override;

 private:
  friend class TQELListBox;
  void CreateTheComponent();
  void PaintLogo();
  void CheckEmoticons();
  void ShowCaretUnlessSelection();
  // The caret visible (AShow) or hidden, however often it was hidden.
  void SyncCaret(bool AShow);
  bool HasSelection() const;
  void StopScrollTimer();
  // Either bar moved: the engine scrolls, the caret and rulers follow.
  void ScrollChanged();
  void SetupRulerForCaretOrFirstPage();
  // The indent markers from the caret's paragraph.
  void SetRulerIndents();
  void ListBoxGone(TQELListBox* AListBox);
  void CloseListBox();

  std::unique_ptr<TRuler> FHRuler;
  std::unique_ptr<TRuler> FVRuler;
  std::unique_ptr<TQELSysOptions> FSysOptions;
  std::unique_ptr<TQELErrorManager> FErrors;
  std::unique_ptr<TQELEditorImp> FEditor;
  std::unique_ptr<TQELScrollBarVcl> FVScroll;
  std::unique_ptr<TQELScrollBarVcl> FHScroll;
  std::unique_ptr<TQELTimerVcl> FScrollTimer;
  TQELExternalCommandEvent FExtCmdEvent;
  TNotifyEvent FCaretPosEvent;
  TQELPasswordEvent FPasswordEvent;
  TQELHyperlinkEvent FHyperlinkEvent;
  std::u16string FPassword;
  int32_t FCurrMouseX = 0, FCurrMouseY = 0;
  uint16_t FCurrMouseShift = 0;
  std::u16string FLastCharBuf;
  TQELListBox* FListBox = nullptr;  // owned while open; frees itself
  std::unique_ptr<TStringList> FEmoticonsList;
  std::u16string FFilename;
  TQELActionListBase* FActionList = nullptr;
  struct TFreeNotice {
    TObject* Receiver = nullptr;
    TNotifyEvent Event;
  };
  std::vector<TFreeNotice> FFreeNotices;
  bool FDestroying = false;
};
