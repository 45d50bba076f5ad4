// The HTML importer: reads an HTML page (a file, a stream, appended text or
// the clipboard's HTML) into a document editor.
//
// The bytes become a tree (TQELHtmlDOM); the head gives the base address,
// the style sheets and the title; the body is walked once, depth first:
// text becomes character runs, block elements paragraphs, lists and tables,
// with the formatting of presentational elements and attributes and of a
// simple CSS cascade (rules by tag, class and id, combinators, a few pseudo
// classes, the style attribute; no specificity arithmetic: the order of
// application decides).
//
// Untrusted input: nothing is read from disk because the page says so
// unless the host allows it (SetAllowDiskReads, off by default); then only
// through HtmlFindFileOnDisk (regular files inside the page's own folder,
// canonical, size-capped; "file:///" only with G_QELHtmlAllowFileURL). A
// stream load reads no file. A picture that is not read (a remote address,
// a file not allowed or not found) keeps its alt text in its place, as
// text of the page, and nothing when it has none; the load says how many
// were not read. colspan is cut to 1000, rowspan to 65534
// and to the rows the table has; nesting deeper than the tree's depth cap
// adds its text at the cap. Bad colours, numbers and references never end
// a load.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "QEL/document/QELImportDoc.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/foundation/QELHTMLUtils.h"

class TXpgDOMAttributes;
class TXpgHtmlDOMNode;
class TQELHtmlDOM;
class TQELCHPX;
class TQELNumberingsList;
class TQELPAPX;
class TQELCHPXStack;
class TQELPAPXStack;
class TQELDocPropBorders;
class TQELDocPropBordersStack;
class TQELTable;
class TQELTableCell;
class TQELLogPara;
class TQELCharRun;
class TQELHyperlink;
class TStringList;

enum TQELHtmlLinkRelation : uint8_t {
  ahlrAlternate, ahlrArchives, ahlrAuthor, ahlrBookmark, ahlrExternal, ahlrFirst, ahlrHelp,
  ahlrIcon, ahlrLast, ahlrLicense, ahlrNext, ahlrNofollow, ahlrNoreferrer, ahlrPingback,
  ahlrPrefetch, ahlrPrev, ahlrSearch, ahlrSidebar, ahlrStylesheet, ahlrTag, ahlrUp, ahlrUnknown,
};
enum TQELHtmlLinkMediaDevice : uint8_t {
  ahlmdAll, ahlmdAural, ahlmdBraille, ahlmdHandheld, ahlmdProjection, ahlmdPrint, ahlmdScreen,
  ahlmdTty, ahlmdTv, ahlmdUnknown,
};

// One link element of the head.
class TQELHtmlLink : public TObject {
 public:
  explicit TQELHtmlLink(const TXpgDOMAttributes& AAttributes);
  bool HasMediaDevice(TQELHtmlLinkMediaDevice AMedia) const;
  bool HasMediaDevice(const std::vector<TQELHtmlLinkMediaDevice>& AMedias) const;

  std::u16string FHref;      // as written
  std::u16string FHrefLang;  // lower case
  std::vector<TQELHtmlLinkMediaDevice> FMedia;
  std::u16string FMediaQuery;  // the media attribute as written (empty: all)
  TQELHtmlLinkRelation FRelation = ahlrUnknown;
  std::u16string FType;      // lower case
  bool FIsCSS = false;
};

class TQELHtmlLinks {
 public:
  void Add(const TXpgDOMAttributes& AAttributes);
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELHtmlLink* GetItems(int32_t Index) const;
  // Collects the addresses of the style sheets whose media query holds for
  // the screen (ZoCSSMediaMatches; no query: all media) into FResultList;
  // true when there is one.
  bool MakeCSSList();

  std::vector<std::u16string> FResultList;

 private:
  std::vector<std::unique_ptr<TQELHtmlLink>> FItems;
};

// A pending row span: ACell of ATable spans ARows rows.
class TQELHtmlRowSpan : public TObject {
 public:
  TQELTable* FTable = nullptr;
  TQELTableCell* FCell = nullptr;
  int32_t FRows = 0;
};

