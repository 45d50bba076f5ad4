#include "QEL/formats/QELReadDOC.h"

#include <algorithm>
#include <cstdio>

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

constexpr uint32_t kDocPageSize = 512;
// The last byte of a property page holds its run count.
constexpr uint32_t kDocPageCrun = 511;
constexpr uint32_t kDocPnMask = 0x3FFFFF;
// Size of one paragraph entry (offset byte and 12 bytes of height data) in a
// paragraph property page.
constexpr uint32_t kDocBxPapSize = 13;

constexpr uint16_t kSprmPChgTabs = 0xC615;
constexpr uint16_t kSprmTDefTable = 0xD608;
constexpr uint16_t kSprmPFTtp = 0x2417;
constexpr uint16_t kSprmPFInnerTtp = 0x244C;

[[noreturn]] void DocInvalid() { throw EQELDocError(u"Invalid DOC file"); }

// Bounds-checked little-endian access to a stream's bytes.
uint8_t DocByte(std::span<const uint8_t> B, uint64_t APos)
{
  if (APos >= B.size()) DocInvalid();
  return B[size_t(APos)];
}

uint16_t DocWord(std::span<const uint8_t> B, uint64_t APos)
{
  if (APos + 2 > B.size()) DocInvalid();
  return uint16_t(B[size_t(APos)] | (B[size_t(APos) + 1] << 8));
}

uint32_t DocLong(std::span<const uint8_t> B, uint64_t APos)
{
  if (APos + 4 > B.size()) DocInvalid();
  const size_t p = size_t(APos);
  return uint32_t(B[p]) | (uint32_t(B[p + 1]) << 8) | (uint32_t(B[p + 2]) << 16) | (uint32_t(B[p + 3]) << 24);
}

// AOffset and ALength name bytes inside B.
std::span<const uint8_t> DocSlice(std::span<const uint8_t> B, uint64_t AOffset, uint64_t ALength)
{
  if (AOffset > B.size() || ALength > B.size() - AOffset) DocInvalid();
  return B.subspan(size_t(AOffset), size_t(ALength));
}

// Each byte of compressed text as the UTF-16 code unit of CP1252 (one unit
// per byte, so byte offsets stay character offsets).
const std::array<char16_t, 256>& Cp1252Table()
{
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const char b = char(i);
      const std::u16string u = AnsiToUnicode(std::string_view(&b, 1));
      t[size_t(i)] = u.size() == 1 ? u[0] : char16_t(i);
    }
    return t;
  }();
  return table;
}

// The runs' text must be the text of the chunks. Some writers leave the
// final paragraph mark of the last story out of the property pages: a tail
// of paragraph marks only is let pass (it ends the last paragraph, which the
// end of the text does anyway).
bool TextCovered(const std::u16string& ARuns, const std::u16string& AText)
{
  if (ARuns.size() > AText.size() || AText.compare(0, ARuns.size(), ARuns) != 0) return false;
  return std::all_of(AText.begin() + std::ptrdiff_t(ARuns.size()), AText.end(), [](char16_t c) { return c == u'\r'; });
}

// "Text error", then what did not fit and that the file is damaged.
std::u16string DocTextErrorMessage(const std::u16string& AWhat)
{
  return u"Text error: " + AWhat + u"; the file is damaged";
}

std::u16string HexCode(uint32_t AValue, int ADigits) { return IntToHex(uint64_t(AValue), ADigits); }

// One sprm of a property list: its code and its operand.
struct TDocSprm {
  uint16_t Code = 0;
  std::span<const uint8_t> Operand;
};

// Splits a property list into sprms; an operand that runs past the list is
// "Invalid DOC file".
class TDocSprmReader {
 public:
  explicit TDocSprmReader(std::span<const uint8_t> AData) : FData(AData) {}

  bool Next(TDocSprm& ASprm)
  {
    if (FPos >= FData.size()) return false;
    // A single byte left over is padding, not a sprm.
    if (FData.size() - FPos < 2) return false;
    ASprm.Code = DocWord(FData, FPos);
    FPos += 2;
    uint64_t len = 0;
    const int32_t fixed = SprmOperandSize(ASprm.Code);
    if (fixed > 0) {
      len = uint64_t(fixed);
    } else if (ASprm.Code == kSprmPChgTabs) {
      len = ChgTabsLength();
    } else if (ASprm.Code == kSprmTDefTable) {
      const uint16_t n = DocWord(FData, FPos);
      FPos += 2;
      if (n == 0) DocInvalid();
      len = uint64_t(n) - 1;
    } else {
      len = DocByte(FData, FPos);
      FPos += 1;
    }
    ASprm.Operand = DocSlice(FData, FPos, len);
    FPos += size_t(len);
    return true;
  }

 private:
  // The tab-change sprm's operand, its length byte included: that byte
  // unless it is 255, in which case the deleted and added tab lists give
  // the size.
  uint64_t ChgTabsLength() const
  {
    const uint8_t cb = DocByte(FData, FPos);
    if (cb != 255) return uint64_t(cb) + 1;
    uint64_t p = FPos + 1;
    const uint8_t cDel = DocByte(FData, p);
    p += 1 + uint64_t(cDel) * 4;
    const uint8_t cAdd = DocByte(FData, p);
    p += 1 + uint64_t(cAdd) * 3;
    return p - FPos;
  }

  std::span<const uint8_t> FData;
  size_t FPos = 0;
};

int16_t OperandInt16(const TDocSprm& S) { return int16_t(DocWord(S.Operand, 0)); }
uint16_t OperandWord(const TDocSprm& S) { return DocWord(S.Operand, 0); }
uint8_t OperandByte(const TDocSprm& S) { return DocByte(S.Operand, 0); }

// Whether a paragraph's properties (style index first) mark it as the end
// of a table row: ACode is sprmPFTtp for a table in the body, sprmPFInnerTtp
// for one nested in a cell. The mark holds no content of its own.
bool DocPapxEndsRow(std::span<const uint8_t> AData, uint16_t ACode)
{
  if (AData.size() < 2) return false;
  TDocSprmReader rd(AData.subspan(2));
  TDocSprm s;
  bool rowEnd = false;
  while (rd.Next(s))
    if (s.Code == ACode) rowEnd = OperandByte(s) != 0;
  return rowEnd;
}

