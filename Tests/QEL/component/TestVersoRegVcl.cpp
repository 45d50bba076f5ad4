// Palette registration of the document package: the five classes on "QEL"
// in order, listed once however often registered, and the same list
// through the exported table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QEL/component/VersoRegVcl.h"

namespace {

TEST(VersoRegVcl, RegisterListsTheFiveClassesOnceInOrder)
{
  QELPaletteClear();
  VersoRegVcl::Register();
  VersoRegVcl::Register();
  const std::vector<std::u16string> expected = {u"TQELReportVcl", u"TQELPreviewVcl", u"TQELPrintVcl", u"TVersoVcl",
                                                u"TQELWritePDF"};
  EXPECT_EQ(QELPaletteClasses(u"QEL"), expected);
  EXPECT_EQ(QELPalettePages(), std::vector<std::u16string>{u"QEL"}) << "nothing on any other page";
  const TQELPaletteTable* table = QELGetPaletteTable();
  ASSERT_EQ(table->Count, 5);
  for (int i = 0; i < table->Count; ++i) {
    EXPECT_EQ(std::u16string(table->Entries[i].Page), u"QEL");
    EXPECT_EQ(std::u16string(table->Entries[i].ClassName), expected[size_t(i)]);
  }
  QELPaletteRegister(u"Other", {u"TVersoVcl"});
  EXPECT_EQ(QELPalettePages(), (std::vector<std::u16string>{u"QEL", u"Other"}));
  QELPaletteClear();
  EXPECT_EQ(QELGetPaletteTable()->Count, 0);
}

}  // namespace
