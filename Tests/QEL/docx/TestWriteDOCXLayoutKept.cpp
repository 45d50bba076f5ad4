// A DOCX saved by us lays out as the original: what the reader takes from
// a file and the layout uses comes back when our output is read again.
// Each case reads a small package, describes what the layout uses of it
// (the theme's faces, lists, the table grid, style defaults, run formatting
// of empty paragraphs and breaks, the placement of floating shapes), saves
// the document, reads the output and expects the same description. The
// pages judge too: our PDF of a document and of our save of it hold the same
// lines in the same fonts, and LibreOffice prints our save in the faces of
// the document's theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "TestSupport.h"

namespace {

using docxtest::TPart;

const std::string kLkVmlNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A theme whose major and minor Latin faces are AMajor and AMinor.
std::string LkTheme(const std::string& AMajor, const std::string& AMinor)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
         "<a:fontScheme name=\"T\"><a:majorFont><a:latin typeface=\"" + AMajor + "\"/><a:ea typeface=\"\"/>"
         "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"" + AMinor + "\"/><a:ea typeface=\"\"/>"
         "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

TPart LkStyles(const std::string& AContent)
{
  return {"word/styles.xml", docxtest::WordPart("styles", AContent), "styles", ""};
}

TPart LkNumbering(const std::string& AContent)
{
  return {"word/numbering.xml", docxtest::WordPart("numbering", AContent), "numbering", ""};
}

std::string LkPara(const std::string& APPr, const std::string& AText)
{
  return "<w:p><w:pPr>" + APPr + "</w:pPr><w:r><w:t>" + AText + "</w:t></w:r></w:p>";
}

std::vector<TQELLogPara*> LkParas(TQELLogDocEditor* ADoc)
{
  std::vector<TQELLogPara*> out;
  TQELLogParas* body = ADoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i))) out.push_back(p);
  return out;
}

TQELTable* LkFirstTable(TQELLogDocEditor* ADoc)
{
  TQELLogParas* body = ADoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i))) return t;
  return nullptr;
}

std::string LkNum(double AValue)
{
  char b[32];
  std::snprintf(b, sizeof b, "%g", AValue);
  return b;
}

// ---- Probes: what the layout takes from the document, as text.

// The theme's faces and the document's default font, which runs and
// styles naming a theme font take.
std::string LkProbeTheme(TQELLogDocEditor* ADoc)
{
  const TQELStyles* s = ADoc->GetStyles();
  return "major=" + U8(s->FMajorFont) + " minor=" + U8(s->FMinorFont) + " default=" + U8(ADoc->GetMasterCHP()->FFontName);
}

// Whether each paragraph is in a list.
std::string LkProbeListed(TQELLogDocEditor* ADoc)
{
  std::string out;
  for (TQELLogPara* p : LkParas(ADoc))
    out += U8(p->GetText()) + (p->GetPAPX() && p->GetPAPX()->GetNumbering() ? ":list " : ":none ");
  return out;
}

// For each paragraph: which list its number counts with (lists numbered
// in order of appearance), the levels its own list starts afresh and the
// start value of its level.
std::string LkProbeCounting(TQELLogDocEditor* ADoc)
{
  std::map<const TQELNumberingsList*, int> ids;
  std::string out;
  for (TQELLogPara* p : LkParas(ADoc)) {
    auto* level = p->GetPAPX() ? dynamic_cast<TQELNumbering*>(p->GetPAPX()->GetNumbering()) : nullptr;
    if (!level || !level->FNumList) {
      out += U8(p->GetText()) + ":none ";
      continue;
    }
    const TQELNumberingsList* root = level->FNumList;
    for (int i = 0; root->FContinues && i < 64; ++i) root = root->FContinues;
    const int id = ids.emplace(root, int(ids.size())).first->second;
    out += U8(p->GetText()) + ":counts with " + std::to_string(id) + ",restarts " +
           std::to_string(level->FNumList->FRestartLevels) + ",start " + std::to_string(level->StartValue()) + " ";
  }
  return out;
}

