/*
 * Checks how the error manager turns a number and a text into a recorded line, a level count and,
 * when set up for it, an exception. Table-driven tests feed the numbers to a fresh manager and
 * compare the recorded text; later tests cover two-argument templates, listing by number range,
 * counters, clearing and raising. The helpers turn string lists into vectors of lines, so one
 * comparison covers text, number, order and length. Counts and lines are checked separately
 * because they can differ: an empty text or an unrecorded level is counted without a line, while a
 * message is recorded without a count.
 */
#include "QEL/foundation/QELErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

using Args = std::vector<std::u16string>;

// One recorded line: its text and the number stored with it. The defaulted comparison needs both
// to match, so a right text under a wrong number still fails.
struct TLine {
  std::u16string Text;
  intptr_t Number;
  bool operator==(const TLine&) const = default;
};

// Lets a failed comparison print readable lines. The text is UTF-16, so it goes through U8 before
// it reaches the narrow stream.
std::ostream& operator<<(std::ostream& os, const TLine& L) {
  return os << '"' << U8(L.Text) << "\" #" << L.Number;
}

// The manager keeps a line's number as the tag of the string list entry, so text and tag at the
// same index belong together. List order is kept, which makes the order of recording part of the
// comparison.
std::vector<TLine> Lines(const TStringList& AList) {
  std::vector<TLine> out;
  for (int32_t i = 0; i < AList.Count(); ++i) out.push_back({AList[i], AList.GetTag(i)});
  return out;
}

// Starts from a new local list because the manager's listing calls append; a reused list would mix
// in earlier results.
std::vector<TLine> Warnings(const TQELErrorManager& M) {
  TStringList l;
  M.GetWarnings(l);
  return Lines(l);
}
std::vector<TLine> Errors(const TQELErrorManager& M) {
  TStringList l;
  M.GetErrors(l);
  return Lines(l);
}
std::vector<TLine> Messages(const TQELErrorManager& M) {
  TStringList l;
  M.GetMessages(l);
  return Lines(l);
}

// One row of the text tables: the number, the text passed in and the line expected back. The same
// row type serves errors and warnings.
struct TTextCase {
  int32_t Number;
  const char16_t* Given;
  const char16_t* Recorded;
};

// Every numbered error text; numbers without a text record "Error <n>" and
// drop the given text.
const TTextCase kErrorTexts[] = {
    {4004, u"=SUM(\"a", u"Missing quote in formula: =SUM(\"a"},
    {4006, u"1+*2", u"Error in formula: 1+*2"},
    {4100, u"Intro", u"Duplicate bookmark name \"Intro\""},
    {4500, u"any text as given", u"any text as given"},
    {4501, u"", u"Invalid report band comment. Start and end must be on the same table row."},
    {4501, u"Band T.", u"Invalid report band comment. Start and end must be on the same table row. Band T."},
    {4502, u"Detail", u"Band \"Detail\" is allready defined"},
    {4503, u"ignored", u"All bands must be in the same table"},
    {4504, u"bands overlap, as given", u"bands overlap, as given"},
    {4505, u"a band never ends, as given", u"a band never ends, as given"},
    {4506, u"ignored", u"Error 4506"},
    {4001, u"ignored", u"Error 4001"},
    {4000, u"ignored", u"Error 4000"},
    {4999, u"ignored", u"Error 4999"},
    {3500, u"ignored", u"Error 3500"},
    {-7, u"ignored", u"Error -7"},
};

// Each row gets its own manager, so the expected counts are 1 whatever the other rows did. The
// table shows that the text depends on the level as well as the number: 3500 has a warning text,
// but as an error it records "Error 3500".
TEST(QELErrorManager, ErrorTextByNumber) {
  for (const TTextCase& c : kErrorTexts) {
    // Adds the number to any failure below, since the rows all fail on the same source lines.
    SCOPED_TRACE(c.Number);
    TQELErrorManager m;
    m.Error(c.Given, c.Number);
    EXPECT_EQ(m.GetErrorCount(), 1);
    EXPECT_EQ(m.GetCount(), 1);
    // Compares the whole list, so an extra line would fail here as well as a wrong text.
    EXPECT_EQ(Lines(m.GetText()), (std::vector<TLine>{{c.Recorded, c.Number}}));
  }
}

