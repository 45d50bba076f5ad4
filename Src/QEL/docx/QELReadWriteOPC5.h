// The model of an Open Packaging Conventions package: a tree of
// relationship items rooted at the package, the list of content types, and
// the containers that open a package in a stream for reading or writing,
// find parts by relationship type, id or target, hand out streams on part
// data, create parts with their relationships and content types, and write
// the relationships parts and "[Content_Types].xml" when a written package
// is closed. TOPC_DOCX specialises the container for WordprocessingML.
//
// Every archive access goes through a ZIP back end (QELReadWriteZIP5.h).
// Parts are named inside the archive only: no target of a relationship is
// ever used as a file-system path, and nothing is read from or stored under
// an external target.
//
// Untrusted packages. The relationship tree is read depth first, part by
// part; a part already on the path from the package down to the part being
// read is listed but not descended into again, so relationship cycles end.
// The tree may hold at most PackageItems relationships and nest at most
// PackageDepth relationships parts (Platform/QELLimits.h); beyond either
// the open fails with EQELLimitError. Each relationships part is parsed
// once however many relationships lead to its part. Target resolution is
// linear in the target's length.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/docx/QELReadWriteZIP5.h"

// Errors of the package model ("OPC is allready open", ...).
class EOPCError : public QELException {
  using QELException::QELException;
};

// Whether AError is what reading a damaged part raises: an error of the
// archive (a missing or broken entry), of the package model, of the XML
// reader, a value that does not convert, a stream read past a part cut
// short, or a picture that does not decode. Anything else is a fault of
// the library itself. Limits are no damage of a part (EQELLimitError).
bool OPCIsPartDamage(const QELException& AError);

// The transitional relationship type that stands for ARelType: a type of
// the strict conformance class (under
// "http://purl.oclc.org/ooxml/officeDocument/relationships/") becomes the
// transitional type of the same kind; any other type comes back unchanged.
// Relationships are read through it, so a strict package's parts are found
// under the types every reader asks for.
std::u16string OPCTransitionalRelType(std::u16string_view ARelType);

enum TOPCState : uint8_t { opcsClosed = 0, opcsRead = 1, opcsWrite = 2 };
enum TOPCTargetMode : uint8_t { otmExternal = 0, otmInternal = 1 };

class TOPCContainer;
class TOPCItem;

// A non-owning list of items (query results).
class TOPCItemList : public TObject {
 public:
  int32_t Add(TOPCItem* AItem);
  int32_t Count() const { return int32_t(FItems.size()); }
  TOPCItem* GetItems(int32_t AIndex) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<TOPCItem*> FItems;
};

// One relationship and the part it points to; the root item stands for the
// package itself. An item owns its children, listed by relationship id
// (ids compared without regard to case) in insertion order.
class TOPCItem : public TObject {
 public:
  TOPCItem(TOPCContainer* AOwner, TOPCItem* AParent);
  ~TOPCItem() override;
  TOPCItem(const TOPCItem&) = delete;
  TOPCItem& operator=(const TOPCItem&) = delete;

  // Frees the kept data and every child.
  void Clear();
  int32_t Count() const;
  TOPCItem* GetItems(int32_t AIndex) const;
  bool IsRoot() const { return FType == u"__ROOT__"; }

  // The relationship id: the key under which the parent lists this item.
  std::u16string GetId() const;
  // FPath + "/" + FName, or FName alone when FPath is empty.
  std::u16string GetTarget() const;
  // Internal: cut at the last "/" into FPath and FName. External: all of
  // it becomes FName.
  void SetTarget(const std::u16string& ATarget);

  // The child with that id, or nullptr / its target, or "".
  TOPCItem* Find(const std::u16string& AId) const;
  std::u16string FindTarget(const std::u16string& AId) const;
  // The first child whose GetTarget equals ATarget exactly, or nullptr.
  TOPCItem* FindByTarget(const std::u16string& ATarget) const;
  // Appends every child of that type (exact) to AList, emptied first when
  // AClearList; True when AList then holds an item.
  bool FindByType(const std::u16string& ATypeName, TOPCItemList& AList, bool AClearList) const;
  // The single child of that type, nullptr when none; several raise
  // "OPC: only one item of type %s excpected".
  TOPCItem* FindByType(const std::u16string& ATypeName) const;

