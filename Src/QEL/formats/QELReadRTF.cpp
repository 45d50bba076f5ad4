#include "QEL/formats/QELReadRTF.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"

// ---- Control-word table ------------------------------------------------------

const std::array<TRtfSymbol, RtfSymbolCount> RtfSymbolTable = {{
#include "QEL/formats/QELReadRTF_Symbols.inc"
}};

namespace {

// The page for bytes when the input declares none (or one this build lacks).
constexpr int kRtfDefaultCodePage = 1252;
// RTF's default page and margins in points (12240 x 15840 twips, 1440).
constexpr double kRtfDefaultPageWidth = 612;
constexpr double kRtfDefaultPageHeight = 792;
constexpr double kRtfDefaultMargin = 72;
// A control word longer than this is not in the table; its letters are read
// and dropped (RTF limits words to 32 characters).
constexpr size_t kRtfMaxWordLen = 32;
// Significant digits beyond this count no longer change whether the number
// fits 32 bits.
constexpr size_t kRtfMaxDigits = 12;
// Bytes taken from the input stream per read.
constexpr size_t kRtfReadChunk = 64 * 1024;

// The words by name, built once (lookup without regard to case: the word is
// lower-cased before the lookup).
const std::unordered_map<std::string_view, int32_t>& RtfSymbolIndex()
{
  static const std::unordered_map<std::string_view, int32_t> index = [] {
    std::unordered_map<std::string_view, int32_t> m;
    m.reserve(RtfSymbolCount * 2);
    for (size_t i = 0; i < RtfSymbolTable.size(); ++i) m.emplace(RtfSymbolTable[i].szKeyword, int32_t(i));
    return m;
  }();
  return index;
}

// Words that name one character: a character of its own, which no code page
// decodes (a "\bullet" is U+2022 whatever the page). They are looked for
// after the table, like unknown words.
struct TRtfNamedChar {
  std::string_view Word;
  char16_t Char;
};
constexpr TRtfNamedChar kRtfNamedChars[] = {
    {"bullet", u'\u2022'},    {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"lquote", u'\u2018'},
    {"rquote", u'\u2019'},    {"ldblquote", u'\u201c'}, {"rdblquote", u'\u201d'}, {"emspace", u'\u2003'},
    {"enspace", u'\u2002'},   {"qmspace", u'\u2005'},   {"~", u'\u00a0'},       {"_", u'\u2011'},
    {"-", u'\u00ad'},         {"zwj", u'\u200d'},       {"zwnj", u'\u200c'},    {"zwbo", u'\u200b'},
    {"zwnbo", u'\u2060'},     {"ltrmark", u'\u200e'},   {"rtlmark", u'\u200f'},
};

// The character AWord names (compared without regard to case); 0 when it
// names none.
char16_t RtfNamedChar(std::string_view AWord)
{
  for (const TRtfNamedChar& n : kRtfNamedChars) {
    if (n.Word.size() != AWord.size()) continue;
    bool same = true;
    for (size_t i = 0; i < AWord.size() && same; ++i) {
      const char c = AWord[i];
      same = ((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c) == n.Word[i];
    }
    if (same) return n.Char;
  }
  return 0;
}

bool RtfIsLetter(uint8_t C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool RtfIsDigit(uint8_t C) { return C >= '0' && C <= '9'; }

int RtfHexValue(uint8_t C)
{
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

int32_t RtfFindSymbol(std::string_view AWord)
{
  if (AWord.empty() || AWord.size() > kRtfMaxWordLen) return -1;
  char lower[kRtfMaxWordLen];
  for (size_t i = 0; i < AWord.size(); ++i) {
    const char c = AWord[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  const auto& index = RtfSymbolIndex();
  const auto it = index.find(std::string_view(lower, AWord.size()));
  return it == index.end() ? -1 : it->second;
}

// ---- Buffered input ----------------------------------------------------------------

// The scanner reads byte by byte; the stream is read in chunks underneath.
struct TQELReadRTF::TByteReader {
  explicit TByteReader(TStream& AStream) : FStream(AStream), FBuffer(kRtfReadChunk) {}
  bool Next(uint8_t& AByte)
  {
    if (FPos == FLen) {
      if (FEnd) return false;
      const int64_t got = FStream.Read(FBuffer.data(), int64_t(FBuffer.size()));
      if (got <= 0) {
        FEnd = true;
        return false;
      }
      FLen = size_t(got);
      FPos = 0;
    }
    AByte = FBuffer[FPos++];
    return true;
  }
  // Only ever right after a successful Next: the byte is still in the buffer.
  void Back()
  {
    if (FPos > 0) --FPos;
  }

  TStream& FStream;
  std::vector<uint8_t> FBuffer;
  size_t FPos = 0, FLen = 0;
  bool FEnd = false;
};

bool TQELReadRTF::ReadByte(uint8_t& AByte) { return FInput->Next(AByte); }
void TQELReadRTF::UnreadByte() { FInput->Back(); }

// ---- Construction and loading ------------------------------------------------------

TQELReadRTF::TQELReadRTF(TQELLogDocEditor* AEditor) : TQELImportDoc(AEditor)
{
  FColorTable = std::make_unique<TRtfDestColorTable>(this, idestColorTbl);
  FFontTable = std::make_unique<TRtfDestFontTable>(this, idestFontTbl);
  TQELCHP* masterCHP = FDoc ? FDoc->GetMasterCHP() : nullptr;
  TQELPAP* masterPAP = FDoc ? FDoc->GetMasterPAP() : nullptr;
  FCHP = std::make_unique<TRtfCHP>(masterCHP, FColorTable.get(), FFontTable.get());
  FPAP = std::make_unique<TRtfPAP>(masterPAP, FColorTable.get());
  FStack = std::make_unique<TRTFStack>(this);
  FTableStack = std::make_unique<TRtfTableStack>(FColorTable.get());
  FTabAlignment = atsaLeft;
  FInheritPara = true;
}

TQELReadRTF::~TQELReadRTF()
{
  // Destinations still open (an aborted load) are freed with the stack items.
  while (FStack->Count() > 0) {
    std::unique_ptr<TRTFStackItem> item = FStack->Pop();
    if (item->FDest && !item->FDest->Persistent()) delete item->FDest;
  }
}

std::u16string RtfErrorWords(int32_t ACode)
{
  switch (ACode) {
    case 1: return u"a closing brace \"}\" before the document's first group";
    case 3: return u"binary data (\\bin) runs past the end of the input";
    case 4: return u"a byte that is no hex digit in a \\' escape";
    case 5: return u"a table row or special action of an unknown kind";
    case 6: return u"the scanner in an unknown state";
    case 7: return u"the input ends right after a backslash or a control word's \"-\"";
    case 8:
      return u"groups nested deeper than " + IntToStr(QELLimit(TQELLimit::RtfGroupDepth)) +
             u" levels (the limit RtfGroupDepth)";
    case 9:
      return u"tables nested deeper than " + IntToStr(QELLimit(TQELLimit::RtfTableDepth)) +
             u" levels (the limit RtfTableDepth)";
    case 10: return u"a negative \\bin count";
    default: return u"an unknown error";
  }
}

void TQELReadRTF::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs, false);
}

void TQELReadRTF::LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs, AParas, false);
}

void TQELReadRTF::LoadFromStream(TStream& AStream, bool /*AAppend*/) { LoadFromStream(AStream, nullptr, false); }

void TQELReadRTF::LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool /*AAppend*/)
{
  if (!FDoc) throw QELException(u"No document to import into");
  // Content a limit skips is said in the document's error collector.
  TQELLimitDropReport dropped([errors = FDoc->GetErrors()](TQELLimit, const std::u16string& AText) {
    if (errors) errors->Message(AText);
  });
  FDoc->BeginUpdate();
  FParas = nullptr;
  try {
    if (AParas) {
      FParas = AParas;
    } else {
      FDoc->Clear();
      FParas = FDoc->GetLogParas();
      // RTF's own page, for a file that gives no size or margins of its
      // own: Letter, 12240 x 15840 twips, with margins of an inch, as
      // LibreOffice lays such a file out.
      if (FModifyLayout)
        if (TQELSEP* sep = FDoc->GetSEP()) {
          sep->SetPageWidth(kRtfDefaultPageWidth);
          sep->SetPageHeight(kRtfDefaultPageHeight);
          sep->FMargLeft = sep->FMargTop = sep->FMargRight = sep->FMargBottom = kRtfDefaultMargin;
        }
    }
    ResetState();
    // A UTF-8 byte-order mark some programs write before "{\rtf" is no text.
    const int64_t start = AStream.GetPosition();
    uint8_t bom[3] = {};
    if (AStream.Read(bom, 3) != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF) AStream.SetPosition(start);
    const int32_t ec = ecRtfParse(AStream);
    if (FNumberRangeCount > 0)
      if (TQELErrorManager* errors = FDoc->GetErrors())
        errors->Warning(FNumberRangeFirst + (FNumberRangeCount > 1 ? u" and " + IntToStr(FNumberRangeCount - 1) +
                                                                         u" more"
                                                                   : u""),
                        QELRtfWarnNumberRange);
    if (FBadHexCount > 0)
      if (TQELErrorManager* errors = FDoc->GetErrors()) errors->Warning(IntToStr(FBadHexCount), QELRtfWarnBadHex);
    if (ec != 0) throw EQELRtfError(Format(u"Error while reading RTF document (%d): ", {ec}) + RtfErrorWords(ec), ec);
    FParas->CombineCharRuns();
    FParas->Validate();
  } catch (...) {
    // A failed load leaves what was read, and never the editor inside its
    // update bracket.
    FCurrPara = nullptr;
    if (FParas) FParas->Validate();
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

void TQELReadRTF::ResetState()
{
  while (FStack->Count() > 0) {
    std::unique_ptr<TRTFStackItem> item = FStack->Pop();
    if (item->FDest && !item->FDest->Persistent()) delete item->FDest;
  }
  FStack->SetCurrDest(nullptr);
  FTableStack->Clear();
  FTableStack->ClearRow();
  FCurrTable = nullptr;
  FCurrRow = nullptr;
  FCurrCell = nullptr;
  FCurrPara = nullptr;
  FCurrBorder = nullptr;
  FCurrBorderOwner = TBorderOwner::None;
  FCHP->Clear();
  FPAP->Clear();
  cGroup = 0;
  FRDS = rdsNorm;
  FRIS = risNorm;
  fSkipDestIfUnk = false;
  lParam = 0;
  FNumberRangeCount = 0;
  FNumberRangeFirst.clear();
  FBadHexCount = 0;
  FTablesFlatSaid = false;
  cbBin = 0;
  FText.clear();
  FPendingBytes.clear();
  FUCValue = 1;
  FSkipCount = 0;
  FLastUnicodeChar = 0;
  FTableError = 0;
  FCharRunType = acrtText;
  FCurrHyperlink = nullptr;
  FCurrSimpField = nullptr;
  FPendingSimpField.reset();
  FStyles.clear();
  FBookmarks.clear();
  FComments.clear();
  FLastComment = nullptr;
}

// ---- The byte loop -------------------------------------------------------------------

int32_t TQELReadRTF::ecRtfParse(TStream& AStream)
{
  TByteReader reader(AStream);
  FInput = &reader;
  struct TClear {
    TQELReadRTF* R;
    ~TClear() { R->FInput = nullptr; }
  } clearInput{this};

  int hexValue = 0;
  int hexDigits = 2;
  // A \' escape broken by a byte that is no hex digit (a brace and a
  // backslash among them) is skipped; that byte is then read as what it is.
  auto dropEscape = [&]() {
    FRIS = risNorm;
    hexDigits = 2;
    hexValue = 0;
    BadHexSkipped();
  };
  uint8_t ch = 0;
  while (ReadByte(ch)) {
    if (FTableError != 0) return FTableError;
    if (cGroup < 0) return 1;
    if (FRIS == risHex && (ch == '{' || ch == '}' || ch == '\\')) dropEscape();
    if (FRIS == risBin) {
      // Binary bytes take the character path one by one; the count never
      // sizes anything.
      const int32_t ec = ecParseChar(ch);
      if (ec != 0) return ec;
      if (--cbBin <= 0) FRIS = risNorm;
      continue;
    }
    switch (ch) {
      case '{': {
        AddText();
        const int32_t ec = ecPushRtfState();
        if (ec != 0) return ec;
        if (TRtfDestination* dest = FStack->CurrDest()) dest->BeginGroup();
        break;
      }
      case '}': {
        AddText();
        const int32_t ec = ecPopRtfState();
        if (ec != 0) return ec;
        if (cGroup == 0 && FTableError == 0) {
          // The outermost group closed: the document ends here, whatever
          // other tools or editing by hand left after it.
          ecReadTrailing();
        }
        break;
      }
      case '\\': {
        const int32_t ec = ecParseRtfKeyword();
        if (ec != 0) return ec;
        break;
      }
      case 13:
      case 10:
        break;
      default: {
        if (FRIS == risHex && RtfHexValue(ch) < 0) dropEscape();
        TRtfDestination* dest = FStack->CurrDest();
        if (ch == ';' && FRIS == risNorm && dest && !dest->HasDocText()) {
          if (FRDS != rdsSkip) dest->EndComposedValue();
          break;
        }
        if (FRIS == risNorm) {
          const int32_t ec = ecParseChar(ch);
          if (ec != 0) return ec;
        } else if (FRIS == risHex) {
          const int v = RtfHexValue(ch);
          hexValue = hexValue * 16 + v;
          if (--hexDigits == 0) {
            FRIS = risNorm;
            const bool nulTaken = hexValue == 0 && dest && dest->TakesNul();
            if ((hexValue == 0 && !nulTaken) || (hexValue != 0 && char16_t(hexValue) == FLastUnicodeChar)) {
              // \'00 and the byte that repeats the last \u are fallbacks of
              // nothing: they print nothing but still end one skip.
              if (FSkipCount > 0) --FSkipCount;
            } else {
              const int32_t ec = ecParseChar(uint8_t(hexValue));
              if (ec != 0) return ec;
            }
            hexDigits = 2;
            hexValue = 0;
            FLastUnicodeChar = 0;
          }
        } else {
          return 6;
        }
        break;
      }
    }
  }
  if (FTableError != 0) return FTableError;
  if (cGroup < 0) return 1;
  // Binary data cut short by the end of the input is damage, not a missing
  // closing brace.
  if (cGroup > 0 && FRIS == risBin) return 3;
  if (cGroup > 0) {
    // Groups still open at the end (writers that leave out the last
    // closing braces) end there, as if closed, and the loss of the braces
    // is reported.
    const int32_t open = cGroup;
    FRIS = risNorm;
    AddText();
    while (cGroup > 0) {
      const int32_t ec = ecPopRtfState();
      if (ec != 0) return ec;
      if (FTableError != 0) return FTableError;
    }
    if (TQELErrorManager* errors = FDoc->GetErrors())
      errors->Warning(IntToStr(open), QELRtfWarnUnclosedGroups);
  }
  return 0;
}

void TQELReadRTF::ecReadTrailing()
{
  // Nothing after the end is read as RTF: groups, text, braces of any
  // balance and binary bytes are all only counted. Blanks, line ends and
  // NULs hold nothing and are said nothing of; anything else is.
  int64_t ignored = 0;
  bool said = false;
  uint8_t ch = 0;
  while (ReadByte(ch)) {
    ++ignored;
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n' && ch != 0) said = true;
  }
  if (said)
    if (TQELErrorManager* errors = FDoc->GetErrors()) errors->Warning(IntToStr(ignored), QELRtfWarnTrailingBytes);
}

// ---- Control words -----------------------------------------------------------------

int32_t TQELReadRTF::ecParseRtfKeyword()
{
  FLastWordHadParam = false;
  uint8_t ch = 0;
  if (!ReadByte(ch)) return 7;
  if (!RtfIsLetter(ch)) {
    // A backslash before a line end is a paragraph mark.
    if (ch == 13 || ch == 10) return ecTranslateKeyword("par", 0, false);
    const char sym[1] = {char(ch)};
    return ecTranslateKeyword(std::string_view(sym, 1), 0, false);
  }
  char word[kRtfMaxWordLen];
  size_t len = 0;
  bool overLong = false;
  bool more = true;
  while (RtfIsLetter(ch)) {
    if (len < kRtfMaxWordLen) {
      word[len++] = char(ch);
    } else {
      overLong = true;
    }
    if (!ReadByte(ch)) {
      more = false;
      break;
    }
  }
  bool negative = false;
  bool hasParam = false;
  bool outOfRange = false;
  int32_t param = 0;
  // The first significant digits as written (for the warning about a
  // number out of range) and how many there were.
  char digits[kRtfMaxDigits] = {};
  size_t nd = 0;
  if (more && ch == '-') {
    negative = true;
    if (!ReadByte(ch)) return 7;
  }
  if (more && RtfIsDigit(ch)) {
    // The digits are read to their end; the value is built from a bounded
    // number of them (more can only put it further out of range) and
    // checked against 32 bits. Leading zeros change nothing.
    int64_t value = 0;
    while (RtfIsDigit(ch)) {
      if (nd < kRtfMaxDigits) {
        if (nd > 0 || ch != '0') {
          value = value * 10 + (ch - '0');
          digits[nd++] = char(ch);
        }
      } else {
        nd = kRtfMaxDigits + 1;
      }
      if (!ReadByte(ch)) {
        more = false;
        break;
      }
    }
    if (negative) value = -value;
    outOfRange = nd > kRtfMaxDigits || value < INT32_MIN || value > INT32_MAX;
    param = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    hasParam = true;
    lParam = param;
  }
  // The blank that ends a word is part of it; any other byte is read again
  // (a "-" without digits stays consumed).
  if (more && ch != ' ') UnreadByte();
  FLastWordHadParam = hasParam;
  if (overLong) {
    // No word of the table is that long: an unknown word.
    return ecTranslateKeyword(std::string_view(), param, hasParam);
  }
  const std::string_view name(word, len);
  if (outOfRange) {
    // Other writers' damage: a number no word can mean. The word is
    // ignored, said once per load; a \bin keeps its count clamped, so that
    // the binary data it announces is not read as RTF (it then runs past
    // the end of the input, or is refused as negative).
    // Inside a skipped group nothing is lost: nothing is said.
    if (FRDS != rdsSkip && FNumberRangeCount++ == 0)
      FNumberRangeFirst = u"\\" + U16(name) + (negative ? u"-" : u"") +
                          U16(std::string_view(digits, std::min(nd, kRtfMaxDigits))) +
                          (nd > kRtfMaxDigits ? u"\u2026" : u"");
    const int32_t isym = RtfFindSymbol(name);
    const bool isBin = isym >= 0 && RtfSymbolTable[size_t(isym)].kwd == kwdSpec &&
                       RtfSymbolTable[size_t(isym)].idx == ipfnBin;
    if (!isBin) {
      FLastWordHadParam = false;
      lParam = 0;
      if (isym >= 0 && RtfSymbolTable[size_t(isym)].kwd == kwdProp) {
        // A known word is passed over as if it were not there.
        fSkipDestIfUnk = false;
        return 0;
      }
      // An unknown word (it still makes a starred group skipped) or one
      // that takes no number.
      return ecTranslateKeyword(name, 0, false);
    }
  }
  return ecTranslateKeyword(name, param, hasParam);
}

int32_t TQELReadRTF::ecTranslateKeyword(std::string_view AKeyword, int32_t AParam, bool AParamUsed)
{
  const int32_t isym = RtfFindSymbol(AKeyword);
  if (isym < 0) {
    if (const char16_t named = RtfNamedChar(AKeyword)) {
      fSkipDestIfUnk = false;
      if (FRDS == rdsSkip) return 0;
      TRtfDestination* dest = FStack->CurrDest();
      if (dest && !dest->HasDocText()) {
        // In a name or an instruction, or as the fallback of a \u there.
        if (FSkipCount > 0) --FSkipCount;
        else dest->AddUnicode(named);
        return 0;
      }
      ecPrintChar(named);
      return 0;
    }
    if (fSkipDestIfUnk) FRDS = rdsSkip;
    fSkipDestIfUnk = false;
    return 0;
  }
  fSkipDestIfUnk = false;
  const TRtfSymbol& sym = RtfSymbolTable[size_t(isym)];
  switch (sym.kwd) {
    case kwdChar:
      return ecParseChar(uint8_t(sym.idx));
    case kwdDest:
      return ecChangeDest(TRtfIDEST(sym.idx));
    case kwdSpec:
      return ecParseSpecialKeyword(TRtfIPFN(sym.idx));
    case kwdProp: {
      int32_t value = 0;
      if (AParamUsed) {
        value = AParam;
      } else if (sym.fPassDflt) {
        value = sym.dflt;
      }
      return ecApplyPropChange(TRtfIPROP(sym.idx), value);
    }
  }
  return 5;
}

int32_t TQELReadRTF::ecParseSpecialKeyword(TRtfIPFN AIpfn)
{
  switch (AIpfn) {
    case ipfnBin: {
      // A bare \bin counts 0 (not the last number read); a negative count is
      // refused; a count past the end of the input ends as an open group.
      // Only a number read right here counts: lParam holds this word's.
      FRIS = risBin;
      cbBin = FLastWordHadParam ? lParam : 0;
      if (cbBin < 0) return 10;
      if (cbBin == 0) {
        FRIS = risNorm;
      } else if (TRtfDestination* dest = FStack->CurrDest()) {
        dest->SetRaw(cbBin);
      }
      return 0;
    }
    case ipfnHex:
      if (FRDS != rdsSkip) FRIS = risHex;
      return 0;
    case ipfnSkipDest:
      if (FRDS != rdsSkip) fSkipDestIfUnk = true;
      return 0;
  }
  return 5;
}

// ---- Characters --------------------------------------------------------------------

int32_t TQELReadRTF::ecParseChar(uint8_t AChar)
{
  if (FRDS == rdsSkip) return 0;
  TRtfDestination* dest = FStack->CurrDest();
  if (dest && !dest->HasDocText()) {
    if (FSkipCount > 0) {
      // A fallback character of a \u inside the destination.
      --FSkipCount;
      return 0;
    }
    TRtfRIS ris = FRIS;
    uint8_t b = AChar;
    dest->ParseChar(ris, b);
    return 0;
  }
  if (FSkipCount > 0) {
    // A fallback character of the last \u (a byte or a hex escape counts one).
    --FSkipCount;
    return 0;
  }
  FPendingBytes.push_back(char(AChar));
  return 0;
}

void TQELReadRTF::ecPrintChar(char16_t AChar)
{
  if (FSkipCount > 0) {
    --FSkipCount;
    return;
  }
  if (!FPendingBytes.empty()) FText += DecodePending();
  FText.push_back(AChar);
}

std::u16string TQELReadRTF::DecodePending()
{
  // Bytes decode together with the declared page, so that a double-byte
  // pair (or a UTF-8 sequence under \ansicpg65001) stays one character.
  // The current font's character set comes first (a Japanese font's text
  // is Shift-JIS whatever \ansicpg says), then \ansicpg, then Windows-1252.
  int cp = 0;
  if (FCHP->FFontId >= 0) cp = FFontTable->GetFont(FCHP->FFontId)->FCodePage;
  if (cp == 0 || !IsSupportedCodePage(cp)) cp = AnsiCodePage();
  if (cp == 0 || !IsSupportedCodePage(cp)) cp = kRtfDefaultCodePage;
  std::u16string out = CodePageToUnicode(FPendingBytes, cp);
  FPendingBytes.clear();
  return out;
}

// ---- Groups ------------------------------------------------------------------------

int32_t TQELReadRTF::ecPushRtfState()
{
  if (cGroup >= QELLimit(TQELLimit::RtfGroupDepth)) {
    QELLimitHit(TQELLimit::RtfGroupDepth);
    return 8;
  }
  // The state is copied only when it changed since the enclosing group
  // opened: a chain of groups that change nothing costs no copies.
  std::shared_ptr<const TRtfGroupState> state;
  if (const TRTFStackItem* top = FStack->Peek(); top && top->FState->Same(FCHP.get(), FPAP.get()))
    state = top->FState;
  else
    state = std::make_shared<TRtfGroupState>(FCHP.get(), FPAP.get());
  auto item = std::make_unique<TRTFStackItem>(this, FRDS, FRIS, std::move(state));
  item->FUCValue = FUCValue;
  item->FOuterDest = FStack->CurrDest();
  FStack->Push(std::move(item));
  FRIS = risNorm;
  ++cGroup;
  return 0;
}

int32_t TQELReadRTF::ecPopRtfState()
{
  if (FStack->Count() == 0) return 1;
  TRTFStackItem* top = FStack->Peek();
  if (top->FRDS != FRDS) ecEndGroupAction();
  if (TRtfDestination* dest = FStack->CurrDest()) dest->EndGroup();
  std::unique_ptr<TRTFStackItem> item = FStack->Pop();
  FRDS = item->FRDS;
  FRIS = item->FRIS;
  FCHP->AssignState(&item->FState->FCHP);
  FPAP->AssignState(&item->FState->FPAP);
  FUCValue = item->FUCValue;
  // A border chosen inside the group belongs to a state the group end has
  // replaced: it is no longer the target of the border words.
  if (FCurrBorder && FCurrBorderGroup > cGroup - 1) FCurrBorder = nullptr;
  // The restored lists are copies: a border chosen before the group is
  // found again in them (or dropped).
  BorderOwnerChanged(TBorderOwner::Para);
  FStack->SetCurrDest(item->FOuterDest);
  if (TRtfDestination* dest = item->FDest) {
    dest->EndDest();
    if (!dest->Persistent()) delete dest;
  }
  --cGroup;
  return 0;
}
