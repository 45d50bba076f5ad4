// Pictures (pict): VML read with its prefixes and text boxes read as
// WordprocessingML, the VML the DOCX writer asks for (rectangles, text-box
// shapes, horizontal rules, raw DOMs, the watermark) byte for byte and under
// a decimal-comma locale, and pictures kept through a read and write of a
// document part.
#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "QEL/foundation/QELGraphics.h"
#include "QEL/wordml/xpgQELDOCX_Pict.h"
#include "WordmlTestSupport.h"
#include "OracleSupport.h"

using namespace wordmltest;
using namespace xpgQELVML;
using qeltest::DataPath;
using qeltest::HaveProgram;
using qeltest::RunCommand;
using qeltest::TempDir;
using qeltest::ReadFile;

namespace {

// The three prefixes the pictures here use on top of those in Ns(). Fragments that are read
// without a w:pict around them carry this string on each top-level element instead, as a prefix
// binds only inside the element that declares it.
const char* const kVmlNs =
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A pict element holding AInner, with every namespace it may use declared.
std::string Pict(const std::string& AInner) {
  return "<w:pict " + Ns() + " " + kVmlNs + ">" + AInner + "</w:pict>";
}

// The text of the paragraphs of a text box's block content.
std::vector<std::u16string> ParagraphTexts(const TCT_BlockContents& ABlocks) {
  // Gives one entry per block, in order, so an index in the result is also the block's index. A
  // block that yields no paragraph adds an empty string rather than being left out.
  std::vector<std::u16string> r;
  for (int32_t i = 0; i < ABlocks.Count(); ++i) {
    const TCT_BlockContent* item = ABlocks.GetItems(i);
    const TCT_P* p = item->FP.get();
    // A content control has no paragraph of its own, so the text comes from the first block inside
    // it. Further blocks in the same control are not looked at; a control with two paragraphs
    // would show only the first.
    if (!p && item->FSdt && item->FSdt->FSdtContent) {
      const TCT_BlockContents& inner = *item->FSdt->FSdtContent->FBlockContents;
      if (inner.Count() > 0) p = inner.GetItems(0)->FP.get();
    }
    std::u16string text;
    if (p) {
      const TEG_PContentList& content = *p->FEG_PContents;
      for (int32_t j = 0; j < content.Count(); ++j) {
        // The run list can be null for content without runs, which the loop condition tests before
        // each step; such content adds nothing to the text.
        const TCT_RXpgList* runs = content.GetItems(j)->FEG_ContentRunContent->FRuns.get();
        for (int32_t k = 0; runs && k < runs->Count(); ++k) text += runs->GetItems(k)->FEG_RPr->FT;
      }
    }
    r.push_back(text);
  }
  return r;
}

}  // namespace

// The picture of a real document: a text-box shape type and a shape whose
// text box holds two blocks (content controls, each with one paragraph).
TEST(DocxPict, RealTextBoxShape) {
  TTestDoc doc;
  TCT_Picture pict(&doc);
  Read(doc, &pict, ReadFile(DataPath("vml/textbox_shape.xml")));

  ASSERT_NE(pict.FVMLReader, nullptr);
  const TVMLReader& vml = *pict.FVMLReader;
  ASSERT_NE(vml.V_Shapetype(), nullptr);
  EXPECT_EQ(vml.V_Shapetype()->FId, u"_x0000_t202");
  EXPECT_EQ(vml.V_Shapetype()->FCoordsize, u"21600,21600");
  ASSERT_NE(vml.V_Shapetype()->FV_EG_ShapeElements->FV_Path, nullptr);
  EXPECT_EQ(vml.V_Shapetype()->FV_EG_ShapeElements->FV_Path->FO_Connecttype, u"rect");

  // FO_Spid, FType and the stroke fields are checked through TCT_Shape, while V_ShapeStd() is held
  // elsewhere as the base TCT_ShapeStd. A failed cast gives null and ends the test before the
  // pointer is used.
  auto* shape = dynamic_cast<xpgQELVML::TCT_Shape*>(vml.V_ShapeStd());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->FId, u"Text Box 470");
  EXPECT_EQ(shape->FO_Spid, u"_x0000_s1029");
  EXPECT_EQ(shape->FType, u"#_x0000_t202");
  EXPECT_FALSE(shape->FStroked);
  EXPECT_EQ(shape->FStrokeWeight, u".5pt");
  EXPECT_EQ(shape->Fw10Wrap, stw10wSquare);  // read with its prefix, after the text box
  // The shape type and the shape each take one place in FOrder; the text box inside the shape
  // takes none.
  EXPECT_EQ(vml.FOrder.size(), 2u);

  ASSERT_NE(pict.GetTextBox(), nullptr);
  EXPECT_EQ(pict.FTextBoxes->Count(), 1);
  // The shape and the picture's list must name the same text box object: a pointer comparison, so
  // an equal copy would fail.
  EXPECT_EQ(shape->FTextBox, pict.GetTextBox());
  EXPECT_EQ(pict.GetTextBox()->FStyle, u"mso-fit-shape-to-text:t");
  // Both paragraphs hold five blanks and nothing else, so this also shows that runs of pure white
  // space survive reading.
  EXPECT_EQ(ParagraphTexts(*pict.GetTextBox()->FBlockContents),
            (std::vector<std::u16string>{u"     ", u"     "}));

  // Only what the VML classes do not hold is reported.
  EXPECT_EQ(doc.Reports, (std::vector<std::string>{
                             "Row 0: Unknown Attribute \"w14:anchorId\"",
                             "Row 0: Unknown Attribute \"o:spt\"",
                             "Row 0: Unknown Attribute \"filled\"",
                         }))
      << ::testing::PrintToString(doc.Reports);
}

