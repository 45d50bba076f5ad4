// The revision pane on documents with tracked changes: every range accepted
// (rejected) through the pane and the document saved must read, by pandoc,
// as pandoc's own accepting (rejecting) of the original; the window's
// placement is kept in the ini section "RevWindow" (read back by python3's
// configparser).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/IniFile.h"
#include "Platform/Linux/Messages_Linux.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editorui/QELFormRevisionPaneVcl.h"
#include "TestQELFormSupport.h"

namespace {

using qelformtest::ClickListRow;

// pandoc's plain text of a DOCX as words: runs of white space folded to one
// blank, and the words that are only dashes (list bullets, table rules:
// pandoc's own layout of paragraphs whose marks were changed) left out.
std::string PaneFoldedPandoc(const std::string& ADocx, const std::string& ATrack)
{
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"pandoc", "--track-changes=" + ATrack, "-f", "docx", "-t", "plain", "--wrap=none", ADocx});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::string out, word;
  auto flush = [&] {
    if (!word.empty() && word.find_first_not_of('-') != std::string::npos) out += (out.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : r.Out) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
      flush();
    else
      word += c;
  }
  flush();
  return out;
}

class RevisionPane : public qelformtest::FormDocFixture {
 public:
  void SetUp() override
  {
    qelformtest::FormDocFixture::SetUp();
    ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  }
  void TearDown() override
  {
    // A pane still open goes before the document it watches.
    delete G_FrmRevisionPane;
    EXPECT_EQ(G_FrmRevisionPane, nullptr);
    QELLinuxProcessMessages();
    qelformtest::FormDocFixture::TearDown();
  }
  // A pane on the main document (no ini file unless given).
  TfrmQELRevisionPane* Open(TIniFile* AIni = nullptr)
  {
    auto* pane = new TfrmQELRevisionPane(nullptr);
    G_FrmRevisionPane = pane;
    pane->Execute(AIni, Main());
    return pane;
  }
  static int32_t Entries(TfrmQELRevisionPane* APane) { return APane->lbRev->GetItems().Count(); }
};

// Clicking the first entry and pressing the button until the list is
// empty; each press must shorten it.
void PaneWorkThrough(TfrmQELRevisionPane* APane, const std::u16string& AButton)
{
  for (int32_t guard = 0; APane->lbRev->GetItems().Count() > 0 && guard < 10000; ++guard) {
    const int32_t before = APane->lbRev->GetItems().Count();
    ClickListRow(*APane, u"lbRev", 0);
    TQELTestDriver::Click(*APane, AButton);
    QELLinuxProcessMessages();
    ASSERT_LT(APane->lbRev->GetItems().Count(), before) << "each press takes a range away";
  }
}

TEST_F(RevisionPane, AcceptingOrRejectingEveryRangeReadsAsPandocDoesIt)
{
  struct Case {
    const char* File;
    const char16_t* Button;
    const char* Track;
  };
  const std::vector<Case> cases = {
      {"corpus-extra/docx/poi-delins.docx", u"btnAccept", "accept"},
      {"corpus-extra/docx/poi-delins.docx", u"btnReject", "reject"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Track);
    Writer->LoadFromFile(qeltest::DataPath16(c.File));
    TfrmQELRevisionPane* pane = Open();
    ASSERT_GT(Entries(pane), 0) << "the document has tracked changes";
    ASSERT_EQ(Entries(pane) % 2, 0) << "two entries per range";
    PaneWorkThrough(pane, c.Button);
    EXPECT_EQ(Main()->GetRevision()->GetRanges()->Count(), 0);
    pane->Close();
    QELLinuxProcessMessages();
    EXPECT_EQ(G_FrmRevisionPane, nullptr);
    const std::string saved = SaveDocx("rev" + std::to_string(n++) + ".docx");
    EXPECT_EQ(PaneFoldedPandoc(saved, "all"), PaneFoldedPandoc(qeltest::DataPath(c.File), c.Track));
  }
}

