/*
 * Turns a loaded document into the source of a Pascal unit whose procedure rebuilds that document
 * through calls on an ADoc editor. Execute drives it: picture data first, then an AddStyles
 * procedure, then the body, which walks paragraphs, tables, runs and text boxes recursively and
 * appends lines to the caller's list. While the body is written, flags in FVars and two maximum
 * depths record which Pascal variables the code came to need. When the body is done, Execute goes
 * back and inserts the matching var section above it. FCurrCHPX mirrors the formatting last passed
 * to the generated calls, so that it isn't repeated for each run.
 */
#include "QEL/component/QELFileToCode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <random>
#include <string>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/wordml/xpgQELDOCX_GenEnums.h"

namespace {

// Breaks lines inside one output string, such as a split literal or a byte table, and joins the
// lines of a comment's text. Strings handed to the list don't end with it.
const char16_t* const kFtcLineBreak = u"\r\n";

// Numbers for the source: locale-free, a full stop always; a value that is
// no number (never in a sound document) is written as 0.
std::u16string FtcF2(double AValue)
{
  return Format(u"%.2f", TFormatArgs(std::isfinite(AValue) ? AValue : 0.0));
}

// One decimal, for row heights and angles: 14 is written as 14.0.
std::u16string FtcF1(double AValue)
{
  return Format(u"%.1f", TFormatArgs(std::isfinite(AValue) ? AValue : 0.0));
}

// The .6 is a minimum width, not a limit: 255 gives $0000FF, while a value that uses the top byte,
// such as 0xFF000000, comes out with eight digits as $FF000000.
std::u16string FtcHex(uint32_t AValue)
{
  return Format(u"$%.6X", TFormatArgs(uint64_t(AValue)));
}

// The escaped form of S: printable ASCII inside apostrophes (an apostrophe
// doubled), everything else as #n outside; AHexCrLf writes line feed and
// carriage return as #$A and #$D.
std::u16string FtcEscape(const std::u16string& S, bool AHexCrLf)
{
  std::u16string out;
  bool quoted = false;
  // The flag quoted tells whether an apostrophe is open, so neighbouring printable characters
  // share one quoted stretch. "It's" followed by a line feed gives 'It''s'#10, or 'It''s'#$A with
  // AHexCrLf. The loop works on UTF-16 units, so a character outside the basic plane becomes two
  // #n codes, one for each surrogate.
  for (char16_t c : S) {
    if (c >= 32 && c <= 126) {
      if (!quoted) {
        out += u'\'';
        quoted = true;
      }
      if (c == u'\'') out += u'\'';
      out += c;
      continue;
    }
    if (quoted) {
      out += u'\'';
      quoted = false;
    }
    if (AHexCrLf && c == 10)
      out += u"#$A";
    else if (AHexCrLf && c == 13)
      out += u"#$D";
    else
      out += u"#" + IntToStr(int64_t(c));
  }
  if (quoted) out += u'\'';
  // The loop adds nothing for an empty string, and an empty argument would leave a hole in the
  // generated call, so an empty Pascal literal is written instead.
  if (out.empty()) out = u"''";
  return out;
}

// Text for a "//" comment line: what is no printable ASCII becomes #n, so
// that nothing can end the comment early.
std::u16string FtcCommentText(const std::u16string& S)
{
  std::u16string out;
  for (char16_t c : S) {
    if (c >= 32 && c <= 126)
      out += c;
    else
      out += u"#" + IntToStr(int64_t(c));
  }
  return out;
}

// Suffix that keeps the variables of nested tables and text boxes apart: depth 0 gives plain
// Table, depth 1 gives Table1. Execute builds the declarations with the same function, so both
// sides agree on the names.
std::u16string FtcSuffix(int32_t ADepth)
{
  return ADepth == 0 ? std::u16string() : IntToStr(ADepth);
}

// Builds the Pascal constant from the WordprocessingML name of the style: a table entry "dotted"
// would become stbDotted. Just the first letter is raised, the rest is kept as it stands.
std::u16string FtcBorderName(TST_Border AStyle)
{
  const int32_t i = int32_t(AStyle);
  // The range is checked before the table is indexed; a value outside it is written as stbNil, so
  // the line still has a style argument.
  if (i < 0 || i >= xpgQELDOCX::TST_Border_Count) return u"stbNil";
  std::u16string name(xpgQELDOCX::StrTST_Border[i]);
  if (!name.empty() && name[0] >= u'a' && name[0] <= u'z') name[0] = char16_t(name[0] - u'a' + u'A');
  return u"stb" + name;
}

// Serves paragraph and table alignment alike (DoPAPX and DoTAPX). A value past the end of the name
// table is written as zoptaLeft.
std::u16string FtcAlignName(TQELPapTextAlign AValue)
{
  const size_t i = size_t(AValue);
  return u"zopta" + std::u16string(i < QELPapTextAlignName.size() ? QELPapTextAlignName[i] : u"Left");
}

std::u16string FtcPictTypeName(TQELPictureType AType)
{
  // Indexed by the enum's value, so the names must stay in the order of TQELPictureType; a new
  // type needs its entry here and a higher bound in the check below.
  static const char16_t* const kNames[] = {u"BMP", u"JPG", u"PNG", u"GIF", u"EMF",
                                           u"WMF", u"PIC", u"TIF", u"RAW", u"Unknown"};
  const size_t i = size_t(AType);
  return u"apt" + std::u16string(i < 10 ? kNames[i] : u"Unknown");
}

// The run's call in the generated code takes a formatting argument: text,
// simple fields, the first (or only) run of a bookmark, the first of a
// comment.
bool FtcCarriesFormatting(TQELCharRun* ARun)
{
  switch (ARun->Type_()) {
    case acrtText:
    case acrtSimpleField: return true;
    case acrtLinked: {
      auto* linked = static_cast<TQELCharRunLinked*>(ARun);
      const TQELCharRunLinkedPos pos = linked->Position();
      if (linked->GetLinkedType() == acrltBookmark) return pos == acrlpSingle || pos == acrlpFirst;
      return linked->GetLinkedType() == acrltComment && pos == acrlpFirst;
    }
    default: return false;
  }
}

std::u16string FtcBreakName(TQELCharRunBreakType AType)
{
  // The marker is handled apart because its constant starts with acrb, while the names from the
  // table are given the prefix acrbt.
  if (AType == acrbMarker) return u"acrbMarker";
  const size_t i = size_t(AType);
  return u"acrbt" + std::u16string(i < QELCharRunBreakTypeName.size() ? QELCharRunBreakTypeName[i] : u"LineBreak");
}

// The last path component of a picture's user name, made safe as a file
// name: letters, digits, "-", "_" and "." only, no leading dot, never empty;
// its extension replaced by the picture type's.
std::u16string FtcSafePictureName(const TQELPicture* APicture)
{
  std::u16string name = APicture->FUserName;
  // Both separators are cut at, whatever the platform, since the user name may come from a
  // document made on another system. With Ext() giving "jpg", "C:\pics\my photo.jpeg" becomes "my
  // photo.jpeg" here, then "my_photo.jpeg", and finally "my_photo.jpg".
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  for (char16_t& c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                    c == u'_' || c == u'.';
    if (!ok) c = u'_';
  }
  while (!name.empty() && name[0] == u'.') name[0] = u'_';
  // A leading dot has been replaced above, so the dot found here is never at index 0 and the cut
  // leaves at least one character. The name is therefore empty below just when the last path
  // component was empty, as in "folder/".
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  if (name.empty()) name = u"picture";
  const std::u16string ext = APicture->Ext();
  return ext.empty() ? name : name + u"." + ext;
}

// Creates ADir + AName exclusively with ABytes; on a clash "name-1.ext",
// "name-2.ext" ... The name written, or an exception.
std::u16string FtcWriteExclusive(const std::u16string& ADir, const std::u16string& AName, const std::string& ABytes)
{
  // The number goes before the extension: after a clash on "pic.png" come "pic-1.png", "pic-2.png"
  // and so on, up to "pic-99999.png". A name without a dot gets the number at its end.
  const size_t dot = AName.find_last_of(u'.');
  const std::u16string base = dot == std::u16string::npos ? AName : AName.substr(0, dot);
  const std::u16string ext = dot == std::u16string::npos ? std::u16string() : AName.substr(dot);
  for (int32_t n = 0; n < 100000; ++n) {
    const std::u16string name = n == 0 ? AName : base + u"-" + IntToStr(n) + ext;
    // Creating the file exclusively is itself the test for a free name, so there is no gap between
    // looking and writing in which another process could take it. A false result counts as a clash
    // and moves on to the next number.
    if (WriteFileExclusive(ADir + name, ABytes)) return name;
  }
  throw EFCreateError(u"Cannot create a new file for \"" + ADir + AName + u"\"");
}

}  // namespace

