// The content half of the DOCX reader: block content, paragraphs, runs,
// hyperlinks, simple and complex fields, tables, bookmarks and tracked
// insertions and deletions.
#include "QEL/docx/QELReadDOCX.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace W = xpgQELDOCX;

namespace {

constexpr int32_t kBodyNotSet = 0x7FFFFFF0;

W::TEG_RPrBase* BodyRPrBase(const W::TCT_R* AR)
{
  if (!AR->FEG_RPr || !AR->FEG_RPr->FRPr || !AR->FEG_RPr->FRPr->FEG_RPrContent) return nullptr;
  return AR->FEG_RPr->FRPr->FEG_RPrContent->FEG_RPrBase.get();
}

// Whether ACh is a letter of a complex script, one Word shows in a run's
// w:cs font: Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic, the
// Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, and the Hebrew and
// Arabic presentation forms.
bool BodyComplexScriptChar(char16_t ACh)
{
  return (ACh >= 0x0590 && ACh <= 0x08FF) || (ACh >= 0x0900 && ACh <= 0x109F) || (ACh >= 0x1780 && ACh <= 0x17FF) ||
         (ACh >= 0xFB1D && ACh <= 0xFDFF) || (ACh >= 0xFE70 && ACh <= 0xFEFF);
}

// Whether ACh counts as a letter of another script (Latin, Greek,
// Cyrillic, East Asian, ...); digits, spaces, punctuation, symbols and
// private-use characters count for no script.
bool BodyOtherScriptChar(char16_t ACh)
{
  if (ACh < 0x80) return (ACh >= u'A' && ACh <= u'Z') || (ACh >= u'a' && ACh <= u'z');
  if (ACh < 0xC0 || ACh == 0xD7 || ACh == 0xF7) return false;
  if (ACh >= 0x2000 && ACh <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
  if (ACh >= 0xE000 && ACh <= 0xF8FF) return false;  // private use (symbol fonts)
  if (ACh >= 0xDC00 && ACh <= 0xDFFF) return false;  // counted with the high surrogate
  return !BodyComplexScriptChar(ACh);
}

// Whether the text of a run with properties ARPr is complex script: it is
// marked so (w:rtl, w:cs), or its complex-script letters are at least as
// many as its other letters, and there is one.
bool BodyComplexScript(const W::TEG_RPrBase* ARPr, std::u16string_view AText)
{
  if (ARPr && ((ARPr->FRtl && ARPr->FRtl->GetIsOn()) || (ARPr->FCs && ARPr->FCs->GetIsOn()))) return true;
  size_t complex = 0, other = 0;
  for (const char16_t c : AText) {
    if (BodyComplexScriptChar(c))
      ++complex;
    else if (BodyOtherScriptChar(c))
      ++other;
  }
  return complex > 0 && complex >= other;
}

W::TCT_RPrChange* BodyRPrChange(const W::TCT_R* AR)
{
  if (!AR->FEG_RPr || !AR->FEG_RPr->FRPr || !AR->FEG_RPr->FRPr->FEG_RPrContent) return nullptr;
  return AR->FEG_RPr->FRPr->FEG_RPrContent->FRPrChange.get();
}

// The bits of a cnfStyle value ("101000000000"): up to 32 binary digits,
// rightmost bit 0; other lengths give 0.
// A width in twips as points; widths the file leaves unset, negative ones
// and those past any page (22 inches) count as 0 (not known).
double BodyTwips(int32_t ATwips) { return ATwips > 0 && ATwips <= 31680 ? ATwips / 20.0 : 0; }

// A count of grid columns: 0 when unset or negative, at most the column cap.
int32_t BodyGridCount(int32_t AValue)
{
  if (AValue <= 0 || AValue == kBodyNotSet) return 0;
  const int64_t cap = QELLimit(TQELLimit::DocxColumns);
  if (AValue > cap) {
    QELLimitHit(TQELLimit::DocxColumns);
    return int32_t(cap);
  }
  return AValue;
}

uint16_t BodyCnf(const W::TCT_Cnf* ACnf)
{
  if (!ACnf) return 0;
  const std::u16string& s = ACnf->FVal;
  if (s.empty() || s.size() > 32) return 0;
  uint32_t v = 0;
  for (char16_t c : s) v = (v << 1) | (c == u'1' ? 1u : 0u);
  return uint16_t(v & 0xFFFFu);
}

// A page-number or page-count instruction ("PAGE", " NUMPAGES \\* Arabic ").
bool BodyIsPageField(const std::u16string& AInstr)
{
  const std::u16string t = Trim(AInstr);
  size_t n = 0;
  while (n < t.size() && t[n] > u' ') ++n;
  const TQELSimpleFieldType kind = QELSimpleFieldTypeByName(t.substr(0, n));
  return kind == asftPage || kind == asftNumpages;
}

std::u16string BodyIdText(int32_t AId)
{
  return IntToStr(AId);
}

// Run-level content holding inserted, deleted or moved runs.
bool BodyHasChanges(const W::TEG_RunLevelElts* AElts)
{
  return AElts && (AElts->FInsXpgList || AElts->FDelXpgList || AElts->FMoveFromXpgList || AElts->FMoveToXpgList);
}

// A run made as the owner of its simple field.
bool BodyOwnsField(const TQELCharRun* ARun)
{
  return ARun && ARun->Type_() == acrtSimpleField && static_cast<const TQELCharRunSimpleField*>(ARun)->GetOwnsField();
}

// The run's w:drawing is a picture: one is found in it, and it holds no
// text box (a picture inside a text box is the box's content).
bool BodyDrawingIsPicture(const W::TEG_RunInnerContent* AInner)
{
  xpgQELWordDrawing::TCT_WordDrawing* d = AInner ? AInner->FWordDrawing.get() : nullptr;
  return d && ((d->FAnchor && d->FAnchor->FPict) || (d->FInline && d->FInline->FPict)) &&
         !TQELReadDOCX::DrawingHoldsTextBoxes(d, AInner->FWordDrawingKept.get());
}

// The run content read from the choice of an mc:AlternateContent holds
// something the reader makes a graphic of: a picture drawing or VML.
bool BodyChoiceRead(const W::TEG_RunInnerContent* AInner)
{
  if (!AInner) return false;
  if (AInner->FPict || AInner->FObject) return true;
  return BodyDrawingIsPicture(AInner);
}

// Visits the items of AList in order, going into the list AInner gives for
// an item (a content control's or custom XML's content) in its place, at
// most XmlDepth lists deep; AVisit takes every other item.
template <typename TList, typename TInner, typename TVisit>
void BodyWalk(TList* AList, TInner AInner, TVisit AVisit)
{
  const size_t maxDepth = size_t(QELLimit(TQELLimit::XmlDepth));
  std::vector<std::pair<TList*, int32_t>> stack;
  if (AList) stack.push_back({AList, 0});
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->Count()) {
      stack.pop_back();
      continue;
    }
    auto* item = top.first->GetItems(top.second++);
    if (TList* inner = AInner(item)) {
      if (stack.size() < maxDepth) stack.push_back({inner, 0});
    } else {
      AVisit(item);
    }
  }
}

// The rows of a row-level content control or custom XML element, read in
// its place; nil for any other item.
W::TCT_RowContentXpgList* BodyInnerRows(W::TCT_RowContent* AItem)
{
  if (AItem->FSdt && AItem->FSdt->FSdtContent && AItem->FSdt->FSdtContent->FEG_ContentRowContent)
    return AItem->FSdt->FSdtContent->FEG_ContentRowContent->FRows.get();
  if (AItem->FCustomXml && AItem->FCustomXml->FEG_ContentRowContent)
    return AItem->FCustomXml->FEG_ContentRowContent->FRows.get();
  return nullptr;
}

// The content of every cell of ATbl, row by row and cell by cell (rows and
// cells inside content controls and custom XML in their places).
std::vector<W::TCT_BlockContents*> BodyTableCells(W::TCT_Tbl* ATbl)
{
  std::vector<W::TCT_BlockContents*> cells;
  auto innerCells = [](W::TCT_CellContent* AItem) -> W::TEG_ContentCellContent* {
    if (AItem->FSdt && AItem->FSdt->FSdtContent && AItem->FSdt->FSdtContent->FEG_ContentCellContent)
      return AItem->FSdt->FSdtContent->FEG_ContentCellContent.get();
    if (AItem->FCustomXml && AItem->FCustomXml->FEG_ContentCellContent)
      return AItem->FCustomXml->FEG_ContentCellContent.get();
    return nullptr;
  };
  BodyWalk(ATbl->FRows.get(), BodyInnerRows, [&](W::TCT_RowContent* ARow) {
    if (!ARow->FTr) return;
    BodyWalk(ARow->FTr->FEG_ContentCellContent.get(), innerCells, [&](W::TCT_CellContent* ACell) {
      if (ACell->FTc && ACell->FTc->GetBlockContents()) cells.push_back(ACell->FTc->GetBlockContents());
    });
  });
  return cells;
}

// A group that opens a range: bookmark, comment or move range start.
bool BodyMarkupBegins(const W::TEG_RangeMarkupElements* AMarkup)
{
  return AMarkup->IsBegin() || AMarkup->FMoveFromRangeStart || AMarkup->FMoveToRangeStart;
}

}  // namespace

// ---- Block content -------------------------------------------------------------------

void TQELReadDOCX::DoParas(TQELLogParas* AParas, W::TCT_BlockContents* AContents, bool AReleaseRead)
{
  if (!AParas || !AContents) return;
  TParasWalk walk(AParas, AContents, AReleaseRead);
  DoParasStep(walk, true);
}

