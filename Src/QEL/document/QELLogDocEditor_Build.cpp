// Document-building operations of the editor: appending content at the end
// of the body, bookmarks at positions, copying documents, table lookup,
// the text watermark and note insertion.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"

namespace {

// Wires two copied bookmark marks to their new bookmark. The marks keep
// their links protected; member pointers taken through a derived class are
// the sanctioned way to reach them from outside the run classes.
struct TLinkAccess : TQELCharRunLinked {
  // AFirst must not be null. ALast may be null or equal to AFirst: the bookmark then has a single
  // mark, which owns the field and gets no link to a partner.
  static void Attach(TQELCharRunLinked* AFirst, TQELCharRunLinked* ALast, TObject* AField)
  {
    constexpr auto field = &TLinkAccess::FField;
    constexpr auto owns = &TLinkAccess::FOwnsField;
    constexpr auto next = &TLinkAccess::FLinkedNext;
    constexpr auto prev = &TLinkAccess::FLinkedPrev;
    constexpr auto watch = &TLinkAccess::WatchField;
    // The first mark owns the bookmark (as the builders do); it hands it on
    // to the last mark when it goes first.
    AFirst->*field = AField;
    AFirst->*owns = true;
    (AFirst->*watch)();
    if (ALast && ALast != AFirst) {
      // The second mark refers to the same bookmark without owning it, so that exactly one of the
      // pair is the owner. The two links tie the marks together in both directions.
      ALast->*field = AField;
      ALast->*owns = false;
      AFirst->*next = ALast;
      ALast->*prev = AFirst;
    }
  }
};

// A copied bookmark mark that is still free to take a bookmark.
TQELCharRunLinked* FreeMarkAt(TQELLogPara* APara, int32_t AIndex)
{
  if (!APara || AIndex < 0 || AIndex >= APara->Count()) return nullptr;
  auto* r = dynamic_cast<TQELCharRunLinked*>(APara->GetItems(AIndex));
  // A mark that already has a field or a linked partner belongs to some bookmark. Taking it again
  // would leave two bookmarks sharing one mark, so the caller gets null, as it does for a bad
  // index or a run of another kind.
  if (!r || r->GetField() || r->GetLinkedPrev() || r->GetLinkedNext()) return nullptr;
  return r;
}

// Where a paragraph stands below a body: per level (top first) the row and
// column of the cell it lies in (-1 at the top level) and its item index.
using TParaPath = std::vector<std::array<int32_t, 3>>;

// Climbs from the paragraph through the enclosing cells and tables until it meets ABody. The
// entries are gathered innermost first and reversed at the end. For item 2 of the cell in row 1,
// column 0 of a table that is item 4 of the body, it gathers {1, 0, 2} and {-1, -1, 4}, and
// returns {-1, -1, 4}, {1, 0, 2}. False means that the climb never reached ABody; APath may then
// hold a partial path and must not be used.
bool PathOf(const TQELLogPara* APara, const TQELLogParas* ABody, TParaPath& APath)
{
  APath.clear();
  const TQELLogParaItem* item = APara;
  // Nesting is bounded by the document; the cap only guards a broken tree.
  for (int32_t depth = 0; item && depth < 10000; ++depth) {
    auto* paras = dynamic_cast<const TQELLogParas*>(item->GetParas());
    if (!paras) return false;
    if (paras == ABody) {
      APath.push_back({-1, -1, item->GetIndex()});
      std::reverse(APath.begin(), APath.end());
      return true;
    }
    TQELTableCell* cell = paras->Cell();
    TQELTable* table = cell ? cell->Table() : nullptr;
    if (!table) return false;
    const int32_t row = QELRowIndexOf(cell);
    if (row < 0) return false;
    APath.push_back({row, cell->GetIndex(), item->GetIndex()});
    // The climb goes on from the table, whose own index in its container becomes the next entry.
    item = table;
  }
  return false;
}

// The paragraph at APath below ABody, the top-level index shifted by AOffset.
TQELLogPara* ParaAt(TQELLogParas* ABody, const TParaPath& APath, int32_t AOffset)
{
  // The way back down from PathOf. With AOffset 10, the path {-1, -1, 4}, {1, 0, 2} leads to body
  // item 14, which must be a table, then to its row 1, column 0, and there to item 2. Each step is
  // checked against the target, so a body of another shape gives null instead of an access out of
  // range.
  TQELLogParas* paras = ABody;
  for (size_t i = 0; i < APath.size(); ++i) {
    // Only body items move when a document is appended behind others; the indexes inside a table
    // stay as they were.
    const int32_t index = APath[i][2] + (i == 0 ? AOffset : 0);
    if (!paras || index < 0 || index >= paras->Count()) return nullptr;
    TQELLogParaItem* item = paras->GetItems(index);
    if (i + 1 == APath.size()) return dynamic_cast<TQELLogPara*>(item);
    auto* table = dynamic_cast<TQELTable*>(item);
    // An entry holds the cell its item lies in, so the row and column to enter in this table stand
    // in the next entry.
    const int32_t row = APath[i + 1][0], col = APath[i + 1][1];
    if (!table || row < 0 || row >= table->Count()) return nullptr;
    TQELTableRow* r = table->GetRows(row);
    if (col < 0 || col >= r->Count()) return nullptr;
    paras = r->GetCells(col)->GetParas();
  }
  return nullptr;
}

TQELTable* FindTableIn(const TQELLogParas* AParas, const std::u16string& ACaption)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    auto* table = dynamic_cast<TQELTable*>(AParas->GetItems(i));
    if (!table) continue;
    // A table is tested before the tables nested in its cells, so the outer one wins when both
    // carry the caption. Tables without a TAPX cannot match, but their cells are still searched.
    if (table->GetTAPX() && table->GetTAPX()->FCaption == ACaption) return table;
    for (int32_t r = 0; r < table->Count(); ++r) {
      TQELTableRow* row = table->GetRows(r);
      for (int32_t c = 0; c < row->Count(); ++c)
        if (TQELTable* hit = FindTableIn(row->GetCells(c)->GetParas(), ACaption)) return hit;
    }
  }
  return nullptr;
}

