/*
 * Runs editor commands for tables, graphics, revisions and page settings against a small in-memory
 * document and checks the resulting model, caret, selection and the dirty and repaint flags. Each
 * test builds a body, places the caret or marks a graphic as selected, clears the flags where they
 * matter, issues a command and reads the state back. The graphic and revision fixtures derive from
 * the table fixture to share its helpers, and prepare their content in SetUp. GoogleTest creates a
 * new fixture object per test, so state carries over only between the steps and loop passes inside
 * one test.
 */
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "EditorFixture.h"
#include "TestSupport.h"

namespace {

class EditorTableCmdsTest : public EditorFixture {
 protected:

  // Call this after the setup and right before the command under test; otherwise flags raised
  // while building the body could be mistaken for the command's own.
  void ResetFlags()
  {
    Doc.SetDirty(false);
    Doc.SetRepaint(false);
  }
  // A fresh body: a paragraph and a table of ACols x ARows, the caret in cell (0, 0).
  TQELTable* MakeTable(int32_t ACols, int32_t ARows)
  {
    Doc.Clear();
    Doc.AppendPara(u"x");
    TQELTable* t = Doc.GetLogParas()->AddTable(ACols, ARows);
    // Cells are addressed as (column, row) from 0, while character positions start at 1, so this
    // is the start of the first cell's text. The Clear above drops the previous body, so a table
    // pointer from an earlier call must not be used again.
    Caret->Assign(t->GetCells(0, 0)->GetParas()->First(), 1);
    return t;
  }
  // Text of a tracked deletion is still part of this string until the deletion is accepted;
  // paragraphs are separated by CR LF.
  std::u16string Text() const { return Doc.GetLogParas()->GetPlainText(); }
};

// ---- Tables ------------------------------------------------------------------------------

TEST_F(EditorTableCmdsTest, TableCommandsWorkOnTheCaretsTable)
{
  // Counts are those expected after one command on a fresh table of 2 columns and 3 rows: deleting
  // a column gives 1 x 3, inserting a row 2 x 4. The last two rows issue commands that, called
  // without further arguments, must leave both the table and the flags alone.
  struct Case {
    TQELCommand Cmd;
    int32_t Cols, Rows;  // afterwards
    bool Flags;          // dirty and repaint requested
  } cases[] = {
      {zocTableInsertColsLeft, 3, 3, true},  {zocTableInsertColsRight, 3, 3, true},
      {zocTableDeleteCol, 1, 3, true},       {zocTableDeleteColKeepTblSize, 1, 3, true},
      {zocTableDeleteRow, 2, 2, true},       {zocTableInsertRowsAbove, 2, 4, true},
      {zocTableInsertRowsBelow, 2, 4, true}, {zocTableSelect, 2, 3, true},
      {zocTableSplitCells, 2, 3, false},     {zocTableColWidth, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    TQELTable* t = MakeTable(2, 3);
    ResetFlags();
    Doc.CmdTable(c.Cmd);
    EXPECT_EQ(t->Count(), c.Rows);
    EXPECT_EQ(t->GetRows(0)->Count(), c.Cols);
    EXPECT_EQ(Doc.GetDirty(), c.Flags);
    EXPECT_EQ(Doc.GetRepaint(), c.Flags);
    ASSERT_NE(Caret->FPara, nullptr);
    // The delete cases remove the very cell the caret started in, so this proves the caret was
    // moved to a surviving cell of the same table.
    EXPECT_EQ(Caret->FPara->Cell()->Table(), t);
  }
}

TEST_F(EditorTableCmdsTest, TableSelectTakesTheWholeTable)
{
  TQELTable* t = MakeTable(2, 3);
  Doc.CmdTable(zocTableSelect);
  ASSERT_TRUE(Sels->HasSelection());
  EXPECT_EQ(Sels->GetFirstPos()->FPara, t->GetCells(0, 0)->GetParas()->First());
  // The selection is anchored in the first cell and the caret goes to the far end: with 2 columns
  // and 3 rows, that is cell (1, 2).
  EXPECT_EQ(Caret->FPara, t->GetCells(1, 2)->GetParas()->First());
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 2; ++c) EXPECT_TRUE(t->GetCells(c, r)->GetSelected());

  // Merging the selected cells of the first row leaves one cell there.
  Sels->Clear();
  // The caret stands in the cell that goes; it lands in the merged one.
  Sels->TableSelect(0, 0, 1, 0);
  // Selecting may raise flags as well; clearing them here makes the repaint check below speak for
  // the merge alone.
  ResetFlags();
  Doc.CmdTable(zocTableMergeCells);
  EXPECT_EQ(t->GetRows(0)->Count(), 1);
  // Only the first row was selected, so the second keeps its two cells and the rows now differ in
  // length.
  EXPECT_EQ(t->GetRows(1)->Count(), 2);
  EXPECT_EQ(Caret->FPara, t->GetCells(0, 0)->GetParas()->First());
  EXPECT_EQ(Caret->FCell, nullptr);
  EXPECT_FALSE(Sels->HasSelection());
  EXPECT_FALSE(Doc.GetRepaint());  // the handler itself asks for nothing
}

// Deleting a column by its cell: with KeepTblSize the table keeps its
// width. The caret standing in that column is never left in a freed cell.
TEST_F(EditorTableCmdsTest, DeletingTheColumnOfACell)
{
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TQELTable* t = MakeTable(3, 2);
    const double width = t->CalculatedWidth();
    // The caret is in row 1 while the command below is given the cell in row 0: they share only
    // the column, so the caret's cell goes because the whole column does.
    Caret->Assign(t->GetCells(1, 1)->GetParas()->First(), 1);
    Doc.CmdTable(keep ? zocTableDeleteColKeepTblSize : zocTableDeleteCol, t->GetCells(1, 0));
    EXPECT_EQ(t->GetRows(0)->Count(), 2);
    EXPECT_EQ(t->GetRows(1)->Count(), 2);
    if (keep)
      EXPECT_NEAR(t->CalculatedWidth(), width, 0.01);
    else
      EXPECT_LT(t->CalculatedWidth(), width - 1);
    ASSERT_NE(Caret->FPara, nullptr);
    // With column 1 of three removed, the former column 2 takes index 1. The caret therefore ends
    // in the right-hand neighbour of its old cell, in the same row.
    EXPECT_EQ(Caret->FPara->Cell(), t->GetCells(1, 1));
    EXPECT_TRUE(Doc.GetDirty());
  }
  // A table left without columns goes; the caret lands beside it.
  TQELTable* t = MakeTable(1, 1);
  Doc.CmdTable(zocTableDeleteCol, t->GetCells(0, 0));
  // MakeTable put the paragraph "x" before the table, so one remaining item means the table itself
  // is gone.
  EXPECT_EQ(Doc.GetLogParas()->Count(), 1);
  EXPECT_EQ(Caret->FPara, Para(0));
}

