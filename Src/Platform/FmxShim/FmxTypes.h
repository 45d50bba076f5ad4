// Basic types of the toolkit stand-in (FmxShim): single-precision points
// and rectangles, 32-bit ARGB colours, shift states, mouse buttons and the
// key codes the library's controls look at.
//
// Everything of the stand-in lives in namespace Fmx: the names repeat
// classes of the Linux platform layer (TForm, TScrollBar).
#pragma once

#include <cstdint>

#include "Platform/Sets.h"

namespace Fmx {

struct TPointF {
  float X = 0;
  float Y = 0;
};

struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool Contains(TPointF P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
};

inline TRectF RectF(float ALeft, float ATop, float ARight, float ABottom) { return TRectF{ALeft, ATop, ARight, ABottom}; }

// 0xAARRGGBB, straight (not premultiplied) alpha.
using TAlphaColor = uint32_t;
inline constexpr TAlphaColor claBlack = 0xFF000000;
inline constexpr TAlphaColor claWhite = 0xFFFFFFFF;
inline constexpr TAlphaColor claNull = 0x00000000;

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand };
using TShiftState = TSet<TShiftStateItem, 16>;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Key codes (the desktop's virtual-key values).
inline constexpr uint16_t vkBack = 8;
inline constexpr uint16_t vkTab = 9;
inline constexpr uint16_t vkReturn = 13;
inline constexpr uint16_t vkEscape = 27;
inline constexpr uint16_t vkLeft = 37;
inline constexpr uint16_t vkUp = 38;
inline constexpr uint16_t vkRight = 39;
inline constexpr uint16_t vkDown = 40;

enum class TOrientation : uint8_t { Horizontal, Vertical };

// Where a control places itself in its parent: Client fills what the
// parent leaves; None keeps the control's own bounds.
enum class TAlignLayout : uint8_t { None, Top, Bottom, Left, Right, Client };

enum class TFontStyle : uint8_t { fsBold, fsItalic };
using TFontStyles = TSet<TFontStyle, 8>;

enum class TPrinterOrientation : uint8_t { poPortrait, poLandscape };

}  // namespace Fmx
