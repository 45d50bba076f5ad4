// The DOCX writer's pictures, barcodes, VML shapes, text boxes and the
// watermark: the markup of small documents, and what the reader makes of
// it again (sizes, positions, kinds and the image bytes).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <locale>
#include <memory>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "OracleSupport.h"
#include "TestSupport.h"

namespace {

// The C++ global locale with "," as the decimal separator while it lives.
class WsCommaLocale {
 public:
  // Groups digits in threes with "." and marks decimals with ",", so 1234.5 comes out as "1.234,5"
  // from a stream that uses this facet.
  struct TPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale takes ownership of the new facet, so nothing here deletes it. std::locale::global
  // returns the locale that was in force, which is kept for the destructor. Streams take up the
  // global locale when they are constructed, so those made before this object keep their old one.
  WsCommaLocale() : FSaved(std::locale::global(std::locale(std::locale::classic(), new TPunct))) {}
  ~WsCommaLocale() { std::locale::global(FSaved); }
  // Not copyable: a second object would put the saved locale back twice, the first time while the
  // other was still meant to hold the comma locale in force.
  WsCommaLocale(const WsCommaLocale&) = delete;
  WsCommaLocale& operator=(const WsCommaLocale&) = delete;

 private:
  std::locale FSaved;
};

std::string WsPng()
{
  return qeltest::ReadFile(qeltest::DataPath("images/sample.png"));
}

// Loads a package from memory into a new main document. The document is handed the address of
// AErrors, so callers declare the error manager before the variable that holds the result and it
// is destroyed after it.
std::unique_ptr<TQELLogDocEditor> WsRead(TQELErrorManager& AErrors, const std::string& APackage)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
  TQELReadDOCX reader(doc.get());
  reader.LoadFromStream(s);
  return doc;
}

std::string WsWrite(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// The document part with the blanks before "/>" and ">" taken out.
std::string WsMain(const std::string& APackage, const std::string& APart = "word/document.xml")
{
  // Patterns in this suite span neighbouring tags, such as a positionH element and the posOffset
  // inside it, so a carriage return between two tags, with or without a line feed, is dropped
  // first. The other two replacements touch a blank only where it follows a closing quote.
  std::string xml = opctest::EntryOf(opctest::ReadZip(APackage), APart);
  xml = std::regex_replace(xml, std::regex(">\r\n?<"), "><");
  xml = std::regex_replace(xml, std::regex("\" />"), "\"/>");
  return std::regex_replace(xml, std::regex("\" >"), "\">");
}

// Counts matches that do not overlap. APattern is an ECMAScript regular expression, so a literal
// "+" or "." in an expected string has to be escaped.
int WsCount(const std::string& AText, const std::string& APattern)
{
  const std::regex re(APattern);
  return int(std::distance(std::sregex_iterator(AText.begin(), AText.end(), re), std::sregex_iterator()));
}

TQELLogPara* WsPara(TQELLogDocEditor* ADoc, int32_t AIndex = 0)
{
  return dynamic_cast<TQELLogPara*>(ADoc->GetLogParas()->GetItems(AIndex));
}

// Looks at the first paragraph's anchored graphics. An index past the end gives null instead of
// failing, which the checks assert on and WsDescribe uses to end its loop.
TQELGraphicObj* WsFloating(TQELLogDocEditor* ADoc, int32_t AIndex = 0)
{
  TQELLogPara* p = WsPara(ADoc);
  TQELGraphicObjList* list = p ? p->GetGraphics() : nullptr;
  return list && AIndex < list->Count() ? list->GetItems(AIndex) : nullptr;
}

TQELGraphicObj* WsInline(TQELLogDocEditor* ADoc, int32_t AIndex = 0)
{
  TQELLogPara* p = WsPara(ADoc);
  if (!p) return nullptr;
  // Runs that hold no graphic are passed over without using up the index. With the runs text,
  // picture, text, barcode, index 1 gives the barcode.
  for (int32_t i = 0; i < p->Count(); ++i)
    if (auto* g = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(i)))
      if (AIndex-- == 0) return g->GetGraphic();
  return nullptr;
}

// The kinds of the first paragraph's graphics, for failure messages.
std::string WsDescribe(TQELLogDocEditor* ADoc)
{
  // Prints the numeric value of each graphic's type. Both loops stop at the first null that the
  // lookup functions return.
  std::string out = "floating:";
  for (int32_t i = 0; WsFloating(ADoc, i); ++i) out += " " + std::to_string(int(WsFloating(ADoc, i)->Type_()));
  out += " inline:";
  for (int32_t i = 0; WsInline(ADoc, i); ++i) out += " " + std::to_string(int(WsInline(ADoc, i)->Type_()));
  return out;
}

// A document of one paragraph on a page whose text is 450 points wide,
// with the sample PNG in its picture store.
struct WsDoc {
  // Declared before Doc because Doc's initialiser takes its address, and because members are
  // destroyed in reverse order, so the document goes first.
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // Png and Para are plain pointers to objects that Doc hands out; this struct does not delete
  // them.
  TQELPicture* Png = nullptr;
  TQELLogPara* Para = nullptr;

