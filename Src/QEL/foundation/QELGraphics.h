// Pictures, the picture store and graphic objects.
//
// Every image a document shows lives once in the document's picture store
// (TQELPictures) as a TQELPicture. A picture keeps the image file exactly as
// it was loaded (bytes and image type): writers store those bytes, never a
// re-encoding. From the bytes it derives a platform object that paints it
// (a bitmap, or a metafile).
//
// Graphic objects (TQELGraphicObj and its kinds) are the drawings placed in
// a document: lines, rectangles (also text-box frames), rounded rectangles,
// ellipses, horizontal rules, VML shapes, pictures and barcodes. Lengths are
// points unless a field says pixels; colours are 0x00RRGGBB; fractions 0..1;
// angles radians.
//
// Lifetime: a store holds its pictures through std::shared_ptr and a picture
// graphic keeps its picture alive the same way, so graphics, stores and
// copies between documents never dangle whatever order they are freed in.
// The use count (Use/_Release) is bookkeeping callers may read: Remove frees a
// picture from its store only while no graphic counts a use of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/formula/QELBarcode.h"

class TQELPictures;

// ---- Pictures -----------------------------------------------------------------------------

enum TQELGraphicBMPCanvasUpdate : uint8_t { agbcuNever = 0, agbcuOnce, agbcuPaginate };

// An image of a document: its file bytes and type, plus the platform object
// derived from them. The data stream is left at position 0 after every
// operation. Pictures are held by std::shared_ptr (the store's functions
// make them so); graphics refer to them through shared_from_this.
class TQELPicture : public TObject, public std::enable_shared_from_this<TQELPicture> {
 public:
  // Named "Picture" + (the store's count + 1), type aptBMP, no data. Not
  // added to AOwner (nil is taken as an empty store).
  explicit TQELPicture(TQELPictures* AOwner);
  ~TQELPicture() override;
  TQELPicture(const TQELPicture&) = delete;
  TQELPicture& operator=(const TQELPicture&) = delete;

  // Size in pixels of the platform object (0 when nothing is decoded).
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetWidth() = 0;
  // Copies the type, the data, the target and the user name, then
  // MakeIdName; not the id name, relationship id, use count or scratch fields.
  virtual void Assign(TQELPicture* APicture);
  virtual bool IsBitmap() { return true; }
  // Opens the file for reading and calls LoadFromStream.
  virtual void LoadFromFile(const std::u16string& AFilename);
  // Copies all of AStream (from its start) as the picture's data.
  // EQELLimitError "Picture is too large" beyond the limit PictureBytes
  // (Platform/QELLimits.h), before anything is copied.
  virtual void LoadFromStream(TStream& AStream);
  // With AUseOriginalExt the name's extension becomes "." + Ext.
  virtual void SaveToFile(const std::u16string& AFilename, bool AUseOriginalExt);
  // Writes the stored file bytes at AStream's position.
  virtual void SaveToStream(TStream& AStream);

  void Use() { ++FRefCount; }
  TQELPicture* _Use() { ++FRefCount; return this; }
  void _Release() { --FRefCount; }
  int32_t GetRefCount() const { return FRefCount; }

  // Same size and the same bytes.
  bool Equal(const TQELPicture* APicture) const;
  // "bmp", "jpeg", "png", "gif", "emf", "wmf", "tiff"; empty for the others.
  std::u16string Ext() const;
  TQELPictureType GetOrigType() const { return FOrigType; }
  // Stores the type and recomputes the user name.
  void SetOrigType(TQELPictureType AValue);
  // Gives the picture a name no other picture of its store bears
  // ("Picture" + n), and the user name that name when it has none.
  void MakeIdName();
  TMemoryStream& GetOrigData() { return *FOrigData; }
  const TMemoryStream& GetOrigData() const { return *FOrigData; }

  int32_t FRefCount = 0;
  // The store the picture was made for; nil once that store is gone (the
  // store clears it on the pictures it holds when it is freed).
  TQELPictures* FOwner;
  TQELPictureType FOrigType = aptBMP;
  std::unique_ptr<TMemoryStream> FOrigData;
  std::u16string FIdName;
  std::u16string FRId;       // package relationship id (DOCX reader)
  std::u16string FTarget;    // package target path (DOCX reader)
  std::u16string FUserName;  // FIdName + "." + Ext
  std::u16string FTempName;  // writer's scratch marker
  int32_t FTempIndex = 0;    // writer's scratch number
  // The platform cannot paint this picture (it keeps and writes its bytes).
  bool FUnsupported = false;
};

