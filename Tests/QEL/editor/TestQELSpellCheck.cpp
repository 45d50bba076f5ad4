// Spell checking: the dictionary list, the Hunspell back end (opening,
// encodings, hostile words), the word scan with its marks and counts, and
// the editor's spell-check commands. Small dictionaries are written for
// each test, so the results don't depend on the system's word lists.
#include "QEL/editor/QELSpellCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

using qeltest::EditorEngineFixture;

// Widens byte by byte without decoding UTF-8, so it is exact only for ASCII text such as the paths
// used here. The cast to unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
std::u16string SpU16(const std::string& AText)
{
  std::u16string s;
  for (char c : AText) s += char16_t(static_cast<unsigned char>(c));
  return s;
}

// Writes BASE.aff (when AAff is not null) and BASE.dic (bytes as given)
// into AFolder.
void SpWriteDictionary(const std::string& AFolder, const std::string& ABase, const char* AAff,
                       const std::vector<std::string>& AWords)
{
  // With a null AAff no .aff file is made at all, which is different from writing an empty one.
  if (AAff) qeltest::WriteFile(AFolder + "/" + ABase + ".aff", AAff);
  // A Hunspell .dic file starts with a line giving the number of words, so the eight SpWords
  // produce "8" and then one word to a line.
  std::string dic = std::to_string(AWords.size()) + "\n";
  for (const std::string& w : AWords) dic += w + "\n";
  qeltest::WriteFile(AFolder + "/" + ABase + ".dic", dic);
}

// The tests depend on what is missing here as much as on what is listed: "wrld", "helo", "xyz" and
// "t" have to stay out. "don" is present so that "don't" yields one good piece and one bad one.
const std::vector<std::string> SpWords = {"hello", "world", "abc", "def", "don", "ok", "Name", "Address"};

// Per character of APara: '^' misspelt, '.' not, '|' a run that is no text.
std::u16string SpMarks(TQELLogPara* APara)
{
  // The result has one mark for each position in the paragraph, because a run contributes its mark
  // Len() times. An atom shows as '|' whatever its properties say, and a run without character
  // properties counts as unmarked.
  std::u16string s;
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* r = APara->GetItems(i);
    const bool marked = r->GetCHPX() && r->GetCHPX()->GetMisspelled();
    s += std::u16string(size_t(r->Len()), r->IsAtom() ? u'|' : marked ? u'^' : u'.');
  }
  return s;
}

// ---- The dictionary list ----------------------------------------------------------------

TEST(SpellDictionaries, AddAllListsWhatTheFolderHoldsAndAddsAgainOnASecondCall)
{
  const std::string dir = qeltest::TempDir();
  SpWriteDictionary(dir, "en_US", "SET UTF-8\n", SpWords);
  TQELSSDictionaries list;
  list.AddAll(SpU16(dir));
  ASSERT_EQ(list.Count(), 1);
  TQELSSDictionary* d = list.GetItems(0);
  EXPECT_EQ(d->FEnglishName, u"English (USA)");
  EXPECT_EQ(d->FIdName, u"en_US");
  EXPECT_EQ(d->FDictFilename, SpU16(dir) + u"/en_US.dic");
  EXPECT_EQ(d->FAffFilename, SpU16(dir) + u"/en_US.aff");
  EXPECT_TRUE(d->FEnabled);
  EXPECT_EQ(list.GetPath(), SpU16(dir) + u"/");
  // The trailing slash makes no difference to the folder meant. The same dictionary is found again
  // and appended as a second entry, which is why FillStrings gives its name twice below.
  list.AddAll(SpU16(dir) + u"/");
  EXPECT_EQ(list.Count(), 2) << "the list is not cleared";
  TStringList names;
  names.Add(u"kept");
  list.FillStrings(&names);
  EXPECT_EQ(qeltest::StringsOf(names), (std::vector<std::u16string>{u"kept", u"English (USA)", u"English (USA)"}));
}

// en_US is written first, yet en_GB gets index 0. Both the id and the display name must match in
// full and in case, so "en_us" and "English" find nothing, and a path is never taken as a name.
TEST(SpellDictionaries, FindTakesTheIdFirstThenTheDisplayNameAndNothingElse)
{
  const std::string dir = qeltest::TempDir();
  SpWriteDictionary(dir, "en_US", "SET UTF-8\n", SpWords);
  SpWriteDictionary(dir, "en_GB", "SET UTF-8\n", SpWords);
  TQELSSDictionaries list;
  list.AddAll(SpU16(dir));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(0)->FIdName, u"en_GB") << "the table's order, not the folder's";
  EXPECT_EQ(list.Find(u"en_US"), list.GetItems(1));
  EXPECT_EQ(list.Find(u"English (USA)"), list.GetItems(1));
  EXPECT_EQ(list.Find(u"English (British)"), list.GetItems(0));
  for (const char16_t* none : {u"en_us", u"English", u"", u"../en_US", u"/usr/share/hunspell/en_US"})
    EXPECT_EQ(list.Find(none), nullptr);
}

