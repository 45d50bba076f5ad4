// Shape geometry: the numbers of a VML shape type, its path, its formulas
// and its adjust handles.
//
// VML draws a shape in a coordinate space of its own (usually 21600 x
// 21600). Many of a shape type's numbers may be a constant, a reference to a
// formula result ("@n"), a reference to an adjust value ("#n") or a named
// position; TQELShapeTypeVal holds one such number. A shape type
// (TQELShapeType) keeps a path of drawing commands, formulas computing path
// coordinates from a shape's adjust values, the default adjust values,
// connection points, the text-box rectangle and the adjust handles. The
// document keeps its shape types once, in TQELShapeTypes; shape graphics
// share them.
//
// Evaluation (TQELShapeType::Calc) works in 32-bit integers as VML does.
// Where the arithmetic has no answer (division by zero, the square root of a
// negative number, a result that no integer holds) it raises EZeroDivide or
// EInvalidOp (Platform/QELException.h); an operator or operand kind the
// evaluator does not know raises QELException "TODO GetFormulaParam".
//
// Lifetime: the store holds its shape types through std::shared_ptr and a
// shape graphic keeps the one it is drawn with alive the same way, so a
// graphic may outlive the store it came from without dangling. The use count
// (Use/_Release) is bookkeeping callers may read; nothing frees by it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELUtils.h"

class TStringList;
class TQELShapeType;
class TQELShapeTypes;
class TQELGraphicHandles;
class TQELGraphicShape;

// ---- Values of a shape type ---------------------------------------------------

// The kind of one shape-type number.
enum TQELShapeFmlaVal : uint8_t {
  asfvUnknown = 0,
  asfvSeparator,
  asfvConstant,
  asfvFormula,
  asfvAdjustment,
  asfvWidth,
  asfvHeight,
  asfvXCenter,
  asfvYCenter,
  asfvXLimo,
  asfvYLimo,
  asfvHasStroke,
  asfvHasFill,
  asfvPixelLineWidth,
  asfvPixelWidth,
  asfvPixelHeight,
  asfvEmuWidth,
  asfvEmuHeight,
  asfvEmuWidth2,
  asfvEmuHeight2,
  asfvCenter,
  asfvTopLeft,
  asfvBottomRight,
};

// One number: its kind and its integer (the constant, the formula number or
// the adjust index; unused by the named kinds).
struct TQELShapeTypeVal {
  TQELShapeFmlaVal Type_ = asfvUnknown;
  int32_t Val = 0;
  friend bool operator==(const TQELShapeTypeVal&, const TQELShapeTypeVal&) = default;
};

// Text form of one value: "" -> asfvUnknown; "#n" -> asfvAdjustment; "@n" ->
// asfvFormula; "center", "topLeft", "bottomRight" (exact case) -> the named
// kinds; anything else -> asfvConstant. Where an integer is expected and the
// text holds none, ADefault is the value. Integers are decimal with an
// optional sign and must fit 32 bits.
TQELShapeTypeVal DecodeShapeFmlaVal(std::u16string_view S, int32_t ADefault);
// ";" for a separator, the decimal, "@n", "#n", "center", "topLeft",
// "bottomRight"; every other kind gives "".
std::u16string EncodeShapeFmlaVal(const TQELShapeTypeVal& AVal);

// A list of values, groups separated by values of kind asfvSeparator (the
// VML o:connectlocs and textboxrect texts).
class TQELShapeTypeValList {
 public:
  TQELShapeTypeValList() = default;
  TQELShapeTypeValList(const TQELShapeTypeValList&) = delete;
  TQELShapeTypeValList& operator=(const TQELShapeTypeValList&) = delete;

  int32_t Count() const { return int32_t(FValues.size()); }
  // QELException "Index out of range" outside 0..Count-1.
  const TQELShapeTypeVal& GetItems(int32_t AIndex) const;
  // Stores the value at AIndex; when AIndex is at or beyond the last slot
  // the list first grows by blocks of 32 slots (new slots asfvUnknown), so
  // Count may then exceed the values stored. QELException "Index out of
  // range" for a negative index.
  void AddValue(int32_t AIndex, int32_t AValue, TQELShapeFmlaVal AType);
  void AddValue(int32_t AIndex, const TQELShapeTypeVal& AVal);
  void Assign(const TQELShapeTypeValList& AList);
  // Parses "a,b;c,d": values split at ",", groups at ";" (a separator value
  // between groups; none after a final ";").
  void SetAsString(std::u16string_view S);
  // There is no text form of a whole list: raises QELException "TODO".
  std::u16string GetAsString() const;

