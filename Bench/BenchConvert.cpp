// The README's main command as a program: `qelconvert IN.docx OUT.pdf` (the
// document component reading the DOCX and writing the PDF) against
// `soffice --headless --convert-to pdf` on the same generated 100- and
// 300-page files in the same run.
//
//   bench_convert [--soffice=PROGRAM] [--qelconvert=PROGRAM] [--runs=N]
//
// Each file is converted N times (default 3) by both programs, file to file,
// keeping the best wall time and the highest peak resident memory of each.
// LibreOffice runs on a profile of its own in the scratch folder; its first
// start (which makes the profile) is timed apart and not counted. qelconvert
// is by default the one of this build tree,
// <build>/Examples/qelconvert/qelconvert beside <build>/Bench/bench_convert.
//
// Printed with the aims: at 100 pages qelconvert's wall time at most a
// twentieth of LibreOffice's and its peak memory at most a fifth; qelconvert
// at 300 pages at most 3.3 times its time at 100 pages.
//
// Then, on the 100-page file, processor time in interleaved rounds (N, at
// least 3, the side going first alternating), a ratio per round: to PDF,
// qelconvert's against soffice's; to page pictures, `qelconvert IN.docx
// DIR/p.png` (one PNG a page at 96 dpi) against soffice's PDF plus
// `pdftoppm -r 96 -png` of it. The medians with their ranges are printed;
// aims: to PDF at most 0.03, the pictures at most 0.035. The exit status is 1 when an aim is
// missed or a conversion fails.
//
// The files are made by Tools/gen_bench_docx.py (python3) in a fresh folder
// below /tmp, removed at the end.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "BenchSupport.h"

