// The two shared libraries as a tool that reads their registration lists
// sees them: each is loaded with dlopen, its exported function answers the
// palette pages and action categories in order, and every action class is
// created by name inside the library with the caption this program's own
// copy of the classes gives it.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Component.h"
#include "QEL/component/VersoRegVcl.h"
#include "QEL/editorui/QELWriterVclReg.h"

namespace {

// The build folder's Src/ next to this program's Tests/.
std::string Rib2LibPath(const std::string& AName)
{
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));           // .../Tests
  dir = dir.substr(0, dir.rfind('/')) + "/Src";  // .../Src
  return dir + "/lib" + AName + ".so";
}

void* Rib2Open(const std::string& AName)
{
  const std::string path = Rib2LibPath(AName);
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(h, nullptr) << "dlopen " << path << ": " << dlerror();
  return h;
}

std::vector<std::u16string> Rib2Group(const TQELRegEntry* AEntries, int32_t ACount, const std::u16string& AGroup)
{
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < ACount; ++i)
    if (AGroup == AEntries[i].Group) out.emplace_back(AEntries[i].ClassName);
  return out;
}

using Rib2RegistrationFn = const TQELRegTable* (*)();
using Rib2FindClassFn = TComponentFactory (*)(const std::u16string&);
using Rib2PaletteFn = const TQELPaletteTable* (*)();
using Rib2RegisterFn = void (*)();

// Names as the C++ ABI spells them: the libraries export the class table
// lookup and the document package's registration routine under these.
constexpr const char* kRib2FindClassSymbol =
    "_Z18FindComponentClassRKNSt7__cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEE";
constexpr const char* kRib2VersoRegisterSymbol = "_ZN11VersoRegVcl8RegisterEv";

}  // namespace

TEST(Rib2RegistrationLibs, EditorLibraryListsItsPagesAndCreatesEveryActionByName)
{
  void* lib = Rib2Open("qelwriter_vcl");
  ASSERT_NE(lib, nullptr);
  auto reg = reinterpret_cast<Rib2RegistrationFn>(dlsym(lib, "QELWriterVclRegistration"));
  auto find = reinterpret_cast<Rib2FindClassFn>(dlsym(lib, kRib2FindClassSymbol));
  ASSERT_NE(reg, nullptr) << dlerror();
  ASSERT_NE(find, nullptr) << "the class table lookup is not exported";
  const TQELRegTable* table = reg();
  ASSERT_NE(table, nullptr);
  // In registration order; the four classes registered twice are listed once.
  EXPECT_EQ(Rib2Group(table->Pages, table->PageCount, u"QEL"),
            (std::vector<std::u16string>{u"TQELReportVcl", u"TQELPreviewVcl", u"TQELPrintVcl", u"TQELWriter",
                                         u"TVersoVcl", u"TQELActionList", u"TQELRibbon"}));
  EXPECT_EQ(Rib2Group(table->Pages, table->PageCount, u"QEL Controls"),
            (std::vector<std::u16string>{u"TQELColorPicker", u"TQELColorPickerDropDown", u"TQELColorComboBox",
                                         u"TQELCellBorderPicker", u"TQELCellBorderStylePicker"}));

  // The same lists as this program's own copy of the package, whose order
  // and captions the package's own tests check by name.
  QELRegistrationClear();
  const TQELRegTable* mine = QELWriterVclRegistration();
  const std::vector<std::u16string> actions = Rib2Group(table->Actions, table->ActionCount, u"QEL Actions");
  EXPECT_EQ(actions.size(), 71u);
  EXPECT_EQ(actions, Rib2Group(mine->Actions, mine->ActionCount, u"QEL Actions"));
  EXPECT_EQ(Rib2Group(table->Pages, table->PageCount, u"QEL"), Rib2Group(mine->Pages, mine->PageCount, u"QEL"));
  for (const std::u16string& name : actions) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    TComponentFactory theirs = find(name);
    TComponentFactory ours = FindComponentClass(name);
    ASSERT_TRUE(theirs) << "not creatable by name in the library";
    ASSERT_TRUE(ours);
    TComponent* a = theirs(nullptr);
    TComponent* b = ours(nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(static_cast<TAction*>(a)->Caption().empty());
    EXPECT_EQ(static_cast<TAction*>(a)->Caption(), static_cast<TAction*>(b)->Caption());
    delete a;
    delete b;
  }
  QELRegistrationClear();
}

TEST(Rib2RegistrationLibs, DocumentLibraryListsItsFiveClassesInOrder)
{
  void* lib = Rib2Open("folio_vcl");
  ASSERT_NE(lib, nullptr);
  auto regist = reinterpret_cast<Rib2RegisterFn>(dlsym(lib, kRib2VersoRegisterSymbol));
  auto table = reinterpret_cast<Rib2PaletteFn>(dlsym(lib, "QELGetPaletteTable"));
  ASSERT_NE(regist, nullptr) << "the registration routine is not exported";
  ASSERT_NE(table, nullptr) << dlerror();
  regist();
  regist();  // a second run lists nothing twice
  const TQELPaletteTable* t = table();
  ASSERT_NE(t, nullptr);
  std::vector<std::pair<std::u16string, std::u16string>> got;
  for (int32_t i = 0; i < t->Count; ++i) got.emplace_back(t->Entries[i].Page, t->Entries[i].ClassName);
  EXPECT_EQ(got, (std::vector<std::pair<std::u16string, std::u16string>>{{u"QEL", u"TQELReportVcl"},
                                                                         {u"QEL", u"TQELPreviewVcl"},
                                                                         {u"QEL", u"TQELPrintVcl"},
                                                                         {u"QEL", u"TVersoVcl"},
                                                                         {u"QEL", u"TQELWritePDF"}}));
}
