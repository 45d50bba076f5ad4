// The WordprocessingML schema unit: the generated classes (xpgQELDOCX_Gen.h,
// from schema/xpgQELDOCX.toml), the enumerations (xpgQELDOCX_GenEnums.h),
// the runtime pieces of xpgQELDOCX_Base.h, and the hand-written classes
// that depart from the generated pattern.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX_Base.h"
#include "QEL/wordml/xpgQELDOCX_Gen.h"
#include "QEL/wordml/xpgQELDOCX_GenEnums.h"
#include "QEL/wordml/xpgQELDOCX_Pict.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace xpgQELDOCX {

class TCT_R;
class TCT_RXpgList;
class TCT_RunTrackChange;
class TCT_RunTrackChangeXpgList;
class TCT_SdtRun;
class TCT_SimpleField;
class TCT_Tbl;
class TCT_SdtBlock;
class TCT_CustomXmlBlock;
class TCT_Ruby;

// The order list of a run change mark: its runs and nested change marks in
// document order. Does not own its entries (the run list and the change-mark
// lists do).
using TXPGOrderList = TObjectList<TXPGBase>;

// ---- Runs ---------------------------------------------------------------------

// A run's properties element and its text. t is matched here: its text
// (empty when there is none) replaces FT and the group handles the element
// itself, so the attributes of t are ignored. Texts are written with
// xml:space="preserve" when they begin or end with a blank (U+0020).
class TEG_RPr : public TXPGBase {
 public:
  explicit TEG_RPr(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Frees rPr; keeps both texts.
  void Clear();
  // Returns the rPr child, creating it when missing.
  TCT_RPr* Create_RPr();

  std::unique_ptr<TCT_RPr> FRPr;
  std::u16string FT;        // the run's text
  std::u16string FdelText;  // the run's deleted text (never filled by reading)
};

// The content of a run: at most one child of each kind, written in the
// schema's order whatever order they were read in. Reading a kind that is
// already there goes to the existing child; TCT_R splits the run before
// that can happen (see TCT_R). Unknown elements get nullptr (the run
// reports them).
class TEG_RunInnerContent : public TXPGBase {
 public:
  explicit TEG_RunInnerContent(TXPGDocBase* AOwner);
  ~TEG_RunInnerContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();

  // The writing position of the content kind named ALocal, -1 for a name
  // that is not run content.
  static int32_t KindOf(std::u16string_view ALocal);
  // True when reading a child of kind AKind here would lose data or order:
  // that kind is present, or a kind written after it is.
  bool WouldReorder(int32_t AKind) const;

  // Each returns the child, creating it when missing.
  TCT_Br* Create_Br();
  TCT_Text* Create_T();
  TCT_Text* Create_DelText();
  TCT_Text* Create_InstrText();
  TCT_Text* Create_DelInstrText();
  TCT_Empty* Create_NoBreakHyphen();
  TCT_Empty* Create_SoftHyphen();
  TCT_Empty* Create_DayShort();
  TCT_Empty* Create_MonthShort();
  TCT_Empty* Create_YearShort();
  TCT_Empty* Create_DayLong();
  TCT_Empty* Create_MonthLong();
  TCT_Empty* Create_YearLong();
  TCT_Empty* Create_AnnotationRef();
  TCT_Empty* Create_FootnoteRef();
  TCT_Empty* Create_EndnoteRef();
  TCT_Empty* Create_Separator();
  TCT_Empty* Create_ContinuationSeparator();
  TCT_Sym* Create_Sym();
  TCT_Empty* Create_PgNum();
  TCT_Empty* Create_Cr();
  TCT_Empty* Create_Tab();
  TCT_FldChar* Create_FldChar();
  TCT_FtnEdnRef* Create_FootnoteReference();
  TCT_FtnEdnRef* Create_EndnoteReference();
  TCT_Markup* Create_CommentReference();
  TCT_PTab* Create_Ptab();
  TCT_Empty* Create_LastRenderedPageBreak();
  // Embedded objects are kept verbatim; pictures are read and written by
  // TCT_Picture (xpgQELDOCX_Pict.h).
  TXPGKeptContent* Create_Object();
  TCT_Picture* Create_Pict();
  TCT_Ruby* Create_Ruby();
  // The drawing (w:drawing), created when missing; read and written by the
  // DrawingML classes, with prefixes dropped while it is read.
  xpgQELWordDrawing::TCT_WordDrawing* Create_WordDrawing();