// The .dic file alone decides whether a language is listed. fr_FR has only a .dic and appears with
// an empty affix path; it_IT has only an .aff and doesn't appear.
TEST(SpellDictionaries, AMissingAffixFileLeavesItsPathEmptyAndAMissingDicListsNothing)
{
  const std::string dir = qeltest::TempDir();
  SpWriteDictionary(dir, "fr_FR", nullptr, {"bonjour"});
  qeltest::WriteFile(dir + "/it_IT.aff", "SET UTF-8\n");  // no .dic
  TQELSSDictionaries list;
  list.AddAll(SpU16(dir));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItems(0)->FIdName, u"fr_FR");
  EXPECT_EQ(list.GetItems(0)->FAffFilename, u"");
}

TEST(SpellDictionaries, DebianFilesStandInForTheTablesOwnNamesUnderTheTablesId)
{
  const std::string dir = qeltest::TempDir();
  for (const char* base : {"cs_CZ", "sl_SI", "de_DE", "sk_SK"}) SpWriteDictionary(dir, base, "SET UTF-8\n", SpWords);
  TQELSSDictionaries list;
  list.AddAll(SpU16(dir));
  struct Row {
    const char16_t* Name;
    const char16_t* Id;
    const char16_t* File;
  };
  // The id and the file name may differ: Czech is found in the folder as cs_CZ but keeps the id
  // cz_CZ, so lookups must use the id. Slovak is the plain case where both agree. The rows stand
  // in the order the list must have.
  const Row rows[] = {{u"Czech", u"cz_CZ", u"cs_CZ"},
                      {u"German", u"de_DE_neu", u"de_DE"},
                      {u"Slovak", u"sk_SK", u"sk_SK"},
                      {u"Slovenian", u"sl_SL", u"sl_SI"}};
  ASSERT_EQ(list.Count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list.GetItems(i)->FEnglishName, rows[i].Name);
    EXPECT_EQ(list.GetItems(i)->FIdName, rows[i].Id);
    EXPECT_EQ(list.GetItems(i)->FDictFilename, SpU16(dir) + u"/" + rows[i].File + u".dic");
    EXPECT_EQ(list.GetItems(i)->FAffFilename, SpU16(dir) + u"/" + rows[i].File + u".aff");
  }
  // The table's own files win when both are there.
  SpWriteDictionary(dir, "cz_CZ", "SET UTF-8\n", SpWords);
  // A fresh list is needed because AddAll appends: in the old one, Find could still return the
  // entry made from cs_CZ.
  TQELSSDictionaries again;
  again.AddAll(SpU16(dir));
  EXPECT_EQ(again.Find(u"cz_CZ")->FDictFilename, SpU16(dir) + u"/cz_CZ.dic");
}

// Pins the table's size, its ends and some of its spellings. These names are what Find compares
// against, so correcting a spelling would stop a stored language name from being found.
TEST(SpellDictionaries, TheTableKeepsItsSpellingsAndHasNoHindiEntry)
{
  ASSERT_EQ(TQELSSDictionaries::TableCount(), 34);
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < 34; ++i) names.push_back(TQELSSDictionaries::TableName(i));
  EXPECT_EQ(names.front(), u"English (British)");
  EXPECT_EQ(names.back(), u"Latin (classic)");
  for (const char16_t* kept : {u"Croation", u"Portugese", u"Portugese (Brazil)", u"Indonesia"})
    EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << "kept as stored";
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Indian (Hindi)"), names.end());
  // A folder holding every base name lists all of them in the table's order.
  const std::string dir = qeltest::TempDir();
  for (int32_t i = 0; i < 34; ++i) {
    std::string base;
    // Narrowing each character is exact only while the base names are ASCII.
    for (const char16_t* p = TQELSSDictionaries::TableBaseName(i); *p; ++p) base += char(*p);
    // No affix file is needed, since the .dic alone gets a language listed.
    SpWriteDictionary(dir, base, nullptr, {"x"});
  }
  TQELSSDictionaries list;
  list.AddAll(SpU16(dir));
  ASSERT_EQ(list.Count(), 34);
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(list.GetItems(i)->FEnglishName, names[size_t(i)]);
}

