/*
 * Runs the paragraph builder functions against a small in-memory document and checks the runs they
 * leave and the objects they return. The fixture hooks the stores into the shared root data,
 * builds the paragraphs on a recording body and gives a test one paragraph reading "hello world".
 * The table-driven tests refill that paragraph, call one builder per case and compare text, run
 * structure and result. Positions are 1-based, so 7 is the "w" and 12 is the end of the paragraph.
 * The stores are not emptied between the cases of a test, so counts and duplicate names depend on
 * case order.
 */
#include "QEL/document/QELLogParas.h"

#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/document/BodyFixture.h"
#include "QEL/foundation/RootDataFixture.h"
#include "TestSupport.h"

namespace {


// The body records the text boxes registered with it.
class TBuilderBody : public TTestBody {
 public:
  // Plain pointers in order of registration; the vector does not own the boxes. The text box test
  // relies on this order to tell the floating box from the inline one.
  std::vector<TQELGrTextBox*> Boxes;
  void DoAddTextBox(TQELLogPara*, TQELGrTextBox* ATextBox, TQELGrTextBox*) override { Boxes.push_back(ATextBox); }
};

class ParaBuildersTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TQELErrorManager Errors;
  TQELNumberings Numberings;
  TQELPictures Pictures;
  TQELShapeTypes ShapeTypes;
  TBuilderBody Body;
  std::unique_ptr<TQELLogParas> Paras;
  // Borrowed from Paras and refilled with SetPlainText between cases, so a test must not keep run
  // pointers across such a refill.
  TQELLogPara* Para = nullptr;

  ParaBuildersTest()
  {
    // The root stores plain addresses of the fixture's members, so the stores have to live at
    // least as long as anything that reaches them through the root.
    Doc.Root.FErrors = &Errors;
    Doc.Root.FNumberings = &Numberings;
    Doc.Root.FPictures = &Pictures;
    Doc.Root.FShapeTypes = &ShapeTypes;
    Paras = std::make_unique<TQELLogParas>(&Doc.Root, &Body);
    // Body and paragraphs refer to each other. The constructor above needs the body first, so the
    // way back can be set only once the paragraphs exist.
    Body.P = Paras.get();
    Paras->SetFileText(u"hello world");
    Para = Paras->GetParas(0);
  }
  // The runs hold fields, graphics and pictures of the stores: they go first.
  ~ParaBuildersTest() override { Paras.reset(); }

  // Each run's text in brackets; marks show as <>, other atoms by kind.
  static std::u16string Runs(const TQELLogPara* P)
  {
    // Neighbouring runs keep separate brackets, which makes a split visible where the plain text
    // would not: "[he][G][llo]" against "[hello]". An empty run still shows, as "[]".
    std::u16string s;
    for (int32_t i = 0; i < P->Count(); ++i) {
      TQELCharRun* r = P->GetItems(i);
      switch (r->Type_()) {
        // Begin, separator and end marks all look alike here, so a test that cares which mark is
        // which has to check the run itself.
        case acrtLinked: s += u"<>"; break;
        case acrtGraphic: s += u"[G]"; break;
        case acrtFootnote:
        case acrtFootnoteRef: s += u"[N]"; break;
        default: s += u"[" + r->GetRawText() + u"]";
      }
    }
    return s;
  }
};