  WsDoc()
  {
    Para = Doc->AppendPara(u"Text");
    TQELSEP* sep = Doc->GetSEP();
    // 600 less two margins of 75 leaves the 450 points of text width from which the expected
    // offsets of right-hand graphics follow.
    sep->SetPageWidth(600);
    sep->FMargLeft = 75;
    sep->FMargRight = 75;
    const std::string png = WsPng();
    TReadOnlyMemoryStream s(png.data(), int64_t(png.size()));
    Png = Doc->GetPictures()->AddPicture(s, u"png");
  }
  // Adds an anchored picture and leaves its wrap as constructed. Callers set wrap, position or
  // angle through the returned pointer before they save.
  TQELGraphicPicture* Floating(double AWidth = 150, double AHeight = 100)
  {
    auto g = std::make_unique<TQELGraphicPicture>(Png);
    g->SetWidth(AWidth);
    g->SetHeight(AHeight);
    return static_cast<TQELGraphicPicture*>(Para->AddGraphic(std::move(g)));
  }
  // Builds any graphic type from its constructor arguments and puts it into the paragraph as a run
  // of its own. The caller sets the size afterwards.
  template <typename T, typename... A>
  T* Inline(A&&... AArgs)
  {
    auto g = std::make_unique<T>(std::forward<A>(AArgs)...);
    // The raw pointer is taken before the move, since the unique_ptr is null once the run list has
    // the graphic.
    T* result = g.get();
    g->FWrap = agowInLine;
    Para->GetCharRuns()->AddGraphic(std::move(g));
    return result;
  }
  // A text-box shape holding one paragraph of AText.
  TQELGraphicShape* TextBox(const std::u16string& AText, bool AInline)
  {
    // Asks the document's store for the text-box shape type, adding it if it is not there yet, so
    // several boxes can share one type.
    auto g = std::make_unique<TQELGraphicShape>(Doc->GetShapeTypes()->AddIfNotHasTextBox());
    g->SetWidth(200);
    g->SetHeight(50);
    TQELGraphicShape* shape = g.get();
    if (AInline) {
      g->FWrap = agowInLine;
      Para->GetCharRuns()->AddGraphic(std::move(g));
    } else {
      Para->AddGraphic(std::move(g));
    }
    // The words of a text box live in a document of their own. The shape is placed in the
    // paragraph first, then its text box is tied to that paragraph as a sub-document, and the text
    // is appended there.
    TQELLogDocEditor* sub = Doc->AddTextBox(Para, shape->AddTextBox());
    sub->AppendPara(AText);
    return shape;
  }
};

// ---- The markup of each kind, and what the reader makes of it ----------------------------------

struct WsCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
  // but letters, digits and underscores.
  const char* Name;
  // Runs on a fresh WsDoc before the save and adds the graphics under test to its paragraph.
  std::function<void(WsDoc&)> Build;
  std::vector<std::string> Markup;  // patterns that document.xml must hold
  // Gets the document as the reader rebuilt it. It returns void because the ASSERT macros leave a
  // function with a plain return.
  std::function<void(TQELLogDocEditor*)> Check;
};

class WsShapes : public ::testing::TestWithParam<WsCase> {};

// One round trip for each table row: build, save, search the markup, read back, check. A pattern
// that is not found does not stop the run, so a failure shows whether the reader was affected too.
TEST_P(WsShapes, WrittenAndReadBack)
{
  const WsCase& c = GetParam();
  WsDoc d;
  c.Build(d);
  const std::string package = WsWrite(d.Doc.get());
  const std::string xml = WsMain(package);
  // The markup is cut to 6000 characters to keep the failure message readable.
  for (const std::string& m : c.Markup) EXPECT_GE(WsCount(xml, m), 1) << m << "\n" << xml.substr(0, 6000);
  TQELErrorManager e;
  auto back = WsRead(e, package);
  c.Check(back.get());
}

constexpr double kWsPi = std::numbers::pi;

