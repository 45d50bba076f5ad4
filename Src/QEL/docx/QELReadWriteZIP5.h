// The ZIP back-end interface every package reader and writer goes through,
// and its back end over the platform's ZIP archive (Platform/Zip.h).
//
// A back end is opened either for reading (LoadFromStream, then Count,
// Find, OpenStream, ReadStream in any order) or for writing (SaveToStream,
// then entries through CreateStream/CloseStream or Write, then Close).
// Entry names use "/" between folders and have no leading "/"; they are
// names inside the archive and never paths of the file system.
//
// Untrusted archives are read under the ZIP limits of Platform/QELLimits.h
// (entry count, entry size, compression ratio, total size); a limit hit or
// a damaged entry raises an error naming the entry (see Platform/Zip.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "Platform/Zip.h"

// The interface (twelve operations, in this order).
class TXLSZipArchiveIntf : public TObject {
 public:
  TXLSZipArchiveIntf() = default;
  TXLSZipArchiveIntf(const TXLSZipArchiveIntf&) = delete;
  TXLSZipArchiveIntf& operator=(const TXLSZipArchiveIntf&) = delete;

  // Number of entries of the archive being read.
  virtual int32_t Count() = 0;
  // Opens the archive held in Stream (from its position) for reading;
  // Stream must stay alive while entries are read.
  virtual void LoadFromStream(TStream& Stream) = 0;
  // Index of the entry named Filename, -1 when there is none.
  virtual int32_t Find(const std::u16string& Filename) = 0;
  // A new read-only stream delivering the entry's uncompressed bytes from
  // the first on, its size the uncompressed size. "Can not find file %s in
  // ZIP" for an unknown name.
  virtual std::unique_ptr<TStream> OpenStream(const std::u16string& Filename) = 0;
  // A new stream holding the entry's uncompressed bytes, positioned at 0;
  // same error for an unknown name.
  virtual std::unique_ptr<TStream> ReadStream(const std::u16string& Filename) = 0;
  // A new empty memory stream; Filename becomes the pending entry name (one
  // pending name at a time: a second call replaces it).
  virtual std::unique_ptr<TStream> CreateStream(const std::u16string& Filename) = 0;
  // The same with the name FolderName + "/" + Filename, or Filename alone
  // when FolderName is empty.
  virtual std::unique_ptr<TStream> CreateStream(const std::u16string& FolderName, const std::u16string& Filename) = 0;
  // With a pending name: adds all of AStream (rewound) as an entry under it
  // and clears it. Always frees AStream.
  virtual void CloseStream(std::unique_ptr<TStream> AStream) = 0;
  // Adds all of Source (rewound) as an entry named Filename.
  virtual void Write(const std::u16string& Filename, TStream& Source) = 0;
  // The same under FolderName + "/" + Filename, or Filename alone when
  // FolderName is empty (the names as given, no slash trimmed).
  virtual void Write(const std::u16string& FolderName, const std::u16string& Filename, TStream& Source) = 0;
  // Starts a new archive written into Stream; entries follow.
  virtual void SaveToStream(TStream& Stream) = 0;
  // Finishes the archive: when writing, it is written out with its central
  // directory and end record; then it is closed.
  virtual void Close() = 0;
};

// The back end over the platform's ZIP archive. Entries are added deflated.
// A written archive starts where the output stream stood at SaveToStream:
// bytes before it are never touched, and Close leaves the stream positioned
// after the archive.
//
// Damaged archives. When the platform archive refuses a stream that has no
// end record, the library's own archive scans its local headers
// (QEL/docx/QELZip5.h). When the scan finds entries and ends where the
// central directory starts (an archive cut inside its directory: every
// entry whole), they are read from it instead, under the same limits and
// checks. Anything else the platform archive refuses (an archive cut inside
// an entry among them) stays refused with its error.
class TXLSZipArchiveIntfSystem : public TXLSZipArchiveIntf {
 public:
  TXLSZipArchiveIntfSystem();
  ~TXLSZipArchiveIntfSystem() override;

  int32_t Count() override;
  void LoadFromStream(TStream& Stream) override;
  int32_t Find(const std::u16string& Filename) override;
  std::unique_ptr<TStream> OpenStream(const std::u16string& Filename) override;
  std::unique_ptr<TStream> ReadStream(const std::u16string& Filename) override;
  std::unique_ptr<TStream> CreateStream(const std::u16string& Filename) override;
  std::unique_ptr<TStream> CreateStream(const std::u16string& FolderName, const std::u16string& Filename) override;
  void CloseStream(std::unique_ptr<TStream> AStream) override;
  void Write(const std::u16string& Filename, TStream& Source) override;
  void Write(const std::u16string& FolderName, const std::u16string& Filename, TStream& Source) override;
  void SaveToStream(TStream& Stream) override;
  void Close() override;

  std::unique_ptr<TZipFile> FZip;
  std::u16string FCurrFilename;      // the entry name the next CloseStream adds
  TStream* FWriteStream = nullptr;   // the output stream (borrowed)
  // Reading a damaged archive: the own archive's scan, which the reading
  // operations go to instead of FZip (nil otherwise).
  std::unique_ptr<TXLSZipArchiveIntf> FRecovered;

 private:
  int32_t IndexOrRaise(const std::u16string& Filename);
};

// The back end a package open asks for: True selects the platform archive
// (TXLSZipArchiveIntfSystem), which every caller uses. False selects the
// library's own archive (TXLSZipArchiveIntfXLS of QEL/docx/QELZip5.h).
std::unique_ptr<TXLSZipArchiveIntf> XLSCreateZipArchive(bool AUseAlternateZip);
