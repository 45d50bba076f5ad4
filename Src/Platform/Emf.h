// Enhanced metafiles (EMF) as a list of records, and a canvas that records
// drawing calls as EMF.
//
//  - TEmfReader walks the records of EMF bytes. A Windows metafile (WMF,
//    with or without its placeable header) is converted on load into the
//    EMF records that draw the same picture, so that a player knows one
//    record set only.
//  - TEmfRecord gives checked access to one record's parameters: every
//    read outside the record raises EEmfError naming the record, so a
//    player never reads beyond what a record holds.
//  - EmfDecodeBitmap turns the device-independent bitmap of a bitmap record
//    into 0x00RRGGBB pixels, under the limits ImagePixels and ImageSide.
//  - TEmfRecorder collects drawing calls as EMF records in memory and
//    answers the finished file.
//
// Untrusted input. Metafiles come from documents. The reader checks that the
// data starts with a header record; that every record is at least 8 bytes,
// a multiple of 4 and inside the data; that the header asks for at most
// 65,535 handles; that the data is within the limit MetafileBytes. A bad
// record raises EEmfError with its number, type and what is wrong; the
// player ends the replay there. Nothing sizes an allocation from a count
// before that count is checked against the bytes that must hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/QELException.h"

class EEmfError : public QELException {
  using QELException::QELException;
};

// Record types of enhanced metafiles (the numbers stored in the files).
enum TEmfRecordType : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPPERFLAGS = 16,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETCOLORADJUSTMENT = 23,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_SELECTPALETTE = 48,
  EMR_CREATEPALETTE = 49,
  EMR_SETPALETTEENTRIES = 50,
  EMR_RESIZEPALETTE = 51,
  EMR_REALIZEPALETTE = 52,
  EMR_EXTFLOODFILL = 53,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65,
  EMR_WIDENPATH = 66,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN = 71,
  EMR_FRAMERGN = 72,
  EMR_INVERTRGN = 73,
  EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_MASKBLT = 78,
  EMR_PLGBLT = 79,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
  EMR_POLYTEXTOUTA = 96,
  EMR_POLYTEXTOUTW = 97,
  EMR_SETICMMODE = 98,
  EMR_CREATECOLORSPACE = 99,
  EMR_SETCOLORSPACE = 100,
  EMR_DELETECOLORSPACE = 101,
  EMR_GLSRECORD = 102,
  EMR_GLSBOUNDEDRECORD = 103,
  EMR_PIXELFORMAT = 104,
  EMR_DRAWESCAPE = 105,
  EMR_EXTESCAPE = 106,
  EMR_SMALLTEXTOUT = 108,
  EMR_FORCEUFIMAPPING = 109,
  EMR_NAMEDESCAPE = 110,
  EMR_COLORCORRECTPALETTE = 111,
  EMR_SETICMPROFILEA = 112,
  EMR_SETICMPROFILEW = 113,
  EMR_ALPHABLEND = 114,
  EMR_SETLAYOUT = 115,
  EMR_TRANSPARENTBLT = 116,
  EMR_GRADIENTFILL = 118,
  EMR_SETLINKEDUFIS = 119,
  EMR_SETTEXTJUSTIFICATION = 120,
  EMR_COLORMATCHTOTARGETW = 121,
  EMR_CREATECOLORSPACEW = 122,
};

