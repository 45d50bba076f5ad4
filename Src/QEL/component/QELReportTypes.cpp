/*
 * Turns the words of a report template into typed values: keywords into ids, parameter lines into
 * key and value, value texts into Booleans, integers, sizes and colours, and dotted names into
 * dataset, field and aggregate. QELRptReadParamLine yields a lower-case key that the id functions
 * look up, and the value goes to the matching converter. The Boolean, integer and size converters
 * warn on the given collector, if there is one, and leave the caller's result untouched when they
 * fail. The keyword tables are built on first use and shared from then on.
 */
#include "QEL/component/QELReportTypes.h"

#include <unordered_map>

#include "Platform/DataSet.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELHTMLTypes.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// Keys must be written in lower case here: the lookup lowers the word it is given but not the
// table's.
struct TRptKeyword {
  const char16_t* Key;
  TQELReportParameterId Id;
};

// The three keyword tables, in table order.
constexpr TRptKeyword RptBandTable[] = {
    {u"pagebreaks", arpiPageBreaks},   {u"name", arpiName},
    {u"parentband", arpiParentBand},   {u"type", arpiType},
    {u"dataset", arpiDataSet},         {u"userdataset", arpiUserDataset},
    {u"enabled", arpiEnabled},         {u"filltable", arpiFilltable},
    {u"multipage", arpiMultipage},     {u"rowmode", arpiRowMode},
    {u"maxrows", arpiMaxrows},         {u"expression", arpiExpression},
    {u"condition", arpiCondition},     {u"colors", arpiColors},
    {u"field", arpiField},             {u"width", arpiWidth},
    {u"height", arpiHeight},           {u"treeitem", arpiTreeItem},
    {u"fontsize", arpiFontSize},       {u"headerparagraphs", arpiHeaderParagraphs},
    {u"maxpageloops", arpiMaxPageLoops}, {u"onafterprint", arpiOnAfterPrint},
};

// A word may stand in several tables, as "name", "type", "width" and "height" do here and in the
// band table; each table is searched on its own.
constexpr TRptKeyword RptFieldTable[] = {
    {u"fieldtype", arpiFieldType},     {u"fieldsize", arpiFieldSize},
    {u"name", arpiName},               {u"mask", arpiMask},
    {u"hyperlink", arpiHyperlink},     {u"onbefore", arpiOnBefore},
    {u"bold", arpiBold},               {u"italic", arpiItalic},
    {u"striketrough", arpiStrikeTrough}, {u"hidden", arpiHidden},
    {u"color", arpiColor},             {u"fillcolor", arpiFillColor},
    {u"underline", arpiUnderline},     {u"underlinecolor", arpiUnderlineColor},
    {u"subsuperscript", arpiSubSuperscript}, {u"size", arpiSize},
    {u"style", arpiStyle},             {u"fontname", arpiFontname},
    {u"type", arpiType},               {u"width", arpiWidth},
    {u"height", arpiHeight},
};

constexpr TRptKeyword RptFunctionTable[] = {
    {u"line", arpiLine},           {u"page", arpiPage},   {u"pages", arpiPages},
    {u"makebookmark", arpiMakeBookmark}, {u"rgb", arpiRGB}, {u"executeband", arpiExecuteBand},
    {u"executebandloop", arpiExecuteBandLoop},
};

// Holds the words twice: as a list that keeps the table's order, and as a hash map for the lookup.
class TRptKeywordTable {
 public:
  template <size_t N>
  explicit TRptKeywordTable(const TRptKeyword (&AEntries)[N]) {
    for (const TRptKeyword& e : AEntries) {
      FKeys.emplace_back(e.Key);
      // emplace keeps the first entry of a repeated key, whereas the list above would show the
      // word twice.
      FIds.emplace(e.Key, e.Id);
    }
  }
  TQELReportParameterId Find(const std::u16string& AKey) const {
    auto it = FIds.find(LowerCase(AKey));
    return it == FIds.end() ? arpiUnknown : it->second;
  }
  const std::vector<std::u16string>& Keys() const { return FKeys; }

