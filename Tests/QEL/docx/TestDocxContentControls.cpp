// Content controls around paragraphs and tables (w:sdt at block level):
// their content is read as the container's items, and our DOCX save writes
// each control back around the same items with its properties: a table of
// contents keeps its building block ("Table of Contents"), nested controls
// stay nested, two controls side by side stay two. Judges: python-docx
// reads the structure of the original and of our save, LibreOffice's DOCX
// of each keeps the same control names.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "QEL/document/QELContentControl.h"
#include "TestSupport.h"

namespace {

std::string CcSdt(const std::string& APr, const std::string& AContent)
{
  return "<w:sdt><w:sdtPr>" + APr + "</w:sdtPr><w:sdtContent>" + AContent + "</w:sdtContent></w:sdt>";
}

std::string CcPara(const std::string& AText) { return docxtest::ParaXml(docxtest::TextRun(AText)); }

std::string CcTable(const std::string& AText)
{
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" "
         "w:type=\"dxa\"/></w:tcPr>" +
         CcPara(AText) + "</w:tc></w:tr></w:tbl>";
}

struct CcCase {
  const char* Name;
  std::string Body;
  // What the model holds: per body item, its controls innermost first, each
  // as "kind gallery alias tag lock" (the fields it has).
  std::vector<std::string> Items;
};

const std::string kTocPr =
    "<w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/></w:docPartObj>";

std::vector<CcCase> CcCases()
{
  const std::string tocField =
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h "
      "</w:instrText><w:fldChar w:fldCharType=\"separate\"/></w:r><w:hyperlink w:anchor=\"h1\"><w:r><w:t>Harbour"
      "</w:t></w:r></w:hyperlink></w:p><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  return {
      {"contents as pandoc writes them",
       CcSdt(kTocPr, CcPara("Contents") + tocField) +
           "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"h1\"/><w:r><w:t>Harbour</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>",
       {"obj|Table of Contents|unique", "obj|Table of Contents|unique", "obj|Table of Contents|unique", ""}},
      {"properties, a paragraph and a table",
       CcPara("Before") +
           CcSdt("<w:alias w:val=\"Abstract\"/><w:tag w:val=\"abs-1\"/><w:id w:val=\"-1234\"/><w:lock "
                 "w:val=\"contentLocked\"/><w:richText/>",
                 CcPara("Summary") + CcTable("Cell")) +
           CcPara("After"),
       {"", "rich|alias=Abstract|tag=abs-1|id=-1234|lock=contentLocked", "rich|alias=Abstract|tag=abs-1|id=-1234|lock=contentLocked", ""}},
      {"nested controls",
       CcSdt("<w:tag w:val=\"outer\"/><w:group/>",
             CcPara("One") +
                 CcSdt("<w:tag w:val=\"inner\"/><w:placeholder><w:docPart w:val=\"DefaultPlaceholder\"/>"
                       "</w:placeholder><w:showingPlcHdr/><w:temporary/><w:text/>",
                       CcPara("Two")) +
                 CcPara("Three")),
       {"group|tag=outer", "text|tag=inner|placeholder=DefaultPlaceholder|showing|temporary group|tag=outer",
        "group|tag=outer"}},
      {"two controls side by side",
       CcSdt("<w:id w:val=\"1\"/>", CcPara("First")) + CcSdt("<w:id w:val=\"2\"/>", CcPara("Second")),
       {"|id=1", "|id=2"}},
      {"a building block list in a cell",
       "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" +
           CcSdt("<w:docPartList><w:docPartGallery w:val=\"Cover Pages\"/><w:docPartCategory w:val=\"Built-In\"/>"
                 "</w:docPartList>",
                 CcPara("Inside")) +
           "</w:tc></w:tr></w:tbl>",
       {""}},
  };
}

// One control as the cases write it.
std::string CcDescribe(const TQELContentControl* AControl)
{
  static const char* const kinds[] = {"",     "obj",   "list",   "rich",     "text",
                                      "group", "bibliography", "citation", "equation", "picture"};
  const TQELContentControl& c = *AControl;
  std::string s = kinds[c.FKind];
  if (!c.FDocPartGallery.empty()) s += "|" + U8(c.FDocPartGallery);
  if (!c.FDocPartCategory.empty()) s += "|category=" + U8(c.FDocPartCategory);
  if (c.FDocPartUnique) s += "|unique";
  if (!c.FAlias.empty()) s += "|alias=" + U8(c.FAlias);
  if (!c.FTag.empty()) s += "|tag=" + U8(c.FTag);
  if (c.FHasId) s += "|id=" + std::to_string(c.FId);
  if (!c.FLock.empty()) s += "|lock=" + U8(c.FLock);
  if (!c.FPlaceholder.empty()) s += "|placeholder=" + U8(c.FPlaceholder);
  if (c.FShowingPlaceholder) s += "|showing";
  if (c.FTemporary) s += "|temporary";
  return s;
}

std::vector<std::string> CcModel(TQELLogDocEditor* ADoc)
{
  std::vector<std::string> out;
  TQELLogParas* paras = ADoc->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i) {
    std::string line;
    for (const TQELContentControl* c = paras->GetItems(i)->GetContentControl(); c; c = c->FParent)
      line += (line.empty() ? "" : " ") + CcDescribe(c);
    out.push_back(line);
  }
  return out;
}

