// User options: defaults, distance units and ini persistence.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/IniFile.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"
#include "TestSupport.h"

using qeltest::ReadFile;

namespace {

// Exercises the user options: defaults, conversion between points and the chosen unit, and storage
// in an ini file. The unit decides the factor, the suffix and the number of decimals, and the
// format settings decide the decimal separator. Load and Save work on the file given by SetIniFile
// and do nothing without one. They cover the spelling paths, the selected language and the unit,
// whereas Assign copies the unit and the display options and leaves the spelling settings and the
// file behind.
const std::u16string kSection = u"QELSettings";

TEST(QELSysOptions, Defaults)
{
  TQELSysOptions o;
  EXPECT_EQ(o.GetUnits(), asoduCentimeters);
  EXPECT_EQ(o.GetUnitsShortStr(), u"cm");
  EXPECT_TRUE(o.GetUndoEnabled());
  EXPECT_FALSE(o.GetShowParagraphMarks());
  EXPECT_TRUE(o.GetGraphicShowSizeLabels());
  EXPECT_TRUE(o.GetGraphicShowRotateBox());
  EXPECT_TRUE(o.GetGraphicCanCrop());
  EXPECT_TRUE(o.GetGraphicLiveUpdate());
  EXPECT_TRUE(o.GetGraphicEmoticons());
  EXPECT_TRUE(o.GetGraphicShowMargins());
  EXPECT_TRUE(o.GetTextHighlightFootnotes());
  EXPECT_EQ(o.GetTextHighlightFootnotesColor(), 0xFF0000u);
  EXPECT_EQ(o.GetDefaultFilename(), u"Document1.docx");
  EXPECT_EQ(o.GetIniFile(), nullptr);
  EXPECT_EQ(o.GetSpellLanguages()->Count(), 0);
  EXPECT_EQ(o.GetSpellCheckerDLLPath(), u"");
}

TEST(QELSysOptions, DistanceUnits)
{
  struct TCase {
    TQELSysOptDistUnit Unit;
    const char16_t* Short;
    const char16_t* Str72;  // 72 points with the unit
  };
  // 72 points are one inch, hence 2.54 cm, 25.4 mm and 72 / 12 = 12 picas. Centimeters and inches
  // print two decimals, the other units one.
  const TCase cases[] = {
      {asoduPoints, u"pt", u"72.0 pt"},       {asoduCentimeters, u"cm", u"2.54 cm"},
      {asoduMillimeters, u"mm", u"25.4 mm"},  {asoduInches, u"ln", u"1.00 ln"},
      {asoduPicas, u"pc", u"12.0 pc"},
  };
  TQELSysOptions o;
  for (const TCase& c : cases) {
    o.SetUnits(c.Unit);
    EXPECT_EQ(o.GetUnitsShortStr(), c.Short);
    EXPECT_EQ(o.ValToUnitStr(72, true), c.Str72);
    // The text carries rounded digits, so a round trip can lose up to half the last place, for
    // picas 0.05 * 12 = 0.6 points. 72 prints without loss in each of these units, which keeps it
    // inside the tolerance.
    EXPECT_NEAR(o.UnitStrToVal(o.ValToUnitStr(72, true)), 72, 0.2) << U8(c.Short);
    // The scale factor and the conversion agree for every unit.
    EXPECT_NEAR(o.ValToUnit(50) , 50 * o.GetUnitScaleValue(), 1e-9) << U8(c.Short);
    EXPECT_NEAR(o.UnitToVal(o.ValToUnit(50)), 50, 1e-9) << U8(c.Short);
  }
  o.SetUnits(asoduPicas);
  EXPECT_DOUBLE_EQ(o.ValToUnit(12), 2);
  EXPECT_DOUBLE_EQ(o.UnitToVal(2), 12);
  EXPECT_DOUBLE_EQ(o.GetUnitScaleValue(), 1.0 / 6.0);
  o.SetUnits(asoduMillimeters);
  EXPECT_EQ(o.ValToUnitStr(72, false), u"25.4");
  EXPECT_NEAR(o.UnitStrToVal(u" 25.4 mm "), 72, 1e-9);
  EXPECT_DOUBLE_EQ(o.UnitStrToVal(u"-5 mm"), 0);  // a sign stops the number
  // Text without a readable number gives 0 and no exception, so a caller cannot tell it from a
  // real zero.
  EXPECT_DOUBLE_EQ(o.UnitStrToVal(u"mm"), 0);
  EXPECT_DOUBLE_EQ(o.UnitStrToVal(u"1.2.3"), 0);  // no number
}

TEST(QELSysOptions, DisplayTextsFollowTheOptionsFormatSettings)
{
  TQELSysOptions o;
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  // The same separator is used to write and to read. With a comma set, "25.4 mm" stops at the
  // point and reads as 25 mm, about 70.87 points.
  o.SetFormatSettings(comma);
  o.SetUnits(asoduMillimeters);
  EXPECT_EQ(o.ValToUnitStr(72, true), u"25,4 mm");
  EXPECT_NEAR(o.UnitStrToVal(u"25,4 mm"), 72, 1e-9);
  EXPECT_NEAR(o.UnitStrToVal(u"25.4 mm"), 25 / 25.4 * 72, 1e-9);  // '.' is no separator here
}

TEST(QELSysOptions, SaveAndLoadThroughARealIniFile)
{
  const std::string path = qeltest::TempDir() + "/editor.ini";
  {
    // ini is declared before o because o keeps a pointer to it. The block ends both before the
    // file is read, so the checks below see what reached the disk.
    TIniFile ini(U16(path));
    TQELSysOptions o;
    o.SetIniFile(&ini);
    o.SetSpellCheckerDLLPath(u"/opt/spell");
    o.SetSpellCheckerDictPath(u"/usr/share/hunspell");
    o.SetSpellSelectedLanguage(u"en_US");
    o.SetUnits(asoduInches);
    o.SetUndoEnabled(false);  // not stored
    o.Save(kSection);
  }
  const std::string text = ReadFile(path);
  // Units is written as the number of the enumerator, 3 for inches, so renumbering
  // TQELSysOptDistUnit would give saved files another meaning.
  for (const char* line : {"[QELSettings]", "SpellCheckerDLLPath=/opt/spell", "SpellCheckerDictPath=/usr/share/hunspell",
                           "SpellSelectedLanguage=en_US", "Units=3"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

  TIniFile ini(U16(path));
  TQELSysOptions loaded;
  loaded.SetIniFile(&ini);
  loaded.Load(kSection);
  EXPECT_EQ(loaded.GetSpellCheckerDLLPath(), u"/opt/spell");
  EXPECT_EQ(loaded.GetSpellCheckerDictPath(), u"/usr/share/hunspell");
  EXPECT_EQ(loaded.GetSpellSelectedLanguage(), u"en_US");
  EXPECT_EQ(loaded.GetUnits(), asoduInches);
  EXPECT_TRUE(loaded.GetUndoEnabled());
}

TEST(QELSysOptions, LoadsAHandWrittenFileWithOddCaseAndMissingKeys)
{
  const std::string dir = qeltest::TempDir();
  struct TCase {
    const char* Content;
    TQELSysOptDistUnit Units;
    const char16_t* DictPath;
  };
  // Section and key names match without case. A unit that is missing, out of range or not a number
  // becomes centimeters, the default, instead of raising an error.
  const TCase cases[] = {
      {"; written by hand\n[qelsettings]\nunits=2\nspellcheckerdictpath=/dicts\n", asoduMillimeters, u"/dicts"},
      {"[QELSettings]\r\nSpellSelectedLanguage=de_DE\r\n", asoduCentimeters, u""},  // no Units key
      {"[QELSettings]\nUnits=9\n", asoduCentimeters, u""},                           // names no unit
      {"[QELSettings]\nUnits=-1\n", asoduCentimeters, u""},
      {"[QELSettings]\nUnits=abc\n", asoduCentimeters, u""},
      {"[Other]\nUnits=4\n", asoduCentimeters, u""},  // section missing
      {"", asoduCentimeters, u""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string path = dir + "/case" + std::to_string(n++) + ".ini";
    // Binary mode keeps the line ends of the second case as written, also on platforms that
    // translate them.
    std::ofstream(path, std::ios::binary) << c.Content;
    TIniFile ini(U16(path));
    TQELSysOptions o;
    o.SetUnits(asoduPicas);  // Load replaces it, also with the default
    // None of the files has this key, so Load must replace the old path with an empty one.
    o.SetSpellCheckerDLLPath(u"stale");
    o.SetIniFile(&ini);
    o.Load(kSection);
    EXPECT_EQ(o.GetUnits(), c.Units) << c.Content;
    EXPECT_EQ(o.GetSpellCheckerDictPath(), c.DictPath) << c.Content;
    EXPECT_EQ(o.GetSpellCheckerDLLPath(), u"") << c.Content;
  }
}

TEST(QELSysOptions, WithoutAnIniFileNothingHappens)
{
  TQELSysOptions o;
  o.SetUnits(asoduPicas);
  o.SetSpellSelectedLanguage(u"fr_FR");
  // Without a file Load keeps the current values; with an empty file, as in the test above, it
  // resets them to the defaults.
  o.Load(kSection);
  o.Save(kSection);
  EXPECT_EQ(o.GetUnits(), asoduPicas);
  EXPECT_EQ(o.GetSpellSelectedLanguage(), u"fr_FR");
}

TEST(QELSysOptions, AssignCopiesTheDisplayOptionsOnly)
{
  TQELSysOptions src, dst;
  TIniFile ini(U16(qeltest::TempDir() + "/unused.ini"));
  src.SetIniFile(&ini);
  // The display options are set to something other than their defaults, so one that Assign left
  // out would show.
  src.SetUndoEnabled(false);
  src.SetShowParagraphMarks(true);
  src.SetGraphicShowSizeLabels(false);
  src.SetGraphicShowRotateBox(false);
  src.SetGraphicCanCrop(false);
  src.SetGraphicLiveUpdate(false);
  src.SetGraphicEmoticons(false);
  src.SetGraphicShowMargins(false);
  src.SetUnits(asoduPoints);
  src.SetTextHighlightFootnotes(false);
  src.SetTextHighlightFootnotesColor(0x00FF00);
  src.SetDefaultFilename(u"Letter.docx");
  src.SetSpellCheckerDictPath(u"/dicts");
  src.SetSpellSelectedLanguage(u"en_GB");
  src.GetSpellLanguages()->Add(u"en_GB");

  dst.Assign(&src);
  EXPECT_FALSE(dst.GetUndoEnabled());
  EXPECT_TRUE(dst.GetShowParagraphMarks());
  EXPECT_FALSE(dst.GetGraphicShowSizeLabels());
  EXPECT_FALSE(dst.GetGraphicShowRotateBox());
  EXPECT_FALSE(dst.GetGraphicCanCrop());
  EXPECT_FALSE(dst.GetGraphicLiveUpdate());
  EXPECT_FALSE(dst.GetGraphicEmoticons());
  EXPECT_FALSE(dst.GetGraphicShowMargins());
  EXPECT_EQ(dst.GetUnits(), asoduPoints);
  EXPECT_FALSE(dst.GetTextHighlightFootnotes());
  EXPECT_EQ(dst.GetTextHighlightFootnotesColor(), 0x00FF00u);
  EXPECT_EQ(dst.GetDefaultFilename(), u"Letter.docx");
  EXPECT_EQ(dst.GetIniFile(), nullptr);
  EXPECT_EQ(dst.GetSpellCheckerDictPath(), u"");
  EXPECT_EQ(dst.GetSpellSelectedLanguage(), u"");
  EXPECT_EQ(dst.GetSpellLanguages()->Count(), 0);

  TStringList notOptions;
  // Assign accepts an object of another class at compile time and checks the class when it runs.
  EXPECT_THROW(dst.Assign(&notOptions), QELException);
}

}  // namespace
