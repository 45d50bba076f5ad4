#include "QEL/document/QELLogDocument.h"

#include <cmath>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"

namespace {

constexpr double DefaultMargin = 70.86614173228347;          // 25 mm
constexpr double DefaultHeaderDistance = 35.43307086614173;  // 12.5 mm
constexpr double DefaultPaperWidthMM = 210;
constexpr double DefaultPaperHeightMM = 297;

double MMToPoints(double AMM) { return AMM / 25.4 * 72; }

}  // namespace

// The stores a root document creates. Freed (after the body) in the order
// the document model relies on: section, document properties, hyperlinks,
// list definitions, bookmarks, permissions, comments, styles, shape types,
// root data, pictures.
struct TQELLogDocument::TOwnedStores {
  // The document the stores serve (the run lists' delete-run callback goes
  // there); nil while that document is being freed.
  TQELLogDocument* Owner = nullptr;
  std::unique_ptr<TQELDOP> DOP;
  std::unique_ptr<TQELSEP> SEP;
  std::unique_ptr<TQELHyperlinks> Hyperlinks;
  std::unique_ptr<TQELNumberings> Numberings;
  std::unique_ptr<TQELStyles> Styles;
  std::unique_ptr<TQELBookmarks> Bookmarks;
  std::unique_ptr<TQELPermissions> Permissions;
  std::unique_ptr<TQELComments> Comments;
  std::unique_ptr<TQELPictures> Pictures;
  std::unique_ptr<TQELShapeTypes> ShapeTypes;
  std::unique_ptr<TQELRootData> RootData;

  ~TOwnedStores()
  {
    SEP.reset();
    DOP.reset();
    Hyperlinks.reset();
    Numberings.reset();
    Bookmarks.reset();
    Permissions.reset();
    Comments.reset();
    Styles.reset();
    ShapeTypes.reset();
    RootData.reset();
    Pictures.reset();
  }
};

TQELLogDocument::TQELLogDocument(TQELErrorManager* AErrors, TQELLogDocument* AParentDoc)
    : FParentDoc(AParentDoc), FErrors(AErrors)
{
  if (AParentDoc) {
    FDOP = AParentDoc->FDOP;
    FSEP = AParentDoc->FSEP;
    FHyperlinks = AParentDoc->FHyperlinks;
    FNumberings = AParentDoc->FNumberings;
    FStyles = AParentDoc->FStyles;
    FBookmarks = AParentDoc->FBookmarks;
    FPermissions = AParentDoc->FPermissions;
    FComments = AParentDoc->FComments;
    FPictures = AParentDoc->FPictures;
    FShapeTypes = AParentDoc->FShapeTypes;
    FParaManager = AParentDoc->FParaManager;
  } else {
    FOwned = std::make_unique<TOwnedStores>();
    TOwnedStores& o = *FOwned;
    o.DOP = std::make_unique<TQELDOP>();
    o.SEP = std::make_unique<TQELSEP>(nullptr, o.DOP.get());
    TQELSEP* sep = o.SEP.get();
    sep->FMargLeft = DefaultMargin;
    sep->FMargTop = DefaultMargin;
    sep->FMargRight = DefaultMargin;
    sep->FMargBottom = DefaultMargin;
    sep->FMargHeader = DefaultHeaderDistance;
    sep->FMargFooter = DefaultHeaderDistance;
    sep->SetLandscape(false);

    double w = 0, h = 0;
    if (QELPrinterPaperSize) QELPrinterPaperSize(w, h);
    // A hook answering nothing usable (0, negative, not finite) means A4.
    if (!(std::isfinite(w) && std::isfinite(h)) || w <= 0 || h <= 0) {
      w = DefaultPaperWidthMM;
      h = DefaultPaperHeightMM;
    }
    sep->SetPageWidth(MMToPoints(w));
    sep->SetPageHeight(MMToPoints(h));

    o.Hyperlinks = std::make_unique<TQELHyperlinks>();
    o.Numberings = std::make_unique<TQELNumberings>();
    o.Styles = std::make_unique<TQELStyles>();
    o.Styles->FMasterPAP->SetDefault(false);
    o.Bookmarks = std::make_unique<TQELBookmarks>();
    o.Permissions = std::make_unique<TQELPermissions>();
    o.Comments = std::make_unique<TQELComments>();
    o.Pictures = std::make_unique<TQELPictures>();
    o.ShapeTypes = std::make_unique<TQELShapeTypes>();
    o.RootData = std::make_unique<TQELRootData>(
        o.Styles->FMasterTAP.get(), o.Styles->FMasterPAP.get(), o.Styles->FMasterCHP.get(), sep,
        o.Hyperlinks.get(), o.Numberings.get(), o.Bookmarks.get(), o.Styles.get(), o.Pictures.get(),
        o.ShapeTypes.get(), AErrors);

    PointAtOwnedStores();
  }
  FParaManager->FDOP = FDOP;
  FLogParas = std::make_unique<TQELLogParas>(FParaManager, this);
  AttachEvents();
}

