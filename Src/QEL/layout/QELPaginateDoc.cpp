#include "QEL/layout/QELPaginateDoc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// Whether a paragraph of AParas, or of the cells of its tables, has no
// laid-out lines.
bool AnyParaWithoutRows(const TQELLogParas* AParas, int32_t ADepth = 0)
{
  if (!AParas || ADepth > 64) return false;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      if (static_cast<TQELLogPara*>(item)->GetRows()->Count() == 0) return true;
    } else if (const auto* table = dynamic_cast<const TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
          if (AnyParaWithoutRows(table->GetRows(r)->GetCells(c)->GetParas(), ADepth + 1)) return true;
    }
  }
  return false;
}

// The value text of a parameter of a field, letter case kept; AName is
// compared ignoring case.
bool FindParamRaw(const TQELSimpleField* AField, const std::u16string& AName, std::u16string& AValue)
{
  if (!AField->FParams) return false;
  for (int32_t i = 0; i < AField->FParams->Count(); ++i) {
    const TQELParameter* p = AField->FParams->GetItems(i);
    if (SameText(p->GetParam(), AName)) {
      AValue = p->GetValue();
      return true;
    }
  }
  return false;
}

bool HasBottomBorder(const TQELParaData* AData)
{
  return AData->FBorders && AData->FBorders->FBottom && AData->FBorders->FBottom->Assigned();
}

// The paragraph's first character is a page (or column) break: the
// paragraph begins a new page, its rows all go there.
bool OpensWithPageBreak(const TQELLogPara* APara)
{
  for (int32_t i = 0; i < APara->Count(); ++i) {
    const TQELCharRun* cr = APara->GetItems(i);
    if (!cr->GetRawText().empty()) return QELIsPageBreakRun(cr);
  }
  return false;
}

// The blank paragraph that closes a table cell right after a nested table:
// the cell needs a paragraph to end with, but a blank one there adds no
// height to the cell (the nested table is the cell's last visible line).
bool ClosesCellAfterTable(const TQELLogPara* APara)
{
  const TQELLogParasBase* paras = APara->GetParas();
  const TQELTableCell* cell = paras ? paras->Cell() : nullptr;
  if (!cell || paras->GetItems(paras->Count() - 1) != APara || !cell->LastParaIsAutoHidden()) return false;
  return !(APara->GetGraphics() && APara->GetGraphics()->Count() > 0);
}

// Page numbers count from 1: an even page has an odd index.
bool PageFitsSection(const TQELPhyPage* APage, TQELSEPType AType)
{
  if (AType == astEvenPage) return APage->FIndex % 2 == 1;
  if (AType == astOddPage) return APage->FIndex % 2 == 0;
  return true;
}

TQELLogPara* EdgeParaIn(TQELLogParas* AParas, bool ALast);

// The first (ALast: the last) paragraph of an item in reading order: the
// paragraph itself, or the first a table's cells hold, passing by tables
// without rows or cells, which hold none. Nested tables are followed,
// bounded by the reader's table depth.
TQELLogPara* EdgeParaOf(TQELLogParaItem* AItem, bool ALast)
{
  if (!AItem) return nullptr;
  if (AItem->Type_() == alptPara) return static_cast<TQELLogPara*>(AItem);
  auto* table = static_cast<TQELTable*>(AItem);
  const int32_t rows = table->Count();
  for (int32_t r = 0; r < rows; ++r) {
    const TQELTableRow* row = table->GetRows(ALast ? rows - 1 - r : r);
    const int32_t cells = row->Count();
    for (int32_t c = 0; c < cells; ++c)
      if (TQELLogPara* p = EdgeParaIn(row->GetCells(ALast ? cells - 1 - c : c)->GetParas(), ALast)) return p;
  }
  return nullptr;
}

// The first (ALast: the last) paragraph of AParas in reading order.
TQELLogPara* EdgeParaIn(TQELLogParas* AParas, bool ALast)
{
  const int32_t n = AParas ? AParas->Count() : 0;
  for (int32_t i = 0; i < n; ++i)
    if (TQELLogPara* p = EdgeParaOf(AParas->GetItems(ALast ? n - 1 - i : i), ALast)) return p;
  return nullptr;
}

TQELLogPara* FirstParaOf(TQELLogParaItem* AItem) { return EdgeParaOf(AItem, false); }

// The height in pixels a table row needs for the first lines of its cells:
// per cell its top margin and the first row of its first item (for a nested
// table, that table's first row in the same way, below its top border).
// AK converts border points to pixels, APixY margin points. Bounded by the
// reader's table depth.
double RowFirstLines(const TQELTableRow* ARow, double AK, double APixY)
{
  double most = 0;
  for (int32_t j = 0; j < ARow->Count(); ++j) {
    const TQELTableCell* cell = ARow->GetCells(j);
    const TQELLogParas* paras = cell->GetParas();
    if (!paras || paras->Count() == 0) continue;
    const TQELLogParaItem* item = paras->GetItems(0);
    double h = 0;
    if (item->Type_() == alptPara) {
      const TQELPhyRows* rows = static_cast<const TQELLogPara*>(item)->GetRows();
      if (rows->Count() > 0) h = double(rows->GetItems(0)->FAscent) + rows->GetItems(0)->FDescent;
    } else if (const auto* nested = static_cast<const TQELTable*>(item); nested->Count() > 0) {
      h = AK * nested->GetRows(0)->TopBorderMaxSize(false) + RowFirstLines(nested->GetRows(0), AK, APixY);
    }
    most = std::max(most, APixY * QELCellMargTop(cell) + h);
  }
  return std::isfinite(most) ? most : 0;
}

// Where the text of ACell goes on at the top of a page its row runs on to,
// in pixels (APixY per point) below the page's text area top: below the top
// margins of the cell and of the cells its table stands in, as on the row's
// first page. Bounded by the reader's table depth.
double ContinuedTop(const TQELTableCell* ACell, double APixY)
{
  double y = 0;
  for (const TQELTableCell* c = ACell; c && c->GetRow(); c = c->ParentCell()) y += APixY * QELCellMargTop(c);
  return std::isfinite(y) ? y : 0;
}

TQELLogParaItem* ItemAfter(const TQELLogPara* APara)
{
  const TQELLogParasBase* paras = APara->GetParas();
  const int32_t i = APara->GetIndex();
  return paras && i >= 0 && i + 1 < paras->Count() ? paras->GetItems(i + 1) : nullptr;
}

}  // namespace

double QELCellMargTop(const TQELTableCell* ACell)
{
  const TQELTableCellProps* p = ACell->GetProps();
  if (p && p->FMargTopSet) return p->FMargTop;
  const TQELTable* t = ACell->Table();
  return t && t->GetTAPX() ? t->GetTAPX()->GetCellMargTop() : 0;
}

double QELCellMargBottom(const TQELTableCell* ACell)
{
  const TQELTableCellProps* p = ACell->GetProps();
  if (p && p->FMargBottomSet) return p->FMargBottom;
  const TQELTable* t = ACell->Table();
  return t && t->GetTAPX() ? t->GetTAPX()->GetCellMargBottom() : 0;
}

// ============================================================================
// Date pictures

