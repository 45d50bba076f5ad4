/*
 * Holds and edits document text as an ordered list of paragraphs and tables, in which a table cell
 * owns another list of the same class, so text output, searches and whole-container formatting
 * recurse through cells. Edits work on positions made of a paragraph and a 1-based place in it:
 * SplitAtPos opens a paragraph, MergeNext closes a seam, and the range methods are built on these.
 * The way out of a cell runs through the container's iterator to the table that owns it, and
 * changed paragraphs are reported along the same path by FDirtyParaEvent. Notes, fields and
 * iterators point at paragraphs they do not own, so notes have to be told of removals through
 * ItemRemoved or be reconnected with Relink. A search in a paragraph needs BeginFindText before
 * FindTextNext.
 */
#include "QEL/document/QELLogParas.h"

#include <algorithm>
#include <typeinfo>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocument.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// False for null as well as for a table. Many callers cast an item that fails this test straight
// to TQELTable, so they must rule out null first, and a third kind of item would break those
// casts.
bool IsPara(const TQELLogParaItem* AItem) { return AItem && AItem->Type_() == alptPara; }

// Null stands for both a missing item and a table, so callers that must tell the two apart need a
// test of their own.
TQELLogPara* AsPara(TQELLogParaItem* AItem)
{
  return IsPara(AItem) ? static_cast<TQELLogPara*>(AItem) : nullptr;
}

// A paragraph with no runs, or one run without text.
bool IsEmptyPara(const TQELLogPara* APara)
{
  return APara->Count() == 0 || (APara->Count() == 1 && APara->CRFirst()->Type_() == acrtText &&
                                 APara->CRFirst()->GetRawText().empty());
}

// The file text of a container, appended to AText in one string: the same
// text as the items' GetFileText, without a string per paragraph, cell or
// run (a whole document's text is built in linear time and memory).
void ParasAppendFileText(const TQELLogParas* AParas, std::u16string& AText);

// A table's rows, each opened by a line break, its cells each by a tab.
void TableAppendFileText(const TQELTable* ATable, std::u16string& AText)
{
  // A row with the cells "a" and "b" gives "\r\n\ta\r\n\tb\r\n": the break after each cell text
  // comes from ParasAppendFileText, which ends every paragraph with one. A container holding the
  // table adds one more break after it.
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    const TQELTableRow* row = ATable->GetRows(r);
    AText += u"\r\n";
    for (int32_t c = 0; c < row->Count(); ++c) {
      AText += u'\t';
      ParasAppendFileText(row->GetCells(c)->GetParas(), AText);
    }
  }
}

void ItemAppendFileText(const TQELLogParaItem* AItem, std::u16string& AText)
{
  // Exactly these classes: any other item (or a class derived from one)
  // gives its text through its own GetFileText.
  if (typeid(*AItem) == typeid(TQELLogPara)) {
    static_cast<const TQELLogPara*>(AItem)->AppendFileText(AText);
  } else if (typeid(*AItem) == typeid(TQELTable)) {
    TableAppendFileText(static_cast<const TQELTable*>(AItem), AText);
  } else {
    AText += AItem->GetFileText();
  }
}

// The break follows every item, the last one and tables included. GetPlainText differs: it puts
// breaks between items and ends with one only when the last paragraph has FPilcrow.
void ParasAppendFileText(const TQELLogParas* AParas, std::u16string& AText)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    ItemAppendFileText(AParas->GetItems(i), AText);
    AText += u"\r\n";
  }
}

// The text of the text box of a graphic (a shape, the frame of a DrawingML
// text box ...), the box's paragraphs as lines.
void GraphicAppendBoxText(const TQELGraphicObj* AGraphic, std::u16string& AText)
{
  // Each step may find nothing: the graphic is not of the rotating kind, has no text box, or the
  // box is not owned by a TQELLogDocument with paragraphs. In all these cases AText stays as it
  // was.
  const auto* rot = dynamic_cast<const TQELGraphicRotate*>(AGraphic);
  const TQELGrTextBox* box = rot ? rot->GetTextBox() : nullptr;
  const auto* text = box ? dynamic_cast<const TQELLogDocument*>(box->FOwner) : nullptr;
  if (text && text->GetLogParas()) ParasAppendFileText(text->GetLogParas(), AText);
}

}  // namespace

// ============================================================================
// Container: life and access
// ============================================================================

TQELLogParas::TQELLogParas(TQELRootData* ARootData, TQELLogParaIterator* AIterator)
    : TQELLogParasBase(ARootData, AIterator)
{
}

TQELLogParas::~TQELLogParas() = default;

// A table in front answers with the first paragraph of its first cell, at any depth of nesting.
// The result is null for an empty container and also when the leading table has no rows or no
// cells in its first row.
TQELLogPara* TQELLogParas::First() const
{
  TQELLogParaItem* it = _First();
  if (!it) return nullptr;
  if (IsPara(it)) return static_cast<TQELLogPara*>(it);
  return static_cast<TQELTable*>(it)->FirstPara();
}

TQELLogPara* TQELLogParas::Last() const
{
  TQELLogParaItem* it = _Last();
  if (!it) return nullptr;
  if (IsPara(it)) return static_cast<TQELLogPara*>(it);
  return static_cast<TQELTable*>(it)->LastPara();
}

// Takes the item after AItem, or the first item when AItem is null, and goes into a table for its
// first paragraph. It stays within this container: after the last item the answer is null, and
// going on outside a cell is the work of TQELTableCell::NextPara.
TQELLogPara* TQELLogParas::Next(const TQELLogParaItem* AItem) const
{
  const int32_t i = AItem ? AItem->GetIndex() + 1 : 0;
  return ParaAtIndex(i);
}

// Null gives null here, whereas Next takes null as a request for the first item.
TQELLogPara* TQELLogParas::Prev(const TQELLogParaItem* AItem) const
{
  return AItem ? Prev(AItem->GetIndex()) : nullptr;
}

// AIndex is the index of the item after the wanted one, so Count() asks for the last paragraph and
// 0 gives null.
TQELLogPara* TQELLogParas::Prev(int32_t AIndex) const
{
  const int32_t i = AIndex - 1;
  if (i < 0 || i >= Count()) return nullptr;
  TQELLogParaItem* it = GetItems(i);
  if (IsPara(it)) return static_cast<TQELLogPara*>(it);
  // Reading order backwards: the paragraph just before is the table's last.
  return static_cast<TQELTable*>(it)->LastPara();
}

TQELLogPara* TQELLogParas::ParaAtIndex(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  TQELLogParaItem* it = GetItems(AIndex);
  if (IsPara(it)) return static_cast<TQELLogPara*>(it);
  return static_cast<TQELTable*>(it)->FirstPara();
}

// Counts only the paragraphs standing directly in this container; text in table cells is left out.
int32_t TQELLogParas::TextLength() const
{
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (TQELLogPara* p = AsPara(GetItems(i))) n += p->TextLength();
  return n;
}

// Counts the tables around this container by going from iterator to owner item to that item's
// container. The main text gives 0, a cell of a table in it 1, a cell of a table nested in that
// cell 2.
int32_t TQELLogParas::Level() const
{
  int32_t n = 0;
  const TQELLogParasBase* ps = this;
  while (ps && ps->GetIterator()) {
    TQELLogParaItem* owner = ps->GetIterator()->GetOwnerItem();
    if (!owner) break;
    ++n;
    ps = owner->GetParas();
  }
  return n;
}

// Climbs the same chain as Level and stops at the outermost container, which is this one when no
// table owns it. The cast at the end relies on every container on the way being a TQELLogParas.
TQELLogParas* TQELLogParas::RootParas()
{
  TQELLogParasBase* ps = this;
  while (ps->GetIterator()) {
    TQELLogParaItem* owner = ps->GetIterator()->GetOwnerItem();
    if (!owner || !owner->GetParas()) break;
    ps = owner->GetParas();
  }
  return static_cast<TQELLogParas*>(ps);
}

// Returns the address of a member that each call overwrites, so a caller who needs the position
// later must copy it. An empty container gives a cleared position, not null.
TQELLogPos* TQELLogParas::GetFirstPos()
{
  if (TQELLogPara* p = First())
    FFirstPos.Assign(p);
  else
    FFirstPos.Clear();
  return &FFirstPos;
}

TQELLogPos* TQELLogParas::GetLastPos()
{
  if (TQELLogPara* p = Last())
    FLastPos.AssignEnd(p);
  else
    FLastPos.Clear();
  return &FLastPos;
}

// ============================================================================
// Creating items
// ============================================================================

std::unique_ptr<TQELLogPara> TQELLogParas::CreatePara(int32_t AIndex)
{
  // Builds a paragraph without adding it; the caller still has to put it in the list. Format comes
  // in three steps whose order counts: the neighbour's properties if the master asks for
  // inheritance, then DoNumbering, which may take inherited list settings off again, then
  // FTempPAPX.
  auto para = std::make_unique<TQELLogPara>(this, FIterator);
  TQELLogParaItem* prevItem = nullptr;
  if (Count() > 0) {
    // Chooses the neighbour to inherit from. With three items, -1, 3 or 5 all lead to the last
    // one, 2 leads to item 1, and 0 leads to item 0, which the new paragraph will push down. If
    // the neighbour is a table there is nothing to inherit.
    if (AIndex < 0 || AIndex > Count())
      prevItem = _Last();
    else if (AIndex > 0)
      prevItem = GetItems(AIndex - 1);
    else
      prevItem = GetItems(0);
  }
  const TQELLogPara* prev = AsPara(prevItem);
  if (prev && FRootData && FRootData->FMasterPAP && FRootData->FMasterPAP->FInheritPAPX && prev->GetPAPX() &&
      prev->GetPAPX()->Count() > 0)
    para->GetPAPX()->Assign(prev->GetPAPX(), nullptr);
  DoNumbering(para.get(), prev);
  if (FRootData && FRootData->FTempPAPX && FRootData->FTempPAPX->Count() > 0)
    para->GetPAPX()->Assign(FRootData->FTempPAPX.get(), nullptr);
  return para;
}

// Puts the new paragraph into a list or takes it out of one. With FAutoNumbering set it carries on
// the list of the previous paragraph or starts a new one; without it, a paragraph after a list
// item loses the list settings it may just have inherited.
void TQELLogParas::DoNumbering(TQELLogPara* ANew, const TQELLogPara* APrevious)
{
  const bool prevInList = APrevious && APrevious->GetPAPX() && APrevious->GetPAPX()->GetNumbering();
  if (FAutoNumbering != anstNone) {
    auto* prevLevel = prevInList ? static_cast<TQELNumbering*>(APrevious->GetPAPX()->GetNumbering()) : nullptr;
    if (prevLevel && prevLevel->FNumList) {
      // Uses level FNumberingLevel of the running list if the list has that many. With
      // FNumberingLevel 1, a list of nine levels gives its second one, while a list of a single
      // level stays on the level of the previous paragraph.
      TQELNumbering* lvl = prevLevel->FNumList->Count() > FNumberingLevel ? prevLevel->FNumList->GetItems(FNumberingLevel) : prevLevel;
      ANew->GetPAPX()->SetNumbering(lvl);
    } else if (FAutoNumbering == anstBullet) {
      BeginBullet(ANew);
    } else {
      // The scheme is started first and the level it put on the paragraph then gets the wanted
      // style, so FStyle has to be written after BeginMultilevel.
      BeginMultilevel(ANew, amls_1_a_i);
      if (TQELNumberingBase* n = ANew->GetPAPX()->GetNumbering()) static_cast<TQELNumbering*>(n)->FStyle = FAutoNumbering;
    }
    // The style is looked up by name and is optional: a document without it keeps the paragraph's
    // style as it is.
    if (FRootData && FRootData->FStyles)
      if (auto* st = dynamic_cast<TQELParaStyle*>(FRootData->FStyles->Find(u"ListParagraph"))) ANew->GetPAPX()->SetStyle(st);
    return;
  }
  if (prevInList) {
    TQELPAPX* px = ANew->GetPAPX();
    // Numbering, both indents and the style go together, because all of them may have come from
    // the list item by way of CreatePara. Leaving one behind would make the paragraph still look
    // like part of the list.
    px->SetNumbering(nullptr);
    px->SetIndentLeft(0);
    px->SetIndentHanging(0);
    px->SetStyle(nullptr);
  }
}

// The new paragraph follows the last item in format, as CreatePara decides. The container owns it
// from Add on, and the returned pointer is good as long as the paragraph stays in the list.
TQELLogPara* TQELLogParas::AppendPara()
{
  std::unique_ptr<TQELLogPara> p = CreatePara(-1);
  TQELLogPara* raw = p.get();
  Add(p.release());
  return raw;
}

// APAPX is assigned after CreatePara has done its work, so it comes on top of inherited and
// numbering settings. Null leaves those as they are.
TQELLogPara* TQELLogParas::AppendPara(const TQELPAPX* APAPX)
{
  TQELLogPara* p = AppendPara();
  if (APAPX) p->GetPAPX()->Assign(APAPX, nullptr);
  return p;
}

// The text goes through ValidateText here; SetPlainText and _Insert pass theirs on unchanged.
TQELLogPara* TQELLogParas::AppendPara(const std::u16string& AText)
{
  TQELLogPara* p = AppendPara();
  p->AppendPlainText(nullptr, ValidateText(AText));
  return p;
}

