/*
 * Holds the process-wide hook variables that a back end fills at start-up, along with the bitmap,
 * clipboard and factory operations that need no platform code. The hooks start out empty, so
 * QELCreateObject tests the factory before calling it. Loading or saving a bitmap by file name
 * opens the file here and hands a stream to the virtual LoadFromStream or SaveToStream, which
 * leaves the decoding to the back end.
 */
#include "QEL/foundation/QELFramework.h"

#include "Platform/Streams.h"

TQELClassFactory G_QELClassFactory;
TQELPrinter* G_QELPrinter = nullptr;
TQELClipboard* G_QELClipboard = nullptr;
TQELGetAvailableFonts QELGetAvailableFonts;
TQELOpenURL QELOpenURL;
TQELPathToUrl QELPathToUrl;
TQELDecodeURL QELDecodeURL;
TQELScreenPPIX QELScreenPPIX;
TQELScreenPPIY QELScreenPPIY;
TQELPrinterPaperSize QELPrinterPaperSize;

// ---- TQELBitmap --------------------------------------------------------------

void TQELBitmap::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream, aptUnknown);
}

void TQELBitmap::SaveToFile(const std::u16string& AFilename)
{
  WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream, aptUnknown); });
}

void TQELBitmap::Scale(double AScale)
{
  // An unset size starts from one inch: a 200 x 100 pixel bitmap scaled by 0.5 becomes 36 points
  // wide and 100 / 200 * 36 = 18 points high.
  if (FWidth == 0 || FHeight == 0) {
    FWidth = 72;
    FHeight = 72;
  }
  FWidth = FWidth * AScale;
  const int32_t pixWidth = GetPixWidth();
  if (pixWidth > 0)
    FHeight = double(GetPixHeight()) / double(pixWidth) * FWidth;
  else
    // An empty bitmap has no aspect ratio: scale the height alike rather
    // than dividing by zero.
    FHeight = FHeight * AScale;
}

// ---- TQELClipboard -----------------------------------------------------------

TQELClipboard::TQELClipboard()
    : FOkCopyFormats{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile},
      FOkPasteFormats{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile}
{
}

// ---- Class factory -------------------------------------------------------------

std::unique_ptr<TObject> QELCreateObject(const std::u16string& AClassName)
{
  if (!G_QELClassFactory)
    throw QELException(u"No class factory installed: call QELInstallLinuxBackend() once at start-up, before "
                       u"documents are loaded, drawn or saved (QELFMX_Initialization() on the macOS back end)");
  std::unique_ptr<TObject> obj = G_QELClassFactory(AClassName);
  if (!obj) throw QELException(u"Don't know how to create class " + AClassName);
  return obj;
}