std::u16string QELFormatFieldDate(std::u16string_view APicture, TDateTime ADateTime)
{
  const TFormatSettings& fs = TFormatSettings::Default();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
  DecodeDate(ADateTime, year, month, day);
  DecodeTime(ADateTime, hour, minute, sec, msec);
  const int dow = DayOfWeek(ADateTime);  // 1 = Sunday
  auto two = [](int v) {
    std::u16string s = IntToStr(v);
    return s.size() < 2 ? u"0" + s : s;
  };
  std::u16string r;
  size_t i = 0;
  while (i < APicture.size()) {
    const char16_t c = APicture[i];
    if (c == u'\'' || c == u'"') {
      const size_t e = APicture.find(c, i + 1);
      const size_t stop = e == std::u16string_view::npos ? APicture.size() : e;
      r.append(APicture.substr(i + 1, stop - i - 1));
      i = stop == APicture.size() ? stop : stop + 1;
      continue;
    }
    // AM/PM and A/P markers, written in the case they should show.
    if ((c == u'A' || c == u'a') && APicture.size() - i >= 5 && SameText(APicture.substr(i, 5), u"am/pm")) {
      const bool pm = hour >= 12;
      std::u16string m = pm ? u"PM" : u"AM";
      r += c == u'a' ? LowerCase(m) : m;
      i += 5;
      continue;
    }
    if ((c == u'A' || c == u'a') && APicture.size() - i >= 3 && SameText(APicture.substr(i, 3), u"a/p")) {
      const char16_t m = hour >= 12 ? u'P' : u'A';
      r += c == u'a' ? char16_t(m + 32) : m;
      i += 3;
      continue;
    }
    size_t n = 1;
    while (i + n < APicture.size() && APicture[i + n] == c) ++n;
    switch (c) {
      case u'd':
      case u'D':
        r += n == 1 ? IntToStr(day) : n == 2 ? two(day) : n == 3 ? fs.ShortDayNames[size_t(dow - 1)]
                                                                : fs.LongDayNames[size_t(dow - 1)];
        break;
      case u'M':
        r += n == 1 ? IntToStr(month) : n == 2 ? two(month) : n == 3 ? fs.ShortMonthNames[size_t(month - 1)]
                                                                    : fs.LongMonthNames[size_t(month - 1)];
        break;
      case u'y':
      case u'Y':
        r += n <= 2 ? two(year % 100) : IntToStr(year);
        break;
      case u'h':
        r += n == 1 ? IntToStr(hour % 12 == 0 ? 12 : hour % 12) : two(hour % 12 == 0 ? 12 : hour % 12);
        break;
      case u'H':
        r += n == 1 ? IntToStr(hour) : two(hour);
        break;
      case u'm':
        r += n == 1 ? IntToStr(minute) : two(minute);
        break;
      case u's':
      case u'S':
        r += n == 1 ? IntToStr(sec) : two(sec);
        break;
      default:
        r.append(n, c);
        break;
    }
    i += n;
  }
  return r;
}

// ============================================================================
// TQELPaginatorImpl

TQELPaginatorImpl::TQELPaginatorImpl(TQELLogDocEditor* AMainDoc)
    : TQELPaginator(AMainDoc->GetMasterCHP(), AMainDoc->GetMasterPAP()), FMainDoc(AMainDoc)
{
}

void TQELPaginatorImpl::ClearFieldData()
{
  Clear();
  FOutlineLevels.fill(0);
}

void TQELPaginatorImpl::CalcField(TQELLogPara* APara, TQELCharRunSimpleField* ACR)
{
  const TQELSimpleField* field = ACR->GetSimpField();
  if (!field) return;
  switch (field->FType) {
    case asftAuthor: DoAuthor(ACR); break;
    case asftAutonumLGL: DoAutonumLGL(APara, ACR); break;
    case asftDate: DoDate(ACR); break;
    case asftSaveDate: DoSavedate(ACR); break;
    case asftFilename: DoFilename(ACR); break;
    case asftRef: DoRef(ACR); break;
    case asftNumpages:
    case asftPage: ACR->SetText(u"88"); break;
    // A field this layout cannot compute shows the result it holds, which
    // may be empty; never its instruction.
    case asftFormula:
    case asftMergeField:
    case asftUnknown: break;
  }
}

void TQELPaginatorImpl::DoAuthor(TQELCharRunSimpleField* ACR)
{
  const TQELSimpleField* field = ACR->GetSimpField();
  std::u16string s = FMainDoc->GetDocumentProps() ? FMainDoc->GetDocumentProps()->FAuthor : std::u16string();
  // No author known: the result the field holds stays.
  if (s.empty()) return;
  if (field->FParams) {
    if (field->FParams->FindAsteriks(u"Upper"))
      s = AnsiUpperCase(s);
    else if (field->FParams->FindAsteriks(u"Lower"))
      s = AnsiLowerCase(s);
    else if (field->FParams->FindAsteriks(u"FirstCap"))
      s = TitleCase(s);
  }
  ACR->SetText(s);
}

void TQELPaginatorImpl::DoAutonumLGL(TQELLogPara* APara, TQELCharRunSimpleField* ACR)
{
  int32_t level = APara->GetPAPX() ? APara->GetPAPX()->GetStyledOutlineLevel() : 0;
  level = std::clamp(level, 0, 15);
  ++FOutlineLevels[size_t(level)];
  for (size_t i = size_t(level) + 1; i < FOutlineLevels.size(); ++i) FOutlineLevels[i] = 0;
  std::u16string s;
  for (int32_t i = 0; i <= level; ++i) s += IntToStr(FOutlineLevels[size_t(i)]) + u".";
  ACR->DeleteText();
  ACR->SetText(s);
}

void TQELPaginatorImpl::DoDate(TQELCharRunSimpleField* ACR)
{
  std::u16string picture;
  const TDateTime now = Now();
  const std::u16string s = FindParamRaw(ACR->GetSimpField(), u"@", picture) && !picture.empty()
                               ? QELFormatFieldDate(picture, now)
                               : DateToStr(now);
  ACR->DeleteText();
  ACR->SetText(s);
}

void TQELPaginatorImpl::DoSavedate(TQELCharRunSimpleField* ACR)
{
  std::u16string picture;
  const TDateTime when = FMainDoc->GetDocumentProps() ? FMainDoc->GetDocumentProps()->FLastModified : 0;
  const std::u16string s = FindParamRaw(ACR->GetSimpField(), u"@", picture) && !picture.empty()
                               ? QELFormatFieldDate(picture, when)
                               : DateToStr(when);
  ACR->DeleteText();
  ACR->SetText(s);
}

void TQELPaginatorImpl::DoFilename(TQELCharRunSimpleField* ACR)
{
  std::u16string name = FMainDoc->GetDocumentProps() ? FMainDoc->GetDocumentProps()->FFilename : std::u16string();
  // No file name known: the result the field holds stays.
  if (name.empty()) return;
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  ACR->DeleteText();
  ACR->SetText(name);
}

void TQELPaginatorImpl::DoRef(TQELCharRunSimpleField* ACR)
{
  const TQELSimpleField* field = ACR->GetSimpField();
  std::u16string name;
  if (!FindParamRaw(field, u"", name) || !FMainDoc->GetBookmarks()) return;
  TQELBookmark* bm = FMainDoc->GetBookmarks()->Find(name);
  if (!bm) return;
  const std::u16string text = bm->GetPlainText();
  ACR->DeleteText();
  ACR->SetText(text);
}

// ============================================================================
// TQELPaginatorDoc

TQELSEP* QELFirstSection(TQELLogDocEditor* ADoc)
{
  if (!ADoc) return nullptr;
  if (const TQELLogParas* paras = ADoc->GetLogParas()) {
    const auto& sections = paras->SectionParas();
    if (!sections.empty() && sections.front().Index + 1 < paras->Count()) return sections.front().Para->GetSEP();
  }
  return ADoc->GetSEP();
}

TQELPaginatorDoc::TQELPaginatorDoc(TQELLogDocEditor* AMainDoc, TQELGDI* AGDI, TQELClientArea* AArea)
    : FPaginator(std::make_unique<TQELPaginatorImpl>(AMainDoc)), FGDI(AGDI), FArea(AArea), FMainDoc(AMainDoc)
{
}

TQELPaginatorDoc::~TQELPaginatorDoc() = default;

void TQELPaginatorDoc::Clear() { FPaginateCount = 0; }

void TQELPaginatorDoc::SaveGDI(TQELGDI* ANewGDI)
{
  FSavedGDI = FGDI;
  FGDI = ANewGDI;
}

