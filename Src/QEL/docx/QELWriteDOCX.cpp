// The DOCX writer's frame and property sets: entry points, order of the
// parts, sections, headers and footers, notes, comments, styles, numbering
// and the character, paragraph, table and cell property groups.
#include "QEL/docx/QELWriteDOCX.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "Platform/Crypto.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/layout/QELBarcodePicture.h"
#include "QEL/xml/xpgQELCommon.h"

namespace W = xpgQELDOCX;
using xpgQELCommon::TXPGArenaScope;

namespace {

// The outermost content control AItem stands in; nil when none.
const TQELContentControl* OutermostControl(const TQELLogParaItem* AItem)
{
  const TQELContentControl* c = AItem->GetContentControl();
  for (int32_t n = 0; c && c->FParent && n < 256; ++n) c = c->FParent;
  return c;
}

// A numbering of notes as a section's w:footnotePr or w:endnotePr AProps
// says it: what differs from ADefault.
template <class TNoteProps>
void WriteSectionNoteNumbering(const TQELNoteNumbering& ANumbering, const TQELNoteNumbering& ADefault, TNoteProps* AProps)
{
  if (ANumbering.FFormat != ADefault.FFormat) AProps->Create_NumFmt()->FVal = W::TST_NumberFormat(ANumbering.FFormat);
  if (ANumbering.FStart != ADefault.FStart) AProps->FEG_FtnEdnNumProps->Create_NumStart()->FVal = ANumbering.FStart;
  if (ANumbering.FRestart != ADefault.FRestart)
    AProps->FEG_FtnEdnNumProps->Create_NumRestart()->FVal = W::TST_RestartNumber(ANumbering.FRestart);
}

// Round(AValue × AFactor) with ties to even, kept inside the 32-bit range
// (a NaN writes 0): what the file gets never wraps.
int32_t WRound(double AValue, double AFactor)
{
  const double r = std::nearbyint(AValue * AFactor);
  if (!std::isfinite(r)) return 0;
  if (r >= 2.0e9) return 2000000000;
  if (r <= -2.0e9) return -2000000000;
  return int32_t(r);
}

W::TST_OnOff WOnOff(bool AOn)
{
  return AOn ? W::stooTrue : W::stoo0;
}

W::TST_Jc WJc(TQELPapTextAlign AAlign)
{
  switch (AAlign) {
    case zoptaCenter: return W::stjCenter;
    case zoptaRight: return W::stjRight;
    case zoptaJustify: return W::stjBoth;
    default: return W::stjLeft;
  }
}

void WHdrFtrRef(W::TCT_HdrFtrRefXpgList* AList, W::TST_HdrFtr AType, const std::u16string& ARId)
{
  W::TCT_HdrFtrRef* r = AList->Add();
  r->FType = AType;
  r->FR_Id = ARId;
}

// The namespaces of the numbering part's root (those of document parts).
void WNumberingNamespaces(W::TXPGRootAttributes& AAttrs)
{
  AAttrs.clear();
  AAttrs.emplace_back(u"xmlns:ve", u"http://schemas.openxmlformats.org/markup-compatibility/2006");
  AAttrs.emplace_back(u"xmlns:o", u"urn:schemas-microsoft-com:office:office");
  AAttrs.emplace_back(u"xmlns:r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  AAttrs.emplace_back(u"xmlns:m", u"http://schemas.openxmlformats.org/officeDocument/2006/math");
  AAttrs.emplace_back(u"xmlns:v", u"urn:schemas-microsoft-com:vml");
  AAttrs.emplace_back(u"xmlns:wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
  AAttrs.emplace_back(u"xmlns:w10", u"urn:schemas-microsoft-com:office:word");
  AAttrs.emplace_back(u"xmlns:w", u"http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  AAttrs.emplace_back(u"xmlns:wne", u"http://schemas.microsoft.com/office/word/2006/wordml");
}

// Whether writing AParas may meet a comment mark: one in its paragraphs,
// in its tables' cells or in the text boxes of its graphics. May say yes
// where the writing finds none, never no where it finds one.
bool StoryMayHaveComments(const TQELLogParas* AParas);

bool GraphicMayHaveComments(const TQELGraphicObj* AGraphic)
{
  const auto* rotate = dynamic_cast<const TQELGraphicRotate*>(AGraphic);
  const TQELGrTextBox* box = rotate ? rotate->GetTextBox() : nullptr;
  const auto* doc = box ? dynamic_cast<const TQELLogDocEditor*>(box->FOwner) : nullptr;
  return doc && StoryMayHaveComments(doc->GetLogParas());
}

bool StoryMayHaveComments(const TQELLogParas* AParas)
{
  if (!AParas) return false;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      const auto* table = static_cast<const TQELTable*>(item);
      for (int32_t r = 0; r < table->Count(); ++r) {
        const TQELTableRow* row = table->GetRows(r);
        for (int32_t c = 0; c < row->Count(); ++c)
          if (StoryMayHaveComments(row->GetCells(c)->GetParas())) return true;
      }
      continue;
    }
    const auto* para = static_cast<const TQELLogPara*>(item);
    if (const TQELGraphicObjList* graphics = para->GetGraphics())
      for (int32_t g = 0; g < graphics->Count(); ++g)
        if (GraphicMayHaveComments(graphics->GetItems(g))) return true;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      if (run->Type_() == acrtLinked &&
          static_cast<const TQELCharRunLinked*>(run)->GetLinkedType() == acrltComment)
        return true;
      if (run->Type_() == acrtGraphic &&
          GraphicMayHaveComments(static_cast<const TQELCharRunGraphic*>(run)->GetGraphic()))
        return true;
    }
  }
  return false;
}

}  // namespace

TQELWriteDOCX::TQELWriteDOCX(TQELLogDocEditor* ADoc)
    : FManager(std::make_unique<TDocxManager>(ADoc->GetDOP(), ADoc->GetNumberings(), ADoc->GetHyperlinks(),
                                              ADoc->GetPictures())),
      FDoc(ADoc),
      FBarcodePictures(std::make_unique<TQELBarcodePictures>())
{
  FManager->FDocProps = ADoc->GetDocumentProps();
}

TQELWriteDOCX::~TQELWriteDOCX()
{
  CryptoWipe(FPassword);
}

void TQELWriteDOCX::SaveToFile(const std::u16string& AFilename)
{
  // Made whole in memory, then put in the file's place: a failure leaves
  // the old file untouched.
  WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream); });
}

void TQELWriteDOCX::SaveToStream(TStream& AStream)
{
  if (FPassword.empty()) {
    SavePackage(AStream);
    return;
  }
  TMemoryStream plain;
  try {
    SavePackage(plain);
    plain.SetPosition(0);
    TXLSEncryption encryption;
    encryption.SetInStream(&plain);
    encryption.SetPassword(FPassword);
    encryption.SaveToStream(AStream);
  } catch (...) {
    CryptoWipe(plain.Memory(), size_t(plain.GetSize()));
    throw;
  }
  CryptoWipe(plain.Memory(), size_t(plain.GetSize()));
}

void TQELWriteDOCX::SavePackage(TStream& AStream)
{
  // Even pages have their own header and footer when either set has one.
  FManager->FEvenHeaders = (FDoc->GetHeaders() && FDoc->GetHeaders()->GetEven()) ||
                           (FDoc->GetFooters() && FDoc->GetFooters()->GetEven());
  FManager->FTrackRevisions = FDoc->GetRevision() && FDoc->GetRevision()->GetTrackChanges();
  // The theme's faces are the style sheet's: what runs and styles naming a
  // theme font are read with (the written defaults name the minor one).
  if (const TQELStyles* sheet = FDoc->GetStyles()) {
    FManager->FThemeMajorFont = sheet->FMajorFont;
    FManager->FThemeMinorFont = sheet->FMinorFont;
  }
  // The barcode images are referred to until the package is closed, and
  // go with the save, whichever way it ends.
  struct TBarcodePicturesOfSave {
    TQELBarcodePictures* FPictures;
    ~TBarcodePicturesOfSave() { FPictures->Clear(); }
  } barcodePictures{FBarcodePictures.get()};
  FLinkTargets = std::make_unique<TQELLinkTargets>(FDoc->GetBookmarks(), FDoc->GetErrors());
  FManager->BeginSaveToStream(AStream);
  try {
    DoStyles();
    DoMainDocument();
    DoNumbering();
  } catch (...) {
    try {
      FManager->CommitSaveToStream();
    } catch (...) {
      // The first failure is the one reported.
    }
    throw;
  }
  FManager->CommitSaveToStream();
}

