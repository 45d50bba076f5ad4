/*
 * Converts between code-page bytes and UTF-16, and maps font character sets, language tags and
 * symbol-font codes. The plain conversions try three routes in order: direct code for UTF-8 and
 * UTF-16, the built-in Mac tables, then an ICU converter. ICU converters come from a per-thread
 * cache through TConverterRef, which holds one for the length of a call, and each conversion
 * resets its converter before use. A request for byte offsets sends UTF-8 and UTF-16 through ICU
 * as well. Only a code page that no route knows raises an error; bad data yields substitutes.
 */
#include "Platform/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

// The upper halves (bytes 80..FF) of the Mac code pages that ICU's data
// lacks; their lower halves are ASCII. U+FFFD marks a byte without a
// character.
struct TMacTable {
  int CodePage;
  // Indexed by the byte minus 0x80, so Thai byte A1 is entry 0x21, U+0E01.
  char16_t Upper[128];
};
// The Arabic and Hebrew tables also hold ASCII characters in their upper halves. Such bytes do not
// survive a round trip: Arabic A0 decodes to a space, and EncodeMacTable writes a space as byte
// 20.
const TMacTable kMacTables[] = {
    {10004,  // Arabic
     {
      0x00C4, 0x00A0, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x06BA,
      0x00AB, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x2026, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00BB, 0x00F4, 0x00F6, 0x00F7, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x0020, 0x0021, 0x0022, 0x0023,
      0x0024, 0x066A, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x060C, 0x002D, 0x002E, 0x002F,
      0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667, 0x0668, 0x0669, 0x003A, 0x061B,
      0x003C, 0x003D, 0x003E, 0x061F, 0x274A, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
      0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
      0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
      0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A, 0x064B,
      0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x067E, 0x0679, 0x0686, 0x06D5, 0x06A4,
      0x06AF, 0x0688, 0x0691, 0x007B, 0x007C, 0x007D, 0x0698, 0x06D2,
     }},
    {10005,  // Hebrew
     {
      0x00C4, 0xFFFD, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
      0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x0020, 0x0021, 0x0022, 0x0023,
      0x0024, 0x0025, 0x20AA, 0x0027, 0x0029, 0x0028, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
      0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
      0x003C, 0x003D, 0x003E, 0x003F, 0xFFFD, 0x201E, 0xF89B, 0xF89C, 0xF89D, 0xF89E, 0x05BC, 0xFB4B,
      0xFB35, 0x2026, 0x00A0, 0x05B8, 0x05B7, 0x05B5, 0x05B6, 0x05B4, 0x2013, 0x2014, 0x201C, 0x201D,
      0x2018, 0x2019, 0xFB2A, 0xFB2B, 0x05BF, 0x05B0, 0x05B2, 0x05B1, 0x05BB, 0x05B9, 0xFFFD, 0x05B3,
      0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB,
      0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
      0x05E8, 0x05E9, 0x05EA, 0x007D, 0x005D, 0x007B, 0x005B, 0x007C,
     }},
    {10010,  // Romanian
     {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
      0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
      0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x0102, 0x0218,
      0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
      0x00BA, 0x03A9, 0x0103, 0x0219, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
      0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
      0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0x021A, 0x021B,
      0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
      0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
      0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
     }},
    {10021,  // Thai
     {
      0x00AB, 0x00BB, 0x2026, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
      0xFFFD, 0x201C, 0x201D, 0xFFFD, 0xFFFD, 0x2022, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
      0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0xFFFD, 0x00A0, 0x0E01, 0x0E02, 0x0E03,
      0x0E04, 0x0E05, 0x0E06, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
      0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18, 0x0E19, 0x0E1A, 0x0E1B,
      0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
      0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F, 0x0E30, 0x0E31, 0x0E32, 0x0E33,
      0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39, 0x0E3A, 0x2060, 0x200B, 0x2013, 0x2014, 0x0E3F,
      0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
      0x0E4C, 0x0E4D, 0x2122, 0x0E4F, 0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
      0x0E58, 0x0E59, 0x00AE, 0x00A9, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     }},
    {10079,  // Icelandic
     {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
      0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x00DD, 0x00B0, 0x00A2, 0x00A3,
      0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
      0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
      0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
      0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
      0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x00D0, 0x00F0, 0x00DE, 0x00FE,
      0x00FD, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
      0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
      0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
     }},
    {10082,  // Croatian
     {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
      0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
      0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
      0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x0160, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x017D, 0x00D8,
      0x221E, 0x00B1, 0x2264, 0x2265, 0x2206, 0x00B5, 0x2202, 0x2211, 0x220F, 0x0161, 0x222B, 0x00AA,
      0x00BA, 0x03A9, 0x017E, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x0106, 0x00AB,
      0x010C, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x0110, 0x2014, 0x201C, 0x201D,
      0x2018, 0x2019, 0x00F7, 0x25CA, 0xF8FF, 0x00A9, 0x2044, 0x20AC, 0x2039, 0x203A, 0x00C6, 0x00BB,
      0x2013, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x0107, 0x00C1, 0x010D, 0x00C8, 0x00CD, 0x00CE,
      0x00CF, 0x00CC, 0x00D3, 0x00D4, 0x0111, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
      0x00AF, 0x03C0, 0x00CB, 0x02DA, 0x00B8, 0x00CA, 0x00E6, 0x02C7,
     }},
};

