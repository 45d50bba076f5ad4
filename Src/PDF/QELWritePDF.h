// The PDF writer component: a document saved as a PDF file.
//
// Exporting is printing. TQELWritePDF owns a PDF document of the engine with
// its canvas, a PDF drawing device (TQELGDIPDF, always printing) and a
// printer object TQELPrinterPDF. For one export it swaps its printer into
// the process-wide printer hook G_QELPrinter and has a print component
// (TQELPrintVcl) lay the document out afresh on the PDF device and paint
// every page on it; each new-page request of the page painter adds a PDF
// page. What it promises:
//  - Every PDF page has the size of the document's main section (rounded to
//    whole points: A4 is 595 x 842), whatever section the page belongs to.
//  - The export is laid out with half the main section's bottom margin.
//    The margin, the painter's page area and G_QELPrinter are put back
//    afterwards, also when the export raises; the document is left dirty
//    and marked for repaint, so the screen lays it out again.
//  - Every bookmark painted is a named destination at the top of its row;
//    links to bookmarks jump there. A link to a bookmark that was never
//    painted is left out (it would go nowhere), and the export's warnings
//    name it.
//  - Bitmap pictures of the document's picture store and the bitmaps of
//    picture runs are stored once each as image XObjects before painting
//    (identical bitmaps share one); metafile pictures are absent.
//  - The document's title, author and subject reach the information
//    dictionary (and with PDF/A-1 the XMP metadata).
//  - SaveToFile writes a temporary file beside the target and renames it
//    over the target only when everything was written.
//
// One export at a time per process: G_QELPrinter is process-wide, and a
// second export starting while one runs raises EPdfInvalidOperation. One
// component exports once in the normal case; a second export adds its
// pages to the same PDF document, so callers make a fresh component per
// file. Passwords handed to the constructor are passed to the engine's
// security handler, which derives its keys and wipes its copies; the
// component keeps none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/layout/QELPaintDoc.h"

class TPdfDocument;
class TPdfCanvas;
class TPdfFontProvider;
class TQELGDIPDF;
class TQELLogDocEditor;
class TQELPrintVcl;
class TQELPicture;

// The engine's eight permissions, in its order (a set: bit 1 << value).
enum TQELPdfEncryptionPermission : uint8_t {
  aepPrinting,
  aepGeneralEditing,
  aepContentCopy,
  aepAuthoringComment,
  aepFillingForms,
  aepContentExtraction,
  aepDocumentAssembly,
  aepPrintingHighResolution
};
using TQELPdfEncryptionPermissions = uint8_t;
constexpr TQELPdfEncryptionPermissions QELPdfPermission(TQELPdfEncryptionPermission AValue)
{
  return TQELPdfEncryptionPermissions(1u << AValue);
}

// The printer object that stands in for the process-wide printer while a
// document is exported: every operation is trivial except NewPage, which
// calls its own new-page event (the writer's NewPage).
class TQELPrinterPDF : public TQELPrinter {
 public:
  static const char16_t* ClassName() { return u"TQELPrinterPDF"; }

  int32_t GetPageHeight() override { return 0; }
  int32_t GetPageNumber() override { return 0; }
  int32_t GetPageWidth() override { return 0; }
  bool GetPortrait() override { return true; }
  std::u16string GetTitle() override { return std::u16string(); }
  void SetPageHeight(int32_t) override {}
  void SetPageNumber(int32_t) override {}
  void SetPageWidth(int32_t) override {}
  void SetPortrait(bool) override {}
  void SetTitle(const std::u16string&) override {}
  void Abort() override {}
  void BeginDoc() override {}
  void EndDoc() override {}
  // Keeps ASEP, then calls the own new-page event when it is assigned.
  void NewPage(TObject* ASEP) override;
  void Refresh() override {}
  bool Aborted() override { return false; }
  int32_t Copies() override { return 0; }
  int32_t _Count() override { return 0; }
  TStringList* Fonts() override { return nullptr; }
  bool Printing() override { return true; }
  void* Handle() override { return nullptr; }

  // The printer's own new-page event (the inherited one stays unused).
  TNotifyEvent FPDFNewPage;
};

// The warning an export records in the document's error collector for
// what the PDF engine did differently from what was asked (a font whose
// licence forbids embedding it: not embedded, or under PDF/A-1 replaced).
inline constexpr int32_t QELPdfWarnExport = 3630;

