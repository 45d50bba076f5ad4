// Diagonal VML lines run the way their ends say, on our PDF page and on
// our painted page, as on LibreOffice's PDF of the same python-docx file
// (Tests/data/docx/vml/vml-lines.docx, see vml-lines.py there) and of our
// save of it: v:line in all four directions, with flip:x and flip:y, lines
// inside groups (coordorigin at 0,0 and elsewhere) and straight connectors
// flipped inside a group. Where the ink is along each line (and is not
// along its mirror image in the line's box) tells the direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "TestSupport.h"

namespace {

// A line as it must be drawn: from (X1, Y1) to (X2, Y2), points from the
// page's top left corner; whether the file has it as a v:line.
struct TVlSegment {
  const char* What;
  double X1, Y1, X2, Y2;
  bool VmlLine = true;
};

// See vml-lines.py.
const TVlSegment kVlSegments[] = {
    {"v:line down right", 90, 100, 170, 180},
    {"v:line up right", 250, 180, 330, 100},
    {"v:line down left", 490, 100, 410, 180},
    {"v:line up left", 170, 310, 90, 230},
    {"v:line down right, flip:x", 330, 230, 250, 310},
    {"v:line up right, flip:y", 410, 230, 490, 310},
    {"group at 0,0: left half", 90, 360, 130, 440},
    {"group at 0,0: right half", 130, 440, 170, 360},
    {"group at 2000,3000: left half", 250, 360, 290, 440},
    {"group at 2000,3000: right half", 290, 440, 330, 360},
    {"connector", 410, 360, 450, 400, false},
    {"connector flip:x", 490, 360, 450, 400, false},
    {"connector flip:y", 410, 440, 450, 400, false},
    {"connector flip:x y", 490, 440, 450, 400, false},
    {"v:line down right, lower", 90, 490, 170, 570},
};

// LibreOffice leaves out a v:line whose x and y both decrease from "from"
// to "to" (the fixture's "up left" line; in our save, which writes every
// line as a v:line, the connector flipped both ways too): those are judged
// on our pages alone.
bool VlLibreOfficeDraws(const TVlSegment& ASegment, bool AOurSave)
{
  return !((ASegment.VmlLine || AOurSave) && ASegment.X2 < ASegment.X1 && ASegment.Y2 < ASegment.Y1);
}

constexpr int32_t kVlPpi = 72;

// Some pixel darker than mid-grey within 2 pixels of the point.
bool VlInkNear(const qelpages::TPagePixels& APage, double AX, double AY)
{
  const int32_t x = int32_t(AX * kVlPpi / 72), y = int32_t(AY * kVlPpi / 72);
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx) {
      const int32_t px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= APage.Width || py >= APage.Height) continue;
      if ((APage.At(px, py) & 0xFF) < 0x80) return true;
    }
  return false;
}

// Ink along the segment (a fifth to four fifths of the way) and none along
// its mirror image in the segment's box (a fifth and four fifths of the
// way; the middle is where the two cross).
void VlExpectDrawn(const qelpages::TPagePixels& APage, const std::string& AWho)
{
  for (const TVlSegment& s : kVlSegments) {
    if (AWho.rfind("LibreOffice", 0) == 0 && !VlLibreOfficeDraws(s, AWho.find("our save") != std::string::npos))
      continue;
    SCOPED_TRACE(AWho + ": " + s.What);
    for (const double t : {0.2, 0.4, 0.6, 0.8}) {
      const double x = s.X1 + (s.X2 - s.X1) * t, y = s.Y1 + (s.Y2 - s.Y1) * t;
      EXPECT_TRUE(VlInkNear(APage, x, y)) << "no ink on the line at " << x << "," << y;
    }
    for (const double t : {0.2, 0.8}) {
      const double x = s.X1 + (s.X2 - s.X1) * t, y = s.Y2 + (s.Y1 - s.Y2) * t;
      EXPECT_FALSE(VlInkNear(APage, x, y)) << "ink on the mirrored line at " << x << "," << y;
    }
  }
}

}  // namespace

TEST(VmlLinesPdf, DiagonalLinesRunAsTheirEndsSay)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  const std::string path = qeltest::DataPath("docx/vml/vml-lines.docx");
  const std::unique_ptr<qelpages::TLoadedDoc> loaded = qelpages::LoadDocx(path);
  const std::string dir = qeltest::TempDir();

  // Ours: the PDF page and the painted page.
  const std::string ours = qelpages::ExportPdf(*loaded->Doc, dir + "/vml-lines-ours.pdf");
  ASSERT_EQ(qelpages::PdfPages(ours), 1);
  VlExpectDrawn(qelpages::PopplerPage(ours, 1, kVlPpi), "our PDF");
  const std::vector<qelpages::TPagePixels> painted = qelpages::PaintPages(*loaded->Doc, kVlPpi);
  ASSERT_EQ(painted.size(), 1u);
  VlExpectDrawn(painted[0], "our painted page");

  // Our save, and LibreOffice's PDF of the original and of our save.
  const std::string saved = dir + "/vml-lines-saved.docx";
  {
    TMemoryStream out;
    TQELWriteDOCX writer(loaded->Doc.get());
    writer.SaveToStream(out);
    qeltest::WriteFile(saved, out.AsString());
  }
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({path, saved}, "pdf");
  ASSERT_EQ(lo.size(), 2u);
  for (size_t i = 0; i < lo.size(); ++i) {
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    VlExpectDrawn(qelpages::PopplerPage(lo[i].Output, 1, kVlPpi),
                  i == 0 ? "LibreOffice, the original" : "LibreOffice, our save");
  }
  const std::unique_ptr<qelpages::TLoadedDoc> again = qelpages::LoadDocx(saved);
  VlExpectDrawn(qelpages::PopplerPage(qelpages::ExportPdf(*again->Doc, dir + "/vml-lines-again.pdf"), 1, kVlPpi),
                "our PDF of our save");
}