  // The part's name inside the archive (no leading "/") and its folder.
  std::u16string AbsoluteTarget() const;
  std::u16string AbsolutePath() const;

  // The child with target ATarget if there is one, else a new child with
  // that type and target (id rId<n>, state opcsWrite).
  TOPCItem* AddNew(const std::u16string& AType, const std::u16string& ATarget);
  // Always a new external child (the whole target as its name).
  TOPCItem* AddNewExternal(const std::u16string& AType, const std::u16string& ATarget);

  void Checkout() { FCheckedOut = true; }
  void CheckoutAll();
  void Close() { FState = opcsClosed; }

  TOPCContainer* FOwner;
  TOPCItem* FParent;
  int32_t FIndex;
  std::unique_ptr<THashedStringList> FChilds;  // id -> child (owned)
  TOPCState FState = opcsClosed;
  std::u16string FPath;
  std::u16string FName;
  std::u16string FType;
  TOPCTargetMode FTargetMode = otmInternal;
  std::u16string FText;
  bool FCheckedOut = false;
  std::unique_ptr<TMemoryStream> FData;  // filled only by SaveItemData
  std::u16string FContent;               // filled only by SaveItemData

  // One relationship as read from a relationships part.
  struct TRelationshipRecord {
    std::u16string Id, Type, Target, Text;
    bool HasTargetMode = false;
    TOPCTargetMode TargetMode = otmInternal;
  };

  // ---- Used by the container ----
  // A child from one parsed relationship.
  TOPCItem* Add(const TRelationshipRecord& ARecord);
  // "rId" + (number of children + 1).
  std::u16string MakeId() const;
  // The name of this item's relationships part.
  std::u16string MakeFilename_rels() const;
  // Reads this item's relationships (and, depth first, theirs).
  void ReadChilds();
  // Writes this item's relationships part (when it has children) and,
  // depth first, those of its children.
  void WriteChilds();

 private:
  TOPCItem* AddChild(const std::u16string& AId, std::unique_ptr<TOPCItem> AChild);
};

// A content type: by extension (Default) or by part name (Override).
class TOPC_ContentType : public TObject {
 public:
  std::u16string FContentType;
};

class TOPC_ContentTypeDefault : public TOPC_ContentType {
 public:
  std::u16string FExtension;  // without the dot
};

class TOPC_ContentTypeOverride : public TOPC_ContentType {
 public:
  std::u16string FPartName;  // absolute, beginning with "/"
};

// The owning list of content types, in insertion order (both kinds mixed).
class TOPC_ContentTypes : public TObject {
 public:
  // Appends a default unless one with exactly that extension exists.
  void AddDefault(const std::u16string& AExtension, const std::u16string& AContentType);
  // Puts "/" in front of a non-empty name without one; appends an override
  // unless one with exactly that part name exists.
  void AddOverride(const std::u16string& APartName, const std::u16string& AContentType);
  // Index of the entry of that kind and key, or -1.
  int32_t FindDefault(const std::u16string& AExtension) const;
  int32_t FindOverride(const std::u16string& APartName) const;
  int32_t Count() const { return int32_t(FItems.size()); }
  TOPC_ContentType* GetItems(int32_t AIndex) const;
  void Clear();
  // The defaults of a WordprocessingML / SpreadsheetML package.
  void SetDefaultDOCX();
  void SetDefaultXLSX();

 private:
  std::vector<std::unique_ptr<TOPC_ContentType>> FItems;
  std::unordered_map<std::u16string, int32_t> FDefaults;   // extension -> index
  std::unordered_map<std::u16string, int32_t> FOverrides;  // part name -> index
};

// A package opened for reading or writing.
class TOPCContainer : public TObject {
 public:
  TOPCContainer();
  ~TOPCContainer() override;
  TOPCContainer(const TOPCContainer&) = delete;
  TOPCContainer& operator=(const TOPCContainer&) = delete;

