// The device-neutral metafile player: what it hands a device for the state
// rules (saved states, text placement, clipping), the fills it adds to the
// raster device (hatches, gradients, alpha blends, glyph-index text), and
// damaged records, which end the replay the same way on every device.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Emf.h"
#include "Platform/EmfCairo.h"
#include "Platform/EmfPlayer.h"
#include "Platform/Linux/DeviceContext_Linux.h"

namespace {

// Copies the bytes as they lie in memory. Metafile fields are little-endian, so the host has to be
// as well.
void PlPut32(std::string& S, uint32_t V) { S.append(reinterpret_cast<const char*>(&V), 4); }
void PlPut16(std::string& S, uint16_t V) { S.append(reinterpret_cast<const char*>(&V), 2); }

// What a device was asked to do, in order.
class TPlLogSink : public TEmfSink {
 public:
  struct TFill {
    TEmfPath Path;
    uint32_t Color;
  };
  std::vector<TFill> Fills;
  std::vector<TEmfTextRun> Runs;
  std::vector<std::vector<TEmfClip>> Clips;
  int Images = 0;

  // Only fills are logged; a path that is merely stroked leaves no entry.
  void DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke*) override
  {
    if (AFill) Fills.push_back({APath, AFill->Color});
  }
  void SetClip(const std::vector<TEmfClip>& AClip) override { Clips.push_back(AClip); }
  void DrawImage(const TEmfImage&) override { ++Images; }
  // A face with an ascent of 0.9 em, a descent of 0.35 em (a cell of 1.25
  // em) and characters half an em wide.
  TEmfFontMetrics FontMetrics(const TEmfLogFont&) override { return {0.9, 0.35}; }
  // Counts UTF-16 units: "abc" at an em of 20 is 30 wide.
  double TextWidth(const TEmfLogFont&, double ASize, std::u16string_view AText) override
  {
    return 0.5 * ASize * double(AText.size());
  }
  void DrawText(const TEmfTextRun& ARun) override
  {
    Runs.push_back(ARun);
    // The log outlives the player and the reader, so the copy drops its pointer to a font it does
    // not own. A test that needs the face must read it during the call.
    Runs.back().Font = nullptr;
  }
};

// Replays with device unit = sink unit, y downwards.
TPlLogSink PlPlay(const std::function<void(TEmfRecorder&)>& ADraw)
{
  TEmfRecorder rec(400, 400);
  ADraw(rec);
  const TEmfReader mf(rec.Finish());
  TPlLogSink sink;
  // The identity transform makes device and sink coordinates equal. An exception from Play passes
  // on to the caller.
  TEmfPlayer(sink, mf, TEmfAffine()).Play();
  return sink;
}

// ---- Saved states ----------------------------------------------------------------------

TEST(EmfPlayer, RestoreByRelativeAndNumberedLevel)
{
  const uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
  struct TCase {
    // A negative level counts back from the latest save; a positive one names a save, numbered
    // from 1.
    int32_t Level;
    uint32_t Brush;  // the brush the rectangle is filled with afterwards
  };
  // Save 1 holds red, save 2 holds blue, and green is current when the restore comes. So -1 and 2
  // both lead to blue, -2 and 1 to red.
  for (const TCase& c : {TCase{-1, blue}, TCase{-2, red}, TCase{1, red}, TCase{2, blue}}) {
    SCOPED_TRACE(c.Level);
    const TPlLogSink log = PlPlay([&](TEmfRecorder& r) {
      r.SelectObject(EMF_NULL_PEN);
      r.SelectObject(r.CreateBrush(0, red));
      r.SaveDC();
      r.SelectObject(r.CreateBrush(0, blue));
      r.SaveDC();
      // Green is expected in no case, so a restore that did nothing would be noticed.
      r.SelectObject(r.CreateBrush(0, green));
      r.RestoreDC(c.Level);
      r.Rectangle({0, 0, 10, 10});
    });
    ASSERT_EQ(log.Fills.size(), 1u);
    EXPECT_EQ(log.Fills[0].Color, c.Brush);
  }
}

