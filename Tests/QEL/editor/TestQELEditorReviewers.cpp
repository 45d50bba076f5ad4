// Tracked changes of several reviewers: text one reviewer inserted and
// another deletes or replaces keeps both changes (in the engine and in the
// saved DOCX, the deletion inside the insertion), the reviewer's own
// insertion simply goes, and Accept All / Reject All give the edited text /
// the original text exactly, in the engine and in LibreOffice's reading of
// the saved file. Undoing a tracked format change takes the change away
// with the formatting. The fixture (two reviewers' changes) was made by
// LibreOffice: Tests/data/editor/make_two_reviewers.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "TestSupport.h"

namespace {

using EditorReviewers = qeltest::EditorEngineFixture;

const char16_t* const kRvAlice = u"Alice Archer";
const char16_t* const kRvBob = u"Bob Baker";
const char16_t* const kRvCarol = u"Carol Clark";

std::string RvFixture() { return qeltest::DataPath("editor/two-reviewers.docx"); }

// Every paragraph of the text, cells included, in reading order.
std::vector<TQELLogPara*> RvParas(TQELLogParas* AParas)
{
  std::vector<TQELLogPara*> out;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
          for (TQELLogPara* p : RvParas(table->GetRows(r)->GetCells(c)->GetParas())) out.push_back(p);
    } else {
      out.push_back(static_cast<TQELLogPara*>(item));
    }
  }
  return out;
}

// The text as LibreOffice's text export writes it: a line per paragraph,
// each table cell's paragraphs as lines of their own, row by row. With
// AVisible, text marked deleted (or moved away) is left out: what
// accepting every change leaves.
std::string RvText(TQELLogDocEditor* ADoc, bool AVisible = false)
{
  std::string out;
  for (TQELLogPara* para : RvParas(ADoc->GetLogParas())) {
    std::u16string line;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      if (AVisible && run->GetRevision() && run->GetRevision()->Removes()) continue;
      line += run->GetPlainText();
    }
    out += U8(line) + "\n";
  }
  return out;
}

// Every run's change as "[text|kind author<prior kind author]" (the set and
// its format change after "~"), a line per paragraph, for messages and for
// comparing states exactly.
std::string RvMarkup(TQELLogParas* AParas)
{
  std::string out;
  for (TQELLogPara* para : RvParas(AParas)) {
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      out += "[" + U8(run->GetPlainText());
      for (const TQELRevisionData* r = run->GetRevision(); r; r = r->FPrior.get())
        out += (r == run->GetRevision() ? "|" : "<") + U8(QELRevisionTypeName[r->FRevType]) + " " + U8(r->FAuthor);
      if (const TQELCHPX* x = run->GetCHPX()) out += "~" + U8(x->GetAsText());
      if (const TQELRevisionData* f = run->GetRevisionCHPX()) out += "~format " + U8(f->FAuthor);
      out += "]";
    }
    out += "\n";
  }
  return out;
}

// RvMarkup with the neighbouring runs of the same change (and format) as
// one: the text and its changes, however the runs are cut.
std::string RvChanges(TQELLogParas* AParas)
{
  std::string out;
  for (TQELLogPara* para : RvParas(AParas)) {
    std::string text, kind;
    auto flush = [&] {
      if (!text.empty() || !kind.empty()) out += "[" + text + kind + "]";
      text.clear();
    };
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      std::string now;
      for (const TQELRevisionData* r = run->GetRevision(); r; r = r->FPrior.get())
        now += (r == run->GetRevision() ? "|" : "<") + U8(QELRevisionTypeName[r->FRevType]) + " " + U8(r->FAuthor);
      if (const TQELCHPX* x = run->GetCHPX()) now += "~" + U8(x->GetAsText());
      if (const TQELRevisionData* f = run->GetRevisionCHPX()) now += "~format " + U8(f->FAuthor);
      if (now != kind) flush();
      kind = now;
      text += U8(run->GetPlainText());
    }
    flush();
    out += "\n";
  }
  return out;
}

