// TOPC_DOCX: the WordprocessingML layout of a package (QELReadWriteOPC5.h).
#include "QEL/docx/QELReadWriteOPC5.h"

#include <utility>

#include "Platform/Strings.h"

namespace {

// Maps the parts of a word-processing package onto items of the generic container tree, for both
// reading and writing. Relationship types are the search keys: the main document hangs from FRoot,
// and the styles, headers, notes and similar parts hang from FDocument. OpenRead or CreateDocument
// sets FDocument, so one of them comes before the other calls. FCurrItem is the part being worked
// on and owns images added meanwhile, while FResultList holds the matches of the latest image,
// header or footer search. Both refer to items of the tree, so they are dropped when the tree is
// closed or replaced.
std::u16string DocxStr(std::u16string_view S)
{
  return std::u16string(S);
}

}  // namespace


TOPC_DOCX::TOPC_DOCX() : FResultList(std::make_unique<TOPCItemList>())
{
  FContentTypes->SetDefaultDOCX();
  // The spreadsheet layout sets this same flag to true, so base class code that tests it can act
  // differently for the two kinds of package.
  FAutoCheckout = false;
  FXmlns = DocxStr(QELOPCDocx::kRelsNamespace);
}

TOPC_DOCX::~TOPC_DOCX()
{
  FResultList.reset();
}

void TOPC_DOCX::OpenRead(TStream& AStream, bool AUseAlternateZip)
{
  // A closed container's tree is about to be replaced: nothing may point
  // into the old one. (An open one refuses, keeping everything.)
  if (FState == opcsClosed) {
    FResultList->Clear();
    FDocument = FCurrItem = FNumbering = FStyles = nullptr;
  }
  TOPCContainer::OpenRead(AStream, AUseAlternateZip);
  TOPCItemList docs;
  // Exactly one main document is accepted: no match raises the first error, two or more the
  // second. FDocument is assigned only after both checks, so it stays null when either one throws.
  FRoot->FindByType(DocxStr(QELOPCDocx::kRelOfficeDocument), docs, true);
  if (docs.Count() == 0) throw EOPCError(u"Can not find document in OPC");
  if (docs.Count() > 1) throw EOPCError(u"More than one document in OPC");
  FDocument = docs.GetItems(0);
}

// FDocument is not reset here. CreateDocument refuses to run while it is set, and Close is what
// makes it null again between two packages.
void TOPC_DOCX::OpenWrite(TStream& AStream, bool AUseAlternateZip)
{
  TOPCContainer::OpenWrite(AStream, AUseAlternateZip);
}

// The base class closes first; if it throws, the pointers and the result list keep their values.
void TOPC_DOCX::Close()
{
  TOPCContainer::Close();
  FDocument = FNumbering = FStyles = FCurrItem = nullptr;
  FResultList->Clear();
}

void TOPC_DOCX::ItemClose(TOPCItem* AItem)
{
  // The state is tested before the base call, which may change it. Closing an item that was being
  // written ends its role as image owner, so the images of a header must be added before that
  // header is closed. Closing an item that was being read leaves FCurrItem alone.
  if (AItem && AItem->FState == opcsWrite) FCurrItem = nullptr;
  TOPCContainer::ItemClose(AItem);
}

