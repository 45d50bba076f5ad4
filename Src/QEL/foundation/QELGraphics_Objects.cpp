// Graphic objects: lines, rotatable shapes, pictures, barcodes, their text
// boxes and the graphic list. (Pictures and the store: QELGraphics.cpp.)
#include "QEL/foundation/QELGraphics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

// Implements the on-page graphic objects of a document: their size and placement, the box they
// occupy once rotated, hit testing, and copying between lists. Objects are copied in two steps:
// CreateSame builds an empty object of the same kind around a picture or shape type, then Assign
// fills it, each class calling its base first and then copying its own fields if the source is of
// its kind. TQELGraphicObjList::Assign drives both steps and first finds the matching picture,
// canvas or shape type in the stores of the receiving list. Pictures and shape types are shared,
// and the objects report their use through Use and _Release. The width, height and angle setters
// rerun Precalc so that the rotated box follows the new geometry.
const std::array<TQELGrEditPoint, 13> QELGrEditPointsRotate = {
    agepRotate, agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW,
    agepCropN, agepCropS, agepCropW, agepCropE,
};
// Rotation and resize handles without the crop ones; the TQELGraphicShape constructor installs
// this set.
const std::array<TQELGrEditPoint, 9> QELGrEditPointsShape = {
    agepRotate, agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW,
};
// Resize handles only: AddTextBox switches an object to this set, so it loses its rotation and
// crop handles.
const std::array<TQELGrEditPoint, 8> QELGrEditPointsTextBox = {
    agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW,
};

namespace {

// The process-wide running number of graphic objects (and shape ids).
int32_t GGraphicObjCounter = 0;

// Returns the current number and then advances it, so the first id handed out is 0. The counter is
// a plain integer without synchronisation, so objects must not be constructed on several threads
// at once.
int32_t NextGraphicId()
{
  const int32_t id = GGraphicObjCounter;
  // The addition is done unsigned because signed overflow is undefined behaviour; after the
  // largest int32_t the ids go on from the smallest negative value.
  GGraphicObjCounter = int32_t(uint32_t(GGraphicObjCounter) + 1u);
  return id;
}

template <size_t N>
TQELGrEditPointArray EditPoints(const std::array<TQELGrEditPoint, N>& ASet)
{
  return TQELGrEditPointArray(ASet.begin(), ASet.end());
}

// Turns a raw picture pointer into shared ownership through the picture's own weak reference. Null
// stays null, but a picture that no shared_ptr owns raises an exception, so a picture built on the
// stack or held by a plain pointer cannot be passed in.
std::shared_ptr<TQELPicture> SharedPicture(TQELPicture* APicture)
{
  if (!APicture) return nullptr;
  std::shared_ptr<TQELPicture> shared = APicture->weak_from_this().lock();
  if (!shared) throw QELException(u"Picture is not held by a picture store");
  return shared;
}

// Same contract as SharedPicture: null passes through, and a shape type that no shared_ptr owns
// raises an exception.
std::shared_ptr<TQELShapeType> SharedShapeType(TQELShapeType* AShapeType)
{
  if (!AShapeType) return nullptr;
  std::shared_ptr<TQELShapeType> shared = AShapeType->weak_from_this().lock();
  if (!shared) throw QELException(u"Shape type is not held by a shape-type store");
  return shared;
}

// The shortest fixed-point text that reads back to AValue ("7.2", "28.346456692913385").
std::u16string ShortestFixed(double AValue)
{
  if (!std::isfinite(AValue)) return u"0";
  // Fixed notation never switches to an exponent, so the text can get long: the largest double has
  // 309 digits and the tiniest ones need well over 300 decimals. 400 characters hold either, with
  // sign.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof(buf), AValue, std::chars_format::fixed);
  return std::u16string(buf, res.ptr);
}

double Clamp(double AMin, double AMax, double AValue)
{
  if (AValue < AMin) return AMin;
  if (AValue > AMax) return AMax;
  return AValue;
}

float ClampF(float AMin, float AMax, float AValue)
{
  if (AValue < AMin) return AMin;
  if (AValue > AMax) return AMax;
  return AValue;
}

}  // namespace

// ---- TQELGraphicObj ---------------------------------------------------------------------------

TQELGraphicObj::TQELGraphicObj() : FId(NextGraphicId())
{
  // While the base constructor runs, the Precalc call inside SetWidth cannot reach an override in
  // a derived class. TQELGraphicRotate therefore computes its box again in its own constructor.
  SetWidth(150);
  FHeight = 100;
}

TQELGraphicObj::~TQELGraphicObj() = default;

// Hands out a weak reference to a token that this object owns and creates on first request. The
// token goes away with the object, so a holder can check whether the reference has expired before
// using a raw pointer to the object.
std::weak_ptr<const void> TQELGraphicObj::Lifetime() const
{
  if (!FLifetime) FLifetime = std::make_shared<const bool>(true);
  return FLifetime;
}

