/*
 * Draws grids of colour cells, finds the cell under the mouse and hands out the chosen colour as a
 * theme colour with tint, a palette index or a plain RGB value. A swatch set holds one or more
 * grids and remembers the selected colour; a picker control holds one set, feeds it mouse events
 * and repaints single cells as the hot or selected one changes. Two pickers can be linked so that
 * a click in one drops the selection of the other. The multi picker stacks two linked pickers
 * under an "Automatic" row and routes the mouse to them. A grid must be built by InitSwatches
 * before Initiate colours its cells, and both must come before painting.
 */
#include "QEL/editorui/QELColorPickerVcl.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace QELColorPickerVcl {

using QELPickerCanvas::SwapRB;

namespace {

// Written as 0xRRGGBB. Entries 0-7 and 8-15 hold the same eight colours; the last two carry a high
// byte and are no plain colours, so ColSwappedPalette copies them as they are.
constexpr std::array<uint32_t, 66> kColDefaultPaletteRGB = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 0-7
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8-15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16-23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24-31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32-39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40-47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48-55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56-63
    0x0F000000, 0x0F000000};

constexpr std::array<uint32_t, 66> ColSwappedPalette()
{
  std::array<uint32_t, 66> r{};
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = i >= 64 ? kColDefaultPaletteRGB[i] : SwapRB(kColDefaultPaletteRGB[i]);
  return r;
}

// Entries 9-65 of ASource, 0-8 left 0.
constexpr std::array<uint32_t, 66> ColRunTimePalette(const std::array<uint32_t, 66>& ASource)
{
  // Nothing is lost at entry 8, which is black in the source palettes as well; entries 1 to 7 do
  // become 0.
  std::array<uint32_t, 66> r{};
  for (size_t i = 9; i < r.size(); ++i) r[i] = ASource[i];
  return r;
}

constexpr std::array<uint32_t, 66> kColDefaultPalette = ColSwappedPalette();
constexpr std::array<uint32_t, 12> kColDefScheme = {0xFFFFFF, 0x000000, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                                 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
constexpr std::array<uint32_t, 66> kColRunPalette = ColRunTimePalette(kColDefaultPalette);
constexpr std::array<uint32_t, 66> kColRunPaletteRGB = ColRunTimePalette(kColDefaultPaletteRGB);
constexpr std::array<uint32_t, 12> kColRunScheme = kColDefScheme;

// Colours of the swatch painting, canvas order.
constexpr uint32_t kColClrCellOutline = SwapRB(0xC5C5C5);
constexpr uint32_t kColClrSelOutline = SwapRB(0xEF4810);
constexpr uint32_t kColClrSelInner = SwapRB(0xFFE294);
constexpr uint32_t kColClrHot = SwapRB(0xF29436);
constexpr uint32_t kColClrWhite = 0xFFFFFF;

// Limits one side of a grid as well as its total number of cells: the constructor and setters
// clamp each side, and InitSwatches then checks the product.
constexpr int32_t kColMaxCells = 4096;
// Bounds the grid origin; a hundredth of it, 1000, bounds cell size and spacing. Even 4096 columns
// of 1000 + 1000 pixels from origin 100000 end near 8.3 million, so the cell positions fit an
// int32_t.
constexpr int32_t kColMaxPixels = 100000;

int32_t ColClampTo(int32_t AValue, int32_t AMax)
{
  return AValue < 0 ? 0 : (AValue > AMax ? AMax : AValue);
}

// The tinted scheme colour by integer HSL steps (bytes 0..255; 256 hue
// steps for the circle).
uint32_t ColTintColor(uint32_t AColor, double ATint)
{
  // Works on the three bytes by position and returns them in the same order, so the byte order of
  // the input does not matter. Example: 0x4472C4 with tint 0.4 has c0 = 196, c1 = 114, c2 = 68,
  // which gives L = 132, S = 132 and H = 15.
  int32_t c0 = int32_t(AColor & 0xFF), c1 = int32_t((AColor >> 8) & 0xFF), c2 = int32_t((AColor >> 16) & 0xFF);
  int32_t mx = std::max({c0, c1, c2}), mn = std::min({c0, c1, c2});
  int32_t sum = mx + mn;
  int32_t L = sum / 2, H = 0, S = 0;
  // Only colours with some spread get a hue and a saturation. This also keeps the divisors above
  // zero: with mx and mn different, sum is at least 1 and at most 509.
  if (mx != mn) {
    int32_t d = mx - mn;
    S = L < 128 ? (d * 256) / sum : (d * 256) / (512 - sum);
    if (S > 255) S = 255;
    if (mx == c0)
      H = ((c1 - c2) * 256) / d;
    else if (mx == c1)
      H = ((c2 - c0) * 256) / d + 512;
    else
      H = ((c0 - c1) * 256) / d + 1024;
    // The branches above place the hue on a circle of 6 * 256 steps, so a sixth of it fits the
    // 256-step circle. It can be negative when the first branch is taken with c1 below c2, and the
    // next line wraps it round.
    H = H / 6;
    H = ((H % 256) + 256) % 256;  // kept as a byte
  }
  // A positive tint moves the lightness towards 255 and a negative one towards 0; 1 gives white
  // and -1 black. In the example, 132 * 0.6 + 102 = 181.2, rounded to 181.
  double l;
  if (ATint > 0)
    l = std::nearbyint(L * (1 - ATint) + (255 - (1 - ATint) * 255));
  else
    l = std::nearbyint(L * (1 + ATint));
  L = l < 0 ? 0 : (l > 255 ? 255 : int32_t(l));
  if (S == 0) return uint32_t(L) | (uint32_t(L) << 8) | (uint32_t(L) << 16);
  // m2 and m1 are the highest and lowest channel values at the new lightness. In the example m2 =
  // 181 + 132 - 93 = 220 and m1 = 362 - 220 = 142.
  int32_t m2 = L < 128 ? (L * (S + 256)) >> 8 : L + S - ((L * S) >> 8);
  int32_t m1 = 2 * L - m2;
  int32_t k = (m2 - m1) * 6;
  // Gives one channel from its place on the hue circle: rising over the first sixth (up to 43),
  // full to the half (128), falling to two thirds (171), then lowest. The integer steps can leave
  // the byte range slightly, hence the clamp.
  auto channel = [&](int32_t h) {
    int32_t v;
    if (h < 43)
      v = m1 + ((k * h) >> 8);
    else if (h < 128)
      v = m2;
    else if (h < 171)
      v = m1 + (((170 - h) * k) >> 8);
    else
      v = m1;
    return uint32_t(std::clamp(v, 0, 255));
  };
  // The three channels read the circle a third (85 steps) apart. In the example the places are
  // 100, 15 and 186, giving 220, 169 and 142, so the result is 0x8EA9DC. An h0 of exactly 256
  // needs no wrap, because it yields m1 just as 0 does.
  int32_t h0 = H + 85;
  if (h0 > 256) h0 -= 256;
  int32_t h2 = H - 85;
  if (h2 < 0) h2 += 256;
  return channel(h0) | (channel(H) << 8) | (channel(h2) << 16);
}

}  // namespace