TEST_F(ParaBuildersTest, FormFieldsInsertedAtAPosition)
{
  TStringList values;
  // The parsed list is indexed from 0, so the defaults 1 and 2 in the cases below pick "green" and
  // "blue", and -1 picks nothing.
  values.SetCommaText(u"red,green,blue");
  struct Case {
    const char* Name;
    std::function<TQELComplexField*(TQELLogPara*)> Make;
    TQELComplexFieldType Type;
    // Text expected between the separator and end marks. With an empty default text or list index
    // -1 a blank filler is expected instead of nothing. The check box expects an empty result, but
    // its result run is still there and shows as "[]".
    const char16_t* Result;
  } cases[] = {
      {"text", [](TQELLogPara* P) { return InsertFormFieldText(P, 7, u"Name", 10, u"big "); }, acftFormText, u"big "},
      {"empty text", [](TQELLogPara* P) { return InsertFormFieldText(P, 7, u"Name", 10, u""); }, acftFormText,
       u"    "},
      {"check box", [](TQELLogPara* P) { return InsertFormFieldCheckBox(P, 7, u"Ok", true); }, acftFormCheckBox, u""},
      {"list as comma text", [](TQELLogPara* P) { return InsertFormFieldComboBox(P, 7, u"C", u"red,green,blue", 1); },
       acftFormList, u"green"},
      {"list as strings", [&](TQELLogPara* P) { return InsertFormFieldComboBox(P, 7, u"C", values, 2); },
       acftFormList, u"blue"},
      {"list without default", [&](TQELLogPara* P) { return InsertFormFieldComboBox(P, 7, u"C", values, -1); },
       acftFormList, u"    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Refilling brings back a single text run, so position 7 splits it the same way in each case
    // and the run indexes used below stay fixed.
    Para->SetPlainText(u"hello world");
    TQELComplexField* f = c.Make(Para);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetType(), c.Type);
    EXPECT_EQ(Para->GetText(), u"hello " + std::u16string(c.Result) + u"world");
    EXPECT_EQ(f->GetSelection()->GetPlainText(), c.Result);
    // begin, separator, result, end: one chain of marks around the result.
    const std::u16string runs = Runs(Para);
    EXPECT_EQ(runs, u"[hello ]<><>[" + std::u16string(c.Result) + u"]<>[world]");
    // Expected indexes: 0 "hello ", 1 begin, 2 separator, 3 result, 4 end, 5 "world". The begin
    // mark leads to the field object, and its chain must finish at index 4.
    auto* begin = static_cast<TQELCharRunLinked*>(Para->GetItems(1));
    EXPECT_EQ(begin->AsComplex(), f);
    EXPECT_EQ(begin->GetLast(), Para->GetItems(4));
  }
  // The forms without exceptions pass their default on like the others.
  Para->SetPlainText(u"");
  TQELComplexField* list = AppendFormFieldComboBox(Para, u"C", values, 0);
  EXPECT_EQ(list->GetSelection()->GetPlainText(), u"red");
  TQELComplexField* cb = AppendFormFieldCheckBox(Para, u"Ok", false);
  EXPECT_FALSE(cb->GetAsCheckBox()->FChecked);
  EXPECT_EQ(AppendFormFieldText(Para, u"T", 3, u"abc")->GetAsText()->FMaxLength, 3);
  EXPECT_EQ(Para->GetText(), u"red    abc");
  // No run to insert at: nothing added, and the field does not leak.
  Para->GetCharRuns()->Clear();
  EXPECT_EQ(InsertFormFieldText(Para, 1, u"N", 0, u"x"), nullptr);
  EXPECT_EQ(Para->Count(), 0);
}

