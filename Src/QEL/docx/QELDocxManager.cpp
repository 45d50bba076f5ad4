#include "QEL/docx/QELDocxManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Platform/Deflate.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// The extension of a target, dot included ("" without one).
std::u16string TargetExt(const std::u16string& ATarget)
{
  const size_t slash = ATarget.find_last_of(u'/');
  const size_t dot = ATarget.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return std::u16string();
  return ATarget.substr(dot);
}

std::u16string LowerAscii(std::u16string S)
{
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return S;
}

// The prefix (with its colon) under which ARoot's document element binds
// the WordprocessingML namespace (transitional or strict); "" for the
// default namespace. False when the part does not bind it at all.
bool WordPrefix(const TXpgDOMNode* ARoot, std::u16string& APrefix)
{
  if (!ARoot || ARoot->Count() == 0) return false;
  const TXpgDOMNode* element = ARoot->GetItems(0);
  const TXpgDOMAttributes& attrs = element->GetAttributes();
  for (int32_t i = 0; i < attrs.Count(); ++i) {
    const TXpgDOMAttribute* a = attrs.GetItems(i);
    if (!xpgQELDOCX::XPGIsWordNamespace(a->GetValue())) continue;
    const std::u16string& name = a->GetName();
    if (name == u"xmlns") {
      APrefix.clear();
      return true;
    }
    if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0) {
      APrefix = name.substr(6) + u":";
      return true;
    }
  }
  return false;
}

// A part of no bytes at all is no XML part, though the XML reader takes it
// for an empty one: it is skipped as damaged.
void ManagerRequireBytes(TStream& AStream)
{
  if (AStream.GetSize() == 0) throw EOPCError(u"The part is empty");
}

// What is wrong with the bytes of a picture the store took, as far as can
// be seen without decoding them; empty when nothing is. Damaged are: a
// picture of no bytes, a PNG or JPEG file whose header gives no size, a GIF
// file without its signature, a PNG file whose chunks do not add up to
// their end chunk or fail their checksums, a GIF file whose blocks do not
// reach its trailer, and a JPEG file without its end mark (cut short).
std::u16string ManagerPictureDamage(TQELPicture& APict)
{
  TMemoryStream& data = APict.GetOrigData();
  const uint64_t size = uint64_t(data.GetSize());
  if (size == 0) return u"The part is empty";
  const TQELPictureType type = APict.GetOrigType();
  const uint8_t* bytes = data.Memory();
  static const std::u16string kNoPicture = u"Its bytes are no picture of its type";
  // A header that gives no size: GIF is judged by its signature and blocks
  // alone, as not every back end reads the size of one.
  if ((type == aptPNG || type == aptJPG) && (APict.GetWidth() <= 0 || APict.GetHeight() <= 0)) return kNoPicture;
  if (type == aptGIF && (size < 6 || std::memcmp(bytes, "GIF8", 4) != 0)) return kNoPicture;
  static const std::u16string kCut = u"It is cut short";
  if (type == aptPNG) {
    auto be32 = [&](uint64_t AAt) {
      return uint32_t(bytes[AAt]) << 24 | uint32_t(bytes[AAt + 1]) << 16 | uint32_t(bytes[AAt + 2]) << 8 | bytes[AAt + 3];
    };
    for (uint64_t at = 8; at + 12 <= size;) {
      const uint64_t length = be32(at);
      if (length > size - at - 12) return kCut;
      if (DeflateCrc32(0, bytes + at + 4, size_t(length + 4)) != be32(at + 8 + length))
        return u"Its bytes are garbled";
      if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return std::u16string();
      at += 12 + length;
    }
    return kCut;
  }
  if (type == aptGIF) {
    // Header, screen descriptor and its colour table, then extensions and
    // images (each a run of sub-blocks) up to the trailer.
    auto table = [&](uint64_t AFlagsAt) { return bytes[AFlagsAt] & 0x80 ? uint64_t(3) << ((bytes[AFlagsAt] & 7) + 1) : 0; };
    if (size < 13) return kCut;
    uint64_t at = 13 + table(10);
    auto subBlocks = [&] {
      while (at < size && bytes[at] != 0) at += 1 + uint64_t(bytes[at]);
      ++at;
    };
    while (at < size) {
      if (bytes[at] == 0x3B) return std::u16string();
      if (bytes[at] == 0x21) {
        at += 2;
      } else if (bytes[at] == 0x2C) {
        if (at + 10 > size) return kCut;
        at += 10 + table(at + 9) + 1;  // the descriptor, its colour table, the code size
      } else {
        return u"Its bytes are garbled";
      }
      subBlocks();
    }
    return kCut;
  }
  // A JPEG file ends with its end mark, though a few bytes may follow it.
  if (type == aptJPG) {
    const std::string_view tail(reinterpret_cast<const char*>(bytes + (size > 1024 ? size - 1024 : 0)),
                                size_t(std::min<uint64_t>(size, 1024)));
    if (tail.find("\xFF\xD9") == std::string_view::npos) return kCut;
  }
  return std::u16string();
}