namespace {

// The pictures the DOCX writer makes, set up as it sets them.
void SetRectangle(TCT_Picture& APict) {
  // The values are picked to show the number formats. Lengths get one decimal and the stroke
  // weight two, so 1.5 becomes "1.50pt". Colours are plain RRGGBB numbers: 0xFF8000 is expected as
  // "#ff8000" and 0x0000FF as "#0000ff", with no bytes swapped. FRectId 1000 ends up in the id
  // "_x0000_s1000".
  APict.SetGrType(agtRectangle);
  APict.FShapeLeft = 10;
  APict.FShapeTop = 20.5;
  APict.FShapeWidth = 100;
  // 50.25 lies exactly halfway between two one-decimal values and is expected as "50.2", while the
  // 144.75 of the text-box shape is expected as "144.8". Both are exact in binary, so the tie goes
  // to the even digit; rounding halves up would give 50.3 and break the byte comparison.
  APict.FShapeHeight = 50.25;
  APict.FShapeZIndex = -251657216;
  APict.FRectId = 1000;
  APict.FShapeStrokeColor = 0x0000FF;
  APict.FShapeStrokeWeight = 1.5;
  APict.FShapeFillColor = 0xFF8000;
}

// The kind is agtRectangle, just as in SetRectangle, yet the expected element is v:shape with a
// type reference, not v:rect. FSpId 1001 is expected twice, as id and as o:spid. No fill colour is
// set here, and the expected text has no fillcolor attribute.
void SetTextBoxShape(TCT_Picture& APict) {
  APict.SetGrType(agtRectangle);
  APict.FShapeWriteType = true;
  APict.FShapeTypeId = u"_x0000_t202";
  APict.FShapeMsoPositionHorizontalRelative = u"margin";
  APict.FShapeMsoPositionVerticalRelative = u"page";
  APict.FShapeLeft = 0;
  APict.FShapeTop = 36;
  APict.FShapeWidth = 144.75;
  APict.FShapeHeight = 72;
  APict.FSpId = 1001;
  APict.FShapeStroked = false;
  APict.FShapew10Wrap = stw10wSquare;
  TCT_BlockContents& blocks = *APict.Create_TextBox()->FBlockContents;
  // Each text becomes a paragraph with a single run. The second one carries "&", "<" and ">" so
  // that the expected output can show them escaped inside w:t.
  for (const char16_t* text : {u"One", u"Two & <three>"}) {
    TCT_P* p = blocks.Add()->Create_P();
    p->FEG_PContents->Add()->FEG_ContentRunContent->AddRun()->FEG_RPr->FT = text;
  }
}

// The expected style of a rule has width, height and z-index only, with no position or margins, so
// no left or top is set. FSpId is set too, but no o:spid is expected for this kind.
void SetHorizontalRule(TCT_Picture& APict) {
  APict.SetGrType(agtHorizLine);
  APict.FShapeStroked = false;
  APict.FShapeWidth = 0;
  APict.FShapeHeight = 1.5;
  APict.FShapeZIndex = -251657216;
  APict.FRectId = 1002;
  APict.FSpId = 1002;
  APict.FShapeFillColor = 0xA0A0A0;
  // The alignment has no field on the picture itself; it travels on a VML shape created for it.
  // The expected attribute "o:hralign" takes its "right" from there, and the case without
  // alignment clears this same field.
  xpgQELVML::TCT_ShapeStd* shape = APict.Create_VML()->Create_ShapeStd();
  shape->FO_Hralign = u"right";
  shape->FO_Hr = u"t";
  shape->FStroked = false;
}

}  // namespace

