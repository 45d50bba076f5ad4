// Packages of the strict conformance class: relationship types under
// "http://purl.oclc.org/ooxml/officeDocument/relationships/" and the strict
// WordprocessingML namespace open like transitional ones, with their
// styles, lists and hyperlinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Checks the reading of strict packages at two depths: first the function that translates
// relationship types on its own, then a whole package built in memory and loaded. The second test
// follows the loaded paragraphs to their style, list level and link, each of which is reached
// through a strict relationship. Both tests append kinds to kStrictRel, so it must keep its final
// slash. kStrictNs goes into a root element's start tag and binds the w and r prefixes used in the
// content.
const std::string kStrictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
const std::string kStrictNs = "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
                              "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"";

TEST(DocxReaderStrict, StrictRelationshipTypesStandForTransitionalOnes)
{
  const std::string t = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Each row pairs a type with what the translation must give. The bare prefix names no kind and
  // stays as it is. The "relationshipsX" row shares all but the slash with the prefix, so a match
  // that left the slash out would wrongly rewrite it.
  const struct {
    std::string Type;
    std::string Expected;
  } cases[] = {
      {kStrictRel + "officeDocument", t + "officeDocument"},
      {kStrictRel + "styles", t + "styles"},
      {kStrictRel + "footnotes", t + "footnotes"},
      // The kinds named differently in the two classes.
      {kStrictRel + "extendedProperties", t + "extended-properties"},
      {kStrictRel + "customProperties", t + "custom-properties"},
      // Transitional and package-level types, and anything else, unchanged.
      {t + "numbering", t + "numbering"},
      {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
       "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
      {kStrictRel, kStrictRel},
      {"http://purl.oclc.org/ooxml/officeDocument/relationshipsX/styles",
       "http://purl.oclc.org/ooxml/officeDocument/relationshipsX/styles"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(OPCTransitionalRelType(U16(c.Type))), c.Expected) << c.Type;
}

// A strict package as Word writes one: document, styles, numbering and an
// external hyperlink, every relationship and namespace strict.
TEST(DocxReaderStrict, StrictPackageReadsLikeATransitionalOne)
{
  // AElement names both the opening and the closing tag, so "styles" gives a w:styles root around
  // the content. The namespaces are declared only on this root.
  auto part = [](const std::string& AElement, const std::string& AContent) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + AElement + " " + kStrictNs + ">" +
           AContent + "</w:" + AElement + ">";
  };
  // The ids here tie the parts together: Title must match a styleId, numId 1 a w:num, and rIdLink
  // a relationship of the main part.
  const std::string document = part(
      "document",
      "<w:body><w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>Strict title</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
      "<w:hyperlink r:id=\"rIdLink\"><w:r><w:t>linked item</w:t></w:r></w:hyperlink></w:p></w:body>");
  // The id and the name differ on purpose of the check below: finding "Strict Title" shows that
  // the styles part was read, not just the id in the paragraph.
  const std::string styles =
      part("styles", "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Strict Title\"/></w:style>");
  // The list resolves in two steps: numId 1 leads to abstractNumId 0, whose level 0 is upper
  // Roman.
  const std::string numbering =
      part("numbering",
           "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
           "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  // Targets are relative to the folder of the part that owns them, so "styles.xml" means
  // word/styles.xml. The link's target is external and has no entry in the package.
  opctest::TEntries entries = {
      {"[Content_Types].xml",
       opctest::ContentTypesXml("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")},
      {"_rels/.rels", opctest::RelsXml({opctest::Rel("rId1", kStrictRel + "officeDocument", "word/document.xml")})},
      {"word/document.xml", document},
      {"word/styles.xml", styles},
      {"word/numbering.xml", numbering},
      {"word/_rels/document.xml.rels",
       opctest::RelsXml({opctest::Rel("rId2", kStrictRel + "styles", "styles.xml"),
                         opctest::Rel("rId3", kStrictRel + "numbering", "numbering.xml"),
                         opctest::Rel("rIdLink", kStrictRel + "hyperlink", "https://example.org/strict",
                                      "TargetMode=\"External\"")})},
  };
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, opctest::MakeZip(entries));
  TQELLogParas* body = doc->GetLogParas();
  // Stops the test before items 0 and 1 are asked for.
  ASSERT_GE(body->Count(), 2);
  auto* title = dynamic_cast<TQELLogPara*>(body->GetItems(0));
  auto* item = dynamic_cast<TQELLogPara*>(body->GetItems(1));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(title->GetText(), u"Strict title");
  ASSERT_NE(title->GetPAPX()->GetStyle(), nullptr);
  EXPECT_EQ(title->GetPAPX()->GetStyle()->FName, u"Strict Title");
  // The cast gives null both for a paragraph without numbering and for another type, so the
  // assertion covers both.
  auto* level = dynamic_cast<TQELNumbering*>(item->GetPAPX()->GetNumbering());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->FStyle, anstUpperRoman);
  std::u16string address;
  // Without a hyperlink run the address stays empty and the comparison below fails.
  for (int32_t i = 0; i < item->Count(); ++i)
    if (auto* run = dynamic_cast<TQELCharRunHyperlink*>(item->GetItems(i)); run && run->GetHyperlink())
      address = run->GetHyperlink()->FAddress;
  EXPECT_EQ(address, u"https://example.org/strict");
}

}  // namespace