// Drawing lengths in the expected markup are in EMU, 12700 to the point, so a width of 150 points
// is written as 1905000. The VML cases further down state their lengths in points.
const WsCase kWsCases[] = {
    {"FloatingRightOfTheText",
     [](WsDoc& d) { d.Floating()->FWrap = agow_ParaRight; },
     {"<wp:wrapSquare wrapText=\"bothSides\"/>", "<wp:positionH relativeFrom=\"column\"><wp:posOffset>3810000<",
      "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>1000<", "<wp:extent cx=\"1905000\" cy=\"1270000\"/>"},
     [](TQELLogDocEditor* doc) {
       // The wrap element says just "bothSides", so the side does not show there. The picture is
       // pushed to the right edge by its offset: 450 - 150 = 300 points, times 12700 = 3810000.
       TQELGraphicObj* g = WsFloating(doc);
       ASSERT_NE(g, nullptr);
       EXPECT_EQ(g->FWrap, agow_ParaRight);
       EXPECT_NEAR(g->GetWidth(), 150, 1e-6);
       EXPECT_NEAR(g->GetHeight(), 100, 1e-6);
     }},
    {"FloatingLeftOfTheText",
     [](WsDoc& d) { d.Floating()->FWrap = agow_ParaLeft; },
     {"<wp:positionH relativeFrom=\"column\"><wp:posOffset>1000<"},
     [](TQELLogDocEditor* doc) {
       // Left of the text is written as an offset of 1000 EMU, less than a tenth of a point, and
       // must come back as a wrap side and not as a free position.
       ASSERT_NE(WsFloating(doc), nullptr);
       EXPECT_EQ(WsFloating(doc)->FWrap, agow_ParaLeft);
     }},
    {"RotatedAQuarterTurn",
     [](WsDoc& d) { d.Floating()->SetAngle(kWsPi / 2); },
     {"<a:xfrm rot=\"-5400000\""},
     [](TQELLogDocEditor* doc) {
       // DrawingML counts 60000 to the degree and turns clockwise, while the expected sign is
       // negative for a positive angle: pi / 2 is 90 degrees and gives -5400000. The reader has to
       // turn the sign back.
       auto* g = dynamic_cast<TQELGraphicPicture*>(WsFloating(doc));
       ASSERT_NE(g, nullptr);
       EXPECT_NEAR(g->GetAngle(), kWsPi / 2, 1e-9);
     }},
    {"FlippedAndCropped",
     [](WsDoc& d) {
       TQELGraphicPicture* g = d.Floating();
       g->FFlipX = true;
       g->FFlipY = true;
       // Crops are fractions of the picture here and 1/100000 parts in the file: 0.1 becomes 10000
       // and 0.25 becomes 25000.
       g->FCropLeft = 0.1;
       g->FCropTop = 0.25;
     },
     {"flipH=\"(1|true)\"", "flipV=\"(1|true)\"", "<a:srcRect l=\"10000\" t=\"25000\"/>"},
     [](TQELLogDocEditor* doc) {
       auto* g = dynamic_cast<TQELGraphicPicture*>(WsFloating(doc));
       ASSERT_NE(g, nullptr);
       EXPECT_TRUE(g->FFlipX);
       EXPECT_TRUE(g->FFlipY);
       EXPECT_NEAR(g->FCropLeft, 0.1, 1e-9);
       EXPECT_NEAR(g->FCropTop, 0.25, 1e-9);
       // The expected srcRect carries no right or bottom value, and a side that is left out must
       // read as exactly zero.
       EXPECT_EQ(g->FCropRight, 0);
     }},
    {"BehindTheTextCentredOnThePage",
     [](WsDoc& d) {
       TQELGraphicPicture* g = d.Floating();
       g->FWrap = agowBehind;
       // Horizontally the picture is placed by alignment, so the markup holds "center" in place of
       // an offset. Vertically it keeps a number: 36 * 12700 = 457200.
       g->FHorizPos = agohpCenter;
       g->FHorizPosRel = agohprPage;
       g->FVertPosRel = agovprMargin;
       g->FPosTop = 36;
     },
     {"behindDoc=\"1\"", "<wp:wrapNone/>", "<wp:positionH relativeFrom=\"page\"><wp:align>center<",
      "<wp:positionV relativeFrom=\"margin\"><wp:posOffset>457200<"},
     [](TQELLogDocEditor* doc) {
       TQELGraphicObj* g = WsFloating(doc);
       ASSERT_NE(g, nullptr);
       EXPECT_EQ(g->FWrap, agowBehind);
       EXPECT_EQ(g->FHorizPos, agohpCenter);
       EXPECT_EQ(g->FHorizPosRel, agohprPage);
       EXPECT_EQ(g->FVertPosRel, agovprMargin);
       EXPECT_NEAR(g->FPosTop, 36, 1e-6);
     }},
    {"InFrontAtAnAbsolutePosition",
     [](WsDoc& d) {
       TQELGraphicPicture* g = d.Floating();
       // With 12700 to the point, 72 gives 914400, 18 gives 228600, and the left gap of 4 gives a
       // distL of 50800.
       g->FPosLeft = 72;
       g->FPosTop = 18;
       g->FOMargLeft = 4;
       g->FLockAnchor = true;
     },
     {"behindDoc=\"0\"", "locked=\"1\"", "distL=\"50800\"", "<wp:posOffset>914400<", "<wp:posOffset>228600<"},
     [](TQELLogDocEditor* doc) {
       TQELGraphicObj* g = WsFloating(doc);
       ASSERT_NE(g, nullptr);
       // Build never sets a wrap, so this also pins down that a graphic left as constructed ends
       // up in front of the text.
       EXPECT_EQ(g->FWrap, agowInFront);
       EXPECT_NEAR(g->FPosLeft, 72, 1e-6);
       EXPECT_NEAR(g->FPosTop, 18, 1e-6);
       EXPECT_NEAR(g->FOMargLeft, 4, 1e-6);
       EXPECT_TRUE(g->FLockAnchor);
     }},
    {"InlineWithAnOutline",
     [](WsDoc& d) {
       auto* g = d.Inline<TQELGraphicPicture>(d.Png);
       g->SetWidth(100);
       g->SetHeight(50);
       // The outline needs this flag besides a weight and a colour. Its 2 points appear twice in
       // the markup as 25400: as the line width, and on each side of the effect extent, which
       // makes room for the line around the picture.
       g->FStroked = true;
       g->FStrokeWeight = 2;
       g->FStrokeColor = 0xFF0000;
     },
     {"<wp:inline ", "<wp:effectExtent l=\"25400\" t=\"25400\" r=\"25400\" b=\"25400\"/>",
      "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/>"},
     [](TQELLogDocEditor* doc) {
       auto* g = dynamic_cast<TQELGraphicPicture*>(WsInline(doc));
       ASSERT_NE(g, nullptr);
       EXPECT_NEAR(g->GetWidth(), 100, 1e-6);
       EXPECT_TRUE(g->FStroked);
       EXPECT_NEAR(g->FStrokeWeight, 2, 1e-6);
       EXPECT_EQ(g->FStrokeColor, 0xFF0000u);
     }},
    {"InlineBarcode",
     [](WsDoc& d) {
       // The barcode is drawn on a canvas from the picture store, and what makes it a barcode
       // travels in the drawing's name: kind, font size with two decimals and text, joined by "+".
       TQELGraphicBMPCanvas* canvas = d.Doc->GetPictures()->AddIfNotHas(u"Barcode120x60", 120, 60);
       auto* b = d.Inline<TQELGraphicBarcode>(canvas, abctEAN13);
       b->SetWidth(120);
       b->SetHeight(60);
       b->FFontsize = 10;
       b->SetText(u"123");
     },
     {"name=\"QELBarcode\\+EAN13\\+10\\.00\\+123\""},
     [](TQELLogDocEditor* doc) {
       // The cast fails if the reader takes the drawing for an ordinary picture, that is, if it
       // does not parse the name back into kind, size and text. The text must return as the three
       // digits given.
       auto* b = dynamic_cast<TQELGraphicBarcode*>(WsInline(doc));
       ASSERT_NE(b, nullptr);
       EXPECT_EQ(b->FBarcodeType, abctEAN13);
       EXPECT_EQ(b->GetText(), u"123");
       EXPECT_NEAR(b->FFontsize, 10, 1e-9);
     }},
    {"Watermark",
     [](WsDoc& d) {
       auto g = std::make_unique<TQELGraphicShape>(d.Doc->GetShapeTypes()->AddIfNotHasTextBox());
       g->FIsWatermark = true;
       // Holds a letter outside ASCII and the characters XML reserves, so the attribute must be
       // escaped on writing and give the same text after reading.
       g->FTextPath = u"\u00C4 & <b>";
       d.Para->AddGraphic(std::move(g));
     },
     {"<v:shapetype id=\"_x0000_t136\"", "id=\"PowerPlusWaterMarkObject86504829\"",
      "string=\"\u00C4 &amp; &lt;b&gt;\""},
     [](TQELLogDocEditor* doc) {
       auto* s = dynamic_cast<TQELGraphicShape*>(WsFloating(doc));
       ASSERT_NE(s, nullptr);
       EXPECT_TRUE(s->FIsWatermark);
       EXPECT_EQ(s->FTextPath, u"\u00C4 & <b>");
     }},
    {"TwoTextBoxesOneShapeType",
     [](WsDoc& d) {
       // The first box keeps the default wrap with a left position, the second goes behind the
       // text, which the markup expresses as a negative z-index. Their shape ids run on from 1000.
       d.TextBox(u"First box", false)->FPosLeft = 20;
       d.TextBox(u"Second box", false)->FWrap = agowBehind;
     },
     {"<v:shapetype id=\"_x0000_t202\"", "id=\"_x0000_s1000\"", "id=\"_x0000_s1001\"", "z-index:-251657216"},
     [](TQELLogDocEditor* doc) {
       // Asking for index 1 first makes sure both boxes were read before either is used.
       ASSERT_NE(WsFloating(doc, 1), nullptr);
       auto* a = dynamic_cast<TQELGraphicRotate*>(WsFloating(doc, 0));
       auto* b = dynamic_cast<TQELGraphicRotate*>(WsFloating(doc, 1));
       ASSERT_TRUE(a && b && a->GetTextBox() && b->GetTextBox());
       // The text box's owner is the sub-document that holds its paragraphs, so the words are
       // looked up there and not in the main document.
       auto* da = dynamic_cast<TQELLogDocEditor*>(a->GetTextBox()->FOwner);
       auto* db = dynamic_cast<TQELLogDocEditor*>(b->GetTextBox()->FOwner);
       ASSERT_TRUE(da && db);
       EXPECT_EQ(WsPara(da)->GetText(), u"First box");
       EXPECT_EQ(WsPara(db)->GetText(), u"Second box");
       // VML lengths such as "250.0pt" have one decimal, which can shift a value by up to 0.05,
       // hence the tolerance of 0.06.
       EXPECT_NEAR(a->FPosLeft, 20, 0.06);
       EXPECT_NEAR(a->GetWidth(), 200, 0.06);
       EXPECT_EQ(b->FWrap, agowBehind);
     }},
    {"TextBoxesRightAndLeftOfTheText",
     [](WsDoc& d) {
       // A box is 200 points wide, so the one on the right starts at 450 - 200 = 250 points, the
       // expected margin-left.
       d.TextBox(u"Right", false)->FWrap = agow_ParaRight;
       d.TextBox(u"Left", false)->FWrap = agow_ParaLeft;
     },
     {"<w10:wrap type=\"square\"/>", "margin-left:250\\.0pt"},
     [](TQELLogDocEditor* doc) {
       ASSERT_NE(WsFloating(doc, 1), nullptr) << WsDescribe(doc);
       EXPECT_EQ(WsFloating(doc, 0)->FWrap, agow_ParaRight);
       EXPECT_EQ(WsFloating(doc, 1)->FWrap, agow_ParaLeft);
     }},
    {"InlineTextBox",
     [](WsDoc& d) { d.TextBox(u"In the line", true); },
     {"mso-position-horizontal-relative:char", "mso-position-vertical-relative:line"},
     [](TQELLogDocEditor* doc) {
       // A VML shape counts as inline when it is positioned relative to the character and the
       // line. The reader must then make it a run of the paragraph, where WsInline finds it, and
       // not an anchored graphic.
       auto* s = dynamic_cast<TQELGraphicRotate*>(WsInline(doc));
       ASSERT_NE(s, nullptr);
       ASSERT_NE(s->GetTextBox(), nullptr);
       auto* sub = dynamic_cast<TQELLogDocEditor*>(s->GetTextBox()->FOwner);
       ASSERT_NE(sub, nullptr);
       EXPECT_EQ(WsPara(sub)->GetText(), u"In the line");
     }},
    {"HorizontalRule",
     [](WsDoc& d) {
       auto* h = d.Inline<TQELGraphicHorizLine>();
       h->SetHeight(3);
       h->FAlign = agohatCentered;
       // A white fill is expected in the markup as "#000000", and Check compares alignment and
       // height but not the colour.
       h->FFillColor = 0xFFFFFF;
     },
     {"o:hr=\"t\"", "o:hralign=\"center\"", "o:hrstd=\"t\"", "fillcolor=\"#000000\"", "height:3\\.0pt"},
     [](TQELLogDocEditor* doc) {
       auto* h = dynamic_cast<TQELGraphicHorizLine*>(WsInline(doc));
       ASSERT_NE(h, nullptr);
       EXPECT_EQ(h->FAlign, agohatCentered);
       EXPECT_NEAR(h->GetHeight(), 3, 0.06);
     }},
    {"RectangleBehindTheText",
     [](WsDoc& d) {
       auto g = std::make_unique<TQELGraphicRectangle>();
       g->SetWidth(80);
       g->SetHeight(40);
       g->FPosLeft = 10;
       g->FPosTop = 5;
       g->FWrap = agowBehind;
       // Colours are 0xRRGGBB values and appear in VML as "#" with six lower-case digits. The
       // green fill and blue stroke differ, so mixing up the two attributes or the byte order
       // would show.
       g->FFillColor = 0x00FF00;
       g->FStrokeColor = 0x0000FF;
       g->FStrokeWeight = 1.5;
       d.Para->AddGraphic(std::move(g));
     },
     {"<v:rect ", "z-index:-251657216", "fillcolor=\"#00ff00\"", "strokecolor=\"#0000ff\"", "strokeweight=\"1.50pt\""},
     [](TQELLogDocEditor* doc) {
       auto* r = dynamic_cast<TQELGraphicRectangle*>(WsFloating(doc));
       ASSERT_NE(r, nullptr);
       EXPECT_EQ(r->FWrap, agowBehind);
       EXPECT_NEAR(r->GetWidth(), 80, 0.06);
       EXPECT_NEAR(r->FPosLeft, 10, 0.06);
       EXPECT_EQ(r->FFillColor, 0x00FF00u);
       EXPECT_EQ(r->FStrokeColor, 0x0000FFu);
       EXPECT_NEAR(r->FStrokeWeight, 1.5, 1e-6);
     }},
    {"LineOvalRoundedRectangle",
     [](WsDoc& d) {
       auto line = std::make_unique<TQELGraphicLine>();
       // A VML line has two end points in place of a size: from (10, 20) to (10 + 100, 20 + 30) =
       // (110, 50). The reader must work the width and height out again from their difference.
       line->FPosLeft = 10;
       line->FPosTop = 20;
       line->SetWidth(100);
       line->SetHeight(30);
       d.Para->AddGraphic(std::move(line));
       auto oval = std::make_unique<TQELGraphicEllipse>();
       oval->SetWidth(60);
       oval->SetHeight(30);
       oval->FWrap = agow_ParaLeft;
       // An angle of pi / 4 is written as "rotation:-45", with the sign turned around as in the
       // picture case.
       oval->SetAngle(kWsPi / 4);
       d.Para->AddGraphic(std::move(oval));
       auto* rr = d.Inline<TQELGraphicRoundRect>();
       rr->SetWidth(50);
       rr->SetHeight(20);
       // A fraction here, a percentage in the markup: 0.25 becomes "25%".
       rr->SetArcSize(0.25);
     },
     {"<v:line ", "from=\"10\\.00pt,20\\.00pt\"", "to=\"110\\.00pt,50\\.00pt\"", "<v:oval ", "<w10:wrap type=\"square\"/>",
      "rotation:-45", "<v:roundrect ", "arcsize=\"25%\""},
     [](TQELLogDocEditor* doc) {
       auto* line = WsFloating(doc, 0);
       auto* oval = dynamic_cast<TQELGraphicEllipse*>(WsFloating(doc, 1));
       // The rounded rectangle was added third but is the first inline graphic, because anchored
       // and inline graphics are numbered separately.
       auto* rr = dynamic_cast<TQELGraphicRoundRect*>(WsInline(doc));
       ASSERT_NE(line, nullptr) << WsDescribe(doc);
       ASSERT_NE(oval, nullptr) << WsDescribe(doc);
       ASSERT_NE(rr, nullptr) << WsDescribe(doc);
       EXPECT_EQ(line->Type_(), agtLine);
       EXPECT_NEAR(line->FPosLeft, 10, 1e-6);
       EXPECT_NEAR(line->GetWidth(), 100, 1e-6);
       EXPECT_NEAR(line->GetHeight(), 30, 1e-6);
       EXPECT_EQ(oval->FWrap, agow_ParaLeft);
       EXPECT_NEAR(oval->GetWidth(), 60, 1e-6);
       EXPECT_NEAR(oval->GetAngle(), kWsPi / 4, 1e-3);
       EXPECT_NEAR(rr->GetArcSize(), 0.25, 1e-9);
       EXPECT_NEAR(rr->GetWidth(), 50, 1e-6);
     }},
};

