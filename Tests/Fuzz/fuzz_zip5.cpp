// Fuzz target of the own ZIP archive (QEL/docx/QELZip5.h): the bytes are
// opened as an archive (directory or, without one, the scan of the local
// headers); every entry is read whole through an entry stream, twice
// interleaved with a restart and a forward seek; the entries that read
// cleanly are written into a new archive by the own writer, which must read
// back unchanged.
//
// Contract: whatever the bytes, nothing worse than QELException leaves: no
// crash, no hang, no unbounded allocation, no leak, no sanitizer report;
// and what reads cleanly writes and reads back byte for byte. The ZIP
// limits are lowered here so that a bomb is stopped quickly; they are still
// the limits in force, so a finding that needs larger values is a finding
// all the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELZip5.h"

namespace {

void Zip5FuzzLimits()
{
  static const bool set = [] {
    TQELLimitSettings& s = QELLimitSettings();
    s.Set(TQELLimit::ZipEntryBytes, 16 << 20);
    s.Set(TQELLimit::ZipTotalBytes, 64 << 20);
    s.Set(TQELLimit::ZipEntryCount, 4096);
    return true;
  }();
  (void)set;
}

std::string Zip5Drain(TStream& AStream)
{
  std::string out;
  char buf[65536];
  for (;;) {
    const int64_t n = AStream.Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  Zip5FuzzLimits();
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  std::vector<std::pair<std::u16string, std::string>> clean;
  try {
    TXLSZipArchive zip;
    zip.OpenRead(in);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      TXLSZipFile& entry = zip.GetItems(i);
      try {
        TXLSOwnerStream a(entry, entry.GetName());
        std::string first = Zip5Drain(a);
        if (int64_t(first.size()) != a.GetSize()) qelfuzz::Fail("entry read to its end delivers another size");
        TXLSOwnerStream b(entry, entry.GetName());
        a.Seek(0, soBeginning);
        char c[7];
        b.Read(c, sizeof c);
        const int64_t skip = a.GetSize() / 3;
        a.Seek(skip, soBeginning);
        const std::string rest = Zip5Drain(a);
        if (first.compare(size_t(skip), std::string::npos, rest) != 0)
          qelfuzz::Fail("a forward seek delivers other bytes", qelfuzz::Printable(entry.GetName()));
        clean.emplace_back(entry.GetName(), std::move(first));
      } catch (const QELException&) {
      }
    }
  } catch (const QELException&) {
  }

  // What read cleanly writes and reads back unchanged (names the writer
  // refuses, such as duplicates or ones it shortens, are left out).
  TMemoryStream out;
  std::vector<std::pair<std::u16string, std::string>> written;
  {
    TXLSZipArchive w;
    w.OpenWrite(out);
    for (const auto& [name, data] : clean) {
      TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
      try {
        w.AddStream(name, s);
      } catch (const QELException&) {
        continue;
      }
      if (w.GetItems(w.Count() - 1).GetName() == name) written.emplace_back(name, data);
      else written.emplace_back(w.GetItems(w.Count() - 1).GetName(), data);
    }
    w.Close();
  }
  try {
    TReadOnlyMemoryStream back(out.Memory(), out.GetSize());
    TXLSZipArchive r;
    r.OpenRead(back);
    if (r.Count() != int32_t(written.size())) qelfuzz::Fail("written archive has another entry count");
    for (int32_t i = 0; i < r.Count(); ++i) {
      TXLSOwnerStream s(r.GetItems(i), r.GetItems(i).GetName());
      if (r.GetItems(i).GetName() != written[size_t(i)].first)
        qelfuzz::Fail("written name reads back differently", qelfuzz::Printable(written[size_t(i)].first));
      if (Zip5Drain(s) != written[size_t(i)].second)
        qelfuzz::Fail("written entry reads back differently", qelfuzz::Printable(written[size_t(i)].first));
    }
  } catch (const QELException& e) {
    qelfuzz::Fail("written archive does not read back", qelfuzz::Printable(e.Message()));
  }
  return 0;
}
