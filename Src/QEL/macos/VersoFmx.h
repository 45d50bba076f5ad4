// TVersoFmx: the document component of the macOS package, the counterpart
// of TVerso (QEL/component/QELVerso.h) for toolkit applications. It owns an
// error collector and one main document for its whole life (at design time
// too), picks reader or writer by a file name's extension (TVerso's
// GetFiletype), and hands its document to TQELPreviewFmx and TQELPrintFmx;
// PDF is made by printing with TQELPrintFmx.
//
// Loading a readable type (DOCX, DOC, RTF, HTML, ODT, TXT) first empties
// the error collector and the document, so two loads never mix. DOC is read
// by the Word 97-2003 reader when the stream is a compound file (any other
// stream leaves the document empty). HTML is read after the section got
// zero margins and landscape. TXT is read as UTF-8 or UTF-16 when a
// byte-order mark says so, else as Windows-1252.
//
// Refused with a clear error before anything is cleared, created or
// written: loading PDF or an unknown type ("Do not know how to read this
// file."), saving DOC, ODT, PDF or an unknown type ("Do not know how to
// write this file."). An empty file name gives "Filename is missing".
#pragma once

#include <memory>
#include <string>

#include "Platform/Component.h"
#include "QEL/foundation/QELDefs.h"

class TStream;
class TQELErrorManager;
class TQELLogDocEditor;

class TVersoFmx : public TComponent {
 public:
  explicit TVersoFmx(TComponent* AOwner);
  ~TVersoFmx() override;

  // Empties the error collector and the document.
  void Clear();
  static TQELFileType GetFiletype(const std::u16string& AFilename);

  // Filename is set only when the load succeeds.
  void LoadFromFile(const std::u16string& AFilename);
  // Reads from the stream's position; Filename is emptied on success. When
  // a reader raises, what it built stays and Filename keeps its value.
  void LoadFromStream(TStream& AStream, TQELFileType AFiletype);
  // The file is replaced only once the whole output is made; Filename is
  // set on success.
  void SaveToFile(const std::u16string& AFilename);
  // Writes at the stream's position; Filename is not changed.
  void SaveToStream(TStream& AStream, TQELFileType AFiletype);

  TQELLogDocEditor* Editor() const { return FEditor.get(); }
  TQELLogDocEditor* GetEditor() const { return FEditor.get(); }
  TQELErrorManager* Errors() const { return FErrors.get(); }
  const std::u16string& Filename() const { return FFilename; }

  // Always "2.00.49"; setting is accepted and ignored.
  std::u16string GetComponentVersion() const;
  void SetComponentVersion(const std::u16string& AValue);

 private:
  std::unique_ptr<TQELErrorManager> FErrors;
  std::unique_ptr<TQELLogDocEditor> FEditor;
  std::u16string FFilename;
};

void VersoFmx_Initialization();
void VersoFmx_Finalization();
