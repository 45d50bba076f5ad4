#include "QEL/macos/VersoFmx.h"

#include <string>
#include <string_view>

#include "Platform/CodePage.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/formats/QELReadDOC.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"

namespace {

const char16_t* const kVersoFmxVersion = u"2.00.49";

bool VersoFmxCanRead(TQELFileType AType)
{
  return AType == aftDOCX || AType == aftDOC || AType == aftRTF || AType == aftHTML || AType == aftODT ||
         AType == aftTXT;
}

bool VersoFmxCanWrite(TQELFileType AType)
{
  return AType == aftDOCX || AType == aftRTF || AType == aftHTML || AType == aftTXT;
}

// The rest of AStream as text: a UTF-8 or UTF-16 byte-order mark decides
// the encoding, else every byte is Windows-1252.
std::u16string VersoFmxReadText(TStream& AStream)
{
  const int64_t pos = AStream.GetPosition();
  const int64_t size = AStream.GetSize();
  const int64_t count = size > pos ? size - pos : 0;
  if (count > QELLimit(TQELLimit::MemoryStreamBytes)) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EQELLimitError(u"The text is larger than the limit MemoryStreamBytes", u"text", count);
  }
  std::string bytes(size_t(count), '\0');
  if (count > 0) AStream.ReadBuffer(bytes.data(), count);
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) return CodePageToUnicode(view.substr(3), CP_UTF8);
  if (view.starts_with("\xFF\xFE")) return CodePageToUnicode(view.substr(2), CP_UTF16LE);
  if (view.starts_with("\xFE\xFF")) return CodePageToUnicode(view.substr(2), CP_UTF16BE);
  return AnsiToUnicode(view);
}

}  // namespace

TVersoFmx::TVersoFmx(TComponent* AOwner) : TComponent(AOwner)
{
  FErrors = std::make_unique<TQELErrorManager>();
  FEditor = std::make_unique<TQELLogDocEditor>(aldtMain, FErrors.get(), nullptr);
  FEditor->SetPlainText(u"");
  QELReadXmlDefaultStyles(FEditor.get(), std::u16string(QELDocxDefaultStyles));
}

TVersoFmx::~TVersoFmx()
{
  FEditor.reset();
  FErrors.reset();
}

void TVersoFmx::Clear()
{
  FErrors->Clear();
  FEditor->Clear();
}

TQELFileType TVersoFmx::GetFiletype(const std::u16string& AFilename)
{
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

void TVersoFmx::LoadFromFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = GetFiletype(AFilename);
  if (!VersoFmxCanRead(type)) throw QELException(u"Do not know how to read this file.");
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyRead);
  LoadFromStream(stream, type);
  FFilename = AFilename;
}

void TVersoFmx::LoadFromStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!VersoFmxCanRead(AFiletype)) throw QELException(u"Do not know how to read this file.");
  Clear();
  TQELLogDocEditor* doc = FEditor.get();
  switch (AFiletype) {
    case aftDOCX: {
      TQELReadDOCX reader(doc);
      reader.LoadFromStream(AStream);
      break;
    }
    case aftDOC: {
      const int64_t pos = AStream.GetPosition();
      const bool compound = FileTypeFromMagic(AStream) == xkftCompound;
      AStream.SetPosition(pos);
      if (compound) {
        TQELReadDOC reader(doc);
        reader.LoadFromStream(AStream);
      }
      break;
    }
    case aftRTF: {
      TQELReadRTF reader(doc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftHTML: {
      doc->GetSEP()->ZeroMargs();
      doc->GetSEP()->SetLandscape(true);
      TQELReadHTML reader(doc);
      reader.LoadFromStream(AStream, false);
      break;
    }
    case aftODT: {
      TQELReadODT reader(doc);
      reader.LoadFromStream(AStream);
      break;
    }
    case aftTXT: {
      const std::u16string text = VersoFmxReadText(AStream);
      doc->Clear();
      doc->BeginUpdate();
      try {
        doc->SetFileText(text);
      } catch (...) {
        doc->EndUpdate();
        throw;
      }
      doc->EndUpdate();
      break;
    }
    default:
      throw QELException(u"Do not know how to read this file.");
  }
  FFilename.clear();
}

void TVersoFmx::SaveToFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = GetFiletype(AFilename);
  if (!VersoFmxCanWrite(type)) throw QELException(u"Do not know how to write this file.");
  TMemoryStream stream;
  SaveToStream(stream, type);
  const int64_t size = stream.GetSize();
  std::string bytes(size_t(size), '\0');
  stream.SetPosition(0);
  if (size > 0) stream.ReadBuffer(bytes.data(), size);
  WriteFileAtomic(AFilename, bytes);
  FFilename = AFilename;
}

void TVersoFmx::SaveToStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!VersoFmxCanWrite(AFiletype)) throw QELException(u"Do not know how to write this file.");
  TQELLogDocEditor* doc = FEditor.get();
  switch (AFiletype) {
    case aftDOCX: {
      TQELWriteDOCX writer(doc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftRTF: {
      TQELWriteRTF writer(doc);
      writer.SaveToStream(AStream, nullptr);
      break;
    }
    case aftHTML: {
      TQELWriteHTML writer(doc);
      writer.SaveToStream(AStream);
      break;
    }
    case aftTXT: {
      const std::string bytes = doc->GetFileTextAnsi();
      if (!bytes.empty()) AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
      break;
    }
    default:
      throw QELException(u"Do not know how to write this file.");
  }
}

std::u16string TVersoFmx::GetComponentVersion() const { return kVersoFmxVersion; }

void TVersoFmx::SetComponentVersion(const std::u16string&) {}

void VersoFmx_Initialization() {}

void VersoFmx_Finalization() {}
