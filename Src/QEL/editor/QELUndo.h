// The undo recorder of the editor engine: a flat, chronological list of
// small records. Every record carries the command that made it and a group
// number; all records of one editor command share a group, and Undo replays
// the newest group from the newest record to the oldest, dropping each
// after replaying it. There is no redo and no size limit.
//
// Records name paragraphs by their full path from the body of the document
// they were made in (table, row and cell at each nesting level, then the
// index in the paragraph's own list), and they belong to that document: a
// replay always acts on the record's own document, never on another one. A
// path that no longer resolves raises "Para item is not para" (or "Para
// item is not table") and touches no other paragraph. Character positions
// are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Lists.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELSEP.h"

class TQELCharRun;
class TQELCharRunLinked;
class TQELLogDocEditor;
class TQELLogPara;
class TQELLogParaItem;
class TQELLogParas;
class TQELLogPos;
class TQELLogSelection;
class TQELTableCell;
class TQELTableCellProps;
class TQELTAPX;

enum TQELUndoDataType : uint8_t {
  audtNone = 0,
  audtFocusDoc = 1,
  audtCommand = 2,
  audtDocProp = 3,
  audtDocPropSel = 4,
  audtChar = 5,
  audtText = 6,
  audtParas = 7,
  audtCharRun = 8,
  audtLogPos = 9,
  audtLogPosTable = 10,
  audtSelection = 11,
  audtDelete = 12,
  audtCell = 13,
  audtNote = 14,
  audtGraphic = 15,
  audtMarks = 16,
  audtLists = 17,
  audtNoteLinks = 18
};

// Where a paragraph (or table item) stands in its document: the cell at
// each nesting level, outermost first, then its index in its own list.
struct TQELParaPath {
  struct TCellStep {
    int32_t Table = 0;  // index of the table item in its container
    int32_t Row = 0;
    int32_t Cell = 0;
    bool operator==(const TCellStep&) const = default;
  };
  std::vector<TCellStep> Cells;
  int32_t Index = 0;

  bool operator==(const TQELParaPath&) const = default;
  // The path of AItem (an item of a document body or of a cell in it).
  static TQELParaPath Of(const TQELLogParaItem* AItem);
  // The container the path leads to in ADoc's body; raises "Para item is
  // not table" when a step names no table or a missing row or cell.
  TQELLogParas* Container(TQELLogDocEditor* ADoc) const;
  // The paragraph; raises "Para item is not para" when Index names a table
  // or no item.
  TQELLogPara* Para(TQELLogDocEditor* ADoc) const;
};

// A plain command record; the base of every record.
class TQELUndoData : public TObject {
 public:
  TQELUndoData(TQELCommand ACmd, int32_t AGroup) : FCmd(ACmd), FGroup(AGroup) {}
  virtual TQELUndoDataType Type_() const { return audtCommand; }

  TQELCommand FCmd;
  int32_t FGroup;
  TQELLogDocEditor* FDoc = nullptr;  // not owned: the document it was made in
};

// The target document changed to FDoc.
class TQELUndoDataFocusDoc : public TQELUndoData {
 public:
  TQELUndoDataFocusDoc(int32_t AGroup, TQELLogDocEditor* ADoc) : TQELUndoData(zocNone, AGroup) { FDoc = ADoc; }
  TQELUndoDataType Type_() const override { return audtFocusDoc; }
};

// The old value of one paragraph property of paragraph FIndex.
class TQELUndoDataDocProp : public TQELUndoData {
 public:
  TQELUndoDataDocProp(TQELCommand ACmd, int32_t AGroup, const TQELParaPath& APath)
      : TQELUndoData(ACmd, AGroup), FIndex(APath.Index), FPath(APath) {}
  TQELUndoDataType Type_() const override { return audtDocProp; }
  TQELPropItem* GetProp() { return &FProp; }

  int32_t FIndex;
  TQELParaPath FPath;
  TQELPropItem FProp;
  // All the paragraph's own properties as they were (FWhole; a nil set:
  // none), for commands that change more than one property: the replay
  // puts them back instead of FProp.
  bool FWhole = false;
  std::unique_ptr<TQELPAPX> FFormerPAPX;
  // With FSetsBreak the section break the paragraph ended (none: nil)
  // comes back too, for a paragraph that an edit joined to another.
  bool FSetsBreak = false;
  std::unique_ptr<TQELSEP> FFormerSEP;
};

