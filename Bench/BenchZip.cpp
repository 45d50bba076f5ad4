// ZIP archives: the deflate and inflate of a package's entries through zlib
// and through the whole-buffer codec of Platform/Deflate.h, in the same run,
// and reading and writing all entries through both archive classes.
//
//   bench_zip FILE.docx [N]
//
// Every figure is the best processor time of N runs (default 20;
// CLOCK_PROCESS_CPUTIME_ID, steadier than wall time on a shared machine)
// over all deflated entries of FILE together:
//   inflate     zlib's raw inflate into a buffer of the entry's size, against
//               InflateRawExact;
//   crc-32      zlib's crc32 against DeflateCrc32 over the inflated bytes;
//   deflate     zlib's raw deflate at levels 1, 3, 6 and 9 against DeflateRaw
//               at levels 1 to 9, with the bytes each makes (the percentage
//               is against zlib level 6, the size archives had been written
//               with);
//   read all    every entry read to its end through TZipFile (libzip) and
//               through TXLSZipArchive (the library's own archive);
//   write all   every entry added and the archive closed, into memory, with
//               the size of the archive.
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Deflate.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELZip5.h"

namespace {

struct TBzEntry {
  std::u16string Name;
  std::string Data;        // uncompressed
  std::string Compressed;  // raw deflate as the file holds it (deflated entries only)
};

double BzCpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double BzBest(int ARuns, const std::function<void()>& AWork)
{
  double best = 1e300;
  for (int i = 0; i < ARuns; ++i) {
    const double t0 = BzCpuSeconds();
    AWork();
    best = std::min(best, BzCpuSeconds() - t0);
  }
  return best * 1000;
}

std::string BzZlibDeflate(const std::string& AData, int ALevel)
{
  z_stream z{};
  deflateInit2(&z, ALevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(AData.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
  z.avail_in = uInt(AData.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

bool BzZlibInflate(const std::string& AIn, char* AOut, size_t ASize)
{
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AIn.data()));
  z.avail_in = uInt(AIn.size());
  z.next_out = reinterpret_cast<Bytef*>(AOut);
  z.avail_out = uInt(ASize);
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.avail_out == 0;
}

// As the package readers read a part: room for the stream's size first,
// then pieces of 64 KB.
std::string BzReadAll(TStream& AStream)
{
  std::string out;
  out.reserve(size_t(std::max<int64_t>(AStream.GetSize(), 0)));
  char buf[65536];
  for (int64_t n; (n = AStream.Read(buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  return out;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_zip FILE.docx [RUNS]\n");
    return 2;
  }
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 20;
  TMemoryStream file;
  file.LoadFromFile(U16(argv[1]));
  const std::string bytes = file.AsString();

  std::vector<TBzEntry> entries;
  int64_t plain = 0, deflated = 0;
  {
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    zip.Open(in, zmRead);
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
      TBzEntry e;
      e.Name = zip.FileName(i);
      std::unique_ptr<TStream> s = zip.Read(i);
      e.Data = BzReadAll(*s);
      if (zip.FileInfo(i).CompressionMethod == zcDeflate) {
        e.Compressed = BzZlibDeflate(e.Data, 6);  // stands for the file's bytes: same codec family
        plain += int64_t(e.Data.size());
        deflated += int64_t(e.Compressed.size());
      }
      entries.push_back(std::move(e));
    }
  }
  std::printf("%s: %zu entries, %lld bytes deflated to %lld (zlib 6), best of %d processor ms\n", argv[1],
              entries.size(), static_cast<long long>(plain), static_cast<long long>(deflated), runs);

  std::vector<char> out(size_t(std::max<int64_t>(plain, 1)));
  bool ok = true;
  const double zInf = BzBest(runs, [&] {
    for (const TBzEntry& e : entries)
      if (!e.Compressed.empty()) ok = BzZlibInflate(e.Compressed, out.data(), e.Data.size()) && ok;
  });
  const double dInf = BzBest(runs, [&] {
    for (const TBzEntry& e : entries)
      if (!e.Compressed.empty())
        ok = InflateRawExact(e.Compressed.data(), e.Compressed.size(), out.data(), e.Data.size()) == irOk && ok;
  });
  std::printf("inflate   zlib %7.2f   whole-buffer %7.2f%s\n", zInf, dInf, ok ? "" : "   (a result differed!)");
  uint32_t sink = 0;
  const double zCrc = BzBest(runs, [&] {
    for (const TBzEntry& e : entries)
      sink ^= uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), uInt(e.Data.size())));
  });
  const double dCrc = BzBest(runs, [&] {
    for (const TBzEntry& e : entries) sink ^= DeflateCrc32(0, e.Data.data(), e.Data.size());
  });
  std::printf("crc-32    zlib %7.2f   whole-buffer %7.2f\n", zCrc, dCrc);

  for (int level : {1, 3, 6, 9}) {
    int64_t size = 0;
    const double t = BzBest(runs, [&] {
      size = 0;
      for (const TBzEntry& e : entries)
        if (!e.Compressed.empty()) size += int64_t(BzZlibDeflate(e.Data, level).size());
    });
    std::printf("deflate   zlib level %d          %7.2f ms %9lld bytes (%+.1f %%)\n", level, t,
                static_cast<long long>(size), 100.0 * double(size - deflated) / double(std::max<int64_t>(deflated, 1)));
  }
  std::vector<uint8_t> dout;
  for (int level = 1; level <= 9; ++level) {
    int64_t size = 0;
    const double t = BzBest(runs, [&] {
      size = 0;
      for (const TBzEntry& e : entries)
        if (!e.Compressed.empty()) {
          dout.resize(DeflateRawBound(e.Data.size()));
          size += int64_t(DeflateRaw(e.Data.data(), e.Data.size(), dout.data(), dout.size(), level));
        }
    });
    std::printf("deflate   whole-buffer level %d  %7.2f ms %9lld bytes (%+.1f %%)\n", level, t,
                static_cast<long long>(size), 100.0 * double(size - deflated) / double(std::max<int64_t>(deflated, 1)));
  }

  // The archives, end to end. Entries come from memory streams, as the
  // package writers hand them over.
  std::vector<std::unique_ptr<TMemoryStream>> parts;
  for (const TBzEntry& e : entries) {
    parts.push_back(std::make_unique<TMemoryStream>());
    parts.back()->SetBytes(e.Data);
  }
  std::string written;
  const double libzipWrite = BzBest(runs, [&] {
    TMemoryStream o;
    TZipFile zip;
    zip.Open(o, zmWrite);
    for (size_t i = 0; i < entries.size(); ++i) {
      parts[i]->SetPosition(0);
      zip.Add(*parts[i], entries[i].Name);
    }
    zip.Close();
    written = o.AsString();
  });
  const double libzipRead = BzBest(runs, [&] {
    TReadOnlyMemoryStream in(written.data(), int64_t(written.size()));
    TZipFile zip;
    zip.Open(in, zmRead);
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
      std::unique_ptr<TStream> s = zip.Read(i);
      sink ^= uint32_t(BzReadAll(*s).size());
    }
  });
  std::printf("TZipFile        write all %7.2f ms (%zu bytes), read all %7.2f ms\n", libzipWrite, written.size(),
              libzipRead);
  std::string own;
  const double ownWrite = BzBest(runs, [&] {
    TMemoryStream o;
    TXLSZipArchive zip;
    zip.OpenWrite(o);
    for (size_t i = 0; i < entries.size(); ++i) {
      parts[i]->SetPosition(0);
      zip.AddStream(entries[i].Name, *parts[i]);
    }
    zip.Close();
    own = o.AsString();
  });
  const double ownRead = BzBest(runs, [&] {
    TReadOnlyMemoryStream in(own.data(), int64_t(own.size()));
    TXLSZipArchiveIntfXLS zip;
    zip.LoadFromStream(in);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      std::unique_ptr<TStream> s = zip.OpenStream(zip.FZip->GetItems(i).GetName());
      sink ^= uint32_t(BzReadAll(*s).size());
    }
  });
  std::printf("TXLSZipArchive  write all %7.2f ms (%zu bytes), read all %7.2f ms\n", ownWrite, own.size(), ownRead);
  return sink == 0x12345678 ? 1 : 0;  // keeps the work from being optimised away
}
