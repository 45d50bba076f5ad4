// The CSS parser and its style model.
//
// A style sheet (style elements, linked .css files, a default sheet) is
// parsed into a TZoCSS of selectors named by their subject ("p", "p.note",
// ".note", "#top"); a single declaration list (an HTML or VML style
// attribute) becomes one stand-alone TZoCSSSelector (ZoCSSParseInline).
// Every value is classified (colour, keyword, length with its unit, percent,
// number, URL, string, string list) and stored only when the property's row
// of the vocabulary (QELCSSTypes.h) allows its class.
//
// The parser is a string-splitting parser, not a tokenizer. It knows rules,
// comma-separated selector groups, the four combinators (with or without
// blanks around them), compound selectors of an element name (or "*"),
// classes and ids, one pseudo class per selector subject, "!important"
// (kept on each value it marks), comments, the shorthand properties, and the
// rules inside "@media" blocks whose query holds for the screen
// (ZoCSSMediaMatches), inside "@supports" and "@layer" blocks; other
// at-rules, attribute selectors and escapes are skipped. A rule's selector
// runs to the first "{" outside parentheses, brackets and quotes (so a
// sheet wrapped in "<![CDATA[ ... ]]>" is one rule that is no rule, as in a
// browser). Each selector knows its specificity and its place in the order
// of the sheets (TZoCSS numbers them as they are parsed); the cascade, which
// matches selectors against elements and picks each property's value, is
// the HTML reader's work.
//
// Promises on input: any text is accepted. Problems never raise and never
// stop parsing: the declaration, value or selector concerned is skipped and,
// when the caller attached an error list, a message is added to it. The work
// grows linearly with the text (near-linearly with the number of selector
// names), and nothing recurses with the input (conditional groups nested
// more than eight deep are skipped): long combinator chains, many
// rules for one selector and deeply nested parentheses cost memory in
// proportion to the text and nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QEL/formats/QELCSSTypes.h"
#include "QEL/formats/QELHTMLTypes.h"

class TStream;
class TStringList;

// ---- Pseudo classes ----------------------------------------------------------------

// The pseudo classes (and pseudo elements) a selector may carry, in the order
// of ZoCSSPseudoTypeNames. Scoped, as its value names are short.
enum class TZoCSSPseudoType : uint8_t {
  acptNone,
  acptActive,
  acptChecked,
  acptDisabled,
  acptEmpty,
  acptEnabled,
  acptFirstChild,
  acptFirstOfType,
  acptFocus,
  acptHover,
  acptInRange,
  acptInvalid,
  acptLang,
  acptLastChild,
  acptLastOfType,
  acptLink,
  acptNthChild,
  acptNthLastChild,
  acptNthLastOfType,
  acptNthOfType,
  acptOnlyOfType,
  acptOnlyChild,
  acptOptional,
  acptOutOfRange,
  acptReadOnly,
  acptRequired,
  acptRoot,
  acptTarget,
  acptValid,
  acptVisited,
  acptFirstLetter,
  acptFirstLine,
  acptBefore,
  acptAfter,
};

inline constexpr int32_t ZoCSSPseudoTypeCount = 34;
extern const std::u16string_view ZoCSSPseudoTypeNames[ZoCSSPseudoTypeCount];

// ---- Values ------------------------------------------------------------------------

// Which member of a value holds it.
enum TZoCSSValType : uint8_t { acvtInteger, acvtFloat, acvtBoolean, acvtString, acvtStrings };

// One parsed value. ValUnit is the keyword, or the class of a non-keyword
// value:
//   keyword              acvtInteger, ValUnit = the keyword, ValInt 0
//   colour               acvtInteger, zocvCOLOR, ValInt = 0x00RRGGBB
//   zero                 acvtInteger, zocvDEFAULTVAL, ValInt 0
//   length               acvtFloat, zocvLENGTH, SubUnit = its unit
//   percent              acvtFloat, zocvPERCENT
//   number               acvtFloat, zocvDEFAULTVAL
//   URL, string          acvtString, zocvDEFAULTVAL, ValStr
//   string list          acvtStrings, zocvDEFAULTVAL, ValStr
// Numbers are held at single precision, as the model always has.
struct TZoCSSPropValue {
  TZoCSSProp MultiId = zocpNONE;  // the shorthand that produced it, or zocpNONE
  TZoCSSProp PropId = zocpUNDEFINED;
  TZoCSSValType ValType = acvtInteger;
  TZoCSSValue ValUnit = zocvINHERIT;
  TZoCSSUnit SubUnit = TZoCSSUnit::zocuNone;
  int32_t ValInt = 0;
  float ValFloat = 0;
  bool ValBool = false;
  bool Important = false;  // the declaration was marked "!important"
  std::u16string ValStr;
};
using PZoCSSPropValue = TZoCSSPropValue*;

