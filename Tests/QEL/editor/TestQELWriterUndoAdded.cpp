// Undo takes back what a command added to the document besides its text:
// list definitions (word/numbering.xml) and styles (word/styles.xml). After
// the undo of a command the document saves those parts as it saved them
// right before the command, whichever way the command added them: a list
// begun, a paste that reads lists and styles in, a played macro, or the
// undo itself making paragraphs in a container that numbers what it makes.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELStyles.h"
#include "TestQELWriterSupport.h"

namespace writerundoadded {

using docxtest::ParaXml;
using docxtest::TextRun;
using docxtest::WordPart;

constexpr uint16_t kVkHome = 0x24, kVkEnd = 0x23, kVkRight = 0x27, kVkDown = 0x28;

const std::string kStyles = WordPart(
    "styles",
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>");

std::string Doc(const std::string& ABody)
{
  return docxtest::MakeDocx(ABody, {{"word/styles.xml", kStyles, "styles", ""}});
}

class WriterUndoAdded : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::SaveDocx;
  using qelwritertest::WriterFixture::SetUp;
  using qelwritertest::WriterFixture::TearDown;
  using qelwritertest::WriterFixture::Type;
  using qelwritertest::WriterFixture::W;

  TQELEditor* Ed() const { return W->GetEditor(); }
  TQELUndo* History() const { return Ed()->GetUndo(); }

  void Open(const std::string& APackage)
  {
    const std::string path = qeltest::TempDir() + "/opened.docx";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(APackage.data(), 1, APackage.size(), f);
    fclose(f);
    W->LoadFromFile(std::u16string(path.begin(), path.end()));
  }
  // The saved numbering and style parts, session ids left out.
  std::string AddedParts()
  {
    const std::string path = SaveDocx("added.docx");
    std::string bytes = qeltest::ReadFile(path);
    static const std::regex ids(" (w:rsid[A-Za-z]*|w14:paraId|w14:textId)=\"[^\"]*\"");
    std::string out;
    for (auto& [name, data] : opctest::ReadZip(bytes))
      if (name == "word/numbering.xml" || name == "word/styles.xml")
        out += "== " + name + "\n" + std::regex_replace(data, ids, "") + "\n";
    return out;
  }
  void CaretTo(TQELLogPara* APara, int32_t ACharPos)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(APara, ACharPos);
    sel.GetLast()->Assign(APara, ACharPos);
    Ed()->CommandUI(zocSelectSelection, &sel);
  }
  TQELLogPara* CellPara(int32_t APara)
  {
    auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(0));
    return table->GetCells(0, 0)->GetParas()->GetParas(APara);
  }
  // RTF put on the clipboard as another program puts it there.
  static void ClipboardRTF(const std::string& ARtf)
  {
    TMemoryStream rtf;
    rtf.Write(ARtf.data(), int64_t(ARtf.size()));
    rtf.SetPosition(0);
    G_QELClipboard->OpenWrite();
    G_QELClipboard->SetAsStreamRTF(rtf);
    G_QELClipboard->Close();
  }
  int32_t Lists() const { return Main()->GetNumberings() ? Main()->GetNumberings()->Count() : 0; }
  int32_t Styles() const { return Main()->GetStyles()->Count(); }
};

using TStep = std::function<void(WriterUndoAdded&)>;

TStep Press(uint16_t AKey, bool AShift = false, bool ACtrl = false)
{
  return [=](WriterUndoAdded& F) { F.Key(AKey, AShift, ACtrl); };
}
TStep Command(TQELCommand ACmd)
{
  return [=](WriterUndoAdded& F) { F.Ed()->CommandUI(ACmd); };
}
TStep Repeat(int AN, TStep AStep)
{
  return [=](WriterUndoAdded& F) {
    for (int i = 0; i < AN; ++i) AStep(F);
  };
}
// A word of the first paragraph copied (no paragraph mark with it).
TStep CopyAWord()
{
  return [](WriterUndoAdded& F) {
    F.Key(kVkHome, false, true);
    for (int i = 0; i < 5; ++i) F.Key(kVkRight, true);
    F.Key('C', false, true);
  };
}

// What a command adds to the lists and the style sheet, taken back by its
// undo: the steps Before set the scene, Undone are the command(s) undone
// again; the lists and styles saved before them and after their undo are
// the same, and the command did add some (AddsLists, AddsStyles).
struct AddedCase {
  const char* Name;
  std::string Package;
  std::vector<TStep> Before, Undone;
  bool AddsLists, AddsStyles;
};