void TQELPaginatorDoc::RestoreGDI()
{
  if (FSavedGDI) FGDI = FSavedGDI;
  FSavedGDI = nullptr;
}

void TQELPaginatorDoc::Paginate(TQELLogDocEditor* ADoc, double AWidth, bool ACanHaveColumns)
{
  double x = 0, y = 0;
  Paginate(ADoc, AWidth, x, y, ACanHaveColumns);
}

void TQELPaginatorDoc::Paginate(TQELLogDocEditor* ADoc, double AWidth, double& AX, double& AY, bool ACanHaveColumns)
{
  (void)ACanHaveColumns;
  if (!ADoc || !FGDI) return;
  // Headers, footers, notes and text boxes are laid out from inside the
  // main document's pagination: keep its state across them.
  TQELLogDocEditor* const outerDoc = FDoc;
  TQELLogPara* const outerPara = FLastPara;
  TQELPhyRow* const outerRow = FLastRow;
  // Each document numbers its lists on its own.
  TQELListCounters outerCounters = std::move(FListCounters);
  FListCounters = TQELListCounters();
  FDoc = ADoc;
  FLastPara = nullptr;
  FLastRow = nullptr;
  ++FDepth;
  TQELDOP* dop = ADoc->GetDOP();
  const bool web = dop && dop->FWebLayout;
  const double savedCY2 = FArea ? FArea->GetCY2() : 0;
  auto restore = [&]() {
    if (web && FArea) FArea->SetCY2(savedCY2);
    --FDepth;
    FDoc = outerDoc;
    FLastPara = outerPara;
    FLastRow = outerRow;
    FListCounters = std::move(outerCounters);
  };
  try {
    // The outline counters run over one whole pagination.
    if (FDepth == 1) {
      Clear();
      FPaginator->ClearFieldData();
      FTableContent.clear();
      FPaginator->ForgetWidths();
    }
    ++FPaginateCount;
    if (web) {
      dop->FWebHeight = 2147483647.0;
      if (FArea) FArea->SetCY2(2147483647.0);
    }
    TQELPhyPages* pages = ADoc->GetPages();
    pages->Clear();
    pages->BeginPages(AWidth, false);
    if (ADoc == FMainDoc) {
      if (web)
        FItemSections.clear();
      else
        FindSections(ADoc);
      FPageSEP = FItemSections.empty() ? nullptr : FItemSections.front();
      FBreakPending = false;
      FWeb = web;
      FHFMeasured = false;
    }
    TQELLogParas* paras = ADoc->GetLogParas();
    DoPaginate(paras, AWidth);

    if (ADoc == FMainDoc && !web) {
      // Text boxes: a shape with a text rectangle takes it; the text is laid
      // out at the box's text width; a table box grows to its text.
      if (TQELLogDocEditors* boxes = ADoc->GetTextBoxes())
        for (int32_t i = 0; i < boxes->Count(); ++i) {
          TQELLogDocEditor* boxDoc = boxes->GetItems(i);
          TQELGrTextBox* box = boxDoc ? boxDoc->GetTextBox() : nullptr;
          if (!box) continue;
          if (auto* shape = dynamic_cast<TQELGraphicShape*>(box->FGrObj))
            if (TQELShapeType* type = shape->GetShapeType()) {
              double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
              if (type->CalcTextBox(shape->FAdjust.get(), x1, y1, x2, y2)) box->SetAdjDimension(x1, y1, x2, y2);
            }
          double bx = 0, by = 0;
          Paginate(boxDoc, box->GetTextWidth(), bx, by, false);
          if (box->GetType() == atbtTable && box->FGrObj)
            box->FGrObj->SetHeight(FGDI->PixToPtY(boxDoc->GetLogParas()->PixHeight()));
        }
      DoHeadersFooters(AWidth, AX, AY);
    }

    // Tables without rows or cells hold no paragraph to begin a page with.
    if (TQELLogPara* first = EdgeParaIn(paras, false)) {
      TQELPhyPage* page = AddPage(ADoc, first);
      DoParasHeight(page, AY, paras, 0);
      if (ADoc == FMainDoc && !web && FGDI->FPrinting) DoEndnotesHeight(page, AY, AWidth);
      TQELLogPara* lastPara = FLastPara ? FLastPara : EdgeParaIn(paras, true);
      pages->EndPage(lastPara, FLastPara ? FLastRow : lastPara->GetRows()->Last());
      DoFootnotesHeight(pages->Last()->FFootnotes.get());
    }

    if (web) dop->FWebHeight = 2 * ADoc->GetSEP()->FMargWeb + AY / FGDI->PixelsPerInchY() * 72;
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TQELPaginatorDoc::DoPaginate(TQELLogParas* AParas, double AWidth)
{
  if (!AParas) return;
  FPaginator->SetPixGrWidthL(0);
  FPaginator->SetPixGrHeightL(0);
  FPaginator->SetPixGrWidthR(0);
  FPaginator->SetPixGrHeightR(0);
  AParas->SetPPIX(FGDI->PixelsPerInchX());
  AParas->SetPPIY(FGDI->PixelsPerInchY());
  AParas->ClearRows();

  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      auto* para = static_cast<TQELLogPara*>(item);
      DoParaNumbering(para, FListCounters);
      // Graphics wrapped beside the paragraph narrow its rows.
      int32_t wl = 0, hl = 0, wr = 0, hr = 0;
      if (const TQELGraphicObjList* graphics = para->GetGraphics())
        for (int32_t g = 0; g < graphics->Count(); ++g) {
          const TQELGraphicObj* gr = graphics->GetItems(g);
          if (QELWrappedOnPage(gr)) continue;
          const int32_t w = QELPixRound(FGDI->PtToPixXF(gr->TotWidth()));
          const int32_t h = QELPixRound(FGDI->PtToPixYF(gr->TotHeight()));
          if (gr->FWrap == agow_ParaLeft) {
            wl = std::max(wl, w);
            hl = std::max(hl, h);
          } else if (gr->FWrap == agow_ParaRight) {
            wr = std::max(wr, w);
            hr = std::max(hr, h);
          }
        }
      FPaginator->SetPixGrWidthL(wl);
      FPaginator->SetPixGrHeightL(hl);
      FPaginator->SetPixGrWidthR(wr);
      FPaginator->SetPixGrHeightR(hr);
      // A paragraph of another section than the document's own is broken
      // for its section's text width.
      double width = AWidth;
      if (const TQELSEP* sep = ItemSection(AParas, i); sep && sep != FMainDoc->GetSEP()) {
        const double w = sep->GetClientWidth();
        if (std::isfinite(w) && w > 0) width = w;
      }
      FPaginator->Paginate(FGDI, para, FGDI->PixelsPerInchX() / 72.0 * width);
    } else {
      auto* table = static_cast<TQELTable*>(item);
      // Its columns first: a table of another section stands in that
      // section's text width.
      double width = AWidth;
      if (const TQELSEP* sep = ItemSection(AParas, i); sep && sep != FMainDoc->GetSEP()) {
        const double w = sep->GetClientWidth();
        if (std::isfinite(w) && w > 0) width = w;
      }
      DoTableColumns(table, width);
      for (int32_t r = 0; r < table->Count(); ++r) {
        TQELTableRow* row = table->GetRows(r);
        for (int32_t c = 0; c < row->Count(); ++c) {
          TQELTableCell* cell = row->GetCells(c);
          DoPaginate(cell->GetParas(), cell->TextWidth());
        }
      }
    }
  }
  FPaginator->SetPixGrWidthL(0);
  FPaginator->SetPixGrHeightL(0);
  FPaginator->SetPixGrWidthR(0);
  FPaginator->SetPixGrHeightR(0);
}

