/*
 * Keeps one process-wide registry of palette pages and action categories, and exposes it both as
 * name lists and as a flat table of pointers. The two register functions lock the store, let
 * RegAdd append the entries that are new to their group, and pass the classes that still need a
 * factory on to the platform. Table entries point into strings the store owns, so strings, entry
 * lists and table have to change together under the lock. QELWriterVclRegistration fills the
 * registry on its first call and again after a clear.
 */
#include "QEL/editorui/QELWriterVclReg.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "QEL/editor/QELWriterVcl.h"
#include "QEL/editorui/QELActions.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "QEL/editorui/QELRibbonReg.h"
#include "QEL/editorui/QELStdComponentsVcl.h"

namespace {

struct TRegStore {
  // Recursive because QELWriterVclRegistration holds it while the registration routines call
  // QELRegisterPalette and QELRegisterActionClasses, which lock it again on the same thread.
  std::recursive_mutex Lock;
  // Strings live in a deque so that the table's pointers stay valid.
  std::deque<std::u16string> Strings;
  std::vector<TQELRegEntry> Pages;
  std::vector<TQELRegEntry> Actions;
  // Holds raw data pointers into Pages and Actions, so it is stale after either vector changes
  // until RegRefreshTable runs.
  TQELRegTable Table{0, nullptr, 0, nullptr};
  bool Registered = false;
};

TRegStore& RegStore()
{
  // Constructed on first use, so a caller running during static initialisation still finds a
  // complete store.
  static TRegStore store;
  return store;
}

// Interns the text: equal strings share one stored copy, so the returned pointer lasts until
// QELRegistrationClear empties the store. The search is linear, and the caller must hold the lock.
const char16_t* RegKeep(TRegStore& AStore, const std::u16string& AText)
{
  for (const std::u16string& s : AStore.Strings)
    if (s == AText) return s.c_str();
  AStore.Strings.push_back(AText);
  return AStore.Strings.back().c_str();
}

void RegRefreshTable(TRegStore& AStore)
{
  AStore.Table = {int32_t(AStore.Pages.size()), AStore.Pages.data(), int32_t(AStore.Actions.size()),
                  AStore.Actions.data()};
}

// Adds the entries not yet listed in AGroup; returns the factories of the
// added ones whose class name nobody made creatable yet.
std::vector<TComponentClassEntry> RegAdd(std::vector<TQELRegEntry>& AList, const std::u16string& AGroup,
                                         const std::vector<TComponentClassEntry>& AClasses)
{
  TRegStore& store = RegStore();
  std::vector<TComponentClassEntry> creatable;
  for (const TComponentClassEntry& e : AClasses) {
    // Compares text, not pointers, and needs both group and class to match: the same class may
    // appear under two pages but only once on each.
    const bool listed = std::any_of(AList.begin(), AList.end(), [&](const TQELRegEntry& r) {
      return AGroup == r.Group && e.ClassName == r.ClassName;
    });
    if (listed) continue;
    AList.push_back({RegKeep(store, AGroup), RegKeep(store, e.ClassName)});
    const bool pending = std::any_of(creatable.begin(), creatable.end(),
                                     [&](const TComponentClassEntry& c) { return c.ClassName == e.ClassName; });
    // An entry without a factory is still listed above, but never handed to the platform. A name
    // the platform already knows keeps its existing factory.
    if (e.Create && !pending && !FindComponentClass(e.ClassName)) creatable.push_back(e);
  }
  // The appends may have reallocated the vector, which would leave the table pointing at freed
  // memory.
  RegRefreshTable(store);
  return creatable;
}

std::vector<std::u16string> RegNames(const std::vector<TQELRegEntry>& AList, const std::u16string& AGroup)
{
  std::vector<std::u16string> out;
  // Copies each name, so the result stays usable after the lock is released or the registry is
  // cleared.
  for (const TQELRegEntry& r : AList)
    if (AGroup == r.Group) out.emplace_back(r.ClassName);
  return out;
}

// A class of another layer, listed by name.
TComponentClassEntry RegName(const char16_t* AName) { return {AName, nullptr}; }

}  // namespace

void QELRegisterPalette(const std::u16string& APage, const std::vector<TComponentClassEntry>& AClasses)
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  const std::vector<TComponentClassEntry> creatable = RegAdd(store.Pages, APage, AClasses);
  if (!creatable.empty()) RegisterComponents(APage, creatable);
}

void QELRegisterActionClasses(const std::u16string& ACategory, const std::vector<TComponentClassEntry>& AClasses)
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  const std::vector<TComponentClassEntry> creatable = RegAdd(store.Actions, ACategory, AClasses);
  if (!creatable.empty()) RegisterActions(ACategory, creatable);
}

std::vector<std::u16string> QELRegisteredPalette(const std::u16string& APage)
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  return RegNames(store.Pages, APage);
}

std::vector<std::u16string> QELRegisteredActionClasses(const std::u16string& ACategory)
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  return RegNames(store.Actions, ACategory);
}

std::vector<std::u16string> QELRegisteredPalettePages()
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  std::vector<std::u16string> out;
  // The linear search keeps pages in order of first appearance, which a sorted set would lose.
  for (const TQELRegEntry& r : store.Pages)
    if (std::find(out.begin(), out.end(), r.Group) == out.end()) out.emplace_back(r.Group);
  return out;
}

// Entries and strings go together, since the entries point into the strings. Resetting the flag
// makes the next QELWriterVclRegistration run the registration routines again.
void QELRegistrationClear()
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  store.Pages.clear();
  store.Actions.clear();
  store.Strings.clear();
  store.Registered = false;
  // Sets both counts to zero, so the table no longer refers to the removed entries.
  RegRefreshTable(store);
}