  std::unique_ptr<TCT_Br> FBr;
  std::unique_ptr<TCT_Text> FT;
  std::unique_ptr<TCT_Text> FDelText;
  std::unique_ptr<TCT_Text> FInstrText;
  std::unique_ptr<TCT_Text> FDelInstrText;
  std::unique_ptr<TCT_Empty> FNoBreakHyphen;
  std::unique_ptr<TCT_Empty> FSoftHyphen;
  std::unique_ptr<TCT_Empty> FDayShort;
  std::unique_ptr<TCT_Empty> FMonthShort;
  std::unique_ptr<TCT_Empty> FYearShort;
  std::unique_ptr<TCT_Empty> FDayLong;
  std::unique_ptr<TCT_Empty> FMonthLong;
  std::unique_ptr<TCT_Empty> FYearLong;
  std::unique_ptr<TCT_Empty> FAnnotationRef;
  std::unique_ptr<TCT_Empty> FFootnoteRef;
  std::unique_ptr<TCT_Empty> FEndnoteRef;
  std::unique_ptr<TCT_Empty> FSeparator;
  std::unique_ptr<TCT_Empty> FContinuationSeparator;
  std::unique_ptr<TCT_Sym> FSym;
  std::unique_ptr<TCT_Empty> FPgNum;
  std::unique_ptr<TCT_Empty> FCr;
  std::unique_ptr<TCT_Empty> FTab;
  std::unique_ptr<TXPGKeptContent> FObject;
  std::unique_ptr<TCT_Picture> FPict;
  std::unique_ptr<TCT_FldChar> FFldChar;
  std::unique_ptr<TCT_Ruby> FRuby;
  std::unique_ptr<TCT_FtnEdnRef> FFootnoteReference;
  std::unique_ptr<TCT_FtnEdnRef> FEndnoteReference;
  std::unique_ptr<TCT_Markup> FCommentReference;
  std::unique_ptr<xpgQELWordDrawing::TCT_WordDrawing> FWordDrawing;
  std::unique_ptr<TCT_PTab> FPtab;
  std::unique_ptr<TCT_Empty> FLastRenderedPageBreak;

 private:
  template <typename T>
  T* Get(std::unique_ptr<T>& AChild) {
    if (!AChild) AChild = std::make_unique<T>(FOwner);
    return AChild.get();
  }
  bool Has(int32_t AKind) const;
  TXPGBase* Take(int32_t AKind);
};

// Element r. Reading splits: once the run holds non-empty text, or once it
// has split before, or when an element would repeat a content kind the run
// holds (or come before one in writing order), a new run is appended to the
// holding list right after this one and the element goes there; the new
// run has FAssignCHPX set (it takes over the character properties). So no
// content is lost and the written order equals the read order. Inside a
// change mark the new run is entered in the mark's order list right after
// the run it was split from, so no text of a change is missed.
class TCT_R : public TXPGBase {
 public:
  // ARunsList: the list that holds the run (not owned; may be nil for a
  // run outside a list, which then never splits).
  TCT_R(TXPGDocBase* AOwner, TCT_RXpgList* ARunsList);
  ~TCT_R() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();

  int32_t FRsidRPr = XPGHexNotSet;
  int32_t FRsidDel = XPGHexNotSet;
  int32_t FRsidR = XPGHexNotSet;
  std::unique_ptr<TEG_RPr> FEG_RPr;
  std::unique_ptr<TEG_RunInnerContent> FEG_RunInnerContent;
  TCT_RXpgList* FRunsList = nullptr;  // not owned
  bool FAssignCHPX = false;

