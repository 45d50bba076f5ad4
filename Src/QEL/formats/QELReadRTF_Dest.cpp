// The RTF reader's destinations: font and colour tables, pictures, fields,
// list text and string parameters, and the choice of destination.
#include "QEL/formats/QELReadRTF.h"

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// One argument of a field instruction: quoted text (quotes removed, \" and
// \\ unescaped) or a word up to the next blank. Answers false at the end.
bool RtfNextFieldArg(const std::u16string& S, size_t& APos, std::u16string& AArg, bool& AQuoted)
{
  while (APos < S.size() && (S[APos] == u' ' || S[APos] == u'\t')) ++APos;
  if (APos >= S.size()) return false;
  AArg.clear();
  AQuoted = S[APos] == u'"';
  if (AQuoted) {
    ++APos;
    while (APos < S.size() && S[APos] != u'"') {
      if (S[APos] == u'\\' && APos + 1 < S.size() && (S[APos + 1] == u'"' || S[APos + 1] == u'\\')) ++APos;
      AArg.push_back(S[APos++]);
    }
    if (APos < S.size()) ++APos;  // the closing quote
  } else {
    while (APos < S.size() && S[APos] != u' ' && S[APos] != u'\t') AArg.push_back(S[APos++]);
  }
  return true;
}

}  // namespace

// ---- Base ------------------------------------------------------------------------

TRtfDestination::TRtfDestination(TQELReadRTF* AReader, TRtfIDEST AType, TRtfDestination* AParentDest)
    : FType(AType), FReader(AReader), FParentDest(AParentDest)
{
}

TRtfDestination::~TRtfDestination() = default;

void TRtfDestination::EndDest()
{
  if (FParentDest) FParentDest->ChildEndDest(this);
  FGroupLevel = 0;
}

void TRtfDestination::ParseChar(TRtfRIS& /*ARis*/, uint8_t& AByte)
{
  const char b = char(AByte);
  FText += CodePageToUnicode(std::string_view(&b, 1), 1252);
}

// ---- Colour table ------------------------------------------------------------------

void TRtfDestColorTable::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  switch (AIprop) {
    case ipropRed:
      FR = uint8_t(AValue & 0xFF);
      break;
    case ipropGreen:
      FG = uint8_t(AValue & 0xFF);
      break;
    case ipropBlue:
      FB = uint8_t(AValue & 0xFF);
      break;
    default:
      break;
  }
}

void TRtfDestColorTable::EndComposedValue()
{
  // A table has at most one entry per semicolon of the input.
  FColorTable.push_back(uint32_t(FR) * 65536 + uint32_t(FG) * 256 + FB);
}

uint32_t TRtfDestColorTable::Color(int32_t AClIndex, uint32_t ADefault) const
{
  if (AClIndex < 0 || AClIndex >= int32_t(FColorTable.size())) return ADefault;
  return FColorTable[size_t(AClIndex)];
}

// ---- Font table ------------------------------------------------------------------

TRtfDestFontTable::TRtfDestFontTable(TQELReadRTF* AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType)
{
  FDefaultFont.FName = u"Arial";
}

void TRtfDestFontTable::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  if (AIprop == ipropCharSet) {
    if (FCurrFont && FGroupLevel == FEntryLevel) FCurrFont->FCodePage = CharSetCodePage(AValue);
    return;
  }
  if (AIprop != ipropFont) return;
  EndEntry();
  auto font = std::make_unique<TRtfFont>();
  font->FId = AValue;
  FCurrFont = font.get();
  FEntryLevel = FGroupLevel;
  FFonts[AValue] = std::move(font);
}

// An entry is the group of its own (level 1) or, as TextEdit and other
// writers have it, the words and name up to a ";" in the table's group
// itself (level 0). Deeper groups (alternative names, panose data) hold
// no part of the name.
bool TRtfDestFontTable::InName() const { return FCurrFont && FGroupLevel == FEntryLevel && FEntryLevel <= 1; }

