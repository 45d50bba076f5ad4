#include "QEL/formats/QELReadODT.h"

#include <algorithm>

#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"

namespace {

// Tables nested deeper than this inside cells are left out (the layout
// recurses over nested tables).
constexpr int32_t MaxTableLevel = 64;
// Text boxes nested deeper than this inside text boxes are left out.
constexpr int32_t MaxFrameLevel = 64;
// Spaces one text:s may add, and all of them together in one document:
// a few bytes of markup must not become gigabytes of text.
constexpr int32_t MaxSpacesPerElement = 10000;
constexpr int64_t MaxSpacesPerDocument = int64_t(1) << 24;
// The largest font size the model keeps.
constexpr double MaxFontSize = 1638;

bool IsBodyParagraph(const std::u16string& AName) { return AName == u"text:p" || AName == u"text:h"; }

// Elements whose content is never text of the paragraph they stand in:
// comments, frames (pictures, text boxes, shapes), the annotation part of
// ruby text and tracked-change marks. (A note shows its citation only.)
bool IsSkippedInline(const std::u16string& AName)
{
  return AName == u"office:annotation" || AName == u"office:annotation-end" ||
         AName.rfind(u"draw:", 0) == 0 || AName == u"text:ruby-text" || AName == u"text:tracked-changes" ||
         AName == u"text:change-start" || AName == u"text:change-end" || AName == u"text:change";
}

// Index elements (tables of contents and the like) keep their entries as
// paragraphs of a text:index-body.
bool IsIndex(const std::u16string& AName)
{
  return AName == u"text:table-of-content" || AName == u"text:illustration-index" ||
         AName == u"text:table-index" || AName == u"text:object-index" || AName == u"text:user-index" ||
         AName == u"text:alphabetical-index" || AName == u"text:bibliography";
}

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// "bold", "600".."900": bold; "normal", "100".."500": not bold.
// 1 bold, 0 not bold, -1 not said.
int8_t WeightIsBold(const std::u16string& AValue)
{
  if (AValue == u"bold") return 1;
  if (AValue == u"normal") return 0;
  if (AValue.size() == 3 && AValue[0] >= u'1' && AValue[0] <= u'9' && AValue[1] == u'0' && AValue[2] == u'0')
    return AValue[0] >= u'6' ? 1 : 0;
  return -1;
}

// A cell with one empty paragraph.
void AddEmptyCell(TQELTableRow* ARow) { ARow->Add()->GetParas()->_Add()->GetCharRuns()->Add(); }

int32_t SpaceCount(const TXpgDOMNode* ANode)
{
  const TXpgDOMAttribute* a = ANode->FAttributes.Find(u"text:c");
  if (!a) return 1;
  const int32_t n = a->GetAsInteger();
  return std::clamp(n, 1, MaxSpacesPerElement);
}

}  // namespace

TQELReadODT::TQELReadODT(TQELLogDocEditor* ADoc) : FDoc(ADoc), FODT(std::make_unique<TQELODT>()) {}

TQELReadODT::~TQELReadODT() = default;

void TQELReadODT::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TQELReadODT::LoadFromStream(TStream& AStream)
{
  FDoc->Clear();
  // Content a limit skips is said in the document's error collector.
  TQELLimitDropReport dropped([errors = FDoc->GetErrors()](TQELLimit, const std::u16string& AText) {
    if (errors) errors->Message(AText);
  });
  FDoc->BeginUpdate();
  try {
    FSpaceBudget = MaxSpacesPerDocument;
    FFrameLevel = 0;
    FODT->OpenRead(AStream, true);
    FODT->ReadContent();
    if (FODT->FText) DoText(FODT->FText, FDoc->GetLogParas(), 0);
  } catch (...) {
    FPara = nullptr;
    FLastRun = nullptr;
    FDoc->EndUpdate();
    throw;
  }
  FPara = nullptr;
  FLastRun = nullptr;
  FDoc->EndUpdate();
}

void TQELReadODT::DoText(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel)
{
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* n = ANode->GetItems(i);
    const std::u16string& q = n->FQName;
    if (IsBodyParagraph(q)) {
      // Text boxes anchored in the paragraph come first, each paragraph of
      // theirs a paragraph of the body.
      DoFramesIn(n, AParas, ATableLevel);
      DoPara(n, AParas->_Add());
    } else if (q == u"draw:frame") {
      // A frame anchored to the page stands between the paragraphs.
      DoFrame(n, AParas, ATableLevel);
    } else if (q == u"table:table") {
      if (ATableLevel < MaxTableLevel) DoTable(n, AParas->AddTable(), ATableLevel + 1);
    } else if (q == u"text:list" || q == u"text:list-item" || q == u"text:list-header" ||
               q == u"text:section" || q == u"text:index-body" || q == u"text:index-title") {
      // Containers of paragraphs: their paragraphs are read where they stand.
      DoText(n, AParas, ATableLevel);
    } else if (IsIndex(q)) {
      if (const TXpgDOMNode* body = n->Find(u"text:index-body", false)) DoText(body, AParas, ATableLevel);
    }
    // Everything else at this level (declarations, forms, tracked changes,
    // soft page breaks, frames anchored to the page) holds no body text.
  }
}