// A reader of TReader appends AStream to ADoc's body; the reader is freed
// on every path, and a repaint is asked for once it has read.
template <class TReader>
void AppendRead(TQELLogDocEditor* ADoc, TStream& AStream, bool AAppendFlag)
{
  {
    auto reader = std::make_unique<TReader>(ADoc);
    reader->LoadFromStream(AStream, ADoc->GetLogParas(), AAppendFlag);
  }
  ADoc->SetRepaint(true);
}

template <class TStyle>
TStyle* StyleById(TQELStyles* AStyles, std::u16string_view AId)
{
  // Null when there is no style sheet or when the style found is not of the kind asked for.
  return AStyles ? dynamic_cast<TStyle*>(AStyles->Find(AId)) : nullptr;
}

}  // namespace

// ---- Appending at the end of the body -----------------------------------------

TQELLogPara* TQELLogDocEditor::GetOrAddLastPara()
{
  TQELLogPara* last = FLogParas->Count() > 0 ? FLogParas->Last() : nullptr;
  return last ? last : FLogParas->AppendPara();
}

TQELLogPara* TQELLogDocEditor::AppendPara() { return FLogParas->AppendPara(); }

TQELLogPara* TQELLogDocEditor::AppendPara(const std::u16string& AText)
{
  // Starts a new paragraph in every case, whereas AppendPlainText continues the last one and adds
  // a paragraph only when there is none to continue.
  TQELLogPara* para = AppendPara();
  para->AppendPlainText(AText);
  return para;
}

void TQELLogDocEditor::AppendPlainText(const std::u16string& AText) { GetOrAddLastPara()->AppendPlainText(AText); }

void TQELLogDocEditor::AppendFormattedText(const std::u16string& AText)
{
  ::AppendFormattedText(GetOrAddLastPara(), AText);
}

void TQELLogDocEditor::CaretToEndOfDoc()
{
  // An unplaced caret (a body filled directly) cannot move by itself: it is
  // put at the end of the body's last paragraph.
  if (!FCaretPos->FPara) {
    // With no last paragraph to go to, the caret stays unplaced; the callers that need a paragraph
    // test for that.
    if (TQELLogPara* last = FLogParas->Count() > 0 ? FLogParas->Last() : nullptr) FCaretPos->AssignEnd(last);
    return;
  }
  FCaretPos->MoveEndOfDoc();
}

