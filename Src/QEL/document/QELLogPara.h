// Paragraph items and the paragraph: an item of a container is a paragraph
// (TQELLogPara) or a table; the container's owner (the document body or a
// table cell) is a TQELLogParaIterator. The paragraph holds its runs, its
// property exceptions, optional section properties, laid-out rows and
// floating graphics, and offers position lookup, typing, deletion,
// formatting, copying, text extraction, word navigation and tab mapping.
// Character positions are 1-based.
//
// The container itself and the table are built on TQELLogParasBase and
// TQELLogParaItem; the document and table cells implement the iterator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Platform/Types.h"
#include "QEL/document/QELContentControl.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELUtils.h"

class TQELSEP;
class TQELTabStop;
class TQELTabStops;
class TQELParaData;
class TQELGraphicObj;
class TQELGraphicObjList;
class TQELGrTextBox;
class TQELTableCell;
class TQELTableStyle;
class TQELTableStyleParts;
class TQELLogPara;
class TQELLogParaItem;
class TQELLogParasBase;
enum TQELSEPType : uint8_t;

enum TQELLogParaType : uint8_t { alptPara = 0, alptTable };

// State of a running text search over one paragraph (the search builders
// derive from it); told whenever the paragraph's text changes.
class TQELLogParaFindDataBase : public TObject {
 public:
  virtual void Invalidate(TQELLogPara* APara) = 0;
};

// An item of a container: paragraph or table.
class TQELLogParaItem : public TQELIndexObject {
 public:
  explicit TQELLogParaItem(TQELLogParasBase* AParas) : FParas(AParas) {}
  TQELLogParasBase* GetParas() const { return FParas; }

  // Abstract here: raise "Abstract Error" unless the kind implements them.
  virtual std::u16string GetPlainText() const;
  virtual std::u16string GetFileText() const;
  virtual TQELLogParaType Type_() const = 0;
  virtual TQELLogParaItem* Clone(TQELLogParasBase* AParas) const;
  // Appends to AParas a copy of the item's content from ALogPos1 up to (not
  // including) ALogPos2, with the item's properties.
  virtual TQELLogParaItem* Clone(TQELLogParasBase* AParas, int32_t ALogPos1, int32_t ALogPos2) const;
  virtual void ClearRows();
  virtual void FormatAll(const TQELCHPX* ACHPX);
  virtual void FormatRange(const TQELCHPX* ACHPX, int32_t CP1, int32_t CP2);
  virtual void FormatAllUncond(const TQELCHPX* ACHPX);
  virtual int32_t EndOfParaPos() const;
  virtual void CombineCharRuns();
  virtual double PixHeight() const;
  virtual double PixWidth() const;

  TQELCHPX* GetTempCHPX() const;
  TQELPAPX* GetTempPAPX() const;

  // The innermost content control the item stands in (owned by its
  // container); nil when none. Copies of the item stand in none.
  const TQELContentControl* GetContentControl() const { return FContentControl; }
  void SetContentControl(const TQELContentControl* AControl) { FContentControl = AControl; }

 protected:
  TQELLogParasBase* FParas;  // not owned
  const TQELContentControl* FContentControl = nullptr;  // not owned
};