  // Clears the root tree and the content types.
  void Clear();

  // Reading: "OPC is allready open" unless closed; a new back end
  // (AUseAlternateZip, see XLSCreateZipArchive); tree and content types
  // cleared; the archive loaded; content types and relationship tree read.
  virtual void OpenRead(TStream& AStream, bool AUseAlternateZip);
  // Writing: a new back end started on AStream; nothing cleared.
  virtual void OpenWrite(TStream& AStream, bool AUseAlternateZip);
  // Writing: "[Content_Types].xml", then every relationships part, then
  // the archive is finished. Always: state closed.
  virtual void Close();
  // "Close on not open OPC Item." unless the item is open; closes it.
  virtual void ItemClose(TOPCItem* AItem);

  // The single child of AOwner of that type, now open for reading; nullptr
  // when none.
  TOPCItem* ItemOpenRead(TOPCItem* AOwner, const std::u16string& AType);
  // The child of AOwner with id AId, now open for reading; nullptr when
  // none; "OPC Item is not of excpected type \"%s\"" when its type differs.
  TOPCItem* ItemOpenRead(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& AId);
  // A stream on the item's part (entry stream / memory copy at 0).
  std::unique_ptr<TStream> ItemOpenStream(TOPCItem* AItem);
  std::unique_ptr<TStream> ItemReadStream(TOPCItem* AItem);
  // AOwner.AddNew, state opcsWrite, and an override for its absolute name
  // when AContentType is not empty.
  TOPCItem* ItemCreate(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                       const std::u16string& AContentType);
  TOPCItem* ItemCreateExternal(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget);
  // A stream to fill with the part's data ("OPC Item is not opened for
  // writing." unless the item is in opcsWrite); ItemCloseStream stores it.
  std::unique_ptr<TStream> ItemCreateStream(TOPCItem* AItem);
  void ItemCloseStream(TOPCItem* AItem, std::unique_ptr<TStream> AStream);
  // Stores all of AStream as the item's part (same state check).
  void ItemWrite(TOPCItem* AItem, TStream& AStream);
  // A stream on "[Content_Types].xml", nullptr when there is none.
  std::unique_ptr<TStream> ReadContentType();

  // Copies the part's bytes into AItem.FData and its override content type
  // into FContent; nothing when the archive lacks the part; a failure drops
  // the copy silently.
  void SaveItemData(TOPCItem* AItem);
  // Items of the tree (depth first) never checked out and with a name.
  void CollectUnchecked(TOPCItemList& AList);
  void SaveUnchecked(TOPCItemList& AList);
  // The tree as text lines (target and absolute target, indented by level)
  // written to a file.
  void DebugDump(const std::u16string& AFilename);

  // When set, the relationships part of a part (the main part's, or of a
  // part of it, such as a header) that cannot be read, being damaged (see
  // OPCIsPartDamage) or empty, is skipped, its part left without
  // relationships, and this hears the relationships part's name and why;
  // unset, it raises as any other. The package's own relationships always
  // raise, and so do limits.
  std::function<void(const std::u16string& APart, const std::u16string& AReason)> FOnRelsSkipped;

  TOPCState FState = opcsClosed;
  std::unique_ptr<TXLSZipArchiveIntf> FZIP;
  bool FAutoCheckout = false;
  std::unique_ptr<TOPCItem> FRoot;
  std::u16string FXmlns;
  std::unique_ptr<TOPC_ContentTypes> FContentTypes;

 protected:
  void ReadContentTypes();
  void WriteContentTypes();

 private:
  friend class TOPCItem;
  // Reading the tree: the relationships parts parsed so far (by name, ASCII
  // case folded), the parts on the current path, the item count.
  std::map<std::u16string, std::vector<TOPCItem::TRelationshipRecord>> FRelsCache;
  std::vector<std::u16string> FReadPath;
  int64_t FItemCount = 0;
  const std::vector<TOPCItem::TRelationshipRecord>& RelationshipsOf(const std::u16string& ARelsName);
  void CheckExternal(TOPCItem* AItem) const;
};

