// The WordprocessingML schema unit: the generated classes (xpgQELDOCX_Gen.h,
// from schema/xpgQELDOCX.toml), the enumerations (xpgQELDOCX_GenEnums.h),
// the runtime pieces of xpgQELDOCX_Base.h, and the hand-written classes
// that depart from the generated pattern.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "QEL/wordml/xpgQELDOCX_Base.h"
#include "QEL/wordml/xpgQELDOCX_Gen.h"
#include "QEL/wordml/xpgQELDOCX_GenEnums.h"

namespace xpgQELDOCX {

// Owning list of TCT_Empty: one empty element per item. CheckAssigned
// returns the item count (an empty marker counts 0 on its own).
class TCT_EmptyXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_EmptyXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Empty* GetItems(int32_t AIndex) const;
  TCT_Empty* operator[](int32_t AIndex) const { return GetItems(AIndex); }
  // Creates an item with the list's owner, appends and returns it.
  TCT_Empty* Add();
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
  void Assign(TCT_EmptyXpgList* AItem) { (void)AItem; }
  void CopyTo(TCT_EmptyXpgList* AItem) { (void)AItem; }
};


class TCT_R;
class TCT_RXpgList;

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
  std::unique_ptr<TCT_FldChar> FFldChar;
  std::unique_ptr<TCT_FtnEdnRef> FFootnoteReference;
  std::unique_ptr<TCT_FtnEdnRef> FEndnoteReference;
  std::unique_ptr<TCT_Markup> FCommentReference;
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
// content is lost and the written order equals the read order.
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
};

// The run-level markup between runs: proof errors, permissions and the
// range marks. Anything else is offered to the range marks; what they do
// not know is reported and absorbed here.
class TEG_RunLevelElts : public TXPGBase {
 public:
  explicit TEG_RunLevelElts(TXPGDocBase* AOwner);
  ~TEG_RunLevelElts() override;
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  TCT_ProofErrXpgList* Create_ProofErrXpgList();
  TCT_PermStartXpgList* Create_PermStartXpgList();
  TCT_PermXpgList* Create_PermEndXpgList();

  std::unique_ptr<TCT_ProofErrXpgList> FProofErrXpgList;
  std::unique_ptr<TCT_PermStartXpgList> FPermStartXpgList;
  std::unique_ptr<TCT_PermXpgList> FPermEndXpgList;
  std::unique_ptr<TEG_RangeMarkupElements> FEG_RangeMarkupElements;
};

// The run-level content of one piece of paragraph content: the runs, then
// the run-level markup (which always answers).
class TEG_ContentRunContent : public TXPGBase {
 public:
  explicit TEG_ContentRunContent(TXPGDocBase* AOwner);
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

  std::unique_ptr<TCT_RXpgList> FRuns;
  std::unique_ptr<TEG_RunLevelElts> FEG_RunLevelElts;
};

// One piece of paragraph content: runs and run-level markup, a hyperlink,
// sub-document references.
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

  std::unique_ptr<TEG_ContentRunContent> FEG_ContentRunContent;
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

// ---- Block content ------------------------------------------------------------

// One block-level element of a body, a cell or a text box: a paragraph, or
// the block-level markup its run-level group absorbs (bookmarks,
// permissions, proofing marks; an element nothing knows is reported there).
// Tables, block content controls and custom XML come with their classes.
class TCT_BlockContent : public TXPGBase {
 public:
  explicit TCT_BlockContent(TXPGDocBase* AOwner);
  ~TCT_BlockContent() override;
  // A paragraph counts 1 whatever it holds (an empty paragraph is written).
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // The paragraph as start tag, content, end tag (its rsids are not
  // written), then the run-level markup.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  // Returns the paragraph, creating it when missing.
  TCT_P* Create_P();

  std::unique_ptr<TCT_P> FP;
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
};

}  // namespace xpgQELDOCX
