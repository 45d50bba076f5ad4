// The objects behind the stand-in's opaque references (for the stand-in's
// own sources; users see only the references).
//
// Every object derives from TQELMacObject, whose count CFRetain/CFRelease
// change; the last release deletes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/MacShim/CoreFoundation.h"
#include "Platform/MacShim/CoreGraphics.h"
#include "Platform/MacShim/CoreText.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

struct TQELMacObject {
  std::atomic<long> Refs{1};
  virtual ~TQELMacObject() = default;
};

struct __CFString : TQELMacObject {
  std::u16string Text;
  mutable std::string Utf8;  // made on first CFStringGetCStringPtr
  mutable bool Utf8Made = false;
};

// One stretch of an attributed string with the same attributes.
struct TQELMacAttrRun {
  CFIndex Length = 0;
  // Attribute name and value (retained), in the order first set.
  std::vector<std::pair<std::u16string, CFTypeRef>> Attrs;
};

struct __CFAttributedString : TQELMacObject {
  CFStringRef Text = nullptr;  // owned; replaced on every edit
  std::vector<TQELMacAttrRun> Runs;  // lengths add up to the text length
  CFIndex MaxLength = 0;
  ~__CFAttributedString() override;
};

struct __CFArray : TQELMacObject {
  std::vector<CFTypeRef> Values;  // retained
  ~__CFArray() override;
};

struct __CFData : TQELMacObject {
  std::string Bytes;
};

struct CGColorSpace : TQELMacObject {};

struct CGColor : TQELMacObject {
  CGFloat Components[4] = {0, 0, 0, 1};
};

struct CGDataProvider : TQELMacObject {
  std::string Bytes;
};

// Premultiplied 0xAARRGGBB pixels, Width per row, first row on top.
struct CGImage : TQELMacObject {
  size_t Width = 0;
  size_t Height = 0;
  bool HasAlpha = true;
  std::vector<uint32_t> Pixels;
  ~CGImage() override;
  // A Cairo surface over Pixels (made on first use, kept).
  cairo_surface_t* Surface();

 private:
  cairo_surface_t* FSurface = nullptr;
};

// The parts of the graphics state kept outside Cairo's own state.
struct TQELMacGState {
  CGAffineTransform CTM = {1, 0, 0, 1, 0, 0};
  CGFloat Fill[4] = {0, 0, 0, 1};
  CGFloat Stroke[4] = {0, 0, 0, 1};
  CGFloat LineWidth = 1;
  CGBlendMode Blend = kCGBlendModeNormal;
  CGFloat Alpha = 1;
  CGInterpolationQuality Interpolation = kCGInterpolationDefault;
  CGTextDrawingMode TextMode = kCGTextFill;
};

struct CGContext : TQELMacObject {
  cairo_surface_t* Surface = nullptr;  // referenced
  cairo_t* Cr = nullptr;
  bool IsBitmap = false;
  // Bitmap contexts: memory, size, row stride, bitmap info.
  uint8_t* Data = nullptr;
  std::unique_ptr<uint8_t[]> OwnedData;
  size_t Width = 0;
  size_t Height = 0;
  size_t BytesPerRow = 0;
  CGBitmapInfo Info = 0;
  // User space of the context before the CTM (device = Base x point).
  double BaseYY = 1;  // -1 for a bitmap context (y up)
  double BaseY0 = 0;  // its height for a bitmap context
  CGFloat ReportedWidth = 0;   // size reported by the clip box
  CGFloat ReportedHeight = 0;
  TQELMacGState G;
  std::vector<TQELMacGState> Stack;
  CGAffineTransform TextMatrix = {1, 0, 0, 1, 0, 0};
  ~CGContext() override;
  // Cairo's matrix := base x CTM.
  void ApplyCTM();
};

// Helpers shared by the stand-in's sources.
namespace qelmac {
// The object behind any reference (nil for nil).
TQELMacObject* Obj(CFTypeRef ARef);
CFStringRef MakeString(std::u16string AText);
// Cairo operator for a blend mode.
int CairoOperator(CGBlendMode AMode);
// Sets source colour (with the global alpha) and operator for painting.
void PrepareFill(CGContext* AContext);
void PrepareStroke(CGContext* AContext);
}  // namespace qelmac
