/*
 * Keeps image files as the bytes they came in and derives from them what is needed to show them. A
 * store creates a picture by looking at the leading bytes, falling back on an extension, then
 * loads it and appends it. Bitmap pictures take their size from the file header and decode on
 * demand. Decoded ones are registered in one process-wide list, ordered by last request, whose
 * pixel total is held under a limit by dropping the oldest. The list holds plain pointers, so a
 * picture must leave it before it dies or changes its bytes.
 */
#include "QEL/foundation/QELGraphics.h"

#include <cstring>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

// Pictures and the picture store. The graphic objects are in
// QELGraphics_Objects.cpp.

namespace {

// File signatures the store recognises beyond those of QELUtils.
constexpr std::array<uint8_t, 4> kMagicEMF = {0x01, 0x00, 0x00, 0x00};
// A placeable WMF starts with its key; a plain WMF with its type (1 memory,
// 2 disk) followed by the header size in 16-bit words (9).
constexpr std::array<uint8_t, 4> kMagicWMFPlaceable = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr std::array<uint8_t, 4> kMagicWMFMemory = {0x01, 0x00, 0x09, 0x00};
constexpr std::array<uint8_t, 4> kMagicWMFDisk = {0x02, 0x00, 0x09, 0x00};

// Assembling the value byte by byte makes the result independent of the machine's byte order and
// of alignment: bytes 34 12 give 0x1234.
uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t LE32(const uint8_t* P)
{
  // Each byte is widened before its shift; a plain P[3] << 24 would be done in signed int and
  // could reach the sign bit.
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
int32_t LE32S(const uint8_t* P) { return int32_t(LE32(P)); }

int32_t ScreenPPI()
{
  // The hook may be unset, so it is tested before the call; an unset hook or a result of 0 or less
  // gives 96.
  const int32_t ppi = QELScreenPPIX ? QELScreenPPIX() : 0;
  return ppi > 0 ? ppi : 96;
}

// A length of AUnits units, AUnitsPerInch to the inch, in screen pixels;
// 0 for a nonsensical header.
int32_t UnitsToPixels(int64_t AUnits, int64_t AUnitsPerInch)
{
  if (AUnits <= 0 || AUnitsPerInch <= 0) return 0;
  // Multiplying before dividing keeps the precision, and 64 bits hold the product of any 32-bit
  // extent. At 96 pixels per inch, 5080 units of 0.01 mm give 5080 * 96 / 2540 = 192. Fractions
  // are cut off.
  const int64_t px = AUnits * ScreenPPI() / AUnitsPerInch;
  return px > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(px);
}

// The size a metafile's header gives, in screen pixels (0 x 0 when the
// header is too short or names no size).
void MetafileSize(const TMemoryStream& AData, int32_t& AWidth, int32_t& AHeight)
{
  // Set first, so that every path that recognises nothing, a plain WMF included, reports 0 x 0.
  AWidth = AHeight = 0;
  const uint8_t* p = AData.Memory();
  const int64_t n = int64_t(AData.Bytes().size());
  // The length test comes first: it covers the signature read at 40 to 43 and keeps memcmp away
  // from empty data.
  if (n >= 44 && std::memcmp(p, kMagicEMF.data(), 4) == 0) {
    // EMR_HEADER: rclBounds at 8 (device units), rclFrame at 24 (0.01 mm),
    // signature " EMF" at 40.
    if (LE32(p + 40) == 0x464D4520) {
      // The frame is left, top, right, bottom at 24, 28, 32 and 36. Widening before the
      // subtraction avoids overflow with extreme coordinates, and an inverted frame gives a
      // negative extent, which UnitsToPixels turns into 0.
      AWidth = UnitsToPixels(int64_t(LE32S(p + 32)) - LE32S(p + 24), 2540);
      AHeight = UnitsToPixels(int64_t(LE32S(p + 36)) - LE32S(p + 28), 2540);
    }
  } else if (n >= 22 && std::memcmp(p, kMagicWMFPlaceable.data(), 4) == 0) {
    // Placeable header: bounding box (4 x int16) at 6, units per inch at 14.
    const int16_t left = int16_t(LE16(p + 6)), top = int16_t(LE16(p + 8));
    const int16_t right = int16_t(LE16(p + 10)), bottom = int16_t(LE16(p + 12));
    const uint16_t inch = LE16(p + 14);
    // A box 2880 units wide at 1440 per inch is 2 inches, so 192 pixels at 96 per inch. A zero
    // units-per-inch field gives 0 instead of a division by zero.
    AWidth = UnitsToPixels(int64_t(right) - left, inch);
    AHeight = UnitsToPixels(int64_t(bottom) - top, inch);
  }
}

std::u16string PictureName(int64_t N) { return u"Picture" + IntToStr(N); }

}  // namespace

TQELPictureType PictureTypeFromBytes(std::span<const uint8_t> ABytes)
{
  // The size is compared before the bytes, so input shorter than a signature simply fails to match
  // and nothing is read past its end.
  auto starts = [&](std::span<const uint8_t> ASig, size_t AAt = 0) {
    return ABytes.size() >= AAt + ASig.size() && std::memcmp(ABytes.data() + AAt, ASig.data(), ASig.size()) == 0;
  };
  static constexpr std::array<uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
  static constexpr std::array<uint8_t, 4> kTiffLE = {'I', 'I', 0x2A, 0x00}, kTiffBE = {'M', 'M', 0x00, 0x2A};
  static constexpr std::array<uint8_t, 4> kEmfSignature = {' ', 'E', 'M', 'F'};
  if (starts(QEL_MAGIC_PNG)) return aptPNG;
  if (starts(kJpeg)) return aptJPG;
  if (starts(QEL_MAGIC_GIF87a) || starts(QEL_MAGIC_GIF89a)) return aptGIF;
  if (starts(kTiffLE) || starts(kTiffBE)) return aptTIF;
  // An EMF header record, with the signature at 40; WMF files have their
  // own headers, so each metafile is written back under its own extension.
  if (starts(kMagicEMF) && starts(kEmfSignature, 40)) return aptEMF;
  if (starts(kMagicWMFPlaceable) || starts(kMagicWMFMemory) || starts(kMagicWMFDisk)) return aptWMF;
  // Data under 26 bytes is not accepted as a BMP even when it starts with the signature.
  if (starts(QEL_MAGIC_BMP) && ABytes.size() >= 26) return aptBMP;
  return aptUnknown;
}

TQELPictureType PictureTypeFromBytes(TStream& AStream)
{
  const int64_t at = AStream.GetPosition();
  // 44 bytes reach the end of the furthest signature tested, the four EMF bytes at offset 40. A
  // smaller buffer would make every EMF stream unknown.
  std::array<uint8_t, 44> head{};
  AStream.SetPosition(0);
  const int64_t got = AStream.Read(head.data(), int64_t(head.size()));
  AStream.SetPosition(at);
  // Only the bytes really read are examined; a negative result counts as none and gives
  // aptUnknown.
  return PictureTypeFromBytes(std::span<const uint8_t>(head.data(), size_t(std::max<int64_t>(got, 0))));
}

TQELPictureType PictureTypeOf(const TQELPicture& APicture)
{
  // The declared type matters only while the data is empty or unrecognised.
  const TQELPictureType type = PictureTypeFromBytes(APicture.GetOrigData().Bytes());
  return type != aptUnknown ? type : APicture.GetOrigType();
}

namespace {

// The decoded pictures of the process, least recently asked for first.
struct TDecodedPictures {
  // Not owned. A list is used because each picture keeps an iterator to its own entry
  // (FDecodedAt), which must survive the insertion, removal and moving of others.
  std::list<TQELPictureBMP*> Items;
  // The sum of FDecodedPixels over Items; Decode adds to it and ReleaseBitmap subtracts the same
  // amount.
  int64_t Pixels = 0;
  // Counts attempts, so a decode that fails is included.
  uint64_t Decodes = 0;
};

// Never freed: pictures held in static objects may go after it at exit.
TDecodedPictures& DecodedPictures()
{
  static auto* decoded = new TDecodedPictures;
  return *decoded;
}

}  // namespace

int64_t QELDecodedPicturePixels() { return DecodedPictures().Pixels; }

uint64_t QELPictureDecodeCount() { return DecodedPictures().Decodes; }

void QELReleaseDecodedPictures()
{
  // The loop ends because ReleaseBitmap takes the front picture out of Items. Sizes read from
  // headers stay known, and the pictures decode again when asked.
  TDecodedPictures& d = DecodedPictures();
  while (!d.Items.empty()) d.Items.front()->ReleaseBitmap();
}

// ---- TQELPicture ---------------------------------------------------------------------------

TQELPicture::TQELPicture(TQELPictures* AOwner)
    : FOwner(AOwner), FOrigData(std::make_unique<TMemoryStream>())
{
  // The name must be set before SetOrigType, which builds the user name from it. With two pictures
  // in the store this one becomes "Picture3", with the user name "Picture3.bmp".
  FIdName = PictureName(int64_t(AOwner ? AOwner->Count() : 0) + 1);
  SetOrigType(aptBMP);
}

TQELPicture::~TQELPicture() = default;

void TQELPicture::Assign(TQELPicture* APicture)
{
  if (!APicture || APicture == this) return;
  FOrigType = APicture->FOrigType;
  FOrigData->LoadFromStream(*APicture->FOrigData);
  APicture->FOrigData->SetPosition(0);
  FOrigData->SetPosition(0);
  FTarget = APicture->FTarget;
  FUserName = APicture->FUserName;
  // Runs last because it fills the user name only when the one just copied is empty. This
  // picture's own id name stays unless another picture of its store bears it.
  MakeIdName();
}

void TQELPicture::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  // A virtual call, so a bitmap picture opened by file name also goes through its own load and
  // reads its size.
  LoadFromStream(stream);
}

