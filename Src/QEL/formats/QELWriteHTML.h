// The HTML writer: a document editor as one HTML page with an embedded
// style sheet, its pictures as separate files.
//
// Three steps: a collection pass turns the resolved properties of every
// paragraph, list level, run and table into CSS rules (equal property sets
// share one generated class, attached to the property list it came from
// under a private property id); the page is written naming those classes,
// with everything else (positions, sizes, tab stops, list styles, cell
// formatting) as inline style attributes; finally the private properties
// are removed again, also when writing fails.
//
// Safe output: every attribute value is quoted and has & " < > (and every
// character beyond ASCII) written as character references; font names in
// the style block are CSS strings with their quotes, backslashes, angle
// brackets and non-ASCII characters escaped. Picture files are written only
// into an explicitly given folder (TempPath; SaveToFile gives the page's
// folder), together with the page as one save (all of them or none; see
// SaveToFile). In the page's own picture folder ("page_files/" beside
// "page.html") they are numbered from 1 each save, over the copies of the
// save before, whose pictures the page no longer shows are removed; in any
// other folder a picture never replaces a file: the next free number is
// used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Types.h"
#include "QEL/formats/QELCSSTypes.h"

class TQELLinkTargets;
class TQELLogDocEditor;
class TQELLogParas;
class TQELLogPara;
class TQELTable;
class TQELCharRun;
class TQELCharRunPicture;
class TQELNumbering;
class TQELNumberingsList;
class TQELGraphicObj;
class TQELGraphicRotate;
class TQELHyperlink;
class TQELPropList;
class TQELPAPX;
class TQELCHPX;
class TQELDocPropBorders;
class TQELFontDataDoc;
class TQELParaData;
class TStream;

// ---- Options ------------------------------------------------------------------------

enum TQELHTMLWriteOption : uint8_t {
  aweoSimpleCSS = 0,   // no effect
  aweoSimpleFontTag,   // no effect
  aweoSaveImages,      // no effect (pictures are always written)
  aweoSaveFootnotes,   // note marks and note texts
  aweoSaveTextBoxes,   // text boxes of floating graphics
  aweoUsePageWidth,    // the body gets the main section's client width
  aweoUsePageMargins,  // with aweoUsePageWidth: also its left and right margins
  aweoSaveHeader,      // the first-page header, else the default one
  aweoSaveFooter,      // the default footer
  aweoColumns,         // sections with text columns become multi-column blocks
};

// A set of TQELHTMLWriteOption (bit n = option n).
class TQELHTMLWriteOptions {
 public:
  constexpr TQELHTMLWriteOptions() = default;
  constexpr explicit TQELHTMLWriteOptions(uint32_t ABits) : FBits(ABits) {}
  constexpr bool Contains(TQELHTMLWriteOption A) const { return (FBits >> A) & 1u; }
  constexpr TQELHTMLWriteOptions& Include(TQELHTMLWriteOption A)
  {
    FBits |= 1u << A;
    return *this;
  }
  constexpr TQELHTMLWriteOptions& Exclude(TQELHTMLWriteOption A)
  {
    FBits &= ~(1u << A);
    return *this;
  }
  constexpr uint32_t Bits() const { return FBits; }
  friend constexpr bool operator==(TQELHTMLWriteOptions A, TQELHTMLWriteOptions B) { return A.FBits == B.FBits; }

 private:
  uint32_t FBits = 0;
};

// aweoSaveImages .. aweoSaveFooter.
inline constexpr TQELHTMLWriteOptions QELHTMLWriteDefaultOptions{0x1FCu};

// ---- CSS model ------------------------------------------------------------------------

enum TQELCSSPropType : uint8_t { acptString = 0, acptInteger, acptFloat, acptHex, acptSize, acptValue };

// One CSS property of a generated rule or inline style.
class TQELCSSProp : public TObject {
 public:
  explicit TQELCSSProp(TZoCSSProp AProp) : FProp(AProp) {}
  virtual TQELCSSPropType Type_() const = 0;
  // Same property; the kinds add their value.
  virtual bool Equal(const TQELCSSProp* AProp) const { return AProp && AProp->FProp == FProp; }
  // The value as CSS text.
  virtual std::u16string AsString() const = 0;

  TZoCSSProp FProp;
};

class TQELCSSPropStr : public TQELCSSProp {
 public:
  TQELCSSPropStr(TZoCSSProp AProp, std::u16string AValue) : TQELCSSProp(AProp), FValue(std::move(AValue)) {}
  TQELCSSPropType Type_() const override { return acptString; }
  bool Equal(const TQELCSSProp* AProp) const override;
  std::u16string AsString() const override { return FValue; }
  std::u16string FValue;
};