const std::array<uint32_t, 66> TXc12DefaultIndexColorPaletteRGB = kColDefaultPaletteRGB;
const std::array<uint32_t, 66> TXc12DefaultIndexColorPalette = kColDefaultPalette;
const std::array<uint32_t, 12> Xc12DefColorSchemeValsRGB = kColDefScheme;
const std::array<uint32_t, 10> Xc12StandardColorsRGB = {0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050,
                                                        0x00B050, 0x00B0F0, 0x0070C0, 0x002060, 0x7030A0};
// The scheme colour of each theme column from left to right. Xc12ThemeTints is indexed by the same
// column number, so the two tables must be changed together.
const std::array<TXc12ClrSchemeColor, 10> Xc12ThemeColumnOrder = {
    cscDk1, cscLt1, cscDk2, cscLt2, cscAccent1, cscAccent2, cscAccent3, cscAccent4, cscAccent5, cscAccent6};
// One line per theme column, its five tints running from the top cell of the lower grid to the
// bottom one. Positive values lighten the scheme colour and negative ones darken it.
const std::array<std::array<double, 5>, 10> Xc12ThemeTints = {{
    {-0.05, -0.15, -0.25, -0.35, -0.5},
    {0.5, 0.35, 0.25, 0.15, 0.05},
    {-0.1, -0.25, -0.5, -0.75, -0.9},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
    {0.8, 0.6, 0.4, -0.25, -0.5},
}};

const std::array<uint32_t, 12>& Xc12ColorSchemeVals = kColRunScheme;
const std::array<uint32_t, 66>& Xc12IndexColorPalette = kColRunPalette;
const std::array<uint32_t, 66>& Xc12IndexColorPaletteRGB = kColRunPaletteRGB;

// ---- Conversions -----------------------------------------------------------------------------

uint32_t Xc12ColorToRGB(const TXc12Color& AColor, uint32_t ADefault)
{
  switch (AColor.ColorType) {
    case exctAuto:
      return ADefault;
    case exctIndexed:
      // The cast to unsigned turns a negative index into a huge one, so this single test refuses
      // both ends of the range.
      if (uint32_t(AColor.Indexed()) > 65) return ADefault;
      return Xc12IndexColorPalette[AColor.Indexed()];
    case exctRgb:
      return AColor.OrigRGB() & 0xFFFFFF;
    case exctTheme: {
      // A scheme colour past the table names nothing: the default, like an
      // index past the palette.
      if (uint32_t(AColor.Theme()) >= Xc12ColorSchemeVals.size()) return ADefault;
      uint32_t c = Xc12ColorSchemeVals[AColor.Theme()];
      // NaN has to be caught here: it would pass through the clamp unchanged, and ColTintColor
      // could not turn it into an integer lightness.
      if (AColor.Tint == 0 || std::isnan(AColor.Tint)) return c;
      return ColTintColor(c, std::clamp(AColor.Tint, -1.0, 1.0));
    }
    // An unassigned colour gives 0 and not ADefault, unlike an automatic one.
    case exctUnassigned:
      return 0;
  }
  return 0;
}

// A null pointer counts as no colour and gives the default.
uint32_t Xc12ColorToRGB(const TXc12Color* AColor, uint32_t ADefault)
{
  return AColor ? Xc12ColorToRGB(*AColor, ADefault) : ADefault;
}

// Sets both stored values: OrigRGB is what Xc12ColorsEqual and Xc12ColorToRGB read, while painting
// a cell reads only ARGB.
TXc12Color RGBColorToXc12(uint32_t ARGB)
{
  TXc12Color c;
  c.ColorType = exctRgb;
  c.SetOrigRGB(ARGB);
  c.ARGB = ARGB;
  c.Tint = 0;
  return c;
}

TXc12Color Xc12AutomaticColor()
{
  TXc12Color c;
  c.ColorType = exctAuto;
  c.SetAuto(true);
  c.ARGB = 0;
  return c;
}

// Compares what defines the colour and leaves the cached ARGB out. Two unassigned colours are not
// equal, so searching the grids for an unassigned colour finds no cell.
bool Xc12ColorsEqual(const TXc12Color& A, const TXc12Color& B)
{
  if (A.ColorType != B.ColorType) return false;
  switch (A.ColorType) {
    case exctAuto:
      return true;
    case exctIndexed:
      return A.Indexed() == B.Indexed();
    case exctRgb:
      return A.OrigRGB() == B.OrigRGB();
    case exctTheme:
      // The tolerance absorbs rounding of stored tints, and it is far smaller than the smallest
      // step between two tints of a theme column, 0.1.
      return A.Theme() == B.Theme() && std::fabs(A.Tint - B.Tint) <= 0.0001;
    case exctUnassigned:
      return false;
  }
  return false;
}

