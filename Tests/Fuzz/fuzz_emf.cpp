// Fuzz target of the metafile reader (TEmfReader; Platform/Emf.h) and the
// replays onto the PDF canvas (TPdfCanvas::RenderMetaFile) and onto a
// raster surface (EmfPlayCairo; Platform/EmfCairo.h).
//
// Contract: whatever the bytes (EMF, or WMF converted on load), reading
// them either succeeds or raises a QELException; the replay of a readable
// metafile either finishes or raises a QELException naming the bad record;
// neither crashes, hangs, leaks or trips a sanitizer, and the page is still
// saved as a whole PDF; the raster surface's context is never left in an
// error state. The pixel limits
// are lowered so that huge bitmaps stay quick.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzCheck.h"
#include "PDF/QELPdfEngine.h"
#include "Platform/Emf.h"
#include "Platform/EmfCairo.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"

using qelfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  static const bool limited = [] {
    QELLimitSettings().Set(TQELLimit::ImagePixels, 1 << 20);
    return true;
  }();
  (void)limited;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    TEmfReader reader;
    try {
      reader = TEmfReader(bytes);
    } catch (const QELException&) {
      return 0;  // not a metafile: the expected outcome
    }
    TPdfDocument doc;
    doc.SetDeterministic(true);
    doc.AddPage();
    try {
      doc.GetCanvas()->RenderMetaFile(reader, 0.5f);
    } catch (const QELException&) {
      // A bad record ends the replay.
    }
    TMemoryStream out;
    doc.SaveToStream(out);
    if (out.AsString().find("%%EOF") == std::string::npos) Fail("the page was not saved whole");
    TQELLinuxDC dc(64, 48);
    try {
      EmfPlayCairo(dc.GetCairo(), reader, 2, 2, 60, 44);
    } catch (const QELException&) {
      // A bad record ends the replay.
    }
    if (cairo_status(dc.GetCairo()) != CAIRO_STATUS_SUCCESS) Fail("the replay left the raster context broken");
  } catch (const std::exception& e) {
    Fail("the metafile reader or replay raised something other than QELException", e.what());
  }
  return 0;
}