class TQELHtmlRowSpans {
 public:
  void Add(TQELTable* ATable, TQELTableCell* ACell, int32_t ARows);
  int32_t Count() const { return int32_t(FItems.size()); }
  TQELHtmlRowSpan* GetItems(int32_t Index) const;
  // Takes out the first pending span of ATable; false when there is none.
  bool GetAndDelete(TQELTable* ATable, TQELTableCell*& ACell, int32_t& ARows);

 private:
  std::vector<std::unique_ptr<TQELHtmlRowSpan>> FItems;
};

// The warning of a script or noscript element never closed: the rest of
// the page is its raw text, which a browser does not show.
inline constexpr int32_t QELHtmlWarnUnclosedRawText = 3670;

enum TQELReadHtmlOption : uint8_t { arhoIgnoreAlignOnLI, arhoIgnoreAbsoluteElements, arhoIgnoreCSS };
using TQELReadHtmlOptions = uint8_t;  // bit n = option n

// Resolves an image source to a file path (in-out AFullPath).
using TQELGetFileEvent = std::function<void(TObject* ASender, const std::u16string& AFilename, std::u16string& AFullPath)>;

class TQELReadHTML : public TQELImportDoc {
 public:
  explicit TQELReadHTML(TQELLogDocEditor* AEditor);
  ~TQELReadHTML() override;

