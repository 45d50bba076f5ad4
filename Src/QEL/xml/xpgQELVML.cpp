/*
 * Reads VML drawing markup (shapes, shape types, groups and their child elements) into objects and
 * writes those objects back as XML. HandleElement returns the object that takes the current
 * element, or null to skip it, and AssignAttributes then fills that object. One table per class
 * ties attribute names to fields and serves both directions: AssignFrom reads through it, WriteAll
 * writes through it. Unset fields hold a marker such as an empty text or NaN and are left out of
 * the output. Shapes and groups also remember unknown attributes, and child order is recorded
 * while reading so that writing can replay it.
 */
#include "QEL/xml/xpgQELVML.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>
#include <variant>

#include "QEL/xml/xpgQELDrawingCommon_Base.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELVML {

using namespace xpgQELCommon;

namespace {

// Byte sum of an ASCII name, as the tokenizer sums it.
constexpr int32_t NameSum(std::u16string_view AName) {
  // Order plays no part in the sum: "on" gives 111 + 110 = 221, and so does "no". A matching sum
  // is therefore only a hint, and the callers below compare the name as well.
  int32_t r = 0;
  for (char16_t c : AName) r += int32_t(c);
  return r;
}

// A qualified name with its sum, for dispatch: the sum selects, the name
// decides.
struct TVmlName {
  // The view points into the string literal given to the constructor, which lives as long as the
  // program, so a table of these names needs no storage of its own.
  std::u16string_view Name;
  int32_t Sum;
  // N counts the closing zero of the literal, hence N - 1: u"id" arrives as an array of 3, and
  // both the view and the sum cover 2 characters.
  template <size_t N>
  constexpr TVmlName(const char16_t (&AName)[N])
      : Name(AName, N - 1), Sum(NameSum(std::u16string_view(AName, N - 1))) {}
};

// Index of the current tag's qualified name in ANames; -1 when absent.
template <size_t N>
int FindTag(TXpgReadXML& AReader, const TVmlName (&ANames)[N]) {
  // The sum is fetched once and compared as an integer, so the text comparison runs only for
  // entries whose sum agrees. The returned index is what callers map to an enumeration or a
  // parallel array, which makes the order of each name table significant.
  const int32_t sum = AReader.QNameHashA();
  for (size_t i = 0; i < N; ++i)
    if (ANames[i].Sum == sum && AReader.CmpQName(ANames[i].Name)) return int(i);
  return -1;
}

// Reports a text through the owner's reporter, in the reporter's form.
void ReportText(TXPGDocBase* AOwner, const std::u16string& AText) {
  // Objects may be built without an owner; the reporter passed on is then null instead of being
  // read through a null pointer.
  xpgQELDrawingCommon::XPGReportReadError(AOwner ? AOwner->FErrors : nullptr, AText);
}

// A boolean of the XML conversions; a text that is none is reported (the
// rest of the part is still read) and leaves AValue alone.
void ReadBool(TXPGDocBase* AOwner, const std::u16string& AText, bool& AValue) {
  // The 2 is the fallback handed to the conversion, outside the 0 and 1 of a real boolean, which
  // is how an unreadable text is told from a plain false.
  const uint8_t v = XPGReadBool3(AText, 2);
  if (v == 2)
    ReportText(AOwner, u"Invalid boolean value \"" + AText + u"\"");
  else
    AValue = v == 1;
}

// Identifier prefixes of the registered enumerations.
std::u16string_view EnumAbbr(TST_TrueFalse*) { return u"sttf"; }
std::u16string_view EnumAbbr(TST_FillType*) { return u"stft"; }
std::u16string_view EnumAbbr(TST_ExtrusionType*) { return u"stet"; }
std::u16string_view EnumAbbr(TST_ColorMode*) { return u"stcm"; }
std::u16string_view EnumAbbr(TST_EditAs*) { return u"stea"; }

// Turns an attribute text into a value of E by looking up prefix plus text, so that the same word
// can exist in several enumerations. For TST_FillType the text "solid" is looked up as
// "stftsolid".
template <class E>
E ReadEnum(const std::u16string& AText) {
  // The null pointer only carries the type E into overload resolution and is never dereferenced.
  // An enumeration without an EnumAbbr overload fails to compile here.
  std::u16string id(EnumAbbr(static_cast<E*>(nullptr)));
  id += AText;
  return E(StrToEnum(id));  // unknown texts give the first value
}

// A pointer to a field of C, of one of the types the tables can hold. A further enumeration needs
// an alternative here, an EnumAbbr overload for reading and an EnumTexts overload for writing.
template <class C>
using TFieldRef = std::variant<std::u16string C::*, int32_t C::*, double C::*, bool C::*,
                               TST_TrueFalse C::*, TST_FillType C::*, TST_ExtrusionType C::*,
                               TST_ColorMode C::*, TST_EditAs C::*>;

// One table row, an attribute name and the field it belongs to. The same row is used for reading
// and for writing.
template <class C>
struct TAttr {
  TVmlName Name;
  TFieldRef<C> Field;
};

// Converts AText to the type of the field and stores it. The type comes from the alternative the
// variant holds, so a row needs no separate type tag.
template <class C>
void SetField(C& AObject, const TFieldRef<C>& AField, const std::u16string& AText,
              TXPGDocBase* AOwner) {
  std::visit(
      [&](auto AMember) {
        using T = std::remove_reference_t<decltype(AObject.*AMember)>;
        // Numbers use 0 as their fallback and not the "not set" marker, so a number attribute that
        // was present counts as set when the object is written. The last branch takes whatever is
        // none of the four plain types, which leaves the enumerations.
        if constexpr (std::is_same_v<T, std::u16string>)
          AObject.*AMember = AText;
        else if constexpr (std::is_same_v<T, int32_t>)
          AObject.*AMember = XmlStrToIntDef(AText, 0);
        else if constexpr (std::is_same_v<T, double>)
          AObject.*AMember = XmlStrToFloatDef(AText, 0);
        else if constexpr (std::is_same_v<T, bool>)
          ReadBool(AOwner, AText, AObject.*AMember);
        else
          AObject.*AMember = ReadEnum<T>(AText);
      },
      AField);
}

// Sets the field of attribute AIndex when ATable names it; false otherwise.
template <class C, size_t N>
bool AssignFrom(C& AObject, const TAttr<C> (&ATable)[N], TXpgXMLAttributeList& AAttributes,
                int32_t AIndex, TXPGDocBase* AOwner) {
  // Only attribute AIndex is looked at; the loop over the attributes belongs to the caller, which
  // can then try several tables in turn and decide what becomes of an attribute that none of them
  // names.
  const int32_t sum = AAttributes.GetHashA(AIndex);
  for (const TAttr<C>& a : ATable)
    if (a.Name.Sum == sum && AAttributes.NameIs(AIndex, a.Name.Name)) {
      SetField(AObject, a.Field, AAttributes.GetValues(AIndex), AOwner);
      // The first matching row ends the search, so a name listed twice in a table would fill only
      // the field of its first row.
      return true;
    }
  return false;
}

// Every attribute in order; the ones ATable does not name are reported.
// Namespace declarations are no attributes and are passed over.
template <class C, size_t N>
void AssignAll(C& AObject, const TAttr<C> (&ATable)[N], TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (XPGIsNamespaceDecl(AAttributes.GetAttributes(i))) continue;
    if (AssignFrom(AObject, ATable, AAttributes, i, AObject.FOwner)) continue;
    // Reached only by attributes that are neither declarations nor in the table. Classes derived
    // from TVmlKeptAttributes also store the raw name and value, and WriteAll appends these after
    // the table's attributes; for other classes the report is all that remains.
    XPGReportUnknownAttribute(AObject.FOwner, AAttributes.GetAttributes(i));
    if constexpr (std::is_base_of_v<TVmlKeptAttributes, C>)
      AObject.FKeptAttributes.emplace_back(AAttributes.GetAttributes(i), AAttributes.GetValues(i));
  }
}

// The one-attribute form: only the first attribute is looked at.
void AssignSingle(TXPGBase& AObject, std::u16string_view AName, std::u16string& AField,
                  TXpgXMLAttributeList& AAttributes) {
  // Leading namespace declarations are stepped over first. With xmlns:v followed by type, i stops
  // at 1 and type is the attribute examined; anything after it is ignored without a report.
  int32_t i = 0;
  while (i < AAttributes.Count() && XPGIsNamespaceDecl(AAttributes.GetAttributes(i))) ++i;
  // An element with no attributes, or with nothing but declarations, leaves the field as it was.
  if (i >= AAttributes.Count()) return;
  if (AAttributes.NameIs(i, AName))
    AField = AAttributes.GetValues(i);
  else
    XPGReportUnknownAttribute(AObject.FOwner, AAttributes.GetAttributes(i));
}

// Marks a child the reader has just reached.
TXPGBase* Reached(TXPGBase* AChild) {
  // The set is replaced, not extended, so earlier marks on the object are dropped. Null passes
  // through, which lets callers wrap a lookup that may have found nothing.
  if (AChild) AChild->FAssigneds = {xaRead};
  return AChild;
}

// The single child AField, created on first sight.
template <class T>
T* GetOrCreate(std::unique_ptr<T>& AField, TXPGDocBase* AOwner) {
  // When the element occurs a second time the same object is returned, so the later attributes are
  // read on top of the earlier ones. The field keeps ownership and the caller gets a plain
  // pointer.
  if (!AField) AField = std::make_unique<T>(AOwner);
  return AField.get();
}

