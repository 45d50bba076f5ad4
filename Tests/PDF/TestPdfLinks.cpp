// Links, bookmarks, destinations and outlines.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine.h"
#include "OracleSupport.h"
#include "PdfTestSupport.h"

namespace {

using qelpdftest::DeterministicDoc;
using qelpdftest::ObjectText;
using qelpdftest::SaveToString;

// The written text of an annotation in a saved document.
std::string AnnotationText(const std::string& APdf, TPdfDictionary* AAnnotation)
{
  // The lookup goes by object number alone, so AAnnotation must belong to the document that was
  // saved as APdf; the same number in another file is another object.
  return ObjectText(APdf, AAnnotation->GetObjectNumber());
}

// A link may name a bookmark before the bookmark exists. Three links ask for "later", two from
// page 1 before it is made and one after it, and all must end with the same destination, while the
// link to "never" must drop out of the saved page.
TEST(PdfLinks, LinksReceiveTheirBookmarkWhenItComes)
{
  auto doc = DeterministicDoc();
  TPdfPage* first = doc->AddPage();
  TPdfDictionary* early1 = doc->CreateLink(PdfRect(1, 2, 3, 4), "later");
  TPdfDictionary* early2 = doc->CreateLink(PdfRect(5, 6, 7, 8), "later");
  TPdfDictionary* orphan = doc->CreateLink(PdfRect(5, 6, 7, 8), "never");
  doc->AddPage();
  // Made after the second AddPage, so the bookmark lies on page 2; the early links on page 1
  // therefore prove that the target page is the bookmark's and not the link's own.
  doc->CreateBookMark(700, "later");
  TPdfDictionary* after = doc->CreateLink(PdfRect(9, 10, 11, 12), "later");
  const std::string pdf = SaveToString(*doc);
  // References are compared as text in the form "N 0 R", so the object number is read from the
  // document after saving and not assumed.
  const std::string page2 = std::to_string(doc->GetRawPages()[1]->GetObjectNumber()) + " 0 R";
  for (TPdfDictionary* link : {early1, early2, after}) {
    const std::string text = ObjectText(pdf, link->GetObjectNumber());
    // The array holds left 0, the bookmark's top 700 and zoom 0, which in PDF keeps the reader's
    // current zoom.
    EXPECT_NE(text.find("/Dest[" + page2 + "/XYZ 0 700 0]"), std::string::npos) << text;
  }
  EXPECT_EQ(ObjectText(pdf, orphan->GetObjectNumber()).find("/Dest"), std::string::npos);
  // The whole object is compared here, so an additional key or another order of keys fails as
  // well, which the searches above would let through.
  EXPECT_EQ(ObjectText(pdf, early1->GetObjectNumber()),
            "<</Type/Annot/Subtype/Link/F 4/Rect[1 2 3 4]/Dest[" + page2 + "/XYZ 0 700 0]>>");
  // A link whose bookmark never came goes nowhere: it is not on its page,
  // and the warnings name the bookmark.
  const std::string page1 = ObjectText(pdf, first->GetObjectNumber());
  // Each reference starts with a space as separator. The first one follows the bracket directly,
  // hence substr(1) below; the closing bracket right after early2 proves that the orphan is not
  // listed.
  const auto ref = [](TPdfDictionary* A) { return " " + std::to_string(A->GetObjectNumber()) + " 0 R"; };
  EXPECT_NE(page1.find("/Annots[" + ref(early1).substr(1) + ref(early2) + "]"), std::string::npos) << page1;
  // Exactly one warning: links that found their bookmark late must not leave one behind.
  ASSERT_EQ(doc->GetWarnings().size(), 1u);
  EXPECT_NE(doc->GetWarnings()[0].find(u"(1): \"never\""), std::u16string::npos);
  // The bookmark is a named destination of the file.
  EXPECT_NE(pdf.find("/Names<</Dests<</Names[(later)[" + page2 + "/XYZ 0 700 0]]>>>>"), std::string::npos);
}

// Links written by the annotation object itself, judged by qpdf in each
// form a file takes: classic cross-reference table, object streams (where
// the annotations are written inside another object), and encrypted.
TEST(PdfLinks, LinksJumpInEveryFileForm)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  struct TCase {
    const char* Name;
    bool ObjectStreams;
    const char* Password;
  };
  // The three forms share one body and one expected result, so a difference between them can only
  // come from how the file is written.
  const TCase cases[] = {{"classic", false, ""}, {"objstm", true, ""}, {"rc4", false, "reader"}};
  std::vector<std::pair<std::string, std::string>> files;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first character of Password decides: a zero byte means no encryption object, and the
    // same test below leaves out qpdf's password argument. For the encrypted case "reader" is the
    // user password, the one handed to qpdf and LinkFacts.
    auto doc = DeterministicDoc(false, *c.Password ? TPdfEncryption::New(elRC4_128, u"reader", u"owner", 0xFF) : nullptr);
    doc->SetGeneratePDF15File(c.ObjectStreams);
    doc->AddPage();
    // Each link has its own top edge (800, 780, 760, 740 and 720.5), which is how the facts
    // further down tell the links apart.
    doc->CreateLink(PdfRect(10, 800, 90, 790), "later");
    doc->CreateLink(PdfRect(10, 780, 90, 770), "later", abDashed, 2);
    doc->CreateHyperLink(PdfRect(10, 760, 90, 750), "http://example.com/");
    doc->CreateLink(PdfRect(10, 740, 90, 730), "never");
    doc->AddPage();
    doc->CreateBookMark(700, "later");
    doc->CreateLink(PdfRect(10, 720.5f, 90, 710), "later");
    const std::string file = qelpdftest::SaveToTempFile(*doc, std::string("links-") + c.Name + ".pdf");
    std::vector<std::string> argv = {"qpdf", "--check"};
    if (*c.Password) argv.push_back(std::string("--password=") + c.Password);
    argv.push_back(file);
    const qeltest::ProgramResult check = qeltest::RunProgram(argv);
    // The phrase is required besides the exit status, so a run that merely ended well without
    // reporting a finished check does not pass.
    EXPECT_TRUE(check.Succeeded() && check.Out.find("No syntax or stream encoding errors found") != std::string::npos)
        << check.Describe() << check.Out;
    // The password travels with the path because the judge has to open the encrypted file too.
    files.emplace_back(file, c.Password);
  }
  // The two links before the bookmark and the one after it jump to it; the
  // address link has no destination; the orphan is gone.
  const std::vector<std::string> expected = {"page 1 842",     "link 1 800 2 700", "link 1 780 2 700",
                                             "link 1 760 0 0", "page 2 842",       "link 2 720.5 2 700",
                                             "dest later 2 700"};
  const std::vector<std::vector<std::string>> facts = qelpdftest::LinkFacts(files);
  // Files were added in the order of the cases, so one index serves facts, files and case names.
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(facts[i], expected) << cases[i].Name;
}