// ---- TColorSwatches ----------------------------------------------------------------------------

TColorSwatches::TColorSwatches(int32_t ACols, int32_t ARows)
    : FCols(ColClampTo(ACols, kColMaxCells)), FRows(ColClampTo(ARows, kColMaxCells))
{
  // The margins are worked out only once, here. The constructor makes no cells, and HitTest, Paint
  // and SetSelected index them without a check, so InitSwatches has to run first.
  FHorizMarg = std::max(FSwatchXSpacing / 2, 2);
  FVertMarg = std::max(FSwatchXSpacing / 2, 2);
}

TColorSwatches::~TColorSwatches() = default;

void TColorSwatches::InitSwatches()
{
  // These point into the cells freed by the next line, so they must be cleared whenever the grid
  // is rebuilt.
  FCurrSwatch = FSelectedSwatch = FTempSwatch = nullptr;
  FSwatches.clear();
  // A grid of more cells than a picker can show is refused as empty.
  if (int64_t(FCols) * FRows > kColMaxCells) FRows = FCols ? kColMaxCells / FCols : 0;
  // FRows may have been cut just above while the columns are kept: 100 columns by 50 rows are 5000
  // cells, over 4096, so 40 rows remain.
  FSwatches.resize(size_t(FCols));
  for (auto& col : FSwatches) col.resize(size_t(FRows));
  // Start values for a grid without cells, which still gets a valid extent of one cell and its
  // margins.
  int32_t lastX = FX1 + FHorizMarg, lastY = FY1 + FVertMarg;
  for (int32_t i = 0; i < FRows; ++i)
    for (int32_t j = 0; j < FCols; ++j) {
      auto s = std::make_unique<TColorSwatch>();
      s->Col = j;
      s->Row = i;
      // A grey placeholder; the Initiate of the swatch set overwrites it with the real colour.
      s->Color.ARGB = 0x808080;
      s->X = FX1 + FHorizMarg + j * (FSwatchSize + FSwatchXSpacing);
      s->Y = FY1 + FVertMarg + i * (FSwatchSize + FSwatchYSpacing);
      lastX = s->X;
      lastY = s->Y;
      FSwatches[size_t(j)][size_t(i)] = std::move(s);
    }
  // The extent follows from the last cell placed, so it covers every cell and gap plus a margin on
  // each side.
  FX2 = lastX + FSwatchSize + FHorizMarg;
  FY2 = lastY + FSwatchSize + FVertMarg;
}

TColorSwatch* TColorSwatches::GetSwatches(int32_t ACol, int32_t ARow) const
{
  if (ACol < 0 || ARow < 0 || ACol >= int32_t(FSwatches.size())) return nullptr;
  const auto& col = FSwatches[size_t(ACol)];
  if (ARow >= int32_t(col.size())) return nullptr;
  return col[size_t(ARow)].get();
}

// Like the other setters below, this rebuilds the whole grid: the cells turn grey again and the
// hot and selected cells are forgotten. Set the geometry first and the colours after it.
void TColorSwatches::SetCols(int32_t AValue)
{
  FCols = ColClampTo(AValue, kColMaxCells);
  InitSwatches();
}

void TColorSwatches::SetRows(int32_t AValue)
{
  FRows = ColClampTo(AValue, kColMaxCells);
  InitSwatches();
}

void TColorSwatches::SetX1(int32_t AValue)
{
  FX1 = std::clamp(AValue, -kColMaxPixels, kColMaxPixels);
  InitSwatches();
}

void TColorSwatches::SetY1(int32_t AValue)
{
  FY1 = std::clamp(AValue, -kColMaxPixels, kColMaxPixels);
  InitSwatches();
}

void TColorSwatches::SetSwatchSize(int32_t AValue)
{
  FSwatchSize = ColClampTo(AValue, kColMaxPixels / 100);
  InitSwatches();
}

void TColorSwatches::SetSwatchXSpacing(int32_t AValue)
{
  FSwatchXSpacing = ColClampTo(AValue, kColMaxPixels / 100);
  InitSwatches();
}

void TColorSwatches::SetSwatchYSpacing(int32_t AValue)
{
  FSwatchYSpacing = ColClampTo(AValue, kColMaxPixels / 100);
  InitSwatches();
}

// Leaves the cell found in FTempSwatch, or null on a miss. Each cell also answers for half of the
// gap around it, and edges count as inside, so neighbours share a border; the first in row order
// wins. With touching rows, a point on the common edge belongs to the upper cell.
bool TColorSwatches::HitTest(int32_t AX, int32_t AY)
{
  int32_t hx = FSwatchXSpacing > 0 ? FSwatchXSpacing / 2 : 0;
  int32_t hy = FSwatchYSpacing > 0 ? FSwatchYSpacing / 2 : 0;
  FTempSwatch = nullptr;
  for (int32_t i = 0; i < FRows; ++i)
    for (int32_t j = 0; j < FCols; ++j) {
      TColorSwatch* s = FSwatches[size_t(j)][size_t(i)].get();
      if (AX >= s->X - hx && AX <= s->X + FSwatchSize + hx && AY >= s->Y - hy && AY <= s->Y + FSwatchSize + hy) {
        FTempSwatch = s;
        return true;
      }
    }
  return false;
}

// Tests the outer rectangle with its margins, so it can be true where HitTest finds no cell.
bool TColorSwatches::ClientHit(int32_t AX, int32_t AY) const
{
  return AX >= FX1 && AX <= FX2 && AY >= FY1 && AY <= FY2;
}

