// The styles and numbering parts: fixtures written by pandoc and LibreOffice
// load without reports, write, pass xmllint and reach a fixed point; root
// attributes, repeated style ids, conditional table formatting, picture
// bullets, hexadecimal widths, defaults of levels and not-set values.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "QEL/wordml/xpgQELDOCX_Parts.h"
#include "WordmlTestSupport.h"
#include "OracleSupport.h"

using namespace wordmltest;
using namespace qeltest;

namespace {

// A styles or numbering part object that collects its reports.
template <typename TDoc>
struct TPartOf {
  // The part is default-constructible and holds its own document, so each test or loop pass that
  // creates one starts with an empty tree and an empty report list. WriteTwice depends on this to
  // get a second, independent reader.
  TDoc Doc;
  std::vector<std::string> Reports;
  TPartOf() {
    // The handler runs for each report while the text is still in FErrorText, and copies it into
    // Reports. It captures this, so a part has to stay at the address where it was constructed;
    // helpers therefore take it by reference.
    Doc.FErrors->SetErrorEvent([this](TObject*) { Reports.push_back(A(Doc.FErrors->FErrorText)); });
  }
  void Load(const std::string& AXml) {
    TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
    Doc.LoadFromStream(s);
  }
  // AClass names the root element class to write. A class that doesn't match the document leaves
  // just the XML declaration in the output, which the root attribute tests rely on.
  std::string Save(const std::type_info& AClass) {
    TMemoryStream ms;
    Doc.SaveToStream(ms, AClass);
    return ms.AsString();
  }
};

struct TStyles : TPartOf<TDocxStyles> {
  // This overload hides the one of the base that takes a class, so a test wanting another class
  // has to call part.TPartOf::Save(...). WriteTwice needs the form without arguments, since it
  // handles both kinds of part.
  std::string Save() { return TPartOf::Save(typeid(TCT_Styles)); }
};
struct TNumbering : TPartOf<TDocxNumbering> {
  std::string Save() { return TPartOf::Save(typeid(TCT_Numbering)); }
};

std::string Styles(const std::string& AInner) { return "<w:styles " + Ns() + ">" + AInner + "</w:styles>"; }
std::string Numbering(const std::string& AInner) {
  // The v and o prefixes are declared in addition to those of Ns(), because picture bullets carry
  // VML markup that uses both. A styles root does without them.
  return "<w:numbering " + Ns() + " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:o\">" + AInner +
         "</w:numbering>";
}

// Writes, reads the output again and checks the second writing equals the
// first; returns the first writing without line ends.
template <typename TPart>
std::string WriteTwice(TPart& APart) {
  // The raw bytes are compared, line ends included; the line ends are removed from the returned
  // copy alone, so callers can search for fragments that run across elements. Reports of the part
  // passed in are not looked at here, so a test that cares about them has to check them itself.
  const std::string first = APart.Save();
  TPart again;
  again.Load(first);
  EXPECT_EQ(again.Save(), first);
  // The text after << is evaluated when the check has failed, that is, when Reports holds at least
  // one entry. So front() is not called on an empty vector. The same pattern is used in the tests
  // below.
  EXPECT_TRUE(again.Reports.empty()) << again.Reports.front();
  return Oneline(first);
}

void ExpectNoMarkers(const std::string& AXml, const std::string& ALabel) {
  // The first two markers match anywhere in the text. The last two include their quotes, so they
  // hit a whole attribute value: w:val="-1" is found, while w:val="-120" is not. New fixtures must
  // not hold these values as real data, or the check fails without a writing error.
  for (const char* marker : {"2147483632", "FFFFFFF0", "\"-1\"", "\"-16\""})
    EXPECT_EQ(AXml.find(marker), std::string::npos) << ALabel << ": " << marker << " in " << AXml;
}

}  // namespace

// ---- Fixtures -------------------------------------------------------------------------