namespace {

// The C++ global locale with "," as the decimal separator, for the life of
// the object (no named decimal-comma locale is needed).
class TCommaLocale {
 public:
  // Grouping matters as much as the decimal sign: "\3" is the character with value 3, meaning
  // groups of three digits. A number written through the global locale would turn -251657216 into
  // "-251.657.216", so integers that depend on the locale show up as well as fractions.
  struct TPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // std::locale::global returns the locale it replaces, which is kept for the destructor. The
  // facet made with new is not leaked: with its default reference count of 0, the locale that
  // receives it deletes it.
  TCommaLocale() : FSaved(std::locale::global(std::locale(std::locale::classic(), new TPunct))) {}
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test early;
  // otherwise the comma would stay in force for the tests that run later in the process.
  ~TCommaLocale() { std::locale::global(FSaved); }

 private:
  std::locale FSaved;
};

// The pict element as written (line ends kept).
std::string PictOf(const std::string& AXml) {
  // Cuts out the text from the first "<w:pict" up to and including the line end after the closing
  // tag. The 10 is the nine characters of "</w:pict>" plus the "\r".
  const size_t start = AXml.find("<w:pict");
  const size_t end = AXml.find("</w:pict>\r");
  // When either end is not found the whole text is returned, so the failed comparison prints what
  // was really written instead of an empty string.
  if (start == std::string::npos || end == std::string::npos) return AXml;
  return AXml.substr(start, end + 10 - start);
}

}  // namespace

