/*
 * Builds the hyperlink dialog from a text description and runs it modally against a document
 * editor. Execute fills the controls from the first selection and from the link at the caret, and
 * the event handlers keep the visible controls in step with the chosen link kind. OK goes through
 * CanCloseWithOK, and SaveChanges then either changes the existing link, inserts a new one at the
 * caret or turns the selection into one. FDoc, FHyperlink and FTextChanged carry the state from
 * Execute to SaveChanges, so SaveChanges relies on Execute having set them for the current run.
 */
#include "QEL/editorui/QELFormHyperlinkVcl.h"

#include <memory>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFields.h"

namespace {

// The object names here are the keys the constructor looks up, so a renamed control must be
// renamed there too. The Items of cbLinkTo must stay in the order of TQELHyperlinkLinkTo, because
// LinkTo returns the item index as the kind.
const char16_t* const kHyperlinkForm =
    u"object frmQELHyperlink: TForm\n"
    u"  Caption = 'Hyperlink'\n"
    u"  BorderStyle = bsDialog\n"
    u"  ClientWidth = 420\n"
    u"  ClientHeight = 170\n"
    u"  object lblText: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 14\n"
    u"    Caption = 'Text to display:'\n"
    u"    FocusControl = edText\n"
    u"  end\n"
    u"  object edText: TEdit\n"
    u"    Left = 110\n"
    u"    Top = 10\n"
    u"    Width = 300\n"
    u"    Height = 21\n"
    u"  end\n"
    u"  object lblLinkTo: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 44\n"
    u"    Caption = 'Link to:'\n"
    u"    FocusControl = cbLinkTo\n"
    u"  end\n"
    u"  object cbLinkTo: TComboBox\n"
    u"    Left = 110\n"
    u"    Top = 40\n"
    u"    Width = 150\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"    Items = 'File', 'Web page', 'Bookmark'\n"
    u"  end\n"
    u"  object lblAddress: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 74\n"
    u"    Caption = 'Address:'\n"
    u"    FocusControl = edAddress\n"
    u"  end\n"
    u"  object edAddress: TEdit\n"
    u"    Left = 110\n"
    u"    Top = 70\n"
    u"    Width = 270\n"
    u"    Height = 21\n"
    u"  end\n"
    u"  object btnDlg: TButton\n"
    u"    Left = 385\n"
    u"    Top = 70\n"
    u"    Width = 25\n"
    u"    Height = 21\n"
    u"    Caption = '...'\n"
    u"  end\n"
    u"  object lblBookmark: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 104\n"
    u"    Caption = 'Bookmark:'\n"
    u"    FocusControl = cbBookmarks\n"
    u"  end\n"
    u"  object cbBookmarks: TComboBox\n"
    u"    Left = 110\n"
    u"    Top = 100\n"
    u"    Width = 300\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 250\n"
    u"    Top = 135\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 335\n"
    u"    Top = 135\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"  object dlgOpen: TOpenDialog\n"
    u"    Filter = 'All files (*.*)|*.*'\n"
    u"  end\n"
    u"end\n";

// Finds a control by name and type. A missing name and a control of another class both end in the
// exception, since dynamic_cast gives null for either, so the rest of the form uses its control
// pointers without null checks.
template <typename T>
T* LinkFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

std::u16string LinkTrim(const std::u16string& S) { return Trim(S); }

}  // namespace

TfrmQELHyperlink::TfrmQELHyperlink(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // The description has to be read first: it creates the components that the lookups below search
  // for.
  QELReadFormDescription(*this, kHyperlinkForm, options);
  lblText = LinkFormPart<TLabel>(*this, u"lblText");
  edText = LinkFormPart<TEdit>(*this, u"edText");
  lblLinkTo = LinkFormPart<TLabel>(*this, u"lblLinkTo");
  cbLinkTo = LinkFormPart<TComboBox>(*this, u"cbLinkTo");
  lblAddress = LinkFormPart<TLabel>(*this, u"lblAddress");
  edAddress = LinkFormPart<TEdit>(*this, u"edAddress");
  btnDlg = LinkFormPart<TButton>(*this, u"btnDlg");
  lblBookmark = LinkFormPart<TLabel>(*this, u"lblBookmark");
  cbBookmarks = LinkFormPart<TComboBox>(*this, u"cbBookmarks");
  btnOK = LinkFormPart<TButton>(*this, u"btnOK");
  btnCancel = LinkFormPart<TButton>(*this, u"btnCancel");
  dlgOpen = LinkFormPart<TOpenDialog>(*this, u"dlgOpen");

  // Any change of the edit sets the flag, including text set by code, which is why Execute clears
  // it after filling the controls.
  edText->OnChange = [this](TObject*) { FTextChanged = true; };
  // UpdateControls derives everything from the current item index, so running it for both events
  // does no harm.
  cbLinkTo->OnCloseUp = [this](TObject*) { UpdateControls(); };
  cbLinkTo->OnSelect = [this](TObject*) { UpdateControls(); };
  btnDlg->OnClick = [this](TObject*) {
    if (dlgOpen->Execute()) edAddress->SetText(dlgOpen->GetFileName());
  };
  // The button answers OK only when the form may close: its modal result
  // is withheld (the form stays open) while text or address is missing.
  btnOK->OnClick = [this](TObject*) { btnOK->SetModalResult(CanCloseWithOK() ? mrOk : mrNone); };
}

TfrmQELHyperlink::~TfrmQELHyperlink() = default;

