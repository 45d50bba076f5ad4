// Fuzz target of metafiles played through a PDF form (TPdfForm;
// PDF/QELPdfEngine.h), the way a document's metafile pictures reach a PDF:
// the form draws through a page of its own that lives only while the form
// is made, with the document's canvas lent to it.
//
// Contract: whatever the bytes (EMF, or WMF converted on load), reading
// them either succeeds or raises a QELException, and making the form
// either succeeds or raises a QELException; neither crashes, hangs, leaks
// or trips a sanitizer. Afterwards the document's canvas is back on the
// document's page, nothing the metafile held became an outline entry or a
// link waiting for a bookmark of the document, and the document (form
// drawn twice) still saves as a whole PDF.
//
// An input whose first byte is 'm' is a metafile (the rest) whose comments
// the target marks as the engine's own before the form is made, so that
// the fuzzer reaches the engine's bookmark, outline and link records
// inside a form, which a metafile from outside can never carry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "FuzzCheck.h"
#include "PDF/QELPdfEngine.h"
#include "Platform/Emf.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"

using qelfuzz::Fail;

namespace {

uint32_t Le32(const std::string& S, size_t AAt)
{
  uint32_t v = 0;
  std::memcpy(&v, S.data() + AAt, 4);
  return v;
}

void PutLe32(std::string& S, size_t AAt, uint32_t AValue)
{
  std::memcpy(S.data() + AAt, &AValue, 4);
}

// The EMF records of AEmf with the engine's mark put in front of the data
// of every comment record (sizes grown to match); a record that does not
// fit ends the copy.
std::string MarkComments(const std::string& AEmf)
{
  constexpr uint32_t kComment = 70;
  const std::string mark = GDICommentBookmark("").substr(0, 16);
  std::string out;
  size_t at = 0;
  while (at + 8 <= AEmf.size()) {
    const uint32_t type = Le32(AEmf, at), size = Le32(AEmf, at + 4);
    if (size < 8 || size > AEmf.size() - at) break;
    std::string rec = AEmf.substr(at, size);
    if (type == kComment && size >= 12) {
      rec.insert(12, mark);
      PutLe32(rec, 4, size + 16);
      PutLe32(rec, 8, Le32(rec, 8) + 16);
    }
    out += rec;
    at += size;
  }
  // The header's count of bytes follows.
  if (out.size() >= 52) PutLe32(out, 48, uint32_t(out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  static const bool limited = [] {
    QELLimitSettings().Set(TQELLimit::ImagePixels, 1 << 20);
    return true;
  }();
  (void)limited;
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const bool marked = !bytes.empty() && bytes[0] == 'm';
  if (marked) bytes.erase(0, 1);
  try {
    TEmfReader reader;
    try {
      reader = TEmfReader(bytes);
      if (marked) reader = TEmfReader(MarkComments(reader.GetData()));
    } catch (const QELException&) {
      return 0;  // not a metafile: the expected outcome
    }
    TPdfDocument doc(true, 0, false, nullptr, nullptr);
    doc.SetDeterministic(true);
    TPdfPage* page = doc.AddPage();
    try {
      doc.AddXObject("Meta", new TPdfForm(&doc, reader));
      doc.GetCanvas()->DrawXObject(10, 10, 100, 100, "Meta");
      doc.GetCanvas()->DrawXObject(200, 300, 50, 50, "Meta");
    } catch (const QELException&) {
      // A bad record ends the replay and the form.
    }
    if (doc.GetCanvas()->GetPage() != page) Fail("the form left the canvas on another page");
    if (doc.GetOutlineRoot()->GetCount() != 0) Fail("the form made outline entries");
    if (!doc.MissingBookMarks().empty()) Fail("the form made links waiting for bookmarks");
    TMemoryStream out;
    doc.SaveToStream(out);
    if (out.AsString().find("%%EOF") == std::string::npos) Fail("the document was not saved whole");
  } catch (const std::exception& e) {
    Fail("the metafile reader or form raised something other than QELException", e.what());
  }
  return 0;
}
