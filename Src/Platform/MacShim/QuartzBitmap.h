// The toolkit's macOS bitmap handle: a bitmap context holding the pixels and
// the image last made of them, cached until the pixels change.
//
// Every live handle is known to the stand-in, so that code handed an
// untyped platform handle (a TQELBitmap's GetHandle) can tell a Quartz
// bitmap from another back end's handle and never misreads one.
#pragma once

#include "Platform/MacShim/CoreGraphics.h"

struct TQuartzBitmap {
  TQuartzBitmap();
  // Releases context and image.
  ~TQuartzBitmap();
  TQuartzBitmap(const TQuartzBitmap&) = delete;
  TQuartzBitmap& operator=(const TQuartzBitmap&) = delete;

  CGContextRef Context = nullptr;  // owned; nil for an empty bitmap
  CGImageRef Image = nullptr;      // owned cache; nil until first asked
};

// AHandle as a Quartz bitmap when it is a live one; nil otherwise (nil, a
// freed handle, any other back end's handle).
TQuartzBitmap* QuartzBitmapFromHandle(void* AHandle);
// The cached image of the handle, made from its context when there is none
// yet (borrowed: the handle keeps it). Nil for a nil handle or context.
CGImageRef QuartzBitmapGetImage(TQuartzBitmap* AHandle);
// Drops the cached image; the owner calls it whenever the pixels change.
void QuartzBitmapInvalidate(TQuartzBitmap* AHandle);
// Releases context and image (the struct itself stays the caller's).
void QuartzBitmapClear(TQuartzBitmap* AHandle);
