// Tracked-change data of a run or paragraph: who made the change, when, of
// what kind; a format change also keeps the formatting as it was before.
// A record is owned by the property-set item (or run) that holds it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Types.h"
#include "QEL/foundation/QELPropList.h"

class TQELCHP;
class TQELCHPX;
class TQELPAP;
class TQELPAPX;

enum TQELRevisionType : uint8_t {
  artUnknown = 0,
  artInsert,
  artDelete,
  artMoveFrom,
  artMoveTo,
  artFormatCHPX,
  artFormatPAPX,
};
extern const std::array<std::u16string_view, 7> QELRevisionTypeName;

class TQELRevisionData : public TQELDocPropOwnedObj {
 public:
  int32_t FId = 0;           // id read from a document; -1 for a change made while editing
  std::u16string FName;
  TDateTime FDate = 0;
  std::u16string FAuthor;
  TQELRevisionType FRevType = artUnknown;
  TObject* FObject = nullptr;  // the object the change belongs to (not owned)
  uint32_t FColor = 0;         // display colour of the author
  bool FEnabled = true;        // the change is shown and counted
  // Raised with the record as sender when it is destroyed; must not throw.
  TNotifyEvent FDelEvent;
  // The change the text carried before this one, when this one takes back
  // another reviewer's addition: a deletion of text that reviewer inserted
  // (or moved here) keeps that insertion, so rejecting the deletion gives
  // the insertion back and rejecting the insertion takes the text away.
  // Owned; nil for every other change.
  std::unique_ptr<TQELRevisionData> FPrior;

  TQELRevisionData() = default;
  TQELRevisionData(const TQELRevisionData&) = delete;
  TQELRevisionData& operator=(const TQELRevisionData&) = delete;
  ~TQELRevisionData() override;

  // A new record of the receiver's own kind (a format-change record copies
  // as a format-change record, so copies keep the former formatting).
  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  // Copies id, date, author, kind, object, colour, enabled flag, the
  // destruction event and a copy of the prior change (not the name); the
  // kinds add their former set.
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  // Same id, kind and author.
  bool Equal(const TQELDocPropOwnedObj* AOther) const override;
  // A copy of the same kind filled by Assign.
  std::unique_ptr<TQELRevisionData> Clone() const;
  // Both made while editing (id -1), Equal, and made over the same prior
  // change (or both over none).
  bool CanCombine(const TQELRevisionData* ARevision) const;
  // Both made while editing, same kind and author.
  bool SameSession(const TQELRevisionData* ARevision) const;
  // A change that adds text (an insertion or the arriving half of a move),
  // and one that takes text away (a deletion or the leaving half).
  bool Adds() const { return FRevType == artInsert || FRevType == artMoveTo; }
  bool Removes() const { return FRevType == artDelete || FRevType == artMoveFrom; }
};

// A character-format change with the character set as it was.
class TQELRevisionDataCHPX : public TQELRevisionData {
 public:
  std::unique_ptr<TQELCHPX> FCHPX;  // nil until AddCHPX

  TQELRevisionDataCHPX();
  ~TQELRevisionDataCHPX() override;

  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  // The base Equal; then both without a former set, or both with equal sets.
  bool Equal(const TQELDocPropOwnedObj* AOther) const override;
  // Creates the former set over AMasterCHP when missing; answers it.
  TQELCHPX* AddCHPX(TQELCHP* AMasterCHP);
};

// A paragraph-format change with the paragraph set as it was.
class TQELRevisionDataPAPX : public TQELRevisionData {
 public:
  std::unique_ptr<TQELPAPX> FPAPX;  // nil until AddPAPX

  TQELRevisionDataPAPX();
  ~TQELRevisionDataPAPX() override;

  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  // Creates the former set over AMasterPAP when missing; answers it.
  TQELPAPX* AddPAPX(TQELPAP* AMasterPAP);
};