// One entry of a paragraph property page: the stream bytes [From, To) and
// the offset of their property list (0: none).
struct TDocPapxRange {
  uint32_t From = 0, To = 0, Offs = 0;
};

// The entries of the paragraph property pages APages of ADoc, by From.
std::vector<TDocPapxRange> DocPapxRanges(std::span<const uint8_t> ADoc, const std::vector<uint32_t>& APages)
{
  std::vector<TDocPapxRange> ranges;
  for (uint32_t pn : APages) {
    const uint64_t pageStart = uint64_t(pn) * kDocPageSize;
    const std::span<const uint8_t> page = DocSlice(ADoc, pageStart, kDocPageSize);
    const uint32_t crun = page[kDocPageCrun];
    if ((crun + 1) * 4 + crun * kDocBxPapSize > kDocPageCrun) DocInvalid();
    const uint32_t rgbx = (crun + 1) * 4;
    for (uint32_t i = 0; i < crun; ++i) {
      const uint8_t b = page[rgbx + i * kDocBxPapSize];
      ranges.push_back({DocLong(page, uint64_t(i) * 4), DocLong(page, uint64_t(i + 1) * 4),
                        b == 0 ? 0 : uint32_t(pageStart) + uint32_t(b) * 2});
    }
  }
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TDocPapxRange& A, const TDocPapxRange& B) { return A.From < B.From; });
  return ranges;
}

bool UnderlineOf(uint8_t AKul, TQELChpUnderline& AValue)
{
  switch (AKul) {
    case 1: AValue = zocuSingle; return true;
    case 2: AValue = zocuWords; return true;
    case 3: AValue = zocuDouble; return true;
    case 4: AValue = zocuDotted; return true;
    case 6: AValue = zocuThick; return true;
    case 7: AValue = zocuDash; return true;
    case 9: AValue = zocuDotDash; return true;
    case 10: AValue = zocuDotDotDash; return true;
    case 11: AValue = zocuWave; return true;
    case 20: AValue = zocuDottedHeavy; return true;
    case 23: AValue = zocuDashedHeavy; return true;
    case 25: AValue = zocuDashDotHeavy; return true;
    case 26: AValue = zocuDashDotDotHeavy; return true;
    case 27: AValue = zocuWavyHeavy; return true;
    case 39: AValue = zocuDashLong; return true;
    case 43: AValue = zocuWavyDouble; return true;
    case 55: AValue = zocuDashLongHeavy; return true;
    default: return false;
  }
}

}  // namespace

// ---- Decoding helpers ---------------------------------------------------------------

uint32_t DocColorToRGB(uint32_t AValue)
{
  if ((AValue >> 24) == 0xFF) return 0xFF000000;
  return ((AValue & 0xFF) << 16) | (AValue & 0xFF00) | ((AValue >> 16) & 0xFF);
}

TST_Border DocBorderStyle(uint8_t ABrcType)
{
  // The format numbers its line styles 1-27 in nearly the order of
  // TST_Border (shifted by one from 6 on, with 5 a hairline) and its art
  // borders 0x40-0xE3 in the order of TST_Border's art styles.
  if (ABrcType == 0 || ABrcType == 0xFF) return stbNone;
  if (ABrcType >= 0x40 && ABrcType <= 0xE3) return TST_Border(stbApples + (ABrcType - 0x40));
  switch (ABrcType) {
    case 0x01: return stbSingle;
    case 0x02: return stbThick;
    case 0x03: return stbDouble;
    case 0x05: return stbSingle;
    default: break;
  }
  if (ABrcType >= 0x06 && ABrcType <= 0x1B) return TST_Border(ABrcType - 1);
  return stbSingle;
}

// ---- Runs and paragraphs ----------------------------------------------------------

TQELDocCharRun* TQELDocCharRuns::Add()
{
  FItems.push_back(std::make_unique<TQELDocCharRun>());
  return FItems.back().get();
}

TQELDocCharRun* TQELDocCharRuns::Find1(uint32_t AOffs) const
{
  auto it = std::lower_bound(FItems.begin(), FItems.end(), AOffs,
                             [](const std::unique_ptr<TQELDocCharRun>& R, uint32_t V) { return R->FOffs < V; });
  return it != FItems.end() && (*it)->FOffs == AOffs ? it->get() : nullptr;
}

TQELDocCharRun* TQELDocCharRuns::Find2(uint32_t AOffs) const
{
  auto it = std::lower_bound(FItems.begin(), FItems.end(), AOffs,
                             [](const std::unique_ptr<TQELDocCharRun>& R, uint32_t V) { return R->GetOffs2() < V; });
  return it != FItems.end() && (*it)->GetOffs2() == AOffs ? it->get() : nullptr;
}

std::u16string TQELDocCharRuns::GetText() const
{
  std::u16string s;
  for (const auto& r : FItems) s += r->FText;
  return s;
}

void TQELDocCharRuns::Dump(TStringList* ALines) const
{
  char buf[64];
  for (const auto& r : FItems) {
    std::snprintf(buf, sizeof buf, "  %.8u - %.8u", r->FOffs, r->GetOffs2());
    std::u16string line = U16(buf);
    if (r->FFlags.Contains(adpfCompressed)) line += u" [C]";
    ALines->Add(line);
  }
}

uint64_t TQELDocPara::GetOffs2() const { return uint64_t(FOffs) + FText.size() * (Compressed() ? 1 : 2); }

TQELDocPara* TQELDocParas::Add()
{
  FItems.push_back(std::make_unique<TQELDocPara>());
  FItems.back()->FIndex = int32_t(FItems.size()) - 1;
  return FItems.back().get();
}

TQELDocPara* TQELDocParas::Find(uint32_t AOffs) const
{
  // The last paragraph that starts at or before AOffs.
  auto it = std::upper_bound(FItems.begin(), FItems.end(), AOffs,
                             [](uint32_t V, const std::unique_ptr<TQELDocPara>& P) { return V < P->FOffs; });
  while (it != FItems.begin()) {
    --it;
    TQELDocPara* p = it->get();
    if (AOffs < p->FOffs) return nullptr;
    if (AOffs < p->GetOffs2()) return p;
    // An empty stretch shares its start with the next one: look further back.
    if (!p->FText.empty()) return nullptr;
  }
  return nullptr;
}