// Stock objects: a handle with the high bit set names one of them.
enum : uint32_t {
  EMF_STOCK_OBJECT = 0x80000000u,
  EMF_WHITE_BRUSH = 0x80000000u,
  EMF_LTGRAY_BRUSH = 0x80000001u,
  EMF_GRAY_BRUSH = 0x80000002u,
  EMF_DKGRAY_BRUSH = 0x80000003u,
  EMF_BLACK_BRUSH = 0x80000004u,
  EMF_NULL_BRUSH = 0x80000005u,
  EMF_WHITE_PEN = 0x80000006u,
  EMF_BLACK_PEN = 0x80000007u,
  EMF_NULL_PEN = 0x80000008u,
  EMF_OEM_FIXED_FONT = 0x8000000Au,
  EMF_ANSI_FIXED_FONT = 0x8000000Bu,
  EMF_ANSI_VAR_FONT = 0x8000000Cu,
  EMF_SYSTEM_FONT = 0x8000000Du,
  EMF_DEVICE_DEFAULT_FONT = 0x8000000Eu,
  EMF_DEFAULT_PALETTE = 0x8000000Fu,
  EMF_SYSTEM_FIXED_FONT = 0x80000010u,
  EMF_DEFAULT_GUI_FONT = 0x80000011u,
};

// The most handles a metafile may ask for: the count is a 16-bit field.
inline constexpr uint32_t kEmfMaxHandles = 65535;

struct TEmfPointL {
  int32_t X = 0;
  int32_t Y = 0;
};
struct TEmfSizeL {
  int32_t cx = 0;
  int32_t cy = 0;
};
struct TEmfRectL {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};
// A world transform as stored: x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
struct TEmfXForm {
  float eM11 = 1;
  float eM12 = 0;
  float eM21 = 0;
  float eM22 = 1;
  float eDx = 0;
  float eDy = 0;
};

// The header record's fields.
struct TEmfHeader {
  TEmfRectL Bounds;       // device units, inclusive
  TEmfRectL Frame;        // 0.01 mm, inclusive
  uint32_t Version = 0;
  uint32_t Bytes = 0;     // as the file claims (not trusted)
  uint32_t Records = 0;   // as the file claims (not trusted)
  uint16_t Handles = 0;   // handle table size, slot 0 reserved
  TEmfSizeL Device;       // reference device in pixels
  TEmfSizeL Millimeters;  // reference device in millimetres
  std::u16string Description;
};

// One record: its type, its size and its parameters (the bytes after the
// type and size fields). Valid while the reader that answered it lives.
class TEmfRecord {
 public:
  uint32_t Type = 0;
  uint32_t Size = 0;      // whole record, with the 8 bytes of type and size
  uint32_t Number = 0;    // 0-based position in the file
  std::string_view Params;

  // Little-endian reads at byte AOffset of Params; EEmfError beyond them.
  uint8_t U8(size_t AOffset) const;
  uint16_t U16(size_t AOffset) const;
  int16_t I16(size_t AOffset) const;
  uint32_t U32(size_t AOffset) const;
  int32_t I32(size_t AOffset) const;
  // A float; NaN and infinities read as 0, so no arithmetic on them
  // reaches an integer conversion.
  float F32(size_t AOffset) const;
  TEmfPointL PointL(size_t AOffset) const;
  TEmfSizeL SizeL(size_t AOffset) const;
  TEmfRectL RectL(size_t AOffset) const;
  TEmfXForm XForm(size_t AOffset) const;
  // ACount points of two 32-bit (PointsL) or two 16-bit (PointsS)
  // coordinates from AOffset; EEmfError when they do not fit the record.
  std::vector<TEmfPointL> PointsL(size_t AOffset, uint32_t ACount) const;
  std::vector<TEmfPointL> PointsS(size_t AOffset, uint32_t ACount) const;
  // ALength bytes from AOffset; EEmfError when they do not fit.
  std::string_view Bytes(size_t AOffset, uint64_t ALength) const;
  // ACount UTF-16 code units from AOffset.
  std::u16string Utf16(size_t AOffset, uint64_t ACount) const;
  // Raises EEmfError "EMF record <n> (type <t>): <AWhat>".
  [[noreturn]] void Fail(std::string_view AWhat) const;
};

// The records of one metafile.
class TEmfReader {
 public:
  TEmfReader() = default;
  // EMF or WMF bytes. EEmfError "Not a metafile" for anything else, for a
  // bad header record, or more than 65,535 handles; EQELLimitError beyond
  // the limit MetafileBytes.
  explicit TEmfReader(std::string AData);

