// Private helpers shared by the sources of the PDF engine (not installed
// for hosts; nothing outside Src/PDF includes it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PDF/QELPdfEngine.h"

namespace qelpdfinternal {

// WinAnsiEncoding widths of the standard fonts, bytes 32..255 (generated).
extern const int16_t kStdWidthsTimesRoman[224];
extern const int16_t kStdWidthsTimesBold[224];
extern const int16_t kStdWidthsTimesItalic[224];
extern const int16_t kStdWidthsTimesBoldItalic[224];
extern const int16_t kStdWidthsHelvetica[224];
extern const int16_t kStdWidthsHelveticaBold[224];
extern const int16_t kStdWidthsHelveticaOblique[224];
extern const int16_t kStdWidthsHelveticaBoldOblique[224];

// The byte of a character of 0x80..0x9F or past 0xFF in code page 1252, or
// -1 when the code page lacks it.
int32_t WinAnsiByteOther(char16_t AChar);
// The byte of AChar in code page 1252, or -1 when the code page lacks it.
// Asked for every character measured or shown: Latin-1 without a call.
inline int32_t WinAnsiByte(char16_t AChar)
{
  if (AChar < 0x80 || (AChar >= 0xA0 && AChar <= 0xFF)) return AChar;
  return WinAnsiByteOther(AChar);
}
// The character of a code page 1252 byte (U+FFFD for none).
char16_t WinAnsiChar(uint8_t AByte);
// The Windows character set of a code page (0 for 1252).
int32_t CharSetOfCodePage(uint32_t ACodePage);

// MD5 of ADatas concatenated.
std::array<uint8_t, 16> Md5(std::string_view AData);
// RC4 of AData (in place) with AKey.
void Rc4(std::string_view AKey, uint8_t* AData, size_t ACount);
// Overwrites the bytes so that the compiler cannot drop the write.
void Wipe(void* AData, size_t ACount);
void Wipe(std::string& AData);
void Wipe(std::u16string& AData);
// 16 bytes from getrandom(); raises EPdfInvalidOperation when the system
// has no randomness to give.
std::array<uint8_t, 16> RandomBytes16();
// The data of a metafile comment the engine recorded (GDICommentBookmark
// and its siblings), without the engine's mark, from the kind byte on;
// empty (false) for any other comment.
bool EngineCommentData(std::string_view AComment, std::string_view& AData);
// CRC-32C (Castagnoli) continued over the bytes (no final inversion of a
// previous value is assumed: ACrc is the running register).
uint32_t Crc32c(uint32_t ACrc, const uint8_t* AData, size_t ACount);
// The deflate level of every stream the document compresses: on page
// contents, fonts and pictures it gives files as small as zlib's level 9
// (0.3 % smaller) for 0.6 of its instructions; level 5 is 1 % larger, 7
// only 0.3 % smaller for 7 % more work.
constexpr int kPdfDeflateLevel = 6;
// Page contents, deflated as each page is done, at a level of their own:
// on generated books 2.8 % larger than at 6 for a fifth less work (about
// 3 % of a whole conversion); fonts and pictures, which grow more at
// lower levels, keep kPdfDeflateLevel.
constexpr int kPdfPageDeflateLevel = 4;
// zlib format at ALevel.
std::string Deflate(std::string_view AData, int ALevel = kPdfDeflateLevel);
// The data Deflate made, back; EPdfInvalidOperation when it is damaged.
std::string Inflate(std::string_view AData);

// 16-bit and 32-bit big-endian reads inside a table; 0 outside it.
inline uint16_t Be16(std::string_view T, size_t AOffset)
{
  if (AOffset + 2 > T.size()) return 0;
  return uint16_t((uint8_t(T[AOffset]) << 8) | uint8_t(T[AOffset + 1]));
}
inline uint32_t Be32(std::string_view T, size_t AOffset)
{
  if (AOffset + 4 > T.size()) return 0;
  return (uint32_t(uint8_t(T[AOffset])) << 24) | (uint32_t(uint8_t(T[AOffset + 1])) << 16) |
         (uint32_t(uint8_t(T[AOffset + 2])) << 8) | uint32_t(uint8_t(T[AOffset + 3]));
}

// Forms draw through a page of their own: the XObjects and marked-content
// properties a drawing put into that page's resources are named in the
// form's resources AResources too (references to the same objects).
void CopyPageResources(TPdfPage& APage, TPdfDictionary& AResources);

// The fixed date of deterministic output: 2000-01-01 00:00:00.
constexpr TDateTime kDeterministicDate = 36526.0;

}  // namespace qelpdfinternal
