// VML shapes as they stand inside a WordprocessingML picture or embedded
// object: the shape kinds, the shape type, the group, and the sub-elements a
// shape holds (path, handles, fill, stroke, shadow, text path, image data
// and the Office extension elements).
//
// The picture writes new VML by hand; what was read is written back through
// the Write operations here (attributes that are set, children present), so
// a picture read from a part is kept when the part is written again. VML
// keeps its prefixes while it is read, so every element and
// attribute name is matched as the qualified name it has in the document
// ("v:rect", "o:lock", "o:hr"); the byte sum of the name only selects the
// candidates, the name itself decides. An element without its prefix (or
// with another one) is a different element.
//
// Reading never raises on content: unknown names and malformed booleans are
// reported through the owner's TXpgPErrors and skipped; malformed numbers
// read as 0; unknown enumeration texts read as the type's first value.
//
// Writing: element names are written as given ("v:shape"), so the writer's
// prefix must be empty (TXpgWriteXML::PushNS(u"")) while VML is written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELPLists.h"

namespace xpgQELVML {

using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;

// ---- Enumerations (not set: -1) ---------------------------------------------

enum TST_InsetMode : int16_t { stimAuto, stimCustom };
enum TST_ExtrusionType : int16_t { stetPerspective, stetParallel };
enum TST_ColorMode : int16_t { stcmAuto, stcmCustom };
enum TST_ConnectType : int16_t { stctNone, stctRect, stctSegments, stctCustom };
enum TST_EditAs : int16_t {
  steaCanvas, steaOrgchart, steaRadial, steaCycle, steaStacked, steaVenn, steaBullseye
};
// True when sttfT or sttfTrue.
enum TST_TrueFalse : int16_t { sttfT, sttfF, sttfTrue, sttfFalse };
enum TST_Ext : int16_t { steView, steEdit, steBackwardCompatible };
enum TST_FillType : int16_t {
  stftSolid, stftGradient, stftGradientRadial, stftTile, stftPattern, stftFrame
};
// stw10wNone also stands for "no wrap given".
enum TST_w10Wrap : int16_t {
  stw10wNone, stw10wSquare, stw10wTight, stw10wTrough, stw10wTopAndBottom
};

// XML texts of the ordinals, for writing.
inline constexpr std::array<std::u16string_view, 2> StrTST_InsetMode = {u"auto", u"custom"};
inline constexpr std::array<std::u16string_view, 2> StrTST_ExtrusionType = {u"perspective",
                                                                            u"parallel"};
inline constexpr std::array<std::u16string_view, 2> StrTST_ColorMode = {u"auto", u"custom"};
inline constexpr std::array<std::u16string_view, 4> StrTST_ConnectType = {u"none", u"rect",
                                                                         u"segments", u"custom"};
inline constexpr std::array<std::u16string_view, 7> StrTST_EditAs = {
    u"canvas", u"orgchart", u"radial", u"cycle", u"stacked", u"venn", u"bullseye"};
inline constexpr std::array<std::u16string_view, 4> StrTST_TrueFalse = {u"t", u"f", u"true",
                                                                       u"false"};
inline constexpr std::array<std::u16string_view, 3> StrTST_Ext = {u"view", u"edit",
                                                                 u"backwardCompatible"};
inline constexpr std::array<std::u16string_view, 6> StrTST_FillType = {
    u"solid", u"gradient", u"gradientRadial", u"tile", u"pattern", u"frame"};
inline constexpr std::array<std::u16string_view, 5> StrTST_w10Wrap = {
    u"none", u"square", u"tight", u"through", u"topAndBottom"};

// The kind of a shape.
enum TXpgStdShapeType : uint8_t {
  xsstArc, xsstCurve, xsstImage, xsstLine, xsstOval, xsstPolyline, xsstRect, xsstRoundRect,
  xsstShape
};

// True for sttfT and sttfTrue.
inline bool VmlIsTrue(TST_TrueFalse AValue) { return AValue == sttfT || AValue == sttfTrue; }

// A VML length in points: an optional sign and a number of digits and "."
// followed by a unit ("cm", "mm", "in", "pc", "pt", any case); no unit or
// another unit means EMU (12700 a point). ADefault when there is no number
// or it does not convert (or is not finite).
double VmlLengthToPt(std::u16string_view AText, double ADefault);

// A VML boolean ("true", "1", "t" / "false", "0", "f", any case) into
// AValue; any other text is reported through AOwner's reporter ("Invalid
// boolean value") and leaves AValue as it was.
void VmlReadBool(TXPGDocBase* AOwner, const std::u16string& AText, bool& AValue);

// What a shape's text-box reader answers for a v:textbox when the text box
// can be written back: the shape keeps it (borrowed) and has it write the
// v:textbox element.
class TVmlTextBoxBase : public TXPGBase {
 public:
  using TXPGBase::TXPGBase;
  // The whole v:textbox element (the writer's prefix is empty).
  virtual void WriteTextBox(TXpgWriteXML& AWriter) = 0;
};

// ---- Shape sub-elements -----------------------------------------------------

// The attributes of a sub-element that no field holds (qualified name,
// value), in reading order: still reported as unknown, and written back
// after the known ones so that a round trip keeps them.
struct TVmlKeptAttributes {
  std::vector<std::pair<std::u16string, std::u16string>> FKeptAttributes;
};

// v:h, one handle of v:handles.
class TCT_H : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_H(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FPosition, FPolar, FMap;
  TST_TrueFalse FInvx = TST_TrueFalse(-1);
  TST_TrueFalse FInvy = TST_TrueFalse(-1);
  bool FSwitch = false;  // read only when its text is not empty
  std::u16string FXrange, FYrange, FRadiusrange;
};

// Owning list of a sub-element class: Add creates an item with the list's
// owner, appends and returns it.
template <class T>
class TVmlXpgList : public TXPGBaseObjectList {
 public:
  explicit TVmlXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  T* Add() {
    auto* item = new T(FOwner);
    TXPGBaseObjectList::Add(item);
    return item;
  }
  T* GetItems(int32_t AIndex) const { return static_cast<T*>(TXPGBaseObjectList::GetItems(AIndex)); }
};

using TCT_HXpgList = TVmlXpgList<TCT_H>;

// v:handles standing directly inside a picture (inside shapes the element
// group reads the handles itself). Attributes are ignored.
class TCT_Handles : public TXPGBase {
 public:
  explicit TCT_Handles(TXPGDocBase* AOwner);
  ~TCT_Handles() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TCT_HXpgList* Create_V_HXpgList();

