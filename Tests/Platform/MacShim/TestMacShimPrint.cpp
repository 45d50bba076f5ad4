// The PrintCore stand-in: a print session writes a PDF file whose pages
// take the sizes of their formats; outside programs judge the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OracleSupport.h"
#include "Platform/MacShim/MacShim.h"
#include "TestSupport.h"

namespace {

// Draws AText in Arial at size 14 with its baseline starting at (AX, AY), y counted downwards. The
// text matrix it sets stays in force on the context afterwards.
void PrintShowText(CGContextRef C, const char* AText, double AX, double AY)
{
  CFStringRef name = CFStringCreateWithCString(nullptr, "Arial", kCFStringEncodingUTF8);
  CTFontRef font = CTFontCreateWithName(name, 14, nullptr);
  CFStringRef s = CFStringCreateWithCString(nullptr, AText, kCFStringEncodingUTF8);
  CFMutableAttributedStringRef a = CFAttributedStringCreateMutable(nullptr, 0);
  // The attributed string starts empty. The text has to go in first, because the font attribute is
  // then laid over the range of its characters.
  CFAttributedStringReplaceString(a, CFRangeMake(0, 0), s);
  CFAttributedStringSetAttribute(a, CFRangeMake(0, CFStringGetLength(s)), kCTFontAttributeName, font);
  CTLineRef line = CTLineCreateWithAttributedString(a);
  // The page is flipped (y down): the text matrix turns the glyphs upright.
  CGContextSetTextMatrix(C, CGAffineTransformMakeScale(1, -1));
  // In Core Graphics the text position is the translation part of the text matrix, so setting the
  // matrix afterwards would overwrite it.
  CGContextSetTextPosition(C, AX, AY);
  CTLineDraw(line, C);
  // Each object came from a Create call, so this function owns one reference to each and gives it
  // up once the line is drawn.
  for (CFTypeRef o : {static_cast<CFTypeRef>(line), static_cast<CFTypeRef>(a), static_cast<CFTypeRef>(s),
                      static_cast<CFTypeRef>(font), static_cast<CFTypeRef>(name)})
    CFRelease(o);
}

TEST(MacShimPrint, APrintSessionWritesPagesOfTheirOwnSizes)
{
  // Outside programs judge the result, so the test stops here if one of them is missing.
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  const std::string path = qeltest::TempDir() + "/session.pdf";
  PMPrintSession ses = nullptr;
  PMPageFormat a4 = nullptr, letter = nullptr;
  ASSERT_EQ(PMCreateSession(&ses), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&a4, 595.35, 841.95), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&letter, 612, 792), noErr);
  // Landscape swaps the sides: 612 x 792 becomes 792 x 612, which pdfinfo must later report for
  // page 2.
  ASSERT_EQ(PMSetOrientation(letter, kPMLandscape, false), noErr);
  PMRect paper;
  ASSERT_EQ(PMGetAdjustedPaperRect(letter, &paper), noErr);
  EXPECT_DOUBLE_EQ(paper.right, 792);
  EXPECT_DOUBLE_EQ(paper.bottom, 612);
  CGContextRef none = nullptr;
  // No page is open yet, so there is no context to give out. The status of these early calls stays
  // with the session: later calls that succeed do not clear it, as the PMSessionError check shows.
  EXPECT_EQ(PMSessionGetCGGraphicsContext(ses, &none), kPMOutOfScope);
  EXPECT_EQ(PMSessionBeginPageNoDialog(ses, a4, nullptr), kPMOutOfScope);  // no document yet
  // From here the order matters: destination, document, then for each page begin, fetch the
  // context, draw and end, and last the end of the document.
  ASSERT_EQ(PMSessionSetDestinationPDFFile(ses, path.c_str()), noErr);
  ASSERT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, a4), noErr);
  const char* texts[] = {"First page on A4", "Second page in landscape"};
  PMPageFormat formats[] = {a4, letter};
  CGContextRef first = nullptr;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(PMSessionBeginPageNoDialog(ses, formats[i], nullptr), noErr);
    CGContextRef page = nullptr;
    ASSERT_EQ(PMSessionGetCGGraphicsContext(ses, &page), noErr);
    ASSERT_NE(page, nullptr);
    if (i == 0) first = page;
    EXPECT_EQ(page, first);  // one context for the document: a device keeps it across pages
    CGContextSetRGBFillColor(page, 0.9, 0.9, 0.9, 1);
    CGContextFillRect(page, CGRectMake(0, 0, 100, 40));
    PrintShowText(page, texts[i], 72, 72);
    CGContextSaveGState(page);  // left open: must not reach the next page
    // If this clip of one unit carried over, it would cut off nearly all of the next page,
    // including the text at (72, 72).
    CGContextClipToRect(page, CGRectMake(0, 0, 1, 1));
    ASSERT_EQ(PMSessionEndPageNoDialog(ses), noErr);
  }
  ASSERT_EQ(PMSessionEndDocumentNoDialog(ses), noErr);
  // The count can still be read after the document has ended.
  EXPECT_EQ(QELPMSessionPageCount(ses), 2);
  EXPECT_EQ(PMSessionError(ses), kPMOutOfScope);  // the early calls above
  PMRelease(a4);
  PMRelease(letter);
  PMRelease(ses);

  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe();
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", "2", path});
  // The search strings contain pdfinfo's own column spacing. The newline after the 2 keeps a count
  // such as 20 from matching.
  EXPECT_NE(info.Out.find("Pages:           2\n"), std::string::npos) << info.Out;
  // The options -f and -l make pdfinfo print a size for each page, so both formats can be told
  // apart.
  EXPECT_NE(info.Out.find("Page    1 size:  595.35 x 841.95 pts"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("Page    2 size:  792 x 612 pts"), std::string::npos) << info.Out;
  // The final dash sends the text to standard output, where the test picks it up.
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", "-layout", path, "-"});
  EXPECT_NE(text.Out.find("First page on A4"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Second page in landscape"), std::string::npos) << text.Out;
  const qeltest::ProgramResult fonts = qeltest::RunProgram({"pdffonts", path});
  // Arial was asked for, but the embedded face is Liberation Sans. A substring search is used
  // because embedded subsets carry a prefix before the font name.
  EXPECT_NE(fonts.Out.find("LiberationSans"), std::string::npos) << fonts.Out;
}

// A session let go in the middle of a page still leaves a complete file.
TEST(MacShimPrint, ReleasingAnOpenSessionFinishesTheFile)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  const std::string path = qeltest::TempDir() + "/abandoned.pdf";
  PMPrintSession ses = nullptr;
  PMPageFormat f = nullptr;
  ASSERT_EQ(PMCreateSession(&ses), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&f, 300, 200), noErr);
  ASSERT_EQ(PMSessionSetDestinationPDFFile(ses, path.c_str()), noErr);
  ASSERT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, f), noErr);
  // The page is given no format of its own, only the document was, and it must still begin.
  ASSERT_EQ(PMSessionBeginPageNoDialog(ses, nullptr, nullptr), noErr);
  CGContextRef page = nullptr;
  // The context is borrowed from the session, so the test does not release it.
  PMSessionGetCGGraphicsContext(ses, &page);
  PrintShowText(page, "Interrupted", 20, 40);
  // Neither the page nor the document has been ended. The release itself has to finish both, or
  // qpdf would find an incomplete file.
  PMRelease(ses);
  PMRelease(f);
  const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe();
}