void TColorSwatches::PaintSwatch(TQELPickerCanvas& ACanvas, const TColorSwatch& ASwatch)
{
  // Selection is decided by the cell's address. Callers must therefore update FSelectedSwatch
  // before repainting, or the cell is drawn in its former state.
  bool selected = &ASwatch == FSelectedSwatch;
  uint32_t fill = SwapRB(ASwatch.Color.ARGB);
  int32_t x = ASwatch.X, y = ASwatch.Y, sz = FSwatchSize;
  ACanvas.SetPenWidth(1);
  ACanvas.SetPenColor(selected ? kColClrSelOutline : kColClrCellOutline);
  ACanvas.SetBrushColor(fill);
  ACanvas.Rectangle(x, y, x + sz, y + sz);
  if (selected) {
    ACanvas.SetPenColor(kColClrSelInner);
    // Without a brush the inner frame leaves the colour painted just before it visible.
    ACanvas.SetBrushClear();
    ACanvas.Rectangle(x + 1, y + 1, x + sz - 1, y + sz - 1);
  } else if (FSwatchYSpacing == 0) {
    // Touching cells of a column read as one strip.
    ACanvas.SetPenColor(fill);
    if (ASwatch.Row > 0) {
      ACanvas.MoveTo(x + 1, y);
      ACanvas.LineTo(x + sz - 1, y);
    }
    if (ASwatch.Row < FRows - 1) {
      ACanvas.MoveTo(x + 1, y + sz - 1);
      ACanvas.LineTo(x + sz - 1, y + sz - 1);
    }
  }
}

// Pays no heed to selection: a selected cell under the mouse looks hot until ClearMouse or a move
// to another cell repaints it through PaintSwatch.
void TColorSwatches::PaintHotSwatch(TQELPickerCanvas& ACanvas, const TColorSwatch& ASwatch)
{
  uint32_t fill = SwapRB(ASwatch.Color.ARGB);
  int32_t x = ASwatch.X, y = ASwatch.Y, sz = FSwatchSize;
  ACanvas.SetPenWidth(1);
  ACanvas.SetBrushColor(fill);
  ACanvas.SetPenColor(kColClrHot);
  ACanvas.Rectangle(x, y, x + sz, y + sz);
  ACanvas.SetPenColor(kColClrSelInner);
  ACanvas.Rectangle(x + 1, y + 1, x + sz - 1, y + sz - 1);
}

void TColorSwatches::Paint(TQELPickerCanvas& ACanvas)
{
  ACanvas.SetPenWidth(1);
  ACanvas.SetPenColor(kColClrWhite);
  ACanvas.SetBrushColor(kColClrWhite);
  ACanvas.Rectangle(FX1, FY1, FX2, FY2);
  for (int32_t i = 0; i < FRows; ++i)
    for (int32_t j = 0; j < FCols; ++j) PaintSwatch(ACanvas, *FSwatches[size_t(j)][size_t(i)]);
}

void TColorSwatches::MouseMove(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY)
{
  // Between cells nothing changes and the last hot cell stays hot. Staying within one cell is
  // skipped as well, which avoids repainting on each small move.
  if (!HitTest(AX, AY) || FTempSwatch == FCurrSwatch) return;
  TColorSwatch* old = FCurrSwatch;
  FCurrSwatch = FTempSwatch;
  if (old) PaintSwatch(ACanvas, *old);
  PaintHotSwatch(ACanvas, *FCurrSwatch);
}

void TColorSwatches::MouseUp(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY)
{
  // A click on the cell already selected changes nothing here; the picker still reports it to its
  // click handler.
  if (!HitTest(AX, AY) || FTempSwatch == FSelectedSwatch) return;
  TColorSwatch* old = FSelectedSwatch;
  FSelectedSwatch = FTempSwatch;
  if (old) PaintSwatch(ACanvas, *old);
  PaintSwatch(ACanvas, *FSelectedSwatch);
}

// Also resets FTempSwatch, so SwatchHit no longer reports a cell the mouse has left.
void TColorSwatches::ClearMouse(TQELPickerCanvas& ACanvas)
{
  FTempSwatch = nullptr;
  if (TColorSwatch* old = FCurrSwatch) {
    FCurrSwatch = nullptr;
    PaintSwatch(ACanvas, *old);
  }
}

void TColorSwatches::ClearSelected(TQELPickerCanvas& ACanvas)
{
  FTempSwatch = nullptr;
  if (TColorSwatch* old = FSelectedSwatch) {
    // Must come before the painting, since PaintSwatch would otherwise still see the cell as
    // selected and draw its frame.
    FSelectedSwatch = nullptr;
    PaintSwatch(ACanvas, *old);
  }
}

// Drops the selection without drawing, so the old frame stays on screen until the caller repaints
// the grid.
void TColorSwatches::ForgetSelected()
{
  FTempSwatch = nullptr;
  FSelectedSwatch = nullptr;
}

// Takes the first matching cell in row order. When none matches it returns false and leaves the
// present selection alone, which lets the caller try another grid.
bool TColorSwatches::SetSelected(TQELPickerCanvas& ACanvas, const TXc12Color& AColor)
{
  for (int32_t i = 0; i < FRows; ++i)
    for (int32_t j = 0; j < FCols; ++j) {
      TColorSwatch* s = FSwatches[size_t(j)][size_t(i)].get();
      if (!Xc12ColorsEqual(s->Color, AColor)) continue;
      if (s != FSelectedSwatch) {
        ClearSelected(ACanvas);
        FSelectedSwatch = s;
        PaintSwatch(ACanvas, *s);
      }
      return true;
    }
  return false;
}

// ---- TSwatchContainer -------------------------------------------------------------------------

TSwatchContainer::TSwatchContainer()
{
  // Unassigned stands for "nothing selected" throughout the container.
  FSelectedColor.ColorType = exctUnassigned;
}

TSwatchContainer::~TSwatchContainer() = default;

void TSwatchContainer::InitGrids()
{
  for (auto& g : FSwatchList) g->InitSwatches();
}

