// The WordprocessingML schema unit: the generated classes (xpgQELDOCX_Gen.h,
// from schema/xpgQELDOCX.toml), the enumerations (xpgQELDOCX_GenEnums.h),
// the runtime pieces of xpgQELDOCX_Base.h, and the hand-written classes
// that depart from the generated pattern.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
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
class TCT_Object;
class TCT_SmartTagRun;
class TCT_CustomXmlRun;
class TCT_DirContentRun;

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
// schema's order whatever order they were read in, then the elements kept
// verbatim (other namespaces, WordprocessingML no class types). Reading a
// kind that is already there goes to the existing child; TCT_R splits the
// run before that can happen (see TCT_R). Unknown elements get nullptr (the
// run keeps them). A br is always written (without attributes it is a line
// break). Drawings, pictures and embedded objects read from a file are
// read into their classes and also kept as read, and written back as read;
// a drawing made by the DOCX writer is written only with its frame
// (wp:docPr and a:graphic).
class TEG_RunInnerContent : public TXPGBase, public TXPGForeignHolder {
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
  // The writing position of kept elements: after every kind.
  static int32_t ForeignKind();
  // True when reading a child of kind AKind here would lose data or order:
  // that kind is present, or a kind written after it is.
  bool WouldReorder(int32_t AKind) const;
  // HandleElement for an element whose kind (KindOf its name; -1 for none)
  // the caller knows.
  TXPGBase* ReadKind(TXpgReadXML& AReader, int32_t AKind);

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
  // The embedded object (w:object); pictures are read and written by
  // TCT_Picture (xpgQELDOCX_Pict.h).
  TCT_Object* Create_Object();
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
  std::unique_ptr<TCT_Object> FObject;
  std::unique_ptr<TCT_Picture> FPict;
  std::unique_ptr<TCT_FldChar> FFldChar;
  std::unique_ptr<TCT_Ruby> FRuby;
  std::unique_ptr<TCT_FtnEdnRef> FFootnoteReference;
  std::unique_ptr<TCT_FtnEdnRef> FEndnoteReference;
  std::unique_ptr<TCT_Markup> FCommentReference;
  std::unique_ptr<xpgQELWordDrawing::TCT_WordDrawing> FWordDrawing;
  std::unique_ptr<TCT_PTab> FPtab;
  std::unique_ptr<TCT_Empty> FLastRenderedPageBreak;
  // The drawing and the picture as read from a file (nil for those made
  // by the DOCX writer): written in place of the typed objects.
  std::unique_ptr<TXPGKeptNode> FWordDrawingKept;
  std::unique_ptr<TXPGKeptNode> FPictKept;

 private:
  template <typename T>
  T* Get(std::unique_ptr<T>& AChild) {
    if (!AChild) AChild = std::make_unique<T>(FOwner);
    return AChild.get();
  }
  bool Has(int32_t AKind) const;
  TXPGBase* Take(int32_t AKind);
};

// Element r. Reading keeps document order: the run content is written in
// a fixed order, so when the next child would be written before something
// the run already holds (a second tab, a t after a tab, anything after an
// mc:AlternateContent or a kept element), reading opens a new run right
// after the last one split off this run and the child goes there. The new
// run has FAssignCHPX set and carries a copy of the run's properties (its
// own rPr, written as well). Text, tabs, breaks and field characters so
// come back in the order read. Text, a deleted text, a field character or
// instruction and a note mark are each one thing a reader makes a run of:
// a second of them in one w:r (a whole field written into one run) opens
// a new run as well. Inside a change mark the new runs are
// entered in the mark's order list.
// An mc:AlternateContent in a run is kept verbatim, Choice and Fallback
// together, in FAlternateContent of the run that reads it (the run itself
// when it holds nothing yet, else a new run); both branches are still
// read as that run's content (runs split off while reading them have
// FInAlternateContent set). Such a run writes its rPr and the kept element
// only; a run with FInAlternateContent is not written.
class TCT_R : public TXPGBase, public TXPGForeignHolder {
 public:
  // ARunsList: the list that holds the run (not owned; may be nil for a
  // run outside a list, which then never splits).
  TCT_R(TXPGDocBase* AOwner, TCT_RXpgList* ARunsList);
  ~TCT_R() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // An element of another namespace (or one no class types): kept as run
  // content, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();
  // Reading: an mc:AlternateContent starts in this run. Returns the run
  // that keeps it and reads its branches (this run or a new one).
  TCT_R* BeginAlternateContent(TXPGReader& AReader);
  // Reading: the mc:AlternateContent this run keeps has ended.
  void EndAlternateContent();

