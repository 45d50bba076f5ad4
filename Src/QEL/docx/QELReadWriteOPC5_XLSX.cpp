// TOPC_XLSX: the SpreadsheetML layout of a package (QELReadWriteOPC5.h).
#include "QEL/docx/QELReadWriteOPC5.h"

#include <utility>

#include "Platform/Strings.h"

namespace {

// Maps workbook parts onto items of the generic container tree, for both reading and writing.
// Relationship types select the parts, and an optional id picks one among several of the same
// type. FWorkbook is the root of most lookups, while FCurrSheet, FCurrDrawing and FCurrTable form
// a chain of open parts: a sheet must be opened or created before its drawing, and a drawing
// before its charts and images. Methods that open a sheet, drawing or table leave it open until
// the matching Close method, whereas most other readers close the part as soon as they have its
// stream. Part names are built from numbers, given by the caller or taken from counters kept here.
const std::u16string kXlsxRel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Chart styles and chart colours have their relationship types under this second prefix, so
// XlsxRel cannot build them.
const std::u16string kXlsxRel2011 = u"http://schemas.microsoft.com/office/2011/relationships/";
const std::u16string kXlsxCt = u"application/vnd.openxmlformats-officedocument.spreadsheetml.";

std::u16string XlsxRel(const char16_t* ALast) { return kXlsxRel + ALast; }
// Adds the prefix shared by the spreadsheet content types, so "styles+xml" is enough to name the
// one for styles. Drawings and charts lie outside this prefix and spell theirs out in full.
std::u16string XlsxCt(const char16_t* ASuffix) { return kXlsxCt + ASuffix; }

// "%d" of a target pattern replaced by the number.
std::u16string XlsxName(const char16_t* APrefix, int32_t AIndex, const char16_t* ASuffix)
{
  // For example, "worksheets/sheet", 3 and ".xml" give "worksheets/sheet3.xml".
  return APrefix + IntToStr(AIndex) + ASuffix;
}

// Returns its argument so that it can stand inside a call to ItemCreate. Arguments are evaluated
// before the call, so a null owner throws before anything has been created.
TOPCItem* XlsxOwner(TOPCItem* AOwner)
{
  if (!AOwner) throw EOPCError(u"OPC Item is missing");
  return AOwner;
}

}  // namespace

TOPC_XLSX::TOPC_XLSX() : FResultList(std::make_unique<TOPCItemList>())
{
  FContentTypes->SetDefaultXLSX();
  FAutoCheckout = true;
  FXmlns = std::u16string(QELOPCDocx::kRelsNamespace);
}

TOPC_XLSX::~TOPC_XLSX() { FResultList.reset(); }

// Drops the pointers without closing the items, so it suits a tree that is closed or already
// cleared.
void TOPC_XLSX::ForgetItems()
{
  FResultList->Clear();
  FWorkbook = FCurrSheet = FCurrDrawing = FCurrTable = nullptr;
}

void TOPC_XLSX::OpenRead(TStream& AStream, bool AUseAlternateZip)
{
  // The tree is about to be replaced: nothing may point into the old one.
  // (An open container refuses and keeps everything.)
  if (FState == opcsClosed) ForgetItems();
  TOPCContainer::OpenRead(AStream, AUseAlternateZip);
  TOPCItemList books;
  // Exactly one workbook is accepted, and FWorkbook is set only after both checks have passed.
  FRoot->FindByType(XlsxRel(u"officeDocument"), books, true);
  if (books.Count() == 0) throw EOPCError(u"Can not find workbook in OPC");
  if (books.Count() > 1) throw EOPCError(u"More than one workbook in OPC");
  FWorkbook = books.GetItems(0);
  TOPCItemList calc;
  // The part is optional, so its absence is not an error; if there are several, just the first is
  // checked out.
  if (FRoot->FindByType(XlsxRel(u"calcChain"), calc, true)) calc.GetItems(0)->Checkout();
}

void TOPC_XLSX::OpenWrite(TStream& AStream, bool AUseAlternateZip)
{
  TOPCContainer::OpenWrite(AStream, AUseAlternateZip);
  // Numbering restarts for each package written. The counter is raised before use, so the first
  // settings part is number 1.
  FPrinterSettingsCount = 0;
}