TQELDocPara* TQELDocParas::FindFirstFrom(uint32_t AOffs) const
{
  auto it = std::lower_bound(FItems.begin(), FItems.end(), AOffs,
                             [](const std::unique_ptr<TQELDocPara>& P, uint32_t V) { return P->FOffs < V; });
  while (it != FItems.end() && (*it)->FText.empty()) ++it;
  return it == FItems.end() ? nullptr : it->get();
}

TQELDocCharRun* TQELDocParas::FindCharRun(uint32_t AOffs, uint32_t /*AOffs2*/) const
{
  TQELDocPara* p = Find(AOffs);
  if (!p) throw EQELDocError(u"Can not find DOCPara for offset " + HexCode(AOffs, 8));
  TQELDocCharRun* r = p->FCharRuns.Find1(AOffs);
  if (!r) throw EQELDocError(u"Can not find DOCCharRun for offset " + HexCode(AOffs, 8));
  return r;
}

std::u16string TQELDocParas::GetText() const
{
  std::u16string s;
  for (const auto& p : FItems) s += p->FCharRuns.GetText();
  return s;
}

void TQELDocParas::Dump(const std::u16string& AFilename) const
{
  TStringList lines;
  char buf[64];
  for (const auto& p : FItems) {
    std::snprintf(buf, sizeof buf, "%.8u - %.8llu", p->FOffs, static_cast<unsigned long long>(p->GetOffs2()));
    std::u16string line = U16(buf);
    if (p->FFlags.Contains(adpfSplitted) || p->FFlags.Contains(adpfCompressed)) {
      line += u" [";
      if (p->FFlags.Contains(adpfSplitted)) line += u"S";
      if (p->FFlags.Contains(adpfCompressed)) line += u"C";
      line += u"]";
    }
    lines.Add(line);
    p->FCharRuns.Dump(&lines);
  }
  lines.SaveToFile(AFilename);
}

// ---- Fonts ------------------------------------------------------------------------------

void TQELDocFonts::Read(uint32_t AOffset, uint32_t ALength, TZoMSWordStream& AStream)
{
  const std::span<const uint8_t> t = DocSlice(AStream.Bytes(), AOffset, ALength);
  const uint16_t count = DocWord(t, 0);
  DocWord(t, 2);  // extra data per entry: none in a font table
  uint64_t pos = 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t cb = DocByte(t, pos);
    const std::span<const uint8_t> e = DocSlice(t, pos + 1, cb);
    if (cb < 39) DocInvalid();
    auto f = std::make_unique<TQELDocFont>();
    f->Fffid = e[0];
    f->FwWeight = DocWord(e, 1);
    f->Fchs = e[3];
    // e[4]: where the alternative name starts; not used.
    std::copy_n(e.begin() + 5, 10, f->Fpanose.begin());
    std::copy_n(e.begin() + 15, 24, f->Ffs.begin());
    for (size_t p = 39; p + 1 < e.size(); p += 2) {
      const char16_t c = char16_t(e[p] | (e[p + 1] << 8));
      if (c == 0) break;
      f->FxszFfn += c;
    }
    FItems.push_back(std::move(f));
    pos += 1 + uint64_t(cb);
  }
}