void TQELReadODT::DoFramesIn(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel)
{
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* n = ANode->GetItems(i);
    const std::u16string& q = n->FQName;
    if (q == u"draw:frame") {
      DoFrame(n, AParas, ATableLevel);
    } else if (q == u"draw:a") {
      // A link around a frame.
      DoFramesIn(n, AParas, ATableLevel);
    } else if (q == TQELODTDOM::TextNodeName || q == u"text:note" || IsSkippedInline(q)) {
      // Text, a note (whose body is not read), comments, shapes, ruby
      // annotations and tracked changes hold no frame of the text.
    } else {
      DoFramesIn(n, AParas, ATableLevel);
    }
  }
}

void TQELReadODT::DoFrame(const TXpgDOMNode* AFrame, TQELLogParas* AParas, int32_t ATableLevel)
{
  if (FFrameLevel >= MaxFrameLevel) return;
  ++FFrameLevel;
  try {
    // Pictures, objects and their titles hold no text; a text box holds
    // paragraphs, lists and tables like the body.
    for (int32_t i = 0; i < AFrame->Count(); ++i) {
      const TXpgDOMNode* n = AFrame->GetItems(i);
      if (n->FQName == u"draw:text-box") DoText(n, AParas, ATableLevel);
    }
  } catch (...) {
    --FFrameLevel;
    throw;
  }
  --FFrameLevel;
}

void TQELReadODT::ApplyStyle(const TQELAutoTextStyle* AStyle, TCharProps& AProps) const
{
  if (!AStyle) return;
  std::u16string font = AStyle->GetFontName();
  if (!font.empty()) font = FODT->FontFamily(font);
  else font = AStyle->FProps.GetString(u"fo:font-family");
  if (!font.empty()) AProps.FontName = font;
  const double size = AStyle->GetFontSize();
  if (size > 0) AProps.Size = std::min(size, MaxFontSize);
  // Black counts as "no colour" unless it replaces a colour of the
  // paragraph's style.
  const int32_t color = AStyle->GetFontColor();
  if (color != 0 || (AProps.HasColor && AProps.Color != 0)) {
    AProps.HasColor = true;
    AProps.Color = uint32_t(color);
  }
  const int8_t bold = WeightIsBold(AStyle->GetFontWeight());
  if (bold >= 0) AProps.Bold = bold;
  const std::u16string italic = AStyle->GetFontStyle();
  if (italic == u"italic" || italic == u"oblique") AProps.Italic = 1;
  else if (italic == u"normal") AProps.Italic = 0;
  const std::u16string underline = AStyle->GetUnderlineStyle();
  if (underline == u"none") AProps.Underline = 0;
  else if (!underline.empty()) AProps.Underline = 1;
}

void TQELReadODT::DoPara(const TXpgDOMNode* ANode, TQELLogPara* APara)
{
  FPara = APara;
  FLastRun = nullptr;
  FSkipSpace = true;
  TCharProps props;
  const std::u16string styleName = ANode->FAttributes.FindValue(u"text:style-name");
  if (!styleName.empty()) {
    if (const TQELAutoTextStyle* ps = FODT->FindParaStyle(styleName)) {
      ApplyStyle(ps, props);
      // A plain value and a flag rather than an optional: optimised GCC
      // builds take the optional's payload for maybe-uninitialized.
      const std::u16string align = ps->GetTextAlign();
      TQELPapTextAlign a = zoptaLeft;
      bool known = true;
      if (align == u"center") a = zoptaCenter;
      else if (align == u"end" || align == u"right") a = zoptaRight;
      else if (align == u"justify") a = zoptaJustify;
      else if (align == u"start" || align == u"left") a = zoptaLeft;
      else known = false;
      if (known) APara->AddPAPX()->SetAlignment(a);
    }
    ApplyStyle(FODT->FindTextStyle(styleName), props);
  }
  DoInline(ANode, props);
  if (APara->Count() == 0) FormatRun(APara->GetCharRuns()->Add(), props);
  FPara = nullptr;
  FLastRun = nullptr;
}

