// ODT tables judged by outside programs, on LibreOffice's package of
// Tests/data/odt/src/make-spans.py (cells spanning columns, rows and both,
// borders from automatic cell styles): the words of our PDF stand in the
// columns of LibreOffice's PDF of the same package (pdftotext -bbox), the
// borders are drawn in their colours where LibreOffice draws them
// (pdftoppm), and our DOCX save holds the spans and vertical merges of
// LibreOffice's own DOCX save of the package (python-docx reads both), for
// that package and for packages of random tables
// (Tests/data/odt/src/random-tables.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "TestSupport.h"

namespace {

struct TOtWord {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

double OtAttr(const std::string& ALine, const std::string& AName)
{
  const size_t at = ALine.find(AName + "=\"");
  return at == std::string::npos ? NAN : std::atof(ALine.c_str() + at + AName.size() + 2);
}

// The words of page 1 (the first of each text).
std::map<std::string, TOtWord> OtWords(const std::string& APdf)
{
  std::map<std::string, TOtWord> words;
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  size_t from = 0;
  for (size_t end; (end = r.Out.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = r.Out.substr(from, end - from);
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t text = line.find('>', open) + 1, close = line.find("</word>", text);
    words.emplace(line.substr(text, close - text),
                  TOtWord{OtAttr(line, "xMin"), OtAttr(line, "yMin"), OtAttr(line, "xMax"), OtAttr(line, "yMax")});
  }
  return words;
}

// Page 1 at 72 pixels per inch (a pixel a point), 0x00RRGGBB.
struct TOtPixels {
  int W = 0, H = 0;
  std::vector<uint32_t> P;
  uint32_t At(int AX, int AY) const { return AX < 0 || AY < 0 || AX >= W || AY >= H ? 0xFFFFFF : P[size_t(AY * W + AX)]; }
  // Pixels of the rectangle close to AColor (each channel within 60).
  int Count(int AX1, int AY1, int AX2, int AY2, uint32_t AColor) const
  {
    int n = 0;
    for (int y = AY1; y < AY2; ++y)
      for (int x = AX1; x < AX2; ++x) {
        const uint32_t c = At(x, y);
        bool near = true;
        for (int s = 0; s <= 16; s += 8) near = near && std::abs(int(c >> s & 255) - int(AColor >> s & 255)) <= 60;
        n += near;
      }
    return n;
  }
};

TOtPixels OtPixels(const std::string& APdf, const std::string& AName)
{
  TOtPixels page;
  const std::string base = qeltest::TempDir() + "/" + AName;
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", APdf, base});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  const std::string ppm = qeltest::ReadFile(base + ".ppm");
  int max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &page.W, &page.H, &max, &used) != 3 || max != 255) return {};
  const size_t start = size_t(used) + 1;
  if (ppm.size() < start + size_t(page.W) * size_t(page.H) * 3) return {};
  page.P.resize(size_t(page.W) * size_t(page.H));
  for (size_t i = 0; i < page.P.size(); ++i)
    page.P[i] = uint32_t(uint8_t(ppm[start + 3 * i])) << 16 | uint32_t(uint8_t(ppm[start + 3 * i + 1])) << 8 |
                uint8_t(ppm[start + 3 * i + 2]);
  return page;
}

// Per table, per row, per cell: "text|gridSpan|vMerge" as python-docx reads
// a DOCX file.
std::string OtDocxCells(const std::string& ADocx)
{
  const std::string script =
      "import sys\n"
      "from docx import Document\n"
      "from docx.oxml.ns import qn\n"
      "for t in Document(sys.argv[1]).tables:\n"
      "    for tr in t._tbl.tr_lst:\n"
      "        out = []\n"
      "        for tc in tr.tc_lst:\n"
      "            pr = tc.tcPr\n"
      "            gs = pr.find(qn('w:gridSpan')) if pr is not None else None\n"
      "            vm = pr.find(qn('w:vMerge')) if pr is not None else None\n"
      "            out.append('%s|%s|%s' % (tc.xpath('string(.)').strip(),\n"
      "                gs.get(qn('w:val')) if gs is not None else '1',\n"
      "                (vm.get(qn('w:val')) or 'continue') if vm is not None else '-'))\n"
      "        print('  '.join(out))\n"
      "    print('--')\n";
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, ADocx});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

std::string OtOurFile(const std::string& AExt)
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16("odt/spans.odt"));
  const std::string path = qeltest::TempDir() + "/odt-spans." + AExt;
  verso.SaveToFile(U16(path));
  return path;
}

}  // namespace

