// Core definitions shared by every part of the library: file types,
// clipboard formats, character classes, callback types and the small
// read-only tables (display names, standard font sizes, hex digits).
//
// All tables here are constant-initialised: they may be used from any
// static initialiser without order concerns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Sets.h"
#include "Platform/Types.h"

// ---- Enumerations -----------------------------------------------------------

enum TQELFileType : uint8_t {
  aftUnknown = 0,
  aftDOCX,
  aftDOC,
  aftRTF,
  aftHTML,
  aftPDF,
  aftODT,
  aftTXT,
};
using TQELFileTypes = TSet<TQELFileType>;

// The class of a character as word movement and line breaking see it
// (see CharacterType in QELUtils.h).
enum TQELCharType : uint8_t {
  actInvalid = 0,
  actAny,
  actWhitespace,
  actNotWhitespace,
  actBreak,
  actPunctuation,
  actNotPunctuation,
  actEndOfPara,
  actGraphic,
};

enum TQELClipboardFormat : uint8_t {
  acfNone = 0,
  acfRTF,
  acfHTML,
  acfText,
  acfAnsiText,
  acfBitmap,
  acfMetafile,
};
using TQELClipboardFormats = TSet<TQELClipboardFormat>;
// Indexed by TQELClipboardFormat: which formats the clipboard holds.
using TQELHasClipboardFormat = std::array<bool, 7>;

// Text-search options of this unit. The paragraph search has its own
// enumeration of the same name (values afto...), so this one lives in the
// namespace of its unit.
namespace QELDefs {
enum TQELFindTextOption : uint8_t {
  zotoMatchCase = 0,
  zotoWholeWords,
  zotoWildcards,
  zotoSoundex,
};
using TQELFindTextOptions = TSet<TQELFindTextOption>;
}  // namespace QELDefs

// ---- Callback types ---------------------------------------------------------

using TQELIntegerEvent = std::function<void(int32_t AValue)>;
using TQELIntegerResEvent = std::function<int32_t()>;
using TQELFloatResEvent = std::function<double()>;
// AFullPath is in/out: the handler replaces it with the file to use.
using TQELGetFileEvent =
    std::function<void(TObject* ASender, const std::u16string& AFilename, std::u16string& AFullPath)>;
// Password is in/out: the handler fills in the password.
using TQELPasswordEvent = std::function<void(TObject* Sender, std::u16string& Password)>;
using TQELPositionEvent = std::function<void(TObject* Sender, int32_t AX, int32_t AY)>;

// ---- Array types ------------------------------------------------------------

// An unbounded run of 32-bit unsigned values seen through a pointer.
using TLongwordArray = uint32_t[];
using PLongwordArray = uint32_t*;
using TDynDoubleArray = std::vector<double>;
using TDynIntegerArray = std::vector<int32_t>;

// ---- Constant tables --------------------------------------------------------

// Display names of the clipboard formats, indexed by TQELClipboardFormat.
inline constexpr std::array<std::u16string_view, 7> TQELClipboardFormatNames = {
    u"None",   u"Rich Text Format", u"HTML Format", u"Unformatted Unicode Text", u"Unformatted Text",
    u"Bitmap", u"Picture (Windows Metafile)",
};

// The font sizes offered to the user, in points.
inline constexpr std::array<int32_t, 16> QELStdFontSizes = {8,  9,  10, 11, 12, 14, 16, 18,
                                                            20, 22, 24, 26, 28, 36, 48, 72};

namespace qeldefs_detail {
constexpr std::array<uint8_t, 128> MakeNonPrintableCharMap()
{
  std::array<uint8_t, 128> m{};
  for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(i);
  m[13] = 0xB6;  // pilcrow for the paragraph mark
  m[32] = 0xB7;  // middle dot for a blank
  return m;
}

constexpr std::array<char, 512> MakeHexDigits255()
{
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> d{};
  for (size_t i = 0; i < 256; ++i) {
    d[2 * i] = kDigits[i >> 4];
    d[2 * i + 1] = kDigits[i & 15];
  }
  return d;
}
inline constexpr std::array<char, 512> HexDigits255 = MakeHexDigits255();

constexpr std::array<std::string_view, 256> MakeHexStrs255()
{
  std::array<std::string_view, 256> s{};
  for (size_t i = 0; i < 256; ++i) s[i] = std::string_view(HexDigits255.data() + 2 * i, 2);
  return s;
}

constexpr std::array<uint8_t, 128> MakeHexCharTable()
{
  std::array<uint8_t, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = uint8_t(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] = uint8_t(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] = uint8_t(c - 'a' + 10);
  return t;
}
}  // namespace qeldefs_detail

// The display form of the characters 0..127: each maps to itself except the
// paragraph mark 13 (0xB6, pilcrow) and the blank 32 (0xB7, middle dot).
// Entries are CP1252 bytes.
inline constexpr std::array<uint8_t, 128> NonPrintableCharMap = qeldefs_detail::MakeNonPrintableCharMap();

// Entry n is n as two upper-case hex digits: "00" ... "FF".
inline constexpr std::array<std::string_view, 256> HexStrs255 = qeldefs_detail::MakeHexStrs255();

// Hex digit values by character code: '0'..'9' -> 0..9, 'A'..'F' and
// 'a'..'f' -> 10..15, every other code -> 0.
inline constexpr std::array<uint8_t, 128> HexCharTable = qeldefs_detail::MakeHexCharTable();