// Every numbered warning text, the report range without a fixed text (kept
// unchanged) and the numbers around it ("Warning <n>").
const TTextCase kWarningTexts[] = {
    {3500, u"Orders", u"Can not find Data Set \"Orders\""},
    {3502, u"Price", u"Can not find Data Field \"Price\""},
    {3504, u"Visible", u"Invalid value for boolean parameter \"Visible\""},
    {3505, u"Count", u"Invalid value for integer parameter \"Count\""},
    {3506, u"Width", u"Invalid value for float parameter \"Width\""},
    {3507, u"Height", u"Invalid unit for parameter \"Height\""},
    {3509, u"Master", u"Can not find parent band \"Master\""},
    {3510, u"a b", u"Invalid field name \"a b\""},
    {3512, u"#GGG", u"Invalid color value \"#GGG\""},
    {3513, u"Foo", u"Unknown field parameter \"Foo\""},
    {3514, u"Bar", u"Unknown field parameter value \"Bar\""},
    {3515, u"Detail", u"Missing condition in band \"Detail\""},
    {3517, u"Logo", u"Missing graphic source in \"Logo\""},
    {3520, u"IF", u"Missing argument in formula \"IF\""},
    {3501, u"kept as given", u"kept as given"},
    {3503, u"kept as given", u"kept as given"},
    {3511, u"kept as given", u"kept as given"},
    {3522, u"kept as given", u"kept as given"},
    {3610, u"kept as given", u"kept as given"},
    {3611, u"kept as given", u"kept as given"},
    {3612, u"kept as given", u"kept as given"},
    {3620, u"kept as given", u"kept as given"},
    {3630, u"kept as given", u"kept as given"},
    {3609, u"ignored", u"Warning 3609"},
    {3613, u"ignored", u"Warning 3613"},
    {3499, u"ignored", u"Warning 3499"},
    {3523, u"ignored",
     u"The report template has no band, so the report stays empty: mark the text to repeat with a comment whose "
     u"first line is \"-band\" and whose next line names the data set (\"dataset: Name\")"},
    {3524, u"kept as given", u"kept as given"},
    {3526, u"kept as given", u"kept as given"},
    {3527, u"kept as given", u"kept as given"},
    {3529, u"kept as given", u"kept as given"},
    {3530, u"kept as given", u"kept as given"},
    {3531, u"kept as given", u"kept as given"},
    {3532, u"ignored", u"Warning 3532"},
    {3000, u"ignored", u"Warning 3000"},
    {4100, u"ignored", u"Warning 4100"},
};

// The same check for warnings, with the error counter added to show that the call decides which
// counter moves: 4100 has an error text, yet passed as a warning it counts as a warning and
// records "Warning 4100".
TEST(QELErrorManager, WarningTextByNumber) {
  for (const TTextCase& c : kWarningTexts) {
    SCOPED_TRACE(c.Number);
    TQELErrorManager m;
    m.Warning(c.Given, c.Number);
    EXPECT_EQ(m.GetWarningCount(), 1);
    EXPECT_EQ(m.GetErrorCount(), 0);
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(Lines(m.GetText()), (std::vector<TLine>{{c.Recorded, c.Number}}));
  }
}

// A row for the two-argument form. The arguments are the same for every row, so only the number
// and the result are stored.
struct TFormattedCase {
  int32_t Number;
  const char16_t* Recorded;
};