  int32_t FRsidRPr = XPGHexNotSet;
  int32_t FRsidDel = XPGHexNotSet;
  int32_t FRsidR = XPGHexNotSet;
  // (The flags beside the rsids fill what would be padding.)
  bool FAssignCHPX = false;
  bool FInAlternateContent = false;
  xpgQELCommon::TXPGGroupField<TEG_RPr> FEG_RPr;
  // Made when the run holds more than properties and text (see
  // TXPGLazyGroup).
  xpgQELCommon::TXPGLazyGroup<TEG_RunInnerContent> FEG_RunInnerContent;
  TCT_RXpgList* FRunsList = nullptr;  // not owned
  std::unique_ptr<TXPGKeptNode> FAlternateContent;

 private:
  // True when a child of writing position AKind (-2 rPr, -1 t) read next
  // would be written before something this run holds.
  bool NeedsSplit(int32_t AKind) const;
  // Appends a run after the last run of the list, with a copy of this
  // run's properties.
  TCT_R* SplitOff();
  // The run that takes a child of writing position AKind (this run, the
  // last run split off it, or a new one).
  TCT_R* Target(int32_t AKind);
  TCT_R* FTail = nullptr;     // the last run split off this one
  bool FAlternateOpen = false;  // the kept mc:AlternateContent is being read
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
  void Write(TXpgWriteXML& AWriter, TXpgName AName);

  // The order list of the change mark that holds the runs (not owned; nil
  // outside a change mark): runs split off while reading are entered there.
  TXPGOrderList* FOrder = nullptr;
};

// Element object: an embedded object, the VML of its picture (read by the
// VML classes through FVMLReader, names with the document's prefixes) and
// its control. dxaOrig and dyaOrig are the original size in twips. Read
// from a file, the object is also kept as read (FKept) and written back as
// read; an object made by the DOCX writer writes control and the VML.
class TCT_Object : public TXPGBase {
 public:
  explicit TCT_Object(TXPGDocBase* AOwner);
  ~TCT_Object() override;
  // Attributes, control, text boxes and VML read; xaAttributes and
  // xaElements independently.
  int32_t CheckAssigned() override;
  // control (in the WordprocessingML namespace) gives FControl; v:textbox a
  // text box; every other child goes to the VML reader (created on the
  // first child), and what that does not know (o:OLEObject ...) is kept
  // verbatim where it stood among the VML elements.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // Prefixes are kept while a child of the object is read; dropped again
  // after it.
  void BeforeTag(TXpgReadXML& AReader) override;
  void AfterTag() override;
  // The VML with the children kept verbatim in their places, then control
  // (the holder writes the object's tag).
  void Write(TXpgWriteXML& AWriter);
  // dxaOrig, dyaOrig when set.
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Frees control and the text boxes and resets both sizes; keeps the VML.
  void Clear();
  // Creates a new control; to be called while it is missing.
  TCT_Control* Create_Control();
  // The VML reader, created when missing (with the object as the reader of
  // its text boxes).
  TVMLReader* Create_VML();
  // The relationship id (r:id) of the image of the object's picture: the
  // first v:imagedata of the shapes read; empty when there is none.
  std::u16string GetImageRelId() const;