 private:
  std::vector<std::u16string> FKeys;
  std::unordered_map<std::u16string, TQELReportParameterId> FIds;
};

// A function-local static is built at the first call, so it does not depend on the initialisation
// order of other globals, and references into it stay valid while the program runs.
const TRptKeywordTable& RptBandKeywordTable() {
  static const TRptKeywordTable t(RptBandTable);
  return t;
}
const TRptKeywordTable& RptFieldKeywordTable() {
  static const TRptKeywordTable t(RptFieldTable);
  return t;
}
const TRptKeywordTable& RptFunctionKeywordTable() {
  static const TRptKeywordTable t(RptFunctionTable);
  return t;
}

// Takes both separators whatever the format settings are; it only helps to find where a number
// ends, and the conversion decides whether it is valid.
bool RptIsNumberChar(char16_t C) { return (C >= u'0' && C <= u'9') || C == u'.' || C == u','; }

}  // namespace

TQELReportParameterId QELRptBandParamId(const std::u16string& AKey) {
  return RptBandKeywordTable().Find(AKey);
}
TQELReportParameterId QELRptFieldParamId(const std::u16string& AKey) {
  return RptFieldKeywordTable().Find(AKey);
}
TQELReportParameterId QELRptFunctionId(const std::u16string& AKey) {
  return RptFunctionKeywordTable().Find(AKey);
}
const std::vector<std::u16string>& QELRptBandKeywords() { return RptBandKeywordTable().Keys(); }
const std::vector<std::u16string>& QELRptFieldKeywords() { return RptFieldKeywordTable().Keys(); }
const std::vector<std::u16string>& QELRptFunctionKeywords() { return RptFunctionKeywordTable().Keys(); }

TQELReportBandType QELRptBandTypeByWord(const std::u16string& AWord) {
  static const std::unordered_map<std::u16string, TQELReportBandType> words = {
      {u"reportheader", arbtReportHeader}, {u"reportfooter", arbtReportFooter},
      {u"pageheader", arbtPageHeader},     {u"pagefooter", arbtPageFooter},
      {u"groupheader", arbtGroupHeader},   {u"groupfooter", arbtGroupFooter},
      {u"subreport", arbtSubReport},       {u"subpages", arbtSubPages},
  };
  auto it = words.find(LowerCase(AWord));
  return it == words.end() ? arbtUnknown : it->second;
}

// Splits at the first colon, so the value may hold further ones: "-Expression: a:b" gives
// "expression" and "a:b". Without a colon the whole line becomes the key and the value is empty.
bool QELRptGetParam(const std::u16string& ALine, std::u16string& AKey, std::u16string& AValue) {
  size_t colon = ALine.find(u':');
  std::u16string key = LowerCase(Trim(ALine.substr(0, colon)));
  if (!key.empty() && key[0] == u'-') key.erase(0, 1);
  // Both outputs are set even when the result is false; QELRptReadParamLine needs the key of a
  // line without value.
  AKey = key;
  AValue = colon == std::u16string::npos ? std::u16string() : Trim(ALine.substr(colon + 1));
  return !AKey.empty() && !AValue.empty();
}

bool QELRptReadParamLine(TQELErrorManager* AErrors, const std::u16string& ALine,
                         const std::u16string& ABandName, std::u16string& AKey, std::u16string& AValue) {
  std::u16string t = Trim(ALine);
  AKey.clear();
  AValue.clear();
  // Blank lines and lines starting with ";" are passed over without a warning.
  if (t.empty() || t[0] == u';') return false;
  if (QELRptGetParam(t, AKey, AValue)) return true;
  // The key has already lost its hyphen, so it is put back for the comparison. Only a band line
  // without value gets here; one with a value was returned above as a parameter.
  if (u"-" + AKey == u"-band") return false;  // the header line
  if (AErrors) AErrors->Warning({ALine, ABandName}, QELRptWarnInvalidParam);
  return false;
}

