// Printing documents to PDF through the macOS package (its document
// component, print component and toolkit printer on the Core Graphics
// stand-in) against the Linux back end (the same document component's
// readers, its print component on its PDF printer) in the same run.
//
//   bench_fmx [--runs=N] [--files=A,B,...]
//
// Each file is converted N times (default 3) on each side, as separate
// programs (this one run again as `bench_fmx --print mac|linux IN OUT`),
// alternating the sides; the best wall time and the highest peak resident
// memory of each side are kept. Both sides print on the document's page
// size. The table gives the figures and the ratios macOS over Linux, with
// the aim of at most 1.5 for both; the exit status is 1 when an aim is
// missed or a conversion fails.
//
// The default files are the permissively licensed documents of Tests/data
// that the macOS package's print test compares with the Linux back end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/macos/QELPlatform_Mac.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"

namespace {

const char* const kBfFiles[] = {
    "corpus/docx/oxpt-HC031-Complicated-Document.docx",
    "corpus-extra/docx/tika-testWORD_2006ml.docx",
    "corpus/rtf/tika-testRTFVarious.rtf",
    "corpus/odt/odfdo-collection2.odt",
    "docx/libreoffice-lists-source.html",
    "doc/poi-simple-table.doc",
    "corpus/txt/tika-testTXT_win-1252.txt",
};
constexpr double kBfAim = 1.5;

// The macOS package: started, the file printed on the toolkit printer at
// the document's page size, finished.
int BfPrintMac(const std::string& AIn, const std::string& AOut)
{
  Initialize();
  int rc = 0;
  try {
    TVersoFmx verso(nullptr);
    verso.LoadFromFile(U16(AIn));
    const TQELSEP* sep = verso.Editor()->GetSEP();
    Fmx::Printer().SetFileName(AOut);
    Fmx::Printer().SetPaperSize(sep->GetPageWidth(), sep->GetPageHeight());
    TQELPrintFmx print(nullptr);
    print.SetDocument(verso.Editor());
    print.Print();
  } catch (const QELException& e) {
    std::fprintf(stderr, "bench_fmx: %s\n", U8(e.Message()).c_str());
    rc = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fmx: %s\n", e.what());
    rc = 1;
  }
  Finalize();
  return rc;
}

// The Linux back end: the file printed by its print component on its PDF
// printer, the paper being the document's page size.
void BfPrintLinux(const std::string& AIn, const std::string& AOut)
{
  TVersoFmx verso(nullptr);
  verso.LoadFromFile(U16(AIn));
  const TQELSEP* sep = verso.Editor()->GetSEP();
  const double w = sep->GetPageWidth() / 72.0 * 25.4, h = sep->GetPageHeight() / 72.0 * 25.4;
  QELPrinterPaperSize = [w, h](double& AWidth, double& AHeight) {
    AWidth = w;
    AHeight = h;
    return true;
  };
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(U16(AOut));
  G_QELPrinter = &printer;
  TQELPrintVcl print;
  print.SetDocument(verso.Editor());
  print.Print();
  G_QELPrinter = nullptr;
}

struct TBfRow {
  std::string File;
  double Mac = 1e300, Linux = 1e300;  // best seconds
  int64_t MacPeak = 0, LinuxPeak = 0;
  bool Failed = false;
};

std::vector<std::string> BfSplit(const std::string& AList)
{
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= AList.size()) {
    const size_t comma = AList.find(',', from);
    const std::string item = AList.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!item.empty()) out.push_back(item);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--print") == 0) {
    if (std::strcmp(argv[2], "mac") == 0) return BfPrintMac(argv[3], argv[4]);
    return qelbench::RunAsProgram("bench_fmx", [&] { BfPrintLinux(argv[3], argv[4]); });
  }
  std::string runs = "3", files;
  qelbench::TakeOptions(argc, argv, {{"--runs=", &runs}, {"--files=", &files}});
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_fmx [--runs=N] [--files=A,B,...]\n");
    return 2;
  }
  const int n = std::max(1, std::atoi(runs.c_str()));
  std::vector<std::string> inputs = BfSplit(files);
  if (inputs.empty())
    for (const char* f : kBfFiles) inputs.push_back(std::string(QEL_TEST_DATA_DIR) + "/" + f);
  qelbench::TScratchDir dir("bench_fmx");
  if (!dir.Ok()) {
    std::fprintf(stderr, "bench_fmx: no scratch folder below /tmp\n");
    return 1;
  }
  const std::string cost = dir.Path() + "/cost";
  std::vector<TBfRow> rows;
  for (const std::string& in : inputs) {
    TBfRow row;
    row.File = in.substr(in.find_last_of('/') + 1);
    for (int i = 0; i < n; ++i) {
      const qelbench::TRunCost mac =
          qelbench::RunMeasured({"/proc/self/exe", "--print", "mac", in, dir.Path() + "/mac.pdf"}, cost);
      const qelbench::TRunCost lin =
          qelbench::RunMeasured({"/proc/self/exe", "--print", "linux", in, dir.Path() + "/linux.pdf"}, cost);
      if (mac.Status != 0 || lin.Status != 0) {
        std::fprintf(stderr, "bench_fmx: %s failed (macOS %d, Linux %d)\n", in.c_str(), mac.Status, lin.Status);
        row.Failed = true;
        break;
      }
      row.Mac = std::min(row.Mac, mac.Seconds);
      row.Linux = std::min(row.Linux, lin.Seconds);
      row.MacPeak = std::max(row.MacPeak, mac.PeakBytes);
      row.LinuxPeak = std::max(row.LinuxPeak, lin.PeakBytes);
    }
    rows.push_back(row);
  }
  std::printf("Printing to PDF, separate programs (best time of %d, highest peak resident memory)\n", n);
  std::printf("%-42s %9s %9s %7s %9s %9s %7s\n", "file", "mac ms", "linux ms", "ratio", "mac MiB", "linux MiB",
              "ratio");
  bool ok = true;
  double worstTime = 0, worstPeak = 0;
  for (const TBfRow& r : rows) {
    if (r.Failed) {
      std::printf("%-42s failed\n", r.File.c_str());
      ok = false;
      continue;
    }
    const double t = r.Mac / r.Linux, m = double(r.MacPeak) / double(std::max<int64_t>(r.LinuxPeak, 1));
    worstTime = std::max(worstTime, t);
    worstPeak = std::max(worstPeak, m);
    std::printf("%-42s %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f\n", r.File.c_str(), r.Mac * 1000, r.Linux * 1000, t,
                double(r.MacPeak) / 1048576.0, double(r.LinuxPeak) / 1048576.0, m);
  }
  ok = ok && worstTime <= kBfAim && worstPeak <= kBfAim;
  std::printf("highest ratios macOS over Linux: time %.2f, peak memory %.2f (aim: at most %.1f)\n", worstTime,
              worstPeak, kBfAim);
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
