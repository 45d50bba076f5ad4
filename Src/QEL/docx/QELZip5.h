// The library's own ZIP archive: a reader and writer of the classic ZIP
// format (local headers, central directory, end record; 32-bit sizes and
// offsets, 16-bit counts; entries stored or raw-deflated; no ZIP64, no
// encryption, no archive comment written), and its back end behind the ZIP
// back-end interface of QELReadWriteZIP5.
//
// Reading. The end record is searched backwards from the end of the stream
// in three windows (256, 1024 and 65536 candidate positions), which covers
// any archive comment. Without an end record the local headers are scanned
// from the start of the archive (a file whose central directory was cut
// off); entries whose sizes follow their data in a descriptor are measured
// by inflating them (deflated) or by the first descriptor whose size matches
// the distance from the data (stored). Archive positions are counted from
// the stream's position at OpenRead. An archive holding two entries whose
// names differ at most in the case of ASCII letters is refused: Find could
// not tell them apart, and other readers would choose differently.
//
// Untrusted archives. Every header, descriptor and scan step is checked
// against the bytes that are there; nothing is allocated by a size an
// archive declares. The ZIP limits of Platform/QELLimits.h hold as for the
// platform archive: the entry count (ZipEntryCount) when the directory is
// read; the declared size (ZipEntryBytes) and, beyond 1 MiB, the compression
// ratio (ZipCompressionRatio) when an entry is opened; and every byte any
// entry stream delivers counts against ZipTotalBytes for the archive, so
// entries whose data overlap cost their full size each time they are read.
// An entry stream delivers exactly the size its local header declares: data
// that ends early or fails its CRC-32 (checked when the entry is read to its
// end) is an error naming the entry. Limits raise EQELLimitError, anything
// else EZipException (Platform/Zip.h).
//
// Writing. Entries are compressed straight into the output stream (the local
// header is written first and patched after the data); the central
// directory and end record follow at Close. An entry that would make the
// archive hold more than 65535 entries or reach 4 GiB is refused with an
// error, never wrapped. Names that are not ASCII are written as UTF-8 and
// flagged so (general-purpose bit 11); the reader decodes such names as
// UTF-8 and all others as CP1252.
//
// Entry names are only names: nothing here opens a file by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELReadWriteZIP5.h"

// The local file header (30 bytes on disk), then name and extra field.
struct TLocalFile {
  uint32_t LocalFileHeaderSignature = 0;
  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint32_t LastModFileTimeDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  std::string FileName;
  std::string ExtraField;
  // Archive position of the entry's first data byte.
  int64_t CompressedDataPos = 0;
};

// The central directory file header (46 bytes on disk), then name, extra
// field and comment.
struct TCentralDirectoryFile {
  uint32_t CentralFileHeaderSignature = 0;
  uint16_t VersionMadeBy = 0;
  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint32_t LastModFileTimeDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttributes = 0;
  uint32_t ExternalFileAttributes = 0;
  uint32_t RelativeOffsetOfLocalHeader = 0;
  std::string FileName;
  std::string ExtraField;
  std::string FileComment;
};

// The end-of-central-directory record (22 bytes).
struct TEndOfCentralDir {
  uint32_t EndOfCentralDirSignature = 0;
  uint16_t NumberOfThisDisk = 0;
  uint16_t NumberOfTheDiskWithTheStart = 0;
  uint16_t TotalNumberOfEntriesOnThisDisk = 0;
  uint16_t TotalNumberOfEntries = 0;
  uint32_t SizeOfTheCentralDirectory = 0;
  uint32_t OffsetOfStartOfCentralDirectory = 0;
  uint16_t ZipfileCommentLength = 0;
};

enum TXLSZipOpenMode { xzomClosed = 0, xzomRead = 1, xzomWrite = 2 };

// The deflate level an entry declares (general-purpose bits 1-2 of a
// method 8 or 9 entry); ctUnknown for every other method.
enum TZipCompressionType { ctNormal = 0, ctMaximum = 1, ctFast = 2, ctSuperFast = 3, ctNone = 4, ctUnknown = 5 };

constexpr uint32_t kZipLocalSignature = 0x04034B50;
constexpr uint32_t kZipCentralSignature = 0x02014B50;
constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr uint32_t kZipDescriptorSignature = 0x08074B50;
// General-purpose flag bits.
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagDescriptor = 0x0008;
constexpr uint16_t kZipFlagUtf8 = 0x0800;