// ValuesIn copies the table while static objects are being initialised, so kWsCases has to stand
// above this in the same file.
INSTANTIATE_TEST_SUITE_P(Kinds, WsShapes, ::testing::ValuesIn(kWsCases),
                         [](const ::testing::TestParamInfo<WsCase>& AInfo) { return std::string(AInfo.param.Name); });

// ---- Mended and safe forms -------------------------------------------------------------------

// The barcode's font size is written with "." also where the program's
// locale writes numbers with a comma: the reader parses it so.
TEST(WsBarcode, FontSizeWithAPointUnderACommaLocale)
{
  // Must come before the document and the save, so that streams created on the way pick up the
  // comma. Being declared first, it is also destroyed last.
  WsCommaLocale comma;
  std::ostringstream probe;
  probe << 1.5;
  // Proves that the comma locale is in force. Without this the check below could pass under an
  // ordinary locale and show nothing.
  ASSERT_EQ(probe.str(), "1,5");
  WsDoc d;
  TQELGraphicBMPCanvas* canvas = d.Doc->GetPictures()->AddIfNotHas(u"Barcode90x40", 90, 40);
  auto* b = d.Inline<TQELGraphicBarcode>(canvas, abctEAN13);
  b->SetWidth(90);
  b->SetHeight(40);
  b->FFontsize = 10;
  b->SetText(u"123");
  const std::string xml = WsMain(WsWrite(d.Doc.get()));
  EXPECT_EQ(WsCount(xml, "name=\"QELBarcode\\+EAN13\\+10\\.00\\+123\""), 1) << xml;
}

