// One replay of enhanced metafiles for every output device.
//
// TEmfPlayer walks the records of a TEmfReader and keeps everything a
// metafile's drawing depends on: the mapping modes, window and viewport,
// the world transform, saved states, the object table (pens, brushes,
// fonts), the current position, paths under construction, clipping and
// text alignment. What it draws it hands to a TEmfSink in the sink's own
// units: paths of points already mapped (so rotations and shears of the
// world transform draw as recorded), a fill and a stroke for each, the
// clip as a list of paths, images with their corners, and text runs with
// their origin, direction, size and advances. A device (the PDF canvas, a
// cairo surface) only implements the sink.
//
// Beyond what the devices drew before: hatched brushes (lines eight device
// pixels apart over the background), gradient fills (bands and small
// triangles of one colour each), alpha blends and glyph-index text.
//
// Untrusted input. Every record is read through TEmfRecord's checked
// accessors; a handle outside the table, more than 32 saved states, a
// restore without a saved state, point counts beyond the record, more
// than 64 clipping paths or a path of more than 2^20 points raise
// EEmfError naming the record, and the replay ends there (what came before
// stays drawn). A mapping that is degenerate or not finite draws nothing
// until a later record mends it. Saved states share their clipping paths,
// and the work a gradient or hatch does is bounded whatever its numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emf.h"

struct TEmfPoint {
  double X = 0;
  double Y = 0;
};

// x' = A x + C y + E, y' = B x + D y + F.
struct TEmfAffine {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
  TEmfPoint Apply(double x, double y) const { return {A * x + C * y + E, B * x + D * y + F}; }
  TEmfPoint ApplyVector(double x, double y) const { return {A * x + C * y, B * x + D * y}; }
  // This transform first, then AThen.
  TEmfAffine Then(const TEmfAffine& AThen) const;
  // Finite, below 1e12 in every coefficient and invertible.
  bool Usable() const;
};

// A path in the sink's units. A curve holds its two control points and its
// end; a close ends the figure at its start, which becomes the current
// point.
struct TEmfPathOp {
  enum TKind : uint8_t { Move, Line, Curve, Close };
  TKind Kind = Move;
  TEmfPoint P[3];
};
using TEmfPath = std::vector<TEmfPathOp>;

struct TEmfStroke {
  uint32_t Color = 0;    // 0x00BBGGRR
  double Width = 0;      // sink units; 0 is the thinnest line the device draws
  uint32_t Style = 0;    // the pen's style bits: dashes, end caps, joins
  double MiterLimit = 10;
};
enum TEmfLineCap { elcRound, elcSquare, elcFlat };
enum TEmfLineJoin { eljRound, eljBevel, eljMiter };
// The dash lengths of a pen style for a line whose unit is AUnit (empty:
// solid), its end caps and joins.
std::vector<double> EmfDashes(uint32_t AStyle, double AUnit);
TEmfLineCap EmfLineCap(uint32_t AStyle);
TEmfLineJoin EmfLineJoin(uint32_t AStyle);

// Hatch styles of hatched brushes, as stored.
enum TEmfHatch : int32_t {
  ehNone = -1,
  ehHorizontal = 0,
  ehVertical = 1,
  ehFDiagonal = 2,
  ehBDiagonal = 3,
  ehCross = 4,
  ehDiagCross = 5,
};

struct TEmfFill {
  uint32_t Color = 0xFFFFFF;  // 0x00BBGGRR
  bool Winding = false;       // nonzero winding, else even-odd
};

// One clipping path; the clip is the picture's own area intersected with
// every path of the list.
struct TEmfClip {
  TEmfPath Path;
  bool Winding = true;
};

// A logical font as a metafile describes it.
struct TEmfLogFont {
  int32_t Height = -16;  // negative: the em; positive: the cell height
  int32_t Width = 0;
  int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
  int32_t Orientation = 0;
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  uint8_t CharSet = 0, OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
  std::u16string FaceName = u"Arial";
};

