// Fill, line and shape-property wrappers (QELMSODrawing.h).
#include "QEL/docx/QELMSODrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QELMSODrawing {

namespace dc = xpgQELDrawingCommon;

namespace {

// 914400 EMU to the inch over 72 points to the inch gives 12700.
constexpr double EmuPerPoint = 12700.0;
// Fractions are kept as integers where 100000 stands for 1.0, so 0.25 is stored as 25000.
constexpr double FractionScale = 100000.0;
// Angles are kept in 60000ths of a degree, so 45 degrees is stored as 2700000.
constexpr double AngleScale = 60000.0;

// A schema integer as a number: "not set" reads as 0.
double SchemaValue(int32_t AValue, double AScale)
{
  // The marker is tested before the division, otherwise an unset attribute would come back as a
  // very large number.
  return AValue == xpgQELCommon::XPGIntNotSet ? 0.0 : double(AValue) / AScale;
}

// AValue x AScale rounded half to even, kept inside the 32-bit range (and
// off the not-set marker); NaN gives 0.
int32_t SchemaInt(double AValue, double AScale)
{
  // nearbyint follows the current rounding mode; under the default one 0.5 becomes 0 and 1.5
  // becomes 2.
  const double v = std::nearbyint(AValue * AScale);
  // NaN has to leave here: it would pass through clamp unchanged, and converting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  // The upper bound stops one short of the marker, so an overflowing or infinite value saturates
  // and still reads back as a set value.
  return int32_t(std::clamp(v, -2147483648.0, double(xpgQELCommon::XPGIntNotSet - 1)));
}

// One direction as it is stored in the schema. Both arrays hold the edges in the order left, top,
// right, bottom, in 100000ths, and RectIs and RectSet depend on that order.
struct TDirectionRow {
  TXLSDrwGradientFillDirection Direction;
  int32_t FillTo[4];  // left, top, right, bottom
  bool HasTile;
  int32_t Tile[4];
};

// GetDirection searches this table by rectangles and SetDirection by direction, so a changed row
// alters both reading and writing. Rows must differ in their rectangles to be told apart. In the
// centre row four insets of 50000 shrink the fill-to rectangle to the middle point, and its zero
// Tile values match a gradient without a tile rectangle.
const TDirectionRow DirectionRows[] = {
    {xdgfdCentre, {50000, 50000, 50000, 50000}, false, {0, 0, 0, 0}},
    {xdgfdTopLeft, {100000, 0, 0, 100000}, true, {0, -100000, -100000, 0}},
    {xdgfdTopRight, {0, 0, 100000, 100000}, true, {-100000, -100000, 0, 0}},
    {xdgfdBottomLeft, {0, 100000, 100000, 0}, true, {-100000, 0, 0, -100000}},
    {xdgfdBottomRight, {100000, 100000, 0, 0}, true, {0, 0, -100000, -100000}},
};

// Maps an unset edge to 0 but keeps the raw schema integer, so the comparison in RectIs is exact.
int32_t RectValue(int32_t AValue) { return AValue == xpgQELCommon::XPGIntNotSet ? 0 : AValue; }

// A null rectangle compares as four zero edges, which lets a missing tile rectangle match the
// centre row.
bool RectIs(const dc::TCT_RelativeRect* ARect, const int32_t AValues[4])
{
  const int32_t l = ARect ? RectValue(ARect->GetL()) : 0, t = ARect ? RectValue(ARect->GetT()) : 0,
                r = ARect ? RectValue(ARect->GetR()) : 0, b = ARect ? RectValue(ARect->GetB()) : 0;
  return l == AValues[0] && t == AValues[1] && r == AValues[2] && b == AValues[3];
}

// Writes all four edges, zeros included, so no edge of an earlier direction survives in a reused
// rectangle.
void RectSet(dc::TCT_RelativeRect* ARect, const int32_t AValues[4])
{
  ARect->SetL(AValues[0]);
  ARect->SetT(AValues[1]);
  ARect->SetR(AValues[2]);
  ARect->SetB(AValues[3]);
}

}  // namespace

// ---- Solid ------------------------------------------------------------------

