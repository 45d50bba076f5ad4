// TVerso: the non-visual document component. It owns one main document and
// its error collector for its whole life, picks reader or writer by a file
// name's extension, and converts a document by loading it in one format
// and saving it in another.
//
// Loading a file: the bytes decide where they say what they are (a ZIP
// package is DOCX or ODT by its parts, "{\rtf" is RTF, a compound file is
// a Word document or an encrypted DOCX package, a Word file older than
// Word 97 goes to the Word reader, which names its version and refuses it;
// "%PDF" is refused); where they say nothing, the extension does. Under
// .rtf or .html, bytes that are no RTF are a page when they hold a tag,
// else plain text when they look like text; under an unlisted extension
// or none, a page is one that starts with a tag and names an element
// every page has. A file whose bytes are another readable format than its
// extension names is read as what it is, with warning
// QELVersoWarnContentType; bytes of a format the component does not read
// (PDF, a spreadsheet, a presentation, a ZIP archive of no document,
// binary data under .rtf or .html), an unlisted extension or none whose
// bytes say nothing, and an empty file of a binary format raise
// EVersoFileError "Do not know how to read this file: <why> (it reads
// ...)". An empty .txt, .rtf or .html file loads as an empty document with
// warning QELVersoWarnEmptyFile. Stream loads decide the same way, with
// the type the caller gives in place of the extension (aftUnknown: the
// bytes alone decide, as for an unlisted extension).
//
// A load that refuses the bytes before reading leaves document and
// Filename as they were. Once a reader has started, the document is
// cleared; when it raises, the document holds what it built and Filename
// is emptied, so that no save to Filename() writes that over the file
// loaded or saved before.
//
// Every error a file load raises names the file (QELException::NameFile),
// and so does every text the document's error collector holds after it,
// and the readers name the part of a package an error comes from
// (NamePart): 'Unexcpected end of file in XML (part "word/document.xml" of
// file "a.docx")'.
//
// Formats through the component:
//   DOCX  read and written in full
//   RTF   read (replacing the document) and written (whole document)
//   HTML  read after the section got zero margins and landscape; written
//         as one page (SaveToStream writes no picture files)
//   PDF   not read; written without encryption (SaveToFilePDF for PDF/A
//         and passwords)
//   TXT   read by the text importer (QEL/document/QELImportText.h): a
//         byte-order mark (UTF-8, UTF-16), else UTF-8 when the bytes are
//         UTF-8, else Windows-1252; CR LF, LF and CR each end a paragraph,
//         a tab is a tab run, other control characters are dropped.
//         Written as UTF-8 with a byte-order mark, CR LF after every
//         paragraph (QELTextFileBytes): every character is kept
//   ODT   read by the ODT reader
//   DOC   read by the Word 97-2003 reader, which refuses what it cannot
//         read
// DOC, ODT and unlisted extensions cannot be written: SaveToFile and
// SaveToStream raise "Do not know how to write this file. <why> (it writes
// ...)" before anything is created or written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Component.h"
#include "Platform/QELException.h"
#include "QEL/foundation/QELDefs.h"

class TStream;
class TQELErrorManager;

// What the component raises for a file it does not read: an unlisted
// extension, PDF, bytes of another kind of file, an empty binary file.
class EVersoFileError : public QELException {
  using QELException::QELException;
};

// The warnings a load records first: the file was empty (loaded as an
// empty document), and the file's bytes are another format than its
// extension names (read as what they are). Both name the file.
inline constexpr int32_t QELVersoWarnEmptyFile = 3640;
inline constexpr int32_t QELVersoWarnContentType = 3641;
class TQELLogDocEditor;

// The PDF writer's permission bits (as PDF/QELWritePDF.h declares them).
using TQELPdfEncryptionPermissions = uint8_t;

// Reads AStream as AType into ADoc, which the caller has emptied: DOCX, RTF,
// HTML (after zero margins and landscape), ODT, TXT and DOC; PDF raises
// EVersoFileError, other types "Do not know how to read this file.". Nothing
// is sniffed here.
void VersoReadDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType);
// The type a save to AFilename writes by its extension (TVerso::GetFiletype's
// table); aftUnknown for a name whose extension names no format written
// (.docm, .dotx, .dotm, .doc, .odt, another or none).
TQELFileType VersoSaveType(const std::u16string& AFilename);
// The load decision for the file AFilename whose bytes AStream holds (its
// position is kept): the type TVerso::LoadFromFile reads it as, and the
// warning that load records first (AWarning empty and AWarningNo 0 when
// none). Raises what that load raises for bytes it refuses, naming the
// file. For hosts that read the file themselves (pictures beside a page).
TQELFileType VersoDecideLoad(TStream& AStream, const std::u16string& AFilename, std::u16string& AWarning,
                             int32_t& AWarningNo);
