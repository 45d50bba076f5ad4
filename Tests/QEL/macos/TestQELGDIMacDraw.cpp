// Bitmaps, pictures, horizontal lines, ellipses, shapes and barcodes drawn
// by the macOS device (DrawF and DrawShape). Barcodes are judged by zbarimg.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "OracleSupport.h"
#include "Platform/MacShim/MacShim.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/macos/QELGDI_Mac.h"
#include "TestSupport.h"

namespace {

// A toolkit bitmap as the macOS back end hands them to the device: its
// handle is a TQuartzBitmap over a bitmap context.
class TDrawTestBitmap : public TQELBitmap {
 public:
  TDrawTestBitmap() = default;
  ~TDrawTestBitmap() override { QuartzBitmapClear(&FHandle); }
  void* GetHandle() override { return FHandle.Context ? &FHandle : nullptr; }
  void* GetDC() override { return nullptr; }
  uint8_t* GetScanline(int32_t) override { return nullptr; }
  int32_t GetPixHeight() override { return FHandle.Context ? int32_t(CGBitmapContextGetHeight(FHandle.Context)) : 0; }
  int32_t GetPixWidth() override { return FHandle.Context ? int32_t(CGBitmapContextGetWidth(FHandle.Context)) : 0; }
  void SetPixSize(int32_t AW, int32_t AH) override
  {
    QuartzBitmapClear(&FHandle);
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    FHandle.Context = CGBitmapContextCreate(nullptr, size_t(AW), size_t(AH), 8, 0, cs, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(cs);
  }
  void LoadFromStream(TStream&, TQELPictureType) override {}
  void SaveToStream(TStream&, TQELPictureType) override {}
  void Assign(TQELBitmap*) override {}
  std::unique_ptr<TQELBitmap> CreateSame() override { return std::make_unique<TDrawTestBitmap>(); }
  bool BeginScanlines() override { return false; }
  int32_t GetScanlineOffs() override { return 0; }
  void EndScanlines() override {}

  // Fills the quarter (AQX, AQY) (0 or 1; AQY 0 = top) with AColor.
  void FillQuarter(int AQX, int AQY, double R, double G, double B)
  {
    const double w = GetPixWidth() / 2.0, h = GetPixHeight() / 2.0;
    CGContextSetRGBFillColor(FHandle.Context, R, G, B, 1);
    // The bitmap context is y up: the top half is at the larger y.
    CGContextFillRect(FHandle.Context, CGRectMake(AQX * w, (1 - AQY) * h, w, h));
    QuartzBitmapInvalidate(&FHandle);
  }

  TQuartzBitmap FHandle;
};

uint32_t DrawPixel(TQELGDIMac& G, int32_t AX, int32_t AY)
{
  return G.GetBitmap()[size_t(G.FHeight - 1 - AY) * size_t(G.FWidth) + size_t(AX)];
}

// Installs a class factory making test bitmaps for the lifetime of the
// object (pictures get their bitmap through the factory).
struct TDrawFactoryScope {
  TQELClassFactory Saved = G_QELClassFactory;
  TDrawFactoryScope()
  {
    G_QELClassFactory = [](const std::u16string& AName) -> std::unique_ptr<TObject> {
      if (AName == u"TQELBitmap") return std::make_unique<TDrawTestBitmap>();
      return QELClassFactoryFmx(AName);
    };
  }
  ~TDrawFactoryScope() { G_QELClassFactory = Saved; }
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// A 4 x 4 bitmap with red, green / blue, white quarters (top row first).
void PaintQuarters(TDrawTestBitmap& B)
{
  B.SetPixSize(4, 4);
  B.FillQuarter(0, 0, 1, 0, 0);
  B.FillQuarter(1, 0, 0, 1, 0);
  B.FillQuarter(0, 1, 0, 0, 1);
  B.FillQuarter(1, 1, 1, 1, 1);
}

// DrawF(10, 50, 20, 20, b): AX, AY is the bottom-left corner; the bitmap
// fills x 10..30 and y 30..50, upright.
TEST(QELGDIMacDraw, ABitmapFillsItsBoxUpright)
{
  TQELGDIMac g;
  TDrawTestBitmap b;
  PaintQuarters(b);
  g.DrawF(10, 50, 20, 20, &b);
  struct Case {
    int32_t X, Y;
    uint32_t Color;
  } cases[] = {{12, 32, kRed},  {27, 32, kGreen}, {12, 47, kBlue}, {27, 47, kWhite},
               {9, 40, 0},      {30, 40, 0},      {20, 29, 0},     {20, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    EXPECT_EQ(DrawPixel(g, c.X, c.Y), c.Color);
  }
  TDrawTestBitmap empty;
  g.DrawF(60, 90, 20, 20, &empty);  // no image: nothing, no error
  EXPECT_EQ(DrawPixel(g, 70, 80), 0u);
  // Another back end's handle is never taken for a Quartz bitmap.
  struct TForeign : TDrawTestBitmap {
    uint32_t Raw[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    void* GetHandle() override { return Raw; }
  } foreign;
  PaintQuarters(foreign);
  g.DrawF(60, 90, 20, 20, &foreign);
  EXPECT_EQ(DrawPixel(g, 70, 80), 0u);
}

// A picture fills its box (x, y, w, h) upright, mirrored by its flips and
// turned about the box's centre by its angle.
TEST(QELGDIMacDraw, PicturesFillTheirBoxWithFlipsAndRotation)
{
  TDrawFactoryScope factory;
  auto picture = std::make_shared<TQELPictureBMP>(nullptr);
  PaintQuarters(*static_cast<TDrawTestBitmap*>(picture->GetBitmap()));
  struct Case {
    const char* Name;
    bool FlipX, FlipY;
    double Angle;
    uint32_t TopLeft, BottomRight;
  } cases[] = {
      {"plain", false, false, 0, kRed, kWhite},
      {"flip x", true, false, 0, kGreen, kBlue},
      {"flip y", false, true, 0, kBlue, kGreen},
      {"half turn", false, false, M_PI, kWhite, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELGDIMac g;
    TQELGraphicPicture gr(picture);
    gr.SetWidth(40);
    gr.SetHeight(40);
    gr.FCalcPosLeft = 5;
    gr.FCalcPosTop = 15;
    gr.FFlipX = c.FlipX;
    gr.FFlipY = c.FlipY;
    gr.SetAngle(c.Angle);
    g.DrawF(10, 10, &gr);  // box 15..55 x 25..65
    EXPECT_EQ(DrawPixel(g, 20, 30), c.TopLeft);
    EXPECT_EQ(DrawPixel(g, 50, 60), c.BottomRight);
    EXPECT_EQ(DrawPixel(g, 14, 30), 0u);
    EXPECT_EQ(DrawPixel(g, 56, 60), 0u);
    EXPECT_DOUBLE_EQ(gr.FPixAbsX, 15);
    EXPECT_DOUBLE_EQ(gr.FPixAbsY, 25);
  }
}

// Horizontal lines take their own width at the side their alignment names
// within the full width.
TEST(QELGDIMacDraw, HorizontalLinesAreAlignedInTheirFullWidth)
{
  struct Case {
    TQELGrObjHorizAlignmentType Align;
    int32_t InkedX, EmptyX;
  } cases[] = {{agohatLeft, 50, 150}, {agohatCentered, 150, 50}, {agohatCentered, 198, 250}, {agohatRight, 250, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Align) + " at " + std::to_string(c.InkedX));
    TQELGDIMac g;
    g.SetSize(320, 40);
    TQELGraphicHorizLine line;
    line.SetWidth(100);
    line.SetHeight(4);
    line.FFullWidth = 300;
    line.FAlign = c.Align;
    line.FStroked = false;
    line.FFillColor = 0x0000FF;
    g.DrawF(0, 10, &line);
    EXPECT_EQ(DrawPixel(g, c.InkedX, 11), kBlue);
    EXPECT_EQ(DrawPixel(g, c.EmptyX, 11), 0u);
  }
}

TEST(QELGDIMacDraw, EllipsesAreFilledWithoutOutlineEvenWhenStroked)
{
  TQELGDIMac g;
  TQELGraphicEllipse e;
  e.SetWidth(40);
  e.SetHeight(20);
  e.FFillColor = 0x00FF00;
  e.FStrokeColor = 0xFF0000;
  e.FStroked = true;
  e.FStrokeWeight = 3;
  g.DrawF(10, 10, &e);
  EXPECT_EQ(DrawPixel(g, 30, 20), kGreen);
  EXPECT_EQ(DrawPixel(g, 11, 20), kGreen);  // the edge is fill, not stroke
  EXPECT_EQ(DrawPixel(g, 11, 11), 0u);
  EXPECT_EQ(g.GetPenWidth(), 3);
  EXPECT_EQ(g.GetPenColor(), kRed);
}

// A square VML path: filled and stroked, only stroked after "nf", never
// filled as an outline.
TEST(QELGDIMacDraw, ShapesFollowTheirPathsFillAndStrokeFlags)
{
  struct Case {
    const char* Name;
    const char16_t* Path;
    bool Outline;
    bool Filled, Stroked;
  } cases[] = {
      {"fill and stroke", u"m0,0l100,0,100,100,0,100xe", false, true, true},
      {"no fill", u"nfm0,0l100,0,100,100,0,100xe", false, false, true},
      {"no stroke", u"nsm0,0l100,0,100,100,0,100xe", false, true, false},
      {"outline", u"m0,0l100,0,100,100,0,100xe", true, false, true},
      {"no end", u"m0,0l100,0,100,100,0,100x", false, false, false},
      {"curves", u"m0,0c0,0,100,0,100,0l100,100,0,100xe", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto type = std::make_shared<TQELShapeType>(nullptr);
    type->FPath = std::make_unique<TQELGrShapePath>();
    type->FPath->SetAsString(c.Path);
    type->FCoordsWidth = 100;
    type->FCoordsHeight = 100;
    TQELGraphicShape shape(type);
    shape.SetWidth(40);
    shape.SetHeight(40);
    shape.FFillColor = 0x00FF00;
    shape.FStrokeColor = 0xFF0000;
    shape.FStrokeWeight = 2;
    TQELGDIMac g;
    CGContextSetRGBStrokeColor(g.GetContext(), 1, 0, 0, 1);  // the colour an outline uses
    CGContextSetLineWidth(g.GetContext(), 2);
    g.DrawShape(20, 20, 1.0, 1.0, &shape, c.Outline);
    EXPECT_EQ(DrawPixel(g, 40, 40) == kGreen, c.Filled);
    EXPECT_EQ(DrawPixel(g, 40, 19) == kRed, c.Stroked);
    EXPECT_EQ(g.GetPenWidth(), 1);
  }
}

// The path commands beyond lines: arcs and ellipses by angle, clockwise
// arcs, quarter ellipses, quadratic curves and the relative forms. Each
// path is closed and filled in the 100 x 100 space of a 40 x 40 shape at
// (20, 20): one point inside the figure is filled, one outside is not.
TEST(QELGDIMacDraw, ShapePathsDrawArcsEllipsesAndRelativeForms)
{
  struct Case {
    const char* Name;
    const char16_t* Path;
    int32_t InX, InY;    // device pixels: filled
    int32_t OutX, OutY;  // device pixels: left alone
  } cases[] = {
      {"ellipse by angles", u"al50,50,50,50,0,23592960xe", 40, 40, 22, 22},
      {"ellipse continuing the path", u"m50,0ae50,50,50,50,-5898240,23592960xe", 40, 40, 22, 22},
      {"arc, counter-clockwise: the upper half", u"m50,50at0,0,100,100,100,50,0,50xe", 40, 30, 40, 50},
      {"clockwise arc: the lower half", u"m50,50wa0,0,100,100,100,50,0,50xe", 40, 50, 40, 30},
      {"arc beginning its own figure", u"ar0,0,100,100,100,50,0,50xe", 40, 30, 40, 50},
      {"quarter ellipses", u"m0,50qx50,0qy100,50xe", 40, 36, 24, 24},
      {"quadratic curve", u"m0,100qb50,-100,100,100xe", 40, 52, 22, 22},
      {"relative move opens a figure", u"m0,0t50,50r50,0r0,50r-50,0xe", 50, 50, 30, 30},
      {"relative curve", u"m0,0v0,0,100,0,100,0r0,100r-100,0xe", 40, 40, 62, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto type = std::make_shared<TQELShapeType>(nullptr);
    type->FPath = std::make_unique<TQELGrShapePath>();
    type->FPath->SetAsString(c.Path);
    type->FCoordsWidth = 100;
    type->FCoordsHeight = 100;
    TQELGraphicShape shape(type);
    shape.SetWidth(40);
    shape.SetHeight(40);
    shape.FFillColor = 0x00FF00;
    shape.FStrokeColor = 0x00FF00;
    shape.FStrokeWeight = 1;
    TQELGDIMac g;
    g.DrawShape(20, 20, 1.0, 1.0, &shape, false);
    EXPECT_EQ(DrawPixel(g, c.InX, c.InY), kGreen);
    EXPECT_EQ(DrawPixel(g, c.OutX, c.OutY), 0u);
  }
  // Hostile angles and sweeps stay bounded and draw at most a full turn.
  auto type = std::make_shared<TQELShapeType>(nullptr);
  type->FPath = std::make_unique<TQELGrShapePath>();
  type->FPath->SetAsString(u"al50,50,50,50,2147483647,2147483647xe");
  type->FCoordsWidth = 100;
  type->FCoordsHeight = 100;
  TQELGraphicShape shape(type);
  shape.SetWidth(40);
  shape.SetHeight(40);
  TQELGDIMac g;
  g.DrawShape(20, 20, 1.0, 1.0, &shape, false);
  EXPECT_EQ(g.GetPenWidth(), 1);
}

// A shape's fill takes its opacity.
TEST(QELGDIMacDraw, ShapeFillsTakeTheirAlpha)
{
  struct Case {
    double Alpha;
    uint32_t Pixel;  // premultiplied
  } cases[] = {{1.0, kGreen}, {0.5, 0x80008000u}, {0.0, 0u}, {-3.0, 0u}, {7.0, kGreen}, {std::nan(""), 0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Alpha);
    auto type = std::make_shared<TQELShapeType>(nullptr);
    type->FPath = std::make_unique<TQELGrShapePath>();
    type->FPath->SetAsString(u"nsm0,0l100,0,100,100,0,100xe");
    type->FCoordsWidth = 100;
    type->FCoordsHeight = 100;
    TQELGraphicShape shape(type);
    shape.SetWidth(40);
    shape.SetHeight(40);
    shape.FFillColor = 0x00FF00;
    shape.FFillAlpha = c.Alpha;
    TQELGDIMac g;
    g.DrawShape(20, 20, 1.0, 1.0, &shape, false);
    const uint32_t p = DrawPixel(g, 40, 40);
    EXPECT_NEAR(double(p >> 24), double(c.Pixel >> 24), 1.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), double((c.Pixel >> 8) & 0xFF), 1.0);
  }
}

// Round rectangles and plain frames: filled inside, corners of a round
// rectangle left out, and a turned frame turned about its centre.
TEST(QELGDIMacDraw, RoundRectanglesAndTurnedFrames)
{
  TQELGDIMac g;
  g.SetSize(200, 200);
  TQELGraphicRoundRect round;
  round.SetWidth(100);
  round.SetHeight(60);
  round.SetArcSize(0.5);  // corner radius 30
  round.FFilled = true;
  round.FFillColor = 0x00FF00;
  round.FStroked = false;
  g.DrawF(10, 10, &round);
  EXPECT_EQ(DrawPixel(g, 60, 40), kGreen);   // the middle
  EXPECT_EQ(DrawPixel(g, 13, 13), 0u);       // a corner cut round
  EXPECT_EQ(DrawPixel(g, 40, 12), kGreen);   // the top edge past the corner
  EXPECT_EQ(DrawPixel(g, 12, 40), kGreen);   // the left edge between the corners
  struct Case {
    TQELGraphicType Kind;
    double Angle;
    int32_t InX, InY, OutX, OutY;
  } cases[] = {
      // A 100 x 20 box at (50, 90): level it lies across, turned a quarter
      // it stands upright about its centre (100, 100).
      {agtRectangle, 0, 60, 100, 100, 60},
      {agtRectangle, 3.14159265358979 / 2, 100, 60, 60, 100},
      {agtRotate, 3.14159265358979 / 2, 100, 140, 140, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Kind)) + " " + std::to_string(c.Angle));
    TQELGDIMac d;
    d.SetSize(200, 200);
    std::unique_ptr<TQELGraphicRotate> frame =
        c.Kind == agtRotate ? std::make_unique<TQELGraphicRotate>() : std::make_unique<TQELGraphicRectangle>();
    frame->SetWidth(100);
    frame->SetHeight(20);
    frame->SetAngle(c.Angle);
    frame->FFilled = true;
    frame->FFillColor = 0x0000FF;
    frame->FStroked = false;
    d.DrawF(50, 90, frame.get());
    EXPECT_EQ(DrawPixel(d, c.InX, c.InY), kBlue);
    EXPECT_EQ(DrawPixel(d, c.OutX, c.OutY), 0u);
  }
}

// A picture's crop cuts fractions of it away before it fills its box; its
// grey-scale flag, brightness, contrast and alpha change its colours.
TEST(QELGDIMacDraw, PicturesTakeTheirCropAndColourSettings)
{
  TDrawFactoryScope factory;
  auto picture = std::make_shared<TQELPictureBMP>(nullptr);
  PaintQuarters(*static_cast<TDrawTestBitmap*>(picture->GetBitmap()));
  struct Case {
    const char* Name;
    double CropLeft, CropTop;
    bool Grey;
    float Bright, Contrast, Alpha;
    uint32_t TopLeft, BottomRight;  // premultiplied pixels at the box's corners
  } cases[] = {
      {"whole", 0, 0, false, 0, 0, 1, kRed, kWhite},
      {"left half cut", 0.5, 0, false, 0, 0, 1, kGreen, kWhite},
      {"top half cut", 0, 0.5, false, 0, 0, 1, kBlue, kWhite},
      {"grey", 0, 0, true, 0, 0, 1, 0xFF4C4C4Cu, kWhite},
      {"brighter", 0, 0, false, 0.5f, 0, 1, 0xFFFF8080u, kWhite},
      {"no contrast", 0, 0, false, 0, -1, 1, 0xFF808080u, 0xFF808080u},
      {"half transparent", 0, 0, false, 0, 0, 0.5f, 0x80800000u, 0x80808080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELGraphicPicture pict(picture);
    pict.SetWidth(40);
    pict.SetHeight(40);
    pict.FCropLeft = c.CropLeft;
    pict.FCropTop = c.CropTop;
    pict.FGrayscale = c.Grey;
    pict.SetBrightness(c.Bright);
    pict.SetContrast(c.Contrast);
    pict.SetAlpha(c.Alpha);
    TQELGDIMac g;
    g.DrawF(10, 10, &pict);
    for (const auto& probe : {std::make_pair(std::make_pair(12, 12), c.TopLeft),
                              std::make_pair(std::make_pair(47, 47), c.BottomRight)}) {
      const uint32_t p = DrawPixel(g, probe.first.first, probe.first.second);
      for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(double((p >> shift) & 0xFF), double((probe.second >> shift) & 0xFF), 2.0)
            << std::hex << p << " want " << probe.second;
    }
  }
  // Everything cut away: nothing is drawn.
  TQELGraphicPicture gone(picture);
  gone.SetWidth(40);
  gone.SetHeight(40);
  gone.FCropLeft = 0.6;
  gone.FCropRight = 0.6;
  TQELGDIMac g;
  g.DrawF(10, 10, &gone);
  EXPECT_EQ(DrawPixel(g, 30, 30), 0u);
}

// Barcodes drawn by DrawF into the device, shown in a flipped window port
// and written as PNG, are read back by zbarimg.
TEST(QELGDIMacDraw, BarcodesDrawnByDrawFDecode)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  struct Case {
    TQELBarcodeType Type;
    const char16_t* Text;
    const char* Decoded;
  } cases[] = {{abctEAN13, u"400638133393", "4006381333931"}, {abct128B, u"Mac 128", "Mac 128"}};
  const std::string dir = qeltest::TempDir();
  TQELPictures pictures;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TQELGDIMac g;
    g.SetSize(400, 200);
    g.SetBrushColor(0xFFFFFF);
    g.Rectangle(0, 0, 399, 199);
    TQELGraphicBarcode bc(pictures.AddIfNotHas(u"MacBarcode" + U16(std::to_string(n)), 300, 120), c.Type);
    bc.SetText(c.Text);
    bc.SetWidth(300);
    bc.SetHeight(120);
    g.DrawF(50, 40, &bc);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 200);
    CGContextRef port = QELCGContextCreateFlipped(s, 400, 200);
    g.BitBlt(0, 0, port, 0, 0, 400, 200);
    QELCGContextFlush(port);
    const std::string png = dir + "/mac-barcode-" + std::to_string(n++) + ".png";
    ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
    CGContextRelease(port);
    cairo_surface_destroy(s);
    const qeltest::ProgramResult r = qeltest::RunProgram({"zbarimg", "--raw", "-q", png});
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, c.Decoded) << r.Describe();
  }
}

}  // namespace