// ---- Text placement ---------------------------------------------------------------------

struct TPlTextCase {
  const char* Name;
  std::function<void(TEmfRecorder&)> Setup;  // before "ab" at 100, 50 with advances 10, 10
  double X, Y;                               // where the run's baseline starts
  // The reading direction as a unit vector with y downwards, so 0, -1 reads upwards.
  double DirX, DirY;
};

TEST(EmfPlayer, TextRunsArePlacedByAlignmentEscapementAndMapping)
{
  // The run is 20 wide, so centring moves its start from 100 to 90 and right alignment to 80. With
  // an em of 20 the ascent is 18 and the descent 7: top alignment puts the baseline at 50 + 18 =
  // 68, bottom alignment at 50 - 7 = 43. Alignment 24 is the baseline, with 6 added for centre and
  // 2 for right.
  const std::vector<TPlTextCase> cases = {
      {"left on the baseline", [](TEmfRecorder& r) { r.SetTextAlign(24); }, 100, 50, 1, 0},
      {"centred", [](TEmfRecorder& r) { r.SetTextAlign(24 | 6); }, 90, 50, 1, 0},
      {"right", [](TEmfRecorder& r) { r.SetTextAlign(24 | 2); }, 80, 50, 1, 0},
      {"top: the ascent below the point", [](TEmfRecorder& r) { r.SetTextAlign(0); }, 100, 68, 1, 0},
      {"bottom: the descent above the point", [](TEmfRecorder& r) { r.SetTextAlign(8); }, 100, 43, 1, 0},
      {"escapement of a quarter turn reads upwards",
       [](TEmfRecorder& r) {
         // Escapement is in tenths of a degree, counterclockwise: 900 is a quarter turn.
         r.SelectObject(r.CreateFont(u"DejaVu Sans", -20, 400, false, false, false, 900));
         r.SetTextAlign(24);
       },
       100, 50, 0, -1},
      {"mirrored window still reads left to right",
       [](TEmfRecorder& r) {
         r.SetMapMode(8);
         r.SetWindowExt(-100, 100);
         r.SetViewportExt(100, 100);
         // The mirrored x axis maps 100 to 200 - 100 = 100, so the origin is unchanged and only
         // the direction is put to the test.
         r.SetViewportOrg(200, 0);
         r.SetTextAlign(24);
       },
       100, 50, 1, 0},
      {"a positive height is the cell: an em of 20 in a cell of 25",
       [](TEmfRecorder& r) {
         // The sink's cell is 1.25 em, so a height of 25 gives an em of 25 / 1.25 = 20 and the
         // ascent is again 18.
         r.SelectObject(r.CreateFont(u"DejaVu Sans", 25));
         r.SetTextAlign(0);
       },
       100, 68, 1, 0},
  };
  for (const TPlTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPlLogSink log = PlPlay([&](TEmfRecorder& r) {
      // Selected before Setup runs, so that a case can replace it with a font of its own.
      r.SelectObject(r.CreateFont(u"DejaVu Sans", -20));
      c.Setup(r);
      // Two advances of 10 make up the width of 20 on which the centred and right cases rest.
      r.TextOut(100, 50, u"ab", {10, 10});
    });
    ASSERT_EQ(log.Runs.size(), 1u);
    const TEmfTextRun& run = log.Runs[0];
    EXPECT_NEAR(run.Origin.X, c.X, 1e-6);
    EXPECT_NEAR(run.Origin.Y, c.Y, 1e-6);
    EXPECT_NEAR(run.Direction.X, c.DirX, 1e-9);
    EXPECT_NEAR(run.Direction.Y, c.DirY, 1e-9);
    // Holds for the mirrored window too: the width stays positive although the x scale is
    // negative.
    EXPECT_NEAR(run.Width, 20, 1e-9);
  }
}

