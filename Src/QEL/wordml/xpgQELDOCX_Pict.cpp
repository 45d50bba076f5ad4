/*
 * Reads and writes the VML picture of a WordprocessingML run. While reading, the picture keeps
 * text boxes itself and passes its other child elements to a TVMLReader, which in turn makes
 * shapes and groups that know the picture as their text-box reader. Writing takes one source: the
 * DOM when there is one, else a shape built from the picture's fields, else the VML as read. VML
 * names carry their prefix and WordprocessingML names get the part's, so the reader's
 * FIncludeNamespace and the writer's prefix stack are switched at each border between the two.
 * CheckAssigned has to run before the picture is written.
 */
#include "QEL/wordml/xpgQELDOCX_Pict.h"

#include <utility>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELDOCX {

using namespace xpgQELVML;

namespace {

// The last item of an owning list; nullptr when there is none.
template <class T, class L>
T* LastOf(const std::unique_ptr<L>& AList) {
  // The cast is unchecked: T has to be the class the list really holds. A list not yet created and
  // an empty one give the same answer.
  return AList && AList->Count() > 0 ? static_cast<T*>(AList->Items(AList->Count() - 1)) : nullptr;
}

// The single child AField, created on first sight.
template <class T>
T* GetOrCreate(std::unique_ptr<T>& AField, TXPGDocBase* AOwner) {
  // A repeated element goes on filling the object of the first one; nothing is replaced, so
  // pointers handed out earlier stay valid.
  if (!AField) AField = std::make_unique<T>(AOwner);
  return AField.get();
}

// "#rrggbb" of a 0x00RRGGBB colour (lower-case digits).
std::u16string ColorText(uint32_t AColor) {
  // The mask drops the top byte, so six digits are enough. 0x00C0C0C0 gives "C0C0C0" and then
  // "#c0c0c0"; adding 32 turns an upper-case letter into its lower-case one, and digits are left
  // alone.
  std::u16string hex = IntToHex(uint64_t(AColor & 0xFFFFFF), 6);
  for (char16_t& c : hex)
    if (c >= u'A' && c <= u'F') c = char16_t(c + 32);
  return u"#" + hex;
}

// A point value of a style text: one decimal, "." whatever the locale.
std::u16string Pt1(double AValue) { return XmlFloatToStr(AValue, 1) + u"pt"; }

}  // namespace

// ---- Formulas and handles ------------------------------------------------------------

TCT_VmlFormulas::TCT_VmlFormulas(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FFormulas(std::make_unique<TStringXpgList>()) {}
TCT_VmlFormulas::~TCT_VmlFormulas() = default;

// Matches by local name, so "v:f" and "f" both count. The order of the list matters: other
// formulas and paths refer to a formula by its position, as @0, @1 and so on. Returning this
// brings nested elements back here; other names are passed over without a report.
TXPGBase* TCT_VmlFormulas::HandleElement(TXpgReadXML& AReader) {
  if (xpgQELCommon::XPGLocalName(AReader.QName()) == u"f")
    FFormulas->Add(AReader.FAttrList.AsString(u"eqn"));
  return this;
}

void TCT_VmlFormulas::Write(TXpgWriteXML& AWriter) {
  (void)AWriter;
  throw QELException(u"TODO");
}

// Names are compared whole, so a prefixed attribute doesn't match, and one that isn't listed is
// dropped in silence. The three switches are parsed as booleans; the other values are kept as text
// and not interpreted.
void TCT_VmlHandle::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    const std::u16string& value = AAttributes.GetValues(i);
    if (name == u"invx")
      VmlReadBool(FOwner, value, FInvX);
    else if (name == u"invy")
      VmlReadBool(FOwner, value, FInvY);
    else if (name == u"switch")
      VmlReadBool(FOwner, value, FSwitch);
    else if (name == u"map")
      FMap = value;
    else if (name == u"polar")
      FPolar = value;
    else if (name == u"position")
      FPosition = value;
    else if (name == u"radiusrange")
      FRadiusRange = value;
    else if (name == u"xrange")
      FXRange = value;
    else if (name == u"yrange")
      FYRange = value;
  }
}

void TCT_VmlHandle::Write(TXpgWriteXML& AWriter) {
  (void)AWriter;
  throw QELException(u"TODO");
}

