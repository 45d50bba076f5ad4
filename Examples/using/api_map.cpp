// api_map IN.docx OUTDIR
// One function for each row of the README's table "Finding the API": each
// shows the includes and calls of its task and is run once on IN.docx.
#include <cstdio>
#include <memory>
#include <string>

#include "PDF/QELWritePDF.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELPlatform_Linux.h"

// Load, convert and save: the format comes from the extension.
void Convert(const std::u16string& AIn, const std::u16string& AOut) {
  TVerso verso(nullptr);
  verso.LoadFromFile(AIn);
  verso.SaveToFile(AOut);  // .docx .rtf .html .txt .pdf
}

// Walk the body (paragraphs and tables) and change it.
int WalkAndChange(TVerso& AVerso) {
  TQELLogDocEditor* doc = AVerso.Editor();
  TQELLogParas* body = doc->GetLogParas();
  int paragraphs = 0;
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* para = dynamic_cast<TQELLogPara*>(body->GetItems(i))) {
      ++paragraphs;
      if (para->GetText().empty()) para->AppendPlainText(u"(empty)");
    }
  doc->AppendPara(u"The end");
  return paragraphs;
}

// Find and replace whole words, case as typed.
int Replace(TVerso& AVerso, const std::u16string& AFind, const std::u16string& AReplace) {
  TQELFindReplaceText find(AVerso.Editor());
  find.SetOptWholeWordsOnly(true);
  find.SetOptMatchCase(true);
  find.BeginReplaceUI(AFind, AReplace);
  return int(find.ReplaceAll());
}

// Evaluate a spreadsheet formula (without its "=").
std::u16string Evaluate(const std::u16string& AFormula) {
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  PXLSPtgs code;
  int32_t size = 0;
  if (!XLSEncodeFormula(&manager, AFormula, code, size, true)) return u"not a formula";
  TXLSFormulaEvaluator evaluator(&manager);
  return evaluator.EvaluateStr(0, 0, 0, code.get(), size);
}

// A barcode in a paragraph (drawn by every writer and device).
void AddBarcode(TVerso& AVerso, const std::u16string& AText) {
  TQELLogDocEditor* doc = AVerso.Editor();
  auto barcode = std::make_unique<TQELGraphicBarcode>(doc->GetPictures()->AddIfNotHas(u"Barcode144x72", 144, 72),
                                                      abctQR);
  barcode->SetText(AText);
  barcode->SetWidth(72);  // points
  barcode->SetHeight(72);
  barcode->FWrap = agowInLine;
  doc->AppendPara(u"")->GetCharRuns()->AddGraphic(std::move(barcode));
}

// PDF/A, and a PDF that asks for a password to open.
void SavePdfs(TVerso& AVerso, const std::u16string& AOutDir) {
  AVerso.SaveToFilePDF(AOutDir + u"pdfa.pdf", true, u"", u"", 0);
  AVerso.SaveToFilePDF(AOutDir + u"locked.pdf", false, u"open sesame", u"owner secret",
                       QELPdfPermission(aepPrinting));
}

// The pages as PNG pictures: the PDF's layout painted on a bitmap.
int SavePngPages(TVerso& AVerso, const std::string& AOutDir) {
  std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(object.get());
  if (!gdi) return 0;
  int32_t width = 0, height = 0;
  QELPrintPageSize(AVerso.Editor(), 96, 96, width, height);
  TQELLinuxDC page(width, height, 96, 96);
  page.FillRect({0, 0, width, height}, 0xFFFFFF);
  gdi->BeginPrint(&page);
  const int32_t pages = QELPrintPagesAsPDF(AVerso.Editor(), gdi, [&](int32_t APage, int32_t) {
    page.SaveToPNG(AOutDir + "page-" + std::to_string(APage + 1) + ".png");
    page.FillRect({0, 0, width, height}, 0xFFFFFF);
  });
  gdi->EndPrint();
  return pages;
}

// The editor control: load, type as the keyboard does, save. On screen it
// sits in a form of the X11 host (Examples/qelwriter); here in a headless one.
void Edit(const std::u16string& AIn, const std::u16string& AOut) {
  TQELLinuxControl form;
  form.SetBounds(0, 0, 800, 600);
  TQELWriter writer(&form);
  writer.SetParent(&form);
  writer.SetBounds(0, 0, 800, 600);
  writer.SetFocus();
  writer.LoadFromFile(AIn);
  for (char16_t c : std::u16string(u"Typed. ")) writer.HandleChar(c);
  writer.SaveToFile(AOut);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::u16string in = U16(argv[1]);
  const std::u16string out = U16(argv[2]) + u"/";
  QELInstallLinuxBackend();
  try {
    Convert(in, out + u"converted.pdf");
    TVerso verso(nullptr);
    verso.LoadFromFile(in);
    std::printf("paragraphs: %d\n", WalkAndChange(verso));
    std::printf("replaced: %d\n", Replace(verso, u"pabst", u"tea"));
    std::printf("formula: %s\n", U8(Evaluate(u"SUM(1,2)*2")).c_str());
    AddBarcode(verso, u"https://example.org");
    SavePdfs(verso, out);
    std::printf("png pages: %d\n", SavePngPages(verso, U8(out)));
    Edit(in, out + u"edited.docx");
    std::printf("done\n");
  } catch (const QELException& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  QELRemoveLinuxBackend();
  return 0;
}