// A new item of the list AField (created with its first item).
template <class L>
TXPGBase* AddTo(std::unique_ptr<L>& AField, TXPGDocBase* AOwner) {
  // The list stays null until an item arrives. HasContent tests only the pointer, so a list made
  // without need would make an element look as if it had children.
  if (!AField) AField = std::make_unique<L>(AOwner);
  return AField->Add();
}

// Marks a double field as not set. Zero cannot do that, since angle="0" is a real value that must
// be written back. Every double named in a table has to start with this value, and it must be
// tested with std::isnan because NaN never equals itself.
constexpr double cNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps attribute AIndex when it is a namespace declaration.
bool KeepNamespace(TVmlShapeAttributes& AObject, TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  // The result tells the caller's loop whether the attribute is dealt with. Declarations are
  // tested before the tables, so they never end up among the unknown attributes.
  if (!XPGIsNamespaceDecl(AAttributes.GetAttributes(AIndex))) return false;
  AObject.FNamespaces.emplace_back(AAttributes.GetAttributes(AIndex), AAttributes.GetValues(AIndex));
  return true;
}

// Goes before the other attributes of the element, and repeats the declarations in the order in
// which they were read.
void WriteNamespaces(const TVmlShapeAttributes& AObject, TXpgWriteXML& AWriter) {
  for (const auto& [name, value] : AObject.FNamespaces) AWriter.AddAttribute(name, value);
}

// Keeps attribute AIndex, which no field holds, to be written back; it is
// still reported as unknown to the classes.
void KeepOther(TVmlShapeAttributes& AObject, TXPGDocBase* AOwner, TXpgXMLAttributeList& AAttributes,
               int32_t AIndex) {
  // The counterpart of WriteOthers. Name and value are stored as raw text, so a value that has no
  // field still survives reading and writing unchanged.
  XPGReportUnknownAttribute(AOwner, AAttributes.GetAttributes(AIndex));
  AObject.FOtherAttributes.emplace_back(AAttributes.GetAttributes(AIndex), AAttributes.GetValues(AIndex));
}

// Each stored name must not also be written from a field, or the element would carry the attribute
// twice. The read loops ensure this by storing only what no table has accepted.
void WriteOthers(const TVmlShapeAttributes& AObject, TXpgWriteXML& AWriter) {
  for (const auto& [name, value] : AObject.FOtherAttributes) AWriter.AddAttribute(name, value);
}

// ---- attribute tables ----

using S = TVmlShapeAttributes;
// Shared by shapes, shape types and groups, which each try it after their more specific tables.
// WriteAll walks the rows from top to bottom, so moving a row changes the attribute order of the
// output.
const TAttr<S> cCommonAttrs[] = {
    {u"href", &S::FHref},
    {u"target", &S::FTarget},
    {u"class", &S::FClass},
    {u"title", &S::FTitle},
    {u"alt", &S::FAlt},
    {u"coordsize", &S::FCoordsize},
    {u"coordorigin", &S::FCoordorigin},
    {u"wrapcoords", &S::FWrapcoords},
    {u"print", &S::FPrint},
    {u"o:spid", &S::FO_Spid},
    {u"o:oned", &S::FO_Oned},
    {u"o:regroupid", &S::FO_Regroupid},
    {u"o:doubleclicknotify", &S::FO_Doubleclicknotify},
    {u"o:button", &S::FO_Button},
    {u"o:userhidden", &S::FO_Userhidden},
    {u"o:bullet", &S::FO_Bullet},
    {u"o:hr", &S::FO_Hr},
    {u"o:hrstd", &S::FO_Hrstd},
    {u"o:hrnoshade", &S::FO_Hrnoshade},
    {u"o:hrpct", &S::FO_Hrpct},
    {u"o:hralign", &S::FO_Hralign},
    {u"o:allowincell", &S::FO_Allowincell},
    {u"o:allowoverlap", &S::FO_Allowoverlap},
    {u"o:userdrawn", &S::FO_Userdrawn},
    {u"o:bordertopcolor", &S::FO_Bordertopcolor},
    {u"o:borderleftcolor", &S::FO_Borderleftcolor},
    {u"o:borderbottomcolor", &S::FO_Borderbottomcolor},
    {u"o:borderrightcolor", &S::FO_Borderrightcolor},
    {u"o:dgmlayout", &S::FO_Dgmlayout},
    {u"o:dgmnodekind", &S::FO_Dgmnodekind},
    {u"o:dgmlayoutmru", &S::FO_Dgmlayoutmru},
    {u"o:insetmode", &S::FO_Insetmode},
};

// For every shape kind, tried after the table of the kind itself and before cCommonAttrs.
// "stroked" is the boolean that WriteAll writes only when false; another boolean may join a table
// only if it too is true by default.
const TAttr<TCT_ShapeStd> cShapeStdAttrs[] = {
    {u"id", &TCT_ShapeStd::FId},
    {u"type", &TCT_ShapeStd::FType},
    {u"style", &TCT_ShapeStd::FStyle},
    {u"path", &TCT_ShapeStd::FPath},
    {u"adj", &TCT_ShapeStd::FAdj},
    {u"fillcolor", &TCT_ShapeStd::FFillColor},
    {u"stroked", &TCT_ShapeStd::FStroked},
    {u"strokecolor", &TCT_ShapeStd::FStrokeColor},
    {u"strokeweight", &TCT_ShapeStd::FStrokeWeight},
};

const TAttr<TCT_Shape> cShapeAttrs[] = {
    {u"o:gfxdata", &TCT_Shape::FO_Gfxdata},
    {u"equationxml", &TCT_Shape::FEquationxml},
};

// These names contain a capital letter, and that counts: 'A' is 65 and 'a' is 97, so a lower-case
// spelling has another sum and does not match the row.
const TAttr<TCT_Arc> cArcAttrs[] = {
    {u"startAngle", &TCT_Arc::FStartAngle},
    {u"endAngle", &TCT_Arc::FEndAngle},
};

const TAttr<TCT_Curve> cCurveAttrs[] = {
    {u"from", &TCT_Curve::FFrom},
    {u"control1", &TCT_Curve::FControl1},
    {u"control2", &TCT_Curve::FControl2},
    {u"to", &TCT_Curve::FTo},
};

const TAttr<TCT_PolyLine> cPolyLineAttrs[] = {{u"points", &TCT_PolyLine::FPoints}};
const TAttr<TCT_RoundRect> cRoundRectAttrs[] = {{u"arcsize", &TCT_RoundRect::FArcsize}};

// "filled" is missing on purpose from these rows: TCT_Shapetype reads and writes it by hand,
// because only a true value is held in a field.
const TAttr<TCT_Shapetype> cShapetypeAttrs[] = {
    {u"id", &TCT_Shapetype::FId},
    {u"adj", &TCT_Shapetype::FAdj},
    {u"path", &TCT_Shapetype::FPath},
    {u"o:master", &TCT_Shapetype::FO_Master},
};

const TAttr<TCT_Group> cGroupAttrs[] = {
    {u"editas", &TCT_Group::FEditas},
    {u"o:tableproperties", &TCT_Group::FO_Tableproperties},
    {u"o:tablelimits", &TCT_Group::FO_Tablelimits},
};

// "switch" has no row because FSwitch is written when true, while WriteAll writes a boolean only
// when it is false. TCT_H handles it beside the table in both directions.
const TAttr<TCT_H> cHAttrs[] = {
    {u"position", &TCT_H::FPosition},
    {u"polar", &TCT_H::FPolar},
    {u"map", &TCT_H::FMap},
    {u"invx", &TCT_H::FInvx},
    {u"invy", &TCT_H::FInvy},
    {u"xrange", &TCT_H::FXrange},
    {u"yrange", &TCT_H::FYrange},
    {u"radiusrange", &TCT_H::FRadiusrange},
};

const TAttr<TCT_Path> cPathAttrs[] = {
    {u"v", &TCT_Path::FV},
    {u"limo", &TCT_Path::FLimo},
    {u"textboxrect", &TCT_Path::FTextboxrect},
    {u"fillok", &TCT_Path::FFillok},
    {u"strokeok", &TCT_Path::FStrokeok},
    {u"shadowok", &TCT_Path::FShadowok},
    {u"arrowok", &TCT_Path::FArrowok},
    {u"gradientshapeok", &TCT_Path::FGradientshapeok},
    {u"textpathok", &TCT_Path::FTextpathok},
    {u"insetpenok", &TCT_Path::FInsetpenok},
    {u"o:connecttype", &TCT_Path::FO_Connecttype},
    {u"o:connectlocs", &TCT_Path::FO_Connectlocs},
    {u"o:connectangles", &TCT_Path::FO_Connectangles},
    {u"o:extrusionok", &TCT_Path::FO_Extrusionok},
};

