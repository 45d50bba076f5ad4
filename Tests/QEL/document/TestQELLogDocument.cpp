/*
 * Checks the document object that joins a paragraph body to its stores. A document made without a
 * parent builds its own section, styles, numberings and bookmarks, while one made with a root as
 * second argument hands out the root's objects and keeps a separate body. The tests build both
 * kinds, change one and read the other, and also follow paragraph stepping, the dirty flag, ANSI
 * text and field updates. The paper size hook is a global, so tests that set it do so through a
 * guard object.
 */
#include "QEL/document/QELLogDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Installs a paper-size hook for one test and puts the previous one back.
class PaperHook {
 public:
  // The member initialiser copies the current global before the body overwrites it; the other way
  // round the destructor would put back the new hook.
  explicit PaperHook(TQELPrinterPaperSize AHook) : FSaved(QELPrinterPaperSize) { QELPrinterPaperSize = std::move(AHook); }
  ~PaperHook() { QELPrinterPaperSize = FSaved; }

 private:
  TQELPrinterPaperSize FSaved;
};

TQELCharRunSimpleField* AddField(TQELLogPara* APara, const std::u16string& AInstr)
{
  return APara->GetCharRuns()->AddSimpleField(nullptr, CreateSimpleField(AInstr).release(), true);
}

class LogDocumentTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
};