TEST(PdfLinks, NamedDestinationsInByteOrder)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  // The names are made in an order that is neither sorted nor reversed. By byte value B is 0x42, _
  // is 0x5F, a is 0x61 and b is 0x62, so the tree must hold B, _Toc1, a, b; a sort that ignores
  // case would put the names differently.
  for (const char* name : {"b", "B", "a", "_Toc1"}) doc->CreateBookMark(10, name);
  const std::string pdf = SaveToString(*doc);
  // Searching from the start of the name tree keeps matches in earlier objects from counting.
  const size_t at = pdf.find("/Dests<</Names[");
  ASSERT_NE(at, std::string::npos);
  // A name tree's keys are sorted by their bytes.
  EXPECT_LT(pdf.find("(B)", at), pdf.find("(_Toc1)", at));
  EXPECT_LT(pdf.find("(_Toc1)", at), pdf.find("(a)", at));
  EXPECT_LT(pdf.find("(a)", at), pdf.find("(b)", at));
}

// Readers search a node of a name tree from its start: the named
// destinations are a balanced tree of indirect nodes of at most 64 names
// or kids, each with the limits of its keys, all leaves equally deep.
TEST(PdfLinks, NamedDestinationsAreABalancedNameTree)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  // The script reads each file through qpdf's JSON, where a string node is a reference and a
  // dictionary is a direct object. walk returns the keys of a subtree in tree order, so a node's
  // limits must equal the first and last key returned. /Names alternates key and value, hence 128
  // entries for 64 names. For each file it prints the key count, the greatest leaf depth, and "ok"
  // or the sorted problems. A kid without keys makes keys[0] raise, which fails the run.
  static const char* const kJudge = R"(