void RunCase(WriterUndoAdded& F, const AddedCase& ACase)
{
  SCOPED_TRACE(ACase.Name);
  F.TearDown();
  F.SetUp();
  try {
    F.Open(ACase.Package);
    for (const TStep& step : ACase.Before) step(F);
    const std::string before = F.AddedParts();
    const int32_t lists = F.Lists(), styles = F.Styles();
    const int32_t group = F.History()->GetGroupCount();
    for (const TStep& step : ACase.Undone) step(F);
    ASSERT_FALSE(F.History()->Empty());
    if (ACase.AddsLists) EXPECT_GT(F.Lists(), lists) << "no list was added";
    if (ACase.AddsStyles) EXPECT_GT(F.Styles(), styles) << "no style was added";
    for (int guard = 0; guard < 100 && !F.History()->Empty() && F.History()->PeekGroup() >= group; ++guard)
      F.Key('Z', false, true);
    EXPECT_EQ(F.Lists(), lists);
    EXPECT_EQ(F.Styles(), styles);
    const std::string after = F.AddedParts();
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const size_t from = at > 120 ? at - 120 : 0;
    EXPECT_TRUE(after == before) << "before:\n" << before.substr(from, 400) << "\nafter the undo:\n"
                                 << after.substr(from, 400);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "\"" << e.what() << "\" thrown";
  }
}

// A body or a table cell whose paragraphs are numbered as they are made
// (a list was begun there) makes its paragraphs afresh when the undo of a
// paste puts back the paragraph it landed in: the lists those paragraphs
// start before they take their former properties are no lists of the
// document. So with the undo of a macro that begins a list as it plays.
TEST_F(WriterUndoAdded, UndoLeavesNoListDefinitionsBehind)
{
  const std::string body = Doc(ParaXml(TextRun("First line")) + ParaXml(TextRun("Second line")) +
                               ParaXml(TextRun("Third line")));
  const std::string cell = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      ParaXml(TextRun("Cell one")) + ParaXml(TextRun("Cell two")) + ParaXml(TextRun("Cell three")) +
      "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("After the table")));
  auto inCell = [](int32_t APara) { return [=](WriterUndoAdded& F) { F.CaretTo(F.CellPara(APara), 1); }; };
  auto toThird = [](WriterUndoAdded& F) { F.CaretTo(F.Main()->GetLogParas()->GetParas(2), 3); };
  const std::vector<AddedCase> cases = {
      {"bullets begun in the body, a word pasted into a later paragraph", body,
       {CopyAWord(), Command(zocControlBullet)}, {toThird, Press('V', false, true)}, false, false},
      {"numbering begun in the body, a word pasted into a later paragraph", body,
       {CopyAWord(), Command(zocControlNumbering)}, {toThird, Press('V', false, true)}, false, false},
      {"bullets begun in a cell, a word pasted into a later paragraph of it", cell,
       {CopyAWord(), inCell(0), Command(zocControlBullet)}, {inCell(2), Press('V', false, true)}, false, false},
      {"a macro that begins bullets, played on the next paragraph", body,
       {Command(zocControlMacroRecord), Command(zocControlBullet), Command(zocControlMacroRecord), Press(kVkDown)},
       {Command(zocControlMacroPlay)}, true, false},
      {"a macro that begins numbering and types, played twice", body,
       {Command(zocControlMacroRecord), Command(zocControlNumbering), Command(zocControlMacroRecord), Press(kVkDown)},
       {Command(zocControlMacroPlay), Press(kVkDown), Command(zocControlMacroPlay)}, true, false},
  };
  for (const AddedCase& c : cases) RunCase(*this, c);
}

// RTF from another program brings its styles (a paragraph style based on
// another, a character style, one whose paragraph set begins a list) and
// lists with the text: the undo of the paste takes them out of the sheet
// and the lists again, in the body, pasted over a selection and in a cell.
// So with a style made in the styles dialog and given to a paragraph.
TEST_F(WriterUndoAdded, UndoTakesBackTheStylesACommandBrought)
{
  const std::string body = Doc(ParaXml(TextRun("First line")) + ParaXml(TextRun("Second line")));
  const std::string cell = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      ParaXml(TextRun("Cell one")) + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("After the table")));
  const std::string styled =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s20\\sbasedon0 Pasted Base;}{\\s21\\sbasedon20\\snext21\\b Pasted Heading;}"
      "{\\*\\cs22\\i Pasted Emphasis;}}"
      "\\pard\\plain\\s21\\b Pasted {\\cs22\\i words}\\par\\pard\\plain\\s20 Based\\par}";
  const std::string listed =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s30\\ls1\\ilvl0\\sbasedon0 Pasted List;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\plain\\s30\\ls1\\ilvl0 Listed one\\par\\pard\\plain\\s30\\ls1\\ilvl0 Listed two\\par}";
  auto clip = [](const std::string& ARtf) { return [=](WriterUndoAdded&) { WriterUndoAdded::ClipboardRTF(ARtf); }; };
  auto inCell = [](WriterUndoAdded& F) { F.CaretTo(F.CellPara(0), 5); };
  auto madeInDialog = [](WriterUndoAdded& F) {
    F.Ed()->EditFormats([&F] {
      TQELStyles* sheet = F.Main()->GetStyles();
      TQELParaStyle* made = sheet->AddPara(u"Made here");
      made->FBasedOn = sheet->FindDefault(astPara);
      made->FCHPX->SetBold(true);
      F.Main()->GetCaretPos()->FPara->AddPAPX()->SetStyle(made);
      return true;
    });
  };
  const std::vector<AddedCase> cases = {
      {"styled text pasted at the end", body, {clip(styled), Press(kVkEnd, false, true)}, {Press('V', false, true)},
       false, true},
      {"styled text pasted over the first paragraph", body,
       {clip(styled), Press(kVkHome, false, true), Press(kVkEnd, true)}, {Press('V', false, true)}, false, true},
      {"styled text pasted into a cell", cell, {clip(styled), inCell}, {Press('V', false, true)}, false, true},
      {"list paragraphs with their style pasted at the end", body, {clip(listed), Press(kVkEnd, false, true)},
       {Press('V', false, true)}, true, true},
      {"styled text pasted twice", body, {clip(styled), Press(kVkEnd, false, true)},
       {Press('V', false, true), Repeat(2, Press(kVkDown)), Press('V', false, true)}, false, true},
      {"a style made in the styles dialog, given to the caret's paragraph", body, {Press(kVkDown)}, {madeInDialog},
       false, true},
  };
  for (const AddedCase& c : cases) RunCase(*this, c);
}