// The container specialised for WordprocessingML packages: where each kind
// of part hangs in the relationship tree, under which relationship type,
// name and content type. Parts are found through relationship types, never
// by their names.
class TOPC_DOCX : public TOPCContainer {
 public:
  TOPC_DOCX();
  ~TOPC_DOCX() override;

  // The container's OpenRead, then the main document: "Can not find
  // document in OPC" without one, "More than one document in OPC" with
  // several.
  void OpenRead(TStream& AStream, bool AUseAlternateZip) override;
  void OpenWrite(TStream& AStream, bool AUseAlternateZip) override;
  // The container's Close; the remembered items are forgotten.
  void Close() override;
  // An item in the write state stops being the current item.
  void ItemClose(TOPCItem* AItem) override;

  // Single parts: a stream the caller frees, nullptr when the relationship
  // is absent.
  std::unique_ptr<TStream> ReadDocument();
  std::unique_ptr<TStream> ReadStyles();
  std::unique_ptr<TStream> ReadNumbering();
  std::unique_ptr<TStream> ReadSettings();
  std::unique_ptr<TStream> ReadTheme();
  std::unique_ptr<TStream> ReadFootnotes();
  std::unique_ptr<TStream> ReadEndnotes();
  std::unique_ptr<TStream> ReadComments();
  std::unique_ptr<TStream> ReadDocPropsCore();
  std::unique_ptr<TStream> ReadDocPropsApp();
  // By relationship id of the main document; the item becomes the current
  // item (nullptr when the id is not listed).
  std::unique_ptr<TStream> ReadHeader(const std::u16string& ArId);
  std::unique_ptr<TStream> ReadFooter(const std::u16string& ArId);

  // List queries into FResultList; True when it holds an item.
  bool ReadDocImages();
  bool ReadNumberingImages();
  // The images of the headers, footers, footnotes and endnotes (each
  // part's own relationships), in that order.
  bool ReadHeaderFooterImages();
  bool FindHeaders();
  bool FindFooters();
  // One line "id;target" per hyperlink relationship of the main document;
  // True when AList is not empty afterwards.
  bool ReadHyperlinks(TStringList& AList);
  // Always nullptr (images are read through the list queries).
  std::unique_ptr<TStream> ReadImage(const std::u16string& ArId, std::u16string& AName);

  // Creating parts of a package being written.
  TOPCItem* CreateDocument();
  TOPCItem* CreateStyles();
  TOPCItem* CreateNumbering();
  TOPCItem* CreateFootnotes();
  TOPCItem* CreateEndnotes();
  TOPCItem* CreateComments();
  TOPCItem* CreateHeader(int32_t AIndex);
  TOPCItem* CreateFooter(int32_t AIndex);
  // Creating parts and storing their data at once.
  TOPCItem* AddDocPropsCore(TStream& AStream);
  TOPCItem* AddDocPropsApp(TStream& AStream);
  TOPCItem* AddSettings(TStream& AStream);
  TOPCItem* AddTheme(TStream& AStream);
  // Under the current item, else the main document; AStream may be nullptr.
  TOPCItem* AddImage(int32_t AIndex, const std::u16string& AExt, TStream* AStream);

  std::unique_ptr<TOPCItemList> FResultList;
  TOPCItem* FDocument = nullptr;
  TOPCItem* FCurrItem = nullptr;
  TOPCItem* FNumbering = nullptr;
  TOPCItem* FStyles = nullptr;

 private:
  std::unique_ptr<TStream> ReadPart(TOPCItem* AOwner, const std::u16string& AType);
  TOPCItem* DocumentOrRaise() const;
  TOPCItem* AddWithData(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                        const std::u16string& AContentType, TStream& AStream);
};

