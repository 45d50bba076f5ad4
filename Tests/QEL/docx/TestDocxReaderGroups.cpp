// VML drawing groups in DOCX: each text box of a group (nested groups
// included) becomes a graphic of the paragraph with its own text, placed
// through the group's coordinate space; hostile nesting stops at a cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DocxReaderTestSupport.h"
#include "QEL/foundation/QELGraphics.h"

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
  ASSERT_EQ(list->Count(), 3) << "the three text boxes, not the line";
  const struct {
    const char16_t* Text;
    double Left, Top, Width, Height;
  } cases[] = {
      {u"One", 10, 20, 100, 50},
      {u"Two", 110, 70, 100, 50},
      {u"Three", 60, 70, 50, 50},
  };
  for (int32_t i = 0; i < 3; ++i) {
    const auto& c = cases[i];
    TQELGraphicObj* g = list->GetItems(i);
    SCOPED_TRACE(i);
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

}  // namespace
