// Reading a WordprocessingML package (.docx, .docm, .dotx, .dotm) into a
// document editor. TQELReadDOCX lives for one load: the part manager
// (QELDocxManager.h) opens the package and parses its parts into the
// WordprocessingML trees, then the reader walks those trees and builds the
// document's styles, numbering, notes, comments, sections with their headers
// and footers, paragraphs, runs, tables, fields, bookmarks, permissions, move
// ranges and revisions (format changes keep the former formatting). Loading appends to what the document holds;
// callers clear the document first.
//
// Order of a load: the package is read completely before the document is
// touched, so a package that cannot be read leaves the document unchanged.
// A part other than the main document that cannot be read costs only
// itself: the document is read without it, and the document's error
// collector records warning QELDocxWarnPartSkipped naming the part and
// why; a picture beyond the image limits is recorded with
// QELDocxWarnPictureRefused (QELDocxManager.h, "Damaged parts").
// Then, inside one BeginUpdate/EndUpdate of the document: the master
// paragraph and character records are reset, the theme's major and minor
// Latin fonts taken, numbering, styles, footnotes and endnotes, comments, the
// final section (with its headers and footers) and the body read,
// the document properties copied, the default paragraph style merged into
// the master records, equal neighbour runs combined (not in a right-to-left
// document) and change tracking set from the settings. EndUpdate runs also
// when a step raises. The main body is read while its part is parsed, each
// block as soon as the parser has closed it, and the block is freed then, so
// the part's tree never holds more than a few blocks; the runs of its
// blocks are combined then too, where nothing read later can still change
// them. The part has been parsed once before, with the package, building
// only its final section properties (they stand at the end of the body but
// are read before it): a part that cannot be parsed raises there and leaves
// the document unchanged.
//
// Untrusted input. Numbering levels are clamped to 0..8 (a level number is
// never used to size anything); a cell's grid span and a section's column
// count are capped (DocxColumns), tables nest at most DocxTableDepth deep
// (Platform/QELLimits.h): a deeper table's cells are read as paragraphs of
// the cell around it, with a warning (QELWarnTablesFlattened). A load's
// memory stays within DocxLoadBytes: beyond it, EQELLimitError naming the
// limit. Attributes the file leaves out never reach the
// model as their not-set markers: an absent page size, margin or row height
// keeps the value the model had. A header or footer part is parsed once
// however many sections refer to it.
//
// Password-protected packages. A file that is a compound file is taken as
// an encrypted package (QELEncryption.h) and decrypted with Password (when
// it is empty, OnPassword is asked for one) before it is read as usual. When
// that fails, EDocxEncryptedError (QELDocxManager.h) is raised with a text
// that ends in the outcome's ("Missing password", "Wrong password", ...) and
// GetCryptoResult says which outcome it was; the document is unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Types.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/wordml/xpgQELDOCX.h"

class TQELLogDocEditor;
class TQELMemoryBudget;
class TQELContentControl;
class TQELLogParas;
class TQELLogParaItem;
class TQELLogPara;
class TQELCharRun;
class TQELCharRuns;
class TQELCharRunLinked;
class TQELStyles;
class TQELTableStyle;
class TQELCHPX;
class TQELPAPX;
class TQELTAPX;
class TQELSEP;
class TQELTable;
class TQELTableRow;
class TQELTableCell;
class TQELTableCellProps;
class TQELDocPropBorder;
class TQELNumbering;
class TQELMonoField;
class TQELHyperlink;
class TQELPermission;
class TQELGrTextBox;
class TQELFootnotesList;
class TQELFootnoteItem;
struct TQELThemeColor;
class TQELGraphicObj;
class TQELPicture;
namespace xpgQELWordDrawing {
class TCT_WordDrawing;
}
namespace xpgQELDrawingCommon {
class TEG_ColorChoice;
}
namespace xpgQELVML {
class TCT_ShapeStd;
class TCT_Group;
}

// A permission range over the cells FCol1..FCol2 of one table row.
class TQELCellPermData : public TObject {
 public:
  TQELTableRow* FRow = nullptr;  // not owned
  int32_t FCol1 = 0;
  int32_t FCol2 = 0;
};