 private:
  std::vector<TQELShapeTypeVal> FValues;
};

// ---- Paths ----------------------------------------------------------------------

enum TQELGrShapePathCommand : uint8_t {
  agspUnknown = 0,
  agspcMoveTo,
  agspcLineTo,
  agspcCurveTo,
  agspcClose,
  agspcEnd,
  agspcRelMoveTo,  // VML "r" (a relative line: the painter draws it as one)
  agspcRelLineTo,  // VML "t" (a relative move)
  agspcRelCurveTo,
  agspcNoFill,
  agspcNoStroke,
  agspcAngleEllipseTo,
  agspcAngleEllipse,
  agspcArcTo,
  agspcArc,
  agspcClockWiseArcTo,
  agspcClockWiseArc,
  agspcEllipticalQudrantX,
  agspcEllipticalQudrantY,
  agspcQuadraticBezier,
};

struct TQELGrShapePathCoordItem {
  int32_t Val = 0;
  bool IsFmla = false;  // Val is a formula number, not a coordinate
  friend bool operator==(const TQELGrShapePathCoordItem&, const TQELGrShapePathCoordItem&) = default;
};

class TQELGrShapePathCoord {
 public:
  TQELGrShapePathCoordItem FX;
  TQELGrShapePathCoordItem FY;

  void Assign(const TQELGrShapePathCoord* ACoord);
};

// The parameters of one command as (x, y) pairs in order.
class TQELGrShapePathCoords : public TObjectList<TQELGrShapePathCoord> {
 public:
  TQELGrShapePathCoords() : TObjectList<TQELGrShapePathCoord>(true) {}

  using TObjectList<TQELGrShapePathCoord>::Add;
  // Appends a new pair and returns it.
  TQELGrShapePathCoord* Add(const TQELGrShapePathCoordItem& AX, const TQELGrShapePathCoordItem& AY);
  // Clears, then copies every pair.
  void Assign(const TQELGrShapePathCoords* ACoords);
};

class TQELGrShapePathItem {
 public:
  explicit TQELGrShapePathItem(TQELGrShapePathCommand ACommand);
  TQELGrShapePathItem(const TQELGrShapePathItem&) = delete;
  TQELGrShapePathItem& operator=(const TQELGrShapePathItem&) = delete;

  // Copies the command and the coordinates.
  void Assign(const TQELGrShapePathItem* AItem);

  TQELGrShapePathCommand FCommand;
  std::unique_ptr<TQELGrShapePathCoords> FCoords;  // owned
};

// A VML path: the commands in path order.
//
// The parser never raises: unreadable numbers become 0, an unknown pair of
// letters is skipped two characters at a time and a lone unknown last
// character ends the parse. Work and memory grow linearly with the text.
class TQELGrShapePath : public TObjectList<TQELGrShapePathItem> {
 public:
  TQELGrShapePath() : TObjectList<TQELGrShapePathItem>(true) {}

  // Appends (the path owns AItem).
  using TObjectList<TQELGrShapePathItem>::Add;
  // Clears and appends a copy of every command of APath.
  void Assign(const TQELGrShapePath* APath);
  // Clears and parses S (ParsePath).
  void SetAsString(std::u16string_view S);
  // There is no text form: raises QELException "TODO".
  std::u16string GetAsString() const;

  // Appends every command of S.
  void ParsePath(std::u16string_view S);
  // Takes the next command off the front of S with its parameters; nil when
  // this step yields none (S empty, a skipped letter pair, or the end).
  std::unique_ptr<TQELGrShapePathItem> NextCommand(std::u16string_view& S);
  // Reads the parameters of AItem from the front of S, leaving S at the next
  // command letter (or empty).
  void GetParams(TQELGrShapePathItem* AItem, std::u16string_view& S);
};

// ---- Default colour scheme ---------------------------------------------------------

enum TQELMsoClrSchemeColor : uint8_t {
  cscLt1 = 0,
  cscDk1,
  cscLt2,
  cscDk2,
  cscAccent1,
  cscAccent2,
  cscAccent3,
  cscAccent4,
  cscAccent5,
  cscAccent6,
  cscHLink,
  cscFolHLink,
  cscExtList,
};