// A picture painted through a platform bitmap (created by the class factory).
//
// Pixels are decoded only to be painted. Loading keeps the file bytes and
// reads the pixel size from the file's header (GetWidth, GetHeight); the
// bitmap is decoded from the bytes the first time GetBitmap is asked for it
// (a device painting the picture, a caller wanting its pixels). The decoded
// pictures of the whole process are kept while their pixels fit the limit
// DecodedPixels (Platform/QELLimits.h): beyond it the least recently asked
// for lose their pixels, which decode again when asked, and a picture that
// alone exceeds the limit raises EQELLimitError "Picture is too large to
// decode". A picture whose header announces more than the limits ImageSide
// or ImagePixels allow is refused by that header when it is loaded: it keeps
// and writes its bytes, has size 0 and never decodes. Writers copy the bytes
// and decode nothing.
//
// A picture without bytes (made empty and drawn on) and a drawn canvas are
// their bitmap: its pixels are never dropped.
class TQELPictureBMP : public TQELPicture {
 public:
  explicit TQELPictureBMP(TQELPictures* AOwner);
  ~TQELPictureBMP() override;

  // The header's size (the bitmap's for a picture that is its bitmap); 0
  // for bytes that decode to nothing.
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  // The base copy; a source that is its bitmap gives its pixels, any other
  // its bytes, decoded when asked.
  void Assign(TQELPicture* APicture) override;
  void LoadFromFile(const std::u16string& AFilename) override;
  // The base load, then the size from the file's header. Bytes the platform
  // cannot decode still make a picture (kept and written back); its bitmap
  // stays empty.
  void LoadFromStream(TStream& AStream) override;
  void SaveToStream(TStream& AStream) override;

  // The bitmap, decoded first when it is not (see above); empty when the
  // bytes decode to nothing. The object stays the picture's for the
  // picture's life: only its pixels come and go.
  TQELBitmap* GetBitmap();
  // True while the bitmap holds pixels decoded from the bytes.
  bool IsDecoded() const { return FDecoded; }
  // Drops decoded pixels at once (they decode again when asked); the bitmap
  // of a picture that is its bitmap stays.
  void ReleaseBitmap();

 protected:
  // True when the bitmap's pixels are the picture (a drawn canvas).
  bool FOwnPixels = false;
  std::unique_ptr<TQELBitmap> FBitmap;

 private:
  bool IsItsBitmap() const { return FOwnPixels || FOrigData->GetSize() == 0; }
  // Reads the size from the header (decoding when the platform cannot).
  void ReadSize();
  void Decode();

  int32_t FPixWidth = 0;
  int32_t FPixHeight = 0;
  bool FDecoded = false;
  bool FNoPixels = false;  // refused by its header, or decoded to nothing
  int64_t FDecodedPixels = 0;
  std::list<TQELPictureBMP*>::iterator FDecodedAt;
};

// Pixels of decoded pictures alive in the process now (see TQELPictureBMP).
int64_t QELDecodedPicturePixels();
// How many times pictures have been decoded in this process.
uint64_t QELPictureDecodeCount();
// Drops the decoded pixels of every picture of the process.
void QELReleaseDecodedPictures();

// A bitmap picture drawn on by the system itself (barcodes), shared by name.
class TQELGraphicBMPCanvas : public TQELPictureBMP {
 public:
  // A bitmap of AWidth x AHeight pixels; no data until a graphic stores its
  // drawing (TQELGraphicBarcode::BeforeSave).
  TQELGraphicBMPCanvas(TQELPictures* AOwner, int32_t AWidth, int32_t AHeight);

  TQELGraphicBMPCanvasUpdate FUpdate = agbcuOnce;
};

// A metafile picture (EMF or WMF). This platform's metafile keeps the bytes
// but does not paint them, so the picture is marked unsupported; its size
// comes from the file's header (EMF frame, placeable-WMF bounding box).
class TQELGraphicMetafile : public TQELPicture {
 public:
  explicit TQELGraphicMetafile(TQELPictures* AOwner);
  ~TQELGraphicMetafile() override;

  int32_t GetHeight() override { return FPixHeight; }
  int32_t GetWidth() override { return FPixWidth; }
  bool IsBitmap() override { return false; }
  void LoadFromFile(const std::u16string& AFilename) override;
  // The base load, then the platform metafile loads the bytes; a failure of
  // that load is swallowed and leaves the metafile empty (size 0).
  void LoadFromStream(TStream& AStream) override;
  // The platform metafile handle.
  void* GetHandle() const;

