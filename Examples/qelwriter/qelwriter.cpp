// qelwriter: the word-processor control in a window.
//
//   qelwriter [FILE [SAVE-PATH]] [--exit-after MS] [--layout OUT]
//
// Opens FILE (or an empty document) in a writer on a form shown by the X11
// host ($DISPLAY): a menu bar and the ribbon above the writer, both bound
// to the editor's 71 actions, and a status line below. Every action is on
// the ribbon; the menus offer the dialogs, the file commands and the view
// switches again, with keyboard letters. Actions that open a dialog carry
// "..." in their captions.
//
// Files: Open (the editor's open action) and Save As ask for a file in the
// X11 host's file dialog; Save (Ctrl+S) writes to SAVE-PATH (default:
// FILE, else the last file opened or saved as; without one it asks as Save
// As does), in the format the extension names. Print writes the document
// as PDF next to that file ("NAME-printed.pdf"). Closing the window or
// File > Exit quits; with unsaved changes both first ask whether to save
// them (Yes, No, Cancel). The ribbon's tab "File" opens the application menu
// with the file commands and the recent files. Errors are shown in message
// boxes; the program goes on.
//
// --exit-after quits on its own after that many milliseconds, without
// asking (for scripted runs). --layout writes, once the window shows, the screen rectangle of
// each ribbon tab and button (with the tab that shows it), of the
// application menu's rows and of the menu bar's items ("name left top
// right bottom [tab]" per line) and the actions ("action:NAME") with the
// menu items and application-menu rows that run them ("menuaction:NAME",
// "appaction:NAME"), then appends, each time a window shows,
// the window ("form:NAME l t r b") and its named controls
// ("control:FORM.NAME ...", hidden ones too) and the buttons it shows
// ("button:FORM.CAPTION ..."), and
// "closed:NAME" when it goes, so that scripts can click them by name.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/MenuView_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/X11/X11Host.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/editorui/QELActions.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/editorui/QELRibbon.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "QEL/windows/QELVCL.h"

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: qelwriter [FILE [SAVE-PATH]] [--exit-after MS] [--layout OUT]\n");
  return 2;
}

// The file types the writer saves, for the Save As dialog.
constexpr const char16_t* kSaveFilter =
    u"Word document (*.docx)|*.docx|Rich text (*.rtf)|*.rtf|Web page (*.html)|*.html;*.htm|"
    u"Plain text (*.txt)|*.txt|PDF (*.pdf)|*.pdf";

// The action of the list made from that class (named after it without
// its "TQEL" prefix); nil when the list has none.
TAction* FindAction(TQELActionList& AList, const std::u16string& AClassName)
{
  return AList.FindAction(AClassName.substr(4));
}

TMenuItem* AddItem(TComponent* AOwner, TMenuItem* AParent, const std::u16string& ACaption)
{
  auto* it = new TMenuItem(AOwner);
  it->SetCaption(ACaption);
  AParent->Add(it);
  return it;
}

// One ribbon button per entry: an action class (its caption and state
// come from the action), "|" a break to the next small row, "!" a
// separator line. The style follows what the action is: a choice list
// opens its menu, the font name and size are combo boxes, a colour opens
// the colour picker, the two view switches are check boxes.
void AddRibbonButtons(TQELActionList& AList, TQELRibbonButtons* AButtons, std::initializer_list<const char16_t*> AEntries)
{
  for (const char16_t* entry : AEntries) {
    const std::u16string e = entry;
    if (e == u"|" || e == u"!") {
      TQELRibbonButton* b = AButtons->Add();
      b->SetStyle(e == u"|" ? arbsBreak : arbsSeparator);
      continue;
    }
    TAction* a = FindAction(AList, e);
    if (!a) throw QELException(u"qelwriter: no action " + e);
    TQELRibbonButton* b = AButtons->Add(a->Caption(), -1, a);
    if (e == u"TQELActionFontName") {
      b->SetStyle(arbsFontComboBox);
      b->SetComboWidth(14);
    } else if (e == u"TQELActionFontSize") {
      b->SetStyle(arbsComboBox);
      b->SetComboWidth(4);
      TStringList sizes;
      for (const char16_t* sz : {u"8", u"9", u"10", u"10.5", u"11", u"12", u"14", u"16", u"18", u"20", u"24", u"28",
                                 u"36", u"48", u"72"})
        sizes.Add(sz);
      b->SetComboItems(&sizes);
    } else if (e == u"TQELActionFontColor" || e == u"TQELActionParaColor") {
      b->SetStyle(arbsSplitThemeColors);
    } else if (e == u"TQELActionShowRuler" || e == u"TQELActionShowMargins") {
      b->SetStyle(arbsCheckBox);
      b->SetChecked(a->Checked());
    } else if (dynamic_cast<TQELActionCmdPopup*>(a)) {
      b->SetStyle(arbsDropDown);
    }
  }
}

