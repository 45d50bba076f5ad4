#include "PDF/QELWritePDF.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "PDF/QELGDI_PDF.h"
#include "PDF/QELPdfEngine.h"
#include "Platform/Emf.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELPreviewVcl.h"

namespace {

// Set while an export holds G_QELPrinter.
std::atomic<bool> GExportRunning{false};

// Page sizes past this many points are refused: the engine writes integer
// media boxes, and no reader shows a page that large.
constexpr double kMaxPagePoints = 14400.0 * 10;

int32_t PagePoints(double AValue)
{
  if (!std::isfinite(AValue) || AValue < 1) return 1;
  if (AValue > kMaxPagePoints) return int32_t(kMaxPagePoints);
  return int32_t(std::nearbyint(AValue));
}

// A metafile picture as a form XObject whose unit square holds the whole
// picture, as an image's does (the device scales both alike); its name, or
// empty when the metafile cannot be read or replayed.
std::string MetafileForm(TPdfDocument& ADoc, const std::string& ABytes)
{
  try {
    const TEmfReader mf(ABytes);
    auto form = std::make_unique<TPdfForm>(&ADoc, mf);
    const double w = std::max(1, mf.GetWidth()), h = std::max(1, mf.GetHeight());
    // Reals are written with two decimals: the matrix is spelt out here.
    char sx[32], sy[32];
    const auto ex = std::to_chars(sx, sx + sizeof sx, 1 / w, std::chars_format::fixed, 8).ptr;
    const auto ey = std::to_chars(sy, sy + sizeof sy, 1 / h, std::chars_format::fixed, 8).ptr;
    form->GetAttributes().AddItem(
        "Matrix", new TPdfRawText("[" + std::string(sx, ex) + " 0 0 " + std::string(sy, ey) + " 0 0]"));
    const std::string name = "QelMeta" + std::to_string(ADoc.GetXObjectList()->ItemCount());
    ADoc.AddXObject(name, form.release());
    return name;
  } catch (const QELException&) {
    return "";
  }
}

// The size in whole points of the first page of ADoc: the section the body
// begins in (A4 without one).
void FirstPagePoints(TQELLogDocEditor* ADoc, int32_t& AWidth, int32_t& AHeight)
{
  const TQELSEP* s = ADoc ? QELFirstSection(ADoc) : nullptr;
  AWidth = PagePoints(s ? s->GetPageWidth() : 595);
  AHeight = PagePoints(s ? s->GetPageHeight() : 842);
}

// An export is laid out with half the main section's bottom margin: set
// for the life of this object, the stored value (which may mean "from the
// master") put back afterwards. The document's pages are told the margin
// the section has, which graphics placed in the bottom margin area keep.
class TPdfHalfBottomMargin {
 public:
  TPdfHalfBottomMargin(TQELSEP* ASEP, TQELPhyPages* APages) : FSEP(ASEP), FPages(APages), FStored(ASEP->FMargBottom)
  {
    const double own = FSEP->GetMargBottom();
    FSEP->FMargBottom = own / 2;
    if (FPages) {
      FPages->FKeptMargSEP = FSEP;
      FPages->FKeptMargBottom = own;
    }
  }
  ~TPdfHalfBottomMargin()
  {
    FSEP->FMargBottom = FStored;
    if (FPages) FPages->FKeptMargSEP = nullptr;
  }
  TPdfHalfBottomMargin(const TPdfHalfBottomMargin&) = delete;
  TPdfHalfBottomMargin& operator=(const TPdfHalfBottomMargin&) = delete;

 private:
  TQELSEP* FSEP;
  TQELPhyPages* FPages;
  double FStored;
};

}  // namespace

// ---- TQELPrinterPDF -------------------------------------------------------------------

void TQELPrinterPDF::NewPage(TObject* ASEP)
{
  FSEP = ASEP;
  if (FPDFNewPage) FPDFNewPage(this);
}

// ---- TQELWritePDF ------------------------------------------------------------------------

TQELWritePDF::TQELWritePDF(TObject* AOwner, std::shared_ptr<TPdfFontProvider> AFontProvider)
{
  FPDF = std::make_unique<TPdfDocument>(false, 0, false, nullptr, std::move(AFontProvider));
  Init(AOwner);
}

