// Helpers of the DrawingML fill, effect, line, text and path tests: a
// holder that reads a list of DrawingML fragments (each into the class of
// its element) and writes them back, and the comparison of XML texts after
// canonicalisation with xmllint.
#pragma once

#include <functional>
#include <memory>
#include <cctype>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "SchemaTestSupport.h"
#include "TestSupport.h"

namespace drawingtest {

using namespace xpgQELDrawingCommon;
using schematest::A;
using schematest::U;

inline constexpr const char* kRootOpen =
    "<a:fragments xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">";
inline constexpr const char* kRootClose = "</a:fragments>";

// The document element's children, each read into the schema class of its
// local name and written back under "a:" + that name ("pic:blipFill" for a
// picture's blip fill), so that a reader that drops prefixes gives the same
// output.
class TFragments : public TXPGBase {
 public:
  explicit TFragments(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

  struct TItem {
    std::u16string QName;
    std::unique_ptr<TXPGBase> Object;
    std::function<void(TXpgWriteXML&)> Write;
  };

  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    const std::u16string local(xpgQELCommon::XPGLocalName(AReader.QName()));
    const std::u16string q = (local == u"blipFill" ? u"pic:" : u"a:") + local;
    if (local == u"ln" || local == u"uLn") return Add<TCT_LineProperties>(q);
    if (local == u"rPr" || local == u"defRPr" || local == u"endParaRPr")
      return Add<TCT_TextCharacterProperties>(q);
    if (local == u"latin" || local == u"ea" || local == u"cs" || local == u"sym" ||
        local == u"buFont")
      return Add<TCT_TextFont>(q);
    if (local == u"noFill") return Add<TCT_NoFillProperties>(q);
    if (local == u"solidFill") return Add<TCT_SolidColorFillProperties>(q);
    if (local == u"gradFill") return Add<TCT_GradientFillProperties>(q);
    if (local == u"blipFill") return Add<TCT_BlipFillProperties>(q);
    if (local == u"pattFill") return Add<TCT_PatternFillProperties>(q);
    if (local == u"gs") return Add<TCT_GradientStop>(q);
    if (local == u"blip") return Add<TCT_Blip>(q);
    if (local == u"tile") return Add<TCT_TileInfoProperties>(q);
    if (local == u"stretch") return Add<TCT_StretchInfoProperties>(q);
    if (local == u"tint") return Add<TCT_TintEffect>(q);
    if (local == u"clrChange") return Add<TCT_ColorChangeEffect>(q);
    if (local == u"alphaOutset") return Add<TCT_AlphaOutsetEffect>(q);
    if (local == u"prstShdw") return Add<TCT_PresetShadowEffect>(q);
    if (local == u"reflection") return Add<TCT_ReflectionEffect>(q);
    if (local == u"xfrm") return Add<TCT_TransformEffect>(q);
    if (local == u"duotone") return Add<TCT_DuotoneEffect>(q);
    if (local == u"effectLst") return Add<TCT_EffectList>(q);
    if (local == u"effectDag" || local == u"cont") return Add<TCT_EffectContainer>(q);
    if (local == u"outerShdw") return Add<TCT_OuterShadowEffect>(q);
    if (local == u"softEdge") return Add<TCT_SoftEdgesEffect>(q);
    if (local == u"blend") return Add<TCT_BlendEffect>(q);
    if (local == u"extLst") return Add<TCT_OfficeArtExtensionList>(q);
    if (local == u"hlinkClick" || local == u"hlinkMouseOver") return Add<TCT_Hyperlink>(q);
    if (local == u"lnSpc" || local == u"spcBef" || local == u"spcAft")
      return Add<TCT_TextSpacing>(q);
    if (local == u"spcPts") return Add<TCT_TextSpacingPoint>(q);
    if (local == u"buNone") return Add<TCT_TextNoBullet>(q);
    if (local == u"buSzTx") return Add<TCT_TextBulletSizeFollowText>(q);
    if (local == u"buAutoNum") return Add<TCT_TextAutonumberBullet>(q);
    if (local == u"buChar") return Add<TCT_TextCharBullet>(q);
    if (local == u"buBlip") return Add<TCT_TextBlipBullet>(q);
    if (local == u"tabLst") return Add<TCT_TextTabStopList>(q);
    if (local == u"moveTo") return Add<TCT_Path2DMoveTo>(q);
    if (local == u"lnTo") return Add<TCT_Path2DLineTo>(q);
    if (local == u"arcTo") return Add<TCT_Path2DArcTo>(q);
    if (local == u"cubicBezTo") return Add<TCT_Path2DCubicBezierTo>(q);
    if (local == u"quadBezTo") return Add<TCT_Path2DQuadBezierTo>(q);
    if (local == u"close") return Add<TCT_Path2DClose>(q);
    ADD_FAILURE() << "no class for fragment " << A(AReader.QName());
    return nullptr;
  }