TEST_F(ParaBuildersTest, BookmarkOverARangeAndComments)
{
  struct Case {
    // CP2 is exclusive: {1, 6} covers characters 1 to 5, "hello". An end that is too large is cut
    // at the paragraph's end, so {7, 99} gives "world". Equal positions make an empty bookmark,
    // while a start of 12, behind the last character, makes none.
    int32_t CP1, CP2;
    const char16_t* Name;
    const char16_t* Text;  // nil: no bookmark
  } cases[] = {
      {1, 6, u"Greeting", u"hello"},
      {7, 99, u"Rest", u"world"},
      {3, 3, u"Empty", u""},
      {12, 13, u"PastEnd", nullptr},
      {2, 4, u"GREETING", nullptr},  // duplicate name
  };
  // The bookmarks pile up in the same paragraph. Positions still hold for later cases because the
  // marks take up no character, and "GREETING" must come after "Greeting" to clash with it, which
  // shows that names are compared without regard to case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
    TQELBookmark* bm = InsertBookmark(Para, c.CP1, c.CP2, c.Name);
    EXPECT_EQ(Para->GetText(), u"hello world") << "marks add no text";
    if (!c.Text) {
      EXPECT_EQ(bm, nullptr);
      continue;
    }
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->GetSelection()->GetPlainText(), c.Text);
  }
  // Two cases return null but one error is counted, so a null result does not by itself mean that
  // something was logged.
  EXPECT_EQ(Errors.GetErrorCount(), 1);

  // The line break inside the comment text splits it into two paragraphs of the comment's own; the
  // host paragraph's text does not take part.
  TQELComment* cm = AppendComment(Para, u"Ann", u"first line\r\nsecond");
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->FAuthor, u"Ann");
  EXPECT_EQ(cm->FText->Count(), 2);
  EXPECT_FALSE(cm->GetSelection()->IsRange()) << "open until its end is placed";
  TQELLogPara* next = Paras->AppendPara(u"more");
  EndComment(next, cm);
  EXPECT_TRUE(cm->GetSelection()->IsRange());
  EXPECT_FALSE(cm->GetSelection()->SamePara());
  // The comment opened behind "hello world" and closed behind "more", so the selection covers just
  // the paragraph break and the whole second paragraph.
  EXPECT_EQ(cm->GetSelection()->GetPlainText(), u"\r\nmore");
}

TEST_F(ParaBuildersTest, FieldsAndHyperlinks)
{
  // The type and name of the field come from parsing the field code in the last argument;
  // "<<Name>>" is merely the text shown. Position 2 lies in the single text run, so the field goes
  // behind all of it.
  TQELSimpleField* f = InsertField(Para, nullptr, 2, u"<<Name>>", u" MERGEFIELD Name ");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FType, asftMergeField);
  EXPECT_EQ(f->FName, u"Name");
  EXPECT_EQ(Runs(Para), u"[hello world][<<Name>>]") << "after the run holding the position, unsplit";
  AppendField(Para, u"x", u" MERGEFIELD X ");
  EXPECT_EQ(Para->GetItems(2)->Type_(), acrtSimpleField);

  // Registered before any link is inserted, because the new run is expected to carry this
  // character style in its exceptions.
  Doc.Styles.AddChar(u"Hyperlink", u"Hyperlink");
  Para->SetPlainText(u"hello world");
  TQELHyperlink* known = Doc.Hyperlinks.Add(u"https://example.org/", ahtURL);
  EXPECT_EQ(InsertHyperlink(Para, u"https://example.org/", u"site", 7), known) << "an address in use is reused";
  EXPECT_EQ(Runs(Para), u"[hello ][site][world]");
  auto* run = static_cast<TQELCharRunHyperlink*>(Para->GetItems(1));
  EXPECT_EQ(run->GetHyperlink(), known);
  // Adding a hyperlink to the store does not count as a use; a run pointing at it does. The count
  // therefore goes to 1 here and to 2 when the same object is appended again below.
  EXPECT_EQ(known->FRefCount, 1);
  ASSERT_NE(run->GetCHPX(), nullptr);
  ASSERT_NE(run->GetCHPX()->GetStyle(), nullptr);
  EXPECT_EQ(run->GetCHPX()->GetStyle()->FName, u"Hyperlink");

  TQELHyperlink* fresh = InsertHyperlink(Para, u"https://other.org/", u"x", 1);
  EXPECT_NE(fresh, known);
  EXPECT_EQ(fresh->FType, ahtURL);
  // Appending always makes a new hyperlink; a plain name links to a bookmark.
  TQELHyperlink* again = AppendHyperlink(Para, u"https://example.org/", u"a");
  EXPECT_NE(again, known);
  TQELHyperlink* mark = AppendHyperlink(Para, u"Chapter1", u"b");
  EXPECT_EQ(mark->FType, ahtBookmark);
  // The four are known, fresh, again and mark. Two of them share one address, since appending by
  // address does not search for an existing entry.
  EXPECT_EQ(Doc.Hyperlinks.Count(), 4);
  AppendHyperlink(Para, known, u"c");
  EXPECT_EQ(static_cast<TQELCharRunHyperlink*>(Para->CRLast())->GetHyperlink(), known);
  EXPECT_EQ(known->FRefCount, 2);
  EXPECT_EQ(Para->GetText(), u"xhello siteworldabc");
}

