// The RTF writer. Writing RTF is not built yet: SaveToStream raises
// EQELFormatNotAvailable ("Writing RTF is not available in this build")
// and writes nothing.
#pragma once

#include "Platform/Types.h"

class TQELLogDocEditor;
class TQELLogSelection;
class TStream;

class TQELWriteRTF : public TObject {
 public:
  // ADoc (not owned) must outlive the writer.
  explicit TQELWriteRTF(TQELLogDocEditor* ADoc) : FDoc(ADoc) {}

  // The whole body (ASelection nil) or a copy of the selected content, as
  // one complete RTF document.
  void SaveToStream(TStream& AStream, TQELLogSelection* ASelection);

 private:
  TQELLogDocEditor* FDoc;  // not owned
};
