// VML drawing groups in DOCX: each shape of a group (nested groups
// included) becomes a graphic of the paragraph, a text box with its own
// text, placed through the group's coordinate space; hostile nesting stops
// at a cap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

const std::string kGroupsNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

const std::string kGroupsBoxType =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/>";

// A text box of a group at the given place in the group's units.
std::string GroupsBox(const std::string& AText, const std::string& APlace)
{
  return "<v:shape type=\"#_x0000_t202\" style=\"position:absolute;" + APlace + "\"><v:textbox><w:txbxContent>"
         "<w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape>";
}

std::string GroupsPara(const std::string& AVml)
{
  return "<w:p><w:r><w:pict" + kGroupsNs + ">" + kGroupsBoxType + AVml + "</w:pict></w:r></w:p>";
}

std::u16string GroupsText(TQELGraphicObj* AGraphic)
{
  auto* r = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  if (!r || !r->GetTextBox()) return u"<no text box>";
  auto* sub = dynamic_cast<TQELLogDocEditor*>(r->GetTextBox()->FOwner);
  if (!sub || sub->GetLogParas()->Count() == 0) return u"<empty>";
  return static_cast<TQELLogPara*>(sub->GetLogParas()->GetItems(0))->GetText();
}

class DocxReaderGroups : public docxtest::DocxReaderFixture {};

TEST_F(DocxReaderGroups, ChildrenAreTextBoxesPlacedThroughTheGroupCoordinates)
{
  // 200pt x 100pt showing units 100..2100 x 100..1100: 0.1pt a unit. The
  // nested group covers 100pt x 50pt with 100 x 100 units of its own.
  LoadBody(GroupsPara(
      "<v:group style=\"position:absolute;margin-left:10pt;margin-top:20pt;width:200pt;height:100pt\" "
      "coordorigin=\"100,100\" coordsize=\"2000,1000\">" +
      GroupsBox("One", "left:100;top:100;width:1000;height:500") +
      GroupsBox("Two", "left:1100;top:600;width:1000;height:500") +
      "<v:line from=\"0,0\" to=\"10,10\"/>"
      "<v:group style=\"position:absolute;left:100;top:600;width:1000;height:500\" coordsize=\"100,100\">" +
      GroupsBox("Three", "left:50;top:0;width:50;height:100") + "</v:group></v:group>"));
  TQELGraphicObjList* list = Para(0)->GetGraphics();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 4) << "the three text boxes and the line";
  // The line from (0, 0) to (10, 10) in the group's units: down and to
  // the right from its start.
  TQELGraphicObj* line = list->GetItems(2);
  EXPECT_EQ(line->Type_(), agtLine);
  EXPECT_NEAR(line->FPosLeft, 0, 1e-9);
  EXPECT_NEAR(line->FPosTop, 10, 1e-9);
  EXPECT_NEAR(line->GetWidth(), 1, 1e-9);
  EXPECT_NEAR(line->GetHeight(), 1, 1e-9);
  const struct {
    int32_t Index;
    const char16_t* Text;
    double Left, Top, Width, Height;
  } cases[] = {
      {0, u"One", 10, 20, 100, 50},
      {1, u"Two", 110, 70, 100, 50},
      {3, u"Three", 60, 70, 50, 50},
  };
  for (const auto& c : cases) {
    TQELGraphicObj* g = list->GetItems(c.Index);
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(GroupsText(g), c.Text);
    EXPECT_NEAR(g->FPosLeft, c.Left, 1e-9);
    EXPECT_NEAR(g->FPosTop, c.Top, 1e-9);
    EXPECT_NEAR(g->GetWidth(), c.Width, 1e-9);
    EXPECT_NEAR(g->GetHeight(), c.Height, 1e-9);
    EXPECT_EQ(g->FWrap, agowInFront) << "placed as the group is";
  }
  EXPECT_EQ(Para(0)->GetText(), u"") << "the boxes' text stays out of the body";
}