// Pictures keep their bytes: the image part holds the source file
// unchanged, and a second save of what was read back holds it again.
TEST(WsImages, BytesSurviveTwoSaves)
{
  WsDoc d;
  d.Floating();
  // A second use of the same stored picture, inline this time, to see that the two share one image
  // part.
  d.Inline<TQELGraphicPicture>(d.Png)->SetWidth(40);
  const std::string first = WsWrite(d.Doc.get());
  const opctest::TEntries entries = opctest::ReadZip(first);
  int images = 0;
  for (const auto& [name, data] : entries)
    if (name.rfind("word/media/", 0) == 0) {
      ++images;
      EXPECT_EQ(data, WsPng()) << name;
    }
  EXPECT_EQ(images, 1);  // one picture, one part, two references
  TQELErrorManager e;
  auto back = WsRead(e, first);
  // Saves the document the reader built, so the bytes have passed through the reader's picture
  // store and not straight from the sample.
  const std::string second = WsWrite(back.get());
  images = 0;
  for (const auto& [name, data] : opctest::ReadZip(second))
    if (name.rfind("word/media/", 0) == 0) {
      ++images;
      EXPECT_EQ(data, WsPng()) << name;
    }
  EXPECT_EQ(images, 1);
}

// A picture without bytes (a drawn canvas) is stored as PNG, never as an
// empty part or one without extension.
TEST(WsImages, PictureWithoutBytesBecomesPng)
{
  WsDoc d;
  // A canvas of 8 by 4 made directly in the picture store, with no source file whose bytes could
  // be copied.
  TQELGraphicBMPCanvas* canvas = d.Doc->GetPictures()->AddCanvas(u"Canvas", 8, 4);
  auto* g = d.Inline<TQELGraphicPicture>(canvas);
  g->SetWidth(8);
  g->SetHeight(4);
  const std::string package = WsWrite(d.Doc.get());
  bool found = false;
  // WsDoc puts the sample into the store as well, so a part equal to the sample is passed over and
  // the canvas's own part is judged.
  for (const auto& [name, data] : opctest::ReadZip(package))
    if (name.rfind("word/media/", 0) == 0 && data != WsPng()) {
      found = true;
      EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
      // A PNG signature is eight bytes long with the letters "PNG" at positions 1 to 3. The length
      // is asserted first because substr throws when it starts past the end.
      ASSERT_GE(data.size(), 8u);
      EXPECT_EQ(data.substr(1, 3), "PNG") << name;
    }
  // Keeps the test from passing when the loop met no image part of the canvas at all.
  EXPECT_TRUE(found);
  const std::string ct = opctest::EntryOf(opctest::ReadZip(package), "[Content_Types].xml");
  // A package needs a content type for each part, here given by the file extension.
  EXPECT_NE(ct.find("Extension=\"png\""), std::string::npos) << ct;
}

