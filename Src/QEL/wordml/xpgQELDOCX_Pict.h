// Pictures of WordprocessingML (the element pict) and the VML they carry.
//
// Reading: a pict keeps its VML with the namespace prefixes of the document
// (the VML classes match qualified names), while the WordprocessingML of a
// text box inside it (txbxContent) is read by local names like the rest of
// the part. TCT_Picture and TCT_TextBox switch the part reader's prefix
// keeping on and off at the element boundaries to get this.
//
// Writing: a picture writes, in this order of preference, a raw DOM given to
// it; or a rectangle, text-box shape or horizontal rule described by the
// FShape... values the DOCX writer sets; or the VML it read (shape types,
// shapes and groups, with their text boxes), so that a part read and written
// again keeps its pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX_Base.h"
#include "QEL/wordml/xpgQELDOCX_Gen.h"
#include "QEL/xml/xpgQELPLists.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
#include "QEL/xml/xpgQELVML.h"

// The kind of a graphic object (QEL/foundation/QELGraphics.h); declared
// here alone so that this unit's names do not meet the foundation's.
enum TQELGraphicType : uint8_t;

namespace xpgQELDOCX {

class TCT_BlockContents;
class TCT_Picture;

// ---- Formulas and handles (kept for completeness; pictures never create them) ----

// v:formulas: the eqn texts of its v:f children, in order.
class TCT_VmlFormulas : public TXPGBase {
 public:
  explicit TCT_VmlFormulas(TXPGDocBase* AOwner);
  ~TCT_VmlFormulas() override;
  // A v:f child adds its eqn; this object stays the current one.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Formulas are not written: raises QELException "TODO".
  void Write(TXpgWriteXML& AWriter);

  std::unique_ptr<TStringXpgList> FFormulas;
};

// v:h as a handle of its own.
class TCT_VmlHandle : public TXPGBase {
 public:
  explicit TCT_VmlHandle(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  // invx, invy and switch as booleans (a text that is none is reported),
  // map, polar, position, radiusrange, xrange, yrange as strings; other
  // attributes are ignored.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // Handles are not written: raises QELException "TODO".
  void Write(TXpgWriteXML& AWriter);

  bool FInvX = false;
  bool FInvY = false;
  std::u16string FMap, FPolar, FPosition, FRadiusRange;
  bool FSwitch = false;
  std::u16string FXRange, FYRange;
};

// Owning list of TCT_VmlHandle.
class TCT_VmlHandlesXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_VmlHandlesXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_VmlHandle* Add();
  TCT_VmlHandle* GetItems(int32_t AIndex) const;
  // Raises QELException "TODO".
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
};

// ---- Text box ----------------------------------------------------------------------

// The WordprocessingML content (txbxContent) of a v:textbox: paragraphs,
// tables and the other block content, one item per element, in document
// order. The text box switches the reader's prefix keeping off before each
// of its children and on again after each, so its content is read by local
// names and the VML after it with prefixes.
class TCT_TextBox : public xpgQELVML::TVmlTextBoxBase, public TXPGForeignHolder {
 public:
  explicit TCT_TextBox(TXPGDocBase* AOwner);
  ~TCT_TextBox() override;
  // An element of another namespace in the content: kept as a block item.
  TXPGBase* KeepForeign(TXpgReadXML& AReader) override;
  // Runs the block content's check; always 1 (a text box is always written).
  int32_t CheckAssigned() override;
  // txbxContent: the text box itself; anything else a new block item.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // "inset" and "style" are kept; other attributes are ignored.
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  void BeforeTag(TXpgReadXML& AReader) override;
  void AfterTag() override;
  // txbxContent (with the writer's prefix) holding the block content.
  void Write(TXpgWriteXML& AWriter);
  // The whole v:textbox element as read (inset and style kept); the
  // writer's prefix must be empty, as it is while VML is written.
  void WriteTextBox(TXpgWriteXML& AWriter) override;

  std::unique_ptr<TCT_BlockContents> FBlockContents;  // always present
  std::u16string Finset;
  std::u16string FStyle;

 private:
  TXpgReadXML* FReader = nullptr;  // the part reader, remembered by BeforeTag
};

// Owning list of text boxes.
class TCT_TextBoxXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_TextBoxXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_TextBox* Add();
  TCT_TextBox* GetItems(int32_t AIndex) const;
};

