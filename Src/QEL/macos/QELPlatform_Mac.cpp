/*
 * Provides the platform services of the macOS back end and starts and stops its units from a fixed
 * table. Initialize takes a counted load, and the first one runs the start-ups in table order; the
 * platform unit comes first, creating the clipboard and pointing the engine's hooks at the
 * functions here. Finalize gives one load back, and the last one shuts the started units down in
 * reverse, so the clipboard outlives the units started after it. The loader's state is shared
 * under one lock. Clipboard data stays in a map of byte strings keyed by format, where text and
 * stream accessors of the same format meet in one entry.
 */
#include "QEL/macos/QELPlatform_Mac.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/MacShim/AppKit.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/macos/QELComponentFMX.h"
#include "QEL/macos/QELFMX.h"
#include "QEL/macos/QELGDI_Mac.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "QEL/macos/VersoRegFmx.h"

namespace {

// Owned by the platform unit: set by its start-up, deleted and nulled by its shut-down.
// G_QELClipboard only borrows the same pointer.
TQELClipboardMac* GMacClipboard = nullptr;

// Every unit's start and finish are ordinary references: a unit missing
// from the package fails its link instead of leaving a nil routine here.
const std::array<TQELPackageUnitEntry, 7> kMacUnits = {{
    {u"QELPlatform_Mac", &QELPlatform_Mac_Initialization, &QELPlatform_Mac_Finalization},
    {u"QELGDI_Mac", &QELGDI_Mac_Initialization, &QELGDI_Mac_Finalization},
    {u"QELFMX", &QELFMX_Initialization, &QELFMX_Finalization},
    {u"QELComponentFMX", &QELComponentFMX_Initialization, &QELComponentFMX_Finalization},
    {u"QELPreviewFmx", &QELPreviewFmx_Initialization, &QELPreviewFmx_Finalization},
    {u"VersoFmx", &VersoFmx_Initialization, &VersoFmx_Finalization},
    {u"VersoRegFmx", &VersoRegFmx_Initialization, &VersoRegFmx_Finalization},
}};
const TQELPackageInfoTable kMacPackage = {static_cast<int32_t>(kMacUnits.size()), kMacUnits.data()};

// The lock is recursive because unit routines run while it is held, so a start-up may call
// QELMacUnitRunning on the same thread without deadlock.
struct TMacLoader {
  std::recursive_mutex Lock;
  int32_t LoadCount = 0;
  std::set<std::u16string> Running;
  // Points into kMacUnits, which has static storage, so the entries stay valid until Finalize.
  std::vector<const TQELPackageUnitEntry*> Started;  // in start order
};

// Built on the first call, so the loader does not depend on the order of static initialisation.
TMacLoader& MacLoader()
{
  static TMacLoader loader;
  return loader;
}

// Returns the bytes from the current position to the end: size 10 at position 4 gives 6. A
// position at or past the end gives an empty string.
std::string MacReadAll(TStream& AStream)
{
  // The RTF, HTML and text setters take the bytes from the stream's
  // position; the BMP setter reads from the start, as the interface says.
  const int64_t size = AStream.GetSize();
  const int64_t pos = AStream.GetPosition();
  std::string bytes;
  if (size > pos) {
    bytes.resize(static_cast<size_t>(size - pos));
    // The second resize trims the buffer to the count Read reports, so a short read leaves no zero
    // padding behind.
    bytes.resize(static_cast<size_t>(AStream.Read(bytes.data(), size - pos)));
  }
  return bytes;
}

// The caller gets its own copy, so later clipboard writes do not affect it. Writing leaves the
// position at the end, hence the rewind before returning.
std::unique_ptr<TStream> MacStreamOf(const std::string& ABytes)
{
  auto s = std::make_unique<TMemoryStream>();
  if (!ABytes.empty()) s->WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  s->SetPosition(0);
  return s;
}

// Folds A to Z only, which is enough for the format names compared here.
std::u16string MacLower(std::u16string S)
{
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return S;
}

}  // namespace

// ---- Hooks ---------------------------------------------------------------------------------

void QELGetAvailableFonts_Mac(TStringList& AList)
{
  // The array is owned here and must be released; the names inside are borrowed from it, so they
  // are converted before the release and not released themselves.
  CFArrayRef fonts = NSFontManagerCopyAvailableFonts();
  const CFIndex n = CFArrayGetCount(fonts);
  for (CFIndex i = 0; i < n; ++i) {
    auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndex(fonts, i));
    const char* utf8 = CFStringGetCStringPtr(name, kCFStringEncodingUTF8);
    AList.Add(U16(utf8 ? utf8 : ""));
  }
  CFRelease(fonts);
}