class TXLSZipArchive;

// What an archive's entries share with it: the stream and the bytes
// delivered so far. It outlives the archive's Close as long as an entry
// stream holds it; a closed archive's entries raise "ZIP archive is closed".
struct TXLSZipShared {
  TStream* Stream = nullptr;  // nullptr once the archive is closed
  int64_t Base = 0;           // archive start within Stream
  int64_t Size = 0;           // archive bytes (reading)
  int64_t Delivered = 0;      // uncompressed bytes delivered by all entries
};

// One entry, readable as a stream of its uncompressed bytes.
class TXLSZipFile : public TStream {
 public:
  explicit TXLSZipFile(TXLSZipArchive* AParent);
  ~TXLSZipFile() override;
  TXLSZipFile(const TXLSZipFile&) = delete;
  TXLSZipFile& operator=(const TXLSZipFile&) = delete;

  // Opens the entry for reading from its first byte (the caps of the top of
  // this file are checked here). "Unsupported compression method" for
  // methods other than 0 and 8.
  void OpenRead();
  bool IsOpen() const { return FUncompressed || FDStream != nullptr; }
  // Delivers at most the bytes left of the declared size; "ZIP file is not
  // open" when not open.
  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t ReadInPlace(const void*& AData) override;
  // Raises "Not implemented, write".
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  // Stored: from the beginning or the current position ("__TODO__" from the
  // end). Deflated: the position, forward (inflating and dropping bytes) or
  // back to 0; anything else "Invalid stream operation".
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t GetSize() override { return int64_t(FLocalFile.UncompressedSize); }
  void Close();
  // Copies the whole entry into AStream.
  void _SaveToStream(TStream& AStream);

  // The name from the local record (UTF-8 when flagged, else CP1252).
  std::u16string GetName() const;

  TXLSZipArchive* FParent;
  TDateTime FDate = 0;
  bool FIsEncrypted = false;
  bool FIsFolder = false;
  TZipCompressionType FCompressionType = ctUnknown;
  TCentralDirectoryFile FCentralDirectoryFile;
  TLocalFile FLocalFile;
  struct TInflate;
  std::unique_ptr<TInflate> FDStream;  // the inflate state while a deflated entry is open
  bool FUncompressed = false;          // a stored entry is open

 private:
  friend class TXLSZipArchive;
  friend class TXLSOwnerStream;
  std::shared_ptr<TXLSZipShared> FShared;
  int64_t FPos = 0;  // uncompressed bytes delivered since the entry was opened
  uint32_t FCrc = 0;
  bool FCrcValid = true;  // every byte from 0 to FPos went through FCrc

  std::u16string QuotedName() const;
  TStream& ArchiveStream() const;
  // Raises the archive's total limit when AMore bytes more would pass it.
  void CheckTotal(int64_t AMore);
  void Finish();  // checks the CRC-32 once the last byte is delivered
  int64_t ReadStored(uint8_t* ABuffer, int64_t ACount);
  int64_t ReadDeflated(uint8_t* ABuffer, int64_t ACount);
  bool TryInflateWhole();  // the first read of a deflated entry (see QELZip5.cpp)
};

// An archive opened for reading or for writing; owns its entries, in
// archive order.
class TXLSZipArchive : public TObject {
 public:
  TXLSZipArchive();
  ~TXLSZipArchive() override;
  TXLSZipArchive(const TXLSZipArchive&) = delete;
  TXLSZipArchive& operator=(const TXLSZipArchive&) = delete;

  // Opens a file (owned, closed by Close) or a caller's stream for reading
  // and reads its directory. "File is not a valid ZIP file" when the central
  // directory can't be read, "Unknown zip file" when an entry's local
  // header is missing, "Invalid ZIP archive: two entries named ..." for a
  // name found twice; a stream with neither end record nor local headers
  // opens as an empty archive.
  void OpenRead(const std::u16string& AFilename);
  void OpenRead(TStream& AStream);
  // Starts an archive for a file (made whole in memory and written over an
  // existing one by Close, through WriteFileAtomic; an archive freed while
  // an exception is on its way writes nothing) or in a caller's stream at
  // its position.
  void OpenWrite(const std::u16string& AFilename);
  void OpenWrite(TStream& AStream);
  // Index of the first entry whose name equals AFilename, ignoring the case
  // of ASCII letters; -1 when none.
  int32_t Find(const std::u16string& AFilename) const;
  int32_t Count() const { return int32_t(FItems.size()); }
  TXLSZipFile& GetItems(int32_t AIndex) const;
  // Adds the bytes of AStream from its position to its end as an entry
  // (deflated, or stored when empty). The name loses everything up to its
  // last backslash or colon and any "<drive>:/" or "//host/share/" prefix.
  // "Duplicate file \"%s\" in Zip" for a name already there.
  void AddStream(const std::u16string& AFilename, TStream& AStream);
  // Writing: writes the central directory and end record. Then forgets the
  // stream (closing an owned file) and the entries.
  void Close();

