// The DOCX reader on real packages damaged in one part: damage in a part
// other than the main document costs that part only (the document loads
// with its body, and the error collector names the part skipped), damage in
// the main document part still refuses the file, and a picture beyond the
// image limits is said, not dropped in silence.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELStyles.h"
#include "TestSupport.h"

namespace {

// Ways a part is damaged: each gives the part's new bytes, or none for a
// part left out of the archive while its relationship stays.
struct TDamage {
  const char* Name;
  bool Missing;
  std::string (*Apply)(const std::string& AData);
};

std::string DamageCutMidElement(const std::string& AData)
{
  // Inside the first tag that starts after the middle.
  const size_t lt = AData.find('<', AData.size() / 2);
  return AData.substr(0, lt == std::string::npos ? AData.size() / 2 : lt + 3);
}

std::string DamageTruncated(const std::string& AData) { return AData.substr(0, AData.size() / 3); }

std::string DamageGarbled(const std::string& AData)
{
  std::string s = AData;
  const size_t at = s.find('<', s.size() / 2);
  s.replace(at == std::string::npos ? s.size() / 2 : at, 6, "<&</>\"");
  return s;
}

std::string DamageNotXml(const std::string&) { return std::string("\x89PNG\r\n\x1A\n\0\0\0 not XML at all", 27); }

std::string DamageEmpty(const std::string&) { return ""; }

const TDamage kDamages[] = {
    {"cut inside an element", false, DamageCutMidElement},
    {"truncated", false, DamageTruncated},
    {"garbled", false, DamageGarbled},
    {"not XML", false, DamageNotXml},
    {"empty", false, DamageEmpty},
    {"missing", true, nullptr},
};

// APackage with the entry APart damaged by ADamage.
std::string DamagedCopy(const opctest::TEntries& AEntries, const std::string& APart, const TDamage& ADamage)
{
  opctest::TEntries out;
  for (const auto& [name, data] : AEntries) {
    if (name != APart)
      out.emplace_back(name, data);
    else if (!ADamage.Missing)
      out.emplace_back(name, ADamage.Apply(data));
  }
  return opctest::MakeZip(out);
}

struct TDamagedLoad {
  bool Loaded = false;
  std::string Error;
  std::u16string Body;
  std::vector<std::string> Warnings;
};

TDamagedLoad LoadDamaged(const std::string& APackage)
{
  TDamagedLoad r;
  TQELErrorManager errors;
  try {
    r.Body = docxtest::LoadDocx(errors, APackage)->GetFileText();
    r.Loaded = true;
  } catch (const QELException& e) {
    r.Error = e.what();
  }
  TStringList warnings;
  errors.GetWarnings(warnings);
  for (int32_t i = 0; i < warnings.Count(); ++i) r.Warnings.push_back(U8(warnings[i]));
  return r;
}

// Parts the reader reads besides the main document; other parts (font
// table, web settings, ...) are never read, so their damage is not seen.
bool DamagedPartIsRead(const std::string& AName)
{
  static const std::regex read(
      R"(docProps/(core|app)\.xml|word/(theme/theme\d*|settings|styles|numbering|footnotes|endnotes|comments|header\d*|footer\d*)\.xml|word/media/.*|word/_rels/(?!document\.xml\.rels).*\.rels)");
  return std::regex_match(AName, read);
}

}  // namespace

// Every part of a few real files but the main document, damaged in each of
// the ways above: the file loads with the body it has undamaged, and a part
// the reader reads is named in a warning.
TEST(DocxReaderDamagedParts, ASecondaryPartCostsOnlyItself)
{
  const char* files[] = {
      "corpus-extra/docx/docx4j-odd_even_different_first_page.docx",  // headers, footers, notes, theme
      "corpus-extra/docx/poi-ComplexNumberedLists.docx",              // numbering
      "corpus-extra/docx/pydocx-comments-rich-para.docx",             // comments with their own picture
      "corpus-extra/docx/poi-WithGIF.docx",                           // a picture of the body
  };
  int32_t checked = 0;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string bytes = qeltest::ReadFile(qeltest::DataPath(file));
    const opctest::TEntries entries = opctest::ReadZip(bytes);
    const TDamagedLoad whole = LoadDamaged(bytes);
    ASSERT_TRUE(whole.Loaded) << whole.Error;
    ASSERT_TRUE(whole.Warnings.empty()) << whole.Warnings.front();
    ASSERT_FALSE(whole.Body.empty());
    for (const auto& entry : entries) {
      const std::string& part = entry.first;
      if (part == "word/document.xml" || part == "[Content_Types].xml" || part == "_rels/.rels" ||
          part == "word/_rels/document.xml.rels")
        continue;
      for (const TDamage& damage : kDamages) {
        SCOPED_TRACE(part + " " + damage.Name);
        const TDamagedLoad got = LoadDamaged(DamagedCopy(entries, part, damage));
        ASSERT_TRUE(got.Loaded) << got.Error;
        EXPECT_EQ(U8(got.Body), U8(whole.Body));
        ++checked;
        // A relationships part left out or empty only takes the
        // relationships away; a picture's bytes are not parsed, and only
        // the pictures of the body, headers and footers are read.
        const bool picture = part.starts_with("word/media/");
        const bool seen =
            DamagedPartIsRead(part) &&
            !((damage.Missing || damage.Apply == DamageEmpty) && part.ends_with(".rels")) &&
            !(picture && (!damage.Missing || opctest::EntryOf(entries, "word/_rels/document.xml.rels")
                                                     .find(part.substr(5)) == std::string::npos));
        if (!seen) {
          EXPECT_TRUE(got.Warnings.empty()) << got.Warnings.front();
          continue;
        }
        const std::string said = "Part \"" + part + "\" could not be read and was skipped: ";
        ASSERT_EQ(got.Warnings.size(), 1u);
        EXPECT_EQ(got.Warnings[0].substr(0, said.size()), said) << got.Warnings[0];
      }
    }
  }
  EXPECT_GT(checked, 200);
}

