// The DOCX reader on real packages damaged in one part: damage in a part
// other than the main document costs that part only (the document loads
// with its body, and the error collector names the part skipped, or the
// picture whose bytes are damaged, which keeps its place), damage in the
// main document part, or a main part of no bytes, still refuses the file
// naming the part, damage in its relationships part is said, a picture
// beyond the image limits is said, not dropped in silence, and only what
// damage raises is taken for damage.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/docx/QELZip5.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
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

// Whether ImageMagick decodes the picture AData (of the part APart, whose
// extension names its kind) without an error or a warning.
bool DamagedPictureDecodes(const std::string& AData, const std::string& APart)
{
  const std::string path = qeltest::TempDir() + "/damaged-picture" + APart.substr(APart.rfind('.'));
  qeltest::WriteFile(path, AData);
  int code = -1;
  qeltest::RunCommand("convert -regard-warnings '" + path + "' null: 2>/dev/null", &code);
  return code == 0;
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
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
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
        // A relationships part left out only takes the relationships away
        // (a part needs none); only the pictures of the body, headers and
        // footers are read. A picture part left out is skipped; one whose
        // bytes are damaged stays, said damaged, unless the damage is one
        // only decoding can see (bytes garbled inside a JPEG's or GIF's
        // compressed data).
        const bool picture = part.starts_with("word/media/");
        const bool pictureRead = picture && opctest::EntryOf(entries, "word/_rels/document.xml.rels")
                                                    .find(part.substr(5)) != std::string::npos;
        const bool seen = DamagedPartIsRead(part) && !(damage.Missing && part.ends_with(".rels")) &&
                          (!picture || pictureRead);
        if (!seen) {
          EXPECT_TRUE(got.Warnings.empty()) << got.Warnings.front();
          continue;
        }
        const bool keptPicture = picture && !damage.Missing;
        // Bytes garbled inside a JPEG's or GIF's compressed data may still
        // decode: ImageMagick judges. A picture it decodes shows with no
        // warning; one it cannot decode must be said damaged.
        if (keptPicture && damage.Apply == DamageGarbled && !part.ends_with(".png") &&
            DamagedPictureDecodes(damage.Apply(opctest::EntryOf(entries, part)), part)) {
          EXPECT_TRUE(got.Warnings.empty()) << got.Warnings.front();
          continue;
        }
        const std::string said = keptPicture ? "Picture \"" + part + "\" is damaged and shows as an empty frame: "
                                             : "Part \"" + part + "\" could not be read and was skipped: ";
        ASSERT_EQ(got.Warnings.size(), 1u);
        EXPECT_EQ(got.Warnings[0].substr(0, said.size()), said) << got.Warnings[0];
      }
    }
  }
  EXPECT_GT(checked, 200);
}

// Damage in the main document part still refuses the file, and so does a
// main part of no bytes, naming it.
namespace {

// APackage with the name of entry APart broken where AWhere says (1 the
// directory record, 2 the local header, 3 both): the record claims UTF-8
// (flag bit 11) and the name's last "." becomes the byte 0xB2.
std::string BrokenNameCopy(std::string APackage, const std::string& APart, int AWhere)
{
  const size_t dot = APart.rfind('.');
  for (size_t at = APackage.find(APart); at != std::string::npos; at = APackage.find(APart, at + 1)) {
    const auto u16at = [&](size_t p) { return uint16_t(uint8_t(APackage[p]) | (uint8_t(APackage[p + 1]) << 8)); };
    size_t flags = std::string::npos;
    if ((AWhere & 1) && at >= 46 && APackage.compare(at - 46, 4, "PK\x01\x02") == 0 && u16at(at - 46 + 28) == APart.size())
      flags = at - 46 + 8;
    if ((AWhere & 2) && at >= 30 && APackage.compare(at - 30, 4, "PK\x03\x04") == 0 && u16at(at - 30 + 26) == APart.size())
      flags = at - 30 + 6;
    if (flags == std::string::npos) continue;
    APackage[flags + 1] = char(APackage[flags + 1] | 0x08);
    APackage[at + dot] = '\xB2';
  }
  return APackage;
}

}  // namespace

