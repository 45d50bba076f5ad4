// The dialog, file, printing and view actions.
#include "QEL/editorui/QELActions_Dialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/StringList.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/editorui/QELFormBookmarksVcl.h"
#include "QEL/editorui/QELFormBordersVcl.h"
#include "QEL/editorui/QELFormColorPickerVcl.h"
#include "QEL/editorui/QELFormDocStructVcl.h"
#include "QEL/editorui/QELFormFindReplaceVcl.h"
#include "QEL/editorui/QELFormHyperlinkVcl.h"
#include "QEL/editorui/QELFormInsertTableVcl.h"
#include "QEL/editorui/QELFormOptionsVcl.h"
#include "QEL/editorui/QELFormPageSetupVcl.h"
#include "QEL/editorui/QELFormParaProps.h"
#include "QEL/editorui/QELFormPasteSpecialVcl.h"
#include "QEL/editorui/QELFormPreviewVcl.h"
#include "QEL/editorui/QELFormRevisionPaneVcl.h"
#include "QEL/editorui/QELFormSelectFontVcl.h"
#include "QEL/editorui/QELFormSpellCheckVcl.h"
#include "QEL/editorui/QELFormStylesVcl.h"
#include "QEL/editorui/QELFormTabsVcl.h"
#include "QEL/editorui/QELFormTextInputVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELPreviewVcl.h"

namespace {

// Overwrites a secret before its memory is given back.
void WipeSecret(std::u16string& AText)
{
  std::fill(AText.begin(), AText.end(), u'\0');
  AText.clear();
}

// The find dialog on its find or replace page; freed after use.
bool RunFindDialog(TComponent* AOwner, TQELEditor* AEditor, bool AReplace)
{
  // The dialog lives on the heap for the length of this call, and its result is taken before the
  // unique_ptr frees it. AReplace picks the page: false for the find page, true for the replace
  // page.
  auto dlg = std::make_unique<TfrmFindReplace>(AOwner);
  return dlg->Execute(AEditor, AReplace);
}

}  // namespace

