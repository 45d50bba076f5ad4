// The HTML writer's body: containers with column blocks, bullet and
// numbered lists, paragraphs with their runs, tab position spans, links,
// bookmarks and note marks, pictures and horizontal lines, tables and text
// boxes.
#include "QEL/formats/QELWriteHTML.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// Deeper nesting of tables and text boxes is written as plain text.
constexpr int32_t kHtmlBodyMaxNesting = 64;
// List levels nest at most this deep.
constexpr int32_t kHtmlMaxListNesting = 9;
// Tries at finding a free picture file name before giving up.
constexpr int32_t kHtmlMaxPictureNameTries = 100000;

int64_t HtmlRoundPx(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  if (r > 1.0e9) return 1000000000;
  if (r < -1.0e9) return -1000000000;
  return int64_t(r);
}

TQELNumbering* HtmlNumberingOf(const TQELLogPara* APara)
{
  TQELPAPX* papx = APara ? APara->GetPAPX() : nullptr;
  return papx ? dynamic_cast<TQELNumbering*>(papx->GetNumbering()) : nullptr;
}

TQELHyperlink* HtmlHyperlinkOf(TQELCharRun* ARun)
{
  if (ARun->Type_() != acrtHyperlink) return nullptr;
  return static_cast<TQELCharRunHyperlink*>(ARun)->GetHyperlink();
}

// What a run puts on its line: nothing, something that shows, or the end
// of the line.
enum class THtmlOnLine { Nothing, Shows, Breaks };

THtmlOnLine HtmlRunOnLine(TQELCharRun* ARun, bool ANotes)
{
  switch (ARun->Type_()) {
    case acrtText:
    case acrtHyperlink:
    case acrtSimpleField: return ARun->GetText().empty() ? THtmlOnLine::Nothing : THtmlOnLine::Shows;
    case acrtTab:
    case acrtGraphic:
    case acrtPicture: return THtmlOnLine::Shows;
    case acrtFootnote:
    case acrtFootnoteRef: return ANotes ? THtmlOnLine::Shows : THtmlOnLine::Nothing;
    case acrtBreak: {
      const TQELCharRunBreakType kind = static_cast<TQELCharRunBreak*>(ARun)->FBreakType;
      return kind == acrbtLineBreak || kind == acrbtPageBreak || kind == acrbtColumn ? THtmlOnLine::Breaks
                                                                                     : THtmlOnLine::Nothing;
    }
    default: return THtmlOnLine::Nothing;
  }
}

// A relative or absolute path as a URL path: unreserved characters and '/'
// kept, every other byte of the name percent-encoded.
std::u16string HtmlPathAsUrl(const std::u16string& APath) { return FileNameToUrlPath(APath); }

// The paragraphs of AParas and of every table in it, in reading order,
// without recursion (for content nested too deeply to write as tables).
std::vector<TQELLogPara*> HtmlFlatParas(TQELLogParas* AParas)
{
  std::vector<TQELLogPara*> out;
  std::vector<std::pair<TQELLogParas*, int32_t>> stack;
  if (AParas) stack.emplace_back(AParas, 0);
  while (!stack.empty()) {
    auto& [paras, index] = stack.back();
    if (index >= paras->Count()) {
      stack.pop_back();
      continue;
    }
    TQELLogParaItem* item = paras->GetItems(index++);
    if (item->Type_() != alptTable) {
      out.push_back(static_cast<TQELLogPara*>(item));
      continue;
    }
    auto* table = static_cast<TQELTable*>(item);
    // Cells are pushed last first, so that the first one is read first.
    for (int32_t r = table->Count() - 1; r >= 0; --r) {
      TQELTableRow* row = table->GetRows(r);
      for (int32_t c = row->Count() - 1; c >= 0; --c)
        if (TQELLogParas* cell = row->GetCells(c)->GetParas()) stack.emplace_back(cell, 0);
    }
  }
  return out;
}

}  // namespace

void TQELWriteHTML::DoFlatText(TQELLogParas* AParas)
{
  for (TQELLogPara* para : HtmlFlatParas(AParas)) {
    WTag("p");
    StartParaText();
    WText(para->GetFileText(), false);
    EndParaText();
    WEndTagCR("p");
  }
}

// ---- Containers ------------------------------------------------------------------------------