void TQELReadDOCX::DoParasStep(TParasWalk& AWalk, bool AFinal)
{
  TQELLogParas* const paras = AWalk.Paras;
  W::TCT_BlockContents* const contents = AWalk.Contents;
  W::TEG_RangeMarkupElements*& pending = AWalk.Pending;
  W::TEG_RunLevelElts*& pendingPerms = AWalk.PendingPerms;
  std::vector<TParasWalk::TFrame>& stack = AWalk.Stack;
  // With ReleaseRead the items of the list before AWalk.Released are freed.
  // Freed right after they are read, their objects are still in the cache
  // and their memory serves the model being built; the part's tree is the
  // largest thing a load holds.
  while (!stack.empty()) {
    TParasWalk::TFrame& top = stack.back();
    // Only between top-level items (none is being read) and while no range
    // mark read from an earlier item waits for the next paragraph.
    if (AWalk.ReleaseRead && stack.size() == 1 && !pending && !pendingPerms && !FPendingMarkup) {
      for (; AWalk.Released < top.Index; ++AWalk.Released) contents->SetItems(AWalk.Released, nullptr);
      // The main text's runs are combined (Cleanup) while they are in the
      // cache too: every item but the last, which markup read later may
      // still add to, when nothing open can reach back into them. A
      // right-to-left text is not combined.
      if (!FVisualOrder && paras == FDoc->GetLogParas() && NoRangeOpen())
        for (; FCombined < paras->Count() - 1; ++FCombined) CleanupItem(paras->GetItems(FCombined));
    }
    if (top.Index >= top.List->Count()) {
      // The top-level list may still grow while it is parsed.
      if (!AFinal && stack.size() == 1) return;
      stack.pop_back();
      continue;
    }
    W::TCT_BlockContent* item = top.List->GetItems(top.Index++);
    if (FBudget) FBudget->Check();
    if (item->FP) {
      // A paragraph has the properties of its own w:pPr only: not those an
      // editor gives a new paragraph (the previous one's, the list step,
      // the typing format).
      TQELLogPara* para = paras->_Add(static_cast<const TQELPAPX*>(nullptr));
      para->SetContentControl(top.Control);
      if (pendingPerms) {
        DoPermissions(pendingPerms, para);
        pendingPerms = nullptr;
      }
      if (pending) {
        DoMarkup(pending, para);
        pending = nullptr;
      }
      DoPara(item->FP.get(), para);
    } else if (item->FTbl && FTableDepth >= QELLimit(TQELLimit::DocxTableDepth)) {
      // Nested deeper than kept: the table's cells are read as this
      // container's items, in their order (their own tables so too).
      QELSayTablesFlattened(FDoc->GetErrors(), TQELLimit::DocxTableDepth, FTablesFlatSaid);
      const TQELContentControl* control = top.Control;
      const std::vector<W::TCT_BlockContents*> cells = BodyTableCells(item->FTbl.get());
      for (auto it = cells.rbegin(); it != cells.rend(); ++it) stack.push_back({*it, 0, control});
    } else if (item->FTbl) {
      TQELTable* table = paras->AddTable();
      table->SetContentControl(top.Control);
      DoTable(item->FTbl.get(), table);
    } else if (item->FSdt) {
      // The control's items are read as the container's own; each names
      // the control, so that a save writes it back around them.
      if (item->FSdt->FSdtContent && item->FSdt->FSdtContent->FBlockContents &&
          stack.size() < size_t(QELLimit(TQELLimit::XmlDepth))) {
        const TQELContentControl* control = DoContentControl(paras, item->FSdt.get(), top.Control);
        stack.push_back({item->FSdt->FSdtContent->FBlockContents.get(), 0, control});
      }
    } else if (item->FCustomXml) {
      if (item->FCustomXml->FBlockContents && stack.size() < size_t(QELLimit(TQELLimit::XmlDepth)))
        stack.push_back({item->FCustomXml->FBlockContents.get(), 0, top.Control});
    } else if (item->FKept) {
      // Another document embedded whole (w:altChunk: HTML, RTF or a
      // package of its own) is kept for saving but not read: said.
      const std::u16string& name = item->FKept->FName;
      if (name.size() >= 8 && name.compare(name.size() - 8, 8, u"altChunk") == 0)
        if (TQELErrorManager* errors = FDoc->GetErrors())
          errors->Warning({u"w:altChunk " + item->FKept->AttributeValue(u"r:id"),
                           u"the embedded document it names is not shown"},
                          QELDocxWarnPartSkipped);
    } else if (item->FEG_RunLevelElts) {
      W::TEG_RunLevelElts* elts = item->FEG_RunLevelElts.get();
      // Permission starts between blocks open at the next paragraph; ends
      // close at the last one.
      if (elts->FPermStartXpgList && elts->FPermStartXpgList->Count() > 0) pendingPerms = elts;
      if (elts->FPermEndXpgList && elts->FPermEndXpgList->Count() > 0) {
        if (TQELLogPara* last = paras->_LastPara())
          for (int32_t i = 0; i < elts->FPermEndXpgList->Count(); ++i)
            EndPermission(elts->FPermEndXpgList->GetItems(i), last);
      }
      if (W::TEG_RangeMarkupElements* m = elts->FEG_RangeMarkupElements.get()) {
        if (BodyMarkupBegins(m))
          pending = m;
        else if (TQELLogPara* last = paras->_LastPara())
          DoMarkup(m, last);
      }
    }
  }
}

const TQELContentControl* TQELReadDOCX::DoContentControl(TQELLogParas* AParas, const W::TCT_SdtBlock* ASdt,
                                                         const TQELContentControl* AParent)
{
  TQELContentControl* c = AParas->AddContentControl(AParent);
  const W::TCT_SdtPr* pr = ASdt->FSdtPr.get();
  if (!pr) return c;
  // Each property is a list of one element in the file; the first counts.
  auto first = [](const auto& AList) { return AList && AList->Count() > 0 ? AList->GetItems(0) : nullptr; };
  auto on = [&](const auto& AList) {
    const W::TCT_OnOff* v = first(AList);
    return v && v->GetIsOn();
  };
  if (const W::TCT_DecimalNumber* id = first(pr->FIdXpgList); id && id->FVal != 0x7FFFFFF0) {
    c->FHasId = true;
    c->FId = id->FVal;
  }
  if (const W::TCT_String* alias = first(pr->FAliasXpgList)) c->FAlias = alias->FVal;
  if (const W::TCT_String* tag = first(pr->FTagXpgList)) c->FTag = tag->FVal;
  if (const W::TCT_Lock* lock = first(pr->FLockXpgList); lock && lock->FVal >= 0 && lock->FVal < W::TST_Lock_Count)
    c->FLock = std::u16string(W::StrTST_Lock[lock->FVal]);
  c->FTemporary = on(pr->FTemporaryXpgList);
  c->FShowingPlaceholder = on(pr->FShowingPlcHdrXpgList);
  if (const W::TCT_Placeholder* ph = first(pr->FPlaceholderXpgList); ph && ph->FDocPart)
    c->FPlaceholder = ph->FDocPart->FVal;
  const W::TCT_SdtDocPart* part = first(pr->FDocPartObjXpgList);
  if (part) c->FKind = acckDocPartObj;
  else if ((part = first(pr->FDocPartListXpgList))) c->FKind = acckDocPartList;
  if (part) {
    if (part->FDocPartGallery) c->FDocPartGallery = part->FDocPartGallery->FVal;
    if (part->FDocPartCategory) c->FDocPartCategory = part->FDocPartCategory->FVal;
    c->FDocPartUnique = part->FDocPartUnique && part->FDocPartUnique->GetIsOn();
  } else if (first(pr->FRichTextXpgList)) c->FKind = acckRichText;
  else if (first(pr->FTextXpgList)) c->FKind = acckText;
  else if (first(pr->FGroupXpgList)) c->FKind = acckGroup;
  else if (first(pr->FBibliographyXpgList)) c->FKind = acckBibliography;
  else if (first(pr->FCitationXpgList)) c->FKind = acckCitation;
  else if (first(pr->FEquationXpgList)) c->FKind = acckEquation;
  else if (first(pr->FPictureXpgList)) c->FKind = acckPicture;
  return c;
}

void TQELReadDOCX::DoMainBody()
{
  // The body is read item by item while the part is parsed, each item
  // freed once it is read (as DoParas with AReleaseRead does), so the
  // part's tree never holds more than a few items.
  W::TCT_Document* doc = FManager->FDocument;
  std::optional<TParasWalk> walk;
  auto step = [&](bool AFinal) {
    W::TCT_Body* body = doc ? doc->FBody.get() : nullptr;
    if (!body) return;
    if (!walk) walk.emplace(FDoc->GetLogParas(), body->FBlockContents.get(), true);
    if (walk->Paras && walk->Contents) DoParasStep(*walk, AFinal);
  };
  FManager->ReadMainBody([&] { step(false); });
  step(true);
  // What a field left open to the end holds.
  PutPendingInVisualOrder();
}

void TQELReadDOCX::PutPendingInVisualOrder()
{
  for (TQELLogPara* para : FVisualPending) para->PutRunsInVisualOrder();
  FVisualPending.clear();
}

