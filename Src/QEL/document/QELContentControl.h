// A content control around paragraphs and tables (a block-level structured
// document tag: a table of contents, a cover page, a text an author locked)
// as a file gave it. Its content is read as the container's own items; each
// item names the innermost control it stands in, and a DOCX save writes the
// control back around the items that name it. The layout does not act on it.
#pragma once

#include <cstdint>
#include <string>

enum TQELContentControlKind : uint8_t {
  acckNone = 0,   // no kind said
  acckDocPartObj,  // a building block (FDocPartGallery "Table of Contents" ...)
  acckDocPartList,
  acckRichText,
  acckText,
  acckGroup,
  acckBibliography,
  acckCitation,
  acckEquation,
  acckPicture,
};

class TQELContentControl {
 public:
  // The control this one stands inside; nil at the top of its container.
  // Owned by the same container.
  const TQELContentControl* FParent = nullptr;
  TQELContentControlKind FKind = acckNone;
  bool FHasId = false;
  int32_t FId = 0;
  std::u16string FAlias, FTag;
  // The lock as the file names it ("sdtLocked", "contentLocked",
  // "sdtContentLocked", "unlocked"); "" when none.
  std::u16string FLock;
  bool FTemporary = false;
  bool FShowingPlaceholder = false;
  // The building block shown while the control is empty; "" when none.
  std::u16string FPlaceholder;
  // Of a building block (acckDocPartObj, acckDocPartList).
  std::u16string FDocPartGallery, FDocPartCategory;
  bool FDocPartUnique = false;
};
