/*
 * Keeps the table of limits with their accepted ranges, the process-wide values and hit counts,
 * and the tools that tell a reader a limit cut its input. A value starts as its row's default,
 * changes through Set or Reset, and is read through QELLimit. CountHit raises a process-wide count
 * and one of the calling thread; TQELLimitWatch compares readings of the latter. Drop reports form
 * a per-thread stack whose innermost entry hears QELLimitDropped. TQELMemoryBudget measures heap
 * growth against a limit.
 */
#include "Platform/QELLimits.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the address sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__.
// The sanitizer replaces malloc, so the heap size must then come from its own interface.
#define QEL_LIMITS_ASAN 1
#endif
#endif
#if !defined(QEL_LIMITS_ASAN) && defined(__SANITIZE_ADDRESS__)
#define QEL_LIMITS_ASAN 1
#endif
#if QEL_LIMITS_ASAN
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "Platform/Strings.h"

namespace {

// The units are int64_t, so products such as 4 * GiB (4,294,967,296) are computed in 64 bits and
// do not overflow int.
constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;
constexpr int64_t GiB = 1024 * MiB;
constexpr int64_t kNoCeiling = std::numeric_limits<int64_t>::max();
// Cairo's image surfaces (our bitmaps) support sides up to this many pixels.
constexpr int64_t kSurfaceSide = 32767;

// A row's index is its enumerator's number, so lookups index this array directly. The columns are
// limit, key, default, minimum, maximum, unit and reason. A maximum below kNoCeiling is a bound no
// host can raise, such as 32767 x 32767 = 1,073,676,289 for ImagePixels.
constexpr TQELLimitInfo kLimits[] = {
    {TQELLimit::ImagePixels, u"ImagePixels", 100'000'000, 1, kSurfaceSide * kSurfaceSide, u"pixels",
     u"Decoded pixels take 4 bytes each; 100 megapixels is far beyond any document picture, yet a hostile "
     u"header cannot make a decoder allocate more."},
    {TQELLimit::ImageSide, u"ImageSide", kSurfaceSide, 1, kSurfaceSide, u"pixels",
     u"The longest side a raster surface supports: a larger image could never be drawn, so it is refused before "
     u"anything is allocated."},
    {TQELLimit::ImageStreamBytes, u"ImageStreamBytes", 512 * MiB, 1, kNoCeiling, u"bytes",
     u"An encoded image is read whole before decoding; 512 MiB is far beyond any real picture file."},
    {TQELLimit::MetafileBytes, u"MetafileBytes", 256 * MiB, 1, kNoCeiling, u"bytes",
     u"Metafiles are kept in memory as loaded; real ones are a few megabytes, 256 MiB bounds a damaged one."},
    {TQELLimit::PictureBytes, u"PictureBytes", 512 * MiB, 1, kNoCeiling, u"bytes",
     u"A picture keeps its file bytes in memory; the bound the decoders put on encoded images, so nothing is "
     u"stored that could not be decoded."},
    {TQELLimit::MemoryStreamBytes, u"MemoryStreamBytes", 4 * GiB, 1, kNoCeiling, u"bytes",
     u"A size read from damaged data fails clearly instead of asking the system for terabytes; above every "
     u"other limit, it catches what nothing else checks."},
    {TQELLimit::IniFileBytes, u"IniFileBytes", 64 * MiB, 1, kNoCeiling, u"bytes",
     u"Ini files hold settings, not documents: real ones are kilobytes, larger ones are refused rather than "
     u"read into memory."},
    {TQELLimit::HtmlReferencedFileBytes, u"HtmlReferencedFileBytes", 64 * MiB, 1, kNoCeiling, u"bytes",
     u"A file an HTML document refers to is loaded whole; 64 MiB is more than any web picture, so a reference "
     u"cannot make the reader load an arbitrarily large file."},
    {TQELLimit::XmlDepth, u"XmlDepth", 512, 1, 1024, u"levels",
     u"Real documents nest fewer than 100 elements; deeper content is reported and skipped so that code "
     u"recursing over the tree cannot exhaust the stack (1024 at most)."},
    {TQELLimit::SectionColumns, u"SectionColumns", 256, 1, std::numeric_limits<int32_t>::max(), u"columns",
     u"Each text column of a section is an object; the editor offers 45 at most, and 256 keeps a count read "
     u"from a file from allocating without bound."},
    {TQELLimit::ZipEntryBytes, u"ZipEntryBytes", 1 * GiB, 1, kNoCeiling, u"bytes",
     u"An entry is read whole into memory for its reader; the largest parts of real packages (pictures, "
     u"document XML) are tens of megabytes, so 1 GiB refuses only damaged or hostile entries."},
    {TQELLimit::ZipTotalBytes, u"ZipTotalBytes", 4 * GiB, 1, kNoCeiling, u"bytes",
     u"Counts every uncompressed byte delivered from one archive, so that many entries, or entries sharing "
     u"their compressed data, cannot make a small file cost unbounded time; four times the entry limit."},
    {TQELLimit::ZipCompressionRatio, u"ZipCompressionRatio", 250, 1, kNoCeiling, u"ratio",
     u"Real parts deflate at most about 100 to 1; an entry beyond 1 MiB that claims more than 250 times its "
     u"compressed size is a decompression bomb. Smaller entries are not held to it."},
    {TQELLimit::ZipEntryCount, u"ZipEntryCount", 65535, 1, kNoCeiling, u"entries",
     u"Every entry costs a directory record in memory; real packages hold hundreds, 65535 is the classic "
     u"ZIP format's own maximum."},
    {TQELLimit::PackageItems, u"PackageItems", 100'000, 1, kNoCeiling, u"relationships",
     u"Each relationship of a package becomes an object of its tree, and relationship parts pointing at each "
     u"other can multiply them; real documents have at most thousands (pictures, hyperlinks)."},
    {TQELLimit::PackageDepth, u"PackageDepth", 32, 1, 256, u"levels",
     u"Real packages nest relationship parts three or four deep (package, document, header, picture); the "
     u"tree is walked part by part to that depth, and 256 at most keeps the walk short."},
    {TQELLimit::FontFileBytes, u"FontFileBytes", 256 * MiB, 1, kNoCeiling, u"bytes",
     u"A font is read whole into memory to be embedded or subset; the largest real fonts (CJK collections) "
     u"are tens of megabytes, so 256 MiB refuses only a damaged or hostile file."},
    {TQELLimit::RtfGroupDepth, u"RtfGroupDepth", 10'000, 1, 1'000'000, u"levels",
     u"Every open RTF group keeps the character and paragraph state to restore (shared while unchanged, a "
     u"few KB when not); most documents nest a few dozen groups, but HTML that mail programs wrap in RTF "
     u"nests thousands (2,714 seen), so 10,000 loads those and stops hostile input at tens of MB."},
    {TQELLimit::RtfTableDepth, u"RtfTableDepth", 64, 1, 256, u"levels",
     u"Each nesting level of an RTF table is a table inside a cell, and the document model walks tables "
     u"recursively; real documents nest two or three, 256 at most keeps that walk short. Deeper tables are read "
     u"as paragraphs of the cell around them, with a warning, and the RTF writer nests no deeper."},
    {TQELLimit::DocxColumns, u"DocxColumns", 64, 1, 4096, u"columns",
     u"A section's column count and a cell's grid span become objects and widths in the model; Word allows "
     u"45 columns and 63 grid columns, so 64 refuses only damaged or hostile counts."},
    {TQELLimit::DocxTableDepth, u"DocxTableDepth", 64, 1, 256, u"levels",
     u"Each nesting level of a DOCX table is a table inside a cell, read and walked recursively; real "
     u"documents nest two or three, 256 at most keeps that walk short. Deeper tables are read as paragraphs of "
     u"the cell around them, with a warning, and the DOCX writer nests no deeper."},
    {TQELLimit::FormulaNesting, u"FormulaNesting", 256, 1, 1024, u"levels",
     u"Formula text is read by recursive descent where it nests; real formulas nest a few levels, 256 "
     u"is the common spreadsheet ceiling, and 1024 at most keeps the descent within any thread's stack."},
    {TQELLimit::DecodedPixels, u"DecodedPixels", 100'000'000, 1, kNoCeiling, u"pixels",
     u"Pictures are decoded only to be painted, 4 bytes a pixel, and the least recently painted are dropped "
     u"to keep at most this many alive in the process; 100 megapixels (400 MB) lets any picture within "
     u"ImagePixels be painted while a PDF export stays under 1 GB."},
    {TQELLimit::FormulaErrors, u"FormulaErrors", 64, 1, 65536, u"errors",
     u"Each error reported for a formula is a text kept by the error collector; a real formula has one or "
     u"two, so after 64 the text is not read further instead of filling the collector once per character, "
     u"and an evaluation reports no more wrong argument counts."},
    {TQELLimit::DocFieldDepth, u"DocFieldDepth", 256, 1, 1'000'000, u"levels",
     u"Every open field of a DOC document keeps its instruction until it ends; Word nests a few levels, so "
     u"fields deeper than 256 are read as plain text with a warning and hostile nesting costs nothing more."},
    {TQELLimit::DocEqDepth, u"DocEqDepth", 32, 1, 256, u"levels",
     u"An EQ field's instruction is read by recursive descent over its elements and brackets; real equations "
     u"nest a few levels, deeper ones lose their inner text with a warning, and 256 at most keeps the descent "
     u"within any thread's stack."},
    {TQELLimit::DocTextChars, u"DocTextChars", 64 * 1024 * 1024, 1, std::numeric_limits<int32_t>::max(),
     u"characters",
     u"The text of a DOC document is read whole and copied a few times while it is cut into paragraphs and "
     u"runs; real documents hold a few million characters, and text chunks that share their bytes could "
     u"otherwise make a small file claim 2 billion."},
    {TQELLimit::DocxParagraphRuns, u"DocxParagraphRuns", 100'000, 1, std::numeric_limits<int32_t>::max(), u"runs",
     u"Every run of a paragraph is an object of the parsed XML and of the model, about a kilobyte with its "
     u"formatting and layout; real paragraphs hold dozens, so runs beyond 100,000 in one paragraph are left "
     u"out unread, with a warning, and one paragraph of a small file costs some 200 MB at most and loads in "
     u"well under a second, not gigabytes and minutes."},
    {TQELLimit::DocxParagraphFields, u"DocxParagraphFields", 4'000, 1, std::numeric_limits<int32_t>::max(),
     u"fields",
     u"A complex field is a field object and at least three marker runs besides its result; real paragraphs "
     u"hold a few, and fields beyond 4,000 in one paragraph (20,000 runs and more) are read as the text of "
     u"their results, with a warning, so that fields cost no more than their text."},
    {TQELLimit::TableDepth, u"TableDepth", 64, 1, 256, u"levels",
     u"Each nesting level of a table is a table inside a cell, walked recursively by layout and writers; real "
     u"documents nest two or three, so tables deeper than 64 in HTML or ODT are read as paragraphs of the cell "
     u"around them, with a warning, as the DOCX and RTF readers do beyond their own limits."},
    {TQELLimit::DocxLoadBytes, u"DocxLoadBytes", 768 * MiB, 1, kNoCeiling, u"bytes",
     u"A DOCX load keeps the document's model and, while it is parsed, a part's XML: some 4 bytes per byte of "
     u"ordinary body XML, far more for markup that makes many small objects. The heap the load grows is measured "
     u"as it goes, and 768 MiB keeps any load the limits admit under 1 GB, where a small file of repeated markup "
     u"could otherwise take gigabytes."},
};

static_assert(std::size(kLimits) == QELLimitCount, "one row per limit");

// Evaluated at compile time by the static_assert below. A row out of place would make an index
// lookup return another limit's values, so the row's own Limit has to equal its position.
constexpr bool RowsInOrder()
{
  for (size_t i = 0; i < std::size(kLimits); ++i) {
    const TQELLimitInfo& r = kLimits[i];
    if (size_t(r.Limit) != i) return false;
    // With a minimum of at least 1, the range check in Set also refuses 0 and negative values;
    // with the default in range, Reset needs no check.
    if (!(r.Minimum >= 1 && r.Minimum <= r.Default && r.Default <= r.Maximum)) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "rows in the order of TQELLimit, each default within its range");

// Turns a limit into an array index and raises for a number outside the enumeration, before it can
// index past the arrays. A negative number becomes a huge size_t, so one upper-bound test covers
// both ends.
size_t IndexOf(TQELLimit ALimit)
{
  const size_t i = size_t(ALimit);
  if (i >= QELLimitCount) throw EQELLimitSettingError(u"Unknown limit " + IntToStr(int64_t(ALimit)));
  return i;
}

TQELLimit LimitOfKey(std::u16string_view AKey)
{
  TQELLimit limit;
  if (!QELFindLimit(AKey, limit)) throw EQELLimitSettingError(u"Unknown limit \"" + std::u16string(AKey) + u"\"");
  return limit;
}

}  // namespace

std::span<const TQELLimitInfo, QELLimitCount> QELLimitTable()
{
  return std::span<const TQELLimitInfo, QELLimitCount>(kLimits);
}

const TQELLimitInfo& QELLimitInfo(TQELLimit ALimit)
{
  return kLimits[IndexOf(ALimit)];
}

// Searches the keys in table order, letter case included. ALimit is written only on a match, so on
// false it keeps the caller's value.
bool QELFindLimit(std::u16string_view AKey, TQELLimit& ALimit)
{
  for (const TQELLimitInfo& r : kLimits) {
    if (AKey == r.Key) {
      ALimit = r.Limit;
      return true;
    }
  }
  return false;
}

// ---- TQELLimitSettings ----------------------------------------------------------

TQELLimitSettings::TQELLimitSettings()
{
  Reset();
  ResetHits();
}

TQELLimitSettings& QELLimitSettings()
{
  // Created at the first call, once even when several threads call together, so limits can also be
  // read while other static objects are being constructed.
  static TQELLimitSettings settings;
  return settings;
}

int64_t TQELLimitSettings::Get(TQELLimit ALimit) const
{
  // Relaxed order is enough: each limit is a number on its own, and no other data is published
  // through it. A thread reading two limits may see only one of two changes.
  return FValues[IndexOf(ALimit)].load(std::memory_order_relaxed);
}

int64_t TQELLimitSettings::Get(std::u16string_view AKey) const
{
  return Get(LimitOfKey(AKey));
}

void TQELLimitSettings::Set(TQELLimit ALimit, int64_t AValue)
{
  const TQELLimitInfo& r = kLimits[IndexOf(ALimit)];
  // Checked before the store, both ends included: XmlDepth accepts 1024, while 1025 or 0 raises
  // and leaves the current value in force.
  if (AValue < r.Minimum || AValue > r.Maximum)
    throw EQELLimitSettingError(u"Limit " + std::u16string(r.Key) + u" must be between " + IntToStr(r.Minimum) +
                                u" and " + IntToStr(r.Maximum));
  FValues[size_t(ALimit)].store(AValue, std::memory_order_relaxed);
}

void TQELLimitSettings::Set(std::u16string_view AKey, int64_t AValue)
{
  Set(LimitOfKey(AKey), AValue);
}

void TQELLimitSettings::Reset(TQELLimit ALimit)
{
  // IndexOf runs first, since the object of a member call is evaluated before the arguments; an
  // unknown limit therefore raises before the unchecked number indexes the table.
  FValues[IndexOf(ALimit)].store(kLimits[size_t(ALimit)].Default, std::memory_order_relaxed);
}

void TQELLimitSettings::Reset()
{
  for (const TQELLimitInfo& r : kLimits) FValues[size_t(r.Limit)].store(r.Default, std::memory_order_relaxed);
}

uint64_t TQELLimitSettings::Hits(TQELLimit ALimit) const
{
  return FHits[IndexOf(ALimit)].load(std::memory_order_relaxed);
}

namespace {

// Each thread has its own counts, starting at zero, so they need no atomics and the hits of
// parallel loads stay apart.
thread_local std::array<uint64_t, QELLimitCount> GThreadHits{};

}  // namespace

void TQELLimitSettings::CountHit(TQELLimit ALimit)
{
  // Resolved before either count changes, so an unknown limit raises and leaves both as they were.
  const size_t i = IndexOf(ALimit);
  FHits[i].fetch_add(1, std::memory_order_relaxed);
  ++GThreadHits[i];
}

uint64_t QELLimitThreadHits(TQELLimit ALimit)
{
  return GThreadHits[IndexOf(ALimit)];
}

// Notes the thread's present count of each limit as the baseline for Hit. FSeen has room for four;
// limits given beyond that are not watched.
TQELLimitWatch::TQELLimitWatch(std::initializer_list<TQELLimit> ALimits)
{
  for (const TQELLimit limit : ALimits)
    if (FCount < FSeen.size()) FSeen[FCount++] = {limit, QELLimitThreadHits(limit)};
}

// Has to be called on the thread that made the watch, because the baselines are that thread's
// counts. They are not renewed: after a baseline of 3 and a count of 5, later calls go on
// reporting the limit. On false ALimit is untouched.
bool TQELLimitWatch::Hit(TQELLimit& ALimit) const
{
  for (size_t i = 0; i < FCount; ++i)
    if (QELLimitThreadHits(FSeen[i].first) != FSeen[i].second) {
      ALimit = FSeen[i].first;
      return true;
    }
  return false;
}

// Clears the process-wide counts only. The thread counts must keep rising, since an open
// TQELLimitWatch would take a fall back to zero for a hit.
void TQELLimitSettings::ResetHits()
{
  for (std::atomic<uint64_t>& h : FHits) h.store(0, std::memory_order_relaxed);
}

namespace {

// The innermost drop report open on this thread.
thread_local TQELLimitDropReport* GLimitDropReport = nullptr;

}  // namespace

// Makes this report the thread's innermost one and keeps the previous one in FOuter, which links
// the open reports into a stack.
TQELLimitDropReport::TQELLimitDropReport(TEvent AEvent) : FEvent(std::move(AEvent)), FOuter(GLimitDropReport)
{
  GLimitDropReport = this;
}

// Reports must end in the reverse order of their making and on the same thread, as local objects
// do; otherwise the thread's pointer could be left on a report already gone.
TQELLimitDropReport::~TQELLimitDropReport()
{
  GLimitDropReport = FOuter;
}

void QELLimitDropped(TQELLimit ALimit, std::u16string_view AText)
{
  TQELLimitDropReport* report = GLimitDropReport;
  const size_t i = IndexOf(ALimit);
  if (!report || report->FReported[i]) return;
  // Marked before the event runs, so an event that leads to another drop of the same limit is not
  // called again. Three XmlDepth drops in one report give one event and a Count of 1; outer
  // reports hear nothing.
  report->FReported[i] = true;
  ++report->FCount;
  if (report->FEvent) report->FEvent(ALimit, std::u16string(AText));
}

// ---- Memory budgets ----------------------------------------------------------

int64_t QELHeapBytesInUse()
{
#if QEL_LIMITS_ASAN
  return int64_t(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
  // uordblks counts the bytes in use in the allocator's arenas, hblkhd those in blocks mapped
  // directly from the system. Large allocations are often mapped, so the first figure alone would
  // miss them.
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
#else
  // Measure takes zero as no reading and returns without raising.
  return 0;
#endif
}

// FStart is read here, so memory the process already holds is not charged to the load; the budget
// has to be made before the load starts allocating. An ACheckEvery of 0 becomes 1, which measures
// at each Check.
TQELMemoryBudget::TQELMemoryBudget(TQELLimit ALimit, std::u16string AWhat, std::u16string ASource,
                                   uint32_t ACheckEvery)
    : FLimit(ALimit), FWhat(std::move(AWhat)), FSource(std::move(ASource)), FStart(QELHeapBytesInUse()),
      FEvery(std::max<uint32_t>(ACheckEvery, 1))
{
}

// Compares the heap's growth with the limit's current value, so a Set during a load counts from
// the next measurement. Only memory held at that moment matters; a peak between two measurements
// goes unnoticed.
void TQELMemoryBudget::Measure()
{
  FCalls = 0;
  const int64_t now = QELHeapBytesInUse();
  const int64_t max = QELLimit(FLimit);
  // Growth equal to the limit still passes: with 200 MiB at the start and a limit of 768 MiB, a
  // reading of 968 MiB returns and one byte more raises. A heap that shrank passes too.
  if (now <= 0 || now - FStart <= max) return;
  // Counted before the throw, so a TQELLimitWatch around the load sees the hit as well. The
  // error's offset carries the limit in bytes.
  QELLimitHit(FLimit);
  throw EQELLimitError(FWhat + u" needs more than " + IntToStr(max) + u" bytes of memory (limit " +
                           std::u16string(QELLimitInfo(FLimit).Key) + u")",
                       FSource, max);
}
