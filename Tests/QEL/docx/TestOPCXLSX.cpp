// The spreadsheet package container: a package LibreOffice wrote is
// navigated (the parts handed out equal Python zipfile's bytes), the
// failures of missing parts, and a package built by the creating
// operations is read by Python's zipfile, by LibreOffice and by the
// container itself.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "OracleSupport.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "TestSupport.h"

namespace {

// Common prefix of the relationship types. It ends in a slash, so a bare word such as worksheet or
// chartsheet can be appended directly to give the full type.
const char* const XoxRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Rewinds before reading, so the result is the whole part wherever the stream stood. A null stream
// becomes a marker text, so a missing part fails the comparison with a readable value instead of a
// crash.
std::string XoxAll(const std::unique_ptr<TStream>& AStream)
{
  if (!AStream) return "<none>";
  AStream->SetPosition(0);
  return AStream->ReadRemaining();
}

// Every entry of a ZIP archive as Python's zipfile reads it: name -> bytes.
std::vector<std::pair<std::string, std::string>> XoxPythonEntries(const std::string& APath)
{
  // The directory name comes from a hash of the archive's path, so extracts of different archives
  // in one run are kept apart.
  const std::string dir = qeltest::TempDir() + "/xox-" + std::to_string(std::hash<std::string>()(APath));
  // Entries are saved under their index rather than their name, because names contain slashes and
  // would need subdirectories. The names go to standard output in the same order, which ties line
  // i to file i.
  const std::string script =
      "import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i, n in enumerate(z.namelist()):\n"
      "    open(os.path.join(sys.argv[2], str(i)), 'wb').write(z.read(n))\n"
      "    print(n)\n";
  qeltest::RunCommand("mkdir -p '" + dir + "'");
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, APath, dir});
  // EXPECT rather than ASSERT, as gtest's ASSERT macros can only return from a void function.
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  // i counts lines in step with the script's enumerate. For the output "a.xml\nb/c.xml\n" the
  // first newline is at 5, giving a.xml and file 0; start becomes 6, the next newline is at 13,
  // giving b/c.xml and file 1; start is then 14, the size, and the loop ends. Python's print puts
  // a newline after each name, and the search depends on it.
  for (int i = 0; start < r.Out.size(); ++i) {
    const size_t end = r.Out.find('\n', start);
    out.emplace_back(r.Out.substr(start, end - start), qeltest::ReadFile(dir + "/" + std::to_string(i)));
    start = end + 1;
  }
  return out;
}

// Of every tag ATag in AXml: the value of attribute AKey -> that of AValue
// (empty when absent), whatever the order of the attributes.
std::map<std::string, std::string> XoxTags(const std::string& AXml, const std::string& ATag, const std::string& AKey,
                                           const std::string& AValue)
{
  std::map<std::string, std::string> out;
  // The word boundary keeps a search for Relationship from matching the enclosing Relationships
  // element. The tag ends at the first ">", so attribute values must not hold a raw one.
  const std::regex tag("<" + ATag + "\\b[^>]*>");
  // The equals sign must follow the name at once, so asking for Target does not pick up
  // TargetMode.
  const std::regex key("\\b" + AKey + "=\"([^\"]*)\"");
  const std::regex value("\\b" + AValue + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), tag); it != std::sregex_iterator(); ++it) {
    // The match objects k and v hold iterators into this string, so it has to be a named local
    // that lives as long as they do.
    const std::string t = it->str();
    std::smatch k, v;
    if (!std::regex_search(t, k, key)) continue;
    // An absent value attribute is stored as empty, while a tag without the key attribute gets no
    // entry. Callers tell the two apart with count(). If a key repeats, the last tag wins.
    out[k[1]] = std::regex_search(t, v, value) ? std::string(v[1]) : std::string();
  }
  return out;
}

// Returns the first entry of that name. A missing one gives a marker text naming it, which shows
// up in a failed comparison and which the test of the built package looks for.
std::string XoxEntry(const std::vector<std::pair<std::string, std::string>>& AEntries, const std::string& AName)
{
  for (const auto& [n, b] : AEntries)
    if (n == AName) return b;
  return "<missing " + AName + ">";
}