// A size handed to callers.
struct TZoCSSPropSize {
  TZoCSSUnit Unit_ = TZoCSSUnit::zocuNone;
  double Value = 0;
};

// Per property id, the value that applies (the HTML reader's view of one
// element); entries point into property lists and own nothing.
using TZoCSSPropValueArray = std::array<const TZoCSSPropValue*, ZoCSSPropCount>;

// The ordered values of one rule or one declaration list, in parse order.
// Owns its values.
class TZoCSSProperties {
 public:
  TZoCSSProperties() = default;
  TZoCSSProperties(const TZoCSSProperties&) = delete;
  TZoCSSProperties& operator=(const TZoCSSProperties&) = delete;
  virtual ~TZoCSSProperties() = default;

  int32_t Count() const { return int32_t(FItems.size()); }
  // Index checked: EListError "List index out of bounds (%d)".
  PZoCSSPropValue GetItems(int32_t AIndex) const;
  virtual void Clear();

  // The first value of the property, nil when there is none.
  PZoCSSPropValue Find(TZoCSSProp AId) const;
  // The keyword (ValUnit) of the first value of AId; zocvNONE when absent.
  TZoCSSValue GetValue(TZoCSSProp AId) const;
  TZoCSSValue GetPosition() const { return GetValue(zocpPOSITION); }
  TZoCSSValue GetVTextAnchor() const { return GetValue(zocpV_TEXT_ANCHOR); }
  TZoCSSValue GetMsoPositionHorizontal() const { return GetValue(zocpMSO_POSITION_HORIZONTAL); }
  TZoCSSValue GetMsoPositionHorizontalRelative() const { return GetValue(zocpMSO_POSITION_HORIZONTAL_RELATIVE); }
  TZoCSSValue GetMsoPositionVertical() const { return GetValue(zocpMSO_POSITION_VERTICAL); }
  // (The name has a double l: callers know it so.)
  TZoCSSValue GetMsoPositionVerticallRelative() const { return GetValue(zocpMSO_POSITION_VERTICAL_RELATIVE); }
  TZoCSSValue GetMsoWidthRelative() const { return GetValue(zocpMSO_WIDTH_RELATIVE); }
  TZoCSSValue GetMsoHeightRelative() const { return GetValue(zocpMSO_HEIGHT_RELATIVE); }
  TZoCSSValue GetMsoWrapStyle() const { return GetValue(zocpMSO_WRAP_STYLE); }

  // The size of height, width or one of the four margins: a length with its
  // unit, a percent with zocuPercent, a plain number (or zero) with
  // zocuNone; a keyword ("auto"), an absent value and any other property
  // give 0 with zocuNone.
  TZoCSSPropSize GetSize(TZoCSSProp AId) const;
  TZoCSSPropSize GetHeight() const { return GetSize(zocpHEIGHT); }
  TZoCSSPropSize GetWidth() const { return GetSize(zocpWIDTH); }
  TZoCSSPropSize GetMarginBottom() const { return GetSize(zocpMARGIN_BOTTOM); }
  TZoCSSPropSize GetMarginLeft() const { return GetSize(zocpMARGIN_LEFT); }
  TZoCSSPropSize GetMarginRight() const { return GetSize(zocpMARGIN_RIGHT); }
  TZoCSSPropSize GetMarginTop() const { return GetSize(zocpMARGIN_TOP); }

  // z-index rounded to an integer (half to even); 0 when absent or a
  // keyword. Numbers beyond the 32-bit range are limited to it.
  int32_t GetZIndex() const;
  // rotation in whole degrees, read like z-index.
  double GetMsoRotation() const;
  // The value rounded to an integer and divided by 1000 (500 gives 0.5); 0
  // when absent.
  double GetMsoLeftPercent() const;
  double GetMsoTopPercent() const;
  double GetMsoWidthPercent() const;
  double GetMsoHeightPercent() const;