// ---------------------------------------------------------------------------
TQELFileToCode::TQELFileToCode(TQELLogDocEditor* ADoc) : FDoc(ADoc)
{
  if (!FDoc) throw QELException(u"No document to write as code");
  FCurrCHPX = std::make_unique<TQELCHPX>(FDoc->GetMasterCHP());
}

TQELFileToCode::~TQELFileToCode() = default;

// Resets just the record of needed variables; the symbol and file maps and the depths are reset by
// Execute itself.
void TQELFileToCode::Clear()
{
  FVars.fill(false);
}

std::u16string TQELFileToCode::Lit(const std::u16string& S)
{
  return FtcEscape(S, false);
}

// Writes long text as several literals joined with "+", cutting after 255 source characters so
// that no single literal holds more. The count is taken before escaping, so a piece may be longer
// in the source. 600 characters give pieces of 255, 255 and 90. The result goes to the list as one
// string with line breaks inside.
std::u16string TQELFileToCode::WText(const std::u16string& S)
{
  if (S.empty()) return u"''";
  std::u16string out;
  for (size_t pos = 0; pos < S.size(); pos += 255) {
    if (pos > 0) out += std::u16string(u" +") + kFtcLineBreak + u"  ";
    out += FtcEscape(S.substr(pos, 255), false);
  }
  return out;
}

// Like Lit, but with line ends as hex codes: "ab", a CR LF pair and "cd" give 'ab'#$D#$A'cd'.
std::u16string TQELFileToCode::MakeCRString(const std::u16string& S)
{
  return FtcEscape(S, true);
}

// Makes S a valid Pascal identifier in place: "my pic1.png" becomes my_pic1_png, and "1abc"
// becomes _abc, because a digit can't come first. A name that has been through here comes out
// unchanged the second time, which ByteArrayConst relies on.
void TQELFileToCode::MakeSymbolname(std::u16string& S)
{
  // An empty name is given a random number, so it differs from call to call. Whoever needs the
  // name twice must keep the first result, as SymbolOf does.
  if (S.empty()) {
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int32_t> dist(0, 2147483646);
    S = u"Name_" + IntToStr(dist(gen));
    return;
  }
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    if (i == 0 ? !letter : !(letter || digit)) S[i] = u'_';
  }
}

std::u16string TQELFileToCode::BoolText(bool B)
{
  return B ? u"True" : u"False";
}

void TQELFileToCode::WStr(const std::u16string& S)
{
  FLines->Add(S);
}

// Inserts at AIndex and moves AIndex past the new line, so a row of calls with the same variable
// keeps its written order and the variable goes on pointing at the line that was there before.
// Both Execute and DoStyles build their declarations this way.
void TQELFileToCode::WStr(const std::u16string& S, int32_t& AIndex)
{
  FLines->Insert(AIndex, S);
  ++AIndex;
}

// Writes nothing when FComments is off, so no line that the generated code depends on may go
// through here.
void TQELFileToCode::WComment(const std::u16string& S)
{
  if (FComments) WStr(u"  // " + FtcCommentText(S));
}

// Gives one Pascal constant, for example "const Data_Logo: array[0..1] of byte = (" and then
// "$4D,$5A);". ABytes must not be empty, since the upper bound is size - 1 and would be -1;
// WStream returns early in that case.
std::u16string TQELFileToCode::ByteArrayConst(std::u16string AName, const std::string& ABytes)
{
  // For a name from SymbolOf this changes nothing, so the constant is called exactly Data_ plus
  // that symbol, the name DoCharRun refers to.
  MakeSymbolname(AName);
  const size_t size = ABytes.size();
  std::u16string item = u"const Data_" + AName + u": array[0.." + IntToStr(int64_t(size) - 1) + u"] of byte = (" +
                        kFtcLineBreak;
  // Room for four characters a byte ($, two digits, comma), two for the break after each 32 bytes
  // and a few for the end, so a large picture doesn't make the string grow again and again.
  item.reserve(item.size() + size * 4 + size / 32 * 2 + 4);
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < size; ++i) {
    // The cast to unsigned matters: char may be signed, and a byte such as 0xD8 would then be
    // negative and index kHex outside its range.
    const uint8_t b = uint8_t(ABytes[i]);
    item += u'$';
    item += kHex[b >> 4];
    item += kHex[b & 15];
    if (i + 1 < size) {
      item += u',';
      if ((i + 1) % 32 == 0) item += kFtcLineBreak;
    }
  }
  item += u");";
  return item;
}

// Reads the whole stream from its start, whatever its position was, and leaves it at 0 for the
// next user. An empty stream writes no constant.
void TQELFileToCode::WStream(std::u16string AName, TStream& AStream)
{
  const int64_t size = AStream.GetSize();
  if (size <= 0) return;
  std::string bytes(size_t(size), '\0');
  AStream.SetPosition(0);
  AStream.ReadBuffer(bytes.data(), size);
  AStream.SetPosition(0);
  WStr(ByteArrayConst(std::move(AName), bytes));
}

// ---------------------------------------------------------------------------
std::u16string TQELFileToCode::SymbolOf(TQELPicture* APicture)
{
  auto it = FSymbols.find(APicture);
  if (it != FSymbols.end()) return it->second;
  std::u16string name = APicture ? APicture->FUserName : std::u16string();
  MakeSymbolname(name);
  return FSymbols[APicture] = name;
}

// Returns the path the generated code is to load the picture from and, on the first call for a
// picture, writes its original bytes to FPictsDir. Later calls give the remembered path, so a
// picture used in several places is written once.
std::u16string TQELFileToCode::SavePictureFile(TQELPicture* APicture)
{
  auto it = FFiles.find(APicture);
  if (it != FFiles.end()) return it->second;
  const std::u16string safe = FtcSafePictureName(APicture);
  std::u16string codePath;
  // Without a pictures folder nothing is written to disk; the code just names the file, and it
  // must be there when the generated unit runs.
  if (FPictsDir.empty()) {
    codePath = safe;
  } else {
    if (!DirectoryExists(FPictsDir))
      throw EFCreateError(u"The pictures folder \"" + FPictsDir + u"\" does not exist");
    const std::u16string dir = IncludeTrailingPathDelimiter(FPictsDir);
    // The name comes back from FtcWriteExclusive because it may differ from the one asked for
    // after a clash, and the code must name the file really written.
    codePath = dir + FtcWriteExclusive(dir, safe, APicture->GetOrigData().AsString());
  }
  return FFiles[APicture] = codePath;
}

