// Pictures of a converted document are decoded only where a page shows
// them: the text, DOCX, RTF and HTML writers copy the bytes, the PDF export
// stores a JPEG as it is and drops what it decoded, and a picture beyond
// the limit on decoded pixels stops the export with that limit's error.
// The file is Word's (poi-VariousPictures.docx: a PNG, a JPEG, two EMF and
// a WMF); pdfimages judges what reached the PDF.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

const char* const kVersoPicturesFile = "corpus-extra/docx/poi-VariousPictures.docx";

// The bitmap pictures of the document that are decoded now.
int VersoDecodedPictures(const TVerso& AVerso)
{
  int decoded = 0;
  TQELPictures* store = AVerso.Editor()->GetPictures();
  for (int32_t i = 0; i < store->Count(); ++i)
    if (auto* bmp = dynamic_cast<TQELPictureBMP*>(store->GetItems(i)); bmp && bmp->IsDecoded()) ++decoded;
  return decoded;
}

TQELPicture* VersoPictureOfType(const TVerso& AVerso, TQELPictureType AType)
{
  TQELPictures* store = AVerso.Editor()->GetPictures();
  for (int32_t i = 0; i < store->Count(); ++i)
    if (store->GetItems(i)->GetOrigType() == AType) return store->GetItems(i);
  return nullptr;
}

}  // namespace

TEST(VersoPictures, TextAndPackageFormatsDecodeNothing)
{
  qeltest::TLimitGuard guard;
  const std::string dir = qeltest::TempDir();
  const uint64_t decodes = QELPictureDecodeCount();
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(kVersoPicturesFile));
  TQELPicture* png = VersoPictureOfType(verso, aptPNG);
  ASSERT_NE(png, nullptr);
  EXPECT_GT(png->GetWidth(), 0);  // the size is known all the same
  for (const char* name : {"out.txt", "out.docx", "out.rtf", "out.html"}) {
    SCOPED_TRACE(name);
    verso.SaveToFile(U16(dir + "/" + name));
    EXPECT_EQ(QELPictureDecodeCount(), decodes);
    EXPECT_EQ(VersoDecodedPictures(verso), 0);
  }
  // The DOCX written carries the picture's bytes as they came.
  TVerso again(nullptr);
  again.LoadFromFile(U16(dir + "/out.docx"));
  TQELPicture* copy = VersoPictureOfType(again, aptPNG);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetOrigData().AsString(), png->GetOrigData().AsString());
  EXPECT_EQ(QELPictureDecodeCount(), decodes);
}

TEST(VersoPictures, PdfStoresJpegAsItIsAndDropsDecodedPixels)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfimages", "poppler-utils"));
  qeltest::TLimitGuard guard;
  const std::string dir = qeltest::TempDir();
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(kVersoPicturesFile));
  TQELPicture* jpeg = VersoPictureOfType(verso, aptJPG);
  TQELPicture* png = VersoPictureOfType(verso, aptPNG);
  ASSERT_TRUE(jpeg && png);
  const int64_t alive = QELDecodedPicturePixels();
  const uint64_t decodes = QELPictureDecodeCount();
  const std::string pdf = dir + "/pictures.pdf";
  verso.SaveToFilePDF(U16(pdf), false, u"", u"", 0xFF);
  // Neither was decoded: the JPEG and the plain PNG's compressed image
  // data go into the file as they are.
  EXPECT_EQ(QELPictureDecodeCount(), decodes);
  EXPECT_EQ(VersoDecodedPictures(verso), 0);
  EXPECT_EQ(QELDecodedPicturePixels(), alive);

  const qeltest::ProgramResult list = qeltest::RunProgram({"pdfimages", "-list", pdf});
  ASSERT_TRUE(list.Succeeded()) << list.Describe();
  const std::regex row("image +([0-9]+) +([0-9]+) +(?:rgb +3|index +1) +8 +(jpeg|image) ");
  int jpegRows = 0, imageRows = 0;
  for (std::sregex_iterator it(list.Out.begin(), list.Out.end(), row), end; it != end; ++it) {
    const bool isJpeg = (*it)[3] == "jpeg";
    TQELPicture* pic = isJpeg ? jpeg : png;
    EXPECT_EQ(std::stoi((*it)[1]), pic->GetWidth()) << list.Out;
    EXPECT_EQ(std::stoi((*it)[2]), pic->GetHeight()) << list.Out;
    ++(isJpeg ? jpegRows : imageRows);
  }
  EXPECT_GE(jpegRows, 1) << list.Out;
  EXPECT_GE(imageRows, 1) << list.Out;
  // The JPEG in the file is the picture's own bytes.
  const qeltest::ProgramResult extract = qeltest::RunProgram({"pdfimages", "-j", pdf, dir + "/img"});
  ASSERT_TRUE(extract.Succeeded()) << extract.Describe();
  bool found = false;
  for (int i = 0; i < 10 && !found; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/img-%03d.jpg", i);
    if (FileExists(U16(dir + name))) found = ReadFileBytes(U16(dir + name)) == jpeg->GetOrigData().AsString();
  }
  EXPECT_TRUE(found) << "no image of the PDF holds the JPEG's bytes";
}

TEST(VersoPictures, DecodedPixelLimitStopsThePdfExport)
{
  qeltest::TLimitGuard guard;
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(kVersoPicturesFile));
  TQELPicture* png = VersoPictureOfType(verso, aptPNG);
  ASSERT_NE(png, nullptr);
  QELLimitSettings().Set(TQELLimit::DecodedPixels, int64_t(png->GetWidth()) * png->GetHeight() - 1);
  const std::string pdf = qeltest::TempDir() + "/refused.pdf";
  try {
    verso.SaveToFilePDF(U16(pdf), false, u"", u"", 0xFF);
    ADD_FAILURE() << "the export went past the limit";
  } catch (const EQELLimitError& e) {
    EXPECT_STREQ(e.what(), "Picture is too large to decode");
  }
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DecodedPixels));
  EXPECT_FALSE(FileExists(U16(pdf)));
  // With the default the same document exports.
  QELLimitSettings().Reset(TQELLimit::DecodedPixels);
  verso.SaveToFilePDF(U16(pdf), false, u"", u"", 0xFF);
  EXPECT_TRUE(FileExists(U16(pdf)));
}
