// The caps on untrusted input, all in one place.
//
// What the limits promise. Documents, images and settings files come from
// outside and are read as hostile. Every reader that could be made to
// allocate without bound or to nest without bound checks what it reads
// against one of the limits below before it allocates or descends. A cap that
// stops input does so with a clear error (or, where the reader's contract
// says so, by reporting and skipping the excess: element depth) and never by
// a crash, a hang or an allocation the size of what a header claims. The
// numbers are chosen far above what real documents need, so that a host
// rarely has to touch them.
//
// How a host changes them. QELLimitSettings() is the process-wide settings
// object. Set(TQELLimit::ImagePixels, 50'000'000) or, from a configuration
// file, Set(u"ImagePixels", 50'000'000) changes a limit for everything read
// from then on; Reset() goes back to the defaults. Values are checked: each
// limit has a smallest and a largest accepted value (QELLimitInfo), and
// anything outside raises EQELLimitSettingError, so no limit can be switched
// off by 0 or a negative number. Limits that protect the stack or a fixed
// capacity of the system below (XmlDepth, ImageSide) can be lowered but not
// raised beyond their hard ceiling. Reads are atomic and cheap, so any thread
// may read while the host sets; a change applies to the checks made after it
// (an XML reader keeps the depth it was made with).
//
// Hit counters. Every place that enforces a limit calls QELLimitHit() for it
// exactly when the limit stops input, just before the error is raised (or the
// excess skipped). Hosts may log the counts; tests lower a limit, feed input
// beyond it and see both the error and the count of that limit rise.
//
// How to add a limit:
//  1. add its name at the end of TQELLimit, count it in QELLimitCount, and
//     add its row at the same place in the table in QELLimits.cpp: key (the
//     enumerator's name), default, smallest and largest accepted value, unit,
//     and a one-line reason that says why the limit exists and why this
//     default;
//  2. in the reader, take the value with QELLimit() (never a copy of the
//     number), and call QELLimitHit() where the limit stops input;
//  3. add a test in the test folder of that reader that lowers the limit
//     (qeltest::TLimitGuard of Tests/LimitTestSupport.h), feeds input beyond
//     it and checks the error and that only this limit's count rose
//     (qeltest::OnlyHit); add the row's promises to the golden table of
//     Tests/Platform/TestQELLimits.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/QELException.h"

// The limits. The enumeration's numbers are not stored anywhere; hosts name
// a limit by its key (the enumerator's name).
enum class TQELLimit : int32_t {
  ImagePixels,              // width x height of a decoded image or a bitmap
  ImageSide,                // width or height of a decoded image or a bitmap
  ImageStreamBytes,         // an encoded image read from a stream
  MetafileBytes,            // a metafile kept in memory
  PictureBytes,             // the file bytes of a document's picture
  MemoryStreamBytes,        // the size a memory stream may grow to
  IniFileBytes,             // an ini file read into memory
  HtmlReferencedFileBytes,  // a file an HTML document refers to
  XmlDepth,                 // element nesting in an XML document
  SectionColumns,           // text columns of one section
  ZipEntryBytes,            // uncompressed bytes of one ZIP entry
  ZipTotalBytes,            // uncompressed bytes read from one ZIP archive
  ZipCompressionRatio,      // uncompressed to compressed size of a large ZIP entry
  ZipEntryCount,            // entries of one ZIP archive
  PackageItems,             // relationships in the tree of one package
  PackageDepth,             // nesting of relationship parts in one package
  FontFileBytes,            // a font file (or one of its tables) read into memory
  RtfGroupDepth,            // nesting of groups in an RTF document
  RtfTableDepth,            // nesting of tables in an RTF document
  DocxColumns,              // text columns of a section and grid span of a cell in a DOCX document
  DocxTableDepth,           // nesting of tables in a DOCX document
  FormulaNesting,           // nesting of parentheses, calls, arrays and prefix operators in a formula
  DecodedPixels,            // pixels of decoded document pictures alive at once in the process
  FormulaErrors,            // errors reported for one formula text by the tokenizer, the encoder, and each evaluation
  DocFieldDepth,            // nesting of fields in a DOC document
  DocEqDepth,               // nesting of elements and brackets in one EQ field of a DOC document
  DocTextChars,             // characters of text of one DOC document
  DocxParagraphRuns,        // runs of one paragraph of a DOCX document
  DocxParagraphFields,      // complex fields of one paragraph of a DOCX document
  TableDepth,               // nesting of tables in an HTML or ODT document
  DocxLoadBytes,            // heap memory one DOCX load may take
};

inline constexpr size_t QELLimitCount = 31;

// One row of the table.
struct TQELLimitInfo {
  TQELLimit Limit;
  const char16_t* Key;     // stable name for hosts and settings files
  int64_t Default;
  int64_t Minimum;         // smallest value Set accepts (at least 1)
  int64_t Maximum;         // largest value Set accepts (the hard ceiling)
  const char16_t* Unit;
  const char16_t* Reason;  // why the limit exists and why this default
};

// The table, in the order of TQELLimit.
std::span<const TQELLimitInfo, QELLimitCount> QELLimitTable();
const TQELLimitInfo& QELLimitInfo(TQELLimit ALimit);
// The limit of a key (exact match, as in the table); False for anything else.
bool QELFindLimit(std::u16string_view AKey, TQELLimit& ALimit);

