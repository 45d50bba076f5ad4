// The saving half of the DOCX part manager: the fixed parts of every
// package it writes, part trees for the writer to fill, their storing, and
// the images stored on first use.
#include "QEL/docx/QELDocxManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace W = xpgQELDOCX;

namespace {

// The namespaces every document-type part declares on its root, in order.
constexpr std::pair<std::u16string_view, std::u16string_view> kDocNamespaces[] = {
    {u"xmlns:ve", u"http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {u"xmlns:o", u"urn:schemas-microsoft-com:office:office"},
    {u"xmlns:r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {u"xmlns:m", u"http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {u"xmlns:v", u"urn:schemas-microsoft-com:vml"},
    {u"xmlns:wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {u"xmlns:w10", u"urn:schemas-microsoft-com:office:word"},
    {u"xmlns:w", u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {u"xmlns:wne", u"http://schemas.microsoft.com/office/word/2006/wordml"},
};

// WriteDocProps replaces the text of Template and Company here and adds HyperlinkBase, which this
// text does not have, after AppVersion. The remaining values are stored as they stand.
constexpr std::u16string_view kAppTemplate =
    u"<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    u"xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    u"<Template>Normal.dotm</Template><TotalTime>0</TotalTime><Pages>1</Pages><Words>5</Words>"
    u"<Characters>29</Characters><Application>Microsoft Office Word</Application><DocSecurity>0</DocSecurity>"
    u"<Lines>1</Lines><Paragraphs>1</Paragraphs><ScaleCrop>false</ScaleCrop><Company></Company>"
    u"<LinksUpToDate>false</LinksUpToDate><CharactersWithSpaces>33</CharactersWithSpaces>"
    u"<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion>"
    u"</Properties>";

// The prefixes declared on this root must cover the names WriteDocProps adds: dc for title,
// subject and description, cp for keywords, category and contentStatus. Creator, lastModifiedBy,
// revision and the two dates are present already and get their text replaced in place.
constexpr std::u16string_view kCoreTemplate =
    u"<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    u"xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    u"<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><cp:revision>1</cp:revision>"
    u"<dcterms:created xsi:type=\"dcterms:W3CDTF\">2014-11-26T14:20:00Z</dcterms:created>"
    u"<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2014-11-26T14:20:00Z</dcterms:modified>"
    u"</cp:coreProperties>";

// WriteSettings finds its nodes in this text by their prefixed names: defaultTabStop,
// themeFontLang, decimalSymbol and listSeparator are changed in place, and w:compat marks where
// the note numbering goes. If one of the first four is taken out here, the matching setting is
// silently not written, because each lookup skips a node it does not find.
constexpr std::u16string_view kSettingsTemplate =
    u"<w:settings xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    u"xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    u"xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    u"xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\">"
    u"<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"1304\"/><w:hyphenationZone w:val=\"425\"/>"
    u"<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat/>"
    u"<w:rsids><w:rsidRoot w:val=\"00ED3005\"/><w:rsid w:val=\"00ED3005\"/><w:rsid w:val=\"00F36F4F\"/></w:rsids>"
    u"<m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:brkBin m:val=\"before\"/><m:brkBinSub m:val=\"--\"/>"
    u"<m:smallFrac m:val=\"off\"/><m:dispDef/><m:lMargin m:val=\"0\"/><m:rMargin m:val=\"0\"/>"
    u"<m:defJc m:val=\"centerGroup\"/><m:wrapIndent m:val=\"1440\"/><m:intLim m:val=\"subSup\"/>"
    u"<m:naryLim m:val=\"undOvr\"/></m:mathPr><w:themeFontLang w:val=\"sv-SE\"/>"
    u"<w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark1\" w:bg2=\"light2\" w:t2=\"dark2\" w:accent1=\"accent1\" "
    u"w:accent2=\"accent2\" w:accent3=\"accent3\" w:accent4=\"accent4\" w:accent5=\"accent5\" "
    u"w:accent6=\"accent6\" w:hyperlink=\"hyperlink\" w:followedHyperlink=\"followedHyperlink\"/>"
    u"<w:shapeDefaults><o:shapedefaults v:ext=\"edit\" spidmax=\"2050\"/><o:shapelayout v:ext=\"edit\">"
    u"<o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout></w:shapeDefaults>"
    u"<w:decimalSymbol w:val=\",\"/><w:listSeparator w:val=\";\"/></w:settings>";

// Of this text WriteTheme changes just the typeface of the two a:latin nodes, one under
// a:majorFont and one under a:minorFont. The faces listed by script, the colours and the format
// scheme go out unchanged whatever fonts the document uses.
constexpr std::u16string_view kThemeTemplate =
    u""
    u"<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
    u"<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/>"
    u"</a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/>"
    u"</a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    u"<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2><a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3>"
    u"<a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4><a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5>"
    u"<a:accent6><a:srgbClr val=\"F79646\"/></a:accent6><a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
    u"<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink></a:clrScheme><a:fontScheme name=\"Office\">"
    u"<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
    u"<a:font script=\"Jpan\" typeface=\"Arial\"/><a:font script=\"Hang\" typeface=\"Arial\"/>"
    u"<a:font script=\"Hans\" typeface=\"Arial\"/><a:font script=\"Hant\" typeface=\"Arial\"/>"
    u"<a:font script=\"Arab\" typeface=\"Times New Roman\"/><a:font script=\"Hebr\" typeface=\"Times New Roman\"/>"
    u"<a:font script=\"Thai\" typeface=\"Angsana New\"/><a:font script=\"Ethi\" typeface=\"Nyala\"/>"
    u"<a:font script=\"Beng\" typeface=\"Vrinda\"/><a:font script=\"Gujr\" typeface=\"Shruti\"/>"
    u"<a:font script=\"Khmr\" typeface=\"MoolBoran\"/><a:font script=\"Knda\" typeface=\"Tunga\"/>"
    u"<a:font script=\"Guru\" typeface=\"Raavi\"/><a:font script=\"Cans\" typeface=\"Euphemia\"/>"
    u"<a:font script=\"Cher\" typeface=\"Plantagenet Cherokee\"/>"
    u"<a:font script=\"Yiii\" typeface=\"Microsoft Yi Baiti\"/>"
    u"<a:font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/><a:font script=\"Thaa\" typeface=\"MV Boli\"/>"
    u"<a:font script=\"Deva\" typeface=\"Mangal\"/><a:font script=\"Telu\" typeface=\"Gautami\"/>"
    u"<a:font script=\"Taml\" typeface=\"Latha\"/><a:font script=\"Syrc\" typeface=\"Estrangelo Edessa\"/>"
    u"<a:font script=\"Orya\" typeface=\"Kalinga\"/><a:font script=\"Mlym\" typeface=\"Kartika\"/>"
    u"<a:font script=\"Laoo\" typeface=\"DokChampa\"/><a:font script=\"Sinh\" typeface=\"Iskoola Pota\"/>"
    u"<a:font script=\"Mong\" typeface=\"Mongolian Baiti\"/><a:font script=\"Viet\" typeface=\"Times New Roman\"/>"
    u"<a:font script=\"Uigh\" typeface=\"Microsoft Uighur\"/></a:majorFont><a:minorFont>"
    u"<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
    u"<a:font script=\"Jpan\" typeface=\"Arial\"/><a:font script=\"Hang\" typeface=\"Arial\"/>"
    u"<a:font script=\"Hans\" typeface=\"Arial\"/><a:font script=\"Hant\" typeface=\"Arial\"/>"
    u"<a:font script=\"Arab\" typeface=\"Arial\"/><a:font script=\"Hebr\" typeface=\"Arial\"/>"
    u"<a:font script=\"Thai\" typeface=\"Cordia New\"/><a:font script=\"Ethi\" typeface=\"Nyala\"/>"
    u"<a:font script=\"Beng\" typeface=\"Vrinda\"/><a:font script=\"Gujr\" typeface=\"Shruti\"/>"
    u"<a:font script=\"Khmr\" typeface=\"DaunPenh\"/><a:font script=\"Knda\" typeface=\"Tunga\"/>"
    u"<a:font script=\"Guru\" typeface=\"Raavi\"/><a:font script=\"Cans\" typeface=\"Euphemia\"/>"
    u"<a:font script=\"Cher\" typeface=\"Plantagenet Cherokee\"/>"
    u"<a:font script=\"Yiii\" typeface=\"Microsoft Yi Baiti\"/>"
    u"<a:font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/><a:font script=\"Thaa\" typeface=\"MV Boli\"/>"
    u"<a:font script=\"Deva\" typeface=\"Mangal\"/><a:font script=\"Telu\" typeface=\"Gautami\"/>"
    u"<a:font script=\"Taml\" typeface=\"Latha\"/><a:font script=\"Syrc\" typeface=\"Estrangelo Edessa\"/>"
    u"<a:font script=\"Orya\" typeface=\"Kalinga\"/><a:font script=\"Mlym\" typeface=\"Kartika\"/>"
    u"<a:font script=\"Laoo\" typeface=\"DokChampa\"/><a:font script=\"Sinh\" typeface=\"Iskoola Pota\"/>"
    u"<a:font script=\"Mong\" typeface=\"Mongolian Baiti\"/><a:font script=\"Viet\" typeface=\"Arial\"/>"
    u"<a:font script=\"Uigh\" typeface=\"Microsoft Uighur\"/></a:minorFont></a:fontScheme>"
    u"<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/>"
    u"<a:satMod val=\"300000\"/></a:schemeClr></a:gs><a:gs pos=\"35000\"><a:schemeClr val=\"phClr\">"
    u"<a:tint val=\"37000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs><a:gs pos=\"100000\">"
    u"<a:schemeClr val=\"phClr\"><a:tint val=\"15000\"/><a:satMod val=\"350000\"/></a:schemeClr></a:gs>"
    u"</a:gsLst><a:lin ang=\"16200000\" scaled=\"1\"/></a:gradFill><a:gradFill rotWithShape=\"1\"><a:gsLst>"
    u"<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"51000\"/><a:satMod val=\"130000\"/></a:schemeClr>"
    u"</a:gs><a:gs pos=\"80000\"><a:schemeClr val=\"phClr\"><a:shade val=\"93000\"/><a:satMod val=\"130000\"/>"
    u"</a:schemeClr></a:gs><a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/>"
    u"<a:satMod val=\"135000\"/></a:schemeClr></a:gs></a:gsLst><a:lin ang=\"16200000\" scaled=\"0\"/>"
    u"</a:gradFill></a:fillStyleLst><a:lnStyleLst><a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">"
    u"<a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"95000\"/><a:satMod val=\"105000\"/></a:schemeClr>"
    u"</a:solidFill><a:prstDash val=\"solid\"/></a:ln><a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">"
    u"<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:prstDash val=\"solid\"/></a:ln>"
    u"<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/>"
    u"</a:solidFill><a:prstDash val=\"solid\"/></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle>"
    u"<a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" rotWithShape=\"0\">"
    u"<a:srgbClr val=\"000000\"><a:alpha val=\"38000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
    u"</a:effectStyle><a:effectStyle><a:effectLst>"
    u"<a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\"><a:srgbClr val=\"000000\">"
    u"<a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle><a:effectStyle>"
    u"<a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
    u"<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst><a:scene3d>"
    u"<a:camera prst=\"orthographicFront\"><a:rot lat=\"0\" lon=\"0\" rev=\"0\"/></a:camera>"
    u"<a:lightRig rig=\"threePt\" dir=\"t\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/></a:lightRig></a:scene3d>"
    u"<a:sp3d><a:bevelT w=\"63500\" h=\"25400\"/></a:sp3d></a:effectStyle></a:effectStyleLst>"
    u"<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill rotWithShape=\"1\">"
    u"<a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"40000\"/><a:satMod val=\"350000\"/>"
    u"</a:schemeClr></a:gs><a:gs pos=\"40000\"><a:schemeClr val=\"phClr\"><a:tint val=\"45000\"/>"
    u"<a:shade val=\"99000\"/><a:satMod val=\"350000\"/></a:schemeClr></a:gs><a:gs pos=\"100000\">"
    u"<a:schemeClr val=\"phClr\"><a:shade val=\"20000\"/><a:satMod val=\"255000\"/></a:schemeClr></a:gs>"
    u"</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\"/></a:path>"
    u"</a:gradFill><a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\">"
    u"<a:tint val=\"80000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs><a:gs pos=\"100000\">"
    u"<a:schemeClr val=\"phClr\"><a:shade val=\"30000\"/><a:satMod val=\"200000\"/></a:schemeClr></a:gs>"
    u"</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>"
    u"</a:gradFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/>"
    u"<a:extraClrSchemeLst/></a:theme>";

// Each call gives a fresh tree that the caller owns and may change freely; the constant text stays
// untouched for the next save.
std::unique_ptr<TXpgSimpleDOM> ParseTemplate(std::u16string_view ATemplate)
{
  auto dom = std::make_unique<TXpgSimpleDOM>();
  dom->LoadFromString(std::u16string(ATemplate));
  return dom;
}

// The member pointer AAdd picks the kind of part, so settings, core and extended properties share
// one way of being serialised and stored. The bytes live in a local stream, so AAdd has to be done
// with them when it returns.
void StoreDOM(const TXpgSimpleDOM& ADOM, TOPCItem* (TOPC_DOCX::*AAdd)(TStream&), TOPC_DOCX& AOPC)
{
  TMemoryStream ms;
  ADOM.SaveToStream(ms);
  // Writing left the position at the end; without the rewind a reader starting at the current
  // position would find no bytes.
  ms.SetPosition(0);
  (AOPC.*AAdd)(ms);
}

// Returns a copy of the bytes, since the stream that holds them is gone when the function returns.
std::string DOMBytes(const TXpgSimpleDOM& ADOM)
{
  TMemoryStream ms;
  ADOM.SaveToStream(ms);
  return std::string(reinterpret_cast<const char*>(ms.Memory()), size_t(ms.GetSize()));
}

// The theme part's bytes with the template's own faces: the template as a
// DOM writes it, parsed and written once per process.
const std::string& ThemeBytes()
{
  // The static is initialised on the first call, also when several threads arrive together, and
  // the reference returned stays good until the process ends. If parsing throws, the static stays
  // uninitialised and the next call tries again. The parsed tree is a temporary that lasts just
  // long enough for DOMBytes to copy from it.
  static const std::string bytes = DOMBytes(*ParseTemplate(kThemeTemplate));
  return bytes;
}

// These two names must be the a:latin faces of kThemeTemplate. WriteTheme takes a match with them
// as proof that the cached bytes fit, so changing a face in the template alone would make it
// return a theme with the wrong font.
constexpr std::u16string_view kThemeMajorLatin = u"Cambria";
constexpr std::u16string_view kThemeMinorLatin = u"Calibri";

// Sets the text of the child AName of ANode when AValue is not empty; the
// child is added when the template has none.
void SetChildText(TXpgDOMNode* ANode, const std::u16string& AName, const std::u16string& AValue)
{
  // An empty value leaves the template's text standing and cannot clear it: with FRevision empty
  // the part keeps revision 1, and with FTemplate empty it keeps Normal.dotm. A null node is
  // accepted and does nothing.
  if (!ANode || AValue.empty()) return;
  // Looking for the child first keeps the element single; adding without the lookup would give a
  // second dc:creator beside the template's empty one.
  TXpgDOMNode* child = ANode->Find(AName, false);
  if (!child) child = ANode->AddChild(AName);
  child->SetContent(AValue);
}

// The picture's bitmap as PNG bytes (a blank pixel when it has none);
// nil when no bitmap can be made.
std::unique_ptr<TMemoryStream> SavePictureAsPng(TQELPicture* APicture)
{
  auto out = std::make_unique<TMemoryStream>();
  try {
    // A picture of another class than TQELPictureBMP, or a null one, gives a null bitmap here and
    // so ends in the blank pixel below, not in a failure.
    auto* bmp = dynamic_cast<TQELPictureBMP*>(APicture);
    TQELBitmap* bitmap = bmp ? bmp->GetBitmap() : nullptr;
    // Both sides must be above zero: a bitmap of 0 by 20 pixels has nothing to encode and takes
    // the blank branch as well.
    if (bitmap && bitmap->GetPixWidth() > 0 && bitmap->GetPixHeight() > 0) {
      bitmap->SaveToStream(*out, aptPNG);
    } else {
      // Nothing to show: one blank pixel keeps the package whole.
      std::unique_ptr<TQELBitmap> blank = QELCreate<TQELBitmap>();
      blank->SetPixSize(1, 1);
      blank->SaveToStream(*out, aptPNG);
    }
  } catch (const std::exception&) {
    // A failing bitmap or encoder does not stop the save. WriteImage sees the null and goes on
    // with the picture's own bytes, or with an empty stream when it has none.
    return nullptr;
  }
  // An encoder that ends without an error but writes nothing counts as a failure too, so a
  // non-null result holds at least one byte.
  if (out->GetSize() == 0) return nullptr;
  out->SetPosition(0);
  return out;
}

// Writes the tree of APart (its class AClass) into the package item AItem,
// frees the tree and stores the bytes. The tree goes as soon as its bytes
// are out, before they are deflated, so that the package's buffers can
// reuse its memory.
template <typename TPart, typename TClass>
void StorePartTree(TOPC_DOCX& AOPC, TOPCItem* AItem, TPart& APart, const TClass& AClass)
{
  // The item stays open while the tree is serialised, because the tree asks for relationship ids
  // during SaveToStream: FRIdEvent leads to WriteRel and WriteImage, which may store an image part
  // in the middle of this one.
  std::unique_ptr<TStream> s = AOPC.ItemCreateStream(AItem);
  APart.SaveToStream(*s, AClass);
  // From here on the tree is empty, and pointers to nodes below FRoot that a caller kept are no
  // longer valid. The APart object itself remains with its owner.
  APart.FRoot->Clear();
  // The stream is handed over with its ownership, so it must be closed before the item and not be
  // touched afterwards.
  AOPC.ItemCloseStream(AItem, std::move(s));
  AOPC.ItemClose(AItem);
}

}  // namespace

// The common start of the document-type trees. It leaves FType as the root has it;
// CreateHeaderFooter, CreateFootnotes, CreateEndnotes and CreateComments set it afterwards, while
// the main document uses the tree as it comes.
std::unique_ptr<W::TDocxDocument> TDocxManager::CreateDocument()
{
  auto doc = std::make_unique<W::TDocxDocument>();
  RouteErrors(doc->FErrors);
  // The handler captures this manager by pointer, so a tree given to the caller must not be
  // serialised after the manager is destroyed.
  doc->FRIdEvent = [this](TObject* AObject) { return WriteRel(AObject); };
  // Clearing first makes the declarations exactly those of kDocNamespaces, in that order, without
  // a duplicate of one the root may have brought along.
  doc->FRoot->FRootAttributes.clear();
  for (const auto& ns : kDocNamespaces) doc->FRoot->FRootAttributes.emplace_back(ns.first, ns.second);
  return doc;
}

void TDocxManager::BeginSaveToStream(TStream& AStream)
{
  // The package must be open before the steps below, since they all add to it. The order inside
  // matters as well: the main document's item is made before WriteHyperlinks hangs relationships
  // on it, and WriteImages resets the image table before the writer can ask for a picture.
  FOPC->OpenWrite(AStream, FUseAltZip);
  FOPC->FContentTypes->AddDefault(u"gif", u"image/gif");
  FOPC->FContentTypes->AddDefault(u"tiff", u"image/tiff");
  // WriteImage falls back to the extension "bin" when it finds no better one; this entry gives
  // such a part its content type.
  FOPC->FContentTypes->AddDefault(u"bin", u"application/octet-stream");
  FExtraImages = 0;
  // An item left from an earlier save belongs to that save's package. Kept, it would make
  // WriteNumberingImage attach pictures to it rather than create the numbering part of this one.
  FNumberingItem = nullptr;
  FOPCDoc = FOPC->CreateDocument();

  // The main document tree of this save.
  FDocxDocument = CreateDocument();
  // FDocument is a borrowed pointer into FDocxDocument. It is what the writer fills, and it is
  // good until WriteMainDocument clears the tree.
  FDocument = FDocxDocument->FRoot->Create_Document();

  WriteDocProps();
  {
    std::unique_ptr<TXpgSimpleDOM> settings = WriteSettings();
    StoreDOM(*settings, &TOPC_DOCX::AddSettings, *FOPC);
  }
  WriteImages();
  {
    const std::string theme = WriteTheme();
    TMemoryStream ms;
    ms.WriteBuffer(theme.data(), int64_t(theme.size()));
    ms.SetPosition(0);
    FOPC->AddTheme(ms);
  }
  // The ids have to be in the hyperlinks before the writer builds the body, which comes after this
  // method returns.
  WriteHyperlinks();
}

std::string TDocxManager::WriteTheme() const
{
  // Both branches become a view, so no string is copied: the view points either at the constant or
  // into FThemeMajorFont, which stays unchanged during this const method.
  const std::u16string_view major = FThemeMajorFont.empty() ? kThemeMajorLatin : FThemeMajorFont;
  const std::u16string_view minor = FThemeMinorFont.empty() ? kThemeMinorLatin : FThemeMinorFont;
  // Naming the standard faces explicitly takes this short way just like leaving both fields empty.
  // Both must match: major "Cambria" with minor "Arial" goes on to the parsing below.
  if (major == kThemeMajorLatin && minor == kThemeMinorLatin) return ThemeBytes();
  std::unique_ptr<TXpgSimpleDOM> theme = ParseTemplate(kThemeTemplate);
  const std::u16string path = u"a:theme/a:themeElements/a:fontScheme/";
  // The path starts above the root element, hence the leading a:theme. If the node is not found,
  // the template's face stays and the theme is still written.
  if (TXpgDOMNode* n = theme->GetRoot()->Find(path + u"a:majorFont/a:latin", false))
    n->GetAttributes().Update(u"typeface", std::u16string(major));
  if (TXpgDOMNode* n = theme->GetRoot()->Find(path + u"a:minorFont/a:latin", false))
    n->GetAttributes().Update(u"typeface", std::u16string(minor));
  // The changed theme is not cached: each save with other faces parses and writes the template
  // anew, so ThemeBytes keeps holding the standard one.
  return DOMBytes(*theme);
}

void TDocxManager::CommitSaveToStream()
{
  // Parts, images and relationships have to be added before this call, as it ends the package that
  // BeginSaveToStream opened.
  FOPC->Close();
}

void TDocxManager::WriteDocProps()
{
  // Both trees are parsed and stored even when FDocProps is null, so the package has its two
  // properties parts in either case.
  std::unique_ptr<TXpgSimpleDOM> core = ParseTemplate(kCoreTemplate);
  std::unique_ptr<TXpgSimpleDOM> app = ParseTemplate(kAppTemplate);
  if (const TQELDocumentProperties* p = FDocProps) {
    if (TXpgDOMNode* c = core->GetRoot()->Find(u"cp:coreProperties", false)) {
      SetChildText(c, u"dc:title", p->FTitle);
      SetChildText(c, u"dc:subject", p->FSubject);
      SetChildText(c, u"dc:creator", p->FAuthor);
      SetChildText(c, u"cp:keywords", p->FTags);
      SetChildText(c, u"dc:description", p->FComment);
      SetChildText(c, u"cp:lastModifiedBy", p->FLastModifiedBy);
      SetChildText(c, u"cp:revision", p->FRevision);
      SetChildText(c, u"cp:category", p->FCategories);
      SetChildText(c, u"cp:contentStatus", p->FStatus);
      // Dates the document does not have (0) keep the template's.
      auto date = [c](const std::u16string& AName, TDateTime AValue) {
        // The finite check is needed because NaN passes both comparisons, being neither below nor
        // above a number. Zero and negative values, and those above 2958465.0, leave the node as
        // it is.
        if (AValue <= 0 || !std::isfinite(AValue) || AValue > 2958465.0) return;
        TXpgDOMNode* n = c->Find(AName, false);
        // The template's own date nodes carry the xsi:type attribute already; a node made here
        // needs it added, because the core properties format requires that type on the two dates.
        if (!n) {
          n = c->AddChild(AName);
          n->AddAttribute(u"xsi:type", std::u16string(u"dcterms:W3CDTF"));
        }
        n->SetContent(XmlDateTimeToStr(AValue));
      };
      date(u"dcterms:created", p->FCreated);
      date(u"dcterms:modified", p->FLastModified);
    }
    if (TXpgDOMNode* a = app->GetRoot()->Find(u"Properties", false)) {
      SetChildText(a, u"Template", p->FTemplate);
      SetChildText(a, u"Company", p->FCompany);
      // This one is appended when set and left out of the part when empty, because the template
      // has no such element to keep.
      SetChildText(a, u"HyperlinkBase", p->FHyperlinkBase);
    }
  }
  StoreDOM(*core, &TOPC_DOCX::AddDocPropsCore, *FOPC);
  StoreDOM(*app, &TOPC_DOCX::AddDocPropsApp, *FOPC);
}

namespace {

// The document's numbering of footnotes (endnotes) as <w:footnotePr>
// (<w:endnotePr>) placed where the settings schema has it, before
// <w:compat>; nothing when it is the default.
void WriteNoteNumbering(TXpgDOMNode* ASettings, const TQELNoteNumbering& ANumbering, bool AEndnote)
{
  // The default is asked for by kind, since footnotes and endnotes may have different ones; the
  // same numbering can thus be written for one and left out for the other.
  const TQELNoteNumbering byDefault = TQELNoteNumbering::Default(AEndnote);
  if (ANumbering == byDefault) return;
  // What follows the place is taken off and put back after the new node.
  std::vector<std::unique_ptr<TXpgDOMNode>> after;
  const TXpgDOMNode* compat = ASettings->Find(u"w:compat", false);
  // The index stays put because each Detach moves the next node into its place. With the
  // template's children w:compat stands at index 4 of 12, so eight nodes are taken off and the
  // count falls from 12 to 4, which ends the loop. Without w:compat the loop starts at the end and
  // takes nothing off.
  for (int32_t i = compat ? compat->FindIndex() : ASettings->Count(); i < ASettings->Count();)
    after.emplace_back(ASettings->Detach(i));
  TXpgDOMNode* pr = ASettings->AddChild(AEndnote ? u"w:endnotePr" : u"w:footnotePr");
  // The range check guards the lookup in the table of names: a format beyond the table writes no
  // w:numFmt instead of reading past its end.
  if (ANumbering.FFormat != byDefault.FFormat && int32_t(ANumbering.FFormat) < W::TST_NumberFormat_Count)
    pr->AddChild(u"w:numFmt")->AddAttribute(u"w:val", std::u16string(W::StrTST_NumberFormat[ANumbering.FFormat]));
  // Values equal to the default are left out one by one. A numbering that differs just in its
  // start, say 5, gives a single child w:numStart with that value.
  if (ANumbering.FStart != byDefault.FStart) pr->AddChild(u"w:numStart")->AddAttribute(u"w:val", ANumbering.FStart);
  if (ANumbering.FRestart != byDefault.FRestart && int32_t(ANumbering.FRestart) < W::TST_RestartNumber_Count)
    pr->AddChild(u"w:numRestart")->AddAttribute(u"w:val", std::u16string(W::StrTST_RestartNumber[ANumbering.FRestart]));
  // Ownership goes back to the tree node by node, in the order in which they were taken off, so
  // w:compat directly follows the new element.
  for (std::unique_ptr<TXpgDOMNode>& n : after) ASettings->Insert(n.release());
}

}  // namespace

std::unique_ptr<TXpgSimpleDOM> TDocxManager::WriteSettings()
{
  std::unique_ptr<TXpgSimpleDOM> dom = ParseTemplate(kSettingsTemplate);
  TXpgDOMNode* settings = dom->GetRoot()->Find(u"w:settings", false);
  // Without the root element there is nothing to fill in, and the tree is returned as parsed.
  if (!settings) return dom;
  // Protection is written when the document has a kind of editing restriction, whether or not it
  // is enforced; enforcement is a separate attribute below.
  if (FDOP && FDOP->FProtection && FDOP->FProtection->FEditing != adpeNone) {
    const TQELDOPProtection* p = FDOP->FProtection.get();
    TXpgDOMNode* n = settings->AddChild(u"w:documentProtection");
    // Read-only is the result for every kind the switch does not name, so a new kind of FEditing
    // would be written as readOnly until it gets a case of its own.
    std::u16string edit = u"readOnly";
    switch (p->FEditing) {
      case adpeComments: edit = u"comments"; break;
      case adpeForms: edit = u"forms"; break;
      case adpeTrackChanges: edit = u"trackChanges"; break;
      default: break;
    }
    n->AddAttribute(u"w:edit", edit);
    // One enforcement attribute: "1" when enforced, else "0" for forms.
    if (p->FEnforcement)
      n->AddAttribute(u"w:enforcement", std::u16string(u"1"));
    else if (p->FEditing == adpeForms)
      n->AddAttribute(u"w:enforcement", std::u16string(u"0"));
    // These values are passed on as the document properties hold them; no hash is computed here.
    // Empty strings and a spin count of zero or less leave their attribute out, rather than
    // writing it without a value.
    if (!p->FCryptProviderType.empty()) n->AddAttribute(u"w:cryptProviderType", p->FCryptProviderType);
    if (!p->FCryptAlgorithmClass.empty()) n->AddAttribute(u"w:cryptAlgorithmClass", p->FCryptAlgorithmClass);
    if (!p->FCryptAlgorithmType.empty()) n->AddAttribute(u"w:cryptAlgorithmType", p->FCryptAlgorithmType);
    if (!p->FCryptAlgorithmSid.empty()) n->AddAttribute(u"w:cryptAlgorithmSid", p->FCryptAlgorithmSid);
    if (p->FCryptSpinCount > 0) n->AddAttribute(u"w:cryptSpinCount", IntToStr(p->FCryptSpinCount));
    if (!p->FHash.empty()) n->AddAttribute(u"w:hash", p->FHash);
    if (!p->FSalt.empty()) n->AddAttribute(u"w:salt", p->FSalt);
  }
  // The document's own language for its theme fonts; a document that
  // never said gets none (the reader's own language then applies).
  const bool hasLang = FDOP && (!FDOP->FThemeFontLang.empty() || !FDOP->FThemeFontLangEastAsia.empty() ||
                                !FDOP->FThemeFontLangBidi.empty());
  if (TXpgDOMNode* n = settings->Find(u"w:themeFontLang", false)) {
    if (!hasLang) {
      // Left in place, the template's own sv-SE would state a language the document never gave.
      // The node is gone after this call, so n must not be used again.
      settings->Delete(n->FindIndex());
    } else {
      TXpgDOMAttributes& a = n->GetAttributes();
      // The template's w:val has to go first. A document that states just an East Asian language,
      // such as ja-JP, then gets w:eastAsia alone and not sv-SE beside it.
      a.Clear();
      if (!FDOP->FThemeFontLang.empty()) a.Add(u"w:val", FDOP->FThemeFontLang);
      if (!FDOP->FThemeFontLangEastAsia.empty()) a.Add(u"w:eastAsia", FDOP->FThemeFontLangEastAsia);
      if (!FDOP->FThemeFontLangBidi.empty()) a.Add(u"w:bidi", FDOP->FThemeFontLangBidi);
    }
  }
  // The document's own punctuation for formulas when it said, else the
  // process's.
  const std::u16string decimal = FDOP && !FDOP->FDecimalSymbol.empty()
                                     ? FDOP->FDecimalSymbol
                                     : std::u16string(1, FFormatSettings.DecimalSeparator);
  // The two symbols are chosen independently: a document that stated its decimal symbol but no
  // list separator gets the second from FFormatSettings.
  const std::u16string list = FDOP && !FDOP->FListSeparator.empty()
                                  ? FDOP->FListSeparator
                                  : std::u16string(1, FFormatSettings.ListSeparator);
  if (TXpgDOMNode* n = settings->Find(u"w:decimalSymbol", false)) n->GetAttributes().Update(u"w:val", decimal);
  if (TXpgDOMNode* n = settings->Find(u"w:listSeparator", false)) n->GetAttributes().Update(u"w:val", list);
  if (FDOP) {
    if (TXpgDOMNode* n = settings->Find(u"w:defaultTabStop", false)) {
      // The attribute counts in twentieths of a point, so a width of 36 gives 720, and 35.43 gives
      // 708.6, rounded to 709.
      const double tw = std::nearbyint(FDOP->GetTabWidth() * 20.0);
      // The range is checked before the cast, since converting NaN or a number too large for
      // int32_t is undefined. Zero, negative results and those from 1,000,000 up fall back to
      // 1304, the template's value; a width of 0.02 rounds to 0 and does so too.
      const int32_t v = std::isfinite(tw) && tw > 0 && tw < 1.0e6 ? int32_t(tw) : 1304;
      n->GetAttributes().Update(u"w:val", IntToStr(v));
    }
  }
  if (FDOP) {
    // Footnotes go first: both calls insert directly before w:compat, so the second lands between
    // the first element and w:compat, giving w:footnotePr and then w:endnotePr.
    WriteNoteNumbering(settings, FDOP->FFootnoteNumbering, false);
    WriteNoteNumbering(settings, FDOP->FEndnoteNumbering, true);
  }
  if (FEvenHeaders) settings->AddChild(u"w:evenAndOddHeaders");
  if (FTrackRevisions) settings->AddChild(u"w:trackRevisions");
  return dom;
}

// Stores no image itself; it prepares the table WriteImage fills. Entries of an earlier save must
// go, because they are keyed by picture address and would make WriteImage refer to image parts
// this package does not hold.
void TDocxManager::WriteImages()
{
  // The store's pictures are numbered by their place in it, the others
  // after them as they come (WriteImage).
  FSavedImages.clear();
  FExtraImages = 0;
}

void TDocxManager::WriteHyperlinks()
{
  if (!FHyperlinks) return;
  for (int32_t i = 0; i < FHyperlinks->Count(); ++i) {
    TQELHyperlink* h = FHyperlinks->GetItems(i);
    // Links of other types need no relationship to an external target, and their FId is left
    // alone.
    if (!h || h->FType != ahtURL) continue;
    // Each URL hyperlink gets its own request, also when two of them share an address; nothing
    // here merges them.
    TOPCItem* item = FOPC->ItemCreateExternal(FOPCDoc, std::u16string(QELOPCDocx::kRelHyperlink), h->FAddress);
    // The new id replaces whatever FId held, such as one from loading, since ids count just within
    // the package being written.
    h->FId = item->GetId();
  }
}

std::u16string TDocxManager::WriteImage(TQELPicture* APicture)
{
  if (!APicture) throw QELException(u"Unknown object in WriteRel");
  // Later parts refer to the same image part, under the same extension.
  if (auto saved = FSavedImages.find(APicture); saved != FSavedImages.end())
    return FOPC->AddImage(saved->second.Index, saved->second.Ext, nullptr)->GetId();
  // Zero means not found yet, which is why the numbers start at 1: the first picture of the store
  // gets 1. The loop stops at the first match.
  int32_t index = 0;
  // Pictures outside the store are numbered from this count. With three stored pictures they get
  // 4, 5 and so on, so the store must not grow during a save: a fourth picture added to it would
  // also be numbered 4.
  const int32_t stored = FPictures ? FPictures->Count() : 0;
  for (int32_t i = 0; i < stored && !index; ++i)
    if (FPictures->GetItems(i) == APicture) index = i + 1;
  // A picture outside the store (a barcode's canvas, a picture bullet):
  // numbered after it.
  if (!index) index = stored + (++FExtraImages);
  // A picture without bytes or of a type no package names is stored as
  // its bitmap in PNG, so no image part is empty or lacks an extension.
  std::u16string ext = APicture->Ext();
  // Borrowed from the picture, which keeps its bytes; the stream is read here but not taken over.
  TMemoryStream* data = APicture->FOrigData.get();
  std::unique_ptr<TMemoryStream> png;
  // Missing bytes force the conversion even when the picture has an extension, and a missing
  // extension forces it even when there are bytes. If it fails, png stays null and the two lines
  // below keep the picture's own extension, or "bin" when that is empty.
  if (ext.empty() || !data || data->GetSize() == 0) png = SavePictureAsPng(APicture);
  if (png) ext = u"png";
  if (ext.empty()) ext = u"bin";
  TMemoryStream empty;
  // The order of choice is the converted PNG, then the original bytes, then an empty stream, so
  // src is never null. A null stream is what the repeated reference above passes for an image
  // already stored.
  TStream* src = png ? static_cast<TStream*>(png.get()) : data ? static_cast<TStream*>(data) : &empty;
  // The picture's stream may stand anywhere after earlier use; from a later position the image
  // would be stored without its beginning.
  src->SetPosition(0);
  TOPCItem* item = FOPC->AddImage(index, ext, src);
  // Recorded after AddImage has returned, so a picture whose storing threw is not taken for
  // stored. The extension is the final one, after a change to png or bin, because a later
  // reference must name the same part. The key is the address, so the picture has to live until
  // the save ends.
  FSavedImages[APicture] = {index, ext};
  // The picture outlives the save, so its stream is left at the start for the next reader.
  if (data) data->SetPosition(0);
  return item->GetId();
}

std::u16string TDocxManager::WriteRel(TObject* AObject)
{
  // A null object fails the cast like an object of another class and reaches the throw.
  if (auto* p = dynamic_cast<TQELPicture*>(AObject)) return WriteImage(p);
  throw QELException(u"Unknown object in WriteRel");
}

void TDocxManager::WriteDocumentPart(W::TDocxDocument* ADoc, TOPCItem* AItem)
{
  // One write class serves the main document, headers, footers, notes and comments; what sets them
  // apart here is the FType their Create method gave the root.
  StorePartTree(*FOPC, AItem, *ADoc, W::TDocxWriteClass::Document);
}

std::unique_ptr<W::TDocxDocument> TDocxManager::CreateHeaderFooter(bool AIsHeader, int32_t AIndex, TOPCItem*& AOPC)
{
  auto doc = CreateDocument();
  doc->FRoot->FType = AIsHeader ? W::strdtHeader : W::strdtFooter;
  // The item is made together with the tree, unlike those of notes and comments, which are made on
  // writing. The caller keeps the pointer and passes it to WriteHeaderFooter with the same tree; a
  // mix-up would store the content under another number.
  AOPC = AIsHeader ? FOPC->CreateHeader(AIndex) : FOPC->CreateFooter(AIndex);
  return doc;
}

std::unique_ptr<W::TDocxDocument> TDocxManager::CreateFootnotes()
{
  auto doc = CreateDocument();
  doc->FRoot->FType = W::strdtFootnotes;
  // Creates the container the writer adds its notes to; the package item follows in
  // WriteFootnotes, so a tree that is dropped unwritten leaves no part behind.
  doc->FRoot->Create_Footnotes();
  return doc;
}

std::unique_ptr<W::TDocxDocument> TDocxManager::CreateEndnotes()
{
  auto doc = CreateDocument();
  doc->FRoot->FType = W::strdtEndnotes;
  doc->FRoot->Create_Endnotes();
  return doc;
}

std::unique_ptr<W::TDocxDocument> TDocxManager::CreateComments()
{
  auto doc = CreateDocument();
  doc->FRoot->FType = W::strdtComments;
  doc->FRoot->Create_Comments();
  return doc;
}

W::TDocxStyles* TDocxManager::CreateStyles()
{
  // Frees the styles tree held before, including one from loading, so pointers into it must be
  // given up first. The returned pointer is valid until the tree is replaced or cleared.
  FDocxStyles = std::make_unique<W::TDocxStyles>();
  RouteErrors(FDocxStyles->FErrors);
  FDocxStyles->FRIdEvent = [this](TObject* AObject) { return WriteRel(AObject); };
  return FDocxStyles.get();
}

W::TDocxNumbering* TDocxManager::CreateNumbering()
{
  // Replaces a loaded numbering tree in the same way. Pictures of its bullets are to be registered
  // through WriteNumberingImage before WriteNumbering stores the tree.
  FDocxNumbering = std::make_unique<W::TDocxNumbering>();
  RouteErrors(FDocxNumbering->FErrors);
  FDocxNumbering->FRIdEvent = [this](TObject* AObject) { return WriteRel(AObject); };
  return FDocxNumbering.get();
}

void TDocxManager::WriteMainDocument()
{
  WriteDocumentPart(FDocxDocument.get(), FOPCDoc);
  // The root was cleared while storing, so the pointer into it would dangle; null tells later code
  // that there is no body to fill.
  FDocument = nullptr;
}

void TDocxManager::WriteHeaderFooter(W::TDocxDocument* ADoc, TOPCItem* AOPC, bool AIsHeader)
{
  (void)AIsHeader;
  WriteDocumentPart(ADoc, AOPC);
}

void TDocxManager::WriteFootnotes(W::TDocxDocument* ADoc)
{
  WriteDocumentPart(ADoc, FOPC->CreateFootnotes());
}

void TDocxManager::WriteEndnotes(W::TDocxDocument* ADoc)
{
  WriteDocumentPart(ADoc, FOPC->CreateEndnotes());
}

void TDocxManager::WriteComments(W::TDocxDocument* ADoc)
{
  WriteDocumentPart(ADoc, FOPC->CreateComments());
}

void TDocxManager::WriteStyles()
{
  // Without a tree no styles part is created, and the package has no relationship to an empty one.
  if (!FDocxStyles) return;
  TOPCItem* item = FOPC->CreateStyles();
  // The class passed along tells the tree to write itself as a styles part; WriteNumbering does
  // the same with its own class.
  StorePartTree(*FOPC, item, *FDocxStyles, typeid(W::TCT_Styles));
}

std::u16string TDocxManager::WriteNumberingImage(TQELPicture* APicture)
{
  // The numbering part's item is made with its first picture: the images
  // of picture bullets are relationships of that part.
  if (!FNumberingItem) FNumberingItem = FOPC->CreateNumbering();
  // WriteImage relates the picture to the package's current item. It is set on each call because
  // work on another part in between may have changed it; otherwise the id returned would belong to
  // that other part and mean nothing in the numbering.
  FOPC->FCurrItem = FNumberingItem;
  return WriteImage(APicture);
}

void TDocxManager::WriteNumbering()
{
  if (!FDocxNumbering) return;
  // The item made for the bullets' pictures must be used again, as their relationships hang on it.
  // A second item would leave the numbering text with ids its own part does not define.
  TOPCItem* item = FNumberingItem ? FNumberingItem : FOPC->CreateNumbering();
  // The item is closed by the storing below, so the field is emptied first and cannot hand a
  // finished item to a later call.
  FNumberingItem = nullptr;
  StorePartTree(*FOPC, item, *FDocxNumbering, typeid(W::TCT_Numbering));
}
