// Pictures edited with the mouse through the engine's entry points (device
// pixels of the view at 96 pixels per inch), saved as DOCX, and the saved
// document part judged by xmllint: resizing by a corner (aspect kept, and
// about the centre with Ctrl), flipping by dragging a side past the other,
// cropping and rotating; moves of a floating graphic.
#include "QEL/editor/QELEditGraphic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

// A 24-bit BMP of AW x AH pixels (a colour ramp).
std::string GeDocxBmp(int32_t AW, int32_t AH)
{
  const int32_t stride = (AW * 3 + 3) & ~3;
  const uint32_t dataSize = uint32_t(stride * AH);
  std::string b;
  auto put = [&b](uint32_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) b.push_back(char((AValue >> (8 * i)) & 0xFF));
  };
  b += "BM";
  put(54 + dataSize, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(uint32_t(AW), 4);
  put(uint32_t(AH), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(dataSize, 4);
  put(3780, 4);  // 96 pixels per inch
  put(3780, 4);
  put(0, 4);
  put(0, 4);
  for (int32_t y = 0; y < AH; ++y) {
    for (int32_t x = 0; x < AW; ++x) {
      b.push_back(char(x * 255 / AW));
      b.push_back(char(y * 255 / AH));
      b.push_back(char(0x80));
    }
    b.append(size_t(stride - AW * 3), '\0');
  }
  return b;
}

class GeDocx : public qeltest::EditorEngineFixture {
 public:
  TQELGraphicPicture* Pict = nullptr;
  int32_t X1 = 0, Y1 = 0;  // the picture's top-left corner in the view

  // A 96 x 48 pixel picture in line with the text after a few words,
  // then selected by a click on it.
  void InsertAndClickPicture()
  {
    const std::string bmp = qeltest::TempDir() + "/ge-96x48.bmp";
    qeltest::WriteFile(bmp, GeDocxBmp(96, 48));
    Type(u"Picture: ");
    Ed->CommandUI(zocInsertImageAtCaret, U16(bmp));
    ASSERT_NE(Ed->GetGrEditor(), nullptr) << "an inserted picture is selected";
    Pict = dynamic_cast<TQELGraphicPicture*>(Ed->GetGrEditor()->GetGraphic());
    ASSERT_NE(Pict, nullptr);
    ASSERT_DOUBLE_EQ(Pict->GetWidth(), 72);
    ASSERT_DOUBLE_EQ(Pict->GetHeight(), 36);
    // Away from it: the caret before the picture ends graphic editing.
    PlaceCaret(0, 1);
    ASSERT_EQ(Ed->GetGrEditor(), nullptr);
    X1 = int32_t(Pict->FPixAbsX);
    Y1 = int32_t(Pict->FPixAbsY);
    Click(X1 + 10, Y1 + 24);
    ASSERT_NE(Ed->GetGrEditor(), nullptr) << "a click on the picture selects it";
    ASSERT_EQ(Ed->GetGrEditor()->GetGraphic(), Pict);
    const TQELGrEditCoords* c = Ed->GetGrEditor()->GetOrigCoords();
    ASSERT_EQ(c->FX1, X1);
    ASSERT_EQ(c->FY1, Y1);
    ASSERT_EQ(c->GetWidth(), 96);
    ASSERT_EQ(c->GetHeight(), 48);
  }
  void Click(int32_t AX, int32_t AY)
  {
    Ed->MouseCommand(zocMouseDown, ssLeft, AX, AY);
    Ed->MouseCommand(zocMouseUp, ssLeft, AX, AY);
  }
  // Presses at (AX1, AY1), moves to (AX2, AY2) with AShift, and releases
  // there unless ARelease is false.
  void DragMouse(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TQELShiftState AShift = ssLeft,
                 bool ARelease = true)
  {
    Ed->MouseCommand(zocMouseDown, ssLeft, AX1, AY1);
    Ed->MouseCommand(zocMouseMove, AShift, AX2, AY2);
    if (ARelease) Ed->MouseCommand(zocMouseUp, AShift, AX2, AY2);
  }
  // The document saved as DOCX; its main part, checked by xmllint.
  std::string SavedDocumentXml()
  {
    const std::string docx = qeltest::TempDir() + "/ge-edited.docx";
    Ed->SaveToFile(U16(docx));
    const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", docx, "word/document.xml"});
    EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
    qeltest::ProgramOptions opt;
    opt.Stdin = xml.Out;
    const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", "-"}, opt);
    EXPECT_TRUE(lint.Succeeded()) << lint.Describe();
    return xml.Out;
  }
  // The string value of an XPath over the part (names by local name:
  // xmllint binds no prefixes here).
  static std::string XPath(const std::string& AXml, const std::string& AExpr)
  {
    qeltest::ProgramOptions opt;
    opt.Stdin = AXml;
    const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", "string(" + AExpr + ")", "-"}, opt);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  static std::string Attr(const std::string& AXml, const std::string& AElement, const std::string& AAttr)
  {
    return XPath(AXml, "//*[local-name()='" + AElement + "']/@" + AAttr);
  }
  void SetUp() override
  {
    EditorEngineFixture::SetUp();
    ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
    ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  }
};

TEST_F(GeDocx, ACornerDragKeepsTheAspectAndTheSavedExtentFollows)
{
  ASSERT_NO_FATAL_FAILURE(InsertAndClickPicture());
  // From the south-east grip 100 px right and 10 px down: the width
  // decides (196 px), the height follows the 2:1 aspect (98 px).
  DragMouse(X1 + 96, Y1 + 48, X1 + 196, Y1 + 58);
  EXPECT_DOUBLE_EQ(Pict->GetWidth(), 147);
  EXPECT_DOUBLE_EQ(Pict->GetHeight(), 73.5);
  ASSERT_NE(Ed->GetGrEditor(), nullptr) << "the picture stays selected";
  const std::string xml = SavedDocumentXml();
  EXPECT_EQ(Attr(xml, "extent", "cx"), "1866900");  // 147 pt in EMU
  EXPECT_EQ(Attr(xml, "extent", "cy"), "933450");
  EXPECT_EQ(Attr(xml, "xfrm", "flipH"), "");
}

TEST_F(GeDocx, CtrlResizesAboutTheCentre)
{
  ASSERT_NO_FATAL_FAILURE(InsertAndClickPicture());
  const int32_t cx = X1 + 48, cy = Y1 + 24;
  DragMouse(X1 + 96, Y1 + 48, cx + 100, cy + 30, TQELShiftState(ssLeft | ssCtrl), false);
  const TQELGrEditCoords* c = Ed->GetGrEditor()->GetCurrCoords();
  EXPECT_EQ(c->GetCentreX(), cx);
  EXPECT_EQ(c->GetCentreY(), cy);
  EXPECT_EQ(c->GetWidth(), 200);
  EXPECT_EQ(c->GetHeight(), 100);
  Ed->MouseCommand(zocMouseUp, TQELShiftState(ssLeft | ssCtrl), cx + 100, cy + 30);
  const std::string xml = SavedDocumentXml();
  EXPECT_EQ(Attr(xml, "extent", "cx"), "1905000");  // 150 pt
  EXPECT_EQ(Attr(xml, "extent", "cy"), "952500");   // 75 pt
}

TEST_F(GeDocx, TheWestGripDraggedPastTheEastEdgeSavesAHorizontalFlip)
{
  ASSERT_NO_FATAL_FAILURE(InsertAndClickPicture());
  DragMouse(X1, Y1 + 24, X1 + 96 + 40, Y1 + 24);
  EXPECT_TRUE(Pict->FFlipX);
  EXPECT_FALSE(Pict->FFlipY);
  const std::string xml = SavedDocumentXml();
  const std::string flip = Attr(xml, "xfrm", "flipH");
  EXPECT_TRUE(flip == "1" || flip == "true") << flip;
  EXPECT_EQ(Attr(xml, "extent", "cx"), "381000");  // 40 px = 30 pt
  EXPECT_EQ(Attr(xml, "extent", "cy"), "457200");  // unchanged 36 pt
}

TEST_F(GeDocx, ACropAndARotationReachTheSavedDocument)
{
  ASSERT_NO_FATAL_FAILURE(InsertAndClickPicture());
  // The bottom crop grip (15 px inside) up to 36 px: a quarter cut away.
  DragMouse(X1 + 48, Y1 + 48 - 15, X1 + 48, Y1 + 36);
  EXPECT_DOUBLE_EQ(Pict->FCropBottom, 0.25);
  EXPECT_DOUBLE_EQ(Pict->GetHeight(), 27);
  // The rotation grip (30 px above) to the right of the centre.
  ASSERT_NE(Ed->GetGrEditor(), nullptr);
  const TQELGrEditCoords* c = Ed->GetGrEditor()->GetOrigCoords();
  ASSERT_EQ(c->GetHeight(), 36) << "the next gesture starts from the new geometry";
  DragMouse(c->FX1 + 48, c->FY1 - 30, c->FX1 + 48 + 300, c->FY1 + 18);
  const std::string xml = SavedDocumentXml();
  EXPECT_EQ(Attr(xml, "srcRect", "b"), "25000");
  EXPECT_EQ(Attr(xml, "extent", "cy"), "342900");  // 27 pt
  EXPECT_EQ(Attr(xml, "xfrm", "rot"), "5400000");  // a quarter turn clockwise
}

TEST_F(GeDocx, AFloatingGraphicMovesByTheMouseInPoints)
{
  auto owned = std::make_unique<TQELGraphicRectangle>();
  owned->SetWidth(72);
  owned->SetHeight(36);
  owned->FPosLeft = 100;
  owned->FPosTop = 20;
  TQELGraphicObj* g = Para(0)->AddGraphic(std::move(owned));
  Ed->Invalidate();
  struct Case {
    int32_t DX, DY;
    double Left, Top;  // points moved
  };
  const Case cases[] = {{10, -5, 7.5, -3.75}, {-20, 8, -15, 6}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.DX << "," << c.DY);
    const double left = g->FPosLeft, top = g->FPosTop;
    const int32_t x = int32_t(g->FPixAbsX) + 30, y = int32_t(g->FPixAbsY) + 20;
    Click(x, y);
    ASSERT_NE(Ed->GetGrEditor(), nullptr);
    ASSERT_EQ(Ed->GetGrEditor()->GetGraphic(), g);
    EXPECT_EQ(Ed->GetCursor(), 2);
    DragMouse(x, y, x + c.DX, y + c.DY);
    EXPECT_DOUBLE_EQ(g->FPosLeft - left, c.Left);
    EXPECT_DOUBLE_EQ(g->FPosTop - top, c.Top);
    ASSERT_NE(Ed->GetGrEditor(), nullptr);
    EXPECT_EQ(Ed->GetGrEditor()->FNewLeftX, x - 30 + c.DX);
  }
  // The moved shape still saves into a well-formed part.
  SavedDocumentXml();
}

TEST_F(GeDocx, AGraphicDroppedOnAnotherParagraphIsAnchoredThereUnlessLocked)
{
  Type(u"First paragraph\rSecond paragraph\rThird paragraph");
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "free");
    auto owned = std::make_unique<TQELGraphicRectangle>();
    owned->SetWidth(72);
    owned->SetHeight(36);
    owned->FPosLeft = 250;
    owned->FLockAnchor = locked;
    ASSERT_EQ(owned->FVertPosRel, agovprParagraph);
    TQELGraphicObj* g = Para(0)->AddGraphic(std::move(owned));
    Ed->Invalidate();
    TQELPhyPage* page = Main()->GetPages()->GetItems(0);
    const int32_t dropY = int32_t(page->FAbsCY1 + Para(2)->GetRows()->GetItems(0)->FY + 2);
    const int32_t x = int32_t(g->FPixAbsX) + 30, y = int32_t(g->FPixAbsY) + 20;
    Click(x, y);
    ASSERT_NE(Ed->GetGrEditor(), nullptr);
    DragMouse(x, y, x, dropY);
    EXPECT_EQ(g->FOwner, locked ? Para(0) : Para(2));
    Ed->DeleteGraphic(g);
    EXPECT_EQ(Ed->GetGrEditor(), nullptr);
  }
}

}  // namespace
