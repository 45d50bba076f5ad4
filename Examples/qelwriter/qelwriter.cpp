// qelwriter: the word-processor control in a window.
//
//   qelwriter FILE [SAVE-PATH] [--exit-after MS] [--layout OUT]
//
// Opens FILE in a writer on a form shown by the X11 host ($DISPLAY): a
// menu bar (File, Edit, Format) and the ribbon (pages Home, Insert, Page
// Layout, Review and View) above the writer, both bound to the editor
// actions, and a status line below. File > Save (Ctrl+S) writes the
// document to SAVE-PATH (default: FILE) in the format its extension names;
// there are no file dialogs in this host. Closing the window or File > Exit
// quits. The ribbon's tab "File" opens the application menu: Save (as
// File > Save), Exit, and the recent files (FILE first), one of which opens
// that file. --exit-after quits on its own after that many milliseconds (for
// scripted runs). --layout writes, once the window shows, the screen
// rectangle of each ribbon tab and button and of the application menu's
// rows ("name left top right bottom" per line), so that scripts can click
// them by name.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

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
#include "QEL/editorui/QELRibbon.h"
#include "QEL/windows/QELPlatform_Linux.h"

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: qelwriter FILE [SAVE-PATH] [--exit-after MS] [--layout OUT]\n");
  return 2;
}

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

TMenuItem* AddActionItem(TQELActionList& AList, TComponent* AOwner, TMenuItem* AParent,
                         const std::u16string& AClassName)
{
  TAction* a = FindAction(AList, AClassName);
  if (!a) return nullptr;
  TMenuItem* it = AddItem(AOwner, AParent, a->Caption());
  it->SetAction(a);
  return it;
}

// One ribbon button per entry: an action class (its caption and state
// come from the action), "|" a break to the next small row, "!" a
// separator line. The style follows what the action is: a choice list
// opens its menu, the font name and size are combo boxes, a colour opens
// the colour picker.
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
    if (!a) continue;
    TQELRibbonButton* b = AButtons->Add(a->Caption(), -1, a);
    if (e == u"TQELActionFontName") {
      b->SetStyle(arbsFontComboBox);
      b->SetComboWidth(18);
    } else if (e == u"TQELActionFontSize") {
      b->SetStyle(arbsComboBox);
      b->SetComboWidth(5);
      TStringList sizes;
      for (const char16_t* sz : {u"8", u"9", u"10", u"10.5", u"11", u"12", u"14", u"16", u"18", u"20", u"24", u"28",
                                 u"36", u"48", u"72"})
        sizes.Add(sz);
      b->SetComboItems(&sizes);
    } else if (e == u"TQELActionFontColor" || e == u"TQELActionParaColor") {
      b->SetStyle(arbsSplitThemeColors);
    } else if (dynamic_cast<TQELActionCmdPopup*>(a)) {
      b->SetStyle(arbsDropDown);
    }
  }
}

TQELRibbonGroup* AddRibbonGroup(TQELRibbonPage* APage, const std::u16string& ACaption)
{
  TQELRibbonGroup* g = APage->GetGroups()->Add();
  g->SetCaption(ACaption);
  return g;
}

