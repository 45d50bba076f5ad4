/*
 * Loads a DOCX package into a log document. The package is decrypted if need be and parsed by
 * FManager, and the Do... steps then carry its parts into FDoc between BeginUpdate and EndUpdate.
 * The order of the steps matters: theme, numbering and styles come before the notes, comments and
 * body that use them, and headers and footers follow the body. State passed between steps lives in
 * fields that are reset at the start of a load. Closing passes merge the default paragraph style
 * into the master properties and combine character runs. A built-in styles part and a helper that
 * reads such XML without a package complete the code.
 */
#include "QEL/docx/QELReadDOCX.h"

#include <string>

#include "Platform/Crypto.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

namespace W = xpgQELDOCX;

// The manager is built on the document's own settings, numberings, hyperlinks and pictures, so
// ADoc is dereferenced at once and must not be null. FCurrDoc starts out as the main document.
TQELReadDOCX::TQELReadDOCX(TQELLogDocEditor* ADoc)
    : FManager(std::make_unique<TDocxManager>(ADoc->GetDOP(), ADoc->GetNumberings(), ADoc->GetHyperlinks(),
                                              ADoc->GetPictures())),
      FDoc(ADoc),
      FCurrDoc(ADoc)
{
}

TQELReadDOCX::~TQELReadDOCX()
{
  // The password stays in the reader after a load, so its buffer is wiped when the reader goes
  // rather than left in freed memory.
  CryptoWipe(FPassword);
}

void TQELReadDOCX::LoadFromFile(const std::u16string& AFilename)
{
  // Opened for reading without denying others access, so a file that another program holds open
  // can still be loaded as far as that program's own sharing mode allows.
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs);
}