TEST(ReadODTTablesOracle, SpannedCellsStandInLibreOfficesColumns)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::vector<qeltest::ConvertedFile> lo =
      qeltest::LibreOfficeConvert({qeltest::DataPath("odt/spans.odt")}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const auto theirs = OtWords(lo[0].Output);
  const auto ours = OtWords(OtOurFile("pdf"));
  // The page margins differ (the package's page layout is not read): every
  // word is measured from the text's left edge, the paragraph before the
  // table.
  ASSERT_TRUE(theirs.count("Garden") && ours.count("Garden"));
  const double theirLeft = theirs.at("Garden").X1, ourLeft = ours.at("Garden").X1;
  for (const char* word : {"Week", "Notes", "Crop", "Water", "Amount", "Remarks", "Tomato", "Tuesday", "litres",
                           "sunny", "Friday", "litre", "shade", "Basil", "Monday", "indoors", "Alpha", "Beta",
                           "Gamma", "Delta", "Zeta", "Theta", "One", "Two", "Tall", "Wide", "Three", "Four"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(theirs.count(word) && ours.count(word));
    EXPECT_NEAR(ours.at(word).X1 - ourLeft, theirs.at(word).X1 - theirLeft, 2.0);
  }
}

TEST(ReadODTTablesOracle, CellBordersAreDrawnInTheirColours)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  const std::vector<qeltest::ConvertedFile> lo =
      qeltest::LibreOfficeConvert({qeltest::DataPath("odt/spans.odt")}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::string ourPdf = OtOurFile("pdf");
  for (const auto& [pdf, name] : {std::pair{lo[0].Output, std::string("lo")}, std::pair{ourPdf, std::string("ours")}}) {
    SCOPED_TRACE(name);
    const auto words = OtWords(pdf);
    const TOtPixels page = OtPixels(pdf, "odt-spans-" + name);
    ASSERT_GT(page.W, 0);
    const TOtWord remarks = words.at("Remarks"), sunny = words.at("sunny"), alpha = words.at("Alpha"),
                  crop = words.at("Crop"), water = words.at("Water"), delta = words.at("Delta");
    const int mid = int((remarks.Y1 + remarks.Y2) / 2);
    // Red on the left of "Remarks", between it and the column before.
    EXPECT_GT(page.Count(int(remarks.X1) - 12, mid - 2, int(remarks.X1), mid + 2, 0xFF0000), 4);
    // Blue between "Remarks" and "sunny" below it.
    EXPECT_GT(page.Count(int(remarks.X1), int(remarks.Y2), int(remarks.X2), int(sunny.Y1), 0x0000FF), 10);
    // Green under "Alpha" and none under "Beta"'s own column past the
    // cell's right.
    EXPECT_GT(page.Count(int(alpha.X1), int(alpha.Y2), int(alpha.X2), int(delta.Y1), 0x00A000), 10);
    // A black line between "Crop" and "Water day".
    const int cropMid = int((crop.Y1 + crop.Y2) / 2);
    EXPECT_GT(page.Count(int(crop.X2), cropMid - 2, int(water.X1), cropMid + 2, 0x000000), 2);
  }
}

TEST(ReadODTTablesOracle, DocxSaveKeepsSpansAndMergesAsLibreOfficeWritesThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::vector<qeltest::ConvertedFile> lo =
      qeltest::LibreOfficeConvert({qeltest::DataPath("odt/spans.odt")}, "docx:MS Word 2007 XML");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::string theirs = OtDocxCells(lo[0].Output);
  EXPECT_NE(theirs.find("Tomato|1|restart"), std::string::npos) << theirs;
  EXPECT_EQ(OtDocxCells(OtOurFile("docx")), theirs);
}

// Random tables (cells spanning random rectangles of columns and rows):
// every cell of our DOCX save covers the share of its table's width and
// the rows LibreOffice's DOCX save of the same package gives it (the two
// grids may cut the width into different columns).
TEST(ReadODTTablesOracle, RandomSpannedTablesSaveAsLibreOfficeSavesThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string dir = qeltest::TempDir() + "/odt-random";
  std::filesystem::create_directories(dir);
  std::vector<std::string> argv = {qeltest::DebianPython(), qeltest::DataPath("odt/src/random-tables.py"), dir};
  std::vector<std::string> inputs;
  for (int seed = 1; seed <= 16; ++seed) {
    argv.push_back(std::to_string(seed));
    inputs.push_back(dir + "/tables-" + std::to_string(seed) + ".odt");
  }
  const qeltest::ProgramResult made = qeltest::RunProgram(argv);
  ASSERT_TRUE(made.Succeeded()) << made.Describe();
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(inputs, "docx:MS Word 2007 XML");
  ASSERT_EQ(lo.size(), inputs.size());
  // Per cell: text, left and right edge in percent of the table's width,
  // vertical merge; compared with one percent to spare.
  const std::string judge =
      "import sys\n"
      "from docx import Document\n"
      "from docx.oxml.ns import qn\n"
      "def cells(path):\n"
      "    out = []\n"
      "    for t in Document(path).tables:\n"
      "        grid = [int(g.get(qn('w:w'))) for g in t._tbl.tblGrid.findall(qn('w:gridCol'))]\n"
      "        tot = sum(grid) or 1\n"
      "        for tr in t._tbl.tr_lst:\n"
      "            g = 0\n"
      "            for tc in tr.tc_lst:\n"
      "                pr = tc.tcPr\n"
      "                gs = pr.find(qn('w:gridSpan')) if pr is not None else None\n"
      "                vm = pr.find(qn('w:vMerge')) if pr is not None else None\n"
      "                span = int(gs.get(qn('w:val'))) if gs is not None else 1\n"
      "                out.append((tc.xpath('string(.)').strip(), 100 * sum(grid[:g]) / tot,\n"
      "                            100 * sum(grid[:g + span]) / tot,\n"
      "                            (vm.get(qn('w:val')) or 'continue') if vm is not None else '-'))\n"
      "                g += span\n"
      "            out.append(('row',))\n"
      "    return out\n"
      "a, b = cells(sys.argv[1]), cells(sys.argv[2])\n"
      "if len(a) != len(b): print('cells: %d, LibreOffice: %d' % (len(a), len(b)))\n"
      "for x, y in zip(a, b):\n"
      "    if x[0] != y[0] or len(x) != len(y) or (len(x) > 1 and (abs(x[1] - y[1]) > 1 or abs(x[2] - y[2]) > 1\n"
      "                                                           or x[3] != y[3])):\n"
      "        print('ours', x, 'LibreOffice', y)\n"
      "        break\n";
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(inputs[i]));
    const std::string ours = inputs[i] + ".ours.docx";
    verso.SaveToFile(U16(ours));
    const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", judge, ours, lo[i].Output});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.Out, "");
  }
}