TQELLogPara* TQELLogParas::Insert(int32_t AIndex)
{
  // An index equal to Count() is allowed and appends. The paragraph is created before it is
  // inserted because CreatePara looks up its neighbour by the indexes as they stand before the
  // insertion.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  std::unique_ptr<TQELLogPara> p = CreatePara(AIndex);
  TQELLogPara* raw = p.get();
  TObjectList<TQELIndexObject>::Insert(AIndex, p.release());
  return raw;
}

// The bare way to append: nothing is inherited from the last item. With a null previous paragraph
// DoNumbering can only start a list, when FAutoNumbering is set, and never clears one.
TQELLogPara* TQELLogParas::_Add()
{
  auto p = std::make_unique<TQELLogPara>(this, FIterator);
  DoNumbering(p.get(), nullptr);
  TQELLogPara* raw = p.get();
  Add(p.release());
  return raw;
}

// Skips DoNumbering altogether, which is why Assign and SnatchParas call it with null: they need
// an untouched paragraph to copy a source onto, even while automatic numbering is on.
TQELLogPara* TQELLogParas::_Add(const TQELPAPX* APAPX)
{
  auto p = std::make_unique<TQELLogPara>(this, FIterator);
  if (APAPX) p->GetPAPX()->Assign(APAPX, nullptr);
  TQELLogPara* raw = p.get();
  Add(p.release());
  return raw;
}

// Takes ownership in every case. A paragraph of another container is copied and the original is
// destroyed, so only the returned pointer may be used afterwards, not one kept from before the
// call.
TQELLogPara* TQELLogParas::_Add(std::unique_ptr<TQELLogPara> APara)
{
  if (!APara) return nullptr;
  if (APara->GetParas() != this) {
    // A paragraph made for another container is rebuilt here: its
    // container and owner are fixed at creation.
    auto p = std::make_unique<TQELLogPara>(this, FIterator);
    p->Assign(APara.get(), true);
    p->FPilcrow = APara->FPilcrow;
    APara = std::move(p);
  }
  TQELLogPara* raw = APara.get();
  Add(APara.release());
  return raw;
}

// Inserts the paragraph that follows from AInheritFrom: its paragraph properties, the character
// format of its last run, and the style that ApplyPreviousStyle picks. AIndex may equal Count().
// The dirty event comes last, when the paragraph already stands in its place with its text.
TQELLogPara* TQELLogParas::_Insert(int32_t AIndex, const TQELLogPara* AInheritFrom, const std::u16string& AText)
{
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  auto p = std::make_unique<TQELLogPara>(this, FIterator);
  TQELLogPara* raw = p.get();
  const TQELCHPX* chpx = nullptr;
  if (AInheritFrom) {
    if (AInheritFrom->GetPAPX()) p->GetPAPX()->Assign(AInheritFrom->GetPAPX(), nullptr);
    ApplyPreviousStyle(p->GetPAPX(), AInheritFrom->GetPAPX());
    if (AInheritFrom->Count() > 0) chpx = AInheritFrom->CRLast()->GetCHPX();
  }
  p->AppendPlainText(chpx, AText);
  TObjectList<TQELIndexObject>::Insert(AIndex, p.release());
  if (FDirtyParaEvent) FDirtyParaEvent(raw);
  return raw;
}

// Switches the new paragraph to the FNext style of the previous one's style, as when a heading is
// followed by body text. If there is no such style, or either is not a paragraph style, the style
// assigned before stays.
void TQELLogParas::ApplyPreviousStyle(TQELPAPX* ANew, const TQELPAPX* APrev) const
{
  if (!ANew || !APrev) return;
  TQELParaStyle* st = APrev->GetStyle();
  if (!st || st->Type_() != astPara || !st->FNext || st->FNext->Type_() != astPara) return;
  ANew->SetStyle(static_cast<TQELParaStyle*>(st->FNext));
}

void TQELLogParas::Append(const TQELLogParas* AParas)
{
  // Appending a container to itself is refused, since the loop reads Count() afresh on each round
  // and every clone would make it grow.
  if (!AParas || AParas == this) return;
  BeginUpdate();
  for (int32_t i = 0; i < AParas->Count(); ++i) AParas->GetItems(i)->Clone(this);
  EndUpdate();
}

void TQELLogParas::Assign(const TQELLogParas* AParas, bool AAssignText)
{
  // The test for the same container has to come before Clear, which would otherwise empty the
  // source. A null source leaves this container without any item.
  if (AParas == this) return;
  Clear();
  if (!AParas) return;
  BeginUpdate();
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* it = AParas->GetItems(i);
    // Paragraphs are copied by hand so that AAssignText can hold their text back. FPilcrow is set
    // separately because GetPlainText and Insert read it to tell whether the paragraph's mark
    // belongs to the content. Tables are cloned with their text whatever AAssignText says.
    if (const TQELLogPara* src = AsPara(it)) {
      TQELLogPara* p = _Add(static_cast<const TQELPAPX*>(nullptr));
      p->Assign(src, AAssignText);
      p->FPilcrow = src->FPilcrow;
    } else {
      it->Clone(this);
    }
  }
  EndUpdate();
}

// Copies a range into AParas. From place 3 of item 2 to place 4 of item 5 it takes the tail of
// item 2, items 3 and 4 whole, tables included, and the head of item 5. Both positions must be in
// this container and in order, because the items between are found by index.
void TQELLogParas::Clone(TQELLogParas* AParas, const TQELLogPos* ALogPos1, const TQELLogPos* ALogPos2) const
{
  if (!AParas || !ALogPos1 || !ALogPos2 || !ALogPos1->FPara || !ALogPos2->FPara) return;
  TQELLogPara* p1 = ALogPos1->FPara;
  TQELLogPara* p2 = ALogPos2->FPara;
  if (p1 == p2) {
    p1->Clone(AParas, ALogPos1->FCharPos, ALogPos2->FCharPos);
    return;
  }
  p1->Clone(AParas, ALogPos1->FCharPos, p1->EndOfParaPos());
  for (int32_t i = p1->GetIndex() + 1; i < p2->GetIndex() && i < Count(); ++i) GetItems(i)->Clone(AParas);
  p2->Clone(AParas, 1, ALogPos2->FCharPos);
}

// ============================================================================
// Text
// ============================================================================

void TQELLogParas::SetPlainText(const std::u16string& AText)
{
  // Everything goes into a single paragraph; SetFileText is the method that splits at line ends.
  Clear();
  AppendPara()->AppendPlainText(nullptr, AText);
}

// Empty means one paragraph with an empty text, not a container without items.
void TQELLogParas::SetEmpty()
{
  Clear();
  AppendPara(std::u16string());
}

void TQELLogParas::SetFileText(const std::u16string& AText)
{
  // Reads the text character by character. A tab becomes a tab run, a carriage return opens a new
  // paragraph, and any other character below 32 is dropped, the line feed among them. So
  // "a\tb\r\nc" gives one paragraph with a, tab and b and a second with c, while a line feed alone
  // makes no break.
  Clear();
  BeginUpdate();
  std::u16string buf;
  // Runs with an empty buf too, so a blank line still gets a text run. The cast of the last item
  // is sound because Clear has removed all tables and only paragraphs are added here.
  auto flush = [&]() {
    if (Count() == 0) AppendPara();
    static_cast<TQELLogPara*>(_Last())->AppendPlainText(buf);
    buf.clear();
  };
  auto lastPara = [&]() -> TQELLogPara* {
    if (Count() == 0) AppendPara();
    return static_cast<TQELLogPara*>(_Last());
  };
  for (char16_t c : AText) {
    if (c == 9) {
      flush();
      lastPara()->AppendTab(1);
    } else if (c == 13) {
      flush();
      AppendPara();
    } else if (c >= 32) {
      buf += c;
    }
  }
  // After the loop buf may still hold the text behind the last break. If the input ended with a
  // carriage return, a paragraph without runs is left and gets an empty text below; "a\r\n"
  // therefore gives two paragraphs, the second one empty.
  if (!buf.empty()) flush();
  if (Count() == 0) AppendPara()->AppendPlainText(std::u16string());
  TQELLogPara* last = static_cast<TQELLogPara*>(_Last());
  if (last->Count() == 0) last->SetPlainText(std::u16string());
  EndUpdate();
}

std::u16string TQELLogParas::GetFileText() const
{
  std::u16string s;
  ParasAppendFileText(this, s);
  return s;
}

void TQELLogParas::AppendFileTextUtf8(std::string& AOut) const
{
  // Item by item: a long document's text is never held whole as UTF-16
  // beside its bytes.
  std::u16string piece;
  for (int32_t i = 0; i < Count(); ++i) {
    piece.clear();
    ItemAppendFileText(GetItems(i), piece);
    piece += u"\r\n";
    AOut += U8(piece);
  }
  // The text boxes stand beside the text, not in it, but where the whole
  // text is in them: a container of one paragraph with nothing in its line
  // (no text, no graphic) has the text of its floating boxes after it, as
  // LibreOffice's text of such a file has it.
  const TQELLogPara* para = Count() == 1 ? AsPara(GetItems(0)) : nullptr;
  // piece still holds the output of the last item, which is the only one when para is set. Being
  // just the line break proves that the paragraph gave no text.
  if (!para || piece != u"\r\n") return;
  // A graphic or picture run in the line counts as content, although it may give no text, and ends
  // the method before any box text is added.
  for (int32_t k = 0; k < para->Count(); ++k)
    if (const TQELCharRunType t = para->GetItems(k)->Type_(); t == acrtGraphic || t == acrtPicture) return;
  piece.clear();
  if (const TQELGraphicObjList* graphics = para->GetGraphics())
    for (int32_t g = 0; g < graphics->Count(); ++g) GraphicAppendBoxText(graphics->GetItems(g), piece);
  AOut += U8(piece);
}

// The paragraphs "a" and "b" give "a\r\nb", and "a\r\nb\r\n" if the last one has FPilcrow. That
// makes a copied range say whether it ended with a whole paragraph. An empty container gives an
// empty string.
std::u16string TQELLogParas::GetPlainText() const
{
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELLogParaItem* it = GetItems(i);
    if (i > 0) s += u"\r\n";
    // A table has no plain text of its own: its cells' text as the file
    // text gives it, so copying a range that holds a table never fails.
    s += IsPara(it) ? it->GetPlainText() : it->GetFileText();
  }
  if (TQELLogPara* last = AsPara(_Last()); last && last->FPilcrow) s += u"\r\n";
  return s;
}

// Any table counts as text, even one whose cells are all empty.
bool TQELLogParas::HasText() const
{
  for (int32_t i = 0; i < Count(); ++i) {
    TQELLogParaItem* it = GetItems(i);
    if (!IsPara(it)) return true;
    if (static_cast<const TQELLogPara*>(it)->HasText()) return true;
  }
  return false;
}

// ============================================================================
// Structure
// ============================================================================

void TQELLogParas::Validate()
{
  // Restores the rule other code here leans on: a container has at least one item and a paragraph
  // at least one run, even if its text is empty. TQELCharRunIterator, for one, ends its walk at a
  // paragraph without runs. Cells are treated in the same way, to any depth.
  if (Count() == 0) _Add()->AppendPlainText(std::u16string());
  for (int32_t i = 0; i < Count(); ++i) {
    TQELLogParaItem* it = GetItems(i);
    if (TQELLogPara* p = AsPara(it)) {
      if (p->Count() == 0) p->AppendPlainText(std::u16string());
    } else {
      auto* t = static_cast<TQELTable*>(it);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) t->GetRows(r)->GetCells(c)->GetParas()->Validate();
    }
  }
}

// Splits the paragraph and returns the one the split made: an empty one behind it at the end, an
// empty one in front of it at the start, the second half in between. The paragraph in APos stays
// the same object throughout. Null means that APos names no paragraph.
TQELLogPara* TQELLogParas::SplitAtPos(const TQELLogPos* APos)
{
  TQELLogPara* para = APos->FPara;
  if (!para) return nullptr;
  // With protection enforced, a place in a read-only run is not split and the paragraph itself
  // comes back, so a returned paragraph is no proof of a split.
  if (FRootData && FRootData->ProtectionEnforced()) {
    TQELCharRun* cr = para->GetCharRuns()->FindAbsolute(APos->FCharPos, false);
    if (cr && cr->GetReadOnly()) return para;
  }
  // The end is tested before the start, so in an empty paragraph, where a place is both, the new
  // paragraph goes behind.
  if (APos->FCharPos >= para->EndOfParaPos() || Count() == 0) {
    // The new mark goes in at the place, before the paragraph's own: the
    // empty paragraph after the text ends where the paragraph ended.
    TQELLogPara* after = _Insert(para->GetIndex() + 1, para, std::u16string());
    after->TakeSectionBreak(para);
    return after;
  }
  // The text stays in para and with it the paragraph's end, so no section break has to move.
  if (APos->FCharPos <= 1) return _Insert(para->GetIndex(), para, std::u16string());
  if (!IsPara(GetItems(para->GetIndex()))) throw QELException(u"__TODO__ Table");
  auto np = std::make_unique<TQELLogPara>(this, FIterator);
  TQELLogPara* next = np.get();
  TObjectList<TQELIndexObject>::Insert(para->GetIndex() + 1, np.release());
  // The run at APos is split; the part from APos on and all later runs move.
  TQELCharRun* right = para->MakeInsertionPoint(APos->FCharPos, false);
  // No run, or one that is not directly in this paragraph, means there is nothing to move.
  // Otherwise from stays the same during the loop, because each move takes a run out and the next
  // one slides to that index.
  if (right && right->GetParent() == para->GetCharRuns()) {
    const int32_t from = right->GetIndex();
    while (para->Count() > from) para->GetCharRuns()->Move(from, next->GetCharRuns());
  }
  // Both halves keep the paragraph's own format. The FNext style plays a part only when _Insert
  // makes an empty paragraph at either end.
  next->GetPAPX()->Merge(para->GetPAPX());
  // The second half ends where the paragraph ended: so does the section
  // the paragraph ended.
  next->TakeSectionBreak(para);
  // Either half may have been left without runs; both get an empty text so that there is a run to
  // place the caret and a format in.
  if (para->Count() == 0) para->AppendPlainText(std::u16string());
  if (next->Count() == 0) next->AppendPlainText(std::u16string());
  if (FDirtyParaEvent) {
    FDirtyParaEvent(para);
    FDirtyParaEvent(next);
  }
  return next;
}