// Returns a pointer into the static table, so nobody frees it. nullptr is no error here; it sends
// the caller on to the ICU route.
const TMacTable* MacTable(int ACodePage) {
  for (const TMacTable& LTable : kMacTables)
    if (LTable.CodePage == ACodePage) return &LTable;
  return nullptr;
}

// Opens the ICU converter that matches a Windows code page; nullptr when
// ICU has none.
UConverter* OpenConverter(int ACodePage) {
  // Candidate ICU names, tried in order until one opens. The caller owns the converter that is
  // returned and must close it with ucnv_close.
  std::vector<std::string> LNames;
  switch (ACodePage) {
    // Named here for the calls that ask where each character starts.
    case CP_UTF8: LNames = {"UTF-8"}; break;
    case CP_UTF16LE: LNames = {"UTF-16LE"}; break;
    case CP_UTF16BE: LNames = {"UTF-16BE"}; break;
    case 28591:
      LNames = {"ISO-8859-1"};
      break;
    case 932:
    case 10001:
      // ICU's "windows-932" is the IBM table that matches Windows' Shift-JIS;
      // Mac Japanese is the same double-byte set.
      LNames = {"windows-932", "ibm-943_P15A-2003"};
      break;
    // The other Mac double-byte sets are those of the Windows pages.
    case 10002: LNames = {"windows-950"}; break;
    case 10003: LNames = {"windows-949"}; break;
    case 10008: LNames = {"windows-936"}; break;
    // Mac Ukrainian is ICU's Mac Cyrillic, which holds its letters.
    case 10017: LNames = {"windows-10007"}; break;
    // Code pages of web encodings ICU knows by their names only.
    case 28600: LNames = {"ISO-8859-10"}; break;
    case 28604: LNames = {"ISO-8859-14"}; break;
    case 50220: LNames = {"ISO-2022-JP"}; break;
    case 51932: LNames = {"EUC-JP"}; break;
    // Both names are built from the number: 437 tries "windows-437", then "ibm-437". The Windows
    // name goes first because the two vendors' tables for one number can differ.
    default:
      LNames = {"windows-" + std::to_string(ACodePage), "ibm-" + std::to_string(ACodePage)};
      break;
  }
  for (const auto& LName : LNames) {
    // ICU functions do nothing when handed an error code that already reports a failure, so each
    // attempt starts with a fresh one.
    UErrorCode LErr = U_ZERO_ERROR;
    UConverter* LConv = ucnv_open(LName.c_str(), &LErr);
    if (U_FAILURE(LErr) || !LConv) continue;
    // "?" in the code page's own encoding for whatever it cannot hold.
    LErr = U_ZERO_ERROR;
    ucnv_setSubstString(LConv, u"?", 1, &LErr);
    // A converter may refuse the substitute given as Unicode text; then the raw byte "?" is tried.
    // The outcome of that second call is not checked, so the converter is returned either way.
    if (U_FAILURE(LErr)) {
      LErr = U_ZERO_ERROR;
      ucnv_setSubstChars(LConv, "?", 1, &LErr);
    }
    return LConv;
  }
  return nullptr;
}