// The owner of a container (document body or table cell).
class TQELLogParaIterator : public TQELIndexObject {
 public:
  virtual TQELTableCell* GetTableCell() { return nullptr; }
  // Registers a text box of APara's graphic with the owner (ASource: a
  // text box whose content is copied into it, or nil).
  virtual void DoAddTextBox(TQELLogPara* APara, TQELGrTextBox* ATextBox, TQELGrTextBox* ASource);
  virtual TQELLogPara* FirstPara();
  virtual TQELLogPara* LastPara();
  // AItem (a paragraph or table) is leaving the outermost container this
  // object owns, or a container nested in its tables: deleted (and about
  // to be freed) or extracted. Told after the item's list is renumbered,
  // with the item and everything in it still whole. Whoever keeps
  // positions into the text lets go of those inside AItem here, so that no
  // later call reaches a paragraph a call freed. Nothing by default.
  virtual void ItemLeaving(TQELLogParaItem* AItem);
  virtual TQELLogPara* NextPara(TQELLogParaItem* AItem);
  virtual TQELLogPara* PrevPara(TQELLogParaItem* AItem);
  virtual TQELLogPara* NextRow(TQELLogParaItem* AItem);
  virtual TQELLogPara* PrevRow(TQELLogParaItem* AItem);
  virtual TQELLogPara* NextCell();
  virtual TQELLogPara* PrevCell();
  virtual TQELLogPara* NextCellDown();
  virtual TQELLogPara* NextCellUp();
  virtual TQELLogPara* NextCellLeft();
  virtual TQELLogPara* NextCellRight();
  // The enclosing table's style (nil outside tables or without one), with
  // the conditional parts of it that reach this owner (a cell); used when
  // resolving a cell paragraph's metrics and its runs' fonts.
  virtual const TQELTableStyle* GetTableStyle(TQELTableStyleParts&) { return nullptr; }
  // The item (a table) of the enclosing container that holds this owner;
  // nil for the document body.
  virtual TQELLogParaItem* GetOwnerItem() { return nullptr; }
};

// What a paragraph needs of its container. The container (with reading,
// writing and validation of whole texts) derives from it.
class TQELLogParasBase : public TQELIndexObjectList {
 public:
  TQELLogParasBase(TQELRootData* ARootData, TQELLogParaIterator* AIterator);
  // Detaches the events and frees the items.
  ~TQELLogParasBase() override;

  TQELRootData* GetRootData() const { return FRootData; }
  TQELLogParaIterator* GetIterator() const { return FIterator; }
  // A body handed to another document takes that document as its owner.
  void SetIterator(TQELLogParaIterator* AIterator) { FIterator = AIterator; }
  TQELLogParaItem* GetItems(int32_t AIndex) const;
  // Raises "Para item is not para" for a table.
  TQELLogPara* GetParas(int32_t AIndex) const;
  // A new paragraph at AIndex (0..Count), as the container's Insert.
  virtual TQELLogPara* InsertPara(int32_t AIndex);
  // Scratch tab stop answered by MapTab for a hanging first tab.
  TQELTabStop* GetTempTabStop() const { return FTempTabStop.get(); }
  // The container's cell (nil outside tables).
  TQELTableCell* Cell() const { return FIterator ? FIterator->GetTableCell() : nullptr; }

  // A paragraph of the container that carries section properties, with its
  // position in the list.
  struct TSectionPara {
    int32_t Index;
    TQELLogPara* Para;
  };
  // Those paragraphs in list order: an index made on first use and kept
  // until the list or a paragraph's section properties change, so that
  // looking up the section of every paragraph of a long document costs
  // linear time, not quadratic.
  const std::vector<TSectionPara>& SectionParas() const;
  // A paragraph of the container gained or lost its section properties.
  void SectionsChanged() { FSectionsValid = false; }

  // A new content control of the container, standing inside AParent (nil:
  // at the top); kept as long as the container.
  TQELContentControl* AddContentControl(const TQELContentControl* AParent);

  std::function<void(TQELLogPara* APara)> FDirtyParaEvent;
  std::function<void(TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange)> FParaChangeEvent;
  // Set on an outermost container: told whenever a paragraph or table leaves
  // it or any container nested in its tables (deleted, extracted, or freed
  // with its cell), after the list is renumbered and before the item is
  // freed. The item's index still names its former position. Whoever keeps
  // paragraphs of the container (the note items) lets go of them here.
  std::function<void(TQELLogParaItem* AItem)> FItemRemovedEvent;

 protected:
  void Notify(TQELIndexObject* AItem, TListNotification AAction) override;

  TQELRootData* FRootData;
  TQELLogParaIterator* FIterator;
  std::unique_ptr<TQELTabStop> FTempTabStop;
  mutable std::vector<TSectionPara> FSections;
  mutable bool FSectionsValid = false;
  std::vector<std::unique_ptr<TQELContentControl>> FContentControls;
};