// Inserts copies of AParas at a position. Putting "a" with its mark and "b" without one at place 2
// of "xy" splits it into "x" and "y", adds a to the first and puts b before y: the result is "xa"
// and "by", and AEnd is place 2 of the second.
void TQELLogParas::Insert(const TQELLogPos* ALogPos, const TQELLogParas* AParas, bool AOwnProps, TQELLogPos* AEnd)
{
  if (!AParas || AParas->Count() == 0 || !ALogPos || !ALogPos->FPara) return;
  const TQELLogPara* lastSrc = AsPara(AParas->_Last());
  // n counts the items that go in whole. A last paragraph without its mark is only text for the
  // paragraph at the place, and a last table is handled after the loop, so both are left out.
  const int32_t n = lastSrc && lastSrc->FPilcrow ? AParas->Count() : AParas->Count() - 1;
  TQELLogPos P;
  P.Assign(ALogPos);
  for (int32_t i = 0; i < n; ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (!IsPara(item)) {
      InsertTableAt(P, static_cast<const TQELTable*>(item));
      continue;
    }
    const TQELLogPara* src = static_cast<const TQELLogPara*>(item);
    if (!src->FPilcrow) continue;
    TQELLogPara* here = P.FPara;
    const bool atStart = P.FCharPos <= 1;
    TQELLogPara* T = SplitAtPos(&P);
    // Unless the split was at the start of a filled paragraph, it returned the part behind the
    // place: the insertion goes on there, and the source belongs in the paragraph before it. At
    // the start the split returned a new empty paragraph in front, which is the target itself, and
    // P already stands right.
    if (!atStart || IsEmptyPara(here)) {
      P.Assign(T);
      T = T->Prevpara();
      if (!T) continue;
    }
    // With AOwnProps the target drops the properties the split gave it, so only those of the
    // source remain. This must come before Assign, which would otherwise leave old values the
    // source does not set.
    if (AOwnProps)
      if (TQELPAPX* own = T->GetPAPX()) own->Clear();
    T->Assign(src, false);
    // The index where the first copied run will stand. Only at this seam may runs be joined
    // afterwards; the copied ones stay separate as in the source.
    const int32_t seam = T->Count();
    for (int32_t r = 0; r < src->Count(); ++r) {
      std::unique_ptr<TQELCharRun> cr = T->GetCharRuns()->CreateSame(src->GetItems(r));
      cr->Assign(src->GetItems(r));
      T->GetCharRuns()->Add(cr.release());
    }
    T->CombineCharRunsAt(seam);
  }
  if (!lastSrc) {
    InsertTableAt(P, static_cast<const TQELTable*>(AParas->_Last()));
  } else if (!lastSrc->FPilcrow && lastSrc->Count() > 0) {
    TQELLogPara* dst = P.FPara;
    // A paragraph holding no text yet (split off with nothing after the
    // place, its run's format taken from the text before it) gets these
    // runs after its empty one, which the join below drops: theirs is its
    // format, empty or not.
    TQELCharRun* at = IsEmptyPara(dst) ? nullptr : dst->MakeInsertionPoint(P.FCharPos, false);
    // If there is no run to insert in front of, the copies go behind all runs of the paragraph.
    int32_t idx = at && at->GetParent() == dst->GetCharRuns() ? at->GetIndex() : dst->Count();
    // The end moves past every place the runs take (breaks and note marks
    // as much as text).
    const int32_t placesBefore = dst->EndOfParaPos();
    const int32_t first = idx;
    for (int32_t r = 0; r < lastSrc->Count(); ++r) {
      std::unique_ptr<TQELCharRun> cr = dst->GetCharRuns()->CreateSame(lastSrc->GetItems(r));
      cr->Assign(lastSrc->GetItems(r));
      dst->GetCharRuns()->Insert(idx++, cr.release());
    }
    // The runs put in stay as they came (an undo gives a paragraph back
    // run for run); only where they meet the runs around them do runs of
    // one format join, the later seam first so the earlier keeps its index.
    dst->CombineCharRunsAt(idx);
    dst->CombineCharRunsAt(first);
    // The end is measured by the growth of the paragraph and not by counting characters, so it is
    // right for runs that are not text too.
    P.FCharPos += dst->EndOfParaPos() - placesBefore;
  }
  if (AEnd) AEnd->Assign(&P);
}

// Afterwards APos is at the start of the paragraph behind the table, so that the next item
// inserted at APos comes after the table and the order of the source is kept.
void TQELLogParas::InsertTableAt(TQELLogPos& APos, const TQELTable* ATable)
{
  // The table goes before the paragraph's part from APos on, where what
  // follows it goes too.
  TQELTable* t = Insert(&APos, ATable);
  // Insert may refuse the place; APos then stays as it was and the caller goes on from there.
  if (!t) return;
  for (int32_t i = 0; i + 1 < Count(); ++i)
    if (GetItems(i) == t) {
      if (IsPara(GetItems(i + 1))) APos.Assign(static_cast<TQELLogPara*>(GetItems(i + 1)), 1);
      break;
    }
}

// Deletes from one position to another. Without a revision, "abc" and "def" cut from place 2 of
// the first to place 3 of the second become "a" and "f" and are then joined to "af". With a
// revision the text is only marked and the paragraphs are not joined. Both positions must belong
// to this container.
void TQELLogParas::DeleteText(const TQELLogPos* AFirstPos, const TQELLogPos* ALastPos,
                              const TQELRevisionData* ARevision)
{
  if (!AFirstPos || !ALastPos || !AFirstPos->FPara || !ALastPos->FPara) return;
  if (AFirstPos->FPara == ALastPos->FPara && AFirstPos->FCharPos == ALastPos->FCharPos) return;
  TQELLogPara* first = AFirstPos->FPara;
  TQELLogPara* last = ALastPos->FPara;
  if (first->GetIndex() == last->GetIndex()) {
    first->DeleteText(AFirstPos->FCharPos, ALastPos->FCharPos, ARevision);
    if (first->Count() == 0) first->AppendPlainText(std::u16string());
  } else {
    if (first->GetIndex() > last->GetIndex()) return;  // reversed range: nothing sensible to delete
    // A tracked deletion must leave the paragraph structure as it is, so only a plain one may join
    // the ends.
    bool merge = ARevision == nullptr;
    // Goes backwards, because deleting an item shifts the indexes of those behind it but not of
    // those still to be visited.
    for (int32_t i = last->GetIndex() - 1; i > first->GetIndex(); --i) {
      if (ARevision) {
        // A tracked deletion marks the paragraphs between as it marks the
        // ends, and the text of every cell of a table between: the same
        // runs go, stay or keep what they were.
        if (TQELLogPara* p = AsPara(GetItems(i))) {
          p->DeleteText(1, p->EndOfParaPos(), ARevision);
          if (p->Count() == 0) p->AppendPlainText(std::u16string());
        } else if (auto* t = dynamic_cast<TQELTable*>(GetItems(i)); t && t->FirstCell() && t->LastCell()) {
          t->DeleteText(t->FirstCell(), t->LastCell(), ARevision);
        }
      } else {
        Delete(i);
      }
    }
    TQELLogPara* firstLeft = first;
    // Skips the first paragraph when the range begins at its end, as at place 4 of "abc": it loses
    // nothing but its mark. An empty paragraph is not skipped, so it can be taken away whole
    // below.
    if (!(AFirstPos->FCharPos >= first->EndOfParaPos() && !first->Empty())) {
      first->DeleteText(AFirstPos->FCharPos, first->EndOfParaPos(), ARevision);
      // Nothing of the first paragraph is left, so it is removed, and the last one stays with its
      // own format. Joining must then be off, or the last paragraph would swallow the one after
      // it.
      if (first->Count() == 0) {
        Delete(first->GetIndex());
        firstLeft = nullptr;
        merge = false;
      }
    }
    // At place 1 the range ends before any content of the last paragraph, which then only takes
    // part in the join.
    if (ALastPos->FCharPos > 1) {
      last->DeleteText(1, ALastPos->FCharPos, ARevision);
      // Emptied, the last paragraph still joins the first when that one
      // kept its head: the range held the first's mark, not the last's.
      if (last->Count() == 0) {
        last->AppendPlainText(std::u16string());
        if (!firstLeft) firstLeft = last;
      }
    }
    if (merge && firstLeft) MergeNext(firstLeft->GetIndex());
  }
  // Keeps one paragraph in the container, so there is still a place to type.
  if (Count() == 0) AppendPara(std::u16string());
}

// Appends the runs of the second paragraph to the first, which keeps its own paragraph format.
// Both neighbours have to be paragraphs; next to a table or at the last item nothing happens. The
// second one is deleted last, since its runs and section break are read before.
void TQELLogParas::MergeNext(int32_t Index)
{
  if (Count() < 2 || Index < 0 || Index + 1 >= Count()) return;
  TQELLogPara* a = AsPara(GetItems(Index));
  TQELLogPara* b = AsPara(GetItems(Index + 1));
  if (!a || !b) return;
  a->Append(b->GetCharRuns());
  // The joined paragraph ends where the second one ended: a section break
  // stays at that place.
  a->TakeSectionBreak(b);
  Delete(Index + 1);
  if (FDirtyParaEvent) FDirtyParaEvent(a);
}

// ============================================================================
// Formatting and layout support
// ============================================================================

void TQELLogParas::FormatAll(const TQELCHPX* ACHPX)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FormatAll(ACHPX);
}

void TQELLogParas::FormatRange(const TQELCHPX* ACHPX, const TQELLogPos* APos1, const TQELLogPos* APos2)
{
  // Positions must not be null, must belong to this container and must be in order; only a missing
  // paragraph is checked. Whole paragraphs go through FormatAll and parts through FormatRange, and
  // tables between the ends are formatted in full.
  TQELLogPara* p1 = APos1->FPara;
  TQELLogPara* p2 = APos2->FPara;
  if (!p1 || !p2) return;
  if (p1 == p2) {
    const int32_t end = p1->EndOfParaPos();
    if (APos1->FCharPos <= 1 && APos2->FCharPos >= end)
      p1->FormatAll(ACHPX);
    else if (APos1->FCharPos >= end && APos2->FCharPos >= end) {
      // Both positions stand at the end of the paragraph, so there is no text to format. A run
      // without text takes the format instead and holds it for what is typed there next.
      TQELCharRun* cr = p1->GetCharRuns()->Add(ACHPX);
      cr->InheritPrevCHPXIfNil();
    } else
      p1->FormatRange(ACHPX, APos1->FCharPos, APos2->FCharPos);
    return;
  }
  if (APos1->FCharPos <= 1)
    p1->FormatAll(ACHPX);
  else
    p1->FormatRange(ACHPX, APos1->FCharPos, p1->EndOfParaPos());
  for (int32_t i = p1->GetIndex() + 1; i < p2->GetIndex() && i < Count(); ++i) GetItems(i)->FormatAll(ACHPX);
  if (APos2->FCharPos >= p2->EndOfParaPos())
    p2->FormatAll(ACHPX);
  else
    p2->FormatRange(ACHPX, 1, APos2->FCharPos);
}

void TQELLogParas::ApplyParaFormat(const TQELPAPX* APAPX, const TQELLogPara* APara1, const TQELLogPara* APara2)
{
  // Merges APAPX into each paragraph from APara1 to APara2, both included. Tables in the range are
  // passed over and their cells are not reached. The indexes are only meaningful if both
  // paragraphs stand in this container.
  if (!APAPX || !APara1 || !APara2) return;
  for (int32_t i = APara1->GetIndex(); i <= APara2->GetIndex() && i < Count(); ++i)
    if (TQELLogPara* p = AsPara(GetItems(i))) {
      p->GetPAPX()->Merge(APAPX);
      if (FDirtyParaEvent) FDirtyParaEvent(p);
    }
}

void TQELLogParas::CombineCharRuns()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->CombineCharRuns();
}

void TQELLogParas::ClearRows()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->ClearRows();
}

// Raises the event for each paragraph of the range, both ends included; tables between are passed
// over.
void TQELLogParas::MakeDirty(const TQELLogPara* APara1, const TQELLogPara* APara2)
{
  if (!FDirtyParaEvent || !APara1 || !APara2) return;
  for (int32_t i = APara1->GetIndex(); i <= APara2->GetIndex() && i < Count(); ++i)
    if (TQELLogPara* p = AsPara(GetItems(i))) FDirtyParaEvent(p);
}

