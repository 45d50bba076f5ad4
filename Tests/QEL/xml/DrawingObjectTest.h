// Helpers of the tests of single DrawingML objects: read an element into an
// object of its class (prefixes kept, or dropped as the WordprocessingML
// reader drops them) and write the object back as that element.
#pragma once

#include <string>
#include <vector>

#include "SchemaTestSupport.h"

namespace drawingobjtest {

using schematest::TTestDoc;

// Reads AXml (its document element) into AObject.
inline void ReadInto(TTestDoc& ADoc, xpgQELCommon::TXPGBase& AObject, const std::string& AXml,
                     bool AWordLike) {
  if (AWordLike)
    schematest::ReadWordLike(ADoc, &AObject, AXml);
  else
    schematest::ReadDrawing(ADoc, &AObject, AXml);
}

// The object written as element AName (markup only, see schematest::Body).
template <typename T>
std::string Written(T& AObject, const std::string& AName) {
  return schematest::Body(schematest::WriteElement(AObject, schematest::U(AName)));
}

// Reads AXml into a new T and writes it back as element AName; the reports
// of the read go to AReports.
template <typename T>
std::string RoundTripAs(const std::string& AXml, const std::string& AName,
                        std::vector<std::string>* AReports = nullptr, bool AWordLike = false) {
  TTestDoc doc;
  T object(&doc);
  ReadInto(doc, object, AXml, AWordLike);
  if (AReports) *AReports = doc.Reports;
  return Written(object, AName);
}

}  // namespace drawingobjtest