// ---- Frame -------------------------------------------------------------------------

void TQELWriteDOCX::DoMainDocument()
{
  if (TQELBookmarks* b = FDoc->GetBookmarks()) b->Reindex();
  DoHeadersFooters();
  if (FDoc->GetFootnotes() && FDoc->GetFootnotes()->GetLogParas()->Count() > 0 && FDoc->GetFootnotesList() &&
      FDoc->GetFootnotesList()->Count() > 0)
    DoFootnotes();
  if (FDoc->GetEndnotes() && FDoc->GetEndnotes()->GetLogParas()->Count() > 0 && FDoc->GetEndnotesList() &&
      FDoc->GetEndnotesList()->Count() > 0)
    DoEndnotes();
  W::TCT_Document* document = FManager->FDocument;
  const TQELLogParas* paras = FDoc->GetLogParas();
  if (FBodyPieceBlocks > 0 && paras && paras->Count() > FBodyPieceBlocks && FComments.empty() &&
      !StoryMayHaveComments(paras)) {
    W::TCT_Body* body = document->Create_Body();
    DoSEP(FDoc->GetSEP(), body->Create_SectPr());
    DoBodyInPieces(body);
    // Never met, as the body holds no comment mark; should one be found
    // all the same, its part is still written (after the body).
    if (!FComments.empty()) DoComments();
    return;
  }
  FBodyPieces = 1;
  // The body's tree (and the comments part made while it stands) shares
  // blocks that go back when the written tree is cleared.
  TXPGArenaScope arena;
  // Only the body of a right-to-left document holds its runs in visual
  // order (as the reader takes them); every other story is in file order.
  FVisualOrder = FDoc->GetSEP() && FDoc->GetSEP()->FBiDi;
  try {
    DoDocument(FDoc, document);
  } catch (...) {
    FVisualOrder = false;
    throw;
  }
  FVisualOrder = false;
  DoSEP(FDoc->GetSEP(), document->Create_Body()->Create_SectPr());
  if (!FComments.empty()) DoComments();
  FManager->WriteMainDocument();
}

void TQELWriteDOCX::DoBodyInPieces(W::TCT_Body* ABody)
{
  TQELLogParas* paras = FDoc->GetLogParas();
  const int32_t count = paras->Count();
  const int32_t size = FBodyPieceBlocks;
  FBodyPieces = 0;
  FShapeTypeWritten = false;
  FVisualOrder = FDoc->GetSEP() && FDoc->GetSEP()->FBiDi;
  ABody->FWriteBlocks = [this, ABody, paras, count, size](TXpgWriteXML& AWriter) {
    W::TCT_BlockContents* blocks = ABody->FBlockContents.get();
    TStoryFields outer = BeginStory();
    for (int32_t first = 0, last = 0; first < count; first = last + 1) {
      // A piece's objects share blocks of their own, back to the heap as
      // soon as the piece is written and cleared.
      TXPGArenaScope arena;
      last = std::min(count - 1, first + (size - 1));
      // A content control is written whole in one piece.
      while (last + 1 < count && OutermostControl(paras->GetItems(last)) &&
             OutermostControl(paras->GetItems(last)) == OutermostControl(paras->GetItems(last + 1)))
        ++last;
      DoParas(paras, blocks, last, first);
      if (last == count - 1) EndStory(blocks, outer);
      blocks->CheckAssigned();
      blocks->Write(AWriter);
      blocks->Clear();
      ++FBodyPieces;
    }
  };
  try {
    FManager->WriteMainDocument();
  } catch (...) {
    ABody->FWriteBlocks = nullptr;
    FVisualOrder = false;
    throw;
  }
  FVisualOrder = false;
}

void TQELWriteDOCX::DoDocument(TQELLogDocEditor* ADoc, W::TCT_Document* ADocument)
{
  W::TCT_Body* body = ADocument->Create_Body();
  TQELLogParas* paras = ADoc->GetLogParas();
  // Shape types are declared once in each part that uses them.
  FShapeTypeWritten = false;
  DoStory(paras, body->FBlockContents.get(), paras->Count() - 1, 0);
}

void TQELWriteDOCX::DoStory(TQELLogParas* AParas, W::TCT_BlockContents* AContents, int32_t ALast, int32_t AFirst)
{
  if (!AContents) return;
  TStoryFields outer = BeginStory();
  DoParas(AParas, AContents, ALast, AFirst);
  EndStory(AContents, outer);
}

TQELWriteDOCX::TStoryFields TQELWriteDOCX::BeginStory()
{
  TStoryFields outer;
  outer.FOpenFields.swap(FOpenFields);
  outer.FOpenRawFields = FOpenRawFields;
  FOpenRawFields = 0;
  return outer;
}

void TQELWriteDOCX::EndStory(W::TCT_BlockContents* AContents, TStoryFields& AOuter)
{
  const size_t open = FOpenFields.size() + size_t(std::max(FOpenRawFields, 0));
  if (open > 0) {
    W::TEG_PContentList* list = AContents->Add()->Create_P()->FEG_PContents.get();
    for (size_t i = 0; i < open; ++i)
      list->Add()->FEG_ContentRunContent->AddRun()->FEG_RunInnerContent->Create_FldChar()->FFldCharType =
          W::stfctEnd;
  }
  FOpenFields.swap(AOuter.FOpenFields);
  FOpenRawFields = AOuter.FOpenRawFields;
}

void TQELWriteDOCX::DoParas(TQELLogParas* AParas, W::TCT_BlockContents* AContents, int32_t ALast, int32_t AFirst)
{
  if (!AParas || !AContents) return;
  const int32_t last = std::min(ALast, AParas->Count() - 1);
  TOpenControls open;
  for (int32_t i = std::max(AFirst, 0); i <= last; ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    W::TCT_BlockContents* contents = ContentControlBlocks(item->GetContentControl(), AContents, open);
    if (item->Type_() != alptTable) {
      DoPara(static_cast<TQELLogPara*>(item), contents->Add()->Create_P());
    } else if (FTableDepth < QELLimit(TQELLimit::DocxTableDepth)) {
      DoTable(static_cast<TQELTable*>(item), contents->Add()->Create_Tbl());
    } else {
      // Nested deeper than the reader keeps: the table's paragraphs stand
      // in the cell around it.
      for (TQELLogPara* para : QELTableParasFlat(static_cast<TQELTable*>(item)))
        DoPara(para, contents->Add()->Create_P());
    }
  }
}

W::TCT_BlockContents* TQELWriteDOCX::ContentControlBlocks(const TQELContentControl* AControl,
                                                          W::TCT_BlockContents* AContents, TOpenControls& AOpen)
{
  std::vector<const TQELContentControl*> path;  // outermost first
  for (const TQELContentControl* c = AControl; c && path.size() < 256; c = c->FParent) path.push_back(c);
  std::reverse(path.begin(), path.end());
  size_t same = 0;
  while (same < path.size() && same < AOpen.size() && AOpen[same].first == path[same]) ++same;
  AOpen.resize(same);
  for (size_t k = same; k < path.size(); ++k) {
    W::TCT_BlockContents* outer = AOpen.empty() ? AContents : AOpen.back().second;
    W::TCT_SdtBlock* sdt = outer->Add()->Create_Sdt();
    DoContentControl(path[k], sdt->Create_SdtPr());
    AOpen.emplace_back(path[k], sdt->Create_SdtContent()->FBlockContents.get());
  }
  return AOpen.empty() ? AContents : AOpen.back().second;
}

