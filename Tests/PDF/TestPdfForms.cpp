// Optional content (layers, radio groups, marked content) and form XObjects
// with a canvas of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/Strings.h"

namespace {

using qelpdftest::CountOf;
using qelpdftest::DeterministicDoc;
using qelpdftest::SaveToString;
using qelpdftest::SaveToTempFile;

// Tests layers and reusable form drawings by building small documents, then inspecting the
// engine's object tree, the saved bytes, and pages rendered by poppler. Groups live in the
// catalog's OCProperties dictionary: OCGs lists them, while its D dictionary holds their order,
// the hidden ones and the radio groups. Optional content has to be switched on before a group is
// created, since otherwise creation answers null and nothing is written. FormsOCArray,
// FormsOrderText and FormsHolds read that structure, and FormsRender turns a page into pixels for
// checking what a viewer shows.
std::unique_ptr<TPdfDocument> FormsLayerDoc()
{
  auto doc = DeterministicDoc();
  doc->SetUseOptionalContent(true);
  return doc;
}

TPdfDictionary* FormsOCDefaults(TPdfDocument& ADoc)
{
  TPdfDictionary* oc = ADoc.GetRoot()->GetData()->PdfDictionaryByName("OCProperties");
  return oc ? oc->PdfDictionaryByName("D") : nullptr;
}

// OCGs sits directly in OCProperties, while the other keys are looked up in its D dictionary. The
// dictionaries must already exist, as neither path tests for null.
TPdfArray* FormsOCArray(TPdfDocument& ADoc, const char* AKey)
{
  if (std::string(AKey) == "OCGs")
    return ADoc.GetRoot()->GetData()->PdfDictionaryByName("OCProperties")->PdfArrayByName("OCGs");
  return FormsOCDefaults(ADoc)->PdfArrayByName(AKey);
}

// The order as text: groups by their names, nested arrays in brackets.
std::string FormsOrderText(TPdfArray* AOrder)
{
  // Recurses into nested arrays, so a group A with child A1, followed by B, reads "[A [A1] B]".
  // Anything that is neither an array nor a group becomes "?", which makes the comparison fail
  // visibly.
  std::string s = "[";
  for (int32_t i = 0; i < AOrder->ItemCount(); ++i) {
    if (i) s += " ";
    TPdfObject* item = AOrder->Items(i);
    if (auto* a = dynamic_cast<TPdfArray*>(item))
      s += FormsOrderText(a);
    else if (auto* g = dynamic_cast<TPdfOptionalContentGroup*>(item))
      s += U8(g->PdfTextStringValueByName("Name"));
    else
      s += "?";
  }
  return s + "]";
}

// Compares object identity, not names, and looks only at the array's direct items, so a group
// inside a nested array is not found.
bool FormsHolds(TPdfArray* AArray, TPdfObject* AItem)
{
  for (int32_t i = 0; i < AArray->ItemCount(); ++i)
    if (AArray->Items(i) == AItem) return true;
  return false;
}

TEST(PdfOptionalContent, WithoutOptionalContentNothingIsMade)
{
  auto doc = DeterministicDoc();
  EXPECT_EQ(doc->CreateOptionalContentGroup(nullptr, u"Layer", true), nullptr);
  doc->CreateOptionalContentRadioGroup({nullptr});
  EXPECT_EQ(doc->GetRoot()->GetData()->ValueByName("OCProperties"), nullptr);
  // Marked content writes nothing either.
  doc->AddPage();
  // With optional content off, even the null group writes no operators; with it on, the same calls
  // write an unnamed BMC and EMC pair.
  doc->GetCanvas()->BeginMarkedContent(nullptr);
  doc->GetCanvas()->EndMarkedContent();
  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(pdf.find("BMC"), std::string::npos);
  EXPECT_EQ(pdf.find("EMC"), std::string::npos);
}

TEST(PdfOptionalContent, VisibleAndHiddenGroups)
{
  auto doc = FormsLayerDoc();
  TPdfOptionalContentGroup* shown = doc->CreateOptionalContentGroup(nullptr, u"Shown", true);
  TPdfOptionalContentGroup* hidden = doc->CreateOptionalContentGroup(nullptr, u"Hidden", false);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(shown->getTypeOf(), "OCG");
  EXPECT_EQ(shown->PdfTextStringValueByName("Name"), u"Shown");
  // A positive object number means the group is an indirect object, which the several arrays can
  // refer to.
  EXPECT_GT(shown->GetObjectNumber(), 0);
  // Visibility changes only the OFF array: both groups are listed and ordered, but just the hidden
  // one is switched off.
  struct {
    const char* Array;
    bool Shown, Hidden;
  } rows[] = {{"OCGs", true, true}, {"Order", true, true}, {"OFF", false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Array);
    TPdfArray* a = FormsOCArray(*doc, r.Array);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FormsHolds(a, shown), r.Shown);
    EXPECT_EQ(FormsHolds(a, hidden), r.Hidden);
  }
}

