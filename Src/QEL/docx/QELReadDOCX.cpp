#include "QEL/docx/QELReadDOCX.h"

#include <string>

#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

namespace W = xpgQELDOCX;

TQELReadDOCX::TQELReadDOCX(TQELLogDocEditor* ADoc)
    : FManager(std::make_unique<TDocxManager>(ADoc->GetDOP(), ADoc->GetNumberings(), ADoc->GetHyperlinks(),
                                              ADoc->GetPictures())),
      FDoc(ADoc),
      FCurrDoc(ADoc)
{
}

TQELReadDOCX::~TQELReadDOCX() = default;

void TQELReadDOCX::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs);
}

void TQELReadDOCX::LoadFromStream(TStream& AStream)
{
  // The whole package is read before the document is touched.
  FManager->LoadFromStream(AStream);

  FDoc->BeginUpdate();
  try {
    DoPAP();
    DoCHP();
    if (FManager->FDocxTheme) DoTheme();
    if (FManager->FDocxNumbering) DoNumbering();
    if (FManager->FDocxStyles) DoStyles(FDoc->GetStyles(), FManager->FDocxStyles->GetStyles());
    DoFootnotesEndnotes();
    DoComments();
    if (FManager->FDocument && FManager->FDocument->FBody) {
      W::TCT_Body* body = FManager->FDocument->FBody.get();
      if (body->FSectPr) DoSEP(body->FSectPr.get(), FDoc->GetSEP());
      DoParas(FDoc->GetLogParas(), body->FBlockContents.get());
    }
    DoAppAndCore();
    AfterRead();
    Cleanup();
    if (TQELRevision* rev = FDoc->GetRevision()) rev->SetTrackChanges(FManager->FTrackRevisions);
  } catch (...) {
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

void TQELReadDOCX::DoPAP()
{
  if (TQELPAP* pap = FDoc->GetMasterPAP()) pap->Clear();
}

void TQELReadDOCX::DoCHP()
{
  if (TQELCHP* chp = FDoc->GetMasterCHP()) chp->Clear();
}

void TQELReadDOCX::DoTheme()
{
  const TXpgDOMNode* root = FManager->FDocxTheme->GetRoot();
  TQELStyles* styles = FDoc->GetStyles();
  if (!root || !styles) return;
  if (const TXpgDOMNode* n = root->Find(u"a:theme/a:themeElements/a:fontScheme/a:majorFont/a:latin", false))
    styles->FMajorFont = n->GetAttributes().FindValue(u"typeface");
  if (const TXpgDOMNode* n = root->Find(u"a:theme/a:themeElements/a:fontScheme/a:minorFont/a:latin", false))
    styles->FMinorFont = n->GetAttributes().FindValue(u"typeface");
}

void TQELReadDOCX::DoAppAndCore()
{
  TQELDocumentProperties* props = FDoc->GetDocumentProps();
  if (!props) return;
  props->Clear();
  if (const TXpgDOMNode* core = FManager->FDocPropsCore->GetRoot()->Find(u"cp:coreProperties", false)) {
    props->FTitle = core->GetContent(u"dc:title");
    props->FSubject = core->GetContent(u"dc:subject");
    props->FAuthor = core->GetContent(u"dc:creator");
    props->FTags = core->GetContent(u"cp:keywords");
    props->FComment = core->GetContent(u"dc:description");
    props->FLastModifiedBy = core->GetContent(u"cp:lastModifiedBy");
    props->FRevision = core->GetContent(u"cp:revision");
    props->FCategories = core->GetContent(u"cp:category");
    props->FStatus = core->GetContent(u"cp:contentStatus");
    auto date = [core](std::u16string_view APath, TDateTime& ADest) {
      const TXpgDOMNode* n = core->Find(APath, false);
      if (n && !n->GetContent().empty()) ADest = n->GetAsDateTime();
    };
    date(u"cp:lastPrinted", props->FLastPrinted);
    date(u"dcterms:created", props->FCreated);
    date(u"dcterms:modified", props->FLastModified);
  }
  if (const TXpgDOMNode* app = FManager->FDocPropsApp->GetRoot()->Find(u"Properties", false)) {
    props->FTemplate = app->GetContent(u"Template");
    props->FApplication = app->GetContent(u"Application");
    props->FCompany = app->GetContent(u"Company");
    props->FHyperlinkBase = app->GetContent(u"HyperlinkBase");
    props->FAppVersion = app->GetContent(u"AppVersion");
  }
}

void TQELReadDOCX::AfterRead()
{
  TQELStyles* styles = FDoc->GetStyles();
  TQELParaStyle* def = styles ? styles->DefaultPara() : nullptr;
  if (!def) return;
  if (TQELPAP* pap = FDoc->GetMasterPAP()) pap->Merge(def->FPAPX.get());
  if (TQELCHP* chp = FDoc->GetMasterCHP()) chp->Merge(def->FCHPX.get());
}

void TQELReadDOCX::Cleanup()
{
  if (FDoc->GetSEP() && FDoc->GetSEP()->FBiDi) return;
  CleanupParas(FDoc->GetLogParas());
}

void TQELReadDOCX::CleanupParas(TQELLogParas* AParas)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      static_cast<TQELLogPara*>(item)->GetCharRuns()->Combine();
    } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r) {
        TQELTableRow* row = table->GetRows(r);
        for (int32_t c = 0; c < row->Count(); ++c) CleanupParas(row->GetCells(c)->GetParas());
      }
    }
  }
}

void QELReadXmlDefaultStyles(TQELLogDocEditor* ADoc, const std::u16string& AXml)
{
  if (!ADoc) return;
  const std::string bytes = U8(AXml);
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  stream.SetPosition(0);
  W::TDocxStyles styles;
  styles.LoadFromStream(stream);
  TQELReadDOCX reader(ADoc);
  reader.DoStyles(ADoc->GetStyles(), styles.GetStyles());
}
