// Fields and markup: simple and formula fields, complex fields with their
// form data, hyperlinks shared through a per-document list, and the markup
// objects (bookmarks, comments, permissions) a chain of linked runs spans.
// Also the process-wide table of simple-field names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/formula/QELEncodeFmla.h"

class TStringList;
class TQELParameterList;

enum TQELSimpleFieldType : uint8_t {
  asftUnknown = 0,
  asftAuthor,
  asftAutonumLGL,
  asftDate,
  asftFormula,
  asftMergeField,
  asftNumpages,
  asftPage,
  asftRef,
  asftSaveDate,
  asftFilename,
};

enum TQELHyperlinkType : uint8_t { ahtURL = 0, ahtBookmark };

enum TQELComplexFieldType : uint8_t {
  acftUnknown = 0,
  acftField,
  acftMergeField,
  acftHyperlink,
  acftFormText,
  acftFormCheckBox,
  acftFormList,
};

enum TQELComplexFieldTextType : uint8_t {
  acfttRegular = 0,
  acfttNumber,
  acfttDate,
  acfttCurrentTime,
  acfttCurrentDate,
  acfttCalculated,
};

enum TQELPermEditGrp : uint8_t {
  apegNone = 0,
  apegEveryone,
  apegAdministrators,
  apegContributors,
  apegEditors,
  apegOwners,
  apegCurrent,
};

class TQELHyperlink;
using TQELHyperlinkEvent = std::function<void(TQELHyperlink* AHyperlink)>;

// The kind of a field name ("PAGE", "MERGEFIELD" ... ignoring case);
// asftUnknown for a name not in the table.
TQELSimpleFieldType QELSimpleFieldTypeByName(std::u16string_view AName);

// The merge-field name of an instruction: the first word dropped, one pair
// of quotes removed, the text before the first unquoted backslash, unquoted.
std::u16string QELMergeFieldName(const std::u16string& AInstr);

// ---- Simple fields and hyperlinks ---------------------------------------------

class TQELMonoField : public TObject {};

class TQELHyperlink : public TQELMonoField {
 public:
  int32_t FRefCount = 0;  // hyperlink runs using it
  TQELHyperlinkType FType = ahtURL;
  std::u16string FAddress;  // the URL or the bookmark name
  std::u16string FId;       // relationship id in the file

  void Use() { ++FRefCount; }
  // Counts one use less; the list keeps the hyperlink even at 0.
  void Release() { --FRefCount; }
};

// The document's hyperlinks (owned).
class TQELHyperlinks : public TObjectList<TQELHyperlink> {
 public:
  TQELHyperlinks() : TObjectList<TQELHyperlink>(true) {}
  using TObjectList<TQELHyperlink>::Add;
  TQELHyperlink* Add(const std::u16string& AAddress, TQELHyperlinkType ALinkType);
  // Each line "id;address" or "address" becomes a URL hyperlink.
  void Add(const TStringList* AList);
  // The hyperlink with that exact address (any kind), else a new bookmark link.
  TQELHyperlink* AddUniqueBookmark(const std::u16string& AAnchor);
  // Exact, case-sensitive lookups; nil when absent.
  TQELHyperlink* FindByAddress(const std::u16string& AAddress) const;
  TQELHyperlink* FindById(const std::u16string& AId) const;
};

class TQELSimpleField : public TQELMonoField {
 public:
  TQELSimpleField(const std::u16string& AInstr, TQELSimpleFieldType AType);
  ~TQELSimpleField() override;

  // Stores S and parses its switches into FParams.
  void SetInstrText(const std::u16string& S);
  const std::u16string& GetInstrText() const { return FInstrText; }
  // Copies kind, instruction, locked flag and name (not the parameters).
  void Assign(const TQELSimpleField* AField);
  // Date: today's short date; ref: "<<REF>>"; everything else empty
  // (layout and reports supply those results). A field shows its result,
  // never its instruction: a kind nothing here computes (TOC, SEQ ...)
  // starts empty and keeps the result its file gave it.
  virtual std::u16string AsText() const;

  TQELSimpleFieldType FType;
  bool FLocked = false;
  std::u16string FName;  // merge field name
  std::unique_ptr<TQELParameterList> FParams;

 protected:
  std::u16string FInstrText;
};

class TQELFormulaField : public TQELSimpleField {
 public:
  // Splits a "\#" number-format switch off the formula (FFormula keeps "=").
  explicit TQELFormulaField(const std::u16string& AInstr);
  ~TQELFormulaField() override;

  bool IsCompiled() const { return FPtgs != nullptr; }
  // Frees the compiled tokens and stores S.
  void SetFormula(const std::u16string& S);
  const std::u16string& GetFormula() const { return FFormula; }
  // Takes the compiled token block made by the formula encoder.
  void SetPtgs(PXLSPtgs APtgs, int32_t APtgsSz);
  const uint8_t* GetPtgs() const { return FPtgs.get(); }
  int32_t GetPtgsSz() const { return FPtgsSz; }