void TQELWriteHTML::DoParas(TQELLogParas* AParas, bool AInTable, TQELGraphicRotate* ATextBox, int32_t ADepth)
{
  if (!AParas) return;
  bool columns = false;
  int32_t i = 0;
  while (i < AParas->Count()) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      DoTable(static_cast<TQELTable*>(item), ADepth);
      ++i;
      continue;
    }
    auto* para = static_cast<TQELLogPara*>(item);
    if (FOptions.Contains(aweoColumns) && para->GetSEP()) {
      TQELSEP* sep = para->GetSEP();
      if (columns) WEndTag("div");
      columns = false;
      if (sep->FCols && sep->FCols->Count() >= 1) {
        TQELCSSSelector style;
        const int32_t n = sep->FCols->Count();
        style.AddInteger(zocpCOLUMN_COUNT, n);
        style.AddInteger(zocpMOZ_COLUMN_COUNT, n);  // named "-webkit-column-count"
        style.AddInteger(zocpWEBKIT_COLUMN_COUNT, n);  // named "-moz-column-count"
        const double gap = sep->FCols->AverageColSpace();
        style.AddSizePt(zocpCOLUMN_GAP, gap);
        style.AddSizePt(zocpMOZ_COLUMN_GAP, gap);
        style.AddSizePt(zocpWEBKIT_COLUMN_GAP, gap);
        WAttrStyle(style);
        WTag("div");
        columns = true;
      }
    }
    TQELNumbering* num = HtmlNumberingOf(para);
    if (!num) {
      DoPara(para, AInTable, ATextBox, ADepth);
      ++i;
    } else if (num->FStyle == anstBullet) {
      DoNumberingBullet(AParas, i, AInTable, ADepth);
    } else {
      DoNumberingNum(AParas, i, AInTable, ADepth, 0);
    }
  }
  if (columns) WEndTag("div");
}

// ---- Lists -----------------------------------------------------------------------------------

void TQELWriteHTML::DoNumberingBullet(TQELLogParas* AParas, int32_t& AIndex, bool AInTable, int32_t ADepth)
{
  TQELNumbering* first = HtmlNumberingOf(AParas->GetParas(AIndex));
  TQELCSSSelector style;
  const std::u16string& text = first ? first->FText : std::u16string();
  if (text == u"\uF0A1") style.AddValue(zocpLIST_STYLE_TYPE, zocvCIRCLE);
  else if (text == u"\uF070") style.AddValue(zocpLIST_STYLE_TYPE, zocvSQUARE);
  else if (text.empty()) style.AddValue(zocpLIST_STYLE_TYPE, zocvNONE);
  else style.AddValue(zocpLIST_STYLE_TYPE, zocvDISC);
  WAttrStyle(style);
  WTagCR("ul");
  while (AIndex < AParas->Count()) {
    TQELLogParaItem* item = AParas->GetItems(AIndex);
    if (item->Type_() != alptPara) break;
    auto* para = static_cast<TQELLogPara*>(item);
    TQELNumbering* num = HtmlNumberingOf(para);
    if (!num || num->FStyle != anstBullet) break;
    DoNumberingItem(para, AInTable, ADepth);
    WEndTagCR("li");
    ++AIndex;
  }
  WEndTagCR("ul");
}