void TQELPicture::LoadFromStream(TStream& AStream)
{
  const int64_t size = AStream.GetSize();
  // Checked before Clear, so a refused stream leaves the previous data in place.
  if (size > QELLimit(TQELLimit::PictureBytes)) {
    QELLimitHit(TQELLimit::PictureBytes);
    throw EQELLimitError(u"Picture is too large", u"picture", size);
  }
  AStream.SetPosition(0);
  // AStream must not be this picture's own data stream, which is emptied here before the copy.
  FOrigData->Clear();
  FOrigData->CopyFrom(AStream, 0);
  AStream.SetPosition(0);
  FOrigData->SetPosition(0);
}

void TQELPicture::SaveToFile(const std::u16string& AFilename, bool AUseOriginalExt)
{
  // The extension follows the bytes: "photo.png" holding a GIF is written as "photo.gif".
  const std::u16string name = AUseOriginalExt ? ChangeFileExt(AFilename, u"." + Ext()) : AFilename;
  WriteFileAtomic(name, [this](TStream& AStream) { SaveToStream(AStream); });
}

void TQELPicture::SaveToStream(TStream& AStream)
{
  FOrigData->SetPosition(0);
  if (FOrigData->GetSize() > 0) AStream.WriteBuffer(FOrigData->Memory(), FOrigData->GetSize());
  FOrigData->SetPosition(0);
}