TQELLogDocument::~TQELLogDocument()
{
  if (!FParentDoc) FParaManager->FDeleteCREvent = nullptr;
  if (FOwned) FOwned->Owner = nullptr;
  FLogParas.reset();
  FOwned.reset();
}

void TQELLogDocument::PointAtOwnedStores()
{
  TOwnedStores& o = *FOwned;
  o.Owner = this;
  FDOP = o.DOP.get();
  FSEP = o.SEP.get();
  FHyperlinks = o.Hyperlinks.get();
  FNumberings = o.Numberings.get();
  FStyles = o.Styles.get();
  FBookmarks = o.Bookmarks.get();
  FPermissions = o.Permissions.get();
  FComments = o.Comments.get();
  FPictures = o.Pictures.get();
  FShapeTypes = o.ShapeTypes.get();
  FParaManager = o.RootData.get();
  FParaManager->FErrors = FErrors;
}

void TQELLogDocument::AttachEvents()
{
  // Run lists keep a copy of the root data's delete-run event. It reaches
  // the document through the stores, which travel with the content when a
  // document hands it to another (ExchangeStores), so the copies always
  // call the document that holds the runs now; a sub-document
  // (shorter-lived) leaves the event alone.
  if (!FParentDoc)
    FParaManager->FDeleteCREvent = [stores = FOwned.get()](TObject* ARun) {
      if (stores->Owner) stores->Owner->DeleteCharRun(ARun);
    };
  FLogParas->FDirtyParaEvent = [this](TQELLogPara* APara) { DirtyPara(APara); };
  FLogParas->FWidthEvent = [this]() { return Width(); };
}

void TQELLogDocument::AttachBody()
{
  FLogParas->SetIterator(this);
  AttachEvents();
  // The top-level items know their owner: paragraphs as their iterator,
  // tables through the width callback they copied from the body.
  for (int32_t i = 0; i < FLogParas->Count(); ++i) {
    TQELLogParaItem* item = FLogParas->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item))
      para->SetIterator(this);
    else if (auto* table = dynamic_cast<TQELTable*>(item))
      table->FParentWidth = FLogParas->FWidthEvent;
  }
}

void TQELLogDocument::ExchangeBody(TQELLogDocument& AOther)
{
  std::swap(FLogParas, AOther.FLogParas);
  // Whoever listens for items leaving a body listens to the document's
  // body, whichever it is.
  std::swap(FLogParas->FItemRemovedEvent, AOther.FLogParas->FItemRemovedEvent);
  AttachBody();
  AOther.AttachBody();
}

void TQELLogDocument::ExchangeStores(TQELLogDocument& AOther)
{
  if (FParentDoc || AOther.FParentDoc) throw QELException(u"Only root documents exchange their stores");
  // What the host set on the root data stays with the document.
  TQELRootData* mine = FParaManager;
  TQELRootData* theirs = AOther.FParaManager;
  std::swap(mine->FPPIX, theirs->FPPIX);
  std::swap(mine->FPPIY, theirs->FPPIY);
  std::swap(mine->FInheritCHPX, theirs->FInheritCHPX);
  std::swap(FOwned, AOther.FOwned);
  PointAtOwnedStores();
  AOther.PointAtOwnedStores();
  AttachEvents();
  AOther.AttachEvents();
}

// ---- Iteration ---------------------------------------------------------------

TQELLogPara* TQELLogDocument::FirstPara() { return FLogParas->First(); }
TQELLogPara* TQELLogDocument::LastPara() { return FLogParas->Last(); }
TQELLogPara* TQELLogDocument::NextPara(TQELLogParaItem* AItem) { return FLogParas->Next(AItem); }
TQELLogPara* TQELLogDocument::PrevPara(TQELLogParaItem* AItem) { return FLogParas->Prev(AItem); }
TQELLogPara* TQELLogDocument::NextRow(TQELLogParaItem* AItem) { return NextPara(AItem); }
TQELLogPara* TQELLogDocument::PrevRow(TQELLogParaItem* AItem) { return PrevPara(AItem); }