  std::unique_ptr<TCT_HXpgList> FV_HXpgList;
};

// v:path.
class TCT_Path : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Path(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FV, FLimo, FTextboxrect;
  TST_TrueFalse FFillok = TST_TrueFalse(-1), FStrokeok = TST_TrueFalse(-1),
                FShadowok = TST_TrueFalse(-1), FArrowok = TST_TrueFalse(-1),
                FGradientshapeok = TST_TrueFalse(-1), FTextpathok = TST_TrueFalse(-1),
                FInsetpenok = TST_TrueFalse(-1);
  std::u16string FO_Connecttype, FO_Connectlocs, FO_Connectangles, FO_Extrusionok;
};

// o:fill inside v:fill, and "fill" without prefix inside a picture. Only
// the first attribute is looked at.
class TCT_Fill_2 : public TXPGBase {
 public:
  explicit TCT_Fill_2(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FType;
};

// v:fill.
class TCT_Fill : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Fill(TXPGDocBase* AOwner);
  ~TCT_Fill() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;
  // o:fill, when present.
  bool HasContent() const { return FO_Fill != nullptr; }
  void Write(TXpgWriteXML& AWriter) const;
  TCT_Fill_2* Create_O_Fill();

  TST_FillType FType = TST_FillType(-1);
  TST_TrueFalse FOn = TST_TrueFalse(-1);
  std::u16string FColor, FOpacity, FColor2, FSrc, FO_Href, FO_Althref, FSize, FOrigin,
      FPosition, FAspect, FColors;
  double FAngle;
  TST_TrueFalse FAlignshape = TST_TrueFalse(-1);
  std::u16string FFocus, FFocussize, FFocusposition, FMethod, FO_Detectmouseclick, FO_Title,
      FO_Opacity2;
  TST_TrueFalse FRecolor = TST_TrueFalse(-1), FRotate = TST_TrueFalse(-1);
  std::u16string FId, FO_Relid;
  std::unique_ptr<TCT_Fill_2> FO_Fill;
};

// v:stroke of a shape, shape type or group; also the side strokes of a
// picture-level v:stroke. "href", "althref", "title" and "forcedash" are
// matched without a prefix.
class TCT_StrokeChild : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_StrokeChild(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FOn, FWeight, FColor, FColor2, FOpacity, FLinestyle;
  double FMiterlimit;
  std::u16string FJoinstyle, FEndcap, FDashstyle, FInsetpen, FFilltype, FSrc, FImageaspect,
      FImagesize, FImagealignshape, FStartarrow, FStartarrowwidth, FStartarrowlength, FEndarrow,
      FEndarrowwidth, FEndarrowlength, FHref, FAlthref, FTitle, FForcedash;
};

// v:stroke standing directly inside a picture: only its side strokes are
// read; its own attributes are ignored.
class TCT_Stroke : public TXPGBase {
 public:
  explicit TCT_Stroke(TXPGDocBase* AOwner);
  ~TCT_Stroke() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  TCT_StrokeChild* Create_O_Left();
  TCT_StrokeChild* Create_O_Top();
  TCT_StrokeChild* Create_O_Right();
  TCT_StrokeChild* Create_O_Bottom();
  TCT_StrokeChild* Create_O_Column();