// The old value of one character property over FCharPos1..FCharPos2.
class TQELUndoDataDocPropSel : public TQELUndoDataDocProp {
 public:
  TQELUndoDataDocPropSel(TQELCommand ACmd, int32_t AGroup, const TQELParaPath& APath, int32_t ACharPos1,
                         int32_t ACharPos2)
      : TQELUndoDataDocProp(ACmd, AGroup, APath), FCharPos1(ACharPos1), FCharPos2(ACharPos2) {}
  TQELUndoDataType Type_() const override { return audtDocPropSel; }

  int32_t FCharPos1, FCharPos2;
  // The own character set of every run of the paragraph as it was, in
  // order (a nil set: none; an empty run, a format waiting for typing, has
  // length 0, and so has a mark that takes no place: a field's character,
  // a bookmark's or comment's end), tracked format changes included: the
  // replay gives every run exactly its set again. Empty for records that
  // only know the property's old value.
  struct TFormerSet {
    int32_t Len = 0;
    bool Mark = false;  // a mark without a place, not an empty text run
    std::unique_ptr<TQELCHPX> CHPX;
  };
  std::vector<TFormerSet> FFormer;
};

class TQELUndoDataChar : public TQELUndoData {
 public:
  TQELUndoDataChar(TQELCommand ACmd, int32_t AGroup, char16_t AChar) : TQELUndoData(ACmd, AGroup), FChar(AChar) {}
  TQELUndoDataType Type_() const override { return audtChar; }
  char16_t FChar;
};

class TQELUndoDataText : public TQELUndoData {
 public:
  TQELUndoDataText(TQELCommand ACmd, int32_t AGroup, std::u16string AText)
      : TQELUndoData(ACmd, AGroup), FText(std::move(AText)) {}
  TQELUndoDataType Type_() const override { return audtText; }
  std::u16string FText;
};

// Removed paragraphs (owned).
class TQELUndoDataParas : public TQELUndoData {
 public:
  TQELUndoDataParas(TQELCommand ACmd, int32_t AGroup, std::unique_ptr<TQELLogParas> AParas);
  ~TQELUndoDataParas() override;
  TQELUndoDataType Type_() const override { return audtParas; }
  // Every run of every stored paragraph leaves its paragraph; the runs are handed back.
  std::vector<std::unique_ptr<TQELCharRun>> DetachRuns();

  std::unique_ptr<TQELLogParas> FParas;
  // The stored items end with a table that an item followed in the
  // document, and the deletion left that item: the replay keeps it.
  bool FItemAfterTable = false;
  // Whether the first stored text was one run with the text before it, and
  // the last with the text after it; where not, the replay keeps them
  // apart, though of one format.
  bool FJoinsBefore = true;
  bool FJoinsAfter = true;
};

// A paste: the paragraph it landed in as it was (FParas holds it), and
// the FCount items from FPath on that stand in its place, the pasted ones
// and the paragraph's halves. The replay puts the paragraph back, the
// caret at FCharPos, where the paste began. A paste taken for a move also
// keeps the moved-from paragraphs so (FParas holds them all).
class TQELUndoDataPaste : public TQELUndoDataParas {
 public:
  TQELUndoDataPaste(int32_t AGroup, std::unique_ptr<TQELLogParas> AFormer, const TQELParaPath& APath, int32_t ACount,
                    int32_t ACharPos);

  TQELParaPath FPath;
  int32_t FCount;
  int32_t FCharPos;
};

// One removed run (owned while set); it has no parent list.
class TQELUndoDataCharRun : public TQELUndoData {
 public:
  TQELUndoDataCharRun(TQELCommand ACmd, int32_t AGroup, std::unique_ptr<TQELCharRun> ACR);
  ~TQELUndoDataCharRun() override;
  TQELUndoDataType Type_() const override { return audtCharRun; }

  std::unique_ptr<TQELCharRun> FCharRun;
  // Whether the run was one with the text before it, and with the text
  // after it: the replay joins it only there.
  bool FJoinsBefore = true;
  bool FJoinsAfter = true;
};

// Where the caret stood.
class TQELUndoDataLogPos : public TQELUndoData {
 public:
  TQELUndoDataLogPos(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos);
  TQELUndoDataType Type_() const override { return audtLogPos; }
  // Same character position and same paragraph path.
  virtual bool Equal(const TQELLogPos* ALogPos) const;