// Bullets begun on a paragraph that is in a list already (numbered, or
// bulleted with another mark) leave its list as the document defines it:
// the levels are shared by every item, so neither the command nor its
// undo may be left changing them (a numbered list kept a bullet for its
// number after the undo), in the body as in a cell.
TEST_F(WriterUndoAdded, BulletsOnAListItemLeaveItsListAsDefined)
{
  auto level = [](const char* AFmt, const char* AText, const char* AFont) {
    std::string font = *AFont ? std::string("<w:rPr><w:rFonts w:ascii=\"") + AFont + "\" w:hAnsi=\"" + AFont + "\"/></w:rPr>" : "";
    return std::string("<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"") + AFmt +
           "\"/><w:lvlText w:val=\"" + AText + "\"/><w:lvlJc w:val=\"left\"/>"
           "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>" + font + "</w:lvl>";
  };
  const std::string numbering = WordPart(
      "numbering", "<w:abstractNum w:abstractNumId=\"0\">" + level("decimal", "%1.", "") +
                       "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" + level("bullet", "o", "Courier New") +
                       "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                       "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>");
  auto item = [](int AList, const std::string& AText) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(AList) +
           "\"/></w:numPr></w:pPr>" + TextRun(AText) + "</w:p>";
  };
  const std::string body = item(1, "Numbered one") + item(1, "Numbered two") + item(2, "Bulleted one") +
                           ParaXml(TextRun("Plain"));
  const std::string listed = docxtest::MakeDocx(
      body, {{"word/styles.xml", kStyles, "styles", ""}, {"word/numbering.xml", numbering, "numbering", ""}});
  const std::string inTable = docxtest::MakeDocx(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
      "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" + body +
          "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("After the table")),
      {{"word/styles.xml", kStyles, "styles", ""}, {"word/numbering.xml", numbering, "numbering", ""}});
  auto at = [](int32_t APara) { return [=](WriterUndoAdded& F) { F.CaretTo(F.Main()->GetLogParas()->GetParas(APara), 3); }; };
  auto inCell = [](int32_t APara) { return [=](WriterUndoAdded& F) { F.CaretTo(F.CellPara(APara), 3); }; };
  const std::vector<AddedCase> cases = {
      {"bullets on the second item of a numbered list", listed, {at(1)}, {Command(zocControlBullet)}, false, false},
      {"bullets on an item of a list with another bullet", listed, {at(2)}, {Command(zocControlBullet)}, false, false},
      {"bullets on a numbered item in a cell", inTable, {inCell(0)}, {Command(zocControlBullet)}, false, false},
      {"bullets on a numbered item, then on the plain paragraph after the list", listed, {at(0)},
       {Command(zocControlBullet), at(3), Command(zocControlBullet)}, true, false},
  };
  for (const AddedCase& c : cases) RunCase(*this, c);
}

// Text holding tracked changes, copied or cut after a list was begun on it
// or a style given to it, keeps a copy for a paste that names that list or
// style: the undo of what brought them still takes them out of the lists
// and the sheet (the copy is forgotten, a paste reads the clipboard), from
// the body as from a cell. The paste after the undo brings the text back.
TEST_F(WriterUndoAdded, UndoTakesBackWhatOnlyACopyOfChangesNames)
{
  const std::string body = Doc(ParaXml(TextRun("First line")) + ParaXml(TextRun("Second line")));
  const std::string cell = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      ParaXml(TextRun("Cell one")) + ParaXml(TextRun("Cell two")) + "</w:tc></w:tr></w:tbl>" +
      ParaXml(TextRun("After the table")));
  auto tracked = [](WriterUndoAdded& F) {
    F.Ed()->CommandUI(zocRevisionTrackChanges);
    F.Type(u"new ");
  };
  auto inCell = [](WriterUndoAdded& F) { F.CaretTo(F.CellPara(0), 1); };
  auto madeInDialog = [](WriterUndoAdded& F) {
    F.Ed()->EditFormats([&F] {
      TQELStyles* sheet = F.Main()->GetStyles();
      TQELParaStyle* made = sheet->AddPara(u"Made here");
      made->FBasedOn = sheet->FindDefault(astPara);
      F.Ed()->GetFocusDoc()->GetCaretPos()->FPara->AddPAPX()->SetStyle(made);
      return true;
    });
  };
  // The paragraph the caret is in, its mark included.
  auto selectPara = [](WriterUndoAdded& F) {
    F.Key(kVkHome);
    F.Key(kVkDown, true);
  };
  const TStep copy = Press('C', false, true), cut = Press('X', false, true), all = Press('A', false, true);
  const std::vector<AddedCase> cases = {
      {"bullets begun on tracked typing, everything cut", body, {tracked},
       {Command(zocControlBullet), all, cut}, true, false},
      {"numbering begun on tracked typing, the paragraph copied", body, {tracked},
       {Command(zocControlNumbering), selectPara, copy}, true, false},
      {"bullets begun on tracked typing in a cell, the paragraph cut", cell, {inCell, tracked},
       {Command(zocControlBullet), selectPara, cut}, true, false},
      {"a style from the dialog on tracked typing, the paragraph copied", body, {tracked},
       {madeInDialog, selectPara, copy}, false, true},
  };
  for (const AddedCase& c : cases) RunCase(*this, c);
  // The last case's copy named the style taken away: the paste takes the
  // clipboard's text.
  Key(kVkEnd, false, true);
  Key('V', false, true);
  EXPECT_NE(Text().find(u"new First line"), Text().rfind(u"new First line"));
}