  std::unique_ptr<TCT_StrokeChild> FO_Left, FO_Top, FO_Right, FO_Bottom, FO_Column;
};

// v:shadow.
class TCT_Shadow : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Shadow(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  TST_TrueFalse FOn = TST_TrueFalse(-1);
  std::u16string FType;
  TST_TrueFalse FObscured = TST_TrueFalse(-1);
  std::u16string FColor, FOpacity, FOffset, FColor2, FOffset2, FOrigin, FMatrix;
};

// v:textpath.
class TCT_TextPath : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_TextPath(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  TST_TrueFalse FOn = TST_TrueFalse(-1), FFitshape = TST_TrueFalse(-1),
                FFitpath = TST_TrueFalse(-1), FTrim = TST_TrueFalse(-1),
                FXscale = TST_TrueFalse(-1);
  std::u16string FString;  // the text set along the path
};

// v:imagedata: only "r:id" (the picture's relationship id) and "o:title"
// are read; other attributes are ignored without a report.
class TCT_ImageData : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_ImageData(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FEmbosscolor, FRecolortarget, FO_Href, FO_Althref, FO_Title;
  double FO_Oleid;
  std::u16string FO_Detectmouseclick;
  double FO_Movie;
  std::u16string FO_Relid;
};

// o:skew.
class TCT_Skew : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Skew(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FId, FOn, FOffset, FOrigin, FMatrix;
};

// o:extrusion.
class TCT_Extrusion : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Extrusion(TXPGDocBase* AOwner);
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FOn;
  TST_ExtrusionType FType = stetParallel;
  std::u16string FRender = u"Solid", FViewpointorigin, FViewpoint, FPlane = u"XY";
  double FSkewangle;
  std::u16string FSkewamt, FForedepth, FBackdepth, FOrientation;
  double FOrientationangle;
  std::u16string FLockrotationcenter, FAutorotationcenter, FRotationcenter, FRotationangle;
  TST_ColorMode FColormode = TST_ColorMode(-1);
  std::u16string FColor;
  double FShininess;
  std::u16string FSpecularity, FDiffusity, FMetal, FEdge, FFacet, FLightface, FBrightness,
      FLightposition, FLightlevel, FLightharsh, FLightposition2, FLightlevel2, FLightharsh2;
};