void TQELPaginatorDoc::DoParaNumbering(TQELLogPara* APara, TQELListCounters& ACounters)
{
  const TQELPAPX* papx = APara ? APara->GetPAPX() : nullptr;
  auto* L = papx ? dynamic_cast<TQELNumbering*>(papx->GetNumbering()) : nullptr;
  if (!L) return;
  const int32_t levelNo = std::clamp(L->FLevel, 0, QELMaxNumberingLevels - 1);
  const TQELNumberingsList* list = L->FNumList;
  // The level of the same list that stands for "%k" (nil: none).
  auto levelOf = [&](int32_t AIndex) -> const TQELNumbering* {
    if (AIndex == levelNo) return L;
    if (!list || AIndex < 0 || AIndex >= list->Count()) return nullptr;
    return list->GetItems(AIndex);
  };
  auto startOf = [](const TQELNumbering* ALevel) -> int64_t {
    return ALevel ? ALevel->StartValue() : 1;
  };
  // A list made for an instance of another counts with it; at its first
  // item the levels it restarts start afresh.
  const TQELNumberingsList* counted = list && list->FContinues ? list->FContinues : list;
  TQELListCounters::TList& c = ACounters.Lists[counted ? static_cast<const void*>(counted) : static_cast<const void*>(L)];
  if (counted != list && ACounters.Begun.insert(list).second)
    for (int32_t k = 0; k < QELMaxNumberingLevels; ++k)
      if (list->FRestartLevels & (1u << k)) c.Started[size_t(k)] = false;
  for (int32_t k = 0; k < levelNo; ++k)
    if (!c.Started[size_t(k)]) {
      c.Value[size_t(k)] = startOf(levelOf(k));
      c.Started[size_t(k)] = true;
    }
  if (c.Started[size_t(levelNo)]) {
    if (c.Value[size_t(levelNo)] < INT32_MAX) ++c.Value[size_t(levelNo)];
  } else {
    c.Value[size_t(levelNo)] = startOf(L);
    c.Started[size_t(levelNo)] = true;
  }
  // The deeper levels start afresh, each unless it restarts only after
  // items of levels above this one.
  for (int32_t k = levelNo + 1; k < QELMaxNumberingLevels; ++k) {
    const TQELNumbering* deeper = levelOf(k);
    if (!deeper || deeper->RestartsAfter(levelNo)) c.Started[size_t(k)] = false;
  }
  if (L->FStyle == anstBullet) return;

  const int64_t counter = c.Value[size_t(levelNo)];
  if ((L->FStyle == anstDecimal || L->FStyle == anstDecimalParen) && L->FStyleEx != anstxNone &&
      FMainDoc->FEvNumbering) {
    std::u16string s;
    FMainDoc->FEvNumbering(this, L->FStyleEx, int32_t(std::clamp<int64_t>(counter, INT32_MIN, INT32_MAX)), s);
    APara->FNumbText = s;
    return;
  }
  // A level's number in its own format (nothing for a bullet level); in
  // decimals where this level numbers legally.
  const bool legal = L->FLegal;
  auto format = [legal](const TQELNumbering* ALevel, int64_t AValue) -> std::u16string {
    const TQELNumberingStyleType style = ALevel ? ALevel->FStyle : anstDecimal;
    if (legal && style != anstBullet && style != anstNone) return IntToStr(AValue);
    return QELNumberText(style, ALevel ? ALevel->FStyleEx : anstxDecimal, AValue);
  };
  // A template without this level's placeholder numbers its first one.
  const std::u16string& text = L->FText;
  int32_t own = levelNo;
  if (text.find(u"%" + IntToStr(int64_t(levelNo) + 1)) == std::u16string::npos)
    for (size_t k = 0; k + 1 < text.size(); ++k)
      if (text[k] == u'%' && text[k + 1] >= u'1' && text[k + 1] <= u'9') {
        own = text[k + 1] - u'1';
        break;
      }
  std::u16string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == u'%' && k + 1 < text.size() && text[k + 1] >= u'1' && text[k + 1] <= u'9') {
      const int32_t j = text[k + 1] - u'1';
      if (j == own)
        out += format(L, counter);
      else if (j < QELMaxNumberingLevels)
        out += format(levelOf(j), c.Started[size_t(j)] ? c.Value[size_t(j)] : startOf(levelOf(j)));
      ++k;
    } else {
      out += text[k];
    }
  }
  APara->FNumbText = out;
}

double TQELPaginatorDoc::PageHeight(const TQELPhyPage* APage) const
{
  // A header or footer is one column of any height: it grows into the
  // body's room (AddPage), never onto a page of its own.
  if (!FArea || FLayingOutHF) return 2147483647.0;
  // In a body of several sections each page has its own section's text
  // height (the client area holds one section's).
  const TQELSEP* sep = APage->FSEP;
  if (FDoc == FMainDoc && !FItemSections.empty() && sep)
    return APage->PageHeight(FGDI->PtToPixYF(sep->GetMargTop()),
                             FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargBottom()));
  return APage->PageHeight(FArea->GetCY1(), FArea->GetCY2());
}

void TQELPaginatorDoc::FindSections(TQELLogDocEditor* ADoc)
{
  FItemSections.clear();
  TQELLogParas* paras = ADoc->GetLogParas();
  TQELSEP* docSEP = ADoc->GetSEP();
  if (!paras || !docSEP) return;
  // A paragraph holding a section record ends that section; the items after
  // the last such paragraph belong to the document's own section.
  bool several = false;
  for (int32_t i = 0; i + 1 < paras->Count() && !several; ++i) {
    const TQELLogParaItem* item = paras->GetItems(i);
    several = item->Type_() == alptPara && static_cast<const TQELLogPara*>(item)->GetSEP();
  }
  if (!several) return;
  FItemSections.assign(size_t(paras->Count()), docSEP);
  TQELSEP* current = docSEP;
  for (int32_t i = paras->Count() - 1; i >= 0; --i) {
    const TQELLogParaItem* item = paras->GetItems(i);
    // (A record on the last paragraph ends no section: the document's own
    // section is the last one.)
    if (item->Type_() == alptPara && i + 1 < paras->Count())
      if (TQELSEP* own = static_cast<const TQELLogPara*>(item)->GetSEP()) current = own;
    FItemSections[size_t(i)] = current;
  }
}

TQELSEP* TQELPaginatorDoc::ItemSection(const TQELLogParas* AParas, int32_t AIndex) const
{
  if (FItemSections.empty() || !FMainDoc || AParas != FMainDoc->GetLogParas() || AIndex < 0 ||
      size_t(AIndex) >= FItemSections.size())
    return nullptr;
  return FItemSections[size_t(AIndex)];
}

bool TQELPaginatorDoc::DoParasHeight(TQELPhyPage*& APage, double& AY, TQELLogParas* AParas, double AXOffset)
{
  bool result = false;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    // After the paragraph that ends a section the next section begins: on a
    // new page unless it continues on the same one.
    // An even-page or odd-page section begins on the next page of that
    // kind, the page between left blank. A page break that ended the item
    // before begins a page here too (once, whatever the section asks).
    const TQELLogParaItem* prev = i > 0 ? AParas->GetItems(i - 1) : nullptr;
    TQELSEP* next = nullptr;
    if (prev && prev->Type_() == alptPara && static_cast<const TQELLogPara*>(prev)->GetSEP())
      next = ItemSection(AParas, i);
    const bool broken = FBreakPending && AParas == FMainDoc->GetLogParas();
    if (broken) FBreakPending = false;
    if (next || broken) {
      if (next) FPageSEP = next;
      TQELLogPara* first = FirstParaOf(item);
      const bool newSectionPage = next && next->FType != astContinous;
      if (first && (broken || (newSectionPage && APage->FRows->Count() > 0))) {
        APage = NewPage(APage, first, 0);
        AY = 0;
        result = true;
      } else if (newSectionPage) {
        APage->FSEP = next;
      }
      if (first && next && !PageFitsSection(APage, next->FType) && APage == FDoc->GetPages()->Last()) {
        // The page just begun stays blank; the section begins on the next.
        if (APage->FRows->Count() == 0) APage->FSEP = next;
        APage = NewPage(APage, first, 0);
        AY = 0;
        result = true;
      }
    }
    if (item->Type_() == alptPara) {
      if (DoParaHeight(APage, AY, static_cast<TQELLogPara*>(item), AXOffset)) result = true;
    } else {
      auto* table = static_cast<TQELTable*>(item);
      const double indent = table->GetTAPX() ? FGDI->PtToPixYF(table->GetTAPX()->GetIndent()) : 0;
      const double shift = FGDI->PixelsPerInchX() / 72.0 * table->FLayoutShift;
      if (DoTableHeight(APage, AY, table, AXOffset + indent + shift)) result = true;
    }
  }
  return result;
}