// LibreOffice's reading of saved files: for each, the text it shows after
// its own Accept All and after its own Reject All (Tools/lo_redlines.py,
// one LibreOffice start for all of them).
struct TRvJudged {
  std::string Accepted, Rejected;
  bool Ok = false;
};

std::vector<TRvJudged> RvJudge(const std::vector<std::string>& AFiles)
{
  std::vector<TRvJudged> res(AFiles.size());
  const char* src = std::getenv("QEL_SOURCE_DIR");
  const std::string script = std::string(src ? src : QEL_SOURCE_DIR) + "/Tools/lo_redlines.py";
  std::vector<std::string> argv = {qeltest::DebianPython(), script, qeltest::TempDir() + "/lo-redlines"};
  argv.insert(argv.end(), AFiles.begin(), AFiles.end());
  qeltest::ProgramOptions opt;
  opt.Timeout = std::chrono::seconds(120 + 20 * static_cast<long long>(AFiles.size()));
  const qeltest::ProgramResult r = qeltest::RunProgram(argv, opt);
  EXPECT_TRUE(r.Succeeded()) << r.Describe() << "\n" << r.Out;
  for (size_t i = 0; i < AFiles.size(); ++i) {
    if (r.Out.find("ok\t" + AFiles[i] + "\n") == std::string::npos) continue;
    res[i].Accepted = qeltest::ReadFile(AFiles[i] + ".accepted.txt");
    res[i].Rejected = qeltest::ReadFile(AFiles[i] + ".rejected.txt");
    res[i].Ok = true;
  }
  return res;
}

// python-docx opens the file and its document part is well-formed XML.
void RvCheckDocx(const std::string& APath)
{
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import docx, sys; docx.Document(sys.argv[1])", APath});
  EXPECT_TRUE(py.Succeeded()) << py.Describe();
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", APath, "word/document.xml"});
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", "-"}, opt);
  EXPECT_TRUE(lint.Succeeded()) << lint.Describe();
}

// The paragraph of the main text that holds ANeedle (in reading order,
// cells included) and the needle's 1-based position in it.
bool RvFind(TQELLogParas* AParas, const std::u16string& ANeedle, TQELLogPara*& APara, int32_t& APos)
{
  for (TQELLogPara* para : RvParas(AParas)) {
    const size_t at = para->GetPlainText().find(ANeedle);
    if (at != std::u16string::npos) {
      APara = para;
      APos = int32_t(at) + 1;
      return true;
    }
  }
  return false;
}

class RvEditor : public EditorReviewers {
 public:
  void Open()
  {
    Ed->LoadFromFile(U16(RvFixture()));
    Main()->GetRevision()->SetTrackChanges(true);
  }
  // Selects from (APara, ACP1) to (APara2, ACP2).
  void SelectIn(TQELLogPara* APara, int32_t ACP1, TQELLogPara* APara2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(APara, ACP1);
    sel.GetLast()->Assign(APara2, ACP2);
    Ed->CommandUI(zocSelectSelection, &sel);
  }
  // As AAuthor: selects ANeedle (from AFrom characters into it, ALen long;
  // ALen < 0: to its end, or on to the end of ANeedle2 when given) and
  // deletes it, or types AReplace over it.
  void Edit(const std::u16string& AAuthor, const std::u16string& ANeedle, const std::u16string& AReplace,
            int32_t AFrom = 0, int32_t ALen = -1, const std::u16string& ANeedle2 = u"")
  {
    Main()->FAuthor = AAuthor;
    TQELLogPara* para = nullptr;
    int32_t at = 0;
    ASSERT_TRUE(RvFind(Main()->GetLogParas(), ANeedle, para, at)) << U8(ANeedle);
    TQELLogPara* para2 = para;
    int32_t end = at + (ALen < 0 ? int32_t(ANeedle.size()) : AFrom + ALen);
    if (!ANeedle2.empty()) {
      ASSERT_TRUE(RvFind(Main()->GetLogParas(), ANeedle2, para2, end)) << U8(ANeedle2);
      end += int32_t(ANeedle2.size());
    }
    SelectIn(para, at + AFrom, para2, end);
    if (AReplace.empty())
      Ed->CommandUI(zocDelAtCaret);
    else
      for (char16_t c : AReplace) Ed->KeyPress(c);
  }
  // The document part of the text saved now; AJudge: python-docx and
  // xmllint judge the file too.
  std::string SavedXml(bool AJudge = false)
  {
    const std::string path = qeltest::TempDir() + "/rv-saved-now.docx";
    Ed->SaveToFile(U16(path));
    if (AJudge) RvCheckDocx(path);
    return qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"}).Out;
  }
};