// The VML the DOCX writer asks for, byte for byte, also while the global
// locale writes numbers with a decimal comma.
TEST(DocxPict, WrittenShapesAreByteExact) {
  // Set is a plain function pointer, so a row can name one of the functions above or give a lambda
  // without captures; a lambda that captures something would not convert.
  struct TCase {
    const char* Label;
    void (*Set)(TCT_Picture&);
    const char* Expected;
  };
  // The expected texts end each line with a bare "\r" and keep the blank before ">" in start tags
  // that have attributes. Rows that vary a picture call the shared setter first and then override
  // single fields, so changing a setter changes several rows at once.
  const TCase cases[] = {
      {"rectangle", SetRectangle,
       "<w:pict>\r"
       "<v:rect id=\"_x0000_s1000\" style=\"position:absolute;margin-left:10.0pt;margin-top:20.5pt;"
       "width:100.0pt;height:50.2pt;z-index:-251657216\" fillcolor=\"#ff8000\" stroked=\"1\" "
       "strokecolor=\"#0000ff\" strokeweight=\"1.50pt\" >\r"
       "</v:rect>\r"
       "</w:pict>\r"},
      {"rectangle without fill", [](TCT_Picture& APict) {
         // Three values that mean "leave it out": 0xFF000000 drops fillcolor, a weight of 0 drops
         // strokeweight and a z-index of 0 drops that style entry. The semicolon after the height
         // stays, although with a z-index the style ends without one.
         SetRectangle(APict);
         APict.FShapeFillColor = 0xFF000000;
         APict.FShapeStrokeWeight = 0;
         APict.FShapeZIndex = 0;
       },
       "<w:pict>\r"
       "<v:rect id=\"_x0000_s1000\" style=\"position:absolute;margin-left:10.0pt;margin-top:20.5pt;"
       "width:100.0pt;height:50.2pt;\" stroked=\"1\" strokecolor=\"#0000ff\" >\r"
       "</v:rect>\r"
       "</w:pict>\r"},
      {"text-box shape with its shape type", SetTextBoxShape,
       "<w:pict>\r"
       "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
       "path=\"m,l,21600r21600,l21600,xe\" >\r"
       "<v:stroke joinstyle=\"miter\" />\r"
       "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\" />\r"
       "</v:shapetype>\r"
       "<v:shape id=\"_x0000_s1001\" o:spid=\"_x0000_s1001\" type=\"#_x0000_t202\" "
       "style=\"position:absolute;margin-left:0.0pt;margin-top:36.0pt;width:144.8pt;height:72.0pt;"
       "mso-position-horizontal-relative:margin;mso-position-vertical-relative:page;\" stroked=\"0\" "
       "strokecolor=\"#000000\" >\r"
       "<v:textbox style=\"mso-fit-shape-to-text:f\" >\r"
       "<w:txbxContent>\r"
       "<w:p>\r<w:r>\r<w:t>One</w:t>\r</w:r>\r</w:p>\r"
       "<w:p>\r<w:r>\r<w:t>Two &amp; &lt;three&gt;</w:t>\r</w:r>\r</w:p>\r"
       "</w:txbxContent>\r"
       "</v:textbox>\r"
       "<w10:wrap type=\"square\" />\r"
       "</v:shape>\r"
       "</w:pict>\r"},
      {"placement words each in a field of their own", [](TCT_Picture& APict) {
         // With FShapeWriteType off the v:shapetype element goes, but the shape still refers to
         // "#_x0000_t202". The text in FShapeStyleMore comes last in the style and is expected
         // exactly as given, so it has to bring its own closing semicolon.
         SetTextBoxShape(APict);
         APict.FShapeWriteType = false;
         APict.FShapew10Wrap = stw10wNone;
         APict.FShapeMsoPositionHorizontalRelative = u"char";
         APict.FShapeMsoPositionHorizontal = u"absolute";
         APict.FShapeMsoPositionVerticalRelative = u"line";
         APict.FShapeMsoPositionVertical = u"absolute";
         APict.FShapeStyleMore = u"mso-wrap-style:square;mso-width-percent:500;v-text-anchor:middle;";
       },
       "<w:pict>\r"
       "<v:shape id=\"_x0000_s1001\" o:spid=\"_x0000_s1001\" type=\"#_x0000_t202\" "
       "style=\"position:absolute;margin-left:0.0pt;margin-top:36.0pt;width:144.8pt;height:72.0pt;"
       "mso-position-horizontal-relative:char;mso-position-horizontal:absolute;"
       "mso-position-vertical-relative:line;mso-position-vertical:absolute;"
       "mso-wrap-style:square;mso-width-percent:500;v-text-anchor:middle;\" stroked=\"0\" "
       "strokecolor=\"#000000\" >\r"
       "<v:textbox style=\"mso-fit-shape-to-text:f\" >\r"
       "<w:txbxContent>\r"
       "<w:p>\r<w:r>\r<w:t>One</w:t>\r</w:r>\r</w:p>\r"
       "<w:p>\r<w:r>\r<w:t>Two &amp; &lt;three&gt;</w:t>\r</w:r>\r</w:p>\r"
       "</w:txbxContent>\r"
       "</v:textbox>\r"
       "</v:shape>\r"
       "</w:pict>\r"},
      {"unfilled oval and rounded rectangle with text", [](TCT_Picture& APict) {
         // SetGrType must come after SetTextBoxShape, which sets agtRectangle itself. With
         // agtRoundRect the expected element is v:roundrect: arcsize is written, the type
         // reference is not, and FShapeFilled = false appears as filled="f" while stroked uses
         // "0".
         SetTextBoxShape(APict);
         APict.FShapeWriteType = false;
         APict.FShapew10Wrap = stw10wNone;
         APict.SetGrType(agtRoundRect);
         APict.FShapeArcSize = u"25%";
         APict.FShapeFilled = false;
       },
       "<w:pict>\r"
       "<v:roundrect id=\"_x0000_s1001\" o:spid=\"_x0000_s1001\" arcsize=\"25%\" "
       "style=\"position:absolute;margin-left:0.0pt;margin-top:36.0pt;width:144.8pt;height:72.0pt;"
       "mso-position-horizontal-relative:margin;mso-position-vertical-relative:page;\" filled=\"f\" stroked=\"0\" "
       "strokecolor=\"#000000\" >\r"
       "<v:textbox style=\"mso-fit-shape-to-text:f\" >\r"
       "<w:txbxContent>\r"
       "<w:p>\r<w:r>\r<w:t>One</w:t>\r</w:r>\r</w:p>\r"
       "<w:p>\r<w:r>\r<w:t>Two &amp; &lt;three&gt;</w:t>\r</w:r>\r</w:p>\r"
       "</w:txbxContent>\r"
       "</v:textbox>\r"
       "</v:roundrect>\r"
       "</w:pict>\r"},
      {"horizontal rule keeps its alignment", SetHorizontalRule,
       "<w:pict>\r"
       "<v:rect id=\"_x0000_s1002\" style=\"width:0.0pt;height:1.5pt;z-index:-251657216\" o:hr=\"t\" "
       "o:hrstd=\"t\" o:hrnoshade=\"t\" o:hralign=\"right\" fillcolor=\"#a0a0a0\" stroked=\"0\" "
       "strokecolor=\"#000000\" >\r"
       "</v:rect>\r"
       "</w:pict>\r"},
      {"horizontal rule without alignment", [](TCT_Picture& APict) {
         // An empty alignment is expected to come out as "center", not to be left out. Without its
         // z-index this style ends right after the height with no semicolon, unlike the style of
         // the rectangle.
         SetHorizontalRule(APict);
         APict.FVMLReader->Create_ShapeStd()->FO_Hralign.clear();
         APict.FShapeZIndex = 0;
       },
       "<w:pict>\r"
       "<v:rect id=\"_x0000_s1002\" style=\"width:0.0pt;height:1.5pt\" o:hr=\"t\" o:hrstd=\"t\" "
       "o:hrnoshade=\"t\" o:hralign=\"center\" fillcolor=\"#a0a0a0\" stroked=\"0\" "
       "strokecolor=\"#000000\" >\r"
       "</v:rect>\r"
       "</w:pict>\r"},
      {"no kind: only the shape type", [](TCT_Picture& APict) {
         // No SetGrType call is made here, so although FRectId has a value no shape with the id 7
         // is expected, only the shape type.
         APict.FShapeWriteType = true;
         APict.FShapeTypeId = u"_x0000_t202";
         APict.FRectId = 7;
       },
       "<w:pict>\r"
       "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
       "path=\"m,l,21600r21600,l21600,xe\" >\r"
       "<v:stroke joinstyle=\"miter\" />\r"
       "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\" />\r"
       "</v:shapetype>\r"
       "</w:pict>\r"},
      {"a DOM and nothing else", [](TCT_Picture& APict) {
         // Once a DOM is set, none of the values from SetRectangle are expected in the output. The
         // loose "text" inside v:oval is not expected either, and the "&" in the style attribute
         // is escaped again on writing.
         SetRectangle(APict);
         APict.CreateDOM()->LoadFromString(
             u"<v:oval o:spid=\"s\" style=\"a&amp;b\"><v:fill on=\"t\"/>text</v:oval>");
       },
       "<w:pict>\r"
       "<v:oval o:spid=\"s\" style=\"a&amp;b\" >\r"
       "<v:fill on=\"t\" />\r"
       "</v:oval>\r"
       "</w:pict>\r"},
  };
  // All cases run twice, first under the locale in force and then under the comma locale. The
  // pointer is local to the loop body, so the old locale is back when the second round ends.
  for (bool comma : {false, true}) {
    std::unique_ptr<TCommaLocale> locale;
    if (comma) {
      locale = std::make_unique<TCommaLocale>();
      // The probe has to be created after the locale is switched, because a stream takes the
      // global locale at the moment it is constructed. Without this check the second round could
      // pass while testing nothing new.
      std::ostringstream probe;
      probe << 1.5;
      ASSERT_EQ(probe.str(), "1,5");  // the locale really writes commas
    }
    for (const TCase& c : cases) {
      // A new picture for every case: the setters assign only some fields, so anything left from
      // the previous row, such as a DOM or a text box, would leak into the next.
      TTestDoc doc;
      TCT_Picture pict(&doc);
      c.Set(pict);
      EXPECT_EQ(PictOf(Write(pict, u"pict")), c.Expected) << c.Label << (comma ? " (comma)" : "");
    }
  }
}