double TQELLogParas::PixHeight() const
{
  double h = 0;
  for (int32_t i = 0; i < Count(); ++i) h += GetItems(i)->PixHeight();
  return h;
}

// The widest item decides, so an empty container has width 0, while PixHeight adds all items up.
double TQELLogParas::PixWidth() const
{
  double w = 0;
  for (int32_t i = 0; i < Count(); ++i) w = std::max(w, GetItems(i)->PixWidth());
  return w;
}

// ============================================================================
// Container: list items, contents lines, lookups and settings
// ============================================================================

TQELLogPara* TQELLogParas::_FirstPara() const
{
  // Null when the container is empty, when a leading table has no first cell, or when that cell
  // itself has no paragraph.
  TQELLogParaItem* it = _First();
  if (!it || IsPara(it)) return AsPara(it);
  TQELTableCell* c = static_cast<TQELTable*>(it)->FirstCell();
  return c ? c->GetParas()->_FirstPara() : nullptr;
}

TQELLogPara* TQELLogParas::_LastPara() const
{
  TQELLogParaItem* it = _Last();
  if (!it || IsPara(it)) return AsPara(it);
  TQELTableCell* c = static_cast<TQELTable*>(it)->LastCell();
  return c ? c->GetParas()->_LastPara() : nullptr;
}

TQELLogPara* TQELLogParas::_Insert(int32_t AIndex, TQELCharRuns* ARuns)
{
  // Nothing is taken over from the neighbours: no paragraph format and no numbering. ARuns may be
  // null or empty, and the paragraph then starts without runs.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  auto p = std::make_unique<TQELLogPara>(this, FIterator);
  TQELLogPara* raw = p.get();
  if (ARuns && ARuns != raw->GetCharRuns() && ARuns->Count() > 0) ARuns->Move(0, raw->GetCharRuns());
  TObjectList<TQELIndexObject>::Insert(AIndex, p.release());
  if (FDirtyParaEvent) FDirtyParaEvent(raw);
  return raw;
}

TQELLogPara* TQELLogParas::AddBullet(TQELNumberings* ANumberings, const TQELPAPX* APAPX, int32_t ALevel)
{
  TQELLogPara* p = AppendPara(APAPX);
  // ALevel counts from 1 and the list from 0, so level 1 asks for item 0. Without a list, or if
  // the list gives no level, the paragraph comes back unnumbered.
  TQELNumbering* lvl = ANumberings ? ANumberings->AddOrGet(ALevel - 1) : nullptr;
  if (!lvl) return p;
  p->GetPAPX()->SetNumbering(lvl);
  // The order counts: a hanging indent brought in by the level's properties is set to 0 right
  // after the merge, which would undo it if it came later.
  if (lvl->FPAPX) p->GetPAPX()->Merge(lvl->FPAPX.get());
  p->GetPAPX()->SetIndentHanging(0);
  return p;
}

TQELLogPara* TQELLogParas::AddTOCItem(TQELParaStyle* AStyle, const std::u16string& AText)
{
  TQELLogPara* p = AppendPara();
  p->GetPAPX()->SetStyle(AStyle);
  p->GetCharRuns()->AddTOCItem(AText);
  return p;
}

TQELLogPara* TQELLogParas::AddTOCReference(const TQELLogPara* ATOCPara, TQELParaStyle* AStyle,
                                           const std::u16string& AText)
{
  // Adds a heading that the contents line ATOCPara can point to: the heading's bookmark gets the
  // FInstrId of the line's page reference. Returns the paragraph after the heading, where text can
  // go on, and null without adding anything if the line has no such reference.
  if (!ATOCPara) return nullptr;
  const TQELCharRunInstrText* ref = nullptr;
  for (int32_t i = 0; i < ATOCPara->Count() && !ref; ++i)
    if (ATOCPara->GetItems(i)->Type_() == acrtInstrText) {
      auto* it = static_cast<const TQELCharRunInstrText*>(ATOCPara->GetItems(i));
      // Only an instruction beginning with exactly this text counts, the leading space included,
      // and the first one found is used.
      if (it->FInstrText.rfind(u" PAGEREF", 0) == 0) ref = it;
    }
  if (!ref) return nullptr;
  // Read before the heading is appended, because afterwards _Last() would be the heading. The
  // style found here goes to the paragraph behind the heading. Behind a table, or a paragraph
  // without a style, the style named Normal is used if there is one.
  const TQELLogPara* before = AsPara(_Last());
  TQELParaStyle* follow = before && before->GetPAPX() ? before->GetPAPX()->GetStyle() : nullptr;
  if (!follow && FRootData && FRootData->FStyles)
    follow = dynamic_cast<TQELParaStyle*>(FRootData->FStyles->Find(u"Normal"));
  TQELLogPara* heading = AppendPara();
  heading->GetPAPX()->SetStyle(AStyle);
  AppendBookmark(heading, ref->FInstrId, AText);
  TQELLogPara* next = AppendPara();
  next->GetPAPX()->SetStyle(follow);
  return next;
}

void TQELLogParas::Insert(int32_t AIndex, const TQELLogParas* AParas)
{
  if (!AParas || AParas == this) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    const TQELLogPara* src = AParas->GetParas(i);
    // The offset i keeps the order: three paragraphs put in at index 2 end at 2, 3 and 4. Insert
    // first gives each one the format that follows from its neighbour, and Assign then copies the
    // source over it.
    TQELLogPara* p = Insert(AIndex + i);
    p->Assign(src, true);
  }
}

// The format at the start of the range decides for all of it: if that place is bold everything is
// made not bold, and otherwise everything is made bold, however mixed the rest is. FormatRange
// gets a format that holds just this one property. An Id that is neither underline nor a yes/no
// property changes nothing.
void TQELLogParas::ToggleFormat(int32_t Id, const TQELLogPos* APos1, const TQELLogPos* APos2)
{
  if (!APos1 || !APos2 || !APos1->FPara || !APos2->FPara) return;
  // A collapsed range reads the format the text typed there takes.
  const bool collapsed = APos1->FPara == APos2->FPara && APos1->FCharPos == APos2->FCharPos;
  const TQELCharRun* typing = collapsed ? APos1->FPara->TypingRun(APos1->FCharPos) : nullptr;
  const TQELCHPX* at = typing ? typing->GetCHPX() : APos1->FPara->CHPXAtPos(APos1->FCharPos);
  TQELCHPX chpx(FRootData ? FRootData->FMasterCHP : nullptr);
  // Underline has several kinds, so any kind other than none is switched off, and none becomes a
  // single line. No format found at the place counts as not underlined.
  if (Id == zociUnderline)
    chpx.SetUnderline(!at || at->GetUnderline() == zocuNone ? zocuSingle : zocuNone);
  else if (chpx.IsBoolean(Id))
    chpx.SetAsBoolean(Id, !at || !at->GetAsBoolean(Id));
  else
    return;
  FormatRange(&chpx, APos1, APos2);
}

// The bounds are cut to the container, so AIndex1 may be negative and AIndex2 may lie past the
// end.
void TQELLogParas::CombineCharRuns(int32_t AIndex1, int32_t AIndex2)
{
  for (int32_t i = std::max(AIndex1, 0); i <= AIndex2 && i < Count(); ++i) GetItems(i)->CombineCharRuns();
}

// Compares by address and searches depth first, going into the cells of each table on the way. ALP
// may be null; it is written only on a hit, and then names the paragraph that directly holds the
// run, which may be inside a cell.
bool TQELLogParas::FindGraphic(const TQELGraphicObj* AGraphic, TQELLogPos* ALP)
{
  if (!AGraphic) return false;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELLogParaItem* it = GetItems(i);
    if (TQELLogPara* p = AsPara(it)) {
      for (int32_t r = 0; r < p->Count(); ++r) {
        TQELCharRun* cr = p->GetItems(r);
        if (cr->Type_() != acrtGraphic || static_cast<TQELCharRunGraphic*>(cr)->GetGraphic() != AGraphic) continue;
        if (ALP) {
          ALP->FPara = p;
          ALP->FCharPos = cr->GetStartPos();
        }
        return true;
      }
      continue;
    }
    auto* t = static_cast<TQELTable*>(it);
    for (int32_t r = 0; r < t->Count(); ++r)
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
        if (t->GetRows(r)->GetCells(c)->GetParas()->FindGraphic(AGraphic, ALP)) return true;
  }
  return false;
}

// Looks at the graphics of paragraphs directly in this container and not into table cells. The
// first one found is returned.
TQELGraphicShape* TQELLogParas::FindWatermark() const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (TQELLogPara* p = AsPara(GetItems(i)); p && p->GetGraphics())
      if (TQELGraphicShape* w = p->GetGraphics()->FindWatermark()) return w;
  return nullptr;
}

// Paragraphs answer their laid-out width, tables their widest row.
double TQELLogParas::PaginatedPixWidth() const { return PixWidth(); }

double TQELLogParas::SpaceBefore() const
{
  // A paragraph with no property set counts as 0. When a table stands in front, its first cell's
  // paragraph answers.
  const TQELLogPara* p = First();
  return p && p->GetPAPX() && p->GetPAPX()->Count() > 0 ? p->GetPAPX()->GetStyledSpaceBefore() : 0;
}

double TQELLogParas::SpaceAfter() const
{
  const TQELLogPara* p = Last();
  return p && p->GetPAPX() && p->GetPAPX()->Count() > 0 ? p->GetPAPX()->GetStyledSpaceAfter() : 0;
}

void TQELLogParas::ClearSelectedTables()
{
  for (int32_t i = 0; i < Count(); ++i)
    if (!IsPara(GetItems(i))) static_cast<TQELTable*>(GetItems(i))->Select(false);
}

// These settings live in the root data, so a change reaches every container that uses the same
// one. Without root data the getters fall back to 96, false, an empty event or null, and the
// setters do nothing.
int32_t TQELLogParas::GetPPIX() const { return FRootData ? FRootData->FPPIX : 96; }
void TQELLogParas::SetPPIX(int32_t AValue) { if (FRootData) FRootData->FPPIX = AValue; }
int32_t TQELLogParas::GetPPIY() const { return FRootData ? FRootData->FPPIY : 96; }
void TQELLogParas::SetPPIY(int32_t AValue) { if (FRootData) FRootData->FPPIY = AValue; }
bool TQELLogParas::GetInheritCHPX() const { return FRootData && FRootData->FInheritCHPX; }
void TQELLogParas::SetInheritCHPX(bool AValue) { if (FRootData) FRootData->FInheritCHPX = AValue; }
TNotifyEvent TQELLogParas::GetDeleteCREvent() const { return FRootData ? FRootData->FDeleteCREvent : TNotifyEvent(); }
void TQELLogParas::SetDeleteCREvent(TNotifyEvent AValue) { if (FRootData) FRootData->FDeleteCREvent = std::move(AValue); }
TQELDOP* TQELLogParas::GetFDOP() const { return FRootData ? FRootData->FDOP : nullptr; }
TQELPAP* TQELLogParas::GetMasterPAP() const { return FRootData ? FRootData->FMasterPAP : nullptr; }

// ============================================================================
// Container: tables
// ============================================================================

TQELTable* TQELLogParas::GetTables(int32_t AIndex) const
{
  // A paragraph at this index raises an exception, so test the item's type before asking.
  TQELLogParaItem* it = GetItems(AIndex);
  if (it->Type_() != alptTable) throw QELException(u"Para item is not table");
  return static_cast<TQELTable*>(it);
}

TQELTable* TQELLogParas::AddTable()
{
  // The table is bound to this container when it is created and owned by it from Add on. It starts
  // without rows, and FParentWidth passes on this container's source of width.
  auto* t = new TQELTable(this);
  Add(t);
  t->FParentWidth = FWidthEvent;
  return t;
}

TQELTable* TQELLogParas::AddTable(int32_t ACols, int32_t ARows)
{
  // Sizes outside 1 to 63 columns and 1 to 32767 rows give null and add nothing, whereas AddRow
  // and AddRows pull their arguments into range.
  if (ACols < 1 || ACols > 63 || ARows < 1 || ARows > 32767) return nullptr;
  TQELTable* t = AddTable();
  if (FRootData && FRootData->FStyles)
    if (auto* st = dynamic_cast<TQELTableStyle*>(FRootData->FStyles->Find(u"TableGrid"))) t->GetTAPX()->SetStyle(st);
  t->AddRows(ACols, ARows);
  return t;
}

TQELTable* TQELLogParas::InsertTable(int32_t AIndex)
{
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  auto* t = new TQELTable(this);
  TObjectList<TQELIndexObject>::Insert(AIndex, t);
  return t;
}

void TQELLogParas::AdoptItem(TQELLogParaItem* AItem) { Add(AItem); }

void TQELLogParas::SnatchParas(TQELLogParas* AParas)
{
  // The items are copied and the originals destroyed, so pointers to paragraphs or tables of
  // AParas are not valid after this call.
  if (!AParas || AParas == this) return;
  BeginUpdate();
  // Items are bound to their container at creation, so each is rebuilt
  // here; the source then keeps one empty paragraph.
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* it = AParas->GetItems(i);
    if (const TQELLogPara* src = AsPara(it)) {
      TQELLogPara* p = _Add(static_cast<const TQELPAPX*>(nullptr));
      p->Assign(src, true);
      p->FPilcrow = src->FPilcrow;
    } else {
      it->Clone(this);
    }
  }
  EndUpdate();
  AParas->Clear();
  AParas->AppendPara(std::u16string());
}