bool TQELPicture::Equal(const TQELPicture* APicture) const
{
  if (!APicture) return false;
  // Two pictures without data count as equal too.
  return FOrigData->Bytes() == APicture->FOrigData->Bytes();
}

std::u16string TQELPicture::Ext() const
{
  // The bytes decide (a GIF the model was told is a PNG is saved as a GIF).
  switch (PictureTypeOf(*this)) {
    case aptBMP: return u"bmp";
    case aptJPG: return u"jpeg";
    case aptPNG: return u"png";
    case aptGIF: return u"gif";
    case aptEMF: return u"emf";
    case aptWMF: return u"wmf";
    case aptTIF: return u"tiff";
    default: return {};
  }
}

void TQELPicture::SetOrigType(TQELPictureType AValue)
{
  FOrigType = AValue;
  // Ext looks at the bytes first, so AValue shapes the user name only while the data is empty or
  // unrecognised. Any earlier user name is replaced.
  const std::u16string ext = Ext();
  FUserName = ext.empty() ? FIdName : FIdName + u"." + ext;
}

void TQELPicture::MakeIdName()
{
  // The picture itself is skipped, so one already in the store does not clash with its own name.
  // Without a store no name is taken.
  auto taken = [this](const std::u16string& AName) {
    if (!FOwner) return false;
    for (int32_t i = 0; i < FOwner->Count(); ++i) {
      const TQELPicture* p = FOwner->GetItems(i);
      if (p != this && p->FIdName == AName) return true;
    }
    return false;
  };
  if (FIdName.empty() || taken(FIdName)) {
    // Counting starts at the store's size plus one and goes up past names in use. If two pictures
    // are held, "Picture1" and "Picture3", then 3 is taken and the result is "Picture4".
    int64_t n = int64_t(FOwner ? FOwner->Count() : 0) + 1;
    while (taken(PictureName(n))) ++n;
    FIdName = PictureName(n);
  }
  if (FUserName.empty()) FUserName = FIdName;
}