// The list takes over the new item; the pointer returned is for filling it in, not for deleting
// it.
TCT_VmlHandle* TCT_VmlHandlesXpgList::Add() {
  auto* item = new TCT_VmlHandle(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

// The cast relies on the list holding handles only, which is what Add puts in.
TCT_VmlHandle* TCT_VmlHandlesXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_VmlHandle*>(TXPGBaseObjectList::GetItems(AIndex));
}

void TCT_VmlHandlesXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName) {
  (void)AWriter;
  (void)AName;
  throw QELException(u"TODO");
}

// ---- TCT_TextBox --------------------------------------------------------------------------

TCT_TextBox::TCT_TextBox(TXPGDocBase* AOwner)
    : TVmlTextBoxBase(AOwner), FBlockContents(std::make_unique<TCT_BlockContents>(AOwner)) {}
TCT_TextBox::~TCT_TextBox() = default;

// A text box counts as 1 even when its content is empty, so it is never lost on writing. The
// content's own count is not used; its check is run for the state that Write depends on.
int32_t TCT_TextBox::CheckAssigned() {
  FBlockContents->CheckAssigned();
  FAssigneds = {xaElements};
  return 1;
}

TXPGBase* TCT_TextBox::KeepForeign(TXpgReadXML& AReader) { return FBlockContents->KeepItem(AReader); }

// The txbxContent wrapper gets no object of its own: returning this sends its children back to
// this method, where they become block items. Write puts the wrapper back.
TXPGBase* TCT_TextBox::HandleElement(TXpgReadXML& AReader) {
  if (xpgQELCommon::XPGLocalName(AReader.QName()) == u"txbxContent") return this;
  return FBlockContents->ReadItem(AReader);
}

// Both values are kept as text, uninterpreted; other attributes of the box are not kept.
void TCT_TextBox::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    if (AAttributes.NameIs(i, u"inset"))
      Finset = AAttributes.GetValues(i);
    else if (AAttributes.NameIs(i, u"style"))
      FStyle = AAttributes.GetValues(i);
  }
}

// The picture has switched prefixes on for VML, but the box holds WordprocessingML, whose names
// are matched without them. The reader is remembered because AfterTag isn't given one.
void TCT_TextBox::BeforeTag(TXpgReadXML& AReader) {
  FReader = &AReader;
  AReader.FIncludeNamespace = false;
}

// What follows the box is VML again, so the setting goes back to true, the value the picture set,
// and not to a saved one.
void TCT_TextBox::AfterTag() {
  if (FReader) FReader->FIncludeNamespace = true;
}

// Writes the inner wrapper only. The caller writes v:textbox around it, restores the part's prefix
// first and has run CheckAssigned.
void TCT_TextBox::Write(TXpgWriteXML& AWriter) {
  AWriter.BeginTag(u"txbxContent");
  FBlockContents->Write(AWriter);
  AWriter.EndTag();
}

// For a caller that has the empty prefix pushed, as VML needs. Attributes are added before
// BeginTag because they belong to the next tag begun.
void TCT_TextBox::WriteTextBox(TXpgWriteXML& AWriter) {
  if (!FStyle.empty()) AWriter.AddAttribute(u"style", FStyle);
  if (!Finset.empty()) AWriter.AddAttribute(u"inset", Finset);
  AWriter.BeginTag(u"v:textbox");
  // The content is WordprocessingML: back to the part's prefix for it.
  AWriter.PopNS();
  // This path doesn't count on an earlier check by the picture, so the box is checked right before
  // it is written.
  CheckAssigned();
  Write(AWriter);
  // Puts back the level popped above: the closing tag is VML again, and the caller will pop one
  // level of its own.
  AWriter.PushNS(u"");
  AWriter.EndTag();
}

