// File-name mask matching: wildcards, sets, ranges, case, and the bound on
// work for masks with many stars.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Masks.h"
#include "Platform/Strings.h"

TEST(MatchesMask, Table)
{
  struct Case {
    const char16_t* Text;
    const char16_t* Mask;
    bool Match;
  };
  // Case is ignored beyond ASCII too. In "abcabd" the star must first try "abc" against "abd",
  // fail, and move on to the second "ab". A hyphen last in a set stands for itself, a set without
  // its closing bracket does not match, and "*.*" wants a real dot.
  const Case cases[] = {
      {u"Apple", u"A*", true},
      {u"Apple", u"a*", true},
      {u"apple", u"*E", true},
      {u"Apple", u"B*", false},
      {u"Apple", u"*", true},
      {u"", u"*", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"", u"?", false},
      {u"Apple", u"?pple", true},
      {u"Apple", u"??ple", true},
      {u"Apple", u"?ple", false},
      {u"Apple", u"A*p*e", true},
      {u"Apple", u"A*x*e", false},
      {u"abcabd", u"*abd", true},
      {u"abcab", u"*abd", false},
      {u"cat", u"[bc]at", true},
      {u"rat", u"[bc]at", false},
      {u"rat", u"[!bc]at", true},
      {u"cat", u"[!bc]at", false},
      {u"Mat", u"[a-n]at", true},
      {u"zat", u"[a-n]at", false},
      {u"-at", u"[a-]at", true},
      {u"cat", u"[bc", false},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", true},
      {u"a.b", u"*.*", true},
      {u"ab", u"*.*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.Text, c.Mask), c.Match) << U8(c.Text) << " / " << U8(c.Mask);
}

TEST(MatchesMask, ManyStarsStayQuadraticAtWorst)
{
  // "*a*a*a...b" against "aaaa...": a backtracking matcher would take
  // exponential time; this one finishes at once.
  std::u16string text(5000, u'a');
  std::u16string mask;
  // Makes 400 characters of mask. The final "b" occurs nowhere in the text, so the match can fail
  // only after the stars have been tried.
  for (int i = 0; i < 200; ++i) mask += u"*a";
  mask += u"b";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MatchesMask(text, mask));
  // Text length times mask length is about two million steps, so five seconds leaves ample room on
  // a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