  TXLSZipOpenMode FOpenMode = xzomClosed;
  TStream* FStream = nullptr;
  bool FOwnsStream = false;
  uint32_t FEndOfCentralDirPos = 0;
  TEndOfCentralDir FEndOfCentralDir;
  bool FHasBadEntries = false;
  int32_t FLocalHeaderNumFiles = 0;
  bool FStoreFolders = false;
  bool FStoreRelativePath = false;

 private:
  std::vector<std::unique_ptr<TXLSZipFile>> FItems;
  std::unordered_map<std::u16string, int32_t> FIndex;  // ASCII-folded name -> first index
  std::unique_ptr<TStream> FOwned;
  std::u16string FOwnedFileName;  // writing to a file: its name
  int FOwnedExceptions = 0;       // exceptions in flight when it was opened
  std::shared_ptr<TXLSZipShared> FShared;
  uint64_t FCentralBytes = 0;  // writing: bytes the central records will take

  void ReadDirectory();
  bool FindEndOfCentralDir();
  void ParseCentralDir();
  void LoadLocalHeaders();
  bool ScanLocalHeaders();
  TXLSZipFile& AppendEntry(const TCentralDirectoryFile& ACentral);
  void WriteCentralDir();
  void ResetEnd();
  // Bounds-checked reads at an archive position.
  bool ReadAt(int64_t APos, void* ABuffer, int64_t ACount) const;
  void WriteAt(int64_t APos, const void* ABuffer, int64_t ACount);
};

// The stream the back end hands out for an entry: reads the entry, closes it
// when freed. A second stream on an entry that is open already reads through
// its own copy of the entry, so two streams never disturb each other.
class TXLSOwnerStream : public TStream {
 public:
  TXLSOwnerStream(TXLSZipFile& AZipStream, const std::u16string& AId);
  ~TXLSOwnerStream() override;
  TXLSOwnerStream(const TXLSOwnerStream&) = delete;
  TXLSOwnerStream& operator=(const TXLSOwnerStream&) = delete;

  int64_t GetSize() override;
  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t ReadInPlace(const void*& AData) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;

  TXLSZipFile* FZipStream;
  std::u16string FId;

 private:
  std::unique_ptr<TXLSZipFile> FPrivate;  // the copy, when the entry was open
};

// The own archive behind the ZIP back-end interface.
class TXLSZipArchiveIntfXLS : public TXLSZipArchiveIntf {
 public:
  TXLSZipArchiveIntfXLS();
  ~TXLSZipArchiveIntfXLS() override;

  int32_t Count() override;
  void LoadFromStream(TStream& Stream) override;
  int32_t Find(const std::u16string& Filename) override;
  std::unique_ptr<TStream> OpenStream(const std::u16string& Filename) override;
  // An entry stream as OpenStream (not a copy).
  std::unique_ptr<TStream> ReadStream(const std::u16string& Filename) override;
  std::unique_ptr<TStream> CreateStream(const std::u16string& Filename) override;
  std::unique_ptr<TStream> CreateStream(const std::u16string& FolderName, const std::u16string& Filename) override;
  void CloseStream(std::unique_ptr<TStream> AStream) override;
  // Splits Filename at its last "/" (not a leading one) into folder and name.
  void Write(const std::u16string& Filename, TStream& Source) override;
  // Drops one trailing "/" of FolderName and one leading "/" of Filename.
  void Write(const std::u16string& FolderName, const std::u16string& Filename, TStream& Source) override;
  void SaveToStream(TStream& Stream) override;
  void Close() override;

  std::unique_ptr<TXLSZipArchive> FZip;
  std::u16string FCurrFilename;
};