void TRtfDestFontTable::FlushName()
{
  if (FNameBytes.empty() || !FCurrFont) return;
  // A name is in the code page of its own character set, as the text
  // written in the font is.
  int cp = FCurrFont->FCodePage;
  if (cp == 0 || !IsSupportedCodePage(cp)) cp = FReader->AnsiCodePage();
  if (cp == 0 || !IsSupportedCodePage(cp)) cp = 1252;
  FCurrFont->FName += CodePageToUnicode(FNameBytes, cp);
  FNameBytes.clear();
}

void TRtfDestFontTable::EndEntry()
{
  FlushName();
  if (FCurrFont) FCurrFont->FName = Trim(FCurrFont->FName);
  FCurrFont = nullptr;
}

void TRtfDestFontTable::ParseChar(TRtfRIS& /*ARis*/, uint8_t& AByte)
{
  // A name longer than any real font name is not collected further.
  if (!InName() || FCurrFont->FName.size() + FNameBytes.size() >= 256) return;
  FNameBytes.push_back(char(AByte));
}

void TRtfDestFontTable::AddUnicode(char16_t AChar)
{
  if (!InName() || FCurrFont->FName.size() + FNameBytes.size() >= 256) return;
  FlushName();
  FCurrFont->FName.push_back(AChar);
}

void TRtfDestFontTable::EndComposedValue()
{
  if (InName()) EndEntry();
}

void TRtfDestFontTable::EndGroup()
{
  if (FCurrFont && FGroupLevel == FEntryLevel) EndEntry();
  TRtfDestination::EndGroup();
}

void TRtfDestFontTable::EndDest()
{
  EndEntry();
  TRtfDestination::EndDest();
}

const TRtfFont* TRtfDestFontTable::GetFont(int32_t AId) const
{
  const auto it = FFonts.find(AId);
  return it == FFonts.end() ? &FDefaultFont : it->second.get();
}

// ---- Data ------------------------------------------------------------------------

TRtfDestStream::TRtfDestStream(TQELReadRTF* AReader, TRtfIDEST AType)
    : TRtfDestination(AReader, AType), FStream(std::make_unique<TMemoryStream>())
{
}

TRtfDestStream::~TRtfDestStream() = default;

void TRtfDestStream::ParseChar(TRtfRIS& ARis, uint8_t& AByte)
{
  // The data is never larger than the input, and never beyond the picture limit.
  if (FStream->GetSize() >= QELLimit(TQELLimit::PictureBytes)) {
    if (!FOverLimit) {
      QELLimitHit(TQELLimit::PictureBytes);
      QELLimitDropped(TQELLimit::PictureBytes, u"Pictures larger than " + IntToStr(QELLimit(TQELLimit::PictureBytes)) +
                                                   u" bytes were left out (limit PictureBytes)");
    }
    FOverLimit = true;
    return;
  }
  if (ARis == risBin) {
    FStream->Write(&AByte, 1);
    return;
  }
  // Hex data holds two digits a byte; anything else between them is passed
  // over (a blank silently), never taken as a digit.
  const bool digit = (AByte >= '0' && AByte <= '9') || (AByte >= 'a' && AByte <= 'f') || (AByte >= 'A' && AByte <= 'F');
  if (!digit) {
    if (AByte != ' ' && AByte != '\t') FReader->BadHexSkipped();
    return;
  }
  const uint8_t v = HexCharTable[AByte];
  if (FCurrByteUpper) {
    FCurrByte = uint8_t(v * 16);
    FCurrByteUpper = false;
  } else {
    FCurrByte = uint8_t(FCurrByte + v);
    FCurrByteUpper = true;
    FStream->Write(&FCurrByte, 1);
  }
}

void TRtfDestStream::SetRaw(int64_t ASize)
{
  FIsRaw = true;
  FRawSize = ASize;
}

void TRtfDestStream::EndDest()
{
  FStream->Clear();
  TRtfDestination::EndDest();
}

// ---- Picture ---------------------------------------------------------------------

TRtfDestPict::TRtfDestPict(TQELReadRTF* AReader, TRtfIDEST AType) : TRtfDestStream(AReader, AType) { Clear(); }

void TRtfDestPict::Clear()
{
  FPictType = aptUnknown;
  FExData = -1;
  FWidth = FHeight = 0;
  FGoalWidth = FGoalHeight = 0;
  FScaleX = FScaleY = 1.0;
  FCropLeft = FCropTop = FCropRight = FCropBottom = 0;
  FTag = 0;
}

