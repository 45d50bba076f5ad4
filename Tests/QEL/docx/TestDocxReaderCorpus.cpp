// The reader on the real DOCX files kept in Tests/data/corpus-extra/docx
// (permissively licensed files of the development corpus, sources in its
// MANIFEST.tsv): the text of every file against LibreOffice's and
// pandoc's text, and what the reader keeps of named files against xmllint
// queries and sha256 sums of their unzipped parts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "TestSupport.h"

namespace {

const std::string kCorpusDocx = std::string(QEL_SOURCE_DIR) + "/Tests/data/corpus-extra/docx";

bool CorpusFolderExists(const std::string& APath)
{
  struct stat st {};
  return stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Files whose text is further than 0.95 from LibreOffice's, with the least
// similarity they keep and why they differ.
struct TCorpusBelow {
  const char* File;
  double Minimum;
  const char* Cause;
};

const TCorpusBelow kCorpusBelow[] = {
    {"d2p-240-DOP-1013A_Lay_Down_Tubulars.docx", 0.90,
     "a table nested in a table cell: LibreOffice's text leaves its content out, ours keeps it"},
    {"d2p-created-in-pages-bulleted-lists.docx", 0.88, "list labels: the text output has none, by design"},
    {"d2p-example.docx", 0.85, "list labels: the text output has none, by design"},
    {"docx4j-MERGEFIELD.docx", 0.80,
     "merge fields without a result: LibreOffice shows the field name in guillemets, the file holds no result text"},
    {"docx4j-invoice.docx", 0.75,
     "a block-level content control: LibreOffice's text leaves its paragraph out, ours keeps it (short file)"},
    {"oxpt-HC002-Hebrew-01.docx", 0.57,
     "right-to-left section: a paragraph's runs are read in reverse order, by design, so the text reads backwards "
     "run by run"},
    {"oxpt-LIR009-zh-CN-chineseCounting.docx", 0.65, "list labels (Chinese counting): the text output has none"},
    {"poi-ComplexNumberedLists.docx", 0.86, "list labels: the text output has none, by design"},
    {"poi-stress004.docx", 0.32, "right-to-left section: runs read in reverse order, by design"},
    {"poi-stress010.docx", 0.72, "right-to-left section: runs read in reverse order, by design"},
    {"tika-testWORD_override_list_numbering.docx", 0.78, "list labels: the text output has none, by design"},
};

// Files the reader refuses, with a word of the message they must give.
const std::map<std::string, std::string> kCorpusRefused = {
    {"msoc-ecma376standard_password.docx", "encrypted"},
    {"msoc-example_password.docx", "encrypted"},
};

struct TCorpusLine {
  std::string Outcome, Message;
  double ToLibreOffice = -1, ToPandoc = -1;  // -1: that judge gave no text
};

double CorpusSimilarity(const std::string& AText)
{
  return AText == "-" ? -1 : std::stod(AText);
}

TEST(DocxReaderCorpus, TextCloseToLibreOfficeAndPandocOrNamedWithItsCause)
{
  ASSERT_TRUE(CorpusFolderExists(kCorpusDocx)) << "the corpus copy is missing: " << kCorpusDocx;
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string cache = qeltest::OracleCacheDir();
  // The demo host of the same build: <build>/Tests/test_docx beside <build>/Examples.
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  std::string host(self, size_t(n));
  host = host.substr(0, host.rfind('/'));
  host = host.substr(0, host.rfind('/')) + "/Examples/qelconvert/qelconvert";
  ASSERT_EQ(access(host.c_str(), X_OK), 0) << "build the qelconvert target first: " << host;

  qeltest::ProgramOptions options;
  options.Timeout = std::chrono::seconds(1200);
  const qeltest::ProgramResult run =
      qeltest::RunProgram({qeltest::DebianPython(), "-B", qeltest::DataPath("docx/corpus_judges.py"), host, cache, kCorpusDocx}, options);
  ASSERT_TRUE(run.Succeeded()) << run.Describe();

  std::map<std::string, TCorpusLine> lines;
  std::istringstream in(run.Out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    ASSERT_GE(f.size(), 4u) << line;
    lines[f[0]] = {f[1], f.size() > 4 ? f[4] : "", CorpusSimilarity(f[2]), CorpusSimilarity(f[3])};
  }
  ASSERT_GE(lines.size(), 50u) << run.Out;

  std::map<std::string, const TCorpusBelow*> below;
  for (const TCorpusBelow& b : kCorpusBelow) below[b.File] = &b;
  for (const auto& [file, r] : lines) {
    SCOPED_TRACE(file);
    ASSERT_NE(r.Outcome, "crash") << r.Message;
    if (auto refused = kCorpusRefused.find(file); refused != kCorpusRefused.end()) {
      EXPECT_EQ(r.Outcome, "error");
      EXPECT_NE(r.Message.find(refused->second), std::string::npos) << r.Message;
      continue;
    }
    EXPECT_EQ(r.Outcome, "ok") << r.Message;
    if (r.ToLibreOffice < 0) {
      // LibreOffice reads nothing of these (an external entity in the XML).
      EXPECT_EQ(file, "poi-ExternalEntityInText.docx") << "no text from LibreOffice";
      continue;
    }
    if (auto b = below.find(file); b != below.end()) {
      EXPECT_GE(r.ToLibreOffice, b->second->Minimum) << b->second->Cause;
      if (r.ToLibreOffice >= 0.95)
        std::printf("[ NOTE     ] %s reaches %.3f now: remove it from the table\n", file.c_str(), r.ToLibreOffice);
      continue;
    }
    // The second judge: a file far from LibreOffice's text passes when it is
    // as close to pandoc's.
    EXPECT_TRUE(r.ToLibreOffice >= 0.95 || r.ToPandoc >= 0.95)
        << "LibreOffice " << r.ToLibreOffice << ", pandoc " << r.ToPandoc << ": name the cause in the table";
  }
  for (const TCorpusBelow& b : kCorpusBelow) EXPECT_TRUE(lines.count(b.File)) << b.File << " is not in the corpus";
}

// ---------------------------------------------------------------------------
// Named files against xmllint and sha256sum on their unzipped parts

std::string CorpusUnzip(const std::string& AFile)
{
  const std::string dir = qeltest::TempDir() + "/unzipped-" + AFile;
  int rc = -1;
  const std::string said =
      qeltest::RunCommand("rm -rf '" + dir + "' && unzip -qo '" + kCorpusDocx + "/" + AFile + "' -d '" + dir + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << said;
  return dir;
}

std::string CorpusXPath(const std::string& APart, const std::string& AXPath)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", AXPath, APart});
  return r.Out;
}

// The values of attribute AAttr (local name) printed by xmllint --xpath.
std::set<std::string> CorpusAttrValues(const std::string& AOut, const std::string& AAttr)
{
  std::set<std::string> out;
  const std::string key = AAttr + "=\"";
  for (size_t at = AOut.find(key); at != std::string::npos; at = AOut.find(key, at + 1)) {
    const size_t from = at + key.size();
    out.insert(AOut.substr(from, AOut.find('"', from) - from));
  }
  return out;
}

std::string CorpusSha256(const std::string& ABytes)
{
  qeltest::ProgramOptions options;
  options.Stdin = ABytes;
  const qeltest::ProgramResult r = qeltest::RunProgram({"sha256sum"}, options);
  return r.Out.substr(0, 64);
}

class CorpusDocLoad {
 public:
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  explicit CorpusDocLoad(const std::string& AFile)
  {
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromFile(U16(kCorpusDocx + "/" + AFile));
  }
};

// The list ids of the paragraphs of AParas with a list of their own (tables
// and their cells included).
void CorpusParaListIds(TQELLogParas* AParas, std::set<int32_t>& AIds, int32_t ADepth = 0)
{
  if (!AParas || ADepth > 64) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    if (auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i))) {
      const TQELPAPX* papx = para->GetPAPX();
      const auto* level = papx ? dynamic_cast<const TQELNumbering*>(papx->GetNumbering()) : nullptr;
      if (level && level->FNumList) AIds.insert(level->FNumList->FId);
    } else if (auto* table = dynamic_cast<TQELTable*>(AParas->GetItems(i))) {
      for (int32_t row = 0; row < table->Count(); ++row)
        for (int32_t col = 0; col < table->GetRows(row)->Count(); ++col)
          CorpusParaListIds(table->GetRows(row)->GetCells(col)->GetParas(), AIds, ADepth + 1);
    }
  }
}