TEST_F(DocxReaderGroups, DeepOrDegenerateGroupsStayBounded)
{
  // 100 nested groups with a box at every level: the boxes of the levels
  // under the cap are read, the deeper ones left out, without a crash.
  std::string deep;
  for (int i = 0; i < 100; ++i)
    deep += "<v:group style=\"position:absolute;width:100;height:100\" coordsize=\"100,100\">" +
            GroupsBox("Level " + std::to_string(i), "width:10;height:10");
  for (int i = 0; i < 100; ++i) deep += "</v:group>";
  // A group with no size, a zero and an unreadable coordsize, and huge
  // sizes: finite places, no crash.
  const std::string odd =
      "<v:group style=\"position:absolute\" coordsize=\"0,abc\" coordorigin=\",\">" +
      GroupsBox("Odd", "left:1e300;width:1e308;height:-5") + "</v:group>";
  LoadBody(GroupsPara(deep) + GroupsPara(odd));
  TQELGraphicObjList* list = Para(0)->GetGraphics();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 16);
  EXPECT_EQ(GroupsText(list->GetItems(0)), u"Level 0");
  EXPECT_EQ(GroupsText(list->GetItems(list->Count() - 1)), u"Level 15");
  ASSERT_NE(Para(1)->GetGraphics(), nullptr);
  ASSERT_EQ(Para(1)->GetGraphics()->Count(), 1);
  TQELGraphicObj* g = Para(1)->GetGraphics()->GetItems(0);
  EXPECT_EQ(GroupsText(g), u"Odd");
  EXPECT_TRUE(std::isfinite(g->FPosLeft) && std::isfinite(g->GetWidth()) && std::isfinite(g->GetHeight()));
  EXPECT_GE(g->GetHeight(), 0);
}

// A footer's page-number group as Word's galleries write it: a straight
// connector across the page and three ovals, the last holding the number
// in its text box, centred in the bottom margin area. Each shape is read:
// the connector as a line, the ovals as ovals (the last with its text),
// all placed from the bottom margin area's top by the group's box (the
// group centred there, its children where they stand in it); the empty
// picture frame a drawing canvas starts with is left out.
TEST_F(DocxReaderGroups, PageNumberGroupShapesAllRead)
{
  // A 600 x 800 pt page, bottom margin 60pt: the 300pt x 20pt group is
  // centred in it, 20pt below the area's top.
  const std::string group =
      "<v:group style=\"position:absolute;margin-left:0;margin-top:0;width:300pt;height:20pt;z-index:5;"
      "mso-position-horizontal:center;mso-position-horizontal-relative:page;mso-position-vertical:center;"
      "mso-position-vertical-relative:bottom-margin-area\" coordorigin=\"0,1000\" coordsize=\"3000,200\">"
      "<v:shapetype id=\"_x0000_t32\" coordsize=\"21600,21600\" o:spt=\"32\" o:oned=\"t\" "
      "path=\"m,l21600,21600e\" filled=\"f\"/>"
      "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" path=\"m@4@5l@4@11@9@11@9@5xe\"/>"
      "<v:shape type=\"#_x0000_t75\" style=\"position:absolute;left:0;top:1000;width:3000;height:200\"/>"
      "<v:shape type=\"#_x0000_t32\" style=\"position:absolute;left:0;top:1100;width:3000;height:0;rotation:180\" "
      "o:connectortype=\"straight\" strokecolor=\"#7f7f7f\" strokeweight=\"1pt\"/>"
      "<v:shape type=\"#_x0000_t32\" style=\"position:absolute;left:100;top:1000;width:200;height:100;flip:y\" "
      "o:connectortype=\"straight\"/>"
      "<v:oval style=\"position:absolute;left:1300;top:1050;width:100;height:100\" fillcolor=\"#7f7f7f\" stroked=\"f\"/>"
      "<v:oval style=\"position:absolute;left:1450;top:1050;width:100;height:100\" fillcolor=\"#7f7f7f\" stroked=\"f\"/>"
      "<v:oval style=\"position:absolute;left:1600;top:1000;width:200;height:200\" fillcolor=\"white\">"
      "<v:textbox inset=\"0,0,0,0\"><w:txbxContent><w:p><w:r><w:t>7</w:t></w:r></w:p></w:txbxContent></v:textbox>"
      "</v:oval></v:group>";
  Load(docxtest::MakeDocx(GroupsPara(group) + "<w:sectPr><w:pgSz w:w=\"12000\" w:h=\"16000\"/>"
                          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1200\" w:left=\"1440\"/></w:sectPr>"));
  TQELGraphicObjList* list = Para(0)->GetGraphics();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 5) << "two lines and three ovals, no picture frame";
  // The group's box: (600 - 300) / 2 = 150pt from the page's left edge,
  // (60 - 20) / 2 = 20pt below the bottom margin area's top; 0.1pt a unit.
  const struct {
    TQELGraphicType Kind;
    double Left, Top, Width, Height;
    const char16_t* Text;
  } cases[] = {
      {agtLine, 450, 30, -300, 0, nullptr},  // turned half round: from the right end to the left one
      {agtLine, 160, 30, 20, -10, nullptr},  // flipped upside down: from the bottom left corner up
      {agtEllipse, 280, 25, 10, 10, nullptr},
      {agtEllipse, 295, 25, 10, 10, nullptr},
      {agtEllipse, 310, 20, 20, 20, u"7"},
  };
  for (int32_t i = 0; i < 5; ++i) {
    const auto& c = cases[i];
    TQELGraphicObj* g = list->GetItems(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(g->Type_(), c.Kind);
    EXPECT_NEAR(g->FPosLeft, c.Left, 1e-6);
    EXPECT_NEAR(g->FPosTop, c.Top, 1e-6);
    EXPECT_NEAR(g->GetWidth(), c.Width, 1e-6);
    EXPECT_NEAR(g->GetHeight(), c.Height, 1e-6);
    EXPECT_EQ(g->FHorizPosType, agoptAbsolute);
    EXPECT_EQ(g->FVertPosType, agoptAbsolute);
    EXPECT_EQ(g->FHorizPosRel, agohprPage);
    EXPECT_EQ(g->FVertPosRel, agovprBottomMargin);
    EXPECT_EQ(g->FWrap, agowInFront);
    EXPECT_EQ(g->FZIndex, 5);
    if (c.Text) EXPECT_EQ(GroupsText(g), c.Text);
  }
  auto* first = static_cast<TQELGraphicLine*>(list->GetItems(0));
  EXPECT_TRUE(first->FStroked);
  EXPECT_EQ(first->FStrokeColor, 0x7F7F7Fu);
  EXPECT_NEAR(first->FStrokeWeight, 1, 1e-9);
  auto* dot = dynamic_cast<TQELGraphicRotate*>(list->GetItems(2));
  ASSERT_NE(dot, nullptr);
  EXPECT_FALSE(dot->FStroked);
  EXPECT_EQ(dot->FFillColor, 0x7F7F7Fu);
}