// Copies the fields directly instead of through the setters: SetWidth and SetHeight would zero the
// percentage sizes and recompute the rotated box, which are both copied here as they stand. The
// identity FId stays the object's own, and a null or identical source changes nothing.
void TQELGraphicObj::Assign(const TQELGraphicObj* AGraphicObj)
{
  if (!AGraphicObj || AGraphicObj == this) return;
  const TQELGraphicObj& s = *AGraphicObj;
  FRotXOffs = s.FRotXOffs;
  FRotYOffs = s.FRotYOffs;
  FRotWidth = s.FRotWidth;
  FRotHeight = s.FRotHeight;
  FPosLeft = s.FPosLeft;
  FPosTop = s.FPosTop;
  FWidth = s.FWidth;
  FHeight = s.FHeight;
  FPercentLeft = s.FPercentLeft;
  FPercentTop = s.FPercentTop;
  FPercentWidth = s.FPercentWidth;
  FPercentHeight = s.FPercentHeight;
  FOMargLeft = s.FOMargLeft;
  FOMargTop = s.FOMargTop;
  FOMargRight = s.FOMargRight;
  FOMargBottom = s.FOMargBottom;
  FWrap = s.FWrap;
  FHorizPosType = s.FHorizPosType;
  FVertPosType = s.FVertPosType;
  FHorizPos = s.FHorizPos;
  FHorizPosRel = s.FHorizPosRel;
  FVertPosRel = s.FVertPosRel;
  FVertPos = s.FVertPos;
  FWidthRel = s.FWidthRel;
  FHeightRel = s.FHeightRel;
  FLockAnchor = s.FLockAnchor;
  FZIndex = s.FZIndex;
  FAlign = s.FAlign;
  // The values are copied into this object's own list. A source without adjustments leaves those
  // already present here untouched.
  if (s.FAdjust) AddAdjust(s.FAdjust.get());
  FEditPoints = s.FEditPoints;
  FEditSyle = s.FEditSyle;
  FURL = s.FURL;
  FTitle = s.FTitle;
}

// Tests against the rotated bounding box in pixels, widened by 5 on every side with the edges
// included. With FPixAbsX 100 and FPixRotWidth 50, x from 95 to 155 counts as a hit.
bool TQELGraphicObj::Hit(double AX, double AY) const
{
  return FPixAbsX - 5 <= AX && AX <= FPixAbsX + FPixRotWidth + 5 && FPixAbsY - 5 <= AY &&
         AY <= FPixAbsY + FPixRotHeight + 5;
}

// Objects with no kind of their own cannot be recreated; TQELGraphicObjList::Assign skips a source
// for which this returns null.
std::unique_ptr<TQELGraphicObj> TQELGraphicObj::CreateSame(TObject* AData) const
{
  (void)AData;
  return nullptr;
}

// Replaces the whole list with a copy of AAdj, and a null argument is ignored. The pointer
// comparison covers a caller that passes this object's own list back in.
void TQELGraphicObj::AddAdjust(const TQELIntegerList* AAdj)
{
  if (!AAdj) return;
  if (!FAdjust) FAdjust = std::make_unique<TQELIntegerList>();
  if (AAdj != FAdjust.get()) FAdjust->Assign(*AAdj);
}

// Overlays the parsed values on the existing ones by position, unlike AddAdjust, which replaces
// them all. Values 5 and 6 applied to 10, 20, 30 give 5, 6, 30; surplus values are appended.
void TQELGraphicObj::UpdateAdjust(const std::u16string& AAdj)
{
  TQELIntegerList values;
  values.SetAsString(AAdj);
  if (!FAdjust) FAdjust = std::make_unique<TQELIntegerList>();
  for (int32_t i = 0; i < values.Count(); ++i) {
    if (i < FAdjust->Count())
      FAdjust->SetItems(i, values.GetItems(i));
    else
      FAdjust->Add(values.GetItems(i));
  }
}

TQELGrEditPoint TQELGraphicObj::GetEditPoint(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= EditPointCount()) ListIndexError(AIndex);
  return FEditPoints[size_t(AIndex)];
}

// An explicit width cancels a percentage width, and Precalc brings the rotated box in line. Code
// that writes FWidth directly gets neither effect.
void TQELGraphicObj::SetWidth(double AValue)
{
  FWidth = AValue;
  FPercentWidth = 0;
  Precalc();
}

void TQELGraphicObj::SetHeight(double AValue)
{
  FHeight = AValue;
  FPercentHeight = 0;
  Precalc();
}

// ---- Lines ----------------------------------------------------------------------------------