size_t RvCount(const std::string& AText, const std::string& ANeedle)
{
  size_t n = 0;
  for (size_t at = AText.find(ANeedle); at != std::string::npos; at = AText.find(ANeedle, at + 1)) ++n;
  return n;
}

// The fixture as it stands: LibreOffice's own text after Accept All and
// Reject All; the engine's must be the same.
TEST_F(RvEditor, TheTwoReviewersDocumentAcceptsAndRejectsAsLibreOfficeDoes)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("uno", "python3-uno"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string copy = qeltest::TempDir() + "/rv-fixture.docx";
  qeltest::WriteFile(copy, qeltest::ReadFile(RvFixture()));
  const std::vector<TRvJudged> lo = RvJudge({copy});
  ASSERT_TRUE(lo[0].Ok);
  // What the reviewers left: Bob's deletion inside Alice's insertion holds both.
  EXPECT_NE(lo[0].Rejected.find("paid by bank transfer"), std::string::npos) << lo[0].Rejected;
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept all" : "reject all");
    Open();
    TQELLogPara* para = nullptr;
    int32_t at = 0;
    ASSERT_TRUE(RvFind(Main()->GetLogParas(), u"cheque or ", para, at));
    const TQELRevisionData* rev = para->GetCharRuns()->FindAbsolute(at, true)->GetRevision();
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->FRevType, artDelete);
    EXPECT_EQ(rev->FAuthor, kRvBob);
    ASSERT_NE(rev->FPrior, nullptr);
    EXPECT_EQ(rev->FPrior->FRevType, artInsert);
    EXPECT_EQ(rev->FPrior->FAuthor, kRvAlice);
    Ed->CommandUI(accept ? zocRevisionAcceptAll : zocRevisionRejectAll);
    EXPECT_TRUE(qeltest::TextsMatch(accept ? lo[0].Accepted : lo[0].Rejected, RvText(Main())))
        << RvMarkup(Main()->GetLogParas());
  }
}

