// Character runs: the pieces of a paragraph's content (text sharing one
// character format, or one special item: tab, break, graphic, picture,
// hyperlink text, simple field, mark of a bookmark / permission / comment /
// complex field / revision chain, note mark, field character, instruction)
// and their owning, self-numbering list TQELCharRuns.
//
// Positions are 1-based per paragraph; each run's FStartPos is maintained by
// its list (after every change, or once when an update bracket closes).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Sets.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

class TQELRootData;
class TQELCharRuns;
class TQELPAPX;
class TQELFontDataDoc;
class TQELParaData;
class TQELGraphicObj;
class TQELPicture;
class TQELBitmap;

enum TQELCharRunType : uint8_t {
  acrtText = 0,
  acrtTab,
  acrtBreak,
  acrtGraphic,
  acrtPicture,
  acrtHyperlink,
  acrtSimpleField,
  acrtLinked,
  acrtFootnote,
  acrtFootnoteRef,
  acrtFldChar,
  acrtInstrText,
};

enum TQELCharRunLinkedType : uint8_t {
  acrltBookmark = 0,
  acrltPermission,
  acrltComment,
  acrltComplexField,
  acrltRevision,
};

enum TQELCharRunFldCharType : uint8_t { acrfctBegin = 0, acrfctSeparate, acrfctEnd };
enum TQELCharRunFlag : uint8_t { acrfReadOnly = 0, acrfDoNotCopy };
using TQELCharRunFlags = TSet<TQELCharRunFlag>;
enum TQELCharRunChange : uint8_t { acrcNone = 0, acrcDeleted };
enum TQELCharRunLinkedPos : uint8_t { acrlpSingle = 0, acrlpFirst, acrlpMiddle, acrlpLast };

class TQELCharRun;
class TQELCharRunLinked;
using TQELCharRunIterEvent = std::function<void(TQELCharRun* ACharRun, bool& AContinue)>;
using TQELCharRunChangeEvent = std::function<void(TQELCharRun* ACharRun, TQELCharRunChange AChange)>;

// ---- The run ------------------------------------------------------------------

// The plain text run and base of every kind. Created read-only: the flag
// only acts while the document's protection is enforced.
class TQELCharRun : public TQELIndexObject {
  friend class TQELCharRuns;

 public:
  // AList (may be nil) is copied, without style mapping, into an own set
  // when it holds at least one property.
  TQELCharRun(TQELCharRuns* AParent, const TQELCHPX* AList);
  // Raises the list's change event (acrcDeleted) and the dirty event.
  ~TQELCharRun() override;
  TQELCharRun(const TQELCharRun&) = delete;
  TQELCharRun& operator=(const TQELCharRun&) = delete;