TCT_TextBox* TCT_TextBoxXpgList::Add() {
  auto* item = new TCT_TextBox(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_TextBox* TCT_TextBoxXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_TextBox*>(TXPGBaseObjectList::GetItems(AIndex));
}

// ---- TVMLReader ----------------------------------------------------------------------------

TVMLReader::TVMLReader(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader)
    : TXPGBase(AOwner), FTextBoxReader(ATextBoxReader) {}
TVMLReader::~TVMLReader() = default;

// Counts the shape types, groups and shapes in FOrder, the same list Write goes by; one shape type
// followed by one shape gives 2. Single children such as v:fill add nothing.
int32_t TVMLReader::CheckAssigned() {
  FAssigneds = {};
  if (!FOrder.empty()) FAssigneds = {xaElements};
  return int32_t(FOrder.size());
}

TXPGBase* TVMLReader::HandleElement(TXpgReadXML& AReader) {
  if (TXPGBase* child = TryElement(AReader)) return child;
  xpgQELCommon::XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;  // skipped whole: its attributes and children are not the reader's
}

// Names are compared with their prefix, so "fill" and "v:fill" are different children with
// separate fields. Single children are reused when they come again, while shape types, groups and
// shapes get a new object each time and a place in FOrder. A null result means the name is
// unknown, and reporting it is left to the caller.
TXPGBase* TVMLReader::TryElement(TXpgReadXML& AReader) {
  const std::u16string name = AReader.QName();
  TXPGBase* child = nullptr;
  // Elements that stand directly inside pict as they are found there: the
  // stroke sides and Office elements without a prefix, the rest with "v:".
  if (name == u"left")
    child = GetOrCreate(FLeft, FOwner);
  else if (name == u"top")
    child = GetOrCreate(FTop, FOwner);
  else if (name == u"right")
    child = GetOrCreate(FRight, FOwner);
  else if (name == u"bottom")
    child = GetOrCreate(FBottom, FOwner);
  else if (name == u"column")
    child = GetOrCreate(FColumn, FOwner);
  else if (name == u"fill")
    child = GetOrCreate(FFill, FOwner);
  else if (name == u"skew")
    child = GetOrCreate(FSkew, FOwner);
  else if (name == u"callout")
    child = GetOrCreate(FCallout, FOwner);
  else if (name == u"clippath")
    child = GetOrCreate(FClippath, FOwner);
  else if (name == u"extrusion")
    child = GetOrCreate(FExtrusion, FOwner);
  else if (name == u"lock")
    child = GetOrCreate(FLock, FOwner);
  else if (name == u"ink")
    child = GetOrCreate(FInk, FOwner);
  else if (name == u"signatureline")
    child = GetOrCreate(FSignatureline, FOwner);
  else if (name == u"v:path")
    child = GetOrCreate(FV_Path, FOwner);
  else if (name == u"v:fill")
    child = GetOrCreate(FV_Fill, FOwner);
  else if (name == u"v:shadow")
    child = GetOrCreate(FV_Shadow, FOwner);
  else if (name == u"v:handles")
    child = GetOrCreate(FV_Handles, FOwner);
  else if (name == u"v:imagedata")
    child = GetOrCreate(FV_Imagedata, FOwner);
  else if (name == u"v:textpath")
    child = GetOrCreate(FV_Textpath, FOwner);
  else if (name == u"v:stroke")
    child = GetOrCreate(FV_Stroke, FOwner);
  else if (name == u"v:formulas") {
    // Read as inside a shape: the eqn of every v:f that follows.
    if (!FFormulas) FFormulas = std::make_unique<TStringXpgList>();
    return this;
  } else if (name == u"v:f") {
    // A v:f that comes before any v:formulas has no list to go to; it is accepted without a report
    // and its equation is dropped.
    if (FFormulas) FFormulas->Add(AReader.FAttrList.AsString(u"eqn"));
    return this;
  } else if (name == u"v:shapetype") {
    if (!FV_ShapetypeXpgList) FV_ShapetypeXpgList = std::make_unique<TCT_ShapetypeXpgList>(FOwner);
    child = FV_ShapetypeXpgList->Add();
    FOrder.push_back(child);
  } else if (name == u"v:group") {
    if (!FV_GroupXpgList) FV_GroupXpgList = std::make_unique<TCT_GroupXpgList>(FOwner);
    // The group is made here because it needs the text-box reader; the base class's Add then takes
    // the finished object into the list.
    auto* group = new TCT_Group(FOwner, FTextBoxReader);
    FV_GroupXpgList->TXPGBaseObjectList::Add(group);
    child = group;
    FOrder.push_back(child);
  } else if (auto shape = CreateVmlShape(name, FOwner, FTextBoxReader)) {
    if (!FV_ShapeStdXpgList) FV_ShapeStdXpgList = std::make_unique<TCT_ShapeStdXpgList>(FOwner);
    // After the move shape is null, so the pointer has to come from Add. FOrder only borrows it:
    // the list owns the object and must keep it as long as FOrder names it.
    child = FV_ShapeStdXpgList->Add(std::move(shape));
    FOrder.push_back(child);
  }
  // Also resets the flags of a single child met again. The formula branches have returned before
  // this point, so the reader's own flags aren't touched.
  if (child) child->FAssigneds = {xaRead};
  return child;
}

// Goes by FOrder and not list by list, which would move elements: type, shape, type, shape would
// come out as two types and then two shapes.
void TVMLReader::Write(TXpgWriteXML& AWriter) {
  for (const TXPGBase* item : FOrder) WriteVmlElement(AWriter, *item);
}

// Gives the last shape if there is one, so repeated calls return the same object. A shape made
// here isn't entered in FOrder, so Write and CheckAssigned pass it by; the picture takes a
// horizontal rule's alignment from it.
TCT_ShapeStd* TVMLReader::Create_ShapeStd() {
  if (TCT_ShapeStd* last = V_ShapeStd()) return last;
  if (!FV_ShapeStdXpgList) FV_ShapeStdXpgList = std::make_unique<TCT_ShapeStdXpgList>(FOwner);
  return FV_ShapeStdXpgList->Add(std::make_unique<TCT_ShapeStd>(FOwner, FTextBoxReader));
}

TCT_Shapetype* TVMLReader::V_Shapetype() const { return LastOf<TCT_Shapetype>(FV_ShapetypeXpgList); }
TCT_ShapeStd* TVMLReader::V_ShapeStd() const { return LastOf<TCT_ShapeStd>(FV_ShapeStdXpgList); }
TCT_Group* TVMLReader::V_Group() const { return LastOf<TCT_Group>(FV_GroupXpgList); }

// ---- TCT_Picture ----------------------------------------------------------------------------

TCT_Picture::TCT_Picture(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

TCT_Picture::~TCT_Picture() = default;

// Besides counting, this prepares the text boxes for Write, which does not check them again. Two
// text boxes and an FRectId of 5 give 3.
int32_t TCT_Picture::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FMovie) sum += FMovie->CheckAssigned();
  if (FTextBoxes)
    for (int32_t i = 0; i < FTextBoxes->Count(); ++i) sum += FTextBoxes->GetItems(i)->CheckAssigned();
  // The DOM counts as one whatever it holds. A positive FRectId does the same for a shape built
  // from fields, which may have no text box or VML to count.
  if (FDOM) ++sum;
  if (FRectId > 0) ++sum;
  if (FVMLReader) sum += FVMLReader->CheckAssigned();
  if (sum > 0) FAssigneds = {xaElements};
  return sum;
}