  // Reads the file into the editor's body (cleared first). A file that
  // cannot be opened raises the platform's stream error.
  void LoadFromFile(const std::u16string& AFilename) override;
  // Reads the file into AParas (the editor's body when nil).
  void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) override;
  // Reads into the editor's body: cleared first unless AAppend.
  void LoadFromStream(TStream& AStream, bool AAppend) override;
  // Reads into AParas (the editor's body when nil).
  void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) override;

  // Linked style sheets and pictures are read from disk only when this is
  // on (off by default), and then only through HtmlFindFileOnDisk.
  void SetAllowDiskReads(bool AValue) { FAllowDiskReads = AValue; }
  bool GetAllowDiskReads() const { return FAllowDiskReads; }
  bool GetStrictHtml5() const { return FStrictHtml5; }
  void SetStrictHtml5(bool AValue) { FStrictHtml5 = AValue; }
  TQELReadHtmlOptions GetOptions() const { return FOptions; }
  void SetOptions(TQELReadHtmlOptions AValue) { FOptions = AValue; }
  bool HasOption(TQELReadHtmlOption AOption) const { return (FOptions >> AOption) & 1u; }
  const std::u16string& GetTitle() const { return FTitle; }
  void SetGetFileEvent(TQELGetFileEvent AEvent) { FGetFileEvent = std::move(AEvent); }
  // CSS text parsed after the page's own style elements.
  std::vector<std::u16string> FDefaultCSS;
  // "#name" in-page links met during the load, in order.
  std::vector<std::u16string> FPageHLinks;

  // The address of ARef made absolute against the base address; false when
  // the result is no valid address.
  bool MakeURL(const std::u16string& ARef, std::u16string& AURL) const;
  // The style sheet as text (diagnostics).
  void DEBUG_DumpCSS(TStringList& ALines) const;

 private:
  friend class TQELReadHTMLAccess;
  using TNode = TXpgHtmlDOMNode;

  void DoLoad(TStream& AStream, bool AAppend);
  // Reads the head's elements (base, links, style sheets, title); then
  // ReadHeadEnd reads the default and linked style sheets.
  void ReadHead(TNode* AHead);
  void ReadHeadEnd();
  // A style element's sheet, unless its media attribute names other media.
  void ReadStyleElement(TNode* AStyle);
  // The style elements of ANode and all it holds, in the page's order.
  void ReadBodyStyles(TNode* ANode);
  void ReadCSSText(const std::u16string& AText);
  // Reads the body; ABefore and AAfter are what stands outside the body
  // element before and after it.
  void BeginBODY(TNode* ABody, bool AAppend, const std::vector<TNode*>& ABefore, const std::vector<TNode*>& AAfter);

  // Formatting and text.
  void PushProps();
  void PopProps();
  void BeforeElement(TNode* ANode, bool ANewPara);
  // The element's own text (after a pending first letter of its own).
  void StartContent(TNode* ANode);
  void AddCharRun();
  // Flushes FCurrText as browsers show text of normal white space:
  // collapsed, without the blanks a line starts with.
  void DoAddCharRun();
  // ... of white space kept (pre, pre-wrap, pre-line).
  void DoAddCharRunKept();
  // Runs of decoded text: tabs become tab runs, and (AKeepLines) line feeds
  // line breaks.
  void AddTextRuns(const std::u16string& AText, bool AKeepLines);
  void AddTextRun(const std::u16string& AText);
  void AddLineBreak();
  // A line break that ends its paragraph ("a<br></p>") shows no line in a
  // browser: it is dropped once the body is read.
  void DropTrailingBreaks(TQELLogParas* AParas);
  TQELLogParas* DestParas();
  TQELLogPara* CurrPara();
  TQELLogPara* AddPara();
  double EmSize() const;

  // Cascade.
  void DoCSS(TNode* ANode);
  void ClearCSSProps();
  bool DoSelector(std::vector<TZoCSSSelector*>& AMatched, TNode* ANode, const std::u16string& AName);
  bool MatchChain(const TZoCSSSelector* ASel, TNode* ANode) const;
  void DoCSSProps(const TZoCSSSelector* ASel, TZoCSSPropValueArray& AProps);
  void DoPseudoCSS(TNode* ANode);
  void CollectCSSProps(TNode* ANode, const TZoCSSPropValueArray& AProps);
  double GetCSSValueFloat(const TZoCSSPropValue* AValue) const;
  double FontSizeOf(const TZoCSSPropValue* AValue) const;
  const TZoCSSPropValue* ElemProp(TZoCSSProp AId) const { return FElemCSSProps[AId] ? &FElemValues[AId] : nullptr; }

  // Walk and handlers.
  void DoElement(TNode* ANode);
  void DoElementOf(TNode* ANode);  // the handler of the element's tag
  void DoElements(TNode* ANode);
  void DoTEXT(TNode* ANode);
  void DoUNUSED(TNode* ANode);
  void DoFontStyle(TNode* ANode);
  void DoA(TNode* ANode);
  void DoBASE(TNode* ANode);
  void DoBDO(TNode* ANode);
  void DoBIG(TNode* ANode);
  void DoSMALL(TNode* ANode);
  void DoBLOCKQUOTE(TNode* ANode);
  void DoBR(TNode* ANode);
  void DoCENTER(TNode* ANode);
  void DoDIV(TNode* ANode);
  void DoDL(TNode* ANode);
  void DoDT(TNode* ANode);
  void DoDD(TNode* ANode);
  void DoUL(TNode* ANode);
  void DoOL(TNode* ANode);
  void DoLI(TNode* ANode);
  void DoFONT(TNode* ANode);
  void DoHEADERFOOTER(TNode* ANode, bool AHeader);
  void DoH1_6(TNode* ANode);
  void DoHR(TNode* ANode);
  void DoIMG(TNode* ANode);
  void DoP(TNode* ANode);
  void DoPRE(TNode* ANode);
  void DoQ(TNode* ANode);
  int32_t GetNumberingStyle(TNode* ANode) const;
  // A list element's items: the list's kind and numbers are kept here and
  // each item's paragraph is given its label (DoLI); paragraphs an item
  // holds after its first carry none.
  void DoList(TNode* ANode, bool AOrdered);
  void NumberItem(TNode* AItem, TQELLogPara* APara);
  // A block element's start and end break the line: text before and after
  // it never shares a paragraph with its own.
  void BlockBoundary();
  // Blank text waiting for the next text (collapsed white space) is
  // resolved before white space starts to be kept: a blank between words of
  // one line, nothing at the start of a line.
  void SettlePendingBlank();
  // Words after this point stand apart from those before it (a blank
  // between them), without a new line.
  void SpaceApart();

  // Tables.
  void DoTABLE(TNode* ANode);
  void DoTR(TNode* ANode);
  void DoTD(TNode* ANode);
  void PostProcessTABLE(TQELTable* ATable);

  // Files.
  bool FindFile(const std::u16string& ASrc, std::u16string& APath) const;

  std::unique_ptr<TQELCHPX> FCHPX;
  bool FStrictHtml5 = false;
  std::u16string FFilename;
  TQELLogParas* FParas = nullptr;
  TQELLogParas* FBodyParas = nullptr;
  std::unique_ptr<TZoCSS> FCSS;
  TZoCSSPropValueArray FCSSProps{};
  TZoCSSPropValueArray FElemCSSProps{};
  std::array<TZoCSSPropValue, ZoCSSPropCount> FElemValues;  // copies behind FElemCSSProps
  TQELHtmlLinks FLinks;
  std::u16string FCurrText;
  std::unique_ptr<TQELPAPX> FCurrPAPX;
  std::unique_ptr<TQELCHPX> FCurrCHPX;
  std::unique_ptr<TQELCHPXStack> FCHPXStack;
  std::unique_ptr<TQELPAPXStack> FPAPXStack;
  std::unique_ptr<TQELDocPropBordersStack> FBrdrsStack;
  std::vector<TZoCSSSelector*> FPseudoCSS;
  // White space in force: kept ("pre", white-space pre or pre-wrap), lines
  // kept (pre-line), or collapsed; FSpaceRun: inside Word's
  // "mso-spacerun:yes", where no-break spaces are spaces.
  enum class TRhWhiteSpace : uint8_t { Normal, Pre, PreLine };
  TRhWhiteSpace FWhiteSpace = TRhWhiteSpace::Normal;
  bool FSpaceRun = false;
  std::vector<uint8_t> FSpaceStack;
  std::unordered_set<const TQELCharRun*> FBreakRuns;  // line breaks read from "<br>"
  TQELURLParts FBaseURL;
  std::u16string FCurrURL;
  std::vector<TQELTable*> FTableStack;
  // Tables being read flat (nested deeper than the TableDepth limit), and
  // whether that was said in this load.
  int32_t FFlatTables = 0;
  bool FTablesFlatSaid = false;
  TQELHtmlRowSpans FTblRowSpans;
  std::unique_ptr<TQELDocPropBorders> FCurrBrdrs;
  bool FAddParaOnCR = false;
  bool FAbsElement = false;
  bool FNotDispElem = false;
  std::u16string FTitle;
  TQELGetFileEvent FGetFileEvent;
  TQELReadHtmlOptions FOptions = 1u << arhoIgnoreAlignOnLI;
  bool FAllowDiskReads = false;
  bool FHasFontSizeCSS = false;  // the last DoCSS set a font size
  TQELHyperlink* FCurrLink = nullptr;  // the hyperlink of the anchor being read
  const TZoCSSSelector* FFirstLetter = nullptr;  // a first-letter rule for the element
  std::unordered_set<const TQELLogPara*> FParaUsed;  // paragraphs this load started
  // The open list elements, innermost last: kind, style and level, the
  // list made at the first item (and the one of the last item's "value").
  struct TRhList {
    TNode* Node = nullptr;
    bool Ordered = false;
    int32_t Style = -1;
    int32_t Level = 0;
    int64_t Start = 1;
    TQELNumberingsList* List = nullptr;
    TQELNumberingsList* Instance = nullptr;
  };
  std::vector<TRhList> FLists;
  bool FPendingSpace = false;  // a collapsed blank stands before the next text of the line
  int32_t FMissingPictures = 0;
  // Elements being read that their CSS display made blocks, and flex or
  // grid containers, whose element children are blocks.
  std::unordered_set<const TNode*> FCSSBlocks, FItemParents;
  // The heights estimated for what went to the page header and footer.
  double FHeaderHeight = 0, FFooterHeight = 0;
};
