/*
 * Shows how a document is built up: a tree of paragraphs, character runs, tables, rows and cells
 * on one side, and the properties of the selected node as text lines on the other. Execute fills
 * the sub-document and style lists and builds the tree for the main document; picking another
 * sub-document rebuilds it. Tree nodes carry borrowed pointers to the document's own objects, and
 * ShowNode finds out by dynamic_cast which kind it was given. Property lines are collected between
 * BeginMemLines and EndMemLines, which aligns them and replaces the list's content.
 */
#include "QEL/editorui/QELFormDocStructVcl.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// Nested tables deeper than this are listed without their content.
constexpr int32_t kStructMaxDepth = 64;
// Characters of a paragraph shown in its node.
constexpr size_t kStructParaChars = 30;

// The object names must match those the constructor looks up. No events are named here, since the
// constructor attaches the handlers itself. The "Add rows" button starts disabled because no
// paragraph is selected yet.
const char16_t* const kDocStructForm =
    u"object frmDocStruct: TForm\n"
    u"  Caption = 'Document structure'\n"
    u"  ClientWidth = 900\n"
    u"  ClientHeight = 600\n"
    u"  object cbSubDocs: TComboBox\n"
    u"    Left = 8\n"
    u"    Top = 8\n"
    u"    Width = 200\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object btnRows: TButton\n"
    u"    Left = 216\n"
    u"    Top = 6\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Add rows'\n"
    u"    Enabled = False\n"
    u"  end\n"
    u"  object cbStyles: TComboBox\n"
    u"    Left = 460\n"
    u"    Top = 8\n"
    u"    Width = 250\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object btnView: TButton\n"
    u"    Left = 716\n"
    u"    Top = 6\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'View'\n"
    u"  end\n"
    u"  object btnClose: TButton\n"
    u"    Left = 816\n"
    u"    Top = 6\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Close'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"  object tvStruct: TTreeView\n"
    u"    Left = 8\n"
    u"    Top = 40\n"
    u"    Width = 440\n"
    u"    Height = 550\n"
    u"  end\n"
    u"  object lbDocProps: TListBox\n"
    u"    Left = 456\n"
    u"    Top = 40\n"
    u"    Width = 436\n"
    u"    Height = 550\n"
    u"  end\n"
    u"end\n";

// The cast gives null both for an unknown name and for a control of another class, so either
// mismatch with the form text throws while the dialog is being built, not later at first use.
template <typename T>
T* StructFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

// printf-style formatting of numbers (the C locale: "." always).
template <typename... TArgs>
std::u16string StructFmt(const char* AFormat, TArgs... AArgs)
{
  char buf[128];
  // The result is the length the full text would need, not what was stored. With n = 200 the
  // buffer holds 127 characters and a terminator, so the length is cut to 127; reading 200 would
  // run past the buffer. Zero or a negative error code gives an empty string.
  const int n = std::snprintf(buf, sizeof buf, AFormat, AArgs...);
  if (n <= 0) return std::u16string();
  const size_t len = std::min(size_t(n), sizeof buf - 1);
  return std::u16string(buf, buf + len);
}

// The cast makes the argument match "%lld" on platforms where int64_t is another type than long
// long.
std::u16string StructInt(int64_t AValue) { return StructFmt("%lld", static_cast<long long>(AValue)); }
std::u16string StructPt(double AValue) { return StructFmt("%.2fpt", AValue); }
// A set bit in the top byte means the automatic colour. So 0xFF000000 gives "Auto", while plain
// black, 0x00000000, gives "000000" and 0x00FF8000 gives "FF8000".
std::u16string StructHex(uint32_t AColor)
{
  if (AColor & 0xFF000000u) return u"Auto";
  return StructFmt("%.6X", static_cast<unsigned>(AColor & 0xFFFFFFu));
}
std::u16string StructBool(bool AValue) { return AValue ? u"True" : u"False"; }

// The number format of a list level by its WordprocessingML name.
std::u16string StructNumFormat(TQELNumberingStyleExType AFormat)
{
  static const char16_t* const kFormats[] = {
      u"decimal", u"upperRoman", u"lowerRoman", u"upperLetter", u"lowerLetter", u"ordinal", u"cardinalText",
      u"ordinalText", u"hex", u"chicago", u"ideographDigital", u"japaneseCounting", u"aiueo", u"iroha",
      u"decimalFullWidth", u"decimalHalfWidth", u"japaneseLegal", u"japaneseDigitalTenThousand",
      u"decimalEnclosedCircle", u"decimalFullWidth2", u"aiueoFullWidth", u"irohaFullWidth", u"decimalZero",
      u"bullet", u"ganada", u"chosung", u"decimalEnclosedFullstop", u"decimalEnclosedParen",
      u"decimalEnclosedCircleChinese", u"ideographEnclosedCircle", u"ideographTraditional", u"ideographZodiac",
      u"ideographZodiacTraditional", u"taiwaneseCounting", u"ideographLegalTraditional",
      u"taiwaneseCountingThousand", u"taiwaneseDigital", u"chineseCounting", u"chineseLegalSimplified",
      u"chineseCountingThousand", u"koreanDigital", u"koreanCounting", u"koreanLegal", u"koreanDigital2",
      u"vietnameseCounting", u"russianLower", u"russianUpper", u"none", u"numberInDash", u"hebrew1", u"hebrew2",
      u"arabicAlpha", u"arabicAbjad", u"hindiVowels", u"hindiConsonants", u"hindiNumbers", u"hindiCounting",
      u"thaiLetters", u"thaiNumbers", u"thaiCounting"};
  // The enum value is the index into the table, so the names must stay in the order of the enum.
  // This check catches an entry added on one side only, but not two swapped names. A value past
  // the end is shown as its number.
  static_assert(std::size(kFormats) == size_t(anstxThaiCounting) + 1);
  const size_t i = AFormat;
  return i < std::size(kFormats) ? std::u16string(kFormats[i]) : StructInt(int64_t(i));
}