// Relationship types, content types and namespaces of WordprocessingML
// packages.
namespace QELOPCDocx {
inline constexpr std::u16string_view kRelsNamespace =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::u16string_view kContentTypesNamespace =
    u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::u16string_view kRelOfficeDocument =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::u16string_view kRelStyles =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::u16string_view kRelNumbering =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr std::u16string_view kRelSettings =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr std::u16string_view kRelTheme =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr std::u16string_view kRelHeader =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr std::u16string_view kRelFooter =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
inline constexpr std::u16string_view kRelFootnotes =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
inline constexpr std::u16string_view kRelEndnotes =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
inline constexpr std::u16string_view kRelComments =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr std::u16string_view kRelImage =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::u16string_view kRelHyperlink =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
inline constexpr std::u16string_view kRelCoreProperties =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::u16string_view kRelExtendedProperties =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr std::u16string_view kCtDocumentMain =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr std::u16string_view kCtStyles =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
inline constexpr std::u16string_view kCtNumbering =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
inline constexpr std::u16string_view kCtSettings =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
inline constexpr std::u16string_view kCtTheme =
    u"application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr std::u16string_view kCtHeader =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
inline constexpr std::u16string_view kCtFooter =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
inline constexpr std::u16string_view kCtFootnotes =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
inline constexpr std::u16string_view kCtEndnotes =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
inline constexpr std::u16string_view kCtComments =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
inline constexpr std::u16string_view kCtCoreProperties =
    u"application/vnd.openxmlformats-package.core-properties+xml";
inline constexpr std::u16string_view kCtExtendedProperties =
    u"application/vnd.openxmlformats-officedocument.extended-properties+xml";
}  // namespace QELOPCDocx

// The container specialised for SpreadsheetML packages: finds the workbook,
// sheets, drawings, tables, charts, pivot parts and external links of a
// package being read, and creates them with their relationship types,
// names and content types in a package being written. Reading operations
// find an item by relationship type when no id is given, else by id with a
// type check, and return a stream on its part; creating operations return
// the new item, open for writing. (QELReadWriteOPC5_XLSX.cpp)
class TOPC_XLSX : public TOPCContainer {
 public:
  TOPC_XLSX();
  ~TOPC_XLSX() override;

  // The container's OpenRead, then the workbook: "Can not find workbook in
  // OPC" without one, "More than one workbook in OPC" with several.
  void OpenRead(TStream& AStream, bool AUseAlternateZip) override;
  void OpenWrite(TStream& AStream, bool AUseAlternateZip) override;
  void Close() override;
  void Clear();
  // "OPC Workbook is not open." without a workbook item.
  void CheckWorkbookOpen() const;
  void CloseSheet();
  void CloseDrawing();
  void CloseTable();

  // Reading: a stream the caller frees; nullptr or an error when absent.
  std::unique_ptr<TStream> ReadWorkbook();
  std::unique_ptr<TStream> ReadStyles();
  std::unique_ptr<TStream> ReadSST();
  std::unique_ptr<TStream> ReadConnections();
  std::unique_ptr<TStream> ReadDocPropsApp();
  std::unique_ptr<TStream> ReadDocPropsCore();
  std::unique_ptr<TStream> OpenAndReadSheet(const std::u16string& AId);
  std::unique_ptr<TStream> OpenAndReadChartSheet(const std::u16string& AId);
  std::unique_ptr<TStream> OpenAndReadDrawing(const std::u16string& AId);
  std::unique_ptr<TStream> ReadTable(const std::u16string& AId);
  std::unique_ptr<TStream> ReadQueryTable();
  std::unique_ptr<TStream> ReadComments(const std::u16string& ASheetId);
  std::unique_ptr<TStream> ReadVmlDrawing(const std::u16string& AId);
  std::unique_ptr<TStream> ReadPrinterSettings(const std::u16string& AId);
  std::unique_ptr<TStream> ReadChart(const std::u16string& AId);
  TOPCItem* FindAndOpenChart(const std::u16string& AId);
  std::unique_ptr<TStream> ReadChartStyle(TOPCItem* AChart, const std::u16string& AId);
  std::unique_ptr<TStream> ReadChartColors(TOPCItem* AChart, const std::u16string& AId);
  std::unique_ptr<TStream> ReadDrawingMedia(const std::u16string& AId, std::u16string& ATarget);
  std::unique_ptr<TStream> ReadXLink(const std::u16string& AId);
  std::unique_ptr<TStream> ReadPivotCacheDefinition(const std::u16string& AId);
  std::unique_ptr<TStream> ReadPivotCacheRecords(const std::u16string& AOwnerId, const std::u16string& AId);
  std::unique_ptr<TStream> ReadPivotTable(const std::u16string& AId);
  std::unique_ptr<TStream> ReadAny(TOPCItem* AItem);

