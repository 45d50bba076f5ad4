// VML shapes, shape types and groups read as pictures read them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VmlTestSupport.h"

using namespace vmltest;
using schematest::U;

namespace {

// The cast yields null when the stored shape is of another class, so a wrong kind shows up as a
// failed null check where the test makes one. The pointer is only borrowed: the shape still
// belongs to the unique_ptr in the picture.
template <class T>
T* As(const std::unique_ptr<TCT_ShapeStd>& AShape) {
  return dynamic_cast<T*>(AShape.get());
}

}  // namespace

// A text-box shape as Word writes it: the shared text-box shape type, then
// the shape, whose text box (two paragraphs) goes to the picture.
TEST(VmlShapes, WordTextBoxShapeGivesShapeTypeShapeAndTextBox) {
  // The picture keeps working with the document whose address it is given, so doc is declared
  // first and is destroyed last.
  TTestDoc doc;
  TFakePicture pict(&doc);
  TMemoryStream file;
  file.LoadFromFile(U(qeltest::DataPath("vml/textbox_shape.xml")));
  ReadDocument(doc, pict, file.AsString());

  // The fatal form is needed because the next line indexes the list. The shape list and the
  // text-box list below are guarded in the same way.
  ASSERT_EQ(pict.Shapetypes.size(), 1u);
  const TCT_Shapetype& st = *pict.Shapetypes[0];
  EXPECT_EQ(st.FId, u"_x0000_t202");
  EXPECT_EQ(st.FCoordsize, u"21600,21600");
  EXPECT_EQ(st.FPath, u"m,l,21600r21600,l21600,xe");
  EXPECT_FALSE(st.FFilled);
  ASSERT_TRUE(st.FV_EG_ShapeElements->FV_Stroke);
  EXPECT_EQ(st.FV_EG_ShapeElements->FV_Stroke->FJoinstyle, u"miter");
  ASSERT_TRUE(st.FV_EG_ShapeElements->FV_Path);
  EXPECT_EQ(st.FV_EG_ShapeElements->FV_Path->FGradientshapeok, sttfT);
  EXPECT_EQ(st.FV_EG_ShapeElements->FV_Path->FO_Connecttype, u"rect");

  ASSERT_EQ(pict.Shapes.size(), 1u);
  auto* shape = As<TCT_Shape>(pict.Shapes[0]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->TagName(), u"v:shape");
  EXPECT_EQ(shape->StdShapeType(), xsstShape);
  EXPECT_EQ(shape->FId, u"Text Box 470");
  EXPECT_EQ(shape->FO_Spid, u"_x0000_s1029");
  EXPECT_EQ(shape->FType, u"#_x0000_t202");
  // The style stays one unparsed text. Only a part of it is searched for, so the other style
  // entries in the file are not pinned by this test.
  EXPECT_NE(shape->FStyle.find(u"width:220.3pt;height:194.9pt;"), std::u16string::npos);
  EXPECT_FALSE(shape->FStroked);
  EXPECT_EQ(shape->FStrokeWeight, u".5pt");
  EXPECT_EQ(shape->Fw10Wrap, stw10wSquare);
  EXPECT_EQ(shape->FO_Gfxdata, 0);  // base64 text is no integer

  ASSERT_EQ(pict.TextBoxes.size(), 1u);
  EXPECT_EQ(pict.TextBoxes[0]->Paragraphs.size(), 2u);

  // What the shape classes do not declare is reported, nothing else.
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"w14:anchorId\"",
                                             "Row 0: Unknown Attribute \"o:spt\"",
                                             "Row 0: Unknown Attribute \"filled\""};
  // The whole list is compared, so an extra report, a missing one or another order fails as well.
  EXPECT_EQ(doc.Reports, expected);
}