TEST(PdfOptionalContent, ChildrenNestAfterTheirParent)
{
  auto doc = FormsLayerDoc();
  TPdfOptionalContentGroup* a = doc->CreateOptionalContentGroup(nullptr, u"A", true);
  TPdfOptionalContentGroup* b = doc->CreateOptionalContentGroup(nullptr, u"B", true);
  // The array is fetched once and read again after each later call, so new groups must be added to
  // this same object.
  TPdfArray* order = FormsOCArray(*doc, "Order");
  // B already follows A, so the child array has to be inserted between them, not appended. The
  // second child, A2, must then join that existing array.
  TPdfOptionalContentGroup* a1 = doc->CreateOptionalContentGroup(a, u"A1", true);
  EXPECT_EQ(FormsOrderText(order), "[A [A1] B]");
  doc->CreateOptionalContentGroup(a, u"A2", false);
  EXPECT_EQ(FormsOrderText(order), "[A [A1 A2] B]");
  // A parent found only inside a nested array.
  doc->CreateOptionalContentGroup(a1, u"A1x", true);
  EXPECT_EQ(FormsOrderText(order), "[A [A1 [A1x] A2] B]");
  doc->CreateOptionalContentGroup(b, u"B1", true);
  EXPECT_EQ(FormsOrderText(order), "[A [A1 [A1x] A2] B [B1]]");
  // A parent that is not in the order: the child joins the groups only.
  auto stray = std::make_unique<TPdfOptionalContentGroup>(doc->GetXref());
  TPdfOptionalContentGroup* orphan = doc->CreateOptionalContentGroup(stray.get(), u"Orphan", true);
  EXPECT_EQ(FormsOrderText(order), "[A [A1 [A1x] A2] B [B1]]");
  EXPECT_TRUE(FormsHolds(FormsOCArray(*doc, "OCGs"), orphan));
}

TEST(PdfOptionalContent, RadioGroupsSkipNil)
{
  auto doc = FormsLayerDoc();
  TPdfOptionalContentGroup* a = doc->CreateOptionalContentGroup(nullptr, u"A", true);
  TPdfOptionalContentGroup* b = doc->CreateOptionalContentGroup(nullptr, u"B", false);
  TPdfArray* rb = FormsOCArray(*doc, "RBGroups");
  // A list with nothing but nulls, or no entries at all, must not leave an empty radio group
  // behind.
  doc->CreateOptionalContentRadioGroup({nullptr, nullptr});
  doc->CreateOptionalContentRadioGroup({});
  EXPECT_EQ(rb->ItemCount(), 0);
  // The null between the two groups is dropped and their order is kept.
  doc->CreateOptionalContentRadioGroup({a, nullptr, b});
  ASSERT_EQ(rb->ItemCount(), 1);
  EXPECT_EQ(FormsOrderText(dynamic_cast<TPdfArray*>(rb->Items(0))), "[A B]");
}

TEST(PdfOptionalContent, MarkedContentNamesTheGroupInThePageResources)
{
  auto doc = FormsLayerDoc();
  TPdfOptionalContentGroup* g = doc->CreateOptionalContentGroup(nullptr, u"Layer", true);
  TPdfPage* page = doc->AddPage();
  TPdfCanvas* c = doc->GetCanvas();
  c->BeginMarkedContent(g);
  c->Rectangle(10, 10, 20, 20);
  c->Fill();
  c->EndMarkedContent();
  // A null group still opens a marked section when optional content is on, but without a property
  // name, so the Begin and End calls stay paired in the page content.
  c->BeginMarkedContent(nullptr);
  c->EndMarkedContent();
  // The resource name is built from the group's object number, and the same name must appear in
  // the page's Properties and in the BDC operator, or a viewer could not tell which layer the
  // content belongs to.
  const std::string name = "oc" + std::to_string(g->GetObjectNumber());
  TPdfDictionary* props = page->GetResources("Properties");
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->ValueByName(name), g);
  const std::string pdf = SaveToString(*doc);
  EXPECT_NE(pdf.find("/OC /" + name + " BDC\n10 10 20 20 re\nf\nEMC\n/OC BMC\nEMC\n"), std::string::npos);
}

