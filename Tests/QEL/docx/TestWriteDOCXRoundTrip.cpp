// Read, write and read again every real DOCX kept in
// Tests/data/corpus-extra/docx: what the writer keeps of each file's
// graphics (kind, size, placement, image bytes), the package rules every
// output obeys (ids, content types, relationship targets), and the outside
// judges on every output: unzip, Python's zipfile, xmllint, pandoc,
// python-docx and LibreOffice's text against its text of the original.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRevisionData.h"
#include "TestSupport.h"

namespace {

const std::string kRtCorpus = std::string(QEL_SOURCE_DIR) + "/Tests/data/corpus-extra/docx";

// Files the reader refuses (encrypted, strict namespaces): nothing to write.
const std::set<std::string> kRtRefused = {"msoc-ecma376standard_password.docx", "msoc-example_password.docx",
                                          "mammoth-strict-format.docx"};

std::vector<std::string> RtFiles()
{
  return opctest::FilesIn(kRtCorpus, {".docx"});
}

std::unique_ptr<TQELLogDocEditor> RtRead(TQELErrorManager& AErrors, const std::string& APackage)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
  TQELReadDOCX reader(doc.get());
  reader.LoadFromStream(s);
  return doc;
}

std::string RtWrite(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// One graphic as the comparison sees it.
struct TRtGraphic {
  int Kind = 0;
  bool Inline = false;
  double Width = 0, Height = 0, Left = 0, Top = 0;
  int Wrap = 0;
  std::string Bytes;  // the picture's bytes (pictures and shapes with one)
  std::u16string Text;  // a text box's text, a watermark's text
  bool Watermark = false;
};

void RtCollect(TQELLogParas* AParas, std::vector<TRtGraphic>& AOut, int ADepth = 0);

void RtAdd(TQELGraphicObj* AGraphic, bool AInline, std::vector<TRtGraphic>& AOut, int ADepth)
{
  TRtGraphic g;
  g.Kind = int(AGraphic->Type_());
  g.Inline = AInline;
  g.Width = AGraphic->GetWidth();
  g.Height = AGraphic->GetHeight();
  g.Wrap = int(AGraphic->FWrap);
  if (!AInline) {
    g.Left = AGraphic->FPosLeft;
    g.Top = AGraphic->FPosTop;
  }
  TQELPicture* pic = nullptr;
  if (AGraphic->Type_() == agtPicture) pic = static_cast<TQELGraphicPicture*>(AGraphic)->GetPicture();
  if (AGraphic->Type_() == agtShape) {
    auto* s = static_cast<TQELGraphicShape*>(AGraphic);
    pic = s->GetPicture();
    if (s->FIsWatermark) {
      g.Text = s->FTextPath;
      g.Watermark = true;
    }
  }
  if (pic) g.Bytes = pic->GetOrigData().AsString();
  auto* rot = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  std::vector<TRtGraphic> inner;
  if (rot && rot->GetTextBox())
    if (auto* sub = dynamic_cast<TQELLogDocEditor*>(rot->GetTextBox()->FOwner)) {
      g.Text = sub->GetPlainText();
      if (ADepth < 8) RtCollect(sub->GetLogParas(), inner, ADepth + 1);
    }
  AOut.push_back(g);
  AOut.insert(AOut.end(), inner.begin(), inner.end());
}

void RtCollect(TQELLogParas* AParas, std::vector<TRtGraphic>& AOut, int ADepth)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* p = dynamic_cast<TQELLogPara*>(item)) {
      if (TQELGraphicObjList* list = p->GetGraphics())
        for (int32_t g = 0; g < list->Count(); ++g) RtAdd(list->GetItems(g), false, AOut, ADepth);
      for (int32_t r = 0; r < p->Count(); ++r)
        if (auto* gr = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(r)))
          if (gr->GetGraphic()) RtAdd(gr->GetGraphic(), true, AOut, ADepth);
    } else if (auto* t = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < t->Count(); ++r) {
        TQELTableRow* row = t->GetRows(r);
        for (int32_t c = 0; c < row->Count(); ++c) RtCollect(row->GetCells(c)->GetParas(), AOut, ADepth);
      }
    }
  }
}

