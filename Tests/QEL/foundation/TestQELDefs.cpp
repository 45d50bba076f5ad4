/*
 * Checks constant tables against the indexes used to read them, and an embedded PNG against real
 * image tools. The hex, border and paper tables are indexed by number or enum value, so a row out
 * of place would give wrong results without an error. The image is written to a temporary file and
 * examined by whichever program is found.
 */
#include "QEL/foundation/QELDefs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "QEL/foundation/QELMetadata.h"
#include "QEL/foundation/QELUtils.h"
#include "TestSupport.h"
#include "OracleSupport.h"

namespace {

TEST(QELDefs, HexTablesAgreeWithEachOther)
{
  // Every two-digit string decodes back to its index through HexCharTable,
  // so the RTF writer's and reader's tables fit together.
  for (int n = 0; n < 256; ++n) {
    const std::string_view s = HexStrs255[size_t(n)];
    // Stops the test here on a wrong length, since the next line reads both characters.
    ASSERT_EQ(s.size(), 2u);
    // For 171 the string is "AB": 10 * 16 + 11 = 171.
    EXPECT_EQ(HexCharTable[size_t(s[0])] * 16 + HexCharTable[size_t(s[1])], n) << s;
  }
  EXPECT_EQ(HexStrs255[0xAB], "AB");
  EXPECT_EQ(HexCharTable['a'], 10);
  // Characters that are not hex digits give 0, the same as '0', so the table alone cannot report
  // bad input.
  EXPECT_EQ(HexCharTable['G'], 0);
  EXPECT_EQ(HexCharTable[' '], 0);
}

TEST(QELDefs, NonPrintableCharMapShowsParagraphMarkAndBlank)
{
  for (int c = 0; c < 128; ++c) {
    // A carriage return shows as a pilcrow and a blank as a middle dot; other codes map to
    // themselves.
    const int expected = c == 13 ? 0xB6 : c == 32 ? 0xB7 : c;
    EXPECT_EQ(NonPrintableCharMap[size_t(c)], expected) << c;
  }
}

TEST(QELDefs, BorderNamesFollowTheSchemaOrder)
{
  // Spot checks along the list: the first plain styles, the first and last
  // art borders and a few in between whose names are easy to get wrong.
  EXPECT_EQ(TST_BorderStr[stbNil], u"Nil");
  EXPECT_EQ(TST_BorderStr[stbThinThickThinLargeGap], u"ThinThickThinLargeGap");
  EXPECT_EQ(TST_BorderStr[stbThreeDEngrave], u"ThreeDEngrave");
  // Pins the number as well as the name: an enum value added or lost earlier in the list would
  // shift it.
  EXPECT_EQ(int(stbApples), 27);
  EXPECT_EQ(TST_BorderStr[stbApples], u"Apples");
  EXPECT_EQ(TST_BorderStr[stbPushPinNote2], u"PushPinNote2");
  EXPECT_EQ(TST_BorderStr[stbStars3d], u"Stars3d");
  EXPECT_EQ(int(stbZigZagStitch), 190);
  EXPECT_EQ(TST_BorderStr[stbZigZagStitch], u"ZigZagStitch");
  for (const auto name : TST_BorderStr) EXPECT_FALSE(name.empty());
}

TEST(QELDefs, PaperRowsAreIndexedBySize)
{
  // Rows are fetched with the enum value as index, so row i must carry size i.
  for (size_t i = 0; i < QELDefPaperSizes.size(); ++i) EXPECT_EQ(size_t(QELDefPaperSizes[i].Size), i);
  EXPECT_EQ(QELDefPaperSizes[apsExcecutive].Name, u"Excecutive");
  EXPECT_EQ(QELDefPaperSizes[apsEnvelopeB5].Name, u"Envelope  B5");
}

TEST(QELMetadata, DummyPngIsAValid200By200Image)
{
  ASSERT_EQ(QEL_DUMMY_PNG_SIZE, 426u);
  // The inner block closes the file, and so flushes it, before another program reads it.
  const std::string path = qeltest::TempDir() + "/dummy.png";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(QEL_DUMMY_PNG), std::streamsize(QEL_DUMMY_PNG_SIZE));
  }
  if (qeltest::HaveProgram("identify")) {
    // Starts at -1 so that it cannot pass for success unless the call sets it.
    int rc = -1;
    const std::string out = qeltest::RunCommand("identify -format '%m %w %h' '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "PNG 200 200");
  } else if (qeltest::HaveProgram(qeltest::DebianPython())) {
    // Decodes the image data and checks size and that every pixel is white.
    const std::string script =
        "import sys,zlib,struct\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
        "w,h=struct.unpack('>II',d[16:24])\n"
        "p=8;idat=b''\n"
        "while p<len(d):\n"
        "  n=struct.unpack('>I',d[p:p+4])[0];t=d[p+4:p+8]\n"
        "  if t==b'IDAT': idat+=d[p+8:p+8+n]\n"
        "  p+=12+n\n"
        "raw=zlib.decompress(idat)\n"
        "print(w,h,len(raw)==h*(1+3*w) and set(raw[1:3*w+1])=={255})\n";
    int rc = -1;
    // The quoted EOF keeps the shell from expanding anything inside the script.
    const std::string out =
        qeltest::RunCommand(qeltest::DebianPython() + " -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "200 200 True\n");
  } else {
    ASSERT_TRUE(qeltest::RequireProgram("identify", "imagemagick"));
  }
}

}  // namespace
