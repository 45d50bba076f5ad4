// Pages with their text state, the catalog, the document information and
// PDF dates.
#include "PDF/QELPdfEngine.h"

#include <cmath>
#include <cstdio>

#include "Platform/DateTime.h"
#include "Platform/Strings.h"

namespace {

// The position of a name in this table and the next is the value of the matching enum: the setters
// index with the enum and the getters cast the found index back. Reordering or inserting entries
// has to go hand in hand with the enum.
const char* const kPageLayoutNames[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
const char* const kPageModeNames[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
// Entry i belongs to bit i of TPdfViewerPreferences, and the catalog's loops run over exactly
// these six entries.
const char* const kViewerPreferenceNames[] = {"HideToolbar", "HideMenubar", "HideWindowUI",
                                              "FitWindow",   "CenterWindow", "PrintScaling"};

// The index of a name value among ANames, AFallback when absent or unknown.
template <size_t N>
int NameIndex(TPdfName* AName, const char* const (&ANames)[N], int AFallback)
{
  // An absent entry and an unknown name give the same result, so a getter built on this can't tell
  // a missing setting from an unrecognised one.
  if (!AName) return AFallback;
  for (size_t i = 0; i < N; ++i)
    if (AName->GetValue() == ANames[i]) return int(i);
  return AFallback;
}

// Replaces an existing name value in place, else adds the entry.
void SetNameEntry(TPdfDictionary* D, const std::string& AKey, const std::string& AName)
{
  if (TPdfName* n = D->PdfNameByName(AKey))
    n->SetValue(AName);
  else
    D->AddItem(AKey, AName);
}

// Reads ACount decimal digits starting at APos. The caller must have checked that APos + ACount
// lies inside AText, because the characters are indexed unchecked.
int DigitsAt(std::string_view AText, size_t APos, size_t ACount)
{
  int v = 0;
  for (size_t i = APos; i < APos + ACount; ++i) {
    const char c = AText[i];
    // Signs and blanks are refused too, so a field can't come out negative or shorter than its
    // fixed width.
    if (c < '0' || c > '9') throw EConvertError(u"Invalid PDF date \"" + U16(AText) + u"\"");
    // For "2024" v goes 2, 20, 202, 2024.
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// ---- Dates ----------------------------------------------------------------

std::string _DateTimeToPdfDate(TDateTime ADate)
{
  // The result has fixed-width, zero-padded fields, at the offsets where _PdfDateToDateTime reads
  // them: 5 March 2024, 14:07:09 becomes "D:20240305140709Z". Milliseconds are decoded but not
  // written, so a round trip loses them.
  int y, mo, d, h, mi, s, ms;
  DecodeDate(ADate, y, mo, d);
  DecodeTime(ADate, h, mi, s, ms);
  char buf[40];
  const int n = std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02dZ", y, mo, d, h, mi, s);
  // snprintf returns a negative number on failure; the result is then an empty string instead of a
  // huge length.
  return std::string(buf, n > 0 ? size_t(n) : 0);
}

TDateTime _PdfDateToDateTime(std::string_view AText)
{
  // Sixteen characters reach up to the last digit of the seconds, so after this check the DigitsAt
  // calls below stay within the text.
  if (AText.size() < 16) throw EConvertError(u"Invalid PDF date \"" + U16(AText) + u"\"");
  const int y = DigitsAt(AText, 2, 4), mo = DigitsAt(AText, 6, 2), d = DigitsAt(AText, 8, 2);
  const int h = DigitsAt(AText, 10, 2), mi = DigitsAt(AText, 12, 2), s = DigitsAt(AText, 14, 2);
  TDateTime date, time;
  // The time limits are tested here, while month and day, with the length of the month, are left
  // to TryEncodeDate. Each failure ends in the same EConvertError, which InfoDate relies on.
  if (h >= 24 || mi >= 60 || s >= 60 || !TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time))
    throw EConvertError(u"Invalid PDF date \"" + U16(AText) + u"\"");
  // In a TDateTime before day zero the fraction still counts forward through the day although the
  // whole part is negative. Day -1 at 06:00 is therefore -1 - 0.25 = -1.25; adding would give
  // -0.75, which is another moment.
  return date >= 0 ? date + time : date - time;
}

// ---- TPdfPage -------------------------------------------------------------

TPdfPage::TPdfPage(TPdfDocument* ADoc) : TPdfDictionary(ADoc ? ADoc->GetXref() : nullptr), FDoc(ADoc)
{
  // Without a document the page has no MediaBox: the size getters then return 0 and the size
  // setters do nothing.
  if (!ADoc) return;
  // FMediaBox points to the same array that becomes the dictionary entry, so a later size change
  // through the field shows up in the page itself. The order is left, bottom, right, top; with the
  // origin at 0,0 items 2 and 3 are the width and height.
  FMediaBox = new TPdfArray(ADoc->GetXref(), std::vector<int32_t>{0, 0, int32_t(ADoc->GetDefaultPageWidth()),
                                                                    int32_t(ADoc->GetDefaultPageHeight())});
  AddItem("MediaBox", FMediaBox);
  SetSaveAtTheEnd(true);
}

void TPdfPage::SetPageWidth(int32_t AValue)
{
  // The cast gives null when the item isn't a TPdfNumber, and the value is then left as it is.
  if (auto* n = FMediaBox ? dynamic_cast<TPdfNumber*>(FMediaBox->Items(2)) : nullptr) n->SetValue(AValue);
}

void TPdfPage::SetPageHeight(int32_t AValue)
{
  if (auto* n = FMediaBox ? dynamic_cast<TPdfNumber*>(FMediaBox->Items(3)) : nullptr) n->SetValue(AValue);
}

int32_t TPdfPage::GetPageWidth()
{
  auto* n = FMediaBox ? dynamic_cast<TPdfNumber*>(FMediaBox->Items(2)) : nullptr;
  return n ? n->GetValue() : 0;
}

int32_t TPdfPage::GetPageHeight()
{
  auto* n = FMediaBox ? dynamic_cast<TPdfNumber*>(FMediaBox->Items(3)) : nullptr;
  return n ? n->GetValue() : 0;
}

bool TPdfPage::GetPageLandscape()
{
  // A square page counts as portrait.
  return GetPageWidth() > GetPageHeight();
}

void TPdfPage::SetPageLandscape(bool AValue)
{
  // Orientation is derived from the size and not stored, so changing it means swapping the sides:
  // 595 x 842 becomes 842 x 595.
  if (AValue == GetPageLandscape()) return;
  // Both sides are read before either is written; otherwise the second setter would get the
  // already changed width.
  const int32_t w = GetPageWidth(), h = GetPageHeight();
  SetPageWidth(h);
  SetPageHeight(w);
}

void TPdfPage::SetWordSpace(float AValue)
{
  // The negated comparison also rejects NaN, for which every ordered comparison is false. The
  // range checks of the next three setters work the same way, and a rejected value leaves the
  // field unchanged.
  if (!(AValue >= 0)) throw EPdfInvalidValue(u"SetWordSpace");
  FWordSpace = AValue;
}

void TPdfPage::SetCharSpace(float AValue)
{
  if (!(AValue >= -30 && AValue <= 300)) throw EPdfInvalidValue(u"SetCharSpace");
  FCharSpace = AValue;
}

void TPdfPage::SetFontSize(float AValue)
{
  if (!(AValue >= 0 && AValue <= 2000)) throw EPdfInvalidValue(u"SetFontSize");
  FFontSize = AValue;
}

void TPdfPage::SetLeading(float AValue)
{
  if (!(AValue >= 0 && AValue <= 300)) throw EPdfInvalidValue(u"SetLeading");
  FLeading = AValue;
}

void TPdfPage::SetHorizontalScaling(float AValue)
{
  // Out-of-range values are clamped here instead of raising an exception: 5 becomes 10, 400
  // becomes 300, and NaN becomes 10.
  if (std::isnan(AValue) || AValue < 10)
    AValue = 10;
  else if (AValue > 300)
    AValue = 300;
  FHorizontalScaling = AValue;
}

TPdfDictionary* TPdfPage::GetResources(std::string_view AKey)
{
  // Null can mean either that the page has no Resources or that Resources has no dictionary under
  // AKey.
  TPdfDictionary* r = PdfDictionaryByName("Resources");
  return r ? r->PdfDictionaryByName(AKey) : nullptr;
}

float TPdfPage::TextWidth(std::string_view AText)
{
  if (!FFont || AText.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    // Glyph widths are in thousandths of the font size: a width of 500 at size 12 gives 6. The
    // font is handed a position counted from one, hence i + 1.
    double w = FFont->GetAnsiCharWidth(AText, i + 1) * double(FFontSize) / 1000;
    if (FHorizontalScaling != 0 && FHorizontalScaling != 100) w = w * FHorizontalScaling / 100;
    // Character spacing is added only after characters that have a width.
    if (w > 0) sum += w + FCharSpace;
    // Word spacing applies to the space character, except when it ends the text.
    if (AText[i] == ' ' && i + 1 < AText.size() && FWordSpace > 0) sum += FWordSpace;
  }
  // Takes off the spacing after the last character, as it separates nothing. Two characters of
  // width 6 with spacing 1 give 6 + 1 + 6 + 1 - 1 = 13.
  return float(sum - FCharSpace);
}

// Finds where AText outgrows AWidth, adding up widths as TextWidth does. The result is the
// one-based position of the first character that goes past the limit, or the length plus one when
// everything fits.
int32_t TPdfPage::MeasureText(std::string_view AText, float AWidth)
{
  if (!FFont) return 0;
  double sum = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    double w = FFont->GetAnsiCharWidth(AText, i + 1) * double(FFontSize) / 1000;
    if (FHorizontalScaling != 0 && FHorizontalScaling != 100) w = w * FHorizontalScaling / 100;
    if (w > 0) sum += w + FCharSpace;
    if (AText[i] == ' ' && i + 1 < AText.size() && FWordSpace > 0) sum += FWordSpace;
    // With characters of width 6, no spacing and AWidth 13, the sums are 6, 12 and 18, so the
    // third character overflows and the result is 3. When even the first one doesn't fit the
    // result is 0, not 1.
    if (sum > AWidth) return i == 0 ? 0 : int32_t(i) + 1;
  }
  return int32_t(AText.size()) + 1;
}

// ---- TPdfInfo -------------------------------------------------------------

namespace {

TDateTime InfoDate(TPdfDictionary* D, const char* AKey)
{
  // A missing dictionary, a missing entry and a malformed date all yield 0, so reading a damaged
  // document's dates doesn't raise EConvertError.
  if (!D) return 0;
  try {
    TPdfText* t = D->PdfTextByName(AKey);
    return t ? _PdfDateToDateTime(t->GetValue()) : 0;
  } catch (const EConvertError&) {
    return 0;
  }
}

}  // namespace

std::u16string TPdfInfo::GetAuthor() { return FData ? FData->PdfTextStringValueByName("Author") : u""; }
// The getters of this class tolerate a null FData, but the setters dereference it, so the
// dictionary must exist before a value is set.
void TPdfInfo::SetAuthor(std::u16string_view AValue) { FData->AddItemTextString("Author", AValue); }
TDateTime TPdfInfo::GetCreationDate() { return InfoDate(FData, "CreationDate"); }
void TPdfInfo::SetCreationDate(TDateTime AValue) { FData->AddItemText("CreationDate", _DateTimeToPdfDate(AValue)); }
TDateTime TPdfInfo::GetModDate() { return InfoDate(FData, "ModDate"); }
void TPdfInfo::SetModDate(TDateTime AValue) { FData->AddItemText("ModDate", _DateTimeToPdfDate(AValue)); }
std::u16string TPdfInfo::GetCreator() { return FData ? FData->PdfTextStringValueByName("Creator") : u""; }
void TPdfInfo::SetCreator(std::u16string_view AValue) { FData->AddItemTextString("Creator", AValue); }
std::u16string TPdfInfo::GetTitle() { return FData ? FData->PdfTextStringValueByName("Title") : u""; }
void TPdfInfo::SetTitle(std::u16string_view AValue) { FData->AddItemTextString("Title", AValue); }
std::u16string TPdfInfo::GetSubject() { return FData ? FData->PdfTextStringValueByName("Subject") : u""; }
void TPdfInfo::SetSubject(std::u16string_view AValue) { FData->AddItemTextString("Subject", AValue); }
std::u16string TPdfInfo::GetKeywords() { return FData ? FData->PdfTextStringValueByName("Keywords") : u""; }
void TPdfInfo::SetKeywords(std::u16string_view AValue) { FData->AddItemTextString("Keywords", AValue); }

// ---- TPdfCatalog ------------------------------------------------------------

void TPdfCatalog::SaveOpenAction()
{
  if (!FData) return;
  // The dictionary receives a newly obtained value that the smart pointer has released. Without an
  // action the entry is removed, so that an earlier one doesn't remain.
  if (FOpenAction)
    FData->AddItem("OpenAction", FOpenAction->GetValue().release());
  else
    FData->RemoveItem("OpenAction");
}

TPdfPageLayout TPdfCatalog::GetPageLayout()
{
  return TPdfPageLayout(NameIndex(FData->PdfNameByName("PageLayout"), kPageLayoutNames, 0));
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout AValue)
{
  SetNameEntry(FData, "PageLayout", kPageLayoutNames[AValue]);
}

TPdfPageMode TPdfCatalog::GetPageMode()
{
  return TPdfPageMode(NameIndex(FData->PdfNameByName("PageMode"), kPageModeNames, 0));
}

void TPdfCatalog::SetPageMode(TPdfPageMode AValue)
{
  SetNameEntry(FData, "PageMode", kPageModeNames[AValue]);
}

TPdfPageMode TPdfCatalog::GetNonFullScreenPageMode()
{
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  // With no dictionary, no entry or an unknown name the result is the first mode.
  return vp ? TPdfPageMode(NameIndex(vp->PdfNameByName("NonFullScreenPageMode"), kPageModeNames, 0)) : pmUseNone;
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode AValue)
{
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (!vp) {
    vp = new TPdfDictionary(FData->GetObjectMgr());
    FData->AddItem("ViewerPreferences", vp);
  }
  // Only outlines and thumbnails are stored. Other modes, including full screen, delete the entry,
  // and the getter then falls back to the first mode.
  if (AValue == pmUseOutlines || AValue == pmUseThumbs)
    SetNameEntry(vp, "NonFullScreenPageMode", kPageModeNames[AValue]);
  else
    vp->RemoveItem("NonFullScreenPageMode");
}

TPdfViewerPreferences TPdfCatalog::GetViewerPreference()
{
  TPdfViewerPreferences r = 0;
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (!vp) return r;
  for (int i = 0; i < 6; ++i)
    if (vp->ValueByName(kViewerPreferenceNames[i])) r |= TPdfViewerPreferences(1u << i);
  return r;
}

void TPdfCatalog::SetViewerPreference(TPdfViewerPreferences AValue)
{
  TPdfDictionary* vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (!vp) {
    // Nothing to switch on and nothing to remove, so no empty dictionary is created.
    if (AValue == 0) return;
    vp = new TPdfDictionary(FData->GetObjectMgr());
    FData->AddItem("ViewerPreferences", vp);
  }
  // Every preference is either written or removed, so AValue replaces the whole earlier set. The
  // value 9, for example, leaves just HideToolbar (bit 0) and FitWindow (bit 3).
  for (int i = 0; i < 6; ++i) {
    const bool on = (AValue >> i) & 1;
    if (!on)
      vp->RemoveItem(kViewerPreferenceNames[i]);
    else if (i == vpEnforcePrintScaling)
      vp->AddItem(kViewerPreferenceNames[i], "None");
    else
      vp->AddItem(kViewerPreferenceNames[i], new TPdfBoolean(true));
  }
  // Enforce refers to PrintScaling and so is added and removed together with it.
  if ((AValue >> vpEnforcePrintScaling) & 1) {
    vp->AddItem("Enforce", TPdfArray::CreateNames(FData->GetObjectMgr(), {"PrintScaling"}).release());
    if (FOwner) FOwner->RaiseFileFormat(pdf16);
  } else {
    vp->RemoveItem("Enforce");
  }
}

TPdfDictionary* TPdfCatalog::GetPages()
{
  TPdfDictionary* p = FData ? FData->PdfDictionaryByName("Pages") : nullptr;
  // Callers get a valid dictionary or an exception, never null.
  if (!p) throw EPdfInvalidOperation(u"GetPages");
  return p;
}

void TPdfCatalog::SetPages(TPdfDictionary* AValue)
{
  // A dictionary of another type is ignored silently. The null tests come first because getTypeOf
  // is called on AValue.
  if (AValue && FData && AValue->getTypeOf() == "Pages") FData->AddItem("Pages", AValue);
}