TEST(EmfPlayer, TextUpdatingTheCurrentPositionFollowsOn)
{
  const TPlLogSink log = PlPlay([](TEmfRecorder& r) {
    r.SelectObject(r.CreateFont(u"DejaVu Sans", -20));
    // Flag 1 makes text start at the current position and move it on, so the 0, 0 passed to
    // TextOut below has no effect.
    r.SetTextAlign(24 | 1);
    r.MoveTo(10, 30);
    r.TextOut(0, 0, u"abc");  // 30 wide: half an em a character
    r.TextOut(0, 0, u"d");
  });
  ASSERT_EQ(log.Runs.size(), 2u);
  EXPECT_NEAR(log.Runs[0].Origin.X, 10, 1e-9);
  // The first run starts at 10 and is 30 wide, so the second starts at 40 on the same baseline.
  EXPECT_NEAR(log.Runs[1].Origin.X, 40, 1e-9);
  EXPECT_NEAR(log.Runs[1].Origin.Y, 30, 1e-9);
}

// ---- Text in its font's character set --------------------------------------------------

// An EMR_EXTCREATEFONTINDIRECTW of handle AHandle, an em of 20, in ACharSet.
std::string PlFontRecord(uint32_t AHandle, uint8_t ACharSet, std::u16string_view AFace)
{
  // Builds the record's body only, without the 8 bytes of type and size that begin every EMF
  // record.
  std::string p;
  PlPut32(p, AHandle);
  // Height, width, escapement, orientation and weight; the negative height means an em of 20.
  for (uint32_t v : {uint32_t(-20), 0u, 0u, 0u, 400u}) PlPut32(p, v);
  // The length is given because a string built from the bare literal would end at its first NUL
  // and be empty. The three bytes are italic, underline and strikeout.
  p += std::string("\0\0\0", 3);
  p += char(ACharSet);
  p += std::string(4, '\0');
  std::u16string face(AFace);
  // The face field is fixed at 32 UTF-16 units: a short name is padded with NULs, a longer one
  // cut.
  face.resize(32, u'\0');
  for (char16_t c : face) PlPut16(p, uint16_t(c));
  return p;
}

// An EMR_EXTTEXTOUTA of ABytes at 10, 50, each byte advancing 10.
std::string PlAnsiText(std::string_view ABytes)
{
  std::string p;
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u}) PlPut32(p, v);  // bounds, graphics mode
  PlPut32(p, 0x3F800000);                                 // scales 1.0
  PlPut32(p, 0x3F800000);
  PlPut32(p, 10);
  PlPut32(p, 50);
  PlPut32(p, uint32_t(ABytes.size()));
  // Offsets count from the start of the record, including its 8 bytes of type and size: 8 + 68
  // bytes of fixed fields make 76. The advances start at the next multiple of 4 after the text, so
  // one byte of text puts them at 80 and four bytes do as well.
  const uint32_t offString = 76, offDx = uint32_t(offString + ((ABytes.size() + 3) & ~size_t(3)));
  PlPut32(p, offString);
  PlPut32(p, 0);  // options
  for (int i = 0; i < 4; ++i) PlPut32(p, 0);
  PlPut32(p, offDx);
  p += ABytes;
  // The body lacks the 8 leading bytes, hence the subtraction. For one byte of text it grows from
  // 69 to 72.
  p.resize(offDx - 8, '\0');
  // One advance for each byte, not each character, so a two-byte character is expected to add up
  // two of them to 20.
  for (size_t i = 0; i < ABytes.size(); ++i) PlPut32(p, 10);
  return p;
}

