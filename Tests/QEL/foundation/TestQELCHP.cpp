// Character formatting: the resolved record, the sparse set's fallbacks,
// format codes, styled getters and the set stack.
#include "QEL/foundation/QELCHP.h"

#include <gtest/gtest.h>

#include <functional>

#include "Platform/StringList.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// Exercises the two layers of character formatting: TQELCHP, a record of plain fields, and
// TQELCHPX, a sparse set of items that points to such a record and falls back to it for properties
// it does not hold. For font names a character style sits between the two, and the styled getters
// also follow the FBasedOn links from style to style. Further tests cover leading format codes,
// copying between the layers, owned borders and revisions, the debug listing and the stack of
// saved sets. Since a set keeps a pointer to its record, the record is declared first and outlives
// it.
TEST(CHPX, FreshSetAnswersTheRecordDefaults) {
  TQELCHP chp;
  TQELCHPX x(&chp);
  EXPECT_FALSE(x.GetBold());
  EXPECT_EQ(x.GetSize(), 10.0);
  EXPECT_EQ(x.GetFontName(), u"Arial");
  EXPECT_EQ(x.GetColor(), 0u);
  // This value lies outside the 24-bit colour range, so "no fill" cannot be confused with black,
  // which is 0.
  EXPECT_EQ(x.GetFillColor(), 0xFF000000u);
  EXPECT_EQ(x.GetHighlightColor(), ahcNone);
  EXPECT_EQ(x.GetUnderline(), zocuNone);
  EXPECT_EQ(x.GetEastAsia(), u"Arial");
  EXPECT_EQ(x.GetStyle(), nullptr);
  EXPECT_EQ(x.GetBorder(), nullptr);
  EXPECT_EQ(x.GetRevision(), nullptr);
  // Reading must not create items: after all the getters above the set is still empty.
  EXPECT_EQ(x.Count(), 0);
}