// ---- Bitmap pictures -------------------------------------------------------------------------

TQELPictureBMP::TQELPictureBMP(TQELPictures* AOwner) : TQELPicture(AOwner), FBitmap(QELCreate<TQELBitmap>()) {}

// Takes the plain pointer out of the process-wide list; without this a later eviction would call
// into a freed picture.
TQELPictureBMP::~TQELPictureBMP() { ReleaseBitmap(); }

// Asking for the size never decodes: it comes from the live bitmap when that is the picture, else
// from the values ReadSize stored.
int32_t TQELPictureBMP::GetHeight() { return IsItsBitmap() ? FBitmap->GetPixHeight() : FPixHeight; }
int32_t TQELPictureBMP::GetWidth() { return IsItsBitmap() ? FBitmap->GetPixWidth() : FPixWidth; }

void TQELPictureBMP::Assign(TQELPicture* APicture)
{
  if (!APicture || APicture == this) return;
  TQELPicture::Assign(APicture);
  ReleaseBitmap();
  auto* bmp = dynamic_cast<TQELPictureBMP*>(APicture);
  // A drawn source may have no bytes, or bytes older than its drawing, so its pixels are copied
  // and marked as this picture's own. They then stay out of the decoded list and are never
  // evicted.
  if (bmp && bmp->IsItsBitmap()) {
    FBitmap->Assign(bmp->FBitmap.get());
    FOwnPixels = true;
    return;
  }
  FOwnPixels = false;
  FBitmap->SetPixSize(0, 0);
  ReadSize();
}

void TQELPictureBMP::LoadFromFile(const std::u16string& AFilename) { TQELPicture::LoadFromFile(AFilename); }

void TQELPictureBMP::LoadFromStream(TStream& AStream)
{
  TQELPicture::LoadFromStream(AStream);
  // Pixels decoded from the previous bytes are dropped and their share is taken off the process
  // total before anything new is derived.
  ReleaseBitmap();
  if (FOwnPixels) {
    // A drawn canvas keeps what it was loaded with as its drawing.
    try {
      // Loaded directly and not through Decode, so a canvas is not entered in the decoded list and
      // its pixels cannot be evicted.
      FBitmap->LoadFromStream(*FOrigData, FOrigType);
    } catch (const QELException&) {
      // The bytes stay the picture; only the painting is lost.
    }
    FOrigData->SetPosition(0);
    return;
  }
  // ReleaseBitmap leaves alone a bitmap that was drawn while the picture had no bytes; those
  // pixels are cleared here, now that the bytes are the picture.
  FBitmap->SetPixSize(0, 0);
  ReadSize();
}

void TQELPictureBMP::SaveToStream(TStream& AStream) { TQELPicture::SaveToStream(AStream); }

