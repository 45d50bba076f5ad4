// Helpers of the tests of painted pages: the python-docx fixtures of
// Tests/data/pages, documents read from them, their PDF export (judged by
// poppler) and their pages painted at a resolution into pixels that the
// tests sample.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"

class TQELLinuxDC;

namespace qelpages {

// The folder of the fixtures, written once per process by
// Tests/data/pages/make_fixtures.py (Debian's python3-docx); empty when
// they could not be made (the failure is reported to the test asking).
const std::string& FixtureDir();
// FixtureDir() + "/" + AName.
std::string Fixture(const std::string& AName);

// A document read from a DOCX file (with its own error manager).
struct TLoadedDoc {
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc;
};
std::unique_ptr<TLoadedDoc> LoadDocx(const std::string& APath);

// The document exported as PDF into ADir/AName; answers the path.
std::string ExportPdf(TQELLogDocEditor& ADoc, const std::string& APath);
// pdftotext of page APage (1-based; 0: every page), UTF-8, layout off.
std::string PdfText(const std::string& APdf, int32_t APage = 0);
// The number of pages pdfinfo reports.
int32_t PdfPages(const std::string& APdf);

// One painted page: 0x00RRGGBB pixels, top row first.
struct TPagePixels {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int32_t AX, int32_t AY) const;
  // How many pixels of the rectangle (right and bottom edges excluded) are
  // within ATolerance of AColor in each channel.
  int32_t Count(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, uint32_t AColor, int32_t ATolerance = 40) const;
  int32_t Count(uint32_t AColor, int32_t ATolerance = 40) const { return Count(0, 0, Width, Height, AColor, ATolerance); }
  // The smallest rectangle holding every pixel within ATolerance of AColor
  // (right and bottom edges excluded); false when there is none.
  bool Box(uint32_t AColor, int32_t ATolerance, int32_t& AX1, int32_t& AY1, int32_t& AX2, int32_t& AY2) const;
};
// Page APage (1-based) of a PDF as poppler paints it in grey at APpi; with
// AFontConfig, under that fontconfig file instead of the machine's.
TPagePixels PopplerPage(const std::string& APdf, int32_t APage, int32_t APpi, const std::string& AFontConfig = "");
// A fontconfig file naming no font folder: poppler under it finds no font
// of the machine and shows only the fonts a PDF embeds.
std::string NoFontsConfig();

// A word's box on a PDF page, in points from the top left.
struct TWordBox {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// The boxes of the words of page APage (pdftotext -bbox), the first
// occurrence of each word.
std::map<std::string, TWordBox> WordBoxes(const std::string& APdf, int32_t APage);
// The pixels darker than mid-grey inside a box given in points, on a page
// painted at APpi.
int32_t InkIn(const TPagePixels& APage, const TWordBox& ABox, int32_t APpi);

// The pages of ADoc as its PNG output paints them, at APpi pixels per inch;
// AEachPage (when given) sees the device of each page once it is painted.
std::vector<TPagePixels> PaintPages(TQELLogDocEditor& ADoc, int32_t APpi,
                                    const std::function<void(TQELLinuxDC&)>& AEachPage = {});

// ADoc itself, or ADoc saved by our DOCX or RTF writer and read back by
// its reader into a fresh editor recording into AErrors.
enum class TOurSave { None, Docx, Rtf };
std::unique_ptr<TQELLogDocEditor> ThroughOurSave(TQELErrorManager& AErrors, std::unique_ptr<TQELLogDocEditor> ADoc,
                                                 TOurSave ASave);

}  // namespace qelpages