// A face's ascent and descent for an em of 1.
struct TEmfFontMetrics {
  double Ascent = 0.9;
  double Descent = 0.2;
};

// A run of text placed by the player.
struct TEmfTextRun {
  const TEmfLogFont* Font = nullptr;
  double Size = 0;         // the em, sink units
  TEmfPoint Origin;        // where the baseline starts
  TEmfPoint Direction;     // unit vector along the baseline
  TEmfPoint Up;            // unit vector from the baseline to the ascent
  std::u16string Text;     // characters, or
  std::vector<uint16_t> Glyphs;  // glyph indexes of the face
  std::vector<double> Advances;  // per character, sink units; empty: the face's own
  double Width = 0;        // the run's advance
  uint32_t Color = 0;      // 0x00BBGGRR
};

// A bitmap placed by the player: rows top first, 0x00RRGGBB pixels (with
// alpha in bits 24-31 when HasAlpha), its top-left, top-right and
// bottom-left corners in sink units.
struct TEmfImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
  bool HasAlpha = false;  // straight, not premultiplied
  bool Keyed = false;     // pixels of colour Key (0x00RRGGBB) are not drawn
  uint32_t Key = 0;
  bool Smooth = false;    // interpolate when stretching, else hard pixel edges
  TEmfPoint TopLeft, TopRight, BottomLeft;
};

class TEmfPlayer;

// What a device implements to show a metafile.
class TEmfSink {
 public:
  virtual ~TEmfSink() = default;
  // Fills (when AFill) and then strokes (when AStroke) the path.
  virtual void DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke* AStroke) = 0;
  // The clip from now on (empty: the whole picture).
  virtual void SetClip(const std::vector<TEmfClip>& AClip) = 0;
  virtual void DrawImage(const TEmfImage& AImage) = 0;
  virtual TEmfFontMetrics FontMetrics(const TEmfLogFont& AFont) = 0;
  // The advance of AText in AFont at an em of ASize.
  virtual double TextWidth(const TEmfLogFont& AFont, double ASize, std::u16string_view AText) = 0;
  virtual void DrawText(const TEmfTextRun& ARun) = 0;
  // The data of a comment record, with the player for the current mapping
  // and position.
  virtual void Comment(std::string_view /*AData*/, const TEmfPlayer& /*APlayer*/) {}
  // The mapping or world transform changed.
  virtual void MappingChanged(const TEmfPlayer& /*APlayer*/) {}
};

// How text outputs are clipped: by the state's clip, by their own
// rectangle when the record asks for it, by both, or not at all.
enum TEmfTextClip { etcNever, etcExplicit, etcState, etcStateAndExplicit };

struct TEmfPen {
  uint32_t Color = 0;  // 0x00BBGGRR
  double Width = 0;    // logical units; 0 is the device's thinnest line
  uint32_t Style = 0;
  bool Null = false;
};
struct TEmfBrush {
  uint32_t Color = 0xFFFFFF;
  bool Null = false;
  int32_t Hatch = ehNone;
};

// One device-context state.
struct TEmfDCState {
  TEmfPointL Position;
  TEmfSizeL WinExt{1, 1}, ViewExt{1, 1};
  TEmfPointL WinOrg, ViewOrg;
  TEmfXForm World;
  uint32_t MapMode = 1;
  uint32_t PolyFillMode = 1;  // alternate
  uint32_t StretchMode = 1;
  bool CounterClockwise = true;
  TEmfPen Pen;
  TEmfBrush Brush;
  uint32_t TextColor = 0;
  uint32_t TextAlign = 0;
  uint32_t BkMode = 2;  // opaque
  uint32_t BkColor = 0xFFFFFF;
  TEmfLogFont Font;
  double MiterLimit = 10;
  std::shared_ptr<const std::vector<TEmfClip>> Clip;  // null: no clip (shared by saved states)
  uint64_t ClipId = 0;  // 0: no clip; changes whenever Clip does
  bool MetaRgn = false;
};