void TQELReadDOCX::DoPara(W::TCT_P* AP, TQELLogPara* APara)
{
  if (!AP || !APara) return;
  const bool paraRTL = ParaRightToLeft(AP->FPPr.get());
  // The body's right-to-left paragraphs, and those of its text boxes (and
  // boxes inside them), hold their runs in visual order, as the model and
  // the writer take them; the file holds them in logical order, so they
  // are read in it (fields, hyperlinks and ranges open before they close)
  // and turned around once the paragraph is whole. A left-to-right
  // paragraph keeps the file's order.
  const bool body = FVisualOrder && (FCurrDoc == FDoc || (FCurrDoc && FCurrDoc->GetType() == aldtTextBox));
  const bool visual = body && paraRTL;
  const int32_t graphicsBefore = APara->GetGraphics() ? APara->GetGraphics()->Count() : 0;
  FTextRunSearch = TTextRunSearch();
  if (AP->FEG_PContents && AP->FEG_PContents->Count() > 0) DoPContents(AP->FEG_PContents.get(), APara);
  if (AP->FRunsCut) DoParaCut(AP, APara);
  if (visual) {
    // The graphics anchored here stand in visual order too (the list is
    // made with the first of them).
    if (TQELGraphicObjList* graphics = APara->GetGraphics())
      for (int32_t a = graphicsBefore, b = graphics->Count() - 1; a < b; ++a, --b) graphics->Exchange(a, b);
    FVisualPending.push_back(APara);
  }
  // A field still open (a table of contents over many paragraphs) decides
  // how its parts group once it has closed; a note read on the way, with
  // no field open of its own, does not end the body's.
  if (body && FFieldsStack.empty()) PutPendingInVisualOrder();

  W::TCT_PPr* ppr = AP->FPPr.get();
  if (ppr && ppr->FSectPr) {
    auto sep = std::make_unique<TQELSEP>(FDoc->GetSEP(), FDoc->GetDOP());
    TQELSEP* s = APara->AddSEP(FDoc->GetSEP(), std::move(sep), astUndefined);
    DoSEP(ppr->FSectPr.get(), s);
  }
  if (ppr) {
    TQELPAPX* papx = APara->AddPAPX();
    DoPAPX(ppr, papx);
    if (W::TCT_PPrChange* ch = ppr->FPPrChange.get()) {
      if (TQELRevision* rev = FDoc->GetRevision()) {
        std::unique_ptr<TQELRevisionData> data =
            rev->FileAdd(ch->FId == kBodyNotSet ? 0 : ch->FId, ch->FDate, ch->FAuthor, artFormatPAPX);
        // The paragraph's formatting before the change, kept with the
        // change so that rejecting it can restore them.
        if (auto* old = dynamic_cast<TQELRevisionDataPAPX*>(data.get()); old && ch->FPPr)
          DoPAPXBase(ch->FPPr.get(), old->AddPAPX(FDoc->GetMasterPAP()));
        if (data) papx->AddRevision(std::move(data));
      }
    }
    if (ppr->FPPrBase && ppr->FPPrBase->FFramePr) {
      const W::TCT_FramePr* f = ppr->FPPrBase->FFramePr.get();
      TQELParaFrame* fr = APara->AddFrame();
      auto raw = [](int32_t AValue, int32_t AOld) { return AValue == kBodyNotSet ? AOld : AValue; };
      fr->FDropCap = raw(f->FDropCap, fr->FDropCap);
      fr->FLines = raw(f->FLines, fr->FLines);
      fr->FW = raw(f->FW, fr->FW);
      fr->FH = raw(f->FH, fr->FH);
      fr->FVSpace = raw(f->FVSpace, fr->FVSpace);
      fr->FHSpace = raw(f->FHSpace, fr->FHSpace);
      fr->FWrap = raw(f->FWrap, fr->FWrap);
      fr->FHAnchor = raw(f->FHAnchor, fr->FHAnchor);
      fr->FVAnchor = raw(f->FVAnchor, fr->FVAnchor);
      fr->FX = raw(f->FX, fr->FX);
      fr->FXAlign = raw(f->FXAlign, fr->FXAlign);
      fr->FY = raw(f->FY, fr->FY);
      fr->FYAlign = raw(f->FYAlign, fr->FYAlign);
      fr->FHRule = raw(f->FHRule, fr->FHRule);
      fr->FAnchorLock = raw(f->FAnchorLock, fr->FAnchorLock);
    }
  }

  DoStyleNumbering(ppr, APara);
  // The direction is the paragraph's own, also without properties in the
  // file (it then runs as its section): the runs were taken in its order.
  if (paraRTL || APara->GetPAPX()) APara->AddPAPX()->FRTL = paraRTL;

  // A page break that opens the paragraph stays its first run: the
  // paginator starts a page at such a paragraph, and the writer puts it
  // back where the file had it.
  TQELCharRuns* runs = APara->GetCharRuns();
  if (runs->Count() == 0) {
    TQELCharRun* r = runs->Add();
    r->SetReadOnly(!FInFormField);
    // An empty paragraph is as high as its mark: its one run takes the
    // mark's formatting, which runs with text do not.
    if (const TQELPAPX* papx = APara->GetPAPX(); papx && papx->FCHPX && papx->FCHPX->Count() > 0)
      r->AddCHPX()->Assign(papx->FCHPX.get(), nullptr);
  }
}

void TQELReadDOCX::DoStyleNumbering(W::TCT_PPr* APPr, TQELLogPara* APara)
{
  const W::TCT_NumPr* own = APPr && APPr->FPPrBase ? APPr->FPPrBase->FNumPr.get() : nullptr;
  if (own && own->FNumId) return;
  TQELPAPX* papx = APara->GetPAPX();
  TQELStyle* style = papx ? papx->GetStyle() : nullptr;
  // Without a style of its own: the style the file marks as the default.
  if (!style && FDoc->GetStyles())
    if (TQELStyle* d = FDoc->GetStyles()->DefaultPara(); d && d->FDefault) style = d;
  // Along the based-on chain (a cycle ends at the step cap).
  TQELNumbering* found = nullptr;
  for (int32_t n = 0; style && n < 64 && !found; ++n, style = style->FBasedOn) {
    auto* ps = dynamic_cast<TQELParaStyle*>(style);
    if (ps && ps->FPAPX && ps->FPAPX->Has(zopiNumbering)) found = dynamic_cast<TQELNumbering*>(ps->FPAPX->GetNumbering());
  }
  if (!found) return;
  TQELNumbering* level = found;
  if (own && own->FIlvl && found->FNumList) {
    const int32_t want = std::clamp(own->FIlvl->FVal, 0, QELMaxNumberingLevels - 1);
    if (want < found->FNumList->Count()) level = found->FNumList->GetItems(want);
  }
  APara->AddPAPX()->SetNumbering(level);
}

namespace {

// Content a hyperlink or simple field reads as runs of its own: runs,
// changes, containers of content, nested fields and links.
bool BodyItemHasContent(const W::TEG_PContent* AItem)
{
  if (AItem->FFldSimple || AItem->FHyperlink) return true;
  const W::TEG_ContentRunContent* crc = AItem->FEG_ContentRunContent.get();
  if (!crc) return false;
  return (crc->FRuns && crc->FRuns->Count() > 0) || BodyHasChanges(crc->FEG_RunLevelElts.get()) ||
         (crc->FSdt && crc->FSdt->FSdtContent) || crc->FSmartTag || crc->FCustomXml || !crc->FDirs.empty();
}

}  // namespace

bool TQELReadDOCX::DoPContents(W::TEG_PContentList* AList, TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField)
{
  if (!AList || !APara) return false;
  const int32_t n = AList->Count();
  bool taken = false;
  for (int32_t k = 0; k < n; ++k)
    if (DoPContent(AList->GetItems(k), APara, AField, AOwnsField && !taken)) taken = true;
  return taken;
}

bool TQELReadDOCX::DoPContainer(xpgQELCommon::TXPGBase* AContainer, TQELLogPara* APara, TQELMonoField* AField,
                                bool AOwnsField, bool& ATaken)
{
  W::TEG_PContentList* list = nullptr;
  const bool rtl = FDirRTL;
  if (auto* sdt = dynamic_cast<W::TCT_SdtRun*>(AContainer))
    list = sdt->FSdtContent ? sdt->FSdtContent->FEG_PContents.get() : nullptr;
  else if (auto* tag = dynamic_cast<W::TCT_SmartTagRun*>(AContainer))
    list = tag->FEG_PContents.get();
  else if (auto* custom = dynamic_cast<W::TCT_CustomXmlRun*>(AContainer))
    list = custom->FEG_PContents.get();
  else if (auto* dir = dynamic_cast<W::TCT_DirContentRun*>(AContainer)) {
    // The direction the model keeps: a run's own right to left.
    list = dir->FEG_PContents.get();
    FDirRTL = dir->RightToLeft();
  } else
    return false;
  if (DoPContents(list, APara, AField, AOwnsField)) ATaken = true;
  FDirRTL = rtl;
  return true;
}

bool TQELReadDOCX::DoPContent(W::TEG_PContent* AItem, TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField)
{
  bool taken = false;
  auto own = [&] { return AOwnsField && !taken; };
  if (W::TEG_ContentRunContent* crc = AItem->FEG_ContentRunContent.get()) {
    if (crc->FEG_RunLevelElts && crc->FEG_RunLevelElts->FEG_RangeMarkupElements)
      DoMarkup(crc->FEG_RunLevelElts->FEG_RangeMarkupElements.get(), APara);
    if (crc->FEG_RunLevelElts) DoPermissions(crc->FEG_RunLevelElts.get(), APara);
    if (crc->FRuns && DoCharRuns(crc->FRuns.get(), APara, own(), AField)) taken = true;
    if (crc->FSdt) DoPContainer(crc->FSdt.get(), APara, AField, own(), taken);
    if (crc->FSmartTag) DoPContainer(crc->FSmartTag.get(), APara, AField, own(), taken);
    if (crc->FCustomXml) DoPContainer(crc->FCustomXml.get(), APara, AField, own(), taken);
    for (const auto& dir : crc->FDirs) DoPContainer(dir.get(), APara, AField, own(), taken);
    if (crc->FEG_RunLevelElts && DoRevisionChanges(crc->FEG_RunLevelElts.get(), APara, AField, own())) taken = true;
  }
  // Inside a hyperlink or field a nested one is read as runs of the outer.
  if (AField) {
    if (AItem->FFldSimple && DoPContents(AItem->FFldSimple->FEG_PContents.get(), APara, AField, own())) taken = true;
    if (AItem->FHyperlink && DoPContents(AItem->FHyperlink->FPContents.get(), APara, AField, own())) taken = true;
    return taken;
  }
  if (W::TCT_SimpleField* fs = AItem->FFldSimple.get()) {
    W::TEG_PContentList* contents = fs->FEG_PContents.get();
    const int32_t m = contents ? contents->Count() : 0;
    std::unique_ptr<TQELSimpleField> field;
    TQELSimpleField* f = nullptr;
    for (int32_t j = 0; j < m; ++j) {
      W::TEG_PContent* c = contents->GetItems(j);
      if (j == 0) {
        field = CreateSimpleField(fs->FInstr);
        f = field.get();
        if (f) f->FLocked = fs->FFldLock == W::stooTrue;
      }
      if (!f) break;
      const bool ownField = field != nullptr;
      bool fieldTaken = false;
      if (BodyItemHasContent(c))
        fieldTaken = DoPContent(c, APara, f, ownField);
      else {
        TQELCharRun* r = DoCharRun(APara, f, ownField);
        fieldTaken = ownField && r != nullptr;
      }
      if (fieldTaken) field.release();
    }
  }
  if (W::TCT_Hyperlink* hl = AItem->FHyperlink.get()) {
    TQELHyperlinks* links = FDoc->GetHyperlinks();
    TQELHyperlink* link = nullptr;
    if (links) {
      IndexLinks();
      if (!hl->FR_Id.empty()) {
        const auto found = FLinks.ById.find(hl->FR_Id);
        link = found != FLinks.ById.end() ? found->second : nullptr;
      } else if (!hl->FAnchor.empty()) {
        // The link of that address (any kind), else a new bookmark link.
        const auto found = FLinks.ByAddress.find(hl->FAnchor);
        link = found != FLinks.ByAddress.end() ? found->second : links->Add(hl->FAnchor, ahtBookmark);
      }
    }
    W::TEG_PContentList* contents = hl->FPContents.get();
    const int32_t m = contents ? contents->Count() : 0;
    for (int32_t j = 0; j < m; ++j) {
      W::TEG_PContent* c = contents->GetItems(j);
      if (BodyItemHasContent(c))
        DoPContent(c, APara, link, false);
      else if (link)
        DoCharRun(APara, link, false);
    }
  }
  return taken;
}

