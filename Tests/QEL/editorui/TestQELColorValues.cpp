// Colour values of the pickers: conversion to display colours (theme tints
// by integer HSL steps, judged against LibreOffice), equality, and the
// layout of the swatch sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "TestSupport.h"

namespace {

namespace cp = QELColorPickerVcl;

// Sets only the type, the theme number and the tint. ARGB keeps its constructed value, so what the
// tests compare comes from the conversion and not from a colour put in here.
cp::TXc12Color ColTheme(cp::TXc12ClrSchemeColor ATheme, double ATint)
{
  cp::TXc12Color c;
  c.ColorType = cp::exctTheme;
  c.SetTheme(ATheme);
  c.Tint = ATint;
  return c;
}

// The cast lets a test pass numbers that name no palette entry, such as 66 or 255, as well as real
// ones.
cp::TXc12Color ColIndexed(int AIndex)
{
  cp::TXc12Color c;
  c.ColorType = cp::exctIndexed;
  c.SetIndexed(cp::TXc12IndexColor(AIndex));
  return c;
}

// The tints of the theme swatches below the top row, [column][row], as the
// pickers are promised to show them.
const double kColPromisedTints[10][5] = {
    {-0.05, -0.15, -0.25, -0.35, -0.5}, {0.5, 0.35, 0.25, 0.15, 0.05}, {-0.1, -0.25, -0.5, -0.75, -0.9},
    {0.8, 0.6, 0.4, -0.25, -0.5},       {0.8, 0.6, 0.4, -0.25, -0.5},  {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},       {0.8, 0.6, 0.4, -0.25, -0.5},  {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5}};

}  // namespace

// Each case is converted with a default that its expected colour can be told apart from: 7 comes
// back only where the conversion falls back on the default, so an expected 0 shows a real result.
TEST(QELColorValues, ConversionExamples)
{
  struct TCase {
    const char* What;
    cp::TXc12Color Color;
    uint32_t Default;
    uint32_t Expected;
  };
  cp::TXc12Color rgbTop;
  rgbTop.ColorType = cp::exctRgb;
  // The top byte is set on purpose: the stored value keeps 32 bits, while the display colour must
  // come out as 123456.
  rgbTop.SetOrigRGB(0xFF123456);
  cp::TXc12Color unassigned;
  unassigned.ColorType = cp::exctUnassigned;
  // The tint moves the lightness only: towards 255 when positive, towards 0 when negative. Accent
  // 1 at -0.5 goes from lightness 132 to 66, which is the middle of 20 and 64 hex in 203764. In
  // this scheme cscDk1 gives white and cscLt1 black, so -0.05 on cscDk1 takes 255 to 242 (F2), and
  // 0.5 on cscLt1 takes 0 to 128 (80). Automatic and out-of-table colours return the default;
  // unassigned returns 0 instead.
  const TCase cases[] = {
      // Worked through the integer steps: 4472C4 has hue 15, lightness 132
      // and saturation 132 on the byte scales; a tint of 0.8 lifts the
      // lightness to 230, giving m2 = 244, m1 = 216: bytes D8 E1 F4.
      {"accent 1 plain", ColTheme(cp::cscAccent1, 0), 7, 0x4472C4},
      {"accent 1 lighter 80%", ColTheme(cp::cscAccent1, 0.8), 7, 0xD8E1F4},
      {"accent 1 darker 50%", ColTheme(cp::cscAccent1, -0.5), 7, 0x203764},
      {"accent 2 lighter 60%", ColTheme(cp::cscAccent2, 0.6), 7, 0xF9CAAB},
      {"grey scale stays grey", ColTheme(cp::cscDk1, -0.05), 7, 0xF2F2F2},
      {"black lighter 50%", ColTheme(cp::cscLt1, 0.5), 7, 0x808080},
      {"index 1 of the run-time palette is 0", ColIndexed(1), 7, 0},
      {"index 10 in canvas order", ColIndexed(10), 7, 0x0000FF},
      {"index 23 (grey 50%)", ColIndexed(23), 7, 0x808080},
      {"index 66 names no entry", ColIndexed(66), 7, 7},
      {"index 255 names no entry", ColIndexed(255), 7, 7},
      {"automatic", cp::Xc12AutomaticColor(), 0x123, 0x123},
      {"RGB loses its top byte", rgbTop, 7, 0x123456},
      {"unassigned", unassigned, 7, 0},
      {"scheme colour past the table", ColTheme(cp::TXc12ClrSchemeColor(40), 0.3), 9, 9},
  };
  // The reference and the pointer overload must agree on each case.
  for (const TCase& c : cases) {
    EXPECT_EQ(cp::Xc12ColorToRGB(c.Color, c.Default), c.Expected) << c.What;
    EXPECT_EQ(cp::Xc12ColorToRGB(&c.Color, c.Default), c.Expected) << c.What << " (pointer)";
  }
  // The typed null picks the pointer overload. With no colour to read, the result is the caller's
  // default.
  EXPECT_EQ(cp::Xc12ColorToRGB(static_cast<const cp::TXc12Color*>(nullptr), 5u), 5u);
}