namespace {

// A modal dialog of class T owned by the action, freed when the call ends
// (none is reused, so none needs to stay).
template <typename T, typename F>
auto WithDialog(TComponent* AOwner, F AWork)
{
  // AWork gets a reference to the dialog, so it must not keep that reference past its return. The
  // result is returned by value with its type deduced from AWork, which lets one helper serve
  // dialogs that answer with a bool and the paste dialog that answers with a format. The
  // unique_ptr frees the dialog on a throw as well.
  auto dlg = std::make_unique<T>(AOwner);
  return AWork(*dlg);
}

// Builds the table that ties each action to its real form. The entries capture nothing and receive
// owner, document parts and options as arguments, so the table can be built once and shared by
// every action object. The modal entries go through WithDialog; the three revision pane entries
// work on the global G_FrmRevisionPane instead.
TQELActionDialogs DefaultActionDialogs()
{
  TQELActionDialogs d;
  // AColor goes in as the starting colour and comes back changed by reference; the bool tells the
  // action whether to use it.
  d.Color = [](TComponent* AOwner, uint32_t& AColor) {
    return WithDialog<TfrmQELColorPicker>(AOwner, [&](TfrmQELColorPicker& f) { return f.Execute(AColor); });
  };
  d.PasteSpecial = [](TComponent* AOwner) {
    return WithDialog<TfrmQELPasteSpecial>(AOwner, [](TfrmQELPasteSpecial& f) { return f.Execute(); });
  };
  d.InsertTable = [](TComponent* AOwner, int32_t& ACols, int32_t& ARows) {
    return WithDialog<TfrmInsertTable>(AOwner, [&](TfrmInsertTable& f) { return f.Execute(ACols, ARows); });
  };
  d.Borders = [](TComponent* AOwner, TQELSelections* ASelections) {
    return WithDialog<TfrmQELBorders>(AOwner, [&](TfrmQELBorders& f) { return f.Execute(ASelections); });
  };
  d.ParagraphProps = [](TComponent* AOwner, TQELSelections* ASelections) {
    return WithDialog<QELFormParaProps::TfrmQELParaProps>(AOwner, [&](QELFormParaProps::TfrmQELParaProps& f) { return f.Execute(ASelections); });
  };
  d.Styles = [](TComponent* AOwner, TQELStyles* AStyles, TQELSelections* ASelections) {
    return WithDialog<QELFormStylesVcl::TfrmQELStyles>(AOwner, [&](QELFormStylesVcl::TfrmQELStyles& f) { return f.Execute(AStyles, ASelections); });
  };
  d.Tabs = [](TComponent* AOwner, TQELSysOptions* AOptions, TQELDOP* ADOP, TQELSelections* ASelections) {
    return WithDialog<QELFormTabsVcl::TfrmQELTabs>(AOwner, [&](QELFormTabsVcl::TfrmQELTabs& f) { return f.Execute(AOptions, ADOP, ASelections); });
  };
  d.Hyperlink = [](TComponent* AOwner, TQELLogDocEditor* ADoc) {
    return WithDialog<TfrmQELHyperlink>(AOwner, [&](TfrmQELHyperlink& f) { return f.Execute(ADoc); });
  };
  d.Bookmarks = [](TComponent* AOwner, TQELLogDocEditor* ADoc) {
    return WithDialog<TfrmQELBookmarks>(AOwner, [&](TfrmQELBookmarks& f) { return f.Execute(ADoc); });
  };
  // The global pointer is the pane's open state, so this answers correctly for a pane opened by
  // another action object too.
  d.RevisionPaneOpen = [] { return G_FrmRevisionPane != nullptr; };
  // Closing frees the pane (after the message queue) and clears the variable.
  d.RevisionPaneClose = [] {
    if (G_FrmRevisionPane) G_FrmRevisionPane->Close();
  };
  // Unlike the modal dialogs, the pane outlives this call, so it is created with plain new,
  // belongs to AOwner and is freed through its own closing. The global is set and the change
  // handler attached before Execute, so both are in place from the moment the pane starts to work.
  // The caller checks RevisionPaneOpen first; a second call without that check would overwrite the
  // pointer to the open pane.
  d.RevisionPaneShow = [](TComponent* AOwner, TIniFile* AIni, TQELLogDocEditor* ADoc, std::function<void()> AChanged) {
    auto* pane = new TfrmQELRevisionPane(AOwner);
    G_FrmRevisionPane = pane;
    pane->OnDocumentChanged = std::move(AChanged);
    pane->Execute(AIni, ADoc);
  };
  d.DocStructure = [](TComponent* AOwner, TQELLogDocEditor* ADoc) {
    WithDialog<TfrmDocStruct>(AOwner, [&](TfrmDocStruct& f) { return f.Execute(ADoc); });
  };
  // The result is fixed and dropped here, since the preview has no outcome the action would act
  // on.
  d.PrintPreview = [](TComponent* AOwner, TQELLogDocEditor* ADoc) {
    WithDialog<TFrmPreview>(AOwner, [&](TFrmPreview& f) {
      f.Execute(ADoc);
      return true;
    });
  };
  d.Options = [](TComponent* AOwner, TQELSysOptions* AOptions) {
    return WithDialog<TfrmQELOptions>(AOwner, [&](TfrmQELOptions& f) { return f.Execute(AOptions); });
  };
  d.PageSetup = [](TComponent* AOwner, TQELSysOptions* AOptions, TQELSEP* ASEP) {
    return WithDialog<TfrmQELPageSetup>(AOwner, [&](TfrmQELPageSetup& f) { return f.Exceute(AOptions, ASEP); });
  };
  d.SelectFont = [](TComponent* AOwner, TQELCHPX* ACHPX) {
    return WithDialog<QELFormSelectFontVcl::TfrmSelectFont>(AOwner, [&](QELFormSelectFontVcl::TfrmSelectFont& f) { return f.Execute(ACHPX); });
  };
  return d;
}

// A dialog changed the document itself (not through a command): the engine
// learns that it has changes and shows them.
void DocumentEdited(TQELEditor* AEditor)
{
  AEditor->SetModified(true);
  AEditor->Invalidate();
}

}  // namespace