TQELLogPara* TQELLogDocEditor::CaretParaForAppend()
{
  // Common start of the appending UI commands. BeforeAppend runs before the caret is read, and the
  // result is null when the body offers no paragraph for the caret; the commands then add nothing.
  BeforeAppend();
  if (!FCaretPos->FPara) CaretToEndOfDoc();
  return FCaretPos->FPara;
}

void TQELLogDocEditor::AppendTextUI(const std::u16string& AText)
{
  TQELLogPara* para = CaretParaForAppend();
  if (!para) return;
  // Collects the characters between tabs so that they go in as one stretch. "a\tb\n" appends "a",
  // a tab and "b": the line feed lies below 0x20 and is dropped, so it starts no new paragraph.
  std::u16string piece;
  for (char16_t c : AText) {
    if (c == u'\t') {
      if (!piece.empty()) para->AppendPlainText(nullptr, piece);
      piece.clear();
      para->AppendTab(1);
    } else if (c >= 0x20) {
      piece += c;
    }
  }
  if (!piece.empty()) para->AppendPlainText(nullptr, piece);
  CaretToEndOfDoc();
}

void TQELLogDocEditor::AppendTabUI()
{
  TQELLogPara* para = CaretParaForAppend();
  if (!para) return;
  para->AppendTab(1);
  CaretToEndOfDoc();
}

TQELGraphicObj* TQELLogDocEditor::AppendGraphicUI(std::unique_ptr<TQELGraphicObj> AGraphic)
{
  TQELLogPara* para = CaretParaForAppend();
  // On this early return the graphic is freed with the parameter that owns it.
  if (!para || !AGraphic) return nullptr;
  TQELGraphicObj* result = ::AppendGraphic(para, std::move(AGraphic));
  CaretToEndOfDoc();
  return result;
}

TQELGraphicPicture* TQELLogDocEditor::AppendPictureUI(const std::u16string& AFilename)
{
  TQELLogPara* para = CaretParaForAppend();
  if (!para) return nullptr;
  // A picture already listed under this name is shared, so appending the same file again adds no
  // second entry.
  TQELPicture* picture = FPictures->FindByIdName(AFilename);
  if (!picture) picture = FPictures->AddPicture(AFilename);
  TQELGraphicPicture* result = ::AppendPicture(para, picture);
  CaretToEndOfDoc();
  return result;
}

void TQELLogDocEditor::AppendParaUI()
{
  TQELLogPara* p = FCaretPos->FPara;
  // The caret is left alone only when it already stands at the end of the body's last item,
  // outside any table cell. From anywhere else it moves to the end of the document before the
  // paragraph is added.
  if (p && !(FCaretPos->AtEnd() && !p->Cell() && p->GetIndex() == p->GetParas()->Count() - 1))
    FCaretPos->MoveEndOfDoc();
  FLogParas->AppendPara()->SetPlainText(u"");
  CaretToEndOfDoc();
}

TQELTable* TQELLogDocEditor::AppendTableUI(int32_t ACols, int32_t ARows)
{
  TQELTable* table = FLogParas->AddTable();
  table->SetDimension(ACols, ARows);
  table->GetTAPX()->SetStyle(StyleById<TQELTableStyle>(FStyles, u"TableGrid"));
  // MoveCell should not start from a caret without a paragraph, so an unplaced one is first put at
  // the new table. Unlike the other UI commands, this one leaves the caret in the first cell,
  // ready for typing there.
  if (!FCaretPos->FPara) FCaretPos->Assign(table, 1);
  FCaretPos->MoveCell(table, 0, 0);
  return table;
}

TQELBookmark* TQELLogDocEditor::AppendBookmark(const std::u16string& AName)
{
  return ::AppendBookmark(GetOrAddLastPara(), AName);
}