TXPGBase* TCT_Picture::HandleElement(TXpgReadXML& AReader) {
  Create_VML();
  if (AReader.CmpQName(u"v:textbox")) {
    // Also reached from the shapes read here: the picture is their
    // text-box reader. Every text box is kept, in order.
    if (!FTextBoxes) FTextBoxes = std::make_unique<TCT_TextBoxXpgList>(FOwner);
    // Each v:textbox gets a new box, whereas GetTextBox gives the last one, so that is the box a
    // built shape is written with.
    TCT_TextBox* box = FTextBoxes->Add();
    box->FAssigneds = {xaRead};
    return box;
  }
  TXPGBase* result = FVMLReader->HandleElement(AReader);
  // A null result means an unknown element, already reported. The picture stands in for it, so the
  // children of that element come back to this method.
  return result ? result : this;
}

// VML is told apart by prefix ("fill" against "v:fill"), so names are read with it while inside
// the picture.
void TCT_Picture::BeforeTag(TXpgReadXML& AReader) {
  FXMLReader = &AReader;
  AReader.FIncludeNamespace = true;
}

// Back to names without prefix for the WordprocessingML after the picture.
void TCT_Picture::AfterTag() {
  if (FXMLReader) FXMLReader->FIncludeNamespace = false;
}

// The sources exclude each other: a DOM wins over everything, then FGrType selects a built shape,
// and only a picture that matches neither has its VML written as read.
void TCT_Picture::Write(TXpgWriteXML& AWriter) {
  if (FDOM) {
    DoDOM(AWriter);
    return;
  }
  // VML names carry their own prefixes.
  AWriter.PushNS(u"");
  try {
    // The definition has to come before the shape that refers to it as "#" plus FShapeTypeId. It
    // is optional because shapes can share one definition.
    if (FShapeWriteType) {
      AWriter.AddAttribute(u"id", FShapeTypeId);
      AWriter.AddAttribute(u"coordsize", u"21600,21600");
      AWriter.AddAttribute(u"o:spt", u"202");
      // A coordinate left out is 0: the path starts at 0,0, goes to 0,21600, then by 21600 to the
      // right, then to 21600,0 and closes. That is a rectangle filling the coordsize.
      AWriter.AddAttribute(u"path", u"m,l,21600r21600,l21600,xe");
      AWriter.BeginTag(u"v:shapetype");
      AWriter.AddAttribute(u"joinstyle", u"miter");
      AWriter.SimpleTag(u"v:stroke");
      AWriter.AddAttribute(u"gradientshapeok", u"t");
      AWriter.AddAttribute(u"o:connecttype", u"rect");
      AWriter.SimpleTag(u"v:path");
      AWriter.EndTag();
    }
    // A shape number of its own, else the picture's running number, so
    // that no two shapes of a document share an id.
    const std::u16string id = u"_x0000_s" + XmlIntToStr(FSpId > 0 ? FSpId : FRectId);
    // Only a negative value, which puts the shape behind the text, is written: -5 gives
    // "z-index:-5", while 0 and above give an empty text.
    const std::u16string zindex = FShapeZIndex < 0 ? u"z-index:" + XmlIntToStr(FShapeZIndex) : u"";
    // To be called right before BeginTag, since the attributes go to the next tag begun.
    auto colorAndStroke = [&] {
      if (!FShapeFilled) AWriter.AddAttribute(u"filled", u"f");
      // A colour whose top byte is FF means none is set and leaves the attribute out; 0x00FF0000
      // is written as "#ff0000". The stroke colour follows the same rule.
      if (FShapeFillColor < 0xFF000000u) AWriter.AddAttribute(u"fillcolor", ColorText(FShapeFillColor));
      AWriter.AddAttribute(u"stroked", XmlBoolToStr(FShapeStroked));
      if (FShapeStrokeColor < 0xFF000000u)
        AWriter.AddAttribute(u"strokecolor", ColorText(FShapeStrokeColor));
      if (FShapeStrokeWeight > 0)
        AWriter.AddAttribute(u"strokeweight", XmlFloatToStr(FShapeStrokeWeight, 2) + u"pt");
    };
    // A rectangle, or an oval or rounded rectangle with a text box.
    const bool withText = (FGrType == agtEllipse || FGrType == agtRoundRect) && GetTextBox();
    // An oval or rounded rectangle without a text box doesn't match here and falls to the last
    // branch, which writes the VML read, if there is any.
    if (FGrType == agtRectangle || withText) {
      std::u16string style = u"position:absolute;margin-left:" + Pt1(FShapeLeft) +
                             u";margin-top:" + Pt1(FShapeTop) + u";width:" + Pt1(FShapeWidth) +
                             u";height:" + Pt1(FShapeHeight) + u";";
      if (!FShapeMsoPositionHorizontalRelative.empty())
        style += u"mso-position-horizontal-relative:" + FShapeMsoPositionHorizontalRelative + u";";
      if (!FShapeMsoPositionHorizontal.empty()) style += u"mso-position-horizontal:" + FShapeMsoPositionHorizontal + u";";
      if (!FShapeMsoPositionVerticalRelative.empty())
        style += u"mso-position-vertical-relative:" + FShapeMsoPositionVerticalRelative + u";";
      if (!FShapeMsoPositionVertical.empty()) style += u"mso-position-vertical:" + FShapeMsoPositionVertical + u";";
      // Inserted as it stands, so a non-empty value has to end with ";" or the z-index after it
      // would run into its last item.
      style += FShapeStyleMore;
      style += zindex;
      if (TCT_TextBox* box = GetTextBox()) {
        AWriter.AddAttribute(u"id", id);
        AWriter.AddAttribute(u"o:spid", id);
        // v:oval and v:roundrect have an outline of their own; the plain v:shape gets its outline
        // from the shape type.
        if (!withText) AWriter.AddAttribute(u"type", u"#" + FShapeTypeId);
        if (!FShapeArcSize.empty()) AWriter.AddAttribute(u"arcsize", FShapeArcSize);
        if (!FShapeAlt.empty()) AWriter.AddAttribute(u"alt", FShapeAlt);
        AWriter.AddAttribute(u"style", style);
        colorAndStroke();
        AWriter.BeginTag(FGrType == agtEllipse ? u"v:oval" : FGrType == agtRoundRect ? u"v:roundrect" : u"v:shape");
        // A fixed style: the box's own FStyle is not used here, unlike in WriteTextBox.
        AWriter.AddAttribute(u"style", u"mso-fit-shape-to-text:f");
        if (!box->Finset.empty()) AWriter.AddAttribute(u"inset", box->Finset);
        AWriter.BeginTag(u"v:textbox");
        // The content is written with the part's prefix; the empty one is pushed again before the
        // closing VML tags.
        AWriter.PopNS();
        box->Write(AWriter);
        AWriter.PushNS(u"");
        AWriter.EndTag();
        // The size test keeps the value inside the name table. The wrap element belongs inside the
        // shape, so it comes before the shape's EndTag.
        if (FShapew10Wrap > stw10wNone && size_t(FShapew10Wrap) < StrTST_w10Wrap.size()) {
          AWriter.AddAttribute(u"type", StrTST_w10Wrap[size_t(FShapew10Wrap)]);
          AWriter.SimpleTag(u"w10:wrap");
        }
        AWriter.EndTag();
      } else {
        AWriter.AddAttribute(u"id", id);
        AWriter.AddAttribute(u"style", style);
        colorAndStroke();
        AWriter.BeginTag(u"v:rect");
        AWriter.EndTag();
      }
    } else if (FGrType == agtHorizLine) {
      // A rule stands in the line, so it has a size but no position. This style has no closing
      // ";", which is why the separator is added together with the z-index.
      std::u16string style = u"width:" + Pt1(FShapeWidth) + u";height:" + Pt1(FShapeHeight);
      if (!zindex.empty()) style += u";" + zindex;
      // The alignment the DOCX writer gave the rule's shape.
      std::u16string align = u"center";
      if (TCT_ShapeStd* shape = FVMLReader ? FVMLReader->V_ShapeStd() : nullptr)
        if (!shape->FO_Hralign.empty()) align = shape->FO_Hralign;
      AWriter.AddAttribute(u"id", id);
      AWriter.AddAttribute(u"style", style);
      AWriter.AddAttribute(u"o:hr", u"t");
      AWriter.AddAttribute(u"o:hrstd", u"t");
      AWriter.AddAttribute(u"o:hrnoshade", u"t");
      AWriter.AddAttribute(u"o:hralign", align);
      colorAndStroke();
      AWriter.BeginTag(u"v:rect");
      AWriter.EndTag();
    } else if (FVMLReader) {
      // A picture read from a part: its VML as read.
      FVMLReader->Write(AWriter);
    }
  } catch (...) {
    AWriter.PopNS();
    throw;
  }
  AWriter.PopNS();
}