  // Each appends a new value and returns it.
  PZoCSSPropValue AddInteger(TZoCSSProp AMultiId, TZoCSSProp AId, int32_t AValue, TZoCSSValue AValUnit);
  PZoCSSPropValue AddColor(TZoCSSProp AMultiId, TZoCSSProp AId, int32_t AValue);
  PZoCSSPropValue AddFloat(TZoCSSProp AMultiId, TZoCSSProp AId, double AValue, TZoCSSValue AValUnit,
                           TZoCSSUnit AValSubUnit);
  PZoCSSPropValue AddBoolean(TZoCSSProp AMultiId, TZoCSSProp AId, bool AValue, TZoCSSValue AValUnit);
  PZoCSSPropValue AddString(TZoCSSProp AMultiId, TZoCSSProp AId, const std::u16string& AValue);
  PZoCSSPropValue AddStrings(TZoCSSProp AMultiId, TZoCSSProp AId, const std::u16string& AValue);
  // Overwrite the number of the first value of AId, or append one (class
  // zocvFLOAT with zocuNone, respectively zocvINTEGER).
  void UpdateFloat(TZoCSSProp AId, double AValue);
  void UpdateInt(TZoCSSProp AId, int32_t AValue);

 private:
  PZoCSSPropValue Append(TZoCSSProp AMultiId, TZoCSSProp AId, TZoCSSValType AType, TZoCSSValue AValUnit);
  std::vector<std::unique_ptr<TZoCSSPropValue>> FItems;
};

// ---- Selectors ---------------------------------------------------------------------

// One compound selector as an element is matched against it: its element
// name, ids, classes and pseudo classes, all lower case.
struct TZoCSSCompound {
  std::u16string Tag;  // empty (or "*" written): any element
  std::vector<std::u16string> Ids, Classes;
  // Pseudo classes with their argument ("nth-child", "2").
  std::vector<std::pair<TZoCSSPseudoType, std::u16string>> Pseudos;
  // It asks for what is never matched here (an attribute selector, a
  // pseudo class of no known name, a pseudo element).
  bool Never = false;
  // Specificity: ids, then classes and pseudo classes, then element names.
  uint32_t Specificity() const;
};
// Reads a compound ("div.note#top:first-child"); text it cannot read sets
// Never.
TZoCSSCompound ZoCSSParseCompound(std::u16string_view AText);
// Specificity packed for comparing: ids x 2^20 + classes x 2^10 + names,
// each count held below 2^10.
uint32_t ZoCSSSpecificity(uint32_t AIds, uint32_t AClasses, uint32_t ANames);

// How a compound relates to the selector on its right.
enum TZoCSSCombinatorType : uint8_t { acctDescendant, acctChild, acctAdjSibling, acctSibling };
// What a compound names.
enum TZoCSSSelectorType : uint8_t { acstElement, acstId, acstClass, acstElementClass, acstElementId };

// One compound selector left of a combinator, with the next one further
// left in FParent.
class TZoCSSCombinator {
 public:
  // "+" adjacent sibling, ">" child, "~" sibling, anything else descendant.
  explicit TZoCSSCombinator(char16_t ACombChar);
  // Frees the whole chain to the left without recursion.
  ~TZoCSSCombinator();
  TZoCSSCombinator(const TZoCSSCombinator&) = delete;
  TZoCSSCombinator& operator=(const TZoCSSCombinator&) = delete;

  // A new compound to the left (replacing and freeing any there was).
  TZoCSSCombinator* AddParent(char16_t ACombChar);
  // The tag name of FTag; empty for an id outside the tag table.
  std::u16string GetTagName() const;

  std::unique_ptr<TZoCSSCombinator> FParent;  // the next compound to the left
  TZoCSSCombinatorType FType = acctDescendant;
  TZoCSSSelectorType FSelType = acstElement;
  // acstId / acstClass: the id or class without "#" / "."; acstElementClass /
  // acstElementId: the whole compound ("p.note"); acstElement: empty.
  std::u16string FName;
  // The element of acstElement, acstElementClass and acstElementId. An
  // element name outside the tag table leaves zotTEXT.
  int32_t FTag = zotTEXT;
  // The compound as the cascade matches it (element names outside the tag
  // table included).
  TZoCSSCompound FCompound;
};