  // The displayed text: the stored text with the all-capitals or
  // small-capitals transform of the run's set applied.
  virtual std::u16string GetText() const;
  // The stored text, untransformed.
  const std::u16string& GetRawText() const { return FText; }
  // Refused silently while GetReadOnlyActive.
  void SetText(const std::u16string& S);
  // SetText without the read-only test.
  void SetRawText(const std::u16string& S);
  // Appends without read-only test and without re-synchronising positions.
  void Append(const std::u16string& S);
  // Deletes ACount characters from 1-based AIndex; 0 while read-only active,
  // else the old length - AIndex + 1.
  int32_t DeleteChars(int32_t AIndex, int32_t ACount);
  // Characters from paragraph position ACP1 up to (not including) ACP2.
  std::u16string CopyText(int32_t ACP1, int32_t ACP2) const;
  // The character at paragraph position APos, U+0000 outside the run.
  char16_t CPGetChar(int32_t APos) const;
  char16_t FirstChar() const { return FText.empty() ? 0 : FText.front(); }
  char16_t LastChar() const { return FText.empty() ? 0 : FText.back(); }
  // The places the run takes in its paragraph: one for each character of
  // its stored text. A note mark stores one character whatever number it
  // shows ("12", "iv"), none when a custom mark shows nothing in its place:
  // its places stay when the notes are numbered anew.
  int32_t Len() const { return int32_t(FText.size()); }
  int32_t GetStartPos() const { return FStartPos; }
  void SetStartPos(int32_t AValue) { FStartPos = AValue; }
  int32_t GetEndPos() const { return FStartPos + Len(); }
  int32_t GetLastPos() const { return GetEndPos() - 1; }
  // Text-like runs: the text; line and page breaks: CR LF; else empty.
  std::u16string GetPlainText() const;
  virtual TQELCharRunType Type_() const { return acrtText; }
  bool IsAtom() const;
  bool IsNotAtom() const { return !IsAtom(); }
  bool IsLineBreak() const;
  bool IsPageBreak() const;
  bool IsFootnote() const;
  bool IsEndnote() const;
  bool IsFootnoteRef() const;
  bool IsEndnoteRef() const;
  bool IsComplexField() const;
  // A note's reference or the mark that opens its own text: one place
  // however many characters its number shows.
  bool IsNoteMark() const
  {
    const TQELCharRunType t = Type_();
    return t == acrtFootnote || t == acrtFootnoteRef;
  }
  // A text run with empty text.
  bool CanDelete() const { return Type_() == acrtText && FText.empty(); }
  TQELCharRun* Next() const;
  TQELCharRun* Prev() const;
  TQELCharRun* First() const;
  TQELCharRun* Last() const;

  TQELCharRuns* GetParent() const { return FParent; }
  TQELRootData* GetRootData() const;
  TQELCHPX* GetCHPX() const { return FCHPX.get(); }
  TQELCHPX* AddCHPX();
  // Replaces the own set by a copy of Value (nil: none).
  void SetCHPX(const TQELCHPX* Value);
  void DeleteCHPX() { FCHPX.reset(); }
  // Frees a set holding nothing or only the revision item.
  void DeleteCHPXIfEmpty();
  // The own set, else the master record's empty set.
  TQELCHPX* GetValidCHPX() const;
  void InheritNextCHPXIfNil();
  void InheritPrevCHPXIfNil();
  TQELRevisionData* GetRevisionCHPX() const;
  TQELRevisionData* GetRevision() const { return FRevision.get(); }
  // Takes ARevision; nil creates an empty revision.
  void AddRevision(std::unique_ptr<TQELRevisionData> ARevision);
  void RemoveRevision() { FRevision.reset(); }
  bool HasAnyRevision(TQELRevisionType AType) const;
  bool HasEnabledRevision() const { return FRevision && FRevision->FEnabled; }
  bool GetReadOnly() const { return FFlags.Contains(acrfReadOnly); }
  void SetReadOnly(bool AValue);
  bool GetDoNotCopy() const { return FFlags.Contains(acrfDoNotCopy); }
  void SetDoNotCopy(bool AValue);
  TQELCharRunFlags GetFlags() const { return FFlags; }
  bool GetReadOnlyActive() const;
  void MakeDirty();
  // Moves P (inside the run) to the start of the next word in this run.
  bool ScanCharNext(int32_t& P) const;
  // Master record, the table style's sets in ALaid (the paragraph as
  // resolved for layout; may be nil), paragraph style, own set; the
  // sub/superscript scaling happens once at the end.
  void SetupFontData(TQELFontDataDoc* AFontData, const TQELParaData* ALaid, const TQELPAPX* APAPX) const;

  // Copies text, flags, start, set (style-mapped across documents) and
  // revision, then the list renumbers.
  virtual void Assign(const TQELCharRun* CR);
  // A new run of the same kind with set, text and flags; not in a list.
  virtual std::unique_ptr<TQELCharRun> Clone() const;
  std::unique_ptr<TQELCharRun> Clone(int32_t ACP1, int32_t ACP2) const;

  TQELCharRunLinked* InsertLinkedBefore(TObject* AField, TQELCharRunLinkedType AType);
  TQELCharRunLinked* InsertLinkedAfter(TObject* AField, TQELCharRunLinkedType AType);