void TQELGraphicLine::Assign(const TQELGraphicObj* AGraphicObj)
{
  // The shared part is copied before the kind is checked, so assigning from a different kind of
  // object still transfers position and size. The cast also yields null for a null source, which
  // ends the method here. The other Assign overrides follow the same pattern.
  TQELGraphicObj::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicLine*>(AGraphicObj);
  if (!s || s == this) return;
  FStroked = s->FStroked;
  FStrokeWeight = s->FStrokeWeight;
  FStrokeColor = s->FStrokeColor;
  FLineStyle = s->FLineStyle;
  FLineDashStyle = s->FLineDashStyle;
}

std::unique_ptr<TQELGraphicObj> TQELGraphicLine::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicLine>();
}

// ---- Text boxes -------------------------------------------------------------------------------

TQELGrTextBox::TQELGrTextBox(TQELGraphicRotate* AGrObj) : FGrObj(AGrObj) {}

// The callback is moved out of the member before it is called, so it runs once and FOnFree is
// already empty meanwhile. The box's own fields are still alive at that point, so the callback may
// read them.
TQELGrTextBox::~TQELGrTextBox()
{
  if (FOnFree) {
    auto notify = std::move(FOnFree);
    FOnFree = nullptr;
    notify(this);
  }
}

// Copies margins, vertical alignment and the relative text area. The owner FGrObj, the type and
// the FOnFree callback stay as they are, because they belong to this particular box.
void TQELGrTextBox::Assign(const TQELGrTextBox* ATextBox)
{
  if (!ATextBox || ATextBox == this) return;
  FMargLeft = ATextBox->FMargLeft;
  FMargTop = ATextBox->FMargTop;
  FMargRight = ATextBox->FMargRight;
  FMargBottom = ATextBox->FMargBottom;
  FVertAlign = ATextBox->FVertAlign;
  FAdjX1 = ATextBox->FAdjX1;
  FAdjY1 = ATextBox->FAdjY1;
  FAdjX2 = ATextBox->FAdjX2;
  FAdjY2 = ATextBox->FAdjY2;
}

// A table box gets zero margins. Switching back to another type does not restore the earlier ones,
// so margins must be set after the type.
void TQELGrTextBox::SetType(TQELGrTextBoxType AValue)
{
  FType = AValue;
  if (AValue == atbtTable) FMargLeft = FMargTop = FMargRight = FMargBottom = 0;
}

// The four values are fractions of the owner's width and height: (0, 0) to (1, 1) makes the text
// area cover the whole object, and the margins then apply inside it.
void TQELGrTextBox::SetAdjDimension(double AX1, double AY1, double AX2, double AY2)
{
  FAdjX1 = AX1;
  FAdjY1 = AY1;
  FAdjX2 = AX2;
  FAdjY2 = AY2;
}

// Distance from the owner's left edge to the text: the fractional inset, the margin, and the half
// of the stroke that lies inside the outline. For width 200, FAdjX1 0.1, margin 7.2 and stroke 1
// this gives 20 + 7.2 + 0.5 = 27.7.
double TQELGrTextBox::GetRealMargLeft() const
{
  return FGrObj->GetWidth() * FAdjX1 + FMargLeft + FGrObj->FStrokeWeight / 2;
}

double TQELGrTextBox::GetRealMargTop() const
{
  return FGrObj->GetHeight() * FAdjY1 + FMargTop + FGrObj->FStrokeWeight / 2;
}

// FAdjX2 is measured from the left edge, so the inset on the right is its complement: with width
// 200 and FAdjX2 0.9 it is about 20, before margin and half stroke are added.
double TQELGrTextBox::GetRealMargRight() const
{
  return FGrObj->GetWidth() * (1 - FAdjX2) + FMargRight + FGrObj->FStrokeWeight / 2;
}

double TQELGrTextBox::GetRealMargBottom() const
{
  return FGrObj->GetHeight() * (1 - FAdjY2) + FMargBottom + FGrObj->FStrokeWeight / 2;
}

double TQELGrTextBox::GetTextWidth() const { return FGrObj->GetWidth() - GetRealMargLeft() - GetRealMargRight(); }

// Reads up to four comma-separated lengths in the order left, top, right, bottom and stores them
// in points. "0.1in,91440" sets left to 0.1 * 72 = 7.2 and top to 91440 / 12700 = 7.2. Margins
// beyond the end of the text keep their present value, and a fifth entry is ignored.
void TQELGrTextBox::SetMargsAsString(std::u16string_view S)
{
  double* margins[4] = {&FMargLeft, &FMargTop, &FMargRight, &FMargBottom};
  static constexpr double kDefaults[4] = {7.2, 3.6, 7.2, 3.6};
  int32_t index = 0;
  while (!S.empty() && index < 4) {
    const size_t comma = S.find(u',');
    std::u16string_view part = S.substr(0, comma);
    S = comma == std::u16string_view::npos ? std::u16string_view() : S.substr(comma + 1);
    size_t n = 0;
    while (n < part.size() && ((part[n] >= u'0' && part[n] <= u'9') || part[n] == u'.')) ++n;
    // The leading digits and dots form the number and the rest is the unit, compared in lower
    // case. There is no trimming, so a blank before the unit makes it unrecognised and the number
    // is then taken as EMU.
    const std::u16string_view number = part.substr(0, n);
    const std::u16string unit = LowerCase(part.substr(n));
    double value = kDefaults[index];
    if (!number.empty()) value = XmlStrToFloatDef(number, kDefaults[index]);
    if (unit == u"cm")
      value = value * 72 / 2.54;
    else if (unit == u"mm")
      value = value * 7.2 / 2.54;
    else if (unit == u"in")
      value = value * 72;
    else if (unit == u"pc")
      value = value * 12;
    else if (unit == u"pt")
      ;
    else
      value = value / 12700;  // a length in EMU
    *margins[index++] = value;
  }
}

