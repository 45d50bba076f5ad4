// AppKit stand-in: the shared font manager's list of fonts.
#pragma once

#include "Platform/MacShim/CoreFoundation.h"

// The names of the available fonts as an array of strings (the caller
// releases it): every family fontconfig lists under the library's font
// configuration, plus the Windows family names documents use whose metric
// twin is installed (Arial, Calibri, Times New Roman ...), sorted. Nil when
// no font is installed.
CFArrayRef NSFontManagerCopyAvailableFonts();