// Null both for a missing node and for a node without an object, such as the root, so callers can
// cast the result straight away.
TObject* StructData(const TTreeNode* ANode) { return ANode ? static_cast<TObject*>(ANode->GetData()) : nullptr; }
// Node data is an untyped pointer that StructData reads back as TObject*. Taking a TObject here
// converts a derived pointer to that base first; storing the derived pointer directly could give a
// different address. The const is dropped only to fit the node's data type.
void* StructPtr(const TObject* AObject) { return const_cast<TObject*>(AObject); }

// The text starts by closing the bracket that RunText opens with "Rev(". An inserted tab with
// revision id 5 reads "Rev(5), I [Tab]".
std::u16string StructRevKind(TQELRevisionType AType)
{
  switch (AType) {
    case artInsert: return u"), I ";
    case artDelete: return u"), D ";
    case artMoveFrom: return u"), MF ";
    case artMoveTo: return u"), MT ";
    case artFormatCHPX: return u"), F,CHPX ";
    case artFormatPAPX: return u"), F,PAPX ";
    default: return u") ";
  }
}

// Closes the square bracket that RunText left open and shows with arrows on which sides the chain
// goes on. A comment start whose partner has index 7 reads "[Comment Linked 7], First ->".
std::u16string StructLinkedPos(const TQELCharRunLinked* ARun)
{
  switch (ARun->Position()) {
    case acrlpFirst: return u"], First ->";
    case acrlpMiddle: return u"], <- Middle ->";
    case acrlpLast: return u"], <- Last";
    default: return u"], Single";
  }
}

}  // namespace

TfrmDocStruct::TfrmDocStruct(TComponent* AOwner) : TForm(AOwner)
{
  // Left empty on purpose of the form text above, which names no handlers to resolve.
  TQELFormReadOptions options;
  QELReadFormDescription(*this, kDocStructForm, options);
  cbSubDocs = StructFormPart<TComboBox>(*this, u"cbSubDocs");
  tvStruct = StructFormPart<TTreeView>(*this, u"tvStruct");
  lbDocProps = StructFormPart<TListBox>(*this, u"lbDocProps");
  cbStyles = StructFormPart<TComboBox>(*this, u"cbStyles");
  btnView = StructFormPart<TButton>(*this, u"btnView");
  btnRows = StructFormPart<TButton>(*this, u"btnRows");
  btnClose = StructFormPart<TButton>(*this, u"btnClose");

  // The handlers use the control pointers, so they are attached only after all of them have been
  // found.
  tvStruct->OnChangeNode = [this](TObject*, TTreeNode* ANode) { ShowNode(ANode); };
  cbSubDocs->OnSelect = [this](TObject*) {
    const int32_t i = cbSubDocs->GetItemIndex();
    // The unchecked cast relies on Execute putting nothing but document editors into this list.
    // The index is tested first because it is negative when nothing is chosen.
    if (i >= 0) FillTree(static_cast<TQELLogDocEditor*>(cbSubDocs->GetItems().GetObjects(i)));
  };
  btnRows->OnClick = [this](TObject*) { AddRows(tvStruct->GetSelected()); };
  btnView->OnClick = [this](TObject*) { ViewStyle(); };
}

TfrmDocStruct::~TfrmDocStruct() = default;

// Returns false only when there is no document; otherwise true, however the dialog was closed.
// ADoc is borrowed and must stay alive while the dialog is open, as the lists and the tree point
// into it.
bool TfrmDocStruct::Execute(TQELLogDocEditor* ADoc)
{
  if (!ADoc) return false;
  FDoc = ADoc;
  // Emptied on each call, so that a second Execute doesn't add to the entries of the document
  // shown before.
  cbStyles->GetItems().Clear();
  if (TQELStyles* styles = FDoc->GetStyles()) styles->GetAllStyles(&cbStyles->GetItems());
  TStringList& subs = cbSubDocs->GetItems();
  subs.Clear();
  subs.AddObject(u"Main doc", FDoc);
  // Notes are listed only when they hold at least one paragraph, whereas the headers and footers
  // below are listed as soon as their editor exists.
  auto hasParas = [](TQELLogDocEditor* D) { return D && D->GetLogParas() && D->GetLogParas()->Count() > 0; };
  if (hasParas(FDoc->GetFootnotes())) subs.AddObject(u"Footnotes", FDoc->GetFootnotes());
  if (hasParas(FDoc->GetEndnotes())) subs.AddObject(u"Endnotes", FDoc->GetEndnotes());
  cbSubDocs->SetItemIndex(0);
  auto addHF = [&subs](const char16_t* AName, TQELLogDocEditor* D) {
    if (D) subs.AddObject(AName, D);
  };
  if (TQELHeadersFooters* h = FDoc->GetHeaders()) {
    addHF(u"Header - default", h->GetDefault());
    addHF(u"Header - first", h->GetFirst());
    addHF(u"Header - even", h->GetEven());
  }
  if (TQELHeadersFooters* f = FDoc->GetFooters()) {
    addHF(u"Footer - default", f->GetDefault());
    addHF(u"Footer - first", f->GetFirst());
    addHF(u"Footer - even", f->GetEven());
  }
  // Matches entry 0 selected above, so the tree and the list agree when the dialog appears.
  FillTree(FDoc);
  ShowModal();
  return true;
}

