// The spell checker against the hunspell program with the system's en_US
// dictionary: the words it marks and the suggestions it gives equal what
// `hunspell -a -d en_US` answers for the same words, one per line, each
// behind "^" (one hunspell run per test).
#include "QEL/editor/QELSpellCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

// Turns UTF-16 into UTF-8 so that hunspell's input, its answers and the checker's own words are
// all compared as the same bytes.
std::string HsUtf8(const std::u16string& AText)
{
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // A surrogate pair becomes one code point, and the ++i consumes its second unit so that the
    // loop does not encode it again: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size()) c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // U+00FC, for example, gives C3 BC: the upper bits are 3, the lower six are 3C.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// hunspell's verdict on one word: rejected or not, and its suggestions.
struct HsVerdict {
  bool Rejected = false;
  // Stays empty for an accepted word and for a rejected one without proposals; the order is
  // hunspell's and is compared too.
  std::vector<std::string> Suggestions;
};

// One `hunspell -a -d en_US` run over AWords (one per line, behind "^").
// Fails the test when the judge is missing.
std::vector<HsVerdict> HsJudge(const std::vector<std::u16string>& AWords)
{
  std::vector<HsVerdict> out;
  // ADD_FAILURE does not end the test; the empty result does, through the size assertion in each
  // caller.
  if (!qeltest::HaveProgram("hunspell") || qeltest::ReadFile("/usr/share/hunspell/en_US.dic").empty()) {
    ADD_FAILURE() << "the judge is missing: install the Debian packages hunspell and hunspell-en-us";
    return out;
  }
  const std::string dir = qeltest::TempDir();
  std::string input;
  // The "^" makes hunspell take the rest of the line as text, so no word can be read as a
  // pipe-mode command.
  for (const std::u16string& w : AWords) input += "^" + HsUtf8(w) + "\n";
  qeltest::WriteFile(dir + "/words.txt", input);
  int rc = -1;
  const std::string answer =
      qeltest::RunCommand("LC_ALL=C.UTF-8 hunspell -a -i utf-8 -d en_US < '" + dir + "/words.txt'", &rc);
  EXPECT_EQ(rc, 0);
  // A banner line, then per input line one result line and an empty line.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < answer.size()) {
    size_t nl = answer.find('\n', at);
    // A last line without a newline ends at the end of the answer; at then passes the size and the
    // loop stops.
    if (nl == std::string::npos) nl = answer.size();
    lines.push_back(answer.substr(at, nl - at));
    at = nl + 1;
  }
  // Starting at 1 skips the banner. With the empty lines dropped as well, verdict k belongs to
  // word k, as long as hunspell sees each word as a single token.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty()) continue;
    HsVerdict v;
    // "&" is a rejection with suggestions, "#" one without; other marks mean the word was
    // accepted.
    v.Rejected = l[0] == '&' || l[0] == '#';
    const size_t colon = l.find(": ");
    if (l[0] == '&' && colon != std::string::npos) {
      // From "& teh 2 1: the, tea" this keeps "the, tea". The loop cuts "the" at comma 3, goes on
      // at 5, finds no further comma and takes "tea" as the last. Suggestions with a blank inside
      // stay whole.
      std::string rest = l.substr(colon + 2);
      size_t p = 0;
      while (true) {
        const size_t comma = rest.find(", ", p);
        v.Suggestions.push_back(rest.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
        if (comma == std::string::npos) break;
        p = comma + 2;
      }
    }
    out.push_back(v);
  }
  // An ASSERT cannot be used in a function that returns a value, so callers assert the size again
  // before they index.
  EXPECT_EQ(out.size(), AWords.size()) << "one answer per word:\n" << answer;
  return out;
}

class SpellHunspellJudged : public ::testing::Test {
 public:
  TQELSpellChecker Checker{u""};
  void SetUp() override
  {
    Checker.GetSSImpl()->GetDictionaries()->AddAll(u"");
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(Checker.BeginCheck(u"en_US"))
        << "the system dictionary is missing: install the Debian package hunspell-en-us";
  }
};