// A group placed against a margin area or the margins by alignment or by a
// percentage: its box lands where a shape of its size would, counted from
// the start of that area, and its children keep their places in it. Areas
// known only once the text is laid out (the column, the paragraph) keep
// the alignment.
TEST_F(DocxReaderGroups, AlignedGroupsArePlacedByTheirBox)
{
  // Page 600 x 800 pt, margins left 90, right 60, top 80, bottom 50.
  const std::string sect =
      "<w:sectPr><w:pgSz w:w=\"12000\" w:h=\"16000\"/>"
      "<w:pgMar w:top=\"1600\" w:right=\"1200\" w:bottom=\"1000\" w:left=\"1800\"/></w:sectPr>";
  const std::string child = "<v:rect style=\"position:absolute;left:50;top:50;width:50;height:50\"/>";
  const struct {
    const char* Place;
    double Left, Top;
    TQELGrObjHorizPos HorizPos;
    TQELGrObjVertPos VertPos;
  } cases[] = {
      // A 20 x 10 pt group showing 100 x 100 units; the child's offset is
      // 10pt across and 5pt down.
      {"mso-position-horizontal:right;mso-position-horizontal-relative:left-margin-area;"
       "mso-position-vertical:top;mso-position-vertical-relative:top-margin-area",
       70 + 10, 0 + 5, agohpAbsolute, agovpAbsolute},
      {"mso-position-horizontal:center;mso-position-horizontal-relative:right-margin-area;"
       "mso-position-vertical:bottom;mso-position-vertical-relative:bottom-margin-area",
       20 + 10, 40 + 5, agohpAbsolute, agovpAbsolute},
      {"mso-position-horizontal:left;mso-position-horizontal-relative:margin;"
       "mso-position-vertical:center;mso-position-vertical-relative:margin",
       0 + 10, 330 + 5, agohpAbsolute, agovpAbsolute},
      {"mso-left-percent:500;mso-position-horizontal-relative:right-margin-area;"
       "mso-top-percent:200;mso-position-vertical-relative:top-margin-area",
       30 + 10, 16 + 5, agohpAbsolute, agovpAbsolute},
      {"mso-position-horizontal:center;mso-position-horizontal-relative:text;"
       "mso-position-vertical:center;mso-position-vertical-relative:text",
       10, 5, agohpCenter, agovpCenter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Place);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    Load(docxtest::MakeDocx(GroupsPara("<v:group style=\"position:absolute;margin-left:0;margin-top:0;width:20pt;"
                                       "height:10pt;" + std::string(c.Place) + "\" coordsize=\"100,100\">" +
                                       child + "</v:group>") + sect));
    TQELGraphicObjList* list = Para(0)->GetGraphics();
    ASSERT_TRUE(list && list->Count() == 1);
    TQELGraphicObj* g = list->GetItems(0);
    EXPECT_NEAR(g->FPosLeft, c.Left, 1e-6);
    EXPECT_NEAR(g->FPosTop, c.Top, 1e-6);
    EXPECT_EQ(g->FHorizPos, c.HorizPos);
    EXPECT_EQ(g->FVertPos, c.VertPos);
  }
}