// The saved main document, session ids left out.
std::string DocumentXml(WriterUndoAdded& F)
{
  const std::string bytes = qeltest::ReadFile(F.SaveDocx("document.docx"));
  static const std::regex ids(" (w:rsid[A-Za-z]*|w14:paraId|w14:textId)=\"[^\"]*\"");
  for (auto& [name, data] : opctest::ReadZip(bytes))
    if (name == "word/document.xml") return std::regex_replace(data, ids, "");
  return "";
}

// A run of a paragraph holding AText in the format AProps.
std::string FormattedRun(const std::string& AProps, const std::string& AText)
{
  return "<w:r><w:rPr>" + AProps + "</w:rPr>" + (AText.empty() ? "" : "<w:t xml:space=\"preserve\">" + AText + "</w:t>") +
         "</w:r>";
}

// Opens APackage afresh, lets AEdit work on it (tracked when ATracked), undoes
// everything and expects the main document saved as it was once AOpened
// had shaped it.
void ExpectUndoneAsOpened(WriterUndoAdded& F, const std::string& APackage, bool ATracked,
                          const std::function<void(WriterUndoAdded&)>& AOpened,
                          const std::function<void(WriterUndoAdded&)>& AEdit)
{
  F.TearDown();
  F.SetUp();
  F.Open(APackage);
  if (AOpened) AOpened(F);
  const std::string opened = DocumentXml(F);
  if (ATracked) F.Ed()->CommandUI(zocRevisionTrackChanges);
  AEdit(F);
  for (int guard = 0; guard < 100 && !F.History()->Empty(); ++guard) F.Key('Z', false, true);
  if (ATracked) F.Ed()->CommandUI(zocRevisionTrackChanges);
  const std::string undone = DocumentXml(F);
  size_t at = 0;
  while (at < opened.size() && at < undone.size() && opened[at] == undone[at]) ++at;
  const size_t from = at > 160 ? at - 160 : 0;
  EXPECT_TRUE(undone == opened) << "opened:\n" << opened.substr(from, 400) << "\nafter undo:\n" << undone.substr(from, 400);
}

// APara's paragraphs in the one cell of a table, with a paragraph after it.
std::string InACell(const std::string& AParas)
{
  return Doc("<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
             "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
             AParas + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("After the table")));
}

// The first paragraph of the body or of the cell.
TQELLogPara* FirstPara(WriterUndoAdded& F, bool AInCell)
{
  return AInCell ? F.CellPara(0) : static_cast<TQELLogPara*>(F.Main()->GetLogParas()->GetItems(0));
}

// Where a case starts, in the body or in the cell.
using TPlace = std::function<void(WriterUndoAdded&, bool)>;

// Selects from paragraph AP1 (counted from the first), place ACP1, to
// paragraph AP2, place ACP2 (-1: the paragraph's end).
TPlace SelectBetween(int32_t AP1, int32_t ACP1, int32_t AP2, int32_t ACP2)
{
  return [=](WriterUndoAdded& F, bool AInCell) {
    TQELLogPara* p = FirstPara(F, AInCell);
    TQELLogPara* p1 = p->GetParas()->GetParas(p->GetIndex() + AP1);
    TQELLogPara* p2 = p->GetParas()->GetParas(p->GetIndex() + AP2);
    TQELLogSelection sel;
    sel.GetFirst()->Assign(p1, ACP1 < 0 ? p1->EndOfParaPos() : ACP1);
    sel.GetLast()->Assign(p2, ACP2 < 0 ? p2->EndOfParaPos() : ACP2);
    F.Ed()->CommandUI(zocSelectSelection, &sel);
  };
}

