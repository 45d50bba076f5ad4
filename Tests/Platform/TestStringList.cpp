/*
 * Exercises the string list classes through their public calls: sorting and duplicates, case
 * folding, text and comma formats, name=value lines, attached objects and tags, byte order marks
 * and change events. Most tests fill a list from a table row or literal, apply one operation and
 * compare a copy of the items with the expected vector. The hashed list is held to the plain
 * list's answers, first on the case folding rows and then through a long random run of paired
 * changes. The tests are independent of each other; the one shared state is a live-object counter,
 * which its test resets before use.
 */
#include "Platform/StringList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

using Items = std::vector<std::u16string>;


// Goes through Clear and Add, so a sorted list puts the items in its own order. Callers set
// delimiter, quote or sorting first and rely on Clear leaving those settings alone.
void Fill(TStringList& AList, const Items& AItems)
{
  AList.Clear();
  for (const auto& s : AItems) AList.Add(s);
}

// Counts its living instances, so a test can see whether a list freed an object. The destructor is
// virtual through TObject, so a delete through the base pointer is counted too.
struct TCountedObj : TObject {
  static int Alive;
  TCountedObj() { ++Alive; }
  ~TCountedObj() override { --Alive; }
};
int TCountedObj::Alive = 0;

TEST(StringList, IndexErrorsAndSortedRestrictions)
{
  TStringList list;
  list.Add(u"b");
  try {
    list.GetStrings(1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(2, u"x"), EStringListError);
  list.SetSorted(true);
  // The unary plus turns each lambda into a plain function pointer, giving the three one type for
  // the loop. Move(0, 0) is refused although it would change nothing: the sorted check doesn't
  // depend on the indexes.
  for (auto op : {+[](TStringList& l) { l.Insert(0, u"a"); }, +[](TStringList& l) { l.SetStrings(0, u"a"); },
                  +[](TStringList& l) { l.Move(0, 0); }}) {
    try {
      op(list);
      ADD_FAILURE();
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), u"Operation not allowed on sorted list");
    }
  }
}

TEST(StringList, SortedAddFindAndDuplicates)
{
  struct Case {
    TDuplicates Dup;
    Items Expected;
    std::vector<int32_t> Indexes;  // what each Add returned
  } cases[] = {
      {dupIgnore, {u"a", u"B", u"c"}, {0, 0, 2, 1, 1}},
      {dupAccept, {u"a", u"B", u"b", u"c"}, {0, 0, 2, 1, 2}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.Dup);
    std::vector<int32_t> got;
    // With dupIgnore: c goes to 0, a to 0, x to 2 and is deleted again, B to 1, and b returns 1,
    // the index of the B already there. With dupAccept b lands at 2, behind its equal.
    for (const char16_t* s : {u"c", u"a", u"x", u"B", u"b"}) {
      got.push_back(list.Add(s));
      if (std::u16string(s) == u"x") list.Delete(list.IndexOf(u"X"));
    }
    EXPECT_EQ(qeltest::StringsOf(list), c.Expected);
    EXPECT_EQ(got, c.Indexes);
    int32_t at = -1;
    EXPECT_TRUE(list.Find(u"C", at));
    EXPECT_EQ(at, int32_t(c.Expected.size()) - 1);
    // A failed Find still sets the index, to the place where the string would be inserted: "bb"
    // belongs just before "c", the last item.
    EXPECT_FALSE(list.Find(u"bb", at));
    EXPECT_EQ(at, int32_t(c.Expected.size()) - 1);
    EXPECT_EQ(list.IndexOf(u"b"), 1) << "first of the equal ones";
  }
  TStringList strict;
  strict.SetSorted(true);
  strict.SetDuplicates(dupError);
  strict.Add(u"Ab");
  try {
    strict.Add(u"aB");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  // Unsorted lists accept anything.
  TStringList plain;
  // The duplicate setting acts on sorted lists only, so the second "a" is appended at index 1.
  plain.SetDuplicates(dupError);
  plain.Add(u"a");
  EXPECT_EQ(plain.Add(u"a"), 1);
}

TEST(StringList, UnicodeCaseRules)
{
  struct Case {
    std::u16string A, B;
    bool EqualIgnoringCase;
  } cases[] = {
      {u"Ärger", u"äRGER", true},
      {u"ΣΊΣΥΦΟΣ", u"σίσυφος", true},
      {u"ς", u"Σ", true},  // final sigma folds to sigma
      {u"\u212A", u"k", true},  // Kelvin sign
      {u"\U00010400", u"\U00010428", true},  // Deseret, outside the BMP
      {u"straße", u"STRASSE", false},  // simple folding only
      {u"a", u"á", false},
  };
  for (const auto& c : cases) {
    TStringList list;
    THashedStringList hashed;
    list.Add(c.A);
    // The filler moves the match to index 1, so a hashed answer can't be right merely by being 0.
    hashed.Add(u"filler");
    hashed.Add(c.A);
    EXPECT_EQ(list.IndexOf(c.B), c.EqualIgnoringCase ? 0 : -1) << U8(c.A);
    EXPECT_EQ(hashed.IndexOf(c.B), c.EqualIgnoringCase ? 1 : -1) << U8(c.A);
    list.SetCaseSensitive(true);
    // The hashed list has already answered a search by now, so switching case sensitivity must not
    // leave it answering from the folded keys.
    hashed.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(c.B), -1);
    EXPECT_EQ(hashed.IndexOf(c.B), -1);
    EXPECT_EQ(hashed.IndexOf(c.A), 1);
  }
}

