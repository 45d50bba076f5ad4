// The report engine: a DOCX template whose comments declare bands and
// whose merge fields name data-set fields and formulas is filled from data
// sets into an output document.
//
// A host loads the template (LoadFromFile / LoadFromStream), assigns the
// main data set (before loading: data fields are bound while the template
// is read), sets aliases and event handlers, calls CreateReport and takes
// the result from DOCX() (save it with the DOCX writer or SaveToFile).
// Template problems become numbered warnings and errors in the output
// document's error collector (GetErrors()); with any error CreateReport
// refuses to run.
//
// Bands nest: a band names its parent band; group headers placed before a
// data-set band belong to it and print when their condition's value
// changes, their footers (placed after the band) print before the next
// group starts, inner footers first. executeband(name, ...) in a formula
// prints another band; such calls nest at most 32 deep.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QEL/component/QELReportData.h"
#include "QEL/component/QELReportFields.h"
#include "QEL/component/QELReportFormulas.h"
#include "QEL/component/QELReportTypes.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"
#include "Platform/Component.h"

class TDataSet;
class TField;
class TStream;
class TExcelMask;
class TQELCharRun;
class TQELLogDocEditor;
class TQELLogPara;
class TQELLogParas;
class TQELFieldSelectionImpl;
class TQELTable;
class TQELTableCell;
class TQELTableRow;
class TQELParameter;
class TQELParameterList;
class TQELReport;
class TQELReportBand;
class TQELReportBandContainer;
class TQELGDI;
class TQELGraphicBMPCanvas;
class TQELGraphicObj;
class TQELGraphicRotate;
class TImageList;

// ---- Fields -----------------------------------------------------------------------

class TQELReportField {
 public:
  TQELReportField(TQELReportBandContainer* ABand, TQELCharRun* ACharRun);
  virtual ~TQELReportField();
  TQELReportField(const TQELReportField&) = delete;
  TQELReportField& operator=(const TQELReportField&) = delete;

  virtual void UpdateAggregate() {}
  virtual void AssignParam(const TQELParameter* AParam);
  void AssignParams(const TQELParameterList* AParams);
  virtual void Initiate() {}
  virtual TQELReportFieldType Type_() const = 0;
  virtual std::u16string AsString() = 0;
  virtual int32_t AsInteger() = 0;

  const std::u16string& GetName() const { return FName; }
  TQELCharRun* GetCharRun() const { return FCharRun; }
  const std::u16string& GetHyperlink() const { return FHyperlink; }
  bool GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(bool AValue) { FImageIndex = AValue; }
  std::u16string GetMask() const;
  void SetMask(const std::u16string& AText);
  TExcelMask* GetMaskObj() const { return FMask.get(); }
  std::u16string GetOnBefore() const;
  void SetOnBefore(const std::u16string& AFormula);
  TQELReportFormula* GetBefore() const { return FBefore.get(); }
  TQELReportAggregate* GetAgg() { return &FAgg; }
  TQELReportCHPX* GetCHPX() const { return FCHPX.get(); }
  TQELTableCell* GetCell() const { return FCell; }
  void SetCell(TQELTableCell* ACell) { FCell = ACell; }
  TQELReportBandContainer* GetBand() const { return FBand; }

 protected:
  friend class TQELReportBandContainer;
  TQELReportCHPX* AddCHPX();

  TQELReportBandContainer* FBand;
  TQELCharRun* FCharRun;
  std::u16string FName;
  std::unique_ptr<TExcelMask> FMask;
  TQELReportAggregate FAgg;
  std::u16string FHyperlink;
  std::unique_ptr<TQELReportFormula> FBefore;
  std::unique_ptr<TQELReportCHPX> FCHPX;
  bool FImageIndex = false;
  TQELTableCell* FCell = nullptr;
};

class TQELReportFieldDb : public TQELReportField {
 public:
  TQELReportFieldDb(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, TDataSet* ADataSet,
                    const std::u16string& AFieldName);
  void UpdateAggregate() override;
  void Initiate() override;
  TQELReportFieldType Type_() const override { return arftDatabase; }
  std::u16string AsString() override;
  int32_t AsInteger() override;
  TDataSet* GetDataSet() const { return FDataSet; }
  TField* GetDataField() const { return FDataField; }
  const std::u16string& GetFieldName() const { return FFieldName; }