TEST(CHPX, GettersFallBackToTheRecordAndOwnItemsWin) {
  // Pairs an item id with the record member it must fall back to, so one loop can check the wiring
  // of each flag.
  struct FlagCase {
    TQELChpId id;
    bool TQELCHP::*field;
  };
  const FlagCase flags[] = {
      {zociBold, &TQELCHP::FBold},         {zociItalic, &TQELCHP::FItalic},
      {zociStrikeThrough, &TQELCHP::FStrikeTrough}, {zociHidden, &TQELCHP::FHidden},
      {zociShadow, &TQELCHP::FShadow},     {zociOutline, &TQELCHP::FOutline},
      {zociEmboss, &TQELCHP::FEmboss},     {zociEngrave, &TQELCHP::FEngrave},
      {zociSmallCaps, &TQELCHP::FSmallCaps}, {zociAllCaps, &TQELCHP::FAllCaps},
      {zociRTL, &TQELCHP::FRTL},
  };
  for (const FlagCase& c : flags) {
    TQELCHP chp;
    TQELCHPX x(&chp);
    chp.*c.field = true;
    EXPECT_TRUE(x.GetChpxAsBoolean(c.id)) << c.id;  // from the record
    // An own False has to beat the record's True, so the set must store it as an item and not
    // treat it as absent. The count of 1 below confirms that.
    x.SetChpxAsBoolean(c.id, false);
    EXPECT_FALSE(x.GetChpxAsBoolean(c.id)) << c.id;  // own item wins
    EXPECT_EQ(x.Count(), 1) << c.id;
  }

  // The setters are callables because each property has its own record field and its own typed
  // setter. The record value and the own value of a case must differ, or the second check would
  // pass without the set's item being used.
  struct IntCase {
    TQELChpId id;
    std::function<void(TQELCHP&)> setRecord;
    std::function<void(TQELCHPX&)> setOwn;
    int32_t recordValue;
    int32_t ownValue;
  };
  const IntCase ints[] = {
      {zociColor, [](TQELCHP& r) { r.FColor = 0x123456; }, [](TQELCHPX& x) { x.SetColor(0x654321); }, 0x123456, 0x654321},
      {zociFillColor, [](TQELCHP& r) { r.FFillColor = 0xAA; }, [](TQELCHPX& x) { x.SetFillColor(0xBB); }, 0xAA, 0xBB},
      {zociHighlightColor, [](TQELCHP& r) { r.FHighlightColor = ahcRed; },
       [](TQELCHPX& x) { x.SetHighlightColor(ahcYellow); }, ahcRed, ahcYellow},
      {zociUnderline, [](TQELCHP& r) { r.FUnderline = zocuDouble; },
       [](TQELCHPX& x) { x.SetUnderline(zocuWave); }, zocuDouble, zocuWave},
      {zociUnderlineColor, [](TQELCHP& r) { r.FUnderlineColor = 5; }, [](TQELCHPX& x) { x.SetUnderlineColor(6); }, 5, 6},
      {zociSubSuperscript, [](TQELCHP& r) { r.FSubSuperscript = zocssSubscript; },
       [](TQELCHPX& x) { x.SetSubSuperscript(zocssSuperscript); }, zocssSubscript, zocssSuperscript},
      {zociColorHLinkHoover, [](TQELCHP& r) { r.FColorHLinkHoover = 7; },
       [](TQELCHPX& x) { x.SetColorHLinkHoover(8); }, 7, 8},
      {zociColorHLinkVisited, [](TQELCHP& r) { r.FColorHLinkVisited = 9; },
       [](TQELCHPX& x) { x.SetColorHLinkVisited(10); }, 9, 10},
  };
  for (const IntCase& c : ints) {
    TQELCHP chp;
    TQELCHPX x(&chp);
    c.setRecord(chp);
    EXPECT_EQ(x.GetChpxAsInteger(c.id), c.recordValue) << c.id;
    c.setOwn(x);
    EXPECT_EQ(x.GetChpxAsInteger(c.id), c.ownValue) << c.id;
  }

  TQELCHP chp;
  TQELCHPX x(&chp);
  chp.FAscii = u"Consolas";
  chp.FhAnsi = u"Calibri";
  chp.FSize = 11;
  EXPECT_EQ(x.GetAscii(), u"Consolas");
  EXPECT_EQ(x.GethAnsi(), u"Calibri");
  // The typed readers do not convert between kinds. Size is a float item, so the integer reader
  // gives 0 although the size is 11, and the float reader gives 0 for a colour.
  EXPECT_EQ(x.GetChpxAsInteger(zociSize), 0);
  EXPECT_EQ(x.GetChpxAsFloat(zociSize), 11);
  EXPECT_EQ(x.GetChpxAsFloat(zociColor), 0);
  EXPECT_EQ(x.GetChpxAsString(zociFontName), u"Arial");
  // The generic string reader does not reach the record's FAscii, although GetAscii above returned
  // it.
  EXPECT_EQ(x.GetChpxAsString(zociAscii), u"");
  EXPECT_FALSE(x.GetMisspelled());
  chp.FRTL = true;
  // Even with a true flag in the record, an id that is not a flag reads as False.
  EXPECT_FALSE(x.GetChpxAsBoolean(zociColor));

  // Ordinals from files out of range read as the "none" value.
  x.SetAsInteger(zociUnderline, 250);
  x.SetAsInteger(zociHighlightColor, -3);
  x.SetAsInteger(zociSubSuperscript, 9);
  EXPECT_EQ(x.GetUnderline(), zocuNone);
  EXPECT_EQ(x.GetHighlightColor(), ahcNone);
  EXPECT_EQ(x.GetSubSuperscript(), zocssNone);
}