// o:callout.
class TCT_Callout : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Callout(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FOn, FType, FGap, FAngle, FDropauto, FDrop, FDistance, FLengthspecified = u"F",
      FLength, FAccentbar, FTextborder, FMinusx, FMinusy;
};

// o:lock ("v:ext" is not among its attributes).
class TCT_Lock : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Lock(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FPosition, FSelection, FGrouping, FUngrouping, FRotation, FCropping,
      FVerticies, FAdjusthandles, FText, FAspectratio, FShapetype;
};

// o:clippath; only the first attribute is looked at.
class TCT_ClipPath : public TXPGBase {
 public:
  explicit TCT_ClipPath(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FV;
};

// o:signatureline (attributes matched without a prefix).
class TCT_SignatureLine : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_SignatureLine(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  std::u16string FIssignatureline, FId, FProvid, FSigninginstructionsset, FAllowcomments,
      FShowsigndate, FSuggestedsigner, FSuggestedsigner2, FSuggestedsigneremail,
      FSigninginstructions, FAddlxml, FSigprovurl;
};

// o:ink of v:shape and v:polyline, and "ink" without prefix in a picture.
class TCT_Ink : public TXPGBase, public TVmlKeptAttributes {
 public:
  explicit TCT_Ink(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The attributes that are set, in declaration order.
  void WriteAttributes(TXpgWriteXML& AWriter) const;

  int32_t FI = xpgQELCommon::XPGIntNotSet;
  std::u16string FAnnotation;
};

using TCT_FillXpgList = TVmlXpgList<TCT_Fill>;
using TCT_ShadowXpgList = TVmlXpgList<TCT_Shadow>;
using TCT_TextPathXpgList = TVmlXpgList<TCT_TextPath>;
using TCT_ImageDataXpgList = TVmlXpgList<TCT_ImageData>;
using TCT_SkewXpgList = TVmlXpgList<TCT_Skew>;
using TCT_ExtrusionXpgList = TVmlXpgList<TCT_Extrusion>;
using TCT_CalloutXpgList = TVmlXpgList<TCT_Callout>;
using TCT_LockXpgList = TVmlXpgList<TCT_Lock>;
using TCT_ClipPathXpgList = TVmlXpgList<TCT_ClipPath>;
using TCT_SignatureLineXpgList = TVmlXpgList<TCT_SignatureLine>;
using TCT_HandlesXpgList = TVmlXpgList<TCT_Handles>;

// ---- Element group of a shape's children --------------------------------------

// The children of a shape, shape type or group. Reports nothing itself:
// HandleElement gives nullptr for a name it does not know, so the holder
// goes on with its own handling. Lists are created with their first item.
class TEG_ShapeElements : public TXPGBase {
 public:
  explicit TEG_ShapeElements(TXPGDocBase* AOwner);
  ~TEG_ShapeElements() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Something to write.
  bool HasContent() const;
  // The children present: those read in the order read, then any added
  // since in the order of the fields below.
  void Write(TXpgWriteXML& AWriter) const;

  // Each creates a new, empty child and stores it (the old one, if any, is
  // freed).
  TStringXpgList* CreateFormulas();
  TCT_HXpgList* Create_V_HandlesXpgList();
  TCT_FillXpgList* Create_V_FillXpgList();
  TCT_ShadowXpgList* Create_V_ShadowXpgList();
  TCT_TextPathXpgList* Create_V_TextpathXpgList();
  TCT_ImageDataXpgList* Create_V_ImagedataXpgList();
  TCT_SkewXpgList* Create_O_SkewXpgList();
  TCT_ExtrusionXpgList* Create_O_ExtrusionXpgList();
  TCT_CalloutXpgList* Create_O_CalloutXpgList();
  TCT_LockXpgList* Create_O_LockXpgList();
  TCT_ClipPathXpgList* Create_O_ClippathXpgList();
  TCT_SignatureLineXpgList* Create_O_SignaturelineXpgList();

