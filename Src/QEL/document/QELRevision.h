// The revision manager of a document: hands out new tracked-change records
// (author, date, author colour), collects the records scattered over runs,
// character exceptions and paragraph exceptions into an ordered list of
// ranges that the user steps through, accepts or rejects, and keeps the
// list of authors with their usage counts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Lists.h"
#include "Platform/StringList.h"
#include "Platform/Types.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELRevisionData.h"

class TQELLogSelection;
class TQELRevisionRanges;

enum TQELRevisionRangeSortOrder : uint8_t { arrsoDocument = 0, arrsoAuthor, arrsoDate, arrsoType };

// Display colours of authors 1..13 (0x00RRGGBB); author 14 starts over.
extern const std::array<uint32_t, 13> QELRevisionAuthorColor;

// The author recorded in tracked changes: the environment variable
// "USERNAME", else USER, else LOGNAME, else the login name of the process's
// user in the password database; empty when none of them gives a name.
std::u16string QELCurrentUserName();

// One stretch of the document carrying one revision: from run FCR1 of
// FPara1 to run FCR2 of FPara2 (both inclusive). Holds no ownership: the
// runs, paragraphs and the record belong to the document, so a range is only
// good until the document changes (the manager collects again then).
class TQELRevisionRange : public TObject {
 public:
  explicit TQELRevisionRange(TQELRevisionRanges* AParent) : FParent(AParent) {}

  // The last run := ACR in APara.
  void Update(TQELLogPara* APara, TQELCharRun* ACR);
  // ALP := the start of the first run.
  void CopyFirstTo(TQELLogPos* ALP) const;
  // ALP := the end of the last run; raises "Invalid char pos" when that run
  // no longer stands where it was.
  void CopyLastTo(TQELLogPos* ALP) const;
  // Both ends of ASel.
  void CopyTo(TQELLogSelection* ASel) const;
  // The plain text the range covers (paragraphs joined by CR LF).
  std::u16string GetText() const;
  // ALP lies in the range, bounds included.
  bool Hit(const TQELLogPos* ALP) const;
  // Make the change permanent / undo it, run by run from the last to the
  // first. Called by the manager, which then collects again.
  void Accept();
  void Reject();

  TQELRevisionType RevType() const { return FRevision ? FRevision->FRevType : artUnknown; }

  TQELRevisionRanges* FParent;          // not owned
  TQELRevisionData* FRevision = nullptr;  // not owned: belongs to what it marks
  int32_t FIndex = 0;                   // index in the list
  TQELCharRun* FCR1 = nullptr;          // first run (not owned)
  TQELLogPara* FPara1 = nullptr;
  TQELCharRun* FCR2 = nullptr;          // last run (not owned)
  TQELLogPara* FPara2 = nullptr;
  int32_t FDocOrder = 0;  // place in document order, kept through sorting
};

class TQELRevisionRanges : public TObjectList<TQELRevisionRange> {
 public:
  // A range of ARevision over the single run ACR of APara, appended with the
  // next index.
  TQELRevisionRange* Add(TQELLogPara* APara, TQELCharRun* ACR, TQELRevisionData* ARevision);
  // The first range holding ALP (bounds included); nil when none.
  TQELRevisionRange* Find(const TQELLogPos* ALP) const;
  // The first other move range (from or to) whose revision has AFirst's
  // revision name: the other half of a move. nil when none.
  TQELRevisionRange* FindMove(const TQELRevisionRange* AFirst) const;
  // The first range in list order starting at or after ALP; nil when none.
  TQELRevisionRange* FindNext(const TQELLogPos* ALP) const;
  // The last range in list order ending at or before ALP; nil when none.
  TQELRevisionRange* FindPrev(const TQELLogPos* ALP) const;
  void Reindex();
  // Removes and frees the range at AIndex, then renumbers.
  void Remove(int32_t AIndex);
  // Sorts by AOrder, then renumbers. Document order survives other sorts.
  void Sort(TQELRevisionRangeSortOrder AOrder);
  TQELRevisionRangeSortOrder GetSortOrder() const { return FSortOrder; }

 private:
  TQELRevisionRangeSortOrder FSortOrder = arrsoDocument;
};

class TQELRevisionAuthor : public TObject {
 public:
  std::u16string FName;
  int32_t FUsage = 0;    // revisions counted for the author
  bool FVisible = true;  // False while all of the author's revisions are hidden
};

// The authors, looked up by name without regard to case.
class TQELRevisionAuthors : public TObjectList<TQELRevisionAuthor> {
 public:
  TQELRevisionAuthors() { FHash.SetCaseSensitive(false); }
  void Clear();
  // Counts one use of AAuthor (a new author starts at 1); answers its index.
  int32_t AddAuthor(const std::u16string& AAuthor);
  // One use less; the author leaves the list below 1. An unknown name does
  // nothing.
  void DeleteAuthor(const std::u16string& AAuthor);
  // -1 when unknown.
  int32_t IndexOf(const std::u16string& AAuthor) const { return FHash.IndexOf(AAuthor); }

