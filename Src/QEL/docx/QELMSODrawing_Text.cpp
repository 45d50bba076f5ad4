// The text wrappers: fonts, runs, paragraphs and text bodies.
#include "QEL/docx/QELMSODrawing.h"

#include <algorithm>
#include <cmath>

using xpgQELDrawingCommon::TCT_TextCharacterProperties;
using xpgQELDrawingCommon::TCT_TextParagraph;
using xpgQELDrawingCommon::TEG_TextRun;
using xpgQELDrawingCommon::TST_TextUnderlineType;

namespace QELMSODrawing {

namespace {

// The schema's "not set" markers.
constexpr int32_t TextNotSetInt = 0x7FFFFFF0;
// A third state beside 0 and 1, so an explicit "off" can be told from "never set".
constexpr uint8_t TextNotSetBool = 2;
constexpr auto TextNotSetUnderline = static_cast<TST_TextUnderlineType>(-1);

// DrawingML font sizes are hundredths of a point, 100 .. 400000.
constexpr double TextMinSize = 1;
constexpr double TextMaxSize = 4000;

// Returns the character properties of whichever kind of run ARun holds. Without ACreate this is a
// plain lookup that may give null; with it, null means the run is neither text, break nor field.
TCT_TextCharacterProperties* TextRunProps(TEG_TextRun* ARun, bool ACreate)
{
  if (auto* r = ARun->GetA_R()) return ACreate ? r->Create_RPr() : r->GetA_RPr();
  if (auto* br = ARun->GetA_Br()) return ACreate ? br->Create_RPr() : br->GetA_RPr();
  if (auto* fld = ARun->GetA_Fld()) {
    // Properties a field already has are returned first, so asking for creation does not replace
    // them.
    if (fld->GetA_RPr() || !ACreate) return fld->GetA_RPr();
    return fld->Create_A_RPr();
  }
  return nullptr;
}

}  // namespace

// ---- TXLSDrwTextFont ---------------------------------------------------------

TXLSDrwTextFont::TXLSDrwTextFont(TCT_TextCharacterProperties* AProps) : FProps(AProps)
{
  // Given no properties, the font keeps a private set, so the accessors can use FProps unchecked.
  // Otherwise FProps is borrowed and has to outlive this object.
  if (!FProps) {
    FOwnedProps = std::make_unique<TCT_TextCharacterProperties>(nullptr);
    FProps = FOwnedProps.get();
  }
}

TXLSDrwTextFont::~TXLSDrwTextFont() = default;

std::u16string TXLSDrwTextFont::GetName() const
{
  const auto* latin = FProps->GetA_Latin();
  return latin ? latin->GetTypeface() : std::u16string();
}

void TXLSDrwTextFont::SetName(const std::u16string& AValue) { FProps->Create_Latin()->SetTypeface(AValue); }

// Returns points, with 0 standing for "not set": a stored 1050 reads as 10.5.
double TXLSDrwTextFont::GetSize() const
{
  const int32_t sz = FProps->GetSz();
  return sz == TextNotSetInt ? 0.0 : sz / 100.0;
}

void TXLSDrwTextFont::SetSize(double AValue)
{
  // NaN compares false with both bounds, so clamp would let it through to lround, which has no
  // defined result for it.
  if (std::isnan(AValue)) AValue = TextMinSize;
  AValue = std::clamp(AValue, TextMinSize, TextMaxSize);
  // Rounding matters because 4.35 * 100 comes out just below 435 in binary and a plain cast would
  // store 434.
  FProps->SetSz(int32_t(std::lround(AValue * 100)));
}

// The unset marker reads as false here, but SetBold(false) stores a real 0, after which Assigned
// returns true. Italic works the same way.
bool TXLSDrwTextFont::GetBold() const { return FProps->GetB() == 1; }
void TXLSDrwTextFont::SetBold(bool AValue) { FProps->SetB(AValue ? 1 : 0); }
bool TXLSDrwTextFont::GetItalic() const { return FProps->GetI() == 1; }
void TXLSDrwTextFont::SetItalic(bool AValue) { FProps->SetI(AValue ? 1 : 0); }
TST_TextUnderlineType TXLSDrwTextFont::GetUnderline() const { return FProps->GetU(); }
void TXLSDrwTextFont::SetUnderline(TST_TextUnderlineType AValue) { FProps->SetU(AValue); }

// A solid fill with a colour choice wins; FColor, the value last given to SetColor on this object,
// is the fallback.
uint32_t TXLSDrwTextFont::GetColor() const
{
  const auto* fill = FProps->GetA_EG_FillProperties();
  const auto* solid = fill ? fill->GetA_SolidFill() : nullptr;
  if (solid && solid->GetA_EG_ColorChoice()) return TXLSDrwColor(solid->GetA_EG_ColorChoice()).GetAsRGB();
  return FColor;
}

void TXLSDrwTextFont::SetColor(uint32_t AValue)
{
  // Drops the top byte, so 0xFF112233 is kept as 0x112233.
  FColor = AValue & 0xFFFFFF;
  if (!FProps->FA_EG_FillProperties)
    FProps->FA_EG_FillProperties = std::make_unique<xpgQELDrawingCommon::TEG_FillProperties>(FProps->FOwner);
  auto* solid = FProps->FA_EG_FillProperties->Create_SolidFill();
  if (!solid->FA_EG_ColorChoice)
    solid->FA_EG_ColorChoice = std::make_unique<xpgQELDrawingCommon::TEG_ColorChoice>(FProps->FOwner);
  solid->FA_EG_ColorChoice->Create_SrgbClr()->SetVal(int32_t(FColor));
}

// True once at least one of name, size, bold, italic, underline or solid fill is set. FColor is
// not looked at. TXLSDrwTextParas::LastFont uses this to decide whether the default font is worth
// copying.
bool TXLSDrwTextFont::Assigned() const
{
  const auto* fill = FProps->GetA_EG_FillProperties();
  return !GetName().empty() || FProps->GetSz() != TextNotSetInt || FProps->GetB() != TextNotSetBool ||
         FProps->GetI() != TextNotSetBool || FProps->GetU() != TextNotSetUnderline ||
         (fill && fill->GetA_SolidFill());
}

void TXLSDrwTextFont::AssignFont(const TXLSDrwTextFont* AFont)
{
  if (!AFont || AFont == this) return;
  FProps->AssignFont(AFont->FProps);
  const auto* fill = AFont->FProps->GetA_EG_FillProperties();
  // The colour is carried over as its resolved RGB value, so it arrives as an srgbClr whatever
  // kind of colour choice the source had.
  if (fill && fill->GetA_SolidFill()) SetColor(AFont->GetColor());
}

// ---- TXLSDrwTextRun ----------------------------------------------------------

TXLSDrwTextRun::TXLSDrwTextRun(TEG_TextRun* ARun) : FRun(ARun)
{
  if (!FRun) throw EXLSDrwError(u"Text run is missing");
  Wrap();
}

// Binds FFont to the properties the run has now. It has to run again after a change of run kind,
// since the properties may then be another object.
void TXLSDrwTextRun::Wrap()
{
  // Regular runs and breaks always get properties; a field keeps what it has.
  TCT_TextCharacterProperties* props = TextRunProps(FRun, FRun->GetA_R() || FRun->GetA_Br());
  // Keeping the font object when nothing changed leaves pointers from an earlier GetFont valid.
  if (FFont && FFont->GetProps() == props) return;
  FFont = props ? std::make_unique<TXLSDrwTextFont>(props) : nullptr;
}

std::u16string TXLSDrwTextRun::GetText() const
{
  if (FRun->GetA_Br()) return u"\r";
  if (const auto* r = FRun->GetA_R()) return r->GetA_T();
  if (const auto* fld = FRun->GetA_Fld()) return fld->GetA_T();
  return {};
}

// The first character decides the kind: "\r" makes a break, while "abc" or an empty string makes a
// regular run. A field is converted too and stops being a field.
void TXLSDrwTextRun::SetText(const std::u16string& AValue)
{
  if (!AValue.empty() && AValue.front() == u'\r') {
    FRun->ConvertToBreak();
  } else {
    FRun->ConvertToRun();
    FRun->GetA_R()->SetA_T(AValue);
  }
  Wrap();
}

// Has work to do mainly for a field without properties, which Wrap leaves with a null font.
TXLSDrwTextFont* TXLSDrwTextRun::AddFont()
{
  if (!FFont) {
    if (TCT_TextCharacterProperties* props = TextRunProps(FRun, true))
      FFont = std::make_unique<TXLSDrwTextFont>(props);
  }
  return FFont.get();
}

// ---- TXLSDrwTextRuns ---------------------------------------------------------

TXLSDrwTextRuns::TXLSDrwTextRuns(TXLSDrwTextPara* AParent, xpgQELDrawingCommon::TEG_TextRunXpgList* ARuns)
    : FParent(AParent), FRuns(ARuns)
{
  if (!FRuns) throw EXLSDrwError(u"Text run list is missing");
  // FItems mirrors FRuns index by index, so each add or delete has to change both lists.
  for (int32_t i = 0; i < FRuns->Count(); ++i) FItems.push_back(std::make_unique<TXLSDrwTextRun>(FRuns->GetItems(i)));
}

TXLSDrwTextRun* TXLSDrwTextRuns::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) throw EXLSDrwError(u"Text run index out of range");
  return FItems[size_t(AIndex)].get();
}

