#include "Platform/CodePage.h"

#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

// Opens the ICU converter that matches a Windows code page; nullptr when
// ICU has none.
UConverter* OpenConverter(int ACodePage) {
  std::vector<std::string> LNames;
  switch (ACodePage) {
    case 28591:
      LNames = {"ISO-8859-1"};
      break;
    case 932:
      // ICU's "windows-932" is the IBM table that matches Windows' Shift-JIS.
      LNames = {"windows-932", "ibm-943_P15A-2003"};
      break;
    // Code pages of web encodings ICU knows by their names only.
    case 28600: LNames = {"ISO-8859-10"}; break;
    case 28604: LNames = {"ISO-8859-14"}; break;
    case 50220: LNames = {"ISO-2022-JP"}; break;
    case 51932: LNames = {"EUC-JP"}; break;
    default:
      LNames = {"windows-" + std::to_string(ACodePage), "ibm-" + std::to_string(ACodePage)};
      break;
  }
  for (const auto& LName : LNames) {
    UErrorCode LErr = U_ZERO_ERROR;
    UConverter* LConv = ucnv_open(LName.c_str(), &LErr);
    if (U_FAILURE(LErr) || !LConv) continue;
    // "?" in the code page's own encoding for whatever it cannot hold.
    LErr = U_ZERO_ERROR;
    ucnv_setSubstString(LConv, u"?", 1, &LErr);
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
  TConverterCache(const TConverterCache&) = delete;
  TConverterCache& operator=(const TConverterCache&) = delete;
  ~TConverterCache() {
    for (auto& LEntry : FEntries)
      if (LEntry.Conv) ucnv_close(LEntry.Conv);
  }

  // The converter for ACodePage (owned by the cache, or by AOwned when the
  // cache is full); nullptr when the code page is not supported.
  UConverter* Get(int ACodePage, UConverter*& AOwned) {
    AOwned = nullptr;
    for (auto& LEntry : FEntries)
      if (LEntry.CodePage == ACodePage) return LEntry.Conv;
    UConverter* LConv = OpenConverter(ACodePage);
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
  UConverter* Get() const { return FConv; }

 private:
  UConverter* FOwned = nullptr;
  UConverter* FConv;
};

[[noreturn]] void RaiseUnsupported(int ACodePage) {
  throw EConvertError(u"Code page " + IntToStr(ACodePage) + u" is not supported");
}

std::u16string DecodeUtf16(std::string_view ABytes, bool ABigEndian) {
  const size_t n = ABytes.size() / 2;
  std::u16string LResult(n + (ABytes.size() & 1), u'\0');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ABytes.data());
  for (size_t i = 0; i < n; ++i) {
    unsigned a = p[2 * i], b = p[2 * i + 1];
    LResult[i] = static_cast<char16_t>(ABigEndian ? (a << 8) | b : (b << 8) | a);
  }
  if (ABytes.size() & 1) LResult[n] = 0xFFFD;  // a half code unit at the end
  return LResult;
}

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

}  // namespace

bool IsSupportedCodePage(int ACodePage) {
  if (ACodePage == CP_UTF8 || ACodePage == CP_UTF16LE || ACodePage == CP_UTF16BE) return true;
  TConverterRef LConv(ACodePage);
  return LConv.Get() != nullptr;
}

std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage) {
  switch (ACodePage) {
    case CP_UTF8: return U16(ABytes);
    case CP_UTF16LE: return DecodeUtf16(ABytes, false);
    case CP_UTF16BE: return DecodeUtf16(ABytes, true);
    default: break;
  }
  TConverterRef LRef(ACodePage);
  UConverter* LConv = LRef.Get();
  if (!LConv) RaiseUnsupported(ACodePage);
  ucnv_resetToUnicode(LConv);
  // Single- and double-byte code pages give at most one unit per byte;
  // the loop grows the buffer for anything that gives more.
  std::u16string LResult(ABytes.size() + 16, u'\0');
  const char* LSrc = ABytes.data();
  const char* LSrcEnd = LSrc + ABytes.size();
  size_t LWritten = 0;
  while (true) {
    UChar* LTarget = LResult.data() + LWritten;
    UChar* LTargetEnd = LResult.data() + LResult.size();
    UErrorCode LErr = U_ZERO_ERROR;
    ucnv_toUnicode(LConv, &LTarget, LTargetEnd, &LSrc, LSrcEnd, nullptr, true, &LErr);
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

std::string UnicodeToCodePage(std::u16string_view AText, int ACodePage) {
  switch (ACodePage) {
    case CP_UTF8: return U8(AText);
    case CP_UTF16LE: return EncodeUtf16(AText, false);
    case CP_UTF16BE: return EncodeUtf16(AText, true);
    default: break;
  }
  TConverterRef LRef(ACodePage);
  UConverter* LConv = LRef.Get();
  if (!LConv) RaiseUnsupported(ACodePage);
  ucnv_resetFromUnicode(LConv);
  std::string LResult(AText.size() * size_t(ucnv_getMaxCharSize(LConv)) + 16, '\0');
  const UChar* LSrc = AText.data();
  const UChar* LSrcEnd = LSrc + AText.size();
  size_t LWritten = 0;
  while (true) {
    char* LTarget = LResult.data() + LWritten;
    char* LTargetEnd = LResult.data() + LResult.size();
    UErrorCode LErr = U_ZERO_ERROR;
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
