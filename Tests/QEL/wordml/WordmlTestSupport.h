// Helpers of the WordprocessingML schema tests: a part object that collects
// its reports, a root that hands the document element to a target object,
// reading through the unit's part reader, and writing in the manner of a
// part (declaration, prefix "w", namespace declarations on the root).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/xml/SchemaTestSupport.h"
#include "TestSupport.h"

namespace wordmltest {

using namespace xpgQELDOCX;

// Text helpers and the test part objects are shared with the schema tests.
using schematest::A;
using schematest::TTestDoc;
using schematest::TTestRoot;
using schematest::U;

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// The namespace declarations of a test document's root element.
inline std::string Ns() {
  return std::string("xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR + "\" xmlns:mc=\"" + kMc +
         "\" xmlns:w14=\"urn:w14\"";
}

// A paragraph element with the test namespaces around AInner.
inline std::string P(const std::string& AInner) { return "<w:p " + Ns() + ">" + AInner + "</w:p>"; }

// Reads AXml with the unit's part reader; the document element (and its
// attributes) go to ATarget.
inline void Read(TTestDoc& ADoc, TXPGBase* ATarget, const std::string& AXml) {
  TTestRoot root(ATarget);
  TXPGReader reader(ADoc.FErrors, &root);
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  reader.LoadFromStream(s);
}

// Writes AObject as the element AName inside <w:root> the way a part does
// (declaration, prefix "w"), after CheckAssigned; returns the bytes.
template <typename T>
std::string Write(T& AObject, const std::u16string& AName) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.SetAttributes(U("xmlns:w=\"" + std::string(kW) + "\" xmlns:r=\"" + kR + "\" "));
    w.SetNamespace(u"w");
    w.BeginTag(u"root");
    AObject.CheckAssigned();
    if (AObject.Assigned()) XPGWriteChild(w, AObject, AName);
    w.EndTag();
  }
  return ms.AsString();
}

// The markup between <w:root ...> and </w:root>, line ends removed.
inline std::string Body(const std::string& AXml) {
  std::string r;
  for (char c : AXml)
    if (c != '\r' && c != '\n') r += c;
  const size_t open = r.find("<w:root");
  const size_t start = open == std::string::npos ? 0 : r.find('>', open) + 1;
  const size_t end = r.rfind("</w:root>");
  return r.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A part object that collects its reports.
struct TPart {
  TDocxDocument Doc;
  std::vector<std::string> Reports;
  TPart() {
    Doc.FErrors->SetErrorEvent([this](TObject*) { Reports.push_back(A(Doc.FErrors->FErrorText)); });
  }
  void Load(const std::string& AXml) {
    TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
    Doc.LoadFromStream(s);
  }
  std::string Save(TST_RootDocType AKind, TDocxWriteClass AClass = TDocxWriteClass::Document) {
    Doc.FRoot->FType = AKind;
    TMemoryStream ms;
    Doc.SaveToStream(ms, AClass);
    return ms.AsString();
  }
};

// AXml with its line ends removed.
inline std::string Oneline(const std::string& AXml) {
  std::string r;
  for (char c : AXml)
    if (c != '\r' && c != '\n') r += c;
  return r;
}

}  // namespace wordmltest
