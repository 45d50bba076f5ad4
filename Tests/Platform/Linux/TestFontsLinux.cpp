// Font listing of the Linux platform layer, judged by fc-list.
#include "Platform/Linux/Fonts_Linux.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Compares the listed font families with those fc-list prints. FcListFamilies turns that output
// into a set, and the test adds each Windows name whose metric twin is installed before requiring
// equality. A family too many therefore fails just as a missing one does.
std::set<std::u16string> FcListFamilies()
{
  std::set<std::u16string> out;
  const std::string text = qeltest::RunCommand("fc-list : family");
  std::string name;
  auto flush = [&] {
    if (!name.empty()) out.insert(U16(name));
    name.clear();
  };
  // The loop undoes the escaping, so "A\-B,C" yields "A-B" and "C"; an escaped comma stays in its
  // name.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      name.push_back(text[++i]);  // fc-list escapes '-', ':', ',' and '\'
    } else if (c == ',' || c == '\n') {
      flush();
    } else {
      name.push_back(c);
    }
  }
  // Keeps a last name that no newline ends.
  flush();
  return out;
}

TEST(FontsLinux, ListsTheFamiliesFontconfigKnowsPlusWindowsTwins)
{
  ASSERT_TRUE(qeltest::HaveProgram("fc-list")) << "fc-list is missing: install the Debian package fontconfig";
  TStringList list;
  list.Add(u"Existing");
  QELLinuxGetAvailableFonts(list);
  ASSERT_GT(list.Count(), 1);
  EXPECT_EQ(list[0], u"Existing");  // the hook adds, it does not clear

  std::set<std::u16string> ours;
  // Starts at 1 to skip the entry added beforehand; a failed insert reveals a duplicate.
  for (int32_t i = 1; i < list.Count(); ++i) EXPECT_TRUE(ours.insert(list[i]).second) << U8(list[i]) << " twice";
  const std::set<std::u16string> fc = FcListFamilies();
  const std::pair<const char16_t*, const char16_t*> twins[] = {
      {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"},
      {u"Courier New", u"Liberation Mono"},      {u"Calibri", u"Carlito"},
      {u"Calibri Light", u"Carlito"},            {u"Cambria", u"Caladea"},
  };
  std::set<std::u16string> expected = fc;
  for (const auto& [alias, twin] : twins)
    if (fc.count(twin)) expected.insert(alias);
  EXPECT_EQ(ours, expected);
}

}  // namespace