// Reading: every shape, group and text box of a picture is kept; what the
// classes do not know is reported and reading goes on.
TEST(DocxPict, ReadingKeepsEverythingAndGoesOn) {
  struct TCase {
    const char* Label;
    const char* Inner;
    // Only the top level is listed. The group case holds two v:rect elements, but its expected
    // text is just "v:group".
    const char* Kinds;  // element names of what the picture holds, in order
    int TextBoxes;
    std::vector<std::string> Reports;
  };
  const std::string box = "<v:textbox><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent></v:textbox>";
  // The table keeps a bare pointer from boxes2.c_str(), so this string must live as long as the
  // table and stay unchanged; building it inside the row would leave the pointer dangling.
  const std::string boxes2 = "<v:shape id=\"a\">" + box + "</v:shape><v:rect id=\"b\">" + box + "</v:rect>";
  // Reports stay empty for what the classes know, even if it adds nothing to Kinds, as with the
  // formulas. In the "bad boolean" row the value "yes" is reported, but the v:rect is kept and the
  // v:oval after it is still read.
  const TCase cases[] = {
      {"two shapes", "<v:rect id=\"a\"/><v:oval id=\"b\"/>", "v:rect v:oval", 0, {}},
      {"two text boxes, one per shape", boxes2.c_str(), "v:shape v:rect", 2, {}},
      {"group with two shapes", "<v:group><v:rect/><v:rect/></v:group>", "v:group", 0, {}},
      {"o:lock directly inside", "<o:lock aspectratio=\"t\"/><v:rect/>", "v:rect", 0,
       {"Row 0: Unknown Element \"o:lock\""}},
      {"lock without prefix", "<lock/><v:rect/>", "v:rect", 0, {}},
      {"formulas directly inside", "<v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
       "</v:formulas><v:rect/>", "v:rect", 0, {}},
      {"bad boolean", "<v:rect stroked=\"yes\"/><v:oval/>", "v:rect v:oval", 0,
       {"Row 0: Invalid boolean value \"yes\""}},
      {"empty text box, then w10:wrap", "<v:shape><v:textbox/><w10:wrap type=\"tight\"/></v:shape>",
       "v:shape", 1, {}},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TCT_Picture pict(&doc);
    Read(doc, &pict, Pict(c.Inner));
    std::string kinds;
    // FOrder mixes shapes and groups under their common base, so the kind is found by casting. A
    // shape names itself through TagName(); a group is given its name here.
    for (const TXPGBase* item : pict.FVMLReader->FOrder) {
      if (!kinds.empty()) kinds += ' ';
      if (auto* shape = dynamic_cast<const xpgQELVML::TCT_ShapeStd*>(item)) kinds += A(shape->TagName());
      if (dynamic_cast<const TCT_Group*>(item)) kinds += "v:group";
    }
    EXPECT_EQ(kinds, c.Kinds) << c.Label;
    // The list pointer may be null if no text box was read, which counts as 0.
    EXPECT_EQ(pict.FTextBoxes ? pict.FTextBoxes->Count() : 0, c.TextBoxes) << c.Label;
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label << ::testing::PrintToString(doc.Reports);
  }
  // Details the table does not show.
  {
    TTestDoc doc;
    TCT_Picture pict(&doc);
    Read(doc, &pict, Pict(boxes2));
    // Each shape must point to its own text box. The counts in the table would still be right if
    // both shapes pointed to the same one.
    EXPECT_EQ(pict.FVMLReader->FV_ShapeStdXpgList->GetItems(0)->FTextBox, pict.FTextBoxes->GetItems(0));
    EXPECT_EQ(pict.FVMLReader->FV_ShapeStdXpgList->GetItems(1)->FTextBox, pict.FTextBoxes->GetItems(1));
  }
  {
    TTestDoc doc;
    TCT_Picture pict(&doc);
    Read(doc, &pict, Pict("<v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/></v:formulas>"));
    ASSERT_NE(pict.FVMLReader->FFormulas, nullptr);
    // Every formula is followed by "\r\n", the last one included.
    EXPECT_EQ(pict.FVMLReader->FFormulas->Text(), u"sum #0 0 10800\r\nprod #0 2 1\r\n");
  }
  {
    TTestDoc doc;
    TCT_Picture pict(&doc);
    Read(doc, &pict, Pict("<v:shape><v:textbox/><w10:wrap type=\"tight\"/></v:shape>"));
    // The wrap follows a text box that is empty, so this shows that after v:textbox the reading is
    // back in the shape and stores the value there.
    EXPECT_EQ(pict.FVMLReader->V_ShapeStd()->Fw10Wrap, stw10wTight);
    EXPECT_EQ(pict.FVMLReader->V_Group(), nullptr);
  }
}

