// The library's one exception root. Every error the library raises is a
// QELException (or derives from it) and carries a fixed English message.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class QELException : public std::exception {
 public:
  explicit QELException(std::u16string AMessage);
  ~QELException() override = default;

  // The message as UTF-16 (the library's text type).
  const std::u16string& Message() const noexcept { return FMessage; }
  // The message as UTF-8, for std::exception users.
  const char* what() const noexcept override { return FWhat.c_str(); }

  // Where the error happened, said after the message: ' (part "P")',
  // ' (file "F")' or ' (part "P" of file "F")', a note after the file's
  // name when one is given (' (file "F": note)'). A reader of a package
  // names the part when the error leaves it, the load of a file names the
  // file; each is named once, the first name given stays, and a message
  // that already names the part, or quotes the file's name, is not given
  // it again. The
  // exception keeps its type: a handler names and rethrows the same object
  // (catch (QELException& e) { e.NamePart(...); throw; }).
  void NamePart(const std::u16string& APart);
  void NameFile(const std::u16string& AFilename, const std::u16string& ANote = std::u16string());
  const std::u16string& PartName() const noexcept { return FPart; }
  // The message as raised, without the place.
  const std::u16string& RaisedText() const noexcept { return FText; }
  const std::u16string& FileName() const noexcept { return FFile; }

 private:
  void Compose();

  std::u16string FText;  // the message as raised
  std::u16string FPart;
  std::u16string FFile;
  std::u16string FNote;
  std::u16string FMessage;
  std::string FWhat;
};

// Runs ARead; a QELException it raises goes on naming APart (see NamePart).
template <class F>
void QELNamingPart(const std::u16string& APart, F&& ARead)
{
  try {
    ARead();
  } catch (QELException& e) {
    e.NamePart(APart);
    throw;
  }
}

// Run-time library errors of the platform layer.
class EConvertError : public QELException { using QELException::QELException; };
class EListError : public QELException { using QELException::QELException; };
class EStringListError : public QELException { using QELException::QELException; };
class EStreamError : public QELException { using QELException::QELException; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EAbstractError : public QELException { using QELException::QELException; };
// Arithmetic that the original raised on (division by zero, invalid float
// operation, integer overflow of a conversion) raises these instead of
// falling into undefined behaviour.
class EZeroDivide : public QELException { using QELException::QELException; };
class EInvalidOp : public QELException { using QELException::QELException; };
class EOverflow : public QELException { using QELException::QELException; };

// Input beyond a documented cap (see Platform/QELLimits.h). Carries where the
// cap was hit so callers can report it precisely.
class EQELLimitError : public QELException {
 public:
  EQELLimitError(std::u16string AMessage, std::u16string ASource, int64_t AOffset);
  const std::u16string& Source() const noexcept { return FSource; }
  int64_t Offset() const noexcept { return FOffset; }

 private:
  std::u16string FSource;
  int64_t FOffset;
};

// Raises EAbstractError("Abstract Error"): the body of an operation a
// platform class leaves to its back end.
[[noreturn]] void QELAbstractError();