void TQELWriteDOCX::DoContentControl(const TQELContentControl* AControl, W::TCT_SdtPr* APr)
{
  const TQELContentControl& c = *AControl;
  if (!c.FAlias.empty()) APr->Create_AliasXpgList()->Add()->FVal = c.FAlias;
  if (!c.FTag.empty()) APr->Create_TagXpgList()->Add()->FVal = c.FTag;
  if (c.FHasId) APr->Create_IdXpgList()->Add()->FVal = c.FId;
  W::TST_Lock lock;
  if (!c.FLock.empty() && W::TryStrToLock(c.FLock, lock)) APr->Create_LockXpgList()->Add()->FVal = lock;
  if (!c.FPlaceholder.empty()) APr->Create_PlaceholderXpgList()->Add()->Create_DocPart()->FVal = c.FPlaceholder;
  if (c.FShowingPlaceholder) APr->Create_ShowingPlcHdrXpgList()->Add()->FVal = W::stooTrue;
  if (c.FTemporary) APr->Create_TemporaryXpgList()->Add()->FVal = W::stooTrue;
  W::TCT_SdtDocPart* part = nullptr;
  switch (c.FKind) {
    case acckDocPartObj: part = APr->Create_DocPartObjXpgList()->Add(); break;
    case acckDocPartList: part = APr->Create_DocPartListXpgList()->Add(); break;
    case acckRichText: APr->Create_RichTextXpgList()->Add(); break;
    case acckText: APr->Create_TextXpgList()->Add(); break;
    case acckGroup: APr->Create_GroupXpgList()->Add(); break;
    case acckBibliography: APr->Create_BibliographyXpgList()->Add(); break;
    case acckCitation: APr->Create_CitationXpgList()->Add(); break;
    case acckEquation: APr->Create_EquationXpgList()->Add(); break;
    case acckPicture: APr->Create_PictureXpgList()->Add(); break;
    case acckNone: break;
  }
  if (part) {
    if (!c.FDocPartGallery.empty()) part->Create_DocPartGallery()->FVal = c.FDocPartGallery;
    if (!c.FDocPartCategory.empty()) part->Create_DocPartCategory()->FVal = c.FDocPartCategory;
    if (c.FDocPartUnique) part->Create_DocPartUnique()->FVal = W::stooTrue;
  }
}

void TQELWriteDOCX::DoHeadersFooters()
{
  if (TQELHeadersFooters* h = FDoc->GetHeaders()) {
    if (h->GetEven()) DoHeaderFooter(h->GetEven(), 1, true);
    if (h->GetDefault()) DoHeaderFooter(h->GetDefault(), 2, true);
    if (h->GetFirst()) DoHeaderFooter(h->GetFirst(), 3, true);
  }
  if (TQELHeadersFooters* f = FDoc->GetFooters()) {
    if (f->GetEven()) DoHeaderFooter(f->GetEven(), 1, false);
    if (f->GetDefault()) DoHeaderFooter(f->GetDefault(), 2, false);
    if (f->GetFirst()) DoHeaderFooter(f->GetFirst(), 3, false);
  }
}

void TQELWriteDOCX::DoHeaderFooter(TQELLogDocEditor* ADoc, int32_t AIndex, bool AIsHeader)
{
  TOPCItem* item = nullptr;
  std::unique_ptr<W::TDocxDocument> doc = FManager->CreateHeaderFooter(AIsHeader, AIndex, item);
  TXPGArenaScope arena;
  DoDocument(ADoc, doc->FRoot->Create_Document());
  FManager->WriteHeaderFooter(doc.get(), item, AIsHeader);
  ADoc->FRId = item->GetId();
}

void TQELWriteDOCX::DoFootnotesEndnotesCommon(W::TCT_Footnotes* ANotes)
{
  for (int32_t k = 0; k < 2; ++k) {
    W::TCT_Footnote* note = ANotes->Add();
    note->FId = k - 1;
    note->FType = k == 0 ? W::stftSeparator : W::stftContinuationSeparator;
    W::TCT_P* p = note->Create_Body()->FBlockContents->Add()->Create_P();
    W::TCT_Spacing* sp = p->Create_PPr()->Create_PPrBase()->Create_Spacing();
    sp->FAfter = 0;
    sp->FLine = 240;
    sp->FLineRule = W::stlsrAuto;
    W::TCT_R* r = p->FEG_PContents->Add()->FEG_ContentRunContent->AddRun();
    auto* inner = r->FEG_RunInnerContent.Create();
    if (k == 0)
      inner->Create_Separator();
    else
      inner->Create_ContinuationSeparator();
  }
}

void TQELWriteDOCX::DoNoteItems(W::TCT_Footnotes* ANotes, TQELFootnotesList* AList, TQELLogParas* AParas)
{
  for (int32_t i = 0; i < AList->Count(); ++i) {
    TQELFootnoteItem* item = AList->GetItems(i);
    W::TCT_Footnote* note = ANotes->Add();
    note->FId = i + 1;
    const int32_t first = item->FStartPara ? item->FStartPara->GetIndex() : 0;
    const int32_t last = item->FEndPara ? item->FEndPara->GetIndex() : first;
    DoStory(AParas, note->Create_Body()->FBlockContents.get(), last, first);
  }
}

void TQELWriteDOCX::DoFootnotes()
{
  std::unique_ptr<W::TDocxDocument> doc = FManager->CreateFootnotes();
  TXPGArenaScope arena;
  FShapeTypeWritten = false;
  W::TCT_Footnotes* notes = doc->GetFootnotes();
  DoFootnotesEndnotesCommon(notes);
  DoNoteItems(notes, FDoc->GetFootnotesList(), FDoc->GetFootnotes()->GetLogParas());
  FManager->WriteFootnotes(doc.get());
}

void TQELWriteDOCX::DoEndnotes()
{
  std::unique_ptr<W::TDocxDocument> doc = FManager->CreateEndnotes();
  TXPGArenaScope arena;
  FShapeTypeWritten = false;
  W::TCT_Footnotes* notes = doc->GetEndnotes();
  DoFootnotesEndnotesCommon(notes);
  DoNoteItems(notes, FDoc->GetEndnotesList(), FDoc->GetEndnotes()->GetLogParas());
  FManager->WriteEndnotes(doc.get());
}

void TQELWriteDOCX::DoComments()
{
  std::unique_ptr<W::TDocxDocument> doc = FManager->CreateComments();
  TXPGArenaScope arena;
  W::TCT_Comments* comments = doc->GetComments();
  for (size_t i = 0; i < FComments.size(); ++i) {
    TQELComment* c = FComments[i];
    W::TCT_Comment* wc = comments->Add();
    wc->FId = int32_t(i);
    wc->FAuthor = c->FAuthor.empty() ? FDoc->FAuthor : c->FAuthor;
    wc->FInitials = c->FInitials.empty() ? FDoc->FInitials : c->FInitials;
    // The date the comment carries (the reader takes it back).
    if (c->FDateTime > 0 && std::isfinite(c->FDateTime)) wc->FDate = c->FDateTime;
    W::TCT_Body* body = wc->Create_Body();
    W::TCT_P* first = body->FBlockContents->Add()->Create_P();
    first->FEG_PContents->Add()->FEG_ContentRunContent->AddRun()->FEG_RunInnerContent->Create_AnnotationRef();
    if (c->FText) {
      for (int32_t l = 0; l < c->FText->Count(); ++l) {
        W::TCT_P* p = body->FBlockContents->Add()->Create_P();
        W::TCT_R* r = p->FEG_PContents->Add()->FEG_ContentRunContent->AddRun();
        r->FEG_RPr->FT = c->FText->GetStrings(l);
      }
    }
  }
  FManager->WriteComments(doc.get());
}