  bool CanCombine(const TQELCharRun* ACR) const;
  bool CanCombine2(const TQELCharRun* ACR) const { return CanCombine(ACR); }
  bool CanCombineLeft() const;
  bool CanCombineRight() const;
  bool CanCombineLeft(const TQELCharRun* ACR) const;
  bool CanCombineRight(const TQELCharRun* ACR) const;

 protected:
  std::u16string FText;
  TQELCharRuns* FParent;
  int32_t FStartPos = 1;
  TQELCharRunFlags FFlags;
  std::unique_ptr<TQELCHPX> FCHPX;
  std::unique_ptr<TQELRevisionData> FRevision;
};

// ---- Run kinds ------------------------------------------------------------------

// Where a positional tab goes: a place of the text area between the page's
// margins, or between the paragraph's indents, not a tab stop of the
// paragraph. The text after it is aligned there as after a tab stop of that
// alignment (left, center or right), the room before it filled by the leader.
struct TQELPositionalTab {
  TQELTabStopAlignment Alignment = atsaLeft;
  bool RelativeToIndent = false;  // false: the margins
  TQELTabStopLeader Leader = atslNone;
};

class TQELCharRunTab : public TQELCharRun {
 public:
  explicit TQELCharRunTab(TQELCharRuns* AParent);
  TQELCharRunType Type_() const override { return acrtTab; }
  void Assign(const TQELCharRun* CR) override;
  double FPixelWidth = 0;
  // Set for a positional tab; a plain tab goes to the paragraph's next stop.
  std::optional<TQELPositionalTab> FPositional;
};

class TQELCharRunBreak : public TQELCharRun {
 public:
  TQELCharRunBreak(TQELCharRuns* AParent, TQELCharRunBreakType ABreakType);
  TQELCharRunType Type_() const override { return acrtBreak; }
  void Assign(const TQELCharRun* CR) override;
  TQELCharRunBreakType FBreakType;
  int32_t FId = 0;
};

class TQELCharRunGraphic : public TQELCharRun {
 public:
  // Takes AGraphic (may be nil) and becomes its owner.
  TQELCharRunGraphic(TQELCharRuns* AParent, std::unique_ptr<TQELGraphicObj> AGraphic);
  ~TQELCharRunGraphic() override;
  TQELCharRunType Type_() const override { return acrtGraphic; }
  void Assign(const TQELCharRun* CR) override;
  std::unique_ptr<TQELCharRun> Clone() const override;
  TQELGraphicObj* GetGraphic() const { return FGraphic.get(); }
  // Gives the graphic away (the run keeps none).
  std::unique_ptr<TQELGraphicObj> ReleaseGraphic();
  void SetGraphic(std::unique_ptr<TQELGraphicObj> AGraphic);
  bool FFullWidth = false;

 protected:
  std::unique_ptr<TQELGraphicObj> FGraphic;
};

class TQELCharRunPicture : public TQELCharRun {
 public:
  // Loads the bitmap from AStream (may be nil) and keeps its bytes.
  // Needs the class factory for the bitmap.
  TQELCharRunPicture(TQELCharRuns* AParent, TStream* AStream, TQELPictureType APictType);
  ~TQELCharRunPicture() override;
  TQELCharRunType Type_() const override { return acrtPicture; }
  // Copies the bitmap and also the source bytes and their type.
  void Assign(const TQELCharRun* CR) override;
  std::unique_ptr<TQELCharRun> Clone() const override;
  // Writes the kept source bytes.
  void SavePictToFile(const std::u16string& AFilename) const;
  TMemoryStream* GetOrigData() const { return FOrigdata.get(); }
  TQELPictureType GetOrigType() const { return FOrigType; }
  TQELBitmap* GetBitmap() const { return FBitmap.get(); }

 protected:
  std::unique_ptr<TMemoryStream> FOrigdata;
  TQELPictureType FOrigType{};
  std::unique_ptr<TQELBitmap> FBitmap;
};