class TQELWritePDF : public TObject {
 public:
  // A PDF document without outlines, PDF/A-1 or encryption. AFontProvider
  // nil: the engine's default (the platform's installed fonts).
  explicit TQELWritePDF(TObject* AOwner = nullptr, std::shared_ptr<TPdfFontProvider> AFontProvider = nullptr);
  // PDF/A-1 as APDFA; RC4 128-bit encryption when either password is not
  // empty (the open password is the user password, the permissions password
  // the owner password). Raises EPdfInvalidOperation "PDF/A-1 not allowed
  // when encryption is enabled" for both, and "TPdfEncryptionRC4MD5 expect a
  // non void owner password" for an open password without a permissions
  // password.
  TQELWritePDF(TObject* AOwner, bool APDFA, const std::u16string& AOpenPassword,
               const std::u16string& APermissionsPassword, TQELPdfEncryptionPermissions APermissions,
               std::shared_ptr<TPdfFontProvider> AFontProvider = nullptr);
  ~TQELWritePDF() override;
  TQELWritePDF(const TQELWritePDF&) = delete;
  TQELWritePDF& operator=(const TQELWritePDF&) = delete;

  TQELLogDocEditor* GetDocument() const { return FDoc; }
  // Borrowed: the document to export; set before saving.
  void SetDocument(TQELLogDocEditor* AValue) { FDoc = AValue; }

  // Writes the file through a temporary file in the same folder, renamed
  // over AFilename once complete; on failure the temporary file is removed
  // and an existing AFilename is left as it was. Raises what the export
  // raises, or EFCreateError / EWriteError of the file system.
  void SaveToFile(const std::u16string& AFilename);
  // The export (see the file comment). Raises EPdfInvalidOperation without
  // a document, or while another export runs in the process; the engine's
  // exceptions propagate after everything is put back. The engine's
  // warnings (TPdfDocument::GetWarnings) reach the document's error
  // collector as warnings QELPdfWarnExport once the file is written.
  void SaveToStream(TStream& AStream);
  // Handler of the printer's new-page event: the next PDF page.
  void NewPage(TObject* ASender);
  // Stores every bitmap picture of the document's picture store and of its
  // picture bullets as an image XObject and names it in the picture's
  // FTempName.
  void SavePictures();
  // After painting: links still waiting for a bookmark whose name the
  // document knows in another case jump to that bookmark. Every bookmark
  // painted is a named destination already (the device makes them as it
  // paints); links whose bookmark was never painted are left out of the
  // file when it is written, with a warning.
  void SaveBookmarks();
  // Stores the bitmap of every picture run of the document (every
  // paragraph, tables included) as an image XObject and names it in the
  // bitmap's FTempName, so that the row painter's picture runs are drawn.
  void SavePicturesInCharRuns();

  TPdfDocument* GetPDF() const { return FPDF.get(); }
  TQELGDIPDF* GetGDI() const { return FGDI.get(); }
  TQELPrinterPDF* GetPrinter() const { return FPrinter.get(); }
  int32_t GetCurrPage() const { return FCurrPage; }

  // True while an export holds G_QELPrinter.
  static bool ExportRunning();

 private:
  void Init(TObject* AOwner);
  // The main section's page size in whole points.
  void PageSize(int32_t& AWidth, int32_t& AHeight) const;
  // One picture of SavePictures (of the picture store or a picture bullet).
  void SavePicture(TQELPicture* APicture);

  TQELLogDocEditor* FDoc = nullptr;  // borrowed
  std::unique_ptr<TPdfDocument> FPDF;
  TPdfCanvas* FCanvas = nullptr;     // FPDF's
  std::unique_ptr<TQELGDIPDF> FGDI;
  int32_t FCurrPage = 0;
  std::unique_ptr<TQELPrinterPDF> FPrinter;
  // The print component: lays the document out on the PDF device and
  // paints its pages there (its device-printing road).
  std::unique_ptr<TQELPrintVcl> FQELPrint;
};

class TQELGDI;

// Pictures of the pages a PDF export of ADocument shows: the document is
// laid out exactly as the export lays it out (on the PDF device's measures,
// 72 points an inch, with half the main section's bottom margin), and pages
// AFirstPage .. ALastPage of that layout (0-based, clamped) are painted,
// each alone at the surface's origin, on AGDI at AGDI's own resolution
// through a TQELGDIScaled; APagePainted runs after each page, where the
// caller takes its pixels and readies the surface for the next. So a PNG
// page and the PDF page of the same number show the same lines. AGDI must
// be printing (on a surface of QELPrintPageSize at its resolution). Answers
// the number of pages of the layout. The bottom margin is put back, also
// when painting raises; the document is left dirty, so the screen lays it
// out again at its own resolution. Raises QELException when AGDI is not
// printing, EPdfInvalidOperation for a document without a section.
int32_t QELPrintPagesAsPDF(TQELLogDocEditor* ADocument, TQELGDI* AGDI, const TQELPagePaintedEvent& APagePainted,
                           int32_t AFirstPage = 0, int32_t ALastPage = 2147483647,
                           std::shared_ptr<TPdfFontProvider> AFontProvider = nullptr);