// FAngle is set to NaN by the constructor of TCT_Fill; without that, a fill that never had an
// angle would be written with one.
const TAttr<TCT_Fill> cFillAttrs[] = {
    {u"type", &TCT_Fill::FType},
    {u"on", &TCT_Fill::FOn},
    {u"color", &TCT_Fill::FColor},
    {u"opacity", &TCT_Fill::FOpacity},
    {u"color2", &TCT_Fill::FColor2},
    {u"src", &TCT_Fill::FSrc},
    {u"o:href", &TCT_Fill::FO_Href},
    {u"o:althref", &TCT_Fill::FO_Althref},
    {u"size", &TCT_Fill::FSize},
    {u"origin", &TCT_Fill::FOrigin},
    {u"position", &TCT_Fill::FPosition},
    {u"aspect", &TCT_Fill::FAspect},
    {u"colors", &TCT_Fill::FColors},
    {u"angle", &TCT_Fill::FAngle},
    {u"alignshape", &TCT_Fill::FAlignshape},
    {u"focus", &TCT_Fill::FFocus},
    {u"focussize", &TCT_Fill::FFocussize},
    {u"focusposition", &TCT_Fill::FFocusposition},
    {u"method", &TCT_Fill::FMethod},
    {u"o:detectmouseclick", &TCT_Fill::FO_Detectmouseclick},
    {u"o:title", &TCT_Fill::FO_Title},
    {u"o:opacity2", &TCT_Fill::FO_Opacity2},
    {u"recolor", &TCT_Fill::FRecolor},
    {u"rotate", &TCT_Fill::FRotate},
    {u"id", &TCT_Fill::FId},
    {u"o:relid", &TCT_Fill::FO_Relid},
};

using SC = TCT_StrokeChild;
// For the side elements o:left, o:top, o:right, o:bottom and o:column. The v:stroke element has a
// class of its own, TCT_Stroke, which does not use these rows.
const TAttr<SC> cStrokeAttrs[] = {
    {u"on", &SC::FOn},
    {u"weight", &SC::FWeight},
    {u"color", &SC::FColor},
    {u"color2", &SC::FColor2},
    {u"opacity", &SC::FOpacity},
    {u"linestyle", &SC::FLinestyle},
    {u"miterlimit", &SC::FMiterlimit},
    {u"joinstyle", &SC::FJoinstyle},
    {u"endcap", &SC::FEndcap},
    {u"dashstyle", &SC::FDashstyle},
    {u"insetpen", &SC::FInsetpen},
    {u"filltype", &SC::FFilltype},
    {u"src", &SC::FSrc},
    {u"imageaspect", &SC::FImageaspect},
    {u"imagesize", &SC::FImagesize},
    {u"imagealignshape", &SC::FImagealignshape},
    {u"startarrow", &SC::FStartarrow},
    {u"startarrowwidth", &SC::FStartarrowwidth},
    {u"startarrowlength", &SC::FStartarrowlength},
    {u"endarrow", &SC::FEndarrow},
    {u"endarrowwidth", &SC::FEndarrowwidth},
    {u"endarrowlength", &SC::FEndarrowlength},
    {u"href", &SC::FHref},
    {u"althref", &SC::FAlthref},
    {u"title", &SC::FTitle},
    {u"forcedash", &SC::FForcedash},
};

const TAttr<TCT_Shadow> cShadowAttrs[] = {
    {u"on", &TCT_Shadow::FOn},
    {u"type", &TCT_Shadow::FType},
    {u"obscured", &TCT_Shadow::FObscured},
    {u"color", &TCT_Shadow::FColor},
    {u"opacity", &TCT_Shadow::FOpacity},
    {u"offset", &TCT_Shadow::FOffset},
    {u"color2", &TCT_Shadow::FColor2},
    {u"offset2", &TCT_Shadow::FOffset2},
    {u"origin", &TCT_Shadow::FOrigin},
    {u"matrix", &TCT_Shadow::FMatrix},
};

const TAttr<TCT_TextPath> cTextPathAttrs[] = {
    {u"on", &TCT_TextPath::FOn},
    {u"fitshape", &TCT_TextPath::FFitshape},
    {u"fitpath", &TCT_TextPath::FFitpath},
    {u"trim", &TCT_TextPath::FTrim},
    {u"xscale", &TCT_TextPath::FXscale},
    {u"string", &TCT_TextPath::FString},
};

const TAttr<TCT_Skew> cSkewAttrs[] = {
    {u"id", &TCT_Skew::FId},
    {u"on", &TCT_Skew::FOn},
    {u"offset", &TCT_Skew::FOffset},
    {u"origin", &TCT_Skew::FOrigin},
    {u"matrix", &TCT_Skew::FMatrix},
};

using EX = TCT_Extrusion;
// The three fields that the constructor sets to NaN, skewangle, orientationangle and shininess,
// are left out on writing until a value is assigned.
const TAttr<EX> cExtrusionAttrs[] = {
    {u"on", &EX::FOn},
    {u"type", &EX::FType},
    {u"render", &EX::FRender},
    {u"viewpointorigin", &EX::FViewpointorigin},
    {u"viewpoint", &EX::FViewpoint},
    {u"plane", &EX::FPlane},
    {u"skewangle", &EX::FSkewangle},
    {u"skewamt", &EX::FSkewamt},
    {u"foredepth", &EX::FForedepth},
    {u"backdepth", &EX::FBackdepth},
    {u"orientation", &EX::FOrientation},
    {u"orientationangle", &EX::FOrientationangle},
    {u"lockrotationcenter", &EX::FLockrotationcenter},
    {u"autorotationcenter", &EX::FAutorotationcenter},
    {u"rotationcenter", &EX::FRotationcenter},
    {u"rotationangle", &EX::FRotationangle},
    {u"colormode", &EX::FColormode},
    {u"color", &EX::FColor},
    {u"shininess", &EX::FShininess},
    {u"specularity", &EX::FSpecularity},
    {u"diffusity", &EX::FDiffusity},
    {u"metal", &EX::FMetal},
    {u"edge", &EX::FEdge},
    {u"facet", &EX::FFacet},
    {u"lightface", &EX::FLightface},
    {u"brightness", &EX::FBrightness},
    {u"lightposition", &EX::FLightposition},
    {u"lightlevel", &EX::FLightlevel},
    {u"lightharsh", &EX::FLightharsh},
    {u"lightposition2", &EX::FLightposition2},
    {u"lightlevel2", &EX::FLightlevel2},
    {u"lightharsh2", &EX::FLightharsh2},
};

using CO = TCT_Callout;
const TAttr<CO> cCalloutAttrs[] = {
    {u"on", &CO::FOn},
    {u"type", &CO::FType},
    {u"gap", &CO::FGap},
    {u"angle", &CO::FAngle},
    {u"dropauto", &CO::FDropauto},
    {u"drop", &CO::FDrop},
    {u"distance", &CO::FDistance},
    {u"lengthspecified", &CO::FLengthspecified},
    {u"length", &CO::FLength},
    {u"accentbar", &CO::FAccentbar},
    {u"textborder", &CO::FTextborder},
    {u"minusx", &CO::FMinusx},
    {u"minusy", &CO::FMinusy},
};

using LK = TCT_Lock;
// "verticies" is how the VML format itself spells this attribute. Correcting the spelling here
// would stop it from being recognised.
const TAttr<LK> cLockAttrs[] = {
    {u"position", &LK::FPosition},
    {u"selection", &LK::FSelection},
    {u"grouping", &LK::FGrouping},
    {u"ungrouping", &LK::FUngrouping},
    {u"rotation", &LK::FRotation},
    {u"cropping", &LK::FCropping},
    {u"verticies", &LK::FVerticies},
    {u"adjusthandles", &LK::FAdjusthandles},
    {u"text", &LK::FText},
    {u"aspectratio", &LK::FAspectratio},
    {u"shapetype", &LK::FShapetype},
};

using SL = TCT_SignatureLine;
const TAttr<SL> cSignatureLineAttrs[] = {
    {u"issignatureline", &SL::FIssignatureline},
    {u"id", &SL::FId},
    {u"provid", &SL::FProvid},
    {u"signinginstructionsset", &SL::FSigninginstructionsset},
    {u"allowcomments", &SL::FAllowcomments},
    {u"showsigndate", &SL::FShowsigndate},
    {u"suggestedsigner", &SL::FSuggestedsigner},
    {u"suggestedsigner2", &SL::FSuggestedsigner2},
    {u"suggestedsigneremail", &SL::FSuggestedsigneremail},
    {u"signinginstructions", &SL::FSigninginstructions},
    {u"addlxml", &SL::FAddlxml},
    {u"sigprovurl", &SL::FSigprovurl},
};

const TAttr<TCT_Ink> cInkAttrs[] = {
    {u"i", &TCT_Ink::FI},
    {u"annotation", &TCT_Ink::FAnnotation},
};

// ---- element names ----

const TVmlName cShapeNames[] = {u"v:arc",  u"v:curve",    u"v:image",
                                u"v:line", u"v:oval",     u"v:polyline",
                                u"v:rect", u"v:roundrect", u"v:shape"};

// An array of one, so that FindTag can be used; the callers therefore compare its result with 0.
const TVmlName cInkName[] = {u"o:ink"};

// The values are indexes into cElementsNames and are stored as bytes in FReadOrder. Their order is
// also the one in which Write emits children that were not read. ecSignatureline has to stay last,
// because Write sizes its counter array from it.
enum TElementsChild {
  ecPath, ecFormulas, ecF, ecHandles, ecH, ecFill, ecStroke, ecShadow, ecTextpath, ecImagedata,
  ecSkew, ecExtrusion, ecCallout, ecLock, ecClippath, ecSignatureline
};
// Must run parallel to TElementsChild: "v:fill" stands at index 5, which is ecFill. A name
// inserted here without its enumerator would send every later element to the wrong case.
const TVmlName cElementsNames[] = {
    u"v:path",      u"v:formulas", u"v:f",         u"v:handles",  u"v:h",
    u"v:fill",      u"v:stroke",   u"v:shadow",    u"v:textpath", u"v:imagedata",
    u"o:skew",      u"o:extrusion", u"o:callout",  u"o:lock",     u"o:clippath",
    u"o:signatureline"};