void TRtfDestPict::SetPictType(TQELPictureType AType)
{
  FPictType = AType;
  if (AType != aptWMF) return;
  // A metafile in RTF comes without its placeable header: write one (key,
  // handle, bounding box, 96 units per inch, reserved, checksum).
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 0, 0, 96, 0, 0};
  uint16_t sum = 0;
  for (uint16_t w : words) sum ^= w;
  uint8_t header[22];
  for (int i = 0; i < 10; ++i) {
    header[2 * i] = uint8_t(words[i] & 0xFF);
    header[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  header[20] = uint8_t(sum & 0xFF);
  header[21] = uint8_t(sum >> 8);
  FStream->Write(header, sizeof(header));
}

void TRtfDestPict::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  switch (AIprop) {
    case ipropPictureBMP:
      SetPictType(aptBMP);
      break;
    case ipropPicturePNG:
      SetPictType(aptPNG);
      break;
    case ipropPictureJPG:
      SetPictType(aptJPG);
      break;
    case ipropPictureWMF:
      SetPictType(aptWMF);
      break;
    case ipropPictureEMF:
      SetPictType(aptEMF);
      break;
    case ipropPicturePIC:
      SetPictType(aptPIC);
      break;
    case ipropPictureRAW:
      SetPictType(aptRAW);
      break;
    case ipropPictWidth:
      FWidth = AValue / 20;
      break;
    case ipropPictHeigth:
      FHeight = AValue / 20;
      break;
    case ipropPictGoalWidth:
      FGoalWidth = AValue / 20.0;
      break;
    case ipropPictGoalHeight:
      FGoalHeight = AValue / 20.0;
      break;
    case ipropPictScaleX:
      FScaleX = AValue / 100.0;
      break;
    case ipropPictScaleY:
      FScaleY = AValue / 100.0;
      break;
    case ipropPictCropT:
      FCropTop = AValue;
      break;
    case ipropPictCropB:
      FCropBottom = AValue;
      break;
    case ipropPictCropL:
      FCropLeft = AValue;
      break;
    case ipropPictCropR:
      FCropRight = AValue;
      break;
    case ipropBlipTag:
      FTag = AValue;
      break;
    default:
      break;
  }
}

void TRtfDestPict::EndDest()
{
  if (FOverLimit)
    if (TQELErrorManager* errors = FReader->Doc()->GetErrors())
      errors->Warning({u"\\pict " + std::u16string(QELPictureTypeName[size_t(FPictType)]),
                       QELLimitInfo(TQELLimit::PictureBytes).Key},
                      QELDocxWarnPictureRefused);
  // A picture of \listpicture is a picture bullet: it goes to the
  // numberings' store, and keeps its place in the list pictures (a damaged
  // file's many are not all kept).
  const bool bullet = FReader->FInListPicture > 0;
  TQELNumberings* numberings = FReader->Doc()->GetNumberings();
  TQELPictures* store = bullet ? (numberings ? numberings->FPictBullets.get() : nullptr) : FReader->Doc()->GetPictures();
  if (bullet && FReader->FListPictures.size() < 4096) FReader->FListPictures.push_back(nullptr);
  if (FStream->GetSize() > 0 && !FOverLimit && store) {
    if (TQELLogPara* para = bullet ? nullptr : FReader->GetPara(); para || bullet) {
      FStream->SetPosition(0);
      TQELPicture* picture = nullptr;
      const std::u16string type(QELPictureTypeName[size_t(FPictType)]);
      const TQELLimitWatch limits({TQELLimit::PictureBytes, TQELLimit::ImageSide, TQELLimit::ImagePixels});
      // Picture data the store cannot read is dropped, and named; the text stays.
      std::u16string lost;
      try {
        picture = store->AddPicture(*FStream, type);
        if (!picture)
          lost = FPictType == aptPIC ? u"Mac PICT pictures are not drawn"
                                     : std::u16string(QELPictureOfNoKnownKind);
      } catch (const QELException& e) {
        picture = nullptr;
        lost = e.Message();
      }
      if (!lost.empty())
        if (TQELErrorManager* errors = FReader->Doc()->GetErrors())
          errors->Warning({u"\\pict " + type, lost}, QELWarnPictureLeftOut);
      // One beyond the picture or image limits (kept without pixels, or
      // left out) is named in a warning.
      if (TQELLimit refused{}; limits.Hit(refused))
        if (TQELErrorManager* errors = FReader->Doc()->GetErrors())
          errors->Warning({u"\\pict " + type, QELLimitInfo(refused).Key}, QELDocxWarnPictureRefused);
      if (bullet) {
        if (!FReader->FListPictures.empty()) FReader->FListPictures.back() = picture;
      } else if (picture) {
        TQELCharRunGraphic* run = para->GetCharRuns()->AddGraphic(picture);
        if (run && run->GetGraphic()) {
          TQELGraphicObj* g = run->GetGraphic();
          g->SetWidth(FGoalWidth * FScaleX > 0 ? FGoalWidth * FScaleX : FWidth);
          g->SetHeight(FGoalHeight * FScaleY > 0 ? FGoalHeight * FScaleY : FHeight);
        }
      }
    }
  }
  TRtfDestStream::EndDest();
}