TQELPhyPage* TQELPaginatorDoc::NewPage(TQELPhyPage* APage, TQELLogPara* APara, int32_t ARowIndex)
{
  TQELPhyPages* pages = FDoc->GetPages();
  if (APage != pages->Last()) return pages->GetItems(APage->FIndex + 1);
  const bool blank = APage->FRows->Count() == 0;
  // A page left blank (before an even- or odd-page section, between two
  // page breaks) begins and ends where the page before it ended, so that
  // it names no paragraph of a later page.
  if (blank && FLastPara) {
    const int32_t row = FLastRow ? FLastPara->GetRows()->IndexOf(FLastRow) : -1;
    APage->FFirstPos->AssignRow(FLastPara, std::max(row, 0));
  }
  pages->EndPage(FLastPara ? FLastPara : APara, FLastPara ? FLastRow : nullptr);
  if (blank) {
    // Its paragraphs' floating graphics are shown on their own pages.
    APage->FGrBehind->Clear();
    APage->FGrInFront->Clear();
  }
  DoFootnotesHeight(APage->FFootnotes.get());
  TQELPhyPage* page = AddPage(FDoc, APara);
  // The page begins at the row that did not fit, not at the paragraph's start.
  const TQELPhyRows* rows = APara->GetRows();
  if (ARowIndex > 0 && ARowIndex < rows->Count()) {
    page->FFirstPos->AssignRow(APara, ARowIndex);
    page->FFirstPos->FCharPos = std::max(rows->GetItems(ARowIndex)->FLogPos1, 1);
  }
  return page;
}

bool TQELPaginatorDoc::DoParaHeight(TQELPhyPage*& APage, double& AY, TQELLogPara* APara, double AXOffset)
{
  bool result = false;
  double height = 0;
  // A paragraph that begins with a page break starts a new page and puts
  // its rows there; a page or column break later in a body paragraph
  // ends its row's page (the line breaker marks that row). Breaks inside
  // table cells, headers, footers, notes and text boxes begin no page, nor
  // do they in web layout (one page).
  const bool breaksPages = FDoc == FMainDoc && APara->GetParas() == FMainDoc->GetLogParas() && !FWeb;
  if (breaksPages && OpensWithPageBreak(APara)) {
    APage = NewPage(APage, APara, 0);
    AY = 0;
    result = true;
  }
  TQELPhyRows* rows = APara->GetRows();
  if (ClosesCellAfterTable(APara)) {
    // Placed where the table ended, taking no room (nor a page).
    for (int32_t i = 0; i < rows->Count(); ++i) {
      TQELPhyRow* row = rows->GetItems(i);
      row->FY = float(AY + row->FAscent);
      row->FXOffset += float(AXOffset);
      APage->FRows->Add(row);
      FLastPara = APara;
      FLastRow = row;
    }
    rows->FHeight = 0;
    return result;
  }
  for (int32_t i = 0; i < rows->Count(); ++i) {
    TQELPhyRow* row = rows->GetItems(i);
    const double h = double(row->FAscent) + row->FDescent;
    if (row->FFlags.Contains(aprfHasFootnote) && row->FCR1) {
      // The row's notes go on the page of the row: when they do not fit
      // below it, the row begins the next page and takes them along. A note
      // is never left out (one taller than an empty page still shows its
      // text).
      std::vector<std::pair<TQELFootnoteItem*, double>> notes;
      double c = 0;
      for (TQELCharRun* cr = row->FCR1; cr; cr = cr->Next()) {
        auto* ref = dynamic_cast<TQELCharRunFootnote*>(cr);
        if (ref && ref->FIsRef && !ref->FIsEndnote)
          if (auto* note = dynamic_cast<TQELFootnoteItem*>(ref->FFootnote)) {
            note->CalcLimits(FMainDoc->GetFootnotesList());
            const double nh = note->Height();
            notes.emplace_back(note, nh);
            c += nh;
          }
        if (cr == row->FCR2) break;
      }
      if (!notes.empty() && AY + h + c > PageHeight(APage) && APage->FRows->Count() > 0) {
        APage = NewPage(APage, APara, i);
        AY = ContinuedTop(APara->Cell(), FGDI->PtToPixYF(1.0));
        result = true;
      }
      for (const auto& [note, nh] : notes) {
        APage->FFootnotes->Add(note);
        APage->FFNotesHeight = APage->GetFNotesHeight() + QELPixRound(nh);
      }
    }
    const bool afterBreak = breaksPages && i > 0 && rows->GetItems(i - 1)->GetIsPageBreak();
    if ((AY + h > PageHeight(APage) && APage->FRows->Count() > 0) || afterBreak) {
      APage = NewPage(APage, APara, i);
      AY = ContinuedTop(APara->Cell(), FGDI->PtToPixYF(1.0));
      result = true;
    }
    row->FY = float(AY + row->FAscent);
    row->FXOffset += float(AXOffset);
    APage->FRows->Add(row);
    FLastPara = APara;
    FLastRow = row;
    const double advance = QELRowAdvance(row, rows->FParaData.get(), FGDI->PtToPixYF(1.0));
    AY += advance;
    height += advance;
  }
  // A break ending the paragraph begins the page of the item after it.
  if (breaksPages && rows->Count() > 0 && rows->Last()->GetIsPageBreak()) FBreakPending = true;
  if (rows->Count() > 0) {
    const double spacing = ParaSpacing(APara);
    AY += spacing;
    height += spacing;
  }
  // The laid-out height of the paragraph, also when it runs over pages.
  rows->FHeight = height;
  return result;
}

namespace {
// The height the laid-out content of AParas takes, in pixels: the
// paragraphs' heights and the tables' spans from their first row's top to
// their last row's bottom (a table's own height is kept in points).
double ContentPixHeight(const TQELLogParas* AParas)
{
  double h = 0;
  for (int32_t p = 0; p < AParas->Count(); ++p) {
    const TQELLogParaItem* item = AParas->GetItems(p);
    if (item->Type_() == alptPara) {
      h += item->PixHeight();
    } else if (const auto* table = static_cast<const TQELTable*>(item); table->Count() > 0) {
      h += std::max(double(table->GetRows(table->Count() - 1)->FPixY2) - table->GetRows(0)->FPixY1, 0.0);
    }
  }
  return h;
}

// Moves the laid-out content of AParas down by ADelta pixels: the lines of
// its paragraphs, and of its tables the rows, the cells' content and the
// hit areas on APage.
void OffsetParas(TQELLogParas* AParas, float ADelta, TQELPhyPage* APage)
{
  for (int32_t p = 0; p < AParas->Count(); ++p) {
    TQELLogParaItem* item = AParas->GetItems(p);
    if (item->Type_() == alptPara) {
      static_cast<TQELLogPara*>(item)->GetRows()->OffsetRows(ADelta);
      continue;
    }
    auto* table = static_cast<TQELTable*>(item);
    for (int32_t r = 0; r < table->Count(); ++r) {
      TQELTableRow* row = table->GetRows(r);
      row->FPixY1 += ADelta;
      row->FPixY2 += ADelta;
      for (int32_t c = 0; c < row->Count(); ++c) OffsetParas(row->GetCells(c)->GetParas(), ADelta, APage);
    }
    if (APage && APage->FHitAreas)
      for (int32_t i = 0; i < APage->FHitAreas->FByPaginate->Count(); ++i)
        if (TQELHitArea* a = APage->FHitAreas->FByPaginate->GetItems(i); a->FObject == table) {
          a->FY1 += ADelta;
          a->FY2 += ADelta;
        }
  }
}
}  // namespace

