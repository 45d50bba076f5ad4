// Fuzz target of the DOCX reader (QEL/docx/QELReadDOCX.h and the part
// manager): the bytes are loaded as a whole DOCX file into a fresh main
// document editor, and the document's text is taken.
//
// Contract: whatever the bytes, loading, reading the text and freeing never
// do anything worse than throwing QELException: no crash, no hang, no
// unbounded allocation, no leak, no sanitizer report. The ZIP and package
// limits are lowered here so that a bomb is stopped quickly; they are still
// the limits in force, so a finding that needs larger values than these is
// a finding all the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"

namespace {

void DocxFuzzLimits()
{
  static const bool set = [] {
    TQELLimitSettings& s = QELLimitSettings();
    s.Set(TQELLimit::ZipEntryBytes, 16 << 20);
    s.Set(TQELLimit::ZipTotalBytes, 64 << 20);
    s.Set(TQELLimit::ZipEntryCount, 4096);
    s.Set(TQELLimit::PackageItems, 20000);
    return true;
  }();
  (void)set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  DocxFuzzLimits();
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TQELReadDOCX reader(&doc);
    reader.LoadFromStream(in);
    const std::u16string text = doc.GetFileText();
    (void)text;
  } catch (const QELException&) {
  }
  return 0;
}
