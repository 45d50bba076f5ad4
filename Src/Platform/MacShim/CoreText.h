// Core Text stand-in over FreeType, HarfBuzz, fontconfig and Cairo: fonts by
// name with symbolic traits and metrics, and single-line text layout.
//
// Font names. CTFontCreateWithName takes a PostScript name
// ("LiberationSans-Bold") or a family name ("Arial", "Calibri"). Names are
// resolved through the library's own fontconfig file (the one the Linux
// platform layer compiles in), so Windows names map to their metric twins
// (Arial -> Liberation Sans, Calibri -> Carlito, Times New Roman ->
// Liberation Serif, ...) and unknown names to DejaVu; a name is never
// changed by the stand-in otherwise. Only TrueType/OpenType files are used.
//
// Metrics, scaled by size / units per em and unrounded: ascent and descent
// are the face's Windows values (OS/2 usWinAscent, usWinDescent), the
// leading is the horizontal header's line gap less what the Windows values
// add to the header's ascender and descender (never below 0), the underline
// comes from the post table. These are the figures the Linux platform layer
// lays text out with, so that both back ends break lines and pages alike
// (for Liberation fonts they equal the header's own values).
//
// Lines. CTLineCreateWithAttributedString shapes the text with HarfBuzz run
// by run (a run keeps one font and one colour); characters the font lacks
// come from a fallback face chosen by fontconfig, as the original falls back.
// Kerning and ligatures are not applied, so the advance of a text is the sum
// of the design advances of its glyphs. CTLineDraw draws the line at the
// context's text position through the text matrix and the CTM, then moves
// the text position to the end of the line; in kCGTextInvisible mode only
// the position moves. Missing font or colour attributes: Helvetica 12 and
// opaque black, as the original.
#pragma once

#include <cstdint>

#include "Platform/MacShim/CoreFoundation.h"
#include "Platform/MacShim/CoreGraphics.h"

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTLine* CTLineRef;

typedef uint32_t CTFontSymbolicTraits;
inline constexpr CTFontSymbolicTraits kCTFontTraitItalic = 1u << 0;
inline constexpr CTFontSymbolicTraits kCTFontTraitBold = 1u << 1;
inline constexpr CTFontSymbolicTraits kCTFontTraitMonoSpace = 1u << 10;

// Attribute names for CFAttributedStringSetAttribute: the value is a CTFontRef
// / a CGColorRef.
extern const CFStringRef kCTFontAttributeName;
extern const CFStringRef kCTForegroundColorAttributeName;

// ASize in points (0 or less: 12). AMatrix is ignored (nil expected). Never
// nil while any TrueType font is installed.
CTFontRef CTFontCreateWithName(CFStringRef AName, CGFloat ASize, const CGAffineTransform* AMatrix);
// A font of the same family with the traits in AMask set as in AValue (only
// bold and italic are known); ASize 0 keeps the size. Nil when the family has
// no face with those traits (no synthesised styles).
CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef AFont, CGFloat ASize, const CGAffineTransform* AMatrix,
                                             CTFontSymbolicTraits AValue, CTFontSymbolicTraits AMask);
CGFloat CTFontGetSize(CTFontRef AFont);
// Above the baseline, positive.
CGFloat CTFontGetAscent(CTFontRef AFont);
// Below the baseline, positive.
CGFloat CTFontGetDescent(CTFontRef AFont);
CGFloat CTFontGetLeading(CTFontRef AFont);
// Negative: below the baseline.
CGFloat CTFontGetUnderlinePosition(CTFontRef AFont);
CGFloat CTFontGetUnderlineThickness(CTFontRef AFont);
CGFloat CTFontGetCapHeight(CTFontRef AFont);
CGFloat CTFontGetXHeight(CTFontRef AFont);
unsigned CTFontGetUnitsPerEm(CTFontRef AFont);
CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef AFont);
// The face's family ("Liberation Sans"), PostScript ("LiberationSans-Bold")
// and full names; the caller releases them.
CFStringRef CTFontCopyFamilyName(CTFontRef AFont);
CFStringRef CTFontCopyPostScriptName(CTFontRef AFont);
CFStringRef CTFontCopyFullName(CTFontRef AFont);

// A line over a copy of the attributed string's text and attributes. Nil
// for nil.
CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef AString);
// Draws at the text position (see above).
void CTLineDraw(CTLineRef ALine, CGContextRef AContext);
// Width of the line (sum of advances); the largest ascent, descent and
// leading of its fonts into the optional outputs.
double CTLineGetTypographicBounds(CTLineRef ALine, CGFloat* AAscent, CGFloat* ADescent, CGFloat* ALeading);
CFIndex CTLineGetGlyphCount(CTLineRef ALine);