// Deleting and replacing inside another reviewer's insertion, across the
// end of one, inside one's own insertion and over another's deletion: the
// engine keeps the changes apart; Accept All gives the edited text and
// Reject All the original, in the engine and in LibreOffice's reading of
// the saved file.
TEST_F(RvEditor, DeletingAnotherReviewersInsertionIsRecordedInsideIt)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("uno", "python3-uno"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  struct TCase {
    const char* Name;
    const char16_t* Author;
    std::u16string Needle, Replace;
    int32_t From, Len;
    std::u16string Needle2;
    // The accepted text has AcceptedOld replaced by AcceptedNew.
    std::string AcceptedOld, AcceptedNew;
    // The markup of the edited stretch afterwards (a piece of RvMarkup).
    std::string Markup;
  };
  const std::vector<TCase> cases = {
      {"delete inside another's insertion", kRvCarol, u"invoice", u"", 0, -1, u"", "by invoice or bank",
       "by  or bank", "[invoice|Delete Carol Clark<Insert Alice Archer]"},
      {"replace inside another's insertion", kRvBob, u"invoice", u"bill", 0, -1, u"", "by invoice or bank",
       "by bill or bank", "[invoice|Delete Bob Baker<Insert Alice Archer][bill|Insert Bob Baker]"},
      {"delete part of a word of another's insertion", kRvCarol, u"invoice", u"", 2, 3, u"", "by invoice or",
       "by ince or", "[voi|Delete Carol Clark<Insert Alice Archer]"},
      {"delete across the end of another's insertion", kRvCarol, u"king days", u"", 0, 7, u"",
       "ten working days", "ten worys", "[king|Delete Carol Clark<Insert Alice Archer][ da|Delete Carol Clark]"},
      {"delete across the start of another's insertion", kRvCarol, u"ten working", u"", 0, 7, u"",
       "within ten working days", "within king days",
       "[ten|Delete Carol Clark][ wor|Delete Carol Clark<Insert Alice Archer]"},
      {"delete inside one's own insertion", kRvAlice, u" working", u"", 0, -1, u"", "ten working days", "ten days",
       "!working"},
      {"replace inside one's own insertion", kRvAlice, u"Returns", u"Refunds", 0, -1, u"", "Returns are free",
       "Refunds are free", "!Returns"},
      {"delete over another's deletion", kRvCarol, u"the customer service", u"", 0, -1, u"",
       "by the service team", "by  team",
       "[the |Delete Carol Clark][customer |Delete Alice Archer][service|Delete Carol Clark]"},
      {"delete over a deletion inside an insertion", kRvCarol, u"invoice or cheque or bank", u"", 0, -1, u"",
       "by invoice or bank transfer", "by  transfer",
       "[invoice or |Delete Carol Clark<Insert Alice Archer][cheque or |Delete Bob Baker<Insert Alice Archer]"
       "[bank|Delete Carol Clark]"},
      {"delete inside another's insertion in a table cell", kRvBob, u"Twelve", u"", 1, 4, u"", "Twelve euros",
       "Te euros", "[welv|Delete Bob Baker<Insert Alice Archer]"},
      {"delete across paragraphs and insertions", kRvCarol, u"post.", u"", 4, -1, u"working",
       "post.\nThe supplier sends the goods within ten working days", "post\n days",
       "[ working|Delete Carol Clark<Insert Alice Archer]"},
  };

  const std::string dir = qeltest::TempDir();
  const std::string fixtureCopy = dir + "/rv-original.docx";
  qeltest::WriteFile(fixtureCopy, qeltest::ReadFile(RvFixture()));
  std::vector<std::string> saved = {fixtureCopy};
  std::vector<std::string> accepted;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    Open();
    const std::string before = RvText(Main(), true);
    Edit(c.Author, c.Needle, c.Replace, c.From, c.Len, c.Needle2);
    const std::string markup = RvMarkup(Main()->GetLogParas());
    if (c.Markup[0] == '!')
      EXPECT_EQ(markup.find(c.Markup.substr(1)), std::string::npos) << markup;
    else
      EXPECT_NE(markup.find(c.Markup), std::string::npos) << markup;
    std::string expected = before;
    const size_t at = expected.find(c.AcceptedOld);
    ASSERT_NE(at, std::string::npos) << before;
    expected.replace(at, c.AcceptedOld.size(), c.AcceptedNew);
    EXPECT_EQ(RvText(Main(), true), expected) << markup;
    accepted.push_back(expected);
    saved.push_back(dir + "/rv-case" + std::to_string(i) + ".docx");
    Ed->SaveToFile(U16(saved.back()));
    RvCheckDocx(saved.back());
  }
  const std::vector<TRvJudged> lo = RvJudge(saved);
  ASSERT_TRUE(lo[0].Ok);
  const std::string original = lo[0].Rejected;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    // The engine, on the saved file.
    for (bool accept : {true, false}) {
      Ed->LoadFromFile(U16(saved[i + 1]));
      Ed->CommandUI(accept ? zocRevisionAcceptAll : zocRevisionRejectAll);
      EXPECT_TRUE(qeltest::TextsMatch(accept ? accepted[i] : original, RvText(Main())))
          << (accept ? "accept all" : "reject all") << "\n" << RvMarkup(Main()->GetLogParas());
    }
    ASSERT_TRUE(lo[i + 1].Ok);
    EXPECT_TRUE(qeltest::TextsMatch(accepted[i], lo[i + 1].Accepted)) << "LibreOffice's accept all";
    EXPECT_TRUE(qeltest::TextsMatch(original, lo[i + 1].Rejected)) << "LibreOffice's reject all";
  }
}