TQELRibbonGroup* AddRibbonGroup(TQELRibbonPage* APage, const std::u16string& ACaption,
                                const char16_t* AContentAction = nullptr, TQELActionList* AList = nullptr)
{
  TQELRibbonGroup* g = APage->GetGroups()->Add();
  g->SetCaption(ACaption);
  if (AContentAction && AList) {
    g->SetContentButton(true);
    g->SetContentAction(FindAction(*AList, AContentAction));
  }
  return g;
}

TQELRibbonPage* AddPage(TQELRibbon& ARibbon, const std::u16string& ACaption)
{
  TQELRibbonPage* p = ARibbon.GetPages()->Add();
  p->SetCaption(ACaption);
  return p;
}

void BuildRibbon(TQELRibbon& ARibbon, TQELActionList& AList)
{
  ARibbon.SetQELActions(&AList);
  AddPage(ARibbon, u"File");

  TQELRibbonPage* home = AddPage(ARibbon, u"Home");
  TQELRibbonGroup* g = AddRibbonGroup(home, u"Clipboard");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionEditPaste"});
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionEditCut", u"|", u"TQELActionEditCopy", u"|", u"TQELActionEditPasteSpecial"});
  g = AddRibbonGroup(home, u"Font", u"TQELActionFontProps", &AList);
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionFontName", u"TQELActionFontSize", u"TQELActionFontSizeInc", u"TQELActionFontSizeDec",
                    u"|", u"TQELActionFontBold", u"TQELActionFontItalic", u"TQELActionFontUnderline",
                    u"TQELActionFontStrikeThrough", u"|", u"TQELActionFontSubscript", u"TQELActionFontSuperscript",
                    u"TQELActionFontColor", u"TQELActionFontColorDialog"});
  g = AddRibbonGroup(home, u"Paragraph", u"TQELActionParagraphProps", &AList);
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionParaBullet", u"TQELActionParaNumbering", u"TQELActionParaMultilevelList", u"|",
                    u"TQELActionParaIndentDec", u"TQELActionParaIndentInc", u"TQELActionParaLineSpacing", u"|",
                    u"TQELActionParaAlignLeft", u"TQELActionParaAlignCenter", u"TQELActionParaAlignRight",
                    u"TQELActionParaAlignJustify"});
  g = AddRibbonGroup(home, u"Styles");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionStyles"});
  g = AddRibbonGroup(home, u"Editing");
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionFind", u"|", u"TQELActionFindNext", u"|", u"TQELActionReplace"});

  TQELRibbonPage* insert = AddPage(ARibbon, u"Insert");
  g = AddRibbonGroup(insert, u"Tables");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionInsertTable"});
  g = AddRibbonGroup(insert, u"Illustrations");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionInsertPicture", u"TQELActionTextBox"});
  g = AddRibbonGroup(insert, u"Links");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionHyperlink", u"TQELActionBookmarks"});

  TQELRibbonPage* layout = AddPage(ARibbon, u"Page Layout");
  g = AddRibbonGroup(layout, u"Page Setup", u"TQELActionPageSetup", &AList);
  AddRibbonButtons(AList, g->GetLargeButtons(),
                   {u"TQELActionPageMargins", u"TQELActionPageOrientation", u"TQELActionPageSize",
                    u"TQELActionPageSetup"});
  g = AddRibbonGroup(layout, u"Paragraph", u"TQELActionParagraphProps", &AList);
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionParaColor", u"TQELActionParaColorDialog", u"|", u"TQELActionBorders", u"|",
                    u"TQELActionTabs"});

  TQELRibbonPage* review = AddPage(ARibbon, u"Review");
  g = AddRibbonGroup(review, u"Proofing");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionSpellCheck"});
  AddRibbonButtons(AList, g->GetSmallButtons(), {u"TQELActionSpellCheckAll", u"|", u"TQELActionSpellCheckClear"});
  g = AddRibbonGroup(review, u"Tracking");
  AddRibbonButtons(AList, g->GetLargeButtons(),
                   {u"TQELActionRevTrackChanges", u"TQELActionRevShowMarkup", u"TQELActionRevReviewingPane"});
  g = AddRibbonGroup(review, u"Changes");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionRevAccept", u"TQELActionRevReject"});
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionRevPrevious", u"TQELActionRevNext", u"|", u"TQELActionRevAcceptAll",
                    u"TQELActionRevRejectAll"});
  g = AddRibbonGroup(review, u"Protect");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionEncrypt"});

  TQELRibbonPage* view = AddPage(ARibbon, u"View");
  g = AddRibbonGroup(view, u"Views");
  AddRibbonButtons(AList, g->GetLargeButtons(),
                   {u"TQELActionLayoutPrint", u"TQELActionLayoutWeb", u"TQELActionPrintPreview"});
  g = AddRibbonGroup(view, u"Show");
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionShowRuler", u"|", u"TQELActionShowMargins", u"|", u"TQELActionShowDocStructure"});
  g = AddRibbonGroup(view, u"Zoom");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionZoom", u"TQELActionZoom100"});
  g = AddRibbonGroup(view, u"Macros");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionMacroRecord", u"TQELActionMacroPlay"});
  g = AddRibbonGroup(view, u"Settings");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionOptions"});

  ARibbon.SetSelectedPageIndex(1);
}