class TZoCSSSelector {
 public:
  // A selector with its own, empty property list.
  explicit TZoCSSSelector(const std::u16string& AName);
  // A selector sharing the property list of APropsOwner (its own list when
  // APropsOwner is nil).
  TZoCSSSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner);
  // Frees its FLinked chain and its combinator chain without recursion.
  ~TZoCSSSelector();
  TZoCSSSelector(const TZoCSSSelector&) = delete;
  TZoCSSSelector& operator=(const TZoCSSSelector&) = delete;

  // A new combinator chain head, replacing and freeing any there was.
  TZoCSSCombinator* AddCombinator(char16_t ACombChar);
  // Appends a selector of the same name at the end of the FLinked chain
  // (sharing APropsOwner's list, or with its own when nil) and returns it.
  TZoCSSSelector* AddLinked(const TZoCSSSelector* APropsOwner);
  // How many values from AIndex on have MultiId = APropId and PropId equal
  // to the successive entries of AProps.
  int32_t NextPropsAre(TZoCSSProp APropId, int32_t AIndex, const std::vector<TZoCSSProp>& AProps) const;
  void DEBUG_Dump(int32_t& AIndent, TStringList& ALines) const;

  TZoCSSProperties* FProps = nullptr;  // the declarations (shared within a group)
  bool FOwnsProps = false;             // True for the first selector of a group
  TZoCSSPropType FPropType = zocptUNKNOWN;  // type of the last property parsed (bookkeeping)
  // Lower case, without the pseudo class: "p", "p.note", "p#top", ".note",
  // "#top".
  std::u16string FName;
  int32_t FTag = 0;                          // not used
  std::unique_ptr<TZoCSSCombinator> FCombinator;  // the compound to the left
  TZoCSSPseudoType FPseudo = TZoCSSPseudoType::acptNone;
  std::u16string FArgument;            // the text between the pseudo class's parentheses
  std::unique_ptr<TZoCSSSelector> FLinked;  // the next rule with the same FName
  // The subject compound as the cascade matches it (FName read; FPseudo
  // is apart), the selector's specificity, and its place among all
  // selectors of the sheets (TZoCSS counts them).
  TZoCSSCompound FSubject;
  uint32_t FSpecificity = 0;
  uint32_t FOrder = 0;

 private:
  std::shared_ptr<TZoCSSProperties> FPropsHolder;
  TZoCSSSelector* FLinkedTail = nullptr;  // last of the FLinked chain as this head knows it
};

// Selectors by name (lower case), owning them. Enumerated in the order the
// names were first added.
class TZoCSSSelectors {
 public:
  TZoCSSSelectors() = default;
  TZoCSSSelectors(const TZoCSSSelectors&) = delete;
  TZoCSSSelectors& operator=(const TZoCSSSelectors&) = delete;

  // A selector named AName: appended to the FLinked chain of the existing
  // one of that name, else added as a new name. It shares APropsOwner's
  // list when APropsOwner is given.
  TZoCSSSelector* Add(const std::u16string& AName, const TZoCSSSelector* APropsOwner);
  // The head of the chain of AName (lower-cased first), nil when none.
  TZoCSSSelector* GetItems(const std::u16string& AName) const;
  int32_t Count() const { return int32_t(FOrder.size()); }
  // The head of the chain at AIndex in first-added order (index checked).
  TZoCSSSelector* GetItem(int32_t AIndex) const;
  void Clear();

 private:
  std::map<std::u16string, std::unique_ptr<TZoCSSSelector>> FMap;
  std::vector<TZoCSSSelector*> FOrder;
};

// A parsed style sheet; several sheets parsed into one accumulate.
class TZoCSS {
 public:
  TZoCSS() = default;
  TZoCSS(const TZoCSS&) = delete;
  TZoCSS& operator=(const TZoCSS&) = delete;

  // Both number the new selector after all selectors added before.
  TZoCSSSelector* AddSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner);
  TZoCSSSelector* AddElementSelector(const std::u16string& AName, const TZoCSSSelector* APropsOwner);
  // The selector stored under lower-case AId (the head of its chain), nil
  // when none.
  TZoCSSSelector* GetSelector(const std::u16string& AId) const;
  // The selectors whose subject may match an element named ATag (lower
  // case) of the classes and ids given (lower case): each selector is met
  // under one of its subject's ids, classes or element name (or under any
  // element), so every selector that matches is among them, once.
  void Candidates(std::u16string_view ATag, const std::vector<std::u16string>& AClasses,
                  const std::vector<std::u16string>& AIds, std::vector<const TZoCSSSelector*>& AOut) const;
  // "CSS" and an indented listing of every selector and value (diagnostics).
  void DEBUG_Dump(int32_t& AIndent, TStringList& ALines) const;

  TZoCSSSelectors FSelectors;

 private:
  void Index() const;
  std::vector<TZoCSSSelector*> FAll;  // in order
  // Candidates by "#id", ".class" or element name; those of any element.
  mutable std::map<std::u16string, std::vector<const TZoCSSSelector*>, std::less<>> FBuckets;
  mutable std::vector<const TZoCSSSelector*> FAnyElement;
  mutable size_t FIndexed = 0;  // selectors of FAll in the buckets
};