struct TEmfObject {
  enum TKind : uint8_t { okFree, okPen, okBrush, okFont };
  TKind Kind = okFree;
  TEmfPen Pen;
  TEmfBrush Brush;
  TEmfLogFont Font;
};

class TEmfPlayer {
 public:
  // ABase maps the metafile's device units (those of its bounds) to the
  // sink's units.
  TEmfPlayer(TEmfSink& ASink, const TEmfReader& AMF, const TEmfAffine& ABase,
             TEmfTextClip ATextClip = etcStateAndExplicit);
  // Replays every record. EEmfError for a bad record, EQELLimitError for a
  // bitmap beyond the image limits; what came before stays drawn.
  void Play();

  // For sinks during the replay.
  const TEmfReader& GetMetafile() const { return FMF; }
  const TEmfDCState& GetState() const { return FStates.back(); }
  const TEmfAffine& GetMap() const { return FMap; }
  const TEmfAffine& GetBase() const { return FBase; }
  TEmfPoint Map(double x, double y) const { return FMap.Apply(x, y); }

 private:
  void Record(const TEmfRecord& R);
  bool StateRecord(const TEmfRecord& R);
  void Remap();
  TEmfDCState& D() { return FStates.back(); }
  TEmfObject& Slot(uint32_t AHandle, const TEmfRecord& R);
  void Select(uint32_t AHandle, const TEmfRecord& R);

  // Paths in logical units, kept mapped.
  void PathMove(double x, double y);
  void PathLine(double x, double y);
  void PathCurve(double x1, double y1, double x2, double y2, double x3, double y3);
  void PathClose();
  void PathRect(const TEmfRectL& R);
  void PathEllipse(const TEmfRectL& R);
  void PathRoundRect(const TEmfRectL& R, double cw, double ch);
  TEmfPoint PathArc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect);
  void PathPoints(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier);
  void PolyPoly(const TEmfRecord& R, bool A16, bool APolygon);
  void PolyDraw(const TEmfRecord& R, bool A16);
  void NewPath();
  // The rectangle's corners through AMap, as a closed path.
  static TEmfPath RectPath(const TEmfRectL& R, const TEmfAffine& AMap);

  // Painting.
  void Paint(bool AFill, bool AStroke);
  void Shape(bool AClosed);
  void FlushLines();
  void FillRect(const TEmfRectL& R, uint32_t AColor);
  TEmfStroke Stroke(const TEmfPen& APen) const;
  void SendClip(uint64_t AId, const std::vector<TEmfClip>& AClip);
  void UseStateClip();
  // Before a path grows: EEmfError beyond the most points a path holds
  // (gathered line-to records are drawn and started again instead).
  void Grow();
  void AddClip(const TEmfRecord& R, TEmfClip AClip, bool AReplace);
  void DeviceRegionClip(const TEmfRecord& R);

  void Text(const TEmfRecord& R, bool AUnicode);
  void Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
              int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
              uint32_t cbBits, bool ABottomUpSource, bool ATransparent, uint32_t ATransparentColor,
              int32_t AConstantAlpha = -1, bool APixelAlpha = false);
  void GradientFill(const TEmfRecord& R);
  // Fills a polygon of logical points with one colour.
  void FillPolygon(std::initializer_list<TEmfPoint> APoints, uint32_t AColor);
  // The hatch lines of the brush across APath, clipped to it.
  void Hatch(const TEmfPath& APath, bool AWinding, int32_t AHatch, uint32_t AColor);

  TEmfSink& FSink;
  const TEmfRecord* FRecord = nullptr;
  const TEmfReader& FMF;
  TEmfAffine FBase;
  TEmfAffine FMap;
  TEmfTextClip FTextClip;
  bool FUsable = true;
  bool FInPath = false;
  bool FLines = false;  // line-to records gathered into one stroke
  bool FPathHasPoint = false;
  TEmfPath FPath;
  std::vector<TEmfObject> FObjects;
  std::vector<TEmfDCState> FStates;
  uint64_t FNextClipId = 1;
  uint64_t FSentClipId = 0;
};