const std::vector<TComponentClassEntry>& QELAllActionClasses()
{
  static const std::vector<TComponentClassEntry> classes = [] {
    std::vector<TComponentClassEntry> all = QELCommandActionClasses();
    const std::vector<TComponentClassEntry>& dialogs = QELDialogActionClasses();
    all.insert(all.end(), dialogs.begin(), dialogs.end());
    // This list decides both order and membership: a class missing from it is left out of the
    // result, even if one of the two sources supplies it. A new action therefore needs its name
    // here too.
    static const char16_t* const order[] = {
        u"TQELActionFileOpen", u"TQELActionFontName", u"TQELActionFontSize", u"TQELActionFontBold",
        u"TQELActionFontItalic", u"TQELActionFontStrikeThrough", u"TQELActionFontUnderline", u"TQELActionFontColor",
        u"TQELActionFontColorDialog", u"TQELActionFontSubscript", u"TQELActionFontSuperscript",
        u"TQELActionFontSizeInc", u"TQELActionFontSizeDec", u"TQELActionEditCopy", u"TQELActionEditCut",
        u"TQELActionEditPaste", u"TQELActionEditPasteSpecial", u"TQELActionParaBullet", u"TQELActionParaNumbering",
        u"TQELActionParaMultilevelList", u"TQELActionParaIndentDec", u"TQELActionParaIndentInc",
        u"TQELActionParaAlignLeft", u"TQELActionParaAlignCenter", u"TQELActionParaAlignRight",
        u"TQELActionParaAlignJustify", u"TQELActionParaLineSpacing", u"TQELActionParaColorDialog",
        u"TQELActionParaColor", u"TQELActionFind", u"TQELActionFindNext", u"TQELActionReplace",
        u"TQELActionInsertTable", u"TQELActionInsertPicture", u"TQELActionBorders", u"TQELActionParagraphProps",
        u"TQELActionStyles", u"TQELActionTabs", u"TQELActionHyperlink", u"TQELActionBookmarks",
        u"TQELActionTextBox", u"TQELActionRevTrackChanges", u"TQELActionRevReviewingPane",
        u"TQELActionRevAcceptAll", u"TQELActionRevAccept", u"TQELActionRevReject", u"TQELActionRevRejectAll",
        u"TQELActionRevShowMarkup", u"TQELActionRevNext", u"TQELActionRevPrevious", u"TQELActionShowDocStructure",
        u"TQELActionPrint", u"TQELActionPrintPreview", u"TQELActionOptions", u"TQELActionEncrypt",
        u"TQELActionSpellCheckAll", u"TQELActionSpellCheck", u"TQELActionSpellCheckClear", u"TQELActionPageSetup",
        u"TQELActionPageMargins", u"TQELActionPageOrientation", u"TQELActionPageSize", u"TQELActionLayoutPrint",
        u"TQELActionLayoutWeb", u"TQELActionZoom", u"TQELActionZoom100", u"TQELActionShowMargins",
        u"TQELActionShowRuler", u"TQELActionMacroRecord", u"TQELActionMacroPlay", u"TQELActionFontProps"};
    std::vector<TComponentClassEntry> ordered;
    for (const char16_t* name : order) {
      // Command actions come first in the joined list, so they win if both sources hold the same
      // name. A name found in neither is skipped without error.
      const auto it = std::find_if(all.begin(), all.end(), [&](const TComponentClassEntry& e) { return e.ClassName == name; });
      if (it != all.end()) ordered.push_back(*it);
    }
    return ordered;
  }();
  return classes;
}

namespace QELWriterVclReg {

void Register()
{
  const TComponentClassEntry writer = ComponentClass<TQELWriter>(u"TQELWriter");
  QELRegisterPalette(u"QEL", {RegName(u"TQELReportVcl"), RegName(u"TQELPreviewVcl"), RegName(u"TQELPrintVcl"), writer});
  // Four of these six are already on the page from the call above, so only TVersoVcl and the
  // action list class are appended, giving six entries in all.
  QELRegisterPalette(u"QEL", {RegName(u"TVersoVcl"), RegName(u"TQELReportVcl"), RegName(u"TQELPreviewVcl"),
                              RegName(u"TQELPrintVcl"), writer, QELActionListClass()});
  QELRegisterPalette(u"QEL Controls", {ComponentClass<QELColorPickerVcl::TQELColorPicker>(u"TQELColorPicker"),
                                       ComponentClass<QELStdComponentsVcl::TQELColorPickerDropDown>(u"TQELColorPickerDropDown"),
                                       ComponentClass<QELStdComponentsVcl::TQELColorComboBox>(u"TQELColorComboBox"),
                                       ComponentClass<QELStdComponentsVcl::TQELCellBorderPicker>(u"TQELCellBorderPicker"),
                                       ComponentClass<QELStdComponentsVcl::TQELCellBorderStylePicker>(u"TQELCellBorderStylePicker")});
  QELRegisterActionClasses(u"QEL Actions", QELAllActionClasses());
}

}  // namespace QELWriterVclReg

const TQELRegTable* QELWriterVclRegistration()
{
  TRegStore& store = RegStore();
  std::lock_guard<std::recursive_mutex> guard(store.Lock);
  if (!store.Registered) {
    // Set before the routines run: the recursive lock would let a nested call on this thread
    // through, and the flag stops it from starting registration again.
    store.Registered = true;
    QELWriterVclReg::Register();
    QELRibbonReg::Register();
  }
  // Points at the store's own table, not a snapshot: the address stays the same, while later
  // registrations change the counts and array pointers behind it.
  return &store.Table;
}
