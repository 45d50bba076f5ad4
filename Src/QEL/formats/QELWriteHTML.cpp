// The HTML writer's frame: the CSS model, the output primitives with their
// escaping, the collection pass, the default rules, the page and the
// clean-up.
#include "QEL/formats/QELWriteHTML.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Platform/CodePage.h"
#include "Platform/Files.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/formats/QELHTMLTypes.h"

namespace {

constexpr size_t kHtmlFlushSize = 1 << 16;

// Deeper nesting of tables and text boxes is written as plain text.
constexpr int32_t kHtmlMaxNesting = 64;

double HtmlFinite(double A) { return std::isfinite(A) ? A : 0.0; }

// Fixed-point with one decimal, "." as separator.
std::string HtmlOneDecimal(double A)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, HtmlFinite(A), std::chars_format::fixed, 1);
  std::string s(buf, r.ptr);
  if (s == "-0.0") s = "0.0";
  return s;
}

// The shortest decimal form with up to 15 significant digits.
std::string HtmlGeneral(double A)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, HtmlFinite(A), std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  if (s == "-0") s = "0";
  return s;
}

std::u16string HtmlA16(std::string_view S) { return std::u16string(S.begin(), S.end()); }

std::string HtmlHexColor(uint32_t AColor, bool AUpper)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, AUpper ? "#%.6X" : "#%.6x", unsigned(AColor & 0x00FFFFFFu));
  return buf;
}

bool HtmlIsDroppedControl(char16_t C) { return (C < 0x20 && C != 9 && C != 10 && C != 13) || C == 0x7F; }

// The style word of a border.
const char16_t* HtmlBorderWord(TST_Border AStyle)
{
  switch (AStyle) {
    case stbNil:
    case stbNone: return u"none";
    case stbDouble:
    case stbTriple: return u"double";
    case stbDotted:
    case stbDotDash:
    case stbDotDotDash: return u"dotted";
    case stbDashed: return u"dashed";
    default: return u"solid";
  }
}

}  // namespace

// ---- CSS model ---------------------------------------------------------------------------

bool TQELCSSPropStr::Equal(const TQELCSSProp* AProp) const
{
  return TQELCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TQELCSSPropStr*>(AProp)->FValue == FValue;
}

bool TQELCSSPropInt::Equal(const TQELCSSProp* AProp) const
{
  return TQELCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TQELCSSPropInt*>(AProp)->FValue == FValue;
}

std::u16string TQELCSSPropInt::AsString() const { return HtmlA16(std::to_string(FValue)); }

bool TQELCSSPropFloat::Equal(const TQELCSSProp* AProp) const
{
  return TQELCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TQELCSSPropFloat*>(AProp)->FValue == FValue;
}

std::u16string TQELCSSPropFloat::AsString() const { return HtmlA16(HtmlGeneral(FValue)); }

bool TQELCSSPropHex::Equal(const TQELCSSProp* AProp) const
{
  return TQELCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TQELCSSPropHex*>(AProp)->FValue == FValue;
}

std::u16string TQELCSSPropHex::AsString() const { return HtmlA16(HtmlHexColor(FValue, false)); }

bool TQELCSSPropSize::Equal(const TQELCSSProp* AProp) const
{
  return TQELCSSPropFloat::Equal(AProp) && static_cast<const TQELCSSPropSize*>(AProp)->FUnit == FUnit;
}

std::u16string TQELCSSPropSize::AsString() const
{
  if (FUnit == TZoCSSUnit::zocuPercent) return HtmlA16(HtmlGeneral(FValue * 100.0) + "%");
  return HtmlA16(HtmlOneDecimal(FValue) + "pt");
}

bool TQELCSSPropValue::Equal(const TQELCSSProp* AProp) const { return TQELCSSPropInt::Equal(AProp); }

std::u16string TQELCSSPropValue::AsString() const
{
  if (FValue < 0 || FValue >= ZoCSSValueCount) return std::u16string();
  return std::u16string(CSSValueNames[FValue]);
}

void TQELCSSSelector::AddString(TZoCSSProp AProp, std::u16string_view AText)
{
  FItems.push_back(std::make_unique<TQELCSSPropStr>(AProp, std::u16string(AText)));
}