  std::unique_ptr<TCT_Path> FV_Path;             // one, reused
  std::unique_ptr<TStringXpgList> FFormulas;     // eqn texts of the v:f children, in order
  std::unique_ptr<TCT_HXpgList> FV_Handles;      // the v:h of v:handles
  std::unique_ptr<TCT_FillXpgList> FV_FillXpgList;
  std::unique_ptr<TCT_StrokeChild> FV_Stroke;    // one, reused
  std::unique_ptr<TCT_ShadowXpgList> FV_ShadowXpgList;
  std::unique_ptr<TCT_TextPathXpgList> FV_TextpathXpgList;
  std::unique_ptr<TCT_ImageDataXpgList> FV_ImagedataXpgList;
  std::unique_ptr<TCT_SkewXpgList> FO_SkewXpgList;
  std::unique_ptr<TCT_ExtrusionXpgList> FO_ExtrusionXpgList;
  std::unique_ptr<TCT_CalloutXpgList> FO_CalloutXpgList;
  std::unique_ptr<TCT_LockXpgList> FO_LockXpgList;
  std::unique_ptr<TCT_ClipPathXpgList> FO_ClippathXpgList;
  std::unique_ptr<TCT_SignatureLineXpgList> FO_SignaturelineXpgList;
  // The kinds of the children read, in document order (one entry for each
  // element read; path, formulas, handles and stroke once): Write keeps
  // that order, so a shape read and written comes out as it went in.
  std::vector<uint8_t> FReadOrder;

