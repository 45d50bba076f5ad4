// The OpenDocument text (ODT) importer: reads the body of "content.xml"
// into a document editor.
//
// What is read: paragraphs and headings (text:p, text:h), wherever they
// stand in lists, sections and index bodies, each as one paragraph; the
// text of a paragraph in document order with its spans, links and fields,
// spaces (text:s), tabs and line breaks, white space collapsed as the
// format prescribes; tables with their header rows, rows, cells and nested
// tables, their column widths, cells spanning columns and rows, and the
// cells' borders, padding, background and vertical alignment as their
// automatic styles give them. Character formatting comes from the
// automatic styles of the package (font, size, colour, bold, italic,
// underline; a paragraph's automatic style gives the base of its runs and
// its alignment, a span's style is applied over it). The text boxes of frames (a picture's caption,
// a side box) keep their text: their paragraphs and tables become body
// paragraphs and tables just before the paragraph the frame is anchored in
// (a frame anchored to the page where it stands among the paragraphs).
// Named styles, the frames themselves, pictures, notes, comments and page
// layout are not read.
//
// Failures raise exceptions: a stream that is no ZIP archive or a damaged
// entry (the back end's messages), XML the reader cannot parse, "Can not
// open file. content.xml is missing", and EQELODTEncrypted for a package
// protected by a password. The document has been cleared by then and keeps
// what was read before the failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Types.h"
#include "QEL/formats/xmlODT.h"

class TQELLogDocEditor;
class TQELLogPara;
class TQELLogParas;
class TQELCharRun;
class TQELTable;
class TXpgDOMNode;

class TQELReadODT : public TObject {
 public:
  // ADoc (not owned) must outlive the reader.
  explicit TQELReadODT(TQELLogDocEditor* ADoc);
  ~TQELReadODT() override;
  TQELReadODT(const TQELReadODT&) = delete;
  TQELReadODT& operator=(const TQELReadODT&) = delete;

  // Opens the file for reading and calls LoadFromStream; the file is
  // closed in every case.
  void LoadFromFile(const std::u16string& AFilename);
  // Replaces the whole content of the document by the package's body.
  void LoadFromStream(TStream& AStream);

  TQELODT* GetODT() const { return FODT.get(); }

  // Character properties gathered from a paragraph's and its spans'
  // automatic styles (unset members leave the model's default).
  struct TCharProps {
    std::u16string FontName;
    double Size = 0;  // points; 0: not set
    bool HasColor = false;
    uint32_t Color = 0;
    int8_t Bold = -1, Italic = -1, Underline = -1, Hidden = -1;  // -1: not set, else 0 / 1
    bool operator==(const TCharProps& O) const = default;
  };

 private:
  void DoText(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel);
  // The text boxes of the frames anchored in a paragraph, in document order.
  void DoFramesIn(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel);
  // A frame's text box: its paragraphs and tables into AParas.
  void DoFrame(const TXpgDOMNode* AFrame, TQELLogParas* AParas, int32_t ATableLevel);
  void DoPara(const TXpgDOMNode* ANode, TQELLogPara* APara);
  void DoInline(const TXpgDOMNode* ANode, const TCharProps& AProps);
  void DoTable(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel);
  // A table nested too deep: the content of its cells, row by row, into
  // AParas (the cell around it).
  void DoTableFlat(const TXpgDOMNode* ANode, TQELLogParas* AParas, int32_t ATableLevel);
  struct TTableRead;
  // The table's grid (the widths of its columns) and its alignment from
  // its column and table styles.
  void DoTableGrid(const TXpgDOMNode* ANode, TQELTable* ATable);
  void DoTableRows(const TXpgDOMNode* ANode, TQELTable* ATable, int32_t ATableLevel, TTableRead& AState);
  void ApplyStyle(const TQELAutoTextStyle* AStyle, TCharProps& AProps) const;
  // Appends text to the paragraph being read, white space collapsed.
  void AddText(const std::u16string& AText, const TCharProps& AProps);
  void AddRaw(const std::u16string& AText, const TCharProps& AProps);
  void FormatRun(TQELCharRun* ARun, const TCharProps& AProps) const;

  TQELLogDocEditor* FDoc;  // not owned
  std::unique_ptr<TQELODT> FODT;

  // State of the paragraph being read.
  TQELLogPara* FPara = nullptr;
  TQELCharRun* FLastRun = nullptr;  // a text run that more text may join
  TCharProps FLastProps;
  bool FSkipSpace = true;           // a space here collapses
  int64_t FSpaceBudget = 0;         // spaces text:s may still add
  int32_t FFrameLevel = 0;          // text boxes being read, one inside the other
  bool FTablesFlatSaid = false;     // a table nested too deep was read flat (said once)
};