// Reads a whole package, plain or encrypted, into FDoc. Errors in decryption or in reading the
// package leave before BeginUpdate, so they need no matching EndUpdate; errors after it are passed
// on once the update is closed. Problems that do not stop the load go to the document's error
// collector, if it has one.
void TQELReadDOCX::LoadFromStream(TStream& AStream)
{
  // Content a limit skips is said in the document's error collector.
  TQELLimitDropReport dropped([errors = FDoc->GetErrors()](TQELLimit, const std::u16string& AText) {
    // The collector pointer is captured by value and may be null, in which case the message is
    // dropped.
    if (errors) errors->Message(AText);
  });
  // The whole load, the package's parts and the model built from them,
  // stays within the DocxLoadBytes budget: measured once the parts are read
  // and then as the body's items are read.
  TQELMemoryBudget budget(TQELLimit::DocxLoadBytes, u"The DOCX document", u"word/document.xml");
  // Lends the local budget to the rest of the reader through FBudget for the length of this call.
  // The destructor sets the field back to null on a normal return and on an exception alike;
  // without it FBudget would point at a dead stack object. The guard is declared after the budget
  // and so is destroyed before it.
  struct TBudgetIn {
    TQELMemoryBudget*& Slot;
    TBudgetIn(TQELMemoryBudget*& ASlot, TQELMemoryBudget* ABudget) : Slot(ASlot) { Slot = ABudget; }
    ~TBudgetIn() { Slot = nullptr; }
  } budgetIn(FBudget, &budget);
  // A password-protected package is a compound file holding the encrypted
  // package: it is decrypted into memory and read from there.
  std::unique_ptr<TXLSEncryption> encrypted = XLSDecryptPackage(AStream, FPassword, FOnPassword, FCryptoResult);
  // A null result means there was nothing to decrypt and AStream is read as it is. An object with
  // a code other than xcrOk means the content could not be opened, and the code's text becomes
  // part of the message.
  if (encrypted && FCryptoResult != xcrOk)
    throw EDocxEncryptedError(u"The file is encrypted (password-protected) or is not a DOCX package: " + XLSCryptoResultText(FCryptoResult));
  // This refers to a stream inside the encryption object, so that object has to stay alive until
  // the load is over, the second parse of the body included.
  TStream& package = encrypted ? static_cast<TStream&>(encrypted->GetOutStream()) : AStream;

  // A part that cannot be read is skipped with a warning (see "Damaged
  // parts" in QELDocxManager.h), a picture beyond the image limits said.
  TQELErrorManager* errors = FDoc->GetErrors();
  // The handlers have to be in place before FManager->LoadFromStream, during which parts are read.
  // They capture the collector pointer rather than this function's locals, since FManager keeps
  // them after the call returns.
  FManager->FOnPartSkipped = [errors](const std::u16string& APart, const std::u16string& AReason) {
    if (errors) errors->Warning({APart, AReason}, QELDocxWarnPartSkipped);
  };
  FManager->FOnPictureRefused = [errors](const std::u16string& APart, TQELLimit ALimit) {
    // The limit is reported by its key, so the warning names which one was hit and not just that
    // the picture was refused.
    if (errors) errors->Warning({APart, QELLimitInfo(ALimit).Key}, QELDocxWarnPictureRefused);
  };
  FManager->FOnPictureDamaged = [errors](const std::u16string& APart, const std::u16string& AWhat) {
    if (errors) errors->Warning({APart, AWhat}, QELDocxWarnPictureDamaged);
  };
  FManager->FOnPictureLeftOut = [errors](const std::u16string& APart, const std::u16string& AWhy) {
    if (errors) errors->Warning({APart, AWhy}, QELWarnPictureLeftOut);
  };
  // The whole package is read before the document is touched, the main
  // document part too, though of its tree only the final section
  // properties are built then: its body is read into the document while
  // the part is parsed again (DoMainBody).
  FManager->FBodyLater = true;
  FManager->LoadFromStream(package);
  budget.Measure();

  // From here on each way out has to pass an EndUpdate: the one in the catch block on failure, the
  // one at the end on success.
  FDoc->BeginUpdate();
  // The fields reset from here to FSectionRefs carry results between steps. A reader can load more
  // than once, and a stale FCombined, for instance, would make Cleanup skip items of the new
  // document.
  FCombined = 0;
  FTablesFlatSaid = false;
  FParaLimits = TParaLimits();
  FNoteIds[0] = FNoteIds[1] = TNoteIds();
  FSectionRefs.clear();
  try {
    // The master properties are emptied first and filled from the default paragraph style in
    // AfterRead, so nothing from earlier content of the document stays in them.
    DoPAP();
    DoCHP();
    // The theme comes before the styles so that the major and minor font names are already stored
    // when DoStyles runs. The part is optional.
    if (FManager->FDocxTheme) DoTheme();
    DoNumbering();  // also forgets the list instances of an earlier load
    // Read after the numbering because paragraph styles in WordprocessingML can refer to lists.
    if (FManager->FDocxStyles) DoStyles(FDoc->GetStyles(), FManager->FDocxStyles->GetStyles());
    // Notes and comments are read before the body, which holds the references to them.
    DoFootnotesEndnotes();
    DoComments();
    if (FManager->FDocument) {
      // The final section comes at the end of the body but is read before
      // it: the body's sections start from it.
      if (W::TCT_SectPr* sectPr = FManager->MainSectPr()) DoSEP(sectPr, FDoc->GetSEP());
      // The body of a right-to-left document, with the text boxes anchored
      // in it, holds its runs in visual order (the writer turns them back);
      // headers, footers, notes and comments keep the file's order. Headers and footers are read after the
      // body, when all its sections are known.
      FVisualOrder = FDoc->GetSEP() && FDoc->GetSEP()->FBiDi;
      try {
        DoMainBody();
      } catch (...) {
        // Both are reset here because the reader may be used again: the next load reads its notes
        // and comments before it assigns FVisualOrder, and a flag left on would have them read in
        // visual order.
        FVisualOrder = false;
        FVisualPending.clear();
        throw;
      }
      FVisualOrder = false;
      // Needs the sections gathered while the body was read, so it cannot move ahead of
      // DoMainBody.
      DoHeadersFooters();
    }
    DoAppAndCore();
    // Comes after the styles have been read, because it takes the default paragraph style from
    // them.
    AfterRead();
    Cleanup();
    // The file's track-changes setting is applied last, so that this line does not switch tracking
    // on while the loader is still adding content.
    if (TQELRevision* rev = FDoc->GetRevision()) rev->SetTrackChanges(FManager->FTrackRevisions);
  } catch (...) {
    // Closes the update and passes the error on. Nothing is rolled back here, so the document may
    // be left partly filled.
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

// Only clears the master paragraph properties; their new values come from AfterRead. DoCHP does
// the same for the character properties.
void TQELReadDOCX::DoPAP()
{
  if (TQELPAP* pap = FDoc->GetMasterPAP()) pap->Clear();
}

void TQELReadDOCX::DoCHP()
{
  if (TQELCHP* chp = FDoc->GetMasterCHP()) chp->Clear();
}

// Copies the Latin typefaces of the theme's heading (major) and body (minor) fonts into the styles
// object. Styles may name a font only by its theme role, such as "majorHAnsi", and these are the
// names behind such roles. A font node missing from the theme leaves the stored name as it was.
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

// Fills the document properties from the core part (title, author, dates) and the app part
// (template, company, application). Runs even when the package has no main document.
void TQELReadDOCX::DoAppAndCore()
{
  TQELDocumentProperties* props = FDoc->GetDocumentProps();
  if (!props) return;
  // Cleared first so that properties the file does not mention do not keep values from an earlier
  // document.
  props->Clear();
  // Elements are looked up with their usual prefixes written out. Some names differ between file
  // and model: dc:creator becomes the author, cp:keywords the tags and dc:description the comment.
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
      // A missing or empty element leaves the date as Clear set it, instead of converting an empty
      // text.
      if (n && !n->GetContent().empty()) ADest = n->GetAsDateTime();
    };
    date(u"cp:lastPrinted", props->FLastPrinted);
    date(u"dcterms:created", props->FCreated);
    date(u"dcterms:modified", props->FLastModified);
  }
  // The extended properties normally use a default namespace, hence names without a prefix here.
  if (const TXpgDOMNode* app = FManager->FDocPropsApp->GetRoot()->Find(u"Properties", false)) {
    props->FTemplate = app->GetContent(u"Template");
    props->FApplication = app->GetContent(u"Application");
    props->FCompany = app->GetContent(u"Company");
    props->FHyperlinkBase = app->GetContent(u"HyperlinkBase");
    props->FAppVersion = app->GetContent(u"AppVersion");
  }
}