TEST(OPCXLSX, NavigatesLibreOfficeWorkbook)
{
  const std::string path = qeltest::DataPath("xlsx/two-sheets.xlsx");
  const auto entries = XoxPythonEntries(path);
  ASSERT_FALSE(entries.empty());
  const std::string bytes = qeltest::ReadFile(path);
  // bytes is declared before the stream and the container, so it outlives both.
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TOPC_XLSX opc;
  opc.OpenRead(in, true);
  ASSERT_NE(opc.FWorkbook, nullptr);
  EXPECT_EQ(opc.FWorkbook->AbsoluteTarget(), u"xl/workbook.xml");

  EXPECT_EQ(XoxAll(opc.ReadWorkbook()), XoxEntry(entries, "xl/workbook.xml"));
  EXPECT_EQ(XoxAll(opc.ReadStyles()), XoxEntry(entries, "xl/styles.xml"));
  EXPECT_EQ(XoxAll(opc.ReadSST()), XoxEntry(entries, "xl/sharedStrings.xml"));
  EXPECT_EQ(XoxAll(opc.ReadDocPropsApp()), XoxEntry(entries, "docProps/app.xml"));
  // A workbook without connections gives null here, not an exception.
  EXPECT_EQ(opc.ReadConnections(), nullptr);

  // Sheets by id and by their target.
  const std::pair<int32_t, std::string> sheets[] = {{1, "xl/worksheets/sheet1.xml"}, {2, "xl/worksheets/sheet2.xml"}};
  // FindSheet takes the sheet's number, whereas the reading calls take the relationship id, so the
  // item found supplies the id. Reading a sheet also makes it the current one, and CloseSheet must
  // reset that before the next round.
  for (const auto& [index, name] : sheets) {
    SCOPED_TRACE(name);
    TOPCItem* sheet = opc.FindSheet(index);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(opc.SheetIsChartSheet(sheet->GetId()));
    EXPECT_EQ(XoxAll(opc.OpenAndReadSheet(sheet->GetId())), XoxEntry(entries, name));
    EXPECT_EQ(opc.FCurrSheet, sheet);
    // No drawing is reported as an empty id.
    EXPECT_EQ(opc.FindDrawingId(sheet), u"");
    opc.CloseSheet();
    EXPECT_EQ(opc.FCurrSheet, nullptr);
  }
  EXPECT_EQ(opc.FindSheet(3), nullptr);
  EXPECT_EQ(opc.FindSheetBin(1), nullptr);
  // Two worksheets: asking by type alone is ambiguous.
  EXPECT_THROW(opc.OpenAndReadSheet(u""), EOPCError);
  opc.Close();
  EXPECT_EQ(opc.FWorkbook, nullptr);
}

// Builds a ZIP in memory from names and contents, written in the order given, so a test can leave
// out or double parts that the creating operations would handle themselves.
std::string XoxPackage(const std::vector<std::pair<std::u16string, std::string>>& AEntries)
{
  TMemoryStream out;
  auto zip = XLSCreateZipArchive(true);
  // The target stream is set before the first entry is written, and out is read only after Close:
  // a ZIP ends with its central directory, which cannot be complete before the last entry.
  zip->SaveToStream(out);
  for (const auto& [name, data] : AEntries) {
    TMemoryStream s;
    s.SetBytes(data);
    zip->Write(name, s);
  }
  zip->Close();
  return out.AsString();
}

// An empty argument gives a well-formed part with no relationships, which is how the case without
// a workbook is made.
std::string XoxRels(const std::string& ARelationships)
{
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\">" +
         ARelationships + "</Relationships>";
}

// The values are inserted without XML escaping, so callers must pass text free of quotes and
// ampersands.
std::string XoxRelItem(const std::string& AId, const std::string& AType, const std::string& ATarget)
{
  return "<Relationship Id=\"" + AId + "\" Type=\"" + XoxRel + AType + "\" Target=\"" + ATarget + "\"/>";
}

// The sheets in these packages are typed only as application/xml, so finding them rests on the
// relationship type and not on the content type.
const std::string XoxTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