// Drawing ids are unique in a package even when two graphics carry the
// same number (a copy, or objects of two documents).
TEST(WsIds, DrawingIdsAreUnique)
{
  WsDoc d;
  TQELGraphicPicture* a = d.Floating();
  TQELGraphicPicture* b = d.Floating();
  auto* c = d.Inline<TQELGraphicPicture>(d.Png);
  // All three drawings now carry the same number, two anchored and one inline, so the writer has
  // to hand out different ones.
  b->FId = a->FId;
  c->FId = a->FId;
  const std::string xml = WsMain(WsWrite(d.Doc.get()));
  std::set<std::string> ids;
  const std::regex re("<wp:docPr id=\"(\\d+)\"");
  int n = 0;
  // Collects each id in a set; insert reports false in its second member when the number was there
  // already. The count is advanced along with the iterator.
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it, ++n)
    EXPECT_TRUE(ids.insert((*it)[1]).second) << (*it)[1];
  // Three matches show that the anchored and the inline form were both searched, so uniqueness was
  // not proved on too few ids.
  EXPECT_EQ(n, 3);
}

// Sizes and positions no file can hold (NaN, astronomically large) are
// clamped: the save finishes and the markup holds 32-bit numbers.
TEST(WsHostile, ImpossibleSizesAreClamped)
{
  WsDoc d;
  // Different kinds of bad value are spread over the fields: far too large, not a number, hugely
  // negative, and below on the inline picture a negative width and an enormous stroke.
  TQELGraphicPicture* g = d.Floating(1e300, 1e300);
  g->FPosLeft = std::nan("");
  g->FPosTop = -1e300;
  g->SetAngle(std::nan(""));
  auto* i = d.Inline<TQELGraphicPicture>(d.Png);
  i->SetWidth(-5);
  i->FStrokeWeight = 1e300;
  i->FStroked = true;
  std::string package;
  ASSERT_NO_THROW(package = WsWrite(d.Doc.get()));
  const std::string xml = WsMain(package);
  // A 32-bit number has at most ten digits, so a quoted value of eleven or more was not clamped.
  EXPECT_EQ(WsCount(xml, "\"-?\\d{11,}\""), 0) << xml;
  // Catches a floating-point value printed as text, such as "nan" or "-inf".
  EXPECT_EQ(WsCount(xml, "\"-?\\d*(nan|inf|NAN|INF)"), 0) << xml;
  TQELErrorManager e;
  EXPECT_NO_THROW(WsRead(e, package));
}