// The graphics of a paragraph: the floating ones, then those in line.
std::vector<TQELGraphicObj*> GroupsGraphics(TQELLogPara* APara)
{
  std::vector<TQELGraphicObj*> out;
  if (TQELGraphicObjList* list = APara->GetGraphics())
    for (int32_t i = 0; i < list->Count(); ++i) out.push_back(list->GetItems(i));
  TQELCharRuns* runs = APara->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* g = dynamic_cast<TQELCharRunGraphic*>(runs->GetItems(i))) out.push_back(g->GetGraphic());
  return out;
}

// The graphics of a footer's first paragraph, described: kind, place,
// size, position kinds and relations, wrap, fill and stroke, text.
std::vector<std::string> GroupsDescribeFooter(TQELLogDocEditor* ADoc)
{
  std::vector<std::string> out;
  TQELLogDocEditor* footer = ADoc->GetFooters() ? ADoc->GetFooters()->GetDefault() : nullptr;
  if (!footer) return out;
  auto* para = dynamic_cast<TQELLogPara*>(footer->GetLogParas()->GetItems(0));
  for (TQELGraphicObj* g : GroupsGraphics(para)) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "kind %d at %.1f,%.1f size %.1fx%.1f pos %d/%d rel %d/%d wrap %d", int(g->Type_()),
                  g->FPosLeft, g->FPosTop, g->GetWidth(), g->GetHeight(), int(g->FHorizPosType),
                  int(g->FVertPosType), int(g->FHorizPosRel), int(g->FVertPosRel), int(g->FWrap));
    std::string d = buf;
    auto* line = dynamic_cast<TQELGraphicLine*>(g);
    if (line && line->FStroked) {
      std::snprintf(buf, sizeof buf, " stroke %06X %.2f", unsigned(line->FStrokeColor), line->FStrokeWeight);
      d += buf;
    }
    if (auto* r = dynamic_cast<TQELGraphicRotate*>(g)) {
      std::snprintf(buf, sizeof buf, " fill %d %06X", int(r->FFilled), unsigned(r->FFilled ? r->FFillColor : 0));
      d += buf;
      if (r->GetTextBox()) d += " text " + U8(GroupsText(g));
    }
    out.push_back(d);
  }
  return out;
}

// Our DOCX save keeps a footer's page-number group: read back, the footer
// has the same shapes (the connector as a line, the ovals as ovals, the
// last with its page field), where they were and as they were drawn.
TEST_F(DocxReaderGroups, PageNumberGroupSurvivesOurSave)
{
  TQELReadDOCX(Doc.get()).LoadFromFile(qeltest::DataPath16("docx/vml/footer-group.docx"));
  const std::vector<std::string> before = GroupsDescribeFooter(Doc.get());
  ASSERT_EQ(before.size(), 4u);
  EXPECT_NE(before[3].find(" text "), std::string::npos) << before[3];
  const std::string saved = docxtest::SaveDocx(Doc.get());
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> back = docxtest::LoadDocx(errors, saved);
  EXPECT_EQ(GroupsDescribeFooter(back.get()), before);
}