void TQELWriteDOCX::DoSEP(TQELSEP* ASEP, W::TCT_SectPr* ASectPr)
{
  if (!ASEP || !ASectPr) return;
  W::TEG_SectPrContents* c = ASectPr->FEG_SectPrContents.get();
  // Every section refers to the document's headers and footers.
  {
    W::TEG_HdrFtrReferences* refs = ASectPr->FEG_HdrFtrReferences.get();
    if (TQELHeadersFooters* h = FDoc->GetHeaders()) {
      W::TCT_HdrFtrRefXpgList* l = refs->Create_HeaderReferenceXpgList();
      if (h->GetEven()) WHdrFtrRef(l, W::sthfEven, h->GetEven()->FRId);
      if (h->GetDefault()) WHdrFtrRef(l, W::sthfDefault, h->GetDefault()->FRId);
      if (h->GetFirst()) {
        WHdrFtrRef(l, W::sthfFirst, h->GetFirst()->FRId);
        c->Create_TitlePg()->FVal = W::stooTrue;
      }
    }
    if (TQELHeadersFooters* f = FDoc->GetFooters()) {
      W::TCT_HdrFtrRefXpgList* l = refs->Create_FooterReferenceXpgList();
      if (f->GetEven()) WHdrFtrRef(l, W::sthfEven, f->GetEven()->FRId);
      if (f->GetDefault()) WHdrFtrRef(l, W::sthfDefault, f->GetDefault()->FRId);
      if (f->GetFirst()) {
        WHdrFtrRef(l, W::sthfFirst, f->GetFirst()->FRId);
        c->Create_TitlePg()->FVal = W::stooTrue;
      }
    }
  }
  // Every section numbers the notes as the document does (said only where
  // that is not the default).
  if (const TQELDOP* dop = FDoc->GetDOP()) {
    const TQELNoteNumbering footnotes = TQELNoteNumbering::Default(false);
    const TQELNoteNumbering endnotes = TQELNoteNumbering::Default(true);
    if (dop->FFootnoteNumbering != footnotes)
      WriteSectionNoteNumbering(dop->FFootnoteNumbering, footnotes, c->Create_FootnotePr());
    if (dop->FEndnoteNumbering != endnotes)
      WriteSectionNoteNumbering(dop->FEndnoteNumbering, endnotes, c->Create_EndnotePr());
  }
  switch (ASEP->FType) {
    case astContinous: c->Create_Type()->FVal = W::stsmContinuous; break;
    case astEvenPage: c->Create_Type()->FVal = W::stsmEvenPage; break;
    case astOddPage: c->Create_Type()->FVal = W::stsmOddPage; break;
    case astNextColumn: c->Create_Type()->FVal = W::stsmNextColumn; break;
    case astNextPage: c->Create_Type()->FVal = W::stsmNextPage; break;
    default: break;
  }
  W::TCT_PageSz* sz = c->Create_PgSz();
  const int32_t code = ASEP->GetPageCode();
  if (code > 0) sz->FCode = code;
  sz->FW = WRound(ASEP->GetPageWidth(), 20);
  sz->FH = WRound(ASEP->GetPageHeight(), 20);
  sz->FOrient = ASEP->GetLandscape() ? W::stpoLandscape : W::stpoPortrait;
  W::TCT_PageMar* m = c->Create_PgMar();
  m->FLeft = WRound(ASEP->GetMargLeft(), 20);
  m->FTop = WRound(ASEP->GetMargTop(), 20);
  m->FRight = WRound(ASEP->GetMargRight(), 20);
  m->FBottom = WRound(ASEP->GetMargBottom(), 20);
  m->FHeader = WRound(ASEP->GetMargHeader(), 20);
  m->FFooter = WRound(ASEP->GetMargFooter(), 20);
  m->FGutter = WRound(ASEP->GetGutter(), 20);
  if (ASEP->FTitlePg) c->Create_TitlePg()->FVal = W::stooTrue;
  if (ASEP->FBiDi) c->Create_Bidi()->FVal = W::stooTrue;
  if (ASEP->FCols && ASEP->FCols->Count() >= 2) {
    W::TCT_Columns* cols = c->Create_Cols();
    cols->FNum = ASEP->FCols->Count();
    cols->FSpace = WRound(ASEP->FCols->GetItems(0)->FSpace, 20);
  }
}

// ---- Colours and borders --------------------------------------------------------------

void TQELWriteDOCX::SetColor(uint32_t AColor, W::TST_HexColor& ADest)
{
  if (AColor == 0xFF000000u) {
    ADest.nVal = 0;
    ADest.Val1 = W::sthcaAuto;
  } else {
    ADest.nVal = 1;
    ADest.Val2 = int32_t(AColor & 0x00FFFFFFu);
  }
}

void TQELWriteDOCX::DoThemeColor(const TQELThemeColor& AColor, W::TCT_Color* ADest)
{
  SetColor(AColor.Color, ADest->FVal);
  if (AColor.ThemeColor != atctNotUsed) ADest->FThemeColor = W::TST_ThemeColor(AColor.ThemeColor);
  if (AColor.Tint != 0x7FFFFFFF) ADest->FThemeTint = AColor.Tint;
  if (AColor.Shade != 0x7FFFFFFF) ADest->FThemeShade = AColor.Shade;
}

void TQELWriteDOCX::DoBorder(const TQELDocPropBorder* ABorder, W::TCT_Border* ADest)
{
  if (!ABorder || !ADest) return;
  ADest->FVal = W::TST_Border(int32_t(ABorder->FStyle));
  ADest->FSz = WRound(ABorder->FWidth, 8);
  SetColor(ABorder->FColor, ADest->FColor);
  ADest->FSpace = WRound(ABorder->_FSpace, 1);
}

void TQELWriteDOCX::DoTblWidth(W::TCT_TblWidth* AWidth, double AValue)
{
  AWidth->FW = WRound(AValue, 20);
  AWidth->FType = W::sttwDxa;
}

// ---- Property sets ----------------------------------------------------------------------

void TQELWriteDOCX::DoCHPX(const TQELCHPX* ACHPX, W::TEG_RPrBase* ARPr)
{
  if (!ACHPX || !ARPr) return;
  for (int32_t i = 0; i < ACHPX->Count(); ++i) {
    const TQELPropItem* item = ACHPX->GetItems(i);
    switch (item->Id) {
      case zociBold: ARPr->Create_B()->FVal = WOnOff(ACHPX->GetBold()); break;
      // An explicit off is written too: it may undo a style's on.
      case zociItalic: ARPr->Create_I()->FVal = WOnOff(ACHPX->GetItalic()); break;
      case zociStrikeThrough: ARPr->Create_Strike()->FVal = WOnOff(ACHPX->GetStrikeThrough()); break;
      case zociHidden: ARPr->Create_Vanish()->FVal = WOnOff(ACHPX->GetHidden()); break;
      case zociShadow: ARPr->Create_Shadow()->FVal = WOnOff(ACHPX->GetShadow()); break;
      case zociOutline: ARPr->Create_Outline()->FVal = WOnOff(ACHPX->GetOutline()); break;
      case zociEmboss: ARPr->Create_Emboss()->FVal = WOnOff(ACHPX->GetEmboss()); break;
      case zociEngrave: ARPr->Create_Imprint()->FVal = WOnOff(ACHPX->GetEngrave()); break;
      case zociSmallCaps: ARPr->Create_SmallCaps()->FVal = WOnOff(ACHPX->GetSmallCaps()); break;
      case zociAllCaps: ARPr->Create_Caps()->FVal = WOnOff(ACHPX->GetAllCaps()); break;
      case zociColor: SetColor(ACHPX->GetColor(), ARPr->Create_Color()->FVal); break;
      case zociFillColor: {
        W::TCT_Shd* shd = ARPr->Create_Shd();
        shd->FVal = W::stsClear;
        SetColor(0xFF000000u, shd->FColor->FVal);
        SetColor(ACHPX->GetFillColor(), shd->FFill->FVal);
        break;
      }
      case zociHighlightColor:
        if (ACHPX->GetHighlightColor() != ahcNone)
          ARPr->Create_Highlight()->FVal = W::TST_HighlightColor(ACHPX->GetHighlightColor());
        break;
      case zociUnderline: ARPr->Create_U()->FVal = W::TST_Underline(ACHPX->GetUnderline()); break;
      case zociUnderlineColor: {
        W::TCT_Underline* u = ARPr->Create_U();
        SetColor(ACHPX->GetUnderlineColor(), u->FColor);
        // A colour alone underlines nothing: the value is the line the
        // run shows (none where it has none of its own).
        if (int32_t(u->FVal) < 0) u->FVal = W::TST_Underline(ACHPX->GetUnderline());
        break;
      }
      case zociSubSuperscript:
        if (ACHPX->GetSubSuperscript() == zocssSubscript)
          ARPr->Create_VertAlign()->FVal = W::stvarSubscript;
        else if (ACHPX->GetSubSuperscript() == zocssSuperscript)
          ARPr->Create_VertAlign()->FVal = W::stvarSuperscript;
        break;
      case zociSize: ARPr->Create_Sz()->FVal = WRound(ACHPX->GetSize(), 2); break;
      case zociStyle:
        if (const TQELCharStyle* s = ACHPX->GetStyle()) ARPr->Create_RStyle()->FVal = s->FId;
        break;
      case zociBorder: DoBorder(ACHPX->GetBorder(), ARPr->Create_Bdr()); break;
      case zociFontName: {
        // The run's font is the one readers use for Latin text. The
        // per-script names the set holds from a file stay while the font
        // name is still the one reading took from them (hAnsi, else ascii);
        // a name chosen since (the font dialog sets the font name alone)
        // goes to every script, so that it is the name read back. Names the
        // set does not hold itself are inherited from the styles and not
        // repeated.
        const std::u16string name = ACHPX->GetFontName();
        std::u16string ascii = ACHPX->Assigned(zociAscii) ? ACHPX->GetAscii() : std::u16string();
        std::u16string hAnsi = ACHPX->Assigned(zocihAnsi) ? ACHPX->GethAnsi() : std::u16string();
        std::u16string eastAsia = ACHPX->Assigned(zociEastAsia) ? ACHPX->GetEastAsia() : std::u16string();
        const std::u16string read = !hAnsi.empty() ? hAnsi : ascii;
        if (name != read) {
          ascii = hAnsi = name;
          if (!eastAsia.empty()) eastAsia = name;
        }
        // An empty name names no font: no w:rFonts without a name in it.
        if (ascii.empty() && hAnsi.empty() && name.empty() && eastAsia.empty()) break;
        W::TCT_Fonts* f = ARPr->Create_RFonts();
        f->FAscii = ascii;
        f->FHAnsi = hAnsi;
        f->FCs = name;
        f->FEastAsia = eastAsia;
        break;
      }
      case zociEastAsia:
        // An East Asian font without a font name of the run's own (one
        // the file gave for East Asian text alone).
        if (!ACHPX->Assigned(zociFontName) && !ACHPX->GetEastAsia().empty())
          ARPr->Create_RFonts()->FEastAsia = ACHPX->GetEastAsia();
        break;
      default: break;
    }
  }
}