void TQELWriteHTML::DoNumberingNum(TQELLogParas* AParas, int32_t& AIndex, bool AInTable, int32_t ADepth,
                                   int32_t ANest)
{
  TQELNumbering* first = HtmlNumberingOf(AParas->GetParas(AIndex));
  const int32_t level = first ? first->FLevel : 0;
  TQELCSSSelector style;
  switch (first ? first->FStyle : anstDecimal) {
    case anstNone: style.AddValue(zocpLIST_STYLE_TYPE, zocvNONE); break;
    case anstBullet: style.AddValue(zocpLIST_STYLE_TYPE, zocvDISC); break;
    case anstDecimal: style.AddValue(zocpLIST_STYLE_TYPE, zocvDECIMAL); break;
    case anstLowerRoman: style.AddValue(zocpLIST_STYLE_TYPE, zocvLOWER_ROMAN); break;
    case anstUpperRoman: style.AddValue(zocpLIST_STYLE_TYPE, zocvUPPER_ROMAN); break;
    case anstLowerLetter: style.AddValue(zocpLIST_STYLE_TYPE, zocvLOWER_LATIN); break;
    case anstUpperLetter: style.AddValue(zocpLIST_STYLE_TYPE, zocvUPPER_LATIN); break;
    default: break;
  }
  // The list goes on from where the model's numbering stands: a start
  // value, or a list continued after other paragraphs.
  const int64_t start = first ? ListNumber(first, false) : 1;
  WAttrStyle(style);
  if (start != 1) WAttr("start", start);
  WTagCR("ol");
  // A deeper list, and bullets between the items, stand inside the item
  // before them (a list directly inside another one of the other kind
  // would end it).
  bool itemOpen = false;
  int64_t expected = start;
  // The list a level's numbers count on (a list made for an instance of
  // another counts on that one's).
  auto counted = [](const TQELNumberingsList* AList) {
    for (int step = 0; AList && AList->FContinues && step < 64; ++step) AList = AList->FContinues;
    return AList;
  };
  const TQELNumberingsList* own = first ? counted(first->FNumList) : nullptr;
  while (AIndex < AParas->Count()) {
    TQELLogParaItem* item = AParas->GetItems(AIndex);
    if (item->Type_() != alptPara) break;
    auto* para = static_cast<TQELLogPara*>(item);
    TQELNumbering* num = HtmlNumberingOf(para);
    if (!num || num->FLevel < level) break;
    // Numbers of another list at this level are a list of their own.
    if (num->FLevel == level && num->FStyle != anstBullet && counted(num->FNumList) != own) break;
    const bool deeper = num->FLevel > level && ANest < kHtmlMaxListNesting;
    if (deeper || (num->FStyle == anstBullet && itemOpen)) {
      if (!itemOpen) {
        TQELCSSSelector none;
        none.AddValue(zocpLIST_STYLE_TYPE, zocvNONE);
        WAttrStyle(none);
        WTagCR("li");
        itemOpen = true;
      }
      if (deeper) DoNumberingNum(AParas, AIndex, AInTable, ADepth, ANest + 1);
      else DoNumberingBullet(AParas, AIndex, AInTable, ADepth);
      continue;
    }
    if (itemOpen) WEndTagCR("li");
    const int64_t value = num->FStyle == anstBullet ? 0 : ListNumber(num, true);
    DoNumberingItem(para, AInTable, ADepth, value, expected);
    if (value != 0) expected = value + 1;
    itemOpen = true;
    ++AIndex;
  }
  if (itemOpen) WEndTagCR("li");
  WEndTagCR("ol");
}

int64_t TQELWriteHTML::ListNumber(const TQELNumbering* ALevel, bool ACount)
{
  const int32_t level = std::clamp(ALevel->FLevel, 0, QELMaxNumberingLevels - 1);
  const int64_t start = ALevel->StartValue();
  auto found = FListNumbers.find(ALevel->FNumList);
  const int64_t last = found == FListNumbers.end() ? 0 : found->second[size_t(level)];
  const int64_t number = last == 0 ? start : last + 1;
  if (ACount) {
    std::array<int64_t, 9>& numbers = FListNumbers[ALevel->FNumList];
    numbers[size_t(level)] = number;
    for (int32_t deeper = level + 1; deeper < QELMaxNumberingLevels; ++deeper) numbers[size_t(deeper)] = 0;
  }
  return number;
}

void TQELWriteHTML::DoNumberingItem(TQELLogPara* APara, bool AInTable, int32_t ADepth, int64_t AValue,
                                    int64_t AExpected)
{
  TQELNumbering* num = HtmlNumberingOf(APara);
  if (num) {
    const std::u16string cls = RuleName(num->FCHPX.get());
    if (!cls.empty()) WAttr("class", cls);
  }
  TQELPAPX* papx = APara->GetPAPX();
  if (papx && papx->GetIndentLeft() > 0) {
    TQELCSSSelector style;
    const double hanging = num && num->FPAPX ? num->FPAPX->GetIndentHanging() : 0;
    style.AddSizePt(zocpPADDING_LEFT, papx->GetIndentLeft() - hanging);
    WAttrStyle(style);
  }
  if (AValue != 0 && AValue != AExpected) WAttr("value", AValue);
  WTagCR("li");
  DoPara(APara, AInTable, nullptr, ADepth);
}

// ---- Paragraphs ----------------------------------------------------------------------------