class TQELReadDOCX : public TObject {
 public:
  explicit TQELReadDOCX(TQELLogDocEditor* ADoc);
  ~TQELReadDOCX() override;
  TQELReadDOCX(const TQELReadDOCX&) = delete;
  TQELReadDOCX& operator=(const TQELReadDOCX&) = delete;
  // Whether ADrawing (AKept the w:drawing as read) holds DrawingML text
  // boxes: their text comes before any picture found inside them.
  static bool DrawingHoldsTextBoxes(xpgQELWordDrawing::TCT_WordDrawing* ADrawing,
                                    const xpgQELDOCX::TXPGKeptNode* AKept);

  void LoadFromFile(const std::u16string& AFilename);
  void LoadFromStream(TStream& AStream);

  // Password of an encrypted package (see the unit comment); wiped when the
  // reader goes.
  const std::u16string& GetPassword() const { return FPassword; }
  void SetPassword(const std::u16string& APassword) { FPassword = APassword; }
  void SetOnPassword(TQELPasswordEvent AEvent) { FOnPassword = std::move(AEvent); }
  // The outcome of decrypting the last load's package; xcrUnknown when the
  // package was not encrypted.
  TXLSCryptoResult GetCryptoResult() const { return FCryptoResult; }

  // ---- Document level
  void DoTheme();
  void DoAppAndCore();
  void AfterRead();
  void Cleanup();
  void CleanupParas(TQELLogParas* AParas);
  // Combines equal neighbour runs of a paragraph, or of every paragraph of
  // a table.
  void CleanupItem(TQELLogParaItem* AItem);
  void DoPAP();
  void DoCHP();

  // ---- Styles, numbering and properties
  void DoStyles(TQELStyles* AStyles, xpgQELDOCX::TCT_Styles* ARoot);
  void DoNumbering();
  TQELNumbering* FindNumbering(int32_t ANumId, int32_t ALevel);
  void DoSEP(xpgQELDOCX::TCT_SectPr* ASectPr, TQELSEP* ASEP);
  // AComplexScript: the properties are a run's whose text is complex
  // script (Arabic, Hebrew, ...); its font is then the one w:cs names.
  // Everything else (Latin text, styles, list levels, paragraph marks) is
  // in the font of w:hAnsi, else w:ascii, else the theme's, else the one
  // the styles and defaults give.
  void DoCHPX(xpgQELDOCX::TEG_RPrBase* ARPr, TQELCHPX* ACHPX, bool AComplexScript = false);
  void DoPAPX(xpgQELDOCX::TCT_PPr* APPr, TQELPAPX* APAPX);
  void DoPAPXBase(xpgQELDOCX::TCT_PPrBase* ABase, TQELPAPX* APAPX);
  void DoTAPX(xpgQELDOCX::TCT_TblPrBase* ATblPr, TQELTAPX* ATAPX);
  void DoCellProps(xpgQELDOCX::TCT_TcPr* ATcPr, TQELTableCellProps* AProps);
  void DoTblStylePr(xpgQELDOCX::TCT_TblStylePrXpgList* AList, TQELTableStyle* AStyle);
  void DoBorder(xpgQELDOCX::TCT_Border* ABorder, TQELDocPropBorder* ADest);
  static uint32_t GetColor(const xpgQELDOCX::TST_HexColor& AColor);
  static void DoThemeColor(const xpgQELDOCX::TCT_Color* AColor, TQELThemeColor& ADest);