// A menu item that executes an action without taking its change notice
// (an action has one receiver, the ribbon button that shows it); the
// main loop copies the action's checked and enabled states.
struct TMenuBinding {
  TMenuItem* Item;
  TAction* Action;
};

// One row of the menu bar's table: a top menu (no action), an item (a
// caption with "&" marking its letter, the action's class or a host
// action's name, a Ctrl+letter shortcut or 0) or a separator ("-").
struct TMenuEntry {
  const char16_t* Caption;
  const char16_t* Action;
  char CtrlKey;
};

const std::vector<std::vector<TMenuEntry>> kMenus = {
    {{u"&File", nullptr, 0},
     {u"&Open...", u"TQELActionFileOpen", 'O'},
     {u"&Save", u"AppSave", 'S'},
     {u"Save &As...", u"AppSaveAs", 0},
     {u"-", nullptr, 0},
     {u"&Print", u"TQELActionPrint", 'P'},
     {u"Print Pre&view...", u"TQELActionPrintPreview", 0},
     {u"Page Set&up...", u"TQELActionPageSetup", 0},
     {u"-", nullptr, 0},
     {u"&Encrypt Document...", u"TQELActionEncrypt", 0},
     {u"-", nullptr, 0},
     {u"E&xit", u"AppExit", 0}},
    {{u"&Edit", nullptr, 0},
     {u"Cu&t", u"TQELActionEditCut", 0},
     {u"&Copy", u"TQELActionEditCopy", 0},
     {u"&Paste", u"TQELActionEditPaste", 0},
     {u"Paste &Special...", u"TQELActionEditPasteSpecial", 0},
     {u"-", nullptr, 0},
     {u"&Find...", u"TQELActionFind", 'F'},
     {u"Find &Next", u"TQELActionFindNext", 0},
     {u"&Replace...", u"TQELActionReplace", 'H'}},
    {{u"&Insert", nullptr, 0},
     {u"&Table...", u"TQELActionInsertTable", 0},
     {u"&Picture...", u"TQELActionInsertPicture", 0},
     {u"Te&xt Box", u"TQELActionTextBox", 0},
     {u"-", nullptr, 0},
     {u"&Hyperlink...", u"TQELActionHyperlink", 'K'},
     {u"&Bookmarks...", u"TQELActionBookmarks", 0}},
    {{u"F&ormat", nullptr, 0},
     {u"&Font...", u"TQELActionFontProps", 0},
     {u"&Paragraph...", u"TQELActionParagraphProps", 0},
     {u"&Borders and Shading...", u"TQELActionBorders", 0},
     {u"&Tabs...", u"TQELActionTabs", 0},
     {u"St&yles...", u"TQELActionStyles", 0},
     {u"Font &Color...", u"TQELActionFontColorDialog", 0},
     {u"Paragraph Co&lor...", u"TQELActionParaColorDialog", 0},
     {u"-", nullptr, 0},
     {u"Bol&d", u"TQELActionFontBold", 0},
     {u"&Italic", u"TQELActionFontItalic", 0},
     {u"&Strike Through", u"TQELActionFontStrikeThrough", 0},
     {u"-", nullptr, 0},
     {u"Align L&eft", u"TQELActionParaAlignLeft", 0},
     {u"Ce&nter", u"TQELActionParaAlignCenter", 0},
     {u"Align &Right", u"TQELActionParaAlignRight", 0},
     {u"&Justify", u"TQELActionParaAlignJustify", 0}},
    {{u"&Review", nullptr, 0},
     {u"&Spell Check...", u"TQELActionSpellCheck", 0},
     {u"Spell Check &All", u"TQELActionSpellCheckAll", 0},
     {u"&Clear Spell Check", u"TQELActionSpellCheckClear", 0},
     {u"-", nullptr, 0},
     {u"&Track Changes", u"TQELActionRevTrackChanges", 0},
     {u"Reviewing &Pane", u"TQELActionRevReviewingPane", 0},
     {u"Acc&ept All", u"TQELActionRevAcceptAll", 0},
     {u"Re&ject All", u"TQELActionRevRejectAll", 0}},
    {{u"&View", nullptr, 0},
     {u"Print &Layout", u"TQELActionLayoutPrint", 0},
     {u"&Web Layout", u"TQELActionLayoutWeb", 0},
     {u"-", nullptr, 0},
     {u"&Ruler", u"TQELActionShowRuler", 0},
     {u"&Margins", u"TQELActionShowMargins", 0},
     {u"&Document Structure", u"TQELActionShowDocStructure", 0},
     {u"-", nullptr, 0},
     {u"&Zoom 100%", u"TQELActionZoom100", 0},
     {u"&Options...", u"TQELActionOptions", 0}},
};