// The same edits in the engine without a round trip: Reject All there
// gives the original back and Accept All the edited text.
TEST_F(RvEditor, RejectAllInTheEngineRestoresTheOriginalAfterEachEdit)
{
  Open();
  const std::string original = [&] {
    Ed->CommandUI(zocRevisionRejectAll);
    return RvText(Main());
  }();
  EXPECT_NE(original.find("paid by bank transfer, not by post.\n"), std::string::npos) << original;
  for (bool accept : {false, true}) {
    Open();
    Edit(kRvCarol, u"invoice", u"");
    Edit(kRvBob, u"or cheque or bank", u"via", 0, 2);
    Edit(kRvAlice, u"promptly", u"");
    Edit(kRvCarol, u"White", u"Grey");
    const std::string edited = RvText(Main(), true);
    EXPECT_NE(edited.find("paid by  via bank transfer"), std::string::npos) << edited;
    Ed->CommandUI(accept ? zocRevisionAcceptAll : zocRevisionRejectAll);
    EXPECT_EQ(RvText(Main()), accept ? edited : original) << RvMarkup(Main()->GetLogParas());
  }
}

// Delete at the end of a cell would reach into the next cell: it deletes
// nothing, tracked or not (as Backspace at a cell's start). A tracked
// selection from one cell into another marks the cells' text deleted
// instead of emptying them, so Reject All gives it back.
TEST_F(RvEditor, DeletingAtAndAcrossCellEndsKeepsTheCellsText)
{
  for (bool track : {false, true}) {
    SCOPED_TRACE(track ? "tracked" : "not tracked");
    Open();
    Main()->GetRevision()->SetTrackChanges(track);
    const std::string before = RvText(Main());
    TQELLogPara* para = nullptr;
    int32_t at = 0;
    ASSERT_TRUE(RvFind(Main()->GetLogParas(), u"Price", para, at));
    for (TQELCommand cmd : {zocDelAtCaret, zocDelCharRight, zocDelWordRight}) {
      SelectIn(para, at + 5, para, at + 5);
      Ed->CommandUI(cmd);
      EXPECT_EQ(RvText(Main()), before) << int(cmd);
    }
  }
  Open();
  const std::string original = [&] {
    Ed->CommandUI(zocRevisionRejectAll);
    return RvText(Main());
  }();
  Open();
  Main()->FAuthor = kRvCarol;
  TQELLogPara *p1 = nullptr, *p2 = nullptr;
  int32_t a1 = 0, a2 = 0;
  ASSERT_TRUE(RvFind(Main()->GetLogParas(), u"Item", p1, a1));
  ASSERT_TRUE(RvFind(Main()->GetLogParas(), u"Paper", p2, a2));
  SelectIn(p1, a1 + 2, p2, a2 + 2);
  Ed->CommandUI(zocDelAtCaret);
  EXPECT_NE(RvText(Main()).find("Item\nPrice\nWhite Paper\n"), std::string::npos) << RvMarkup(Main()->GetLogParas());
  Ed->CommandUI(zocRevisionRejectAll);
  EXPECT_EQ(RvText(Main()), original) << RvMarkup(Main()->GetLogParas());
}