import json, subprocess, sys
for path in sys.argv[1:]:
    j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True).stdout)
    objs = j["qpdf"][1]
    val = lambda ref: objs["obj:" + ref]["value"]
    cat = [o["value"] for o in objs.values() if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Catalog"][0]
    problems, depths = set(), set()
    def walk(node, depth):
        if depth > 0 and not isinstance(node, str): problems.add("direct kid")
        n = val(node) if isinstance(node, str) else node
        keys = []
        if "/Names" in n:
            depths.add(depth)
            keys += n["/Names"][0::2]
            if len(n["/Names"]) > 128: problems.add("wide leaf")
        if len(n.get("/Kids", [])) > 64: problems.add("wide node")
        for kid in n.get("/Kids", []): keys += walk(kid, depth + 1)
        if depth == 0 and "/Limits" in n: problems.add("limits on the root")
        if depth > 0 and n.get("/Limits") != [keys[0], keys[-1]]: problems.add("wrong limits")
        return keys
    keys = walk(cat["/Names"]["/Dests"], 0)
    if keys != sorted(keys) or len(set(keys)) != len(keys): problems.add("keys out of order")
    if len(depths) != 1: problems.add("unbalanced")
    print(len(keys), max(depths), " ".join(sorted(problems)) or "ok")
)";
  struct TCase {
    int Count;
    const char* Expected;  // names, depth of the leaves, problems
  };
  // The counts sit on the edges of the tree: 64 names still fit in the root, 65 need leaves below
  // it, and 4097 is 64 * 64 + 1, one more than two levels can hold, so the leaves move to depth 2.
  const TCase cases[] = {{1, "1 0 ok"}, {64, "64 0 ok"}, {65, "65 1 ok"}, {4097, "4097 2 ok"}};
  // The paths are appended after the script, so a single Python run judges all files.
  std::vector<std::string> argv = {qeltest::DebianPython(), "-c", kJudge};
  for (const TCase& c : cases) {
    auto doc = DeterministicDoc();
    doc->AddPage();
    // Links on the page to every bookmark, made before the bookmarks.
    for (int i = 0; i < c.Count; ++i) {
      char name[16];
      // Five digits with leading zeros make byte order equal to numeric order: b00009 sorts before
      // b00010. The name takes 6 characters and the terminator, well within the buffer.
      std::snprintf(name, sizeof name, "b%05d", i);
      doc->CreateLink(PdfRect(10, 20, 30, 40), name);
    }
    // Made from the last name to the first, so a tree that merely kept the order of creation would
    // come out reversed and be reported.
    for (int i = c.Count - 1; i >= 0; --i) {
      char name[16];
      std::snprintf(name, sizeof name, "b%05d", i);
      // The remainder keeps each top between 0 and 799 however many bookmarks there are.
      doc->CreateBookMark(i % 800, name);
    }
    const std::string file = qelpdftest::SaveToTempFile(*doc, "name-tree-" + std::to_string(c.Count) + ".pdf");
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", file});
    EXPECT_TRUE(check.Succeeded() && check.Out.find("No syntax or stream encoding errors found") != std::string::npos)
        << c.Count << ": " << check.Describe() << check.Out;
    argv.push_back(file);
  }
  const qeltest::ProgramResult judged = qeltest::RunProgram(argv);
  ASSERT_TRUE(judged.Succeeded()) << judged.Describe();
  std::istringstream lines(judged.Out);
  // The script prints one line per path in argument order, which is the order of the cases.
  for (const TCase& c : cases) {
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, c.Expected) << c.Count << " bookmarks";
  }
  // poppler finds every destination through the tree, and reads the file.
  const std::string largest = argv.back();
  const qeltest::ProgramResult dests = qeltest::RunProgram({"pdfinfo", "-dests", largest});
  ASSERT_TRUE(dests.Succeeded()) << dests.Describe();
  // The first, a middle and the last name; they lie in different leaves, so finding them takes
  // more than one path down the tree.
  for (const char* name : {"\"b00000\"", "\"b02048\"", "\"b04096\""})
    EXPECT_NE(dests.Out.find(name), std::string::npos) << name;
  // The highest name is b04096, so every name begins with b0 and the prefix counts them all.
  EXPECT_EQ(qelpdftest::CountOf(dests.Out, "\"b0"), 4097u);
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", largest, "-"});
  EXPECT_TRUE(text.Succeeded()) << text.Describe();
}