// A WMF without placeable header: a font of ACharSet and face, selected,
// then ABytes put out by TEXTOUT.
std::string PlWmfText(uint8_t ACharSet, const std::string& AFace, std::string_view ABytes)
{
  std::string recs;
  // A WMF record gives its size in 16-bit words, counting its own 3 words of size and function.
  // AParams must therefore have an even length: two parameter words make a size of 5.
  auto record = [&](uint16_t AFunction, const std::string& AParams) {
    PlPut32(recs, uint32_t(3 + AParams.size() / 2));
    PlPut16(recs, AFunction);
    recs += AParams;
  };
  auto words = [](std::initializer_list<int16_t> AWords) {
    std::string p;
    for (int16_t w : AWords) PlPut16(p, uint16_t(w));
    return p;
  };
  record(0x020B, words({0, 0}));      // window origin
  // WMF stores these parameters with y before x, so the window is 400 wide and 200 high. The text
  // position 50, 10 below is likewise x 10, y 50.
  record(0x020C, words({200, 400}));  // window extent
  std::string font = words({-20, 0, 0, 0, 400});
  font += std::string("\0\0\0", 3);
  font += char(ACharSet);
  font += std::string(4, '\0');
  // The face name is 8-bit here, so it too has to be decoded by the character set: the GB2312 case
  // passes its name as bytes and expects two Chinese characters.
  std::string face = AFace;
  face.resize(32, '\0');
  record(0x02FB, font + face);
  // Objects take the lowest free slot, so the only font is number 0.
  record(0x012D, words({0}));  // select it
  std::string text = words({int16_t(ABytes.size())});
  text += ABytes;
  // Padding keeps the coordinates on a word boundary. The count in front still gives the unpadded
  // length.
  if (text.size() % 2) text += '\0';
  record(0x0521, text + words({50, 10}));
  record(0x0000, "");
  std::string wmf;
  PlPut16(wmf, 1);
  PlPut16(wmf, 9);
  PlPut16(wmf, 0x0300);
  // The file size is in words and includes the 18 bytes of this header.
  PlPut32(wmf, uint32_t((18 + recs.size()) / 2));
  PlPut16(wmf, 1);  // objects
  // The largest record size in words. 64 is ample: the font record takes 3 + 25 = 28.
  PlPut32(wmf, 64);
  PlPut16(wmf, 0);
  return wmf + recs;
}