  int32_t FCharPos = 1;
  int32_t FParaIndex = 0;
  TQELParaPath FPath;
};

// Where the caret stood inside a table cell; the innermost cell's indexes
// are kept besides the path.
class TQELUndoDataLogPosTable : public TQELUndoDataLogPos {
 public:
  TQELUndoDataLogPosTable(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos);
  TQELUndoDataType Type_() const override { return audtLogPosTable; }
  bool Equal(const TQELLogPos* ALogPos) const override;

  int32_t FTableIndex = 0, FRowIndex = 0, FCellIndex = 0;
};

// A range of the document, from (FParaIndex1, FCharPos1) to (FParaIndex2, FCharPos2).
class TQELUndoDataDelete : public TQELUndoData {
 public:
  TQELUndoDataDelete(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos1, const TQELLogPos* ALogPos2);
  TQELUndoDataType Type_() const override { return audtDelete; }

  int32_t FCharPos1 = 1, FParaIndex1 = 0, FCharPos2 = 1, FParaIndex2 = 0;
  TQELParaPath FPath1, FPath2;
};

// A selection that stood; its first and last positions.
class TQELUndoDataSelection : public TQELUndoDataDelete {
 public:
  TQELUndoDataSelection(TQELCommand ACmd, int32_t AGroup, const TQELLogSelection* ASelection);
  TQELUndoDataType Type_() const override { return audtSelection; }
};

// How a table went in: between items, followed by a paragraph added for
// it (it would have ended its container), or into a paragraph that was
// split for it.
enum TQELTableInsertMode : uint8_t { atimBetween = 0, atimParaAdded, atimSplitPara };

// A table command ran in FCell (or a table was inserted, FCell its first cell); the cell is named by the path of its
// first paragraph, so a replay never follows a freed cell.
class TQELUndoDataCell : public TQELUndoData {
 public:
  TQELUndoDataCell(TQELCommand ACmd, int32_t AGroup, TQELTableCell* ACell);
  TQELUndoDataType Type_() const override { return audtCell; }
  // The cell in ADoc by its path, whatever the cell starts with now (a
  // paste may have put a table first in it); raises "Para item is not
  // table" when the path names no cell.
  TQELTableCell* CellIn(TQELLogDocEditor* ADoc) const;

  TQELTableCell* FCell;  // not owned; not followed by the replay
  TQELParaPath FCellPath;
  // For an inserted table (FCell its first cell): what the insertion did
  // to the paragraph at the caret.
  TQELTableInsertMode FMode = atimBetween;
};

// The formats of the table FCell lies in as they were: the table's own
// set and every cell's borders, shading, margins and width, row by row.
// Its replay gives them back (a command that changes formats may reach
// past the cells it was given: the borders of the neighbours).
class TQELUndoDataTableFormats : public TQELUndoDataCell {
 public:
  TQELUndoDataTableFormats(TQELCommand ACmd, int32_t AGroup, TQELTableCell* ACell);
  ~TQELUndoDataTableFormats() override;

  std::unique_ptr<TQELTAPX> FTAPX;  // nil: the table had no set
  std::vector<std::vector<std::unique_ptr<TQELTableCellProps>>> FCellProps;
};

// A floating object (a picture, a text box) a command added to the
// paragraph at FPath, FIndex in its list of objects; the replay takes it
// out again.
class TQELUndoDataGraphic : public TQELUndoData {
 public:
  TQELUndoDataGraphic(TQELCommand ACmd, int32_t AGroup, const TQELParaPath& APath, int32_t AIndex)
      : TQELUndoData(ACmd, AGroup), FPath(APath), FIndex(AIndex) {}
  TQELUndoDataType Type_() const override { return audtGraphic; }

  TQELParaPath FPath;
  int32_t FIndex;
};

// Return split the paragraph at FPath in two (the halves stand at FPath
// and the item after it); the replay joins them again, wherever the
// caret stood after the split.
class TQELUndoDataNewPara : public TQELUndoData {
 public:
  TQELUndoDataNewPara(int32_t AGroup, const TQELParaPath& APath)
      : TQELUndoData(zocControlNewPara, AGroup), FPath(APath) {}