// A value outside a limit's accepted range, or an unknown key.
class EQELLimitSettingError : public QELException {
  using QELException::QELException;
};

// The process's limits and hit counters (see the top of this file).
class TQELLimitSettings {
 public:
  TQELLimitSettings(const TQELLimitSettings&) = delete;
  TQELLimitSettings& operator=(const TQELLimitSettings&) = delete;

  int64_t Get(TQELLimit ALimit) const;
  // Raises EQELLimitSettingError "Unknown limit \"<key>\"".
  int64_t Get(std::u16string_view AKey) const;
  // Raises EQELLimitSettingError "Limit <key> must be between <min> and
  // <max>" for a value outside the row's range; the limit keeps its value.
  void Set(TQELLimit ALimit, int64_t AValue);
  void Set(std::u16string_view AKey, int64_t AValue);
  // Back to the default: one limit, or all of them.
  void Reset(TQELLimit ALimit);
  void Reset();

  // How often the limit has stopped input since the last ResetHits.
  uint64_t Hits(TQELLimit ALimit) const;
  void CountHit(TQELLimit ALimit);
  void ResetHits();

 private:
  friend TQELLimitSettings& QELLimitSettings();
  TQELLimitSettings();

  std::array<std::atomic<int64_t>, QELLimitCount> FValues;
  std::array<std::atomic<uint64_t>, QELLimitCount> FHits;
};

// The process-wide settings object.
TQELLimitSettings& QELLimitSettings();

// The current value of a limit (what the enforcing code reads).
inline int64_t QELLimit(TQELLimit ALimit)
{
  return QELLimitSettings().Get(ALimit);
}

// Counts one hit of the limit: called where it stops input.
inline void QELLimitHit(TQELLimit ALimit)
{
  QELLimitSettings().CountHit(ALimit);
}

// How often the limit has stopped input on the calling thread since the
// thread began (ResetHits leaves it). A reader compares two readings taken
// around a call to learn whether the call was stopped by the limit, which
// the process-wide count cannot tell while other threads read as well.
uint64_t QELLimitThreadHits(TQELLimit ALimit);

// Which of a few limits stopped input on the calling thread between the
// watch's making and a call of Hit: for a caller that hears of a limit's
// cut only through its count (a picture store that keeps a picture beyond
// the image limits without pixels, a reader that drops what it cannot
// hold), so that it can say what was lost.
class TQELLimitWatch {
 public:
  explicit TQELLimitWatch(std::initializer_list<TQELLimit> ALimits);
  // The first of the limits (in the order given) that has stopped input
  // since; false when none has.
  bool Hit(TQELLimit& ALimit) const;

 private:
  std::array<std::pair<TQELLimit, uint64_t>, 4> FSeen{};
  size_t FCount = 0;
};

// Reports of dropped content. Most limits stop input with an error; a few
// skip the excess and go on (XmlDepth: deeper elements are skipped with all
// their content). Where a limit skips content, the enforcing code calls
// QELLimitDropped with a sentence saying what was dropped, besides counting
// the hit. A document reader opens a TQELLimitDropReport for the time of a
// load and hands what it hears to the document's error collector, so that a
// document that loaded without part of its content says so. Reports go to
// the innermost report open on the calling thread, each limit once per
// report (the first sentence); without an open report they are dropped.
class TQELLimitDropReport {
 public:
  using TEvent = std::function<void(TQELLimit ALimit, const std::u16string& AText)>;
  explicit TQELLimitDropReport(TEvent AEvent);
  ~TQELLimitDropReport();
  TQELLimitDropReport(const TQELLimitDropReport&) = delete;
  TQELLimitDropReport& operator=(const TQELLimitDropReport&) = delete;

  // How many limits have reported to this one.
  int32_t Count() const { return FCount; }

 private:
  friend void QELLimitDropped(TQELLimit ALimit, std::u16string_view AText);
  TEvent FEvent;
  TQELLimitDropReport* FOuter;
  std::array<bool, QELLimitCount> FReported{};
  int32_t FCount = 0;
};

// Reports content ALimit made the caller skip (see TQELLimitDropReport).
void QELLimitDropped(TQELLimit ALimit, std::u16string_view AText);

// The bytes the process's heap holds allocated now; 0 where the platform
// cannot tell.
int64_t QELHeapBytesInUse();

// A budget of heap memory for one load (ALimit, in bytes): the heap may
// grow by at most the limit above what it held when the budget was made.
// Check measures at every ACheckEvery-th call (Measure always) and, beyond
// the budget, counts the limit's hit and raises EQELLimitError "<AWhat>
// needs more than <n> bytes of memory (limit <key>)" with ASource. The
// measure is the whole process's heap: what other threads allocate during
// the load counts too. Where the heap cannot be measured nothing is raised.
class TQELMemoryBudget {
 public:
  TQELMemoryBudget(TQELLimit ALimit, std::u16string AWhat, std::u16string ASource, uint32_t ACheckEvery = 256);
  void Check()
  {
    if (++FCalls >= FEvery) Measure();
  }
  void Measure();

 private:
  TQELLimit FLimit;
  std::u16string FWhat, FSource;
  int64_t FStart;
  uint32_t FEvery;
  uint32_t FCalls = 0;
};