  template <typename T>
  T* Add(const std::u16string& AQName) {
    auto object = std::make_unique<T>(FOwner);
    T* p = object.get();
    p->FAssigneds = {xaRead};
    Items.push_back({AQName, std::move(object), [p, AQName](TXpgWriteXML& AWriter) {
                       p->CheckAssigned();
                       if (p->Assigned()) XPGWriteChild(AWriter, *p, AQName);
                     }});
    return p;
  }

  std::vector<TItem> Items;
};

// Root of a read: the document element goes to the holder.
inline void ReadFragments(schematest::TTestDoc& ADoc, TFragments& AHolder, const std::string& AXml,
                          bool AWordLike = false) {
  if (AWordLike)
    schematest::ReadWordLike(ADoc, &AHolder, AXml);
  else
    schematest::ReadDrawing(ADoc, &AHolder, AXml);
}

// The holder's items written inside the same document element as the
// fixtures (with the XML declaration).
inline std::string WriteFragments(TFragments& AHolder) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.AddAttribute(u"xmlns:a", u"http://schemas.openxmlformats.org/drawingml/2006/main");
    w.AddAttribute(u"xmlns:r",
                   u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    w.AddAttribute(u"xmlns:pic", u"http://schemas.openxmlformats.org/drawingml/2006/picture");
    w.BeginTag(u"a:fragments");
    for (auto& item : AHolder.Items) item.Write(w);
    w.EndTag();
  }
  return ms.AsString();
}

// One item written alone, as markup without line ends.
inline std::string WriteItem(TFragments::TItem& AItem) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.BeginTag(u"x");
    AItem.Write(w);
    w.EndTag();
  }
  std::string s = ms.AsString();
  const size_t open = s.find("<x>");
  const size_t close = s.rfind("</x>");
  if (open == std::string::npos || close == std::string::npos) return s;
  s = s.substr(open + 3, close - open - 3);
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') continue;
    if (s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '/')) continue;
    r += s[i];
  }
  return r;
}

// The markup inside the document element of AXml as written by
// WriteFragments, without line ends and blanks before "/>".
inline std::string FragmentsBody(const std::string& AXml) {
  std::string s = AXml;
  const size_t open = s.find("<a:fragments");
  if (open != std::string::npos) s.erase(0, s.find('>', open) + 1);
  const size_t close = s.rfind(kRootClose);
  if (close != std::string::npos) s.erase(close);
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') continue;
    if (s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == '>' || s[i + 1] == '/')) continue;
    r += s[i];
  }
  return r;
}

// Canonical XML (xmllint --c14n) of a file; "" when xmllint fails.
inline std::string Canonical(const std::string& APath) {
  int rc = 0;
  const std::string out = qeltest::RunCommand("xmllint --c14n '" + APath + "' 2>/dev/null", &rc);
  return rc == 0 ? out : std::string();
}

// Drops from canonical XML only what the classes promise not to keep:
// white space between elements, an empty a:srcRect (a rectangle without
// values is not written), empty character properties (nothing set, so not
// written), and the case of a:srgbClr values (written as upper-case
// hexadecimal).
inline std::string Normalise(const std::string& ACanonical) {
  // White space between elements.
  std::string s;
  for (size_t i = 0; i < ACanonical.size(); ++i) {
    if (ACanonical[i] == '>') {
      size_t k = i + 1;
      while (k < ACanonical.size() && std::isspace(static_cast<unsigned char>(ACanonical[k]))) ++k;
      if (k > i + 1 && k < ACanonical.size() && ACanonical[k] == '<') {
        s += '>';
        i = k - 1;
        continue;
      }
    }
    s += ACanonical[i];
  }
  auto eraseAll = [&s](const std::string& AWhat) {
    for (size_t p = s.find(AWhat); p != std::string::npos; p = s.find(AWhat, p)) s.erase(p, AWhat.size());
  };
  eraseAll("<a:srcRect></a:srcRect>");
  eraseAll("<a:rPr></a:rPr>");
  eraseAll("<a:defRPr></a:defRPr>");
  eraseAll("<a:endParaRPr></a:endParaRPr>");
  const std::string colour = "<a:srgbClr val=\"";
  for (size_t p = s.find(colour); p != std::string::npos; p = s.find(colour, p + 1))
    for (size_t k = p + colour.size(); k < s.size() && s[k] != '"'; ++k)
      s[k] = char(std::toupper(static_cast<unsigned char>(s[k])));
  return s;
}

}  // namespace drawingtest
