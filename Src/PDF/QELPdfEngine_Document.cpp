// The PDF document: object graph, pages, saving, PDF/A-1 parts, XObject and
// font registries.
#include "PDF/QELPdfEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/DateTime.h"
#include "Platform/Strings.h"

using namespace qelpdfinternal;

namespace {

// Builds a PDF document in memory as a graph of objects and writes it to a stream. NewDoc throws
// the old graph away and lays out a new one, AddPage hangs pages on it, and the registries hand
// out names for XObjects and fonts. The cross-reference table FXref ties it together: it numbers
// the objects and keeps the byte offset at which each was written, so the save passes know what is
// still to do. A save runs as SaveToStreamDirectBegin, optional page flushes, then
// SaveToStreamDirectEnd, and FSaveToStreamWriter is non-null just between the first and the last.
// The constructor sorts the installed font families, which the font lookup by name depends on.
const char kProducer[] = "QEL PDF engine 1.18.6196";

// Case-insensitive comparison of ASCII letters (other bytes as they are).
int CompareNoCase(std::string_view A, std::string_view B)
{
  // Only the common length is compared first; if that is equal the shorter text sorts first, so
  // "Arial" comes before "Arial Black" while "ARIAL" and "arial" give 0. Both the sort and the
  // binary search of the font families use this order and must keep sharing it.
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = uint8_t(A[i]), b = uint8_t(B[i]);
    if (a >= 'A' && a <= 'Z') a = uint8_t(a + 32);
    if (b >= 'A' && b <= 'Z') b = uint8_t(b + 32);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

// XML text escaping for the XMP packet.
std::string XmlEscape(std::string_view AText)
{
  std::string r;
  r.reserve(AText.size());
  for (char c : AText) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0; tabs and line ends are.
        if (uint8_t(c) < 32 && c != '\t' && c != '\n' && c != '\r') continue;
        r += c;
    }
  }
  return r;
}

// Formats through a throwaway TPdfWrite that has no document, so XMP dates share the writer's own
// formatting. No zone mark is added here; BuildXmp appends the "Z".
std::string Iso8601(TDateTime ADate)
{
  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  w.AddIso8601(ADate);
  return w.ToPDFString();
}

// ---- The output-intent ICC profile ------------------------------------------

void PutBe32(std::string& S, size_t AAt, uint32_t AValue)
{
  // Overwrites four existing bytes, high byte first as ICC requires; S must already reach to AAt +
  // 3.
  S[AAt] = char(AValue >> 24);
  S[AAt + 1] = char(AValue >> 16);
  S[AAt + 2] = char(AValue >> 8);
  S[AAt + 3] = char(AValue);
}

void AppendBe32(std::string& S, uint32_t AValue)
{
  S.push_back(char(AValue >> 24));
  S.push_back(char(AValue >> 16));
  S.push_back(char(AValue >> 8));
  S.push_back(char(AValue));
}

// ICC s15Fixed16 number: the value times 65536, rounded. For example 0.9642 gives 63190, or
// 0x0000F6D6. The step through int32_t keeps negative values in two's complement.
uint32_t S15Fixed16(double AValue)
{
  return uint32_t(int32_t(std::lround(AValue * 65536.0)));
}

// An ICC XYZ tag of 20 bytes: the type signature, four reserved zero bytes and three fixed-point
// numbers.
std::string XyzTag(double X, double Y, double Z)
{
  std::string t = "XYZ ";
  AppendBe32(t, 0);
  AppendBe32(t, S15Fixed16(X));
  AppendBe32(t, S15Fixed16(Y));
  AppendBe32(t, S15Fixed16(Z));
  return t;
}