 private:
  bool FSplit = false;  // reading has opened a following run
};

// Owning list of runs; Add gives each new run the list as its holder.
class TCT_RXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_RXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_R* GetItems(int32_t AIndex) const;
  TCT_R* operator[](int32_t AIndex) const { return GetItems(AIndex); }
  TCT_R* Add();
  // Inserts a new run right after AAfter (appends when AAfter is not held).
  TCT_R* InsertAfter(const TCT_R* AAfter);
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);

  // The order list of the change mark that holds the runs (not owned; nil
  // outside a change mark): runs split off while reading are entered there.
  TXPGOrderList* FOrder = nullptr;
};

// The run-level markup between runs: proof errors, permissions, the run
// change marks (ins, del, moveFrom, moveTo) and the range marks. Anything
// else is offered to the range marks; what they do not know is reported and
// absorbed here.
class TEG_RunLevelElts : public TXPGBase {
 public:
  // AOrder: the order list of an enclosing change mark (not owned; nil
  // elsewhere); every change mark read here is appended to it.
  explicit TEG_RunLevelElts(TXPGDocBase* AOwner, TXPGOrderList* AOrder = nullptr);
  ~TEG_RunLevelElts() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  TCT_ProofErrXpgList* Create_ProofErrXpgList();
  TCT_PermStartXpgList* Create_PermStartXpgList();
  TCT_PermXpgList* Create_PermEndXpgList();
  // Each returns the change-mark list, creating it when missing.
  TCT_RunTrackChangeXpgList* Create_InsXpgList();
  TCT_RunTrackChangeXpgList* Create_DelXpgList();
  TCT_RunTrackChangeXpgList* Create_MoveFromXpgList();
  TCT_RunTrackChangeXpgList* Create_MoveToXpgList();

  std::unique_ptr<TCT_ProofErrXpgList> FProofErrXpgList;
  std::unique_ptr<TCT_PermStartXpgList> FPermStartXpgList;
  std::unique_ptr<TCT_PermXpgList> FPermEndXpgList;
  std::unique_ptr<TCT_RunTrackChangeXpgList> FInsXpgList;
  std::unique_ptr<TCT_RunTrackChangeXpgList> FDelXpgList;
  std::unique_ptr<TCT_RunTrackChangeXpgList> FMoveFromXpgList;
  std::unique_ptr<TCT_RunTrackChangeXpgList> FMoveToXpgList;
  std::unique_ptr<TEG_RangeMarkupElements> FEG_RangeMarkupElements;
  TXPGOrderList* FOrder = nullptr;  // not owned
};

// The run-level content of one piece of paragraph content: the runs, a
// run-level content control, then the run-level markup (which always
// answers).
class TEG_ContentRunContent : public TXPGBase {
 public:
  // AOrder: the order list of an enclosing change mark (not owned; nil
  // elsewhere); every run read here is appended to it.
  explicit TEG_ContentRunContent(TXPGDocBase* AOwner, TXPGOrderList* AOrder = nullptr);
  ~TEG_ContentRunContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Returns the run list, creating it when missing.
  TCT_RXpgList* Create_Runs();
  // Appends a new run to the run list (created when missing).
  TCT_R* AddRun();
  // Returns the content control, creating it when missing.
  TCT_SdtRun* Create_Sdt();

  std::unique_ptr<TCT_RXpgList> FRuns;
  std::unique_ptr<TCT_SdtRun> FSdt;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
  TXPGOrderList* FOrder = nullptr;  // not owned
};

// One piece of paragraph content: runs and run-level markup, a simple
// field, a hyperlink, sub-document references.
class TEG_PContent : public TXPGBase {
 public:
  explicit TEG_PContent(TXPGDocBase* AOwner);
  ~TEG_PContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Each returns the child (or list), creating it when missing.
  TCT_Hyperlink* Create_Hyperlink();
  TCT_RelXpgList* Create_SubDocXpgList();
  TCT_SimpleField* Create_FldSimple();

  std::unique_ptr<TEG_ContentRunContent> FEG_ContentRunContent;
  std::unique_ptr<TCT_SimpleField> FFldSimple;
  std::unique_ptr<TCT_Hyperlink> FHyperlink;
  std::unique_ptr<TCT_RelXpgList> FSubDocXpgList;
};