// Writes every margin with an explicit pt unit, so that SetMargsAsString reads the same values
// back instead of taking them for EMU.
std::u16string TQELGrTextBox::GetMargsAsString() const
{
  return ShortestFixed(FMargLeft) + u"pt," + ShortestFixed(FMargTop) + u"pt," + ShortestFixed(FMargRight) + u"pt," +
         ShortestFixed(FMargBottom) + u"pt";
}

// The area is shrunk by FHitMarg on each side. TQELGraphicRotate::Hit relies on this: a click in
// that outer strip still selects the object rather than the text.
bool TQELGrTextBox::Hit(double AX, double AY) const
{
  return FPixX1 + FHitMarg <= AX && AX <= FPixX2 - FHitMarg && FPixY1 + FHitMarg <= AY && AY <= FPixY2 - FHitMarg;
}

// ---- Rotatable objects ---------------------------------------------------------------------------

TQELGraphicRotate::TQELGraphicRotate()
{
  FEditPoints = EditPoints(QELGrEditPointsRotate);
  // The base constructor sized the object before this kind's geometry
  // existed: compute the rotated box as it stood then (height still 0).
  const double height = FHeight;
  // Both height writes bypass SetHeight on purpose: the rotated box must be computed with height 0
  // and must not be recomputed when the real height returns. It keeps that state until a setter
  // runs Precalc or an Assign overwrites it.
  FHeight = 0;
  Precalc();
  FHeight = height;
}

TQELGraphicRotate::~TQELGraphicRotate() = default;

void TQELGraphicRotate::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicLine::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicRotate*>(AGraphicObj);
  if (!s || s == this) return;
  FAngle = s->FAngle;
  FFillColor = s->FFillColor;
  FFillAlpha = s->FFillAlpha;
  FFilled = s->FFilled;
  // AddTextBox builds a new box, so pointers to an earlier text box of this object become invalid.
  // A source without a text box leaves an existing one in place.
  if (s->FTextBox) AddTextBox()->Assign(s->FTextBox.get());
}

bool TQELGraphicRotate::Hit(double AX, double AY) const
{
  if (!TQELGraphicObj::Hit(AX, AY)) return false;
  // A click inside the text area belongs to the text.
  if (FTextBox) return !FTextBox->Hit(AX, AY);
  return true;
}

// Computes the upright box that encloses the object turned by FAngle (radians) about its centre.
// The half diagonal r and its angle a describe the corners; the corners at a and -a are rotated
// and the larger extent on each axis wins, the other two being mirror images. A 100 x 50 object
// turned by a quarter turn gives a box of 50 x 100.
void TQELGraphicRotate::Precalc()
{
  const double w2 = FWidth / 2, h2 = FHeight / 2;
  const double r = std::hypot(w2, h2);
  // An object without extent has no diagonal to divide by, so the previous box values are kept.
  if (r <= 0) return;
  const double a = std::atan2(h2 / r, w2 / r);
  FRotWidth = std::fabs(std::cos(a + FAngle)) * r;
  FRotHeight = std::fabs(std::sin(a + FAngle)) * r;
  FRotWidth = std::max(FRotWidth, std::fabs(std::cos(FAngle - a)) * r);
  FRotHeight = std::max(FRotHeight, std::fabs(std::sin(FAngle - a)) * r);
  // The offsets must be taken while the sizes are still halves: they say how far the enclosing box
  // reaches beyond the unrotated one on each side. In the 100 x 50 quarter-turn example they are
  // 25 - 50 = -25 and 50 - 25 = 25.
  FRotXOffs = FRotWidth - w2;
  FRotYOffs = FRotHeight - h2;
  FRotWidth *= 2;
  FRotHeight *= 2;
}

std::unique_ptr<TQELGraphicObj> TQELGraphicRotate::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicRotate>();
}

// Always creates a fresh box and destroys the previous one, whose FOnFree callback then fires. The
// returned pointer stays owned by this object.
TQELGrTextBox* TQELGraphicRotate::AddTextBox()
{
  FTextBox = std::make_unique<TQELGrTextBox>(this);
  FEditPoints = EditPoints(QELGrEditPointsTextBox);
  return FTextBox.get();
}

