// A flat OpenDocument spreadsheet holding formulas, for the tests that let
// LibreOffice judge the formula engine: one formula a row, in column D.
#pragma once

#include <string>
#include <vector>

namespace qeltest {

// AText with the characters XML reserves in attribute values escaped.
inline std::string FodsXmlEscape(const std::string& AText)
{
  std::string r;
  for (char c : AText) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

// The .fods text of a sheet whose row i holds "of:=" AFormulas[i] in its
// fourth cell. ACaseInsensitive: texts compare without case, as in other
// spreadsheets (ODF's default compares with case).
inline std::string FodsSpreadsheet(const std::vector<std::string>& AFormulas, bool ACaseInsensitive)
{
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:body><office:spreadsheet>";
  if (ACaseInsensitive) s += "<table:calculation-settings table:case-sensitive=\"false\"/>";
  s += "<table:table table:name=\"Sheet1\">\n";
  for (const std::string& f : AFormulas) {
    s += "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/>"
         "<table:table-cell table:formula=\"of:=" +
         FodsXmlEscape(f) + "\"/></table:table-row>\n";
  }
  s += "</table:table></office:spreadsheet></office:body></office:document>\n";
  return s;
}

}  // namespace qeltest