  // ---- Body
  // With AReleaseRead each item of AContents is freed as soon as it has
  // been read and nothing open still refers to it (the main body only: a
  // header or footer part may be read again for another section).
  void DoParas(TQELLogParas* AParas, xpgQELDOCX::TCT_BlockContents* AContents, bool AReleaseRead = false);
  void DoPara(xpgQELDOCX::TCT_P* AP, TQELLogPara* APara);
  // Paragraph content; inside a hyperlink or simple field AField is that
  // field, and what a container (content control, smart tag, custom XML,
  // bidirectional embedding or override) holds is read as if the container
  // were not there. True when a run made here took ownership of AField.
  bool DoPContents(xpgQELDOCX::TEG_PContentList* AList, TQELLogPara* APara, TQELMonoField* AField = nullptr,
                   bool AOwnsField = false);
  // True when a run made here took ownership of AField.
  bool DoCharRuns(xpgQELDOCX::TCT_RXpgList* ARuns, TQELLogPara* APara, bool AOwnsField, TQELMonoField* AField);
  // One w:r: its pieces (characters, breaks, tabs) and what it makes (its
  // text, a note mark, a field character or instruction) in the run's
  // order, its graphics placed; the run made (the one that took AField
  // when one did), nil when none.
  TQELCharRun* DoCharRun(xpgQELDOCX::TCT_R* AR, TQELLogPara* APara, bool AOwnsField, TQELMonoField* AField);
  enum TRunKind : int32_t;
  struct TRunRead;
  // The drawings, VML pictures and objects of a run.
  void DoRunGraphics(xpgQELDOCX::TEG_RunInnerContent* AInner, TQELLogPara* APara, bool AFallbackRead);
  // The run a w:r makes (nil for an instruction, which adds to its field,
  // and for a note mark without its note).
  TQELCharRun* DoRunMade(TRunRead& ARead);
  TQELCharRun* DoNoteReference(xpgQELDOCX::TEG_RunInnerContent* AInner, TQELCharRuns* ARuns);
  TQELCharRun* DoNoteMark(xpgQELDOCX::TEG_RunInnerContent* AInner, TQELCharRuns* ARuns);
  // The made run's properties, text, revision and protection.
  void FinishMadeRun(TRunRead& ARead, TQELCharRun* AMade);
  // The pieces of kinds AFrom .. ATo - 1, each a run of its own; the last
  // one made.
  TQELCharRun* DoRunPieces(TRunRead& ARead, int32_t AFrom, int32_t ATo);
  void DoRunPiece(TRunRead& ARead, int32_t AKind);
  void DoRubyBase(TRunRead& ARead);
  void FinishPiece(TRunRead& ARead, TQELCharRun* ARun);
  // A character piece (a hyphen, a symbol in AFont): a run of AField when
  // reading one.
  void AddPieceChar(TRunRead& ARead, char16_t AChar, const std::u16string& AFont);
  // Whether the run AR is left out by the paragraph limits: runs beyond
  // DocxParagraphRuns in APara, and the markers and instructions of
  // complex fields beyond DocxParagraphFields (their results stay as
  // text). Says each cut once per paragraph.
  bool BeyondParagraphLimits(xpgQELDOCX::TCT_R* AR, TQELLogPara* APara);
  // Says once per paragraph that runs of APara were left out.
  void SayRunsCut(TQELLogPara* APara);
  // A paragraph whose runs the part reader left out past DocxParagraphRuns
  // (xpgQELDOCX::TXPGParaCut): says so, and reads the field characters it
  // kept of them.
  void DoParaCut(xpgQELDOCX::TCT_P* AP, TQELLogPara* APara);
  TQELCharRun* DoCharRun(TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField);
  TQELCharRun* DoComplexField(xpgQELDOCX::TCT_FldChar* AFldChar, TQELLogPara* APara);
  void DoTable(xpgQELDOCX::TCT_Tbl* ATbl, TQELTable* ATable);
  void DoContentCellContent(xpgQELDOCX::TEG_ContentCellContent* AContent, TQELTable* ATable, TQELTableRow* ARow);
  void DoMarkup(xpgQELDOCX::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara);
  void DoMarkupBegin(xpgQELDOCX::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara);
  void DoMarkupEnd(xpgQELDOCX::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara);
  void BeginBookmark(xpgQELDOCX::TCT_Bookmark* ABookmark, TQELLogPara* APara);
  void EndBookmark(xpgQELDOCX::TCT_MarkupRange* AEnd, TQELLogPara* APara);
  void CheckRevision(TQELLogPara* APara, TQELCharRun* ARun);
  // The runs of the change marks, as runs of AField (a hyperlink or
  // simple field) when given. With AOwnsField the first run that can takes
  // ownership of the simple field AField; true when one did.
  bool DoRevisionChanges(xpgQELDOCX::TEG_RunLevelElts* AElts, TQELLogPara* APara, TQELMonoField* AField = nullptr,
                         bool AOwnsField = false);
  bool DoRevisionChangesList(xpgQELDOCX::TCT_RunTrackChangeXpgList* AList, TQELLogPara* APara,
                             TQELMonoField* AField = nullptr, bool AOwnsField = false);
  static bool BodyHasText(const xpgQELDOCX::TCT_Body* ABody);

