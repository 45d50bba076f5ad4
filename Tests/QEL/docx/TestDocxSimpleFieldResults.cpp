// Simple fields (w:fldSimple) show the result the file holds where the
// model cannot compute their value, in the text output and in the PDF, as
// complex fields do; the fields it computes show the computed value in
// print.
#include <gtest/gtest.h>

#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;

namespace {

struct TSfCase {
  const char* Instr;
  const char* Result;  // what the file holds
  const char* Text;    // what the text output shows
  const char* Printed;  // what the PDF shows
};

// The document has no properties part: no author and no file name known.
const TSfCase kSfCases[] = {
    {" SEQ Figure \\* ARABIC ", "7", "7", "7"},
    {" DOCPROPERTY Company ", "ACME", "ACME", "ACME"},
    {" MERGEFIELD  kundenname  \\* Lower ", "\xC2\xABKundenname\xC2\xBB", "\xC2\xABKundenname\xC2\xBB",
     "\xC2\xABKundenname\xC2\xBB"},
    {" AUTHOR ", "Old Author", "Old Author", "Old Author"},
    {" USERNAME ", "bob", "bob", "bob"},
    {" FILENAME ", "x.docx", "x.docx", "x.docx"},
    {" TITLE ", "The title", "The title", "The title"},
    {" PAGE ", "9", "9", "1"},
};

std::string SfBody()
{
  std::string body;
  int n = 0;
  for (const TSfCase& c : kSfCases)
    body += "<w:p><w:r><w:t>F" + std::to_string(n++) + ":</w:t></w:r><w:fldSimple w:instr=\"" + c.Instr +
            "\"><w:r><w:t>" + c.Result + "</w:t></w:r></w:fldSimple><w:r><w:t>|</w:t></w:r></w:p>";
  return body;
}

class DocxSimpleFieldResults : public DocxReaderFixture {};

}  // namespace

TEST_F(DocxSimpleFieldResults, TextShowsTheResultTheFileHolds)
{
  LoadBody(SfBody());
  const std::string text = U8(Doc->GetFileText());
  int n = 0;
  for (const TSfCase& c : kSfCases) {
    const std::string line = "F" + std::to_string(n++) + ":" + c.Text + "|";
    EXPECT_NE(text.find(line), std::string::npos) << c.Instr << "\n" << text;
  }
}

TEST_F(DocxSimpleFieldResults, PdfShowsTheResultOrTheComputedValue)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  LoadBody(SfBody());
  const std::string pdf = qeltest::TempDir() + "/simple-field-results.pdf";
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  writer.SaveToFile(U16(pdf));
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", pdf, "-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  int n = 0;
  for (const TSfCase& c : kSfCases) {
    const std::string line = "F" + std::to_string(n++) + ":" + c.Printed + "|";
    EXPECT_NE(r.Out.find(line), std::string::npos) << c.Instr << "\n" << r.Out;
  }
}