TEST_F(ParaBuildersTest, GraphicsRulesPicturesAndTextBoxes)
{
  // After an atom the graphic takes the atom's exceptions.
  TQELCHPX big(Doc.Root.FMasterCHP);
  big.SetSize(20);
  // The tab takes position 6, between "hello" and " world". A tab cannot be split, so the graphic
  // asked for at 6 goes behind it and picks up its size of 20.
  TQELCharRunTab* tab = Para->InsertTab(6);
  tab->SetCHPX(&big);
  TQELGraphicObj* g = InsertGraphic(Para, std::make_unique<TQELGraphicEllipse>(), 6, false);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Runs(Para), u"[hello][\t][G][ world]");
  ASSERT_NE(Para->GetItems(2)->GetCHPX(), nullptr);
  EXPECT_EQ(Para->GetItems(2)->GetCHPX()->GetSize(), 20);
  // Inside text the run is split.
  InsertGraphic(Para, std::make_unique<TQELGraphicEllipse>(), 3, false);
  // Position 3 is the first "l", so the text run is cut in front of it into "he" and "llo".
  EXPECT_EQ(Runs(Para), u"[he][G][llo][\t][G][ world]");

  Para->SetPlainText(u"");
  TQELCharRunGraphic* rule = AppendHorizontalLine(Para, agohatCentered, 2);
  ASSERT_NE(rule, nullptr);
  EXPECT_TRUE(rule->FFullWidth);
  auto* hl = static_cast<TQELGraphicHorizLine*>(rule->GetGraphic());
  EXPECT_EQ(hl->FAlign, agohatCentered);
  EXPECT_EQ(hl->FStrokeWeight, 2);
  // Full width is recorded twice: as a flag on the run and as the share 1 on the graphic.
  EXPECT_EQ(hl->GetPercent(), 1);
  EXPECT_EQ(static_cast<TQELCharRunGraphic*>(Para->GetItems(Para->Count() - 1))->GetGraphic(), hl);

  const std::u16string png = qeltest::DataPath16("images/sample.png");
  TQELGraphicPicture* inl = AppendPicture(Para, png);
  ASSERT_NE(inl, nullptr);
  EXPECT_EQ(Para->CRLast()->Type_(), acrtGraphic);
  // AddPicture makes floating graphics kept in the paragraph's graphics list, unlike the inline
  // picture above, which lives in a run. Passing false wraps the text beside the picture; the
  // default puts it in front.
  TQELGraphicPicture* right = AddPicture(Para, png, false);
  TQELGraphicPicture* front = AddPicture(Para, png);
  EXPECT_EQ(right->FWrap, agow_ParaRight);
  EXPECT_EQ(front->FWrap, agowInFront);
  EXPECT_EQ(Para->GetGraphics()->Count(), 2);
  EXPECT_EQ(Pictures.Count(), 1) << "one file, one picture";
  EXPECT_THROW(AppendPicture(Para, u"/nonexistent/x.png"), QELException);

  TQELGraphicShape* box = AddTextBox(Para);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetTextBox(), nullptr);
  // Asking for the text box shape type again yields the same object, so text boxes share one entry
  // in the store.
  EXPECT_EQ(box->GetShapeType(), ShapeTypes.AddIfNotHasTextBox());
  TQELGraphicShape* inlineBox = InsertTextBox(Para, 1);
  // Both the floating and the inline box must have been registered with the body. The size is
  // asserted first because the next lines index into the vector.
  ASSERT_EQ(Body.Boxes.size(), 2u);
  EXPECT_EQ(Body.Boxes[0], box->GetTextBox());
  EXPECT_EQ(Body.Boxes[1], inlineBox->GetTextBox());
  EXPECT_EQ(Para->GetGraphics()->Count(), 3) << "only AddTextBox floats";
}