 private:
  std::unique_ptr<TQELMetafile> FMetafile;
  int32_t FPixWidth = 0;
  int32_t FPixHeight = 0;
};

// The pictures of a store, held by shared pointer.
class TQELPicturesList : public TObject {
 public:
  TQELPicturesList() = default;
  ~TQELPicturesList() override;
  TQELPicturesList(const TQELPicturesList&) = delete;
  TQELPicturesList& operator=(const TQELPicturesList&) = delete;

  int32_t Count() const { return int32_t(FItems.size()); }
  // EListError outside 0..Count-1.
  TQELPicture* GetItems(int32_t AIndex) const;
  TQELPicture* Last() const { return GetItems(Count() - 1); }
  // Appends (nil is ignored) and returns the picture.
  TQELPicture* Add(std::shared_ptr<TQELPicture> APicture);
  // Index of that object, -1 when absent.
  int32_t Find(const TQELPicture* APicture) const;
  void Delete(int32_t AIndex);
  void Clear();

 protected:
  std::vector<std::shared_ptr<TQELPicture>> FItems;
};

// The picture store of a document.
// The picture type its bytes show (PNG, JPEG, GIF, TIFF, EMF, WMF, BMP);
// aptUnknown when they show none of them. The stream form reads from the
// start and keeps the stream's position.
TQELPictureType PictureTypeFromBytes(std::span<const uint8_t> ABytes);
TQELPictureType PictureTypeFromBytes(TStream& AStream);
// What a picture is for a writer: the type of its bytes, else its own.
TQELPictureType PictureTypeOf(const TQELPicture& APicture);

// The warning a reader records for a picture it left out of the document
// (what the picture was, and why).
inline constexpr int32_t QELWarnPictureLeftOut = 3660;
// Its reason for bytes that are no picture of a kind the store knows.
inline constexpr std::u16string_view QELPictureOfNoKnownKind = u"its bytes are no picture of a kind this reader knows";

class TQELPictures : public TQELPicturesList {
 public:
  TQELPictures() = default;
  ~TQELPictures() override;

  using TQELPicturesList::Find;
  // The first picture whose user name, id name, relationship id or target
  // equals the text exactly; nil when none.
  TQELPicture* Find(std::u16string_view AName) const;
  TQELPicture* FindByIdName(std::u16string_view AIdName) const;
  TQELPicture* FindByRId(std::u16string_view ARId) const;
  TQELPicture* FindByTarget(std::u16string_view ATarget) const;
  // The first picture with the same bytes; nil when none.
  TQELPicture* FindEqData(const TQELPicture* APicture) const;

  // A new picture of the type AStream's first bytes show, else of AExt's
  // type (as CreateFromExt); the stream's position is kept.
  std::shared_ptr<TQELPicture> CreateFromBytesOrExt(TStream& AStream, const std::u16string& AExt);
  // A new picture for the extension (dot optional, any case), not added:
  // nil for an unknown type, a metafile picture for EMF and WMF, a bitmap
  // picture otherwise.
  std::shared_ptr<TQELPicture> CreateFromExt(const std::u16string& AExt);
  // A new bitmap picture typed by AStream's first bytes (BMP, JPEG, EMF,
  // WMF, GIF, PNG, TIFF), not added and not loaded; nil when none matches.
  // The stream is left at position 0.
  std::shared_ptr<TQELPicture> CreateFromMagicNumber(TStream& AStream);

  // The picture named AFilename, else the file loaded as a new picture.
  // Raises "Can not find picture: " + name for a missing file and
  // "Unknown picture type \"ext\"" for a name whose extension is no image.
  TQELPicture* AddPicture(const std::u16string& AFilename);
  // A new picture loaded from AStream, of the type its bytes show, else of
  // AExt's type; nil (stream untouched) when neither names an image type.
  // A file's picture is typed the same way.
  TQELPicture* AddPicture(TStream& AStream, const std::u16string& AExt);
  // The picture named AId, else as above with the name AId.
  TQELPicture* AddPicture(TStream& AStream, const std::u16string& AExt, const std::u16string& AId);
  // A new picture typed by the stream's first bytes, or by a data-set
  // graphic-field header; nil (nothing added) otherwise.
  TQELPicture* AddPicture(TStream& AStream);
  // A new drawn canvas named AIdName, appended.
  TQELGraphicBMPCanvas* AddCanvas(const std::u16string& AIdName, int32_t AWidth, int32_t AHeight);
  // The canvas named AIdName (its use count increased, whatever size was
  // asked), else a new one. QELException "Picture is not BMP Canvas" when
  // the name belongs to another kind of picture.
  TQELGraphicBMPCanvas* AddIfNotHas(const std::u16string& AIdName, int32_t AWidth, int32_t AHeight);
  // A picture of this store with APicture's bytes: the equal one held, else
  // a new bitmap picture copied from it (Assign), appended.
  TQELPicture* AddIfNotHas(TQELPicture* APicture);
  // Frees APicture from the store when it is held and no use is counted.
  void Remove(TQELPicture* APicture);
};

