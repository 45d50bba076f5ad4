// The DOCX part manager: stands between a DOCX package and the object
// trees of its parts. For one load it opens the package, parses the main
// document, styles and numbering into their WordprocessingML trees, reads
// settings, theme and the two document-properties parts into small DOMs,
// applies the settings it understands to the document properties, adds
// every image the document, its headers, footers and numbering refer to to
// the document's picture stores and registers the document's hyperlink
// relationships. Afterwards it serves headers, footers, notes and comments
// one part at a time and resolves image relationship ids while the DOCX
// reader walks the trees. One manager serves one package.
//
// Untrusted packages. Every part is read through the package model, which
// caps entry sizes, counts and the relationship tree (Platform/QELLimits.h).
// An image that lives outside the package (an external relationship) is
// never read unless the host names a folder in FExternalImageFolder; then
// only a regular file whose canonical path lies inside that folder is read,
// and only when it is no larger than the ImageStreamBytes limit. Anything
// else is skipped silently, as an image the picture store does not know.
// Settings are matched by the WordprocessingML namespace, whatever prefix
// the part binds to it.
//
// Damaged parts. Only the main document part is essential: when any other
// part cannot be read (it is missing from the archive or damaged in it, is
// not XML, or is cut short) it is skipped as if the package did not have
// it, so that the document is read with that part's defaults (no styles,
// no numbering, the default theme fonts, settings and document
// properties), and FOnPartSkipped hears the part's name and why. That
// holds for settings, theme, styles, numbering, the two document
// properties parts, image parts, and the headers, footers, notes and
// comments read later. A limit (Platform/QELLimits.h) that stops a part
// still stops the load, and so does anything else that is no damage of a
// part (OPCIsPartDamage): a fault of this library is not taken for damage.
// The main document part is essential: damaged, or empty, it refuses the
// file. Its relationships part is not: missing (while the package holds
// other parts), empty or damaged, the body is read without the pictures,
// headers, footers, notes and links it names, and FOnPartSkipped hears of
// it. The settings are applied all or nothing. An image part whose pixel
// size lies beyond ImageSide or ImagePixels keeps its bytes in the picture
// store (they are written back on saving) but shows nothing;
// FOnPictureRefused hears of each such part. An image part whose bytes are
// damaged (none at all, a header that gives no size, cut short) is kept
// as well, its picture keeping its place as an empty frame, and
// FOnPictureDamaged hears the part's name and what is wrong.
//
// Saving (QELDocxManager_Save.cpp). BeginSaveToStream opens a new package
// on the stream and stores the fixed parts first: core and extended
// document properties (the fixed templates, with the title, subject,
// author, keywords, description, category, status, last author, revision,
// dates, company, template and hyperlink base of FDocProps where those are
// not empty: a save never loses them), settings (the document's
// protection, default tab stop, theme font languages and formula
// separators as the loaded document stated them, the separators of
// FFormatSettings when it did not, even/odd headers, change tracking and
// the numbering of footnotes and endnotes where it is not the default)
// and the theme (a fixed one whose major and minor Latin faces are the
// document's: FThemeMajorFont, FThemeMinorFont). It numbers the pictures of
// the picture store and gives every URL hyperlink a relationship of the
// main document. The writer then asks for empty part trees, fills them and
// hands them back to be stored; an image is stored the first time a part
// refers to it (WriteImage), so unused pictures never reach the package.
// CommitSaveToStream writes the content types and the relationship parts
// and finishes the archive; the writer calls it also after a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/FormatSettings.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Types.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/wordml/xpgQELDOCX_Parts.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

struct TQELNoteNumbering;

// Takes into ANumbering what a w:footnotePr or w:endnotePr says of note
// numbering: AFormat a TST_NumberFormat value, AStart the number of the
// first note, ARestart a TST_RestartNumber value; -1 for what it does not
// say. Values outside their range are ignored.
void DocxReadNoteNumbering(TQELNoteNumbering& ANumbering, int32_t AFormat, int32_t AStart, int32_t ARestart);

// The warning a DOCX load records in the document's error collector for a
// part it skipped because it could not be read (the part's name and why),
// and for a picture the image limits kept from showing (the part's name
// and the limit's key); see "Damaged parts" above.
inline constexpr int32_t QELDocxWarnPartSkipped = 3610;
inline constexpr int32_t QELDocxWarnPictureRefused = 3611;
// The warning for a picture part whose bytes are damaged (the part's name
// and what is wrong); the picture keeps its place, an empty frame.
inline constexpr int32_t QELDocxWarnPictureDamaged = 3612;

// Raised for a file that is an OLE compound file rather than a ZIP package:
// an encrypted (password-protected) document, or a binary one.
class EDocxEncryptedError : public QELException {
  using QELException::QELException;
};

class TQELDOP;
class TQELNumberings;
class TQELHyperlinks;
class TQELPictures;
class TQELPicture;
class TQELDocumentProperties;

