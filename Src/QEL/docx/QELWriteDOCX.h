// Writing a document editor as a WordprocessingML package (.docx). One
// TQELWriteDOCX serves one save: it fills the part trees the DOCX part
// manager (QELDocxManager.h) hands out and has the manager store them.
// Order of a save: package with document properties, settings and theme;
// styles; headers and footers, footnotes and endnotes; the body with its
// final section; comments met on the way; numbering. The package is closed
// also when a step raises (the exception then propagates).
//
// Ids the package gets: bookmarks their position in the document's
// bookmark list, comments their order of first appearance, notes their
// position in the note list + 1 (-1 and 0 are the separators), tracked
// changes and table-cell permissions running counters of this writer,
// numbering instances the list id + 1 over the abstract definition of the
// list id.
//
// SaveToFile writes into a temporary file next to the target and renames
// it over the target only when the save succeeded: a failed save leaves
// the old file as it was.
//
// With a password set, the package is written into memory first and saved
// as an encrypted package (Standard encryption, QELEncryption.h); the plain
// copy in memory is wiped afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/wordml/xpgQELDOCX.h"

class TQELContentControl;
class TQELLinkTargets;
class TQELLogDocEditor;
class TQELLogParas;
class TQELFootnotesList;
class TQELLogPara;
class TQELCharRun;
class TQELCharRunLinked;
class TQELCharRunHyperlink;
class TQELCharRunSimpleField;
class TQELCharRunTab;
class TQELCharRunBreak;
class TQELCharRunFootnote;
class TQELCharRunFldChar;
class TQELParaFrame;
class TQELCHPX;
class TQELPAPX;
class TQELRevisionData;
class TQELTAPX;
class TQELSEP;
class TQELStyles;
class TQELTable;
class TQELTableCellProps;
class TQELTableStyle;
class TQELDocPropBorder;
class TQELTabStops;
class TQELComment;
class TQELNumbering;
struct TQELThemeColor;
class TQELGraphicObj;
class TQELGraphicRotate;
class TQELGraphicRectangle;
class TQELGraphicHorizLine;
class TQELGraphicShape;
class TQELPicture;
class TQELBarcodePictures;

class TQELWriteDOCX : public TObject {
 public:
  // ADoc (not owned) must outlive the writer.
  explicit TQELWriteDOCX(TQELLogDocEditor* ADoc);
  ~TQELWriteDOCX() override;
  TQELWriteDOCX(const TQELWriteDOCX&) = delete;
  TQELWriteDOCX& operator=(const TQELWriteDOCX&) = delete;

  void SaveToFile(const std::u16string& AFilename);
  void SaveToStream(TStream& AStream);
  // Empty (the default): a plain package. Wiped when the writer goes.
  const std::u16string& GetPassword() const { return FPassword; }
  void SetPassword(const std::u16string& APassword) { FPassword = APassword; }
  // The body is made, written and freed this many blocks at a time, so a
  // long document never stands as one tree; 0 or fewer: as one tree. A
  // body that may hold comments is always one tree: their part is made
  // while the body is and must precede the body's images in the package.
  // The package is the same either way.
  int32_t GetBodyPieceBlocks() const { return FBodyPieceBlocks; }
  void SetBodyPieceBlocks(int32_t ABlocks) { FBodyPieceBlocks = ABlocks; }
  // The pieces the body of the last save was written in (1: one tree).
  int32_t GetBodyPieces() const { return FBodyPieces; }