bool TQELPaginatorDoc::DoTableHeight(TQELPhyPage*& APage, double& AY, TQELTable* ATable, double AXOffset)
{
  const double k = FGDI->PixelsPerInchX() / 72.0;
  const double ppiY = FGDI->PixelsPerInchY();
  TQELTAPX* tapx = ATable->GetTAPX();
  const double tableMargLeft = tapx ? tapx->GetCellMargLeft() : 0;
  const double co = k * FDoc->GetPages()->GetColXOffs();
  // A table of the body stands out to the left by its first cell's left
  // margin, so that its text lines up with the text around it; a table
  // nested in a cell begins where the cell's text begins.
  const bool outdented = ATable->Level() <= 1;
  const double tableLeft = AXOffset + co - (outdented ? k * tableMargLeft : 0);
  TQELPhyPage* const firstPage = APage;
  // The cell the table stands in (nil in the body).
  const TQELTableCell* const host = ATable->FirstCell() ? ATable->FirstCell()->ParentCell() : nullptr;
  TQELPhyPage* tablePage = APage;
  bool result = false;
  double widthSum = 0, rightmost = AXOffset;
  // The page each row begins and ends on.
  std::vector<std::pair<TQELPhyPage*, TQELPhyPage*>> rowPages;
  rowPages.reserve(size_t(ATable->Count()));
  // Moves a centred or bottom-aligned cell's paragraphs down within a
  // height of ARoom pixels (margins included).
  auto alignCell = [&](TQELTableCell* ACell, double ARoom) {
    const double top = FGDI->PtToPixYF(QELCellMargTop(ACell));
    const double bottom = FGDI->PtToPixYF(QELCellMargBottom(ACell));
    if (ACell->FAlignVert != atcavCenter && ACell->FAlignVert != atcavBottom) return;
    const double room = ARoom - top - bottom - ContentPixHeight(ACell->GetParas());
    const double delta = ACell->FAlignVert == atcavCenter ? room / 2 : room;
    if (!(delta > 0)) return;
    // Everything the cell holds moves: its paragraphs' lines and its nested
    // tables with their rows, lines and hit areas, or the text would slide
    // over a table that stayed.
    OffsetParas(ACell->GetParas(), float(delta), APage);
  };
  for (int32_t i = 0; i < ATable->Count(); ++i) {
    TQELTableRow* row = ATable->GetRows(i);
    row->FHeight = 0;
    row->FMHeight = 0;
    const double b = row->TopBorderMaxSize(i > 0);
    // A row whose cells' first lines do not fit below what the page holds
    // begins the next page: a page edge never cuts a row above its text.
    if (APage->FRows->Count() > 0 && row->FirstPara() &&
        AY + k * b + RowFirstLines(row, k, FGDI->PtToPixYF(1.0)) > PageHeight(APage)) {
      APage = NewPage(APage, row->FirstPara(), 0);
      AY = ContinuedTop(host, FGDI->PtToPixYF(1.0));
      if (APage->FIndex > tablePage->FIndex) tablePage = APage;
    }
    row->FPixY1 = float(AY);
    AY += k * b;
    double t = AY;
    double x = AXOffset;
    double r = 0;
    TQELPhyPage* const rowPage = APage;
    TQELPhyPage* laterPage = nullptr;
    double laterY = 0;
    double lastTop = 0, lastBottom = 0;
    for (int32_t j = 0; j < row->Count(); ++j) {
      TQELTableCell* cell = row->GetCells(j);
      const TQELTableCellProps* props = cell->GetProps();
      const double left = props && props->FMargLeftSet ? FGDI->PtToPixYF(props->FMargLeft) : k * tableMargLeft;
      const double top = FGDI->PtToPixYF(QELCellMargTop(cell));
      const double bottom = FGDI->PtToPixYF(QELCellMargBottom(cell));
      lastTop = top;
      lastBottom = bottom;
      // The row's first cell after its empty grid columns.
      if (j == 0) x += k * row->FLayoutBefore - (outdented ? left : 0);
      cell->FPixX1 = float(x);
      TQELPhyPage* cellPage = rowPage;
      double cy = t + top;
      result = DoParasHeight(cellPage, cy, cell->GetParas(), x + left);
      // The cell's last paragraph keeps its space after: the cell holds it
      // (the last item of a container gets none of its own), unless it
      // takes no room at all.
      if (TQELLogParas* ps = cell->GetParas(); ps->Count() > 0 && ps->GetItems(ps->Count() - 1)->Type_() == alptPara) {
        const auto* last = static_cast<TQELLogPara*>(ps->GetItems(ps->Count() - 1));
        const TQELPhyRows* lastRows = last->GetRows();
        const bool room = lastRows->Count() > 0 && !ClosesCellAfterTable(last);
        const double after = room ? FGDI->PtToPixYF(lastRows->FParaData->FSpaceAfter) : 0;
        if (after > 0 && std::isfinite(after)) cy += after;
      }
      if (result) {
        if (cellPage->FIndex > tablePage->FIndex) tablePage = cellPage;
        r = 0;
        // Below the cell's lines on its last page, its bottom margin too.
        if (!laterPage || cellPage->FIndex > laterPage->FIndex) {
          laterPage = cellPage;
          laterY = cy + bottom;
        } else if (cellPage == laterPage) {
          laterY = std::max(laterY, cy + bottom);
        }
      }
      const double w = k * cell->GetWidth();
      x += w;
      cell->FPixX2 = float(x);
      rightmost = std::max(rightmost, x);
      widthSum += w;
      if (!cell->GetMerged() && !cell->GetMergedRoot()) {
        if (!result || cellPage == laterPage) r = std::max(r, cy - top);
      } else if (cell->GetMergedRoot()) {
        row->FMHeight = std::max(row->FMHeight, (cy - t) / ppiY * 72);
      }
      if (cell->GetMergedLast()) {
        // Up to the merge root: the rows between hold part of its content.
        // The cells of a merge stand in the same grid column.
        const int32_t gridCol = cell->GridCol();
        double sum = 0;
        int32_t n = 0;
        for (int32_t up = i - 1; up >= 0; --up) {
          TQELTableRow* above = ATable->GetRows(up);
          if (above->Count() == 0) continue;
          TQELTableCell* c = above->CellAtGridCol(gridCol);
          sum += above->GetHeight();
          ++n;
          if (c && c->GetMergedRoot()) {
            r = std::max(r, t + k * (above->FMHeight - sum - n * b));
            break;
          }
        }
      }
    }
    const double stated = FGDI->PtToPixYF(row->FAHeight);
    if (laterPage) {
      // A row the page edge cuts ends below the lines its cells still hold
      // on its last page. A stated height is the whole row's, not each
      // part's: the last part takes only what the pages before (the row's
      // room from its top to the first page's end, then whole pages) left
      // of it.
      double before = 0;
      TQELPhyPages* pages = FDoc->GetPages();
      for (int32_t p = rowPage->FIndex; p < laterPage->FIndex && p < pages->Count(); ++p) {
        const TQELPhyPage* page = pages->GetItems(p);
        before += std::max(PageHeight(page) - (page == rowPage ? double(row->FPixY1) : 0), 0.0);
      }
      APage = laterPage;
      AY = std::max(laterY, stated - before);
      row->FPixY2 = float(AY);
      row->FHeight = (before + AY) / ppiY * 72 - b;
    } else {
      // A stated row height holds the cells' top and bottom margins too.
      const double h = std::max(stated - lastTop - lastBottom, r - t);
      AY = t + h + lastTop + lastBottom;
      row->FPixY2 = float(AY);
      row->FHeight = (double(row->FPixY2) - row->FPixY1) / ppiY * 72 - b;
    }
    rowPages.emplace_back(rowPage, APage);
    // Vertical alignment inside the row, nested tables moving with the text;
    // the first cell of a vertical merge over several rows is aligned in
    // the whole merged cell once its last row is placed.
    for (int32_t j = 0; j < row->Count(); ++j) {
      TQELTableCell* cell = row->GetCells(j);
      if (TQELTableCell* first = cell->GetMergedLast() ? cell->MergeRoot() : nullptr) {
        // Only a merge laid out on one page is aligned as a whole.
        const size_t r0 = size_t(first->GetRow()->FIndex);
        if (r0 < rowPages.size() && rowPages[r0].first == APage)
          alignCell(first, double(row->FPixY2) - first->GetRow()->FPixY1);
      }
      if (cell->GetMergedRoot() && cell->MergeLast() != cell) continue;
      // A row a page edge cuts has no one height to align in.
      if (rowPage == APage) alignCell(cell, row->PixHeight());
    }
  }
  // Kept in points so that a later layout at another resolution reads the
  // same limit.
  ATable->FMaxWidth = widthSum / k;
  APage = tablePage;
  // One hit area on every page that shows rows of the table, covering
  // those rows: the rows' pixel spans are page-relative, so the rows of one
  // page are never looked up by the y of another. A row cut by a page edge
  // reaches to the top of the page it goes on to and to the bottom of the
  // page it comes from.
  if (!rowPages.empty()) {
    const double areaX2 = rightmost + co - (outdented ? k * tableMargLeft : 0);
    TQELPhyPages* pages = FDoc->GetPages();
    const int32_t from = rowPages.front().first->FIndex;
    const int32_t to = std::min(tablePage->FIndex, pages->Count() - 1);
    // The first and last row of each page from `from` on.
    std::vector<std::pair<int32_t, int32_t>> spans(size_t(std::max(to - from + 1, 0)), {-1, -1});
    for (size_t i = 0; i < rowPages.size(); ++i) {
      const int32_t p1 = std::max(rowPages[i].first->FIndex, from), p2 = std::min(rowPages[i].second->FIndex, to);
      for (int32_t p = p1; p <= p2; ++p) {
        auto& span = spans[size_t(p - from)];
        if (span.first < 0) span.first = int32_t(i);
        span.second = int32_t(i);
      }
    }
    for (size_t n = 0; n < spans.size(); ++n) {
      const auto [first, last] = spans[n];
      if (first < 0) continue;
      TQELPhyPage* page = pages->GetItems(from + int32_t(n));
      const double y1 = rowPages[size_t(first)].first == page ? double(ATable->GetRows(first)->FPixY1) : 0.0;
      const double y2 =
          rowPages[size_t(last)].second == page ? double(ATable->GetRows(last)->FPixY2) : PageHeight(page);
      TQELHitArea* area = page->FHitAreas->AddByPaginate(ahatTable, tableLeft, y1, areaX2, y2, ATable);
      area->FIndex1 = first;
      area->FIndex2 = last;
    }
  }
  // A table that ends on a later page than it began has begun a page, even
  // when its last cell did not: whoever holds it goes on from that page.
  return result || tablePage != firstPage;
}