// Renders page 1 at 18 pixels per inch as PPM; answers the pixels.
struct TFormsRaster {
  // A width of 0 means that rendering or parsing failed. At does not check its bounds, so callers
  // assert the width before reading a pixel.
  int Width = 0, Height = 0;
  std::string Rgb;
  uint32_t At(int AX, int AY) const
  {
    // Rows run from the top with three bytes per pixel: in an image 36 wide, pixel (9, 9) starts
    // at byte (9 * 36 + 9) * 3 = 999.
    const size_t i = (size_t(AY) * size_t(Width) + size_t(AX)) * 3;
    // The result is 0xRRGGBB, the reverse of the byte order SetRGBFillColor takes. The casts to
    // uint8_t keep bytes above 127 from being sign-extended over the other channels.
    return (uint32_t(uint8_t(Rgb[i])) << 16) | (uint32_t(uint8_t(Rgb[i + 1])) << 8) | uint8_t(Rgb[i + 2]);
  }
};

// The resolution comes from the caller. No output name is passed to pdftoppm, so the image arrives
// on its standard output.
TFormsRaster FormsRender(const std::string& APdf, int AResolution)
{
  TFormsRaster r;
  const qeltest::ProgramResult res =
      qeltest::RunProgram({"pdftoppm", "-r", std::to_string(AResolution), "-f", "1", "-l", "1", APdf});
  if (!res.Succeeded()) {
    ADD_FAILURE() << res.Describe();
    return r;
  }
  // "P6\n<w> <h>\n255\n" then the pixels.
  const std::string& o = res.Out;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < o.size() && isspace(uint8_t(o[pos]))) ++pos;
    const size_t start = pos;
    while (pos < o.size() && !isspace(uint8_t(o[pos]))) ++pos;
    return o.substr(start, pos - start);
  };
  if (token() != "P6") return r;
  r.Width = std::stoi(token());
  r.Height = std::stoi(token());
  // Reads past the maximum colour value, leaving pos on the whitespace that ends the header.
  token();
  // Exactly one whitespace byte is skipped, because the first pixel may itself hold a value that
  // looks like whitespace.
  r.Rgb = o.substr(pos + 1);
  // Truncated pixel data is reported as a zero size, so the caller's width assertion stops the
  // test before At reads past the end.
  if (r.Rgb.size() < size_t(r.Width) * size_t(r.Height) * 3) r.Width = r.Height = 0;
  return r;
}

TEST(PdfOptionalContent, JudgesSeeTheLayersAndHideTheHiddenOne)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  auto doc = FormsLayerDoc();
  // 144 by 72 points is 2 by 1 inches, or 36 by 18 pixels at 18 per inch. Each layer fills one
  // half, so pixels (9, 9) and (27, 9) lie in the middle of the left and the right square.
  doc->SetDefaultPageWidth(144);
  doc->SetDefaultPageHeight(72);
  TPdfOptionalContentGroup* shown = doc->CreateOptionalContentGroup(nullptr, u"Shown", true);
  TPdfOptionalContentGroup* hidden = doc->CreateOptionalContentGroup(nullptr, u"Hidden", false);
  doc->AddPage();
  TPdfCanvas* c = doc->GetCanvas();
  c->BeginMarkedContent(shown);
  c->SetRGBFillColor(0xFF0000);  // blue (0x00BBGGRR)
  c->Rectangle(0, 0, 72, 72);
  c->Fill();
  c->EndMarkedContent();
  c->BeginMarkedContent(hidden);
  c->SetRGBFillColor(0x0000FF);  // red
  c->Rectangle(72, 0, 72, 72);
  c->Fill();
  c->EndMarkedContent();
  const std::string path = SaveToTempFile(*doc, "forms-layers.pdf");

  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  const qeltest::ProgramResult json = qeltest::RunProgram({"qpdf", "--json=1", "--json-key=objects", path});
  ASSERT_TRUE(json.Succeeded()) << json.Describe();
  for (const char* key : {"\"/OCProperties\"", "\"/Order\"", "\"/OFF\"", "\"/OCGs\"", "\"/OCG\"", "\"/Properties\""})
    EXPECT_NE(json.Out.find(key), std::string::npos) << key;
  EXPECT_NE(json.Out.find("Hidden"), std::string::npos);

  const TFormsRaster img = FormsRender(path, 18);
  ASSERT_EQ(img.Width, 36);
  EXPECT_EQ(img.At(9, 9), 0x0000FFu) << "the shown layer is drawn";
  EXPECT_EQ(img.At(27, 9), 0xFFFFFFu) << "the hidden layer is left out";
}