TEST(VmlShapes, LengthsConvertToPoints) {
  struct TCase {
    const char16_t* Text;
    double Points;
  };
  // The second argument comes back when the text holds no usable length. No valid row gives -99,
  // so a fallback cannot be mistaken for a result.
  const double def = -99;
  // A number without a unit counts in EMU, 12700 to the point, so 12700 gives 1 just as 6350emu
  // gives 0.5. The other units go through the inch of 72 points: 2cm is 2 / 2.54 * 72 = 56.6929,
  // and 25.4mm is one inch. Units match in either case, as 1IN shows, while a second decimal point
  // spoils the whole text.
  const TCase cases[] = {
      {u"10pt", 10},     {u"1in", 72},         {u"2cm", 56.69291338582677},
      {u"12700", 1},     {u"7pt", 7},          {u"-5pt", -5},
      {u"25.4mm", 72},   {u"2pc", 24},         {u"1IN", 72},
      {u".5pt", 0.5},    {u"+3pt", 3},         {u"6350emu", 0.5},
      {u"", def},        {u"pt", def},         {u"-", def},
      {u"1.2.3pt", def}, {u"abc", def},
  };
  // The tolerance is needed for the metric rows, whose results have no exact binary form. The text
  // itself is added to the message to tell the rows apart.
  for (const TCase& c : cases)
    EXPECT_NEAR(VmlLengthToPt(c.Text, def), c.Points, 1e-9) << schematest::A(c.Text);
  // A number too long for a double never gives an infinity.
  EXPECT_TRUE(std::isfinite(VmlLengthToPt(std::u16string(400, u'9') + u"pt", def)));
  // Without a unit the digits count as EMU. 400 nines are about 1e400, and dividing by 12700 still
  // leaves far more than the 1.8e308 a double can hold, so the division alone would not help.
  EXPECT_TRUE(std::isfinite(VmlLengthToPt(std::u16string(400, u'9'), def)));
}

