// The document's language and its lists' number formats survive our
// writers: the DOCX save keeps the default run properties' language, and
// the RTF writer gives every numbered level its own number format
// (\levelnfc), which our RTF reader and LibreOffice read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;
using docxtest::TPart;
using docxtest::WordPart;

namespace {

std::string LfNoBreaks(const std::string& AXml)
{
  std::string out;
  for (char c : AXml)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// A one-item list whose level counts in AFormat from 3.
std::string LfListPackage(const std::string& AFormat)
{
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"" + AFormat +
      "\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/>"
      "</w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  return docxtest::MakeDocx(
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r>"
      "</w:p>",
      {TPart{"word/numbering.xml", WordPart("numbering", numbering), "numbering", ""}});
}

struct TLfFormat {
  const char* Format;  // the DOCX number format
  int Nfc;             // the RTF code
  const char* Label;   // LibreOffice's label of item 3 in our RTF (UTF-8)
};

const TLfFormat kLfFormats[] = {
    {"ordinal", 5, "3rd."},
    {"cardinalText", 6, "Three."},
    {"ordinalText", 7, "Third."},
    {"decimalEnclosedCircle", 18, "\xE2\x91\xA2."},
    {"decimalZero", 22, "03."},
    {"chineseCounting", 37, "\xE4\xB8\x89."},
    {"chineseLegalSimplified", 38, "\xE5\x8F\x81."},
    {"koreanCounting", 42, "\xEC\x82\xBC."},
    {"hebrew1", 45, "\xD7\x92."},
    {"arabicAlpha", 46, "\xD8\xAA."},
    {"upperRoman", 1, "III."},
    {"decimal", 0, "3."},
};

std::string LfRtf(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteRTF(ADoc).SaveToStream(out, nullptr);
  return out.AsString();
}

class DocxLanguageAndListFormats : public DocxReaderFixture {};

}  // namespace

// The default language of a French document is in our save's styles, with
// its East Asian and complex-script languages.
TEST_F(DocxLanguageAndListFormats, DocxSaveKeepsTheDefaultLanguage)
{
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"fr-FR\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>";
  LoadBody("<w:p><w:r><w:t>Bonjour</w:t></w:r></w:p>",
           {TPart{"word/styles.xml", WordPart("styles", styles), "styles", ""}});
  const std::string saved = docxtest::SaveDocx(Doc.get());
  const std::string xml = LfNoBreaks(opctest::EntryOf(opctest::ReadZip(saved), "word/styles.xml"));
  const size_t defaults = xml.find("<w:rPrDefault>");
  ASSERT_NE(defaults, std::string::npos) << xml;
  const size_t lang = xml.find("<w:lang w:val=\"fr-FR\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"", defaults);
  EXPECT_NE(lang, std::string::npos) << xml;
  EXPECT_LT(lang, xml.find("</w:rPrDefault>")) << xml;

  // Read back, saved again: still there.
  TQELErrorManager errors;
  auto back = docxtest::LoadDocx(errors, saved);
  const std::string again = LfNoBreaks(opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(back.get())), "word/styles.xml"));
  EXPECT_NE(again.find("w:val=\"fr-FR\""), std::string::npos) << again;

  // A document that names no language gets none.
  TQELErrorManager plainErrors;
  auto plain = docxtest::LoadDocx(plainErrors, docxtest::MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  const std::string none = opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(plain.get())), "word/styles.xml");
  EXPECT_EQ(none.find("<w:lang"), std::string::npos) << none;
}

// Each format's RTF code, read back by our RTF reader as the same format.
TEST_F(DocxLanguageAndListFormats, RtfWritesEachLevelsNumberFormat)
{
  for (const TLfFormat& f : kLfFormats) {
    SCOPED_TRACE(f.Format);
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, LfListPackage(f.Format));
    const std::string rtf = LfRtf(doc.get());
    EXPECT_NE(rtf.find("\\levelnfc" + std::to_string(f.Nfc) + "\\"), std::string::npos) << rtf;

    TQELErrorManager backErrors;
    TQELLogDocEditor back(aldtMain, &backErrors, nullptr);
    TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
    TQELReadRTF(&back).LoadFromStream(in, false);
    auto* p = dynamic_cast<TQELLogPara*>(back.GetLogParas()->GetItems(0));
    ASSERT_NE(p, nullptr);
    const TQELPAPX* papx = p->GetPAPX();
    TQELNumbering* level = papx ? dynamic_cast<TQELNumbering*>(papx->GetNumbering()) : nullptr;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(QELNumberText(level->FStyle, level->FStyleEx, 3),
              QELNumberText(doc->GetNumberings()->GetItems(0)->GetItems(0)->FStyle,
                            doc->GetNumberings()->GetItems(0)->GetItems(0)->FStyleEx, 3));
  }
}

// LibreOffice numbers the item of our RTF in the document's format.
TEST_F(DocxLanguageAndListFormats, LibreOfficeReadsTheFormatsOfOurRtf)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  std::vector<std::string> files;
  for (const TLfFormat& f : kLfFormats) {
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, LfListPackage(f.Format));
    const std::string path = qeltest::TempDir() + "/list-format-" + f.Format + ".rtf";
    qeltest::WriteFile(path, LfRtf(doc.get()));
    files.push_back(path);
  }
  const std::vector<qeltest::ConvertedFile> texts = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(kLfFormats[i].Format);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    const std::string text = qeltest::ReadFile(texts[i].Output);
    EXPECT_NE(text.find(std::string(kLfFormats[i].Label) + " item"), std::string::npos) << text;
  }
}