void TOPC_XLSX::Close()
{
  TOPCContainer::Close();
  // From here CheckWorkbookOpen rejects new parts, and CreateWorkbook can run again for the next
  // package.
  FWorkbook = nullptr;
}

void TOPC_XLSX::Clear()
{
  TOPCContainer::Clear();
  // Done after the base class has cleared its own data, so that no pointer to a former item is
  // kept.
  ForgetItems();
}

// Gives creating methods that attach to the workbook a clear error in place of a null owner.
void TOPC_XLSX::CheckWorkbookOpen() const
{
  if (!FWorkbook) throw EOPCError(u"OPC Workbook is not open.");
}

// The current items may have been closed already by a reading operation
// that reached the same part another way (ReadComments of the current
// sheet); closing them again is no error.
void TOPC_XLSX::CloseSheet()
{
  if (FCurrSheet && FCurrSheet->FState != opcsClosed) ItemClose(FCurrSheet);
  FCurrSheet = nullptr;
}

void TOPC_XLSX::CloseDrawing()
{
  // The sheet is left open, so another drawing can be looked up under it afterwards.
  if (FCurrDrawing && FCurrDrawing->FState != opcsClosed) ItemClose(FCurrDrawing);
  FCurrDrawing = nullptr;
}

void TOPC_XLSX::CloseTable()
{
  if (FCurrTable && FCurrTable->FState != opcsClosed) ItemClose(FCurrTable);
  FCurrTable = nullptr;
}

// ---- Reading -------------------------------------------------------------------------