TEST(VmlShapes, LineEndPointsKeepTheirSign) {
  struct TCase {
    const char* From;
    const char* To;
    double X1, Y1, X2, Y2;
  };
  // Each point is a pair of lengths split at the comma, and each half follows the rules of
  // VmlLengthToPt. In the second row 12700,25400 is EMU and gives 1 and 2, and 7pt has no second
  // half, so Y2 is 0. Halves that are empty or no number give 0 as well, without a report.
  const TCase cases[] = {
      {"10pt,20pt", "1in,2cm", 10, 20, 72, 56.69291338582677},
      {"12700,25400", "7pt", 1, 2, 7, 0},
      {"-5pt,3pt", "-1in,-12700", -5, 3, -72, -1},
      {",,,", "x,y", 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TFakePicture pict(&doc);
    ReadVml(doc, pict,
            std::string("<v:line from=\"") + c.From + "\" to=\"" + c.To + "\"/>");
    ASSERT_EQ(pict.Shapes.size(), 1u);
    // The picture stores base-class pointers, and the end points exist only in the line class,
    // hence the cast before they can be checked.
    auto* line = As<TCT_Line>(pict.Shapes[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->FX1, c.X1, 1e-9) << c.From;
    EXPECT_NEAR(line->FY1, c.Y1, 1e-9) << c.From;
    EXPECT_NEAR(line->FX2, c.X2, 1e-9) << c.To;
    EXPECT_NEAR(line->FY2, c.Y2, 1e-9) << c.To;
    EXPECT_TRUE(doc.Reports.empty());
  }
  // The setters and getters need neither a document nor a text-box reader, so the line stands
  // alone here with null for both.
  TCT_Line line(nullptr, nullptr);
  line.SetStrFrom(u"-5pt,3.25pt");
  line.SetStrTo(u"1in,2cm");
  // The getter writes points with one decimal, so a value read and written again can lose digits.
  // 3.25 lies exactly between two results and comes out as 3.2, and 2cm, which is 56.69 points,
  // comes out as 56.7 below.
  EXPECT_EQ(line.GetStrFrom(), u"-5.0pt,3.2pt");
  EXPECT_EQ(line.GetStrTo(), u"72.0pt,56.7pt");
}

// Names are matched as qualified names: the byte sum selects the
// candidates, the name decides.
TEST(VmlShapes, DispatchOnQualifiedNames) {
  struct TSum {
    const char16_t* Name;
    int32_t Sum;
  };
  // The sum adds the character codes: v:rect is 118 + 58 + 114 + 101 + 99 + 116 = 606. The names
  // strokecolor and equationxml both reach 1207, a real collision between two attributes of the
  // same shape, which the cases further down read one at a time.
  const TSum sums[] = {{u"v:rect", 606},       {u"o:lock", 594}, {u"strokecolor", 1207},
                       {u"equationxml", 1207}, {u"o:hr", 387},   {u"style", 561}};
  for (const TSum& s : sums) EXPECT_EQ(xpgQELCommon::XPGNameSum(s.Name), s.Sum);

  // Check looks at what was read, and Reports is the exact list the document must hold afterwards.
  // A fatal assertion inside Check leaves only that function, so the reports are still compared.
  struct TCase {
    const char* Xml;
    std::function<void(TFakePicture&)> Check;
    std::vector<std::string> Reports;
  };
  const TCase cases[] = {
      {"<v:group><v:rect/></v:group>",
       [](TFakePicture& p) {
         ASSERT_EQ(p.Groups.size(), 1u);
         ASSERT_NE(p.Groups[0]->V_ShapeStd(), nullptr);
         EXPECT_EQ(p.Groups[0]->V_ShapeStd()->StdShapeType(), xsstRect);
       },
       {}},
      // Same letters, same sum, another name: no shape (and a group does
      // not report what it does not know).
      {"<v:group><v:tcer/></v:group>",
       [](TFakePicture& p) { EXPECT_EQ(p.Groups[0]->V_ShapeStd(), nullptr); }, {}},
      {"<v:rect><o:lock aspectratio=\"t\"/></v:rect>",
       [](TFakePicture& p) {
         auto& eg = *p.Shapes[0]->FV_EG_ShapeElements;
         // The list exists only once a matching child has been read. The next case relies on this:
         // two near misses must leave the pointer null.
         ASSERT_TRUE(eg.FO_LockXpgList);
         EXPECT_EQ(eg.FO_LockXpgList->GetItems(0)->FAspectratio, u"t");
       },
       {}},
      {"<v:rect><o:lcok/><lock/></v:rect>",
       [](TFakePicture& p) { EXPECT_FALSE(p.Shapes[0]->FV_EG_ShapeElements->FO_LockXpgList); },
       {"Row 0: Unknown Element \"o:lcok\"", "Row 0: Unknown Element \"lock\""}},
      {"<v:shape strokecolor=\"#ff0000\"/>",
       [](TFakePicture& p) {
         auto* s = As<TCT_Shape>(p.Shapes[0]);
         EXPECT_EQ(s->FStrokeColor, u"#ff0000");
         // This is the check for the collision: matching by the sum of 1207 alone could put the
         // colour into this field. The next case tests the opposite direction.
         EXPECT_EQ(s->FEquationxml, u"");
       },
       {}},
      {"<v:shape equationxml=\"eq\"/>",
       [](TFakePicture& p) {
         auto* s = As<TCT_Shape>(p.Shapes[0]);
         EXPECT_EQ(s->FStrokeColor, u"");
         EXPECT_EQ(s->FEquationxml, u"eq");
       },
       {}},
      // An attribute of another kind is unknown here.
      {"<v:rect equationxml=\"eq\" o:hr=\"t\" hr=\"t\"/>",
       [](TFakePicture& p) { EXPECT_EQ(p.Shapes[0]->FO_Hr, u"t"); },
       {"Row 0: Unknown Attribute \"equationxml\"", "Row 0: Unknown Attribute \"hr\""}},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TFakePicture pict(&doc);
    ReadVml(doc, pict, c.Xml);
    // The trace adds the XML of the row to each failure message until the end of this pass of the
    // loop, including those raised inside Check.
    SCOPED_TRACE(c.Xml);
    // Some of the checks index the first group or shape without testing the size, so they may run
    // only when something was read.
    if (!pict.Groups.empty() || !pict.Shapes.empty()) c.Check(pict);
    else ADD_FAILURE() << "nothing read";
    EXPECT_EQ(doc.Reports, c.Reports);
  }
}

TEST(VmlShapes, EmptyRectHoldsTheNotSetValues) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict, "<v:rect/>");
  ASSERT_EQ(pict.Shapes.size(), 1u);
  const TCT_ShapeStd& r = *pict.Shapes[0];
  EXPECT_EQ(r.StdShapeType(), xsstRect);
  EXPECT_EQ(r.TagName(), u"v:rect");
  // Stroked is the exception among these values: a shape counts as stroked until the file says
  // otherwise, so an absent attribute cannot be told from a true one.
  EXPECT_TRUE(r.FStroked);
  // Not set has a different form for each type: -1 for an enumeration, NaN for a floating-point
  // number, XPGIntNotSet for an integer, empty for a text and null for a child.
  EXPECT_EQ(r.FPrint, -1);
  // NaN compares unequal even to itself, so an equality check could never pass here.
  EXPECT_TRUE(std::isnan(r.FO_Hrpct));
  EXPECT_EQ(r.FO_Regroupid, xpgQELCommon::XPGIntNotSet);
  EXPECT_EQ(r.Fw10Wrap, stw10wNone);
  EXPECT_TRUE(r.FStyle.empty());
  EXPECT_FALSE(r.FV_EG_ShapeElements->FV_Path);
  EXPECT_FALSE(r.FV_EG_ShapeElements->FFormulas);
}

