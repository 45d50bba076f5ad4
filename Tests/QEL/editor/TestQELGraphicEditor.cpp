// The graphic editor on its own: grips and their hits, snapping, resizing
// with and without the aspect, crops, rotation and its snapping, cursors,
// direct changes of floating graphics, and hostile coordinates. The
// graphic is 96 x 48 pixels at (100, 200) on a 96 pixels-per-inch device.
#include "QEL/editor/QELEditGraphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>

#include "EditorTestSupport.h"
#include "QEL/foundation/QELGraphics.h"

namespace {

constexpr double kGePi = std::numbers::pi;

// One device for all rigs: the editor only asks it for its resolution.
TQELGDIWin* GeDevice()
{
  // Built on the first call and kept until the program ends, so the bare pointers the rigs and
  // editors hold stay valid through every test.
  static const std::unique_ptr<TQELGDIWin> device = [] {
    auto gdi = std::make_unique<TQELGDIWin>();
    gdi->SetSize(16, 16);
    return gdi;
  }();
  return device.get();
}

// One graphic and its editor, without a document (commits of floating
// graphics change the graphic directly).
struct GeUnitRig {
  // Borrowed from GeDevice(), not owned. The members below depend on their order: destruction runs
  // backwards, so the editor goes first, while the graphic whose FState it sets back to agosNormal
  // still exists, and the picture store goes last.
  TQELGDIWin* Gdi = GeDevice();
  TQELPictures Pictures;
  std::unique_ptr<TQELGraphicObj> Graphic;
  std::unique_ptr<TQELGraphicEditor> Editor;