void BuildRibbon(TQELRibbon& ARibbon, TQELActionList& AList)
{
  ARibbon.SetQELActions(&AList);
  TQELRibbonPages* pages = ARibbon.GetPages();
  pages->Add()->SetCaption(u"File");

  TQELRibbonPage* home = pages->Add();
  home->SetCaption(u"Home");
  TQELRibbonGroup* g = AddRibbonGroup(home, u"Clipboard");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionEditPaste"});
  AddRibbonButtons(AList, g->GetSmallButtons(), {u"TQELActionEditCut", u"|", u"TQELActionEditCopy"});
  g = AddRibbonGroup(home, u"Font");
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionFontName", u"TQELActionFontSize", u"TQELActionFontSizeInc", u"TQELActionFontSizeDec",
                    u"|", u"TQELActionFontBold", u"TQELActionFontItalic", u"TQELActionFontUnderline",
                    u"TQELActionFontStrikeThrough", u"TQELActionFontSubscript", u"TQELActionFontSuperscript", u"!",
                    u"TQELActionFontColor"});
  g = AddRibbonGroup(home, u"Paragraph");
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionParaBullet", u"TQELActionParaNumbering", u"TQELActionParaMultilevelList",
                    u"TQELActionParaIndentDec", u"TQELActionParaIndentInc", u"|", u"TQELActionParaAlignLeft",
                    u"TQELActionParaAlignCenter", u"TQELActionParaAlignRight", u"TQELActionParaAlignJustify", u"!",
                    u"TQELActionParaLineSpacing", u"TQELActionParaColor"});

  TQELRibbonPage* insert = pages->Add();
  insert->SetCaption(u"Insert");
  g = AddRibbonGroup(insert, u"Text");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionTextBox"});

  TQELRibbonPage* layout = pages->Add();
  layout->SetCaption(u"Page Layout");
  g = AddRibbonGroup(layout, u"Page Setup");
  AddRibbonButtons(AList, g->GetLargeButtons(),
                   {u"TQELActionPageMargins", u"TQELActionPageOrientation", u"TQELActionPageSize"});

  TQELRibbonPage* review = pages->Add();
  review->SetCaption(u"Review");
  g = AddRibbonGroup(review, u"Proofing");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionSpellCheckAll", u"TQELActionSpellCheckClear"});
  g = AddRibbonGroup(review, u"Tracking");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionRevTrackChanges", u"TQELActionRevShowMarkup"});
  g = AddRibbonGroup(review, u"Changes");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionRevAccept", u"TQELActionRevReject"});
  AddRibbonButtons(AList, g->GetSmallButtons(),
                   {u"TQELActionRevPrevious", u"|", u"TQELActionRevNext", u"|", u"TQELActionRevAcceptAll"});

  TQELRibbonPage* view = pages->Add();
  view->SetCaption(u"View");
  g = AddRibbonGroup(view, u"Views");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionLayoutPrint", u"TQELActionLayoutWeb"});
  g = AddRibbonGroup(view, u"Zoom");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionZoom"});
  g = AddRibbonGroup(view, u"Macros");
  AddRibbonButtons(AList, g->GetLargeButtons(), {u"TQELActionMacroRecord", u"TQELActionMacroPlay"});

  ARibbon.SetSelectedPageIndex(1);
}

// The layout a script reads: one line per tab, button and menu row, in
// screen pixels (the form is at the top-left corner of the screen).
void WriteLayout(const std::string& APath, TForm& AForm, TQELRibbon& ARibbon)
{
  std::ofstream out(APath);
  AForm.RenderSurface();  // lays the ribbon out
  const TQELLinuxPoint o = ARibbon.ClientToScreen({0, 0});
  auto line = [&](const std::u16string& AName, const TQELLinuxRect& R) {
    std::u16string name = AName;
    for (char16_t& c : name)
      if (c == u' ') c = u'_';
    out << U8(name) << ' ' << o.X + R.Left << ' ' << o.Y + R.Top << ' ' << o.X + R.Right << ' ' << o.Y + R.Bottom
        << '\n';
  };
  TQELRibbonPages* pages = ARibbon.GetPages();
  for (int32_t i = 0; i < pages->GetTabs()->Count(); ++i)
    line(u"tab:" + pages->GetTabs()->GetItem(i)->GetCaption(), pages->GetTabs()->GetItem(i)->FRect);
  TQELRibbonPage* page = ARibbon.GetSelectedPage();
  for (int32_t g = 0; page && g < page->GetGroups()->Count(); ++g) {
    TQELRibbonGroup* group = page->GetGroups()->GetItem(g);
    for (TQELRibbonButtons* row : {group->GetLargeButtons(), group->GetSmallButtons()})
      for (int32_t b = 0; b < row->Count(); ++b) {
        TQELRibbonButton* button = row->GetItem(b);
        if (!button->GetAction()) continue;
        const std::u16string name = button->GetAction()->Name();
        line(u"button:" + name, button->FRect);
        if (button->GetSplitBtn()) line(u"split:" + name, button->GetSplitBtn()->FRect);
      }
  }
  // The menu's left rows as it will open: below tab 0, rows of twice the
  // ribbon's row height in a 150-pixel column.
  const TQELLinuxRect tab0 = pages->GetTabs()->Count() > 0 ? pages->GetTabs()->GetItem(0)->FRect : TQELLinuxRect{};
  TQELRibbonAppMenuItems* items = ARibbon.GetApplicationMenu();
  for (int32_t i = 0; i < items->Count(); ++i) {
    const int32_t top = tab0.Bottom + i * 2 * ARibbon.FRowHeight;
    line(u"appmenu:" + items->GetItem(i)->GetCaption(), {0, top, 150, top + 2 * ARibbon.FRowHeight});
  }
}

}  // namespace