// The colours a DrawingML scheme colour resolves to without a theme,
// 0x00RRGGBB, indexed by TQELMsoClrSchemeColor.
inline constexpr std::array<uint32_t, 13> TQELMsoDefColorScheme = {
    0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59,
    0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080, 0x7F7F7F,
};

// ---- Shape types and their formulas -------------------------------------------------

enum TQELShapeFmlaOp : uint8_t {
  asfoUnknown = 0,
  asfoVal,
  asfoSum,
  asfoProd,
  asfoMid,
  asfoAbs,
  asfoMin,
  asfoMax,
  asfoIf,
  asfoMod,
  asfoAtan2,
  asfoSin,
  asfoCos,
  asfoCosAtan2,
  asfoSinAtan2,
  asfoSqrt,
  asfoSumAngle,
  asfoEllipse,
  asfoTan,
};

// One VML formula "op v P1 P2" with the result of its last evaluation.
struct TQELShapeTypeFormula {
  TQELShapeFmlaOp Op = asfoUnknown;
  TQELShapeTypeVal v;
  TQELShapeTypeVal P1;
  TQELShapeTypeVal P2;
  int32_t Res = 0;
};

// A VML shape type.
//
// Angles in formulas are degrees x 65536. Formula results hold the last
// evaluation: shape types are shared by all shapes of a document, so whoever
// reads results evaluates (Calc) right before reading.
class TQELShapeType : public TObject, public std::enable_shared_from_this<TQELShapeType> {
 public:
  // Marks "not computed" while a formula is evaluated; a result equal to it
  // counts as an unknown operator.
  static constexpr int32_t UnsetResult = 0x7FFFFFFF;

  // Empty: coordinate space 0 x 0, no formulas, not filled. Not added to
  // AOwner (which may be nil). Shape types are normally made by the store.
  explicit TQELShapeType(TQELShapeTypes* AOwner);
  ~TQELShapeType() override;
  TQELShapeType(const TQELShapeType&) = delete;
  TQELShapeType& operator=(const TQELShapeType&) = delete;

  // Copies the id, the path, all formulas (results included), the
  // coordinate space, the default adjust values, filled, arrows-ok, the
  // connection locations and the text-box rectangle; not the handles.
  void Assign(const TQELShapeType* AShape);

  const std::u16string& GetId() const { return FId; }
  void SetId(const std::u16string& S) { FId = S; }
  // "width,height".
  std::u16string GetCoordSize() const;
  // Both 0, then the integers before and after the first ",".
  void SetCoordSize(std::u16string_view S);
  int32_t FormulaCount() const { return int32_t(FFormulas.size()); }
  // A copy of formula AIndex; QELException "Index out of range" outside.
  TQELShapeTypeFormula GetFormula(int32_t AIndex) const;

  // The value of one operand during an evaluation (constants, formula
  // results, adjust values of the evaluation in progress, width, height).
  // Raises QELException "TODO GetFormulaParam" for kinds it does not
  // resolve and "Index out of range" for a formula number outside the list.
  int32_t GetFormulaParam(const TQELShapeTypeVal& AVal) const;
  // Evaluates all formulas in order with AAdjust as the shape's adjust
  // values (may be nil: every "#n" is then half the coordinate width).
  // AAdjust is kept (not owned) until the next Calc.
  void Calc(TQELIntegerList* AAdjust);
  // The text-box rectangle as fractions of the coordinate space (left,
  // top, right, bottom); False with all four 0 when the type has fewer than
  // four text-box values. Evaluates first (Calc). EZeroDivide when the
  // coordinate space has a zero side.
  bool CalcTextBox(TQELIntegerList* AAdjust, double& AX1, double& AY1, double& AX2, double& AY2);

  void Use() { ++FRefCount; }
  TQELShapeType* _Use() { ++FRefCount; return this; }
  void _Release() { --FRefCount; }
  int32_t GetRefCount() const { return FRefCount; }

  int32_t FRefCount = 0;
  TQELShapeTypes* FOwner;  // not owned; may be nil
  std::u16string FId;
  std::unique_ptr<TQELGrShapePath> FPath;
  std::vector<TQELShapeTypeFormula> FFormulas;  // "@n" is FFormulas[n]
  int32_t FCoordsWidth = 0;
  int32_t FCoordsHeight = 0;
  std::unique_ptr<TQELIntegerList> FAdjust;  // default adjust values ("#n")
  bool FFilled = false;
  bool FArrowsOk = false;
  std::unique_ptr<TQELShapeTypeValList> FConnectLocs;
  std::unique_ptr<TQELShapeTypeValList> FTextBoxRect;
  std::unique_ptr<TQELGraphicHandles> FHandles;
  TQELIntegerList* FCalcAdjust = nullptr;  // not owned: the evaluation's adjust values