// A name its ZIP record misnames as UTF-8 costs that entry, not the
// package: every back end and reader opens the archive, the entry is found
// by no name, and a document that does not need it loads whole (DOCX,
// encrypted DOCX, ODT); one whose main part it is says the part is missing.
TEST(DocxReaderDamagedParts, ABrokenEntryNameCostsOnlyThatEntry)
{
  const std::string docx = qeltest::ReadFile(qeltest::DataPath("corpus-extra/docx/docx4j-odd_even_different_first_page.docx"));
  const std::string odt = qeltest::ReadFile(qeltest::DataPath("odt/tika-testODTStyles3.odt"));
  auto loadOdt = [](const std::string& APackage) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
    TQELReadODT(&doc).LoadFromStream(s);
    return doc.GetFileText();
  };
  auto loadEncrypted = [](const std::string& APackage) {
    TReadOnlyMemoryStream in(APackage.data(), int64_t(APackage.size()));
    TMemoryStream file;
    TXLSEncryption e;
    e.SetInStream(&in);
    e.SetPassword(u"pass");
    EXPECT_TRUE(e.SaveToStream(file));
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    file.SetPosition(0);
    TQELReadDOCX reader(&doc);
    reader.SetPassword(u"pass");
    reader.LoadFromStream(file);
    return doc.GetFileText();
  };
  const std::u16string docxText = LoadDamaged(docx).Body, odtText = loadOdt(odt);
  ASSERT_FALSE(docxText.empty());
  ASSERT_FALSE(odtText.empty());
  struct TCase {
    const char* Name;
    char Kind;  // 'd' DOCX, 'e' encrypted DOCX, 'o' ODT
    const std::string* Package;
    const char* Part;
    int Where;
    const char* Error;  // empty: loads whole
  };
  const TCase cases[] = {
      {"an unused part's name in both records", 'd', &docx, "docProps/app.xml", 3, ""},
      {"in the directory only", 'd', &docx, "docProps/app.xml", 1, ""},
      {"in the local header only", 'd', &docx, "docProps/app.xml", 2, ""},
      {"a thumbnail's", 'd', &docx, "docProps/thumbnail.emf", 3, ""},
      {"an unused part of an encrypted package", 'e', &docx, "docProps/app.xml", 3, ""},
      {"an unused part of an ODT", 'o', &odt, "meta.xml", 3, ""},
      {"the main part", 'd', &docx, "word/document.xml", 3, "word/document.xml"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string broken = BrokenNameCopy(*c.Package, c.Part, c.Where);
    ASSERT_NE(broken, *c.Package);
    std::u16string text;
    std::string error;
    if (c.Kind == 'd') {
      const TDamagedLoad got = LoadDamaged(broken);
      text = got.Body;
      error = got.Error;
    } else {
      try {
        text = c.Kind == 'o' ? loadOdt(broken) : loadEncrypted(broken);
      } catch (const QELException& e) {
        error = e.what();
      }
    }
    if (!*c.Error) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(U8(text), U8(c.Kind == 'o' ? odtText : docxText));
    } else {
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
      EXPECT_EQ(error.find("inconsistent"), std::string::npos) << error;
    }
    // Both ZIP back ends open the archive; where the directory misnames
    // it, the entry is listed under its own bytes (bad ones as U+FFFD) and
    // found by no name.
    const std::u16string name = U16(c.Part);
    std::u16string shown = name;
    shown[name.rfind(u'.')] = u'\uFFFD';
    TReadOnlyMemoryStream s1(broken.data(), int64_t(broken.size()));
    TZipFile zip;
    ASSERT_NO_THROW(zip.Open(s1, zmRead));
    TReadOnlyMemoryStream s2(broken.data(), int64_t(broken.size()));
    TXLSZipArchive own;
    ASSERT_NO_THROW(own.OpenRead(s2));
    if (c.Where == 2) continue;
    bool listed = false;
    for (int32_t i = 0; i < zip.FileCount(); ++i) listed = listed || zip.FileName(i) == shown;
    EXPECT_TRUE(listed);
    EXPECT_EQ(zip.IndexOf(name), -1);
    EXPECT_EQ(zip.IndexOf(shown), -1);
    EXPECT_EQ(own.Find(name), -1);
    EXPECT_EQ(own.Find(shown), -1);
  }
}