// 8-bit text decodes in the code page of its font's character set, a
// symbol font's codes become the characters they show, in PDF and PNG
// alike (both take the runs of this player).
TEST(EmfPlayer, TextTakesItsFontsCharacterSet)
{
  struct TCase {
    const char* Name;
    std::string Metafile;
    std::u16string Text;
    std::u16string Face;
    // Left empty where the advances are not checked, as in the WMF cases, which record none.
    std::vector<double> Advances;
  };
  auto emf = [](uint8_t ACharSet, std::u16string_view AFace, std::string_view ABytes) {
    TEmfRecorder r(400, 400);
    const uint32_t h = r.CreateFont(u"Arial", -20);
    // A second create record for the same handle, made by hand to choose the character set. It
    // must come before the selection, so that the text uses this font and not the Arial made
    // above.
    r.Record(EMR_EXTCREATEFONTINDIRECTW, PlFontRecord(h, ACharSet, AFace));
    r.SelectObject(h);
    r.Record(EMR_EXTTEXTOUTA, PlAnsiText(ABytes));
    return r.Finish();
  };
  auto emfW = [](std::u16string_view AFace, std::u16string_view AText) {
    TEmfRecorder r(400, 400);
    r.SelectObject(r.CreateFont(AFace, -20));
    // One advance of 10 for each UTF-16 unit.
    r.TextOut(10, 50, AText, std::vector<int32_t>(AText.size(), 10));
    return r.Finish();
  };
  // The same byte changes meaning with the character set: 0xE5 is a letter in ANSI but a summation
  // sign in Symbol. Four GB2312 bytes become two characters of 20 each, while the Shift-JIS text
  // mixes a double byte of 20 with a single one of 10. Symbol and Wingdings text becomes ordinary
  // Unicode, so its face must change to one that has those characters; the private area codes
  // U+F061 and U+F0E5 are read by their low byte.
  const std::vector<TCase> cases = {
      {"EMF, GB2312 bytes", emf(134, u"SimSun", "\xC6\xE4\xD6\xD0"), u"\u5176\u4E2D", u"SimSun", {20, 20}},
      {"EMF, Shift-JIS bytes and one byte", emf(128, u"MS Gothic", "\x83\x56x"), u"\u30B7x", u"MS Gothic", {20, 10}},
      {"EMF, Windows-1251 bytes", emf(204, u"Arial", "\xC6"), u"\u0416", u"Arial", {10}},
      {"EMF, ANSI bytes", emf(0, u"Arial", "\xE5"), u"\u00E5", u"Arial", {10}},
      {"EMF, Symbol bytes", emf(2, u"Symbol", "S\xE5"), u"\u03A3\u2211", u"DejaVu Sans", {10, 10}},
      {"EMF, Symbol in the private area", emfW(u"Symbol", u"\uF061\uF0E5"), u"\u03B1\u2211", u"DejaVu Sans", {10, 10}},
      {"EMF, Wingdings", emfW(u"Wingdings", u"\u00FC"), u"\u2714", u"DejaVu Sans", {10}},
      {"EMF, Unicode text stays", emfW(u"Arial", u"\u00E5"), u"\u00E5", u"Arial", {10}},
      {"WMF, GB2312 bytes", PlWmfText(134, "\xCB\xCE\xCC\xE5", "\xC6\xE4\xD6\xD0"), u"\u5176\u4E2D",
       u"\u5B8B\u4F53", {}},
      {"WMF, Symbol bytes", PlWmfText(2, "Symbol", "\xE5"), u"\u2211", u"DejaVu Sans", {}},
      {"WMF, ANSI bytes", PlWmfText(0, "Arial", "\xE9"), u"\u00E9", u"Arial", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TEmfReader mf(c.Metafile);
    std::vector<std::u16string> faces;
    // The base class stores the run without its font, so the face name is copied out while the
    // call still has it.
    struct TFaceSink : TPlLogSink {
      std::vector<std::u16string>* Faces = nullptr;
      void DrawText(const TEmfTextRun& ARun) override
      {
        Faces->push_back(ARun.Font ? ARun.Font->FaceName : u"");
        TPlLogSink::DrawText(ARun);
      }
    } log;
    log.Faces = &faces;
    TEmfPlayer(log, mf, TEmfAffine()).Play();
    // Must hold before the first run and the first face are read below.
    ASSERT_EQ(log.Runs.size(), 1u);
    EXPECT_EQ(log.Runs[0].Text, c.Text);
    EXPECT_EQ(faces[0], c.Face);
    if (!c.Advances.empty()) EXPECT_EQ(log.Runs[0].Advances, c.Advances);
  }
}

// ---- Raster results -----------------------------------------------------------------------

// A 100 x 100 picture drawn at 10, 10 of a white 120 x 120 surface.
struct TPlRasterCase {
  const char* Name;
  std::function<void(TEmfRecorder&)> Draw;
  std::vector<std::pair<std::pair<int, int>, uint32_t>> Expect;  // picture pixel -> COLORREF
  // 0 asks for the exact colour; gradients and blends leave room for rounding.
  int Tolerance;                                                 // per channel
};

uint32_t PlChannelDistance(uint32_t A, uint32_t B)
{
  uint32_t d = 0;
  // The largest difference of the three channels, taken as signed numbers so that it cannot wrap.
  // 0x7F0080 against 0x800080 gives 1.
  for (int s = 0; s < 24; s += 8) d = std::max(d, uint32_t(std::abs(int((A >> s) & 255) - int((B >> s) & 255))));
  return d;
}

// Records of types the recorder has no call for.
std::string PlGlyphText(int32_t AX, int32_t AY, const std::vector<uint16_t>& AGlyphs)
{
  // Again the body without type and size, so the text offset of 76 points just behind the 68 bytes
  // written before the glyphs.
  std::string p;
  for (int i = 0; i < 4; ++i) PlPut32(p, 0);  // bounds
  PlPut32(p, 1);                              // graphics mode
  PlPut32(p, 0);
  PlPut32(p, 0);  // scales
  PlPut32(p, uint32_t(AX));
  PlPut32(p, uint32_t(AY));
  PlPut32(p, uint32_t(AGlyphs.size()));
  PlPut32(p, 76);    // the indexes follow the fixed part
  // With this flag the 16-bit values are glyph numbers of the selected font, not characters.
  PlPut32(p, 0x10);  // glyph indexes
  for (int i = 0; i < 4; ++i) PlPut32(p, 0);
  PlPut32(p, 0);  // no advances
  for (uint16_t g : AGlyphs) PlPut16(p, g);
  return p;
}

TEST(EmfPlayer, RasterDeviceDrawsClipsHatchesGradientsAndBlends)
{
  const uint32_t red = 0x0000FF, blue = 0xFF0000, white = 0xFFFFFF;
  // The gradients allow 8 per channel because pixels are sampled near the ends, not on them: at x
  // 98 of 100 about 4 of 255 of the red is left. In the last case the source is premultiplied:
  // alpha 0x40 leaves 0xBF of the white, and red adds its own 0x40 to reach 0xFF, giving 0xBFBFFF.
  const std::vector<TPlRasterCase> cases = {
      {"excluded rectangle is a hole",
       [&](TEmfRecorder& r) {
         std::string p;
         for (int32_t v : {40, 40, 60, 60}) PlPut32(p, uint32_t(v));
         // Recorded before the rectangle, since a clip affects only later drawing.
         r.Record(EMR_EXCLUDECLIPRECT, p);
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, red));
         r.Rectangle({0, 0, 100, 100});
       },
       {{{50, 50}, white}, {{20, 20}, red}, {{80, 50}, red}},
       0},
      {"path clip of an ellipse",
       [&](TEmfRecorder& r) {
         // Inside the path bracket the ellipse is collected and not painted; its outline then
         // serves as the clip.
         r.BeginPath();
         r.Ellipse({0, 0, 100, 100});
         r.EndPath();
         std::string p;
         PlPut32(p, 5);  // copy
         r.Record(EMR_SELECTCLIPPATH, p);
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, blue));
         r.Rectangle({0, 0, 100, 100});
       },
       {{{50, 50}, blue}, {{5, 5}, white}, {{95, 95}, white}},
       0},
      {"region of device rectangles replaces the clip",
       [&](TEmfRecorder& r) {
         // This clip must vanish when the region is copied in. If the two were combined by union,
         // pixel 5, 5 would be red; by intersection, nothing would be drawn.
         r.IntersectClipRect({0, 0, 10, 10});
         std::string p;
         // 48 bytes are the region header of 32 and one rectangle of 16.
         PlPut32(p, 48);  // region data: header and one rectangle
         PlPut32(p, 5);   // copy
         for (uint32_t v : {32u, 1u, 1u, 16u}) PlPut32(p, v);
         // The same four numbers go out twice: first as the bounds that close the header, then as
         // the region's one rectangle.
         for (int k = 0; k < 2; ++k)
           for (int32_t v : {50, 0, 100, 100}) PlPut32(p, uint32_t(v));
         r.Record(EMR_EXTSELECTCLIPRGN, p);
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, red));
         r.Rectangle({0, 0, 100, 100});
       },
       {{{75, 50}, red}, {{25, 50}, white}, {{5, 5}, white}},
       0},
      {"cross hatch over an opaque background",
       [&](TEmfRecorder& r) {
         // The gaps of a hatch show the background colour, as the default background mode is
         // opaque.
         r.SetBkColor(blue);
         r.SelectObject(EMF_NULL_PEN);
         // Style 2 is a hatched brush and hatch 4 the upright cross. Lines are expected at 8 in
         // both directions, so 8, 4 and 4, 8 lie on a line and 4, 4 lies between them.
         r.SelectObject(r.CreateBrush(2, red, 4));
         r.Rectangle({0, 0, 100, 100});
       },
       {{{4, 4}, blue}, {{8, 4}, red}, {{4, 8}, red}},
       0},
      {"horizontal gradient",
       [&](TEmfRecorder& r) { r.GradientFill({0, 0, 100, 100}, red, blue, false); },
       {{{1, 50}, red}, {{98, 50}, blue}, {{50, 10}, 0x800080}},
       8},
      {"vertical gradient",
       [&](TEmfRecorder& r) { r.GradientFill({0, 0, 100, 100}, red, blue, true); },
       {{{50, 1}, red}, {{50, 98}, blue}, {{10, 50}, 0x800080}},
       8},
      {"constant alpha of one half over blue",
       [&](TEmfRecorder& r) {
         r.SelectObject(EMF_NULL_PEN);
         r.SelectObject(r.CreateBrush(0, blue));
         r.Rectangle({0, 0, 100, 100});
         // One opaque red pixel is stretched over the blue. 128 of 255 gives red 0x80 and leaves
         // blue 0x7F, which as a COLORREF is 0x7F0080.
         r.AlphaBlend({0, 0, 100, 100}, 1, 1, {0xFFFF0000u}, 128, false);
       },
       {{{50, 50}, 0x7F0080}},
       3},
      {"per-pixel alpha of one quarter over white",
       [&](TEmfRecorder& r) { r.AlphaBlend({0, 0, 100, 100}, 1, 1, {0x40400000u}, 255, true); },
       {{{50, 50}, 0xBFBFFF}},
       3},
  };
  for (const TPlRasterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfRecorder rec(100, 100);
    c.Draw(rec);
    const TEmfReader mf(rec.Finish());
    TQELLinuxDC dc(120, 120, 96, 96);
    dc.FillRect({0, 0, 120, 120}, white);
    // Set on the caller's context before the replay, so that the exact cases compare whole pixels
    // and not blended edges.
    cairo_set_antialias(dc.GetCairo(), CAIRO_ANTIALIAS_NONE);
    EmfPlayCairo(dc.GetCairo(), mf, 10, 10, 100, 100);
    for (const auto& [at, colour] : c.Expect) {
      const uint32_t got = dc.GetPixel(at.first + 10, at.second + 10);
      EXPECT_LE(PlChannelDistance(got, colour), uint32_t(c.Tolerance))
          << at.first << "," << at.second << ": " << std::hex << got << " for " << colour;
    }
  }
}