// ---- The tree ------------------------------------------------------------------------------

std::u16string TfrmDocStruct::ParaText(const TQELLogPara* APara)
{
  if (!APara) return u"Para ???";
  const std::u16string text = APara->GetPlainText();
  // Only the first 30 characters are used, and the dots follow short texts too: paragraph 3 with
  // the text "Hello" reads "Para 3 Hello...".
  return u"Para " + StructInt(APara->GetIndex()) + u" " + text.substr(0, std::min(text.size(), kStructParaChars)) +
         u"...";
}

std::u16string TfrmDocStruct::TableText(const TQELTable* ATable)
{
  return StructFmt("Table,W = %.2f, Rows = %d", ATable->CalculatedWidth(), ATable->Count());
}

std::u16string TfrmDocStruct::CellText(const TQELTableCell* ACell)
{
  // The three merge flags are tested separately, so several can appear together. The brackets are
  // added only when one is set, as in "Col 2, width 72.0pt [ MergedRoot ]".
  std::u16string merge;
  if (ACell->GetMergedRoot()) merge += u"MergedRoot ";
  if (ACell->GetMerged()) merge += u"Merged ";
  if (ACell->GetMergedLast()) merge += u"MergedLast ";
  if (!merge.empty()) merge = u" [ " + merge + u"]";
  return StructFmt("Col %d, width %.1fpt", ACell->GetIndex(), ACell->GetWidth()) + merge +
         (ACell->FReadOnly ? u" ReadOnly" : u"");
}

// Picks the text by the run's type tag and then casts without a check, so each tag must go with
// the class it is cast to here. A tag without a case leaves the text empty, and the prefixes at
// the end are still put before it.
std::u16string TfrmDocStruct::RunText(const TQELCharRun* ARun)
{
  std::u16string s;
  switch (ARun->Type_()) {
    case acrtText:
      s = u"CR," + StructInt(ARun->GetIndex()) + u" CP=" + StructInt(ARun->GetStartPos()) + u" \"" +
          ARun->GetRawText() + u"\"";
      break;
    case acrtTab: s = u"[Tab]"; break;
    case acrtBreak:
      s = u"[Break, " + StructInt(static_cast<const TQELCharRunBreak*>(ARun)->FBreakType) + u"]";
      break;
    case acrtGraphic:
    case acrtPicture: s = u"[Graphic]"; break;
    case acrtHyperlink: {
      const TQELHyperlink* h = static_cast<const TQELCharRunHyperlink*>(ARun)->GetHyperlink();
      s = u"[Hyperlink] " + (h ? h->FAddress : std::u16string(u"???")) + u" \"" + ARun->GetRawText() + u"\"";
      break;
    }
    case acrtSimpleField: {
      const TQELSimpleField* f = static_cast<const TQELCharRunSimpleField*>(ARun)->GetSimpField();
      s = u"[Simple field: " + (f ? f->GetInstrText() : std::u16string(u"???")) + u"]";
      break;
    }
    case acrtLinked: {
      const auto* l = static_cast<const TQELCharRunLinked*>(ARun);
      // The next run is preferred, so a run in the middle of a chain shows its successor and only
      // the last one shows its predecessor. With neither, the index is -1.
      const std::u16string partner = u" Linked " + StructInt(l->GetLinkedNext() ? l->GetLinkedNext()->GetIndex()
                                                                                 : l->GetLinkedPrev()
                                                                                       ? l->GetLinkedPrev()->GetIndex()
                                                                                       : -1);
      // These cases open a square bracket without closing it; the partner's index and
      // StructLinkedPos are appended after the switch and complete the text.
      switch (l->GetLinkedType()) {
        case acrltBookmark: {
          const TQELBookmark* b = l->AsBookmark();
          s = u"[Bookmark \"" + (b ? b->FName : std::u16string(u"???")) + u"\"";
          break;
        }
        case acrltPermission: {
          const TQELPermission* p = l->AsPermission();
          s = u"[Permission \"" + (p ? p->FId : std::u16string(u"???")) + u"\"";
          break;
        }
        case acrltComment: s = u"[Comment"; break;
        case acrltComplexField: s = u"[Complex"; break;
        case acrltRevision: {
          const auto* p = dynamic_cast<const TQELLogPara*>(l->AsPara());
          s = u"[Revision, para: " + (p ? p->GetPlainText().substr(0, kStructParaChars) : std::u16string(u"???"));
          break;
        }
      }
      s += partner + StructLinkedPos(l);
      break;
    }
    case acrtFootnote:
    case acrtFootnoteRef: s = u"[Footnote # " + ARun->GetText() + u"]"; break;
    case acrtFldChar:
      switch (static_cast<const TQELCharRunFldChar*>(ARun)->FFldCharType) {
        case acrfctBegin: s = u"[FldChar begin]"; break;
        case acrfctSeparate: s = u"[FldChar separate]"; break;
        default: s = u"[FldChar end]"; break;
      }
      break;
    case acrtInstrText: s = u"[InstrText " + static_cast<const TQELCharRunInstrText*>(ARun)->FInstrText + u"]"; break;
  }
  // The prefixes are put in front one after the other, so the revision comes first: a read-only
  // inserted tab with id 5 reads "Rev(5), I Read only, [Tab]".
  if (ARun->GetReadOnly()) s = u"Read only, " + s;
  if (const TQELRevisionData* rev = ARun->GetRevision())
    s = u"Rev(" + StructInt(rev->FId) + StructRevKind(rev->FRevType) + s;
  return s;
}