TEST(DocxReaderDamagedParts, TheMainDocumentPartStaysEssential)
{
  const std::string bytes =
      qeltest::ReadFile(qeltest::DataPath("corpus-extra/docx/docx4j-odd_even_different_first_page.docx"));
  const opctest::TEntries entries = opctest::ReadZip(bytes);
  for (const TDamage& damage : kDamages) {
    SCOPED_TRACE(damage.Name);
    const TDamagedLoad got = LoadDamaged(DamagedCopy(entries, "word/document.xml", damage));
    EXPECT_FALSE(got.Loaded);
    EXPECT_FALSE(got.Error.empty());
  }
  EXPECT_EQ(LoadDamaged(DamagedCopy(entries, "word/document.xml", kDamages[5])).Error,
            "Can not find file word/document.xml in ZIP: the package lacks its main document part, which its "
            "relationships name; the ZIP archive itself is readable");
  EXPECT_EQ(LoadDamaged(DamagedCopy(entries, "word/document.xml", kDamages[4])).Error,
            "The main document part word/document.xml is empty");
}

// The main part's relationships part left out, emptied, cut short or
// garbled: the body is read on without what it names, and the error
// collector names the part. A package of nothing but the main part needs
// no relationships part and says nothing.
TEST(DocxReaderDamagedParts, TheMainPartsRelationshipsAreSaid)
{
  const std::string bytes =
      qeltest::ReadFile(qeltest::DataPath("corpus-extra/docx/docx4j-odd_even_different_first_page.docx"));
  const opctest::TEntries entries = opctest::ReadZip(bytes);
  const std::string rels = "word/_rels/document.xml.rels";
  const std::string said = "Part \"" + rels + "\" could not be read and was skipped: ";
  for (const TDamage& damage : kDamages) {
    SCOPED_TRACE(damage.Name);
    const TDamagedLoad got = LoadDamaged(DamagedCopy(entries, rels, damage));
    ASSERT_TRUE(got.Loaded) << got.Error;
    EXPECT_FALSE(got.Body.empty());
    ASSERT_EQ(got.Warnings.size(), 1u);
    EXPECT_EQ(got.Warnings[0].substr(0, said.size()), said) << got.Warnings[0];
  }
  const TDamagedLoad bare = LoadDamaged(docxtest::MakeDocx("<w:p><w:r><w:t>bare</w:t></w:r></w:p>"));
  ASSERT_TRUE(bare.Loaded) << bare.Error;
  EXPECT_TRUE(bare.Warnings.empty());
}