TXLSDrwFillSolid::TXLSDrwFillSolid(dc::TCT_SolidColorFillProperties* AFill)
    : TXLSDrwFill(xdftSolid), FColor(std::make_unique<TXLSDrwColor>(AFill->GetA_EG_ColorChoice()))
{
}

// ---- Gradient stops ----------------------------------------------------------

TXLSDrwFillGradientStop::TXLSDrwFillGradientStop(dc::TCT_GradientStop* AStop)
    : FStop(AStop), FColor(std::make_unique<TXLSDrwColor>(AStop->GetA_EG_ColorChoice()))
{
}

// A stored 50000 reads as 0.5; an unset position reads as 0.
double TXLSDrwFillGradientStop::GetStopPosition() const { return SchemaValue(FStop->GetPos(), FractionScale); }

void TXLSDrwFillGradientStop::SetStopPosition(double AValue) { FStop->SetPos(SchemaInt(AValue, FractionScale)); }

// Wraps the stops that exist, or falls back to the defaults. A list holding a single stop loses
// it, because Clear empties the list before filling it.
TXLSDrwFillGradientStops::TXLSDrwFillGradientStops(dc::TCT_GradientStopList* AGSList) : FGSList(AGSList)
{
  dc::TCT_GradientStopXpgList* list = SchemaList();
  if (list->Count() < 2) {
    Clear();
    return;
  }
  // Wrappers are added in schema order, so FItems[i] always belongs to schema stop i. Add, Remove
  // and Clear keep the two lists parallel.
  for (int32_t i = 0; i < list->Count(); ++i)
    FItems.push_back(std::make_unique<TXLSDrwFillGradientStop>(list->GetItems(i)));
}

// Called on each access, so the code depends on this create call handing back the existing list
// when there is one.
dc::TCT_GradientStopXpgList* TXLSDrwFillGradientStops::SchemaList() const { return FGSList->Create_A_GsXpgList(); }

// The wrapper stays owned by this list; the pointer is good until that stop is removed or Clear
// runs.
TXLSDrwFillGradientStop* TXLSDrwFillGradientStops::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) throw EXLSDrwError(u"Gradient stop index out of range");
  return FItems[size_t(AIndex)].get();
}

TXLSDrwFillGradientStop* TXLSDrwFillGradientStops::Add()
{
  // Both lists grow at the end, which keeps their indexes equal.
  FItems.push_back(std::make_unique<TXLSDrwFillGradientStop>(SchemaList()->Add()));
  return FItems.back().get();
}

void TXLSDrwFillGradientStops::Remove(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) throw EXLSDrwError(u"Gradient stop index out of range");
  // The wrapper goes first because it borrows the schema stop that Delete takes out. The count may
  // drop below 2 here; the defaults return only through Clear or when a new wrapper is built on
  // the list.
  FItems.erase(FItems.begin() + AIndex);
  SchemaList()->Delete(AIndex);
}

// Leaves three stops, not an empty list, so Count() is 3 afterwards and a caller building its own
// gradient has to change or remove these.
void TXLSDrwFillGradientStops::Clear()
{
  FItems.clear();
  SchemaList()->Clear();
  struct TDefault {
    int32_t Pos, Tint;
  };
  // Position and tint of each stop in 100000ths: 66% tint at 0, 44.5% at 0.5 and 23.5% at 1.
  for (const TDefault d : {TDefault{0, 66000}, TDefault{50000, 44500}, TDefault{100000, 23500}}) {
    TXLSDrwFillGradientStop* stop = Add();
    stop->GetStop()->SetPos(d.Pos);
    // The stop's colour wrapper holds the colour choice and not the element inside it, so it stays
    // valid while the element is set up here.
    dc::TCT_SchemeColor* scheme = stop->GetStop()->GetA_EG_ColorChoice()->Create_SchemeClr();
    scheme->SetVal(dc::stscvAccent1);
    scheme->GetA_EG_ColorTransform()->SetAsInteger(u"tint", d.Tint);
    // 160000 is a saturation modulation of 160%, the same for the three stops.
    scheme->GetA_EG_ColorTransform()->SetAsInteger(u"satMod", 160000);
  }
}

// ---- Gradient ---------------------------------------------------------------