TEST(PdfLinks, BookmarkNamesAreUniqueAndNotEmpty)
{
  auto doc = DeterministicDoc();
  // A bookmark points at a place on a page, so making one before the first AddPage is an invalid
  // operation and not an invalid value.
  EXPECT_THROW(doc->CreateBookMark(10, "a"), EPdfInvalidOperation) << "no page yet";
  doc->AddPage();
  // The name consists of the three characters that PDF strings escape. The error text below must
  // show it as given, without added backslashes.
  doc->CreateBookMark(10, ")(\\");
  // The first name repeats the bookmark just made, the second is empty; both end in the same
  // exception type and the same wording.
  for (const std::string& name : {std::string(")(\\"), std::string()}) {
    try {
      doc->CreateBookMark(20, name);
      ADD_FAILURE() << "no exception for \"" << name << "\"";
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(std::string(e.what()), "Duplicated or void bookmark name \"" + name + "\"");
    }
  }
}

TEST(PdfLinks, BorderStyles)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  // No style is passed, so this annotation shows what the defaults write: no border dictionary at
  // all.
  TPdfDictionary* plain = doc->CreateLink(PdfRect(0, 0, 1, 1), "x");
  TPdfDictionary* dashed = doc->CreateLink(PdfRect(0, 0, 1, 1), "x", abDashed, 2);
  // A solid border of width 0 has to be written out, since PDF takes a missing width as 1. The
  // style letter may stay away because solid is PDF's default, so only /W 0 is expected.
  TPdfDictionary* wide = doc->CreateAnnotation(asTextNotes, PdfRect(0, 0, 1.5f, 1), abSolid, 0);
  const std::string pdf = SaveToString(*doc);
  EXPECT_EQ(AnnotationText(pdf, plain).find("/BS"), std::string::npos) << AnnotationText(pdf, plain);
  EXPECT_NE(AnnotationText(pdf, dashed).find("/BS<</S/D/W 2>>"), std::string::npos) << AnnotationText(pdf, dashed);
  EXPECT_NE(AnnotationText(pdf, wide).find("/Subtype/Text/F 4/BS<</W 0>>/Rect[0 0 1.5 1]"), std::string::npos)
      << AnnotationText(pdf, wide);
}

