// Page-number and page-count fields written as complex fields with blanks
// around the instruction (" PAGE ", as Word and LibreOffice write them)
// become simple-field runs, in the body and in headers and footers, so that
// painting can give each page its own number; other blank-led complex
// fields and fields nested in another field's instruction stay complex.
#include <gtest/gtest.h>

#include <string>

#include "DocxReaderTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"

namespace {

std::string PgfR(const std::string& AInner) { return "<w:r>" + AInner + "</w:r>"; }

// A complex field: begin, the instruction in one run, separate, the stored
// result in an italic run, end.
std::string PgfField(const std::string& AInstr, const std::string& AResult)
{
  return PgfR("<w:fldChar w:fldCharType=\"begin\"/>") +
         PgfR("<w:instrText xml:space=\"preserve\">" + AInstr + "</w:instrText>") +
         PgfR("<w:fldChar w:fldCharType=\"separate\"/>") + "<w:r><w:rPr><w:i/></w:rPr><w:t>" + AResult +
         "</w:t></w:r>" + PgfR("<w:fldChar w:fldCharType=\"end\"/>");
}

std::string PgfP(const std::string& AContent) { return "<w:p>" + AContent + "</w:p>"; }

// The kinds of the simple-field runs of APara, in order ("page", "count",
// "other"), and whether it still holds complex-field markers.
std::string PgfKinds(TQELLogPara* APara)
{
  std::string s;
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* r = APara->GetItems(i);
    if (r->Type_() == acrtSimpleField) {
      const TQELSimpleField* f = static_cast<TQELCharRunSimpleField*>(r)->GetSimpField();
      s += f->FType == asftPage ? "page " : f->FType == asftNumpages ? "count " : "other ";
    } else if (r->Type_() == acrtLinked) {
      s += "marker ";
    }
  }
  return s;
}

class DocxReaderPageFields : public docxtest::DocxReaderFixture {};

TEST_F(DocxReaderPageFields, BlankLedPageFieldsBecomeSimpleFields)
{
  LoadBody(PgfP(PgfR("<w:t xml:space=\"preserve\">Page </w:t>") + PgfField(" PAGE ", "4") +
                PgfR("<w:t xml:space=\"preserve\"> of </w:t>") + PgfField(" NUMPAGES \\* MERGEFORMAT ", "9")) +
           PgfP(PgfField(" DATE \\@ \"d.M.yyyy\" ", "1.2.2003")) +
           // A PAGE field inside the instruction of a formula field.
           PgfP(PgfR("<w:fldChar w:fldCharType=\"begin\"/>") + PgfR("<w:instrText xml:space=\"preserve\"> = </w:instrText>") +
                PgfField(" PAGE ", "2") + PgfR("<w:instrText xml:space=\"preserve\"> + 1 </w:instrText>") +
                PgfR("<w:fldChar w:fldCharType=\"separate\"/>") + PgfR("<w:t>3</w:t>") +
                PgfR("<w:fldChar w:fldCharType=\"end\"/>")));
  TQELLogPara* p = Para(0);
  EXPECT_EQ(PgfKinds(p), "page count ");
  EXPECT_EQ(p->GetText(), u"Page 4 of 9") << "the stored results stay as the runs' text";
  // The result's formatting goes with it.
  ASSERT_EQ(p->GetItems(1)->Type_(), acrtSimpleField);
  ASSERT_NE(p->GetItems(1)->GetCHPX(), nullptr);
  EXPECT_TRUE(p->GetItems(1)->GetCHPX()->GetItalic());
  EXPECT_EQ(static_cast<TQELCharRunSimpleField*>(p->GetItems(1))->GetSimpField()->GetInstrText(), u"PAGE");
  EXPECT_EQ(PgfKinds(Para(1)), "marker marker marker ") << "other blank-led fields stay complex";
  EXPECT_NE(PgfKinds(Para(2)).find("marker"), std::string::npos);
  EXPECT_EQ(PgfKinds(Para(2)).find("page"), std::string::npos) << "nested in an instruction: left as it was";
}

TEST_F(DocxReaderPageFields, HeaderAndFooterFieldsAreSimpleAndWrittenBack)
{
  const std::string footer = docxtest::WordPart(
      "ftr", PgfP(PgfR("<w:t xml:space=\"preserve\">Page </w:t>") + PgfField(" PAGE ", "1") +
                  PgfR("<w:t xml:space=\"preserve\"> of </w:t>") + PgfField(" NUMPAGES ", "1")));
  const std::string header = docxtest::WordPart("hdr", PgfP(PgfField("PAGE", "1")));
  const std::string body =
      PgfP(PgfR("<w:t>x</w:t>")) +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
  const std::vector<docxtest::TPart> parts = {{"word/footer1.xml", footer, "footer", "rIdF"},
                                              {"word/header1.xml", header, "header", "rIdH"}};
  LoadBody(body, parts);
  ASSERT_NE(Doc->GetFooters()->GetDefault(), nullptr);
  auto first = [](TQELLogDocEditor* ADoc) {
    return dynamic_cast<TQELLogPara*>(ADoc->GetLogParas()->GetItems(0));
  };
  EXPECT_EQ(PgfKinds(first(Doc->GetFooters()->GetDefault())), "page count ");
  EXPECT_EQ(PgfKinds(first(Doc->GetHeaders()->GetDefault())), "page ");

  // Written back as simple fields and read again alike.
  TMemoryStream out;
  TQELWriteDOCX(Doc.get()).SaveToStream(out);
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  Load(out.AsString());
  ASSERT_NE(Doc->GetFooters()->GetDefault(), nullptr);
  EXPECT_EQ(PgfKinds(first(Doc->GetFooters()->GetDefault())), "page count ");
  EXPECT_EQ(first(Doc->GetFooters()->GetDefault())->GetText(), u"Page 1 of 1");
}

}  // namespace
