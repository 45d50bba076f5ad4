#include "QEL/formats/QELReadODT.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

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
    FTablesFlatSaid = false;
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
      // Tables nested deeper than the TableDepth limit (the layout recurses
      // over nested tables) are read flat: their cells' content as this
      // container's, row by row.
      if (ATableLevel < QELLimit(TQELLimit::TableDepth)) {
        DoTable(n, AParas->AddTable(), ATableLevel + 1);
      } else {
        QELSayTablesFlattened(FDoc->GetErrors(), TQELLimit::TableDepth, FTablesFlatSaid);
        DoTableFlat(n, AParas, ATableLevel);
      }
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

void TQELReadODT::DoTableFlat(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel)
{
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* n = ANode->GetItems(i);
    const std::u16string& q = n->FQName;
    if (q == u"table:table-cell")
      DoText(n, AParas, ATableLevel);
    else if (q == u"table:table-header-rows" || q == u"table:table-rows" || q == u"table:table-row-group" ||
             q == u"table:table-row")
      DoTableFlat(n, AParas, ATableLevel);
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
    // A picture is not read: it is named in a warning (once per frame,
    // whose further images are replacements of the first).
    bool pictureSaid = false;
    for (int32_t i = 0; i < AFrame->Count(); ++i) {
      const TXpgDOMNode* n = AFrame->GetItems(i);
      if (n->FQName == u"draw:text-box") {
        DoText(n, AParas, ATableLevel);
      } else if (n->FQName == u"draw:image" && !pictureSaid) {
        pictureSaid = true;
        if (TQELErrorManager* errors = FDoc->GetErrors()) {
          std::u16string name = n->FAttributes.FindValue(u"xlink:href");
          if (name.empty()) name = AFrame->FAttributes.FindValue(u"draw:name");
          errors->Warning({name.substr(0, 200), u"pictures of ODT documents are not read"}, QELWarnPictureLeftOut);
        }
      }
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
  const std::u16string display = AStyle->GetDisplay();
  if (display == u"none") AProps.Hidden = 1;
  else if (display == u"true") AProps.Hidden = 0;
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
  if (AProps.Hidden >= 0) chpx->SetHidden(AProps.Hidden != 0);
  ARun->DeleteCHPXIfEmpty();
}

// ---- Tables --------------------------------------------------------------

// What reading a table carries from row to row: the cells spanning rows
// down from the grid column each starts at.
struct TQELReadODT::TTableRead {
  struct TDown {
    TQELTableCell* Last = nullptr;  // the merge's lowest cell so far
    int32_t Rows = 0;               // rows still to come that the merge covers
    int32_t Span = 1;               // grid columns it covers
  };
  std::vector<TDown> Down;  // by grid column
};

namespace {

// Grid columns a table may have (beyond, the file's grid is not used).
constexpr int32_t MaxGridColumns = 1000;

// A length given with a unit ("0.075in", "2pt"); -1 when absent or
// unreadable ("0in" is 0).
double OdtLength(const std::u16string& AText)
{
  if (AText.empty()) return -1;
  const double v = QELOdtSizeToPoints(AText);
  if (v > 0) return v;
  // "0", "0in", "0.0cm": zero; anything else gives nothing.
  for (char16_t c : AText)
    if (c != u'0' && c != u'.' && !(c >= u'a' && c <= u'z')) return -1;
  return AText[0] == u'0' || AText[0] == u'.' ? 0 : -1;
}

// The relative width of "1234*"; 0 when it is none.
double OdtRelWidth(const std::u16string& AText)
{
  if (AText.size() < 2 || AText.back() != u'*') return 0;
  return QELOdtSizeToPoints(AText.substr(0, AText.size() - 1));
}

// A border as XSL gives it: width, style and colour in any order
// ("0.5pt solid #000000"), or "none"/"hidden". False when the text says
// nothing readable; a border without a line gives stbNone.
bool OdtBorder(const std::u16string& AText, TQELDocPropBorder& ABorder)
{
  double width = -1;
  int32_t color = -1;
  TST_Border style = stbNil;
  size_t i = 0;
  while (i < AText.size()) {
    while (i < AText.size() && AText[i] == u' ') ++i;
    size_t e = i;
    while (e < AText.size() && AText[e] != u' ') ++e;
    const std::u16string word = AText.substr(i, e - i);
    i = e;
    if (word.empty()) continue;
    if (word[0] == u'#') {
      if (word.size() == 7) color = QELOdtColorToInt(word);
    } else if ((word[0] >= u'0' && word[0] <= u'9') || word[0] == u'.') {
      width = OdtLength(word);
    } else if (word == u"none" || word == u"hidden") {
      style = stbNone;
    } else if (word == u"solid") {
      style = stbSingle;
    } else if (word == u"double") {
      style = stbDouble;
    } else if (word == u"dotted") {
      style = stbDotted;
    } else if (word == u"dashed") {
      style = stbDashed;
    } else if (word == u"groove") {
      style = stbThreeDEngrave;
    } else if (word == u"ridge") {
      style = stbThreeDEmboss;
    } else if (word == u"inset") {
      style = stbInset;
    } else if (word == u"outset") {
      style = stbOutset;
    } else if (word == u"thin") {
      width = 0.75;
    } else if (word == u"medium") {
      width = 2.25;
    } else if (word == u"thick") {
      width = 4.5;
    }
  }
  if (style == stbNil) return false;
  ABorder.Clear();
  if (style == stbNone || width == 0) {
    ABorder.FStyle = stbNone;
    return true;
  }
  ABorder.FStyle = style;
  // Without a width a line is one point wide, as XSL's "medium" is drawn
  // by office programs; the model keeps widths below 25 points.
  ABorder.FWidth = std::clamp(width < 0 ? 1.0 : width, 0.05, 25.0);
  ABorder.FColor = color < 0 ? 0 : uint32_t(color);
  return true;
}

// The cell's borders, padding, background and vertical alignment from its
// automatic style.
void OdtCellStyle(const TQELAutoTableStyle* AStyle, TQELTableCell* ACell)
{
  if (!AStyle) return;
  const TQELXmlProps& p = AStyle->FProps;
  TQELTableCellProps* props = ACell->GetProps();
  TQELDocPropBorder all;
  const bool hasAll = OdtBorder(p.GetString(u"fo:border"), all);
  struct {
    const char16_t* Name;
    TQELDocPropBorder* (TQELTableBorderProps::*Add)();
  } sides[] = {{u"fo:border-left", &TQELTableBorderProps::AddBorderLeft},
               {u"fo:border-top", &TQELTableBorderProps::AddBorderTop},
               {u"fo:border-right", &TQELTableBorderProps::AddBorderRight},
               {u"fo:border-bottom", &TQELTableBorderProps::AddBorderBottom}};
  for (const auto& side : sides) {
    TQELDocPropBorder b;
    const bool own = OdtBorder(p.GetString(side.Name), b);
    if (!own && !hasAll) continue;
    const TQELDocPropBorder& use = own ? b : all;
    // A side without a line needs no border of its own: the model draws
    // none where a cell has none.
    if (use.Assigned()) (props->*side.Add)()->Assign(&use);
  }
  const double pad = OdtLength(p.GetString(u"fo:padding"));
  struct {
    const char16_t* Name;
    double TQELTableCellProps::*Value;
    bool TQELTableCellProps::*Set;
  } pads[] = {{u"fo:padding-left", &TQELTableCellProps::FMargLeft, &TQELTableCellProps::FMargLeftSet},
              {u"fo:padding-top", &TQELTableCellProps::FMargTop, &TQELTableCellProps::FMargTopSet},
              {u"fo:padding-right", &TQELTableCellProps::FMargRight, &TQELTableCellProps::FMargRightSet},
              {u"fo:padding-bottom", &TQELTableCellProps::FMargBottom, &TQELTableCellProps::FMargBottomSet}};
  for (const auto& side : pads) {
    double v = OdtLength(p.GetString(side.Name));
    if (v < 0) v = pad;
    if (v < 0) continue;
    props->*side.Value = std::min(v, 1584.0);
    props->*side.Set = true;
  }
  const std::u16string fill = p.GetString(u"fo:background-color");
  if (fill.size() == 7 && fill[0] == u'#') ACell->SetFillColor(uint32_t(QELOdtColorToInt(fill)));
  const std::u16string valign = p.GetString(u"style:vertical-align");
  if (valign == u"middle") ACell->FAlignVert = atcavCenter;
  else if (valign == u"bottom") ACell->FAlignVert = atcavBottom;
}

}  // namespace

void TQELReadODT::DoTable(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel)
{
  DoTableGrid(ANode, ATable);
  TTableRead state;
  DoTableRows(ANode, ATable, ATableLevel, state);
  // The model needs at least one cell in every table.
  if (ATable->Count() == 0) ATable->Add();
  if (ATable->LastRow()->Count() == 0) AddEmptyCell(ATable->LastRow());
  if (ATable->FGrid.empty()) {
    // No columns declared (or too many): as many even columns as the
    // widest row covers, sharing the room.
    size_t columns = 0;
    for (int32_t r = 0; r < ATable->Count(); ++r) {
      size_t n = 0;
      const TQELTableRow* row = ATable->GetRows(r);
      for (int32_t c = 0; c < row->Count(); ++c) n += size_t(std::max(1, row->GetCells(c)->GetGridSpan()));
      columns = std::max(columns, n);
    }
    if (columns <= size_t(MaxGridColumns)) {
      ATable->FGrid.assign(columns, 1);
      TQELTAPX* tapx = ATable->GetTAPX();
      if (tapx->GetWidthType() != atwtPercent) {
        tapx->SetWidthType(atwtPercent);
        tapx->SetWidth(1);
      }
    }
  }
  // Cells take the width of the columns they cover (their own widths are
  // what other formats are written with).
  const std::vector<double>& grid = ATable->FGrid;
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    size_t g = 0;
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      const size_t span = size_t(std::max(1, cell->GetGridSpan()));
      TQELTableCellProps* props = cell->GetProps();
      if (g + span <= grid.size() && ATable->GetTAPX()->GetWidthType() != atwtPercent) {
        double w = 0;
        for (size_t i = g; i < g + span; ++i) w += grid[i];
        props->FWidth = w;
        props->FWidthType = atwtPoints;
      } else {
        props->FWidth = 0;
        props->FWidthType = atwtAuto;
      }
      g += span;
    }
  }
}