// Returns the one table that the actions look their dialogs up in. It is filled with the defaults
// on the first call and handed out as a changeable reference, so a caller can replace single
// entries, for example with a function that answers without showing a form. An entry set to empty
// makes the action that uses it return false.
TQELActionDialogs& QELActionDialogs()
{
  static TQELActionDialogs dialogs = DefaultActionDialogs();
  return dialogs;
}

// ---- Colour dialogs ----------------------------------------------------------

TQELActionColorDialog::TQELActionColorDialog(TComponent* AOwner) : TQELActionCmd(AOwner) {}

// Shared by the font and paragraph colour actions, which differ in caption and in the FCommand
// their constructors set. The picked colour is sent as the argument of that command; a cancelled
// dialog sends nothing and returns false.
bool TQELActionColorDialog::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Color;
  if (!run) return false;
  // The picker starts from this fixed value, not from the colour at the selection, because the
  // action does not read the current formatting.
  uint32_t color = 0xFF000000u;
  if (!run(this, color)) return false;
  Editor()->CommandUI(FCommand, color);
  return true;
}

TQELActionFontColorDialog::TQELActionFontColorDialog(TComponent* AOwner) : TQELActionColorDialog(AOwner)
{
  SetCaption(u"Font Color");
  // The inherited Execute sends this command with the chosen colour, so the constructor is all
  // this class needs.
  FCommand = zocFormatColor;
}

TQELActionParaColorDialog::TQELActionParaColorDialog(TComponent* AOwner) : TQELActionColorDialog(AOwner)
{
  SetCaption(u"Paragraph Color");
  FCommand = zocFormatParaColor;
}

// ---- File open -----------------------------------------------------------------

TQELActionFileOpen::TQELActionFileOpen(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Open"); }

// The dialog opens with the writer's current file name filled in. The return value says that the
// action ran, not that a file was loaded: a cancelled dialog leaves the document alone and still
// gives true.
bool TQELActionFileOpen::Execute()
{
  if (!CanExecute()) return false;
  TQELWriter* writer = GetQELWriter();
  TOpenDialog dlg(nullptr);
  dlg.SetFilter(QELDocumentFileFilter);
  dlg.SetFileName(writer->GetFilename());
  // The engine's file errors reach the caller unchanged.
  if (dlg.Execute()) writer->LoadFromFile(dlg.GetFileName());
  return true;
}

// ---- Paste special ---------------------------------------------------------------

TQELActionEditPasteSpecial::TQELActionEditPasteSpecial(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Paste Special");
}

bool TQELActionEditPasteSpecial::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().PasteSpecial;
  if (!run) return false;
  // The dialog answers with a clipboard format, and acfNone means there is nothing to paste. Any
  // other value is passed to the paste command as an int32_t, so the command pastes in that format
  // and not in one of its own choosing.
  const TQELClipboardFormat format = run(this);
  if (format != acfNone) Editor()->CommandUI(zocClipboardPaste, int32_t(format));
  return true;
}

// ---- Find, find next, replace ----------------------------------------------------------