int32_t QELScreenPPIX_Mac() { return 72; }
int32_t QELScreenPPIY_Mac() { return 72; }
void QELOpenURL_Mac(const std::u16string&) {}
std::u16string QELPathToUrl_Mac(const std::u16string&) { return std::u16string(); }

bool QELDecodeURL_Mac(const std::u16string&, std::u16string&, std::u16string&, std::u16string& AUserName,
                      std::u16string& APassword, std::u16string& AUrlPath, std::u16string& AExtraInfo)
{
  AUserName.clear();
  APassword.clear();
  AUrlPath.clear();
  AExtraInfo.clear();
  return false;
}

bool QELPrinterPaperSize_Mac(double&, double&) { return false; }

// ---- Clipboard ---------------------------------------------------------------------------------

TQELClipboardMac::TQELClipboardMac()
{
  FOkCopyFormats = TQELClipboardFormats();
  FOkPasteFormats = TQELClipboardFormats();
  FWriteId = 0;
  FReadId = 0;
}

TQELClipboardMac::~TQELClipboardMac() = default;

// Absent text and stored empty text both give an empty string; HasFormat tells them apart.
std::u16string TQELClipboardMac::GetAsText()
{
  auto it = FStore.find(acfText);
  return it == FStore.end() ? std::u16string() : U16(it->second);
}

// Replaces the text entry only; other formats stay until OpenWrite empties the store.
void TQELClipboardMac::SetAsText(const std::u16string& AText) { FStore[acfText] = U8(AText); }

std::unique_ptr<TStream> TQELClipboardMac::GetAsStreamBMP()
{
  auto it = FStore.find(acfBitmap);
  return it == FStore.end() ? nullptr : MacStreamOf(it->second);
}

void TQELClipboardMac::SetAsStreamBMP(TStream& AStream)
{
  AStream.SetPosition(0);
  FStore[acfBitmap] = MacReadAll(AStream);
}

// Null means the format is absent, while a stored empty value gives an empty stream.
std::unique_ptr<TStream> TQELClipboardMac::GetAsStreamRTF()
{
  auto it = FStore.find(acfRTF);
  return it == FStore.end() ? nullptr : MacStreamOf(it->second);
}

void TQELClipboardMac::SetAsStreamRTF(TStream& AStream) { FStore[acfRTF] = MacReadAll(AStream); }

std::unique_ptr<TStream> TQELClipboardMac::GetAsStreamWMF()
{
  auto it = FStore.find(acfMetafile);
  return it == FStore.end() ? nullptr : MacStreamOf(it->second);
}

void TQELClipboardMac::SetAsStreamWMF(TStream& AStream) { FStore[acfMetafile] = MacReadAll(AStream); }

std::u16string TQELClipboardMac::GetAsHTML()
{
  auto it = FStore.find(acfHTML);
  return it == FStore.end() ? std::u16string() : U16(it->second);
}

void TQELClipboardMac::SetAsHTML(const std::u16string& AHTML) { FStore[acfHTML] = U8(AHTML); }

std::unique_ptr<TStream> TQELClipboardMac::GetAsStreamHTML()
{
  auto it = FStore.find(acfHTML);
  return it == FStore.end() ? nullptr : MacStreamOf(it->second);
}

void TQELClipboardMac::SetAsStreamHTML(TStream& AStream) { FStore[acfHTML] = MacReadAll(AStream); }

std::unique_ptr<TStream> TQELClipboardMac::GetAsStreamText()
{
  auto it = FStore.find(acfText);
  return it == FStore.end() ? nullptr : MacStreamOf(it->second);
}

void TQELClipboardMac::SetAsStreamText(TStream& AStream) { FStore[acfText] = MacReadAll(AStream); }

// Tests for the entry, not its size: a format stored with zero bytes counts as present.
bool TQELClipboardMac::HasFormat(int32_t AFormatId) { return FStore.count(AFormatId) > 0; }