// A plain, not owning list of selectors.
class TZoCSSSelectorList {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  // Index checked: EListError "List index out of bounds (%d)".
  TZoCSSSelector* GetItems(int32_t AIndex) const;
  void Add(TZoCSSSelector* ASelector) { FItems.push_back(ASelector); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TZoCSSSelector*> FItems;
};

// ---- Parser ------------------------------------------------------------------------

class TZoCSSParser {
 public:
  // ACSS may be nil for inline parsing; it is borrowed.
  explicit TZoCSSParser(TZoCSS* ACSS);
  ~TZoCSSParser();
  TZoCSSParser(const TZoCSSParser&) = delete;
  TZoCSSParser& operator=(const TZoCSSParser&) = delete;

  // Parses a whole style sheet into FCSS (nothing happens without one).
  void Parse(const std::u16string& AText);
  // FCurrSel <- a new selector "inline" with its own list, receiving the
  // declarations of AValue (comments removed). It is not added to FCSS; the
  // caller takes it with TakeInline.
  void ParseInline(const std::u16string& AValue);
  // The selector of the last ParseInline, handed over (nil when there is
  // none); FCurrSel becomes nil.
  std::unique_ptr<TZoCSSSelector> TakeInline();
  // Reads a file as a style sheet in the ANSI code page; a file that cannot
  // be opened raises the stream's EFOpenError.
  void LoadFromFile(const std::u16string& AFilename);
  // Reads the stream from its position to its end, in the ANSI code page.
  void LoadFromStream(TStream& AStream);
  void Clear();
  void ClearError() { FError = false; }

  TZoCSS* FCSS = nullptr;
  TZoCSSSelector* FCurrSel = nullptr;  // the selector receiving declarations
  bool FError = false;                 // a problem was met since ClearError
  TStringList* FErrorList = nullptr;   // borrowed; messages go here when set

 private:
  void AddError(const std::u16string& AMessage);
  // The rules of AText; conditional groups ("@media", "@supports") nested
  // ADepth deep.
  void ParseRules(std::u16string_view AText, int32_t ADepth);
  void DoRule(std::u16string_view AGroup, std::u16string_view ADecls);
  void DoSelector(std::u16string_view ASelector, std::u16string_view ADecls, bool& AFirst);
  void DoParams(std::u16string_view ADecls);
  void DoValues(TZoCSSProp AProp, const std::u16string& AValue);
  void DoMulti(TZoCSSProp AProp, const std::u16string& AValue);
  void DoFont(const std::u16string& AValue);

  std::unique_ptr<TZoCSSSelector> FInlineSel;
};

// Parses a declaration list (a style attribute) into a new selector named
// "inline", which the caller owns. Never nil.
std::unique_ptr<TZoCSSSelector> ZoCSSParseInline(const std::u16string& AValue);

// The screen pages are read for: media queries are answered for a desktop
// screen of this size in CSS pixels (16 to the em, 96 to the inch, one
// pixel a device pixel), in light colours, with a mouse, scripting on.
inline constexpr int32_t ZoCSSScreenWidthPx = 1280;
inline constexpr int32_t ZoCSSScreenHeightPx = 720;
// Whether a media query list ("screen and (min-width: 740px), print")
// holds for that screen: an empty list holds; "print", "speech" and the
// other media types do not; a feature the screen does not know, or a query
// that cannot be read, does not hold.
bool ZoCSSMediaMatches(std::u16string_view AQuery);
// Whether the condition of an "@supports" rule holds: a browser supports
// what pages ask about, so every condition holds but one that begins with
// "not".
bool ZoCSSSupportsMatches(std::u16string_view ACondition);

// AText without its comments, removed as style sheets always have been:
// while the first "/*" of the text stands before its first "*/", the text
// from that "/*" through that "*/" is removed. It stops when either marker
// is missing or the first "*/" comes before the first "/*"; the markers then
// stay in the text.
std::u16string ZoCSSStripComments(std::u16string_view AText);

// A size in points: inches x 72, centimetres / 2.54 x 72, millimetres / 25.4
// x 72, ex x 2, picas x 12; every other unit (points, pixels, em, percent,
// none) keeps its number.
double CSSPropSizeToPt(const TZoCSSPropSize& ASize);
// Like CSSPropSizeToPt, and em x AEmSize (points) and pixels / APixPerInch
// x 72. APixPerInch 0 raises EZeroDivide for a pixel size.
double CSSGetPtSizeByUnit(double AValue, TZoCSSUnit AUnit, double AEmSize, int32_t APixPerInch);
// CSSGetPtSizeByUnit x APixPerInch / 72: the size in pixels.
double CSSGetPixSizeByUnit(double AValue, TZoCSSUnit AUnit, double AEmSize, int32_t APixPerInch);
