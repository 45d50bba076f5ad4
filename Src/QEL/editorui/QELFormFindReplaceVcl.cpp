/*
 * Builds the find and replace dialog from a text form description and turns a button click into
 * calls on the focus document's find engine. The constructor binds the handlers by name, reads the
 * description and then looks up the controls. Execute presets the controls from the selection or
 * the engine's last texts and shows the form; a click only records the button and closes, and
 * RunSearch does the work once ShowModal has returned. The search edits of the two pages mirror
 * each other, with FSyncing stopping the echo. RunSearch and FindNextMatch rely on FEditor, which
 * Execute sets and clears again after the search.
 */
#include "QEL/editorui/QELFormFindReplaceVcl.h"

#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/editor/QELEditor.h"

namespace {

// Finds a control the form owns, however deeply it is nested in the pages, and checks its type. A
// missing name and a control of another class both end in a null cast result, so either one throws
// here instead of leaving a null field to fail later.
template <typename T>
T* FrControl(TForm& AForm, const char16_t* AName)
{
  T* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Find dialog: control missing: ") + AName);
  return c;
}

}  // namespace

// The control names and the OnChange and OnClick values in this text must match the strings used
// in the constructor. The text is built on the first call and lives until the program ends, so the
// returned reference stays valid.
const std::u16string& TfrmFindReplace::Description()
{
  // The check boxes, the direction list and the message line are children of the form, not of a
  // tab sheet, so both pages share them. They sit below the page control, which ends at 8 + 140 =
  // 148, while the first check box starts at 156.
  static const std::u16string text =
      u"object frmFindReplace: TfrmFindReplace\n"
      u"  Caption = 'Find and Replace'\n"
      u"  BorderStyle = bsDialog\n"
      u"  Width = 440\n"
      u"  Height = 236\n"
      u"  object PageControl: TPageControl\n"
      u"    Left = 8\n"
      u"    Top = 8\n"
      u"    Width = 424\n"
      u"    Height = 140\n"
      u"    ActivePage = tsFind\n"
      u"    object tsFind: TTabSheet\n"
      u"      Caption = 'Find'\n"
      u"      object lblFindWhat: TLabel\n"
      u"        Left = 8\n"
      u"        Top = 12\n"
      u"        Caption = 'Find what:'\n"
      u"        FocusControl = edFindText\n"
      u"      end\n"
      u"      object edFindText: TEdit\n"
      u"        Left = 96\n"
      u"        Top = 8\n"
      u"        Width = 312\n"
      u"        Height = 21\n"
      u"        TabOrder = 0\n"
      u"        OnChange = edFindTextChange\n"
      u"      end\n"
      u"      object btnFindNext: TButton\n"
      u"        Left = 168\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Find next'\n"
      u"        Default = True\n"
      u"        Enabled = False\n"
      u"        TabOrder = 1\n"
      u"        OnClick = btnFindNextClick\n"
      u"      end\n"
      u"      object btnFindAll: TButton\n"
      u"        Left = 250\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Find all'\n"
      u"        Enabled = False\n"
      u"        Visible = False\n"
      u"        TabOrder = 2\n"
      u"        OnClick = btnFindAllClick\n"
      u"      end\n"
      u"      object btnCancel: TButton\n"
      u"        Left = 332\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Cancel'\n"
      u"        Cancel = True\n"
      u"        ModalResult = mrCancel\n"
      u"        TabOrder = 3\n"
      u"      end\n"
      u"    end\n"
      u"    object tsReplace: TTabSheet\n"
      u"      Caption = 'Replace'\n"
      u"      object lblFindReplaceWhat: TLabel\n"
      u"        Left = 8\n"
      u"        Top = 12\n"
      u"        Caption = 'Find what:'\n"
      u"        FocusControl = edFindReplaceText\n"
      u"      end\n"
      u"      object edFindReplaceText: TEdit\n"
      u"        Left = 96\n"
      u"        Top = 8\n"
      u"        Width = 312\n"
      u"        Height = 21\n"
      u"        TabOrder = 0\n"
      u"        OnChange = edFindReplaceTextChange\n"
      u"      end\n"
      u"      object lblReplaceWith: TLabel\n"
      u"        Left = 8\n"
      u"        Top = 42\n"
      u"        Caption = 'Replace with:'\n"
      u"        FocusControl = edReplaceText\n"
      u"      end\n"
      u"      object edReplaceText: TEdit\n"
      u"        Left = 96\n"
      u"        Top = 38\n"
      u"        Width = 312\n"
      u"        Height = 21\n"
      u"        TabOrder = 1\n"
      u"        OnChange = edFindReplaceTextChange\n"
      u"      end\n"
      u"      object btnReplace: TButton\n"
      u"        Left = 168\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Replace next'\n"
      u"        Default = True\n"
      u"        Enabled = False\n"
      u"        TabOrder = 2\n"
      u"        OnClick = btnReplaceClick\n"
      u"      end\n"
      u"      object btnReplaceAll: TButton\n"
      u"        Left = 250\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Replace all'\n"
      u"        Enabled = False\n"
      u"        TabOrder = 3\n"
      u"        OnClick = btnReplaceAllClick\n"
      u"      end\n"
      u"      object Button6: TButton\n"
      u"        Left = 332\n"
      u"        Top = 80\n"
      u"        Width = 75\n"
      u"        Height = 25\n"
      u"        Caption = 'Cancel'\n"
      u"        Cancel = True\n"
      u"        ModalResult = mrCancel\n"
      u"        TabOrder = 4\n"
      u"      end\n"
      u"    end\n"
      u"  end\n"
      u"  object cbMatchCase: TCheckBox\n"
      u"    Left = 16\n"
      u"    Top = 156\n"
      u"    Width = 190\n"
      u"    Height = 17\n"
      u"    Caption = 'Match case'\n"
      u"  end\n"
      u"  object cbWholeWordsOnly: TCheckBox\n"
      u"    Left = 16\n"
      u"    Top = 176\n"
      u"    Width = 190\n"
      u"    Height = 17\n"
      u"    Caption = 'Find whole words only'\n"
      u"  end\n"
      u"  object cbWildcards: TCheckBox\n"
      u"    Left = 16\n"
      u"    Top = 196\n"
      u"    Width = 190\n"
      u"    Height = 17\n"
      u"    Caption = 'Use wildcards'\n"
      u"    OnClick = cbWildcardsClick\n"
      u"  end\n"
      u"  object lblMessage: TLabel\n"
      u"    Left = 224\n"
      u"    Top = 184\n"
      u"    Width = 208\n"
      u"    Height = 44\n"
      u"    AutoSize = False\n"
      u"    WordWrap = True\n"
      u"    Caption = ''\n"
      u"    Font.Color = 176\n"
      u"  end\n"
      u"  object lblSearch: TLabel\n"
      u"    Left = 240\n"
      u"    Top = 158\n"
      u"    Caption = 'Search'\n"
      u"    FocusControl = cbDirection\n"
      u"  end\n"
      u"  object cbDirection: TComboBox\n"
      u"    Left = 296\n"
      u"    Top = 154\n"
      u"    Width = 120\n"
      u"    Height = 21\n"
      u"    Style = csDropDownList\n"
      u"    Items = 'Down'\n"
      u"  end\n"
      u"end\n";
  return text;
}