// ---------------------------------------------------------------------------
void TQELFileToCode::Execute(TStringList* ALines)
{
  if (!ALines) throw QELException(u"No list to write the code into");
  FLines = ALines;
  // What an earlier run gathered is dropped, so Execute can be called again. As the file map is
  // emptied too, a second run into the same pictures folder writes the files anew, under numbered
  // names if the first ones are still there.
  Clear();
  FSymbols.clear();
  FFiles.clear();
  FTableDepth = FMaxTableDepth = 0;
  FTxtBoxDepth = FMaxTxtBoxDepth = 0;

  WStr(u"unit " + FUnitName + u";");
  WStr(u"");
  WStr(u"interface");
  WStr(u"");
  WStr(u"uses Classes, SysUtils,");
  WStr(u"     QELDefs, QELUtils, QELDocProps, QELCharRun, QELLogParas, QELLogEditor, QELFields,");
  WStr(u"     QELGraphicTypes, QELGraphics;");
  WStr(u"");
  WStr(u"procedure " + FProcName + u"(ADoc: TQELLogDocEditor);");
  WStr(u"");
  WStr(u"implementation");
  WStr(u"");
  // The byte constants come first and AddStyles second because Pascal wants a name declared above
  // its use: the main procedure refers to both, and AddStyles isn't announced in the interface
  // section.
  DoPictures();
  DoStyles();
  WStr(u"");
  // Marks where the header of the main procedure will go. Which variables it has to declare is
  // known only after DoDocument has run, so the body is written first and the header is inserted
  // in front of it, with p moving along. At the end p is again the index of the AddStyles call.
  int32_t p = FLines->Count();
  WStr(u"  AddStyles(ADoc);");
  WComment(u"Main document");
  WStr(u"  ADoc.Clear;");
  DoDocument(u"ADoc", FDoc);
  // The flags are final here, since DoDocument has returned. The Free lines and the Create lines
  // further down hang on the same two flags, so the generated code frees exactly what it creates.
  if (FVars[aftcCHPX]) WStr(u"  CHPX.Free;");
  if (FVars[aftcStream]) WStr(u"  Stream.Free;");
  WStr(u"end;");
  WStr(u"");
  WStr(u"end.");

  WStr(u"procedure " + FProcName + u"(ADoc: TQELLogDocEditor);", p);
  WStr(u"var", p);
  WStr(u"  Para: TQELLogPara;", p);
  if (FVars[aftcFootnote]) WStr(u"  FNPara: TQELLogPara;", p);
  if (FVars[aftcCHPX]) WStr(u"  CHPX: TQELCHPX;", p);
  if (FVars[aftcPAPX]) WStr(u"  PAPX: TQELPAPX;", p);
  if (FVars[aftcTAPX]) WStr(u"  TAPX: TQELTAPX;", p);
  if (FVars[aftcBookmark]) WStr(u"  Bookmark: TQELBookmark;", p);
  if (FVars[aftcComment]) WStr(u"  Comment: TQELComment;", p);
  // One set of variables for each nesting depth reached: a document with one table inside another
  // has a maximum of 1 and gets Table, Row and Cell as well as Table1, Row1 and Cell1.
  if (FVars[aftcTable])
    for (int32_t d = 0; d <= FMaxTableDepth; ++d) {
      WStr(u"  Table" + FtcSuffix(d) + u": TQELTable;", p);
      WStr(u"  Row" + FtcSuffix(d) + u": TQELTableRow;", p);
      WStr(u"  Cell" + FtcSuffix(d) + u": TQELTableCell;", p);
    }
  if (FVars[aftcGrObj]) WStr(u"  GrObj: TQELGraphicObj;", p);
  if (FVars[aftcTxtBox])
    for (int32_t d = 0; d <= FMaxTxtBoxDepth; ++d) WStr(u"  TxtBox" + FtcSuffix(d) + u": TQELLogDocEditor;", p);
  if (FVars[aftcStream]) WStr(u"  Stream: TMemoryStream;", p);
  WStr(u"begin", p);
  // These assignments follow "begin" and precede the AddStyles call, so both objects exist before
  // any line of the body uses them.
  if (FVars[aftcCHPX]) WStr(u"  CHPX := TQELCHPX.Create(ADoc.MasterCHP);", p);
  if (FVars[aftcStream]) WStr(u"  Stream := TMemoryStream.Create;", p);
}

void TQELFileToCode::DoPictures()
{
  TQELPictures* pictures = FDoc->GetPictures();
  if (!pictures) return;
  for (int32_t i = 0; i < pictures->Count(); ++i) {
    TQELPicture* pict = pictures->GetItems(i);
    if (FPictsInCode) {
      // A picture without data gets no constant. DoCharRun makes the same test on the size before
      // it refers to one; the two must be changed together, or the unit would name a constant it
      // doesn't declare.
      if (pict->GetOrigData().GetSize() <= 0) continue;
      std::u16string symbol = SymbolOf(pict);
      WStream(symbol, pict->GetOrigData());
    } else {
      // The path is not needed yet. The call creates the files in the order of the picture list
      // and fills FFiles, where DoPara and DoCharRun find the paths later.
      SavePictureFile(pict);
    }
  }
}