TOPCItem* TOPC_XLSX::OpenItem(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& AId)
{
  // An empty id means that any part of the type will do, which suits types that occur once under
  // their owner. Where several can exist, pass the id.
  return AId.empty() ? ItemOpenRead(AOwner, AType) : ItemOpenRead(AOwner, AType, AId);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadAndClose(TOPCItem* AItem)
{
  // Null is passed through, so callers can hand over a lookup result unchecked; an optional part
  // that is missing then comes back as a null stream.
  if (!AItem) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(AItem);
  ItemClose(AItem);
  return s;
}

std::unique_ptr<TStream> TOPC_XLSX::ReadWorkbook()
{
  TOPCItem* book = ItemOpenRead(FRoot.get(), XlsxRel(u"officeDocument"));
  if (!book) return nullptr;
  // Assigned only when the lookup succeeds, so a failure keeps the workbook found by OpenRead.
  FWorkbook = book;
  return ReadAndClose(book);
}

// A workbook without styles gives null here, whereas a missing sheet, drawing or table raises an
// exception.
std::unique_ptr<TStream> TOPC_XLSX::ReadStyles() { return ReadAndClose(ItemOpenRead(FWorkbook, XlsxRel(u"styles"))); }

std::unique_ptr<TStream> TOPC_XLSX::ReadSST() { return ReadAndClose(ItemOpenRead(FWorkbook, XlsxRel(u"sharedStrings"))); }

std::unique_ptr<TStream> TOPC_XLSX::ReadConnections()
{
  return ReadAndClose(ItemOpenRead(FWorkbook, XlsxRel(u"connections")));
}

std::unique_ptr<TStream> TOPC_XLSX::ReadDocPropsApp()
{
  return ReadAndClose(ItemOpenRead(FRoot.get(), XlsxRel(u"extended-properties")));
}

std::unique_ptr<TStream> TOPC_XLSX::ReadDocPropsCore()
{
  // The type of the core properties does not start with the prefix XlsxRel adds, so the full
  // constant is used.
  return ReadAndClose(ItemOpenRead(FRoot.get(), std::u16string(QELOPCDocx::kRelCoreProperties)));
}

std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadSheet(const std::u16string& AId)
{
  TOPCItem* sheet = OpenItem(FWorkbook, XlsxRel(u"worksheet"), AId);
  if (!sheet) throw EOPCError(u"Can not find worksheet in OPC");
  // The sheet stays open and current, since drawings, tables, printer settings and pivot tables
  // are looked up under it until CloseSheet. A failed lookup throws earlier and keeps the former
  // current sheet.
  FCurrSheet = sheet;
  return ItemOpenStream(sheet);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadChartSheet(const std::u16string& AId)
{
  TOPCItem* sheet = OpenItem(FWorkbook, XlsxRel(u"chartsheet"), AId);
  if (!sheet) throw EOPCError(u"Can not find worksheet in OPC");
  // Chart sheets share FCurrSheet with worksheets, so OpenAndReadDrawing and CloseSheet work the
  // same for both.
  FCurrSheet = sheet;
  return ItemOpenStream(sheet);
}

std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadDrawing(const std::u16string& AId)
{
  // Searched under the current sheet, so a sheet has to be opened first. The drawing then becomes
  // the owner for ReadChart, FindAndOpenChart and ReadDrawingMedia.
  TOPCItem* drawing = OpenItem(FCurrSheet, XlsxRel(u"drawing"), AId);
  if (!drawing) throw EOPCError(u"Can not find Drawing in OPC");
  FCurrDrawing = drawing;
  return ItemOpenStream(drawing);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadTable(const std::u16string& AId)
{
  TOPCItem* table = OpenItem(FCurrSheet, XlsxRel(u"table"), AId);
  if (!table) throw EOPCError(u"Can not find Table in OPC");
  // Kept open and current because ReadQueryTable searches below it; CloseTable ends that.
  FCurrTable = table;
  return ItemOpenStream(table);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadQueryTable()
{
  if (!FCurrTable) return nullptr;
  const std::u16string type = XlsxRel(u"queryTable");
  // Looked up under the table's own relationship id; a table whose query
  // table has another id still finds its single one by type.
  TOPCItem* item = FCurrTable->Find(FCurrTable->GetId());
  // An item returned by Find has not gone through ItemOpenRead, so its state is set by hand before
  // the stream is requested. The type is checked as well: in a table with id rId2, the entry rId2
  // may be absent or something else, and then the search by type takes over.
  if (item && item->FType == type) item->FState = opcsRead;
  else item = ItemOpenRead(FCurrTable, type);
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadComments(const std::u16string& ASheetId)
{
  // The sheet is found by id and need not be the current one. The id goes straight to
  // ItemOpenRead, so an empty one does not turn into a search by type as it does in OpenItem.
  TOPCItem* sheet = ItemOpenRead(FWorkbook, XlsxRel(u"worksheet"), ASheetId);
  if (!sheet) return nullptr;
  TOPCItem* comments = ItemOpenRead(sheet, XlsxRel(u"comments"));
  std::unique_ptr<TStream> s;
  if (comments) s = ReadAndClose(comments);
  // Closed whether or not it has comments. If it is also the current sheet, FCurrSheet still
  // points to it, now closed, which is the case CloseSheet checks for.
  ItemClose(sheet);
  return s;
}

std::unique_ptr<TStream> TOPC_XLSX::ReadVmlDrawing(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FCurrSheet, XlsxRel(u"vmlDrawing"), AId);
  if (!item) throw EOPCError(u"Can not find VmlDrawing " + AId + u" in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPrinterSettings(const std::u16string& AId)
{
  // A sheet may lack printer settings, so this returns null where ReadVmlDrawing would throw.
  return ReadAndClose(OpenItem(FCurrSheet, XlsxRel(u"printerSettings"), AId));
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChart(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FCurrDrawing, XlsxRel(u"chart"), AId);
  if (!item) throw EOPCError(u"Can not find Chart in OPC");
  return ReadAndClose(item);
}

// Unlike ReadChart, this returns the chart item still open, to be passed as owner to
// ReadChartStyle and ReadChartColors. The caller closes it with ItemClose afterwards.
TOPCItem* TOPC_XLSX::FindAndOpenChart(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FCurrDrawing, XlsxRel(u"chart"), AId);
  if (!item) throw EOPCError(u"Can not find Chart in OPC");
  return item;
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChartStyle(TOPCItem* AChart, const std::u16string& AId)
{
  TOPCItem* item = OpenItem(AChart, kXlsxRel2011 + u"chartStyle", AId);
  if (!item) throw EOPCError(u"Can not find ChartStyle in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChartColors(TOPCItem* AChart, const std::u16string& AId)
{
  TOPCItem* item = OpenItem(AChart, kXlsxRel2011 + u"chartColorStyle", AId);
  if (!item) throw EOPCError(u"Can not find ChartColors in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadDrawingMedia(const std::u16string& AId, std::u16string& ATarget)
{
  TOPCItem* item = OpenItem(FCurrDrawing, XlsxRel(u"image"), AId);
  if (!item) throw EOPCError(u"Can not find Image in OPC");
  // The target gives the caller the file name, whose extension tells the image format; the stream
  // alone does not carry it.
  ATarget = item->GetTarget();
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadXLink(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FWorkbook, XlsxRel(u"externalLink"), AId);
  if (!item) throw EOPCError(u"Can not find ExternalLink in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPivotCacheDefinition(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FWorkbook, XlsxRel(u"pivotCacheDefinition"), AId);
  if (!item) throw EOPCError(u"Can not find pivotCacheDefintion " + AId + u" in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPivotCacheRecords(const std::u16string& AOwnerId, const std::u16string& AId)
{
  // Records hang from a cache definition and not from the workbook, so the lookup takes two steps,
  // each with its own id.
  TOPCItem* owner = OpenItem(FWorkbook, XlsxRel(u"pivotCacheDefinition"), AOwnerId);
  if (!owner) throw EOPCError(u"Can not find pivotCacheDefintion " + AOwnerId + u" in OPC");
  TOPCItem* item = OpenItem(owner, XlsxRel(u"pivotCacheRecords"), AId);
  // Closed before the result is tested, so the definition does not stay open when the records are
  // missing and the next line throws.
  ItemClose(owner);
  if (!item) throw EOPCError(u"Can not find pivotCacheRecords " + AId + u" in OPC");
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPivotTable(const std::u16string& AId)
{
  TOPCItem* item = OpenItem(FCurrSheet, XlsxRel(u"pivotTable"), AId);
  if (!item) throw EOPCError(u"Can not find pivotTable " + AId + u" in OPC");
  item->CheckoutAll();
  return ReadAndClose(item);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadAny(TOPCItem* AItem)
{
  if (!AItem) throw EOPCError(u"OPC Item is missing");
  // The caller may have got the item from a search that did not open it, so it is marked as being
  // read before its stream is taken.
  AItem->FState = opcsRead;
  return ReadAndClose(AItem);
}

// ---- Queries -------------------------------------------------------------------------

TOPCItem* TOPC_XLSX::FindSheet(int32_t AIndex) const
{
  // Matches the number in the part name, not the position of the sheet in the workbook: index 2
  // finds "worksheets/sheet2.xml" wherever that sheet stands. Without a workbook the result is
  // null.
  return FWorkbook ? FWorkbook->FindByTarget(XlsxName(u"worksheets/sheet", AIndex, u".xml")) : nullptr;
}

TOPCItem* TOPC_XLSX::FindSheetBin(int32_t AIndex) const
{
  return FWorkbook ? FWorkbook->FindByTarget(XlsxName(u"worksheets/sheet", AIndex, u".bin")) : nullptr;
}

namespace {

// A null sheet and a missing part both give an empty id. Test for that before passing it on, since
// OpenItem takes an empty id as a search by type.
std::u16string XlsxIdOfType(TOPCItem* ASheet, const std::u16string& AType)
{
  if (!ASheet) return u"";
  const TOPCItem* item = ASheet->FindByType(AType);
  return item ? item->GetId() : u"";
}

// The target is compared as written in the relationship, relative to the sheet, so it has to be
// passed in that form.
std::u16string XlsxIdOfTarget(TOPCItem* ASheet, const std::u16string& ATarget)
{
  if (!ASheet) return u"";
  const TOPCItem* item = ASheet->FindByTarget(ATarget);
  return item ? item->GetId() : u"";
}

}  // namespace

std::u16string TOPC_XLSX::FindDrawingId(TOPCItem* ASheet) const { return XlsxIdOfType(ASheet, XlsxRel(u"drawing")); }

std::u16string TOPC_XLSX::FindVmlDrawingId(TOPCItem* ASheet) const
{
  return XlsxIdOfType(ASheet, XlsxRel(u"vmlDrawing"));
}

std::u16string TOPC_XLSX::FindPrinterSettingsId(TOPCItem* ASheet) const
{
  return XlsxIdOfType(ASheet, XlsxRel(u"printerSettings"));
}

std::u16string TOPC_XLSX::FindPictureId(TOPCItem* ASheet, int32_t AIndex) const
{
  // Uses the same name pattern as CreateVmlDrawing, so a number used there finds its id again
  // here.
  return XlsxIdOfTarget(ASheet, XlsxName(u"../drawings/vmlDrawing", AIndex, u".vml"));
}

std::u16string TOPC_XLSX::FindTableId(TOPCItem* ASheet, const std::u16string& ATarget) const
{
  return XlsxIdOfTarget(ASheet, ATarget);
}

std::u16string TOPC_XLSX::FindSheetItemTarget(const std::u16string& ASheetId, const std::u16string& AItemId) const
{
  const TOPCItem* sheet = FWorkbook ? FWorkbook->Find(ASheetId) : nullptr;
  // An unknown sheet or a missing workbook raises an error here, whereas SheetIsChartSheet answers
  // false to both.
  if (!sheet) throw EOPCError(u"Can not find worksheet in OPC");
  return sheet->FindTarget(AItemId);
}

bool TOPC_XLSX::SheetIsChartSheet(const std::u16string& AId) const
{
  const TOPCItem* item = FWorkbook ? FWorkbook->Find(AId) : nullptr;
  return item && item->FType == XlsxRel(u"chartsheet");
}

namespace {

bool XlsxIdsOfType(const TOPCItem* AOwner, const std::u16string& AType, TStringList& AList)
{
  if (AOwner)
    for (int32_t i = 0; i < AOwner->Count(); ++i)
      if (AOwner->GetItems(i)->FType == AType) AList.Add(AOwner->GetItems(i)->GetId());
  // Ids are added to the caller's list, which is not emptied first, so the result tells whether
  // any were found only if the list started empty.
  return AList.Count() > 0;
}

}  // namespace

bool TOPC_XLSX::GetDrawingImages(TStringList& AList) const
{
  return XlsxIdsOfType(FCurrDrawing, XlsxRel(u"image"), AList);
}

bool TOPC_XLSX::GetSheetPivotTables(TStringList& AList) const
{
  return XlsxIdsOfType(FCurrSheet, XlsxRel(u"pivotTable"), AList);
}

// ---- Creating ------------------------------------------------------------------------

TOPCItem* TOPC_XLSX::CreateWorkbook()
{
  // One workbook per package: a second call fails while FWorkbook is set, and Close makes it null.
  if (FWorkbook) throw EOPCError(u"OPC workbook is open");
  FWorkbook = ItemCreate(FRoot.get(), XlsxRel(u"officeDocument"), u"xl/workbook.xml", XlsxCt(u"sheet.main+xml"));
  return FWorkbook;
}

TOPCItem* TOPC_XLSX::CreateSheet(int32_t AIndex)
{
  CheckWorkbookOpen();
  // The new sheet becomes the current one, and CreatePivotTable attaches to it. The caller
  // supplies the number and keeps it unique.
  FCurrSheet = ItemCreate(FWorkbook, XlsxRel(u"worksheet"), XlsxName(u"worksheets/sheet", AIndex, u".xml"),
                          XlsxCt(u"worksheet+xml"));
  return FCurrSheet;
}

TOPCItem* TOPC_XLSX::CreateChartSheet(int32_t AIndex)
{
  CheckWorkbookOpen();
  // Chart sheets have a folder of their own, so number 1 here does not collide with worksheet
  // number 1.
  FCurrSheet = ItemCreate(FWorkbook, XlsxRel(u"chartsheet"), XlsxName(u"chartsheets/sheet", AIndex, u".xml"),
                          XlsxCt(u"Chartsheet+xml"));
  return FCurrSheet;
}

TOPCItem* TOPC_XLSX::CreateSST()
{
  CheckWorkbookOpen();
  return ItemCreate(FWorkbook, XlsxRel(u"sharedStrings"), u"sharedStrings.xml", XlsxCt(u"sharedStrings+xml"));
}

TOPCItem* TOPC_XLSX::CreateStyles()
{
  CheckWorkbookOpen();
  return ItemCreate(FWorkbook, XlsxRel(u"styles"), u"styles.xml", XlsxCt(u"styles+xml"));
}

TOPCItem* TOPC_XLSX::CreateConnections()
{
  CheckWorkbookOpen();
  return ItemCreate(FWorkbook, XlsxRel(u"connections"), u"connections.xml", XlsxCt(u"connections+xml"));
}

TOPCItem* TOPC_XLSX::CreateXLink(int32_t AIndex)
{
  CheckWorkbookOpen();
  return ItemCreate(FWorkbook, XlsxRel(u"externalLink"), XlsxName(u"externalLinks/externalLink", AIndex, u".xml"),
                    XlsxCt(u"externalLink+xml"));
}

TOPCItem* TOPC_XLSX::CreateXLinkPath(TOPCItem* AOwner, const std::u16string& AFilename)
{
  // The linked file lies outside the package, so only an external relationship is made, with the
  // file name as its target. The owner is normally the item returned by CreateXLink.
  return ItemCreateExternal(XlsxOwner(AOwner), XlsxRel(u"externalLinkPath"), AFilename);
}

TOPCItem* TOPC_XLSX::CreateHyperlink(TOPCItem* AOwner, const std::u16string& ATarget)
{
  return ItemCreateExternal(XlsxOwner(AOwner), XlsxRel(u"hyperlink"), ATarget);
}

TOPCItem* TOPC_XLSX::CreateComment(TOPCItem* AOwner, int32_t AIndex)
{
  // Targets are relative to the owner: seen from xl/worksheets/sheet1.xml, "../comments1.xml"
  // means xl/comments1.xml.
  return ItemCreate(XlsxOwner(AOwner), XlsxRel(u"comments"), XlsxName(u"../comments", AIndex, u".xml"),
                    XlsxCt(u"comments+xml"));
}

TOPCItem* TOPC_XLSX::CreateVmlDrawing(TOPCItem* AOwner, int32_t AIndex)
{
  return ItemCreate(XlsxOwner(AOwner), XlsxRel(u"vmlDrawing"), XlsxName(u"../drawings/vmlDrawing", AIndex, u".vml"),
                    u"");
}

TOPCItem* TOPC_XLSX::CreateDrawing(TOPCItem* AOwner, int32_t AIndex)
{
  // The drawing becomes the owner for CreateImage and CreateChart, so create its images and charts
  // before the next drawing.
  FCurrDrawing = ItemCreate(XlsxOwner(AOwner), XlsxRel(u"drawing"), XlsxName(u"../drawings/drawing", AIndex, u".xml"),
                            u"application/vnd.openxmlformats-officedocument.drawing+xml");
  return FCurrDrawing;
}

TOPCItem* TOPC_XLSX::CreateImage(int32_t AIndex, const std::u16string& AImageExt)
{
  return ItemCreate(XlsxOwner(FCurrDrawing), XlsxRel(u"image"),
                    u"../media/image" + IntToStr(AIndex) + u"." + AImageExt, u"");
}

TOPCItem* TOPC_XLSX::CreateChart()
{
  // The owner is checked before the counter is raised, so a call without a drawing uses up no
  // number and the chart names stay consecutive.
  TOPCItem* owner = XlsxOwner(FCurrDrawing);
  ++FChartCount;
  return ItemCreate(owner, XlsxRel(u"chart"), XlsxName(u"../charts/chart", FChartCount, u".xml"),
                    u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
}

TOPCItem* TOPC_XLSX::CreateChartStyle(TOPCItem* AOwner)
{
  // Takes the number of the chart created last: after chart3.xml the style is style3.xml. Create
  // the style and colours of a chart before calling CreateChart again, or they take the later
  // chart's number.
  return ItemCreate(XlsxOwner(AOwner), kXlsxRel2011 + u"chartStyle", XlsxName(u"style", FChartCount, u".xml"),
                    u"application/vnd.ms-office.chartstyle+xml");
}

TOPCItem* TOPC_XLSX::CreateChartColors(TOPCItem* AOwner)
{
  return ItemCreate(XlsxOwner(AOwner), kXlsxRel2011 + u"chartColorStyle", XlsxName(u"colors", FChartCount, u".xml"),
                    u"application/vnd.ms-office.chartcolorstyle+xml");
}

TOPCItem* TOPC_XLSX::CreateTable(TOPCItem* AOwner)
{
  TOPCItem* owner = XlsxOwner(AOwner);
  // Tables are counted across all sheets, because their parts share one folder and would otherwise
  // clash in name.
  ++FTableCount;
  return ItemCreate(owner, XlsxRel(u"table"), XlsxName(u"../tables/table", FTableCount, u".xml"),
                    XlsxCt(u"table+xml"));
}

TOPCItem* TOPC_XLSX::CreateQueryTable(TOPCItem* AOwner)
{
  // The owner is the table item, which is where ReadQueryTable looks for the part.
  TOPCItem* owner = XlsxOwner(AOwner);
  ++FQueryTableCount;
  return ItemCreate(owner, XlsxRel(u"queryTable"), XlsxName(u"../queryTables/queryTable", FQueryTableCount, u".xml"),
                    XlsxCt(u"queryTable+xml"));
}

TOPCItem* TOPC_XLSX::CreatePivotTable()
{
  // Takes no owner argument; the pivot table goes to the current sheet, and without one this
  // throws before a number is used.
  TOPCItem* owner = XlsxOwner(FCurrSheet);
  ++FPivotTableCount;
  return ItemCreate(owner, XlsxRel(u"pivotTable"), XlsxName(u"../pivotTables/pivotTable", FPivotTableCount, u".xml"),
                    XlsxCt(u"pivotTable+xml"));
}

TOPCItem* TOPC_XLSX::CreatePivotCacheDefinition(TOPCItem* AOwner, int32_t AIndex)
{
  // Null stands for the workbook, which must then be open. That is also where
  // ReadPivotCacheDefinition looks.
  if (!AOwner) {
    CheckWorkbookOpen();
    AOwner = FWorkbook;
  }
  return ItemCreate(AOwner, XlsxRel(u"pivotCacheDefinition"),
                    XlsxName(u"pivotCache/pivotCacheDefinition", AIndex, u".xml"), XlsxCt(u"pivotCacheDefinition+xml"));
}

TOPCItem* TOPC_XLSX::CreatePivotCacheRecords(TOPCItem* AOwner, int32_t AIndex)
{
  // The name has no folder because it is relative to the cache definition, so both parts end up
  // side by side in pivotCache.
  return ItemCreate(XlsxOwner(AOwner), XlsxRel(u"pivotCacheRecords"), XlsxName(u"pivotCacheRecords", AIndex, u".xml"),
                    XlsxCt(u"pivotCacheRecords+xml"));
}

// ---- Adding with data ----------------------------------------------------------------

TOPCItem* TOPC_XLSX::AddWithData(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                                 const std::u16string& AContentType, TStream& AStream)
{
  // Tested before ItemCreate, so a package that is not open throws without gaining an item that
  // has no data.
  if (!FZIP) throw EOPCError(u"OPC is not open");
  TOPCItem* item = ItemCreate(XlsxOwner(AOwner), AType, ATarget, AContentType);
  FZIP->Write(item->AbsolutePath(), item->FName, AStream);
  return item;
}

std::u16string TOPC_XLSX::WritePrinterSettings(TOPCItem* AOwner, TStream& AStream)
{
  TOPCItem* owner = XlsxOwner(AOwner);
  ++FPrinterSettingsCount;
  TOPCItem* item = ItemCreate(owner, XlsxRel(u"printerSettings"),
                              XlsxName(u"../printerSettings/printerSettings", FPrinterSettingsCount, u".bin"), u"");
  ItemWrite(item, AStream);
  ItemClose(item);
  // The item still exists after being closed, so its id can be read. The caller needs that id to
  // refer to the settings from the sheet's own XML.
  return item->GetId();
}

TOPCItem* TOPC_XLSX::AddDocPropsApp(TStream& AStream)
{
  // Properties belong to the package, so they hang from FRoot and can be added without a workbook.
  return AddWithData(FRoot.get(), XlsxRel(u"extended-properties"), u"docProps/app.xml",
                     std::u16string(QELOPCDocx::kCtExtendedProperties), AStream);
}

TOPCItem* TOPC_XLSX::AddDocPropsCore(TStream& AStream)
{
  return AddWithData(FRoot.get(), std::u16string(QELOPCDocx::kRelCoreProperties), u"docProps/core.xml",
                     std::u16string(QELOPCDocx::kCtCoreProperties), AStream);
}

TOPCItem* TOPC_XLSX::AddTheme(TStream& AStream, int32_t AIndex)
{
  // Run first so that a missing workbook is reported as such, and not by the general owner check
  // in AddWithData.
  CheckWorkbookOpen();
  return AddWithData(FWorkbook, XlsxRel(u"theme"), XlsxName(u"theme/theme", AIndex, u".xml"),
                     std::u16string(QELOPCDocx::kCtTheme), AStream);
}