// The content of a paragraph, a hyperlink or a simple field in document
// order: one TEG_PContent per child element read.
class TEG_PContentList : public TObjectList<TEG_PContent> {
 public:
  explicit TEG_PContentList(TXPGDocBase* AOwner) : FOwner(AOwner) {}
  // A new item with the list's owner, appended.
  TEG_PContent* Add();
  TEG_PContent* GetItems(int32_t AIndex) const { return TObjectList<TEG_PContent>::GetItems(AIndex); }
  // Sum of the items' results; the list has no flag of its own.
  int32_t CheckAssigned();
  // Every item's content in order, whatever its flags.
  void Write(TXpgWriteXML& AWriter);

  TXPGDocBase* FOwner = nullptr;
};

// Reads one element of paragraph content into AList on behalf of AHolder:
// smart tags and run-level custom XML are unwrapped (their content is read
// as AHolder's own, their properties are dropped); every other element
// becomes a new item. Returns the object that reads the element.
TXPGBase* ReadPContent(TEG_PContentList& AList, TXPGBase* AHolder, TXpgReadXML& AReader);

// ---- Change marks, simple fields, content controls ------------------------------------

enum TCT_RunTrackChangeType { ctrtctIns, ctrtctDel, ctrtctMoveFrom, ctrtctMoveTo };

// Element ins, del, moveFrom or moveTo at run level: the change's id, author
// and date, its content, and the order list of its runs and nested change
// marks in document order (the reader walks it).
class TCT_RunTrackChange : public TXPGBase {
 public:
  explicit TCT_RunTrackChange(TXPGDocBase* AOwner);
  ~TCT_RunTrackChange() override;
  // The content's count; xaElements when above zero (attributes not counted).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // id (-1 when it does not convert), author, date (kept when it does not
  // convert); other attributes are ignored without a report.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  // id when 0 or more, author when not empty, date when not 0.
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();

  int32_t FId = 0;
  std::u16string FAuthor;
  TDateTime FDate = 0;
  TCT_RunTrackChangeType FType = ctrtctIns;
  std::unique_ptr<TXPGOrderList> FOrder;  // declared first: the content refers to it
  std::unique_ptr<TEG_ContentRunContent> FEG_ContentRunContent;
};

// Owning list of change marks. An item with content is written as attributes,
// start tag, content, end tag; any other item as an empty element without
// attributes.
class TCT_RunTrackChangeXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_RunTrackChangeXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_RunTrackChange* GetItems(int32_t AIndex) const;
  TCT_RunTrackChange* Add();
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
};

// Element fldSimple: the instruction (always written), the lock and dirty
// flags, fldData, and the field result as paragraph content in document
// order.
class TCT_SimpleField : public TXPGBase {
 public:
  explicit TCT_SimpleField(TXPGDocBase* AOwner);
  ~TCT_SimpleField() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Frees fldData and the result; keeps the attributes.
  void Clear();
  // Returns fldData, creating it when missing.
  TCT_Text* Create_FldData();

  std::u16string FInstr;
  TST_OnOff FFldLock = TST_OnOff(-1);
  TST_OnOff FDirty = TST_OnOff(-1);
  std::unique_ptr<TCT_Text> FFldData;
  std::unique_ptr<TEG_PContentList> FEG_PContents;
};

// Element sdtContent of a run-level content control: paragraph content in
// document order.
class TCT_SdtContentRun : public TXPGBase {
 public:
  explicit TCT_SdtContentRun(TXPGDocBase* AOwner);
  ~TCT_SdtContentRun() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();

  std::unique_ptr<TEG_PContentList> FEG_PContents;
};

// Element sdt at run level: its properties, its content read.
class TCT_SdtRun : public TXPGBase {
 public:
  explicit TCT_SdtRun(TXPGDocBase* AOwner);
  ~TCT_SdtRun() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // sdtPr, sdtEndPr, sdtContent, each when present.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Each returns the child, creating it when missing.
  TCT_SdtPr* Create_SdtPr();
  TCT_SdtEndPr* Create_SdtEndPr();
  TCT_SdtContentRun* Create_SdtContent();