// The table's grid (twips) and each row's empty grid columns before and
// after its cells with their widths (twips).
std::string LkProbeGrid(TQELLogDocEditor* ADoc)
{
  const TQELTable* t = LkFirstTable(ADoc);
  if (!t) return "no table";
  std::string out = "grid";
  for (double g : t->FGrid) out += " " + LkNum(g * 20);
  for (int32_t r = 0; r < t->Count(); ++r) {
    const TQELTableRow* row = t->GetRows(r);
    out += "; row " + std::to_string(r) + " before " + std::to_string(row->FGridBefore) + "/" + LkNum(row->FWBefore * 20) +
           " after " + std::to_string(row->FGridAfter) + "/" + LkNum(row->FWAfter * 20);
  }
  return out;
}

// The table style a table without one of its own takes, and the cell
// margins the table holds itself (the others come from that style).
std::string LkProbeTableStyle(TQELLogDocEditor* ADoc)
{
  TQELTable* t = LkFirstTable(ADoc);
  if (!t || t->Count() == 0 || t->GetRows(0)->Count() == 0) return "no table";
  TQELTableStyleParts parts;
  const TQELTableStyle* st = t->GetRows(0)->GetCells(0)->GetTableStyle(parts);
  int own = 0;
  for (int32_t id : {zotiCellMargLeft, zotiCellMargTop, zotiCellMargRight, zotiCellMargBottom})
    if (t->GetTAPX()->Find(id) >= 0) ++own;
  return "style " + (st ? U8(st->FId) : std::string("none")) + ", own margins " + std::to_string(own);
}

// The styles marked as the defaults of their kinds, and the outline levels
// of the styles and paragraphs.
std::string LkProbeStyles(TQELLogDocEditor* ADoc)
{
  std::string out = "defaults";
  const TQELStyles* sheet = ADoc->GetStyles();
  for (int32_t i = 0; i < sheet->Count(); ++i)
    if (const TQELStyle* s = sheet->GetStyle(i); s && s->FDefault) out += " " + U8(s->FId);
  out += "; outline";
  for (int32_t i = 0; i < sheet->Count(); ++i)
    if (auto* s = dynamic_cast<const TQELParaStyle*>(sheet->GetStyle(i)); s && s->FPAPX && s->FPAPX->Has(zopiOutlineLevel))
      out += " " + U8(s->FId) + "=" + std::to_string(s->FPAPX->GetOutlineLevel());
  for (TQELLogPara* p : LkParas(ADoc))
    if (p->GetPAPX() && p->GetPAPX()->Has(zopiOutlineLevel))
      out += " " + U8(p->GetText()) + "=" + std::to_string(p->GetPAPX()->GetOutlineLevel());
  return out;
}

// Each run's kind and size (points; "-" without a size of its own): the
// height of an empty paragraph's line and of a line a break ends.
std::string LkProbeRunSizes(TQELLogDocEditor* ADoc)
{
  std::string out;
  for (TQELLogPara* p : LkParas(ADoc)) {
    out += "[";
    for (int32_t r = 0; r < p->Count(); ++r) {
      const TQELCharRun* run = p->GetItems(r);
      const TQELCHPX* chpx = run->GetCHPX();
      out += " " + std::to_string(int(run->Type_())) + "/" + (chpx && chpx->Find(zociSize) >= 0 ? LkNum(chpx->GetSize()) : "-");
    }
    out += " ]";
  }
  return out;
}

// Which paragraphs run right to left ("r") and which left to right ("l").
std::string LkProbeDirection(TQELLogDocEditor* ADoc)
{
  std::string out;
  for (TQELLogPara* p : LkParas(ADoc)) out += p->GetPAPX() && p->GetPAPX()->FRTL ? "r" : "l";
  return out;
}