  static bool IsEmf(std::string_view AData);
  // A placeable header (D7 CD C6 9A) or a plain WMF header.
  static bool IsWmf(std::string_view AData);

  const TEmfHeader& GetHeader() const { return FHeader; }
  // The EMF bytes (for a WMF: the converted records).
  const std::string& GetData() const { return FData; }
  // Width and height of the picture in 0.01 mm (from the frame), kept
  // within 32 bits whatever the header says.
  int32_t GetFrameWidth() const { return Extent(FHeader.Frame.Left, FHeader.Frame.Right); }
  int32_t GetFrameHeight() const { return Extent(FHeader.Frame.Top, FHeader.Frame.Bottom); }
  // Width and height in device units (from the bounds).
  int32_t GetWidth() const { return Extent(FHeader.Bounds.Left, FHeader.Bounds.Right); }
  int32_t GetHeight() const { return Extent(FHeader.Bounds.Top, FHeader.Bounds.Bottom); }

  // Starts again at the header.
  void Rewind();
  // The next record (the header first); False after the end-of-file record
  // or at the end of the data. EEmfError for a record smaller than 8
  // bytes, not a multiple of 4, or reaching beyond the data.
  bool Next(TEmfRecord& ARecord);

 private:
  // AHigh - ALow + 1 (inclusive edges), clamped to 32 bits.
  static int32_t Extent(int32_t ALow, int32_t AHigh)
  {
    const int64_t v = int64_t(AHigh) - ALow + 1;
    return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  }
  void ReadHeader();

  std::string FData;
  TEmfHeader FHeader;
  size_t FPos = 0;
  uint32_t FNumber = 0;
  bool FDone = false;
};

// A decoded bitmap: rows top first, pixels 0x00RRGGBB.
struct TEmfBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
  bool HasAlpha = false;  // bits 24-31 of Pixels hold the alpha the bitmap stores
};

// The device-independent bitmap of a record: the BITMAPINFO at AOffBmi
// (ACbBmi bytes) and the pixel bits at AOffBits (ACbBits bytes), offsets
// counted from the start of the record as the files store them. 1, 4, 8,
// 16, 24 and 32 bits per pixel, uncompressed, RLE8, RLE4 and bit fields.
// EEmfError for sizes outside the record, an unsupported format, or bits
// shorter than the image; EQELLimitError beyond ImagePixels or ImageSide.
// With AKeepAlpha, an uncompressed 32-bit bitmap keeps its fourth byte as
// alpha (HasAlpha).
TEmfBitmap EmfDecodeBitmap(const TEmfRecord& ARecord, uint32_t AOffBmi, uint32_t ACbBmi, uint32_t AOffBits,
                           uint32_t ACbBits, bool AKeepAlpha = false);

// Converts WMF bytes into EMF records that draw the same picture. EEmfError
// for a damaged file, as the reader.
std::string EmfFromWmf(std::string_view AWmf);

// 8-bit text's advances (one per byte) as advances per UTF-16 code unit of
// its decoded text, AByteOfUnit giving the byte each unit starts at (as
// CodePageToUnicode tells it): a double-byte character moves by both.
std::vector<int32_t> EmfAdvancesPerUnit(const std::vector<int32_t>& ADx, const std::vector<uint32_t>& AByteOfUnit);

