// Undo in the word processor gives back the opened document part for part:
// a document read from a DOCX package, edited by keys as a person edits it
// (deleting, cutting and pasting over tables, fields that span paragraphs,
// comments, bookmarks, notes, section breaks, cell formats, with and
// without tracking), then Ctrl+Z as far as it goes, saves the same XML in
// every part of the package as it saved right after it was opened.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "TestQELWriterSupport.h"

namespace writerundoparts {

using docxtest::ParaXml;
using docxtest::TextRun;
using docxtest::TPart;
using docxtest::WordPart;

constexpr uint16_t kVkBack = 0x08, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkRight = 0x27, kVkDown = 0x28,
                   kVkDel = 0x2E;

class WriterUndoParts : public qelwritertest::WriterFixture {
 public:
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::SetUp;
  using qelwritertest::WriterFixture::TearDown;
  using qelwritertest::WriterFixture::Type;
  using qelwritertest::WriterFixture::W;

  void Ctrl(char AKey) { Key(uint16_t(AKey), false, true); }
  void Track(bool AOn) { Main()->GetRevision()->SetTrackChanges(AOn); }
  TQELUndo* History() const { return W->GetEditor()->GetUndo(); }

  // A package's bytes, or "data:" and a file of the test data.
  void Open(const std::string& APackage)
  {
    if (APackage.rfind("data:", 0) == 0) {
      W->LoadFromFile(qeltest::DataPath16(APackage.substr(5)));
      return;
    }
    const std::string path = qeltest::TempDir() + "/opened.docx";
    {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_TRUE(f);
      fwrite(APackage.data(), 1, APackage.size(), f);
      fclose(f);
    }
    W->LoadFromFile(std::u16string(path.begin(), path.end()));
  }
  // Every part of the saved package under word/, ids of sessions (rsids,
  // paragraph ids) left out.
  std::vector<std::pair<std::string, std::string>> Parts()
  {
    const std::string path = SaveDocx("parts.docx");
    FILE* f = fopen(path.c_str(), "rb");
    std::string bytes;
    if (f) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      fclose(f);
    }
    static const std::regex ids(" (w:rsid[A-Za-z]*|w14:paraId|w14:textId)=\"[^\"]*\"");
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [name, data] : opctest::ReadZip(bytes))
      if (name.rfind("word/", 0) == 0) out.emplace_back(name, std::regex_replace(data, ids, ""));
    return out;
  }
  std::string Part(const std::string& AName)
  {
    for (auto& [name, data] : Parts())
      if (name == AName) return data;
    return "";
  }
  void UndoAll()
  {
    for (int guard = 0; guard < 400 && !History()->Empty(); ++guard) Key('Z', false, true);
  }
  // The caret into paragraph APara of cell (ACol, ARow) of the body's table AItem.
  TQELLogPara* CellPara(int32_t AItem, int32_t ACol, int32_t ARow)
  {
    auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(AItem));
    return table->GetCells(ACol, ARow)->GetParas()->GetParas(0);
  }
  void Select(TQELLogPara* AP1, int32_t ACP1, TQELLogPara* AP2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(AP1, ACP1);
    sel.GetLast()->Assign(AP2, ACP2);
    W->GetEditor()->CommandUI(zocSelectSelection, &sel);
  }
  TQELLogPara* BodyPara(int32_t AItem) { return static_cast<TQELLogPara*>(Main()->GetLogParas()->GetItems(AItem)); }
  // The marks of each part as opened (see MarkSkeleton).
  std::map<std::string, std::string> OpenedMarks;
};

using TStep = std::function<void(WriterUndoParts&)>;

// One case: the package opened, the steps taken, a check of what they
// did (may be empty), then a full undo that must give every part back.
struct PartsCase {
  const char* Name;
  std::string Package;
  std::vector<TStep> Steps;
  std::function<void(WriterUndoParts&)> Check;
};

TStep Press(uint16_t AKey, bool AShift = false, bool ACtrl = false)
{
  return [=](WriterUndoParts& F) { F.Key(AKey, AShift, ACtrl); };
}
TStep PressCtrl(char AKey)
{
  return [=](WriterUndoParts& F) { F.Ctrl(AKey); };
}
TStep TypeText(const char16_t* AText)
{
  return [=](WriterUndoParts& F) { F.Type(AText); };
}
TStep TrackOn()
{
  return [](WriterUndoParts& F) { F.Track(true); };
}
TStep Repeat(int AN, TStep AStep)
{
  return [=](WriterUndoParts& F) {
    for (int i = 0; i < AN; ++i) AStep(F);
  };
}

// Where two saved parts part: the text around the first difference of each.
std::string Difference(const std::string& A, const std::string& B)
{
  size_t at = 0;
  while (at < A.size() && at < B.size() && A[at] == B[at]) ++at;
  const size_t from = at > 160 ? at - 160 : 0;
  auto around = [from](const std::string& S) { return S.substr(from, 400); };
  return "opened:\n" + around(A) + "\nafter undo:\n" + around(B);
}

// The marks of a saved part in their order, "|" where a paragraph begins:
// field characters, instructions, bookmark and comment ends.
std::string MarkSkeleton(const std::string& APart)
{
  static const std::regex mark(
      "<w:p[ >]|fldCharType=\"[a-z]+\"|<w:instrText|<w:bookmark(Start|End)|<w:commentRange(Start|End)|"
      "<w:commentReference");
  std::string out;
  for (auto it = std::sregex_iterator(APart.begin(), APart.end(), mark); it != std::sregex_iterator(); ++it) {
    const std::string m = it->str();
    out += m.rfind("<w:p", 0) == 0 && m.size() == 5 ? std::string("|") : m + " ";
  }
  return out;
}

void RunCase(WriterUndoParts& F, const PartsCase& ACase)
{
  SCOPED_TRACE(ACase.Name);
  F.TearDown();
  F.SetUp();
  try {
    F.Open(ACase.Package);
    const auto opened = F.Parts();
    ASSERT_EQ(F.Parts(), opened) << "two saves of the opened document differ";
    F.OpenedMarks.clear();
    for (const auto& [name, data] : opened) F.OpenedMarks[name] = MarkSkeleton(data);
    for (const TStep& step : ACase.Steps) step(F);
    if (ACase.Check) ACase.Check(F);
    F.UndoAll();
    // Tracking is a setting of the session, not content undo gives back.
    F.Track(false);
    const auto undone = F.Parts();
    std::string names, undoneNames;
    for (const auto& part : opened) names += part.first + " ";
    for (const auto& part : undone) undoneNames += part.first + " ";
    ASSERT_EQ(undoneNames, names);
    for (size_t i = 0; i < opened.size(); ++i)
      EXPECT_TRUE(undone[i].second == opened[i].second)
          << "part " << opened[i].first << "\n" << Difference(opened[i].second, undone[i].second);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "\"" << e.what() << "\" thrown";
  }
}

size_t Count(const std::string& AText, const std::string& ANeedle)
{
  size_t n = 0;
  for (size_t at = AText.find(ANeedle); at != std::string::npos; at = AText.find(ANeedle, at + 1)) ++n;
  return n;
}