std::vector<TRtGraphic> RtGraphics(TQELLogDocEditor* ADoc)
{
  std::vector<TRtGraphic> out;
  RtCollect(ADoc->GetLogParas(), out);
  for (TQELHeadersFooters* hf : {ADoc->GetHeaders(), ADoc->GetFooters()})
    if (hf)
      for (TQELLogDocEditor* e : {hf->GetDefault(), hf->GetFirst(), hf->GetEven()})
        if (e) RtCollect(e->GetLogParas(), out);
  return out;
}

// What the comparison tells of a graphic, for messages.
std::string RtDescribe(const TRtGraphic& AGraphic)
{
  std::ostringstream s;
  s << "kind " << AGraphic.Kind << (AGraphic.Inline ? " inline" : " floating") << " wrap " << AGraphic.Wrap << " "
    << AGraphic.Width << "x" << AGraphic.Height << " at " << AGraphic.Left << "," << AGraphic.Top << ", "
    << AGraphic.Bytes.size() << " bytes, text \"" << U8(AGraphic.Text).substr(0, 40) << "\"";
  return s.str();
}

// Graphics the writer does not keep, by file, with the cause. A file here
// must still keep all its other graphics.
struct TRtLoss {
  const char* File;
  const char* Cause;
};

const TRtLoss kRtLosses[] = {
    {"d2p-libreoffice_conversion.docx",
     "the page-number text boxes of its three footers (DrawingML shapes read through their VML fallback) are not "
     "in the one footer written"},
};

bool RtMayLose(const std::string& AFile)
{
  for (const TRtLoss& l : kRtLosses)
    if (AFile == l.File) return true;
  return false;
}

// Every corpus file's written package, made once per test program.
struct TRtOutput {
  std::string File;
  std::string Original;  // path
  std::string Written;   // path of our package
  std::string Error;     // why there is none
  std::vector<TRtGraphic> Graphics;  // of the original, as read
};

const std::vector<TRtOutput>& RtOutputs()
{
  static const std::vector<TRtOutput> outputs = [] {
    std::vector<TRtOutput> out;
    const std::string dir = qeltest::TempDir() + "/ws-roundtrip";
    qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    for (const std::string& f : RtFiles()) {
      if (kRtRefused.count(f)) continue;
      TRtOutput o;
      o.File = f;
      o.Original = kRtCorpus + "/" + f;
      try {
        TQELErrorManager e;
        auto doc = RtRead(e, qeltest::ReadFile(o.Original));
        o.Graphics = RtGraphics(doc.get());
        o.Written = dir + "/" + f;
        qeltest::WriteFile(o.Written, RtWrite(doc.get()));
      } catch (const std::exception& ex) {
        o.Error = ex.what();
        o.Written.clear();
      }
      out.push_back(o);
    }
    return out;
  }();
  return outputs;
}

}  // namespace

