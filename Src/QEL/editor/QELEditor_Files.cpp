// Loading and saving by file extension. A load reads the file once, into a
// document of its own; only when that read succeeds does the main document
// take over its content (the main document object stays: hosts hold it),
// so a failed load (wrong password, truncated file, reader error) leaves
// the document, its undo list and its macro as they were.
//
// Encrypted DOCX: a .docx that is a compound file is decrypted with the
// engine's password (or the one the password event supplies) before
// anything is read; a failure raises the fixed outcome text ("Wrong
// password", "Missing password", ...), never the password itself. With a
// password set, DOCX saves write the encrypted compound file.
#include "QEL/editor/QELEditor.h"

#include <string>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "PDF/QELWritePDF.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELRevision.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaginate.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

// The whole file, read once.
std::unique_ptr<TMemoryStream> EditorReadFile(const std::u16string& AFilename)
{
  TFileStream file(AFilename, fmOpenRead | fmShareDenyNone);
  auto bytes = std::make_unique<TMemoryStream>();
  const int64_t size = file.GetSize();
  if (size > 0) bytes->CopyFrom(file, size);
  bytes->SetPosition(0);
  return bytes;
}

// The DOCX package in AStream from its position: AStream itself, or, when
// it holds an encrypted compound file, its decryption (kept alive by
// AHolder). A decryption that fails raises the outcome's fixed text.
TStream& EditorPackage(TStream& AStream, const std::u16string& APassword, const TQELPasswordEvent& AOnPassword,
                       std::unique_ptr<TXLSEncryption>& AHolder)
{
  TXLSCryptoResult result = xcrUnknown;
  AHolder = XLSDecryptPackage(AStream, APassword, AOnPassword, result);
  if (!AHolder) return AStream;
  if (result != xcrOk) throw QELException(XLSCryptoResultText(result));
  TStream& plain = AHolder->GetOutStream();
  plain.SetPosition(0);
  return plain;
}

// Reads the DOCX package (plain or encrypted) in AStream from its position
// into ADoc.
void EditorReadDocx(TQELLogDocEditor* ADoc, TStream& AStream, const std::u16string& APassword,
                    const TQELPasswordEvent& AOnPassword)
{
  std::unique_ptr<TXLSEncryption> holder;
  TStream& package = EditorPackage(AStream, APassword, AOnPassword, holder);
  TQELReadDOCX reader(ADoc);
  reader.LoadFromStream(package);
  // A sound package without a main document part is no document: it does
  // not replace the open one with an empty page.
  if (!reader.FManager || !reader.FManager->FDocument || !reader.FManager->FDocument->FBody)
    throw QELException(u"The package holds no document");
}

}  // namespace

void TQELEditor::PrepareDoc(TQELLogDocEditor* ADoc)
{
  ADoc->Clear();
  QELReadXmlDefaultStyles(ADoc, std::u16string(QELDocxDefaultStyles));
}

std::unique_ptr<TQELLogDocEditor> TQELEditor::NewLoadTarget(TQELLogDocEditor* AFor)
{
  // Read as the document it is for would be: same error collector (whose
  // raising settings apply), resolutions, change tracking and author.
  TQELLogDocument* main = AFor->GetParentDoc() ? AFor->GetParentDoc() : AFor;
  auto doc = std::make_unique<TQELLogDocEditor>(AFor->GetType(), main->GetErrors(), AFor->GetParentDoc());
  TQELLogParas* from = main->GetLogParas();
  TQELLogParas* to = doc->GetLogParas();
  to->SetPPIX(from->GetPPIX());
  to->SetPPIY(from->GetPPIY());
  to->SetInheritCHPX(from->GetInheritCHPX());
  if (!AFor->GetParentDoc()) doc->GetRevision()->SetTrackChanges(AFor->GetRevision()->GetTrackChanges());
  doc->FAuthor = AFor->FAuthor;
  doc->FInitials = AFor->FInitials;
  doc->FSubDocType = AFor->FSubDocType;
  return doc;
}

