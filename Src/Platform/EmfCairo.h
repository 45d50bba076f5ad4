// Enhanced metafiles drawn onto a cairo context, for the raster devices
// (screen, print preview, PNG output).
//
// The records are replayed by TEmfPlayer (Platform/EmfPlayer.h); this unit
// is its cairo sink. The picture's bounds are scaled into a destination
// rectangle; the drawing goes through a context of its own on the same
// surface, so a damaged or degenerate record never leaves the caller's
// context in cairo's error state, and the caller's matrix, clip and colours
// are as before afterwards. The picture never paints outside its rectangle
// or the caller's clip.
//
// Drawn: everything the player draws — paths filled and stroked with pens'
// dashes, caps and joins, path and rectangle clipping, text (with advances,
// alignment, escapement, underline and strike-out), bitmaps with hard or
// smooth stretching and a transparent colour.
#pragma once

#include "Platform/Emf.h"

typedef struct _cairo cairo_t;

// Draws AMF into the rectangle at AX, AY of AW x AH user units of ACairo
// (y downwards). Nothing is drawn for an empty rectangle or a context in
// an error state. EEmfError for a bad record (what came before it stays
// drawn); EQELLimitError for a bitmap beyond the image limits.
void EmfPlayCairo(cairo_t* ACairo, const TEmfReader& AMF, double AX, double AY, double AW, double AH);