  int32_t FDxaOrig = XPGIntNotSet;
  int32_t FDyaOrig = XPGIntNotSet;
  std::unique_ptr<TCT_Control> FControl;
  std::unique_ptr<TVMLReader> FVMLReader;
  std::unique_ptr<TCT_TextBoxXpgList> FTextBoxes;
  // Children the VML reader does not know (o:OLEObject, the link to the
  // embedded package), kept verbatim: each with the number of VML elements
  // read before it, which is where it is written back.
  std::vector<std::pair<size_t, std::unique_ptr<TXPGKeptNode>>> FKeptChildren;
  // The element as read from a file (nil for one made by the DOCX writer).
  std::unique_ptr<TXPGKeptNode> FKept;

 private:
  TXpgReadXML* FXMLReader = nullptr;  // remembered by BeforeTag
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
  // The object for an element of the group; nullptr (no report) for any
  // other element.
  TXPGBase* HandleKnown(TXpgReadXML& AReader);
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
  xpgQELCommon::TXPGGroupField<TEG_RangeMarkupElements> FEG_RangeMarkupElements;
  TXPGOrderList* FOrder = nullptr;  // not owned
};

// A child kept inside its owner's storage but made only when asked for: reads
// like a unique_ptr that stays nil until emplace. Saves an allocation for a
// child that most owners get (the run list of a piece of paragraph content).
template <typename T>
class TXPGInlineChild {
 public:
  TXPGInlineChild() = default;
  ~TXPGInlineChild() { reset(); }
  TXPGInlineChild(const TXPGInlineChild&) = delete;
  TXPGInlineChild& operator=(const TXPGInlineChild&) = delete;

  template <typename... TArgs>
  T* emplace(TArgs&&... AArgs) {
    reset();
    FCurrent = ::new (static_cast<void*>(FStorage)) T(std::forward<TArgs>(AArgs)...);
    return FCurrent;
  }
  T* get() const { return FCurrent; }
  T* operator->() const { return FCurrent; }
  T& operator*() const { return *FCurrent; }
  explicit operator bool() const { return FCurrent != nullptr; }
  void reset() {
    if (!FCurrent) return;
    T* current = FCurrent;
    FCurrent = nullptr;
    current->~T();
  }

 private:
  alignas(T) unsigned char FStorage[sizeof(T)];
  T* FCurrent = nullptr;
};

// The run-level content of one piece of paragraph content: a run-level
// custom XML element, a smart tag, a content control, the runs, then the
// run-level markup (which always answers).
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
  // Each returns the child, creating it when missing.
  TCT_CustomXmlRun* Create_CustomXml();
  TCT_SmartTagRun* Create_SmartTag();
  // A new dir (bdo) child; one read before stays where it was.
  TCT_DirContentRun* Add_Dir(bool ABdo);
  // Returns the run-level markup, creating it when missing; what reading
  // puts there enters the order list.
  TEG_RunLevelElts* Create_RunLevelElts();

  std::unique_ptr<TCT_CustomXmlRun> FCustomXml;
  std::unique_ptr<TCT_SmartTagRun> FSmartTag;
  TXPGInlineChild<TCT_RXpgList> FRuns;
  std::unique_ptr<TCT_SdtRun> FSdt;
  // Bidirectional embeddings (dir) and overrides (bdo), in document order.
  std::vector<std::unique_ptr<TCT_DirContentRun>> FDirs;
  // Made when markup stands here (see TXPGLazyGroup).
  xpgQELCommon::TXPGLazyGroup<TEG_RunLevelElts> FEG_RunLevelElts;
  TXPGOrderList* FOrder = nullptr;  // not owned
};

// One piece of paragraph content: runs and run-level markup, a simple
// field, a hyperlink, sub-document references, or an element kept verbatim
// (an equation, an element of another namespace, a WordprocessingML
// element no class types), written where it stood.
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

  xpgQELCommon::TXPGGroupField<TEG_ContentRunContent> FEG_ContentRunContent;
  std::unique_ptr<TCT_SimpleField> FFldSimple;
  std::unique_ptr<TCT_Hyperlink> FHyperlink;
  std::unique_ptr<TCT_RelXpgList> FSubDocXpgList;
  std::unique_ptr<TXPGKeptNode> FKept;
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
// every element becomes a new item. Returns the object that reads the
// element.
TXPGBase* ReadPContent(TEG_PContentList& AList, TXPGBase* AHolder, TXpgReadXML& AReader);
// Keeps the element the reader is at verbatim as a new item of AList.
TXPGBase* KeepPContent(TEG_PContentList& AList, TXpgReadXML& AReader);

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
  void Write(TXpgWriteXML& AWriter, TXpgName AName);
};