void TQELPictureBMP::ReadSize()
{
  FPixWidth = FPixHeight = 0;
  FNoPixels = false;
  // Without bytes the bitmap is the picture and GetWidth and GetHeight ask it directly, so there
  // is nothing to read.
  if (FOrigData->GetSize() == 0) return;
  int32_t w = 0, h = 0;
  bool known = false;
  try {
    known = FBitmap->ReadPixSize(*FOrigData, FOrigType, w, h);
  } catch (const QELException&) {
    // Refused by its header (beyond the limits on images): the bytes stay
    // the picture, raising here would drop the image from the document.
    known = true;
    w = h = 0;
  }
  FOrigData->SetPosition(0);
  if (!known) {
    // Only decoding tells this platform the size.
    Decode();
    // The pixels just decoded stay registered, so the next GetBitmap finds them without decoding
    // again.
    w = FBitmap->GetPixWidth();
    h = FBitmap->GetPixHeight();
  }
  // The size is stored whole or not at all: 0 x 20 becomes 0 x 0. FNoPixels then stops GetBitmap
  // from attempting a decode on each request.
  FPixWidth = w > 0 && h > 0 ? w : 0;
  FPixHeight = w > 0 && h > 0 ? h : 0;
  FNoPixels = FPixWidth == 0;
}

// Must be called only while FDecoded is false, or the picture would be listed twice. Room is made
// from the front of the list: with a limit of 100, pictures of 60 and 30 held and 40 needed, the
// 60 is released and 30 + 40 fits.
void TQELPictureBMP::Decode()
{
  TDecodedPictures& d = DecodedPictures();
  const int64_t need = int64_t(FPixWidth) * FPixHeight;
  const int64_t limit = QELLimit(TQELLimit::DecodedPixels);
  // Tested before the eviction loop, so a picture that can never fit does not cost the others
  // their pixels.
  if (need > limit) {
    QELLimitHit(TQELLimit::DecodedPixels);
    throw EQELLimitError(u"Picture is too large to decode", u"picture", need);
  }
  while (!d.Items.empty() && d.Pixels + need > limit) d.Items.front()->ReleaseBitmap();
  ++d.Decodes;
  try {
    FBitmap->LoadFromStream(*FOrigData, FOrigType);
  } catch (const QELException&) {
    // Undecodable bytes stay the picture (written back as they came); only
    // the painting is lost.
    FBitmap->SetPixSize(0, 0);
  }
  FOrigData->SetPosition(0);
  // The total is charged with the bitmap's actual size, not the size the header announced.
  const int64_t pixels = int64_t(FBitmap->GetPixWidth()) * FBitmap->GetPixHeight();
  if (pixels <= 0) {
    // Remembers the failure so that painting does not retry it each time; ReadSize clears the flag
    // when new bytes arrive.
    FNoPixels = true;
    return;
  }
  FDecoded = true;
  // Kept so that ReleaseBitmap subtracts exactly what was added here, whatever size the bitmap has
  // by then.
  FDecodedPixels = pixels;
  FDecodedAt = d.Items.insert(d.Items.end(), this);
  d.Pixels += pixels;
}

// The object stays valid, but decoded pixels may be dropped when another picture is decoded, so
// use them before asking a different picture for its bitmap. Can raise EQELLimitError through
// Decode.
TQELBitmap* TQELPictureBMP::GetBitmap()
{
  if (FDecoded) {
    TDecodedPictures& d = DecodedPictures();
    // Moves the entry to the most recently asked end. Splicing relinks the node, so FDecodedAt
    // stays valid.
    d.Items.splice(d.Items.end(), d.Items, FDecodedAt);
  } else if (!IsItsBitmap() && !FNoPixels) {
    Decode();
  }
  return FBitmap.get();
}

void TQELPictureBMP::ReleaseBitmap()
{
  // Pictures that are their own bitmap never set FDecoded, so their pixels survive this call.
  if (!FDecoded) return;
  TDecodedPictures& d = DecodedPictures();
  d.Items.erase(FDecodedAt);
  d.Pixels -= FDecodedPixels;
  FDecoded = false;
  FDecodedPixels = 0;
  FBitmap->SetPixSize(0, 0);
}