// Rebuilds the whole tree. Without a document or its paragraphs only the root node remains.
void TfrmDocStruct::FillTree(TQELLogDocEditor* ADoc)
{
  TTreeNodes& nodes = tvStruct->GetItems();
  // Holds back updates of the tree view while the nodes are replaced; EndUpdate must follow on the
  // same path.
  nodes.BeginUpdate();
  nodes.Clear();
  TTreeNode* root = nodes.Add(nullptr, u"Document");
  if (ADoc && ADoc->GetLogParas()) AddParas(root, ADoc->GetLogParas(), 0);
  nodes.EndUpdate();
  tvStruct->FullExpand();
  // The old selection went with the old nodes, so its property lines and the row button must not
  // stay behind. ShowNode enables the button again once a paragraph is selected.
  lbDocProps->GetItems().Clear();
  btnRows->SetEnabled(false);
}

// Adds the paragraph with its character runs as children. Its laid-out rows are left to AddRows,
// which adds them on request.
void TfrmDocStruct::AddPara(TTreeNode* AParent, TQELLogPara* APara)
{
  TTreeNodes& nodes = tvStruct->GetItems();
  TTreeNode* pn = nodes.AddChildObject(AParent, ParaText(APara), StructPtr(APara));
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* r = APara->GetItems(i);
    nodes.AddChildObject(pn, RunText(r), StructPtr(r));
  }
}

// Walks the items in document order and calls itself for the content of each table cell. ADepth
// counts the tables around the list: 0 for the document's own paragraphs, 1 inside a cell of an
// outer table. Items that are neither paragraph nor table are passed over.
void TfrmDocStruct::AddParas(TTreeNode* AParent, TQELLogParas* AParas, int32_t ADepth)
{
  TTreeNodes& nodes = tvStruct->GetItems();
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item)) {
      AddPara(AParent, para);
    } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
      TTreeNode* tn = nodes.AddChildObject(AParent, TableText(table), StructPtr(table));
      // Bounds the recursion. The table's own node has already been added, so a table at depth 64
      // still appears, but without rows, while one at depth 63 is opened.
      if (ADepth >= kStructMaxDepth) continue;
      for (int32_t r = 0; r < table->Count(); ++r) {
        TQELTableRow* row = table->GetRows(r);
        TTreeNode* rn = nodes.AddChildObject(
            tn, StructFmt("Row %d, height %.1fpt, Pix height %.0f", r, row->GetHeight(), row->PixHeight()),
            StructPtr(row));
        for (int32_t c = 0; c < row->Count(); ++c) {
          TQELTableCell* cell = row->GetCells(c);
          TTreeNode* cn = nodes.AddChildObject(rn, CellText(cell), StructPtr(cell));
          if (cell->GetParas()) AddParas(cn, cell->GetParas(), ADepth + 1);
        }
      }
    }
  }
}

// Adds the paragraph's laid-out rows below its node. Nothing happens with no selection, with a
// node that isn't a paragraph, or with a paragraph that has no rows object.
void TfrmDocStruct::AddRows(TTreeNode* ANode)
{
  auto* para = dynamic_cast<TQELLogPara*>(StructData(ANode));
  if (!para || !para->GetRows()) return;
  TQELPhyRows* rows = para->GetRows();
  for (int32_t i = 0; i < rows->Count(); ++i) {
    TQELPhyRow* row = rows->GetItems(i);
    tvStruct->GetItems().AddChildObject(
        ANode, u"Row: " + StructInt(i) + u" y=" + StructFmt("%.1f", double(row->FY)) + u", \"" + row->PlainText() + u"\"",
        StructPtr(row));
  }
  // False opens this node only and leaves the nodes below it as they are.
  ANode->Expand(false);
}

// ---- Property lines --------------------------------------------------------------------------

void TfrmDocStruct::BeginMemLines()
{
  // The two containers run in parallel: entry i of FTempHeader tells whether entry i of FTempLines
  // is a heading. They must be filled and cleared together.
  FTempLines.clear();
  FTempHeader.clear();
}

void TfrmDocStruct::AddLine(const std::u16string& ALabel, const std::u16string& AValue)
{
  FTempLines.emplace_back(ALabel, AValue);
  FTempHeader.push_back(false);
}

