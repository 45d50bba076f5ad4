// Paper sizes of the Linux platform layer: libpaper's names and its
// PAPERSIZE / papersize-file rules.
#include "Platform/Linux/Paper_Linux.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

TEST(PaperLinux, NamesAndFallbacks)
{
  double w = 0, h = 0;
  struct {
    const char16_t* Name;
    double W, H;
  } names[] = {{u"a4", 210, 297}, {u"Letter", 215.9, 279.4}, {u" legal ", 215.9, 355.6}, {u"A5", 148, 210}};
  for (const auto& n : names) {
    ASSERT_TRUE(QELLinuxPaperSizeByName(n.Name, w, h)) << U8(n.Name);
    EXPECT_DOUBLE_EQ(w, n.W);
    EXPECT_DOUBLE_EQ(h, n.H);
  }
  EXPECT_FALSE(QELLinuxPaperSizeByName(u"napkin", w, h));

  const std::string dir = qeltest::TempDir();
  const std::string file = dir + "/papersize";
  std::ofstream(file) << "# comment\n\n  letter\na4\n";
  const std::string junk = dir + "/junk";
  std::ofstream(junk) << "napkin\n";

  struct {
    const char16_t* Env;
    std::string File;
    double W, H;
  } cases[] = {
      {u"legal", file, 215.9, 355.6},              // the variable first
      {u"", file, 215.9, 279.4},                   // then the file's first name
      {u"napkin", file, 215.9, 279.4},             // an unknown variable is passed over
      {u"", dir + "/missing", 210, 297},           // else A4
      {u"", junk, 210, 297},
  };
  for (const auto& c : cases) {
    w = h = 0;
    QELLinuxSystemPaperSize(c.Env, U16(c.File), w, h);
    EXPECT_DOUBLE_EQ(w, c.W) << U8(c.Env) << " " << c.File;
    EXPECT_DOUBLE_EQ(h, c.H);
  }
}

}  // namespace