  std::u16string FMask;

 protected:
  std::u16string FFormula;
  PXLSPtgs FPtgs;
  int32_t FPtgsSz = 0;
};

// A formula field for an instruction starting with "=", else a simple field
// of the kind named by its first word.
std::unique_ptr<TQELSimpleField> CreateSimpleField(const std::u16string& AInstr);

// ---- Complex fields -------------------------------------------------------------

class TQELComplexFieldText : public TObject {
 public:
  std::u16string FDefault;
  std::u16string FFormat;
  int32_t FMaxLength = 0;
  TQELComplexFieldTextType FTextType = acfttRegular;
};

class TQELComplexFieldCheckBox : public TObject {
 public:
  bool FChecked = false;
  bool FDefault = false;
  double FSize = 0;
  bool FAutoSize = false;
};

class TQELComplexFieldList : public TObject {
 public:
  TQELComplexFieldList();
  ~TQELComplexFieldList() override;
  // The value at FResult, or empty when it is no valid index.
  std::u16string GetText() const;
  int32_t FDefault = -1;
  int32_t FResult = -1;
  std::unique_ptr<TStringList> FValues;
};

// Abstract access to the document range of a field or markup; the document
// model implements it.
class TQELFieldSelection : public TObject {
 public:
  virtual std::u16string GetPlainText() = 0;
  virtual void SetPlainText(const std::u16string& S) = 0;
  virtual bool IsRange() = 0;
  virtual bool SamePara() = 0;
};

class TQELComplexField : public TObject {
 public:
  // Takes ownership of ASelection (may be nil).
  explicit TQELComplexField(TQELFieldSelection* ASelection);
  ~TQELComplexField() override;

  TQELComplexFieldType GetType() const { return FType; }
  // Frees form data of the old kind; a form kind gets new data and its
  // instruction (" FORMTEXT ", " FORMCHECKBOX ", " FORMDROPDOWN ").
  void SetType(TQELComplexFieldType AType);
  const std::u16string& GetInstrText() const { return FInstrText; }
  // MERGEFIELD and HYPERLINK instructions set the kind and the name.
  void SetInstrText(const std::u16string& S);
  // Raise "Field is not text" / "Field is not check box" / "Field is not combo box".
  TQELComplexFieldText* GetAsText() const;
  TQELComplexFieldCheckBox* GetAsCheckBox() const;
  TQELComplexFieldList* GetAsComboBox() const;
  std::u16string GetPlainText() const;
  void SetPlainText(const std::u16string& S);
  TQELFieldSelection* GetSelection() const { return FSelection; }
  // Replaces the reference without freeing the old selection.
  void SetSelection(TQELFieldSelection* ASel) { FSelection = ASel; }
  bool CanBeSimpleField() const;

  bool FCalcOnExit = false;
  bool FEnabled = true;
  std::u16string FEntryMacro, FExitMacro, FHelpText, FName, FStatusText;

 protected:
  TQELComplexFieldType FType = acftUnknown;
  std::unique_ptr<TObject> FData;  // the form data of a form kind
  TQELFieldSelection* FSelection;  // owned
  std::u16string FInstrText;
};

// The document's complex fields by name (ignoring case); does not own them.
class TQELComplexFields : public TObject {
 public:
  void Add(TQELComplexField* AField);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELComplexField* GetItems(int32_t AIndex) const;
  TQELComplexField* GetFields(const std::u16string& AName) const;
  // Drops every field AGoes answers True for (fields whose text is gone).
  void RemoveIf(const std::function<bool(const TQELComplexField*)>& AGoes);

 private:
  std::vector<std::pair<std::u16string, TQELComplexField*>> FItems;
};

// ---- Markup ---------------------------------------------------------------------

class TQELMarkup : public TObject {
 public:
  // Takes ownership of ASelection (may be nil).
  explicit TQELMarkup(TQELFieldSelection* ASelection) : FSelection(ASelection) {}
  ~TQELMarkup() override;
  std::u16string GetPlainText() const;
  void SetPlainText(const std::u16string& S);
  bool IsRange() const;
  TQELFieldSelection* GetSelection() const { return FSelection; }
  // Replaces the reference without freeing the old selection.
  void _SetSelection(TQELFieldSelection* ASelection) { FSelection = ASelection; }

  int32_t FTempId = 0;
  // Raised (once) from the destructor so that the linked runs holding the
  // object drop their references; the holder resets it before freeing the
  // object itself. Must not throw.
  TNotifyEvent FFreeNotify;

 protected:
  TQELFieldSelection* FSelection;  // owned
};