TEST(DocxStylesNumbering, FixturesLoadWriteLintAndReachAFixedPoint) {
  EXPECT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  // A missing xmllint switches off the lint step at the end of the loop and nothing else; loading,
  // writing and the fixed point are still checked for each fixture.
  const bool lint = HaveProgram("xmllint");
  struct TCase {
    const char* File;
    bool Styles;
  };
  const TCase cases[] = {{"libreoffice-styles.xml", true},
                         {"pandoc-styles.xml", true},
                         {"libreoffice-numbering.xml", false},
                         {"pandoc-numbering.xml", false}};
  for (const TCase& c : cases) {
    const std::string input = ReadFile(DataPath(std::string("docx/") + c.File));
    // A fatal check leaves the whole test, not just this pass, so the fixtures after a failing one
    // are not tried.
    ASSERT_FALSE(input.empty()) << c.File;
    std::string written;
    std::vector<std::string> reports;
    if (c.Styles) {
      TStyles part;
      part.Load(input);
      ASSERT_NE(part.Doc.GetStyles(), nullptr) << c.File;
      // The part goes out of scope at the end of its branch, so its reports are copied for the
      // shared check below. They are the reports of reading the fixture; WriteTwice checks those
      // of reading the output.
      reports = part.Reports;
      written = WriteTwice(part);
    } else {
      TNumbering part;
      part.Load(input);
      ASSERT_NE(part.Doc.GetNumbering(), nullptr) << c.File;
      reports = part.Reports;
      written = WriteTwice(part);
    }
    EXPECT_TRUE(reports.empty()) << c.File << ": " << reports.front();
    ExpectNoMarkers(written, c.File);
    if (lint) {
      const std::string path = TempDir() + "/wn-" + c.File;
      {
        // The inner block closes the stream, which flushes the file before xmllint opens it.
        // Binary mode keeps the bytes as they were written.
        std::ofstream f(path, std::ios::binary);
        f << written;
      }
      // Starting at -1 makes the check for 0 fail if the command never sets a status. Without a
      // schema argument xmllint tests that the output is well formed, not that it fits the
      // WordprocessingML schema; 2>&1 brings its messages into the failure text.
      int rc = -1;
      const std::string out = RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
      EXPECT_EQ(rc, 0) << c.File << ": " << out;
    }
  }
}

TEST(DocxStylesNumbering, FixtureContentIsRead) {
  TStyles styles;
  styles.Load(ReadFile(DataPath("docx/libreoffice-styles.xml")));
  TCT_Styles* s = styles.Doc.GetStyles();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->FDocDefaults, nullptr);
  ASSERT_NE(s->FDocDefaults->FPPrDefault, nullptr);
  EXPECT_NE(s->FDocDefaults->FRPrDefault->FRPr, nullptr);
  ASSERT_NE(s->FStyleXpgList, nullptr);
  // Items are reached by position in document order, so this check and the ones after it depend on
  // "Normal" being the first style of the fixture.
  TCT_Style* normal = s->FStyleXpgList->GetItems(0);
  EXPECT_EQ(normal->FType, ststParagraph);
  EXPECT_EQ(A(normal->FStyleId), "Normal");
  EXPECT_EQ(A(normal->FName->FVal), "Normal");
  EXPECT_NE(normal->FQFormat, nullptr);

  TNumbering numbering;
  numbering.Load(ReadFile(DataPath("docx/pandoc-numbering.xml")));
  TCT_Numbering* n = numbering.Doc.GetNumbering();
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->FNumXpgList, nullptr);
  ASSERT_NE(n->FAbstractNumXpgList, nullptr);
  // Index 1 is the second w:num of the fixture. Replacing the fixture needs a look at this index,
  // as the override checks below hold for that entry alone.
  TCT_Num* num = n->FNumXpgList->GetItems(1);  // the one with overrides
  ASSERT_NE(num->FLvlOverrideXpgList, nullptr);
  EXPECT_EQ(num->FLvlOverrideXpgList->GetItems(0)->FIlvl, 0);
  EXPECT_NE(num->FLvlOverrideXpgList->GetItems(0)->FStartOverride, nullptr);
}

// ---- Styles ---------------------------------------------------------------------------