 private:
  int32_t Evaluate(const TQELShapeTypeFormula& AFormula) const;
};

// The shape types of a document.
class TQELShapeTypes : public TObject {
 public:
  // Id of the shape type text boxes are framed with.
  static constexpr std::u16string_view TextBoxId = u"QEL_TEXTBOX_ID_DCBA";

  TQELShapeTypes() = default;
  ~TQELShapeTypes() override;
  TQELShapeTypes(const TQELShapeTypes&) = delete;
  TQELShapeTypes& operator=(const TQELShapeTypes&) = delete;

  int32_t Count() const { return int32_t(FItems.size()); }
  // EListError outside 0..Count-1.
  TQELShapeType* GetItems(int32_t AIndex) const;
  // The store's own reference to a shape type it holds; nil otherwise.
  std::shared_ptr<TQELShapeType> GetShared(const TQELShapeType* AShape) const;

  // A new shape type (made current) whose formulas are the lines of
  // AFormulas (may be nil), appended and returned. The caller sets id,
  // path, coordinate size and the rest afterwards.
  TQELShapeType* Add(const TStringList* AFormulas);
  // The held shape type with AShape's id (exact case); otherwise a copy of
  // AShape, appended.
  TQELShapeType* AddIfNotHas(const TQELShapeType* AShape);
  // The text-box frame type (a 21600 x 21600 rectangle), made on first use;
  // its use count is increased for the caller.
  TQELShapeType* AddIfNotHasTextBox();
  // The first shape type whose id equals AId exactly; nil when none.
  TQELShapeType* Find(std::u16string_view AId) const;
  void Clear();

  // The formula parser; works on the current shape type (the one Add made
  // last).
  TQELShapeFmlaOp GetOperator(std::u16string_view S) const;
  TQELShapeTypeVal GetValue(std::u16string_view S) const;
  TQELShapeTypeFormula ParseFormula(std::u16string_view S) const;

  TQELShapeType* GetCurrShape() const { return FCurrShape; }

 private:
  std::vector<std::shared_ptr<TQELShapeType>> FItems;
  TQELShapeType* FCurrShape = nullptr;
};

// ---- Adjust handles and edit coordinates -------------------------------------------

// An adjust handle (VML v:h) of a shape type: where the yellow grip sits and
// which adjust value dragging it changes, within which range.
class TQELGraphicHandle {
 public:
  // Map 0,1000; everything else 0, False or asfvUnknown.
  explicit TQELGraphicHandle(TQELShapeType* AOwner);
  TQELGraphicHandle(const TQELGraphicHandle&) = delete;
  TQELGraphicHandle& operator=(const TQELGraphicHandle&) = delete;

  // "x,y" with DecodeShapeFmlaVal (default 0).
  void SetStrPosition(std::u16string_view S);
  // "min,max"; an empty or unreadable maximum defaults to 0x7FFFFFFF.
  void SetStrXRange(std::u16string_view S);
  void SetStrYRange(std::u16string_view S);
  void SetStrRadRange(std::u16string_view S);
  // Two integers (0 when missing or unreadable); SetStrPolar does not mark
  // the handle polar.
  void SetStrMap(std::u16string_view S);
  void SetStrPolar(std::u16string_view S);
  std::u16string GetStrPosition() const;
  std::u16string GetStrXRange() const;
  std::u16string GetStrYRange() const;
  std::u16string GetStrRadRange() const;
  std::u16string GetStrMap() const;
  // Empty unless the handle is polar.
  std::u16string GetStrPolar() const;

  // The adjust index a horizontal (vertical) drag changes; -1 when the
  // position is not an adjust reference.
  int32_t GetAdjustX() const;
  int32_t GetAdjustY() const;

  // Places a non-polar handle for an object of AWidth x AHeight pixels
  // (FDragX/FDragY, relative to the object's top-left corner); unless
  // AIsDragging, also remembers the place as the drag's start. The owner
  // must have been evaluated (Calc). EZeroDivide for a zero coordinate side.
  void CalcPixCoords(bool AIsDragging, int32_t AWidth, int32_t AHeight);
  // A pixel movement turned into an adjust value in shape coordinates,
  // limited to the handle's range (constant or formula limits only).
  // EZeroDivide for a zero pixel size.
  int32_t CalcAdjustX(int32_t ADeltaX, int32_t APixWidth, int32_t AAdjustWidth) const;
  int32_t CalcAdjustY(int32_t ADeltaY, int32_t APixHeight, int32_t AAdjustHeight) const;