TfrmFindReplace::TfrmFindReplace(TComponent* AOwner) : TForm(AOwner)
{
  // The handlers have to be in the options before the description is read, because that is where
  // its event names are resolved. They use control fields that are still null until the lookups
  // after the read.
  TQELFormReadOptions options;
  options.Handlers[u"edFindTextChange"] = [this](TObject* Sender) { edFindTextChange(Sender); };
  options.Handlers[u"edFindReplaceTextChange"] = [this](TObject* Sender) { edFindReplaceTextChange(Sender); };
  options.Handlers[u"btnFindNextClick"] = [this](TObject*) { ButtonClick(fcrFind); };
  options.Handlers[u"btnFindAllClick"] = [this](TObject*) { ButtonClick(fcrFindAll); };
  options.Handlers[u"btnReplaceClick"] = [this](TObject*) { ButtonClick(fcrReplace); };
  options.Handlers[u"btnReplaceAllClick"] = [this](TObject*) { ButtonClick(fcrReplaceAll); };
  options.Handlers[u"cbWildcardsClick"] = [this](TObject*) { ShowOptionMessage(); };
  QELReadFormDescription(*this, Description(), options);
  PageControl = FrControl<TPageControl>(*this, u"PageControl");
  tsFind = FrControl<TTabSheet>(*this, u"tsFind");
  tsReplace = FrControl<TTabSheet>(*this, u"tsReplace");
  edFindText = FrControl<TEdit>(*this, u"edFindText");
  btnFindNext = FrControl<TButton>(*this, u"btnFindNext");
  btnFindAll = FrControl<TButton>(*this, u"btnFindAll");
  btnCancel = FrControl<TButton>(*this, u"btnCancel");
  // The replace page's own Cancel button. Like btnCancel it has no click handler and closes the
  // dialog through the ModalResult in the description.
  Button6 = FrControl<TButton>(*this, u"Button6");
  edFindReplaceText = FrControl<TEdit>(*this, u"edFindReplaceText");
  edReplaceText = FrControl<TEdit>(*this, u"edReplaceText");
  btnReplace = FrControl<TButton>(*this, u"btnReplace");
  btnReplaceAll = FrControl<TButton>(*this, u"btnReplaceAll");
  cbMatchCase = FrControl<TCheckBox>(*this, u"cbMatchCase");
  cbWholeWordsOnly = FrControl<TCheckBox>(*this, u"cbWholeWordsOnly");
  cbWildcards = FrControl<TCheckBox>(*this, u"cbWildcards");
  cbDirection = FrControl<TComboBox>(*this, u"cbDirection");
  lblMessage = FrControl<TLabel>(*this, u"lblMessage");
}