  // ---- Permissions, comments, move ranges, notes, headers and footers
  // Permission starts (only when APara is given), then ends.
  void DoPermissions(xpgQELDOCX::TEG_RunLevelElts* AElts, TQELLogPara* APara);
  void BeginPermission(xpgQELDOCX::TCT_PermStart* AStart, TQELLogPara* APara);
  void EndPermission(xpgQELDOCX::TCT_Perm* AEnd, TQELLogPara* APara);
  void BeginComment(xpgQELDOCX::TCT_MarkupRange* AStart, TQELLogPara* APara);
  void EndComment(xpgQELDOCX::TCT_MarkupRange* AEnd, TQELLogPara* APara);
  void BeginRevisionMove(TQELRevisionType AType, xpgQELDOCX::TCT_MoveBookmark* AStart, TQELLogPara* APara);
  void EndRevisionMove(TQELRevisionType AType, xpgQELDOCX::TCT_MarkupRange* AEnd, TQELLogPara* APara);
  void DoFootnotesEndnotes();
  void DoFootnotesEndnotes(xpgQELDOCX::TCT_Footnotes* ANotes, bool AEndnotes);
  void DoComments();
  void DoComments(xpgQELDOCX::TCT_Comments* AComments);
  // Reads the part of ARId into the header (footer) sub-document of kind
  // AType. A default part without text adds nothing; a first-page or even
  // one makes its sub-document all the same (an empty header there hides
  // the default one, as in Word).
  void DoHeaderFooter(bool AHeader, const std::u16string& ARId, xpgQELDOCX::TST_HdrFtr AType);
  // The headers and footers of the sections read (see DoSEP), once the
  // whole body is read. The document has one set for all its pages: each
  // kind comes from the first section in document order that refers to
  // one; first-page ones only from the first section and only when it has
  // a title page (w:titlePg), even-page ones only with the settings'
  // w:evenAndOddHeaders. A title page or even pages without a part of
  // their own get empty ones.
  void DoHeadersFooters();

  // ---- Pictures and VML shapes
  // One w:drawing whose anchor or inline holds a picture: a picture (or a
  // barcode) graphic, inline as a graphic run or floating in APara.
  void DoPict(xpgQELWordDrawing::TCT_WordDrawing* ADrawing, TQELLogPara* APara);
  // The VML shape of one w:pict (with its text box) or w:object (ATextBox
  // nil), placed in APara; the object made, nil when none.
  TQELGraphicObj* DoShape(xpgQELDOCX::TVMLReader* AVML, xpgQELDOCX::TCT_TextBox* ATextBox, TQELLogPara* APara);
  // A DrawingML colour, 0x00RRGGBB; scheme colours through the fixed
  // default scheme (never the package's theme), with their luminance
  // modifiers; 0xFFFFFF when there is neither a scheme nor an sRGB colour.
  static uint32_t DoColor(const xpgQELDrawingCommon::TEG_ColorChoice* AColor);
  // The picture of relationship ARId of the part being read, found in the
  // document's picture store by target; nil when either is missing.
  TQELPicture* GetPictureByRId(const std::u16string& ARId) const;

