/*
 * Builds an editor engine with its own styled document when none is given, and turns gallery
 * entries into graphics. A shape's markup goes through ImpDeclareVml, a single pass that copies
 * the text and tracks element depth, before the XML reader gets it. Only depth 0 elements need the
 * declarations, since XML namespaces reach down to nested ones.
 */
#include "QEL/editor/QELEditorImp.h"

#include <string>
#include <string_view>

#include "Platform/QELException.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/foundation/QELMetadataShapes.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// The gallery's fragments use the v and o prefixes without declaring them:
// each element at the top of the fragment gets both declarations.
std::u16string ImpDeclareVml(std::u16string_view AFragment)
{
  // The leading space lets this be spliced in straight after an element name.
  static constexpr std::u16string_view kDecl =
      u" xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
  std::u16string out;
  out.reserve(AFragment.size() + 4 * kDecl.size());
  int depth = 0;
  size_t i = 0;
  while (i < AFragment.size()) {
    const char16_t c = AFragment[i];
    if (c != u'<') {
      out += c;
      ++i;
      continue;
    }
    const bool closing = i + 1 < AFragment.size() && AFragment[i + 1] == u'/';
    const bool special = i + 1 < AFragment.size() && (AFragment[i + 1] == u'?' || AFragment[i + 1] == u'!');
    // The whole tag, quotes respected.
    size_t end = i + 1;
    // Holds the quote character that is open, so a > or the other kind of quote inside an
    // attribute value doesn't end the tag.
    char16_t quote = 0;
    while (end < AFragment.size() && (quote || AFragment[end] != u'>')) {
      if (quote) {
        if (AFragment[end] == quote) quote = 0;
      } else if (AFragment[end] == u'"' || AFragment[end] == u'\'') {
        quote = AFragment[end];
      }
      ++end;
    }
    // A tag with no closing > takes the rest of the fragment, which ends the loop.
    const std::u16string_view tag = AFragment.substr(i, end < AFragment.size() ? end - i + 1 : AFragment.size() - i);
    if (closing) {
      --depth;
      out += tag;
    } else if (special) {
      out += tag;
    } else {
      const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == u'/';
      if (depth == 0) {
        size_t name = 1;
        while (name < tag.size() && tag[name] != u' ' && tag[name] != u'/' && tag[name] != u'>') ++name;
        // For <v:rect id="a"> name is 7: <v:rect, the declarations, then the untouched rest.
        out += tag.substr(0, name);
        out += kDecl;
        out += tag.substr(name);
      } else {
        out += tag;
      }
      // A self-closed element opens no level, so a sibling after it at the top is still at depth
      // 0.
      if (!empty) ++depth;
    }
    i += tag.size();
  }
  return out;
}

}  // namespace

TQELEditorImp::TQELEditorImp(TObject* AOwner, TQELErrorManager* AErrors, TQELGDI* AGDI, TQELSysOptions* ASysOptions,
                             TQELArea* AScrArea, TQELLogDocEditor* AMainDoc)
    : TQELEditor(AErrors, AGDI, ASysOptions, AScrArea, AMainDoc), FOwner(AOwner)
{
  if (!AMainDoc) QELReadXmlDefaultStyles(GetMainDoc(), std::u16string(QELDocxDefaultStyles));
}

TQELGraphicObj* TQELEditorImp::InsertShape(TQELLogPara* APara, int32_t AShapeId)
{
  // The id comes from a command argument: never index past the gallery.
  if (AShapeId < 0 || AShapeId >= QELMetadataShapesCount) throw QELException(u"Shape id out of range");
  // Comes after the range check: a bad id raises even without a paragraph.
  if (!APara) return nullptr;
  const TQELShapeData& shape = QELMetadataShapesAll[size_t(AShapeId)];
  return QELReadXmlDefaultShape(GetFocusDoc(), int32_t(GetGDI()->PixelsPerInchX()), int32_t(GetGDI()->PixelsPerInchY()),
                                ImpDeclareVml(shape.Data), APara);
}