void TQELLogParas::SetEmptyKeepStyles()
{
  // Keeps the first paragraph as an object, and with it its paragraph format and the character
  // format of its first run. If there is no paragraph in front to keep, it falls back to SetEmpty.
  if (Count() == 0 || !IsPara(GetItems(0))) {
    SetEmpty();
    return;
  }
  while (Count() > 1) Delete(Count() - 1);
  TQELLogPara* p = static_cast<TQELLogPara*>(GetItems(0));
  std::unique_ptr<TQELCHPX> keep;
  if (p->Count() > 0 && p->CRFirst()->GetCHPX()) {
    // The format is copied because it belongs to a run that Clear is about to free.
    keep = std::make_unique<TQELCHPX>(FRootData ? FRootData->FMasterCHP : nullptr);
    keep->Assign(p->CRFirst()->GetCHPX(), nullptr);
  }
  p->GetCharRuns()->Clear();
  // Its laid-out rows named the runs just freed.
  p->ClearRows();
  p->RemoveTabStops();
  p->AppendPlainText(keep.get(), std::u16string());
}

// ============================================================================
// Tables
// ============================================================================

TQELTableCell::TQELTableCell(TQELTableRow* ARow)
    : FParas(std::make_unique<TQELLogParas>(ARow && ARow->GetTable() && ARow->GetTable()->GetParas()
                                                ? ARow->GetTable()->GetParas()->GetRootData()
                                                : nullptr,
                                            this)),
      FRow(ARow),
      FProps(std::make_unique<TQELTableCellProps>())
{
  // The first link of the report chain: the cell tells its row, the row its table, the table the
  // container it stands in, and if that belongs to a cell the chain goes on outwards. Both
  // handlers capture this, so a cell must not move in memory while they are set.
  FParas->FDirtyParaEvent = [this](TQELLogPara* APara) {
    if (FRow) FRow->MakeDirty(APara);
  };
  FProps->FBorderChanged = [this](TQELDocPropBorder* ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom) {
    BorderChanged(ABorder, ALeft, ATop, ARight, ABottom);
  };
}

TQELTableCell::~TQELTableCell()
{
  // The handlers point back into this cell, so they are cut before the contents go; otherwise
  // freeing paragraphs or borders could call into a cell half destroyed. The paragraphs are then
  // freed while the cell's other members still exist.
  FProps->FBorderChanged = nullptr;
  FParas->FDirtyParaEvent = nullptr;
  FParas.reset();
}

TQELTable* TQELTableCell::Table() const { return FRow ? FRow->GetTable() : nullptr; }

void TQELTableCell::ClearContent() { FParas->Clear(); }

// Copies flags, alignment, span, properties and, if asked, text; without text the cell gets one
// empty paragraph. The width travels inside FProps and not through SetWidth, so the table's FGrid
// is left alone.
void TQELTableCell::Assign(const TQELTableCell* ACell, bool AAssignText)
{
  if (!ACell || ACell == this) return;
  FFlags = ACell->FFlags;
  FAlignVert = ACell->FAlignVert;
  FGridSpan = ACell->FGridSpan;
  FProps->Assign(ACell->FProps.get());
  FParas->Clear();
  if (AAssignText)
    FParas->Assign(ACell->FParas.get(), true);
  else
    FParas->AppendPara(std::u16string());
  FReadOnly = ACell->FReadOnly;
}

std::unique_ptr<TQELTableCell> TQELTableCell::Clone(TQELTableRow* ARow) const
{
  // Makes an empty cell that looks like this one, for new rows and columns. It takes the
  // properties and the formats of the last paragraph and its last run, but no text, and it does
  // not carry over FFlags or FGridSpan, so a copy of a merged cell is not merged itself. The
  // caller owns the result until it is put into a row.
  auto c = std::make_unique<TQELTableCell>(ARow);
  const TQELLogPara* last = FParas->Last();
  TQELLogPara* p = c->FParas->AppendPara();
  if (last) {
    p->GetPAPX()->Assign(last->GetPAPX(), nullptr);
    p->AppendPlainText(last->Count() ? last->CRLast()->GetCHPX() : nullptr, std::u16string());
  } else {
    p->AppendPlainText(std::u16string());
  }
  c->FProps->Assign(FProps.get());
  return c;
}

void TQELTableCell::SetWidth(double AValue)
{
  FProps->FWidth = AValue;
  FProps->FWidthType = atwtPoints;
  // Drops the width the last layout worked out, so that the new one counts.
  FLayoutWidth = -1;
  // A width set by hand outdates the grid the file gave: from now on the
  // cells' own widths lay the table out.
  if (TQELTable* t = Table()) t->FGrid.clear();
}

// Adds the widths of the cells to the left in the same row; the first cell is at 0.
double TQELTableCell::GetLeft() const
{
  double x = 0;
  for (int32_t i = 0; i < FIndex && FRow; ++i) x += FRow->GetCells(i)->GetWidth();
  return x;
}

double TQELTableCell::GetHeight() const
{
  // The root of a vertical merge reaches over the rows below: with rows of 20, 15 and 15 whose
  // lower two cells are merged into it, its height is 50. Every other cell has just the height of
  // its row.
  double h = FRow ? FRow->GetHeight() : 0;
  if (!GetMergedRoot() || !Table()) return h;
  for (int32_t r = FRow->FIndex + 1; r < Table()->Count(); ++r) {
    // GetCells gives the last cell for an index past the end of a shorter row, and null only for a
    // row without cells.
    TQELTableCell* c = Table()->GetRows(r)->GetCells(FIndex);
    if (!c || !c->GetMerged()) break;
    h += Table()->GetRows(r)->GetHeight();
  }
  return h;
}

int32_t TQELTableCell::CalcRowSpan() const
{
  // Anything but the root of a merge spans 1 row. Counting stops at the first row that is too
  // short to have this column or whose cell there is not merged.
  if (!GetMergedRoot() || !Table()) return 1;
  int32_t n = 1;
  for (int32_t r = FRow->FIndex + 1; r < Table()->Count(); ++r) {
    TQELTableRow* row = Table()->GetRows(r);
    if (FIndex >= row->Count() || !row->GetCells(FIndex)->GetMerged()) break;
    ++n;
  }
  return n;
}

bool TQELTableCell::IsRight() const { return FRow && FIndex == FRow->Count() - 1; }

// Makes the table the owner of everything in the cell. Level, RootParas and IncNested find their
// way outwards through this answer.
TQELLogParaItem* TQELTableCell::GetOwnerItem() { return Table(); }

TQELLogPara* TQELTableCell::FirstPara() { return FParas->First(); }
TQELLogPara* TQELTableCell::LastPara() { return FParas->Last(); }

// Passes over cells covered by a vertical merge, which hold no content of their own. Null means
// that no other cell is left on this side of the row.
TQELTableCell* TQELTableCell::CellRight() const
{
  for (int32_t i = FIndex + 1; FRow && i < FRow->Count(); ++i)
    if (!FRow->GetCells(i)->GetMerged()) return FRow->GetCells(i);
  return nullptr;
}

TQELTableCell* TQELTableCell::CellLeft() const
{
  for (int32_t i = FIndex - 1; FRow && i >= 0; --i)
    if (!FRow->GetCells(i)->GetMerged()) return FRow->GetCells(i);
  return nullptr;
}

// Looks for the next cell below that is not covered by a merge. Where a row is shorter than this
// column, GetCells answers with its last cell, so the search can step sideways.
TQELTableCell* TQELTableCell::CellDown() const
{
  TQELTable* t = Table();
  for (int32_t r = FRow ? FRow->FIndex + 1 : 0; t && r < t->Count(); ++r) {
    TQELTableCell* c = t->GetRows(r)->GetCells(FIndex);
    if (c && !c->GetMerged()) return c;
  }
  return nullptr;
}

TQELTableCell* TQELTableCell::CellUp() const
{
  TQELTable* t = Table();
  for (int32_t r = FRow ? FRow->FIndex - 1 : -1; t && r >= 0; --r) {
    TQELTableCell* c = t->GetRows(r)->GetCells(FIndex);
    if (c && !c->GetMerged()) return c;
  }
  return nullptr;
}

namespace {

// The paragraph after / before a table in its container, going out through
// the container's owner when it has one.
TQELLogPara* AfterTable(TQELTable* T)
{
  auto* ps = static_cast<TQELLogParas*>(T->GetParas());
  if (!ps) return nullptr;
  // The iterator of a cell's container is the cell, so a nested table goes on in the cell around
  // it, and if that is finished in the table further out.
  if (ps->GetIterator()) return ps->GetIterator()->NextPara(T);
  return ps->Next(T);
}

TQELLogPara* BeforeTable(TQELTable* T)
{
  auto* ps = static_cast<TQELLogParas*>(T->GetParas());
  if (!ps) return nullptr;
  if (ps->GetIterator()) return ps->GetIterator()->PrevPara(T);
  return ps->Prev(T);
}

}  // namespace

// Goes forward in reading order: the next item in this cell, the next uncovered cell to the right,
// the first cell of the next row, and then whatever follows the table. With a null AItem the rest
// of this cell is skipped.
TQELLogPara* TQELTableCell::NextPara(TQELLogParaItem* AItem)
{
  if (AItem && AItem->GetIndex() + 1 < FParas->Count()) return FParas->Next(AItem);
  if (TQELTableCell* c = CellRight()) return c->FirstPara();
  TQELTable* t = Table();
  if (!t) return nullptr;
  if (FRow->FIndex + 1 < t->Count() && t->GetRows(FRow->FIndex + 1)->Count() > 0)
    return t->GetRows(FRow->FIndex + 1)->GetCells(0)->FirstPara();
  return AfterTable(t);
}

TQELLogPara* TQELTableCell::PrevPara(TQELLogParaItem* AItem)
{
  // Walks back in reading order: the paragraph before is the last one of
  // the previous item, cell or row.
  if (AItem && AItem->GetIndex() > 0) return FParas->Prev(AItem);
  if (TQELTableCell* c = CellLeft()) return c->LastPara();
  TQELTable* t = Table();
  if (!t) return nullptr;
  if (FRow->FIndex > 0 && t->GetRows(FRow->FIndex - 1)->Count() > 0)
    return t->GetRows(FRow->FIndex - 1)->Last()->LastPara();
  return BeforeTable(t);
}

// Steps to the next cell in row order and stays in the table: after the last cell the answer is
// null. Cells covered by a merge are visited too, unlike with CellRight, and rows without cells
// are passed over.
TQELLogPara* TQELTableCell::NextCell()
{
  TQELTable* t = Table();
  if (!t) return nullptr;
  if (FIndex + 1 < FRow->Count()) return FRow->GetCells(FIndex + 1)->FirstPara();
  for (int32_t r = FRow->FIndex + 1; r < t->Count(); ++r)
    if (t->GetRows(r)->Count()) return t->GetRows(r)->GetCells(0)->FirstPara();
  return nullptr;
}

// Gives the first paragraph of the previous cell, while PrevPara gives the last one.
TQELLogPara* TQELTableCell::PrevCell()
{
  TQELTable* t = Table();
  if (!t) return nullptr;
  if (FIndex > 0) return FRow->GetCells(FIndex - 1)->FirstPara();
  for (int32_t r = FRow->FIndex - 1; r >= 0; --r)
    if (t->GetRows(r)->Count()) return t->GetRows(r)->Last()->FirstPara();
  return nullptr;
}

TQELLogPara* TQELTableCell::NextCellDown() { TQELTableCell* c = CellDown(); return c ? c->FirstPara() : nullptr; }
// Going up lands in the last paragraph of the cell, the one next to the place left; the other
// three directions land in the first.
TQELLogPara* TQELTableCell::NextCellUp() { TQELTableCell* c = CellUp(); return c ? c->LastPara() : nullptr; }
TQELLogPara* TQELTableCell::NextCellLeft() { TQELTableCell* c = CellLeft(); return c ? c->FirstPara() : nullptr; }
TQELLogPara* TQELTableCell::NextCellRight() { TQELTableCell* c = CellRight(); return c ? c->FirstPara() : nullptr; }

TQELTableRow::~TQELTableRow()
{
  // The cells are freed here, while the row they point back to still exists as a TQELTableRow.
  FUpdating = true;
  Clear();
}

TQELTableCell* TQELTableRow::Add()
{
  // The new cell has no paragraph yet. Callers add one or assign another cell, as a cell without
  // paragraphs gives null from FirstPara and breaks the chain of reading.
  auto* c = new TQELTableCell(this);
  TQELIndexObjectList::Add(c);
  return c;
}

TQELTableCell* TQELTableRow::Insert(int32_t ACol)
{
  if (ACol < 0 || ACol > Count()) ListIndexError(ACol);
  auto* c = new TQELTableCell(this);
  TObjectList<TQELIndexObject>::Insert(ACol, c);
  return c;
}

// Forgiving to the right only: an index past the end gives the last cell, a row without cells
// gives null, and a negative index is an error. Code that walks down a column can therefore use
// one index for rows of different length.
TQELTableCell* TQELTableRow::GetCells(int32_t Index) const
{
  if (Count() == 0) return nullptr;
  if (Index >= Count()) Index = Count() - 1;
  if (Index < 0) ListIndexError(Index);
  return static_cast<TQELTableCell*>(TQELIndexObjectList::GetItems(Index));
}

