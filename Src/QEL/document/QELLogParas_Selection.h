// Selections: a range of the document between two logical positions
// (TQELLogSelection) and an owning list of such ranges with one optionally
// selected floating graphic (TQELLogSelections). Every editing command that
// works on the selection (format, delete, replace text, copy, lists,
// bookmarks, hyperlinks, merging cells) goes through these operations.
// Part of the paragraph-container unit: include QELLogParas.h.
#pragma once

#include "QEL/document/QELLogParas.h"

class TQELLogSelections;

enum TQELSelectionMode : uint8_t { zosmText = 0, zosmCells, zosmRows };

enum TQELLogSelectionHit : uint8_t {
  alshBothLess = 0,
  alshBothGreater,
  alshFirst,
  alshLast,
  alshFirstAndLast,
  alshFirstLessLastGreater
};

// Called for each run of a walk; leave AContinue False to stop.
using TQELCharRunIterEvent = std::function<void(TQELCharRun* ACharRun, bool& AContinue)>;

// A range [FFirst, FLast) of the document. Valid when both ends are valid
// positions and FFirst lies at or before FLast; the ends may lie in
// different containers (a top-level paragraph and a cell, two cells).
// Nothing keeps a selection valid when the text under it changes.
class TQELLogSelection : public TObject {
 public:
  // AParent (may be nil) is the list the selection belongs to; not owned.
  explicit TQELLogSelection(TQELLogSelections* AParent = nullptr);
  ~TQELLogSelection() override;
  TQELLogSelection(const TQELLogSelection&) = delete;
  TQELLogSelection& operator=(const TQELLogSelection&) = delete;

  void Clear();
  bool Assigned() const;
  bool Valid() const;
  void Assign(const TQELLogSelection* ASelection);
  // Both ends at character 1 of APara.
  void Assign(TQELLogPara* APara);
  // From character 1 of the container's first paragraph to character 1 of its last.
  void Assign(TQELLogParas* AParas);
  // The range of the bookmark's marks; a point bookmark gives an empty range.
  void Assign(TQELBookmark* ABookmark);
  // Only when FFirst is valid: both ends to the start (end) of its container.
  void SetToBeginningOfDoc();
  void SetToEndOfDoc();

  bool SamePara() const;
  bool IsEmpty() const;
  bool IsEntirePara() const;
  bool IsEntireParas() const;
  bool IsEntireCell() const;
  bool IsCells() const;
  bool HasPara() const;
  // Valid and the plain text, trimmed of white space, is not empty.
  bool IsText() const;
  TQELSelectionMode SelectionMode() const;
  // FLast.FCharPos - FFirst.FCharPos when both ends are valid (also across
  // paragraphs), else 0.
  int32_t Len() const;

  // FFirst <= APos <= FLast.
  bool Hit(const TQELLogPos* APos) const;
  // Raises "Invalid para type" for a table, "Invalid char pos" below 1.
  // With ACmpEqual the bounds count, else APos must lie strictly inside.
  bool Hit(TQELLogParaItem* APara, int32_t ACharPos, bool ACmpEqual) const;
  // Where ASelection lies against this selection.
  TQELLogSelectionHit Hit(const TQELLogSelection* ASelection) const;

  // Paragraphs joined by CR LF; a range ending at the end of its last
  // paragraph keeps that paragraph's text. Empty for an invalid selection.
  std::u16string GetPlainText() const;
  // The run at FFirst and the run just before FLast; whether valid.
  bool CharRuns(TQELCharRun*& ACharRun1, TQELCharRun*& ACharRun2) const;
  // The revision of the one run the selection covers exactly, else nil.
  TQELRevisionData* IsRevision() const;
  // Each run from FFirst to FLast, across paragraphs; the last flag value.
  bool IterateCharRuns(const TQELCharRunIterEvent& AProc);

  // Replaces the selected text by AText in the character format of the
  // start; the selection then covers the new text. Sibling selections of
  // the same list that follow in the paragraph are shifted. Both ends must
  // lie in one container (else nothing happens).
  void SetPlainText(const std::u16string& AText);
  // Deletes the selected text (marked instead with ARevision) and clears
  // the selection. Two cells of one table are emptied unless protection is
  // enforced; a range that spans tables takes them whole (SpansTables).
  void Delete(const TQELRevisionData* ARevision);
  // Makes the selected text paragraphs of their own (both ends in one container).
  void SplitParas();
  // The ends lie in different containers, not in two cells of one table
  // (text and a table, two tables): the range holds the tables its ends
  // lie in whole, in the innermost container holding both, and a deletion
  // takes them with it.
  bool SpansTables() const;
  // The ends lie in two cells of one table, either right in them or in
  // tables nested there: those cells of that table (the block between them
  // is what the range holds). False for any other range.
  bool EndCells(TQELTableCell*& ACell1, TQELTableCell*& ACell2) const;
  // For such a range: that container, the index of the item the first end
  // lies in and the character position there (1 for a table); where a
  // deletion leaves the caret. False for any other range.
  bool SpanStart(TQELLogParas*& AParas, int32_t& AIndex, int32_t& ACharPos) const;
  // The paragraph whose rest a deletion of the range joins to the first
  // end's paragraph: the last end's, or where the range ends inside a
  // table taken whole, the paragraph after that table in the container
  // holding both ends (nil when the container ends with the table).
  TQELLogPara* JoinedPara() const;
  // Copies the selected content into AParas (appended); False when empty.
  bool CopyContent(TQELLogParas* AParas);
  void Format(const TQELCHPX* ACHPX);
  void MergeCells();
  bool IsRectCells() const;
  // A bookmark over the range (a point bookmark for equal ends); nil when
  // an end is invalid or the name exists already.
  TQELBookmark* MakeBookmark(const std::u16string& AName);
  // A hyperlink over the range (one paragraph, non-empty). The address
  // decides the kind when it reads as a URL (http, https, mailto: always a
  // URL link); otherwise AType does.
  TQELHyperlink* MakeHyperlink(const std::u16string& AAddress, TQELHyperlinkType AType);
  bool SelectWordAtFirstPos(bool AInsideWord);
  bool SelectHyperlinkAtFirstPos();
  // The spell checker's word steps.
  bool MoveWordNext();
  bool MoveWordPrev();