class TMenuBuilder {
 public:
  TMenuBuilder(TComponent* AOwner, TQELActionList& AList) : FOwner(AOwner), FList(AList) {}

  // An action of the host, named in the table.
  void SetHostAction(const std::u16string& AName, TAction* AAction) { FHost.emplace_back(AName, AAction); }
  // The menus of the table: each list is a top menu (its first entry)
  // and its items.
  void Build(TMenuItem* ABar, const std::vector<std::vector<TMenuEntry>>& AMenus)
  {
    for (const std::vector<TMenuEntry>& menu : AMenus) {
      TMenuItem* top = AddItem(FOwner, ABar, menu.front().Caption);
      for (size_t i = 1; i < menu.size(); ++i) Add(top, menu[i]);
    }
  }
  void Sync()
  {
    for (const TMenuBinding& b : FBindings) {
      b.Item->SetChecked(b.Action->Checked());
      b.Item->SetEnabled(b.Action->Enabled());
    }
  }
  const std::vector<TMenuBinding>& Bindings() const { return FBindings; }

 private:
  void Add(TMenuItem* AParent, const TMenuEntry& AEntry)
  {
    TMenuItem* it = AddItem(FOwner, AParent, AEntry.Caption);
    if (!AEntry.Action) return;
    TAction* action = nullptr;
    for (const auto& [name, host] : FHost)
      if (name == AEntry.Action) action = host;
    if (!action) action = FindAction(FList, AEntry.Action);
    if (!action) throw QELException(u"qelwriter: no action for the menu item " + std::u16string(AEntry.Caption));
    if (AEntry.CtrlKey) it->SetShortCut(ShortCut(uint16_t(AEntry.CtrlKey), kLinuxCtrl));
    it->OnClick = [action](TObject*) { action->Execute(); };
    FBindings.push_back({it, action});
  }

  TComponent* FOwner;
  TQELActionList& FList;
  std::vector<std::pair<std::u16string, TAction*>> FHost;
  std::vector<TMenuBinding> FBindings;
};

std::string LayoutName(std::u16string AName)
{
  std::u16string out;
  for (char16_t c : AName) {
    if (c == u'&') continue;
    out += c == u' ' ? u'_' : c;
  }
  return U8(out);
}

