// The notation of report templates: band and field types, the keyword
// tables of band, text-box and field parameters and of the report's own
// formula functions, parameter lines and their value readers (Booleans,
// integers, sizes with units, colour lists), the field-name splitter and
// the aggregate names.
//
// A band comment's lines and a text box's further paragraphs are parameter
// lines "key: value"; the keys are matched without regard to case, the
// values keep their case. Problems become numbered warnings (3500-3523) or
// errors (4500-4503) in the output document's error collector; they never
// stop the reading of a template by themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/FormatSettings.h"

class TDataSet;
class TQELErrorManager;
class TQELStringDictionaryLC;

enum TQELReportBandType : uint8_t {
  arbtUnknown, arbtDataSet, arbtReportHeader, arbtReportFooter, arbtPageHeader, arbtPageFooter,
  arbtGroupHeader, arbtGroupFooter, arbtSubReport, arbtSubPages
};

enum TQELReportBandMode : uint8_t { arbmNormal, arbmTableRow, arbmTableCell, arbmTextBox };

enum TQELReportFieldType : uint8_t {
  arftUnknown, arftDatabase, arftFormula, arftGraphic, arftBarcode, arftParameter, arftCell
};

enum TQELReportParameterType : uint8_t {
  arptUnknown, arptString, arptBoolean, arptInteger, arptFloat, arptSize
};

enum TQELReportDocFieldType : uint8_t { ardftNormal, ardftParaPicture };

enum TQELReportParameterId : uint8_t {
  arpiPageBreaks, arpiUnknown, arpiName, arpiParentBand, arpiType, arpiDataSet, arpiUserDataset,
  arpiEnabled, arpiFilltable, arpiMultipage, arpiRowMode, arpiMaxrows, arpiExpression,
  arpiCondition, arpiColors, arpiField, arpiWidth, arpiHeight, arpiHeaderParagraphs, arpiTreeItem,
  arpiMaxPageLoops, arpiOnAfterPrint, arpiFieldType, arpiFieldSize, arpiMask, arpiHyperlink,
  arpiOnBefore, arpiBold, arpiItalic, arpiStrikeTrough, arpiHidden, arpiColor, arpiFillColor,
  arpiUnderline, arpiUnderlineColor, arpiSubSuperscript, arpiSize, arpiStyle, arpiFontname,
  arpiFontSize, arpiLine, arpiPage, arpiPages, arpiMakeBookmark, arpiRGB, arpiExecuteBand,
  arpiExecuteBandLoop
};

// The message numbers of reports.
enum : int32_t {
  QELRptWarnNoDataSet = 3500,
  QELRptWarnUnknownDataSet = 3501,
  QELRptWarnNoField = 3503,
  QELRptWarnBoolean = 3504,
  QELRptWarnInteger = 3505,
  QELRptWarnFloat = 3506,
  QELRptWarnUnit = 3507,
  QELRptWarnUnknownParam = 3508,
  QELRptWarnNoParent = 3509,
  QELRptWarnFieldName = 3510,
  QELRptWarnBandType = 3511,
  QELRptWarnColor = 3512,
  QELRptWarnFieldParam = 3513,
  QELRptWarnFieldParamValue = 3514,
  QELRptWarnNoCondition = 3515,
  QELRptWarnUnknownName = 3516,
  QELRptWarnNoGraphicSource = 3517,
  QELRptWarnInvalidParam = 3518,
  QELRptWarnUnknownBand = 3519,
  QELRptWarnNoArgument = 3520,
  QELRptWarnParamField = 3521,
  QELRptWarnBarcodeType = 3522,
  // A template without any band: the error collector records a fixed text
  // saying how to mark one (AText is not used).
  QELRptWarnNoBand = 3523,
  // A data field written with an aggregate ("amount|sum"): it prints each
  // record's value; aggregates are read in formula fields (field name,
  // the formula to write instead).
  QELRptWarnDataFieldAggregate = 3524,
  // A band whose data set had no record in a run: nothing was printed
  // (band name, data set name).
  QELRptWarnEmptyDataSet = 3525,
  // A child band whose range lies inside its parent's: the parent's copy
  // of each record holds the child's text too (child name, parent name).
  QELRptWarnChildInsideParent = 3526,
  // A field's mask that no number fits (field, band, what to write).
  QELRptWarnBadMask = 3527,
  // A number mask over a field whose value is text: the text is printed
  // as it stands (field, band, value, what to write).
  QELRptWarnMaskOnText = 3528,
  // A total ("Band.field|sum") that reads nothing: its band prints no such
  // field, the aggregate has no such name, or the name before the field
  // fits several bands (the total, where it is, what to write).
  QELRptWarnTotal = 3529,
  // A group footer no group header pairs with: it never prints (band,
  // what to write).
  QELRptWarnLoneFooter = 3530,
  // A minimum, maximum or average over records that hold no value of its
  // number field (all missing, or no record): it prints nothing (the
  // total, where it is, the field and its band).
  QELRptWarnTotalOfNothing = 3531,
  // A sum, average, minimum or maximum of a text field: it reads no
  // number and is 0 (the total, where it is, the field and its band, what
  // to write).
  QELRptWarnTotalOfText = 3680,
  QELRptErrParentBand = 4500,
  QELRptErrBandComment = 4501,
  QELRptErrBandDefined = 4502,
  QELRptErrSameTable = 4503,
  // Two bands whose ranges overlap without one holding the other (both
  // bands and where they start).
  QELRptErrBandsOverlap = 4504,
  // A band comment whose range never ends (the band and the paragraph
  // where it starts), or has no start (the band and the paragraph where
  // it ends).
  QELRptErrBandNoEnd = 4505,
};