TEST(QELColorValues, TintsOutsideTheRangeStayBytes)
{
  // Hostile tints (from a document or a caller) never leave 0..255 per
  // byte and never reach an undefined conversion.
  for (double t : {1.0, -1.0, 7.5, -1e300, 1e300, std::nan("")}) {
    // The display colour uses the low 24 bits. A red byte above 255 would carry into bits 24 to
    // 31, which this mask catches.
    uint32_t c = cp::Xc12ColorToRGB(ColTheme(cp::cscAccent4, t), 0);
    EXPECT_EQ(c & 0xFF000000u, 0u) << t;
  }
  // Full tint: lightness 255; the integer steps leave a saturated colour
  // a step below white in one byte.
  const uint32_t white = cp::Xc12ColorToRGB(ColTheme(cp::cscAccent4, 1.0), 0);
  // The shifts 0, 8 and 16 take out the blue, green and red byte, and each may be FE or FF.
  for (int shift : {0, 8, 16}) EXPECT_GE((white >> shift) & 0xFF, 0xFEu) << shift;
  // A tint of -1 takes the lightness to 0, and that is black whatever the hue and saturation.
  EXPECT_EQ(cp::Xc12ColorToRGB(ColTheme(cp::cscAccent4, -1.0), 0), 0u);
  // A tint that is not a number counts as no tint: the plain accent 4 comes back.
  EXPECT_EQ(cp::Xc12ColorToRGB(ColTheme(cp::cscAccent4, std::nan("")), 0), 0xFFC000u);
}

// Checks what a colour made from RGB holds, and how the fixed palettes relate to the run-time ones
// that the conversion of indexed colours reads.
TEST(QELColorValues, RGBColorAndTables)
{
  cp::TXc12Color c = cp::RGBColorToXc12(0x00A1B2C3);
  EXPECT_EQ(c.ColorType, cp::exctRgb);
  // The value is held twice, in the shared slot as the original colour and in ARGB as the display
  // colour. The tint stays 0.
  EXPECT_EQ(c.OrigRGB(), 0x00A1B2C3u);
  EXPECT_EQ(c.ARGB, 0x00A1B2C3u);
  EXPECT_EQ(c.Tint, 0.0);
  EXPECT_EQ(sizeof(cp::TXc12Color), 24u);
  // One storage slot: writing one member overwrites the others.
  c.SetTheme(cp::cscAccent3);
  // After SetTheme the slot holds the theme number, so reading it as RGB gives that number and not
  // A1B2C3. ColorType is what tells which reading is meant, and it has to be set along with the
  // slot.
  EXPECT_EQ(c.OrigRGB(), uint32_t(cp::cscAccent3));

  // The same red in both byte orders: the RGB table has red in the high byte, the other has red in
  // the low byte, as the canvas wants it.
  EXPECT_EQ(cp::TXc12DefaultIndexColorPaletteRGB[10], 0xFF0000u);
  EXPECT_EQ(cp::TXc12DefaultIndexColorPalette[10], 0x0000FFu);
  EXPECT_EQ(cp::TXc12DefaultIndexColorPalette[64], 0x0F000000u);
  EXPECT_EQ(cp::TXc12DefaultIndexColorPalette[65], 0x0F000000u);
  // The run-time tables hold 0 for the entries 0 to 8 and copy the default tables from 9 on. This
  // is why index 1 converts to 0 and index 10 to 0000FF in the conversion examples.
  for (int i = 0; i < 66; ++i) {
    EXPECT_EQ(cp::Xc12IndexColorPalette[size_t(i)], i < 9 ? 0 : cp::TXc12DefaultIndexColorPalette[size_t(i)]) << i;
    EXPECT_EQ(cp::Xc12IndexColorPaletteRGB[size_t(i)], i < 9 ? 0 : cp::TXc12DefaultIndexColorPaletteRGB[size_t(i)])
        << i;
  }
  // Exact comparison of doubles is right here, because both tables are expected to hold the same
  // decimal constants and not computed values.
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cp::Xc12ThemeTints[size_t(j)][size_t(i)], kColPromisedTints[j][i]);
}

