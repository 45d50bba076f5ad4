// A deflate compressor made for the image data of pictures of pages:
// rows of equal length, most bytes either the row above again or a run of
// one colour, the rest (antialiased glyph edges, photos) taken by a small
// hash of four bytes. Matches are found greedily, without chains: against
// the row above (distance one row, when a row fits the 32 KiB window), the
// pixel before (distance one pixel) and the hash's last position; the
// symbols are then written in blocks of dynamic Huffman codes built from
// their counts (canonical, at most 15 bits), or stored where that is
// smaller. On page pictures this is several times faster than a general
// matcher for files of about the same size.
//
// Any sizes: a row longer than the window, a single byte, gigabytes. The
// encoder reads only the ASize bytes given and allocates by the output it
// makes (at most a few bytes more than ASize plus its stored blocks'
// headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The zlib stream (RFC 1950: header, raw deflate, Adler-32) of the ASize
// bytes at AData, which are rows of ARowBytes bytes (the last may be
// shorter) whose pixels take APixelBytes bytes each. A row or pixel size
// of 0 is taken as 1 (no structure assumed).
std::string DeflateImageRows(const uint8_t* AData, size_t ASize, size_t ARowBytes, size_t APixelBytes);