  TQELParaPath FPath;
  // Whether the text on both sides of the split was one run: its replay
  // joins the halves into one run again, or keeps them two.
  bool FJoins = true;
};

// A note a command added, FIndex in its list of footnotes (or endnotes,
// FEndnote); its replay takes the note and its paragraph out of the notes
// again (its mark goes with the record of what the command added).
class TQELUndoDataNote : public TQELUndoData {
 public:
  TQELUndoDataNote(TQELCommand ACmd, int32_t AGroup, int32_t AIndex, bool AEndnote)
      : TQELUndoData(ACmd, AGroup), FIndex(AIndex), FEndnote(AEndnote) {}
  TQELUndoDataType Type_() const override { return audtNote; }

  int32_t FIndex;
  bool FEndnote;
};

// The marks of fields, comments, bookmarks and permissions in the
// paragraphs a deletion takes text from, and the whole chains they belong
// to, as they stood before it. The replay comes after the text is back:
// every mark missing from a paragraph is made again at its place, and each
// chain is linked again in its order, its field with the mark that held it.
class TQELUndoDataMarks : public TQELUndoData {
 public:
  struct TMark {
    TQELCharRunLinkedType Kind = acrltBookmark;
    int32_t CharPos = 1;
    int32_t Chain = -1;  // index into FChains; -1: a chain not kept
    std::unique_ptr<TQELCHPX> CHPX;
    bool ReadOnly = false;
  };
  struct TPara {
    TQELParaPath Path;
    std::vector<TMark> Marks;  // every mark of the paragraph, in order
  };
  struct TChain {
    std::vector<std::pair<int32_t, int32_t>> Members;  // (paragraph, mark) in chain order
    int32_t Holder = 0;                                  // the member holding the field
    int32_t RangeFirst = -1, RangeLast = -1;             // the members the field's range runs between
    const TObject* Field = nullptr;                      // compared only, never followed
    // Keeps the field alive while every mark of the chain is gone from
    // the text; dropped once the command is over when a mark stayed.
    std::unique_ptr<TQELCharRunLinked> Keeper;
  };
  TQELUndoDataMarks(TQELCommand ACmd, int32_t AGroup);
  ~TQELUndoDataMarks() override;
  TQELUndoDataType Type_() const override { return audtMarks; }

  std::vector<TPara> FParas;
  std::vector<TChain> FChains;
  bool FSettled = false;
};

// The number of list definitions and of styles before a command added
// some: its replay, the last of the command's, drops the styles, then the
// lists added that nothing uses.
class TQELUndoDataLists : public TQELUndoData {
 public:
  TQELUndoDataLists(int32_t AGroup, int32_t ACount, int32_t AStyleCount)
      : TQELUndoData(zocNone, AGroup), FCount(ACount), FStyleCount(AStyleCount) {}
  TQELUndoDataType Type_() const override { return audtLists; }
  int32_t FCount;
  int32_t FStyleCount;
};

// The paragraph each note's text began at (its mark's, or the one a note
// whose mark was deleted kept) in the footnotes and the endnotes, by path
// in their texts. Taken before a command that changed those texts; its
// replay, the last of the command's, gives every note that paragraph
// again: a note whose mark is gone has nothing else to find its text by
// once undo has put its paragraphs back.
class TQELUndoDataNoteLinks : public TQELUndoData {
 public:
  struct TNotes {
    bool Endnote = false;
    // One per note, in the list's order; none: the note had no paragraph.
    std::vector<std::optional<TQELParaPath>> Paras;
  };
  TQELUndoDataNoteLinks(int32_t AGroup, std::vector<TNotes> ANotes)
      : TQELUndoData(zocNone, AGroup), FNotes(std::move(ANotes)) {}
  TQELUndoDataType Type_() const override { return audtNoteLinks; }
  std::vector<TNotes> FNotes;
};

class TQELUndoDataList : public TObjectList<TQELUndoData> {
 public:
  TQELUndoDataList() : TObjectList<TQELUndoData>(true) {}
  using TObjectList<TQELUndoData>::Add;
  TQELUndoData* Last() const { return Count() ? GetItems(Count() - 1) : nullptr; }
};