  // ---- Frame
  void DoMainDocument();
  void DoDocument(TQELLogDocEditor* ADoc, xpgQELDOCX::TCT_Document* ADocument);
  void DoParas(TQELLogParas* AParas, xpgQELDOCX::TCT_BlockContents* AContents, int32_t ALast, int32_t AFirst);
  // The list an item standing in content control AControl goes into. AOpen
  // holds the controls written around the item before it, outermost
  // first, each with the list of its content: those AControl does not stand
  // in are closed, those it stands in that are not open yet are opened (in
  // AContents or the innermost one still open).
  using TOpenControls = std::vector<std::pair<const TQELContentControl*, xpgQELDOCX::TCT_BlockContents*>>;
  xpgQELDOCX::TCT_BlockContents* ContentControlBlocks(const TQELContentControl* AControl,
                                                      xpgQELDOCX::TCT_BlockContents* AContents, TOpenControls& AOpen);
  void DoContentControl(const TQELContentControl* AControl, xpgQELDOCX::TCT_SdtPr* APr);
  // As DoParas for a story of its own (a part's body, a note, a text box):
  // the complex fields written in it are balanced when it ends, so a field
  // whose markers the document spreads over several stories never leaves a
  // part with an end before its begin or a begin without its end.
  void DoStory(TQELLogParas* AParas, xpgQELDOCX::TCT_BlockContents* AContents, int32_t ALast, int32_t AFirst);
  void DoHeadersFooters();
  void DoHeaderFooter(TQELLogDocEditor* ADoc, int32_t AIndex, bool AIsHeader);
  void DoFootnotes();
  void DoEndnotes();
  void DoFootnotesEndnotesCommon(xpgQELDOCX::TCT_Footnotes* ANotes);
  // One note element for each item of AList, holding its paragraphs of AParas.
  void DoNoteItems(xpgQELDOCX::TCT_Footnotes* ANotes, TQELFootnotesList* AList, TQELLogParas* AParas);
  void DoComments();
  void DoSEP(TQELSEP* ASEP, xpgQELDOCX::TCT_SectPr* ASectPr);

  // ---- Styles, numbering and properties
  void DoStyles();
  // An empty paragraph style marked as the default, when the document's
  // paragraph styles mark none (see DoStyles).
  void WriteEmptyDefaultParaStyle(const TQELStyles& ASheet, const TStringList& AAll,
                                  xpgQELDOCX::TCT_StyleXpgList* AList);
  void DoNumbering();
  // One list level as a w:lvl (of a definition, or of an instance's override).
  void DoNumberingLevel(TQELNumbering* ALevel, xpgQELDOCX::TCT_Lvl* ALvl);
  // The picture bullet of ALevel in the numbering part being written (its
  // picture in the part's relationships): its id, -1 when the level has no
  // picture to show.
  int32_t DoPictureBullet(TQELNumbering* ALevel);
  void DoCHPX(const TQELCHPX* ACHPX, xpgQELDOCX::TEG_RPrBase* ARPr);
  void DoCHPXRevision(const TQELCHPX* ACHPX, xpgQELDOCX::TEG_RPrContent* AContent);
  void DoPAPX(const TQELPAPX* APAPX, xpgQELDOCX::TCT_PPr* APPr);
  void DoTabs(const TQELTabStops* ATabs, xpgQELDOCX::TCT_TabStopXpgList* AList);
  void DoTAPX(const TQELTAPX* ATAPX, xpgQELDOCX::TCT_TblPrBase* ATblPr);
  static void DoTblWidth(xpgQELDOCX::TCT_TblWidth* AWidth, double AValue);
  void DoTblStylePr(TQELTableStyle* AStyle, xpgQELDOCX::TCT_TblStylePrXpgList* AList);
  void DoCellProps(const TQELTableCellProps* AProps, xpgQELDOCX::TCT_TcPr* ATcPr);
  static void DoBorder(const TQELDocPropBorder* ABorder, xpgQELDOCX::TCT_Border* ADest);
  static void SetColor(uint32_t AColor, xpgQELDOCX::TST_HexColor& ADest);
  static void DoThemeColor(const TQELThemeColor& AColor, xpgQELDOCX::TCT_Color* ADest);

