// Raw deflate streams (no zlib or gzip wrapper) and CRC-32 over whole
// buffers in memory, for the ZIP archives, and zlib-wrapped streams for
// formats that carry those (PDF's FlateDecode). Whole buffers are several times
// faster than zlib's streaming interface for both directions; the archives
// keep zlib's streaming inflate for entries whose size is not known or too
// large to hold at once.
//
// Untrusted input: InflateRawExact writes at most AOutSize bytes and reads
// at most AInSize bytes, whatever the stream says; a stream that is damaged,
// ends early or would produce more or fewer bytes than AOutSize is a result
// other than irOk, never an exception or a partial success. Nothing here
// allocates by a size taken from the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/QELException.h"

class EDeflateError : public QELException {
  using QELException::QELException;
};

// The CRC-32 of the ZIP format: ACrc is the value so far (0 to start).
uint32_t DeflateCrc32(uint32_t ACrc, const void* AData, size_t ASize);

enum TInflateResult {
  irOk = 0,        // exactly AOutSize bytes, and the stream ended
  irBadData = 1,   // not a valid deflate stream, or it ends before its last block
  irShort = 2,     // the stream ended before AOutSize bytes
  irLong = 3,      // the stream holds more than AOutSize bytes
  irNoMemory = 4,  // the decompressor could not be made
};

// Inflates the raw deflate stream at AIn into exactly AOutSize bytes at AOut.
// On irOk AInUsed (when given) receives the count of input bytes the stream
// took, which may be fewer than AInSize.
TInflateResult InflateRawExact(const void* AIn, size_t AInSize, void* AOut, size_t AOutSize,
                               size_t* AInUsed = nullptr);

// As InflateRawExact for a zlib stream (RFC 1950): its header (deflate, a
// window of at most 32 KiB, no preset dictionary) and its Adler-32 are
// checked too (irBadData when wrong); AInUsed counts the whole stream.
TInflateResult InflateZlibExact(const void* AIn, size_t AInSize, void* AOut, size_t AOutSize,
                                size_t* AInUsed = nullptr);

// The most bytes DeflateRaw can produce for AInSize input bytes.
size_t DeflateRawBound(size_t AInSize);

// Deflates AIn into AOut (room for DeflateRawBound(AInSize) bytes) at
// ALevel (1 fastest .. 12 smallest; 6 a good default) and returns the
// count written. Raises EDeflateError when no compressor can be made or
// AOutCapacity is too small.
size_t DeflateRaw(const void* AIn, size_t AInSize, void* AOut, size_t AOutCapacity, int ALevel);

// The zlib format (RFC 1950: header, raw deflate, Adler-32) of AIn's
// AInSize bytes at ALevel (as DeflateRaw). Raises EDeflateError as
// DeflateRaw does.
std::string DeflateZlib(const void* AIn, size_t AInSize, int ALevel);

// The deflate level the archives write with: at most ~10 % larger than
// zlib's default level on document markup, in about half its time.
constexpr int kDeflateWriteLevel = 6;
