// The editor engine as the word-processor control owns it: a TQELEditor
// that knows its owner, starts a main document of its own with the
// built-in styles, and inserts shapes from the built-in shape gallery.
#pragma once

#include <cstdint>

#include "QEL/editor/QELEditor.h"

class TQELEditorImp : public TQELEditor {
 public:
  // AOwner (not owned, may be nil) is the control hosting the engine. With
  // AMainDoc nil the engine's own main document gets the built-in styles.
  TQELEditorImp(TObject* AOwner, TQELErrorManager* AErrors, TQELGDI* AGDI, TQELSysOptions* ASysOptions,
                TQELArea* AScrArea, TQELLogDocEditor* AMainDoc = nullptr);

  TObject* GetOwner() const { return FOwner; }

  // The gallery entry AShapeId (QELMetadataShapesAll) as a graphic in the
  // focus document, anchored in APara; nil when the entry holds no shape.
  // An id outside the gallery raises "Shape id out of range".
  TQELGraphicObj* InsertShape(TQELLogPara* APara, int32_t AShapeId) override;

 private:
  TObject* FOwner;
};