TEST(OPCXLSX, MissingPartsGiveTheirMessages)
{
  // rId1 is used here and again in the workbook's own relationships. The two do not clash, since
  // ids need to be unique only within one relationships part.
  const std::string book = XoxRelItem("rId1", "officeDocument", "xl/workbook.xml");
  const std::string oneSheet = XoxPackage({{u"[Content_Types].xml", XoxTypes},
                                           {u"_rels/.rels", XoxRels(book)},
                                           {u"xl/workbook.xml", "<workbook/>"},
                                           {u"xl/_rels/workbook.xml.rels",
                                            XoxRels(XoxRelItem("rId1", "worksheet", "worksheets/sheet1.xml"))},
                                           {u"xl/worksheets/sheet1.xml", "<worksheet/>"}});
  // Opening.
  const std::pair<std::string, std::u16string> opens[] = {
      {XoxPackage({{u"[Content_Types].xml", XoxTypes}, {u"_rels/.rels", XoxRels("")}}), u"Can not find workbook in OPC"},
      {XoxPackage({{u"[Content_Types].xml", XoxTypes},
                   {u"_rels/.rels", XoxRels(book + XoxRelItem("rId2", "officeDocument", "xl/other.xml"))},
                   {u"xl/workbook.xml", "<workbook/>"},
                   {u"xl/other.xml", "<workbook/>"}}),
       u"More than one workbook in OPC"},
  };
  for (const auto& [bytes, message] : opens) {
    SCOPED_TRACE(U8(message));
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TOPC_XLSX opc;
    try {
      // Reaching the next line means nothing was thrown. ADD_FAILURE records that without leaving
      // the loop, so the other package is still tried.
      opc.OpenRead(in, true);
      ADD_FAILURE() << "no exception";
    } catch (const EOPCError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }

  // Reading parts that are not there.
  TReadOnlyMemoryStream in(oneSheet.data(), int64_t(oneSheet.size()));
  // One container serves all the cases below, so state carries over from one to the next: the
  // drawing case opens sheet rId1 and leaves it open for those after it.
  TOPC_XLSX opc;
  opc.OpenRead(in, true);
  std::u16string target;
  // Run holds a lambda that captures opc and target by reference, so the cases must be run while
  // both are in scope.
  struct Case {
    const char* Name;
    std::function<void()> Run;
    std::u16string Message;
  };
  // Messages are compared as whole strings, spelling included, so a change of wording in the
  // container must be repeated here. An unknown id and a known id of the wrong type have different
  // messages: rId7 is not found, while rId1 exists but is no chart sheet. The pivot records case
  // names rId5, the cache, and not rId6, because the missing cache definition is reported first.
  const std::vector<Case> cases = {
      {"sheet id", [&] { opc.OpenAndReadSheet(u"rId7"); }, u"Can not find worksheet in OPC"},
      {"chart sheet", [&] { opc.OpenAndReadChartSheet(u""); }, u"Can not find worksheet in OPC"},
      {"sheet of another type", [&] { opc.OpenAndReadChartSheet(u"rId1"); },
       u"OPC Item is not of excpected type \"" + U16(XoxRel) + u"chartsheet\""},
      {"sheet item target", [&] { opc.FindSheetItemTarget(u"rId9", u"rId1"); }, u"Can not find worksheet in OPC"},
      {"external link", [&] { opc.ReadXLink(u"rId3"); }, u"Can not find ExternalLink in OPC"},
      {"pivot cache", [&] { opc.ReadPivotCacheDefinition(u"rId5"); }, u"Can not find pivotCacheDefintion rId5 in OPC"},
      {"pivot records", [&] { opc.ReadPivotCacheRecords(u"rId5", u"rId6"); },
       u"Can not find pivotCacheDefintion rId5 in OPC"},
      {"drawing", [&] { opc.OpenAndReadSheet(u"rId1"); opc.OpenAndReadDrawing(u""); }, u"Can not find Drawing in OPC"},
      {"table", [&] { opc.ReadTable(u"rId2"); }, u"Can not find Table in OPC"},
      {"vml drawing", [&] { opc.ReadVmlDrawing(u"rId4"); }, u"Can not find VmlDrawing rId4 in OPC"},
      {"pivot table", [&] { opc.ReadPivotTable(u"rId8"); }, u"Can not find pivotTable rId8 in OPC"},
      {"chart", [&] { opc.ReadChart(u""); }, u"Can not find Chart in OPC"},
      {"image", [&] { opc.ReadDrawingMedia(u"rId1", target); }, u"Can not find Image in OPC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Run();
      ADD_FAILURE() << "no exception";
    } catch (const EOPCError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  // Parts whose absence is no error.
  EXPECT_EQ(opc.ReadStyles(), nullptr);
  // rId1 is a sheet without comments and rId9 in the next line is no sheet at all; both give null.
  EXPECT_EQ(opc.ReadComments(u"rId1"), nullptr);
  EXPECT_EQ(opc.ReadComments(u"rId9"), nullptr);
  EXPECT_EQ(opc.ReadPrinterSettings(u""), nullptr);
  EXPECT_EQ(opc.ReadQueryTable(), nullptr);
}

// A package made by the creating operations: two sheets with shared
// strings, styles and a theme (LibreOffice must open it), and a drawing
// with an image and a chart, a table, comments, a VML drawing, printer
// settings, a hyperlink and a pivot cache under the first sheet.
std::string XoxBuild()
{
  // The stream made here is a temporary that dies at the end of the calling statement, so the call
  // it is passed to must be done with it on returning.
  auto data = [](const std::string& S) {
    auto m = std::make_unique<TMemoryStream>();
    m->SetBytes(S);
    return m;
  };
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  TMemoryStream out;
  TOPC_XLSX opc;
  opc.OpenWrite(out, true);
  TOPCItem* book = opc.CreateWorkbook();
  // The refused second workbook must leave the first usable, since book is written further down.
  EXPECT_THROW(opc.CreateWorkbook(), EOPCError);
  TOPCItem* sheet1 = opc.CreateSheet(1);
  // A cell of type "s" holds an index into the shared strings, not text: 0 here is "Hello cells"
  // and 1 in the second sheet is "Second". Reordering the strings below would change what the
  // cells show.
  opc.ItemWrite(sheet1, *data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                              "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c>"
                              "</row></sheetData></worksheet>"));
  TOPCItem* sheet2 = opc.CreateSheet(2);
  opc.ItemWrite(sheet2, *data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                              "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData>"
                              "</worksheet>"));
  // The workbook part is written after both sheets are created, because its r:id attributes need
  // the ids CreateSheet handed out.
  opc.ItemWrite(book, *data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns +
                            "><sheets><sheet name=\"Built\" sheetId=\"1\" r:id=\"" + U8(sheet1->GetId()) +
                            "\"/><sheet name=\"More\" sheetId=\"2\" r:id=\"" + U8(sheet2->GetId()) +
                            "\"/></sheets></workbook>"));
  opc.ItemWrite(opc.CreateSST(), *data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns +
                                       " count=\"2\" uniqueCount=\"2\"><si><t>Hello cells</t></si><si><t>Second"
                                       "</t></si></sst>"));
  opc.ItemWrite(opc.CreateStyles(), *data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + ns + "/>"));
  opc.AddTheme(*data("<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/"
                     "main\" name=\"t\"/>"),
               1);
  opc.AddDocPropsApp(*data("<?xml version=\"1.0\"?><Properties/>"));
  opc.AddDocPropsCore(*data("<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/"
                            "package/2006/metadata/core-properties\"/>"));

  // Parts the container navigates; LibreOffice ignores them (the sheet
  // does not refer to them).
  TOPCItem* drawing = opc.CreateDrawing(sheet1, 1);
  opc.ItemWrite(drawing, *data("<drawing/>"));
  // CreateImage and CreateChart are given no parent, yet the navigation test finds both under the
  // drawing, so they have to follow CreateDrawing.
  opc.ItemWrite(opc.CreateImage(1, u"png"), *data("PNG"));
  TOPCItem* chart = opc.CreateChart();
  opc.ItemWrite(chart, *data("<chart/>"));
  opc.ItemWrite(opc.CreateChartStyle(chart), *data("<style/>"));
  opc.ItemWrite(opc.CreateChartColors(chart), *data("<colors/>"));
  TOPCItem* table = opc.CreateTable(sheet1);
  opc.ItemWrite(table, *data("<table/>"));
  opc.ItemWrite(opc.CreateQueryTable(table), *data("<queryTable/>"));
  opc.ItemWrite(opc.CreateComment(sheet1, 1), *data("<comments/>"));
  opc.ItemWrite(opc.CreateVmlDrawing(sheet1, 1), *data("<xml/>"));
  opc.WritePrinterSettings(sheet1, *data("BIN"));
  // A hyperlink has no part to write. It appears only as a relationship of the sheet with an
  // external target.
  opc.CreateHyperlink(sheet1, u"https://example.org/");
  // CreatePivotTable takes no sheet, so the current one is set by hand. The navigation test
  // expects the pivot table under the first sheet, although the second was created last.
  opc.FCurrSheet = sheet1;
  opc.ItemWrite(opc.CreatePivotTable(), *data("<pivotTableDefinition/>"));
  // With a null parent the cache definition ends up under the workbook, where the navigation test
  // looks for it; the records then hang under the cache.
  TOPCItem* cache = opc.CreatePivotCacheDefinition(nullptr, 1);
  opc.ItemWrite(cache, *data("<pivotCacheDefinition/>"));
  opc.ItemWrite(opc.CreatePivotCacheRecords(cache, 1), *data("<pivotCacheRecords/>"));
  opc.ItemWrite(opc.CreateXLink(1), *data("<externalLink/>"));
  // The package must be closed before its bytes are taken from out.
  opc.Close();
  return out.AsString();
}