// The model holds each item's controls; our save read back holds the same,
// also when the body is written in pieces of two blocks (a control is never
// cut between pieces).
TEST(DocxContentControls, KeptInTheModelAndThroughOurSave)
{
  for (const CcCase& c : CcCases()) {
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, docxtest::MakeDocx(c.Body));
    EXPECT_EQ(CcModel(doc.get()), c.Items) << c.Name;
    const std::string saved = docxtest::SaveDocx(doc.get());
    TQELErrorManager errors2;
    std::unique_ptr<TQELLogDocEditor> back = docxtest::LoadDocx(errors2, saved);
    EXPECT_EQ(CcModel(back.get()), c.Items) << c.Name << ": our save read back";
    TMemoryStream pieces;
    TQELWriteDOCX writer(doc.get());
    writer.SetBodyPieceBlocks(2);
    writer.SaveToStream(pieces);
    TQELErrorManager errors3;
    std::unique_ptr<TQELLogDocEditor> fromPieces = docxtest::LoadDocx(errors3, pieces.AsString());
    EXPECT_EQ(CcModel(fromPieces.get()), c.Items) << c.Name << ": saved in pieces";
  }
  // A paragraph taken out of the body and put into another container
  // leaves its control behind.
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, docxtest::MakeDocx(CcCases()[0].Body));
  TQELLogParaItem* item = doc->GetLogParas()->GetItems(0);
  ASSERT_NE(item->GetContentControl(), nullptr);
  const auto taken = doc->GetLogParas()->Extract(item);
  ASSERT_TRUE(taken);
  EXPECT_EQ(item->GetContentControl(), nullptr);
}

// python-docx reads the body of the original and of our save as the same
// tree of controls (their properties), paragraphs and tables; LibreOffice's
// DOCX of our save names the same building blocks and aliases as its DOCX
// of the original. One LibreOffice run for all cases.
TEST(DocxContentControls, OutsideJudgesReadTheSameControls)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  const std::vector<CcCase> cases = CcCases();
  std::vector<std::string> files;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string base = qeltest::TempDir() + "/content-controls-" + std::to_string(i);
    const std::string original = docxtest::MakeDocx(cases[i].Body);
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, original);
    qeltest::WriteFile(base + ".docx", original);
    qeltest::WriteFile(base + "-ours.docx", docxtest::SaveDocx(doc.get()));
    files.push_back(base + ".docx");
    files.push_back(base + "-ours.docx");
  }
  // Controls with their properties (element names and values, sorted),
  // paragraphs by their text, tables by their cells.
  const std::string script =
      "import docx, sys\n"
      "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
      "def props(pr):\n"
      "    out = []\n"
      "    for e in pr.iter():\n"
      "        if e is pr: continue\n"
      "        v = e.get(W + 'val', '')\n"
      "        out.append(e.tag.replace(W, '') + ('' if v in ('', 'true', '1', 'on') else '=' + v))\n"
      "    return ','.join(sorted(out))\n"
      "def walk(el):\n"
      "    out = []\n"
      "    for e in el:\n"
      "        t = e.tag.replace(W, '')\n"
      "        if t == 'p': out.append('p:' + ''.join(x.text or '' for x in e.iter(W + 't')))\n"
      "        elif t == 'tbl': out.append('tbl[' + ' | '.join(' '.join(walk(tc)) for tc in e.iter(W + 'tc')) + ']')\n"
      "        elif t == 'sdt': out.append('sdt(' + props(e.find(W + 'sdtPr')) + ')[' + ' '.join(walk(e.find(W + 'sdtContent'))) + ']')\n"
      "    return out\n"
      "for path in sys.argv[1:]:\n"
      "    print(' '.join(walk(docx.Document(path).element.body)))\n";
  std::vector<std::string> argv{qeltest::DebianPython(), "-c", script};
  argv.insert(argv.end(), files.begin(), files.end());
  const qeltest::ProgramResult py = qeltest::RunProgram(argv);
  ASSERT_TRUE(py.Succeeded()) << py.Describe();
  std::istringstream lines(py.Out);
  std::vector<std::string> trees;
  for (std::string line; std::getline(lines, line);) trees.push_back(line);
  ASSERT_EQ(trees.size(), files.size()) << py.Out;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(trees[2 * i].find("sdt("), std::string::npos) << cases[i].Name << ": " << trees[2 * i];
    EXPECT_EQ(trees[2 * i + 1], trees[2 * i]) << cases[i].Name;
  }

  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(files, "docx:MS Word 2007 XML");
  ASSERT_EQ(lo.size(), files.size());
  auto names = [](const qeltest::ConvertedFile& AFile) {
    EXPECT_TRUE(AFile.Ok()) << AFile.Input << ": " << AFile.Error;
    if (!AFile.Ok()) return std::string();
    const qeltest::ProgramResult r = qeltest::RunProgram({"unzip", "-p", AFile.Output, "word/document.xml"});
    std::string out;
    for (const char* key : {"<w:docPartGallery w:val=\"", "<w:alias w:val=\""})
      for (size_t at = r.Out.find(key); at != std::string::npos; at = r.Out.find(key, at + 1)) {
        const size_t from = at + std::string(key).size();
        out += r.Out.substr(from, r.Out.find('"', from) - from) + ";";
      }
    return out;
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string theirs = names(lo[2 * i]);
    EXPECT_EQ(names(lo[2 * i + 1]), theirs) << cases[i].Name;
    if (i < 2) EXPECT_FALSE(theirs.empty()) << cases[i].Name;
  }
}

}  // namespace
