// Field characters and instructions written into one w:r, in every
// arrangement a writer may choose (pandoc writes a whole field into one
// run), read as the same pieces in runs of their own are: the instruction
// kept, the result shown. Also inside hyperlinks and content controls,
// nested fields, and our DOCX save of such a field; LibreOffice judges the
// text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

using docxtest::MakeDocx;

namespace {

const std::string kBegin = "<w:fldChar w:fldCharType=\"begin\"/>";
const std::string kSeparate = "<w:fldChar w:fldCharType=\"separate\"/>";
const std::string kEnd = "<w:fldChar w:fldCharType=\"end\"/>";

std::string FrInstr(const std::string& AText)
{
  return "<w:instrText xml:space=\"preserve\">" + AText + "</w:instrText>";
}
std::string FrText(const std::string& AText) { return "<w:t xml:space=\"preserve\">" + AText + "</w:t>"; }

// The pieces of one run's content, split into runs after the pieces whose
// bit is set in ASplits (bit i: a run ends after piece i), each run with
// the properties ARPr.
std::string FrRuns(const std::vector<std::string>& APieces, uint32_t ASplits, const std::string& ARPr)
{
  std::string out = "<w:r>" + ARPr;
  for (size_t i = 0; i < APieces.size(); ++i) {
    out += APieces[i];
    if (i + 1 < APieces.size() && (ASplits >> i & 1u)) out += "</w:r><w:r>" + ARPr;
  }
  return out + "</w:r>";
}

// What the reader made of the body: per paragraph its runs by kind, text,
// bold, and the instruction or address of fields and links.
std::string FrShape(TQELLogDocEditor* ADoc)
{
  std::string out;
  TQELLogParas* paras = ADoc->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i) {
    auto* p = dynamic_cast<TQELLogPara*>(paras->GetItems(i));
    if (!p) continue;
    out += "P:";
    for (int32_t r = 0; r < p->Count(); ++r) {
      TQELCharRun* run = p->GetItems(r);
      out += " " + std::to_string(int(run->Type_())) + "'" + U8(run->GetText()) + "'";
      if (run->GetCHPX() && run->GetCHPX()->GetBold()) out += "*";
      if (auto* linked = dynamic_cast<TQELCharRunLinked*>(run))
        if (TQELComplexField* f = linked->AsComplex()) out += "[" + U8(f->GetInstrText()) + "]";
      if (auto* link = dynamic_cast<TQELCharRunHyperlink*>(run))
        if (link->GetHyperlink()) out += "{" + U8(link->GetHyperlink()->FAddress) + "}";
      if (auto* simple = dynamic_cast<TQELCharRunSimpleField*>(run))
        if (simple->GetSimpField()) out += "{" + U8(simple->GetSimpField()->GetInstrText()) + "}";
    }
    out += "\n";
  }
  return out;
}

std::unique_ptr<TQELLogDocEditor> FrLoad(TQELErrorManager& AErrors, const std::string& ABody)
{
  return docxtest::LoadDocx(AErrors, MakeDocx(ABody));
}

// Long fields are split at most twice unless QEL_FIELD_SPLITS=all asks
// for every way (by hand: thousands of loads).
bool FrEverySplit()
{
  const char* all = std::getenv("QEL_FIELD_SPLITS");
  return all && std::string(all) == "all";
}

struct FrCase {
  const char* Name;
  std::vector<std::string> Pieces;  // the content of the field's runs, in order
  const char* Text;                 // the paragraph's text
};

// Fields whose result "Harbour" stands between "Before " and " after"
// (fields LibreOffice shows the result of as the file has it).
std::vector<FrCase> FrCases()
{
  return {
      {"reference field", {kBegin, FrInstr(" REF Harbour \\h "), kSeparate, FrText("Harbour"), kEnd},
       "Before Harbour after"},
      {"hyperlink field",
       {kBegin, FrInstr(" HYPERLINK \"http://example.com/\" "), kSeparate, FrText("Harbour"), kEnd},
       "Before Harbour after"},
      {"instruction in two pieces",
       {kBegin, FrInstr(" MERGEFIELD "), FrInstr("Harbour "), kSeparate, FrText("Harbour"), kEnd},
       "Before Harbour after"},
      {"result in two pieces", {kBegin, FrInstr(" QUOTE \"Harbour\" "), kSeparate, FrText("Har"), FrText("bour"), kEnd},
       "Before Harbour after"},
      {"text around the field",
       {FrText("Before "), kBegin, FrInstr(" REF Harbour "), kSeparate, FrText("Harbour"), kEnd, FrText(" after")},
       "Before Before Harbour after after"},
      {"field without result", {kBegin, FrInstr(" XYZ "), kSeparate, kEnd}, "Before  after"},
      // A contents entry: a page reference in the result of a link.
      {"nested field",
       {kBegin, FrInstr(" HYPERLINK \\l \"there\" "), kSeparate, FrText("Har"), kBegin, FrInstr(" PAGEREF there \\h "),
        kSeparate, FrText("bour"), kEnd, kEnd},
       "Before Harbour after"},
  };
}

