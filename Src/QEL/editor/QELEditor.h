// The word-processor engine without a window. TQELEditor holds the
// document being edited, knows which part of it receives the caret (the
// main text, a header, a footer, the notes or a text box), and turns
// commands, typed characters and mouse gestures into changes of the
// document, each inside a command frame: one undo group, macro recording,
// one deferred re-layout and repaint, and the command listeners told
// afterwards. It paints on any drawing device it is given; a host control
// or a program drives it.
//
// Ownership: the engine owns its main document only when it created it; it
// owns its undo list, macro, spell checker, painter, caret-row measurer,
// mouse responder and paginator, and borrows the device, the options and
// the view rectangle. Hooks it puts on a borrowed document are taken off
// again when it is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Types.h"
#include "QEL/editor/QELEditGraphic.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELMacros.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELKeys.h"

class TQELArea;
class TQELBookmarks;
class TQELClientArea;
class TQELDOP;
class TQELErrorManager;
class TQELGDI;
class TQELGraphicObj;
class TQELHyperlink;
class TQELHyperlinks;
class TQELLogDocEditor;
class TQELLogPara;
class TQELLogPhyPosition;
class TQELLogPos;
class TQELLogSelection;
class TQELNumberings;
class TQELPaginatorDoc;
class TQELPaintDoc;
class TQELPhyPage;
class TQELPhyPages;
class TQELCharRun;
class TQELCaretLogPhyPosition;
class TQELSelections;
class TQELSysOptions;
class TQELPictures;
class TStream;
class TStringList;

// Caret position and height in device pixels.
using TWinCaretEvent = std::function<void(double AX, double AY, double AHeight)>;
using TQELHyperlinkEvent = std::function<void(TQELHyperlink* AHyperlink)>;
using TQELPositionEvent = std::function<void(TObject* Sender, int32_t AX, int32_t AY)>;
using TQELPaintPageEvent = std::function<void(TQELPhyPage* APage, TQELGDI* AGDI)>;

class TQELEditor : public TObject {
 public:
  // AMainDoc nil: the engine creates and owns its main document. AGDI,
  // ASysOptions (may be nil) and AScrArea are borrowed.
  TQELEditor(TQELErrorManager* AErrors, TQELGDI* AGDI, TQELSysOptions* ASysOptions, TQELArea* AScrArea,
             TQELLogDocEditor* AMainDoc = nullptr);
  ~TQELEditor() override;
  TQELEditor(const TQELEditor&) = delete;
  TQELEditor& operator=(const TQELEditor&) = delete;