// A picture in a header refers to its image from the header's own part.
TEST(WsImages, HeaderPictureHasItsOwnRelationship)
{
  WsDoc d;
  // The body refers to the same picture, so a header that leaned on the body's relationship would
  // be noticed below.
  d.Inline<TQELGraphicPicture>(d.Png)->SetWidth(30);
  TQELHeadersFooters* headers = d.Doc->GetHeaders();
  ASSERT_NE(headers, nullptr);
  TQELLogDocEditor* header = headers->AddDefault();
  ASSERT_NE(header, nullptr);
  TQELLogPara* hp = header->AppendPara(u"Head");
  auto g = std::make_unique<TQELGraphicPicture>(d.Png);
  g->FWrap = agowInLine;
  g->SetWidth(20);
  hp->GetCharRuns()->AddGraphic(std::move(g));
  const std::string package = WsWrite(d.Doc.get());
  const opctest::TEntries entries = opctest::ReadZip(package);
  std::string headerName;
  for (const auto& [name, data] : entries)
    if (name.rfind("word/header", 0) == 0) headerName = name;
  ASSERT_FALSE(headerName.empty());
  const std::string headerXml = WsMain(package, headerName);
  // The match keeps iterators into headerXml, which is why that string is a named variable that
  // outlives it.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(headerXml, m, std::regex("r:embed=\"([^\"]+)\""))) << headerXml;
  // Relationship ids hold for one part only, so the id is looked up in the header's own file.
  // Dropping the five characters of "word/" turns word/header1.xml into
  // word/_rels/header1.xml.rels.
  const std::string rels = opctest::EntryOf(entries, "word/_rels/" + headerName.substr(5) + ".rels");
  EXPECT_NE(rels.find("Id=\"" + m[1].str() + "\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("media/image"), std::string::npos) << rels;
}

// Outside judges on a package holding every kind: the archive, each XML
// part, and LibreOffice opens it (its text export leaves shapes out).
TEST(WsJudges, EveryKindIsValidMarkup)
{
  WsDoc d;
  d.Floating()->FWrap = agow_ParaRight;
  d.Inline<TQELGraphicPicture>(d.Png)->SetWidth(40);
  d.TextBox(u"Boxed words", false);
  auto* h = d.Inline<TQELGraphicHorizLine>();
  h->SetHeight(2);
  auto w = std::make_unique<TQELGraphicShape>(d.Doc->GetShapeTypes()->AddIfNotHasTextBox());
  w->FIsWatermark = true;
  w->FTextPath = u"\u00C4 & <b>";
  d.Para->AddGraphic(std::move(w));
  // Added without a size or a wrap, so the markup of an untouched shape is judged as well.
  auto oval = std::make_unique<TQELGraphicEllipse>();
  d.Para->AddGraphic(std::move(oval));
  const std::string path = qeltest::TempDir() + "/ws-every-kind.docx";
  qeltest::WriteFile(path, WsWrite(d.Doc.get()));

  // The outside programs are asserted before use, so a missing one is reported by name and not as
  // a bad package.
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  int rc = -1;
  const std::string out = qeltest::RunCommand("unzip -t '" + path + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  const std::string dir = qeltest::TempDir() + "/ws-every-kind";
  // Empties the directory first, so parts left by an earlier run are not mixed with these.
  qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  int i = 0;
  for (const auto& [name, data] : opctest::ReadZip(qeltest::ReadFile(path))) {
    // Images and other binary parts are skipped, since xmllint could not parse them.
    if (name.find(".xml") == std::string::npos && name.find(".rels") == std::string::npos) continue;
    // Parts are numbered because entry names contain slashes, which would call for subdirectories.
    // The real name goes into the failure message.
    const std::string f = dir + "/part" + std::to_string(i++) + ".xml";
    qeltest::WriteFile(f, data);
    const std::string lint = qeltest::RunCommand("xmllint --noout '" + f + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << name << ": " << lint;
  }
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert({path}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  const std::string text = qeltest::ReadFile(txt[0].Output);
  // The body paragraph's word shows that the document was opened and its text read, and not merely
  // converted to an empty file.
  EXPECT_NE(text.find("Text"), std::string::npos) << text;
}

// ---- Stories: what each part declares and closes for itself ---------------------------------------

// The part of APackage whose name starts with APrefix ("word/header").
std::string WsPartStartingWith(const std::string& APackage, const std::string& APrefix)
{
  // Takes the first entry that matches. Without one the result is empty, and WsFieldMarkers makes
  // an empty string of that too.
  for (const auto& [name, data] : opctest::ReadZip(APackage))
    if (name.rfind(APrefix, 0) == 0) return WsMain(APackage, name);
  return std::string();
}

// The field markers of a part in order, "b", "s" and "e".
std::string WsFieldMarkers(const std::string& AXml)
{
  // Takes the first letter of each marker type, so a complete field reads "bse" and two in a row
  // read "bsebse".
  std::string out;
  const std::regex re("fldCharType=\"(begin|separate|end)\"");
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), re); it != std::sregex_iterator(); ++it)
    out += (*it)[1].str()[0];
  return out;
}

// A part may refer only to the shape types it declares itself: a text box in
// the header and one in the body each bring the declaration along.
TEST(WsStories, EachPartDeclaresTheShapeTypeItUses)
{
  WsDoc d;
  d.TextBox(u"Body box", true);
  TQELLogDocEditor* header = d.Doc->GetHeaders()->AddDefault();
  ASSERT_NE(header, nullptr);
  TQELLogPara* hp = header->AppendPara(u"Head");
  // The header's box uses the shape type from the main document's store, the same one the body's
  // box uses. One shared type must still be declared in both parts.
  auto g = std::make_unique<TQELGraphicShape>(d.Doc->GetShapeTypes()->AddIfNotHasTextBox());
  g->FWrap = agowInLine;
  g->SetWidth(100);
  g->SetHeight(30);
  TQELGraphicShape* shape = g.get();
  hp->GetCharRuns()->AddGraphic(std::move(g));
  // The main document creates the text box even though its anchor is the header's paragraph.
  d.Doc->AddTextBox(hp, shape->AddTextBox())->AppendPara(u"Header box");
  const std::string package = WsWrite(d.Doc.get());
  const std::string body = WsMain(package);
  const std::string head = WsPartStartingWith(package, "word/header");
  // Exactly one declaration and one reference are expected in each part: none would leave the
  // reference open, and two would repeat an id.
  EXPECT_EQ(WsCount(body, "<v:shapetype "), 1) << body;
  EXPECT_EQ(WsCount(head, "<v:shapetype "), 1) << head;
  EXPECT_EQ(WsCount(body, "type=\"#_x0000_t202\""), 1) << body;
  EXPECT_EQ(WsCount(head, "type=\"#_x0000_t202\""), 1) << head;
}

// A field whose markers a document spreads over two stories (as a damaged
// source can leave them) is written so that each part stays balanced: an
// end or separator without its begin is left out, a begin without its end
// is closed where its story ends. LibreOffice stops with "Unspecified
// Application Error" on a part whose end comes before any begin.
struct WsFieldCase {
  const char* Name;
  const char* MarkersInBody;    // the chain's markers placed in the body: 'b', 's', 'e' from the first
  const char* MarkersInHeader;  // and those placed after them in the header
  const char* BodyExpected;
  const char* HeaderExpected;
};

// In the second row the body's lone begin gets an end but no separator, giving "be", and the
// header writes nothing because its separator and end have no begin there. In the third row just
// the end has to be added.
const WsFieldCase kWsFieldCases[] = {
    {"whole field in the body", "bse", "", "bse", ""},
    {"begin in the body, the rest in the header", "b", "se", "be", ""},
    {"begin and separator in the body, end in the header", "bs", "e", "bse", ""},
    {"whole field in the header", "", "bse", "", "bse"},
};

TEST(WsStories, FieldMarkersStayBalancedInEachPart)
{
  for (const WsFieldCase& c : kWsFieldCases) {
    SCOPED_TRACE(c.Name);
    WsDoc d;
    TQELLogDocEditor* header = d.Doc->GetHeaders()->AddDefault();
    ASSERT_NE(header, nullptr);
    TQELLogPara* hp = header->AppendPara(u"Head");
    // The letters themselves are not read below; their number and order stand for the chain. "b"
    // with "se" gives three markers, of which index 0 goes to the body and 1 and 2 to the header.
    const std::string all = std::string(c.MarkersInBody) + c.MarkersInHeader;
    const size_t inBody = std::string(c.MarkersInBody).size();
    TQELCharRunLinked* first = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
      TQELCharRuns* runs = (i < inBody ? d.Para : hp)->GetCharRuns();
      // The first marker creates the linked run and its field, and each later one is chained to it
      // with AddNext. A marker's place in the chain decides whether it is written as begin,
      // separator or end.
      if (!first)
        first = runs->AddLinked(nullptr, new TQELComplexField(nullptr), acrltComplexField);
      else
        first->AddNext(nullptr, runs);
    }
    const std::string package = WsWrite(d.Doc.get());
    EXPECT_EQ(WsFieldMarkers(WsMain(package)), c.BodyExpected);
    EXPECT_EQ(WsFieldMarkers(WsPartStartingWith(package, "word/header")), c.HeaderExpected);
    TQELErrorManager e;
    EXPECT_NO_THROW(WsRead(e, package));
  }
}

// The same for the field characters a paragraph holds as runs of their own.
struct WsRawFieldCase {
  const char* Name;
  std::function<void(TQELCharRuns*)> Build;
  const char* Expected;
};

// In the third row the leading end is dropped, and the open field then gets its end at the close
// of the footer, so "bse" remains. In the last row the finished field must not be taken as the end
// of the open one.
const WsRawFieldCase kWsRawFieldCases[] = {
    {"a whole field", [](TQELCharRuns* r) { r->AddComplexField(u"7", u"PAGE"); }, "bse"},
    {"an end alone", [](TQELCharRuns* r) { r->EndTOC(); }, ""},
    {"an end before a begin that stays open",
     [](TQELCharRuns* r) {
       r->EndTOC();
       r->BeginTOC(u"", u"\\o");
     },
     "bse"},
    {"two fields, the second left open",
     [](TQELCharRuns* r) {
       r->AddComplexField(u"7", u"PAGE");
       r->BeginTOC(u"", u"\\o");
     },
     "bsebse"},
};

TEST(WsStories, FieldCharactersStayBalancedInEachPart)
{
  for (const WsRawFieldCase& c : kWsRawFieldCases) {
    SCOPED_TRACE(c.Name);
    WsDoc d;
    TQELLogDocEditor* footer = d.Doc->GetFooters()->AddDefault();
    ASSERT_NE(footer, nullptr);
    c.Build(footer->AppendPara(u"Foot")->GetCharRuns());
    const std::string package = WsWrite(d.Doc.get());
    EXPECT_EQ(WsFieldMarkers(WsPartStartingWith(package, "word/footer")), c.Expected);
    // The body has no field, so an end added for the footer must not turn up in it.
    EXPECT_EQ(WsFieldMarkers(WsMain(package)), "");
  }
}

// A right-to-left document holds the runs of its right-to-left paragraphs
// in visual order and the writer turns each such paragraph around: no
// marker of a field is lost on the way, and a field whose begin stands
// before its end keeps begin, separator and end in that order.
TEST(WsStories, RightToLeftFieldsKeepEveryMarker)
{
  WsDoc d;
  // Both the section and the paragraph are marked right-to-left, the setting in which the writer
  // turns a paragraph's runs around.
  d.Doc->GetSEP()->FBiDi = true;
  d.Para->AddPAPX()->FRTL = true;
  // A begin, a separator and an end of one linked chain, all in the same paragraph.
  TQELCharRunLinked* first = d.Para->GetCharRuns()->AddLinked(nullptr, new TQELComplexField(nullptr), acrltComplexField);
  first->AddNext(nullptr, d.Para->GetCharRuns());
  first->AddNext(nullptr, d.Para->GetCharRuns());
  TQELLogPara* second = d.Doc->AppendPara(u"More");
  second->AddPAPX()->FRTL = true;
  // The second paragraph has its field as separate field characters and not as a linked chain, so
  // both ways of holding a field go through the reversal.
  second->GetCharRuns()->AddComplexField(u"7", u"PAGE");
  const std::string xml = WsMain(WsWrite(d.Doc.get()));
  // Six markers in this order show that none was lost and that neither field was written back to
  // front.
  EXPECT_EQ(WsFieldMarkers(xml), "bsebse") << xml;
}

}  // namespace