TQELActionFind::TQELActionFind(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Find"); }

bool TQELActionFind::Execute()
{
  if (!CanExecute()) return false;
  // The dialog's result is dropped: the action counts as handled however the dialog was closed.
  RunFindDialog(this, Editor(), false);
  return true;
}

TQELActionFindNext::TQELActionFindNext(TComponent* AOwner) : TQELActionCmd(AOwner)
{
  SetCaption(u"Find Next");
  // There is no fixed command to send: Execute chooses between two commands by the result of the
  // search.
  FCommand = zocNone;
}

// Continues the search held by the focus document. Without a focus document, a find object or a
// search text there is nothing to continue, so the find dialog opens instead and its result is
// returned. Otherwise FindNext moves the current match, and the engine is told either to select it
// or to report that nothing was found; both cases return true.
bool TQELActionFindNext::Execute()
{
  if (!CanExecute()) return false;
  TQELEditor* ed = Editor();
  TQELLogDocEditor* doc = ed->GetFocusDoc();
  TQELFindReplaceText* find = doc ? doc->GetFindReplace() : nullptr;
  if (!find || find->GetCurrFind().empty()) return RunFindDialog(this, ed, false);
  // The running search goes on after its current match.
  if (find->FindNext())
    ed->CommandUI(zocSelectSelection, static_cast<const TQELLogSelection*>(find->GetCurrSel()));
  else
    ed->CommandUI(zocExternalFindNotFound);
  return true;
}

TQELActionReplace::TQELActionReplace(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Replace"); }

bool TQELActionReplace::Execute()
{
  if (!CanExecute()) return false;
  // The same dialog as for Find, opened on its replace page; its result is dropped here as well.
  RunFindDialog(this, Editor(), true);
  return true;
}

// ---- Insert table, insert picture -----------------------------------------------------------

TQELActionInsertTable::TQELActionInsertTable(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Insert Table");
}

bool TQELActionInsertTable::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().InsertTable;
  if (!run) return false;
  // The starting size offered by the dialog, which changes both values by reference. If the user
  // makes it 3 columns by 2 rows, the command receives 3 and 2 in that order: columns first, then
  // rows.
  int32_t cols = 4, rows = 4;
  if (run(this, cols, rows)) Editor()->CommandUI(zocInsertTableAtCaret, cols, rows);
  return true;
}

TQELActionInsertPicture::TQELActionInsertPicture(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Insert Picture");
}

// Inserts the chosen image at the caret by handing its file name to the engine. Here a cancelled
// dialog returns false, unlike in the file open action.
bool TQELActionInsertPicture::Execute()
{
  if (!CanExecute()) return false;
  TOpenDialog dlg(nullptr);
  dlg.SetFilter(QELKnownImageFileFormatsFilter());
  if (!dlg.Execute()) return false;
  Editor()->CommandUI(zocInsertImageAtCaret, dlg.GetFileName());
  return true;
}

// ---- Dialogs on the focus document's selections -----------------------------------------------

TQELActionBorders::TQELActionBorders(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Borders and Shading");
}

// The borders dialog changes the selections' formats directly instead of sending a command. That
// is why it runs inside EditFormats, and why a confirmed dialog is followed by DocumentEdited,
// without which the editor would not be told of the change here. A false result skips that step,
// so cancelling does not mark the document as modified.
bool TQELActionBorders::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Borders;
  if (!run) return false;
  TQELEditor* ed = Editor();
  const bool ok = ed->EditFormats([&] { return run(this, ed->GetFocusDoc()->GetSelections()); });
  if (ok) DocumentEdited(ed);
  return ok;
}

TQELActionParagraphProps::TQELActionParagraphProps(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Paragraph");
}

// Follows the same path as the borders action, with the paragraph dialog in its place: edit within
// EditFormats, then report the change if it was confirmed.
bool TQELActionParagraphProps::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().ParagraphProps;
  if (!run) return false;
  TQELEditor* ed = Editor();
  const bool ok = ed->EditFormats([&] { return run(this, ed->GetFocusDoc()->GetSelections()); });
  if (ok) DocumentEdited(ed);
  return ok;
}

TQELActionStyles::TQELActionStyles(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Style Manager"); }

bool TQELActionStyles::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Styles;
  if (!run) return false;
  TQELEditor* ed = Editor();
  TQELLogDocEditor* doc = ed->GetFocusDoc();
  // The dialog gets both the document's styles and its selections, since it works on the style set
  // as well as on the selected text. Both come from the same focus document, read once before the
  // edit begins.
  const bool ok = ed->EditFormats([&] { return run(this, doc->GetStyles(), doc->GetSelections()); });
  if (ok) DocumentEdited(ed);
  return ok;
}

TQELActionTabs::TQELActionTabs(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Tabs"); }

bool TQELActionTabs::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Tabs;
  if (!run) return false;
  TQELEditor* ed = Editor();
  // The tabs dialog draws on three sources: the writer's options, the editor's DOP and the focus
  // document's selections. They are fetched inside the callback, so they are read when EditFormats
  // runs it.
  const bool ok = ed->EditFormats(
      [&] { return run(this, GetQELWriter()->GetSysOptions(), ed->GetDOP(), ed->GetFocusDoc()->GetSelections()); });
  if (ok) DocumentEdited(ed);
  return ok;
}

// ---- Hyperlink, bookmarks ----------------------------------------------------------------------