void TQELWriteDOCX::DoCHPXRevision(const TQELCHPX* ACHPX, W::TEG_RPrContent* AContent)
{
  if (!ACHPX || !AContent) return;
  DoCHPX(ACHPX, AContent->FEG_RPrBase.get());
  if (const TQELRevisionData* rev = ACHPX->GetRevision()) {
    W::TCT_RPrChange* ch = AContent->Create_RPrChange();
    ch->FId = FRevisionId++;
    ch->FAuthor = rev->FAuthor;
    ch->FDate = rev->FDate;
    ch->Create_RPr();
  }
}

void TQELWriteDOCX::DoTabs(const TQELTabStops* ATabs, W::TCT_TabStopXpgList* AList)
{
  if (!ATabs || !AList) return;
  // One stop per position: a repeated position says nothing more, and writing every copy
  // lets a list that holds repeats grow with each save.
  std::vector<int32_t> written;
  for (int32_t i = 0; i < ATabs->Count(); ++i) {
    const TQELTabStop* t = ATabs->GetItems(i);
    const int32_t pos = WRound(t->FPosition, 20);
    if (std::find(written.begin(), written.end(), pos) != written.end()) continue;
    written.push_back(pos);
    W::TCT_TabStop* w = AList->Add();
    w->FPos = pos;
    switch (t->FAlignment) {
      case atsaCenter: w->FVal = W::sttjCenter; break;
      case atsaRight: w->FVal = W::sttjRight; break;
      case atsaDecimal: w->FVal = W::sttjDecimal; break;
      case atsaNum: w->FVal = W::sttjNum; break;
      case atsaClear: w->FVal = W::sttjClear; break;
      default: w->FVal = W::sttjLeft; break;
    }
    w->FLeader = W::TST_TabTlc(t->FLeader);
  }
}

void TQELWriteDOCX::DoPAPX(const TQELPAPX* APAPX, W::TCT_PPr* APPr)
{
  if (!APAPX || !APPr) return;
  W::TCT_PPrBase* b = APPr->Create_PPrBase();
  for (int32_t i = 0; i < APAPX->Count(); ++i) {
    const TQELPropItem* item = APAPX->GetItems(i);
    switch (item->Id) {
      case zopiContextualSpacing:
        if (APAPX->GetContextualSpacing()) b->Create_ContextualSpacing()->FVal = W::stooTrue;
        break;
      case zopiKeepNext:
        if (APAPX->GetKeepNext()) b->Create_KeepNext()->FVal = W::stooTrue;
        break;
      case zopiPageBreakBefore:
        // Off is written too: it turns off a style's page break.
        b->Create_PageBreakBefore()->FVal = APAPX->GetPageBreakBefore() ? W::stooTrue : W::stooFalse;
        break;
      case zopiAlignment: b->Create_Jc()->FVal = WJc(APAPX->GetAlignment()); break;
      case zopiOutlineLevel: b->Create_OutlineLvl()->FVal = APAPX->GetOutlineLevel(); break;
      case zopiColor: {
        W::TCT_Shd* shd = b->Create_Shd();
        shd->FVal = W::stsClear;
        SetColor(APAPX->GetColor(), shd->FFill->FVal);
        break;
      }
      case zopiIndentLeft: b->Create_Ind()->FLeft = WRound(APAPX->GetIndentLeft(), 20); break;
      case zopiIndentRight: b->Create_Ind()->FRight = WRound(APAPX->GetIndentRight(), 20); break;
      case zopiIndentFirstLine: b->Create_Ind()->FFirstLine = WRound(APAPX->GetIndentFirstLine(), 20); break;
      case zopiIndentHanging: b->Create_Ind()->FHanging = WRound(APAPX->GetIndentHanging(), 20); break;
      case zopiLineSpacing: {
        W::TCT_Spacing* sp = b->Create_Spacing();
        sp->FLine = WRound(APAPX->GetLineSpacing(), 240);
        switch (APAPX->GetLineSpacingType()) {
          case aplstSingle: sp->FLine = 240; break;
          case aplst1_5Lines: sp->FLine = 360; break;
          case aplstDouble: sp->FLine = 480; break;
          case aplstAtLeast: sp->FLineRule = W::stlsrAtLeast; break;
          case aplstExactly: sp->FLineRule = W::stlsrExact; break;
          default: break;
        }
        break;
      }
      case zopiSpaceBefore: b->Create_Spacing()->FBefore = WRound(APAPX->GetSpaceBefore(), 20); break;
      case zopiSpaceAfter: b->Create_Spacing()->FAfter = WRound(APAPX->GetSpaceAfter(), 20); break;
      case zopiStyle:
        if (const TQELParaStyle* s = APAPX->GetStyle()) b->Create_PStyle()->FVal = s->FId;
        break;
      case zopiNumbering:
        if (auto* n = dynamic_cast<TQELNumbering*>(APAPX->GetNumbering())) {
          W::TCT_NumPr* np = b->Create_NumPr();
          np->Create_NumId()->FVal = (n->FNumList ? n->FNumList->FId : 0) + 1;
          np->Create_Ilvl()->FVal = n->FLevel;
        }
        break;
      case zopiBorderLeft: DoBorder(APAPX->GetBorderLeft(), b->Create_PBdr()->Create_Left()); break;
      case zopiBorderTop: DoBorder(APAPX->GetBorderTop(), b->Create_PBdr()->Create_Top()); break;
      case zopiBorderRight: DoBorder(APAPX->GetBorderRight(), b->Create_PBdr()->Create_Right()); break;
      case zopiBorderBottom: DoBorder(APAPX->GetBorderBottom(), b->Create_PBdr()->Create_Bottom()); break;
      case zopiShade:
        if (const TQELPAPXShade* s = APAPX->GetShade()) {
          W::TCT_Shd* shd = b->Create_Shd();
          shd->FVal = W::TST_Shd(s->FPattern);
          DoThemeColor(s->FColor, shd->FColor.get());
          DoThemeColor(s->FFill, shd->FFill.get());
        }
        break;
      default: break;
    }
  }
  if (APAPX->FCHPX && APAPX->FCHPX->Count() > 0) {
    W::TCT_ParaRPr* rpr = APPr->Create_RPr();
    if (!rpr->FEG_RPrBase) rpr->FEG_RPrBase = std::make_unique<W::TEG_RPrBase>(rpr->FOwner);
    DoCHPX(APAPX->FCHPX.get(), rpr->FEG_RPrBase.get());
  }
  if (const TQELRevisionData* rev = APAPX->GetRevision()) {
    W::TCT_PPrChange* ch = APPr->Create_PPrChange();
    ch->FId = FRevisionId++;
    ch->FAuthor = rev->FAuthor;
    ch->FDate = rev->FDate;
    ch->Create_PPr();
  }
  if (const TQELTabStops* tabs = APAPX->GetTabStops(); tabs && tabs->Count() > 0)
    DoTabs(tabs, b->Create_Tabs()->Create_TabXpgList());
  // A paragraph of a right-to-left section that has properties of its own
  // runs right to left. Saying so keeps its properties element even when
  // nothing else in it is written (a mark formatted only as the defaults),
  // so that the paragraph reads back right to left.
  if (APAPX->FRTL) b->Create_Bidi()->FVal = W::stooTrue;
}