TQELGraphicBMPCanvas::TQELGraphicBMPCanvas(TQELPictures* AOwner, int32_t AWidth, int32_t AHeight)
    : TQELPictureBMP(AOwner)
{
  // A canvas starts without bytes and would count as its own bitmap anyway; the flag keeps it so
  // once a drawing has been stored as its data.
  FOwnPixels = true;
  FBitmap->SetPixSize(AWidth, AHeight);
}

// ---- Metafile pictures -----------------------------------------------------------------------

TQELGraphicMetafile::TQELGraphicMetafile(TQELPictures* AOwner)
    : TQELPicture(AOwner), FMetafile(QELCreate<TQELMetafile>())
{
}

TQELGraphicMetafile::~TQELGraphicMetafile() = default;

void TQELGraphicMetafile::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream);
}

void TQELGraphicMetafile::LoadFromStream(TStream& AStream)
{
  TQELPicture::LoadFromStream(AStream);
  FPixWidth = FPixHeight = 0;
  try {
    // A new object for each load, so that a failed load cannot leave the previous metafile on
    // show.
    FMetafile = QELCreate<TQELMetafile>();
    FMetafile->LoadFromStream(*FOrigData);
    MetafileSize(*FOrigData, FPixWidth, FPixHeight);
  } catch (const QELException&) {
    // An unreadable metafile stays empty (size 0); its bytes are kept.
    FPixWidth = FPixHeight = 0;
  }
  FOrigData->SetPosition(0);
}

void* TQELGraphicMetafile::GetHandle() const { return FMetafile ? FMetafile->GetHandle() : nullptr; }

// ---- The store ---------------------------------------------------------------------------------

TQELPicturesList::~TQELPicturesList() { Clear(); }

TQELPicture* TQELPicturesList::GetItems(int32_t AIndex) const
{
  // Last on an empty store asks for index -1 and ends here as well.
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].get();
}

TQELPicture* TQELPicturesList::Add(std::shared_ptr<TQELPicture> APicture)
{
  if (!APicture) return nullptr;
  // Neither looks for duplicates nor sets FOwner, which the picture received when it was made.
  FItems.push_back(APicture);
  return APicture.get();
}

int32_t TQELPicturesList::Find(const TQELPicture* APicture) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == APicture) return int32_t(i);
  return -1;
}