// A whole decimal number (optional sign); ADefault when not one.
int32_t IntDef(const std::u16string& S, int32_t ADefault)
{
  if (S.empty()) return ADefault;
  size_t i = 0;
  bool neg = false;
  if (S[0] == u'-' || S[0] == u'+') {
    neg = S[0] == u'-';
    i = 1;
  }
  if (i >= S.size()) return ADefault;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return ADefault;
    v = v * 10 + (S[i] - u'0');
    if (v > int64_t(INT32_MAX) + 1) return ADefault;
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return ADefault;
  return int32_t(v);
}

}  // namespace

TDocxManager::TDocxManager(TQELDOP* ADOP, TQELNumberings* ANumberings, TQELHyperlinks* AHyperlinks,
                           TQELPictures* AGraphics)
    : FDocPropsCore(std::make_unique<TXpgSimpleDOM>()),
      FDocPropsApp(std::make_unique<TXpgSimpleDOM>()),
      FDocxDocument(std::make_unique<xpgQELDOCX::TDocxDocument>()),
      FDOP(ADOP),
      FNumberings(ANumberings),
      FHyperlinks(AHyperlinks),
      FPictures(AGraphics),
      FOPC(std::make_unique<TOPC_DOCX>())
{
  RouteErrors(FDocxDocument->FErrors);
}

TDocxManager::~TDocxManager()
{
  try {
    FOPC->Close();
  } catch (...) {
    // Closing a package read for loading writes nothing; nothing to report.
  }
}

void TDocxManager::RouteErrors(TXpgPErrors* AErrors)
{
  if (AErrors) AErrors->SetErrorEvent([this](TObject* Sender) { ErrorError(Sender); });
}

