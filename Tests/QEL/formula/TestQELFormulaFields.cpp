// Formula fields of a document: a DOCX written by Python's zipfile is read,
// UpdateFields compiles each formula once and shows the text of its value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "TestSupport.h"

namespace {

// Writes a DOCX whose one paragraph holds simple fields with the given
// instructions (each showing "old").
const char* const kFldScript = R"PY(
import sys, zipfile
from xml.sax.saxutils import quoteattr
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
fields = ''.join('<w:fldSimple w:instr=%s><w:r><w:t>old</w:t></w:r></w:fldSimple>' % quoteattr(i)
                 for i in sys.argv[2:])
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<w:document xmlns:w="%s"><w:body><w:p>%s</w:p></w:body></w:document>' % (W, fields))
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml',
        '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '</Types>')
    z.writestr('_rels/.rels',
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>')
    z.writestr('word/document.xml', doc)
)PY";

// The texts of the document's simple-field runs, in order.
std::vector<std::string> FldTexts(TQELLogDocEditor& ADoc, std::vector<TQELCharRunSimpleField*>* ARuns = nullptr)
{
  // Each simple-field run adds one entry to out and, when ARuns is given, one pointer to it in the
  // same step, so index i means the same field in both lists. ARuns is appended to and not cleared
  // first.
  std::vector<std::string> out;
  TQELLogParasIterator walker;
  walker.FCharRunEvent = [&](TObject* AObj) {
    // The walker hands over a plain TObject, so the cast to the run base comes first. The type tag
    // must be tested before the second static_cast, which checks nothing at run time.
    auto* run = static_cast<TQELCharRun*>(AObj);
    if (run->Type_() != acrtSimpleField) return;
    auto* field = static_cast<TQELCharRunSimpleField*>(run);
    out.push_back(U8(field->GetRawText()));
    if (ARuns) ARuns->push_back(field);
  };
  walker.Iterate(ADoc.GetLogParas());
  return out;
}

}  // namespace

TEST(FormulaFields, DocxFieldsShowTheirValuesAfterUpdate)
{
  const std::string path = qeltest::TempDir() + "/fields.docx";
  // With "-c", Python puts "-c" itself in sys.argv[0], so the path arrives as argv[1] and the six
  // instructions as argv[2:], in the order the expected texts follow.
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", kFldScript, path, "= 6*7", "= 10/4", "= 1/0", "= \"a\"&1", "= 1+", "=SUM(1,2)"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::string bytes = qeltest::ReadFile(path);

  // The error manager is declared before the document that receives its address, so it is
  // destroyed after it.
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
  TQELReadDOCX reader(&doc);
  reader.LoadFromStream(s);

  std::vector<TQELCharRunSimpleField*> runs;
  const std::vector<std::string> before = FldTexts(doc, &runs);
  // A fatal assertion, because runs[0] is used below and would be out of range on an empty list.
  ASSERT_EQ(before.size(), 6u);
  // Drops whatever loading may have reported, so the count below covers UpdateFields alone.
  errors.Clear();
  doc.UpdateFields();
  // "= 1+" is malformed: reported, shown empty. SUM computes.
  EXPECT_EQ(FldTexts(doc), (std::vector<std::string>{"42", "2.5", "#DIV/0!", "a1", "", "3"}));
  // Division by zero does not count here: "= 1/0" compiles and its value is the error text
  // "#DIV/0!". Only the formula that fails to compile is reported.
  EXPECT_EQ(errors.GetErrorCount(), 1);

  // Each formula is compiled once: the token code stays with the field.
  auto* first = dynamic_cast<TQELFormulaField*>(runs[0]->GetSimpField());
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->IsCompiled());
  // Kept to compare addresses later, not contents: a recompilation giving equal bytes in a new
  // block should not pass as the stored code.
  const uint8_t* code = first->GetPtgs();
  // Puts the old text back, so that "42" can only reappear if the second update evaluates the
  // stored code and writes the result again.
  runs[0]->SetRawText(u"old");
  doc.UpdateFields();
  EXPECT_EQ(first->GetPtgs(), code);
  EXPECT_EQ(U8(runs[0]->GetRawText()), "42");
  // The count was not cleared between the updates, so it is one report from each: 1 + 1 = 2.
  EXPECT_EQ(errors.GetErrorCount(), 2) << "the malformed one is compiled again and reported again";
}
