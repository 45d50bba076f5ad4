// The ODT reader judged by outside programs: the text read from a package
// equals odt2txt's text and LibreOffice's text export of the same package,
// after the stated normalisation (spaces collapsed, empty lines dropped,
// typographic punctuation folded), with two things taken out of the
// judges' texts that are not document text: odt2txt's heading underlines
// ("=====", "-----") and the list labels LibreOffice puts before list
// items ("•", "◦", "▪").
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

void OdoParas(TQELLogParas* AParas, std::u16string& AOut)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(item);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) OdoParas(t->GetRows(r)->GetCells(c)->GetParas(), AOut);
      continue;
    }
    auto* p = static_cast<TQELLogPara*>(item);
    for (int32_t k = 0; k < p->Count(); ++k) {
      TQELCharRun* run = p->GetItems(k);
      if (run->Type_() == acrtText) AOut += run->GetRawText();
      else if (run->Type_() == acrtTab) AOut += u'\t';
      else if (run->Type_() == acrtBreak && static_cast<TQELCharRunBreak*>(run)->FBreakType == acrbtLineBreak)
        AOut += u'\n';
    }
    AOut += u'\n';
  }
}

std::string OdoReadText(const std::string& APath)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  const std::string bytes = qeltest::ReadFile(APath);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TQELReadODT reader(&doc);
  reader.LoadFromStream(in);
  std::u16string s;
  OdoParas(doc.GetLogParas(), s);
  return U8(s);
}

// Lines of AText without those that consist of one repeated "=" or "-".
std::string OdoDropUnderlines(const std::string& AText)
{
  std::istringstream in(AText);
  std::string line, out;
  while (std::getline(in, line)) {
    const bool underline = line.size() >= 2 && line.find_first_not_of(line[0]) == std::string::npos &&
                           (line[0] == '=' || line[0] == '-');
    if (!underline) out += line + "\n";
  }
  return out;
}

const char* const OdoFixtures[] = {"odt/mixed.odt", "odt/tika-testODTStyles3.odt"};

// Lines of AText without odt2txt's frame markers ("[-- Image: name --]"),
// which name a frame and are no text of the document.
std::string OdoDropFrameMarkers(const std::string& AText)
{
  std::istringstream in(AText);
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t p = line.find("[-- Image: ");
    if (p != std::string::npos) {
      const size_t e = line.find(" --]", p);
      if (e != std::string::npos) line.erase(p, e + 4 - p);
    }
    out += line + "\n";
  }
  return out;
}

TEST(ReadODTOracle, TextEqualsOdt2txt)
{
  ASSERT_TRUE(qeltest::RequireProgram("odt2txt", "odt2txt"));
  // odt2txt prints comments inline with the text; the fixture made here
  // has none.
  const std::string path = qeltest::DataPath("odt/mixed.odt");
  const qeltest::ProgramResult r = qeltest::RunProgram({"odt2txt", "--width=-1", "--encoding=UTF-8", path});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // odt2txt puts an empty line after each paragraph and writes runs of
  // blanks and tabs as blanks of its own.
  EXPECT_TRUE(qeltest::TextsMatch(OdoDropUnderlines(r.Out), OdoReadText(path),
                                  {.CollapseSpaces = true, .DropEmptyLines = true}));
}

// LibreOffice's package with text boxes in frames (a caption beside its
// paragraph, a box in a table cell, a box in a box): odt2txt shows each
// box's paragraphs before the paragraph that holds the frame, and so does
// the reader. (LibreOffice's own text export leaves boxes out.)
TEST(ReadODTOracle, TextBoxesEqualOdt2txt)
{
  ASSERT_TRUE(qeltest::RequireProgram("odt2txt", "odt2txt"));
  const std::string path = qeltest::DataPath("odt/frames.odt");
  const qeltest::ProgramResult r = qeltest::RunProgram({"odt2txt", "--width=-1", "--encoding=UTF-8", path});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::string ours = OdoReadText(path);
  // odt2txt puts an empty line after each paragraph.
  EXPECT_TRUE(qeltest::TextsMatch(OdoDropFrameMarkers(r.Out), ours, {.DropEmptyLines = true}));
  EXPECT_NE(ours.find("Figure 1: a captioned frame\nSecond line of the caption\nAnchor paragraph text.\n"),
            std::string::npos)
      << ours;
}

TEST(ReadODTOracle, TextEqualsLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  std::vector<std::string> paths;
  for (const char* f : OdoFixtures) paths.push_back(qeltest::DataPath(f));
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert(paths, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_TRUE(txt[i].Ok()) << txt[i].Error;
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(txt[i].Output), OdoReadText(paths[i]),
                                    {.DropBom = true, .DropListLabelsFrom = qeltest::TextSide::Expected}));
  }
}

}  // namespace