// Element fldSimple: the instruction (always written), the lock and dirty
// flags, fldData, and the field result as paragraph content in document
// order.
class TCT_SimpleField : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SimpleField(TXPGDocBase* AOwner);
  ~TCT_SimpleField() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;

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
class TCT_SdtContentRun : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SdtContentRun(TXPGDocBase* AOwner);
  ~TCT_SdtContentRun() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;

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

// Element smartTag (paragraph content): uri and element (always written),
// the smart tag's properties, then its content in document order (one
// TEG_PContent per child element, as in a paragraph).
class TCT_SmartTagRun : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SmartTagRun(TXPGDocBase* AOwner);
  ~TCT_SmartTagRun() override;
  // 1 for the required element plus properties and content.
  int32_t CheckAssigned() override;
  // smartTagPr is its own child; every other element a content item.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // uri and element; other attributes are reported.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // An element of another namespace: kept as a content item.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  // smartTagPr (when assigned), then the content.
  void Write(TXpgWriteXML& AWriter);
  // uri when not empty, element always.
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Frees the properties and empties the content; keeps both strings.
  void Clear();
  // Creates a new properties child; to be called while it is missing.
  TCT_SmartTagPr* Create_SmartTagPr();

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_SmartTagPr> FSmartTagPr;
  std::unique_ptr<TEG_PContentList> FEG_PContents;
};

// Element customXml at run level (paragraph content): uri and element
// (always written), customXmlPr, then its content in document order.
class TCT_CustomXmlRun : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_CustomXmlRun(TXPGDocBase* AOwner);
  ~TCT_CustomXmlRun() override;
  int32_t CheckAssigned() override;
  // customXmlPr is its own child; every other element a content item.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();
  // Creates a new properties child; to be called while it is missing.
  TCT_CustomXmlPr* Create_CustomXmlPr();

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_CustomXmlPr> FCustomXmlPr;
  std::unique_ptr<TEG_PContentList> FEG_PContents;
};

// Element dir (a bidirectional embedding) or bdo (a bidirectional
// override) around paragraph content: the direction val as written ("ltr"
// or "rtl"), then the content in document order.
class TCT_DirContentRun : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_DirContentRun(TXPGDocBase* AOwner);
  ~TCT_DirContentRun() override;
  int32_t CheckAssigned() override;
  // Every element is a content item.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // val; other attributes are reported.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  // val when not empty.
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Clear();
  // The content runs right to left.
  bool RightToLeft() const { return FVal == u"rtl"; }

  bool FOverride = false;  // bdo rather than dir
  std::u16string FVal;
  std::unique_ptr<TEG_PContentList> FEG_PContents;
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
  TCT_SdtBlock* Create_Sdt();

  std::unique_ptr<TCT_CustomXmlBlock> FCustomXml;
  std::unique_ptr<TCT_SdtBlock> FSdt;
  std::unique_ptr<TCT_P> FP;
  std::unique_ptr<TCT_Tbl> FTbl;
  // Made when markup stands here (see TXPGLazyGroup).
  xpgQELCommon::TXPGLazyGroup<TEG_RunLevelElts> FEG_RunLevelElts;
  // An element kept verbatim (w:altChunk, elements of other namespaces,
  // WordprocessingML no class types), written where it stood.
  std::unique_ptr<TXPGKeptNode> FKept;
};