TQELWritePDF::TQELWritePDF(TObject* AOwner, bool APDFA, const std::u16string& AOpenPassword,
                           const std::u16string& APermissionsPassword, TQELPdfEncryptionPermissions APermissions,
                           std::shared_ptr<TPdfFontProvider> AFontProvider)
{
  std::unique_ptr<TPdfEncryption> encryption;
  if (!AOpenPassword.empty() || !APermissionsPassword.empty())
    encryption = TPdfEncryption::New(elRC4_128, AOpenPassword, APermissionsPassword, APermissions);
  FPDF = std::make_unique<TPdfDocument>(false, 0, APDFA, std::move(encryption), std::move(AFontProvider));
  Init(AOwner);
}

void TQELWritePDF::Init(TObject*)
{
  FCanvas = FPDF->GetCanvas();
  FGDI = std::make_unique<TQELGDIPDF>(FCanvas);
  FGDI->BeginPrint(nullptr);
  FPrinter = std::make_unique<TQELPrinterPDF>();
  FPrinter->FPDFNewPage = [this](TObject* ASender) { NewPage(ASender); };
  FQELPrint = std::make_unique<TQELPrintVcl>();
}

TQELWritePDF::~TQELWritePDF()
{
  // The printer's event refers to this component: detach it first.
  if (FPrinter) FPrinter->FPDFNewPage = nullptr;
  FQELPrint.reset();
  FPrinter.reset();
  FGDI.reset();
  FPDF.reset();
}

bool TQELWritePDF::ExportRunning() { return GExportRunning.load(); }

void TQELWritePDF::PageSize(int32_t& AWidth, int32_t& AHeight) const
{
  // The first page's: the section the body begins in.
  FirstPagePoints(FDoc, AWidth, AHeight);
}

void TQELWritePDF::SaveToFile(const std::u16string& AFilename)
{
  TMemoryStream stream;
  SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  WriteFileAtomic(AFilename, std::string(bytes.begin(), bytes.end()));
}