  // ---- Paragraphs, runs, tables and markup
  // A paragraph: its floating graphics, its runs, then its properties.
  void DoPara(TQELLogPara* APara, xpgQELDOCX::TCT_P* AP);
  // The floating graphics anchored to APara, each in a run of its own
  // (in reverse order when AReversed).
  void DoParaGraphics(TQELLogPara* APara, xpgQELDOCX::TEG_PContentList* AList, bool AReversed);
  // The run at AIndex into AList by its kind; the index of the last run
  // taken (a hyperlink or simple field takes the runs that follow it).
  int32_t DoParaRun(TQELLogPara* APara, int32_t AIndex, xpgQELDOCX::TEG_PContentList* AList);
  void DoTabRun(TQELCharRunTab* ARun, xpgQELDOCX::TCT_R* AR);
  void DoBreakRun(TQELCharRunBreak* ARun, xpgQELDOCX::TCT_R* AR);
  // Bookmarks, permissions, comments, complex fields and move ranges.
  void DoLinkedRun(TQELCharRunLinked* ARun, xpgQELDOCX::TEG_PContentList* AList);
  void DoMoveRange(TQELCharRunLinked* ARun, xpgQELDOCX::TEG_ContentRunContent* AContent);
  // A note reference or a note's own mark.
  void DoNoteRun(TQELCharRunFootnote* ARun, xpgQELDOCX::TEG_PContentList* AList);
  void DoFldCharRun(TQELCharRunFldChar* ARun, xpgQELDOCX::TCT_R* AR);
  // The paragraph's own properties, its way out of its style's list and
  // its frame.
  void DoParaProps(TQELLogPara* APara, xpgQELDOCX::TCT_P* AP);
  void DoParaFrame(const TQELParaFrame* AFrame, xpgQELDOCX::TCT_FramePr* AFramePr);
  void DoCharRun(TQELCharRun* ARun, xpgQELDOCX::TCT_R* AR);
  // Writes the run at AIndex and the hyperlink (simple-field) runs of the
  // same hyperlink (field) directly after it; the index of the last run taken.
  // A link to a bookmark the document lacks is written as its runs alone
  // (TQELLinkTargets).
  int32_t DoHyperlink(TQELLogPara* APara, int32_t AIndex, xpgQELDOCX::TEG_PContentList* AList);
  int32_t DoSimpleField(TQELLogPara* APara, int32_t AIndex, xpgQELDOCX::TCT_SimpleField* AField);
  void DoComplexField(TQELCharRunLinked* ARun, xpgQELDOCX::TCT_R* AR, xpgQELDOCX::TEG_PContentList* AList);
  void DoBookmark(TQELCharRunLinked* ARun, xpgQELDOCX::TEG_ContentRunContent* AContent);
  void DoPermission(TQELCharRunLinked* ARun, xpgQELDOCX::TEG_ContentRunContent* AContent);
  // The range marks, then the reference run in a content item after them.
  void DoComment(TQELCharRunLinked* ARun, xpgQELDOCX::TEG_PContentList* AList);
  void DoTable(TQELTable* ATable, xpgQELDOCX::TCT_Tbl* ATbl);

  // ---- Pictures and shapes (after the graphic's BeforeSave)
  // A floating graphic of APara (AInline False) or a graphic run's graphic
  // into AR, by kind.
  void DoGraphic(TQELGraphicObj* AGraphic, TQELLogPara* APara, bool AInline, xpgQELDOCX::TCT_R* AR);
  // A DrawingML picture anchored to the paragraph (wp:anchor).
  void DoPict(TQELGraphicRotate* AGraphic, TQELPicture* APicture, xpgQELDOCX::TCT_R* AR);
  // A DrawingML picture in the text line (wp:inline); a barcode is named
  // "QELBarcode+<kind>+<font size>+<text>".
  void DoPictInline(TQELGraphicRotate* AGraphic, TQELPicture* APicture, xpgQELDOCX::TCT_R* AR);
  void DoRectangle(TQELGraphicRectangle* AGraphic, xpgQELDOCX::TCT_R* AR);
  void DoHorizLine(TQELGraphicHorizLine* AGraphic, xpgQELDOCX::TCT_R* AR);
  // A shape with a text box and its paragraphs; a shape without one writes
  // nothing. The first of a save carries the shape type definition.
  void DoShape(TQELLogPara* APara, TQELGraphicShape* AGraphic, bool AInline, xpgQELDOCX::TCT_R* AR);
  // The WordArt watermark with the shape's text.
  void DoInjectShape(TQELGraphicShape* AGraphic, xpgQELDOCX::TCT_R* AR);
  // Lines, ovals, rounded rectangles and rectangles in the text line as
  // plain VML elements; those with a text box as text-box shapes.
  void DoVmlShape(TQELGraphicObj* AGraphic, TQELLogPara* APara, bool AInline, xpgQELDOCX::TCT_R* AR);
  // "name:value;" with an integer, and with points ("%.2fpt", "." always).
  static std::u16string MakeCSSProp(const std::u16string& AName, int32_t AValue);
  static std::u16string MakeCSSProp(const std::u16string& AName, double AValue);
  // The drawing id of AGraphic in this save: its own number unless another
  // drawing has it already.
  int32_t DrawingId(const TQELGraphicObj* AGraphic);

