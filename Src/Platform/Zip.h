// The platform's ZIP archive: reads an archive held in a caller's stream
// and writes a new one into a caller's stream.
//
// Reading works straight on the caller's stream (nothing is copied): the
// archive is the stream's bytes from its position at Open to its end, and
// the stream must stay alive and unchanged while the archive is open or any
// entry stream from it is read. Only stored and deflated entries are read.
//
// Untrusted archives. Nothing is allocated by a size an archive declares.
// Opening refuses more entries than the limit ZipEntryCount. An entry is
// refused when it is opened if its declared size is above ZipEntryBytes, or,
// beyond 1 MiB, above ZipCompressionRatio times its compressed size; every
// byte an entry delivers counts against ZipTotalBytes for the whole archive
// (see Platform/QELLimits.h). An archive holding two entries of one name, or
// of names that differ only in the case of ASCII letters, is refused when it
// is opened: two readers of it could see different content. Entry streams
// deliver exactly the declared size: data that ends early, runs on past it
// or fails its CRC-32 is an error naming the entry, raised from Read.
// Entries whose stored bytes overlap those of another entry already read (a
// way to make a small file expand many times) are refused. A limit hit
// raises EQELLimitError with the entry name (or the empty string for the
// entry count) as its source; every other problem raises EZipException.
//
// Writing gathers the entries in memory (deflated ones are deflated as they
// are added, so memory holds them compressed) and writes the finished
// archive at Close, starting at the output stream's position at Open: bytes before it
// are never touched, and the stream is left positioned after the archive.
// Entry names are UTF-8 in the archive (flagged as such when not ASCII); an
// archive with no entry is written as the 22-byte empty end record.
//
// An entry whose record says its name is UTF-8 (flag bit 11) when its bytes
// are not (a damaged or careless writer) costs only itself: the archive
// opens, the entry keeps the name its bytes give (bad sequences as
// U+FFFD), and it is found by no name (ZipNameIsBroken), so a package that
// does not need the part reads as if it were missing.
//
// Entry names are only names: nothing here ever opens a file by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"

class EZipException : public QELException {
  using QELException::QELException;
};

enum TZipMode { zmClosed = 0, zmRead = 1, zmWrite = 2 };

// Compression methods of an entry (the ZIP format's numbers).
enum TZipCompression : uint16_t { zcStored = 0, zcDeflate = 8 };

// The flag bit of a record whose name (and comment) are UTF-8.
inline constexpr uint16_t kZipFlagNameUtf8 = 0x0800;
// Whether a record with the flags AFlags holds a name it says is UTF-8 in
// bytes that are not: such an entry is found by no name.
bool ZipNameIsBroken(std::string_view AName, uint16_t AFlags);

// The method an entry of the bytes AData (AData's first ASize bytes
// suffice: 8 are looked at) is best written with: zcStored for data in a
// format that is compressed already (JPEG, PNG, GIF, a ZIP archive such as
// an embedded package), which deflating again would shrink by a percent or
// two at the full cost of deflating; zcDeflate for anything else.
TZipCompression ZipMethodFor(const void* AData, size_t ASize);
// As above for the bytes of AStream from its position; the position is
// left where it was.
TZipCompression ZipMethodFor(TStream& AStream);

// What the central directory says about an entry.
struct TZipHeader {
  std::u16string FileName;
  uint16_t CompressionMethod = 0;
  bool Encrypted = false;
  uint32_t CRC32 = 0;
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;  // declared; an entry stream delivers exactly this many bytes
};

class TZipFile : public TObject {
 public:
  TZipFile();
  ~TZipFile() override;
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;

  // Closes whatever is open, then opens AStream for reading (zmRead: the
  // directory is read now; "Invalid ZIP archive: <reason>" when it can't
  // be) or starts a new archive to be written into it (zmWrite).
  void Open(TStream& AStream, TZipMode AMode);
  // Reading: forgets the archive (entry streams still alive raise "ZIP
  // archive is closed" when read). Writing: writes the archive into the
  // output stream; a failure raises EZipException and writes nothing.
  // Closed: nothing.
  void Close();
  TZipMode Mode() const;

  // ---- Reading ----
  int32_t FileCount() const;
  // The entry's directory record; EZipException for an index out of range.
  const TZipHeader& FileInfo(int32_t AIndex) const;
  const std::u16string& FileName(int32_t AIndex) const { return FileInfo(AIndex).FileName; }
  // Index of the entry named AName: an exact match first, else one that
  // differs only in the case of ASCII letters (package part names are
  // compared so); -1 when none.
  int32_t IndexOf(std::u16string_view AName) const;
  // A new read-only stream over the entry's uncompressed bytes, positioned
  // at 0, whose size is the declared size (checked as the top of this file
  // says before anything is read). Seeking forward reads and drops bytes,
  // seeking back starts the entry again. AHeader receives the entry's
  // record.
  std::unique_ptr<TStream> Read(int32_t AIndex);
  std::unique_ptr<TStream> Read(int32_t AIndex, TZipHeader& AHeader);
  // Uncompressed bytes delivered so far by all entry streams of the archive.
  int64_t BytesDelivered() const;

  // ---- Writing ----
  // Adds the bytes of AData from its position to its end as an entry named
  // AName; an entry of that name added before is replaced.
  void Add(TStream& AData, std::u16string_view AName, TZipCompression ACompression = zcDeflate);

  struct TImpl;

 private:
  std::shared_ptr<TImpl> FImpl;
};