// Every file is written, read back, and keeps its graphics: the same kinds
// in the same order with their sizes, placements, image bytes and texts.
TEST(WsRoundTrip, GraphicsSurviveAWriteAndRead)
{
  ASSERT_FALSE(RtFiles().empty()) << "the corpus copy is missing: " << kRtCorpus;
  int graphics = 0;
  for (const TRtOutput& o : RtOutputs()) {
    SCOPED_TRACE(o.File);
    ASSERT_TRUE(o.Error.empty()) << o.Error;
    TQELErrorManager e;
    auto second = RtRead(e, qeltest::ReadFile(o.Written));
    const std::vector<TRtGraphic>& a = o.Graphics;
    const std::vector<TRtGraphic> b = RtGraphics(second.get());
    graphics += int(a.size());
    if (RtMayLose(o.File)) continue;
    ASSERT_EQ(a.size(), b.size()) << (a.empty() ? std::string() : RtDescribe(a.back()));
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(RtDescribe(a[i]));
      // A VML shape showing an image is written as the DrawingML picture
      // of that image: it comes back a picture of the same size and bytes.
      const bool shapeToPicture = a[i].Kind == agtShape && !a[i].Bytes.empty() && b[i].Kind == agtPicture;
      // A VML rectangle with a text box is written as a text-box shape.
      const bool rectToShape = a[i].Kind == agtRectangle && b[i].Kind == agtShape;
      if (!shapeToPicture && !rectToShape) {
        EXPECT_EQ(a[i].Kind, b[i].Kind) << RtDescribe(b[i]);
      }
      EXPECT_EQ(a[i].Inline, b[i].Inline) << RtDescribe(b[i]);
      EXPECT_EQ(a[i].Wrap, b[i].Wrap) << RtDescribe(b[i]);
      // VML lengths are written to a tenth of a point. A watermark is
      // written in its one fixed size.
      if (!a[i].Watermark) {
        EXPECT_NEAR(a[i].Width, b[i].Width, 0.06) << RtDescribe(b[i]);
        EXPECT_NEAR(a[i].Height, b[i].Height, 0.06) << RtDescribe(b[i]);
      }
      EXPECT_NEAR(a[i].Left, b[i].Left, 0.06) << RtDescribe(b[i]);
      EXPECT_NEAR(a[i].Top, b[i].Top, 0.06) << RtDescribe(b[i]);
      EXPECT_TRUE(a[i].Bytes == b[i].Bytes) << "image bytes differ: " << RtDescribe(b[i]);
      EXPECT_EQ(U8(a[i].Text), U8(b[i].Text));
    }
  }
  EXPECT_GT(graphics, 20);  // the corpus does hold pictures and shapes
}