class TQELCharRunHyperlink : public TQELCharRun {
 public:
  // Does not count a use; the adding operations do.
  TQELCharRunHyperlink(TQELCharRuns* AParent, const TQELCHPX* AList, TQELHyperlink* AHyperlink);
  // Releases one use.
  ~TQELCharRunHyperlink() override;
  TQELCharRunType Type_() const override { return acrtHyperlink; }
  // Counts one more use.
  std::unique_ptr<TQELCharRun> Clone() const override;
  void TagFirstLast();
  TQELHyperlink* GetHyperlink() const { return FHyperlink; }
  bool FHLinkFirst = false, FHLinkLast = false;

 protected:
  TQELHyperlink* FHyperlink;  // shared; counted
};

class TQELCharRunSimpleField : public TQELCharRun {
 public:
  TQELCharRunSimpleField(TQELCharRuns* AParent, const TQELCHPX* AList, TQELSimpleField* ASimpField,
                         bool AOwnsField);
  ~TQELCharRunSimpleField() override;
  TQELCharRunType Type_() const override { return acrtSimpleField; }
  // Deletes the runs sharing this field that directly follow this one.
  void DeleteText();
  // The first following run that is not a sharing run of this field.
  TQELCharRun* NextNotField() const;
  TQELSimpleField* GetSimpField() const { return FSimpField; }
  bool GetOwnsField() const { return FOwnsField; }

 protected:
  TQELSimpleField* FSimpField;
  bool FOwnsField;
};

class TQELCharRunFootnote;

// The link from a note run to its note (note items are document objects).
class TQELFootnoteBaseItem : public TObject {
 public:
  virtual std::u16string GetPlainText() = 0;
  virtual void SetPlainText(const std::u16string& S) = 0;
  TQELCharRunFootnote* FCharRun = nullptr;
  int32_t FFileId = 0;
  int32_t FIndex = 0;  // 0-based number of the note
};

class TQELCharRunLinked : public TQELCharRun {
  friend class TQELCharRuns;

 public:
  // Owns AField when it is given.
  TQELCharRunLinked(TQELCharRuns* AParent, const TQELCHPX* ACHPX, TObject* AField,
                    TQELCharRunLinkedType AType);
  // Unlinks the mark; an owning first mark hands the field and its
  // ownership to the next mark, so the field lives until its last mark.
  ~TQELCharRunLinked() override;
  TQELCharRunType Type_() const override { return acrtLinked; }
  TQELCharRunLinkedPos Position() const;
  TQELCharRunLinked* GetFirst() const;
  TQELCharRunLinked* GetLast() const;
  TQELCharRunLinked* GetTextCR() const { return GetLast(); }
  int32_t LinkSpan() const;
  TQELCharRunLinked* AddNext(const TQELCHPX* ACHPX, TQELCharRuns* ARuns);
  TQELCharRunLinked* AddNext(const TQELCHPX* ACHPX, TQELCharRuns* ARuns, TObject* APara);
  TQELCharRunLinked* InsertNext(TQELCharRuns* ARuns, int32_t AIndex);
  TQELCharRunLinked* InsertNext(TQELCharRuns* ARuns, int32_t AIndex, TObject* APara);
  TQELBookmark* AsBookmark() const;
  TQELPermission* AsPermission() const;
  TQELComment* AsComment() const;
  TQELComplexField* AsComplex() const;
  TObject* AsPara() const { return FField; }
  TQELCHPX* TextCHPX() const;
  TObject* GetField() const { return FField; }
  bool GetOwnsField() const { return FOwnsField; }
  TQELCharRunLinkedType GetLinkedType() const { return FLinkedType; }
  TQELCharRunLinked* GetLinkedPrev() const { return FLinkedPrev; }
  TQELCharRunLinked* GetLinkedNext() const { return FLinkedNext; }
  // A mark in no run list, linked after the last mark of AMark's chain:
  // while it is there the field outlives every mark of the chain in the
  // text (the last of them to go hands the field on to it). Freeing it
  // unlinks it: the mark before it takes the field back, and with no mark
  // before it the field goes with it.
  static std::unique_ptr<TQELCharRunLinked> NewKeeper(TQELCharRunLinked* AMark);
  // The field this mark owns, handed to the caller; nil when it owns none.
  TObject* ReleaseField();
  // Links AChain (marks of one kind, in their order) as one chain, their
  // former links dropped: AChain[AHolder] holds and owns AField, no other
  // mark holds a field.
  static void LinkChain(const std::vector<TQELCharRunLinked*>& AChain, size_t AHolder, TObject* AField);

