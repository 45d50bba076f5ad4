// The document root: the owner of one document body and of everything the
// paragraphs of a document share (section and document properties, style
// sheet, list definitions, bookmarks, hyperlinks, comments, permissions,
// pictures, shape types and the root data every paragraph and run reaches).
//
// A root document (no parent) creates and owns all of these. A sub-document
// (header, footer, notes, text box) is given its parent and creates only its
// own body; every other object is the parent's, shared so that formatting,
// styles and stores are common to the whole document. A sub-document must
// not outlive its parent.
//
// The document is also the paragraph iterator of its body: positions that
// walk paragraphs leave and enter the body through it. The editing class
// TQELLogDocEditor derives from it; nothing else creates a bare document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "QEL/document/QELLogParas.h"

class TQELErrorManager;
class TQELSEP;
class TQELDOP;
class TQELStyles;
class TQELNumberings;
class TQELHyperlinks;
class TQELBookmarks;
class TQELPermissions;
class TQELComments;
class TQELPictures;
class TQELShapeTypes;
class TQELRootData;
class TQELCHP;
class TQELPAP;
class TQELCHPX;
class TQELPAPX;

class TQELLogDocument : public TQELLogParaIterator {
 public:
  // AErrors (not owned) must outlive the document. With AParentDoc the
  // document shares every store of the parent (which must outlive it) and
  // owns only its body; without one it creates them all, with a default
  // section of 25 mm margins, 12.5 mm header/footer distances, portrait, on
  // the default printer's paper (A4 when the printer hook reports none).
  TQELLogDocument(TQELErrorManager* AErrors, TQELLogDocument* AParentDoc);
  ~TQELLogDocument() override;
  TQELLogDocument(const TQELLogDocument&) = delete;
  TQELLogDocument& operator=(const TQELLogDocument&) = delete;

  // ---- Paragraph iteration over the body (a body is no table cell: the
  // cell moves answer nil; the row moves are the paragraph moves).
  TQELLogPara* FirstPara() override;
  TQELLogPara* LastPara() override;
  TQELLogPara* NextPara(TQELLogParaItem* AItem) override;
  TQELLogPara* PrevPara(TQELLogParaItem* AItem) override;
  TQELLogPara* NextRow(TQELLogParaItem* AItem) override;
  TQELLogPara* PrevRow(TQELLogParaItem* AItem) override;
  TQELLogPara* NextCell() override { return nullptr; }
  TQELLogPara* PrevCell() override { return nullptr; }
  TQELLogPara* NextCellDown() override { return nullptr; }
  TQELLogPara* NextCellUp() override { return nullptr; }
  TQELLogPara* NextCellLeft() override { return nullptr; }
  TQELLogPara* NextCellRight() override { return nullptr; }

  // Content or layout changed (true) or the change was taken care of.
  virtual void SetDirty(bool Value);
  bool GetDirty() const { return FDirty; }
  // Empties the body (no item left; the editor refills it). A root document
  // also clears its styles, list definitions, bookmarks, permissions,
  // comments, pictures and hyperlinks and resets the document properties. A
  // sub-document never touches these: they are the whole document's.
  virtual void Clear();

  // ---- Text of the body
  std::u16string GetPlainText() const;
  // Replaces the body by one paragraph holding AText.
  void SetPlainText(const std::u16string& AText);
  // Every item followed by CR LF; tabs as TAB.
  std::u16string GetFileText() const;
  // CR starts a paragraph, TAB a tab run; LF and other controls are dropped.
  void SetFileText(const std::u16string& AText);
  // As GetFileText / SetFileText in the system's 8-bit ANSI code page.
  std::string GetFileTextAnsi() const;
  void SetFileTextAnsi(const std::string& AText);

  // ---- Shared records
  TQELCHP* GetMasterCHP() const;
  TQELPAP* GetMasterPAP() const;
  // The formatting waiting to be applied to typed text (root data scratch sets).
  TQELCHPX* GetTempCHPX() const;
  TQELPAPX* GetTempPAPX() const;

  // The section's client width in points (the body's width callback).
  double Width() const;

  // Sets every simple field of the body (tables at any depth included) to
  // its current text: today's short date for a date field, "<<REF>>" for a
  // reference, empty otherwise; a kind nothing here computes keeps the
  // result it holds (never its instruction). Headers, footers, notes and
  // text boxes keep theirs.
  void UpdateFields();

  // ---- Accessors
  TQELLogDocument* GetParentDoc() const { return FParentDoc; }
  TQELErrorManager* GetErrors() const { return FErrors; }
  TQELLogParas* GetLogParas() const { return FLogParas.get(); }
  TQELSEP* GetSEP() const { return FSEP; }
  TQELDOP* GetDOP() const { return FDOP; }
  TQELRootData* GetParaManager() const { return FParaManager; }
  TQELHyperlinks* GetHyperlinks() const { return FHyperlinks; }
  TQELNumberings* GetNumberings() const { return FNumberings; }
  TQELStyles* GetStyles() const { return FStyles; }
  TQELBookmarks* GetBookmarks() const { return FBookmarks; }
  TQELPermissions* GetPermissions() const { return FPermissions; }
  TQELComments* GetComments() const { return FComments; }
  TQELPictures* GetPictures() const { return FPictures; }
  TQELShapeTypes* GetShapeTypes() const { return FShapeTypes; }

  std::u16string FName;  // carried for the host; not read by the model

 protected:
  // The body's dirty-paragraph callback.
  void DirtyPara(TQELLogPara* APara);
  // The root data's delete-run callback (a linked run is about to go).
  virtual void DeleteCharRun(TObject* ARun);
  // Installs the three body/root callbacks above.
  void AttachEvents();
  // The body (and its top-level items) takes this document as its owner
  // and gets its callbacks; after a body changed hands.
  virtual void AttachBody();
  // Moving content between documents. ExchangeBody swaps the bodies of
  // this and AOther (each keeps its own items-removed listener) and
  // attaches each. ExchangeStores (root documents only: "Only root
  // documents exchange their stores") swaps every shared store with
  // AOther; the resolutions and the CHPX inheritance the host set on the
  // root data stay with each document. Stores and body belong together:
  // the callers exchange both.
  void ExchangeBody(TQELLogDocument& AOther);
  void ExchangeStores(TQELLogDocument& AOther);
  // Called after the text setters replaced the body as a whole: whatever
  // pointed into the old body must let go.
  virtual void BodyReplaced() {}

  TQELLogDocument* FParentDoc;  // not owned
  TQELErrorManager* FErrors;    // not owned
  std::unique_ptr<TQELLogParas> FLogParas;
  // Shared stores: owned (through FOwned) by a root document, borrowed from
  // the parent by a sub-document.
  TQELSEP* FSEP = nullptr;
  TQELDOP* FDOP = nullptr;
  bool FDirty = false;
  TQELRootData* FParaManager = nullptr;
  TQELHyperlinks* FHyperlinks = nullptr;
  TQELNumberings* FNumberings = nullptr;
  TQELStyles* FStyles = nullptr;
  TQELBookmarks* FBookmarks = nullptr;
  TQELPermissions* FPermissions = nullptr;
  TQELComments* FComments = nullptr;
  TQELPictures* FPictures = nullptr;
  TQELShapeTypes* FShapeTypes = nullptr;

 private:
  struct TOwnedStores;
  // The store pointers above := those of FOwned.
  void PointAtOwnedStores();
  std::unique_ptr<TOwnedStores> FOwned;  // nil in a sub-document
};