// Where the floating shapes of the first paragraph stand and how their
// text sits in them.
std::string LkProbeShapes(TQELLogDocEditor* ADoc)
{
  std::vector<TQELLogPara*> paras = LkParas(ADoc);
  if (paras.empty() || !paras[0]->GetGraphics()) return "no shapes";
  std::string out;
  const TQELGraphicObjList* graphics = paras[0]->GetGraphics();
  for (int32_t i = 0; i < graphics->Count(); ++i) {
    const TQELGraphicObj* g = graphics->GetItems(i);
    out += "[kind " + std::to_string(int(g->Type_())) + " h " + std::to_string(int(g->FHorizPos)) + "/" +
           std::to_string(int(g->FHorizPosType)) + "/" + std::to_string(int(g->FHorizPosRel)) + " left% " +
           LkNum(g->FPercentLeft) + " v " + std::to_string(int(g->FVertPos)) + "/" + std::to_string(int(g->FVertPosType)) +
           "/" + std::to_string(int(g->FVertPosRel)) + " top% " + LkNum(g->FPercentTop) + " width% " +
           LkNum(g->FPercentWidth) + "/" + std::to_string(int(g->FWidthRel)) + " height% " + LkNum(g->FPercentHeight) +
           "/" + std::to_string(int(g->FHeightRel)) + " z " + std::to_string(g->FZIndex);
    if (auto* rotate = dynamic_cast<const TQELGraphicRotate*>(g); rotate && rotate->GetTextBox()) {
      const TQELGrTextBox* tb = rotate->GetTextBox();
      out += " text " + std::to_string(int(tb->FVertAlign)) + " inset " + LkNum(tb->FMargLeft) + "," + LkNum(tb->FMargTop) +
             "," + LkNum(tb->FMargRight) + "," + LkNum(tb->FMargBottom);
    }
    out += "] ";
  }
  return out;
}

// Each note's own text, footnotes then endnotes, and the body's note
// references: "#" for a numbered one, "*" for one with a custom mark.
std::string LkProbeNotes(TQELLogDocEditor* ADoc)
{
  std::string out;
  for (const bool endnote : {false, true}) {
    TQELFootnotesList* list = endnote ? ADoc->GetEndnotesList() : ADoc->GetFootnotesList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
      out += std::string(endnote ? "[e" : "[f") + U8(list->GetItems(i)->GetPlainText()) + "] ";
  }
  for (TQELLogPara* p : LkParas(ADoc))
    for (int32_t i = 0; i < p->GetCharRuns()->Count(); ++i)
      if (auto* r = dynamic_cast<TQELCharRunFootnote*>(p->GetCharRuns()->GetItems(i)); r && r->FIsRef)
        out += r->FCustomMark ? "*" : "#";
  return out;
}

// A note of each kind with a custom mark (the reference's w:customMarkFollows:
// its mark is the text after it, and the note's text has no number of its
// own) before a numbered one.
std::string LkNotesPackage()
{
  auto notes = [](const std::string& AKind, const std::string& AMark) {
    return docxtest::WordPart(AKind + "s", "<w:" + AKind + " w:id=\"1\"><w:p><w:r><w:t xml:space=\"preserve\">" +
                                               AMark + " custom " + AKind + "</w:t></w:r></w:p></w:" + AKind + ">"
                                               "<w:" + AKind + " w:id=\"2\"><w:p><w:r><w:" + AKind + "Ref/></w:r><w:r>"
                                               "<w:t xml:space=\"preserve\"> numbered " + AKind + "</w:t></w:r></w:p></w:" +
                                               AKind + ">");
  };
  return docxtest::MakeDocx(
      "<w:p><w:r><w:t>Text</w:t></w:r><w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/></w:r>"
      "<w:r><w:t>*</w:t></w:r><w:r><w:t xml:space=\"preserve\"> more</w:t></w:r><w:r><w:footnoteReference "
      "w:id=\"2\"/></w:r><w:r><w:endnoteReference w:customMarkFollows=\"true\" w:id=\"1\"/></w:r><w:r><w:t>\u2020"
      "</w:t></w:r><w:r><w:endnoteReference w:id=\"2\"/></w:r></w:p>",
      {TPart{"word/footnotes.xml", notes("footnote", "*"), "footnotes", ""},
       TPart{"word/endnotes.xml", notes("endnote", "\u2020"), "endnotes", ""}});
}

// ---- The cases

struct LkCase {
  const char* Name;
  std::string Package;
  std::string (*Probe)(TQELLogDocEditor*);
  std::string Expected;  // the probe of the document as read from Package
};

std::ostream& operator<<(std::ostream& AOut, const LkCase& ACase) { return AOut << ACase.Name; }