TEST(DocxStyles, RootAttributesAreKeptInOrder) {
  TStyles part;
  // The root is spelled out instead of using Styles(), because the set and order of its attributes
  // are what is tested. The expected text differs from this input in one point: the writer puts a
  // space before "/>".
  part.Load("<w:styles xmlns:mc=\"urn:mc\" xmlns:r=\"" + std::string(kR) + "\" xmlns:w=\"" + std::string(kW) +
            "\" xmlns:w14=\"urn:w14\" xmlns:w15=\"urn:w15\" mc:Ignorable=\"w14 w15\"/>");
  const std::string out = WriteTwice(part);
  EXPECT_NE(out.find("<w:styles xmlns:mc=\"urn:mc\" xmlns:r=\"" + std::string(kR) + "\" xmlns:w=\"" +
                     std::string(kW) + "\" xmlns:w14=\"urn:w14\" xmlns:w15=\"urn:w15\" mc:Ignorable=\"w14 w15\" />"),
            std::string::npos)
      << out;
  // r bound to another namespace than the one the classes write r:id under
  // is not kept: the writer declares r itself where it writes it.
  TStyles wrong;
  wrong.Load("<w:styles xmlns:r=\"urn:r\" xmlns:w=\"" + std::string(kW) + "\"/>");
  EXPECT_EQ(WriteTwice(wrong).find("urn:r"), std::string::npos);
  // Another class to write: the declaration only.
  EXPECT_EQ(Oneline(part.TPartOf::Save(typeid(TCT_Numbering))).find('<', 2), std::string::npos);
}

TEST(DocxStyles, StylesKeepOrderIdsAndOnOffOrdinals) {
  TStyles part;
  part.Load(Styles(
      "<w:style w:type=\"character\" w:styleId=\"Twice\" w:default=\"1\"><w:name w:val=\"A\"/></w:style>"
      "<w:style w:styleId=\"Twice\" w:default=\"true\" w:customStyle=\"on\"><w:rsid w:val=\"00A1B2C3\"/></w:style>"));
  EXPECT_TRUE(part.Reports.empty());
  // The list holds both styles although they share the id "Twice": nothing is merged or replaced,
  // and the position is what tells them apart.
  TCT_StyleXpgList* list = part.Doc.GetStyles()->FStyleXpgList.get();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetItems(0)->FType, ststCharacter);
  // An on/off value remembers its spelling, not just its truth: "1" is read as stoo1 and "true" as
  // stooTrue. That is how the output can repeat default="1" in the first style and default="true"
  // with customStyle="on" in the second.
  EXPECT_EQ(list->GetItems(0)->FDefault, stoo1);
  EXPECT_EQ(list->GetItems(1)->FType, -1);  // no type: a paragraph style for the reader
  EXPECT_EQ(list->GetItems(1)->FDefault, stooTrue);
  EXPECT_EQ(list->GetItems(1)->FName, nullptr);
  EXPECT_EQ(A(list->GetItems(1)->FStyleId), "Twice");
  const std::string out = WriteTwice(part);
  EXPECT_NE(out.find("<w:style w:type=\"character\" w:styleId=\"Twice\" w:default=\"1\" ><w:name w:val=\"A\" />"
                     "</w:style><w:style w:styleId=\"Twice\" w:default=\"true\" w:customStyle=\"on\" >"
                     "<w:rsid w:val=\"00A1B2C3\" /></w:style>"),
            std::string::npos)
      << out;
}

TEST(DocxStyles, TableStyleConditionalFormattingRoundTrips) {
  TStyles part;
  part.Load(Styles(
      "<w:docDefaults><w:pPrDefault/></w:docDefaults>"
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/>"
      "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders>"
      "</w:tblPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" "
      "w:fill=\"D9D9D9\"/></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band1Horz\"/></w:style>"));
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_DocDefaults* defaults = part.Doc.GetStyles()->FDocDefaults.get();
  ASSERT_NE(defaults->FPPrDefault, nullptr);  // present, marks the defaults
  EXPECT_EQ(defaults->FPPrDefault->FPPr, nullptr);
  TCT_TblStylePrXpgList* conditions = part.Doc.GetStyles()->FStyleXpgList->GetItems(0)->FTblStylePrXpgList.get();
  ASSERT_NE(conditions, nullptr);
  ASSERT_EQ(conditions->Count(), 2);
  EXPECT_EQ(conditions->GetItems(0)->FType, sttsotFirstRow);
  EXPECT_NE(conditions->GetItems(0)->FRPr, nullptr);
  EXPECT_NE(conditions->GetItems(0)->FTcPr, nullptr);
  EXPECT_EQ(conditions->GetItems(1)->FType, sttsotBand1Horz);
  const std::string out = WriteTwice(part);
  // The empty pPrDefault has nothing to say and is left out.
  EXPECT_EQ(out.find("docDefaults"), std::string::npos) << out;
  // The fragment ends at "<w:b", which leaves open whether the element is written with a value.
  EXPECT_NE(out.find("<w:tblStylePr w:type=\"firstRow\" ><w:rPr><w:b"), std::string::npos) << out;
  EXPECT_NE(out.find("w:fill=\"D9D9D9\""), std::string::npos) << out;
  // A condition with a type and no children is kept and closes itself. The </w:style> in the
  // fragment also shows that it stays the last child, behind the firstRow condition.
  EXPECT_NE(out.find("<w:tblStylePr w:type=\"band1Horz\" /></w:style>"), std::string::npos) << out;
}