// Frame and drop-cap settings; 2147483647 = not set.
class TQELParaFrame : public TObject {
 public:
  int32_t FDropCap = 0, FLines = 2147483647, FW = 2147483647, FH = 2147483647, FVSpace = 2147483647,
          FHSpace = 2147483647, FWrap = 0, FHAnchor = 0, FVAnchor = 0, FX = 2147483647, FXAlign = 0,
          FY = 2147483647, FYAlign = 0, FHRule = 0, FAnchorLock = 0;
};

class TQELLogPara : public TQELLogParaItem {
 public:
  TQELLogPara(TQELLogParasBase* AOwner, TQELLogParaIterator* AIterator);
  // Section properties move to the following paragraph when there is one
  // (never raises; a table or nothing following frees them).
  ~TQELLogPara() override;
  TQELLogPara(const TQELLogPara&) = delete;
  TQELLogPara& operator=(const TQELLogPara&) = delete;

  // ---- Item operations
  std::u16string GetPlainText() const override;
  std::u16string GetFileText() const override;
  // Appends the paragraph's file text to AText: the text of its text and
  // hyperlink runs (capitals transforms applied), a tab per tab run and a
  // line end (CR LF) per line break, and per page or column break that
  // follows something in the paragraph; runs in their logical order.
  void AppendFileText(std::u16string& AText) const;
  // True when the runs stand in visual order: the right-to-left paragraphs
  // (those without properties of their own too) of a right-to-left
  // document's body, its tables and the text boxes anchored there, as the
  // DOCX reader takes them. Such a paragraph holds its groups
  // (a run, or the consecutive runs of one hyperlink or of one simple field,
  // which keep their own order) last first; whoever writes its text out
  // takes the runs in LogicalRunOrder.
  bool RunsInVisualOrder() const;
  // The indexes of the runs in their logical order (AIndexes[k] is the
  // k-th run's index): the groups of a paragraph in visual order from the
  // last to the first, else every run in turn. A field whose begin stands
  // before its end (kept in the file's order, as inside a hyperlink) is one
  // group with the runs of the hyperlinks it shares.
  void LogicalRunOrder(std::vector<int32_t>& AIndexes) const;
  // Turns runs that stand in logical order (as a reader takes them from a
  // file) into the visual order LogicalRunOrder undoes: the groups are the
  // same in both orders, so the one rule serves both ways.
  void PutRunsInVisualOrder();
  TQELLogParaType Type_() const override { return alptPara; }
  TQELLogParaItem* Clone(TQELLogParasBase* AParas) const override;
  // Appends to AParas a copy of [ALogPos1, ALogPos2) with this paragraph's properties.
  TQELLogPara* Clone(TQELLogParasBase* AParas, int32_t ALogPos1, int32_t ALogPos2) const override;
  void ClearRows() override { FRows->Clear(); }
  void FormatAll(const TQELCHPX* ACHPX) override;
  void FormatRange(const TQELCHPX* ACHPX, int32_t CP1, int32_t CP2) override;
  void FormatAllUncond(const TQELCHPX* ACHPX) override;
  int32_t EndOfParaPos() const override { return FCharRuns->EndOfParaPos(); }
  void CombineCharRuns() override;
  // Joins the run at AIndex with the one before it where they can be joined
  // (an empty text run there goes), and nothing else: a seam where runs were
  // put in, the runs on each side kept as they are.
  void CombineCharRunsAt(int32_t AIndex);
  // Joins the equal runs from AIndex1 to AIndex2 and the empty text runs
  // at its ends reach over, nothing else; no empty text run stays beside
  // others afterwards (as after a join of the whole paragraph).
  void CombineCharRuns(int32_t AIndex1, int32_t AIndex2);
  // Joins neighbouring text runs of one and the same revision (equal
  // revision data, a file's revision id included, and equal formats): the
  // pieces an edit split a change into and its undo left apart. With
  // AIndex, only the run there and the one before it.
  void CombineRevisionPieces(int32_t AIndex = -1);
  double PixHeight() const override { return FRows->FHeight; }
  double PixWidth() const override { return FRows->FWidth; }