int32_t TfrmQELHyperlink::LinkTo() const { return cbLinkTo->GetItemIndex(); }

void TfrmQELHyperlink::UpdateControls()
{
  // With no item chosen the kind is -1, which matches none of the tests below and hides the
  // address and bookmark controls alike.
  const int32_t kind = LinkTo();
  btnDlg->SetVisible(kind == qhltFile);
  lblAddress->SetVisible(kind == qhltFile || kind == qhltWebPage);
  edAddress->SetVisible(kind == qhltFile || kind == qhltWebPage);
  lblBookmark->SetVisible(kind == qhltBookmark);
  cbBookmarks->SetVisible(kind == qhltBookmark);
}

bool TfrmQELHyperlink::CanCloseWithOK()
{
  // Blanks alone count as missing. The trimmed copy serves only this test; SaveChanges uses the
  // text as typed.
  if (LinkTrim(edText->GetText()).empty()) {
    MessageDlg(u"Text is missing.", mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // A bookmark link needs a chosen bookmark; the hidden address edit does
  // not count for it.
  const bool missing = LinkTo() == qhltBookmark ? LinkTrim(cbBookmarks->GetText()).empty()
                                                : LinkTrim(edAddress->GetText()).empty();
  // The text is tested first and returns at once, so the user gets one message per click even when
  // both values are missing.
  if (missing) {
    MessageDlg(u"Address is missing.", mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  return true;
}

bool TfrmQELHyperlink::Execute(TQELLogDocEditor* ADoc)
{
  if (!ADoc) return false;
  FDoc = ADoc;
  // Clears the link of an earlier run; otherwise SaveChanges would change that one instead of
  // making a new link.
  FHyperlink = nullptr;
  cbLinkTo->SetItemIndex(qhltWebPage);
  cbBookmarks->GetItems().Clear();
  if (TQELBookmarks* marks = FDoc->GetBookmarks()) {
    // The names pass through a local list, and each one is added together with its attached object
    // so that the pairs stay intact.
    TStringList list;
    marks->CopyToList(&list);
    for (int32_t i = 0; i < list.Count(); ++i) cbBookmarks->GetItems().AddObject(list[i], list.GetObjects(i));
  }
  TQELSelections* sels = FDoc->GetSelections();
  if (sels && sels->Count() > 0) edText->SetText(sels->GetItems(0)->GetPlainText());
  TQELCaretLogPhyPosition* caret = FDoc->GetCaretPos();
  // The && binds tighter than the conditional, so the caret is asked for a link only when it
  // exists and stands in a paragraph.
  if (TQELHyperlink* link = caret && caret->FPara ? caret->GetHyperlink() : nullptr) {
    FHyperlink = link;
    edAddress->SetText(link->FAddress);
    if (link->FType == ahtBookmark) {
      cbLinkTo->SetItemIndex(qhltBookmark);
      // IndexOf gives -1 when the link's target is not among the document's bookmarks, which
      // leaves the box without a choice.
      cbBookmarks->SetItemIndex(cbBookmarks->GetItems().IndexOf(link->FAddress));
    } else {
      // File links come back as web pages too: SaveChanges stores both kinds as ahtURL, so the
      // type no longer tells them apart.
      cbLinkTo->SetItemIndex(qhltWebPage);
    }
  }
  UpdateControls();
  // Must come after the SetText calls above, so that only the user's own edits count as a change.
  FTextChanged = false;
  // A refused OK leaves mrNone on the button, so each run starts again from mrOk.
  btnOK->SetModalResult(mrOk);
  if (ShowModal() != mrOk) return false;
  SaveChanges();
  return true;
}

void TfrmQELHyperlink::SaveChanges()
{
  if (!FDoc) return;
  const bool bookmark = LinkTo() == qhltBookmark;
  // File and web page share the address edit; only a bookmark takes its target from the list.
  const std::u16string address = bookmark ? cbBookmarks->GetText() : edAddress->GetText();
  TQELSelections* sels = FDoc->GetSelections();
  const bool hasSelection = sels && sels->Count() > 0;
  if (FHyperlink) {
    FHyperlink->FAddress = address;
    // The kind follows the choice: a bookmark target is written as an
    // anchor, a file or web address as a relationship.
    FHyperlink->FType = bookmark ? ahtBookmark : ahtURL;
    // The selected text is replaced only when the user edited it; otherwise just the link's
    // address and type change.
    if (FTextChanged && hasSelection) sels->GetItems(0)->SetPlainText(edText->GetText());
  } else if (!hasSelection) {
    TQELCaretLogPhyPosition* caret = FDoc->GetCaretPos();
    // Without a paragraph there is nowhere to insert, and returning here also skips the dirty mark
    // below.
    if (!caret || !caret->FPara) return;
    if (bookmark) {
      // A bookmark link is first added to the document's link list with its type, and the
      // resulting entry is inserted. The other branch hands over just the address, with no type.
      TQELHyperlinks* links = FDoc->GetHyperlinks();
      if (!links) return;
      InsertHyperlink(caret->FPara, links->Add(address, ahtBookmark), edText->GetText(), caret->FCharPos);
    } else {
      InsertHyperlink(caret->FPara, address, edText->GetText(), caret->FCharPos);
    }
  } else {
    // Only the first selection item is turned into a link.
    sels->GetItems(0)->MakeHyperlink(address, bookmark ? ahtBookmark : ahtURL);
  }
  // Reached only after one of the branches above has changed a link or inserted one.
  FDoc->SetDirty(true);
}