// Takes the smallest rectangle around all the grids as the extent of the set. The derived sets
// call it last, after colouring their cells, and the picker takes its size from it.
void TSwatchContainer::Initiate()
{
  int32_t x1 = INT_MAX, y1 = INT_MAX, x2 = 0, y2 = 0;
  for (auto& g : FSwatchList) {
    x1 = std::min(x1, g->GetX1());
    y1 = std::min(y1, g->GetY1());
    x2 = std::max(x2, g->GetX2());
    y2 = std::max(y2, g->GetY2());
  }
  if (FSwatchList.empty()) x1 = y1 = 0;
  FX1 = x1;
  FY1 = y1;
  FX2 = x2;
  FY2 = y2;
}

TColorSwatches* TSwatchContainer::GetGrid(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= int32_t(FSwatchList.size())) return nullptr;
  return FSwatchList[size_t(AIndex)].get();
}

void TSwatchContainer::Paint(TQELPickerCanvas& ACanvas)
{
  for (auto& g : FSwatchList) g->Paint(ACanvas);
}

void TSwatchContainer::MouseMove(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY)
{
  // Grids the pointer is not over lose their hot cell, so moving from one grid to the next does
  // not leave two cells hot.
  for (auto& g : FSwatchList) {
    if (g->ClientHit(AX, AY))
      g->MouseMove(ACanvas, AX, AY);
    else
      g->ClearMouse(ACanvas);
  }
}

void TSwatchContainer::MouseUp(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY)
{
  TColorSwatches* hit = nullptr;
  for (auto& g : FSwatchList)
    if (g->ClientHit(AX, AY)) {
      hit = g.get();
      break;
    }
  // Only one cell in the set may be selected, so the other grids give up theirs before the hit
  // grid takes the click.
  for (auto& g : FSwatchList)
    if (g.get() != hit) g->ClearSelected(ACanvas);
  if (!hit) return;
  hit->MouseUp(ACanvas, AX, AY);
  if (TColorSwatch* s = hit->GetSelectedSwatch()) FSelectedColor = s->Color;
}

void TSwatchContainer::ClearMouse(TQELPickerCanvas& ACanvas)
{
  for (auto& g : FSwatchList) g->ClearMouse(ACanvas);
}

void TSwatchContainer::ClearSelected(TQELPickerCanvas& ACanvas)
{
  for (auto& g : FSwatchList) g->ClearSelected(ACanvas);
  FSelectedColor.ColorType = exctUnassigned;
}

// The counterpart of ClearSelected that does not draw; the caller has to repaint the picker
// afterwards.
void TSwatchContainer::_ClearSelected()
{
  for (auto& g : FSwatchList) g->ForgetSelected();
  FSelectedColor.ColorType = exctUnassigned;
}

// Asks each grid in turn, so a strip between two grids is no hit even though it lies inside the
// extent of the set.
bool TSwatchContainer::ClientHit(int32_t AX, int32_t AY) const
{
  for (auto& g : FSwatchList)
    if (g->ClientHit(AX, AY)) return true;
  return false;
}

bool TSwatchContainer::SetSelected(TQELPickerCanvas& ACanvas, const TXc12Color& AColor)
{
  for (auto& g : FSwatchList) {
    if (!g->SetSelected(ACanvas, AColor)) continue;
    // The other grids are cleared only once a match is found, so a colour that no grid holds
    // leaves everything as it was.
    for (auto& other : FSwatchList)
      if (other != g) other->ClearSelected(ACanvas);
    FSelectedColor = AColor;
    return true;
  }
  return false;
}

bool TSwatchContainer::SwatchHit() const
{
  for (auto& g : FSwatchList)
    if (g->GetTempSwatch()) return true;
  return false;
}

// ---- The three swatch sets ----------------------------------------------------------------------

TEx2007ThemeSwatches::TEx2007ThemeSwatches(bool ACompact) : FAdjust(Xc12ThemeTints)
{
  FSwatchList.push_back(std::make_unique<TColorSwatches>(10, 1));
  auto lower = std::make_unique<TColorSwatches>(10, 5);
  // Moves the tinted grid below the single row of untinted colours. This and the spacing are set
  // before Initiate because each setter wipes the cell colours.
  lower->SetY1(25);
  if (ACompact) lower->SetSwatchYSpacing(0);
  FSwatchList.push_back(std::move(lower));
  InitGrids();
  Initiate();
}

void TEx2007ThemeSwatches::Initiate()
{
  TColorSwatches* top = FSwatchList[0].get();
  TColorSwatches* lower = FSwatchList[1].get();
  for (int32_t j = 0; j < 10; ++j) {
    TXc12ClrSchemeColor theme = Xc12ThemeColumnOrder[size_t(j)];
    TColorSwatch* s = top->GetSwatches(j, 0);
    s->Color.ColorType = exctTheme;
    s->Color.SetTheme(theme);
    s->Color.Tint = 0;
    s->Color.ARGB = Xc12ColorSchemeVals[theme];
    for (int32_t i = 0; i < 5; ++i) {
      TColorSwatch* t = lower->GetSwatches(j, i);
      t->Color.ColorType = exctTheme;
      t->Color.SetTheme(theme);
      t->Color.Tint = FAdjust[size_t(j)][size_t(i)];
      // Worked out once and stored, since painting reads ARGB and knows nothing of themes or
      // tints. Type, theme and tint must be set before this call.
      t->Color.ARGB = Xc12ColorToRGB(t->Color, 0);
    }
  }
  TSwatchContainer::Initiate();
}

TEx2007StandardSwatches::TEx2007StandardSwatches()
{
  FSwatchList.push_back(std::make_unique<TColorSwatches>(10, 1));
  InitGrids();
  Initiate();
}

void TEx2007StandardSwatches::Initiate()
{
  TColorSwatches* g = FSwatchList[0].get();
  for (int32_t j = 0; j < 10; ++j) {
    TColorSwatch* s = g->GetSwatches(j, 0);
    // These cells hold plain RGB colours, so a choice made here keeps no tie to the theme.
    s->Color = RGBColorToXc12(Xc12StandardColorsRGB[size_t(j)]);
  }
  TSwatchContainer::Initiate();
}

