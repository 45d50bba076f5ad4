#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QEL/windows/QELPlatform_Win.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor_Observers.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/formats/QELReadRTF.h"
#include "EditorFixture.h"
#include "TestSupport.h"
#include "OracleSupport.h"

namespace {

class EditorClipboardTest : public EditorFixture {
 protected:
  void SetUp() override
  {
    Clip = dynamic_cast<TQELClipboardWin*>(G_QELClipboard);
    ASSERT_NE(Clip, nullptr);
    Clip->Clear();
  }

  TQELClipboardWin* Clip = nullptr;

  void SetParas(const std::vector<std::u16string>& ATexts)
  {
    // Paragraphs made while tracking would carry format changes.
    Doc.GetRevision()->SetTrackChanges(false);
    Doc.Clear();
    for (const auto& t : ATexts) Doc.AppendPara(t);
    Caret->Assign(Para(0), 1);
  }
  std::u16string Text() const { return Doc.GetLogParas()->GetPlainText(); }
  void Select(int32_t AP1, int32_t AC1, int32_t AP2, int32_t AC2)
  {
    Sels->Clear();
    Sels->Add(Para(AP1), AC1, Para(AP2), AC2);
  }
  void PutCaret(int32_t APara, int32_t ACharPos)
  {
    Sels->Clear();
    Caret->Assign(Para(APara), ACharPos);
  }

  // Every run of the body with a revision of AType, as text; revision marks
  // show as "|".
  std::u16string RunsOf(TQELRevisionType AType)
  {
    std::u16string s;
    for (TQELLogPara* p = Doc.GetLogParas()->First(); p; p = ReadingNext(p))
      for (int32_t i = 0; i < p->Count(); ++i) {
        TQELCharRun* cr = p->GetItems(i);
        if (!cr->HasAnyRevision(AType)) continue;
        s += cr->Type_() == acrtLinked ? std::u16string(u"|") : cr->GetRawText();
      }
    return s;
  }

  // Deletes the first selection under tracking and reports the range as
  // the editor's delete command does.
  void DeleteTracked()
  {
    TQELLogSelection* sel = Sels->First();
    TQELLogPara* p1 = sel->GetFirst()->FPara;
    TQELLogPara* p2 = sel->GetLast()->FPara;
    const int32_t c1 = sel->GetFirst()->FCharPos;
    const int32_t c2 = sel->GetLast()->FCharPos;
    std::unique_ptr<TQELRevisionData> rec = Doc.MakeRevision(artDelete);
    Sels->Delete(rec.get());
    Doc.TrackDeletedRange(p1, p2, p1->GetCharRuns()->FindAbsolute(c1, true),
                          p2->GetCharRuns()->FindAbsolute(std::max(1, c2 - 1), true));
  }

  bool HasPasteMarkers()
  {
    TQELLogPara* p = nullptr;
    TQELCharRun* cr = nullptr;
    return Doc.GetLogParas()->FindMarker(0, 10000, p, cr) || Doc.GetLogParas()->FindMarker(0, 10001, p, cr);
  }
};

// The text goes out and comes back exactly, paragraph marks included,
// and the caret ends right after the pasted text.
TEST_F(EditorClipboardTest, CopyPasteRoundTripKeepsTheTextExactly)
{
  struct Case {
    int32_t P1, C1, P2, C2;  // the copied range
    const char16_t* Copied;
    int32_t CaretPara, CaretPos;  // where it is pasted
    const char16_t* After;
    int32_t EndPara, EndPos;  // the caret afterwards
  } cases[] = {
      {0, 3, 2, 3, u"pha\r\nbeta\r\nga", 2, 6, u"alpha\r\nbeta\r\ngammapha\r\nbeta\r\nga", 4, 3},
      // A range that takes in a paragraph mark brings the mark along.
      {0, 1, 1, 1, u"alpha\r\n", 2, 3, u"alpha\r\nbeta\r\ngaalpha\r\nmma", 3, 1},
      {1, 1, 1, 5, u"beta", 0, 1, u"betaalpha\r\nbeta\r\ngamma", 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Copied));
    SetParas({u"alpha", u"beta", u"gamma"});
    Select(c.P1, c.C1, c.P2, c.C2);
    Doc.CmdClipboard(zocClipboardCopy, acfNone);
    EXPECT_FALSE(Clip->IsOpen());
    EXPECT_EQ(Clip->GetAsText(), c.Copied);
    EXPECT_TRUE(Clip->IsInternal());
    // RTF goes beside the text, and the paste below takes it first.
    EXPECT_TRUE(Clip->Formats()[acfRTF]);

    PutCaret(c.CaretPara, c.CaretPos);
    Doc.CmdClipboard(zocClipboardPaste, acfNone);
    EXPECT_FALSE(Clip->IsOpen());
    EXPECT_EQ(Text(), c.After);
    EXPECT_EQ(Caret->FPara, Para(c.EndPara));
    EXPECT_EQ(Caret->FCharPos, c.EndPos);
  }
}