bool TQELClipboardMac::HasFormat(const std::u16string& AFormatName)
{
  static const std::pair<const char16_t*, TQELClipboardFormat> kNames[] = {
      {u"text", acfText}, {u"html", acfHTML}, {u"rtf", acfRTF}, {u"bitmap", acfBitmap}, {u"metafile", acfMetafile}};
  const std::u16string name = MacLower(AFormatName);
  for (const auto& [n, f] : kNames)
    if (name == n) return HasFormat(f);
  return false;
}

TQELHasClipboardFormat TQELClipboardMac::Formats()
{
  TQELHasClipboardFormat has{};
  // The range check keeps the index inside the known formats, since the map accepts any integer
  // key.
  for (const auto& [format, bytes] : FStore)
    if (format > acfNone && format <= acfMetafile) has[static_cast<size_t>(format)] = true;
  return has;
}

bool TQELClipboardMac::IsInternal()
{
  // The read marker is updated even when the answer is false. The store's marker comes from
  // OpenWrite alone; the setters leave it unchanged.
  FReadId = FStoreId;
  return FStoreId > 0;
}

void TQELClipboardMac::OpenRead() {}

void TQELClipboardMac::OpenWrite()
{
  FStore.clear();
  // The increment comes first, so the first write is tagged 1 and 0 keeps meaning that OpenWrite
  // has not run.
  FStoreId = ++FWriteId;
}

void TQELClipboardMac::Close() {}

TQELClipboardMac* QELClipboardMac() { return GMacClipboard; }

// ---- Platform unit -------------------------------------------------------------------------------

void QELPlatform_Mac_Initialization()
{
  GMacClipboard = new TQELClipboardMac;
  G_QELClipboard = GMacClipboard;
  QELGetAvailableFonts = QELGetAvailableFonts_Mac;
  QELScreenPPIX = QELScreenPPIX_Mac;
  QELScreenPPIY = QELScreenPPIY_Mac;
  QELOpenURL = QELOpenURL_Mac;
  QELPathToUrl = QELPathToUrl_Mac;
  QELDecodeURL = QELDecodeURL_Mac;
  QELPrinterPaperSize = QELPrinterPaperSize_Mac;
}

void QELPlatform_Mac_Finalization()
{
  // A different clipboard installed in the meantime is left in place. Clearing the shared pointer
  // before the delete keeps it from dangling.
  if (G_QELClipboard == GMacClipboard) G_QELClipboard = nullptr;
  delete GMacClipboard;
  GMacClipboard = nullptr;
}

// ---- Package entry points -----------------------------------------------------------------------

extern "C" const TQELPackageInfoTable* GetPackageInfoTable() { return &kMacPackage; }

extern "C" void Initialize()
{
  TMacLoader& l = MacLoader();
  std::lock_guard<std::recursive_mutex> lock(l.Lock);
  // Two calls leave the count at 2 but run the start-ups once. Another thread calling during the
  // first load waits on the lock until the start-ups are done.
  if (l.LoadCount++ > 0) return;
  const TQELPackageInfoTable* table = GetPackageInfoTable();
  for (int32_t i = 0; i < table->UnitCount; ++i) {
    const TQELPackageUnitEntry& unit = table->Units[i];
    // The name is recorded before the start-up runs, so a unit already reads as running inside its
    // own start-up.
    if (!l.Running.insert(unit.Name).second) continue;  // once per process
    l.Started.push_back(&unit);
    if (unit.Initialization) unit.Initialization();
  }
}

extern "C" void Finalize()
{
  TMacLoader& l = MacLoader();
  std::lock_guard<std::recursive_mutex> lock(l.Lock);
  // A surplus call is ignored, so the count cannot drop below zero.
  if (l.LoadCount == 0) return;
  if (--l.LoadCount > 0) return;
  while (!l.Started.empty()) {
    const TQELPackageUnitEntry* unit = l.Started.back();
    l.Started.pop_back();
    // Forgetting the name lets a later Initialize start the unit again. It happens before the
    // shut-down runs, so the unit then no longer reads as running.
    l.Running.erase(unit->Name);
    if (unit->Finalization) unit->Finalization();
  }
}

int32_t QELMacPackageLoadCount()
{
  TMacLoader& l = MacLoader();
  std::lock_guard<std::recursive_mutex> lock(l.Lock);
  return l.LoadCount;
}

bool QELMacUnitRunning(const std::u16string& AName)
{
  TMacLoader& l = MacLoader();
  std::lock_guard<std::recursive_mutex> lock(l.Lock);
  return l.Running.count(AName) > 0;
}