  std::unique_ptr<TCT_SdtPr> FSdtPr;
  std::unique_ptr<TCT_SdtEndPr> FSdtEndPr;
  std::unique_ptr<TCT_SdtContentRun> FSdtContent;
};

// ---- Ruby -----------------------------------------------------------------------------

// The content of rt (the guide text) and rubyBase (the base text): runs,
// then the run-level markup, which always answers (it reports an element
// nobody knows and stands for it).
class TEG_RubyContent : public TXPGBase {
 public:
  explicit TEG_RubyContent(TXPGDocBase* AOwner);
  ~TEG_RubyContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // The runs, then the run-level markup.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Returns the run list, creating it when missing.
  TCT_RXpgList* Create_RXpgList();

  std::unique_ptr<TCT_RXpgList> FRXpgList;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
};

// Elements rt and rubyBase: one TEG_RubyContent.
class TCT_RubyContent : public TXPGBase {
 public:
  explicit TCT_RubyContent(TXPGDocBase* AOwner);
  ~TCT_RubyContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();

  std::unique_ptr<TEG_RubyContent> FEG_RubyContent;
};

// Element ruby (run content): its properties, the guide text and the base
// text, written in that order, each when it exists.
class TCT_Ruby : public TXPGBase {
 public:
  explicit TCT_Ruby(TXPGDocBase* AOwner);
  ~TCT_Ruby() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Each returns the child, creating it when missing.
  TCT_RubyPr* Create_RubyPr();
  TCT_RubyContent* Create_Rt();
  TCT_RubyContent* Create_RubyBase();

  std::unique_ptr<TCT_RubyPr> FRubyPr;
  std::unique_ptr<TCT_RubyContent> FRt;
  std::unique_ptr<TCT_RubyContent> FRubyBase;
};

// ---- Block content ------------------------------------------------------------

class TCT_BlockContents;

// One block-level element of a body, a cell, a content control or a text
// box: custom XML, a content control, a paragraph, a table, or the
// block-level markup its run-level group absorbs (bookmarks, permissions,
// proofing marks; an element nothing knows is reported there).
class TCT_BlockContent : public TXPGBase {
 public:
  explicit TCT_BlockContent(TXPGDocBase* AOwner);
  ~TCT_BlockContent() override;
  // A paragraph counts 1 whatever it holds (an empty paragraph is written).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // customXml, sdt, p, tbl (each when present; the paragraph's rsids are
  // not written), then the run-level markup.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Each returns the child, creating it when missing.
  TCT_P* Create_P();
  TCT_Tbl* Create_Tbl();

  std::unique_ptr<TCT_CustomXmlBlock> FCustomXml;
  std::unique_ptr<TCT_SdtBlock> FSdt;
  std::unique_ptr<TCT_P> FP;
  std::unique_ptr<TCT_Tbl> FTbl;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
};

// Block content in document order: one item per element read.
class TCT_BlockContents : public TXPGBaseObjectList {
 public:
  explicit TCT_BlockContents(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_BlockContent* Add();
  TCT_BlockContent* GetItems(int32_t AIndex) const;
  // Runs every item's check; returns the number of items.
  int32_t CheckAssigned();
  // The items that have something to write, in order.
  void Write(TXpgWriteXML& AWriter);
  // Appends a new item for the element and hands the element to it.
  TXPGBase* ReadItem(TXpgReadXML& AReader);
};

// Element sdtContent of a block-level content control: block content in
// document order.
class TCT_SdtContentBlock : public TXPGBase {
 public:
  explicit TCT_SdtContentBlock(TXPGDocBase* AOwner);
  ~TCT_SdtContentBlock() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }

  std::unique_ptr<TCT_BlockContents> FBlockContents;
};

// Element sdt at block level: its properties, its content read through the
// ordered block container.
class TCT_SdtBlock : public TXPGBase {
 public:
  explicit TCT_SdtBlock(TXPGDocBase* AOwner);
  ~TCT_SdtBlock() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Each returns the child, creating it when missing.
  TCT_SdtPr* Create_SdtPr();
  TCT_SdtEndPr* Create_SdtEndPr();
  TCT_SdtContentBlock* Create_SdtContent();