namespace {

struct TBcSide {
  double Seconds = 1e300;  // best wall time
  int64_t PeakBytes = 0;   // highest peak resident memory
  int64_t PdfBytes = 0;    // size of the last PDF written
  bool Ok = true;
};

int64_t BcFileSize(const std::string& AFile)
{
  std::error_code ec;
  const auto size = std::filesystem::file_size(AFile, ec);
  return ec ? 0 : int64_t(size);
}

// One measured run folded into ASide; APdf is the file the run must leave.
void BcFold(TBcSide& ASide, const qelbench::TRunCost& ACost, const std::string& APdf)
{
  const int64_t bytes = BcFileSize(APdf);
  if (ACost.Status != 0 || bytes == 0) {
    ASide.Ok = false;
    return;
  }
  ASide.Seconds = std::min(ASide.Seconds, ACost.Seconds);
  ASide.PeakBytes = std::max(ASide.PeakBytes, ACost.PeakBytes);
  ASide.PdfBytes = bytes;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return qelbench::MeasureMain(argc, argv);
  std::string soffice = "soffice", qelconvert = qelbench::QelconvertBesideBench(), runsText = "3";
  qelbench::TakeOptions(argc, argv, {{"--soffice=", &soffice}, {"--qelconvert=", &qelconvert}, {"--runs=", &runsText}});
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_convert [--soffice=PROGRAM] [--qelconvert=PROGRAM] [--runs=N]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(runsText.c_str()));
  if (access(qelconvert.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_convert: %s is missing: build the qelconvert target first\n", qelconvert.c_str());
    return 1;
  }
  qelbench::TScratchDir dir("bench_convert");
  const std::string base = dir.Path(), cost = base + "/cost";
  if (!dir.Ok()) return 1;

  const int kPages[] = {100, 300};
  std::vector<std::string> docx;
  const std::string maker = std::string(QEL_SOURCE_DIR) + "/Tools/gen_bench_docx.py";
  for (int pages : kPages) {
    docx.push_back(base + "/pages" + std::to_string(pages) + ".docx");
    if (qelbench::RunMeasured({"python3", maker, docx.back(), std::to_string(pages)}, cost).Status != 0) {
      std::fprintf(stderr, "bench_convert: could not make the DOCX files (needs python3) in %s\n", base.c_str());
      return 1;
    }
  }

  const std::string profile = "-env:UserInstallation=file://" + base + "/lo-profile";
  auto office = [&](size_t AIndex) {
    return qelbench::RunMeasured(
        {soffice, profile, "--headless", "--convert-to", "pdf", "--outdir", base + "/lo", docx[AIndex]}, cost);
  };
  const qelbench::TRunCost first = office(0);
  if (first.Status != 0) {
    std::fprintf(stderr, "bench_convert: %s failed (Debian package libreoffice-writer)\n", soffice.c_str());
    return 1;
  }

  std::vector<TBcSide> ours(2), lo(2);
  for (size_t i = 0; i < 2; ++i)
    for (int run = 0; run < runs; ++run) {
      const std::string ourPdf = base + "/ours" + std::to_string(kPages[i]) + ".pdf";
      const std::string loPdf = base + "/lo/pages" + std::to_string(kPages[i]) + ".pdf";
      std::filesystem::remove(ourPdf);
      std::filesystem::remove(loPdf);
      BcFold(ours[i], qelbench::RunMeasured({qelconvert, docx[i], ourPdf}, cost), ourPdf);
      BcFold(lo[i], office(i), loPdf);
    }
  for (size_t i = 0; i < 2; ++i)
    if (!ours[i].Ok || !lo[i].Ok) {
      std::fprintf(stderr, "bench_convert: a conversion of %d pages failed (qelconvert %s, soffice %s)\n", kPages[i],
                   ours[i].Ok ? "ok" : "FAILED", lo[i].Ok ? "ok" : "FAILED");
      return 1;
    }

  const double mib = 1048576.0;
  std::printf("DOCX to PDF, qelconvert against soffice --headless --convert-to pdf (best wall time of %d,\n"
              "highest peak resident memory); LibreOffice's first start took %.0f ms and is not counted:\n",
              runs, first.Seconds * 1000);
  std::printf("%6s %10s %9s %9s %10s %9s %9s %9s %9s\n", "pages", "qelconv ms", "lo ms", "us/lo", "qelconv MiB",
              "lo MiB", "us/lo", "ours KiB", "lo KiB");
  for (size_t i = 0; i < 2; ++i)
    std::printf("%6d %10.1f %9.1f %9.3f %10.1f %9.1f %9.3f %9.0f %9.0f\n", kPages[i], ours[i].Seconds * 1000,
                lo[i].Seconds * 1000, ours[i].Seconds / lo[i].Seconds, double(ours[i].PeakBytes) / mib,
                double(lo[i].PeakBytes) / mib, double(ours[i].PeakBytes) / double(std::max<int64_t>(1, lo[i].PeakBytes)),
                double(ours[i].PdfBytes) / 1024, double(lo[i].PdfBytes) / 1024);
  const double timeShare = ours[0].Seconds / lo[0].Seconds;
  const double peakShare = double(ours[0].PeakBytes) / double(std::max<int64_t>(1, lo[0].PeakBytes));
  const double growth = ours[1].Seconds / ours[0].Seconds;
  std::printf("100 pages: qelconvert's wall time over LibreOffice's %.3f (aim: at most 0.05 = 1/20), "
              "peak memory %.3f (aim: at most 0.2 = 1/5)\n",
              timeShare, peakShare);
  std::printf("qelconvert, 300 pages over 100 pages: %.2f (aim: at most 3.3)\n", growth);

  // Processor time, interleaved: to PDF, and to page pictures at 96 dpi.
  const std::string loPdf = base + "/lo/pages100.pdf", ourPdf = base + "/ours-cpu.pdf";
  const std::string ourPng = base + "/ours-png", loPng = base + "/lo-png";
  std::vector<double> pdfRatios, pngRatios;
  bool cpuOk = true;
  for (int round = 0; round < std::max(3, runs); ++round) {
    double ourPdfCpu = 0, ourPngCpu = 0, loPdfCpu = 0, loPngCpu = 0;
    auto ourSide = [&] {
      std::filesystem::remove_all(ourPng);
      std::filesystem::create_directories(ourPng);
      const qelbench::TRunCost pdf = qelbench::RunMeasured({qelconvert, docx[0], ourPdf}, cost);
      const qelbench::TRunCost png = qelbench::RunMeasured({qelconvert, docx[0], ourPng + "/p.png"}, cost);
      cpuOk = cpuOk && pdf.Status == 0 && png.Status == 0;
      ourPdfCpu = pdf.CpuSeconds;
      ourPngCpu = png.CpuSeconds;
    };
    auto theirSide = [&] {
      std::filesystem::remove(loPdf);
      std::filesystem::remove_all(loPng);
      std::filesystem::create_directories(loPng);
      const qelbench::TRunCost pdf = office(0);
      const qelbench::TRunCost png = qelbench::RunMeasured({"pdftoppm", "-r", "96", "-png", loPdf, loPng + "/p"}, cost);
      cpuOk = cpuOk && pdf.Status == 0 && png.Status == 0;
      loPdfCpu = pdf.CpuSeconds;
      loPngCpu = png.CpuSeconds;
    };
    if (round % 2 == 0) {
      ourSide();
      theirSide();
    } else {
      theirSide();
      ourSide();
    }
    if (loPdfCpu > 0) pdfRatios.push_back(ourPdfCpu / loPdfCpu);
    if (loPdfCpu + loPngCpu > 0) pngRatios.push_back(ourPngCpu / (loPdfCpu + loPngCpu));
  }
  if (!cpuOk || pdfRatios.empty() || pngRatios.empty()) {
    std::fprintf(stderr, "bench_convert: a conversion of the processor-time rounds failed (pdftoppm: Debian package "
                         "poppler-utils)\n");
    return 1;
  }
  auto summary = [](std::vector<double> AValues) {
    std::sort(AValues.begin(), AValues.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.4f (range %.4f-%.4f, %zu rounds)", AValues[AValues.size() / 2],
                  AValues.front(), AValues.back(), AValues.size());
    return std::string(text);
  };
  std::printf("100 pages, processor time, interleaved: to PDF qelconvert over soffice %s (aim: at most 0.03)\n",
              summary(pdfRatios).c_str());
  std::printf("100 pages to PNG pages at 96 dpi: qelconvert over soffice to PDF plus pdftoppm -r 96 -png %s "
              "(aim: at most 0.035)\n",
              summary(pngRatios).c_str());
  std::sort(pngRatios.begin(), pngRatios.end());
  std::sort(pdfRatios.begin(), pdfRatios.end());
  const bool ok = timeShare <= 0.05 && peakShare <= 0.2 && growth <= 3.3 && pngRatios[pngRatios.size() / 2] <= 0.035 &&
                  pdfRatios[pdfRatios.size() / 2] <= 0.03;
  std::printf("aims met: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
