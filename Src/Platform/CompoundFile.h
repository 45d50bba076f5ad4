// Compound files (the structured-storage container of older office formats
// and of password-protected office packages): read one from a file, a stream
// or memory, list its storages and streams and read a stream; build a new one
// in memory from named streams and storages.
//
// Paths. A storage or stream is named by its path from the root: the names
// of the storages on the way and its own name, joined by '/' ("Data/Pages",
// "EncryptedPackage"). The empty path is the root storage. Names are matched
// exactly first, then ignoring the case of ASCII letters (the container
// compares names without case). A name is 1 to 31 UTF-16 code units and
// holds none of '/', '\', ':' or '!'; control characters are allowed (the
// "\x05SummaryInformation" kind of name).
//
// Untrusted files. The whole file is held in memory (a file or stream bigger
// than the MemoryStreamBytes limit is refused before it is read). A stream is
// read in chunks into memory as its bytes arrive: the size a directory entry
// declares never sizes an allocation, and a stream never delivers more than
// the file holds. Anything the container cannot make sense of (a wrong
// signature, a truncated file, a broken sector chain or directory, more than
// CompoundFileMaxEntries directory entries) raises
// ECompoundFileError with a message that starts "Invalid compound file";
// nothing is ever read outside the file's bytes. The container library
// reports such damage to the reader only: nothing is printed on the host's
// standard error, and what the library allocates for a damaged file is
// released with the reader.
//
// The reading half is used by every reader of a binary office format: open,
// look for the streams the format needs with StreamExists, read each with
// ReadStream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"

// The most directory entries (storages and streams) a compound file may
// have to be opened: office documents have a few dozen, and the container
// library needs time growing with the square of their number.
inline constexpr uint64_t CompoundFileMaxEntries = 8192;

class ECompoundFileError : public QELException {
  using QELException::QELException;
};

// One storage or stream of an open compound file.
struct TCompoundEntry {
  std::u16string Path;     // from the root, '/'-separated
  std::u16string Name;     // the last part of Path
  bool IsStorage = false;
  int64_t Size = 0;        // a stream's size as its directory entry says; 0 for storages
};

class TCompoundFileReader {
 public:
  TCompoundFileReader();
  ~TCompoundFileReader();
  TCompoundFileReader(const TCompoundFileReader&) = delete;
  TCompoundFileReader& operator=(const TCompoundFileReader&) = delete;

  // True when the bytes start with the compound file signature (at least 8
  // bytes needed); says nothing about the rest of the file.
  static bool HasSignature(const void* AData, size_t ASize);

  // Each Open closes what was open, then reads the directory now; a file the
  // container cannot read raises ECompoundFileError (and leaves the reader
  // closed). OpenFile raises the file errors of ReadFileBytes; OpenStream
  // reads AStream from its position to its end. The bytes are copied: the
  // caller's buffer or stream may go away after Open.
  void OpenFile(const std::u16string& AFileName);
  void OpenStream(TStream& AStream);
  void OpenMemory(const void* AData, size_t ASize);
  void Close();
  bool Active() const;

  // Every storage and stream below the root, depth first, each storage
  // before what it holds, in the directory's order.
  std::vector<TCompoundEntry> Entries() const;
  // Names of what the storage at APath holds (ECompoundFileError when there
  // is no such storage).
  std::vector<std::u16string> Children(std::u16string_view AStoragePath = u"") const;
  bool StreamExists(std::u16string_view APath) const;
  bool StorageExists(std::u16string_view APath) const;
  // The stream's bytes. ECompoundFileError "Compound file stream not found:
  // <path>" when there is none, "Invalid compound file: ..." when its data
  // can't be read in full. AMaxBytes > 0 caps what is read: a stream larger
  // than that raises EQELLimitError (source: the path) before its data is
  // read.
  std::vector<uint8_t> ReadStream(std::u16string_view APath, int64_t AMaxBytes = 0) const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

// Builds a compound file in memory. Streams are kept (copied) until Save;
// a parent storage that doesn't exist yet is made on the way. Adding a
// stream under a name already used for a stream replaces its bytes; using a
// stream's name as a storage, or the other way round, raises
// ECompoundFileError, as does an invalid name.
class TCompoundFileWriter {
 public:
  TCompoundFileWriter();
  ~TCompoundFileWriter();
  TCompoundFileWriter(const TCompoundFileWriter&) = delete;
  TCompoundFileWriter& operator=(const TCompoundFileWriter&) = delete;

  void AddStorage(std::u16string_view APath);
  void AddStream(std::u16string_view APath, const void* AData, size_t ASize);
  void AddStream(std::u16string_view APath, const std::vector<uint8_t>& AData) {
    AddStream(APath, AData.data(), AData.size());
  }
  // The finished file (512-byte sectors). The writer keeps its content and
  // can save again.
  std::vector<uint8_t> SaveToBytes() const;
  // Writes the finished file into AStream at its position.
  void SaveToStream(TStream& AStream) const;

  struct TNode;

 private:
  std::unique_ptr<TNode> FRoot;
};
