// The error manager: a per-document collector of the numbered messages,
// warnings and errors that reading, formula evaluation and report generation
// survive. Misuse of an operation is never reported here; it raises from the
// operation itself.
//
// Number ranges: messages carry the number 1000 (listed with 1000-1999),
// warnings are 3000-3999, errors 4000-4999. The recorded text is chosen by
// number (fixed English texts, otherwise "Error <n>" / "Warning <n>").
// Hints, fatal errors and debug texts are accepted and dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Sets.h"
#include "Platform/StringList.h"
#include "Platform/Types.h"

enum TQELErrorLevel : uint8_t {
  aelMessage = 0,
  aelHint = 1,
  aelWarning = 2,
  aelError = 3,
  aelFatal = 4,
  aelDebug = 5,
};
using TQELErrorLevels = TSet<TQELErrorLevel>;

using TQELErrorEvent = std::function<void(TObject* ASender, TQELErrorLevel ALevel, int32_t ANumber,
                                          const std::u16string& AText)>;

class TQELErrorManager : public TPersistent {
 public:
  // The number every message is recorded with.
  static constexpr int32_t MessageNumber = 1000;

  // Records all levels; raises for none.
  TQELErrorManager();
  TQELErrorManager(const TQELErrorManager&) = delete;
  TQELErrorManager& operator=(const TQELErrorManager&) = delete;
  ~TQELErrorManager() override;

  // Counters to 0 and the text list emptied.
  void Clear();

  // Recorded with the number 1000; not counted.
  void Message(const std::u16string& AText);
  // Accepted and dropped: nothing is recorded or counted.
  void Hint(const std::u16string& AText, int32_t AErrorNo);
  void Hint(const std::vector<std::u16string>& AArgs, int32_t AErrorNo);
  void Fatal(const std::u16string& AText, int32_t AErrorNo);
  void Fatal(const std::vector<std::u16string>& AArgs, int32_t AErrorNo);
  void Debug(const std::u16string& AText);

  // Counts the warning, then records the text chosen by AErrorNo (AText is
  // used by the numbers that name something; 3500-3522 without a fixed
  // text, 3610 to 3612, 3630 (what a PDF export did differently, such as
  // a font left unembedded for its licence), 3640 and 3641 (a loaded
  // file was empty, or other than its extension said) and 3642 (a text
  // read as UTF-8 with bad sequences replaced) and 3680 (a report total
  // of a text field) record AText unchanged; 3600, an RTF document
  // read with groups left open, names their count in AText; 3601, bytes
  // ignored after an RTF document's end, their count; 3602, RTF control
  // words ignored for a number out of range, the first of them and how
  // many more; 3620, a DOC document read in a simpler form where a nesting
  // limit stopped it, records AText unchanged; other numbers record
  // "Warning <n>").
  // Raises QELException after recording when warnings are set to raise.
  void Warning(const std::u16string& AText, int32_t AErrorNo);
  // The two-argument warnings (3501, 3503, 3508, 3511, 3516, 3518, 3519,
  // 3521, 3522; 3610, a DOCX part skipped: name and reason; 3611, a DOCX
  // picture beyond an image limit: name and limit key; 3612, a DOCX
  // picture whose bytes are damaged: name and what is wrong; 3660, a
  // picture a reader or writer left out: what it was and why; 3661, a link
  // a writer left out: the bookmark it names and why): AArgs[0] and
  // AArgs[1] are put into the number's template
  // (a missing argument counts as empty). Any other number is ignored and
  // not counted.
  void Warning(const std::vector<std::u16string>& AArgs, int32_t AErrorNo);
  // Counts the error, then records the text chosen by AErrorNo (4004, 4006,
  // 4100 and 4502 use AText, 4501 appends it, 4500, 4504 and 4505 record AText unchanged, other numbers
  // record "Error <n>"). Raises QELException after recording when errors are
  // set to raise.
  void Error(const std::u16string& AText, int32_t AErrorNo);
  // Only 4500 (parent band / child band, two arguments); any other number is
  // ignored and not counted.
  void Error(const std::vector<std::u16string>& AArgs, int32_t AErrorNo);

  // Hints + warnings + errors + fatal errors (messages are not included).
  int32_t GetCount() const;
  int32_t GetMessageCount() const { return FMsgCount; }
  int32_t GetHintCount() const { return FHintCount; }
  int32_t GetWarningCount() const { return FWarnCount; }
  int32_t GetErrorCount() const { return FErrorCount; }
  int32_t GetFatalCount() const { return FFatalCount; }

  // Append to AList, in recording order, every recorded text whose number
  // lies in the range; the number goes along in the line's tag slot.
  void GetMessages(TStringList& AList) const;  // 1000-1999
  void GetWarnings(TStringList& AList) const;  // 3000-3999
  void GetErrors(TStringList& AList) const;    // 4000-4999
  void GetTexts(TStringList& AList, int32_t AFrom, int32_t ATo) const;

  // Every recorded text, with its number as the line's tag. Owned by the
  // manager.
  TStringList& GetText() { return *FText; }
  const TStringList& GetText() const { return *FText; }

  // Published for hosts; the manager itself never calls it.
  const TQELErrorEvent& GetOnError() const { return FErrorEvent; }
  void SetOnError(TQELErrorEvent AValue) { FErrorEvent = std::move(AValue); }

 protected:
  // Which levels are recorded (all after construction) and which raise
  // QELException after recording (none after construction). Nothing in the
  // library changes them; a subclass may.
  TQELErrorLevels FLevels;
  TQELErrorLevels FException;

 private:
  // Adds a non-empty text with its number and raises when ALevel is set to.
  void Record(TQELErrorLevel ALevel, const std::u16string& AText, int32_t ANumber);

  std::unique_ptr<TStringList> FText;
  int32_t FMsgCount = 0;
  int32_t FHintCount = 0;
  int32_t FWarnCount = 0;
  int32_t FErrorCount = 0;
  int32_t FFatalCount = 0;
  TQELErrorEvent FErrorEvent;
};

// The formula engine's manager: the same collector under its own name.
class TXLSErrorManager : public TQELErrorManager {
 public:
  using TQELErrorManager::TQELErrorManager;
};

// Tables nested deeper than a reader keeps (the limit ALimit) are read as
// paragraphs of the table cell around them, the document whole. The first
// time in a load (ASaid is the reader's flag for the load) the limit's hit
// is counted and the warning QELWarnTablesFlattened names the limit.
inline constexpr int32_t QELWarnTablesFlattened = 3650;
void QELSayTablesFlattened(TQELErrorManager* AErrors, TQELLimit ALimit, bool& ASaid);