 protected:
  void LinkAfterLast(TQELCharRunLinked* ANew);
  void WatchField();
  void ForgetField();  // the field was freed elsewhere: drop it on every mark

  TObject* FField;
  TQELCharRunLinkedType FLinkedType;
  TQELCharRunLinked* FLinkedPrev = nullptr;
  TQELCharRunLinked* FLinkedNext = nullptr;
  bool FOwnsField;
};

class TQELCharRunFootnote : public TQELCharRun {
 public:
  explicit TQELCharRunFootnote(TQELCharRuns* AParent);
  ~TQELCharRunFootnote() override;
  TQELCharRunType Type_() const override { return FIsRef ? acrtFootnoteRef : acrtFootnote; }
  // The note's number in the document's numbering of its kind (by default
  // "1", "2" ... for footnotes, "i", "ii" ... for endnotes); "?" without
  // note item; nothing for a custom mark.
  std::u16string GetText() const override;
  void MakeEndnote(bool AEndnote) { FIsEndnote = AEndnote; }
  // A custom mark takes no place: it stores no character.
  void SetCustomMark(bool AValue)
  {
    FCustomMark = AValue;
    FText = AValue ? std::u16string() : std::u16string(1, u'0');
  }
  TQELFootnoteBaseItem* FFootnote = nullptr;  // not owned
  bool FIsRef = false;
  bool FIsEndnote = false;
  // The mark is not the note's number but text of its own: a reference is
  // followed by its mark (such as "*"), and a note's own text starts
  // without a number, where this run only tells where the note begins.
  // Such a run shows nothing.
  bool FCustomMark = false;
};

class TQELCharRunFldChar : public TQELCharRun {
 public:
  TQELCharRunFldChar(TQELCharRuns* AParent, TQELCharRunFldCharType AType);
  TQELCharRunType Type_() const override { return acrtFldChar; }
  TQELCharRunFldCharType FFldCharType;
};

class TQELCharRunInstrText : public TQELCharRun {
 public:
  explicit TQELCharRunInstrText(TQELCharRuns* AParent);
  TQELCharRunType Type_() const override { return acrtInstrText; }
  std::u16string FInstrText;
  std::u16string FInstrId;
};

// ---- The run list -------------------------------------------------------------------

// The owning, self-numbering run list of one paragraph. Wrap bulk changes in
// BeginUpdate/EndUpdate so that the list renumbers once.
class TQELCharRuns : public TQELIndexObjectList {
 public:
  explicit TQELCharRuns(TQELRootData* ARootData);
  // Detaches the events, then frees the runs.
  ~TQELCharRuns() override;

  void BeginUpdate() { SetUpdating(true); }
  void EndUpdate() { SetUpdating(false); }

  // Sets every run's index and start position (owning lists only).
  void Reindex() override;
  // Recomputes start positions from run Index on.
  void Sync(int32_t Index);

  TQELRootData* GetRootData() const { return FRootData; }
  TQELCharRun* GetItems(int32_t Index) const;
  TQELCharRun* First() const;
  TQELCharRun* Last() const;
  TQELCharRun* Next(const TQELCharRun* CR) const;
  TQELCharRun* Prev(const TQELCharRun* CR) const;
  int32_t EndOfParaPos() const;
  int32_t TextLength() const;

