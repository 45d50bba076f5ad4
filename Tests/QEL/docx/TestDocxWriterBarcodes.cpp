// Barcodes in written DOCX and RTF files: barcodes of one size share a
// canvas picture in the document, yet each written barcode must show an
// image of its own that a scanner reads as its code. Judged by zbarimg
// (zbar-tools) on the image parts (extracted by Python's zipfile), on the
// RTF pictures, and on LibreOffice's PDF of both files (pdftoppm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELBarcodePicture.h"
#include "TestSupport.h"

namespace {

// What a barcode of the fixture carries and what zbarimg reports for it.
struct DwbCode {
  TQELBarcodeType Type;
  const char16_t* Text;
  const char* Name;     // the kind's name in the written description
  const char* Decoded;  // zbarimg's "SYMBOLOGY:data"
};

// Three different barcodes of one size (they share one canvas picture),
// then the first again; a floating EAN-8 of the same size last.
const DwbCode kDwbInline[] = {
    {abctEAN13, u"400638133393", "EAN13", "EAN-13:4006381333931"},
    {abctEAN13, u"978020137962", "EAN13", "EAN-13:9780201379624"},
    {abct128B, u"Own picture 128", "Code128B", "CODE-128:Own picture 128"},
    {abctEAN13, u"400638133393", "EAN13", "EAN-13:4006381333931"},
};
const DwbCode kDwbFloating = {abctEAN8, u"9638507", "EAN8", "EAN-8:96385074"};

constexpr double kDwbWidth = 144;  // points: 2 x 1 inch
constexpr double kDwbHeight = 72;

// A document with each barcode of kDwbInline in a paragraph of its own
// (inline), and kDwbFloating anchored to a last paragraph.
struct DwbDoc {
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  std::vector<TQELGraphicBarcode*> Barcodes;

  DwbDoc()
  {
    TQELGraphicBMPCanvas* canvas = Doc->GetPictures()->AddIfNotHas(u"Barcode144x72", 144, 72);
    for (const DwbCode& c : kDwbInline) {
      TQELLogPara* para = Doc->AppendPara(u"");
      auto g = std::make_unique<TQELGraphicBarcode>(canvas, c.Type);
      Setup(*g, c);
      g->FWrap = agowInLine;
      para->GetCharRuns()->AddGraphic(std::move(g));
    }
    TQELLogPara* para = Doc->AppendPara(u"Floating barcode");
    auto g = std::make_unique<TQELGraphicBarcode>(Doc->GetPictures()->AddIfNotHas(u"Barcode144x72", 144, 72),
                                                  kDwbFloating.Type);
    Setup(*g, kDwbFloating);
    g->FWrap = agowInFront;
    g->FPosLeft = 200;
    g->FPosTop = 20;
    para->AddGraphic(std::move(g));
  }
  void Setup(TQELGraphicBarcode& AG, const DwbCode& ACode)
  {
    AG.SetText(ACode.Text);
    AG.SetWidth(kDwbWidth);
    AG.SetHeight(kDwbHeight);
    // The Code 128 keeps a font size still to be fitted: saving must not fit it.
    AG.FFontsize = ACode.Type == abct128B ? 0 : 10;
    Barcodes.push_back(&AG);
  }
};

// zbarimg's symbols in APath, sorted ("SYMBOLOGY:data" each).
std::vector<std::string> DwbScan(const std::string& APath)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"zbarimg", "-q", APath});
  std::vector<std::string> out;
  size_t from = 0;
  while (from < r.Out.size()) {
    size_t end = r.Out.find('\n', from);
    if (end == std::string::npos) end = r.Out.size();
    if (end > from) out.push_back(r.Out.substr(from, end - from));
    from = end + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string DwbSaveDocx(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

std::string DwbSaveRtf(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteRTF writer(ADoc);
  writer.SaveToStream(out, nullptr);
  return out.AsString();
}

// The value of attribute AName in the element text AElement; empty when absent.
std::string DwbAttr(const std::string& AElement, const std::string& AName)
{
  std::smatch m;
  if (!std::regex_search(AElement, m, std::regex("[\\s<]" + AName + "=\"([^\"]*)\""))) return {};
  return m[1].str();
}

// The PNG pictures of an RTF text, in order (the hex digits of each
// \pngblip picture decoded).
std::vector<std::string> DwbRtfPngs(const std::string& ARtf)
{
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = ARtf.find("{\\pict", at)) != std::string::npos) {
    const size_t end = ARtf.find('}', at);
    if (end == std::string::npos) break;
    const std::string group = ARtf.substr(at, end - at);
    at = end;
    if (group.find("\\pngblip") == std::string::npos) continue;
    // The data follows the last control word's delimiting blank.
    const size_t space = group.rfind(' ');
    std::string bytes, hex;
    for (size_t i = space == std::string::npos ? 0 : space + 1; i < group.size(); ++i)
      if (std::isxdigit(static_cast<unsigned char>(group[i]))) hex += group[i];
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    out.push_back(bytes);
  }
  return out;
}