  // AWidthPx and AHeightPx are the size on screen. The canvas behind a picture stays 96 x 48
  // whatever they are, so a test can show a picture squashed to 10 x 10 or to no height.
  explicit GeUnitRig(bool APicture, TQELGrEdityStyle AStyle = agesNormal, int32_t AWidthPx = 96,
                     int32_t AHeightPx = 48)
  {
    if (APicture)
      Graphic = std::make_unique<TQELGraphicPicture>(Pictures.AddCanvas(u"canvas", 96, 48));
    else
      Graphic = std::make_unique<TQELGraphicRectangle>();
    // Sizes are stored in points, 72 to the inch, and the device has 96 pixels to the inch: 96 px
    // * 0.75 = 72 points and 48 px * 0.75 = 36 points.
    Graphic->SetWidth(AWidthPx * 0.75);
    Graphic->SetHeight(AHeightPx * 0.75);
    Graphic->FPixAbsX = 100;
    Graphic->FPixAbsY = 200;
    // Where the device would have painted it.
    Graphic->FPixRotWidth = AWidthPx;
    Graphic->FPixRotHeight = AHeightPx;
    Graphic->FEditSyle = AStyle;
    // Built last, because the editor takes its starting rectangle from the graphic here. A test
    // that changes the graphic's fields afterwards has to call Update() before the editor works
    // from them.
    Editor = std::make_unique<TQELGraphicEditor>(nullptr, Gdi, Graphic.get(), true);
  }
  // An unchecked cast, valid only for a rig built with APicture true; on the rectangle it would be
  // undefined behaviour.
  TQELGraphicPicture* Pict() const { return static_cast<TQELGraphicPicture*>(Graphic.get()); }
  // The coordinates of the gesture under way. They differ from GetOrigCoords(), which holds where
  // the gesture began, until MouseUp commits the change.
  const TQELGrEditCoords& Curr() const { return *Editor->GetCurrCoords(); }
  // Presses on (AX1, AY1), moves to (AX2, AY2) and stays pressed.
  bool Drag(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, bool ACtrl = false)
  {
    // The result tells whether the press hit a grip or the body. The move is sent either way, so a
    // test whose later checks need the hit asserts it.
    const bool took = Editor->MouseDown(ssLeft, AX1, AY1);
    // Ctrl goes with the move only, never with the press, so the Ctrl cases show that the editor
    // reads the modifier while dragging.
    Editor->MouseMove(TQELShiftState(ssLeft | (ACtrl ? ssCtrl : 0)), AX2, AY2);
    return took;
  }
};

// Pixel edges as the editor keeps them, unsorted: after a flip X2 is less than X1, or Y2 less than
// Y1.
struct GeRect {
  int32_t X1, Y1, X2, Y2;
};

// Compares edge by edge without sorting, so a flipped rectangle does not pass for an upright one
// covering the same area.
void GeExpectRect(const TQELGrEditCoords& AC, const GeRect& AR)
{
  EXPECT_EQ(AC.FX1, AR.X1);
  EXPECT_EQ(AC.FY1, AR.Y1);
  EXPECT_EQ(AC.FX2, AR.X2);
  EXPECT_EQ(AC.FY2, AR.Y2);
}

// Guards the assumption behind the other expectations: at another resolution the factor 0.75 and
// the pixel positions would no longer agree. The aspect is width over height, 96 / 48 = 2.
TEST(GraphicEditor, TheDeviceOfTheseTestsHas96PixelsPerInch)
{
  GeUnitRig rig(true);
  ASSERT_EQ(rig.Gdi->PixelsPerInchX(), 96);
  ASSERT_EQ(rig.Gdi->PixelsPerInchY(), 96);
  GeExpectRect(*rig.Editor->GetOrigCoords(), {100, 200, 196, 248});
  EXPECT_DOUBLE_EQ(rig.Editor->GetOrigCoords()->FAspect, 2.0);
  EXPECT_EQ(rig.Graphic->FState, agosSelected);
  rig.Editor.reset();
  EXPECT_EQ(rig.Graphic->FState, agosNormal);
}

// The graphic spans x 100..196 and y 200..248, with its centre at (148, 224). So the rotation grip
// is at y 200 - 30 = 170, the top crop grip at 200 + 15 = 215, the right one at 196 - 15 = 181,
// and the small north grip at 200 - 8 = 192. Small corner grips move outwards in y only: the
// south-west one keeps x 100.
TEST(GraphicEditor, GripsStandAtTheEditPointsOfTheGraphic)
{
  struct Case {
    const char* Name;
    TQELGrEdityStyle Style;
    int32_t X, Y;
    TQELGrGripHit Hit;
    TQELGrGripStyle GripStyle;
  };
  const Case cases[] = {
      {"rotation grip 30 px above", agesNormal, 148, 170, aghRotate, aggsRound},
      {"north-west corner", agesNormal, 100, 200, aghNW, aggsRound},
      {"east side", agesNormal, 196, 224, aghE, aggsSquare},
      {"south-east corner", agesNormal, 196, 248, aghSE, aggsRound},
      {"crop grip 15 px inside the top", agesNormal, 148, 215, aghN, aggsCrop},
      {"crop grip 15 px inside the right", agesNormal, 181, 224, aghE, aggsCrop},
      {"small grips: north 8 px outside", agesSmallGrips, 148, 192, aghN, aggsSmallSquare},
      {"small grips: south-west 8 px outside", agesSmallGrips, 100, 256, aghSW, aggsSmallSquare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(true, c.Style);
    const TQELGraphicGrip* grip = rig.Editor->GripHit(c.X, c.Y);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->RX, c.X);
    EXPECT_EQ(grip->RY, c.Y);
    EXPECT_EQ(grip->Hit, c.Hit);
    EXPECT_EQ(grip->Style, c.GripStyle);
  }
  GeUnitRig rig(true);
  // One rotation grip, eight sizing grips (corners and sides) and four crop grips.
  EXPECT_EQ(rig.Editor->Get_Grips().size(), 13u) << "a picture has sizing, crop and rotation grips";
}

// The reach is 7 px on each axis separately, so it is a square: (203, 255) is 7 off in both and
// still hits. On the 10 px square, (103, 200) is 3 px from the corner at x 100 and 2 px from the
// side grip at x 105, yet the corner wins: array order decides, not distance.
TEST(GraphicEditor, AGripIsHitWithinSevenPixelsAndTheFirstInArrayOrderWins)
{
  struct Case {
    const char* Name;
    int32_t W, H;
    int32_t X, Y;
    // In rows with aghNone the style that follows is only a filler and is not checked.
    TQELGrGripHit Hit;  // aghNone: nothing hit
    TQELGrGripStyle Style;
  };
  const Case cases[] = {
      {"7 px right of and below the south-east corner", 96, 48, 203, 255, aghSE, aggsRound},
      {"8 px right of it: nothing", 96, 48, 204, 248, aghNone, aggsSquare},
      {"7 px below the north grip, 8 px above the crop grip", 96, 48, 148, 207, aghN, aggsSquare},
      {"8 px below the north grip, 7 px above the crop grip", 96, 48, 148, 208, aghN, aggsCrop},
      {"a 10 px square: corner before side", 10, 10, 103, 200, aghNW, aggsRound},
      {"the middle of the body: nothing", 96, 48, 140, 230, aghNone, aggsSquare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(true, agesNormal, c.W, c.H);
    const TQELGraphicGrip* grip = rig.Editor->GripHit(c.X, c.Y);
    if (c.Hit == aghNone) {
      EXPECT_EQ(grip, nullptr);
      continue;
    }
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->Hit, c.Hit);
    EXPECT_EQ(grip->Style, c.Style);
  }
}

// The dragged edge is compared with both starting edges of its axis. At x 105 it is 5 px from the
// west edge and becomes 100, at 106 it stays, and at 199 it is 3 px from its own start and returns
// to 196. A snap may therefore leave a rectangle with no width.
TEST(GraphicEditor, DraggedEdgesSnapToTheStartingEdgesWithinFivePixels)
{
  struct Case {
    const char* Name;
    TQELGrEdityStyle Style;
    int32_t FromX, FromY, ToX, ToY;
    GeRect Expected;
  };
  const Case cases[] = {
      {"east grip 5 px from the west edge snaps onto it", agesNormal, 196, 224, 105, 224, {100, 200, 100, 248}},
      {"6 px does not", agesNormal, 196, 224, 106, 224, {100, 200, 106, 248}},
      {"east grip back within 5 px of its start", agesNormal, 196, 224, 199, 224, {100, 200, 196, 248}},
      {"south grip 4 px below the top", agesNormal, 148, 248, 148, 204, {100, 200, 196, 200}},
      {"small-grip graphics never snap", agesSmallGrips, 196, 224, 105, 224, {100, 200, 105, 248}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(false, c.Style);
    ASSERT_TRUE(rig.Drag(c.FromX, c.FromY, c.ToX, c.ToY));
    GeExpectRect(rig.Curr(), c.Expected);
  }
}

// With aspect 2 the larger demand wins. From anchor (100, 200) to (300, 260) the width is 200 and
// needs a height of 100, more than the 60 drawn, so the bottom is 300. To (150, 300) the height of
// 100 needs a width of 200. With Ctrl the distances are half sizes from the centre (148, 224): 100
// across needs 50 down, giving 48..248 by 174..274.
TEST(GraphicEditor, CornersKeepThePicturesAspectAndFlipPastTheAnchor)
{
  struct Case {
    const char* Name;
    bool Picture;
    int32_t FromX, FromY, ToX, ToY;
    bool Ctrl;
    GeRect Expected;
  };
  const Case cases[] = {
      {"far right of the aspect line: the width decides", true, 196, 248, 300, 260, false, {100, 200, 300, 300}},
      {"far below it: the height decides", true, 196, 248, 150, 300, false, {100, 200, 300, 300}},
      {"past the anchor: flipped both ways", true, 196, 248, 40, 150, false, {100, 200, 0, 150}},
      {"north-west corner: the south-east one stays", true, 100, 200, 60, 230, false, {60, 180, 196, 248}},
      {"Ctrl: about the starting centre", true, 196, 248, 248, 254, true, {48, 174, 248, 274}},
      {"Ctrl on a side: the opposite side mirrors", true, 196, 224, 216, 224, true, {80, 200, 216, 248}},
      {"a rectangle follows the mouse freely", false, 196, 248, 300, 260, false, {100, 200, 300, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(c.Picture);
    ASSERT_TRUE(rig.Drag(c.FromX, c.FromY, c.ToX, c.ToY, c.Ctrl));
    GeExpectRect(rig.Curr(), c.Expected);
  }
  GeUnitRig rig(true);
  rig.Drag(196, 248, 40, 150);
  // The same drag as the flipped case: the edges come out as X2 = 0 and Y2 = 150, both before the
  // anchor (100, 200), and the flags must report that.
  EXPECT_TRUE(rig.Editor->GetFlipX());
  EXPECT_TRUE(rig.Editor->GetFlipY());
}

// Angles grow anticlockwise on the screen from zero at the top. Just below the right gives three
// quarters of a turn, while the right itself and just above it give minus a quarter: one
// direction, two numbers a full turn apart. Code that compares angles must allow for both.
TEST(GraphicEditor, RotationSnapsToRightAnglesCloserThanFourDegrees)
{
  // The rotation grip of the picture is at (148, 170); the centre at (148, 224).
  struct Case {
    const char* Name;
    int32_t X, Y;
    double Angle;
  };
  const Case cases[] = {
      {"straight above the centre", 148, 100, 0},
      {"straight right of it", 400, 224, -kGePi / 2},
      {"straight below", 148, 400, kGePi},
      {"straight left", 0, 224, kGePi / 2},
      {"3.9 degrees off the vertical snaps", 148 - 68, 224 - 998, 0},
      {"4.01 degrees does not", 148 - 70, 224 - 998, 0.07002559680773116},
      {"just below the right: three quarters of a turn", 1148, 274, 3 * kGePi / 2},
      {"just above the right snaps as well", 1148, 174, -kGePi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(true);
    ASSERT_TRUE(rig.Drag(148, 170, c.X, c.Y));
    EXPECT_NEAR(rig.Curr().FAngle, c.Angle, 1e-12);
    EXPECT_EQ(rig.Editor->Cursor(), 2) << "the cursor grip is not followed while dragging";
  }
  // On the centre there is no direction: the angle stays.
  GeUnitRig rig(true);
  // Starts from an angle that is neither zero nor snapped, so that keeping the old angle can be
  // told from resetting it when the mouse then reaches the centre, where both distances are zero.
  rig.Drag(148, 170, 148 - 70, 224 - 998);
  rig.Editor->MouseMove(ssLeft, 148, 224);
  EXPECT_NEAR(rig.Curr().FAngle, 0.07002559680773116, 1e-12);
  EXPECT_TRUE(std::isfinite(rig.Curr().FAngle));
}

// The grip starts at (0, -54) from the centre, since 224 - 170 = 54, and a clockwise quarter turn
// takes that to (54, 0). The test relies on the rotation grip being first in the array.
TEST(GraphicEditor, RotatedGripsTurnAboutTheCentre)
{
  GeUnitRig rig(true);
  rig.Drag(148, 170, 400, 224);  // a quarter turn clockwise on the screen
  rig.Editor->CalcRealGrips();
  // The rotation grip, 54 px above the centre, now stands 54 px right of it.
  const std::vector<TQELGraphicGrip> grips = rig.Editor->Get_Grips();
  ASSERT_FALSE(grips.empty());
  EXPECT_EQ(grips[0].Hit, aghRotate);
  EXPECT_EQ(grips[0].RX, 148 + 54);
  EXPECT_EQ(grips[0].RY, 224);
}

// The cropped edge goes to the mouse itself; the grip's 15 px inset is not carried along. Bottom
// at 236 hides 12 of 48 px, so 0.25. With a quarter already cut, the 48 px shown are three
// quarters of 64, so moving the top down by 16 adds 16 / 64 and gives 0.5. An edge pulled 24 px
// outwards gives -24 / 96 = -0.25.
TEST(GraphicEditor, CropGripsCutFractionsOfTheUncroppedSize)
{
  struct Case {
    const char* Name;
    double CropTop;  // before the gesture
    int32_t FromX, FromY, ToX, ToY;
    double Left, Top, Right, Bottom;
    GeRect Expected;
  };
  const Case cases[] = {
      {"bottom crop to 36 of 48 px", 0, 148, 233, 148, 236, 0, 0, 0, 0.25, {100, 200, 196, 236}},
      {"right crop to 72 of 96 px", 0, 181, 224, 172, 224, 0, 0, 0.25, 0, {100, 200, 172, 248}},
      {"top crop of a picture already cut at the top", 0.25, 148, 215, 148, 216, 0, 0.5, 0, 0, {100, 216, 196, 248}},
      {"dragged outwards: a negative crop", 0, 115, 224, 76, 224, -0.25, 0, 0, 0, {76, 200, 196, 248}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(true);
    rig.Pict()->FCropTop = c.CropTop;
    // The crop was set after the editor was built; without this call the gesture would start from
    // an uncropped picture.
    rig.Editor->Update();
    ASSERT_TRUE(rig.Drag(c.FromX, c.FromY, c.ToX, c.ToY));
    EXPECT_DOUBLE_EQ(rig.Curr().FCropLeft, c.Left);
    EXPECT_DOUBLE_EQ(rig.Curr().FCropTop, c.Top);
    EXPECT_DOUBLE_EQ(rig.Curr().FCropRight, c.Right);
    EXPECT_DOUBLE_EQ(rig.Curr().FCropBottom, c.Bottom);
    GeExpectRect(rig.Curr(), c.Expected);
  }
}

// The uncropped size is the shown size divided by the fraction left. Crops of 0.5 and 0.5 leave 0,
// and 0.7 and 0.6 leave -0.3, which would give an infinite and a negative size; in both cases the
// editor uses the shown size instead. A picture without height gets aspect 0, not 96 / 0.
TEST(GraphicEditor, CropsThatLeaveNothingAndPicturesWithoutHeightNeverDivideByZero)
{
  {
    SCOPED_TRACE("crops summing to 1");
    GeUnitRig rig(true);
    rig.Pict()->FCropLeft = 0.5;
    rig.Pict()->FCropRight = 0.5;
    rig.Pict()->FCropTop = 0.7;
    rig.Pict()->FCropBottom = 0.6;
    rig.Editor->Update();
    EXPECT_DOUBLE_EQ(rig.Editor->GetUnCroppedW(), 96);
    EXPECT_DOUBLE_EQ(rig.Editor->GetUnCroppedH(), 48);
    rig.Drag(181, 224, 170, 224);
    EXPECT_TRUE(std::isfinite(rig.Curr().FCropRight));
  }
  {
    SCOPED_TRACE("zero height");
    GeUnitRig rig(true, agesNormal, 96, 0);
    EXPECT_EQ(rig.Editor->GetOrigCoords()->FAspect, 0);
    EXPECT_EQ(rig.Editor->GetUnCroppedH(), 0);
    // Every grip of the flat picture; none may produce a NaN.
    for (const TQELGraphicGrip& g : rig.Editor->Get_Grips()) {
      // A fresh rig for each grip, because MouseUp writes the result into the graphic and the next
      // drag would no longer start from a flat picture.
      GeUnitRig each(true, agesNormal, 96, 0);
      each.Drag(g.RX, g.RY, g.RX + 13, g.RY + 17);
      EXPECT_TRUE(std::isfinite(each.Curr().FCropTop) && std::isfinite(each.Curr().FCropBottom));
      each.Editor->MouseUp(ssLeft, g.RX + 13, g.RY + 17);
      EXPECT_TRUE(std::isfinite(each.Graphic->GetHeight()));
      EXPECT_TRUE(std::isfinite(each.Pict()->GetAngle()));
    }
  }
}

// Opposite grips share a cursor number, as they resize along the same line: north and south 7,
// east and west 9, and one number for each diagonal.
TEST(GraphicEditor, CursorsFollowTheGripUnderTheMouse)
{
  struct Case {
    int32_t X, Y;
    int32_t Cursor;
  };
  const Case cases[] = {{148, 200, 7}, {148, 248, 7}, {196, 224, 9}, {100, 224, 9}, {100, 200, 8},
                        {196, 248, 8}, {100, 248, 6}, {196, 200, 6}, {148, 170, 1000}, {140, 230, 2}};
  // One rig serves all rows: the moves carry no button, so they start no gesture and leave the
  // geometry alone.
  GeUnitRig rig(true);
  for (const Case& c : cases) {
    EXPECT_TRUE(rig.Editor->MouseMove(0, c.X, c.Y));
    EXPECT_EQ(rig.Editor->Cursor(), c.Cursor) << c.X << "," << c.Y;
  }
}

// A press that is taken captures the mouse and sets the graphic's state, to agosGripHit on a grip
// or agosDrag on the body; the release ends the capture and returns it to agosSelected. A press
// that is not taken captures nothing, and the release after it is refused too.
TEST(GraphicEditor, MouseDownTakesGripsAndTheBodyOnlyWhereAllowed)
{
  GeUnitRig rig(true);
  EXPECT_TRUE(rig.Editor->MouseDown(ssLeft, 196, 248));
  EXPECT_EQ(rig.Graphic->FState, agosGripHit);
  EXPECT_TRUE(rig.Editor->MouseCaptured());
  EXPECT_TRUE(rig.Editor->MouseUp(ssLeft, 196, 248));
  EXPECT_EQ(rig.Graphic->FState, agosSelected);
  EXPECT_FALSE(rig.Editor->MouseCaptured());

  EXPECT_TRUE(rig.Editor->MouseDown(ssLeft, 140, 230)) << "the body of a graphic that may be dragged";
  EXPECT_EQ(rig.Graphic->FState, agosDrag);
  EXPECT_TRUE(rig.Editor->GetGrDrag());
  // The body drag above was never released, so this also shows that each press is judged afresh by
  // where it lands.
  EXPECT_FALSE(rig.Editor->MouseDown(ssLeft, 600, 600));
  // Grips answer the left button only; the right one meets the body.
  EXPECT_TRUE(rig.Editor->MouseDown(ssRight, 196, 248));
  EXPECT_EQ(rig.Editor->GetCurrGrip(), nullptr);
  EXPECT_EQ(rig.Graphic->FState, agosDrag);

  GeUnitRig fixed(true);
  fixed.Editor->FCanDrag = false;
  EXPECT_FALSE(fixed.Editor->MouseDown(ssLeft, 140, 230));
  EXPECT_FALSE(fixed.Editor->MouseCaptured());
  EXPECT_FALSE(fixed.Editor->MouseUp(ssLeft, 140, 230));
}

// MouseUp turns pixels into points and writes them to the graphic. For the north-west corner the
// left edge moves 48 px and the top 24 px outwards: left -36, top -18, and 144 x 72 px become 108
// x 54 points. A size stays positive after a flip: edges at 236 and 196 give 40 px, 30 points,
// with the flip flag set.
TEST(GraphicEditor, FloatingGraphicsAreChangedDirectly)
{
  struct Case {
    const char* Name;
    int32_t FromX, FromY, ToX, ToY;
    double Left, Top, Width, Height;  // points after the gesture
    bool FlipX, FlipY;
  };
  // Start: left 0, top 0, 72 x 36 points.
  const Case cases[] = {
      {"south-east corner", 196, 248, 292, 296, 0, 0, 144, 72, false, false},
      {"north-west corner moves the top-left", 100, 200, 52, 176, -36, -18, 108, 54, false, false},
      {"north side", 148, 200, 148, 180, 0, -15, 72, 51, false, false},
      {"west past the east edge flips", 100, 224, 236, 224, 102, 0, 30, 36, true, false},
      {"south past the top flips", 148, 248, 148, 160, 0, 0, 72, 30, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GeUnitRig rig(true);
    // These rigs have no document to commit through, so the direct path depends on a new graphic
    // being a floating one.
    ASSERT_EQ(rig.Graphic->FWrap, agowInFront);
    rig.Drag(c.FromX, c.FromY, c.ToX, c.ToY);
    EXPECT_TRUE(rig.Editor->MouseUp(ssLeft, c.ToX, c.ToY));
    EXPECT_DOUBLE_EQ(rig.Graphic->FPosLeft, c.Left);
    EXPECT_DOUBLE_EQ(rig.Graphic->FPosTop, c.Top);
    EXPECT_DOUBLE_EQ(rig.Graphic->GetWidth(), c.Width);
    EXPECT_DOUBLE_EQ(rig.Graphic->GetHeight(), c.Height);
    EXPECT_EQ(rig.Pict()->FFlipX, c.FlipX);
    EXPECT_EQ(rig.Pict()->FFlipY, c.FlipY);
  }
  GeUnitRig rig(true);
  rig.Drag(148, 170, 400, 224);
  rig.Editor->MouseUp(ssLeft, 400, 224);
  EXPECT_DOUBLE_EQ(rig.Pict()->GetAngle(), -kGePi / 2);
  EXPECT_DOUBLE_EQ(rig.Editor->GetOrigCoords()->FAngle, -kGePi / 2) << "the next gesture starts from it";
}

// x 103 is within the snapping distance of the west edge, so the gesture itself has width 0. The
// commit leaves the old 72 points in place, since a zero width could not be scaled back up and
// would leave the graphic invalid.
TEST(GraphicEditor, ASideDraggedOntoTheOppositeOneKeepsThatDimension)
{
  GeUnitRig rig(true);
  rig.Drag(196, 224, 103, 224);  // snaps onto the west edge: no width left
  EXPECT_EQ(rig.Curr().GetWidth(), 0);
  rig.Editor->MouseUp(ssLeft, 103, 224);
  EXPECT_DOUBLE_EQ(rig.Graphic->GetWidth(), 72);
  EXPECT_TRUE(rig.Graphic->Valid());
}

TEST(GraphicEditor, AdjustHandlesComeAfterGripsAndMoveTheShapesAdjustValues)
{
  // Declared in this order so that the editor is destroyed before the shape it edits, and the
  // shape before the store that holds its type.
  TQELShapeTypes store;
  TQELShapeType* type = store.Add(nullptr);
  type->SetCoordSize(u"21600,21600");
  // Half of the 21600 units across. The second handle takes its x from this value through #0, so
  // it stands at 100 + 96 / 2 = 148, and at the vertical centre, 224.
  type->FAdjust->SetAsString(u"10800");
  type->FHandles->Add()->SetStrPosition(u"topLeft,topLeft");  // under the north-west grip
  type->FHandles->Add()->SetStrPosition(u"#0,center");
  TQELGraphicShape shape(type);
  shape.SetWidth(72);
  shape.SetHeight(36);
  shape.FPixAbsX = 100;
  shape.FPixAbsY = 200;
  shape.FPixRotWidth = 96;
  shape.FPixRotHeight = 48;
  TQELGraphicEditor editor(nullptr, GeDevice(), &shape, true);
  ASSERT_EQ(editor.GetHandles(), type->FHandles.get());

  const TQELGraphicGrip* corner = editor.GripHit(100, 200);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->Hit, aghNW) << "grips are tested before handles";
  // The second handle stands at the adjust value's place: half-way across.
  const TQELGraphicGrip* handle = editor.GripHit(148 + 7, 224 - 7);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Hit, aghAdjust);
  EXPECT_EQ(handle->Style, aggsAdjust);
  EXPECT_EQ(handle->Handle, 1);

  ASSERT_TRUE(editor.MouseDown(ssLeft, 148, 224));
  editor.MouseMove(ssLeft, 172, 224);  // three quarters across
  // The drag gives the shape adjust values of its own; the type's default must not serve, as other
  // shapes may share the type.
  ASSERT_NE(shape.FAdjust, nullptr);
  // x 172 is 72 of 96 px across, and 72 / 96 * 21600 = 16200. The value is written during the
  // move, unlike a size, which waits for MouseUp.
  EXPECT_EQ(shape.FAdjust->GetItems(0), 16200);
  EXPECT_TRUE(editor.MouseUp(ssLeft, 172, 224));
  EXPECT_EQ(shape.FAdjust->GetItems(0), 16200) << "nothing more is sent at mouse-up";
  EXPECT_DOUBLE_EQ(shape.GetWidth(), 72);
  // The handle has moved with the value.
  const TQELGraphicGrip* moved = editor.GripHit(172, 224);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Hit, aghAdjust);
}

// Differences between such coordinates do not fit in 32 bits: the smallest int32 minus an edge at
// 100 already overflows. The checks after the commit require a finite size, not a particular one.
TEST(GraphicEditor, HostileCoordinatesStayBounded)
{
  const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  const int32_t points[][2] = {{big, big}, {small, small}, {big, small}, {0, 0}};
  // Every grip of a picture and of a small-grip rectangle, dragged to the
  // far ends of the coordinate range, with and without Ctrl.
  for (bool picture : {true, false}) {
    // Only supplies the grip positions. Each combination below gets its own rig, since a commit
    // changes the graphic for good.
    GeUnitRig probe(picture, picture ? agesNormal : agesSmallGrips);
    for (const TQELGraphicGrip& g : probe.Editor->Get_Grips()) {
      for (const auto& p : points) {
        for (bool ctrl : {false, true}) {
          GeUnitRig rig(picture, picture ? agesNormal : agesSmallGrips);
          rig.Drag(g.RX, g.RY, p[0], p[1], ctrl);
          rig.Editor->CalcRealGrips();
          rig.Editor->MouseUp(ssLeft, p[0], p[1]);
          EXPECT_TRUE(std::isfinite(rig.Graphic->GetWidth()));
          EXPECT_TRUE(std::isfinite(rig.Graphic->GetHeight()));
        }
      }
    }
  }
  // A graphic whose stored geometry is absurd.
  GeUnitRig rig(true);
  rig.Graphic->FPixAbsX = std::numeric_limits<double>::quiet_NaN();
  rig.Graphic->FPixAbsY = 1e300;
  rig.Graphic->SetWidth(1e300);
  // Takes in the values set above. Converting NaN or 1e300 to a 32-bit integer is undefined in
  // C++, so they have to be bounded before they become the whole-pixel grip positions read next.
  rig.Editor->Update();
  // Index 5 exists because a picture has 13 grips; which grip it is does not matter here.
  rig.Drag(rig.Editor->Get_Grips()[5].RX, rig.Editor->Get_Grips()[5].RY, big, small, true);
  rig.Editor->MouseUp(ssLeft, big, small);
  EXPECT_TRUE(std::isfinite(rig.Graphic->GetHeight()));
}

}  // namespace