  std::unique_ptr<TDocxManager> FManager;
  TQELLogDocEditor* FDoc;  // not owned
  std::unique_ptr<TQELLinkTargets> FLinkTargets;  // for one save
  bool FShapeTypeWritten = false;
  int32_t FShapeId = 1000;
  int32_t FRevisionId = 0;
  std::vector<const TQELCharRunLinked*> FOpenFields;  // begin markers written in this story, not yet ended
  int32_t FOpenRawFields = 0;  // field-character begins written in this story, not yet ended
  int32_t FPermissionId = 0;
  std::vector<TQELComment*> FComments;  // not owned; a comment's id is its index
  std::set<int32_t> FDrawingIds;  // drawing ids given in this save
  xpgQELDOCX::TCT_Numbering* FNumberingRoot = nullptr;  // while DoNumbering fills it
  std::unordered_map<const TQELPicture*, int32_t> FPictureBullets;  // picture bullet ids of this save
  // The images of the barcodes written in this save (each barcode its own,
  // equal barcodes one); kept until the package is closed.
  std::unique_ptr<TQELBarcodePictures> FBarcodePictures;

 private:
  // The content a run of the paragraph goes into: a new item of AList,
  // inside a change wrapper when the run carries an insertion, deletion or
  // move. ARun may be nil (no wrapper).
  xpgQELDOCX::TEG_ContentRunContent* NewRunContent(xpgQELDOCX::TEG_PContentList* AList, TQELCharRun* ARun);
  // A change wrapper for ARev inside ACrc; the content inside it (ACrc
  // itself for a format change).
  xpgQELDOCX::TEG_ContentRunContent* NewChange(xpgQELDOCX::TEG_ContentRunContent* ACrc, const TQELRevisionData* ARev);
  // As NewRunContent, but the item itself, for hyperlinks and fields.
  xpgQELDOCX::TEG_PContent* NewPContent(xpgQELDOCX::TEG_PContentList* AList, TQELCharRun* ARun,
                                        xpgQELDOCX::TEG_PContentList*& AInto);
  void DoRunProps(TQELCharRun* ARun, xpgQELDOCX::TCT_R* AR);
  // The complex fields open in the story around one being written.
  struct TStoryFields {
    std::vector<const TQELCharRunLinked*> FOpenFields;
    int32_t FOpenRawFields = 0;
  };
  // A story begins with no field open; the outer story's open fields are
  // set aside in the result until EndStory, which closes what the story
  // left open in a paragraph of its own at the end of AContents.
  TStoryFields BeginStory();
  void EndStory(xpgQELDOCX::TCT_BlockContents* AContents, TStoryFields& AOuter);
  // The main document's body, FBodyPieceBlocks blocks at a time, written
  // while the document part is (DoDocument and DoSEP for a body in pieces).
  void DoBodyInPieces(xpgQELDOCX::TCT_Body* ABody);
  void SavePackage(TStream& AStream);
  int32_t FTableDepth = 0;
  // Writing the body of a right-to-left document: its paragraphs hold their
  // runs in visual order and are turned back to the file's order.
  bool FVisualOrder = false;
  std::u16string FPassword;
  int32_t FBodyPieceBlocks = 16;
  int32_t FBodyPieces = 0;
};