// Writes the children of the DOM's root, not the root itself, with the names as stored, prefixes
// included.
void TCT_Picture::DoDOM(TXpgWriteXML& AWriter) {
  AWriter.PushNS(u"");
  // Depth first without recursion: (node, next child to write).
  std::vector<std::pair<const TXpgDOMNode*, int32_t>> open;
  // An element without children is closed at once and never enters open, so the stack holds just
  // the tags still to be ended, one EndTag for each entry.
  auto start = [&](const TXpgDOMNode* ANode) {
    const TXpgDOMAttributes& attrs = ANode->GetAttributes();
    for (int32_t i = 0; i < attrs.Count(); ++i)
      AWriter.AddAttribute(attrs[i]->GetName(), attrs[i]->GetValue());
    if (ANode->Count() == 0) {
      AWriter.SimpleTag(ANode->GetQName());
    } else {
      AWriter.BeginTag(ANode->GetQName());
      open.emplace_back(ANode, 0);
    }
  };
  try {
    const TXpgDOMNode* root = FDOM->GetRoot();
    for (int32_t i = 0; i < root->Count(); ++i) {
      start(root->GetItems(i));
      while (!open.empty()) {
        auto& [node, next] = open.back();
        if (next < node->Count()) {
          // next is raised before start runs, and that matters: start may grow the vector, which
          // leaves node and next dangling. They aren't used after the call, and the next pass
          // takes back() afresh. For two children, next goes 0, 1, 2, and at 2 the tag is ended.
          start(node->GetItems(next++));
        } else {
          AWriter.EndTag();
          open.pop_back();
        }
      }
    }
  } catch (...) {
    AWriter.PopNS();
    throw;
  }
  AWriter.PopNS();
}