void TQELWriteHTML::DoPara(TQELLogPara* APara, bool /*AInTable*/, TQELGraphicRotate* ATextBox, int32_t ADepth)
{
  FTabIndex = 0;
  StartParaText();
  FLinkOpen = nullptr;
  TQELGraphicObjList* graphics = APara->GetGraphics();
  if (FOptions.Contains(aweoSaveTextBoxes)) {
    // The text boxes the paragraph anchors, floating or in its text: a box
    // is a block, it goes before the paragraph element.
    auto box = [&](TQELGraphicObj* g) {
      if (!g || g->Type_() <= agtRotate) return;
      auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
      TQELGrTextBox* tb = rot ? rot->GetTextBox() : nullptr;
      if (auto* ed = tb ? dynamic_cast<TQELLogDocEditor*>(tb->FOwner) : nullptr) DoTextBox(ed, ADepth + 1);
    };
    for (int32_t i = 0; graphics && i < graphics->Count(); ++i) box(graphics->GetItems(i));
    for (int32_t i = 0; i < APara->Count(); ++i)
      if (TQELCharRun* run = APara->GetItems(i); run->Type_() == acrtGraphic)
        box(static_cast<TQELCharRunGraphic*>(run)->GetGraphic());
  }
  if (graphics) {
    // A horizontal line is a block: it goes before the paragraph element.
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      if (g && g->Type_() == agtHorizLine) DoGraphic(g);
    }
  }
  TQELPAPX* papx = APara->GetPAPX();
  const std::u16string cls = RuleName(papx);
  if (!cls.empty()) WAttr("class", cls);
  TQELNumbering* num = HtmlNumberingOf(APara);
  if (num) {
    TQELCSSSelector style;
    TQELPAPX* lp = num->FPAPX.get();
    style.AddSizePt(zocpMARGIN_LEFT, lp ? lp->GetIndentHanging() : 0);
    style.AddSizePt(zocpMARGIN_TOP, 0);
    style.AddSizePt(zocpMARGIN_BOTTOM, (lp ? lp->GetLineSpacing() : 1) - 1);
    WAttrStyle(style);
  }
  WTag("p");
  if (graphics) {
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      if (g && g->Type_() != agtHorizLine) DoGraphic(g);
    }
  }
  if (num) {
    WAttr("class", u"DefaultFont");
    WTag("span");
  }
  // Runs in their logical order (a right-to-left body holds them in
  // visual order).
  const int32_t n = APara->Count();
  std::vector<int32_t> order;
  if (n > 1 && APara->RunsInVisualOrder()) APara->LogicalRunOrder(order);
  auto runAt = [&](int32_t i) { return APara->GetItems(order.empty() ? i : order[size_t(i)]); };
  // Whether something shows on the line after each run: spaces at the end
  // of a line are written so that they stay.
  std::vector<bool> follows(size_t(n), false);
  bool after = false;
  for (int32_t i = n - 1; i >= 0; --i) {
    follows[size_t(i)] = after;
    switch (HtmlRunOnLine(runAt(i), FOptions.Contains(aweoSaveFootnotes))) {
      case THtmlOnLine::Shows: after = true; break;
      case THtmlOnLine::Breaks: after = false; break;
      default: break;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    TQELCharRun* run = runAt(i);
    FFirstRun = i == 0;
    FFollows = follows[size_t(i)];
    TQELHyperlink* link = HtmlHyperlinkOf(run);
    // A link to a bookmark the document lacks is its text alone.
    std::u16string anchor;
    if (link && link->FType == ahtBookmark && FLinkTargets && (anchor = FLinkTargets->Target(link->FAddress)).empty())
      link = nullptr;
    if (FLinkOpen && link != FLinkOpen) CloseLink();
    if (link && !FLinkOpen) {
      if (link->FType == ahtURL) WAttr("href", link->FAddress);
      else if (link->FType == ahtBookmark) WAttr("href", u"#" + anchor);
      WTag("a");
      FLinkOpen = link;
    }
    DoCharRun(APara, run, ATextBox);
  }
  CloseLink();
  if (num) WEndTag("span");
  if (FTabIndex > 0) WEndTag("span");
  FTabIndex = 0;
  EndParaText();
  WEndTagCR("p");
}

void TQELWriteHTML::CloseLink()
{
  if (!FLinkOpen) return;
  WEndTag("a");
  FLinkOpen = nullptr;
}

// ---- Runs ----------------------------------------------------------------------------------