// Writes the AddStyles procedure. It has its own CHPX, TAPX and PAPX variables, tracked by the
// FStyle flags and not by FVars, because those belong to the main procedure. Here the variables
// point at the property lists of the style just added, so nothing is created or freed.
void TQELFileToCode::DoStyles()
{
  WStr(u"procedure AddStyles(ADoc: TQELLogDocEditor);");
  WStr(u"var");
  WStr(u"  Style: TQELStyle;");
  // Index of the "begin" line about to be added. Declarations found necessary later are inserted
  // here, between the Style variable and "begin".
  FStyleDeclAt = FLines->Count();
  FStyleCHPX = FStyleTAPX = FStylePAPX = false;
  WStr(u"begin");
  // The three helpers declare a variable on its first use. The insertion shifts the lines already
  // written down by one, which does no harm, since later lines are added at the end and
  // FStyleDeclAt moves on with each insertion.
  auto needCHPX = [&] {
    if (!FStyleCHPX) WStr(u"  CHPX: TQELCHPX;", FStyleDeclAt);
    FStyleCHPX = true;
  };
  auto needTAPX = [&] {
    if (!FStyleTAPX) WStr(u"  TAPX: TQELTAPX;", FStyleDeclAt);
    FStyleTAPX = true;
  };
  auto needPAPX = [&] {
    if (!FStylePAPX) WStr(u"  PAPX: TQELPAPX;", FStyleDeclAt);
    FStylePAPX = true;
  };
  TQELStyles* sheet = FDoc->GetStyles();
  for (int32_t i = 0; sheet && i < sheet->Count(); ++i) {
    TQELStyle* style = sheet->GetStyle(i);
    if (!style || style->FHidden) continue;
    const std::u16string idName = Lit(style->FId) + u"," + Lit(style->FName);
    // Stays false for a character or paragraph style without properties, for which no Add line is
    // written. The Pascal variable Style would then still hold the style before it, and a BasedOn
    // line would change the base of that one.
    bool assigned = false;  // a "Style :=" line names this style
    switch (style->Type_()) {
      case astCharRun: {
        WComment(u"Character style \"" + style->FName + u"\"");
        auto* cs = static_cast<TQELCharStyle*>(style);
        if (cs->FCHPX && cs->FCHPX->Count() > 0) {
          WStr(u"  Style := ADoc.Styles.AddChar(" + idName + u");");
          assigned = true;
          needCHPX();
          WStr(u"  CHPX := TQELCharStyle(Style).CHPX;");
          DoCHPX(cs->FCHPX.get());
        }
        break;
      }
      case astTable: {
        WComment(u"Table style \"" + style->FName + u"\"");
        auto* ts = static_cast<TQELTableStyle*>(style);
        // Written even when the style has no properties, unlike character and paragraph styles,
        // which are added just when they have some.
        WStr(u"  Style := ADoc.Styles.AddTable(" + idName + u");");
        assigned = true;
        if (ts->FTAPX && ts->FTAPX->Count() > 0) {
          needTAPX();
          WStr(u"  TAPX := TQELTableStyle(Style).TAPX;");
          DoTAPX(ts->FTAPX.get());
        }
        if (ts->FPAPX && ts->FPAPX->Count() > 0) {
          needPAPX();
          WStr(u"  PAPX := TQELTableStyle(Style).PAPX;");
          DoPAPX(ts->FPAPX.get());
        }
        break;
      }
      case astPara: {
        WComment(u"Paragraph style \"" + style->FName + u"\"");
        auto* ps = static_cast<TQELParaStyle*>(style);
        const bool hasPAPX = ps->FPAPX && ps->FPAPX->Count() > 0;
        const bool hasCHPX = ps->FCHPX && ps->FCHPX->Count() > 0;
        if (hasPAPX || hasCHPX) {
          WStr(u"  Style := ADoc.Styles.AddPara(" + idName + u");");
          assigned = true;
          if (hasPAPX) {
            needPAPX();
            WStr(u"  PAPX := TQELParaStyle(Style).PAPX;");
            DoPAPX(ps->FPAPX.get());
          }
          if (hasCHPX) {
            needCHPX();
            WStr(u"  CHPX := TQELParaStyle(Style).CHPX;");
            DoCHPX(ps->FCHPX.get());
          }
        }
        break;
      }
      case astNumbering:
        WComment(u"Numbering style \"" + style->FName + u"\"");
        break;
    }
    // Only a style the code made can be given its base.
    if (assigned && style->FBasedOn)
      WStr(u"  Style.BasedOn := ADoc.Styles.Find(" + Lit(style->FBasedOn->FId) + u");");
  }
  WStr(u"end;");
}

// Writes the content of an editor and, for a document without a parent, its footers and headers
// after it. APrefix is the Pascal expression the generated lines reach the editor by.
void TQELFileToCode::DoDocument(const std::u16string& APrefix, TQELLogDocEditor* AEditor)
{
  if (!AEditor) return;
  DoParas(APrefix, AEditor->GetLogParas());
  // An editor that has a parent document ends here, so a header or footer that reports one brings
  // its paragraphs but no headers or footers of its own. This is what stops the recursion from the
  // loop below.
  if (AEditor->GetParentDoc()) return;
  struct THdrFtr {
    TQELHeadersFooters* List;
    int Which;  // 0 default, 1 even, 2 first
    const char16_t* Comment;
    const char16_t* Add;
    const char16_t* Prefix;
  };
  // The Add and Prefix texts of a row belong together: the first creates the part, the second is
  // the path its paragraphs are then added by, as in ADoc.Footers.Even.Paras.AppendPara. They name
  // ADoc outright, not APrefix.
  const THdrFtr parts[] = {
      {AEditor->GetFooters(), 0, u"Default footer", u"  ADoc.Footers.AddDefault;", u"ADoc.Footers.Default_"},
      {AEditor->GetFooters(), 1, u"Even page footer", u"  ADoc.Footers.AddEven;", u"ADoc.Footers.Even"},
      {AEditor->GetFooters(), 2, u"First page footer", u"  ADoc.Footers.AddFirst;", u"ADoc.Footers.First"},
      {AEditor->GetHeaders(), 0, u"Default header", u"  ADoc.Headers.AddDefault;", u"ADoc.Headers.Default_"},
      {AEditor->GetHeaders(), 1, u"Even page header", u"  ADoc.Headers.AddEven;", u"ADoc.Headers.Even"},
      {AEditor->GetHeaders(), 2, u"First page header", u"  ADoc.Headers.AddFirst;", u"ADoc.Headers.First"},
  };
  for (const THdrFtr& part : parts) {
    if (!part.List) continue;
    TQELLogDocEditor* sub = part.Which == 0 ? part.List->GetDefault()
                            : part.Which == 1 ? part.List->GetEven()
                                              : part.List->GetFirst();
    if (!sub) continue;
    WComment(part.Comment);
    WStr(part.Add);
    DoDocument(part.Prefix, sub);
  }
}

// Shared by the body, headers, footers, table cells and text boxes: anything whose Pascal
// expression APrefix has a Paras property. A null list writes nothing, which DoTextBox counts on,
// and items that are neither paragraph nor table are passed over.
void TQELFileToCode::DoParas(const std::u16string& APrefix, TQELLogParas* AParas)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item))
      DoPara(APrefix, para);
    else if (auto* table = dynamic_cast<TQELTable*>(item))
      DoTable(APrefix, table);
  }
}

void TQELFileToCode::DoPara(const std::u16string& APrefix, TQELLogPara* APara)
{
  // Formatting doesn't carry over from one paragraph to the next: with the mirror empty, the first
  // formatted run writes its properties in full and a first plain run passes no argument.
  FCurrCHPX->Clear();
  WComment(u"Paragraph");
  WStr(u"  Para := " + APrefix + u".Paras.AppendPara;");
  if (TQELPAPX* papx = APara->GetPAPX(); papx && papx->Count() > 0) {
    // The flag has to be set wherever a PAPX line is written into the main procedure, since DoPAPX
    // itself doesn't set it; the same holds for DoCHPX and DoTAPX. Without it the variable would
    // be used but not declared.
    SetVar(aftcPAPX);
    WStr(u"  PAPX := Para.AddPAPX;");
    DoPAPX(papx);
  }
  if (TQELTabStops* tabs = APara->GetTabStops()) {
    static const char16_t* const kTabNames[] = {u"atsaClear", u"atsaLeft",    u"atsaCenter",
                                                u"atsaRight", u"atsaDecimal", u"atsaNum"};
    WStr(u"  Para.AddTabStops;");
    for (int32_t i = 0; i < tabs->Count(); ++i) {
      const TQELTabStop* tab = tabs->GetItems(i);
      // The names are indexed by the alignment's value and so must follow the order of the enum; a
      // value past the sixth is written as a left tab.
      const size_t a = size_t(tab->FAlignment);
      WStr(u"  Para.TabStops.Add(" + FtcF2(tab->FPosition) + u"," + (a < 6 ? kTabNames[a] : u"atsaLeft") + u");");
    }
  }
  if (TQELGraphicObjList* graphics = APara->GetGraphics()) {
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      if (g->Type_() == agtShape) {
        auto* shape = static_cast<TQELGraphicRotate*>(g);
        if (!shape->GetTextBox()) continue;
        WComment(u"Text box");
        SetVar(aftcGrObj);
        WStr(u"  GrObj := Para.AddTextBox;");
        DoTextBox(g);
        // The text box's own paragraphs were assigned to the same variable Para. It has to be set
        // back to the paragraph that holds the box, which is the last one of APrefix, or the runs
        // that follow would end up inside the box.
        WStr(u"  Para := " + APrefix + u".Paras.Last;");
      } else if (g->Type_() == agtPicture) {
        auto* pic = static_cast<TQELGraphicPicture*>(g);
        TQELPicture* picture = pic->GetPicture();
        if (!picture) continue;
        WComment(u"Picture " + picture->FUserName);
        // Pictures listed in the paragraph's graphics go by path whether or not FPictsInCode is
        // set, so the file may be written at this point. The byte constants are used by the
        // pictures among the runs.
        const std::u16string path = Lit(SavePictureFile(picture));
        SetVar(aftcGrObj);
        // The second argument of AddPicture tells the side: True for agow_ParaLeft, False for
        // agow_ParaRight. Other kinds of wrapping use the call without it.
        if (g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight)
          WStr(u"  GrObj := Para.AddPicture(" + path + u"," + BoolText(g->FWrap == agow_ParaLeft) + u");");
        else
          WStr(u"  GrObj := Para.AddPicture(" + path + u");");
        DoGraphic(g);
      }
    }
  }
  // The runs come after the paragraph's properties, tab stops and graphics, in the order they have
  // in the document.
  for (int32_t i = 0; i < APara->Count(); ++i) DoCharRun(APrefix, APara, APara->GetItems(i));
}

