// DrawingML text bodies: paragraphs keep their runs, breaks and fields in
// order, meaningful empty elements (autofit, a break) are written back,
// body properties, conversions between runs and breaks, and the text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingObjectTest.h"

using namespace xpgQELDrawingCommon;
using drawingobjtest::ReadInto;
using drawingobjtest::RoundTripAs;
using drawingobjtest::Written;
using schematest::TTestDoc;

TEST(DrawingTextBody, ReadAndWrittenBack) {
  // An empty Report means that no message may appear. Two kinds of empty element are told apart: a
  // break without properties is content and stays, a run without text or properties is dropped,
  // and a paragraph holding just such runs leaves an empty text. Attributes come out in the
  // writer's order, so lvl precedes algn even when read the other way round.
  const struct {
    const char* What;
    const char* Xml;
    const char* Written;
    const char* Report;
  } cases[] = {
      {"run, break, run keep their order",
       "<a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:rPr sz=\"1200\"/><a:t>B</a:t></a:r></a:p>",
       "<a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:rPr sz=\"1200\"/><a:t>B</a:t></a:r></a:p>", ""},
      {"break with properties and a field",
       "<a:p><a:pPr algn=\"ctr\" lvl=\"1\"/><a:br><a:rPr b=\"1\"/></a:br><a:fld id=\"{1}\" type=\"slidenum\">"
       "<a:t>3</a:t></a:fld><a:endParaRPr lang=\"en-US\"/></a:p>",
       "<a:p><a:pPr lvl=\"1\" algn=\"ctr\"/><a:br><a:rPr b=\"1\"/></a:br><a:fld id=\"{1}\" type=\"slidenum\">"
       "<a:t>3</a:t></a:fld><a:endParaRPr lang=\"en-US\"/></a:p>", ""},
      {"a field without text or type", "<a:p><a:fld id=\"{2}\"/></a:p>", "<a:p><a:fld id=\"{2}\"/></a:p>", ""},
      {"unknown child between two runs",
       "<a:p><a:r><a:t>A</a:t></a:r><a:foo/><a:r><a:t>B</a:t></a:r></a:p>",
       "<a:p><a:r><a:t>A</a:t></a:r><a:r><a:t>B</a:t></a:r></a:p>", "Row 0: Unknown Element \"a:foo\""},
      {"runs without text or properties leave nothing to write", "<a:p><a:r><a:t></a:t></a:r><a:r/></a:p>", "", ""},
      {"unknown alignment is reported and skipped", "<a:p><a:pPr algn=\"middle\" marL=\"5\"/></a:p>",
       "<a:p><a:pPr marL=\"5\"/></a:p>", "Row 0: Can not find enum \"sttatmiddle\""},
  };
  for (const auto& k : cases) {
    for (const bool wordLike : {false, true}) {
      std::vector<std::string> reports;
      EXPECT_EQ(RoundTripAs<TCT_TextParagraph>(k.Xml, "a:p", &reports, wordLike), k.Written)
          << k.What << (wordLike ? " (prefixes dropped)" : "");
      // The message quotes the element name as the reader delivers it: "a:foo" with prefixes,
      // "foo" without. The enumeration message contains no element name and is the same for both
      // readers.
      const std::string report = wordLike && std::string(k.Report).find("a:foo") != std::string::npos
                                     ? "Row 0: Unknown Element \"foo\""
                                     : k.Report;
      if (*k.Report) {
        EXPECT_EQ(reports, std::vector<std::string>{report}) << k.What;
      } else {
        EXPECT_TRUE(reports.empty()) << k.What << ": " << reports.front();
      }
    }
  }
}

TEST(DrawingTextBody, BodyPropertiesAndAutofit) {
  // A zero is dropped where it is the default, as for upright and lnSpcReduction, but lIns="0" is
  // kept because it says something other than a missing inset. The three autofit elements are
  // written even when bare, since which one is present is the whole information. The empty a:avLst
  // of a text warp is not written back, unlike that of a preset shape geometry.
  const struct {
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"<a:bodyPr anchor=\"dist\" lIns=\"0\" wrap=\"square\" upright=\"0\"/>",
       "<a:bodyPr wrap=\"square\" lIns=\"0\" anchor=\"dist\"/>"},
      {"<a:bodyPr anchor=\"ctr\"><a:spAutoFit/></a:bodyPr>", "<a:bodyPr anchor=\"ctr\"><a:spAutoFit/></a:bodyPr>"},
      {"<a:bodyPr><a:noAutofit/></a:bodyPr>", "<a:bodyPr><a:noAutofit/></a:bodyPr>"},
      {"<a:bodyPr><a:normAutofit/></a:bodyPr>", "<a:bodyPr><a:normAutofit/></a:bodyPr>"},
      {"<a:bodyPr><a:normAutofit fontScale=\"62500\" lnSpcReduction=\"0\"/></a:bodyPr>",
       "<a:bodyPr><a:normAutofit fontScale=\"62500\"/></a:bodyPr>"},
      {"<a:bodyPr rot=\"-5400000\" vert=\"vert270\" upright=\"1\"><a:prstTxWarp prst=\"textArchUp\"><a:avLst/>"
       "</a:prstTxWarp><a:flatTx/></a:bodyPr>",
       "<a:bodyPr rot=\"-5400000\" vert=\"vert270\" upright=\"1\"><a:prstTxWarp prst=\"textArchUp\"/><a:flatTx/>"
       "</a:bodyPr>"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> reports;
    EXPECT_EQ(RoundTripAs<TCT_TextBodyProperties>(k.Xml, "a:bodyPr", &reports, true), k.Written) << k.Xml;
    EXPECT_TRUE(reports.empty()) << k.Xml;
  }
  // One object is read into twice, and the second anchor has to replace the first. The literal
  // numbers 4 and 1 pin the stored values themselves, so a change in the order of the anchor
  // enumeration fails here even if texts still make the round trip.
  TTestDoc doc;
  TCT_TextBodyProperties body(&doc);
  ReadInto(doc, body, "<a:bodyPr anchor=\"dist\"/>", false);
  EXPECT_EQ(body.FAnchor, 4);
  ReadInto(doc, body, "<a:bodyPr anchor=\"ctr\"/>", false);
  EXPECT_EQ(body.FAnchor, 1);
}