// ---- DOCX: every barcode's image part is read as its own code ---------------------------------

TEST(DwbDocxBarcodes, EachBarcodeShowsItsOwnCodeAndEqualOnesShareAnImage)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  ASSERT_TRUE(qeltest::RequirePythonModule("zipfile", "python3"));
  DwbDoc d;
  const std::string package = DwbSaveDocx(d.Doc.get());
  // The graphics are as they were: nothing was fitted or redrawn into them.
  EXPECT_EQ(d.Barcodes[2]->FFontsize, 0);

  const std::string dir = qeltest::TempDir();
  const std::string path = dir + "/barcodes.docx";
  qeltest::WriteFile(path, package);
  const std::string out = dir + "/x";
  const qeltest::ProgramResult unzip = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
       path, out});
  ASSERT_EQ(unzip.ExitCode, 0) << unzip.Describe();

  // Relationship id -> image part.
  std::map<std::string, std::string> targets;
  const std::string rels = qeltest::ReadFile(out + "/word/_rels/document.xml.rels");
  const std::regex relRe("<Relationship\\b[^>]*>");
  for (auto it = std::sregex_iterator(rels.begin(), rels.end(), relRe); it != std::sregex_iterator(); ++it)
    targets[DwbAttr(it->str(), "Id")] = DwbAttr(it->str(), "Target");

  // Each drawing's description (or picture name) and its image, in order.
  const std::string xml = qeltest::ReadFile(out + "/word/document.xml");
  const std::regex picRe("<pic:cNvPr\\b[^>]*>[\\s\\S]*?<a:blip\\b[^>]*>");
  std::vector<std::pair<std::string, std::string>> drawings;  // name, image part
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), picRe); it != std::sregex_iterator(); ++it) {
    const std::string s = it->str();
    drawings.emplace_back(DwbAttr(s, "name"), targets[DwbAttr(s.substr(s.find("<a:blip")), "r:embed")]);
  }
  ASSERT_EQ(drawings.size(), 5u) << xml;

  // The floating barcode comes with its paragraph, after the inline ones.
  std::map<std::string, std::string> codeOfImage;
  for (size_t i = 0; i < drawings.size(); ++i) {
    const DwbCode& c = i < 4 ? kDwbInline[i] : kDwbFloating;
    SCOPED_TRACE(c.Decoded);
    const auto& [name, image] = drawings[i];
    if (i < 4) {
      EXPECT_EQ(name, std::string("QELBarcode+") + c.Name + (c.Type == abct128B ? "+0.00+" : "+10.00+") + U8(c.Text));
    }
    ASSERT_FALSE(image.empty()) << name;
    const std::string png = out + "/word/" + image;
    EXPECT_EQ(qeltest::ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << image;
    EXPECT_EQ(DwbScan(png), std::vector<std::string>{c.Decoded}) << image;
    codeOfImage[image] = c.Decoded;
  }
  // Four different codes, four image parts: the repeated barcode shares one.
  EXPECT_EQ(codeOfImage.size(), 4u);
  EXPECT_EQ(drawings[0].second, drawings[3].second);
  int media = 0;
  for (const auto& [name, data] : opctest::ReadZip(package))
    if (name.rfind("word/media/", 0) == 0) ++media;
  EXPECT_EQ(media, 4);

  // Our reader still makes barcodes of the inline descriptions.
  TQELErrorManager errors;
  auto back = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(package.data(), int64_t(package.size()));
  TQELReadDOCX(back.get()).LoadFromStream(s);
  std::vector<std::u16string> texts;
  TQELLogParas* paras = back->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(paras->GetItems(i)))
      for (int32_t j = 0; j < p->Count(); ++j)
        if (auto* g = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(j)))
          if (auto* b = dynamic_cast<TQELGraphicBarcode*>(g->GetGraphic()))
            texts.push_back(IntToStr(int32_t(b->FBarcodeType)) + u":" + b->GetText());
  std::vector<std::u16string> want;
  for (const DwbCode& c : kDwbInline) want.push_back(IntToStr(int32_t(c.Type)) + u":" + c.Text);
  EXPECT_EQ(texts, want);
}

// ---- RTF: each picture is its barcode's --------------------------------------------------------

TEST(DwbRtfBarcodes, EachPictureIsReadAsItsBarcode)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  DwbDoc d;
  const std::string rtf = DwbSaveRtf(d.Doc.get());
  const std::vector<std::string> pngs = DwbRtfPngs(rtf);
  // The inline ones, then the floating one as shape and as its result.
  ASSERT_EQ(pngs.size(), 6u) << rtf.substr(0, 2000);
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> got;
  for (size_t i = 0; i < pngs.size(); ++i) {
    const std::string path = dir + "/pict" + std::to_string(i) + ".png";
    qeltest::WriteFile(path, pngs[i]);
    const std::vector<std::string> codes = DwbScan(path);
    EXPECT_EQ(codes.size(), 1u) << "picture " << i;
    got.insert(got.end(), codes.begin(), codes.end());
  }
  std::sort(got.begin(), got.end());
  std::vector<std::string> want;
  for (const DwbCode& c : kDwbInline) want.push_back(c.Decoded);
  want.push_back(kDwbFloating.Decoded);
  want.push_back(kDwbFloating.Decoded);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(d.Barcodes[2]->FFontsize, 0);
}