TEST(StringList, SortIsStableAndCustomSortSurvivesBadComparators)
{
  TStringList list;
  Fill(list, {u"b1", u"A", u"a", u"B1", u"c", u"a"});
  list.Sort();
  EXPECT_EQ(qeltest::StringsOf(list), (Items{u"A", u"a", u"a", u"b1", u"B1", u"c"}));
  // Case-sensitive order puts capitals before small letters, so B1 moves ahead of both a's.
  list.SetCaseSensitive(true);
  list.Sort();
  EXPECT_EQ(qeltest::StringsOf(list), (Items{u"A", u"B1", u"a", u"a", u"b1", u"c"}));

  // By length, longest first; equal lengths keep their order.
  list.CustomSort([](const TStringList& l, int32_t a, int32_t b) {
    return int(l[b].size()) - int(l[a].size());
  });
  EXPECT_EQ(qeltest::StringsOf(list), (Items{u"B1", u"b1", u"A", u"a", u"a", u"c"}));
  // A comparator that is no order at all still leaves every item in place.
  std::vector<std::u16string> many;
  for (int i = 0; i < 300; ++i) many.push_back(IntToStr(i));
  Fill(list, many);
  // Since 7 and 13 both leave 1 when divided by 3, swapping the arguments never changes the
  // answer, and item 0 compares as less than itself (0 % 3 - 1 = -1). A sort that trusts its
  // comparator could run out of bounds here.
  list.CustomSort([](const TStringList&, int32_t a, int32_t b) { return (a * 7 + b * 13) % 3 - 1; });
  Items got = qeltest::StringsOf(list);
  // The resulting order means nothing with such a comparator; sorting both sides checks just that
  // no item was lost or doubled.
  std::sort(got.begin(), got.end());
  std::sort(many.begin(), many.end());
  EXPECT_EQ(got, many);
}

