// Graphic objects: defaults, rotated bounds, hit tests, text boxes, the
// text forms of margins and arc sizes, pictures, barcodes and list copies.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

// Pins the values an object has before anything sets them. Code that leaves out default values
// when writing, or fills them in when reading, depends on such numbers staying put.
TEST(GraphicObj, DefaultsOfNewObjects)
{
  TQELGraphicRectangle rect;
  EXPECT_EQ(rect.Type_(), agtRectangle);
  EXPECT_EQ(rect.GetWidth(), 150);
  EXPECT_EQ(rect.GetHeight(), 100);
  EXPECT_EQ(rect.FWrap, agowInFront);
  EXPECT_EQ(rect.FOMargLeft, 9);
  EXPECT_EQ(rect.FOMargRight, 9);
  EXPECT_EQ(rect.FOMargTop, 0);
  EXPECT_EQ(rect.FHorizPosRel, agohprColumn);
  EXPECT_EQ(rect.FVertPosRel, agovprParagraph);
  EXPECT_EQ(rect.FWidthRel, agowrPage);
  EXPECT_EQ(rect.FFillColor, 0xFFFFFFu);
  EXPECT_TRUE(rect.FFilled);
  EXPECT_TRUE(rect.FStroked);
  EXPECT_EQ(rect.FStrokeColor, 0u);
  EXPECT_DOUBLE_EQ(rect.FStrokeWeight, 0.75);
  EXPECT_EQ(rect.GetAngle(), 0);
  ASSERT_EQ(rect.EditPointCount(), 13);
  EXPECT_EQ(rect.GetEditPoint(0), agepRotate);
  EXPECT_EQ(rect.GetEditPoint(12), agepCropE);
  EXPECT_EQ(rect.GetTextBox(), nullptr);
  EXPECT_EQ(rect.FAdjust, nullptr);
  // The total width adds the outer margins: 150 + 9 + 9 = 168.
  EXPECT_DOUBLE_EQ(rect.TotWidth(), 168);
  EXPECT_TRUE(rect.Valid());

  TQELGraphicLine line;
  EXPECT_EQ(line.Type_(), agtLine);
  EXPECT_EQ(line.EditPointCount(), 0);
  // A line has no edit points, so even index 0 is out of range and raises.
  EXPECT_THROW(line.GetEditPoint(0), EListError);

  EXPECT_EQ(TQELGraphicRotate().Type_(), agtRotate);
  EXPECT_EQ(TQELGraphicHorizLine().Type_(), agtHorizLine);
  EXPECT_EQ(TQELGraphicRoundRect().Type_(), agtRoundRect);
  EXPECT_EQ(TQELGraphicEllipse().Type_(), agtEllipse);
  TQELGraphicObj plain;
  EXPECT_EQ(plain.Type_(), agtUnknown);
  // The base class has no kind to recreate, so callers of CreateSame must be ready for null.
  EXPECT_EQ(plain.CreateSame(nullptr), nullptr);

  // One zero dimension is enough to make an object invalid.
  rect.SetHeight(0);
  EXPECT_FALSE(rect.Valid());
}

// Each shape uses up two consecutive numbers, the first for its own id and the second for the
// name. If a has id n, it is named "Shape n+1", and b gets n+2 and "Shape n+3". The test compares
// relative to a because the counter is shared with shapes made before.
TEST(GraphicObj, ShapesTakeTwoNumbers)
{
  TQELGraphicShape a(static_cast<TQELShapeType*>(nullptr));
  TQELGraphicShape b(static_cast<TQELShapeType*>(nullptr));
  EXPECT_EQ(a.FShapeId, u"Shape " + IntToStr(a.FId + 1));
  EXPECT_EQ(b.FId, a.FId + 2);
  EXPECT_EQ(b.FShapeId, u"Shape " + IntToStr(a.FId + 3));
  EXPECT_EQ(a.EditPointCount(), 9);
}