void TQELFileToCode::DoCharRun(const std::u16string& APrefix, TQELLogPara* APara, TQELCharRun* ARun)
{
  (void)APara;
  // Formatting is written only for runs whose call takes it: lines for a
  // tab or a picture would reach no call, and the text after them would
  // lose its formatting. Text without formatting after formatted text
  // passes the cleared formatting, or it would continue the one before.
  std::u16string arg;
  if (FtcCarriesFormatting(ARun)) {
    TQELCHPX* chpx = ARun->GetCHPX();
    // For the runs bold "a", bold "b" and plain "c", the first writes CHPX.Clear, CHPX.Bold :=
    // True and AppendPlainText(CHPX,'a'). The second equals the mirror and writes just
    // AppendPlainText('b'). The third has no properties while the mirror still holds bold, so it
    // writes CHPX.Clear and AppendPlainText(CHPX,'c').
    if (chpx && !chpx->Equal(FCurrCHPX.get())) {
      SetVar(aftcCHPX);
      WStr(u"  CHPX.Clear;");
      DoCHPX(chpx);
      // The mirror must be updated together with the lines just written, as the next run is
      // compared with it and not with the run before.
      FCurrCHPX->Assign(chpx, FDoc->GetStyles());
      arg = u"CHPX,";
    } else if (!chpx && FCurrCHPX->Count() > 0) {
      SetVar(aftcCHPX);
      WStr(u"  CHPX.Clear;");
      FCurrCHPX->Clear();
      arg = u"CHPX,";
    }
  }
  switch (ARun->Type_()) {
    case acrtText:
      WStr(u"  Para.AppendPlainText(" + arg + WText(ARun->GetRawText()) + u");");
      break;
    case acrtTab:
      WStr(u"  Para.AppendTab;");
      break;
    case acrtBreak:
      WStr(u"  Para.AppendBreak(" + FtcBreakName(static_cast<TQELCharRunBreak*>(ARun)->FBreakType) + u");");
      break;
    case acrtGraphic: {
      TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(ARun)->GetGraphic();
      if (!g) break;
      if (g->Type_() == agtShape) {
        if (!static_cast<TQELGraphicRotate*>(g)->GetTextBox()) break;
        WComment(u"Text box");
        SetVar(aftcGrObj);
        WStr(u"  GrObj := Para.AppendTextBox;");
        DoTextBox(g);
        WStr(u"  Para := " + APrefix + u".Paras.Last;");
      } else if (g->Type_() == agtPicture) {
        TQELPicture* picture = static_cast<TQELGraphicPicture*>(g)->GetPicture();
        if (!picture) break;
        WComment(u"Picture");
        SetVar(aftcGrObj);
        // Data in the code is used when wanted and present; otherwise the picture goes by path,
        // also for a picture without data, which has no constant.
        if (FPictsInCode && picture->GetOrigData().GetSize() > 0) {
          SetVar(aftcStream);
          const std::u16string symbol = u"Data_" + SymbolOf(picture);
          // One Stream serves all pictures of the unit. It is emptied first, since a smaller
          // picture would otherwise be followed by the rest of a larger one, and rewound after
          // writing so that AppendGraphic reads from the start.
          WStr(u"  Stream.Size := 0;");
          WStr(u"  Stream.Write(" + symbol + u",SizeOf(" + symbol + u"));");
          WStr(u"  Stream.Seek(0,soFromBeginning);");
          WStr(u"  GrObj := Para.AppendGraphic(Stream," + FtcPictTypeName(picture->FOrigType) + u");");
        } else {
          WStr(u"  GrObj := Para.AppendGraphic(" + Lit(SavePictureFile(picture)) + u");");
        }
        DoGraphic(g);
      } else if (g->Type_() == agtHorizLine) {
        SetVar(aftcGrObj);
        // A horizontal line is created by its class and handed to the paragraph before its
        // properties are set; DoGraphic then goes on through GrObj.
        WStr(u"  GrObj := TQELGraphicHorizLine.Create;");
        WStr(u"  Para.AppendGraphic(GrObj);");
        DoGraphic(g);
      }
      break;
    }
    case acrtHyperlink: {
      TQELHyperlink* link = static_cast<TQELCharRunHyperlink*>(ARun)->GetHyperlink();
      WComment(u"Hyperlink");
      WStr(u"  Para.AppendHyperlink(" + Lit(link ? link->FAddress : std::u16string()) + u"," +
           Lit(ARun->GetRawText()) + u");");
      break;
    }
    case acrtSimpleField: {
      TQELSimpleField* field = static_cast<TQELCharRunSimpleField*>(ARun)->GetSimpField();
      WComment(u"Field");
      WStr(u"  Para.AppendField(" + arg + Lit(ARun->GetRawText()) + u"," +
           Lit(field ? field->GetInstrText() : std::u16string()) + u");");
      break;
    }
    case acrtLinked: {
      auto* linked = static_cast<TQELCharRunLinked*>(ARun);
      // A bookmark or comment spans several runs, and its position tells which end this run is.
      // The first run stores the object in the Pascal variable Bookmark or Comment, and the
      // closing run passes that variable to the End call. A bookmark of a single run needs no
      // closing call and no variable.
      const TQELCharRunLinkedPos pos = linked->Position();
      switch (linked->GetLinkedType()) {
        case acrltBookmark: {
          TQELBookmark* bm = linked->AsBookmark();
          const std::u16string name = Lit(bm ? bm->GetName() : std::u16string());
          if (pos == acrlpSingle) {
            WComment(u"Bookmark");
            WStr(u"  Para.AppendBookmark(" + arg + name + u");");
          } else if (pos == acrlpFirst) {
            WComment(u"Bookmark");
            SetVar(aftcBookmark);
            WStr(u"  Bookmark := Para.AppendBookmark(" + arg + name + u");");
          } else {
            SetVar(aftcBookmark);
            WStr(u"  Para.EndBookmark(Bookmark);");
          }
          break;
        }
        case acrltComment: {
          if (pos == acrlpSingle) break;
          SetVar(aftcComment);
          if (pos == acrlpFirst) {
            TQELComment* c = linked->AsComment();
            std::u16string text;
            if (c && c->FText)
              for (int32_t i = 0; i < c->FText->Count(); ++i) {
                // The lines are joined with CR LF, which MakeCRString then writes as #$D#$A, so
                // the comment stays one Pascal string without a real line break in the source.
                if (i > 0) text += kFtcLineBreak;
                text += c->FText->GetStrings(i);
              }
            WComment(u"Comment");
            WStr(u"  Comment := Para.AppendComment(" + arg + Lit(c ? c->FAuthor : std::u16string()) + u"," +
                 MakeCRString(text) + u");");
          } else {
            WStr(u"  Para.EndComment(Comment);");
          }
          break;
        }
        case acrltComplexField:
          // Placeholder for content not translated; a comment, so the
          // unit still compiles.
          WStr(u"  { << Complex Field >> }");
          break;
        default:
          break;
      }
      break;
    }
    case acrtFootnote:
      WStr(u"  { << Footnote >> }");
      break;
    case acrtFootnoteRef: {
      auto* note = static_cast<TQELCharRunFootnote*>(ARun);
      if (!note->FFootnote) break;
      SetVar(aftcFootnote);
      // FIndex counts from 0, while the number in the comment counts from 1.
      WComment(u"Footnote #" + IntToStr(int64_t(note->FFootnote->FIndex) + 1));
      WStr(note->FIsEndnote ? u"  FNPara := ADoc.AppendEndnote;" : u"  FNPara := ADoc.AppendFootnote;");
      // The note goes over as plain text, without its formatting, through FNPara, so Para still
      // points at the paragraph being built.
      WStr(u"  FNPara.AppendPlainText(" + WText(note->FFootnote->GetPlainText()) + u");");
      break;
    }
    default:
      break;
  }
}