// Types "q"; pastes a plain "pasted".
TStep TypeQ()
{
  return [](WriterUndoAdded& F) { F.Type(u"q"); };
}
TStep PastePlain()
{
  return [](WriterUndoAdded& F) {
    WriterUndoAdded::ClipboardRTF("{\\rtf1\\ansi pasted}");
    F.Key('V', false, true);
  };
}

struct TPlacedCase {
  const char* Name;
  TPlace Place;
  std::vector<TStep> Steps;
};

// Each case in the body and in the cell, tracked or not, undone as far as
// it goes; AOpened shapes the document once opened.
void RunPlacedCases(WriterUndoAdded& F, const std::string& AParas, const std::vector<TPlacedCase>& ACases,
                    const std::function<std::function<void(WriterUndoAdded&)>(bool)>& AOpened)
{
  const std::string body = Doc(AParas), cell = InACell(AParas);
  for (const bool inCell : {false, true})
    for (const bool tracked : {false, true})
      for (const TPlacedCase& c : ACases) {
        SCOPED_TRACE(std::string(c.Name) + (inCell ? ", in a cell" : ", in the body") + (tracked ? ", tracked" : ""));
        ExpectUndoneAsOpened(F, inCell ? cell : body, tracked, AOpened ? AOpened(inCell) : nullptr,
                             [&c, inCell](WriterUndoAdded& G) {
                               c.Place(G, inCell);
                               for (const TStep& step : c.Steps) step(G);
                             });
      }
}

// An empty paragraph keeps the format of its run: text typed there takes
// it. A deletion, cut or replacement that took the paragraph (or joined
// it to the one before) gives it back on undo with that format, not with
// the format of the text it followed, in the body, in a cell, tracked or
// not.
TEST_F(WriterUndoAdded, UndoGivesAnEmptyParagraphTheFormatOfItsOwnRun)
{
  const std::string paras = ParaXml(FormattedRun("<w:b/><w:sz w:val=\"28\"/>", "Bold before")) +
                            ParaXml(FormattedRun("<w:i/><w:sz w:val=\"16\"/>", "")) +
                            ParaXml(FormattedRun("<w:u w:val=\"single\"/>", "Underlined after"));
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E;
  const auto select = SelectBetween;
  const TStep del = Press(kVkDel), back = Press(kVkBack), cut = Press('X', false, true);
  const TStep typeQ = TypeQ(), paste = PastePlain();
  constexpr uint16_t kVkReturn = 0x0D;
  const std::vector<TPlacedCase> cases = {
      {"the mark before it deleted", select(0, -1, 0, -1), {del}},
      {"its own mark deleted from before it", select(1, 1, 1, 1), {back}},
      {"the end of the text before it to its end deleted", select(0, -1, 1, -1), {del}},
      {"the end of the text before it to the next start deleted", select(0, -1, 2, 1), {del}},
      {"the end of the text before it into the next cut", select(0, 5, 2, 4), {cut}},
      {"the end of the text before it into the next typed over", select(0, 5, 2, 4), {typeQ}},
      {"its own mark deleted from before it, then typing", select(1, 1, 1, 1), {back, typeQ}},
      {"the mark before it deleted, then typing", select(0, -1, 0, -1), {del, typeQ}},
      {"the end of the text before it to its end deleted, then typing", select(0, -1, 1, -1), {del, typeQ}},
      {"its own mark deleted from before it, then pasting", select(1, 1, 1, 1), {back, paste}},
      {"the mark before it deleted, then Return", select(0, -1, 0, -1), {del, Press(kVkReturn)}},
      {"its start to the next start deleted", select(1, 1, 2, 1), {del}},
  };
  RunPlacedCases(*this, paras, cases, nullptr);
}

