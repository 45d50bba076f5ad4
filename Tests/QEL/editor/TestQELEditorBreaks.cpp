// Breaks typed through the engine's control commands end up in the saved
// file where they were typed: a page break between two typed texts is a
// page-type break between them in the DOCX, and LibreOffice lays the text
// out on two pages.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// An XPath number over word/document.xml of a DOCX package.
int EngBreaksXPathCount(const std::string& ADocx, const std::string& AExpr)
{
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", ADocx, "word/document.xml"});
  EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  const qeltest::ProgramResult n = qeltest::RunProgram({"xmllint", "--xpath", "count(" + AExpr + ")", "-"}, opt);
  EXPECT_TRUE(n.Succeeded()) << n.Describe();
  return std::atoi(n.Out.c_str());
}

std::string EngBreaksLocal(const std::string& AName) { return "//*[local-name()='" + AName + "']"; }

// The number pdfinfo gives for "Pages:"; -1 when it cannot say.
int EngBreaksPdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  EXPECT_TRUE(info.Succeeded()) << info.Describe();
  const size_t at = info.Out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.Out.c_str() + at + 6);
}

using EngBreaks = qeltest::EditorEngineFixture;

TEST_F(EngBreaks, APageBreakSeparatesTwoTextsOnTwoPages)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  struct Case {
    const char* Name;
    bool Inside;  // the break goes between two texts already typed
  };
  const Case cases[] = {{"after typed text, then more text", false}, {"inside a typed paragraph", true}};
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    if (c.Inside) {
      Type(u"first page textsecond page text");
      PlaceCaret(0, 16);
      Ed->CommandUI(zocControlPageBreak);
    } else {
      Type(u"first page text");
      Ed->CommandUI(zocControlPageBreak);
      Type(u"second page text");
    }
    EXPECT_EQ(Main()->GetPages()->Count(), 2) << "our own layout";
    EXPECT_EQ(Caret()->FPara, Para(1));

    const std::string path = qeltest::TempDir() + "/editor-pagebreak.docx";
    Ed->SaveToFile(U16(path));
    files.push_back(path);
    const std::string pageBreak = EngBreaksLocal("br") + "[@*[local-name()='type']='page']";
    EXPECT_EQ(EngBreaksXPathCount(path, pageBreak), 1);
    // Document order: the first text, the break, the second text.
    EXPECT_EQ(EngBreaksXPathCount(path, pageBreak + "[preceding::*[local-name()='t'][. = 'first page text']]"
                                                    "[following::*[local-name()='t'][. = 'second page text']]"),
              1);

    // One undo step takes the break back out (after one for each typed
    // character).
    const int steps = c.Inside ? 1 : 1 + int(std::u16string(u"second page text").size());
    for (int i = 0; i < steps; ++i) Ed->CommandUI(zocControlUndo);
    EXPECT_EQ(Text(), c.Inside ? u"first page textsecond page text" : u"first page text");
    EXPECT_EQ(Main()->GetLogParas()->Count(), 1);
    EXPECT_EQ(Main()->GetPages()->Count(), 1);
  }

  const auto pdf = qeltest::LibreOfficeConvert(files, "pdf");
  ASSERT_EQ(pdf.size(), files.size());
  for (const auto& p : pdf) {
    SCOPED_TRACE(p.Input);
    ASSERT_TRUE(p.Ok()) << p.Error;
    EXPECT_EQ(EngBreaksPdfPages(p.Output), 2);
  }
}

}  // namespace