// ---- State -------------------------------------------------------------------

void TQELLogDocument::SetDirty(bool Value) { FDirty = Value; }

void TQELLogDocument::Clear()
{
  // No delete-run callback while the body is freed as a whole.
  TNotifyEvent deleteRun = std::move(FParaManager->FDeleteCREvent);
  FParaManager->FDeleteCREvent = nullptr;
  FLogParas->Clear();
  FParaManager->FDeleteCREvent = std::move(deleteRun);
  if (FParentDoc) return;  // the stores belong to the whole document
  FStyles->Clear();
  FNumberings->Clear();
  FBookmarks->Clear();
  FPermissions->Clear();
  FComments->Clear();
  FComments->FLoneEnds.clear();
  FPictures->Clear();
  FHyperlinks->Clear();
  FDOP->Clear();
}

void TQELLogDocument::DirtyPara(TQELLogPara*) { SetDirty(true); }

void TQELLogDocument::DeleteCharRun(TObject*) {}

// ---- Text --------------------------------------------------------------------

std::u16string TQELLogDocument::GetPlainText() const { return FLogParas->GetPlainText(); }
void TQELLogDocument::SetPlainText(const std::u16string& AText)
{
  FLogParas->SetPlainText(AText);
  BodyReplaced();
}
std::u16string TQELLogDocument::GetFileText() const { return FLogParas->GetFileText(); }
void TQELLogDocument::SetFileText(const std::u16string& AText)
{
  FLogParas->SetFileText(AText);
  BodyReplaced();
}
std::string TQELLogDocument::GetFileTextAnsi() const { return UnicodeToAnsi(GetFileText()); }
void TQELLogDocument::SetFileTextAnsi(const std::string& AText) { SetFileText(AnsiToUnicode(AText)); }

// ---- Shared records ------------------------------------------------------------

TQELCHP* TQELLogDocument::GetMasterCHP() const { return FStyles->FMasterCHP.get(); }
TQELPAP* TQELLogDocument::GetMasterPAP() const { return FStyles->FMasterPAP.get(); }
TQELCHPX* TQELLogDocument::GetTempCHPX() const { return FParaManager->FTempCHPX.get(); }
TQELPAPX* TQELLogDocument::GetTempPAPX() const { return FParaManager->FTempPAPX.get(); }

double TQELLogDocument::Width() const { return FSEP->GetClientWidth(); }

// ---- Fields ----------------------------------------------------------------------

void TQELLogDocument::UpdateFields()
{
  // One formula context for the whole update. A formula field is compiled
  // once (strict mode: "." decimals, "," lists), keeps its token code, and
  // shows the text of its value; malformed text is reported to the
  // document's error manager and the field shows nothing. Token code that
  // cannot be run (it never comes from the compiler) shows #VALUE!.
  TXc12Manager manager(FErrors);
  TXLSFormulaEvaluator evaluator(&manager);
  TQELLogParasIterator walker;
  walker.FCharRunEvent = [&](TObject* AObj) {
    auto* run = static_cast<TQELCharRun*>(AObj);
    if (run->Type_() != acrtSimpleField) return;
    auto* field = static_cast<TQELCharRunSimpleField*>(run);
    TQELSimpleField* simple = field->GetSimpField();
    if (!simple) return;
    auto* formula = dynamic_cast<TQELFormulaField*>(simple);
    if (!formula) {
      // A kind nothing here computes keeps the result it holds.
      if (simple->FType != asftUnknown) field->SetText(simple->AsText());
      return;
    }
    if (!formula->IsCompiled()) {
      std::u16string text = Trim(formula->GetFormula());
      if (!text.empty() && text[0] == u'=') text.erase(0, 1);
      PXLSPtgs code;
      int32_t size = 0;
      if (XLSEncodeFormula(&manager, text, code, size, true)) formula->SetPtgs(std::move(code), size);
    }
    if (!formula->IsCompiled()) {
      field->SetText(std::u16string());
      return;
    }
    try {
      field->SetText(evaluator.EvaluateStr(0, 0, 0, formula->GetPtgs(), formula->GetPtgsSz()));
    } catch (const QELException&) {
      field->SetText(std::u16string(Xc12CellErrorNames[errValue]));
    }
  };
  walker.Iterate(FLogParas.get());
}