// Undoing bold or italic made under tracking leaves the runs exactly as
// they were: no format change, no explicit "not bold", and an earlier
// reviewer's format change stays as it was.
TEST_F(RvEditor, UndoTakesATrackedFormatChangeAwayWithTheFormatting)
{
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  struct TCase {
    TQELCommand Cmd;
    std::u16string Needle;
    int32_t From, Len;
  };
  // A plain word, part of one, and a word Bob made bold (a format change
  // of his that must stay his).
  const TCase cases[] = {{zocFormatBold, u"Orders", 0, 6},       {zocFormatItalic, u"Orders", 0, 6},
                         {zocFormatBold, u"transfer", 2, 3},      {zocFormatUnderline, u"Complaints", 0, 10},
                         {zocFormatItalic, u"goods", 0, 5},       {zocFormatBold, u"goods", 0, 5},
                         {zocFormatBold, u"sends the goods", 4, 9}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Needle) + " " + std::to_string(int(c.Cmd)));
    Open();
    Main()->FAuthor = kRvCarol;
    const std::string before = RvMarkup(Main()->GetLogParas());
    const std::string xmlBefore = SavedXml();
    TQELLogPara* para = nullptr;
    int32_t at = 0;
    ASSERT_TRUE(RvFind(Main()->GetLogParas(), c.Needle, para, at));
    SelectIn(para, at + c.From, para, at + c.From + c.Len);
    Ed->CommandUI(c.Cmd);
    EXPECT_NE(RvMarkup(Main()->GetLogParas()), before);
    Ed->CommandUI(zocControlUndo);
    EXPECT_EQ(RvMarkup(Main()->GetLogParas()), before);
    const std::string xml = SavedXml(true);
    EXPECT_EQ(RvCount(xml, "w:val=\"0\""), RvCount(xmlBefore, "w:val=\"0\""));
    EXPECT_EQ(RvCount(xml, "rPrChange "), RvCount(xmlBefore, "rPrChange "));
    EXPECT_EQ(xml.find("Carol"), std::string::npos);
  }
}

// Undo of an edit made under tracking gives the text exactly as it was:
// the deleted text comes back once (not a marked copy and a new copy), no
// change stays marked, another reviewer's insertion is again theirs, and
// the saved file has no more changes than before.
TEST_F(RvEditor, UndoOfATrackedEditGivesTheTextAsItWas)
{
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  struct TCase {
    const char* Name;
    std::u16string Needle;
    int32_t From, Len;  // the selection in Needle (Len 0: the caret at From)
    std::u16string Typed;  // typed over the selection; empty: Delete
    int32_t Backspaces;  // Backspace presses instead
    std::u16string Needle2;  // the selection runs on to its end
    bool Unchanged = false;  // the edit leaves the text as it is (deleted already)
  };
  const TCase cases[] = {
      {"delete a word", u"transfer", 0, 8, u"", 0, u""},
      {"type over a word", u"post.", 0, 4, u"mail", 0, u""},
      {"backspace three times in another's insertion", u"promptly", 4, 0, u"", 3, u""},
      {"delete part of another's insertion", u"invoice or", 2, 4, u"", 0, u""},
      {"delete part of another's insertion a third one deleted", u"cheque or", 2, 4, u"", 0, u"", true},
      {"type over another's deletion and text", u"customer service", 4, 9, u"xy", 0, u""},
      {"delete across paragraphs", u"not by post.", 4, -1, u"", 0, u"The supplier"},
      {"backspace at a paragraph's start", u"The supplier", 0, 0, u"", 2, u""},
  };
  const std::string fromFixture = [&] {
    Open();
    return SavedXml();
  }();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open();
    Main()->FAuthor = kRvCarol;
    const std::string before = RvMarkup(Main()->GetLogParas());
    TQELLogPara *para = nullptr, *para2 = nullptr;
    int32_t at = 0, at2 = 0;
    ASSERT_TRUE(RvFind(Main()->GetLogParas(), c.Needle, para, at));
    para2 = para;
    at2 = at + c.From + c.Len;
    if (!c.Needle2.empty()) {
      ASSERT_TRUE(RvFind(Main()->GetLogParas(), c.Needle2, para2, at2));
      at2 += int32_t(c.Needle2.size());
    }
    SelectIn(para, at + c.From, para2, at2);
    int32_t commands = 0;
    if (c.Backspaces > 0) {
      for (int32_t i = 0; i < c.Backspaces; ++i, ++commands) Ed->CommandUI(zocDelCharLeft);
    } else if (c.Typed.empty()) {
      Ed->CommandUI(zocDelAtCaret);
      ++commands;
    } else {
      for (char16_t ch : c.Typed) Ed->KeyPress(ch), ++commands;
    }
    const std::string edited = RvMarkup(Main()->GetLogParas());
    if (c.Unchanged)
      EXPECT_EQ(edited, before);
    else
      EXPECT_NE(edited, before);
    for (int32_t i = 0; i < commands; ++i) Ed->CommandUI(zocControlUndo);
    EXPECT_EQ(RvMarkup(Main()->GetLogParas()), before) << "edited:\n" << edited;
    const std::string xml = SavedXml(true);
    for (const char* tag : {"<w:ins ", "<w:del ", "<w:delText"})
      EXPECT_EQ(RvCount(xml, tag), RvCount(fromFixture, tag)) << tag;
    EXPECT_EQ(xml.find("Carol"), std::string::npos);
  }
}