 private:
  // Items of one kind of child (an index of the kinds read), and one of
  // them written.
  int32_t KindCount(uint8_t AKind) const;
  void WriteKind(TXpgWriteXML& AWriter, uint8_t AKind, int32_t AIndex) const;
};

// ---- Shapes ---------------------------------------------------------------------

// The attributes shapes, shape types and groups share (hyperlink, titles,
// coordinate space, print flag and the Office extension attributes).
struct TVmlShapeAttributes {
  TVmlShapeAttributes();
  std::u16string FHref, FTarget, FClass, FTitle, FAlt, FCoordsize, FCoordorigin, FWrapcoords;
  TST_TrueFalse FPrint = TST_TrueFalse(-1);
  std::u16string FO_Spid, FO_Oned;
  int32_t FO_Regroupid = xpgQELCommon::XPGIntNotSet;
  std::u16string FO_Doubleclicknotify, FO_Button, FO_Userhidden, FO_Bullet, FO_Hr, FO_Hrstd,
      FO_Hrnoshade;
  double FO_Hrpct;
  std::u16string FO_Hralign, FO_Allowincell, FO_Allowoverlap, FO_Userdrawn, FO_Bordertopcolor,
      FO_Borderleftcolor, FO_Borderbottomcolor, FO_Borderrightcolor;
  int32_t FO_Dgmlayout = xpgQELCommon::XPGIntNotSet;
  int32_t FO_Dgmnodekind = xpgQELCommon::XPGIntNotSet;
  int32_t FO_Dgmlayoutmru = xpgQELCommon::XPGIntNotSet;
  std::u16string FO_Insetmode;
  // Namespace declarations the element carried (name, value), written back
  // with it so that prefixes declared there stay bound.
  std::vector<std::pair<std::u16string, std::u16string>> FNamespaces;
  // Attributes no field holds (qualified name, value), in reading order:
  // written back after the known ones so that a round trip keeps them.
  std::vector<std::pair<std::u16string, std::u16string>> FOtherAttributes;
};

// The part every shape kind shares. A v:textbox child goes to the text-box
// reader (borrowed: it must outlive the shape); a w10:wrap child sets
// Fw10Wrap and gets no object.
class TCT_ShapeStd : public TXPGBase, public TVmlShapeAttributes {
 public:
  TCT_ShapeStd(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  ~TCT_ShapeStd() override;

  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The qualified element name of the kind (empty for the plain part).
  virtual std::u16string TagName() const { return std::u16string(); }
  virtual TXpgStdShapeType StdShapeType() const { return xsstShape; }
  // The whole element (named TagName(), "v:shape" for the plain part): the
  // attributes that are set, then the children, the text box and w10:wrap.
  void WriteElement(TXpgWriteXML& AWriter) const;

  TXPGBase* FTextBoxReader = nullptr;  // borrowed
  // The text box the text-box reader made of this shape's v:textbox, when
  // it can be written back (borrowed: the text-box reader owns it).
  TVmlTextBoxBase* FTextBox = nullptr;
  std::u16string FId, FType, FStyle, FPath, FAdj, FFillColor;
  bool FStroked = true;
  std::u16string FStrokeColor, FStrokeWeight;
  std::unique_ptr<TEG_ShapeElements> FV_EG_ShapeElements;  // always present
  TST_w10Wrap Fw10Wrap = stw10wNone;

 protected:
  // A kind's own attribute / child element; false / nullptr when it is not
  // one of the kind's own.
  virtual bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex);
  virtual TXPGBase* HandleOwnElement(TXpgReadXML& AReader);
  // A kind's own attributes / child elements, for writing.
  virtual void WriteOwnAttributes(TXpgWriteXML& AWriter) const { (void)AWriter; }
  virtual bool HasOwnElements() const { return false; }
  virtual void WriteOwnElements(TXpgWriteXML& AWriter) const { (void)AWriter; }
};

// v:shape.
class TCT_Shape : public TCT_ShapeStd {
 public:
  TCT_Shape(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  ~TCT_Shape() override;
  std::u16string TagName() const override { return u"v:shape"; }
  TXpgStdShapeType StdShapeType() const override { return xsstShape; }

  int32_t FO_Gfxdata = xpgQELCommon::XPGIntNotSet;
  std::u16string FEquationxml;
  std::unique_ptr<TCT_Ink> FO_Ink;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool HasOwnElements() const override { return FO_Ink != nullptr; }
  void WriteOwnElements(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
  TXPGBase* HandleOwnElement(TXpgReadXML& AReader) override;
};

// v:arc.
class TCT_Arc : public TCT_ShapeStd {
 public:
  TCT_Arc(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  std::u16string TagName() const override { return u"v:arc"; }
  TXpgStdShapeType StdShapeType() const override { return xsstArc; }

  double FStartAngle, FEndAngle;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
};

// v:curve.
class TCT_Curve : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:curve"; }
  TXpgStdShapeType StdShapeType() const override { return xsstCurve; }

  std::u16string FFrom, FControl1, FControl2, FTo;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
};

// v:image.
class TCT_Image : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:image"; }
  TXpgStdShapeType StdShapeType() const override { return xsstImage; }
};

// v:line: "from" and "to" held as points.
class TCT_Line : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:line"; }
  TXpgStdShapeType StdShapeType() const override { return xsstLine; }

  // "x,y" (VML lengths, see VmlLengthToPt; a missing y is 0) into the
  // start / end point.
  void SetStrFrom(const std::u16string& AText);
  void SetStrTo(const std::u16string& AText);
  // The point as "%.1fpt,%.1fpt" (always "." as the decimal separator).
  std::u16string GetStrFrom() const;
  std::u16string GetStrTo() const;

  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
};

// v:oval.
class TCT_Oval : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:oval"; }
  TXpgStdShapeType StdShapeType() const override { return xsstOval; }
};

// v:polyline.
class TCT_PolyLine : public TCT_ShapeStd {
 public:
  TCT_PolyLine(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  ~TCT_PolyLine() override;
  std::u16string TagName() const override { return u"v:polyline"; }
  TXpgStdShapeType StdShapeType() const override { return xsstPolyline; }
  // Creates a new o:ink child (the old one, if any, is freed).
  TCT_Ink* Create_O_Ink();

  std::u16string FPoints;
  std::unique_ptr<TCT_Ink> FO_Ink;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool HasOwnElements() const override { return FO_Ink != nullptr; }
  void WriteOwnElements(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
  TXPGBase* HandleOwnElement(TXpgReadXML& AReader) override;
};

// v:rect.
class TCT_Rect : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:rect"; }
  TXpgStdShapeType StdShapeType() const override { return xsstRect; }
};

// v:roundrect.
class TCT_RoundRect : public TCT_ShapeStd {
 public:
  using TCT_ShapeStd::TCT_ShapeStd;
  std::u16string TagName() const override { return u"v:roundrect"; }
  TXpgStdShapeType StdShapeType() const override { return xsstRoundRect; }