// The rotated box is the upright rectangle that encloses the turned object. It is recomputed by
// the size and angle setters, so no separate update call is needed.
TEST(GraphicObj, RotatedBounds)
{
  TQELGraphicRectangle r;
  r.SetWidth(100);
  r.SetHeight(50);
  EXPECT_NEAR(r.FRotWidth, 100, 1e-9);
  EXPECT_NEAR(r.FRotHeight, 50, 1e-9);
  // A quarter turn swaps the sides. The offsets are half the difference between the rotated and
  // the own size: (50 - 100) / 2 = -25 across and (100 - 50) / 2 = 25 down.
  r.SetAngle(std::numbers::pi / 2);
  EXPECT_NEAR(r.FRotWidth, 50, 1e-9);
  EXPECT_NEAR(r.FRotHeight, 100, 1e-9);
  EXPECT_NEAR(r.GetRotXOffs(), -25, 1e-9);
  EXPECT_NEAR(r.GetRotYOffs(), 25, 1e-9);
  r.SetAngle(std::numbers::pi / 4);
  // At 45 degrees both sides of the box are w * cos + h * sin = 150 / 1.4142, about 106.07.
  const double d = (100 + 50) / std::sqrt(2.0);
  EXPECT_NEAR(r.FRotWidth, d, 1e-9);
  EXPECT_NEAR(r.FRotHeight, d, 1e-9);
  // A zero-size object keeps its last box.
  r.SetWidth(0);
  // Read after the width has gone to 0, so the comparison covers the step in which the height
  // becomes 0 too.
  const double before = r.FRotWidth;
  r.SetHeight(0);
  EXPECT_EQ(r.FRotWidth, before);
}