class TQELUndo : public TObject {
 public:
  TQELUndo();
  ~TQELUndo() override;
  TQELUndo(const TQELUndo&) = delete;
  TQELUndo& operator=(const TQELUndo&) = delete;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  // True while no replay suppresses recording; writing true increments the
  // suppression counter, false decrements it (writes nest).
  bool GetRecordUndo() const { return FRecordUndo == 0; }
  void SetRecordUndo(bool AValue) { AValue ? ++FRecordUndo : --FRecordUndo; }

  void Clear();
  bool Empty() const { return FUndoData->Count() == 0; }
  void BeginUndo() {}
  void EndUndo();
  // The open group changed content of the target document: a caret record
  // of where the command left ACaret closes it, so that its replay starts
  // there whatever moves came after it unrecorded (a click, a page move).
  // Its command is zocMoveCurrent.
  void NoteCaretAfter(const TQELLogPos* ACaret);
  bool ShallAdd() const { return FEnabled && FRecordUndo == 0; }

  void Add(TQELLogDocEditor* AFocusDoc);
  // Character- and paragraph-format commands capture the old values of
  // the last caret or selection range (zocFormatCHPX, a whole character
  // set, as the character commands; zocFormat, any change of formats, every
  // paragraph's own properties and character sets); any other command is a
  // plain record.
  void Add(TQELCommand ACmd);
  void Add(TQELCommand ACmd, char16_t AChar);
  void Add(TQELCommand ACmd, const std::u16string& AText);
  // A deleted run; AJoinsBefore/AJoinsAfter say whether it was one run with
  // the text before/after it.
  void Add(TQELCommand ACmd, std::unique_ptr<TQELCharRun> ACR, bool AJoinsBefore = true, bool AJoinsAfter = true);
  // A caret record, unless the newest record already names that place
  // (and is not the record closing an earlier command, see NoteCaretAfter).
  void Add(TQELCommand ACmd, const TQELLogPos* ALogPos);
  void Add(TQELCommand ACmd, const TQELLogSelection* ASelection);
  void Add(TQELCommand ACmd, const TQELLogPos* ALogPos1, const TQELLogPos* ALogPos2);
  void Add(TQELCommand ACmd, std::unique_ptr<TQELLogParas> AParas);
  // A paste at ACharPos that put ACount items, from AFirst on, in place of
  // the paragraph AFormer holds as it was. The caret records the paste
  // made after its last change of content name places in what it pasted:
  // they go.
  void AddPaste(const TQELLogParaItem* AFirst, int32_t ACount, int32_t ACharPos,
                std::unique_ptr<TQELLogParas> AFormer);
  void Add(TQELCommand ACmd, TQELTableCell* ACell);
  // An inserted table, named by its first cell; its replay takes the
  // table out again and mends what the insertion did at the caret.
  void AddTableInsert(TQELTableCell* AFirstCell, TQELTableInsertMode AMode);
  // The marks of fields, comments, bookmarks and permissions in the
  // paragraphs of ASel's range, with their chains, before a deletion
  // there: see TQELUndoDataMarks. Recorded before the removed text, so
  // that its replay comes after the text is back. Whether it recorded any.
  bool AddMarks(TQELCommand ACmd, const TQELLogSelection* ASel);
  // The marks of the paragraphs a paste in ADoc lands in (the selection
  // it replaces, or the caret's paragraph), recorded before the paste.
  bool AddPasteMarks(TQELLogDocEditor* ADoc);
  // Takes out of ACopy, a copy of deleted text recorded with a marks
  // record, the stand-ins a copy has for marks (bookmark marks without
  // their bookmark, empty runs): the marks record makes the real ones.
  static void DropMarkCopies(TQELLogParas* ACopy);
  // Return split the paragraph whose path was APath before it: see
  // TQELUndoDataNewPara.
  void AddNewPara(const TQELParaPath& APath, bool AJoins = true);
  // The command whose records begin at index AFrom added list definitions
  // or styles to ADoc's document, which had ACount lists and AStyleCount
  // styles before it: a record that its undo drops those nothing uses,
  // put first of the command's records (in the group of the record at
  // AFrom, a command that ran others in its course closing a group with
  // each). False when the command left no record to put it before.
  // Records nothing while recording is off.
  bool AddListsBefore(TQELLogDocEditor* ADoc, int32_t AFrom, int32_t ACount, int32_t AStyleCount);
  // The paragraph each note of ADoc's footnotes and endnotes begins at,
  // for AddNoteLinksBefore.
  static std::vector<TQELUndoDataNoteLinks::TNotes> NoteLinks(TQELLogDocEditor* ADoc);
  // The command whose records begin at index AFrom changed the text of
  // ADoc's notes, whose notes began at ALinks before it: a record that its
  // undo gives them those paragraphs again, put first of the command's
  // records (see AddListsBefore).
  bool AddNoteLinksBefore(TQELLogDocEditor* ADoc, int32_t AFrom, std::vector<TQELUndoDataNoteLinks::TNotes> ALinks);
  // A note added to ADoc's footnotes (or endnotes, AEndnote) at AIndex.
  void AddNote(TQELLogDocEditor* ADoc, int32_t AIndex, bool AEndnote);
  // The floating object AIndex of APara's objects, added by a command.
  void AddGraphic(TQELCommand ACmd, const TQELLogPara* APara, int32_t AIndex);
  // A paragraph-property record for APara; its item, or nil while nothing
  // is recorded.
  TQELPropItem* Add(TQELCommand ACmd, const TQELLogPara* APara);
  // A record of all of APara's own properties as they are now.
  // ABreak: the section break the paragraph ends is recorded as well.
  void AddParaProps(TQELCommand ACmd, const TQELLogPara* APara, bool ABreak = false);
  TQELPropItem* Add(TQELCommand ACmd, const TQELLogPara* APara, int32_t ACP1, int32_t ACP2);