// Converters opened so far, per thread (a converter carries state and is
// not shareable between threads). Answers for unknown code pages are kept
// too; the number of entries is capped so that documents naming many code
// pages cannot grow it without bound.
class TConverterCache {
 public:
  TConverterCache() = default;
  // The entries hold raw converter pointers that the destructor closes, so a copied cache would
  // close each of them twice.
  TConverterCache(const TConverterCache&) = delete;
  TConverterCache& operator=(const TConverterCache&) = delete;
  // Runs when the thread ends. Entries that record an unknown code page hold nullptr and are
  // skipped.
  ~TConverterCache() {
    for (auto& LEntry : FEntries)
      if (LEntry.Conv) ucnv_close(LEntry.Conv);
  }

  // The converter for ACodePage (owned by the cache, or by AOwned when the
  // cache is full); nullptr when the code page is not supported.
  UConverter* Get(int ACodePage, UConverter*& AOwned) {
    AOwned = nullptr;
    // A hit may return nullptr: that is the remembered answer for an unknown code page and saves
    // asking ICU again.
    for (auto& LEntry : FEntries)
      if (LEntry.CodePage == ACodePage) return LEntry.Conv;
    UConverter* LConv = OpenConverter(ACodePage);
    // Nothing is ever evicted, so a cached converter stays valid as long as the thread's cache.
    // Once 64 code pages are stored, a further one is opened anew on each call and handed over
    // through AOwned, and the caller has to close it.
    if (FEntries.size() < cMaxEntries)
      FEntries.push_back({ACodePage, LConv});
    else
      AOwned = LConv;
    return LConv;
  }

 private:
  static constexpr size_t cMaxEntries = 64;
  struct TEntry {
    int CodePage;
    UConverter* Conv;
  };
  std::vector<TEntry> FEntries;
};

// One cache per thread needs no lock. Within a thread all calls for a cached code page share one
// converter, so a conversion must run to its end before the next one starts.
thread_local TConverterCache GConverters;

// A converter borrowed for one call; closes it when the cache could not keep it.
class TConverterRef {
 public:
  explicit TConverterRef(int ACodePage) : FConv(GConverters.Get(ACodePage, FOwned)) {}
  ~TConverterRef() {
    if (FOwned) ucnv_close(FOwned);
  }
  TConverterRef(const TConverterRef&) = delete;
  TConverterRef& operator=(const TConverterRef&) = delete;
  // Do not keep this pointer beyond the life of the reference: with a full cache the destructor
  // closes the converter.
  UConverter* Get() const { return FConv; }

 private:
  // Must stay declared before FConv. Members are initialised in declaration order, and FConv's
  // initialiser writes FOwned through Get; the other way round, this nullptr would overwrite the
  // pointer and the converter would leak.
  UConverter* FOwned = nullptr;
  UConverter* FConv;
};

[[noreturn]] void RaiseUnsupported(int ACodePage) {
  throw EConvertError(u"Code page " + IntToStr(ACodePage) + u" is not supported");
}

// Joins byte pairs into code units without looking at surrogates, so unpaired ones pass through.
// Three bytes give two units: one from the first pair and U+FFFD for the odd byte.
std::u16string DecodeUtf16(std::string_view ABytes, bool ABigEndian) {
  const size_t n = ABytes.size() / 2;
  std::u16string LResult(n + (ABytes.size() & 1), u'\0');
  // Read as unsigned bytes; a signed char of 80 or above would spread its sign bits over the high
  // byte when combined.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ABytes.data());
  for (size_t i = 0; i < n; ++i) {
    unsigned a = p[2 * i], b = p[2 * i + 1];
    // For the bytes AC 20, little-endian gives 0x20AC and big-endian gives 0xAC20.
    LResult[i] = static_cast<char16_t>(ABigEndian ? (a << 8) | b : (b << 8) | a);
  }
  if (ABytes.size() & 1) LResult[n] = 0xFFFD;  // a half code unit at the end
  return LResult;
}