// A heading has an empty value and is marked true, which makes EndMemLines print it as it stands,
// without padding or colon.
void TfrmDocStruct::AddHeader(const std::u16string& AText)
{
  FTempLines.emplace_back(AText, std::u16string());
  FTempHeader.push_back(true);
}

// Works in two passes, since the column width is known only after all labels have been seen. With
// the labels "Id" and "Type" the width is 4 + 2 = 6, so "Id" gets four spaces and "Type" two
// before the colon.
void TfrmDocStruct::EndMemLines()
{
  size_t w = 0;
  // Headings are left out, or a long one would push all the values to the right.
  for (size_t i = 0; i < FTempLines.size(); ++i)
    if (!FTempHeader[i]) w = std::max(w, FTempLines[i].first.size());
  w += 2;
  TStringList& out = lbDocProps->GetItems();
  out.Clear();
  for (size_t i = 0; i < FTempLines.size(); ++i) {
    const auto& [label, value] = FTempLines[i];
    // A heading may be longer than the measured width, and the unsigned difference w -
    // label.size() would then wrap to a huge count, so it must not reach the padding.
    if (FTempHeader[i])
      out.Add(label);
    else
      out.Add(label + std::u16string(w - label.size(), u' ') + u": " + value);
  }
  FTempLines.clear();
  FTempHeader.clear();
}

void TfrmDocStruct::AddBorder(const std::u16string& ACaption, const TQELDocPropBorder* ABorder)
{
  // An absent border adds no lines at all, which lets callers pass each side without testing it.
  if (!ABorder) return;
  AddLine(ACaption + u" Width", StructPt(ABorder->FWidth));
  AddLine(ACaption + u" Color", StructHex(ABorder->FColor));
  AddLine(ACaption + u" Style", StructInt(ABorder->FStyle));
  AddLine(ACaption + u" Space", StructPt(ABorder->_FSpace));
}

// Serves both runs and styles. Missing properties are stated as a heading, so the reader can tell
// them from a section that was left out.
void TfrmDocStruct::AddCHPX(const TQELCHPX* ACHPX)
{
  AddHeader(u"####### CHPX");
  if (!ACHPX) {
    AddHeader(u"No CHPX");
    return;
  }
  AddLine(u"Font name", ACHPX->GetFontName());
  AddLine(u"Font size", StructFmt("%.1f pt", ACHPX->GetSize()));
  std::u16string style;
  if (ACHPX->GetBold()) style += u"Bold ";
  if (ACHPX->GetItalic()) style += u"Italic ";
  if (ACHPX->GetStrikeThrough()) style += u"Strike through";
  // Written even when none of the three is set, so an empty value here means plain text. The flags
  // further down get a line only when they are true.
  AddLine(u"Style", style);
  const size_t u = ACHPX->GetUnderline();
  // The value is checked against the name table before it is used as an index; one beyond the
  // table is shown as its number.
  AddLine(u"Underline", u < QELChpUnderlineName.size() ? std::u16string(QELChpUnderlineName[u]) : StructInt(int64_t(u)));
  AddLine(u"Color", StructHex(ACHPX->GetColor()));
  AddLine(u"Fill color", StructHex(ACHPX->GetFillColor()));
  switch (ACHPX->GetSubSuperscript()) {
    case zocssSubscript: AddLine(u"Sub/superscript", u"Subscript"); break;
    case zocssSuperscript: AddLine(u"Sub/superscript", u"Superscript"); break;
    default: break;
  }
  if (ACHPX->GetSmallCaps()) AddLine(u"Small caps", u"True");
  if (ACHPX->GetAllCaps()) AddLine(u"All caps", u"True");
  if (ACHPX->GetHidden()) AddLine(u"Hidden", u"True");
  if (ACHPX->GetRTL()) AddLine(u"Right to left", u"True");
  if (const TQELCharStyle* s = ACHPX->GetStyle()) AddLine(u"Char style", s->FName);
}

// Serves paragraphs, paragraph styles and table styles. Tab stops and numbering follow as sections
// of their own in the same list, and only when they are present.
void TfrmDocStruct::AddPAPX(const TQELPAPX* APAPX)
{
  AddHeader(u"####### PAPX");
  if (!APAPX) {
    AddHeader(u"No PAXP");
    return;
  }
  static const char16_t* const kAlign[] = {u"Left", u"Center", u"Right", u"Justify"};
  const size_t a = APAPX->GetAlignment();
  // Four names cover the values 0 to 3; a value of 4 would be shown as "4".
  AddLine(u"Alignment", a < 4 ? kAlign[a] : StructInt(int64_t(a)));
  AddLine(u"Indent left", StructPt(APAPX->GetIndentLeft()));
  AddLine(u"Indent right", StructPt(APAPX->GetIndentRight()));
  AddLine(u"Indent first line", StructPt(APAPX->GetIndentFirstLine()));
  AddLine(u"Indent hanging", StructPt(APAPX->GetIndentHanging()));
  AddLine(u"Space before", StructPt(APAPX->GetSpaceBefore()));
  AddLine(u"Space after", StructPt(APAPX->GetSpaceAfter()));
  AddLine(u"Line spacing", StructFmt("%.2f", APAPX->GetLineSpacing()));
  AddBorder(u"Border left", APAPX->GetBorderLeft());
  AddBorder(u"Border top", APAPX->GetBorderTop());
  AddBorder(u"Border right", APAPX->GetBorderRight());
  AddBorder(u"Border bottom", APAPX->GetBorderBottom());
  if (const TQELParaStyle* s = APAPX->GetStyle()) AddLine(u"Style", s->FName);
  if (const TQELTabStops* tabs = APAPX->GetTabStops()) {
    AddHeader(u"####### Tab Stops");
    static const char16_t* const kTabAlign[] = {u"Clear", u"Left", u"Center", u"Right", u"Decimal", u"Num"};
    for (int32_t i = 0; i < tabs->Count(); ++i) {
      const TQELTabStop* t = tabs->GetItems(i);
      const size_t ta = t->FAlignment;
      // The position serves as the label. The second stop, centred at 72, has the label "Pos:
      // 72.0" and the value " Align: Center Tab# 1", as the count starts at 0.
      AddLine(StructFmt("Pos: %.1f", t->FPosition),
              u" Align: " + std::u16string(ta < 6 ? kTabAlign[ta] : u"?") + u" Tab# " + StructInt(i));
    }
  }
  if (const TQELNumberingBase* nb = APAPX->GetNumbering()) AddNumbering(nb);
}