  TQELUndoDataType PeekUndo() const;
  int32_t PeekGroup() const;
  TQELCommand PeekCommand() const;
  TQELUndoDataFocusDoc* AsFocusDoc() const { return dynamic_cast<TQELUndoDataFocusDoc*>(FUndoData->Last()); }
  TQELUndoData* AsCmd() const { return FUndoData->Last(); }
  TQELUndoDataDocProp* AsDocProp() const { return dynamic_cast<TQELUndoDataDocProp*>(FUndoData->Last()); }
  TQELUndoDataDocPropSel* AsDocPropSel() const { return dynamic_cast<TQELUndoDataDocPropSel*>(FUndoData->Last()); }
  TQELUndoDataChar* AsChar() const { return dynamic_cast<TQELUndoDataChar*>(FUndoData->Last()); }
  TQELUndoDataText* AsText() const { return dynamic_cast<TQELUndoDataText*>(FUndoData->Last()); }
  TQELUndoDataCharRun* AsCharRun() const { return dynamic_cast<TQELUndoDataCharRun*>(FUndoData->Last()); }
  TQELUndoDataParas* AsParas() const { return dynamic_cast<TQELUndoDataParas*>(FUndoData->Last()); }
  TQELUndoDataLogPos* AsLogPos() const { return dynamic_cast<TQELUndoDataLogPos*>(FUndoData->Last()); }
  TQELUndoDataLogPosTable* AsLogPosTable() const { return dynamic_cast<TQELUndoDataLogPosTable*>(FUndoData->Last()); }
  TQELUndoDataSelection* AsSelection() const { return dynamic_cast<TQELUndoDataSelection*>(FUndoData->Last()); }
  TQELUndoDataDelete* AsDelete() const { return dynamic_cast<TQELUndoDataDelete*>(FUndoData->Last()); }
  TQELUndoDataCell* AsCell() const { return dynamic_cast<TQELUndoDataCell*>(FUndoData->Last()); }
  void DeleteLast();
  // Whether a record from index AFrom on changed the content of ADoc.
  bool ChangedFrom(int32_t AFrom, const TQELLogDocEditor* ADoc) const;
  // Drops the records from index AFrom on (what a command that changed
  // nothing recorded).
  void DeleteFrom(int32_t AFrom);
  // Drops the caret records from index AFrom on (the caret moves a command
  // makes into content its own undo takes away again).
  void DeleteCaretRecordsFrom(int32_t AFrom);

  // From the newest record back, the first caret or selection record: a
  // caret record gives its position twice, a selection its two ends; none
  // gives 1 and 1 (paragraph indexes 0 and 0, an empty selection).
  void GetCharPos(int32_t& ACP1, int32_t& ACP2) const;
  void GetParas(int32_t& AIndex1, int32_t& AIndex2) const;
  void GetSelection(TQELLogSelection* ASelection) const;