bool QELRptCheckParameterBool(TQELErrorManager* AErrors, const std::u16string& AName,
                              const std::u16string& AValue, bool& AResult) {
  // Case does not matter but blanks do, so the value must arrive trimmed, as QELRptGetParam
  // delivers it.
  std::u16string v = LowerCase(AValue);
  if (v == u"true" || v == u"false") {
    AResult = v == u"true";
    return true;
  }
  if (AErrors) AErrors->Warning(AName, QELRptWarnBoolean);
  return false;
}

bool QELRptCheckParameterInt(TQELErrorManager* AErrors, const std::u16string& AName,
                             const std::u16string& AValue, int32_t& AResult) {
  // Parsed into a local, so a failed conversion cannot disturb the default the caller may have put
  // in AResult.
  int32_t v = 0;
  if (TryStrToInt(AValue, v)) {
    AResult = v;
    return true;
  }
  if (AErrors) AErrors->Warning(AName, QELRptWarnInteger);
  return false;
}

// Gives the size in points: "2.54 cm" becomes 2.54 / 2.54 * 72 = 72, and "2 pc" becomes 24. A
// number without unit is taken as points.
bool QELRptCheckParameterSize(TQELErrorManager* AErrors, const std::u16string& AName,
                              const std::u16string& AValue, double& ASize, const TFormatSettings& AFS) {
  // The last digit or separator divides number from unit: "10.5 mm" splits into "10.5" and "mm". A
  // sign stays with the number because everything before that position belongs to it.
  size_t last = std::u16string::npos;
  for (size_t i = 0; i < AValue.size(); ++i)
    if (RptIsNumberChar(AValue[i])) last = i;
  std::u16string number = last == std::u16string::npos ? std::u16string() : Trim(AValue.substr(0, last + 1));
  if (number.empty()) {
    if (AErrors) AErrors->Warning(AName + u": " + AValue, QELRptWarnFloat);
    return false;
  }
  std::u16string unit = LowerCase(Trim(AValue.substr(last + 1)));
  double v = 0;
  bool ok = TryStrToFloat(number, v, AFS);
  // Where the comma is the decimal separator, a size written "2.5" is tried again as "2,5". There
  // is no such second try in the other direction.
  if (!ok && AFS.DecimalSeparator == u',') ok = TryStrToFloat(StringReplace(number, u".", u",", rfReplaceAll), v, AFS);
  if (!ok) {
    if (AErrors) AErrors->Warning(AName + u": " + AValue, QELRptWarnFloat);
    return false;
  }
  // A point is 1/72 inch and a pica 12 points. An unknown unit only draws a warning; the number
  // then counts as points and the call succeeds.
  if (unit == u"in")
    v *= 72;
  else if (unit == u"mm")
    v = v / 25.4 * 72;
  else if (unit == u"cm")
    v = v / 2.54 * 72;
  else if (unit == u"pc")
    v *= 12;
  else if (!unit.empty() && unit != u"pt" && AErrors)
    AErrors->Warning(AName + u": " + AValue, QELRptWarnUnit);
  ASize = v;
  return true;
}