// Writes one assignment for each property present, onto whatever the Pascal variable CHPX refers
// to at that point: the shared object in the main procedure, or a style's own list in AddStyles.
// The caller writes the line that sets or clears CHPX and sees to its declaration.
void TQELFileToCode::DoCHPX(const TQELCHPX* ACHPX)
{
  static const char16_t* const kFlags[] = {u"Bold",   u"Italic",  u"StrikeTrough", u"Hidden",    u"Shadow",
                                           u"Outline", u"Emboss", u"Engrave",      u"SmallCaps", u"AllCaps"};
  for (int32_t i = 0; i < ACHPX->Count(); ++i) {
    const int32_t id = ACHPX->GetItems(i)->Id;
    // The ids from zociBold to zociAllCaps must be consecutive and in the order of kFlags, because
    // the distance from zociBold is the index into it.
    if (id >= zociBold && id <= zociAllCaps) {
      WStr(u"  CHPX." + std::u16string(kFlags[id - zociBold]) + u" := True;");
      continue;
    }
    switch (id) {
      case zociColor:
        WStr(u"  CHPX.Color := " + FtcHex(ACHPX->GetColor()) + u";");
        break;
      case zociFillColor:
        WStr(u"  CHPX.FillColor := " + FtcHex(ACHPX->GetFillColor()) + u";");
        break;
      case zociUnderline: {
        const size_t u = size_t(ACHPX->GetUnderline());
        WStr(u"  CHPX.Underline := zocu" + std::u16string(u < QELChpUnderlineName.size() ? QELChpUnderlineName[u] : u"None") +
             u";");
        break;
      }
      case zociUnderlineColor:
        WStr(u"  CHPX.UnderlineColor := " + FtcHex(ACHPX->GetUnderlineColor()) + u";");
        break;
      case zociSubSuperscript: {
        const TQELChpSubSuperscript s = ACHPX->GetSubSuperscript();
        if (s == zocssSubscript) WStr(u"  CHPX.SubSuperscript := zocssSubscript;");
        if (s == zocssSuperscript) WStr(u"  CHPX.SubSuperscript := zocssSuperscript;");
        break;
      }
      case zociSize:
        WStr(u"  CHPX.Size := " + FtcF2(ACHPX->GetSize()) + u";");
        break;
      case zociStyle:
        // Styles are referred to by id, not by name, and a property without a style object writes
        // no line.
        if (TQELCharStyle* s = ACHPX->GetStyle()) WStr(u"  CHPX.Style := ADoc.Styles.Chars[" + Lit(s->FId) + u"];");
        break;
      case zociBorder:
        if (TQELDocPropBorder* b = ACHPX->GetBorder()) {
          WStr(u"  CHPX.AddBorder;");
          DoBorder(u"  CHPX.Border", b);
        }
        break;
      case zociFontName:
        WStr(u"  CHPX.FontName := " + Lit(ACHPX->GetFontName()) + u";");
        break;
      default:
        break;
    }
  }
}

// Works like DoCHPX, on the variable PAPX. Borders take two steps: an Add line that creates the
// border, then a SetVals line through the property of the same side.
void TQELFileToCode::DoPAPX(const TQELPAPX* APAPX)
{
  for (int32_t i = 0; i < APAPX->Count(); ++i) {
    const int32_t id = APAPX->GetItems(i)->Id;
    switch (id) {
      case zopiContextualSpacing:
        WStr(u"  PAPX.ContextualSpacing := True;");
        break;
      case zopiAlignment:
        WStr(u"  PAPX.Alignment := " + FtcAlignName(APAPX->GetAlignment()) + u";");
        break;
      case zopiColor:
        WStr(u"  PAPX.Color := " + FtcHex(APAPX->GetColor()) + u";");
        break;
      case zopiIndentLeft:
        WStr(u"  PAPX.IndentLeft := " + FtcF2(APAPX->GetIndentLeft()) + u";");
        break;
      case zopiIndentRight:
        WStr(u"  PAPX.IndentRight := " + FtcF2(APAPX->GetIndentRight()) + u";");
        break;
      case zopiIndentFirstLine:
        WStr(u"  PAPX.IndentFirstLine := " + FtcF2(APAPX->GetIndentFirstLine()) + u";");
        break;
      case zopiIndentHanging:
        WStr(u"  PAPX.IndentHanging := " + FtcF2(APAPX->GetIndentHanging()) + u";");
        break;
      case zopiLineSpacing:
        WStr(u"  PAPX.LineSpacing := " + FtcF2(APAPX->GetLineSpacing()) + u";");
        break;
      case zopiSpaceBefore:
        WStr(u"  PAPX.SpaceBefore := " + FtcF2(APAPX->GetSpaceBefore()) + u";");
        break;
      case zopiSpaceAfter:
        WStr(u"  PAPX.SpaceAfter := " + FtcF2(APAPX->GetSpaceAfter()) + u";");
        break;
      case zopiStyle:
        if (TQELParaStyle* s = APAPX->GetStyle()) WStr(u"  PAPX.Style := ADoc.Styles.Paras[" + Lit(s->FId) + u"];");
        break;
      case zopiBorderLeft:
        if (TQELDocPropBorder* b = APAPX->GetBorderLeft()) {
          WStr(u"  PAPX.AddBorderLeft;");
          DoBorder(u"PAPX.BorderLeft", b);
        }
        break;
      case zopiBorderTop:
        if (TQELDocPropBorder* b = APAPX->GetBorderTop()) {
          WStr(u"  PAPX.AddBorderTop;");
          DoBorder(u"PAPX.BorderTop", b);
        }
        break;
      case zopiBorderRight:
        if (TQELDocPropBorder* b = APAPX->GetBorderRight()) {
          WStr(u"  PAPX.AddBorderRight;");
          DoBorder(u"PAPX.BorderRight", b);
        }
        break;
      case zopiBorderBottom:
        if (TQELDocPropBorder* b = APAPX->GetBorderBottom()) {
          WStr(u"  PAPX.AddBorderBottom;");
          DoBorder(u"PAPX.BorderBottom", b);
        }
        break;
      default:
        break;
    }
  }
}