// Damage in the main document part still refuses the file (an empty one
// is read as an empty document, as before).
TEST(DocxReaderDamagedParts, TheMainDocumentPartStaysEssential)
{
  const std::string bytes =
      qeltest::ReadFile(qeltest::DataPath("corpus-extra/docx/docx4j-odd_even_different_first_page.docx"));
  const opctest::TEntries entries = opctest::ReadZip(bytes);
  for (const TDamage& damage : kDamages) {
    if (damage.Apply == DamageEmpty) continue;
    SCOPED_TRACE(damage.Name);
    const TDamagedLoad got = LoadDamaged(DamagedCopy(entries, "word/document.xml", damage));
    EXPECT_FALSE(got.Loaded);
    EXPECT_FALSE(got.Error.empty());
  }
  EXPECT_EQ(LoadDamaged(DamagedCopy(entries, "word/document.xml", kDamages[5])).Error,
            "Can not find file word/document.xml in ZIP");
}

// What the defaults of a skipped part are: the body's paragraphs lose the
// styles of a damaged styles part, the document its settings.
TEST(DocxReaderDamagedParts, ASkippedPartLeavesItsDefaults)
{
  const std::string styles = docxtest::WordPart(
      "styles", "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:rPr><w:sz w:val=\"48\"/>"
                "</w:rPr></w:style>");
  const std::string settings = docxtest::WordPart("settings", "<w:defaultTabStop w:val=\"1440\"/><w:trackRevisions/>");
  const std::string body = "<w:p><w:pPr><w:pStyle w:val=\"Big\"/></w:pPr><w:r><w:t>big</w:t></w:r></w:p>";
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged);
    const std::string cut = damaged ? DamageCutMidElement(styles) : styles;
    const std::string cutSettings = damaged ? DamageCutMidElement(settings) : settings;
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, docxtest::MakeDocx(body, {{"word/styles.xml", cut, "styles", ""},
                                                                    {"word/settings.xml", cutSettings, "settings", ""}}));
    EXPECT_EQ(doc->GetFileText(), u"big\r\n");
    EXPECT_EQ(doc->GetStyles()->GetParas(u"Big") != nullptr, !damaged);
    EXPECT_EQ(doc->GetDOP()->GetTabWidth() == 72.0, !damaged);
    EXPECT_EQ(errors.GetWarningCount(), damaged ? 2 : 0);
  }
}

// A picture whose header gives a size beyond ImageSide or ImagePixels keeps
// its bytes but shows nothing; the error collector says which picture and
// which limit.
TEST(DocxReaderDamagedParts, APictureBeyondTheImageLimitsIsSaid)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  const std::string pkg = docxtest::MakeDocx(
      "<w:p><w:r><w:t>text</w:t></w:r></w:p>", {{"word/media/image1.png", png, "", ""}},
      {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")});
  struct TCase {
    TQELLimit Limit;
    int64_t Value;
    const char* Said;
  };
  const TCase cases[] = {{TQELLimit::ImageSide, 2, "Picture \"word/media/image1.png\" is larger than the limit "
                                                   "ImageSide allows: it is not shown"},
                         {TQELLimit::ImagePixels, 4, "Picture \"word/media/image1.png\" is larger than the limit "
                                                     "ImagePixels allows: it is not shown"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Said);
    qeltest::TLimitGuard guard(c.Limit, c.Value);
    const TDamagedLoad got = LoadDamaged(pkg);
    ASSERT_TRUE(got.Loaded) << got.Error;
    EXPECT_EQ(U8(got.Body), "text\r\n");
    ASSERT_EQ(got.Warnings.size(), 1u);
    EXPECT_EQ(got.Warnings[0], c.Said);
    EXPECT_TRUE(qeltest::OnlyHit(c.Limit));
  }
  qeltest::TLimitGuard guard;
  EXPECT_TRUE(LoadDamaged(pkg).Warnings.empty());
}