  // Queries.
  TOPCItem* FindSheet(int32_t AIndex) const;
  TOPCItem* FindSheetBin(int32_t AIndex) const;
  std::u16string FindDrawingId(TOPCItem* ASheet) const;
  std::u16string FindVmlDrawingId(TOPCItem* ASheet) const;
  std::u16string FindPrinterSettingsId(TOPCItem* ASheet) const;
  std::u16string FindPictureId(TOPCItem* ASheet, int32_t AIndex) const;
  std::u16string FindTableId(TOPCItem* ASheet, const std::u16string& ATarget) const;
  std::u16string FindSheetItemTarget(const std::u16string& ASheetId, const std::u16string& AItemId) const;
  bool SheetIsChartSheet(const std::u16string& AId) const;
  bool GetDrawingImages(TStringList& AList) const;
  bool GetSheetPivotTables(TStringList& AList) const;

  // Creating.
  TOPCItem* CreateWorkbook();
  TOPCItem* CreateSheet(int32_t AIndex);
  TOPCItem* CreateChartSheet(int32_t AIndex);
  TOPCItem* CreateSST();
  TOPCItem* CreateStyles();
  TOPCItem* CreateConnections();
  TOPCItem* CreateXLink(int32_t AIndex);
  TOPCItem* CreateXLinkPath(TOPCItem* AOwner, const std::u16string& AFilename);
  TOPCItem* CreateHyperlink(TOPCItem* AOwner, const std::u16string& ATarget);
  TOPCItem* CreateComment(TOPCItem* AOwner, int32_t AIndex);
  TOPCItem* CreateVmlDrawing(TOPCItem* AOwner, int32_t AIndex);
  TOPCItem* CreateDrawing(TOPCItem* AOwner, int32_t AIndex);
  TOPCItem* CreateImage(int32_t AIndex, const std::u16string& AImageExt);
  TOPCItem* CreateChart();
  TOPCItem* CreateChartStyle(TOPCItem* AOwner);
  TOPCItem* CreateChartColors(TOPCItem* AOwner);
  TOPCItem* CreateTable(TOPCItem* AOwner);
  TOPCItem* CreateQueryTable(TOPCItem* AOwner);
  TOPCItem* CreatePivotTable();
  TOPCItem* CreatePivotCacheDefinition(TOPCItem* AOwner, int32_t AIndex);
  TOPCItem* CreatePivotCacheRecords(TOPCItem* AOwner, int32_t AIndex);

  // Adding parts with their data at once.
  std::u16string WritePrinterSettings(TOPCItem* AOwner, TStream& AStream);
  TOPCItem* AddDocPropsApp(TStream& AStream);
  TOPCItem* AddDocPropsCore(TStream& AStream);
  TOPCItem* AddTheme(TStream& AStream, int32_t AIndex);

  std::unique_ptr<TOPCItemList> FResultList;
  TOPCItem* FWorkbook = nullptr;
  TOPCItem* FCurrSheet = nullptr;
  TOPCItem* FCurrDrawing = nullptr;
  TOPCItem* FCurrTable = nullptr;
  int32_t FPrinterSettingsCount = 0;
  int32_t FChartCount = 0;
  int32_t FTableCount = 0;
  int32_t FQueryTableCount = 0;
  int32_t FPivotTableCount = 0;

 private:
  void ForgetItems();
  // The item by type (AId empty) or by id with a type check; open for reading.
  TOPCItem* OpenItem(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& AId);
  std::unique_ptr<TStream> ReadAndClose(TOPCItem* AItem);
  TOPCItem* AddWithData(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                        const std::u16string& AContentType, TStream& AStream);
};