TQELActionHyperlink::TQELActionHyperlink(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Hyperlink"); }

// Edits the link or text selected in the focus document. The dialog works on a selection, so if
// there is none, a temporary one is made at the caret and removed again on every way out,
// including an exception. A selection the user made is not cleared here. After a confirmed edit
// the caret moves to the end of a word.
bool TQELActionHyperlink::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Hyperlink;
  if (!run) return false;
  TQELEditor* ed = Editor();
  TQELLogDocEditor* doc = ed->GetFocusDoc();
  TQELSelections* sels = doc->GetSelections();
  TQELCaretLogPhyPosition* caret = doc->GetCaretPos();
  // Remembered before anything is selected, because later the count can no longer tell the user's
  // selection from the temporary one.
  const bool hadSelection = sels->Count() > 0;
  if (!hadSelection) {
    // The link at the caret, else the word there, is what the dialog edits.
    if (caret->FPara && caret->GetHyperlink()) {
      // The new selection must first be placed at the caret, because SelectHyperlinkAtFirstPos
      // widens it from its first position to the link found there.
      TQELLogSelection* sel = sels->Add();
      sel->GetFirst()->Assign(static_cast<const TQELLogPos*>(caret));
      sel->SelectHyperlinkAtFirstPos();
    } else {
      sels->SelectWordAtCaret(true);
    }
    // Shows the temporary selection while the dialog is open, so the user can see what will be
    // edited.
    ed->Invalidate();
  }
  bool ok = false;
  try {
    ok = run(this, doc);
    if (ok) ed->SetModified(true);
    if (ok && caret->FPara) caret->MoveWordEnd();
  } catch (...) {
    // The temporary selection must not outlive a failed dialog; the exception then goes on to the
    // caller unchanged.
    if (!hadSelection) sels->Clear();
    throw;
  }
  if (!hadSelection) sels->Clear();
  ed->Invalidate();
  return ok;
}

TQELActionBookmarks::TQELActionBookmarks(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Bookmarks"); }

bool TQELActionBookmarks::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Bookmarks;
  if (!run) return false;
  TQELEditor* ed = Editor();
  // Bookmarks are edited on the document directly and without EditFormats, since no formats of a
  // selection are involved.
  const bool ok = run(this, ed->GetFocusDoc());
  if (ok) DocumentEdited(ed);
  return ok;
}

// ---- Reviewing pane, document structure, printing, preview -------------------------------------

TQELActionRevReviewingPane::TQELActionRevReviewingPane(TComponent* AOwner) : TQELActionCmdToggle(AOwner)
{
  SetCaption(u"Reviewing Pane");
  // No command is behind this toggle; Execute opens or closes the pane itself.
  FCommand = zocNone;
}

bool TQELActionRevReviewingPane::Execute()
{
  if (!CanExecute()) return false;
  const TQELActionDialogs& d = QELActionDialogs();
  // All three entries are needed, and they are checked together before any is used, so a partly
  // filled table cannot open a pane that could not be closed again.
  if (!d.RevisionPaneOpen || !d.RevisionPaneClose || !d.RevisionPaneShow) return false;
  if (d.RevisionPaneOpen()) {
    d.RevisionPaneClose();
  } else {
    TQELSysOptions* options = GetQELWriter()->GetSysOptions();
    TQELEditor* editor = Editor();
    // The pane gets the main document, whichever part has the focus. A missing options object
    // leads to a null ini file being passed. The callback keeps the editor pointer and can run
    // long after this method has returned, so the editor must live as long as the pane may call
    // it.
    d.RevisionPaneShow(this, options ? options->GetIniFile() : nullptr, editor->GetMainDoc(),
                       [editor] { DocumentEdited(editor); });
  }
  return true;
}

TQELActionShowDocStructure::TQELActionShowDocStructure(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Document Structure");
}

bool TQELActionShowDocStructure::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().DocStructure;
  if (!run) return false;
  // The structure is that of the main document, even while another part such as the focus document
  // is being edited.
  run(this, Editor()->GetMainDoc());
  return true;
}