// First the outer edge with its tolerance, then the hole that a text box makes in the hit area.
TEST(GraphicObj, HitToleranceAndTextBoxes)
{
  TQELGraphicRectangle r;
  // Hit works on these pixel fields alone, so the test fills them directly without any layout.
  r.FPixAbsX = 100;
  r.FPixAbsY = 200;
  r.FPixRotWidth = 50;
  r.FPixRotHeight = 20;
  struct Case {
    double X, Y;
    bool Hit;
  };
  // The tolerance is 5 pixels on each side, bounds included: x from 100 - 5 = 95 to 150 + 5 = 155,
  // y from 200 - 5 = 195 to 220 + 5 = 225. Each pair of rows sits on a bound and just past it.
  const Case cases[] = {
      {95, 210, true},  {94.99, 210, false}, {155, 210, true},  {155.01, 210, false},
      {120, 195, true}, {120, 194.99, false}, {120, 225, true}, {120, 225.01, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Hit(c.X, c.Y), c.Hit) << c.X << "," << c.Y;

  TQELGrTextBox* box = r.AddTextBox();
  // With a text box the rectangle offers 8 edit points instead of 13.
  EXPECT_EQ(r.EditPointCount(), 8);
  box->FPixX1 = 110;
  box->FPixY1 = 205;
  box->FPixX2 = 140;
  box->FPixY2 = 215;
  // Shrinks the text area for hit tests by 2 pixels on each side, so on the left it begins at 110
  // + 2 = 112: x = 111 still hits the object, 112 does not.
  box->FHitMarg = 2;
  EXPECT_FALSE(r.Hit(125, 210));  // inside the text area: the click is the text's
  EXPECT_TRUE(r.Hit(105, 210));   // between the edge and the text area
  EXPECT_TRUE(r.Hit(111, 210));   // within the hit inset of the text area
  EXPECT_FALSE(r.Hit(112, 210));
}

// Parses the comma-separated inset text into left, top, right and bottom margins in points. What
// happens to a missing or unreadable value depends on its place and form, and the rows pin each of
// these cases.
TEST(GrTextBox, MarginTexts)
{
  struct Case {
    const char16_t* Inset;
    double L, T, R, B;
  };
  // A value that no row produces by parsing, so a margin still holding it was left untouched.
  const double kKeep = 1.0;
  // Inches count 72 points and 1cm is 72 / 2.54. A bare number is in EMU, 12700 to the point:
  // 91440 / 12700 = 7.2. An empty or unreadable entry takes the default number but reads it as
  // EMU, giving 7.2 / 12700. The empty piece after the last comma is not an entry, so ",,," keeps
  // the bottom margin. "1.2.3pt" has a unit but no valid number and gives 7.2 points.
  const Case cases[] = {
      {u"0.1in,0.05in,0.1in,0.05in", 7.2, 3.6, 7.2, 3.6},
      {u"1cm", 28.346456692913385, kKeep, kKeep, kKeep},
      {u"91440", 7.2, kKeep, kKeep, kKeep},
      {u",,,", 7.2 / 12700, 3.6 / 12700, 7.2 / 12700, kKeep},
      {u"10mm,1pc,2PT,x", 28.346456692913385, 12, 2, 3.6 / 12700},
      {u"-2pt", 7.2 / 12700, kKeep, kKeep, kKeep},  // no number: the default, read as EMU
      {u"1.2.3pt", 7.2, kKeep, kKeep, kKeep},
      {u"", kKeep, kKeep, kKeep, kKeep},
  };
  for (const Case& c : cases) {
    TQELGraphicRectangle r;
    TQELGrTextBox* box = r.AddTextBox();
    // Overwrites the defaults first; otherwise a margin that was skipped could not be told from
    // one set to its default.
    box->FMargLeft = box->FMargTop = box->FMargRight = box->FMargBottom = kKeep;
    box->SetMargsAsString(c.Inset);
    EXPECT_NEAR(box->FMargLeft, c.L, 1e-12) << U8(c.Inset);
    EXPECT_NEAR(box->FMargTop, c.T, 1e-12) << U8(c.Inset);
    EXPECT_NEAR(box->FMargRight, c.R, 1e-12) << U8(c.Inset);
    EXPECT_NEAR(box->FMargBottom, c.B, 1e-12) << U8(c.Inset);
  }
  TQELGraphicRectangle r;
  TQELGrTextBox* box = r.AddTextBox();
  EXPECT_EQ(box->GetMargsAsString(), u"7.2pt,3.6pt,7.2pt,3.6pt");
  // One value changes the left margin only. The text form always writes all four, in points and
  // with full precision.
  box->SetMargsAsString(u"1cm");
  EXPECT_EQ(box->GetMargsAsString(), u"28.346456692913385pt,3.6pt,7.2pt,3.6pt");
  // For a table box the text form reports zero margins.
  box->SetType(atbtTable);
  EXPECT_EQ(box->GetMargsAsString(), u"0pt,0pt,0pt,0pt");
}

// A real margin adds three parts: the adjusted inset of the text area, the margin itself and half
// the stroke weight, 0.75 / 2 = 0.375.
TEST(GrTextBox, RealMarginsAndCopy)
{
  TQELGraphicRectangle r;
  r.SetWidth(200);
  r.SetHeight(100);
  TQELGrTextBox* box = r.AddTextBox();
  // The arguments are fractions of the object's size. Left is 0.25 * 200 = 50, top 0.1 * 100 = 10,
  // right (1 - 0.75) * 200 = 50 and bottom (1 - 0.9) * 100 = 10.
  box->SetAdjDimension(0.25, 0.1, 0.75, 0.9);
  EXPECT_DOUBLE_EQ(box->GetRealMargLeft(), 50 + 7.2 + 0.375);
  EXPECT_DOUBLE_EQ(box->GetRealMargTop(), 10 + 3.6 + 0.375);
  EXPECT_DOUBLE_EQ(box->GetRealMargRight(), 50 + 7.2 + 0.375);
  EXPECT_DOUBLE_EQ(box->GetRealMargBottom(), 10 + 3.6 + 0.375);
  // Both side margins come to 57.575, which leaves 200 - 115.15 = 84.85 for the text.
  EXPECT_DOUBLE_EQ(box->GetTextWidth(), 200 - 2 * (50 + 7.2 + 0.375));

  box->SetType(atbtFrame);
  box->FVertAlign = atbvaBottom;
  TQELGraphicEllipse e;
  e.Assign(&r);
  ASSERT_NE(e.GetTextBox(), nullptr);
  EXPECT_EQ(e.GetTextBox()->FAdjX1, 0.25);
  EXPECT_EQ(e.GetTextBox()->FVertAlign, atbvaBottom);
  EXPECT_EQ(e.GetTextBox()->GetType(), atbtNormal);  // the box type is not copied
  // The copied box must point to its new object; a pointer to the source would dangle once the
  // rectangle is gone.
  EXPECT_EQ(e.GetTextBox()->FGrObj, &e);
}

TEST(GraphicObj, ArcSizeAltTextAndColours)
{
  TQELGraphicRoundRect rr;
  // The "f" suffix means 65536ths: 10923 / 65536 is about 0.16667.
  rr.SetStrArcSize(u"10923f");
  EXPECT_NEAR(rr.GetArcSize(), 0.16667, 1e-5);
  // Results are limited to the range 0 to 1, so 150% becomes 1; further down -3 becomes 0.
  rr.SetStrArcSize(u"150%");
  EXPECT_EQ(rr.GetArcSize(), 1);
  // Text that is not a number leaves the size at 1, but with a percent sign, as in the next call,
  // it is read as 0.
  rr.SetStrArcSize(u"abc");
  EXPECT_EQ(rr.GetArcSize(), 1);
  rr.SetStrArcSize(u"x%");
  EXPECT_EQ(rr.GetArcSize(), 0);
  rr.SetStrArcSize(u"50%");
  EXPECT_EQ(rr.GestStrArcSize(), u"50%");
  rr.SetArcSize(-3);
  EXPECT_EQ(rr.GetArcSize(), 0);

  TQELGraphicShape s(static_cast<TQELShapeType*>(nullptr));
  // Splits a text with both labels into title and description. Text without the labels, as below,
  // leaves both fields as they were.
  s.SetAlt(u"Title: Logo - Description: Company logo");
  EXPECT_EQ(s.FTitle, u"Logo");
  EXPECT_EQ(s.FDescription, u"Company logo");
  s.SetAlt(u"just text");
  EXPECT_EQ(s.FTitle, u"Logo");
  EXPECT_EQ(s.FDescription, u"Company logo");

  TQELGraphicHorizLine hr;
  hr.SetPercent(1.5);
  EXPECT_EQ(hr.GetPercent(), 1);

  TQELGraphicRectangle r;
  r.FFillColor = 0x123456;
  r.FFillAlpha = 0.5;
  // The alpha goes into the top byte, rounded: 0.5 * 255 = 127.5 gives 128, which is 0x80.
  EXPECT_EQ(r.GetFillARGB(), 0x80123456u);
  // The TColor form has red in the low byte, so the three bytes appear in reverse order. The
  // setter below swaps them back: 0x0000FF is red and is stored as 0xFF0000.
  EXPECT_EQ(r.GetFillTColor(), 0x563412u);
  r.SetStrokeTColor(0x0000FF);
  EXPECT_EQ(r.FStrokeColor, 0xFF0000u);
}

TEST(GraphicObj, AdjustValues)
{
  TQELGraphicShape s(static_cast<TQELShapeType*>(nullptr));
  s.UpdateAdjust(u"10,20");
  // The new list replaces the old one as a whole. The gap between the commas becomes the empty
  // marker and does not keep the earlier 20.
  s.UpdateAdjust(u"1,,3");
  EXPECT_EQ(s.FAdjust->GetAsString(), u"1," + IntToStr(TQELIntegerList::EmptyEntry) + u",3");
  TQELGraphicRectangle r;
  r.AddAdjust(s.FAdjust.get());
  EXPECT_EQ(r.FAdjust->Count(), 3);
}

// Copies between different kinds and between equal kinds. Common properties always travel; picture
// and arrow details need a target that has them.
TEST(GraphicObj, AssignAcrossKinds)
{
  TQELPictures store;
  TQELPicture* pic = store.AddPicture(qeltest::DataPath16("images/sample.png"));
  TQELGraphicPicture src(pic);
  src.FFlipX = true;
  src.FCropLeft = 0.1;
  src.FFillColor = 0x00FF00;
  src.SetAngle(1);
  src.FURL = u"https://example.com";
  src.FDoNotCopy = true;

  TQELGraphicRectangle rect;
  rect.Assign(&src);
  EXPECT_EQ(rect.FFillColor, 0x00FF00u);
  EXPECT_EQ(rect.GetAngle(), 1);
  EXPECT_EQ(rect.FURL, u"https://example.com");
  // New rectangles are stroked, so false here must have come from the picture.
  EXPECT_FALSE(rect.FStroked);
  // The flag that keeps an object out of list copies is not copied with it.
  EXPECT_FALSE(rect.FDoNotCopy);
  EXPECT_EQ(rect.GetWidth(), 37);

  TQELGraphicPicture copy(static_cast<TQELPicture*>(nullptr));
  copy.Assign(&src);
  EXPECT_EQ(copy.GetPicture(), pic);  // taken because it had none
  // One reference from each of the two picture objects; the store itself does not count.
  EXPECT_EQ(pic->GetRefCount(), 2);
  EXPECT_TRUE(copy.FFlipX);
  EXPECT_EQ(copy.FCropLeft, 0.1);
  EXPECT_TRUE(copy.HasCrop());
  copy.ClearCrop();
  EXPECT_FALSE(copy.HasCrop());

  TQELShapeTypes types;
  TQELShapeType* t1 = types.AddIfNotHasTextBox();
  TQELShapeType* t2 = types.Add(nullptr);
  TQELGraphicShape a(t1), b(t2);
  a.AddEndArrow()->FHead = agahOpen;
  a.FTitle = u"alt";
  // Given an arrow that the source lacks, to show that Assign removes it rather than merging the
  // two sets.
  b.AddStartArrow();
  b.Assign(&a);
  EXPECT_EQ(b.GetShapeType(), t2);  // keeps the shape type it was made on
  EXPECT_EQ(b.FStartArrow, nullptr);
  ASSERT_NE(b.FEndArrow, nullptr);
  EXPECT_EQ(b.FEndArrow->FHead, agahOpen);
  // The name is copied too, so after Assign both shapes answer to the same id.
  EXPECT_EQ(b.FShapeId, a.FShapeId);
  EXPECT_EQ(b.FTitle, u"alt");
}

// A new picture object takes the picture's size, 37 x 23, and has neither fill nor stroke, unlike
// a rectangle.
TEST(GraphicPicture, SizesAndAdjustments)
{
  TQELPictures store;
  TQELPicture* pic = store.AddPicture(qeltest::DataPath16("images/sample.png"));
  TQELGraphicPicture g(pic);
  EXPECT_EQ(g.Type_(), agtPicture);
  EXPECT_EQ(g.GetWidth(), 37);
  EXPECT_EQ(g.GetHeight(), 23);
  EXPECT_FALSE(g.FFilled);
  EXPECT_FALSE(g.FStroked);
  EXPECT_EQ(g.GetSaturation(), 0.25f);
  g.Scale(2);
  EXPECT_EQ(g.GetWidth(), 74);
  EXPECT_EQ(g.GetHeight(), 46);
  // Three times the width brings three times the height, 46 * 3 = 138. The next call goes the
  // other way: a height of 23 gives back the width of 37.
  g.SetWidthAutoHeight(74 * 3);
  EXPECT_NEAR(g.GetHeight(), 46 * 3, 1e-4);
  g.SetHeightAutoWidth(23);
  EXPECT_NEAR(g.GetWidth(), 37, 1e-4);

  // Values beyond the range are moved to its nearest end: alpha 2 to 1, saturation -1 to 0 and
  // brightness -3 to -1.
  g.SetAlpha(2);
  g.SetSaturation(-1);
  g.SetBrightness(-3);
  g.SetRed(0.5f);
  EXPECT_EQ(g.GetAlpha(), 1);
  EXPECT_EQ(g.GetSaturation(), 0);
  EXPECT_EQ(g.GetBrightness(), -1);
  EXPECT_EQ(g.GetRed(), 0.5f);
  g.ResetAdjustments();
  EXPECT_EQ(g.GetBrightness(), 0);

  auto clone = g.Clone();
  EXPECT_EQ(clone->GetPicture(), pic);
  EXPECT_EQ(clone->GetWidth(), g.GetWidth());
  // The clone shares the stored picture and adds a reference; the image data is not duplicated.
  EXPECT_EQ(pic->GetRefCount(), 2);

  // A picture without pixels (nothing decoded) leaves the sizes alone.
  TMemoryStream broken;
  // The explicit length is needed because the text contains zero bytes; without it the string
  // would end after the first 6 characters instead of 13.
  broken.WriteString(std::string("GIF89a\0\0\0\0\0\0\0", 13));
  TQELPicture* gif = store.AddPicture(broken, u"gif");
  ASSERT_NE(gif, nullptr);
  TQELGraphicPicture none(gif);
  // With no pixel size there is no ratio to follow, so the call changes nothing, not even the
  // width it was given.
  none.SetWidthAutoHeight(10);
  EXPECT_EQ(none.GetWidth(), 0);
}

TEST(GraphicBarcode, CanvasDataAndCopies)
{
  TQELPictures store;
  TQELGraphicBMPCanvas* canvas = store.AddIfNotHas(u"Barcode72x36", 96, 48);
  // An unknown type falls back to EAN-13 with a sample text, so a new barcode can always be drawn.
  // An empty text set later is ignored for the same effect.
  TQELGraphicBarcode bc(canvas, abctUnknown);
  EXPECT_EQ(bc.Type_(), agtBarcode);
  EXPECT_EQ(bc.FBarcodeType, abctEAN13);
  EXPECT_EQ(bc.GetText(), u"12345678");
  EXPECT_EQ(bc.FFillColor, 0u);
  EXPECT_EQ(bc.GetCanvas(), canvas);
  bc.SetText(u"");
  EXPECT_EQ(bc.GetText(), u"12345678");
  bc.SetText(u"4006381333931");

  // Old, longer data goes entirely: the result is exactly one BMP file.
  canvas->GetOrigData().SetBytes(std::string(100000, 'x'));
  // Draws the barcode and stores it as the canvas's original data. The checks below compare the
  // size declared in the file header with the real length, which leftover filler would make
  // unequal.
  bc.BeforeSave();
  const std::string bmp = canvas->GetOrigData().AsString();
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // The BMP header holds the file size in bytes 2 to 5, low byte first. The top byte is widened to
  // unsigned before the shift, as shifting it by 24 in a signed int could overflow.
  const uint32_t declared = uint8_t(bmp[2]) | (uint8_t(bmp[3]) << 8) | (uint8_t(bmp[4]) << 16) | (uint32_t(uint8_t(bmp[5])) << 24);
  EXPECT_EQ(declared, bmp.size());
  // The stream is left at its start, ready to be read.
  EXPECT_EQ(canvas->GetOrigData().GetPosition(), 0);

  // A copy is a barcode on the same canvas, not nothing.
  std::unique_ptr<TQELGraphicObj> same = bc.CreateSame(nullptr);
  ASSERT_NE(same, nullptr);
  same->Assign(&bc);
  auto* copy = dynamic_cast<TQELGraphicBarcode*>(same.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCanvas(), canvas);
  EXPECT_EQ(copy->GetText(), u"4006381333931");
}

// Copies one object of each interesting kind into a list with its own stores. The copies must
// refer to the target's pictures and shape types, as the source's may be freed first.
TEST(GraphicObjList, CopiesIntoAnotherDocument)
{
  TQELPictures pictures;
  TQELShapeTypes types;
  // Declared after the stores it points to, so it is destroyed before them, while the pictures its
  // objects refer to still exist. The last argument makes the list own its objects, which is why
  // they are created with new and not deleted here.
  TQELGraphicObjList list(&pictures, &types, true);

  TQELShapeType* type = types.Add(nullptr);
  type->SetId(u"_x0000_t4");
  type->FPath->SetAsString(u"m10800,l,10800,10800,21600,21600,10800xe");
  auto* shape = new TQELGraphicShape(type);
  shape->AddTextBox()->FMargLeft = 1;
  list.Add(shape);
  auto* photo = new TQELGraphicPicture(pictures.AddPicture(qeltest::DataPath16("images/sample.png")));
  list.Add(photo);
  auto* barcode = new TQELGraphicBarcode(pictures.AddIfNotHas(u"Barcode72x36", 96, 48), abctQR);
  list.Add(barcode);
  auto* skipped = new TQELGraphicEllipse;
  skipped->FDoNotCopy = true;
  list.Add(skipped);
  list.Add(new TQELGraphicLine);

  TQELPictures otherPictures;
  TQELShapeTypes otherTypes;
  TQELGraphicObjList target(&otherPictures, &otherTypes, true);
  // Returns true because one of the copied objects, the shape, has a text box.
  EXPECT_TRUE(target.Assign(&list));
  // Five objects went in and the ellipse is marked not to be copied.
  ASSERT_EQ(target.Count(), 4);

  auto* s = dynamic_cast<TQELGraphicShape*>(target.GetItems(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(otherTypes.Count(), 1);
  EXPECT_EQ(s->GetShapeType(), otherTypes.GetItems(0));
  EXPECT_EQ(s->GetShapeType()->FId, u"_x0000_t4");
  ASSERT_NE(s->GetTextBox(), nullptr);
  EXPECT_EQ(s->GetTextBox()->FMargLeft, 1);

  auto* p = dynamic_cast<TQELGraphicPicture*>(target.GetItems(1));
  ASSERT_NE(p, nullptr);
  // A different picture object, held by the other store, with equal content.
  EXPECT_NE(p->GetPicture(), photo->GetPicture());
  EXPECT_EQ(p->GetPicture()->FOwner, &otherPictures);
  EXPECT_TRUE(p->GetPicture()->Equal(photo->GetPicture()));

  auto* b = dynamic_cast<TQELGraphicBarcode*>(target.GetItems(2));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FBarcodeType, abctQR);
  ASSERT_NE(b->GetCanvas(), nullptr);
  EXPECT_EQ(b->GetCanvas()->FIdName, u"Barcode72x36");
  EXPECT_EQ(b->GetCanvas()->FOwner, &otherPictures);
  EXPECT_EQ(b->GetCanvas()->GetWidth(), 96);
  // The photo and the barcode's canvas, one entry each.
  EXPECT_EQ(otherPictures.Count(), 2);

  EXPECT_EQ(target.GetItems(3)->Type_(), agtLine);

  // Copying again reuses what the stores hold; without text boxes: False.
  shape->AddTextBox();
  list.Remove(shape);
  EXPECT_FALSE(target.Assign(&list));
  // The pictures are found again in the store, so the second copy adds none.
  EXPECT_EQ(otherPictures.Count(), 2);
  // The target is emptied before copying; appending would give 4 + 3 = 7.
  EXPECT_EQ(target.Count(), 3);

  TQELGraphicObjList borrowed(&pictures, &types);
  // A list that does not own its objects cannot take copies, since nothing would free them.
  EXPECT_THROW(borrowed.Assign(&list), QELException);
}

// The target store already uses the canvas's name for an ordinary picture, which cannot serve as a
// canvas. The copy must get a new canvas under another name instead of a null one or the photo.
TEST(GraphicObjList, BarcodeNameTakenByAPhoto)
{
  TQELPictures pictures;
  TQELGraphicObjList list(&pictures, nullptr, true);
  list.Add(new TQELGraphicBarcode(pictures.AddIfNotHas(u"Barcode72x36", 96, 48), abctEAN8));
  TQELPictures other;
  other.AddPicture(qeltest::DataPath16("images/sample.png"))->FIdName = u"Barcode72x36";
  TQELGraphicObjList target(&other, nullptr, true);
  target.Assign(&list);
  ASSERT_EQ(target.Count(), 1);
  auto* b = dynamic_cast<TQELGraphicBarcode*>(target.GetItems(0));
  ASSERT_NE(b->GetCanvas(), nullptr);
  // The new canvas keeps the source's pixel size.
  EXPECT_EQ(b->GetCanvas()->GetWidth(), 96);
  EXPECT_NE(b->GetCanvas()->FIdName, u"Barcode72x36");
}

// Looks objects up by position, state, watermark flag and id. The rectangle and the ellipse
// overlap, so the position tests have to choose between them.
TEST(GraphicObjList, Lookups)
{
  TQELGraphicObjList list(nullptr, nullptr, true);
  auto* back = new TQELGraphicRectangle;
  back->FPixAbsX = 0;
  back->FPixRotWidth = 100;
  back->FPixRotHeight = 100;
  auto* para = new TQELGraphicEllipse;
  // Gives the ellipse a paragraph wrapping mode, which moves it from the results of Hit to those
  // of HitPara.
  para->FWrap = agow_ParaRight;
  para->FPixAbsX = 50;
  para->FPixRotWidth = 10;
  para->FPixRotHeight = 10;
  para->FState = agosSelected;
  auto* mark = new TQELGraphicShape(static_cast<TQELShapeType*>(nullptr));
  mark->FIsWatermark = true;
  list.Add(back);
  list.Add(para);
  list.Add(mark);
  // The point lies in both objects, and each method returns only the one of its own group.
  EXPECT_EQ(list.Hit(55, 5), back);
  EXPECT_EQ(list.HitPara(55, 5), para);
  // Inside the rectangle but far from the ellipse, so the paragraph search finds nothing.
  EXPECT_EQ(list.HitPara(5, 80), nullptr);
  EXPECT_EQ(list.Selected(), para);
  EXPECT_EQ(list.FindWatermark(), mark);
  EXPECT_EQ(list.FindShapeById(mark->FShapeId), mark);
  EXPECT_EQ(list.FindShapeById(u"Shape -1"), nullptr);

  // Takes the object out of the list without deleting it. The second call finds it gone and
  // returns false.
  EXPECT_TRUE(list.Snatch(para));
  EXPECT_FALSE(list.Snatch(para));
  EXPECT_EQ(list.Count(), 2);
  delete para;  // snatched: the caller owns it
}