TEST(VmlShapes, EveryKindAnswersItsNameAndReadsItsOwnAttributes) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  // The nine elements stand in the order of the TXpgStdShapeType values, because the loop below
  // turns the index into the expected kind. A new kind has to be put at the matching place in the
  // XML, in the name table and in the count.
  ReadVml(doc, pict,
          "<v:arc startAngle=\"-90\" endAngle=\"45.5\"/>"
          "<v:curve from=\"0,0\" control1=\"1,1\" control2=\"2,2\" to=\"3,3\"/>"
          "<v:image/><v:line/><v:oval/>"
          "<v:polyline points=\"0,0 10,10\"><o:ink i=\"12\" annotation=\"t\"/></v:polyline>"
          "<v:rect/><v:roundrect arcsize=\"10923f\"/>"
          "<v:shape o:gfxdata=\"42\"><o:ink i=\"x\"/></v:shape>");
  const std::u16string names[] = {u"v:arc",  u"v:curve", u"v:image",     u"v:line", u"v:oval",
                                  u"v:polyline", u"v:rect", u"v:roundrect", u"v:shape"};
  ASSERT_EQ(pict.Shapes.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(pict.Shapes[i]->TagName(), names[i]);
    // The index is the expected enumeration value: 0 is the arc, 6 the rectangle and 8 the general
    // shape.
    EXPECT_EQ(pict.Shapes[i]->StdShapeType(), TXpgStdShapeType(i));
  }
  EXPECT_EQ(As<TCT_Arc>(pict.Shapes[0])->FStartAngle, -90);
  EXPECT_EQ(As<TCT_Arc>(pict.Shapes[0])->FEndAngle, 45.5);
  EXPECT_EQ(As<TCT_Curve>(pict.Shapes[1])->FControl2, u"2,2");
  auto* poly = As<TCT_PolyLine>(pict.Shapes[5]);
  EXPECT_EQ(poly->FPoints, u"0,0 10,10");
  ASSERT_TRUE(poly->FO_Ink);
  EXPECT_EQ(poly->FO_Ink->FI, 12);
  EXPECT_EQ(As<TCT_RoundRect>(pict.Shapes[7])->FArcsize, u"10923f");
  auto* shape = As<TCT_Shape>(pict.Shapes[8]);
  EXPECT_EQ(shape->FO_Gfxdata, 42);
  ASSERT_TRUE(shape->FO_Ink);
  // The malformed text gives 0 and not the not-set value, so an unreadable number still counts as
  // one that was given. It is not reported either, as the last check shows.
  EXPECT_EQ(shape->FO_Ink->FI, 0);  // malformed integer
  // The message is built only when the check fails. The list then has an entry, so front is never
  // called on an empty list.
  EXPECT_TRUE(doc.Reports.empty()) << doc.Reports.front();
}