// A run's mc:AlternateContent: the shapes of the VML fallback are read when
// the choice holds nothing the reader reads (Word 2010's DrawingML text
// boxes and groups), and only then; without a fallback the DrawingML text
// box itself is read.
TEST_F(DocxReaderGroups, FallbackShapesStandInForAChoiceNotRead)
{
  const std::string ns = kGroupsNs +
                         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                         " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
                         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
                         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  // A DrawingML text box, inline, as Word 2010 writes it.
  const std::string wps =
      "<w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Box\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:prstGeom prst=\"rect\"/></wps:spPr><wps:txbx>"
      "<w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing>";
  auto pict = [&](const std::string& AVml) { return "<w:pict>" + kGroupsBoxType + AVml + "</w:pict>"; };
  auto alternate = [&](const std::string& AChoice, const std::string& AFallback) {
    return "<w:p><w:r><w:t>Before</w:t></w:r><w:r><mc:AlternateContent" + ns + "><mc:Choice Requires=\"wps\">" +
           AChoice + "</mc:Choice><mc:Fallback>" + AFallback + "</mc:Fallback></mc:AlternateContent></w:r>"
           "<w:r><w:t>After</w:t></w:r></w:p>";
  };
  const struct {
    const char* Name;
    std::string Para;
    std::vector<std::u16string> Boxes;
  } cases[] = {
      {"DrawingML text box, VML fallback", alternate(wps, pict(GroupsBox("Fallback box", "width:100pt;height:20pt"))),
       {u"Fallback box"}},
      {"DrawingML text box, VML group fallback",
       alternate(wps, pict("<v:group style=\"position:absolute;width:100pt;height:40pt\" coordsize=\"100,40\">" +
                           GroupsBox("One", "top:0;width:100;height:20") +
                           GroupsBox("Two", "top:20;width:100;height:20") + "</v:group>")),
       {u"One", u"Two"}},
      {"VML choice, VML fallback",
       alternate(pict(GroupsBox("Choice box", "width:100pt;height:20pt")),
                 pict(GroupsBox("Fallback box", "width:100pt;height:20pt"))),
       {u"Choice box"}},
      {"DrawingML text box, no fallback", alternate(wps, ""), {u"Box"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(c.Para + "<w:p><w:r><w:t>Next</w:t></w:r></w:p>");
    std::u16string text = Para(0)->GetText();
    std::erase(text, u'\b');  // where a graphic stands in the line
    EXPECT_EQ(text, u"BeforeAfter") << "the branches add no text of their own";
    std::vector<std::u16string> boxes;
    for (TQELGraphicObj* g : GroupsGraphics(Para(0))) boxes.push_back(GroupsText(g));
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(Para(1)->GetGraphics() ? Para(1)->GetGraphics()->Count() : 0, 0);
  }
}

// DrawingML text boxes no VML stands in for (Word writes no fallback
// since 2016 for some drawings; other programs never do): a text box
// anchored to the page, a group of two boxes placed through the group's
// child space, and an in-line box holding a table, each with its text.
TEST_F(DocxReaderGroups, DrawingTextBoxesWithoutFallbackKeepTheirText)
{
  const std::string ns =
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
      " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"";
  auto wsp = [](const std::string& AXfrm, const std::string& AContent, const std::string& ABody) {
    return "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr>" + AXfrm +
           "<a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"FFCC00\"/></a:solidFill>"
           "<a:ln w=\"12700\"><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>" + AContent +
           "</w:txbxContent></wps:txbx><wps:bodyPr " + ABody + "/></wps:wsp>";
  };
  auto para = [](const std::string& AText) { return "<w:p><w:r><w:t>" + AText + "</w:t></w:r></w:p>"; };
  auto graphic = [&](const std::string& AUri, const std::string& AContent) {
    return "<wp:docPr id=\"1\" name=\"Box\"/><a:graphic" + ns + "><a:graphicData uri=\"" + AUri + "\">" +
           AContent + "</a:graphicData></a:graphic>";
  };
  const std::string shapeUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
  const std::string groupUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
  // 100pt x 50pt at 72pt, 36pt of the page; insets of 0 and text centred.
  const std::string single =
      "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
      "relativeHeight=\"5\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"" + ns + ">"
      "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset>"
      "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>457200</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapNone/>" +
      graphic(shapeUri, wsp("<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>",
                            para("Single"), "lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"ctr\"")) +
      "</wp:anchor></w:drawing>";
  // A 200pt x 100pt group showing 2000 x 1000 units: 0.1pt a unit.
  const std::string group =
      "<w:drawing><wp:anchor" + ns + "><wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset>"
      "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:wrapNone/>" +
      graphic(groupUri,
              "<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
              "<a:ext cx=\"2540000\" cy=\"1270000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"2000\" cy=\"1000\"/>"
              "</a:xfrm></wpg:grpSpPr>" +
                  wsp("<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000\" cy=\"500\"/></a:xfrm>", para("Left"), "") +
                  wsp("<a:xfrm><a:off x=\"1000\" y=\"500\"/><a:ext cx=\"1000\" cy=\"500\"/></a:xfrm>", para("Right"),
                      "") +
                  "</wpg:wgp>") +
      "</wp:anchor></w:drawing>";
  const std::string table =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr><w:tc>" + para("A1") +
      "</w:tc><w:tc>" + para("B1") + "</w:tc></w:tr></w:tbl>" + para("");
  const std::string inl = "<w:drawing><wp:inline" + ns + "><wp:extent cx=\"1270000\" cy=\"635000\"/>" +
                          graphic(shapeUri, wsp("", table, "")) + "</wp:inline></w:drawing>";
  LoadBody("<w:p><w:r>" + single + "</w:r><w:r>" + group + "</w:r><w:r><w:t>Text</w:t></w:r><w:r>" + inl +
           "</w:r></w:p>");

  std::vector<TQELGraphicObj*> graphics = GroupsGraphics(Para(0));
  ASSERT_EQ(graphics.size(), 4u);
  const struct {
    const char16_t* Text;
    double Left, Top, Width, Height;
    TQELGrObjWrap Wrap;
  } cases[] = {
      {u"Single", 72, 36, 100, 50, agowInFront},
      {u"Left", 0, 0, 100, 50, agowInFront},
      {u"Right", 100, 50, 100, 50, agowInFront},
      {u"<table>", 0, 0, 100, 50, agowInLine},
  };
  for (size_t i = 0; i < graphics.size(); ++i) {
    const auto& c = cases[i];
    TQELGraphicObj* g = graphics[i];
    SCOPED_TRACE(i);
    auto* r = dynamic_cast<TQELGraphicRotate*>(g);
    ASSERT_TRUE(r && r->GetTextBox());
    auto* sub = dynamic_cast<TQELLogDocEditor*>(r->GetTextBox()->FOwner);
    ASSERT_NE(sub, nullptr);
    if (std::u16string(c.Text) == u"<table>") {
      EXPECT_NE(dynamic_cast<TQELTable*>(sub->GetLogParas()->GetItems(0)), nullptr) << "the table is kept";
    } else {
      EXPECT_EQ(GroupsText(g), c.Text);
      EXPECT_NEAR(g->FPosLeft, c.Left, 1e-6);
      EXPECT_NEAR(g->FPosTop, c.Top, 1e-6);
    }
    EXPECT_NEAR(g->GetWidth(), c.Width, 1e-6);
    EXPECT_NEAR(g->GetHeight(), c.Height, 1e-6);
    EXPECT_EQ(g->FWrap, c.Wrap);
    EXPECT_TRUE(r->FFilled);
    EXPECT_EQ(r->FFillColor, 0xFFCC00u);
    EXPECT_FALSE(r->FStroked);
  }
  auto* single0 = dynamic_cast<TQELGraphicRotate*>(graphics[0]);
  EXPECT_EQ(single0->GetTextBox()->FVertAlign, atbvaCenter);
  EXPECT_DOUBLE_EQ(single0->GetTextBox()->FMargLeft, 0);
  EXPECT_DOUBLE_EQ(dynamic_cast<TQELGraphicRotate*>(graphics[1])->GetTextBox()->FMargLeft, 7.2)
      << "Word's inset when none is given";
}

// Word declares its namespaces once, on the part's document element; the
// fallback of a drawing uses them (w14 and w15 in a text box's content
// control) without declaring them again. Its text boxes are read all the
// same, and a group placed at a percentage of the page lands there.
TEST_F(DocxReaderGroups, FallbackUsesTheNamespacesOfThePartRoot)
{
  const std::string root =
      " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
      " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
      " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
      " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""
      " xmlns:x99=\"urn:example:unknown\"";
  const std::string choice =
      "<w:drawing><wp:anchor><wp:extent cx=\"1905000\" cy=\"508000\"/><wp:docPr id=\"1\" name=\"Group\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
      "<wpg:wgp/></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  auto box = [](const std::string& AText, const std::string& APlace) {
    return "<v:shape type=\"#_x0000_t202\" x99:mark=\"1\" style=\"position:absolute;" + APlace +
           "\"><v:textbox><w:txbxContent><w:sdt><w:sdtPr><w15:appearance w15:val=\"hidden\"/></w:sdtPr>"
           "<w:sdtContent><w:p w14:paraId=\"1A2B3C4D\"><w:r><w:t>" + AText +
           "</w:t></w:r></w:p></w:sdtContent></w:sdt></w:txbxContent></v:textbox></v:shape>";
  };
  const std::string fallback =
      "<w:pict><v:group style=\"position:absolute;margin-left:0;margin-top:0;width:150pt;height:40pt;"
      "mso-left-percent:100;mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" "
      "coordsize=\"150,40\">" + kGroupsBoxType + box("[Your Name]", "top:0;width:150;height:20") +
      box("[Address]", "top:20;width:150;height:20") + "</v:group></w:pict>";
  Load(docxtest::MakeDocx("<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wpg\">" + choice +
                              "</mc:Choice><mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent></w:r></w:p>"
                              "<w:sectPr><w:pgSz w:w=\"12000\" w:h=\"15840\"/></w:sectPr>",
                          {}, {}, root));
  TQELGraphicObjList* list = Para(0)->GetGraphics();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(GroupsText(list->GetItems(0)), u"[Your Name]");
  EXPECT_EQ(GroupsText(list->GetItems(1)), u"[Address]");
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TQELGraphicObj* g = list->GetItems(i);
    // A tenth of the 600pt page from its left edge, and the box's offset
    // inside the group.
    EXPECT_EQ(g->FHorizPosType, agoptAbsolute);
    EXPECT_EQ(g->FHorizPosRel, agohprPage);
    EXPECT_NEAR(g->FPosLeft, 60, 1e-6);
    EXPECT_NEAR(g->FPosTop, 20.0 * i, 1e-6);
  }
}