// Where the field's runs stand in the paragraph.
struct FrContext {
  const char* Name;
  const char* Open;
  const char* Close;
};

const FrContext kFrContexts[] = {
    {"paragraph", "", ""},
    {"hyperlink", "<w:hyperlink w:anchor=\"there\">", "</w:hyperlink>"},
    {"content control", "<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>"},
};

std::string FrBody(const FrContext& AContext, const std::string& ARuns)
{
  return "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>" + std::string(AContext.Open) + ARuns +
         AContext.Close + "<w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>";
}

TEST(DocxFieldsInOneRun, EverySplitOfTheRunsReadsAsSeparateRuns)
{
  const std::string bold = "<w:rPr><w:b/></w:rPr>";
  for (const FrCase& c : FrCases()) {
    for (const FrContext& context : kFrContexts) {
      const size_t n = c.Pieces.size();
      const uint32_t all = (1u << (n - 1)) - 1;  // every piece a run of its own
      TQELErrorManager errors;
      const std::string expected = FrShape(FrLoad(errors, FrBody(context, FrRuns(c.Pieces, all, bold))).get());
      // The judge's own arrangement keeps the instruction and the text.
      EXPECT_NE(expected.find_first_of("[{"), std::string::npos) << c.Name << " / " << context.Name << "\n" << expected;
      for (uint32_t splits = 0; splits < all; ++splits) {
        if (!FrEverySplit() && n > 6 && std::popcount(splits) > 2) continue;
        TQELErrorManager e;
        std::unique_ptr<TQELLogDocEditor> doc = FrLoad(e, FrBody(context, FrRuns(c.Pieces, splits, bold)));
        ASSERT_EQ(FrShape(doc.get()), expected) << c.Name << " / " << context.Name << ", splits " << splits;
        ASSERT_EQ(U8(doc->GetLogParas()->GetItems(0)->GetPlainText()), c.Text) << c.Name << " / " << context.Name;
      }
    }
  }
}

TEST(DocxFieldsInOneRun, OurSaveWritesTheFieldWhole)
{
  for (const FrCase& c : FrCases()) {
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = FrLoad(errors, FrBody(kFrContexts[0], FrRuns(c.Pieces, 0, "")));
    const std::string shape = FrShape(doc.get());
    const std::string saved = docxtest::SaveDocx(doc.get());
    const std::string document = opctest::EntryOf(opctest::ReadZip(saved), "word/document.xml");
    // The instructions are written (a hyperlink field as the link it is).
    if (std::string(c.Name) != "hyperlink field" && std::string(c.Name) != "nested field")
      EXPECT_NE(document.find("<w:instrText"), std::string::npos) << c.Name << "\n" << document;
    TQELErrorManager again;
    std::unique_ptr<TQELLogDocEditor> back = docxtest::LoadDocx(again, saved);
    EXPECT_EQ(FrShape(back.get()), shape) << c.Name;
    EXPECT_EQ(U8(back->GetLogParas()->GetItems(0)->GetPlainText()), c.Text) << c.Name;
  }
}

TEST(DocxFieldsInOneRun, LibreOfficeShowsTheSameText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  std::vector<std::string> files;
  std::vector<std::string> ours;
  int32_t n = 0;
  for (const FrCase& c : FrCases()) {
    for (const FrContext& context : kFrContexts) {
      // Everything in one run, and the second piece a run of its own.
      for (const uint32_t splits : {0u, 3u}) {
        const std::string body = FrBody(context, FrRuns(c.Pieces, splits, ""));
        const std::string path = qeltest::TempDir() + "/field-one-run-" + std::to_string(n++) + ".docx";
        qeltest::WriteFile(path, MakeDocx(body));
        files.push_back(path);
        TQELErrorManager errors;
        ours.push_back(U8(FrLoad(errors, body)->GetLogParas()->GetItems(0)->GetPlainText()));
      }
    }
  }
  // Our RTF save of each field: a field group with its instruction and
  // result, which LibreOffice shows as the same text.
  for (const FrCase& c : FrCases()) {
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = FrLoad(errors, FrBody(kFrContexts[0], FrRuns(c.Pieces, 0, "")));
    TMemoryStream rtf;
    TQELWriteRTF(doc.get()).SaveToStream(rtf, nullptr);
    const std::string bytes = rtf.AsString();
    if (std::string(c.Name) != "hyperlink field")
      EXPECT_NE(bytes.find("{\\field{\\*\\fldinst "), std::string::npos) << c.Name << "\n" << bytes;
    const std::string path = qeltest::TempDir() + "/field-one-run-" + std::to_string(n++) + ".rtf";
    qeltest::WriteFile(path, bytes);
    files.push_back(path);
    ours.push_back(c.Text);
  }
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(lo.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    std::string text = qeltest::ReadFile(lo[i].Output);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(ours[i], text) << files[i];
  }
}

}  // namespace