void TQELReadODT::DoInline(const TXpgDOMNode* ANode, const TCharProps& AProps)
{
  if (!ANode->FContent.empty()) AddText(ANode->FContent, AProps);
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* n = ANode->GetItems(i);
    const std::u16string& q = n->FQName;
    if (q == TQELODTDOM::TextNodeName) {
      AddText(n->FContent, AProps);
    } else if (q == u"text:s") {
      const int32_t c = int32_t(std::min<int64_t>(SpaceCount(n), FSpaceBudget));
      FSpaceBudget -= c;
      if (c > 0) AddRaw(std::u16string(size_t(c), u' '), AProps);
      FSkipSpace = false;
    } else if (q == u"text:tab") {
      FormatRun(FPara->GetCharRuns()->AddTab(), AProps);
      FLastRun = nullptr;
      FSkipSpace = false;
    } else if (q == u"text:line-break") {
      FormatRun(FPara->GetCharRuns()->AddBreak(acrbtLineBreak), AProps);
      FLastRun = nullptr;
      FSkipSpace = true;
    } else if (q == u"text:note") {
      // The note mark stays in the text; the note's own paragraphs do not.
      if (const TXpgDOMNode* c = n->Find(u"text:note-citation", false)) DoInline(c, AProps);
    } else if (IsSkippedInline(q)) {
      // not text of this paragraph
    } else {
      // Spans, links, fields, bookmarks, ruby bases, ...: their text in
      // place, a span's or a link's style over the inherited one.
      TCharProps props = AProps;
      const std::u16string styleName = n->FAttributes.FindValue(u"text:style-name");
      if (!styleName.empty()) ApplyStyle(FODT->FindTextStyle(styleName), props);
      DoInline(n, props);
    }
  }
}

void TQELReadODT::AddText(const std::u16string& AText, const TCharProps& AProps)
{
  // Tabs and line ends count as spaces; a space after a space (or at the
  // start of the paragraph or after a line break) is dropped.
  std::u16string s;
  s.reserve(AText.size());
  for (char16_t c : AText) {
    if (IsWhite(c)) {
      if (FSkipSpace) continue;
      s.push_back(u' ');
      FSkipSpace = true;
    } else {
      // Other control characters are no text of the model.
      if (c < 0x20) continue;
      s.push_back(c);
      FSkipSpace = false;
    }
  }
  if (!s.empty()) AddRaw(s, AProps);
}

void TQELReadODT::AddRaw(const std::u16string& AText, const TCharProps& AProps)
{
  if (FLastRun && FLastProps == AProps) {
    FLastRun->Append(AText);
    return;
  }
  TQELCharRun* run = FPara->GetCharRuns()->Add();
  run->SetText(AText);
  FormatRun(run, AProps);
  FLastRun = run;
  FLastProps = AProps;
}

void TQELReadODT::FormatRun(TQELCharRun* ARun, const TCharProps& AProps) const
{
  if (AProps == TCharProps()) return;
  TQELCHPX* chpx = ARun->AddCHPX();
  if (!AProps.FontName.empty()) chpx->SetFontName(AProps.FontName);
  if (AProps.HasColor) chpx->SetColor(AProps.Color);
  if (AProps.Size > 0) chpx->SetSize(AProps.Size);
  if (AProps.Bold >= 0) chpx->SetBold(AProps.Bold != 0);
  if (AProps.Italic >= 0) chpx->SetItalic(AProps.Italic != 0);
  if (AProps.Underline >= 0) chpx->SetUnderline(AProps.Underline ? zocuSingle : zocuNone);
  ARun->DeleteCHPXIfEmpty();
}

void TQELReadODT::DoTable(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel)
{
  DoTableRows(ANode, ATable, ATableLevel);
  // The model needs at least one cell in every table.
  if (ATable->Count() == 0) ATable->Add();
  if (ATable->LastRow()->Count() == 0) AddEmptyCell(ATable->LastRow());
}

void TQELReadODT::DoTableRows(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel)
{
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* r = ANode->GetItems(i);
    const std::u16string& q = r->FQName;
    if (q == u"table:table-header-rows" || q == u"table:table-rows" || q == u"table:table-row-group") {
      DoTableRows(r, ATable, ATableLevel);
      continue;
    }
    if (q != u"table:table-row") continue;
    TQELTableRow* row = ATable->Add();
    int32_t spanned = 0;  // covered cells still to come that a cell of this row spans
    for (int32_t j = 0; j < r->Count(); ++j) {
      const TXpgDOMNode* c = r->GetItems(j);
      if (c->FQName == u"table:table-cell") {
        TQELTableCell* cell = row->Add();
        DoText(c, cell->GetParas(), ATableLevel);
        if (cell->GetParas()->Count() == 0) cell->GetParas()->_Add()->GetCharRuns()->Add();
        spanned = 0;
        if (const TXpgDOMAttribute* a = c->FAttributes.Find(u"table:number-columns-spanned")) {
          const int64_t cap = QELLimit(TQELLimit::DocxColumns);
          int64_t span = a->GetAsInteger();
          if (span > cap) {
            QELLimitHit(TQELLimit::DocxColumns);
            span = cap;
          }
          if (span > 1) {
            cell->SetGridSpan(int32_t(span));
            spanned = int32_t(span) - 1;
          }
        }
      } else if (c->FQName == u"table:covered-table-cell") {
        // A cell merged into the one before it in the row is part of that
        // cell; one merged into the cell above keeps its place in the grid.
        if (spanned > 0) --spanned;
        else AddEmptyCell(row);
      }
    }
    if (row->Count() == 0) AddEmptyCell(row);
  }
}