// The open-dialog filter of the image files the program reads.
std::u16string QELKnownImageFileFormatsFilter();

// ---- Graphic objects --------------------------------------------------------------------

enum TQELGraphicType : uint8_t {
  agtUnknown = 0,
  agtLine,
  agtRotate,
  agtShape,
  agtPicture,
  agtBarcode,
  agtRectangle,
  agtHorizLine,
  agtRoundRect,
  agtEllipse,
};
enum TQELGrObjWrap : uint8_t { agowInLine = 0, agow_ParaLeft, agow_ParaRight, agowBehind, agowInFront };
enum TQELGrObjState : uint8_t { agosNormal = 0, agosSelected, agosGripHit, agosDrag };
enum TQELGrObjPositionType : uint8_t { agoptAlignment = 0, agoptAbsolute, agoptPercent };
enum TQELGrObjHorizPos : uint8_t {
  agohpAbsolute = 0, agohpLeft, agohpCenter, agohpRight, agohpInside, agohpOutside,
};
enum TQELGrObjHorizPosRelative : uint8_t {
  agohprMargin = 0, agohprPage, agohprColumn, agohprCharacter,
  agohprLeftMargin, agohprRightMargin, agohprInsideMargin, agohprOutsideMargin,
};
enum TQELGrObjVertPos : uint8_t {
  agovpAbsolute = 0, agovpTop, agovpCenter, agovpBottom, agovpInside, agovpOutside,
};
enum TQELGrObjVertPosRelative : uint8_t {
  agovprMargin = 0, agovprPage, agovprParagraph, agovprLine,
  agovprTopMargin, agovprBottomMargin, agovprInsideMargin, agovprOutsideMargin,
};
enum TQELGrObjWidthRelative : uint8_t {
  agowrMargin = 0, agowrPage, agowrLeftMargin, agowrRightMargin, agowrInsideMargin, agowrOutsideMargin,
};
enum TQELGrObjHeightRelative : uint8_t {
  agohrMargin = 0, agohrPage, agohrTopMargin, agohrBottomMargin, agohrInsideMargin, agohrOutsideMargin,
};
enum TQELGrObjectAlign : uint8_t { agoaLeft = 0, agoaRight };
enum TQELGrEditPoint : uint8_t {
  agepN = 0, agepS, agepE, agepW, agepNW, agepSW, agepNE, agepSE,
  agepCropN, agepCropS, agepCropW, agepCropE, agepRotate,
};
using TQELGrEditPointArray = std::vector<TQELGrEditPoint>;
enum TQELGrEdityStyle : uint8_t { agesNormal = 0, agesSmallGrips };
enum TQELGrCompoundLineStyle : uint8_t { agclsSingle = 0, agclsDouble, agclsThickThin, agclsThinThick, agclsTri };
enum TQELGrLineDashStyle : uint8_t {
  agldsSolid = 0, agldsRoundDot, agldsSquareDot, agldsDash,
  agldsDashDot, agldsLongDash, agldsLongDashDot, agldsLongDashDotDot,
};
enum TQELGrObjHorizAlignmentType : uint8_t { agohatLeft = 0, agohatCentered, agohatRight };
enum TQELGrTextBoxType : uint8_t { atbtNormal = 0, atbtFrame, atbtTable };
enum TQELTextBoxVertAlign : uint8_t { atbvaTop = 0, atbvaCenter, atbvaBottom };
enum TQELGraphicArrowHead : uint8_t { agahNone = 0, agahBlock, agahClassic, agahDiamond, agahOval, agahOpen };
enum TQELGraphicArrowLength : uint8_t { agalShort = 0, agalMedium, agalLong };
enum TQELGraphicArrowWidth : uint8_t { agawNarrow = 0, agawMedium, agawWide };