TXLSDrwFillGradient::TXLSDrwFillGradient(dc::TCT_GradientFillProperties* AFill)
    : TXLSDrwFill(xdftGradient), FFill(AFill), FStops(std::make_unique<TXLSDrwFillGradientStops>(AFill->Create_GsLst()))
{
}

// Can change the schema although it is const: a gradient with neither a linear shade nor a path of
// a known kind is turned into a linear one and reported as such.
TXLSDrwGradientFillType TXLSDrwFillGradient::GetGradientType() const
{
  dc::TEG_ShadeProperties* shade = FFill->GetA_EG_ShadeProperties();
  if (shade->GetA_Lin()) return xdgftLinear;
  if (const dc::TCT_PathShadeProperties* path = shade->GetA_Path()) {
    switch (path->GetPath()) {
      case dc::stpstCircle: return xdgftRadial;
      case dc::stpstRect: return xdgftRectangular;
      case dc::stpstShape: return xdgftPath;
      default: break;
    }
  }
  // An unknown path has to go before the linear element is made, since the two are alternatives in
  // one choice.
  shade->Clear();
  shade->Create_Lin();
  return xdgftLinear;
}

void TXLSDrwFillGradient::SetGradientType(TXLSDrwGradientFillType AValue)
{
  // The call to GetGradientType also repairs a gradient without a usable shade, so asking for
  // linear on such a gradient returns here with the linear element already made.
  if (AValue == GetGradientType()) return;
  dc::TEG_ShadeProperties* shade = FFill->GetA_EG_ShadeProperties();
  // The old shade is discarded with its settings: a linear gradient loses its angle, a path
  // gradient its fill-to rectangle. After a change of kind GetDirection therefore gives xdgfdNone
  // until SetDirection is called.
  shade->Clear();
  if (AValue == xdgftLinear) {
    // The tile rectangle belongs to the gradient and not to the shade, so clearing the shade does
    // not remove it.
    FFill->Free_TileRect();
    shade->Create_Lin();
    return;
  }
  shade->Create_Path()->SetPath(AValue == xdgftRadial ? dc::stpstCircle
                                : AValue == xdgftRectangular ? dc::stpstRect
                                                             : dc::stpstShape);
}

TXLSDrwGradientFillDirection TXLSDrwFillGradient::GetDirection() const
{
  const dc::TCT_PathShadeProperties* path = FFill->GetA_EG_ShadeProperties()->GetA_Path();
  // A linear gradient has no path and ends here too; its direction can only be read as an angle.
  if (!path || path->GetPath() == dc::stpstShape || !path->GetA_FillToRect()) return xdgfdNone;
  // Both rectangles must match a row exactly. A corner's fill-to rectangle without its tile
  // rectangle, or one with custom insets, gives xdgfdNone.
  for (const TDirectionRow& row : DirectionRows)
    if (RectIs(path->GetA_FillToRect(), row.FillTo) && RectIs(FFill->GetA_TileRect(), row.Tile)) return row.Direction;
  return xdgfdNone;
}

void TXLSDrwFillGradient::SetDirection(TXLSDrwGradientFillDirection AValue)
{
  // Read before the shade is cleared below, because the type is derived from it. The call also
  // makes sure that a linear gradient has the element SetAngle writes to.
  const TXLSDrwGradientFillType type = GetGradientType();
  if (type == xdgftLinear) {
    // Indexed by the enumerator's value, so the order must follow TXLSDrwGradientFillDirection:
    // top left is 45, top right 135, bottom left 315 and bottom right 225 degrees. Centre gives 0,
    // and xdgfdNone leaves the angle alone.
    static const double angles[] = {0, 0, 45, 135, 315, 225};
    if (AValue != xdgfdNone) SetAngle(angles[AValue]);
    return;
  }
  // A gradient that follows the shape's outline has no direction, so the request is ignored.
  if (type == xdgftPath) return;
  dc::TEG_ShadeProperties* shade = FFill->GetA_EG_ShadeProperties();
  shade->Clear();
  if (AValue == xdgfdNone) {
    FFill->Free_TileRect();
    return;
  }
  dc::TCT_PathShadeProperties* path = shade->Create_Path();
  // The path element is new after the clear, so its kind has to be written again from the type
  // saved above.
  path->SetPath(type == xdgftRadial ? dc::stpstCircle : dc::stpstRect);
  for (const TDirectionRow& row : DirectionRows)
    if (row.Direction == AValue) {
      RectSet(path->Create_FillToRect(), row.FillTo);
      // The centre row has no tile rectangle, and one left over from a corner direction must be
      // freed, or GetDirection would no longer recognise the centre.
      if (row.HasTile) RectSet(FFill->Create_TileRect(), row.Tile);
      else FFill->Free_TileRect();
    }
}