// In the same order as the sides array in TCT_Stroke::HandleElement, which is indexed with the
// position found here.
const TVmlName cStrokeSides[] = {u"o:left", u"o:top", u"o:right", u"o:bottom", u"o:column"};

}  // namespace

// ---- VmlLengthToPt --------------------------------------------------------------

double VmlLengthToPt(std::u16string_view AText, double ADefault) {
  // Splits the text into blanks, a number and a unit, then converts to points of 1/72 inch. For
  // "-0.5in" the number is "-0.5" and the unit "in", which gives -36.
  size_t p = 0;
  while (p < AText.size() && (AText[p] == u' ' || AText[p] == u'\t')) ++p;
  const size_t start = p;
  // A sign belongs to the number: negative coordinates are common in VML.
  if (p < AText.size() && (AText[p] == u'-' || AText[p] == u'+')) ++p;
  while (p < AText.size() && ((AText[p] >= u'0' && AText[p] <= u'9') || AText[p] == u'.')) ++p;
  // The scan accepts digits and dots in any arrangement; whether they form a number is left to the
  // conversion below. A text that starts with a letter gives an empty number.
  const std::u16string_view number = AText.substr(start, p - start);
  std::u16string unit(AText.substr(p));
  // Only ASCII capitals are folded, which is enough for the known units: "12PT" is treated as
  // "12pt".
  for (char16_t& c : unit)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  double v = 0;
  // Covers both a number that cannot be read and one that is read as infinite or NaN. ADefault is
  // returned as given, without any unit conversion.
  if (!XmlTryStrToFloat(number, v) || !std::isfinite(v)) return ADefault;
  // Each factor leads to points: "2.54cm", "25.4mm", "1in" and "6pc" all give 72. "pt" passes
  // unchanged. A missing or unknown unit falls into the last branch and counts as EMU, so "360000"
  // is one centimetre, about 28.35.
  if (unit == u"cm")
    v *= 72.0 / 2.54;
  else if (unit == u"mm")
    v *= 7.2 / 2.54;
  else if (unit == u"in")
    v *= 72;
  else if (unit == u"pc")
    v *= 12;
  else if (unit != u"pt")
    v = v / 360000.0 * (72.0 / 2.54);  // EMU
  // A finite number can still overflow when multiplied by the unit factor, so the result is tested
  // again before it is handed out.
  return std::isfinite(v) ? v : ADefault;
}

// ---- Sub-elements -----------------------------------------------------------------

TCT_H::TCT_H(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

// Follows the pattern of AssignAll but is written out because of "switch", which is tried only
// after the table has declined the attribute.
void TCT_H::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (XPGIsNamespaceDecl(AAttributes.GetAttributes(i))) continue;
    if (AssignFrom(*this, cHAttrs, AAttributes, i, FOwner)) continue;
    if (AAttributes.NameIs(i, u"switch")) {
      // An empty value leaves FSwitch as it is and is not reported; any other text goes through
      // ReadBool, which reports what it cannot read.
      if (!AAttributes.GetValues(i).empty()) ReadBool(FOwner, AAttributes.GetValues(i), FSwitch);
      continue;
    }
    XPGReportUnknownAttribute(FOwner, AAttributes.GetAttributes(i));
  }
}

TCT_Handles::TCT_Handles(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
TCT_Handles::~TCT_Handles() = default;

TXPGBase* TCT_Handles::HandleElement(TXpgReadXML& AReader) {
  // Each v:h becomes a new item of the list. The returned object takes the element's attributes,
  // so it has to be the item and not this holder.
  if (AReader.CmpQName(u"v:h")) return Reached(AddTo(FV_HXpgList, FOwner));
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the holder's
}

// Starts an empty list in place of any existing one. The old list is destroyed with it, so
// pointers obtained earlier must not be used afterwards. The other Create_ methods replace their
// fields in the same way.
TCT_HXpgList* TCT_Handles::Create_V_HXpgList() {
  FV_HXpgList = std::make_unique<TCT_HXpgList>(FOwner);
  return FV_HXpgList.get();
}

TCT_Path::TCT_Path(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

void TCT_Path::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cPathAttrs, AAttributes);
}

void TCT_Fill_2::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignSingle(*this, u"type", FType, AAttributes);
}

// FAngle starts as NaN so that WriteAll leaves it out until an angle has been assigned.
TCT_Fill::TCT_Fill(TXPGDocBase* AOwner) : TXPGBase(AOwner), FAngle(cNaN) {}
TCT_Fill::~TCT_Fill() = default;

TXPGBase* TCT_Fill::HandleElement(TXpgReadXML& AReader) {
  // A fill holds at most one o:fill; a repeated element is read into the object that already
  // exists.
  if (AReader.CmpQName(u"o:fill")) return Reached(GetOrCreate(FO_Fill, FOwner));
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the holder's
}

void TCT_Fill::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cFillAttrs, AAttributes);
}

TCT_Fill_2* TCT_Fill::Create_O_Fill() {
  FO_Fill = std::make_unique<TCT_Fill_2>(FOwner);
  return FO_Fill.get();
}

// FMiterlimit is a number in cStrokeAttrs, so it starts as "not set" and not as 0, which would be
// written.
TCT_StrokeChild::TCT_StrokeChild(TXPGDocBase* AOwner) : TXPGBase(AOwner), FMiterlimit(cNaN) {}

void TCT_StrokeChild::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cStrokeAttrs, AAttributes);
}

TCT_Stroke::TCT_Stroke(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
TCT_Stroke::~TCT_Stroke() = default;

TXPGBase* TCT_Stroke::HandleElement(TXpgReadXML& AReader) {
  // Pointers to the five fields in the order of cStrokeSides, so that one index picks both the
  // name and the field. A change to one array needs the same change in the other.
  std::unique_ptr<TCT_StrokeChild>* sides[] = {&FO_Left, &FO_Top, &FO_Right, &FO_Bottom,
                                               &FO_Column};
  const int i = FindTag(AReader, cStrokeSides);
  if (i >= 0) return Reached(GetOrCreate(*sides[i], FOwner));
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the holder's
}

TCT_StrokeChild* TCT_Stroke::Create_O_Left() {
  FO_Left = std::make_unique<TCT_StrokeChild>(FOwner);
  return FO_Left.get();
}
TCT_StrokeChild* TCT_Stroke::Create_O_Top() {
  FO_Top = std::make_unique<TCT_StrokeChild>(FOwner);
  return FO_Top.get();
}
TCT_StrokeChild* TCT_Stroke::Create_O_Right() {
  FO_Right = std::make_unique<TCT_StrokeChild>(FOwner);
  return FO_Right.get();
}
TCT_StrokeChild* TCT_Stroke::Create_O_Bottom() {
  FO_Bottom = std::make_unique<TCT_StrokeChild>(FOwner);
  return FO_Bottom.get();
}
TCT_StrokeChild* TCT_Stroke::Create_O_Column() {
  FO_Column = std::make_unique<TCT_StrokeChild>(FOwner);
  return FO_Column.get();
}

TCT_Shadow::TCT_Shadow(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

void TCT_Shadow::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cShadowAttrs, AAttributes);
}

TCT_TextPath::TCT_TextPath(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

void TCT_TextPath::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cTextPathAttrs, AAttributes);
}

// Neither of these two numbers is filled by AssignAttributes below, which keeps such attributes as
// text, so after reading they are still NaN.
TCT_ImageData::TCT_ImageData(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FO_Oleid(cNaN), FO_Movie(cNaN) {}

void TCT_ImageData::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // No table is used: the relation id and the title go to fields, and everything else except
  // namespace declarations is kept as raw text for WriteAttributes. Nothing is reported as unknown
  // here, unlike in AssignAll.
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (AAttributes.NameIs(i, u"r:id"))
      FO_Relid = AAttributes.GetValues(i);
    else if (AAttributes.NameIs(i, u"o:title"))
      FO_Title = AAttributes.GetValues(i);
    else if (!XPGIsNamespaceDecl(AAttributes.GetAttributes(i)))
      FKeptAttributes.emplace_back(AAttributes.GetAttributes(i), AAttributes.GetValues(i));
  }
}

void TCT_Skew::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cSkewAttrs, AAttributes);
}

// These three are written only when they are not NaN, so each must be listed here; a number left
// at 0 would add an attribute that the source never had.
TCT_Extrusion::TCT_Extrusion(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FSkewangle(cNaN), FOrientationangle(cNaN), FShininess(cNaN) {}

void TCT_Extrusion::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cExtrusionAttrs, AAttributes);
}

void TCT_Callout::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cCalloutAttrs, AAttributes);
}

void TCT_Lock::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cLockAttrs, AAttributes);
}

void TCT_ClipPath::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignSingle(*this, u"v", FV, AAttributes);
}

void TCT_SignatureLine::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cSignatureLineAttrs, AAttributes);
}

void TCT_Ink::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignAll(*this, cInkAttrs, AAttributes);
}

// ---- TEG_ShapeElements ------------------------------------------------------------