TEST(VmlShapes, AttributeValuesOfEachKind) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict,
          "<v:rect print=\"maybe\" o:hrpct=\"99.5\" o:regroupid=\"7\" o:dgmlayout=\"x\" "
          "stroked=\"F\" o:insetmode=\"custom\"/>"
          "<v:rect print=\"false\" o:hrpct=\"abc\"/>");
  ASSERT_EQ(pict.Shapes.size(), 2u);
  const TCT_ShapeStd& a = *pict.Shapes[0];
  // Compare this with an absent attribute, which leaves -1. Text that is not known therefore reads
  // as true here, and nothing marks it as a guess.
  EXPECT_EQ(a.FPrint, sttfT);  // unknown text: first value
  EXPECT_EQ(a.FO_Hrpct, 99.5);
  EXPECT_EQ(a.FO_Regroupid, 7);
  EXPECT_EQ(a.FO_Dgmlayout, 0);
  // The capital F is accepted as false, and the check means something because the default is true.
  EXPECT_FALSE(a.FStroked);
  EXPECT_EQ(a.FO_Insetmode, u"custom");
  EXPECT_EQ(pict.Shapes[1]->FPrint, sttfFalse);
  // An unreadable number becomes 0, whereas an absent o:hrpct stays NaN.
  EXPECT_EQ(pict.Shapes[1]->FO_Hrpct, 0);
}

// A bad boolean is reported and the reading goes on.
TEST(VmlShapes, BadBooleanIsReportedNotFatal) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict, "<v:rect stroked=\"yes\" fillcolor=\"red\"/><v:oval stroked=\"\"/><v:line/>");
  ASSERT_EQ(pict.Shapes.size(), 3u);
  // The rejected text leaves the default of true in place. The fillcolor after it on the same
  // element is still read, and so are the two shapes that follow.
  EXPECT_TRUE(pict.Shapes[0]->FStroked);
  EXPECT_EQ(pict.Shapes[0]->FFillColor, u"red");
  const std::vector<std::string> expected = {"Row 0: Invalid boolean value \"yes\"",
                                             "Row 0: Invalid boolean value \"\""};
  EXPECT_EQ(doc.Reports, expected);
}

TEST(VmlShapes, WrapTypes) {
  struct TCase {
    const char* Wraps;
    TST_w10Wrap Wrap;
  };
  // The accepted text is through although the enumerator is spelt stw10wTrough, and the text
  // trough gives no wrap. Blanks around the value are ignored but case counts. A later wrap
  // without a type leaves the earlier one alone, so tight survives the second element of its row.
  const TCase cases[] = {
      {"<w10:wrap type=\"through\"/>", stw10wTrough},
      {"<w10:wrap type=\" topAndBottom \"/>", stw10wTopAndBottom},
      {"<w10:wrap type=\"trough\"/>", stw10wNone},
      {"<w10:wrap type=\"Square\"/>", stw10wNone},
      {"<w10:wrap type=\"\"/>", stw10wNone},
      {"<w10:wrap type=\"tight\"/><w10:wrap anchorx=\"page\"/>", stw10wTight},
      // Content below a wrap reaches nobody.
      {"<w10:wrap type=\"square\"><v:fill/></w10:wrap>", stw10wSquare},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TFakePicture pict(&doc);
    ReadVml(doc, pict, std::string("<v:rect>") + c.Wraps + "</v:rect>");
    ASSERT_EQ(pict.Shapes.size(), 1u);
    EXPECT_EQ(pict.Shapes[0]->Fw10Wrap, c.Wrap) << c.Wraps;
    // This matters for the last row: its v:fill stands below the wrap and must not end up as a
    // fill of the rectangle.
    EXPECT_FALSE(pict.Shapes[0]->FV_EG_ShapeElements->FV_FillXpgList);
    EXPECT_TRUE(doc.Reports.empty()) << c.Wraps;
  }
}