// A picture whose bytes are empty, cut short or garbled keeps its place in
// the paragraph (its bytes too, written back on saving), and the error
// collector names its part.
TEST(DocxReaderDamagedParts, ADamagedPictureKeepsItsPlaceAndIsSaid)
{
  const std::string png = qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
  const std::string body =
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:blipFill><a:blip "
      "r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
      "<w:r><w:t>after</w:t></w:r></w:p>";
  const std::string wp =
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* What;  // "" when whole
  };
  std::string garbled = png;
  garbled[garbled.size() / 2] = char(garbled[garbled.size() / 2] ^ 0x55);
  const TCase cases[] = {{"whole", png, ""},
                         {"empty", "", "The part is empty"},
                         {"cut short", png.substr(0, png.size() * 2 / 3), "It is cut short"},
                         {"garbled", garbled, "Its bytes are garbled"},
                         {"no picture", DamageNotXml(png), "Its bytes are no picture of its type"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(
        errors, docxtest::MakeDocx(body, {{"word/media/image1.png", c.Bytes, "", ""}},
                                   {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")}, wp));
    auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
    ASSERT_NE(para, nullptr);
    int32_t graphics = 0;
    for (int32_t i = 0; i < para->GetCharRuns()->Count(); ++i)
      if (para->GetCharRuns()->GetItems(i)->Type_() == acrtGraphic) ++graphics;
    EXPECT_EQ(graphics, 1);
    TStringList warnings;
    errors.GetWarnings(warnings);
    if (!*c.What) {
      EXPECT_EQ(warnings.Count(), 0);
      continue;
    }
    ASSERT_EQ(warnings.Count(), 1);
    EXPECT_EQ(U8(warnings[0]),
              std::string("Picture \"word/media/image1.png\" is damaged and shows as an empty frame: ") + c.What);
  }
}

// What reading a damaged part raises is damage; a fault of the library
// itself, or a limit, is not (it stops the load).
TEST(DocxReaderDamagedParts, OnlyDamageIsTakenForDamage)
{
  EXPECT_TRUE(OPCIsPartDamage(EZipException(u"Can not find file x in ZIP")));
  EXPECT_TRUE(OPCIsPartDamage(EOPCError(u"The part is empty")));
  EXPECT_TRUE(OPCIsPartDamage(EConvertError(u"'x' is not a valid integer value")));
  EXPECT_TRUE(OPCIsPartDamage(EReadError(u"Stream read error")));
  EXPECT_FALSE(OPCIsPartDamage(QELException(u"Empty stack")));
  EXPECT_FALSE(OPCIsPartDamage(EListError(u"List index out of bounds")));
  EXPECT_FALSE(OPCIsPartDamage(EQELLimitError(u"too deep", u"x", 1)));
  // The XML reader raises damage for each kind of fault it finds.
  for (const char* text : {"<a><b></a>", "<a>", "not XML", "<?xml version=\"1.0\" encoding=\"utf8\"?><a/>"}) {
    SCOPED_TRACE(text);
    TXpgSimpleDOM dom;
    TReadOnlyMemoryStream s(text, int64_t(std::strlen(text)));
    try {
      dom.LoadFromStream(s);
      ADD_FAILURE() << "no error";
    } catch (const QELException& e) {
      EXPECT_TRUE(OPCIsPartDamage(e)) << e.what();
    }
  }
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

// A secondary part whose reading stops at a limit is no damaged part: the
// reader does not skip it with a warning, the load stops with the limit's
// error.
TEST(DocxReaderDamagedParts, ALimitInASecondaryPartStopsTheLoad)
{
  // A styles part of some 20000 bytes beside a small main document.
  std::string padding;
  for (int i = 0; padding.size() < 20000; ++i) padding += std::to_string(i * 7919 % 10007) + " ";
  const std::string styles = docxtest::WordPart(
      "styles", "<!-- " + padding + " --><w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/>"
                "</w:style>");
  const std::string body = "<w:p><w:r><w:t>text</w:t></w:r></w:p>";
  const std::string package = docxtest::MakeDocx(body, {{"word/styles.xml", styles, "styles", ""}});
  {
    // Under the default limits the part reads.
    qeltest::TLimitGuard limits;
    TQELErrorManager errors;
    EXPECT_EQ(docxtest::LoadDocx(errors, package)->GetFileText(), u"text\r\n");
    EXPECT_EQ(errors.GetWarningCount(), 0);
  }
  qeltest::TLimitGuard limits(TQELLimit::ZipEntryBytes, 10000);
  TQELErrorManager errors;
  EXPECT_THROW(docxtest::LoadDocx(errors, package), EQELLimitError);
  EXPECT_EQ(errors.GetWarningCount(), 0);
}

// The reading of an optional part: what damage raises is the part
// skipped and said; a fault of the library itself and a limit raise on,
// and nothing is said skipped.
TEST(DocxReaderDamagedParts, ReadOptionalSkipsOnlyDamage)
{
  TQELDOP dop;
  TQELNumberings numberings;
  TQELHyperlinks links;
  TQELPictures pictures;
  TDocxManager manager(&dop, &numberings, &links, &pictures);
  std::vector<std::u16string> skipped;
  manager.FOnPartSkipped = [&skipped](const std::u16string& APart, const std::u16string& AReason) {
    skipped.push_back(APart + u": " + AReason);
  };
  EXPECT_TRUE(manager.ReadOptional(u"word/styles.xml", [] {}));
  EXPECT_FALSE(manager.ReadOptional(u"word/styles.xml", [] { throw EZipException(u"Can not find file x in ZIP"); }));
  EXPECT_FALSE(manager.ReadOptional(u"word/theme/theme1.xml", [] { throw EReadError(u"Stream read error"); }));
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], u"word/styles.xml: Can not find file x in ZIP");
  EXPECT_EQ(skipped[1], u"word/theme/theme1.xml: Stream read error");
  EXPECT_THROW(manager.ReadOptional(u"word/styles.xml", [] { throw QELException(u"Empty stack"); }), QELException);
  EXPECT_THROW(manager.ReadOptional(u"word/styles.xml", [] { throw EListError(u"List index out of bounds"); }),
               EListError);
  EXPECT_THROW(manager.ReadOptional(u"word/styles.xml", [] { throw EQELLimitError(u"too deep", u"x", 1); }),
               EQELLimitError);
  EXPECT_EQ(skipped.size(), 2u);
}