 protected:
  TDataSet* FDataSet;
  std::u16string FFieldName;
  TField* FDataField = nullptr;
  bool FWarnedMaskOnText = false;  // a number mask met a text value
};

class TQELReportFieldFormula : public TQELReportField {
 public:
  TQELReportFieldFormula(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, const std::u16string& AFormula);
  ~TQELReportFieldFormula() override;
  void UpdateAggregate() override;
  TQELReportFieldType Type_() const override { return arftFormula; }
  std::u16string AsString() override;
  int32_t AsInteger() override;
  TQELReportFormula* GetFormula() const { return FFormula.get(); }

 private:
  std::unique_ptr<TQELReportFormula> FFormula;
};

class TQELReportFieldParameter : public TQELReportField {
 public:
  TQELReportFieldParameter(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, int32_t AParameter);
  TQELReportFieldType Type_() const override { return arftParameter; }
  std::u16string AsString() override;
  int32_t AsInteger() override;

 private:
  int32_t FParameter;  // n - 1 of a "#n" field
};

// A picture from a binary data-set field: placed where its placeholder
// text box was (ACharRun, inline), or floating in the paragraph copied from
// ASrcPara (placeholders floating in the template, "parapicture" fields).
class TQELReportFieldGraphic : public TQELReportFieldDb {
 public:
  TQELReportFieldGraphic(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, TDataSet* ADataSet,
                         const std::u16string& AFieldName);
  // "align: right" floats the picture right; other keys as every field.
  void AssignParam(const TQELParameter* AParam) override;
  TQELReportFieldType Type_() const override { return arftGraphic; }
  std::u16string AsString() override { return u"[Graphic]"; }
  int32_t AsInteger() override { return 0; }
  void UpdateAggregate() override {}

  TQELLogPara* FSrcPara = nullptr;        // not owned
  double FWidth = 0, FHeight = 0;         // points; 0: not given
  TQELGraphicObj* FSrcGraphic = nullptr;  // template graphic whose settings are copied (not owned)
  TQELGrObjWrap FWrap = agow_ParaLeft;
};

// A barcode of the data-set field's text, drawn on a canvas picture of the
// output document shared by all barcodes of one size.
class TQELReportFieldBarcode : public TQELReportFieldDb {
 public:
  TQELReportFieldBarcode(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, TDataSet* ADataSet,
                         const std::u16string& AFieldName);
  TQELReportFieldType Type_() const override { return arftBarcode; }

  TQELGraphicBMPCanvas* FCanvas = nullptr;  // not owned (the output document's picture store)
  TQELBarcodeType FBarcodeType = abctEAN13;
  double FWidth = 0, FHeight = 0, FFontsize = 0;  // points
};

// ---- Report tables ----------------------------------------------------------------

// What the report knows of one template table holding table-cell bands:
// the box of rows and columns their cells span, which is repeated as a
// block of rows per record in the output table.
class TQELReportTable {
 public:
  explicit TQELReportTable(TQELErrorManager* AErrors) : FErrors(AErrors) {}
  TQELReportTable(const TQELReportTable&) = delete;
  TQELReportTable& operator=(const TQELReportTable&) = delete;

  // The box of the band cells; error 4503 when they lie in different
  // tables. Cells inside the box with text, not holding a band, are the
  // text cells.
  void DoCells();
  // ATable becomes the output table: the template table's properties and
  // its rows above the box, with their content.
  void InitTable(TQELTable* ATable);
  // The output cell's paragraphs for ASrcCell in the last block of rows;
  // a new block (band cells emptied) is appended first when the block is
  // not initialised. Nil without output table or outside it.
  TQELLogParas* CopyCells(TQELTableCell* ASrcCell);
  int32_t RowCount() const { return FSrcRow2 - FSrcRow1 + 1; }
  int32_t ColCount() const { return FSrcCol2 - FSrcCol1 + 1; }

  TQELErrorManager* FErrors;  // not owned
  bool FLoopInit = false;
  TQELTable* FSrcTable = nullptr;  // not owned
  int32_t FSrcRow1 = -1, FSrcRow2 = -1, FSrcCol1 = -1, FSrcCol2 = -1;
  TQELTable* FDestTable = nullptr;  // not owned
  std::vector<TQELTableCell*> FBandCells, FTextCells;  // not owned
};

// ---- Bands ------------------------------------------------------------------------