TEG_ShapeElements::TEG_ShapeElements(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
TEG_ShapeElements::~TEG_ShapeElements() = default;

// Takes an element on behalf of the shape, shape type or group that holds this object. Known
// children are recorded in FReadOrder, and that is what later lets Write put them out in the order
// in which they were read.
TXPGBase* TEG_ShapeElements::HandleElement(TXpgReadXML& AReader) {
  const int kind = FindTag(AReader, cElementsNames);
  // Returns null without a report, because the holder may still know the name itself, as
  // TCT_ShapeStd does with v:textbox. Reporting is therefore the holder's task.
  if (kind < 0) return nullptr;
  // v:f and v:h belong to the v:formulas / v:handles entry; path,
  // formulas, handles and stroke are single objects, entered once.
  if (kind != ecF && kind != ecH) {
    // A repeatable kind adds an entry for every element, a single one only at its first. Reading
    // v:fill, v:stroke, v:fill, v:stroke leaves 5, 6, 5.
    const bool single = kind == ecPath || kind == ecFormulas || kind == ecHandles || kind == ecStroke;
    if (!single || std::find(FReadOrder.begin(), FReadOrder.end(), uint8_t(kind)) == FReadOrder.end())
      FReadOrder.push_back(uint8_t(kind));
  }
  switch (kind) {
    case ecPath:
      return Reached(GetOrCreate(FV_Path, FOwner));
    case ecFormulas:
      // The list is created even if no v:f follows, so an empty v:formulas is remembered and
      // written again. Returning this object makes the v:f children arrive at this same method.
      if (!FFormulas) FFormulas = std::make_unique<TStringXpgList>();
      return this;
    case ecF:
      // The equation is taken from the reader's attributes at once, since a formula is a plain
      // text and has no object that could receive attributes. A v:f that comes before any
      // v:formulas is passed over.
      if (FFormulas) FFormulas->Add(AReader.FAttrList.AsString(u"eqn"));
      return this;
    case ecHandles:
      // Nothing is created yet: the list comes into being with the first v:h. A v:handles without
      // children thus counts as 0 in KindCount and is not written back.
      return this;
    case ecH:
      // The item is added straight to this object's list, so TCT_Handles plays no part when
      // handles are read through a shape.
      return Reached(AddTo(FV_Handles, FOwner));
    case ecFill:
      return Reached(AddTo(FV_FillXpgList, FOwner));
    case ecStroke:
      return Reached(GetOrCreate(FV_Stroke, FOwner));
    case ecShadow:
      return Reached(AddTo(FV_ShadowXpgList, FOwner));
    case ecTextpath:
      return Reached(AddTo(FV_TextpathXpgList, FOwner));
    case ecImagedata:
      return Reached(AddTo(FV_ImagedataXpgList, FOwner));
    case ecSkew:
      return Reached(AddTo(FO_SkewXpgList, FOwner));
    case ecExtrusion:
      return Reached(AddTo(FO_ExtrusionXpgList, FOwner));
    case ecCallout:
      return Reached(AddTo(FO_CalloutXpgList, FOwner));
    case ecLock:
      return Reached(AddTo(FO_LockXpgList, FOwner));
    case ecClippath:
      return Reached(AddTo(FO_ClippathXpgList, FOwner));
    case ecSignatureline:
      return Reached(AddTo(FO_SignaturelineXpgList, FOwner));
    default:
      return nullptr;
  }
}

namespace {
// Replaces the list held by AField with an empty one and returns it. Items of the old list are
// destroyed, and entries already in FReadOrder stay; Write copes with them by comparing with the
// current count.
template <class L>
L* Recreate(std::unique_ptr<L>& AField, TXPGDocBase* AOwner) {
  AField = std::make_unique<L>(AOwner);
  return AField.get();
}
}  // namespace

TStringXpgList* TEG_ShapeElements::CreateFormulas() {
  FFormulas = std::make_unique<TStringXpgList>();
  return FFormulas.get();
}
TCT_HXpgList* TEG_ShapeElements::Create_V_HandlesXpgList() { return Recreate(FV_Handles, FOwner); }
TCT_FillXpgList* TEG_ShapeElements::Create_V_FillXpgList() {
  return Recreate(FV_FillXpgList, FOwner);
}
TCT_ShadowXpgList* TEG_ShapeElements::Create_V_ShadowXpgList() {
  return Recreate(FV_ShadowXpgList, FOwner);
}
TCT_TextPathXpgList* TEG_ShapeElements::Create_V_TextpathXpgList() {
  return Recreate(FV_TextpathXpgList, FOwner);
}
TCT_ImageDataXpgList* TEG_ShapeElements::Create_V_ImagedataXpgList() {
  return Recreate(FV_ImagedataXpgList, FOwner);
}
TCT_SkewXpgList* TEG_ShapeElements::Create_O_SkewXpgList() { return Recreate(FO_SkewXpgList, FOwner); }
TCT_ExtrusionXpgList* TEG_ShapeElements::Create_O_ExtrusionXpgList() {
  return Recreate(FO_ExtrusionXpgList, FOwner);
}
TCT_CalloutXpgList* TEG_ShapeElements::Create_O_CalloutXpgList() {
  return Recreate(FO_CalloutXpgList, FOwner);
}
TCT_LockXpgList* TEG_ShapeElements::Create_O_LockXpgList() { return Recreate(FO_LockXpgList, FOwner); }
TCT_ClipPathXpgList* TEG_ShapeElements::Create_O_ClippathXpgList() {
  return Recreate(FO_ClippathXpgList, FOwner);
}
TCT_SignatureLineXpgList* TEG_ShapeElements::Create_O_SignaturelineXpgList() {
  return Recreate(FO_SignaturelineXpgList, FOwner);
}

// ---- Shapes -------------------------------------------------------------------------

TVmlShapeAttributes::TVmlShapeAttributes() : FO_Hrpct(cNaN) {}

// The text box reader is a plain pointer that is only borrowed; a group passes the same one to all
// its children, so it must stay alive while they are read. The element holder is created here at
// once, and the other methods use it without a null test.
TCT_ShapeStd::TCT_ShapeStd(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TXPGBase(AOwner),
      FTextBoxReader(ATextBoxReader),
      FV_EG_ShapeElements(std::make_unique<TEG_ShapeElements>(AOwner)) {}

TCT_ShapeStd::~TCT_ShapeStd() = default;

// Hook for the attributes of one shape kind. False means "not mine" and lets AssignAttributes go
// on to the shared tables; this base version claims nothing.
bool TCT_ShapeStd::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  (void)AAttributes;
  (void)AIndex;
  return false;
}

// The same kind of hook for child elements, where null means that the element is not claimed.
TXPGBase* TCT_ShapeStd::HandleOwnElement(TXpgReadXML& AReader) {
  (void)AReader;
  return nullptr;
}

void TCT_ShapeStd::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    // The order of the tests matters: declarations first, then the kind's own attributes, which
    // can so take precedence over a shared name, then the two shared tables. Whatever is left is
    // kept as text, so each attribute ends up in one place only.
    if (KeepNamespace(*this, AAttributes, i)) continue;
    if (AssignOwnAttribute(AAttributes, i)) continue;
    if (AssignFrom(*this, cShapeStdAttrs, AAttributes, i, FOwner)) continue;
    // The base class is named explicitly because deduction would see two different types for C:
    // the derived class from *this and TVmlShapeAttributes from the table.
    if (AssignFrom<S>(*this, cCommonAttrs, AAttributes, i, FOwner)) continue;
    KeepOther(*this, FOwner, AAttributes, i);
  }
}

TXPGBase* TCT_ShapeStd::HandleElement(TXpgReadXML& AReader) {
  // The derived class is asked first and the shared elements second. Only when both decline are
  // the names tested that every shape knows, and only then is the element reported.
  TXPGBase* r = HandleOwnElement(AReader);
  if (!r) r = FV_EG_ShapeElements->HandleElement(AReader);
  if (r) return Reached(r);
  if (AReader.CmpQName(u"v:textbox")) {
    // The text box belongs to the enclosing picture: its reader builds it.
    if (FTextBoxReader) {
      // The returned object is remembered for writing only if it is a TVmlTextBoxBase. In either
      // case it goes back to the caller, so the content is read by the object that the reader has
      // built. The shape merely refers to the box and does not delete it.
      TXPGBase* box = FTextBoxReader->HandleElement(AReader);
      if (auto* writable = dynamic_cast<TVmlTextBoxBase*>(box)) FTextBox = writable;
      return box;
    }
    XPGReportUnknownElement(FOwner, AReader.QName());
    return nullptr;  // nobody to take its content
  }
  // The single value is read from the attributes right here, and null is returned since there is
  // no object to descend into. Without a type attribute Fw10Wrap keeps its value; an unknown type
  // sets it to none, and WriteElement then writes no w10:wrap.
  if (AReader.CmpQName(u"w10:wrap")) {
    std::u16string t;
    if (AReader.FAttrList.Find(u"type", t)) {
      if (t == u"square")
        Fw10Wrap = stw10wSquare;
      else if (t == u"tight")
        Fw10Wrap = stw10wTight;
      else if (t == u"through")
        Fw10Wrap = stw10wTrough;
      else if (t == u"topAndBottom")
        Fw10Wrap = stw10wTopAndBottom;
      else
        Fw10Wrap = stw10wNone;
    }
    return nullptr;
  }
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the holder's
}

