// The oracle helpers that compare texts: the normalisation rules, the
// TextsMatch predicate and the line diff it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "OracleSupport.h"

namespace {

using qeltest::TextNormalization;

struct NormalizationCase {
  // Printed when a row fails, as all rows share the same EXPECT lines below.
  const char* Name;
  std::string Input;
  std::string Loose;  // with every rule (TextNormalization::All())
  std::string Exact;  // with the default rules (none)
};

TEST(OracleText, NormalizationRules)
{
  // The last column is not simply a copy of the input. Even with no rules, CRLF and a lone CR
  // become LF, one final line end goes, and a byte that is not UTF-8 becomes U+FFFD. So "b\n\n" at
  // the end keeps one of its two line ends. The 0xFF literal is split from "b" because a hex
  // escape would swallow that letter as another digit.
  const NormalizationCase cases[] = {
      {"line ends", "a\r\nb\rc\n", "a\nb\nc", "a\nb\nc"},
      {"byte order mark", "\uFEFFtext", "text", "\uFEFFtext"},
      {"BOM only at the start", "a\uFEFFb", "a\uFEFFb", "a\uFEFFb"},
      {"NFC", "cafe\u0301", "caf\u00e9", "cafe\u0301"},
      {"quotes and apostrophes", "\u201cit\u2019s\u201d \u2018x\u2019 \u201ey\u201f \u201a\u201b",
       "\"it's\" 'x' \"y\" ''", "\u201cit\u2019s\u201d \u2018x\u2019 \u201ey\u201f \u201a\u201b"},
      {"dashes and minus", "a\u2013b\u2014c\u2212d\u2010e\u2011f", "a-b-c-d-e-f", "a\u2013b\u2014c\u2212d\u2010e\u2011f"},
      {"form feed, NBSP, narrow NBSP", "\fpage\u00a0two\u202fend", "page two end", "\fpage\u00a0two\u202fend"},
      {"blank runs and trimming", "  a \t  b  \n\tc\t", "a b\nc", "  a \t  b  \n\tc\t"},
      {"empty lines", "a\n\n  \n\nb\n\n", "a\nb", "a\n\n  \n\nb\n"},
      {"guillemets stay", "\u00abx\u00bb", "\u00abx\u00bb", "\u00abx\u00bb"},
      {"invalid UTF-8", std::string("a\xff") + "b", "a\uFFFDb", "a\uFFFDb"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qeltest::NormalizeText(c.Input, TextNormalization::All()), c.Loose) << c.Name;
    EXPECT_EQ(qeltest::NormalizeText(c.Input), c.Exact) << c.Name;
    // The default argument and Exact() must stay the same set of rules.
    EXPECT_EQ(qeltest::NormalizeText(c.Input, TextNormalization::Exact()), c.Exact) << c.Name;
  }
  // Each rule on its own.
  TextNormalization onlyTrim = TextNormalization::Exact();
  onlyTrim.TrimLines = true;
  // Trimming alone keeps the double blank inside the line and the empty line between the two.
  EXPECT_EQ(qeltest::NormalizeText("  a  b  \n\n c ", onlyTrim), "a  b\n\nc");
  TextNormalization onlyCollapse = TextNormalization::Exact();
  onlyCollapse.CollapseSpaces = true;
  // Collapsing alone shrinks the blanks at the edges to one space but does not remove them.
  EXPECT_EQ(qeltest::NormalizeText("  a \t b  ", onlyCollapse), " a b ");
  // Line ends are normalised with no rule set, so the description still names them.
  EXPECT_EQ(TextNormalization().Describe(), "line ends only");
  EXPECT_NE(TextNormalization::All().Describe().find("NFC"), std::string::npos);
}

TEST(OracleText, TextsMatchShowsTheRulesAndADiff)
{
  // Four differences vanish together here: the curly apostrophe, the double blank, the empty line
  // and the last line end.
  EXPECT_TRUE(qeltest::TextsMatch("It\u2019s  here\n\nnow", "It's here\nnow\n", TextNormalization::All()));
  EXPECT_FALSE(qeltest::TextsMatch("It\u2019s here", "It's here"));
  EXPECT_TRUE(qeltest::TextsMatch("It\u2019s here", "It's here", {.AsciiPunctuation = true}));
  // The collapse rule changes nothing in these texts; it is set so that the message has a rule to
  // name.
  const auto r = qeltest::TextsMatch("one\ntwo\nthree\n", "one\n2\nthree\n", {.CollapseSpaces = true});
  ASSERT_FALSE(r);
  const std::string m = r.message();
  EXPECT_NE(m.find("collapse blanks"), std::string::npos) << m;
  EXPECT_NE(m.find("- two\n+ 2\n"), std::string::npos) << m;
  EXPECT_FALSE(qeltest::TextsMatch("a  b", "a b"));
  EXPECT_TRUE(qeltest::TextsMatch("a\r\nb\r\n", "a\nb"));
  // An empty last line is a difference the diff shows.
  const auto last = qeltest::TextsMatch("a\n", "a\n\n");
  // One final line end is dropped from each text, which leaves "a" against "a" plus an empty line.
  // That line prints as a plus sign and a blank with nothing after it.
  ASSERT_FALSE(last);
  EXPECT_NE(std::string(last.message()).find("\n+ "), std::string::npos) << last.message();
}

// List labels go from the judge's side only: a label in our own text is a
// difference.
TEST(OracleText, ListLabelsDropFromTheJudgesSideOnly)
{
  // Numbers, letters, roman numerals, bullets and dashes count as labels, and the indent before a
  // label goes too. "1.5 kg" must keep its number.
  EXPECT_EQ(qeltest::DropListLabels("1.\tOne\n  a) two\n\u2022 three\niv. four\n- five\nplain\n1.5 kg\n"),
            "One\ntwo\nthree\nfour\nfive\nplain\n1.5 kg\n");
  const std::string judge = "\uFEFF1.\tOne\n\u2022\tTwo\n", ours = "One\nTwo\n";
  // The byte order mark stands before the first label, so this also checks that the mark does not
  // hide the label.
  EXPECT_TRUE(qeltest::TextsMatch(judge, ours, {.DropBom = true, .DropListLabelsFrom = qeltest::TextSide::Expected}));
  EXPECT_TRUE(qeltest::TextsMatch(ours, judge, {.DropBom = true, .DropListLabelsFrom = qeltest::TextSide::Actual}));
  // The side means the argument's position, not who made the text: here the labels are in the
  // second argument, so dropping from the first does not help.
  EXPECT_FALSE(qeltest::TextsMatch(ours, judge, {.DropBom = true, .DropListLabelsFrom = qeltest::TextSide::Expected}));
  EXPECT_FALSE(qeltest::TextsMatch("One\n", "1. One\n", {.DropListLabelsFrom = qeltest::TextSide::Expected}));
  // A number the other side has as text is no label.
  EXPECT_TRUE(qeltest::TextsMatch("1. Typed\n\u2022\tItem\n", "1. Typed\nItem\n",
                                  {.DropListLabelsFrom = qeltest::TextSide::Expected}));
  // Neither the typed "1. Typed" nor the bare "Typed" equals "2. Typed", so a wrong number is
  // still caught.
  EXPECT_FALSE(qeltest::TextsMatch("1. Typed\n", "2. Typed\n", {.DropListLabelsFrom = qeltest::TextSide::Expected}));
}

TEST(OracleText, LineDiffHunksAndContext)
{
  EXPECT_EQ(qeltest::LineDiff("a\nb\n", "a\nb"), "");
  std::string expected, actual;
  for (int i = 1; i <= 20; ++i) {
    expected += "line " + std::to_string(i) + "\n";
    if (i != 5 && i != 15) actual += "line " + std::to_string(i) + "\n";
    if (i == 15) actual += "LINE 15\n";
  }
  actual += "extra\n";
  EXPECT_EQ(qeltest::LineDiff(expected, actual, 1),
            "@@ expected line 4, actual line 4 @@\n"
            "  line 4\n"
            "- line 5\n"
            "  line 6\n"
            "@@ expected line 14, actual line 13 @@\n"
            "  line 14\n"
            "- line 15\n"
            "+ LINE 15\n"
            "  line 16\n"
            "@@ expected line 20, actual line 19 @@\n"
            "  line 20\n"
            "+ extra\n");
  // Invisible differences are made visible.
  EXPECT_EQ(qeltest::LineDiff("x\n", "x \n\ty\x01\n", 0), "@@ expected line 1, actual line 1 @@\n- x\n+ x\\s\n+ \\ty\\x01\n");
}

TEST(OracleText, LineDiffIsCapped)
{
  std::string expected, actual;
  for (int i = 0; i < 5000; ++i) {
    expected += "e" + std::to_string(i) + "\n";
    actual += "a" + std::to_string(i) + "\n";
  }
  // No line is common, so there are 5000 removals and 5000 additions. The limit of 20 covers the
  // hunk header and 19 changes, which leaves 10000 - 19 = 9981 for the closing note, the 21st
  // line.
  const std::string diff = qeltest::LineDiff(expected, actual, 3, 20);
  EXPECT_EQ(std::count(diff.begin(), diff.end(), '\n'), 21) << diff;
  EXPECT_NE(diff.find("... and 9981 more changed lines"), std::string::npos) << diff;
  // A line far too long for a message is cut.
  const std::string longDiff = qeltest::LineDiff(std::string(100000, 'x'), "y");
  EXPECT_LT(longDiff.size(), 1000u);
}

}  // namespace