void TfrmDocStruct::AddNumbering(const TQELNumberingBase* ANumbering)
{
  AddHeader(u"####### Numbering");
  AddLine(u"Id", StructInt(ANumbering->GetId()));
  // Every list level of a document is a TQELNumbering; another kind of
  // level shows its definition id only.
  const auto* n = dynamic_cast<const TQELNumbering*>(ANumbering);
  if (!n) return;
  static const char16_t* const kKind[] = {u"None",       u"Bullet",      u"Decimal",
                                          u"Decimal)",   u"LowerRoman",  u"UpperRoman",
                                          u"LowerLetter", u"LowerLetter)", u"UpperLetter"};
  static const char16_t* const kAlign[] = {u"aLeft", u"aCenter", u"aRight", u"aJustify"};
  const size_t k = n->FStyle;
  const size_t a = n->FAlign;
  AddLine(u"Level", StructInt(n->FLevel));
  AddLine(u"Kind", k < std::size(kKind) ? kKind[k] : StructInt(int64_t(k)));
  // The format of a level read with one of the common kinds is its kind;
  // the others keep their own format (anstxNone stands for "by the kind").
  static const TQELNumberingStyleExType kKindFormat[] = {
      anstxNone,       anstxBullet,      anstxDecimal,     anstxDecimal,    anstxLowerRoman,
      anstxUpperRoman, anstxLowerLetter, anstxLowerLetter, anstxUpperLetter};
  // For example, kind 3 with FStyleEx at anstxNone takes kKindFormat[3], so the Kind line says
  // "Decimal)" and this one "decimal". The size test comes before the lookup: a kind past the
  // table keeps its own format, even if that is anstxNone.
  const TQELNumberingStyleExType fmt =
      n->FStyleEx != anstxNone || k >= std::size(kKindFormat) ? n->FStyleEx : kKindFormat[k];
  AddLine(u"Style", StructNumFormat(fmt));
  AddLine(u"Text", n->FText);
  AddLine(u"Align", a < std::size(kAlign) ? kAlign[a] : StructInt(int64_t(a)));
  AddLine(u"Start value", StructInt(n->FStartVal));
  AddLine(u"Suffix", StructInt(n->FSuffix));
  if (n->GetPicture()) AddLine(u"Picture", u"YES");
  // Of the level's paragraph properties only the two indents that place the number and its text
  // are listed.
  if (const TQELPAPX* lp = n->GetLevelPAPX()) {
    AddLine(u"Level indent left", StructPt(lp->GetIndentLeft()));
    AddLine(u"Level indent hanging", StructPt(lp->GetIndentHanging()));
  }
}

// ASEP must not be null; ShowNode tests it before the call.
void TfrmDocStruct::AddSEP(const TQELSEP* ASEP)
{
  AddHeader(u"####### SEP");
  static const char16_t* const kStart[] = {u"Undefined", u"Continuous", u"Even page",
                                           u"Odd page",  u"Next column", u"Next page"};
  const size_t t = ASEP->FType;
  AddLine(u"Section start", t < std::size(kStart) ? kStart[t] : StructInt(int64_t(t)));
  AddLine(u"Page code", StructInt(ASEP->GetPageCode()));
  AddLine(u"Page width", StructPt(ASEP->GetPageWidth()));
  AddLine(u"Page height", StructPt(ASEP->GetPageHeight()));
  AddLine(u"Orientation", ASEP->GetLandscape() ? u"Landscape" : u"Portrait");
  AddLine(u"Margin left", StructPt(ASEP->GetMargLeft()));
  AddLine(u"Margin top", StructPt(ASEP->GetMargTop()));
  AddLine(u"Margin right", StructPt(ASEP->GetMargRight()));
  AddLine(u"Margin bottom", StructPt(ASEP->GetMargBottom()));
  AddLine(u"Margin header", StructPt(ASEP->GetMargHeader()));
  AddLine(u"Margin footer", StructPt(ASEP->GetMargFooter()));
  AddLine(u"Gutter", StructPt(ASEP->GetGutter()));
  AddLine(u"Title page", StructBool(ASEP->FTitlePg));
  AddLine(u"Right to left", StructBool(ASEP->FBiDi));
  const TQELSEPCols* cols = ASEP->FCols.get();
  const int32_t n = cols ? cols->Count() : 0;
  // A missing column list, an empty one and a single entry all mean one column. With n = 0 this
  // says 1 and no "Col" line follows; with n = 3 it says 3 and three lines follow.
  AddLine(u"Columns", StructInt(n < 2 ? 1 : n));
  // The column list of a read section is bounded by the section column
  // limit, so every column gets its line.
  for (int32_t i = 0; i < n; ++i) {
    const TQELSEPCol* c = cols->GetItems(i);
    AddLine(u"Col " + StructInt(i), u"Width " + StructPt(c->FWidth) + u", Space " + StructPt(c->FSpace) +
                                       u", X " + StructPt(c->FXOffs));
  }
}

