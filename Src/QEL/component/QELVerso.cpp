#include "QEL/component/QELVerso.h"

#include <string>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"

#include "QEL/formats/QELReadDOC.h"
#include "QEL/formats/QELReadODT.h"

// PDF output lives in the PDF layer (PDF/QELVersoPdf.cpp). A deliverable
// without that layer (the macOS one) links its own replacements, which
// raise "Do not know how to write this file.".
void QELVersoWritePDF(TQELLogDocEditor* ADoc, TStream& AStream);
void QELVersoWritePDFFile(TQELLogDocEditor* ADoc, const std::u16string& AFilename, bool APDFA,
                          const std::u16string& AOpenPassword, const std::u16string& APermissionsPassword,
                          TQELPdfEncryptionPermissions APermissions);

namespace {

const char16_t* const kVersoVersion = u"2.00.49";

void VersoReadODT(TQELLogDocEditor* ADoc, TStream& AStream)
{
  TQELReadODT reader(ADoc);
  reader.LoadFromStream(AStream);
}

void VersoReadDOC(TQELLogDocEditor* ADoc, TStream& AStream)
{
  TQELReadDOC reader(ADoc);
  reader.LoadFromStream(AStream);
}

// Whether a stream loaded as DOC goes to the Word reader: a compound file,
// or a Word file older than the compound format (which the reader refuses
// with its message instead of the load reporting an empty document).
bool VersoWordStream(TStream& AStream)
{
  const int64_t pos = AStream.GetPosition();
  if (FileTypeFromMagic(AStream) == xkftCompound) {
    AStream.SetPosition(pos);
    return true;
  }
  AStream.SetPosition(pos);
  uint8_t head[2] = {};
  const int64_t got = AStream.Read(head, 2);
  AStream.SetPosition(pos);
  return got == 2 && DocIsOlderWordFile(head);
}

// A name ending in ".doc" (any letter case) promises a Word document.
bool VersoNamedDoc(const std::u16string& AFilename)
{
  return AFilename.size() >= 4 && LowerCase(AFilename.substr(AFilename.size() - 4)) == u".doc";
}

// A text stream larger than the cap is refused before it is read.
void VersoCheckTextSize(TStream& AStream)
{
  const int64_t count = AStream.GetSize() - AStream.GetPosition();
  if (count > QELLimit(TQELLimit::MemoryStreamBytes)) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EQELLimitError(u"The text is larger than the limit MemoryStreamBytes", u"text", count);
  }
}

// Types the component can write.
bool VersoCanWrite(TQELFileType AType)
{
  return AType == aftDOCX || AType == aftRTF || AType == aftHTML || AType == aftPDF || AType == aftTXT;
}

[[noreturn]] void VersoCannotWrite()
{
  throw QELException(u"Do not know how to write this file.");
}

}  // namespace

TVerso::TVerso(TComponent* AOwner) : TComponent(AOwner)
{
  if (Designing()) return;
  FErrors = std::make_unique<TQELErrorManager>();
  FEditor = std::make_unique<TQELLogDocEditor>(aldtMain, FErrors.get(), nullptr);
  FEditor->SetPlainText(u"");
  QELReadXmlDefaultStyles(FEditor.get(), std::u16string(QELDocxDefaultStyles));
}

TVerso::~TVerso()
{
  FEditor.reset();
  FErrors.reset();
}

void TVerso::Clear()
{
  if (FErrors) FErrors->Clear();
  if (FEditor) FEditor->Clear();
}

TQELFileType TVerso::GetFiletype(const std::u16string& AFilename)
{
  // The extension of the last path component only: "dir.v2/README" has none.
  const size_t slash = AFilename.find_last_of(u"/\\");
  const size_t dot = AFilename.find_last_of(u'.');
  std::u16string ext;
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) ext = AFilename.substr(dot);
  ext = LowerCase(ext);
  struct TExtType {
    const char16_t* Ext;
    TQELFileType Type;
  };
  static const TExtType kTypes[] = {{u".docx", aftDOCX}, {u".doc", aftDOC}, {u".rtf", aftRTF},
                                    {u".html", aftHTML}, {u".htm", aftHTML}, {u".pdf", aftPDF},
                                    {u".odt", aftODT},   {u".txt", aftTXT}};
  for (const TExtType& t : kTypes)
    if (ext == t.Ext) return t.Type;
  return aftDOC;
}