TEST_F(LogDocumentTest, DefaultPageFollowsThePaperHook)
{
  // Ordered comparisons with NaN are false, so a plain test for W <= 0 would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sizes come from the hook in millimetres and leave the section in points: 215.9 * 72 / 25.4 =
  // 612 and 279.4 * 72 / 25.4 = 792. The other expected pair is 210 x 297 mm. One bad dimension
  // discards both, so 215.9 x 0 does not give a page 612 wide.
  struct Case {
    const char* Name;
    bool Installed;
    double W, H;
    double ExpW, ExpH;
  } cases[] = {
      {"no hook", false, 0, 0, 595.2755905511812, 841.8897637795276},
      {"0 x 0", true, 0, 0, 595.2755905511812, 841.8897637795276},
      {"width only", true, 215.9, 0, 595.2755905511812, 841.8897637795276},
      {"negative", true, -1, 279.4, 595.2755905511812, 841.8897637795276},
      {"not a number", true, nan, 279.4, 595.2755905511812, 841.8897637795276},
      {"letter", true, 215.9, 279.4, 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PaperHook hook(c.Installed ? TQELPrinterPaperSize([&c](double& AW, double& AH) {
      AW = c.W;
      AH = c.H;
      return true;
    })
                               : TQELPrinterPaperSize());
    TQELLogDocument doc(&Errors, nullptr);
    EXPECT_NEAR(doc.GetSEP()->GetPageWidth(), c.ExpW, 1e-9);
    EXPECT_NEAR(doc.GetSEP()->GetPageHeight(), c.ExpH, 1e-9);
  }
}

TEST_F(LogDocumentTest, NewRootDocumentHasDefaultSectionAndEmptyBody)
{
  PaperHook hook(nullptr);
  TQELLogDocument doc(&Errors, nullptr);
  const TQELSEP* sep = doc.GetSEP();
  // 25 mm is 25 * 72 / 25.4 = 70.866 pt; the header and footer distances below are half of that.
  for (double m : {sep->GetMargLeft(), sep->GetMargTop(), sep->GetMargRight(), sep->GetMargBottom()})
    EXPECT_DOUBLE_EQ(m, 70.86614173228347);
  EXPECT_DOUBLE_EQ(sep->GetMargHeader(), 35.43307086614173);
  EXPECT_DOUBLE_EQ(sep->GetMargFooter(), 35.43307086614173);
  EXPECT_FALSE(sep->GetLandscape());
  EXPECT_EQ(doc.GetLogParas()->Count(), 0);
  EXPECT_FALSE(doc.GetDirty());
  EXPECT_EQ(doc.GetParaManager()->FDOP, doc.GetDOP());
  EXPECT_DOUBLE_EQ(doc.Width(), sep->GetClientWidth());
  // The master paragraph record is reset to the 1.08 / 8 pt defaults.
  EXPECT_DOUBLE_EQ(doc.GetMasterPAP()->FSpaceAfter, 8.0);
  EXPECT_EQ(doc.GetTempCHPX(), doc.GetParaManager()->FTempCHPX.get());
}

// Pointers are compared instead of contents, because equal copies would pass a content check and
// still drift apart on the next change. The body is the exception and must differ.
TEST_F(LogDocumentTest, SubDocumentSharesEveryStoreOfItsRoot)
{
  TQELLogDocument root(&Errors, nullptr);
  TQELLogDocument sub(&Errors, &root);
  EXPECT_EQ(sub.GetParentDoc(), &root);
  EXPECT_EQ(sub.GetStyles(), root.GetStyles());
  EXPECT_EQ(sub.GetNumberings(), root.GetNumberings());
  EXPECT_EQ(sub.GetBookmarks(), root.GetBookmarks());
  EXPECT_EQ(sub.GetHyperlinks(), root.GetHyperlinks());
  EXPECT_EQ(sub.GetPermissions(), root.GetPermissions());
  EXPECT_EQ(sub.GetComments(), root.GetComments());
  EXPECT_EQ(sub.GetPictures(), root.GetPictures());
  EXPECT_EQ(sub.GetShapeTypes(), root.GetShapeTypes());
  EXPECT_EQ(sub.GetParaManager(), root.GetParaManager());
  EXPECT_EQ(sub.GetDOP(), root.GetDOP());
  EXPECT_NE(sub.GetLogParas(), root.GetLogParas());

  // A style added through either is seen by both; the section is one object.
  sub.GetStyles()->AddPara(u"FromSub");
  EXPECT_NE(root.GetStyles()->Find(u"FromSub"), nullptr);
  sub.GetSEP()->SetLandscape(true);
  EXPECT_TRUE(root.GetSEP()->GetLandscape());
  EXPECT_EQ(sub.GetMasterCHP(), root.GetMasterCHP());
}

// Clearing a sub document may empty just its own body. Several of the root's stores get an entry
// first, so a Clear that reached through the shared pointers would show up.
TEST_F(LogDocumentTest, ClearOfSubDocumentKeepsTheSharedStores)
{
  TQELLogDocument root(&Errors, nullptr);
  root.SetPlainText(u"root text");
  root.GetStyles()->AddPara(u"Kept");
  root.GetNumberings()->AddNewBullet(u"*");
  root.GetHyperlinks()->Add(u"https://example.org/", ahtURL);
  root.GetBookmarks()->Add(u"mark", nullptr);
  root.GetDOP()->FColor = 0x123456;
  {
    // The inner scope ends before the root is checked, so the checks cover the sub document's
    // destructor as well as its Clear.
    TQELLogDocument sub(&Errors, &root);
    sub.SetPlainText(u"sub text");
    sub.Clear();
    EXPECT_EQ(sub.GetLogParas()->Count(), 0);
  }
  EXPECT_NE(root.GetStyles()->Find(u"Kept"), nullptr);
  EXPECT_EQ(root.GetNumberings()->Count(), 1);
  EXPECT_EQ(root.GetHyperlinks()->Count(), 1);
  EXPECT_NE(root.GetBookmarks()->Find(u"mark"), nullptr);
  EXPECT_EQ(root.GetDOP()->FColor, 0x123456u);
  EXPECT_EQ(root.GetPlainText(), u"root text");

  // The root's own Clear empties the body and the stores.
  TQELBookmark* mark = root.GetBookmarks()->Find(u"mark");
  root.Clear();
  delete mark;  // Clear forgets bookmarks without freeing them
  EXPECT_EQ(root.GetLogParas()->Count(), 0);
  EXPECT_EQ(root.GetStyles()->Find(u"Kept"), nullptr);
  EXPECT_EQ(root.GetNumberings()->Count(), 0);
  EXPECT_EQ(root.GetHyperlinks()->Count(), 0);
  EXPECT_EQ(root.GetBookmarks()->Count(), 0);
  EXPECT_EQ(root.GetDOP()->FColor, 0xFFFFFFu);
}

TEST_F(LogDocumentTest, IteratesTheBodyAndIsNoCell)
{
  TQELLogDocument doc(&Errors, nullptr);
  doc.SetFileText(u"one\rtwo\rthree");
  TQELLogPara* first = doc.FirstPara();
  TQELLogPara* last = doc.LastPara();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), u"one");
  EXPECT_EQ(last->GetText(), u"three");
  TQELLogPara* second = doc.NextPara(first);
  EXPECT_EQ(second->GetText(), u"two");
  // Outside a table a row step is the same as a paragraph step, while the cell steps below have
  // nowhere to go and answer null.
  EXPECT_EQ(doc.NextRow(first), second);
  EXPECT_EQ(doc.PrevRow(second), first);
  EXPECT_EQ(doc.PrevPara(first), nullptr);
  EXPECT_EQ(doc.NextPara(last), nullptr);
  EXPECT_EQ(doc.NextCell(), nullptr);
  EXPECT_EQ(doc.PrevCell(), nullptr);
  EXPECT_EQ(doc.NextCellDown(), nullptr);
  EXPECT_EQ(doc.NextCellUp(), nullptr);
  EXPECT_EQ(doc.NextCellLeft(), nullptr);
  EXPECT_EQ(doc.NextCellRight(), nullptr);
  EXPECT_EQ(doc.GetTableCell(), nullptr);
}