// Works like DoCHPX, on the variable TAPX. Borders take one line here: SetVals is called directly
// on the result of the Add call, as in TAPX.AddBorderLeft.SetVals(...).
void TQELFileToCode::DoTAPX(const TQELTAPX* ATAPX)
{
  for (int32_t i = 0; i < ATAPX->Count(); ++i) {
    const int32_t id = ATAPX->GetItems(i)->Id;
    switch (id) {
      case zotiAlignment:
        WStr(u"  TAPX.Alignment := " + FtcAlignName(ATAPX->GetAlignment()) + u";");
        break;
      case zotiWidthType:
        switch (ATAPX->GetWidthType()) {
          case atwtAuto:
            WStr(u"  TAPX.WidthType := atwtAuto;");
            break;
          case atwtPercent:
            WStr(u"  TAPX.WidthType := atwtPercent;");
            break;
          case atwtPoints:
            WStr(u"  TAPX.WidthType := atwtPoints;");
            break;
          default:
            break;
        }
        break;
      case zotiIndent:
        WStr(u"  TAPX.Indent := " + FtcF2(ATAPX->GetIndent()) + u";");
        break;
      case zotiWidth:
        WStr(u"  TAPX.Width := " + FtcF2(ATAPX->GetWidth()) + u";");
        break;
      case zotiCellMargLeft:
        WStr(u"  TAPX.CellMargLeft := " + FtcF2(ATAPX->GetCellMargLeft()) + u";");
        break;
      case zotiCellMargTop:
        WStr(u"  TAPX.CellMargTop := " + FtcF2(ATAPX->GetCellMargTop()) + u";");
        break;
      case zotiCellMargRight:
        WStr(u"  TAPX.CellMargRight := " + FtcF2(ATAPX->GetCellMargRight()) + u";");
        break;
      case zotiCellMargBottom:
        WStr(u"  TAPX.CellMargBottom := " + FtcF2(ATAPX->GetCellMargBottom()) + u";");
        break;
      case zotiStyle:
        if (TQELTableStyle* s = ATAPX->GetStyle()) WStr(u"  TAPX.Style := ADoc.Styles.Tables[" + Lit(s->FId) + u"];");
        break;
      case zotiBorderLeft:
        if (auto* b = ATAPX->GetBorderLeft()) DoBorder(u"TAPX.AddBorderLeft", b);
        break;
      case zotiBorderTop:
        if (auto* b = ATAPX->GetBorderTop()) DoBorder(u"TAPX.AddBorderTop", b);
        break;
      case zotiBorderRight:
        if (auto* b = ATAPX->GetBorderRight()) DoBorder(u"TAPX.AddBorderRight", b);
        break;
      case zotiBorderBottom:
        if (auto* b = ATAPX->GetBorderBottom()) DoBorder(u"TAPX.AddBorderBottom", b);
        break;
      case zotiBorderInsideVert:
        if (auto* b = ATAPX->GetBorderInsideVert()) DoBorder(u"TAPX.AddBorderInsideVert", b);
        break;
      case zotiBorderInsideHoriz:
        if (auto* b = ATAPX->GetBorderInsideHoriz()) DoBorder(u"TAPX.AddBorderInsideHoriz", b);
        break;
      default:
        break;
    }
  }
}

// APrefix is any Pascal expression that yields a border, whether a property or an Add call. The
// arguments are width, colour, style and space, so a width of 0.5, colour 0 and space 1 give
// SetVals(0.50,$000000, then the style, then 1.00).
void TQELFileToCode::DoBorder(const std::u16string& APrefix, const TQELDocPropBorder* ABorder)
{
  WStr(u"  " + APrefix + u".SetVals(" + FtcF2(ABorder->FWidth) + u"," + FtcHex(ABorder->FColor) + u"," +
       FtcBorderName(ABorder->FStyle) + u"," + FtcF2(ABorder->_FSpace) + u");");
}

void TQELFileToCode::DoTable(const std::u16string& APrefix, TQELTable* ATable)
{
  // The names are fixed before the depth is raised, so this table keeps its own variables while a
  // table inside one of its cells takes the next suffix. After the inner table the code goes on
  // with Row.Add, which works because Row was not overwritten.
  const std::u16string s = FtcSuffix(FTableDepth);
  const std::u16string tableVar = u"Table" + s, rowVar = u"Row" + s, cellVar = u"Cell" + s;
  SetVar(aftcTable);
  WComment(u"Table");
  WStr(u"  " + tableVar + u" := " + APrefix + u".Paras.AddTable;");
  if (TQELTAPX* tapx = ATable->GetTAPX(); tapx && tapx->Count() > 0) {
    SetVar(aftcTAPX);
    WStr(u"  TAPX := " + tableVar + u".TAPX;");
    DoTAPX(tapx);
  }
  ++FTableDepth;
  // Records the depth this table's names were made with, hence the - 1 after the increment.
  // Execute declares variables from 0 up to and including this value.
  FMaxTableDepth = std::max(FMaxTableDepth, FTableDepth - 1);
  try {
    for (int32_t r = 0; r < ATable->Count(); ++r) {
      TQELTableRow* row = ATable->GetRows(r);
      WStr(u"  " + rowVar + u" := " + tableVar + u".Add;");
      if (row->FAHeight > 0) {
        WComment(u"AHeight is the Assigned height. Height is the calculated height");
        WStr(u"  " + rowVar + u".AHeight := " + FtcF1(row->FAHeight) + u";");
      }
      for (int32_t c = 0; c < row->Count(); ++c) {
        TQELTableCell* cell = row->GetCells(c);
        WStr(u"  " + cellVar + u" := " + rowVar + u".Add;");
        WStr(u"  " + cellVar + u".Width := " + FtcF2(cell->GetWidth()) + u";");
        // The merge properties are written just when they are set, and so are a fill other than
        // 0xFF000000 and an alignment other than top. The width is written for each cell.
        if (cell->GetMergedRoot()) WStr(u"  " + cellVar + u".MergedRoot := True;");
        if (cell->GetMerged()) WStr(u"  " + cellVar + u".Merged := True;");
        if (cell->GetMergedLast()) WStr(u"  " + cellVar + u".MergedLast := True;");
        if (cell->GetFillColor() != 0xFF000000u) WStr(u"  " + cellVar + u".FillColor := " + FtcHex(cell->GetFillColor()) + u";");
        static const char16_t* const kVert[] = {u"atcavTop", u"atcavCenter", u"atcavBottom", u"atcavBoth"};
        if (cell->FAlignVert != atcavTop && size_t(cell->FAlignVert) < 4)
          WStr(u"  " + cellVar + u".AlignVert := " + kVert[cell->FAlignVert] + u";");
        if (TQELTableCellProps* props = cell->GetProps(); props && props->HasBorders() && props->FBorders) {
          // The properties object must be added before the border lines, which reach their borders
          // through Cell.Props.
          WStr(u"  " + cellVar + u".AddProps;");
          const TQELDocPropBorders* b = props->FBorders.get();
          if (b->FLeft) DoBorder(cellVar + u".Props.AddBorderLeft", b->FLeft);
          if (b->FTop) DoBorder(cellVar + u".Props.AddBorderTop", b->FTop);
          if (b->FRight) DoBorder(cellVar + u".Props.AddBorderRight", b->FRight);
          if (b->FBottom) DoBorder(cellVar + u".Props.AddBorderBottom", b->FBottom);
        }
        // May recurse into nested tables, and into text boxes by way of the paragraphs. The cell's
        // variable is the prefix, so its content is added through Cell.Paras.
        DoParas(cellVar, cell->GetParas());
      }
    }
  } catch (...) {
    // The depth is put back when writing fails too, for instance when a picture file can't be
    // created, so the count stays balanced while the exception passes through outer tables.
    --FTableDepth;
    throw;
  }
  --FTableDepth;
}