void TQELGraphicRotate::SetAngle(double AValue)
{
  FAngle = AValue;
  Precalc();
}

uint32_t TQELGraphicRotate::GetFillARGB() const
{
  // Opacity 1 becomes 255 and lands in the top byte. FFillColor must have its own top byte clear,
  // since it is added rather than masked and would otherwise alter the alpha.
  const uint32_t alpha = uint32_t(Round32(FFillAlpha * 255)) & 0xFF;
  return (alpha << 24) + FFillColor;
}

std::unique_ptr<TQELGraphicObj> TQELGraphicRectangle::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicRectangle>();
}

void TQELGraphicHorizLine::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicRotate::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicHorizLine*>(AGraphicObj);
  if (!s || s == this) return;
  FFullWidth = s->FFullWidth;
  FAlign = s->FAlign;
  FPercent = s->FPercent;
}

std::unique_ptr<TQELGraphicObj> TQELGraphicHorizLine::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicHorizLine>();
}

void TQELGraphicHorizLine::SetPercent(double AValue) { FPercent = Clamp(0, 1, AValue); }

void TQELGraphicRoundRect::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicRotate::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicRoundRect*>(AGraphicObj);
  if (!s || s == this) return;
  FArcSize = s->FArcSize;
}

std::unique_ptr<TQELGraphicObj> TQELGraphicRoundRect::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicRoundRect>();
}

void TQELGraphicRoundRect::SetArcSize(double AValue) { FArcSize = Clamp(0, 1, AValue); }

// Accepts a percentage or a 16.16 fixed-point fraction marked by a trailing f: "50%" and "32768f"
// both give 0.5. Text without either suffix keeps the current size, while a suffix after an
// unreadable number gives 0. SetArcSize then limits the result to 0..1.
void TQELGraphicRoundRect::SetStrArcSize(std::u16string_view S)
{
  double value = FArcSize;
  if (!S.empty() && (S.back() == u'%' || S.back() == u'f')) {
    double number = 0;
    if (!TryStrToFloat(S.substr(0, S.size() - 1), number)) number = 0;
    value = S.back() == u'%' ? number / 100 : number / 65536;
  }
  SetArcSize(value);
}

// Uses the percent form that SetStrArcSize understands, so 0.25 is written as "25%".
std::u16string TQELGraphicRoundRect::GestStrArcSize() const { return FloatToStr(FArcSize * 100) + u"%"; }

std::unique_ptr<TQELGraphicObj> TQELGraphicEllipse::CreateSame(TObject* AData) const
{
  (void)AData;
  return std::make_unique<TQELGraphicEllipse>();
}

void TQELGraphicArrow::Assign(const TQELGraphicArrow* AArrow)
{
  if (!AArrow) return;
  FHead = AArrow->FHead;
  FLength = AArrow->FLength;
  FWidth = AArrow->FWidth;
}

// ---- Shapes ---------------------------------------------------------------------------------------

TQELGraphicShape::TQELGraphicShape(TQELShapeType* AShapeType) : TQELGraphicShape(SharedShapeType(AShapeType)) {}

TQELGraphicShape::TQELGraphicShape(std::shared_ptr<TQELShapeType> AShapeType) : FShapeType(std::move(AShapeType))
{
  FEditPoints = EditPoints(QELGrEditPointsShape);
  // The base constructor has already taken a number for FId, so each shape consumes two, and the
  // number in its shape id differs from its FId.
  FShapeId = u"Shape " + IntToStr(NextGraphicId());
  // Use registers this object as a user of the shape type, separately from the shared_ptr count.
  // It must be balanced by the _Release in the destructor, which runs while the shared_ptr member
  // still keeps the type alive.
  if (FShapeType) FShapeType->Use();
}

TQELGraphicShape::~TQELGraphicShape()
{
  if (FShapeType) FShapeType->_Release();
}

void TQELGraphicShape::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicRotate::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicShape*>(AGraphicObj);
  if (!s || s == this) return;
  // Existing arrows are dropped first, so that a source without arrows leaves none here.
  FStartArrow.reset();
  FEndArrow.reset();
  FShapeId = s->FShapeId;
  FTitle = s->FTitle;
  FDescription = s->FDescription;
  if (s->FStartArrow) AddStartArrow()->Assign(s->FStartArrow.get());
  if (s->FEndArrow) AddEndArrow()->Assign(s->FEndArrow.get());
  // The source's shape type is adopted only if this shape has none. A copy made by
  // TQELGraphicObjList::Assign already holds the type from the receiving store and must keep it.
  if (!FShapeType && s->FShapeType) {
    FShapeType = s->FShapeType;
    FShapeType->Use();
  }
}