void TfrmDocStruct::AddTAPX(const TQELTAPX* ATAPX)
{
  AddHeader(u"####### TAPX");
  // Without table properties the heading stands alone.
  if (!ATAPX) return;
  if (const TQELTableStyle* s = ATAPX->GetStyle()) AddLine(u"Style", s->FName);
  AddLine(u"Indent", StructPt(ATAPX->GetIndent()));
  // Printed without a unit, because the width type on the next line decides how the number is to
  // be read.
  AddLine(u"Width", StructFmt("%.2f", ATAPX->GetWidth()));
  switch (ATAPX->GetWidthType()) {
    case atwtPercent: AddLine(u"Width type", u"Percent"); break;
    case atwtPoints: AddLine(u"Width type", u"Points"); break;
    default: AddLine(u"Width type", u"Automatic"); break;
  }
  AddLine(u"Left", StructPt(ATAPX->GetCellMargLeft()));
  AddLine(u"Top", StructPt(ATAPX->GetCellMargTop()));
  AddLine(u"Right", StructPt(ATAPX->GetCellMargRight()));
  AddLine(u"Bottom", StructPt(ATAPX->GetCellMargBottom()));
}

void TfrmDocStruct::AddCell(const TQELTableCell* ACell)
{
  AddHeader(u"####### Cell properties");
  AddLine(u"Fill color", StructHex(ACell->GetFillColor()));
  // A cell without its own properties shows just the fill colour. Borders are a further optional
  // part, so the margins are listed even when there are none.
  if (const TQELTableCellProps* p = ACell->GetProps()) {
    if (const TQELDocPropBorders* b = p->FBorders.get()) {
      AddBorder(u"Border left", b->FLeft);
      AddBorder(u"Border top", b->FTop);
      AddBorder(u"Border right", b->FRight);
      AddBorder(u"Border bottom", b->FBottom);
    }
    AddHeader(u"Cell margins");
    AddLine(u" Left", StructPt(p->FMargLeft));
    AddLine(u" Top", StructPt(p->FMargTop));
    AddLine(u" Right", StructPt(p->FMargRight));
    AddLine(u" Bottom", StructPt(p->FMargBottom));
  }
}

void TfrmDocStruct::AddRevision(const TQELRevisionData* ARevision)
{
  // Returns before the heading, so a run without a revision shows no trace of this section.
  // ShowNode can therefore pass the pointer on untested.
  if (!ARevision) return;
  static const char16_t* const kType[] = {u"Unknown", u"Insert", u"Delete", u"Move from",
                                          u"Move to", u"CHPX",   u"PAPX"};
  AddHeader(u"**** Revision ****");
  AddLine(u"Id", StructInt(ARevision->FId));
  const size_t t = ARevision->FRevType;
  // The seven names cover the types 0 to 6.
  AddLine(u"Type", t < 7 ? kType[t] : u"?");
  AddLine(u"Name", ARevision->FName);
  AddLine(u"Author", ARevision->FAuthor);
  AddLine(u"Date", StructFmt("%.6f", double(ARevision->FDate)));
  AddLine(u"Enabled", StructBool(ARevision->FEnabled));
  // The mask clears the top byte, so StructHex prints digits and never "Auto": 0xFF0000FF comes
  // out as "0000FF".
  AddLine(u"Color", StructHex(ARevision->FColor & 0xFFFFFFu));
}

void TfrmDocStruct::AddGraphics(const TQELLogPara* APara)
{
  const TQELGraphicObjList* list = APara->GetGraphics();
  // No graphics, no heading: both a missing and an empty list end here.
  if (!list || list->Count() == 0) return;
  AddHeader(u"####### Graphics");
  static const char16_t* const kType[] = {u"Unknown", u"Line",      u"Rotate",    u"Shape",  u"Picture",
                                          u"Barcode", u"Rectangle", u"HorizLine", u"RoundRect", u"Ellipse"};
  for (int32_t i = 0; i < list->Count(); ++i) {
    const TQELGraphicObj* g = list->GetItems(i);
    // A null entry counts as type 0 and is listed as "Unknown", so the number of lines still
    // equals the number of entries.
    const size_t t = g ? g->Type_() : 0;
    std::u16string name = t < 10 ? kType[t] : u"Unknown";
    // Comes after the lookup because the class of a text box overrides the name its type number
    // gives. The cast of a null entry is null and changes nothing.
    if (dynamic_cast<const TQELGrTextBox*>(g)) name = u"  TextBox";
    AddLine(u"Type", name);
  }
}