void TDocxManager::ErrorError(TObject* Sender)
{
  if (!FErrorList) return;
  if (auto* errors = dynamic_cast<TXpgPErrors*>(Sender)) FErrorList->Add(errors->GetErrorText());
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ParsePart(std::unique_ptr<TStream> AStream)
{
  if (!AStream) return nullptr;
  ManagerRequireBytes(*AStream);
  auto doc = std::make_unique<xpgQELDOCX::TDocxDocument>();
  AStream->SetPosition(0);
  doc->LoadFromStream(*AStream);
  return doc;
}

std::unique_ptr<TXpgSimpleDOM> TDocxManager::ParseDOM(std::unique_ptr<TStream> AStream)
{
  if (!AStream) return nullptr;
  ManagerRequireBytes(*AStream);
  auto dom = std::make_unique<TXpgSimpleDOM>();
  AStream->SetPosition(0);
  dom->LoadFromStream(*AStream);
  return dom;
}

bool TDocxManager::ReadOptional(const std::u16string& APart, const std::function<void()>& ARead)
{
  try {
    ARead();
    return true;
  } catch (const EQELLimitError&) {
    throw;  // a limit stops the load, whichever part reached it
  } catch (const QELException& e) {
    if (!OPCIsPartDamage(e)) throw;  // a fault of ours is no damage of the part
    if (FOnPartSkipped) FOnPartSkipped(APart, e.RaisedText());
    return false;
  }
}

bool TDocxManager::HoldsPartsBeside(const TOPCItem* AMain) const
{
  // The content types name the parts a package was written with.
  const std::u16string mainName = u"/" + AMain->AbsoluteTarget();
  const TOPC_ContentTypes* types = FOPC->FContentTypes.get();
  for (int32_t i = 0; types && i < types->Count(); ++i) {
    const auto* o = dynamic_cast<const TOPC_ContentTypeOverride*>(types->GetItems(i));
    if (!o || o->FPartName.size() < 2 || o->FPartName == mainName) continue;
    const std::u16string name = o->FPartName.substr(1);
    if (name.starts_with(u"docProps/") || name.starts_with(u"customXml/")) continue;  // the package's, not the main part's
    if (FOPC->FZIP->Find(name) >= 0) return true;
  }
  return false;
}

std::u16string TDocxManager::PartName(const TOPCItem* AOwner, std::u16string_view AType) const
{
  TOPCItemList items;
  if (AOwner && AOwner->FindByType(std::u16string(AType), items, true)) return items.GetItems(0)->AbsoluteTarget();
  const size_t slash = AType.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? AType : AType.substr(slash + 1));
}

void TDocxManager::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs);
}

