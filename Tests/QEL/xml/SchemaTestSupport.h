// Helpers of the schema-class tests: a part object that collects reports,
// a root that hands the document element to a target object, a reader in
// the manner of the WordprocessingML part reader (prefixes dropped), and
// writing a schema object into an XML text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "TestSupport.h"

namespace schematest {

using namespace xpgQELCommon;

inline std::u16string U(const std::string& S) { return std::u16string(S.begin(), S.end()); }
inline std::string A(const std::u16string& S) {
  std::string r;
  for (char16_t c : S) r += c < 128 ? char(c) : '?';
  return r;
}

inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
// The declaration of the "a" prefix, for test elements.
inline const std::string kA = std::string("xmlns:a=\"") + kNsA + "\"";
inline constexpr const char* kNsMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A part object whose reporter keeps every text.
class TTestDoc : public TXPGDocBase {
 public:
  TTestDoc() {
    FErrors = &FReporter;
    FReporter.SetErrorEvent([this](TObject*) { Reports.push_back(A(FReporter.FErrorText)); });
  }
  TXpgPErrors FReporter;
  std::vector<std::string> Reports;
};

// Root of a read: the document element goes to FTarget.
class TTestRoot : public TXPGBase {
 public:
  explicit TTestRoot(TXPGBase* ATarget) : FTarget(ATarget) {}
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    (void)AReader;
    if (FTarget) FTarget->FAssigneds = {xaRead};
    return FTarget;
  }
  TXPGBase* FTarget;
};

// Reads AXml with the DrawingML reader; the document element goes to ATarget.
inline void ReadDrawing(TTestDoc& ADoc, TXPGBase* ATarget, const std::string& AXml) {
  TTestRoot root(ATarget);
  xpgQELDrawingCommon::TXPGReader reader(ADoc.FErrors, &root);
  reader.SetCheckNamespaces(false);  // fragments cut out of parts declare no prefixes
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  reader.LoadFromStream(s);
}

// A stand-in for the WordprocessingML part reader: calls BeforeTag, drops
// the namespace prefix of every tag and attribute name before the schema
// objects see them, and otherwise drives them as the DrawingML reader does.
class TWordLikeReader : public TXpgReadXML {
 public:
  TWordLikeReader(TXpgPErrors* AErrors, TXPGBase* ARoot) : FCurrent(ARoot) {
    if (AErrors) AErrors->FNoDuplicates = true;
  }
  void BeginTag() override {
    if (FCurrent) FCurrent->BeforeTag(*this);
    if (!FIncludeNamespace) ClearNamespace();
    FStack.push_back(FCurrent);
    FCurrent = FCurrent ? FCurrent->HandleElement(*this) : nullptr;
    if (FCurrent && FAttrList.Count() > 0) {
      if (!FIncludeNamespace) FAttrList.ClearNamespace();
      FCurrent->AssignAttributes(FAttrList);
    }
  }
  void EndTag() override {
    if (FStack.empty()) return;
    FCurrent = FStack.back();
    FStack.pop_back();
    if (FCurrent) FCurrent->AfterTag();
  }
  TXPGBase* FCurrent;
  std::vector<TXPGBase*> FStack;
};

inline void ReadWordLike(TTestDoc& ADoc, TXPGBase* ATarget, const std::string& AXml) {
  TTestRoot root(ATarget);
  TWordLikeReader reader(ADoc.FErrors, &root);
  reader.SetCheckNamespaces(false);  // fragments cut out of parts declare no prefixes
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  reader.LoadFromStream(s);
}

// Writes AObject as element AName inside <a:root xmlns:a=...> (the
// declaration first); CheckAssigned runs first, as a part's save does.
template <typename T>
std::string WriteElement(T& AObject, const std::u16string& AName) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.AddAttribute(u"xmlns:a", U(kNsA));
    w.BeginTag(u"a:root");
    AObject.CheckAssigned();
    if (AObject.Assigned()) XPGWriteChild(w, AObject, AName);
    w.EndTag();
  }
  return ms.AsString();
}

// The markup after the declaration with line ends and the blank before
// ">" and "/>" removed, for comparisons.
inline std::string Body(const std::string& AXml) {
  std::string s = AXml;
  const size_t decl = s.find("?>");
  if (decl != std::string::npos) s.erase(0, decl + 2);
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') continue;
    if (s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '/')) continue;
    r += s[i];
  }
  const std::string open = std::string("<a:root xmlns:a=\"") + kNsA + "\">";
  if (r.rfind(open, 0) == 0 && r.size() >= open.size() + 9)
    r = r.substr(open.size(), r.size() - open.size() - 9);  // also drops </a:root>
  return r;
}

// Runs xmllint --noout on AXml; "" when it is well-formed, else its
// messages (a missing xmllint is an error too, naming its package).
inline std::string XmlLintErrors(const std::string& AXml) {
  if (!qeltest::HaveProgram("xmllint")) return "xmllint is missing: install the Debian package libxml2-utils";
  const std::string path = qeltest::TempDir() + "/out.xml";
  TMemoryStream ms;
  ms.SetBytes(AXml);
  ms.SaveToFile(U(path));
  int rc = 0;
  const std::string out = qeltest::RunCommand("xmllint --huge --noout '" + path + "' 2>&1", &rc);
  return rc == 0 ? std::string() : (out.empty() ? std::string("xmllint failed") : out);
}

}  // namespace schematest