bool TfrmFindReplace::OptionsSupported() const { return !cbWildcards->GetChecked(); }

void TfrmFindReplace::ShowOptionMessage()
{
  lblMessage->SetCaption(OptionsSupported() ? std::u16string() : std::u16string(QELWildcardsNotSupported));
}

// Typing "a" here enables the find buttons, sets FSyncing and copies "a" to the replace page. The
// other handler then enables its own buttons and stops at the flag instead of copying back.
void TfrmFindReplace::edFindTextChange(TObject*)
{
  const bool any = !edFindText->GetText().empty();
  // The buttons are updated before the FSyncing test, so they also follow a text that arrives from
  // the other page.
  btnFindNext->SetEnabled(any);
  btnFindAll->SetEnabled(any);
  if (FSyncing) return;
  FSyncing = true;
  edFindReplaceText->SetText(edFindText->GetText());
  FSyncing = false;
}

// The description binds this handler to edReplaceText as well, but only the search text decides
// whether the buttons are enabled. An empty replacement is therefore allowed, and it replaces
// matches with nothing.
void TfrmFindReplace::edFindReplaceTextChange(TObject*)
{
  const bool any = !edFindReplaceText->GetText().empty();
  btnReplace->SetEnabled(any);
  btnReplaceAll->SetEnabled(any);
  if (FSyncing) return;
  FSyncing = true;
  edFindText->SetText(edFindReplaceText->GetText());
  FSyncing = false;
}

void TfrmFindReplace::ButtonClick(TFRClickedButton AButton)
{
  // A search the find engine cannot run keeps the dialog open with the
  // reason in its message line.
  ShowOptionMessage();
  // Returning before FClickedButton and the modal result are set leaves the dialog open with no
  // action recorded.
  if (!OptionsSupported()) return;
  FClickedButton = AButton;
  SetModalResult(mrOk);
}

bool TfrmFindReplace::Execute(TQELEditor* AEditor, bool AReplace)
{
  FEditor = AEditor;
  // Forgets the button of an earlier run, so a dialog that is cancelled reports fcrNone.
  FClickedButton = fcrNone;
  if (!FEditor || !FEditor->GetFocusDoc()) return false;
  TQELLogDocEditor* doc = FEditor->GetFocusDoc();
  TQELFindReplaceText* find = doc->GetFindReplace();
  if (AReplace) {
    PageControl->SetActivePage(tsReplace);
    SetActiveControl(edFindReplaceText);
  } else {
    PageControl->SetActivePage(tsFind);
    SetActiveControl(edFindText);
  }
  // The list holds the single item 'Down', so index 0 selects it.
  cbDirection->SetItemIndex(0);

  // A selection inside one paragraph is what the user wants to find; any
  // other selection is not a search text.
  TQELSelections* sels = doc->GetSelections();
  std::u16string text;
  // Count is tested first because Last needs an entry. With "cat" selected inside one paragraph
  // the search text is "cat"; with a selection over two paragraphs it is the engine's current
  // search text, or empty when there is no engine.
  if (sels->Count() > 0 && sels->Last()->Valid() && sels->Last()->SamePara())
    text = sels->Last()->GetPlainText();
  else if (find)
    text = find->GetCurrFind();
  // Only the find page's edit is set; its change handler carries the text to the replace page and
  // updates the buttons.
  edFindText->SetText(text);
  if (find) edReplaceText->SetText(find->GetCurrReplace());
  edFindText->SelectAll();
  edFindReplaceText->SelectAll();
  if (find) {
    // Only these two options are read back from the engine; cbWildcards keeps the state it has in
    // the form.
    cbMatchCase->SetChecked(find->GetOptMatchCase());
    cbWholeWordsOnly->SetChecked(find->GetOptWholeWordsOnly());
  }
  ShowOptionMessage();

  const bool ok = ShowModal() == mrOk;
  // The result stays true for an action button even when the document has no find engine; the
  // search is just not run.
  if (ok && FClickedButton != fcrNone && find) RunSearch();
  FEditor = nullptr;
  return ok;
}