TEST(PdfFormWithCanvas, DrawnTwiceIsOneObjectShownTwice)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  auto doc = DeterministicDoc();
  doc->AddPage();
  // The form has a canvas separate from the page's, so its text and image are recorded once,
  // however often the form is drawn.
  auto* form = new TPdfFormWithCanvas(doc.get(), 200, 60);
  TPdfCanvas* fc = form->GetCanvas();
  ASSERT_NE(fc, nullptr);
  fc->SetFont("Arial", 12, 0);
  fc->TextOut(2, 5, "Stamped");
  // An image inside the form is named in the form's own resources.
  TPdfBitmap red(2, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      // A 24-bit scan line stores blue, green, red, so setting the third byte gives a red pixel.
      red.ScanLine(y)[3 * x] = 0;
      red.ScanLine(y)[3 * x + 1] = 0;
      red.ScanLine(y)[3 * x + 2] = 255;
    }
  const std::string image = doc->CreateOrGetImage(red);
  fc->DrawXObject(120, 5, 50, 50, image);
  // Closing ends drawing into the form, after which its canvas is null; this is done before the
  // form is registered and stamped on the page.
  form->CloseCanvas();
  EXPECT_EQ(form->GetCanvas(), nullptr);
  doc->AddXObject("Stamp", form);
  TPdfCanvas* c = doc->GetCanvas();
  c->DrawXObject(50, 700, 1, 1, "Stamp");
  c->DrawXObject(50, 400, 1, 1, "Stamp");
  // The page names the form's font among its own.
  TPdfDictionary* pageFonts = doc->GetRawPages()[0]->GetResources("Font");
  ASSERT_NE(pageFonts, nullptr);
  // The page itself never selects a font, so its entries can only have come from the form.
  EXPECT_EQ(pageFonts->ItemCount(), form->GetFontList()->ItemCount());
  EXPECT_GT(pageFonts->ItemCount(), 0);

  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(CountOf(pdf, "/Subtype/Form"), 1u);
  EXPECT_NE(pdf.find("/BBox[0 0 200 60]"), std::string::npos);
  // The image is invoked once, inside the form's content, while the page invokes the form twice.
  EXPECT_EQ(CountOf(pdf, "/" + image + " Do"), 1u);
  EXPECT_NE(pdf.find("[1 0 0 1 0 0]"), std::string::npos);
  EXPECT_EQ(CountOf(pdf, "/Stamp Do"), 2u);

  const std::string path = qeltest::TempDir() + "/forms-twice.pdf";
  qeltest::WriteFile(path, pdf);
  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", path, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_EQ(CountOf(text.Out, "Stamped"), 2u) << text.Out;
  // Both copies show the image (red), the page between them does not.
  const TFormsRaster img = FormsRender(path, 36);
  ASSERT_EQ(img.Width, 298);
  // At 36 pixels per inch a point is half a pixel. The image covers x 170 to 220 and, in the upper
  // stamp, y 705 to 755, so its centre (195, 730) lands near pixel (97, 56) on an A4 page 842
  // points high. The lower stamp is 300 points down, or 150 pixels, at row 205; row 130 lies
  // between the two.
  EXPECT_EQ(img.At(97, 55), 0xFF0000u);
  EXPECT_EQ(img.At(97, 205), 0xFF0000u);
  EXPECT_EQ(img.At(97, 130), 0xFFFFFFu);
}

}  // namespace