  // Adding / inserting. Each returns the new run (owned by the list).
  TQELCharRun* Add();
  TQELCharRun* Insert(int32_t AIndex);
  TQELCharRun* Add(const TQELCHPX* List);
  TQELCharRun* Insert(int32_t AIndex, const TQELCHPX* AList);
  // Takes ACR (owned from now on).
  TQELCharRun* Add(TQELCharRun* ACR);
  TQELCharRun* Insert(int32_t AIndex, TQELCharRun* ACR);
  // Moves every run of ACRs here (ACRs ends empty).
  void Add(TQELCharRuns* ACRs);
  TQELCharRunTab* AddTab();
  TQELCharRunTab* InsertTab(int32_t AIndex);
  TQELCharRunBreak* AddBreak(TQELCharRunBreakType ABreakType);
  TQELCharRunBreak* InsertBreak(TQELCharRunBreakType ABreakType, int32_t AIndex);
  TQELCharRunBreak* AddMarker(int32_t AId);
  TQELCharRunBreak* InsertMarker(int32_t AId, int32_t AIndex);
  TQELCharRunPicture* AddPicture(TStream* AStream, TQELPictureType APictType);
  TQELCharRunPicture* InsertPicture(TStream* AStream, TQELPictureType APictType, int32_t AIndex);
  TQELCharRunPicture* AddPicture(const std::u16string& AFilename);
  TQELCharRunPicture* InsertPicture(const std::u16string& AFilename, int32_t AIndex);
  TQELCharRunGraphic* AddGraphic(std::unique_ptr<TQELGraphicObj> AGraphic);
  TQELCharRunGraphic* InsertGraphic(std::unique_ptr<TQELGraphicObj> AGraphic, int32_t AIndex);
  TQELCharRunGraphic* AddGraphic(TQELPicture* APicture);
  TQELCharRunGraphic* InsertGraphic(TQELPicture* APicture, int32_t AIndex);
  TQELCharRunFootnote* AddFootnote();
  TQELCharRunFootnote* AddFootnoteRef();
  TQELCharRunFootnote* AddEndnote();
  TQELCharRunFootnote* AddEndnoteRef();
  TQELCharRunFootnote* InsertFootnote(int32_t AIndex);
  TQELCharRunFootnote* InsertFootnoteRef(int32_t AIndex);
  TQELCharRunFootnote* InsertEndnote(int32_t AIndex);
  TQELCharRunFootnote* InsertEndnoteRef(int32_t AIndex);
  // AField (may be nil) is owned by the new mark.
  TQELCharRunLinked* AddLinked(const TQELCHPX* ACHPX, TObject* AField, TQELCharRunLinkedType AType);
  TQELCharRunLinked* InsertLinked(TObject* AField, int32_t AIndex, TQELCharRunLinkedType AType);
  // A revision mark referring to the paragraph APara (not owned).
  TQELCharRunLinked* AddLinkedPara(const TQELCHPX* ACHPX, TObject* APara);
  TQELCharRunLinked* InsertLinkedPara(TObject* APara, int32_t AIndex);
  TQELCharRunSimpleField* AddSimpleField(const TQELCHPX* ACHPX, TQELSimpleField* ASimpField,
                                         bool AOwnsField);
  TQELCharRunSimpleField* InsertSimpleField(const TQELCHPX* ACHPX, TQELSimpleField* ASimpField,
                                            bool AOwnsField, int32_t AIndex);
  // Counts one use of AHyperlink.
  TQELCharRunHyperlink* AddHyperlink(const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink);
  TQELCharRunHyperlink* InsertHyperlink(const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                                        int32_t AIndex);
  // Gives every run its own clone of ARevision (the caller keeps ARevision).
  void AddRevision(const TQELRevisionData* ARevision);

  // Deleting and moving.
  void Delete(int32_t AIndex);
  void _DeleteLinked(int32_t AIndex);
  void DeleteLinkedAndContent(int32_t AIndex);
  // Removes without freeing; the caller owns the run (its parent is cleared).
  std::unique_ptr<TQELCharRun> Detach(int32_t AIndex);
  // Moves runs ASourceIndex.. to the end of ADest.
  void Move(int32_t ASourceIndex, TQELCharRuns* ADest);
  void SnatchGraphic(TQELGraphicObj* AGraphic);
  void ClearMisspelled();