// ---- Field -----------------------------------------------------------------------

void TRtfDestField::ParseChar(TRtfRIS& ARis, uint8_t& AByte)
{
  if (FType != idestFieldInstr || FInstrDone) return;
  // An instruction is short; a longer one is not collected further.
  if (FText.size() >= 4096) return;
  TRtfDestination::ParseChar(ARis, AByte);
}

void TRtfDestField::AddUnicode(char16_t AChar)
{
  if (FType != idestFieldInstr || FInstrDone || FText.size() >= 4096) return;
  FText.push_back(AChar);
}

void TRtfDestField::ApplyKeyword(TRtfIPROP AIprop, int32_t /*AValue*/)
{
  if (AIprop == ipropDataField) FInstrDone = true;
}

void TRtfDestField::ChangeType(TRtfIDEST ANewType)
{
  const bool toResult = FType == idestFieldInstr && ANewType == idestFieldResult;
  TRtfDestination::ChangeType(ANewType);
  if (!toResult) return;
  FReader->AddText();
  FResultFrom = FReader->FTextAdded;
  FInResult = true;
  std::u16string rest = Trim(FText);
  const std::u16string name = UpperCase(SplitAtChar(u' ', rest));
  rest = Trim(rest);
  if (name.empty()) return;
  TQELReadRTF* r = FReader;
  if (name == u"HYPERLINK") {
    // The address is the first argument that is no switch; \l names a
    // bookmark; \o and \t carry a tip and a target frame and are skipped.
    std::u16string address, anchor, arg;
    bool quoted = false;
    size_t pos = 0;
    while (RtfNextFieldArg(rest, pos, arg, quoted)) {
      if (!quoted && arg.size() == 2 && arg[0] == u'\\') {
        const char16_t sw = char16_t(arg[1] | 0x20);
        std::u16string value;
        bool q2 = false;
        if (sw == u'l') {
          if (RtfNextFieldArg(rest, pos, value, q2)) anchor = value;
        } else if (sw == u'o' || sw == u't') {
          RtfNextFieldArg(rest, pos, value, q2);
        }
        continue;
      }
      if (address.empty()) address = arg;
    }
    if (address.empty() && anchor.empty()) return;
    TQELHyperlink* link = nullptr;
    if (address.empty()) {
      link = r->Doc()->GetHyperlinks()->Add(anchor, ahtBookmark);
    } else {
      link = r->Doc()->GetHyperlinks()->Add(anchor.empty() ? address : address + u"#" + anchor, ahtURL);
    }
    r->FCurrHyperlink = link;
    r->FCharRunType = acrtHyperlink;
    return;
  }
  // Other fields: the field name first, then the rest as written (one pair
  // of quotes removed from a single argument).
  if (rest.find(u' ', 1) == std::u16string::npos) StripQuotes(rest);
  std::unique_ptr<TQELSimpleField> field = CreateSimpleField(name + u" " + rest);
  // A field the model does not know (TOC, PAGEREF, SEQ, EQ, a form text
  // field ...) would show its instruction or nothing: its result is the
  // text, as it was when written.
  if (!field || field->FType == asftUnknown) return;
  r->FPendingSimpField = std::move(field);
  r->FCurrSimpField = r->FPendingSimpField.get();
  r->FCharRunType = acrtSimpleField;
}