class TQELComment : public TQELMarkup {
 public:
  explicit TQELComment(TQELFieldSelection* ASelection);
  ~TQELComment() override;
  std::unique_ptr<TStringList> FText;
  std::u16string FAuthor, FInitials;
  TDateTime FDateTime = 0;
};

class TQELLogPara;

// A comment the reader met only by the end of its range: its start is
// missing, so nothing marks it in the text and it is no comment of the
// document. Kept beside the comments so that a reader of the document
// (the report's template analysis) can name it: its id, its lines and
// the paragraph where its range ends. The paragraph is where the file was
// read: compare it with the body's paragraphs, never follow it after the
// body changed.
struct TQELCommentLoneEnd {
  std::u16string Id;
  std::vector<std::u16string> Lines;
  const TQELLogPara* Para = nullptr;
};

class TQELComments : public TObjectList<TQELComment> {
 public:
  TQELComments() : TObjectList<TQELComment>(false) {}
  std::vector<TQELCommentLoneEnd> FLoneEnds;
};

class TQELBookmarks;

class TQELBookmark : public TQELMarkup {
 public:
  TQELBookmark(TQELBookmarks* AOwner, TQELFieldSelection* ASelection);
  // Unregisters from the owner list.
  ~TQELBookmark() override;
  const std::u16string& GetName() const { return FName; }

  TQELBookmarks* FOwner;
  std::u16string FName;
  int32_t FFirstCol = -1, FLastCol = -1;
};

// The document's bookmarks by name (ignoring case). Bookmarks unregister
// themselves when freed, whoever frees them.
class TQELBookmarks : public TObject {
 public:
  TQELBookmarks() = default;
  // Frees the registered bookmarks, last to first; a bookmark held by a
  // linked run (FFreeNotify set) is detached instead and left to that run.
  ~TQELBookmarks() override;
  // Duplicates are not refused here.
  TQELBookmark* Add(const std::u16string& AName, TQELFieldSelection* ASelection);
  TQELBookmark* Find(const std::u16string& AName) const;
  TQELBookmark* GetBookmarks(const std::u16string& AName) const { return Find(AName); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELBookmark* GetItems(int32_t AIndex) const;
  void CopyToList(TStringList* AList) const;
  // Gives each bookmark its position as FTempId.
  void Reindex();
  // Frees the named bookmark; whether it existed.
  bool Delete(const std::u16string& AName);
  // Forgets every bookmark without freeing it.
  void Clear();
  // Called by a bookmark's destructor.
  void _Unregister(TQELBookmark* ABookmark);

 private:
  std::vector<TQELBookmark*> FItems;  // registration order
  std::unordered_multimap<std::u16string, TQELBookmark*> FByName;  // lower-cased name
};

// The warning a writer records for a link to a bookmark the document does
// not have, written as its text alone (the bookmark's name, and why).
inline constexpr int32_t QELWarnLinkLeftOut = 3661;

class TQELErrorManager;

// The targets a writer gives links to bookmarks, for one save. A link names
// a bookmark the document has (found ignoring case, as the document finds
// bookmarks), written with that bookmark's own name, or "_top", the
// document's start, which word processors know. A link to a bookmark the
// document does not have goes nowhere: it is written as its text alone,
// and said once per name (warning 3661).
class TQELLinkTargets {
 public:
  TQELLinkTargets(const TQELBookmarks* ABookmarks, TQELErrorManager* AErrors)
      : FBookmarks(ABookmarks), FErrors(AErrors)
  {
  }
  // The name to write a link to the bookmark AName with; empty when it
  // goes nowhere.
  std::u16string Target(const std::u16string& AName);

 private:
  const TQELBookmarks* FBookmarks;  // not owned
  TQELErrorManager* FErrors;        // not owned
  std::vector<std::u16string> FSaid;
};

class TQELPermissions;

class TQELPermission : public TQELMarkup {
 public:
  TQELPermission(TQELPermissions* AOwner, TQELFieldSelection* ASelection)
      : TQELMarkup(ASelection), FOwner(AOwner) {}
  // Leaves the owner's index.
  ~TQELPermission() override;
  TQELPermissions* FOwner;
  std::u16string FId, FEditBy;
  TQELPermEditGrp FEditGroup = apegNone;
  int32_t FFirstCol = -1, FLastCol = -1;
};

// Indexes the document's permissions; the linked runs own them.
class TQELPermissions : public TObject {
 public:
  ~TQELPermissions() override;
  // A new permission for the caller (its linked run) to own.
  TQELPermission* Add(const std::u16string& AId, TQELFieldSelection* ASelection);
  void Clear()
  {
    for (TQELPermission* p : FItems) p->FOwner = nullptr;
    FItems.clear();
  }
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELPermission* GetItems(int32_t AIndex) const;
  void _Unregister(TQELPermission* APermission);

 private:
  std::vector<TQELPermission*> FItems;  // not owned
};
