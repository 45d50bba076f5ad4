// What the macOS package shows on a form, judged as an image: the preview
// of a page, written as PNG, has the dark-pixel row profile of the Linux
// back end's picture of the same page (and not that of its mirror, which an
// upside-down port would give); barcodes drawn by DrawF on a control's
// device and written with the form decode with zbarimg.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/FmxShim/FmxControls.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/macos/QELComponentFMX.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

using qelfmxtest::TFmxPackageScope;

// A Letter page (612 x 792 points) whose ink is all in its upper half,
// unevenly spread: a large heading, a short paragraph, a gap, two lines.
const char* const kPiRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
    "\\f0\\fs72 Row profile heading\\par"
    "\\fs24 A first short paragraph of ordinary text that runs over one line and a bit onto a second line.\\par"
    "\\par\\par\\par"
    "\\fs32 Dense block one two three four five six\\par Dense block seven eight nine ten\\par}";

void PiLoad(TVersoFmx& AVerso)
{
  TMemoryStream stream;
  stream.WriteString(kPiRtf);
  stream.SetPosition(0);
  AVerso.LoadFromStream(stream, aftRTF);
}

// Dark pixels (luma below half) per row of the PNG, counted in columns
// AFromCol .. AToCol - 1 (all when AToCol is 0); empty when the file is no
// readable PNG.
std::vector<double> PiRowProfile(const std::string& APng, int AFromCol, int AToCol)
{
  std::vector<double> profile;
  cairo_surface_t* s = cairo_image_surface_create_from_png(APng.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int from = std::clamp(AFromCol, 0, w), to = AToCol > 0 ? std::min(AToCol, w) : w;
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const bool rgb24 = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      int dark = 0;
      for (int x = from; x < to; ++x) {
        const uint32_t p = row[x];
        const unsigned a = rgb24 ? 255 : p >> 24;
        // Premultiplied over white paper.
        const double r = ((p >> 16) & 0xFF) + (255.0 - a), g = ((p >> 8) & 0xFF) + (255.0 - a),
                     b = (p & 0xFF) + (255.0 - a);
        if (0.299 * r + 0.587 * g + 0.114 * b < 128) ++dark;
      }
      profile.push_back(dark);
    }
  }
  cairo_surface_destroy(s);
  return profile;
}