TCT_Shape::TCT_Shape(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TCT_ShapeStd(AOwner, ATextBoxReader) {}
TCT_Shape::~TCT_Shape() = default;

bool TCT_Shape::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  return AssignFrom(*this, cShapeAttrs, AAttributes, AIndex, FOwner);
}

TXPGBase* TCT_Shape::HandleOwnElement(TXpgReadXML& AReader) {
  // Only o:ink is specific to this kind. HandleElement marks the returned object as read, so that
  // is not done here.
  return FindTag(AReader, cInkName) == 0 ? GetOrCreate(FO_Ink, FOwner) : nullptr;
}

// An angle of 0 is meaningful, so both start as NaN and appear in the output only after being read
// or set.
TCT_Arc::TCT_Arc(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TCT_ShapeStd(AOwner, ATextBoxReader), FStartAngle(cNaN), FEndAngle(cNaN) {}

bool TCT_Arc::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  return AssignFrom(*this, cArcAttrs, AAttributes, AIndex, FOwner);
}

bool TCT_Curve::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  return AssignFrom(*this, cCurveAttrs, AAttributes, AIndex, FOwner);
}

namespace {
// AText is a copy because the split consumes it: the part before the comma goes to x and the rest
// stays in AText. "1in,36pt" gives 72 and 36. A coordinate that cannot be read becomes 0.
void ParsePoint(std::u16string AText, double& AX, double& AY) {
  std::u16string x;
  SplitAtChar(u',', AText, x);
  AX = VmlLengthToPt(x, 0);
  AY = VmlLengthToPt(AText, 0);
}

// Both coordinates are written in points, whatever unit they were read in, so a line read as
// "1in,0.5in" comes back with the lengths 72 and 36 in pt.
std::u16string FormatPoint(double AX, double AY) {
  return XmlFloatToStr(AX, 1) + u"pt," + XmlFloatToStr(AY, 1) + u"pt";
}
}  // namespace

void TCT_Line::SetStrFrom(const std::u16string& AText) { ParsePoint(AText, FX1, FY1); }
void TCT_Line::SetStrTo(const std::u16string& AText) { ParsePoint(AText, FX2, FY2); }
std::u16string TCT_Line::GetStrFrom() const { return FormatPoint(FX1, FY1); }
std::u16string TCT_Line::GetStrTo() const { return FormatPoint(FX2, FY2); }

// The end points are held as four numbers and not as texts, so no table row fits them; each
// attribute sets two fields through ParsePoint.
bool TCT_Line::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  if (AAttributes.NameIs(AIndex, u"from")) {
    SetStrFrom(AAttributes.GetValues(AIndex));
    return true;
  }
  if (AAttributes.NameIs(AIndex, u"to")) {
    SetStrTo(AAttributes.GetValues(AIndex));
    return true;
  }
  return false;
}

TCT_PolyLine::TCT_PolyLine(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TCT_ShapeStd(AOwner, ATextBoxReader) {}
TCT_PolyLine::~TCT_PolyLine() = default;

// An ink object that was already there is destroyed, whereas reading through HandleOwnElement
// would go on using it.
TCT_Ink* TCT_PolyLine::Create_O_Ink() {
  FO_Ink = std::make_unique<TCT_Ink>(FOwner);
  return FO_Ink.get();
}

bool TCT_PolyLine::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  return AssignFrom(*this, cPolyLineAttrs, AAttributes, AIndex, FOwner);
}

TXPGBase* TCT_PolyLine::HandleOwnElement(TXpgReadXML& AReader) {
  return FindTag(AReader, cInkName) == 0 ? GetOrCreate(FO_Ink, FOwner) : nullptr;
}

bool TCT_RoundRect::AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) {
  return AssignFrom(*this, cRoundRectAttrs, AAttributes, AIndex, FOwner);
}

namespace {
// AKind is an index into cShapeNames, cast to the enumeration, so the two must list the kinds in
// the same order: index 3 is "v:line" and has to equal xsstLine. A value outside the enumeration
// gives null.
std::unique_ptr<TCT_ShapeStd> NewShape(int AKind, TXPGDocBase* AOwner, TXPGBase* AReader) {
  switch (TXpgStdShapeType(AKind)) {
    case xsstArc: return std::make_unique<TCT_Arc>(AOwner, AReader);
    case xsstCurve: return std::make_unique<TCT_Curve>(AOwner, AReader);
    case xsstImage: return std::make_unique<TCT_Image>(AOwner, AReader);
    case xsstLine: return std::make_unique<TCT_Line>(AOwner, AReader);
    case xsstOval: return std::make_unique<TCT_Oval>(AOwner, AReader);
    case xsstPolyline: return std::make_unique<TCT_PolyLine>(AOwner, AReader);
    case xsstRect: return std::make_unique<TCT_Rect>(AOwner, AReader);
    case xsstRoundRect: return std::make_unique<TCT_RoundRect>(AOwner, AReader);
    case xsstShape: return std::make_unique<TCT_Shape>(AOwner, AReader);
  }
  return nullptr;
}
}  // namespace

// For callers that have the element name as text and no reader standing on it. The name includes
// its prefix, the new shape belongs to the caller, and a name that is not a shape gives null.
std::unique_ptr<TCT_ShapeStd> CreateVmlShape(std::u16string_view AQName, TXPGDocBase* AOwner,
                                             TXPGBase* ATextBoxReader) {
  // cShapeNames lists the kinds in the order of TXpgStdShapeType.
  for (size_t i = 0; i < std::size(cShapeNames); ++i)
    if (cShapeNames[i].Name == AQName) return NewShape(int(i), AOwner, ATextBoxReader);
  return nullptr;
}

// ---- TCT_Shapetype ------------------------------------------------------------------

TCT_Shapetype::TCT_Shapetype(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FV_EG_ShapeElements(std::make_unique<TEG_ShapeElements>(AOwner)) {}
TCT_Shapetype::~TCT_Shapetype() = default;

TXPGBase* TCT_Shapetype::HandleElement(TXpgReadXML& AReader) {
  // A shape type has no text box reader, so beyond the shared elements nothing is known here and
  // the rest is reported.
  if (TXPGBase* r = FV_EG_ShapeElements->HandleElement(AReader)) return Reached(r);
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the holder's
}

void TCT_Shapetype::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (KeepNamespace(*this, AAttributes, i)) continue;
    if (AssignFrom(*this, cShapetypeAttrs, AAttributes, i, FOwner)) continue;
    if (AssignFrom<S>(*this, cCommonAttrs, AAttributes, i, FOwner)) continue;
    // Handled outside the tables, because they could only store a true-by-default boolean. After
    // reading, either FFilled is true or the original text is kept, never both, so the attribute
    // is written once.
    if (AAttributes.NameIs(i, u"filled")) {
      FFilled = XPGReadBool3(AAttributes.GetValues(i), 0) == 1;  // never reported
      // Only "true" has a field to say it; anything else is written back as read.
      if (!FFilled)
        FOtherAttributes.emplace_back(AAttributes.GetAttributes(i), AAttributes.GetValues(i));
      continue;
    }
    KeepOther(*this, FOwner, AAttributes, i);
  }
}

// ---- TCT_Group ----------------------------------------------------------------------

TCT_ShapeStd* TCT_ShapeStdXpgList::Add(std::unique_ptr<TCT_ShapeStd> AShape) {
  // Ownership passes from the smart pointer to the list, which takes plain pointers. The returned
  // pointer is for use only and must not be deleted by the caller.
  TCT_ShapeStd* s = AShape.release();
  TXPGBaseObjectList::Add(s);
  return s;
}

TCT_Group::TCT_Group(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TXPGBase(AOwner),
      FTextBoxReader(ATextBoxReader),
      FV_EG_ShapeElements(std::make_unique<TEG_ShapeElements>(AOwner)) {}
TCT_Group::~TCT_Group() = default;

// Gives the last group in the list, which while reading is the one added most recently, or null if
// there is none. The two accessors below do the same for their lists.
TCT_Group* TCT_Group::V_Group() const {
  return FV_GroupXpgList && FV_GroupXpgList->Count() > 0
             ? FV_GroupXpgList->GetItems(FV_GroupXpgList->Count() - 1)
             : nullptr;
}

TCT_Shapetype* TCT_Group::V_Shapetype() const {
  return FV_ShapetypeXpgList && FV_ShapetypeXpgList->Count() > 0
             ? FV_ShapetypeXpgList->GetItems(FV_ShapetypeXpgList->Count() - 1)
             : nullptr;
}

TCT_ShapeStd* TCT_Group::V_ShapeStd() const {
  return FV_ShapeStdXpgList && FV_ShapeStdXpgList->Count() > 0
             ? FV_ShapeStdXpgList->GetItems(FV_ShapeStdXpgList->Count() - 1)
             : nullptr;
}

TXPGBase* TCT_Group::HandleElement(TXpgReadXML& AReader) {
  if (AReader.CmpQName(u"v:group")) {
    // Every child is entered twice: in the list of its kind, which owns it, and in FOrder, which
    // only refers to it and keeps the sequence across the three lists. Code that removes a child
    // from a list must take it out of FOrder too, or a dangling pointer remains.
    if (!FV_GroupXpgList) FV_GroupXpgList = std::make_unique<TCT_GroupXpgList>(FOwner);
    // The child is built here, and the base class's Add is called by its qualified name, because
    // the group needs the text box reader as a second constructor argument. Passing it down lets
    // shapes at any depth find it.
    auto* g = new TCT_Group(FOwner, FTextBoxReader);
    FV_GroupXpgList->TXPGBaseObjectList::Add(g);
    FOrder.push_back(g);
    return Reached(g);
  }
  if (AReader.CmpQName(u"v:shapetype")) {
    TXPGBase* t = AddTo(FV_ShapetypeXpgList, FOwner);
    FOrder.push_back(t);
    return Reached(t);
  }
  // Tested after v:group and v:shapetype, which are not in cShapeNames. The index found is valid
  // for NewShape, so the shape added is not null.
  const int kind = FindTag(AReader, cShapeNames);
  if (kind >= 0) {
    if (!FV_ShapeStdXpgList) FV_ShapeStdXpgList = std::make_unique<TCT_ShapeStdXpgList>(FOwner);
    TXPGBase* shape = FV_ShapeStdXpgList->Add(NewShape(kind, FOwner, FTextBoxReader));
    FOrder.push_back(shape);
    return Reached(shape);
  }
  if (TXPGBase* r = FV_EG_ShapeElements->HandleElement(AReader)) return Reached(r);
  // Returning the group and not null means the element is entered, not skipped, and its children
  // come back to this method.
  return this;  // not reported
}

// Works like the shape version but without a hook for derived classes: declarations, the group's
// own table, the shared table, and the remainder kept as text.
void TCT_Group::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (KeepNamespace(*this, AAttributes, i)) continue;
    if (AssignFrom(*this, cGroupAttrs, AAttributes, i, FOwner)) continue;
    if (AssignFrom<S>(*this, cCommonAttrs, AAttributes, i, FOwner)) continue;
    KeepOther(*this, FOwner, AAttributes, i);
  }
}