TEST(MacShimPrint, BadParametersAnswerStatusCodes)
{
  PMPageFormat f = nullptr;
  EXPECT_EQ(PMCreatePageFormatWithPaperSize(&f, 0, 100), kPMInvalidParameter);
  EXPECT_EQ(PMCreatePageFormatWithPaperSize(&f, 1e9, 100), kPMInvalidParameter);
  EXPECT_EQ(PMCreatePageFormatWithPaperSize(&f, NAN, 100), kPMInvalidParameter);
  // The three refused calls, with a zero, a huge and a NaN width, must not have stored a format in
  // f.
  EXPECT_EQ(f, nullptr);
  PMPrintSession ses = nullptr;
  ASSERT_EQ(PMCreateSession(&ses), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&f, 100, 100), noErr);
  EXPECT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, f), kPMInvalidParameter);  // no destination
  // Naming the destination does not open it, so a path in a missing folder is accepted here and
  // fails only when the document begins.
  ASSERT_EQ(PMSessionSetDestinationPDFFile(ses, "/nonexistent-folder/x.pdf"), noErr);
  EXPECT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, f), kPMGeneralError);
  // The failed begin left no document open, so there is neither a page nor a document to end.
  EXPECT_EQ(PMSessionEndPageNoDialog(ses), kPMOutOfScope);
  EXPECT_EQ(PMSessionEndDocumentNoDialog(ses), kPMOutOfScope);
  PMRelease(f);
  PMRelease(ses);
}

}  // namespace
