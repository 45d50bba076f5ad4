// Byte streams. Positions and sizes are 64-bit byte counts from 0.
//
// Contract shared by every stream:
//  - Read/Write move as many bytes as they can and return that count; they
//    never throw for a short transfer. ReadBuffer/WriteBuffer throw
//    EReadError "Stream read error" / EWriteError "Stream write error" when
//    the full count can't be moved.
//  - Seek past the end is allowed; a later Write fills the gap with zeros.
//    A negative resulting position is clipped to 0 for memory streams and
//    raises EStreamError for file streams.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Types.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
 public:
  virtual int64_t Read(void* ABuffer, int64_t ACount) = 0;
  virtual int64_t Write(const void* ABuffer, int64_t ACount) = 0;
  virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;
  // The bytes from the position to the end without a copy, for a stream
  // that holds them in memory: points AData at them, moves the position to
  // the end (as reading them would) and answers their count. They stay
  // valid until the stream is next read, moved, changed or freed. -1 when
  // the stream holds no such bytes (the base): read them instead.
  virtual int64_t ReadInPlace(const void*& AData);

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t APos) { Seek(APos, soBeginning); }
  virtual int64_t GetSize();
  // Changes the size; the base raises EStreamError (not supported).
  virtual void SetSize(int64_t ASize);

  void ReadBuffer(void* ABuffer, int64_t ACount);
  void WriteBuffer(const void* ABuffer, int64_t ACount);
  // Copies ACount bytes from ASource's position; ACount 0 (or negative)
  // copies all of ASource from its start (the source is rewound first).
  // Returns the count.
  // A short source raises EReadError.
  int64_t CopyFrom(TStream& ASource, int64_t ACount);

  // Convenience: the bytes from the current position to the end.
  std::string ReadRemaining();
  // Writes the bytes of AData at the position.
  void WriteString(const std::string& AData) { WriteBuffer(AData.data(), int64_t(AData.size())); }
  // True when the bytes from the position to the end are well-formed UTF-8
  // (IsValidUtf8); read in pieces, the position is back where it was.
  bool RemainingIsValidUtf8();
};

// A growable in-memory stream of at most MemoryStreamBytes bytes (the limit
// in Platform/QELLimits.h); growing beyond raises EStreamError "Out of
// memory while expanding memory stream".
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t ReadInPlace(const void*& AData) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t GetSize() override { return int64_t(FData.size()); }
  // New bytes are zero; a position beyond the new size moves to its end.
  void SetSize(int64_t ASize) override;

  // The bytes; valid until the next change of size.
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  std::string AsString() const { return std::string(FData.begin(), FData.end()); }

  void Clear();
  // Replace the content with all of AStream (from its start) / a file.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFileName);
  // Write the whole content to AStream at its position / to a file
  // (WriteFileAtomic).
  void SaveToStream(TStream& AStream) const;
  void SaveToFile(const std::u16string& AFileName) const;
  // Replace the content with the bytes given; position 0.
  void SetBytes(const void* AData, int64_t ASize);
  void SetBytes(const std::string& AData) { SetBytes(AData.data(), int64_t(AData.size())); }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// A read-only stream over bytes the caller keeps alive.
class TReadOnlyMemoryStream : public TStream {
 public:
  TReadOnlyMemoryStream(const void* AData, int64_t ASize);
  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t ReadInPlace(const void*& AData) override;
  // Raises EWriteError.
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t GetSize() override { return FSize; }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

// File open modes (share flags are accepted and ignored on this platform).
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareCompat = 0x0000;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;
constexpr uint32_t fmCreate = 0xFF00;

// A stream on a file. Creating (fmCreate) truncates or makes the file;
// failure raises EFCreateError "Cannot create file \"%s\". %s"; opening
// failure raises EFOpenError "Cannot open file \"%s\". %s" (the second %s is
// the system's reason). A folder is refused like a missing file, and so is
// a name holding a NUL character. Opening never waits: a FIFO that no
// process writes is refused for reading ("It is a FIFO that no process
// writes"), a pipe without writer reads as empty. The handle is not
// inherited by child processes. Seek and SetSize failures raise
// EStreamError (a pipe or FIFO cannot seek); SetSize keeps the position
// unless it lies beyond the new end.
class TFileStream : public TStream {
 public:
  TFileStream(const std::u16string& AFileName, uint32_t AMode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  void SetSize(int64_t ASize) override;
  const std::u16string& FileName() const { return FFileName; }

 private:
  int FHandle = -1;
  std::u16string FFileName;
  char FPeeked = 0;  // a FIFO's first byte, read to tell whether a process writes it
  bool FHasPeeked = false;
};

// The system's reason for the error number AErr, in English ("No such file
// or directory"): the words every file error of the library ends with.
std::u16string SystemErrorText(int AErr);

// Reads a whole regular file into memory; raises EFOpenError when it can't
// be opened or is not a regular file ("... Not a regular file"), EReadError
// on a read failure. AMaxSize > 0 caps the size (EQELLimitError beyond it,
// with the file name as source and AMaxSize as offset).
std::string ReadFileBytes(const std::u16string& AFileName, int64_t AMaxSize = 0);
// Writes AData to AFileName atomically (temporary file in the same folder,
// flushed to disk, then renamed over the name); raises EFCreateError on
// failure and leaves no temporary file behind. Every file the library and
// its tools write goes through here. A symbolic link at AFileName is
// followed: its target is written (created when missing) and the link
// stays. Only a regular file is ever replaced: a character device or FIFO
// there (or at the link's end) is written into as cp does and stays what it
// is (a FIFO no process reads is refused: "It is a FIFO that no process
// reads"); a block device or socket is refused, naming what it is. A file
// the user may not write is refused ("Permission denied", naming
// AFileName) and left as it is; a folder the user may not write refuses
// the save too, and then the reason names the folder. A replaced file's
// permission bits and group are kept (its owner too where the user may
// give it); a new file gets the usual 0666 less the umask. The name
// written gets a new file: another hard link to the old one keeps the old
// bytes.
void WriteFileAtomic(const std::u16string& AFileName, std::string_view AData);
// Several files as one save: every new file is written beside its name
// before the first is put in place (in list order), so a failure while
// writing (a full disk, a folder that refuses) leaves every one of them as
// it was.
void WriteFilesAtomic(const std::vector<std::pair<std::u16string, std::string>>& AFiles);
// The same where the files inside AFolder (a page's pictures) need that
// folder: it is made, with its missing parents, only once every file
// outside it has been written beside its name (so a page whose own folder
// is missing fails first and makes nothing), and the folders made go again
// when a file fails. A folder that cannot be made raises EFCreateError
// "Cannot create folder \"%s\". %s" with the system's reason.
void WriteFilesAtomic(const std::vector<std::pair<std::u16string, std::string>>& AFiles,
                      const std::u16string& AFolder);
// The same with the bytes AWrite writes into a memory stream: nothing is
// created or changed when AWrite raises.
void WriteFileAtomic(const std::u16string& AFileName, const std::function<void(TStream&)>& AWrite);
// Makes AFileName with AData, as WriteFileAtomic writes it, only where no
// file of that name exists (a symbolic link counts, dangling or not):
// false then, and nothing is written. Raises EFCreateError otherwise.
bool WriteFileExclusive(const std::u16string& AFileName, std::string_view AData);