void TVerso::LoadFromFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  const TQELFileType type = GetFiletype(AFilename);
  VersoLoadNamed(AFilename, [&] {
    if (type == aftDOC && VersoNamedDoc(AFilename)) {
      // A file named .doc is read by the Word reader whatever it holds: one
      // it cannot read is an error, not an empty document.
      if (!FEditor) throw QELException(u"The component has no document at design time");
      Clear();
      VersoReadDOC(FEditor.get(), stream);
    } else {
      LoadFromStream(stream, type);
    }
  });
  FFilename = AFilename;
}

void VersoLoadNamed(const std::u16string& AFilename, const std::function<void()>& ALoad)
{
  try {
    ALoad();
  } catch (const EZipException& e) {
    throw EZipException(e.Message() + u" (file \"" + AFilename +
                        u"\": not a ZIP package, or one that is damaged or cut short)");
  }
}

void VersoReadDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType)
{
  switch (AType) {
    case aftDOCX: {
      TQELReadDOCX reader(ADoc);
      reader.LoadFromStream(AStream);
      break;
    }
    case aftDOC:
      // Only a compound file can be a Word 97-2003 document; an older Word
      // file is refused by the reader; any other stream (a name with an
      // unlisted extension counts as DOC) leaves the document empty.
      if (VersoWordStream(AStream)) VersoReadDOC(ADoc, AStream);
      break;
    case aftRTF: {
      TQELReadRTF reader(ADoc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftHTML: {
      ADoc->GetSEP()->ZeroMargs();
      ADoc->GetSEP()->SetLandscape(true);
      TQELReadHTML reader(ADoc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftPDF:
      break;
    case aftODT:
      VersoReadODT(ADoc, AStream);
      break;
    case aftTXT: {
      // Read as every text file of the library is: a byte-order mark, else
      // UTF-8 when the bytes are UTF-8, else Windows-1252; CR LF, LF and CR
      // each end a paragraph.
      VersoCheckTextSize(AStream);
      ADoc->BeginUpdate();
      try {
        TQELImportText(ADoc).LoadFromStream(AStream, false);
      } catch (...) {
        ADoc->EndUpdate();
        throw;
      }
      ADoc->EndUpdate();
      break;
    }
    default:
      throw QELException(u"Do not know how to read this file.");
  }
}

void TVerso::LoadFromStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!FEditor) throw QELException(u"The component has no document at design time");
  Clear();
  VersoReadDocument(FEditor.get(), AStream, AFiletype);
  FFilename.clear();
}

void TVerso::SaveToFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = GetFiletype(AFilename);
  if (!VersoCanWrite(type)) VersoCannotWrite();
  TMemoryStream stream;
  SaveToStream(stream, type);
  const int64_t size = stream.GetSize();
  std::string bytes(size_t(size), '\0');
  stream.SetPosition(0);
  if (size > 0) stream.ReadBuffer(bytes.data(), size);
  WriteFileAtomic(AFilename, bytes);
  FFilename = AFilename;
}

void VersoWriteDocument(TQELLogDocEditor* ADoc, TStream& AStream, TQELFileType AType)
{
  switch (AType) {
    case aftDOCX: {
      TQELWriteDOCX writer(ADoc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftRTF: {
      TQELWriteRTF writer(ADoc);
      writer.SaveToStream(AStream, nullptr);
      break;
    }
    case aftHTML: {
      TQELWriteHTML writer(ADoc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftPDF:
      QELVersoWritePDF(ADoc, AStream);
      break;
    case aftTXT: {
      const std::string bytes = QELTextFileBytes(*ADoc);
      AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
      break;
    }
    default:
      VersoCannotWrite();
  }
}

void TVerso::SaveToStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!FEditor) throw QELException(u"The component has no document at design time");
  if (!VersoCanWrite(AFiletype)) VersoCannotWrite();
  VersoWriteDocument(FEditor.get(), AStream, AFiletype);
}

void TVerso::SaveToFilePDF(const std::u16string& AFilename, bool APDFA, const std::u16string& AOpenPassword,
                           const std::u16string& APermissionsPassword, TQELPdfEncryptionPermissions APermissions)
{
  if (!FEditor) throw QELException(u"The component has no document at design time");
  QELVersoWritePDFFile(FEditor.get(), AFilename, APDFA, AOpenPassword, APermissionsPassword, APermissions);
}

std::u16string TVerso::GetComponentVersion() const
{
  return kVersoVersion;
}

void TVerso::SetComponentVersion(const std::u16string&) {}