void TQELCSSSelector::AddInteger(TZoCSSProp AProp, int32_t AValue)
{
  FItems.push_back(std::make_unique<TQELCSSPropInt>(AProp, AValue));
}

void TQELCSSSelector::AddHex(TZoCSSProp AProp, uint32_t AColor)
{
  FItems.push_back(std::make_unique<TQELCSSPropHex>(AProp, AColor));
}

void TQELCSSSelector::AddValue(TZoCSSProp AProp, TZoCSSValue AValue)
{
  FItems.push_back(std::make_unique<TQELCSSPropValue>(AProp, AValue));
}

void TQELCSSSelector::AddSizePt(TZoCSSProp AProp, double AValue)
{
  FItems.push_back(std::make_unique<TQELCSSPropSize>(AProp, HtmlFinite(AValue), TZoCSSUnit::zocuPT));
}

void TQELCSSSelector::AddSizePercent(TZoCSSProp AProp, double AFraction)
{
  FItems.push_back(std::make_unique<TQELCSSPropSize>(AProp, HtmlFinite(AFraction), TZoCSSUnit::zocuPercent));
}

void TQELCSSSelector::AddBorder(TZoCSSValue AStyle, uint32_t AColor, double AWidth)
{
  std::u16string v = HtmlA16(HtmlOneDecimal(AWidth) + "pt ");
  if (AStyle < ZoCSSValueCount) v += CSSValueNames[AStyle];
  v += HtmlA16(" " + HtmlHexColor(AColor, true));
  AddString(zocpBORDER, v);
}

void TQELCSSSelector::AddPadding(double ABottom, double ARight, double ATop, double ALeft)
{
  AddString(zocpPADDING, HtmlA16(HtmlOneDecimal(ATop) + "pt " + HtmlOneDecimal(ARight) + "pt " + HtmlOneDecimal(ABottom) + "pt " +
                             HtmlOneDecimal(ALeft) + "pt"));
}

std::u16string TQELCSSSelector::AsStringProps() const
{
  std::u16string s;
  for (const auto& p : FItems) {
    s += CSSGetPropName(p->FProp);
    s += u": ";
    s += p->AsString();
    s += u";";
  }
  return s;
}

std::u16string TQELCSSSelector::AsString() const { return FName + u" {" + AsStringProps() + u"}"; }

bool TQELCSSSelector::Equal(const TQELCSSSelector* AOther) const
{
  if (!AOther || AOther->Count() != Count()) return false;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->Equal(AOther->FItems[i].get())) return false;
  return true;
}

std::u16string TQELCSSSelector::NameNoTag() const
{
  const size_t p = FName.find(u'.');
  return p == std::u16string::npos ? FName : FName.substr(p + 1);
}

TQELCSSSelector* TQELCSSSelectors::Add(std::unique_ptr<TQELCSSSelector> ARule)
{
  FItems.push_back(std::move(ARule));
  return FItems.back().get();
}

TQELCSSSelector* TQELCSSSelectors::Find(const TQELCSSSelector* ARule) const
{
  for (const auto& r : FItems)
    if (r->Equal(ARule)) return r.get();
  return nullptr;
}

std::string TQELCSSSelectors::AsText() const
{
  std::string s;
  for (const auto& r : FItems) {
    s += UnicodeToAnsi(r->AsString());
    s += "\r\n";
  }
  return s;
}

void TQELCSSSelectors::SaveToStream(TStream& AStream) const { AStream.WriteString(AsText()); }

std::u16string QELCSSQuoteString(std::u16string_view AText)
{
  static const char kHex[] = "0123456789abcdef";
  std::u16string out = u"\"";
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u'<' && c != u'>' && c != u'&') {
      out += char16_t(c);
      continue;
    }
    if (c == 0) c = 0xFFFD;  // CSS reads an escaped NUL as U+FFFD anyway
    out += u'\\';
    std::u16string hex;
    do {
      hex.insert(hex.begin(), char16_t(kHex[c & 15]));
      c >>= 4;
    } while (c);
    out += hex;
    out += u' ';  // ends the escape: a following hex digit stays a character
  }
  out += u'"';
  return out;
}