// An ICC version 2.1 RGB monitor profile: Adobe RGB (1998) primaries
// adapted to D50, a tone curve of gamma 563/256 for each channel, 560 bytes.
std::string BuildIccProfile()
{
  // Tag data, each padded to four bytes.
  std::string cprt = "text";
  AppendBe32(cprt, 0);
  cprt += "Profile made by the QEL PDF engine; free to use with all its output files.";
  cprt.push_back('\0');
  std::string desc = "desc";
  AppendBe32(desc, 0);
  const std::string name = "Adobe RGB (1998)";
  // The count includes the closing zero byte, so it is 17 for this 16-character name.
  AppendBe32(desc, uint32_t(name.size() + 1));
  desc += name;
  desc.push_back('\0');
  AppendBe32(desc, 0);  // Unicode language code
  AppendBe32(desc, 0);  // Unicode count
  desc.append(2, '\0');  // ScriptCode code
  desc.push_back('\0');  // ScriptCode count
  // The ScriptCode text field has a fixed width of 67 bytes, filled even when its count is 0.
  desc.append(67, '\0');
  std::string curv = "curv";
  AppendBe32(curv, 0);
  // A curve count of 1 means that a single gamma value follows instead of a table of samples.
  AppendBe32(curv, 1);
  curv.push_back(char(0x02));  // 563/256 as u8Fixed8
  curv.push_back(char(0x33));
  const std::string wtpt = XyzTag(0.95045, 1.0, 1.08905);
  const std::string bkpt = XyzTag(0, 0, 0);
  const std::string rxyz = XyzTag(0.60974, 0.31111, 0.01947);
  const std::string gxyz = XyzTag(0.20528, 0.62567, 0.06087);
  const std::string bxyz = XyzTag(0.14919, 0.06322, 0.74457);

  struct TTag {
    const char* Sig;
    const std::string* Data;
  };
  const TTag tags[] = {{"cprt", &cprt}, {"desc", &desc}, {"wtpt", &wtpt}, {"bkpt", &bkpt}, {"rTRC", &curv},
                       {"gTRC", &curv}, {"bTRC", &curv}, {"rXYZ", &rxyz}, {"gXYZ", &gxyz}, {"bXYZ", &bxyz}};
  std::string body;
  std::string table;
  AppendBe32(table, 10);
  // Tag data starts after the 128-byte header, the 4-byte tag count and ten 12-byte table entries,
  // at offset 252. The 10 here and in the count above must follow the length of tags, or all
  // offsets are wrong.
  const size_t dataStart = 128 + 4 + 10 * 12;
  size_t curvOffset = 0;
  for (const TTag& t : tags) {
    size_t offset;
    // curvOffset can serve as its own "already stored" flag because a real offset is at least 252,
    // never 0.
    if (t.Data == &curv && curvOffset) {
      offset = curvOffset;  // the three tone curves share one tag
    } else {
      offset = dataStart + body.size();
      if (t.Data == &curv) curvOffset = offset;
      body += *t.Data;
      while (body.size() % 4) body.push_back('\0');
    }
    table += t.Sig;
    AppendBe32(table, uint32_t(offset));
    AppendBe32(table, uint32_t(t.Data->size()));
  }
  std::string header(128, '\0');
  const size_t total = 128 + table.size() + body.size();
  // The profile size can only be filled in now that table and body are complete.
  PutBe32(header, 0, uint32_t(total));
  std::memcpy(&header[4], "ADBE", 4);
  PutBe32(header, 8, 0x02100000);
  std::memcpy(&header[12], "mntr", 4);
  std::memcpy(&header[16], "RGB ", 4);
  std::memcpy(&header[20], "XYZ ", 4);
  const uint16_t date[6] = {1999, 6, 3, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    header[size_t(24 + 2 * i)] = char(date[i] >> 8);
    header[size_t(25 + 2 * i)] = char(date[i] & 0xFF);
  }
  std::memcpy(&header[36], "acsp", 4);
  std::memcpy(&header[40], "APPL", 4);
  std::memcpy(&header[48], "none", 4);
  // The D50 white point of the profile connection space, which the ICC format fixes for this
  // header field.
  PutBe32(header, 68, S15Fixed16(0.9642));
  PutBe32(header, 72, S15Fixed16(1.0));
  PutBe32(header, 76, S15Fixed16(0.8249));
  std::memcpy(&header[80], "ADBE", 4);
  return header + table + body;
}

}  // namespace

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid and documents share one copy.
const std::string& PdfOutputIntentProfile()
{
  static const std::string profile = BuildIccProfile();
  return profile;
}

// ---- Creation -------------------------------------------------------------