TEST_F(RevisionPane, EntriesPairUpAndRejectRemovesExactlyItsTwo)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TfrmQELRevisionPane* pane = Open();
  TQELRevisionRanges* ranges = Main()->GetRevision()->GetRanges();
  ASSERT_GE(ranges->Count(), 2);
  ASSERT_EQ(Entries(pane), 2 * ranges->Count());
  const std::vector<std::u16string> kinds = {u"Inserted:", u"Deleted:", u"Moved from:", u"Moved to:", u"Formatted:"};
  for (int32_t i = 0; i < ranges->Count(); ++i) {
    TQELRevisionRange* r = ranges->GetItems(i);
    EXPECT_EQ(pane->lbRev->GetItems().GetObjects(2 * i), r);
    EXPECT_EQ(pane->lbRev->GetItems().GetObjects(2 * i + 1), nullptr);
    EXPECT_EQ(pane->lbRev->GetItems()[2 * i], TfrmQELRevisionPane::HeaderText(r));
    EXPECT_EQ(pane->lbRev->GetItems()[2 * i].substr(pane->lbRev->GetItems()[2 * i].find(u':') + 1),
              r->FRevision->FAuthor);
  }
  // A detail entry stands for the header above it.
  ClickListRow(*pane, u"lbRev", 3);
  EXPECT_EQ(pane->GetFocusRevision(), ranges->GetItems(1));
  ASSERT_EQ(Main()->GetSelections()->Count(), 1) << "the range is selected in the document";
  EXPECT_EQ(pane->memRev->GetText(), Main()->GetSelections()->GetItems(0)->GetPlainText());
  const std::vector<std::u16string> before = qeltest::StringsOf(pane->lbRev->GetItems());
  const int32_t count = ranges->Count();
  TQELTestDriver::Click(*pane, u"btnReject");
  std::vector<std::u16string> expected = before;
  expected.erase(expected.begin() + 2, expected.begin() + 4);
  EXPECT_EQ(qeltest::StringsOf(pane->lbRev->GetItems()), expected);
  EXPECT_EQ(ranges->Count(), count - 1);
  pane->RenderSurface();  // owner-drawn rows paint without fault
}

TEST_F(RevisionPane, AcceptingTheLastRangeLeavesNothingSelectedAndEmptyListsDoNothing)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TfrmQELRevisionPane* pane = Open();
  const int32_t last = Entries(pane) - 2;
  ClickListRow(*pane, u"lbRev", last);
  TQELTestDriver::Click(*pane, u"btnAccept");
  EXPECT_EQ(Entries(pane), last);
  EXPECT_EQ(pane->lbRev->GetItemIndex(), -1);
  EXPECT_EQ(pane->GetFocusRevision(), nullptr);
  pane->Close();
  QELLinuxProcessMessages();

  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  Main()->GetRevision()->AcceptAll();
  const std::u16string text = Main()->GetPlainText();
  pane = Open();
  EXPECT_EQ(Entries(pane), 0);
  TQELTestDriver::Click(*pane, u"btnAccept");
  TQELTestDriver::Click(*pane, u"btnReject");
  TQELTestDriver::Click(*pane, u"btnReload");
  EXPECT_EQ(Entries(pane), 0);
  EXPECT_EQ(Main()->GetPlainText(), text);
}