TEST(CHPX, ColoursInPlatformOrder) {
  TQELCHP chp;
  TQELCHPX x(&chp);
  // Colours are held as 0xRRGGBB, while the TColor forms have red in the lowest byte: the parts
  // 0x11, 0x22, 0x33 are kept as 0x112233 and read back as 0x332211. Setting the TColor 0x0000FF
  // therefore stores red, 0xFF0000.
  x.ColorRGB(0x11, 0x22, 0x33);
  EXPECT_EQ(x.GetColor(), 0x112233u);
  EXPECT_EQ(x.GetTColor(), 0x332211u);
  x.SetFillTColor(0x0000FF);
  EXPECT_EQ(x.GetFillColor(), 0xFF0000u);
  EXPECT_EQ(x.GetFillTColor(), 0x0000FFu);
  chp.SetTColor(0xFF);
  EXPECT_EQ(chp.FColor, 0xFF0000u);
  EXPECT_EQ(chp.GetTColor(), 0xFFu);
}

TEST(CHPX, EastAsiaAndFontNameSeeTheCharacterStyle) {
  TQELStyles styles;
  TQELCHP* chp = styles.FMasterCHP.get();
  chp->FEastAsia = u"MS Mincho";
  TQELCHPX x(chp);
  EXPECT_EQ(x.GetEastAsia(), u"Arial");  // the record's font name, not its East Asian name

  TQELCharStyle* style = styles.AddChar(u"Code");
  // Hidden beforehand, so that the check after SetStyle shows the reference itself cleared the
  // mark.
  style->FHidden = true;
  style->FCHPX->SetFontName(u"Courier New");
  style->FCHPX->SetEastAsia(u"SimSun");
  x.SetStyle(style);
  EXPECT_FALSE(style->FHidden);  // referring to a style uses it
  EXPECT_EQ(x.GetFontName(), u"Courier New");
  EXPECT_EQ(x.GetEastAsia(), u"SimSun");
  // Completes the order of precedence for the font name: the set's own item, then the character
  // style, then the record.
  x.SetFontName(u"Verdana");
  EXPECT_EQ(x.GetFontName(), u"Verdana");
  x.SetStyle(nullptr);
  // A null style removes the item instead of storing a null reference; -1 means not found.
  EXPECT_EQ(x.Find(zociStyle), -1);
}

TEST(CHPX, StyledGettersWalkTheBasedOnChain) {
  TQELStyles styles;
  TQELCharStyle* base = styles.AddChar(u"Base");
  TQELCharStyle* mid = styles.AddChar(u"Mid");
  TQELCharStyle* top = styles.AddChar(u"Top");
  // Top leads to Mid and Mid to Base. Colour and underline are set two steps away on Base and the
  // underline colour one step away on Mid, so the getters must walk different distances.
  top->FBasedOn = mid;
  mid->FBasedOn = base;
  base->FCHPX->SetColor(0x00FF00);
  base->FCHPX->SetUnderline(zocuDotted);
  mid->FCHPX->SetUnderlineColor(0x0000FF);

  TQELCHPX x(styles.FMasterCHP.get());
  EXPECT_EQ(x.GetStyledColor(), 0u);  // no style: the plain getter
  x.SetStyle(top);
  EXPECT_EQ(x.GetStyledColor(), 0x00FF00u);
  EXPECT_EQ(x.GetStyledUnderline(), zocuDotted);
  EXPECT_EQ(x.GetStyledUnderlineColor(), 0x0000FFu);
  // An own item ends the search before any style is asked.
  x.SetColor(0x111111);
  EXPECT_EQ(x.GetStyledColor(), 0x111111u);

  // A based-on cycle (a broken file) ends the walk instead of hanging.
  base->FBasedOn = top;
  // The links now run Top, Mid, Base and back to Top, and no style in the loop holds an underline
  // other than none.
  base->FCHPX->SetUnderline(zocuNone);
  EXPECT_EQ(x.GetStyledUnderline(), zocuNone);
}

