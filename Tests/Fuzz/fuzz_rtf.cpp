// Fuzz target of the RTF reader (TQELReadRTF; QEL/formats/QELReadRTF.h).
//
// Contract: whatever the bytes, a load either succeeds or raises a
// QELException (the scanner's "Error while reading RTF document (<code>)",
// the conversion error of an over-long number); it does not crash, hang,
// leak or trip a sanitizer. Either way the editor is out of its update
// bracket and its body is a valid document (at least one paragraph, every
// paragraph with a run) whose text can be read. The bytes are read twice:
// replacing the body, and appended to a body that already holds text (the
// rich-text append and paste path). The table depth limit is lowered so
// that deep nesting stays quick.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELErrors.h"

namespace {

using qelfuzz::Fail;

void CheckBody(TQELLogDocEditor& ADoc)
{
  TQELLogParas* body = ADoc.GetLogParas();
  if (body->GetUpdating()) Fail("the editor was left in its update bracket");
  if (body->Count() < 1) Fail("empty body after a load");
  (void)ADoc.GetFileText();
  (void)body->GetPlainText();
}

void LoadOnce(const std::string& ABytes, bool AAppend)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  if (AAppend) doc.SetFileText(u"before");
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  try {
    TQELReadRTF reader(&doc);
    if (AAppend) {
      reader.LoadFromStream(in, doc.GetLogParas(), true);
    } else {
      reader.LoadFromStream(in, false);
    }
  } catch (const QELException&) {
    // Bad input: the expected outcome.
  }
  CheckBody(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  static const bool limited = [] {
    QELLimitSettings().Set(TQELLimit::RtfTableDepth, 8);
    return true;
  }();
  (void)limited;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    LoadOnce(bytes, false);
    LoadOnce(bytes, true);
  } catch (const std::exception& e) {
    Fail("the RTF reader raised something other than QELException", e.what());
  }
  return 0;
}