// Reads a row of bracketed entries, each a colour name or numbers from 0 to 255. Text between the
// brackets is skipped, so the commas QELRptColorsToStr writes there do no harm, and an empty text
// succeeds with an empty list.
bool QELRptParseColors(TQELErrorManager* AErrors, const std::u16string& AText,
                       std::vector<uint32_t>& AColors) {
  AColors.clear();
  std::u16string t = Trim(AText);
  size_t pos = 0;
  // A leading "+" puts the no-colour mark first: "+(255,0,0)" gives two entries, the mark and
  // 0xFF0000.
  if (!t.empty() && t[0] == u'+') {
    AColors.push_back(QELRptNoColor);
    pos = 1;
  }
  // Entries read before the bad one stay in AColors, so a caller has to go by the result and not
  // by the list being filled.
  auto bad = [&]() {
    if (AErrors) AErrors->Warning(AText, QELRptWarnColor);
    return false;
  };
  for (;;) {
    size_t open = t.find(u'(', pos);
    if (open == std::u16string::npos) return true;
    size_t close = t.find(u')', open + 1);
    if (close == std::u16string::npos) return bad();
    pos = close + 1;
    std::u16string entry = Trim(t.substr(open + 1, close - open - 1));
    int32_t idx = G_QELHHTMLColors().IndexOf(entry);
    if (!entry.empty() && idx >= 0) {
      // The mask limits a named colour to 24 bits, the width of the values composed from numbers
      // below.
      AColors.push_back(G_QELHHTMLColors().Values(idx) & 0xFFFFFF);
      continue;
    }
    // Starts at zero, so components left out count as 0: "(255)" gives 0xFF0000. Empty brackets
    // are refused, since an empty part is no integer.
    uint32_t comp[3] = {0, 0, 0};
    size_t start = 0;
    int n = 0;
    for (;;) {
      size_t comma = entry.find(u',', start);
      std::u16string part = Trim(entry.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
      int32_t v = 0;
      // The count is tested first, which refuses a fourth part before it could be written past the
      // end of comp.
      if (n >= 3 || !TryStrToInt(part, v) || v < 0 || v > 255) return bad();
      comp[n++] = uint32_t(v);
      if (comma == std::u16string::npos) break;
      start = comma + 1;
    }
    // Red takes the high byte: (255,128,0) gives 16711680 + 32768 + 0 = 0xFF8000.
    AColors.push_back(comp[0] * 65536 + comp[1] * 256 + comp[2]);
  }
}

std::u16string QELRptColorsToStr(const std::vector<uint32_t>& AColors) {
  std::u16string s;
  for (size_t i = 0; i < AColors.size(); ++i) {
    if (i) s += u",";
    uint32_t c = AColors[i];
    s += Format(u"(%d,%d,%d)", {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
  }
  return s;
}

TQELRptAggregateKind QELRptAggregateByName(const std::u16string& AName) {
  std::u16string n = LowerCase(AName);
  if (n == u"min") return TQELRptAggregateKind::Min;
  if (n == u"max") return TQELRptAggregateKind::Max;
  if (n == u"sum") return TQELRptAggregateKind::Sum;
  if (n == u"count") return TQELRptAggregateKind::Count;
  if (n == u"average") return TQELRptAggregateKind::Average;
  return TQELRptAggregateKind::None;
}

// ---- TQELFieldNameSplitter ----------------------------------------------------

TQELFieldNameSplitter::TQELFieldNameSplitter(const TQELStringDictionaryLC* AAlias) : FAlias(AAlias) {}

// Returns the number of dotted parts, 1 to 3, or 0 for more than three. The earlier results are
// cleared first, so nothing of the previous name survives a refusal. A count above 0 does not
// promise a dataset: FResDS can still be nil.
int32_t TQELFieldNameSplitter::Split(const std::u16string& AText, TDataSet* ADataSet) {
  FResDS = nullptr;
  FCount = 0;
  FDbName.clear();
  FDsName.clear();
  FFldName.clear();
  FAggName.clear();
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = AText.find(u'.', start);
    // Once two parts are found, the rest is taken whole as the third: "a.b.c" ends here with three
    // parts, while "a.b.c.d" leaves "c.d" with a dot in it and is refused.
    if (parts.size() == 2 || dot == std::u16string::npos) {
      parts.push_back(AText.substr(start));
      if (parts.size() == 3 && dot != std::u16string::npos) return 0;  // text after the third part
      break;
    }
    parts.push_back(AText.substr(start, dot - start));
    start = dot + 1;
  }
  if (parts.size() == 1) {
    FFldName = parts[0];
  } else if (parts.size() == 2) {
    FDsName = parts[0];
    FFldName = parts[1];
  } else {
    FDbName = parts[0];
    FDsName = parts[1];
    FFldName = parts[2];
  }
  size_t bar = FFldName.find(FAggChar);
  // The separator at the very start does not count, since no field name would be left; the text
  // then stays a field name as a whole.
  if (bar != std::u16string::npos && bar > 0) {
    FAggName = FFldName.substr(bar + 1);
    FFldName.erase(bar);
  }
  // Aliases are applied to the finished parts, so a replacement containing a dot or the aggregate
  // separator is not split again.
  if (FAlias) {
    for (std::u16string* p : {&FDbName, &FDsName, &FFldName, &FAggName})
      if (!p->empty() && FAlias->HasKey(*p)) *p = FAlias->GetItems(*p);
  }
  FCount = int32_t(parts.size());
  // A bare field name belongs to the caller's dataset, or to FDataSet if none is given. A
  // qualified name is searched from FDataSet by its dataset part alone; neither ADataSet nor
  // FDbName plays a part.
  if (FCount == 1)
    FResDS = ADataSet ? ADataSet : FDataSet;
  else
    FResDS = FindDataSet(FDsName);
  return FCount;
}

TDataSet* TQELFieldNameSplitter::FindDataSet(const std::u16string& AName) const {
  if (!FDataSet) return nullptr;
  std::u16string name = LowerCase(AName);
  if (LowerCase(FDataSet->GetName()) == name) return FDataSet;
  // Depth-first over the details, each level in its own order; an explicit
  // stack keeps deep chains off the call stack.
  std::vector<TDataSet*> stack;
  const auto& top = FDataSet->GetDetailDataSets();
  // Pushed in reverse so that the first detail is popped first: with details A and B, and C below
  // A, the visit goes A, C, B. The first match wins when names repeat.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    TDataSet* d = stack.back();
    stack.pop_back();
    if (LowerCase(d->GetName()) == name) {
      // A detail is opened before it is handed out; the main dataset above is returned in the
      // state it is in.
      d->Open();
      return d;
    }
    const auto& kids = d->GetDetailDataSets();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// Checks a mask in one pass and returns the first problem in words, or an empty text if none is
// found. The counters describe the current section and start again at each ";".
std::u16string QELRptMaskProblem(const std::u16string& AMask) {
  int32_t sections = 1;
  int32_t points = 0;
  bool digits = false, at = false, dateTime = false;
  // Judged only when a section is complete, because the letters that make it a date may follow the
  // points: "dd.mm.yyyy" passes with two points, "0.0.0" does not.
  auto endSection = [&]() -> std::u16string {
    if (!dateTime && points > 1) return u"two decimal points in one section";
    if (at && digits) return u"\"@\" for text beside digit placeholders";
    return std::u16string();
  };
  for (size_t i = 0; i < AMask.size(); ++i) {
    const char16_t c = AMask[i];
    switch (c) {
      case u'"': {
        const size_t close = AMask.find(u'"', i + 1);
        if (close == std::u16string::npos) return u"a quote is not closed";
        // Jumps to the closing quote, and the loop steps past it, so points and letters in quoted
        // text are not counted.
        i = close;
        break;
      }
      // Bracketed text is skipped as well; otherwise the "d" in "[Red]" would mark the section as
      // a date and switch off the check for points.
      case u'[': {
        const size_t close = AMask.find(u']', i + 1);
        if (close == std::u16string::npos) return u"a \"[\" is not closed";
        i = close;
        break;
      }
      // These take the next character with them, so in "0\.0.0" only the second point counts. At
      // the end of the mask the extra step merely ends the loop.
      case u'\\': case u'_': case u'*': ++i; break;
      case u';': {
        std::u16string p = endSection();
        if (!p.empty()) return p;
        // Three ";" make four sections and pass; the fourth raises the count to 5 and is refused.
        if (++sections > 4) return u"more than four sections";
        points = 0;
        digits = at = dateTime = false;
        break;
      }
      case u'.': ++points; break;
      case u'0': case u'#': case u'?': digits = true; break;
      case u'@': at = true; break;
      default: {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "D" and "d" both
        // match.
        const char16_t l = c | 0x20;
        if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's') dateTime = true;
        break;
      }
    }
  }
  // The last section has no ";" behind it and is judged here.
  return endSection();
}