// Any value other than 1 reads as false, the unset state included.
bool TXLSDrwFillGradient::GetRotateWithShape() const { return FFill->GetRotWithShape() == 1; }

// False is stored as an explicit 0; the attribute does not go back to unset.
void TXLSDrwFillGradient::SetRotateWithShape(bool AValue) { FFill->SetRotWithShape(AValue ? 1 : 0); }

double TXLSDrwFillGradient::GetAngle() const
{
  const dc::TCT_LinearShadeProperties* lin = FFill->GetA_EG_ShadeProperties()->GetA_Lin();
  return lin ? SchemaValue(lin->GetAng(), AngleScale) : 0.0;
}

void TXLSDrwFillGradient::SetAngle(double AValue)
{
  // Without a linear shade the angle is dropped silently. A gradient fresh from the schema may
  // lack one until GetGradientType has run.
  if (dc::TCT_LinearShadeProperties* lin = FFill->GetA_EG_ShadeProperties()->GetA_Lin())
    lin->SetAng(SchemaInt(AValue, AngleScale));
}

// ---- Picture options ----------------------------------------------------------

namespace {

// Used by the setters only: the first offset written creates the rectangle, while the getters test
// for it and give 0 without creating anything.
dc::TCT_RelativeRect* FillRectOf(dc::TCT_StretchInfoProperties* AStretch) { return AStretch->Create_A_FillRect(); }

}  // namespace

double TXLSDrwFillPictStretchOpts::GetOffsetLeft() const
{
  return FStretch->GetA_FillRect() ? SchemaValue(FStretch->GetA_FillRect()->GetL(), FractionScale) : 0;
}
// A negative offset is allowed and moves the edge outside the shape: -0.1 is stored as -10000.
void TXLSDrwFillPictStretchOpts::SetOffsetLeft(double AValue) { FillRectOf(FStretch)->SetL(SchemaInt(AValue, FractionScale)); }
double TXLSDrwFillPictStretchOpts::GetOffsetRight() const
{
  return FStretch->GetA_FillRect() ? SchemaValue(FStretch->GetA_FillRect()->GetR(), FractionScale) : 0;
}
void TXLSDrwFillPictStretchOpts::SetOffsetRight(double AValue) { FillRectOf(FStretch)->SetR(SchemaInt(AValue, FractionScale)); }
double TXLSDrwFillPictStretchOpts::GetOffsetTop() const
{
  return FStretch->GetA_FillRect() ? SchemaValue(FStretch->GetA_FillRect()->GetT(), FractionScale) : 0;
}
void TXLSDrwFillPictStretchOpts::SetOffsetTop(double AValue) { FillRectOf(FStretch)->SetT(SchemaInt(AValue, FractionScale)); }
double TXLSDrwFillPictStretchOpts::GetOffsetBottom() const
{
  return FStretch->GetA_FillRect() ? SchemaValue(FStretch->GetA_FillRect()->GetB(), FractionScale) : 0;
}
void TXLSDrwFillPictStretchOpts::SetOffsetBottom(double AValue) { FillRectOf(FStretch)->SetB(SchemaInt(AValue, FractionScale)); }

double TXLSDrwFillPictTileOpts::GetOffsetX() const { return SchemaValue(FTile->GetTx(), EmuPerPoint); }
// 12.5 points are stored as 158750 EMU.
void TXLSDrwFillPictTileOpts::SetOffsetX(double AValue) { FTile->SetTx(SchemaInt(AValue, EmuPerPoint)); }
double TXLSDrwFillPictTileOpts::GetOffsetY() const { return SchemaValue(FTile->GetTy(), EmuPerPoint); }
void TXLSDrwFillPictTileOpts::SetOffsetY(double AValue) { FTile->SetTy(SchemaInt(AValue, EmuPerPoint)); }
double TXLSDrwFillPictTileOpts::GetScaleX() const { return SchemaValue(FTile->GetSx(), FractionScale); }
void TXLSDrwFillPictTileOpts::SetScaleX(double AValue) { FTile->SetSx(SchemaInt(AValue, FractionScale)); }
double TXLSDrwFillPictTileOpts::GetScaleY() const { return SchemaValue(FTile->GetSy(), FractionScale); }
void TXLSDrwFillPictTileOpts::SetScaleY(double AValue) { FTile->SetSy(SchemaInt(AValue, FractionScale)); }

