/*
 * Keeps a clipboard in the memory of the process, as a map from format number to raw bytes laid
 * out as the Windows clipboard formats prescribe. The setters turn streams and strings into these
 * bytes and the getters turn them back, each checking first whether its format is allowed for
 * copying or pasting. Named formats get their numbers from a list of registered names. A write
 * begins with OpenWrite, which clears the old data and stores a numbered marker; IsInternal later
 * finds that marker and reads its number into FReadId.
 */
#include "QEL/windows/QELPlatform_Win.h"

#include <algorithm>
#include <cstdio>

#include "Platform/CodePage.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

constexpr std::u16string_view kFormatRTF = u"Rich Text Format";
constexpr std::u16string_view kFormatHTML = u"HTML Format";
constexpr std::u16string_view kFormatPrivate = u"QEL Writer";
// Product word and version of the private marker's text.
constexpr std::u16string_view kPrivateMarkerPrefix = u"Verso:2.00.49:";

// Writes the low byte first whatever the machine's own byte order. The terminator is two zero
// bytes, one UTF-16 character.
std::string ToUtf16LE(std::u16string_view AText, bool ATerminate)
{
  std::string out;
  out.reserve((AText.size() + 1) * 2);
  for (char16_t c : AText) {
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  if (ATerminate) out.append(2, '\0');
  return out;
}

// UTF-16LE bytes up to the first NUL character.
std::u16string FromUtf16LE(std::string_view ABytes)
{
  std::u16string out;
  // A single byte left over at the end is ignored.
  for (size_t i = 0; i + 1 < ABytes.size(); i += 2) {
    const char16_t c = char16_t(uint8_t(ABytes[i]) | (uint8_t(ABytes[i + 1]) << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::u16string FromUtf16BE(std::string_view ABytes)
{
  std::u16string out;
  for (size_t i = 0; i + 1 < ABytes.size(); i += 2) out.push_back(char16_t((uint8_t(ABytes[i]) << 8) | uint8_t(ABytes[i + 1])));
  return out;
}

// Text bytes: UTF-8 or UTF-16 after a byte-order mark, else UTF-8.
std::u16string DecodeTextBytes(std::string_view ABytes)
{
  if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") return U16(ABytes.substr(3));
  if (ABytes.substr(0, 2) == "\xFF\xFE") {
    std::u16string s;
    // Does not go through FromUtf16LE, because that stops at the first NUL and the text of a
    // stream may go on after one.
    for (size_t i = 2; i + 1 < ABytes.size(); i += 2)
      s.push_back(char16_t(uint8_t(ABytes[i]) | (uint8_t(ABytes[i + 1]) << 8)));
    return s;
  }
  if (ABytes.substr(0, 2) == "\xFE\xFF") return FromUtf16BE(ABytes.substr(2));
  return U16(ABytes);
}

std::unique_ptr<TStream> StreamOf(const std::string& ABytes)
{
  auto s = std::make_unique<TMemoryStream>();
  s->SetBytes(ABytes);
  // Rewinds, so the receiver reads from the first byte.
  s->SetPosition(0);
  return s;
}

uint32_t LE32(std::string_view B, size_t AOffset)
{
  // Reading past the end gives 0, which lets DibBitsOffset take its fields from a cut-off header
  // without checking each one.
  if (AOffset + 4 > B.size()) return 0;
  return uint32_t(uint8_t(B[AOffset])) | (uint32_t(uint8_t(B[AOffset + 1])) << 8) |
         (uint32_t(uint8_t(B[AOffset + 2])) << 16) | (uint32_t(uint8_t(B[AOffset + 3])) << 24);
}

uint16_t LE16(std::string_view B, size_t AOffset)
{
  if (AOffset + 2 > B.size()) return 0;
  return uint16_t(uint8_t(B[AOffset]) | (uint8_t(B[AOffset + 1]) << 8));
}

// Offset of the pixel bits of a DIB from its start: header, colour masks
// of a 40-byte header and the palette.
uint64_t DibBitsOffset(std::string_view ADib)
{
  const uint32_t hdr = LE32(ADib, 0);
  if (hdr == 12) {
    const uint16_t bpp = LE16(ADib, 10);
    // The 12-byte header is followed by palette entries of 3 bytes: with 8 bits per pixel the bits
    // start at 12 + 256 * 3 = 780.
    return 12 + (bpp <= 8 ? (uint64_t(1) << bpp) * 3 : 0);
  }
  const uint16_t bpp = LE16(ADib, 14);
  const uint32_t compression = LE32(ADib, 16);
  const uint32_t clrUsed = LE32(ADib, 32);
  uint64_t off = hdr;
  // Three colour masks of 4 bytes, or four for compression 6, follow a 40-byte header; larger
  // headers contain the masks themselves.
  if (hdr == 40 && compression == 3) off += 12;
  if (hdr == 40 && compression == 6) off += 16;
  uint64_t colours = clrUsed;
  // A count of 0 means the full palette: with 8 bits per pixel and a 40-byte header the bits start
  // at 40 + 256 * 4 = 1064. The next line keeps a larger stated count from moving the offset too
  // far.
  if (colours == 0 && bpp <= 8) colours = uint64_t(1) << bpp;
  if (bpp <= 8 && colours > (uint64_t(1) << bpp)) colours = uint64_t(1) << bpp;
  return off + colours * 4;
}

std::string ReadFrom(TStream& AStream, bool AFromStart)
{
  if (AFromStart) AStream.SetPosition(0);
  return AStream.ReadRemaining();
}

// Pads with zeros to ten digits, 42 to 0000000042. SetAsHTML relies on this fixed width.
std::string Digits10(size_t AValue)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%010zu", AValue);
  return buf;
}

}  // namespace

// ---- formats -------------------------------------------------------------------

int32_t TQELClipboardWin::FindFormat(const std::u16string& AName) const
{
  // The number of a named format is its place in the list, and names are compared without regard
  // to case. Entries must not be removed or reordered while data is stored, or the numbers in
  // FData would point to other names.
  for (size_t i = 0; i < FRegistered.size(); ++i)
    if (AnsiSameText(FRegistered[i], AName)) return CF_FIRST_REGISTERED + int32_t(i);
  return -1;
}

int32_t TQELClipboardWin::RegisterFormat(const std::u16string& AName)
{
  // A name that is already known keeps its number, so repeated calls add no duplicates.
  const int32_t id = FindFormat(AName);
  if (id >= 0) return id;
  FRegistered.push_back(AName);
  return CF_FIRST_REGISTERED + int32_t(FRegistered.size() - 1);
}

void TQELClipboardWin::SetData(int32_t AFormatId, std::string ABytes)
{
  FData[AFormatId] = std::move(ABytes);
}

bool TQELClipboardWin::GetData(int32_t AFormatId, std::string& ABytes) const
{
  const auto it = FData.find(AFormatId);
  if (it == FData.end()) return false;
  ABytes = it->second;
  return true;
}

bool TQELClipboardWin::HasFormat(int32_t AFormatId)
{
  return Has(AFormatId);
}

bool TQELClipboardWin::HasFormat(const std::u16string& AFormatName)
{
  return HasNamed(AFormatName);
}

TQELHasClipboardFormat TQELClipboardWin::Formats()
{
  TQELHasClipboardFormat has{};
  has[acfNone] = false;
  has[acfRTF] = HasNamed(std::u16string(kFormatRTF));
  has[acfHTML] = HasNamed(std::u16string(kFormatHTML));
  has[acfText] = Has(CF_UNICODETEXT);
  has[acfAnsiText] = Has(CF_TEXT);
  has[acfBitmap] = Has(CF_DIB);
  // Either kind of metafile counts, matching GetAsStreamWMF, which accepts both.
  has[acfMetafile] = Has(CF_METAFILEPICT) || Has(CF_ENHMETAFILE);
  return has;
}

// ---- open, close, private marker ---------------------------------------------------

void TQELClipboardWin::OpenRead()
{
  FOpen = true;
}

void TQELClipboardWin::OpenWrite()
{
  FOpen = true;
  // Clearing has to come before tagging, or the new marker would be wiped out with the old data.
  Clear();
  TagClipboard();
}

void TQELClipboardWin::Close()
{
  FOpen = false;
}

void TQELClipboardWin::TagClipboard()
{
  // The marker carries the number before it is raised, so after a write the clipboard holds
  // FWriteId - 1.
  const std::u16string text = std::u16string(kPrivateMarkerPrefix) + IntToStr(FWriteId);
  SetData(RegisterFormat(std::u16string(kFormatPrivate)), ToUtf16LE(text, true));
  ++FWriteId;
}

bool TQELClipboardWin::IsInternal()
{
  std::string bytes;
  const int32_t id = FindFormat(std::u16string(kFormatPrivate));
  if (id < 0 || !GetData(id, bytes)) {
    FReadId = -1;
    return false;
  }
  // "<product>:<version>:<write id>": the first two fields are dropped.
  const std::u16string text = FromUtf16LE(bytes);
  // The result depends on the marker's presence alone. FReadId takes what follows the second
  // colon, so "X:Y:7" gives 7, and stays -1 when there is no readable number.
  FReadId = -1;
  const size_t first = text.find(u':');
  if (first != std::u16string::npos) {
    const size_t second = text.find(u':', first + 1);
    if (second != std::u16string::npos) FReadId = StrToIntDef(text.substr(second + 1), -1);
  }
  return true;
}

// ---- text ------------------------------------------------------------------------

std::u16string TQELClipboardWin::GetAsText()
{
  if (!FOkPasteFormats.Contains(acfText)) return {};
  std::string bytes;
  // Unicode is preferred because the 8-bit text may have lost characters; that is cut at its first
  // NUL before it is converted.
  if (GetData(CF_UNICODETEXT, bytes)) return FromUtf16LE(bytes);
  if (GetData(CF_TEXT, bytes)) {
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    return AnsiToUnicode(bytes);
  }
  return {};
}

void TQELClipboardWin::SetAsText(const std::u16string& AText)
{
  if (!FOkCopyFormats.Contains(acfText)) return;
  SetData(CF_UNICODETEXT, ToUtf16LE(AText, true));
}

std::unique_ptr<TStream> TQELClipboardWin::GetAsStreamText()
{
  if (!FOkPasteFormats.Contains(acfText) || !(Has(CF_UNICODETEXT) || Has(CF_TEXT))) return nullptr;
  // The leading byte-order mark labels the stream as UTF-8, and DecodeTextBytes recognises and
  // removes it when the text comes back.
  return StreamOf("\xEF\xBB\xBF" + U8(GetAsText()));
}

void TQELClipboardWin::SetAsStreamText(TStream& AStream)
{
  SetAsText(DecodeTextBytes(ReadFrom(AStream, true)));
}

// ---- bitmap ------------------------------------------------------------------------

std::unique_ptr<TStream> TQELClipboardWin::GetAsStreamBMP()
{
  std::string dib;
  if (!FOkPasteFormats.Contains(acfBitmap) || !GetData(CF_DIB, dib) || dib.size() < 12) return nullptr;
  // A DIB is a BMP file without its 14-byte file header, which is rebuilt here. For 24 bits per
  // pixel and a 40-byte header the pixels start at 14 + 40 = 54. The offset is limited to the
  // file's end in case the DIB's header promises more than there is.
  const uint64_t bitsOffset = std::min<uint64_t>(14 + DibBitsOffset(dib), 14 + uint64_t(dib.size()));
  const uint64_t fileSize = 14 + uint64_t(dib.size());
  // The size field of a BMP file has 32 bits, so larger data cannot be described.
  if (fileSize > 0xFFFFFFFFu) return nullptr;
  std::string file = "BM";
  for (uint32_t v : {uint32_t(fileSize), uint32_t(0), uint32_t(bitsOffset)})
    for (int i = 0; i < 4; ++i) file.push_back(char((v >> (8 * i)) & 0xFF));
  file += dib;
  return StreamOf(file);
}

void TQELClipboardWin::SetAsStreamBMP(TStream& AStream)
{
  if (!FOkCopyFormats.Contains(acfBitmap)) return;
  std::string bytes = ReadFrom(AStream, true);
  // BMP data is stored as it came, other recognised formats are decoded and written anew as BMP.
  // Unknown or undecodable data leaves the clipboard unchanged.
  const TQELImageFormat format = SniffImageFormat(bytes);
  if (format != TQELImageFormat::BMP && format != TQELImageFormat::Unknown) {
    try {
      TQELRawImage img = DecodeImage(bytes, format);
      UnpremultiplyImage(img);
      bytes = EncodeBMP(img);
    } catch (const EQELImageError&) {
      return;
    }
  } else if (format != TQELImageFormat::BMP) {
    return;
  }
  if (bytes.size() <= 14) return;
  // Drops the 14-byte file header, which CF_DIB does not have; GetAsStreamBMP puts it back.
  SetData(CF_DIB, bytes.substr(14));
}

// ---- RTF and metafiles ---------------------------------------------------------------

std::unique_ptr<TStream> TQELClipboardWin::GetAsStreamRTF()
{
  std::string bytes;
  // For a name never registered FindFormat gives -1, and the lookup then ends in a null result.
  if (!FOkPasteFormats.Contains(acfRTF) || !GetData(FindFormat(std::u16string(kFormatRTF)), bytes)) return nullptr;
  return StreamOf(bytes);
}

void TQELClipboardWin::SetAsStreamRTF(TStream& AStream)
{
  if (!FOkCopyFormats.Contains(acfRTF)) return;
  // Reads from the stream's current position, as SetAsStreamWMF does, whereas text, HTML and
  // bitmaps are read from the beginning.
  SetData(RegisterFormat(std::u16string(kFormatRTF)), ReadFrom(AStream, false));
}

std::unique_ptr<TStream> TQELClipboardWin::GetAsStreamWMF()
{
  std::string bytes;
  if (!FOkPasteFormats.Contains(acfMetafile)) return nullptr;
  if (!GetData(CF_ENHMETAFILE, bytes) && !GetData(CF_METAFILEPICT, bytes)) return nullptr;
  return StreamOf(bytes);
}

void TQELClipboardWin::SetAsStreamWMF(TStream& AStream)
{
  if (!FOkCopyFormats.Contains(acfMetafile)) return;
  SetData(CF_ENHMETAFILE, ReadFrom(AStream, false));
}

// ---- HTML ------------------------------------------------------------------------------

std::u16string TQELClipboardWin::GetAsHTML()
{
  std::string block;
  if (!FOkPasteFormats.Contains(acfHTML) || !GetData(FindFormat(std::u16string(kFormatHTML)), block)) return {};
  while (!block.empty() && block.back() == '\0') block.pop_back();

  // Header lines "key:value" within the first 1024 characters.
  int64_t start = -1, end = -1;
  const std::u16string header = LowerCase(U16(std::string_view(block).substr(0, 1024)));
  size_t pos = 0;
  while (pos < header.size()) {
    size_t eol = header.find_first_of(u"\r\n", pos);
    if (eol == std::u16string::npos) eol = header.size();
    const std::u16string_view line = std::u16string_view(header).substr(pos, eol - pos);
    auto valueAfter = [&](std::u16string_view AKey) {
      // One is added so that 0 can stand for an unreadable number while a true offset of 0 becomes
      // 1. "StartHTML:0000000105" gives 106, and the 1 is taken off again when the text is cut
      // out.
      return int64_t(StrToIntDef(Trim(line.substr(AKey.size())), -1)) + 1;
    };
    if (line.substr(0, 10) == u"starthtml:")
      start = valueAfter(u"starthtml:");
    else if (line.substr(0, 8) == u"endhtml:")
      end = valueAfter(u"endhtml:");
    // After CR LF this yields an empty line, which matches no key.
    pos = eol + 1;
  }
  // Offsets are checked against the block: data from another program may
  // promise more than it holds.
  if (start >= 1 && end >= 1 && start <= end && uint64_t(end - 1) <= block.size())
    return U16(std::string_view(block).substr(size_t(start - 1), size_t(end - start)));

  // Without usable offsets the text is taken from the "<html" tag on, or whole if there is no such
  // tag.
  const std::u16string all = U16(block);
  const size_t at = all.find(u"<html");
  if (at != std::u16string::npos && at > 0) return Trim(std::u16string_view(all).substr(at));
  return all;
}

void TQELClipboardWin::SetAsHTML(const std::u16string& AText)
{
  if (!FOkCopyFormats.Contains(acfHTML)) return;
  const std::string html = U8(AText);
  // Fixed-width offsets, so the header's length is known before they are.
  const std::string probe = "Version:0.9\r\nStartHTML:" + Digits10(0) + "\r\nEndHTML:" + Digits10(0) +
                            "\r\nStartFragment:" + Digits10(0) + "\r\nEndFragment:" + Digits10(0) + "\r\n";
  // The real header below has the same length as the probe, 105 bytes, so 50 bytes of HTML run
  // from 105 to 155. Offsets count UTF-8 bytes, not characters.
  const size_t startHtml = probe.size();
  const size_t endHtml = startHtml + html.size();
  size_t startFragment = startHtml, endFragment = endHtml;
  const size_t markStart = html.find("<!--StartFragment-->");
  const size_t markEnd = html.find("<!--EndFragment-->");
  if (markStart != std::string::npos && markEnd != std::string::npos && markStart < markEnd) {
    // The start marker is 20 characters long, so the fragment begins just after it and ends where
    // the end marker begins. If the markers are absent or in the wrong order, the fragment is the
    // whole HTML.
    startFragment = startHtml + markStart + 20;
    endFragment = startHtml + markEnd;
  }
  const std::string header = "Version:0.9\r\nStartHTML:" + Digits10(startHtml) + "\r\nEndHTML:" + Digits10(endHtml) +
                             "\r\nStartFragment:" + Digits10(startFragment) + "\r\nEndFragment:" +
                             Digits10(endFragment) + "\r\n";
  SetData(RegisterFormat(std::u16string(kFormatHTML)), header + html);
}

// Returns the HTML as plain ASCII, with every other character written as a numeric reference, so
// the reader need not know an encoding.
std::unique_ptr<TStream> TQELClipboardWin::GetAsStreamHTML()
{
  if (!FOkPasteFormats.Contains(acfHTML) || !HasNamed(std::u16string(kFormatHTML))) return nullptr;
  const std::u16string html = GetAsHTML();
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    uint32_t c = html[i];
    if (c < 0x80) {
      out.push_back(char(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < html.size() && html[i + 1] >= 0xDC00 && html[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point, since a reference must name the whole
      // character: D83D DE00 becomes 0x1F600 and is written as 128512. The extra step of i skips
      // the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (html[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Half of a pair on its own is no valid character, so the replacement character is written
      // for it.
      c = 0xFFFD;
    }
    out += "&#" + std::to_string(c) + ";";
  }
  return StreamOf(out);
}

void TQELClipboardWin::SetAsStreamHTML(TStream& AStream)
{
  SetAsHTML(DecodeTextBytes(ReadFrom(AStream, true)));
}