TQELActionPrint::TQELActionPrint(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Print"); }

bool TQELActionPrint::Execute()
{
  if (!CanExecute()) return false;
  // The process's printer (the host's, a PDF file in place of paper).
  TQELPrintVcl print;
  // The document must be set before Print is called, since the print object is new and has nothing
  // to print until then. It is local to this call, so no print state carries over to the next one.
  print.SetDocument(Editor()->GetMainDoc());
  print.Print();
  return true;
}

TQELActionPrintPreview::TQELActionPrintPreview(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Print Preview");
}

bool TQELActionPrintPreview::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().PrintPreview;
  if (!run) return false;
  // Like printing, the preview takes the main document, so what it shows does not depend on where
  // the focus is.
  run(this, Editor()->GetMainDoc());
  return true;
}

// ---- Options, page setup -------------------------------------------------------------------------

TQELActionOptions::TQELActionOptions(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Options"); }

bool TQELActionOptions::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().Options;
  TQELWriter* writer = GetQELWriter();
  TQELSysOptions* options = writer->GetSysOptions();
  // Both are checked before the dialog opens: it edits the options object in place and cannot work
  // without one.
  if (!run || !options) return false;
  const bool ok = run(this, options);
  if (ok) {
    // The accepted options are stored under this name first, then the writer takes them over, and
    // last it is redrawn, so the new drawing already uses the new settings. After a cancel none of
    // the three steps runs.
    options->Save(u"QELSettings");
    writer->UpdateOptions();
    writer->Invalidate();
  }
  return ok;
}

TQELActionPageSetup::TQELActionPageSetup(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Page Setup"); }

bool TQELActionPageSetup::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().PageSetup;
  if (!run) return false;
  // The dialog edits the main document's SEP in place, so a confirmed result needs no command to
  // carry the values over.
  const bool ok = run(this, GetQELWriter()->GetSysOptions(), Editor()->GetMainDoc()->GetSEP());
  if (ok) Editor()->SetModified(true);
  return ok;
}

// ---- Encrypt -------------------------------------------------------------------------------------