void TRtfDestField::EndDest()
{
  FReader->AddText();
  FReader->FCharRunType = acrtText;
  FReader->FCurrHyperlink = nullptr;
  FReader->FCurrSimpField = nullptr;
  // A field whose result held no text shows nothing: it is dropped.
  FReader->FPendingSimpField.reset();
  // Unless it draws its text from its instruction: an EQ field without a
  // result (as LibreOffice writes phonetic guides, with an empty result)
  // shows what it draws, the base text of a guide.
  if (!FInResult || FReader->FTextAdded == FResultFrom) {
    const TDocFieldShown shown = DocFieldShow(FText);
    if (shown.TooDeep)
      if (TQELErrorManager* errors = FReader->Doc()->GetErrors())
        errors->Warning(u"Equation fields nested deeper than " + IntToStr(QELLimit(TQELLimit::DocEqDepth)) +
                            u" levels were shown without their inner text (limit DocEqDepth)",
                        QELDocWarnNesting);
    std::u16string text;
    for (const TDocFieldChar& c : shown.Chars) text.push_back(c.Char);
    FReader->AddText(text);
  }
  TRtfDestination::EndDest();
}

// ---- List tables -------------------------------------------------------------------

TRtfListLevel* TRtfDestListTable::Level()
{
  if (FInOverride || FReader->FLists.empty() || FReader->FLists.back().Levels.empty()) return nullptr;
  return &FReader->FLists.back().Levels.back();
}

void TRtfDestListTable::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  std::vector<TRtfList>& lists = FReader->FLists;
  switch (AIprop) {
    case ipropListDef:
      // A file has a few lists; a damaged one with very many keeps the first.
      FInOverride = false;
      if (lists.size() < 4096) lists.emplace_back();
      return;
    case ipropListLevelDef:
      if (!FInOverride && !lists.empty() && lists.back().Levels.size() < size_t(QELMaxNumberingLevels))
        lists.back().Levels.emplace_back();
      return;
    case ipropListOverride:
      FInOverride = true;
      FOverrideLs = -1;
      FOverrideId = 0;
      return;
    case ipropListId:
      if (FInOverride)
        FOverrideId = AValue;
      else if (!lists.empty())
        lists.back().Id = AValue;
      break;
    case ipropLS:
      if (FInOverride) FOverrideLs = AValue;
      break;
    default:
      break;
  }
  if (FInOverride) {
    if (FOverrideLs >= 0 && FReader->FListOverrides.size() < 4096) FReader->FListOverrides[FOverrideLs] = FOverrideId;
    return;
  }
  TRtfListLevel* level = Level();
  if (!level) return;
  switch (AIprop) {
    case ipropLevelNfc: level->Nfc = AValue; break;
    case ipropLevelStartAt: level->StartAt = AValue; break;
    case ipropLevelJc: level->Jc = AValue; break;
    case ipropLevelText:
      level->Text.clear();
      FTextGroup = FGroupLevel;
      break;
    case ipropLevelPicture: level->Picture = AValue; break;
    case ipropFont: level->FontId = AValue; break;
    case ipropLeftInd:
      level->Left = AValue;
      level->HasLeft = true;
      break;
    case ipropFirstInd:
      level->First = AValue;
      level->HasFirst = true;
      break;
    default: break;
  }
}

void TRtfDestListTable::ParseChar(TRtfRIS& /*ARis*/, uint8_t& AByte)
{
  if (FTextGroup <= 0) return;
  // Codes below 9 stand for levels' numbers; other bytes are Windows-1252.
  if (AByte < 9) {
    AddUnicode(char16_t(AByte));
    return;
  }
  const char b = char(AByte);
  for (char16_t c : CodePageToUnicode(std::string_view(&b, 1), 1252)) AddUnicode(c);
}

