/*
 * Keeps one process-wide list of page and class name pairs and publishes it as a plain C table.
 * Registration interns the texts, appends the pairs and then refreshes the table; the queries copy
 * names out under the same lock.
 */
#include "QEL/component/VersoRegVcl.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct TPaletteStore {
  // Appending to a deque leaves existing strings in place; a vector could move them, and short
  // texts stored inside the string object would change address.
  std::mutex Lock;
  // Strings live in a deque so that the C table's pointers stay valid.
  std::deque<std::u16string> Strings;
  std::vector<TQELPaletteEntry> Entries;
  TQELPaletteTable Table{0, nullptr};
};

TPaletteStore& PaletteStore()
{
  static TPaletteStore store;
  return store;
}

// Call with the lock held. Equal texts share one copy: Register on an empty store keeps six
// strings for five entries.
const char16_t* PaletteKeep(TPaletteStore& AStore, const std::u16string& AText)
{
  for (const std::u16string& s : AStore.Strings)
    if (s == AText) return s.c_str();
  AStore.Strings.push_back(AText);
  return AStore.Strings.back().c_str();
}

}  // namespace

void QELPaletteRegister(const std::u16string& APage, const std::vector<std::u16string>& AClassNames)
{
  TPaletteStore& store = PaletteStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  for (const std::u16string& name : AClassNames) {
    // Compares text, so a name repeated within AClassNames is also skipped.
    const bool listed = std::any_of(store.Entries.begin(), store.Entries.end(), [&](const TQELPaletteEntry& e) {
      return APage == e.Page && name == e.ClassName;
    });
    if (listed) continue;
    store.Entries.push_back({PaletteKeep(store, APage), PaletteKeep(store, name)});
  }
  // Appending may have reallocated Entries, so the pointer is taken afresh after the loop.
  store.Table = {int32_t(store.Entries.size()), store.Entries.data()};
}

std::vector<std::u16string> QELPaletteClasses(const std::u16string& APage)
{
  TPaletteStore& store = PaletteStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  std::vector<std::u16string> out;
  for (const TQELPaletteEntry& e : store.Entries)
    if (APage == e.Page) out.emplace_back(e.ClassName);
  return out;
}

std::vector<std::u16string> QELPalettePages()
{
  TPaletteStore& store = PaletteStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  std::vector<std::u16string> out;
  for (const TQELPaletteEntry& e : store.Entries)
    if (std::find(out.begin(), out.end(), e.Page) == out.end()) out.emplace_back(e.Page);
  return out;
}

void QELPaletteClear()
{
  TPaletteStore& store = PaletteStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  // Entries point into Strings, so both are emptied together.
  store.Entries.clear();
  store.Strings.clear();
  store.Table = {0, nullptr};
}

const TQELPaletteTable* QELGetPaletteTable() { return &PaletteStore().Table; }

namespace VersoRegVcl {

void Register()
{
  QELPaletteRegister(u"QEL", {u"TQELReportVcl", u"TQELPreviewVcl", u"TQELPrintVcl", u"TVersoVcl", u"TQELWritePDF"});
}

}  // namespace VersoRegVcl
