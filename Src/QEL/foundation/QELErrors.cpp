/*
 * Collects numbered reports in one tagged text list and counts them by level. A warning or error
 * call first raises its counter, then, if its level is enabled, turns number and arguments into a
 * sentence and hands it to Record, which stores it and may throw. The getters later pick texts
 * back out by number range, not by level, so the number given to a report decides which getter
 * returns it. The last function reports flattened tables through the same path, once per
 * caller-held flag.
 */
#include "QEL/foundation/QELErrors.h"

#include "Platform/Strings.h"

namespace {

// Quotes inside S are not escaped; the result is for reading, not for parsing back.
std::u16string Quoted(const std::u16string& S) { return u"\"" + S + u"\""; }

// Argument AIndex of a formatted report; a missing one counts as empty so
// that recording never fails.
std::u16string Arg(const std::vector<std::u16string>& AArgs, size_t AIndex) {
  return AIndex < AArgs.size() ? AArgs[AIndex] : std::u16string();
}

// The two-argument templates: prefix "first" middle "second".
std::u16string TwoArgs(const char16_t* APrefix, const char16_t* AMiddle,
                       const std::vector<std::u16string>& AArgs) {
  // For example, prefix "Unknown band ", middle " in formula " and the arguments A and B give:
  // Unknown band "A" in formula "B". With only A supplied the second name shows as an empty pair
  // of quotes.
  return APrefix + Quoted(Arg(AArgs, 0)) + AMiddle + Quoted(Arg(AArgs, 1));
}

std::u16string ErrorText(const std::u16string& AText, int32_t AErrorNo) {
  switch (AErrorNo) {
    case 4004: return u"Missing quote in formula: " + AText;
    case 4006: return u"Error in formula: " + AText;
    case 4100: return u"Duplicate bookmark name " + Quoted(AText);
    // These texts pass through unchanged. 4500 needs this because the argument-list form of Error
    // has already built the full sentence.
    case 4500: case 4504: case 4505: return AText;
    case 4501:
      // The band and where its range runs follow when given.
      return u"Invalid report band comment. Start and end must be on the same table row." +
             (AText.empty() ? std::u16string() : u" " + AText);
    case 4502: return u"Band " + Quoted(AText) + u" is allready defined";
    case 4503: return u"All bands must be in the same table";
    default: return u"Error " + IntToStr(AErrorNo);
  }
}

// Tries three forms in turn: a prefix with the quoted text, a whole sentence for certain numbers,
// and the text as it stands for numbers whose callers supply finished wording. What is left gets a
// generic label.
std::u16string WarningText(const std::u16string& AText, int32_t AErrorNo) {
  const char16_t* prefix = nullptr;
  switch (AErrorNo) {
    case 3500: prefix = u"Can not find Data Set "; break;
    case 3502: prefix = u"Can not find Data Field "; break;
    case 3504: prefix = u"Invalid value for boolean parameter "; break;
    case 3505: prefix = u"Invalid value for integer parameter "; break;
    case 3506: prefix = u"Invalid value for float parameter "; break;
    case 3507: prefix = u"Invalid unit for parameter "; break;
    case 3509: prefix = u"Can not find parent band "; break;
    case 3510: prefix = u"Invalid field name "; break;
    case 3512: prefix = u"Invalid color value "; break;
    case 3513: prefix = u"Unknown field parameter "; break;
    case 3514: prefix = u"Unknown field parameter value "; break;
    case 3515: prefix = u"Missing condition in band "; break;
    case 3517: prefix = u"Missing graphic source in "; break;
    case 3520: prefix = u"Missing argument in formula "; break;
    default: break;
  }
  // Must come before the range test below, since the prefixed numbers also lie within 3500 to 3531
  // and would otherwise return the bare name. So 3502 gains its prefix here, while 3501 falls
  // through and is returned as given.
  if (prefix) return prefix + Quoted(AText);
  if (AErrorNo == 3523)
    return u"The report template has no band, so the report stays empty: mark the text to repeat with a comment "
           u"whose first line is \"-band\" and whose next line names the data set (\"dataset: Name\")";
  if (AErrorNo == 3600) return u"The RTF document ends inside " + AText + u" open groups: read as if closed there";
  // AText is the count in digits, and only the exact text "1" selects the singular wording.
  if (AErrorNo == 3601)
    return AText + (AText == u"1" ? u" byte after the end of the RTF document was ignored"
                                  : u" bytes after the end of the RTF document were ignored");
  if (AErrorNo == 3602) return u"Control words whose number does not fit 32 bits were ignored: " + AText;
  if (AErrorNo == 3603)
    return AText + (AText == u"1" ? u" \\' escape or hex picture byte that is no hex digit was skipped"
                                  : u" \\' escapes or hex picture bytes that are no hex digits were skipped");
  // The rest of the report range, and the DOCX reader's two, carry texts
  // already formatted by the two-argument form; the DOC reader's nesting
  // warning says in its text which limit read what in a simpler form; the
  // PDF writer's (3630), a text of its own; so do the document
  // component's on what a loaded file turned out to be (3640, 3641), and
  // the text import's on bad UTF-8 sequences it replaced (3642), and the
  // readers' on tables read flat (3650), and the HTML reader's on a script
  // or noscript never closed (3670), and the report's on a total of a text
  // field (3680).
  if ((AErrorNo >= 3500 && AErrorNo <= 3531) || (AErrorNo >= 3610 && AErrorNo <= 3612) || AErrorNo == 3620 ||
      AErrorNo == 3630 || (AErrorNo >= 3640 && AErrorNo <= 3642) || AErrorNo == 3650 || AErrorNo == 3670 ||
      AErrorNo == 3680)
    return AText;
  // AText is dropped here, but the label is never empty, so Record still stores an entry for an
  // unlisted number.
  return u"Warning " + IntToStr(AErrorNo);
}

}  // namespace