void TRtfDestListTable::AddUnicode(char16_t AChar)
{
  TRtfListLevel* level = Level();
  if (FTextGroup <= 0 || !level || level->Text.size() >= 64) return;
  level->Text.push_back(AChar);
}

void TRtfDestListTable::EndGroup()
{
  if (FTextGroup > 0 && FGroupLevel <= FTextGroup) FTextGroup = 0;
  TRtfDestination::EndGroup();
}

void TRtfDestListPicture::BeginDest()
{
  TRtfDestination::BeginDest();
  ++FReader->FInListPicture;
}

void TRtfDestListPicture::EndDest()
{
  --FReader->FInListPicture;
  TRtfDestination::EndDest();
}

// ---- List text and string parameters ---------------------------------------------

TRftDestListText::TRftDestListText(TQELReadRTF* AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType)
{
  if (AReader->Paras()) AReader->Paras()->FAutoNumbering = anstBullet;
}

void TRtfDestStringParam::EndDest()
{
  if (FType == idestGenerator) {
    FReader->FGenerator = FText;
  } else if (FReader->FLastComment) {
    if (FType == idestAnnInitials) FReader->FLastComment->FInitials = Trim(FText);
    else if (FType == idestAnnAuthor) FReader->FLastComment->FAuthor = Trim(FText);
  }
  TRtfDestination::EndDest();
}

// ---- Bookmarks -----------------------------------------------------------------------

void TRtfDestBookmark::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  if (AIprop == ipropBkmkColFirst) FColFirst = AValue;
  else if (AIprop == ipropBkmkColLast) FColLast = AValue;
}

void TRtfDestBookmark::EndDest()
{
  TQELReadRTF* r = FReader;
  const std::u16string name = Trim(FText);
  TQELLogPara* para = name.empty() ? nullptr : r->GetPara();
  TQELBookmarks* bookmarks = r->Doc() ? r->Doc()->GetBookmarks() : nullptr;
  if (para && bookmarks) {
    if (FType == idestBkmkStart) {
      // A second start of an open name replaces the first (the first stays
      // a bookmark without an end).
      auto* sel = new TQELFieldSelectionImpl;
      sel->FFirstPara = para;
      TQELBookmark* bm = bookmarks->Add(name, sel);
      bm->FFirstCol = FColFirst;
      bm->FLastCol = FColLast;
      TQELCharRunLinked* mark = para->GetCharRuns()->AddLinked(nullptr, bm, acrltBookmark);
      sel->FFirstRun = mark;
      r->FBookmarks[name] = mark;
    } else {
      const auto it = r->FBookmarks.find(name);
      if (it != r->FBookmarks.end()) {
        TQELCharRunLinked* start = it->second;
        r->FBookmarks.erase(it);
        TQELCharRuns* runs = para->GetCharRuns();
        // An end right after its start in the same paragraph gets no end mark.
        if (!(runs->Count() > 0 && runs->Last() == start)) {
          TQELCharRunLinked* end = start->AddNext(nullptr, runs);
          TQELBookmark* bm = start->AsBookmark();
          if (auto* sel = bm ? dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection()) : nullptr) {
            sel->FLastPara = para;
            sel->FLastRun = end;
          }
        }
      }
    }
  }
  TRtfDestination::EndDest();
}

// ---- Stylesheet ----------------------------------------------------------------------

void TRtfStyle::AddStyle(TQELStyle* AStyle) { FReader->RegisterStyle(FId, AStyle); }

namespace {

TQELStyles* RtfDocStyles(TQELReadRTF* AReader)
{
  return AReader->Doc() ? AReader->Doc()->GetStyles() : nullptr;
}

}  // namespace

TRtfParaStyle::TRtfParaStyle(TQELReadRTF* AReader, int32_t AId) : TRtfStyle(AReader, AId)
{
  FCHPX = std::make_unique<TRtfCHP>(AReader->Doc() ? AReader->Doc()->GetMasterCHP() : nullptr, AReader->ColorTable(), AReader->FontTable());
  FPAPX = std::make_unique<TRtfPAP>(AReader->Doc() ? AReader->Doc()->GetMasterPAP() : nullptr, AReader->ColorTable());
}

