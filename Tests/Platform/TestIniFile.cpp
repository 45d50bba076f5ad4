/*
 * Checks reading and writing of ini files by comparing what TIniFile returns with the exact bytes
 * on disk. Tests put a file in place directly or let the class create it, work on it through
 * TIniFile, then read the raw file or open a second object on it. Changes reach the disk while the
 * writing object is still alive, and several checks depend on that. Much of the care goes into
 * what a write must leave alone: comments, order, spacing and line breaks. The last test has
 * Python's configparser read the result as an independent judge.
 */
#include "Platform/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "TestSupport.h"
#include "OracleSupport.h"

namespace {


// The members build on one another and are initialised in the order they are declared, so Dir must
// come before Path and Path before Name. Path serves the direct file access and Name holds the
// same path in UTF-16 for TIniFile.
class IniFileTest : public ::testing::Test {
 protected:
  std::string Dir = qeltest::TempDir();
  std::string Path = Dir + "/options.ini";
  std::u16string Name = U16(Path);
};

// A file as people write them: comments, blanks, odd spacing, case.
const char* const kSample =
    "; top comment\r\n"
    "\r\n"
    "[Editor]\r\n"
    "  Units = 2  \r\n"
    "Path=\"/home/x y/\"\r\n"
    "# hash comment\r\n"
    "junk line without equals\r\n"
    "Color=$1F\r\n"
    "Hex=0x1f\r\n"
    "Neg= -7\r\n"
    "Big=99999999999\r\n"
    "Ratio=1.25\r\n"
    "Comma=1,5\r\n"
    "Flag=0\r\n"
    "Yes=yes\r\n"
    "Empty=\r\n"
    "units=99\r\n"
    "\r\n"
    "[ Other ] ; with a comment\r\n"
    "A=1\r\n"
    "[editor]\r\n"
    "Late=1\r\n";

TEST_F(IniFileTest, ReadsValuesAsWritten)
{
  // The UTF-8 byte order mark in front must be skipped and must not disturb the parse.
  qeltest::WriteFile(Path, std::string("\xEF\xBB\xBF") + kSample);
  TIniFile ini(Name);
  EXPECT_EQ(ini.ReadInteger(u"EDITOR", u"units", 0), 2) << "first key wins, names ignore case";
  EXPECT_EQ(ini.ReadString(u"Editor", u"Path", u""), u"\"/home/x y/\"") << "quotes kept";
  // A key that is present with nothing after the equals sign gives an empty text. The default is
  // only for keys that are not there.
  EXPECT_EQ(ini.ReadString(u"Editor", u"Empty", u"d"), u"");
  EXPECT_EQ(ini.ReadString(u"Editor", u"junk line without equals", u"d"), u"d");
  EXPECT_EQ(ini.ReadString(u"Other", u"A", u""), u"1") << "section names are trimmed";
  EXPECT_EQ(ini.ReadString(u"Editor", u"Late", u"d"), u"d") << "a repeated section is not read";
  EXPECT_EQ(ini.ReadString(u"None", u"A", u"d"), u"d");

  struct IntCase {
    // Both "$1F" and "0x1f" are read as hexadecimal 31. Anything that is not a whole 32-bit number
    // gives the default: 99999999999 is too large, 1.25 has a fraction, and an empty value counts
    // as no number.
    const char16_t* Key;
    int32_t Expected;
  } ints[] = {{u"Color", 31}, {u"Hex", 31}, {u"Neg", -7}, {u"Big", -1}, {u"Ratio", -1},
              {u"Yes", -1}, {u"Empty", -1}, {u"Missing", -1}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger(u"Editor", c.Key, -1), c.Expected) << U8(c.Key);

  EXPECT_FALSE(ini.ReadBool(u"Editor", u"Flag", true));
  EXPECT_TRUE(ini.ReadBool(u"Editor", u"Units", false));
  // "yes" is not a number, so each call returns its own default. A number counts as true when it
  // is not zero, as Units with 2 shows.
  EXPECT_TRUE(ini.ReadBool(u"Editor", u"Yes", true));
  EXPECT_FALSE(ini.ReadBool(u"Editor", u"Yes", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(u"Editor", u"Ratio", 0), 1.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(u"Editor", u"Comma", 9), 9) << "'.' is the only separator";

  EXPECT_TRUE(ini.SectionExists(u"other"));
  EXPECT_FALSE(ini.SectionExists(u"none"));
  EXPECT_TRUE(ini.ValueExists(u"Editor", u"EMPTY"));
  EXPECT_FALSE(ini.ValueExists(u"Editor", u"Late"));

  TStringList list;
  // An old entry that has to vanish, since each read replaces the content of the list.
  list.Add(u"stale");
  ini.ReadSections(list);
  EXPECT_EQ(qeltest::StringsOf(list), (std::vector<std::u16string>{u"Editor", u"Other"}));
  ini.ReadSection(u"Other", list);
  EXPECT_EQ(qeltest::StringsOf(list), (std::vector<std::u16string>{u"A"}));
  ini.ReadSection(u"Editor", list);
  // The section has twelve lines with a key, but "units" repeats "Units" in another case and is
  // listed once. The line without an equals sign is not a key.
  EXPECT_EQ(list.Count(), 11);
  EXPECT_EQ(list.IndexOf(u"units"), 0);
  ini.ReadSectionValues(u"Editor", list);
  // Built from the trimmed name and value, not copied from the line, which has blanks around both.
  EXPECT_EQ(list[0], u"Units=2");
  EXPECT_EQ(list.GetValues(u"Neg"), u"-7");
}

TEST_F(IniFileTest, WritesKeepEverythingElse)
{
  qeltest::WriteFile(Path, kSample);
  {
    TIniFile ini(Name);
    ini.WriteInteger(u"editor", u"UNITS", 3);  // existing key keeps its spelling
    // The new key goes to the end of its section, ahead of the next header. The blank at the end
    // is written as given, but reading trims it, as the second object shows below.
    ini.WriteString(u"Other", u"B", u"two words ");
    ini.WriteBool(u"New", u"On", true);
    ini.WriteFloat(u"New", u"F", 0.1);
    // Removes every line with that name, both the one just written and the later "units=99", so
    // neither appears in the expected text.
    ini.DeleteKey(u"Editor", u"units");
  }
  // Compared byte for byte, so even the blank after "Neg=" has to survive. The new section is set
  // off by an empty line.
  const std::string expected =
      "; top comment\r\n"
      "\r\n"
      "[Editor]\r\n"
      "Path=\"/home/x y/\"\r\n"
      "# hash comment\r\n"
      "junk line without equals\r\n"
      "Color=$1F\r\n"
      "Hex=0x1f\r\n"
      "Neg= -7\r\n"
      "Big=99999999999\r\n"
      "Ratio=1.25\r\n"
      "Comma=1,5\r\n"
      "Flag=0\r\n"
      "Yes=yes\r\n"
      "Empty=\r\n"
      "\r\n"
      "[ Other ] ; with a comment\r\n"
      "A=1\r\n"
      "B=two words \r\n"
      "[editor]\r\n"
      "Late=1\r\n"
      "\r\n"
      "[New]\r\n"
      "On=1\r\n"
      "F=0.1\r\n";
  EXPECT_EQ(qeltest::ReadFile(Path), expected);
  TIniFile again(Name);
  EXPECT_EQ(again.ReadString(u"other", u"b", u""), u"two words");
  EXPECT_DOUBLE_EQ(again.ReadFloat(u"New", u"F", 0), 0.1);
  EXPECT_EQ(again.ReadString(u"Editor", u"Late", u"gone"), u"gone");
  // Reading uses only the first section of a name, so erasing just that one would bring the values
  // of the second to light.
  again.EraseSection(u"EDITOR");  // every copy of it
  EXPECT_EQ(qeltest::ReadFile(Path).find("Editor"), std::string::npos);
  EXPECT_EQ(qeltest::ReadFile(Path).find("editor"), std::string::npos);
  EXPECT_EQ(qeltest::ReadFile(Path).find("Late"), std::string::npos);
}

TEST_F(IniFileTest, NewFileAndLineBreakStyle)
{
  {
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString(u"S", u"K", u"d"), u"d");
    EXPECT_FALSE(std::filesystem::exists(Path)) << "reading creates nothing";
    ini.WriteString(u"S", u"K", u"v");
    ini.WriteString(u"S", u"K", u"v");  // unchanged: no rewrite needed
    ini.EraseSection(u"absent");
    ini.DeleteKey(u"S", u"absent");
  }
  EXPECT_EQ(qeltest::ReadFile(Path), "[S]\r\nK=v\r\n");
  // The file's own line break is kept for new lines. The last line has no break, so one must be
  // added first, or the result would be "K=vL=w".
  qeltest::WriteFile(Path, "top\n[S]\nK=v");  // LF file, no final break
  {
    TIniFile ini(Name);
    ini.WriteString(u"S", u"L", u"w");
  }
  EXPECT_EQ(qeltest::ReadFile(Path), "top\n[S]\nK=v\nL=w\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"options.ini"}) << "no temporary file left";
}

TEST_F(IniFileTest, RefusesEntriesItCouldNotReadBack)
{
  qeltest::WriteFile(Path, "[S]\r\nK=v\r\n");
  TIniFile ini(Name);
  // Each row would read back as something else. A line break splits the entry, an equals sign ends
  // the key early, and ";" or "#" makes it a comment. Key "[x" with value "y]" gives the line
  // "[x=y]", which is a section header, and section "a] ;x" would read as "a" with a comment.
  struct Case {
    std::u16string Section, Key, Value;
  } cases[] = {
      {u"S", u"K", u"two\nlines"},
      {u"S", u"K", u"cr\ronly"},
      {u"S", u"", u"v"},
      {u"S", u"  ", u"v"},
      {u"S", u"a=b", u"v"},
      {u"S", u";c", u"v"},
      {u"S", u"#c", u"v"},
      {u"S", u"[x", u"y]"},
      {u"S\r\n[T]", u"K", u"v"},
      {u"a] ;x", u"K", u"v"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), EIniFileException) << U8(c.Key);
  EXPECT_EQ(qeltest::ReadFile(Path), "[S]\r\nK=v\r\n");
  // The refused values must not stay in memory either, where a later write could carry them to
  // disk.
  EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u"v");
  // Odd but readable names are fine.
  ini.WriteString(u"a]b", u"[k", u"v");
  // A second object reads from the disk while the first still exists, so this also shows that the
  // write was not held back.
  TIniFile again(Name);
  EXPECT_EQ(again.ReadString(u"A]B", u"[K", u""), u"v");
}

TEST_F(IniFileTest, AnsiFilesAndUnreadableFiles)
{
  // The byte E9 followed by a blank is not valid UTF-8, so the text is taken as Windows-1252,
  // where 80 is the euro sign. The first write then turns the whole file into UTF-8, including
  // lines it did not touch.
  qeltest::WriteFile(Path, "[S]\r\nName=caf\xE9 \x80\r\n");  // Windows-1252, not UTF-8
  {
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString(u"S", u"Name", u""), u"café €");
    ini.WriteString(u"S", u"Other", u"ü");
  }
  EXPECT_EQ(qeltest::ReadFile(Path), "[S]\r\nName=caf\xC3\xA9 \xE2\x82\xAC\r\nOther=\xC3\xBC\r\n");
  // A folder in the file's place is an error, not an empty ini that a
  // later write would replace.
  EXPECT_THROW(TIniFile(U16(Dir)), EFOpenError);
}

TEST_F(IniFileTest, PythonConfigParserReadsWhatWeWrite)
{
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  {
    TIniFile ini(Name);
    ini.WriteString(u"Spell", u"Language", u"de_DE ü");
    ini.WriteInteger(u"Spell", u"Units", -3);
    ini.WriteFloat(u"View", u"Zoom", 1.5);
  }
  // The path is passed as an argument, not pasted into the Python code. By default configparser
  // ignores the case of keys but not of sections, so "language" is found while "Spell" must be
  // spelled as written.
  const std::string out = qeltest::RunCommand(
      qeltest::DebianPython() + " -c \"import configparser,sys; c=configparser.ConfigParser(); "
      "c.read(sys.argv[1], encoding='utf-8'); "
      "print(c['Spell']['language'], c.getint('Spell','units'), c.getfloat('View','zoom'))\" '" +
      Path + "'");
  EXPECT_EQ(out, "de_DE ü -3 1.5\n");
}

}  // namespace