// Once a DOM exists, even an empty one, Write uses nothing else of the picture.
TXpgSimpleDOM* TCT_Picture::CreateDOM() {
  if (!FDOM) FDOM = std::make_unique<TXpgSimpleDOM>();
  return FDOM.get();
}

// Replaces an earlier DOM, so pointers into that one become invalid. The shape type is added first
// because the shape refers to it by its id.
TXpgSimpleDOM* TCT_Picture::CreateWatermarkDOM(const std::u16string& AText) {
  FDOM = std::make_unique<TXpgSimpleDOM>();
  TXpgDOMNode* root = FDOM->GetRoot();

  TXpgDOMNode* type = root->AddChild(u"v:shapetype");
  type->AddAttribute(u"id", u"_x0000_t136");
  type->AddAttribute(u"coordsize", u"21600,21600");
  type->AddAttribute(u"o:spt", u"136");
  type->AddAttribute(u"adj", u"10800");
  type->AddAttribute(u"path", u"m@7,l@8,m@5,21600l@6,21600e");
  TXpgDOMNode* formulas = type->AddChild(u"v:formulas");
  // The order is fixed, as @n means the nth formula from 0. With adj, which is #0, at 10800: @0 is
  // 0, @1 is 21600, @2 and @3 are 0 and @4 is 21600. Then @5 and @7 are 0, @6 and @8 are 21600,
  // and the path is two level lines, at the top and the bottom, between which the text is
  // stretched.
  for (const char16_t* eqn :
       {u"sum #0 0 10800", u"prod #0 2 1", u"sum 21600 0 @1", u"sum 0 0 @2", u"sum 21600 0 @3",
        u"if @0 @3 0", u"if @0 21600 @1", u"if @0 0 @2", u"if @0 @4 21600", u"mid @5 @6",
        u"mid @8 @5", u"mid @7 @8", u"mid @6 @7", u"sum @6 0 @5"})
    formulas->AddChild(u"v:f")->AddAttribute(u"eqn", eqn);
  TXpgDOMNode* path = type->AddChild(u"v:path");
  path->AddAttribute(u"textpathok", u"t");
  path->AddAttribute(u"o:connecttype", u"custom");
  path->AddAttribute(u"o:connectlocs", u"@9,0;@10,10800;@11,21600;@12,10800");
  path->AddAttribute(u"o:connectangles", u"270,180,90,0");
  TXpgDOMNode* typePath = type->AddChild(u"v:textpath");
  typePath->AddAttribute(u"on", u"t");
  typePath->AddAttribute(u"fitshape", u"t");
  TXpgDOMNode* handle = type->AddChild(u"v:handles")->AddChild(u"v:h");
  handle->AddAttribute(u"position", u"#0,bottomRight");
  handle->AddAttribute(u"xrange", u"6629,14971");
  TXpgDOMNode* lock = type->AddChild(u"o:lock");
  lock->AddAttribute(u"v:ext", u"edit");
  lock->AddAttribute(u"text", u"t");
  lock->AddAttribute(u"shapetype", u"t");

  TXpgDOMNode* shape = root->AddChild(u"v:shape");
  shape->AddAttribute(u"id", u"PowerPlusWaterMarkObject86504829");
  shape->AddAttribute(u"o:spid", u"_x0000_s2050");
  shape->AddAttribute(u"type", u"#_x0000_t136");
  // A clockwise turn of 315 degrees equals 45 the other way, so the text rises from left to right.
  // The negative z-index puts it behind the body text.
  shape->AddAttribute(u"style",
                      u"position:absolute;margin-left:0;margin-top:0;width:491.9pt;height:147.55pt;"
                      u"rotation:315;z-index:-251654144;mso-position-horizontal:center;"
                      u"mso-position-horizontal-relative:margin;mso-position-vertical:center;"
                      u"mso-position-vertical-relative:margin");
  shape->AddAttribute(u"o:allowincell", u"f");
  shape->AddAttribute(u"fillcolor", u"silver");
  shape->AddAttribute(u"stroked", u"f");
  shape->AddChild(u"v:fill")->AddAttribute(u"opacity", u".5");
  TXpgDOMNode* text = shape->AddChild(u"v:textpath");
  // The 1pt is nominal: with fitshape on in the shape type, the text is stretched to the width and
  // height of the shape.
  text->AddAttribute(u"style", u"font-family:\"Calibri\";font-size:1pt");
  // The text is an attribute value: the writer escapes it.
  text->AddAttribute(u"string", AText);
  TXpgDOMNode* wrap = shape->AddChild(u"w10:wrap");
  wrap->AddAttribute(u"anchorx", u"margin");
  wrap->AddAttribute(u"anchory", u"margin");
  return FDOM.get();
}

