/*
 * Reads an ini file into a list of sections, each a list of lines, and writes it back from the
 * same lists. Each line keeps its raw text beside the parsed key and value: lookups use the parsed
 * parts, UpdateFile writes the raw text, and so comments and odd lines survive a rewrite. Load
 * runs once from the constructor; after that, reads are answered from memory. The write, erase and
 * delete methods change the lists first and then go through Modified, which rewrites the file when
 * something changed.
 */
#include "Platform/IniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Platform/CodePage.h"
#include "Platform/FormatSettings.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

bool HasLineBreak(std::u16string_view S)
{
  return S.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// "[name]", with blanks around and a comment after it allowed: true with
// the trimmed name (up to the first ']' that only blanks or a comment
// follow).
bool ParseSectionHeader(std::u16string_view ALine, std::u16string& AName)
{
  const std::u16string t = Trim(ALine);
  if (t.empty() || t.front() != u'[') return false;
  // The first ']' is not always the end of the name. In "[a]b] ; note" the text after the first
  // one is "b] ; note", so the search goes on; after the second comes a comment, and the name is
  // "a]b".
  for (size_t close = t.find(u']'); close != std::u16string::npos; close = t.find(u']', close + 1)) {
    const std::u16string rest = Trim(std::u16string_view(t).substr(close + 1));
    if (rest.empty() || rest[0] == u';' || rest[0] == u'#') {
      AName = Trim(std::u16string_view(t).substr(1, close - 1));
      return true;
    }
  }
  return false;
}

}  // namespace

// Key and Value are a parsed view of Text, and only Text reaches the file. Changes therefore
// replace the whole line through Parse, or the two would drift apart.
struct TIniFile::TLine {
  std::u16string Text;  // the line as read or as last written
  bool IsKey = false;
  std::u16string Key;    // trimmed, when IsKey
  std::u16string Value;  // trimmed, when IsKey

  static TLine Parse(std::u16string AText)
  {
    TLine line;
    line.Text = std::move(AText);
    const std::u16string t = Trim(line.Text);
    if (t.empty() || t[0] == u';' || t[0] == u'#') return line;
    // The first '=' splits the line, so a value may hold more of them: "a=b=c" is key "a" with
    // value "b=c". A line with no '=' or nothing before it stays as plain text with IsKey false.
    const size_t eq = t.find(u'=');
    if (eq == std::u16string::npos) return line;
    std::u16string key = Trim(std::u16string_view(t).substr(0, eq));
    if (key.empty()) return line;
    line.IsKey = true;
    line.Key = std::move(key);
    line.Value = Trim(std::u16string_view(t).substr(eq + 1));
    return line;
  }
};

struct TIniFile::TSection {
  std::u16string Name;    // trimmed
  std::u16string Header;  // the header line as read or written
  std::vector<TLine> Lines;
};

TIniFile::TIniFile(const std::u16string& AFileName) : FFileName(AFileName)
{
  Load();
}

// Defined here because the section list holds unique_ptrs to TSection, which is a complete type
// only in this file.
TIniFile::~TIniFile() = default;

void TIniFile::Load()
{
  const std::string path = U8(FFileName);
  struct stat st;
  // Only "does not exist" counts as a missing file; other stat failures go on to the read below. A
  // name with an embedded NUL skips the test, since c_str() would cut it short and stat would look
  // at a different path.
  if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) != 0 &&
      (errno == ENOENT || errno == ENOTDIR))
    return;  // no file yet: an empty ini
  // Ini files are settings, not documents: anything beyond the limit
  // IniFileBytes is refused rather than read into memory.
  std::string bytes;
  try {
    bytes = ReadFileBytes(FFileName, QELLimit(TQELLimit::IniFileBytes));
  } catch (const EQELLimitError&) {
    QELLimitHit(TQELLimit::IniFileBytes);
    throw;
  }
  // The mark is removed before decoding, or it would become part of the first line; the flag lets
  // UpdateFile put it back.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    FByteOrderMark = true;
    bytes.erase(0, 3);
  }
  const std::u16string text = IsValidUtf8(bytes) ? U16(bytes) : AnsiToUnicode(bytes);

  TSection* section = nullptr;
  bool breakSeen = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
    std::u16string line = text.substr(start, i - start);
    const size_t brk = i;
    // CR LF, a lone CR and a lone LF each end one line. The first break found becomes the style
    // for the whole file, so a file with mixed breaks comes out uniform after the next write.
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
    if (!breakSeen && i > brk) {
      FLineBreak = text.substr(brk, i - brk);
      breakSeen = true;
    }
    std::u16string name;
    // The header test comes before the key test, so "[a] ;b=1" opens section "a" rather than
    // giving a key. "[a]=1" is no header, because "=1" is neither blank nor a comment.
    if (ParseSectionHeader(line, name)) {
      auto s = std::make_unique<TSection>();
      s->Name = std::move(name);
      s->Header = std::move(line);
      section = s.get();
      FSections.push_back(std::move(s));
    } else if (section) {
      section->Lines.push_back(TLine::Parse(std::move(line)));
    } else {
      // Lines before the first header are stored unparsed, so a key there can't be looked up but
      // is still written back.
      FPreamble.push_back(std::move(line));
    }
  }
}