// The insert event hears where pasted text starts.
TEST_F(EditorClipboardTest, PasteReportsTheInsertionStart)
{
  SetParas({u"abc"});
  Clip->OpenWrite();
  Clip->SetAsText(u"XY");
  Clip->Close();
  std::vector<int32_t> starts;
  Doc.FInsTextEvent = [&](TObject* ASender) { starts.push_back(dynamic_cast<TQELLogPos*>(ASender)->FCharPos); };
  PutCaret(0, 2);
  Doc.CmdClipboard(zocClipboardPaste, acfText);
  EXPECT_EQ(Text(), u"aXYbc");
  EXPECT_EQ(starts, std::vector<int32_t>{2});
  Doc.FInsTextEvent = nullptr;
}

// Under change tracking a cut followed by a paste of our own clipboard
// data is one move: the old text moved-from, the new copy moved-to, each
// between a pair of revision marks, and no marker run is left behind.
// The deletion is either the editor's cut or a tracked deletion made by
// hand that reports its range as the editor's delete command does.
TEST_F(EditorClipboardTest, CutAndPasteUnderTrackingBecomesAMove)
{
  const std::function<void()> cut = [&] { Doc.CmdClipboard(zocClipboardCut, acfNone); };
  const std::function<void()> copyAndDeleteByHand = [&] {
    Doc.CmdClipboard(zocClipboardCopy, acfNone);
    DeleteTracked();
  };
  // Text typed before the cut range moves its character positions.
  const std::function<void()> cutThenTypeBefore = [&] {
    Doc.CmdClipboard(zocClipboardCut, acfNone);
    TQELLogPos start(Para(0), 1);
    start.InsertText(u"zz");
  };
  struct Case {
    const char* Name;
    const std::function<void()>* Delete;
    int32_t P1, C1, P2, C2;
    const char16_t* Moved;
  } cases[] = {
      {"cut", &cut, 0, 5, 0, 9, u"two "},
      {"by hand", &copyAndDeleteByHand, 0, 5, 0, 9, u"two "},
      {"typed before", &cutThenTypeBefore, 0, 5, 0, 9, u"two "},
      {"by hand, two paragraphs", &copyAndDeleteByHand, 0, 9, 1, 5, u"threefour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetParas({u"one two three", u"four five"});
    Doc.GetRevision()->SetTrackChanges(true);
    Select(c.P1, c.C1, c.P2, c.C2);
    (*c.Delete)();
    ASSERT_EQ(Doc.GetObservers()->Count(), 1);
    // Tracked: the text stays, marked deleted.
    EXPECT_EQ(RunsOf(artDelete), c.Moved);

    PutCaret(1, Para(1)->EndOfParaPos());
    Doc.CmdClipboard(zocClipboardPaste, acfNone);
    EXPECT_FALSE(Clip->IsOpen());
    EXPECT_FALSE(Doc.GetRevision()->GetIsWorking());
    EXPECT_FALSE(HasPasteMarkers());
    EXPECT_EQ(RunsOf(artDelete), u"");
    EXPECT_EQ(RunsOf(artMoveFrom), u"|" + std::u16string(c.Moved) + u"|");
    EXPECT_EQ(RunsOf(artMoveTo), u"|" + std::u16string(c.Moved) + u"|");
    // The caret stands right after the pasted text.
    EXPECT_EQ(Caret->FPara, Doc.GetLogParas()->Last());
    EXPECT_EQ(Caret->FCharPos, Doc.GetLogParas()->Last()->EndOfParaPos());

    // The two halves pair up: accepting them leaves the text moved.
    TQELRevision* rev = Doc.GetRevision();
    rev->Collect();
    ASSERT_EQ(rev->GetRanges()->Count(), 2);
    EXPECT_EQ(rev->GetRanges()->FindMove(rev->GetRanges()->GetItems(0)), rev->GetRanges()->GetItems(1));
    rev->AcceptAll();
    EXPECT_EQ(RunsOf(artMoveFrom) + RunsOf(artMoveTo), u"");
  }
}

// A paste of our own data whose text differs from the last cut is an
// ordinary tracked insertion.
TEST_F(EditorClipboardTest, OtherTextUnderTrackingIsAnInsertion)
{
  SetParas({u"one two three"});
  Doc.GetRevision()->SetTrackChanges(true);
  Select(0, 1, 0, 4);  // "one"
  Doc.CmdClipboard(zocClipboardCopy, acfNone);
  Select(0, 5, 0, 9);  // "two " deleted, but "one" is on the clipboard
  DeleteTracked();
  ASSERT_EQ(Doc.GetObservers()->Count(), 1);
  PutCaret(0, Para(0)->EndOfParaPos());
  Doc.CmdClipboard(zocClipboardPaste, acfNone);
  EXPECT_EQ(RunsOf(artInsert), u"one");
  EXPECT_EQ(RunsOf(artMoveFrom) + RunsOf(artMoveTo), u"");
  EXPECT_FALSE(HasPasteMarkers());
  EXPECT_EQ(Caret->FCharPos, Para(0)->EndOfParaPos());
}

// A paste whose reader fails (malformed RTF) fails clearly and leaves the
// clipboard, the revision manager and the document as they were.
TEST_F(EditorClipboardTest, FailedPasteClosesEverythingAndChangesNothing)
{
  SetParas({u"keep this"});
  Clip->OpenWrite();
  // A closing brace before the document's first group.
  Clip->SetData(Clip->RegisterFormat(u"Rich Text Format"), "}{\\rtf1 {\\b rich} text}");
  Clip->SetAsHTML(u"<html><body>web</body></html>");
  Clip->SetAsText(u"plain");
  Clip->Close();
  Doc.GetRevision()->SetTrackChanges(true);
  Select(0, 1, 0, 5);
  EXPECT_THROW(Doc.CmdClipboard(zocClipboardPaste, acfRTF), EQELRtfError);
  EXPECT_FALSE(Clip->IsOpen());
  EXPECT_FALSE(Doc.GetRevision()->GetIsWorking());
  EXPECT_EQ(Text(), u"keep this");
  EXPECT_EQ(RunsOf(artDelete), u"");
  // Left to choose, the paste takes the best format it can read: the HTML
  // over the text.
  Clip->OpenWrite();
  Clip->SetAsHTML(u"<html><body>web</body></html>");
  Clip->SetAsText(u"plain");
  Clip->Close();
  PutCaret(0, 1);
  Doc.CmdClipboard(zocClipboardPaste, acfNone);
  EXPECT_EQ(Text(), u"webkeep this");
  EXPECT_FALSE(Clip->IsOpen());
}

// A selected graphic goes to the clipboard as its picture: bitmap data only.
TEST_F(EditorClipboardTest, CopyingASelectedGraphicPlacesItsBitmap)
{
  SetParas({u"x"});
  TQELGraphicPicture* g = Doc.AppendPictureUI(U16(qeltest::DataPath("images/sample.png")));
  ASSERT_NE(g, nullptr);
  Sels->Clear();
  Sels->Select(g);
  Doc.CmdClipboard(zocClipboardCopy, acfNone);
  EXPECT_FALSE(Clip->IsOpen());
  const TQELHasClipboardFormat has = Clip->Formats();
  EXPECT_TRUE(has[acfBitmap]);
  EXPECT_FALSE(has[acfText]);
  EXPECT_FALSE(has[acfRTF]);
  std::unique_ptr<TStream> bmp = Clip->GetAsStreamBMP();
  ASSERT_NE(bmp, nullptr);
  const std::string bytes = bmp->ReadRemaining();
  ASSERT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_TRUE(qeltest::RequireProgram("identify", "imagemagick"));
  if (qeltest::HaveProgram("identify")) {
    const std::string file = qeltest::TempDir() + "/clip.bmp";
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(qeltest::RunCommand("identify -format '%wx%h' " + file), "37x23");
  }
}

// Bitmap data go in as an inline picture; the caret steps over it.
TEST_F(EditorClipboardTest, PastingABitmapInsertsAPicture)
{
  SetParas({u"ab"});
  TMemoryStream bmp;
  bmp.LoadFromFile(U16(qeltest::DataPath("images/sample_24.bmp")));
  Clip->OpenWrite();
  Clip->SetAsStreamBMP(bmp);
  Clip->Close();
  PutCaret(0, 2);
  Doc.CmdClipboard(zocClipboardPaste, acfNone);
  EXPECT_FALSE(Clip->IsOpen());
  TQELCharRun* run = Para(0)->GetCharRuns()->FindAbsolute(2, true);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->Type_() == acrtPicture || run->Type_() == acrtGraphic);
  EXPECT_EQ(Para(0)->EndOfParaPos(), 4);
  EXPECT_EQ(Caret->FCharPos, 3);
}