void TQELWritePDF::SaveToStream(TStream& AStream)
{
  if (!FDoc) throw EPdfInvalidOperation(u"TQELWritePDF: no document to export");
  TQELSEP* s = FDoc->GetSEP();
  if (!s) throw EPdfInvalidOperation(u"TQELWritePDF: the document has no section");
  bool expected = false;
  if (!GExportRunning.compare_exchange_strong(expected, true))
    throw EPdfInvalidOperation(u"Another PDF export is running in this process");

  // Everything changed below is put back on every path, in reverse order;
  // the margin last, when the guard goes.
  std::unique_ptr<TPdfHalfBottomMargin> margin;
  TQELPrinter* keptPrinter = G_QELPrinter;
  bool areaSaved = false;
  auto restore = [&] {
    if (areaSaved) FQELPrint->_RestoreArea();
    margin.reset();
    FDoc->SetDirty(true);
    FDoc->SetRepaint(true);
    if (G_QELPrinter) {
      G_QELPrinter->EndDoc();
      G_QELPrinter->SetOnNewPage(nullptr);
    }
    G_QELPrinter = keptPrinter;
    GExportRunning.store(false);
  };

  try {
    // The whole export is laid out with half the main section's bottom margin.
    margin = std::make_unique<TPdfHalfBottomMargin>(s, FDoc->GetPages());
    FQELPrint->SetDocument(FDoc);
    G_QELPrinter = FPrinter.get();
    FPrinter->BeginDoc();

    int32_t w = 0, h = 0;
    PageSize(w, h);
    FPDF->SetDefaultPageWidth(uint32_t(w));
    FPDF->SetDefaultPageHeight(uint32_t(h));
    TPdfPage* page = FPDF->AddPage();
    page->SetPageWidth(w);
    page->SetPageHeight(h);
    FCanvas->SetPage(page);
    FCurrPage = 0;
    FQELPrint->_SaveArea(w, h, FGDI.get());
    areaSaved = true;
    FGDI->SetSize(w, h);

    SavePictures();
    SavePicturesInCharRuns();
    FQELPrint->Print(FGDI.get());
    SaveBookmarks();

    if (const TQELDocumentProperties* dop = FDoc->GetDocumentProps()) {
      TPdfInfo* info = FPDF->GetInfo();
      if (!dop->FTitle.empty()) info->SetTitle(dop->FTitle);
      if (!dop->FAuthor.empty()) info->SetAuthor(dop->FAuthor);
      if (!dop->FSubject.empty()) info->SetSubject(dop->FSubject);
    }
    FPDF->SaveToStream(AStream, 0);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (TQELErrorManager* errors = FDoc->GetErrors())
    for (const std::u16string& text : FPDF->GetWarnings()) errors->Warning(text, QELPdfWarnExport);
}

void TQELWritePDF::NewPage(TObject* ASEP)
{
  // The new page takes the size of the section it begins (the printer
  // holds the next page's section; ASEP is the printer), else the first
  // page's.
  int32_t w = 0, h = 0;
  PageSize(w, h);
  TObject* next = FPrinter && ASEP == FPrinter.get() ? FPrinter->GetSEP() : ASEP;
  if (const auto* sep = dynamic_cast<const TQELSEP*>(next)) {
    w = PagePoints(sep->GetPageWidth());
    h = PagePoints(sep->GetPageHeight());
  }
  FPDF->SetDefaultPageWidth(uint32_t(w));
  FPDF->SetDefaultPageHeight(uint32_t(h));
  TPdfPage* page = FPDF->AddPage();
  page->SetPageWidth(w);
  page->SetPageHeight(h);
  FCanvas->SetPage(page);
  ++FCurrPage;
  if (FDoc && FDoc->GetSEP()) {
    FQELPrint->_RestoreArea();
    FQELPrint->_SaveArea(w, h, FGDI.get());
    FGDI->SetSize(w, h);
  }
}

void TQELWritePDF::SavePictures()
{
  if (!FDoc) return;
  // The document's pictures and those of its picture bullets.
  const TQELNumberings* numberings = FDoc->GetNumberings();
  for (TQELPictures* pictures : {FDoc->GetPictures(), numberings ? numberings->FPictBullets.get() : nullptr})
    for (int32_t i = 0; pictures && i < pictures->Count(); ++i)
      if (TQELPicture* picture = pictures->GetItems(i)) SavePicture(picture);
}

void TQELWritePDF::SavePicture(TQELPicture* APicture)
{
  TQELPicture* picture = APicture;
  picture->FTempName.clear();
  auto* bmp = dynamic_cast<TQELPictureBMP*>(picture);
  if (picture->FOrigType == aptEMF || picture->FOrigType == aptWMF) {
    // Metafiles are drawn by the metafile player.
    picture->FTempName = U16(MetafileForm(*FPDF, picture->GetOrigData().AsString()));
    return;
  }
  if (!bmp || !picture->IsBitmap() || bmp->GetWidth() <= 0 || bmp->GetHeight() <= 0) return;
  // A JPEG goes into the file as it is, decoded by nobody here, and so
  // does the compressed image data of a plain PNG.
  const TMemoryStream& data = picture->GetOrigData();
  const std::string_view bytes(reinterpret_cast<const char*>(data.Memory()), data.Bytes().size());
  picture->FTempName = U16(FPDF->CreateOrGetJpegImage(bytes));
  if (picture->FTempName.empty()) picture->FTempName = U16(FPDF->CreateOrGetPngImage(bytes));
  if (!picture->FTempName.empty()) return;
  // Others are decoded for this one image and dropped again, unless they
  // were decoded before (shown on a screen). A picture beyond the limit
  // on decoded pixels stops the export with that limit's error.
  const bool decoded = bmp->IsDecoded();
  TQELBitmap* bitmap = bmp->GetBitmap();
  try {
    if (bitmap && bitmap->GetPixWidth() > 0 && bitmap->GetPixHeight() > 0)
      picture->FTempName = U16(FPDF->CreateOrGetImage(bitmap));
  } catch (const QELException&) {
    // An image beyond the limits is left out; the rest of the file stays.
    picture->FTempName.clear();
  }
  if (!decoded) bmp->ReleaseBitmap();
}

void TQELWritePDF::SaveBookmarks()
{
  // Links name bookmarks ignoring case, as the document finds them: a link
  // still waiting for a name the document knows under another spelling
  // jumps to that bookmark where it was painted.
  TQELBookmarks* bookmarks = FDoc ? FDoc->GetBookmarks() : nullptr;
  if (!bookmarks) return;
  for (const std::string& name : FPDF->MissingBookMarks())
    if (const TQELBookmark* bookmark = bookmarks->Find(U16(name))) FPDF->AliasBookMark(name, U8(bookmark->GetName()));
}

void TQELWritePDF::SavePicturesInCharRuns()
{
  if (!FDoc || !FDoc->GetLogParas()) return;
  // Paragraph containers still to visit (the body, then table cells): a
  // list, not recursion, so nesting depth costs no stack.
  std::vector<TQELLogParas*> todo{FDoc->GetLogParas()};
  while (!todo.empty()) {
    TQELLogParas* paras = todo.back();
    todo.pop_back();
    if (!paras) continue;
    for (int32_t i = 0; i < paras->Count(); ++i) {
      TQELLogParaItem* item = paras->GetItems(i);
      if (!item) continue;
      if (item->Type_() == alptPara) {
        auto* para = static_cast<TQELLogPara*>(item);
        for (int32_t r = 0; r < para->Count(); ++r) {
          TQELCharRun* run = para->GetItems(r);
          if (!run || run->Type_() != acrtPicture) continue;
          auto* picture = static_cast<TQELCharRunPicture*>(run);
          TQELBitmap* bitmap = picture->GetBitmap();
          if (!bitmap) continue;
          bitmap->SetTempName(std::u16string());
          if (bitmap->GetPixWidth() <= 0 || bitmap->GetPixHeight() <= 0) continue;
          try {
            // The bitmap was decoded from the run's bytes: a plain PNG's
            // image data go into the file as they are (the same pixels).
            if (const TMemoryStream* data = picture->GetOrigData()) {
              const std::string name = FPDF->CreateOrGetPngImage(
                  std::string_view(reinterpret_cast<const char*>(data->Memory()), data->Bytes().size()));
              if (!name.empty()) {
                bitmap->SetTempName(U16(name));
                continue;
              }
            }
            bitmap->SetTempName(U16(FPDF->CreateOrGetImage(bitmap)));
          } catch (const QELException&) {
            bitmap->SetTempName(std::u16string());
          }
        }
      } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
        for (int32_t r = 0; r < table->Count(); ++r) {
          TQELTableRow* row = table->GetRows(r);
          for (int32_t c = 0; row && c < row->Count(); ++c)
            if (TQELTableCell* cell = row->GetCells(c)) todo.push_back(cell->GetParas());
        }
      }
    }
  }
}

