// The whole stand-in for the macOS graphics frameworks: Core Foundation,
// Core Graphics, Core Text, PrintCore, AppKit's font manager and the
// toolkit's bitmap handle. Written from what the library's macOS back end
// expects of them, over Cairo, FreeType, HarfBuzz and fontconfig.
#pragma once

#include "Platform/MacShim/AppKit.h"
#include "Platform/MacShim/CoreFoundation.h"
#include "Platform/MacShim/CoreGraphics.h"
#include "Platform/MacShim/CoreText.h"
#include "Platform/MacShim/PrintCore.h"
#include "Platform/MacShim/QuartzBitmap.h"