void TQELReadDOCX::IndexLinks()
{
  const TQELHyperlinks* links = FDoc->GetHyperlinks();
  const int32_t n = links ? links->Count() : 0;
  if (n < FLinks.Indexed) FLinks = TLinkIndex();  // the list was emptied: start afresh
  for (; FLinks.Indexed < n; ++FLinks.Indexed) {
    TQELHyperlink* h = links->GetItems(FLinks.Indexed);
    FLinks.ById.emplace(h->FId, h);
    FLinks.ByAddress.emplace(h->FAddress, h);
  }
}

// ---- Runs ---------------------------------------------------------------------------

bool TQELReadDOCX::DoCharRuns(W::TCT_RXpgList* ARuns, TQELLogPara* APara, bool AOwnsField, TQELMonoField* AField)
{
  if (!ARuns) return false;
  bool taken = false;
  for (int32_t i = 0; i < ARuns->Count(); ++i) {
    W::TCT_R* r = ARuns->GetItems(i);
    const bool own = AOwnsField && !taken;
    TQELCharRun* made = DoCharRun(r, APara, own, AField);
    if (own && BodyOwnsField(made)) taken = true;
  }
  return taken;
}

void TQELReadDOCX::DoRunProps(W::TCT_R* AR, TQELCharRun* ARun)
{
  W::TEG_RPrBase* base = BodyRPrBase(AR);
  if (!base && !BodyRPrChange(AR)) return;
  TQELCHPX* chpx = ARun->AddCHPX();
  // The run's text decides which of its fonts it is in.
  static const std::u16string kNoText;
  const bool complex = BodyComplexScript(base, AR->FEG_RPr ? AR->FEG_RPr->FT : kNoText);
  DoCHPX(base, chpx, complex);
  if (W::TCT_RPrChange* ch = BodyRPrChange(AR)) {
    if (TQELRevision* rev = FDoc->GetRevision()) {
      std::unique_ptr<TQELRevisionData> data =
          rev->FileAdd(ch->FId == kBodyNotSet ? 0 : ch->FId, ch->FDate, ch->FAuthor, artFormatCHPX);
      // The run's formatting before the change.
      if (auto* old = dynamic_cast<TQELRevisionDataCHPX*>(data.get()); old && ch->FRPr && ch->FRPr->FEG_RPrBase)
        DoCHPX(ch->FRPr->FEG_RPrBase.get(), old->AddCHPX(FDoc->GetMasterCHP()), complex);
      if (data) chpx->AddRevision(std::move(data));
    }
  }
  ARun->DeleteCHPXIfEmpty();
}

// The run content of a w:r by its writing position (its kind): the
// pieces that stand for characters, breaks and tabs, and what the run
// itself makes (its text, a note mark, a field character or instruction).
enum TQELReadDOCX::TRunKind : int32_t {
  rkBr = 0,
  rkDelText = 2,
  rkInstrText = 3,
  rkNoBreakHyphen = 5,
  rkSoftHyphen = 6,
  rkFootnoteRef = 14,
  rkSym = 18,
  rkCr = 20,
  rkTab = 21,
  rkFldChar = 24,
  rkRuby = 25,
  rkFootnoteReference = 26,
  rkPtab = 30,
  rkAllKinds = 32,
};

// What the steps of reading one w:r share.
struct TQELReadDOCX::TRunRead {
  W::TCT_R* R;
  TQELLogPara* Para;
  W::TEG_RunInnerContent* Inner;  // nil for a run of properties and text only
  TQELCharRuns* Runs;
  // Inside a hyperlink or simple field the characters belong to it; the
  // first run that can owns the field while OwnLeft holds.
  TQELMonoField* Field;
  bool OwnLeft;
  TQELCharRun* Owner = nullptr;  // the run that took ownership of Field
  TQELCharRun* Last = nullptr;   // the last piece made
};

namespace {

// The run holds pieces (characters, breaks, tabs) and nothing the run
// itself makes or places (text, field content, notes, graphics).
bool BodyRunPiecesOnly(const W::TEG_RunInnerContent* AInner)
{
  return AInner && !AInner->FFldChar && !AInner->FInstrText && !AInner->FDelText && !AInner->FWordDrawing &&
         !AInner->FPict && !AInner->FObject && !AInner->FFootnoteReference && !AInner->FEndnoteReference &&
         !AInner->FFootnoteRef && !AInner->FEndnoteRef &&
         (AInner->FTab || AInner->FBr || AInner->FCr || AInner->FPtab || AInner->FNoBreakHyphen ||
          AInner->FSoftHyphen || AInner->FSym || AInner->FRuby);
}

// The kind of what a run without text makes; -1 for plain text.
int32_t BodyMadeKind(const W::TEG_RunInnerContent* AInner)
{
  if (!AInner) return -1;
  if (AInner->FFootnoteReference || AInner->FEndnoteReference) return TQELReadDOCX::rkFootnoteReference;
  if (AInner->FFootnoteRef || AInner->FEndnoteRef) return TQELReadDOCX::rkFootnoteRef;
  if (AInner->FFldChar) return TQELReadDOCX::rkFldChar;
  if (AInner->FInstrText) return TQELReadDOCX::rkInstrText;
  if (AInner->FDelText) return TQELReadDOCX::rkDelText;
  return -1;
}

// A positional tab keeps where it goes: its alignment, whether its place
// is taken between the margins or the indents, and its leader (a value
// the file does not name: left, margins, none).
void BodyPositionalTab(const W::TCT_PTab* APTab, TQELCharRunTab* ATab)
{
  TQELPositionalTab& place = ATab->FPositional.emplace();
  place.Alignment = APTab->FAlignment == W::stptaCenter  ? atsaCenter
                    : APTab->FAlignment == W::stptaRight ? atsaRight
                                                         : atsaLeft;
  place.RelativeToIndent = APTab->FRelativeTo == W::stptrtIndent;
  switch (APTab->FLeader) {
    case W::stptlDot: place.Leader = atslDot; break;
    case W::stptlHyphen: place.Leader = atslHyphen; break;
    case W::stptlUnderscore: place.Leader = atslUnderscore; break;
    case W::stptlMiddleDot: place.Leader = atslMiddleDot; break;
    default: place.Leader = atslNone; break;
  }
}

const std::u16string& BodyRunText(const W::TCT_R* AR)
{
  static const std::u16string kNoText;
  return AR->FEG_RPr ? AR->FEG_RPr->FT : kNoText;
}

}  // namespace

TQELCharRun* TQELReadDOCX::DoCharRun(W::TCT_R* AR, TQELLogPara* APara, bool AOwnsField, TQELMonoField* AField)
{
  if (!AR || !APara) return nullptr;
  // A run read from a branch of an mc:AlternateContent repeats what the
  // run that keeps the element says.
  if (AR->FInAlternateContent) return nullptr;
  if (BeyondParagraphLimits(AR, APara)) return nullptr;
  TRunRead read{AR, APara, AR->FEG_RunInnerContent.get(), APara->GetCharRuns(), AField, AOwnsField};
  // The run that keeps it: when its choice holds nothing this reader reads
  // (a DrawingML shape or group), the VML shapes of the fallback stand in,
  // so that the text boxes of Word 2010 drawings show.
  bool fallbackRead = false;
  if (AR->FAlternateContent && !BodyChoiceRead(read.Inner))
    fallbackRead = DoAlternateFallback(AR->FAlternateContent.get(), APara);
  const bool hasText = !BodyRunText(AR).empty();
  if (!hasText && BodyRunPiecesOnly(read.Inner)) {
    TQELCharRun* last = DoRunPieces(read, 0, rkAllKinds);
    return read.Owner ? read.Owner : last;
  }
  DoRunGraphics(read.Inner, APara, fallbackRead);

  // What the run itself makes stands where its kind does among the pieces.
  const int32_t madeKind = hasText ? -1 : BodyMadeKind(read.Inner);
  DoRunPieces(read, 0, madeKind);
  TQELCharRun* made = DoRunMade(read);
  if (made) FinishMadeRun(read, made);
  DoRunPieces(read, madeKind + 1, rkAllKinds);
  if (!made) return read.Owner;
  return read.Owner && !BodyOwnsField(made) ? read.Owner : made;
}

void TQELReadDOCX::DoRunGraphics(W::TEG_RunInnerContent* AInner, TQELLogPara* APara, bool AFallbackRead)
{
  // Drawings and VML: graphics of the paragraph (inline ones as graphic
  // runs); the run itself is read on as any other.
  if (!AInner) return;
  if (xpgQELWordDrawing::TCT_WordDrawing* d = AInner->FWordDrawing.get()) {
    if (BodyDrawingIsPicture(AInner))
      DoPict(d, APara);
    else if (!AFallbackRead)
      // No VML stands in: the DrawingML text boxes themselves, so that
      // their text is not lost.
      DoDrawingTextBoxes(d, AInner->FWordDrawingKept.get(), APara);
  }
  if (AInner->FPict) DoShape(AInner->FPict->FVMLReader.get(), AInner->FPict->GetTextBox(), APara);
  if (AInner->FObject) DoShape(AInner->FObject->FVMLReader.get(), nullptr, APara);
}

TQELCharRun* TQELReadDOCX::DoRunMade(TRunRead& ARead)
{
  W::TEG_RunInnerContent* inner = ARead.Inner;
  TQELCharRun* made = nullptr;
  if (inner && (inner->FFootnoteReference || inner->FEndnoteReference))
    made = DoNoteReference(inner, ARead.Runs);
  else if (inner && (inner->FFootnoteRef || inner->FEndnoteRef))
    made = DoNoteMark(inner, ARead.Runs);
  if (!made && inner && inner->FFldChar) made = DoComplexField(inner->FFldChar.get(), ARead.Para);
  if (!made && inner && inner->FInstrText && !FFieldsStack.empty()) {
    // An instruction adds to the field open around it and makes no run.
    if (TQELComplexField* field = FFieldsStack.back()->AsComplex()) {
      const std::u16string& add = inner->FInstrText->FContent;
      if (field->GetInstrText() != add) field->SetInstrText(field->GetInstrText() + add);
    }
    return nullptr;
  }
  if (made) return made;
  return ARead.Field ? DoCharRun(ARead.Para, ARead.Field, ARead.OwnLeft) : ARead.Runs->Add();
}