void TQELEditor::LoadChecked(const std::function<void(TQELLogDocEditor*)>& AReader)
{
  std::unique_ptr<TQELLogDocEditor> loaded = NewLoadTarget(FMainDoc);
  PrepareDoc(loaded.get());
  AReader(loaded.get());
  // The read worked: the main document takes the content over. Its
  // sub-documents go with the old content, so the focus returns to the
  // main text first, and whatever the engine kept of the old content
  // (undo records, the graphic editor, measured rows) lets go.
  for (TQELLogDocEditor* doc : FHookedDocs)
    if (doc != FMainDoc && DocAlive(doc)) Unhook(doc);
  FHookedDocs.clear();
  if (FFocusDoc) FFocusDoc->FFocused = false;
  FFocusDoc = FMainDoc;
  ClearGrEditor();
  Clear();
  FMainDoc->MoveContentFrom(*loaded);
  loaded.reset();
  ContentReplaced();
  FMainDoc->GetLogParas()->Validate();
  if (FMainDoc->GetLogParas()->Count() == 0) FMainDoc->GetLogParas()->AppendPara(u"");
  SetFocusDoc(FMainDoc);
  FMainDoc->GetCaretPos()->Clear();
  FMainDoc->GetCaretPos()->Reset(FMainDoc->GetLogParas()->First());
  FMainDoc->SetDirty(true);
  FModified = false;
}

void TQELEditor::ContentReplaced()
{
  // The master records are the content's: the layout and the caret-row
  // measurer take the new ones; the mouse responder forgets the pages and
  // rows of the old layout.
  if (TQELPaginatorImpl* paginator = FPaginator->FPaginator.get()) {
    paginator->FMasterCHP = FMainDoc->GetMasterCHP();
    paginator->FMasterPAP = FMainDoc->GetMasterPAP();
  }
  FCaretRow = std::make_unique<TQELCaretRowEditor>(FTempGDI ? FTempGDI : FGDI, FMainDoc->GetMasterCHP(),
                                                   FPaintDoc->FArea.get());
  FDefMouseResponder->RemoveTableTimer();
  FDefMouseResponder->FCurrPage = nullptr;
  FDefMouseResponder->FTimerPage = nullptr;
  FDefMouseResponder->FCurrHitArea = nullptr;
  FDefMouseResponder->FObject = nullptr;
  FDefMouseResponder->FSelState = amssNone;
  FDefMouseResponder->FGrSizeLine.reset();
}

void TQELEditor::AfterFileRead()
{
  if (FAfterFileReadEvent) FAfterFileReadEvent(this);
  CalcArea();
  FScrollX = 0;
  FScrollY = 0;
  FMainDoc->SetRepaint(true);
  UpdateUI();
  CaretPosChanged();
}

void TQELEditor::LoadFromFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
  // The document component's decision: what the bytes say, else what the
  // extension says; it raises, naming the file, for bytes it refuses.
  std::u16string warning;
  int32_t warningNo = 0;
  const TQELFileType type = VersoDecideLoad(*bytes, AFilename, warning, warningNo);
  std::function<void(TQELLogDocEditor*, TStream&)> read;
  switch (type) {
    case aftDOCX:
      read = [this](TQELLogDocEditor* ADoc, TStream& AStream) { EditorReadDocx(ADoc, AStream, FPassword, FPasswordEvent); };
      break;
    case aftRTF:
      read = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadRTF(ADoc).LoadFromStream(AStream, false); };
      break;
    case aftHTML:
      read = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadHTML(ADoc).LoadFromStream(AStream, false); };
      break;
    case aftTXT:
      read = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELImportText(ADoc).LoadFromStream(AStream, false); };
      break;
    case aftODT:
      read = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadODT(ADoc).LoadFromStream(AStream); };
      break;
    case aftDOC:
      read = [](TQELLogDocEditor* ADoc, TStream& AStream) { TQELReadDOC(ADoc).LoadFromStream(AStream); };
      break;
    default:
      throw QELException(u"Do not know how to read this file.");
  }
  LoadChecked([&](TQELLogDocEditor* ADoc) {
    if (!warning.empty())
      if (TQELErrorManager* errors = ADoc->GetErrors()) errors->Warning(warning, warningNo);
    read(ADoc, *bytes);
  });
  if (FMainDoc->GetDocumentProps()) FMainDoc->GetDocumentProps()->FFilename = AFilename;
  AfterFileRead();
}

void TQELEditor::LoadFromStream(TStream& AStream)
{
  LoadChecked([&](TQELLogDocEditor* ADoc) { EditorReadDocx(ADoc, AStream, FPassword, FPasswordEvent); });
  CalcArea();
  UpdateUI();
}