TEST(EmfPlayer, GlyphIndexTextDrawsOnTheRasterDevice)
{
  TEmfRecorder rec(100, 100);
  rec.SelectObject(rec.CreateFont(u"DejaVu Sans", -40));
  rec.SetTextColor(0x0000FF);
  rec.SetBkMode(1);
  // The point at y 60 is on the baseline, which leaves room above it for an em of 40.
  rec.SetTextAlign(24);
  rec.Record(EMR_EXTTEXTOUTW, PlGlyphText(10, 60, {48, 49, 50}));
  const TEmfReader mf(rec.Finish());
  TQELLinuxDC dc(120, 120, 96, 96);
  dc.FillRect({0, 0, 120, 120}, 0xFFFFFF);
  EmfPlayCairo(dc.GetCairo(), mf, 10, 10, 100, 100);
  // Which shapes these glyph numbers show depends on the font, so the test counts pixels close to
  // the text colour. White is 255 away from red and does not count.
  int ink = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) ink += PlChannelDistance(dc.GetPixel(x, y), 0x0000FF) < 60;
  EXPECT_GT(ink, 40) << "no glyphs drawn";
}

// ---- Damaged records -----------------------------------------------------------------------

struct TPlBadCase {
  const char* Name;
  std::function<void(TEmfRecorder&)> Draw;
  // A part of the expected message; other text may stand round it.
  const char* Message;
};

