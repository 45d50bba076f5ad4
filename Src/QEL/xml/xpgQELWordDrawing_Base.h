// Hand-written part of the drawing-anchor unit that its generated classes
// stand on: the runtime names and the DrawingML classes (picture fill,
// shape properties, non-visual properties, shape style) as this unit uses
// them.
#pragma once

#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELWordDrawing {

using xpgQELCommon::TXpgAssigned;
using xpgQELCommon::TXpgAssigneds;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaContent;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;
using xpgQELCommon::TXPGAnyElements;
using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::XPGIntNotSet;
using xpgQELCommon::XPGWriteChild;
using xpgQELDrawingCommon::XPGWriteAssigned;
using xpgQELDrawingCommon::XPGWriteRequired;

// Namespaces written on the picture frame of a drawing.
inline constexpr std::u16string_view cNsDrawingMain = u"http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::u16string_view cNsDrawingPicture =
    u"http://schemas.openxmlformats.org/drawingml/2006/picture";

// Not-set offset of an anchor position (no posOffset).
inline constexpr int32_t cPosOffsetNotSet = 2147483647;

// Reading of child elements that a holder keeps verbatim (TXPGAnyElements):
// a reader that drops namespace prefixes (the WordprocessingML part reader)
// is asked to keep them, and the namespace declarations, for such an
// element and everything inside it, so it is written back as it was read.
class TXPGVerbatimReading {
 public:
  // From the holder's BeforeTag: prefixes are kept for the element that
  // starts now when AKeep (and dropped again otherwise, in case a kept
  // element was skipped). A reader that keeps prefixes anyway is left alone.
  void Start(TXpgReadXML& AReader, bool AKeep);
  // From the holder's AfterTag (and Clear): prefixes dropped again.
  void Stop();
  // Appends the element that starts now to AList and returns the object
  // that reads its attributes and content. Text that is only line breaks
  // and indentation is not kept, so read-write cycles do not let it grow.
  static TXPGBase* Keep(TXPGAnyElements& AList, TXpgReadXML& AReader);

 private:
  TXpgReadXML* FReader = nullptr;  // the reader told to keep prefixes
};

}  // namespace xpgQELWordDrawing