// Block content in document order: one item per element read.
class TCT_BlockContents : public TXPGBaseObjectList {
 public:
  explicit TCT_BlockContents(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_BlockContent* Add();
  TCT_BlockContent* GetItems(int32_t AIndex) const;
  // The number of items. The items' own checks run in Write, each right
  // before the item is written: a large body is then walked once while
  // writing instead of twice, and each block is still in the cache when
  // it is written.
  int32_t CheckAssigned();
  // Checks each item and writes those that have something to write, in
  // order.
  void Write(TXpgWriteXML& AWriter);
  // Appends a new item for the element and hands the element to it.
  TXPGBase* ReadItem(TXpgReadXML& AReader);
  // Appends a new item that keeps the element verbatim.
  TXPGBase* KeepItem(TXpgReadXML& AReader);
};

// The block content of a block-level customXml and of a block-level
// sdtContent: custom XML, content controls, paragraphs, tables and the
// markup between them, one item per element in document order (so a
// paragraph, a table and a paragraph are written in that order).
class TEG_ContentBlockContent : public TCT_BlockContents {
 public:
  using TCT_BlockContents::TCT_BlockContents;
};

// Element sdtContent of a block-level content control: block content in
// document order.
class TCT_SdtContentBlock : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SdtContentBlock(TXPGDocBase* AOwner);
  ~TCT_SdtContentBlock() override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }

  std::unique_ptr<TEG_ContentBlockContent> FBlockContents;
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
class TCT_CustomXmlBlock : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_CustomXmlBlock(TXPGDocBase* AOwner);
  ~TCT_CustomXmlBlock() override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_CustomXmlPr> FCustomXmlPr;
  std::unique_ptr<TEG_ContentBlockContent> FBlockContents;
};

// ---- Tables ---------------------------------------------------------------------------

class TCT_SdtCell;
class TCT_CustomXmlCell;
class TCT_SdtRow;
class TCT_CustomXmlRow;

// Element tc: its properties, its block content in document order.
class TCT_Tc : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_Tc(TXPGDocBase* AOwner);
  ~TCT_Tc() override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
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

// One cell-level element of a row: a cell, a cell-level custom XML element
// or content control, run-level markup between cells (bookmarks,
// permissions ...), or an element kept verbatim. Exactly one is set.
class TCT_CellContent : public TXPGBase {
 public:
  explicit TCT_CellContent(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  ~TCT_CellContent() override;
  int32_t CheckAssigned() override;
  // The element this item holds, with its tags.
  void Write(TXpgWriteXML& AWriter);

  std::unique_ptr<TCT_Tc> FTc;
  std::unique_ptr<TCT_CustomXmlCell> FCustomXml;
  std::unique_ptr<TCT_SdtCell> FSdt;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
  std::unique_ptr<TXPGKeptNode> FKept;
};

// The content of a row, of a cell-level customXml and of a cell-level
// sdtContent: cells, cell-level custom XML and content controls, and the
// markup between them, one item per element in document order (written in
// that order). An element no class types is reported and kept in place.
class TEG_ContentCellContent : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TEG_ContentCellContent(TXPGDocBase* AOwner);
  ~TEG_ContentCellContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Appends a new, empty item.
  TCT_CellContent* Add();
  // Each appends a new item holding a new element of its kind and returns
  // the element. The DOCX writer adds a row's cells with AddTc.
  TCT_Tc* AddTc();
  TCT_SdtCell* AddSdt();
  TCT_CustomXmlCell* AddCustomXml();
  int32_t Count() const { return FItems->Count(); }
  TCT_CellContent* GetItems(int32_t AIndex) const;
  // The cells held directly (not inside a custom XML element or content
  // control).
  int32_t CellCount() const;

  std::unique_ptr<TXPGBaseObjectList> FItems;  // of TCT_CellContent
};

// Element tr: the rsids (read, not written by the table), the property
// exceptions and row properties, then its cell content in document order
// (FEG_ContentCellContent: cells, cell-level content controls and custom
// XML, markup between cells). The DOCX writer adds cells with AddTc.
class TCT_Row : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_Row(TXPGDocBase* AOwner);
  ~TCT_Row() override;
  // A row counts 1 whatever it holds (a row without cells is written).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  // tblPrEx and trPr when present (also empty), then the cell content.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Appends a new cell to the cell content and returns it.
  TCT_Tc* AddTc();
  // The cells held directly by the row.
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
  std::unique_ptr<TEG_ContentCellContent> FEG_ContentCellContent;  // always present
};