TEST_F(RevisionPane, ThePlacementIsKeptInRevWindowAndTheEventsAreGivenBack)
{
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  const std::string path = qeltest::TempDir() + "/editor.ini";
  {
    TIniFile ini(U16(path));
    TfrmQELRevisionPane* pane = Open(&ini);
    EXPECT_EQ(pane->GetWidth(), 446);
    EXPECT_EQ(pane->GetHeight(), 600);
    TQELRevision* rev = Main()->GetRevision();
    EXPECT_TRUE(bool(rev->FRevDeleted) && bool(rev->FChangedEvent));
    pane->SetBounds(31, 42, 512, 633);
    TQELTestDriver::Click(*pane, u"btnClose");
    EXPECT_EQ(G_FrmRevisionPane, nullptr);
    EXPECT_FALSE(bool(rev->FRevDeleted) || bool(rev->FChangedEvent)) << "closing gives the events back";
    QELLinuxProcessMessages();  // the pane frees itself
  }
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\ns=c['RevWindow']\n"
       "print(s.getint('Width'),s.getint('Height'),s.getint('Top'),s.getint('Left'))",
       path});
  ASSERT_TRUE(py.Succeeded()) << py.Describe();
  EXPECT_EQ(py.Out, "512 633 42 31\n");
  // The next pane opens where the last one was.
  TIniFile ini(U16(path));
  TfrmQELRevisionPane* pane = Open(&ini);
  EXPECT_EQ(pane->GetLeft(), 31);
  EXPECT_EQ(pane->GetTop(), 42);
  EXPECT_EQ(pane->GetWidth(), 512);
  EXPECT_EQ(pane->GetHeight(), 633);
  delete pane;
}

TEST_F(RevisionPane, WithoutAnIniFileThePaneIs465By800AndWritesNothing)
{
  namespace fs = std::filesystem;
  const std::string dir = qeltest::TempDir();
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TfrmQELRevisionPane* pane = Open();
  EXPECT_EQ(pane->GetWidth(), 465);
  EXPECT_EQ(pane->GetHeight(), 800);
  pane->Close();
  QELLinuxProcessMessages();
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir)) << "no file was written";
  EXPECT_FALSE(bool(Main()->GetRevision()->FChangedEvent));
}

TEST_F(RevisionPane, EditsInTheEditorEmptyTheListAndCollectAfterTheWork)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TfrmQELRevisionPane* pane = Open();
  const int32_t entries = Entries(pane);
  ASSERT_GT(entries, 0);
  // A record destroyed outside the manager's work: the pane forgets the
  // listed ranges at once and collects when the queue runs.
  Main()->GetRevision()->RevisionDeleted(Main()->GetRevision()->GetRanges()->GetItems(0)->FRevision);
  EXPECT_EQ(Entries(pane), 0);
  QELLinuxProcessMessages();
  EXPECT_EQ(Entries(pane), entries);
}

TEST_F(RevisionPane, ReloadingTheDocumentUnderAnOpenPaneIsSafe)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  TfrmQELRevisionPane* pane = Open();
  const int32_t entries = Entries(pane);
  ASSERT_GT(entries, 2);
  // The ranges the list holds are freed with the old content.
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  pane->lbRev->Invalidate();
  pane->RenderSurface();
  ClickListRow(*pane, u"lbRev", 2);
  EXPECT_EQ(Entries(pane), entries);
  EXPECT_EQ(pane->GetFocusRevision(), Main()->GetRevision()->GetRanges()->GetItems(1));
  TQELTestDriver::Click(*pane, u"btnAccept");
  EXPECT_EQ(Entries(pane), entries - 2);
}

TEST_F(RevisionPane, AnArabicDocumentWithTrackedChangesStaysClean)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/oxpt-RP051-Arabic.docx"));
  TfrmQELRevisionPane* pane = Open();
  ASSERT_GT(Entries(pane), 0);
  // Every row painted once, a list page at a time.
  const int32_t page = std::max(1, pane->lbRev->GetHeight() / pane->lbRev->GetItemHeight());
  for (int32_t i = 0; i < Entries(pane); i += page) {
    pane->lbRev->SetTopIndex(i);
    pane->RenderSurface();
  }
  // Some of each kind of work; every range would take minutes.
  for (const char16_t* button : {u"btnAccept", u"btnReject"})
    for (int32_t i = 0; i < 12 && Entries(pane) > 0; ++i) {
      const int32_t before = Entries(pane);
      ClickListRow(*pane, u"lbRev", Entries(pane) / 2 & ~1);
      TQELTestDriver::Click(*pane, button);
      EXPECT_LT(Entries(pane), before);
    }
  pane->RenderSurface();
  TQELTestDriver::Click(*pane, u"btnReload");
  EXPECT_EQ(Entries(pane), 2 * Main()->GetRevision()->GetRanges()->Count());
}

}  // namespace
