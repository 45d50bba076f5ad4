// Sample documents shared by the oracle smoke tests: made once per test
// process by outside programs (python-docx, LibreOffice) and byte-for-byte
// repeatable, so LibreOffice's results come from the oracle cache on every
// run after the first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "TestSupport.h"

namespace qeloracle {

// The sample text, one paragraph per line. Long enough for antiword (which
// refuses documents with a tiny text stream); one line carries accents,
// typographic quotes, an apostrophe and a dash.
inline const std::vector<std::string>& SampleLines()
{
  static const std::vector<std::string> lines = {
      "Oracle sample document",
      "The caf\u00e9\u2019s \u201cmenu\u201d lists cr\u00e8me br\u00fbl\u00e9e \u2013 twice.",
      "Pack my box with five dozen liquor jugs.",
      "How vexingly quick daft zebras jump!",
      "Sphinx of black quartz, judge my vow.",
      "The five boxing wizards jump quickly.",
      "Jackdaws love my big sphinx of quartz.",
      "Crazy Fredrick bought many very exquisite opal jewels.",
      "We promptly judged antique ivory buckles for the next prize.",
  };
  return lines;
}

inline std::string SampleText()
{
  std::string s;
  for (const auto& l : SampleLines()) s += l + "\n";
  return s;
}

// A file made for the tests, or why it could not be made.
struct Made {
  std::string Path;
  std::string Error;
};

// python-docx writes the sample lines as paragraphs; fixed document dates
// and zip entry times make the bytes the same on every run.
inline const Made& SampleDocx()
{
  static const Made made = [] {
    Made m;
    if (const auto have = qeltest::RequirePythonModule("docx", "python3-docx"); !have) {
      m.Error = have.message();
      return m;
    }
    const std::string path = qeltest::TempDir() + "/sample.docx";
    static const char* const script = R"py(
import datetime, io, sys, zipfile
import docx
d = docx.Document()
for line in sys.argv[2:]:
    d.add_paragraph(line)
cp = d.core_properties
cp.created = cp.modified = datetime.datetime(2020, 1, 1)
buf = io.BytesIO()
d.save(buf)
src = zipfile.ZipFile(buf)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for info in src.infolist():
        entry = zipfile.ZipInfo(info.filename, (1980, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(entry, src.read(info.filename))
)py";
    std::vector<std::string> argv = {qeltest::DebianPython(), "-c", script, path};
    argv.insert(argv.end(), SampleLines().begin(), SampleLines().end());
    const qeltest::ProgramResult r = qeltest::RunProgram(argv);
    if (r.Succeeded())
      m.Path = path;
    else
      m.Error = "python-docx could not write the sample: " + r.Describe();
    return m;
  }();
  return made;
}

// A flat ODF spreadsheet whose formulas carry stale cached values (0): a
// correct result proves Calc recalculated on load.
inline const Made& SampleSpreadsheet()
{
  static const Made made = [] {
    const std::string path = qeltest::TempDir() + "/formulas.fods";
    qeltest::WriteFile(path, R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
   <table:table table:name="Sheet1">
    <table:table-row>
     <table:table-cell table:formula="of:=1+2" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell>
     <table:table-cell table:formula="of:=SUM(6;7)*2" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell>
    </table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
)xml");
    return Made{path, ""};
  }();
  return made;
}

// The sample DOCX and spreadsheet as PDF/A-1, both in one LibreOffice run.
struct SamplePdfs {
  qeltest::ConvertedFile Document;
  qeltest::ConvertedFile Spreadsheet;
};

inline const SamplePdfs& SamplePdfFiles()
{
  static const SamplePdfs pdfs = [] {
    SamplePdfs p;
    if (!SampleDocx().Error.empty()) {
      p.Document.Error = p.Spreadsheet.Error = SampleDocx().Error;
      return p;
    }
    const auto converted =
        qeltest::LibreOfficeConvert({SampleDocx().Path, SampleSpreadsheet().Path}, qeltest::LibreOfficePdfA);
    p.Document = converted[0];
    p.Spreadsheet = converted[1];
    return p;
  }();
  return pdfs;
}

// The lines of a text after ARules, without empty ones.
inline std::vector<std::string> NormalizedLines(const std::string& AText, qeltest::TextNormalization ARules)
{
  std::vector<std::string> lines;
  ARules.DropEmptyLines = true;
  std::string n = qeltest::NormalizeText(AText, ARules);
  std::size_t pos = 0;
  while (pos <= n.size() && !n.empty()) {
    const std::size_t nl = n.find('\n', pos);
    lines.push_back(n.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// Liberation Sans Regular (fonts-liberation2), the font of the font tools'
// smoke tests.
inline const char* LiberationSansPath()
{
  return "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
}

}  // namespace qeloracle