// The text of a rectangle or an oval with a text box reaches the PDF page,
// whether the shape stands in the text line or floats at its margins from
// the paragraph (as Word's fallback rectangles do); pdftotext judges.
TEST_F(DocxReaderGroups, TextOfRectanglesAndOvalsReachesThePage)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  auto shape = [](const std::string& ATag, const std::string& AStyle, const std::string& AText) {
    return "<v:" + ATag + " style=\"" + AStyle + "\" fillcolor=\"#ffcc00\"><v:textbox><w:txbxContent><w:p><w:r><w:t>" +
           AText + "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:" + ATag + ">";
  };
  const std::string floating =
      "position:absolute;margin-left:100pt;margin-top:30pt;width:150pt;height:40pt;"
      "mso-position-horizontal:absolute;mso-position-horizontal-relative:text;"
      "mso-position-vertical:absolute;mso-position-vertical-relative:text";
  LoadBody("<w:p><w:r><w:t>Body</w:t></w:r><w:r><w:pict" + kGroupsNs + ">" +
           shape("rect", "width:150pt;height:40pt", "Inline rectangle") + "</w:pict></w:r></w:p>"
           "<w:p><w:r><w:pict" + kGroupsNs + ">" + shape("oval", "width:150pt;height:60pt", "Inline oval") +
           "</w:pict></w:r></w:p>"
           "<w:p><w:r><w:pict" + kGroupsNs + ">" + shape("rect", floating, "Floating rectangle") +
           "</w:pict></w:r><w:r><w:t>Anchor</w:t></w:r></w:p>");
  ASSERT_NE(Para(2)->GetGraphics(), nullptr) << "the floating rectangle is no graphic run";
  const std::string pdf = qeltest::TempDir() + "/groups-shape-text.pdf";
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  writer.SaveToFile(U16(pdf));
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", pdf, "-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  for (const char* text : {"Inline rectangle", "Inline oval", "Floating rectangle", "Anchor"})
    EXPECT_NE(r.Out.find(text), std::string::npos) << text << " is not on the page:\n" << r.Out;
}