void TQELReadODT::DoTableGrid(const TXpgDOMNode* ANode, TQELTable* ATable)
{
  // The columns in order, each with its width in points and its relative
  // width (0 where not given).
  std::vector<std::pair<double, double>> columns;
  bool tooMany = false;
  std::function<void(const TXpgDOMNode*)> collect = [&](const TXpgDOMNode* AParent) {
    for (int32_t i = 0; i < AParent->Count() && !tooMany; ++i) {
      const TXpgDOMNode* n = AParent->GetItems(i);
      const std::u16string& q = n->FQName;
      if (q == u"table:table-columns" || q == u"table:table-header-columns" || q == u"table:table-column-group") {
        collect(n);
        continue;
      }
      if (q != u"table:table-column") continue;
      int64_t repeat = 1;
      if (const TXpgDOMAttribute* a = n->FAttributes.Find(u"table:number-columns-repeated"))
        repeat = std::max<int64_t>(1, a->GetAsInteger());
      if (repeat > MaxGridColumns - int64_t(columns.size())) {
        tooMany = true;
        break;
      }
      double w = 0, rel = 0;
      if (const TQELAutoTableStyle* st = FODT->FindColumnStyle(n->FAttributes.FindValue(u"table:style-name"))) {
        w = st->FProps.GetSize(u"style:column-width");
        rel = OdtRelWidth(st->FProps.GetString(u"style:rel-column-width"));
      }
      columns.insert(columns.end(), size_t(repeat), {w, rel});
    }
  };
  collect(ANode);

  TQELTAPX* tapx = ATable->GetTAPX();
  double tableWidth = 0, percent = 0;
  // A table aligned to both margins (the default) fills the room between
  // them whatever its columns add up to: they are shares of it.
  bool margins = true;
  if (const TQELAutoTableStyle* st = FODT->FindTableStyle(ANode->FAttributes.FindValue(u"table:style-name"))) {
    tableWidth = st->FProps.GetSize(u"style:width");
    const std::u16string rel = st->FProps.GetString(u"style:rel-width");
    if (!rel.empty() && rel.back() == u'%') percent = QELOdtSizeToPoints(rel.substr(0, rel.size() - 1)) / 100;
    const std::u16string align = st->FProps.GetString(u"table:align");
    margins = align.empty() || align == u"margins";
    if (align == u"center") tapx->SetAlignment(zoptaCenter);
    else if (align == u"right") tapx->SetAlignment(zoptaRight);
  }
  if (margins) percent = 1;
  // Shares of the room rather than points: the table stretches them to its
  // relative width (the whole room when it gives none).
  auto stretch = [&] {
    tapx->SetWidthType(atwtPercent);
    tapx->SetWidth(percent > 0 ? std::min(percent, 1.0) : 1.0);
  };
  if (tooMany || columns.empty()) {
    if (percent > 0) stretch();
    return;
  }
  std::vector<double> grid(columns.size(), 0);
  bool allWidths = true, allRel = true;
  double relSum = 0, known = 0;
  size_t open = 0;
  for (const auto& [w, rel] : columns) {
    allWidths = allWidths && w > 0;
    allRel = allRel && rel > 0;
    relSum += rel;
    w > 0 ? known += w : ++open;
  }
  if (allWidths) {
    for (size_t i = 0; i < columns.size(); ++i) grid[i] = columns[i].first;
  } else if (allRel && relSum > 0) {
    for (size_t i = 0; i < columns.size(); ++i)
      grid[i] = tableWidth > 0 ? tableWidth * columns[i].second / relSum : columns[i].second;
    if (tableWidth <= 0) stretch();
  } else if (tableWidth > known) {
    // Columns of no known width share what the table leaves them.
    for (size_t i = 0; i < columns.size(); ++i)
      grid[i] = columns[i].first > 0 ? columns[i].first : (tableWidth - known) / double(open);
  } else {
    // Nothing to go by: even columns, as office programs show them.
    for (double& g : grid) g = 1;
    stretch();
  }
  ATable->FGrid = std::move(grid);
  if (margins) stretch();
}