// AData may supply the shape type to use, normally the one from the receiving store. With null or
// any other object the new shape shares this shape's type.
std::unique_ptr<TQELGraphicObj> TQELGraphicShape::CreateSame(TObject* AData) const
{
  if (auto* type = dynamic_cast<TQELShapeType*>(AData)) return std::make_unique<TQELGraphicShape>(type);
  return std::make_unique<TQELGraphicShape>(FShapeType);
}

TQELGraphicArrow* TQELGraphicShape::AddStartArrow()
{
  if (!FStartArrow) FStartArrow = std::make_unique<TQELGraphicArrow>();
  return FStartArrow.get();
}

TQELGraphicArrow* TQELGraphicShape::AddEndArrow()
{
  if (!FEndArrow) FEndArrow = std::make_unique<TQELGraphicArrow>();
  return FEndArrow.get();
}

// Splits alternative text such as "Title: Logo - Description: Blue star" into FTitle "Logo" and
// FDescription "Blue star". The description is cut off first, as the title runs to the end of what
// remains. A part whose marker is absent keeps its old value.
void TQELGraphicShape::SetAlt(const std::u16string& AAlt)
{
  static constexpr std::u16string_view kDescription = u" - Description: ";
  static constexpr std::u16string_view kTitle = u"Title: ";
  std::u16string alt = AAlt;
  const size_t d = alt.find(kDescription);
  if (d != std::u16string::npos) {
    FDescription = alt.substr(d + kDescription.size());
    alt.resize(d);
  }
  const size_t t = alt.find(kTitle);
  if (t != std::u16string::npos) FTitle = alt.substr(t + kTitle.size());
}

void TQELGraphicShape::SetPicture(TQELPicture* APicture) { FPicture = SharedPicture(APicture); }

// ---- Pictures ---------------------------------------------------------------------------------------

TQELGraphicPicture::TQELGraphicPicture(TQELPicture* APicture) : TQELGraphicPicture(SharedPicture(APicture)) {}

TQELGraphicPicture::TQELGraphicPicture(std::shared_ptr<TQELPicture> APicture) : FPicture(std::move(APicture))
{
  ResetAdjustments();
  if (FPicture) {
    FWidth = FPicture->GetWidth();
    FHeight = FPicture->GetHeight();
    // Counted once per graphic object and given back in the destructor, so several objects can
    // show the same picture.
    FPicture->Use();
  }
  FFilled = false;
  FStroked = false;
}

TQELGraphicPicture::~TQELGraphicPicture()
{
  if (FPicture) FPicture->_Release();
}

void TQELGraphicPicture::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicRotate::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicPicture*>(AGraphicObj);
  if (!s || s == this) return;
  FState = s->FState;
  FWidth = s->FWidth;
  FHeight = s->FHeight;
  FAngle = s->FAngle;
  FRotXOffs = s->FRotXOffs;
  FRotYOffs = s->FRotYOffs;
  FRotWidth = s->FRotWidth;
  FRotHeight = s->FRotHeight;
  FFlipX = s->FFlipX;
  FFlipY = s->FFlipY;
  FCropLeft = s->FCropLeft;
  FCropRight = s->FCropRight;
  FCropTop = s->FCropTop;
  FCropBottom = s->FCropBottom;
  FAlign = s->FAlign;
  FDescription = s->FDescription;
  // As with shape types, a picture already chosen by the constructor is kept; only an object
  // without one takes over the source's picture and registers its use.
  if (!FPicture && s->FPicture) {
    FPicture = s->FPicture;
    FPicture->Use();
  }
}

// A picture passed in AData is used for the new object; otherwise it shares this object's picture.
std::unique_ptr<TQELGraphicObj> TQELGraphicPicture::CreateSame(TObject* AData) const
{
  if (auto* pic = dynamic_cast<TQELPicture*>(AData)) return std::make_unique<TQELGraphicPicture>(pic);
  return std::make_unique<TQELGraphicPicture>(FPicture);
}

// The copy shares the picture rather than duplicating image data, and has its own size, rotation
// and crop.
std::unique_ptr<TQELGraphicPicture> TQELGraphicPicture::Clone() const
{
  auto copy = std::make_unique<TQELGraphicPicture>(FPicture);
  copy->Assign(this);
  return copy;
}

void TQELGraphicPicture::ClearCrop() { FCropLeft = FCropRight = FCropTop = FCropBottom = 0; }

bool TQELGraphicPicture::HasCrop() const { return FCropLeft + FCropRight + FCropTop + FCropBottom != 0; }

void TQELGraphicPicture::ResetAdjustments()
{
  FAlpha = 1.0f;
  FContrast = 0;
  FBrightness = 0;
  FSaturation = 0.25f;
  FRed = FGreen = FBlue = 0;
  FGrayscale = false;
}