const std::string kHeadingStyles = WordPart(
    "styles",
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>");

std::string Table2x2(const std::string& APrefix)
{
  std::string rows;
  for (int r = 1; r <= 2; ++r) {
    rows += "<w:tr>";
    for (char c : {'a', 'b'})
      rows += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" +
              ParaXml(TextRun(APrefix + c + std::to_string(r))) + "</w:tc>";
    rows += "</w:tr>";
  }
  return "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
         "<w:gridCol w:w=\"2000\"/></w:tblGrid>" +
         rows + "</w:tbl>";
}

const std::string kSect =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";

std::string Doc(const std::string& ABody, const std::vector<TPart>& AParts = {})
{
  std::vector<TPart> parts = AParts;
  parts.push_back({"word/styles.xml", kHeadingStyles, "styles", ""});
  return docxtest::MakeDocx(ABody + kSect, parts);
}

// ---- A selection holding whole tables ------------------------------------------------

// A body paragraph with a foot note whose text is ANote (its paragraphs
// after the note's own mark, up to the note's end).
std::string WithFootnote(const std::string& ANote)
{
  return Doc(
      ParaXml(TextRun("Body with a foot note") + "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr>"
                                                  "<w:footnoteReference w:id=\"1\"/></w:r>"),
      {{"word/footnotes.xml",
        WordPart("footnotes",
                 "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                 "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                 "</w:r></w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" +
                     ANote + "</w:footnote>"),
        "footnotes", ""}});
}

// Select All in a document that holds tables, then Delete, Backspace,
// typing over it or Cut, tracked or not: the tables go with the text (the
// document is left with one empty paragraph, or with the typed text, or
// with everything marked deleted), and a full undo gives the document
// back as it was opened.
TEST_F(WriterUndoParts, ASelectionHoldingWholeTablesIsDeletedWithThem)
{
  const std::string tableFirst = Doc(Table2x2("") + ParaXml(TextRun("after")));
  const std::string tableBetween =
      Doc(ParaXml(TextRun("before")) + Table2x2("") + ParaXml(TextRun("after")));
  const std::string twoTables = Doc(Table2x2("x") + ParaXml(TextRun("between")) + Table2x2("y") + ParaXml(""));
  auto emptied = [](const char16_t* AText) {
    return [AText](WriterUndoParts& F) {
      TQELLogParas* body = F.Main()->GetLogParas();
      ASSERT_EQ(body->Count(), 1) << "the tables stayed";
      EXPECT_EQ(F.BodyPara(0)->GetText(), AText);
    };
  };
  auto allMarked = [](WriterUndoParts& F) {
    const std::string doc = std::regex_replace(F.Part("word/document.xml"), std::regex("[\r\n]"), "");
    EXPECT_EQ(Count(doc, "<w:t>") + Count(doc, "<w:t xml:space=\"preserve\">"), 0u) << "text left unmarked";
    EXPECT_GT(Count(doc, "<w:delText"), 0u) << "nothing marked deleted";
    if (::testing::Test::HasFailure()) std::cerr << doc << "\n";
  };
  const std::vector<PartsCase> cases = {
      {"a table first, Delete", tableFirst, {PressCtrl('A'), Press(kVkDel)}, emptied(u"")},
      {"a table first, Backspace", tableFirst, {PressCtrl('A'), Press(kVkBack)}, emptied(u"")},
      {"a table first, typed over", tableFirst, {PressCtrl('A'), TypeText(u"new")}, emptied(u"new")},
      {"a table first, Cut", tableFirst, {PressCtrl('A'), PressCtrl('X')}, emptied(u"")},
      {"a table first, caret in the text after it", tableFirst,
       {Press(kVkEnd, false, true), PressCtrl('A'), Press(kVkDel)}, emptied(u"")},
      {"a table between paragraphs, Delete", tableBetween, {PressCtrl('A'), Press(kVkDel)}, emptied(u"")},
      {"two tables, Delete", twoTables, {PressCtrl('A'), Press(kVkDel)}, emptied(u"")},
      {"a table first, tracked Delete", tableFirst, {TrackOn(), PressCtrl('A'), Press(kVkDel)}, allMarked},
      {"a table between paragraphs, tracked Delete", tableBetween, {TrackOn(), PressCtrl('A'), Press(kVkDel)},
       allMarked},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// ---- A field that spans paragraphs --------------------------------------------------

// A field whose start stands in the first paragraph and whose separator
// two paragraphs down: the first two paragraphs deleted, cut and pasted at
// the end, or typed over, tracked or not: a full undo gives back the
// first paragraph's text and the field whole.
TEST_F(WriterUndoParts, UndoOverAFieldStartGivesBackEveryParagraph)
{
  const std::string field = Doc(
      ParaXml(TextRun("Start text before the field.") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"yes\" \"no\" </w:instrText></w:r>") +
      ParaXml("<w:r><w:instrText xml:space=\"preserve\"> </w:instrText></w:r>") +
      ParaXml("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + TextRun(" and after the field.")) +
      ParaXml(TextRun("Last paragraph.")));
  auto firstTwo = [](WriterUndoParts& F) {
    F.Key(kVkHome, false, true);
    F.Key(kVkDown, true);
    F.Key(kVkDown, true);
  };
  // The same field in the first cell of a table, the last paragraph after it.
  const std::string cellField = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
      "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      ParaXml(TextRun("Start text before the field.") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"yes\" \"no\" </w:instrText></w:r>") +
      ParaXml("<w:r><w:instrText xml:space=\"preserve\"> </w:instrText></w:r>") +
      ParaXml("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + TextRun(" and after the field.")) +
      "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("Last paragraph.")));
  auto firstTwoInCell = [](WriterUndoParts& F) {
    auto* cell = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(0))->GetCells(0, 0)->GetParas();
    F.Select(cell->GetParas(0), 1, cell->GetParas(2), 1);
  };
  auto somethingGone = [](WriterUndoParts& F) {
    EXPECT_EQ(Count(F.Part("word/document.xml"), "Start text before the field."), 0u);
  };
  const std::vector<PartsCase> cases = {
      {"Delete", field, {firstTwo, Press(kVkDel)}, somethingGone},
      {"Backspace", field, {firstTwo, Press(kVkBack)}, somethingGone},
      {"typed over", field, {firstTwo, TypeText(u"x")}, somethingGone},
      {"Cut, pasted at the end", field, {firstTwo, PressCtrl('X'), Press(kVkEnd, false, true), PressCtrl('V')}, {}},
      {"tracked Delete", field, {TrackOn(), firstTwo, Press(kVkDel)}, {}},
      {"the first paragraph's text only", field,
       {Press(kVkHome, false, true), Press(kVkEnd, true), Press(kVkDel)}, {}},
      {"tracked, typed over", field, {TrackOn(), firstTwo, TypeText(u"x")}, {}},
      {"Select All, Delete", field, {PressCtrl('A'), Press(kVkDel)}, {}},
      {"from its separator on", field,
       {[](WriterUndoParts& F) { F.Select(F.BodyPara(2), 1, F.BodyPara(3), 5); }, Press(kVkDel)}, {}},
      {"in a table cell, Delete", cellField, {firstTwoInCell, Press(kVkDel)}, {}},
      {"in a table cell, Cut, pasted at the end", cellField,
       {firstTwoInCell, PressCtrl('X'), Press(kVkEnd, false, true), PressCtrl('V')}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// ---- What sits on the text -------------------------------------------------------------

const std::string kCommentsPart = WordPart(
    "comments", "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\" w:initials=\"A\">" +
                    ParaXml(TextRun("A remark.")) + "</w:comment>");
const std::string kFootnotesPart = WordPart(
    "footnotes", "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                 "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                 "</w:r></w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" +
                     TextRun(" The foot note.") + "</w:p></w:footnote>");
const std::string kEndnotesPart = WordPart(
    "endnotes", "<w:endnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>"
                "<w:endnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                "</w:r></w:p></w:endnote><w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/></w:r>" +
                    TextRun(" The end note.") + "</w:p></w:endnote>");

// "Title" (Heading1), a paragraph with a comment over "remark" and a
// bookmark over "marked", two paragraphs without properties, one ending
// in a footnote mark and one in an endnote mark.
std::string Annotated()
{
  return Doc("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + TextRun("Title") + "</w:p>" +
                 ParaXml(TextRun("A ") + "<w:commentRangeStart w:id=\"0\"/>" + TextRun("remark") +
                         "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" +
                         TextRun(" and a ") + "<w:bookmarkStart w:id=\"0\" w:name=\"kept\"/>" + TextRun("marked") +
                         "<w:bookmarkEnd w:id=\"0\"/>" + TextRun(" word.")) +
                 ParaXml(TextRun("Plain with a foot note") +
                         "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference "
                         "w:id=\"1\"/></w:r>") +
                 ParaXml(TextRun("Plain with an end note") +
                         "<w:r><w:rPr><w:rStyle w:val=\"EndnoteReference\"/></w:rPr><w:endnoteReference "
                         "w:id=\"1\"/></w:r>"),
             {{"word/comments.xml", kCommentsPart, "comments", ""},
              {"word/footnotes.xml", kFootnotesPart, "footnotes", ""},
              {"word/endnotes.xml", kEndnotesPart, "endnotes", ""}});
}

// "First part." ending a section (its break in the paragraph), "Second part."
std::string TwoSections()
{
  return Doc("<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"720\" w:right=\"720\" "
             "w:bottom=\"720\" w:left=\"720\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:pPr>" +
             TextRun("First part.") + "</w:p>" + ParaXml(TextRun("Second part.")) + ParaXml(TextRun("Third.")));
}

// Deleting over a comment and a bookmark whole, over one of their marks,
// or over the paragraph holding them, typed over, cut and pasted, tracked
// or not, in the body, in table cells and in a foot note, or pasting into
// their paragraph; and real RTF files with many bookmarks cut whole: a
// full undo gives every part back as it was opened.
TEST_F(WriterUndoParts, UndoGivesBackCommentsAndBookmarksDeletedWithTheirParagraph)
{
  const std::string annotated = Annotated();
  // From the middle of "Title" to the middle of the next paragraph.
  auto overTwo = [](WriterUndoParts& F) {
    F.Select(F.BodyPara(0), 3, F.BodyPara(1), 6);
  };
  // From "remark" to "word" of the paragraph holding them.
  auto inOne = [](WriterUndoParts& F) { F.Select(F.BodyPara(1), 3, F.BodyPara(1), 23); };
  // A comment in the first cell, a bookmark from it into the last.
  const std::string inCells = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
      "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" +
          ParaXml(TextRun("A ") + "<w:commentRangeStart w:id=\"0\"/>" + TextRun("remark") +
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" +
                  "<w:bookmarkStart w:id=\"0\" w:name=\"across\"/>" + TextRun(" here")) +
          "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + ParaXml(TextRun("b1")) +
          "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" +
          ParaXml(TextRun("a2")) + "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" +
          ParaXml(TextRun("b") + "<w:bookmarkEnd w:id=\"0\"/>" + TextRun("2")) + "</w:tc></w:tr></w:tbl>" +
          ParaXml(TextRun("after")),
      {{"word/comments.xml", kCommentsPart, "comments", ""}});
  auto cellBlock = [](WriterUndoParts& F) { F.Select(F.CellPara(0, 0, 0), 1, F.CellPara(0, 1, 1), 3); };
  // A bookmark over a word of a foot note's text.
  const std::string inNote = WithFootnote(TextRun(" The ") + "<w:bookmarkStart w:id=\"0\" w:name=\"noted\"/>" + TextRun("foot") +
                     "<w:bookmarkEnd w:id=\"0\"/>" + TextRun(" note.") + "</w:p>");
  auto inTheNote = [](WriterUndoParts& F) {
    TQELLogDocEditor* notes = F.Main()->GetFootnotes();
    F.W->GetEditor()->SetFocusDoc(notes);
    TQELLogPara* para = notes->GetLogParas()->_LastPara();
    F.Select(para, 3, para, para->EndOfParaPos() - 2);
  };
  auto markGone = [](WriterUndoParts& F) {
    EXPECT_EQ(Count(F.Part("word/footnotes.xml"), "bookmarkStart"), 0u) << "the bookmark was not deleted";
  };
  const std::vector<PartsCase> cases = {
      {"Select All, Delete", annotated, {PressCtrl('A'), Press(kVkDel)}, {}},
      {"Select All, Cut, typed, pasted", annotated,
       {PressCtrl('A'), PressCtrl('X'), TypeText(u"typed "), PressCtrl('V')}, {}},
      {"tracked Select All, Delete", annotated, {TrackOn(), PressCtrl('A'), Press(kVkDel)}, {}},
      {"a deletion over two paragraphs", annotated, {overTwo, Press(kVkDel)}, {}},
      {"a deletion over two paragraphs, typed over", annotated, {overTwo, TypeText(u"x")}, {}},
      {"Backspace over two paragraphs", annotated, {overTwo, Press(kVkBack)}, {}},
      {"Cut over two paragraphs, pasted at the end", annotated,
       {overTwo, PressCtrl('X'), Press(kVkEnd, false, true), PressCtrl('V')}, {}},
      {"tracked, over two paragraphs", annotated, {TrackOn(), overTwo, Press(kVkDel)}, {}},
      {"tracked, over two paragraphs typed over", annotated, {TrackOn(), overTwo, TypeText(u"x")}, {}},
      {"inside their paragraph", annotated, {inOne, Press(kVkDel)}, {}},
      {"inside their paragraph, typed over", annotated, {inOne, TypeText(u"x")}, {}},
      {"the comment's end and the bookmark's start", annotated,
       {[](WriterUndoParts& F) { F.Select(F.BodyPara(1), 6, F.BodyPara(1), 18); }, Press(kVkDel)}, {}},
      {"text pasted into their paragraph", annotated,
       {[](WriterUndoParts& F) { F.Select(F.BodyPara(0), 1, F.BodyPara(0), 3); }, PressCtrl('C'),
        [](WriterUndoParts& F) { F.Select(F.BodyPara(1), 5, F.BodyPara(1), 5); }, PressCtrl('V')},
       {}},
      {"in table cells, the block of cells deleted", inCells, {cellBlock, Press(kVkDel)}, {}},
      {"in table cells, tracked, the block of cells deleted", inCells, {TrackOn(), cellBlock, Press(kVkDel)}, {}},
      {"in table cells, Select All, Delete", inCells, {PressCtrl('A'), Press(kVkDel)}, {}},
      {"in table cells, Select All, Cut, pasted", inCells, {PressCtrl('A'), PressCtrl('X'), PressCtrl('V')}, {}},
      {"in a foot note", inNote, {inTheNote, Press(kVkDel)}, markGone},
      {"in a foot note, typed over", inNote, {inTheNote, TypeText(u"x")}, markGone},
      // Real files: an RTF with a table of contents over 14 bookmarks, and
      // one with 40 bookmarks, comments and tables.
      {"an RTF's bookmarks and fields: Select All, Cut, typed, pasted", "data:corpus/rtf/rtfpipe-rtf2xml-toc.rtf",
       {PressCtrl('A'), PressCtrl('X'), TypeText(u"typed "), PressCtrl('V')}, {}},
      {"an RTF's 40 bookmarks: Select All, Cut, typed", "data:corpus/rtf/tika-testRTFTIKA_2899.rtf",
       {PressCtrl('A'), PressCtrl('X'), TypeText(u"typed ")}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// Deleting over comments, bookmarks, notes, paragraphs with and without
// properties and a section break, cutting and pasting, centring cells:
// a full undo gives every part back as it was opened.
TEST_F(WriterUndoParts, UndoGivesBackWhatSitsOnTheText)
{
  const std::string annotated = Annotated();
  // The caret to the end of body paragraph AIndex, Shift+Left ACount times.
  auto selectBack = [](int32_t AIndex, int ACount) {
    return [=](WriterUndoParts& F) {
      F.Key(kVkHome, false, true);
      for (int i = 0; i < AIndex; ++i) F.Key(kVkDown);
      F.Key(kVkEnd);
      for (int i = 0; i < ACount; ++i) F.Key(kVkLeft, true);
    };
  };
  // From the end of "Title" over the next paragraph's mark.
  auto joinAfterHeading = [](WriterUndoParts& F) {
    F.Select(F.BodyPara(1), F.BodyPara(1)->EndOfParaPos(), F.BodyPara(2), 1);
  };
  const std::string cells = Doc(Table2x2("") + ParaXml(TextRun("after")));
  auto allCells = [](WriterUndoParts& F) { F.Select(F.CellPara(0, 0, 0), 1, F.CellPara(0, 1, 1), 3); };
  const std::vector<PartsCase> cases = {
      {"the paragraph mark after a paragraph with a comment", annotated, {joinAfterHeading, Press(kVkDel)}, {}},
      {"Delete at the end of the heading", annotated,
       {Press(kVkHome, false, true), Press(kVkEnd), Press(kVkDel)},
       [](WriterUndoParts& F) { EXPECT_EQ(F.BodyPara(0)->GetText().substr(0, 7), u"TitleA "); }},
      {"Backspace at the start of a plain paragraph after the heading", annotated,
       {Press(kVkHome, false, true), Press(kVkDown), Press(kVkHome), Press(kVkBack)}, {}},
      {"the footnote mark deleted", annotated, {selectBack(2, 1), Press(kVkDel)},
       [](WriterUndoParts& F) {
         EXPECT_EQ(Count(F.Part("word/document.xml"), "footnoteReference"), 0u) << "the mark was not deleted";
       }},
      {"the endnote mark deleted", annotated, {selectBack(3, 1), Press(kVkDel)}, {}},
      {"the footnote mark and its paragraph's end deleted", annotated, {selectBack(2, 5), Press(kVkDel)}, {}},
      {"the footnote mark cut and pasted at the start", annotated,
       {selectBack(2, 1), PressCtrl('X'), Press(kVkHome, false, true), PressCtrl('V')}, {}},
      {"a paragraph joined at a section break (Delete)", TwoSections(),
       {Press(kVkHome, false, true), Press(kVkEnd), Press(kVkDel)}, {}},
      {"a paragraph joined at a section break (Backspace)", TwoSections(),
       {Press(kVkHome, false, true), Press(kVkDown), Press(kVkHome), Press(kVkBack)}, {}},
      {"a deletion over a section break", TwoSections(),
       {Press(kVkHome, false, true), Press(kVkRight), Press(kVkDown, true), Press(kVkDel)}, {}},
      {"every cell centred", cells, {allCells, PressCtrl('E')},
       [](WriterUndoParts& F) {
         EXPECT_EQ(Count(F.Part("word/document.xml"), "<w:jc w:val=\"center\" />"), 4u);
       }},
      {"Select All centred", cells, {PressCtrl('A'), PressCtrl('E')}, {}},
      {"Select All centred, tracked", cells, {TrackOn(), PressCtrl('A'), PressCtrl('E')}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// ---- The clipboard and tracking ----------------------------------------------------------

// A selection from a table through a paragraph into another table cut,
// Cut and Delete over a table's edge under tracking, Ctrl+E and undo under
// tracking: each changes the document, and a full undo gives every part
// back. Text holding another reviewer's changes copied and pasted keeps
// those changes: the deleted words stay deleted.
TEST_F(WriterUndoParts, TheClipboardAndTrackingOverTablesAndChanges)
{
  const std::string twoTables = Doc(Table2x2("x") + ParaXml(TextRun("between")) + Table2x2("y") + ParaXml(""));
  const std::string tableBetween = Doc(ParaXml(TextRun("before")) + Table2x2("") + ParaXml(TextRun("after")));
  const std::string others = Doc(
      ParaXml(TextRun("Kept ") +
              "<w:del w:id=\"1\" w:author=\"Bob\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>gone "
              "</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"Bob\" w:date=\"2024-01-01T00:00:00Z\">"
              "<w:r><w:t xml:space=\"preserve\">added </w:t></w:r></w:ins>" +
              TextRun("words.")) +
      ParaXml(""));
  auto changed = [](const std::string& ABefore) {
    return [ABefore](WriterUndoParts& F) {
      EXPECT_NE(F.Part("word/document.xml"), ABefore) << "the command did nothing";
    };
  };
  // The document part as saved right after opening APackage.
  auto openedPart = [this](const std::string& APackage) {
    TearDown();
    SetUp();
    Open(APackage);
    return Part("word/document.xml");
  };
  const std::string twoTablesDoc = openedPart(twoTables);
  const std::string tableBetweenDoc = openedPart(tableBetween);
  auto tableToTable = [](WriterUndoParts& F) { F.Select(F.CellPara(0, 0, 0), 2, F.CellPara(2, 1, 1), 2); };
  auto intoTable = [](WriterUndoParts& F) { F.Select(F.BodyPara(0), 3, F.CellPara(1, 0, 0), 2); };
  auto outOfTable = [](WriterUndoParts& F) { F.Select(F.CellPara(1, 1, 1), 1, F.BodyPara(2), 3); };
  auto copyChanges = [](WriterUndoParts& F) {
    F.Key(kVkHome, false, true);
    F.Key(kVkEnd, true);
    F.Ctrl('C');
    F.Key(kVkEnd, false, true);
    F.Ctrl('V');
  };
  const std::vector<PartsCase> cases = {
      {"Cut from a table through a paragraph into another table", twoTables,
       {tableToTable, PressCtrl('X')}, changed(twoTablesDoc)},
      {"Cut from a table into another table, pasted at the end", twoTables,
       {tableToTable, PressCtrl('X'), Press(kVkEnd, false, true), PressCtrl('V')}, changed(twoTablesDoc)},
      {"tracked Cut from the text into a table", tableBetween, {TrackOn(), intoTable, PressCtrl('X')},
       changed(tableBetweenDoc)},
      {"tracked Delete from the text into a table", tableBetween, {TrackOn(), intoTable, Press(kVkDel)},
       changed(tableBetweenDoc)},
      {"tracked Delete from a table into the text", tableBetween, {TrackOn(), outOfTable, Press(kVkDel)},
       changed(tableBetweenDoc)},
      {"another reviewer's changes copied", others, {copyChanges},
       [](WriterUndoParts& F) {
         const std::string doc = std::regex_replace(F.Part("word/document.xml"), std::regex("[\r\n]"), "");
         EXPECT_EQ(Count(doc, "gone"), 2u);
         EXPECT_EQ(Count(doc, "<w:delText"), 2u) << "the pasted deleted words became real text";
         EXPECT_EQ(Count(doc, "<w:ins "), 2u) << "the pasted insertion lost its mark";
       }},
      {"Ctrl+E under tracking", others, {TrackOn(), PressCtrl('E')}, {}},
      {"Ctrl+E on a table's cells under tracking", tableBetween,
       {TrackOn(), [](WriterUndoParts& F) { F.Select(F.CellPara(1, 0, 0), 1, F.CellPara(1, 1, 1), 3); },
        PressCtrl('E')},
       {}},
      {"typing and Backspace under tracking", others,
       {TrackOn(), Press(kVkEnd, false, true), TypeText(u"more"), Press(kVkBack), Press(kVkHome, false, true),
        Press(kVkDel)},
       {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// ---- What a command added besides the text ----------------------------------------------

// A command that adds list definitions (a list begun by the bullet or
// numbering command, a paste that reads its lists in): a full undo takes
// them back, and the saved numbering part is as opened.
TEST_F(WriterUndoParts, UndoTakesBackTheListDefinitionsACommandAdded)
{
  const std::string plain = Doc(ParaXml(TextRun("First line")) + ParaXml(TextRun("Second line")));
  auto added = [](WriterUndoParts& F) {
    EXPECT_NE(F.Part("word/numbering.xml").find("abstractNum"), std::string::npos) << "no list was added";
  };
  auto command = [](TQELCommand ACmd) { return [=](WriterUndoParts& F) { F.W->GetEditor()->CommandUI(ACmd); }; };
  const std::vector<PartsCase> cases = {
      {"bullets begun", plain, {command(zocControlBullet)}, added},
      {"numbering begun, text typed", plain, {command(zocControlNumbering), TypeText(u"typed ")}, added},
      {"bullets begun over both paragraphs, copied, pasted at the end", plain,
       {PressCtrl('A'), command(zocControlBullet), PressCtrl('C'), Press(kVkEnd, false, true), PressCtrl('V')}, added},
      {"an RTF's 40 bookmarks: Select All, Cut, pasted", "data:corpus/rtf/tika-testRTFTIKA_2899.rtf",
       {PressCtrl('A'), PressCtrl('X'), PressCtrl('V')}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

// A format set for typing and not typed yet (an empty run) and a copy's
// stand-in for a mark show nothing, and the save writes nothing for them
// in a paragraph with text: undoing a later command (typing there, a paste
// over everything) saves the same parts as before it, in the body, in a
// cell and in a note.
TEST_F(WriterUndoParts, UndoOfACommandSavesThePartsAsBeforeIt)
{
  const std::string annotated = Annotated();
  const std::string cells = Doc(Table2x2("") + ParaXml(TextRun("after")));
  // A paragraph whose only run holds no text but a format (what accepting
  // the deletion of its text leaves).
  const std::string formattedEmpty =
      Doc(ParaXml(TextRun("before")) + ParaXml("<w:r><w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr></w:r>"));
  struct Case {
    const char* Name;
    std::string Package;
    std::vector<TStep> Before, Undone;
  };
  auto caretInCell = [](WriterUndoParts& F) { F.Select(F.CellPara(0, 0, 0), 1, F.CellPara(0, 0, 0), 1); };
  auto caretInNote = [](WriterUndoParts& F) {
    TQELLogDocEditor* notes = F.Main()->GetFootnotes();
    F.W->GetEditor()->SetFocusDoc(notes);
    TQELLogPara* para = notes->GetLogParas()->_LastPara();
    F.Select(para, 2, para, 2);
  };
  const std::vector<Case> cases = {
      {"a paragraph with a bookmark copied and pasted, then everything pasted over", annotated,
       {Press(kVkHome, false, true), Press(kVkDown), Press(kVkEnd, true), PressCtrl('C'), Press(kVkEnd, false, true),
        PressCtrl('V')},
       {PressCtrl('A'), PressCtrl('V')}},
      {"bold set for typing at the body's start, then a letter typed", annotated,
       {Press(kVkHome, false, true), PressCtrl('B')}, {TypeText(u"x")}},
      {"bold set for typing at a paragraph's start, then a letter typed", annotated,
       {Press(kVkHome, false, true), Press(kVkDown), Press(kVkHome), PressCtrl('B')}, {TypeText(u"x")}},
      {"bold set for typing at a cell's start, then a letter typed", cells, {caretInCell, PressCtrl('B')},
       {TypeText(u"x")}},
      {"bold set for typing after a note's mark, then a letter typed", annotated, {caretInNote, PressCtrl('B')},
       {TypeText(u"x")}},
      {"a tab typed in an empty paragraph whose run holds a format", formattedEmpty,
       {Press(kVkEnd, false, true)}, {Press(0x09)}},
      {"a line break typed in an empty paragraph whose run holds a format", formattedEmpty,
       {Press(kVkEnd, false, true)}, {Press(0x0D, true)}},
      {"a letter typed in an empty paragraph whose run holds a format", formattedEmpty,
       {Press(kVkEnd, false, true)}, {TypeText(u"x")}},
      {"Return in an empty paragraph whose run holds a format", formattedEmpty,
       {Press(kVkEnd, false, true)}, {Press(0x0D)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    try {
      Open(c.Package);
      for (const TStep& step : c.Before) step(*this);
      const auto before = Parts();
      const int32_t group = History()->GetGroupCount();
      for (const TStep& step : c.Undone) step(*this);
      ASSERT_FALSE(History()->Empty());
      for (int guard = 0; guard < 100 && !History()->Empty() && History()->PeekGroup() >= group; ++guard)
        Key('Z', false, true);
      const auto after = Parts();
      ASSERT_EQ(after.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(after[i].second == before[i].second)
            << "part " << before[i].first << "\n" << Difference(before[i].second, after[i].second);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "\"" << e.what() << "\" thrown";
    }
  }
}

}  // namespace writerundoparts

namespace writerundoparts {

// ---- Formats over marks ------------------------------------------------------------------

// A character format from the keys or the ribbon's boxes over a selection
// that holds marks taking no place (a field's characters, a bookmark's and
// a comment's ends), tracked or not: the marks take the format with the
// text, and a full undo gives every mark its own format back, and no run
// more.
TEST_F(WriterUndoParts, UndoOfAFormatGivesBackTheFormatOfTheMarksInItsRange)
{
  // A field whose separator opens the second paragraph, a bookmark and a
  // comment in the third.
  const std::string marked = Doc(
      ParaXml(TextRun("Before the field.") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"yes\" \"no\" </w:instrText></w:r>") +
          ParaXml("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + TextRun(" after it.")) +
          ParaXml(TextRun("A ") + "<w:commentRangeStart w:id=\"0\"/>" + TextRun("remark") +
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" + TextRun(" and a ") +
                  "<w:bookmarkStart w:id=\"0\" w:name=\"kept\"/>" + TextRun("marked") + "<w:bookmarkEnd w:id=\"0\"/>" +
                  TextRun(" word.")),
      {{"word/comments.xml", kCommentsPart, "comments", ""}});
  // From the end of the first paragraph over the separator and "ye".
  auto overSeparator = [](WriterUndoParts& F) {
    F.Select(F.BodyPara(0), F.BodyPara(0)->EndOfParaPos(), F.BodyPara(1), 3);
  };
  auto thirdParagraph = [](WriterUndoParts& F) {
    F.Select(F.BodyPara(2), 1, F.BodyPara(2), F.BodyPara(2)->EndOfParaPos());
  };
  auto fontName = [](WriterUndoParts& F) {
    F.W->GetEditor()->CommandUI(zocFormatFontName, std::u16string(u"Liberation Mono"));
  };
  auto fontSize = [](WriterUndoParts& F) { F.W->GetEditor()->CommandUI(zocFormatFontSize, 20.0); };
  auto formatted = [](WriterUndoParts& F) {
    EXPECT_GT(Count(F.Part("word/document.xml"), "<w:fldChar w:fldCharType=\"separate\" />"), 0u);
  };
  const std::vector<PartsCase> cases = {
      {"a font name over a field's separator", marked, {overSeparator, fontName}, formatted},
      {"a font size over a field's separator", marked, {overSeparator, fontSize}, {}},
      {"bold over a field's separator", marked, {overSeparator, PressCtrl('B')}, {}},
      {"a font name over a field, tracked", marked, {TrackOn(), overSeparator, fontName}, {}},
      {"a font name over a comment and a bookmark", marked, {thirdParagraph, fontName}, {}},
      {"italic over a comment and a bookmark, tracked", marked, {TrackOn(), thirdParagraph, PressCtrl('I')}, {}},
      {"a font size over everything", marked, {PressCtrl('A'), fontSize}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

}  // namespace writerundoparts

namespace writerundoparts {

// ---- What an insertion takes from the text around it ------------------------------------

// A picture or a note's mark put in at the caret, tracked or not, where
// the run at the caret holds a format and no text (what a deleted text
// leaves for typing) or next to formatted text: the insertion takes that
// format, and a full undo gives the runs around it their own sets back,
// with no change of format where none was made.
TEST_F(WriterUndoParts, UndoOfAnInsertionGivesTheRunsAroundItTheirFormatBack)
{
  const std::string sans = "<w:rPr><w:rFonts w:ascii=\"Liberation Sans\" w:hAnsi=\"Liberation Sans\" "
                           "w:cs=\"Liberation Sans\"/></w:rPr>";
  const std::vector<TPart> notes = {{"word/footnotes.xml", kFootnotesPart, "footnotes", ""},
                                    {"word/endnotes.xml", kEndnotesPart, "endnotes", ""}};
  const std::string emptyFormatted = Doc(ParaXml("<w:r>" + sans + "</w:r>") + ParaXml(TextRun("after")), notes);
  const std::string beforeTable = Doc(ParaXml("<w:r>" + sans + "</w:r>") + Table2x2("") + ParaXml(TextRun("after")),
                                      notes);
  const std::string formattedText =
      Doc(ParaXml("<w:r>" + sans + "<w:t>Sans text</w:t></w:r>") + ParaXml(TextRun("after")), notes);
  auto picture = [](WriterUndoParts& F) {
    F.W->GetEditor()->CommandUI(zocInsertImageAtCaret, qeltest::DataPath16("images/sample.png"));
  };
  auto footnote = [](WriterUndoParts& F) { F.Key('F', false, true, 0, true); };
  auto endnote = [](WriterUndoParts& F) { F.Key('D', false, true, 0, true); };
  auto pictureIn = [](WriterUndoParts& F) {
    EXPECT_GT(Count(F.Part("word/document.xml"), "<w:drawing>"), 0u) << "no picture put in";
  };
  const std::vector<PartsCase> cases = {
      {"a picture in an empty formatted paragraph, tracked", emptyFormatted, {TrackOn(), picture}, pictureIn},
      {"a picture in an empty formatted paragraph", emptyFormatted, {picture}, pictureIn},
      {"a picture over a selection into a table, tracked", beforeTable,
       {TrackOn(), Press(kVkRight, true), Press(kVkRight, true), picture}, {}},
      {"a picture after formatted text, tracked", formattedText, {TrackOn(), Press(kVkEnd), picture}, pictureIn},
      {"a footnote in an empty formatted paragraph, tracked", emptyFormatted, {TrackOn(), footnote}, {}},
      {"an endnote in an empty formatted paragraph, tracked", emptyFormatted, {TrackOn(), endnote}, {}},
      {"an endnote inside formatted text, tracked", formattedText, {TrackOn(), Press(kVkRight), endnote}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

}  // namespace writerundoparts

namespace writerundoparts {

// ---- Edits at the end of a paragraph that ends in marks ---------------------------------

// Paragraphs whose text ends in marks that take no place: a field's start
// and instruction whose separator stands two paragraphs down (in the body,
// in a table cell), a bookmark's end, a comment's end and reference, and a
// bookmark's end in a foot note. Typing at the end of such a paragraph,
// Return, Backspace, Delete or a paste there, tracked or not, then a full
// undo: the marks stand at the end of their paragraph again, the field
// whole.
TEST_F(WriterUndoParts, UndoAtTheEndOfAParagraphKeepsTheMarksThatEndIt)
{
  const std::string fieldParas =
      ParaXml(TextRun("Start text before the field.") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"yes\" \"no\" </w:instrText></w:r>") +
      ParaXml("") +
      ParaXml("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + TextRun(" and after the field."));
  const std::string field = Doc(fieldParas + ParaXml(TextRun("Last paragraph.")));
  const std::string cellField = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
      "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      fieldParas + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("Last paragraph.")));
  const std::string marks =
      Doc(ParaXml(TextRun("A ") + "<w:bookmarkStart w:id=\"0\" w:name=\"kept\"/>" + TextRun("marked") +
                  "<w:bookmarkEnd w:id=\"0\"/>") +
              ParaXml(TextRun("A ") + "<w:commentRangeStart w:id=\"0\"/>" + TextRun("remark") +
                      "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>") +
              ParaXml(TextRun("Last paragraph.")),
          {{"word/comments.xml", kCommentsPart, "comments", ""}});
  const std::string inNote = WithFootnote(TextRun(" The ") + "<w:bookmarkStart w:id=\"0\" w:name=\"noted\"/>" + TextRun("foot note") +
                     "<w:bookmarkEnd w:id=\"0\"/></w:p>");
  auto endOf = [](int32_t AItem) {
    return [AItem](WriterUndoParts& F) {
      TQELLogPara* p = F.BodyPara(AItem);
      F.Select(p, p->EndOfParaPos(), p, p->EndOfParaPos());
    };
  };
  auto endOfFirstInCell = [](WriterUndoParts& F) {
    TQELLogPara* p = F.CellPara(0, 0, 0);
    F.Select(p, p->EndOfParaPos(), p, p->EndOfParaPos());
  };
  auto endOfNote = [](WriterUndoParts& F) {
    TQELLogDocEditor* notes = F.Main()->GetFootnotes();
    F.W->GetEditor()->SetFocusDoc(notes);
    TQELLogPara* p = notes->GetLogParas()->_LastPara();
    F.Select(p, p->EndOfParaPos(), p, p->EndOfParaPos());
  };
  // "Last paragraph." copied.
  auto copyLast = [](WriterUndoParts& F) {
    F.Key(kVkEnd, false, true);
    F.Key(kVkHome, true);
    F.Ctrl('C');
  };
  auto typedBeforeTheField = [](WriterUndoParts& F) {
    EXPECT_EQ(F.BodyPara(0)->GetText(), u"Start text before the field.h");
    const std::string doc = std::regex_replace(F.Part("word/document.xml"), std::regex("[\r\n]"), "");
    EXPECT_EQ(Count(doc, "field.h</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\" />"), 1u) << doc;
  };
  const std::vector<PartsCase> cases = {
      {"a field's start, typed", field, {endOf(0), TypeText(u"h")}, typedBeforeTheField},
      {"a field's start, typed, tracked", field, {TrackOn(), endOf(0), TypeText(u"hi")}, {}},
      {"a field's start, typed, Backspace", field, {endOf(0), TypeText(u"ab"), Press(kVkBack)}, {}},
      {"a field's start, Backspace", field, {endOf(0), Press(kVkBack)}, {}},
      {"a field's start, Backspace, typed", field, {endOf(0), Press(kVkBack), TypeText(u"x")}, {}},
      {"a field's start, Return", field, {endOf(0), Press(0x0D)}, {}},
      {"a field's start, Delete", field, {endOf(0), Press(kVkDel)}, {}},
      {"a field's start, pasted", field, {copyLast, endOf(0), PressCtrl('V')}, {}},
      {"a field's start in a cell, typed", cellField, {endOfFirstInCell, TypeText(u"h")}, {}},
      {"a field's start in a cell, Return", cellField, {endOfFirstInCell, Press(0x0D)}, {}},
      {"a bookmark's end, typed", marks, {endOf(0), TypeText(u"h")}, {}},
      {"a bookmark's end, Backspace", marks, {endOf(0), Press(kVkBack)}, {}},
      {"a bookmark's end, pasted", marks, {copyLast, endOf(0), PressCtrl('V')}, {}},
      {"a comment's end, typed", marks, {endOf(1), TypeText(u"h")}, {}},
      {"a comment's end, typed, tracked", marks, {TrackOn(), endOf(1), TypeText(u"h")}, {}},
      {"a comment's end, Return", marks, {endOf(1), Press(0x0D)}, {}},
      {"a bookmark's end in a foot note, typed", inNote, {endOfNote, TypeText(u"h")}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

}  // namespace writerundoparts

namespace writerundoparts {

// A deletion whose range ends right before zero-length marks (a field's
// start and instruction at a paragraph's end, a bookmark's or comment's
// start), or begins right after some (a bookmark's or comment's end),
// leaves those whose field, bookmark or comment reaches beyond the range
// where they stood: Backspace, Delete, Cut, typing or pasting over,
// tracked or not, in the body, a cell or a note. What lies wholly inside
// goes with the range. A full undo gives the document back as opened.
TEST_F(WriterUndoParts, ADeletionLeavesTheMarksAtItsEndsWhoseFieldReachesOut)
{
  const std::string fieldParas =
      ParaXml(TextRun("Start text before the field.") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"yes\" \"no\" </w:instrText></w:r>") +
      ParaXml(TextRun("Between.")) +
      ParaXml("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("yes") +
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + TextRun(" and after the field."));
  const std::string field = Doc(fieldParas + ParaXml(TextRun("Last paragraph.")));
  const std::string cellField = Doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
      "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      fieldParas + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("Last paragraph.")));
  // A bookmark and a comment that begin at a paragraph's end and end after
  // the first characters of the next one.
  const std::string marks = Doc(
      ParaXml(TextRun("Alpha") + "<w:bookmarkStart w:id=\"0\" w:name=\"over\"/>") +
          ParaXml(TextRun("be") + "<w:bookmarkEnd w:id=\"0\"/>" + TextRun("ta")) +
          ParaXml(TextRun("Gamma") + "<w:commentRangeStart w:id=\"0\"/>") +
          ParaXml(TextRun("de") + "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" +
                  TextRun("lta")) +
          ParaXml(TextRun("A ") + "<w:bookmarkStart w:id=\"1\" w:name=\"inside\"/>" + TextRun("marked") +
                  "<w:bookmarkEnd w:id=\"1\"/>") +
          ParaXml(TextRun("Last paragraph.")),
      {{"word/comments.xml", kCommentsPart, "comments", ""}});
  // A bookmark and a comment that end right at a paragraph's start.
  const std::string endsFirst = Doc(
      ParaXml(TextRun("Alpha ") + "<w:bookmarkStart w:id=\"0\" w:name=\"before\"/>" + TextRun("one")) +
          ParaXml("<w:bookmarkEnd w:id=\"0\"/>" + TextRun("beta")) +
          ParaXml(TextRun("Gamma ") + "<w:commentRangeStart w:id=\"0\"/>" + TextRun("two")) +
          ParaXml("<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" + TextRun("delta")),
      {{"word/comments.xml", kCommentsPart, "comments", ""}});
  const std::string inNote = WithFootnote(TextRun(" The note") + "<w:bookmarkStart w:id=\"0\" w:name=\"noted\"/></w:p><w:p>" +
                     TextRun("goes on") + "<w:bookmarkEnd w:id=\"0\"/></w:p>");
  // The last ACount characters of body item AItem (of the first cell's
  // first paragraph with ACell) selected, or the caret at its end.
  auto lastOf = [](int32_t AItem, int32_t ACount, bool ACell = false) {
    return [=](WriterUndoParts& F) {
      TQELLogPara* p = ACell ? F.CellPara(0, 0, 0) : F.BodyPara(AItem);
      F.Select(p, p->EndOfParaPos() - ACount, p, p->EndOfParaPos());
    };
  };
  auto firstOf = [](int32_t AItem, int32_t AFrom, int32_t ACount) {
    return [=](WriterUndoParts& F) {
      TQELLogPara* p = F.BodyPara(AItem);
      F.Select(p, AFrom, p, AFrom + ACount);
    };
  };
  auto endOfNote = [](WriterUndoParts& F) {
    TQELLogDocEditor* notes = F.Main()->GetFootnotes();
    F.W->GetEditor()->SetFocusDoc(notes);
    TQELLogPara* p = nullptr;
    for (TQELLogPara* q = notes->GetLogParas()->First(); q; q = ReadingNext(q))
      if (q->GetText().find(u"The note") != std::u16string::npos) p = q;
    ASSERT_TRUE(p);
    F.Select(p, p->EndOfParaPos(), p, p->EndOfParaPos());
  };
  auto copyLast = [](WriterUndoParts& F) {
    F.Key(kVkEnd, false, true);
    F.Key(kVkHome, true);
    F.Ctrl('C');
  };
  // The marks stand where they stood when the document was opened.
  auto kept = [](const char* APart) {
    return [APart](WriterUndoParts& F) { EXPECT_EQ(MarkSkeleton(F.Part(APart)), F.OpenedMarks[APart]); };
  };
  auto body = kept("word/document.xml");
  // Tracked, the marks that stayed are not marked deleted either: accepting
  // the deletion would take them.
  auto keptUnmarked = [body](WriterUndoParts& F) {
    body(F);
    for (TQELLogPara* p = F.Main()->GetLogParas()->First(); p; p = ReadingNext(p))
      for (int32_t i = 0; i < p->Count(); ++i) {
        const TQELCharRun* r = p->GetItems(i);
        const TQELRevisionData* rev = r->GetRevision();
        EXPECT_FALSE(r->Type_() == acrtLinked && rev && rev->Removes())
            << "a mark marked deleted in paragraph " << p->GetIndex();
      }
  };
  // The bookmark "inside" went with its text, every other mark stayed.
  auto insideGone = [](WriterUndoParts& F) {
    std::string was = F.OpenedMarks["word/document.xml"];
    const std::string inside = "|<w:bookmarkStart <w:bookmarkEnd |";
    const size_t at = was.find(inside);
    ASSERT_NE(at, std::string::npos) << was;
    was.replace(at, inside.size(), "||");
    EXPECT_EQ(MarkSkeleton(F.Part("word/document.xml")), was);
  };
  const std::vector<PartsCase> cases = {
      {"a field's start, Backspace", field, {lastOf(0, 0), Press(kVkBack)}, body},
      {"a field's start, Delete", field, {lastOf(0, 0), Press(kVkLeft), Press(kVkDel)}, body},
      {"a field's start, selection deleted", field, {lastOf(0, 6), Press(kVkDel)}, body},
      {"a field's start, Cut", field, {lastOf(0, 6), PressCtrl('X')}, body},
      {"a field's start, typed over", field, {lastOf(0, 6), TypeText(u"X")}, body},
      {"a field's start, pasted over", field, {copyLast, lastOf(0, 6), PressCtrl('V')}, body},
      {"a field's start, tracked Backspace", field, {TrackOn(), lastOf(0, 0), Press(kVkBack)}, keptUnmarked},
      {"a field's start, tracked selection deleted", field, {TrackOn(), lastOf(0, 6), Press(kVkDel)}, keptUnmarked},
      {"a field's start, tracked typed over", field, {TrackOn(), lastOf(0, 6), TypeText(u"X")}, keptUnmarked},
      {"a field's start in a cell, Backspace", cellField, {lastOf(0, 0, true), Press(kVkBack)}, body},
      {"a field's start in a cell, Cut", cellField, {lastOf(0, 6, true), PressCtrl('X')}, body},
      {"a bookmark's start, Backspace", marks, {lastOf(0, 0), Press(kVkBack)}, body},
      {"a bookmark's start, typed over", marks, {lastOf(0, 3), TypeText(u"X")}, body},
      {"a bookmark's end, Delete", marks, {firstOf(1, 3, 2), Press(kVkDel)}, body},
      {"a bookmark's end, tracked Delete", marks, {TrackOn(), firstOf(1, 3, 2), Press(kVkDel)}, keptUnmarked},
      {"a comment's start, Backspace", marks, {lastOf(2, 0), Press(kVkBack)}, body},
      {"a comment's start, tracked Cut", marks, {TrackOn(), lastOf(2, 2), PressCtrl('X')}, keptUnmarked},
      {"a comment's end, Delete", marks, {firstOf(3, 3, 3), Press(kVkDel)}, body},
      {"a bookmark's end at a paragraph's start, Delete", endsFirst, {firstOf(1, 1, 2), Press(kVkDel)}, body},
      {"a bookmark's end at a paragraph's start, Backspace", endsFirst,
       {firstOf(1, 2, 0), Press(kVkBack)}, body},
      {"a bookmark's end at a paragraph's start, tracked Cut", endsFirst,
       {TrackOn(), firstOf(1, 1, 2), PressCtrl('X')}, keptUnmarked},
      {"a comment's end at a paragraph's start, Delete", endsFirst, {firstOf(3, 1, 2), Press(kVkDel)}, body},
      {"a bookmark's start in a foot note, Backspace", inNote, {endOfNote, Press(kVkBack)},
       kept("word/footnotes.xml")},
      {"a bookmark wholly selected", marks, {lastOf(4, 6), Press(kVkDel)}, insideGone},
      {"a bookmark wholly selected, Cut", marks, {lastOf(4, 6), PressCtrl('X')}, insideGone},
      {"Select All, Delete", marks, {PressCtrl('A'), Press(kVkDel)},
       [](WriterUndoParts& F) { EXPECT_EQ(MarkSkeleton(F.Part("word/document.xml")), "|"); }},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

}  // namespace writerundoparts

namespace writerundoparts {

// Text without a format is one format, whether its run holds no set of
// properties or an empty one (text typed over a selection takes the
// selection's set, empty when the selection had no format): such runs join
// as any two of one format do. Text typed over a plain word is one run with
// the text around it, and a character deleted from it and put back by undo
// is part of it again. Each case starts from a history emptied by Accept
// All and must be undone to the parts as they were then.
TEST_F(WriterUndoParts, TextWithoutAFormatIsOneRunWhateverItsRunHolds)
{
  constexpr uint16_t kVkBack = 0x08, kVkDel = 0x2E, kVkLeft = 0x25;
  struct TCase {
    const char* Name;
    bool InNote;
    std::vector<TStep> Steps;
  };
  const TStep back = Press(kVkBack), del = Press(kVkDel), left = Press(kVkLeft);
  const std::vector<TCase> cases = {
      {"Backspace of the last character typed", false, {back}},
      {"Delete of the last character typed", false, {left, del}},
      {"Backspace of two characters", false, {back, back}},
      {"Cut of the last character typed", false, {Press(kVkLeft, true), PressCtrl('X')}},
      {"the last character typed over", false, {Press(kVkLeft, true), TypeText(u"q")}},
      {"Backspace, tracked", false, {TrackOn(), back}},
      {"Backspace in a note", true, {back}},
      {"Delete in a note", true, {left, del}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Open(Doc(ParaXml(TextRun("Body text"))));
    TQELLogDocEditor* at = Main();
    if (c.InNote) {
      TQELLogPara* body = BodyPara(0);
      Select(body, body->EndOfParaPos(), body, body->EndOfParaPos());
      Key('F', false, true, 0, true);
      at = Main()->GetFootnotes();
      ASSERT_TRUE(at && at->GetLogParas()->Count() > 0);
      Type(u"Note text");
    }
    // "text" typed over with "3f", then the history emptied.
    TQELLogPara* para = at->GetCaretPos()->FPara;
    const int32_t end = para->EndOfParaPos();
    Select(para, end - 4, para, end);
    Type(u"3f");
    EXPECT_EQ(para->Count(), c.InNote ? 2 : 1) << "the typed text stands apart from the text around it";
    W->GetEditor()->CommandUI(zocRevisionAcceptAll);
    History()->Clear();
    const auto was = Parts();
    for (const TStep& step : c.Steps) step(*this);
    Track(false);
    UndoAll();
    const auto now = Parts();
    ASSERT_EQ(was.size(), now.size());
    for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(was[i].second, now[i].second) << was[i].first;
  }
}

// A command that adds a row to a table (Tab in its last cell, the table
// menu's rows above or below) keeps a record naming the row it added: undo
// takes that row away, wherever the caret went. Under a vertical merge the
// new row's cells continue the merges; when every one does, the caret
// stays in the cell it was in (undo took that cell's row away, with its
// text).
TEST_F(WriterUndoParts, UndoOfARowAddedTakesAwayThatRow)
{
  // AMerged columns (from the first) merged down from the first row.
  auto table = [](int AMerged) {
    auto merge = [AMerged](int ACol, bool AFirst) {
      if (ACol >= AMerged) return std::string();
      return std::string(AFirst ? "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>" : "<w:tcPr><w:vMerge/></w:tcPr>");
    };
    return "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
           "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + merge(0, true) + ParaXml(TextRun("a1")) + "</w:tc><w:tc>" +
           merge(1, true) + ParaXml(TextRun("b1")) + "</w:tc></w:tr><w:tr><w:tc>" + merge(0, false) +
           ParaXml(AMerged > 0 ? "" : TextRun("a2")) + "</w:tc><w:tc>" + merge(1, false) +
           ParaXml(AMerged > 1 ? "" : TextRun("b2")) + "</w:tc></w:tr></w:tbl>" + ParaXml(TextRun("after"));
  };
  const TStep tab = Press(0x09);
  auto command = [](TQELCommand ACmd) { return [ACmd](WriterUndoParts& F) { F.W->GetEditor()->CommandUI(ACmd); }; };
  struct TCase {
    const char* Name;
    int Merged;
    bool InNote;
    TStep Step;
  };
  const std::vector<TCase> cases = {
      {"Tab in the last cell", 0, false, tab},
      {"Tab in the last cell under a vertical merge", 1, false, tab},
      {"Tab in the last cell under vertical merges in every column", 2, false, tab},
      {"Tab in the last cell of a note's table", 0, true, tab},
      {"Tab under vertical merges in every column in a note", 2, true, tab},
      {"rows below", 0, false, command(zocTableInsertRowsBelow)},
      {"rows above", 0, false, command(zocTableInsertRowsAbove)},
      {"rows below under a vertical merge", 1, false, command(zocTableInsertRowsBelow)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Open(c.InNote ? WithFootnote("</w:p>" + table(c.Merged) ) : Doc(table(c.Merged)));
    const auto was = Parts();
    TQELLogDocEditor* doc = c.InNote ? Main()->GetFootnotes() : Main();
    if (c.InNote) W->GetEditor()->SetFocusDoc(doc);
    TQELTable* t = nullptr;
    for (int32_t i = 0; i < doc->GetLogParas()->Count() && !t; ++i)
      if (doc->GetLogParas()->GetItems(i)->Type_() == alptTable) t = static_cast<TQELTable*>(doc->GetLogParas()->GetItems(i));
    ASSERT_TRUE(t);
    TQELLogPara* last = t->GetCells(1, 1)->GetParas()->GetParas(0);
    Select(last, last->EndOfParaPos(), last, last->EndOfParaPos());
    c.Step(*this);
    EXPECT_EQ(t->Count(), 3) << "no row was added";
    UndoAll();
    const auto now = Parts();
    ASSERT_EQ(was.size(), now.size());
    for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(was[i].second, now[i].second) << was[i].first;
  }
}

// Undo of a paste into the paragraph that ends a section gives the break
// back to that paragraph alone: the paragraph the paste made goes, and the
// break it ended no longer moves on to the paragraph after it (which then
// saved a second break), whatever was pasted and wherever in it.
TEST_F(WriterUndoParts, UndoOfAPasteLeavesTheSectionBreakWhereItWas)
{
  const std::string first = ParaXml(TextRun("First section ends here."));
  const std::string doc = Doc(first.substr(0, 5) +
                              "<w:pPr><w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"
                              "</w:pPr>" +
                              first.substr(5) + ParaXml(TextRun("Second section.")) + ParaXml(TextRun("Last words.")));
  const TStep lastChar = [](WriterUndoParts& F) {
    F.Key(kVkEnd, false, true);
    F.Key(kVkLeft, true);
  };
  const TStep secondPara = [](WriterUndoParts& F) {
    F.Select(F.BodyPara(1), 1, F.BodyPara(1), 1);
    F.Key(kVkHome);
    F.Key(kVkDown, true);
  };
  auto into = [](int32_t ACharPos) {
    return [ACharPos](WriterUndoParts& F) {
      TQELLogPara* p = F.BodyPara(0);
      const int32_t at = ACharPos < 0 ? p->EndOfParaPos() : ACharPos;
      F.Select(p, at, p, at);
      F.Ctrl('V');
    };
  };
  const std::vector<PartsCase> cases = {
      {"a character cut, pasted inside", doc, {lastChar, PressCtrl('X'), into(19)}, {}},
      {"a character copied, pasted inside", doc, {lastChar, PressCtrl('C'), into(19)}, {}},
      {"a character copied, pasted at its end", doc, {lastChar, PressCtrl('C'), into(-1)}, {}},
      {"a paragraph copied, pasted inside", doc, {secondPara, PressCtrl('C'), into(7)}, {}},
      {"a paragraph cut, pasted at its start", doc, {secondPara, PressCtrl('X'), into(1)}, {}},
  };
  for (const PartsCase& c : cases) RunCase(*this, c);
}

}  // namespace writerundoparts