// Drawing calls recorded as EMF in memory. Coordinates are logical units
// of the recording device (pixels at APixelsPerInch); the frame is the
// canvas size converted to 0.01 mm.
class TEmfRecorder {
 public:
  TEmfRecorder(int32_t AWidth, int32_t AHeight, int32_t APixelsPerInch = 96);

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }

  // Objects: each call answers the handle of a new object (1 and up),
  // which SelectObject selects and DeleteObject frees. A stock object is
  // named by its EMF_ constant.
  uint32_t CreatePen(uint32_t AStyle, int32_t AWidth, uint32_t AColorRef);
  uint32_t CreateBrush(uint32_t AStyle, uint32_t AColorRef, uint32_t AHatch = 0);
  // AHeight as in a logical font: negative asks for an em of -AHeight.
  uint32_t CreateFont(std::u16string_view AFaceName, int32_t AHeight, int32_t AWeight = 400, bool AItalic = false,
                      bool AUnderline = false, bool AStrikeOut = false, int32_t AEscapement = 0);
  void SelectObject(uint32_t AHandle);
  void DeleteObject(uint32_t AHandle);

  // State.
  void SaveDC();
  void RestoreDC(int32_t ALevel = -1);
  void SetTextColor(uint32_t AColorRef);
  void SetBkColor(uint32_t AColorRef);
  void SetBkMode(uint32_t AMode);
  void SetTextAlign(uint32_t AAlign);
  void SetPolyFillMode(uint32_t AMode);
  void SetMapMode(uint32_t AMode);
  void SetWindowOrg(int32_t AX, int32_t AY);
  void SetWindowExt(int32_t ACx, int32_t ACy);
  void SetViewportOrg(int32_t AX, int32_t AY);
  void SetViewportExt(int32_t ACx, int32_t ACy);
  void SetWorldTransform(const TEmfXForm& AXForm);
  void IntersectClipRect(const TEmfRectL& ARect);

  // Drawing.
  void MoveTo(int32_t AX, int32_t AY);
  void LineTo(int32_t AX, int32_t AY);
  void Rectangle(const TEmfRectL& ARect);
  void Ellipse(const TEmfRectL& ARect);
  void RoundRect(const TEmfRectL& ARect, int32_t ACornerW, int32_t ACornerH);
  void Arc(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd);
  void Pie(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd);
  void Chord(const TEmfRectL& ABox, TEmfPointL AStart, TEmfPointL AEnd);
  void Polyline(const std::vector<TEmfPointL>& APoints);
  void Polygon(const std::vector<TEmfPointL>& APoints);
  void PolyBezier(const std::vector<TEmfPointL>& APoints);
  void SetPixel(int32_t AX, int32_t AY, uint32_t AColorRef);
  void BeginPath();
  void EndPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  // Unicode text at the point; ADx (when not empty) the advance of each
  // character.
  void TextOut(int32_t AX, int32_t AY, std::u16string_view AText, const std::vector<int32_t>& ADx = {});
  // A bitmap (rows top first, 0x00RRGGBB) stretched into the rectangle.
  void StretchBitmap(const TEmfRectL& ADest, int32_t AWidth, int32_t AHeight, const std::vector<uint32_t>& APixels);
  // A bitmap of 0xAARRGGBB pixels (colour premultiplied by alpha) blended
  // into the rectangle at AConstantAlpha (0-255); APerPixel uses the
  // pixels' own alpha too.
  void AlphaBlend(const TEmfRectL& ADest, int32_t AWidth, int32_t AHeight, const std::vector<uint32_t>& APixels,
                  uint8_t AConstantAlpha, bool APerPixel);
  // The rectangle shaded from colour AFrom to ATo (colour references), left
  // to right or, with AVertical, top to bottom.
  void GradientFill(const TEmfRectL& ARect, uint32_t AFrom, uint32_t ATo, bool AVertical);
  // A comment record with the data (for the engine's bookmark, outline
  // and link comments).
  void Comment(std::string_view AData);
  // Any other record: its type and parameters (padded to a multiple of 4).
  void Record(uint32_t AType, std::string_view AParams) { Add(AType, AParams); }

  // The finished metafile: header, the records, end of file. Recording may
  // go on afterwards; the next call answers the longer file.
  std::string Finish() const;

 private:
  void Add(uint32_t AType, std::string_view AParams);
  uint32_t NewHandle();

  int32_t FWidth, FHeight, FPixelsPerInch;
  std::string FRecords;
  uint32_t FRecordCount = 0;
  uint32_t FHandles = 1;
  std::vector<uint32_t> FFreeHandles;
};
