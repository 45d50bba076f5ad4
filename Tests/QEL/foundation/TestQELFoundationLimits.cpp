// The input limits the foundation enforces: picture bytes, files an HTML
// document refers to, section columns. Each test lowers the limit, feeds
// input just beyond it and just within it, and checks the error and that
// exactly this limit's hit count rose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LimitTestSupport.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

using qeltest::OnlyHit;
using qeltest::TLimitGuard;

// Tests both ways of adding a picture: a plain image with its extension and a data-set graphic
// field with a header before the image. Refused calls must leave the store empty.
TEST(FoundationLimits, PicturesBeyondTheLimitAreNotCopied)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  const int64_t size = int64_t(png.size());
  // One byte below the sample's size, so the sample is the smallest input that fails.
  TLimitGuard guard(TQELLimit::PictureBytes, size - 1);
  TMemoryStream src;
  src.SetBytes(png);
  TQELPictures store;
  try {
    store.AddPicture(src, u".png");
    ADD_FAILURE() << "kept beyond the limit";
  } catch (const EQELLimitError& e) {
    EXPECT_EQ(e.Message(), u"Picture is too large");
    EXPECT_EQ(e.Source(), u"picture");
    // The offset of this error holds the size of the refused data, not a position within it.
    EXPECT_EQ(e.Offset(), size);
  }
  EXPECT_TRUE(OnlyHit(TQELLimit::PictureBytes));

  // A data-set graphic field is checked before its image is copied out.
  std::string blob = std::string("\x01\x00\x00\x01", 4);
  // Writes the size low byte first, as 4 bytes after the 4-byte start. The header is thus 8 bytes
  // long, which is why the error below reports size + 8.
  for (int shift = 0; shift < 32; shift += 8) blob += char((uint32_t(size) >> shift) & 0xFF);
  blob += png;
  src.SetBytes(blob);
  try {
    store.AddPicture(src);
    ADD_FAILURE() << "kept beyond the limit";
  } catch (const EQELLimitError& e) {
    EXPECT_EQ(e.Message(), u"Picture is too large");
    EXPECT_EQ(e.Offset(), size + 8);
  }
  EXPECT_TRUE(OnlyHit(TQELLimit::PictureBytes, 2));
  EXPECT_EQ(store.Count(), 0);

  // The limit is inclusive. The blob is 8 bytes longer than the limit yet passes now, so it is the
  // image inside that is measured.
  QELLimitSettings().Set(TQELLimit::PictureBytes, size);
  ASSERT_NE(store.AddPicture(src), nullptr);
  src.SetBytes(png);
  ASSERT_NE(store.AddPicture(src, u".png"), nullptr);
  EXPECT_TRUE(OnlyHit(TQELLimit::PictureBytes, 2));
}

TEST(FoundationLimits, HtmlReferencesToLargerFilesAreRefused)
{
  // The path is made canonical first because the function returns a canonical one; a temporary
  // folder reached through a link would otherwise break the comparison at the end.
  const std::string dir = U8(CanonicalPath(U16(qeltest::TempDir())));
  std::filesystem::create_directories(dir + "/img");
  qeltest::WriteFile(dir + "/index.html", "<html/>");
  qeltest::WriteFile(dir + "/img/pic.png", std::string(100, 'p'));
  const std::u16string html = U16(dir + "/index.html");
  std::u16string path;

  // The picture file has 100 bytes, so 99 refuses it and 100, set further down, lets it in.
  TLimitGuard guard(TQELLimit::HtmlReferencedFileBytes, 99);
  std::u16string said;
  {
    // The inner block ends this report object's life before the collected text is checked.
    TQELLimitDropReport dropped([&](TQELLimit, const std::u16string& AText) { said += AText; });
    EXPECT_FALSE(HtmlFindFileOnDisk(html, u"img/pic.png", path));
  }
  EXPECT_EQ(path, u"");
  EXPECT_TRUE(OnlyHit(TQELLimit::HtmlReferencedFileBytes));
  // The reader loading the page hears that the file was left out.
  EXPECT_EQ(said, u"Files the page refers to that are larger than 99 bytes were not read (limit "
                  u"HtmlReferencedFileBytes)");
  // Refused for other reasons: no hit.
  EXPECT_FALSE(HtmlFindFileOnDisk(html, u"img/missing.png", path));
  EXPECT_FALSE(HtmlFindFileOnDisk(html, u"../index.html", path));
  EXPECT_TRUE(OnlyHit(TQELLimit::HtmlReferencedFileBytes));

  QELLimitSettings().Set(TQELLimit::HtmlReferencedFileBytes, 100);
  EXPECT_TRUE(HtmlFindFileOnDisk(html, u"img/pic.png", path));
  EXPECT_EQ(path, U16(dir + "/img/pic.png"));
  EXPECT_TRUE(OnlyHit(TQELLimit::HtmlReferencedFileBytes));
}

// Five columns against a limit of four. Here the error's offset carries the requested number of
// columns.
TEST(FoundationLimits, SectionColumnsBeyondTheLimitAreRefused)
{
  TLimitGuard guard(TQELLimit::SectionColumns, 4);
  TQELSEP sep(nullptr, nullptr);
  try {
    sep.AddCols(5, 10);
    ADD_FAILURE() << "made columns beyond the limit";
  } catch (const EQELLimitError& e) {
    EXPECT_EQ(e.Message(), u"Too many section columns");
    EXPECT_EQ(e.Source(), u"TQELSEP.AddCols");
    EXPECT_EQ(e.Offset(), 5);
  }
  EXPECT_TRUE(OnlyHit(TQELLimit::SectionColumns));
  // Exactly the limit is accepted. The count of 4 also shows that the refused call left no columns
  // behind.
  sep.AddCols(4, 10);
  ASSERT_NE(sep.FCols, nullptr);
  EXPECT_EQ(sep.FCols->Count(), 4);
  EXPECT_TRUE(OnlyHit(TQELLimit::SectionColumns));
}

}  // namespace