class TQELCSSPropInt : public TQELCSSProp {
 public:
  TQELCSSPropInt(TZoCSSProp AProp, int32_t AValue) : TQELCSSProp(AProp), FValue(AValue) {}
  TQELCSSPropType Type_() const override { return acptInteger; }
  bool Equal(const TQELCSSProp* AProp) const override;
  std::u16string AsString() const override;
  int32_t FValue;
};

class TQELCSSPropFloat : public TQELCSSProp {
 public:
  TQELCSSPropFloat(TZoCSSProp AProp, double AValue) : TQELCSSProp(AProp), FValue(AValue) {}
  TQELCSSPropType Type_() const override { return acptFloat; }
  bool Equal(const TQELCSSProp* AProp) const override;
  // The general decimal form.
  std::u16string AsString() const override;
  double FValue;
};

// A colour 0x00RRGGBB written "#rrggbb".
class TQELCSSPropHex : public TQELCSSProp {
 public:
  TQELCSSPropHex(TZoCSSProp AProp, uint32_t AValue) : TQELCSSProp(AProp), FValue(AValue) {}
  TQELCSSPropType Type_() const override { return acptHex; }
  bool Equal(const TQELCSSProp* AProp) const override;
  std::u16string AsString() const override;
  uint32_t FValue;
};

// A size: points with one decimal ("12.0pt") or a fraction as a percentage
// (0.33 gives "33%").
class TQELCSSPropSize : public TQELCSSPropFloat {
 public:
  TQELCSSPropSize(TZoCSSProp AProp, double AValue, TZoCSSUnit AUnit)
      : TQELCSSPropFloat(AProp, AValue), FUnit(AUnit) {}
  TQELCSSPropType Type_() const override { return acptSize; }
  bool Equal(const TQELCSSProp* AProp) const override;
  std::u16string AsString() const override;
  TZoCSSUnit FUnit;
};

// A keyword, written by its name.
class TQELCSSPropValue : public TQELCSSPropInt {
 public:
  TQELCSSPropValue(TZoCSSProp AProp, TZoCSSValue AValue) : TQELCSSPropInt(AProp, int32_t(AValue)) {}
  TQELCSSPropType Type_() const override { return acptValue; }
  bool Equal(const TQELCSSProp* AProp) const override;
  std::u16string AsString() const override;
};

// One rule (or the properties of one inline style attribute), properties in
// order of addition.
class TQELCSSSelector : public TObject {
 public:
  TQELCSSSelector() = default;
  explicit TQELCSSSelector(std::u16string AName) : FName(std::move(AName)) {}

  int32_t Count() const { return int32_t(FItems.size()); }
  TQELCSSProp* GetItems(int32_t AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  void Clear() { FItems.clear(); }

  void AddString(TZoCSSProp AProp, std::u16string_view AText);
  void AddInteger(TZoCSSProp AProp, int32_t AValue);
  void AddHex(TZoCSSProp AProp, uint32_t AColor);
  void AddValue(TZoCSSProp AProp, TZoCSSValue AValue);
  void AddSizePt(TZoCSSProp AProp, double AValue);
  void AddSizePercent(TZoCSSProp AProp, double AFraction);
  // "border": "0.5pt solid #1F2E3D" (width with one decimal, the keyword,
  // upper-case hex colour).
  void AddBorder(TZoCSSValue AStyle, uint32_t AColor, double AWidth);
  // "padding" with the four sizes in CSS order top, right, bottom, left.
  void AddPadding(double ABottom, double ARight, double ATop, double ALeft);

  // "name: value;" for each property, nothing between them.
  std::u16string AsStringProps() const;
  // FName + " {" + AsStringProps + "}".
  std::u16string AsString() const;
  // Same number of properties, pairwise Equal (names not compared).
  bool Equal(const TQELCSSSelector* AOther) const;
  // The part of FName after its first "."; all of it without one.
  std::u16string NameNoTag() const;

  std::u16string FName;

 private:
  std::vector<std::unique_ptr<TQELCSSProp>> FItems;
};

class TQELCSSSelectors : public TObject {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELCSSSelector* GetItems(int32_t AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  TQELCSSSelector* Add(std::unique_ptr<TQELCSSSelector> ARule);
  // The first rule with equal properties (names ignored), or nil.
  TQELCSSSelector* Find(const TQELCSSSelector* ARule) const;
  // Each rule's AsString followed by CR LF.
  void SaveToStream(TStream& AStream) const;
  std::string AsText() const;

 private:
  std::vector<std::unique_ptr<TQELCSSSelector>> FItems;
};

class TQELCSS : public TObject {
 public:
  TQELCSSSelectors* GetSelectors() { return &FSelectors; }
  void SaveToStream(TStream& AStream) const { FSelectors.SaveToStream(AStream); }