// Uses one factor for both axes, so the picture keeps its proportions.
void TXLSDrwFillPictTileOpts::SetScale(double AValue)
{
  SetScaleX(AValue);
  SetScaleY(AValue);
}

dc::TST_RectAlignment TXLSDrwFillPictTileOpts::GetAlignment() const { return FTile->GetAlgn(); }
void TXLSDrwFillPictTileOpts::SetAlignment(dc::TST_RectAlignment AValue) { FTile->SetAlgn(AValue); }

TXLSDrwMirrorType TXLSDrwFillPictTileOpts::GetMirrorType() const
{
  const int32_t f = FTile->GetFlip();
  // The cast works because both enumerations number none, horizontal, vertical and both as 0 to 3.
  // A value outside that range, such as an unset one, counts as no mirroring.
  return f >= 0 && f <= 3 ? TXLSDrwMirrorType(f) : xdmtNone;
}

void TXLSDrwFillPictTileOpts::SetMirrorType(TXLSDrwMirrorType AValue)
{
  // Relies on the same shared numbering as GetMirrorType; anything above 3 is stored as mirroring
  // both ways.
  FTile->SetFlip(dc::TST_TileFlipMode(std::min<int32_t>(AValue, 3)));
}

// ---- Picture ----------------------------------------------------------------

TXLSDrwFillPicture::TXLSDrwFillPicture(dc::TCT_BlipFillProperties* ABlip) : TXLSDrwFill(xdftPicture), FBlip(ABlip)
{
  dc::TEG_FillModeProperties* mode = FBlip->GetA_EG_FillModeProperties();
  // Exactly one of FStretch and FTile is set from here on, and GetTilePicture tells the mode from
  // it. A blip fill with neither mode is made a tiled one, which writes a tile element to the
  // schema.
  if (mode->GetA_Stretch()) FStretch = std::make_unique<TXLSDrwFillPictStretchOpts>(mode->GetA_Stretch());
  else FTile = std::make_unique<TXLSDrwFillPictTileOpts>(mode->Create_Tile());
}

// Rebuilds the mode even when it is already the requested one, so existing offsets, scales and
// alignment are lost and pointers from GetTile or GetStretch become invalid.
void TXLSDrwFillPicture::SetTilePicture(bool AValue)
{
  dc::TEG_FillModeProperties* mode = FBlip->GetA_EG_FillModeProperties();
  if (AValue) {
    // Both wrappers go before the clear because they borrow the elements it removes.
    FStretch.reset();
    FTile.reset();
    mode->Clear();
    FTile = std::make_unique<TXLSDrwFillPictTileOpts>(mode->Create_Tile());
  } else {
    FStretch.reset();
    FTile.reset();
    mode->Clear();
    FStretch = std::make_unique<TXLSDrwFillPictStretchOpts>(mode->Create_Stretch());
  }
}

bool TXLSDrwFillPicture::GetRorateWithShape() const { return FBlip->GetRotWithShape() == 1; }

void TXLSDrwFillPicture::SetRorateWithShape(bool AValue) { FBlip->SetRotWithShape(AValue ? 1 : 0); }

double TXLSDrwFillPicture::GetTransparency() const
{
  const dc::TCT_Blip* blip = FBlip->GetA_Blip();
  if (!blip || !blip->GetA_AlphaModFix()) return 0;
  const int32_t amt = blip->GetA_AlphaModFix()->GetAmt();
  // Handled apart from SchemaValue, whose 0 for an unset amount would turn into a transparency of
  // 1, an invisible picture.
  if (amt == xpgQELCommon::XPGIntNotSet) return 0;
  // An amount of 75000 gives 0.25; one above 100000 is held at 0.
  return std::clamp(1.0 - double(amt) / FractionScale, 0.0, 1.0);
}