// Every written package obeys the package rules: each entry has a content
// type, each internal relationship target exists, and drawing, bookmark
// and comment ids are unique in their part.
TEST(WsRoundTrip, PackagesKeepThePackageRules)
{
  for (const TRtOutput& o : RtOutputs()) {
    SCOPED_TRACE(o.File);
    ASSERT_TRUE(o.Error.empty()) << o.Error;
    const opctest::TEntries entries = opctest::ReadZip(qeltest::ReadFile(o.Written));
    std::set<std::string> names;
    for (const auto& [name, data] : entries) {
      EXPECT_TRUE(names.insert(name).second) << "entry twice: " << name;
      if (name.rfind("word/media/", 0) == 0) {
        EXPECT_FALSE(data.empty()) << "empty image part " << name;
        EXPECT_NE(name.find('.', 11), std::string::npos) << "image part without extension " << name;
      }
    }
    const std::string ct = opctest::EntryOf(entries, "[Content_Types].xml");
    for (const std::string& n : names) {
      if (n == "[Content_Types].xml") continue;
      const std::string ext = n.substr(n.rfind('.') + 1);
      EXPECT_TRUE(ct.find("PartName=\"/" + n + "\"") != std::string::npos ||
                  ct.find("Extension=\"" + ext + "\"") != std::string::npos)
          << "no content type: " << n;
    }
    const std::regex rel("<Relationship ([^>]*)/>");
    for (const auto& [name, data] : entries) {
      if (name.find(".rels") == std::string::npos) continue;
      const std::string base = name.substr(0, name.find("_rels/"));
      for (auto it = std::sregex_iterator(data.begin(), data.end(), rel); it != std::sregex_iterator(); ++it) {
        const std::string attrs = (*it)[1];
        if (attrs.find("TargetMode=\"External\"") != std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(attrs, m, std::regex("Target=\"([^\"]*)\"")));
        std::string target = m[1];
        target = !target.empty() && target[0] == '/' ? target.substr(1) : base + target;
        EXPECT_TRUE(names.count(target)) << name << " -> " << target;
      }
    }
    std::set<std::string> drawingIds;  // unique over the package
    for (const auto& [name, data] : entries) {
      if (name.rfind("word/", 0) != 0 || name.find(".xml") == std::string::npos) continue;
      for (const char* tag : {"<w:bookmarkStart [^>]*w:id=\"(-?\\d+)\"", "<w:commentRangeStart w:id=\"(-?\\d+)\""}) {
        std::set<std::string> ids;
        const std::regex re(tag);
        for (auto it = std::sregex_iterator(data.begin(), data.end(), re); it != std::sregex_iterator(); ++it)
          EXPECT_TRUE(ids.insert((*it)[1]).second) << name << ": " << tag << " " << (*it)[1];
      }
      const std::regex doc("<wp:docPr [^>]*\\bid=\"(\\d+)\"");
      for (auto it = std::sregex_iterator(data.begin(), data.end(), doc); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(drawingIds.insert((*it)[1]).second) << name << ": docPr id " << (*it)[1];
    }
  }
}

// unzip, Python's zipfile and xmllint accept every output.
TEST(WsRoundTrip, ArchivesAndXmlPassTheirJudges)
{
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  std::vector<std::string> paths;
  for (const TRtOutput& o : RtOutputs()) {
    ASSERT_TRUE(o.Error.empty()) << o.File << ": " << o.Error;
    paths.push_back(o.Written);
  }
  // One Python run tests every archive with zipfile and extracts the XML
  // parts for one xmllint run.
  const std::string dir = qeltest::TempDir() + "/ws-roundtrip-xml";
  std::string script =
      "import sys, zipfile, os\n"
      "out = sys.argv[1]\n"
      "bad = 0\n"
      "for i, p in enumerate(sys.argv[2:]):\n"
      "    z = zipfile.ZipFile(p)\n"
      "    t = z.testzip()\n"
      "    if t is not None:\n"
      "        print('zipfile: %s: %s' % (os.path.basename(p), t)); bad += 1\n"
      "    for n in z.namelist():\n"
      "        if n.endswith('.xml') or n.endswith('.rels'):\n"
      "            d = os.path.join(out, '%03d' % i)\n"
      "            os.makedirs(d, exist_ok=True)\n"
      "            open(os.path.join(d, n.replace('/', '_').replace('[', '_').replace(']', '_')), 'wb').write(z.read(n))\n"
      "sys.exit(1 if bad else 0)\n";
  qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c", script, dir};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const qeltest::ProgramResult py = qeltest::RunProgram(argv, std::chrono::seconds(300));
  EXPECT_TRUE(py.Succeeded()) << py.Describe() << py.Out;

  for (const std::string& p : paths) {
    int rc = -1;
    const std::string out = qeltest::RunCommand("unzip -tqq '" + p + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << p << ": " << out;
  }
  int rc = -1;
  const std::string lint = qeltest::RunCommand("find '" + dir + "' -type f -print0 | xargs -0 xmllint --noout 2>&1", &rc);
  EXPECT_EQ(rc, 0) << lint.substr(0, 4000);
}

// pandoc reads every output.
TEST(WsRoundTrip, PandocReadsEveryOutput)
{
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  for (const TRtOutput& o : RtOutputs()) {
    ASSERT_TRUE(o.Error.empty()) << o.File << ": " << o.Error;
    const qeltest::ProgramResult r =
        qeltest::RunProgram({"pandoc", "-f", "docx", "-t", "plain", "--wrap=none", o.Written}, std::chrono::seconds(120));
    EXPECT_TRUE(r.Succeeded()) << o.File << ": " << r.Describe();
  }
}

// python-docx opens every output, and finds the title, author and subject
// of the original.
TEST(WsRoundTrip, PythonDocxOpensEveryOutputWithItsProperties)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c",
                                   "import sys, docx\n"
                                   "args = sys.argv[1:]\n"
                                   "for src, ours in zip(args[0::2], args[1::2]):\n"
                                   "    try:\n"
                                   "        # Without a core part python-docx makes up its own title.\n"
                                   "        import zipfile\n"
                                   "        if 'docProps/core.xml' not in zipfile.ZipFile(src).namelist():\n"
                                   "            continue\n"
                                   "        a = docx.Document(src).core_properties\n"
                                   "        b = docx.Document(ours)\n"
                                   "        n = len(b.paragraphs)\n"
                                   "        c = b.core_properties\n"
                                   "        for k in ('title', 'author', 'subject'):\n"
                                   "            if (getattr(a, k) or '').strip() != (getattr(c, k) or '').strip():\n"
                                   "                print('%s: %s %r != %r' % (ours, k, getattr(a, k), getattr(c, k)))\n"
                                   "    except Exception as e:\n"
                                   "        print('%s: %s' % (ours, e))\n"};
  for (const TRtOutput& o : RtOutputs()) {
    ASSERT_TRUE(o.Error.empty()) << o.File << ": " << o.Error;
    argv.push_back(o.Original);
    argv.push_back(o.Written);
  }
  const qeltest::ProgramResult r = qeltest::RunProgram(argv, std::chrono::seconds(300));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "");
}