 private:
  TQELCSSSelectors FSelectors;
};

// A font name as a quoted CSS string: " \ < > and everything outside
// printable ASCII as hex escapes, so no name can end the string or the
// style block.
std::u16string QELCSSQuoteString(std::u16string_view AText);

// ---- The writer -------------------------------------------------------------------------

class TQELWriteHTML : public TObject {
 public:
  // The private property id under which a property list carries its rule.
  static constexpr int32_t RuleProp = 0x10000001;

  // ADoc (not owned) must outlive the writer.
  explicit TQELWriteHTML(TQELLogDocEditor* ADoc);
  ~TQELWriteHTML() override;
  TQELWriteHTML(const TQELWriteHTML&) = delete;
  TQELWriteHTML& operator=(const TQELWriteHTML&) = delete;

  TQELHTMLWriteOptions GetOptions() const { return FOptions; }
  void SetOptions(TQELHTMLWriteOptions A) { FOptions = A; }
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(const std::u16string& A) { FTitle = A; }
  // Prefix of picture names in the page (a folder relative to the page or
  // absolute, ending with '/', or empty).
  const std::u16string& GetImgPath() const { return FImgPath; }
  void SetImgPath(const std::u16string& A) { FImgPath = A; }
  // Folder the picture files go to (made, with its missing parents, when
  // missing); empty: none are written.
  const std::u16string& GetTempPath() const { return FTempPath; }
  void SetTempPath(const std::u16string& A) { FTempPath = A; }

  // Creates (replaces) AFilename; empty settings are filled first: TempPath
  // the file's folder (pictures beside the page), else ImgPath the picture
  // folder relative to the page when it lies below it; Title the file's name.
  // The page and its pictures are one save (WriteFilesAtomic): each is
  // written beside its name before any is put in place, the picture folder
  // is made only once the page's own folder took the page's new bytes, and
  // a failure leaves every file and folder as it was.
  void SaveToFile(const std::u16string& AFilename);
  // Writes the page from the stream's current position; its pictures, when
  // TempPath is set, as one save of their own.
  void SaveToStream(TStream& AStream);

  // Attribute value as written: quoted, & " < > and non-ASCII as references,
  // control characters dropped.
  static std::string QuoteAttr(std::u16string_view AValue);
  // Text as written: the entity encoder, control characters dropped.
  static std::string EncodeText(std::u16string_view AText);

 private:
  // ---- Primitives
  void WAttr(std::string_view AName, std::u16string_view AText);
  void WAttr(std::string_view AName, int64_t AValue);
  void WAttrStyle(const TQELCSSSelector& AStyle);
  void WTag(std::string_view ATag);
  void WTagCR(std::string_view ATag);
  void WEndTag(std::string_view ATag);
  void WEndTagCR(std::string_view ATag);
  void WStr(std::string_view S);
  // Text that is not the content of a paragraph (the title): encoded.
  void WStrEncoded(std::u16string_view S);
  // The one place that writes a paragraph's text: encoded, and every space
  // and tab of it kept for every reader. A space stays a space where HTML
  // keeps it (one between two words); a run of spaces, and spaces at a
  // line's start or end, become no-break spaces in a span marked
  // "mso-spacerun:yes" (Word's way of saying they are spaces, which the
  // reader takes back as spaces). Tabs become "&#9;" (a tab for word
  // processors), line ends "<br>". AFollows: something follows the text on
  // its line.
  void WText(std::u16string_view S, bool AFollows);
  // A line break ("<br>"): the next text starts a line.
  void WLineBreak();
  // Something that shows (a picture, a tab) was written on the line.
  void NoteShown(bool AInFlow);
  // The paragraph state for a new paragraph.
  void StartParaText();
  // Ends a paragraph's text: a line that shows nothing in the flow (an
  // empty paragraph, a trailing line break, text only at tab positions)
  // gets a "<br>" to keep its height; readers take that last "<br>" of a
  // block for none.
  void EndParaText();
  void Flush();

  // ---- Collection and frame
  void Collect();
  void CollectParas(TQELLogParas* AParas, int32_t ADepth);
  void CollectPara(TQELLogPara* APara);
  void CollectParaRule(TQELLogPara* APara);
  void CollectCharRule(const TQELPAPX* APAPX, const TQELCHPX* ACHPX, TQELPropList* ATarget, const char16_t* ATag);
  void CollectTableRule(TQELTable* ATable);
  void AttachRule(std::unique_ptr<TQELCSSSelector> ARule, const char16_t* ATag, const char16_t* APrefix,
                  TQELPropList* ATarget);
  void CollectBordersData(TQELCSSSelector& ARule, const TQELDocPropBorders* ABorders);
  void AddDefaultRules();
  void DoMainDocument();
  void CleanUp() noexcept;
  // The class name of the rule attached to AList, empty when none.
  static std::u16string RuleName(const TQELPropList* AList);