// filled="f" leaves a shape unfilled (Word's text boxes over a cover page
// are such outlines); without it a shape is filled.
TEST_F(DocxReaderGroups, FilledAttributeIsRead)
{
  const struct {
    const char* Attr;
    bool Filled;
  } cases[] = {{"", true}, {" filled=\"f\"", false}, {" filled=\"false\"", false}, {" filled=\"t\"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(GroupsPara("<v:rect style=\"position:absolute;width:100pt;height:20pt\" fillcolor=\"#ff0000\"" +
                        std::string(c.Attr) + "/>"));
    TQELGraphicObjList* list = Para(0)->GetGraphics();
    ASSERT_TRUE(list && list->Count() == 1);
    auto* rect = dynamic_cast<TQELGraphicRotate*>(list->GetItems(0));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->FFilled, c.Filled);
  }
}

// A text box whose content begins with a picture (a figure and its
// caption, as LibreOffice writes its frames): the text box is read with
// its text and its own extent, whether the VML fallback stands in or the
// DrawingML shape is all there is. The picture inside is the box's, not
// the drawing's.
TEST_F(DocxReaderGroups, TextBoxHoldingAPictureKeepsItsCaption)
{
  const std::string ns =
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
      " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
      " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"" + kGroupsNs;
  // 150pt x 150pt picture inside a 150pt x 165pt box.
  const std::string content =
      "<w:txbxContent><w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1905000\" cy=\"1905000\"/>"
      "<wp:docPr id=\"2\" name=\"Picture\"/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"2\" name=\"Picture\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId99\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1905000\" cy=\"1905000\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
      "<w:t xml:space=\"preserve\">Figure 1: the caption</w:t></w:r></w:p></w:txbxContent>";
  const std::string drawing =
      "<w:drawing><wp:anchor behindDoc=\"0\" distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
      "locked=\"0\" layoutInCell=\"0\" allowOverlap=\"1\" relativeHeight=\"2\"" + ns + "><wp:simplePos x=\"0\" y=\"0\"/>"
      "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>"
      "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"1905000\" cy=\"2095500\"/><wp:wrapTopAndBottom/><wp:docPr id=\"1\" name=\"Frame\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"1905000\" cy=\"2095500\"/></a:xfrm><a:prstGeom prst=\"rect\"/></wps:spPr><wps:txbx>" + content +
      "</wps:txbx><wps:bodyPr lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\"/></wps:wsp></a:graphicData></a:graphic>"
      "</wp:anchor></w:drawing>";
  const std::string fallback =
      "<w:pict><v:rect style=\"position:absolute;width:150pt;height:165pt\"><v:textbox inset=\"0,0,0,0\">" +
      content + "</v:textbox></v:rect></w:pict>";
  const struct {
    const char* Name;
    std::string Run;
  } cases[] = {
      {"drawing only", drawing},
      {"with fallback", "<mc:AlternateContent" + ns + "><mc:Choice Requires=\"wps\">" + drawing +
                            "</mc:Choice><mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody("<w:p><w:r>" + c.Run + "</w:r></w:p>");
    std::vector<TQELGraphicObj*> graphics = GroupsGraphics(Para(0));
    ASSERT_EQ(graphics.size(), 1u);
    auto* r = dynamic_cast<TQELGraphicRotate*>(graphics[0]);
    ASSERT_TRUE(r && r->GetTextBox()) << "a text box, not the picture inside it";
    auto* sub = dynamic_cast<TQELLogDocEditor*>(r->GetTextBox()->FOwner);
    ASSERT_NE(sub, nullptr);
    ASSERT_GT(sub->GetLogParas()->Count(), 0);
    EXPECT_NE(static_cast<TQELLogPara*>(sub->GetLogParas()->GetItems(0))->GetText().find(u"Figure 1: the caption"),
              std::u16string::npos);
    EXPECT_NEAR(r->GetWidth(), 150, 1e-6);
    EXPECT_NEAR(r->GetHeight(), 165, 1e-6) << "the box's extent, not the picture's";
  }
}

}  // namespace