void TQELTableRow::Assign(const TQELTableRow* ARow, bool AAssignText)
{
  if (!ARow || ARow == this) return;
  FHeight = ARow->GetHeight();
  FAHeight = ARow->FAHeight;
  // The row's own borders, grid room and conditional flags travel with it,
  // so a copied table looks like its source.
  FCnfStyle = ARow->FCnfStyle;
  FGridBefore = ARow->FGridBefore;
  FGridAfter = ARow->FGridAfter;
  FWBefore = ARow->FWBefore;
  FWAfter = ARow->FWAfter;
  // A source without its own properties has to clear those of the target, or old borders would
  // outlive the copy.
  if (ARow->FProps)
    AddProps()->Assign(ARow->FProps.get());
  else
    FProps.reset();
  Clear();
  for (int32_t i = 0; i < ARow->Count(); ++i) Add()->Assign(ARow->GetCells(i), AAssignText);
}

double TQELTableRow::GetWidth() const
{
  double w = 0;
  for (int32_t i = 0; i < Count(); ++i) w += GetCells(i)->GetWidth();
  return w;
}

void TQELTableRow::MergeCells(int32_t ACol1, int32_t ACol2)
{
  // Joins neighbouring cells into the left one and deletes the others. Merging columns 1 to 3 of
  // widths 50, 60 and 70 leaves one cell with span 3 and width 180. Columns outside the row are
  // pulled to its ends, and fewer than two columns change nothing.
  if (Count() == 0) return;
  ACol1 = std::clamp(ACol1, 0, Count() - 1);
  ACol2 = std::clamp(ACol2, 0, Count() - 1);
  if (ACol2 <= ACol1) return;
  TQELTableCell* first = GetCells(ACol1);
  first->SetGridSpan(ACol2 - ACol1 + 1);
  double w = first->GetWidth();
  for (int32_t i = ACol1 + 1; i <= ACol2; ++i) {
    // The index stays at ACol1 + 1, since each Delete moves the next cell there. The paragraphs
    // must be cloned before it, as the cell's content goes with it.
    TQELTableCell* c = GetCells(ACol1 + 1);
    w += c->GetWidth();
    // The merged cell keeps every paragraph, in column order.
    for (int32_t k = 0; k < c->GetParas()->Count(); ++k) c->GetParas()->GetItems(k)->Clone(first->GetParas());
    Delete(ACol1 + 1);
  }
  first->SetWidth(w);
}

void TQELTableRow::MakeDirty(TQELLogPara* APara)
{
  if (FTable) FTable->MakeDirty(APara);
}

TQELTable::TQELTable(TQELLogParas* AParas)
    : TQELLogParaItem(AParas),
      FTAPX(std::make_unique<TQELTAPX>(AParas && AParas->GetRootData() ? AParas->GetRootData()->FMasterTAP : nullptr))
{
  // Counts this table in every table around it, at any depth; the destructor takes the same 1 off
  // again.
  IncNested(1);
}

TQELTable::~TQELTable()
{
  // The rows go first, and explicitly: tables nested in them walk out through their cells to lower
  // FNestedCount of this table, which works only while it is still a whole TQELTable.
  FRows.Clear();
  IncNested(-1);
}

// Climbs from container to owning table until no table is left, adding ADelta on each level. A
// table two levels deep is thus counted by both tables around it.
void TQELTable::IncNested(int32_t ADelta)
{
  TQELLogParasBase* ps = FParas;
  while (ps && ps->GetIterator()) {
    auto* owner = dynamic_cast<TQELTable*>(ps->GetIterator()->GetOwnerItem());
    if (!owner) break;
    owner->FNestedCount += ADelta;
    ps = owner->GetParas();
  }
}

// A table has no plain text and no end place. Code that handles items of both kinds must test the
// type first, as TQELLogParas::GetPlainText does.
std::u16string TQELTable::GetPlainText() const { throw QELException(u"Error Message"); }
int32_t TQELTable::EndOfParaPos() const { throw QELException(u"Error Message"); }

std::u16string TQELTable::GetFileText() const
{
  std::u16string s;
  TableAppendFileText(this, s);
  return s;
}

TQELLogParaItem* TQELTable::Clone(TQELLogParasBase* AParas) const
{
  // The copy, with all its text, is appended to the end of AParas; a container of another class
  // gives null.
  auto* ps = dynamic_cast<TQELLogParas*>(AParas);
  if (!ps) return nullptr;
  TQELTable* t = ps->AddTable();
  t->Assign(this, true);
  return t;
}

void TQELTable::FormatAll(const TQELCHPX* ACHPX)
{
  for (const auto& row : FRows)
    for (int32_t c = 0; c < row->Count(); ++c) row->GetCells(c)->GetParas()->FormatAll(ACHPX);
}

void TQELTable::FormatAllUncond(const TQELCHPX* ACHPX)
{
  for (const auto& row : FRows)
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELLogParas* ps = row->GetCells(c)->GetParas();
      for (int32_t i = 0; i < ps->Count(); ++i) ps->GetItems(i)->FormatAllUncond(ACHPX);
    }
}

// Part of a table cannot be copied by character places; a range has to hold tables whole, as the
// range form of TQELLogParas::Clone does for the items between its ends.
TQELLogParaItem* TQELTable::Clone(TQELLogParasBase*, int32_t, int32_t) const
{
  throw QELException(u"Not implemented");
}

void TQELTable::FormatRange(const TQELCHPX*, int32_t, int32_t)
{
  throw QELException(u"Can not do this with a table");
}

void TQELTable::CombineCharRuns()
{
  for (const auto& row : FRows)
    for (int32_t c = 0; c < row->Count(); ++c) row->GetCells(c)->GetParas()->CombineCharRuns();
}

double TQELTable::PixHeight() const
{
  double h = 0;
  for (const auto& row : FRows) h += row->GetHeight();
  return h;
}

double TQELTable::PixWidth() const
{
  // Without rows the table counts as wide as the text area of the page. AddRow relies on this for
  // the widths of the first row.
  if (FRows.Empty()) {
    TQELRootData* root = FParas ? FParas->GetRootData() : nullptr;
    return root && root->FMasterSEP ? root->FMasterSEP->GetClientWidth() : 0;
  }
  double w = 0;
  for (const auto& row : FRows) w = std::max(w, row->GetWidth());
  return w;
}

// Strict, unlike GetCells of a row: any index outside the table is an error.
TQELTableRow* TQELTable::GetRows(int32_t Index) const
{
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FRows.GetItems(Index);
}

TQELTableCell* TQELTable::GetCells(int32_t ACol, int32_t ARow) const { return GetRows(ARow)->GetCells(ACol); }

TQELLogPara* TQELTable::FirstPara() const
{
  return Count() && FRows[0]->Count() ? FRows[0]->GetCells(0)->FirstPara() : nullptr;
}

TQELLogPara* TQELTable::LastPara() const
{
  return Count() && LastRow()->Count() ? LastRow()->Last()->LastPara() : nullptr;
}

TQELLogPara* TQELTable::LastRowCell0LastPara() const
{
  return Count() && LastRow()->Count() ? LastRow()->GetCells(0)->LastPara() : nullptr;
}

// A table in the main text is at level 1, one in a cell of it at level 2.
int32_t TQELTable::Level() const
{
  auto* ps = dynamic_cast<TQELLogParas*>(FParas);
  return ps ? ps->Level() + 1 : 1;
}

void TQELTable::Reindex() { FRows.Reindex(); }

TQELTableRow* TQELTable::Add() { return FRows.Add(); }

TQELTableRow* TQELTable::Insert(int32_t AIndex) { return FRows.Insert(AIndex); }

void TQELTable::AddRow(int32_t ACols)
{
  ACols = std::clamp(ACols, 1, 63);
  // Read before the row is added: once an empty row is the only one, PixWidth would answer 0. At a
  // width of 450 three columns get 150 each, and later rows share out the width of the widest row.
  const double w = PixWidth();
  TQELTableRow* row = Add();
  for (int32_t i = 0; i < ACols; ++i) {
    TQELTableCell* c = row->Add();
    c->GetParas()->AppendPara(std::u16string());
    c->SetWidth(w / ACols);
  }
}

void TQELTable::AddRows(int32_t ACols, int32_t ARows)
{
  ARows = std::clamp(ARows, 0, 32767);
  for (int32_t i = 0; i < ARows; ++i) AddRow(ACols);
}

void TQELTable::SetDimension(int32_t ACols, int32_t ARows)
{
  // Adds ARows new rows to those already there and does not remove any. The cells get an empty
  // paragraph but no width, which AddRows would give them.
  ACols = std::clamp(ACols, 0, 63);
  ARows = std::clamp(ARows, 0, 32767);
  for (int32_t r = 0; r < ARows; ++r) {
    TQELTableRow* row = Add();
    for (int32_t c = 0; c < ACols; ++c) row->Add()->GetParas()->AppendPara(std::u16string());
  }
}

void TQELTable::Assign(const TQELTable* ATable, bool AAssignText)
{
  if (!ATable || ATable == this) return;
  FTAPX->Assign(ATable->FTAPX.get(), nullptr);
  FGrid = ATable->FGrid;
  FRows.Assign(&ATable->FRows, AAssignText);
}

// Adds a cell to each row on the chosen side of ACell and shrinks all cells in proportion, so each
// row keeps its width. The new cell takes format and width from its neighbour. Rows without cells
// are passed over.
void TQELTable::InsertCol(TQELTableCell* ACell, bool ALeft)
{
  if (!ACell) return;
  FGrid.clear();
  const int32_t C = ALeft ? ACell->GetIndex() : ACell->GetIndex() + 1;
  for (const auto& row : FRows) {
    if (row->Count() == 0) continue;
    // In a row shorter than the column the last cell serves as pattern, and the new cell goes to
    // the end.
    const int32_t K = std::min(C, row->Count() - 1);
    TQELTableCell* src = row->GetCells(K);
    const double w = src->GetWidth();
    std::unique_ptr<TQELTableCell> nc = src->Clone(row.get());
    nc->SetWidth(w);
    row->TObjectList<TQELIndexObject>::Insert(std::min(C, row->Count()), nc.release());
    const double R = row->GetWidth();
    // R - w is the width the row had before. If that is nothing, there is no proportion to keep,
    // and the division below would have no sense.
    if (R - w <= 0) continue;
    // Equal to (R - w) / R. Two cells of 100 with a third of 100 added make R 300 and f 2/3, so
    // each becomes about 66.7 and the row is 200 wide again.
    const double f = 1.0 / (w / (R - w) + 1.0);
    for (int32_t i = 0; i < row->Count(); ++i) row->GetCells(i)->SetWidth(row->GetCells(i)->GetWidth() * f);
  }
}

// Removes the cell at position ACol from each row, the last cell where a row is shorter. With
// AKeepSize the remaining cells grow to fill the old width. ARow has no influence.
void TQELTable::DeleteCol(int32_t ACol, int32_t ARow, bool AKeepSize)
{
  (void)ARow;
  FGrid.clear();
  for (const auto& row : FRows) {
    if (row->Count() == 0 || ACol < 0) continue;
    const int32_t K = std::min(ACol, row->Count() - 1);
    // Both widths are read before Delete, which takes the cell out of the sum.
    const double R = row->GetWidth();
    const double w = row->GetCells(K)->GetWidth();
    row->Delete(K);
    if (!AKeepSize || R - w <= 0) continue;
    // Equal to R / (R - w). Taking one of three cells of 100 gives 1.5, so the two left become 150
    // each and the row stays 300 wide.
    const double f = w / (R - w) + 1.0;
    for (int32_t i = 0; i < row->Count(); ++i) row->GetCells(i)->SetWidth(row->GetCells(i)->GetWidth() * f);
  }
}

void TQELTable::InsertRow(TQELTableCell* ACell, bool AAbove)
{
  // The new row takes its height and the look of each cell from the row of ACell, but none of the
  // text, since the cells come from TQELTableCell::Clone.
  if (!ACell || !ACell->GetRow()) return;
  TQELTableRow* src = ACell->GetRow();
  TQELTableRow* row = Insert(AAbove ? src->FIndex : src->FIndex + 1);
  row->FHeight = src->GetHeight();
  for (int32_t i = 0; i < src->Count(); ++i) row->TQELIndexObjectList::Add(src->GetCells(i)->Clone(row).release());
}

void TQELTable::DeleteRow(int32_t ARow)
{
  if (ARow < 0 || ARow >= Count()) ListIndexError(ARow);
  FRows.Delete(ARow);
}