void TXLSDrwFillPicture::SetTransparency(double AValue)
{
  // NaN is treated as opaque here; passed on to SchemaInt it would be stored as alpha 0, fully
  // invisible. No blip is created merely to remove a modulation from it.
  if (std::isnan(AValue) || AValue <= 0) {
    if (FBlip->GetA_Blip()) FBlip->GetA_Blip()->Free_AlphaModFix();
    return;
  }
  // 0.3 is stored as 70000, and values above 1 as 0.
  FBlip->Create_Blip()->Create_AlphaModFix()->SetAmt(SchemaInt(1.0 - std::min(AValue, 1.0), FractionScale));
}

double TXLSDrwFillPicture::GetBrightness() const
{
  const dc::TCT_Blip* blip = FBlip->GetA_Blip();
  return blip && blip->GetA_Lum() ? SchemaValue(blip->GetA_Lum()->GetBright(), FractionScale) : 0;
}

double TXLSDrwFillPicture::GetContrast() const
{
  const dc::TCT_Blip* blip = FBlip->GetA_Blip();
  return blip && blip->GetA_Lum() ? SchemaValue(blip->GetA_Lum()->GetContrast(), FractionScale) : 0;
}

// Brightness and contrast share one schema element, so each setter passes the other's current
// value along, and an unset partner becomes an explicit 0.
void TXLSDrwFillPicture::SetLum(double ABright, double AContrast)
{
  const int32_t bright = SchemaInt(ABright, FractionScale), contrast = SchemaInt(AContrast, FractionScale);
  // Tested after rounding, so a value as small as 0.000001 also counts as zero. The element is
  // removed only when both are zero.
  if (bright == 0 && contrast == 0) {
    if (FBlip->GetA_Blip()) FBlip->GetA_Blip()->Free_Lum();
    return;
  }
  dc::TCT_LuminanceEffect* lum = FBlip->Create_Blip()->Create_Lum();
  lum->SetBright(bright);
  lum->SetContrast(contrast);
}

void TXLSDrwFillPicture::SetBrightness(double AValue) { SetLum(AValue, GetContrast()); }

void TXLSDrwFillPicture::SetContrast(double AValue) { SetLum(GetBrightness(), AValue); }

// ---- Fill choices -------------------------------------------------------------

TXLSDrwFillChoice::TXLSDrwFillChoice(dc::TEG_FillProperties* AFillChoice) : FFillChoice(AFillChoice) { Wrap(); }

// Builds the wrapper for the element present and always leaves FFill set, which GetFillType needs.
// When none of the three kinds is found, a no-fill element is written to the schema.
void TXLSDrwFillChoice::Wrap()
{
  dc::TEG_FillProperties* c = FFillChoice;
  if (c->GetA_SolidFill()) FFill = std::make_unique<TXLSDrwFillSolid>(c->GetA_SolidFill());
  else if (c->GetA_GradFill()) FFill = std::make_unique<TXLSDrwFillGradient>(c->GetA_GradFill());
  else if (c->GetA_BlipFill()) FFill = std::make_unique<TXLSDrwFillPicture>(c->GetA_BlipFill());
  else FFill = std::make_unique<TXLSDrwFillNone>(c->Create_NoFill());
}

void TXLSDrwFillChoice::SetFillType(TXLSDrwFillType AValue)
{
  // Asking for the current type keeps the fill with its settings.
  if (AValue == GetFillType()) return;
  // The wrapper borrows the element about to be replaced, so it goes first. GetFillType must not
  // be called until Wrap has set FFill again.
  FFill.reset();
  dc::TEG_FillProperties* c = FFillChoice;
  // Nothing clears the choice here, so each create call has to displace the previous kind; a solid
  // fill left behind would be found first by Wrap.
  switch (AValue) {
    case xdftNone: c->Create_NoFill(); break;
    case xdftSolid: c->Create_SolidFill(); break;
    case xdftGradient: c->Create_GradFill(); break;
    case xdftPicture: c->Create_BlipFill(); break;
  }
  // The new wrapper also fills in defaults: a gradient gets its three stops and a picture the tile
  // mode.
  Wrap();
}