  // Replays the newest group. Records of a document the engine no longer
  // knows (see FDocAlive) are dropped unreplayed.
  void Undo();
  void UndoCHP(TQELUndoDataDocPropSel* AUndo);
  void UndoPAP(TQELUndoDataDocProp* AUndo);
  void UndoTableInsert(TQELUndoDataCell* AUndo);
  void UndoPaste(TQELUndoDataPaste* AUndo);
  void UndoNote(TQELUndoDataNote* AUndo);
  // The notes' marks as they now stand name their notes' paragraphs.
  void RelinkNotes(TQELLogDocEditor* ADoc);
  void UndoTableFormats(TQELUndoDataTableFormats* AUndo);
  void UndoGraphic(TQELUndoDataGraphic* AUndo);
  void UndoMarks(TQELUndoDataMarks* AUndo);
  void UndoNoteLinks(TQELUndoDataNoteLinks* AUndo);
  // A cell a tracked deletion left its text in, marked, emptied again
  // before its text comes back.
  void UndoEmptyCell(TQELUndoDataCell* AUndo);
  // The row Tab added at a table's end (FCell in it) taken away again.
  void UndoRowAdded(TQELUndoDataCell* AUndo);
  // Return's split closed again: the caret's paragraph joins the one
  // before it, the caret at the join.
  void UndoNewPara(TQELLogDocEditor* ADoc);
  // The two halves of a split named by their place joined again, the
  // caret at the join.
  void UndoSplit(TQELUndoDataNewPara* AUndo);
  // The empty paragraph Return put before a table that opened its
  // container (APara: the first cell's first paragraph) taken away again.
  void UndoParaBeforeTable(TQELLogDocEditor* ADoc, TQELLogPara* APara);

  TQELUndoDataList* GetUndoData() const { return FUndoData.get(); }
  // Counts the records that change content (all but caret and selection
  // records) as they are added, and every record an Undo replays: a
  // command that leaves it as it was changed nothing it could undo.
  int64_t GetChangeStamp() const { return FChangeStamp; }
  // Counts the times the history was cleared (a command that keeps no
  // record ends it).
  int64_t GetClearStamp() const { return FClearStamp; }
  TQELLogDocEditor* GetFocusDoc() const { return FFocusDoc; }
  int32_t GetGroupCount() const { return FGroupCount; }

  // Answers whether a document is still alive (the engine's main document
  // or one of its sub-documents); without it every document is.
  std::function<bool(const TQELLogDocEditor*)> FDocAlive;
  // Calls its argument with every document of the engine (the main one and
  // its sub-documents); without it only a record's own document is known.
  std::function<void(const std::function<void(TQELLogDocEditor*)>&)> FForEachDoc;

 private:
  TQELUndoData* Append(std::unique_ptr<TQELUndoData> AUndo);
  // Records of the type change content (caret, selection and focus records do not).
  static bool ChangesContent(TQELUndoDataType AType);
  // The newest caret or selection record; nil.
  const TQELUndoData* FindRange() const;
  // The paragraphs of the newest range in reading order, into and out of
  // table cells; none when it no longer resolves.
  std::vector<TQELLogPara*> RangeParas() const;
  void AddCHP(TQELCommand ACmd);
  // One record of every run's own set of APara, whatever part of it the
  // command formats.
  void AddCHPPara(TQELCommand ACmd, const TQELLogPara* APara);
  void AddPAP(TQELCommand ACmd);
  // Acts on the newest record; false when the replay ends after it.
  bool ReplayLast();
  // The marks records of the open group let go of the fields whose chains
  // kept a mark in the text.
  void SettleMarks();
  // Runs ADelete, a replay's deletion over AParas, the fields of the
  // chains it takes every mark of kept (FReplayKeepers) for the records
  // that put the marks back.
  void KeepFieldsOver(const std::vector<TQELLogPara*>& AParas, const std::function<void()>& ADelete);

  std::vector<std::unique_ptr<TQELCharRunLinked>> FReplayKeepers;

  std::unique_ptr<TQELUndoDataList> FUndoData;
  int32_t FGroupCount = 0;
  int64_t FChangeStamp = 0;
  int64_t FClearStamp = 0;
  bool FEnabled = false;
  int32_t FRecordUndo = 0;
  TQELLogDocEditor* FFocusDoc = nullptr;  // not owned
};