TEST_F(LogDocumentTest, BodyChangesMarkTheDocumentDirty)
{
  TQELLogDocument doc(&Errors, nullptr);
  doc.SetPlainText(u"abc");
  // Setting the text may already raise the flag, so it is lowered here to tie the last check to
  // InsertText.
  doc.SetDirty(false);
  doc.FirstPara()->InsertText(u"x", 2);
  EXPECT_TRUE(doc.GetDirty());
}

TEST_F(LogDocumentTest, AnsiTextRoundTrips)
{
  TQELLogDocument doc(&Errors, nullptr);
  // Bytes E9 and 80 are e acute and the euro sign in Windows-1252. A lone CR parts the paragraphs
  // on input; on output each paragraph ends in CR LF, the last one too.
  doc.SetFileTextAnsi("caf\xE9\r\x80uro\tend");
  EXPECT_EQ(doc.GetFileText(), u"caf\u00E9\r\n\u20ACuro\tend\r\n");
  EXPECT_EQ(doc.GetFileTextAnsi(), "caf\xE9\r\n\x80uro\tend\r\n");
}

TEST_F(LogDocumentTest, UpdateFieldsReachesNestedTablesButNotSubDocuments)
{
  TQELLogDocument doc(&Errors, nullptr);
  TQELLogParas* body = doc.GetLogParas();
  TQELLogPara* p = body->AppendPara(u"Today ");
  TQELCharRunSimpleField* top = AddField(p, u"DATE");
  TQELTable* outer = body->AddTable(2, 2);
  TQELTable* inner = outer->GetCells(1, 1)->GetParas()->AddTable(1, 1);
  TQELCharRunSimpleField* nested = AddField(inner->GetCells(0, 0)->GetParas()->GetParas(0), u"DATE");
  TQELCharRunSimpleField* ref = AddField(outer->GetCells(0, 0)->GetParas()->GetParas(0), u"REF mark");
  TQELCharRunSimpleField* unknown = AddField(p, u"WHATEVER \\* MERGEFORMAT");
  TQELCharRunSimpleField* page = AddField(p, u"PAGE");
  page->SetRawText(u"7");

  // Declared after doc, so it is destroyed first, while the root whose stores it shares still
  // exists.
  TQELLogDocument header(&Errors, &doc);
  TQELCharRunSimpleField* inHeader = AddField(header.GetLogParas()->AppendPara(u"h"), u"DATE");
  // A known old result in these fields tells an updated field from one left alone.
  for (TQELCharRunSimpleField* f : {top, nested, ref, unknown, inHeader}) f->SetRawText(u"old");

  doc.UpdateFields();
  // The expected date is read from the field itself, which keeps the test independent of the clock
  // and the date format.
  const std::u16string today = top->GetSimpField()->AsText();
  EXPECT_FALSE(today.empty());
  EXPECT_EQ(top->GetRawText(), today);
  EXPECT_EQ(nested->GetRawText(), today);
  EXPECT_EQ(ref->GetRawText(), u"<<REF>>");
  EXPECT_EQ(unknown->GetRawText(), u"old");  // its result, never its instruction
  EXPECT_EQ(page->GetRawText(), u"");
  EXPECT_EQ(inHeader->GetRawText(), u"old");
}

}  // namespace