// The arguments are always "A" then "B", so a template that swaps them shows up at once: 3503 must
// name the field A and the data set B. Several numbers behave differently here than in the
// one-text form. For example, 3501 keeps a single text as given but builds a full sentence from
// two arguments, and 3500 gets a longer sentence.
TEST(QELErrorManager, FormattedWarnings) {
  const TFormattedCase cases[] = {
      {3501, u"Unknown Data Set \"A\" in Field \"B\""},
      {3503, u"Can not find Field \"A\" in Data Set \"B\""},
      {3508, u"Unknown parameter \"A\" in band \"B\""},
      {3511, u"Unknown band type \"A\" in Band \"B\""},
      {3516, u"Unknown name \"A\" in Formula \"B\""},
      {3518, u"Invalid parameter \"A\" in band \"B\""},
      {3519, u"Unknown band \"A\" in formula \"B\""},
      {3521, u"Invalid parameter field \"A\" in band \"B\""},
      {3522, u"Unknown barcode type \"A\" in band \"B\""},
      {3610, u"Part \"A\" could not be read and was skipped: B"},
      {3611, u"Picture \"A\" is larger than the limit B allows: it is not shown"},
      {3500, u"Can not find Data Set \"A\" in band \"B\": the band is printed once, not once per record, its "
             u"fields showing the records their data sets stand on"},
      {3524, u"Field \"A\" prints each record's value, not the aggregate: aggregates are read in formula "
             u"fields (\"B\")"},
      {3525, u"Band \"A\" printed nothing: its Data Set \"B\" has no records"},
      {3526, u"Band \"A\" lies inside the range of its parent band \"B\": the parent copies the child's text "
             u"with every record, its fields showing the previous record; place the child band after its parent"},
  };
  for (const TFormattedCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TQELErrorManager m;
    m.Warning(Args{u"A", u"B"}, c.Number);
    EXPECT_EQ(m.GetWarningCount(), 1);
    EXPECT_EQ(Warnings(m), (std::vector<TLine>{{c.Recorded, c.Number}}));
  }
}

// 4500 is the error number with a two-argument template: parent first, child second. With a single
// text the same number records that text unchanged.
TEST(QELErrorManager, FormattedParentBandError) {
  TQELErrorManager m;
  m.Error(Args{u"Master", u"Detail"}, 4500);
  EXPECT_EQ(m.GetErrorCount(), 1);
  EXPECT_EQ(Errors(m),
            (std::vector<TLine>{{u"Parent band \"Master\" can not have child band \"Detail\"", 4500}}));
}

// Arguments are inserted literally: no format directives are interpreted.
TEST(QELErrorManager, FormattedArgumentsTakenLiterally) {
  TQELErrorManager m;
  // The second argument carries its own quotes, which are neither doubled nor removed: inside the
  // template's quotes they come out as ""x"".
  m.Warning(Args{u"%s%d", u"\"x\""}, 3508);
  EXPECT_EQ(Warnings(m), (std::vector<TLine>{{u"Unknown parameter \"%s%d\" in band \"\"x\"\"", 3508}}));
}

// Too few arguments must not read past the array; they count as empty and
// extra ones are not used.
TEST(QELErrorManager, FormattedWithMissingOrExtraArguments) {
  TQELErrorManager m;
  // One argument fills the first place and leaves the second as an empty pair of quotes; the next
  // call, with none, leaves both empty.
  m.Warning(Args{u"A"}, 3501);
  m.Warning(Args{}, 3503);
  // The third argument has no place in the template and must not appear in the text.
  m.Error(Args{u"P", u"C", u"extra"}, 4500);
  EXPECT_EQ(Warnings(m), (std::vector<TLine>{{u"Unknown Data Set \"A\" in Field \"\"", 3501},
                                             {u"Can not find Field \"\" in Data Set \"\"", 3503}}));
  EXPECT_EQ(Errors(m), (std::vector<TLine>{{u"Parent band \"P\" can not have child band \"C\"", 4500}}));
}

// Numbers without a template in the two-argument forms record and count
// nothing.
TEST(QELErrorManager, FormattedIgnoredNumbers) {
  // One manager takes all the calls, so a single number that records or counts by mistake breaks
  // the zero checks at the end.
  TQELErrorManager m;
  // 3502 and 3520 have a text in the one-text form only, and 4500 has a template only as an error.
  // None of them falls back to "Warning <n>" here.
  for (int32_t n : {3502, 3520, 3499, 3523, 3527, 4500, 4001})
    m.Warning(Args{u"A", u"B"}, n);
  // 3501 is the reverse case: a warning template that the error form must not pick up.
  for (int32_t n : {4501, 4502, 4004, 3501, 0})
    m.Error(Args{u"A", u"B"}, n);
  EXPECT_EQ(m.GetWarningCount(), 0);
  EXPECT_EQ(m.GetErrorCount(), 0);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.GetText().Count(), 0);
}