// A paragraph may hold its text in several runs of one format (edits leave
// it so). Undo of a deletion, cut or replacement over it, of Return inside
// it, and of a format over part of it, gives the paragraph back run for run: the runs put back join
// those around them only where they meet, in the body and in a cell,
// tracked or not.
TEST_F(WriterUndoAdded, UndoGivesAParagraphBackRunForRun)
{
  const std::string paras = ParaXml(TextRun("Text before")) + ParaXml(FormattedRun("<w:b/>", "Split here and on")) +
                            ParaXml(TextRun("Text after"));
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E, kVkReturn = 0x0D;
  // The bold text in two runs of one format: "Split" and " here and on".
  auto split = [](bool AInCell) {
    return [=](WriterUndoAdded& F) {
      TQELLogPara* p = FirstPara(F, AInCell);
      TQELLogPara* bold = p->GetParas()->GetParas(p->GetIndex() + 1);
      TQELCharRun* run = bold->GetItems(0);
      bold->GetCharRuns()->SplitAndInsert(run, run->GetStartPos() + 5);
    };
  };
  const auto select = SelectBetween;
  const TStep del = Press(kVkDel), back = Press(kVkBack), cut = Press('X', false, true), all = Press('A', false, true);
  const TStep typeQ = TypeQ(), paste = PastePlain();
  const TPlace nowhere = [](WriterUndoAdded&, bool) {};
  const std::vector<TPlacedCase> cases = {
      {"everything cut", nowhere, {all, cut}},
      {"everything deleted", nowhere, {all, del}},
      {"from the text before into the text after deleted", select(0, 3, 2, 3), {del}},
      {"from the text before into the text after cut", select(0, 3, 2, 3), {cut}},
      {"from the text before into the text after typed over", select(0, 3, 2, 3), {typeQ}},
      {"from the text before into the text after pasted over", select(0, 3, 2, 3), {paste}},
      {"from the text before past the seam deleted", select(0, 3, 1, 8), {back}},
      {"from before the seam into the text after cut", select(1, 3, 2, 3), {cut}},
      {"the paragraph with its mark deleted", select(1, 1, 2, 1), {del}},
      {"Return before the seam", select(1, 3, 1, 3), {Press(kVkReturn)}},
      {"Return past the seam", select(1, 8, 1, 8), {Press(kVkReturn)}},
      {"the mark before it deleted", select(0, -1, 0, -1), {del}},
      {"italic over the seam", select(1, 3, 1, 9), {Press('I', false, true)}},
      {"underlined up to the seam", select(1, 1, 1, 6), {Press('U', false, true)}},
      {"bold taken off the whole paragraph", select(1, 1, 1, -1), {Press('B', false, true)}},
      {"italic over the text before and the seam", select(0, 3, 1, 9), {Press('I', false, true)}},
      {"typed before the seam", select(1, 3, 1, 3), {typeQ}},
      {"typed after the seam", select(1, 9, 1, 9), {typeQ, typeQ}},
      {"a character deleted before the seam", select(1, 3, 1, 3), {del}},
      {"Backspace after the seam", select(1, 9, 1, 9), {back}},
      {"a word after the seam typed over", select(1, 8, 1, 12), {typeQ}},
      {"typed in the text before", select(0, 3, 0, 3), {typeQ}},
      {"italic from the text before up to before the seam", select(0, 3, 1, 3), {Press('I', false, true)}},
      {"italic from past the seam into the text after", select(1, 9, 2, 3), {Press('I', false, true)}},
      {"a word of the text after copied and pasted before the seam", select(2, 1, 2, 5),
       {Press('C', false, true), [](WriterUndoAdded& F) {
          TQELLogPara* p = FirstPara(F, F.Ed()->GetFocusDoc()->GetCaretPos()->FPara->Cell() != nullptr);
          TQELLogSelection sel;
          TQELLogPara* bold = p->GetParas()->GetParas(p->GetIndex() + 1);
          sel.GetFirst()->Assign(bold, 3);
          sel.GetLast()->Assign(bold, 3);
          F.Ed()->CommandUI(zocSelectSelection, &sel);
        }, Press('V', false, true)}},
  };
  RunPlacedCases(*this, paras, cases, split);
}

}  // namespace writerundoadded

namespace writerundoadded {

// A character deleted at the end or the start of a run that meets a run
// of another format comes back from undo as part of its own run (undo puts
// it in beside an empty run, which the join reaches over), in the body and
// in a cell, tracked or not.
TEST_F(WriterUndoAdded, UndoGivesACharacterBackToItsRunBesideAnotherFormat)
{
  const std::string paras = ParaXml(TextRun("Text before")) +
                            ParaXml(FormattedRun("<w:b/>", "092") + FormattedRun("<w:i/>", "zy")) +
                            ParaXml(TextRun("Text after"));
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E;
  const auto select = SelectBetween;
  const std::vector<TPlacedCase> cases = {
      {"the last character of the run deleted", select(1, 3, 1, 4), {Press(kVkDel)}},
      {"the last character of the run, Backspace", select(1, 4, 1, 4), {Press(kVkBack)}},
      {"the last character of the run, Delete", select(1, 3, 1, 3), {Press(kVkDel)}},
      {"the first character of the next run deleted", select(1, 4, 1, 5), {Press(kVkDel)}},
      {"the first character of the next run, Backspace", select(1, 5, 1, 5), {Press(kVkBack)}},
      {"the characters on both sides deleted", select(1, 3, 1, 5), {Press(kVkDel)}},
  };
  RunPlacedCases(*this, paras, cases, nullptr);
}

}  // namespace writerundoadded

