/*
 * Binds one editor and one error collector into a component and passes loading and saving to the
 * shared Verso functions. The constructor makes both and gives the editor plain empty text and the
 * default styles. Each load and SaveToFile hands over FFilename by reference, so those functions
 * decide when it changes, while SaveToStream leaves it out. The editor holds a raw pointer to the
 * collector, so the collector has to outlive it.
 */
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

bool VersoFmxCanWrite(TQELFileType AType)
{
  // PDF is missing from this list, so SaveToStream raises for it before anything reaches the
  // stream.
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
  // The editor goes first because it was built with the collector's raw pointer.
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

// Loads and saves follow the one rule of the document components
// (QEL/component/QELVerso.h); only PDF is not made here.

void TVersoFmx::LoadFromFile(const std::u16string& AFilename)
{
  VersoLoadFromFile(FEditor.get(), FErrors.get(), AFilename, FFilename);
}

void TVersoFmx::LoadFromStream(TStream& AStream, TQELFileType AFiletype)
{
  VersoLoadFromStream(FEditor.get(), FErrors.get(), AStream, AFiletype, FFilename);
}

void TVersoFmx::SaveToFile(const std::u16string& AFilename)
{
  VersoSaveToFile(FEditor.get(), AFilename, false, FFilename);
}

void TVersoFmx::SaveToStream(TStream& AStream, TQELFileType AFiletype)
{
  // PDF comes from the print component on this platform, not from here.
  if (!VersoFmxCanWrite(AFiletype)) throw EVersoFileError(u"Do not know how to write this file.");
  VersoWriteDocument(FEditor.get(), AStream, AFiletype);
}

std::u16string TVersoFmx::GetComponentVersion() const { return kVersoFmxVersion; }

// The value is dropped, so reading the version back still gives the constant.
void TVersoFmx::SetComponentVersion(const std::u16string&) {}

void VersoFmx_Initialization() {}

void VersoFmx_Finalization() {}