  TQELShapeType* FOwner;  // not owned
  bool FInvX = false;
  bool FInvY = false;
  double FMapX = 0;
  double FMapY = 1000;
  bool FPolar = false;  // nothing sets it: every handle is placed as a cartesian one
  double FPolarX = 0;
  double FPolarY = 0;
  TQELShapeTypeVal FPosX;
  TQELShapeTypeVal FPosY;
  TQELShapeTypeVal FRadRangeMin;
  TQELShapeTypeVal FRadRangeMax;
  bool FSwitchXY = false;
  TQELShapeTypeVal FXRangeMin;
  TQELShapeTypeVal FXRangeMax;
  TQELShapeTypeVal FYRangeMin;
  TQELShapeTypeVal FYRangeMax;
  int32_t FOrigX = 0;  // pixels: the position when the drag started
  int32_t FOrigY = 0;
  int32_t FDragX = 0;  // pixels: the current position
  int32_t FDragY = 0;
};

// The handles of a shape type (owned by it).
class TQELGraphicHandles : public TObjectList<TQELGraphicHandle> {
 public:
  explicit TQELGraphicHandles(TQELShapeType* AOwner) : TObjectList<TQELGraphicHandle>(true), FOwner(AOwner) {}

  using TObjectList<TQELGraphicHandle>::Add;
  // A new handle of the owner, appended.
  TQELGraphicHandle* Add();
  // Evaluates the owner with AShape's adjust values, then places every
  // handle for an object of AWidth x AHeight pixels.
  void Calc(bool AisDragging, const TQELGraphicShape* AShape, int32_t AWidth, int32_t AHeight);

  TQELShapeType* FOwner;  // not owned
};

// The pixel rectangle the editor tracks while a graphic is edited.
class TQELGrEditCoords {
 public:
  explicit TQELGrEditCoords(TQELGrEditCoords* ALinked = nullptr) : FLinked(ALinked) {}
  TQELGrEditCoords(const TQELGrEditCoords&) = delete;
  TQELGrEditCoords& operator=(const TQELGrEditCoords&) = delete;

  // Copies corners, crop values, aspect and angle (not the link).
  void Assign(const TQELGrEditCoords* ACoords);
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetCentreX() const;
  int32_t GetCentreY() const;
  // Inclusive edges.
  bool Hit(int32_t AX, int32_t AY) const;
  void Move(int32_t ADeltaX, int32_t ADeltaY);
  void SetX1(int32_t AValue) { FX1 = AValue; }
  void SetY1(int32_t AValue) { FY1 = AValue; }
  void SetX2(int32_t AValue) { FX2 = AValue; }
  void SetY2(int32_t AValue) { FY2 = AValue; }
  // The linked rectangle's size over this one's; 1 without a link or when
  // this size is 0 or less.
  double XScale() const;
  double YScale() const;

  int32_t FX1 = 0;
  int32_t FY1 = 0;
  int32_t FX2 = 0;
  int32_t FY2 = 0;
  double FCropLeft = 0;
  double FCropTop = 0;
  double FCropRight = 0;
  double FCropBottom = 0;
  double FAspect = 0;
  double FAngle = 0;
  TQELGrEditCoords* FLinked;  // not owned; may be nil
};

enum TQELGrGripStyle : uint8_t { aggsSquare = 0, aggsSmallSquare, aggsRound, aggsCrop, aggsAdjust };
enum TQELGrGripHit : uint8_t {
  aghNone = 0,
  aghN,
  aghS,
  aghE,
  aghW,
  aghNW,
  aghSW,
  aghNE,
  aghSE,
  aghRotate,
  aghAdjust,
};

// One grip the editor shows around a graphic.
struct TQELGraphicGrip {
  int32_t OrigX = 0;
  int32_t OrigY = 0;
  int32_t DragX = 0;
  int32_t DragY = 0;
  int32_t RX = 0;
  int32_t RY = 0;
  TQELGrGripStyle Style = aggsSquare;
  TQELGrGripHit Hit = aghNone;
  int32_t Handle = 0;
};
using TQELGraphicGriparray = std::vector<TQELGraphicGrip>;