void TfrmFindReplace::RunSearch()
{
  TQELLogDocEditor* doc = FEditor->GetFocusDoc();
  TQELFindReplaceText* find = doc->GetFindReplace();
  // Compared before the setters below overwrite the engine's options; afterwards the two sides
  // would be equal and a change would go unnoticed.
  const bool optionsChanged = find->GetOptMatchCase() != cbMatchCase->GetChecked() ||
                              find->GetOptWholeWordsOnly() != cbWholeWordsOnly->GetChecked() ||
                              find->GetOptWildcards() != cbWildcards->GetChecked();
  find->SetOptMatchCase(cbMatchCase->GetChecked());
  find->SetOptWholeWordsOnly(cbWholeWordsOnly->GetChecked());
  // ButtonClick does not close the dialog while the box is ticked, so this passes false and clears
  // a wildcard option still set in the engine.
  find->SetOptWildcards(cbWildcards->GetChecked());
  switch (FClickedButton) {
    case fcrFind: {
      // If the engine last found "cat" and neither text nor options changed, BeginFindUI is
      // skipped and FindNextMatch moves on to the following match. Ticking "Match case" for the
      // same "cat" starts over, and so does a search whose last step found nothing.
      const std::u16string text = edFindText->GetText();
      // A new text (or new options) begins at the selection or caret; the
      // running search goes on after its current match.
      if (text != find->GetCurrFind() || optionsChanged || !find->GetLastFound()) find->BeginFindUI(text);
      FindNextMatch();
      break;
    }
    case fcrFindAll:
      // Emptied before FindAll receives this same list, so no earlier selection is left among the
      // matches.
      doc->GetSelections()->Clear();
      find->BeginFind(edFindText->GetText());
      find->FindAll(doc->GetSelections());
      find->EndFind();
      FEditor->CommandUI(zocExternalFindAllDone);
      break;
    case fcrReplace:
      // Unlike fcrFind, this begins a new search on each click, even with unchanged texts. The
      // replacing itself happens in FindNextMatch.
      find->BeginReplaceUI(edFindReplaceText->GetText(), edReplaceText->GetText());
      FindNextMatch();
      break;
    case fcrReplaceAll:
      doc->GetSelections()->Clear();
      find->BeginReplaceUI(edFindReplaceText->GetText(), edReplaceText->GetText());
      // With no replacements the modified flag is left as it was, but the host still gets the done
      // command below.
      if (find->ReplaceAll() > 0) FEditor->SetModified(true);
      find->EndFind();
      FEditor->CommandUI(zocExternalReplaceAllDone);
      break;
    case fcrNone: break;
  }
}

// Needs a search already begun by RunSearch. When nothing is found, the replace case changes
// nothing either, and the host gets the same not-found command as for a plain find.
void TfrmFindReplace::FindNextMatch()
{
  TQELFindReplaceText* find = FEditor->GetFocusDoc()->GetFindReplace();
  if (find->FindNext()) {
    // The match is selected in the editor before any replacement, so the command receives the
    // engine's current selection while it still covers the found text.
    FEditor->CommandUI(zocSelectSelection, static_cast<const TQELLogSelection*>(find->GetCurrSel()));
    if (FClickedButton == fcrReplace) {
      // The selection command may have moved the focus document's search:
      // the match to replace is still the engine's current one.
      find = FEditor->GetFocusDoc()->GetFindReplace();
      find->Replace();
      FEditor->SetModified(true);
      FEditor->Invalidate();
    }
  } else {
    FEditor->CommandUI(zocExternalFindNotFound);
  }
}