// Makes ReadBool available outside this unit, where the unnamed namespace hides it, with the same
// handling of invalid texts.
void VmlReadBool(TXPGDocBase* AOwner, const std::u16string& AText, bool& AValue) {
  ReadBool(AOwner, AText, AValue);
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// The argument only selects the overload. The texts are indexed by the enumeration's value, so
// each array must follow the order of its enumeration.
std::span<const std::u16string_view> EnumTexts(TST_TrueFalse) { return StrTST_TrueFalse; }
std::span<const std::u16string_view> EnumTexts(TST_FillType) { return StrTST_FillType; }
std::span<const std::u16string_view> EnumTexts(TST_ExtrusionType) { return StrTST_ExtrusionType; }
std::span<const std::u16string_view> EnumTexts(TST_ColorMode) { return StrTST_ColorMode; }
std::span<const std::u16string_view> EnumTexts(TST_EditAs) { return StrTST_EditAs; }

// Every attribute of ATable whose field is set: strings when not empty,
// integers when not 0x7FFFFFF0, doubles when not NaN, enumerations when in
// range; the tables' only boolean ("stroked") is true by default and is
// written when false.
template <class C, size_t N>
void WriteAll(const C& AObject, const TAttr<C> (&ATable)[N], TXpgWriteXML& AWriter) {
  // The mirror image of AssignFrom over the same rows. Attributes are only added here; the caller
  // opens the tag afterwards.
  for (const TAttr<C>& a : ATable) {
    std::visit(
        [&](auto AMember) {
          using T = std::remove_cvref_t<decltype(AObject.*AMember)>;
          const T& v = AObject.*AMember;
          if constexpr (std::is_same_v<T, std::u16string>) {
            if (!v.empty()) AWriter.AddAttribute(a.Name.Name, v);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            if (v != XPGIntNotSet) AWriter.AddAttribute(a.Name.Name, XmlIntToStr(v));
          } else if constexpr (std::is_same_v<T, double>) {
            if (!std::isnan(v)) AWriter.AddAttribute(a.Name.Name, XmlFloatToStr(v));
          } else if constexpr (std::is_same_v<T, bool>) {
            if (!v) AWriter.AddAttribute(a.Name.Name, u"f");
          } else {
            const auto texts = EnumTexts(v);
            if (v >= 0 && size_t(v) < texts.size()) AWriter.AddAttribute(a.Name.Name, texts[size_t(v)]);
          }
        },
        a.Field);
  }
  // The attributes that AssignAll stored for lack of a row come last, as raw text. Their place
  // between the known ones is not preserved.
  if constexpr (std::is_base_of_v<TVmlKeptAttributes, C>)
    for (const auto& [name, value] : AObject.FKeptAttributes) AWriter.AddAttribute(name, value);
}

// An element of a class that has attributes only.
template <class T>
void WriteLeaf(TXpgWriteXML& AWriter, const T& AObject, std::u16string_view AName) {
  // The writer collects attributes for the tag that follows, so they must be added before
  // SimpleTag or BeginTag. Every write method here depends on this order; attributes added after
  // the tag would go to the next element.
  AObject.WriteAttributes(AWriter);
  AWriter.SimpleTag(AName);
}

// Writes one element per item and accepts a list that was never created.
template <class L>
void WriteLeaves(TXpgWriteXML& AWriter, const std::unique_ptr<L>& AList, std::u16string_view AName) {
  if (!AList) return;
  for (int32_t i = 0; i < AList->Count(); ++i) WriteLeaf(AWriter, *AList->GetItems(i), AName);
}

}  // namespace

void TCT_H::WriteAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cHAttrs, AWriter);
  // Written only when true, as false is the state of a handle without the attribute. This is the
  // opposite of what WriteAll does for a boolean.
  if (FSwitch) AWriter.AddAttribute(u"switch", u"t");
}
void TCT_Path::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cPathAttrs, AWriter); }
void TCT_Fill_2::WriteAttributes(TXpgWriteXML& AWriter) const {
  if (!FType.empty()) AWriter.AddAttribute(u"type", FType);
}
void TCT_Fill::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cFillAttrs, AWriter); }
void TCT_Fill::Write(TXpgWriteXML& AWriter) const {
  // Writes the child only; WriteKind adds the attributes and the surrounding v:fill tags, and must
  // have opened the tag before this call.
  if (FO_Fill) WriteLeaf(AWriter, *FO_Fill, u"o:fill");
}
void TCT_StrokeChild::WriteAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cStrokeAttrs, AWriter);
}
void TCT_Shadow::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cShadowAttrs, AWriter); }
void TCT_TextPath::WriteAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cTextPathAttrs, AWriter);
}
void TCT_ImageData::WriteAttributes(TXpgWriteXML& AWriter) const {
  // The two fields come first and the attributes kept by AssignAttributes follow, so no name is
  // written twice.
  if (!FO_Relid.empty()) AWriter.AddAttribute(u"r:id", FO_Relid);
  if (!FO_Title.empty()) AWriter.AddAttribute(u"o:title", FO_Title);
  for (const auto& [name, value] : FKeptAttributes) AWriter.AddAttribute(name, value);
}
void TCT_Skew::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cSkewAttrs, AWriter); }
void TCT_Extrusion::WriteAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cExtrusionAttrs, AWriter);
}
void TCT_Callout::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cCalloutAttrs, AWriter); }
void TCT_Lock::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cLockAttrs, AWriter); }
void TCT_ClipPath::WriteAttributes(TXpgWriteXML& AWriter) const {
  if (!FV.empty()) AWriter.AddAttribute(u"v", FV);
}
void TCT_SignatureLine::WriteAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cSignatureLineAttrs, AWriter);
}
void TCT_Ink::WriteAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cInkAttrs, AWriter); }

bool TEG_ShapeElements::HasContent() const {
  // Asks whether the objects exist, not whether they hold items. A list created by code and left
  // empty still counts, and the owner is then written with an opening and a closing tag instead of
  // the short form.
  return FV_Path || FFormulas || FV_Handles || FV_FillXpgList || FV_Stroke || FV_ShadowXpgList ||
         FV_TextpathXpgList || FV_ImagedataXpgList || FO_SkewXpgList || FO_ExtrusionXpgList ||
         FO_CalloutXpgList || FO_LockXpgList || FO_ClippathXpgList || FO_SignaturelineXpgList;
}

namespace {
template <class L>
int32_t CountOf(const std::unique_ptr<L>& AList) {
  return AList ? AList->Count() : 0;
}
}  // namespace

int32_t TEG_ShapeElements::KindCount(uint8_t AKind) const {
  // Tells Write how many elements of a kind there are to write. Handles count as 1 however many
  // v:h there are, since they share one v:handles. ecF and ecH fall to the default, as they are
  // written with their parent.
  switch (AKind) {
    case ecPath: return FV_Path ? 1 : 0;
    case ecFormulas: return FFormulas ? 1 : 0;
    case ecHandles: return FV_Handles ? 1 : 0;
    case ecFill: return CountOf(FV_FillXpgList);
    case ecStroke: return FV_Stroke ? 1 : 0;
    case ecShadow: return CountOf(FV_ShadowXpgList);
    case ecTextpath: return CountOf(FV_TextpathXpgList);
    case ecImagedata: return CountOf(FV_ImagedataXpgList);
    case ecSkew: return CountOf(FO_SkewXpgList);
    case ecExtrusion: return CountOf(FO_ExtrusionXpgList);
    case ecCallout: return CountOf(FO_CalloutXpgList);
    case ecLock: return CountOf(FO_LockXpgList);
    case ecClippath: return CountOf(FO_ClippathXpgList);
    case ecSignatureline: return CountOf(FO_SignaturelineXpgList);
    default: return 0;
  }
}