std::string CorpusTrimmed(const std::string& AText)
{
  const size_t from = AText.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return {};
  return AText.substr(from, AText.find_last_not_of(" \t\r\n") - from + 1);
}

const char* const kCorpusNamed[] = {
    "oxpt-HC031-Complicated-Document.docx", "oxpt-RA001-Tracked-Revisions-01.docx", "poi-delins.docx",
    "poi-ComplexNumberedLists.docx", "poi-VariousPictures.docx", "docx4j-WMF.docx"};

TEST(DocxReaderCorpus, NamedFilesKeepTheirStyleIdsAndPictureBytes)
{
  ASSERT_TRUE(CorpusFolderExists(kCorpusDocx)) << "the corpus copy is missing: " << kCorpusDocx;
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("sha256sum", "coreutils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  for (const char* file : kCorpusNamed) {
    SCOPED_TRACE(file);
    const std::string dir = CorpusUnzip(file);
    CorpusDocLoad load(file);

    // Every paragraph, character and table style id of the styles part is
    // in the style sheet; numbering styles are not kept.
    const std::set<std::string> ids = CorpusAttrValues(
        CorpusXPath(dir + "/word/styles.xml",
                    "//*[local-name()='style'][not(@*[local-name()='type']='numbering')]/@*[local-name()='styleId']"),
        "styleId");
    EXPECT_FALSE(ids.empty());
    for (const std::string& id : ids) EXPECT_NE(load.Doc->GetStyles()->Find(U16(id)), nullptr) << id;

    // Every list a body paragraph asks for itself (w:numPr/w:numId; 0 is
    // none) through a w:num of the numbering part whose definition has
    // levels is a list of the document under the definition's id, and some
    // loaded paragraph is an item of it.
    const std::string numbering = dir + "/word/numbering.xml";
    const std::set<std::string> numIds = CorpusAttrValues(
        CorpusXPath(dir + "/word/document.xml",
                    "//*[local-name()='p'][not(ancestor::*[local-name()='txbxContent'])]/*[local-name()='pPr']"
                    "/*[local-name()='numPr']/*[local-name()='numId']/@*[local-name()='val']"),
        "val");
    struct stat numberingStat {};
    const bool hasNumbering = stat(numbering.c_str(), &numberingStat) == 0;
    std::set<int32_t> wanted;
    for (const std::string& numId : numIds) {
      if (numId == "0" || !hasNumbering) continue;
      const std::string abstractId = CorpusTrimmed(CorpusXPath(
          numbering, "string(//*[local-name()='num'][@*[local-name()='numId']='" + numId +
                         "']/*[local-name()='abstractNumId']/@*[local-name()='val'])"));
      if (abstractId.empty() || abstractId.find_first_not_of("-0123456789") != std::string::npos) continue;
      const std::string levels = CorpusXPath(
          numbering, "count(//*[local-name()='abstractNum'][@*[local-name()='abstractNumId']='" + abstractId +
                         "']/*[local-name()='lvl'])");
      if (std::atoi(levels.c_str()) > 0) wanted.insert(std::stoi(abstractId));
    }
    std::set<int32_t> used;
    CorpusParaListIds(load.Doc->GetLogParas(), used);
    ASSERT_NE(load.Doc->GetNumberings(), nullptr);
    for (int32_t id : wanted) {
      EXPECT_NE(load.Doc->GetNumberings()->FindList(id), nullptr) << "list " << id;
      EXPECT_TRUE(used.count(id)) << "no paragraph is an item of list " << id;
    }
    if (std::string(file) == "poi-ComplexNumberedLists.docx") {
      EXPECT_GT(wanted.size(), 1u);
    }

    // Every comment of the comments part whose range the body opens and
    // closes becomes one comment of the document.
    struct stat st {};
    if (stat((dir + "/word/comments.xml").c_str(), &st) == 0) {
      const std::string count = CorpusXPath(dir + "/word/comments.xml", "count(//*[local-name()='comment'])");
      const std::string ranged = CorpusXPath(
          dir + "/word/document.xml",
          "count(//*[local-name()='commentRangeStart'][@*[local-name()='id'] = "
          "//*[local-name()='commentRangeEnd']/@*[local-name()='id']])");
      ASSERT_NE(load.Doc->GetComments(), nullptr);
      EXPECT_EQ(load.Doc->GetComments()->Count(), std::stoi(ranged)) << "comments in the part: " << count;
    }

    // Every picture kept holds the bytes of one media part.
    std::set<std::string> parts;
    const std::string listed = qeltest::RunCommand("ls '" + dir + "/word/media' 2>/dev/null");
    std::istringstream names(listed);
    for (std::string n; std::getline(names, n);)
      if (!n.empty()) parts.insert(CorpusSha256(qeltest::ReadFile(dir + "/word/media/" + n)));
    TQELPictures* pics = load.Doc->GetPictures();
    for (int32_t i = 0; i < pics->Count(); ++i) {
      const TMemoryStream& data = pics->GetItems(i)->GetOrigData();
      EXPECT_TRUE(parts.count(CorpusSha256(data.AsString()))) << "picture " << i << " matches no media part";
    }
    if (std::string(file) == "poi-VariousPictures.docx" || std::string(file) == "docx4j-WMF.docx") {
      EXPECT_GT(pics->Count(), 0);
    }
  }
}