  std::unique_ptr<TDocxManager> FManager;
  TQELLogDocEditor* FDoc;      // not owned
  TQELLogDocEditor* FCurrDoc;  // not owned
  // Open bookmark starts by id text (the start marker runs belong to the document).
  std::unordered_map<std::u16string, TQELCharRunLinked*> FBookmarks;
  // The document's hyperlinks by relationship id and by address (the first
  // of each), so that each w:hyperlink finds its link in constant time. The
  // links added since the last lookup (from Indexed on) are indexed first.
  struct TLinkIndex {
    std::unordered_map<std::u16string, TQELHyperlink*> ById, ByAddress;
    int32_t Indexed = 0;
  } FLinks;
  void IndexLinks();
  // The paragraph limits' state: the paragraph whose fields FLimitFields
  // counts, the paragraphs last cut (each cut is said once), and the
  // fields left out that are still open, innermost last (true while in
  // their instruction).
  struct TParaLimits {
    const TQELLogPara* Para = nullptr;
    int64_t Fields = 0;
    const TQELLogPara* RunsCut = nullptr;
    const TQELLogPara* FieldsCut = nullptr;
    std::vector<bool> Dropped;
    int32_t InInstr = 0;
    bool PastCut = false;  // reading what the part reader kept past the runs' cut
  } FParaLimits;
  bool FInFormField = false;
  // The last run a w:sym made: its font is the symbol's, not the text's.
  const TQELCharRun* FSymbolRun = nullptr;
  // The nearest run of ARuns from AFrom down that holds text and is not
  // FSymbolRun; nullptr when none.
  TQELCharRun* TextRunBefore(TQELCharRuns* ARuns, int32_t AFrom);
  // The last search of TextRunBefore: runs Found+1 .. Upto of Runs hold no
  // text or are Symbol; Found is the nearest with text (-1: none); UptoRun
  // is the run at Upto then. Reset for each paragraph.
  struct TTextRunSearch {
    const TQELCharRuns* Runs = nullptr;
    int32_t Upto = -1;
    int32_t Found = -1;
    const TQELCharRun* Symbol = nullptr;
    const TQELCharRun* UptoRun = nullptr;
  } FTextRunSearch;
  // Open complex fields: their begin marker runs, innermost last.
  std::vector<TQELCharRunLinked*> FFieldsStack;
  xpgQELDOCX::TEG_RangeMarkupElements* FPendingMarkup = nullptr;  // not owned
  xpgQELDOCX::TCT_RunTrackChange* FCurrRunTrackChange = nullptr;  // not owned
  // The addition the current change (a deletion) was made in; not owned.
  xpgQELDOCX::TCT_RunTrackChange* FCurrRunTrackPrior = nullptr;
  // Inside a right-to-left w:dir or w:bdo: the runs made are right to left.
  bool FDirRTL = false;