// The edit point sets (shared, constant).
extern const std::array<TQELGrEditPoint, 13> QELGrEditPointsRotate;
extern const std::array<TQELGrEditPoint, 9> QELGrEditPointsShape;
extern const std::array<TQELGrEditPoint, 8> QELGrEditPointsTextBox;

class TQELGraphicRotate;

// A drawing placed in a document, inline (held by a graphic run) or floating
// (held by its anchor paragraph's graphic list).
class TQELGraphicObj : public TObject {
 public:
  // Width 150, height 100, in front of the text, left and right outer
  // margins 9, absolute positions relative to column and paragraph; takes
  // the next process-wide id.
  TQELGraphicObj();
  ~TQELGraphicObj() override;
  TQELGraphicObj(const TQELGraphicObj&) = delete;
  TQELGraphicObj& operator=(const TQELGraphicObj&) = delete;

  // Copies what a graphic of the source's kind carries (the source may be
  // of another kind: each kind copies its own fields only from a source of
  // its kind or a derived one).
  virtual void Assign(const TQELGraphicObj* AGraphicObj);
  // Called by writers before the object's picture data is written.
  virtual void BeforeSave() {}
  virtual TQELGraphicType Type_() const { return agtUnknown; }
  // Graphics are stored only through the document formats: both do nothing.
  virtual void SaveToStream(TStream& AStream) { (void)AStream; }
  virtual void LoadFromStream(TStream& AStream) { (void)AStream; }
  // AX, AY in pixels: within the painted rotated box, 5 pixels tolerance.
  virtual bool Hit(double AX, double AY) const;
  // Recomputes the derived geometry (the rotated box).
  virtual void Precalc() {}
  // A new default object of the same kind (not a copy): a shape on AData as
  // its shape type (this one's when nil), a picture or barcode on AData as
  // its picture (this one's when nil); nil for the unknown kind.
  virtual std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const;

  // Copies AAdj into the adjust values (created when missing).
  void AddAdjust(const TQELIntegerList* AAdj);
  // Writes the comma-separated values over the adjust values position by
  // position, appending beyond their end (an empty item is the no-value
  // marker, a non-numeric one 0).
  void UpdateAdjust(const std::u16string& AAdj);
  int32_t EditPointCount() const { return int32_t(FEditPoints.size()); }
  // EListError outside the edit points.
  TQELGrEditPoint GetEditPoint(int32_t AIndex) const;
  double GetRotXOffs() const { return FRotXOffs; }
  double GetRotYOffs() const { return FRotYOffs; }
  double GetWidth() const { return FWidth; }
  double GetHeight() const { return FHeight; }
  // Store the size, drop the percentage size and Precalc.
  void SetWidth(double AValue);
  void SetHeight(double AValue);
  void SetCalcPosTop(double AValue) { FCalcPosTop = AValue; }
  // Size with the outer margins.
  double TotWidth() const { return FOMargLeft + FWidth + FOMargRight; }
  double TotHeight() const { return FOMargTop + FHeight + FOMargBottom; }
  // Width and height both above 0.
  bool Valid() const { return FWidth > 0 && FHeight > 0; }

  TObject* FOwner = nullptr;  // the holding run or paragraph (not owned)
  int32_t FId;
  TQELGrObjState FState = agosNormal;
  double FRotXOffs = 0;  // how far the rotated box reaches left of the unrotated one
  double FRotYOffs = 0;
  double FRotWidth = 0;  // size of the rotated box
  double FRotHeight = 0;
  double FPosLeft = 0;
  double FPosTop = 0;
  double FPercentLeft = 0;  // fractions of the reference area; a size of 0 or less is unused
  double FPercentTop = 0;
  double FPercentWidth = 0;
  double FPercentHeight = 0;
  double FCalcPosLeft = 0;  // computed by the layout
  double FCalcPosTop = 0;
  double FOMargLeft = 9;
  double FOMargTop = 0;
  double FOMargRight = 9;
  double FOMargBottom = 0;
  TQELGrObjWrap FWrap = agowInFront;
  TQELGrObjPositionType FHorizPosType = agoptAbsolute;
  TQELGrObjPositionType FVertPosType = agoptAbsolute;
  TQELGrObjHorizPos FHorizPos = agohpAbsolute;
  TQELGrObjHorizPosRelative FHorizPosRel = agohprColumn;
  TQELGrObjVertPosRelative FVertPosRel = agovprParagraph;
  TQELGrObjVertPos FVertPos = agovpAbsolute;
  TQELGrObjWidthRelative FWidthRel = agowrPage;
  TQELGrObjHeightRelative FHeightRel = agohrPage;
  bool FLockAnchor = false;
  int32_t FZIndex = 0;
  TQELGrObjectAlign FAlign = agoaLeft;
  // Adjust values of a shape; nil until set. EmptyEntry stands for the
  // shape type's default.
  std::unique_ptr<TQELIntegerList> FAdjust;
  TQELGrEditPointArray FEditPoints;
  TQELGrEdityStyle FEditSyle = agesNormal;
  std::u16string FURL;
  std::u16string FTitle;
  double FPixAbsX = 0;  // pixels: where the rotated box was last painted
  double FPixAbsY = 0;
  double FPixRotWidth = 0;
  double FPixRotHeight = 0;
  bool FDoNotCopy = false;  // a graphic list copy skips the object