// ---- Primitives ----------------------------------------------------------------------------

std::string TQELWriteHTML::QuoteAttr(std::u16string_view AValue)
{
  std::u16string clean;
  clean.reserve(AValue.size());
  for (char16_t c : AValue)
    if (!HtmlIsDroppedControl(c)) clean += c;
  std::u16string enc = QELHtmlEntityEncodeStr(clean);
  // Characters the encoder keeps (below U+00A0) that 8-bit text can't carry
  // become numeric references too.
  std::string out = "\"";
  for (char16_t c : enc) {
    if (c < 0x80) out += char(c);
    else out += "&#" + std::to_string(unsigned(c)) + ";";
  }
  out += '"';
  return out;
}

std::string TQELWriteHTML::EncodeText(std::u16string_view AText)
{
  std::u16string clean;
  clean.reserve(AText.size());
  for (char16_t c : AText)
    if (!HtmlIsDroppedControl(c)) clean += c;
  std::u16string enc = QELHtmlEntityEncodeStr(clean);
  std::string out;
  out.reserve(enc.size());
  for (char16_t c : enc) {
    if (c < 0x80) out += char(c);
    else out += "&#" + std::to_string(unsigned(c)) + ";";
  }
  return out;
}

void TQELWriteHTML::WAttr(std::string_view AName, std::u16string_view AText)
{
  std::string a(AName);
  a += '=';
  a += QuoteAttr(AText);
  FAttrs.push_back(std::move(a));
}

void TQELWriteHTML::WAttr(std::string_view AName, int64_t AValue)
{
  FAttrs.push_back(std::string(AName) + "=\"" + std::to_string(AValue) + "\"");
}

void TQELWriteHTML::WAttrStyle(const TQELCSSSelector& AStyle) { WAttr("style", AStyle.AsStringProps()); }

void TQELWriteHTML::WTag(std::string_view ATag)
{
  std::string s = "<";
  s += ATag;
  for (const std::string& a : FAttrs) {
    s += ' ';
    s += a;
  }
  s += '>';
  FAttrs.clear();
  WStr(s);
}

void TQELWriteHTML::WTagCR(std::string_view ATag)
{
  WTag(ATag);
  WStr("\r\n");
}

void TQELWriteHTML::WEndTag(std::string_view ATag)
{
  WStr("</");
  WStr(ATag);
  WStr(">");
}

void TQELWriteHTML::WEndTagCR(std::string_view ATag)
{
  WEndTag(ATag);
  WStr("\r\n");
}

void TQELWriteHTML::WStr(std::string_view S)
{
  FBuffer.append(S);
  if (FBuffer.size() >= kHtmlFlushSize) Flush();
}

void TQELWriteHTML::Flush()
{
  if (FStream && !FBuffer.empty()) FStream->WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
  FBuffer.clear();
}

void TQELWriteHTML::WStrEncoded(std::u16string_view S)
{
  if (!S.empty()) WStr(EncodeText(S));
}

void TQELWriteHTML::StartParaText()
{
  FWsAt = TWsAt::LineStart;
  FLineShows = false;
}

void TQELWriteHTML::EndParaText()
{
  if (!FLineShows) WStr("<br>");
}

void TQELWriteHTML::WLineBreak()
{
  WStr("<br>");
  FWsAt = TWsAt::LineStart;
  FLineShows = false;
}

void TQELWriteHTML::NoteShown(bool AInFlow)
{
  FWsAt = TWsAt::Text;
  if (AInFlow) FLineShows = true;
}

