// TVersoFmx: the document component of the macOS package, the counterpart
// of TVerso (QEL/component/QELVerso.h) for toolkit applications. It owns an
// error collector and one main document for its whole life (at design time
// too), picks reader or writer by a file name's extension (TVerso's
// GetFiletype), and hands its document to TQELPreviewFmx and TQELPrintFmx;
// PDF is made by printing with TQELPrintFmx.
//
// Loads and saves follow the one rule of the document components
// (VersoLoadFromFile, VersoLoadFromStream and VersoSaveToFile in
// QEL/component/QELVerso.h): the same decision of what a file is (its bytes
// where they say it, else its extension), the same warnings and
// EVersoFileError refusals, the same readers; a reader that raises empties
// Filename with the document, refused bytes leave both as they were; a save
// writes the whole output through WriteFileAtomic. The one difference: PDF
// is not written here (EVersoFileError; print it with TQELPrintFmx).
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

  // Filename is set only when the load succeeds, emptied when a reader
  // raises.
  void LoadFromFile(const std::u16string& AFilename);
  // Reads from the stream's position; Filename is emptied on success and
  // when a reader raises (what it built stays).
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
