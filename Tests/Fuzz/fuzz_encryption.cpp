// Fuzz target of password-protected packages (QEL/docx/QELEncryption and
// Platform/CompoundFile): the bytes are opened as a compound file, every
// storage and stream is listed and read, and the bytes are decrypted with
// the samples' password (so that a description that verifies goes on to the
// package) and with a wrong one.
//
// Contract: whatever the bytes, nothing worse happens than a QELException or
// a False result: no crash, no hang, no unbounded allocation, no leak, no
// sanitizer report. A decrypted package is never larger than the bytes
// given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/CompoundFile.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELEncryption.h"

namespace {

void ListAndRead(const uint8_t* Data, size_t Size)
{
  TCompoundFileReader r;
  try {
    r.OpenMemory(Data, Size);
    for (const TCompoundEntry& e : r.Entries()) {
      if (e.IsStorage) continue;
      try {
        if (r.ReadStream(e.Path).size() > Size) qelfuzz::Fail("a stream larger than the file");
      } catch (const QELException&) {
      }
    }
  } catch (const QELException&) {
  }
}

void Decrypt(const uint8_t* Data, size_t Size, const std::u16string& APassword)
{
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  TXLSEncryption e;
  e.SetPassword(APassword);
  try {
    const bool ok = e.LoadFromStream(in);
    if (ok != (e.GetCryptoResult() == xcrOk)) qelfuzz::Fail("result and outcome disagree");
    if (uint64_t(e.GetOutStream().GetSize()) > Size) qelfuzz::Fail("a package larger than the file");
  } catch (const QELException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  ListAndRead(Data, Size);
  Decrypt(Data, Size, u"Password1234_");
  Decrypt(Data, Size, u"wrong");
  return 0;
}