TXLSDrwFillNone* TXLSDrwFillChoice::AsNone() const
{
  // The type check is what makes the static cast below valid. The pointer stays owned by this
  // choice and ends with the next change of type; the other As methods work the same way.
  if (GetFillType() != xdftNone) throw EXLSDrwError(u"Fill is not None Fill");
  return static_cast<TXLSDrwFillNone*>(FFill.get());
}

TXLSDrwFillSolid* TXLSDrwFillChoice::AsSolid() const
{
  if (GetFillType() != xdftSolid) throw EXLSDrwError(u"Fill is not Solid Fill");
  return static_cast<TXLSDrwFillSolid*>(FFill.get());
}

TXLSDrwFillGradient* TXLSDrwFillChoice::AsGradient() const
{
  if (GetFillType() != xdftGradient) throw EXLSDrwError(u"Fill is not Gradient Fill");
  return static_cast<TXLSDrwFillGradient*>(FFill.get());
}

TXLSDrwFillPicture* TXLSDrwFillChoice::AsPicture() const
{
  if (GetFillType() != xdftPicture) throw EXLSDrwError(u"Fill is not Pictuer Fill");
  return static_cast<TXLSDrwFillPicture*>(FFill.get());
}

TXLSDrwLineFillChoice::TXLSDrwLineFillChoice(dc::TEG_LineFillProperties* AFillChoice) : FFillChoice(AFillChoice)
{
  Wrap();
}

// Works like the shape's fill choice but without a picture, so a line with neither a solid nor a
// gradient fill is given a no-fill element.
void TXLSDrwLineFillChoice::Wrap()
{
  dc::TEG_LineFillProperties* c = FFillChoice;
  if (c->GetA_SolidFill()) FFill = std::make_unique<TXLSDrwFillSolid>(c->GetA_SolidFill());
  else if (c->GetA_GradFill()) FFill = std::make_unique<TXLSDrwFillGradient>(c->GetA_GradFill());
  else FFill = std::make_unique<TXLSDrwFillNone>(c->Create_NoFill());
}

void TXLSDrwLineFillChoice::SetFillType(TXLSDrwFillType AValue)
{
  // Refused before anything is touched, so the current fill survives the exception.
  if (AValue == xdftPicture) throw EXLSDrwError(u"Lines can not have picture fill");
  if (AValue == GetFillType()) return;
  FFill.reset();
  dc::TEG_LineFillProperties* c = FFillChoice;
  switch (AValue) {
    case xdftSolid: c->Create_SolidFill(); break;
    case xdftGradient: c->Create_GradFill(); break;
    default: c->Create_NoFill(); break;
  }
  Wrap();
}

TXLSDrwFillNone* TXLSDrwLineFillChoice::AsNone() const
{
  if (GetFillType() != xdftNone) throw EXLSDrwError(u"Fill is not No Fill");
  return static_cast<TXLSDrwFillNone*>(FFill.get());
}

TXLSDrwFillSolid* TXLSDrwLineFillChoice::AsSolid() const
{
  if (GetFillType() != xdftSolid) throw EXLSDrwError(u"Fill is not Solid Fill");
  return static_cast<TXLSDrwFillSolid*>(FFill.get());
}

TXLSDrwFillGradient* TXLSDrwLineFillChoice::AsGradient() const
{
  if (GetFillType() != xdftGradient) throw EXLSDrwError(u"Fill is not Gradient Fill");
  return static_cast<TXLSDrwFillGradient*>(FFill.get());
}

// ---- Lines ------------------------------------------------------------------

TXLSDrwLineStyle::TXLSDrwLineStyle(dc::TCT_LineProperties* ALineStyle, bool AIsOpenLine)
    : FLineStyle(ALineStyle),
      FIsOpenLine(AIsOpenLine),
      FFill(std::make_unique<TXLSDrwLineFillChoice>(ALineStyle->GetA_EG_LineFillProperties()))
{
}

// A stored 9525 reads as 0.75 points; an unset width reads as 0.
double TXLSDrwLineStyle::GetWidth() const { return SchemaValue(FLineStyle->GetW(), EmuPerPoint); }

void TXLSDrwLineStyle::SetWidth(double AValue) { FLineStyle->SetW(SchemaInt(AValue, EmuPerPoint)); }

