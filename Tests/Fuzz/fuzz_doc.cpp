// Fuzz target of the .doc reader (TQELReadDOC; QEL/formats/QELReadDOC.h).
//
// Contract: whatever the bytes, a load either succeeds or raises a
// QELException ("Invalid DOC file" and the reader's other messages, the
// compound file's errors); it does not crash, hang, leak, trip a sanitizer
// or allocate far beyond the input. Either way the editor is out of its
// update bracket and its body is a valid document whose text can be read,
// and no text run holds a C0 control character.
//
// The bytes are read twice: as a whole .doc file, and as the two streams
// of one (a 32-bit little-endian length n, then n bytes of "WordDocument",
// the rest "0Table" and "1Table"), put into a compound file here, so that
// the fuzzer works on the reader's own records and not on the container.
// The text limit (DocTextChars) is lowered to 4 million characters.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/CompoundFile.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"

namespace {

using qelfuzz::Fail;

void DocCheckBody(TQELLogDocEditor& ADoc)
{
  TQELLogParas* body = ADoc.GetLogParas();
  if (body->GetUpdating()) Fail("the editor was left in its update bracket");
  if (body->Count() < 1) Fail("empty body after a load");
  for (int32_t i = 0; i < body->Count(); ++i) {
    TQELLogPara* p = body->ParaAtIndex(i);
    if (!p) continue;
    TQELCharRuns* runs = p->GetCharRuns();
    for (int32_t r = 0; r < runs->Count(); ++r) {
      TQELCharRun* run = runs->GetItems(r);
      if (run->Type_() != acrtText) continue;
      for (char16_t c : run->GetRawText())
        if (c < 0x20) Fail("a text run holds a control character", qelfuzz::Printable(run->GetRawText()));
    }
  }
  (void)ADoc.GetFileText();
}

void DocLoadOnce(const uint8_t* AData, size_t ASize)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TQELReadDOC(&doc).LoadFromMemory(AData, ASize);
  } catch (const QELException&) {
    // Bad input: the expected outcome.
  }
  DocCheckBody(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  // Chunks sharing their bytes may claim up to the text limit from a few
  // bytes; a lower one keeps each input quick.
  static const bool limited = [] {
    QELLimitSettings().Set(TQELLimit::DocTextChars, 4 * 1024 * 1024);
    return true;
  }();
  (void)limited;
  try {
    DocLoadOnce(Data, Size);
    if (Size >= 4) {
      const uint32_t n = uint32_t(Data[0]) | (uint32_t(Data[1]) << 8) | (uint32_t(Data[2]) << 16) |
                         (uint32_t(Data[3]) << 24);
      const size_t docSize = n < Size - 4 ? n : Size - 4;
      TCompoundFileWriter w;
      w.AddStream(u"WordDocument", Data + 4, docSize);
      w.AddStream(u"0Table", Data + 4 + docSize, Size - 4 - docSize);
      w.AddStream(u"1Table", Data + 4 + docSize, Size - 4 - docSize);
      const std::vector<uint8_t> file = w.SaveToBytes();
      DocLoadOnce(file.data(), file.size());
    }
  } catch (const std::exception& e) {
    Fail("the DOC reader raised something other than QELException", e.what());
  }
  return 0;
}
