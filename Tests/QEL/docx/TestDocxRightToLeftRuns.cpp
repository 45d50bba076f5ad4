// The runs of paragraphs in a right-to-left section keep the file's order
// through our reading and writing: in the body and in the text boxes
// anchored there (DrawingML and VML), for paragraphs marked right to left
// and left to right. Fixture: Tests/data/docx/rtl (rtl-runs.py there).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

const std::string kRrFixture = "docx/rtl/rtl-runs.docx";

// The paragraphs of the fixture by their tag, each with its runs' texts in
// the file's order.
const std::map<std::string, std::vector<std::string>> kRrParagraphs = {
    {"Body", {"Body-one ", "שלום-Body-two ", "Body-three ", "עולם-Body-four"}},
    {"Drawing", {"Drawing-one ", "שלום-Drawing-two ", "Drawing-three ", "עולם-Drawing-four"}},
    {"Vml", {"Vml-one ", "שלום-Vml-two ", "Vml-three ", "עולם-Vml-four"}},
    {"LtrBody", {"LtrBody WID F", "o", "cal Point"}},
    {"LtrDrawing", {"LtrDrawing WID F", "o", "cal Point"}},
    {"LtrVml", {"LtrVml WID F", "o", "cal Point"}},
};

std::string RrJoin(const std::vector<std::string>& ATexts)
{
  std::string s;
  for (const std::string& t : ATexts) s += t;
  return s;
}

struct TRrDoc {
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);

  explicit TRrDoc(const std::string& APackage)
  {
    TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromStream(s);
  }

  std::string Save()
  {
    TMemoryStream out;
    TQELWriteDOCX writer(Doc.get());
    writer.SaveToStream(out);
    return out.AsString();
  }
};

// Each paragraph of the body and of the text boxes anchored in it (nested
// ones too), with the texts of its runs as stored.
struct TRrPara {
  TQELLogPara* Para = nullptr;
  std::vector<std::string> Stored;
};

void RrCollect(TQELLogParas* AParas, std::vector<TRrPara>& AOut, int ADepth)
{
  if (!AParas || ADepth > 4) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    auto* p = dynamic_cast<TQELLogPara*>(AParas->GetItems(i));
    if (!p) continue;
    TRrPara r{p, {}};
    for (int32_t k = 0; k < p->Count(); ++k)
      if (!p->GetItems(k)->GetRawText().empty()) r.Stored.push_back(U8(p->GetItems(k)->GetRawText()));
    AOut.push_back(r);
    if (TQELGraphicObjList* list = p->GetGraphics())
      for (int32_t g = 0; g < list->Count(); ++g)
        if (auto* rot = dynamic_cast<TQELGraphicRotate*>(list->GetItems(g)); rot && rot->GetTextBox())
          if (auto* sub = dynamic_cast<TQELLogDocEditor*>(rot->GetTextBox()->FOwner))
            RrCollect(sub->GetLogParas(), AOut, ADepth + 1);
  }
}

// The collected paragraph whose text holds "<tag>-" or "<tag> ", first found.
const TRrPara* RrFind(const std::vector<TRrPara>& AParas, const std::string& ATag)
{
  for (const TRrPara& p : AParas) {
    const std::string text = RrJoin(p.Stored);
    if (text.find(ATag + "-") != std::string::npos || text.find(ATag + " WID") != std::string::npos) return &p;
  }
  return nullptr;
}