namespace writerundoadded {

// Runs of one format that stood apart stay apart after undo: a deletion
// that took a whole run between two others, or ended or began where two
// runs met, joined the runs around it; its undo gives back each run, the
// deleted ones too, in the body and in a cell, tracked or not.
TEST_F(WriterUndoAdded, UndoKeepsApartTheRunsADeletionJoined)
{
  const std::string paras = ParaXml(TextRun("Text before")) + ParaXml(FormattedRun("<w:b/>", "Split here and on")) +
                            ParaXml(TextRun("Text after"));
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E;
  // The bold text in three runs of one format: "Split", " " and "here and on".
  auto split = [](bool AInCell) {
    return [=](WriterUndoAdded& F) {
      TQELLogPara* p = FirstPara(F, AInCell);
      TQELLogPara* bold = p->GetParas()->GetParas(p->GetIndex() + 1);
      bold->GetCharRuns()->SplitAndInsert(bold->GetItems(0), bold->GetItems(0)->GetStartPos() + 6);
      bold->GetCharRuns()->SplitAndInsert(bold->GetItems(0), bold->GetItems(0)->GetStartPos() + 5);
    };
  };
  const auto select = SelectBetween;
  const TStep del = Press(kVkDel), back = Press(kVkBack), cut = Press('X', false, true);
  const std::vector<TPlacedCase> cases = {
      {"the run between deleted", select(1, 6, 1, 7), {del}},
      {"the run between, Backspace", select(1, 7, 1, 7), {back}},
      {"the run between, Delete", select(1, 6, 1, 6), {del}},
      {"the run between cut", select(1, 6, 1, 7), {cut}},
      {"the run between typed over", select(1, 6, 1, 7), {TypeQ()}},
      {"the run between and a character on each side deleted", select(1, 5, 1, 8), {del}},
      {"the first run deleted", select(1, 1, 1, 6), {del}},
      {"from inside the first run up to the seam deleted", select(1, 3, 1, 6), {del}},
      {"from the seam into the last run deleted", select(1, 7, 1, 9), {del}},
      {"from the text before up to the seam deleted", select(0, 3, 1, 6), {del}},
      {"from the text before up to the seam cut", select(0, 3, 1, 7), {cut}},
      {"from the seam into the text after deleted", select(1, 7, 2, 3), {del}},
  };
  RunPlacedCases(*this, paras, cases, split);
}

}  // namespace writerundoadded

namespace writerundoadded {

// Tracked insertions of one reviewer saved apart (three w:ins of one
// author and format) stay apart after undo: a deletion of the middle one
// joined the two beside it, and undo gives back the three, whether the
// reviewer is the one editing or another, in the body and in a cell,
// tracked or not. Deletions over all of them are guards.
TEST_F(WriterUndoAdded, UndoKeepsApartOneReviewersInsertions)
{
  auto ins = [](const char* AAuthor, const char* AText) {
    return std::string("<w:ins w:author=\"") + AAuthor + "\">" + FormattedRun("<w:b/>", AText) + "</w:ins>";
  };
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E;
  const auto select = SelectBetween;
  const TStep del = Press(kVkDel), all = Press('A', false, true);
  const TPlace nowhere = [](WriterUndoAdded&, bool) {};
  const std::vector<TPlacedCase> cases = {
      {"the middle one deleted", select(1, 2, 1, 3), {del}},
      {"the middle one, Backspace", select(1, 3, 1, 3), {Press(kVkBack)}},
      {"the middle one cut", select(1, 2, 1, 3), {Press('X', false, true)}},
      {"the middle one typed over", select(1, 2, 1, 3), {TypeQ()}},
      {"everything typed over", nowhere, {all, TypeQ()}},
      {"everything deleted", nowhere, {all, del}},
      {"from the text before into the text after deleted", select(0, 3, 2, 3), {del}},
  };
  // The one editing (whose own insertions a deletion takes away) and another.
  const std::string self = U8(QELCurrentUserName());
  for (const char* author : {self.c_str(), "Ann"}) {
    SCOPED_TRACE(author);
    RunPlacedCases(*this, ParaXml(TextRun("Text before")) + ParaXml(ins(author, "0") + ins(author, "r") + ins(author, "b")) +
                              ParaXml(TextRun("Text after")),
                   cases, nullptr);
  }
}

}  // namespace writerundoadded
namespace writerundoadded {

// Undo of Return gives back the runs the paragraph had where it was split:
// one run again (a tracked insertion's too, whose halves the join of the
// paragraphs leaves apart), or two runs of one reviewer that stood apart,
// in the body and in a cell, tracked or not.
TEST_F(WriterUndoAdded, UndoOfReturnGivesBackTheRunsWhereItSplit)
{
  constexpr uint16_t kVkReturn = 0x0D;
  const TStep enter = Press(kVkReturn);
  const std::vector<TPlacedCase> inRun = {
      {"Return inside the run", SelectBetween(1, 2, 1, 2), {enter}},
      {"Return at the run's end", SelectBetween(1, 3, 1, 3), {enter}},
      {"Return inside the run, then typing", SelectBetween(1, 2, 1, 2), {enter, TypeQ()}},
  };
  const std::vector<TPlacedCase> between = {
      {"Return between two insertions", SelectBetween(1, 2, 1, 2), {enter}},
      {"Return inside the second insertion", SelectBetween(1, 3, 1, 3), {enter}},
  };
  const std::string self = U8(QELCurrentUserName());
  for (const std::string& author : {self, std::string("Ann"), std::string()}) {
    SCOPED_TRACE(author.empty() ? std::string("no change") : author);
    auto ins = [&author](const std::string& AText) {
      const std::string run = FormattedRun("<w:vertAlign w:val=\"superscript\"/>", AText);
      return author.empty() ? run : "<w:ins w:author=\"" + author + "\">" + run + "</w:ins>";
    };
    RunPlacedCases(*this, ParaXml(TextRun("Text before")) + ParaXml(ins(" 1")) + ParaXml(TextRun("Text after")), inRun,
                   nullptr);
    RunPlacedCases(*this, ParaXml(TextRun("Text before")) + ParaXml(ins("a") + ins("bc")) + ParaXml(TextRun("Text after")),
                   between, nullptr);
  }
}

}  // namespace writerundoadded

