// The DrawingML text wrappers: fonts in points over hundredths, runs that
// turn into line breaks and back, new runs taking the last font (over all
// paragraphs, then the body's default font), paragraph alignment and the
// plain-text views of paragraphs and bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "QEL/docx/QELMSODrawing.h"

namespace {

namespace msotx = xpgQELDrawingCommon;
using QELMSODrawing::TXLSDrwTextAlign;
using QELMSODrawing::TXLSDrwTextBody;
using QELMSODrawing::TXLSDrwTextFont;
using QELMSODrawing::TXLSDrwTextPara;
using QELMSODrawing::TXLSDrwTextRun;
using QELMSODrawing::TXLSDrwTextRuns;

// The latin typeface of run properties, "" without one.
std::u16string TextTypefaceOf(const msotx::TCT_TextCharacterProperties* AProps)
{
  // A missing element and an empty typeface both read as "", so tests that must tell them apart
  // look at GetA_Latin() itself.
  return AProps && AProps->GetA_Latin() ? AProps->GetA_Latin()->GetTypeface() : std::u16string();
}

// The sRGB value of the properties' solid fill; -1 without one.
int64_t TextSolidRGBOf(const msotx::TCT_TextCharacterProperties* AProps)
{
  // Each step hands a null on to the next, so a gap at any level ends in the -1 below. The result
  // is 64 bits wide so that -1 cannot be mistaken for a 32-bit colour value.
  const auto* fill = AProps ? AProps->GetA_EG_FillProperties() : nullptr;
  const auto* solid = fill ? fill->GetA_SolidFill() : nullptr;
  const auto* choice = solid ? solid->GetA_EG_ColorChoice() : nullptr;
  // A solid fill holding another kind of colour, such as a scheme colour, also gives -1: only the
  // sRGB choice counts here.
  if (!choice || !choice->GetA_SrgbClr()) return -1;
  return choice->GetA_SrgbClr()->GetVal();
}

// SetSize multiplies by 100, rounds and keeps the result within 100 to 400000; GetSize divides the
// stored number again. What is read back can therefore differ from what was set: 7.333 is stored
// as 733 and reads as 7.33.
TEST(MSODrawingText, FontSizeIsPointsOverHundredthsWithinRange)
{
  struct Case {
    double Set;
    int32_t Sz;      // written
    double Read;     // read back
  };
  // The last rows guard the conversion to a 32-bit integer. 1e300 has to be limited while it is
  // still a double, since converting an out-of-range double is undefined. NaN compares false with
  // every limit, so it needs a path of its own to reach the smallest size.
  const Case cases[] = {
      {11, 1100, 11},
      {10.5, 1050, 10.5},
      {7.333, 733, 7.33},
      {7.335, 734, 7.34},    // rounded, not truncated
      {0.2, 100, 1},         // below DrawingML's smallest size
      {0, 100, 1},
      {-12, 100, 1},
      {5000, 400000, 4000},  // above the largest
      {1e300, 400000, 4000},
      {std::numeric_limits<double>::quiet_NaN(), 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Set);
    // Each case gets fresh properties, so no size is left over from the row before.
    msotx::TCT_TextCharacterProperties props(nullptr);
    TXLSDrwTextFont font(&props);
    font.SetSize(c.Set);
    EXPECT_EQ(props.GetSz(), c.Sz);
    EXPECT_DOUBLE_EQ(font.GetSize(), c.Read);
  }
}

// Each row sets one attribute through the wrapper, then reads it from the schema object and mostly
// from the wrapper too. A setter that kept its value only in the wrapper would fail the schema
// half.
TEST(MSODrawingText, FontAttributesReachTheSchemaAndMakeItAssigned)
{
  struct Case {
    const char* Name;
    std::function<void(TXLSDrwTextFont&)> Set;
    std::function<void(const msotx::TCT_TextCharacterProperties&, const TXLSDrwTextFont&)> Check;
  };
  const Case cases[] = {
      {"name", [](TXLSDrwTextFont& f) { f.SetName(u"Liberation Serif"); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         EXPECT_EQ(TextTypefaceOf(&p), u"Liberation Serif");
         EXPECT_EQ(f.GetName(), u"Liberation Serif");
       }},
      {"size", [](TXLSDrwTextFont& f) { f.SetSize(14); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont&) { EXPECT_EQ(p.GetSz(), 1400); }},
      {"bold", [](TXLSDrwTextFont& f) { f.SetBold(true); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         EXPECT_EQ(p.GetB(), 1);
         EXPECT_TRUE(f.GetBold());
       }},
      // Explicitly not bold is still an attribute set.
      {"not bold", [](TXLSDrwTextFont& f) { f.SetBold(false); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         // GetBold() is false both for an unset font and for one set to not bold. The stored 0 and
         // Assigned() are what show the difference.
         EXPECT_EQ(p.GetB(), 0);
         EXPECT_FALSE(f.GetBold());
       }},
      {"italic", [](TXLSDrwTextFont& f) { f.SetItalic(true); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         EXPECT_EQ(p.GetI(), 1);
         EXPECT_TRUE(f.GetItalic());
       }},
      {"underline", [](TXLSDrwTextFont& f) { f.SetUnderline(msotx::sttutSng); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         EXPECT_EQ(p.GetU(), msotx::sttutSng);
         EXPECT_EQ(f.GetUnderline(), msotx::sttutSng);
       }},
      {"colour", [](TXLSDrwTextFont& f) { f.SetColor(0xFF123456); },
       [](const msotx::TCT_TextCharacterProperties& p, const TXLSDrwTextFont& f) {
         EXPECT_EQ(TextSolidRGBOf(&p), 0x123456);  // only the colour bits
         EXPECT_EQ(f.GetColor(), 0x123456u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    msotx::TCT_TextCharacterProperties props(nullptr);
    TXLSDrwTextFont font(&props);
    // Tested before the setter runs, so that the true at the end can only come from that one
    // attribute.
    EXPECT_FALSE(font.Assigned());
    c.Set(font);
    c.Check(props, font);
    EXPECT_TRUE(font.Assigned());
  }
}

TEST(MSODrawingText, UnsetFontReadsEmptyAndColourFollowsTheFill)
{
  msotx::TCT_TextCharacterProperties props(nullptr);
  TXLSDrwTextFont font(&props);
  EXPECT_EQ(font.GetName(), u"");
  EXPECT_EQ(props.GetA_Latin(), nullptr);  // reading creates nothing
  // SetSize never stores less than one point, so a size of 0 can only mean that none is set.
  EXPECT_EQ(font.GetSize(), 0);
  EXPECT_FALSE(font.GetBold());
  EXPECT_FALSE(font.GetItalic());
  // Black is 0 as well, so the colour number alone cannot show whether a colour was set.
  EXPECT_EQ(font.GetColor(), 0u);

  // A fill the document brought along is read in the unit's colour order.
  props.FA_EG_FillProperties = std::make_unique<msotx::TEG_FillProperties>(nullptr);
  // The fill is built level by level, as a loaded document would hold it: fill properties, solid
  // fill, colour choice, then a scheme colour in place of an sRGB value.
  auto* solid = props.FA_EG_FillProperties->Create_SolidFill();
  solid->FA_EG_ColorChoice = std::make_unique<msotx::TEG_ColorChoice>(nullptr);
  solid->FA_EG_ColorChoice->Create_SchemeClr()->SetVal(msotx::stscvAccent1);
  // The accent resolves to an RGB number although no theme is passed in, with red in the highest
  // of the three bytes.
  EXPECT_EQ(font.GetColor(), 0x4F81BDu);
  EXPECT_TRUE(font.Assigned());
  // Setting a colour has to replace the scheme choice with an sRGB one; if the scheme colour
  // stayed the choice, TextSolidRGBOf would return -1.
  font.SetColor(0x00FF00);
  EXPECT_EQ(TextSolidRGBOf(&props), 0x00FF00);
  EXPECT_EQ(font.GetColor(), 0x00FF00u);

  // A font of its own has properties nobody else sees.
  TXLSDrwTextFont own(nullptr);
  // Given null, the font creates properties and owns them. The font above wraps an object on this
  // test's stack, so it must not report ownership, or that object could be freed twice.
  ASSERT_NE(own.GetProps(), nullptr);
  EXPECT_TRUE(own.OwnsProps());
  own.SetBold(true);
  EXPECT_TRUE(own.Assigned());
  EXPECT_FALSE(font.OwnsProps());
}

// SetText looks at the first character to choose the schema element, and the character properties
// have to move along when the element is exchanged.
TEST(MSODrawingText, RunTextSwitchesBetweenRunAndLineBreakKeepingTheFont)
{
  struct Case {
    std::u16string Text;
    bool Break;
    std::u16string Read;
  };
  const Case cases[] = {
      {u"\r", true, u"\r"},
      {u"\rrest", true, u"\r"},  // a leading carriage return makes a break
      {u"abc", false, u"abc"},
      {u"a\rb", false, u"a\rb"},  // elsewhere it is text
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    // Copying char16_t units into a std::string narrows them, which is enough for the ASCII texts
    // of this table.
    SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
    // Every round starts as a plain run, so the two break cases exchange the element while the
    // other three only replace its text.
    msotx::TEG_TextRun schema(nullptr);
    schema.Create_R()->SetA_T(u"old");
    TXLSDrwTextRun run(&schema);
    ASSERT_NE(run.GetFont(), nullptr);
    run.GetFont()->SetBold(true);
    run.GetFont()->SetName(u"DejaVu Sans");

    run.SetText(c.Text);
    EXPECT_EQ(run.IsLineBreak(), c.Break);
    // Together with the next check this demands exactly one of the two elements: the old one must
    // be gone, not merely ignored.
    EXPECT_EQ(schema.GetA_Br() != nullptr, c.Break);
    EXPECT_EQ(schema.GetA_R() != nullptr, !c.Break);
    EXPECT_EQ(run.GetText(), c.Read);
    // The font is asked for again after the switch instead of being kept from before, so the test
    // does not rely on the wrapper object surviving it.
    ASSERT_NE(run.GetFont(), nullptr);
    EXPECT_TRUE(run.GetFont()->GetBold());
    EXPECT_EQ(run.GetFont()->GetName(), u"DejaVu Sans");

    // And back again.
    run.SetText(u"back");
    // For the break cases this is the opposite switch, from Br to R; for the others it is a second
    // change of text.
    EXPECT_NE(schema.GetA_R(), nullptr);
    EXPECT_EQ(run.GetText(), u"back");
    EXPECT_TRUE(run.GetFont()->GetBold());
  }
}

TEST(MSODrawingText, WrappingAParagraphReadsEveryKindOfRun)
{
  // The schema paragraph is filled before the wrapper exists, so the wrapper's constructor has to
  // pick up runs it did not create.
  msotx::TCT_TextParagraph para(nullptr);
  para.GetTextRuns()->Add()->Create_R()->SetA_T(u"one");
  para.GetTextRuns()->Add()->Create_Br();
  para.GetTextRuns()->Add()->Create_Fldt()->SetA_T(u"3");
  para.GetTextRuns()->Add();  // an element the schema did not know
  para.GetTextRuns()->Add()->Create_R()->SetA_T(u"two");

  TXLSDrwTextPara wrapper(nullptr, &para);
  ASSERT_EQ(wrapper.GetRuns()->Count(), 5);
  // The break reads as a carriage return, the field as its stored text and the empty choice as
  // nothing, yet all five keep an index of their own.
  EXPECT_EQ(wrapper.GetPlainText(), u"one\r3two");
  // Runs and breaks get properties at once; the field and the empty choice do not.
  EXPECT_NE(para.GetTextRuns()->GetItems(0)->GetA_R()->GetA_RPr(), nullptr);
  EXPECT_NE(para.GetTextRuns()->GetItems(1)->GetA_Br()->GetA_RPr(), nullptr);
  EXPECT_EQ(wrapper.GetRuns()->GetItems(2)->GetFont(), nullptr);
  EXPECT_EQ(wrapper.GetRuns()->GetItems(3)->GetFont(), nullptr);
  // AddFont creates the missing properties on demand. That works for the field, which has a place
  // for them; the empty choice has none, so it still returns null.
  EXPECT_NE(wrapper.GetRuns()->GetItems(2)->AddFont(), nullptr);
  EXPECT_NE(para.GetTextRuns()->GetItems(2)->GetA_Fld()->GetA_RPr(), nullptr);
  EXPECT_EQ(wrapper.GetRuns()->GetItems(3)->AddFont(), nullptr);

  EXPECT_THROW(wrapper.GetRuns()->GetItems(5), QELMSODrawing::EXLSDrwError);
  EXPECT_THROW(wrapper.GetRuns()->GetItems(-1), QELMSODrawing::EXLSDrwError);

  // Deleting and clearing keep the schema list in step.
  wrapper.GetRuns()->Delete(1);
  // Index 1 was the break. Four runs remain, so index 4 is now one past the end and the Delete
  // below has to throw.
  EXPECT_EQ(para.GetTextRuns()->Count(), 4);
  EXPECT_EQ(wrapper.GetPlainText(), u"one3two");
  EXPECT_THROW(wrapper.GetRuns()->Delete(4), QELMSODrawing::EXLSDrwError);
  wrapper.SetPlainText(u"only");
  EXPECT_EQ(para.GetTextRuns()->Count(), 1);
  EXPECT_EQ(para.GetTextRuns()->GetItems(0)->GetA_R()->GetA_T(), u"only");
  wrapper.Clear();
  EXPECT_EQ(para.GetTextRuns()->Count(), 0);
  EXPECT_EQ(wrapper.GetPlainText(), u"");
}

// AddText looks for the last font before the new run joins the list, then copies its attributes.
// Later changes to either run leave the other alone.
TEST(MSODrawingText, NewRunsTakeTheLastFontOverAllParagraphs)
{
  msotx::TCT_TextBody schema(nullptr);
  TXLSDrwTextBody body(&schema);
  TXLSDrwTextPara* first = body.GetParas()->Add();
  TXLSDrwTextRun* styled = first->AddText(u"Big");
  styled->GetFont()->SetName(u"Liberation Sans");
  styled->GetFont()->SetSize(20);
  styled->GetFont()->SetBold(true);
  styled->GetFont()->SetColor(0xC00000);

  // The next paragraph has no runs yet: the font comes from the first one.
  TXLSDrwTextPara* second = body.GetParas()->Add();
  // LastFont lends the run's own font object, not a copy, so changing it through this pointer
  // would change the first paragraph's text.
  EXPECT_EQ(second->LastFont(), styled->GetFont());
  TXLSDrwTextRun* next = second->AddText(u"next");
  const msotx::TCT_TextCharacterProperties* props = next->GetFont()->GetProps();
  EXPECT_NE(props, styled->GetFont()->GetProps());  // a copy, not shared
  EXPECT_EQ(TextTypefaceOf(props), u"Liberation Sans");
  EXPECT_EQ(props->GetSz(), 2000);
  EXPECT_EQ(props->GetB(), 1);
  EXPECT_EQ(TextSolidRGBOf(props), 0xC00000);

  // A line break copies the run it is given, not the last font.
  next->GetFont()->SetSize(9);
  // The last font is now 9 points, so the 20 below can only come from the run passed in.
  TXLSDrwTextRun* br = second->GetRuns()->AddLineBreak(styled);
  EXPECT_TRUE(br->IsLineBreak());
  EXPECT_EQ(br->GetFont()->GetSize(), 20);
  // With null the break still gets a font object, but one with no attribute set.
  TXLSDrwTextRun* bare = second->GetRuns()->AddLineBreak(nullptr);
  EXPECT_FALSE(bare->GetFont()->Assigned());
  second->AddLineBreak();  // does nothing
  EXPECT_EQ(second->GetRuns()->Count(), 3);
  // The first carriage return joins the two paragraphs and the other two are line breaks; the
  // plain text does not tell them apart.
  EXPECT_EQ(body.GetPlainText(), u"Big\rnext\r\r");
}

TEST(MSODrawingText, DefaultFontOnlyWhenNoRunHasOneAndItIsSet)
{
  struct Case {
    const char* Name;
    bool SetDefault;
    bool EarlierRun;
    int32_t Sz;  // of the added run
  };
  const Case cases[] = {
      {"nothing set", false, false, 0x7FFFFFF0},
      {"default font set", true, false, 2400},
      {"an earlier run wins", true, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    msotx::TCT_TextBody schema(nullptr);
    TXLSDrwTextBody body(&schema);
    if (c.SetDefault) body.GetDefaultFont()->SetSize(24);
    // In the third row this run first takes the default's 24 points and is then set to 10, so the
    // run added later must get 1000, not 2400.
    if (c.EarlierRun) body.GetParas()->Add()->AddText(u"x")->GetFont()->SetSize(10);
    // Compared before "y" is added, since that run's font would then be the last one. In the first
    // row the default font has nothing set, so it is not handed out.
    EXPECT_EQ(body.GetParas()->LastFont() == body.GetDefaultFont(), c.SetDefault && !c.EarlierRun);
    TXLSDrwTextRun* run = body.GetParas()->Add()->AddText(u"y");
    EXPECT_EQ(run->GetFont()->GetProps()->GetSz(), c.Sz);
  }
  // The default font is not part of the body.
  msotx::TCT_TextBody schema(nullptr);
  TXLSDrwTextBody body(&schema);
  body.GetDefaultFont()->SetBold(true);
  EXPECT_EQ(schema.GetA_PXpgList()->Count(), 0);
}

TEST(MSODrawingText, ParagraphAlignment)
{
  const std::pair<msotx::TST_TextAlignType, TXLSDrwTextAlign> cases[] = {
      {msotx::sttatL, QELMSODrawing::xdtaLeft},
      {msotx::sttatCtr, QELMSODrawing::xdtaCentre},
      {msotx::sttatR, QELMSODrawing::xdtaRight},
      {msotx::sttatJust, QELMSODrawing::xdtaJustify},
      {msotx::sttatJustLow, QELMSODrawing::xdtaJustifyLow},
      {msotx::sttatDist, QELMSODrawing::xdtaDistributed},
  };
  for (const auto& [schemaAlign, align] : cases) {
    SCOPED_TRACE(int(align));
    msotx::TCT_TextParagraph para(nullptr);
    TXLSDrwTextPara wrapper(nullptr, &para);
    EXPECT_EQ(wrapper.GetAlign(), QELMSODrawing::xdtaLeft);
    EXPECT_EQ(para.GetA_PPr(), nullptr);  // reading creates nothing
    wrapper.SetAlign(align);
    // Left is written out like the others, although a paragraph without properties already reads
    // as left.
    ASSERT_NE(para.GetA_PPr(), nullptr);
    EXPECT_EQ(para.GetA_PPr()->GetAlgn(), schemaAlign);
    EXPECT_EQ(wrapper.GetAlign(), align);
  }
  // Thai distributed, which has no value of its own here, reads as distributed.
  msotx::TCT_TextParagraph para(nullptr);
  para.Create_PPr()->SetAlgn(msotx::sttatThaiDist);
  // Two schema values read as distributed, but SetAlign writes only sttatDist for it, so setting
  // back the alignment just read would turn the Thai value into the plain one.
  EXPECT_EQ(TXLSDrwTextPara(nullptr, &para).GetAlign(), QELMSODrawing::xdtaDistributed);
}

TEST(MSODrawingText, BodyPlainTextJoinsParagraphs)
{
  msotx::TCT_TextBody schema(nullptr);
  // The pointer is used to the end of the test, so SetPlainText and Clear must empty this list
  // rather than put another in its place.
  auto* list = schema.Create_A_PXpgList();
  list->Add()->GetTextRuns()->Add()->Create_R()->SetA_T(u"Heading");
  list->Add();  // an empty paragraph
  auto* third = list->Add();
  third->GetTextRuns()->Add()->Create_R()->SetA_T(u"a");
  third->GetTextRuns()->Add()->Create_Br();
  third->GetTextRuns()->Add()->Create_R()->SetA_T(u"b");

  TXLSDrwTextBody body(&schema);
  ASSERT_EQ(body.GetParas()->Count(), 3);
  // The empty paragraph adds no text but keeps its separator, hence two carriage returns after
  // "Heading"; the one between "a" and "b" is a line break inside the third paragraph.
  EXPECT_EQ(body.GetPlainText(), u"Heading\r\ra\rb");
  EXPECT_THROW(body.GetParas()->GetItems(3), QELMSODrawing::EXLSDrwError);

  // Three paragraphs shrink to one holding a single run, and the Cyrillic text shows that
  // characters outside ASCII pass through unchanged.
  body.SetPlainText(u"Привет");
  ASSERT_EQ(list->Count(), 1);
  ASSERT_EQ(list->GetItems(0)->GetTextRuns()->Count(), 1);
  EXPECT_EQ(list->GetItems(0)->GetTextRuns()->GetItems(0)->GetA_R()->GetA_T(), u"Привет");
  EXPECT_EQ(body.GetPlainText(), u"Привет");

  body.GetParas()->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(body.GetPlainText(), u"");
}

}  // namespace