// ---- LibreOffice's pages of both files show every code ---------------------------------------

TEST(DwbBarcodesInLibreOffice, ThePrintedPagesShowEveryCode)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  DwbDoc d;
  const std::string dir = qeltest::TempDir();
  qeltest::WriteFile(dir + "/barcodes.docx", DwbSaveDocx(d.Doc.get()));
  qeltest::WriteFile(dir + "/barcodes.rtf", DwbSaveRtf(d.Doc.get()));
  const std::vector<qeltest::ConvertedFile> pdfs =
      qeltest::LibreOfficeConvert({dir + "/barcodes.docx", dir + "/barcodes.rtf"}, "pdf");
  ASSERT_EQ(pdfs.size(), 2u);
  // zbarimg reports a code seen twice on a page once.
  std::set<std::string> want;
  for (const DwbCode& c : kDwbInline) want.insert(c.Decoded);
  want.insert(kDwbFloating.Decoded);
  for (size_t i = 0; i < pdfs.size(); ++i) {
    SCOPED_TRACE(pdfs[i].Input);
    ASSERT_TRUE(pdfs[i].Ok()) << pdfs[i].Error;
    const std::string prefix = dir + "/page" + std::to_string(i);
    const qeltest::ProgramResult r =
        qeltest::RunProgram({"pdftoppm", "-r", "300", "-gray", "-png", "-f", "1", "-l", "1", pdfs[i].Output, prefix});
    ASSERT_EQ(r.ExitCode, 0) << r.Describe();
    std::string page;
    for (const char* suffix : {"-1.png", "-01.png", "-001.png"})
      if (!qeltest::ReadFile(prefix + suffix).empty()) page = prefix + suffix;
    ASSERT_FALSE(page.empty());
    const std::vector<std::string> codes = DwbScan(page);
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()), want);
  }
}

// ---- The picture's size and its bounds ---------------------------------------------------------

TEST(DwbBarcodePicture, SizeFollowsTheBarcodeWithinBounds)
{
  struct Case {
    double Width, Height;  // points
    bool Ok;
    int32_t PixWidth, PixHeight;
  } cases[] = {
      {144, 72, true, 600, 300},  // 300 pixels per inch
      {0.1, 0.1, true, 1, 1},     // never below one pixel
      {1e7, 10, true, 4000, 1},   // a side beyond the limit lowers the resolution
      {2000, 2000, true, 2000, 2000},  // the area limit: 4 million pixels
      {0, 72, false, 0, 0},
      {-5, 72, false, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 72, false, 0, 0},
      {144, std::numeric_limits<double>::infinity(), false, 0, 0},
  };
  TQELPictures store;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    TQELGraphicBarcode b(store.AddIfNotHas(u"Barcode1x1", 1, 1), abctQR);
    b.SetWidth(c.Width);
    b.SetHeight(c.Height);
    int32_t w = -1, h = -1;
    double ppi = -1;
    EXPECT_EQ(QELBarcodePictureSize(&b, w, h, ppi), c.Ok);
    EXPECT_EQ(w, c.PixWidth);
    EXPECT_EQ(h, c.PixHeight);
    EXPECT_LE(int64_t(w) * h, BarcodePictureMaxPixels);
  }
}

// A barcode whose text its kind cannot encode still gets a picture (the
// "Invalid Barcode" box), and a hostile size paints a bounded one.
TEST(DwbBarcodePicture, InvalidTextAndHugeSizeGiveBoundedPictures)
{
  TQELPictures store;
  TQELGraphicBarcode invalid(store.AddIfNotHas(u"Barcode1x1", 1, 1), abctEAN13);
  invalid.SetText(u"not digits");
  invalid.SetWidth(144);
  invalid.SetHeight(72);
  std::shared_ptr<TQELPicture> p = QELBarcodePicture(&invalid);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Ext(), u"png");
  EXPECT_EQ(p->GetWidth(), 600);
  EXPECT_GT(p->GetOrigData().GetSize(), 0);

  TQELGraphicBarcode huge(store.AddIfNotHas(u"Barcode1x1", 1, 1), abctQR);
  huge.SetText(u"huge");
  huge.SetWidth(1e9);
  huge.SetHeight(1e9);
  p = QELBarcodePicture(&huge);
  ASSERT_NE(p, nullptr);
  EXPECT_LE(p->GetWidth(), BarcodePictureMaxSide);
  EXPECT_LE(int64_t(p->GetWidth()) * p->GetHeight(), BarcodePictureMaxPixels);

  // No barcode, no picture.
  TQELGraphicRectangle rect;
  EXPECT_EQ(QELBarcodePicture(&rect), nullptr);
}

}  // namespace
