/*
 * Checks document text against a Hunspell dictionary and marks the words it rejects. BeginCheck
 * has the back end look a name up in the dictionary list, create a library handle for it and set
 * up ICU converters for its encoding. The paragraph checks then cut out runs of letters, pass each
 * to CheckWord, which encodes it and asks the library, and format the rejected ones as misspelled.
 * The list has to be filled before BeginCheck, since nothing is opened from an empty one. Handle
 * and converters belong together and are released together by Close.
 */
#include "QEL/editor/QELSpellCheck.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Platform/Files.h"
#include "Platform/Linux/SharedLibrary.h"
#include "Platform/StringList.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"

namespace {

// ---- The system library -----------------------------------------------------------

struct Hunhandle;
using THunCreate = Hunhandle* (*)(const char*, const char*);
using THunDestroy = void (*)(Hunhandle*);
using THunSpell = int (*)(Hunhandle*, const char*);
using THunGetDicEncoding = char* (*)(Hunhandle*);
using THunList = int (*)(Hunhandle*, char***, const char*);
using THunFreeList = void (*)(Hunhandle*, char***, int);

// The entry points this unit calls.
struct SpellHunspellApi {
  THunCreate Create = nullptr;
  THunDestroy Destroy = nullptr;
  THunSpell Spell = nullptr;
  THunGetDicEncoding GetDicEncoding = nullptr;
  THunList Suggest = nullptr;
  THunFreeList FreeList = nullptr;
};

// The library, opened on first use and shared by every back end of the
// process; a failed load is tried again on the next call.
TSharedLibraryApi<SpellHunspellApi>& SpellLibraryTable()
{
  // A function-local static is constructed once, on the first call, even when several threads
  // arrive together. The lambda ties each table field to its exported name, so a new field needs a
  // Bind line here too.
  static TSharedLibraryApi<SpellHunspellApi> api(
      "libhunspell-1.7.so.0", "libhunspell-1.7-0", [](TSharedLibrary& ALib, SpellHunspellApi& AApi) {
        ALib.Bind(AApi.Create, "Hunspell_create");
        ALib.Bind(AApi.Destroy, "Hunspell_destroy");
        ALib.Bind(AApi.Spell, "Hunspell_spell");
        ALib.Bind(AApi.GetDicEncoding, "Hunspell_get_dic_encoding");
        ALib.Bind(AApi.Suggest, "Hunspell_suggest");
        ALib.Bind(AApi.FreeList, "Hunspell_free_list");
      });
  return api;
}

// The table, or null when the library or one of its functions is missing.
const SpellHunspellApi* SpellLibrary()
{
  // The load error becomes a null result, which Initiate tests. Code that already holds a
  // dictionary handle skips that test, because the handle could only come from a loaded library.
  try {
    return &SpellLibraryTable().Get();
  } catch (const ESharedLibraryError&) {
    return nullptr;
  }
}

// ---- Encodings ---------------------------------------------------------------------

// ICU's name of a dictionary's "SET" encoding. ICU matches names ignoring
// case and '-', '_' and blanks, so "UTF-8", "ISO8859-1" or "KOI8-R" need no
// help; Hunspell's names for the Windows and Thai code pages do.
std::string SpellIcuEncodingName(const std::string& AName)
{
  // Only the comparisons use the upper-case copy; the returned text is cut from AName.
  // "microsoft-cp1251" matches the 12-character prefix, and the rest, "1251", gives
  // "windows-1251".
  std::string upper = AName;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (upper.rfind("MICROSOFT-CP", 0) == 0) return "windows-" + AName.substr(12);
  if (upper == "TIS620-2533") return "TIS-620";
  if (upper == "ISCII-DEVANAGARI") return "ISCII,version=0";
  return AName;
}

bool SpellIsLetter(char32_t ACode)
{
  // Setting bit 0x20 folds ASCII capitals onto small letters: 'A' (0x41) becomes 0x61. The
  // neighbours stay outside the range, as '@' becomes 0x60 and '[' becomes 0x7B.
  if (ACode < 0x80) return (ACode | 0x20) >= 'a' && (ACode | 0x20) <= 'z';
  return u_isalpha(UChar32(ACode));
}

// The code point at AIndex of AText and its length in code units (a lone
// surrogate is itself, and no letter).
char32_t SpellCodeAt(const std::u16string& AText, size_t AIndex, size_t& ALength)
{
  const char16_t c = AText[AIndex];
  // The bound on AIndex + 1 keeps a high surrogate at the very end of the text from reading past
  // it; it then counts as a single unit.
  if (c >= 0xD800 && c <= 0xDBFF && AIndex + 1 < AText.size()) {
    const char16_t d = AText[AIndex + 1];
    if (d >= 0xDC00 && d <= 0xDFFF) {
      ALength = 2;
      // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d) - 0xDC00);
    }
  }
  ALength = 1;
  return c;
}

int64_t SpellSteadyMS()
{
  // A steady clock does not jump when the system time is set, so differences between two readings
  // are usable; a single reading means nothing by itself.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The table of dictionaries AddAll looks for, in order.
struct SpellTableEntry {
  const char16_t* Name;
  const char16_t* BaseName;
  const char16_t* DebianBaseName;  // tried when the table's files are missing
};

// AddAll walks the rows from top to bottom, so their order is also the order in which FillStrings
// lists the names. The size below follows from the array and needs no upkeep.
const SpellTableEntry SpellTable[] = {
    {u"English (British)", u"en_GB", nullptr},
    {u"Bulgarian", u"bg_BG", nullptr},
    {u"Spanish (Catalan)", u"ca_ES", nullptr},
    {u"Czech", u"cz_CZ", u"cs_CZ"},
    {u"Danish", u"da_DK", nullptr},
    {u"German", u"de_DE_neu", u"de_DE"},
    {u"Greek", u"el_GR", nullptr},
    {u"English (Australian)", u"en_AU", nullptr},
    {u"English (Canadian)", u"en_CA", nullptr},
    {u"English (USA)", u"en_US", nullptr},
    {u"Spanish", u"es_ES", nullptr},
    {u"French", u"fr_FR", nullptr},
    {u"Hebrew", u"he_IL", nullptr},
    {u"Croation", u"hr_HR", nullptr},
    {u"Hungarian", u"hu_HU", nullptr},
    {u"Indonesia", u"id_ID", nullptr},
    {u"Italian", u"it_IT", nullptr},
    {u"Lithuanian", u"lt_LT", nullptr},
    {u"Latvian", u"lv_LV", nullptr},
    {u"Norwegian (Bokmal)", u"nb_NO", nullptr},
    {u"Dutch", u"nl_NL", nullptr},
    {u"Polish", u"pl_PL", nullptr},
    {u"Portugese (Brazil)", u"pt_BR", nullptr},
    {u"Portugese", u"pt_PT", nullptr},
    {u"Romanian", u"ro_RO", nullptr},
    {u"Russian", u"ru_RU", nullptr},
    {u"Slovak", u"sk_SK", nullptr},
    {u"Slovenian", u"sl_SL", u"sl_SI"},
    {u"Serbian (Cyrillic and Latin)", u"sr", nullptr},
    {u"Swedish", u"sv_SE", nullptr},
    {u"Ukrainian", u"uk_UA", nullptr},
    {u"Vietnamese", u"vi_VN", nullptr},
    {u"Latin (universal)", u"la_universal", nullptr},
    {u"Latin (classic)", u"la_classic", nullptr},
};
constexpr int32_t SpellTableSize = int32_t(sizeof(SpellTable) / sizeof(SpellTable[0]));

// A plain file name: no delimiter, NUL, "." or "..".
bool SpellIsPlainName(const std::u16string& AName)
{
  if (AName.empty() || AName == u"." || AName == u"..") return false;
  // The length 3 is needed because the set itself contains a NUL; built from the bare literal, the
  // string would end there and NUL would no longer be refused.
  return AName.find_first_of(std::u16string(u"/\\\0", 3)) == std::u16string::npos;
}

}  // namespace

// ---- TQELSSDictionaries ------------------------------------------------------------

const char16_t* const TQELSSDictionaries::SystemFolder = u"/usr/share/hunspell/";

TQELSSDictionaries::TQELSSDictionaries() : TObjectList<TQELSSDictionary>(true) {}

int32_t TQELSSDictionaries::TableCount() { return SpellTableSize; }
const char16_t* TQELSSDictionaries::TableName(int32_t AIndex)
{
  // An index out of range yields an empty string, not null, so the result can be turned into a
  // string without a test.
  return AIndex >= 0 && AIndex < SpellTableSize ? SpellTable[AIndex].Name : u"";
}
const char16_t* TQELSSDictionaries::TableBaseName(int32_t AIndex)
{
  return AIndex >= 0 && AIndex < SpellTableSize ? SpellTable[AIndex].BaseName : u"";
}

void TQELSSDictionaries::AddAll(const std::u16string& APath)
{
  // FPath must be set before the loop, because the two-argument Add builds its file names from it.
  FPath = APath.empty() ? std::u16string(SystemFolder) : IncludeTrailingPathDelimiter(APath);
  for (const SpellTableEntry& e : SpellTable) {
    // A null result means the .dic file was not found, and only then is the second base name
    // tried. For Czech, cs_CZ.dic is used if cz_CZ.dic is missing, but the entry's id stays
    // "cz_CZ".
    if (Add(e.Name, e.BaseName)) continue;
    if (e.DebianBaseName)
      Add(e.Name, e.BaseName, FPath + e.DebianBaseName + u".dic", FPath + e.DebianBaseName + u".aff");
  }
}

TQELSSDictionary* TQELSSDictionaries::Add(const std::u16string& AName, const std::u16string& ABaseName)
{
  if (!SpellIsPlainName(ABaseName)) return nullptr;
  return Add(AName, ABaseName, FPath + ABaseName + u".dic", FPath + ABaseName + u".aff");
}

TQELSSDictionary* TQELSSDictionaries::Add(const std::u16string& AEnglishName, const std::u16string& ABaseName,
                                          const std::u16string& ADictFilename, const std::u16string& AAffFilename)
{
  if (!FileExists(ADictFilename)) return nullptr;
  auto d = std::make_unique<TQELSSDictionary>();
  d->FEnglishName = AEnglishName;
  d->FIdName = ABaseName;
  d->FDictFilename = ADictFilename;
  // A missing .aff file does not stop the entry from being added; its path just stays empty, which
  // Initiate allows for when it tests file sizes.
  if (!AAffFilename.empty() && FileExists(AAffFilename)) d->FAffFilename = AAffFilename;
  d->FEnabled = true;
  // The raw pointer is taken before the move empties d. The list owns the object from then on, so
  // the caller must not delete it.
  TQELSSDictionary* result = d.get();
  TObjectList<TQELSSDictionary>::Add(std::move(d));
  return result;
}

TQELSSDictionary* TQELSSDictionaries::Find(const std::u16string& AIdName) const
{
  // Two passes let an id match anywhere in the list win over a display name match further up; a
  // single pass would return whichever came first.
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FIdName == AIdName) return GetItems(i);
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FEnglishName == AIdName) return GetItems(i);
  return nullptr;
}