void TIniFile::UpdateFile()
{
  std::u16string out;
  // Each line gets a break, the last included, so a file that ended without one gains it.
  auto put = [&](const std::u16string& ALine) {
    out += ALine;
    out += FLineBreak;
  };
  for (const auto& line : FPreamble) put(line);
  for (const auto& s : FSections) {
    put(s->Header);
    for (const auto& line : s->Lines) put(line.Text);
  }
  std::string bytes = FByteOrderMark ? std::string("\xEF\xBB\xBF") : std::string();
  bytes += U8(out);
  WriteFileAtomic(FFileName, bytes);
}

void TIniFile::Modified(bool AChanged)
{
  if (AChanged) UpdateFile();
}

TIniFile::TSection* TIniFile::FindSection(const std::u16string& ASection) const
{
  const std::u16string name = Trim(ASection);
  // The first match wins. Later sections of the same name stay in the list and are written back,
  // but lookups don't reach them.
  for (const auto& s : FSections)
    if (AnsiSameText(s->Name, name)) return s.get();
  return nullptr;
}

TIniFile::TLine* TIniFile::FindKey(TSection* ASection, const std::u16string& AIdent) const
{
  // A null section is accepted so that callers can chain FindKey(FindSection(...)) without a test
  // of their own.
  if (!ASection) return nullptr;
  const std::u16string key = Trim(AIdent);
  for (auto& line : ASection->Lines)
    if (line.IsKey && AnsiSameText(line.Key, key)) return &line;
  return nullptr;
}

std::u16string TIniFile::ReadString(const std::u16string& ASection, const std::u16string& AIdent,
                                    const std::u16string& ADefault) const
{
  const TLine* line = FindKey(FindSection(ASection), AIdent);
  return line ? line->Value : ADefault;
}

int32_t TIniFile::ReadInteger(const std::u16string& ASection, const std::u16string& AIdent,
                              int32_t ADefault) const
{
  const TLine* line = FindKey(FindSection(ASection), AIdent);
  int32_t v;
  return line && TryStrToInt(line->Value, v) ? v : ADefault;
}

bool TIniFile::ReadBool(const std::u16string& ASection, const std::u16string& AIdent,
                        bool ADefault) const
{
  const TLine* line = FindKey(FindSection(ASection), AIdent);
  int32_t v;
  return line && TryStrToInt(line->Value, v) ? v != 0 : ADefault;
}

double TIniFile::ReadFloat(const std::u16string& ASection, const std::u16string& AIdent,
                           double ADefault) const
{
  const TLine* line = FindKey(FindSection(ASection), AIdent);
  double v;
  return line && TryStrToFloat(line->Value, v, TFormatSettings::Invariant()) ? v : ADefault;
}

void TIniFile::WriteString(const std::u16string& ASection, const std::u16string& AIdent,
                           const std::u16string& AValue)
{
  const std::u16string name = Trim(ASection);
  const std::u16string key = Trim(AIdent);
  // Only what reads back as written goes into the file.
  std::u16string parsed;
  // The name is wrapped in brackets and parsed back to see whether it survives. "a];b" would
  // become "[a];b]", which reads as section "a" with a comment, so it is refused.
  if (HasLineBreak(name) || !ParseSectionHeader(u"[" + name + u"]", parsed) || parsed != name)
    throw EIniFileException(u"Invalid ini file section name \"" + name + u"\"");
  if (HasLineBreak(AValue))
    throw EIniFileException(u"Ini file values can not hold line breaks (key \"" + key + u"\")");
  const std::u16string lineText = key + u"=" + AValue;
  const TLine probe = TLine::Parse(lineText);
  // The whole line is tested because key and value together decide how it reads: key "[s" with
  // value "1]" makes "[s=1]", a section header. Key "a=b" would come back as "a" and ";a" as a
  // comment.
  if (HasLineBreak(key) || ParseSectionHeader(lineText, parsed) || !probe.IsKey || probe.Key != key)
    throw EIniFileException(u"Invalid ini file key \"" + key + u"\"");

  TSection* section = FindSection(name);
  if (!section) {
    // A blank line between the last content and the new section.
    if (!FSections.empty()) {
      TSection& back = *FSections.back();
      // The reference is used before the push_back, which may move the lines it points into.
      const std::u16string& last = back.Lines.empty() ? back.Header : back.Lines.back().Text;
      if (!Trim(last).empty()) back.Lines.push_back(TLine::Parse(std::u16string()));
    } else if (!FPreamble.empty() && !Trim(FPreamble.back()).empty()) {
      FPreamble.emplace_back();
    }
    auto s = std::make_unique<TSection>();
    s->Name = name;
    s->Header = u"[" + name + u"]";
    // The pointer stays good after the move and when the list grows, since the section itself
    // lives on the heap.
    section = s.get();
    FSections.push_back(std::move(s));
  }
  if (TLine* line = FindKey(section, key)) {
    // The key keeps the spelling the file has.
    std::u16string text = line->Key + u"=" + AValue;
    // The comparison covers the raw text, so equal values can still lead to a write: "Size = 5"
    // set to 5 becomes "Size=5".
    if (text == line->Text) return;
    *line = TLine::Parse(std::move(text));
  } else {
    // After the section's last key, so trailing comments and blank lines
    // stay with what follows them.
    size_t at = 0;
    // Ends one past the last key: for key, comment, key, blank it is 3, ahead of the blank. With
    // no keys it stays 0, directly below the header.
    for (size_t i = 0; i < section->Lines.size(); ++i)
      if (section->Lines[i].IsKey) at = i + 1;
    section->Lines.insert(section->Lines.begin() + at, TLine::Parse(lineText));
  }
  Modified(true);
}