TEx97Swatches::TEx97Swatches()
{
  FSwatchList.push_back(std::make_unique<TColorSwatches>(8, 7));
  InitGrids();
  Initiate();
}

void TEx97Swatches::Initiate()
{
  TColorSwatches* g = FSwatchList[0].get();
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 8; ++j) {
      TColorSwatch* s = g->GetSwatches(j, i);
      // Runs from 8 in the top left cell to 8 + 6 * 8 + 7 = 63 in the bottom right one, so entries
      // 0-7 and 64-65 of the palette are not offered.
      int32_t index = 8 + i * 8 + j;
      s->Color.ColorType = exctIndexed;
      s->Color.SetIndexed(TXc12IndexColor(index));
      s->Color.Tint = 0;
      // The table in RGB order is needed here because PaintSwatch itself swaps red and blue for
      // the canvas.
      s->Color.ARGB = Xc12IndexColorPaletteRGB[size_t(index)];
    }
  TSwatchContainer::Initiate();
}

// ---- TQELColorPicker ------------------------------------------------------------------------------

TQELColorPicker::TQELColorPicker(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  FColor = 0xFFFFFF;
  SetColorMode(ecpmExcel2007Theme);
  // The 100 by 100 does not last: once a colour set exists, SetBounds replaces it with the extent
  // of the set.
  SetBounds(GetLeft(), GetTop(), 100, 100);
}

TQELColorPicker::~TQELColorPicker()
{
  // Linked pickers point at each other, so both links back to this one are cut; the surviving
  // picker would otherwise use a destroyed one on its next click or move.
  if (FLinkedPicker) {
    if (FLinkedPicker->FLinkedPicker == this) FLinkedPicker->FLinkedPicker = nullptr;
    if (FLinkedPicker->FParentPicker == this) FLinkedPicker->FParentPicker = nullptr;
  }
  if (FParentPicker) {
    if (FParentPicker->FLinkedPicker == this) FParentPicker->FLinkedPicker = nullptr;
    if (FParentPicker->FParentPicker == this) FParentPicker->FParentPicker = nullptr;
  }
}

// A picker cannot be stretched: a positive size gives way to the extent of the swatches. A zero or
// negative width or height is passed on unchanged.
void TQELColorPicker::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  if (AWidth > 0 && AHeight > 0 && FColorSwatches) {
    AWidth = FColorSwatches->GetX2() - FColorSwatches->GetX1();
    AHeight = FColorSwatches->GetY2() - FColorSwatches->GetY1();
  }
  TQELLinuxControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TQELColorPicker::SetColorMode(TExcelColorPickerMode AValue)
{
  // Keeping the present set when the mode does not change also keeps its selection; a newly made
  // set starts with none.
  if (AValue == ecpmNone || AValue == FColorMode) return;
  FColorMode = AValue;
  FColorSwatches.reset();
  switch (AValue) {
    case ecpmExcel2007ThemeCompact:
      FColorSwatches = std::make_unique<TEx2007ThemeSwatches>(true);
      break;
    case ecpmExcel2007Theme:
      FColorSwatches = std::make_unique<TEx2007ThemeSwatches>(false);
      break;
    case ecpmExcel2007Standard:
      FColorSwatches = std::make_unique<TEx2007StandardSwatches>();
      break;
    case ecpmExcel97:
    default:
      FColorSwatches = std::make_unique<TEx97Swatches>();
      break;
  }
  // The extent follows the new set (a picker without a parent too, so
  // that its canvas holds the whole set).
  if (TQELLinuxControl* parent = GetParent()) parent->Invalidate();
  TQELLinuxControl::SetBounds(GetLeft(), GetTop(), FColorSwatches->GetX2() - FColorSwatches->GetX1(),
                              FColorSwatches->GetY2() - FColorSwatches->GetY1());
  Repaint();
}

// The link works both ways, but only AValue gets a parent. Its clicks then go to this picker's
// OnClick, and moving the mouse over it clears the hot cell here.
void TQELColorPicker::SetLinkedPicker(TQELColorPicker* AValue)
{
  FLinkedPicker = AValue;
  if (AValue) {
    AValue->FLinkedPicker = this;
    AValue->FParentPicker = this;
  }
}

const TXc12Color& TQELColorPicker::GetExcelColor() const
{
  return FColorSwatches->GetSelectedColor();
}

// Switches to the set that can hold this kind of colour before searching it: the palette set for
// an indexed colour, the theme set for the rest. An RGB colour is not among the theme cells, so it
// can only be found in the linked picker.
void TQELColorPicker::SetExcelColor(const TXc12Color& AColor)
{
  switch (AColor.ColorType) {
    case exctAuto: {
      SetColorMode(ecpmExcel2007Theme);
      TQELPickerCanvas c = PickerCanvas();
      // No cell holds an automatic colour, so choosing it means clearing the selection in both
      // pickers. The search after the switch finds nothing and changes nothing.
      FColorSwatches->ClearSelected(c);
      if (FLinkedPicker) {
        TQELPickerCanvas lc = FLinkedPicker->PickerCanvas();
        FLinkedPicker->FColorSwatches->ClearSelected(lc);
      }
      break;
    }
    case exctIndexed:
      SetColorMode(ecpmExcel97);
      break;
    default:
      SetColorMode(ecpmExcel2007Theme);
      break;
  }
  TQELPickerCanvas c = PickerCanvas();
  if (!FColorSwatches->SetSelected(c, AColor) && FLinkedPicker) {
    TQELPickerCanvas lc = FLinkedPicker->PickerCanvas();
    FLinkedPicker->FColorSwatches->SetSelected(lc, AColor);
  }
}