// Codes count only at the front of the text. Each is a backslash and a letter, some with an
// argument; reading ends at the first character that starts no code, and the remaining text is
// returned. "plain \B" therefore comes back whole and sets nothing.
TEST(CHPX, AssignFmtTextAppliesLeadingCodes) {
  struct Case {
    std::u16string text;
    std::u16string rest;
    std::function<void(const TQELCHPX&)> check;
  };
  // An upper-case flag letter switches on and a lower-case one stores an explicit off. After \s
  // come two characters for the size: 12 gives 12, 00 is raised to 1, and XY is used up and leaves
  // a size of 10. \C takes up to six hex digits, so a short "12" at the end gives 0x12, and
  // unreadable digits still store colour 0. An unclosed font name uses up the text without setting
  // a font, and an unknown letter such as \Q is skipped.
  const Case cases[] = {
      {u"\\B\\s12Text", u"Text",
       [](const TQELCHPX& x) {
         EXPECT_TRUE(x.GetBold());
         EXPECT_EQ(x.GetSize(), 12);
       }},
      {u"\\s00x", u"x", [](const TQELCHPX& x) { EXPECT_EQ(x.GetSize(), 1); }},
      {u"\\s99y", u"y", [](const TQELCHPX& x) { EXPECT_EQ(x.GetSize(), 99); }},
      {u"\\sXYz", u"z", [](const TQELCHPX& x) { EXPECT_EQ(x.GetSize(), 10); }},
      {u"\\CFF0000Red", u"Red", [](const TQELCHPX& x) { EXPECT_EQ(x.GetColor(), 0xFF0000u); }},
      {u"\\CGGGGGGx", u"x",
       [](const TQELCHPX& x) {
         EXPECT_EQ(x.GetColor(), 0u);
         EXPECT_TRUE(x.Assigned(zociColor));
       }},
      {u"\\Bx", u"x", [](const TQELCHPX& x) { EXPECT_TRUE(x.GetBold()); }},
      {u"\\I\\U\\b", u"",
       [](const TQELCHPX& x) {
         EXPECT_TRUE(x.GetItalic());
         EXPECT_EQ(x.GetUnderline(), zocuSingle);
         EXPECT_FALSE(x.GetBold());
         EXPECT_TRUE(x.Assigned(zociBold));
       }},
      {u"\\F\"Courier New\"code", u"code",
       [](const TQELCHPX& x) { EXPECT_EQ(x.GetFontName(), u"Courier New"); }},
      {u"\\F\"Unclosed", u"", [](const TQELCHPX& x) { EXPECT_FALSE(x.Assigned(zociFontName)); }},
      {u"\\F", u"", [](const TQELCHPX& x) { EXPECT_EQ(x.Count(), 0); }},
      {u"\\Q\\i text", u" text", [](const TQELCHPX& x) { EXPECT_FALSE(x.GetItalic()); }},
      {u"\\", u"", [](const TQELCHPX& x) { EXPECT_EQ(x.Count(), 0); }},
      {u"\\C12", u"", [](const TQELCHPX& x) { EXPECT_EQ(x.GetColor(), 0x12u); }},
      {u"plain \\B", u"plain \\B", [](const TQELCHPX& x) { EXPECT_EQ(x.Count(), 0); }},
      {u"", u"", [](const TQELCHPX& x) { EXPECT_EQ(x.Count(), 0); }},
  };
  for (const Case& c : cases) {
    TQELCHP chp;
    TQELCHPX x(&chp);
    // The texts are plain ASCII, so copying them unit by unit into a narrow string for the failure
    // message loses nothing.
    EXPECT_EQ(x.AssignFmtText(c.text), c.rest) << std::string(c.text.begin(), c.text.end());
    c.check(x);
  }
}

