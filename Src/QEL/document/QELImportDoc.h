// The common base of every importer that reads a foreign format into a
// document editor (plain text here; RTF and HTML with the format readers).
//
// An importer is created for one editor, used for one load and freed. The
// file forms open the named file and call the matching stream form with
// AAppend false. LoadFromStream(AStream, AAppend) reads into the editor's
// body, clearing the editor first unless AAppend is true;
// LoadFromStream(AStream, AParas, AAppend) reads into the given container
// and leaves the editor's body alone.
#pragma once

#include <string>

#include "Platform/Types.h"

class TQELLogDocEditor;
class TQELLogParas;
class TStream;

class TQELImportDoc : public TObject {
 public:
  // AEditor (not owned) must outlive the importer.
  explicit TQELImportDoc(TQELLogDocEditor* AEditor) : FDoc(AEditor) {}
  ~TQELImportDoc() override = default;
  TQELImportDoc(const TQELImportDoc&) = delete;
  TQELImportDoc& operator=(const TQELImportDoc&) = delete;

  // A file that cannot be opened raises the platform's stream error and
  // nothing is read.
  virtual void LoadFromFile(const std::u16string& AFilename) = 0;
  virtual void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) = 0;
  virtual void LoadFromStream(TStream& AStream, bool AAppend) = 0;
  virtual void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) = 0;

  TQELLogDocEditor* GetDoc() const { return FDoc; }
  // Whether the importer may change the editor's page layout (margins of
  // its section); true after construction.
  bool GetModifyLayout() const { return FModifyLayout; }
  void SetModifyLayout(bool Value) { FModifyLayout = Value; }

 protected:
  TQELLogDocEditor* FDoc;  // not owned
  bool FModifyLayout = true;
};