// A group keeps every shape, shape type and nested group, and hands its
// text-box reader to all of them.
TEST(VmlShapes, GroupKeepsAllItsShapes) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict,
          "<v:group coordsize=\"100,100\" editas=\"canvas\" id=\"g\" style=\"width:1pt\">"
          "<v:shapetype id=\"t1\"/><v:shapetype id=\"t2\"/>"
          "<v:rect id=\"a\"/><v:oval id=\"b\"/>"
          "<v:group><v:roundrect><v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p>"
          "</w:txbxContent></v:textbox></v:roundrect></v:group>"
          "<v:group/>"
          "<v:fill color=\"red\"/><x:unknown><v:rect id=\"c\"/></x:unknown>"
          "</v:group>");
  ASSERT_EQ(pict.Groups.size(), 1u);
  const TCT_Group& g = *pict.Groups[0];
  EXPECT_EQ(g.FCoordsize, u"100,100");
  EXPECT_EQ(g.FEditas, steaCanvas);
  ASSERT_TRUE(g.FV_ShapetypeXpgList);
  EXPECT_EQ(g.FV_ShapetypeXpgList->Count(), 2);
  // The accessor without an index gives the last item of the list, here the second shape type.
  // V_ShapeStd behaves the same way below and gives c.
  EXPECT_EQ(g.V_Shapetype()->FId, u"t2");
  // The rect inside the unknown element comes back to the group.
  ASSERT_TRUE(g.FV_ShapeStdXpgList);
  // The three are a, b and the c from inside the unknown element. The round rectangle belongs to
  // the nested group and is not counted here.
  ASSERT_EQ(g.FV_ShapeStdXpgList->Count(), 3);
  EXPECT_EQ(g.FV_ShapeStdXpgList->GetItems(0)->FId, u"a");
  EXPECT_EQ(g.FV_ShapeStdXpgList->GetItems(1)->StdShapeType(), xsstOval);
  EXPECT_EQ(g.V_ShapeStd()->FId, u"c");
  ASSERT_TRUE(g.FV_GroupXpgList);
  ASSERT_EQ(g.FV_GroupXpgList->Count(), 2);
  const TCT_Group& nested = *g.FV_GroupXpgList->GetItems(0);
  ASSERT_NE(nested.V_ShapeStd(), nullptr);
  // The reader has passed through two levels, from the outer group to the nested one and from
  // there to its round rectangle. If one level dropped it, the text box would not reach the
  // picture.
  EXPECT_EQ(nested.V_ShapeStd()->FTextBoxReader, &pict);
  ASSERT_EQ(pict.TextBoxes.size(), 1u);
  ASSERT_EQ(pict.TextBoxes[0]->Paragraphs.size(), 1u);
  EXPECT_EQ(pict.TextBoxes[0]->Paragraphs[0], u"in");
  // A fill that stands directly in the group goes into the group's own element set, not to one of
  // its shapes.
  ASSERT_TRUE(g.FV_EG_ShapeElements->FV_FillXpgList);
  EXPECT_EQ(g.FV_EG_ShapeElements->FV_FillXpgList->GetItems(0)->FColor, u"red");
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"id\"",
                                             "Row 0: Unknown Attribute \"style\""};
  // Only the attributes id and style are reported. The unknown element x:unknown passes without a
  // report, unlike an unknown child of a shape.
  EXPECT_EQ(doc.Reports, expected);
}

TEST(VmlShapes, ShapeTypeFormulasHandlesAndAttributes) {
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict,
          "<v:shapetype id=\"_x0000_t5\" adj=\"10800\" filled=\"T\" o:master=\"m\" o:spt=\"5\" "
          "style=\"x\"><v:f eqn=\"lost\"/><v:formulas><v:f eqn=\"sum #0 0 10800\"/>"
          "<v:f eqn=\"prod #0 2 1\"/><v:f/></v:formulas>"
          "<v:path o:connectlocs=\"10800,0\" textboxrect=\"0,0,21600,21600\" arrowok=\"maybe\"/>"
          "<v:handles><v:h position=\"#0,topLeft\" xrange=\"0,10800\" switch=\"\"/>"
          "<v:h invx=\"true\" switch=\"1\"/></v:handles><v:bogus/></v:shapetype>"
          "<v:shapetype filled=\"yes\"/>");
  ASSERT_EQ(pict.Shapetypes.size(), 2u);
  const TCT_Shapetype& st = *pict.Shapetypes[0];
  EXPECT_EQ(st.FAdj, u"10800");
  EXPECT_TRUE(st.FFilled);
  // The text yes is no boolean here either, but filled on a shape type then becomes false without
  // a report, whereas stroked on a shape reports it and stays true.
  EXPECT_FALSE(pict.Shapetypes[1]->FFilled);
  EXPECT_EQ(st.FO_Master, u"m");
  const TEG_ShapeElements& eg = *st.FV_EG_ShapeElements;
  ASSERT_TRUE(eg.FFormulas);
  // The v:f that stands outside v:formulas is not among the three, and it is not reported.
  ASSERT_EQ(eg.FFormulas->Count(), 3);
  EXPECT_EQ(eg.FFormulas->GetItems(0), u"sum #0 0 10800");
  EXPECT_EQ(eg.FFormulas->GetItems(1), u"prod #0 2 1");
  // A formula without an equation still takes its place as an empty text, so the positions of the
  // others in the list do not shift.
  EXPECT_EQ(eg.FFormulas->GetItems(2), u"");
  EXPECT_EQ(eg.FV_Path->FArrowok, sttfT);
  EXPECT_EQ(eg.FV_Path->FTextboxrect, u"0,0,21600,21600");
  ASSERT_TRUE(eg.FV_Handles);
  ASSERT_EQ(eg.FV_Handles->Count(), 2);
  EXPECT_EQ(eg.FV_Handles->GetItems(0)->FPosition, u"#0,topLeft");
  // An empty switch is false and goes unreported, while an empty stroked on a shape is reported as
  // an invalid boolean.
  EXPECT_FALSE(eg.FV_Handles->GetItems(0)->FSwitch);
  EXPECT_EQ(eg.FV_Handles->GetItems(1)->FInvx, sttfTrue);
  EXPECT_TRUE(eg.FV_Handles->GetItems(1)->FSwitch);
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"o:spt\"",
                                             "Row 0: Unknown Attribute \"style\"",
                                             "Row 0: Unknown Element \"v:bogus\""};
  EXPECT_EQ(doc.Reports, expected);
}