TQELCharRun* TQELReadDOCX::DoNoteReference(W::TEG_RunInnerContent* AInner, TQELCharRuns* ARuns)
{
  // A reference to a note read before the body; an unknown id adds nothing.
  const bool endnote = !AInner->FFootnoteReference;
  TQELFootnotesList* list = endnote ? FDoc->GetEndnotesList() : FDoc->GetFootnotesList();
  W::TCT_FtnEdnRef* ref = endnote ? AInner->FEndnoteReference.get() : AInner->FFootnoteReference.get();
  TQELFootnoteItem* note = FindNote(list, endnote, ref->FId);
  if (!note) return nullptr;
  TQELCharRunFootnote* run = endnote ? ARuns->AddEndnoteRef() : ARuns->AddFootnoteRef();
  run->FFootnote = note;
  run->SetCustomMark(W::XPGOnOffIsOn(ref->FCustomMarkFollows));
  return run;
}

TQELCharRun* TQELReadDOCX::DoNoteMark(W::TEG_RunInnerContent* AInner, TQELCharRuns* ARuns)
{
  // The mark inside a note's own text: the note last added.
  const bool endnote = !AInner->FFootnoteRef;
  TQELFootnotesList* list = endnote ? FDoc->GetEndnotesList() : FDoc->GetFootnotesList();
  if (!list || list->Count() == 0) return nullptr;
  TQELCharRunFootnote* run = endnote ? ARuns->AddEndnote() : ARuns->AddFootnote();
  run->FFootnote = list->Last();
  return run;
}

void TQELReadDOCX::FinishMadeRun(TRunRead& ARead, TQELCharRun* AMade)
{
  W::TCT_R* const AR = ARead.R;
  if (AMade->Type_() != acrtLinked) {
    DoRunProps(AR, AMade);
    if (FDirRTL) AMade->AddCHPX()->SetRTL(true);
  }
  const bool noteRun = AMade->Type_() == acrtFootnote || AMade->Type_() == acrtFootnoteRef;
  if (!noteRun) {
    const std::u16string& text = BodyRunText(AR);
    if (!text.empty())
      AMade->SetRawText(text);
    else if (ARead.Inner && ARead.Inner->FDelText && !ARead.Inner->FDelText->FContent.empty())
      AMade->SetRawText(ARead.Inner->FDelText->FContent);
  }
  CheckRevision(ARead.Para, AMade);
  AMade->SetReadOnly(!FInFormField);

  // A run split off a w:r without properties takes the formatting of the
  // nearest earlier run with text (one split off a run with properties
  // carries them); a symbol's font is no text's.
  if (AR->FAssignCHPX && !AR->FEG_RPr->FRPr && ARead.Runs->Count() >= 2)
    if (TQELCharRun* prev = TextRunBefore(ARead.Runs, AMade->GetIndex() - 1)) AMade->SetCHPX(prev->GetCHPX());
}

// The run content that stands for characters, breaks and tabs: each piece
// in a run of its own, in the order the w:r holds them (the schema layer
// splits a run whenever content would otherwise change its order, so the
// kinds of one w:r come in their writing order). A non-breaking hyphen, an
// optional hyphen and a symbol are text (a symbol in its own font); a
// carriage return is a line break; a positional tab is a tab.
TQELCharRun* TQELReadDOCX::DoRunPieces(TRunRead& ARead, int32_t AFrom, int32_t ATo)
{
  ARead.Last = nullptr;
  if (!ARead.Inner) return nullptr;
  for (int32_t kind = std::max(AFrom, 0); kind < ATo; ++kind) DoRunPiece(ARead, kind);
  return ARead.Last;
}

void TQELReadDOCX::DoRunPiece(TRunRead& ARead, int32_t AKind)
{
  static const std::u16string kNoFont;
  W::TEG_RunInnerContent* inner = ARead.Inner;
  TQELCharRuns* runs = ARead.Runs;
  switch (AKind) {
    case rkBr:
      if (inner->FBr) {
        TQELCharRunBreakType type = acrbtLineBreak;
        if (inner->FBr->FType == W::stbtPage)
          type = acrbtPageBreak;
        else if (inner->FBr->FType == W::stbtColumn)
          type = acrbtColumn;
        FinishPiece(ARead, runs->AddBreak(type));
      }
      break;
    case rkNoBreakHyphen:
      if (inner->FNoBreakHyphen) AddPieceChar(ARead, u'\u2011', kNoFont);
      break;
    case rkSoftHyphen:
      if (inner->FSoftHyphen) AddPieceChar(ARead, u'\u00AD', kNoFont);
      break;
    case rkSym:
      // w:char is a code of the font (a symbol font's codes from F000).
      if (inner->FSym && inner->FSym->FChar != xpgQELCommon::XPGHexNotSet && (inner->FSym->FChar & 0xFFFF) != 0)
        AddPieceChar(ARead, char16_t(inner->FSym->FChar & 0xFFFF), inner->FSym->FFont);
      break;
    case rkRuby: DoRubyBase(ARead); break;
    case rkCr:
      if (inner->FCr) FinishPiece(ARead, runs->AddBreak(acrbtLineBreak));
      break;
    case rkTab:
      if (inner->FTab) FinishPiece(ARead, runs->AddTab());
      break;
    case rkPtab:
      if (W::TCT_PTab* ptab = inner->FPtab.get()) {
        TQELCharRunTab* tab = runs->AddTab();
        BodyPositionalTab(ptab, tab);
        FinishPiece(ARead, tab);
      }
      break;
    default: break;
  }
}

void TQELReadDOCX::DoRubyBase(TRunRead& ARead)
{
  // The base text of a ruby, read as runs of the paragraph (the guide text
  // above it is not kept).
  W::TCT_RubyContent* base = ARead.Inner->FRuby ? ARead.Inner->FRuby->FRubyBase.get() : nullptr;
  if (!base || !base->FEG_RubyContent || !base->FEG_RubyContent->FRXpgList) return;
  TQELCharRuns* runs = ARead.Runs;
  if (DoCharRuns(base->FEG_RubyContent->FRXpgList.get(), ARead.Para, ARead.OwnLeft, ARead.Field)) {
    ARead.OwnLeft = false;
    for (int32_t i = runs->Count() - 1; i >= 0 && !ARead.Owner; --i)
      if (BodyOwnsField(runs->GetItems(i))) ARead.Owner = runs->GetItems(i);
  }
  if (runs->Count() > 0) ARead.Last = runs->GetItems(runs->Count() - 1);
}

void TQELReadDOCX::FinishPiece(TRunRead& ARead, TQELCharRun* ARun)
{
  DoRunProps(ARead.R, ARun);
  if (FDirRTL && ARun->Type_() != acrtTab && ARun->Type_() != acrtBreak) ARun->AddCHPX()->SetRTL(true);
  CheckRevision(ARead.Para, ARun);
  ARun->SetReadOnly(!FInFormField);
  ARead.Last = ARun;
}

void TQELReadDOCX::AddPieceChar(TRunRead& ARead, char16_t AChar, const std::u16string& AFont)
{
  TQELCharRun* c = ARead.Field ? DoCharRun(ARead.Para, ARead.Field, ARead.OwnLeft) : nullptr;
  if (c && BodyOwnsField(c)) {
    ARead.OwnLeft = false;
    ARead.Owner = c;
  }
  if (!c) c = ARead.Runs->Add();
  FinishPiece(ARead, c);
  c->SetRawText(std::u16string(1, AChar));
  if (!AFont.empty()) {
    c->AddCHPX()->SetFontName(AFont);
    FSymbolRun = c;
  }
}

TQELCharRun* TQELReadDOCX::TextRunBefore(TQELCharRuns* ARuns, int32_t AFrom)
{
  // Runs are appended while a paragraph is read (a complex field turned
  // into a simple one forgets the search): what the last search of the
  // same list passed over (with the same symbol run) is not looked at
  // again, so that many pieces without text cost linear time.
  TTextRunSearch& last = FTextRunSearch;
  const bool again = last.Runs == ARuns && last.Upto >= 0 && last.Upto <= AFrom && last.Symbol == FSymbolRun &&
                     ARuns->GetItems(last.Upto) == last.UptoRun;
  const int32_t stop = again ? last.Upto : -1;
  int32_t found = again ? last.Found : -1;
  for (int32_t i = AFrom; i > stop; --i) {
    TQELCharRun* prev = ARuns->GetItems(i);
    if (prev->Len() > 0 && prev != FSymbolRun) {
      found = i;
      break;
    }
  }
  last = {ARuns, AFrom, found, FSymbolRun, AFrom >= 0 ? ARuns->GetItems(AFrom) : nullptr};
  return found >= 0 ? ARuns->GetItems(found) : nullptr;
}

bool TQELReadDOCX::BeyondParagraphLimits(W::TCT_R* AR, TQELLogPara* APara)
{
  TParaLimits& L = FParaLimits;
  const W::TEG_RunInnerContent* inner = AR->FEG_RunInnerContent.get();
  const W::TCT_FldChar* fldChar = inner ? inner->FFldChar.get() : nullptr;
  const bool overRuns = L.PastCut || APara->Count() >= QELLimit(TQELLimit::DocxParagraphRuns);
  if (fldChar && fldChar->FFldCharType == W::stfctBegin) {
    if (L.Para != APara) {
      L.Para = APara;
      L.Fields = 0;
    }
    bool drop = !L.Dropped.empty() || overRuns;
    if (!drop && ++L.Fields > QELLimit(TQELLimit::DocxParagraphFields)) {
      drop = true;
      if (L.FieldsCut != APara) {
        L.FieldsCut = APara;
        QELLimitHit(TQELLimit::DocxParagraphFields);
        QELLimitDropped(TQELLimit::DocxParagraphFields,
                        u"Fields beyond " + IntToStr(QELLimit(TQELLimit::DocxParagraphFields)) +
                            u" in one paragraph were read as the text of their results (limit DocxParagraphFields)");
      }
    }
    if (!drop) return false;
    // Left out with its markers and instruction, its result read as text.
    L.Dropped.push_back(true);
    ++L.InInstr;
    return true;
  }
  if (fldChar && !L.Dropped.empty()) {
    if (L.Dropped.back()) --L.InInstr;
    if (fldChar->FFldCharType == W::stfctSeparate)
      L.Dropped.back() = false;
    else if (fldChar->FFldCharType == W::stfctEnd)
      L.Dropped.pop_back();
    return true;
  }
  // The instruction of a field left out, also a field's inside it.
  if (L.InInstr > 0) return true;
  // The markers of fields begun before the cut still close them.
  if (!overRuns || fldChar) return false;
  SayRunsCut(APara);
  return true;
}