void TQELPicturesList::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  // Held locally so the picture is still alive after the erase, when its owner is cleared. It is
  // freed on return if nobody else shares it.
  std::shared_ptr<TQELPicture> p = std::move(FItems[size_t(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
  // A graphic may still hold it; it no longer belongs to this store.
  if (p->FOwner == this) p->FOwner = nullptr;
}

void TQELPicturesList::Clear()
{
  // Pictures that outlive the store must not keep a pointer to it, since MakeIdName follows
  // FOwner. One made for another store keeps its owner.
  for (const auto& p : FItems)
    if (p->FOwner == this) p->FOwner = nullptr;
  FItems.clear();
}

TQELPictures::~TQELPictures() = default;

TQELPicture* TQELPictures::Find(std::u16string_view AName) const
{
  for (const auto& p : FItems)
    if (p->FUserName == AName) return p.get();
  return nullptr;
}

TQELPicture* TQELPictures::FindByIdName(std::u16string_view AIdName) const
{
  for (const auto& p : FItems)
    if (p->FIdName == AIdName) return p.get();
  return nullptr;
}

TQELPicture* TQELPictures::FindByRId(std::u16string_view ARId) const
{
  for (const auto& p : FItems)
    if (p->FRId == ARId) return p.get();
  return nullptr;
}

TQELPicture* TQELPictures::FindByTarget(std::u16string_view ATarget) const
{
  for (const auto& p : FItems)
    if (p->FTarget == ATarget) return p.get();
  return nullptr;
}

TQELPicture* TQELPictures::FindEqData(const TQELPicture* APicture) const
{
  for (const auto& p : FItems)
    if (p->Equal(APicture)) return p.get();
  return nullptr;
}

std::shared_ptr<TQELPicture> TQELPictures::CreateFromExt(const std::u16string& AExt)
{
  const TQELPictureType type = PictureTypeFromExt(AExt);
  if (type == aptUnknown) return nullptr;
  std::shared_ptr<TQELPicture> pic;
  if (type == aptEMF || type == aptWMF) {
    try {
      pic = std::make_shared<TQELGraphicMetafile>(this);
    } catch (const QELException&) {
      // A back end without metafiles (the macOS one): a bitmap picture that
      // keeps the bytes and is marked as not shown.
      pic = std::make_shared<TQELPictureBMP>(this);
      pic->FUnsupported = true;
    }
  } else {
    pic = std::make_shared<TQELPictureBMP>(this);
  }
  // The constructor marked the picture as BMP; this sets the real type and renames it, for example
  // to "Picture1.png". Loading and adding are left to the caller.
  pic->SetOrigType(type);
  return pic;
}

std::shared_ptr<TQELPicture> TQELPictures::CreateFromMagicNumber(TStream& AStream)
{
  const TQELPictureType type = PictureTypeFromBytes(AStream);
  AStream.SetPosition(0);
  if (type == aptUnknown) return nullptr;
  // Gives a bitmap picture even for EMF and WMF bytes, unlike CreateFromExt.
  auto pic = std::make_shared<TQELPictureBMP>(this);
  pic->SetOrigType(type);
  return pic;
}

std::shared_ptr<TQELPicture> TQELPictures::CreateFromBytesOrExt(TStream& AStream, const std::u16string& AExt)
{
  // What the bytes are decides; the name only where they say nothing (a
  // GIF given as PNG is a GIF, and is saved as one).
  const TQELPictureType type = PictureTypeFromBytes(AStream);
  // Going through the type's name reuses CreateFromExt, so recognised EMF or WMF bytes get a
  // metafile picture whatever the extension says.
  return CreateFromExt(type != aptUnknown ? std::u16string(QELPictureTypeName[size_t(type)]) : AExt);
}

TQELPicture* TQELPictures::AddPicture(const std::u16string& AFilename)
{
  // A file already added under this name is not read again, even if it has changed on disk.
  if (TQELPicture* held = FindByIdName(AFilename)) return held;
  if (!FileExists(AFilename)) throw QELException(u"Can not find picture: " + AFilename);
  const std::u16string ext = LowerCase(ExtractFileExt(AFilename));
  // The trial picture is discarded; it serves to refuse the extension before the file is read. A
  // PNG named "a.txt" is refused although its bytes would be recognised.
  if (!CreateFromExt(ext)) throw QELException(Format(u"Unknown picture type \"%s\"", {ext}));
  TMemoryStream data;
  data.LoadFromFile(AFilename);
  data.SetPosition(0);
  std::shared_ptr<TQELPicture> pic = CreateFromBytesOrExt(data, ext);
  pic->LoadFromStream(data);
  // The file name becomes the id name, which is how the next call finds the picture. The user name
  // keeps its generated form.
  pic->FIdName = AFilename;
  return Add(std::move(pic));
}

TQELPicture* TQELPictures::AddPicture(TStream& AStream, const std::u16string& AExt)
{
  std::shared_ptr<TQELPicture> pic = CreateFromBytesOrExt(AStream, AExt);
  if (!pic) return nullptr;
  pic->LoadFromStream(AStream);
  // Added after loading, so a load that raises leaves the store unchanged.
  return Add(std::move(pic));
}

TQELPicture* TQELPictures::AddPicture(TStream& AStream, const std::u16string& AExt, const std::u16string& AId)
{
  // When the name is already held, AStream is not read at all.
  if (TQELPicture* held = FindByIdName(AId)) return held;
  TQELPicture* pic = AddPicture(AStream, AExt);
  if (pic) pic->FIdName = AId;
  return pic;
}

TQELPicture* TQELPictures::AddPicture(TStream& AStream)
{
  if (std::shared_ptr<TQELPicture> pic = CreateFromMagicNumber(AStream)) {
    pic->LoadFromStream(AStream);
    return Add(std::move(pic));
  }
  // A data-set graphic field: 16-bit 1, 16-bit 0x0100, then the 32-bit
  // length of the image that follows.
  uint8_t header[8];
  AStream.SetPosition(0);
  const int64_t got = AStream.Read(header, 8);
  const int64_t size = AStream.GetSize();
  // The length must match the rest of the stream exactly. A 108-byte field starts 01 00 00 01 64
  // 00 00 00: 1, 0x0100 and 100 = 108 - 8. The test of got comes first, so a short read never
  // leads to unset header bytes being examined.
  if (got != 8 || LE16(header) != 1 || LE16(header + 2) != 0x0100 || int64_t(LE32(header + 4)) != size - 8) {
    AStream.SetPosition(0);
    return nullptr;
  }
  TMemoryStream image;
  if (size - 8 > QELLimit(TQELLimit::PictureBytes)) {
    QELLimitHit(TQELLimit::PictureBytes);
    throw EQELLimitError(u"Picture is too large", u"picture", size);
  }
  // The stream stands just past the 8 header bytes, so the copy starts at the image.
  image.CopyFrom(AStream, size - 8);
  AStream.SetPosition(0);
  auto pic = std::make_shared<TQELPictureBMP>(this);
  pic->SetOrigType(aptBMP);
  pic->LoadFromStream(image);
  return Add(std::move(pic));
}

TQELGraphicBMPCanvas* TQELPictures::AddCanvas(const std::u16string& AIdName, int32_t AWidth, int32_t AHeight)
{
  auto canvas = std::make_shared<TQELGraphicBMPCanvas>(this, AWidth, AHeight);
  canvas->FIdName = AIdName;
  Add(canvas);
  // The store's shared pointer keeps the canvas alive after the local one goes.
  return canvas.get();
}

TQELGraphicBMPCanvas* TQELPictures::AddIfNotHas(const std::u16string& AIdName, int32_t AWidth, int32_t AHeight)
{
  if (TQELPicture* held = FindByIdName(AIdName)) {
    auto* canvas = dynamic_cast<TQELGraphicBMPCanvas*>(held);
    if (!canvas) throw QELException(u"Picture is not BMP Canvas");
    canvas->Use();
    return canvas;
  }
  return AddCanvas(AIdName, AWidth, AHeight);
}

TQELPicture* TQELPictures::AddIfNotHas(TQELPicture* APicture)
{
  if (!APicture) return nullptr;
  if (TQELPicture* equal = FindEqData(APicture)) return equal;
  std::shared_ptr<TQELPicture> copy;
  if (!APicture->IsBitmap()) {
    // A metafile stays a metafile, loaded, so the copy paints (and sizes)
    // like its source.
    copy = CreateFromExt(APicture->Ext());
    // Assign copies bytes but does not fill the platform metafile or the stored size, so the copy
    // is loaded first; the Assign below then adds the target and user name.
    if (copy) copy->LoadFromStream(APicture->GetOrigData());
  }
  // Covers bitmap sources and metafiles whose extension gives no type.
  if (!copy) copy = std::make_shared<TQELPictureBMP>(this);
  copy->Assign(APicture);
  return Add(std::move(copy));
}

void TQELPictures::Remove(TQELPicture* APicture)
{
  // A counted use blocks the removal; a picture this store does not hold is ignored.
  if (!APicture || APicture->FRefCount > 0) return;
  const int32_t i = Find(APicture);
  if (i >= 0) Delete(i);
}

std::u16string QELKnownImageFileFormatsFilter()
{
  const std::u16string patterns = std::u16string(u"*.bmp") + u";*.jpg;*.jpeg" + u";*.wmf;*.emf" + u";*.png" +
                                  u";*.tif;*.tiff";
  // The part before the bar is the text shown, the part after it the patterns applied, so the list
  // appears twice.
  return u"Image files(" + patterns + u")|" + patterns;
}