void TQELDocFonts::AddDefault()
{
  auto f = std::make_unique<TQELDocFont>();
  f->Fffid = 0x2E;
  f->FwWeight = 400;
  f->Fchs = 0;
  f->Fpanose = {0x02, 0x0B, 0x06, 0x04, 0x02, 0x02, 0x02, 0x02, 0x02, 0x04};
  f->Ffs = {0xFF, 0x2A, 0x00, 0xE0, 0x43, 0x78, 0x00, 0xC0, 0x09, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  f->FxszFfn = u"Arial";
  FItems.push_back(std::move(f));
}

void TQELDocFonts::Write(TZoMSWordStream& AStream)
{
  if (FItems.empty()) AddDefault();
  AStream.WriteWord(uint16_t(FItems.size()));
  AStream.WriteWord(0);
  for (const auto& f : FItems) {
    AStream.WriteByte(uint8_t(39 + 2 * f->FxszFfn.size()));
    AStream.WriteByte(f->Fffid);
    AStream.WriteWord(f->FwWeight);
    AStream.WriteByte(f->Fchs);
    AStream.WriteByte(0);
    AStream.Write(f->Fpanose.data(), int64_t(f->Fpanose.size()));
    AStream.Write(f->Ffs.data(), int64_t(f->Ffs.size()));
    AStream.WriteStr(f->FxszFfn);
  }
}

// ---- The reader -----------------------------------------------------------------------

TQELReadDOC::TQELReadDOC(TQELLogDocEditor* ADoc)
    : FDoc(ADoc),
      FStreams(std::make_unique<TZoMSWordStreams>()),
      FParas(std::make_unique<TQELDocParas>()),
      FFonts(std::make_unique<TQELDocFonts>())
{
}

TQELReadDOC::~TQELReadDOC() = default;

void TQELReadDOC::LoadFromFile(const std::u16string& AFilename)
{
  if (!FDoc) throw QELException(u"No document to import into");
  FDoc->Clear();
  FDoc->BeginUpdate();
  try {
    FStreams->OpenRead(AFilename);
    Load();
  } catch (...) {
    FDoc->GetLogParas()->Validate();
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

void TQELReadDOC::LoadFromStream(TStream& AStream)
{
  if (!FDoc) throw QELException(u"No document to import into");
  FDoc->Clear();
  FDoc->BeginUpdate();
  try {
    FStreams->OpenReadStream(AStream);
    Load();
  } catch (...) {
    FDoc->GetLogParas()->Validate();
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

void TQELReadDOC::LoadFromMemory(const void* AData, size_t ASize)
{
  TReadOnlyMemoryStream in(AData, int64_t(ASize));
  LoadFromStream(in);
}

void TQELReadDOC::Load()
{
  FTextChunks.clear();
  FText.clear();
  FParas = std::make_unique<TQELDocParas>();
  FFonts->Clear();
  FUnknownSprm.clear();
  FUnknownSprmSeen.assign(0x10000, false);
  FFieldCharsRead = 0;

  ReadFIB();
  FStreams->OpenTable(FFIB.Use1Table());
  if (FFIB.FibRgFcLcb.lcbSttbfffn() != 0)
    FFonts->Read(FFIB.FibRgFcLcb.fcSttbfffn(), FFIB.FibRgFcLcb.lcbSttbfffn(), *FStreams->TblStream());
  ReadChunkTable();
  ReadText();
  BuildParas();
  ReadChpxPages();
  ReadPapxPages();
  // The property pages must have covered every character of the chunks.
  if (const std::u16string runs = FParas->GetText(); !TextCovered(runs, FText)) {
    // The words say how far the formatting reached: where the runs' text
    // first differs from the document's.
    size_t same = 0;
    while (same < runs.size() && same < FText.size() && runs[same] == FText[same]) ++same;
    throw EQELDocError(DocTextErrorMessage(u"the character formatting of the file covers its text only up to character " +
                                           IntToStr(int64_t(same)) + u" of " + IntToStr(int64_t(FText.size()))));
  }
  FPictureLocations.clear();
  BuildDocument();
  if (TQELErrorManager* errors = FDoc->GetErrors())
    for (uint32_t at : FPictureLocations)
      errors->Warning({u"Data stream offset " + IntToStr(int64_t(at)), u"pictures of DOC documents are not read"},
                      QELWarnPictureLeftOut);
}

void TQELReadDOC::ReadFIB()
{
  const std::span<const uint8_t> b = FStreams->DocStream()->Bytes();
  FFIB = TQELDocFIB();
  FFIB.ReadBase(b);
  if (FFIB.FibBase.wIdent != DocWordIdent) {
    // A Word 6.0 or Word 95 file is a compound file too.
    const std::u16string older = DocOlderWordMessage(FFIB.FibBase.wIdent, FFIB.FibBase.nFib);
    throw EQELDocError(older.empty() ? std::u16string(u"File is not a MS Word file") : older);
  }
  if (FFIB.IsEncrypted()) throw EQELDocError(u"Document is encrypted.");
  if (FFIB.IsComplex()) throw EQELDocError(u"Document is complex.");
  FStreams->DocStream()->Seek(int64_t(FFIB.ReadRest(b)), 0);
}

void TQELReadDOC::ReadChunkTable()
{
  const std::span<const uint8_t> clx =
      DocSlice(FStreams->TblStream()->Bytes(), FFIB.FibRgFcLcb.fcClx(), FFIB.FibRgFcLcb.lcbClx());
  uint64_t pos = 0;
  // Property modifiers of chunks come first; the reader does not apply
  // them.
  while (DocByte(clx, pos) == 1) {
    const int16_t cb = int16_t(DocWord(clx, pos + 1));
    if (cb < 0) DocInvalid();
    pos += 3 + uint64_t(cb);
  }
  if (DocByte(clx, pos) != 2) DocInvalid();
  const uint32_t size = DocLong(clx, pos + 1);
  const std::span<const uint8_t> plc = DocSlice(clx, pos + 5, size);
  if (size < 4 || (size - 4) % 12 != 0) DocInvalid();
  const uint32_t n = (size - 4) / 12;
  FTextChunks.resize(size_t(n) + 1);
  for (uint32_t i = 0; i <= n; ++i) {
    const int32_t cp = int32_t(DocLong(plc, uint64_t(i) * 4));
    if (cp < 0 || (i > 0 && cp < FTextChunks[i - 1].CP)) DocInvalid();
    FTextChunks[i].CP = cp;
  }
  const uint64_t pcd = (uint64_t(n) + 1) * 4;
  for (uint32_t i = 0; i < n; ++i) {
    TQELTextChunk& c = FTextChunks[i];
    c.Flags = DocWord(plc, pcd + uint64_t(i) * 8);
    c.fc = DocLong(plc, pcd + uint64_t(i) * 8 + 2);
    c.prm = DocWord(plc, pcd + uint64_t(i) * 8 + 6);
    c.Offs = c.fc & DocFcMask;
    if (c.Compressed()) c.Offs /= 2;
  }
  ClipToMainText();
}

void TQELReadDOC::ClipToMainText()
{
  // The chunks hold every story one after the other: the main text first,
  // then footnotes, headers and footers, comments, endnotes and text boxes.
  // The FIB says how long the main text is; the chunks end there. A count
  // of 0 (no document has an empty main text: it ends with a paragraph
  // mark at least) or one beyond the text says nothing usable, and the
  // whole text is kept.
  const uint32_t mainEnd = FFIB.FibRgLw.ccpText();
  if (mainEnd == 0 || mainEnd > uint32_t(INT32_MAX) || FTextChunks.empty()) return;
  const int32_t end = int32_t(mainEnd);
  if (FTextChunks.back().CP <= end) return;
  // The first entry at or past the end becomes the closing position.
  size_t k = 0;
  while (FTextChunks[k].CP < end) ++k;
  FTextChunks.resize(k + 1);
  FTextChunks[k] = TQELTextChunk();
  FTextChunks[k].CP = end;
}

void TQELReadDOC::ReadText()
{
  const std::span<const uint8_t> doc = FStreams->DocStream()->Bytes();
  const auto& cp1252 = Cp1252Table();
  // Chunks may share their bytes, so that each is inside the stream and
  // together they claim far more text than the file holds.
  const uint64_t maxChars = uint64_t(QELLimit(TQELLimit::DocTextChars));
  uint64_t total = 0;
  for (size_t i = 0; i + 1 < FTextChunks.size(); ++i) {
    TQELTextChunk& c = FTextChunks[i];
    const uint64_t count = uint64_t(FTextChunks[i + 1].CP - c.CP);
    const bool compressed = c.Compressed();
    const std::span<const uint8_t> bytes = DocSlice(doc, c.Offs, count * (compressed ? 1 : 2));
    total += count;
    if (total > maxChars) {
      QELLimitHit(TQELLimit::DocTextChars);
      throw EQELLimitError(u"The text is longer than " + IntToStr(int64_t(maxChars)) + u" characters", u"WordDocument",
                           -1);
    }
    c.Text.resize(size_t(count));
    for (size_t k = 0; k < count; ++k)
      c.Text[k] = compressed ? cp1252[bytes[k]] : char16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    FText += c.Text;
  }
}

void TQELReadDOC::BuildParas()
{
  const size_t n = FTextChunks.empty() ? 0 : FTextChunks.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const TQELTextChunk& c = FTextChunks[i];
    const bool compressed = c.Compressed();
    const uint32_t charSize = compressed ? 1 : 2;
    // An empty chunk has nothing to cut or to bind runs to; leaving it out
    // also keeps every stretch at least one character long, which bounds
    // the walk of a run over the stretches by the text's length.
    if (c.Text.empty()) continue;
    TQELDocPara* para = FParas->Add();
    para->FOffs = c.Offs;
    if (compressed) para->FFlags.Include(adpfCompressed);
    // Each paragraph copies only its own share of the chunk: copying the
    // rest of the chunk at every mark would make memory and time grow with
    // the square of a chunk's paragraph count.
    for (size_t from = 0;;) {
      const size_t cr = c.Text.find(u'\r', from);
      const size_t end = cr == std::u16string::npos || cr + 1 >= c.Text.size() ? c.Text.size() : cr + 1;
      para->FText.assign(c.Text, from, end - from);
      if (end >= c.Text.size()) break;
      TQELDocPara* next = FParas->Add();
      next->FFlags = para->FFlags;
      next->FFlags.Include(adpfSplitted);
      next->FOffs = para->FOffs + uint32_t(para->FText.size()) * charSize;
      para = next;
      from = end;
    }
    // Stream space the chunk has beyond its text (up to the next chunk).
    if (i + 1 < n && FTextChunks[i + 1].Offs > c.Offs) {
      const uint64_t expected = (uint64_t(FTextChunks[i + 1].Offs) - c.Offs) / charSize;
      if (expected > c.Text.size()) para->FXLen = uint32_t(std::min<uint64_t>(expected - c.Text.size(), UINT32_MAX));
    }
  }
}

std::vector<uint32_t> TQELReadDOC::ReadBinTable(uint32_t AFc, uint32_t ALcb)
{
  std::vector<uint32_t> pages;
  // No table: whatever its offset says.
  if (ALcb < 4) return pages;
  const std::span<const uint8_t> plc = DocSlice(FStreams->TblStream()->Bytes(), AFc, ALcb);
  const uint32_t k = (ALcb - 4) / 8;
  // Every page is read once: a page named again would only bind its runs
  // again, and would let a small table multiply the work.
  std::vector<bool> seen;
  pages.reserve(k);
  for (uint32_t i = 0; i < k; ++i) {
    const uint32_t pn = DocLong(plc, (uint64_t(k) + 1) * 4 + uint64_t(i) * 4) & kDocPnMask;
    if (pn >= seen.size()) seen.resize(size_t(pn) + 1);
    if (seen[pn]) continue;
    seen[pn] = true;
    pages.push_back(pn);
  }
  return pages;
}

void TQELReadDOC::ReadChpxPages()
{
  const std::span<const uint8_t> doc = FStreams->DocStream()->Bytes();
  const size_t textLen = FText.size();
  size_t assigned = 0;
  for (uint32_t pn : ReadBinTable(FFIB.FibRgFcLcb.fcPlcfbteChpx(), FFIB.FibRgFcLcb.lcbPlcfbteChpx())) {
    const uint64_t pageStart = uint64_t(pn) * kDocPageSize;
    const std::span<const uint8_t> page = DocSlice(doc, pageStart, kDocPageSize);
    const uint32_t crun = page[kDocPageCrun];
    if ((crun + 1) * 4 + crun > kDocPageCrun) DocInvalid();
    std::vector<TQELDocCharRun*> runStarts;
    runStarts.reserve(crun);
    for (uint32_t i = 0; i < crun; ++i) {
      const uint32_t fc1 = DocLong(page, uint64_t(i) * 4);
      const uint32_t fc2 = DocLong(page, uint64_t(i + 1) * 4);
      uint32_t start = fc1;
      TQELDocPara* para = FParas->Find(fc1);
      if (!para) {
        // Word's pages also cover stream bytes before and between the
        // chunks: such a run begins where its range first meets the text,
        // and a run that never meets it has no text.
        para = FParas->FindFirstFrom(fc1);
        if (!para || para->FOffs >= fc2) {
          runStarts.push_back(nullptr);
          continue;
        }
        start = para->FOffs;
      }
      // A run that takes no character holds nothing to bind properties to
      // (and pages named by a bin table could otherwise add such runs
      // without bound).
      if (fc2 <= start || fc2 - start < (para->Compressed() ? 1u : 2u)) {
        runStarts.push_back(nullptr);
        continue;
      }
      TQELDocCharRun* run = para->FCharRuns.Add();
      run->FOffs = start;
      runStarts.push_back(run);
      if (para->Compressed()) run->FFlags.Include(adpfCompressed);
      int64_t remaining = fc2 > start ? int64_t(fc2) - start : 0;
      uint32_t charSize = para->Compressed() ? 1 : 2;
      size_t at = (start - para->FOffs) / charSize;
      int32_t index = para->FIndex;
      while (remaining > 0) {
        const size_t avail = para->FText.size() - std::min(at, para->FText.size());
        const size_t take = std::min<uint64_t>(avail, uint64_t(remaining) / charSize);
        // A run may cover each character of the text once; more is a page
        // table that does not fit the text.
        if (take > textLen - assigned)
          throw EQELDocError(DocTextErrorMessage(u"the character formatting of the file covers more characters than the "
                                                 u"file's " + IntToStr(int64_t(textLen)) + u" characters of text"));
        run->FText.append(para->FText, at, take);
        assigned += take;
        remaining -= int64_t(take) * charSize;
        if (at + take < para->FText.size()) break;
        // The end of the stretch: skip the stream space after it and go on
        // in the next one.
        remaining -= int64_t(para->FXLen) * charSize;
        if (++index >= FParas->Count()) break;
        para = FParas->GetItems(index);
        charSize = para->Compressed() ? 1 : 2;
        at = 0;
      }
    }
    // Each run built above takes its property list.
    const uint32_t rgb = (crun + 1) * 4;
    for (uint32_t i = 0; i < crun; ++i) {
      const uint8_t b = page[rgb + i];
      if (TQELDocCharRun* run = runStarts[i]) run->FChpxOffs = b == 0 ? 0 : uint32_t(pageStart) + uint32_t(b) * 2;
    }
  }
}

void TQELReadDOC::ReadPapxPages()
{
  const std::span<const uint8_t> doc = FStreams->DocStream()->Bytes();
  for (const TDocPapxRange& r :
       DocPapxRanges(doc, ReadBinTable(FFIB.FibRgFcLcb.fcPlcfbtePapx(), FFIB.FibRgFcLcb.lcbPlcfbtePapx())))
    if (TQELDocPara* para = FParas->Find(r.From)) para->FPapxOffs = r.Offs;
}

std::span<const uint8_t> TQELReadDOC::ChpxBytes(uint32_t AOffs) const
{
  const std::span<const uint8_t> doc = FStreams->DocStream()->Bytes();
  const std::span<const uint8_t> page = DocSlice(doc, AOffs - AOffs % kDocPageSize, kDocPageCrun);
  const uint32_t at = AOffs % kDocPageSize;
  const uint8_t cb = DocByte(page, at);
  return DocSlice(page, at + 1, cb);
}

std::span<const uint8_t> TQELReadDOC::PapxBytes(uint32_t AOffs) const
{
  const std::span<const uint8_t> doc = FStreams->DocStream()->Bytes();
  const std::span<const uint8_t> page = DocSlice(doc, AOffs - AOffs % kDocPageSize, kDocPageCrun);
  const uint32_t at = AOffs % kDocPageSize;
  const uint8_t cb = DocByte(page, at);
  if (cb != 0) return DocSlice(page, at + 1, uint64_t(cb) * 2 - 1);
  const uint8_t cb2 = DocByte(page, at + 1);
  return DocSlice(page, at + 2, uint64_t(cb2) * 2);
}

void TQELReadDOC::ApplyCharSprms(std::span<const uint8_t> AData, TQELCHPX* ACHPX)
{
  TDocSprmReader rd(AData);
  TDocSprm s;
  while (rd.Next(s)) {
    switch (s.Code) {
      case 0x0835: {  // sprmCFBold
        const uint8_t v = OperandByte(s);
        if (v == 0 || v == 0x80) ACHPX->SetBold(false);
        else if (v == 1 || v == 0x81) ACHPX->SetBold(true);
        break;
      }
      case 0x083C: {  // sprmCFVanish: hidden text
        const uint8_t v = OperandByte(s);
        if (v == 0 || v == 0x80) ACHPX->SetHidden(false);
        else if (v == 1 || v == 0x81) ACHPX->SetHidden(true);
        break;
      }
      case 0x2A3E: {  // sprmCKul
        TQELChpUnderline u;
        if (UnderlineOf(OperandByte(s), u)) ACHPX->SetUnderline(u);
        break;
      }
      case 0x2A42: {  // sprmCIco
        const uint8_t ico = OperandByte(s);
        if (ico < Doc_COLORREFs.size()) ACHPX->SetColor(Doc_COLORREFs[ico]);
        break;
      }
      case 0x4A43:  // sprmCHps
        ACHPX->SetSize(OperandWord(s) / 2.0);
        break;
      case 0x4A4F: {  // sprmCRgFtc0
        const uint16_t ftc = OperandWord(s);
        if (ftc < FFonts->Count()) ACHPX->SetFontName(FFonts->GetItems(ftc)->FxszFfn);
        break;
      }
      case 0x6A03:  // sprmCPicLocation: pictures are not imported, but named
        if (s.Operand.size() >= 4)
          FPictureLocations.insert(uint32_t(s.Operand[0] | (s.Operand[1] << 8) | (s.Operand[2] << 16)) |
                                   (uint32_t(s.Operand[3]) << 24));
        break;
      default:
        break;
    }
  }
}

void TQELReadDOC::ApplyParaSprms(std::span<const uint8_t> AData, TQELLogPara* APara)
{
  // The style index comes first; styles are not read.
  if (AData.size() < 2) DocInvalid();
  TDocSprmReader rd(AData.subspan(2));
  TDocSprm s;
  while (rd.Next(s)) {
    switch (s.Code) {
      case 0x2403: {  // sprmPJc
        const uint8_t jc = OperandByte(s);
        if (jc <= 5) APara->AddPAPX()->SetAlignment(jc == 0 ? zoptaLeft : jc == 1 ? zoptaCenter : jc == 2 ? zoptaRight : zoptaJustify);
        break;
      }
      case 0x442D: {  // sprmPShd: the background colour index in bits 5-9
        const uint32_t ico = (OperandWord(s) >> 5) & 0x1F;
        if (ico < Doc_COLORREFs.size()) APara->AddPAPX()->SetColor(Doc_COLORREFs[ico]);
        break;
      }
      case 0x6412:  // sprmPDyaLine
      case 0x6425:  // sprmPBrcLeft
        break;
      case 0x840E:  // sprmPDxaRight
        APara->AddPAPX()->SetIndentRight(OperandInt16(s) / 20.0);
        break;
      case 0x840F:  // sprmPDxaLeft
        APara->AddPAPX()->SetIndentLeft(OperandInt16(s) / 20.0);
        break;
      case 0xA413:  // sprmPDyaBefore
        APara->AddPAPX()->SetSpaceBefore(OperandWord(s) / 20.0);
        break;
      case 0xA414:  // sprmPDyaAfter
        APara->AddPAPX()->SetSpaceAfter(OperandWord(s) / 20.0);
        break;
      case 0xC64D:  // shading: foreground, background, pattern
        APara->AddPAPX()->SetColor(DocColorToRGB(DocLong(s.Operand, 4)));
        break;
      case 0xC64E:
        DoBorder(APara->AddPAPX()->AddBorderTop(), s.Operand);
        break;
      case 0xC64F:
        DoBorder(APara->AddPAPX()->AddBorderLeft(), s.Operand);
        break;
      case 0xC650:
        DoBorder(APara->AddPAPX()->AddBorderBottom(), s.Operand);
        break;
      case 0xC651:
        DoBorder(APara->AddPAPX()->AddBorderRight(), s.Operand);
        break;
      default:
        AddUnknownSprm(s.Code);
        break;
    }
  }
}

void TQELReadDOC::DoBorder(TQELDocPropBorder* ABorder, std::span<const uint8_t> AOperand)
{
  const uint32_t color = DocColorToRGB(DocLong(AOperand, 0));
  const uint8_t width = DocByte(AOperand, 4);
  const uint8_t type = DocByte(AOperand, 5);
  const uint8_t space = DocByte(AOperand, 6);
  double w;
  if (type >= 64) w = width;
  else w = width > 1 ? width / 8.0 : 0.25;
  ABorder->SetVals(w, color, DocBorderStyle(type), double(space & 0x1F));
}

void TQELReadDOC::AddUnknownSprm(uint16_t ACode)
{
  if (FUnknownSprmSeen[ACode]) return;
  FUnknownSprmSeen[ACode] = true;
  const std::u16string_view name = SprmName(ACode);
  FUnknownSprm.push_back({name.empty() ? HexCode(ACode, 4) : std::u16string(name), ACode});
}

void TQELReadDOC::BuildDocument()
{
  TQELLogParas* body = FDoc->GetLogParas();
  TQELLogPara* para = nullptr;    // the paragraph being filled; nil after a paragraph end
  bool paraHasPapx = false;
  TQELDocPara* source = nullptr;  // the stretch the current character comes from
  int32_t sourceIndex = -1;
  size_t sourceEnd = 0;           // position in FText after the current stretch
  size_t textPos = 0;
  // An open field: whether its instruction is being read, the
  // instruction's characters with the property list of each (for what a
  // field without a result shows), and the positions in it that stand for
  // what a nested field without a result drew (one character each, with
  // the drawing it stands for).
  struct TOpenField {
    bool InInstr = true;
    std::u16string Instr;
    std::vector<uint32_t> Chpx;
    std::vector<uint32_t> DrawnAt;
    std::vector<size_t> Drawings;
  };
  std::vector<TOpenField> fields;
  // The fields whose instruction is being read, innermost last. Text read
  // meanwhile belongs to the innermost one's instruction, a nested field's
  // result included (Word puts it there).
  std::vector<size_t> inInstr;
  // What fields without a result drew inside another field's instruction,
  // kept until the outermost one is shown: characters with their property
  // list, or another drawing in its place. A drawing is handed on by its
  // index, never copied or read again, so that nested fields cost time in
  // proportion to their text.
  constexpr size_t kNoDrawing = SIZE_MAX;
  struct TDrawnPiece {
    char16_t Char = 0;
    uint32_t Chpx = 0;
    size_t Drawing = kNoDrawing;
  };
  std::vector<std::vector<TDrawnPiece>> drawings;
  std::vector<bool> drawingShown;
  // Fields opened beyond the DocFieldDepth limit and not yet ended: their
  // marks are dropped and their text is read as plain text.
  const size_t maxFieldDepth = size_t(QELLimit(TQELLimit::DocFieldDepth));
  uint64_t plainFields = 0;
  bool fieldDepthSaid = false, eqDepthSaid = false;
  auto warnNesting = [&](bool& ASaid, const std::u16string& AText) {
    if (ASaid) return;
    ASaid = true;
    if (TQELErrorManager* errors = FDoc->GetErrors()) errors->Warning(AText, QELDocWarnNesting);
  };
  std::u16string pending;         // text of the run being gathered
  const TQELCHPX* pendingCHPX = nullptr;

  auto applyPapx = [&]() {
    if (para && !paraHasPapx && source && source->FPapxOffs != 0) {
      ApplyParaSprms(PapxBytes(source->FPapxOffs), para);
      paraHasPapx = true;
    }
  };
  auto ensurePara = [&]() {
    if (!para) {
      para = body->_Add();
      paraHasPapx = false;
      applyPapx();
    }
    return para;
  };
  // Whether the paragraph mark being read (the character before textPos)
  // ends a table row: its own paragraph's properties say so (those of the
  // stretch are the first paragraph's only).
  const std::vector<TDocPapxRange> papx = DocPapxRanges(
      FStreams->DocStream()->Bytes(),
      ReadBinTable(FFIB.FibRgFcLcb.fcPlcfbtePapx(), FFIB.FibRgFcLcb.lcbPlcfbtePapx()));
  auto endsRow = [&](uint16_t ACode) {
    if (!source) return false;
    const size_t index = textPos - 1 - (sourceEnd - source->FText.size());
    const uint32_t fc = source->FOffs + uint32_t(index) * (source->Compressed() ? 1 : 2);
    auto it = std::upper_bound(papx.begin(), papx.end(), fc,
                               [](uint32_t V, const TDocPapxRange& R) { return V < R.From; });
    if (it == papx.begin()) return false;
    --it;
    return fc < it->To && it->Offs != 0 && DocPapxEndsRow(PapxBytes(it->Offs), ACode);
  };
  auto flush = [&]() {
    if (pending.empty()) return;
    ensurePara()->GetCharRuns()->Add(pendingCHPX)->SetRawText(pending);
    pending.clear();
  };
  // A field ended without a result: what its instruction draws goes into
  // the instruction of a field around it (as one character standing for
  // the drawing), or into the paragraph, each character formatted as the
  // instruction's character it comes from.
  auto showField = [&](const TOpenField& AField) {
    FFieldCharsRead += int64_t(AField.Instr.size());
    const TDocFieldShown shown = DocFieldShow(AField.Instr, AField.DrawnAt);
    if (shown.TooDeep)
      warnNesting(eqDepthSaid, u"Equation fields nested deeper than " + IntToStr(QELLimit(TQELLimit::DocEqDepth)) +
                                   u" levels were shown without their inner text (limit DocEqDepth)");
    if (shown.Chars.empty()) return;
    std::vector<TDrawnPiece> pieces;
    pieces.reserve(shown.Chars.size());
    for (const TDocFieldChar& c : shown.Chars) {
      const auto at = std::lower_bound(AField.DrawnAt.begin(), AField.DrawnAt.end(), c.Source);
      if (at != AField.DrawnAt.end() && *at == c.Source && c.Char == DocDrawnMark) {
        // Each drawing is shown once at most, whatever the instruction.
        const size_t id = AField.Drawings[size_t(at - AField.DrawnAt.begin())];
        if (!drawingShown[id]) pieces.push_back({0, 0, id});
        drawingShown[id] = true;
        continue;
      }
      pieces.push_back({c.Char, AField.Chpx[std::min<size_t>(c.Source, AField.Chpx.size() - 1)], kNoDrawing});
    }
    if (!inInstr.empty()) {
      TOpenField& outer = fields[inInstr.back()];
      outer.DrawnAt.push_back(uint32_t(outer.Instr.size()));
      outer.Drawings.push_back(drawings.size());
      outer.Instr += DocDrawnMark;
      outer.Chpx.push_back(0);
      drawings.push_back(std::move(pieces));
      drawingShown.push_back(false);
      return;
    }
    flush();
    // The drawings in place, walked without recursion; runs cut where the
    // property list changes.
    std::u16string text;
    uint32_t textChpx = 0;
    auto addRun = [&]() {
      if (text.empty()) return;
      TQELCHPX chpx(FDoc->GetMasterCHP());
      if (textChpx != 0) ApplyCharSprms(ChpxBytes(textChpx), &chpx);
      ensurePara()->GetCharRuns()->Add(&chpx)->SetRawText(text);
      text.clear();
    };
    std::vector<std::pair<const std::vector<TDrawnPiece>*, size_t>> walk{{&pieces, 0}};
    while (!walk.empty()) {
      const std::vector<TDrawnPiece>& list = *walk.back().first;
      if (walk.back().second >= list.size()) {
        walk.pop_back();
        continue;
      }
      const TDrawnPiece& p = list[walk.back().second++];
      if (p.Drawing != kNoDrawing) {
        walk.push_back({&drawings[p.Drawing], 0});
        continue;
      }
      if (!text.empty() && p.Chpx != textChpx) addRun();
      textChpx = p.Chpx;
      text += p.Char;
    }
    addRun();
  };

  for (int32_t pi = 0; pi < FParas->Count(); ++pi) {
    const TQELDocPara* dp = FParas->GetItems(pi);
    for (int32_t ri = 0; ri < dp->FCharRuns.Count(); ++ri) {
      const TQELDocCharRun* run = dp->FCharRuns.GetItems(ri);
      TQELCHPX chpx(FDoc->GetMasterCHP());
      if (run->FChpxOffs != 0) ApplyCharSprms(ChpxBytes(run->FChpxOffs), &chpx);
      pendingCHPX = &chpx;
      for (char16_t c : run->FText) {
        // Which stretch this character belongs to (for its paragraph's
        // properties).
        while (textPos >= sourceEnd && sourceIndex + 1 < FParas->Count()) {
          source = FParas->GetItems(++sourceIndex);
          sourceEnd += source->FText.size();
          applyPapx();
        }
        ++textPos;
        switch (c) {
          case 0x13:  // field begin
            if (fields.size() >= maxFieldDepth) {
              // Too deep: this field and the fields inside it are plain
              // text.
              if (plainFields++ == 0) QELLimitHit(TQELLimit::DocFieldDepth);
              warnNesting(fieldDepthSaid, u"Fields nested deeper than " + IntToStr(int64_t(maxFieldDepth)) +
                                              u" levels were read as plain text (limit DocFieldDepth)");
              continue;
            }
            fields.emplace_back();
            inInstr.push_back(fields.size() - 1);
            continue;
          case 0x14:  // field separator: the result follows
            if (plainFields > 0) continue;
            if (!fields.empty() && fields.back().InInstr) {
              fields.back().InInstr = false;
              inInstr.pop_back();
            }
            continue;
          case 0x15:  // field end
            if (plainFields > 0) {
              --plainFields;
              continue;
            }
            if (!fields.empty()) {
              const TOpenField ended = std::move(fields.back());
              fields.pop_back();
              if (ended.InInstr) {
                inInstr.pop_back();
                showField(ended);
              }
              // No field is open: nothing refers to the drawings any more.
              if (fields.empty()) {
                drawings.clear();
                drawingShown.clear();
              }
            }
            continue;
          case u'\r':  // paragraph end
            flush();
            // The end of a row of a table nested in a cell adds nothing.
            if (!para && endsRow(kSprmPFInnerTtp)) continue;
            ensurePara();
            para = nullptr;
            continue;
          case 0x07:
            // A cell end ends the cell's paragraph (an empty cell is an
            // empty paragraph); the row end that follows the last cell adds
            // nothing.
            flush();
            if (!para && endsRow(kSprmPFTtp)) continue;
            ensurePara();
            para = nullptr;
            continue;
          default:
            break;
        }
        if (!inInstr.empty()) {
          if (c >= 0x20) {
            TOpenField& f = fields[inInstr.back()];
            f.Instr += c;
            f.Chpx.push_back(run->FChpxOffs);
          }
          continue;
        }
        switch (c) {
          case 0x09:
            flush();
            ensurePara()->GetCharRuns()->AddTab()->SetCHPX(&chpx);
            continue;
          case 0x0B:
            flush();
            ensurePara()->GetCharRuns()->AddBreak(acrbtLineBreak)->SetCHPX(&chpx);
            continue;
          case 0x0C:
            flush();
            ensurePara()->GetCharRuns()->AddBreak(acrbtPageBreak)->SetCHPX(&chpx);
            continue;
          case 0x0E:
            flush();
            ensurePara()->GetCharRuns()->AddBreak(acrbtColumn)->SetCHPX(&chpx);
            continue;
          case 0x1E:
            c = u'\u2011';
            break;
          case 0x1F:
            c = u'\u00AD';
            break;
          default:
            if (c < 0x20) continue;
            break;
        }
        pending += c;
      }
      flush();
    }
  }
  body->CombineCharRuns();
  body->Validate();
}

// ---- Tools without a caller in the library ---------------------------------------

void TQELReadDOC::DEBUG_SaveRawTextToFile(const std::u16string& AFilename) const
{
  std::string bytes;
  bytes.reserve(FText.size() * 2);
  for (char16_t c : FText) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  WriteFileAtomic(AFilename, bytes);
}

std::u16string TQELReadDOC::FindText(uint32_t AFc1, uint32_t AFc2) const
{
  if (FTextChunks.size() < 2 || AFc2 < AFc1) return {};
  // The last chunk starting at or before AFc1.
  auto end = FTextChunks.end() - 1;
  auto it = std::upper_bound(FTextChunks.begin(), end, AFc1,
                             [](uint32_t V, const TQELTextChunk& C) { return V < C.Offs; });
  if (it == FTextChunks.begin()) return {};
  --it;
  const uint64_t count = it->Text.size();
  if (uint64_t(AFc2) > uint64_t(it->Offs) + count) return {};
  return it->Text.substr(AFc1 - it->Offs, AFc2 - AFc1);
}

std::u16string TQELReadDOC::ReadFc(uint32_t AFc, int32_t ACount)
{
  TZoMSWordStream* s = FStreams->DocStream();
  if (!s) return {};
  const bool compressed = (AFc & DocFcCompressed) != 0;
  s->Seek(compressed ? int64_t((AFc / 2) & 0x1FFFFFFF) : int64_t(AFc & DocFcMask), 0);
  return s->ReadStr(compressed, ACount);
}