void TIniFile::WriteInteger(const std::u16string& ASection, const std::u16string& AIdent,
                            int32_t AValue)
{
  WriteString(ASection, AIdent, IntToStr(AValue));
}

void TIniFile::WriteBool(const std::u16string& ASection, const std::u16string& AIdent, bool AValue)
{
  WriteString(ASection, AIdent, AValue ? u"1" : u"0");
}

void TIniFile::WriteFloat(const std::u16string& ASection, const std::u16string& AIdent,
                          double AValue)
{
  WriteString(ASection, AIdent, FloatToStr(AValue, TFormatSettings::Invariant()));
}

bool TIniFile::SectionExists(const std::u16string& ASection) const
{
  return FindSection(ASection) != nullptr;
}

bool TIniFile::ValueExists(const std::u16string& ASection, const std::u16string& AIdent) const
{
  return FindKey(FindSection(ASection), AIdent) != nullptr;
}

void TIniFile::ReadSection(const std::u16string& ASection, TStringList& AStrings) const
{
  AStrings.BeginUpdate();
  try {
    AStrings.Clear();
    if (const TSection* s = FindSection(ASection)) {
      // The pointers refer to keys inside the section's lines, which don't change during this
      // loop.
      std::vector<const std::u16string*> seen;
      for (const auto& line : s->Lines) {
        if (!line.IsKey) continue;
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const std::u16string* k) { return AnsiSameText(*k, line.Key); }))
          continue;
        seen.push_back(&line.Key);
        AStrings.Add(line.Key);
      }
    }
  } catch (...) {
    AStrings.EndUpdate();
    throw;
  }
  AStrings.EndUpdate();
}

void TIniFile::ReadSections(TStringList& AStrings) const
{
  AStrings.BeginUpdate();
  try {
    AStrings.Clear();
    for (size_t i = 0; i < FSections.size(); ++i) {
      // FindSection answers the first section of a name, so a later one with that name does not
      // find itself and is skipped.
      if (FindSection(FSections[i]->Name) != FSections[i].get()) continue;  // repeated
      AStrings.Add(FSections[i]->Name);
    }
  } catch (...) {
    AStrings.EndUpdate();
    throw;
  }
  AStrings.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::u16string& ASection, TStringList& AStrings) const
{
  AStrings.BeginUpdate();
  try {
    AStrings.Clear();
    if (TSection* s = FindSection(ASection)) {
      for (const auto& line : s->Lines) {
        if (!line.IsKey || FindKey(s, line.Key) != &line) continue;  // first of a key only
        AStrings.Add(line.Key + u"=" + line.Value);
      }
    }
  } catch (...) {
    AStrings.EndUpdate();
    throw;
  }
  AStrings.EndUpdate();
}

void TIniFile::EraseSection(const std::u16string& ASection)
{
  const size_t before = FSections.size();
  const std::u16string name = Trim(ASection);
  // All sections of this name go, along with their comments; otherwise the next one would become
  // the first match.
  std::erase_if(FSections, [&](const std::unique_ptr<TSection>& s) { return AnsiSameText(s->Name, name); });
  Modified(FSections.size() != before);
}

void TIniFile::DeleteKey(const std::u16string& ASection, const std::u16string& AIdent)
{
  const std::u16string name = Trim(ASection);
  const std::u16string key = Trim(AIdent);
  bool changed = false;
  // Every copy of the key goes, or a repeated one would surface instead.
  for (auto& s : FSections) {
    if (!AnsiSameText(s->Name, name)) continue;
    // Results are gathered over repeated sections, so the file is written once at the end, and not
    // at all when no line matched.
    changed |= std::erase_if(s->Lines, [&](const TLine& line) {
                 return line.IsKey && AnsiSameText(line.Key, key);
               }) > 0;
  }
  Modified(changed);
}