  std::unique_ptr<TCT_SdtPr> FSdtPr;
  std::unique_ptr<TCT_SdtEndPr> FSdtEndPr;
  std::unique_ptr<TCT_SdtContentBlock> FSdtContent;
};

// Element customXml at block level: uri and element, its properties, and its
// content through the ordered block container. Its attributes are written
// with it (the element name is what the markup stands for).
class TCT_CustomXmlBlock : public TXPGBase {
 public:
  explicit TCT_CustomXmlBlock(TXPGDocBase* AOwner);
  ~TCT_CustomXmlBlock() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_CustomXmlPr> FCustomXmlPr;
  std::unique_ptr<TCT_BlockContents> FBlockContents;
};

// ---- Tables ---------------------------------------------------------------------------

// Element tc: its properties, its block content in document order.
class TCT_Tc : public TXPGBase {
 public:
  explicit TCT_Tc(TXPGDocBase* AOwner);
  ~TCT_Tc() override;
  // A cell counts 1 whatever it holds (an empty cell is written).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Returns the block content (always present).
  TCT_BlockContents* GetBlockContents() const { return FBlockContents.get(); }
  // Returns the cell properties, creating them when missing.
  TCT_TcPr* Create_TcPr();

  std::unique_ptr<TCT_TcPr> FTcPr;
  std::unique_ptr<TCT_BlockContents> FBlockContents;
};

// Element tr: the rsids (read, not written by the table), the property
// exceptions and row properties, and its cells and the markup
// between them in document order (items TCT_Tc or TEG_RunLevelElts). Cell
// level content controls and custom XML are unwrapped: their cells are the
// row's own.
class TCT_Row : public TXPGBase {
 public:
  explicit TCT_Row(TXPGDocBase* AOwner);
  ~TCT_Row() override;
  // A row counts 1 whatever it holds (a row without cells is written).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Appends a new cell and returns it.
  TCT_Tc* AddTc();
  int32_t CellCount() const;
  // Returns the row properties, creating them when missing.
  TCT_TrPr* Create_TrPr();
  // Returns the property exceptions, creating them when missing.
  TCT_TblPrEx* Create_TblPrEx();

  int32_t FRsidRPr = XPGHexNotSet;
  int32_t FRsidR = XPGHexNotSet;
  int32_t FRsidDel = XPGHexNotSet;
  int32_t FRsidTr = XPGHexNotSet;
  std::unique_ptr<TCT_TblPrEx> FTblPrEx;
  std::unique_ptr<TCT_TrPr> FTrPr;
  std::unique_ptr<TXPGBaseObjectList> FContent;  // TCT_Tc and TEG_RunLevelElts
};

// One row-level element of a table: a row or range markup.
class TCT_RowContent : public TXPGBase {
 public:
  explicit TCT_RowContent(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  ~TCT_RowContent() override;
  int32_t CheckAssigned() override;
  // Each creates the child of its kind; to be called while it is missing.
  TCT_Row* AddTr();
  TEG_RangeMarkupElements* AddEG_RangeMarkupElements();

  std::unique_ptr<TEG_RangeMarkupElements> FEG_RangeMarkupElements;
  std::unique_ptr<TCT_Row> FTr;
};

// The rows of a table and the markup between them, in document order.
class TCT_RowContentXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_RowContentXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_RowContent* Add();
  TCT_RowContent* GetItems(int32_t AIndex) const;
  // Appends a new item holding a new row; returns the row.
  TCT_Row* AddTr();
  // Appends a new item holding a new range-markup group; returns the group.
  TEG_RangeMarkupElements* AddEG_RangeMarkupElements();
  int32_t CheckAssigned();
  // Rows as tr (their attributes not written), markup as itself.
  void Write(TXpgWriteXML& AWriter);
};

// Element tbl: properties and grid, then its rows and the
// range markup between them in document order. Row-level content controls
// and custom XML are unwrapped (their rows are the table's own); an element
// nothing here knows is reported and its content read into the table.
class TCT_Tbl : public TXPGBase {
 public:
  explicit TCT_Tbl(TXPGDocBase* AOwner);
  ~TCT_Tbl() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // tblPr and tblGrid when present, then the rows; the table's own run-level
  // group (a permEnd read directly inside the table) is not written.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Frees properties and grid and empties the rows.
  void Clear();
  // Each returns the child, creating it when missing.
  TCT_TblPrBase* Create_TblPr();
  TCT_TblGridBase* Create_TblGrid();
  TEG_RunLevelElts* AddEG_RunLevelElts();

