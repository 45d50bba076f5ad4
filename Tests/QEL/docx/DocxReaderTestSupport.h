// Building small DOCX packages in memory and reading them into a fresh
// document editor, for the tests of the DOCX part manager, reader and
// writer (SaveDocx: our package of a document).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"

namespace docxtest {

inline const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The parts of a package besides the main document: part name (no leading
// "/"), content, and the relationship type that links it from the main
// document (empty: not linked).
struct TPart {
  std::string Name;
  std::string Content;
  std::string RelType;
  std::string RelId;
};

// A main document whose body is ABody (the w prefix bound, and what
// ARootDeclarations declares on the document element), with AParts.
inline std::string MakeDocx(const std::string& ABody, const std::vector<TPart>& AParts = {},
                            const std::vector<std::string>& AExtraDocRels = {},
                            const std::string& ARootDeclarations = "")
{
  opctest::TEntries entries;
  entries.emplace_back("[Content_Types].xml",
                       opctest::ContentTypesXml("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+"
                                                "xml\"/>"));
  entries.emplace_back("_rels/.rels",
                       opctest::RelsXml({opctest::Rel("rId1", opctest::kOfficeDocument, "word/document.xml")}));
  entries.emplace_back("word/document.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships\"" + ARootDeclarations + "><w:body>" + ABody + "</w:body></w:document>");
  std::vector<std::string> rels = AExtraDocRels;
  int32_t n = 100;
  for (const TPart& p : AParts) {
    entries.emplace_back(p.Name, p.Content);
    if (!p.RelType.empty()) {
      std::string target = p.Name.rfind("word/", 0) == 0 ? p.Name.substr(5) : "../" + p.Name;
      rels.push_back(opctest::Rel(p.RelId.empty() ? "rId" + std::to_string(n++) : p.RelId, kRelBase + p.RelType,
                                  target));
    }
  }
  if (!rels.empty()) entries.emplace_back("word/_rels/document.xml.rels", opctest::RelsXml(rels));
  return opctest::MakeZip(entries);
}

// A run holding AText (spaces kept) and a paragraph holding AContent.
inline std::string TextRun(const std::string& AText)
{
  return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
}
inline std::string ParaXml(const std::string& AContent) { return "<w:p>" + AContent + "</w:p>"; }

// A part whose document element AElement binds w.
inline std::string WordPart(const std::string& AElement, const std::string& AContent)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + AElement + " xmlns:w=\"" + kW +
         "\">" + AContent + "</w:" + AElement + ">";
}

// A fresh main document editor with the package read into it.
inline std::unique_ptr<TQELLogDocEditor> LoadDocx(TQELErrorManager& AErrors, const std::string& APackage)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
  TQELReadDOCX reader(doc.get());
  reader.LoadFromStream(s);
  return doc;
}

// The package our DOCX writer makes of ADoc.
inline std::string SaveDocx(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// A fresh main document editor and the reading of packages into it.
class DocxReaderFixture : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);

  void Load(const std::string& APackage)
  {
    TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromStream(s);
  }
  void LoadBody(const std::string& ABody, const std::vector<TPart>& AParts = {}) { Load(MakeDocx(ABody, AParts)); }

  TQELLogParas* Body() { return Doc->GetLogParas(); }
  TQELLogPara* Para(int32_t AIndex) { return dynamic_cast<TQELLogPara*>(Body()->GetItems(AIndex)); }
  TQELTable* Table(int32_t AIndex) { return dynamic_cast<TQELTable*>(Body()->GetItems(AIndex)); }
  // The texts of the body's top-level paragraphs (tables skipped).
  std::vector<std::u16string> Texts()
  {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < Body()->Count(); ++i)
      if (TQELLogPara* p = Para(i)) out.push_back(p->GetText());
    return out;
  }
};

}  // namespace docxtest