// Searches from the end and passes over runs without a font, such as a field with no properties.
TXLSDrwTextFont* TXLSDrwTextRuns::LastFont() const
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (TXLSDrwTextFont* font = (*it)->GetFont()) return font;
  return nullptr;
}

TXLSDrwTextRun* TXLSDrwTextRuns::AddText(const std::u16string& AText)
{
  // The font to copy is looked up before the new run (with its own empty
  // font) is there.
  const TXLSDrwTextFont* last = FParent ? FParent->LastFont() : LastFont();
  TEG_TextRun* run = FRuns->Add();
  run->Create_R()->SetA_T(AText);
  FItems.push_back(std::make_unique<TXLSDrwTextRun>(run));
  TXLSDrwTextRun* result = FItems.back().get();
  // GetFont is not null here, because Wrap creates properties for a regular run.
  if (last) result->GetFont()->AssignFont(last);
  return result;
}

// ARun only supplies the font; the break is appended at the end, not placed after ARun. A null
// ARun or a field gives no font to copy.
TXLSDrwTextRun* TXLSDrwTextRuns::AddLineBreak(const TXLSDrwTextRun* ARun)
{
  const TXLSDrwTextFont* source =
      ARun && (ARun->GetRun()->GetA_R() || ARun->GetRun()->GetA_Br()) ? ARun->GetFont() : nullptr;
  TEG_TextRun* run = FRuns->Add();
  run->Create_Br();
  FItems.push_back(std::make_unique<TXLSDrwTextRun>(run));
  TXLSDrwTextRun* result = FItems.back().get();
  if (source) result->GetFont()->AssignFont(source);
  return result;
}