// VML read and written by the classes alone comes back as it went in: the
// children of a shape or shape type in their order, attributes of
// sub-elements that no field holds, and an unknown child skipped whole
// (its attributes are not its holder's, what it holds is not the holder's).
TEST(DocxPict, ShapesComeBackAsRead) {
  struct TCase {
    const char* Label;
    std::string Inner;
    std::string Written;
    std::vector<std::string> Reports;
  };
  const std::string formulas = "<v:formulas><v:f eqn=\"sum @0 1 0\"/><v:f eqn=\"prod @2 1 2\"/></v:formulas>";
  // Written: the writer's form (a blank before "/>"; attributes no field
  // holds after the known ones; an empty o:title carries nothing).
  const TCase cases[] = {
      {"shape type children in reading order",
       "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\"><v:stroke joinstyle=\"miter\"/>" + formulas +
           "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/><o:lock v:ext=\"edit\" aspectratio=\"t\"/>"
           "</v:shapetype>",
       "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" ><v:stroke joinstyle=\"miter\" />"
       "<v:formulas><v:f eqn=\"sum @0 1 0\" /><v:f eqn=\"prod @2 1 2\" /></v:formulas>"
       "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\" /><o:lock aspectratio=\"t\" v:ext=\"edit\" />"
       "</v:shapetype>",
       {"Row 0: Unknown Attribute \"v:ext\""}},
      {"image data and lock after it",
       "<v:shape id=\"a\"><v:imagedata r:id=\"rId4\" o:title=\"\" cropbottom=\"5f\"/><o:lock v:ext=\"edit\"/>"
       "<v:fill color2=\"red\"/></v:shape>",
       "<v:shape id=\"a\" ><v:imagedata r:id=\"rId4\" cropbottom=\"5f\" /><o:lock v:ext=\"edit\" />"
       "<v:fill color2=\"red\" /></v:shape>",
       {"Row 0: Unknown Attribute \"v:ext\""}},
      {"unknown child of a shape", "<v:shape style=\"a\"><v:bar style=\"x\"><v:imagedata r:id=\"rId9\"/></v:bar></v:shape>",
       "<v:shape style=\"a\" />", {"Row 0: Unknown Element \"v:bar\""}},
      {"unknown child of a shape type", "<v:shapetype id=\"t\"><v:bar id=\"x\"><v:path/></v:bar></v:shapetype>",
       "<v:shapetype id=\"t\" />", {"Row 0: Unknown Element \"v:bar\""}},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TCT_Picture pict(&doc);
    Read(doc, &pict, Pict(c.Inner));
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label << ::testing::PrintToString(doc.Reports);
    std::string written = Body(Write(pict, u"pict"));
    // Strips the pict element itself. The first ">" closes its start tag whatever attributes it
    // has, as long as no value contains that character. For "<w:pict><v:shape /></w:pict>" open is
    // 7 and the closing tag starts at 19, so 19 - 7 - 1 = 11 characters remain: "<v:shape />".
    const size_t open = written.find('>');
    written = written.substr(open + 1, written.rfind("</w:pict>") - open - 1);
    EXPECT_EQ(written, c.Written) << c.Label;
  }
}