void TQELReadODT::DoTableRows(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel, TTableRead& AState)
{
  const int64_t spanCap = QELLimit(TQELLimit::DocxColumns);
  auto capped = [&](const TXpgDOMNode* ACell, const char16_t* AName, int64_t ACap) -> int32_t {
    const TXpgDOMAttribute* a = ACell->FAttributes.Find(AName);
    if (!a) return 1;
    int64_t v = a->GetAsInteger();
    if (v > ACap) {
      if (ACap == spanCap) QELLimitHit(TQELLimit::DocxColumns);
      v = ACap;
    }
    return int32_t(std::max<int64_t>(1, v));
  };
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TXpgDOMNode* r = ANode->GetItems(i);
    const std::u16string& q = r->FQName;
    if (q == u"table:table-header-rows" || q == u"table:table-rows" || q == u"table:table-row-group") {
      DoTableRows(r, ATable, ATableLevel, AState);
      continue;
    }
    if (q != u"table:table-row") continue;
    TQELTableRow* row = ATable->Add();
    int32_t spanned = 0;  // covered cells still to come that a cell of this row spans
    size_t g = 0;         // the grid column the next cell starts at
    for (int32_t j = 0; j < r->Count(); ++j) {
      const TXpgDOMNode* c = r->GetItems(j);
      if (c->FQName == u"table:table-cell") {
        TQELTableCell* cell = row->Add();
        DoText(c, cell->GetParas(), ATableLevel);
        if (cell->GetParas()->Count() == 0) cell->GetParas()->_Add()->GetCharRuns()->Add();
        OdtCellStyle(FODT->FindCellStyle(c->FAttributes.FindValue(u"table:style-name")), cell);
        const int32_t span = capped(c, u"table:number-columns-spanned", spanCap);
        cell->SetGridSpan(span);
        spanned = span - 1;
        // The rows below that the cell spans: their covered cells at this
        // grid column continue it.
        const int32_t rows = capped(c, u"table:number-rows-spanned", 65534);
        if (g < size_t(MaxGridColumns)) {
          if (AState.Down.size() <= g) AState.Down.resize(g + 1);
          AState.Down[g] = rows > 1 ? TTableRead::TDown{cell, rows - 1, span} : TTableRead::TDown{};
          if (rows > 1) cell->SetMergedRoot(true);
        }
        g += size_t(span);
      } else if (c->FQName == u"table:covered-table-cell") {
        TTableRead::TDown* down = g < AState.Down.size() && AState.Down[g].Rows > 0 ? &AState.Down[g] : nullptr;
        if (spanned > 0) {
          // Part of the cell before it in the row (whose span counted it).
          --spanned;
        } else if (down) {
          // The next row of a cell spanning rows: a cell of the merge, as
          // wide as the merge, its last one so far.
          TQELTableCell* cell = row->Add();
          cell->GetParas()->_Add()->GetCharRuns()->Add();
          OdtCellStyle(FODT->FindCellStyle(c->FAttributes.FindValue(u"table:style-name")), cell);
          cell->SetGridSpan(down->Span);
          cell->SetMerged(true);
          down->Last->SetMergedLast(false);
          cell->SetMergedLast(true);
          down->Last = cell;
          --down->Rows;
          spanned = down->Span - 1;
          g += size_t(down->Span);
        } else {
          // A covered cell nothing spans keeps its place in the grid.
          AddEmptyCell(row);
          ++g;
        }
      }
    }
    if (row->Count() == 0) AddEmptyCell(row);
    // A merge whose row below has no covered cell for it ends here.
    for (TTableRead::TDown& d : AState.Down)
      if (d.Rows > 0 && d.Last && d.Last->GetRow() != row) d = TTableRead::TDown{};
  }
}