// Writes ADoc to AStream as AType: DOCX, RTF, HTML, PDF, TXT (UTF-8 with a
// byte-order mark, CR LF); other types raise "Do not know how to write this file.".
void VersoWriteDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType);
// Runs ALoad, the load of the file AFilename: an error it raises goes on
// naming the file (QELException::NameFile), the ZIP layer's "Invalid ZIP
// archive" saying that it is not a ZIP package, or one that is damaged or
// cut short.
void VersoLoadNamed(const std::u16string& AFilename, const std::function<void()>& ALoad);

// The loads and saves of both document components (TVerso and the macOS
// component TVersoFmx): one decision, one rule. ADoc and AErrors are the
// component's document and collector, AName its Filename.
//  - A load reads the bytes once (up to the limit MemoryStreamBytes) and
//    decides and reads on them, so a file emptied or cut short while it is
//    loaded is judged by the bytes read. Bytes refused before reading leave
//    document, collector and AName as they were; once a reader has started,
//    a reader that raises leaves what it built and empties AName.
//  - A save checks name and type before anything is created, makes the
//    whole output in memory and writes it through WriteFileAtomic; AName is
//    set on success.
// "Filename is missing" for an empty name, "The component has no document
// at design time" without a document.
void VersoLoadFromFile(TQELLogDocEditor* ADoc, TQELErrorManager* AErrors, const std::u16string& AFilename,
                       std::u16string& AName);
// From the stream's position; AName is emptied on success.
void VersoLoadFromStream(TQELLogDocEditor* ADoc, TQELErrorManager* AErrors, TStream& AStream, TQELFileType AType,
                         std::u16string& AName);
// AWritesPDF: whether this deliverable makes PDF (the macOS one prints it).
void VersoSaveToFile(TQELLogDocEditor* ADoc, const std::u16string& AFilename, bool AWritesPDF, std::u16string& AName);

class TVerso : public TComponent {
 public:
  // Outside design time: an error collector recording everything and
  // raising nothing, a main document reporting to it with one empty
  // paragraph, and the built-in style set. A component created under a
  // designing owner makes neither (Editor is nil then).
  explicit TVerso(TComponent* AOwner);
  ~TVerso() override;

  // Empties the error collector and the whole document; the style sheet is
  // empty afterwards (the built-in set is not loaded again).
  void Clear();

  // The type an extension names, the one table loads and saves go by: the
  // text from the last dot of the file name (not of a folder), lower-cased,
  // compared exactly with .docx, .docm, .dotx, .dotm (aftDOCX), .doc, .rtf,
  // .html, .htm, .pdf, .odt, .txt; anything else, no extension and a bare
  // final dot give aftUnknown. Saves write .docx, .rtf, .html, .htm, .pdf
  // and .txt.
  static TQELFileType GetFiletype(const std::u16string& AFilename);

  // "Filename is missing" for an empty name; the file is opened for
  // reading (EFOpenError otherwise, nothing cleared) and loaded as the top
  // of this file says; Filename is set when the load succeeds and emptied
  // when a reader fails. Every error raised names the file.
  void LoadFromFile(const std::u16string& AFilename);
  // Decides, clears collector and document, then reads AStream from its current
  // position as AFiletype, or as what its bytes say they are (see the top
  // of this file; aftUnknown: the bytes alone). Filename is emptied on
  // success and when a reader raises (what it built so far stays); bytes
  // refused before reading leave document and Filename as they were.
  void LoadFromStream(TStream& AStream, TQELFileType AFiletype);

  // "Filename is missing" for an empty name; "Do not know how to write this
  // file." naming the extension and the formats written, for DOC, ODT and
  // unlisted extensions, before any file exists.
  // The file is replaced only once the whole output is made (written beside
  // it and renamed over it), so a failing writer leaves no partial file; a
  // symbolic link is written through, a file the user may not write is
  // refused, mode and group are kept, a device or FIFO is written into
  // and stays one (WriteFileAtomic, Platform/Streams.h).
  // Filename is set on success.
  void SaveToFile(const std::u16string& AFilename);
  // Writes from the stream's current position; Filename is not changed.
  void SaveToStream(TStream& AStream, TQELFileType AFiletype);
  // The document as PDF with PDF/A and encryption options, passed to the
  // PDF writer unchanged; Filename is not changed.
  void SaveToFilePDF(const std::u16string& AFilename, bool APDFA, const std::u16string& AOpenPassword,
                     const std::u16string& APermissionsPassword, TQELPdfEncryptionPermissions APermissions);

  TQELLogDocEditor* Editor() const { return FEditor.get(); }
  TQELLogDocEditor* GetEditor() const { return FEditor.get(); }
  const std::u16string& Filename() const { return FFilename; }

  // Always "2.00.49"; setting is accepted and ignored (form files store it).
  std::u16string GetComponentVersion() const;
  void SetComponentVersion(const std::u16string& AValue);

 private:
  // Declared before the document, so the document goes first.
  std::unique_ptr<TQELErrorManager> FErrors;
  std::unique_ptr<TQELLogDocEditor> FEditor;
  std::u16string FFilename;
};

// The class put on the component palette; adds nothing.
class TVersoVcl : public TVerso {
 public:
  using TVerso::TVerso;
};

