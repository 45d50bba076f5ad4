// Drawings of runs read through the part reader into the DrawingML classes:
// pictures made by pandoc and LibreOffice, wrapped in a minimal document,
// give the values the DOCX reader takes; the part writes back well-formed
// and reaches a fixed point; an enumeration text no type knows costs only
// that value.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;
using namespace qeltest;
using xpgQELWordDrawing::TCT_DrwPicture;
using xpgQELWordDrawing::TCT_WordDrawing;

namespace {

// The w:drawing element of a fixture (its XML declaration removed).
std::string DrawingFixture(const std::string& AName) {
  std::ifstream f(DataPath("xml/worddrawing/" + AName), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string all = ss.str();
  const size_t at = all.find("<w:drawing");
  return at == std::string::npos ? std::string() : all.substr(at);
}

// A main document part: one paragraph with the drawing in a run, then a
// paragraph whose text shows that reading went on to the end.
std::string Document(const std::string& ADrawing) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
         "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<w:body><w:p><w:r>" + ADrawing + "</w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p></w:body></w:document>";
}

TCT_R* RunOf(const TPart& APart, int AParagraph) {
  TCT_P* p = APart.Doc.GetDocument()->FBody->FBlockContents->GetItems(AParagraph)->FP.get();
  return p->FEG_PContents->GetItems(0)->FEG_ContentRunContent->FRuns->GetItems(0);
}

TCT_WordDrawing* Drawing(const TPart& APart) { return RunOf(APart, 0)->FEG_RunInnerContent->FWordDrawing.get(); }

bool Reported(const TPart& APart, const std::string& AText) {
  return std::find(APart.Reports.begin(), APart.Reports.end(), AText) != APart.Reports.end();
}

// What the DOCX reader takes of a picture, as one line.
std::string PictureSummary(const TCT_DrwPicture& APict) {
  std::string s = "embed=" + A(APict.FBlipFill->FA_Blip->FR_Embed);
  const auto* xfrm = APict.FSpPr->FA_Xfrm.get();
  s += " rot=" + std::to_string(xfrm->FRot) + " flipH=" + std::to_string(int(xfrm->FFlipH)) +
       " flipV=" + std::to_string(int(xfrm->FFlipV));
  if (const auto* crop = APict.FBlipFill->FA_SrcRect.get())
    s += " crop=" + std::to_string(crop->FL) + "," + std::to_string(crop->FT) + "," + std::to_string(crop->FR) + "," +
         std::to_string(crop->FB);
  return s;
}

}  // namespace

TEST(DocxDrawing, PicturesOfRealDocumentsReadWriteAndReachAFixedPoint) {
  const struct {
    const char* File;
    bool Anchor;
    int32_t Cx, Cy;
    const char* Picture;
    const char* Written;  // a piece of the written part
  } cases[] = {
      {"pandoc-inline-picture.xml", false, 1828800, 914400, "embed=rId20 rot=0 flipH=0 flipV=0",
       "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" >"},
      {"libreoffice-anchored-picture.xml", true, 1439545, 719455,
       "embed=rId2 rot=19800000 flipH=1 flipV=0 crop=18904,18904,18904,18904",
       "<wp:positionH relativeFrom=\"column\" ><wp:posOffset>443230</wp:posOffset>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string drawing = DrawingFixture(c.File);
    ASSERT_FALSE(drawing.empty());
    TPart first;
    first.Load(Document(drawing));
    TCT_WordDrawing* d = Drawing(first);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FAnchor != nullptr, c.Anchor);
    EXPECT_EQ(d->FInline != nullptr, !c.Anchor);
    const auto* extent = c.Anchor ? d->FAnchor->FExtent.get() : d->FInline->FExtent.get();
    ASSERT_NE(extent, nullptr);
    EXPECT_EQ(extent->FCx, c.Cx);
    EXPECT_EQ(extent->FCy, c.Cy);
    const TCT_DrwPicture* pict = c.Anchor ? d->FAnchor->FPict.get() : d->FInline->FPict.get();
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(PictureSummary(*pict), c.Picture);
    EXPECT_EQ(A(RunOf(first, 1)->FEG_RPr->FT), "after");
    // The frame elements without classes of their own are reported, no
    // enumeration text is.
    EXPECT_TRUE(Reported(first, "Row 0: Unknown Element \"graphicData\""));
    for (const std::string& r : first.Reports) EXPECT_EQ(r.find("enum"), std::string::npos) << r;

    const std::string written = first.Save(strdtMain);
    EXPECT_NE(Oneline(written).find(c.Written), std::string::npos) << written;
    EXPECT_NE(written.find("<a:blip r:embed=\"" + A(pict->FBlipFill->FA_Blip->FR_Embed) + "\""), std::string::npos)
        << written;
    EXPECT_EQ(schematest::XmlLintErrors(written), "");
    TPart second;
    second.Load(written);
    EXPECT_EQ(second.Save(strdtMain), written);
    ASSERT_NE(Drawing(second), nullptr);
    const TCT_DrwPicture* again = c.Anchor ? Drawing(second)->FAnchor->FPict.get() : Drawing(second)->FInline->FPict.get();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PictureSummary(*again), c.Picture);
  }
}

// A text no DrawingML type knows, whether its class reports it itself or
// raises, is reported; the picture around it and the rest of the part load.
TEST(DocxDrawing, UnknownEnumerationTextIsReportedAndTheLoadGoesOn) {
  const struct {
    const char* From;
    const char* To;
    const char* Report;
  } cases[] = {
      {"bwMode=\"auto\"", "bwMode=\"sepia\"", "Row 0: Can not find enum \"stbwmsepia\""},
      {"<a:headEnd", "<a:headEnd type=\"bogus\"", "Row 0: Can not find enum \"stletbogus\""},
      {"<a:prstGeom prst=\"rect\"", "<a:prstGeom prst=\"blob\"", "Row 0: Can not find enum \"ststblob\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.To);
    std::string drawing = DrawingFixture("pandoc-inline-picture.xml");
    const size_t at = drawing.find(c.From);
    ASSERT_NE(at, std::string::npos);
    drawing.replace(at, std::string(c.From).size(), c.To);
    TPart part;
    ASSERT_NO_THROW(part.Load(Document(drawing)));
    EXPECT_TRUE(Reported(part, c.Report)) << ::testing::PrintToString(part.Reports);
    ASSERT_NE(Drawing(part), nullptr);
    ASSERT_NE(Drawing(part)->FInline, nullptr);
    const TCT_DrwPicture* pict = Drawing(part)->FInline->FPict.get();
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(PictureSummary(*pict), "embed=rId20 rot=0 flipH=0 flipV=0");
    EXPECT_NE(pict->FSpPr->FA_Ln, nullptr);
    EXPECT_EQ(A(RunOf(part, 1)->FEG_RPr->FT), "after");
    EXPECT_EQ(schematest::XmlLintErrors(part.Save(strdtMain)), "");
  }
}