// Scales from the picture's own size, not from the present one, so calling it twice with 0.5 gives
// half size both times, not a quarter. Results are rounded to whole numbers.
void TQELGraphicPicture::Scale(double AScale)
{
  if (!FPicture) return;
  FWidth = double(Round(FPicture->GetWidth() * AScale));
  FHeight = double(Round(FPicture->GetHeight() * AScale));
}

// Sets the width and derives the height from the picture's proportions: a 400 x 200 picture set to
// width 100 gets height 50. Without a picture, or with a picture height below 1, nothing changes.
void TQELGraphicPicture::SetWidthAutoHeight(double AWidth)
{
  if (!FPicture || FPicture->GetHeight() < 1) return;
  const float ratio = float(FPicture->GetWidth()) / float(FPicture->GetHeight());
  SetWidth(AWidth);
  // Only a picture of width 0 gets here with a zero ratio. The new width is already stored when
  // the exception is raised.
  if (ratio == 0) throw EZeroDivide(u"Floating point division by zero");
  SetHeight(FWidth / ratio);
}

// The counterpart with the height given: a 400 x 200 picture set to height 100 gets width 200. It
// multiplies by the ratio, so a zero ratio needs no check.
void TQELGraphicPicture::SetHeightAutoWidth(double AHeight)
{
  if (!FPicture || FPicture->GetHeight() < 1) return;
  const float ratio = float(FPicture->GetWidth()) / float(FPicture->GetHeight());
  SetHeight(AHeight);
  SetWidth(FHeight * ratio);
}

// Alpha and saturation are limited to 0..1, whereas brightness, contrast and the colour channels
// below run from -1 to 1 around a neutral 0.
void TQELGraphicPicture::SetAlpha(float AValue) { FAlpha = ClampF(0, 1, AValue); }
void TQELGraphicPicture::SetSaturation(float AValue) { FSaturation = ClampF(0, 1, AValue); }
void TQELGraphicPicture::SetBrightness(float AValue) { FBrightness = ClampF(-1, 1, AValue); }
void TQELGraphicPicture::SetContrast(float AValue) { FContrast = ClampF(-1, 1, AValue); }
void TQELGraphicPicture::SetRed(float AValue) { FRed = ClampF(-1, 1, AValue); }
void TQELGraphicPicture::SetGreen(float AValue) { FGreen = ClampF(-1, 1, AValue); }
void TQELGraphicPicture::SetBlue(float AValue) { FBlue = ClampF(-1, 1, AValue); }

// ---- Barcodes -----------------------------------------------------------------------------------------

TQELGraphicBarcode::TQELGraphicBarcode(TQELGraphicBMPCanvas* ACanvas, TQELBarcodeType AType)
    : TQELGraphicPicture(ACanvas), FBarcodeType(AType == abctUnknown ? abctEAN13 : AType), FText(u"12345678")
{
  FFillColor = 0;
}

void TQELGraphicBarcode::Assign(const TQELGraphicObj* AGraphicObj)
{
  TQELGraphicPicture::Assign(AGraphicObj);
  const auto* s = dynamic_cast<const TQELGraphicBarcode*>(AGraphicObj);
  if (!s || s == this) return;
  FBarcodeType = s->FBarcodeType;
  FText = s->FText;
  FFontsize = s->FFontsize;
}

// Replaces the canvas's stored image data with its current bitmap, so it must run after the last
// drawing and before that data is written out. Rewinding lets the next reader start at the first
// byte. Without a canvas it does nothing.
void TQELGraphicBarcode::BeforeSave()
{
  TQELGraphicBMPCanvas* canvas = GetCanvas();
  if (!canvas) return;
  TMemoryStream& data = canvas->GetOrigData();
  // The old image goes entirely: a shorter new one must not keep its tail.
  data.Clear();
  canvas->GetBitmap()->SaveToStream(data, aptUnknown);
  data.SetPosition(0);
}

std::unique_ptr<TQELGraphicObj> TQELGraphicBarcode::CreateSame(TObject* AData) const
{
  TQELGraphicBMPCanvas* canvas = dynamic_cast<TQELGraphicBMPCanvas*>(AData);
  if (!canvas) canvas = GetCanvas();
  // The unknown type makes the constructor fall back to EAN13; the Assign that follows in a copy
  // sets the real type, text and font size.
  return std::make_unique<TQELGraphicBarcode>(canvas, abctUnknown);
}

TQELGraphicBMPCanvas* TQELGraphicBarcode::GetCanvas() const
{
  return dynamic_cast<TQELGraphicBMPCanvas*>(FPicture.get());
}

// Empty text is ignored and the previous text stays.
void TQELGraphicBarcode::SetText(const std::u16string& S)
{
  if (!S.empty()) FText = S;
}

// ---- The graphic list ----------------------------------------------------------------------------------

TQELGraphicObjList::TQELGraphicObjList(TQELPictures* APictures, TQELShapeTypes* AShapeTypes, bool AOwnsObjects)
    : TObjectList<TQELGraphicObj>(AOwnsObjects), FPictures(APictures), FShapeTypes(AShapeTypes)
{
}