// Merges a block in two steps. Each row first joins its columns, which deletes cells, and then the
// cells of the first column are tied together downwards, where they stay in their rows and are
// only flagged. Doing the columns first leaves a single cell per row to tie.
void TQELTable::MergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  if (Count() == 0) return;
  ARow1 = std::clamp(ARow1, 0, Count() - 1);
  ARow2 = std::clamp(ARow2, 0, Count() - 1);
  if (ACol1 < ACol2)
    for (int32_t r = ARow1; r <= ARow2; ++r) {
      TQELTableRow* row = GetRows(r);
      if (row->Count() == 0) continue;
      row->MergeCells(ACol1 < 0 ? 0 : std::min(ACol1, row->Count() - 1), std::clamp(ACol2, 0, row->Count() - 1));
    }
  if (ARow2 <= ARow1) return;
  TQELTableRow* first = GetRows(ARow1);
  if (first->Count() == 0) return;
  const int32_t C = ACol1 < 0 ? 0 : std::min(ACol1, first->Count() - 1);
  TQELTableCell* root = first->GetCells(C);
  // The top cell carries the content and the flag that GetHeight and CalcRowSpan start from.
  root->SetMergedRoot(true);
  for (int32_t r = ARow1 + 1; r <= ARow2; ++r) {
    TQELTableRow* row = GetRows(r);
    if (row->Count() == 0) continue;
    TQELTableCell* c = row->GetCells(std::min(C, row->Count() - 1));
    // The content is copied to the root before the covered cell is emptied. The covered cell keeps
    // one empty paragraph, so it still answers FirstPara.
    for (int32_t k = 0; k < c->GetParas()->Count(); ++k) c->GetParas()->GetItems(k)->Clone(root->GetParas());
    c->GetParas()->SetEmpty();
    c->SetMerged(true);
    if (r == ARow2) c->SetMergedLast(true);
  }
}

void TQELTable::MakeDirty(TQELLogPara* APara)
{
  // Passes the report to the container the table stands in; if that belongs to a cell, its handler
  // carries it further out.
  if (FParas && FParas->FDirtyParaEvent) FParas->FDirtyParaEvent(APara);
}

// ============================================================================
// Notes
// ============================================================================


std::u16string TQELFootnoteItem::GetPlainText()
{
  std::u16string s;
  // The note's text runs from FStartPara to FEndPara, both included, with nothing put between the
  // paragraphs. A note without a range gives an empty string.
  if (!FStartPara || !FEndPara) return s;
  for (TQELLogPara* p = FStartPara; p && p->GetIndex() <= FEndPara->GetIndex(); p = ReadingNext(p)) {
    s += p->GetPlainText();
    if (p == FEndPara) break;
  }
  return s;
}

// Works out which paragraphs belong to this note. With marks in paragraphs 1 and 4 of six, the
// first note gets 0 to 3, because what stands before the first mark is counted to it, and the
// second gets 4 and 5.
void TQELFootnoteItem::CalcLimits(const TQELFootnotesList* AList)
{
  if (!FFNotePara || !FFNotePara->GetParas()) return;
  auto* ps = static_cast<TQELLogParas*>(FFNotePara->GetParas());
  auto beginsNote = [&](TQELLogParaItem* AItem) {
    if (AItem->Type_() != alptPara) return false;
    auto* p = static_cast<TQELLogPara*>(AItem);
    // A paragraph begins a note if it holds a mark or if another note of AList names it as its
    // own. Without a list only the marks are looked at.
    return p->GetCharRuns()->FindFootnoteEndnote(FIsEndnote) != nullptr ||
           (AList && AList->BeginsOtherNote(p, this));
  };
  FStartPara = ps->First();
  for (int32_t i = FFNotePara->GetIndex() - 1; i >= 0; --i)
    if (beginsNote(ps->GetItems(i))) {
      FStartPara = FFNotePara;
      break;
    }
  FEndPara = FFNotePara;
  for (int32_t i = FFNotePara->GetIndex() + 1; i < ps->Count(); ++i) {
    TQELLogParaItem* it = ps->GetItems(i);
    // Tables neither end the range nor become its last paragraph; the search goes on behind them.
    if (it->Type_() != alptPara) continue;
    if (beginsNote(it)) break;
    FEndPara = static_cast<TQELLogPara*>(it);
  }
}

namespace {

// APara is AItem or lies in it (a table, at any depth).
bool NoteItemHolds(const TQELLogParaItem* AItem, const TQELLogPara* APara)
{
  const TQELLogParaItem* x = APara;
  // The limit on depth ends the climb even if the chain of owners were ever to close into a ring.
  for (int32_t depth = 0; x && depth < 4096; ++depth) {
    if (x == AItem) return true;
    const TQELLogParasBase* ps = x->GetParas();
    TQELTableCell* cell = ps ? ps->Cell() : nullptr;
    x = cell ? cell->Table() : nullptr;
  }
  return false;
}

bool HoldsNoteMark(const TQELLogParaItem* AItem, const TQELFootnoteItem* ANote)
{
  if (!AItem || AItem->Type_() != alptPara) return false;
  const auto* para = static_cast<const TQELLogPara*>(AItem);
  for (int32_t i = 0; i < para->Count(); ++i) {
    // Only the mark within the note's own text counts; a run with FIsRef set is passed over.
    const auto* mark = dynamic_cast<const TQELCharRunFootnote*>(para->GetItems(i));
    if (mark && !mark->FIsRef && mark->FFootnote == ANote) return true;
  }
  return false;
}

// The first paragraph of AParas from AIndex on in direction AStep (tables
// passed over); nil when there is none.
TQELLogPara* NearestNotePara(const TQELLogParasBase* AParas, int32_t AIndex, int32_t AStep)
{
  if (!AParas) return nullptr;
  for (int32_t i = AIndex; i >= 0 && i < AParas->Count(); i += AStep) {
    TQELLogParaItem* it = AParas->GetItems(i);
    if (it->Type_() == alptPara) return static_cast<TQELLogPara*>(it);
  }
  return nullptr;
}

}  // namespace

// Keeps the note's three pointers off an item that is going away. The index is used as if AItem
// were already out of the list but still knew its old place: the item that followed it now stands
// at that index, and the one before it at at - 1.
void TQELFootnoteItem::ItemRemoved(TQELLogParaItem* AItem)
{
  if (!AItem) return;
  const TQELLogParasBase* ps = AItem->GetParas();
  const int32_t at = AItem->GetIndex();
  if (FFNotePara && NoteItemHolds(AItem, FFNotePara)) {
    // Joining paragraphs moves the mark into the one before the removed one.
    TQELLogPara* moved = nullptr;
    if (AItem == FFNotePara && ps)
      for (const int32_t i : {at - 1, at})
        if (i >= 0 && i < ps->Count() && HoldsNoteMark(ps->GetItems(i), this)) {
          moved = static_cast<TQELLogPara*>(ps->GetItems(i));
          break;
        }
    // If the mark is found nowhere, all three become null and the note has no text and no height
    // from then on.
    FFNotePara = FStartPara = FEndPara = moved;
    if (moved) CalcLimits();
    return;
  }
  // The note's range only shrinks: its first paragraph is followed, and its
  // last preceded, by the mark paragraph at the latest.
  if (FStartPara && NoteItemHolds(AItem, FStartPara)) {
    TQELLogPara* next = NearestNotePara(ps, at, 1);
    FStartPara = next ? next : FFNotePara;
  }
  if (FEndPara && NoteItemHolds(AItem, FEndPara)) {
    TQELLogPara* prev = NearestNotePara(ps, at - 1, -1);
    FEndPara = prev ? prev : FFNotePara;
  }
}

double TQELFootnoteItem::Height() const
{
  // Adds up the items from first to last, tables between them included. A note without a range, or
  // with one that runs backwards, has height 0.
  if (!FStartPara || !FEndPara || FEndPara->GetIndex() < FStartPara->GetIndex() || !FStartPara->GetParas()) return 0;
  TQELLogParasBase* ps = FStartPara->GetParas();
  double h = 0;
  for (int32_t i = FStartPara->GetIndex(); i <= FEndPara->GetIndex() && i < ps->Count(); ++i)
    h += ps->GetItems(i)->PixHeight();
  return h;
}

void TQELFootnotesList::ItemRemoved(TQELLogParaItem* AItem)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->ItemRemoved(AItem);
}

// Reconnects the notes with the paragraphs of AText after these were replaced. A note whose
// paragraph still holds its mark is left alone; for the others the direct paragraphs of AText are
// searched for the mark.
void TQELFootnotesList::Relink(TQELLogParas* AText)
{
  if (!AText) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELFootnoteItem* note = GetItems(i);
    if (note->FFNotePara && note->FFNotePara->GetParas() == AText && HoldsNoteMark(note->FFNotePara, note)) continue;
    TQELLogPara* found = nullptr;
    bool stillThere = false;  // compared, not read: it may be gone
    for (int32_t k = 0; k < AText->Count() && !found; ++k) {
      if (AText->GetItems(k) == note->FFNotePara) stillThere = true;
      if (HoldsNoteMark(AText->GetItems(k), note)) found = static_cast<TQELLogPara*>(AText->GetItems(k));
    }
    // A note whose mark was deleted from its text keeps the paragraph it
    // had while that is still in the text.
    if (!found && stillThere) continue;
    // May be null: then neither the mark nor the old paragraph is in the text any more.
    note->SetFNotePara(found);
  }
  // The ranges follow the marks: one note's mark coming back ends the
  // range of the note before it.
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->CalcLimits(this);
}

// AExcept is the note asking, whose own paragraph must not count as the start of another one.
bool TQELFootnotesList::BeginsOtherNote(const TQELLogPara* APara, const TQELFootnoteItem* AExcept) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i) != AExcept && GetItems(i)->FFNotePara == APara) return true;
  return false;
}

TQELFootnoteItem* TQELFootnotesList::Add() { return Add(std::make_unique<TQELFootnoteItem>(FIsEndnote)); }

TQELFootnoteItem* TQELFootnotesList::Add(std::unique_ptr<TQELFootnoteItem> AFootnote)
{
  // The list takes ownership, and FLastAdded points to the note without owning it. Null is ignored
  // and leaves FLastAdded as it was.
  if (!AFootnote) return nullptr;
  FLastAdded = AFootnote.get();
  TObjectList<TQELFootnoteItem>::Add(AFootnote.release());
  return FLastAdded;
}

TQELFootnoteItem* TQELFootnotesList::Insert(int32_t AIndex)
{
  auto item = std::make_unique<TQELFootnoteItem>(FIsEndnote);
  TQELFootnoteItem* raw = item.get();
  TObjectList<TQELFootnoteItem>::Insert(AIndex, std::move(item));
  FLastAdded = raw;
  return raw;
}

TQELFootnoteItem* TQELFootnotesList::FindByFileId(int32_t AFileId) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FFileId == AFileId) return GetItems(i);
  return nullptr;
}

void TQELFootnotesList::Reindex()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FIndex = i;
}

// ============================================================================
// Field ranges
// ============================================================================

std::u16string TQELFieldSelectionImpl::GetPlainText()
{
  if (!FLastPara || !FLastRun || !FFirstPara || !FFirstRun) return std::u16string();
  // AsPlainText includes its last place, while GetEndPos is the place behind the run, hence the 1
  // taken off. In a field over several paragraphs the parts are joined with line breaks.
  if (FFirstPara == FLastPara) return FFirstPara->AsPlainText(FFirstRun->GetStartPos(), FLastRun->GetEndPos() - 1);
  std::u16string s = FFirstPara->AsPlainTextRight(FFirstRun->GetStartPos());
  for (TQELLogPara* p = ReadingNext(FFirstPara); p && p != FLastPara; p = ReadingNext(p)) s += u"\r\n" + p->GetPlainText();
  s += u"\r\n" + FLastPara->AsPlainText(1, FLastRun->GetEndPos() - 1);
  return s;
}

// Replaces what stands between the first and the last run of the field with S and leaves these two
// runs in place. If the two paragraphs lie in different containers, nothing is changed.
void TQELFieldSelectionImpl::SetPlainText(const std::u16string& S)
{
  if (!FFirstPara || !FFirstRun) return;
  TQELCharRuns* runs = FFirstPara->GetCharRuns();
  if (FLastPara && FLastPara != FFirstPara) {
    // The text between the marks goes (the paragraphs between included)
    // and S takes its place after the first mark.
    auto* ps = dynamic_cast<TQELLogParas*>(FFirstPara->GetParas());
    if (!ps || FLastPara->GetParas() != ps || !FLastRun) return;
    // The range starts behind the first run and ends before the last, so both survive the
    // deletion.
    TQELLogPos a(FFirstPara, FFirstRun->GetEndPos()), b(FLastPara, FLastRun->GetStartPos());
    TQELLogPara* lastPara = FLastPara;
    ps->DeleteText(&a, &b, nullptr);
    // DeleteText joins the two paragraphs, which moves the last run into the first one. FLastPara
    // has to follow it there.
    if (FLastRun->GetParent() == FFirstPara->GetCharRuns()) FLastPara = FFirstPara;
    else FLastPara = lastPara;
  } else if (FLastPara && FLastRun) {
    const int32_t first = FFirstRun->GetIndex();
    // The first run to be replaced hands its format to FFirstRun, from which the new run takes it
    // below. It must be read before the loop deletes that run. The index first + 1 stays fixed
    // while the runs behind slide down.
    if (first + 1 < runs->Count() && runs->GetItems(first + 1) != FLastRun)
      FFirstRun->SetCHPX(runs->GetItems(first + 1)->GetCHPX());
    while (first + 1 < runs->Count() && runs->GetItems(first + 1) != FLastRun) runs->Delete(first + 1);
  }
  TQELCharRun* cr = runs->Insert(FFirstRun->GetIndex() + 1, FFirstRun->GetCHPX());
  cr->SetText(S);
}

// ============================================================================
// Walkers
// ============================================================================