 private:
  friend class TQELRevision;
  // Lists AAuthor with no use and hidden unless it is known already.
  void KeepHidden(const std::u16string& AAuthor);
  THashedStringList FHash;
};

// The revision manager over one paragraph container (not owned).
class TQELRevision : public TObject {
 public:
  explicit TQELRevision(TQELLogParas* AParas);
  // Records this manager created stay in the document: their delete event is
  // cut off before the manager goes.
  ~TQELRevision() override;
  TQELRevision(const TQELRevision&) = delete;
  TQELRevision& operator=(const TQELRevision&) = delete;

  // A new record of AType by AAuthor (id -1, name "name" + counter, now, the
  // author's colour); the caller attaches it to a run or exceptions. A
  // character-format change gives a TQELRevisionDataCHPX, a paragraph-format
  // change a TQELRevisionDataPAPX.
  std::unique_ptr<TQELRevisionData> Add(const std::u16string& AAuthor, TQELRevisionType AType);
  // As Add, with the id and date read from a file.
  std::unique_ptr<TQELRevisionData> FileAdd(int32_t AId, TDateTime ADate, const std::u16string& AAuthor,
                                            TQELRevisionType AType);
  // The author's 1-based number.
  int32_t AddAuthor(const std::u16string& AAuthor) { return FAuthors.AddAuthor(AAuthor) + 1; }
  void DeleteAuthor(const std::u16string& AAuthor) { FAuthors.DeleteAuthor(AAuthor); }

  // Forgets ranges, authors and the iteration; the next use collects again.
  void Clear();
  // Rebuilds the ranges (and the author counts) from the document; does
  // nothing while the manager itself is changing the document.
  void Collect();
  void CheckInvalid();
  // Bracket around document changes made for the manager (e.g. deleting
  // under change tracking); ranges are collected again at the end.
  void BeginUpdate();
  void EndUpdate();

  // Starts stepping at ALP: forward, the first range starting at or after
  // it; backward, the last range ending at or before it. Answers whether
  // there is one.
  bool BeginIterate(const TQELLogPos* ALP, bool ANext);
  bool IterateNext();
  bool IteratePrev();

  // nil means the current range of the iteration. A range that is not (or
  // no longer) in the list is ignored. Accepting one half of a move accepts
  // the other half too; rejecting touches the given range only.
  void Accept(TQELRevisionRange* ARevRange);
  void Reject(TQELRevisionRange* ARevRange);
  void AcceptAll();
  void RejectAll();

  // Shows or hides the revisions whose author is AAuthor (exact case).
  void EnableAuthor(const std::u16string& AAuthor, bool AEnable);
  // The same for the author at AIndex of the author list (nothing when out of range).
  void EnableAuthor(int32_t AIndex, bool AEnable);
  // Shows or hides every run revision (format changes keep their state).
  void EnableAuthors(bool AEnable);

  // The delete event of every record this manager creates.
  void RevisionDeleted(TObject* ASender);

  TQELRevisionRanges* GetRanges() { return &FRanges; }
  TQELRevisionAuthors* GetAuthors() { return &FAuthors; }
  TQELLogParas* GetParas() const { return FParas; }
  // The manager of another body (one handed over from another document):
  // the ranges are forgotten and the records of that body report their
  // deletion here from now on.
  void SetParas(TQELLogParas* AParas);
  TQELRevisionRange* GetIterRange() const { return FIterRange; }
  bool GetTrackChanges() const { return FTrackChanges; }
  void SetTrackChanges(bool Value) { FTrackChanges = Value; }
  bool GetIsWorking() const { return FIsWorking; }
  bool GetInvalid() const { return FInvalid; }

  // Raised with the range when one is rejected, and with nil when a record
  // is destroyed outside the manager's own work.
  TNotifyEvent FRevDeleted;
  // Raised after every Collect.
  TNotifyEvent FChangedEvent;

 private:
  void DoAcceptOrReject(TQELRevisionRange* ARevRange, bool AAccept);
  bool RangeIsLive(const TQELRevisionRange* ARange) const;
  void ForEachRecord(const std::function<void(TQELRevisionData*, bool ARunRevision)>& AProc);
  // The delete event of the records this manager creates.
  TNotifyEvent RecordDeleteEvent() const;

  TQELRevisionRanges FRanges;
  TQELRevisionAuthors FAuthors;
  TQELLogParas* FParas;
  TQELRevisionRange* FIterRange = nullptr;
  bool FTrackChanges = false;
  bool FIsWorking = false;
  bool FInvalid = true;
  int32_t FTempCount = 0;
  int32_t FInternalIdCnt = 10000;
  // Shared with every record this manager creates, so that a record that
  // outlives the manager finds it gone and calls nothing.
  std::shared_ptr<TQELRevision*> FSelf;
};