// Merges the default paragraph style's paragraph and character properties into the masters that
// DoPAP and DoCHP emptied. Without styles or a default paragraph style the masters stay as they
// are.
void TQELReadDOCX::AfterRead()
{
  TQELStyles* styles = FDoc->GetStyles();
  TQELParaStyle* def = styles ? styles->DefaultPara() : nullptr;
  if (!def) return;
  if (TQELPAP* pap = FDoc->GetMasterPAP()) pap->Merge(def->FPAPX.get());
  if (TQELCHP* chp = FDoc->GetMasterCHP()) chp->Merge(def->FCHPX.get());
}

// Combines the character runs of the top-level items not yet handled. With FCombined at 40 and 42
// items in the document, only items 40 and 41 are visited.
void TQELReadDOCX::Cleanup()
{
  // The body of a right-to-left document holds its runs in visual order, and this pass leaves them
  // as they were read. It is the same test that sets FVisualOrder.
  if (FDoc->GetSEP() && FDoc->GetSEP()->FBiDi) return;
  TQELLogParas* paras = FDoc->GetLogParas();
  if (!paras) return;
  // The items before FCombined were combined while the body was read.
  for (int32_t i = FCombined; i < paras->Count(); ++i) CleanupItem(paras->GetItems(i));
}

// Handles a complete list from its first item, unlike Cleanup, since FCombined counts top-level
// items only. A null list is ignored.
void TQELReadDOCX::CleanupParas(TQELLogParas* AParas)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) CleanupItem(AParas->GetItems(i));
}

// Combines the runs of a paragraph, or goes through the cells of a table. Each cell holds a
// paragraph list of its own, so CleanupParas and this method call each other once per level of
// nested tables. Items of other kinds are left alone.
void TQELReadDOCX::CleanupItem(TQELLogParaItem* AItem)
{
  // The type tag is what makes the static_cast below valid; tables are recognised by their class
  // instead.
  if (AItem->Type_() == alptPara) {
    static_cast<TQELLogPara*>(AItem)->GetCharRuns()->Combine();
  } else if (auto* table = dynamic_cast<TQELTable*>(AItem)) {
    for (int32_t r = 0; r < table->Count(); ++r) {
      TQELTableRow* row = table->GetRows(r);
      for (int32_t c = 0; c < row->Count(); ++c) CleanupParas(row->GetCells(c)->GetParas());
    }
  }
}

// True when nothing begun earlier is still waiting for its end: no bookmark, comment, revision,
// permission or field, no form field being read, no pending markup and no tracked change on the
// current run. A single open one gives false. It changes nothing, so it can be asked at any point
// of the read.
bool TQELReadDOCX::NoRangeOpen() const
{
  return FBookmarks.empty() && FComments.empty() && FRevisions.empty() && FPermissions.empty() &&
         FFieldsStack.empty() && !FInFormField && !FPendingMarkup && !FCurrRunTrackChange;
}

// Applies a styles part given as text to ADoc, without a package around it. A temporary reader is
// made just to reach DoStyles, so the other steps of a load do not happen: the master properties
// are neither cleared nor merged with the default style, and there is no BeginUpdate and EndUpdate
// pair here. A null document is ignored.
void QELReadXmlDefaultStyles(TQELLogDocEditor* ADoc, const std::u16string& AXml)
{
  if (!ADoc) return;
  // The parser reads bytes, so the text is converted to UTF-8, which is also the encoding the
  // declaration in QELDocxDefaultStyles names.
  const std::string bytes = U8(AXml);
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  // Writing leaves the position at the end of the stream, so without this the parser would find
  // nothing to read.
  stream.SetPosition(0);
  W::TDocxStyles styles;
  styles.LoadFromStream(stream);
  TQELReadDOCX reader(ADoc);
  reader.DoStyles(ADoc->GetStyles(), styles.GetStyles());
}