  // ---- Navigation
  TQELLogParaIterator* GetIterator() const { return FIterator; }
  // A paragraph of a body handed to another document takes that document as its owner.
  void SetIterator(TQELLogParaIterator* AIterator) { FIterator = AIterator; }
  TQELLogPara* First() const;
  TQELLogPara* Last() const;
  TQELLogPara* Next();
  TQELLogPara* Prev();
  TQELLogPara* NextRow();
  TQELLogPara* PrevRow();
  TQELLogPara* NextInParas();
  TQELLogPara* PrevInParas();
  // Nearest earlier paragraph of the same container (tables skipped).
  TQELLogPara* Prevpara() const;
  bool NextIsTable() const;
  TQELTableCell* Cell() const;
  // Index of the top-level item holding the paragraph (for a paragraph in a
  // cell: the outermost enclosing table's).
  int32_t RootIndex() const;

  // ---- Runs and text queries
  TQELCharRuns* GetCharRuns() const { return FCharRuns.get(); }
  int32_t Count() const { return FCharRuns->Count(); }
  TQELCharRun* GetItems(int32_t Index) const { return FCharRuns->GetItems(Index); }
  TQELCharRun* CRFirst() const { return FCharRuns->First(); }
  TQELCharRun* CRLast() const { return FCharRuns->Last(); }
  TQELCHPX* LastCHPX() const;
  int32_t Len() const;
  int32_t TextLength() const { return FCharRuns->TextLength(); }
  std::u16string GetText() const;
  // The text read place by place, one character for each place of the
  // paragraph: a note mark's place reads U+0002, whatever its number shows.
  std::u16string PlaceText() const;
  bool Empty() const;
  bool IsZeroLength() const;
  bool HasText() const;
  bool HasPageBreak() const;
  // CR (13) when no run holds CP or CP is at or past the paragraph mark.
  char16_t CharAtPos(int32_t CP) const;
  char16_t GetChar(int32_t P) const;
  TQELCHPX* CHPXAtPos(int32_t CP) const;
  // The run that text typed at CP goes into, nil when none is there yet:
  // an empty text run starting at CP (a format switched on there for the
  // text typed next), else the text-like run on the left at a boundary,
  // else the run holding CP.
  TQELCharRun* TypingRun(int32_t CP) const;
  TQELCharType CharTypeAtPos(int32_t CP) const;

  // ---- Extracts
  std::u16string AsPlainText(int32_t ACharPos1, int32_t ACharPos2) const;
  std::u16string AsPlainTextLeft(int32_t ACharPos) const;
  std::u16string AsPlainTextRight(int32_t ACharPos) const;

  // ---- Editing
  TQELCharRun* MakeInsertionPoint(int32_t ACP, bool AReturnLeftPart);
  // Whether the text before ACP and the text from ACP on lie in runs of
  // their own (true at the paragraph's ends); SplitRunAt makes it so.
  bool RunsMeetAt(int32_t ACP) const;
  void SplitRunAt(int32_t ACP);
  // Types S at ACP into a text-like run (the run on the left at a boundary).
  // The typed text is stored as typed, whatever capitals the run shows.
  void InsertText(const std::u16string& S, int32_t ACP, bool InCRLeft = false);
  void InsertPlainText(int32_t ACharPos, const std::u16string& AText);
  void InsertFileText(int32_t ACharPos, const std::u16string& AText);
  TQELCharRunTab* InsertTab(int32_t ACharPos);
  TQELCharRunBreak* InsertBreak(TQELCharRunBreakType ABreakType, int32_t ACharPos);
  // Takes ACR (owned from now on).
  TQELCharRun* InsertCharRun(int32_t ACP, TQELCharRun* ACR);
  // Moves the runs of ARuns here (ARuns ends empty).
  void InsertCharRuns(int32_t ACP, TQELCharRuns* ARuns);
  TQELCharRun* InsertCharRun(int32_t ACP);
  void AppendPlainText(const TQELCHPX* ACHPX, const std::u16string& AText);
  void AppendPlainText(const std::u16string& AText);
  TQELCharRun* AppendTextUncond(const TQELCHPX* ACHPX, const std::u16string& S);
  void AppendTab(int32_t ACount);
  // AText as plain text, each TAB as a tab run; other control characters
  // (below U+0020) are dropped. Nothing of the text is read as formatting.
  void AppendTextWithTabs(std::u16string_view AText);
  void AppendCharRun(TQELCharRun* ACR);
  void Append(const TQELLogPara* Para);
  // Moves the runs of ARuns here (ARuns ends empty).
  void Append(TQELCharRuns* ARuns);
  void SetPlainText(const std::u16string& S);
  void ClearText();
  void Clear();
  TQELCharRun* SplitAndInsertCR(TQELCharRun* CR, int32_t CP1, int32_t CP2);
  // Deletes [ACharPos1, ACharPos2). With ARevision the change is tracked:
  // text this session inserted goes, text already marked deleted keeps its
  // mark, everything else gets a copy of ARevision.
  void DeleteText(int32_t ACharPos1, int32_t ACharPos2, const TQELRevisionData* ARevision = nullptr);
  void DeleteTextToEnd(int32_t ACharPos);
  void Assign(const TQELLogPara* APara, bool AAssignText);
  void Insert(int32_t ADestCharPos, TQELLogPara* ASrcPara, int32_t ASrcCharPos1, int32_t ASrcCharPos2);

