/*
 * Builds the forms that stand in for the toolkit's common dialogs and runs the one that fits.
 * QELX11RunCommonDialog picks a form by the dialog's dynamic type, shows it modally and returns
 * whether it was accepted. The file and print forms check input in Confirm, which keeps the form
 * open with a message until the input holds; their Answer then copies the kept values into the
 * caller's dialog, so it has to follow an accepted Confirm. The message form has nothing to check:
 * its modal result is the answer. The Dlg helpers create the controls and turn typed names into
 * paths.
 */
#include "Platform/X11/X11Dialogs.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Platform/Files.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Strings.h"

namespace fs = std::filesystem;

namespace {

// A folder with more entries than this is listed in part (the message line
// says so): a listing must not grow without bound.
constexpr int32_t kDlgMaxEntries = 10000;
constexpr uint32_t kDlgMessageColor = 0x0000B0;  // dark red (BGR)

// Row kinds of the file list.
constexpr uint8_t kDlgParentRow = 0;
constexpr uint8_t kDlgFolderRow = 1;
constexpr uint8_t kDlgFileRow = 2;

// Makes a control with the form as both constructor argument and parent, then sizes it. Nothing
// here deletes the control, and callers keep plain pointers to it.
template <typename T>
T* DlgAdd(TForm& AForm, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  auto* c = new T(&AForm);
  c->SetParent(&AForm);
  c->SetBounds(ALeft, ATop, AWidth, AHeight);
  return c;
}

TLabel* DlgLabel(TForm& AForm, int32_t ALeft, int32_t ATop, const std::u16string& ACaption)
{
  auto* l = new TLabel(&AForm);
  l->SetParent(&AForm);
  l->SetLeft(ALeft);
  l->SetTop(ATop);
  l->SetCaption(ACaption);
  return l;
}

// The line starts empty and keeps a fixed width, so auto-sizing is switched off before the bounds
// are set; otherwise the empty caption could decide the size.
TLabel* DlgMessageLine(TForm& AForm, int32_t ALeft, int32_t ATop, int32_t AWidth)
{
  TLabel* l = DlgLabel(AForm, ALeft, ATop, std::u16string());
  l->SetName(u"lblMessage");
  l->SetAutoSize(false);
  l->SetBounds(ALeft, ATop, AWidth, 18);
  // The font is a local copy, so the new colour reaches the label only through SetFont.
  TQELLinuxTextFont font = l->GetFont();
  font.Color = kDlgMessageColor;
  l->SetFont(font);
  return l;
}

// An AModalResult of 0 gives the button no result of its own: the form then stays open until an
// OnClick handler sets one. The OK buttons that must check input first are made this way.
TButton* DlgButton(TForm& AForm, int32_t ALeft, int32_t ATop, const std::u16string& ACaption, int32_t AModalResult)
{
  auto* b = DlgAdd<TButton>(AForm, ALeft, ATop, 75, 25);
  b->SetCaption(ACaption);
  b->SetModalResult(AModalResult);
  return b;
}

// Names are the system's bytes (see FileNameFromNative).
std::string DlgPath(const std::u16string& APath) { return FileNameBytes(APath); }
std::u16string DlgText(const fs::path& APath) { return FileNameFromNative(APath.string()); }

// The user's name made a path: "~" and "~/..." in the home folder, a
// relative name in AFolder.
fs::path DlgResolve(const std::u16string& AName, const std::u16string& AFolder)
{
  // Only "~" alone or before a slash is expanded: with HOME=/home/u, "~/a.txt" becomes "/home/u" +
  // "/a.txt", while "~bob/x" stays an ordinary relative name. An unset or empty HOME counts as
  // "/".
  std::string name = DlgPath(AName);
  if (name == "~" || name.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    name = std::string(home && *home ? home : "/") + name.substr(1);
  }
  fs::path p(name);
  if (p.is_relative()) p = fs::path(DlgPath(AFolder)) / p;
  // Normalizing works on the text alone and does not follow links: "../" taken in "/home/u/docs"
  // gives "/home/u/". The trailing slash can remain, which is why SetFolder strips it.
  return p.lexically_normal();
}

// AName matches one of the ";"-separated patterns ("*", "*.*" and an
// empty list match every name).
bool DlgMatches(const std::string& AName, const std::string& APatterns)
{
  size_t start = 0;
  bool any = false;
  // The bound is <= so that an empty list still gets one pass. After the last pattern end equals
  // the size, so start becomes size + 1 and the loop stops.
  while (start <= APatterns.size()) {
    size_t end = APatterns.find(';', start);
    if (end == std::string::npos) end = APatterns.size();
    std::string pattern = APatterns.substr(start, end - start);
    // Blanks around a pattern are dropped, so "*.rtf; *.txt" gives "*.rtf" and "*.txt". A pattern
    // of blanks only becomes empty and is skipped, as is the one after a trailing ";".
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (!pattern.empty()) {
      any = true;
      if (pattern == "*" || pattern == "*.*") return true;
      // FNM_CASEFOLD ignores case, so "*.rtf" also takes "NOTE.RTF".
      if (fnmatch(pattern.c_str(), AName.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    start = end + 1;
  }
  return !any;
}

// Names that differ only in case fall back to the exact comparison, so "A" and "a" keep a fixed
// order instead of counting as equal to the sort.
bool DlgLessNoCase(const std::u16string& A, const std::u16string& B)
{
  const std::u16string a = AnsiLowerCase(A), b = AnsiLowerCase(B);
  return a != b ? a < b : A < B;
}

}  // namespace

// ---- File chooser ------------------------------------------------------------------

TQELX11FileForm::TQELX11FileForm(TOpenDialog& ADialog) : TForm(nullptr), FDialog(ADialog)
{
  const bool save = IsSave();
  SetName(save ? u"QELSaveDialog" : u"QELOpenDialog");
  SetCaption(!ADialog.GetTitle().empty() ? ADialog.GetTitle() : save ? u"Save As" : u"Open");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 520, 400);

  lblFolder = DlgLabel(*this, 8, 8, std::u16string());
  lblFolder->SetName(u"lblFolder");
  lblFolder->SetAutoSize(false);
  lblFolder->SetBounds(8, 8, 504, 18);
  lbFiles = DlgAdd<TListBox>(*this, 8, 28, 504, 238);
  lbFiles->SetName(u"lbFiles");
  lbFiles->SetTabOrder(2);
  lbFiles->OnClick = [this](TObject*) { RowClicked(); };
  lbFiles->OnDblClick = [this](TObject*) { RowDoubleClicked(); };
  TLabel* nameLabel = DlgLabel(*this, 8, 280, u"File name:");
  edName = DlgAdd<TEdit>(*this, 96, 276, 416, 21);
  edName->SetName(u"edName");
  edName->SetTabOrder(0);
  nameLabel->SetFocusControl(edName);
  TLabel* typeLabel = DlgLabel(*this, 8, 308, u"Files of type:");
  cbFilter = DlgAdd<TComboBox>(*this, 96, 304, 416, 21);
  cbFilter->SetName(u"cbFilter");
  cbFilter->SetStyle(csDropDownList);
  cbFilter->SetTabOrder(1);
  typeLabel->SetFocusControl(cbFilter);
  lblMessage = DlgMessageLine(*this, 8, 336, 504);
  // The modal result is 0 because Confirm decides whether the form may close; a result on the
  // button itself would close it with an unchecked name.
  btnOK = DlgButton(*this, 356, 364, save ? u"Save" : u"Open", 0);
  btnOK->SetName(u"btnOK");
  btnOK->SetDefault(true);
  btnOK->OnClick = [this](TObject*) { Confirm(); };
  btnCancel = DlgButton(*this, 437, 364, u"Cancel", mrCancel);
  btnCancel->SetName(u"btnCancel");
  btnCancel->SetCancel(true);
  SetActiveControl(edName);

  // Entry i of the combo box stands for filter pair i; Relist and Confirm index the pairs by the
  // selected entry. The "All files" entry added for an empty list has no pair, so both check the
  // index against the number of pairs.
  for (const auto& [description, patterns] : ADialog.FilterPairs()) cbFilter->GetItems().Add(description);
  if (cbFilter->GetItems().Count() == 0) cbFilter->GetItems().Add(u"All files");
  // The dialog counts filters from 1, the combo box from 0. With three filters, 0 selects entry 0
  // and 5 selects entry 2. The entry added above keeps the upper bound at 1 or more, which
  // std::clamp needs.
  cbFilter->SetItemIndex(std::clamp(ADialog.GetFilterIndex(), 1, cbFilter->GetItems().Count()) - 1);
  // Hooked up only after the first selection, so that setting it cannot start a listing while
  // FFolder is still empty.
  cbFilter->OnChange = [this](TObject*) { Relist(); };

  // The folder first shown: the initial one, else the file name's, else
  // the working folder.
  std::error_code ec;
  const fs::path file(DlgPath(ADialog.GetFileName()));
  std::u16string folder = ADialog.GetInitialDir();
  if (folder.empty() && file.has_parent_path() && fs::is_directory(file.parent_path(), ec))
    folder = DlgText(file.parent_path());
  // An initial folder that SetFolder refuses also falls back to the working folder.
  if (folder.empty() || !SetFolder(folder)) SetFolder(DlgText(fs::current_path(ec)));
  // Only the last part of the name goes into the field: "/home/u/a.txt" shows as "a.txt", to be
  // resolved in the listed folder on confirming.
  edName->SetText(DlgText(file.filename()));
  edName->SelectAll();
}

bool TQELX11FileForm::IsSave() const { return dynamic_cast<TSaveDialog*>(&FDialog) != nullptr; }

void TQELX11FileForm::Say(const std::u16string& AText) { lblMessage->SetCaption(AText); }

// All checks come before FFolder changes, so a refused folder leaves both the listing and the
// folder for relative names as they were. A relative AFolder is taken in the listed folder, or in
// the working folder on the first call.
bool TQELX11FileForm::SetFolder(const std::u16string& AFolder)
{
  std::error_code ec;
  fs::path p = DlgResolve(AFolder, FFolder.empty() ? DlgText(fs::current_path(ec)) : FFolder);
  if (!fs::is_directory(p, ec)) {
    Say(u"Not a folder: " + DlgText(p));
    return false;
  }
  // Probe that it can be read before the listing changes.
  fs::directory_iterator probe(p, ec);
  // The probe reports a folder without read permission as an error. Relist skips such errors, so
  // without this check the folder would just look empty.
  if (ec) {
    Say(u"The folder cannot be read: " + DlgText(p) + u" (" + U16(ec.message()) + u")");
    return false;
  }
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  FFolder = U16(text);
  // The old message is cleared before Relist, which may put its own note about a shortened listing
  // there; the other order would wipe that note.
  Say(std::u16string());
  Relist();
  return true;
}

// Reads FFolder again under the current filter and rebuilds the rows from scratch. It runs on each
// folder change and when another file type is chosen.
void TQELX11FileForm::Relist()
{
  const auto pairs = FDialog.FilterPairs();
  const int32_t index = cbFilter->GetItemIndex();
  // Without a matching filter pair, as with the added "All files" entry, the pattern is "*".
  const std::string patterns = index >= 0 && size_t(index) < pairs.size() ? DlgPath(pairs[size_t(index)].second) : "*";
  const bool hidden = FDialog.GetOptions().Contains(ofForceShowHidden);
  std::vector<std::u16string> folders, files;
  std::error_code ec;
  int32_t seen = 0;
  bool cut = false;
  for (fs::directory_iterator it(DlgPath(FFolder), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Entries are counted before the hidden and pattern tests, so the limit bounds the work done
    // and not just the rows shown. Entry 10001 ends the loop.
    if (++seen > kDlgMaxEntries) {
      cut = true;
      break;
    }
    const std::string name = it->path().filename().string();
    if (!hidden && !name.empty() && name[0] == '.') continue;
    // A separate error code keeps one entry whose type cannot be read from ending the loop, which
    // stops when ec is set. Such an entry is handled as a file. A link to a folder counts as a
    // folder, since is_directory follows links.
    std::error_code typeError;
    if (it->is_directory(typeError))
      folders.push_back(FileNameFromNative(name) + u"/");
    else if (DlgMatches(name, patterns))
      files.push_back(FileNameFromNative(name));
  }
  std::sort(folders.begin(), folders.end(), DlgLessNoCase);
  std::sort(files.begin(), files.end(), DlgLessNoCase);
  TStringList& items = lbFiles->GetItems();
  items.Clear();
  // FRowKinds runs parallel to the list items: both are cleared together and each added row adds
  // one kind. RowClicked relies on its size as the bound for a row index.
  FRowKinds.clear();
  if (FFolder != u"/") {
    items.Add(u"../");
    FRowKinds.push_back(kDlgParentRow);
  }
  for (const std::u16string& f : folders) {
    items.Add(f);
    FRowKinds.push_back(kDlgFolderRow);
  }
  for (const std::u16string& f : files) {
    items.Add(f);
    FRowKinds.push_back(kDlgFileRow);
  }
  lbFiles->SetItemIndex(-1);
  lbFiles->SetTopIndex(0);
  lbFiles->Invalidate();
  lblFolder->SetCaption(u"Folder: " + FFolder);
  if (cut) Say(u"Only the first " + U16(std::to_string(kDlgMaxEntries)) + u" entries of this folder are listed");
}

std::vector<std::u16string> TQELX11FileForm::Rows() const
{
  std::vector<std::u16string> rows;
  TStringList& items = lbFiles->GetItems();
  for (int32_t i = 0; i < items.Count(); ++i) rows.push_back(items.GetStrings(i));
  return rows;
}

// Puts the row's text into the name field unchanged. Folder rows keep their trailing slash, and
// that is how Confirm knows to list them.
void TQELX11FileForm::RowClicked()
{
  const int32_t i = lbFiles->GetItemIndex();
  if (i < 0 || size_t(i) >= FRowKinds.size()) return;
  edName->SetText(lbFiles->GetItems().GetStrings(i));
}

// The name field carries the choice from the row to Confirm: "docs/" or "../" changes the folder
// there, a file name is accepted or refused like a typed one.
void TQELX11FileForm::RowDoubleClicked()
{
  RowClicked();
  Confirm();
}

bool TQELX11FileForm::Confirm()
{
  std::u16string name = edName->GetText();
  while (!name.empty() && name.back() == u' ') name.pop_back();
  while (!name.empty() && name.front() == u' ') name.erase(0, 1);
  if (name.empty()) {
    Say(u"Type a file name or choose a file");
    return false;
  }
  fs::path p = DlgResolve(name, FFolder);
  std::error_code ec;
  // A trailing slash goes to SetFolder even if no such folder exists, so the user reads why it was
  // refused. The result is False even when the folder opens, because no file has been chosen yet.
  if (name.back() == u'/' || fs::is_directory(p, ec)) {
    // The field is emptied only when the folder opened; a mistyped path stays there to be
    // corrected.
    if (SetFolder(DlgText(p))) edName->SetText(std::u16string());
    return false;
  }
  if (IsSave()) {
    // A name without extension takes the chosen type's (its first
    // pattern "*.ext"), else the dialog's default one.
    std::u16string ext = FDialog.GetDefaultExt();
    const auto pairs = FDialog.FilterPairs();
    const int32_t index = cbFilter->GetItemIndex();
    if (index >= 0 && size_t(index) < pairs.size()) {
      const std::u16string& patterns = pairs[size_t(index)].second;
      const std::u16string first = patterns.substr(0, patterns.find(u';'));
      // Only a plain extension counts: "*.rtf;*.txt" gives "rtf", while "*.*" and "*.t?t" have a
      // wildcard after the dot and leave the default extension in place.
      if (first.size() > 2 && first.compare(0, 2, u"*.") == 0 && first.find_first_of(u"*?", 2) == std::u16string::npos)
        ext = first.substr(2);
    }
    // The default extension may come with or without its dot; one leading dot is removed here
    // because the next step adds one.
    if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
    // "notes" becomes "notes.rtf", while "notes.v2" already has an extension and stays. A name
    // such as ".profile" has none by the rules of std::filesystem, so it is extended too.
    if (p.extension().empty() && !ext.empty()) p += "." + DlgPath(ext);
    if (!fs::is_directory(p.parent_path(), ec)) {
      Say(u"The folder does not exist: " + DlgText(p.parent_path()));
      return false;
    }
    // This follows the extension step, so the question is about the file that will really be
    // written. Any answer but Yes returns to the open form with the name still in place.
    if (fs::exists(p, ec) && FDialog.GetOptions().Contains(ofOverwritePrompt) &&
        MessageDlg(DlgText(p.filename()) + u" already exists.\nDo you want to replace it?", mtConfirmation,
                   TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return false;
  } else if (!fs::is_regular_file(p, ec)) {
    Say(u"The file does not exist: " + DlgText(p));
    return false;
  }
  // FChosen is set before the modal result, since the result ends the modal loop and Answer then
  // reads FChosen.
  FChosen = DlgText(p);
  SetModalResult(mrOk);
  return true;
}

// Writes the accepted file as the name and as the only entry of the file list, and turns the combo
// box index back into the dialog's count from 1.
void TQELX11FileForm::Answer()
{
  FDialog.SetFileName(FChosen);
  FDialog.GetFiles().assign(1, FChosen);
  if (cbFilter->GetItemIndex() >= 0) FDialog.SetFilterIndex(cbFilter->GetItemIndex() + 1);
}

// ---- Message box -------------------------------------------------------------------------

namespace {

// One row per button the toolkit can ask for; the names and captions point to string literals, so
// the rows own nothing.
struct TDlgButtonKind {
  TMsgDlgBtn Button;
  const char16_t* Name;
  const char16_t* Caption;
  TModalResult Result;
};

// The row order is the left-to-right order on the form, whatever the order in which the caller
// named the buttons, and so it also decides which one is first and thus the default. The fallback
// in the message form takes row 2, OK, by index, so inserting a row above it means changing that
// index.
constexpr TDlgButtonKind kDlgButtonKinds[] = {
    {mbYes, u"btnYes", u"&Yes", mrYes},
    {mbNo, u"btnNo", u"&No", mrNo},
    {mbOK, u"btnOK", u"OK", mrOk},
    {mbCancel, u"btnCancel", u"Cancel", mrCancel},
    {mbAbort, u"btnAbort", u"&Abort", mrAbort},
    {mbRetry, u"btnRetry", u"&Retry", mrRetry},
    {mbIgnore, u"btnIgnore", u"&Ignore", mrIgnore},
    {mbAll, u"btnAll", u"&All", mrAll},
    {mbNoToAll, u"btnNoToAll", u"N&o to All", mrNoToAll},
    {mbYesToAll, u"btnYesToAll", u"Yes to &All", mrYesToAll},
    {mbClose, u"btnClose", u"&Close", mrClose},
};

const char16_t* DlgTitle(TMsgDlgType AType)
{
  switch (AType) {
    case mtWarning: return u"Warning";
    case mtError: return u"Error";
    case mtInformation: return u"Information";
    case mtConfirmation: return u"Confirm";
    case mtCustom: break;
  }
  return u"Message";
}

}  // namespace

TQELX11MessageForm::TQELX11MessageForm(const TMessageDialog& ADialog) : TForm(nullptr)
{
  SetName(u"QELMessageDialog");
  SetCaption(!ADialog.GetTitle().empty() ? ADialog.GetTitle() : DlgTitle(ADialog.DlgType));
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);

  // The message keeps its lines up to 400 pixels and wraps longer ones;
  // the form fits it and the buttons.
  lblMessage = DlgLabel(*this, 16, 16, std::u16string());
  lblMessage->SetName(u"lblMessage");
  lblMessage->SetAutoSize(false);
  lblMessage->SetWordWrap(true);
  // A small drawing surface serves only to measure: DT_CALCRECT works out the rectangle without
  // drawing.
  TQELLinuxDC measure(1, 1);
  measure.SetTextFont(lblMessage->GetFont());
  TQELLinuxRect natural{0, 0, 0, 0};
  measure.DrawText(ADialog.Message, natural, TQELLinuxDC::DT_CALCRECT | TQELLinuxDC::DT_NOPREFIX);
  // The unwrapped width plus 4 is held within 120 to 404: a width of 50 gives 120, 300 gives 304
  // and 900 gives 404. The second measurement wraps at that width to find the height.
  TQELLinuxRect r{0, 0, std::clamp(natural.Right + 4, 120, 404), 0};
  measure.DrawText(ADialog.Message, r,
                   TQELLinuxDC::DT_CALCRECT | TQELLinuxDC::DT_WORDBREAK | TQELLinuxDC::DT_NOPREFIX);
  const int32_t textW = r.Right, textH = std::clamp(r.Bottom, 16, 2000);
  lblMessage->SetBounds(16, 16, textW, textH);
  lblMessage->SetCaption(ADialog.Message);

  std::vector<const TDlgButtonKind*> kinds;
  for (const TDlgButtonKind& k : kDlgButtonKinds)
    if (ADialog.Buttons.Contains(k.Button)) kinds.push_back(&k);
  // A form without buttons could not be answered, and the code below takes the first and last
  // button, so an empty set gets OK.
  if (kinds.empty()) kinds.push_back(&kDlgButtonKinds[2]);
  // Each button is 75 wide with a gap of 8, and the last has no gap: three take 3 * 83 - 8 = 241.
  // With a text 120 wide the form is max(152, 273) = 273 wide and the row starts at x = 16.
  const int32_t buttonsW = int32_t(kinds.size()) * 83 - 8;
  const int32_t width = std::max(textW + 32, buttonsW + 32);
  const int32_t top = 16 + textH + 16;
  SetBounds(0, 0, width, top + 25 + 16);
  int32_t x = (width - buttonsW) / 2;
  for (const TDlgButtonKind* k : kinds) {
    TButton* b = DlgButton(*this, x, top, k->Caption, k->Result);
    b->SetName(k->Name);
    Buttons.push_back(b);
    x += 83;
  }
  Buttons.front()->SetDefault(true);
  // Later loops override earlier ones: Yes, No and Cancel give Cancel, Yes and No give No. A lone
  // OK is both the default and the cancel button.
  TButton* cancel = Buttons.back();
  for (TButton* b : Buttons)
    if (b->GetModalResult() == mrNo) cancel = b;
  for (TButton* b : Buttons)
    if (b->GetModalResult() == mrCancel) cancel = b;
  cancel->SetCancel(true);
  SetActiveControl(Buttons.front());
}

// ---- Print and printer setup -------------------------------------------------------------------

TQELX11PrintForm::TQELX11PrintForm(TPrintDialog& ADialog) : TForm(nullptr), FDialog(ADialog)
{
  SetName(u"QELPrintDialog");
  SetCaption(!ADialog.GetTitle().empty() ? ADialog.GetTitle() : u"Print");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 320, 200);
  DlgLabel(*this, 16, 20, u"Number of copies:");
  edCopies = DlgAdd<TEdit>(*this, 140, 16, 60, 21);
  edCopies->SetName(u"edCopies");
  edCopies->SetText(U16(std::to_string(ADialog.GetCopies())));
  auto* all = DlgAdd<TRadioButton>(*this, 16, 50, 120, 17);
  all->SetName(u"rbAll");
  all->SetCaption(u"All pages");
  auto* range = DlgAdd<TRadioButton>(*this, 16, 76, 70, 17);
  range->SetName(u"rbPages");
  range->SetCaption(u"Pages");
  edFrom = DlgAdd<TEdit>(*this, 90, 74, 50, 21);
  edFrom->SetName(u"edFrom");
  DlgLabel(*this, 148, 78, u"to");
  edTo = DlgAdd<TEdit>(*this, 170, 74, 50, 21);
  edTo->SetName(u"edTo");
  if (ADialog.GetPrintRange() == prPageNums)
    range->SetChecked(true);
  else
    all->SetChecked(true);
  edFrom->SetText(U16(std::to_string(std::max(ADialog.GetFromPage(), ADialog.GetMinPage()))));
  edTo->SetText(U16(std::to_string(std::max(ADialog.GetToPage(), ADialog.GetMaxPage()))));
  // Typing a page number selects the page range. The handlers are set after the fields are filled,
  // so the initial texts cannot switch the choice away from "All pages".
  edFrom->OnChange = [range](TObject*) { range->SetChecked(true); };
  edTo->OnChange = [range](TObject*) { range->SetChecked(true); };
  auto* collate = DlgAdd<TCheckBox>(*this, 16, 106, 120, 17);
  collate->SetName(u"cbCollate");
  collate->SetCaption(u"Collate");
  collate->SetChecked(ADialog.GetCollate());
  lblMessage = DlgMessageLine(*this, 16, 132, 288);
  TButton* ok = DlgButton(*this, 148, 160, u"OK", 0);
  ok->SetName(u"btnOK");
  ok->SetDefault(true);
  ok->OnClick = [this, range, collate](TObject*) {
    // FRange has to be current before Confirm, which checks the page fields only when it is set.
    FRange = range->GetChecked();
    if (Confirm()) {
      // Collate needs no check, so it is written to the dialog here, once the numbers hold, and
      // not in Answer.
      FDialog.SetCollate(collate->GetChecked());
      SetModalResult(mrOk);
    }
  };
  TButton* cancel = DlgButton(*this, 229, 160, u"Cancel", mrCancel);
  cancel->SetName(u"btnCancel");
  cancel->SetCancel(true);
  SetActiveControl(edCopies);
  // Gives FRange the starting choice, so that a Confirm called before any click on OK checks the
  // right fields.
  FRange = range->GetChecked();
}

bool TQELX11PrintForm::Confirm()
{
  // Reads a whole number from 0 to 1000000 and leaves AValue alone on failure. Comparing used with
  // the length refuses "12x", which std::stol would read as 12; empty text and numbers too large
  // for a long make it throw and count as failures.
  auto number = [](TEdit* AEdit, int32_t& AValue) {
    try {
      size_t used = 0;
      const std::string text = U8(AEdit->GetText());
      const long v = std::stol(text, &used);
      if (used != text.size() || v < 0 || v > 1000000) return false;
      AValue = int32_t(v);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!number(edCopies, FCopies) || FCopies < 1 || FCopies > 999) {
    lblMessage->SetCaption(u"The number of copies is 1 to 999");
    return false;
  }
  if (FRange) {
    const int32_t lo = std::max(FDialog.GetMinPage(), 1);
    // A MaxPage of 0 or less means no known last page, so only the parser's own limit applies.
    const int32_t hi = FDialog.GetMaxPage() > 0 ? FDialog.GetMaxPage() : 1000000;
    // With pages 1 to 10, "2" to "5" passes, while "5" to "2" and "8" to "12" are refused. The
    // parsing comes first, so the comparisons see fresh values.
    if (!number(edFrom, FFrom) || !number(edTo, FTo) || FFrom < lo || FTo > hi || FFrom > FTo) {
      lblMessage->SetCaption(u"The pages are " + U16(std::to_string(lo)) + u" to " + U16(std::to_string(hi)));
      return false;
    }
  }
  lblMessage->SetCaption(std::u16string());
  return true;
}

// Uses the numbers the last Confirm stored. For all pages the dialog's FromPage and ToPage stay as
// they were.
void TQELX11PrintForm::Answer()
{
  FDialog.SetCopies(FCopies);
  FDialog.SetPrintRange(FRange ? prPageNums : prAllPages);
  if (FRange) {
    FDialog.SetFromPage(FFrom);
    FDialog.SetToPage(FTo);
  }
}

// There is nothing to choose, so both buttons carry their modal results directly and the form
// needs neither Confirm nor Answer.
TQELX11PrinterSetupForm::TQELX11PrinterSetupForm(const TPrinterSetupDialog& ADialog) : TForm(nullptr)
{
  SetName(u"QELPrinterSetupDialog");
  SetCaption(!ADialog.GetTitle().empty() ? ADialog.GetTitle() : u"Print Setup");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 320, 110);
  DlgLabel(*this, 16, 20, u"Printer: the application's file printer");
  TButton* ok = DlgButton(*this, 148, 68, u"OK", mrOk);
  ok->SetName(u"btnOK");
  ok->SetDefault(true);
  TButton* cancel = DlgButton(*this, 229, 68, u"Cancel", mrCancel);
  cancel->SetName(u"btnCancel");
  cancel->SetCancel(true);
  SetActiveControl(ok);
}

// ---------------------------------------------------------------------------------------------

bool QELX11RunCommonDialog(TCommonDialog& ADialog)
{
  // Takes open and save dialogs alike; the form itself tells them apart with IsSave.
  if (auto* file = dynamic_cast<TOpenDialog*>(&ADialog)) {
    TQELX11FileForm form(*file);
    // The form writes to the dialog only in Answer, so cancelling leaves the caller's file name
    // and filter untouched.
    if (form.ShowModal() != mrOk) return false;
    form.Answer();
    return true;
  }
  if (auto* message = dynamic_cast<TMessageDialog*>(&ADialog)) {
    TQELX11MessageForm form(*message);
    message->Result = form.ShowModal();
    // Only OK and Yes count as acceptance. For other buttons, such as Retry or Yes to All, the
    // caller has to read Result, which is set in each case.
    return message->Result == mrOk || message->Result == mrYes;
  }
  if (auto* print = dynamic_cast<TPrintDialog*>(&ADialog)) {
    TQELX11PrintForm form(*print);
    if (form.ShowModal() != mrOk) return false;
    form.Answer();
    return true;
  }
  if (auto* setup = dynamic_cast<TPrinterSetupDialog*>(&ADialog)) {
    TQELX11PrinterSetupForm form(*setup);
    return form.ShowModal() == mrOk;
  }
  // A dialog kind without a form here raises an exception, so the caller cannot mistake it for a
  // cancelled dialog.
  throw EQELNoUIHost(u"The X11 host shows no " + ADialog.Kind() + u" dialog");
}