// ---- VML reader ------------------------------------------------------------------------

// Reads the VML elements that stand directly inside pict (or object): the
// shape types, shapes and groups, each kept in document order, and the
// sub-elements that stand there on their own. Names are matched as the
// qualified names of the document; a few sub-elements only without a
// prefix ("left", "fill", "lock" ...), as VML inside pict has them.
class TVMLReader : public TXPGBase {
 public:
  // ATextBoxReader (borrowed) receives every v:textbox of the shapes read.
  TVMLReader(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  ~TVMLReader() override;
  // Counts the shape types, shapes and groups read (what Write writes).
  int32_t CheckAssigned() override;
  // An element it does not know is reported and answered by the reader.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // The object that reads the element the reader is at; nullptr (nothing
  // reported) for an element the reader does not know.
  TXPGBase* TryElement(TXpgReadXML& AReader);
  // The shape types, shapes and groups in the order read; the writer's
  // prefix must be empty.
  void Write(TXpgWriteXML& AWriter);

  // The last shape read, or a new plain shape when there is none.
  xpgQELVML::TCT_ShapeStd* Create_ShapeStd();
  // The last shape type / shape / group read; nullptr when none.
  xpgQELVML::TCT_Shapetype* V_Shapetype() const;
  xpgQELVML::TCT_ShapeStd* V_ShapeStd() const;
  xpgQELVML::TCT_Group* V_Group() const;

  TXPGBase* FTextBoxReader = nullptr;  // borrowed
  std::unique_ptr<xpgQELVML::TCT_StrokeChild> FLeft;
  std::unique_ptr<xpgQELVML::TCT_Fill_2> FFill;
  std::unique_ptr<xpgQELVML::TCT_StrokeChild> FColumn;
  std::unique_ptr<xpgQELVML::TCT_Callout> FCallout;
  std::unique_ptr<xpgQELVML::TCT_ClipPath> FClippath;
  std::unique_ptr<xpgQELVML::TCT_SignatureLine> FSignatureline;
  std::unique_ptr<xpgQELVML::TCT_StrokeChild> FRight;
  std::unique_ptr<xpgQELVML::TCT_Ink> FInk;
  std::unique_ptr<xpgQELVML::TCT_StrokeChild> FTop;
  std::unique_ptr<xpgQELVML::TCT_Extrusion> FExtrusion;
  std::unique_ptr<TCT_Lock> FLock;  // "lock" without prefix: the lock element of this unit
  std::unique_ptr<xpgQELVML::TCT_Skew> FSkew;
  std::unique_ptr<xpgQELVML::TCT_StrokeChild> FBottom;
  std::unique_ptr<xpgQELVML::TCT_ShapetypeXpgList> FV_ShapetypeXpgList;
  std::unique_ptr<xpgQELVML::TCT_Path> FV_Path;
  std::unique_ptr<xpgQELVML::TCT_Fill> FV_Fill;
  std::unique_ptr<xpgQELVML::TCT_Shadow> FV_Shadow;
  std::unique_ptr<TStringXpgList> FFormulas;  // eqn texts of v:formulas/v:f
  std::unique_ptr<xpgQELVML::TCT_Stroke> FV_Stroke;
  std::unique_ptr<xpgQELVML::TCT_Handles> FV_Handles;
  std::unique_ptr<xpgQELVML::TCT_ImageData> FV_Imagedata;
  std::unique_ptr<xpgQELVML::TCT_GroupXpgList> FV_GroupXpgList;
  std::unique_ptr<xpgQELVML::TCT_TextPath> FV_Textpath;
  std::unique_ptr<xpgQELVML::TCT_ShapeStdXpgList> FV_ShapeStdXpgList;
  // The shape types, shapes and groups in the order read (not owned).
  std::vector<TXPGBase*> FOrder;
};

// ---- Picture ----------------------------------------------------------------------------

// Element pict. See the top of this file.
class TCT_Picture : public TXPGBase {
 public:
  explicit TCT_Picture(TXPGDocBase* AOwner);
  ~TCT_Picture() override;
  // Movie, text boxes, a DOM, a shape number above 0 and VML read count;
  // xaElements when the sum is above 0.
  int32_t CheckAssigned() override;
  // v:textbox: a new text box (appended); anything else goes to the VML
  // reader. Attributes of pict are ignored.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Keep prefixes while a child of pict is read; drop them again after.
  void BeforeTag(TXpgReadXML& AReader) override;
  void AfterTag() override;
  // The content of pict (the holder writes its tags); see the top of this
  // file. Numbers are written with "." whatever the locale.
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  // Writes the children of the DOM's root as stored, without prefix added.
  void DoDOM(TXpgWriteXML& AWriter);
  // The DOM written in place of everything else, created empty when missing.
  TXpgSimpleDOM* CreateDOM();
  // Fills the DOM with the text watermark: a text-path shape type and a
  // shape whose text path is AText (held as an attribute value, so any
  // text is safe). Replaces what the DOM held.
  TXpgSimpleDOM* CreateWatermarkDOM(const std::u16string& AText);
  // Reads a VML fragment (one or more top-level VML elements) into this
  // picture. The picture then owns a document of its own (and its
  // reporter, FOwnErrors) as the owner of everything read. Raises the
  // tokenizer's exception on malformed XML; what was read before stays.
  void LoadFromStream(TStream& AStream);
  void SetGrType(TQELGraphicType AValue) { FGrType = AValue; }
  // The last text box, created (appended) when there is none.
  TCT_TextBox* Create_TextBox();
  // The VML reader, created when missing.
  TVMLReader* Create_VML();
  // A new movie child (an old one is freed).
  TCT_Rel* Create_Movie();
  // Frees the movie child; FShapeStroked back to true.
  void Clear();
  // Width and height (points) out of a VML style text; 0 for a missing one.
  void AssignShapeAttributes(const std::u16string& AStyle);
  void Assign(TCT_Picture* AItem) { (void)AItem; }
  void CopyTo(TCT_Picture* AItem) { (void)AItem; }