TEST(EmfPlayer, DamagedRecordsEndTheReplayOnEveryDevice)
{
  const std::vector<TPlBadCase> cases = {
      {"restore without a saved state", [](TEmfRecorder& r) { r.RestoreDC(-1); }, "restore without a saved state"},
      {"restore to level 0", [](TEmfRecorder& r) { r.SaveDC(); r.RestoreDC(0); }, "restore without a saved state"},
      {"65 clipping paths",
       [](TEmfRecorder& r) {
         // One more than the limit of 64, each with a different left edge.
         for (int i = 0; i < 65; ++i) r.IntersectClipRect({i, 0, 100, 100});
       },
       "more than 64 clipping paths"},
      {"a path of more than 2^20 points",
       [](TEmfRecorder& r) {
         r.BeginPath();
         // The polyline alone brings 1048576 points, so the line after it goes past the limit.
         // Both must be inside the path bracket to add up.
         r.Polyline(std::vector<TEmfPointL>(size_t(1) << 20, TEmfPointL{1, 1}));
         r.LineTo(5, 5);
         r.EndPath();
       },
       "a path of more than 1048576 points"},
      {"gradient vertex beyond the vertices",
       [](TEmfRecorder& r) {
         // A valid gradient is recorded separately, so that its body can be damaged in one place
         // and recorded again.
         TEmfRecorder g(10, 10);
         g.GradientFill({0, 0, 10, 10}, 0, 0, false);
         const std::string e = g.Finish();
         uint32_t header;  // the gradient record follows the header record
         // The size of the header record is at its byte 4, and the gradient record starts where
         // the header ends.
         std::memcpy(&header, e.data() + 4, 4);
         // Skips the gradient's type and size. The 68 bytes are 28 of bounds, counts and mode, two
         // vertices of 16 each, and two indexes of 4, so the second index is at byte 64.
         std::string p = e.substr(header + 8, 68);
         p[64] = 7;  // its second vertex index
         r.Record(EMR_GRADIENTFILL, p);
       },
       "gradient vertex 7 beyond 2"},
      {"region rectangles beyond the region",
       [](TEmfRecorder& r) {
         std::string p;
         PlPut32(p, 48);
         PlPut32(p, 5);
         // Claims 100000 rectangles where the 48 bytes have room for one.
         for (uint32_t v : {32u, 1u, 100000u, 16u}) PlPut32(p, v);
         for (int k = 0; k < 8; ++k) PlPut32(p, 0);
         r.Record(EMR_EXTSELECTCLIPRGN, p);
       },
       "region rectangles exceed the region data"},
  };
  for (const TPlBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfRecorder rec(100, 100);
    c.Draw(rec);
    // Read outside the try block: these files must open normally, and only the replay may fail.
    const TEmfReader mf(rec.Finish());
    // Stays empty if nothing is thrown, so the search below fails in that case too.
    std::string message;
    try {
      TPlLogSink sink;
      TEmfPlayer(sink, mf, TEmfAffine()).Play();
    } catch (const EEmfError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.Message), std::string::npos) << "message: " << message;
    // The same metafile on the raster device must throw as well, and must leave the cairo context
    // without an error status.
    TQELLinuxDC dc(50, 50, 96, 96);
    EXPECT_THROW(EmfPlayCairo(dc.GetCairo(), mf, 0, 0, 50, 50), EEmfError);
    EXPECT_EQ(cairo_status(dc.GetCairo()), CAIRO_STATUS_SUCCESS);
  }
}

}  // namespace