class TQELReportBandList;

// An owning list of report fields; the base of every band.
class TQELReportBandContainer {
 public:
  explicit TQELReportBandContainer(TQELReport* AReport);
  virtual ~TQELReportBandContainer();
  TQELReportBandContainer(const TQELReportBandContainer&) = delete;
  TQELReportBandContainer& operator=(const TQELReportBandContainer&) = delete;

  virtual void SetType(TQELReportBandType AValue) { FType = AValue; }
  TQELReportBandType Type_() const { return FType; }
  TQELReport* GetReport() const { return FReport; }
  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet) { FDataSet = ADataSet; }
  const std::u16string& GetName() const { return FName; }
  const std::u16string& GetParentName() const { return FParentName; }
  TXLSUserFuncData* GetParameters() const { return FParameters.get(); }

  TQELReportFieldDb* AddFieldDb(TQELCharRun* ACharRun, TDataSet* ADataSet, const std::u16string& AFieldName);
  TQELReportFieldFormula* AddFieldFormula(TQELCharRun* ACharRun, const std::u16string& AFormula);
  TQELReportFieldParameter* AddFieldParameter(TQELCharRun* ACharRun, int32_t AParameter);
  TQELReportFieldGraphic* AddFieldGraphic(TQELCharRun* ACharRun, TDataSet* ADataSet, const std::u16string& AFieldName);
  TQELReportFieldBarcode* AddFieldBarcode(TQELCharRun* ACharRun, TDataSet* ADataSet, const std::u16string& AFieldName);
  // The first picture field whose source paragraph is APara.
  TQELReportFieldGraphic* Find(const TQELLogPara* APara) const;
  TQELReportField* Find(const TQELCharRun* ACharRun) const;
  TQELReportField* Find(const std::u16string& AName) const;
  int32_t Count() const { return int32_t(FFields.size()); }
  TQELReportField* GetItems(int32_t AIndex) const { return FFields[size_t(AIndex)].get(); }

 protected:
  friend class TQELReport;
  TQELReportBandType FType = arbtDataSet;
  TQELReport* FReport;
  TDataSet* FDataSet = nullptr;
  std::unique_ptr<TXLSUserFuncData> FParameters;
  std::u16string FName;
  std::u16string FParentName;
  std::vector<std::unique_ptr<TQELReportField>> FFields;
};

class TQELReportBandList {
 public:
  TQELReportBandList(TQELReport* AReport, TQELReportBand* AParent, bool AOwnsBands);
  ~TQELReportBandList();
  TQELReportBandList(const TQELReportBandList&) = delete;
  TQELReportBandList& operator=(const TQELReportBandList&) = delete;

  void Add(TQELReportBand* ABand);
  void AddMain(TQELReportBand* ABand);
  // Case-insensitive; with ASearchChilds each band's children are searched
  // depth-first right after the band.
  TQELReportBand* Find(const std::u16string& AName, bool ASearchChilds) const;
  TQELReportBand* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELReportBand* GetItems(int32_t AIndex) const { return FItems[size_t(AIndex)]; }
  double Height() const;
  // The loop of every enabled band, in order.
  void CreateReport();
  void Clear();
  void CopyFrom(const TQELReportBandList& AList);
  TQELReportBand* GetParent() const { return FParent; }
  void SetParent(TQELReportBand* AParent) { FParent = AParent; }

 private:
  TQELReport* FReport;
  TQELReportBand* FParent;
  bool FOwnsBands;
  std::vector<TQELReportBand*> FItems;
};

class TQELReportBand : public TQELReportBandContainer {
 public:
  TQELReportBand(TQELReport* AReport, TQELFieldSelectionImpl* ACommentSel, TQELLogParas* AParas);
  ~TQELReportBand() override;

  // A sub-pages band keeps a page state of its own.
  void SetType(TQELReportBandType AValue) override;