  // Copying.
  std::unique_ptr<TQELCharRun> CreateSame(const TQELCharRun* ACR);
  void Append(const TQELCharRuns* CRS);
  void Assign(const TQELCharRuns* ARuns);

  // Searching.
  TQELCharRun* FindAbsolute(int32_t CP, bool AReturnExact) const;
  TQELCharRun* FindRelative(int32_t CP) const;
  TQELCharRunBreak* FindMarker(int32_t AId) const;
  TQELCharRunInstrText* FindInstrText(const std::u16string& AInstr) const;
  TQELCharRunFootnote* FindFootnoteEndnote(bool AEndnote) const;
  static bool IsEqualCHPX(const TQELCharRun* CR1, const TQELCharRun* CR2);
  // Two sets give text one format: both set the same properties, or
  // neither sets any (no set and an empty one alike).
  static bool IsSameFormat(const TQELCHPX* A, const TQELCHPX* B);
  bool IsSplitWordNext(const TQELCharRun* CR) const;
  bool IsSplitWordPrev(const TQELCharRun* CR) const;

  // Splitting and joining. Split raises "Invalid pos in Split" and
  // "Char run is atom"; the returned run is not in the list.
  std::unique_ptr<TQELCharRun> Split(TQELCharRun* ACR, int32_t ACP);
  TQELCharRun* SplitAndInsert(TQELCharRun* ACR, int32_t ACP);
  void Combine();
  void Combine(TQELCharRun* CR1, TQELCharRun* CR2);
  void Combine(int32_t AI1, int32_t AI2);
  void Combine2();
  // Combine and Combine2 join each run of AI1..AI2 with the next when both
  // can be joined (equal kind and formatting, neither protected; Combine
  // also leaves atoms and runs with a revision apart) and free empty text
  // runs (Combine2 also an empty one after a run that stays), in one pass.
  void Combine2(int32_t AI1, int32_t AI2);
  TQELCharRunHyperlink* MakeHyperlink(TQELHyperlink* AHyperlink, int32_t AIndex);
  // Splits every text-like run after each AChar it holds.
  void SplitAllAtChar(char16_t AChar);

  // Characters and words.
  bool NextChar(TQELCharRun*& CR, int32_t& P, char16_t& C) const;
  bool PrevChar(TQELCharRun*& CR, int32_t& P, char16_t& C) const;
  TQELCharRun* FindBeginningOfWord(int32_t& P, TQELCharRun* CR) const;
  TQELCharRun* FindEndOfWord(int32_t& P, TQELCharRun* CR) const;
  TQELCharRun* SkipSpaces(int32_t& P, TQELCharRun* CR) const;

  // Field sequences appended at the end.
  TQELCharRunFldChar* AddComplexField(const std::u16string& AText, const std::u16string& ACode);
  TQELCharRunFldChar* BeginTOC(const std::u16string& AText, const std::u16string& ACode);
  TQELCharRunFldChar* EndTOC();
  TQELCharRunFldChar* AddTOCItem(const std::u16string& AText);

  TNotifyEvent FDeleteCREvent;  // before a linked run is deleted (sender: the run)
  TNotifyEvent FDirtyCREvent;   // a run changed its text (sender: the list)
  TQELCharRunChangeEvent FChangeEvent;  // a run is being destroyed

 protected:
  // An append numbers only the new run; anything else renumbers the list.
  void Notify(TQELIndexObject* AItem, TListNotification AAction) override;

  TQELRootData* FRootData;
  bool FStale = false;  // numbering left behind on purpose (Detach)

 private:
  template <class T>
  T* Put(std::unique_ptr<T> ARun, int32_t AIndex);
  // Combine (AWithRevisions false) and Combine2 (true).
  void Join(int32_t AI1, int32_t AI2, bool AWithRevisions);
};