// Random tracked edits by three reviewers, each undone again: every undo
// gives back the text and changes the edit found, and the whole history
// undone gives the fixture as it was loaded.
TEST_F(RvEditor, UndoingRandomTrackedEditsGivesBackEveryState)
{
  const std::u16string authors[] = {kRvAlice, kRvBob, kRvCarol};
  const std::u16string words[] = {u"x", u"new ", u"Q", u" and so on"};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rnd(seed);
    auto pick = [&](int32_t ANum) { return int32_t(rnd() % uint32_t(ANum)); };
    Open();
    const std::string loaded = RvChanges(Main()->GetLogParas());
    struct TState {
      int32_t Records;
      std::string Markup, Step;
    };
    std::vector<TState> states;
    for (int step = 0; step < 20; ++step) {
      Main()->FAuthor = authors[pick(3)];
      const std::vector<TQELLogPara*> paras = RvParas(Main()->GetLogParas());
      const int32_t pi = pick(int32_t(paras.size()));
      TQELLogPara* p1 = paras[size_t(pi)];
      TQELLogPara* p2 = p1;
      if (pick(4) == 0 && size_t(pi) + 1 < paras.size() && paras[size_t(pi) + 1]->GetParas() == p1->GetParas())
        p2 = paras[size_t(pi) + 1];
      const int32_t len1 = int32_t(p1->GetPlainText().size());
      const int32_t cp1 = 1 + pick(len1 + 1);
      const int32_t cp2 = p2 == p1 ? std::min(len1 + 1, cp1 + pick(10)) : 1 + pick(int32_t(p2->GetPlainText().size()) + 1);
      states.push_back({Ed->GetUndo()->GetUndoData()->Count(), RvChanges(Main()->GetLogParas()),
                        "step " + std::to_string(step) + " in \"" + U8(p1->GetPlainText()) + "\" at " +
                            std::to_string(cp1) + ".." + std::to_string(cp2)});
      SelectIn(p1, cp1, p2, cp2);
      switch (pick(4)) {
        case 0: Ed->CommandUI(zocDelAtCaret); break;
        case 1:
          for (int32_t n = 1 + pick(3); n > 0; --n) Ed->CommandUI(zocDelCharLeft);
          break;
        default:
          for (char16_t c : words[pick(4)]) Ed->KeyPress(c);
          break;
      }
    }
    while (!states.empty()) {
      const TState& s = states.back();
      for (int32_t guard = 0; guard < 200 && Ed->GetUndo()->GetUndoData()->Count() > s.Records; ++guard)
        Ed->CommandUI(zocControlUndo);
      ASSERT_EQ(RvChanges(Main()->GetLogParas()), s.Markup) << "undoing " << s.Step;
      states.pop_back();
    }
    EXPECT_EQ(RvChanges(Main()->GetLogParas()), loaded);
  }
}