// Outside input never crashes the reading: deep nesting, long and odd
// values.
TEST(VmlShapes, HostileInputIsSurvived) {
  std::string xml;
  // The rectangle sits below 3000 open groups. Only the outermost group is handed to the picture,
  // which is why the test expects a single entry in Groups.
  for (int i = 0; i < 3000; ++i) xml += "<v:group>";
  xml += "<v:rect/>";
  for (int i = 0; i < 3000; ++i) xml += "</v:group>";
  // The line covers four kinds of bad number: too many digits, only signs, an exponent far out of
  // range and only dots. Just the finiteness of the results is pinned, not their values.
  xml += "<v:line from=\"" + std::string(100000, '9') + "," + std::string(5000, '-') +
         "\" to=\"1e999999pt,.......\"/>";
  xml += "<v:shape style=\"" + std::string(200000, ';') + "\" path=\"" +
         std::string(100000, 'm') + "\" o:regroupid=\"99999999999999\"/>";
  TTestDoc doc;
  TFakePicture pict(&doc);
  ReadVml(doc, pict, xml);
  ASSERT_EQ(pict.Groups.size(), 1u);
  ASSERT_EQ(pict.Shapes.size(), 2u);
  auto* line = As<TCT_Line>(pict.Shapes[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(std::isfinite(line->FX1) && std::isfinite(line->FY1));
  EXPECT_TRUE(std::isfinite(line->FX2) && std::isfinite(line->FY2));
  // A long text is kept at its full length and not cut.
  EXPECT_EQ(pict.Shapes[1]->FStyle.size(), 200000u);
  // The number has 14 digits and does not fit the integer, so it gives 0, the same result as a
  // malformed one.
  EXPECT_EQ(pict.Shapes[1]->FO_Regroupid, 0);
  EXPECT_TRUE(doc.Reports.empty());
}

// Without a text-box reader a text box is reported and its content skipped.
TEST(VmlShapes, TextBoxWithoutReaderIsSkipped) {
  TTestDoc doc;
  // The second argument is the text-box reader. It is null here, and the XML below is read
  // straight into the shape, with no picture around it.
  TCT_RoundRect shape(&doc, nullptr);
  ReadVml(doc, shape,
          "<v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>"
          "<v:path textboxrect=\"1,2,3,4\"/>");
  // The path follows the skipped text box, so finding it shows that the reading came back to the
  // shape at the right place.
  ASSERT_TRUE(shape.FV_EG_ShapeElements->FV_Path);
  EXPECT_EQ(shape.FV_EG_ShapeElements->FV_Path->FTextboxrect, u"1,2,3,4");
  const std::vector<std::string> expected = {"Row 0: Unknown Element \"v:textbox\""};
  // Just the text box itself is named. The elements inside it are passed over without reports of
  // their own.
  EXPECT_EQ(doc.Reports, expected);
}