void TCT_Picture::LoadFromStream(TStream& AStream) {
  // What is read keeps the picture's document as its owner for as long as
  // the picture lives.
  if (!FOwnDocument) {
    FOwnErrors = std::make_unique<TXpgPErrors>();
    FOwnDocument = std::make_unique<TXPGDocBase>();
    FOwnDocument->FErrors = FOwnErrors.get();
  }
  // Has to be set before reading starts, since HandleElement passes FOwner to the objects it
  // creates. A second load uses the same document, so objects from the first keep a valid owner.
  FOwner = FOwnDocument.get();
  TXPGReader reader(FOwnErrors.get(), this);
  reader.LoadFromStream(AStream);
}

// Gives the last box if there is one, so repeated calls don't add boxes; reading a v:textbox does
// add one each time.
TCT_TextBox* TCT_Picture::Create_TextBox() {
  if (TCT_TextBox* last = GetTextBox()) return last;
  if (!FTextBoxes) FTextBoxes = std::make_unique<TCT_TextBoxXpgList>(FOwner);
  return FTextBoxes->Add();
}

TCT_TextBox* TCT_Picture::GetTextBox() const { return LastOf<TCT_TextBox>(FTextBoxes); }

// Passing this makes the picture the text-box reader, so the text boxes of nested shapes end up in
// FTextBoxes.
TVMLReader* TCT_Picture::Create_VML() {
  if (!FVMLReader) FVMLReader = std::make_unique<TVMLReader>(FOwner, this);
  return FVMLReader.get();
}

