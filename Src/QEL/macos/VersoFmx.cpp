#include "QEL/macos/VersoFmx.h"

#include <string>
#include <string_view>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"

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
  return TVerso::GetFiletype(AFilename);
}

void TVersoFmx::LoadFromFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = GetFiletype(AFilename);
  if (!VersoFmxCanRead(type)) throw QELException(u"Do not know how to read this file.");
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyRead);
  VersoLoadNamed(AFilename, [&] { LoadFromStream(stream, type); });
  FFilename = AFilename;
}

void TVersoFmx::LoadFromStream(TStream& AStream, TQELFileType AFiletype)
{
  if (!VersoFmxCanRead(AFiletype)) throw QELException(u"Do not know how to read this file.");
  Clear();
  VersoReadDocument(FEditor.get(), AStream, AFiletype);
  FFilename.clear();
}

void TVersoFmx::SaveToFile(const std::u16string& AFilename)
{
  if (AFilename.empty()) throw QELException(u"Filename is missing");
  const TQELFileType type = VersoSaveType(AFilename);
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
  // PDF comes from the print component on this platform, not from here.
  if (!VersoFmxCanWrite(AFiletype)) throw QELException(u"Do not know how to write this file.");
  VersoWriteDocument(FEditor.get(), AStream, AFiletype);
}

std::u16string TVersoFmx::GetComponentVersion() const { return kVersoFmxVersion; }

void TVersoFmx::SetComponentVersion(const std::u16string&) {}

void VersoFmx_Initialization() {}

void VersoFmx_Finalization() {}