// The reverse of DecodeUtf16, always two bytes per unit and without a byte order mark. Unpaired
// surrogates are written as they are, so nothing becomes "?" here.
std::string EncodeUtf16(std::u16string_view AText, bool ABigEndian) {
  std::string LResult(AText.size() * 2, '\0');
  for (size_t i = 0; i < AText.size(); ++i) {
    unsigned C = AText[i];
    char Hi = char(C >> 8), Lo = char(C & 0xFF);
    LResult[2 * i] = ABigEndian ? Hi : Lo;
    LResult[2 * i + 1] = ABigEndian ? Lo : Hi;
  }
  return LResult;
}

std::u16string DecodeMacTable(std::string_view ABytes, const TMacTable& ATable, std::vector<uint32_t>* AOffsets) {
  std::u16string LResult(ABytes.size(), u'\0');
  for (size_t i = 0; i < ABytes.size(); ++i) {
    // Without the cast, a signed char such as C4 would be negative, pass the test below 0x80 and
    // miss the table.
    const auto b = static_cast<unsigned char>(ABytes[i]);
    LResult[i] = b < 0x80 ? char16_t(b) : ATable.Upper[b - 0x80];
  }
  if (AOffsets) {
    // Each byte gives exactly one unit, so every offset equals its index.
    AOffsets->resize(ABytes.size());
    for (size_t i = 0; i < ABytes.size(); ++i) (*AOffsets)[i] = uint32_t(i);
  }
  return LResult;
}

std::string EncodeMacTable(std::u16string_view AText, const TMacTable& ATable) {
  std::string LResult;
  LResult.reserve(AText.size());
  for (char16_t c : AText) {
    // ASCII is written directly and never searched for, which makes the lower half win over
    // upper-half bytes that decode to the same character.
    if (c < 0x80) {
      LResult.push_back(char(c));
      continue;
    }
    const char16_t* LEnd = ATable.Upper + 128;
    // U+FFFD marks holes in the tables. Searching for it would find the first hole and write that
    // byte, 81 in the Hebrew table, instead of "?".
    const char16_t* LAt = c == 0xFFFD ? LEnd : std::find(ATable.Upper, LEnd, c);
    // The position in the table gives the byte back: U+0E01 is entry 33 of the Thai table, hence
    // byte A1.
    LResult.push_back(LAt == LEnd ? '?' : char(0x80 + (LAt - ATable.Upper)));
  }
  return LResult;
}

// ---- Fonts ----

// The characters of the Symbol font's code points 20..FF (0: none).
constexpr char16_t kSymbolFontChars[224] = {
    // 20..3F
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 40..5F
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 60..7F
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 80..9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // A0..BF
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // C0..DF
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // E0..FF
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA, 0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

// The Wingdings glyphs that have a Unicode character of their own (those
// list bullets and check boxes use among them), by code point.
struct TWingdingsChar {
  // The code in its 20..FF form; SymbolFontChar strips the F000 offset before it compares.
  uint8_t Code;
  char16_t Char;
};
// Several codes share a character (A0 and A7 both give U+25AA), so the mapping cannot be reversed.
// Codes not listed count as having no Unicode character.
constexpr TWingdingsChar kWingdingsChars[] = {
    {0x20, 0x0020}, {0x22, 0x2702}, {0x23, 0x2701}, {0x28, 0x260E}, {0x29, 0x2706}, {0x2A, 0x2709},
    {0x36, 0x231B}, {0x37, 0x2328}, {0x3E, 0x2707}, {0x3F, 0x270D}, {0x41, 0x270C}, {0x45, 0x261C},
    {0x46, 0x261E}, {0x47, 0x261D}, {0x48, 0x261F}, {0x4A, 0x263A}, {0x4C, 0x2639}, {0x4E, 0x2620},
    {0x4F, 0x2690}, {0x51, 0x2708}, {0x52, 0x263C}, {0x54, 0x2744}, {0x56, 0x271E}, {0x58, 0x2720},
    {0x59, 0x2721}, {0x5A, 0x262A}, {0x5B, 0x262F}, {0x5D, 0x2638}, {0x6C, 0x25CF}, {0x6D, 0x274D},
    {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x70, 0x25FB}, {0x71, 0x2751}, {0x72, 0x2752}, {0x73, 0x2B27},
    {0x74, 0x29EB}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25}, {0x78, 0x2327}, {0x7A, 0x2318},
    {0x7B, 0x2740}, {0x7C, 0x273F}, {0x7D, 0x275D}, {0x7E, 0x275E}, {0x9E, 0x00B7}, {0x9F, 0x2022},
    {0xA0, 0x25AA}, {0xA1, 0x25CB}, {0xA4, 0x25C9}, {0xA5, 0x25CE}, {0xA7, 0x25AA}, {0xA8, 0x25FB},
    {0xAA, 0x2726}, {0xAB, 0x2605}, {0xAC, 0x2736}, {0xAD, 0x2734}, {0xAE, 0x2739}, {0xAF, 0x2735},
    {0xB5, 0x272A}, {0xB6, 0x2730}, {0xD5, 0x232B}, {0xD6, 0x2326}, {0xD8, 0x27A2}, {0xE8, 0x2794},
    {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7}, {0xF2, 0x21E9}, {0xFB, 0x2717}, {0xFC, 0x2714},
    {0xFD, 0x2612}, {0xFE, 0x2611}};