TQELBookmark* TQELLogDocEditor::AppendBookmark(const std::u16string& AName, const std::u16string& AText)
{
  return ::AppendBookmark(GetOrAddLastPara(), AName, AText);
}

TQELLogPara* TQELLogDocEditor::AppendFootnote()
{
  TQELLogPara* last = GetOrAddLastPara();
  // The position is a local that serves only as the insertion point for this call; the paragraph
  // returned is that of the note, not the one holding the reference.
  TQELLogPos pos(last, last->EndOfParaPos());
  return DoInsertFootnoteEndnote(&pos, false);
}

TQELLogPara* TQELLogDocEditor::AppendEndnote()
{
  TQELLogPara* last = GetOrAddLastPara();
  TQELLogPos pos(last, last->EndOfParaPos());
  return DoInsertFootnoteEndnote(&pos, true);
}

void TQELLogDocEditor::AppendRichText(TStream& AStream) { AppendRead<TQELReadRTF>(this, AStream, false); }
void TQELLogDocEditor::AppendHTMLText(TStream& AStream) { AppendRead<TQELReadHTML>(this, AStream, true); }

void TQELLogDocEditor::AppendRichText(const std::u16string& AFilename)
{
  // Opened for reading without locking others out, so a file in use elsewhere can still be read.
  // The stream closes when the method ends, also after an exception.
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  AppendRichText(stream);
}

void TQELLogDocEditor::AppendHTMLText(const std::u16string& AFilename)
{
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  AppendHTMLText(stream);
}

// These four only set state on the body; existing paragraphs are not touched here. The mode stays
// until another call replaces it, and ending it leaves the numbering level as last set.
void TQELLogDocEditor::BeginBullet() { FLogParas->FAutoNumbering = anstBullet; }
void TQELLogDocEditor::BeginNumbering() { FLogParas->FAutoNumbering = anstDecimal; }
void TQELLogDocEditor::EndBulletNumbering() { FLogParas->FAutoNumbering = anstNone; }
void TQELLogDocEditor::ChangeNumberingLevel(int32_t ALevel) { FLogParas->FNumberingLevel = ALevel; }

// ---- Bookmarks at positions -------------------------------------------------------

TQELBookmark* TQELLogDocEditor::InsertBookmark(const TQELLogPos* ALogPos, const std::u16string& AName)
{
  if (!ALogPos || !ALogPos->FPara) return nullptr;
  return ::InsertBookmark(ALogPos->FPara, ALogPos->FCharPos, AName);
}

TQELBookmark* TQELLogDocEditor::InsertBookmark(const TQELLogPos* ALogPos, const std::u16string& AName,
                                               const std::u16string& AText)
{
  if (!ALogPos || !ALogPos->FPara) return nullptr;
  return ::InsertBookmark(ALogPos->FPara, ALogPos->FCharPos, AName, AText);
}

TQELBookmark* TQELLogDocEditor::InsertBookmark(const TQELLogSelection* ASelection, const std::u16string& AName)
{
  if (!ASelection || !ASelection->GetFirst()->FPara) return nullptr;
  return ::InsertBookmark(ASelection->GetFirst()->FPara, ASelection->GetFirst()->FCharPos,
                          ASelection->GetLast()->FCharPos, AName);
}

// ---- Copying documents ----------------------------------------------------------------

void TQELLogDocEditor::AssignProps(const TQELLogDocEditor* ADoc)
{
  if (!ADoc || ADoc == this) return;
  // Only a document without a parent takes over styles. The comparison keeps two editors that
  // share one sheet from assigning it to itself; the section properties below are guarded in the
  // same way.
  if (!FParentDoc && FStyles != ADoc->GetStyles()) {
    FStyles->Assign(ADoc->GetStyles());
    // Assigning the style sheet renews the master records with their events.
    AttachMasterEvents();
  }
  if (FSEP != ADoc->GetSEP()) FSEP->Assign(ADoc->GetSEP());
}

void TQELLogDocEditor::AppendProps(const TQELLogDocEditor* ADoc)
{
  if (!ADoc || ADoc == this) return;
  // Appending adds to the style sheet rather than replacing it, and leaves this document's section
  // properties as they are.
  if (!FParentDoc && FStyles != ADoc->GetStyles()) FStyles->Append(ADoc->GetStyles());
}