int main(int argc, char** argv)
{
  std::string file, savePath, layoutPath;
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
    } else if (savePath.empty()) {
      savePath = a;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  if (savePath.empty()) savePath = file;

  QELInstallLinuxBackend();
  int rc = 0;
  try {
    TQELX11Host host;
    host.Install();
    auto form = std::make_unique<TForm>();
    form->SetName(u"QELWriterForm");
    form->SetCaption(u"qelwriter - " + U16(file));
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
    status->SetCaption(u"Opened " + U16(file));

    auto* writer = new TQELWriter(form.get());
    writer->SetName(u"QELWriter1");
    writer->SetParent(form.get());
    writer->SetAlign(alClient);

    // ---- The action list with every editor action, linked to the writer.
    auto* actions = new TQELActionList(form.get());
    actions->SetName(u"QELActionList1");
    writer->SetQELActionList(actions);
    for (const TComponentClassEntry& e : QELCommandActionClasses()) {
      TComponent* c = e.Create(form.get());
      c->SetName(e.ClassName.substr(4));
      if (auto* a = dynamic_cast<TAction*>(c)) {
        a->SetActionList(actions);
        a->Loaded();
      }
    }

    // ---- Ribbon pages. Tab 0 opens the application menu; the pages the
    // user works with follow, Home selected.
    BuildRibbon(*ribbon, *actions);

    // ---- Menus.
    TMenuItem* fileMenu = AddItem(form.get(), menu->GetItems(), u"&File");
    // Save and Exit are actions shared by the menu bar and the ribbon's
    // application menu.
    auto* saveAction = new TAction(form.get());
    saveAction->SetName(u"AppSave");
    saveAction->SetCaption(u"Save");
    saveAction->SetShortCut(ShortCut(uint16_t('S'), kLinuxCtrl));
    saveAction->OnExecute = [&](TObject*) {
      try {
        writer->SaveToFile(U16(savePath));
        status->SetCaption(u"Saved " + U16(savePath));
      } catch (const std::exception& e) {
        status->SetCaption(u"Not saved: " + U16(e.what()));
        std::fprintf(stderr, "qelwriter: %s: %s\n", savePath.c_str(), e.what());
      }
    };
    auto* exitAction = new TAction(form.get());
    exitAction->SetName(u"AppExit");
    exitAction->SetCaption(u"Exit");
    exitAction->OnExecute = [&](TObject*) { form->Close(); };
    TMenuItem* save = AddItem(form.get(), fileMenu, u"&Save");
    save->SetShortCut(saveAction->ShortCut());
    save->OnClick = [saveAction](TObject*) { saveAction->Execute(); };
    AddItem(form.get(), fileMenu, u"-");
    TMenuItem* exitItem = AddItem(form.get(), fileMenu, u"E&xit");
    exitItem->OnClick = [exitAction](TObject*) { exitAction->Execute(); };

    // ---- The ribbon's application menu: Save, Exit and the recent files
    // (a recent file opens in the writer).
    TQELRibbonAppMenuItems* appItems = ribbon->GetApplicationMenu();
    TQELRibbonAppMenuItem* appSave = appItems->Add();
    appSave->SetAction(saveAction);
    appSave->SetShowMRU(true);
    TQELRibbonAppMenuItem* appExit = appItems->Add();
    appExit->SetAction(exitAction);
    appExit->SetShowMRU(true);
    auto* openRecent = new TAction(form.get());
    openRecent->SetName(u"AppOpenRecent");
    openRecent->OnExecute = [&](TObject*) {
      const std::u16string path = ribbon->GetMRUString();
      if (path.empty()) return;
      try {
        writer->LoadFromFile(path);
        status->SetCaption(u"Opened " + path);
      } catch (const std::exception& e) {
        status->SetCaption(u"Not opened: " + U16(e.what()));
      }
    };
    ribbon->SetMRUAction(openRecent);
    ribbon->GetApplicationMenu()->AddMRU(U16(file));
    TMenuItem* editMenu = AddItem(form.get(), menu->GetItems(), u"&Edit");
    for (const char16_t* cls : {u"TQELActionEditCut", u"TQELActionEditCopy", u"TQELActionEditPaste"})
      AddActionItem(*actions, form.get(), editMenu, cls);
    TMenuItem* formatMenu = AddItem(form.get(), menu->GetItems(), u"F&ormat");
    for (const char16_t* cls : {u"TQELActionFontBold", u"TQELActionFontItalic", u"TQELActionFontStrikeThrough",
                                u"-", u"TQELActionParaAlignLeft", u"TQELActionParaAlignCenter",
                                u"TQELActionParaAlignRight", u"TQELActionParaAlignJustify", u"-",
                                u"TQELActionFontSizeInc", u"TQELActionFontSizeDec"}) {
      if (std::u16string(cls) == u"-")
        AddItem(form.get(), formatMenu, u"-");
      else
        AddActionItem(*actions, form.get(), formatMenu, cls);
    }

    writer->LoadFromFile(U16(file));
    host.ShowForm(*form);
    writer->SetFocus();
    if (!layoutPath.empty()) WriteLayout(layoutPath, *form, *ribbon);
    const int64_t start = QELLinuxNow();
    while (form->GetVisible()) {
      host.Pump(50);
      if (exitAfter >= 0 && QELLinuxNow() - start >= exitAfter) break;
    }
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