void TDocxManager::LoadFromStream(TStream& AStream)
{
  // An encrypted package is an OLE compound file holding the encrypted ZIP:
  // say so, rather than that the ZIP is invalid.
  {
    static constexpr unsigned char kOLE[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8] = {};
    const int64_t at = AStream.GetPosition();
    const int64_t got = AStream.Read(head, 8);
    AStream.SetPosition(at);
    if (got == 8 && std::equal(head, head + 8, kOLE))
      throw EDocxEncryptedError(
          u"The file is encrypted (password-protected) or is not a DOCX package: an OLE compound file, not a ZIP "
          u"archive");
  }

  // 1. The package, its content types and relationship tree; relationships
  // of the main part's parts are optional as the parts themselves.
  FOPC->FOnRelsSkipped = [this](const std::u16string& APart, const std::u16string& AReason) {
    if (FOnPartSkipped) FOnPartSkipped(APart, AReason);
  };
  FOPC->OpenRead(AStream, FUseAltZip);

  // 2. The main document. Its errors name the part.
  {
    FMainPart.reset();
    FMainSection.reset();
    const std::u16string officeDocument(QELOPCDocx::kRelOfficeDocument);
    const TOPCItem* main = FOPC->FRoot ? FOPC->FRoot->FindByType(officeDocument) : nullptr;
    const std::u16string mainName = main ? main->AbsoluteTarget() : std::u16string();
    // A package whose main part is missing is still a readable ZIP archive.
    if (main && FOPC->FZIP && FOPC->FZIP->Find(mainName) < 0)
      throw EZipException(u"Can not find file " + mainName + u" in ZIP: the package lacks its main document part, "
                          u"which its relationships name; the ZIP archive itself is readable");
    QELNamingPart(mainName, [&] {
      std::unique_ptr<TStream> s = FOPC->ReadDocument();
      // A main part of no bytes is no document, though the XML reader takes
      // it for an empty one.
      if (s && s->GetSize() == 0)
        throw EOPCError(u"The main document part " + FOPC->FDocument->AbsoluteTarget() + u" is empty");
      const bool read = s != nullptr;
      if (s && FBodyLater) {
        // Everything but the final section properties is skipped unread; the
        // part is tokenized in full, so what would raise raises here.
        FMainSection = std::make_unique<xpgQELDOCX::TDocxDocument>();
        FMainSection->FReader->SetSectionOnly(FMainSection->GetDocument());
        s->SetPosition(0);
        FMainSection->LoadFromStream(*s);
        FMainPart = std::move(s);
      } else if (s) {
        s->SetPosition(0);
        FDocxDocument->LoadFromStream(*s);
      }
      // Well-formed XML of another kind (a theme, a part of no Office
      // format) is no document either: it would read as an empty one.
      if (read && !(FMainSection ? FMainSection : FDocxDocument)->FRoot->FDocumentRead)
        throw EOPCError(u"The main document part " + FOPC->FDocument->AbsoluteTarget() +
                        u" holds no WordprocessingML document (its root element is no w:document)");
    });
    FDocument = FDocxDocument->GetDocument();
  }

  // Every part from here on is optional: one that cannot be read is
  // skipped (see "Damaged parts" in the header).
  TOPCItem* main = FOPC->FDocument;
  auto name = [&](std::u16string_view AType) { return PartName(main, AType); };

  // The main part's relationships missing: every picture, header, footer,
  // note and link of the body goes with them. A package of nothing but the
  // main part needs none; one that holds parts beside it does.
  if (main && main->Count() == 0 && FOnPartSkipped && FOPC->FZIP) {
    const std::u16string rels = main->MakeFilename_rels();
    if (FOPC->FZIP->Find(rels) < 0 && HoldsPartsBeside(main))
      FOnPartSkipped(rels, u"Can not find file " + rels + u" in ZIP");
  }

  // 3. Images of the main document, in relationship order.
  if (FOPC->ReadDocImages()) {
    TOPCItemList items;
    for (int32_t i = 0; i < FOPC->FResultList->Count(); ++i) items.Add(FOPC->FResultList->GetItems(i));
    for (int32_t i = 0; i < items.Count(); ++i) AddPicture(items.GetItems(i));
  }

  // 4. Images of headers, footers and notes; a target already loaded adds
  // nothing.
  if (FOPC->ReadHeaderFooterImages()) {
    TOPCItemList items;
    for (int32_t i = 0; i < FOPC->FResultList->Count(); ++i) items.Add(FOPC->FResultList->GetItems(i));
    for (int32_t i = 0; i < items.Count(); ++i) {
      TOPCItem* item = items.GetItems(i);
      if (FPictures && FPictures->FindByTarget(item->GetTarget())) continue;
      AddPicture(item);
    }
  }

  // 5. Settings: applied only when the whole part could be read, and then
  // all of it (applying raises nothing a damaged part causes).
  {
    std::unique_ptr<TXpgSimpleDOM> settings;
    ReadOptional(name(QELOPCDocx::kRelSettings), [&] {
      if (std::unique_ptr<TStream> s = FOPC->ReadSettings()) settings = ParseDOM(std::move(s));
    });
    if (settings) {
      FDocxSettings = std::move(settings);
      ApplySettings();
    }
  }

  // 6. Theme.
  ReadOptional(name(QELOPCDocx::kRelTheme), [&] {
    if (std::unique_ptr<TStream> s = FOPC->ReadTheme()) FDocxTheme = ParseDOM(std::move(s));
  });

  // 7, 8. Styles and numbering: trees whose parse problems go to
  // ErrorError, kept only when the whole part was read.
  auto parseTree = [this](auto& ADest, std::unique_ptr<TStream> AStream) {
    if (!AStream) return;
    ManagerRequireBytes(*AStream);
    auto tree = std::make_unique<typename std::remove_reference_t<decltype(ADest)>::element_type>();
    RouteErrors(tree->FErrors);
    AStream->SetPosition(0);
    tree->LoadFromStream(*AStream);
    ADest = std::move(tree);
  };
  ReadOptional(name(QELOPCDocx::kRelStyles), [&] { parseTree(FDocxStyles, FOPC->ReadStyles()); });
  // The numbering's picture bullets only of a numbering part read.
  const bool numberingRead =
      ReadOptional(name(QELOPCDocx::kRelNumbering), [&] { parseTree(FDocxNumbering, FOPC->ReadNumbering()); });
  if (numberingRead && FDocxNumbering && FNumberings && FNumberings->FPictBullets && FOPC->ReadNumberingImages()) {
    TOPCItemList items;
    for (int32_t i = 0; i < FOPC->FResultList->Count(); ++i) items.Add(FOPC->FResultList->GetItems(i));
    for (int32_t i = 0; i < items.Count(); ++i) {
      TOPCItem* item = items.GetItems(i);
      if (item->FTargetMode == otmExternal) continue;  // never read from outside the package
      ReadOptional(item->AbsoluteTarget(), [&] {
        std::unique_ptr<TStream> data = FOPC->ItemReadStream(item);
        if (!data) return;
        data->SetPosition(0);
        TQELPicture* pict =
            AddPictureData(FNumberings->FPictBullets.get(), item, *data, LowerAscii(TargetExt(item->GetTarget())));
        if (pict) pict->FRId = item->GetId();
      });
    }
  }

  // 9, 10. Document properties; a part that cannot be read leaves its DOM
  // empty.
  TOPCItem* root = FOPC->FRoot.get();
  for (TXpgSimpleDOM* dom : {FDocPropsCore.get(), FDocPropsApp.get()}) {
    const bool core = dom == FDocPropsCore.get();
    const std::u16string_view type = core ? QELOPCDocx::kRelCoreProperties : QELOPCDocx::kRelExtendedProperties;
    if (!ReadOptional(PartName(root, type), [&] {
          if (std::unique_ptr<TStream> s = core ? FOPC->ReadDocPropsCore() : FOPC->ReadDocPropsApp()) {
            ManagerRequireBytes(*s);
            s->SetPosition(0);
            dom->LoadFromStream(*s);
          }
        }))
      dom->Clear();
  }

  // 11. Hyperlink relationships of the main document.
  TStringList links;
  if (FOPC->ReadHyperlinks(links) && FHyperlinks) FHyperlinks->Add(&links);
}

