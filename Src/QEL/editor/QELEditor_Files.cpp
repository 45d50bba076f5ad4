// Loading and saving by file extension. A load reads into a scratch
// document first; only when that read succeeds is the main document
// replaced, so a failed load (wrong password, truncated file, reader error)
// leaves the document, its undo list and its macro as they were.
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
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

// The rest of AStream, from its position, as a stream of its own.
std::unique_ptr<TMemoryStream> EditorCopyRest(TStream& AStream)
{
  auto copy = std::make_unique<TMemoryStream>();
  const int64_t rest = AStream.GetSize() - AStream.GetPosition();
  if (rest > 0) copy->CopyFrom(AStream, rest);
  copy->SetPosition(0);
  return copy;
}

// The whole file, read once.
std::unique_ptr<TMemoryStream> EditorReadFile(const std::u16string& AFilename)
{
  TFileStream file(AFilename, fmOpenRead | fmShareDenyNone);
  return EditorCopyRest(file);
}

// The DOCX package held in ABytes: ABytes itself, or, when ABytes is an
// encrypted compound file, its decryption (kept alive by AHolder). A
// decryption that fails raises the outcome's fixed text.
TStream& EditorPackage(TMemoryStream& ABytes, const std::u16string& APassword, const TQELPasswordEvent& AOnPassword,
                       std::unique_ptr<TXLSEncryption>& AHolder)
{
  ABytes.SetPosition(0);
  TXLSCryptoResult result = xcrUnknown;
  AHolder = XLSDecryptPackage(ABytes, APassword, AOnPassword, result);
  if (!AHolder) {
    ABytes.SetPosition(0);
    return ABytes;
  }
  if (result != xcrOk) throw QELException(XLSCryptoResultText(result));
  return AHolder->GetOutStream();
}

// Reads a DOCX from ABytes (plain or encrypted) into the engine.
template <class TLoad>
void EditorLoadDocx(TMemoryStream& ABytes, const std::u16string& APassword, const TQELPasswordEvent& AOnPassword,
                    TLoad ALoad)
{
  std::unique_ptr<TXLSEncryption> holder;
  TStream& package = EditorPackage(ABytes, APassword, AOnPassword, holder);
  ALoad([&package](TQELLogDocEditor* ADoc) {
    package.SetPosition(0);
    TQELReadDOCX reader(ADoc);
    reader.LoadFromStream(package);
    // A sound package without a main document part is no document: it
    // does not replace the open one with an empty page.
    if (!reader.FManager || !reader.FManager->FDocument || !reader.FManager->FDocument->FBody)
      throw QELException(u"The package holds no document");
  });
}

}  // namespace

void TQELEditor::PrepareDoc(TQELLogDocEditor* ADoc)
{
  ADoc->Clear();
  QELReadXmlDefaultStyles(ADoc, std::u16string(QELDocxDefaultStyles));
}

void TQELEditor::LoadChecked(const std::function<void(TQELLogDocEditor*)>& AReader)
{
  {
    TQELErrorManager trialErrors;
    TQELLogDocEditor trial(aldtMain, &trialErrors, nullptr);
    PrepareDoc(&trial);
    AReader(&trial);
  }
  // The read works: the main document is replaced. Its sub-documents go
  // with the old content, so the focus returns to the main text first.
  for (TQELLogDocEditor* doc : FHookedDocs)
    if (doc != FMainDoc && DocAlive(doc)) Unhook(doc);
  FHookedDocs.clear();
  if (FFocusDoc) FFocusDoc->FFocused = false;
  FFocusDoc = FMainDoc;
  ClearGrEditor();
  FCaretRow->Clear();
  Clear();
  PrepareDoc(FMainDoc);
  AReader(FMainDoc);
  FMainDoc->GetLogParas()->Validate();
  if (FMainDoc->GetLogParas()->Count() == 0) FMainDoc->GetLogParas()->AppendPara(u"");
  SetFocusDoc(FMainDoc);
  FMainDoc->GetCaretPos()->Clear();
  FMainDoc->GetCaretPos()->Reset(FMainDoc->GetLogParas()->First());
  FMainDoc->SetDirty(true);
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
  const std::u16string ext = AnsiUpperCase(ExtractFileExt(AFilename));
  if (ext == u".DOCX" || ext == u".DOCM") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    EditorLoadDocx(*bytes, FPassword, FPasswordEvent, [this](const auto& AReader) { LoadChecked(AReader); });
  } else if (ext == u".RTF") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
      bytes->SetPosition(0);
      TQELReadRTF(ADoc).LoadFromStream(*bytes, false);
    });
  } else if (ext == u".HTM" || ext == u".HTML") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
      bytes->SetPosition(0);
      TQELReadHTML(ADoc).LoadFromStream(*bytes, false);
    });
  } else if (ext == u".TXT") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
      bytes->SetPosition(0);
      TQELImportText(ADoc).LoadFromStream(*bytes, false);
    });
  } else if (ext == u".ODT") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
      bytes->SetPosition(0);
      TQELReadODT(ADoc).LoadFromStream(*bytes);
    });
  } else if (ext == u".DOC") {
    std::unique_ptr<TMemoryStream> bytes = EditorReadFile(AFilename);
    LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
      bytes->SetPosition(0);
      TQELReadDOC(ADoc).LoadFromStream(*bytes);
    });
  } else {
    throw QELException(u"Do not know how to read file type \"" + ext + u"\"");
  }
  if (FMainDoc->GetDocumentProps()) FMainDoc->GetDocumentProps()->FFilename = AFilename;
  AfterFileRead();
}

void TQELEditor::LoadFromStream(TStream& AStream)
{
  std::unique_ptr<TMemoryStream> bytes = EditorCopyRest(AStream);
  EditorLoadDocx(*bytes, FPassword, FPasswordEvent, [this](const auto& AReader) { LoadChecked(AReader); });
  CalcArea();
  UpdateUI();
}

void TQELEditor::LoadFromStreamRTF(TStream& AStream)
{
  std::unique_ptr<TMemoryStream> bytes = EditorCopyRest(AStream);
  LoadChecked([&bytes](TQELLogDocEditor* ADoc) {
    bytes->SetPosition(0);
    TQELReadRTF(ADoc).LoadFromStream(*bytes, false);
  });
  CalcArea();
  UpdateUI();
}

void TQELEditor::LoadFromStreamHTML(TStream& AStream)
{
  // HTML replaces the focus document's body only.
  std::unique_ptr<TMemoryStream> bytes = EditorCopyRest(AStream);
  {
    TQELErrorManager trialErrors;
    TQELLogDocEditor trial(aldtMain, &trialErrors, nullptr);
    PrepareDoc(&trial);
    TQELReadHTML(&trial).LoadFromStream(*bytes, false);
  }
  Clear();
  bytes->SetPosition(0);
  TQELReadHTML(FFocusDoc).LoadFromStream(*bytes, false);
  if (FFocusDoc->GetLogParas()->Count() == 0) FFocusDoc->GetLogParas()->AppendPara(u"");
  FFocusDoc->GetLogParas()->Validate();
  FFocusDoc->GetCaretPos()->Clear();
  FFocusDoc->GetCaretPos()->Reset(FFocusDoc->GetLogParas()->First());
  FFocusDoc->SetDirty(true);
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
      TFileStream file(AFilename, fmCreate | fmShareDenyNone);
      SaveToStream(file);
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
    const std::string bytes = FMainDoc->GetFileTextAnsi();
    TFileStream file(AFilename, fmCreate | fmShareDenyNone);
    if (!bytes.empty()) file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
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