// Serves parts whose item need not be remembered. The stream is taken while the item is open and
// belongs to the caller; a missing part gives null, not an exception.
std::unique_ptr<TStream> TOPC_DOCX::ReadPart(TOPCItem* AOwner, const std::u16string& AType)
{
  TOPCItem* item = ItemOpenRead(AOwner, AType);
  if (!item) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(item);
  ItemClose(item);
  return s;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadDocument()
{
  // The lookup replaces the FDocument found by OpenRead. If it fails, FDocument becomes null and
  // the image, header and footer searches then return false.
  FDocument = ItemOpenRead(FRoot.get(), DocxStr(QELOPCDocx::kRelOfficeDocument));
  if (!FDocument) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(FDocument);
  ItemClose(FDocument);
  return s;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadStyles()
{
  FStyles = ItemOpenRead(FDocument, DocxStr(QELOPCDocx::kRelStyles));
  if (!FStyles) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(FStyles);
  ItemClose(FStyles);
  return s;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadNumbering()
{
  // The item stays in FNumbering after it is closed because ReadNumberingImages searches below it.
  // Without an earlier successful call to this method, that search has nothing to look in.
  FNumbering = ItemOpenRead(FDocument, DocxStr(QELOPCDocx::kRelNumbering));
  if (!FNumbering) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(FNumbering);
  ItemClose(FNumbering);
  return s;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadSettings()
{
  return ReadPart(FDocument, DocxStr(QELOPCDocx::kRelSettings));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadTheme()
{
  return ReadPart(FDocument, DocxStr(QELOPCDocx::kRelTheme));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadFootnotes()
{
  return ReadPart(FDocument, DocxStr(QELOPCDocx::kRelFootnotes));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadEndnotes()
{
  return ReadPart(FDocument, DocxStr(QELOPCDocx::kRelEndnotes));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadComments()
{
  return ReadPart(FDocument, DocxStr(QELOPCDocx::kRelComments));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadDocPropsCore()
{
  // Document properties belong to the package itself, so the owner is FRoot and not FDocument.
  return ReadPart(FRoot.get(), DocxStr(QELOPCDocx::kRelCoreProperties));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadDocPropsApp()
{
  return ReadPart(FRoot.get(), DocxStr(QELOPCDocx::kRelExtendedProperties));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadHeader(const std::u16string& ArId)
{
  // A document can have several headers of the same relationship type, so the id picks the one
  // wanted.
  FCurrItem = ItemOpenRead(FDocument, DocxStr(QELOPCDocx::kRelHeader), ArId);
  if (!FCurrItem) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(FCurrItem);
  ItemClose(FCurrItem);
  return s;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadFooter(const std::u16string& ArId)
{
  FCurrItem = ItemOpenRead(FDocument, DocxStr(QELOPCDocx::kRelFooter), ArId);
  if (!FCurrItem) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(FCurrItem);
  ItemClose(FCurrItem);
  return s;
}

bool TOPC_DOCX::ReadDocImages()
{
  // Emptied before the check, so a false result never leaves matches of an earlier search behind.
  FResultList->Clear();
  if (!FDocument) return false;
  return FDocument->FindByType(DocxStr(QELOPCDocx::kRelImage), *FResultList, true);
}

bool TOPC_DOCX::ReadNumberingImages()
{
  FResultList->Clear();
  if (!FNumbering) return false;
  return FNumbering->FindByType(DocxStr(QELOPCDocx::kRelImage), *FResultList, true);
}

bool TOPC_DOCX::ReadHeaderFooterImages()
{
  FResultList->Clear();
  if (!FDocument) return false;
  const std::u16string image = DocxStr(QELOPCDocx::kRelImage);
  for (const std::u16string_view kind :
       {QELOPCDocx::kRelHeader, QELOPCDocx::kRelFooter, QELOPCDocx::kRelFootnotes, QELOPCDocx::kRelEndnotes}) {
    TOPCItemList parts;
    FDocument->FindByType(DocxStr(kind), parts, true);
    // Each part's images are searched with false as the last argument, so that they gather in the
    // one list emptied at the top.
    for (int32_t i = 0; i < parts.Count(); ++i) parts.GetItems(i)->FindByType(image, *FResultList, false);
  }
  // The total decides, not the last search: two images in a header and none in the endnotes still
  // give true.
  return FResultList->Count() > 0;
}

bool TOPC_DOCX::FindHeaders()
{
  FResultList->Clear();
  return FDocument && FDocument->FindByType(DocxStr(QELOPCDocx::kRelHeader), *FResultList, true);
}

bool TOPC_DOCX::FindFooters()
{
  FResultList->Clear();
  return FDocument && FDocument->FindByType(DocxStr(QELOPCDocx::kRelFooter), *FResultList, true);
}

bool TOPC_DOCX::ReadHyperlinks(TStringList& AList)
{
  if (FDocument) {
    const std::u16string hyperlink = DocxStr(QELOPCDocx::kRelHyperlink);
    for (int32_t i = 0; i < FDocument->Count(); ++i) {
      const TOPCItem* item = FDocument->GetItems(i);
      // Each link becomes "id;target", such as "rId4;page.htm". A target may contain semicolons
      // itself, so split at the first one.
      if (item->FType == hyperlink) AList.Add(item->GetId() + u";" + item->GetTarget());
    }
  }
  // Entries are added to whatever the caller's list holds, so the result says whether links were
  // found only if the list came in empty.
  return AList.Count() > 0;
}

std::unique_ptr<TStream> TOPC_DOCX::ReadImage(const std::u16string& ArId, std::u16string& AName)
{
  (void)ArId;
  (void)AName;
  return nullptr;
}

// Guard for the creating methods: it stops a part from being attached to a null owner when
// CreateDocument has not run.
TOPCItem* TOPC_DOCX::DocumentOrRaise() const
{
  if (!FDocument) throw EOPCError(u"Can not find document in OPC");
  return FDocument;
}

TOPCItem* TOPC_DOCX::CreateDocument()
{
  if (FDocument) throw EOPCError(u"OPC already has a document");
  // The targets of the dependent parts are relative to this one, so "styles.xml" under the
  // document means word/styles.xml.
  FDocument = ItemCreate(FRoot.get(), DocxStr(QELOPCDocx::kRelOfficeDocument), u"word/document.xml", DocxStr(QELOPCDocx::kCtDocumentMain));
  return FDocument;
}

TOPCItem* TOPC_DOCX::CreateStyles()
{
  return ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelStyles), u"styles.xml", DocxStr(QELOPCDocx::kCtStyles));
}

TOPCItem* TOPC_DOCX::CreateComments()
{
  return ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelComments), u"comments.xml", DocxStr(QELOPCDocx::kCtComments));
}

TOPCItem* TOPC_DOCX::CreateNumbering()
{
  // Numbering becomes the current item, so AddImage attaches bullet pictures to it and not to the
  // document. CreateStyles and CreateComments leave FCurrItem unchanged.
  FCurrItem = ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelNumbering), u"numbering.xml", DocxStr(QELOPCDocx::kCtNumbering));
  return FCurrItem;
}

TOPCItem* TOPC_DOCX::CreateFootnotes()
{
  FCurrItem = ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelFootnotes), u"footnotes.xml", DocxStr(QELOPCDocx::kCtFootnotes));
  return FCurrItem;
}

TOPCItem* TOPC_DOCX::CreateEndnotes()
{
  FCurrItem = ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelEndnotes), u"endnotes.xml", DocxStr(QELOPCDocx::kCtEndnotes));
  return FCurrItem;
}

TOPCItem* TOPC_DOCX::CreateHeader(int32_t AIndex)
{
  // An index of 2 gives "header2.xml"; the caller keeps the indexes distinct.
  FCurrItem = ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelHeader), u"header" + IntToStr(AIndex) + u".xml",
                         DocxStr(QELOPCDocx::kCtHeader));
  return FCurrItem;
}