  // ---- Formatting
  void FormatRangeUncond(const TQELCHPX* ACHPX, int32_t ACharPos1, int32_t ACharPos2);
  // Replaces the exceptions of the run holding ACharPos by a copy of ACHPX
  // and combines it with its neighbours; nothing when ACHPX is nil or empty
  // or when no run holds ACharPos.
  void SetFormat(const TQELCHPX* ACHPX, int32_t ACharPos);
  bool FormatWord(const TQELCHPX* ACHPX, int32_t ACharPos);
  void ApplyRevision(const TQELRevisionData* ARevision);
  void ApplyRevision(const TQELRevisionData* ARevision, int32_t ACharPos1, int32_t ACharPos2);
  void UseStyle(TQELCharRun* ACR, const std::u16string& AStyleName);
  void DoInheritCHPX(TQELCharRun* ACR);

  // ---- Properties
  TQELPAPX* GetPAPX() const { return FPAPX.get(); }
  TQELPAPX* AddPAPX();
  TQELSEP* GetSEP() const { return FSEP.get(); }
  // Frees the old section properties; keeps ASEP (owned) when given, else
  // creates new ones over AMasterSEP with type AType.
  TQELSEP* AddSEP(TQELSEP* AMasterSEP, std::unique_ptr<TQELSEP> ASEP, TQELSEPType AType);
  void ClearSEP();
  // Takes AOther's section break when this paragraph has none: it now ends
  // where AOther ended (joined to it, or split off as its end).
  void TakeSectionBreak(TQELLogPara* AOther);
  TQELSEP* FindPrevSEP() const;
  TQELSEP* FindNextSEP() const;
  TQELTabStops* AddTabStops();
  void RemoveTabStops();
  TQELTabStops* GetTabStops() const;
  void GetTabs(double APaperWidth, std::vector<double>& ATabs) const;
  // The tab stop of a tab starting AWidth pixels right of the left indent;
  // APixelPos receives its pixel position.
  const TQELTabStop* MapTab(double AWidth, double& APixelPos, bool AIsFirstTabAndFirstRow);
  // The same for the tab run ATab in a row ARowWidth pixels wide between
  // the indents: a positional tab goes to its own place (a scratch stop
  // with its alignment and leader; where the text already stands past
  // that place, on from there as a left stop), any other as above.
  const TQELTabStop* MapTab(const TQELCharRunTab* ATab, double ARowWidth, double AWidth, double& APixelPos,
                            bool AIsFirstTabAndFirstRow);
  // The stops the paragraph's tabs can reach, by position: its style's
  // (with those of the styles it is based on) and its own, a clear stop
  // taking away the inherited stop at its position.
  void CollectTabStops(std::vector<const TQELTabStop*>& AStops) const;
  // The left indent (points) the paragraph's text and so its tab positions
  // are measured from: its own, else its list level's, else its style's.
  double TabIndentLeft() const;
  void SetupParaData(TQELParaData* AParaData) const;
  // Takes AGraphic (owned by the paragraph's graphic list).
  TQELGraphicObj* AddGraphic(std::unique_ptr<TQELGraphicObj> AGraphic);
  std::unique_ptr<TQELGraphicObj> SnatchGraphic(TQELGraphicObj* AGraphic);
  TQELGraphicObjList* GetGraphics() const { return FGraphics.get(); }
  TQELParaFrame* AddFrame();
  TQELParaFrame* GetFrame() const { return FFrame.get(); }
  TQELPhyRows* GetRows() const { return FRows.get(); }