  // Expires when the object is freed. Whoever points at the object without
  // owning it (a selection) keeps this beside the pointer: the text the
  // object stands in may be deleted under it.
  std::weak_ptr<const void> Lifetime() const;

 protected:
  double FWidth = 0;
  double FHeight = 0;

 private:
  mutable std::shared_ptr<const bool> FLifetime;  // made on first request
};

class TQELGraphicLine : public TQELGraphicObj {
 public:
  TQELGraphicLine() = default;

  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtLine; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  // The stroke colour in the platform's order (red and blue swapped).
  uint32_t GetStrokeTColor() const { return RevRGB(FStrokeColor); }
  void SetStrokeTColor(uint32_t AValue) { FStrokeColor = RevRGB(AValue); }

  bool FStroked = true;
  double FStrokeWeight = 0.75;
  uint32_t FStrokeColor = 0;
  TQELGrCompoundLineStyle FLineStyle = agclsSingle;
  TQELGrLineDashStyle FLineDashStyle = agldsSolid;
};

// The text area of a rotatable object. Its text is a sub-document of the
// document model, which sets FOwner.
class TQELGrTextBox {
 public:
  explicit TQELGrTextBox(TQELGraphicRotate* AGrObj);
  // Tells the holder of the text (FOnFree) that the box is gone.
  ~TQELGrTextBox();
  TQELGrTextBox(const TQELGrTextBox&) = delete;
  TQELGrTextBox& operator=(const TQELGrTextBox&) = delete;

  // Copies the margins, the vertical alignment and the adjust fractions.
  void Assign(const TQELGrTextBox* ATextBox);
  TQELGrTextBoxType GetType() const { return FType; }
  // A table box has no inner margins.
  void SetType(TQELGrTextBoxType AValue);
  // The text rectangle as fractions of the object's size.
  void SetAdjDimension(double AX1, double AY1, double AX2, double AY2);
  // Margins from the object's edges to the text, half the stroke included.
  double GetRealMargLeft() const;
  double GetRealMargTop() const;
  double GetRealMargRight() const;
  double GetRealMargBottom() const;
  double GetTextWidth() const;
  // The VML inset "l,t,r,b" (units cm, mm, in, pc, pt, else EMU).
  void SetMargsAsString(std::u16string_view S);
  // "lpt,tpt,rpt,bpt", shortest decimals.
  std::u16string GetMargsAsString() const;
  // AX, AY in pixels: inside the painted text area, FHitMarg inset.
  bool Hit(double AX, double AY) const;

  TObject* FOwner = nullptr;  // holder of the text (not owned)
  // Set by the holder of the text, which keeps a pointer to the box: called
  // when the box is freed with its object (a deleted paragraph, say), so the
  // holder forgets it. The holder clears it when it goes first.
  std::function<void(TQELGrTextBox*)> FOnFree;
  TQELGrTextBoxType FType = atbtNormal;
  double FMargLeft = 7.2;
  double FMargTop = 3.6;
  double FMargRight = 7.2;
  double FMargBottom = 3.6;
  TQELTextBoxVertAlign FVertAlign = atbvaTop;
  double FAdjX1 = 0;
  double FAdjY1 = 0;
  double FAdjX2 = 1;
  double FAdjY2 = 1;
  double FPixX1 = 0;  // pixels: the text area as last painted
  double FPixY1 = 0;
  double FPixX2 = 0;
  double FPixY2 = 0;
  double FHitMarg = 0;           // pixels
  TQELGraphicRotate* FGrObj;     // the object it belongs to (not owned)
};