TEST_F(ParaBuildersTest, PicturesFromStreams)
{
  const std::u16string png = qeltest::DataPath16("images/sample.png");
  struct Case {
    const char* Name;
    // The word "png" stands for the contents of the sample file; any other value is written to the
    // stream as it is.
    std::string Bytes;
    TQELPictureType Type;
    bool Added;
  } cases[] = {
      {"detected", "png", aptUnknown, true},
      {"typed", "png", aptPNG, true},
      {"unknown bytes", "not an image", aptUnknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream src;
    if (c.Bytes == "png")
      src.LoadFromFile(png);
    else
      src.WriteString(c.Bytes);
    Para->SetPlainText(u"hello world");
    TQELGraphicPicture* g = InsertPicture(Para, src, c.Type, 3);
    EXPECT_EQ(g != nullptr, c.Added);
    // When the bytes are not recognised the paragraph must stay in one piece. A split made at
    // position 3 before the picture was accepted would show as "[he][llo world]".
    EXPECT_EQ(Runs(Para), c.Added ? u"[he][G][llo world]" : u"[hello world]");
    if (g) {
      EXPECT_EQ(g->GetPicture()->GetOrigType(), aptPNG);
    }
  }
}

TEST_F(ParaBuildersTest, PlacedRunsReportTheChange)
{
  int32_t dirty = 0;
  Paras->FDirtyParaEvent = [&](TQELLogPara*) { ++dirty; };
  struct Case {
    const char* Name;
    std::function<void(TQELLogPara*)> Build;
    // A graphic reads as "\b" and a note mark as "?", so each takes one position. Null skips the
    // comparison.
    const char16_t* Text;  // the paragraph's text afterwards
  } cases[] = {
      {"hyperlink", [](TQELLogPara* P) { InsertHyperlink(P, u"https://a.b/", u"XX", 1); }, u"XXhello world"},
      {"graphic", [](TQELLogPara* P) { InsertGraphic(P, std::make_unique<TQELGraphicEllipse>(), 1, false); },
       u"\bhello world"},
      {"rule", [](TQELLogPara* P) { InsertHorizontalLine(P, 1, agohatLeft, 1); }, u"\bhello world"},
      {"note", [](TQELLogPara* P) { InsertFootnote(P, 1); }, u"?hello world"},
      {"form field", [](TQELLogPara* P) { InsertFormFieldText(P, 1, u"F", 0, u"XX"); }, u"XXhello world"},
      {"formatted text", [](TQELLogPara* P) { InsertFormattedText(P, 1, u"\\BXX"); }, u"XXhello world"},
      {"complex field", [](TQELLogPara* P) { AppendComplexField(P, u"XX", u" PAGE "); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Para->SetPlainText(u"hello world");
    // A running search sees the new text at once.
    BeginFindText(Para, u"world", 1, {});
    // Set to zero after the refill and the start of the search, so the count covers just what the
    // builder reports.
    dirty = 0;
    c.Build(Para);
    EXPECT_GE(dirty, 1);
    if (c.Text) {
      EXPECT_EQ(Para->GetText(), c.Text);
    }
    int32_t at = 0;
    ASSERT_TRUE(FindTextNext(Para, at));
    // The string index is 0-based and the position 1-based: in "XXhello world" the word is at
    // index 8, so the search must answer 9. A search still working on the old text would answer 7.
    EXPECT_EQ(at, int32_t(Para->GetText().find(u"world")) + 1);
    EndFindText(Para);
  }
  // The handler refers to a local counter that dies with this function, while the paragraphs live
  // on until the fixture is destroyed.
  Paras->FDirtyParaEvent = nullptr;
}

// A paragraph that starts with an empty run (what typing and deleting at
// its start may leave): a run placed inside the text goes there, not
// before the empty run at the paragraph's start.
TEST_F(ParaBuildersTest, RunsPlacedInsideTextAfterAnEmptyRunGoWhereAsked)
{
  struct Case {
    const char* Name;
    std::function<void(TQELLogPara*)> Build;
    // A string object rather than a pointer, because the line break reads as a zero character and
    // a plain literal would end there; that case passes its length of 6.
    std::u16string Text;
  } cases[] = {
      {"tab", [](TQELLogPara* P) { P->InsertTab(4); }, u"hel\tlo"},
      {"break", [](TQELLogPara* P) { P->InsertBreak(acrbtLineBreak, 4); }, std::u16string(u"hel\0lo", 6)},
      {"given run",
       [](TQELLogPara* P) {
         // Index 1 is the text run, since the empty run took index 0. The copy is released from
         // its unique pointer and passed on to InsertCharRun as a raw pointer.
         TQELCharRun* r = P->GetCharRuns()->CreateSame(P->GetItems(1)).release();
         r->SetRawText(u"X");
         P->InsertCharRun(4, r);
       },
       u"helXlo"},
      {"hyperlink", [](TQELLogPara* P) { InsertHyperlink(P, u"https://a.b/", u"XX", 4); }, u"helXXlo"},
      {"graphic", [](TQELLogPara* P) { InsertGraphic(P, std::make_unique<TQELGraphicEllipse>(), 4, false); },
       u"hel\blo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Para->SetPlainText(u"hello");
    Para->GetCharRuns()->Insert(0);
    ASSERT_EQ(Para->Count(), 2);
    c.Build(Para);
    EXPECT_EQ(Para->GetText(), c.Text);
  }
}

TEST_F(ParaBuildersTest, NoteReferencesAreFoundAcrossParagraphs)
{
  TQELCharRunFootnote* f = InsertFootnoteRef(Para, 6);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Runs(Para), u"[hello][N][ world]");
  TQELLogPara* second = Paras->AppendPara(u"second");
  TQELCharRunFootnote* e = InsertFootnoteRef(second, 3);
  e->MakeEndnote(true);
  // Inserted in front of the endnote reference, so a search from position 1 has to step over it
  // first.
  InsertFootnote(second, 1);  // a note mark, not a reference

  EXPECT_EQ(FindNextFootnoteRef(Para, 1, false), f);
  EXPECT_EQ(FindNextFootnoteRef(Para, 1, true), e);
  // The footnote reference sits at position 6. From 8 on there remain an endnote reference and a
  // note mark, and neither matches.
  EXPECT_EQ(FindNextFootnoteRef(Para, 8, false), nullptr) << "no footnote reference after it";
  EXPECT_EQ(FindNextFootnoteRef(second, 1, true), e);
}

TEST_F(ParaBuildersTest, FormattedTextPieces)
{
  struct Case {
    const char16_t* Text;
    // The largest 32-bit value lies behind any text, which makes the insert act as an append.
    int32_t At;
    const char16_t* Runs;
    const char16_t* Bold;  // per run: 'b' bold, '-' not
  } cases[] = {
      {u"\\BBold\\bplain", 2147483647, u"[hello world][Bold][plain]", u"-b-"},
      {u"\\Bx", 7, u"[hello ][x][world]", u"-b-"},
      // Unknown codes and a lone backslash are dropped; the loop ends.
      {u"a\\qb", 2147483647, u"[hello world][a][b]", u"---"},
      {u"\\", 2147483647, u"[hello world][]", u"--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Runs, c.Runs + std::char_traits<char16_t>::length(c.Runs)));
    Para->SetPlainText(u"hello world");
    AppendFormattedText(Para, u"");  // nothing to add
    InsertFormattedText(Para, c.At, c.Text);
    // A code ends the current piece even when it is unknown, so "a\qb" gives two runs, "a" and
    // "b". A lone backslash leaves one empty run.
    EXPECT_EQ(Runs(Para), c.Runs);
    std::u16string bold;
    for (int32_t i = 0; i < Para->Count(); ++i) {
      const TQELCHPX* x = Para->GetItems(i)->GetCHPX();
      bold += x && x->GetBold() ? u'b' : u'-';
    }
    EXPECT_EQ(bold, c.Bold);
  }
  // Given exceptions lie under the codes.
  TQELCHPX italic(Doc.Root.FMasterCHP);
  italic.SetItalic(true);
  Para->SetPlainText(u"");
  AppendFormattedText(Para, &italic, u"\\Bz");
  ASSERT_NE(Para->CRLast()->GetCHPX(), nullptr);
  EXPECT_TRUE(Para->CRLast()->GetCHPX()->GetItalic());
  EXPECT_TRUE(Para->CRLast()->GetCHPX()->GetBold());
}

TEST_F(ParaBuildersTest, ListLevelsAndNumberingChecks)
{
  Doc.Styles.AddPara(u"ListParagraph", u"List Paragraph");
  Paras->SetFileText(u"one\rtwo\rthree\rfour");
  TQELLogPara* one = Paras->GetParas(0);
  BeginMultilevel(one, TQELMultilevelListStyle(0));
  auto* l0 = static_cast<TQELNumbering*>(one->GetPAPX()->GetNumbering());
  ASSERT_NE(l0, nullptr);
  EXPECT_EQ(one->GetPAPX()->GetStyle()->FId, u"ListParagraph");
  // Levels run from 0 to 8. A change of level gives the paragraph another numbering object of the
  // same list; asking for 9 leaves the current one in place.
  ChangeMultilevelLevel(one, 2);
  auto* l2 = static_cast<TQELNumbering*>(one->GetPAPX()->GetNumbering());
  EXPECT_EQ(l2->FLevel, 2);
  EXPECT_EQ(l2->FNumList, l0->FNumList) << "same list";
  ChangeMultilevelLevel(one, 9);
  EXPECT_EQ(one->GetPAPX()->GetNumbering(), l2) << "no tenth level";

  // A paragraph between list paragraphs joins the list of the one before.
  TQELLogPara* two = Paras->GetParas(1);
  TQELLogPara* three = Paras->GetParas(2);
  CheckNumbering(two);
  EXPECT_EQ(two->GetPAPX()->GetNumbering(), l2);
  MakeNumbering(Paras->GetParas(3), l0);
  // Paragraph three now stands between l2 before it and l0 after it, so this settles which
  // neighbour wins: the one before.
  CheckNumbering(three);
  EXPECT_EQ(three->GetPAPX()->GetNumbering(), l2);
  CheckNumbering(one);  // nothing before it
  EXPECT_EQ(one->GetPAPX()->GetNumbering(), l2);

  Paras->FAutoNumbering = anstDecimal;
  // Takes both the numbering and the list style off the paragraph but leaves the automatic
  // numbering mode on. EndBulletNumbering below also switches that mode off.
  RemoveBulletNumbering(two);
  EXPECT_EQ(two->GetPAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(two->GetPAPX()->GetStyle(), nullptr);
  EXPECT_EQ(Paras->FAutoNumbering, anstDecimal) << "kept";
  EndBulletNumbering(three);
  EXPECT_EQ(Paras->FAutoNumbering, anstNone);
  // Between two plain paragraphs nothing changes; a list paragraph after
  // the first plain one is taken up from the next.
  Paras->SetFileText(u"a\rb\rc");
  MakeNumbering(Paras->GetParas(2), l0);
  CheckNumbering(Paras->GetParas(1));
  EXPECT_EQ(Paras->GetParas(1)->GetPAPX()->GetNumbering(), l0);
}

}  // namespace