 private:
  // Where a drawing group puts its children (defined with the shape reader).
  struct TVmlGroupPlace;
  // One VML shape with its text box (nil when none), placed in APara as is
  // or, inside a group, through APlace; the object made, nil when none.
  TQELGraphicObj* DoVmlShape(xpgQELVML::TCT_ShapeStd* AShape, xpgQELDOCX::TCT_TextBox* ATextBox, TQELLogPara* APara,
                             bool AArrowsOk, const TVmlGroupPlace* APlace);
  // A shape inside a group: its place and size through the group's
  // coordinates, its wrapping and position the outermost group's.
  void VmlPlaceInGroup(TQELGraphicObj* AObj, const xpgQELVML::TCT_ShapeStd* AShape, const TVmlGroupPlace& APlace,
                       bool AIsLine);
  // The shapes of a VML group and of its nested groups (ADepth levels deep
  // already; deeper than a fixed cap is not read), each a graphic of APara;
  // the first object made, nil when none.
  TQELGraphicObj* DoVmlGroup(xpgQELVML::TCT_Group* AGroup, TQELLogPara* APara, bool AArrowsOk,
                             const TVmlGroupPlace* AParent, int32_t ADepth);
  // Reads one level definition (an abstract list's or a list instance's
  // replacement) into ALevel.
  void DoNumberingLevel(xpgQELDOCX::TCT_Lvl* ALvl, TQELNumbering* ALevel);
  // The model list of list instance ANum: its abstract list's, or for an
  // instance with level overrides a list of its own, made on first use
  // (so a file cannot make copies nothing refers to); -1 when none.
  int32_t NumberingListId(xpgQELDOCX::TCT_Num* ANum);
  // The VML shapes (w:pict, w:object) of the mc:Fallback of an
  // mc:AlternateContent a run keeps verbatim, placed in APara as DoShape
  // places those of a run; whether any object was made.
  bool DoAlternateFallback(xpgQELDOCX::TXPGKeptNode* AKept, TQELLogPara* APara);
  // The DrawingML text boxes (wps:wsp with wps:txbx, alone or in groups)
  // of a w:drawing, AKept the drawing as read: each
  // a rectangle (or an oval, a rounded rectangle) with its text box, placed
  // by the anchor (or in line) with its offset inside the groups.
  void DoDrawingTextBoxes(xpgQELWordDrawing::TCT_WordDrawing* ADrawing, const xpgQELDOCX::TXPGKeptNode* AKept,
                          TQELLogPara* APara);
  // The content of a text box read into the sub-document the document
  // gives ABox of APara; an empty content gives one empty paragraph.
  void DoTextBoxParas(TQELLogPara* APara, TQELGrTextBox* ABox, xpgQELDOCX::TCT_BlockContents* AContents);
  void DoRunProps(xpgQELDOCX::TCT_R* AR, TQELCharRun* ARun);
  void BodyBeginAll(xpgQELDOCX::TEG_RangeMarkupElements* AMarkup, TQELLogPara* APara);
  // One item of paragraph content (see DoPContents).
  bool DoPContent(xpgQELDOCX::TEG_PContent* AItem, TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField);
  // The content of AContainer when it is a content container of paragraph
  // content (see DoPContents); false for anything else.
  bool DoPContainer(xpgQELCommon::TXPGBase* AContainer, TQELLogPara* APara, TQELMonoField* AField, bool AOwnsField,
                    bool& ATaken);
  bool ReadTrackChange(xpgQELDOCX::TCT_RunTrackChange* AChange, TQELLogPara* APara, TQELMonoField* AField = nullptr,
                       bool AOwnsField = false);
  TQELCharRun* EndComplexField(TQELLogPara* APara);
  // The list instances of the numbering part by w:numId (the first of an
  // id counts), the picture bullets by w:numPicBulletId, and the model
  // list made for each instance with level overrides.
  std::unordered_map<int32_t, xpgQELDOCX::TCT_Num*> FNums;
  std::unordered_map<int32_t, xpgQELDOCX::TCT_AbstractNum*> FAbstractNums;  // by w:abstractNumId
  // The abstract list whose levels stand for abstract list AAbstractId:
  // itself, or for one that only links to a numbering style
  // (w:numStyleLink) the abstract list of the instance that style's w:numPr
  // names, followed through further links a bounded number of steps.
  // AAbstractId when a link leads nowhere or round in a circle.
  int32_t LinkedAbstractId(int32_t AAbstractId) const;
  // The list instance (w:numId) of each numbering style, by style id.
  std::unordered_map<std::u16string, int32_t> FNumberingStyles;
  // The level of list instance ANumId whose w:pStyle names AStyleId; 0
  // when none does.
  int32_t StyleListLevel(int32_t ANumId, const std::u16string& AStyleId) const;
  // The id of the paragraph style whose properties are being read; empty
  // otherwise.
  std::u16string FStyleReading;
  // A paragraph without a list of its own (w:numPr with w:numId) takes the
  // one its paragraph style carries, along the based-on chain; a w:ilvl of
  // its own picks the level.
  void DoStyleNumbering(xpgQELDOCX::TCT_PPr* APPr, TQELLogPara* APara);
  std::unordered_map<int32_t, TQELPicture*> FPictBullets;
  std::unordered_map<int32_t, int32_t> FOverrideLists;
  int32_t FTableDepth = 0;
  // A table nested too deep was read flat in this load (said once).
  bool FTablesFlatSaid = false;
  // The memory budget of the load under way (nil outside a load).
  TQELMemoryBudget* FBudget = nullptr;
  // The vertical alignment each table style gives cells (the model's cell
  // properties hold none): for the whole table and for each conditional
  // part, by part type; -1 where the style says nothing.
  using TStyleVAligns = std::array<int8_t, 13>;
  std::unordered_map<const TQELTableStyle*, TStyleVAligns> FStyleVAligns;
  // Cells whose own properties state a vertical alignment, or a shading.
  std::unordered_set<const TQELTableCell*> FCellOwnVAlign, FCellOwnShd;
  // The cells of a table take what its style gives them where they state
  // nothing themselves: the whole table's, then each conditional part that
  // the table's look (w:tblLook) turns on and the cell's place selects.
  void DoTableStyleCells(TQELTable* ATable);
  // The TQELTableLook flags a w:tblLook gives.
  static uint32_t TableLook(const xpgQELDOCX::TCT_ShortHexNumber* ALook);
  // The vertical alignment (TQELTableCellAlignVert) cell properties state;
  // -1 when they state none.
  static int8_t CellVAlign(const xpgQELDOCX::TCT_TcPr* APr);
  void SetStyleVAlign(const TQELTableStyle* AStyle, int32_t APart, int8_t AValue);
  // The notes of a notes list by file id, so that each reference finds its
  // note in constant time: the first note of an id counts, as with
  // TQELFootnotesList::FindByFileId. Made again when the list has changed
  // size since (notes are only added while a package is read).
  struct TNoteIds {
    const TQELFootnotesList* List = nullptr;
    int32_t Count = -1;
    std::unordered_map<int32_t, TQELFootnoteItem*> Items;
  };
  TNoteIds FNoteIds[2];  // footnotes, endnotes
  TQELFootnoteItem* FindNote(TQELFootnotesList* AList, bool AEndnote, int32_t AFileId);
  // Block content read item by item: where DoParasStep stopped. The items
  // of a content control or custom XML element are read in place, as if
  // they stood in the container itself (Stack).
  struct TParasWalk {
    TParasWalk(TQELLogParas* AParas, xpgQELDOCX::TCT_BlockContents* AContents, bool AReleaseRead)
        : Paras(AParas), Contents(AContents), ReleaseRead(AReleaseRead), Stack{{AContents, 0}}
    {
    }
    struct TFrame {
      xpgQELDOCX::TCT_BlockContents* List;
      int32_t Index;
      const TQELContentControl* Control = nullptr;  // the items' innermost content control
    };
    TQELLogParas* Paras;
    xpgQELDOCX::TCT_BlockContents* Contents;
    bool ReleaseRead;
    xpgQELDOCX::TEG_RangeMarkupElements* Pending = nullptr;  // not owned
    xpgQELDOCX::TEG_RunLevelElts* PendingPerms = nullptr;    // not owned
    std::vector<TFrame> Stack;
    int32_t Released = 0;  // items of Contents before this one are freed
  };
  // Reads the items of AWalk's list not read yet. Without AFinal more items
  // may still come (the list is being parsed): the walk stops at the end
  // of the list, to go on from there when called again.
  void DoParasStep(TParasWalk& AWalk, bool AFinal);
  // A new content control of AParas standing in AParent, with the
  // properties of ASdt.
  const TQELContentControl* DoContentControl(TQELLogParas* AParas, const xpgQELDOCX::TCT_SdtBlock* ASdt,
                                             const TQELContentControl* AParent);
  // The main document part's body, read while it is parsed.
  void DoMainBody();
  // Items of the main text whose runs are combined already (see DoParas).
  int32_t FCombined = 0;
  // No range, field or change mark is open: nothing read later refers to
  // the runs of earlier paragraphs.
  bool NoRangeOpen() const;
  // Reading the main body of a right-to-left document: its right-to-left
  // paragraphs take their runs in visual order (last first).
  bool FVisualOrder = false;
  // The paragraphs read in logical order that are to stand in visual
  // order: each is turned around once no field is open.
  std::vector<TQELLogPara*> FVisualPending;
  void PutPendingInVisualOrder();
  // A paragraph's direction: its own, else its section's.
  bool ParaRightToLeft(const xpgQELDOCX::TCT_PPr* APPr) const;
  std::u16string FPassword;
  TQELPasswordEvent FOnPassword;
  TXLSCryptoResult FCryptoResult = xcrUnknown;