  // Loops: the band over its data set (or once without one), one record,
  // and the record's output.
  void CreateReportLoop();
  void CreateReportSingle();
  void CreateReport();
  bool BandDone() const;
  bool PrintThis();
  void RotateColors();
  void SetRestart();
  double Height() const;
  TQELReportBand* RootBand();
  void ClearAggregate();
  void ExecuteBand(const TXLSUserFuncData* AData, bool ALoop);

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  int32_t GetMaxRows() const { return FMaxRows; }
  int32_t GetHeaderParas() const { return FHeaderParas; }
  int32_t GetMaxPageLoops() const { return FMaxPageloops; }
  std::u16string GetExpression() const;
  void SetExpression(const std::u16string& AText);
  std::u16string GetCondition() const;
  void SetCondition(const std::u16string& AText);
  std::u16string GetColorsStr() const { return QELRptColorsToStr(FColors); }
  void SetColorsStr(const std::u16string& AText);
  TQELReportBand* GetParent() const { return FParent; }
  int32_t GetLevel() const { return FLevel; }
  bool GetIsMainBand() const { return FIsMainBand; }
  TQELReportBandMode GetMode() const { return FMode; }
  int32_t GetCurrLine() const { return FLoopLines; }
  int32_t GetTotalLines() const { return FTotalLines; }
  TQELReportBandList* GetChilds() const { return FChilds.get(); }
  TQELReportBandList* GetHeaders() const { return FHeaders.get(); }
  TQELReportBandList* GetFooters() const { return FFooters.get(); }
  TQELReportFormulaList* GetAfterPrint() const { return FAfterPrint.get(); }
  TQELFieldSelectionImpl* GetCommentSel() const { return FCommentSel; }
  bool GetDone() const { return FDone; }
  void SetDone(bool AValue) { FDone = AValue; }
  // The paragraph container the band writes into: the output body, the
  // own paragraphs of a sub-pages band (and of its descendants), nil for a
  // text-box band until a formula points it at its text box.
  TQELLogParas* GetParas() const { return FParas; }
  bool GetOwnsParas() const { return FOwnParas != nullptr; }
  TQELReportData* GetPageData() const { return FPageData.get(); }
  // A text-box band: the id of its text box shape in the template.
  const std::u16string& GetTextboxId() const { return FTextboxId; }

 private:
  friend class TQELReport;
  friend class TQELReportBandList;
  void BeginBand();
  void CreateReportHeaders();
  // Prints the pending footers of the groups from the innermost one out to
  // header AOuter (an index of the header list), each once, and forgets
  // them: a group ends only after every group inside it has.
  void CloseGroups(int32_t AOuter);
  // Runs AOutput with the band's data set standing on the record the band
  // printed last (FPrintedRecNo), then back where it stood: a footer
  // printed when the next group's first record has been read shows its
  // own group's last record.
  void AtPrintedRecord(const std::function<void()>& AOutput);
  void CheckPageBreak();
  void CreateReportParas(TQELLogParas* ASrcParas, TQELLogParas* ADestParas, int32_t AFirst, int32_t ALast,
                         bool AFieldsLiteral);
  // A table inside a normal band's range: structure copied, rows other
  // than report-data rows refilled from the template cells.
  void CreateReportTable(TQELTable* ASrc, TQELTable* ADest);
  // Table-row mode: one output row per record, cells filled from the
  // template row; after the loop the fields in the table's other rows
  // (headers, totals) are output with the aggregates of all records.
  void BeginTableRow();
  void CreateReportTableRow();
  void CreateReportTableCells();
  // Empties AOut and fills it from the template cell ASrc.
  void RefillCell(TQELTableCell* ASrc, TQELTableCell* AOut);
  // Returns the output paragraph current afterwards.
  TQELLogPara* OutputField(TQELReportField* AField, TQELCharRun* ARun, TQELLogPara* AOut);
  // The picture of a binary field into AOut: floating when AFloating
  // (right when AField says so), else inline. Nothing for bytes that are
  // no picture or a picture without size.
  void OutputPicture(TField* ADataField, TQELReportFieldGraphic* AField, TQELLogPara* AOut, bool AFloating);
  void OutputImageIndex(TQELReportField* AField, TQELCharRun* ARun, TQELLogPara* AOut);
  void OutputBarcode(TQELReportFieldBarcode* AField, TQELLogPara* AOut);
  void DoUserDataSets();

  // Own paragraphs of a sub-pages band, emptied whenever the report moves
  // them to the output.
  void MakeOwnParas();