  // The last text box read or created; nullptr when none.
  TCT_TextBox* GetTextBox() const;

  std::unique_ptr<TCT_Rel> FMovie;
  std::u16string FrId;
  double FWidth = 0;
  double FHeight = 0;
  std::u16string FShapeType, FPath;
  std::unique_ptr<TCT_TextBoxXpgList> FTextBoxes;  // every text box, in order
  std::u16string FWrapType;
  std::unique_ptr<TVMLReader> FVMLReader;
  bool FShapeWriteType = false;
  std::u16string FShapeTypeId;
  double FShapeLeft = 0;
  double FShapeTop = 0;
  double FShapeWidth = 0;
  double FShapeHeight = 0;
  uint32_t FShapeFillColor = 0xFF000000;  // 0xFF000000: no fill written
  bool FShapeFilled = true;               // false: filled="f" written
  std::u16string FShapeArcSize;           // a rounded rectangle's "arcsize", written when not empty
  std::u16string FShapeAlt;               // the shape's "alt" (its description), written when not empty
  bool FShapeStroked = true;
  uint32_t FShapeStrokeColor = 0;
  double FShapeStrokeWeight = 0;
  int32_t FShapeZIndex = 0;  // written only when negative
  // The values of "mso-position-horizontal-relative" and
  // "mso-position-vertical-relative", each written when not empty, and of
  // "mso-position-horizontal" and "mso-position-vertical", written right
  // after the relative word of their own axis when not empty.
  std::u16string FShapeMsoPositionHorizontalRelative, FShapeMsoPositionVerticalRelative;
  std::u16string FShapeMsoPositionHorizontal, FShapeMsoPositionVertical;
  // Further style words (alignment, percentages, wrapping style, z order,
  // the text's place in its box), each ending in ";", written after the
  // position words.
  std::u16string FShapeStyleMore;
  xpgQELVML::TST_w10Wrap FShapew10Wrap = xpgQELVML::stw10wNone;
  int32_t FRectId = 0;
  int32_t FSpId = 0;
  TQELGraphicType FGrType = TQELGraphicType(0);  // agtUnknown
  std::unique_ptr<TXpgSimpleDOM> FDOM;
  // Set by LoadFromStream: the owner of what it read, and its reporter.
  std::unique_ptr<TXPGDocBase> FOwnDocument;
  std::unique_ptr<TXpgPErrors> FOwnErrors;

 private:
  TXpgReadXML* FXMLReader = nullptr;  // the part reader, remembered by BeforeTag
};

}  // namespace xpgQELDOCX
