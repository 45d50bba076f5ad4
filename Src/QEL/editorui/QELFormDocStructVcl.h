// The document structure viewer: an inspection window showing the logical
// structure of a document (paragraphs, tables, rows, cells, runs, layout
// rows) as a tree and the properties of the selected node as aligned
// "label : value" lines. It changes nothing in the document.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TObject;
class TQELCHPX;
class TQELCharRun;
class TQELDocPropBorder;
class TQELLogDocEditor;
class TQELLogPara;
class TQELLogParas;
class TQELNumberingBase;
class TQELPAPX;
class TQELRevisionData;
class TQELSEP;
class TQELStyle;
class TQELTAPX;
class TQELTable;
class TQELTableCell;

class TfrmDocStruct : public TForm {
 public:
  explicit TfrmDocStruct(TComponent* AOwner = nullptr);
  ~TfrmDocStruct() override;

  // Modal on ADoc (a main document editor; not owned, it must outlive the
  // call). Always true.
  bool Execute(TQELLogDocEditor* ADoc);

  // The tree := the structure of ADoc's body.
  void FillTree(TQELLogDocEditor* ADoc);
  // The property lines of the node (as selecting it does).
  void ShowNode(TTreeNode* ANode);
  // Adds the layout rows of the paragraph node ANode as its children.
  void AddRows(TTreeNode* ANode);
  // The property lines of the style chosen in cbStyles.
  void ViewStyle();

  // The node texts.
  static std::u16string ParaText(const TQELLogPara* APara);
  static std::u16string TableText(const TQELTable* ATable);
  static std::u16string CellText(const TQELTableCell* ACell);
  static std::u16string RunText(const TQELCharRun* ARun);

  // Line collection: BeginMemLines, AddLine..., EndMemLines writes them to
  // lbDocProps with the labels padded to one width.
  void BeginMemLines();
  void AddLine(const std::u16string& ALabel, const std::u16string& AValue);
  void AddHeader(const std::u16string& AText);
  void EndMemLines();

  TComboBox* cbSubDocs = nullptr;
  TTreeView* tvStruct = nullptr;
  TListBox* lbDocProps = nullptr;
  TComboBox* cbStyles = nullptr;
  TButton* btnView = nullptr;
  TButton* btnRows = nullptr;
  TButton* btnClose = nullptr;

  TQELLogDocEditor* FDoc = nullptr;  // not owned

 private:
  void AddParas(TTreeNode* AParent, TQELLogParas* AParas, int32_t ADepth);
  void AddPara(TTreeNode* AParent, TQELLogPara* APara);
  void AddCHPX(const TQELCHPX* ACHPX);
  void AddPAPX(const TQELPAPX* APAPX);
  // The list level of a paragraph (or level set): definition id, level,
  // kind, number format, level text, alignment, start, suffix, picture.
  void AddNumbering(const TQELNumberingBase* ANumbering);
  // The section a paragraph starts: start kind, paper, orientation,
  // margins and distances, gutter, title page, direction and columns.
  void AddSEP(const TQELSEP* ASEP);
  void AddTAPX(const TQELTAPX* ATAPX);
  void AddBorder(const std::u16string& ACaption, const TQELDocPropBorder* ABorder);
  void AddRevision(const TQELRevisionData* ARevision);
  void AddGraphics(const TQELLogPara* APara);
  void AddCell(const TQELTableCell* ACell);
  void AddStyle(const TQELStyle* AStyle);

  // (label, value); a header line has no value and is written as it is.
  std::vector<std::pair<std::u16string, std::u16string>> FTempLines;
  std::vector<bool> FTempHeader;
};