  // ---- Structure and ownership
  // Empties undo, macro (its recording state stays) and the last caret
  // position; the document is not touched.
  void Clear();
  void BeginUpdate();
  // Re-lays out the whole main document and paints.
  void EndUpdate();
  bool GetIsUpdating() const { return FIsUpdating; }
  void SetFocusDoc(TQELLogDocEditor* AFocusDoc);
  TQELLogDocEditor* GetMainDoc() const { return FMainDoc; }
  TQELLogDocEditor* GetFocusDoc() const { return FFocusDoc; }
  bool GetOwnsMainDoc() const { return FOwnsMainDoc; }
  TQELBookmarks* GetBookmarks() const;
  TQELHyperlinks* GetHyperlinks() const;
  TQELNumberings* GetNumberings() const;
  TQELPictures* GetPictures() const;
  TQELDOP* GetDOP() const;
  TQELSelections* GetSelections() const;
  TQELCaretLogPhyPosition* GetCaretPos() const;
  int32_t GetCursor();
  TQELClientArea* GetArea() const;
  double FocusDocTopY() const { return 0; }
  std::u16string GetFilename() const;
  // The header (footer) of page index APage: the first-page one on page 0
  // when there is one, the even-page one on odd indexes when there is one,
  // else the default one; nil in web layout.
  TQELLogDocEditor* GetHeader(int32_t APage) const;
  TQELLogDocEditor* GetFooter(int32_t APage) const;
  TQELLogDocEditor* GetHeaderFooter(int32_t APage, double AX, double AY) const;
  bool GetShowMargins() const { return FShowMargins; }
  void SetShowMargins(bool AValue);
  const std::u16string& GetPassword() const { return FPassword; }
  void SetPassword(const std::u16string& AValue) { FPassword = AValue; }
  TQELHyperlinkEvent GetHLinkEvent() const { return FHLinkEvent; }
  void SetHLinkEvent(TQELHyperlinkEvent AValue) { FHLinkEvent = std::move(AValue); }
  // The main document's numbering-text event.
  TQELNumberingEvent GetEvNumbering() const;
  void SetEvNumbering(TQELNumberingEvent AValue);
  // Listeners are registered with their receiver; removing empties the
  // first entry of that receiver and keeps the list's length.
  void AddCmdListener(TObject* AReceiver, TQELExternalCommandEvent AListener);
  void RemoveCmdListener(TObject* AReceiver);
  int32_t CmdListenerCount() const { return int32_t(FCommandListeners.size()); }
  bool IsEditingGraphic() const { return FMouseResponder != FDefMouseResponder.get(); }
  TQELGraphicObj* SelectedGraphic() const;
  void DeleteGraphic(TQELGraphicObj* AGraphic);
  void InsertGraphic(const std::u16string& AFilename);
  // A graphic editor for a valid graphic becomes the mouse responder (the
  // graphic is selected); ClearGrEditor frees it and the default
  // responder takes over. A graphic is never freed while its editor lives.
  void CreateGrEditor(TQELGraphicObj* AGraphic, bool ACanDrag);
  void ClearGrEditor();
  TQELGraphicEditor* GetGrEditor() const { return FGrEditor.get(); }
  // A shape from the gallery at APara; the engine itself has no gallery.
  virtual TQELGraphicObj* InsertShape(TQELLogPara* APara, int32_t AShapeId);

  // ---- Command frame
  void BeforeCommand();
  void AfterCommand();
  void UpdateUI();
  void Invalidate();
  void RepaintUI();
  void DoUndo();
  void PlayMacro();
  int32_t GetActiveCommandCount() const { return FActiveCommandCount; }

  void CommandUI(TQELCommand ACmd);
  void CommandUI(TQELCommand ACmd, TObject* AObject);
  void CommandUI(TQELCommand ACmd, uint32_t AVal) { CommandUI(ACmd, int32_t(AVal)); }
  void CommandUI(TQELCommand ACmd, int32_t AVal);
  void CommandUI(TQELCommand ACmd, double AValue);
  void CommandUI(TQELCommand ACmd, bool AVal);
  void CommandUI(TQELCommand ACmd, int32_t AVal1, int32_t AVal2);
  void CommandUI(TQELCommand ACmd, const TQELLogPos* ALogPos);
  void CommandUI(TQELCommand ACmd, const TQELLogSelection* ASelection);
  void CommandUI(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos);
  void CommandUI(TQELCommand ACmd, const std::u16string& AString);
  void CommandUI(TQELCommand ACmd, const char16_t* AString) { CommandUI(ACmd, std::u16string(AString)); }
  // A typed character; codes below 32 are recorded and insert nothing.
  void KeyPress(char16_t Key);
  // Runs AEdit, a change of the focus document's formats made outside the
  // commands (a dialog on the selection), as a command of its own: the
  // paragraphs the selection (or the caret) reaches are recorded first,
  // their own properties and every run's character set, so that one undo
  // gives them back. AEdit answers whether it changed anything; when not,
  // nothing is recorded. Answers what AEdit answered.
  bool EditFormats(const std::function<bool()>& AEdit);

