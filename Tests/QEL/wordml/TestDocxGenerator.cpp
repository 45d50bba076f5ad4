// The generator's checks of a TOML description: the name sums it states
// are recomputed, and classes that dispatch on the additive sum may not
// hold two names of one sum.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestSupport.h"
#include "OracleSupport.h"

namespace {

struct TGenCase {
  // Streamed into a failing check together with the generator's output, so that the case can be
  // told from the others in the loop.
  const char* Label;
  const char* Class;  // the [[class]] table
  int ExitCode;
  const char* Message;  // part of the output, or ""
};

// These keys have to come before the class table: in TOML, a key that follows a table header
// belongs to that table.
const char* kHead =
    "unit = \"T\"\noutput = \"TGen\"\noutdir = \"Tests/QEL/wordml\"\n\n";

// The sums add the character codes of a name: sig is 115 + 105 + 103 = 323, and usb0 is 117 + 115
// + 98 + 48 = 378. Both autoSpaceDE and outlineLvl add up to 1070, which is an error in the
// additive form but valid once the class states hash B.
const TGenCase kCases[] = {
    {"stated sums that hold", R"([[class]]
name = "TCT_Font"
elems = [{child = "sig", class = "TCT_X"}, {child = "pitch", class = "TCT_X"}]
hashes = {sig = 323, pitch = 536}
)", 0, "is valid"},
    {"a stated sum that does not hold", R"([[class]]
name = "TCT_Font"
elems = [{child = "sig", class = "TCT_X"}]
hashes = {sig = 324}
)", 2, "sig sums to 323, not 324"},
    {"an attribute sum that does not hold", R"([[class]]
name = "TCT_FontSig"
attr = [{name = "usb0", kind = "hex"}]
attr_hashes = {usb0 = 377}
)", 2, "usb0 sums to 378, not 377"},
    {"additive collision", R"([[class]]
name = "TCT_PPrBase"
elems = [{child = "autoSpaceDE", class = "TCT_X"}, {child = "outlineLvl", class = "TCT_X"}]
)", 2, "additive hash 1070 shared by autoSpaceDE, outlineLvl"},
    {"the same names in the multiplicative form", R"([[class]]
name = "TCT_PPrBase"
hash = "B"
elems = [{child = "autoSpaceDE", class = "TCT_X"}, {child = "outlineLvl", class = "TCT_X"}]
)", 0, "is valid"},
    {"a sum stated for a name the class lacks", R"([[class]]
name = "TCT_Font"
elems = [{child = "sig", class = "TCT_X"}]
hashes = {gis = 323}
)", 2, "unknown child gis"},
};

}  // namespace

TEST(DocxGenerator, ChecksStatedHashesAndCollisions) {
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string root = qeltest::DataPath("../..");
  const std::string path = qeltest::TempDir() + "/desc.toml";
  for (const TGenCase& c : kCases) {
    {
      // The inner scope closes the file, and so flushes it, before the generator reads it.
      // Truncating removes the description of the previous case.
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << kHead << c.Class;
    }
    // Starts at a code that no case expects.
    int rc = -1;
    // The script path is relative, hence the change to the root. Error output is merged in, so the
    // message is found whichever stream carries it.
    const std::string out = qeltest::RunCommand(
        "cd '" + root + "' && " + qeltest::DebianPython() + " Tools/gen_schema.py --validate '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, c.ExitCode) << c.Label << "\n" << out;
    EXPECT_NE(out.find(c.Message), std::string::npos) << c.Label << "\n" << out;
  }
}

TEST(DocxGenerator, CommittedOutputMatchesTheDescriptions) {
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string root = qeltest::DataPath("../..");
  int rc = -1;
  const std::string out =
      qeltest::RunCommand("cd '" + root + "' && " + qeltest::DebianPython() + " Tools/gen_schema.py --check 2>&1", &rc);
  // The generator's output is shown on failure, since the exit code alone does not say what
  // differs.
  EXPECT_EQ(rc, 0) << out;
}