void TQELWriteHTML::DoCharRun(TQELLogPara* APara, TQELCharRun* ARun, TQELGraphicRotate* ATextBox)
{
  const TQELCharRunType kind = ARun->Type_();
  const bool notes = FOptions.Contains(aweoSaveFootnotes);
  bool span = false;
  switch (kind) {
    case acrtTab:
    case acrtBreak:
    case acrtFldChar:
    case acrtInstrText:
      break;  // no content of their own to style
    case acrtFootnote:
    case acrtFootnoteRef:
      span = notes;
      break;
    default:
      span = true;
      break;
  }
  if (span) {
    const std::u16string cls = RuleName(ARun->GetCHPX());
    span = !cls.empty();
    if (span) {
      WAttr("class", cls);
      WTag("span");
    }
  }
  switch (kind) {
    case acrtText:
    case acrtHyperlink:
    case acrtSimpleField:
      WText(ARun->GetText(), FFollows);
      break;
    case acrtTab:
      DoTab(APara, ARun, ATextBox);
      break;
    case acrtBreak: {
      CloseLink();
      if (FTabIndex > 0) WEndTag("span");
      // A line break, and a page or column break inside the paragraph's
      // text (which would glue the words around it), break the line; a
      // page break also asks printing for a new page.
      const TQELCharRunBreakType kind = static_cast<TQELCharRunBreak*>(ARun)->FBreakType;
      if (kind == acrbtPageBreak && !FFirstRun) {
        TQELCSSSelector style;
        style.AddValue(zocpPAGE_BREAK_BEFORE, zocvALWAYS);
        WAttrStyle(style);
      }
      if (kind == acrbtLineBreak || ((kind == acrbtPageBreak || kind == acrbtColumn) && !FFirstRun)) WLineBreak();
      FTabIndex = 0;
      break;
    }
    case acrtGraphic:
      if (TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(ARun)->GetGraphic()) {
        if (g->Type_() == agtHorizLine) {
          ++FPictCnt;
          DoHorizLine(g, true);  // no block inside a paragraph
        } else {
          DoGraphic(g);
        }
      }
      NoteShown(FTabIndex == 0);
      break;
    case acrtPicture:
      DoPicture(static_cast<TQELCharRunPicture*>(ARun));
      NoteShown(FTabIndex == 0);
      break;
    case acrtLinked: {
      auto* mark = static_cast<TQELCharRunLinked*>(ARun);
      if (mark->GetLinkedType() != acrltBookmark) break;
      const TQELCharRunLinkedPos pos = mark->Position();
      if (pos != acrlpSingle && pos != acrlpFirst) break;
      TQELBookmark* bm = mark->AsBookmark();
      if (!bm || bm->FName.empty() || bm->FName[0] == u'_') break;
      // An anchor inside a link would end it: the link closes first.
      CloseLink();
      WAttr("name", bm->FName);
      WTag("a");
      WEndTag("a");
      break;
    }
    case acrtFootnote:
    case acrtFootnoteRef: {
      if (!notes) break;
      auto* note = static_cast<TQELCharRunFootnote*>(ARun);
      CloseLink();
      if (note->FFootnote) {
        const std::u16string n = U16(std::to_string(int64_t(note->FFootnote->FIndex) + 1));
        const std::u16string base = note->FIsEndnote ? u"enote" : u"fnote";
        if (kind == acrtFootnote) {
          WAttr("name", base + n);
          WAttr("href", u"#" + base + u"Ref" + n);
        } else {
          WAttr("name", base + u"Ref" + n);
          WAttr("href", u"#" + base + n);
        }
      }
      WTag("a");
      WText(u"[" + ARun->GetText() + u"]", FFollows);
      WEndTag("a");
      break;
    }
    default:
      break;
  }
  if (span) WEndTag("span");
}