void TQELWriteHTML::WText(std::u16string_view S, bool AFollows)
{
  // Text written inside a tab's positioned span is out of the flow.
  const bool inFlow = FTabIndex == 0;
  size_t i = 0;
  while (i < S.size()) {
    const char16_t c = S[i];
    if (c == u' ') {
      size_t n = 1;
      while (i + n < S.size() && S[i + n] == u' ') ++n;
      bool follows = AFollows;
      for (size_t k = i + n; k < S.size(); ++k) {
        if (HtmlIsDroppedControl(S[k])) continue;
        follows = S[k] != u'\r' && S[k] != u'\n';
        break;
      }
      const bool plainFirst = FWsAt == TWsAt::Text && follows;
      if (n == 1 && plainFirst) {
        WStr(" ");
      } else {
        std::string run = "<span style=\"mso-spacerun:yes\">";
        if (plainFirst) run += ' ';
        for (size_t k = plainFirst ? 1 : 0; k < n; ++k) run += "&nbsp;";
        run += "</span>";
        WStr(run);
        if (inFlow) FLineShows = true;
      }
      FWsAt = TWsAt::Space;
      i += n;
      continue;
    }
    if (c == u'\t') {
      WStr("&#9;");
      FWsAt = TWsAt::Space;
      ++i;
      continue;
    }
    if (c == u'\r' || c == u'\n') {
      // A line end inside text ("\r\n", "\r" or "\n") breaks the line.
      if (c == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') ++i;
      WLineBreak();
      ++i;
      continue;
    }
    size_t e = i;
    while (e < S.size() && S[e] != u' ' && S[e] != u'\t' && S[e] != u'\r' && S[e] != u'\n') ++e;
    const std::string enc = EncodeText(S.substr(i, e - i));
    if (!enc.empty()) {
      WStr(enc);
      NoteShown(inFlow);
    }
    i = e;
  }
}

// ---- Entry points --------------------------------------------------------------------------

TQELWriteHTML::TQELWriteHTML(TQELLogDocEditor* ADoc)
    : FDoc(ADoc), FFontData(std::make_unique<TQELFontDataDoc>()), FParaData(std::make_unique<TQELParaData>())
{
}

TQELWriteHTML::~TQELWriteHTML() { CleanUp(); }

void TQELWriteHTML::SaveToFile(const std::u16string& AFilename)
{
  TMemoryStream out;
  const std::u16string page = ExpandFileName(AFilename);
  const std::u16string folder = ExtractFilePath(page);
  if (FTempPath.empty()) {
    FTempPath = folder;
  } else if (FImgPath.empty()) {
    // Pictures named relative to the page when their folder lies below it.
    const std::u16string temp = IncludeTrailingPathDelimiter(ExpandFileName(FTempPath));
    FImgPath = temp.compare(0, folder.size(), folder) == 0 ? temp.substr(folder.size()) : temp;
  }
  if (FTitle.empty()) FTitle = ExtractFileName(AFilename);
  const std::u16string pictures = IncludeTrailingPathDelimiter(ExpandFileName(FTempPath));
  FOwnPictureFolder = pictures == folder + ExtractFileName(ChangeFileExt(page, u"")) + u"_files/";
  WritePage(out);
  std::vector<std::pair<std::u16string, std::string>> files = std::move(FPictureFiles);
  FPictureFiles.clear();
  files.emplace_back(AFilename, out.AsString());
  WriteFilesAtomic(files, files.size() > 1 ? pictures : std::u16string());
  if (FOwnPictureFolder) RemoveStalePictures(pictures, files);
}

void TQELWriteHTML::SaveToStream(TStream& AStream)
{
  FOwnPictureFolder = false;
  WritePage(AStream);
  std::vector<std::pair<std::u16string, std::string>> files = std::move(FPictureFiles);
  FPictureFiles.clear();
  if (!files.empty()) WriteFilesAtomic(files, IncludeTrailingPathDelimiter(ExpandFileName(FTempPath)));
}

void TQELWriteHTML::RemoveStalePictures(const std::u16string& AFolder,
                                        const std::vector<std::pair<std::u16string, std::string>>& AWritten)
{
  // Only names this writer gives: "Pict", digits, a dot and an extension.
  auto ours = [](const std::u16string& AName) {
    if (AName.size() < 7 || AName.compare(0, 4, u"Pict") != 0) return false;
    size_t i = 4;
    while (i < AName.size() && AName[i] >= u'0' && AName[i] <= u'9') ++i;
    if (i == 4 || i >= AName.size() || AName[i] != u'.') return false;
    for (++i; i < AName.size(); ++i)
      if (!((AName[i] >= u'a' && AName[i] <= u'z') || AName[i] == u'_')) return false;
    return true;
  };
  for (const std::u16string& path : FindFiles(AFolder, u"Pict*", false)) {
    bool written = false;
    for (const auto& f : AWritten) written = written || ExtractFileName(f.first) == ExtractFileName(path);
    if (!written && ours(ExtractFileName(path))) DeleteFile(path);
  }
  // A folder left empty goes too.
  RemoveDir(AFolder);
}

void TQELWriteHTML::WritePage(TStream& AStream)
{
  FPictureFiles.clear();
  FStream = &AStream;
  FBuffer.clear();
  FAttrs.clear();
  FListNumbers.clear();
  FLinkTargets = std::make_unique<TQELLinkTargets>(FDoc->GetBookmarks(), FDoc->GetErrors());
  try {
    Collect();
    AddDefaultRules();
    DoMainDocument();
    Flush();
  } catch (...) {
    FStream = nullptr;
    FBuffer.clear();
    CleanUp();
    throw;
  }
  FStream = nullptr;
  CleanUp();
  if (TQELLogParas* paras = FDoc->GetLogParas()) paras->CompactCHPXPAPX();
}

void TQELWriteHTML::CleanUp() noexcept
{
  // The document must keep no reference into this writer's rules.
  for (TQELPropList* list : FDocProps) {
    try {
      if (list->Find(RuleProp) >= 0) list->Remove(RuleProp);
    } catch (...) {
    }
  }
  FDocProps.clear();
}

std::u16string TQELWriteHTML::RuleName(const TQELPropList* AList)
{
  if (!AList || AList->Find(RuleProp) < 0) return std::u16string();
  auto* rule = dynamic_cast<TQELCSSSelector*>(AList->GetAsObject(RuleProp));
  return rule ? rule->NameNoTag() : std::u16string();
}

// ---- Collection ---------------------------------------------------------------------------

void TQELWriteHTML::AttachRule(std::unique_ptr<TQELCSSSelector> ARule, const char16_t* ATag, const char16_t* APrefix,
                               TQELPropList* ATarget)
{
  if (!ATarget || ARule->Count() == 0) return;
  TQELCSSSelectors* sels = FCSS.GetSelectors();
  TQELCSSSelector* found = sels->Find(ARule.get());
  if (!found) {
    ARule->FName = std::u16string(ATag) + u"." + APrefix + HtmlA16(std::to_string(sels->Count() + 1));
    found = sels->Add(std::move(ARule));
  }
  // One rule per list: a list met twice (a shared level) keeps its first.
  if (ATarget->Find(RuleProp) >= 0) return;
  ATarget->AddObject(RuleProp, found);
  FDocProps.push_back(ATarget);
}

void TQELWriteHTML::CollectBordersData(TQELCSSSelector& ARule, const TQELDocPropBorders* ABorders)
{
  if (!ABorders) return;
  auto value = [](const TQELDocPropBorder* b) {
    return HtmlA16(HtmlGeneral(b->FWidth) + "pt ") + HtmlBorderWord(b->FStyle) + HtmlA16(" " + HtmlHexColor(b->FColor, false));
  };
  if (ABorders->AllEqual()) {
    ARule.AddString(zocpBORDER, value(ABorders->FLeft));
    if (ABorders->FLeft->_FSpace > 0) ARule.AddSizePt(zocpPADDING, ABorders->FLeft->_FSpace);
    return;
  }
  struct Side {
    const TQELDocPropBorder* B;
    TZoCSSProp Border, Padding;
  };
  for (const Side& s : {Side{ABorders->FLeft, zocpBORDER_LEFT, zocpPADDING_LEFT},
                        Side{ABorders->FTop, zocpBORDER_TOP, zocpPADDING_TOP},
                        Side{ABorders->FRight, zocpBORDER_RIGHT, zocpPADDING_RIGHT},
                        Side{ABorders->FBottom, zocpBORDER_BOTTOM, zocpPADDING_BOTTOM}}) {
    if (!s.B) continue;
    ARule.AddString(s.Border, value(s.B));
    if (s.B->_FSpace > 0) ARule.AddSizePt(s.Padding, s.B->_FSpace);
  }
}

void TQELWriteHTML::CollectParaRule(TQELLogPara* APara)
{
  TQELPAPX* papx = APara->GetPAPX();
  APara->SetupParaData(FParaData.get());
  const TQELParaData& pd = *FParaData;
  auto rule = std::make_unique<TQELCSSSelector>();
  switch (pd.FAlignment) {
    case zoptaCenter: rule->AddValue(zocpTEXT_ALIGN, zocvCENTER); break;
    case zoptaRight: rule->AddValue(zocpTEXT_ALIGN, zocvRIGHT); break;
    case zoptaJustify: rule->AddValue(zocpTEXT_ALIGN, zocvJUSTIFY); break;
    default: break;
  }
  if (pd.FIndentLeft > 0) rule->AddSizePt(zocpMARGIN_LEFT, pd.FIndentLeft);
  if (pd.FIndentRight > 0) rule->AddSizePt(zocpMARGIN_RIGHT, pd.FIndentRight);
  if (pd.FIndentFirstLine > 0) rule->AddSizePt(zocpTEXT_INDENT, pd.FIndentFirstLine);
  if (pd.FIndentHanging != 0) rule->AddSizePt(zocpTEXT_INDENT, -pd.FIndentHanging);
  if (pd.FSpaceBefore > 0) rule->AddSizePt(zocpMARGIN_TOP, pd.FSpaceBefore);
  if (pd.FSpaceAfter > 0) rule->AddSizePt(zocpMARGIN_BOTTOM, pd.FSpaceAfter);
  if (pd.FColor != 0xFFFFFFu) rule->AddHex(zocpBACKGROUND_COLOR, pd.GetVisibleColor());
  if (pd.FBorders && pd.FBorders->Assigned()) CollectBordersData(*rule, pd.FBorders.get());
  AttachRule(std::move(rule), u"p", u"px", papx);
}

void TQELWriteHTML::CollectCharRule(const TQELPAPX* APAPX, const TQELCHPX* ACHPX, TQELPropList* ATarget,
                                    const char16_t* ATag)
{
  TQELFontDataDoc& fd = *FFontData;
  fd.Clear();
  if (TQELCHP* master = FDoc->GetMasterCHP()) fd.Apply(master);
  if (APAPX && APAPX->GetStyle()) fd.Apply(APAPX->GetStyle());
  if (APAPX && APAPX->FCHPX) fd.Apply(APAPX->FCHPX.get());
  if (ACHPX) fd.Apply(ACHPX);
  auto rule = std::make_unique<TQELCSSSelector>();
  rule->AddSizePt(zocpFONT_SIZE, fd.FSize);
  rule->AddHex(zocpCOLOR, fd.GetVisibleColor());
  rule->AddString(zocpFONT_FAMILY, QELCSSQuoteString(fd.FName));
  if (fd.FBold) rule->AddValue(zocpFONT_WEIGHT, zocv700);
  if (fd.FItalic) rule->AddValue(zocpFONT_STYLE, zocvITALIC);
  if (fd.FStrikeOut) rule->AddValue(zocpTEXT_DECORATION, zocvLINE_THROUGH);
  // Hidden text stays in the page, hidden.
  if (fd.FHidden) rule->AddValue(zocpDISPLAY, zocvNONE);
  if (fd.FUnderline != zocuNone) rule->AddValue(zocpTEXT_DECORATION, zocvUNDERLINE);
  if (fd.FSubSuperscript == zocssSubscript) rule->AddValue(zocpVERTICAL_ALIGN, zocvSUB);
  else if (fd.FSubSuperscript == zocssSuperscript) rule->AddValue(zocpVERTICAL_ALIGN, zocvSUPER);
  AttachRule(std::move(rule), ATag, u"cx", ATarget);
}

void TQELWriteHTML::CollectTableRule(TQELTable* ATable)
{
  TQELTAPX* tapx = ATable->GetTAPX();
  if (!tapx) return;
  auto rule = std::make_unique<TQELCSSSelector>();
  if (tapx->GetCellMargLeft() > 0) rule->AddSizePt(zocpPADDING_LEFT, tapx->GetCellMargLeft());
  if (tapx->GetCellMargRight() > 0) rule->AddSizePt(zocpPADDING_RIGHT, tapx->GetCellMargRight());
  AttachRule(std::move(rule), u"td", u"tx", tapx);
}

void TQELWriteHTML::CollectPara(TQELLogPara* APara)
{
  TQELPAPX* papx = APara->GetPAPX();
  if (papx) CollectParaRule(APara);
  if (papx) {
    if (auto* num = dynamic_cast<TQELNumbering*>(papx->GetNumbering())) {
      CollectCharRule(num->FPAPX.get(), num->FCHPX.get(), num->FCHPX.get(), u"li");
      FHasNumb = true;
    }
  }
  for (int32_t r = 0; r < APara->Count(); ++r) {
    TQELCharRun* run = APara->GetItems(r);
    TQELCHPX* chpx = run->GetCHPX();
    if (!chpx) chpx = run->AddCHPX();
    CollectCharRule(papx, chpx, chpx, u"span");
  }
}

void TQELWriteHTML::CollectParas(TQELLogParas* AParas, int32_t ADepth)
{
  if (!AParas || ADepth > kHtmlMaxNesting) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* table = static_cast<TQELTable*>(item);
      FHasTable = true;
      for (int32_t r = 0; r < table->Count(); ++r) {
        TQELTableRow* row = table->GetRows(r);
        for (int32_t c = 0; c < row->Count(); ++c) CollectParas(row->GetCells(c)->GetParas(), ADepth + 1);
      }
      CollectTableRule(table);
      continue;
    }
    CollectPara(static_cast<TQELLogPara*>(item));
  }
}