const std::string kLkDecimalList =
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"
    "<w:lvlText w:val=\"%2)\"/></w:lvl></w:abstractNum>";

std::vector<LkCase> LkCases()
{
  std::vector<LkCase> cases;
  // Runs and styles that name the theme's fonts, here the default font.
  cases.push_back(
      {"theme faces",
       docxtest::MakeDocx(LkPara("", "Body text") + LkPara("<w:pStyle w:val=\"Heading1\"/>", "Heading"),
                          {{"word/theme/theme1.xml", LkTheme("Liberation Sans", "Liberation Serif"), "theme", ""},
                           LkStyles("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
                                    "w:hAnsiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
                                    "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
                                    "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name "
                                    "w:val=\"heading 1\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" "
                                    "w:hAnsiTheme=\"majorHAnsi\"/></w:rPr></w:style>")}),
       LkProbeTheme, "major=Liberation Sans minor=Liberation Serif default=Liberation Serif"});
  // A paragraph of a numbered style taken out of the list (w:numId 0).
  cases.push_back(
      {"out of the style's list",
       docxtest::MakeDocx(LkPara("<w:pStyle w:val=\"Numbered\"/>", "one") +
                              LkPara("<w:pStyle w:val=\"Numbered\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/>"
                                     "</w:numPr>",
                                     "plain") +
                              LkPara("<w:pStyle w:val=\"Numbered\"/>", "two"),
                          {LkStyles("<w:style w:type=\"paragraph\" w:styleId=\"Numbered\"><w:name w:val=\"Numbered\"/>"
                                    "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"),
                           LkNumbering(kLkDecimalList + "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")}),
       LkProbeListed, "one:list plain:none two:list "});
  // Instances of one definition count together; one that changes a level
  // and one that starts its first level at 5.
  cases.push_back(
      {"instances counting together",
       docxtest::MakeDocx(
           LkPara("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", "a") +
               LkPara("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>", "b") +
               LkPara("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr>", "c") +
               LkPara("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"4\"/></w:numPr>", "d"),
           {LkNumbering(kLkDecimalList + "<w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                                         "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1\"/></w:lvl></w:abstractNum>"
                                         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                                         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"1\">"
                                         "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%2.\"/>"
                                         "</w:lvl></w:lvlOverride></w:num>"
                                         "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                                         "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
                                         "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"7\"/></w:num>")}),
       LkProbeCounting,
       "a:counts with 0,restarts 0,start 1 b:counts with 0,restarts 0,start 1 c:counts with 0,restarts 1,start 5 "
       "d:counts with 1,restarts 0,start 1 "});
  // The file's grid (wider than the cells would make it) and rows that
  // leave grid columns empty before and after their cells.
  cases.push_back(
      {"table grid",
       docxtest::MakeDocx("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
                          "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2500\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
                          "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"1000\" w:type=\"dxa\"/></w:trPr>"
                          "<w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc>"
                          "</w:tr><w:tr><w:trPr><w:gridAfter w:val=\"1\"/><w:wAfter w:w=\"3000\" w:type=\"dxa\"/></w:trPr>"
                          "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc>"
                          "</w:tr></w:tbl><w:p/>"),
       LkProbeGrid, "grid 1000 2500 3000; row 0 before 1/1000 after 0/0; row 1 before 0/0 after 1/3000"});
  // A table without a style of its own takes the one marked as the
  // default, its cell margins included.
  cases.push_back(
      {"default table style",
       docxtest::MakeDocx("<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>cell</w:t>"
                          "</w:r></w:p></w:tc></w:tr></w:tbl><w:p/>",
                          {LkStyles("<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Plain\"><w:name w:val=\"Plain\"/>"
                                    "<w:tblPr><w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" "
                                    "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:rPr><w:b/></w:rPr></w:style>")}),
       LkProbeTableStyle, "style Plain, own margins 0"});
  // Defaults of each kind and outline levels of styles and paragraphs.
  cases.push_back(
      {"style defaults and outline levels",
       docxtest::MakeDocx(LkPara("<w:pStyle w:val=\"Title2\"/>", "titled") + LkPara("<w:outlineLvl w:val=\"3\"/>", "own"),
                          {LkStyles("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Body\"><w:name w:val=\"Body\"/>"
                                    "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Title2\"><w:name "
                                    "w:val=\"Title2\"/><w:basedOn w:val=\"Body\"/><w:pPr><w:outlineLvl w:val=\"1\"/>"
                                    "</w:pPr></w:style><w:style w:type=\"character\" w:default=\"1\" "
                                    "w:styleId=\"Chars\"><w:name w:val=\"Chars\"/></w:style><w:style w:type=\"table\" "
                                    "w:default=\"1\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/></w:style>")}),
       LkProbeStyles, "defaults Body Chars Grid; outline Title2=1 own=3"});
  // An empty paragraph is as high as its mark's formatting; a line a
  // break ends, and a tab, carry their run's size.
  cases.push_back({"empty paragraph, break and tab",
                   docxtest::MakeDocx("<w:p><w:pPr><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:pPr></w:p>"
                                      "<w:p><w:r><w:rPr><w:sz w:val=\"40\"/></w:rPr><w:t>big</w:t><w:br/></w:r>"
                                      "<w:r><w:rPr><w:sz w:val=\"16\"/></w:rPr><w:tab/></w:r><w:r><w:t>x</w:t></w:r></w:p>"),
                   LkProbeRunSizes, "[ 0/20 ][ 0/20 2/20 1/8 0/- ]"});
  // Floating shapes placed by alignment and by shares of the page, sized
  // by a share of it, in front of each other, with their text centred in
  // a box without inner margins.
  cases.push_back(
      {"floating shape placement",
       docxtest::MakeDocx(
           "<w:p><w:r><w:pict>"
           "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/>"
           "<v:shape id=\"tb\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:0;margin-top:0;width:200pt;"
           "height:100pt;z-index:7;mso-position-horizontal:center;mso-position-horizontal-relative:page;"
           "mso-top-percent:660;mso-position-vertical-relative:page;mso-width-percent:360;mso-width-relative:margin;"
           "v-text-anchor:middle\" stroked=\"f\"><v:textbox inset=\"0,0,0,0\"><w:txbxContent><w:p><w:r><w:t>boxed</w:t>"
           "</w:r></w:p></w:txbxContent></v:textbox><w10:wrap type=\"none\"/></v:shape></w:pict></w:r><w:r><w:pict>"
           "<v:rect id=\"r\" style=\"position:absolute;margin-left:0;margin-top:0;width:50pt;height:20pt;z-index:3;"
           "mso-left-percent:100;mso-position-horizontal-relative:page;mso-position-vertical:bottom;"
           "mso-position-vertical-relative:margin;mso-height-percent:50;mso-height-relative:page\" fillcolor=\"red\"/>"
           "</w:pict></w:r><w:r><w:t>anchor</w:t></w:r></w:p>",
           {}, {}, kLkVmlNs),
       LkProbeShapes,
       "[kind 3 h 2/0/1 left% 0 v 0/2/1 top% 0.66 width% 0.36/0 height% 0/1 z 7 text 1 inset 0,0,0,0] "
       "[kind 6 h 0/2/1 left% 0.1 v 3/0/0 top% 0 width% 0/1 height% 0.05/1 z 3] "});
  // In a right-to-left section the paragraphs run right to left, also when
  // all they state is their mark's formatting (which our save need not
  // repeat) or they state nothing.
  cases.push_back({"right-to-left paragraphs",
                   docxtest::MakeDocx("<w:p><w:pPr><w:rPr><w:rtl/></w:rPr></w:pPr><w:r><w:t>\u05E9\u05DC\u05D5\u05DD</w:t>"
                                      "</w:r></w:p><w:p><w:r><w:t>plain</w:t></w:r></w:p>"
                                      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>"
                                      "<w:sectPr><w:bidi/></w:sectPr>"),
                   LkProbeDirection, "rrr"});
  // Notes keep their own text and their custom marks.
  cases.push_back({"custom note marks", LkNotesPackage(), LkProbeNotes,
                   "[f* custom footnote] [f numbered footnote] [e\u2020 custom endnote] [e numbered endnote] *#*#"});
  return cases;
}

