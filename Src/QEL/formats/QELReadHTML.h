// The HTML importer. Reading HTML is not built yet: every load raises
// EQELFormatNotAvailable ("Reading HTML is not available in this build")
// before touching the editor or the target container.
#pragma once

#include "QEL/document/QELImportDoc.h"

class TQELReadHTML : public TQELImportDoc {
 public:
  explicit TQELReadHTML(TQELLogDocEditor* AEditor) : TQELImportDoc(AEditor) {}

  void LoadFromFile(const std::u16string& AFilename) override;
  void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) override;
  void LoadFromStream(TStream& AStream, bool AAppend) override;
  // Reads into AParas (the editor's body when nil).
  void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) override;
};