void TXLSDrwTextRuns::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) throw EXLSDrwError(u"Text run index out of range");
  // The wrapper goes first because it holds a raw pointer to the schema run deleted next. Clear
  // keeps the same order.
  FItems.erase(FItems.begin() + AIndex);
  FRuns->Delete(AIndex);
}

void TXLSDrwTextRuns::Clear()
{
  FItems.clear();
  FRuns->Clear();
}

// ---- TXLSDrwTextPara ---------------------------------------------------------

TXLSDrwTextPara::TXLSDrwTextPara(TXLSDrwTextParas* AParent, TCT_TextParagraph* APara) : FParent(AParent), FPara(APara)
{
  if (!FPara) throw EXLSDrwError(u"Text paragraph is missing");
  // Passing this as parent lets AddText look for a font beyond its own paragraph.
  FRuns = std::make_unique<TXLSDrwTextRuns>(this, FPara->GetTextRuns());
}

std::u16string TXLSDrwTextPara::GetPlainText() const
{
  std::u16string result;
  for (int32_t i = 0; i < FRuns->Count(); ++i) result += FRuns->GetItems(i)->GetText();
  return result;
}

void TXLSDrwTextPara::SetPlainText(const std::u16string& AValue)
{
  Clear();
  FRuns->AddText(AValue);
}

