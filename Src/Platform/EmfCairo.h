// The replay of an enhanced metafile onto a cairo context, for the raster
// devices (screen, print preview, PNG output).
//
// The picture's bounds are scaled into a destination rectangle; the
// metafile's own state (mapping modes, world transform, saved states,
// pens, brushes, fonts, paths, clipping) lives in a context of its own on
// the same surface, so a damaged or degenerate record never leaves the
// caller's context in cairo's error state, and the caller's matrix, clip
// and colours are as before afterwards.
//
// Drawn: lines, poly-lines, polygons, Béziers (32- and 16-bit points),
// poly-polygons, rectangles, rounded rectangles, ellipses, arcs, chords,
// pies, explicit paths, rectangle and path clipping, text (Unicode and
// ANSI, with advances, alignment, escapement, underline and strike-out),
// device-independent bitmaps (bit blocks, stretched and transparent
// blocks), pattern fills and region fills by their bounds. Not drawn:
// gradient fills, alpha blends, hatched and pattern brushes (a grey fill),
// glyph-index text, palettes and raster operations other than copy.
#pragma once

#include "Platform/Emf.h"

typedef struct _cairo cairo_t;

// Draws AMF into the rectangle at AX, AY of AW x AH user units of ACairo
// (y downwards). Nothing is drawn for an empty rectangle or a context in
// an error state. EEmfError for a bad record (what came before it stays
// drawn); EQELLimitError for a bitmap beyond the image limits.
void EmfPlayCairo(cairo_t* ACairo, const TEmfReader& AMF, double AX, double AY, double AW, double AH);