class LkRoundTrip : public ::testing::TestWithParam<LkCase> {};

TEST_P(LkRoundTrip, LayoutInputKept)
{
  const LkCase& c = GetParam();
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, c.Package);
  ASSERT_EQ(c.Probe(doc.get()), c.Expected) << "the case's own document";
  const std::string saved = docxtest::SaveDocx(doc.get());
  TQELErrorManager errors2;
  auto again = docxtest::LoadDocx(errors2, saved);
  EXPECT_EQ(c.Probe(again.get()), c.Expected) << "after our save";
}

INSTANTIATE_TEST_SUITE_P(Cases, LkRoundTrip, ::testing::ValuesIn(LkCases()),
                         [](const ::testing::TestParamInfo<LkCase>& AInfo) {
                           std::string n = AInfo.param.Name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The theme's faces are the document's: our save names them in its theme,
// so the runs that name the theme's minor font print in it.
TEST(LkTheme, WrittenWithTheDocumentsFaces)
{
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, LkCases()[0].Package);
  const std::string theme = opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(doc.get())), "word/theme/theme1.xml");
  EXPECT_NE(theme.find("<a:latin typeface=\"Liberation Sans\""), std::string::npos) << theme;
  EXPECT_NE(theme.find("<a:latin typeface=\"Liberation Serif\""), std::string::npos) << theme;
  // A document whose sheet names no faces keeps the fixed theme's.
  TQELErrorManager errors2;
  auto plain = docxtest::LoadDocx(errors2, docxtest::MakeDocx(LkPara("", "no theme")));
  const std::string fixed = opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(plain.get())), "word/theme/theme1.xml");
  EXPECT_NE(fixed.find("<a:latin typeface=\"Cambria\""), std::string::npos) << fixed;
  EXPECT_NE(fixed.find("<a:latin typeface=\"Calibri\""), std::string::npos) << fixed;
}