TEST_F(EditorClipboardTest, PastePlainWithEmptyTextDoesNothing)
{
  SetParas({u"abc"});
  Doc.SetRepaint(false);
  Doc.CmdClipboard(zocClipboardPastePlain, acfNone);
  EXPECT_EQ(Text(), u"abc");
  EXPECT_FALSE(Doc.GetRepaint());
  EXPECT_FALSE(Clip->IsOpen());
}

// A remembered range is forgotten when a run at either end is freed, and
// when the editor is cleared.
TEST_F(EditorClipboardTest, ObserverIsForgottenWhenItsRunGoes)
{
  SetParas({u"one", u"two"});
  Doc.TrackDeletedRange(Para(0), Para(1), Para(0)->GetItems(0), Para(1)->GetItems(0));
  ASSERT_EQ(Doc.GetObservers()->Count(), 1);
  Para(1)->GetCharRuns()->Delete(0);
  EXPECT_EQ(Doc.GetObservers()->Count(), 0);

  Doc.TrackDeletedRange(Para(0), Para(0), Para(0)->GetItems(0), Para(0)->GetItems(0));
  Doc.TrackDeletedRange(Para(0), Para(0), Para(0)->GetItems(0), Para(0)->GetItems(0));
  EXPECT_EQ(Doc.GetObservers()->Count(), 1);  // one at most
  Doc.Clear();
  EXPECT_EQ(Doc.GetObservers()->Count(), 0);
}