TEST_F(SpellHunspellJudged, WordVerdictsAndSuggestionsEqualHunspells)
{
  // Each entry must be one token to hunspell, hence "doesn" and "t" apart; an entry giving two
  // answers would shift all later verdicts.
  const std::vector<std::u16string> words = {
      u"the",       u"spelling",  u"Paris",     u"NASA",     u"running",    u"Hello",     u"HELLO",
      u"colour",    u"recieve",   u"teh",       u"Teh",      u"TEH",        u"wrld",      u"definately",
      u"occured",   u"seperate",  u"accomodate", u"untill",  u"goverment",  u"Z\u00FCrich", u"\u03A9mega",
      u"ma\u00F1ana", u"stra\u00DFe", u"caf\u00E9", u"na\u00EFve", u"x",       u"a",         u"I",
      u"i",         u"doesn",     u"t",         u"qwerty",   u"Hellooo",    u"abcdefghijklmnopqrstuvwxyz",
      u"iPhone",    u"McDonald",  u"mcdonald",  u"Xyzzyx",   u"\u043C\u0438\u0440"};
  const std::vector<HsVerdict> judge = HsJudge(words);
  ASSERT_EQ(judge.size(), words.size());
  int32_t rejected = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = HsUtf8(words[i]);
    EXPECT_EQ(!Checker.Check(words[i]), judge[i].Rejected) << w;
    std::vector<std::string> ours;
    // The suggestions are read right after Check, while they still belong to this word.
    for (int32_t k = 0; k < Checker.GetSuggestions()->Count(); ++k)
      ours.push_back(HsUtf8(Checker.GetSuggestions()->GetStrings(k)));
    EXPECT_EQ(ours, judge[i].Suggestions) << w;
    if (judge[i].Rejected) {
      ++rejected;
      TStringList direct;
      // Suggest, called directly, must return true exactly when hunspell proposes something, and
      // fill the caller's list with as many entries.
      EXPECT_EQ(Checker.Suggest(words[i], &direct), !judge[i].Suggestions.empty()) << w;
      EXPECT_EQ(direct.Count(), int32_t(judge[i].Suggestions.size())) << w;
    }
  }
  // Of the 39 words, 11 to 33 must be rejected, so a checker and judge agreeing on one verdict for
  // everything cannot pass.
  EXPECT_GT(rejected, 10) << "the list tests both verdicts";
  EXPECT_LT(rejected, int32_t(words.size()) - 5);
}

TEST_F(SpellHunspellJudged, TheWordsMarkedInADocumentAreTheWordsHunspellRejects)
{
  // Text made of known words between separators that end words: blanks,
  // punctuation, apostrophes, digits, a dash.
  const std::vector<std::vector<std::u16string>> paras = {
      {u"Teh", u"quick", u"brown", u"fox", u"jumpd", u"over", u"lazzy", u"dogs"},
      {u"it", u"s", u"recieved", u"the", u"colour", u"of", u"Z\u00FCrich", u"s", u"na\u00EFve", u"caf\u00E9"},
      {u"Nothing", u"wrong", u"here"},
      {u"abc", u"def", u"seperate", u"well", u"known", u"occured"},
  };
  const char16_t* separators[] = {u" ", u", ", u"'", u" 42 ", u" \u2014 ", u"; ", u"("};
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  std::u16string file;
  std::vector<std::u16string> allWords;
  for (size_t p = 0; p < paras.size(); ++p) {
    if (p) file += u"\r";
    for (size_t w = 0; w < paras[p].size(); ++w) {
      // Adding p starts each paragraph at another separator: paragraph 1 begins "it's 42
      // recieved". The 7 is the length of separators and must change with it.
      if (w) file += separators[(p + w) % 7];
      file += paras[p][w];
      allWords.push_back(paras[p][w]);
    }
    file += u".";
  }
  doc.GetLogParas()->SetFileText(file);
  const std::vector<HsVerdict> judge = HsJudge(allWords);
  ASSERT_EQ(judge.size(), allWords.size());
  std::vector<std::u16string> expected;
  // Rejected words are kept in reading order, repeats included, to match the marked stretches one
  // for one.
  for (size_t i = 0; i < allWords.size(); ++i)
    if (judge[i].Rejected) expected.push_back(allWords[i]);

  ASSERT_TRUE(Checker.BeginCheck(u"en_US"));
  EXPECT_TRUE(Checker.Check(doc.GetLogParas()));
  // The marks and both counts are read after EndCheck, so they have to outlive it.
  Checker.EndCheck();
  // The marked stretches of every paragraph, in order.
  std::vector<std::u16string> marked;
  for (TQELLogPara* p = doc.GetLogParas()->First(); p; p = p->Next()) {
    std::u16string current;
    for (int32_t i = 0; i < p->Count(); ++i) {
      TQELCharRun* r = p->GetItems(i);
      // A run without character properties counts as unmarked.
      const bool m = r->GetCHPX() && r->GetCHPX()->GetMisspelled();
      if (m) {
        // Neighbouring marked runs are joined, since one word may be split over several; the next
        // unmarked run closes the stretch.
        current += r->GetRawText();
      } else if (!current.empty()) {
        marked.push_back(current);
        current.clear();
      }
    }
    // Closes a stretch that reaches the paragraph's end, so that none runs on into the next
    // paragraph.
    if (!current.empty()) marked.push_back(current);
  }
  EXPECT_EQ(marked, expected);
  EXPECT_EQ(Checker.GetErrorCount(), int32_t(expected.size()));
  // Here that is 27 words plus 4 paragraphs, 31 in all.
  EXPECT_EQ(Checker.GetWordCount(), int32_t(allWords.size() + paras.size())) << "each paragraph ends in '.'";
  EXPECT_GE(expected.size(), 6u);
}

}  // namespace