TQELErrorManager::TQELErrorManager()
    : FLevels(TQELErrorLevels::Range(aelMessage, aelDebug)), FText(std::make_unique<TStringList>()) {}

TQELErrorManager::~TQELErrorManager() = default;

// Resets counters and texts only; the enabled levels and the levels that throw keep their
// settings.
void TQELErrorManager::Clear() {
  FMsgCount = 0;
  FHintCount = 0;
  FWarnCount = 0;
  FErrorCount = 0;
  FFatalCount = 0;
  FText->Clear();
}

void TQELErrorManager::Record(TQELErrorLevel ALevel, const std::u16string& AText, int32_t ANumber) {
  // An empty text is neither stored nor thrown, although the caller has already counted it.
  if (AText.empty()) return;
  // Stored before the throw, so the list still holds the text that caused the exception.
  FText->AddTag(AText, ANumber);
  if (FException.Contains(ALevel)) throw QELException(AText);
}

void TQELErrorManager::Message(const std::u16string& AText) {
  // Goes straight to the list, bypassing Record: a message raises no counter, never throws a
  // QELException here, and is stored even when empty.
  if (FLevels.Contains(aelMessage)) FText->AddTag(AText, MessageNumber);
}

// Calls at these levels have no effect: no text, no counter, no exception, whatever levels are
// enabled.
void TQELErrorManager::Hint(const std::u16string&, int32_t) {}
void TQELErrorManager::Hint(const std::vector<std::u16string>&, int32_t) {}
void TQELErrorManager::Fatal(const std::u16string&, int32_t) {}
void TQELErrorManager::Fatal(const std::vector<std::u16string>&, int32_t) {}
void TQELErrorManager::Debug(const std::u16string&) {}

void TQELErrorManager::Warning(const std::u16string& AText, int32_t AErrorNo) {
  // Counted before the level check, so the count includes warnings that a disabled level keeps out
  // of the list.
  ++FWarnCount;
  if (FLevels.Contains(aelWarning)) Record(aelWarning, WarningText(AText, AErrorNo), AErrorNo);
}