// FTextTransform is a stored flag that is refreshed when items change, not worked out on reading.
// It can therefore lag behind the items, as it does after Clear, until the next change.
TEST(CHPX, TextTransformFollowsCapsAndSurvivesClear) {
  TQELCHP chp;
  TQELCHPX x(&chp);
  EXPECT_FALSE(x.FTextTransform);
  x.SetSmallCaps(true);
  EXPECT_TRUE(x.FTextTransform);
  x.Clear();
  EXPECT_TRUE(x.FTextTransform);  // AfterChanged ran before the items went
  // Clear has already dropped the small caps item, so with all caps off neither kind is left and
  // the refreshed flag falls.
  x.SetAllCaps(false);
  EXPECT_FALSE(x.FTextTransform);
  chp.FAllCaps = true;
  TQELCHPX y(&chp);
  y.Merge(&x);  // whole-list change: recomputed (own False wins over the record)
  EXPECT_FALSE(y.FTextTransform);
}

TEST(CHP, ClearAssignAndMerge) {
  TQELCHP a;
  a.FEastAsia = u"SimSun";
  a.FColorHLinkHoover = 0x10;
  a.FBold = true;
  a.F_HasDefaultFont = true;
  a.FCreateCHPXEvent = [](TObject*) {};
  // Clear is selective: the East Asian name and the hyperlink hoover colour stay, while bold, the
  // default-font mark and the creation event are reset.
  a.Clear();
  EXPECT_EQ(a.FEastAsia, u"SimSun");
  EXPECT_EQ(a.FColorHLinkHoover, 0x10u);
  EXPECT_FALSE(a.FBold);
  EXPECT_FALSE(a.F_HasDefaultFont);
  EXPECT_FALSE(a.FCreateCHPXEvent);

  TQELCHP b;
  b.FFillColor = 0x123;
  b.FHighlightColor = ahcRed;
  a.FFillColor = 0x456;
  a.FSize = 15;
  a.FItalic = true;
  // Marked beforehand to show that Assign does not leave the target's old mark standing; the
  // source lost its own in Clear.
  b.F_HasDefaultFont = true;
  b.Assign(&a);
  EXPECT_EQ(b.FFillColor, 0x123u);  // fill and highlight are not copied
  EXPECT_EQ(b.FHighlightColor, ahcRed);
  EXPECT_EQ(b.FSize, 15);
  EXPECT_TRUE(b.FItalic);
  EXPECT_EQ(b.FEastAsia, u"SimSun");
  EXPECT_FALSE(b.F_HasDefaultFont);

  TQELCHPX x(&a);
  x.SetAscii(u"Consolas");
  x.SetEastAsia(u"MS Gothic");
  x.SetFillColor(0x77);
  x.SetUnderline(zocuThick);
  x.SetMisspelled(true);
  TQELCHP c;
  // Merge lays the set's items over the record. Unlike Assign it does take the fill colour, but it
  // passes over the Ascii name.
  c.Merge(&x);
  EXPECT_EQ(c.FAscii, u"");  // ignored
  EXPECT_EQ(c.FEastAsia, u"MS Gothic");
  EXPECT_EQ(c.FFillColor, 0x77u);
  EXPECT_EQ(c.FUnderline, zocuThick);
}

TEST(CHPX, CreationEventAndOwnedItems) {
  TQELCHP chp;
  std::vector<TObject*> created;
  // The event fires while a set is being constructed, with the set as its argument, so it has to
  // be on the record before the set is built.
  chp.FCreateCHPXEvent = [&](TObject* s) { created.push_back(s); };
  TQELCHPX x(&chp);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], &x);
  chp.FCreateCHPXEvent = nullptr;

  // The set owns the border and hands out a plain pointer. A second call returns the same object
  // instead of adding another.
  TQELDocPropBorder* b = x.AddBorder();
  EXPECT_EQ(b->FStyle, stbSingle);
  EXPECT_EQ(b->FWidth, 0);
  EXPECT_EQ(x.AddBorder(), b);

  auto rev = std::make_unique<TQELRevisionDataCHPX>();
  rev->FRevType = artFormatCHPX;
  // Ownership moves into the set here, so from now on the revision is reached only through
  // GetRevision.
  x.AddRevision(std::move(rev));
  EXPECT_NE(dynamic_cast<TQELRevisionDataCHPX*>(x.GetRevision()), nullptr);
  x.AddRevision(std::make_unique<TQELRevisionData>());  // the previous one is freed
  // The cast gives null because the plain revision has replaced the CHPX kind, not because the set
  // is without one.
  EXPECT_EQ(dynamic_cast<TQELRevisionDataCHPX*>(x.GetRevision()), nullptr);
  x.RemoveRevision();
  EXPECT_EQ(x.GetRevision(), nullptr);
  // Removing the revision leaves the border item in place.
  EXPECT_EQ(x.GetItemType(0), zociBorder);
}