  std::u16string FArcsize;

 protected:
  void WriteOwnAttributes(TXpgWriteXML& AWriter) const override;
  bool AssignOwnAttribute(TXpgXMLAttributeList& AAttributes, int32_t AIndex) override;
};

// The shape object for a qualified VML shape name ("v:rect" ...), created
// with the owner and text-box reader; nullptr for any other name.
std::unique_ptr<TCT_ShapeStd> CreateVmlShape(std::u16string_view AQName, TXPGDocBase* AOwner,
                                             TXPGBase* ATextBoxReader);

// v:shapetype.
class TCT_Shapetype : public TXPGBase, public TVmlShapeAttributes {
 public:
  explicit TCT_Shapetype(TXPGDocBase* AOwner);
  ~TCT_Shapetype() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // The whole v:shapetype element.
  void WriteElement(TXpgWriteXML& AWriter) const;

  std::u16string FId, FAdj, FPath;
  bool FFilled = false;  // "true", "1", "t" (any case) give true, anything else false
  std::u16string FO_Master;
  std::unique_ptr<TEG_ShapeElements> FV_EG_ShapeElements;  // always present
};

class TCT_Group;
using TCT_GroupXpgList = TVmlXpgList<TCT_Group>;
using TCT_ShapetypeXpgList = TVmlXpgList<TCT_Shapetype>;

// Owning list of shapes of any kind, in document order.
class TCT_ShapeStdXpgList : public TXPGBaseObjectList {
 public:
  using TXPGBaseObjectList::TXPGBaseObjectList;
  // Appends AShape (taking ownership) and returns it.
  TCT_ShapeStd* Add(std::unique_ptr<TCT_ShapeStd> AShape);
  TCT_ShapeStd* GetItems(int32_t AIndex) const {
    return static_cast<TCT_ShapeStd*>(TXPGBaseObjectList::GetItems(AIndex));
  }
};

// v:group. Keeps every nested group, shape type and shape it holds, each
// kind in document order. Children it does not know are skipped without a
// report.
class TCT_Group : public TXPGBase, public TVmlShapeAttributes {
 public:
  TCT_Group(TXPGDocBase* AOwner, TXPGBase* ATextBoxReader);
  // A group made by a list (no text-box reader).
  explicit TCT_Group(TXPGDocBase* AOwner) : TCT_Group(AOwner, nullptr) {}
  ~TCT_Group() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;

  // The last nested group / shape type / shape read; nullptr when none.
  TCT_Group* V_Group() const;
  TCT_Shapetype* V_Shapetype() const;
  TCT_ShapeStd* V_ShapeStd() const;
  // The whole v:group element: attributes, the element group, then the
  // nested groups, shape types and shapes in the order read.
  void WriteElement(TXpgWriteXML& AWriter) const;

  TXPGBase* FTextBoxReader = nullptr;  // borrowed, handed to everything created inside
  TST_EditAs FEditas = TST_EditAs(-1);
  std::u16string FO_Tableproperties, FO_Tablelimits;
  std::unique_ptr<TEG_ShapeElements> FV_EG_ShapeElements;  // always present
  std::unique_ptr<TCT_GroupXpgList> FV_GroupXpgList;
  std::unique_ptr<TCT_ShapetypeXpgList> FV_ShapetypeXpgList;
  std::unique_ptr<TCT_ShapeStdXpgList> FV_ShapeStdXpgList;
  // The nested groups, shape types and shapes in the order read (not owned).
  std::vector<TXPGBase*> FOrder;
};

// Writes a shape type, shape or group (as its WriteElement does); other
// objects are not written.
void WriteVmlElement(TXpgWriteXML& AWriter, const TXPGBase& AObject);

}  // namespace xpgQELVML
