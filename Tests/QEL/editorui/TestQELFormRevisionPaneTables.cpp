// The revision pane on a document whose tracked changes include tables,
// paragraph marks, table rows and moves with changes nested in the moved
// text (a move range that ends after a table's last row, in a merged
// cell): every range accepted (rejected) through the pane and the document
// saved must read, by pandoc, as pandoc's own accepting (rejecting) of the
// original.
//
// pandoc reads a change nested in a change as nothing. For a deletion
// inside the place a move came from that loses text a reviewer keeps when
// rejecting (the move and the deletion are both undone), so pandoc judges a
// copy of the original in which those deletions are unwrapped into the
// move's own runs; every other nesting pandoc already reads as a reviewer
// sees it (the text goes either way).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Linux/Messages_Linux.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editorui/QELFormRevisionPaneVcl.h"
#include "TestQELFormSupport.h"

namespace {

std::string PaneTablesPandoc(const std::string& ADocx, const std::string& ATrack)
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

// A copy of ADocx whose deletions nested in a move's origin are unwrapped
// (python3's zipfile; the other parts are copied as they are).
std::string RaUnwrapDeletionsInMoves(const std::string& ADocx)
{
  static const char* const kScript =
      "import re, sys, zipfile\n"
      "def unwrap(m):\n"
      "    return re.sub(r'<w:del\\b[^>]*>|</w:del>', '', m.group(0))\n"
      "with zipfile.ZipFile(sys.argv[1]) as zi, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as zo:\n"
      "    for item in zi.infolist():\n"
      "        data = zi.read(item.filename)\n"
      "        if item.filename == 'word/document.xml':\n"
      "            data = re.sub(r'<w:moveFrom\\b[^>]*>.*?</w:moveFrom>', unwrap, data.decode('utf-8'),\n"
      "                          flags=re.S).encode('utf-8')\n"
      "        zo.writestr(item, data)\n";
  const std::string out = qeltest::TempDir() + "/judged.docx";
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", kScript, ADocx, out});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return out;
}

using RevisionPaneTables = qelformtest::FormDocFixture;

TEST_F(RevisionPaneTables, AcceptingOrRejectingEveryRangeReadsAsPandocDoesIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string file = "corpus-extra/docx/oxpt-RA001-Tracked-Revisions-01.docx";
  const std::string judged = RaUnwrapDeletionsInMoves(qeltest::DataPath(file));
  // The copy differs from the original where it must: rejected, the
  // original reads without the text of those deletions.
  ASSERT_NE(PaneTablesPandoc(judged, "reject"), PaneTablesPandoc(qeltest::DataPath(file), "reject"));
  int n = 0;
  for (const char* track : {"accept", "reject"}) {
    SCOPED_TRACE(track);
    Writer->LoadFromFile(qeltest::DataPath16(file));
    auto* pane = new TfrmQELRevisionPane(nullptr);
    G_FrmRevisionPane = pane;
    pane->Execute(nullptr, Main());
    const std::u16string button = std::string(track) == "accept" ? u"btnAccept" : u"btnReject";
    // A change nested in moved text is listed once the move is settled, so
    // a press may lengthen the list; the list still runs empty.
    for (int32_t guard = 0; pane->lbRev->GetItems().Count() > 0 && guard < 1000; ++guard) {
      qelformtest::ClickListRow(*pane, u"lbRev", 0);
      ASSERT_NE(pane->GetFocusRevision(), nullptr);
      TQELTestDriver::Click(*pane, button);
    }
    ASSERT_EQ(pane->lbRev->GetItems().Count(), 0);
    pane->Close();
    QELLinuxProcessMessages();
    const std::string saved = SaveDocx("tables" + std::to_string(n++) + ".docx");
    EXPECT_EQ(PaneTablesPandoc(saved, "all"), PaneTablesPandoc(judged, track));
  }
}

}  // namespace
