// TQELFileToCode: writes a loaded document out as the source of an Object
// Pascal unit whose one public procedure rebuilds it through the document
// API (styles first, then paragraphs, runs, tables, pictures, text boxes,
// fields, bookmarks, comments, notes, headers and footers).
//
// The output is always valid, ASCII-only source:
//  - every literal (texts, names, ids, paths, comments, titles) is escaped:
//    apostrophes doubled, control characters and code units above 126
//    written as #nnnn outside the quotes (line feed and carriage return as
//    #$A and #$D in comment texts and shape descriptions);
//  - numbers always use a full stop, whatever the host's locale, and no
//    process-wide setting is touched;
//  - enumeration values carry their real names (acrbMarker, aptUnknown,
//    agohatCentered ...);
//  - nested tables and text boxes get variables of their own (Table1,
//    Row1, Cell1, TxtBox1 ...), declared like the others.
// Picture files (floating pictures always, inline pictures when
// PicturesInCode is False) are written only into an existing PicturesDir,
// named after the last path component of the picture's user name made safe,
// and created exclusively: an existing file is never replaced, the name
// gets "-1", "-2" ... instead, and the code names the file actually written.
// With an empty PicturesDir no file is written and the code names the safe
// name alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/Types.h"

class TStringList;
class TStream;
class TQELLogDocEditor;
class TQELLogParas;
class TQELLogPara;
class TQELTable;
class TQELCharRun;
class TQELCHPX;
class TQELPAPX;
class TQELTAPX;
class TQELDocPropBorder;
class TQELGraphicObj;
class TQELPicture;

enum TQELFTCVariables : uint8_t {
  aftcFootnote = 0,  // FNPara
  aftcCHPX,          // CHPX
  aftcPAPX,          // PAPX
  aftcTAPX,          // TAPX
  aftcBookmark,      // Bookmark
  aftcComment,       // Comment
  aftcTable,         // Table, Row, Cell
  aftcGrObj,         // GrObj
  aftcTxtBox,        // TxtBox
  aftcStream,        // Stream
};

class TQELFileToCode : public TObject {
 public:
  // ADoc is not owned and must outlive the generator.
  explicit TQELFileToCode(TQELLogDocEditor* ADoc);
  ~TQELFileToCode() override;
  TQELFileToCode(const TQELFileToCode&) = delete;
  TQELFileToCode& operator=(const TQELFileToCode&) = delete;

  // Forgets which variables the main procedure needs.
  void Clear();
  // Appends the unit to ALines (lines already there stay in front). Picture
  // files that cannot be written raise; the lines written so far stay.
  void Execute(TStringList* ALines);

  const std::u16string& GetPasUnitName() const { return FUnitName; }
  void SetPasUnitName(const std::u16string& AValue) { FUnitName = AValue; }
  const std::u16string& GetProcedureName() const { return FProcName; }
  void SetProcedureName(const std::u16string& AValue) { FProcName = AValue; }
  bool GetComments() const { return FComments; }
  void SetComments(bool AValue) { FComments = AValue; }
  bool GetPicturesInCode() const { return FPictsInCode; }
  void SetPicturesInCode(bool AValue) { FPictsInCode = AValue; }
  const std::u16string& GetPicturesDir() const { return FPictsDir; }
  void SetPicturesDir(const std::u16string& AValue) { FPictsDir = AValue; }
  bool GetVar(TQELFTCVariables AVar) const { return FVars[AVar]; }

  // ---- The literal and symbol writers (public so hosts and tests can use
  // them alone)
  // S as a string expression: pieces of at most 255 code units, each an
  // escaped literal, joined by " +", a line break and two blanks; "''" for
  // an empty S.
  static std::u16string WText(const std::u16string& S);
  // One escaped literal (no cutting), with line feed and carriage return
  // as #$A and #$D.
  static std::u16string MakeCRString(const std::u16string& S);
  // S made an identifier in place: empty gives "Name_" and a random
  // number; a first character that is no ASCII letter becomes "_", later
  // ones that are no ASCII letter or digit too.
  static void MakeSymbolname(std::u16string& S);
  // The escaped literal of S, cut nowhere.
  static std::u16string Lit(const std::u16string& S);
  // The constant a non-empty picture's bytes become: "const Data_" + the
  // symbol of AName + ": array[0..n-1] of byte = (", a line break, then
  // "$XX" per byte separated by commas, a line break after every 32nd
  // byte, and ");" right after the last one. One list item.
  static std::u16string ByteArrayConst(std::u16string AName, const std::string& ABytes);

 private:
  struct TPictFile {
    std::u16string CodePath;  // what the generated code names
  };

  void WStr(const std::u16string& S);
  void WStr(const std::u16string& S, int32_t& AIndex);
  void WComment(const std::u16string& S);
  static std::u16string BoolText(bool B);
  void WStream(std::u16string AName, TStream& AStream);
  void SetVar(TQELFTCVariables AVar) { FVars[AVar] = true; }

  std::u16string SymbolOf(TQELPicture* APicture);
  std::u16string SavePictureFile(TQELPicture* APicture);

  void DoPictures();
  void DoStyles();
  void DoDocument(const std::u16string& APrefix, TQELLogDocEditor* AEditor);
  void DoParas(const std::u16string& APrefix, TQELLogParas* AParas);
  void DoPara(const std::u16string& APrefix, TQELLogPara* APara);
  void DoCharRun(const std::u16string& APrefix, TQELLogPara* APara, TQELCharRun* ARun);
  void DoCHPX(const TQELCHPX* ACHPX);
  void DoPAPX(const TQELPAPX* APAPX);
  void DoTAPX(const TQELTAPX* ATAPX);
  void DoBorder(const std::u16string& APrefix, const TQELDocPropBorder* ABorder);
  void DoTable(const std::u16string& APrefix, TQELTable* ATable);
  void DoTextBox(TQELGraphicObj* AShape);
  void DoGraphic(TQELGraphicObj* AGrObj);

  TQELLogDocEditor* FDoc;
  TStringList* FLines = nullptr;
  std::unique_ptr<TQELCHPX> FCurrCHPX;
  std::u16string FUnitName = u"FileToCodeDoc";
  std::u16string FProcName = u"FTCCreateDocument";
  bool FPictsInCode = true;
  bool FComments = true;
  std::u16string FPictsDir;
  std::array<bool, 10> FVars{};
  // Per Execute: symbols of pictures, files written, nesting depths.
  std::map<const TQELPicture*, std::u16string> FSymbols;
  std::map<const TQELPicture*, std::u16string> FFiles;
  int32_t FTableDepth = 0;
  int32_t FMaxTableDepth = 0;
  int32_t FTxtBoxDepth = 0;
  int32_t FMaxTxtBoxDepth = 0;
  // AddStyles' declaration point and which of its variables exist.
  int32_t FStyleDeclAt = 0;
  bool FStyleCHPX = false, FStyleTAPX = false, FStylePAPX = false;
};