enum TSymbolFontKind : uint8_t { asfkNone, asfkSymbol, asfkWingdings };

// Compares the whole face name, so a relative such as "Wingdings 2", whose glyphs differ, is not
// taken for Wingdings.
TSymbolFontKind SymbolFontKind(std::u16string_view AName)
{
  if (CompareText(std::u16string(AName), u"Symbol") == 0) return asfkSymbol;
  if (CompareText(std::u16string(AName), u"Wingdings") == 0) return asfkWingdings;
  return asfkNone;
}

}  // namespace

bool IsSupportedCodePage(int ACodePage) {
  if (ACodePage == CP_UTF8 || ACodePage == CP_UTF16LE || ACodePage == CP_UTF16BE) return true;
  if (MacTable(ACodePage)) return true;
  // Asking opens the converter and normally leaves it in the cache, so a conversion that follows
  // on this thread finds it ready.
  TConverterRef LConv(ACodePage);
  return LConv.Get() != nullptr;
}

std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage) {
  // These three cases must stay in step with those in the overload below. That one hands them back
  // here when no offsets are wanted, so a case missing here would make the two call each other
  // without end.
  switch (ACodePage) {
    case CP_UTF8: return U16(ABytes);
    case CP_UTF16LE: return DecodeUtf16(ABytes, false);
    case CP_UTF16BE: return DecodeUtf16(ABytes, true);
    default: break;
  }
  return CodePageToUnicode(ABytes, ACodePage, nullptr);
}