TEST(OPCXLSX, BuiltPackageHasTheNamesAndTypes)
{
  const std::string path = qeltest::TempDir() + "/xox-built.xlsx";
  qeltest::WriteFile(path, XoxBuild());
  const auto entries = XoxPythonEntries(path);
  // The list includes the content types and the .rels parts, which XoxBuild never writes itself:
  // the container has to produce them from the items created.
  const char* const names[] = {
      "xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml",
      "xl/styles.xml", "xl/theme/theme1.xml", "docProps/app.xml", "docProps/core.xml", "xl/drawings/drawing1.xml",
      "xl/media/image1.png", "xl/charts/chart1.xml", "xl/charts/style1.xml", "xl/charts/colors1.xml",
      "xl/tables/table1.xml", "xl/queryTables/queryTable1.xml", "xl/comments1.xml", "xl/drawings/vmlDrawing1.vml",
      "xl/printerSettings/printerSettings1.bin", "xl/pivotTables/pivotTable1.xml",
      "xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheRecords1.xml",
      "xl/externalLinks/externalLink1.xml", "[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
      "xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/_rels/drawing1.xml.rels"};
  // rfind with position 0 tests only the start of the text, so it returns 0 exactly when XoxEntry
  // gave its marker.
  for (const char* n : names) EXPECT_NE(XoxEntry(entries, n).rfind("<missing", 0), 0u) << n;
  // Part names in the content types start with a slash, unlike the entry names in the ZIP.
  const auto types = XoxTags(XoxEntry(entries, "[Content_Types].xml"), "Override", "PartName", "ContentType");
  const std::pair<const char*, const char*> overrides[] = {
      {"/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
      {"/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"},
      {"/xl/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawing+xml"},
      {"/xl/charts/chart1.xml", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
      {"/xl/charts/style1.xml", "application/vnd.ms-office.chartstyle+xml"},
      {"/xl/charts/colors1.xml", "application/vnd.ms-office.chartcolorstyle+xml"},
      {"/xl/pivotCache/pivotCacheDefinition1.xml",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml"},
      {"/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
  };
  // The count check keeps at() from throwing on a missing part, so the remaining parts are still
  // compared.
  for (const auto& [part, type] : overrides) EXPECT_EQ(types.count(part) ? types.at(part) : "", type) << part;
  // Parts without a content type of their own fall back on the defaults.
  EXPECT_EQ(types.count("/xl/drawings/vmlDrawing1.vml"), 0u);
  EXPECT_EQ(types.count("/xl/media/image1.png"), 0u);
  const auto modes = XoxTags(XoxEntry(entries, "xl/worksheets/_rels/sheet1.xml.rels"), "Relationship", "Target",
                             "TargetMode");
  // Ordinary relationships may leave TargetMode out and would give an empty text here; the web
  // address must be marked External, or a reader would look for it inside the package.
  EXPECT_EQ(modes.count("https://example.org/") ? modes.at("https://example.org/") : "", "External");
}

TEST(OPCXLSX, BuiltPackageOpensInLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-calc"));
  // A file name of its own keeps this test independent of the one that inspects the names.
  const std::string path = qeltest::TempDir() + "/xox-built-lo.xlsx";
  qeltest::WriteFile(path, XoxBuild());
  const auto csv = qeltest::LibreOfficeConvert({path}, "csv");
  ASSERT_EQ(csv.size(), 1u);
  ASSERT_TRUE(csv[0].Ok()) << csv[0].Error;
  // The expected line proves that the shared string was resolved: A1 stores 0 and comes out as
  // "Hello cells", next to the plain number in B1. The second sheet's text is not in the output.
  EXPECT_TRUE(qeltest::TextsMatch("Hello cells,42\n", qeltest::ReadFile(csv[0].Output)));
}

TEST(OPCXLSX, BuiltPackageNavigates)
{
  const std::string bytes = XoxBuild();
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TOPC_XLSX opc;
  opc.OpenRead(in, true);
  TOPCItem* sheet = opc.FindSheet(1);
  ASSERT_NE(sheet, nullptr);
  // This call also makes the sheet current. The reads below that name no sheet, such as those of
  // the printer settings, the drawing and the pivot tables, depend on it until CloseSheet.
  EXPECT_NE(XoxAll(opc.OpenAndReadSheet(sheet->GetId())).find("<v>42</v>"), std::string::npos);
  EXPECT_NE(opc.FindDrawingId(sheet), u"");
  EXPECT_NE(opc.FindVmlDrawingId(sheet), u"");
  EXPECT_NE(opc.FindPrinterSettingsId(sheet), u"");
  // Pictures are counted from 1. The VML drawing is the only one, so 2 gives an empty id.
  EXPECT_EQ(opc.FindPictureId(sheet, 1), opc.FindVmlDrawingId(sheet));
  EXPECT_EQ(opc.FindPictureId(sheet, 2), u"");
  // The target is matched as the relationship states it, relative to the sheet's folder: from
  // xl/worksheets, ../tables/table1.xml leads to xl/tables/table1.xml. FindSheetItemTarget below
  // is the way back from id to target.
  const std::u16string tableId = opc.FindTableId(sheet, u"../tables/table1.xml");
  ASSERT_NE(tableId, u"");
  EXPECT_EQ(opc.FindSheetItemTarget(sheet->GetId(), tableId), u"../tables/table1.xml");

  // An empty id asks by type alone, which works because the sheet has just one such part.
  EXPECT_EQ(XoxAll(opc.ReadPrinterSettings(u"")), "BIN");
  EXPECT_EQ(XoxAll(opc.ReadVmlDrawing(opc.FindVmlDrawingId(sheet))), "<xml/>");
  EXPECT_EQ(XoxAll(opc.ReadComments(sheet->GetId())), "<comments/>");
  EXPECT_EQ(XoxAll(opc.ReadTable(tableId)), "<table/>");
  // No argument says which table is meant: it is the one ReadTable has just opened, so this must
  // come before CloseTable.
  EXPECT_EQ(XoxAll(opc.ReadQueryTable()), "<queryTable/>");
  opc.CloseTable();

  EXPECT_EQ(XoxAll(opc.OpenAndReadDrawing(u"")), "<drawing/>");
  TStringList images;
  // The list receives relationship ids, not names; an id from it is what ReadDrawingMedia takes.
  // Both need the drawing opened above.
  ASSERT_TRUE(opc.GetDrawingImages(images));
  std::u16string target;
  EXPECT_EQ(XoxAll(opc.ReadDrawingMedia(images[0], target)), "PNG");
  EXPECT_EQ(target, u"../media/image1.png");
  // Style and colours are related to the chart and not to the drawing, so the chart item is needed
  // to reach them.
  TOPCItem* chart = opc.FindAndOpenChart(u"");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(XoxAll(opc.ReadChartStyle(chart, u"")), "<style/>");
  EXPECT_EQ(XoxAll(opc.ReadChartColors(chart, u"")), "<colors/>");
  EXPECT_EQ(XoxAll(opc.ReadChart(u"")), "<chart/>");
  opc.CloseDrawing();

  TStringList pivots;
  // Lists the pivot tables of the current sheet, so it has to run before CloseSheet.
  ASSERT_TRUE(opc.GetSheetPivotTables(pivots));
  EXPECT_EQ(XoxAll(opc.ReadPivotTable(pivots[0])), "<pivotTableDefinition/>");
  opc.CloseSheet();

  TOPCItemList caches;
  // Pivot caches belong to the workbook, so they can still be reached after the sheet is closed.
  // The records are looked up as a child of the cache and read with both ids.
  ASSERT_TRUE(opc.FWorkbook->FindByType(U16(std::string(XoxRel) + "pivotCacheDefinition"), caches, true));
  const std::u16string cacheId = caches.GetItems(0)->GetId();
  EXPECT_EQ(XoxAll(opc.ReadPivotCacheDefinition(cacheId)), "<pivotCacheDefinition/>");
  const TOPCItem* records = caches.GetItems(0)->FindByType(U16(std::string(XoxRel) + "pivotCacheRecords"));
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(XoxAll(opc.ReadPivotCacheRecords(cacheId, records->GetId())), "<pivotCacheRecords/>");
  EXPECT_EQ(XoxAll(opc.ReadXLink(u"")), "<externalLink/>");
  EXPECT_EQ(XoxAll(opc.ReadDocPropsCore()).rfind("<?xml", 0), 0u);
  EXPECT_NE(opc.ReadDocPropsApp(), nullptr);
}

}  // namespace