// A styles part in the form QELReadXmlDefaultStyles takes; the adjacent literals join into one
// string. basedOn, next and link refer to a styleId, not to the displayed name, so a changed id
// has to be changed in each reference, and linked pairs such as Heading1 and Heading1Char repeat
// the same formatting. Font sizes are in half-points (28 is 14 pt), spacing, indents and cell
// margins in twentieths of a point (108 is 5.4 pt), borders in eighths (4 is 0.5 pt). Outline
// levels count from 0; TOCHeading's 9 means body text, which takes it out of the levels inherited
// from Heading1.
const std::u16string_view QELDocxDefaultStyles =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    u"<w:styles xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    u"\t<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
    u"\t\t<w:name w:val=\"Normal\"/>"
    u"\t\t<w:qFormat/>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    u"\t\t<w:name w:val=\"Default Paragraph Font\"/>"
    u"\t\t<w:uiPriority w:val=\"1\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
    u"\t\t<w:name w:val=\"Normal Table\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:qFormat/>"
    u"\t\t<w:tblPr>"
    u"\t\t\t<w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t<w:tblCellMar>"
    u"\t\t\t\t<w:top w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:left w:w=\"108\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:bottom w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:right w:w=\"108\" w:type=\"dxa\"/>"
    u"\t\t\t</w:tblCellMar>"
    u"\t\t</w:tblPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"table\" w:styleId=\"TableGrid\">"
    u"\t\t<w:name w:val=\"Table Grid\"/>"
    u"\t\t<w:basedOn w:val=\"TableNormal\"/>"
    u"\t\t<w:uiPriority w:val=\"59\"/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:tblPr>"
    u"\t\t\t<w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t<w:tblBorders>"
    u"\t\t\t\t<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t\t<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t\t<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t\t<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t\t<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t\t<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    u"\t\t\t</w:tblBorders>"
    u"\t\t\t<w:tblCellMar>"
    u"\t\t\t\t<w:top w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:left w:w=\"108\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:bottom w:w=\"0\" w:type=\"dxa\"/>"
    u"\t\t\t\t<w:right w:w=\"108\" w:type=\"dxa\"/>"
    u"\t\t\t</w:tblCellMar>"
    u"\t\t</w:tblPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\">"
    u"\t\t<w:name w:val=\"No List\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\">"
    u"\t\t<w:name w:val=\"footnote text\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"FootnoteTextChar\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:sz w:val=\"20\"/>"
    u"\t\t\t<w:szCs w:val=\"20\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"FootnoteTextChar\">"
    u"\t\t<w:name w:val=\"Footnote Text Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"FootnoteText\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:sz w:val=\"20\"/>"
    u"\t\t\t<w:szCs w:val=\"20\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"FootnoteReference\">"
    u"\t\t<w:name w:val=\"footnote reference\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:vertAlign w:val=\"superscript\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"EndnoteText\">"
    u"\t\t<w:name w:val=\"endnote text\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"EndnoteTextChar\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:sz w:val=\"20\"/>"
    u"\t\t\t<w:szCs w:val=\"20\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"EndnoteTextChar\">"
    u"\t\t<w:name w:val=\"Endnote Text Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"EndnoteText\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:sz w:val=\"20\"/>"
    u"\t\t\t<w:szCs w:val=\"20\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"EndnoteReference\">"
    u"\t\t<w:name w:val=\"endnote reference\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:vertAlign w:val=\"superscript\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"Hyperlink\">"
    u"\t\t<w:name w:val=\"Hyperlink\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:color w:val=\"0000FF\" w:themeColor=\"hyperlink\"/>"
    u"\t\t\t<w:u w:val=\"single\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"BalloonText\">"
    u"\t\t<w:name w:val=\"Balloon Text\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"BalloonTextChar\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:ascii=\"Tahoma\" w:hAnsi=\"Tahoma\" w:cs=\"Tahoma\"/>"
    u"\t\t\t<w:sz w:val=\"16\"/>"
    u"\t\t\t<w:szCs w:val=\"16\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"BalloonTextChar\">"
    u"\t\t<w:name w:val=\"Balloon Text Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"BalloonText\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:ascii=\"Tahoma\" w:hAnsi=\"Tahoma\" w:cs=\"Tahoma\"/>"
    u"\t\t\t<w:sz w:val=\"16\"/>"
    u"\t\t\t<w:szCs w:val=\"16\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\">"
    u"\t\t<w:name w:val=\"No List\"/>"
    u"\t\t<w:uiPriority w:val=\"99\"/>"
    u"\t\t<w:semiHidden/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">"
    u"\t\t<w:name w:val=\"List Paragraph\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:uiPriority w:val=\"34\"/>"
    u"\t\t<w:qFormat/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:ind w:left=\"720\"/>"
    u"\t\t\t<w:contextualSpacing/>"
    u"\t\t</w:pPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading1\">"
    u"\t\t<w:name w:val=\"heading 1\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:next w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"Heading1Char\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:qFormat/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:keepNext/>"
    u"\t\t\t<w:keepLines/>"
    u"\t\t\t<w:spacing w:before=\"480\" w:after=\"0\"/>"
    u"\t\t\t<w:outlineLvl w:val=\"0\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"2E74B5\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>"
    u"\t\t\t<w:sz w:val=\"28\"/>"
    u"\t\t\t<w:szCs w:val=\"28\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading2\">"
    u"\t\t<w:name w:val=\"heading 2\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:next w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"Heading2Char\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:qFormat/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:keepNext/>"
    u"\t\t\t<w:keepLines/>"
    u"\t\t\t<w:spacing w:before=\"200\" w:after=\"0\"/>"
    u"\t\t\t<w:outlineLvl w:val=\"1\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/>"
    u"\t\t\t<w:sz w:val=\"26\"/>"
    u"\t\t\t<w:szCs w:val=\"26\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading3\">"
    u"\t\t<w:name w:val=\"heading 3\"/>"
    u"\t\t<w:basedOn w:val=\"Normal\"/>"
    u"\t\t<w:next w:val=\"Normal\"/>"
    u"\t\t<w:link w:val=\"Heading3Char\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:unhideWhenUsed/>"
    u"\t\t<w:qFormat/>"
    u"\t\t<w:pPr>"
    u"\t\t\t<w:keepNext/>"
    u"\t\t\t<w:keepLines/>"
    u"\t\t\t<w:spacing w:before=\"200\" w:after=\"0\"/>"
    u"\t\t\t<w:outlineLvl w:val=\"2\"/>"
    u"\t\t</w:pPr>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading1Char\">"
    u"\t\t<w:name w:val=\"Heading 1 Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"Heading1\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"2E74B5\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>"
    u"\t\t\t<w:sz w:val=\"28\"/>"
    u"\t\t\t<w:szCs w:val=\"28\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading2Char\">"
    u"\t\t<w:name w:val=\"Heading 2 Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"Heading2\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/>"
    u"\t\t\t<w:sz w:val=\"26\"/>"
    u"\t\t\t<w:szCs w:val=\"26\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading3Char\">"
    u"\t\t<w:name w:val=\"Heading 3 Char\"/>"
    u"\t\t<w:basedOn w:val=\"DefaultParagraphFont\"/>"
    u"\t\t<w:link w:val=\"Heading3\"/>"
    u"\t\t<w:uiPriority w:val=\"9\"/>"
    u"\t\t<w:rPr>"
    u"\t\t\t<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/>"
    u"\t\t\t<w:b/>"
    u"\t\t\t<w:bCs/>"
    u"\t\t\t<w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/>"
    u"\t\t</w:rPr>"
    u"\t</w:style>"
    u"<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\">"
    u"  <w:name w:val=\"TOC Heading\"/>"
    u"  <w:basedOn w:val=\"Heading1\"/>"
    u"  <w:next w:val=\"Normal\"/>"
    u"  <w:uiPriority w:val=\"39\"/>"
    u"  <w:unhideWhenUsed/>"
    u"  <w:qFormat/>"
    u"  <w:pPr>"
    u"    <w:outlineLvl w:val=\"9\"/>"
    u"  </w:pPr>"
    u"</w:style>"
    u"<w:style w:type=\"paragraph\" w:styleId=\"TOC1\">"
    u"  <w:name w:val=\"toc 1\"/>"
    u"  <w:basedOn w:val=\"Normal\"/>"
    u"  <w:next w:val=\"Normal\"/>"
    u"  <w:autoRedefine/>"
    u"  <w:uiPriority w:val=\"39\"/>"
    u"  <w:unhideWhenUsed/>"
    u"  <w:pPr>"
    u"    <w:spacing w:after=\"100\"/>"
    u"  </w:pPr>"
    u"</w:style>"
    u"</w:styles>";