// At random (seeded): deletions, replacements, Backspace and Delete by
// three reviewers over the fixture, under tracking. Reject All gives the
// original back every time and Accept All the edited text, in the engine
// (before and after a round trip) and in LibreOffice's reading of the save.
TEST_F(RvEditor, RandomTrackedEditsRejectToTheOriginal)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("uno", "python3-uno"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Open();
  Ed->CommandUI(zocRevisionRejectAll);
  const std::string original = RvText(Main());
  const std::u16string authors[] = {kRvAlice, kRvBob, kRvCarol};
  const std::u16string words[] = {u"x", u"new ", u"paid", u"Q", u" and so on"};
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> saved, edited;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rnd(seed);
    auto pick = [&](int32_t ANum) { return int32_t(rnd() % uint32_t(ANum)); };
    Open();
    for (int step = 0; step < 25; ++step) {
      Main()->FAuthor = authors[pick(3)];
      const std::vector<TQELLogPara*> paras = RvParas(Main()->GetLogParas());
      // Mostly within one paragraph, sometimes on into a following one of
      // the same container or into a later cell of the same table.
      const int32_t pi = pick(int32_t(paras.size()));
      TQELLogPara* p1 = paras[size_t(pi)];
      TQELLogPara* p2 = p1;
      const size_t next = size_t(pi) + 1 + size_t(pick(3));
      if (pick(5) == 0 && next < paras.size()) {
        TQELLogPara* p = paras[next];
        const bool sameTable = p1->Cell() && p->Cell() && p1->Cell()->Table() == p->Cell()->Table();
        if (p->GetParas() == p1->GetParas() || sameTable) p2 = p;
      }
      const int32_t len1 = int32_t(p1->GetPlainText().size());
      const int32_t cp1 = 1 + pick(len1 + 1);
      const int32_t cp2 = p2 == p1 ? std::min(len1 + 1, cp1 + pick(12)) : 1 + pick(int32_t(p2->GetPlainText().size()) + 1);
      SelectIn(p1, cp1, p2, cp2);
      const int32_t op = pick(4);
      switch (op) {
        case 0: Ed->CommandUI(zocDelAtCaret); break;
        case 1: Ed->CommandUI(zocDelCharLeft); break;
        default:
          for (char16_t c : words[pick(5)]) Ed->KeyPress(c);
          break;
      }
    }
    edited.push_back(RvText(Main(), true));
    saved.push_back(dir + "/rv-random" + std::to_string(seed) + ".docx");
    Ed->SaveToFile(U16(saved.back()));
    RvCheckDocx(saved.back());
    const std::string markup = RvMarkup(Main()->GetLogParas());
    Ed->CommandUI(zocRevisionRejectAll);
    EXPECT_EQ(RvText(Main()), original) << markup;
    Ed->LoadFromFile(U16(saved.back()));
    Ed->CommandUI(zocRevisionRejectAll);
    EXPECT_EQ(RvText(Main()), original) << "reject all after saving\n" << markup;
    // Paragraph marks are not tracked: a paragraph whose text was deleted
    // goes with it on Accept All here and stays empty in LibreOffice.
    Ed->LoadFromFile(U16(saved.back()));
    Ed->CommandUI(zocRevisionAcceptAll);
    EXPECT_TRUE(qeltest::TextsMatch(edited.back(), RvText(Main()), {.DropEmptyLines = true}))
        << "accept all after saving\n" << markup;
  }
  const std::vector<TRvJudged> lo = RvJudge(saved);
  for (size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(saved[i]);
    ASSERT_TRUE(lo[i].Ok);
    EXPECT_TRUE(qeltest::TextsMatch(edited[i], lo[i].Accepted, {.DropEmptyLines = true})) << "LibreOffice's accept all";
    EXPECT_TRUE(qeltest::TextsMatch(original, lo[i].Rejected)) << "LibreOffice's reject all";
  }
}

}  // namespace