// A line that can be rotated, filled and given a text box.
class TQELGraphicRotate : public TQELGraphicLine {
 public:
  TQELGraphicRotate();
  ~TQELGraphicRotate() override;

  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtRotate; }
  // The base test; a point inside the text area belongs to the text.
  bool Hit(double AX, double AY) const override;
  void Precalc() override;
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  // A new text box (replacing any), with the text-box edit points.
  TQELGrTextBox* AddTextBox();
  TQELGrTextBox* GetTextBox() const { return FTextBox.get(); }
  double GetAngle() const { return FAngle; }
  // Radians, counterclockwise; recomputes the rotated box.
  void SetAngle(double AValue);
  // Alpha in the top byte, then the fill colour.
  uint32_t GetFillARGB() const;
  uint32_t GetFillTColor() const { return RevRGB(FFillColor); }
  void SetFillTColor(uint32_t AValue) { FFillColor = RevRGB(AValue); }

  uint32_t FFillColor = 0xFFFFFF;
  double FFillAlpha = 1.0;
  bool FFilled = true;

 protected:
  double FAngle = 0;
  std::unique_ptr<TQELGrTextBox> FTextBox;
};

class TQELGraphicRectangle : public TQELGraphicRotate {
 public:
  TQELGraphicType Type_() const override { return agtRectangle; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;
};

class TQELGraphicHorizLine : public TQELGraphicRectangle {
 public:
  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtHorizLine; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  double GetPercent() const { return FPercent; }
  // Clamped to 0..1.
  void SetPercent(double AValue);

  int32_t FFullWidth = 0;  // pixels
  bool FIsFullWidth = false;
  // The rule's own alignment (hides the object alignment of the base).
  TQELGrObjHorizAlignmentType FAlign = agohatLeft;

 protected:
  double FPercent = 0;
};

class TQELGraphicRoundRect : public TQELGraphicRotate {
 public:
  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtRoundRect; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  double GetArcSize() const { return FArcSize; }
  // Clamped to 0..1.
  void SetArcSize(double AValue);
  // "n%" (n / 100) or "nf" (n / 65536), then clamped; other texts keep the
  // current value.
  void SetStrArcSize(std::u16string_view S);
  // The arc size times 100 followed by "%".
  std::u16string GestStrArcSize() const;

 protected:
  double FArcSize = 0;
};

class TQELGraphicEllipse : public TQELGraphicRotate {
 public:
  TQELGraphicType Type_() const override { return agtEllipse; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;
};

class TQELGraphicArrow {
 public:
  void Assign(const TQELGraphicArrow* AArrow);

  TQELGraphicArrowHead FHead = agahNone;
  TQELGraphicArrowLength FLength = agalShort;
  TQELGraphicArrowWidth FWidth = agawNarrow;
};

// A shape drawn from a VML shape type.
class TQELGraphicShape : public TQELGraphicRotate {
 public:
  // On AShapeType (may be nil), counting one use of it; raises QELException
  // when AShapeType is not held by shared pointer (made by a store).
  explicit TQELGraphicShape(TQELShapeType* AShapeType);
  explicit TQELGraphicShape(std::shared_ptr<TQELShapeType> AShapeType);
  ~TQELGraphicShape() override;

  // Copies id, title, description and arrows; takes the source's shape type
  // only when this shape has none.
  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtShape; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  TQELShapeType* GetShapeType() const { return FShapeType.get(); }
  TQELGraphicArrow* AddStartArrow();
  TQELGraphicArrow* AddEndArrow();
  // Splits alternative text "Title: t - Description: d" into title and
  // description; without the markers nothing is set.
  void SetAlt(const std::u16string& AAlt);
  TQELPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TQELPicture* APicture);

  std::u16string FShapeId;
  std::unique_ptr<TQELGraphicArrow> FStartArrow;
  std::unique_ptr<TQELGraphicArrow> FEndArrow;
  // The shape's own alternative-text title (hides the object title).
  std::u16string FTitle;
  std::u16string FDescription;
  bool FIsWatermark = false;
  std::u16string FTextPath;  // text of a text-path (word art) shape

