// Image lists of the headless toolkit: equally sized images (Width x
// Height) kept as 32-bit premultiplied ARGB, drawn by index on a canvas.
// Actions, menu items and toolbars refer to images by index; an index
// outside the list draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Linux/DeviceContext_Linux.h"

class TImageList : public TComponent {
 public:
  // 16 x 16, empty.
  explicit TImageList(TComponent* AOwner = nullptr);
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  // 1..256 each; a new size clears the list.
  void SetSize(int32_t AWidth, int32_t AHeight);
  void SetWidth(int32_t AValue) { SetSize(AValue, FHeight); }
  void SetHeight(int32_t AValue) { SetSize(FWidth, AValue); }
  int32_t Count() const { return int32_t(FImages.size()); }
  // Adds the image scaled (nearest pixel) to the list's size; answers its
  // index, -1 for an invalid image.
  int32_t Add(const TQELLinuxImage& AImage);
  // Adds an image of one colour with a transparent border of one pixel
  // (a plain marker image); answers its index.
  int32_t AddColor(uint32_t AColor);
  // Replaces / removes the image at AIndex; nothing outside.
  void Replace(int32_t AIndex, const TQELLinuxImage& AImage);
  void Delete(int32_t AIndex);
  void Clear();
  // Draws image AIndex at AX, AY (its alpha blended); disabled: grey at
  // half opacity. Nothing outside the list or for nil.
  void Draw(TQELLinuxDC* ACanvas, int32_t AX, int32_t AY, int32_t AIndex, bool AEnabled = true) const;
  // The pixels of image AIndex (premultiplied ARGB, Width x Height, row by
  // row); empty outside.
  std::vector<uint32_t> GetPixels(int32_t AIndex) const;

  TNotifyEvent OnChange;

 private:
  void Changed();
  int32_t FWidth = 16, FHeight = 16;
  std::vector<std::vector<uint32_t>> FImages;
};