// ---- Pictures of the pages of an export -------------------------------------------------

int32_t QELPrintPagesAsPDF(TQELLogDocEditor* ADocument, TQELGDI* AGDI, const TQELPagePaintedEvent& APagePainted,
                           int32_t AFirstPage, int32_t ALastPage, std::shared_ptr<TPdfFontProvider> AFontProvider)
{
  if (!ADocument || !AGDI) return 0;
  if (!AGDI->FPrinting) throw QELException(u"The drawing device is not printing");
  TQELSEP* s = ADocument->GetSEP();
  if (!s) throw EPdfInvalidOperation(u"TQELWritePDF: the document has no section");
  // The layout is the export's: made on a PDF device over a document that
  // is never written, with the export's page and margin.
  TPdfDocument pdf(false, 0, false, nullptr, std::move(AFontProvider));
  TPdfCanvas* canvas = pdf.GetCanvas();
  TQELGDIPDF measure(canvas);
  measure.BeginPrint(nullptr);
  int32_t w = 0, h = 0;
  FirstPagePoints(ADocument, w, h);
  pdf.SetDefaultPageWidth(uint32_t(w));
  pdf.SetDefaultPageHeight(uint32_t(h));
  TPdfPage* page = pdf.AddPage();
  page->SetPageWidth(w);
  page->SetPageHeight(h);
  canvas->SetPage(page);
  measure.SetSize(w, h);

  TPdfHalfBottomMargin margin(s, ADocument->GetPages());
  TQELPaintDoc painter(&measure);
  painter.FDocument = ADocument;
  TQELArea view;
  painter.FScrArea = &view;
  painter.SaveArea(w, h, &measure);
  // The view is exactly one page: its inclusive width is the page's, so
  // every page lands at the origin (as the export's print does).
  view.SetX2(painter.FArea->GetX2() - 1);
  ADocument->SetDirty(true);
  ADocument->SetRepaint(true);
  int32_t count = 0;
  try {
    {
      TQELPaginatorDoc paginator(ADocument, &measure, painter.FArea.get());
      paginator.Paginate(ADocument, s->GetClientWidth(), true);
    }
    painter.CalcPagesScroll();
    // The pages are painted in the layout's pixels (points), which the
    // scaled device turns into AGDI's.
    TQELGDIScaled scaled(AGDI, measure.PixelsPerInchX(), measure.PixelsPerInchY());
    painter.FGDI = &scaled;
    count = QELPaintEachPage(&painter, APagePainted, AFirstPage, ALastPage);
    painter.FGDI = &measure;
  } catch (...) {
    painter.FGDI = &measure;
    painter.RestoreArea();
    ADocument->SetDirty(true);
    throw;
  }
  painter.RestoreArea();
  ADocument->SetDirty(true);
  return count;
}