dc::TST_PresetLineDashVal TXLSDrwLineStyle::GetDashType() const
{
  const dc::TCT_PresetLineDashProperties* d = FLineStyle->GetA_EG_LineDashProperties()->GetA_PrstDash();
  // A negative value is not a dash enumerator and is reported as 0, so the result does not tell a
  // missing dash from the enumerator numbered 0.
  return d && d->GetVal() >= 0 ? d->GetVal() : dc::TST_PresetLineDashVal(0);
}

void TXLSDrwLineStyle::SetDashType(dc::TST_PresetLineDashVal AValue)
{
  FLineStyle->GetA_EG_LineDashProperties()->Create_PrstDash()->SetVal(AValue);
}

TXLSDrwLineJoinType TXLSDrwLineStyle::GetJoinType() const
{
  const dc::TEG_LineJoinProperties* j = FLineStyle->GetA_EG_LineJoinProperties();
  if (j->GetA_Round()) return xdljtRound;
  if (j->GetA_Bevel()) return xdljtBevel;
  if (j->GetA_Miter()) return xdljtMiter;
  // No join element at all is a valid state, the one SetJoinType(xdljtNone) leaves.
  return xdljtNone;
}

void TXLSDrwLineStyle::SetJoinType(TXLSDrwLineJoinType AValue)
{
  dc::TEG_LineJoinProperties* j = FLineStyle->GetA_EG_LineJoinProperties();
  // The joins are alternatives, so the old one is removed first. Setting the same join again also
  // replaces its element.
  j->Clear();
  switch (AValue) {
    case xdljtRound: j->Create_Round(); break;
    case xdljtBevel: j->Create_Bevel(); break;
    case xdljtMiter: j->Create_Miter(); break;
    case xdljtNone: break;
  }
}

void TXLSDrwLineStyle::SetHasBeginArrow(bool AValue)
{
  // Raised for false as well, so callers should ask CanHaveArrows before either setter.
  if (!FIsOpenLine) throw EXLSDrwError(u"This line can not have arrows");
  if (AValue) {
    // An arrow that already has a wrapper is kept, so setting true twice does not reset its type
    // or size. The beginning of the line is the schema's head end.
    if (!FBeginArrow) FBeginArrow = std::make_unique<TXLSDrwLineEndStyle>(FLineStyle->Create_HeadEnd());
  } else {
    // The wrapper is dropped before the element it borrows is freed.
    FBeginArrow.reset();
    FLineStyle->Free_HeadEnd();
  }
}

void TXLSDrwLineStyle::SetHasEndArrow(bool AValue)
{
  if (!FIsOpenLine) throw EXLSDrwError(u"This line can not have arrows");
  if (AValue) {
    // The end of the line is the schema's tail end.
    if (!FEndArrow) FEndArrow = std::make_unique<TXLSDrwLineEndStyle>(FLineStyle->Create_TailEnd());
  } else {
    FEndArrow.reset();
    FLineStyle->Free_TailEnd();
  }
}

// ---- Shape properties ----------------------------------------------------------

TXLSDrwShapeProperies::TXLSDrwShapeProperies(dc::TCT_ShapeProperties* ASpPr)
    : FSpPr(ASpPr), FFill(std::make_unique<TXLSDrwFillChoice>(ASpPr->GetA_EG_FillProperties()))
{
  // The line is wrapped as a closed one, so setting arrows on it raises. Without an outline in the
  // schema FLine stays null, whereas FFill always exists.
  if (FSpPr->GetA_Ln()) FLine = std::make_unique<TXLSDrwLineStyle>(FSpPr->GetA_Ln(), false);
}

void TXLSDrwShapeProperies::SetHasLine(bool AValue)
{
  if (AValue) {
    // An outline without a fill element gets no fill from its line fill wrapper, so it draws
    // nothing until a fill type is set through GetFill.
    if (!FLine) FLine = std::make_unique<TXLSDrwLineStyle>(FSpPr->Create_Ln(), false);
  } else {
    // Pointers obtained from GetLine end here, before the outline element itself is freed.
    FLine.reset();
    FSpPr->Free_Ln();
  }
}

}  // namespace QELMSODrawing