class TDocxManager : public TObject {
 public:
  TDocxManager(TQELDOP* ADOP, TQELNumberings* ANumberings, TQELHyperlinks* AHyperlinks, TQELPictures* AGraphics);
  ~TDocxManager() override;
  TDocxManager(const TDocxManager&) = delete;
  TDocxManager& operator=(const TDocxManager&) = delete;

  // Opens the package held by AStream and reads it (see the unit comment).
  // Errors of the package, the ZIP back end and the XML reader are not
  // caught; what was added to the document's stores before stays.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  // With FBodyLater a load reads the main document part but builds of its
  // tree only the final section properties (MainSectPr); the errors a
  // reading of the part raises are raised there all the same. ReadMainBody
  // then reads the part into FDocxDocument, calling AOnItems whenever items
  // of the body's block content have been read completely (see
  // TXPGReader::SetBodyItemsEvent), and frees the part's bytes.
  bool FBodyLater = false;
  xpgQELDOCX::TCT_SectPr* MainSectPr() const;
  void ReadMainBody(const std::function<void()>& AOnItems);
  // Empties the trees and DOMs and the container's tree and content types.
  void Clear();

  // A new tree (the caller frees it) of the header (footer) part whose
  // relationship id in the main document is AId; nullptr when there is no
  // such relationship. The part becomes the container's current item.
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadHeader(const std::u16string& AId);
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadFooter(const std::u16string& AId);
  // A new tree of that part; nullptr when the package has none.
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadFootnotes();
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadEndnotes();
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadComments();

  // The header or footer last read resolves image ids until ClearCurrOPCItem.
  void SaveCurrOPCItem();
  void ClearCurrOPCItem() { FCurrOPCItem = nullptr; }
  // The target, as the relationship gives it, of relationship ARId of the
  // current item (the main document when none); empty when there is none.
  std::u16string FindPictTargetByRId(const std::u16string& ARId) const;

  // Parse-problem handler: the text goes to FErrorList when one is attached.
  void ErrorError(TObject* Sender);

  // See "Damaged parts" in the unit comment. APart is the part's name in
  // the package; AReason the text of the error that stopped its reading.
  using TPartSkippedEvent = std::function<void(const std::u16string& APart, const std::u16string& AReason)>;
  using TPictureRefusedEvent = std::function<void(const std::u16string& APart, TQELLimit ALimit)>;
  TPartSkippedEvent FOnPartSkipped;
  TPictureRefusedEvent FOnPictureRefused;
  TPartSkippedEvent FOnPictureDamaged;
  // An image part that is no picture of a kind the store knows (neither by
  // its bytes nor by its name) is left out; this hears its name and why.
  TPartSkippedEvent FOnPictureLeftOut;
  // Runs ARead, the reading of the part APart; when it raises what a
  // damaged part raises (OPCIsPartDamage), the part is reported skipped and
  // False returned. Anything else, a limit's error too, raises on.
  bool ReadOptional(const std::u16string& APart, const std::function<void()>& ARead);

  // ---- Saving (see the unit comment)
  void BeginSaveToStream(TStream& AStream);
  void CommitSaveToStream();
  // A new, empty document-type part tree with the namespace declarations of
  // every part this manager writes; the caller owns it.
  std::unique_ptr<xpgQELDOCX::TDocxDocument> CreateDocument();
  // A header (footer) tree and its new package item header<AIndex>.xml
  // (footer<AIndex>.xml) in AOPC.
  std::unique_ptr<xpgQELDOCX::TDocxDocument> CreateHeaderFooter(bool AIsHeader, int32_t AIndex, TOPCItem*& AOPC);
  std::unique_ptr<xpgQELDOCX::TDocxDocument> CreateFootnotes();
  std::unique_ptr<xpgQELDOCX::TDocxDocument> CreateEndnotes();
  std::unique_ptr<xpgQELDOCX::TDocxDocument> CreateComments();
  // The manager keeps these two trees (FDocxStyles, FDocxNumbering).
  xpgQELDOCX::TDocxStyles* CreateStyles();
  xpgQELDOCX::TDocxNumbering* CreateNumbering();
  // Each serialises its tree into its part and clears the tree.
  void WriteMainDocument();
  void WriteHeaderFooter(xpgQELDOCX::TDocxDocument* ADoc, TOPCItem* AOPC, bool AIsHeader);
  void WriteFootnotes(xpgQELDOCX::TDocxDocument* ADoc);
  void WriteEndnotes(xpgQELDOCX::TDocxDocument* ADoc);
  void WriteComments(xpgQELDOCX::TDocxDocument* ADoc);
  void WriteStyles();
  void WriteNumbering();
  // The relationship id under which the current part refers to APicture;
  // the image part is stored on the first call for a picture.
  std::u16string WriteImage(TQELPicture* APicture);
  // The relationship id under which the numbering part refers to the
  // picture of a picture bullet (the part's item is made on the first call
  // and written by WriteNumbering).
  std::u16string WriteNumberingImage(TQELPicture* APicture);
  // The relationship id of an embedded object met while a tree is
  // serialised: "Unknown object in WriteRel" for anything but a picture.
  std::u16string WriteRel(TObject* AObject);
  // The settings part of this save (also for tests).
  std::unique_ptr<TXpgSimpleDOM> WriteSettings();
  // The theme part of this save (also for tests): the fixed theme with
  // FThemeMajorFont and FThemeMinorFont as its major and minor Latin faces.
  std::string WriteTheme() const;