// The watermark's text is an attribute value: markup characters and any
// script come back exactly, in UTF-8.
TEST(DocxPict, WatermarkTextIsEscaped) {
  // The text contains "&amp;" as five literal characters. Its ampersand has to be escaped once
  // more on writing; otherwise reading would give back a lone "&" and the final comparison would
  // fail.
  const std::u16string text = u"Draft <b>&amp; \"Entwurf\" \u0427\u0435\u0440\u043D\u043E\u0432\u0438\u043A 'x'";
  TTestDoc doc;
  TCT_Picture pict(&doc);
  pict.CreateWatermarkDOM(text);
  const std::string xml = Write(pict, u"pict");
  EXPECT_NE(xml.find("\xD0\xA7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD0\xBA"), std::string::npos);  // UTF-8
  EXPECT_EQ(xml.find("<b>"), std::string::npos);

  // Read back as VML.
  TTestDoc again;
  TCT_Picture back(&again);
  // Takes off "<w:pict>" (8 characters) and "</w:pict>" (9), hence 17 in all, which relies on a
  // start tag without attributes. Pict() then wraps the content again with the prefixes declared,
  // so that it can be read on its own.
  Read(again, &back, Pict(Body(xml).substr(8, Body(xml).size() - 17)));
  ASSERT_NE(back.FVMLReader, nullptr);
  ASSERT_NE(back.FVMLReader->V_Shapetype(), nullptr);
  EXPECT_EQ(back.FVMLReader->V_Shapetype()->FV_EG_ShapeElements->FFormulas->Count(), 14);
  xpgQELVML::TCT_ShapeStd* shape = back.FVMLReader->V_ShapeStd();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->FId, u"PowerPlusWaterMarkObject86504829");
  ASSERT_NE(shape->FV_EG_ShapeElements->FV_TextpathXpgList, nullptr);
  EXPECT_EQ(shape->FV_EG_ShapeElements->FV_TextpathXpgList->GetItems(0)->FString, text);
}