  TQELReportBand* FParent = nullptr;
  bool FIsMainBand = false;
  TQELLogParas* FParas;
  std::unique_ptr<TQELLogParas> FOwnParas;
  std::unique_ptr<TQELReportData> FPageData;
  TQELReportBandMode FMode = arbmNormal;
  bool FEnabled = true;
  bool FFillTable = false, FMultipage = false, FTreeItem = false;
  int32_t FLevel = 0;
  int32_t FMaxRows = 0;
  TQELFieldSelectionImpl* FCommentSel;
  std::unique_ptr<TQELReportVDataSets> FUserDataSets;
  std::unique_ptr<TQELReportBandList> FChilds, FHeaders, FFooters;
  std::unique_ptr<TQELReportFormula> FExpression, FCondition;
  std::vector<uint32_t> FColors;
  int32_t FHeaderParas = 0;
  int32_t FPageloops = 0, FMaxPageloops = 0;
  std::unique_ptr<TQELReportFormulaList> FAfterPrint;
  int32_t FCurrColor = 0;
  int32_t FLoopLines = 0, FTotalLines = 0;
  // One report's run: whether the band's loop ran and how many records of
  // its data set it met (an empty data set is reported after the run).
  bool FLoopRan = false;
  int32_t FRecordsMet = 0;
  std::u16string FMissingDataSet;  // a "dataset" line naming no data set
  TQELReportBand* FPending = nullptr;
  int32_t FPrintedRecNo = 0;  // the record of the data set the band printed last (0: none yet)
  int32_t FLoopCount = 0;
  TQELTableRow* FSrcRow = nullptr;   // table-row mode: the template row
  TQELTable* FOutTable = nullptr;    // table-row mode: the output table of the loop
  int32_t FOutRow = -1;              // table-row mode: the current output row (-1: none yet)
  bool FDone = false, FRestart = false;
  TQELReportTable* FRptTable = nullptr;  // table modes: the report table written into (not owned)
  std::u16string FTextboxId;         // text-box band: its shape's id
  std::u16string FTextboxTitle, FTextboxDescr;  // text-box band: its shape when the shape has no id
};

// ---- The report -------------------------------------------------------------------

using TQELBandPrintEvent = std::function<void(TQELReport* ASender, TQELReportBand* ABand, bool& APrintBand)>;
using TQELBandEvent = std::function<void(TQELReport* ASender, TQELReportBand* ABand)>;
using TQELUserDataSetEvent = std::function<void(TQELReport* ASender, TQELReportBand* ABand, TDataSet* ADataSet)>;

// A component: placed on a form being designed (its owner designing) it
// holds none of its parts, and loading or running raises "No document
// assigned". The image list is a partner: when it goes, the report lets
// go of it.
class TQELReport : public TComponent {
 public:
  // executeband / executebandloop calls nest at most this deep.
  static constexpr int32_t MaxBandNesting = 32;
  // Band output (children inside their parent's record, bands printed by
  // formulas) nests at most this deep; deeper raises naming the band.
  static constexpr int32_t MaxOutputNesting = 256;

  explicit TQELReport(TComponent* AOwner = nullptr);
  ~TQELReport() override;
  TQELReport(const TQELReport&) = delete;
  TQELReport& operator=(const TQELReport&) = delete;

  void Clear();
  // Reads the template from a file; an error of the load names the file.
  void LoadFromFile(const std::u16string& AFilename);
  // The stream is read as DOCX whatever it holds.
  void LoadFromStream(TStream& AStream);
  // Raises "Can not create report, there are errors" when the output
  // document's collector counts an error; the output document's update
  // bracket is closed on every path.
  void CreateReport();
  // Saves the output document as DOCX.
  void SaveToFile(const std::u16string& AFilename);
  void SaveToStream(TStream& AStream);