  TStringList* FErrorList = nullptr;  // not owned
  std::unique_ptr<TXpgSimpleDOM> FDocPropsCore;
  std::unique_ptr<TXpgSimpleDOM> FDocPropsApp;
  std::unique_ptr<xpgQELDOCX::TDocxDocument> FDocxDocument;
  xpgQELDOCX::TCT_Document* FDocument = nullptr;  // of FDocxDocument; nil before a load
  std::unique_ptr<TXpgSimpleDOM> FDocxSettings;
  std::unique_ptr<TXpgSimpleDOM> FDocxTheme;
  std::unique_ptr<xpgQELDOCX::TDocxStyles> FDocxStyles;
  std::unique_ptr<xpgQELDOCX::TDocxNumbering> FDocxNumbering;
  TOPCItem* FNumberingItem = nullptr;  // made by WriteNumberingImage; not owned
  TQELDOP* FDOP;                  // not owned
  TQELNumberings* FNumberings;    // not owned
  TQELHyperlinks* FHyperlinks;    // not owned
  TQELPictures* FPictures;        // not owned
  std::unique_ptr<TOPC_DOCX> FOPC;
  TOPCItem* FOPCDoc = nullptr;
  TOPCItem* FCurrOPCItem = nullptr;
  // "w:evenAndOddHeaders" and "w:trackRevisions" of the settings: as read
  // on loading, to be written on saving.
  bool FEvenHeaders = false;
  bool FTrackRevisions = false;
  // The Latin faces the written theme gives its major and minor fonts, to
  // be set before BeginSaveToStream: the faces the document's runs and
  // styles that name a theme font ("majorHAnsi", "minorHAnsi") are read
  // with. Empty: the fixed theme's own (Cambria, Calibri).
  std::u16string FThemeMajorFont;
  std::u16string FThemeMinorFont;
  bool FUseAltZip = true;
  // Not owned; the document properties written to the core and extended
  // properties parts (nil: the templates as they are).
  TQELDocumentProperties* FDocProps = nullptr;
  // Decimal and list separators written to the settings.
  TFormatSettings FFormatSettings;
  // Empty: external images are never read. Otherwise the folder (usually
  // the document's own) whose regular files external images may name.
  std::u16string FExternalImageFolder;

 private:
  std::unique_ptr<TStream> FMainPart;                         // FBodyLater: the part's bytes
  std::unique_ptr<xpgQELDOCX::TDocxDocument> FMainSection;  // FBodyLater: its section properties
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ParsePart(std::unique_ptr<TStream> AStream);
  std::unique_ptr<TXpgSimpleDOM> ParseDOM(std::unique_ptr<TStream> AStream);
  // Whether the package holds parts its content types name besides AMain
  // (and the package's own properties).
  bool HoldsPartsBeside(const TOPCItem* AMain) const;
  // The name of the part AOwner's relationship of type AType points to
  // (the first one); AType's last segment when there is none.
  std::u16string PartName(const TOPCItem* AOwner, std::u16string_view AType) const;
  // A new tree of kind AKind of the part APart that AOpen opens; nullptr
  // when there is none or it was skipped.
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadDocumentPart(const std::u16string& APart,
                                                              const std::function<std::unique_ptr<TStream>()>& AOpen,
                                                              xpgQELDOCX::TST_RootDocType AKind);
  std::unique_ptr<xpgQELDOCX::TDocxDocument> ReadHeaderFooter(bool AHeader, const std::u16string& AId);
  // Adds the picture of AItem from AData (extension AExt) to AStore and
  // reports it when the image limits keep it from showing.
  TQELPicture* AddPictureData(TQELPictures* AStore, TOPCItem* AItem, TStream& AData, const std::u16string& AExt);
  void AddPicture(TOPCItem* AItem);
  void AddExternalPicture(TOPCItem* AItem);
  void ApplySettings();
  void RouteErrors(TXpgPErrors* AErrors);
  void WriteDocumentPart(xpgQELDOCX::TDocxDocument* ADoc, TOPCItem* AItem);
  void WriteHyperlinks();
  void WriteImages();
  void WriteDocProps();
  int32_t FExtraImages = 0;  // pictures outside the store stored in this save
  // The image parts this save stored, by picture: its number and extension.
  // Kept by the save itself, never on the pictures, so that nothing an
  // earlier save (or another writer) left on a picture keeps this one from
  // storing it or numbers two pictures alike.
  struct TSavedImage {
    int32_t Index = 0;
    std::u16string Ext;
  };
  std::map<const TQELPicture*, TSavedImage> FSavedImages;
};