void TRtfParaStyle::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  if (!FPAPX->ApplyKeyword(AIprop, AValue)) FCHPX->ApplyKeyword(AIprop, AValue);
}

void TRtfParaStyle::Save(const std::u16string& AName)
{
  TQELStyles* styles = RtfDocStyles(FReader);
  if (AName.empty() || !styles) return;
  TQELStyle* st = styles->FindByName(AName, astPara);
  if (!st) {
    // Only a style this entry makes takes the entry's properties: a style
    // the document already has keeps its own.
    auto* ps = styles->AddPara(AName);
    if (ps->FPAPX && FPAPX->Count() > 0) ps->FPAPX->Assign(FPAPX.get(), styles);
    if (ps->FCHPX && FCHPX->Count() > 0) ps->FCHPX->Assign(FCHPX.get(), styles);
    st = ps;
  }
  AddStyle(st);
}

TRtfCharStyle::TRtfCharStyle(TQELReadRTF* AReader, int32_t AId) : TRtfStyle(AReader, AId)
{
  FCHPX = std::make_unique<TRtfCHP>(AReader->Doc() ? AReader->Doc()->GetMasterCHP() : nullptr, AReader->ColorTable(), AReader->FontTable());
}

void TRtfCharStyle::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue) { FCHPX->ApplyKeyword(AIprop, AValue); }

void TRtfCharStyle::Save(const std::u16string& AName)
{
  TQELStyles* styles = RtfDocStyles(FReader);
  if (AName.empty() || !styles) return;
  TQELStyle* st = styles->FindByName(AName, astCharRun);
  if (!st) {
    auto* cs = styles->AddChar(AName);
    if (cs->FCHPX && FCHPX->Count() > 0) cs->FCHPX->Assign(FCHPX.get(), styles);
    st = cs;
  }
  AddStyle(st);
}

TRtfDestStylesheet::~TRtfDestStylesheet() = default;

void TRtfDestStylesheet::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  switch (AIprop) {
    case ipropParaStyle:
      FCurrStyle = std::make_unique<TRtfParaStyle>(FReader, AValue);
      break;
    case ipropCharRunStyle:
      FCurrStyle = std::make_unique<TRtfCharStyle>(FReader, AValue);
      break;
    case ipropTableStyle:
      FCurrStyle = std::make_unique<TRtfTableStyle>(FReader, AValue);
      break;
    case ipropSectStyle:
      FCurrStyle = std::make_unique<TRtfSectStyle>(FReader, AValue);
      break;
    default:
      // Properties count only inside an entry's own group.
      if (FCurrStyle && FGroupLevel == 1) FCurrStyle->ApplyKeyword(AIprop, AValue);
      break;
  }
}

void TRtfDestStylesheet::BeginGroup()
{
  TRtfDestination::BeginGroup();
  if (FGroupLevel == 1) FCurrStyle.reset();
}

void TRtfDestStylesheet::EndGroup()
{
  if (FGroupLevel == 1 && FCurrStyle) {
    FCurrStyle->Save(Trim(FText));
    FCurrStyle.reset();
  }
  FText.clear();
  TRtfDestination::EndGroup();
}

// ---- Annotations ---------------------------------------------------------------------

void TRtfDestComment::ApplyKeyword(TRtfIPROP AIprop, int32_t /*AValue*/)
{
  if (FType == idestAnnotation && AIprop == ipropPar) FText += u"\r\n";
}

void TRtfDestComment::ChildEndDest(TRtfDestination* AChild)
{
  if (AChild && AChild->FType == idestAnnRef) FRef = Trim(AChild->FText);
}