TEST(DocxStyles, TreeBuiltByTheWriterIsWritten) {
  TDocxStyles doc;
  // Nothing is loaded here, so the namespace declarations that reading would have collected must
  // be set by hand. The writer puts them on the root in the order given.
  doc.FRoot->FRootAttributes = {{u"xmlns:r", U(kR)}, {u"xmlns:w", U(kW)}};
  doc.FRoot->Create_Styles();
  {
    // The first save takes place before the root has any children and must still give a
    // self-closing w:styles. The same document is then filled and saved again, so writing must not
    // use up the tree.
    TMemoryStream ms;
    doc.SaveToStream(ms, typeid(TCT_Styles));
    EXPECT_NE(Oneline(ms.AsString()).find("<w:styles xmlns:r=\"" + std::string(kR) + "\" xmlns:w=\"" + kW + "\" />"),
              std::string::npos)
        << ms.AsString();
  }
  TCT_Styles* styles = doc.GetStyles();
  styles->Create_DocDefaults()->Create_RPrDefault()->Create_RPr();
  // Create_DocDefaults was called on the line above, so the existing object is reached through its
  // field here.
  styles->FDocDefaults->Create_PPrDefault()->Create_PPr();
  TCT_Style* style = styles->Create_StyleXpgList()->Add();
  style->FStyleId = u"Heading1";
  style->FType = ststParagraph;
  style->Create_Name()->FVal = u"heading 1";
  style->Create_UiPriority()->FVal = 9;
  // Created but unset objects show how absence is written: the rsid becomes "<w:rsid/>" without
  // w:val, and the condition "<w:tblStylePr/>" without w:type. The empty rPr given to that
  // condition does not appear at all.
  style->Create_Rsid();  // never given a value
  TCT_TblStylePr* condition = style->Create_TblStylePrXpgList()->Add();  // never given a type
  condition->Create_RPr();
  TMemoryStream ms;
  doc.SaveToStream(ms, typeid(TCT_Styles));
  const std::string out = Oneline(ms.AsString());
  // The writer fixes the attribute order: w:type comes before w:styleId although the code above
  // sets the id first.
  EXPECT_NE(out.find("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\" ><w:name w:val=\"heading 1\" />"
                     "<w:uiPriority w:val=\"9\" /><w:rsid/><w:tblStylePr/></w:style>"),
            std::string::npos)
      << out;
  ExpectNoMarkers(out, "built styles");
}

// ---- Numbering ------------------------------------------------------------------------