void TQELReadDOCX::SayRunsCut(TQELLogPara* APara)
{
  if (FParaLimits.RunsCut == APara) return;
  FParaLimits.RunsCut = APara;
  QELLimitHit(TQELLimit::DocxParagraphRuns);
  QELLimitDropped(TQELLimit::DocxParagraphRuns, u"Runs beyond " + IntToStr(QELLimit(TQELLimit::DocxParagraphRuns)) +
                                                    u" in one paragraph were left out (limit DocxParagraphRuns)");
}

void TQELReadDOCX::DoParaCut(W::TCT_P* AP, TQELLogPara* APara)
{
  SayRunsCut(APara);
  // The field characters of the runs left out unread, each read as a run
  // of its own past the cut: fields begun before it close where the file
  // closes them, and fields begun after it are left out.
  FParaLimits.PastCut = true;
  for (const W::TST_FldCharType type : AP->FRunsCut->FieldChars) {
    W::TCT_R run(AP->FOwner, nullptr);
    run.FEG_RunInnerContent->Create_FldChar()->FFldCharType = type;
    DoCharRun(&run, APara, false, nullptr);
  }
  FParaLimits.PastCut = false;
}

TQELFootnoteItem* TQELReadDOCX::FindNote(TQELFootnotesList* AList, bool AEndnote, int32_t AFileId)
{
  if (!AList) return nullptr;
  TNoteIds& ids = FNoteIds[AEndnote ? 1 : 0];
  if (ids.List != AList || ids.Count != AList->Count()) {
    ids.Items.clear();
    for (int32_t i = 0; i < AList->Count(); ++i) {
      TQELFootnoteItem* note = AList->GetItems(i);
      ids.Items.emplace(note->FFileId, note);
    }
    ids.List = AList;
    ids.Count = AList->Count();
  }
  const auto it = ids.Items.find(AFileId);
  return it == ids.Items.end() ? nullptr : it->second;
}

TQELCharRun* TQELReadDOCX::DoCharRun(TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  if (auto* link = dynamic_cast<TQELHyperlink*>(AField)) return runs->AddHyperlink(nullptr, link);
  if (auto* field = dynamic_cast<TQELSimpleField*>(AField)) return runs->AddSimpleField(nullptr, field, AOwnsField);
  return nullptr;
}

// ---- Complex fields -----------------------------------------------------------------

TQELCharRun* TQELReadDOCX::DoComplexField(W::TCT_FldChar* AFldChar, TQELLogPara* APara)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  TQELCharRun* result = nullptr;
  switch (AFldChar->FFldCharType) {
    case W::stfctBegin: {
      auto* sel = new TQELFieldSelectionImpl;
      sel->FFirstPara = sel->FLastPara = APara;
      auto* field = new TQELComplexField(sel);
      TQELCharRunLinked* begin = runs->AddLinked(nullptr, field, acrltComplexField);
      FFieldsStack.push_back(begin);
      if (W::TCT_FFData* ff = AFldChar->FFfData.get()) {
        if (ff->FName) field->FName = ff->FName->FVal;
        if (ff->FCalcOnExit) field->FCalcOnExit = ff->FCalcOnExit->GetIsOn();
        if (ff->FEnabled) field->FEnabled = ff->FEnabled->GetIsOn();
        if (ff->FEntryMacro) field->FEntryMacro = ff->FEntryMacro->FVal;
        if (ff->FExitMacro) field->FExitMacro = ff->FExitMacro->FVal;
        if (ff->FHelpText) field->FHelpText = ff->FHelpText->FVal;
        if (ff->FStatusText) field->FStatusText = ff->FStatusText->FVal;
        if (W::TCT_FFTextInput* t = ff->FTextInput.get()) {
          field->SetType(acftFormText);
          TQELComplexFieldText* data = field->GetAsText();
          if (t->FDefault) data->FDefault = t->FDefault->FVal;
          if (t->FFormat) data->FFormat = t->FFormat->FVal;
          if (t->FMaxLength && t->FMaxLength->FVal != kBodyNotSet) data->FMaxLength = t->FMaxLength->FVal;
          if (t->FType && t->FType->FVal >= 0) data->FTextType = TQELComplexFieldTextType(t->FType->FVal);
          FInFormField = true;
        } else if (W::TCT_FFCheckBox* c = ff->FCheckBox.get()) {
          field->SetType(acftFormCheckBox);
          TQELComplexFieldCheckBox* data = field->GetAsCheckBox();
          if (c->FChecked) data->FChecked = c->FChecked->GetIsOn();
          if (c->FDefault) data->FDefault = c->FDefault->GetIsOn();
          if (c->FSize && c->FSize->FVal != kBodyNotSet) data->FSize = c->FSize->FVal / 2.0;
          if (c->FSizeAuto) data->FAutoSize = c->FSizeAuto->GetIsOn();
        } else if (W::TCT_FFDDList* d = ff->FDdList.get()) {
          field->SetType(acftFormList);
          TQELComplexFieldList* data = field->GetAsComboBox();
          if (d->FDefault && d->FDefault->FVal != kBodyNotSet) data->FDefault = d->FDefault->FVal;
          if (d->FResult && d->FResult->FVal != kBodyNotSet) data->FResult = d->FResult->FVal;
          if (d->FListEntryXpgList)
            for (int32_t i = 0; i < d->FListEntryXpgList->Count(); ++i)
              data->FValues->Add(d->FListEntryXpgList->GetItems(i)->FVal);
        }
      }
      result = begin;
      break;
    }
    case W::stfctSeparate: {
      if (FFieldsStack.empty()) return nullptr;
      TQELCharRunLinked* begin = FFieldsStack.back();
      TQELCharRunLinked* sep = begin->AddNext(nullptr, runs);
      if (auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(begin->AsComplex()->GetSelection())) {
        sel->FFirstRun = sep;
        sel->FFirstPara = APara;
      }
      result = sep;
      break;
    }
    case W::stfctEnd:
      result = EndComplexField(APara);
      FInFormField = false;
      break;
    default:
      return nullptr;
  }
  if (result) {
    result->SetReadOnly(!FInFormField);
    CheckRevision(APara, result);
  }
  return result;
}

TQELCharRun* TQELReadDOCX::EndComplexField(TQELLogPara* APara)
{
  if (FFieldsStack.empty()) return nullptr;
  TQELCharRunLinked* begin = FFieldsStack.back();
  FFieldsStack.pop_back();
  TQELCharRuns* runs = APara->GetCharRuns();
  TQELComplexField* field = begin->AsComplex();
  auto* sel = field ? dynamic_cast<TQELFieldSelectionImpl*>(field->GetSelection()) : nullptr;
  const bool separated = sel && sel->FFirstRun != nullptr;
  TQELCharRunLinked* end = begin->AddNext(nullptr, runs);
  if (sel) {
    sel->FLastRun = end;
    sel->FLastPara = APara;
    if (!sel->FFirstRun) {
      sel->FFirstRun = begin;
      sel->FFirstPara = begin->GetParent() == runs ? APara : sel->FFirstPara;
    }
  }
  if (!field || begin->GetParent() != runs) return end;
  // Word writes page-number and page-count instructions with blanks around
  // them (" PAGE "). Kept complex, such a field would print the number
  // stored in the file on every page; as a simple field each page paints
  // its own. A field inside another field's instruction stays as it is.
  const std::u16string& given = field->GetInstrText();
  const TQELComplexField* outer = FFieldsStack.empty() ? nullptr : FFieldsStack.back()->AsComplex();
  const auto* outerSel = outer ? dynamic_cast<const TQELFieldSelectionImpl*>(outer->GetSelection()) : nullptr;
  const bool inInstruction = outerSel && !outerSel->FFirstRun;
  if (!given.empty() && given[0] == u' ' && !inInstruction && BodyIsPageField(given)) {
    const std::u16string blanked = given;
    field->SetInstrText(TrimLeft(blanked));
    if (!field->CanBeSimpleField()) field->SetInstrText(blanked);
  }
  // A field that a simple field can express becomes one run, but only when
  // the whole field stands in this paragraph.
  if (!field->CanBeSimpleField()) return end;
  const int32_t index = begin->GetIndex();
  // What the replacement needs is taken before the markers (which own the
  // field) go.
  std::unique_ptr<TQELCHPX> chpx;
  if (TQELCHPX* textCHPX = begin->TextCHPX()) {
    chpx = std::make_unique<TQELCHPX>(textCHPX->FCHP);
    chpx->Assign(textCHPX, nullptr);
  }
  const std::u16string resultText = separated ? field->GetPlainText() : std::u16string();
  const bool hyperlink = field->GetType() == acftHyperlink;
  const std::u16string name = field->FName;
  const std::u16string instr = field->GetInstrText();
  runs->DeleteLinkedAndContent(index);
  FTextRunSearch = TTextRunSearch();
  const int32_t at = std::min(index, runs->Count());
  TQELCharRun* repl = nullptr;
  if (hyperlink) {
    TQELHyperlinks* links = FDoc->GetHyperlinks();
    // The address as the instruction quotes it, without the quotes.
    std::u16string address = name;
    StripQuotes(address);
    TQELHyperlink* link = links ? links->Add(address, ahtURL) : nullptr;
    repl = runs->InsertHyperlink(chpx.get(), link, at);
  } else {
    repl = runs->InsertSimpleField(chpx.get(), CreateSimpleField(instr).release(), true, at);
  }
  repl->SetRawText(resultText);
  return repl;
}

// ---- Tables --------------------------------------------------------------------------

