/*
 * Builds the library's exception texts: the message as raised stays in FText, and each accepted
 * place rebuilds the UTF-16 and UTF-8 messages from it.
 */
#include "Platform/QELException.h"

#include <utility>

#include "Platform/Strings.h"

// Members initialise in declaration order: FText copies the text before FMessage takes it by move,
// and FWhat then converts the finished FMessage.
QELException::QELException(std::u16string AMessage)
    : FText(AMessage), FMessage(std::move(AMessage)), FWhat(U8(FMessage)) {}

void QELException::NamePart(const std::u16string& APart)
{
  if (APart.empty() || !FPart.empty()) return;
  if (FText.find(APart) != std::u16string::npos) return;  // the message names it already
  FPart = APart;
  Compose();
}

void QELException::NameFile(const std::u16string& AFilename, const std::u16string& ANote)
{
  if (AFilename.empty() || !FFile.empty()) return;
  if (FText.find(u"\"" + AFilename + u"\"") != std::u16string::npos) return;
  FFile = AFilename;
  FNote = ANote;
  Compose();
}

void QELException::Compose()
{
  std::u16string where;
  if (!FPart.empty()) where = u"part \"" + FPart + u"\"";
  if (!FFile.empty()) {
    where += (where.empty() ? u"file \"" : u" of file \"") + FFile + u"\"";
    if (!FNote.empty()) where += u": " + FNote;
  }
  // Starting from FText, not FMessage, keeps an earlier place from appearing twice.
  FMessage = FText + u" (" + where + u")";
  FWhat = U8(FMessage);
}

EQELLimitError::EQELLimitError(std::u16string AMessage, std::u16string ASource, int64_t AOffset)
    : QELException(std::move(AMessage)), FSource(std::move(ASource)), FOffset(AOffset) {}

void QELAbstractError() { throw EAbstractError(u"Abstract Error"); }