std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage, std::vector<uint32_t>* AOffsets) {
  // Cleared before anything can throw, so the caller never sees offsets of an earlier text after
  // an unsupported code page.
  if (AOffsets) AOffsets->clear();
  if (const TMacTable* LTable = MacTable(ACodePage)) return DecodeMacTable(ABytes, *LTable, AOffsets);
  if (!AOffsets) {
    switch (ACodePage) {
      case CP_UTF8:
      case CP_UTF16LE:
      case CP_UTF16BE: return CodePageToUnicode(ABytes, ACodePage);
      default: break;
    }
  }
  TConverterRef LRef(ACodePage);
  UConverter* LConv = LRef.Get();
  if (!LConv) RaiseUnsupported(ACodePage);
  // The cached converter may still carry state from an earlier text, such as a shift state or half
  // a character.
  ucnv_resetToUnicode(LConv);
  // Single- and double-byte code pages give at most one unit per byte;
  // the loop grows the buffer for anything that gives more.
  std::u16string LResult(ABytes.size() + 16, u'\0');
  // Runs parallel to LResult and must always have its size. It is signed because ICU writes -1 for
  // a unit whose source position it does not know.
  std::vector<int32_t> LOffsets(AOffsets ? LResult.size() : 0);
  const char* LSrc = ABytes.data();
  const char* LSrcEnd = LSrc + ABytes.size();
  size_t LWritten = 0;
  while (true) {
    UChar* LTarget = LResult.data() + LWritten;
    UChar* LTargetEnd = LResult.data() + LResult.size();
    // Taken before the call, since ICU moves LSrc forward while it reads.
    const size_t LConsumed = size_t(LSrc - ABytes.data());
    UErrorCode LErr = U_ZERO_ERROR;
    // ICU advances LTarget and LSrc, so after an overflow the next round carries on where this one
    // stopped. The flush argument is true because all remaining input is given each time; a lead
    // byte cut off at the end is then treated as bad data and not held back for more.
    ucnv_toUnicode(LConv, &LTarget, LTargetEnd, &LSrc, LSrcEnd, AOffsets ? LOffsets.data() + LWritten : nullptr, true,
                   &LErr);
    // Offsets count from where this call started reading.
    const size_t LNow = size_t(LTarget - LResult.data());
    // Makes the offsets absolute. If earlier rounds read 40 bytes, an offset of 3 becomes 43, and
    // a unit marked -1, such as one ICU held over from the previous round, gets 40.
    if (AOffsets)
      for (size_t i = LWritten; i < LNow; ++i) LOffsets[i] = LOffsets[i] < 0 ? int32_t(LConsumed) : LOffsets[i] + int32_t(LConsumed);
    LWritten = LNow;
    if (LErr == U_BUFFER_OVERFLOW_ERROR) {
      // The 16 spare units in the initial size keep the buffer from ever being empty, even for
      // empty input, so doubling always makes room.
      LResult.resize(LResult.size() * 2);
      if (AOffsets) LOffsets.resize(LResult.size());
      continue;
    }
    // Any other status ends the loop too, and the text written so far is returned without an
    // exception.
    break;
  }
  // Drops the unused zeros at the end; the offsets are cut to the same length below.
  LResult.resize(LWritten);
  if (AOffsets) AOffsets->assign(LOffsets.begin(), LOffsets.begin() + std::ptrdiff_t(LWritten));
  return LResult;
}

std::string UnicodeToCodePage(std::u16string_view AText, int ACodePage) {
  switch (ACodePage) {
    case CP_UTF8: return U8(AText);
    case CP_UTF16LE: return EncodeUtf16(AText, false);
    case CP_UTF16BE: return EncodeUtf16(AText, true);
    default: break;
  }
  if (const TMacTable* LTable = MacTable(ACodePage)) return EncodeMacTable(AText, *LTable);
  TConverterRef LRef(ACodePage);
  UConverter* LConv = LRef.Get();
  if (!LConv) RaiseUnsupported(ACodePage);
  // As in decoding, a reused converter must forget the shift state or lone surrogate of an earlier
  // text.
  ucnv_resetFromUnicode(LConv);
  // Room for the longest encoding of every unit: 10 units at two bytes each give 36 bytes. Escape
  // sequences of stateful encodings can need more, which the loop provides.
  std::string LResult(AText.size() * size_t(ucnv_getMaxCharSize(LConv)) + 16, '\0');
  const UChar* LSrc = AText.data();
  const UChar* LSrcEnd = LSrc + AText.size();
  size_t LWritten = 0;
  while (true) {
    char* LTarget = LResult.data() + LWritten;
    char* LTargetEnd = LResult.data() + LResult.size();
    UErrorCode LErr = U_ZERO_ERROR;
    // Flushing tells ICU that the text ends here, so a stateful encoding returns to its initial
    // state and a high surrogate at the end is not kept waiting for its partner.
    ucnv_fromUnicode(LConv, &LTarget, LTargetEnd, &LSrc, LSrcEnd, nullptr, true, &LErr);
    LWritten = size_t(LTarget - LResult.data());
    if (LErr == U_BUFFER_OVERFLOW_ERROR) {
      LResult.resize(LResult.size() * 2);
      continue;
    }
    break;
  }
  LResult.resize(LWritten);
  return LResult;
}