void TQELEditor::LoadFromStreamRTF(TStream& AStream)
{
  LoadChecked([&](TQELLogDocEditor* ADoc) { TQELReadRTF(ADoc).LoadFromStream(AStream, false); });
  CalcArea();
  UpdateUI();
}

void TQELEditor::LoadFromStreamHTML(TStream& AStream)
{
  // HTML replaces the focus document's body only: the main document's
  // whole content, or a header's, note's or text box's body (read into a
  // sub-document of the same main document, sharing its stores).
  if (FFocusDoc == FMainDoc) {
    LoadChecked([&](TQELLogDocEditor* ADoc) { TQELReadHTML(ADoc).LoadFromStream(AStream, false); });
  } else {
    std::unique_ptr<TQELLogDocEditor> loaded = NewLoadTarget(FFocusDoc);
    TQELReadHTML(loaded.get()).LoadFromStream(AStream, false);
    Clear();
    ClearGrEditor();
    FFocusDoc->MoveContentFrom(*loaded);
    loaded.reset();
    ContentReplaced();
    FFocusDoc->GetLogParas()->Validate();
    if (FFocusDoc->GetLogParas()->Count() == 0) FFocusDoc->GetLogParas()->AppendPara(u"");
    FFocusDoc->GetCaretPos()->Clear();
    FFocusDoc->GetCaretPos()->Reset(FFocusDoc->GetLogParas()->First());
    FFocusDoc->SetDirty(true);
    // A header's, note's or text box's new body changes the document.
    FModified = true;
  }
  UpdateUI();
  if (FAfterFileReadEvent) FAfterFileReadEvent(this);
  CalcArea();
  UpdateUI();
}

void TQELEditor::LoadFromStrings(TStringList& AStrings)
{
  TMemoryStream stream;
  AStrings.SaveToStream(stream);
  stream.SetPosition(0);
  LoadFromStreamHTML(stream);
}

void TQELEditor::SaveToFile(const std::u16string& AFilename, bool AExport)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const std::u16string ext = AnsiUpperCase(ExtractFileExt(AFilename));
  if (ext != u".RTF" && ext != u".DOCX" && ext != u".PDF" && ext != u".HTM" && ext != u".HTML" && ext != u".TXT")
    throw QELException(u"Do not know how to write file type \"" + ext + u"\"");
  if (!AExport && FMainDoc->GetDocumentProps()) FMainDoc->GetDocumentProps()->FFilename = AFilename;
  if (ext == u".RTF") {
    TQELWriteRTF(FMainDoc).SaveToFile(AFilename, nullptr);
  } else if (ext == u".DOCX") {
    if (!FPassword.empty()) {
      WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream); });
    } else {
      TQELWriteDOCX(FMainDoc).SaveToFile(AFilename);
    }
  } else if (ext == u".PDF") {
    TQELWritePDF writer(nullptr);
    writer.SetDocument(FMainDoc);
    writer.SaveToFile(AFilename);
    // The export laid the document out for print.
    FMainDoc->SetDirty(true);
    UpdateUI();
  } else if (ext == u".HTM" || ext == u".HTML") {
    TQELWriteHTML(FMainDoc).SaveToFile(AFilename);
  } else {
    // The text file every writer of the library makes: UTF-8, CR LF.
    WriteFileAtomic(AFilename, QELTextFileBytes(*FMainDoc));
  }
  // The document is in the file (a PDF is a print, not a copy to edit).
  if (!AExport && ext != u".PDF") FModified = false;
}

void TQELEditor::SaveToStream(TStream& AStream)
{
  // The writer encrypts the package when it has a password.
  TQELWriteDOCX writer(FMainDoc);
  writer.SetPassword(FPassword);
  writer.SaveToStream(AStream);
}

void TQELEditor::SaveToStreamRTF(TStream& AStream) { TQELWriteRTF(FMainDoc).SaveToStream(AStream, nullptr); }

void TQELEditor::SaveToFilePDF(const std::u16string& AFilename, bool APDFA, const std::u16string& AOpenPassword,
                               const std::u16string& APermissionsPassword, uint32_t APermissions)
{
  TQELWritePDF writer(nullptr, APDFA, AOpenPassword, APermissionsPassword, TQELPdfEncryptionPermissions(APermissions));
  writer.SetDocument(FMainDoc);
  writer.SaveToFile(AFilename);
  FMainDoc->SetDirty(true);
}