TQELActionEncrypt::TQELActionEncrypt(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Encrypt Document"); }

// Lets the user set or change the document's password. The dialog works on a local copy that
// starts with the current password, and the writer receives the text only after OK, so cancelling
// leaves its password as it was.
bool TQELActionEncrypt::Execute()
{
  if (!CanExecute()) return false;
  TQELWriter* writer = GetQELWriter();
  std::u16string password = writer->GetPassword();
  bool ok = false;
  {
    // No proposals: a password a program suggests is one others can guess.
    auto dlg = std::make_unique<TfrmTextInput>(this);
    // The null argument is the place for proposals; password is both the text shown at first and
    // the text that comes back.
    ok = dlg->Execute(u"Encrypt", u"Password for Encryption", nullptr, password, true);
  }
  if (ok) {
    // The password has to be handed over before the local copy is cleared below. Setting it also
    // marks the writer as modified, because the change is not yet in the saved file.
    writer->SetPassword(password);
    writer->SetModified(true);
  }
  WipeSecret(password);
  return ok;
}

// ---- Spell check -----------------------------------------------------------------------------------

TQELActionSpellCheck::TQELActionSpellCheck(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Spell Check"); }

// Walks word by word from the last selection, or from the caret if there is no valid one, and asks
// about each word the checker rejects. The selection itself is the cursor of the walk, so the word
// in question is also the one highlighted. It ends at the last word, on cancel, or when the
// selection stops moving. The selections are then cleared, so the one the user started with is not
// restored.
bool TQELActionSpellCheck::Execute()
{
  if (!CanExecute()) return false;
  TQELEditor* ed = Editor();
  TQELSpellChecker* checker = ed->GetSpellChecker();
  TQELSpellCheckerImpl* impl = checker ? checker->GetSSImpl() : nullptr;
  TQELSysOptions* options = GetQELWriter()->GetSysOptions();
  if (impl) {
    // Dictionaries are added only while the list is empty, so later runs do not add them twice.
    // Initiate runs every time and so picks up a language changed in the options since the last
    // check.
    if (impl->GetDictionaries()->Count() == 0)
      impl->GetDictionaries()->AddAll(options ? options->GetSpellCheckerDictPath() : std::u16string());
    impl->Initiate(options ? options->GetSpellSelectedLanguage() : std::u16string());
  }
  // Thrown before any selection is touched, so a missing or unready checker leaves the user's
  // selection as it was.
  if (!impl || !impl->GetReady()) throw QELException(QELSpellNotReadyMessage);

  TQELLogDocEditor* doc = ed->GetFocusDoc();
  TQELSelections* sels = doc->GetSelections();
  // The loop needs at least one selection to move. An invalid last one is dropped along with the
  // rest, and a selection at the caret takes its place.
  if (sels->Count() == 0 || !sels->Last()->Valid()) {
    sels->Clear();
    sels->AddCaret();
  }
  TStringList suggestions;
  while (sels->Count() > 0) {
    TQELLogSelection* sel = sels->Last();
    // Copies, not pointers: MoveWordNext changes the selection in place, and the old ends are
    // needed to see whether it moved.
    const TQELLogPos first(*sel->GetFirst()), last(*sel->GetLast());
    if (!sel->MoveWordNext()) break;
    // A selection that did not move on would ask about the same word for ever.
    if (sel->GetFirst()->FPara == first.FPara && sel->GetFirst()->FCharPos == first.FCharPos &&
        sel->GetLast()->FPara == last.FPara && sel->GetLast()->FCharPos == last.FCharPos)
      break;
    const std::u16string word = sel->GetPlainText();
    if (checker->Check(word)) continue;
    // The list is reused for each word, so the previous word's suggestions have to go before the
    // new ones are added.
    suggestions.Clear();
    suggestions.AddStrings(*checker->GetSuggestions());
    // Repaints before the modal dialog opens, so the user sees the word in its context.
    ed->GetMainDoc()->SetRepaint(true);
    ed->UpdateUI();
    // Starts as the word itself and is changed by the dialog. For "teh" corrected to "the", word
    // stays "teh" while replacement becomes "the", and SetPlainText writes it over the selection.
    std::u16string replacement = word;
    TModalResult result = mrNone;
    {
      auto dlg = std::make_unique<TfrmSpellCheck>(this);
      result = dlg->Execute(word, replacement, &suggestions);
    }
    // Cancel ends the whole check. OK replaces the word, and any other result leaves it unchanged;
    // in both of these cases the loop moves on to the next word.
    if (result == mrCancel) break;
    if (result == mrOk) {
      // The dialog ran in between, so the list is read again instead of relying on sel still being
      // there.
      if (sels->Count() == 0) break;
      sels->Last()->SetPlainText(replacement);
      ed->SetModified(true);
      ed->GetMainDoc()->SetRepaint(true);
      ed->UpdateUI();
    }
  }
  // Reached from each way out of the loop, so the highlight of the last word is removed after a
  // cancel too.
  sels->Clear();
  ed->GetMainDoc()->SetRepaint(true);
  ed->UpdateUI();
  return true;
}

// ---- Font ----------------------------------------------------------------------------------------------

TQELActionFontProps::TQELActionFontProps(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"Font"); }

// The chosen font travels through the main document's temporary CHPX: the dialog fills it, and the
// command is then sent without an argument.
bool TQELActionFontProps::Execute()
{
  if (!CanExecute()) return false;
  const auto& run = QELActionDialogs().SelectFont;
  if (!run) return false;
  TQELEditor* ed = Editor();
  TQELCHPX* temp = ed->GetMainDoc()->GetTempCHPX();
  if (!temp) return false;
  // The object is shared and may still hold properties from an earlier use, which would otherwise
  // be applied along with the new choice.
  temp->Clear();
  if (run(this, temp)) ed->CommandUI(zocFormatCHPX);
  return true;
}

// ---- Views -------------------------------------------------------------------------------------------------

TQELActionZoom100::TQELActionZoom100(TComponent* AOwner) : TQELAction(AOwner) { SetCaption(u"100%"); }

bool TQELActionZoom100::Execute()
{
  if (!CanExecute()) return false;
  // The zoom is a factor, so 1.0 stands for the 100% of the caption.
  Editor()->CommandUI(zocControlZoom, 1.0);
  return true;
}

TQELActionShowMargins::TQELActionShowMargins(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Margins");
  // Lets the inherited Execute flip Checked, which this class's Execute then reads.
  SetAutoCheck(true);
}

bool TQELActionShowMargins::Execute()
{
  // The platform's execution flips Checked; the editor follows it.
  const bool handled = TQELAction::Execute();
  if (CanExecute()) Editor()->SetShowMargins(Checked());
  return handled;
}

TQELActionShowRuler::TQELActionShowRuler(TComponent* AOwner) : TQELAction(AOwner)
{
  SetCaption(u"Ruler");
  SetAutoCheck(true);
}

// Takes the check mark from the writer's actual ruler state once the action has been loaded. Since
// Execute flips the mark and then applies it, a mark that started out wrong would make the first
// click set the state the ruler already has.
void TQELActionShowRuler::Loaded()
{
  TQELAction::Loaded();
  if (CanExecute()) SetChecked(GetQELWriter()->GetRulersVisible());
}

bool TQELActionShowRuler::Execute()
{
  // The inherited call must come first: Checked() holds the new state only after it. With the
  // ruler shown and checked, a click makes Checked() false and the ruler is hidden.
  const bool handled = TQELAction::Execute();
  if (CanExecute()) GetQELWriter()->SetRulersVisible(Checked());
  return handled;
}

// ---------------------------------------------------------------------------------------------------------

const std::vector<TComponentClassEntry>& QELDialogActionClasses()
{
  // Pairs each action class with its name as text. The list is built on the first call and lives
  // until the program ends, so the returned reference stays valid. TQELActionColorDialog is not
  // listed, as its two derived classes supply the command it sends. A new dialog action has to be
  // added here to be part of the list.
  static const std::vector<TComponentClassEntry> classes = {
      ComponentClass<TQELActionFileOpen>(u"TQELActionFileOpen"),
      ComponentClass<TQELActionFontColorDialog>(u"TQELActionFontColorDialog"),
      ComponentClass<TQELActionParaColorDialog>(u"TQELActionParaColorDialog"),
      ComponentClass<TQELActionEditPasteSpecial>(u"TQELActionEditPasteSpecial"),
      ComponentClass<TQELActionFind>(u"TQELActionFind"),
      ComponentClass<TQELActionFindNext>(u"TQELActionFindNext"),
      ComponentClass<TQELActionReplace>(u"TQELActionReplace"),
      ComponentClass<TQELActionInsertTable>(u"TQELActionInsertTable"),
      ComponentClass<TQELActionInsertPicture>(u"TQELActionInsertPicture"),
      ComponentClass<TQELActionBorders>(u"TQELActionBorders"),
      ComponentClass<TQELActionParagraphProps>(u"TQELActionParagraphProps"),
      ComponentClass<TQELActionStyles>(u"TQELActionStyles"),
      ComponentClass<TQELActionTabs>(u"TQELActionTabs"),
      ComponentClass<TQELActionHyperlink>(u"TQELActionHyperlink"),
      ComponentClass<TQELActionBookmarks>(u"TQELActionBookmarks"),
      ComponentClass<TQELActionRevReviewingPane>(u"TQELActionRevReviewingPane"),
      ComponentClass<TQELActionShowDocStructure>(u"TQELActionShowDocStructure"),
      ComponentClass<TQELActionPrint>(u"TQELActionPrint"),
      ComponentClass<TQELActionPrintPreview>(u"TQELActionPrintPreview"),
      ComponentClass<TQELActionOptions>(u"TQELActionOptions"),
      ComponentClass<TQELActionEncrypt>(u"TQELActionEncrypt"),
      ComponentClass<TQELActionSpellCheck>(u"TQELActionSpellCheck"),
      ComponentClass<TQELActionPageSetup>(u"TQELActionPageSetup"),
      ComponentClass<TQELActionFontProps>(u"TQELActionFontProps"),
      ComponentClass<TQELActionZoom100>(u"TQELActionZoom100"),
      ComponentClass<TQELActionShowMargins>(u"TQELActionShowMargins"),
      ComponentClass<TQELActionShowRuler>(u"TQELActionShowRuler"),
  };
  return classes;
}