void TQELWriteHTML::Collect()
{
  CollectParas(FDoc->GetLogParas(), 0);
  if (FOptions.Contains(aweoSaveHeader)) {
    if (TQELHeadersFooters* h = FDoc->GetHeaders()) {
      if (TQELLogDocEditor* ed = h->GetFirst() ? h->GetFirst() : h->GetDefault()) CollectParas(ed->GetLogParas(), 0);
    }
  }
  if (FOptions.Contains(aweoSaveFooter)) {
    if (TQELHeadersFooters* f = FDoc->GetFooters()) {
      if (TQELLogDocEditor* ed = f->GetDefault()) CollectParas(ed->GetLogParas(), 0);
    }
  }
  if (FOptions.Contains(aweoSaveFootnotes)) {
    for (TQELLogDocEditor* ed : {FDoc->GetFootnotes(), FDoc->GetEndnotes()}) {
      if (!ed || !ed->GetLogParas()) continue;
      CollectParas(ed->GetLogParas(), 0);
      if (ed->GetLogParas()->Count() > 0) FHasHR33 = true;
    }
  }
  if (FOptions.Contains(aweoSaveTextBoxes)) {
    if (TQELLogDocEditors* boxes = FDoc->GetTextBoxes()) {
      for (int32_t i = 0; i < boxes->Count(); ++i)
        if (TQELLogDocEditor* ed = boxes->GetItems(i)) CollectParas(ed->GetLogParas(), 0);
    }
  }
}