void TQELSSDictionaries::FillStrings(TStringList* AStrings) const
{
  if (!AStrings) return;
  // Disabled entries are only left out of this listing; Find still returns them.
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FEnabled) AStrings->Add(GetItems(i)->FEnglishName);
}

// ---- TQELSpellCheckerImpl ----------------------------------------------------------

TQELSpellCheckerImpl::TQELSpellCheckerImpl(const std::u16string& ADLLPath)
    : FDLLPath(ADLLPath), FDictionaries(std::make_unique<TQELSSDictionaries>())
{
}

TQELSpellCheckerImpl::~TQELSpellCheckerImpl() = default;

bool TQELSpellCheckerImpl::Initiate(const std::u16string&) { return false; }
bool TQELSpellCheckerImpl::CheckWord(const std::u16string&) { return false; }
bool TQELSpellCheckerImpl::GetSuggestions(const std::u16string&, TStringList*) { return false; }

// ---- TQELSpellCheckerHunSpell ------------------------------------------------------

struct TQELSpellCheckerHunSpell::TConverter {
  UConverter* Encoder = nullptr;
  UConverter* Decoder = nullptr;
  ~TConverter()
  {
    // Either pointer may be null here: when opening the encoder fails, the decoder is never
    // opened, and the half-filled object is still destroyed by this code.
    if (Encoder) ucnv_close(Encoder);
    if (Decoder) ucnv_close(Decoder);
  }
};