  // ---- Words and character classes
  bool FindNextWord(int32_t& CP) const;
  bool FindPrevWord(int32_t& CP) const;
  bool WordAtPos(int32_t CP, int32_t& CP1, int32_t& CP2) const;
  bool WordAtPos(int32_t CP, int32_t& P1, int32_t& P2, TQELCharRun*& CR1, TQELCharRun*& CR2) const;
  bool FindFirstCharOfCharType(TQELCharType ACharType, int32_t& ACharPos) const;
  bool FindLastCharOfCharType(TQELCharType ACharType, int32_t& ACharPos) const;

  // Every text change tells a running search to refresh its source text.
  void InvalidateFind();
  std::unique_ptr<TQELLogParaFindDataBase> FFind;

  std::u16string FNumbText;
  std::u16string FName;
  bool FPilcrow = false;

 private:
  // The runs' groups (see RunsInVisualOrder) last first, each in its own
  // order, and the two marks of a range within the paragraph in their
  // order: AIndexes[k] is the index of the run that goes k-th.
  void ReversedRunGroups(std::vector<int32_t>& AIndexes) const;

 protected:
  void FireDirty();
  TQELRootData* Root() const;
  // Rows pointing at runs no longer in the paragraph forget them.
  void ForgetRemovedRuns();
  // Joins the run after AIndex into the one at AIndex when they are pieces
  // of one change; whether it did.
  bool JoinRevisionPiece(int32_t AIndex);
  // Whether the run at AIndex is a text run without text.
  bool IsEmptyTextRun(int32_t AIndex) const;
  // The runs around the seam before the run at AIndex, empty text runs on
  // each side included.
  void SeamRange(int32_t AIndex, int32_t& ALo, int32_t& AHi) const;
  // Runs appended from AIndex on: joined where they meet the runs before
  // (no change and no atom joins), nowhere else.
  void CombineSeam(int32_t AIndex);
  // Takes away the empty text runs from AFrom on beside other runs (of a
  // paragraph of only empty runs, or when AKeepLast, all but the last run).
  void DropEmptyTextRuns(int32_t AFrom, bool AKeepLast);

  TQELLogParaIterator* FIterator;
  std::unique_ptr<TQELCharRuns> FCharRuns;
  std::unique_ptr<TQELPAPX> FPAPX;
  std::unique_ptr<TQELSEP> FSEP;
  std::unique_ptr<TQELPhyRows> FRows;
  std::unique_ptr<TQELGraphicObjList> FGraphics;
  std::unique_ptr<TQELParaFrame> FFrame;
};

// The marks without a place (a field's characters, a bookmark's or a
// comment's ends) standing at the two ends of a deletion, sorted: while
// one of these lives, TQELLogPara::DeleteText takes the marks of Take that
// stand next to its range along and leaves those of Keep where they stand,
// tracked or not. DeleteKeepingEndMarks fills one.
class TQELDeletionEndMarks {
 public:
  TQELDeletionEndMarks();
  ~TQELDeletionEndMarks();
  TQELDeletionEndMarks(const TQELDeletionEndMarks&) = delete;
  TQELDeletionEndMarks& operator=(const TQELDeletionEndMarks&) = delete;
  static const TQELDeletionEndMarks* Current();
  std::unordered_set<const TQELCharRun*> Take, Keep;

 private:
  const TQELDeletionEndMarks* FOuter;
};
