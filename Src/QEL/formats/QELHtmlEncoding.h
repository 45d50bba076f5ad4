// The character encoding of an HTML page, decided once for the whole page
// in the order browsers use:
//
// 1. A byte-order mark (UTF-8, UTF-16LE, UTF-16BE) wins over everything.
// 2. Else the first meta element that names an encoding we know: a
//    charset="..." attribute, or an http-equiv="content-type" with a
//    content "...; charset=...". The page is pre-scanned byte by byte as a
//    browser does (comments skipped, other tags' attributes stepped over);
//    a meta further down the page, past the first 1024 bytes, still counts,
//    as the browser's parser reloads the page when it meets one. A UTF-16
//    label in a page of 8-bit bytes means UTF-8; x-user-defined means
//    windows-1252; an unknown label is passed over.
// 3. Else the encoding of an XML declaration opening the page.
// 4. Else a guess: UTF-8 when the page has bytes beyond ASCII and they all
//    form well-formed UTF-8, otherwise windows-1252.
//
// Labels map to encodings as the web's encoding rules say (the label table
// of the Encoding Standard): "iso-8859-1", "latin1", "us-ascii", "ascii" and
// no label at all are windows-1252, so bytes 0x80-0x9F are the quotes, dashes
// and euro sign of Windows text, never C1 control characters;
// "iso-8859-9" is windows-1254, "tis-620" windows-874, "gb2312" and "gbk"
// read as gb18030, "euc-kr" as windows-949. Encodings we do not decode (the
// "replacement" labels) are passed over like unknown labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TQELHtmlEncodingSource { BOM, Meta, XmlDeclaration, Guess };

struct TQELHtmlEncoding {
  // The encoding's name as the Encoding Standard writes it ("UTF-8",
  // "windows-1252", "Shift_JIS" ...).
  std::u16string_view Name;
  // The code page the bytes are decoded with (CP_UTF8, CP_UTF16LE ...).
  int32_t CodePage = 0;
  TQELHtmlEncodingSource Source = TQELHtmlEncodingSource::Guess;
};

// The encoding a label names (surrounding ASCII white space and case do not
// matter); false for a label the table does not hold. AEnc.Source is left
// as it is.
bool QELHtmlEncodingOfLabel(std::u16string_view ALabel, TQELHtmlEncoding& AEnc);

// The encoding of the page ABytes (see above).
TQELHtmlEncoding QELHtmlDecideEncoding(std::string_view ABytes);

// The page's bytes as UTF-8 in the encoding decided for them, without a
// byte-order mark. Bytes that do not form a character of the encoding
// become U+FFFD.
std::string QELHtmlBytesToUtf8(std::string_view ABytes, const TQELHtmlEncoding& AEnc);