// The revision ids of the runs of AParas (tables and their cells included)
// by revision type.
void CorpusRevisionIds(TQELLogParas* AParas, std::map<TQELRevisionType, std::set<std::string>>& AIds, int32_t ADepth = 0)
{
  if (!AParas || ADepth > 64) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    if (auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i))) {
      for (int32_t r = 0; r < para->Count(); ++r)
        if (const TQELRevisionData* rev = para->GetItems(r)->GetRevision())
          AIds[rev->FRevType].insert(std::to_string(rev->FId));
    } else if (auto* table = dynamic_cast<TQELTable*>(AParas->GetItems(i))) {
      for (int32_t row = 0; row < table->Count(); ++row)
        for (int32_t col = 0; col < table->GetRows(row)->Count(); ++col)
          CorpusRevisionIds(table->GetRows(row)->GetCells(col)->GetParas(), AIds, ADepth + 1);
    }
  }
}

TEST(DocxReaderCorpus, TrackedFilesKeepTheIdsOfTheirInsertionsAndDeletions)
{
  ASSERT_TRUE(CorpusFolderExists(kCorpusDocx)) << "the corpus copy is missing: " << kCorpusDocx;
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  for (const char* file : {"oxpt-RA001-Tracked-Revisions-01.docx", "poi-delins.docx"}) {
    SCOPED_TRACE(file);
    const std::string dir = CorpusUnzip(file);
    CorpusDocLoad load(file);
    std::map<TQELRevisionType, std::set<std::string>> kept;
    CorpusRevisionIds(load.Doc->GetLogParas(), kept);
    // An insertion or deletion that wraps runs of the main text marks those
    // runs with its id; each such id of the part is found on a run.
    const std::pair<const char*, TQELRevisionType> kinds[] = {{"ins", artInsert}, {"del", artDelete}};
    for (const auto& [name, type] : kinds) {
      const std::set<std::string> ids = CorpusAttrValues(
          CorpusXPath(dir + "/word/document.xml", std::string("//*[local-name()='") + name +
                                                      "'][*[local-name()='r']]/@*[local-name()='id']"),
          "id");
      EXPECT_FALSE(ids.empty()) << name;
      EXPECT_EQ(kept[type], ids) << name;
    }
  }
}

}  // namespace