  std::unique_ptr<TCT_TblPrBase> FTblPr;
  std::unique_ptr<TCT_TblGridBase> FTblGrid;
  std::unique_ptr<TCT_RowContentXpgList> FRows;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
};

// ---- Document parts ---------------------------------------------------------------------

// Element body, and the content of a header, footer, note or comment: the
// block content in document order, then the section properties.
class TCT_Body : public TXPGBase {
 public:
  explicit TCT_Body(TXPGDocBase* AOwner);
  ~TCT_Body() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Empties the block content and frees the section properties.
  void Clear();
  // Returns the section properties, creating them when missing.
  TCT_SectPr* Create_SectPr();

  std::unique_ptr<TCT_BlockContents> FBlockContents;
  std::unique_ptr<TCT_SectPr> FSectPr;
};

// Element document, and the content of hdr and ftr (whose block content
// reaches the body directly).
class TCT_Document : public TXPGBase {
 public:
  explicit TCT_Document(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 1; }
  ~TCT_Document() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear() { FAssigneds = {}; FBody.reset(); }
  // Returns the body, creating it when missing.
  TCT_Body* Create_Body();

  std::unique_ptr<TCT_Body> FBody;
};

// Element footnote or endnote: id (always written) and type (written when
// not "normal"); the content is read and written directly inside.
class TCT_Footnote : public TXPGBase {
 public:
  explicit TCT_Footnote(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FAttributeCount = 2; }
  ~TCT_Footnote() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Returns the content, creating it when missing.
  TCT_Body* Create_Body();

  int32_t FId = -1;
  TST_FootnoteType FType = TST_FootnoteType(0);
  std::unique_ptr<TCT_Body> FBody;  // nil for a note read without content
};

// Element comment: author and initials (written when not empty), id (always
// written), date (written when set); the content directly inside.
class TCT_Comment : public TXPGBase {
 public:
  explicit TCT_Comment(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FAttributeCount = 4; }
  ~TCT_Comment() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  TCT_Body* Create_Body();

  std::u16string FAuthor;
  std::u16string FInitials;
  int32_t FId = 0;
  TDateTime FDate = 0;  // 0: not set
  std::unique_ptr<TCT_Body> FBody;
};

// Owning lists of notes and comments; every item is written (attributes,
// element ATag holding the content).
class TCT_Footnotes : public TXPGBaseObjectList {
 public:
  explicit TCT_Footnotes(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Footnote* Add();
  TCT_Footnote* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view ATag);
};

class TCT_Comments : public TXPGBaseObjectList {
 public:
  explicit TCT_Comments(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Comment* Add();
  TCT_Comment* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view ATag);
};

// The part kinds TDocxDocument writes.
enum TST_RootDocType { strdtMain, strdtHeader, strdtFooter, strdtFootnotes, strdtEndnotes, strdtComments };

// The class whose document element a save writes.
enum class TDocxWriteClass { None, Document, Other };