double TQELPaginatorDoc::ParaSpacing(TQELLogPara* APara)
{
  const TQELParaData* data = APara->GetRows()->FParaData.get();
  double r = 0;
  TQELLogParaItem* nextItem = ItemAfter(APara);
  if (nextItem) {
    const bool numbered = APara->GetPAPX() && APara->GetPAPX()->GetNumbering();
    const bool nextIsTable = nextItem->Type_() == alptTable;
    const auto* next = nextIsTable ? nullptr : static_cast<const TQELLogPara*>(nextItem);
    double nextBefore = 0;
    if (next) {
      if (next->GetPAPX())
        nextBefore = next->GetPAPX()->GetSpaceBefore();
      else if (const TQELRootData* root = APara->GetParas() ? APara->GetParas()->GetRootData() : nullptr)
        nextBefore = root->FMasterPAP ? root->FMasterPAP->FSpaceBefore : 0;
    }
    if ((!numbered && next && nextBefore <= 0) || nextIsTable) {
      // Contextual spacing: none after the first paragraph, none between
      // paragraphs of equal formatting.
      const TQELPAPX* papx = APara->GetPAPX();
      const bool contextual = papx && papx->GetContextualSpacing();
      const TQELLogPara* prev = APara->Prevpara();
      if (contextual && !prev)
        r = 0;
      else if (contextual && prev && prev->GetPAPX() && papx->Equal(prev->GetPAPX()))
        r = 0;
      else
        r = FGDI->PtToPixYF(data->FSpaceAfter);
    } else if (const TQELPhyRow* last = APara->GetRows()->Last()) {
      // the gap the multiple rule adds below a line; a stated height
      // already holds its own
      const double f = data->FLineSpacing;
      if (data->FLineSpacingType != aplstExactly && data->FLineSpacingType != aplstAtLeast)
        r = double(last->FLineHeight) * (f >= 1 ? f - 1 : 1 - f);
    }
  }
  if (HasBottomBorder(data)) r += FGDI->PtToPixYF(data->FBorders->FBottom->Margin());
  return std::isfinite(r) ? r : 0;
}

TQELPhyPage* TQELPaginatorDoc::AddPage(TQELLogDocEditor* ADoc, TQELLogPara* APara)
{
  // A body page takes the section it begins in (the document's section
  // when the body is one section).
  TQELSEP* sep = ADoc == FMainDoc && FPageSEP ? FPageSEP : ADoc->GetSEP();
  TQELPhyPage* page = ADoc->GetPages()->BeginPage(sep, APara);
  if (ADoc == FMainDoc) {
    // The overhang of a header or footer past the room its page's section
    // leaves for it (the measured one for the document's own section).
    const bool own = !FHFMeasured || !sep || sep == ADoc->GetSEP();
    auto over = [&](double AMeasured, double AHeight, double ARoom) {
      return own ? AMeasured : std::max(AHeight - FGDI->PtToPixYF(ARoom), 0.0);
    };
    if (const TQELHeadersFooters* h = ADoc->GetHeaders()) {
      const double room = sep ? sep->GetHeightHeader() : 0;
      if (h->GetDefault()) page->FDefHdrExHeight = over(h->FPixHeightDef, FHFHeights[0], room) + 1.0;
      if (h->GetFirst()) page->FFirstHdrExHeight = over(h->FPixHeightFirst, FHFHeights[1], room) + 1.0;
      if (h->GetEven()) page->FEvenHdrExHeight = over(h->FPixHeightEven, FHFHeights[2], room) + 1.0;
    }
    if (const TQELHeadersFooters* f = ADoc->GetFooters()) {
      const double room = sep ? sep->GetHeightFooter() : 0;
      if (f->GetDefault()) page->FDefFtrExHeight = over(f->FPixHeightDef, FHFHeights[3], room) + 1.0;
      if (f->GetFirst()) page->FFirstFtrExHeight = over(f->FPixHeightFirst, FHFHeights[4], room) + 1.0;
      if (f->GetEven()) page->FEvenFtrExHeight = over(f->FPixHeightEven, FHFHeights[5], room) + 1.0;
    }
    if (sep) KeepBodyRoom(page, *sep);
  }
  return page;
}