TEST(SpellDictionaries, ABaseNameThatIsNoPlainFileNameNeverBecomesAPath)
{
  const std::string dir = qeltest::TempDir();
  const std::string sub = dir + "/sub";
  ASSERT_TRUE(ForceDirectories(SpU16(sub)));
  // This dictionary really exists one level above the listed folder. The refusal of "../outside"
  // therefore comes from the form of the name and not from a file that isn't there.
  SpWriteDictionary(dir, "outside", "SET UTF-8\n", SpWords);
  TQELSSDictionaries list;
  list.AddAll(SpU16(sub));
  // The last name is built with an explicit length of 3. Without it the string would end at the
  // NUL and "a" would be tested instead.
  for (const std::u16string& base : {std::u16string(u"../outside"), std::u16string(u"/etc/hostname"),
                                     std::u16string(u".."), std::u16string(u""), std::u16string(u"a\0b", 3)})
    EXPECT_EQ(list.Add(u"X", base), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(SpellDictionaries, AnEmptyFolderMeansTheSystemsHunspellFolder)
{
  // A machine without the system dictionary makes the test fail instead of being skipped, so a
  // missing package gets noticed.
  if (!qeltest::HaveProgram("hunspell") || qeltest::ReadFile("/usr/share/hunspell/en_US.dic").empty())
    FAIL() << "needs the system dictionary: install the Debian packages hunspell and hunspell-en-us";
  TQELSSDictionaries list;
  list.AddAll(u"");
  EXPECT_EQ(list.GetPath(), u"/usr/share/hunspell/");
  ASSERT_NE(list.Find(u"en_US"), nullptr);
  EXPECT_EQ(list.Find(u"en_US")->FDictFilename, u"/usr/share/hunspell/en_US.dic");
}

// ---- The back end ---------------------------------------------------------------------

TEST(SpellBackEnd, TheSystemLibraryLoads)
{
  EXPECT_TRUE(TQELSpellCheckerHunSpell::LibraryAvailable())
      << "libhunspell-1.7.so.0 did not load: install the Debian package libhunspell-1.7-0";
  // The base back end refuses everything: it doesn't become ready, it rejects even a correctly
  // spelt word and it offers no suggestions.
  TQELSpellCheckerImpl base(u"");
  TStringList out;
  EXPECT_FALSE(base.Initiate(u"en_US"));
  EXPECT_FALSE(base.CheckWord(u"hello"));
  EXPECT_FALSE(base.GetSuggestions(u"helo", &out));
}

// Which dictionary a request opens: (dictionaries in the folder, request)
// -> ready, the dictionary in use.
TEST(SpellBackEnd, ARequestOpensTheNamedOrTheDefaultDictionaryElseNotReady)
{
  struct Case {
    std::vector<std::string> Files;
    const char16_t* Request;
    bool Ready;
    const char16_t* Current;
  };
  // A listed request is kept as it was given, so "English (USA)" stays the current name and isn't
  // turned into en_US. An unlisted or empty request goes to the default en_GB: with both files
  // present fr_FR opens en_GB, and with en_US alone it leaves the back end not ready, though en_GB
  // is still reported as current.
  const Case cases[] = {
      {{}, u"en_US", false, u"en_GB"},  // nothing listed: never ready without an open dictionary
      {{}, u"en_GB", false, u"en_GB"},
      {{"en_US"}, u"en_US", true, u"en_US"},
      {{"en_US"}, u"English (USA)", true, u"English (USA)"},
      {{"en_US"}, u"fr_FR", false, u"en_GB"},  // the default is tried and isn't there
      {{"en_US"}, u"en_GB", false, u"en_GB"},
      {{"en_US", "en_GB"}, u"fr_FR", true, u"en_GB"},
      {{"en_US", "en_GB"}, u"en_GB", true, u"en_GB"},  // the current name, never opened yet
      {{"en_US", "en_GB"}, u"", true, u"en_GB"},
  };
  for (const Case& c : cases) {
    const std::string dir = qeltest::TempDir();
    for (const std::string& f : c.Files) SpWriteDictionary(dir, f, "SET UTF-8\n", SpWords);
    // The path given here plays no part in the outcome: the rows that expect a ready back end must
    // pass with it.
    TQELSpellCheckerHunSpell back(u"/nowhere");
    back.GetDictionaries()->AddAll(SpU16(dir));
    const std::string label = "request " + std::string(c.Request[0] ? "named" : "empty") + " with " +
                              std::to_string(c.Files.size()) + " dictionaries";
    EXPECT_EQ(back.Initiate(c.Request), c.Ready) << label;
    EXPECT_EQ(back.GetReady(), c.Ready) << label;
    EXPECT_EQ(back.GetCurrDictionary(), c.Current) << label;
    EXPECT_EQ(back.GetHunHandle() != nullptr, c.Ready) << label;
    // "hello" is in each dictionary written here, so it is accepted exactly when one is open.
    // "helo" is rejected either way, since a back end that isn't ready rejects all words.
    EXPECT_EQ(back.CheckWord(u"hello"), c.Ready) << label;
    EXPECT_FALSE(back.CheckWord(u"helo")) << label;
  }
}

TEST(SpellBackEnd, TheSameNameDoesNotReopenAndAnEmptyNameReopensTheCurrentOne)
{
  const std::string dir = qeltest::TempDir();
  SpWriteDictionary(dir, "en_US", "SET UTF-8\n", SpWords);
  TQELSpellCheckerHunSpell back(u"");
  back.GetDictionaries()->AddAll(SpU16(dir));
  ASSERT_TRUE(back.Initiate(u"en_US"));
  // The handle is compared only across the call that must not reopen. After a real reopening the
  // new handle could have the same address, so there the open count is the evidence: it goes from
  // 1 to 2.
  void* handle = back.GetHunHandle();
  EXPECT_TRUE(back.Initiate(u"en_US"));
  EXPECT_EQ(back.GetOpenCount(), 1);
  EXPECT_EQ(back.GetHunHandle(), handle);
  EXPECT_TRUE(back.Initiate(u""));
  EXPECT_EQ(back.GetOpenCount(), 2);
  EXPECT_EQ(back.GetCurrDictionary(), u"en_US");
  EXPECT_TRUE(back.CheckWord(u"world"));
  // Another name that isn't listed falls back to the default, which isn't
  // there: the open dictionary is closed.
  EXPECT_FALSE(back.Initiate(u"de_DE"));
  // A failed request doesn't leave the earlier dictionary in use: "world", accepted a moment ago,
  // is now rejected.
  EXPECT_EQ(back.GetHunHandle(), nullptr);
  EXPECT_FALSE(back.CheckWord(u"world"));
}

// Words go to the dictionary in its own encoding; a word the encoding can't
// hold is misspelt and gets no suggestions.
TEST(SpellBackEnd, WordsTravelInTheDictionarysEncoding)
{
  struct Case {
    const char* Set;
    std::string Word;          // as stored in the .dic
    const char16_t* Accepted;  // the same word
    const char16_t* Foreign;   // a character the encoding lacks
  };
  const Case cases[] = {
      {"UTF-8", "\xC5\x82\xC3\xB3" "d\xC5\xBA", u"\u0142\u00F3d\u017A", u"ab\xDC00"},  // a lone surrogate
      {"ISO8859-1", "caf\xE9", u"caf\u00E9", u"\u03A9mega"},
      {"ISO8859-2", "\xB3\xF3" "d\xBC", u"\u0142\u00F3d\u017A", u"caf\u00E8"},
      {"microsoft-cp1251", "\xEC\xE8\xF0", u"\u043C\u0438\u0440", u"caf\u00E9"},
      {"KOI8-R", "\xCD\xC9\xD2", u"\u043C\u0438\u0440", u"caf\u00E9"},
  };
  for (const Case& c : cases) {
    const std::string dir = qeltest::TempDir();
    // SET names the encoding of the word list and of the strings exchanged with Hunspell. TRY
    // lists the letters Hunspell may use when it builds suggestions. The base name is en_GB so
    // that the request below finds it.
    SpWriteDictionary(dir, "en_GB", (std::string("SET ") + c.Set + "\nTRY abcdefghijklmnopqrstuvwxyz\n").c_str(),
                      {c.Word, "other"});
    TQELSpellCheckerHunSpell back(u"");
    back.GetDictionaries()->AddAll(SpU16(dir));
    ASSERT_TRUE(back.Initiate(u"en_GB")) << c.Set;
    EXPECT_EQ(back.GetDicEncoding(), c.Set);
    EXPECT_TRUE(back.CheckWord(c.Accepted)) << c.Set;
    EXPECT_FALSE(back.CheckWord(c.Foreign)) << c.Set;
    // A new list for each call keeps the count of 0 meaningful: nothing may be added for a word
    // that can't be converted.
    TStringList none;
    EXPECT_FALSE(back.GetSuggestions(c.Foreign, &none)) << c.Set;
    EXPECT_EQ(none.Count(), 0);
    TStringList sugg;
    // One letter too many: the suggestion is the stored word, decoded.
    EXPECT_TRUE(back.GetSuggestions(std::u16string(c.Accepted) + u"x", &sugg)) << c.Set;
    const std::vector<std::u16string> got = qeltest::StringsOf(sugg);
    // The word may stand anywhere in the list, because the order of the suggestions isn't what is
    // tested here.
    EXPECT_NE(std::find(got.begin(), got.end(), std::u16string(c.Accepted)), got.end())
        << c.Set << ": the suggestion comes back decoded";
  }
}

TEST(SpellBackEnd, HostileWordsAreMisspeltWithoutHarm)
{
  const std::string dir = qeltest::TempDir();
  SpWriteDictionary(dir, "en_GB", "SET UTF-8\n", SpWords);
  TQELSpellCheckerHunSpell back(u"");
  back.GetDictionaries()->AddAll(SpU16(dir));
  ASSERT_TRUE(back.Initiate(u""));
  // The second word is one character over the limit and so tests the boundary itself, while the
  // first is far beyond it. The word with the NUL needs its explicit length of 6, or it would end
  // after "hel". The empty word is rejected as well, although the paragraph scan doesn't count an
  // empty candidate as an error.
  const std::u16string cases[] = {
      std::u16string(300000, u'a'),                      // far too long
      std::u16string(TQELSpellCheckerHunSpell::MaxWordLength + 1, u'b'),
      std::u16string(u"hel\0lo", 6),                     // NUL inside
      std::u16string(1, char16_t(0xD800)) + u"hello",    // a lone surrogate
      u"",
  };
  for (const std::u16string& w : cases) {
    EXPECT_FALSE(back.CheckWord(w)) << w.size();
    TStringList out;
    EXPECT_FALSE(back.GetSuggestions(w, &out)) << w.size();
  }
  EXPECT_TRUE(back.CheckWord(u"hello")) << "still usable afterwards";
}

// ---- The checker: scan, marks, counts --------------------------------------------------

class SpellScan : public ::testing::Test {
 public:
  // Must stay declared before Doc, which is given its address: members are built in this order and
  // destroyed in reverse, so the error manager outlives the document.
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  std::string Dir = qeltest::TempDir();
  TQELSpellChecker Checker{u""};

  void SetUp() override
  {
    // The file carries the default language's name, so a request for an unlisted language still
    // finds a dictionary in these tests.
    SpWriteDictionary(Dir, "en_GB", "SET UTF-8\n", SpWords);
    Checker.GetSSImpl()->GetDictionaries()->AddAll(SpU16(Dir));
  }
  TQELLogParas* Paras() { return Doc.GetLogParas(); }
  TQELLogPara* Para(int32_t AIndex) { return Paras()->GetParas(AIndex); }
};

TEST_F(SpellScan, WordsAreRunsOfLettersAndEveryScanStepCounts)
{
  // Words counts the steps of the scan and can exceed the number of real words. Marks has one
  // character for each UTF-16 code unit of Text, so a letter outside the BMP takes two.
  struct Case {
    const char16_t* Text;
    const char16_t* Marks;
    int32_t Words;
    int32_t Errors;
  };
  // In "xyz!" the scan takes "xyz" and then an empty candidate after the mark, giving 2 steps but
  // only 1 error. "(ok) -- ok" ends in a letter and gives just its 2 words, and an empty paragraph
  // gives none. "Hello" passes although the list has "hello", because Hunspell accepts a capital
  // at the start of a lower-case word.
  const Case cases[] = {
      {u"Hello, world.", u".............", 3, 0},  // two words and the trailing empty candidate
      {u"don't", u"....^", 2, 1},                  // "don" and "t"
      {u"abc123def", u".........", 2, 0},          // "abc" and "def"
      {u"", u"", 0, 0},
      {u"Helo wrld", u"^^^^.^^^^", 2, 2},
      {u"xyz!", u"^^^.", 2, 1},
      {u"(ok) -- ok", u"..........", 2, 0},          // a text ending in a letter has no empty candidate
      {u"w\u00F6rld hello", u"^^^^^......", 2, 1},       // a letter beyond ASCII stays in its word
      {u"\U0001D400bc ok", u"^^^^...", 2, 1},            // a letter outside the BMP: two code units
      {u"ok\u0301ok", u".....", 2, 0},                   // a combining mark is no letter: two words
  };
  for (const Case& c : cases) {
    Paras()->SetFileText(c.Text);
    ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
    EXPECT_TRUE(Checker.Check(Paras(), Para(0)));
    Checker.EndCheck();
    // Cuts each code unit down to a char, which is good enough because the label only appears in
    // failure messages.
    const std::string label(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
    EXPECT_EQ(SpMarks(Para(0)), c.Marks) << label;
    // One checker serves all the rows, so these figures also require the counts to start again
    // with each check instead of adding up.
    EXPECT_EQ(Checker.GetWordCount(), c.Words) << label;
    EXPECT_EQ(Checker.GetErrorCount(), c.Errors) << label;
    EXPECT_EQ(Para(0)->GetPlainText(), c.Text) << "marking changes no text";
  }
}

// Marking splits a paragraph's runs where a word is wrong: "wrld hello xyz" becomes "wrld", "
// hello " and "xyz". The second check must find those same borders without splitting further, and
// clearing must join the three runs into one again.
TEST_F(SpellScan, CheckingAgainMarksTheSameAndAddsNoRunsAndClearingUndoesIt)
{
  Paras()->SetFileText(u"wrld hello xyz\rhello\rqqq");
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  Checker.Check(Paras());
  Checker.EndCheck();
  const std::u16string first = SpMarks(Para(0));
  EXPECT_EQ(first, u"^^^^.......^^^");
  EXPECT_EQ(SpMarks(Para(2)), u"^^^");
  const int32_t runs = Para(0)->Count();
  EXPECT_EQ(runs, 3) << "no empty runs left at either end";
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  Checker.Check(Paras());
  EXPECT_EQ(SpMarks(Para(0)), first);
  EXPECT_EQ(Para(0)->Count(), runs);
  // The errors are "wrld", "xyz" and "qqq". A total of 6 would mean that the first check's count
  // had been carried over.
  EXPECT_EQ(Checker.GetErrorCount(), 3);
  Paras()->ClearMisspelled();
  EXPECT_EQ(SpMarks(Para(0)), u"..............");
  EXPECT_EQ(Para(0)->Count(), 1);
}

TEST_F(SpellScan, RunsWithoutLettersEndWordsAndMarksLandOnTheRightCharacters)
{
  // "hello" <line break> "wrld" <tab> "Name": the break is two characters
  // of plain text but one position; the tab has no plain text.
  Paras()->SetFileText(u"hello");
  TQELLogPara* p = Para(0);
  AppendBreak(p, acrbtLineBreak);
  p->AppendPlainText(u"wrld");
  p->AppendTab(1);
  p->AppendPlainText(u"Name");
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  Checker.Check(Paras(), p);
  // "wrld" starts at offset 7 of the plain text, where the break takes two characters, but at
  // position 6 of the paragraph. Marks placed by plain text offset would land one character too
  // far right.
  EXPECT_EQ(SpMarks(p), u".....|^^^^|....");
  EXPECT_EQ(Checker.GetErrorCount(), 1);
  // The tab adds nothing to the plain text, so there "wrld" and "Name" stand side by side. Unless
  // the tab ended the word, they would be scanned as one "wrldName" and the count would be 2.
  EXPECT_EQ(Checker.GetWordCount(), 3) << "Name and the tab's neighbour are two words";
}

TEST_F(SpellScan, TheWholeListIncludingTableCellsIsWalkedInReadingOrder)
{
  Paras()->SetFileText(u"qqq");
  TQELTable* t = Paras()->AddTable(2, 1);
  ASSERT_NE(t, nullptr);
  t->GetCells(0, 0)->GetParas()->First()->AppendPlainText(u"hello zzz");
  t->GetCells(1, 0)->GetParas()->First()->AppendPlainText(u"yyy");
  // A paragraph after the table shows that the walk comes back out of the cells and goes on. The
  // four errors are "qqq", "zzz", "yyy" and "vvv", one from each place that holds text.
  Doc.AppendPara(u"world vvv");
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  EXPECT_TRUE(Checker.Check(Paras()));
  EXPECT_EQ(Checker.GetErrorCount(), 4);
  EXPECT_EQ(SpMarks(t->GetCells(0, 0)->GetParas()->First()), u"......^^^");
  EXPECT_EQ(SpMarks(t->GetCells(1, 0)->GetParas()->First()), u"^^^");
  EXPECT_EQ(SpMarks(Paras()->Last()), u"......^^^");
}

TEST_F(SpellScan, NotReadyChecksNothingAndTheStopwatchTimesARun)
{
  Paras()->SetFileText(u"wrld");
  EXPECT_TRUE(Checker.BeginCheck(u"fr_FR")) << "falls back to the default en_GB, listed here";
  EXPECT_EQ(Checker.GetSSImpl()->GetCurrDictionary(), u"en_GB");
  // The stopwatch reads this variable through the lambda, so the test moves time by hand and needs
  // no waiting. The lambda holds a reference to a local while Checker belongs to the fixture, so
  // the clock must not be read once the test body has ended.
  int64_t now = 1000;
  Checker.FClock = [&] { return now; };
  // A second checker whose dictionary list was never filled, so even the default can't be opened.
  // Check must then return false and leave both the marks and the count untouched.
  TQELSpellChecker idle(u"");
  EXPECT_FALSE(idle.BeginCheck(u"en_US")) << "nothing listed";
  EXPECT_FALSE(idle.Check(Paras()));
  EXPECT_EQ(SpMarks(Para(0)), u"....");
  EXPECT_EQ(idle.GetWordCount(), 0);

  // The check begun above took its start time before the fake clock was in place. Beginning again
  // takes it from now = 1000; reading at 1040 gives 40, stopping at 1042 gives 42, and the 500
  // added later no longer count.
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  now += 40;
  EXPECT_EQ(Checker.GetCheckTimeMS(), 40) << "running";
  Checker.Check(Paras());
  now += 2;
  Checker.EndCheck();
  now += 500;
  EXPECT_EQ(Checker.GetCheckTimeMS(), 42) << "stopped";
}

TEST_F(SpellScan, AWordCheckFillsTheSuggestionsOnlyWhenWrong)
{
  ASSERT_TRUE(Checker.BeginCheck(u"en_GB"));
  EXPECT_FALSE(Checker.Check(u"wrld"));
  const std::vector<std::u16string> got = qeltest::StringsOf(*Checker.GetSuggestions());
  EXPECT_NE(std::find(got.begin(), got.end(), u"world"), got.end());
  // A correct word also empties the list, so the suggestions for "wrld" can't be mistaken for
  // suggestions for "world".
  EXPECT_TRUE(Checker.Check(u"world"));
  EXPECT_EQ(Checker.GetSuggestions()->Count(), 0);
  TStringList mine;
  EXPECT_TRUE(Checker.Suggest(u"helo", &mine));
  EXPECT_EQ(qeltest::StringsOf(mine).front(), u"hello");
  struct Case {
    char16_t C;
    bool Delimiter;
  };
  // This is a narrower rule than the one the paragraph scan uses. The apostrophe, the tab and the
  // digit aren't delimiters here, yet the scan ends a word at each of them because they aren't
  // letters.
  const Case cases[] = {{u' ', true}, {u'-', true}, {u'.', true},  {u',', true},  {u'(', true}, {u')', true},
                        {u'"', true}, {u';', true}, {u':', true},  {u'?', true},  {u'!', true}, {u'\'', false},
                        {u'a', false}, {u'\t', false}, {u'1', false}};
  for (const Case& c : cases) EXPECT_EQ(Checker.IsDelimiter(c.C), c.Delimiter) << char(c.C);
}

// ---- The editor's commands --------------------------------------------------------------

class SpellEditor : public EditorEngineFixture {
 public:
  std::string Dir = qeltest::TempDir();
  void SetUp() override
  {
    // Only en_US is written and not the default en_GB, so in these tests an unlisted language has
    // nothing to fall back on.
    SpWriteDictionary(Dir, "en_US", "SET UTF-8\n", SpWords);
    // The paths go into the options before the base class's SetUp runs, so whatever it builds from
    // the options already finds them.
    Options.SetSpellCheckerDictPath(SpU16(Dir));
    Options.SetSpellCheckerDLLPath(u"/nowhere/at/all");
    EditorEngineFixture::SetUp();
  }
};

TEST_F(SpellEditor, CheckAllMarksTheBodyInTheSelectedLanguageAndClearRemovesTheMarks)
{
  Type(u"hello wrld\rqqq ok");
  // The id and the display name must both select the same dictionary. Clearing at the end of each
  // round makes the second round prove its own marks.
  for (const char16_t* language : {u"en_US", u"English (USA)"}) {
    Options.SetSpellSelectedLanguage(language);
    Ed->CommandUI(zocControlSpellSheckAll);
    EXPECT_EQ(SpMarks(Para(0)), u"......^^^^");
    EXPECT_EQ(SpMarks(Para(1)), u"^^^...");
    EXPECT_EQ(Ed->GetSpellChecker()->GetErrorCount(), 2);
    Ed->CommandUI(zocControlSpellSheckClear);
    EXPECT_EQ(SpMarks(Para(0)), u"..........");
    EXPECT_EQ(SpMarks(Para(1)), u"......");
  }
  // AddAll appends on each call, so a count of 1 after two checks shows that the folder was read
  // into the list a single time.
  EXPECT_EQ(Ed->GetSpellChecker()->GetSSImpl()->GetDictionaries()->Count(), 1) << "listed once";
  EXPECT_EQ(Ed->GetSpellChecker()->GetSSImpl()->GetDLLPath(), u"/nowhere/at/all") << "kept, never loaded from";
  EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
}

TEST_F(SpellEditor, CheckAllWithoutADictionaryRaisesTheNotReadyMessage)
{
  Type(u"wrld");
  // An unlisted id, an empty setting and a path all end the same way, because the default en_GB
  // isn't in this folder. The path would lead to no dictionary even if the file existed.
  for (const char16_t* language : {u"fr_FR", u"", u"../en_US"}) {
    Options.SetSpellSelectedLanguage(language);
    try {
      Ed->CommandUI(zocControlSpellSheckAll);
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      // The text is compared letter for letter, so any change to the stored message must be made
      // here too.
      EXPECT_EQ(e.Message(), u"Spell checker not ready. Please check dictionaies");
    }
    // The command's frame must be closed even when it is left by an exception; otherwise the count
    // would grow with each round of the loop.
    EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
  }
  EXPECT_EQ(SpMarks(Para(0)), u"....");
}

// Naming the language in the command differs from taking it from the options: when no dictionary
// opens, the command ends quietly and leaves the text unmarked. The second call shows that such a
// failure doesn't prevent a later check.
TEST_F(SpellEditor, CheckAllWithALanguageNameChecksTheFocusDocumentOrDoesNothing)
{
  Type(u"wrld ok");
  Ed->CommandUI(zocControlSpellSheckAll, u"fr_FR");  // not listed, default missing: no exception
  EXPECT_EQ(SpMarks(Para(0)), u".......");
  Ed->CommandUI(zocControlSpellSheckAll, u"en_US");
  EXPECT_EQ(SpMarks(Para(0)), u"^^^^...");
}

TEST_F(SpellEditor, WordByWordAsksTheHostAboutEachRejectedWordUntilItStops)
{
  Type(u"hello wrld, qqq ok zzz");
  Ed->CommandUI(zocControlSpellSheckAll, u"en_US");  // opens the dictionary
  std::vector<std::u16string> asked;
  std::vector<int32_t> caretAt;
  // Starts at -1 so that the 0 expected below can only have come from inside the callback.
  int32_t countInside = -1;
  Ed->FExtCmdEvent = [&](TObject*, TQELCommand ACmd, bool& AResult) {
    // The event is shared by other external commands, and returning early leaves their results as
    // they were.
    if (ACmd != zocExternalSpellCheckWords) return;
    // The rejected word reaches the host as the last selection, so its text can be read from
    // there.
    asked.push_back(Ed->GetFocusDoc()->GetSelections()->Last()->GetPlainText());
    countInside = Ed->GetActiveCommandCount();
    // True asks for the next word and false ends the walk. The first call gives true for "wrld",
    // the second gives false for "qqq", and "zzz" is never offered.
    AResult = asked.size() < 2;
  };
  PlaceCaret(0, 1);
  // With no selection left over from earlier, the one the callback reads must have been made by
  // the walk.
  Ed->GetFocusDoc()->GetSelections()->Clear();
  Ed->CommandUI(zocExternalSpellCheckWords);
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"wrld", u"qqq"})) << "stops when the host says so";
  EXPECT_EQ(countInside, 0) << "the frame is closed while the host is asked";
  EXPECT_EQ(Ed->GetActiveCommandCount(), 0);
  // Positions count from 1: "hello wrld, " takes the first twelve, so 13 is just before "qqq".
  EXPECT_EQ(Caret()->FCharPos, 13) << "the caret at the last word asked about";
}

}  // namespace