void TQELFileToCode::DoTextBox(TQELGraphicObj* AShape)
{
  const std::u16string var = u"TxtBox" + FtcSuffix(FTxtBoxDepth);
  SetVar(aftcTxtBox);
  FMaxTxtBoxDepth = std::max(FMaxTxtBoxDepth, FTxtBoxDepth);
  // The editor is fetched into a variable of its own depth right away, while GrObj still refers to
  // this shape. A box inside this one uses TxtBox1 and leaves TxtBox usable.
  WStr(u"  " + var + u" := GetTextboxEditor(GrObj);");
  // The shape's properties must be written before its content: pictures or further text boxes in
  // the content assign GrObj anew, and later property lines would land on the wrong object.
  DoGraphic(AShape);
  TQELLogDocEditor* editor = GetTextboxEditor(AShape);
  ++FTxtBoxDepth;
  try {
    DoParas(var, editor ? editor->GetLogParas() : nullptr);
  } catch (...) {
    --FTxtBoxDepth;
    throw;
  }
  --FTxtBoxDepth;
}

// Writes the size, margins and kind-specific properties onto the Pascal variable GrObj. The caller
// must have written the line that sets GrObj to this object just before.
void TQELFileToCode::DoGraphic(TQELGraphicObj* AGrObj)
{
  const TQELGraphicType type = AGrObj->Type_();
  WStr(u"  GrObj.Width := " + FtcF2(AGrObj->GetWidth()) + u";");
  WStr(u"  GrObj.Height := " + FtcF2(AGrObj->GetHeight()) + u";");
  if (AGrObj->FOMargLeft > 0) WStr(u"  GrObj.OMargLeft := " + FtcF2(AGrObj->FOMargLeft) + u";");
  if (AGrObj->FOMargTop > 0) WStr(u"  GrObj.OMargTop := " + FtcF2(AGrObj->FOMargTop) + u";");
  if (AGrObj->FOMargRight > 0) WStr(u"  GrObj.OMargRight := " + FtcF2(AGrObj->FOMargRight) + u";");
  if (AGrObj->FOMargBottom > 0) WStr(u"  GrObj.OMargBottom := " + FtcF2(AGrObj->FOMargBottom) + u";");
  // The object's real class is tested here because a Pascal cast such as TQELGraphicLine(GrObj) is
  // not checked at run time; a line written for an object of another class would touch the wrong
  // memory.
  if (auto* line = dynamic_cast<TQELGraphicLine*>(AGrObj); line && type != agtUnknown) {
    if (line->FStroked) {
      // Both tables are indexed by the enum's value and must keep its order. The first entry of
      // each, single and solid, is not written, and neither is a value past the end of its table.
      static const char16_t* const kCompound[] = {u"agclsSingle", u"agclsDouble", u"agclsThickThin", u"agclsThinThick",
                                                  u"agclsTri"};
      static const char16_t* const kDash[] = {u"agldsSolid",    u"agldsRoundDot", u"agldsSquareDot",
                                              u"agldsDash",     u"agldsDashDot",  u"agldsLongDash",
                                              u"agldsLongDashDot", u"agldsLongDashDotDot"};
      WStr(u"  TQELGraphicLine(GrObj).Stroked := True;");
      WStr(u"  TQELGraphicLine(GrObj).StrokeWeight := " + FtcF2(line->FStrokeWeight) + u";");
      WStr(u"  TQELGraphicLine(GrObj).StrokeColor := " + FtcHex(line->FStrokeColor) + u";");
      if (line->FLineStyle != agclsSingle && size_t(line->FLineStyle) < 5)
        WStr(u"  TQELGraphicLine(GrObj).LineStyle := " + std::u16string(kCompound[line->FLineStyle]) + u";");
      if (line->FLineDashStyle != agldsSolid && size_t(line->FLineDashStyle) < 8)
        WStr(u"  TQELGraphicLine(GrObj).LineDashStyle := " + std::u16string(kDash[line->FLineDashStyle]) + u";");
    } else {
      WStr(u"  TQELGraphicLine(GrObj).Stroked := False;");
    }
  }
  // The comparison type > agtLine leans on the order of TQELGraphicType, so the place of a new
  // kind in that enum decides whether it takes part here.
  if (auto* rot = dynamic_cast<TQELGraphicRotate*>(AGrObj); rot && type > agtLine && rot->FFilled) {
    WStr(u"  TQELGraphicRotate(GrObj).Filled := True;");
    WStr(u"  TQELGraphicRotate(GrObj).FillColor := " + FtcHex(rot->FFillColor) + u";");
    if (rot->GetAngle() != 0) WStr(u"  TQELGraphicRotate(GrObj).Angle := " + FtcF1(rot->GetAngle()) + u";");
  }
  if (type == agtHorizLine) {
    auto* hl = static_cast<TQELGraphicHorizLine*>(AGrObj);
    static const char16_t* const kAlign[] = {u"agohatLeft", u"agohatCentered", u"agohatRight"};
    // An alignment outside the table is written as agohatLeft.
    WStr(u"  TQELGraphicHorizLine(GrObj).Align := " + std::u16string(kAlign[size_t(hl->FAlign) < 3 ? hl->FAlign : 0]) +
         u";");
    WStr(u"  TQELGraphicHorizLine(GrObj).Percent := " + FtcF2(hl->GetPercent()) + u";");
  }
  if (type == agtPicture) {
    auto* pic = static_cast<TQELGraphicPicture*>(AGrObj);
    if (pic->FCropLeft != 0) WStr(u"  TQELGraphicPicture(GrObj).CropLeft := " + FtcF2(pic->FCropLeft) + u";");
    if (pic->FCropTop != 0) WStr(u"  TQELGraphicPicture(GrObj).CropTop := " + FtcF2(pic->FCropTop) + u";");
    if (pic->FCropRight != 0) WStr(u"  TQELGraphicPicture(GrObj).CropRight := " + FtcF2(pic->FCropRight) + u";");
    if (pic->FCropBottom != 0) WStr(u"  TQELGraphicPicture(GrObj).CropBottom := " + FtcF2(pic->FCropBottom) + u";");
  }
  if (type == agtShape) {
    auto* shape = static_cast<TQELGraphicShape*>(AGrObj);
    if (!shape->FTitle.empty()) WStr(u"  TQELGraphicShape(GrObj).Title := " + Lit(shape->FTitle) + u";");
    if (!shape->FDescription.empty())
      WStr(u"  TQELGraphicShape(GrObj).Description := " + MakeCRString(shape->FDescription) + u";");
  }
  // Positions are meant for floating objects; one that sits in the line is placed by the text
  // around it and gets no position lines.
  if (AGrObj->FWrap != agowInLine) {
    WStr(u"  GrObj.PosLeft := " + FtcF2(AGrObj->FPosLeft) + u";");
    WStr(u"  GrObj.PosTop := " + FtcF2(AGrObj->FPosTop) + u";");
  }
}
