// Fuzz target of the ODT reader (QEL/formats/QELReadODT.h): the bytes are
// loaded into a fresh main document editor and the document's text taken.
// An input whose first byte is 'x' is the text of "content.xml" (the rest
// of the bytes) put into a package made here, so that the fuzzer reaches
// the XML reading without having to make ZIP archives; any other input is
// the package itself.
//
// Contract: whatever the bytes, loading, reading the text and freeing never
// do anything worse than throwing QELException: no crash, no hang, no
// unbounded allocation, no leak, no sanitizer report. The ZIP limits are
// lowered as for the DOCX targets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadWriteZIP5.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/foundation/QELErrors.h"

namespace {

void OdtFuzzLimits()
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

std::string OdtFuzzPackage(const uint8_t* AData, size_t ASize)
{
  TMemoryStream out;
  auto zip = XLSCreateZipArchive(true);
  zip->SaveToStream(out);
  TReadOnlyMemoryStream content(AData, int64_t(ASize));
  zip->Write(u"content.xml", content);
  zip->Close();
  return out.AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  OdtFuzzLimits();
  std::string package;
  if (Size > 0 && Data[0] == 'x') package = OdtFuzzPackage(Data + 1, Size - 1);
  else package.assign(reinterpret_cast<const char*>(Data), Size);
  TReadOnlyMemoryStream in(package.data(), int64_t(package.size()));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TQELReadODT reader(&doc);
    reader.LoadFromStream(in);
  } catch (const QELException&) {
  }
  const std::u16string text = doc.GetFileText();
  (void)text;
  return 0;
}
