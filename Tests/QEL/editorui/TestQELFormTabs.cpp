// The tab stops dialog: which stops it lists for a range of paragraphs,
// what "Set", the radio buttons, "Clear" and "Clear All" do, what OK writes
// into every paragraph (judged by the saved DOCX), and a paragraph with
// more stops than the list holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/editorui/QELFormTabsVcl.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"
#include "TestQELFormSupport.h"

namespace {

using QELFormTabsVcl::TfrmQELTabs;

class FormTabsDoc : public qelformtest::FormDocFixture {
 public:
  TQELSysOptions Options;  // centimetres

  void AddStops(int32_t AIndex, std::initializer_list<double> APositions,
                TQELTabStopAlignment AAlign = atsaLeft)
  {
    TQELTabStops* stops = Para(AIndex)->AddTabStops();
    for (double p : APositions) stops->Add(p, AAlign, atslNone);
  }
  std::vector<double> Positions(int32_t AIndex) const
  {
    std::vector<double> out;
    if (const TQELTabStops* stops = Para(AIndex)->GetTabStops())
      for (int32_t i = 0; i < stops->Count(); ++i) out.push_back(stops->GetItems(i)->FPosition);
    return out;
  }
  std::vector<std::u16string> Listed(TForm& AForm) const
  {
    return qeltest::StringsOf(qelformtest::Ctl<TListBox>(AForm, u"lbTabs")->GetItems());
  }
  void SetAt(TForm& AForm, const std::u16string& AText)
  {
    qelformtest::Retype(AForm, u"edPosition", AText);
    TQELTestDriver::Click(AForm, u"btnSet");
  }
};

TEST_F(FormTabsDoc, SetAlignLeaderAndOkReachTheSavedDocument)
{
  Type(u"Name\rSecond\rUntouched");
  Select(0, 2, 1, 2);
  TfrmQELTabs dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELTabs", [&](TForm& AForm) {
    EXPECT_EQ(AForm.GetCaption(), u"Tabs");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edDefault")->GetText(), Options.ValToUnitStr(Ed()->GetDOP()->FTabWidth, true));
    EXPECT_TRUE(Listed(AForm).empty());
    SetAt(AForm, u"5");
    SetAt(AForm, u"2 cm");
    // Refused: a minus (not read as 3), zero, beyond 10000 points, no digits,
    // and a duplicate within 0.1 point.
    for (const char16_t* bad : {u"-3", u"0", u"353", u"cm", u"", u"2.001"}) SetAt(AForm, bad);
    EXPECT_EQ(Listed(AForm), (std::vector<std::u16string>{Options.ValToUnitStr(Options.UnitToVal(2), true),
                                                         Options.ValToUnitStr(Options.UnitToVal(5), true)}));
    // 2.05 cm lies 1.4 points from 2 cm: a stop of its own.
    SetAt(AForm, u"2.05");
    EXPECT_EQ(Listed(AForm).size(), 3u);
    qelformtest::ClickListRow(AForm, u"lbTabs", 1);  // 2.05 cm
    TQELTestDriver::Click(AForm, u"btnClear");
    qelformtest::ClickListRow(AForm, u"lbTabs", 1);  // 5 cm
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edPosition")->GetText(), Listed(AForm)[1]);
    EXPECT_TRUE(qelformtest::Ctl<TRadioButton>(AForm, u"rbAlignLeft")->GetChecked());
    TQELTestDriver::Click(AForm, u"rbAlignRight");
    TQELTestDriver::Click(AForm, u"rbLeaderDot");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  ASSERT_TRUE(dialog.Execute(&Options, Ed()->GetDOP(), Main()->GetSelections()));
  EXPECT_EQ(drv.PendingSteps(), 0);
  EXPECT_EQ(dialog.TabCount(), 0);  // copies freed
  for (int32_t i : {0, 1}) {
    const TQELTabStops* stops = Para(i)->GetTabStops();
    ASSERT_NE(stops, nullptr) << i;
    ASSERT_EQ(stops->Count(), 2) << i;
    EXPECT_NEAR(stops->GetItems(0)->FPosition, 56.69, 0.01);
    EXPECT_EQ(stops->GetItems(0)->FAlignment, atsaLeft);
    EXPECT_NEAR(stops->GetItems(1)->FPosition, 141.73, 0.01);
    EXPECT_EQ(stops->GetItems(1)->FAlignment, atsaRight);
    EXPECT_EQ(stops->GetItems(1)->FLeader, atslDot);
  }
  EXPECT_EQ(Para(2)->GetTabStops(), nullptr);
  Ed()->Invalidate();

  const std::string xml = Part(SaveDocx("tabs-dialog.docx"), "word/document.xml");
  for (const char* first : {"Name", "Second"}) {
    const std::string tabs = "//*[local-name()='p'][.//*[local-name()='t'][.='" + std::string(first) +
                             "']]/*[local-name()='pPr']/*[local-name()='tabs']/*[local-name()='tab']";
    EXPECT_EQ(XPath(xml, "count(" + tabs + ")"), "2") << first;
    EXPECT_EQ(XPath(xml, tabs + "[1]/@*[local-name()='pos']"), "1134") << first;
    EXPECT_EQ(XPath(xml, tabs + "[1]/@*[local-name()='val']"), "left") << first;
    EXPECT_EQ(XPath(xml, tabs + "[2]/@*[local-name()='pos']"), "2835") << first;
    EXPECT_EQ(XPath(xml, tabs + "[2]/@*[local-name()='val']"), "right") << first;
    EXPECT_EQ(XPath(xml, tabs + "[2]/@*[local-name()='leader']"), "dot") << first;
  }
  EXPECT_EQ(XPath(xml, "count(//*[local-name()='tabs'])"), "2");
}

TEST_F(FormTabsDoc, OnlySharedStopsAreListedAndClearKeepsTheOthersInEveryParagraph)
{
  Type(u"a\rb\rc");
  AddStops(0, {72, 144, 216, 300});
  AddStops(1, {72.05, 144, 216});  // 72.05 is within 0.1 point of 72: the same stop
  AddStops(2, {72, 144, 216}, atsaCenter);  // other alignment: not the same stops
  Select(0, 1, 1, 1);
  TfrmQELTabs dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELTabs", [&](TForm& AForm) {
    EXPECT_EQ(Listed(AForm).size(), 3u);
    qelformtest::ClickListRow(AForm, u"lbTabs", 1);  // 144
    TQELTestDriver::Click(AForm, u"btnClear");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  ASSERT_TRUE(dialog.Execute(&Options, Ed()->GetDOP(), Main()->GetSelections()));
  EXPECT_EQ(Positions(0), (std::vector<double>{72, 216}));
  EXPECT_EQ(Positions(1), (std::vector<double>{72, 216}));
  EXPECT_EQ(Positions(2), (std::vector<double>{72, 144, 216}));

  // A range over paragraphs with different alignments lists nothing.
  Select(1, 1, 2, 1);
  drv.ExpectModal(u"frmQELTabs", [&](TForm& AForm) {
    EXPECT_TRUE(Listed(AForm).empty());
    TQELTestDriver::Click(AForm, u"btnCancel");
  });
  EXPECT_FALSE(dialog.Execute(&Options, Ed()->GetDOP(), Main()->GetSelections()));

  // "Clear All" then OK: an empty list writes nothing.
  PlaceCaret(0, 1);
  drv.ExpectModal(u"frmQELTabs", [&](TForm& AForm) {
    EXPECT_EQ(Listed(AForm).size(), 2u);
    TQELTestDriver::Click(AForm, u"btnClearAll");
    EXPECT_TRUE(qelformtest::Ctl<TEdit>(AForm, u"edPosition")->GetText().empty());
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  EXPECT_TRUE(dialog.Execute(&Options, Ed()->GetDOP(), Main()->GetSelections()));
  EXPECT_EQ(Positions(0), (std::vector<double>{72, 216}));
  EXPECT_EQ(drv.PendingSteps(), 0);
}

// A hostile document may hold any number of stops: the list takes the
// first thousand, "Set" adds no more, and OK writes exactly those.
TEST_F(FormTabsDoc, AThousandStopsStayBoundedAndClean)
{
  Type(u"many\rmore");
  TQELTabStops* stops = Para(0)->AddTabStops();
  TQELTabStop stop;
  stop.FPosition = std::nan("");  // no position at all: never listed
  stops->Add(&stop);
  for (int32_t i = 1500; i >= 1; --i) {  // appended unsorted, largest first
    stop.FPosition = i * 0.5;
    stops->Add(&stop);
  }
  Select(0, 1, 1, 1);
  TfrmQELTabs dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELTabs", [&](TForm& AForm) {
    const std::vector<std::u16string> listed = Listed(AForm);
    EXPECT_EQ(listed.size(), 1000u);
    EXPECT_EQ(dialog.TabCount(), 1000);
    EXPECT_DOUBLE_EQ(dialog.GetTab(0)->FPosition, 250.5);
    for (int32_t i = 1; i < dialog.TabCount(); ++i)
      ASSERT_LT(dialog.GetTab(i - 1)->FPosition, dialog.GetTab(i)->FPosition) << i;
    SetAt(AForm, u"0.01");  // a new position, but the list is full
    EXPECT_EQ(Listed(AForm).size(), 1000u);
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  ASSERT_TRUE(dialog.Execute(&Options, Ed()->GetDOP(), Main()->GetSelections()));
  // The second paragraph had no stops of its own, so it does not narrow
  // the list; both get the thousand.
  for (int32_t i : {0, 1}) {
    const TQELTabStops* written = Para(i)->GetTabStops();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Count(), 1000) << i;
  }
}

}  // namespace
