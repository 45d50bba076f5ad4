// Helpers shared by the PDF engine tests: documents on fixed fonts, saving
// to bytes and files, finding objects in uncompressed output.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "Platform/Streams.h"
#include "TestSupport.h"

namespace qelpdftest {

inline const char* const kLiberationDir = "/usr/share/fonts/truetype/liberation2/";
inline const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// Arial (as Liberation Sans), Times New Roman (as Liberation Serif, with
// its bold italic) and DejaVu Sans from their files: output that does not
// depend on the machine's font configuration.
inline std::shared_ptr<TPdfFontProvider> FixedFonts()
{
  const std::string lib = kLiberationDir, dv = kDejaVuDir;
  return QELPdfFileFontProvider({
      {"Arial", lib + "LiberationSans-Regular.ttf", 0, false, false},
      {"Arial", lib + "LiberationSans-Bold.ttf", 0, true, false},
      {"Times New Roman", lib + "LiberationSerif-Regular.ttf", 0, false, false},
      {"Times New Roman", lib + "LiberationSerif-BoldItalic.ttf", 0, true, true},
      {"DejaVu Sans", dv + "DejaVuSans.ttf", 0, false, false},
  });
}

// Only Arial: nothing to fall back to for characters Liberation Sans lacks.
inline std::shared_ptr<TPdfFontProvider> ArialOnly()
{
  return QELPdfFileFontProvider({{"Arial", std::string(kLiberationDir) + "LiberationSans-Regular.ttf", 0, false, false}});
}

// A document with fixed fonts, fixed identifier and dates and uncompressed
// streams.
inline std::unique_ptr<TPdfDocument> DeterministicDoc(bool APDFA1 = false,
                                                      std::unique_ptr<TPdfEncryption> AEncryption = nullptr,
                                                      std::shared_ptr<TPdfFontProvider> AFonts = nullptr)
{
  auto doc = std::make_unique<TPdfDocument>(false, 0, APDFA1, std::move(AEncryption),
                                            AFonts ? std::move(AFonts) : FixedFonts());
  doc->SetDeterministic(true);
  return doc;
}

inline std::string SaveToString(TPdfDocument& ADoc)
{
  TMemoryStream m;
  ADoc.SaveToStream(m, 0);
  return m.AsString();
}

// The PDF in a fresh temporary file; answers its path.
inline std::string SaveToTempFile(TPdfDocument& ADoc, const std::string& AName)
{
  const std::string path = qeltest::TempDir() + "/" + AName;
  qeltest::WriteFile(path, SaveToString(ADoc));
  return path;
}

// What qpdf finds of the links and named destinations of files (each with
// the password that opens it, empty when none), in one run for them all:
// per file one line per named destination ("dest NAME PAGE TOP", the name
// tree walked in order) and per
// link annotation ("link PAGE TOP TARGETPAGE TARGETTOP", 0 0 for no
// destination), and the pages' heights ("page PAGE HEIGHT").
inline std::vector<std::vector<std::string>> LinkFacts(
    const std::vector<std::pair<std::string, std::string>>& AFiles)
{
  static const char* const kScript = R"(
import json, subprocess, sys
for f in range(1, len(sys.argv), 2):
    print("file")
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--password=" + sys.argv[f + 1], sys.argv[f]], capture_output=True, check=True).stdout)
    objs = j["qpdf"][1]
    val = lambda ref: objs["obj:" + ref]["value"]
    pages = [p["object"] for p in j["pages"]]
    for i, p in enumerate(pages):
        print("page", i + 1, val(p)["/MediaBox"][3])
        for a in val(p).get("/Annots", []):
            a = val(a) if isinstance(a, str) else a
            if a.get("/Subtype") != "/Link": continue
            d = a.get("/Dest")
            print("link", i + 1, a["/Rect"][1], pages.index(d[0]) + 1 if d else 0, d[3] if d else 0)
    cat = [o["value"] for o in objs.values() if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Catalog"][0]
    def walk(node):
        node = val(node) if isinstance(node, str) else node
        names = node.get("/Names", [])
        for k in range(0, len(names), 2):
            yield names[k], names[k + 1]
        for kid in node.get("/Kids", []):
            yield from walk(kid)
    for name, dest in walk(cat.get("/Names", {}).get("/Dests", {})):
        print("dest", name[2:], pages.index(dest[0]) + 1, dest[3])
)";
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c", kScript};
  for (const auto& [file, password] : AFiles) argv.insert(argv.end(), {file, password});
  const qeltest::ProgramResult r = qeltest::RunProgram(argv);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::vector<std::string>> facts;
  std::istringstream in(r.Out);
  for (std::string line; std::getline(in, line);) {
    if (line == "file")
      facts.emplace_back();
    else if (!facts.empty())
      facts.back().push_back(line);
  }
  facts.resize(AFiles.size());
  return facts;
}

inline std::vector<std::string> LinkFacts(const std::string& APdf)
{
  return LinkFacts({{APdf, ""}})[0];
}

// The text of indirect object ANumber ("n 0 obj" .. "endobj") in
// uncompressed output; empty when absent.
inline std::string ObjectText(const std::string& APdf, int32_t ANumber)
{
  const std::string head = "\n" + std::to_string(ANumber) + " 0 obj\n";
  size_t at = APdf.find(head);
  if (at == std::string::npos) return "";
  at += head.size();
  const size_t end = APdf.find("\nendobj\n", at);
  return end == std::string::npos ? "" : APdf.substr(at, end - at);
}

// The data of a stream object's text ("stream\n" .. "\nendstream").
inline std::string StreamData(const std::string& AObjectText)
{
  const size_t at = AObjectText.find("\nstream\n");
  const size_t end = AObjectText.rfind("\nendstream");
  if (at == std::string::npos || end == std::string::npos || end < at + 8) return "";
  return AObjectText.substr(at + 8, end - at - 8);
}

inline size_t CountOf(const std::string& AText, const std::string& APart)
{
  size_t n = 0;
  for (size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + APart.size())) ++n;
  return n;
}

}  // namespace qelpdftest