// ---- Default rules and the page -----------------------------------------------------------

void TQELWriteHTML::AddDefaultRules()
{
  TQELCSSSelectors* sels = FCSS.GetSelectors();
  TQELCHP* master = FDoc->GetMasterCHP();
  auto def = std::make_unique<TQELCSSSelector>(u".DefaultFont");
  def->AddString(zocpFONT_FAMILY, QELCSSQuoteString(master ? master->FFontName : std::u16string()));
  def->AddSizePt(zocpFONT_SIZE, master ? master->FSize : 10.0);
  def->AddValue(zocpFONT_STYLE, zocvINITIAL);
  // An automatic colour (none) is black.
  const uint32_t color = master ? master->FColor : 0;
  def->AddHex(zocpCOLOR, color == 0xFF000000u ? 0 : color);
  def->AddValue(zocpFONT_WEIGHT, zocv400);
  def->AddValue(zocpTEXT_DECORATION, zocvNORMAL);
  sels->Add(std::move(def));

  auto p = std::make_unique<TQELCSSSelector>(u"p");
  p->AddSizePt(zocpMARGIN_TOP, 0);
  p->AddSizePt(zocpMARGIN_BOTTOM, 0);
  sels->Add(std::move(p));

  if (FHasTable) {
    auto t = std::make_unique<TQELCSSSelector>(u"table, th, td");
    t->AddValue(zocpBORDER_WIDTH, zocvTHIN);
    t->AddValue(zocpBORDER_STYLE, zocvSOLID);
    t->AddHex(zocpBORDER_COLOR, 0);
    t->AddValue(zocpBORDER_COLLAPSE, zocvCOLLAPSE);
    t->AddSizePt(zocpBORDER_SPACING, 0);
    sels->Add(std::move(t));
    auto tp = std::make_unique<TQELCSSSelector>(u"td p");
    tp->AddSizePt(zocpMARGIN_BOTTOM, 0);
    tp->AddSizePt(zocpMARGIN_TOP, 0);
    tp->AddValue(zocpLINE_HEIGHT, zocvNORMAL);
    sels->Add(std::move(tp));
  }
  if (FHasNumb) {
    auto l = std::make_unique<TQELCSSSelector>(u"ol, ul");
    l->AddValue(zocpDISPLAY, zocvBLOCK);
    l->AddInteger(zocpMARGIN_LEFT, 0);
    l->AddInteger(zocpMARGIN_RIGHT, 0);
    sels->Add(std::move(l));
  }
  if (FHasHR33) {
    auto hr = std::make_unique<TQELCSSSelector>(u".HR33");
    hr->AddSizePercent(zocpWIDTH, 0.33);
    hr->AddInteger(zocpMARGIN_LEFT, 0);
    hr->AddValue(zocpTEXT_ALIGN, zocvLEFT);
    sels->Add(std::move(hr));
  }
}

