// Mail-merge reports: CreateReport and the DOCX save over 1,000 and 10,000
// orders, and LibreOffice converting the 10,000-order report to PDF
// (`soffice --headless --convert-to pdf`) in the same run.
//
//   bench_report [--soffice=PROGRAM] [--runs=N]
//
// Each size runs N times (default 3) as a program of its own (this one run
// again as `bench_report --report ORDERS OUT.docx`, which prints its own
// time and heap peak), so that the peak resident memory is that size's
// alone; the best time and the highest memory are kept. The template is a
// band over the orders (merge fields, a masked amount, a formula, alternating
// colours) with a group header and footer per customer and a report footer
// with the total. The table gives the figures, the ratios 10,000 over 1,000
// (aim: at most 11 for time and memory) and LibreOffice's conversion time;
// the exit status is 1 when an aim is missed or a run fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCountingHeap.h"
#include "BenchSupport.h"
#include "Platform/DataSet.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"

namespace {

// The template as WordprocessingML: comments declare the bands.
std::string BrDocumentXml() {
  auto para = [](int AComment, const std::string& ARuns) {
    return "<w:p><w:commentRangeStart w:id=\"" + std::to_string(AComment) + "\"/>" + ARuns +
           "<w:commentRangeEnd w:id=\"" + std::to_string(AComment) + "\"/><w:r><w:commentReference w:id=\"" +
           std::to_string(AComment) + "\"/></w:r></w:p>";
  };
  auto text = [](const std::string& AText) {
    return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
  };
  auto field = [](const std::string& AInstr) {
    return "<w:fldSimple w:instr=\" MERGEFIELD " + AInstr + " \"><w:r><w:t>x</w:t></w:r></w:fldSimple>";
  };
  std::string body = "<w:p>" + text("Orders report") + "</w:p>";
  body += para(0, text("Customer ") + field("customer"));
  body += para(1, text("Order ") + field("id") + text(" of ") + field("customer") + text(": ") +
                      field("amount \\* mask:#,##0.00") + text(" doubled ") + field("=amount*2") + text(" line ") +
                      field("=line()"));
  body += para(2, text("Total of ") + field("customer") + text(": ") + field("=Orders.amount|sum") + text(" in ") +
                      field("=Orders.amount|count") + text(" orders"));
  body += para(3, text("Grand total ") + field("=Orders.amount|sum"));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
         "w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>"
         "</w:body></w:document>";
}

std::string BrCommentsXml() {
  const std::vector<std::vector<std::string>> bands = {
      {"-band", "name: ByCustomer", "type: groupheader", "condition: =customer"},
      {"-band", "name: Orders", "dataset: Orders", "colors: (255,255,255)(230,230,230)"},
      {"-band", "name: CustomerEnd", "type: groupfooter"},
      {"-band", "name: End", "type: reportfooter"},
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:comments "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
  for (size_t i = 0; i < bands.size(); ++i) {
    xml += "<w:comment w:id=\"" + std::to_string(i) + "\" w:author=\"b\" w:initials=\"b\">";
    for (const std::string& line : bands[i]) xml += "<w:p><w:r><w:t>" + line + "</w:t></w:r></w:p>";
    xml += "</w:comment>";
  }
  return xml + "</w:comments>";
}

void BrAddEntry(TZipFile& AZip, const std::string& AName, const std::string& AData) {
  TMemoryStream s;
  s.Write(AData.data(), int64_t(AData.size()));
  s.SetPosition(0);
  AZip.Add(s, U16(AName));
}

void BrTemplate(TMemoryStream& AOut) {
  TZipFile zip;
  zip.Open(AOut, zmWrite);
  BrAddEntry(zip, "[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "<Override PartName=\"/word/comments.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/></Types>");
  BrAddEntry(zip, "_rels/.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"word/document.xml\"/></Relationships>");
  BrAddEntry(zip, "word/_rels/document.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId9\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
             "Target=\"comments.xml\"/></Relationships>");
  BrAddEntry(zip, "word/document.xml", BrDocumentXml());
  BrAddEntry(zip, "word/comments.xml", BrCommentsXml());
  zip.Close();
  AOut.SetPosition(0);
}

// One size as a program: the data set and the template are made before
// the clock starts; CreateReport and the save to AOut are timed and their
// heap counted. Prints "seconds heapPeakBytes".
int BrReportMain(int AOrders, const std::string& AOut) {
  return qelbench::RunAsProgram("bench_report", [&] {
    TClientDataSet orders;
    orders.SetName(u"Orders");
    orders.AddFieldDef(u"id", ftInteger);
    orders.AddFieldDef(u"customer", ftString, 40);
    orders.AddFieldDef(u"amount", ftFloat);
    orders.CreateDataSet();
    for (int i = 1; i <= AOrders; ++i) {
      orders.Append();
      orders.FieldByName(u"id")->SetAsInteger(i);
      orders.FieldByName(u"customer")->SetAsString(u"Customer " + IntToStr((i - 1) / 10 + 1));
      orders.FieldByName(u"amount")->SetAsFloat(double(i % 997) * 1.25);
      orders.Post();
    }
    TMemoryStream tmpl;
    BrTemplate(tmpl);
    gCounting = true;
    const auto t0 = std::chrono::steady_clock::now();
    double created = 0;
    {
      TQELReport report;
      report.SetDataSet(&orders);
      report.LoadFromStream(tmpl);
      if (report.GetErrors()->GetErrorCount() > 0) throw QELException(u"template errors");
      report.CreateReport();
      created = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      report.SaveToFile(U16(AOut));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gCounting = false;
    std::printf("%.6f %lld %.6f\n", seconds, static_cast<long long>(gPeak), created);
  });
}

struct TBrFigures {
  double Seconds = 1e300;  // best inner time
  double Create = 1e300;   // of it: loading the template and CreateReport (best)
  int64_t HeapPeak = 0;    // highest heap peak
  int64_t RssPeak = 0;     // highest resident peak
  bool Ok = true;
};

TBrFigures BrMeasure(int AOrders, int ARuns, const std::string& ADir, const std::string& AOut) {
  TBrFigures f;
  for (int r = 0; r < ARuns; ++r) {
    const std::string printed = ADir + "/figures.txt";
    const qelbench::TRunCost cost = qelbench::RunMeasured(
        {"/proc/self/exe", "--report", std::to_string(AOrders), AOut}, ADir + "/cost.txt", printed);
    double seconds = 0, created = 0;
    long long heap = 0;
    FILE* file = std::fopen(printed.c_str(), "r");
    const bool read = file && std::fscanf(file, "%lf %lld %lf", &seconds, &heap, &created) == 3;
    if (file) std::fclose(file);
    if (cost.Status != 0 || !read) {
      f.Ok = false;
      continue;
    }
    f.Seconds = std::min(f.Seconds, seconds);
    f.Create = std::min(f.Create, created);
    f.HeapPeak = std::max<int64_t>(f.HeapPeak, heap);
    f.RssPeak = std::max(f.RssPeak, cost.PeakBytes);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--measure") return qelbench::MeasureMain(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--report") return BrReportMain(std::atoi(argv[2]), argv[3]);
  std::string soffice = "soffice", runsText = "3";
  qelbench::TakeOptions(argc, argv, {{"--soffice=", &soffice}, {"--runs=", &runsText}});
  const int runs = std::max(1, std::atoi(runsText.c_str()));
  qelbench::TScratchDir dir("bench_report");
  if (!dir.Ok()) return 1;
  const std::string small = dir.Path() + "/orders1000.docx", large = dir.Path() + "/orders10000.docx";
  const TBrFigures a = BrMeasure(1000, runs, dir.Path(), small);
  const TBrFigures b = BrMeasure(10000, runs, dir.Path(), large);
  double lo = 1e300;
  int64_t loRss = 0;
  bool loOk = true;
  for (int r = 0; r < runs; ++r) {
    const qelbench::TRunCost c = qelbench::RunMeasured(
        {soffice, "--headless", "--convert-to", "pdf", "--outdir", dir.Path(), large}, dir.Path() + "/cost.txt");
    if (c.Status != 0) {
      loOk = false;
      continue;
    }
    lo = std::min(lo, c.Seconds);
    loRss = std::max(loRss, c.PeakBytes);
  }
  const double mib = 1024.0 * 1024.0;
  std::printf("%-34s %12s %12s %12s %12s\n", "run", "seconds", "of it report", "heap MiB", "RSS MiB");
  std::printf("%-34s %12.3f %12.3f %12.1f %12.1f\n", "CreateReport+save, 1,000 orders", a.Seconds, a.Create,
              a.HeapPeak / mib, a.RssPeak / mib);
  std::printf("%-34s %12.3f %12.3f %12.1f %12.1f\n", "CreateReport+save, 10,000 orders", b.Seconds, b.Create,
              b.HeapPeak / mib, b.RssPeak / mib);
  std::printf("%-34s %12.3f %12s %12s %12.1f\n", "soffice to PDF, 10,000 orders", lo, "-", "-", loRss / mib);
  const double timeRatio = b.Seconds / a.Seconds;
  const double heapRatio = a.HeapPeak > 0 ? double(b.HeapPeak) / double(a.HeapPeak) : 0;
  const double rssRatio = a.RssPeak > 0 ? double(b.RssPeak) / double(a.RssPeak) : 0;
  std::printf("ratio 10,000 / 1,000: time %.2f (report alone %.2f), heap %.2f, RSS %.2f (aim <= 11)\n", timeRatio,
              b.Create / a.Create, heapRatio, rssRatio);
  std::printf("10,000 orders: report %.3f s, LibreOffice %.3f s (aim: report faster)\n", b.Seconds, lo);
  const bool ok = a.Ok && b.Ok && loOk && timeRatio <= 11 && heapRatio <= 11 && rssRatio <= 11 && b.Seconds < lo;
  return ok ? 0 : 1;
}
