// A flat OpenDocument spreadsheet holding formulas, for the tests that let
// LibreOffice judge the formula engine: one formula a row, in column D.
#pragma once

#include <algorithm>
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

// One data cell of a sheet: AKind 'n' number, 's' text, 'b' logical value,
// 'd' date (AValue "yyyy-mm-dd"), 'f' a formula (AValue in OpenFormula
// syntax without "of:="), anything else an empty cell.
struct FodsCell {
  char Kind = 0;
  std::string Value;
};

inline std::string FodsCellXml(const FodsCell& C)
{
  switch (C.Kind) {
    case 'n':
      return "<table:table-cell office:value-type=\"float\" office:value=\"" + C.Value + "\"/>";
    case 's':
      return "<table:table-cell office:value-type=\"string\"><text:p>" + FodsXmlEscape(C.Value) +
             "</text:p></table:table-cell>";
    case 'b':
      return "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"" +
             std::string(C.Value == "TRUE" ? "true" : "false") + "\"/>";
    case 'd':
      return "<table:table-cell office:value-type=\"date\" office:date-value=\"" + C.Value + "\"/>";
    case 'f': return "<table:table-cell table:formula=\"of:=" + FodsXmlEscape(C.Value) + "\"/>";
    default: return "<table:table-cell/>";
  }
}

// A sheet whose rows hold AData (row by row, from column A) and, in column
// AFormulaCol (0-based, right of the data), "of:=" AFormulas[i] in row i.
// AExtraHead: markup placed before the table (e.g. calculation settings).
inline std::string FodsSheetWithData(const std::vector<std::vector<FodsCell>>& AData,
                                     const std::vector<std::string>& AFormulas, size_t AFormulaCol,
                                     const std::string& AExtraHead = "<table:calculation-settings "
                                                                     "table:case-sensitive=\"false\" "
                                                                     "table:use-wildcards=\"true\"/>")
{
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:body><office:spreadsheet>";
  s += AExtraHead;
  s += "<table:table table:name=\"Sheet1\">\n";
  const size_t rows = std::max(AData.size(), AFormulas.size());
  for (size_t r = 0; r < rows; ++r) {
    s += "<table:table-row>";
    size_t col = 0;
    if (r < AData.size())
      for (const FodsCell& c : AData[r]) {
        s += FodsCellXml(c);
        ++col;
      }
    if (r < AFormulas.size()) {
      for (; col < AFormulaCol; ++col) s += "<table:table-cell/>";
      s += FodsCellXml({'f', AFormulas[r]});
    }
    s += "</table:table-row>\n";
  }
  s += "</table:table></office:spreadsheet></office:body></office:document>\n";
  return s;
}

}  // namespace qeltest