xpgQELDOCX::TCT_SectPr* TDocxManager::MainSectPr() const
{
  const xpgQELDOCX::TCT_Document* doc = FMainSection ? FMainSection->GetDocument() : nullptr;
  return doc && doc->FBody ? doc->FBody->FSectPr.get() : nullptr;
}

void TDocxManager::ReadMainBody(const std::function<void()>& AOnItems)
{
  if (!FMainPart) return;
  std::unique_ptr<TStream> s = std::move(FMainPart);
  xpgQELDOCX::TXPGReader* reader = FDocxDocument->FReader.get();
  reader->SetBodyItemsEvent(FDocxDocument->GetDocument(), AOnItems);
  struct TDetach {
    xpgQELDOCX::TXPGReader* Reader;
    ~TDetach() { Reader->SetBodyItemsEvent(nullptr, nullptr); }
  } detach{reader};
  s->SetPosition(0);
  QELNamingPart(FOPC->FDocument ? FOPC->FDocument->AbsoluteTarget() : std::u16string(),
                [&] { FDocxDocument->LoadFromStream(*s); });
}

TQELPicture* TDocxManager::AddPictureData(TQELPictures* AStore, TOPCItem* AItem, TStream& AData,
                                          const std::u16string& AExt)
{
  // The picture store keeps a picture its header shows to be beyond the
  // image limits, without pixels; the limit's hit on this thread tells.
  const TQELLimitWatch watch({TQELLimit::ImageSide, TQELLimit::ImagePixels});
  TQELPicture* pict = AStore->AddPicture(AData, AExt);
  const std::u16string part = AItem->FTargetMode == otmExternal ? AItem->GetTarget() : AItem->AbsoluteTarget();
  if (TQELLimit refused{}; watch.Hit(refused)) {
    if (FOnPictureRefused) FOnPictureRefused(part, refused);
  } else if (pict && FOnPictureDamaged) {
    if (const std::u16string why = ManagerPictureDamage(*pict); !why.empty()) FOnPictureDamaged(part, why);
  }
  return pict;
}