// Each Mac result depends on another part of this code: 10004, 10005 and 10021 use kMacTables,
// 10001, 10002, 10003 and 10008 have names of their own in OpenConverter, and the others go by
// "windows-N" or "ibm-N".
int CharSetCodePage(int ACharSet) {
  switch (ACharSet) {
    case 0: return 1252;  // the ANSI set is Windows-1252, whatever else a file declares
    case 77: return 10000;  // Mac Roman
    case 78: return 10001;  // Mac Japanese
    case 79: return 10003;  // Mac Korean
    case 80: return 10008;  // Mac simplified Chinese
    case 81: return 10002;  // Mac traditional Chinese
    case 83: return 10005;  // Mac Hebrew
    case 84: return 10004;  // Mac Arabic
    case 85: return 10006;  // Mac Greek
    case 86: return 10081;  // Mac Turkish
    case 87: return 10021;  // Mac Thai
    case 88: return 10029;  // Mac Central European
    case 89: return 10007;  // Mac Cyrillic
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177:
    case 181: return 1255;
    case 178:
    case 179:
    case 180: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254:
    case 255: return 437;
    // Zero means that the set decides nothing, and the caller has to choose a code page. Sets 1
    // and 2 end here, and so do numbers without a case, such as 82.
    default: return 0;
  }
}

uint32_t LanguageTagLcid(std::u16string_view ATag) {
  if (ATag.empty() || ATag.size() > 64) return 0;
  std::string LTag;
  for (char16_t c : ATag) {
    // Language tags are ASCII; refusing the rest also means that the narrowing to char below loses
    // nothing.
    if (c >= 0x80) return 0;
    // ICU separates the parts of a locale name with underscores: "fr-FR" is looked up as "fr_FR"
    // and gives 0x040C.
    LTag.push_back(c == u'-' ? '_' : char(c));
  }
  return uloc_getLCID(LTag.c_str());
}

std::u16string LcidLanguageTag(uint32_t ALcid) {
  // A language number fits in 16 bits. Values with higher bits set, where Windows puts the sort
  // order, get an empty tag.
  if (ALcid == 0 || ALcid > 0xFFFF) return {};
  char LName[64] = {};
  UErrorCode LErr = U_ZERO_ERROR;
  // The capacity is one less than the array, so the last byte stays zero and the name is
  // terminated even if ICU fills all the space it is given.
  const int32_t n = uloc_getLocaleForLCID(ALcid, LName, int32_t(sizeof LName) - 1, &LErr);
  if (U_FAILURE(LErr) || n <= 0) return {};
  // ICU's "fr_FR" (a script or variant may follow) as the tag "fr-FR".
  std::u16string LTag;
  for (int32_t i = 0; i < n && LName[i]; ++i) LTag.push_back(LName[i] == '_' ? u'-' : char16_t(LName[i]));
  return LTag;
}

bool IsSymbolFontFace(std::u16string_view AFace) { return SymbolFontKind(AFace) != asfkNone; }

char16_t SymbolFontChar(std::u16string_view AFace, char16_t AChar) {
  const TSymbolFontKind LKind = SymbolFontKind(AFace);
  if (LKind == asfkNone) return 0;
  // Folds F020..F0FF onto 20..FF: F0B7 becomes B7, which in the Symbol face is entry 0x97, the
  // bullet U+2022. Plain codes pass unchanged.
  const char16_t LCode = AChar >= 0xF020 && AChar <= 0xF0FF ? char16_t(AChar - 0xF000) : AChar;
  // Keeps the index below within the 224 entries, 0 for code 20 up to 223 for FF.
  if (LCode < 0x20 || LCode > 0xFF) return 0;
  if (LKind == asfkSymbol) return kSymbolFontChars[LCode - 0x20];
  for (const TWingdingsChar& LChar : kWingdingsChars)
    if (LChar.Code == LCode) return LChar.Char;
  return 0;
}

// Apply it only once to a text, because a result can itself be a code of the face: in Symbol, B4
// becomes U+00D7, and a second pass would turn that into U+22C5. Characters without a mapping stay
// as they are.
bool SymbolFontText(std::u16string_view AFace, std::u16string& AText) {
  const TSymbolFontKind LKind = SymbolFontKind(AFace);
  if (LKind == asfkNone || AText.empty()) return false;
  bool LChanged = false;
  for (char16_t& c : AText)
    if (const char16_t LMapped = SymbolFontChar(AFace, c)) {
      // In Symbol, digits map to themselves, so "12" alone returns false. In Wingdings any mapped
      // code counts, even a space that maps to a space.
      LChanged = LChanged || LMapped != c || LKind == asfkWingdings;
      c = LMapped;
    }
  return LChanged;
}
