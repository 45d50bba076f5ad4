// Run properties: the toggles, the leaf values, the formatting change and
// what an rPr that holds nothing known turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

std::string RPr(const std::string& AInner) { return "<w:rPr " + Ns() + ">" + AInner + "</w:rPr>"; }

// Reads an rPr and writes it back; the reports go to AReports.
std::string RoundTripRPr(const std::string& AInner, std::vector<std::string>* AReports = nullptr) {
  TTestDoc doc;
  TCT_RPr rpr(&doc);
  Read(doc, &rpr, RPr(AInner));
  if (AReports) *AReports = doc.Reports;
  return Body(Write(rpr, u"rPr"));
}

}  // namespace

TEST(DocxRunProps, TogglesWrittenBareWhenOn) {
  struct TCase {
    const char* Xml;
    const char* Written;
  };
  const TCase cases[] = {
      {"<w:b/>", "<w:rPr><w:b/></w:rPr>"},
      {"<w:b w:val=\"1\"/>", "<w:rPr><w:b/></w:rPr>"},
      {"<w:b w:val=\"true\"/>", "<w:rPr><w:b/></w:rPr>"},
      {"<w:b w:val=\"0\"/>", "<w:rPr><w:b w:val=\"0\" /></w:rPr>"},
      {"<w:i w:val=\"off\"/>", "<w:rPr><w:i w:val=\"off\" /></w:rPr>"},
      {"<w:strike w:val=\"false\"/>", "<w:rPr><w:strike w:val=\"false\" /></w:rPr>"},
      // not a value of the type: the first value, "true", so on
      {"<w:caps w:val=\"sometimes\"/>", "<w:rPr><w:caps/></w:rPr>"},
      // rtl, cs, specVanish and oMath always carry val
      {"<w:rtl/>", "<w:rPr><w:rtl w:val=\"on\" /></w:rPr>"},
      {"<w:cs w:val=\"1\"/>", "<w:rPr><w:cs w:val=\"1\" /></w:rPr>"},
      // same byte sum (649), different children
      {"<w:emboss/><w:vanish w:val=\"0\"/>", "<w:rPr><w:emboss/><w:vanish w:val=\"0\" /></w:rPr>"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> reports;
    EXPECT_EQ(RoundTripRPr(c.Xml, &reports), c.Written) << c.Xml;
    EXPECT_TRUE(reports.empty()) << c.Xml;
  }
}

TEST(DocxRunProps, CreatedTogglesAndLeaves) {
  TTestDoc doc;
  TCT_RPr rpr(&doc);
  TEG_RPrBase& base = *rpr.FEG_RPrContent->FEG_RPrBase;
  TCT_OnOff* rtl = base.Create_Rtl();
  EXPECT_EQ(base.Create_Rtl(), rtl);
  base.Create_B()->SetIsOn(false);
  base.Create_Bdr()->FVal = xpgQELDOCX::stbSingle;
  base.Create_Shd();
  base.Create_Sz();  // never set: written without a value, never the not-set marker
  base.Create_W();
  base.Create_Color();
  EXPECT_EQ(Body(Write(rpr, u"rPr")),
            "<w:rPr><w:b w:val=\"off\" /><w:color w:val=\"\" /><w:w/><w:sz/><w:bdr w:val=\"single\" "
            "w:sz=\"0\" w:space=\"0\" /><w:shd w:val=\"clear\" /><w:rtl w:val=\"on\" /></w:rPr>");
}

TEST(DocxRunProps, LeafValuesRoundTrip) {
  const std::string xml =
      "<w:rStyle w:val=\"Emph\"/><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cstheme=\"minorBidi\"/>"
      "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeTint=\"99\"/><w:sz w:val=\"24\"/>"
      "<w:highlight w:val=\"yellow\"/><w:u w:val=\"double\" w:color=\"auto\"/>"
      "<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"00FF00\" w:themeFill=\"text1\"/>"
      "<w:vertAlign w:val=\"superscript\"/><w:lang w:val=\"de-DE\" w:eastAsia=\"0409\"/>";
  std::vector<std::string> reports;
  EXPECT_EQ(RoundTripRPr(xml, &reports),
            "<w:rPr><w:rStyle w:val=\"Emph\" /><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
            "w:cstheme=\"minorBidi\" /><w:color w:val=\"FF0000\" w:themeColor=\"accent1\" "
            "w:themeTint=\"99\" /><w:sz w:val=\"24\" /><w:highlight w:val=\"yellow\" /><w:u "
            "w:val=\"double\" w:color=\"auto\" /><w:shd w:val=\"pct10\" w:color=\"auto\" "
            "w:fill=\"00FF00\" w:themeFill=\"text1\" /><w:vertAlign w:val=\"superscript\" /><w:lang "
            "w:val=\"de-DE\" w:eastAsia=\"0409\" /></w:rPr>");
  EXPECT_TRUE(reports.empty());
}

TEST(DocxRunProps, UnknownChildGivesOneReportAndNoRPr) {
  std::vector<std::string> reports;
  EXPECT_EQ(RoundTripRPr("<w:foo w:val=\"1\"/>", &reports), "");
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Unknown Element \"foo\""});
  // What the unknown element holds never reaches the run properties (a
  // w:b inside it would turn bold on, its w:val would be taken as theirs);
  // the known properties after it still are.
  EXPECT_EQ(RoundTripRPr("<w:foo w:val=\"0\"><w:b/><w:foo><w:u w:val=\"single\"/></w:foo></w:foo>"), "");
  EXPECT_EQ(RoundTripRPr("<w:foo><w:b/></w:foo><w:i/>"), "<w:rPr><w:i/></w:rPr>");
  std::vector<std::string> only;
  EXPECT_EQ(RoundTripRPr("<w:foo/>", &only), "");
  EXPECT_EQ(only, std::vector<std::string>{"Row 0: Unknown Element \"foo\""});
}

TEST(DocxRunProps, FormattingChange) {
  // read: the former formatting and the change's attributes come back
  EXPECT_EQ(RoundTripRPr("<w:b/><w:rPrChange w:id=\"7\" w:author=\"Ann\" w:date=\"2024-03-05T10:20:30Z\">"
                      "<w:rPr><w:i/><w:sz w:val=\"20\"/></w:rPr></w:rPrChange>"),
            "<w:rPr><w:b/><w:rPrChange w:id=\"7\" w:author=\"Ann\" w:date=\"2024-03-05T10:20:30Z\" >"
            "<w:rPr><w:i/><w:sz w:val=\"20\" /></w:rPr></w:rPrChange></w:rPr>");
  // made by a writer: an empty rPr child; a date that was never set is not written
  TTestDoc doc;
  TCT_RPr rpr(&doc);
  TCT_RPrChange* change = rpr.FEG_RPrContent->Create_RPrChange();
  change->FId = 3;
  change->FAuthor = u"Bo";
  change->Create_RPr();
  EXPECT_EQ(Body(Write(rpr, u"rPr")),
            "<w:rPr><w:rPrChange w:id=\"3\" w:author=\"Bo\" ><w:rPr/></w:rPrChange></w:rPr>");
}