void TQELWriteDOCX::DoTAPX(const TQELTAPX* ATAPX, W::TCT_TblPrBase* ATblPr)
{
  if (!ATAPX || !ATblPr) return;
  if (const TQELTableStyle* s = ATAPX->GetStyle()) ATblPr->Create_TblStyle()->FVal = s->FId;
  if (ATAPX->HasBorders()) {
    W::TCT_TblBorders* b = ATblPr->Create_TblBorders();
    if (ATAPX->GetBorderLeft()) DoBorder(ATAPX->GetBorderLeft(), b->Create_Left());
    if (ATAPX->GetBorderTop()) DoBorder(ATAPX->GetBorderTop(), b->Create_Top());
    if (ATAPX->GetBorderRight()) DoBorder(ATAPX->GetBorderRight(), b->Create_Right());
    if (ATAPX->GetBorderBottom()) DoBorder(ATAPX->GetBorderBottom(), b->Create_Bottom());
    if (ATAPX->GetBorderInsideHoriz()) DoBorder(ATAPX->GetBorderInsideHoriz(), b->Create_InsideH());
    if (ATAPX->GetBorderInsideVert()) DoBorder(ATAPX->GetBorderInsideVert(), b->Create_InsideV());
  }
  // The cell margins the set holds itself: those it does not come from
  // its style (or the style the document marks as the default) when read
  // back, as they did; written resolved they would override the style.
  if (ATAPX->Find(zotiCellMargLeft) >= 0 || ATAPX->Find(zotiCellMargTop) >= 0 ||
      ATAPX->Find(zotiCellMargRight) >= 0 || ATAPX->Find(zotiCellMargBottom) >= 0) {
    W::TCT_TblCellMar* mar = ATblPr->Create_TblCellMar();
    if (ATAPX->Find(zotiCellMargLeft) >= 0) DoTblWidth(mar->Create_Left(), ATAPX->GetCellMargLeft());
    if (ATAPX->Find(zotiCellMargTop) >= 0) DoTblWidth(mar->Create_Top(), ATAPX->GetCellMargTop());
    if (ATAPX->Find(zotiCellMargRight) >= 0) DoTblWidth(mar->Create_Right(), ATAPX->GetCellMargRight());
    if (ATAPX->Find(zotiCellMargBottom) >= 0) DoTblWidth(mar->Create_Bottom(), ATAPX->GetCellMargBottom());
  }
  switch (ATAPX->GetWidthType()) {
    case atwtAuto: {
      W::TCT_TblWidth* w = ATblPr->Create_TblW();
      w->FW = 0;
      w->FType = W::sttwAuto;
      break;
    }
    case atwtPercent: {
      W::TCT_TblWidth* w = ATblPr->Create_TblW();
      w->FW = WRound(ATAPX->GetWidth(), 5000);
      w->FType = W::sttwPct;
      break;
    }
    case atwtPoints: DoTblWidth(ATblPr->Create_TblW(), ATAPX->GetWidth()); break;
    default: break;
  }
  if (ATAPX->GetIndent() != 0) DoTblWidth(ATblPr->Create_TblInd(), ATAPX->GetIndent());
  // The parts of its style the table turns on: the value, and the flags
  // later files read instead.
  if (ATAPX->Find(zotiLook) >= 0) {
    const uint32_t look = ATAPX->GetLook();
    W::TCT_ShortHexNumber* l = ATblPr->Create_TblLook();
    l->FVal = int32_t(look);
    for (const auto& [flag, bit] : QELTableLookNames) l->FFlags.emplace_back(flag, look & bit ? u"1" : u"0");
  }
  if (ATAPX->GetAlignment() != zoptaLeft) ATblPr->Create_Jc()->FVal = WJc(ATAPX->GetAlignment());
  if (const TTAPXFloating* f = ATAPX->FFloating.get()) {
    // Copied back as read; values the file left out are still not set.
    W::TCT_TblPPr* p = ATblPr->Create_TblpPr();
    p->FLeftFromText = f->FLeftFromText;
    p->FRightFromText = f->FRightFromText;
    p->FTopFromText = f->FTopFromText;
    p->FBottomFromText = f->FBottomFromText;
    p->FVertAnchor = W::TST_VAnchor(f->FVertAnchor);
    p->FHorzAnchor = W::TST_HAnchor(f->FHorzAnchor);
    p->FTblpXSpec = W::TST_XAlign(f->FTblpXSpec);
    p->FTblpX = f->FTblpX;
    p->FTblpYSpec = W::TST_YAlign(f->FTblpYSpec);
    p->FTblpY = f->FTblpY;
  }
  if (!ATAPX->FCaption.empty()) ATblPr->Create_TblCaption()->FVal = ATAPX->FCaption;
}

void TQELWriteDOCX::DoCellProps(const TQELTableCellProps* AProps, W::TCT_TcPr* ATcPr)
{
  if (!AProps || !ATcPr) return;
  if (AProps->HasBorders() && AProps->FBorders) {
    // Inside and diagonal borders of a cell are not written.
    const TQELDocPropBorders* s = AProps->FBorders.get();
    W::TCT_TcBorders* b = ATcPr->Create_TcBorders();
    if (s->FLeft) DoBorder(s->FLeft, b->Create_Left());
    if (s->FTop) DoBorder(s->FTop, b->Create_Top());
    if (s->FRight) DoBorder(s->FRight, b->Create_Right());
    if (s->FBottom) DoBorder(s->FBottom, b->Create_Bottom());
  }
  if (AProps->FFillColor != 0xFF000000u) {
    W::TCT_Shd* shd = ATcPr->Create_shd();
    shd->FVal = W::stsClear;
    SetColor(AProps->FFillColor, shd->FFill->FVal);
  }
  if (AProps->FMargLeftSet || AProps->FMargTopSet || AProps->FMargRightSet || AProps->FMargBottomSet) {
    W::TCT_TcMar* m = ATcPr->Create_TcMar();
    if (AProps->FMargLeftSet) DoTblWidth(m->Create_Left(), AProps->FMargLeft);
    if (AProps->FMargTopSet) DoTblWidth(m->Create_Top(), AProps->FMargTop);
    if (AProps->FMargRightSet) DoTblWidth(m->Create_Right(), AProps->FMargRight);
    if (AProps->FMargBottomSet) DoTblWidth(m->Create_Bottom(), AProps->FMargBottom);
  }
  switch (AProps->FWidthType) {
    case atwtAuto: {
      W::TCT_TblWidth* w = ATcPr->Create_TcW();
      w->FW = 0;
      w->FType = W::sttwAuto;
      break;
    }
    case atwtPercent: {
      // The cell's percent width is held as a fraction of the table's.
      W::TCT_TblWidth* w = ATcPr->Create_TcW();
      w->FW = WRound(AProps->FWidth, 5000);
      w->FType = W::sttwPct;
      break;
    }
    case atwtPoints: DoTblWidth(ATcPr->Create_TcW(), AProps->FWidth); break;
    default: break;
  }
}