TOPCItem* TOPC_DOCX::CreateFooter(int32_t AIndex)
{
  FCurrItem = ItemCreate(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelFooter), u"footer" + IntToStr(AIndex) + u".xml",
                         DocxStr(QELOPCDocx::kCtFooter));
  return FCurrItem;
}

TOPCItem* TOPC_DOCX::AddWithData(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                                 const std::u16string& AContentType, TStream& AStream)
{
  // Checked before the item is created, so a closed package gains no item without data.
  if (!FZIP) throw EOPCError(u"OPC is not open");
  TOPCItem* item = ItemCreate(AOwner, AType, ATarget, AContentType);
  FZIP->Write(item->AbsolutePath(), item->FName, AStream);
  return item;
}

TOPCItem* TOPC_DOCX::AddDocPropsCore(TStream& AStream)
{
  return AddWithData(FRoot.get(), DocxStr(QELOPCDocx::kRelCoreProperties), u"docProps/core.xml", DocxStr(QELOPCDocx::kCtCoreProperties),
                     AStream);
}

TOPCItem* TOPC_DOCX::AddDocPropsApp(TStream& AStream)
{
  return AddWithData(FRoot.get(), DocxStr(QELOPCDocx::kRelExtendedProperties), u"docProps/app.xml",
                     DocxStr(QELOPCDocx::kCtExtendedProperties), AStream);
}

TOPCItem* TOPC_DOCX::AddSettings(TStream& AStream)
{
  return AddWithData(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelSettings), u"settings.xml", DocxStr(QELOPCDocx::kCtSettings), AStream);
}

TOPCItem* TOPC_DOCX::AddTheme(TStream& AStream)
{
  return AddWithData(DocumentOrRaise(), DocxStr(QELOPCDocx::kRelTheme), u"theme/theme" + IntToStr(1) + u".xml",
                     DocxStr(QELOPCDocx::kCtTheme), AStream);
}

TOPCItem* TOPC_DOCX::AddImage(int32_t AIndex, const std::u16string& AExt, TStream* AStream)
{
  // The image goes to the part being written, or to the document when there is none. With index 3
  // and extension "png", passed without a dot, the target is "media/image3.png".
  TOPCItem* owner = FCurrItem ? FCurrItem : DocumentOrRaise();
  TOPCItem* item = ItemCreate(owner, DocxStr(QELOPCDocx::kRelImage), u"media/image" + IntToStr(AIndex) + u"." + AExt, u"");
  // A null stream creates just the item, and the caller then has to supply the data through the
  // returned pointer.
  if (AStream) {
    if (!FZIP) throw EOPCError(u"OPC is not open");
    FZIP->Write(item->AbsolutePath(), item->FName, *AStream);
  }
  return item;
}