// Mixes the three kinds in one manager and checks that each listing picks out its own lines in the
// order they were recorded. Messages carry the number 1000, which the caller does not pass.
TEST(QELErrorManager, MessagesWarningsAndErrorsListedApart) {
  TQELErrorManager m;
  m.Message(u"Loaded");
  m.Warning(u"Orders", 3500);
  m.Error(u"x", 4001);
  m.Warning(u"plain", 3000);
  m.Message(u"Saved");
  m.Error(u"Intro", 4100);
  // Recorded through Warning, but the warning listing below does not return it. Listings go by
  // number, not by the method that was called, so 2500 is reached only through the general range.
  m.Warning(u"out of every range", 2500);

  EXPECT_EQ(Messages(m), (std::vector<TLine>{{u"Loaded", 1000}, {u"Saved", 1000}}));
  EXPECT_EQ(Warnings(m), (std::vector<TLine>{{u"Can not find Data Set \"Orders\"", 3500},
                                             {u"Warning 3000", 3000}}));
  EXPECT_EQ(Errors(m), (std::vector<TLine>{{u"Error 4001", 4001},
                                           {u"Duplicate bookmark name \"Intro\"", 4100}}));
  // The general form, bounds inclusive.
  TStringList l;
  // 2500 and 3500 are both recorded numbers and both bounds of the range, so losing either line
  // would reveal an exclusive bound. The errors, from 4001 up, stay out.
  m.GetTexts(l, 2500, 3500);
  EXPECT_EQ(Lines(l), (std::vector<TLine>{{u"Can not find Data Set \"Orders\"", 3500},
                                          {u"Warning 3000", 3000},
                                          {u"Warning 2500", 2500}}));
  // Appends to what the list holds already.
  TStringList keep;
  // One line already present plus the two errors gives 3, with the old line still first.
  keep.Add(u"first");
  m.GetErrors(keep);
  EXPECT_EQ(keep.Count(), 3);
  EXPECT_EQ(keep[0], u"first");
}

// Separates what is recorded from what is counted. A message adds a line but moves neither its own
// counter nor the total.
TEST(QELErrorManager, Counters) {
  TQELErrorManager m;
  m.Message(u"m");
  EXPECT_EQ(m.GetMessageCount(), 0);
  EXPECT_EQ(m.GetCount(), 0);

  // Hints, fatals and debug texts leave no line and no count, even with numbers such as 3501 and
  // 4500 that have templates for warnings or errors.
  m.Hint(u"h", 3000);
  m.Hint(Args{u"a", u"b"}, 3501);
  m.Fatal(u"f", 4000);
  m.Fatal(Args{u"a", u"b"}, 4500);
  m.Debug(u"d");
  EXPECT_EQ(m.GetHintCount(), 0);
  EXPECT_EQ(m.GetFatalCount(), 0);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.GetText().Count(), 1);  // only the message

  // Two warnings and one error make a total of 3. The earlier message stays outside the total, so
  // it is not 4.
  m.Warning(u"a", 3500);
  m.Warning(u"b", 3001);
  m.Error(u"c", 4004);
  EXPECT_EQ(m.GetWarningCount(), 2);
  EXPECT_EQ(m.GetErrorCount(), 1);
  EXPECT_EQ(m.GetCount(), 3);
  EXPECT_EQ(m.GetMessageCount(), 0);
}

// An empty text (only possible where the given text is kept) is counted
// but not recorded.
TEST(QELErrorManager, EmptyTextCountedNotRecorded) {
  // 4500 and 3501 keep the given text, so an empty one stays empty. Numbers with a fixed text or
  // the "Error <n>" form would still produce a line.
  TQELErrorManager m;
  m.Error(u"", 4500);
  m.Warning(u"", 3501);
  EXPECT_EQ(m.GetErrorCount(), 1);
  EXPECT_EQ(m.GetWarningCount(), 1);
  EXPECT_EQ(m.GetText().Count(), 0);
}

