// Helpers of the own ZIP archive's tests: archives built byte by byte (so a
// test can break any field), and everything an archive holds read back
// through the own reader.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELZip5.h"

namespace zip5test {

inline uint32_t Crc(const std::string& AData)
{
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(AData.data()), uInt(AData.size())));
}

// Raw deflate (no zlib header) of AData.
inline std::string RawDeflate(const std::string& AData, int ALevel = Z_DEFAULT_COMPRESSION)
{
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, ALevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, uLong(AData.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  z.avail_in = uInt(AData.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline void Put16(std::string& S, uint32_t V)
{
  S += char(V & 0xFF);
  S += char((V >> 8) & 0xFF);
}

inline void Put32(std::string& S, uint32_t V)
{
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

enum TDescriptor { dsNone, dsSigned, dsUnsigned };

// One entry as it will stand in a hand-built archive.
struct TRawEntry {
  std::string Name;
  std::string Data;  // the bytes in the archive (compressed for method 8)
  uint16_t Method = 0;
  uint16_t Flags = 0;
  uint32_t Crc32 = 0, CompressedSize = 0, UncompressedSize = 0;
  TDescriptor Descriptor = dsNone;  // written after the data
  bool LocalZeroSizes = false;      // the local header says 0 for CRC and sizes
  int64_t CentralOffset = -1;       // the central record's local header offset (-1: the real one)
  int64_t LocalAt = 0;              // filled in by BuildRaw
};

inline TRawEntry Stored(const std::string& AName, const std::string& AData)
{
  TRawEntry e;
  e.Name = AName;
  e.Data = AData;
  e.Crc32 = Crc(AData);
  e.CompressedSize = e.UncompressedSize = uint32_t(AData.size());
  return e;
}

inline TRawEntry Deflated(const std::string& AName, const std::string& AData)
{
  TRawEntry e = Stored(AName, AData);
  e.Method = 8;
  e.Data = RawDeflate(AData);
  e.CompressedSize = uint32_t(e.Data.size());
  return e;
}

// An entry whose CRC-32 and sizes follow its data in a descriptor.
inline TRawEntry WithDescriptor(TRawEntry AEntry, TDescriptor AKind = dsSigned)
{
  AEntry.Flags |= 8;
  AEntry.Descriptor = AKind;
  AEntry.LocalZeroSizes = true;
  return AEntry;
}

struct TRawOptions {
  bool Central = true;  // write the central directory and end record
  std::string Comment;  // the archive comment after the end record
  std::string Prefix;   // bytes before the first local header
};

inline std::string BuildRaw(std::vector<TRawEntry>& AEntries, const TRawOptions& AOptions = {})
{
  std::string s = AOptions.Prefix;
  for (TRawEntry& e : AEntries) {
    e.LocalAt = int64_t(s.size());
    Put32(s, 0x04034B50);
    Put16(s, 20);
    Put16(s, e.Flags);
    Put16(s, e.Method);
    Put32(s, 0x5A6B1C2D);
    Put32(s, e.LocalZeroSizes ? 0 : e.Crc32);
    Put32(s, e.LocalZeroSizes ? 0 : e.CompressedSize);
    Put32(s, e.LocalZeroSizes ? 0 : e.UncompressedSize);
    Put16(s, uint32_t(e.Name.size()));
    Put16(s, 0);
    s += e.Name;
    s += e.Data;
    if (e.Descriptor == dsSigned) Put32(s, 0x08074B50);
    if (e.Descriptor != dsNone) {
      Put32(s, e.Crc32);
      Put32(s, e.CompressedSize);
      Put32(s, e.UncompressedSize);
    }
  }
  if (!AOptions.Central) return s;
  const size_t cd = s.size();
  for (const TRawEntry& e : AEntries) {
    Put32(s, 0x02014B50);
    Put16(s, 20);
    Put16(s, 20);
    Put16(s, e.Flags);
    Put16(s, e.Method);
    Put32(s, 0x5A6B1C2D);
    Put32(s, e.Crc32);
    Put32(s, e.CompressedSize);
    Put32(s, e.UncompressedSize);
    Put16(s, uint32_t(e.Name.size()));
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, 0);
    Put32(s, 0x20);
    Put32(s, uint32_t(e.CentralOffset >= 0 ? e.CentralOffset : e.LocalAt));
    s += e.Name;
  }
  const size_t cdSize = s.size() - cd;
  Put32(s, 0x06054B50);
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, uint32_t(AEntries.size()));
  Put16(s, uint32_t(AEntries.size()));
  Put32(s, uint32_t(cdSize));
  Put32(s, uint32_t(cd));
  Put16(s, uint32_t(AOptions.Comment.size()));
  return s + AOptions.Comment;
}

inline std::string BuildRaw(std::vector<TRawEntry>&& AEntries, const TRawOptions& AOptions = {})
{
  return BuildRaw(AEntries, AOptions);
}

// Every entry (UTF-8 name, bytes) through the own reader, in archive order.
inline opctest::TEntries ReadOwn(const std::string& ABytes)
{
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  TXLSZipArchive zip;
  zip.OpenRead(in);
  opctest::TEntries out;
  for (int32_t i = 0; i < zip.Count(); ++i) {
    TXLSOwnerStream s(zip.GetItems(i), zip.GetItems(i).GetName());
    out.emplace_back(U8(zip.GetItems(i).GetName()), s.ReadRemaining());
  }
  return out;
}

// An archive written by the own writer from name/content pairs.
inline std::string WriteOwn(const opctest::TEntries& AEntries)
{
  TMemoryStream out;
  TXLSZipArchive zip;
  zip.OpenWrite(out);
  for (const auto& [name, data] : AEntries) {
    TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
    zip.AddStream(U16(name), s);
  }
  zip.Close();
  return out.AsString();
}

inline uint32_t Get32At(const std::string& S, size_t APos)
{
  return uint32_t(uint8_t(S[APos])) | (uint32_t(uint8_t(S[APos + 1])) << 8) |
         (uint32_t(uint8_t(S[APos + 2])) << 16) | (uint32_t(uint8_t(S[APos + 3])) << 24);
}

inline uint16_t Get16At(const std::string& S, size_t APos)
{
  return uint16_t(uint8_t(S[APos]) | (uint8_t(S[APos + 1]) << 8));
}

}  // namespace zip5test