void TQELReadDOCX::DoTable(W::TCT_Tbl* ATbl, TQELTable* ATable)
{
  if (!ATbl || !ATable) return;
  // (Tables deeper than DocxTableDepth never come here: DoParasStep reads
  // them flat.)
  struct TDepth {
    int32_t& D;
    explicit TDepth(int32_t& AD) : D(AD) { ++D; }
    ~TDepth() { --D; }
  } depth(FTableDepth);

  if (ATbl->FTblPr) {
    DoTAPX(ATbl->FTblPr.get(), ATable->GetTAPX());
    if (const W::TCT_ShortHexNumber* look = ATbl->FTblPr->FTblLook.get()) ATable->GetTAPX()->SetLook(TableLook(look));
  }
  // The grid: the column widths the cells' spans count in.
  if (ATbl->FTblGrid && ATbl->FTblGrid->FGridColXpgList) {
    W::TCT_TblGridColXpgList* cols = ATbl->FTblGrid->FGridColXpgList.get();
    const int64_t cap = QELLimit(TQELLimit::DocxColumns);
    if (cols->Count() > cap) QELLimitHit(TQELLimit::DocxColumns);
    const int32_t n = int32_t(std::min<int64_t>(cols->Count(), cap));
    ATable->FGrid.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) ATable->FGrid.push_back(BodyTwips(cols->GetItems(i)->FW));
  }
  // Rows inside row-level content controls and custom XML are read in place.
  BodyWalk(ATbl->FRows.get(), BodyInnerRows, [&](W::TCT_RowContent* item) {
    if (W::TCT_Row* tr = item->FTr.get()) {
      TQELTableRow* row = ATable->Add();
      if (tr->FTblPrEx && tr->FTblPrEx->FTblBorders) {
        W::TCT_TblBorders* b = tr->FTblPrEx->FTblBorders.get();
        TQELTableRowProps* p = row->AddProps();
        if (b->FLeft) DoBorder(b->FLeft.get(), p->AddBorderLeft());
        if (b->FTop) DoBorder(b->FTop.get(), p->AddBorderTop());
        if (b->FRight) DoBorder(b->FRight.get(), p->AddBorderRight());
        if (b->FBottom) DoBorder(b->FBottom.get(), p->AddBorderBottom());
        if (b->FInsideH) DoBorder(b->FInsideH.get(), p->AddBorderInsideH());
        if (b->FInsideV) DoBorder(b->FInsideV.get(), p->AddBorderInsideV());
      }
      if (tr->FTrPr) {
        // An absent height keeps the row's own.
        if (tr->FTrPr->FTrHeight && tr->FTrPr->FTrHeight->FVal != kBodyNotSet)
          row->FAHeight = tr->FTrPr->FTrHeight->FVal / 20.0;
        if (tr->FTrPr->FCnfStyle) row->FCnfStyle = BodyCnf(tr->FTrPr->FCnfStyle.get());
        // Grid columns left empty before and after the row's cells.
        if (tr->FTrPr->FGridBefore) row->FGridBefore = BodyGridCount(tr->FTrPr->FGridBefore->FVal);
        if (tr->FTrPr->FGridAfter) row->FGridAfter = BodyGridCount(tr->FTrPr->FGridAfter->FVal);
        if (tr->FTrPr->FWBefore && tr->FTrPr->FWBefore->FType == W::sttwDxa)
          row->FWBefore = BodyTwips(tr->FTrPr->FWBefore->FW);
        if (tr->FTrPr->FWAfter && tr->FTrPr->FWAfter->FType == W::sttwDxa)
          row->FWAfter = BodyTwips(tr->FTrPr->FWAfter->FW);
      }
      DoContentCellContent(tr->FEG_ContentCellContent.get(), ATable, row);
    } else if (item->FEG_RangeMarkupElements) {
      FPendingMarkup = item->FEG_RangeMarkupElements.get();
    } else if (item->FEG_RunLevelElts) {
      // Between rows: permission ends close cell ranges; range marks wait
      // for the next cell.
      DoPermissions(item->FEG_RunLevelElts.get(), nullptr);
      if (item->FEG_RunLevelElts->FEG_RangeMarkupElements)
        FPendingMarkup = item->FEG_RunLevelElts->FEG_RangeMarkupElements.get();
    }
  });
  if (FPendingMarkup) {
    if (TQELTableCell* last = ATable->LastCell())
      if (TQELLogPara* p = last->GetParas()->_LastPara()) DoMarkupEnd(FPendingMarkup, p);
  }
  // Permission ends standing after the rows close cell ranges.
  if (ATbl->FEG_RunLevelElts) DoPermissions(ATbl->FEG_RunLevelElts.get(), nullptr);
  DoTableStyleCells(ATable);
  // Once the outermost table is done, no cell needs its marks: the sets
  // hold only cells alive now (a streamed body frees its tables later).
  if (FTableDepth == 1) {
    FCellOwnVAlign.clear();
    FCellOwnShd.clear();
  }
}

int8_t TQELReadDOCX::CellVAlign(const W::TCT_TcPr* APr)
{
  if (!APr || !APr->FVAlign) return -1;
  switch (APr->FVAlign->FVal) {
    case W::stvjCenter:
      return int8_t(atcavCenter);
    case W::stvjBoth:
      return int8_t(atcavBoth);
    case W::stvjBottom:
      return int8_t(atcavBottom);
    default:
      return int8_t(atcavTop);
  }
}

uint32_t TQELReadDOCX::TableLook(const W::TCT_ShortHexNumber* ALook)
{
  // Its hex value, or the flags of later files (w:firstRow="1" ...), which
  // win where both are given.
  uint32_t look = ALook->FVal != xpgQELCommon::XPGHexNotSet ? uint32_t(ALook->FVal) : 0;
  for (const auto& [name, value] : ALook->FFlags) {
    const bool on = value == u"1" || value == u"true" || value == u"on";
    for (const auto& [flag, bit] : QELTableLookNames)
      if (name == flag) look = on ? look | bit : look & ~bit;
  }
  return look;
}

void TQELReadDOCX::DoTableStyleCells(TQELTable* ATable)
{
  const TQELTableStyle* style = ATable->GetTAPX()->GetStyle();
  if (!style) {
    if (const TQELTableStyle* d = FDoc->GetStyles()->DefaultTable(); d && d->FDefault) style = d;
  }
  if (!style) return;
  const uint32_t look = ATable->GetTAPX()->GetLook();
  const int32_t rows = ATable->Count();
  for (int32_t r = 0; r < rows; ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    const int32_t cols = row->Count();
    for (int32_t c = 0; c < cols; ++c) {
      TQELTableCell* cell = row->GetCells(c);
      // A cell a vertical merge covers shows the merge's first cell.
      if (cell->GetMerged() && !cell->GetMergedRoot()) continue;
      int8_t vAlign = -1;
      uint32_t fill = 0xFF000000u;
      style->VisitParts(TQELTableStyleParts(look, r, rows, c, cols),
                        [&](const TQELTableStyle& AStyle, const TQELTableStyleProp* APart) {
                          const TQELTableCellProps* props = APart ? APart->FCellProps.get() : AStyle.FCellProps.get();
                          if (props && props->FFillColor != 0xFF000000u) fill = props->FFillColor;
                          const auto found = FStyleVAligns.find(&AStyle);
                          const size_t part = size_t(APart ? APart->FType : atsptWholeTable);
                          if (found != FStyleVAligns.end() && found->second[part] >= 0) vAlign = found->second[part];
                        });
      if (vAlign >= 0 && !FCellOwnVAlign.count(cell)) cell->FAlignVert = TQELTableCellAlignVert(vAlign);
      if (fill != 0xFF000000u && !FCellOwnShd.count(cell)) cell->GetProps()->FFillColor = fill;
    }
  }
}

void TQELReadDOCX::DoContentCellContent(W::TEG_ContentCellContent* AContent, TQELTable* ATable, TQELTableRow* ARow)
{
  if (!AContent || !ARow) return;
  // The grid column where the next cell begins.
  int32_t gridCol = ARow->FGridBefore;
  TQELTableCell* previous = nullptr;
  std::vector<std::pair<W::TEG_ContentCellContent*, int32_t>> stack{{AContent, 0}};
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->Count()) {
      stack.pop_back();
      continue;
    }
    W::TCT_CellContent* item = top.first->GetItems(top.second++);
    if (item->FSdt) {
      if (item->FSdt->FSdtContent && item->FSdt->FSdtContent->FEG_ContentCellContent &&
          stack.size() < size_t(QELLimit(TQELLimit::XmlDepth)))
        stack.push_back({item->FSdt->FSdtContent->FEG_ContentCellContent.get(), 0});
      continue;
    }
    if (item->FCustomXml) {
      if (item->FCustomXml->FEG_ContentCellContent && stack.size() < size_t(QELLimit(TQELLimit::XmlDepth)))
        stack.push_back({item->FCustomXml->FEG_ContentCellContent.get(), 0});
      continue;
    }
    W::TCT_Tc* tc = item->FTc.get();
    if (!tc) continue;
    if (previous) gridCol += std::max(1, previous->GetGridSpan());
    TQELTableCell* cell = ARow->Add();
    previous = cell;
    // Without a width of its own a cell takes its columns' (or its
    // content's): its width is automatic until tcW says otherwise.
    cell->GetProps()->FWidth = 0;
    cell->GetProps()->FWidthType = atwtAuto;
    DoParas(cell->GetParas(), tc->GetBlockContents());
    if (cell->GetParas()->Count() == 0) cell->GetParas()->AppendPara()->GetCharRuns()->Add();
    if (FPendingMarkup) {
      // A start between rows opens its range at the start of this cell.
      if (TQELLogPara* first = cell->GetParas()->_FirstPara()) {
        TQELCharRuns* runs = first->GetCharRuns();
        const int32_t before = runs->Count();
        DoMarkupBegin(FPendingMarkup, first);
        for (int32_t i = before; i < runs->Count(); ++i) {
          std::unique_ptr<TQELCharRun> mark = runs->Detach(i);
          runs->Insert(i - before, mark.release());
        }
      }
      FPendingMarkup = nullptr;
    }
    W::TCT_TcPr* pr = tc->FTcPr.get();
    if (!pr) continue;
    if (pr->FTcW) {
      cell->GetProps()->FWidth = pr->FTcW->FW / 20.0;
      cell->GetProps()->FWidthType = atwtPoints;
    }
    if (pr->FvMerge) {
      if (pr->FvMerge->FVal == W::stmRestart) {
        cell->SetMergedRoot(true);
      } else {
        cell->SetMerged(true);
        // The row above, when there is one: a continue cell in the first
        // row merges with nothing. The cell it continues stands in the same
        // grid column (rows may differ in their spans and empty room).
        TQELTableRow* above = ARow->FIndex > 0 && ATable ? ATable->GetRows(ARow->FIndex - 1) : nullptr;
        if (above && above->Count() > 0) {
          TQELTableCell* up = above->CellAtGridCol(gridCol);
          if (!up) up = above->GetCells(above->CellN(cell->GetIndex()));
          if (up) up->SetMergedLast(false);
        }
        cell->SetMergedLast(true);
      }
    }
    if (pr->FGridSpan && pr->FGridSpan->FVal != kBodyNotSet) {
      const int64_t cap = QELLimit(TQELLimit::DocxColumns);
      int32_t span = pr->FGridSpan->FVal;
      if (span > cap) {
        QELLimitHit(TQELLimit::DocxColumns);
        span = int32_t(cap);
      }
      cell->SetGridSpan(span);
    }
    if (const int8_t v = CellVAlign(pr); v >= 0) {
      cell->FAlignVert = TQELTableCellAlignVert(v);
      FCellOwnVAlign.insert(cell);
    }
    if (pr->FShd) FCellOwnShd.insert(cell);
    if (pr->FCnfStyle) cell->FCnfStyle = BodyCnf(pr->FCnfStyle.get());
    DoCellProps(pr, cell->GetProps());
  }
}