TEST(DocxNumbering, LevelReadsItsChildrenIntoTheirOwnFields) {
  TNumbering part;
  part.Load(Numbering(
      "<w:abstractNum w:abstractNumId=\"3\"><w:nsid w:val=\"0A1B2C3D\"/><w:multiLevelType w:val=\"hybridMultilevel\"/>"
      "<w:tmpl w:val=\"04090019\"/>"
      "<w:lvl w:ilvl=\"0\" w:tplc=\"0409000F\" w:tentative=\"1\"><w:start w:val=\"1000\"/><w:numFmt w:val=\"upperRoman\"/>"
      "<w:isLgl/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"right\"/>"
      "<w:legacy w:legacy=\"1\" w:legacySpace=\"120\" w:legacyIndent=\"360\"/>"
      "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:lvlText w:val=\"\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/></w:num>"));
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_AbstractNum* abstract = part.Doc.GetNumbering()->FAbstractNumXpgList->GetItems(0);
  EXPECT_EQ(abstract->FAbstractNumId, 3);
  EXPECT_EQ(abstract->FMultiLevelType->FVal, stmltHybridMultilevel);
  TCT_Lvl* lvl = abstract->FLvlXpgList->GetItems(0);
  // The byte sums are 105+115+76+103+108 = 507 for isLgl and 108+118+108+74+99 = 507 for lvlJc. A
  // lookup by sum alone would put one into the field of the other, so both must be present in the
  // same level.
  ASSERT_NE(lvl->FIsLgl, nullptr);
  ASSERT_NE(lvl->FLvlJc, nullptr);  // isLgl and lvlJc share a byte sum
  EXPECT_EQ(lvl->FLvlJc->FVal, stjRight);
  EXPECT_EQ(lvl->FSuff->FVal, stlsSpace);
  // Plain numbers are read as decimal, so "1000" is one thousand, while tplc "0409000F" is read as
  // hexadecimal and keeps its leading zero when written.
  EXPECT_EQ(lvl->FStart->FVal, 1000);
  EXPECT_EQ(lvl->FTplc, 0x0409000F);
  EXPECT_EQ(lvl->FLegacy->FLegacyIndent, 360);
  // Children are written in the writer's order, not in the order read: the input has lvlJc before
  // legacy, the output has legacy first. An isLgl read without a value comes out as w:val="on".
  const std::string out = WriteTwice(part);
  // Long hexadecimal numbers keep their eight digits; numbers are plain.
  for (const char* expected :
       {"<w:nsid w:val=\"0A1B2C3D\" />", "<w:tmpl w:val=\"04090019\" />",
        "<w:lvl w:ilvl=\"0\" w:tplc=\"0409000F\" w:tentative=\"1\" ><w:start w:val=\"1000\" />",
        "<w:isLgl w:val=\"on\" /><w:suff w:val=\"space\" /><w:lvlText w:val=\"%1.\" />",
        "<w:legacy w:legacy=\"1\" w:legacySpace=\"120\" w:legacyIndent=\"360\" /><w:lvlJc w:val=\"right\" />",
        "<w:lvl w:ilvl=\"1\" ><w:lvlText w:val=\"\" /></w:lvl>",  // no number text, said explicitly
        "<w:num w:numId=\"1\" ><w:abstractNumId w:val=\"3\" /></w:num>"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST(DocxNumbering, LevelWithoutJcOrFormatHasDefaults) {
  struct TCase {
    const char* Children;
    TST_Jc Jc;
    TST_NumberFormat Fmt;
  };
  // The rows show that the two defaults do not depend on each other: a bullet format without lvlJc
  // still gives stjLeft, and a centred level without numFmt still gives stnfDecimal. A child
  // without w:val counts like a missing one.
  const TCase cases[] = {
      {"", stjLeft, stnfDecimal},
      {"<w:numFmt w:val=\"bullet\"/>", stjLeft, stnfBullet},
      {"<w:lvlJc w:val=\"center\"/>", stjCenter, stnfDecimal},
      {"<w:numFmt/><w:lvlJc/>", stjLeft, stnfDecimal},  // present without a value
  };
  for (const TCase& c : cases) {
    TNumbering part;
    part.Load(Numbering(std::string("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">") + c.Children +
                        "</w:lvl></w:abstractNum>"));
    TCT_Lvl* lvl = part.Doc.GetNumbering()->FAbstractNumXpgList->GetItems(0)->FLvlXpgList->GetItems(0);
    EXPECT_EQ(lvl->GetJcOrDefault(), c.Jc) << c.Children;
    EXPECT_EQ(lvl->GetNumFmtOrDefault(), c.Fmt) << c.Children;
    ExpectNoMarkers(WriteTwice(part), c.Children);
  }
}

TEST(DocxNumbering, DeparturesOfTheWrittenForm) {
  struct TCase {
    const char* Label;
    const char* Input;
    const char* Written;  // part of the output
    const char* Report;   // "" for none
  };
  // Each row loads with at most one report and pins down how the output differs from the input.
  // Unknown content is reported and dropped. A num with an override gets an empty abstractNumId in
  // front, while a num without children gets none. The short nsid "A990" is padded to eight
  // digits, "0000A990".
  const TCase cases[] = {
      {"id after another attribute", "<w:abstractNum w:foo=\"1\" w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"/></w:abstractNum>",
       "<w:abstractNum><w:lvl w:ilvl=\"0\" /></w:abstractNum>", "Row 0: Unknown Attribute \"foo\""},
      {"drawing in a picture bullet", "<w:numPicBullet w:numPicBulletId=\"7\"><w:drawing/></w:numPicBullet>",
       "<w:numPicBullet w:numPicBulletId=\"7\" />", "Row 0: Unknown Element \"drawing\""},
      {"num without children", "<w:num w:numId=\"2\"/>", "<w:num w:numId=\"2\" />", ""},
      {"override without abstractNumId", "<w:num w:numId=\"2\"><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"
       "</w:lvlOverride></w:num>",
       "<w:num w:numId=\"2\" ><w:abstractNumId/><w:lvlOverride w:ilvl=\"0\" ><w:startOverride w:val=\"5\" />", ""},
      {"abstractNumId without value", "<w:num w:numId=\"2\"><w:abstractNumId/></w:num>",
       "<w:num w:numId=\"2\" ><w:abstractNumId/></w:num>", ""},
      {"nsid without value", "<w:abstractNum w:abstractNumId=\"1\"><w:nsid/></w:abstractNum>",
       "<w:abstractNum w:abstractNumId=\"1\" ><w:nsid/></w:abstractNum>", ""},
      {"short nsid", "<w:abstractNum w:abstractNumId=\"1\"><w:nsid w:val=\"A990\"/></w:abstractNum>",
       "<w:nsid w:val=\"0000A990\" />", ""},
  };
  for (const TCase& c : cases) {
    TNumbering part;
    part.Load(Numbering(c.Input));
    // With an expected report the whole list is compared, so a second report fails the case as
    // well as a missing one.
    if (*c.Report)
      EXPECT_EQ(part.Reports, std::vector<std::string>{c.Report}) << c.Label;
    else
      EXPECT_TRUE(part.Reports.empty()) << c.Label;
    // Reading the output again must give no report even where the input gave one, because the
    // unknown attribute or element is no longer in it.
    const std::string out = WriteTwice(part);
    EXPECT_NE(out.find(c.Written), std::string::npos) << c.Label << "\n" << out;
    ExpectNoMarkers(out, c.Label);
  }
}

TEST(DocxNumbering, PictureBulletKeepsItsVmlAndRelationshipId) {
  const std::string pict =
      "<w:pict><v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\"><v:path o:extrusionok=\"f\"/>"
      "</v:shapetype><v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\" style=\"width:9pt;height:9pt\" o:bullet=\"t\">"
      "<v:imagedata r:id=\"rId1\" o:title=\"dot\"/></v:shape></w:pict>";
  TNumbering part;
  part.Load(Numbering("<w:numPicBullet w:numPicBulletId=\"0\">" + pict +
                      "</w:numPicBullet><w:numPicBullet w:numPicBulletId=\"1\"><w:pict/></w:numPicBullet>"
                      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                      "<w:lvlPicBulletId w:val=\"0\"/></w:lvl></w:abstractNum>"));
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_NumPicBulletXpgList* bullets = part.Doc.GetNumbering()->FNumPicBulletXpgList.get();
  ASSERT_EQ(bullets->Count(), 2);
  // The id comes from r:id of the v:imagedata nested inside the picture's shape. The second bullet
  // has an empty w:pict, and the getter then returns an empty string.
  EXPECT_EQ(A(bullets->GetItems(0)->GetPictRelId()), "rId1");
  EXPECT_EQ(bullets->GetItems(1)->GetPictRelId(), u"");
  const std::string out = WriteTwice(part);
  EXPECT_NE(out.find("<w:numPicBullet w:numPicBulletId=\"0\" ><w:pict><v:shapetype id=\"_x0000_t75\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<v:imagedata r:id=\"rId1\" o:title=\"dot\""), std::string::npos) << out;
  EXPECT_NE(out.find("<w:numPicBullet w:numPicBulletId=\"1\" ><w:pict/></w:numPicBullet>"), std::string::npos)
      << out;
}

TEST(DocxNumbering, TreeBuiltByTheWriterIsWritten) {
  TDocxNumbering doc;
  TCT_Numbering* numbering = doc.FRoot->Create_Numbering();
  doc.FRoot->FRootAttributes = {{u"xmlns:w", U(kW)}};
  // The num is created before the abstractNum and the picture bullet comes last, but the expected
  // output has numPicBullet, abstractNum, num. The order of the Create_ calls does not matter.
  TCT_Num* num = numbering->Create_NumXpgList()->Add();
  num->FNumId = 1;
  // Zero is a real value and must be written: the output has w:val="0" here, and likewise
  // w:abstractNumId="0" and w:ilvl="0". Only a field never set is left out, as with the id of the
  // picture bullet below.
  num->Create_AbstractNumId()->FVal = 0;
  TCT_AbstractNum* abstract = numbering->Create_AbstractNumXpgList()->Add();
  abstract->FAbstractNumId = 0;
  TCT_Lvl* lvl = abstract->Create_LvlXpgList()->Add();
  lvl->FIlvl = 0;
  lvl->Create_NumFmt()->FVal = stnfBullet;
  lvl->Create_LvlJc()->FVal = stjLeft;
  EXPECT_EQ(lvl->Create_Start(), lvl->Create_Start());  // returns the one child
  lvl->FStart->FVal = 1;
  lvl->Create_Suff()->FVal = stlsTab;
  // The bullet character U+2022 is one UTF-16 unit here and the three UTF-8 bytes E2 80 A2 in the
  // output.
  lvl->Create_LvlText()->FVal = u"\u2022";
  numbering->Create_NumPicBulletXpgList()->Add()->Create_Pict();  // id and picture left unset
  TMemoryStream ms;
  doc.SaveToStream(ms, typeid(TCT_Numbering));
  const std::string out = Oneline(ms.AsString());
  EXPECT_NE(out.find("<w:numbering xmlns:w=\"" + std::string(kW) +
                     "\" ><w:numPicBullet><w:pict/></w:numPicBullet><w:abstractNum w:abstractNumId=\"0\" >"
                     "<w:lvl w:ilvl=\"0\" ><w:start w:val=\"1\" /><w:numFmt w:val=\"bullet\" /><w:suff w:val=\"tab\" />"
                     "<w:lvlText w:val=\"\xE2\x80\xA2\" /><w:lvlJc w:val=\"left\" /></w:lvl></w:abstractNum>"
                     "<w:num w:numId=\"1\" ><w:abstractNumId w:val=\"0\" /></w:num></w:numbering>"),
            std::string::npos)
      << out;
  // Another class to write: the declaration only.
  TMemoryStream other;
  doc.SaveToStream(other, typeid(TCT_Styles));
  EXPECT_EQ(Oneline(other.AsString()).find('<', 2), std::string::npos);
}

// ---- The generator's sharing of enumerations -------------------------------------------

TEST(DocxStylesNumbering, GeneratorSharesEnumerationsAndWidths) {
  // This check is fatal, unlike the one for xmllint, since each case below has to run the Python
  // script.
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  struct TCase {
    const char* Label;
    const char* Desc;
    int ExitCode;
    const char* Message;
  };
  const char* head = "unit = \"xpgQELDOCX\"\noutput = \"TGen\"\noutdir = \"Tests/QEL/wordml\"\n";
  const char* cls = "[[class]]\nname = \"TCT_X\"\nattr = [{name = \"type\", kind = \"enum:TST_StyleType\"}]\n";
  // The first two rows use the same class and differ in enums_from alone, so the pair shows that
  // the enumeration is found through the other description. The failing rows must exit with 2 and
  // name what could not be found.
  const TCase cases[] = {
      {"another description's enumeration", "enums_from = [\"Src/QEL/wordml/schema/xpgQELDOCX.toml\"]\n", 0,
       "is valid"},
      {"without enums_from", "", 2, "unknown enumeration TST_StyleType"},
      {"enums_from a file that is not there", "enums_from = [\"Src/QEL/wordml/schema/none.toml\"]\n", 2,
       "none.toml"},
  };
  // The command changes into this directory because Tools/gen_schema.py is given as a relative
  // path. The path of the description is used after that change, so it has to be valid from there
  // too.
  const std::string root = DataPath("../..");
  const std::string path = TempDir() + "/wn-desc.toml";
  for (const TCase& c : cases) {
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      // The row's enums_from line has to stand before the class text: in TOML a key after
      // [[class]] would belong to that table and not to the top level. The block closes the file
      // before the script reads it, and each pass overwrites the last one.
      f << head << c.Desc << cls;
    }
    int rc = -1;
    const std::string out =
        RunCommand("cd '" + root + "' && " + qeltest::DebianPython() + " Tools/gen_schema.py --validate '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, c.ExitCode) << c.Label << "\n" << out;
    EXPECT_NE(out.find(c.Message), std::string::npos) << c.Label << "\n" << out;
  }
}
