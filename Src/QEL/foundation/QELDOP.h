// Whole-document records: document formatting and view settings (TQELDOP),
// document protection as WordprocessingML carries it (TQELDOPProtection) and
// the core and extended document properties (TQELDocumentProperties).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Types.h"
#include "QEL/foundation/QELTabsBorders.h"

enum TQELDopHLinkSelMode : uint8_t {
  adhsmCtrl = 0,  // a hyperlink is followed on a click with the control key
  adhsmAlways,    // on any click
};

enum TQELDOPProtectionEditing : uint8_t {
  adpeNone = 0,
  adpeReadOnly,
  adpeComments,
  adpeForms,
  adpeTrackChanges,
};

// Document protection settings. The hash and salt are the texts stored in
// the document; nothing here computes or logs a password.
class TQELDOPProtection : public TObject {
 public:
  TQELDOPProtectionEditing FEditing = adpeNone;
  bool FEnforcement = false;
  std::u16string FCryptProviderType;
  std::u16string FCryptAlgorithmClass;
  std::u16string FCryptAlgorithmType;
  std::u16string FCryptAlgorithmSid;
  int32_t FCryptSpinCount = 0;
  std::u16string FHash;
  std::u16string FSalt;

  void Clear();
  // Clear, then editing AEditing (not enforced).
  void Protect(TQELDOPProtectionEditing AEditing);
  // Ready for a new password: read-only, enforced, provider "rsaFull",
  // class "hash", type "typeAny", algorithm id "4", 100000 spins, hash and
  // salt emptied (the caller computes and stores them).
  void PreparePassword();
  // Forms editing with enforcement.
  bool GetFormEnabled() const;
  // True: forms editing, enforced. False: when form protection is on, it is
  // switched off (no editing restriction, not enforced); other protection
  // is left alone.
  void SetFormEnabled(bool AValue);
};

// The number formats of WordprocessingML (QELNumbering.h).
enum TQELNumberingStyleExType : uint8_t;

// Where the numbers of a document's notes start afresh.
enum TQELNoteRestart : uint8_t {
  anrContinuous = 0,  // never: the notes count through the document
  anrEachSection,
  anrEachPage,
};

// How the footnotes or the endnotes of a document are numbered: the number
// format, the number the first note shows, and where counting restarts.
struct TQELNoteNumbering {
  TQELNumberingStyleExType FFormat{};  // decimal
  int32_t FStart = 1;
  TQELNoteRestart FRestart = anrContinuous;

  // The numbering a document has when it says nothing: footnotes in
  // decimal, endnotes in lower-case Roman numerals, both from 1.
  static TQELNoteNumbering Default(bool AEndnote);
  bool operator==(const TQELNoteNumbering& A) const = default;
  // The label of the note at 0-based AIndex in the format ("iii" for the
  // third endnote by default).
  std::u16string NumberText(int32_t AIndex) const;
};

class TQELDOP : public TObject {
 public:
  bool FIsPrinting = false;
  uint32_t FColor = 0xFFFFFF;      // page colour
  double FTabWidth = 65.2;         // interval of the default tab stops, points
  std::unique_ptr<TQELTabStop> FDefTab;  // alignment and leader of the default tab stop
  std::unique_ptr<TQELDOPProtection> FProtection;
  TQELDopHLinkSelMode FHyperlinkMode = adhsmCtrl;
  bool FShowTableOutline = false;
  double FInterpageSpace = 20.0;   // gap between pages on screen, points
  // Web layout: sections take their page size from FScreenWidth/FWebHeight
  // and all margins from their web margin; no gap between pages.
  bool FWebLayout = false;
  double FScreenWidth = 0;
  double FWebHeight = 0;
  bool FDefaultHdrsFtrs = false;
  // What a loaded WordprocessingML document says of its own language and
  // number punctuation, written back when it is saved; empty when it did
  // not say. The theme font languages (Latin, East Asian, complex script)
  // decide how ordinal and counting list numbers read.
  std::u16string FThemeFontLang;
  std::u16string FThemeFontLangEastAsia;
  std::u16string FThemeFontLangBidi;
  // The language of the document's text (the default run properties'
  // language: Latin, East Asian, complex script), as read.
  std::u16string FDefaultLang;
  std::u16string FDefaultLangEastAsia;
  std::u16string FDefaultLangBidi;
  std::u16string FDecimalSymbol;
  std::u16string FListSeparator;
  // The numbering of footnotes and of endnotes (their reference marks and
  // the labels before the notes' text).
  TQELNoteNumbering FFootnoteNumbering = TQELNoteNumbering::Default(false);
  TQELNoteNumbering FEndnoteNumbering = TQELNoteNumbering::Default(true);

  TQELDOP();
  TQELDOP(const TQELDOP&) = delete;
  TQELDOP& operator=(const TQELDOP&) = delete;
  ~TQELDOP() override;

  // Keeps the printing flag, hyperlink mode, screen size and header mode;
  // empties the language and punctuation settings; notes numbered as by
  // default.
  void Clear();
  // 0 in web layout.
  double GetInterpageSpace() const;
  // Values of 0 and below are ignored.
  void SetTabWidth(double AValue);
  double GetTabWidth() const { return FTabWidth; }
  const TQELNoteNumbering& NoteNumbering(bool AEndnote) const
  {
    return AEndnote ? FEndnoteNumbering : FFootnoteNumbering;
  }
};

class TQELDocumentProperties : public TObject {
 public:
  std::u16string FTitle;
  std::u16string FAuthor;
  std::u16string FLastModifiedBy;
  std::u16string FRevision;
  TDateTime FLastPrinted = 0;
  TDateTime FCreated = 0;
  TDateTime FLastModified = 0;
  std::u16string FTemplate;
  std::u16string FCompany;
  std::u16string FComment;
  std::u16string FTags;
  std::u16string FSubject;
  std::u16string FCategories;
  std::u16string FStatus;
  std::u16string FHyperlinkBase;
  std::u16string FApplication;
  std::u16string FAppVersion;
  std::u16string FFilename;
  TNotifyEvent FRevAddEvent;
  TNotifyEvent FRevDelEvent;

  // Empties the texts, created and last-modified = now; keeps the
  // application version and file name.
  void Clear();
};