// The texts of the w:t elements of the main part, in the file's order.
std::vector<std::string> RrFileTexts(const std::string& APackage)
{
  const std::string xml = opctest::EntryOf(opctest::ReadZip(APackage), "word/document.xml");
  std::vector<std::string> out;
  const std::regex t("<w:t(?:\\s[^>]*)?>([^<]*)</w:t>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), t); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Of ATexts, the first ACount that belong to the paragraph tagged ATag.
std::vector<std::string> RrTagged(const std::vector<std::string>& ATexts, const std::string& ATag, size_t ACount)
{
  std::vector<std::string> out;
  const bool ltr = ATag.rfind("Ltr", 0) == 0;
  for (size_t i = 0; i < ATexts.size() && out.size() < ACount; ++i) {
    const std::string& s = ATexts[i];
    if (ltr) {
      // "<tag> WID F", then the two runs that follow it.
      if (s == ATag + " WID F")
        for (size_t k = i; k < ATexts.size() && k < i + 3; ++k) out.push_back(ATexts[k]);
    } else if (s.find("-" + ATag + "-") != std::string::npos || s.rfind(ATag + "-", 0) == 0) {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

// Read, written and read again: every paragraph's runs stay in the file's
// order, in the body and in both kinds of text box, whatever the
// paragraph's own direction. The body of a right-to-left section holds its
// runs in visual order (last first) and so do the text boxes anchored in
// it; the file text turns them back.
TEST(DocxRightToLeftRuns, RunsKeepTheFilesOrderThroughReadAndWrite)
{
  const std::string original = qeltest::ReadFile(qeltest::DataPath(kRrFixture));
  ASSERT_FALSE(original.empty());
  TRrDoc first(original);
  ASSERT_TRUE(first.Doc->GetSEP() && first.Doc->GetSEP()->FBiDi);
  const std::string written = first.Save();
  TRrDoc second(written);
  ASSERT_TRUE(second.Doc->GetSEP() && second.Doc->GetSEP()->FBiDi);

  std::vector<TRrPara> a, b;
  RrCollect(first.Doc->GetLogParas(), a, 0);
  RrCollect(second.Doc->GetLogParas(), b, 0);
  const std::vector<std::string> fileTexts = RrFileTexts(written);
  for (const auto& [tag, runs] : kRrParagraphs) {
    SCOPED_TRACE(tag);
    const TRrPara* pa = RrFind(a, tag);
    const TRrPara* pb = RrFind(b, tag);
    ASSERT_TRUE(pa && pb);
    // As read: the paragraph's text in the file's order.
    EXPECT_EQ(U8(pa->Para->GetFileText()), RrJoin(runs));
    // As written: the runs in the file's order.
    EXPECT_EQ(RrTagged(fileTexts, tag, runs.size()), runs);
    // As read back: what the first reading held.
    EXPECT_EQ(pb->Stored, pa->Stored);
    EXPECT_EQ(U8(pb->Para->GetFileText()), RrJoin(runs));
  }
}

// python-docx sees the same paragraphs, each of the same runs in the same
// order, in our save as in the original (text boxes included: every w:p of
// the main part, each different one once).
TEST(DocxRightToLeftRuns, PythonDocxSeesTheSameRunsInOurSave)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string dir = qeltest::TempDir() + "/rtl-runs";
  qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  const std::string original = qeltest::DataPath(kRrFixture);
  TRrDoc doc(qeltest::ReadFile(original));
  const std::string ours = dir + "/ours.docx";
  qeltest::WriteFile(ours, doc.Save());
  const std::string script =
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "from docx.text.paragraph import Paragraph\n"
      "seen = []\n"
      "for p in docx.Document(sys.argv[1]).element.body.iter(qn('w:p')):\n"
      "    runs = '|'.join(r.text for r in Paragraph(p, None).runs if r.text)\n"
      "    if ('-' in runs or 'WID' in runs) and runs not in seen:\n"
      "        seen.append(runs)\n"
      "print('\\n'.join(seen))\n";
  auto runsOf = [&](const std::string& AFile) {
    const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, AFile});
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    return r.Out;
  };
  const std::string theirs = runsOf(original);
  EXPECT_NE(theirs.find("Vml-one |שלום-Vml-two |Vml-three |עולם-Vml-four"), std::string::npos) << theirs;
  EXPECT_EQ(runsOf(ours), theirs);
}

// A left-to-right paragraph of the right-to-left section (w:bidi
// w:val="0") runs left to right: its runs are stored in the file's order
// (those of the right-to-left ones last first), drawn so (pdftotext of our
// PDF reads its line as in LibreOffice's PDF of the same file) and saved
// without w:bidi on (python-docx reads our save), while the right-to-left
// paragraphs keep theirs.
TEST(DocxRightToLeftRuns, LeftToRightParagraphsRunInTheFilesOrder)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string dir = qeltest::TempDir() + "/rtl-runs-ltr";
  qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  const std::string original = qeltest::DataPath(kRrFixture);
  TRrDoc doc(qeltest::ReadFile(original));
  std::vector<TRrPara> paras;
  RrCollect(doc.Doc->GetLogParas(), paras, 0);
  for (const auto& [tag, runs] : kRrParagraphs) {
    SCOPED_TRACE(tag);
    const TRrPara* p = RrFind(paras, tag);
    ASSERT_TRUE(p && p->Para->GetPAPX());
    const bool ltr = tag.rfind("Ltr", 0) == 0;
    EXPECT_EQ(p->Para->GetPAPX()->FRTL, !ltr);
    EXPECT_EQ(p->Para->RunsInVisualOrder(), !ltr);
    EXPECT_EQ(p->Stored, ltr ? runs : std::vector<std::string>(runs.rbegin(), runs.rend()));
  }

  // Drawn: each left-to-right line reads as LibreOffice draws it.
  const std::string pdf = dir + "/ours.pdf";
  TQELWritePDF pdfWriter;
  pdfWriter.SetDocument(doc.Doc.get());
  pdfWriter.SaveToFile(U16(pdf));
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({original}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  auto textOf = [](const std::string& APdf) {
    const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", APdf, "-"});
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    return r.Out;
  };
  const std::string ours = textOf(pdf);
  const std::string theirs = textOf(lo[0].Output);
  for (const char* tag : {"LtrBody", "LtrDrawing", "LtrVml"}) {
    const std::string line = RrJoin(kRrParagraphs.at(tag));
    EXPECT_NE(theirs.find(line), std::string::npos) << line << " not in LibreOffice's PDF:\n" << theirs;
    EXPECT_NE(ours.find(line), std::string::npos) << line << " not in our PDF:\n" << ours;
  }

  // Saved: python-docx reads each paragraph's w:bidi in our save.
  const std::string saved = dir + "/ours.docx";
  qeltest::WriteFile(saved, doc.Save());
  const std::string script =
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "for p in docx.Document(sys.argv[1]).element.body.iter(qn('w:p')):\n"
      "    text = ''.join(t.text or '' for t in p.iter(qn('w:t')))\n"
      "    if not ('WID' in text or '-one' in text) or p.find(qn('w:pPr')) is None:\n"
      "        continue\n"
      "    b = p.find(qn('w:pPr')).find(qn('w:bidi'))\n"
      "    on = b is not None and b.get(qn('w:val')) not in ('0', 'false', 'off')\n"
      "    print(text.split(' ')[0].split('-')[0] + ('=rtl' if on else '=ltr'))\n";
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, saved});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::string lines = "\n" + r.Out;
  for (const auto& [tag, runs] : kRrParagraphs) {
    const bool ltr = tag.rfind("Ltr", 0) == 0;
    EXPECT_NE(lines.find("\n" + tag + (ltr ? "=ltr" : "=rtl")), std::string::npos) << tag << ":\n" << r.Out;
    EXPECT_EQ(lines.find("\n" + tag + (ltr ? "=rtl" : "=ltr")), std::string::npos) << tag << ":\n" << r.Out;
  }
}