void TQELWriteDOCX::DoTblStylePr(TQELTableStyle* AStyle, W::TCT_TblStylePrXpgList* AList)
{
  if (!AStyle || !AStyle->FProps || !AList) return;
  TQELTableStyleProps* props = AStyle->FProps.get();
  for (int32_t i = 0; i < props->Count(); ++i) {
    TQELTableStyleProp* p = props->GetItems(i);
    W::TCT_TblStylePr* s = AList->Add();
    s->FType = W::TST_TblStyleOverrideType(p->FType);
    if (p->FPAPX && p->FPAPX->Count() > 0) DoPAPX(p->FPAPX.get(), s->Create_PPr());
    if (p->FCHPX && p->FCHPX->Count() > 0) {
      W::TCT_RPr* rpr = s->Create_RPr();
      DoCHPX(p->FCHPX.get(), rpr->FEG_RPrContent->FEG_RPrBase.get());
    }
    if (p->FTAPX) DoTAPX(p->FTAPX.get(), s->Create_TblPr());
    if (p->FRowHeight > 0) s->Create_TrPr()->Create_TrHeight()->FVal = WRound(p->FRowHeight, 20);
    if (p->FCellProps) DoCellProps(p->FCellProps.get(), s->Create_TcPr());
  }
}

// ---- Styles and numbering ----------------------------------------------------------------

