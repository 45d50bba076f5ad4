// Ini files: sections "[name]" of "key=value" lines. Section and key names
// compare without regard to case (Unicode) and without surrounding blanks.
// The file is read once when the object is made (a missing file is an empty
// ini; one that exists but can't be read raises EFOpenError, so that a
// later write can't replace what was never read; files beyond the limit
// IniFileBytes of Platform/QELLimits.h raise EQELLimitError). Each
// Write/Erase/Delete that changes something rewrites the whole file
// atomically (temporary file in the same folder, then rename), so a crash
// never leaves a half-written file.
//
// Text is UTF-8; a UTF-8 byte-order mark is accepted when reading and kept
// when writing. A file that isn't valid UTF-8 is taken as Windows-1252 (as
// ini files from the original platform are) and written back as UTF-8.
// Lines starting with ';' or '#', blank lines and lines the format doesn't
// know are kept as they are; untouched key lines keep their spelling and
// the file keeps its line-break style (CR LF for new files).
//
// Values are returned trimmed of surrounding blanks and otherwise as
// written: quotes are not removed (a value written with quotes reads back
// with them). When a section or key appears twice, the first one counts.
// A "[name]" line may carry a comment after the ']'. Names and values that
// the file could not read back unchanged are refused with EIniFileException
// (line breaks anywhere; keys that are empty, hold '=', start with ';' or
// '#', or would make the line look like a section header).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Types.h"

class TStringList;

class EIniFileException : public QELException {
  using QELException::QELException;
};

class TIniFile : public TObject {
 public:
  explicit TIniFile(const std::u16string& AFileName);
  ~TIniFile() override;
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::u16string& FileName() const { return FFileName; }

  std::u16string ReadString(const std::u16string& ASection, const std::u16string& AIdent,
                            const std::u16string& ADefault) const;
  // Integers accept decimal and "$"/"0x" hex; anything else gives ADefault.
  int32_t ReadInteger(const std::u16string& ASection, const std::u16string& AIdent,
                      int32_t ADefault) const;
  // "0" is False; any other integer True; non-numbers give ADefault.
  bool ReadBool(const std::u16string& ASection, const std::u16string& AIdent, bool ADefault) const;
  // Locale-free ('.' decimal separator).
  double ReadFloat(const std::u16string& ASection, const std::u16string& AIdent,
                   double ADefault) const;

  void WriteString(const std::u16string& ASection, const std::u16string& AIdent,
                   const std::u16string& AValue);
  void WriteInteger(const std::u16string& ASection, const std::u16string& AIdent, int32_t AValue);
  // Written as "1" / "0".
  void WriteBool(const std::u16string& ASection, const std::u16string& AIdent, bool AValue);
  // Locale-free, 15 significant digits (FloatToStr).
  void WriteFloat(const std::u16string& ASection, const std::u16string& AIdent, double AValue);

  // True when the file has the section's header (even with no keys).
  bool SectionExists(const std::u16string& ASection) const;
  bool ValueExists(const std::u16string& ASection, const std::u16string& AIdent) const;
  // Key names of a section / section names / "key=value" lines of a section;
  // AStrings is cleared first; each name once, in file order.
  void ReadSection(const std::u16string& ASection, TStringList& AStrings) const;
  void ReadSections(TStringList& AStrings) const;
  void ReadSectionValues(const std::u16string& ASection, TStringList& AStrings) const;
  void EraseSection(const std::u16string& ASection);
  void DeleteKey(const std::u16string& ASection, const std::u16string& AIdent);

  // Writes the file now (every change already does).
  void UpdateFile();

 private:
  struct TLine;
  struct TSection;
  TSection* FindSection(const std::u16string& ASection) const;
  TLine* FindKey(TSection* ASection, const std::u16string& AIdent) const;
  void Load();
  // Rewrites the file when AChanged.
  void Modified(bool AChanged);

  std::u16string FFileName;
  std::u16string FLineBreak = u"\r\n";  // as found in the file
  bool FByteOrderMark = false;
  std::vector<std::unique_ptr<TSection>> FSections;
  std::vector<std::u16string> FPreamble;  // lines before the first section
};