// Replaces the contents with copies of AList's objects and returns whether any copy has a text
// box. A null list just empties this one. The checks for self-assignment and ownership come before
// Clear, so neither case loses objects.
bool TQELGraphicObjList::Assign(const TQELGraphicObjList* AList)
{
  if (AList == this) return false;
  if (!OwnsObjects()) throw QELException(u"Graphic list does not own its objects");
  Clear();
  if (!AList) return false;
  bool hasTextBox = false;
  for (const auto& item : *AList) {
    const TQELGraphicObj* src = item.get();
    if (src->FDoNotCopy) continue;
    // Stays null when there is no store or nothing to look up; CreateSame then shares the source's
    // own picture or shape type.
    TObject* data = nullptr;
    // Barcodes must be tested before pictures, because a barcode is also a TQELGraphicPicture and
    // would otherwise take the ordinary picture path.
    if (const auto* barcode = dynamic_cast<const TQELGraphicBarcode*>(src)) {
      // A barcode needs the canvas of its size in this store: the one of the
      // same name, or a new one of the same pixel size.
      TQELGraphicBMPCanvas* canvas = barcode->GetCanvas();
      if (FPictures && canvas) {
        const int32_t w = canvas->GetWidth(), h = canvas->GetHeight();
        TQELPicture* held = FPictures->FindByIdName(canvas->FIdName);
        // The name already belongs to a picture that is not a canvas, so it cannot be reused: a
        // new canvas of the same size is added and given a name of its own.
        if (held && !dynamic_cast<TQELGraphicBMPCanvas*>(held)) {
          TQELGraphicBMPCanvas* fresh = FPictures->AddCanvas(u"", w, h);
          fresh->MakeIdName();
          data = fresh;
        } else {
          data = FPictures->AddIfNotHas(canvas->FIdName, w, h);
        }
      }
    } else if (const auto* picture = dynamic_cast<const TQELGraphicPicture*>(src)) {
      if (FPictures && picture->GetPicture()) data = FPictures->AddIfNotHas(picture->GetPicture());
    } else if (const auto* shape = dynamic_cast<const TQELGraphicShape*>(src)) {
      if (FShapeTypes && shape->GetShapeType()) data = FShapeTypes->AddIfNotHas(shape->GetShapeType());
    }
    std::unique_ptr<TQELGraphicObj> copy = src->CreateSame(data);
    if (!copy) continue;
    // Runs after construction so that the copy already holds the picture or shape type from this
    // list's stores, which Assign then leaves in place.
    copy->Assign(src);
    if (const auto* rotate = dynamic_cast<const TQELGraphicRotate*>(copy.get()); rotate && rotate->GetTextBox())
      hasTextBox = true;
    Add(std::move(copy));
  }
  return hasTextBox;
}

// Returns the first match in list order. Assign copies shape ids along with the shapes, so an id
// need not be unique in a list.
TQELGraphicShape* TQELGraphicObjList::FindShapeById(std::u16string_view AId) const
{
  for (const auto& item : *this)
    if (auto* shape = dynamic_cast<TQELGraphicShape*>(item.get()); shape && shape->FShapeId == AId) return shape;
  return nullptr;
}

TQELGraphicShape* TQELGraphicObjList::FindWatermark() const
{
  for (const auto& item : *this)
    if (auto* shape = dynamic_cast<TQELGraphicShape*>(item.get()); shape && shape->FIsWatermark) return shape;
  return nullptr;
}

TQELGraphicObj* TQELGraphicObjList::Selected() const
{
  for (const auto& item : *this)
    if (item->FState == agosSelected) return item.get();
  return nullptr;
}

// The first object hit in list order wins where objects overlap. A click inside an object's text
// area does not count as a hit on it, so the search moves on to later objects.
TQELGraphicObj* TQELGraphicObjList::Hit(double AX, double AY) const
{
  for (const auto& item : *this)
    if (item->Hit(AX, AY)) return item.get();
  return nullptr;
}

// Like Hit, but considers only objects wrapped to the left or right of a paragraph.
TQELGraphicObj* TQELGraphicObjList::HitPara(double AX, double AY) const
{
  for (const auto& item : *this)
    if ((item->FWrap == agow_ParaLeft || item->FWrap == agow_ParaRight) && item->Hit(AX, AY)) return item.get();
  return nullptr;
}

// Takes an object out of the list without destroying it. On true the caller is responsible for
// deleting it; on false it was not in the list and nothing has changed.
bool TQELGraphicObjList::Snatch(TQELGraphicObj* AGrObject)
{
  const int32_t i = IndexOf(AGrObject);
  if (i < 0) return false;
  // The caller takes the object over.
  (void)ExtractAt(i).release();
  return true;
}