// AStyle must not be null; ViewStyle makes sure of that. The class is tested twice, first for the
// heading and again for the property sections, because the lines common to all styles stand
// between them.
void TfrmDocStruct::AddStyle(const TQELStyle* AStyle)
{
  if (auto* p = dynamic_cast<const TQELParaStyle*>(AStyle))
    AddHeader(u"###### Paragraph Style " + p->FName);
  else if (auto* c = dynamic_cast<const TQELCharStyle*>(AStyle))
    AddHeader(u"###### Character Style " + c->FName);
  else if (auto* t = dynamic_cast<const TQELTableStyle*>(AStyle))
    AddHeader(u"###### Table Style " + t->FName);
  else
    AddHeader(u"###### Style " + AStyle->FName);
  AddLine(u"Id", AStyle->FId);
  // Shows the direct parent only, by its id; the chain above it isn't followed.
  if (AStyle->FBasedOn) AddLine(u"Based on", AStyle->FBasedOn->FId);
  AddLine(u"Default", StructBool(AStyle->FDefault));
  AddLine(u"Priority", StructInt(AStyle->FPriority));
  AddLine(u"Hidden", StructBool(AStyle->FHidden));
  if (auto* p = dynamic_cast<const TQELParaStyle*>(AStyle)) {
    AddPAPX(p->FPAPX.get());
    AddCHPX(p->FCHPX.get());
  } else if (auto* c = dynamic_cast<const TQELCharStyle*>(AStyle)) {
    AddCHPX(c->FCHPX.get());
  } else if (auto* t = dynamic_cast<const TQELTableStyle*>(AStyle)) {
    AddPAPX(t->FPAPX.get());
    AddTAPX(t->FTAPX.get());
  }
}

// Runs when the selected node changes. For no node or the root the object is null, every cast
// fails and EndMemLines is left with no lines, which clears the list.
void TfrmDocStruct::ShowNode(TTreeNode* ANode)
{
  TObject* o = StructData(ANode);
  // Set on every change of selection, since AddRows works on paragraphs alone.
  btnRows->SetEnabled(dynamic_cast<TQELLogPara*>(o) != nullptr);
  BeginMemLines();
  if (auto* para = dynamic_cast<TQELLogPara*>(o)) {
    AddPAPX(para->GetPAPX());
    // Section properties are shown only for a paragraph that carries them.
    if (const TQELSEP* sep = para->GetSEP()) AddSEP(sep);
    AddGraphics(para);
  } else if (auto* run = dynamic_cast<TQELCharRun*>(o)) {
    AddCHPX(run->GetCHPX());
    AddRevision(run->GetRevision());
  } else if (auto* table = dynamic_cast<TQELTable*>(o)) {
    AddTAPX(table->GetTAPX());
  } else if (auto* cell = dynamic_cast<TQELTableCell*>(o)) {
    AddCell(cell);
  } else if (auto* row = dynamic_cast<TQELPhyRow*>(o)) {
    AddHeader(u"####### Row");
    AddLine(u"Height", StructFmt("%.2f", double(row->GetHeight())));
    AddLine(u"Ascent", StructFmt("%.2f", double(row->FAscent)));
    AddLine(u"Descent", StructFmt("%.2f", double(row->FDescent)));
    AddLine(u"LineHeight", StructFmt("%.2f", double(row->FLineHeight)));
    AddLine(u"BreakCharEx", StructFmt("%.2f", double(row->FBreakCharExtra)));
    AddLine(u"Col", StructInt(row->FCol));
    AddLine(u"ColX", StructFmt("%.2f", double(row->FColX)));
    AddLine(u"Width", StructFmt("%.2f", double(row->FWidth)));
    AddLine(u"PagWidth", StructFmt("%.2f", double(row->FPagWidth)));
    AddLine(u"X", StructFmt("%.2f", double(row->GetX())));
    AddLine(u"XOffs", StructFmt("%.2f", double(row->FXOffset)));
    AddLine(u"Y", StructFmt("%.2f", double(row->FY)));
    AddLine(u"Y1", StructFmt("%.2f", double(row->GetY1())));
    AddLine(u"Y2", StructFmt("%.2f", double(row->GetY2())));
    // A row may lack its first or last run; -1 stands for that, as no run has a negative index.
    AddLine(u"CR1", StructInt(row->FCR1 ? row->FCR1->GetIndex() : -1));
    AddLine(u"CR2", StructInt(row->FCR2 ? row->FCR2->GetIndex() : -1));
    AddLine(u"CRPos1", StructInt(row->FCRPos1));
    AddLine(u"CRPos2", StructInt(row->FCRPos2));
  }
  EndMemLines();
}

// Writes into the same list as ShowNode, so the style replaces the lines of the selected node
// until the selection changes.
void TfrmDocStruct::ViewStyle()
{
  const int32_t i = cbStyles->GetItemIndex();
  if (i < 0) return;
  // The cast is checked because the entries come from the style collection, not from this form. An
  // entry without a style object leaves the list as it was.
  auto* style = dynamic_cast<TQELStyle*>(cbStyles->GetItems().GetObjects(i));
  if (!style) return;
  BeginMemLines();
  AddStyle(style);
  EndMemLines();
}