// Root object of a document, header, footer, notes or comments part.
class T__ROOT__ : public TXPGBase {
 public:
  explicit T__ROOT__(TXPGDocBase* AOwner);
  ~T__ROOT__() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Keeps the attributes (namespace declarations included, with their
  // prefixes) of the document element, before the reader drops them.
  void BeforeTag(TXpgReadXML& AReader) override;
  // The document element of the part kind FType with the kept root
  // attributes (escaped by the writer), then its content.
  void Write(TXpgWriteXML& AWriter);
  // Empties the root attributes and frees the document element; the note
  // and comment lists stay.
  void Clear();
  // Each creates a new child; to be called while it is missing.
  TCT_Document* Create_Document();
  TCT_Footnotes* Create_Footnotes();
  TCT_Footnotes* Create_Endnotes();
  TCT_Comments* Create_Comments();

  // Attributes of the document element as (name, value), in order.
  std::vector<std::pair<std::u16string, std::u16string>> FRootAttributes;
  TDocxWriteClass FCurrWriteClass = TDocxWriteClass::None;
  std::unique_ptr<TCT_Document> FDocument;
  std::unique_ptr<TCT_Footnotes> FFootnotes;
  std::unique_ptr<TCT_Footnotes> FEndnotes;
  std::unique_ptr<TCT_Comments> FComments;
  TST_RootDocType FType = strdtMain;

 private:
  bool FRootSeen = false;  // the document element's attributes are kept
};

// The part object of a document, header, footer, notes or comments part.
class TDocxDocument : public TXPGDocBase {
 public:
  TDocxDocument();
  ~TDocxDocument() override;
  // Parses the part into the root. A parse error raises the tokenizer's
  // exception; what was read stays in the tree.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  // Writes the declaration and the root: for the main, header and footer
  // kinds only when AClassToWrite is TDocxWriteClass::Document.
  void SaveToStream(TStream& AStream, TDocxWriteClass AClassToWrite);
  void SaveToFile(const std::u16string& AFilename, TDocxWriteClass AClassToWrite);
  TCT_Document* GetDocument() const { return FRoot->FDocument.get(); }
  TCT_Footnotes* GetFootnotes() const { return FRoot->FFootnotes.get(); }
  TCT_Footnotes* GetEndnotes() const { return FRoot->FEndnotes.get(); }
  TCT_Comments* GetComments() const { return FRoot->FComments.get(); }

  std::unique_ptr<TXpgPErrors> FOwnErrors;  // FErrors points here
  std::unique_ptr<T__ROOT__> FRoot;
  std::unique_ptr<TXPGReader> FReader;
  std::unique_ptr<TXpgWriteXML> FWriter;
};

// ---- Font table part ----------------------------------------------------------------

// Root object of the font table part (fontTable.xml).
class T__ROOT_FontTable_ : public TXPGBase {
 public:
  explicit T__ROOT_FontTable_(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 1; }
  ~T__ROOT_FontTable_() override;
  // Counts the fonts element unless FCurrWriteClass names another class.
  int32_t CheckAssigned() override;
  // "fonts" gives the font list (created when missing); any other element
  // is reported and handled by the root itself.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Keeps the attributes of every element that reaches the root (namespace
  // declarations included, with their prefixes), before the reader drops
  // prefixes; a name already kept is not kept twice.
  void BeforeTag(TXpgReadXML& AReader) override;
  // The root attributes, then fonts (empty when it has no fonts); nothing
  // when FCurrWriteClass is set and is not TCT_FontsList.
  void Write(TXpgWriteXML& AWriter);
  // Empties the root attributes and frees the font list.
  void Clear();
  // Creates a new font list; to be called while it is missing.
  TCT_FontsList* Create_Fonts();

  std::vector<std::pair<std::u16string, std::u16string>> FRootAttributes;
  const std::type_info* FCurrWriteClass = nullptr;
  std::unique_ptr<TCT_FontsList> FFonts;
};

// The font table part object. Nothing in the DOCX reader or writer uses it;
// it reads and writes the part for callers that want the fonts.
class TDocxFontTable : public TXPGDocBase {
 public:
  TDocxFontTable();
  ~TDocxFontTable() override;
  // Parses the part into the root. A parse error raises the tokenizer's
  // exception; what was read stays in the tree.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  // The declaration, then the root (fonts with the kept root attributes).
  void SaveToStream(TStream& AStream);
  // As SaveToStream; AClassToWrite: typeid(TCT_FontsList).
  void SaveToFile(const std::u16string& AFilename, const std::type_info& AClassToWrite);
  TCT_FontsList* GetFonts() const { return FRoot->FFonts.get(); }

  std::unique_ptr<TXpgPErrors> FOwnErrors;  // FErrors points here
  std::unique_ptr<T__ROOT_FontTable_> FRoot;
  std::unique_ptr<TXPGReader> FReader;
  std::unique_ptr<TXpgWriteXML> FWriter;
};

}  // namespace xpgQELDOCX