// Element sdtContent of a cell-level content control: cell content.
class TCT_SdtContentCell : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SdtContentCell(TXPGDocBase* AOwner);
  ~TCT_SdtContentCell() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }

  std::unique_ptr<TEG_ContentCellContent> FEG_ContentCellContent;  // always present
};

// Element sdt around cells: its properties, end properties and content,
// each written whenever it is there.
class TCT_SdtCell : public TXPGBase {
 public:
  explicit TCT_SdtCell(TXPGDocBase* AOwner);
  ~TCT_SdtCell() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Each returns the child, creating it when missing.
  TCT_SdtPr* Create_SdtPr();
  TCT_SdtEndPr* Create_SdtEndPr();
  TCT_SdtContentCell* Create_SdtContent();

  std::unique_ptr<TCT_SdtPr> FSdtPr;
  std::unique_ptr<TCT_SdtEndPr> FSdtEndPr;
  std::unique_ptr<TCT_SdtContentCell> FSdtContent;
};

// Element customXml around cells: uri and element (always written),
// customXmlPr, then cell content.
class TCT_CustomXmlCell : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_CustomXmlCell(TXPGDocBase* AOwner);
  ~TCT_CustomXmlCell() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Creates a new properties child; to be called while it is missing.
  TCT_CustomXmlPr* Create_CustomXmlPr();

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_CustomXmlPr> FCustomXmlPr;
  std::unique_ptr<TEG_ContentCellContent> FEG_ContentCellContent;  // always present
};

// One row-level element of a table: a row, a row-level content control or
// custom XML element, range markup (bookmarks, comment and move ranges) or
// other run-level markup between rows (permissions, proofing marks), or an
// element kept verbatim. Exactly one is set.
class TCT_RowContent : public TXPGBase {
 public:
  explicit TCT_RowContent(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  ~TCT_RowContent() override;
  int32_t CheckAssigned() override;
  // Each creates the child of its kind; to be called while it is missing.
  TCT_Row* AddTr();
  TCT_SdtRow* AddSdt();
  TCT_CustomXmlRow* AddCustomXml();
  TEG_RangeMarkupElements* AddEG_RangeMarkupElements();

  std::unique_ptr<TEG_RangeMarkupElements> FEG_RangeMarkupElements;
  std::unique_ptr<TCT_Row> FTr;
  std::unique_ptr<TCT_SdtRow> FSdt;
  std::unique_ptr<TCT_CustomXmlRow> FCustomXml;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
  std::unique_ptr<TXPGKeptNode> FKept;
};

// The rows of a table (or of a row-level wrapper) and the markup between
// them, in document order.
class TCT_RowContentXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_RowContentXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_RowContent* Add();
  TCT_RowContent* GetItems(int32_t AIndex) const;
  // Each appends a new item holding a new element of its kind and returns
  // the element.
  TCT_Row* AddTr();
  TCT_SdtRow* AddSdt();
  TCT_CustomXmlRow* AddCustomXml();
  TEG_RangeMarkupElements* AddEG_RangeMarkupElements();
  int32_t CheckAssigned();
  // Each item in order: rows as tr (their attributes not written), content
  // controls as sdt, custom XML with its attributes, markup as itself.
  void Write(TXpgWriteXML& AWriter);
  // Reads one row-level element into a new item: tr, sdt, customXml, range
  // and run-level markup; any other element is reported and kept.
  TXPGBase* ReadItem(TXpgReadXML& AReader);
  // Appends a new item keeping the element verbatim.
  TXPGBase* KeepItem(TXpgReadXML& AReader);
};

// The content of a row-level customXml and of a row-level sdtContent:
// rows, row-level wrappers and the markup between them, in document order.
class TEG_ContentRowContent : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TEG_ContentRowContent(TXPGDocBase* AOwner);
  ~TEG_ContentRowContent() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }

  std::unique_ptr<TCT_RowContentXpgList> FRows;  // always present
};

// Element sdtContent of a row-level content control: row content.
class TCT_SdtContentRow : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_SdtContentRow(TXPGDocBase* AOwner);
  ~TCT_SdtContentRow() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }

  std::unique_ptr<TEG_ContentRowContent> FEG_ContentRowContent;  // always present
};