TXLSDrwTextAlign TXLSDrwTextPara::GetAlign() const
{
  const auto* ppr = FPara->GetA_PPr();
  if (!ppr) return xdtaLeft;
  const int algn = ppr->GetAlgn();
  // A negative value means no alignment was given.
  if (algn < 0) return xdtaLeft;
  return TXLSDrwTextAlign(std::min(algn, int(xdtaDistributed)));  // Thai distributed reads as distributed
}

void TXLSDrwTextPara::SetAlign(TXLSDrwTextAlign AValue)
{
  if (AValue > xdtaDistributed) AValue = xdtaLeft;
  FPara->Create_PPr()->SetAlgn(xpgQELDrawingCommon::TST_TextAlignType(AValue));
}

// With a parent the search covers the whole body; a paragraph on its own sees just its runs.
TXLSDrwTextFont* TXLSDrwTextPara::LastFont() const { return FParent ? FParent->LastFont() : FRuns->LastFont(); }

// ---- TXLSDrwTextParas --------------------------------------------------------

TXLSDrwTextParas::TXLSDrwTextParas(TXLSDrwTextBody* AParent, xpgQELDrawingCommon::TCT_TextParagraphXpgList* AParas)
    : FParent(AParent), FParas(AParas)
{
  if (!FParas) throw EXLSDrwError(u"Text paragraph list is missing");
  for (int32_t i = 0; i < FParas->Count(); ++i)
    FItems.push_back(std::make_unique<TXLSDrwTextPara>(this, FParas->GetItems(i)));
}

TXLSDrwTextPara* TXLSDrwTextParas::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) throw EXLSDrwError(u"Text paragraph index out of range");
  return FItems[size_t(AIndex)].get();
}

TXLSDrwTextPara* TXLSDrwTextParas::Add()
{
  FItems.push_back(std::make_unique<TXLSDrwTextPara>(this, FParas->Add()));
  return FItems.back().get();
}

// Walks the paragraphs backwards, so with runs in paragraph 0 only, a new paragraph 2 still picks
// up the last font of paragraph 0. The body's default font is the last resort, and null means
// there is nothing to copy.
TXLSDrwTextFont* TXLSDrwTextParas::LastFont() const
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (TXLSDrwTextFont* font = (*it)->GetRuns()->LastFont()) return font;
  TXLSDrwTextFont* def = FParent ? FParent->GetDefaultFont() : nullptr;
  return def && def->Assigned() ? def : nullptr;
}

void TXLSDrwTextParas::Clear()
{
  FItems.clear();
  FParas->Clear();
}

// ---- TXLSDrwTextBody ---------------------------------------------------------

TXLSDrwTextBody::TXLSDrwTextBody(xpgQELDrawingCommon::TCT_TextBody* ABody) : FBody(ABody)
{
  if (!FBody) throw EXLSDrwError(u"Text body is missing");
  // Null properties make this a standalone font that is not part of FBody; it serves as a source
  // for LastFont.
  FDefaultFont = std::make_unique<TXLSDrwTextFont>(nullptr);
  FParas = std::make_unique<TXLSDrwTextParas>(this, FBody->Create_A_PXpgList());
}

// Paragraphs are joined with "\r" and none is added at the end: "ab" and "c" give "ab\rc". A line
// break inside a paragraph reads as "\r" too, so the two look alike in the result.
std::u16string TXLSDrwTextBody::GetPlainText() const
{
  std::u16string result;
  for (int32_t i = 0; i < FParas->Count(); ++i) {
    if (i > 0) result += u'\r';
    result += FParas->GetItems(i)->GetPlainText();
  }
  return result;
}

void TXLSDrwTextBody::SetPlainText(const std::u16string& AValue)
{
  // With the paragraphs gone, the font search for the new text can find nothing but the default
  // font.
  FParas->Clear();
  FParas->Add()->AddText(AValue);
}

}  // namespace QELMSODrawing
