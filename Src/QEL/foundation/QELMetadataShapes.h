// The built-in shape library the editor offers for insertion.
//
// Each entry is one VML fragment as a document would hold it: a
// v:shapetype followed by a v:shape that uses it (absolute position, size in
// points), or a single v:rect, v:roundrect or v:oval. The editor hands the
// fragment of the chosen entry to the DOCX reader's default-shape routine,
// which adds the graphic to a paragraph. Fragments use the prefixes v
// ("urn:schemas-microsoft-com:vml") and o
// ("urn:schemas-microsoft-com:office:office") without declaring them: the
// reader supplies the declarations.
#pragma once

#include <array>
#include <string_view>

struct TQELShapeData {
  std::u16string_view Name;  // display name
  std::u16string_view Data;  // the VML fragment
  bool TextBox;              // the shape can take text
};

inline constexpr int QELMetadataShapesCount = 39;

// Indexed by the editor's shape choice (0 = Line ... 38 = Right Brace).
extern const std::array<TQELShapeData, QELMetadataShapesCount> QELMetadataShapesAll;