// The fonts pdffonts lists for a PDF, one name a line, sorted.
std::string LkPdfFonts(const std::string& APdf)
{
  std::vector<std::string> names;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(APdf)) names.push_back(row.PlainName());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

// Our pages of each case's document and of our save of it: the same lines
// (pdftotext) on the same number of pages in the same fonts (pdffonts).
TEST(LkPages, OurSaveLaysOutAsTheOriginal)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  for (const LkCase& c : LkCases()) {
    SCOPED_TRACE(c.Name);
    const std::string original = dir + "/lk-original.docx";
    qeltest::WriteFile(original, c.Package);
    const std::string direct = dir + "/lk-direct.pdf", saved = dir + "/lk-saved.docx", after = dir + "/lk-after.pdf";
    {
      TVerso verso(nullptr);
      verso.LoadFromFile(U16(original));
      verso.SaveToFile(U16(direct));
      verso.SaveToFile(U16(saved));
    }
    {
      TVerso verso(nullptr);
      verso.LoadFromFile(U16(saved));
      verso.SaveToFile(U16(after));
    }
    const qeltest::ProgramResult a = qeltest::RunProgram({"pdftotext", "-layout", direct, "-"});
    const qeltest::ProgramResult b = qeltest::RunProgram({"pdftotext", "-layout", after, "-"});
    ASSERT_TRUE(a.Succeeded()) << a.Describe();
    ASSERT_TRUE(b.Succeeded()) << b.Describe();
    EXPECT_EQ(a.Out, b.Out);
    EXPECT_EQ(LkPdfFonts(direct), LkPdfFonts(after));
    for (const std::string& f : {original, direct, saved, after}) std::remove(f.c_str());
  }
}

// LibreOffice prints our save of a document set in its theme's faces in
// those faces, not in the fixed theme's.
TEST(LkTheme, LibreOfficePrintsTheThemesFaces)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, LkCases()[0].Package);
  const std::string path = qeltest::TempDir() + "/lk-theme.docx";
  qeltest::WriteFile(path, docxtest::SaveDocx(doc.get()));
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({path}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  const std::string fonts = LkPdfFonts(pdf[0].Output);
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Carlito"), std::string::npos) << fonts;
  std::remove(path.c_str());
}

}  // namespace