  // Lists over every paragraph from FFirst's to FLast's (tables skipped).
  void MakeBullet(TQELBulletListStyle ABulletStyle);
  void MakeNumbering(TQELNumberingStyleType ANumberingStyle);
  void MakeMultilevelList(TQELMultilevelListStyle AMultilevelStyle, int32_t ALevel);
  // Levels run 0..8 (the list's level count - 1).
  void ChangeMultilevelListLevel(int32_t ALevel);
  void IncMultilevelListLevel();
  void DecMultilevelListLevel();
  void RemoveBulletNumbering();

  bool LastPosIsPilcrow() const;
  // Marks the paragraph marks the selection takes in (FPilcrow).
  void TagPilcrow();

  TQELLogSelections* GetParent() const { return FParent; }
  TQELLogPos* GetFirst() const { return FFirst.get(); }
  TQELLogPos* GetLast() const { return FLast.get(); }

 protected:
  TQELLogSelections* FParent;  // not owned
  std::unique_ptr<TQELLogPos> FFirst;
  std::unique_ptr<TQELLogPos> FLast;
};

// An owning list of selections and the explicitly selected floating graphic.
class TQELLogSelections : public TObjectList<TQELLogSelection> {
 public:
  TQELLogSelections() : TObjectList<TQELLogSelection>(true) {}

  // Clears the list and the selected graphic.
  virtual void Clear();
  // A new selection of this list, appended.
  virtual TQELLogSelection* Add();
  TQELLogSelection* Add(const TQELLogSelection* ASelection);
  // From character 1 of APara1 to the end of APara2.
  TQELLogSelection* Add(TQELLogPara* APara1, TQELLogPara* APara2);
  // Raises "Invalid para type" for a table, "Invalid char pos" below 1.
  TQELLogSelection* Add(TQELLogParaItem* APara1, int32_t ACharPos1, TQELLogParaItem* APara2, int32_t ACharPos2);

  bool HasText() const;
  void Select(TQELGraphicObj* AGraphic);
  // The graphic of a one-character selection over a graphic run, else the
  // selected graphic (nil when none is, or when it has been freed since).
  TQELGraphicObj* IsGraphic() const;
  // One selection per range bookmark, appended.
  void Assign(const TQELBookmarks* ABookmarks);
  void SetPlainText(const std::u16string& AText);
  // Deletes every selection's text, last to first, then clears the list.
  void Delete(const TQELRevisionData* ARevision);
  bool IterateCharRuns(const TQELCharRunIterEvent& AProc);
  // Shifts by ADelta every other selection lying in ASelection's first
  // paragraph and starting after ACharPos. Raises "Invalid char pos" when
  // a shifted end falls below 1.
  void Adjust(const TQELLogSelection* ASelection, int32_t ACharPos, int32_t ADelta);
  void ReplacePara(const TQELLogPara* AOldPara, TQELLogPara* ANewPara);
  // Sets APos outside every selection of its container (before the
  // earliest start, or after the latest end); False when neither exists.
  bool SetPosToOutside(TQELLogPos* APos) const;

 protected:
  // The selected graphic while it lives, else nil.
  TQELGraphicObj* SelectedGraphic() const { return FGraphicLifetime.expired() ? nullptr : FGraphic; }

 private:
  TQELGraphicObj* FGraphic = nullptr;  // not owned
  std::weak_ptr<const void> FGraphicLifetime;
};

// Deletes the selected text of ASelection in AParas (the container of its
// first end; a range that spans tables in the container holding both
// ends); with ARevision the change is tracked.
void DeleteText(TQELLogParas* AParas, const TQELLogSelection* ASelection, const TQELRevisionData* ARevision);
// Runs ADelete, the deletion of the range AFirst..ALast, leaving the marks
// without a place that stand at the range's two ends where they stand
// unless what they belong to (a field, a bookmark, a comment) lies wholly
// in the range: a field's start after a paragraph's deleted last
// characters stays, a bookmark selected with its text goes with it.
void DeleteKeepingEndMarks(const TQELLogPos* AFirst, const TQELLogPos* ALast, const std::function<void()>& ADelete);