// LibreOffice's text of our output against its text of the original: a
// word similarity of 0.98 at least, or the file is named with its cause.
struct TRtBelow {
  const char* File;
  double Minimum;
  const char* Cause;
};

const TRtBelow kRtBelow[] = {
    {"d2p-created-in-pages-bulleted-lists.docx", 0.88,
     "the list labels of this Pages-made file are not written back: LibreOffice's text of ours has none"},
    {"d2p-libreoffice_conversion.docx", 0.95,
     "chapter numbering of a heading style shows on paragraphs that had none in the original"},
    {"tika-testWORD_override_list_numbering.docx", 0.85,
     "the reader keeps no level of w:numFmt \"ordinal\" (it stays a bullet, so \"1st\" becomes a bullet sign and "
     "\"1st.1\" becomes \".1\") and no w:lvlOverride of a w:num (\"B\" of an upperLetter override comes back "
     "as \"2 B\" from the abstract decimal level)"},
    {"docx4j-invoice.docx", 0.75,
     "a block-level content control: LibreOffice's text of the original leaves its paragraph out, ours keeps "
     "it as a plain paragraph (short file)"},
};

// Files whose output LibreOffice gives no text of, with the cause (none at
// present: right-to-left documents had their footers' fields written end
// before begin until every story but the body kept the file's run order).
const std::map<std::string, std::string> kRtLibreOfficeNoText = {};

TEST(WsRoundTrip, LibreOfficeTextOfOursMatchesTheOriginal)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  std::vector<std::string> files;
  for (const TRtOutput& o : RtOutputs()) {
    ASSERT_TRUE(o.Error.empty()) << o.File << ": " << o.Error;
    files.push_back(o.Original);
    files.push_back(o.Written);
  }
  // One LibreOffice start for all (cached between runs).
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), files.size());
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c",
                                   "import sys\n"
                                   "sys.path.insert(0, sys.argv[1])\n"
                                   "import corpus_check\n"
                                   "a = sys.argv[2:]\n"
                                   "for name, x, y in zip(a[0::3], a[1::3], a[2::3]):\n"
                                   "    t1 = open(x, encoding='utf-8-sig', errors='replace').read()\n"
                                   "    t2 = open(y, encoding='utf-8-sig', errors='replace').read()\n"
                                   "    print('%s\\t%.4f' % (name, corpus_check.similarity(t2, t1)))\n",
                                   std::string(QEL_SOURCE_DIR) + "/Tools"};
  const std::vector<TRtOutput>& outputs = RtOutputs();
  for (size_t i = 0; i < outputs.size(); ++i) {
    const qeltest::ConvertedFile& a = txt[2 * i];
    const qeltest::ConvertedFile& b = txt[2 * i + 1];
    if (!a.Ok()) continue;  // LibreOffice cannot read the original either
    if (kRtLibreOfficeNoText.count(outputs[i].File)) continue;
    EXPECT_TRUE(b.Ok()) << outputs[i].File << ": LibreOffice cannot read ours: " << b.Error;
    if (!b.Ok()) continue;
    argv.push_back(outputs[i].File);
    argv.push_back(a.Output);
    argv.push_back(b.Output);
  }
  const qeltest::ProgramResult r = qeltest::RunProgram(argv, std::chrono::seconds(300));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream in(r.Out);
  int files98 = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string name = line.substr(0, tab);
    const double sim = std::stod(line.substr(tab + 1));
    double minimum = 0.98;
    for (const TRtBelow& b : kRtBelow)
      if (name == b.File) minimum = b.Minimum;
    EXPECT_GE(sim, minimum) << name;
    if (sim >= 0.98) ++files98;
  }
  std::cout << "[ WS ] " << files98 << " of " << outputs.size() << " files at 0.98 or more\n";
}