TEST(CHPX, DebugListing) {
  TQELStyles styles;
  TQELCHPX x(styles.FMasterCHP.get());
  x.SetBold(true);
  x.SetColor(0xABCDEF);
  x.SetHighlightColor(ahcYellow);
  x.SetUnderline(zocuDashDotHeavy);
  x.SetColorHLinkHoover(255);
  x.SetSize(10.5);
  x.SetStyle(styles.AddChar(u"Strong"));
  x.AddBorder();
  x.SetFontName(u"Arial");
  x.SetRTL(true);  // no line
  TStringList list;
  x.GetDebugList(&list, u"  ");
  // Seven items of one line each, five lines for the border and one for the font name make 7 + 5 +
  // 1 = 13. ASSERT protects the indexed reads that follow.
  ASSERT_EQ(list.Count(), 13);
  EXPECT_EQ(list[0], u"  Bold: True");
  // Colour and highlight print as eight hex digits, the highlight by its ordinal and not its
  // colour value, while the hoover colour prints in decimal.
  EXPECT_EQ(list[1], u"  Color: 00ABCDEF");
  EXPECT_EQ(list[2], u"  Highlight color: 00000006");
  EXPECT_EQ(list[3], u"  Underline: Dash Dot Heavy");
  EXPECT_EQ(list[4], u"  Hyperlink hoover color: 255");
  EXPECT_EQ(list[5], u"  Size: 10.5");
  EXPECT_EQ(list[6], u"  Style: Strong");
  EXPECT_EQ(list[7], u"*** Border ***");  // the border's listing has no indent
  EXPECT_EQ(list[12], u"  FontName: Arial");
}

TEST(CHPXStack, PopCopiesTheSavedItemsBack) {
  TQELCHP chp;
  TQELCHPX x(&chp);
  x.SetBold(true);
  x.SetSize(14);
  TQELCHPXStack stack;
  // Push saves a copy of the items, so the changes made to the set afterwards must not reach the
  // stack.
  stack.Push(&x);
  x.SetItalic(true);
  x.SetSize(20);
  x.Remove(zociBold);
  ASSERT_NE(stack.Peek(), nullptr);
  EXPECT_EQ(stack.Peek()->FCHP, &chp);
  // Pop replaces the items instead of merging them: bold returns, the size goes from 20 back to
  // 14, and the italic added after the push is gone.
  stack.Pop(&x);
  EXPECT_TRUE(x.GetBold());
  EXPECT_EQ(x.GetSize(), 14);
  EXPECT_FALSE(x.Assigned(zociItalic));
  EXPECT_EQ(stack.Count(), 0);
  stack.Pop(&x);  // empty: nothing
  EXPECT_EQ(x.Count(), 2);
}

TEST(CHPX, NameTables) {
  // These tables are indexed by enum ordinals, so an entry added or dropped in the middle would
  // shift all those behind it.
  EXPECT_EQ(QELChpUnderlineName[zocuDashDotDotHeavy], u"DashDotDotHeavy");
  EXPECT_EQ(QELChpUnderlineNiceName[zocuWavyDouble], u"Wavy Double");
  EXPECT_EQ(QELHighlighColorVals[ahcDarkGray], 0x767676u);
  // The same value as the default fill colour, again outside the range of real colours.
  EXPECT_EQ(QELHighlighColorVals[ahcNone], 0xFF000000u);
}

}  // namespace