void TQELWriteHTML::DoTab(TQELLogPara* APara, TQELCharRun* /*ARun*/, TQELGraphicRotate* ATextBox)
{
  // The span stays open over the following runs: a link must not cross it.
  CloseLink();
  if (FTabIndex > 0) WEndTag("span");
  TQELCSSSelector style;
  style.AddValue(zocpPOSITION, zocvABSOLUTE);
  TQELSEP* sep = FDoc->GetSEP();
  const double W = sep ? sep->GetPageWidth() : 612;
  const double ML = sep ? sep->GetMargLeft() : 72;
  const double MR = sep ? sep->GetMargRight() : 72;
  double D = FDoc->GetDOP() ? FDoc->GetDOP()->FTabWidth : 36;
  if (!(D > 0) || !std::isfinite(D)) D = 36;
  TQELTableCell* cell = APara->Cell();
  const double C = cell ? cell->GetLeft() : 0;
  TQELTabStops* stops = APara->GetTabStops();
  if (stops && stops->Count() > 0) {
    if (FTabIndex < stops->Count()) {
      const TQELTabStop* t = stops->GetItems(FTabIndex);
      switch (t->FAlignment) {
        case atsaLeft: style.AddSizePt(zocpLEFT, t->FPosition + C); break;
        case atsaCenter:
          style.AddSizePt(zocpWIDTH, W);
          style.AddSizePt(zocpLEFT, t->FPosition - W / 2 + C);
          style.AddValue(zocpTEXT_ALIGN, zocvCENTER);
          break;
        case atsaClear: break;
        default: {
          double right = W - t->FPosition - ML - MR - C;
          if (ATextBox) right -= ATextBox->FPosLeft;
          style.AddSizePt(zocpRIGHT, right);
          break;
        }
      }
    } else {
      const double last = stops->Last()->FPosition;
      style.AddSizePt(zocpLEFT, (std::trunc(last / D) + 1) * D);
    }
  } else {
    style.AddSizePt(zocpLEFT, ML + (FTabIndex + 1) * D);
  }
  WAttrStyle(style);
  WTag("span");
  // The tab itself: a tab for word processors, white space that keeps the
  // words apart where the positioning is not followed (text extraction,
  // plain renderers). What follows it starts out of the flow, like a line.
  ++FTabIndex;
  WStr("&#9;");
  FWsAt = TWsAt::LineStart;
}

// ---- Pictures and graphics -------------------------------------------------------------------

std::u16string TQELWriteHTML::SavePictureFile(const void* AData, int64_t ASize, std::u16string_view AExt)
{
  if (FTempPath.empty()) return std::u16string();
  const std::u16string folder = IncludeTrailingPathDelimiter(FTempPath);
  for (int32_t tries = 0; tries < kHtmlMaxPictureNameTries; ++tries) {
    const std::u16string name = u"Pict" + U16(std::to_string(FPictCnt)) + u"." + std::u16string(AExt);
    // The page's own folder holds its pictures by their numbers; in another
    // a picture never takes the name of a file that is there.
    if (FOwnPictureFolder || !PathExists(folder + name)) {
      FPictureFiles.emplace_back(folder + name, std::string(static_cast<const char*>(AData), size_t(ASize)));
      return name;
    }
    ++FPictCnt;
  }
  throw QELException(u"No free picture file name in \"" + folder + u"\"");
}

void TQELWriteHTML::WImg(const std::u16string& AName, double AWidthPt, double AHeightPt, const std::u16string& AAlt)
{
  if (!AName.empty()) {
    const std::u16string path = FImgPath + AName;
    if (!path.empty() && path[0] == u'/' && QELPathToUrl) WAttr("src", QELPathToUrl(path));
    else WAttr("src", HtmlPathAsUrl(path));
  }
  // The author's description of a picture whose file is written; one
  // without a description gets an empty text (decoration to a screen
  // reader). A picture without a file is missing, and says so.
  WAttr("alt", AName.empty() ? std::u16string(u"Missing picture") : AAlt);
  const int32_t ppix = QELScreenPPIX ? QELScreenPPIX() : 96;
  const int32_t ppiy = QELScreenPPIY ? QELScreenPPIY() : 96;
  WAttr("width", HtmlRoundPx(ppix * AWidthPt / 72.0));
  WAttr("height", HtmlRoundPx(ppiy * AHeightPt / 72.0));
}

void TQELWriteHTML::DoHorizLine(TQELGraphicObj* AGraphic, bool AInline)
{
  auto* rot = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  TQELCSSSelector style;
  if (AInline) style.AddValue(zocpDISPLAY, zocvINLINE_BLOCK);
  style.AddSizePt(zocpMARGIN_LEFT, AGraphic->FPosLeft);
  style.AddSizePt(zocpWIDTH, AGraphic->GetWidth());
  style.AddSizePt(zocpHEIGHT, AGraphic->GetHeight());
  const uint32_t fill = rot ? rot->FFillColor : 0;
  style.AddHex(zocpBACKGROUND_COLOR, fill == 0xFF000000u ? 0xFFFFFFu : fill);
  WAttrStyle(style);
  if (AInline) {
    WTag("span");
    WEndTag("span");
    return;
  }
  WTag("div");
  WEndTagCR("div");
}