TEST_F(EditorTableCmdsTest, ColumnWidthAndRowHeight)
{
  TQELTable* t = MakeTable(2, 2);
  ResetFlags();
  // The integer is the index of the column or row and the floating-point number its new size.
  // Column 1 is not the caret's column, so the index decides, not the caret.
  Doc.CmdTable(zocTableColWidth, 1, 123.0);
  Doc.CmdTable(zocTableRowHeight, 0, 45.0);
  EXPECT_DOUBLE_EQ(t->GetColWidth(1), 123);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->FAHeight, 45);
  EXPECT_TRUE(Doc.GetDirty());
  EXPECT_TRUE(Doc.GetRepaint());
}

// ---- Graphics -------------------------------------------------------------------------------

class EditorGraphicCmdsTest : public EditorTableCmdsTest {
 protected:
  void SetUp() override
  {
    Doc.AppendPara(u"anchor");
    Caret->Assign(Para(0), 1);
    auto rect = std::make_unique<TQELGraphicRectangle>();
    rect->AddTextBox();
    // Ownership of the rectangle passes to the paragraph; Rect is a plain pointer, valid only
    // while that paragraph keeps the graphic. The cast relies on AddGraphic returning the object
    // it was handed.
    Rect = static_cast<TQELGraphicRectangle*>(Para(0)->AddGraphic(std::move(rect)));
    // Setting the state directly is enough for the commands to find the graphic; no selection is
    // made through Sels.
    Rect->FState = agosSelected;
  }
  TQELGraphicRectangle* Rect = nullptr;
};