void TQELPaginatorDoc::KeepBodyRoom(TQELPhyPage* APage, const TQELSEP& ASep) const
{
  // A header or footer grows into the body's room, but the body keeps a
  // fifth of the height between the header's and the footer's distances
  // from the page edges: the header grows first, the footer into what is
  // left, and what does not fit in that room is not painted. Each kind of
  // page (first, even, the others) pairs its own header with its own
  // footer, the default one standing in for a missing one.
  const double height = FGDI->PtToPixYF(ASep.GetPageHeight());
  const double body = height - FGDI->PtToPixYF(ASep.GetMargTop() + ASep.GetMargBottom());
  const double least = 0.2 * (height - FGDI->PtToPixYF(ASep.GetMargHeader() + ASep.GetMargFooter()));
  const double spare = std::max(body - std::max(least, 0.0), 0.0);
  auto clamp = [](double& AHdr, double& AFtr, double ASpare) {
    if (AHdr >= 0) AHdr = std::min(AHdr, ASpare);
    const double taken = std::max(AHdr, 0.0);
    if (AFtr >= 0) AFtr = std::min(AFtr, std::max(ASpare - taken, 0.0));
  };
  clamp(APage->FDefHdrExHeight, APage->FDefFtrExHeight, spare);
  const double defHdr = APage->FDefHdrExHeight, defFtr = APage->FDefFtrExHeight;
  for (auto [hdr, ftr] : {std::pair{&APage->FFirstHdrExHeight, &APage->FFirstFtrExHeight},
                          std::pair{&APage->FEvenHdrExHeight, &APage->FEvenFtrExHeight}}) {
    if (*hdr < 0 && *ftr < 0) continue;
    // The pair as the page picks it: its own header and footer, or the default ones.
    double h = *hdr >= 0 ? *hdr : std::max(defHdr, 0.0);
    double f = *ftr >= 0 ? *ftr : std::max(defFtr, 0.0);
    clamp(h, f, spare);
    *hdr = h;
    *ftr = f;
  }
}

void TQELPaginatorDoc::DoHeadersFooters(double AWidth, double AX, double AY)
{
  const TQELSEP* sep = FMainDoc->GetSEP();
  // Each height is kept (FHFHeights) for pages of other sections, whose
  // room for headers and footers may differ.
  auto layOut = [&](TQELLogDocEditor* ADoc, double ARoom, size_t AIndex) {
    double x = AX, y = AY;
    FLayingOutHF = true;
    try {
      Paginate(ADoc, AWidth, x, y, false);
    } catch (...) {
      FLayingOutHF = false;
      throw;
    }
    FLayingOutHF = false;
    const double height = FGDI->PtToPixYF(ADoc->GetLogParas()->SpaceBefore()) + (y - AY);
    FHFHeights[AIndex] = height;
    return std::max(height - FGDI->PtToPixYF(ARoom), 0.0);
  };
  FHFHeights.fill(0);
  if (TQELHeadersFooters* h = FMainDoc->GetHeaders()) {
    const double room = sep ? sep->GetHeightHeader() : 0;
    if (h->GetDefault()) h->FPixHeightDef = layOut(h->GetDefault(), room, 0);
    if (h->GetFirst()) h->FPixHeightFirst = layOut(h->GetFirst(), room, 1);
    if (h->GetEven()) h->FPixHeightEven = layOut(h->GetEven(), room, 2);
  }
  if (TQELHeadersFooters* f = FMainDoc->GetFooters()) {
    const double room = sep ? sep->GetHeightFooter() : 0;
    if (f->GetDefault()) f->FPixHeightDef = layOut(f->GetDefault(), room, 3);
    if (f->GetFirst()) f->FPixHeightFirst = layOut(f->GetFirst(), room, 4);
    if (f->GetEven()) f->FPixHeightEven = layOut(f->GetEven(), room, 5);
  }
  FHFMeasured = true;
  // The notes are laid out when they changed, and also when the rows of
  // any of their paragraphs are missing (an edit let go of them: the pages
  // must not keep listing them) or were made at another resolution.
  TQELLogDocEditor* notes = FMainDoc->GetFootnotes();
  if (notes && notes->GetLogParas()->Count() > 0) {
    TQELLogParas* paras = notes->GetLogParas();
    bool stale = paras->GetPPIX() != FGDI->PixelsPerInchX() || paras->GetPPIY() != FGDI->PixelsPerInchY();
    stale = stale || AnyParaWithoutRows(paras);
    if (notes->GetDirty() || stale) {
      double x = AX, y = AY;
      Paginate(notes, AWidth, x, y, false);
      notes->SetDirty(false);
    }
  }
}

void TQELPaginatorDoc::DoFootnotesHeight(TObjectList<TQELFootnoteItem>* AList)
{
  if (!AList) return;
  double y = 20.0;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    TQELFootnoteItem* note = AList->GetItems(i);
    for (TQELLogPara* p = note ? note->FStartPara : nullptr; p; p = p->NextInParas()) {
      const TQELParaData* data = p->GetRows()->FParaData.get();
      if (data->FBorders && data->FBorders->FTop && data->FBorders->FTop->Assigned())
        y += FGDI->PtToPixYF(data->FBorders->FTop->Margin());
      TQELPhyRows* rows = p->GetRows();
      for (int32_t r = 0; r < rows->Count(); ++r) {
        TQELPhyRow* row = rows->GetItems(r);
        row->FY = float(y + row->FAscent);
        y += double(row->FAscent) + row->FDescent;
      }
      y += ParaSpacing(p);
      if (p == note->FEndPara) break;
    }
  }
}

void TQELPaginatorDoc::DoSectionBreak(TQELPhyPages* APages, TQELLogParas* AParas, double& AY, int32_t& ARowsInCols,
                                      double& AColY)
{
  (void)AParas;
  if (!APages) return;
  APages->DoColHeight(AY);
  TQELPhyPage* last = APages->Last();
  APages->BeforeDoingSectBreak(last && last->FFirstPos ? std::max(last->FFirstPos->FRowIndex, 0) : 0);
  ARowsInCols = 0;
  AColY = AY;
  if (TQELLogPara* p = APages->FColFirstPara) {
    for (; p; p = p->NextInParas()) p->GetRows()->ClearColX(0);
    AY = APages->GetSectBreakY();
  }
}

// ---- Graphics placed on the page ----------------------------------------------------

bool QELWrappedOnPage(const TQELGraphicObj* AGraphic)
{
  if (!AGraphic || (AGraphic->FWrap != agow_ParaLeft && AGraphic->FWrap != agow_ParaRight)) return false;
  switch (AGraphic->FVertPosRel) {
    case agovprParagraph:
    case agovprLine: return false;
    default: break;
  }
  return AGraphic->FVertPosType != agoptAbsolute || AGraphic->FHorizPosType != agoptAbsolute ||
         AGraphic->FPosTop != 0 || AGraphic->FPosLeft != 0;
}

// ---- Endnotes ---------------------------------------------------------------------

double QELEndnoteSeparatorRoom(int32_t APixelsPerInchY) { return 20.0 * APixelsPerInchY / 72.0; }

TQELLogDocEditor* QELPrintedEndnotes(TQELLogDocEditor* AMainDoc)
{
  TQELLogDocEditor* notes = AMainDoc ? AMainDoc->GetEndnotes() : nullptr;
  const TQELFootnotesList* list = AMainDoc ? AMainDoc->GetEndnotesList() : nullptr;
  if (!notes || !list || list->Count() == 0 || !notes->GetLogParas() || !notes->GetLogParas()->First()) return nullptr;
  return notes;
}

void TQELPaginatorDoc::DoEndnotesHeight(TQELPhyPage*& APage, double& AY, double AWidth)
{
  // As Word prints them: after the last line of the body, on as many pages
  // as they take, the first below a short separator line.
  TQELLogDocEditor* notes = QELPrintedEndnotes(FMainDoc);
  if (!notes) return;
  TQELLogParas* paras = notes->GetLogParas();
  DoPaginate(paras, AWidth);
  AY += QELEndnoteSeparatorRoom(FGDI->PixelsPerInchY());
  DoParasHeight(APage, AY, paras, 0);
}