// Unlike SetExcelColor it keeps the mode, so a compact picker stays compact. The picker's own
// cells are tried before those of the linked one.
bool TQELColorPicker::FindAndSelect(const TXc12Color& AColor)
{
  TQELPickerCanvas c = PickerCanvas();
  if (FColorSwatches->SetSelected(c, AColor)) return true;
  if (FLinkedPicker && FLinkedPicker != this) {
    TQELPickerCanvas lc = FLinkedPicker->PickerCanvas();
    return FLinkedPicker->FColorSwatches->SetSelected(lc, AColor);
  }
  return false;
}

TQELPickerCanvas TQELColorPicker::PickerCanvas()
{
  return TQELPickerCanvas(GetCanvas(), 0, 0);
}

void TQELColorPicker::Paint()
{
  TQELPickerCanvas c = PickerCanvas();
  c.SetPenWidth(1);
  c.SetPenColor(FColor);
  c.SetBrushColor(FColor);
  c.Rectangle(0, 0, GetWidth(), GetHeight());
  FColorSwatches->Paint(c);
}

void TQELColorPicker::ClearMouseOfParentPicker()
{
  if (FParentPicker) {
    TQELPickerCanvas pc = FParentPicker->PickerCanvas();
    FParentPicker->FColorSwatches->ClearMouse(pc);
  }
}

void TQELColorPicker::MouseMove(uint16_t, int32_t AX, int32_t AY)
{
  ClearMouseOfParentPicker();
  TQELPickerCanvas c = PickerCanvas();
  if (FColorSwatches->ClientHit(AX, AY))
    FColorSwatches->MouseMove(c, AX, AY);
  else
    FColorSwatches->ClearMouse(c);
}

void TQELColorPicker::MouseLeave()
{
  TQELLinuxControl::MouseLeave();
  TQELPickerCanvas c = PickerCanvas();
  FColorSwatches->ClearMouse(c);
}

void TQELColorPicker::MouseUp(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY)
{
  if (!FColorSwatches->ClientHit(AX, AY)) return;
  // A click that arrives without a move before it finds its cell too.
  if (!FColorSwatches->SwatchHit()) {
    TQELPickerCanvas c = PickerCanvas();
    FColorSwatches->MouseMove(c, AX, AY);
  }
  // Still no cell means the click fell on a margin; it is ignored and no handler runs.
  if (!FColorSwatches->SwatchHit()) return;
  TQELPickerCanvas c = PickerCanvas();
  FColorSwatches->MouseUp(c, AX, AY);
  // The linked picker drops its own selection and takes over the colour, so GetExcelColor gives
  // the same answer on both. The forgetting does not draw, hence the full repaint.
  if (FLinkedPicker) {
    FLinkedPicker->FColorSwatches->_ClearSelected();
    FLinkedPicker->FColorSwatches->SetSelectedColor(FColorSwatches->GetSelectedColor());
    FLinkedPicker->Repaint();
  }
  // The parent's handler takes precedence over the picker's own and runs instead of it. The sender
  // is the picker that was clicked.
  if (FParentPicker && FParentPicker->OnClick)
    FParentPicker->OnClick(this);
  else if (OnClick)
    OnClick(this);
}

// ---- TQELPickerMouseRouter --------------------------------------------------------------------

TQELColorPicker* TQELPickerMouseRouter::ChildAt(const std::vector<TQELColorPicker*>& AChildren, int32_t AX,
                                                int32_t AY)
{
  // Searches from the back, so where pickers overlap the later one in the list wins. Null and
  // hidden entries are passed over, and the right and bottom edges are outside.
  for (auto it = AChildren.rbegin(); it != AChildren.rend(); ++it) {
    TQELColorPicker* c = *it;
    if (c && c->GetVisible() && AX >= c->GetLeft() && AX < c->GetLeft() + c->GetWidth() && AY >= c->GetTop() &&
        AY < c->GetTop() + c->GetHeight())
      return c;
  }
  return nullptr;
}

void TQELPickerMouseRouter::Move(const std::vector<TQELColorPicker*>& AChildren, uint16_t AShift, int32_t AX,
                                 int32_t AY)
{
  TQELColorPicker* c = ChildAt(AChildren, AX, AY);
  // The picker being left hears of it before the new one gets the move, so its hot cell is
  // cleared. FHot is remembered between calls and is not owned here.
  if (FHot && FHot != c) FHot->MouseLeave();
  FHot = c;
  // Children expect their own coordinates: for a child at (1, 40), the point (11, 45) becomes (10,
  // 5).
  if (c) c->HandleMouseMove(AShift, AX - c->GetLeft(), AY - c->GetTop());
}

// Returns false when no child lies under the point, so the owner can treat the press as its own.
bool TQELPickerMouseRouter::Down(const std::vector<TQELColorPicker*>& AChildren, TQELLinuxMouseButton AButton,
                                 uint16_t AShift, int32_t AX, int32_t AY)
{
  TQELColorPicker* c = ChildAt(AChildren, AX, AY);
  if (!c) return false;
  c->HandleMouseDown(AButton, AShift, AX - c->GetLeft(), AY - c->GetTop());
  return true;
}

bool TQELPickerMouseRouter::Up(const std::vector<TQELColorPicker*>& AChildren, TQELLinuxMouseButton AButton,
                               uint16_t AShift, int32_t AX, int32_t AY)
{
  // The release goes to the picker under the pointer now, which need not be the one that got the
  // press.
  TQELColorPicker* c = ChildAt(AChildren, AX, AY);
  if (!c) return false;
  c->HandleMouseUp(AButton, AShift, AX - c->GetLeft(), AY - c->GetTop());
  return true;
}

// ---- TQELMultiColorPicker ------------------------------------------------------------------------