void TQELLogParasIterator::Iterate(TQELLogParas* AParas)
{
  // Reports in reading order and from the outside in: a paragraph before its runs, a table before
  // its cells, a cell before its content. Events that are not set are skipped, but the walk still
  // goes into the cells.
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* it = AParas->GetItems(i);
    if (it->Type_() == alptPara) {
      auto* p = static_cast<TQELLogPara*>(it);
      if (FParaEvent) FParaEvent(p);
      if (FCharRunEvent)
        for (int32_t r = 0; r < p->Count(); ++r) FCharRunEvent(p->GetItems(r));
    } else {
      auto* t = static_cast<TQELTable*>(it);
      if (FTableEvent) FTableEvent(t);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) {
          TQELTableCell* cell = t->GetRows(r)->GetCells(c);
          if (FCellEvent) FCellEvent(cell);
          Iterate(cell->GetParas());
        }
    }
  }
}

// Stands on the first run at once, so a caller handles FCurrCharRun before the first call of
// IterateNext.
void TQELCharRunIterator::BeginIterate()
{
  FCurrPara = FParas ? FParas->First() : nullptr;
  FCurrCharRun = FCurrPara && FCurrPara->Count() ? FCurrPara->CRFirst() : nullptr;
  FParaChanged = true;
}

// Goes to the next run, and at the end of a paragraph to the first run of the next one in reading
// order, with FParaChanged telling of the change. False means the end of the text, or a paragraph
// without runs; Validate sees to it that there are none of these.
bool TQELCharRunIterator::IterateNext()
{
  FParaChanged = false;
  if (!FCurrPara) return false;
  if (FCurrCharRun && FCurrCharRun->GetIndex() + 1 < FCurrPara->Count()) {
    FCurrCharRun = FCurrPara->GetItems(FCurrCharRun->GetIndex() + 1);
    return true;
  }
  FCurrPara = ReadingNext(FCurrPara);
  FCurrCharRun = FCurrPara && FCurrPara->Count() ? FCurrPara->CRFirst() : nullptr;
  FParaChanged = FCurrPara != nullptr;
  return FCurrCharRun != nullptr;
}

// The mirror of IterateNext: entering a paragraph from behind, it starts at the last run.
bool TQELCharRunIterator::IteratePrev()
{
  FParaChanged = false;
  if (!FCurrPara) return false;
  if (FCurrCharRun && FCurrCharRun->GetIndex() > 0) {
    FCurrCharRun = FCurrPara->GetItems(FCurrCharRun->GetIndex() - 1);
    return true;
  }
  FCurrPara = FCurrPara->GetIterator() ? FCurrPara->Prev()
                                       : static_cast<TQELLogParas*>(FCurrPara->GetParas())->Prev(FCurrPara);
  FCurrCharRun = FCurrPara && FCurrPara->Count() ? FCurrPara->CRLast() : nullptr;
  FParaChanged = FCurrPara != nullptr;
  return FCurrCharRun != nullptr;
}

TQELTable* TQELTableStack::Pop()
{
  // Gives back the table put in last, and null when the stack is empty.
  if (FItems.empty()) return nullptr;
  TQELTable* t = FItems.back();
  FItems.pop_back();
  return t;
}

// ============================================================================
// Search in one paragraph
// ============================================================================

namespace {

bool IsWordChar(char16_t C)
{
  if (C < 128) return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
  // Beyond ASCII, punctuation and space blocks end words; letters of other
  // scripts do not.
  if (C == 0xA0 || (C >= 0x2000 && C <= 0x206F) || (C >= 0x3000 && C <= 0x303F)) return false;
  // What is left below 0xC0 ends a word as a space does, while a letter such as é at 0xE9 is part
  // of one.
  return C >= 0xC0;
}

}  // namespace

// Takes a fresh copy of the paragraph's text, so it must be called again whenever that text
// changes during a search. Null keeps the paragraph already set. Hits are turned into places by
// their index, so the copy must have one character per place, in upper case too.
void QELLogParaFindData::Invalidate(TQELLogPara* APara)
{
  if (APara) FPara = APara;
  if (!FPara) return;
  FFindSrcText = FPara->PlaceText();
  if (!FFindOptions.Contains(aftoMatchCase)) FFindSrcText = AnsiUpperCase(FFindSrcText);
}

void BeginFindText(TQELLogPara* APara, const std::u16string& AText, int32_t ACharPos, TQELFindTextOptions AOptions)
{
  if (!APara) return;
  // Refused before anything is stored, so a search already under way on the paragraph stays as it
  // is.
  if (AOptions.Contains(aftoWildcards)) throw QELException(u"Wildcard search is not supported");
  auto d = std::make_unique<QELLogParaFindData>();
  d->FFindOptions = AOptions;
  d->FFindText = AOptions.Contains(aftoMatchCase) ? AText : AnsiUpperCase(AText);
  d->FFindCharPos = ACharPos;
  d->Invalidate(APara);
  // The paragraph owns the state of the search, and a new one replaces the old. FindTextNext reads
  // it from here.
  APara->FFind = std::move(d);
}

// Finds the next hit and remembers where to go on. Searching "ab" in "xabab" gives place 2, then
// place 4, then false, as each search starts behind the last hit. ACharPos is 0 whenever the
// result is false, which includes a paragraph without a search and an empty search text.
bool FindTextNext(TQELLogPara* APara, int32_t& ACharPos)
{
  ACharPos = 0;
  auto* d = APara ? dynamic_cast<QELLogParaFindData*>(APara->FFind.get()) : nullptr;
  if (!d || d->FFindText.empty()) return false;
  const std::u16string& src = d->FFindSrcText;
  const size_t n = d->FFindText.size();
  size_t from = d->FFindCharPos > 1 ? size_t(d->FFindCharPos - 1) : 0;
  while (from <= src.size()) {
    const size_t hit = src.find(d->FFindText, from);
    if (hit == std::u16string::npos) break;
    // For whole words the characters on both sides of the hit must not be word characters; the
    // ends of the text count as borders. "cat" in "concat cat" is refused at index 3 because of
    // the n before it and accepted at index 7, which is place 8.
    const bool whole = !d->FFindOptions.Contains(aftoWholeWordsOnly) ||
                       ((hit == 0 || !IsWordChar(src[hit - 1])) && (hit + n >= src.size() || !IsWordChar(src[hit + n])));
    if (whole) {
      ACharPos = int32_t(hit) + 1;
      d->FFindCharPos = ACharPos + int32_t(n);
      return true;
    }
    // Goes on one character further and not behind the whole refused hit, so one that overlaps it
    // is not missed.
    from = hit + 1;
  }
  d->FFindCharPos = int32_t(src.size());
  return false;
}

void EndFindText(TQELLogPara* APara)
{
  if (APara) APara->FFind.reset();
}

// ============================================================================
// Container: table paste, breaks, revisions, clean-up
// ============================================================================

TQELTable* TQELLogParas::Insert(const TQELLogPos* ALogPos, const TQELTable* ATable)
{
  if (!ALogPos || !ALogPos->FPara || !ATable) return nullptr;
  // The table goes in front of this paragraph, which is the given one at its start and otherwise
  // the part that SplitAtPos returned. A split at the end returns an empty paragraph, so there is
  // one behind the table then too.
  TQELLogPara* before = ALogPos->FCharPos <= 1 ? ALogPos->FPara : SplitAtPos(ALogPos);
  if (!before || before->GetParas() != this) return nullptr;
  TQELTable* t = InsertTable(before->GetIndex());
  t->FParentWidth = FWidthEvent;
  t->Assign(ATable, true);
  return t;
}

TQELTable* TQELLogParas::InsertTableAtPos(const TQELLogPos* APos)
{
  // Does not split: the table goes before or behind the paragraph, and a place in the middle of it
  // gives null. In an empty paragraph the test for the end comes first, so the table goes behind.
  // An empty container takes the table without looking at APos.
  if (Count() == 0) return AddTable();
  if (!APos || !APos->FPara || APos->FPara->GetParas() != this) return nullptr;
  if (APos->FCharPos >= APos->FPara->EndOfParaPos()) return InsertTable(APos->FPara->GetIndex() + 1);
  if (APos->FCharPos <= 1) return InsertTable(APos->FPara->GetIndex());
  return nullptr;
}

void TQELLogParas::InsertPageBreak(const TQELLogPos* APos)
{
  if (!APos || !APos->FPara) return;
  // At the end of the paragraph no split is needed; the break just becomes its last run.
  if (APos->FCharPos < APos->FPara->EndOfParaPos()) SplitAtPos(APos);
  APos->FPara->GetCharRuns()->AddBreak(acrbtPageBreak);
}

namespace {

// Calls AFn for each paragraph in reading order, those in cells at any depth included. The walk
// goes by index, so AFn may change a paragraph but must not add or remove items.
template <typename F>
void ForEachParaIn(TQELLogParas* AParas, const F& AFn)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* it = AParas->GetItems(i);
    if (it->Type_() == alptPara) {
      AFn(static_cast<TQELLogPara*>(it));
      continue;
    }
    auto* t = static_cast<TQELTable*>(it);
    for (int32_t r = 0; r < t->Count(); ++r)
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) ForEachParaIn(t->GetRows(r)->GetCells(c)->GetParas(), AFn);
  }
}

}  // namespace

void TQELLogParas::ApplyRevision(const TQELRevisionData* ARevision)
{
  // Marks the runs of every paragraph, in cells too; null does nothing.
  if (!ARevision) return;
  ForEachParaIn(this, [&](TQELLogPara* P) { P->GetCharRuns()->AddRevision(ARevision); });
}

void TQELLogParas::ClearMisspelled()
{
  // Clearing comes before combining, because neighbouring runs that differed only in this mark can
  // be joined once it is gone.
  ForEachParaIn(this, [](TQELLogPara* P) { P->GetCharRuns()->ClearMisspelled(); });
  CombineCharRuns();
}

void TQELLogParas::CompactCHPXPAPX()
{
  // Works on the character formats of runs, in cells as well; paragraph formats are not touched.
  ForEachParaIn(this, [](TQELLogPara* P) {
    for (int32_t r = 0; r < P->Count(); ++r) P->GetItems(r)->DeleteCHPXIfEmpty();
  });
}

void TQELLogParas::AppendStrings(const TStringList& AStrings)
{
  BeginUpdate();
  for (int32_t i = 0; i < AStrings.Count(); ++i) AppendPara(AStrings.GetStrings(i));
  EndUpdate();
}

void TQELLogParas::SetStrings(const TStringList& AStrings)
{
  // An empty list leaves the container without any paragraph; SetEmpty is the way to get a single
  // empty one.
  Clear();
  AppendStrings(AStrings);
}

void TQELLogParas::GetStrings(TStringList& AStrings) const
{
  // Tables are left out, so there may be fewer strings than items.
  for (int32_t i = 0; i < Count(); ++i)
    if (TQELLogPara* p = AsPara(GetItems(i))) AStrings.Add(p->GetPlainText());
}

// Follows the same plan as FormatRange, but the paragraph method called here takes the last place
// as included: positions 3 to 6 format the places 3 to 5. The positions must be in order and not
// null.
void TQELLogParas::FormatRangeUncond(const TQELCHPX* ACHPX, const TQELLogPos* APos1, const TQELLogPos* APos2)
{
  TQELLogPara* p1 = APos1->FPara;
  TQELLogPara* p2 = APos2->FPara;
  if (!p1 || !p2) return;
  // Never below 1, so that an end at the very start of a paragraph still names a valid place.
  const int32_t last = std::max(1, APos2->FCharPos - 1);
  if (p1 == p2) {
    if (APos1->FCharPos <= 1 && APos2->FCharPos >= p1->EndOfParaPos())
      p1->FormatAllUncond(ACHPX);
    else
      p1->FormatRangeUncond(ACHPX, APos1->FCharPos, last);
    return;
  }
  if (APos1->FCharPos <= 1)
    p1->FormatAllUncond(ACHPX);
  else
    p1->FormatRangeUncond(ACHPX, APos1->FCharPos, p1->EndOfParaPos() - 1);
  for (int32_t i = p1->GetIndex() + 1; i < p2->GetIndex() && i < Count(); ++i) GetItems(i)->FormatAllUncond(ACHPX);
  if (APos2->FCharPos >= p2->EndOfParaPos())
    p2->FormatAllUncond(ACHPX);
  else
    p2->FormatRangeUncond(ACHPX, 1, last);
}

// Searches depth first from item AStartIndex on; within cells it always starts at the first item,
// since the index belongs to this container only. APara and ACharRun are written only on a hit,
// and APara may then be a paragraph inside a cell.
bool TQELLogParas::FindMarker(int32_t AStartIndex, int32_t AId, TQELLogPara*& APara, TQELCharRun*& ACharRun)
{
  for (int32_t i = std::max(0, AStartIndex); i < Count(); ++i) {
    TQELLogParaItem* it = GetItems(i);
    if (TQELLogPara* p = AsPara(it)) {
      if (TQELCharRun* cr = p->GetCharRuns()->FindMarker(AId)) {
        APara = p;
        ACharRun = cr;
        return true;
      }
      continue;
    }
    auto* t = static_cast<TQELTable*>(it);
    for (int32_t r = 0; r < t->Count(); ++r)
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
        if (t->GetRows(r)->GetCells(c)->GetParas()->FindMarker(0, AId, APara, ACharRun)) return true;
  }
  return false;
}