void TQELWriteHTML::DoGraphic(TQELGraphicObj* AGraphic)
{
  ++FPictCnt;
  if (AGraphic->Type_() == agtHorizLine) {
    DoHorizLine(AGraphic, false);
    return;
  }
  // A picture, or a shape that shows one (a VML picture or a rectangle
  // filled by one): the picture; other shapes are not written.
  auto* gp = AGraphic->Type_() == agtPicture ? static_cast<TQELGraphicPicture*>(AGraphic) : nullptr;
  auto* shape = AGraphic->Type_() == agtShape ? static_cast<TQELGraphicShape*>(AGraphic) : nullptr;
  TQELPicture* pic = gp ? gp->GetPicture() : shape ? shape->GetPicture() : nullptr;
  if (!pic || !pic->IsBitmap()) return;
  auto* frame = static_cast<TQELGraphicRotate*>(AGraphic);
  const double cropLeft = gp ? gp->FCropLeft : 0, cropTop = gp ? gp->FCropTop : 0;
  const double cropRight = gp ? gp->FCropRight : 0, cropBottom = gp ? gp->FCropBottom : 0;
  std::u16string ext = pic->Ext();
  if (ext.empty()) {
    const size_t t = size_t(PictureTypeOf(*pic));
    ext = std::u16string(t < QELPictureTypeName.size() ? QELPictureTypeName[t] : u"bin");
  }
  const TMemoryStream& data = pic->GetOrigData();
  const std::u16string name = SavePictureFile(data.Memory(), int64_t(data.Bytes().size()), ext);
  const double w = frame->GetWidth(), h = frame->GetHeight();
  WImg(name, w, h, gp ? gp->FDescription : shape->FDescription);
  TQELCSSSelector style;
  const double pl = frame->FOMargLeft - cropLeft * w, pt = frame->FOMargTop - cropTop * h;
  const double pr = frame->FOMargRight - cropRight * w, pb = frame->FOMargBottom - cropBottom * h;
  if (pl > 0) style.AddSizePt(zocpPADDING_LEFT, pl);
  if (pt > 0) style.AddSizePt(zocpPADDING_TOP, pt);
  if (pr > 0) style.AddSizePt(zocpPADDING_RIGHT, pr);
  if (pb > 0) style.AddSizePt(zocpPADDING_BOTTOM, pb);
  switch (frame->FWrap) {
    case agow_ParaLeft: style.AddValue(zocpFLOAT, zocvLEFT); break;
    case agow_ParaRight: style.AddValue(zocpFLOAT, zocvRIGHT); break;
    case agowBehind:
    case agowInFront:
      style.AddValue(zocpPOSITION, zocvABSOLUTE);
      style.AddSizePt(zocpMARGIN_LEFT, frame->FPosLeft);
      style.AddSizePt(zocpMARGIN_TOP, frame->FPosTop);
      style.AddInteger(zocpZ_INDEX, frame->FWrap == agowInFront ? 2 : -2);
      break;
    default: break;
  }
  WAttrStyle(style);
  WTag("img");
}

void TQELWriteHTML::DoPicture(TQELCharRunPicture* ARun)
{
  ++FPictCnt;
  std::u16string name;
  if (TMemoryStream* data = ARun->GetOrigData()) {
    // Named by what its bytes are, else by the type it was given.
    TQELPictureType type = PictureTypeFromBytes(data->Bytes());
    if (type == aptUnknown) type = ARun->GetOrigType();
    const size_t t = size_t(type);
    const std::u16string ext(t < QELPictureTypeName.size() ? QELPictureTypeName[t] : u"bin");
    name = SavePictureFile(data->Memory(), int64_t(data->Bytes().size()), ext);
  }
  TQELBitmap* bmp = ARun->GetBitmap();
  WImg(name, bmp ? bmp->GetWidth() : 0, bmp ? bmp->GetHeight() : 0, std::u16string());
  WTag("img");
}

// ---- Tables and text boxes -------------------------------------------------------------------

