// The editor's memory of its last tracked deletion. A tracked deletion
// leaves the text in place, marked deleted; an observer spans those runs so
// that pasting the same text from our own clipboard data can turn the
// deletion and the insertion into one tracked move (moved-from and moved-to
// text, each bracketed by a pair of linked revision marks).
//
// Observers hold plain pointers into the document. The editor forgets an
// observer as soon as a run at either end of its range is freed, and an
// observer checks that its runs still stand where they were before it
// touches them.
#pragma once

#include <functional>

#include "Platform/Lists.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELRevisionData.h"

// The watched range: from the start of FCharRun1 in the first position's
// paragraph to the end of FCharRun2 in the last position's paragraph.
class TQELObserver : public TQELLogSelection {
 public:
  // The runs (not owned) must stand in their paragraphs.
  TQELObserver(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ACharRun1, TQELCharRun* ACharRun2);

  // (APara, ACharRun) is the first or the last run of the range.
  bool EqualFirstOrLast(const TQELLogPara* APara, const TQELCharRun* ACharRun) const;
  // Every run from the first through the last carries a revision of AType
  // (False when the runs are no longer where they were).
  bool IsRevision(TQELRevisionType AType) const;
  // Each run from the first on takes a copy of ARevision's data and name;
  // the walk stops at a run without revision.
  void ChangeRevision(const TQELRevisionData* ARevision);
  // Brackets the range with a pair of linked revision marks carrying the
  // first run's revision; the marks become the range's first and last run.
  // Nothing when the first run carries no revision.
  void MakeMoveRevision();
  // Both end runs still stand in their paragraphs, and both paragraphs are
  // reached from the start of ABody in reading order (tables included).
  // When so, the range's ends are read again from the runs: text typed
  // before them since has moved their character positions.
  bool Revalidate(TQELLogParas* ABody);

  TQELCharRun* FCharRun1;  // not owned
  TQELCharRun* FCharRun2;  // not owned

 private:
  // Calls AProc for each run from FCharRun1 through FCharRun2 until it
  // answers False; True when the walk reached FCharRun2.
  bool WalkRuns(const std::function<bool(TQELCharRun*)>& AProc) const;
};

// The editor's observers. Each tracked deletion empties the list before
// adding one, so it holds at most one.
class TQELObservers : public TObjectList<TQELObserver> {
 public:
  TQELObservers() : TObjectList<TQELObserver>(true) {}

  TQELObserver* Add(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ACharRun1, TQELCharRun* ACharRun2);
  // The observer of the list (its first item); nil when empty.
  TQELObserver* Last() const { return Count() > 0 ? GetItems(0) : nullptr; }
  // Removes and frees AObserver; nothing when it is not in the list.
  void Delete(TQELObserver* AObserver);
  using TObjectList<TQELObserver>::Delete;
  // The first observer whose first or last run is (APara, ACharRun); nil
  // when none. AChange is not looked at.
  TQELObserver* Change(const TQELLogPara* APara, const TQELCharRun* ACharRun, TQELCharRunChange AChange) const;
};