// Clear must reset the counters and the lines together. Both are checked, and then one more error
// shows that counting starts from 0 again and that no old line comes back.
TEST(QELErrorManager, Clear) {
  TQELErrorManager m;
  m.Message(u"m");
  m.Warning(u"w", 3500);
  m.Error(u"e", 4001);
  m.Clear();
  EXPECT_EQ(m.GetWarningCount(), 0);
  EXPECT_EQ(m.GetErrorCount(), 0);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.GetText().Count(), 0);
  EXPECT_TRUE(Messages(m).empty());
  EXPECT_TRUE(Warnings(m).empty());
  EXPECT_TRUE(Errors(m).empty());

  // Recording goes on afresh.
  m.Error(u"e", 4002);
  EXPECT_EQ(m.GetErrorCount(), 1);
  EXPECT_EQ(Errors(m), (std::vector<TLine>{{u"Error 4002", 4002}}));
}

// Listing into the manager's own text list copies each line once.
TEST(QELErrorManager, ListingIntoOwnList) {
  TQELErrorManager m;
  m.Warning(u"w", 3500);
  m.Error(u"e", 4001);
  // Source and target are the same list, and the range takes in both lines. The 2 lines become 4;
  // a loop that kept following the growing count would never end.
  m.GetTexts(m.GetText(), 0, 9999);
  EXPECT_EQ(m.GetText().Count(), 4);
}

// With default settings an error, a warning and a fatal all return normally, so callers have to
// look at the counts or the lists to notice a problem.
TEST(QELErrorManager, NothingRaisesByDefault) {
  TQELErrorManager m;
  int calls = 0;
  // Counts calls of the event handler, to show that the silence covers the event as well as
  // exceptions.
  m.SetOnError([&](TObject*, TQELErrorLevel, int32_t, const std::u16string&) { ++calls; });
  EXPECT_NO_THROW({
    m.Error(u"x", 4001);
    m.Warning(u"x", 3500);
    m.Fatal(u"x", 4000);
  });
  EXPECT_EQ(calls, 0);  // the manager never raises its event
}

// A manager set up to raise: the text is recorded first, then raised.
class TRaisingManager : public TXLSErrorManager {
 public:
  // Sets the base class's protected set of levels that raise.
  explicit TRaisingManager(TQELErrorLevels ARaise) { FException = ARaise; }
  // Replaces the set of levels that are recorded. It is separate from the raising set, so a level
  // can be in one and not in the other.
  void SetRecorded(TQELErrorLevels ALevels) { FLevels = ALevels; }
};

// Only errors are set to raise here. The exception carries the finished text, not the bare
// argument "Intro", and the line is still in the list after the catch, so a caller that handles
// the exception can also read it there.
TEST(QELErrorManager, RaisesForConfiguredLevelAfterRecording) {
  TRaisingManager m({aelError});
  try {
    m.Error(u"Intro", 4100);
    // Reached only when Error returns normally; it ends the test, since the checks after it rely
    // on the exception.
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Duplicate bookmark name \"Intro\"");
  }
  EXPECT_EQ(Errors(m), (std::vector<TLine>{{u"Duplicate bookmark name \"Intro\"", 4100}}));
  EXPECT_NO_THROW(m.Warning(u"w", 3500));  // warnings are not set to raise
  EXPECT_EQ(m.GetWarningCount(), 1);
}

// A level that is not recorded is still counted, and then nothing is added
// and nothing raised.
TEST(QELErrorManager, UnrecordedLevelCountsOnly) {
  TRaisingManager m({aelError, aelWarning});
  // Both levels stay in the raising set but leave the recorded set. Not being recorded therefore
  // wins over raising, while the counters still move.
  m.SetRecorded({aelMessage});
  EXPECT_NO_THROW(m.Error(u"e", 4001));
  EXPECT_NO_THROW(m.Warning(u"w", 3500));
  m.Message(u"m");
  EXPECT_EQ(m.GetErrorCount(), 1);
  EXPECT_EQ(m.GetWarningCount(), 1);
  EXPECT_EQ(Lines(m.GetText()), (std::vector<TLine>{{u"m", 1000}}));

  // With an empty set even messages are dropped. The line recorded before stays, so the count
  // remains 1.
  m.SetRecorded({});
  m.Message(u"dropped");
  EXPECT_EQ(m.GetText().Count(), 1);
}

}  // namespace