TEST(PdfLinks, UriActionIsAnEscapedString)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  // The address contains a closing parenthesis, a backslash and an opening parenthesis; unescaped,
  // the first would end the PDF string early.
  TPdfDictionary* link = doc->CreateHyperLink(PdfRect(0, 0, 10, 10), "http://example.com/a)b\\c(d");
  const std::string pdf = SaveToString(*doc);
  const std::string annotation = ObjectText(pdf, link->GetObjectNumber());
  // The action is an object of its own, referred to as "/A N 0 R". The offset 3 skips "/A ", and
  // stoi stops at the space after N.
  const size_t a = annotation.find("/A ");
  ASSERT_NE(a, std::string::npos) << annotation;
  const int action = std::stoi(annotation.substr(a + 3));
  // Each of the three characters gains one backslash: a)b\c(d is written as a\)b\\c\(d. The C++
  // literal doubles every backslash once more.
  EXPECT_EQ(ObjectText(pdf, action), "<</S/URI/URI(http://example.com/a\\)b\\\\c\\(d)>>");
}

TEST(PdfLinks, DestinationArrays)
{
  auto doc = DeterministicDoc();
  doc->AddPage();
  TPdfDestination* d = doc->CreateDestination();
  // Each call writes to a fresh stream and writer, so the text holds just the array as the
  // destination stands at that moment.
  auto text = [&]() {
    TMemoryStream m;
    TPdfWrite w(doc.get(), &m);
    d->GetValue()->WriteTo(w);
    return w.ToPDFString();
  };
  // A new destination has left 0, top 0 and zoom 1. The page's object number is part of the text,
  // so creating objects in another order changes this expectation.
  EXPECT_EQ(text(), "[4 0 R/XYZ 0 0 1]");
  d->SetLeft(-500);
  d->SetTop(30);
  d->SetZoom(2.5f);
  EXPECT_EQ(d->GetLeft(), -1);
  // A negative left is kept as -1, which is not below -100: it is written.
  EXPECT_EQ(text(), "[4 0 R/XYZ -1 30 2.5]");
  // Changing the type keeps the values and only chooses which are written: FitH takes the top, Fit
  // takes none, and FitR below still finds the left and top set earlier.
  d->SetDestinationType(dtFitH);
  EXPECT_EQ(text(), "[4 0 R/FitH 30]");
  d->SetDestinationType(dtFit);
  EXPECT_EQ(text(), "[4 0 R/Fit]");
  d->SetDestinationType(dtFitR);
  d->SetRight(100);
  d->SetBottom(5);
  // A rectangle's value below 0 is not set: null.
  EXPECT_EQ(text(), "[4 0 R/FitR null 5 100 30]");
  // The zoom is checked when it is set, with one value tried below the accepted range and one
  // above it.
  EXPECT_THROW(d->SetZoom(-1), EPdfInvalidValue);
  EXPECT_THROW(d->SetZoom(11), EPdfInvalidValue);
  EXPECT_EQ(d->GetPageWidth(), 595);
}