TPdfDocument::TPdfDocument(bool AUseOutlines, uint32_t ACodePage, bool APDFA1,
                           std::unique_ptr<TPdfEncryption> AEncryption,
                           std::shared_ptr<TPdfFontProvider> AFontProvider)
    : FUseOutlines(AUseOutlines), FPDFA1(APDFA1), FEncryption(std::move(AEncryption))
{
  // Code page and character set come first because SetStandardFontsReplace and the font lookups
  // work from the character set.
  FCodePage = ACodePage != 0 ? ACodePage : uint32_t(CP_ACP);
  FCharSet = CharSetOfCodePage(FCodePage);
  SetDefaultPaperSize(psA4);
  FCanvas = std::make_unique<TPdfCanvas>(this);
  FFontProvider = AFontProvider ? std::move(AFontProvider) : QELPdfDefaultFontProvider();
  // The installed families, sorted without regard to case, each once.
  std::vector<std::string> families = FFontProvider->GetFamilies();
  // Drops empty names and those starting with "@", which Windows uses for the vertical-writing
  // variants of a font.
  families.erase(std::remove_if(families.begin(), families.end(),
                                [](const std::string& s) { return s.empty() || s[0] == '@'; }),
                 families.end());
  // GetTrueTypeFontIndex does a binary search with the same comparison, so the list must be sorted
  // before the fallback lookups below.
  std::stable_sort(families.begin(), families.end(),
                   [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  for (const std::string& f : families)
    if (FTrueTypeFonts.empty() || FTrueTypeFonts.back() != f) FTrueTypeFonts.push_back(f);
  // The fallback family: "Arial Unicode MS", else the first family whose
  // name holds "Unicode", else DejaVu Sans (the usual full font on Linux).
  FFontFallBackIndex = GetTrueTypeFontIndex("Arial Unicode MS");
  if (FFontFallBackIndex < 0)
    for (size_t i = 0; i < FTrueTypeFonts.size(); ++i)
      if (FTrueTypeFonts[i].find("Unicode") != std::string::npos) {
        FFontFallBackIndex = int32_t(i);
        break;
      }
  if (FFontFallBackIndex < 0) FFontFallBackIndex = GetTrueTypeFontIndex("DejaVu Sans");
  NewDoc();
}

// The order matters: FreeDoc still detaches the page from the canvas, so the canvas has to outlive
// the graph.
TPdfDocument::~TPdfDocument()
{
  FSaveToStreamWriter.reset();
  FreeDoc();
  FCanvas.reset();
  FEncryption.reset();
}

// Gives ownership to FObjectList and returns a plain pointer for members such as FRoot and FInfo.
// Those pointers are valid until FreeDoc empties the list.
template <class T>
T* TPdfDocument::AddHelper(std::unique_ptr<T> AObject)
{
  T* p = AObject.get();
  FObjectList.push_back(std::move(AObject));
  return p;
}

void TPdfDocument::FreeDoc()
{
  // FXObjectList doubles as the sign that a graph exists. It is null on the first NewDoc from the
  // constructor, so nothing is freed then.
  if (!FXObjectList) return;
  // The canvas must let go of its page before the page is destroyed with the graph.
  if (FCanvas) FCanvas->SetPage(nullptr);
  FXObjectList.reset();
  while (!FFontList.empty()) FFontList.pop_back();
  // The version goes up here and in RegisterFont, so a change of the font list can be noticed even
  // if the number of fonts ends up the same.
  ++FFontsVersion;
  while (!FObjectList.empty()) FObjectList.pop_back();
  FDestinations.clear();
  FXref.reset();
  FTrailer.reset();
  // The remaining members are plain pointers into the graph just destroyed. A new member of that
  // kind must be cleared here too.
  FRoot = nullptr;
  FInfo = nullptr;
  FCurrentPages = nullptr;
  FOutputIntents = nullptr;
  FMetaData = nullptr;
  FOutlineRoot = nullptr;
  FStructTree = nullptr;
  FEncryptionObject = nullptr;
  FRawPages.clear();
}

// Discards the whole current document and builds an empty one with catalog, info and page tree but
// no page. Settings such as FPDFA1 and FUseOptionalContent survive and decide which optional parts
// are created.
void TPdfDocument::NewDoc()
{
  FLastOutline = nullptr;
  FreeDoc();
  // The bookmark lists name objects of the graph just freed.
  FBookMarks.clear();
  FMissingBookmarks.clear();
  FWarnings.clear();
  FSubsetTags.clear();
  FEmbeddableIndex.clear();
  // The table comes before the trailer, arrays and dictionaries because they are constructed with
  // a pointer to it.
  FXref = std::make_unique<TPdfXref>();
  FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
  FXObjectList = std::make_unique<TPdfArray>(FXref.get());

  auto* catalog = new TPdfDictionary(FXref.get());
  FXref->AddObject(catalog);
  catalog->AddItem("Type", "Catalog");
  FRoot = AddHelper(std::make_unique<TPdfCatalog>(this));
  FRoot->SetData(catalog);
  FTrailer->GetAttributes().AddItem("Root", catalog);
  FRoot->SetPageLayout(plSinglePage);

  if (FUseOutlines) {
    FOutlineRoot = AddHelper(std::make_unique<TPdfOutlineRoot>(this));
    catalog->AddItem("Outlines", FOutlineRoot->GetData());
  }

  CreateInfo();

  auto* pages = new TPdfDictionary(FXref.get());
  FXref->AddObject(pages);
  // Kids and Count change with each added page, so a page flush must pass this object over; it is
  // written in the final pass.
  pages->SetSaveAtTheEnd(true);
  pages->AddItem("Type", "Pages");
  pages->AddItem("Kids", new TPdfArray(FXref.get()));
  pages->AddItem("Count", 0);
  FCurrentPages = pages;
  FRoot->SetPages(pages);

  if (FUseOptionalContent) {
    RaiseFileFormat(pdf15);
    auto* d = new TPdfDictionary(FXref.get());
    d->AddItem("BaseState", "ON");
    d->AddItem("OFF", new TPdfArray(FXref.get()));
    d->AddItem("Order", new TPdfArray(FXref.get()));
    d->AddItem("ListMode", "AllPages");
    d->AddItem("RBGroups", new TPdfArray(FXref.get()));
    auto* oc = new TPdfDictionary(FXref.get());
    oc->AddItem("D", d);
    oc->AddItem("OCGs", new TPdfArray(FXref.get()));
    catalog->AddItem("OCProperties", oc);
  }

  if (FPDFA1) {
    RaiseFileFormat(pdf14);
    // PDF/A-1 forbids encryption, so the combination is refused here rather than when saving.
    if (FEncryption) throw EPdfInvalidOperation(u"PDF/A-1 not allowed when encryption is enabled");
    FUseFontFallBack = true;
    auto* profile = new TPdfStream(this);
    // N is the number of colour components of the profile, 3 for RGB.
    profile->GetAttributes().AddItem("N", 3);
    profile->GetWriter().Add(PdfOutputIntentProfile());
    auto* intent = new TPdfDictionary(FXref.get());
    intent->AddItem("Type", "OutputIntent");
    intent->AddItem("S", "GTS_PDFA1");
    intent->AddItemText("OutputConditionIdentifier", "sRGB");
    intent->AddItemTextString("RegistryName", u"http://www.color.org");
    intent->AddItem("DestOutputProfile", profile);
    FOutputIntents = new TPdfArray(FXref.get());
    FOutputIntents->AddItem(intent);
    catalog->AddItem("OutputIntents", FOutputIntents);

    // Stays empty until SaveToStreamDirectBegin adds the XMP packet, since title, author and dates
    // may still change up to then.
    FMetaData = new TPdfStream(this);
    FMetaData->SetFilter("");
    FMetaData->GetAttributes().AddItem("Subtype", "XML");
    FMetaData->GetAttributes().AddItem("Type", "Metadata");
    catalog->AddItem("MarkInfo", new TPdfRawText("<</Marked true>>"));
    catalog->AddItem("Metadata", FMetaData);
    FStructTree = new TPdfDictionary(FXref.get());
    catalog->AddItem("StructTreeRoot", FStructTree);
  }

  if (FPDFA1 || FEncryption) {
    // Both entries of the trailer's ID array get the same value, as for a newly made file. Each of
    // the 16 bytes becomes two hex digits, for example 0xAF gives "af".
    MakeFileID();
    std::string hex = "<";
    static const char digits[] = "0123456789abcdef";
    for (uint8_t b : FFileID) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    hex += ">";
    auto* id = new TPdfArray(FXref.get());
    id->AddItem(new TPdfRawText(hex));
    id->AddItem(new TPdfRawText(hex));
    FTrailer->GetAttributes().AddItem("ID", id);
  }

  // Comes last, when the graph and the file identifier exist; standard PDF encryption mixes the
  // identifier into its key.
  if (FEncryption) FEncryption->AttachDocument(this);
}

// In deterministic mode the identifier is the hash of a fixed text, the same for each document, so
// equal input can give equal bytes. Otherwise it is the hash of 16 random bytes, and the seed is
// wiped afterwards.
void TPdfDocument::MakeFileID()
{
  if (FDeterministic) {
    FFileID = Md5("QEL PDF engine: deterministic output");
    return;
  }
  std::array<uint8_t, 16> seed = RandomBytes16();
  FFileID = Md5(std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
  Wipe(seed.data(), seed.size());
}

// Used by NewDoc, and by GetInfo if there is no info object yet. The dictionary lives in the
// cross-reference table, while the TPdfInfo wrapper around it is owned by FObjectList.
void TPdfDocument::CreateInfo()
{
  auto* info = new TPdfDictionary(FXref.get());
  FXref->AddObject(info);
  info->AddItemTextString("Producer", U16(kProducer));
  FTrailer->GetAttributes().AddItem("Info", info);
  FInfo = AddHelper(std::make_unique<TPdfInfo>());
  FInfo->SetData(info);
  FInfo->SetCreationDate(NowForDocument());
}

TDateTime TPdfDocument::NowForDocument() const
{
  return FDeterministic ? kDeterministicDate : NowUTC();
}

TPdfInfo* TPdfDocument::GetInfo()
{
  if (!FInfo) CreateInfo();
  return FInfo;
}

// Throws when outlines are off instead of returning null, so callers need not test the result.
TPdfOutlineRoot* TPdfDocument::GetOutlineRoot()
{
  if (!FUseOutlines || !FOutlineRoot) RaiseInvalidOperation();
  return FOutlineRoot;
}

void TPdfDocument::RaiseInvalidOperation()
{
  throw EPdfInvalidOperation(u"TPdfDocument.Document is null");
}

// ---- Pages ----------------------------------------------------------------

TPdfPage* TPdfDocument::AddPage()
{
  if (!FCurrentPages) throw EPdfInvalidOperation(u"AddPage");
  // The page before is done: its contents keep their deflated bytes only.
  if (TPdfStream* finished = FCanvas->GetContents()) finished->Finish();
  auto* page = NewPageObject();
  FXref->AddObject(page);
  FRawPages.push_back(page);
  TPdfArray* kids = FCurrentPages->PdfArrayByName("Kids");
  kids->AddItem(page);
  // Count is taken from the array itself, so it cannot drift from the number of kids.
  FCurrentPages->AddItem("Count", kids->ItemCount());
  page->AddItem("Type", "Page");
  page->AddItem("Parent", FCurrentPages);
  auto* resources = new TPdfDictionary(FXref.get());
  resources->AddItem("Font", new TPdfDictionary(FXref.get()));
  resources->AddItem("XObject", new TPdfDictionary(FXref.get()));
  resources->AddItem("ProcSet", TPdfArray::CreateNames(FXref.get(), {"PDF", "Text", "ImageC"}).release());
  page->AddItem("Resources", resources);
  auto* contents = new TPdfStream(this);
  page->AddItem("Contents", contents);
  // From here on the canvas draws on the new page; its resources and contents must be in place
  // first.
  FCanvas->SetPage(page);
  return page;
}

TPdfPage* TPdfDocument::NewPageObject()
{
  return new TPdfPage(this);
}

// Sizes are in points of 1/72 inch, width before height, in portrait: 595 by 842 is A4, 612 by 792
// is US Letter. The rows are indexed by the enum value, so their order must match TPDFPaperSize.
// psUserDefined has no row and keeps the current width and height.
void TPdfDocument::SetDefaultPaperSize(TPDFPaperSize AValue)
{
  static const uint32_t sizes[8][2] = {{595, 842},   {419, 595},   {842, 1190}, {1190, 1683},
                                       {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};
  FDefaultPaperSize = AValue;
  if (AValue == psUserDefined) return;
  FDefaultPageWidth = sizes[AValue][0];
  FDefaultPageHeight = sizes[AValue][1];
}

// A size set by hand no longer counts as a named paper format, even if the numbers happen to match
// one.
void TPdfDocument::SetDefaultPageWidth(uint32_t AValue)
{
  FDefaultPageWidth = AValue;
  FDefaultPaperSize = psUserDefined;
}

void TPdfDocument::SetDefaultPageHeight(uint32_t AValue)
{
  FDefaultPageHeight = AValue;
  FDefaultPaperSize = psUserDefined;
}

// Swaps width and height only when the orientation really changes, so setting the same value twice
// does nothing. A4 goes from 595 by 842 to 842 by 595 and keeps its paper size name.
void TPdfDocument::SetDefaultPageLandscape(bool AValue)
{
  if (AValue != GetDefaultPageLandscape()) std::swap(FDefaultPageWidth, FDefaultPageHeight);
}

// The replacement is possible only with character set 0, the Windows ANSI set; with others a
// request for true is quietly turned into false.
void TPdfDocument::SetStandardFontsReplace(bool AValue)
{
  FStandardFontsReplace = FCharSet == 0 ? AValue : false;
}

std::u16string TPdfDocument::GetFontFallBackName() const
{
  if (FFontFallBackIndex < 0 || FFontFallBackIndex >= int32_t(FTrueTypeFonts.size())) return u"";
  return U16(FTrueTypeFonts[size_t(FFontFallBackIndex)]);
}

// An unknown family sets the index to -1, after which GetFontFallBackName returns an empty name.
void TPdfDocument::SetFontFallBackName(std::u16string_view AValue)
{
  FFontFallBackIndex = GetTrueTypeFontIndex(U8(AValue));
}

// A document already at PDF 1.6 is left alone, so this setting cannot lower it.
void TPdfDocument::SetGeneratePDF15File(bool AValue)
{
  if (FFileFormat == pdf16) return;
  FFileFormat = AValue ? pdf15 : pdf14;
}

// Like SetPDFA1 and SetDeterministic, this starts a new document, because the catalog entries are
// made in NewDoc. Call it before adding pages; content added earlier is lost.
void TPdfDocument::SetUseOptionalContent(bool AValue)
{
  FUseOptionalContent = AValue;
  NewDoc();
}

void TPdfDocument::SetPDFA1(bool AValue)
{
  FPDFA1 = AValue;
  NewDoc();
}

void TPdfDocument::SetDeterministic(bool AValue)
{
  FDeterministic = AValue;
  // Without compression the bytes do not depend on how the deflate library packs the data.
  if (AValue) FCompressionMethod = cmNone;
  NewDoc();
}

// ---- Saving ---------------------------------------------------------------

void TPdfDocument::SaveToStream(TStream& AStream, TDateTime AForceModDate)
{
  FCanvas->GetPage();
  SaveToStreamDirectBegin(AStream, AForceModDate);
  SaveToStreamDirectEnd();
}

// Any standard exception during building or writing becomes false, and its message is not passed
// on. Callers that need the reason can use SaveToStream, which lets exceptions through.
bool TPdfDocument::SaveToFile(const std::u16string& AFileName)
{
  try {
    // Written whole into memory first, then put in place at once: a failed
    // save leaves no partial file behind.
    TMemoryStream m;
    SaveToStream(m, 0);
    WriteFileAtomic(AFileName, m.AsString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Draws its values from the info object and the producer constant, since PDF/A-1 wants the XMP
// properties and the info dictionary to agree. The modification date must therefore be set before
// the call. Texts are turned into UTF-8 and then escaped.
std::string TPdfDocument::BuildXmp()
{
  TPdfInfo* info = GetInfo();
  const std::string creator = XmlEscape(U8(info->GetCreator()));
  std::string x;
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"QELPdf\">";
  x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  x += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">";
  x += "<xmp:CreateDate>" + Iso8601(info->GetCreationDate()) + "Z</xmp:CreateDate>";
  x += "<xmp:ModifyDate>" + Iso8601(info->GetModDate()) + "Z</xmp:ModifyDate>";
  x += "<xmp:CreatorTool>" + creator + "</xmp:CreatorTool>";
  x += "</rdf:Description>";
  x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(U8(info->GetTitle())) +
       "</rdf:li></rdf:Alt></dc:title>";
  x += "<dc:creator><rdf:Seq><rdf:li xml:lang=\"x-default\">" + XmlEscape(U8(info->GetAuthor())) +
       "</rdf:li></rdf:Seq></dc:creator>";
  x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(U8(info->GetSubject())) +
       "</rdf:li></rdf:Alt></dc:description>";
  x += "</rdf:Description>";
  x += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">";
  x += "<pdf:Keywords>" + XmlEscape(U8(info->GetKeywords())) + "</pdf:Keywords>";
  x += std::string("<pdf:Producer>") + kProducer + "</pdf:Producer>";
  x += "</rdf:Description>";
  x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">";
  // Conformance level B: the file is not tagged.
  x += "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";
  x += "</rdf:Description>";
  x += "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return x;
}

void TPdfDocument::SaveToStreamDirectBegin(TStream& AStream, TDateTime AForceModDate)
{
  // The writer stays set until SaveToStreamDirectEnd, so two saves cannot overlap on one document.
  if (FSaveToStreamWriter) throw EPdfInvalidOperation(u"SaveToStreamDirectBegin called twice");
  // A date of 0 means "now", or the fixed date in deterministic mode. This has to precede
  // BuildXmp, which reads the date back.
  GetInfo()->SetModDate(AForceModDate != 0 ? AForceModDate : NowForDocument());
  FRoot->SaveOpenAction();
  SaveBookMarks();
  if (FPDFA1 && FMetaData) FMetaData->GetWriter().Add(BuildXmp());
  FSaveToStreamWriter = std::make_unique<TPdfWrite>(this, &AStream);
  TPdfWrite& w = *FSaveToStreamWriter;
  switch (FFileFormat) {
    case pdf13: w.Add("%PDF-1.3\n"); break;
    // The second line is a PDF comment with bytes above 127, which tells transfer tools that the
    // file is binary.
    case pdf14: w.Add("%PDF-1.4\n%\xE4\xE5\xE6\xF0\n"); break;
    case pdf15: w.Add("%PDF-1.5\n%\xF1\xF2\xF3\xF4\n"); break;
    case pdf16: w.Add("%PDF-1.6\n%\xF5\xF6\xF7\xF8\n"); break;
  }
}

// Writes the objects in table order and records where each begins. An offset of 0 or more marks an
// object as written, so repeated passes write only what is new. With AOnlyNotAtTheEnd, objects
// that may still change, such as the page tree, are left for the final pass.
void TPdfDocument::WriteObjectsNotYetWritten(bool AOnlyNotAtTheEnd)
{
  TPdfWrite& w = *FSaveToStreamWriter;
  TPdfStream* xrefStream = FTrailer->GetCrossReference();
  // Entry 0 is the head of the free list in a PDF cross-reference table and holds no object. The
  // count is read on each turn, so objects added while others are written are also reached.
  for (int32_t i = 1; i < FXref->GetItemCount(); ++i) {
    TPdfXrefEntry* e = FXref->GetItem(i);
    if (e->GetEntryType() != 'n' || e->GetByteOffset() >= 0) continue;
    TPdfObject* o = e->GetValue();
    // The cross-reference stream describes the offsets of the others, so it cannot go out in this
    // pass; it is left to the trailer.
    if (o == xrefStream) continue;
    if (AOnlyNotAtTheEnd && o->GetSaveAtTheEnd()) continue;
    // The position must be taken before writing, as the offset has to point at the object's first
    // byte.
    e->SetByteOffset(w.Position());
    o->WriteValueTo(w);
  }
}

// Needs a save in progress and a current page. Objects written here are skipped by later passes,
// so changes made to them afterwards do not reach the file.
void TPdfDocument::SaveToStreamDirectPageFlush(bool AFlushCurrentPageNow)
{
  if (!FSaveToStreamWriter || !FCanvas->FPage) throw EPdfInvalidOperation(u"SaveToStreamDirectPageFlush");
  if (AFlushCurrentPageNow) FCanvas->FPage->ForceSaveNow();
  WriteObjectsNotYetWritten(true);
  // What is written is handed to the stream now, so a long document does
  // not hold its finished pages in the writer's buffer.
  FSaveToStreamWriter->Save();
}

void TPdfDocument::SaveToStreamDirectEnd()
{
  if (!FSaveToStreamWriter) throw EPdfInvalidOperation(u"SaveToStreamDirectEnd");
  try {
    // Outlines and fonts must be completed before the object pass, since they can still fill in or
    // add objects.
    if (FUseOutlines && FOutlineRoot) FOutlineRoot->Save();
    // The list grows while the TrueType fonts prepare (Unicode halves).
    for (size_t i = 0; i < FFontList.size(); ++i)
      if (auto* ttf = FFontList[i]->AsTrueType()) ttf->PrepareForSaving();
    // From PDF 1.5 on the cross-reference is a stream object instead of the plain table. It is set
    // up before the pass below so that the pass can recognise and skip it.
    if (FFileFormat >= pdf15) FTrailer->ToCrossReference(this);
    WriteObjectsNotYetWritten(false);
    TPdfWrite& w = *FSaveToStreamWriter;
    // Everything else is written by now, so this position is where the cross-reference starts, in
    // either form.
    FTrailer->SetXrefAddress(w.Position());
    if (FFileFormat < pdf15) FXref->WriteTo(w);
    // "Size" keeps its place as the trailer's first entry.
    FTrailer->GetAttributes().PdfNumberByName("Size")->SetValue(FXref->GetItemCount());
    FTrailer->WriteTo(w);
    w.Save();
  } catch (...) {
    // Dropping the writer on failure ends the save, so the document does not stay blocked for
    // another SaveToStreamDirectBegin.
    FSaveToStreamWriter.reset();
    throw;
  }
  FSaveToStreamWriter.reset();
}

// ---- XObjects -------------------------------------------------------------

namespace {

// For a stream the entries are in its attribute dictionary, while a plain dictionary is its own;
// other objects give null.
TPdfDictionary* XObjectAttributes(TPdfObject* AObject)
{
  if (auto* s = dynamic_cast<TPdfStream*>(AObject)) return &s->GetAttributes();
  return dynamic_cast<TPdfDictionary*>(AObject);
}

}  // namespace

// Returns the zero-based position in FXObjectList, or -1 if the object already carries a Name and
// so is not entered again. A name used by another XObject throws.
int32_t TPdfDocument::RegisterXObject(TPdfObject* AObject, const std::string& AName)
{
  if (!AObject) throw EPdfInvalidValue(u"RegisterXObject: no AObject");
  TPdfDictionary* d = XObjectAttributes(AObject);
  if (!d || d->getTypeOf() != "XObject") throw EPdfInvalidValue(u"RegisterXObject: no XObject");
  if (AObject->GetObjectType() == otDirectObject) FXref->AddObject(AObject);
  if (d->ValueByName("Name")) return -1;
  if (GetXObject(AName)) throw EPdfInvalidValue(u"RegisterXObject: dup name " + U16(AName));
  const int32_t index = FXObjectList->AddItem(AObject);
  d->AddItem("Name", AName);
  return index;
}

int32_t TPdfDocument::AddXObject(const std::string& AName, TPdfXObject* AXObject)
{
  std::unique_ptr<TPdfXObject> owned;
  // A direct object belongs to nobody yet, so this method takes it over and frees it if a check
  // below throws. An object already in the cross-reference table is not owned here.
  if (AXObject && AXObject->GetObjectType() == otDirectObject) owned.reset(AXObject);
  if (GetXObject(AName)) throw EPdfInvalidValue(u"AddXObject: dup name " + U16(AName));
  TPdfDictionary* d = AXObject ? &AXObject->GetAttributes() : nullptr;
  if (!d || d->getTypeOf() != "XObject" || !d->ValueByName("Subtype"))
    throw EPdfInvalidValue(u"AddXObject: invalid TPdfImage " + U16(AName));
  if (owned) FXref->AddObject(owned.release());
  return RegisterXObject(AXObject, AName);
}

TPdfObject* TPdfDocument::GetXObject(std::string_view AName)
{
  const int32_t i = GetXObjectIndex(AName);
  return i < 0 ? nullptr : FXObjectList->Items(i);
}

// A linear, case-sensitive search over the Name entries that RegisterXObject sets; -1 if there is
// none.
int32_t TPdfDocument::GetXObjectIndex(std::string_view AName)
{
  if (!FXObjectList) return -1;
  for (int32_t i = 0; i < FXObjectList->ItemCount(); ++i) {
    TPdfDictionary* d = XObjectAttributes(FXObjectList->Items(i));
    TPdfName* n = d ? d->PdfNameByName("Name") : nullptr;
    if (n && n->GetValue() == AName) return i;
  }
  return -1;
}

// Finds an already registered image with the same pixels so that it can be reused. Width and
// height must match along with the hash, and a hash of four zeros finds nothing. An empty result
// means the image has to be added.
std::string TPdfDocument::GetXObjectImageName(const std::array<uint32_t, 4>& AHash, int32_t AWidth, int32_t AHeight)
{
  if (!FXObjectList || AHash == std::array<uint32_t, 4>{}) return "";
  for (int32_t i = 0; i < FXObjectList->ItemCount(); ++i) {
    auto* img = dynamic_cast<TPdfImage*>(FXObjectList->Items(i));
    if (!img || img->GetPixelWidth() != AWidth || img->GetPixelHeight() != AHeight || img->GetHash() != AHash)
      continue;
    TPdfName* n = img->GetAttributes().PdfNameByName("Name");
    if (n) return n->GetValue();
  }
  return "";
}

// ---- Fonts ----------------------------------------------------------------

void TPdfDocument::RegisterFont(TPdfFont* AFont)
{
  // Takes ownership at once, so the font is freed if a later step throws.
  std::unique_ptr<TPdfFont> owned(AFont);
  // The number is the font's index in the list, starting with "F0". It must be taken before the
  // font is appended, and names stay unique because fonts are removed only all together.
  AFont->SetShortCut("F" + std::to_string(FFontList.size()));
  if (AFont->GetData()) AFont->GetData()->AddItem("Name", AFont->GetShortCut());
  FFontList.push_back(std::move(owned));
  ++FFontsVersion;
}

TPdfFont* TPdfDocument::GetRegisteredNotTrueTypeFont(std::string_view AName)
{
  for (auto& f : FFontList)
    if (!f->AsTrueType() && f->GetName() == AName) return f.get();
  return nullptr;
}

// Unicode halves are skipped, so the result is the non-Unicode font of the pair. Family index,
// style and character set must all match; an index of -1 gives null.
TPdfFontTrueType* TPdfDocument::GetRegisteredTrueTypeFont(int32_t AFontIndex, TPdfFontStyles AStyle, uint8_t ACharSet)
{
  if (AFontIndex < 0) return nullptr;
  for (auto& f : FFontList) {
    auto* t = f->AsTrueType();
    if (t && !t->GetUnicode() && t->GetTrueTypeFontsIndex() == AFontIndex && t->GetStyle() == AStyle &&
        t->GetLogFont().CharSet == ACharSet)
      return t;
  }
  return nullptr;
}

// Here the match is by weight, italic and face name without regard to case; height and character
// set play no part.
TPdfFontTrueType* TPdfDocument::GetRegisteredTrueTypeFont(const TPdfLogFont& ALogFont)
{
  for (auto& f : FFontList) {
    auto* t = f->AsTrueType();
    if (t && !t->GetUnicode() && t->GetLogFont().Weight == ALogFont.Weight &&
        t->GetLogFont().Italic == ALogFont.Italic && SameText(t->GetLogFont().FaceName, ALogFont.FaceName))
      return t;
  }
  return nullptr;
}

// Remembers the last family found, because text output tends to ask for the same one repeatedly;
// misses are not remembered. Otherwise it is a binary search: "times" in {Arial, Courier, DejaVu
// Sans, Times} tries index 2, moves lo to 3 and returns 3.
int32_t TPdfDocument::GetTrueTypeFontIndex(std::string_view AName)
{
  if (!FTrueTypeFontLastName.empty() && CompareNoCase(AName, FTrueTypeFontLastName) == 0)
    return FTrueTypeFontLastIndex;
  size_t lo = 0, hi = FTrueTypeFonts.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int c = CompareNoCase(FTrueTypeFonts[mid], AName);
    if (c == 0) {
      FTrueTypeFontLastName = std::string(AName);
      FTrueTypeFontLastIndex = int32_t(mid);
      return int32_t(mid);
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

// Faces are cached by height, weight, italic and exact face name. A provider that returns no face
// is cached as well, so the failed creation is not repeated and the width is 0.
double TPdfDocument::MeasureTextExtent(const TPdfLogFont& ALogFont, std::u16string_view AText)
{
  for (auto& [lf, face] : FMeasureFaces)
    if (lf.Height == ALogFont.Height && lf.Weight == ALogFont.Weight && lf.Italic == ALogFont.Italic &&
        lf.FaceName == ALogFont.FaceName)
      return face ? face->GetTextExtent(AText) : 0.0;
  std::shared_ptr<TPdfFontFace> face = FFontProvider->CreateFace(ALogFont);
  // A few sizes are tried in a row when a font size is fitted; keep the last ones.
  if (FMeasureFaces.size() >= 16) FMeasureFaces.erase(FMeasureFaces.begin());
  FMeasureFaces.emplace_back(ALogFont, face);
  return face ? face->GetTextExtent(AText) : 0.0;
}