TEST(StringList, TextSplitsAtEveryLineBreak)
{
  // A break ends a line instead of starting one, so a final break adds no empty item. In
  // "a\r\rb\n\n" the first \r ends "a", the second ends an empty line, \n ends "b" and the last \n
  // ends another empty line.
  struct Case {
    std::u16string Text;
    Items Expected;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\r\n", {u"a", u"b"}},
      {u"a\r\rb\n\n", {u"a", u"", u"b", u""}},
      {u"\r\n", {u""}},
      {u"x\n\r\ny", {u"x", u"", u"y"}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetText(c.Text);
    EXPECT_EQ(qeltest::StringsOf(list), c.Expected) << U8(c.Text);
  }
  Fill(list, {u"a", u"", u"b"});
  EXPECT_EQ(list.GetText(), u"a\r\n\r\nb\r\n");
}

TEST(StringList, CommaTextParsing)
{
  // Outside quotes a space separates items just as a comma does, but spaces around a comma don't
  // make an extra empty item. A trailing comma does add one, and an unclosed quote runs to the end
  // of the text.
  struct Case {
    std::u16string Text;
    Items Expected;
  } cases[] = {
      {u"a,b,c", {u"a", u"b", u"c"}},
      {u"  a b ,c", {u"a", u"b", u"c"}},
      {u"\"a b\",\"say \"\"hi\"\"\"", {u"a b", u"say \"hi\""}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u",a", {u"", u"a"}},
      {u"a,", {u"a", u""}},
      {u"\"\"", {u""}},
      {u"   ", {}},
      {u"\"unclosed, still", {u"unclosed, still"}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetCommaText(c.Text);
    EXPECT_EQ(qeltest::StringsOf(list), c.Expected) << U8(c.Text);
  }
  // Quotes are written only where needed: the item q" becomes "q""", while an empty item among
  // others is simply nothing between two commas.
  Fill(list, {u"a b", u"plain", u"q\"", u"", u"c,d"});
  EXPECT_EQ(list.GetCommaText(), u"\"a b\",plain,\"q\"\"\",,\"c,d\"");
}

TEST(StringList, DelimitedTextRoundTripsAnyItems)
{
  // The empty list and the list of one empty string must produce different texts, or one of them
  // could not come back.
  const std::vector<Items> lists = {
      {},
      {u""},
      {u"", u""},
      {u"a", u""},
      {u"", u"a"},
      {u" ", u"  lead", u"trail  ", u"in side"},
      {u"\"", u"\"\"", u"a\"b", u"\"quoted\""},
      {u",", u",,", u"a,b", u";"},
      {u"line\r\nbreak", u"tab\there", std::u16string(u"nul\0in", 6)},
      {u"ünï", u"\U0001F600", u"\u00A0nbsp"},
      {u"'", u"a'b", u"'x'"},
  };
  struct Setting {
    char16_t Delimiter, Quote;
    bool Strict;
  } settings[] = {{u',', u'"', false}, {u',', u'"', true}, {u';', u'\'', false}, {u'|', u'\'', true}};
  for (const auto& st : settings) {
    for (const auto& items : lists) {
      TStringList list;
      list.SetDelimiter(st.Delimiter);
      list.SetQuoteChar(st.Quote);
      list.SetStrictDelimiter(st.Strict);
      Fill(list, items);
      const std::u16string text = list.GetDelimitedText();
      list.SetDelimitedText(text);
      EXPECT_EQ(qeltest::StringsOf(list), items) << U8(text) << " strict " << st.Strict;
      // Refilled so the comma text is judged on the original items, even if the delimited text
      // failed. It has to round-trip whatever delimiter and quote are set.
      Fill(list, items);
      const std::u16string comma = list.GetCommaText();
      list.SetCommaText(comma);
      EXPECT_EQ(qeltest::StringsOf(list), items) << U8(comma);
    }
  }
}

TEST(StringList, NamesAndValues)
{
  TStringList list;
  Fill(list, {u"Key=1", u"noequals", u"=empty name", u"other=a=b"});
  EXPECT_EQ(list.GetNames(0), u"Key");
  EXPECT_EQ(list.GetNames(1), u"");
  EXPECT_EQ(list.GetValueFromIndex(1), u"");
  EXPECT_EQ(list.GetValues(u"KEY"), u"1");
  EXPECT_EQ(list.GetValues(u"other"), u"a=b");
  // The line "noequals" also reports an empty name, yet the lookup passes over it and finds
  // "=empty name": a line without a separator has no name to match.
  EXPECT_EQ(list.GetValues(u""), u"empty name");
  EXPECT_EQ(list.GetValues(u"missing"), u"");
  // The whole line is rewritten, so the name takes the caller's spelling: "Key=1" becomes "key=2".
  list.SetValues(u"key", u"2");
  EXPECT_EQ(list[0], u"key=2");
  list.SetValues(u"new", u"x");
  EXPECT_EQ(list[4], u"new=x");
  // An empty value deletes the line, which brings the count from 5 back to 4.
  list.SetValues(u"other", u"");
  EXPECT_EQ(list.IndexOfName(u"other"), -1);
  EXPECT_EQ(list.Count(), 4);
  list.SetNameValueSeparator(u':');
  list.Add(u"k:v");
  EXPECT_EQ(list.GetValues(u"K"), u"v");

  // A sorted list moves a changed line to its place, object included.
  TStringList sorted;
  sorted.SetSorted(true);
  TObject marker;
  sorted.AddObject(u"b=1", &marker);
  sorted.Add(u"c=1");
  sorted.SetValues(u"b", u"zz");
  sorted.SetValues(u"a", u"1");
  EXPECT_EQ(qeltest::StringsOf(sorted), (Items{u"a=1", u"b=zz", u"c=1"}));
  EXPECT_EQ(sorted.GetObjects(1), &marker);
}

TEST(StringList, ObjectsAndTags)
{
  TCountedObj::Alive = 0;
  TCountedObj* orphan = nullptr;
  {
    TStringList owning(true);
    owning.AddObject(u"a", new TCountedObj);
    owning.AddObject(u"b", new TCountedObj);
    owning.AddTag(u"t", 0x1234);  // looks like a pointer, is never freed
    owning.Add(u"plain");
    EXPECT_EQ(owning.GetTag(2), 0x1234);
    EXPECT_EQ(owning.GetObjects(2), nullptr);
    owning.Delete(0);
    EXPECT_EQ(TCountedObj::Alive, 1);
    // Taking an object out first keeps it alive.
    TObject* kept = owning.GetObjects(0);
    // SetObjects doesn't free what it replaces, even in an owning list; the caller now has to
    // delete the object.
    owning.SetObjects(0, nullptr);
    owning.Delete(0);
    EXPECT_EQ(TCountedObj::Alive, 1);
    delete kept;
    orphan = new TCountedObj;
    owning.AddObject(u"c", orphan);
    owning.SetTag(2, 7);  // replaces the object without freeing it
    EXPECT_EQ(TCountedObj::Alive, 1);
    // The tag 7 being replaced must not be treated as an object. The new object is the list's own
    // and is freed with it.
    owning.SetObjects(2, new TCountedObj);
    EXPECT_EQ(owning.IndexOfObject(owning.GetObjects(2)), 2);
    // The first item still carries the tag 0x1234, but a tag is never matched as an object, even
    // when the bits agree.
    EXPECT_EQ(owning.IndexOfObject(reinterpret_cast<TObject*>(intptr_t(0x1234))), -1);
  }
  EXPECT_EQ(TCountedObj::Alive, 1);  // only the one taken out by SetTag
  delete orphan;
  {
    TCountedObj c;
    TStringList refs;
    refs.AddObject(u"x", &c);
    refs.Clear();
  }
  EXPECT_EQ(TCountedObj::Alive, 0);
}

TEST(StringList, StreamsDetectByteOrderMarks)
{
  struct Case {
    // The UTF-16 rows give their length because they contain zero bytes. Their mark is a separate
    // literal where an "a" follows, since "a" is a hex digit and would be read into the escape.
    std::string Bytes;
    Items Expected;
  } cases[] = {
      {"a\r\nb", {u"a", u"b"}},
      {"\xEF\xBB\xBF\xC3\xA4\nx", {u"ä", u"x"}},
      {std::string("\xFF\xFE" "a\0\n\0\xE4\0", 8), {u"a", u"ä"}},
      {std::string("\xFE\xFF\0a\0\n\0\xE4", 8), {u"a", u"ä"}},
      {std::string("\xFF\xFE" "a\0b", 5), {u"a\uFFFD"}},  // stray last byte
      {"bad \xFF utf8", {u"bad \uFFFD utf8"}},
  };
  for (const auto& c : cases) {
    TMemoryStream s;
    s.WriteString("skip");
    s.WriteString(c.Bytes);
    s.Seek(4, soBeginning);  // reading starts at the position
    TStringList list;
    list.LoadFromStream(s);
    EXPECT_EQ(qeltest::StringsOf(list), c.Expected);
  }
  TStringList list;
  // Saving writes UTF-8 without a byte order mark and ends the last line too.
  Fill(list, {u"ä", u"b"});
  TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.AsString(), "\xC3\xA4\r\nb\r\n");
}

TEST(StringList, ChangeEventsAndBulkUpdates)
{
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject* ASender) {
    EXPECT_EQ(ASender, &list);
    ++changes;
  };
  // Three lines arrive but one event is raised: SetText counts as a single change.
  list.SetText(u"a\nb\nc");
  EXPECT_EQ(changes, 1);
  list.Add(u"d");
  list.Delete(0);
  EXPECT_EQ(changes, 3);
  // Both changes inside the pair are reported once, at EndUpdate, taking the count from 3 to 4.
  list.BeginUpdate();
  list.SetCommaText(u"x,y");
  list.Exchange(0, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(qeltest::StringsOf(list), (Items{u"y", u"x"}));
}

TEST(StringList, AssignAndAddStrings)
{
  TStringList src;
  src.SetSorted(true);
  src.SetCaseSensitive(true);
  src.SetDelimiter(u';');
  Fill(src, {u"b", u"a"});
  src.AddTag(u"c", 5);
  TStringList dst;
  dst.Add(u"old");
  dst.Assign(&src);
  EXPECT_EQ(qeltest::StringsOf(dst), (Items{u"a", u"b", u"c"}));
  EXPECT_TRUE(dst.GetSorted());
  EXPECT_TRUE(dst.GetCaseSensitive());
  EXPECT_EQ(dst.GetDelimiter(), u';');
  EXPECT_EQ(dst.GetTag(2), 5);
  dst.Assign(&dst);
  EXPECT_EQ(dst.Count(), 3);
  TStringList plain;
  plain.Add(u"x");
  // Adding a list to itself must double it once; a copy loop that kept reading the growing count
  // would not end.
  plain.AddStrings(plain);
  EXPECT_EQ(qeltest::StringsOf(plain), (Items{u"x", u"x"}));
  dst.AddStrings(plain);  // sorted, duplicates ignored
  EXPECT_EQ(qeltest::StringsOf(dst), (Items{u"a", u"b", u"c", u"x"}));
}

// The hashed list must answer exactly like a plain search, through any
// sequence of changes.
TEST(HashedStringList, AgreesWithLinearSearch)
{
  // The fixed seed repeats the same sequence on each run, so the step number printed by a failure
  // is enough to find it again.
  std::mt19937 rng(12345);
  const Items words = {u"alpha", u"Alpha", u"BETA", u"beta=1", u"Gamma=x", u"gamma=y", u"δέλτα",
                       u"ΔΈΛΤΑ", u"", u"=v", u"k", u"K=2"};
  auto pick = [&]() { return words[rng() % words.size()]; };
  for (bool caseSensitive : {false, true}) {
    THashedStringList hashed;
    TStringList plain;
    hashed.SetCaseSensitive(caseSensitive);
    plain.SetCaseSensitive(caseSensitive);
    for (int step = 0; step < 2000; ++step) {
      const int op = int(rng() % 10);
      // An empty list always gets an Add, which also keeps the later remainders by Count() from
      // dividing by zero.
      if (op < 4 || plain.Count() == 0) {
        const auto w = pick();
        hashed.Add(w);
        plain.Add(w);
      } else if (op == 4) {
        const int32_t i = int32_t(rng() % uint32_t(plain.Count()));
        hashed.Delete(i);
        plain.Delete(i);
      } else if (op == 5) {
        const int32_t i = int32_t(rng() % uint32_t(plain.Count()));
        const auto w = pick();
        hashed.SetStrings(i, w);
        plain.SetStrings(i, w);
      } else if (op == 6) {
        const int32_t i = int32_t(rng() % uint32_t(plain.Count()));
        // The index is below the count, so this always lands in front of an item and shifts the
        // positions behind it, which the hashed list must not answer with stale numbers.
        hashed.Insert(i, u"k");
        plain.Insert(i, u"k");
      } else if (op == 7 && step % 50 == 0) {
        // Alternates the separator: step 50 gives ':', step 100 gives '='. No word contains ':',
        // so under it both lists must find no names at all.
        const char16_t sep = (step / 50) % 2 ? u':' : u'=';
        hashed.SetNameValueSeparator(sep);
        plain.SetNameValueSeparator(sep);
      } else {
        const auto w = pick();
        // Without '=' find returns npos and substr keeps the whole word: "K=2" gives "K", "k"
        // gives "k" and "=v" gives the empty name.
        const std::u16string name = w.substr(0, w.find(u'='));
        ASSERT_EQ(hashed.IndexOf(w), plain.IndexOf(w)) << step;
        ASSERT_EQ(hashed.IndexOfName(name), plain.IndexOfName(name)) << step;
      }
    }
  }
}

}  // namespace
