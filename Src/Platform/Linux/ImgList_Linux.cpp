/*
 * Stores each image as its own vector of premultiplied pixels and blends it onto a canvas by
 * index. Incoming images pass through one scaling helper that fixes both size and pixel format, so
 * drawing needs no conversion. Every edit that takes effect notifies only after the list is
 * updated, so a handler sees the new state.
 */
#include "Platform/Linux/ImgList_Linux.h"

#include <algorithm>

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

void TImageList::Changed()
{
  if (OnChange) OnChange(this);
}

void TImageList::SetSize(int32_t AWidth, int32_t AHeight)
{
  // Clamping comes before the comparison, so asking for 300 x 16 on a 256 x 16 list keeps the
  // images and notifies nobody.
  AWidth = std::clamp(AWidth, 1, 256);
  AHeight = std::clamp(AHeight, 1, 256);
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  // Stored pixels fit only the old size; Draw would describe them with the new one and could read
  // past their end.
  FImages.clear();
  Changed();
}

namespace {

std::vector<uint32_t> TkScaleImage(const TQELLinuxImage& AImage, int32_t AWidth, int32_t AHeight)
{
  std::vector<uint32_t> out(size_t(AWidth) * size_t(AHeight));
  for (int32_t y = 0; y < AHeight; ++y) {
    // Rounds down, so 32 rows scaled to 16 take rows 0, 2 ... 30; the 64-bit product cannot
    // overflow.
    const int32_t sy = int32_t(int64_t(y) * AImage.Height / AHeight);
    const uint8_t* row = AImage.Bits + size_t(sy) * size_t(AImage.Stride);
    for (int32_t x = 0; x < AWidth; ++x) {
      const int32_t sx = int32_t(int64_t(x) * AImage.Width / AWidth);
      const uint8_t* p = row + 4 * size_t(sx);
      uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      if (!AImage.Premultiplied) {
        const uint32_t a = v >> 24;
        // Adding 127 rounds to nearest: c = 200 at a = 128 gives 100.
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        v = (a << 24) | (mul((v >> 16) & 0xFF) << 16) | (mul((v >> 8) & 0xFF) << 8) | mul(v & 0xFF);
      }
      out[size_t(y) * size_t(AWidth) + size_t(x)] = v;
    }
  }
  return out;
}

}  // namespace

int32_t TImageList::Add(const TQELLinuxImage& AImage)
{
  if (!AImage.Valid() || FImages.size() >= 65536) return -1;
  FImages.push_back(TkScaleImage(AImage, FWidth, FHeight));
  Changed();
  return Count() - 1;
}

int32_t TImageList::AddColor(uint32_t AColor)
{
  if (FImages.size() >= 65536) return -1;
  std::vector<uint32_t> pixels(size_t(FWidth) * size_t(FHeight), 0);
  // Swaps the outer bytes, as red is lowest in AColor: 0x00FF8000 becomes 0xFF0080FF.
  const uint32_t argb = 0xFF000000u | ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
  // A width or height of 2 or less has no interior, leaving the image wholly transparent.
  for (int32_t y = 1; y + 1 < FHeight; ++y)
    for (int32_t x = 1; x + 1 < FWidth; ++x) pixels[size_t(y) * size_t(FWidth) + size_t(x)] = argb;
  FImages.push_back(std::move(pixels));
  Changed();
  return Count() - 1;
}

void TImageList::Replace(int32_t AIndex, const TQELLinuxImage& AImage)
{
  if (AIndex < 0 || AIndex >= Count() || !AImage.Valid()) return;
  FImages[size_t(AIndex)] = TkScaleImage(AImage, FWidth, FHeight);
  Changed();
}

void TImageList::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) return;
  // Later images move down one index.
  FImages.erase(FImages.begin() + AIndex);
  Changed();
}

void TImageList::Clear()
{
  if (FImages.empty()) return;
  FImages.clear();
  Changed();
}

void TImageList::Draw(TQELLinuxDC* ACanvas, int32_t AX, int32_t AY, int32_t AIndex, bool AEnabled) const
{
  if (!ACanvas || AIndex < 0 || AIndex >= Count()) return;
  std::vector<uint32_t> pixels = FImages[size_t(AIndex)];
  if (!AEnabled)
    for (uint32_t& p : pixels) {
      // Grey of the same lightness at half opacity (premultiplied).
      const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Halving grey along with alpha keeps the pixel validly premultiplied: 0xFFFF0000 becomes
      // 0x7F262626.
      const uint32_t grey = (r * 30 + g * 59 + b * 11) / 100 / 2;
      p = ((a / 2) << 24) | (grey << 16) | (grey << 8) | grey;
    }
  TQELLinuxImage image;
  image.Bits = reinterpret_cast<const uint8_t*>(pixels.data());
  image.Width = FWidth;
  image.Height = FHeight;
  image.Stride = FWidth * 4;
  image.Premultiplied = true;
  ACanvas->AlphaBlend(AX, AY, FWidth, FHeight, image, 0, 0, FWidth, FHeight, 255);
}

std::vector<uint32_t> TImageList::GetPixels(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) return {};
  return FImages[size_t(AIndex)];
}