// The colour value meaning "no colour" in colour lists and masks.
inline constexpr uint32_t QELRptNoColor = 0xFF000000u;

// Keyword lookups (the key is lower-cased first); arpiUnknown when the key
// is not in the table. The band table also serves text-box parameters.
TQELReportParameterId QELRptBandParamId(const std::u16string& AKey);
TQELReportParameterId QELRptFieldParamId(const std::u16string& AKey);
TQELReportParameterId QELRptFunctionId(const std::u16string& AKey);
// The keywords of a table in table order (22, 21 and 7 entries).
const std::vector<std::u16string>& QELRptBandKeywords();
const std::vector<std::u16string>& QELRptFieldKeywords();
const std::vector<std::u16string>& QELRptFunctionKeywords();

// The band type of a "type" word (any case); arbtUnknown for another word.
// A band without a "type" line is a data-set band; no word names that type.
TQELReportBandType QELRptBandTypeByWord(const std::u16string& AWord);

// Splits a parameter line: the part before the first ":" trimmed,
// lower-cased and without one leading "-" is AKey, the part after it
// trimmed is AValue (empty without ":"). True when both are non-empty.
bool QELRptGetParam(const std::u16string& ALine, std::u16string& AKey, std::u16string& AValue);

// Reads one line of a band's parameters. Blank lines and lines starting
// with ";" are skipped silently, as is the header line ("-band"); any other
// line without key or value gives warning 3518 (the line as written, the
// band name). True for a line with key and value.
bool QELRptReadParamLine(TQELErrorManager* AErrors, const std::u16string& ALine,
                         const std::u16string& ABandName, std::u16string& AKey, std::u16string& AValue);

// Value readers: each returns whether the value was read and otherwise
// reports its own warning (3504 Boolean, 3505 integer, 3506 number of a
// size). A size converts "in", "mm", "cm", "pc" and "pt" (or no unit) to
// points; another unit gives warning 3507 and the number is taken as
// points (the result is true). Numbers are read with AFS's decimal
// separator; under a "," separator a text with "." is tried again.
bool QELRptCheckParameterBool(TQELErrorManager* AErrors, const std::u16string& AName,
                              const std::u16string& AValue, bool& AResult);
bool QELRptCheckParameterInt(TQELErrorManager* AErrors, const std::u16string& AName,
                             const std::u16string& AValue, int32_t& AResult);
bool QELRptCheckParameterSize(TQELErrorManager* AErrors, const std::u16string& AName,
                              const std::u16string& AValue, double& ASize,
                              const TFormatSettings& AFS = TFormatSettings::Default());

// Reads a colour list "+(silver)(255,0,0)(0,0,255)" into AColors (0xRRGGBB
// values; a leading "+" puts QELRptNoColor first). A bad entry gives
// warning 3512 with the whole list; reading stops there and the entries
// read before stay. Returns whether the whole list was read.
bool QELRptParseColors(TQELErrorManager* AErrors, const std::u16string& AText,
                       std::vector<uint32_t>& AColors);
// The list written back: "(r,g,b)" per colour, separated by ",".
std::u16string QELRptColorsToStr(const std::vector<uint32_t>& AColors);

// Why a number mask cannot be used (empty when it can): more than four
// sections, two decimal points in one number section, "@" beside digit
// placeholders, or an unclosed quote or bracket.
std::u16string QELRptMaskProblem(const std::u16string& AMask);

// The aggregates a field name may ask for after "|".
enum class TQELRptAggregateKind : uint8_t { None, Min, Max, Sum, Count, Average };
// By exact name, any case: "min", "max", "sum", "count", "average".
// Anagrams and other names are no aggregate.
TQELRptAggregateKind QELRptAggregateByName(const std::u16string& AName);

// Resolves field names of the form [database.][dataset.]field[|aggregate]
// against the report's main data set, its detail data sets and the alias
// dictionary.
class TQELFieldNameSplitter {
 public:
  explicit TQELFieldNameSplitter(const TQELStringDictionaryLC* AAlias);

  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet) { FDataSet = ADataSet; }
  char16_t GetAggChar() const { return FAggChar; }

  // Splits AText; 0 for an invalid name (more than three dot-separated
  // parts), else the number of parts. Aliases replace each non-empty part.
  // One part resolves to ADataSet when given, else the main data set; two
  // or three parts to FindDataSet of the data-set part.
  int32_t Split(const std::u16string& AText, TDataSet* ADataSet);
  // The main data set when its name matches (ignoring case), else the first
  // matching detail data set searched depth-first, which is opened; nil
  // when none matches or there is no main data set.
  TDataSet* FindDataSet(const std::u16string& AName) const;

  const std::u16string& GetDbName() const { return FDbName; }
  const std::u16string& GetDsName() const { return FDsName; }
  const std::u16string& GetFldName() const { return FFldName; }
  const std::u16string& GetAggName() const { return FAggName; }
  int32_t GetCount() const { return FCount; }
  TDataSet* GetResDS() const { return FResDS; }

 private:
  TDataSet* FDataSet = nullptr;
  const TQELStringDictionaryLC* FAlias;
  char16_t FAggChar = u'|';
  std::u16string FDbName, FDsName, FFldName, FAggName;
  int32_t FCount = 0;
  TDataSet* FResDS = nullptr;
};