  // Straight to the focus document: no frame, undo, macro or update.
  void Command(TQELCommand ACmd);
  void Command(TQELCommand ACmd, const TQELLogPos* ALogPos);
  void Command(TQELCommand ACmd, const TQELLogSelection* ASelection);
  void Command(TQELCommand ACmd, const std::u16string& AString);
  void Command(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos);
  void Command(TQELCommand ACmd, int32_t AVal1, int32_t AVal2);
  void Command(TQELCommand ACmd, TObject* AObject);
  void Command(TQELCommand ACmd, int32_t AVal);
  void Command(TQELCommand ACmd, double AVal);
  void Command(TQELCommand ACmd, bool AVal);
  void Command(TQELCommand ACmd, int32_t AIndex, double AVal);

  bool CmdFormatValue(TQELCommand ACmd, bool& AValue);
  bool CmdFormatValue(TQELCommand ACmd, int32_t& AValue);
  bool CmdFormatValue(TQELCommand ACmd, double& AValue);
  bool CmdFormatValue(TQELCommand ACmd, std::u16string& AValue);
  // Picture adjustments while a slider moves: no frame, no undo, no layout.
  void CommandUILive(TQELCommand ACmd, double AVal);
  // The selected graphic's top against the eight vertical anchors, in
  // points; false without a graphic editor.
  bool GetSelGrHorizVertPosList(double (&AHorizList)[8], double (&AVertList)[8]);

