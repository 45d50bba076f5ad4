// The RTF importer. Reading RTF is not built yet: every load raises
// EQELFormatNotAvailable ("Reading RTF is not available in this build")
// before touching the editor or the target container.
#pragma once

#include "QEL/document/QELImportDoc.h"

class TQELReadRTF : public TQELImportDoc {
 public:
  explicit TQELReadRTF(TQELLogDocEditor* AEditor) : TQELImportDoc(AEditor) {}

  void LoadFromFile(const std::u16string& AFilename) override;
  void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) override;
  // The same as LoadFromStream(AStream, nullptr, false).
  void LoadFromStream(TStream& AStream, bool AAppend) override;
  // Reads into AParas (nil: the editor is cleared and its body is the target).
  void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) override;
};