void TRtfDestComment::EndDest()
{
  TQELReadRTF* r = FReader;
  switch (FType) {
    case idestAnnStart: {
      const std::u16string id = Trim(FText);
      TQELLogPara* para = r->GetPara();
      if (!para) break;
      auto* sel = new TQELFieldSelectionImpl;
      auto* comment = new TQELComment(sel);
      TQELCharRunLinked* mark = para->GetCharRuns()->AddLinked(r->CHP(), comment, acrltComment);
      sel->FFirstPara = sel->FLastPara = para;
      sel->FFirstRun = sel->FLastRun = mark;
      r->FComments[id] = mark;
      r->FLastComment = comment;
      break;
    }
    case idestAnnEnd: {
      const auto it = r->FComments.find(Trim(FText));
      if (it == r->FComments.end()) break;
      TQELComment* comment = it->second->AsComment();
      auto* sel = comment ? dynamic_cast<TQELFieldSelectionImpl*>(comment->GetSelection()) : nullptr;
      // An annotation range ends once.
      if (!sel || sel->FLastRun != sel->FFirstRun) break;
      TQELLogPara* para = r->GetPara();
      if (!para) break;
      TQELCharRunLinked* end = it->second->AddNext(nullptr, para->GetCharRuns());
      sel->FLastPara = para;
      sel->FLastRun = end;
      break;
    }
    case idestAnnotation: {
      const auto it = r->FComments.find(FRef);
      if (it == r->FComments.end()) break;
      if (TQELComment* comment = it->second->AsComment()) {
        std::u16string text = FText;
        while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
        comment->FText->SetText(text);
      }
      break;
    }
    default:
      break;
  }
  TRtfDestination::EndDest();
}

// ---- Choosing the destination ------------------------------------------------------

int32_t TQELReadRTF::ecChangeDest(TRtfIDEST AType)
{
  if (FRDS == rdsSkip) return 0;
  AddText();
  // Fallback characters of a \u before the group are not the
  // destination's to drop.
  FSkipCount = 0;
  TRtfDestination* dest = nullptr;
  switch (AType) {
    case idestBkmkStart:
    case idestBkmkEnd:
      dest = new TRtfDestBookmark(this, AType);
      break;
    case idestStylesheet:
      dest = new TRtfDestStylesheet(this, AType);
      break;
    case idestAnnotation:
    case idestAnnStart:
    case idestAnnEnd:
      dest = new TRtfDestComment(this, AType);
      break;
    case idestAnnRef: {
      const TRTFStackItem* l2 = FStack->PeekL2();
      TRtfDestination* outer = l2 ? l2->FDest : nullptr;
      if (!outer || outer->FType != idestAnnotation) return 0;
      dest = new TRtfDestStringParam(this, AType, outer);
      break;
    }
    case idestFontTbl:
      dest = FFontTable.get();
      break;
    case idestColorTbl:
      dest = FColorTable.get();
      break;
    case idestPict:
      dest = new TRtfDestPict(this, AType);
      break;
    case idestField:
      dest = new TRtfDestField(this, AType);
      break;
    case idestFieldInstr:
    case idestFieldResult: {
      const TRTFStackItem* l2 = FStack->PeekL2();
      TRtfDestination* outer = l2 ? l2->FDest : nullptr;
      const TRtfIDEST need = AType == idestFieldInstr ? idestField : idestFieldInstr;
      if (outer && outer->FType == need) {
        outer->ChangeType(AType);
      } else {
        FRDS = rdsSkip;
      }
      return 0;
    }
    case idestAnnTime:
    case idestAnnDate:
    case idestAnnAuthor:
    case idestAnnInitials:
    case idestGenerator:
      dest = new TRtfDestStringParam(this, AType);
      break;
    case idestBullet:
      dest = new TRftDestListText(this, AType);
      break;
    case idestListTable:
      dest = new TRtfDestListTable(this, AType);
      break;
    case idestListPicture:
      dest = new TRtfDestListPicture(this, AType);
      break;
    case idestNil:
    case idestShpPict:
    case idestNestTableProps:
      return 0;
    default:
      FRDS = rdsSkip;
      return 0;
  }
  TRTFStackItem* top = FStack->Peek();
  if (!top) {
    // A destination word outside every group has no group to end it.
    if (!dest->Persistent()) delete dest;
    return 0;
  }
  if (top->FDest && top->FDest != dest && !top->FDest->Persistent()) {
    // A second destination word in one group replaces the first.
    delete top->FDest;
    top->FDest = nullptr;
  }
  FStack->SetTOSDest(dest);
  dest->BeginDest();
  return 0;
}