void TQELWriteHTML::DoMainDocument()
{
  if (TQELBookmarks* bms = FDoc->GetBookmarks()) bms->Reindex();
  WTagCR("!DOCTYPE html");
  WTagCR("html");
  WTagCR("head");
  WAttr("name", u"Generator");
  WAttr("content", u"Verso 2.00.49");
  WTagCR("meta");
  if (!FTitle.empty()) {
    WTag("title");
    WStrEncoded(FTitle);
    WEndTag("title");
  }
  WTagCR("style");
  WStr(FCSS.GetSelectors()->AsText());
  WEndTagCR("style");
  WEndTagCR("head");

  WAttr("class", u"DefaultFont");
  TQELCSSSelector body;
  if (FOptions.Contains(aweoUsePageWidth)) {
    if (TQELSEP* sep = FDoc->GetSEP()) {
      body.AddSizePt(zocpWIDTH, sep->GetPageWidth() - sep->GetMargLeft() - sep->GetMargRight());
      if (FOptions.Contains(aweoUsePageMargins)) {
        body.AddSizePt(zocpMARGIN_LEFT, sep->GetMargLeft());
        body.AddSizePt(zocpMARGIN_RIGHT, sep->GetMargRight());
      }
    }
  }
  body.AddValue(zocpPOSITION, zocvRELATIVE);
  WAttrStyle(body);
  WTagCR("body");

  if (FOptions.Contains(aweoSaveHeader)) {
    if (TQELHeadersFooters* h = FDoc->GetHeaders()) {
      if (TQELLogDocEditor* ed = h->GetFirst() ? h->GetFirst() : h->GetDefault())
        DoParas(ed->GetLogParas(), false, nullptr, 0);
    }
  }
  DoParas(FDoc->GetLogParas(), false, nullptr, 0);
  if (FOptions.Contains(aweoSaveFootnotes)) {
    for (TQELLogDocEditor* ed : {FDoc->GetFootnotes(), FDoc->GetEndnotes()}) {
      if (!ed || !ed->GetLogParas() || ed->GetLogParas()->Count() == 0) continue;
      WAttr("class", u"HR33");
      WTag("hr");
      DoParas(ed->GetLogParas(), false, nullptr, 0);
    }
  }
  if (FOptions.Contains(aweoSaveFooter)) {
    if (TQELHeadersFooters* f = FDoc->GetFooters()) {
      if (TQELLogDocEditor* ed = f->GetDefault()) DoParas(ed->GetLogParas(), false, nullptr, 0);
    }
  }
  WEndTagCR("body");
  WEndTagCR("html");
}