TEST_F(EditorGraphicCmdsTest, NumberCommandsSetTheSelectedGraphic)
{
  // A getter per row lets one loop check values held in different places, such as the graphic
  // itself or its text box. The rows work on the same rectangle, so earlier values stay set while
  // later ones are tested.
  struct Case {
    TQELCommand Cmd;
    double Value;
    std::function<double(TQELGraphicRectangle*)> Get;
  } cases[] = {
      {zocGraphicWidth, 200, [](auto* g) { return g->GetWidth(); }},
      {zocGraphicHeight, 80, [](auto* g) { return g->GetHeight(); }},
      {zocGraphiOuterMargLeft, 4, [](auto* g) { return g->FOMargLeft; }},
      {zocGraphiOuterMargBottom, 6, [](auto* g) { return g->FOMargBottom; }},
      {zocGraphicPercentWidth, 0.5, [](auto* g) { return g->FPercentWidth; }},
      {zocGraphicLeft, 12, [](auto* g) { return g->FPosLeft; }},
      {zocGraphicTop, 13, [](auto* g) { return g->FPosTop; }},
      {zocGraphicStrokeWeight, 2.25, [](auto* g) { return g->FStrokeWeight; }},
      {zocGraphicRotate, 0.5, [](auto* g) { return g->GetAngle(); }},
      {zocGraphicFillAlpha, 0.25, [](auto* g) { return g->FFillAlpha; }},
      {zocGraphicTextBoxMargLeft, 3, [](auto* g) { return g->GetTextBox()->FMargLeft; }},
      {zocGraphicTextBoxMargBottom, 5, [](auto* g) { return g->GetTextBox()->FMargBottom; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    Doc.SetRepaint(false);
    Doc.Command(c.Cmd, c.Value);
    EXPECT_DOUBLE_EQ(c.Get(Rect), c.Value);
    EXPECT_TRUE(Doc.GetRepaint());
  }
}

TEST_F(EditorGraphicCmdsTest, IntegerCommandsTakeOnlyValuesOfTheirKind)
{
  // Taken tells whether the value is valid for its command. A value outside the range, such as 99
  // for the wrap or -1 for the relative height, must leave the old setting in place.
  struct Case {
    TQELCommand Cmd;
    int32_t Value;
    bool Taken;
    std::function<int64_t(TQELGraphicRectangle*)> Get;
  } cases[] = {
      {zocGraphicWrap, agowBehind, true, [](auto* g) { return g->FWrap; }},
      {zocGraphicWrap, 99, false, [](auto* g) { return g->FWrap; }},
      {zocGraphicHorizPosType, agoptPercent, true, [](auto* g) { return g->FHorizPosType; }},
      {zocGraphicVertPosRelative, agovprLine, true, [](auto* g) { return g->FVertPosRel; }},
      {zocGraphicHeightRelative, -1, false, [](auto* g) { return g->FHeightRel; }},
      {zocGraphicLineDashStyle, agldsDashDot, true, [](auto* g) { return g->FLineDashStyle; }},
      {zocGraphicStrokeColor, 0x123456, true, [](auto* g) { return g->FStrokeColor; }},
      {zocGraphicFillColor, 0x00FF00, true, [](auto* g) { return g->FFillColor; }},
      {zocGraphicTextBoxVertAlign, atbvaBottom, true, [](auto* g) { return g->GetTextBox()->FVertAlign; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    // Read before each command, because a rejected value is compared with whatever the previous
    // rows left there.
    const int64_t before = c.Get(Rect);
    ResetFlags();
    Doc.CmdGraphic(c.Cmd, c.Value);
    EXPECT_EQ(c.Get(Rect), c.Taken ? c.Value : before);
    // Holds for the rejected values too: the dirty flag shows that a command ran, not that
    // something changed.
    EXPECT_TRUE(Doc.GetDirty());
  }
  // Without a selected graphic nothing changes, but the flags are still set.
  Rect->FState = agosNormal;
  ResetFlags();
  Doc.CmdGraphic(zocGraphicWrap, int32_t(agowInLine));
  // agowBehind is left from the first row of the table above; the rejected 99 did not disturb it.
  // Reordering the wrap cases would break this line.
  EXPECT_EQ(Rect->FWrap, agowBehind);
  EXPECT_TRUE(Doc.GetDirty());
  EXPECT_TRUE(Doc.GetRepaint());
}

TEST_F(EditorGraphicCmdsTest, MoveLockAndStroke)
{
  Rect->FPosLeft = 50;
  Rect->FPosTop = 50;
  // The two numbers are offsets, not a new position: 50 + 10 gives 60 and 50 - 5 gives 45.
  Doc.CmdGraphic(zocGraphicMove, 10.0, -5.0);
  EXPECT_DOUBLE_EQ(Rect->FPosLeft, 60);
  EXPECT_DOUBLE_EQ(Rect->FPosTop, 45);
  Doc.CmdGraphic(zocGraphicLockAnchor, true);
  Doc.CmdGraphic(zocGraphicStroked, false);
  EXPECT_TRUE(Rect->FLockAnchor);
  EXPECT_FALSE(Rect->FStroked);
}

TEST_F(EditorGraphicCmdsTest, PictureCommands)
{
  TQELGraphicPicture* png = Doc.AppendPictureUI(U16(qeltest::DataPath("images/sample.png")));
  TQELGraphicPicture* emf = Doc.AppendPictureUI(U16(qeltest::DataPath("pictures/rect.emf")));
  ASSERT_TRUE(png && emf);
  // Rect is still selected from SetUp; it is released so that the commands below act on the
  // picture alone.
  Rect->FState = agosNormal;
  Sels->Clear();
  Sels->Select(png);
  // Flipping toggles: one call leaves X flipped, two calls bring Y back to unflipped.
  Doc.CmdGraphic(zocGraphicFlipX);
  Doc.CmdGraphic(zocGraphicFlipY);
  Doc.CmdGraphic(zocGraphicFlipY);
  EXPECT_TRUE(png->FFlipX);
  EXPECT_FALSE(png->FFlipY);
  Doc.CmdGraphic(zocGraphicCropTop, 0.1);
  Doc.CmdGraphic(zocGraphicPictContrast, 0.5);
  Doc.CmdGraphic(zocGraphicPictBrightness, 0.3);
  EXPECT_DOUBLE_EQ(png->FCropTop, 0.1);
  // Contrast was given 0.5 and then brightness 0.3, and after both commands contrast reads 0 while
  // the brightness holds. The order of the two calls matters to this check.
  EXPECT_FLOAT_EQ(png->GetContrast(), 0);
  EXPECT_FLOAT_EQ(png->GetBrightness(), 0.3f);
  Doc.CmdGraphic(zocGraphicPictBrightness, 1e300);  // clamped, never narrowed out of range
  EXPECT_FLOAT_EQ(png->GetBrightness(), 1.0f);

  Sels->Select(emf);
  Doc.CmdGraphic(zocGraphicPictBrightness, 0.3);
  // The same command that changed the PNG has no effect on the EMF, whose brightness stays 0.
  EXPECT_FLOAT_EQ(emf->GetBrightness(), 0);
  // A picture command on a shape that is no picture changes nothing.
  Sels->Select(nullptr);
  Rect->FState = agosSelected;
  Doc.CmdGraphic(zocGraphicCropTop, 0.2);
  // The crop is still the 0.1 set earlier, so the command did not reach the picture that is no
  // longer selected.
  EXPECT_DOUBLE_EQ(png->FCropTop, 0.1);
}

// ---- Revisions -----------------------------------------------------------------------------

class EditorRevisionCmdsTest : public EditorTableCmdsTest {
 protected:
  // "keep " + inserted "new" + " mid " + deleted "old" + " end".
  void SetUp() override
  {
    // Each piece is a run of its own, so a revision marks exactly one word and the body holds two
    // separate changes. The caret at the start makes "new" the first change found when stepping
    // forward.
    Doc.AppendPara(u"keep ");
    Para(0)->AppendTextUncond(nullptr, u"new")->AddRevision(Doc.MakeRevision(artInsert));
    Para(0)->AppendTextUncond(nullptr, u" mid ");
    Para(0)->AppendTextUncond(nullptr, u"old")->AddRevision(Doc.MakeRevision(artDelete));
    Para(0)->AppendTextUncond(nullptr, u" end");
    Caret->Assign(Para(0), 1);
  }
  // Gives the text of the first selection only, and an empty string when nothing is selected.
  std::u16string Selected() { return Sels->HasSelection() ? Sels->First()->GetPlainText() : u""; }
};

TEST_F(EditorRevisionCmdsTest, AcceptAndRejectAll)
{
  // The double spaces are expected: removing a word joins the spaces on both sides of it, " mid "
  // with " end" on accept and "keep " with " mid " on reject.
  struct Case {
    TQELCommand Cmd;
    const char16_t* After;
  } cases[] = {{zocRevisionAcceptAll, u"keep new mid  end"}, {zocRevisionRejectAll, u"keep  mid old end"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.After));
    Doc.Clear();
    // Called by hand because each pass consumes the revisions; the second case needs the same body
    // again.
    SetUp();
    // Covers plain text outside both changes: the command must still handle the whole document,
    // and drop this selection.
    Sels->Add(Para(0), 1, Para(0), 3);
    Doc.CmdRevision(c.Cmd);
    EXPECT_EQ(Text(), c.After);
    EXPECT_FALSE(Sels->HasSelection());
    Doc.GetRevision()->Collect();
    EXPECT_EQ(Doc.GetRevision()->GetRanges()->Count(), 0);
  }
}

// Accept without a current range selects the next change instead; with
// one it accepts it and the next change is selected.
TEST_F(EditorRevisionCmdsTest, AcceptStepsThroughTheChanges)
{
  Doc.CmdRevision(zocRevisionAccept);
  EXPECT_EQ(Selected(), u"new");
  EXPECT_EQ(Text(), u"keep new mid old end");

  Doc.CmdRevision(zocRevisionAccept);
  EXPECT_EQ(Selected(), u"old");
  // Accepting "new" removed its range from the list, leaving only the deletion of "old".
  EXPECT_EQ(Doc.GetRevision()->GetRanges()->Count(), 1);

  // Rejecting a deletion keeps its text.
  Doc.CmdRevision(zocRevisionReject);
  EXPECT_EQ(Text(), u"keep new mid old end");
  EXPECT_EQ(Selected(), u"");
  Doc.GetRevision()->Collect();
  EXPECT_EQ(Doc.GetRevision()->GetRanges()->Count(), 0);
}

// Rejecting an inserted paragraph the caret stands in frees that paragraph:
// the caret comes back on a live paragraph.
TEST_F(EditorRevisionCmdsTest, CaretSurvivesTheRemovalOfItsParagraph)
{
  TQELLogPara* inserted = Doc.GetLogParas()->AppendPara();
  inserted->AppendTextUncond(nullptr, u"added")->AddRevision(Doc.MakeRevision(artInsert));
  Doc.AppendPara(u"last");
  // The paragraph is the second of three and was wholly inserted, so rejecting removes it and
  // "last" moves up from index 2 to 1. The caret is expected there with its character position, 3,
  // unchanged.
  Caret->Assign(inserted, 3);
  Doc.CmdRevision(zocRevisionRejectAll);
  EXPECT_EQ(Text(), u"keep  mid old end\r\nlast");
  ASSERT_NE(Caret->FPara, nullptr);
  EXPECT_EQ(Caret->FPara, Para(1));
  EXPECT_EQ(Caret->FCharPos, 3);
}

TEST_F(EditorRevisionCmdsTest, TrackingSwitchAndRestriction)
{
  // Without a boolean argument the command toggles tracking; with one, as further down, it sets it
  // to that value.
  Doc.CmdRevision(zocRevisionTrackChanges);
  EXPECT_TRUE(Doc.GetRevision()->GetTrackChanges());
  Doc.CmdRevision(zocRevisionTrackChanges);
  EXPECT_FALSE(Doc.GetRevision()->GetTrackChanges());
  Doc.CmdRevision(zocSelectRevisionNext, true);  // the switch, whatever the command
  EXPECT_TRUE(Doc.GetRevision()->GetTrackChanges());

  // While restricted to a range that does not hold the caret, nothing happens.
  Doc.GetRestriction()->GetFirst()->Assign(Para(0), 10);
  Doc.GetRestriction()->GetLast()->Assign(Para(0), 12);
  Doc.FRestricted = true;
  // Tracking is on and the caret is still at position 1, outside the range 10 to 12. If these
  // commands ran, the first would switch tracking off and the second would drop "old"; the checks
  // below exclude both.
  Doc.CmdRevision(zocRevisionTrackChanges);
  Doc.CmdRevision(zocRevisionAcceptAll);
  EXPECT_TRUE(Doc.GetRevision()->GetTrackChanges());
  EXPECT_EQ(Text(), u"keep new mid old end");
  Doc.FRestricted = false;
}

// ---- Page settings ----------------------------------------------------------------------------

TEST_F(EditorTableCmdsTest, PageSettingsAndTheirQueries)
{
  const TQELCommand numbers[] = {zocSettingPaperWidth,    zocSettingPaperHeight,    zocSettingPageMargLeft,
                                 zocSettingPageMargTop,   zocSettingPageMargRight,  zocSettingPageMargBottom,
                                 zocSettingHeaderMarg,    zocSettingFooterMarg};
  // Rises by 11 per setting, so no two commands get the same number and a value left from the
  // previous pass cannot satisfy the check.
  double value = 500;
  for (TQELCommand cmd : numbers) {
    SCOPED_TRACE(int(cmd));
    ResetFlags();
    value += 11;
    // Paper sizes take the value as it is, 511 and 522; margins take a twentieth, starting at 533
    // / 20 = 26.65, which keeps them far below the paper size.
    Doc.CmdSetting(cmd, value / (cmd == zocSettingPaperWidth || cmd == zocSettingPaperHeight ? 1 : 20));
    EXPECT_DOUBLE_EQ(Doc.CmdSettingValFloat(cmd),
                     value / (cmd == zocSettingPaperWidth || cmd == zocSettingPaperHeight ? 1 : 20));
    EXPECT_TRUE(Doc.GetDirty());
    EXPECT_TRUE(Doc.GetRepaint());
  }
  // The floating-point query answers 0 for a setting that is not a number.
  EXPECT_EQ(Doc.CmdSettingValFloat(zocSettingPageLandscape), 0);

  ResetFlags();
  Doc.CmdSetting(zocSettingPageLandscape, true);
  Doc.CmdSetting(zocSettingTblShowOutline, true);
  EXPECT_TRUE(Doc.GetSEP()->GetLandscape());
  EXPECT_TRUE(Doc.CmdSettingValBool(zocSettingTblShowOutline));
  // Landscape was stored, as GetSEP shows, but the boolean query does not report it; read it from
  // the section properties. Unlike the numeric settings, the two boolean ones leave both flags
  // clear.
  EXPECT_FALSE(Doc.CmdSettingValBool(zocSettingPageLandscape));
  EXPECT_FALSE(Doc.GetDirty());
  EXPECT_FALSE(Doc.GetRepaint());
}

}  // namespace