void TQELWriteDOCX::DoStyles()
{
  W::TDocxStyles* part = FManager->CreateStyles();
  // The part's tree shares blocks that go back when the tree is cleared
  // after writing (the part object itself, made before, stays a heap one).
  TXPGArenaScope arena;
  part->FRoot->FRootAttributes.clear();
  part->FRoot->FRootAttributes.emplace_back(u"xmlns:r",
                                            u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  part->FRoot->FRootAttributes.emplace_back(u"xmlns:w",
                                            u"http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  W::TCT_Styles* styles = part->FRoot->Create_Styles();
  TQELStyles* sheet = FDoc->GetStyles();

  W::TCT_DocDefaults* dd = styles->Create_DocDefaults();
  {
    W::TCT_RPr* rpr = dd->Create_RPrDefault()->Create_RPr();
    W::TEG_RPrBase* base = rpr->FEG_RPrContent->FEG_RPrBase.get();
    W::TCT_Fonts* f = base->Create_RFonts();
    const TQELCHP* chp = FDoc->GetMasterCHP();
    // The theme's minor font only when that is the document's font: a
    // document without a theme face (or with a font of its own) names its
    // font, which readers would otherwise replace with the theme's.
    const bool themed = chp && !chp->F_HasDefaultFont && sheet && !sheet->FMinorFont.empty() &&
                        sheet->FMinorFont == chp->FFontName;
    if (chp && !themed) {
      f->FAscii = f->FHAnsi = f->FCs = chp->FFontName;
      f->FEastAsia = u"Lucida Sans Unicode";
    } else {
      f->FAsciiTheme = W::sttMinorHAnsi;
      f->FEastAsiaTheme = W::sttMinorHAnsi;
      f->FHAnsiTheme = W::sttMinorHAnsi;
      f->FCstheme = W::sttMinorBidi;
    }
    if (chp) base->Create_Sz()->FVal = WRound(chp->FSize, 2);
    // The document's language as read: readers number ordinal and counting
    // lists and hyphenate in it.
    if (const TQELDOP* dop = FDoc->GetDOP();
        dop && (!dop->FDefaultLang.empty() || !dop->FDefaultLangEastAsia.empty() || !dop->FDefaultLangBidi.empty())) {
      W::TCT_Language* lang = base->Create_Lang();
      W::ReadUnionTST_Lang(dop->FDefaultLang, lang->FVal);
      W::ReadUnionTST_Lang(dop->FDefaultLangEastAsia, lang->FEastAsia);
      W::ReadUnionTST_Lang(dop->FDefaultLangBidi, lang->FBidi);
    }
  }
  if (const TQELPAP* pap = FDoc->GetMasterPAP()) {
    W::TCT_Spacing* sp = dd->Create_PPrDefault()->Create_PPr()->Create_PPrBase()->Create_Spacing();
    sp->FBefore = WRound(pap->FSpaceBefore, 20);
    sp->FAfter = WRound(pap->FSpaceAfter, 20);
    sp->FLine = WRound(pap->FLineSpacing, 240);
    sp->FLineRule = W::stlsrAuto;
    switch (pap->FLineSpacingType) {
      case aplstSingle: sp->FLine = 240; break;
      case aplst1_5Lines: sp->FLine = 360; break;
      case aplstDouble: sp->FLine = 480; break;
      case aplstAtLeast: sp->FLineRule = W::stlsrAtLeast; break;
      case aplstExactly: sp->FLineRule = W::stlsrExact; break;
      default: break;
    }
  }

  if (sheet) {
    TStringList all;
    sheet->GetAllStyles(&all);
    W::TCT_StyleXpgList* list = styles->Create_StyleXpgList();
    for (int32_t i = 0; i < all.Count(); ++i) {
      auto* style = dynamic_cast<TQELStyle*>(all.GetObjects(i));
      if (!style) continue;
      W::TCT_Style* s = list->Add();
      s->FStyleId = style->FId;
      s->Create_Name()->FVal = style->FName;
      // The default of its kind: what paragraphs without a style of their
      // own and tables without one take on reading.
      if (style->FDefault) s->FDefault = W::stooTrue;
      if (style->FPriority > 0) s->Create_UiPriority()->FVal = style->FPriority;
      if (style->FBasedOn) s->Create_BasedOn()->FVal = style->FBasedOn->FId;
      switch (style->Type_()) {
        case astPara: {
          auto* ps = static_cast<TQELParaStyle*>(style);
          s->FType = W::ststParagraph;
          if (ps->FPAPX && ps->FPAPX->Count() > 0) DoPAPX(ps->FPAPX.get(), s->Create_PPr());
          if (ps->FCHPX && ps->FCHPX->Count() > 0) DoCHPX(ps->FCHPX.get(), s->Create_RPr()->FEG_RPrContent->FEG_RPrBase.get());
          break;
        }
        case astCharRun: {
          auto* cs = static_cast<TQELCharStyle*>(style);
          s->FType = W::ststCharacter;
          if (cs->FCHPX && cs->FCHPX->Count() > 0) DoCHPX(cs->FCHPX.get(), s->Create_RPr()->FEG_RPrContent->FEG_RPrBase.get());
          break;
        }
        case astTable: {
          auto* ts = static_cast<TQELTableStyle*>(style);
          s->FType = W::ststTable;
          DoTAPX(ts->FTAPX.get(), s->Create_TblPr());
          if (ts->FCHPX && ts->FCHPX->Count() > 0) DoCHPX(ts->FCHPX.get(), s->Create_RPr()->FEG_RPrContent->FEG_RPrBase.get());
          if (ts->FPAPX && ts->FPAPX->Count() > 0) DoPAPX(ts->FPAPX.get(), s->Create_PPr());
          if (ts->FProps && ts->FProps->Count() > 0) DoTblStylePr(ts, s->Create_TblStylePrXpgList());
          if (ts->FCellProps) DoCellProps(ts->FCellProps.get(), s->Create_TcPr());
          break;
        }
        default: s->FType = W::ststNumbering; break;
      }
    }
    WriteEmptyDefaultParaStyle(*sheet, all, list);
  }
  FManager->WriteStyles();
}

// Paragraphs without a style of their own take the paragraph style marked
// as the default when read (Word requires one; a reader without one takes
// the first paragraph style). A document whose styles mark none lays such
// paragraphs out with the document defaults alone: an empty style marked
// as the default says just that.
void TQELWriteDOCX::WriteEmptyDefaultParaStyle(const TQELStyles& ASheet, const TStringList& AAll,
                                               W::TCT_StyleXpgList* AList)
{
  bool anyPara = false;
  for (int32_t i = 0; i < AAll.Count(); ++i) {
    const auto* style = dynamic_cast<const TQELStyle*>(AAll.GetObjects(i));
    if (!style || style->Type_() != astPara) continue;
    if (style->FDefault) return;
    anyPara = true;
  }
  if (!anyPara) return;
  // A name and id no style of the document has.
  std::u16string name = u"Default Paragraph", id = u"DefaultParagraph";
  for (int32_t n = 2; ASheet.FindByName(name, astPara) || ASheet.Find(id); ++n) {
    name = u"Default Paragraph " + IntToStr(n);
    id = u"DefaultParagraph" + IntToStr(n);
  }
  W::TCT_Style* s = AList->Add();
  s->FType = W::ststParagraph;
  s->FStyleId = id;
  s->Create_Name()->FVal = name;
  s->FDefault = W::stooTrue;
}

void TQELWriteDOCX::DoNumberingLevel(TQELNumbering* ALevel, W::TCT_Lvl* ALvl)
{
  ALvl->FIlvl = ALevel->FLevel;
  // The WordprocessingML format refines a decimal level only (as layout
  // numbers it); every other kind is written as that kind: a bullet level
  // made by a reader or the editor is a "bullet" whatever its format says.
  W::TST_NumberFormat fmt = W::stnfDecimal;
  const bool decimal = ALevel->FStyle == anstDecimal || ALevel->FStyle == anstDecimalParen;
  if (ALevel->FStyleEx == anstxNone || !decimal) {
    switch (ALevel->FStyle) {
      case anstNone: fmt = W::stnfNone; break;
      case anstBullet: fmt = W::stnfBullet; break;
      case anstLowerRoman: fmt = W::stnfLowerRoman; break;
      case anstUpperRoman: fmt = W::stnfUpperRoman; break;
      // The parenthesised styles keep their numbers; the parenthesis is in the level text.
      case anstLowerLetter:
      case anstLowerLetterParen: fmt = W::stnfLowerLetter; break;
      case anstUpperLetter: fmt = W::stnfUpperLetter; break;
      default: fmt = W::stnfDecimal; break;
    }
  } else {
    fmt = W::TST_NumberFormat(ALevel->FStyleEx);
  }
  ALvl->Create_NumFmt()->FVal = fmt;
  if (ALevel->FSuffix == 1)
    ALvl->Create_Suff()->FVal = W::stlsSpace;
  else if (ALevel->FSuffix == 2)
    ALvl->Create_Suff()->FVal = W::stlsNothing;
  ALvl->Create_LvlJc()->FVal = WJc(ALevel->FAlign);
  if (!ALevel->FText.empty()) ALvl->Create_LvlText()->FVal = ALevel->FText;
  ALvl->Create_Start()->FVal = int32_t(ALevel->StartValue());
  if (ALevel->FRestartAfter >= 0) ALvl->Create_LvlRestart()->FVal = ALevel->FRestartAfter;
  if (ALevel->FLegal) ALvl->Create_IsLgl()->FVal = W::stooTrue;
  if (const int32_t bullet = DoPictureBullet(ALevel); bullet >= 0) ALvl->Create_LvlPicBulletId()->FVal = bullet;
  if (ALevel->FCHPX) DoCHPX(ALevel->FCHPX.get(), ALvl->Create_RPr()->FEG_RPrContent->FEG_RPrBase.get());
  if (ALevel->FPAPX) DoPAPX(ALevel->FPAPX.get(), ALvl->Create_PPr());
}

int32_t TQELWriteDOCX::DoPictureBullet(TQELNumbering* ALevel)
{
  const TQELGraphicPicture* graphic = ALevel->GetPicture();
  TQELPicture* picture = graphic ? graphic->GetPicture() : nullptr;
  if (!picture || !FNumberingRoot) return -1;
  // Each picture once, numbered by its place in the list of picture
  // bullets.
  if (const auto found = FPictureBullets.find(picture); found != FPictureBullets.end()) return found->second;
  W::TCT_NumPicBulletXpgList* list = FNumberingRoot->FNumPicBulletXpgList
                                         ? FNumberingRoot->FNumPicBulletXpgList.get()
                                         : FNumberingRoot->Create_NumPicBulletXpgList();
  const int32_t id = list->Count();
  W::TCT_NumPicBullet* bullet = list->Add();
  bullet->FNumPicBulletId = id;
  // A picture of its own size (96 pixels an inch) marked as a bullet,
  // which readers scale to the text.
  const double width = graphic->GetWidth() > 0 ? graphic->GetWidth() : 9;
  const double height = graphic->GetHeight() > 0 ? graphic->GetHeight() : 9;
  xpgQELCommon::TXPGAnyElement* shape = bullet->Create_Pict()->FChildren.Add(u"v:shape", u"");
  shape->FAttributes.Add(u"id", u"_x0000_i" + IntToStr(1025 + id));
  shape->FAttributes.Add(u"type", u"#_x0000_t75");
  shape->FAttributes.Add(u"style", MakeCSSProp(u"width", width) + MakeCSSProp(u"height", height));
  shape->FAttributes.Add(u"o:bullet", u"t");
  shape->FChildren = std::make_unique<xpgQELCommon::TXPGAnyElements>();
  xpgQELCommon::TXPGAnyElement* data = shape->FChildren->Add(u"v:imagedata", u"");
  data->FAttributes.Add(u"r:id", FManager->WriteNumberingImage(picture));
  data->FAttributes.Add(u"o:title", u"");
  FPictureBullets.emplace(picture, id);
  return id;
}

void TQELWriteDOCX::DoNumbering()
{
  W::TDocxNumbering* part = FManager->CreateNumbering();
  TXPGArenaScope arena;
  WNumberingNamespaces(part->FRoot->FRootAttributes);
  W::TCT_Numbering* root = part->FRoot->Create_Numbering();
  FNumberingRoot = root;
  FPictureBullets.clear();
  W::TCT_AbstractNumXpgList* abstracts = root->Create_AbstractNumXpgList();
  W::TCT_NumXpgList* nums = root->Create_NumXpgList();
  if (TQELNumberings* numberings = FDoc->GetNumberings()) {
    for (int32_t n = 0; n < numberings->Count(); ++n) {
      TQELNumberingsList* list = numberings->GetItems(n);
      if (!list) continue;
      W::TCT_Num* num = nums->Add();
      num->FNumId = list->FId + 1;
      // A list whose items count with another's is an instance of that
      // list's definition (the first in the chain that continues none)
      // with each of its own levels as an override, and a start override
      // for each level it starts afresh: readers count both lists' items
      // together, as the document did.
      const TQELNumberingsList* counted = list->FContinues;
      for (int32_t step = 0; counted && counted->FContinues && step < 64; ++step) counted = counted->FContinues;
      if (counted && counted != list && numberings->FindList(counted->FId) == counted) {
        num->Create_AbstractNumId()->FVal = counted->FId;
        W::TCT_NumLvlXpgList* overrides = num->Create_LvlOverrideXpgList();
        for (int32_t l = 0; l < list->Count(); ++l) {
          TQELNumbering* level = list->GetItems(l);
          if (!level) continue;
          W::TCT_NumLvl* o = overrides->Add();
          o->FIlvl = level->FLevel;
          if (level->FLevel >= 0 && level->FLevel < 16 && (list->FRestartLevels & (1u << level->FLevel)))
            o->Create_StartOverride()->FVal = int32_t(level->StartValue());
          DoNumberingLevel(level, o->Create_Lvl());
        }
        continue;
      }
      num->Create_AbstractNumId()->FVal = list->FId;
      W::TCT_AbstractNum* abs = abstracts->Add();
      abs->FAbstractNumId = list->FId;
      W::TCT_LvlXpgList* levels = abs->Create_LvlXpgList();
      for (int32_t l = 0; l < list->Count(); ++l)
        if (TQELNumbering* level = list->GetItems(l)) DoNumberingLevel(level, levels->Add());
    }
  }
  FNumberingRoot = nullptr;
  FManager->WriteNumbering();
}