void TQELLogDocEditor::Assign(const TQELLogDocEditor* ADoc, bool AAssignText)
{
  if (!ADoc || ADoc == this) return;
  // Styles and section properties come first, so they are in place when the paragraphs are copied.
  AssignProps(ADoc);
  // Whatever points into the body lets go before the paragraphs go.
  BodyReplaced();
  FLogParas->Assign(ADoc->GetLogParas(), AAssignText);
  // Has to follow the copying of the body, because the bookmarks are attached to the copied
  // paragraphs.
  AssignBookmarks(ADoc, 0);
}

void TQELLogDocEditor::Append(const TQELLogDocEditor* ADoc)
{
  if (!ADoc || ADoc == this) return;
  AppendProps(ADoc);
  // Must be read before the append: it is the shift between the two bodies. With 5 items here,
  // item 2 of ADoc ends up as item 7.
  const int32_t n = FLogParas->Count();
  FLogParas->Append(ADoc->GetLogParas());
  AssignBookmarks(ADoc, n);
}

void TQELLogDocEditor::AssignBookmarks(const TQELLogDocEditor* ADoc, int32_t AIndex)
{
  // Expects the paragraphs of ADoc to be in this body already, starting at item AIndex. Each end
  // of a bookmark is turned into a path in the source and looked up again in the copy; a bookmark
  // whose ends cannot both be found is left out.
  if (!ADoc || ADoc == this) return;
  TQELBookmarks* source = ADoc->GetBookmarks();
  // Bookmarks added below may land in the same list (two editors of one
  // document): only those there now are copied.
  const int32_t count = source->Count();
  std::vector<TQELBookmark*> bookmarks;
  for (int32_t i = 0; i < count; ++i) bookmarks.push_back(source->GetItems(i));
  TParaPath path1, path2;
  for (TQELBookmark* bm : bookmarks) {
    auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection());
    if (!sel || !sel->FFirstPara) continue;
    // A selection without a last paragraph ends in its first one. That paragraph stands in for the
    // lookup only; the copy gets null again below.
    TQELLogPara* lastSrc = sel->FLastPara ? sel->FLastPara : sel->FFirstPara;
    if (!PathOf(sel->FFirstPara, ADoc->GetLogParas(), path1) || !PathOf(lastSrc, ADoc->GetLogParas(), path2))
      continue;
    TQELLogPara* first = ParaAt(FLogParas.get(), path1, AIndex);
    TQELLogPara* last = ParaAt(FLogParas.get(), path2, AIndex);
    if (!first || !last) continue;
    auto* newSel = new TQELFieldSelectionImpl;
    newSel->FFirstPara = first;
    newSel->FLastPara = sel->FLastPara ? last : nullptr;
    // Run indexes need no shift, as they count within the paragraph. If no free mark stands at
    // that index in the copy, the bookmark is still made, but without this mark.
    if (sel->FFirstRun) newSel->FFirstRun = FreeMarkAt(first, sel->FFirstRun->GetIndex());
    // When one run marks both ends, FLastRun stays null, which Attach takes as a bookmark with a
    // single mark.
    if (sel->FLastRun && sel->FLastRun != sel->FFirstRun)
      newSel->FLastRun = FreeMarkAt(last, sel->FLastRun->GetIndex());
    if (newSel->FLastRun == newSel->FFirstRun) newSel->FLastRun = nullptr;
    TQELBookmark* copy = FBookmarks->Add(bm->GetName(), newSel);
    copy->FFirstCol = bm->FFirstCol;
    copy->FLastCol = bm->FLastCol;
    // Done within the loop, so that a mark is taken before the next bookmark looks for a free one.
    if (newSel->FFirstRun) TLinkAccess::Attach(newSel->FFirstRun, newSel->FLastRun, copy);
  }
}

// ---- Lookups and watermark --------------------------------------------------------------

TQELTable* TQELLogDocEditor::FindTable(const std::u16string& ACaption) const
{
  return FindTableIn(FLogParas.get(), ACaption);
}