void PaintColorPanel(TQELPickerCanvas& ACanvas, int32_t AWidth, int32_t AStandardTop, bool AAutoSelected)
{
  constexpr uint32_t band = SwapRB(0xDBE5F1);
  ACanvas.SetPenWidth(1);
  ACanvas.SetPenColor(band);
  ACanvas.SetBrushColor(band);
  ACanvas.Rectangle(1, 20, AWidth - 2, 40);
  ACanvas.Rectangle(1, AStandardTop - 20, AWidth - 2, AStandardTop - 2);
  ACanvas.SetPenColor(0);
  ACanvas.SetBrushColor(0);
  ACanvas.Rectangle(4, 4, 16, 16);
  // The frame goes around the black square from 4 to 16, without a brush so that the square stays
  // visible. The pen width is put back to 1 afterwards.
  if (AAutoSelected) {
    ACanvas.SetBrushClear();
    ACanvas.SetPenColor(kColClrHot);
    ACanvas.SetPenWidth(2);
    ACanvas.Rectangle(3, 3, 18, 18);
    ACanvas.SetPenWidth(1);
  }
  ACanvas.SetFontColor(SwapRB(0x000080));
  ACanvas.SetFontBold(false);
  ACanvas.TextOut(24, 4, u"Automatic");
  ACanvas.SetFontBold(true);
  ACanvas.TextOut(8, 22, u"Theme colors");
  ACanvas.TextOut(8, AStandardTop - 18, u"Standard colors");
  ACanvas.SetFontBold(false);
}

TQELMultiColorPicker::TQELMultiColorPicker(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  FTitleHeight = 20;
  FSelColor = Xc12AutomaticColor();
  FCPTheme = std::make_unique<TQELColorPicker>();
  FCPTheme->SetColorMode(ecpmExcel2007ThemeCompact);
  // Two title rows lie above: "Automatic" from 0 and the theme caption from 20, so the cells begin
  // at 40. The standard picker follows below with one more row between for its caption.
  FCPTheme->SetBounds(1, 2 * FTitleHeight, FCPTheme->GetWidth(), FCPTheme->GetHeight());
  FCPTheme->OnClick = [this](TObject* s) { ThemeColorClicked(s); };
  FCPStandard = std::make_unique<TQELColorPicker>();
  FCPStandard->SetColorMode(ecpmExcel2007Standard);
  FCPStandard->SetBounds(1, FCPTheme->GetTop() + FCPTheme->GetHeight() + FTitleHeight, FCPStandard->GetWidth(),
                         FCPStandard->GetHeight());
  // Makes the standard picker the parent of the theme picker, so a click in either one calls the
  // OnClick set on the next line.
  FCPStandard->SetLinkedPicker(FCPTheme.get());
  FCPStandard->OnClick = [this](TObject* s) { StandardColorClicked(s); };
  FCPTheme->SetParent(this);
  FCPStandard->SetParent(this);
  SetBounds(GetLeft(), GetTop(), FCPStandard->GetWidth() + 5, FCPStandard->GetTop() + FCPStandard->GetHeight() + 5);
}

TQELMultiColorPicker::~TQELMultiColorPicker()
{
  // Cleared first so that no selection can be reported while the pickers are being torn down. Each
  // picker then unlinks itself from the other as it goes.
  OnSelect = nullptr;
  FCPStandard.reset();
  FCPTheme.reset();
}

bool TQELMultiColorPicker::GetCompact() const
{
  return FCPTheme->GetColorMode() == ecpmExcel2007ThemeCompact;
}

void TQELMultiColorPicker::SetCompact(bool AValue)
{
  if (AValue == GetCompact()) return;
  // The theme picker gets a new set of cells, so its marked cell is dropped, while FSelColor keeps
  // its value.
  FCPTheme->SetColorMode(AValue ? ecpmExcel2007ThemeCompact : ecpmExcel2007Theme);
}

void TQELMultiColorPicker::SetColor(const TXc12Color& AColor)
{
  // Looks through the theme cells first and then, by way of the link, through the standard ones. A
  // colour found in neither leaves the marked cells as they are.
  FCPTheme->FindAndSelect(AColor);
}

// Clicks on the theme picker arrive here too, because the standard picker is its parent. Reading
// the standard picker is still right, since the clicked picker has already copied its colour to
// the linked one.
void TQELMultiColorPicker::StandardColorClicked(TObject*)
{
  FSelColor = FCPStandard->GetExcelColor();
  if (OnSelect) OnSelect(this);
}

void TQELMultiColorPicker::ThemeColorClicked(TObject*)
{
  FSelColor = FCPTheme->GetExcelColor();
  if (OnSelect) OnSelect(this);
}

void TQELMultiColorPicker::Paint()
{
  TQELPickerCanvas c(GetCanvas());
  c.SetPenWidth(1);
  c.SetPenColor(SwapRB(0x808080));
  c.SetBrushColor(0xFFFFFF);
  c.Rectangle(0, 0, GetWidth(), GetHeight());
  // The pickers are null until the constructor has made them and again once the destructor has
  // reset them, and the panel needs the top of the standard one for its layout.
  if (!FCPTheme || !FCPStandard) return;
  PaintColorPanel(c, GetWidth(), FCPStandard->GetTop(), FSelColor.ColorType == exctAuto);
}

void TQELMultiColorPicker::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  // The pickers come first; only a press outside them can mean the "Automatic" row.
  if (FCPTheme && FRouter.Down(Pickers(), AButton, AShift, AX, AY)) return;
  // The whole width of the top row counts, not just the black square. The colour is stored before
  // OnSelect runs so that the handler can read it, and the control hides last.
  if (AY < FTitleHeight) {
    FSelColor = Xc12AutomaticColor();
    if (OnSelect) OnSelect(this);
    Hide();
  }
}

void TQELMultiColorPicker::MouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FCPTheme) FRouter.Move(Pickers(), AShift, AX, AY);
}

void TQELMultiColorPicker::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FCPTheme) FRouter.Up(Pickers(), AButton, AShift, AX, AY);
}

}  // namespace QELColorPickerVcl
