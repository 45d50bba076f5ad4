#include "Platform/QELException.h"

#include <utility>

#include "Platform/Strings.h"

QELException::QELException(std::u16string AMessage)
    : FMessage(std::move(AMessage)), FWhat(U8(FMessage)) {}

EQELLimitError::EQELLimitError(std::u16string AMessage, std::u16string ASource, int64_t AOffset)
    : QELException(std::move(AMessage)), FSource(std::move(ASource)), FOffset(AOffset) {}

void QELAbstractError() { throw EAbstractError(u"Abstract Error"); }