// Pearson correlation of AScreen[i + AShift] with APage[i] over the rows
// of APage (rows outside AScreen count as empty).
double PiCorrelation(const std::vector<double>& AScreen, const std::vector<double>& APage, int AShift)
{
  const size_t n = APage.size();
  if (n < 2) return 0;
  auto screen = [&](size_t i) {
    const long at = long(i) + AShift;
    return at >= 0 && size_t(at) < AScreen.size() ? AScreen[size_t(at)] : 0.0;
  };
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += screen(i);
    mb += APage[i];
  }
  ma /= double(n);
  mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (screen(i) - ma) * (APage[i] - mb);
    saa += (screen(i) - ma) * (screen(i) - ma);
    sbb += (APage[i] - mb) * (APage[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The best correlation over the page's possible places on the screen (the
// preview draws the page below a small border).
double PiBestCorrelation(const std::vector<double>& AScreen, const std::vector<double>& APage)
{
  double best = -1;
  for (int shift = 0; shift <= 40; ++shift) best = std::max(best, PiCorrelation(AScreen, APage, shift));
  return best;
}

// The page as the Linux back end pictures it: its printer writing PNG pages
// at 72 pixels per inch (one pixel a point, as on the macOS side), on the
// paper of the document's section. APageHeight: that paper's height in
// points.
std::string PiLinuxPage(const std::string& ADir, double& APageHeight)
{
  TVersoFmx verso(nullptr);
  PiLoad(verso);
  APageHeight = verso.Editor()->GetSEP()->GetPageHeight();
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPNG);
  printer.SetPixelsPerInch(72);
  printer.SetFileName(U16(ADir + "/linux-page.png"));
  TQELPrinter* saved = G_QELPrinter;
  G_QELPrinter = &printer;
  TQELPrintVcl print;
  print.SetDocument(verso.Editor());
  try {
    print.Print();
  } catch (...) {
    G_QELPrinter = saved;
    throw;
  }
  G_QELPrinter = saved;
  // The printer removes its files when it goes: keep a copy.
  const std::string kept = ADir + "/linux-page-kept.png";
  qeltest::WriteFile(kept, qeltest::ReadFile(U8(printer.PageFileName(1))));
  return kept;
}

TEST(PreviewFmxImage, TheFormPngHasTheRowProfileOfTheLinuxPageNotOfItsMirror)
{
  const std::string dir = qeltest::TempDir();
  double pageHeight = 0;
  const std::string linuxPng = PiLinuxPage(dir, pageHeight);
  const std::vector<double> lin = PiRowProfile(linuxPng, 0, 0);
  ASSERT_EQ(double(lin.size()), std::nearbyint(pageHeight)) << "the section's page at 72 pixels per inch";

  const std::string form = dir + "/form.png";
  {
    TFmxPackageScope scope;
    TVersoFmx verso(nullptr);
    PiLoad(verso);
    Fmx::TForm f(nullptr);
    f.SetClientSize(640, 820);
    auto* preview = new TQELPreviewFmx(&f);
    preview->SetParent(&f);
    preview->SetBounds(0, 0, 640, 820);
    preview->SetDocument(verso.Editor());
    f.Show();
    ASSERT_TRUE(f.SaveToPNG(form));
  }
  // The columns inside the page's frame (the preview puts the page a
  // little right of the form's left edge; the scroll bar is further right).
  const std::vector<double> mac = PiRowProfile(form, 40, 590);
  ASSERT_EQ(mac.size(), 820u);
  const std::vector<double> mirror(lin.rbegin(), lin.rend());
  const double same = PiBestCorrelation(mac, lin), flipped = PiBestCorrelation(mac, mirror);
  EXPECT_GT(same, 0.9) << "mirror " << flipped;
  EXPECT_LT(flipped, 0.2) << "same " << same;
}

TEST(PreviewFmxImage, BarcodesDrawnByDrawFDecodeFromTheFormPng)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  struct Case {
    TQELBarcodeType Type;
    const char16_t* Text;
    const char* Decoded;  // as zbarimg prints it
  } const cases[] = {
      {abctEAN13, u"400638133393", "4006381333931"},  // the check digit added
      {abct128B, u"Fmx form 128", "Fmx form 128"},
  };
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TFmxPackageScope scope;
    TQELPictures pictures;
    Fmx::TForm f(nullptr);
    f.SetClientSize(420, 220);
    auto* control = new TQELControlFmx(&f);
    control->SetParent(&f);
    control->SetBounds(0, 0, 420, 220);
    TQELGDI* gdi = control->GetGDI();
    ASSERT_NE(gdi, nullptr);
    gdi->SetSize(420, 220);  // a plain control keeps its device's size
    gdi->SetBrushColor(0xFFFFFF);
    gdi->SetPenColor(0xFFFFFF);
    gdi->Rectangle(0, 0, 420, 220);
    TQELGraphicBarcode barcode(pictures.AddIfNotHas(u"FmxFormBarcode" + U16(std::to_string(n)), 300, 120), c.Type);
    barcode.SetText(c.Text);
    barcode.SetWidth(300);
    barcode.SetHeight(120);
    gdi->DrawF(60, 50, &barcode);
    f.Show();
    const std::string png = dir + "/form-barcode-" + std::to_string(n++) + ".png";
    ASSERT_TRUE(f.SaveToPNG(png));
    const qeltest::ProgramResult r = qeltest::RunProgram({"zbarimg", "--raw", "-q", png});
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, c.Decoded) << r.Describe();
  }
}

}  // namespace
