// DrawingML fills, effects, lines, text properties, bullets and path
// commands: fragments of real documents read and written back, the edge
// cases of the classes as one table, enumeration errors, and the object
// interface the DOCX code uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingFragments.h"
#include "Platform/QELLimits.h"
#include "OracleSupport.h"

using namespace xpgQELDrawingCommon;
using drawingtest::TFragments;
using schematest::TTestDoc;
using schematest::U;

namespace {

// Puts the fragment between the shared root tags. A document may have only one root element, so
// this lets a table row hold several sibling elements and still be read as one document.
std::string Wrap(const std::string& AFragment) {
  return std::string(drawingtest::kRootOpen) + AFragment + drawingtest::kRootClose;
}

// Reads the fragments and gives back what is written for them.
std::string RoundTrip(const std::string& AFragments, std::vector<std::string>* AReports = nullptr,
                      bool AWordLike = false) {
  // Declared before the holder, which is given its address, so doc is destroyed last and the
  // pointer stays valid for the holder's whole life.
  TTestDoc doc;
  TFragments holder(&doc);
  drawingtest::ReadFragments(doc, holder, Wrap(AFragments), AWordLike);
  // The reports are copied out because doc ends with this call. The assignment replaces what the
  // caller's vector held, so one vector can serve several calls without adding up reports.
  if (AReports) *AReports = doc.Reports;
  return drawingtest::FragmentsBody(drawingtest::WriteFragments(holder));
}

// Turns the outcome of a read into text, so that a test can compare it with one EXPECT_EQ. Only
// QELException is caught; an exception of another type passes through and fails the calling test.
std::string ReadError(const std::string& AFragment) {
  try {
    RoundTrip(AFragment);
  } catch (const QELException& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

// ---- Fragments of real documents ---------------------------------------------------

class DrawingFixture : public ::testing::TestWithParam<const char*> {};

// Reads a whole file, writes the objects and compares the two documents in canonical, normalised
// form rather than byte by byte, so differences that this treatment removes do not count. Reports
// must be empty: a report means that some part of the file was not understood.
TEST_P(DrawingFixture, ReadsAndWritesBackEqualAfterCanonicalisation) {
  const std::string path = qeltest::DataPath(std::string("xml/drawing/") + GetParam());
  const std::string xml = qeltest::ReadFile(path);
  TTestDoc doc;
  TFragments holder(&doc);
  drawingtest::ReadFragments(doc, holder, xml);
  // The streamed message is evaluated only when the expectation fails, which is when the vector
  // has an element, so front() is never called on an empty vector. The same pattern is used in the
  // other tests.
  EXPECT_TRUE(doc.Reports.empty()) << doc.Reports.front();
  EXPECT_GT(holder.Items.size(), 2u);
  const std::string out = drawingtest::WriteFragments(holder);
  EXPECT_EQ(schematest::XmlLintErrors(out), "");

  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  // Canonical takes a path and not a string, so the written text has to be saved to a file before
  // it can be compared.
  const std::string outPath = qeltest::TempDir() + "/written.xml";
  TMemoryStream ms;
  ms.SetBytes(out);
  ms.SaveToFile(U(outPath));
  const std::string expected = drawingtest::Normalise(drawingtest::Canonical(path));
  const std::string written = drawingtest::Normalise(drawingtest::Canonical(outPath));
  // Without this check, a canonical form that came out empty for both files would compare equal
  // and the test would pass without having compared anything.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written, expected);
}

// The WordprocessingML reader drops the prefixes of tags and attributes
// inside w:drawing: every fragment reads the same all the same.
TEST_P(DrawingFixture, PrefixesDroppedByTheReaderGiveTheSameObjects) {
  const std::string xml = qeltest::ReadFile(qeltest::DataPath(std::string("xml/drawing/") + GetParam()));
  // Each reading gets a document of its own, so the reports checked below can come only from the
  // reading with dropped prefixes.
  TTestDoc docA, docW;
  TFragments a(&docA), w(&docW);
  drawingtest::ReadFragments(docA, a, xml);
  drawingtest::ReadFragments(docW, w, xml, true);
  EXPECT_TRUE(docW.Reports.empty()) << docW.Reports.front();
  // ASSERT and not EXPECT, because the loop runs over a.Items and uses the same index for w.Items.
  ASSERT_EQ(a.Items.size(), w.Items.size());
  for (size_t i = 0; i < a.Items.size(); ++i) {
    // The plain reading supplies the expected text. Both sides go through the same writer, so a
    // difference can come only from how the prefixed and the unprefixed names were read.
    const std::string ta = drawingtest::WriteItem(a.Items[i]);
    // Elements kept verbatim (inside a:ext) keep their names as read.
    if (ta.find("a:ext ") != std::string::npos) continue;
    EXPECT_EQ(drawingtest::WriteItem(w.Items[i]), ta);
  }
}

// Both parameterised tests above run once for each name, and the names are looked up below
// xml/drawing/ in the test data. A file added here has to pass both: equal after writing back, and
// readable without prefixes.
INSTANTIATE_TEST_SUITE_P(Files, DrawingFixture,
                         ::testing::Values("theme1-word.xml", "theme1-libreoffice.xml",
                                           "drawing-libreoffice.xml", "drawing-word.xml"));

// ---- Edge cases ---------------------------------------------------------------------

struct TEdgeCase {
  // Printed when an expectation of the row fails; it has no influence on the test.
  const char* What;
  // One or more sibling elements without a root; RoundTrip adds the root.
  const char* Xml;
  // The exact text expected between the root tags, attribute order included. Where it differs from
  // Xml, the row shows a rule of the reader or writer, such as a default left out or a fixed
  // order.
  const char* Written;
  const char* Report;  // the one report expected, or ""
};

// Several rows use names whose character codes add up to the same number. sy and tx both give 236
// (115+121 and 116+120), and amt and hue both give 322 (97+109+116 and 104+117+101). ys has the
// sum of sy, and oFilln has the letters of noFill. A lookup by sum alone would mix them up, so the
// rows require that known names land in their own field and that unknown ones are reported.
const TEdgeCase kEdgeCases[] = {
    // blip attributes
    {"blip relationship attributes", "<a:blip r:embed=\"rId5\" r:link=\"rId6\" cstate=\"print\"/>",
     "<a:blip r:embed=\"rId5\" r:link=\"rId6\" cstate=\"print\"/>", ""},
    {"namespace declaration skipped, unknown attribute reported",
     "<a:blip xmlns:r=\"urn:r\" r:embed=\"rId5\" foo=\"1\"/>", "<a:blip r:embed=\"rId5\"/>",
     "Row 0: Unknown Attribute \"foo\""},
    {"blip with only a compression state is no picture",
     "<pic:blipFill><a:blip cstate=\"print\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>",
     "<pic:blipFill><a:stretch><a:fillRect/></a:stretch></pic:blipFill>", ""},
    {"stretch is always written with its fill rectangle", "<a:stretch/>",
     "<a:stretch><a:fillRect/></a:stretch>", ""},
    {"cropped picture", "<pic:blipFill><a:blip r:embed=\"rId1\"/><a:srcRect l=\"10\" b=\"20\"/>"
     "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>",
     "<pic:blipFill><a:blip r:embed=\"rId1\"/><a:srcRect l=\"10\" b=\"20\"/>"
     "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>", ""},
    // fixed effect order
    {"blip effects in the schema's order",
     "<a:blip r:embed=\"rId1\"><a:lum bright=\"10\"/><a:grayscl/><a:hsl hue=\"5\"/></a:blip>",
     "<a:blip r:embed=\"rId1\"><a:grayscl/><a:hsl hue=\"5\"/><a:lum bright=\"10\"/></a:blip>", ""},
    {"container effects kind by kind",
     "<a:effectDag><a:glow rad=\"1\"/><a:blur rad=\"2\"/><a:glow rad=\"3\"/></a:effectDag>",
     "<a:effectDag><a:blur rad=\"2\"/><a:glow rad=\"1\"/><a:glow rad=\"3\"/></a:effectDag>", ""},
    {"empty effect list kept", "<a:effectLst/>", "<a:effectLst/>", ""},
    {"colour change keeps both colours",
     "<a:clrChange useA=\"0\"><a:clrFrom><a:srgbClr val=\"FFFFFF\"/></a:clrFrom>"
     "<a:clrTo><a:srgbClr val=\"FFFFFF\"><a:alpha val=\"0\"/></a:srgbClr></a:clrTo></a:clrChange>",
     "<a:clrChange useA=\"0\"><a:clrFrom><a:srgbClr val=\"FFFFFF\"/></a:clrFrom>"
     "<a:clrTo><a:srgbClr val=\"FFFFFF\"><a:alpha val=\"0\"/></a:srgbClr></a:clrTo></a:clrChange>",
     ""},
    {"single-attribute effect looks at the first attribute only",
     "<a:alphaOutset rad=\"5\" foo=\"1\"/><a:alphaOutset foo=\"1\" rad=\"5\"/>",
     "<a:alphaOutset rad=\"5\"/>", "Row 0: Unknown Attribute \"foo\""},
    {"preset shadow", "<a:prstShdw prst=\"shdw13\" dist=\"10\"><a:schemeClr val=\"accent2\"/></a:prstShdw>",
     "<a:prstShdw prst=\"shdw13\" dist=\"10\"><a:schemeClr val=\"accent2\"/></a:prstShdw>", ""},
    {"reflection defaults not written",
     "<a:reflection stA=\"100000\" endA=\"300\" fadeDir=\"5400000\" algn=\"bl\" rotWithShape=\"0\"/>",
     "<a:reflection endA=\"300\" algn=\"bl\" rotWithShape=\"0\"/>", ""},
    {"transform effect names with one byte sum", "<a:xfrm sy=\"1\" tx=\"2\" kx=\"3\" ky=\"4\"/>",
     "<a:xfrm sy=\"1\" kx=\"3\" ky=\"4\" tx=\"2\"/>", ""},
    {"duotone keeps two colours of one kind in order",
     "<a:duotone><a:schemeClr val=\"bg1\"/><a:schemeClr val=\"tx1\"/></a:duotone>",
     "<a:duotone><a:schemeClr val=\"bg1\"/><a:schemeClr val=\"tx1\"/></a:duotone>", ""},
    // tint / tile: names with one byte sum are told apart
    {"tint amount is no hue", "<a:tint amt=\"30000\"/>", "<a:tint amt=\"30000\"/>", ""},
    {"tile sy and tx", "<a:tile sy=\"5\" tx=\"7\" algn=\"ctr\"/>",
     "<a:tile tx=\"7\" sy=\"5\" algn=\"ctr\"/>", ""},
    {"tile with the defaults kept", "<a:tile/>", "<a:tile/>", ""},
    {"name with a known byte sum is unknown", "<a:tile ys=\"5\"/>", "<a:tile/>",
     "Row 0: Unknown Attribute \"ys\""},
    // shadow defaults
    {"shadow defaults not written",
     "<a:outerShdw blurRad=\"0\" sx=\"100000\" algn=\"B\" rotWithShape=\"1\"><a:prstClr "
     "val=\"black\"/></a:outerShdw>",
     "<a:outerShdw><a:prstClr val=\"black\"/></a:outerShdw>", ""},
    {"shadow distance", "<a:outerShdw dist=\"38100\" rotWithShape=\"0\"/>",
     "<a:outerShdw dist=\"38100\" rotWithShape=\"0\"/>", ""},
    {"soft edge without radius: no not-set marker", "<a:softEdge/>", "<a:softEdge/>", ""},
    {"gradient stop without position: no not-set marker",
     "<a:gs><a:srgbClr val=\"FF0000\"/></a:gs>", "<a:gs><a:srgbClr val=\"FF0000\"/></a:gs>", ""},
    {"blend without container", "<a:blend blend=\"mult\"/>", "<a:blend blend=\"mult\"/>", ""},
    // line width 0, joins, arrow ends
    {"line without width", "<a:ln/>", "<a:ln/>", ""},
    {"line width 0 is the default", "<a:ln w=\"0\"><a:noFill/></a:ln>", "<a:ln><a:noFill/></a:ln>",
     ""},
    {"round join and bare arrow ends", "<a:ln w=\"12700\"><a:round/><a:headEnd/><a:tailEnd/></a:ln>",
     "<a:ln w=\"12700\"><a:round/><a:headEnd/><a:tailEnd/></a:ln>", ""},
    {"bevel and miter joins", "<a:ln><a:bevel/></a:ln><a:ln><a:miter/></a:ln>",
     "<a:ln><a:bevel/></a:ln><a:ln><a:miter/></a:ln>", ""},
    {"headEnd is no bevel join", "<a:ln><a:headEnd type=\"arrow\" w=\"lg\"/></a:ln>",
     "<a:ln><a:headEnd type=\"arrow\" w=\"lg\"/></a:ln>", ""},
    {"custom dash", "<a:ln><a:custDash><a:ds d=\"1\" sp=\"2\"/><a:ds d=\"3\" sp=\"4\"/></a:custDash></a:ln>",
     "<a:ln><a:custDash><a:ds d=\"1\" sp=\"2\"/><a:ds d=\"3\" sp=\"4\"/></a:custDash></a:ln>", ""},
    {"unknown name with the byte sum of a fill", "<a:ln><a:oFilln/></a:ln>", "<a:ln/>",
     "Row 0: Unknown Element \"a:oFilln\""},
    // panose and fonts
    {"panose of twenty digits kept",
     "<a:latin typeface=\"Calibri\" panose=\"020F0502020204030204\"/>",
     "<a:latin typeface=\"Calibri\" panose=\"020F0502020204030204\"/>", ""},
    {"empty typeface kept", "<a:ea typeface=\"\"/>", "<a:ea typeface=\"\"/>", ""},
    {"pitch family and charset as read", "<a:sym typeface=\"Symbol\" pitchFamily=\"0\" charset=\"1\"/>",
     "<a:sym typeface=\"Symbol\" pitchFamily=\"0\" charset=\"1\"/>", ""},
    // autonumber and bullets
    {"autonumber start 1 is the default", "<a:buAutoNum type=\"arabicPeriod\" startAt=\"1\"/>",
     "<a:buAutoNum type=\"arabicPeriod\"/>", ""},
    {"autonumber start 3", "<a:buAutoNum type=\"romanUcParenR\" startAt=\"3\"/>",
     "<a:buAutoNum type=\"romanUcParenR\" startAt=\"3\"/>", ""},
    {"no bullet and follow-text size kept", "<a:buNone/><a:buSzTx/>", "<a:buNone/><a:buSzTx/>", ""},
    {"bullet character always written", "<a:buChar/><a:buChar char=\"&#8226;\"/>",
     "<a:buChar char=\"\"/><a:buChar char=\"\xE2\x80\xA2\"/>", ""},
    {"picture bullet", "<a:buBlip><a:blip r:embed=\"rId2\"/></a:buBlip>",
     "<a:buBlip><a:blip r:embed=\"rId2\"/></a:buBlip>", ""},
    {"line spacing", "<a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc>",
     "<a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc>", ""},
    {"spacing points without value: no not-set marker", "<a:spcPts/>", "<a:spcPts/>", ""},
    {"tab stops in order", "<a:tabLst><a:tab pos=\"914400\" algn=\"ctr\"/><a:tab pos=\"1\"/></a:tabLst>",
     "<a:tabLst><a:tab pos=\"914400\" algn=\"ctr\"/><a:tab pos=\"1\"/></a:tabLst>", ""},
    // character properties and hyperlinks
    {"run attributes in declaration order", "<a:rPr b=\"1\" sz=\"1200\" lang=\"en-US\"/>",
     "<a:rPr lang=\"en-US\" sz=\"1200\" b=\"1\"/>", ""},
    {"unrecognised booleans", "<a:rPr b=\"yes\" dirty=\"yes\"/>", "<a:rPr b=\"0\"/>", ""},
    {"follow-text underline kept", "<a:rPr><a:uLnTx/><a:uFillTx/></a:rPr>",
     "<a:rPr><a:uLnTx/><a:uFillTx/></a:rPr>", ""},
    {"underline line", "<a:rPr u=\"sng\"><a:uLn w=\"9525\"/></a:rPr>",
     "<a:rPr u=\"sng\"><a:uLn w=\"9525\"/></a:rPr>", ""},
    {"hyperlink attributes written",
     "<a:hlinkClick r:id=\"rId3\" tooltip=\"Go\" history=\"0\"><a:snd r:embed=\"rId4\"/></a:hlinkClick>",
     "<a:hlinkClick r:id=\"rId3\" tooltip=\"Go\" history=\"0\"><a:snd r:embed=\"rId4\"/></a:hlinkClick>",
     ""},
    // extensions and colour transforms
    {"several extensions kept apart",
     "<a:extLst><a:ext uri=\"{A}\"><a:x v=\"1\"/></a:ext><a:ext uri=\"{B}\"/></a:extLst>",
     "<a:extLst><a:ext uri=\"{A}\"><a:x v=\"1\"/></a:ext><a:ext uri=\"{B}\"/></a:extLst>", ""},
    {"transforms without attributes kept in place",
     "<a:solidFill><a:schemeClr val=\"accent1\"><a:gray/><a:lumMod val=\"50000\"/><a:invGamma/>"
     "</a:schemeClr></a:solidFill>",
     "<a:solidFill><a:schemeClr val=\"accent1\"><a:gray/><a:lumMod val=\"50000\"/><a:invGamma/>"
     "</a:schemeClr></a:solidFill>", ""},
    {"pattern fill", "<a:pattFill prst=\"pct5\"><a:fgClr><a:srgbClr val=\"000000\"/></a:fgClr>"
     "<a:bgClr><a:srgbClr val=\"FFFFFF\"/></a:bgClr></a:pattFill>",
     "<a:pattFill prst=\"pct5\"><a:fgClr><a:srgbClr val=\"000000\"/></a:fgClr>"
     "<a:bgClr><a:srgbClr val=\"FFFFFF\"/></a:bgClr></a:pattFill>", ""},
    // path commands
    {"point with a guide name", "<a:moveTo><a:pt x=\"0\" y=\"h\"/></a:moveTo>",
     "<a:moveTo><a:pt x=\"0\" y=\"h\"/></a:moveTo>", ""},
    {"cubic Bezier with four points",
     "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/>"
     "<a:pt x=\"7\" y=\"8\"/></a:cubicBezTo>",
     "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/>"
     "<a:pt x=\"7\" y=\"8\"/></a:cubicBezTo>", ""},
    {"arc with numbers and names", "<a:arcTo wR=\"w\" hR=\"100\" stAng=\"-5400000\" swAng=\"adj1\"/>",
     "<a:arcTo wR=\"w\" hR=\"100\" stAng=\"-5400000\" swAng=\"adj1\"/>", ""},
    {"close", "<a:close/><a:lnTo><a:pt x=\"1\" y=\"1\"/></a:lnTo>",
     "<a:close/><a:lnTo><a:pt x=\"1\" y=\"1\"/></a:lnTo>", ""},
};

// Runs each row twice, first with the names as they stand and then as the WordprocessingML reader
// delivers them. The two must agree, except where the row holds text that this reader changes by
// design.
TEST(DrawingEdgeCases, ReadAndWrittenBack) {
  for (const TEdgeCase& k : kEdgeCases) {
    std::vector<std::string> reports;
    EXPECT_EQ(RoundTrip(k.Xml, &reports), k.Written) << k.What;
    // Tests the first character: an empty Report means that the row must produce no report at all.
    if (*k.Report) {
      // ASSERT guards the access to reports[0]. It also leaves the test function, so the rows
      // after a failing one are not run.
      ASSERT_EQ(reports.size(), 1u) << k.What;
      EXPECT_EQ(reports[0], k.Report) << k.What;
    } else {
      EXPECT_TRUE(reports.empty()) << k.What << ": " << reports.front();
    }
    // Prefixes dropped by the reader change nothing (reports included).
    std::vector<std::string> wordReports;
    const std::string word = RoundTrip(k.Xml, &wordReports, true);
    // The content of a:ext is kept verbatim, so without prefixes it is written differently and
    // Written does not apply. The blank in the search text matters: it finds a:ext with attributes
    // but not a:extLst.
    if (std::string(k.Xml).find("a:ext ") == std::string::npos) {
      EXPECT_EQ(word, k.Written) << k.What << " (prefixes dropped)";
    }
    // (That reader also strips namespace declarations to their prefix.)
    if (std::string(k.Xml).find("xmlns") == std::string::npos) {
      // Only the number of reports is compared. Their text can quote a name with its prefix, as in
      // "a:oFilln", and so need not be the same in both readings.
      EXPECT_EQ(wordReports.size(), reports.size()) << k.What << " (prefixes dropped)";
    }
  }
}

// Checks the fields themselves, which the round trips cannot do: a value read into the wrong field
// and written from there would still give the right text.
TEST(DrawingEdgeCases, ValuesReadIntoTheirFields) {
  TTestDoc doc;
  TFragments h(&doc);
  drawingtest::ReadFragments(
      doc, h,
      Wrap("<a:tile sy=\"5\" tx=\"7\"/><a:tint amt=\"30000\"/><a:ln/><a:latin typeface=\"A\" "
           "panose=\"00FF00\"/><a:buAutoNum type=\"arabicPeriod\"/>"
           "<a:outerShdw/><a:arcTo stAng=\"-5400000\" swAng=\"adj1\"/>"));
  // The casts below are unchecked and rely on the position of each fragment in the input. Adding
  // or moving a fragment means changing the indexes as well, and a missing one must stop the test
  // here.
  ASSERT_EQ(h.Items.size(), 7u);
  auto* tile = static_cast<TCT_TileInfoProperties*>(h.Items[0].Object.get());
  EXPECT_EQ(tile->FSy, 5);
  EXPECT_EQ(tile->FTx, 7);
  // sx does not occur in the input, so the field still holds the not-set marker. That is how an
  // absent scale is told apart from one given as 0.
  EXPECT_EQ(tile->FSx, XPGIntNotSet);
  auto* tint = static_cast<TCT_TintEffect*>(h.Items[1].Object.get());
  EXPECT_EQ(tint->FAmt, 30000);
  // amt and hue have the same byte sum, so this makes sure that 30000 did not end up in the hue.
  EXPECT_EQ(tint->FHue, 0);
  EXPECT_EQ(static_cast<TCT_LineProperties*>(h.Items[2].Object.get())->FW, 0)
      << "a line without width has weight 0";
  // The panose value stays text. As a number it would lose its leading zeros.
  EXPECT_EQ(static_cast<TCT_TextFont*>(h.Items[3].Object.get())->FPanose, u"00FF00");
  auto* num = static_cast<TCT_TextAutonumberBullet*>(h.Items[4].Object.get());
  EXPECT_EQ(num->FType, sttasArabicPeriod);
  // Pins the number as well as the name of the enumerator, so an enumerator inserted before
  // arabicPeriod is noticed here.
  EXPECT_EQ(num->FType, 8);
  EXPECT_EQ(num->FStartAt, 1);
  auto* shadow = static_cast<TCT_OuterShadowEffect*>(h.Items[5].Object.get());
  // The element has no attributes, so these are the defaults: scale 100000, alignment b, rotating
  // with the shape. The writer leaves out the same values, as the row "shadow defaults not
  // written" shows.
  EXPECT_EQ(shadow->FSx, 100000);
  EXPECT_EQ(shadow->FAlgn, straB);
  EXPECT_TRUE(shadow->FRotWithShape);
  auto* arc = static_cast<TCT_Path2DArcTo*>(h.Items[6].Object.get());
  // nVal tells which kind of value is held. -5400000 is a number, so nVal is 0 and Val1 holds it;
  // adj1 is a guide name, so nVal is 1 and Val2 holds it. wR is absent from the input and stays at
  // -1, which means neither.
  EXPECT_EQ(arc->PFStAng->nVal, 0);
  EXPECT_EQ(arc->FStAng.Val1, -5400000);
  EXPECT_EQ(arc->FSwAng.nVal, 1);
  EXPECT_EQ(arc->FSwAng.Val2, u"adj1");
  EXPECT_EQ(arc->FWR.nVal, -1);
}

// An enumeration text the type does not know is reported; the read goes on
// with the next element.
TEST(DrawingEdgeCases, UnknownEnumerationTextIsReportedAndTheReadGoesOn) {
  const struct {
    const char* Xml;
    // The message quotes the prefix of the enumeration type joined to the text from the file:
    // stppv and pct7 give stppvpct7. The prefix therefore shows which type the lookup was made in.
    const char* Message;
  } cases[] = {
      {"<a:pattFill prst=\"pct7\"/>", "Can not find enum \"stppvpct7\""},
      {"<a:outerShdw algn=\"middle\"/>", "Can not find enum \"stramiddle\""},
      {"<a:ln><a:prstDash val=\"dotted\"/></a:ln>", "Can not find enum \"stpldvdotted\""},
      {"<a:rPr u=\"single\"/>", "Can not find enum \"sttutsingle\""},
      {"<a:tabLst><a:tab algn=\"center\"/></a:tabLst>", "Can not find enum \"stttatcenter\""},
  };
  for (const auto& k : cases) {
    // The unknown text must not leave the read as an exception; it may only appear among the
    // reports.
    EXPECT_EQ(ReadError(k.Xml), "(no exception)") << k.Xml;
    std::vector<std::string> reports;
    // The a:noFill after the faulty element proves that the read went on. It must be the end of
    // the output, and 11 is the length of its text.
    const std::string written = RoundTrip(std::string(k.Xml) + "<a:noFill/>", &reports);
    EXPECT_EQ(written.substr(written.size() - 11), "<a:noFill/>") << k.Xml;
    // Comparing whole vectors also checks that there is exactly one report, so the element after
    // the bad one adds none.
    EXPECT_EQ(reports, std::vector<std::string>{std::string("Row 0: ") + k.Message}) << k.Xml;
  }
  // Upper and lower case do not matter when this text is looked up. It is written in the spelling
  // of the type, so Dash comes back as dash.
  EXPECT_EQ(RoundTrip("<a:ln><a:prstDash val=\"Dash\"/></a:ln>"),
            "<a:ln><a:prstDash val=\"dash\"/></a:ln>");
}

// Required enumerations that were never set (or hold a value outside their
// type) are left out instead of being looked up in the text table.
TEST(DrawingEdgeCases, UnsetOrInvalidEnumerationsAreNotWritten) {
  TTestDoc doc;
  // FPrst is not touched before the first write, so this covers the value the constructor leaves
  // behind.
  TCT_PresetShadowEffect shadow(&doc);
  EXPECT_EQ(schematest::Body(schematest::WriteElement(shadow, u"a:prstShdw")), "<a:prstShdw/>");
  // 20 is out of range although a preset named shdw20 exists: the names start at shdw1, so the
  // number of an enumerator is not the one in its name. The enumerator stpsvShdw20 below is
  // written normally.
  shadow.FPrst = static_cast<TST_PresetShadowVal>(20);
  EXPECT_EQ(schematest::Body(schematest::WriteElement(shadow, u"a:prstShdw")), "<a:prstShdw/>");
  shadow.FPrst = stpsvShdw20;
  EXPECT_EQ(schematest::Body(schematest::WriteElement(shadow, u"a:prstShdw")),
            "<a:prstShdw prst=\"shdw20\"/>");

  TCT_TextAutonumberBullet num(&doc);
  // A negative value checks the lower end of the range; the 20 above and the 1000 below check the
  // upper end.
  num.FType = static_cast<TST_TextAutonumberScheme>(-7);
  EXPECT_EQ(schematest::Body(schematest::WriteElement(num, u"a:buAutoNum")), "<a:buAutoNum/>");
  TCT_FillOverlayEffect overlay(&doc);
  overlay.FBlend = static_cast<TST_BlendMode>(1000);
  // Only the invalid attribute is dropped. The fill inside the element has to be written all the
  // same.
  overlay.FA_EG_FillProperties->Create_NoFill();
  EXPECT_EQ(schematest::Body(schematest::WriteElement(overlay, u"a:fillOverlay")),
            "<a:fillOverlay><a:noFill/></a:fillOverlay>");
}

// ---- The object interface -------------------------------------------------------------

TEST(DrawingObjects, FillChoiceHoldsOneAlternative) {
  TTestDoc doc;
  TEG_FillProperties fill(&doc);
  TCT_SolidColorFillProperties* solid = fill.Create_SolidFill();
  solid->FA_EG_ColorChoice->Create_SrgbClr()->FVal = 0xFF0000;
  // Creating the alternative that is already held returns the existing object, so the colour set
  // above is not lost.
  EXPECT_EQ(fill.Create_SolidFill(), solid);
  // Creating another alternative removes the one held before. The pointer solid must not be used
  // from here on.
  TCT_BlipFillProperties* blipFill = fill.Create_BlipFill();
  EXPECT_EQ(fill.FA_SolidFill, nullptr);
  TCT_Blip* blip = blipFill->Create_Blip();
  blip->FR_Embed = u"rId9";
  blip->Create_Lum()->FBright = 20000;
  blip->Create_AlphaModFix()->FAmt = 50000;
  // Takes the effect out again, so a:lum is the only child of the blip in the expected text.
  blip->Free_AlphaModFix();
  EXPECT_EQ(blip->FA_AlphaModFix, nullptr);
  // Tile and stretch exclude each other in both directions. The last call decides, so the expected
  // text has a:stretch and nothing of the tile or its flip.
  TEG_FillModeProperties& mode = *blipFill->FA_EG_FillModeProperties;
  mode.Create_Tile()->FFlip = sttfmXy;
  mode.Create_Stretch();
  EXPECT_EQ(mode.FA_Tile, nullptr);
  mode.Create_Tile();
  EXPECT_EQ(mode.FA_Stretch, nullptr);
  mode.Create_Stretch()->Create_A_FillRect();
  TCT_RelativeRect* crop = blipFill->Create_SrcRect();
  crop->FL = 25000;

  // The result is a number, 0 if nothing is set, as for the new blip in the next test. It is asked
  // before the fill is written.
  EXPECT_EQ(fill.CheckAssigned() > 0, true);
  TMemoryStream ms;
  {
    // The inner scope ends the life of the writer before the bytes are taken from the stream.
    TXpgWriteXML w;
    w.SaveToStream(ms);
    // A fill choice has no element of its own and writes just the alternative it holds, so the
    // test supplies an enclosing tag.
    w.BeginTag(u"x");
    fill.Write(w);
    w.EndTag();
  }
  EXPECT_EQ(schematest::Body(ms.AsString()),
            "<x><a:blipFill><a:blip r:embed=\"rId9\"><a:lum bright=\"20000\"/></a:blip>"
            "<a:srcRect l=\"25000\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill></x>");
}

// A blip can name its picture by a relationship id or by an object. If FRelObj is set, the id
// comes from the document's FRIdEvent while writing and takes precedence over FR_Embed: rId1 is
// stored, but rId42 is written.
TEST(DrawingObjects, BlipEmbedFromThePictureObject) {
  TTestDoc doc;
  TObject picture;
  doc.FRIdEvent = [&picture](TObject* AObject) {
    // Any other object gives "?", so a call with the wrong object would show up in the written
    // attribute.
    return AObject == &picture ? std::u16string(u"rId42") : std::u16string(u"?");
  };
  TCT_Blip blip(&doc);
  EXPECT_EQ(blip.CheckAssigned(), 0);
  blip.FRelObj = &picture;
  blip.FR_Embed = u"rId1";
  EXPECT_EQ(schematest::Body(schematest::WriteElement(blip, u"a:blip")),
            "<a:blip r:embed=\"rId42\"/>");
  blip.Clear();
  EXPECT_EQ(blip.FRelObj, &picture) << "Clear leaves the picture object";
  EXPECT_EQ(blip.FR_Embed, u"");
}

// Uses two lines: one that was read, to see what the fill group does with two fills, and one built
// by calls, to check the order of writing.
TEST(DrawingObjects, LineGroupsAndArrowEnds) {
  TTestDoc doc;
  TCT_LineProperties ln(&doc);
  TFragments h(&doc);
  // Reading does not enforce the choice: both fills of this line are kept. Only Create_SolidFill
  // below reduces the group to one alternative, and it has to remove both of the others.
  drawingtest::ReadFragments(doc, h, Wrap("<a:ln><a:noFill/><a:gradFill/><a:round/></a:ln>"));
  auto* read = static_cast<TCT_LineProperties*>(h.Items.at(0).Object.get());
  EXPECT_NE(read->FA_EG_LineFillProperties->FA_NoFill, nullptr);
  EXPECT_NE(read->FA_EG_LineFillProperties->FA_GradFill, nullptr);
  TCT_SolidColorFillProperties* solid = read->FA_EG_LineFillProperties->Create_SolidFill();
  EXPECT_EQ(read->FA_EG_LineFillProperties->FA_NoFill, nullptr);
  EXPECT_EQ(read->FA_EG_LineFillProperties->FA_GradFill, nullptr);
  EXPECT_EQ(read->FA_EG_LineFillProperties->Create_SolidFill(), solid);

  ln.FW = 12700;
  ln.FA_EG_LineJoinProperties->Create_Round();
  // Replaces the round join created just before, so only a:miter is written.
  ln.FA_EG_LineJoinProperties->Create_Miter()->FLim = 800000;
  EXPECT_EQ(ln.FA_EG_LineJoinProperties->FA_Round, nullptr);
  ln.Create_HeadEnd()->FType = stletTriangle;
  ln.Create_TailEnd();
  // Creating and freeing the tail end must leave no trace; the expected text has only a:headEnd.
  ln.Free_TailEnd();
  ln.FA_EG_LineDashProperties->Create_PrstDash()->FVal = stpldvSysDot;
  // The order of the calls does not matter for the output. The dash was created last but is
  // written first, before the join and the arrow end.
  EXPECT_EQ(schematest::Body(schematest::WriteElement(ln, u"a:ln")),
            "<a:ln w=\"12700\"><a:prstDash val=\"sysDot\"/><a:miter lim=\"800000\"/>"
            "<a:headEnd type=\"triangle\"/></a:ln>");
  // After Clear the group has to be usable again, so a new join is created and must appear in the
  // output.
  ln.FA_EG_LineJoinProperties->Clear();
  ln.FA_EG_LineJoinProperties->Create_Bevel();
  EXPECT_NE(schematest::Body(schematest::WriteElement(ln, u"a:ln")).find("<a:bevel/>"),
            std::string::npos);
}

TEST(DrawingObjects, AssignFontCopiesTheRunFontOnly) {
  TTestDoc doc;
  // The target has no owner document on purpose; copying into it and writing it must work without
  // one.
  TCT_TextCharacterProperties from(&doc), to(nullptr);
  from.FSz = 1200;
  from.FB = 1;
  from.FU = sttutDbl;
  from.FLang = u"de-DE";
  TCT_TextFont* latin = from.Create_Latin();
  latin->FPanose = u"020B0604020202020204";
  // Latin exists here but has only a panose value. Without a typeface there is no font to copy, so
  // the target gets no a:latin.
  to.AssignFont(&from);
  EXPECT_EQ(to.FA_Latin, nullptr) << "no typeface, no a:latin";
  latin->FTypeface = u"Arial";
  // The second call, now with a typeface, creates the font in the target. The language and the
  // panose value are set in the source but stay behind.
  to.AssignFont(&from);
  EXPECT_EQ(to.FSz, 1200);
  EXPECT_EQ(to.FB, 1);
  // Italic was never set in the source. 2 stands for not set, next to 0 and 1 for off and on, so
  // the output has no i attribute.
  EXPECT_EQ(to.FI, 2);
  EXPECT_EQ(to.FU, sttutDbl);
  EXPECT_EQ(to.FLang, u"");
  ASSERT_NE(to.FA_Latin, nullptr);
  EXPECT_EQ(to.FA_Latin->FTypeface, u"Arial");
  EXPECT_EQ(to.FA_Latin->FPanose, u"");
  // An object without owner document can be built and written.
  EXPECT_EQ(schematest::Body(schematest::WriteElement(to, u"a:rPr")),
            "<a:rPr sz=\"1200\" b=\"1\" u=\"dbl\"><a:latin typeface=\"Arial\"/></a:rPr>");
}

// The lists have to grow with the input and keep its order. The first tab stop has position 0,
// which must be written too because it was given in the input.
TEST(DrawingObjects, ManyTabStopsAndPoints) {
  std::string tabs = "<a:tabLst>", bez = "<a:quadBezTo>";
  for (int i = 0; i < 40; ++i) tabs += "<a:tab pos=\"" + std::to_string(i * 1000) + "\"/>";
  for (int i = 0; i < 5; ++i) bez += "<a:pt x=\"" + std::to_string(i) + "\" y=\"0\"/>";
  tabs += "</a:tabLst>";
  bez += "</a:quadBezTo>";
  EXPECT_EQ(RoundTrip(tabs), tabs);
  EXPECT_EQ(RoundTrip(bez), bez);
}

// Hostile input: nesting far below the depth cap is reported and skipped,
// never recursed into without bound.
TEST(DrawingObjects, DeepContainerNestingIsCapped) {
  // 3000 opening and 3000 closing tags give well-formed input, so only the depth can be the reason
  // for dropping elements.
  std::string xml;
  for (int i = 0; i < 3000; ++i) xml += "<a:cont>";
  for (int i = 0; i < 3000; ++i) xml += "</a:cont>";
  TTestDoc doc;
  TFragments h(&doc);
  drawingtest::ReadFragments(doc, h, Wrap("<a:effectDag>" + xml + "</a:effectDag>"));
  ASSERT_EQ(h.Items.size(), 1u);
  size_t levels = 0;
  auto* c = static_cast<TCT_EffectContainer*>(h.Items[0].Object.get());
  // Follows the first child of each container down to the last one that was kept. c ends on a
  // container without children, never on null.
  while (c->FA_EG_Effect->FA_ContXpgList && c->FA_EG_Effect->FA_ContXpgList->Count() > 0) {
    c = c->FA_EG_Effect->FA_ContXpgList->GetItems(0);
    ++levels;
  }
  // The lower bound makes sure that the cap does not cut off moderate nesting; the upper one, that
  // it took effect at all.
  EXPECT_GT(levels, 100u);
  EXPECT_LT(levels, size_t(QELLimit(TQELLimit::XmlDepth))) << "elements below the cap are skipped";
  // Adds one more container below the deepest one that was read. Finding its name in the output
  // proves that the writer goes all the way down and does not stop early.
  c->FA_EG_Effect->Create_A_ContXpgList()->Add()->FName = u"deepest";
  const std::string out = drawingtest::WriteFragments(h);
  EXPECT_EQ(schematest::XmlLintErrors(out), "");
  EXPECT_NE(out.find("name=\"deepest\""), std::string::npos);
}

// Hostile input: every truncation of a real fragment file either reads
// (what is there) or ends with a clear exception; what was read is written.
TEST(DrawingObjects, TruncatedInputNeverCrashes) {
  const std::string xml = qeltest::ReadFile(qeltest::DataPath("xml/drawing/drawing-word.xml"));
  int read = 0, raised = 0;
  // Cuts the file after 0, 13, 26 and so on bytes, so the cuts fall inside tags, names and values
  // alike. The first round reads an empty input.
  for (size_t n = 0; n < xml.size(); n += 13) {
    // doc and h live outside the try block because what was read before an exception is still
    // written afterwards.
    TTestDoc doc;
    TFragments h(&doc);
    try {
      drawingtest::ReadFragments(doc, h, xml.substr(0, n));
      ++read;
    } catch (const QELException&) {
      ++raised;
    }
    const std::string out = drawingtest::WriteFragments(h);
    EXPECT_EQ(out.find("2147483632"), std::string::npos) << "no not-set marker at " << n;
  }
  // The sum is the number of rounds. More than 100 rounds need a file of over 1300 bytes, so the
  // test cannot pass on an empty or very short file.
  EXPECT_GT(read + raised, 100);
}