// ---- Range markup -------------------------------------------------------------------

void TQELReadDOCX::DoMarkup(W::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara)
{
  DoMarkupEnd(AMarkup, APara);
  DoMarkupBegin(AMarkup, APara);
}

void TQELReadDOCX::DoMarkupBegin(W::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara)
{
  if (!APara) return;
  // A start read where no paragraph stood (between rows) lands here first.
  if (FPendingMarkup) {
    W::TEG_RangeMarkupElements* pending = FPendingMarkup;
    FPendingMarkup = nullptr;
    if (pending != AMarkup) BodyBeginAll(pending, APara);
  }
  // Starts take effect where they stand, so that the runs after them are
  // inside the range.
  if (AMarkup) BodyBeginAll(AMarkup, APara);
}

void TQELReadDOCX::BodyBeginAll(W::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara)
{
  if (AMarkup->FBookmarkStart) BeginBookmark(AMarkup->FBookmarkStart.get(), APara);
  if (AMarkup->FCommentRangeStart) BeginComment(AMarkup->FCommentRangeStart.get(), APara);
  if (AMarkup->FMoveFromRangeStart) BeginRevisionMove(artMoveFrom, AMarkup->FMoveFromRangeStart.get(), APara);
  if (AMarkup->FMoveToRangeStart) BeginRevisionMove(artMoveTo, AMarkup->FMoveToRangeStart.get(), APara);
}

void TQELReadDOCX::DoMarkupEnd(W::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara)
{
  if (!AMarkup || !APara) return;
  if (AMarkup->FBookmarkEnd) EndBookmark(AMarkup->FBookmarkEnd.get(), APara);
  if (AMarkup->FCommentRangeEnd) EndComment(AMarkup->FCommentRangeEnd.get(), APara);
  if (AMarkup->FMoveFromRangeEnd) EndRevisionMove(artMoveFrom, AMarkup->FMoveFromRangeEnd.get(), APara);
  if (AMarkup->FMoveToRangeEnd) EndRevisionMove(artMoveTo, AMarkup->FMoveToRangeEnd.get(), APara);
}

void TQELReadDOCX::BeginBookmark(W::TCT_Bookmark* ABookmark, TQELLogPara* APara)
{
  // "_GoBack" marks where Word's editing last stood; it is never a bookmark.
  if (!ABookmark || ABookmark->FName == u"_GoBack") return;
  TQELBookmarks* bookmarks = FDoc->GetBookmarks();
  if (!bookmarks) return;
  auto* sel = new TQELFieldSelectionImpl;
  sel->FFirstPara = APara;
  TQELBookmark* bm = bookmarks->Add(ABookmark->FName, sel);
  bm->FFirstCol = ABookmark->FColFirst;
  bm->FLastCol = ABookmark->FColLast;
  TQELCharRunLinked* mark = APara->GetCharRuns()->AddLinked(nullptr, bm, acrltBookmark);
  sel->FFirstRun = mark;
  mark->SetReadOnly(!FInFormField);
  CheckRevision(APara, mark);
  FBookmarks[BodyIdText(ABookmark->FId)] = mark;
}

void TQELReadDOCX::EndBookmark(W::TCT_MarkupRange* AEnd, TQELLogPara* APara)
{
  auto it = FBookmarks.find(BodyIdText(AEnd->FId));
  if (it == FBookmarks.end()) return;
  TQELCharRunLinked* start = it->second;
  FBookmarks.erase(it);
  TQELBookmark* bm = start->AsBookmark();
  auto* sel = bm ? dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection()) : nullptr;
  TQELCharRuns* runs = APara->GetCharRuns();
  if (runs->Count() > 0 && runs->Last() == start) return;  // an empty range stays open
  TQELCharRunLinked* end = start->AddNext(nullptr, runs);
  end->SetReadOnly(!FInFormField);
  if (sel) {
    sel->FLastPara = APara;
    sel->FLastRun = end;
  }
}

// ---- Revisions ----------------------------------------------------------------------

namespace {

TQELRevisionType BodyChangeType(const W::TCT_RunTrackChange* AChange)
{
  switch (AChange->FType) {
    case W::ctrtctDel: return artDelete;
    case W::ctrtctMoveFrom: return artMoveFrom;
    case W::ctrtctMoveTo: return artMoveTo;
    default: return artInsert;
  }
}

bool BodyChangeAdds(const W::TCT_RunTrackChange* AChange)
{
  const TQELRevisionType t = BodyChangeType(AChange);
  return t == artInsert || t == artMoveTo;
}

}  // namespace

void TQELReadDOCX::CheckRevision(TQELLogPara* APara, TQELCharRun* ARun)
{
  (void)APara;
  if (!FCurrRunTrackChange || !ARun) return;
  TQELRevision* rev = FDoc->GetRevision();
  if (!rev) return;
  auto make = [rev](const W::TCT_RunTrackChange* AChange) {
    return rev->FileAdd(AChange->FId, AChange->FDate, AChange->FAuthor, BodyChangeType(AChange));
  };
  std::unique_ptr<TQELRevisionData> data = make(FCurrRunTrackChange);
  if (!data) return;
  // Text one reviewer inserted and another deleted keeps both changes.
  if (FCurrRunTrackPrior && data->Removes()) data->FPrior = make(FCurrRunTrackPrior);
  ARun->AddRevision(std::move(data));
}

bool TQELReadDOCX::DoRevisionChanges(W::TEG_RunLevelElts* AElts, TQELLogPara* APara, TQELMonoField* AField,
                                     bool AOwnsField)
{
  if (!AElts) return false;
  bool taken = DoRevisionChangesList(AElts->FInsXpgList.get(), APara, AField, AOwnsField);
  if (DoRevisionChangesList(AElts->FDelXpgList.get(), APara, AField, AOwnsField && !taken)) taken = true;
  if (DoRevisionChangesList(AElts->FMoveFromXpgList.get(), APara, AField, AOwnsField && !taken)) taken = true;
  if (DoRevisionChangesList(AElts->FMoveToXpgList.get(), APara, AField, AOwnsField && !taken)) taken = true;
  return taken;
}

bool TQELReadDOCX::DoRevisionChangesList(W::TCT_RunTrackChangeXpgList* AList, TQELLogPara* APara,
                                         TQELMonoField* AField, bool AOwnsField)
{
  if (!AList) return false;
  bool taken = false;
  for (int32_t i = 0; i < AList->Count(); ++i)
    if (ReadTrackChange(AList->GetItems(i), APara, AField, AOwnsField && !taken)) taken = true;
  return taken;
}

bool TQELReadDOCX::ReadTrackChange(W::TCT_RunTrackChange* AChange, TQELLogPara* APara, TQELMonoField* AField,
                                   bool AOwnsField)
{
  // Children in document order; nested change marks are walked with an
  // explicit stack. A run inside nested marks takes the innermost, the
  // state its text is in; the deletion of an insertion keeps that
  // insertion as the change it was made over.
  bool taken = false;
  std::vector<std::pair<W::TCT_RunTrackChange*, int32_t>> stack{{AChange, 0}};
  while (!stack.empty()) {
    auto& top = stack.back();
    W::TCT_RunTrackChange* change = top.first;
    if (!change->FOrder || top.second >= change->FOrder->Count()) {
      stack.pop_back();
      continue;
    }
    xpgQELCommon::TXPGBase* child = change->FOrder->GetItems(top.second++);
    const bool own = AOwnsField && !taken;
    W::TCT_RunTrackChange* outer = FCurrRunTrackChange;
    W::TCT_RunTrackChange* outerPrior = FCurrRunTrackPrior;
    // A deletion inside an insertion (the nearest enclosing addition, in
    // this element or around it) deletes text that insertion added.
    W::TCT_RunTrackChange* prior = nullptr;
    if (!BodyChangeAdds(change)) {
      for (size_t k = stack.size() - 1; k-- > 0 && !prior;)
        if (BodyChangeAdds(stack[k].first)) prior = stack[k].first;
      if (!prior && outer && BodyChangeAdds(outer)) prior = outer;
    }
    if (auto* r = dynamic_cast<W::TCT_R*>(child)) {
      FCurrRunTrackChange = change;
      FCurrRunTrackPrior = prior;
      TQELCharRun* made = DoCharRun(r, APara, own, AField);
      FCurrRunTrackChange = outer;
      FCurrRunTrackPrior = outerPrior;
      if (own && BodyOwnsField(made)) taken = true;
    } else if (dynamic_cast<W::TCT_RunTrackChange*>(child) == nullptr) {
      // A content control, smart tag, custom XML element or direction
      // around runs of the change: its runs carry the change.
      FCurrRunTrackChange = change;
      FCurrRunTrackPrior = prior;
      DoPContainer(child, APara, AField, own, taken);
      FCurrRunTrackChange = outer;
      FCurrRunTrackPrior = outerPrior;
    } else if (auto* nested = dynamic_cast<W::TCT_RunTrackChange*>(child)) {
      if (stack.size() < size_t(QELLimit(TQELLimit::XmlDepth))) stack.push_back({nested, 0});
    }
  }
  return taken;
}

bool TQELReadDOCX::BodyHasText(const W::TCT_Body* ABody)
{
  if (!ABody || !ABody->FBlockContents) return false;
  for (int32_t i = 0; i < ABody->FBlockContents->Count(); ++i) {
    const W::TCT_BlockContent* b = ABody->FBlockContents->GetItems(i);
    if (b->FTbl || b->FSdt) return true;
    if (b->FP && b->FP->FEG_PContents && b->FP->FEG_PContents->Count() > 0) return true;
  }
  return false;
}
