// The streams of a Word 97-2003 binary document: "WordDocument" (the FIB,
// the text and the property pages), the table stream "0Table" or "1Table"
// (chunk table, font table, bin tables) and the optional "Data".
//
// TZoMSWordStreams opens the compound file (from a file, a stream or memory)
// and holds each stream it opened as a TZoMSWordStream: the stream's bytes in
// memory with a position, read and written like a file stream. A stream
// never reads outside its bytes: Read answers the count it could move, and
// the typed reads (ReadWord, ReadChar, ReadStr) raise EReadError "Stream read
// error" when the bytes run out.
//
// Writing: OpenWrite creates a new file with empty "WordDocument" and
// "0Table"; OpenModify opens an existing one for reading and writing. What
// was written reaches the file at Close (the compound file is rebuilt in
// memory and replaces the file), so a failed session leaves the file as it
// was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/QELException.h"

class TStream;
class TCompoundFileReader;

// Every failure of the DOC reader that is about the file's content.
class EQELDocError : public QELException {
  using QELException::QELException;
};

// The message for bytes read from a stream or memory that are no compound
// file: a Word 97-2003 document always is one (Word 2.0 and older files,
// plain text or a ZIP package are not).
inline constexpr char16_t DocNotWord97Message[] = u"Not a Word 97-2003 document";

class TZoMSWordStream {
 public:
  // Over a copy of AData; the position is 0.
  explicit TZoMSWordStream(std::vector<uint8_t> AData);
  ~TZoMSWordStream();
  TZoMSWordStream(const TZoMSWordStream&) = delete;
  TZoMSWordStream& operator=(const TZoMSWordStream&) = delete;

  // Drops the bytes (the stream is empty afterwards).
  void Close();

  // Moves up to ASize bytes from the position; answers the count moved.
  int64_t Read(void* ABuffer, int64_t ASize);
  uint16_t ReadWord();
  // One character from 1 byte (AIsByte) or from 2 bytes.
  char16_t ReadChar(bool AIsByte);
  // ACount characters: compressed text one byte per character, each byte
  // the code unit of the same value; other text ACount UTF-16 code units.
  std::u16string ReadStr(bool AfCompressed, int32_t ACount);
  // The text between two byte offsets of the stream: compressed, one
  // character per byte; otherwise (AfcEnd - AfcStart) / 2 code units.
  std::u16string ReadStr(bool AfCompressed, uint32_t AfcStart, uint32_t AfcEnd);
  // ALen UTF-16 code units; a negative ALen reads the count from a 16-bit
  // value first. After a non-empty string its 2-byte terminator is skipped.
  std::u16string ReadStr(int32_t ALen);

  // AOrigin 0 from the start, 1 from the position, 2 from the end; a
  // negative result is clipped to 0. Answers the new position.
  int64_t Seek(int64_t AOffset, int32_t AOrigin);
  int64_t Pos() const { return FPos; }
  // The stream size; the position is left at the end.
  int64_t Size();

  // Writing at the position (the stream grows as needed); these count
  // their bytes in FWrittenBytes.
  void Write(const void* ABuffer, int64_t ASize);
  void WriteByte(uint8_t AValue);
  void WriteWord(uint16_t AValue);
  void WriteLw(uint32_t AValue);
  void Pad(int32_t ACnt);
  // These do not count.
  void WriteChar(char16_t AValue);
  void WriteStr(const std::u16string& AValue);

  void DropAnchor() { FAnchorPos = int32_t(FPos); }
  int32_t AnchorSize() const { return int32_t(FPos) - FAnchorPos; }
  int32_t GetWrittenBytes() const { return FWrittenBytes; }

  // The whole stream, for readers that check offsets against it.
  std::span<const uint8_t> Bytes() const { return FData; }

 private:
  void Put(const void* ABuffer, int64_t ASize);
  void Need(int64_t ASize) const;

  std::vector<uint8_t> FData;
  int64_t FPos = 0;
  int32_t FWrittenBytes = 0;
  int32_t FAnchorPos = 0;
};

class TZoMSWordStreams {
 public:
  TZoMSWordStreams();
  // Close, then the streams are freed.
  ~TZoMSWordStreams();
  TZoMSWordStreams(const TZoMSWordStreams&) = delete;
  TZoMSWordStreams& operator=(const TZoMSWordStreams&) = delete;

  void OpenRead(const std::u16string& AFilename);
  void OpenModify(const std::u16string& AFilename);
  void OpenWrite(const std::u16string& AFilename);
  // Reading from the bytes of AStream (from its position to its end) or
  // from memory; bytes without the compound file signature raise "Not a
  // Word 97-2003 document", a compound file the container cannot read
  // "Invalid DOC file".
  void OpenReadStream(TStream& AStream);
  void OpenReadMemory(const void* AData, size_t ASize);
  // An empty name raises "Filename is missing"; a missing file or one that
  // is not a compound file "Can not open file: " and the name. Opens
  // "WordDocument" (the container's error when missing) and "Data" when
  // the file has one.
  void OpenFile(const std::u16string& AFilename);
  // "1Table" when AUse1Table, else "0Table"; the container's error when
  // missing.
  void OpenTable(bool AUse1Table);
  // A new file of empty "WordDocument" and "0Table", written at Close.
  void CreateFile(const std::u16string& AFilename);
  // Writes the file back when it was opened for writing or modifying, then
  // closes the three streams and releases the storage.
  void Close();

  TZoMSWordStream* DocStream() const { return FDocStream.get(); }
  TZoMSWordStream* TblStream() const { return FTblStream.get(); }
  TZoMSWordStream* DataStream() const { return FDataStream.get(); }
  bool Modify() const { return FModify; }

 private:
  void OpenStreams();
  std::vector<uint8_t> ReadStorageStream(const std::u16string& AName) const;

  std::unique_ptr<TCompoundFileReader> FStorage;
  std::unique_ptr<TZoMSWordStream> FDocStream;
  std::unique_ptr<TZoMSWordStream> FTblStream;
  std::unique_ptr<TZoMSWordStream> FDataStream;
  bool FModify = false;
  // Set when the session writes: the file that Close writes.
  std::u16string FWriteName;
  bool FTableIs1 = false;
};