// ---- Lists on the clipboard ----------------------------------------------------------------

// The list kinds the clipboard carries, each made as a list of its own.
struct ListKind {
  const char* Name;
  std::function<TQELNumbering*(TQELNumberings*)> Make;
};

const std::vector<ListKind>& ListKinds()
{
  static const std::vector<ListKind> kinds = {
      {"numbers", [](TQELNumberings* N) { return N->AddNewNumbering(anstDecimal); }},
      {"numbers from 5 in parentheses",
       [](TQELNumberings* N) {
         TQELNumbering* l = N->AddNewNumbering(anstDecimalParen);
         l->FStartVal = 5;
         l->FHasStart = true;
         return l;
       }},
      {"bullets", [](TQELNumberings* N) { return N->AddNewBullet(u"\uF06C"); }},
      {"the second level of a multilevel list",
       [](TQELNumberings* N) { return N->AddNewMultilevel(amls_1_1_1)->FNumList->GetItems(1); }},
      {"centred upper letters",
       [](TQELNumberings* N) {
         TQELNumbering* l = N->AddNewNumbering(anstUpperLetter);
         l->FAlign = zoptaCenter;
         return l;
       }},
  };
  return kinds;
}

TQELNumberingBase* ListLevelOf(TQELLogPara* APara)
{
  return APara && APara->GetPAPX() ? APara->GetPAPX()->GetNumbering() : nullptr;
}