  // ---- Body
  void DoParas(TQELLogParas* AParas, bool AInTable, TQELGraphicRotate* ATextBox, int32_t ADepth);
  void DoPara(TQELLogPara* APara, bool AInTable, TQELGraphicRotate* ATextBox, int32_t ADepth);
  void DoNumberingBullet(TQELLogParas* AParas, int32_t& AIndex, bool AInTable, int32_t ADepth);
  void DoNumberingNum(TQELLogParas* AParas, int32_t& AIndex, bool AInTable, int32_t ADepth, int32_t ANest);
  // Opens the item and writes its paragraph; the caller closes the item.
  // AValue: the number the item shows, written when it is not AExpected
  // (0 for neither: bullets).
  void DoNumberingItem(TQELLogPara* APara, bool AInTable, int32_t ADepth, int64_t AValue = 0, int64_t AExpected = 0);
  // The number of a numbered paragraph of ALevel in the document order of
  // the walk: the level's start value (1 when the list keeps none) the
  // first time, then one more each time; an item of a level starts the
  // deeper levels of its list afresh. With ACount the paragraph is counted
  // (each numbered paragraph is counted once, when its item is written).
  int64_t ListNumber(const TQELNumbering* ALevel, bool ACount);
  void DoCharRun(TQELLogPara* APara, TQELCharRun* ARun, TQELGraphicRotate* ATextBox);
  void DoTab(TQELLogPara* APara, TQELCharRun* ARun, TQELGraphicRotate* ATextBox);
  void DoGraphic(TQELGraphicObj* AGraphic);
  // A block before the paragraph, or (AInline) an inline box of its size.
  void DoHorizLine(TQELGraphicObj* AGraphic, bool AInline);
  void CloseLink();
  void DoPicture(TQELCharRunPicture* ARun);
  void DoTable(TQELTable* ATable, int32_t ADepth);
  void DoTextBox(TQELLogDocEditor* ADoc, int32_t ADepth);
  // Every paragraph of AParas, tables' included, as a plain paragraph.
  void DoFlatText(TQELLogParas* AParas);
  // Writes the picture bytes as a new file of the picture folder; answers
  // its name (empty when no folder is set).
  // A picture file of the page (kept for the page's save, see SaveToFile);
  // its name in the picture folder, empty without one.
  std::u16string SavePictureFile(const void* AData, int64_t ASize, std::u16string_view AExt);
  // The page into AStream; its pictures into FPictureFiles.
  void WritePage(TStream& AStream);
  // Removes the pictures of the page's own folder AFolder that an earlier
  // save wrote and this one (AWritten) did not, and the folder when that
  // leaves it empty.
  static void RemoveStalePictures(const std::u16string& AFolder,
                                  const std::vector<std::pair<std::u16string, std::string>>& AWritten);
  // An img's source, alternative text AAlt and size.
  void WImg(const std::u16string& AName, double AWidthPt, double AHeightPt, const std::u16string& AAlt);

  TQELLogDocEditor* FDoc;  // not owned
  std::unique_ptr<TQELLinkTargets> FLinkTargets;  // for one save
  TStream* FStream = nullptr;
  std::string FBuffer;
  std::vector<std::string> FAttrs;
  TQELCSS FCSS;
  std::vector<TQELPropList*> FDocProps;  // not owned
  std::unique_ptr<TQELFontDataDoc> FFontData;
  std::unique_ptr<TQELParaData> FParaData;
  int32_t FTabIndex = 0;
  TQELHyperlink* FLinkOpen = nullptr;  // the link element open in the paragraph
  bool FFirstRun = false;              // the run written is the paragraph's first
  bool FFollows = false;               // something shows on the line after the run written
  // White space of the paragraph being written: what the text written last
  // ends with, and whether the current line shows something in the flow.
  enum class TWsAt : uint8_t { LineStart, Space, Text };
  TWsAt FWsAt = TWsAt::LineStart;
  bool FLineShows = false;
  bool FHasNumb = false, FHasTable = false, FHasHR33 = false;
  int32_t FPictCnt = 0;
  // The picture files of the page being written (full names and bytes),
  // and whether their folder is the page's own.
  std::vector<std::pair<std::u16string, std::string>> FPictureFiles;
  bool FOwnPictureFolder = false;
  // The last number given at each level of each list (0: none since the
  // level started).
  std::unordered_map<const TQELNumberingsList*, std::array<int64_t, 9>> FListNumbers;
  TQELHTMLWriteOptions FOptions = QELHTMLWriteDefaultOptions;
  std::u16string FTitle, FImgPath, FTempPath;
};