std::u16string TQELLogDocEditor::GetWatermark() const
{
  TQELGraphicShape* shape = FLogParas->FindWatermark();
  // An empty result can mean either no watermark or one with empty text.
  return shape ? shape->FTextPath : std::u16string();
}

void TQELLogDocEditor::SetWatermark(const std::u16string& AText)
{
  // An existing watermark only gets the new text, so repeated calls do not pile up shapes. Empty
  // text does not remove the shape.
  if (TQELGraphicShape* shape = FLogParas->FindWatermark()) {
    shape->FTextPath = AText;
    return;
  }
  if (FLogParas->Count() == 0) FLogParas->AppendPara();
  auto* para = dynamic_cast<TQELLogPara*>(FLogParas->GetItems(0));
  // The shape is anchored in the first item of the body, which therefore has to be a paragraph; a
  // document that starts with a table is refused before anything has changed.
  if (!para) throw QELException(u"Para item is not para");
  auto shape = std::make_unique<TQELGraphicShape>(static_cast<TQELShapeType*>(nullptr));
  shape->FIsWatermark = true;
  shape->FTextPath = AText;
  para->AddGraphic(std::move(shape));
}

// ---- Notes ----------------------------------------------------------------------------------

TQELLogPara* TQELLogDocEditor::DoInsertFootnoteEndnote(const TQELLogPos* APos, bool AEndnote)
{
  // The footnote list stands for both kinds of notes here: a document without it cannot take
  // endnotes either.
  if (!FFootnotesList) throw QELException(u"Document can not have sub docs");
  if (!APos || !APos->Valid()) return nullptr;
  TQELFootnotesList* list = AEndnote ? FEndnotesList.get() : FFootnotesList.get();
  TQELLogDocEditor* notes = AEndnote ? FEndnotes.get() : FFootnotes.get();

  // The new note goes before the first note referenced after APos.
  TQELFootnoteItem* item = nullptr;
  TQELFootnoteItem* following = nullptr;
  TQELCharRunFootnote* next = ::FindNextFootnoteRef(APos->FPara, APos->FCharPos, AEndnote);
  // -1 covers both no later reference and one whose item is not in the list; the new item then
  // goes to the end.
  const int32_t at = next ? list->IndexOf(dynamic_cast<TQELFootnoteItem*>(next->FFootnote)) : -1;
  if (at >= 0) {
    // With notes A, B, C and a reference placed just before that of B, at is 1: the new item takes
    // index 1 and B, now at index 2, becomes the following one.
    item = list->Insert(at);
    following = at + 1 < list->Count() ? list->GetItems(at + 1) : nullptr;
  } else {
    item = list->Add();
  }

  TQELCharStyle* refStyle = StyleById<TQELCharStyle>(FStyles, u"FootnoteReference");
  TQELCharRunFootnote* ref = ::InsertFootnoteRef(APos->FPara, APos->FCharPos);
  ref->AddCHPX()->SetStyle(refStyle);
  ref->FFootnote = item;
  ref->MakeEndnote(AEndnote);
  // An insertion moves the later items up by one, so the list is indexed again.
  list->Reindex();

  TQELLogParas* body = notes->GetLogParas();
  // Keeps the note texts in the order of the list by putting the new one before that of the
  // following note. This works only if that paragraph lies directly in the notes body, since its
  // index is used there; otherwise the text goes to the end.
  TQELLogPara* para = following && following->FFNotePara && following->FFNotePara->GetParas() == body
                          ? body->Insert(following->FFNotePara->GetIndex())
                          : body->AppendPara();
  item->SetFNotePara(para);
  // The note text opens with a mark of its own, tied to the same item as the reference in the
  // body, so the item connects the two places. Both must be given the same kind through
  // MakeEndnote.
  TQELCharRunFootnote* mark = para->GetCharRuns()->InsertFootnote(0);
  mark->AddCHPX()->SetStyle(refStyle);
  mark->FFootnote = item;
  mark->MakeEndnote(AEndnote);
  para->AddPAPX()->SetStyle(StyleById<TQELParaStyle>(FStyles, u"FootnoteText"));
  // Returned so that the caller can fill in the note's text, which so far holds just the mark.
  return para;
}