namespace writerundoadded {

// "md", then AEnds (a paragraph ending the first section), then "After the
// break": each case, tracked or not, leaves one break in the text, on the
// paragraph just before "After the break" (the text the case left of the
// paragraph that ended the section still ends it), and undo gives the
// document back as opened.
void ExpectTheBreakStaysAtTheSectionsEnd(WriterUndoAdded& F, const std::string& AEnds,
                                         const std::vector<TPlacedCase>& ACases)
{
  const std::string ends = "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                           "</w:sectPr></w:pPr>" + TextRun(AEnds) + "</w:p>";
  const std::string package = Doc(ParaXml(TextRun("md")) + ends + ParaXml(TextRun("After the break")));
  for (const bool tracked : {false, true})
    for (const TPlacedCase& c : ACases) {
      SCOPED_TRACE(std::string(c.Name) + (tracked ? ", tracked" : ""));
      std::string edited;
      ExpectUndoneAsOpened(F, package, tracked, nullptr, [&c, &edited](WriterUndoAdded& G) {
        c.Place(G, false);
        for (const TStep& step : c.Steps) step(G);
        edited = DocumentXml(G);
      });
      const size_t after = edited.find("After the break");
      ASSERT_NE(after, std::string::npos) << edited;
      const size_t afterPara = edited.rfind("<w:p>", after);
      const size_t breakPara = edited.rfind("<w:p>", afterPara - 1);
      const size_t sect = edited.find("<w:sectPr>");
      EXPECT_TRUE(sect > breakPara && sect < afterPara) << edited;
      EXPECT_EQ(edited.find("<w:sectPr>", sect + 1), edited.rfind("<w:sectPr>")) << edited;
    }
}

// Deleted, cut or typed over from the start of the paragraph before the one
// that ends a section, or from inside it, to that one's start or into it:
// the text left ends the section.
TEST_F(WriterUndoAdded, ADeletionBeforeASectionsEndLeavesTheBreakWhereItWas)
{
  constexpr uint16_t kVkDel = 0x2E;
  ExpectTheBreakStaysAtTheSectionsEnd(*this, "2",
                                      {
                                          {"deleted", SelectBetween(0, 1, 1, 1), {Press(kVkDel)}},
                                          {"cut", SelectBetween(0, 1, 1, 1), {Press('X', false, true)}},
                                          {"typed over", SelectBetween(0, 1, 1, 1), {TypeQ()}},
                                          {"deleted from inside", SelectBetween(0, 2, 1, 1), {Press(kVkDel)}},
                                          {"typed over from inside", SelectBetween(0, 2, 1, 1), {TypeQ()}},
                                          {"typed over into it", SelectBetween(0, 2, 1, 2), {TypeQ()}},
                                      });
}

// Return or a paste of two paragraphs in the paragraph that ends a section
// (at its start, inside it, at its end): the break stays at the end of the
// text that paragraph held, on the last of the paragraphs it became.
TEST_F(WriterUndoAdded, ASplitOfTheParagraphThatEndsASectionLeavesTheBreakAtItsEnd)
{
  constexpr uint16_t kVkReturn = 0x0D;
  const TStep twoParas = [](WriterUndoAdded& F) {
    WriterUndoAdded::ClipboardRTF("{\\rtf1\\ansi one\\par two}");
    F.Key('V', false, true);
  };
  ExpectTheBreakStaysAtTheSectionsEnd(*this, "ab",
                                      {
                                          {"Return at its start", SelectBetween(1, 1, 1, 1), {Press(kVkReturn)}},
                                          {"Return inside it", SelectBetween(1, 2, 1, 2), {Press(kVkReturn)}},
                                          {"Return at its end", SelectBetween(1, 3, 1, 3), {Press(kVkReturn)}},
                                          {"Return over its text", SelectBetween(1, 2, 1, 3), {Press(kVkReturn)}},
                                          {"two paragraphs pasted inside it", SelectBetween(1, 2, 1, 2), {twoParas}},
                                          {"two paragraphs pasted at its end", SelectBetween(1, 3, 1, 3), {twoParas}},
                                      });
}

}  // namespace writerundoadded