// A fragment read on its own: the picture owns the document its objects
// report to, and writes what it read.
TEST(DocxPict, LoadFromStreamOwnsWhatItRead) {
  // Two elements side by side without a common root, so each has to declare the prefixes itself.
  // The o:spt attribute is there to cause exactly one report.
  const std::string fragment = std::string("<v:shapetype ") + kVmlNs +
                               " id=\"t1\" o:spt=\"1\"><v:path o:connecttype=\"rect\"/></v:shapetype>"
                               "<v:roundrect " + kVmlNs + " id=\"r1\" arcsize=\"10923f\" type=\"#t1\"/>";
  // Declared outside the inner block so that it survives the document it was constructed with.
  // From the end of that block on, an owner pointer still aimed at that document would dangle,
  // which is what the checks on FOwner rule out.
  std::unique_ptr<TCT_Picture> pict;
  {
    TTestDoc doc;  // the picture outlives the document it was made for
    pict = std::make_unique<TCT_Picture>(&doc);
    TReadOnlyMemoryStream s(fragment.data(), int64_t(fragment.size()));
    pict->LoadFromStream(s);
  }
  ASSERT_NE(pict->FOwnDocument, nullptr);
  EXPECT_EQ(pict->FOwner, pict->FOwnDocument.get());
  ASSERT_NE(pict->FVMLReader, nullptr);
  ASSERT_EQ(pict->FVMLReader->FOrder.size(), 2u);
  xpgQELVML::TCT_ShapeStd* shape = pict->FVMLReader->V_ShapeStd();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->FOwner, pict->FOwnDocument.get());
  EXPECT_EQ(shape->StdShapeType(), xsstRoundRect);
  EXPECT_EQ(A(pict->FOwnErrors->FErrorText), "Row 0: Unknown Attribute \"o:spt\"");
  // Reading more reports to the same, living, document.
  const std::string more = std::string("<v:oval ") + kVmlNs + " bogus=\"1\"/>";
  TReadOnlyMemoryStream s(more.data(), int64_t(more.size()));
  // The second read leaves only its own report in FErrorText; the one about o:spt is gone.
  pict->LoadFromStream(s);
  EXPECT_EQ(A(pict->FOwnErrors->FErrorText), "Row 0: Unknown Attribute \"bogus\"");
  // The pointer comes from the first read and is used after the second, so reading more must
  // neither replace the earlier shapes nor the document they report to.
  EXPECT_EQ(shape->FOwner, pict->FOwner);
  const std::string out = Body(Write(*pict, u"pict"));
  EXPECT_NE(out.find("<v:roundrect xmlns:v="), std::string::npos) << out;
  // The input order was id, arcsize, type. The known attributes come out in the writer's order
  // instead, with type right after id and arcsize last.
  EXPECT_NE(out.find("id=\"r1\" type=\"#t1\""), std::string::npos) << out;
  EXPECT_NE(out.find("arcsize=\"10923f\" />"), std::string::npos) << out;
}

// A document part whose paragraph holds a picture reads and writes to a
// fixed point that xmllint accepts; WordprocessingML after the picture is
// read by local names again.
TEST(DocxPict, DocumentWithPictureReachesAFixedPoint) {
  std::string pict = ReadFile(DataPath("vml/textbox_shape.xml"));
  // Whatever precedes the pict element in the fixture is dropped, since an XML declaration is
  // allowed only at the very start of a document. Next the start tag is exchanged for a bare one,
  // leaving the prefixes to the declarations on w:document.
  pict = pict.substr(pict.find("<w:pict"));
  pict = "<w:pict>" + pict.substr(pict.find('>') + 1);
  const std::string doc =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") +
      "<w:document " + Ns() + " " + kVmlNs + "><w:body><w:p><w:r><w:t>before</w:t></w:r>"
      "<w:r>" + pict + "</w:r><w:r><w:t>after</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r></w:p></w:body></w:document>";
  TPart first;
  first.Load(doc);
  const std::string written = first.Save(strdtMain);
  TPart second;
  second.Load(written);
  const std::string again = second.Save(strdtMain);
  // The comparison is between two writings, not with the input, because the writer has its own
  // form for blanks and attribute order.
  EXPECT_EQ(again, written);
  // Attributes no VML class holds are reported on every reading, and kept.
  const std::vector<std::string> kept = {"Row 0: Unknown Attribute \"w14:anchorId\"",
                                         "Row 0: Unknown Attribute \"o:spt\"",
                                         "Row 0: Unknown Attribute \"filled\""};
  EXPECT_EQ(first.Reports, kept);
  EXPECT_EQ(second.Reports, kept);

  const std::string one = Oneline(written);
  for (const char* attr : {"w14:anchorId=\"507F8E73\"", "o:spt=\"202\"", "filled=\"f\""})
    EXPECT_NE(one.find(attr), std::string::npos) << attr;
  EXPECT_NE(one.find("</w:pict></w:r><w:r><w:t>after</w:t></w:r>"), std::string::npos) << one;
  EXPECT_NE(one.find("<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>"), std::string::npos) << one;
  EXPECT_NE(one.find("<w10:wrap type=\"square\" anchorx=\"page\" anchory=\"page\" /></v:shape></w:pict>"),
            std::string::npos)
      << one;
  EXPECT_NE(one.find("<v:textbox style=\"mso-fit-shape-to-text:t\" ><w:txbxContent><w:sdt>"), std::string::npos)
      << one;

  // This stands after the string checks, so they have already run when xmllint is not installed
  // and the ASSERT ends the test.
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string path = TempDir() + "/pict-document.xml";
  {
    // Binary mode keeps the line ends as written, and the inner block closes the file, so all of
    // it is on disk before xmllint opens it.
    std::ofstream f(path, std::ios::binary);
    f << written;
  }
  // Starting at -1 means that a command that never sets the code cannot pass for success.
  int rc = -1;
  const std::string lint = RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << lint;
}