// Unlike the other Create methods here, this one replaces an existing object, and a pointer from
// an earlier call becomes invalid.
TCT_Rel* TCT_Picture::Create_Movie() {
  FMovie = std::make_unique<TCT_Rel>(FOwner);
  return FMovie.get();
}

void TCT_Picture::Clear() {
  FAssigneds = {};
  FMovie.reset();
  FShapeStroked = true;
}

// Takes only the width and height of a style text. Both start at 0, so a style that lacks one
// doesn't keep the value of an earlier call; if a name is repeated, the last one wins.
void TCT_Picture::AssignShapeAttributes(const std::u16string& AStyle) {
  FWidth = 0;
  FHeight = 0;
  size_t p = 0;
  // With "width:72pt;height:36pt", 22 characters long, p is 0, then 11, then 23, which ends the
  // loop. The "<=" allows p to equal the length, after a closing ";" or for an empty style; that
  // item is empty, has no colon and is skipped.
  while (p <= AStyle.size()) {
    size_t end = AStyle.find(u';', p);
    if (end == std::u16string::npos) end = AStyle.size();
    const std::u16string item = Trim(AStyle.substr(p, end - p));
    const size_t colon = item.find(u':');
    if (colon != std::u16string::npos) {
      const std::u16string name = Trim(item.substr(0, colon));
      const std::u16string value = Trim(item.substr(colon + 1));
      if (name == u"width")
        FWidth = VmlLengthToPt(value, 0);
      else if (name == u"height")
        FHeight = VmlLengthToPt(value, 0);
    }
    p = end + 1;
  }
}

}  // namespace xpgQELDOCX