// Element sdt around rows: its properties, end properties and content,
// each written whenever it is there.
class TCT_SdtRow : public TXPGBase {
 public:
  explicit TCT_SdtRow(TXPGDocBase* AOwner);
  ~TCT_SdtRow() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Each returns the child, creating it when missing.
  TCT_SdtPr* Create_SdtPr();
  TCT_SdtEndPr* Create_SdtEndPr();
  TCT_SdtContentRow* Create_SdtContent();

  std::unique_ptr<TCT_SdtPr> FSdtPr;
  std::unique_ptr<TCT_SdtEndPr> FSdtEndPr;
  std::unique_ptr<TCT_SdtContentRow> FSdtContent;
};

// Element customXml around rows: uri and element (always written),
// customXmlPr, then row content.
class TCT_CustomXmlRow : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_CustomXmlRow(TXPGDocBase* AOwner);
  ~TCT_CustomXmlRow() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter);
  // Creates a new properties child; to be called while it is missing.
  TCT_CustomXmlPr* Create_CustomXmlPr();

  std::u16string FUri;
  std::u16string FElement;
  std::unique_ptr<TCT_CustomXmlPr> FCustomXmlPr;
  std::unique_ptr<TEG_ContentRowContent> FEG_ContentRowContent;  // always present
};

// Element tbl: properties and grid, then its rows, row-level content
// controls and custom XML and the markup between them in document order.
// An element nothing here knows is reported and kept in place.
class TCT_Tbl : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_Tbl(TXPGDocBase* AOwner);
  ~TCT_Tbl() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  // tblPr and tblGrid when present, then the rows.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Frees properties and grid and empties the rows.
  void Clear();
  // Each returns the child, creating it when missing.
  TCT_TblPrBase* Create_TblPr();
  TCT_TblGridBase* Create_TblGrid();
  // The table's own run-level group (nothing reads into it any more: a
  // permEnd between rows is an item of FRows, written where it stands).
  TEG_RunLevelElts* AddEG_RunLevelElts();

  std::unique_ptr<TCT_TblPrBase> FTblPr;
  std::unique_ptr<TCT_TblGridBase> FTblGrid;
  std::unique_ptr<TCT_RowContentXpgList> FRows;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
};

// Owning list of tables (each written as tbl).
class TCT_TblXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_TblXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Tbl* Add();
  TCT_Tbl* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, TXpgName AName);
};

// ---- Document parts ---------------------------------------------------------------------

// Element body, and the content of a header, footer, note or comment: the
// block content in document order, then the section properties.
class TCT_Body : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_Body(TXPGDocBase* AOwner);
  ~TCT_Body() override;
  // An element of another namespace (or one no class types): kept as a
  // content item of its own, in document order.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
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
  // When set, writes the block content in place of FBlockContents (and
  // counts as content): a body too large to stand as one tree is made,
  // written and freed a few blocks at a time while its part is written.
  std::function<void(TXpgWriteXML&)> FWriteBlocks;
};

// Element document, and the content of hdr and ftr (whose block content
// reaches the body directly).
class TCT_Document : public TXPGBase, public TXPGForeignHolder {
 public:
  explicit TCT_Document(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 1; }
  ~TCT_Document() override;
  // w:background (which no class types) and elements of other namespaces
  // directly in document are kept and written before body; any other
  // element goes to the body's content.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear() {
    FAssigneds = {};
    FBody.reset();
    ClearForeign();
  }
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
  void Write(TXpgWriteXML& AWriter, TXpgName ATag);
};

class TCT_Comments : public TXPGBaseObjectList {
 public:
  explicit TCT_Comments(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Comment* Add();
  TCT_Comment* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, TXpgName ATag);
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
  // A read met a document, header or footer element (FDocument exists
  // from the start; XML of another kind leaves it empty).
  bool FDocumentRead = false;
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
  int64_t FReadBytes = 0;  // length of the part last read completely: room for its writing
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