// The layout a script reads: one line per tab, button (with its tab) and
// menu row, in screen pixels (the form is at the top-left corner of the
// screen).
void WriteLayout(const std::string& APath, TForm& AForm, TQELRibbon& ARibbon, TQELMenuBar& ABar)
{
  std::ofstream out(APath);
  AForm.RenderSurface();  // lays the ribbon out
  const TQELLinuxPoint o = ARibbon.ClientToScreen({0, 0});
  auto line = [&](const std::string& AName, const TQELLinuxRect& R, const std::string& ATab = std::string()) {
    out << AName << ' ' << o.X + R.Left << ' ' << o.Y + R.Top << ' ' << o.X + R.Right << ' ' << o.Y + R.Bottom;
    if (!ATab.empty()) out << ' ' << ATab;
    out << '\n';
  };
  TQELRibbonPages* pages = ARibbon.GetPages();
  for (int32_t i = 0; i < pages->GetTabs()->Count(); ++i)
    line("tab:" + LayoutName(pages->GetTabs()->GetItem(i)->GetCaption()), pages->GetTabs()->GetItem(i)->FRect);
  for (int32_t p = 0; p < pages->Count(); ++p) {
    TQELRibbonPage* page = pages->GetItem(p);
    const std::string tab = LayoutName(page->GetCaption());
    for (int32_t g = 0; g < page->GetGroups()->Count(); ++g) {
      TQELRibbonGroup* group = page->GetGroups()->GetItem(g);
      if (group->GetContentButton() && group->GetContentAction())
        line("content:" + U8(group->GetContentAction()->Name()), group->GetContent()->FRect, tab);
      for (TQELRibbonButtons* row : {group->GetLargeButtons(), group->GetSmallButtons()})
        for (int32_t b = 0; b < row->Count(); ++b) {
          TQELRibbonButton* button = row->GetItem(b);
          if (!button->GetAction()) continue;
          const std::string name = U8(button->GetAction()->Name());
          line("button:" + name, button->FRect, tab);
          if (button->GetSplitBtn()) line("split:" + name, button->GetSplitBtn()->FRect, tab);
        }
    }
  }
  // The menu's left rows as it will open: below tab 0, rows of twice the
  // ribbon's row height in a 150-pixel column.
  const TQELLinuxRect tab0 = pages->GetTabs()->Count() > 0 ? pages->GetTabs()->GetItem(0)->FRect : TQELLinuxRect{};
  TQELRibbonAppMenuItems* items = ARibbon.GetApplicationMenu();
  for (int32_t i = 0; i < items->Count(); ++i) {
    const int32_t top = tab0.Bottom + i * 2 * ARibbon.FRowHeight;
    line("appmenu:" + LayoutName(items->GetItem(i)->GetCaption()), {0, top, 150, top + 2 * ARibbon.FRowHeight});
  }
  const TQELLinuxPoint b = ABar.ClientToScreen({0, 0});
  const std::vector<TMenuItem*> top = ABar.TopItems();
  for (size_t i = 0; i < top.size(); ++i) {
    const TQELLinuxRect r = ABar.ItemRect(int32_t(i));
    out << "menu:" << LayoutName(top[i]->GetCaption()) << ' ' << b.X + r.Left << ' ' << b.Y + r.Top << ' '
        << b.X + r.Right << ' ' << b.Y + r.Bottom << '\n';
  }
}

// A shown window's place and its controls, appended to the layout.
void AppendFormLayout(const std::string& APath, TForm& AForm)
{
  std::ofstream out(APath, std::ios::app);
  const std::string form = U8(AForm.Name());
  auto line = [&](const std::string& AName, TQELLinuxControl& C) {
    const TQELLinuxPoint p = C.ClientToScreen({0, 0});
    const int32_t x = AForm.GetLeft() + (&C == &AForm ? 0 : p.X), y = AForm.GetTop() + (&C == &AForm ? 0 : p.Y);
    out << AName << ' ' << x << ' ' << y << ' ' << x + C.GetWidth() << ' ' << y + C.GetHeight() << '\n';
  };
  std::vector<TQELLinuxControl*> stack(AForm.GetChildren().rbegin(), AForm.GetChildren().rend());
  while (!stack.empty()) {
    TQELLinuxControl* c = stack.back();
    stack.pop_back();
    // Named controls also while hidden (shown later by the form itself);
    // buttons by caption only while they show (captions repeat on the
    // pages of a page control).
    if (!c->Name().empty()) line("control:" + form + "." + U8(c->Name()), *c);
    if ((dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) &&
        !c->GetCaption().empty() && c->Showing())
      line("button:" + form + "." + LayoutName(c->GetCaption()), *c);
    for (auto it = c->GetChildren().rbegin(); it != c->GetChildren().rend(); ++it) stack.push_back(*it);
  }
  // The window last: a script that sees it finds its controls above.
  out << "form:" << form << ' ' << AForm.GetLeft() << ' ' << AForm.GetTop() << ' '
      << AForm.GetLeft() + AForm.GetWidth() << ' ' << AForm.GetTop() + AForm.GetHeight() << '\n';
}