TQELSpellCheckerHunSpell::TQELSpellCheckerHunSpell(const std::u16string& ADLLPath) : TQELSpellCheckerImpl(ADLLPath)
{
  // Naming a current dictionary does not mean it is open. Initiate also looks at FHunHandle, so a
  // first call with "en_GB" still opens it when dictionaries are listed.
  FDefaultDict = u"en_GB";
  FCurrDictionary = u"en_GB";
}

// FHunHandle is a plain pointer that nothing else frees, so the dictionary has to be handed back
// to the library here.
TQELSpellCheckerHunSpell::~TQELSpellCheckerHunSpell() { Close(); }

bool TQELSpellCheckerHunSpell::LibraryAvailable() { return SpellLibrary() != nullptr; }

// Can be called repeatedly, as it skips a null handle. It leaves FReady and FCurrDictionary alone:
// Initiate sets the former itself and needs the latter to reopen the current dictionary.
void TQELSpellCheckerHunSpell::Close()
{
  if (FHunHandle) {
    SpellLibrary()->Destroy(static_cast<Hunhandle*>(FHunHandle));
    FHunHandle = nullptr;
  }
  FConverter.reset();
  FEncoding.clear();
  FUtf8 = false;
}

bool TQELSpellCheckerHunSpell::Initiate(const std::u16string& ADictionary)
{
  const SpellHunspellApi* lib = SpellLibrary();
  if (!lib) {
    FReady = false;
    return false;
  }
  // A listed dictionary that was never opened (or failed to open) is
  // opened, also when its name is the current one: "ready" always means an
  // open dictionary.
  const bool listed = FDictionaries->Count() > 0;
  // The name is compared as it was passed, not by the entry it leads to: after Initiate("German"),
  // a call with "de_DE_neu" closes and opens the same entry again. With an empty list, a non-empty
  // name leaves the present state as it is.
  if (ADictionary.empty() || (listed && (ADictionary != FCurrDictionary || !FHunHandle))) {
    Close();
    if (!ADictionary.empty())
      FCurrDictionary = FDictionaries->Find(ADictionary) ? ADictionary : FDefaultDict;
    else if (!FDictionaries->Find(FCurrDictionary))
      FCurrDictionary = FDefaultDict;
    TQELSSDictionary* d = FDictionaries->Find(FCurrDictionary);
    // Cleared before the first early return, so that every failure below leaves the back end not
    // ready; the previous dictionary is already closed by then.
    FReady = false;
    if (!d) return false;
    std::string aff, dic;
    if (!NativeFileName(d->FAffFilename, aff) || !NativeFileName(d->FDictFilename, dic)) return false;
    // Sizes are tested before Create, so an oversized file never reaches the library. The limit is
    // 256 << 20, or 268435456 bytes.
    const int64_t dicSize = FileSize(d->FDictFilename);
    if (dicSize < 0 || dicSize > MaxDictionaryFileSize) return false;
    if (!d->FAffFilename.empty() && FileSize(d->FAffFilename) > MaxDictionaryFileSize) return false;
    Hunhandle* h = lib->Create(aff.c_str(), dic.c_str());
    if (!h) return false;
    // Stored before the converters are set up, so that Close can destroy the handle if that fails.
    // FOpenCount therefore also counts a dictionary that is closed again for its encoding.
    FHunHandle = h;
    ++FOpenCount;
    const char* enc = lib->GetDicEncoding(h);
    FEncoding = enc ? enc : "";
    auto conv = std::make_unique<TConverter>();
    // A dictionary that reports no encoding is treated as ISO8859-1.
    const std::string icuName = SpellIcuEncodingName(FEncoding.empty() ? std::string("ISO8859-1") : FEncoding);
    UErrorCode err = U_ZERO_ERROR;
    conv->Encoder = ucnv_open(icuName.c_str(), &err);
    if (U_SUCCESS(err)) {
      // By default ICU puts a substitute in place of a character the encoding lacks, and a
      // different word would be looked up. With the stop callback the conversion fails instead,
      // and Encode returns false.
      ucnv_setFromUCallBack(conv->Encoder, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
      conv->Decoder = ucnv_open(icuName.c_str(), &err);
    }
    if (U_FAILURE(err)) {
      // Words can't be put into an encoding ICU does not know.
      Close();
      return false;
    }
    // Handed over only after both converters opened, so a set FConverter always holds a usable
    // pair.
    FConverter = std::move(conv);
    FUtf8 = ucnv_getType(FConverter->Encoder) == UCNV_UTF8;
    FReady = true;
  } else {
    // Nothing is reopened on this path, so readiness depends on whether an earlier call left a
    // dictionary open.
    FReady = !FCurrDictionary.empty() && FHunHandle;
  }
  return FReady;
}

bool TQELSpellCheckerHunSpell::Encode(const std::u16string& AWord, std::string& ABytes)
{
  ABytes.clear();
  if (!FConverter || AWord.empty() || AWord.size() > MaxWordLength) return false;
  if (FUtf8) {
    // Three bytes per code unit are enough: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    ABytes.reserve(AWord.size() * 3);
    for (size_t i = 0; i < AWord.size();) {
      size_t len = 1;
      const char32_t c = SpellCodeAt(AWord, i, len);
      i += len;
      // The library takes a NUL-terminated string, so an embedded NUL would cut the word short,
      // and a lone surrogate has no valid UTF-8 form.
      if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      if (c < 0x80) {
        ABytes += char(c);
      } else if (c < 0x800) {
        // The lead byte takes the top bits and each following byte six more: U+00E9 becomes C3 A9,
        // and in the branch below U+20AC becomes E2 82 AC.
        ABytes += char(0xC0 | (c >> 6));
        ABytes += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        ABytes += char(0xE0 | (c >> 12));
        ABytes += char(0x80 | ((c >> 6) & 0x3F));
        ABytes += char(0x80 | (c & 0x3F));
      } else {
        ABytes += char(0xF0 | (c >> 18));
        ABytes += char(0x80 | ((c >> 12) & 0x3F));
        ABytes += char(0x80 | ((c >> 6) & 0x3F));
        ABytes += char(0x80 | (c & 0x3F));
      }
    }
    return true;
  }
  if (AWord.find(u'\0') != std::u16string::npos) return false;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(FConverter->Encoder);
  const int32_t max = UCNV_GET_MAX_BYTES_FOR_STRING(int32_t(AWord.size()), ucnv_getMaxCharSize(FConverter->Encoder));
  // One byte more than ICU's upper bound leaves room for the terminating NUL.
  ABytes.resize(size_t(max) + 1);
  const int32_t n = ucnv_fromUChars(FConverter->Encoder, ABytes.data(), int32_t(ABytes.size()),
                                    reinterpret_cast<const UChar*>(AWord.data()), int32_t(AWord.size()), &err);
  // A result that fills the whole buffer has no terminator, which ICU reports only as a warning,
  // so the length is tested as well.
  if (U_FAILURE(err) || n < 0 || size_t(n) >= ABytes.size()) return false;
  ABytes.resize(size_t(n));
  return true;
}

std::u16string TQELSpellCheckerHunSpell::Decode(const char* ABytes) const
{
  if (!ABytes || !FConverter) return std::u16string();
  // A suggestion is about as long as a word; a runaway one is cut.
  size_t len = 0;
  while (len < 4 * MaxWordLength && ABytes[len]) ++len;
  // Room for one code unit per byte and a terminator. If the text needs more, ICU reports an
  // overflow, which counts as a failure and gives an empty string.
  std::u16string out(len + 1, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(FConverter->Decoder);
  const int32_t n = ucnv_toUChars(FConverter->Decoder, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                  ABytes, int32_t(len), &err);
  if (U_FAILURE(err) || n < 0) return std::u16string();
  out.resize(std::min(size_t(n), len));
  return out;
}

bool TQELSpellCheckerHunSpell::CheckWord(const std::u16string& AWord)
{
  // Without a dictionary the answer is the same false as for a misspelt word. The paragraph check
  // therefore tests FReady first, or it would mark every word.
  if (!FHunHandle) return false;
  std::string bytes;
  if (!Encode(AWord, bytes)) return false;
  return SpellLibrary()->Spell(static_cast<Hunhandle*>(FHunHandle), bytes.c_str()) != 0;
}

bool TQELSpellCheckerHunSpell::GetSuggestions(const std::u16string& AWord, TStringList* ASuggestions)
{
  if (!FHunHandle || !ASuggestions) return false;
  std::string bytes;
  if (!Encode(AWord, bytes)) return false;
  const SpellHunspellApi& lib = *SpellLibrary();
  auto* h = static_cast<Hunhandle*>(FHunHandle);
  char** list = nullptr;
  const int n = lib.Suggest(h, &list, bytes.c_str());
  if (list) {
    for (int i = 0; i < n; ++i) ASuggestions->Add(Decode(list[i]));
    // The strings belong to the library and must go back to it with the same count, after they
    // have been decoded into copies.
    lib.FreeList(h, &list, n);
  }
  return n > 0;
}

// ---- TQELSpellChecker --------------------------------------------------------------

TQELSpellChecker::TQELSpellChecker(const std::u16string& ADLLPath)
    : FClock(SpellSteadyMS),
      FSSImpl(std::make_unique<TQELSpellCheckerHunSpell>(ADLLPath)),
      FSuggestions(std::make_unique<TStringList>()),
      FDelimiters(u" -.,()\";:?!")
{
}

// Defined here because the header only forward-declares TStringList, and the unique_ptr needs the
// complete type to delete it.
TQELSpellChecker::~TQELSpellChecker() = default;

bool TQELSpellChecker::BeginCheck(const std::u16string& ADictionary)
{
  FReady = FSSImpl->Initiate(ADictionary);
  FWordCount = 0;
  FErrorCount = 0;
  if (FReady) {
    // Calling an empty std::function throws, so a cleared FClock falls back to the steady clock.
    FStartMS = FClock ? FClock() : SpellSteadyMS();
    FStopMS = FStartMS;
    FRunning = true;
  }
  return FReady;
}

void TQELSpellChecker::EndCheck()
{
  // A second call changes nothing, so the stop time of the first one is kept.
  if (!FRunning) return;
  FStopMS = FClock ? FClock() : SpellSteadyMS();
  FRunning = false;
}

int64_t TQELSpellChecker::GetCheckTimeMS() const
{
  // Started at 1000 and asked at 1250 this gives 250; once EndCheck has run at 1400, it stays at
  // 400.
  const int64_t stop = FRunning ? (FClock ? FClock() : SpellSteadyMS()) : FStopMS;
  return stop - FStartMS;
}

bool TQELSpellChecker::Check(TQELLogParas* AParas)
{
  // The counters are not reset here, so several calls after one BeginCheck add up.
  if (!FReady || !AParas) return FReady;
  for (TQELLogPara* p = AParas->First(); p; p = ReadingNext(p)) Check(AParas, p);
  return FReady;
}

bool TQELSpellChecker::Check(TQELLogParas* AParas, TQELLogPara* APara)
{
  if (!FReady || !APara) return FReady;
  // The plain text, and where each text run's piece of it starts. Letters
  // only come from text runs, whose characters are positions one to one;
  // breaks (two characters of plain text) and runs without plain text
  // (tabs, pictures, fields) would shift positions counted in the text
  // alone. A run without plain text still ends a word ("Name<tab>Address"
  // is two words): it stands in the text as one non-letter. Marking splits
  // runs but moves no character, so the map stays valid.
  struct Piece {
    size_t TextStart;
    int32_t CharPos;
  };
  std::u16string text;
  std::vector<Piece> pieces;
  for (int32_t k = 0; k < APara->Count(); ++k) {
    TQELCharRun* r = APara->GetItems(k);
    if (r->IsAtom()) {
      const std::u16string t = r->GetPlainText();
      text += t.empty() ? std::u16string(1, u'\uFFFC') : t;
      continue;
    }
    const std::u16string& t = r->GetRawText();
    if (t.empty()) continue;
    pieces.push_back({text.size(), r->GetStartPos()});
    text += t;
  }
  // The lambda below only moves forward, so indexes must be asked for in ascending order, as the
  // left-to-right word loop does. With "ab" at position 1, a break of two characters and "cd" at
  // position 4, the pieces are {0,1} and {4,4}, and index 5 maps to 4 + (5 - 4) = 5.
  size_t piece = 0;
  auto charPosOf = [&](size_t AIndex) {
    while (piece + 1 < pieces.size() && pieces[piece + 1].TextStart <= AIndex) ++piece;
    return pieces[piece].CharPos + int32_t(AIndex - pieces[piece].TextStart);
  };
  TQELCHPX chpx(nullptr);
  chpx.SetMisspelled(true);
  // Without AParas the paragraph's own container is used. If that is of another type the cast
  // gives null, and misspelt words are counted but not marked.
  TQELLogParas* paras = AParas ? AParas : dynamic_cast<TQELLogParas*>(APara->GetParas());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // SpellCodeAt sets len in the loop condition before the body adds it, so a surrogate pair is
    // stepped over whole and never split between two words.
    size_t len = 1;
    while (i < n && !SpellIsLetter(SpellCodeAt(text, i, len))) i += len;
    const size_t start = i;
    while (i < n && SpellIsLetter(SpellCodeAt(text, i, len))) i += len;
    ++FWordCount;
    if (start == i) break;
    if (FSSImpl->CheckWord(text.substr(start, i - start))) continue;
    ++FErrorCount;
    if (!paras || pieces.empty()) continue;
    const int32_t end = APara->EndOfParaPos();
    const int32_t cp1 = charPosOf(start);
    // The word's last unit is mapped and one added, instead of mapping i: that index may already
    // lie in the next piece, beyond a tab or break, and the mark would reach too far.
    const int32_t cp2 = std::min(charPosOf(i - 1) + 1, end);
    TQELLogPos p1(APara, cp1), p2(APara, cp2);
    paras->FormatRange(&chpx, &p1, &p2);
    // Marking from the first or up to the last character leaves an empty
    // run at that end of the paragraph; it goes again, so that repeated
    // checks don't pile them up.
    if (cp1 > 1 || cp2 < end) {
      TQELCharRuns* runs = APara->GetCharRuns();
      // The tail is handled before the head, and each test asks for the count afresh, since the
      // first merge can change it.
      if (cp2 >= end && runs->Count() > 1 && runs->Last()->Type_() == acrtText && runs->Last()->GetRawText().empty())
        runs->Combine2(runs->Count() - 2, runs->Count() - 1);
      if (cp1 <= 1 && runs->Count() > 1 && runs->First()->Type_() == acrtText && runs->First()->GetRawText().empty())
        runs->Combine2(0, 1);
    }
  }
  return FReady;
}

bool TQELSpellChecker::Check(const std::u16string& AWord)
{
  // Cleared on every call, so a correct word does not leave the previous word's suggestions
  // behind.
  FSuggestions->Clear();
  const bool ok = FSSImpl->CheckWord(AWord);
  if (!ok) FSSImpl->GetSuggestions(AWord, FSuggestions.get());
  return ok;
}

bool TQELSpellChecker::Suggest(const std::u16string& AWord, TStringList* ASuggestions)
{
  // Fills only the caller's list; the checker's own FSuggestions stays as the last word check left
  // it.
  return FSSImpl->GetSuggestions(AWord, ASuggestions);
}

// The paragraph check does not consult this set; it ends a word at the first character that
// SpellIsLetter refuses.
bool TQELSpellChecker::IsDelimiter(char16_t AChar) const { return FDelimiters.find(AChar) != std::u16string::npos; }
