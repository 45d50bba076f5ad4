// Table formatting: fixed defaults, the table style's fallbacks, borders,
// the border-changed event and cell properties.
#include "QEL/foundation/QELTAP.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "QEL/foundation/QELStyles.h"

namespace {

// Covers table formatting from single settings to the conditional parts of a table style. TQELTAPX
// stores the settings made on one table; a margin or border it lacks is looked up in its table
// style, and a margin missing there too comes out as 5.6 at the sides and 0 at top and bottom.
// TQELTableStyleParts lists the parts that reach a cell, from weakest to strongest, and VisitParts
// walks that list through the based-on styles. The border and cell property classes are tested on
// their own.
TEST(TAPX, FixedDefaultsAndRecordMargins) {
  TQELTAP tap;
  tap.FAlignment = zoptaRight;
  tap.FWidthType = atwtPoints;
  tap.FIndent = 9;
  tap.FWidth = 300;
  TQELTAPX x(&tap);
  EXPECT_EQ(x.GetAlignment(), zoptaLeft);  // not the record's
  EXPECT_EQ(x.GetWidthType(), atwtAuto);
  EXPECT_EQ(x.GetIndent(), 0);
  EXPECT_EQ(x.GetWidth(), 0);
  EXPECT_EQ(x.GetCellMargLeft(), 5.6);
  EXPECT_EQ(x.GetCellMargTop(), 0);
  EXPECT_EQ(x.GetCellMargRight(), 5.6);
  EXPECT_EQ(x.GetCellMargBottom(), 0);

  // The setters compare with the fixed defaults, not with the record: Left, Auto and 0 are not
  // stored although tap holds Right, Points and 300.
  x.SetAlignment(zoptaLeft);
  x.SetWidthType(atwtAuto);
  x.SetWidth(0);
  EXPECT_EQ(x.Count(), 0);  // equal to what the getters answer
  x.SetCellMargLeft(5.6);   // margins always store
  EXPECT_EQ(x.Count(), 1);
  x.ZeroMargs();
  EXPECT_EQ(x.GetCellMargRight(), 0);
  x.SetIndent(12);
  EXPECT_EQ(x.GetIndent(), 12);
}

TEST(TAPX, TableStyleAnswersMarginsAndBorders) {
  TQELStyles styles;
  TQELTableStyle* grid = styles.AddTable(u"Grid");
  grid->FHidden = true;
  grid->FTAPX->SetCellMargTop(3);
  grid->FTAPX->AddBorderTop()->SetVals(1, 0, stbSingle, 0);
  TQELTAPX x(styles.FMasterTAP.get());
  x.SetStyle(grid);
  EXPECT_FALSE(grid->FHidden);
  EXPECT_EQ(x.GetCellMargTop(), 3);
  EXPECT_EQ(x.GetCellMargLeft(), 5.6);
  // The getter hands out the style's own border object, not a copy, so writing through it changes
  // the style. AddBorderTop gives the table a border of its own.
  EXPECT_EQ(x.GetBorderTop(), grid->FTAPX->GetBorderTop());
  EXPECT_EQ(x.GetBorderLeft(), nullptr);
  TQELDocPropBorder* own = x.AddBorderTop();
  EXPECT_NE(own, grid->FTAPX->GetBorderTop());
  EXPECT_EQ(own->FStyle, stbNil);  // zeroed, unlike paragraph borders
  EXPECT_EQ(x.GetBorderTop(), own);  // hides the style's

  TQELDocPropBorders view(false, false);
  x.CopyTo(&view);
  EXPECT_EQ(view.FTop, own);
  EXPECT_EQ(view.FLeft, nullptr);

  TQELTableCellProps cell;
  // The first one set wins, in the order cell, table, style, default: 5.6 becomes 2 once the table
  // sets it and 1 once the cell does. The left side was not set and stays at 5.6.
  EXPECT_EQ(x.CalcCellMargRight(&cell), 5.6);
  x.SetCellMargRight(2);
  EXPECT_EQ(x.CalcCellMargRight(&cell), 2);
  cell.SetMargRight(1);
  EXPECT_EQ(x.CalcCellMargRight(&cell), 1);
  EXPECT_EQ(x.CalcCellMargLeft(&cell), 5.6);
  x.SetStyle(nullptr);
  EXPECT_EQ(x.GetStyle(), nullptr);
}

TEST(TAPX, DefaultBordersAndRemoveBorders) {
  TQELTAP tap;
  TQELTAPX x(&tap);
  EXPECT_FALSE(x.HasBorders());
  x.SetDefaultBorders();
  // A removed border stays as an object with the style stbNone. The first flag stands for the left
  // side, the fifth for the horizontal inside border.
  x.RemoveBorders(true, false, false, false, false, false);
  EXPECT_EQ(x.GetBorderLeft()->FStyle, stbNone);
  EXPECT_EQ(x.GetBorderTop()->FStyle, stbSingle);
  EXPECT_EQ(x.GetBorderRight()->FStyle, stbSingle);
  EXPECT_EQ(x.GetBorderBottom()->FStyle, stbSingle);
  EXPECT_EQ(x.GetBorderBottom()->FWidth, 0.5);
  x.RemoveBorders(false, false, false, false, true, true);  // no inside borders: skipped
  EXPECT_EQ(x.GetBorderInsideHoriz(), nullptr);

  TQELStyles styles;
  TQELTableStyle* grid = styles.AddTable(u"Grid");
  grid->FTAPX->AddBorderInsideHoriz()->SetVals(1, 0, stbSingle, 0);
  TQELTAPX y(styles.FMasterTAP.get());
  y.SetStyle(grid);
  y.RemoveBorders(false, false, false, false, true, false);
  EXPECT_EQ(grid->FTAPX->GetBorderInsideHoriz()->FStyle, stbNone);  // changed in the style
  EXPECT_TRUE(y.HasBorders());

  TQELDocPropBorders sides(false, true);
  sides.AddRight()->FWidth = 4;
  TQELTAPX z(&tap);
  z.Assign(&sides);
  EXPECT_EQ(z.GetBorderRight()->FWidth, 4);
  EXPECT_EQ(z.GetBorderLeft(), nullptr);
}

TEST(TAPX, ClearFreesTheFloatingRecord) {
  TQELTAP tap;
  TQELTAPX x(&tap);
  x.CreateFloating()->FTblpX = 100;
  // A second call returns the existing record instead of a new one, so the 100 is still there.
  EXPECT_EQ(x.CreateFloating()->FTblpX, 100);
  x.SetWidth(5);
  x.Clear();
  EXPECT_EQ(x.FFloating, nullptr);
  EXPECT_EQ(x.Count(), 0);
  EXPECT_EQ(x.GetAsText(), u"");
}

TEST(TAP, AssignRebindsTheStyleById) {
  TQELStyles src, dst;
  TQELTableStyle* s = src.AddTable(u"TableGrid", u"Table Grid");
  TQELTableStyle* d = dst.AddTable(u"TableGrid", u"Another name");
  TQELTAP a;
  a.FStyle = s;
  a.FCellMargLeft = 1;
  a.FWidthType = atwtPercent;
  a.FCaption = u"caption";
  TQELTAP b;
  // The style is looked up in dst by id; the two names differ, so a match by name would fail here.
  // Without a target sheet, as for c below, the style becomes null instead of pointing into the
  // source's sheet.
  b.Assign(&a, &dst);
  EXPECT_EQ(b.FStyle, d);
  EXPECT_EQ(b.FCellMargLeft, 1);
  EXPECT_EQ(b.FWidthType, atwtPercent);
  EXPECT_EQ(b.FCaption, u"");
  EXPECT_EQ(a.FStyle, s);
  TQELTAP c;
  c.Assign(&a, nullptr);
  EXPECT_EQ(c.FStyle, nullptr);
  c.FCellMargLeft = 9;
  c.Clear();
  EXPECT_EQ(c.FCellMargLeft, 5.6);
}

TEST(TableBorderProps, EventsNameTheSide) {
  TQELTableBorderProps props;
  std::vector<std::array<bool, 4>> seen;
  props.FBorderChanged = [&](TQELDocPropBorder*, bool l, bool t, bool r, bool b) {
    seen.push_back({l, t, r, b});
  };
  TQELDocPropBorder* bottom = props.AddBorderBottom(0.5, 0, stbSingle, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(bottom->FWidth, 0.5);
  EXPECT_EQ(props.FBorders->FBottom, bottom);

  seen.clear();
  props.AddBorders(1, 0xFF, stbDouble, 0);
  // AddBorders reports the sides one at a time, in the order left, top, right, bottom, rather than
  // in one call with four flags set.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(seen[1], (std::array<bool, 4>{false, true, false, false}));
  EXPECT_EQ(seen[2], (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(seen[3], (std::array<bool, 4>{false, false, false, true}));
  // A side that exists is reused, so a border pointer held by a caller stays valid through
  // AddBorders.
  EXPECT_EQ(props.AddBorderBottom(), bottom);

  props.AddBorderInsideH()->FWidth = 3;
  TQELTableRowProps row;
  // The row gets the same callback so that an event raised by Assign would land in seen.
  row.FBorderChanged = props.FBorderChanged;
  seen.clear();
  row.Assign(&props);  // no events
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(row.FBorderInsideH->FWidth, 3);
  EXPECT_NE(row.FBorders->FLeft, props.FBorders->FLeft);
  row.Clear();
  EXPECT_FALSE(row.FBorders->Assigned());
  EXPECT_EQ(row.FBorderInsideH, nullptr);
}

TEST(TableCellProps, AssignCopiesValuesButNotMarginFlags) {
  TQELTableCellProps a;
  EXPECT_EQ(a.FFillColor, 0xFF000000u);
  EXPECT_EQ(a.FWidth, 100);
  EXPECT_FALSE(a.HasMargs());
  a.SetMargLeft(4);
  a.AddBorderTl2br()->FWidth = 2;
  a.AddBorderInsideV();
  EXPECT_FALSE(a.HasBorders());  // inside and diagonal borders do not count
  a.AddBorderTop();
  EXPECT_TRUE(a.HasBorders());
  a.SetFillTColor(0x0000FF);
  // A TColor has red in its lowest byte and the fill color has it in the third, so red and blue
  // trade places on the way in and out.
  EXPECT_EQ(a.FFillColor, 0xFF0000u);

  TQELTableCellProps b;
  b.Assign(&a);
  EXPECT_EQ(b.FMargLeft, 4);
  EXPECT_FALSE(b.FMargLeftSet);  // the flag stays as the copy had it
  EXPECT_EQ(b.FBorderTl2br->FWidth, 2);
  EXPECT_EQ(b.FFillColor, 0xFF0000u);
  EXPECT_EQ(b.GetFillTColor(), 0x0000FFu);
  b.SetMargLeft(1);
  b.Assign(&a);
  EXPECT_TRUE(b.FMargLeftSet);
}

// The parts of a table style that reach a cell, in the order they apply,
// by the table's look and the cell's place.
TEST(TableStyleParts, ByLookAndPlace) {
  using P = TQELTableStylePropsType;
  const uint32_t header = atlFirstRow | atlFirstCol | atlNoVBand;  // Word's usual 04A0
  const uint32_t all = atlFirstRow | atlLastRow | atlFirstCol | atlLastCol;
  // Parts are listed in the order they apply, so a corner stands over a row and a row over a
  // column. Bands alternate from the first row or column that is no header: with the header look,
  // row 2 counts as 2 - 1 = 1, which is odd and gives Band2Horz. With atlFirstCol alone there is
  // no header row, so row 1 stays 1 and is Band2Horz too, while column 2 counts as 1 and gives
  // Band2Vert.
  struct {
    uint32_t Look;
    int32_t Row, Rows, Col, Cols;
    std::vector<P> Parts;
  } cases[] = {
      {header, 0, 3, 0, 3, {atsptWholeTable, atsptFirstCol, atsptFirstRow, atsptNwCell}},
      {header, 0, 3, 1, 3, {atsptWholeTable, atsptFirstRow}},
      {header, 1, 3, 1, 3, {atsptWholeTable, atsptBand1Horz}},
      {header, 2, 3, 2, 3, {atsptWholeTable, atsptBand2Horz}},
      // Bands count from the first row and column after the header ones.
      {0, 0, 3, 0, 3, {atsptWholeTable, atsptBand1Vert, atsptBand1Horz}},
      {atlFirstCol, 1, 3, 2, 3, {atsptWholeTable, atsptBand2Vert, atsptBand2Horz}},
      {all | atlNoHBand | atlNoVBand, 2, 3, 2, 3, {atsptWholeTable, atsptLastCol, atsptLastRow, atsptSeCell}},
      {all | atlNoHBand | atlNoVBand, 2, 3, 0, 3, {atsptWholeTable, atsptFirstCol, atsptLastRow, atsptSwCell}},
      {all | atlNoHBand | atlNoVBand, 0, 3, 2, 3, {atsptWholeTable, atsptLastCol, atsptFirstRow, atsptNeCell}},
      // A single row is the header row, not also the total row.
      {all | atlNoHBand | atlNoVBand, 0, 1, 0, 1, {atsptWholeTable, atsptFirstCol, atsptFirstRow, atsptNwCell}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "look " << c.Look << ", row " << c.Row << ", column " << c.Col);
    const TQELTableStyleParts parts(c.Look, c.Row, c.Rows, c.Col, c.Cols);
    EXPECT_EQ(std::vector<P>(parts.begin(), parts.end()), c.Parts);
  }
}

// A style's conditional part stands over the same part of the style it is
// based on, and a later part over an earlier one of either style: the
// base's first row comes after the derived style's whole table.
TEST(TableStyleParts, VisitedPartByPartAlongTheBasedOnChain) {
  TQELStyles styles;
  TQELTableStyle* base = styles.AddTable(u"Base", u"Base");
  TQELTableStyle* derived = styles.AddTable(u"Derived", u"Derived");
  derived->FBasedOn = base;
  base->AddProps()->Add()->FType = atsptFirstRow;
  // The first row goes in before the whole table, so the expected result shows that visits follow
  // the order of the parts and not the order of adding.
  derived->AddProps()->Add()->FType = atsptFirstRow;
  derived->AddProps()->Add()->FType = atsptWholeTable;
  std::vector<std::pair<const TQELTableStyle*, int32_t>> seen;  // -1: the style's own sets
  // The styles' own sets come first and are passed with a null part. After that the base goes
  // before the derived style within one part after another. The base has no whole-table part and
  // is passed over there, which leaves five calls.
  derived->VisitParts(TQELTableStyleParts(atlFirstRow, 0, 2, 0, 1),
                      [&](const TQELTableStyle& AStyle, const TQELTableStyleProp* APart) {
                        seen.emplace_back(&AStyle, APart ? int32_t(APart->FType) : -1);
                      });
  const std::vector<std::pair<const TQELTableStyle*, int32_t>> expected{
      {base, -1}, {derived, -1}, {derived, atsptWholeTable}, {base, atsptFirstRow}, {derived, atsptFirstRow}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