// "NAME-printed.pdf" beside APath (in the working folder without one).
std::u16string PrintPath(const std::u16string& APath)
{
  namespace fs = std::filesystem;
  fs::path p(U8(APath.empty() ? u"qelwriter" : APath));
  return U16((p.parent_path() / (p.stem().string() + "-printed.pdf")).string());
}

}  // namespace

int main(int argc, char** argv)
{
  std::string file, savePathArg, layoutPath;
  long exitAfter = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--exit-after" && i + 1 < argc) {
      char* end = nullptr;
      exitAfter = std::strtol(argv[++i], &end, 10);
      if (!end || *end || exitAfter < 0) return Usage();
    } else if (a == "--layout" && i + 1 < argc) {
      layoutPath = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (file.empty()) {
      file = a;
    } else if (savePathArg.empty()) {
      savePathArg = a;
    } else {
      return Usage();
    }
  }
  // Where Save writes; follows the file last opened or saved as.
  std::u16string savePath = U16(savePathArg.empty() ? file : savePathArg);

  QELInstallLinuxBackend();
  int rc = 0;
  try {
    TQELX11Host host;
    host.Install();
    auto form = std::make_unique<TForm>();
    form->SetName(u"QELWriterForm");
    form->SetCaption(u"qelwriter - " + (file.empty() ? std::u16string(u"new document") : U16(file)));
    form->SetBounds(0, 0, 1000, 740);

    // ---- Menu bar and status line (aligned first: the writer takes the rest).
    auto* menu = new TMainMenu(form.get());
    form->SetMenu(menu);
    auto* bar = new TQELMenuBar(form.get());
    bar->SetParent(form.get());
    bar->SetMenu(menu);

    // ---- The ribbon below the menu bar (placed further down, once the
    // actions exist).
    auto* ribbon = new TQELRibbon(form.get());
    ribbon->SetName(u"QELRibbon1");
    ribbon->SetParent(form.get());

    auto* status = new TLabel(form.get());
    status->SetParent(form.get());
    status->SetAlign(alBottom);
    status->SetHeight(20);
    status->SetCaption(file.empty() ? std::u16string(u"New document") : u"Opened " + U16(file));

    auto* writer = new TQELWriter(form.get());
    writer->SetName(u"QELWriter1");
    writer->SetParent(form.get());
    writer->SetAlign(alClient);

    // ---- The action list with all 71 editor actions, linked to the writer.
    auto* actions = new TQELActionList(form.get());
    actions->SetName(u"QELActionList1");
    writer->SetQELActionList(actions);
    std::vector<TComponentClassEntry> classes = QELCommandActionClasses();
    for (const TComponentClassEntry& e : QELDialogActionClasses()) classes.push_back(e);
    for (const TComponentClassEntry& e : classes) {
      TComponent* c = e.Create(form.get());
      c->SetName(e.ClassName.substr(4));
      if (auto* a = dynamic_cast<TAction*>(c)) {
        a->SetActionList(actions);
        a->Loaded();
      }
    }
    // A command that asks for more before it acts says so with "...".
    for (const TComponentClassEntry& e : QELDialogActionClasses()) {
      TAction* a = FindAction(*actions, e.ClassName);
      if (!a) continue;
      const std::u16string n = e.ClassName;
      if (n != u"TQELActionFindNext" && n != u"TQELActionPrint" && n != u"TQELActionZoom100" &&
          n != u"TQELActionShowMargins" && n != u"TQELActionShowRuler" && n != u"TQELActionRevReviewingPane" &&
          n != u"TQELActionShowDocStructure")
        a->SetCaption(a->Caption() + u"...");
    }

    // The spell checker works with the system's dictionaries: the first
    // language found (en_US when there) is the one checked.
    if (TQELSysOptions* options = writer->GetSysOptions()) {
      writer->UpdateOptions();
      TStringList* languages = options->GetSpellLanguages();
      if (options->GetSpellSelectedLanguage().empty() && languages && languages->Count() > 0)
        options->SetSpellSelectedLanguage(languages->IndexOf(u"en_US") >= 0 ? std::u16string(u"en_US")
                                                                            : languages->GetStrings(0));
    }

    // The printer writes a PDF file.
    auto* printer = dynamic_cast<TQELPrinterVcl*>(G_QELPrinter);
    if (printer) {
      printer->SetOutput(TQELPrinterVcl::TOutput::otPDF);
      printer->SetFileName(PrintPath(savePath));
    }

    // ---- Ribbon pages. Tab 0 opens the application menu; the pages the
    // user works with follow, Home selected.
    BuildRibbon(*ribbon, *actions);

    // ---- File commands of the host: Save, Save As, Exit.
    auto showError = [&](const std::u16string& AWhat, const std::exception& AError) {
      const std::u16string text =
          dynamic_cast<const QELException*>(&AError) ? static_cast<const QELException&>(AError).Message()
                                                     : U16(AError.what());
      status->SetCaption(AWhat + u": " + text);
      std::fprintf(stderr, "qelwriter: %s: %s\n", U8(AWhat).c_str(), AError.what());
      MessageDlg(AWhat + u":\n" + text, mtError, TMsgDlgButtons{mbOK});
    };
    auto saveTo = [&](const std::u16string& APath) {
      try {
        writer->SaveToFile(APath);
        savePath = APath;
        if (printer) printer->SetFileName(PrintPath(savePath));
        ribbon->GetApplicationMenu()->AddMRU(APath);
        status->SetCaption(u"Saved " + APath);
        form->SetCaption(u"qelwriter - " + APath);
      } catch (const std::exception& e) {
        showError(u"Not saved: " + APath, e);
      }
    };
    auto* saveAsAction = new TAction(form.get());
    saveAsAction->SetName(u"AppSaveAs");
    saveAsAction->SetCaption(u"Save As...");
    saveAsAction->OnExecute = [&](TObject*) {
      TSaveDialog dialog(form.get());
      dialog.SetName(u"SaveDialog");
      dialog.SetFilter(kSaveFilter);
      dialog.SetDefaultExt(u"docx");
      dialog.SetFileName(savePath);
      dialog.SetOptions(TOpenOptions{ofOverwritePrompt});
      if (dialog.Execute()) saveTo(dialog.GetFileName());
    };
    auto* saveAction = new TAction(form.get());
    saveAction->SetName(u"AppSave");
    saveAction->SetCaption(u"Save");
    saveAction->OnExecute = [&](TObject*) {
      if (savePath.empty())
        saveAsAction->Execute();
      else
        saveTo(savePath);
    };
    auto* exitAction = new TAction(form.get());
    exitAction->SetName(u"AppExit");
    exitAction->SetCaption(u"Exit");
    exitAction->OnExecute = [&](TObject*) { form->Close(); };
    // Exit and closing the window ask first when the document has changes:
    // Yes saves them (the window stays when that fails or the name is not
    // given), No drops them, Cancel keeps the program running.
    bool forceExit = false;
    form->OnCloseQuery = [&](TObject*, bool& ACanClose) {
      if (forceExit || !writer->GetModified()) return;
      const std::u16string name = savePath.empty() ? std::u16string(u"the new document") : savePath;
      switch (MessageDlg(u"Save the changes to " + name + u"?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel})) {
        case mrYes:
          saveAction->Execute();
          ACanClose = !writer->GetModified();
          break;
        case mrNo: break;
        default: ACanClose = false; break;
      }
    };

    // ---- The ribbon's application menu: the file commands and the recent
    // files (a recent file opens in the writer).
    TQELRibbonAppMenuItems* appItems = ribbon->GetApplicationMenu();
    for (TAction* a : {FindAction(*actions, u"TQELActionFileOpen"), saveAction, saveAsAction,
                       FindAction(*actions, u"TQELActionPrint"), FindAction(*actions, u"TQELActionPrintPreview"),
                       FindAction(*actions, u"TQELActionOptions"), exitAction}) {
      TQELRibbonAppMenuItem* item = appItems->Add();
      item->SetAction(a);
      item->SetShowMRU(true);
    }
    auto* openRecent = new TAction(form.get());
    openRecent->SetName(u"AppOpenRecent");
    openRecent->OnExecute = [&](TObject*) {
      const std::u16string path = ribbon->GetMRUString();
      if (path.empty()) return;
      try {
        writer->LoadFromFile(path);
      } catch (const std::exception& e) {
        showError(u"Not opened: " + path, e);
      }
    };
    ribbon->SetMRUAction(openRecent);
    if (!file.empty()) ribbon->GetApplicationMenu()->AddMRU(U16(file));

    // ---- Menus: the file commands, the dialogs and the view switches.
    TMenuBuilder menus(form.get(), *actions);
    menus.SetHostAction(u"AppSave", saveAction);
    menus.SetHostAction(u"AppSaveAs", saveAsAction);
    menus.SetHostAction(u"AppExit", exitAction);
    menus.Build(menu->GetItems(), kMenus);

    if (!layoutPath.empty()) {
      host.OnFormShown = [&](TForm& AForm) {
        if (&AForm != form.get()) AppendFormLayout(layoutPath, AForm);
      };
      host.OnFormHidden = [&](const std::u16string& AName) {
        std::ofstream(layoutPath, std::ios::app) << "closed:" << U8(AName) << '\n';
      };
    }

    // What the user opens (Open, a recent file) becomes the file Save
    // writes; what is printed is reported.
    std::u16string loaded;
    auto followFile = [&] {
      if (writer->GetFilename() == loaded) return;
      loaded = writer->GetFilename();
      savePath = loaded;
      if (printer) printer->SetFileName(PrintPath(savePath));
      ribbon->GetApplicationMenu()->AddMRU(loaded);
      status->SetCaption(u"Opened " + loaded);
      form->SetCaption(u"qelwriter - " + loaded);
    };
    std::vector<std::u16string> printed;
    auto followPrinter = [&] {
      if (!printer || printer->Printing() || printer->GetWrittenFiles() == printed) return;
      printed = printer->GetWrittenFiles();
      if (!printed.empty()) status->SetCaption(u"Printed to " + printed.front());
    };

    if (!file.empty()) {
      writer->LoadFromFile(U16(file));
      loaded = writer->GetFilename();
    }
    // --exit-after ends the program also while a dialog or a menu is open:
    // each nested loop is cancelled in turn, then the window closes.
    const int64_t start = QELLinuxNow();
    host.OnIdle = [&] {
      if (exitAfter < 0 || QELLinuxNow() - start < exitAfter) return;
      for (TForm* f : QELLinuxModalForms())
        if (f->GetModalResult() == mrNone) f->SetModalResult(mrCancel);
      forceExit = true;
      if (form->GetVisible()) form->Close();
    };
    host.ShowForm(*form);
    writer->SetFocus();
    if (!layoutPath.empty()) {
      WriteLayout(layoutPath, *form, *ribbon, *bar);
      // Which actions the list holds and where the menus reach them.
      std::ofstream out(layoutPath, std::ios::app);
      for (int32_t i = 0; i < actions->ActionCount(); ++i) out << "action:" << U8(actions->GetActions(i)->Name()) << '\n';
      for (const TMenuBinding& b : menus.Bindings()) out << "menuaction:" << U8(b.Action->Name()) << '\n';
      for (int32_t i = 0; i < appItems->Count(); ++i)
        if (TAction* a = appItems->GetItem(i)->GetAction()) out << "appaction:" << U8(a->Name()) << '\n';
    }
    while (form->GetVisible()) {
      host.Pump(50);
      menus.Sync();
      followFile();
      followPrinter();
    }
    host.OnIdle = nullptr;
    host.OnFormShown = nullptr;
    host.OnFormHidden = nullptr;
    host.HideForm(*form);
    form.reset();
    QELLinuxProcessMessages();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelwriter: %s\n", e.what());
    rc = 1;
  }
  QELRemoveLinuxBackend();
  return rc;
}