 public:
  // A comment read from the comments part, waiting for its range start.
  struct TCommentText {
    std::unique_ptr<TStringList> Lines;
    std::u16string Author, Initials;
    TDateTime Date = 0;
    bool LoneEndKept = false;  // an end met without the start was set aside
  };
  // Open permission starts by id: a start marker, or a cell range.
  struct TPermOpen {
    TQELCharRunLinked* Start = nullptr;  // not owned
    std::unique_ptr<TQELCellPermData> Cells;
  };
  // A header or footer part already parsed, by relationship id, with the
  // package item its image ids resolve against.
  struct THdrFtrPart {
    std::unique_ptr<xpgQELDOCX::TDocxDocument> Doc;
    TOPCItem* Item = nullptr;  // not owned
  };
  std::unordered_map<std::u16string, TPermOpen> FPermissions;
  std::unordered_map<std::u16string, TCommentText> FCommentTexts;
  std::unordered_map<std::u16string, TQELCharRunLinked*> FComments;   // open comment starts
  std::unordered_map<std::u16string, TQELCharRunLinked*> FRevisions;  // open move ranges
  std::unordered_map<std::u16string, THdrFtrPart> FHdrFtrParts;       // key: "h" or "f" + rId
  // One section of the main document as DoSEP read it: its place in
  // document order (the final section INT32_MAX), its title-page switch
  // and its header and footer references in file order.
  struct THdrFtrRef {
    bool Header;
    std::u16string RId;
    xpgQELDOCX::TST_HdrFtr Type;
  };
  struct TSectionRefs {
    int32_t Order = 0;
    bool TitlePg = false;
    std::vector<THdrFtrRef> Refs;
  };
  std::vector<TSectionRefs> FSectionRefs;
  // Which part each header and footer sub-document was last filled from
  // (key as above), so that sections sharing a part do not re-read it.
  std::unordered_map<const TQELLogDocEditor*, std::u16string> FHdrFtrFilledFrom;
};

