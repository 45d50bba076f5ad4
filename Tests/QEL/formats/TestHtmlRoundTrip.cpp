// Text through our HTML writer and reader: every script, every space and
// tab, empty paragraphs and line breaks come back character for character,
// and so does the text of pages in every encoding case a browser decides
// (byte-order mark, meta label, guess). A random sweep drives both with
// texts nobody wrote down.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "HtmlRoundTripCases.h"
#include "TestSupport.h"

namespace {

using qeltest::HrtParas;

TEST(HtmlRoundTrip, TextComesBackCharacterForCharacter)
{
  for (const qeltest::HrtCase& c : qeltest::HrtTextCases()) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    qeltest::HrtBuild(doc, c.Paras);
    const std::string page = qeltest::HrtWrite(doc);
    EXPECT_EQ(qeltest::HrtRead(page), c.Paras) << page;
  }
}

TEST(HtmlRoundTrip, PagesOfEveryEncodingComeBackThroughOurPages)
{
  for (const qeltest::HrtPage& p : qeltest::HrtEncodingPages()) {
    SCOPED_TRACE(p.Name);
    const HrtParas read = qeltest::HrtRead(p.Bytes);
    ASSERT_EQ(read, p.Text);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    qeltest::HrtBuild(doc, read);
    EXPECT_EQ(qeltest::HrtRead(qeltest::HrtWrite(doc)), read);
  }
}

// Random paragraphs of many scripts, blanks, tabs, line breaks, markup
// characters and entity look-alikes: written and read back unchanged.
TEST(HtmlRoundTrip, RandomTextsComeBackUnchanged)
{
  std::mt19937 rng(73);
  for (int round = 0; round < 300; ++round) {
    const HrtParas paras = qeltest::HrtRandomParas(rng);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    qeltest::HrtBuild(doc, paras);
    const std::string page = qeltest::HrtWrite(doc);
    const HrtParas back = qeltest::HrtRead(page);
    ASSERT_EQ(back, paras) << "round " << round << "\n" << page;
  }
}

}  // namespace