// List paragraphs copied and pasted within their document stay in the
// lists they came from: no paste adds a definition, however often it is
// made, and two lists alike in every level stay two lists.
TEST_F(EditorClipboardTest, PastedListParagraphsStayInTheirListsAndAddNoDefinitions)
{
  for (const ListKind& k : ListKinds()) {
    SCOPED_TRACE(k.Name);
    SetParas({u"one", u"two", u"plain", u"three", u"end"});
    TQELNumberings* nums = Doc.GetNumberings();
    TQELNumbering* first = k.Make(nums);
    TQELNumbering* second = k.Make(nums);
    ASSERT_NE(first->FNumList, second->FNumList);
    Para(0)->AddPAPX()->SetNumbering(first);
    Para(1)->AddPAPX()->SetNumbering(first);
    Para(3)->AddPAPX()->SetNumbering(second);
    const int32_t lists = nums->Count();
    // "one" to "three", its mark included.
    Select(0, 1, 4, 1);
    Doc.CmdClipboard(zocClipboardCopy, acfNone);
    for (int32_t round = 1; round <= 3; ++round) {
      PutCaret(4 * round, 1);
      Doc.CmdClipboard(zocClipboardPaste, acfNone);
      EXPECT_EQ(nums->Count(), lists) << "paste " << round;
    }
    ASSERT_EQ(Doc.GetLogParas()->Count(), 17);
    for (int32_t i = 0; i < 16; ++i) {
      SCOPED_TRACE(U8(Para(i)->GetPlainText()));
      const TQELNumberingBase* expected = i % 4 == 2 ? nullptr : i % 4 == 3 ? second : first;
      EXPECT_EQ(ListLevelOf(Para(i)), expected);
    }
  }
}

// A list written by another document is the list it names here only when
// this document has one alike in every level the clipboard states at that
// place; else the pasted paragraphs get a list of their own made as that
// document's.
TEST_F(EditorClipboardTest, ListsOfAnotherDocumentArePastedAsTheirOwn)
{
  struct Case {
    const char* Name;
    std::function<void(TQELNumbering*)> Change;  // the other document's list, made as ours
    bool Joins;
  } cases[] = {
      {"alike in every level", [](TQELNumbering*) {}, true},
      {"bullets", [](TQELNumbering* L) { L->FStyle = anstBullet, L->FText = u"\u2022"; }, false},
      {"another start", [](TQELNumbering* L) { L->FStartVal = 3, L->FHasStart = true; }, false},
      {"another text", [](TQELNumbering* L) { L->FText = u"(%1)"; }, false},
      {"right aligned", [](TQELNumbering* L) { L->FAlign = zoptaRight; }, false},
      {"another deeper level", [](TQELNumbering* L) { L->FNumList->GetItems(4)->FStyle = anstUpperRoman; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetParas({u"ours", u"end"});
    TQELNumbering* ours = Doc.GetNumberings()->AddNewNumbering(anstDecimal);
    Para(0)->AddPAPX()->SetNumbering(ours);
    TQELLogDocEditor other(aldtMain, &Errors, nullptr);
    TQELNumbering* theirs = other.GetNumberings()->AddNewNumbering(anstDecimal);
    c.Change(theirs);
    other.AppendPara(u"theirs")->AddPAPX()->SetNumbering(theirs);
    other.AppendPara(u"");
    other.GetSelections()->Add(other.GetLogParas()->GetParas(0), 1, other.GetLogParas()->GetParas(1), 1);
    other.CmdClipboard(zocClipboardCopy, acfNone);

    PutCaret(1, 1);
    Doc.CmdClipboard(zocClipboardPaste, acfNone);
    ASSERT_EQ(U8(Para(1)->GetPlainText()), "theirs");
    auto* pasted = dynamic_cast<TQELNumbering*>(ListLevelOf(Para(1)));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Doc.GetNumberings()->Count(), c.Joins ? 1 : 2);
    EXPECT_EQ(pasted == ours, c.Joins);
    EXPECT_EQ(pasted->FStyle, theirs->FStyle);
    EXPECT_EQ(pasted->StartValue(), theirs->StartValue());
    EXPECT_EQ(U8(pasted->FText), U8(theirs->FText));
    EXPECT_EQ(pasted->FAlign, theirs->FAlign);
    EXPECT_EQ(pasted->FNumList->GetItems(4)->FStyle, theirs->FNumList->GetItems(4)->FStyle);
  }
}

}  // namespace