void TDocxManager::AddPicture(TOPCItem* AItem)
{
  if (!AItem || !FPictures) return;
  if (AItem->FTargetMode == otmExternal) {
    ReadOptional(AItem->GetTarget(), [&] { AddExternalPicture(AItem); });
    return;
  }
  ReadOptional(AItem->AbsoluteTarget(), [&] {
    std::unique_ptr<TStream> data = FOPC->ItemReadStream(AItem);
    if (!data) return;
    data->SetPosition(0);
    TQELPicture* pict = AddPictureData(FPictures, AItem, *data, TargetExt(AItem->GetTarget()));
    if (!pict) {
      if (FOnPictureLeftOut)
        FOnPictureLeftOut(AItem->AbsoluteTarget(), std::u16string(QELPictureOfNoKnownKind));
      return;
    }
    pict->FIdName = AItem->FName;
    pict->FRId = AItem->GetId();
    pict->FTarget = AItem->GetTarget();
  });
}

void TDocxManager::AddExternalPicture(TOPCItem* AItem)
{
  // Off unless the host names a folder: a document never decides on its
  // own what is read from the file system.
  if (FExternalImageFolder.empty()) return;
  const std::u16string target = AItem->GetTarget();
  if (target.size() <= 8) return;
  const std::string path = U8(target.substr(8));
  char resolved[PATH_MAX];
  char folder[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return;
  if (!realpath(U8(FExternalImageFolder).c_str(), folder)) return;
  std::string dir(folder);
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string file(resolved);
  if (file.compare(0, dir.size(), dir) != 0) return;
  struct stat st {};
  if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (st.st_size > QELLimit(TQELLimit::ImageStreamBytes)) {
    QELLimitHit(TQELLimit::ImageStreamBytes);
    return;
  }
  const std::u16string ext = TargetExt(target);
  if (!FPictures->CreateFromExt(ext)) return;  // an unknown external image is skipped
  TMemoryStream copy;
  {
    TFileStream fs(U16(file), fmOpenRead | fmShareDenyNone);
    copy.LoadFromStream(fs);
  }
  copy.SetPosition(0);
  TQELPicture* pict = AddPictureData(FPictures, AItem, copy, ext);
  if (!pict) return;
  pict->FIdName = AItem->FName;
  pict->FRId = AItem->GetId();
  pict->FTarget = target;
}

void DocxReadNoteNumbering(TQELNoteNumbering& ANumbering, int32_t AFormat, int32_t AStart, int32_t ARestart)
{
  // The formats the model knows (every one up to Thai counting).
  if (AFormat >= 0 && AFormat <= int32_t(anstxThaiCounting) && AFormat != int32_t(anstxBullet))
    ANumbering.FFormat = TQELNumberingStyleExType(AFormat);
  if (AStart >= 0) ANumbering.FStart = AStart;
  switch (ARestart) {
    case xpgQELDOCX::strnContinuous: ANumbering.FRestart = anrContinuous; break;
    case xpgQELDOCX::strnEachSect: ANumbering.FRestart = anrEachSection; break;
    case xpgQELDOCX::strnEachPage: ANumbering.FRestart = anrEachPage; break;
    default: break;
  }
}

void TDocxManager::ApplySettings()
{
  if (!FDocxSettings || !FDOP) return;
  std::u16string w;
  if (!WordPrefix(FDocxSettings->GetRoot(), w)) return;
  const TXpgDOMNode* root = FDocxSettings->GetRoot();
  const std::u16string settings = w + u"settings/";
  const std::u16string val = w + u"val";

  // Honour the value: <w:trackRevisions w:val="false"/> is off.
  if (const TXpgDOMNode* n = root->Find(settings + w + u"trackRevisions", false)) {
    const TXpgDOMAttribute* a = n->GetAttributes().Find(val);
    const std::u16string v = a ? LowerAscii(a->GetValue()) : u"true";
    FTrackRevisions = !(v == u"false" || v == u"0" || v == u"off");
  }
  if (const TXpgDOMNode* n = root->Find(settings + w + u"defaultTabStop", false)) {
    const int32_t v = IntDef(n->GetAttributes().FindValue(val), 0);
    if (v > 0) FDOP->SetTabWidth(v / 20.0);
  }
  if (const TXpgDOMNode* n = root->Find(settings + w + u"documentProtection", false)) {
    TQELDOPProtection* p = FDOP->FProtection.get();
    if (p) {
      const TXpgDOMAttributes& a = n->GetAttributes();
      const TXpgDOMAttribute* edit = a.Find(w + u"edit");
      const std::u16string e = edit ? edit->GetValue() : std::u16string();
      if (e != u"none") {
        if (e == u"comments")
          p->FEditing = adpeComments;
        else if (e == u"forms")
          p->FEditing = adpeForms;
        else if (e == u"trackChanges")
          p->FEditing = adpeTrackChanges;
        else
          p->FEditing = adpeReadOnly;
      }
      const std::u16string enf = LowerAscii(a.FindValue(w + u"enforcement"));
      p->FEnforcement = enf == u"1" || enf == u"true";
      p->FCryptProviderType = a.FindValue(w + u"cryptProviderType");
      p->FCryptAlgorithmClass = a.FindValue(w + u"cryptAlgorithmClass");
      p->FCryptAlgorithmType = a.FindValue(w + u"cryptAlgorithmType");
      p->FCryptAlgorithmSid = a.FindValue(w + u"cryptAlgorithmSid");
      p->FHash = a.FindValue(w + u"hash");
      p->FSalt = a.FindValue(w + u"salt");
      p->FCryptSpinCount = IntDef(a.FindValue(w + u"cryptSpinCount"), 0);
    }
  }
  // The document's language and number punctuation, kept for saving.
  if (const TXpgDOMNode* n = root->Find(settings + w + u"themeFontLang", false)) {
    const TXpgDOMAttributes& a = n->GetAttributes();
    FDOP->FThemeFontLang = a.FindValue(val);
    FDOP->FThemeFontLangEastAsia = a.FindValue(w + u"eastAsia");
    FDOP->FThemeFontLangBidi = a.FindValue(w + u"bidi");
  }
  if (const TXpgDOMNode* n = root->Find(settings + w + u"decimalSymbol", false))
    FDOP->FDecimalSymbol = n->GetAttributes().FindValue(val);
  if (const TXpgDOMNode* n = root->Find(settings + w + u"listSeparator", false))
    FDOP->FListSeparator = n->GetAttributes().FindValue(val);
  // How the notes are numbered throughout the document (a section may say
  // otherwise).
  for (const bool endnote : {false, true}) {
    const TXpgDOMNode* pr = root->Find(settings + w + (endnote ? u"endnotePr" : u"footnotePr"), false);
    if (!pr) continue;
    auto value = [&](const std::u16string& AName) -> const std::u16string* {
      const TXpgDOMNode* n = pr->Find(w + AName, false);
      const TXpgDOMAttribute* a = n ? n->GetAttributes().Find(val) : nullptr;
      return a ? &a->GetValue() : nullptr;
    };
    auto ordinal = [](const std::u16string* AText, const std::u16string_view* ANames, int32_t ACount) {
      for (int32_t i = 0; AText && i < ACount; ++i)
        if (ANames[i] == *AText) return i;
      return int32_t(-1);
    };
    const std::u16string* start = value(u"numStart");
    DocxReadNoteNumbering(endnote ? FDOP->FEndnoteNumbering : FDOP->FFootnoteNumbering,
                          ordinal(value(u"numFmt"), xpgQELDOCX::StrTST_NumberFormat, xpgQELDOCX::TST_NumberFormat_Count),
                          start ? IntDef(*start, -1) : -1,
                          ordinal(value(u"numRestart"), xpgQELDOCX::StrTST_RestartNumber, xpgQELDOCX::TST_RestartNumber_Count));
  }
  // Honour the value here too: <w:evenAndOddHeaders w:val="0"/> keeps one
  // header for all pages.
  if (const TXpgDOMNode* n = root->Find(settings + w + u"evenAndOddHeaders", false)) {
    const TXpgDOMAttribute* a = n->GetAttributes().Find(val);
    const std::u16string v = a ? LowerAscii(a->GetValue()) : u"true";
    const bool on = !(v == u"false" || v == u"0" || v == u"off");
    if (on && FDOP->FDefaultHdrsFtrs) FDOP->FDefaultHdrsFtrs = false;
    FEvenHeaders = on;
  }
}

void TDocxManager::Clear()
{
  FDocxDocument->FRoot->Clear();
  FDocument = nullptr;
  FMainPart.reset();
  FMainSection.reset();
  FDocPropsCore->Clear();
  FDocPropsApp->Clear();
  FDocxStyles.reset();
  FDocxNumbering.reset();
  FDocxTheme.reset();
  FDocxSettings.reset();
  FOPC->Clear();
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadDocumentPart(
    const std::u16string& APart, const std::function<std::unique_ptr<TStream>()>& AOpen,
    xpgQELDOCX::TST_RootDocType AKind)
{
  std::unique_ptr<xpgQELDOCX::TDocxDocument> doc;
  ReadOptional(APart, [&] { doc = ParsePart(AOpen()); });
  if (doc) doc->FRoot->FType = AKind;
  return doc;
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadHeaderFooter(bool AHeader, const std::u16string& AId)
{
  // A relationship of another type under that id is the main document's
  // fault: that raises, as before; only the part's own reading is optional.
  const std::u16string_view type = AHeader ? QELOPCDocx::kRelHeader : QELOPCDocx::kRelFooter;
  const TOPCItem* item = FOPC->FDocument ? FOPC->FDocument->Find(AId) : nullptr;
  if (item && item->FType != type) return ParsePart(AHeader ? FOPC->ReadHeader(AId) : FOPC->ReadFooter(AId));
  return ReadDocumentPart(
      item ? item->AbsoluteTarget() : AId,
      [&] { return AHeader ? FOPC->ReadHeader(AId) : FOPC->ReadFooter(AId); },
      AHeader ? xpgQELDOCX::strdtHeader : xpgQELDOCX::strdtFooter);
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadHeader(const std::u16string& AId)
{
  return ReadHeaderFooter(true, AId);
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadFooter(const std::u16string& AId)
{
  return ReadHeaderFooter(false, AId);
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadFootnotes()
{
  return ReadDocumentPart(PartName(FOPC->FDocument, QELOPCDocx::kRelFootnotes), [&] { return FOPC->ReadFootnotes(); },
                          xpgQELDOCX::strdtFootnotes);
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadEndnotes()
{
  return ReadDocumentPart(PartName(FOPC->FDocument, QELOPCDocx::kRelEndnotes), [&] { return FOPC->ReadEndnotes(); },
                          xpgQELDOCX::strdtEndnotes);
}

std::unique_ptr<xpgQELDOCX::TDocxDocument> TDocxManager::ReadComments()
{
  return ReadDocumentPart(PartName(FOPC->FDocument, QELOPCDocx::kRelComments), [&] { return FOPC->ReadComments(); },
                          xpgQELDOCX::strdtComments);
}

void TDocxManager::SaveCurrOPCItem()
{
  FCurrOPCItem = FOPC->FCurrItem;
}

std::u16string TDocxManager::FindPictTargetByRId(const std::u16string& ARId) const
{
  const TOPCItem* item = FCurrOPCItem ? FCurrOPCItem : FOPC->FDocument;
  if (!item) return std::u16string();
  const TOPCItem* child = item->Find(ARId);
  return child ? child->GetTarget() : std::u16string();
}