  // ---- Painting, hit tests and the mouse
  void CalcArea();
  void PaginateAll();
  void CalcPagesScroll();
  void SetScroll(int32_t AX, int32_t AY);
  void PaintPages(bool APaintScreen);
  void SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI);
  void RestoreArea();
  void SaveGDI(TQELGDI* ANewGDI);
  void RestoreGDI();
  virtual void CaretPosChanged();
  // The page of the main document showing its caret's line; nil without
  // pages. In a table row that runs over a page edge the cells' lines lie
  // on pages out of reading order: the page that lists the line wins.
  TQELPhyPage* MainCaretPage() const;
  TQELLogDocEditor* XYToDocAndPage(int32_t AX, int32_t AY, TQELPhyPage*& APage);
  TQELLogDocEditor* XYToDoc(int32_t AX, int32_t AY);
  bool XYToFocusPage(int32_t AX, int32_t AY, TQELPhyPage*& APage);
  bool XYToLogPos(TQELLogDocEditor* ADoc, TQELPhyPage* APage, double AX, double AY, TQELLogPhyPosition* APos);
  TQELCharRun* FindCharRun(int32_t AX, int32_t AY);
  TQELHyperlink* FindHyperlink(int32_t AX, int32_t AY);
  void MouseCommand(TQELCommand ACmd, TQELShiftState AShift, int32_t AX, int32_t AY);
  void MouseResponderMouseUp(TObject* Sender);
  void SetFootnotesPage();
  int32_t GetScrollX() const { return FScrollX; }
  int32_t GetScrollY() const { return FScrollY; }

  // ---- Changes since the document was loaded, saved or made new
  // Set by every command frame whose command changes the document (typed
  // characters, undo and the edits of ChangesDocument); cleared by a load,
  // a save to a document file (not a PDF export) and zocControlNewDoc. Code
  // that changes the document outside a command (a dialog writing its
  // properties) sets it itself.
  bool GetModified() const { return FModified; }
  void SetModified(bool AValue) { FModified = AValue; }
  // The command edits the document (moves, selections, views and the
  // host's notices do not).
  static bool ChangesDocument(TQELCommand ACmd);
  // Line and page moves up and down (and the selections they extend) aim
  // at one x: that of the caret before the first of consecutive such moves.
  static bool IsVerticalMove(TQELCommand ACmd);
  // Every command but the vertical moves ends a run of them (the next one
  // aims at the caret's x then).
  void EndVerticalMoves() { FDoRestoreX = false; }
  // ---- Files
  void LoadFromFile(const std::u16string& AFilename);
  void LoadFromStream(TStream& AStream);
  void LoadFromStreamRTF(TStream& AStream);
  void LoadFromStreamHTML(TStream& AStream);
  void LoadFromStrings(TStringList& AStrings);
  void SaveToFile(const std::u16string& AFilename, bool AExport = false);
  void SaveToStream(TStream& AStream);
  void SaveToStreamRTF(TStream& AStream);
  void SaveToFilePDF(const std::u16string& AFilename, bool APDFA, const std::u16string& AOpenPassword,
                     const std::u16string& APermissionsPassword, uint32_t APermissions);

  // ---- Owned companions
  TQELUndo* GetUndo() const { return FUndo.get(); }
  TQELMacro* GetMacro() const { return FMacro.get(); }
  TQELCaretRowEditor* GetCaretRow() const { return FCaretRow.get(); }
  TQELPaintDoc* GetPaintDoc() const { return FPaintDoc.get(); }
  TQELPaginatorDoc* GetPaginator() const { return FPaginator.get(); }
  TQELGDI* GetGDI() const { return FGDI; }
  TQELMouseResponder* GetCurrMouseResponder() const { return FMouseResponder; }
  TQELDefaultMouseResponder* GetDefMouseResponder() const { return FDefMouseResponder.get(); }
  TQELSpellChecker* GetSpellChecker() const { return FSpellChecker.get(); }

  // ---- Events
  TWinCaretEvent FCaretEvent;
  TNotifyEvent FCharFmtChangedEvent;  // accepted, never raised
  TNotifyEvent FPaintScreenEvent;
  TQELExternalCommandEvent FExtCmdEvent;
  TQELPaintPageEvent FPaintPageEvent;  // accepted, never raised
  TNotifyEvent FCaretPosEvent;
  TNotifyEvent FAfterFileReadEvent;
  // Asked for the password of an encrypted DOCX when none is set.
  TQELPasswordEvent FPasswordEvent;
  TQELPositionEvent FStringsEvent;
  TNotifyEvent FDebugEvent;  // accepted, never raised

 protected:
  // The document hooks.
  void BeforeMoveCaret(TObject* ASender);
  void AfterMoveCaret(TObject* ASender);
  void BeforeDeleteText(TObject* ASender);
  void AfterInsertText(TObject* ASender);
  void DocPhyPosition(TQELPhyPages* APages, TQELPhyPosType AType, TQELLogPhyPosition* APos);
  void ClickHLink(TQELHyperlink* AHyperlink);
  void BeforeCommandFormat(TQELCommand ACmd);
  void CheckSelGraphic();
  void DoMouseDown(int32_t AX, int32_t AY, bool ADouble);
  void DoMouseMove(int32_t AX, int32_t AY);
  void ReanchorDropped(TQELGraphicObj* AGraphic, int32_t AX, int32_t AY);
  void DispatchCommand(TQELCommand ACmd);
  // Before a vertical move: the caret's x is remembered unless a run of
  // vertical moves left the caret where it stands.
  void KeepCaretX();
  // After a vertical move from row AFromRow of AFromPara (compared only):
  // when it reached another row, the caret goes to the remembered x there
  // (a selection's moved end with it), so that where it is drawn and where
  // typing goes are the place the move reached.
  void AimCaretAtX(const TQELLogPara* AFromPara, int32_t AFromRow);
  void DoExternal(TQELCommand ACmd);
  void DoControl(TQELCommand ACmd);
  // Runs AInsert, a command that puts content at ADoc's caret, recorded
  // as typing is: its undo takes away what it added to the caret's
  // paragraph (and a note it made with it), the caret back where it stood.
  // A command that recorded itself is left as it recorded.
  void InsertAtCaret(TQELLogDocEditor* ADoc, const std::function<void()>& AInsert);
  // zocControlPageBreak: the text from the caret on starts a new paragraph
  // that opens with a page-break run (one undo step).
  void InsertPageBreak();
  // Hooks off every document the engine put them on (borrowed documents
  // outlive the engine).
  void Unhook(TQELLogDocEditor* ADoc);
  // The main document or one of its sub-documents.
  bool DocAlive(const TQELLogDocEditor* ADoc) const;
  // Calls AEach with the main document and each of its sub-documents
  // (headers, footers, notes, text boxes).
  void ForEachDoc(const std::function<void(TQELLogDocEditor*)>& AEach) const;
  // Reads once, with AReader, into a document of its own; only when that
  // succeeds does the main document take its content over (the main
  // document object stays), with the focus back on it.
  void LoadChecked(const std::function<void(TQELLogDocEditor*)>& AReader);
  void PrepareDoc(TQELLogDocEditor* ADoc);
  // An empty document of AFor's kind to read into (a sub-document of the
  // main document when AFor is one), with AFor's error collector,
  // resolutions, change tracking and author.
  std::unique_ptr<TQELLogDocEditor> NewLoadTarget(TQELLogDocEditor* AFor);
  // After the main document took new content: the companions that kept
  // its master records or its old layout take the new ones or let go.
  void ContentReplaced();
  void AfterFileRead();

  TQELLogDocEditor* FMainDoc = nullptr;
  TQELLogDocEditor* FFocusDoc = nullptr;
  std::unique_ptr<TQELLogDocEditor> FOwnedMainDoc;
  bool FOwnsMainDoc = false;
  TQELErrorManager* FErrors;
  TQELSysOptions* FSysOptions;
  bool FShowMargins = false;
  bool FModified = false;
  std::unique_ptr<TQELUndo> FUndo;
  TQELGDI* FGDI;
  TQELGDI* FTempGDI = nullptr;
  TQELArea* FScrArea;
  int32_t FScrollX = 0, FScrollY = 0;
  std::unique_ptr<TQELPaintDoc> FPaintDoc;
  std::unique_ptr<TQELPaginatorDoc> FPaginator;
  std::unique_ptr<TQELCaretRowEditor> FCaretRow;
  std::unique_ptr<TQELDefaultMouseResponder> FDefMouseResponder;
  TQELMouseResponder* FMouseResponder = nullptr;
  bool FIsUpdating = false;
  int32_t FActiveCommandCount = 0;
  // At the outermost command's start: the list definitions, styles and
  // undo records there were (a command that adds lists or styles records
  // how many).
  int32_t FListsBefore = 0, FStylesBefore = 0, FUndoRecordsBefore = 0;
  int64_t FUndoClearsBefore = 0;
  // The paragraph each note began at when the command began.
  std::vector<TQELUndoDataNoteLinks::TNotes> FNoteLinksBefore;
  bool FPendingUpdateUI = false;
  TQELCommand FPendingCommand = zocNone;
  // A run of vertical moves is on: the remembered x holds while the caret
  // stays where the last of them left it (FXRunPara, compared only).
  bool FDoRestoreX = false;
  const TQELLogPara* FXRunPara = nullptr;
  int32_t FXRunCharPos = 0;
  bool FCurrCmdIsMouseMove = false;
  uint32_t FCurrShapeId = 0;
  std::unique_ptr<TQELMacro> FMacro;
  std::unique_ptr<TQELLogPos> FLastCaretPos;
  TQELHyperlinkEvent FHLinkEvent;
  std::u16string FPassword;
  bool FUpdateGr = false;
  struct TListener {
    TObject* Receiver = nullptr;
    TQELExternalCommandEvent Event;
  };
  std::vector<TListener> FCommandListeners;
  std::vector<TQELLogDocEditor*> FHookedDocs;  // documents carrying our hooks
  std::unique_ptr<TQELGraphicEditor> FGrEditor;  // the mouse responder while a graphic is selected
  std::unique_ptr<TQELSpellChecker> FSpellChecker;
};