  TQELLogDocEditor* DOCX() const { return FDoc.get(); }
  TQELLogDocEditor* Template() const { return FTemplate.get(); }
  TQELErrorManager* GetErrors() { return &FErrors; }
  TQELReportBandList* Bands() const { return FBands.get(); }
  TQELReportBandList* MainBands() const { return FMainBands.get(); }
  TQELReportBandList* SubPagesBands() const { return FSubPages.get(); }
  TQELReportBandList* ReportFooterBands() const { return FRptFtrBands.get(); }
  int32_t ReportTableCount() const { return int32_t(FRptTables.size()); }
  TQELReportTable* GetReportTable(int32_t AIndex) const { return FRptTables[size_t(AIndex)].get(); }
  TQELStringDictionaryLC* Alias() { return &FAlias; }
  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet);
  // The host's image list for image-index fields (not owned).
  TImageList* GetImageList() const { return FImageList; }
  void SetImageList(TImageList* AValue);
  bool GetPageBreaks() const { return FOptPageBreaks; }
  void SetPageBreaks(bool AValue) { FOptPageBreaks = AValue; }
  TQELReportVDataSets* GetUserDataSets() const { return FUserDataSets.get(); }
  TQELReportFmlaManager* GetFmlaManager() const { return FFmlaManager.get(); }
  TQELFieldNameSplitter* GetSplitter() { return &FFldSplitter; }
  TQELReportAggregateList* GetUsedAggs() { return &FUsedAggs; }
  TQELReportData* GetCurrData() const { return FDataStack.GetTOS(); }
  TQELReportDataStack* GetDataStack() { return &FDataStack; }
  TQELReportBand* GetCurrBand() const { return FCurrBand; }
  void SetCurrBand(TQELReportBand* ABand) { FCurrBand = ABand; }
  TDataSet* GetCurrBandDS() const { return FCurrBandDS; }
  void SetCurrBandDS(TDataSet* ADataSet) { FCurrBandDS = ADataSet; }
  TQELLogPara* GetCurrPara() const { return FCurrPara; }
  void SetCurrPara(TQELLogPara* APara) { FCurrPara = APara; }
  // Points available for bands on a page: the output section's client
  // height less the page footers' heights plus the space after the last
  // page footer's first paragraph.
  double ClientHeight() const;
  TQELGDI* GetGDI() const { return FGDI.get(); }
  void SetRestartFlag() { FRestart = true; }

  TUserFunctionEvent OnUserFunction;
  TQELBandPrintEvent OnBeforePrintBand;
  TQELBandEvent OnAfterPrintBand;
  TQELUserDataSetEvent OnUserDataSet;

  // The evaluator's handler for names and functions it does not know.
  void FmlaUserFunction(const std::u16string& AName, TXLSUserFuncData* AData);

  // A band in words, for messages: band "Name"; an unnamed one by the
  // paragraph where its range starts.
  std::u16string BandPlace(const TQELReportBandContainer* ABand) const;
  // Every paragraph of a band's range in words: "paragraph N …" for one
  // paragraph, else "from paragraph N … to paragraph M …".
  std::u16string RangePlace(const TQELReportBand* ABand) const;
  // A template paragraph in words: paragraph N of the body (counting
  // tables as one) and its first words.
  std::u16string ParaPlace(const TQELLogPara* APara) const;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void CheckDocument() const;
  friend class TQELReportBand;
  void CreateTemplate();
  void DoTemplateBand(TQELFieldSelectionImpl* ASelection, const std::vector<std::u16string>& ALines,
                      TQELReportBand* ABand);
  void DoTemplateParas(TQELLogParas* AParas, int32_t AFirst, int32_t ALast, TQELTableCell* ACell,
                       TQELReportBandContainer* AContainer);
  void DoTemplateTable(TQELTable* ATable, TQELReportBandContainer* AContainer);
  // The text boxes floating in APara: text-box bands and placeholders.
  void DoTemplateGraphics(TQELLogPara* APara, TQELReportBandContainer* AContainer);
  // A text box whose first paragraph starts "-picture" or "-barcode": a
  // picture or barcode field of AContainer (on ACharRun when the box is
  // anchored in the text, with APara as source paragraph when it floats).
  void DoTemplateTextBox(TQELLogPara* APara, TQELCharRun* ACharRun, TQELReportBandContainer* AContainer,
                         TQELGraphicRotate* AShape);
  // A shape titled "-Band": a band over its text box's text, its
  // description holding the parameter lines.
  void DoTemplateTextBoxBand(TQELGraphicRotate* AShape);
  // Points a text-box band at its text box in the output written so far;
  // false when the text box is not there.
  bool FindTextBoxOutput(TQELReportBand* ABand);
  void DoTemplateCharRuns(TQELLogPara* APara, int32_t AFirst, int32_t ALast, TQELTableCell* ACell,
                          TQELReportBandContainer* AContainer);
  void DoBandHierarchy();
  void DoBandParent(TQELReportBand* ABand);
  // The band of that name among all bands (not searching children), by
  // the name index; nil when none.
  TQELReportBand* FindBand(const std::u16string& AName) const;
  // The band a total's name before its field means: the band of that
  // name, else the one band over a data set of that name; nil when none
  // or several.
  TQELReportBand* TotalBand(const std::u16string& AName, const std::u16string& AField);
  void SetBandName(TQELReportBand* ABand, const std::u16string& AName);
  // Collects the bands whose parent chain loops back to them.
  void FindParentCycles();
  void DoInitiate();
  void DoPostProcess();
  // Moves the output of every sub-pages band, each ended by a page break,
  // to the start of the output body (the last band first).
  void OutputSubPages();
  void WarnOnce(const std::u16string& AKey, const std::vector<std::u16string>& AArgs);
  // Warning 3516 for an unknown name, once per name, saying where the
  // formula evaluated lives.
  void WarnUnknownName(const std::u16string& AName, const std::u16string& AFormula, bool AFunction = false);
  // Warns once per total when a sum, average, minimum or maximum reads a
  // band's text field (ATotal as written, ADsName the name before its
  // field).
  void WarnTotalOfText(const std::u16string& ATotal, const std::u16string& ADsName, const std::u16string& AAggName,
                       const TQELReportBand* ABand, const TQELReportField* AField);
  // A minimum, maximum or average (AAggName) of a number field that
  // read no value for the records it covers has no number to show: true
  // then, after warning once per total and place.
  bool TotalOfNothing(const std::u16string& ATotal, const std::u16string& AAggName, const TQELReportBand* ABand,
                      TQELReportField* AField, const void* AReader);
  // Error for every band comment whose range never ends or has no start.
  void FindUnendedBands();
  // Error for two bands whose ranges overlap without one holding the other.
  void FindOverlappingBands();

  // The measuring device (nil when no back end makes one: heights are
  // then 0 and only "maxpageloops" breaks pages), and the paginator that
  // keeps the template laid out on it.
  std::unique_ptr<TQELGDI> FGDI;
  std::unique_ptr<TQELReportPaginate> FPaginate;
  TQELErrorManager FErrors;
  TQELErrorManager FTemplateErrors;
  std::unique_ptr<TQELLogDocEditor> FDoc;
  std::unique_ptr<TQELLogDocEditor> FTemplate;
  TQELStringDictionaryLC FAlias;
  TQELFieldNameSplitter FFldSplitter{&FAlias};
  TQELReportData FData;
  TQELReportDataStack FDataStack;
  std::unique_ptr<TQELReportBandList> FMainBands, FSubPages, FSubReports, FRptHdrBands, FPgHdrBands, FPgFtrBands;
  // Report footers print once per pass, after the pending group footers.
  std::unique_ptr<TQELReportBandList> FRptFtrBands;
  std::unique_ptr<TQELReportBandList> FBands;
  std::unique_ptr<TQELReportFmlaManager> FFmlaManager;
  TDataSet* FDataSet = nullptr;
  std::unique_ptr<TQELReportVDataSets> FUserDataSets;
  int32_t FBookmarkId = 0;
  TQELReportBand* FCurrBand = nullptr;
  // The band whose text is being copied: totals are read for it.
  TQELReportBand* FAggReader = nullptr;
  TDataSet* FCurrBandDS = nullptr;
  TQELLogPara* FCurrPara = nullptr;
  bool FRestart = false;
  TQELReportAggregateList FUsedAggs;
  std::unordered_set<std::u16string> FUnknownSymbols;
  bool FOptPageBreaks = false;
  int32_t FExecuteDepth = 0;
  int32_t FOutputDepth = 0;
  std::unordered_map<std::u16string, TQELReportBand*> FBandIndex;  // lower-cased names
  // TotalBand's answers by data-set name ("name" and "name.field").
  std::unordered_map<std::u16string, TQELReportBand*> FDataSetBands;
  std::unordered_set<TQELReportBand*> FCycleBands;
  TImageList* FImageList = nullptr;
  // Report tables and the template table each one belongs to.
  std::vector<std::unique_ptr<TQELReportTable>> FRptTables;
  std::unordered_map<TQELTable*, TQELReportTable*> FTableLinks;
  TQELReportTable* ReportTableOf(TQELTable* ATable);
  // Selections over the text of text-box bands.
  std::vector<std::unique_ptr<TQELFieldSelectionImpl>> FGarbage;
};

// The component registered on the palette; it adds nothing.
class TQELReportVcl : public TQELReport {
 public:
  using TQELReport::TQELReport;
};