// Loads a styles part given as XML text into ADoc's style sheet; nothing
// else of the document changes.
void QELReadXmlDefaultStyles(TQELLogDocEditor* ADoc, const std::u16string& AXml);

// The style sheet a new or cleared document starts from, as the text of a
// styles part for QELReadXmlDefaultStyles: no document defaults; the
// default paragraph, character and table styles (Normal,
// DefaultParagraphFont, TableNormal), TableGrid, the note text and
// reference styles, Hyperlink, BalloonText, ListParagraph, Heading1-3 with
// their linked character styles, TOCHeading and TOC1 (22 styles; the
// numbering style NoList, present twice, is not kept by the reader).
extern const std::u16string_view QELDocxDefaultStyles;

// Reads AXml as the content of a w:pict (VML shape types, a shape, its text
// box) into APara of ADoc, as DoShape does; the object made, nil when the
// markup holds no shape. AUnused1 and AUnused2 are not read. Malformed XML
// raises the tokenizer's exception.
TQELGraphicObj* QELReadXmlDefaultShape(TQELLogDocEditor* ADoc, int32_t AUnused1, int32_t AUnused2,
                                       const std::u16string& AXml, TQELLogPara* APara);

// A VML colour: the text before the first blank, lower-cased, as one of the
// sixteen HTML colour names, else "#" and hexadecimal digits (0xRRGGBB;
// invalid digits give 0); anything else 0.
uint32_t QELReadVmlColor(std::u16string_view AText);
// A VML length in points: the leading digits and full stops are the number
// (none or a bad one gives 0); the rest, lower-cased, is the unit: cm, mm,
// in, pc, pt, and anything else (or nothing) EMU.
double QELReadVmlLength(std::u16string_view AText);