void TQELErrorManager::Warning(const std::vector<std::u16string>& AArgs, int32_t AErrorNo) {
  std::u16string text;
  switch (AErrorNo) {
    case 3500:
      // The one-text form of Warning also knows 3500, but can name only the data set; this one
      // adds the band and the consequence.
      text = TwoArgs(u"Can not find Data Set ", u" in band ", AArgs) +
             u": the band is printed once, not once per record, its fields showing the records their data "
             u"sets stand on";
      break;
    case 3501: text = TwoArgs(u"Unknown Data Set ", u" in Field ", AArgs); break;
    case 3503: text = TwoArgs(u"Can not find Field ", u" in Data Set ", AArgs); break;
    case 3508: text = TwoArgs(u"Unknown parameter ", u" in band ", AArgs); break;
    case 3511: text = TwoArgs(u"Unknown band type ", u" in Band ", AArgs); break;
    case 3516: text = TwoArgs(u"Unknown name ", u" in Formula ", AArgs); break;
    case 3518: text = TwoArgs(u"Invalid parameter ", u" in band ", AArgs); break;
    case 3519: text = TwoArgs(u"Unknown band ", u" in formula ", AArgs); break;
    case 3521: text = TwoArgs(u"Invalid parameter field ", u" in band ", AArgs); break;
    case 3522: text = TwoArgs(u"Unknown barcode type ", u" in band ", AArgs); break;
    case 3524:
      text = u"Field " + Quoted(Arg(AArgs, 0)) +
             u" prints each record's value, not the aggregate: aggregates are read in formula fields (" +
             Quoted(Arg(AArgs, 1)) + u")";
      break;
    case 3525:
      text = TwoArgs(u"Band ", u" printed nothing: its Data Set ", AArgs) + u" has no records";
      break;
    case 3526:
      text = TwoArgs(u"Band ", u" lies inside the range of its parent band ", AArgs) +
             u": the parent copies the child's text with every record, its fields showing the previous "
             u"record; place the child band after its parent";
      break;
    case 3610: text = u"Part " + Quoted(Arg(AArgs, 0)) + u" could not be read and was skipped: " + Arg(AArgs, 1); break;
    case 3611:
      text = u"Picture " + Quoted(Arg(AArgs, 0)) + u" is larger than the limit " + Arg(AArgs, 1) +
             u" allows: it is not shown";
      break;
    case 3612:
      text = u"Picture " + Quoted(Arg(AArgs, 0)) + u" is damaged and shows as an empty frame: " + Arg(AArgs, 1);
      break;
    case 3660: text = u"Picture " + Quoted(Arg(AArgs, 0)) + u" was left out: " + Arg(AArgs, 1); break;
    case 3661: text = u"The link to bookmark " + Quoted(Arg(AArgs, 0)) + u" was left out: " + Arg(AArgs, 1); break;
    // An unlisted number leaves before the counter is raised. The one-text form differs: it counts
    // every number and falls back to a generic label.
    default: return;
  }
  // The text is complete: it is recorded as it stands.
  ++FWarnCount;
  // Calls Record directly, because WarningText would put its own prefix in front of a finished
  // 3500 sentence and quote the whole of it.
  if (FLevels.Contains(aelWarning)) Record(aelWarning, text, AErrorNo);
}

void TQELErrorManager::Error(const std::u16string& AText, int32_t AErrorNo) {
  ++FErrorCount;
  if (FLevels.Contains(aelError)) Record(aelError, ErrorText(AText, AErrorNo), AErrorNo);
}

void TQELErrorManager::Error(const std::vector<std::u16string>& AArgs, int32_t AErrorNo) {
  // Other numbers are ignored without being counted.
  if (AErrorNo != 4500) return;
  // Counting and the level check happen in the one-text form, so the counter must not be raised
  // here as well.
  Error(TwoArgs(u"Parent band ", u" can not have child band ", AArgs), AErrorNo);
}

int32_t TQELErrorManager::GetCount() const {
  // Messages are left out. The sum can differ from the length of the list: filtered warnings and
  // errors count without being stored, while messages are stored without counting.
  return FHintCount + FWarnCount + FErrorCount + FFatalCount;
}

void TQELErrorManager::GetTexts(TStringList& AList, int32_t AFrom, int32_t ATo) const {
  // Counted once up front so that handing in the manager's own list cannot
  // keep the loop running.
  const int32_t count = FText->Count();
  // Matches are appended with their numbers in recording order, and AList is not emptied first.
  // Both bounds are inclusive.
  for (int32_t i = 0; i < count; ++i) {
    const intptr_t number = FText->GetTag(i);
    if (number >= AFrom && number <= ATo) AList.AddTag(FText->GetStrings(i), number);
  }
}

void TQELErrorManager::GetMessages(TStringList& AList) const { GetTexts(AList, 1000, 1999); }
void TQELErrorManager::GetWarnings(TStringList& AList) const { GetTexts(AList, 3000, 3999); }
void TQELErrorManager::GetErrors(TStringList& AList) const { GetTexts(AList, 4000, 4999); }

// ASaid belongs to the caller and spans as many calls as it chooses: the first call reports, later
// ones return at once until the caller resets it.
void QELSayTablesFlattened(TQELErrorManager* AErrors, TQELLimit ALimit, bool& ASaid)
{
  if (ASaid) return;
  // Set before anything is reported, so the flag holds even if Warning throws because its level is
  // set to raise exceptions.
  ASaid = true;
  // Done ahead of the null check, so the limit is noted even when there is no error manager to
  // receive the warning.
  QELLimitHit(ALimit);
  const TQELLimitInfo& info = QELLimitInfo(ALimit);
  if (AErrors)
    AErrors->Warning(u"Tables nested deeper than " + IntToStr(QELLimit(ALimit)) +
                         u" levels were read as paragraphs of the table cell around them (limit " +
                         std::u16string(info.Key) + u")",
                     QELWarnTablesFlattened);
}