TEST(PdfOutlines, LevelsMakeATree)
{
  // The first constructor argument turns outlines on; the document at the end of this test lacks
  // them and shows the difference.
  TPdfDocument doc(true, 0, false, nullptr, qelpdftest::FixedFonts());
  doc.SetDeterministic(true);
  doc.AddPage();
  // The levels 1, 2, 2, 1 make a tree of two roots' children: A with two entries below it, then a
  // sibling of A. Parent and neighbours follow from the level alone, since no parent is passed.
  TPdfOutlineEntry* a = doc.CreateOutline(u"A", 1, 100);
  TPdfOutlineEntry* a1 = doc.CreateOutline(u"A.1", 2, 200);
  TPdfOutlineEntry* a2 = doc.CreateOutline(u")(\\", 2, 300);
  // One character outside ASCII and a top with a fraction; the saved text below shows the title in
  // UTF-16 and the top cut to 400, not rounded to 401.
  TPdfOutlineEntry* b = doc.CreateOutline(u"\u0392", 1, 400.7);
  EXPECT_EQ(a1->GetParent(), a);
  EXPECT_EQ(a2->GetParent(), a);
  EXPECT_EQ(a2->GetPrev(), a1);
  EXPECT_EQ(b->GetParent(), doc.GetOutlineRoot());
  EXPECT_EQ(a->GetNext(), b);
  // The root counts the entries of both levels: the two at level 1 and the two below A.
  EXPECT_EQ(doc.GetOutlineRoot()->GetCount(), 4);
  const std::string pdf = SaveToString(doc);
  const std::string root = ObjectText(pdf, doc.GetOutlineRoot()->GetData()->GetObjectNumber());
  // The 25 characters include the slash after the count, so 40 or 41 would not pass for 4.
  EXPECT_EQ(root.substr(0, 25), "<</Type/Outlines/Count 4/");
  EXPECT_NE(ObjectText(pdf, a2->GetData()->GetObjectNumber()).find("/Title(\\)\\(\\\\)"), std::string::npos);
  // Titles beyond ASCII are written in hexadecimal as big-endian UTF-16 after the byte order mark
  // FEFF; U+0392 becomes 0392.
  EXPECT_NE(ObjectText(pdf, b->GetData()->GetObjectNumber()).find("/Title<FEFF0392>"), std::string::npos);
  EXPECT_NE(ObjectText(pdf, b->GetData()->GetObjectNumber()).find("/XYZ 0 400 0]"), std::string::npos);
  EXPECT_NE(pdf.find("/Outlines " + std::to_string(doc.GetOutlineRoot()->GetData()->GetObjectNumber()) + " 0 R"),
            std::string::npos);
  // Without outlines there is no tree to hang entries on.
  auto plain = DeterministicDoc();
  plain->AddPage();
  // CreateOutline answers null here and does not throw, so callers may ask for entries without
  // knowing whether outlines are on. GetOutlineRoot does throw.
  EXPECT_EQ(plain->CreateOutline(u"x", 1, 0), nullptr);
  EXPECT_THROW(plain->GetOutlineRoot(), EPdfInvalidOperation);
}

TEST(PdfOutlines, DeepNestingIsSavedWithoutRecursion)
{
  TPdfDocument doc(true, 0, false, nullptr, qelpdftest::FixedFonts());
  doc.SetDeterministic(true);
  doc.AddPage();
  // Each entry is one level deeper than the one before, giving a single chain of 3000. A save that
  // called itself for each level would need as many nested calls.
  for (int level = 1; level <= 3000; ++level) doc.CreateOutline(u"x", level, -1);
  const std::string pdf = SaveToString(doc);
  EXPECT_NE(pdf.find("/Type/Outlines/Count 3000/"), std::string::npos);
}

TEST(PdfLinks, MetafileCommentRecords)
{
  // Each record opens with the process's 16-byte mark, then the kind.
  const std::string bookmark = GDICommentBookmark("mark");
  // After the 16 bytes of the mark come one byte for the kind and the four letters of the name.
  ASSERT_EQ(bookmark.size(), 16u + 5u);
  const std::string mark = bookmark.substr(0, 16);
  EXPECT_EQ(bookmark.substr(16), std::string("\x01mark", 5));
  // An outline has kind 0, then its level in one byte, then the title: 1 + 1 + 5 bytes. The
  // explicit length is needed because the literal begins with a zero byte.
  EXPECT_EQ(GDICommentOutline("Title", 3), mark + std::string("\x00\x03Title", 7));
  const std::string link = GDICommentLink("b", TPdfIntRect{1, 2, 3, -1}, true);
  // A link holds its kind, four 32-bit numbers with the low byte first (1, 2, 3, -1) and the name:
  // 1 + 16 + 1 = 18 bytes. The literal is split before "b" because b is a hexadecimal digit and
  // would otherwise join the last escape.
  EXPECT_EQ(link, mark + std::string("\x03\x01\0\0\0\x02\0\0\0\x03\0\0\0\xFF\xFF\xFF\xFF" "b", 18));
  // The flag chooses the kind: 3 when true, 2 when false. Byte 16 is the first after the mark.
  EXPECT_EQ(GDICommentLink("b", TPdfIntRect{}, false)[16], '\x02');
  // The mark is no constant a file could carry: not all zeros, not the
  // kind bytes of the records.
  EXPECT_NE(mark, std::string(16, '\0'));
}

}  // namespace