// Equality depends on the type first and then on the part that type uses. It is not reflexive: an
// unassigned colour does not even equal itself, so callers cannot use it to find two unassigned
// colours alike.
TEST(QELColorValues, Equality)
{
  struct TCase {
    const char* What;
    cp::TXc12Color A, B;
    bool Equal;
  };
  cp::TXc12Color unassigned;
  unassigned.ColorType = cp::exctUnassigned;
  cp::TXc12Color autoOther = cp::Xc12AutomaticColor();
  // Made to differ from the automatic colour in both the slot and ARGB, to show that neither
  // counts once both types are automatic.
  autoOther.SetAuto(false);
  autoOther.ARGB = 0x123456;
  // Tints are compared with a tolerance: a difference of 0.00005 passes and 0.0002 does not. RGB
  // values 10 and 01000010 hex display alike, since the conversion drops the top byte, yet they
  // are unequal. RGB 0 and index 0 hold the same number in the slot, so only their types keep them
  // apart.
  const TCase cases[] = {
      {"tints 0.5 and 0.50005", ColTheme(cp::cscAccent1, 0.5), ColTheme(cp::cscAccent1, 0.50005), true},
      {"tints 0.5 and 0.5002", ColTheme(cp::cscAccent1, 0.5), ColTheme(cp::cscAccent1, 0.5002), false},
      {"other scheme colour", ColTheme(cp::cscAccent1, 0.5), ColTheme(cp::cscAccent2, 0.5), false},
      {"automatic always", cp::Xc12AutomaticColor(), autoOther, true},
      {"same index", ColIndexed(12), ColIndexed(12), true},
      {"other index", ColIndexed(12), ColIndexed(13), false},
      {"same RGB", cp::RGBColorToXc12(0x10), cp::RGBColorToXc12(0x10), true},
      {"RGB all 32 bits", cp::RGBColorToXc12(0x10), cp::RGBColorToXc12(0x01000010), false},
      {"types differ", cp::RGBColorToXc12(0), ColIndexed(0), false},
      {"unassigned never", unassigned, unassigned, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(cp::Xc12ColorsEqual(c.A, c.B), c.Equal) << c.What;
}

// Cells are 14 pixels wide and high with a gap of 4, and half a gap, 2, runs round each grid. Ten
// columns therefore take 2 + 9 * 18 + 14 + 2 = 180, and the eight columns of the classic set 2 + 7
// * 18 + 14 + 2 = 144.
TEST(QELColorValues, SwatchSetGeometry)
{
  cp::TEx2007ThemeSwatches full(false), compact(true);
  cp::TEx2007StandardSwatches standard;
  cp::TEx97Swatches classic;
  struct TCase {
    const char* What;
    cp::TSwatchContainer* Set;
    int W, H;
  };
  for (const TCase& c : {TCase{"theme", &full, 180, 115}, TCase{"compact theme", &compact, 180, 99},
                         TCase{"standard", &standard, 180, 18}, TCase{"classic", &classic, 144, 126}}) {
    EXPECT_EQ(c.Set->GetX1(), 0) << c.What;
    EXPECT_EQ(c.Set->GetY1(), 0) << c.What;
    EXPECT_EQ(c.Set->GetX2(), c.W) << c.What;
    EXPECT_EQ(c.Set->GetY2(), c.H) << c.What;
  }
  // Top edges of the lower theme grid's rows. The step is 18 with gaps and 14 when compact, where
  // rows touch. The last row ends the set: 99 + 14 + 2 = 115, or 83 + 14 + 2 = 99.
  const int fullY[5] = {27, 45, 63, 81, 99}, compactY[5] = {27, 41, 55, 69, 83};
  for (int i = 0; i < 5; ++i) {
    // GetSwatches takes the column first and then the row.
    EXPECT_EQ(full.GetGrid(1)->GetSwatches(3, i)->Y, fullY[i]);
    EXPECT_EQ(compact.GetGrid(1)->GetSwatches(3, i)->Y, compactY[i]);
  }
  EXPECT_EQ(full.GetGrid(1)->GetY2(), 115);
  EXPECT_EQ(compact.GetGrid(1)->GetY2(), 99);
  // The last column starts at 2 + 9 * 18 = 164.
  EXPECT_EQ(full.GetGrid(0)->GetSwatches(9, 0)->X, 164);

  // Colours of the sets: the top theme row in column order, tinted cells
  // below, standard colours as RGB, the classic palette by index 8-63.
  const uint32_t topRow[10] = {0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4,
                               0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47};
  // Grid 0 holds the plain scheme colours and grid 1 their tints. A column must keep one theme
  // number through both grids, or the tinted cells would not belong to the colour above them.
  for (int j = 0; j < 10; ++j) {
    const cp::TColorSwatch* s = full.GetGrid(0)->GetSwatches(j, 0);
    EXPECT_EQ(s->Color.ColorType, cp::exctTheme);
    EXPECT_EQ(s->Color.ARGB, topRow[j]) << j;
    EXPECT_EQ(s->Color.Tint, 0.0);
    for (int i = 0; i < 5; ++i) {
      const cp::TColorSwatch* t = full.GetGrid(1)->GetSwatches(j, i);
      EXPECT_EQ(t->Color.Theme(), s->Color.Theme());
      EXPECT_EQ(t->Color.Tint, kColPromisedTints[j][i]);
      // A swatch carries its display colour ready in ARGB. It must stay what the conversion gives
      // for the same theme and tint.
      EXPECT_EQ(t->Color.ARGB, cp::Xc12ColorToRGB(t->Color, 0));
    }
  }
  EXPECT_EQ(full.GetGrid(1)->GetSwatches(4, 0)->Color.ARGB, 0xD8E1F4u);
  EXPECT_EQ(standard.GetGrid(0)->GetSwatches(1, 0)->Color.OrigRGB(), 0xFF0000u);
  EXPECT_EQ(standard.GetGrid(0)->GetSwatches(9, 0)->Color.ARGB, 0x7030A0u);
  // The classic cells run row by row from index 8, so column 7 of row 6 is 8 + 6 * 8 + 7 = 63.
  const cp::TColorSwatch* last = classic.GetGrid(0)->GetSwatches(7, 6);
  EXPECT_EQ(last->Color.Indexed(), 63);
  EXPECT_EQ(last->Color.ARGB, 0x333333u);
  // Index 10 again, but ARGB in a swatch is in RGB order, whereas Xc12ColorToRGB gives 0000FF for
  // the same index.
  EXPECT_EQ(classic.GetGrid(0)->GetSwatches(2, 0)->Color.ARGB, 0xFF0000u);
  // A column or row outside the grid gives null. Column 8 must not run on into the first cell of
  // row 1.
  EXPECT_EQ(classic.GetGrid(0)->GetSwatches(8, 0), nullptr);
  EXPECT_EQ(classic.GetGrid(0)->GetSwatches(0, -1), nullptr);
}

// Once the cells exist, each setter must place them again by itself: InitSwatches is called only
// once here.
TEST(QELColorValues, GridSettersLayOutAgainWithinLimits)
{
  cp::TColorSwatches g(3, 2);
  g.InitSwatches();
  EXPECT_EQ(g.GetX2(), 2 + 2 * 18 + 14 + 2);
  // Without spacing the step falls from 18 to 14 and the right edge from 54 to 46. The margin of 2
  // on either side stays.
  g.SetSwatchXSpacing(0);
  EXPECT_EQ(g.GetX2(), 2 + 2 * 14 + 14 + 2);
  // Moving the grid moves its cells: the first one starts at 10 plus the margin of 2.
  g.SetX1(10);
  EXPECT_EQ(g.GetSwatches(0, 0)->X, 12);
  // Huge sizes are capped, never allocated.
  g.SetCols(1 << 30);
  g.SetRows(1 << 30);
  // The product is taken in 64 bits, so the check itself cannot overflow if a limit should fail to
  // hold.
  EXPECT_LE(int64_t(g.GetCols()) * g.GetRows(), 4096);
  // A negative count becomes 0. The grid is then empty, and even cell 0, 0 is null.
  g.SetCols(-5);
  EXPECT_EQ(g.GetCols(), 0);
  EXPECT_EQ(g.GetSwatches(0, 0), nullptr);
}

// Every theme tint of the pickers against LibreOffice's reading of the
// same colours in a spreadsheet: the picker's column order is the
// spreadsheet's theme index order.
TEST(QELColorValues, AllThemeTintsMatchLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-calc-nogui"));
  const std::string dir = qeltest::TempDir();
  const std::string script = dir + "/make.py", xlsx = dir + "/tints.xlsx";
  // The script writes a small workbook by hand: 5 rows of 10 cells, each with a fill and a style
  // of its own that names theme index c and the tint of column c, row r. Two standard fills come
  // first, so the tinted ones are numbered from 2. The scheme colours in it must match those of
  // the pickers, or the comparison would judge two different themes.
  qeltest::WriteFile(script, R"PY(
import sys, zipfile
out = sys.argv[1]
tints = [[float(v) for v in col.split(',')] for col in sys.argv[2].split(';')]
scheme = dict(dk1='000000', lt1='FFFFFF', dk2='44546A', lt2='E7E6E6', accent1='4472C4', accent2='ED7D31',
              accent3='A5A5A5', accent4='FFC000', accent5='5B9BD5', accent6='70AD47', hlink='0563C1',
              folHlink='954F72')
names = ['dk1', 'lt1', 'dk2', 'lt2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6', 'hlink',
         'folHlink']
solid = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
theme = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
  '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T"><a:themeElements>'
  '<a:clrScheme name="T">' + ''.join('<a:%s><a:srgbClr val="%s"/></a:%s>' % (n, scheme[n], n) for n in names) +
  '</a:clrScheme><a:fontScheme name="T">'
  '<a:majorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>'
  '<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>'
  '<a:fmtScheme name="T"><a:fillStyleLst>' + solid * 3 + '</a:fillStyleLst><a:lnStyleLst>' +
  ('<a:ln w="6350">' + solid + '</a:ln>') * 3 + '</a:lnStyleLst><a:effectStyleLst>' +
  '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3 + '</a:effectStyleLst><a:bgFillStyleLst>' + solid * 3 +
  '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>')
fills = ['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>']
xfs = ['<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>']
rows = []
for r in range(5):
    cells = []
    for c in range(10):
        fills.append('<fill><patternFill patternType="solid"><fgColor theme="%d" tint="%r"/>'
                     '<bgColor indexed="64"/></patternFill></fill>' % (c, tints[c][r]))
        xfs.append('<xf numFmtId="0" fontId="0" fillId="%d" borderId="0" xfId="0" applyFill="1"/>' % (len(fills) - 1))
        cells.append('<c r="%s%d" s="%d"><v>%d</v></c>' % (chr(65 + c), r + 1, len(xfs) - 1, r * 10 + c))
    rows.append('<row r="%d">%s</row>' % (r + 1, ''.join(cells)))
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
styles = (head + '<styleSheet %s>' % ns +
  '<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>' +
  '<fills count="%d">%s</fills>' % (len(fills), ''.join(fills)) +
  '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="%d">%s</cellXfs>' % (len(xfs), ''.join(xfs)) +
  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>')
sheet = head + '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, ''.join(rows))
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
pkg = 'http://schemas.openxmlformats.org/package/2006/relationships'
wb = (head + '<workbook %s xmlns:r="%s"><sheets><sheet name="Tints" sheetId="1" r:id="rId1"/></sheets></workbook>'
      % (ns, rel))
wbrels = (head + '<Relationships xmlns="%s">' % pkg +
  '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>' % rel +
  '<Relationship Id="rId2" Type="%s/theme" Target="theme/theme1.xml"/>' % rel +
  '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>' % rel)
rootrels = (head + '<Relationships xmlns="%s">' % pkg +
  '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
ov = 'application/vnd.openxmlformats-officedocument.'
ct = (head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
  '<Default Extension="xml" ContentType="application/xml"/>'
  '<Override PartName="/xl/workbook.xml" ContentType="' + ov + 'spreadsheetml.sheet.main+xml"/>'
  '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="' + ov + 'spreadsheetml.worksheet+xml"/>'
  '<Override PartName="/xl/theme/theme1.xml" ContentType="' + ov + 'theme+xml"/>'
  '<Override PartName="/xl/styles.xml" ContentType="' + ov + 'spreadsheetml.styles+xml"/></Types>')
# Fixed entry times: the same workbook gives the same bytes, which the
# converter's cache recognises.
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in [('[Content_Types].xml', ct), ('_rels/.rels', rootrels), ('xl/workbook.xml', wb),
                       ('xl/_rels/workbook.xml.rels', wbrels), ('xl/styles.xml', styles),
                       ('xl/theme/theme1.xml', theme), ('xl/worksheets/sheet1.xml', sheet)]:
        z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
)PY");
  // Builds the script's second argument: rows joined by commas, columns by semicolons, as in
  // "-0.05,-0.15,-0.25,-0.35,-0.50;0.50,0.35" and so on.
  std::string tintArg;
  for (int j = 0; j < 10; ++j) {
    if (j) tintArg += ';';
    for (int i = 0; i < 5; ++i) {
      char buf[32];
      // Two decimals are enough for the tints in the table. A finer tint would be rounded here,
      // and LibreOffice would then be given another value than the swatches use.
      std::snprintf(buf, sizeof buf, "%s%.2f", i ? "," : "", kColPromisedTints[j][i]);
      tintArg += buf;
    }
  }
  qeltest::ProgramResult made = qeltest::RunProgram({qeltest::DebianPython(), script, xlsx, tintArg});
  ASSERT_TRUE(made.Succeeded()) << made.Describe();

  std::vector<qeltest::ConvertedFile> conv = qeltest::LibreOfficeConvert({xlsx}, "html");
  ASSERT_EQ(conv.size(), 1u);
  ASSERT_TRUE(conv[0].Ok()) << conv[0].Error;
  const std::string html = qeltest::ReadFile(conv[0].Output);

  // The fill colours of the table cells, row by row.
  std::vector<uint32_t> seen;
  // Only a bgcolor inside the same tag counts. The search for it may run on into a later cell, so
  // a hit beyond the closing bracket is dropped and the cell is skipped.
  for (size_t p = html.find("<td"); p != std::string::npos; p = html.find("<td", p + 3)) {
    size_t end = html.find('>', p);
    size_t b = html.find("bgcolor=\"#", p);
    if (b == std::string::npos || b > end) continue;
    // The 10 skips the text bgcolor="# itself. The six hex digits after it give 0xRRGGBB, the
    // order that theme colours convert to.
    seen.push_back(uint32_t(std::strtoul(html.substr(b + 10, 6).c_str(), nullptr, 16)));
  }
  // Must hold before the lookup below: colours are matched by position alone, so one cell too few
  // would shift those after it. The start of the page is printed to show what came instead.
  ASSERT_EQ(seen.size(), 50u) << html.substr(0, 2000);
  cp::TEx2007ThemeSwatches set(false);
  int worst = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 10; ++j) {
      const cp::TColorSwatch* s = set.GetGrid(1)->GetSwatches(j, i);
      // The page lists cells row by row, so row i, column j is entry i * 10 + j: column 4 of row 2
      // is entry 24.
      uint32_t ours = cp::Xc12ColorToRGB(s->Color, 0), theirs = seen[size_t(i * 10 + j)];
      for (int shift : {0, 8, 16}) {
        // The bytes are made signed before subtracting, since an unsigned difference below zero
        // would wrap to a huge number.
        int d = std::abs(int((ours >> shift) & 0xFF) - int((theirs >> shift) & 0xFF));
        worst = std::max(worst, d);
        // Two steps per channel are allowed, because the integer HSL steps round differently from
        // LibreOffice's own calculation.
        EXPECT_LE(d, 2) << "column " << j << " row " << i << ": ours " << std::hex << ours << ", LibreOffice "
                        << theirs;
      }
    }
  // Recorded in the test report even when the test passes, so that a drift within the tolerance
  // can be seen.
  RecordProperty("worst_channel_difference", worst);
}