void TQELWriteHTML::DoTable(TQELTable* ATable, int32_t ADepth)
{
  if (ADepth >= kHtmlBodyMaxNesting) {
    // Too deep to nest further: the table's paragraphs as plain paragraphs.
    for (int32_t r = 0; r < ATable->Count(); ++r)
      for (int32_t c = 0; c < ATable->GetRows(r)->Count(); ++c) DoFlatText(ATable->GetRows(r)->GetCells(c)->GetParas());
    return;
  }
  TQELTAPX* tapx = ATable->GetTAPX();
  const std::u16string cls = RuleName(tapx);
  TQELCSSSelector tstyle;
  if (tapx && tapx->HasBorders()) {
    TQELDocPropBorders borders(false, false);
    tapx->CopyTo(&borders);
    CollectBordersData(tstyle, &borders);
    borders.FLeft = borders.FTop = borders.FRight = borders.FBottom = nullptr;
  } else {
    tstyle.AddValue(zocpBORDER, zocvNONE);
  }
  WAttrStyle(tstyle);
  WTagCR("table");
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    TQELCSSSelector rstyle;
    rstyle.AddSizePt(zocpHEIGHT, row->GetHeight());
    WAttrStyle(rstyle);
    WTagCR("tr");
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      if (cell->GetMerged()) continue;
      TQELCSSSelector style;
      if (cell->FAlignVert == atcavTop) style.AddValue(zocpVERTICAL_ALIGN, zocvTOP);
      else if (cell->FAlignVert == atcavBottom) style.AddValue(zocpVERTICAL_ALIGN, zocvBOTTOM);
      style.AddSizePt(zocpWIDTH, cell->GetWidth());
      if (TQELTableCellProps* props = cell->GetProps()) {
        // A cell without fill (automatic) has no background of its own.
        if (props->FFillColor != 0xFFFFFFu && props->FFillColor != 0xFF000000u)
          style.AddHex(zocpBACKGROUND, props->FFillColor);
        if (props->HasBorders() && props->FBorders) CollectBordersData(style, props->FBorders.get());
      }
      WAttrStyle(style);
      if (cell->GetGridSpan() > 1) WAttr("colspan", int64_t(cell->GetGridSpan()));
      if (cell->GetMergedRoot()) WAttr("rowspan", int64_t(cell->CalcRowSpan()));
      if (!cls.empty()) WAttr("class", cls);
      WTagCR("td");
      DoParas(cell->GetParas(), true, nullptr, ADepth + 1);
      WEndTagCR("td");
    }
    WEndTagCR("tr");
  }
  WEndTagCR("table");
}

void TQELWriteHTML::DoTextBox(TQELLogDocEditor* ADoc, int32_t ADepth)
{
  TQELGrTextBox* box = ADoc->GetTextBox();
  TQELGraphicRotate* g = box ? box->FGrObj : nullptr;
  if (!g) return;
  if (ADepth >= kHtmlBodyMaxNesting) {
    DoFlatText(ADoc->GetLogParas());
    return;
  }
  TQELCSSSelector style;
  // A floating box stands where its graphic is placed; one in the text of
  // its paragraph stands before it.
  if (g->FWrap != agowInLine) {
    style.AddValue(zocpPOSITION, zocvABSOLUTE);
    if (g->FWrap == agowBehind) style.AddInteger(zocpZ_INDEX, -1);
    style.AddSizePt(zocpMARGIN_LEFT, g->FPosLeft);
    style.AddSizePt(zocpMARGIN_TOP, g->FPosTop);
  }
  style.AddSizePt(zocpWIDTH, g->GetWidth());
  style.AddSizePt(zocpHEIGHT, g->GetHeight());
  style.AddBorder(zocvSOLID, g->FStrokeColor, g->FStrokeWeight);
  style.AddHex(zocpBACKGROUND, g->FFillColor == 0xFF000000u ? 0xFFFFFFu : g->FFillColor);
  style.AddPadding(0, 0, 0, 0);
  WAttrStyle(style);
  WTagCR("table");
  WTagCR("tr");
  TQELCSSSelector tdStyle;
  tdStyle.AddValue(zocpVERTICAL_ALIGN, zocvTOP);
  WAttrStyle(tdStyle);
  WTagCR("td");
  TQELCSSSelector divStyle;
  divStyle.AddPadding(box->FMargBottom, box->FMargRight, box->FMargTop, box->FMargLeft);
  WAttrStyle(divStyle);
  WTagCR("div");
  // The box's paragraphs reset the paragraph state of the one it stands before.
  const int32_t tabs = FTabIndex;
  const TWsAt wsAt = FWsAt;
  const bool shows = FLineShows, follows = FFollows;
  TQELHyperlink* link = FLinkOpen;
  DoParas(ADoc->GetLogParas(), true, g, ADepth);
  FTabIndex = tabs;
  FWsAt = wsAt;
  FLineShows = shows;
  FFollows = follows;
  FLinkOpen = link;
  WEndTagCR("div");
  WEndTagCR("td");
  WEndTagCR("tr");
  WEndTagCR("table");
}