// Writes element AIndex of one kind. The objects are used without a null test, so AIndex must be
// below KindCount(AKind), as Write ensures. For the single kinds AIndex has no effect.
void TEG_ShapeElements::WriteKind(TXpgWriteXML& AWriter, uint8_t AKind, int32_t AIndex) const {
  switch (AKind) {
    case ecPath:
      WriteLeaf(AWriter, *FV_Path, u"v:path");
      break;
    case ecFormulas:
      // An empty list gives the short form, while each formula becomes a v:f whose equation is
      // added just before its tag.
      if (FFormulas->Count() == 0) {
        AWriter.SimpleTag(u"v:formulas");
      } else {
        AWriter.BeginTag(u"v:formulas");
        for (int32_t i = 0; i < FFormulas->Count(); ++i) {
          AWriter.AddAttribute(u"eqn", FFormulas->GetItems(i));
          AWriter.SimpleTag(u"v:f");
        }
        AWriter.EndTag();
      }
      break;
    case ecHandles:
      AWriter.BeginTag(u"v:handles");
      WriteLeaves(AWriter, FV_Handles, u"v:h");
      AWriter.EndTag();
      break;
    case ecFill: {
      const TCT_Fill& fill = *FV_FillXpgList->GetItems(AIndex);
      // Done before the test below, because both the short form and the opening tag take up the
      // attributes added so far.
      fill.WriteAttributes(AWriter);
      if (fill.HasContent()) {
        AWriter.BeginTag(u"v:fill");
        fill.Write(AWriter);
        AWriter.EndTag();
      } else {
        AWriter.SimpleTag(u"v:fill");
      }
      break;
    }
    case ecStroke:
      WriteLeaf(AWriter, *FV_Stroke, u"v:stroke");
      break;
    case ecShadow:
      WriteLeaf(AWriter, *FV_ShadowXpgList->GetItems(AIndex), u"v:shadow");
      break;
    case ecTextpath:
      WriteLeaf(AWriter, *FV_TextpathXpgList->GetItems(AIndex), u"v:textpath");
      break;
    case ecImagedata:
      WriteLeaf(AWriter, *FV_ImagedataXpgList->GetItems(AIndex), u"v:imagedata");
      break;
    case ecSkew:
      WriteLeaf(AWriter, *FO_SkewXpgList->GetItems(AIndex), u"o:skew");
      break;
    case ecExtrusion:
      WriteLeaf(AWriter, *FO_ExtrusionXpgList->GetItems(AIndex), u"o:extrusion");
      break;
    case ecCallout:
      WriteLeaf(AWriter, *FO_CalloutXpgList->GetItems(AIndex), u"o:callout");
      break;
    case ecLock:
      WriteLeaf(AWriter, *FO_LockXpgList->GetItems(AIndex), u"o:lock");
      break;
    case ecClippath:
      WriteLeaf(AWriter, *FO_ClippathXpgList->GetItems(AIndex), u"o:clippath");
      break;
    case ecSignatureline:
      WriteLeaf(AWriter, *FO_SignaturelineXpgList->GetItems(AIndex), u"o:signatureline");
      break;
    default:
      break;
  }
}

void TEG_ShapeElements::Write(TXpgWriteXML& AWriter) const {
  // Counts per kind how many elements are already written, which is also the index of the next
  // one. Both loops share it, so no element is written twice.
  std::array<int32_t, ecSignatureline + 1> written{};
  // Replays the order of reading and matches elements by position within their kind. With 5, 0, 5
  // recorded and three fills present now, this writes fill 0, the path and fill 1, and the second
  // loop adds fill 2. If only one fill is left, the second 5 is passed over.
  for (const uint8_t kind : FReadOrder)
    if (kind < written.size() && written[kind] < KindCount(kind)) WriteKind(AWriter, kind, written[kind]++);
  // What was not read (made or added by code), in the order of the fields.
  for (uint8_t kind = 0; kind < written.size(); ++kind)
    while (written[kind] < KindCount(kind)) WriteKind(AWriter, kind, written[kind]++);
}

void TCT_ShapeStd::WriteElement(TXpgWriteXML& AWriter) const {
  // A class that gives no tag name of its own is written as v:shape.
  std::u16string name = TagName();
  if (name.empty()) name = u"v:shape";
  // Declarations come first, then the standard, common and own attributes, then the kept ones.
  // Reading tries the own table before the shared ones; here that order only affects the sequence
  // in the output.
  WriteNamespaces(*this, AWriter);
  WriteAll(*this, cShapeStdAttrs, AWriter);
  WriteAll<S>(*this, cCommonAttrs, AWriter);
  WriteOwnAttributes(AWriter);
  WriteOthers(*this, AWriter);
  // The short form is allowed only if nothing at all would stand inside the element. A further
  // kind of child needs a condition here, or it would be lost on shapes that have nothing else.
  if (!FV_EG_ShapeElements->HasContent() && !HasOwnElements() && !FTextBox &&
      Fw10Wrap == stw10wNone) {
    AWriter.SimpleTag(name);
    return;
  }
  AWriter.BeginTag(name);
  // Only the shared elements follow the order of reading. Own elements, the text box and the wrap
  // come after them in this fixed order, wherever they stood in the source.
  FV_EG_ShapeElements->Write(AWriter);
  WriteOwnElements(AWriter);
  if (FTextBox) FTextBox->WriteTextBox(AWriter);
  // The upper bound protects the array access below, as the value serves directly as an index into
  // the texts.
  if (Fw10Wrap > stw10wNone && size_t(Fw10Wrap) < StrTST_w10Wrap.size()) {
    AWriter.AddAttribute(u"type", StrTST_w10Wrap[size_t(Fw10Wrap)]);
    AWriter.SimpleTag(u"w10:wrap");
  }
  AWriter.EndTag();
}

void TCT_Shape::WriteOwnAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cShapeAttrs, AWriter); }
void TCT_Shape::WriteOwnElements(TXpgWriteXML& AWriter) const {
  if (FO_Ink) WriteLeaf(AWriter, *FO_Ink, u"o:ink");
}
void TCT_Arc::WriteOwnAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cArcAttrs, AWriter); }
void TCT_Curve::WriteOwnAttributes(TXpgWriteXML& AWriter) const { WriteAll(*this, cCurveAttrs, AWriter); }
void TCT_Line::WriteOwnAttributes(TXpgWriteXML& AWriter) const {
  // Both ends are written in every case, as the coordinates have no "not set" state; a line that
  // was never given any has whatever the fields start with.
  AWriter.AddAttribute(u"from", GetStrFrom());
  AWriter.AddAttribute(u"to", GetStrTo());
}
void TCT_PolyLine::WriteOwnAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cPolyLineAttrs, AWriter);
}
void TCT_PolyLine::WriteOwnElements(TXpgWriteXML& AWriter) const {
  if (FO_Ink) WriteLeaf(AWriter, *FO_Ink, u"o:ink");
}
void TCT_RoundRect::WriteOwnAttributes(TXpgWriteXML& AWriter) const {
  WriteAll(*this, cRoundRectAttrs, AWriter);
}

void TCT_Shapetype::WriteElement(TXpgWriteXML& AWriter) const {
  WriteNamespaces(*this, AWriter);
  WriteAll(*this, cShapetypeAttrs, AWriter);
  WriteAll<S>(*this, cCommonAttrs, AWriter);
  // Anything but true was kept as text while reading and is written by WriteOthers, so a false
  // value is not put out here.
  if (FFilled) AWriter.AddAttribute(u"filled", u"t");
  WriteOthers(*this, AWriter);
  if (!FV_EG_ShapeElements->HasContent()) {
    AWriter.SimpleTag(u"v:shapetype");
    return;
  }
  AWriter.BeginTag(u"v:shapetype");
  FV_EG_ShapeElements->Write(AWriter);
  AWriter.EndTag();
}

void TCT_Group::WriteElement(TXpgWriteXML& AWriter) const {
  WriteNamespaces(*this, AWriter);
  WriteAll(*this, cGroupAttrs, AWriter);
  WriteAll<S>(*this, cCommonAttrs, AWriter);
  WriteOthers(*this, AWriter);
  // The children are judged by FOrder and not by the three lists, as it is FOrder that is written
  // below.
  if (!FV_EG_ShapeElements->HasContent() && FOrder.empty()) {
    AWriter.SimpleTag(u"v:group");
    return;
  }
  AWriter.BeginTag(u"v:group");
  FV_EG_ShapeElements->Write(AWriter);
  // The group's own elements come first, then its children in document order, with nested groups
  // recursing through WriteVmlElement. A child that is in one of the lists but not in FOrder is
  // not written, so code that adds children has to fill both.
  for (const TXPGBase* child : FOrder) WriteVmlElement(AWriter, *child);
  AWriter.EndTag();
}

void WriteVmlElement(TXpgWriteXML& AWriter, const TXPGBase& AObject) {
  // Picks the writer by the object's actual type, which lets FOrder mix shapes, shape types and
  // groups. The three classes do not derive from one another, so the order of the tests is free.
  // An object of another type writes nothing.
  if (auto* shape = dynamic_cast<const TCT_ShapeStd*>(&AObject))
    shape->WriteElement(AWriter);
  else if (auto* type = dynamic_cast<const TCT_Shapetype*>(&AObject))
    type->WriteElement(AWriter);
  else if (auto* group = dynamic_cast<const TCT_Group*>(&AObject))
    group->WriteElement(AWriter);
}

}  // namespace xpgQELVML