 protected:
  std::shared_ptr<TQELShapeType> FShapeType;  // one use counted
  std::shared_ptr<TQELPicture> FPicture;      // shown in the shape; no use counted
};

// A picture placed in a document.
class TQELGraphicPicture : public TQELGraphicRotate {
 public:
  // On APicture (may be nil), counting one use; its pixel size becomes the
  // size in points. Raises QELException when APicture is not held by shared
  // pointer (made by a store).
  explicit TQELGraphicPicture(TQELPicture* APicture);
  explicit TQELGraphicPicture(std::shared_ptr<TQELPicture> APicture);
  ~TQELGraphicPicture() override;

  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtPicture; }
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  TQELPicture* GetPicture() const { return FPicture.get(); }
  // A new picture object on the same picture, copied from this one.
  std::unique_ptr<TQELGraphicPicture> Clone() const;
  void ClearCrop();
  bool HasCrop() const;
  // Alpha 1, saturation 0.25, everything else 0, not greyscale.
  void ResetAdjustments();
  // The picture's pixel size times AScale, rounded (no Precalc).
  void Scale(double AScale);
  // Sizes keeping the picture's aspect ratio (nothing when it has no
  // height); EZeroDivide for a picture of zero width.
  void SetWidthAutoHeight(double AWidth);
  void SetHeightAutoWidth(double AHeight);

  float GetAlpha() const { return FAlpha; }
  float GetContrast() const { return FContrast; }
  float GetBrightness() const { return FBrightness; }
  float GetSaturation() const { return FSaturation; }
  float GetRed() const { return FRed; }
  float GetGreen() const { return FGreen; }
  float GetBlue() const { return FBlue; }
  // Alpha and saturation clamp to 0..1, the others to -1..1.
  void SetAlpha(float AValue);
  void SetSaturation(float AValue);
  void SetBrightness(float AValue);
  void SetContrast(float AValue);
  void SetRed(float AValue);
  void SetGreen(float AValue);
  void SetBlue(float AValue);

  bool FFlipX = false;
  bool FFlipY = false;
  double FCropLeft = 0;  // fractions of the image cut away
  double FCropRight = 0;
  double FCropTop = 0;
  double FCropBottom = 0;
  bool FGrayscale = false;
  // The author's description of the picture (alternative text); empty
  // when there is none.
  std::u16string FDescription;

 protected:
  float FAlpha = 1.0f;
  float FContrast = 0;
  float FBrightness = 0;
  float FSaturation = 0.25f;
  float FRed = 0;
  float FGreen = 0;
  float FBlue = 0;
  std::shared_ptr<TQELPicture> FPicture;  // one use counted
};

// A barcode drawn on a canvas picture shared by all barcodes of one size.
class TQELGraphicBarcode : public TQELGraphicPicture {
 public:
  // abctUnknown becomes abctEAN13; the text is "12345678".
  TQELGraphicBarcode(TQELGraphicBMPCanvas* ACanvas, TQELBarcodeType AType);

  void Assign(const TQELGraphicObj* AGraphicObj) override;
  TQELGraphicType Type_() const override { return agtBarcode; }
  // Replaces the canvas picture's data by a BMP of the canvas bitmap (the
  // barcode's last painting).
  void BeforeSave() override;
  // A new barcode on AData as its canvas (this one's when nil or no canvas).
  std::unique_ptr<TQELGraphicObj> CreateSame(TObject* AData) const override;

  TQELGraphicBMPCanvas* GetCanvas() const;
  const std::u16string& GetText() const { return FText; }
  // An empty text is ignored.
  void SetText(const std::u16string& S);

  TQELBarcodeType FBarcodeType;
  double FFontsize = 0;

 protected:
  std::u16string FText;
};

// A list of graphics with the document's stores, used when copying. It owns
// its objects only when made owning (a paragraph's floating graphics).
class TQELGraphicObjList : public TObjectList<TQELGraphicObj> {
 public:
  TQELGraphicObjList(TQELPictures* APictures, TQELShapeTypes* AShapeTypes, bool AOwnsObjects = false);

  using TObjectList<TQELGraphicObj>::Add;
  // Replaces the contents by copies of AList's objects (skipping those
  // marked not to copy), their pictures and shape types found or added in
  // this list's stores. True when a copied rotatable object has a text box.
  // Copies need an owner: QELException on a list that does not own its
  // objects.
  bool Assign(const TQELGraphicObjList* AList);
  TQELGraphicShape* FindShapeById(std::u16string_view AId) const;
  TQELGraphicShape* FindWatermark() const;
  TQELGraphicObj* Selected() const;
  // The first object (list order) whose Hit accepts the pixel point.
  TQELGraphicObj* Hit(double AX, double AY) const;
  // The same over objects wrapped to the left or right of the paragraph.
  TQELGraphicObj* HitPara(double AX, double AY) const;
  // Takes the object out without freeing it (the caller owns it then);
  // True when it was there.
  bool Snatch(TQELGraphicObj* AGrObject);

  TQELPictures* FPictures;      // not owned; may be nil
  TQELShapeTypes* FShapeTypes;  // not owned; may be nil
};