TEST(DrawingTextBody, RequiredPartsAreAlwaysWritten) {
  TTestDoc doc;
  TCT_TextBody body(&doc);
  // The chain adds a paragraph, a place in its list of runs, and the run with its text. Body
  // properties and list style are not created, yet the text below contains both as empty elements.
  body.Create_A_PXpgList()->Add()->GetTextRuns()->Add()->Create_R()->FA_T = u"x";
  EXPECT_EQ(Written(body, "pic:txBody"),
            "<pic:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>x</a:t></a:r></a:p></pic:txBody>");
  // A left margin of 0 counts as set and is written as marL="0". List style and body properties
  // are created after the paragraph and in reverse order, but are still written in front of it,
  // body properties first.
  body.Create_LstStyle()->Create_A_Lvl1pPr()->FMarL = 0;
  body.Create_BodyPr()->FAnchor = sttatB;
  EXPECT_EQ(Written(body, "pic:txBody"),
            "<pic:txBody><a:bodyPr anchor=\"b\"/><a:lstStyle><a:lvl1pPr marL=\"0\"/></a:lstStyle>"
            "<a:p><a:r><a:t>x</a:t></a:r></a:p></pic:txBody>");
}

TEST(DrawingTextBody, ConvertBetweenRunAndBreak) {
  TTestDoc doc;
  TEG_TextRun choice(&doc);
  // The raw pointer is kept to check identity later. It stays valid because a conversion hands the
  // properties object over to the new element instead of copying it and freeing the old one.
  TCT_TextCharacterProperties* rpr = choice.Create_R()->Create_RPr();
  rpr->FSz = 1200;
  choice.ConvertToBreak();
  ASSERT_NE(choice.FA_Br, nullptr);
  EXPECT_EQ(choice.FA_R, nullptr);
  EXPECT_EQ(choice.FA_Br->FA_RPr.get(), rpr) << "the same character properties object";
  TCT_TextLineBreak* br = choice.FA_Br.get();
  // Converting a break to a break must change nothing. Building a new one would lose the
  // properties or invalidate pointers to the break.
  choice.ConvertToBreak();
  EXPECT_EQ(choice.FA_Br.get(), br);
  choice.ConvertToRun();
  ASSERT_NE(choice.FA_R, nullptr);
  EXPECT_EQ(choice.FA_R->FA_RPr.get(), rpr);
  // A break has no text to hand back, so the new run starts with an empty one, while the size set
  // at the beginning is still there through the shared properties.
  EXPECT_TRUE(choice.FA_R->FA_T.empty());

  // Here the break has no character properties, so the conversion has nothing to move and must
  // cope with that. The resulting run has neither properties nor text.
  TEG_TextRun bare(&doc);
  bare.Create_Br();
  bare.ConvertToRun();
  ASSERT_NE(bare.FA_R, nullptr);
  EXPECT_EQ(bare.CheckAssigned(), 0) << "an empty run is not written";
}

TEST(DrawingTextBody, MaxFontHeightAndPlainText) {
  // Sizes are in hundredths of a point, so sz="1050" gives 10.5 and the larger of 1100 and 2400
  // gives 24. Runs alone count: the break with 4000, the field with 5000 and the paragraph end
  // with 3000 do not raise the height, and the field's "7" is missing from the text. Paragraphs
  // are joined without a separator. A size of 100000 does not lift the result above the 999.99
  // that 99999 gives, and without any sized run it is 0.
  const struct {
    const char* Paragraphs;
    double Height;
    const char* Text;
  } cases[] = {
      {"", 0, ""},
      {"<a:p><a:r><a:rPr sz=\"1100\"/><a:t>Ab</a:t></a:r></a:p><a:p><a:r><a:rPr sz=\"2400\"/><a:t>C</a:t></a:r>"
       "<a:r><a:t>d</a:t></a:r></a:p>",
       24, "AbCd"},
      {"<a:p><a:r><a:rPr sz=\"1050\"/><a:t>x</a:t></a:r><a:br><a:rPr sz=\"4000\"/></a:br>"
       "<a:fld id=\"{1}\"><a:rPr sz=\"5000\"/><a:t>7</a:t></a:fld><a:r><a:t>y</a:t></a:r></a:p>",
       10.5, "xy"},
      {"<a:p><a:r><a:rPr sz=\"100000\"/><a:t>big</a:t></a:r><a:r><a:rPr sz=\"99999\"/><a:t>!</a:t></a:r></a:p>",
       999.99, "big!"},
      {"<a:p/><a:p><a:endParaRPr sz=\"3000\"/></a:p>", 0, ""},
  };
  for (const auto& k : cases) {
    TTestDoc doc;
    TCT_TextBody body(&doc);
    ReadInto(doc, body, std::string("<pic:txBody><a:bodyPr/>") + k.Paragraphs + "</pic:txBody>", true);
    EXPECT_TRUE(doc.Reports.empty()) << k.Paragraphs;
    // The comparison allows a few units in the last place, as 999.99 has no exact binary form.
    EXPECT_DOUBLE_EQ(body.MaxFontHeight(), k.Height) << k.Paragraphs;
    EXPECT_EQ(schematest::A(body.AsPlainText()), k.Text) << k.Paragraphs;
  }
}
