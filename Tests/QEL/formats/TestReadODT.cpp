// The ODT reader: the structure, text and formatting a LibreOffice-made
// package gives, length and colour values, and packages built here to show
// white space, nesting and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadWriteZIP5.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/formats/xmlODT.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "Platform/StringList.h"
#include "TestSupport.h"

namespace {

// The model's text: one line per paragraph, cells row by row, tabs as TAB,
// line breaks as LF inside the line.
void OdtParasText(TQELLogParas* AParas, std::u16string& AOut)
{
  // Items are handled in document order, and tables recurse through their cells' paragraph lists,
  // so a nested table's lines appear where it stands. The result is flat: it shows the order of
  // the text but not which cell or row a line came from. Tests that care about the grid look at
  // the rows and cells themselves.
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(item);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) OdtParasText(t->GetRows(r)->GetCells(c)->GetParas(), AOut);
      // A table adds no line of its own, only the lines of its cells, so the paragraph code below
      // must not run for it. That code casts to a paragraph without checking.
      continue;
    }
    auto* p = static_cast<TQELLogPara*>(item);
    for (int32_t k = 0; k < p->Count(); ++k) {
      TQELCharRun* run = p->GetItems(k);
      switch (run->Type_()) {
        case acrtText: AOut += run->GetRawText(); break;
        case acrtTab: AOut += u'\t'; break;
        // Breaks of other kinds, like run types not listed here, add nothing to the text. A test
        // comparing this text alone can't notice them.
        case acrtBreak:
          if (static_cast<TQELCharRunBreak*>(run)->FBreakType == acrbtLineBreak) AOut += u'\n';
          break;
        default: break;
      }
    }
    // The line end is added for an empty paragraph too, so an empty cell or paragraph shows as a
    // blank line. A line break inside a paragraph gives the same character: one paragraph holding
    // a, tab, b, break, c reads as "a\tb\nc\n", just as two paragraphs would.
    AOut += u'\n';
  }
}

std::string OdtDocText(TQELLogDocEditor& ADoc)
{
  // The text is gathered as UTF-16, as the model's runs hold it, and turned into UTF-8 once at the
  // end, so expected strings can be plain byte literals.
  std::u16string s;
  OdtParasText(ADoc.GetLogParas(), s);
  return U8(s);
}

// A document editor with the reader's result.
struct OdtLoaded {
  // Errors has to stay declared before Doc. Members are built in the order of declaration and
  // destroyed in reverse, so the collector whose address Doc is given exists before Doc and
  // outlives it.
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

void OdtLoadBytes(OdtLoaded& AInto, const std::string& ABytes)
{
  // The stream and the reader live only for this call, and what the tests look at afterwards is in
  // AInto. Exceptions from LoadFromStream are not caught here, because the tests of bad and
  // encrypted packages expect to receive them.
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  TQELReadODT reader(&AInto.Doc);
  reader.LoadFromStream(in);
}

// A package of the given entries (name, bytes), written by the library's
// own platform-archive back end.
std::string OdtPackage(const std::vector<std::pair<std::u16string, std::string>>& AEntries)
{
  // The order of calls matters: the archive is bound to the output stream first, then the entries
  // are written, then it is closed. A ZIP's directory stands after its entries, so the bytes are
  // taken from the stream only after Close.
  TMemoryStream out;
  auto zip = XLSCreateZipArchive(true);
  zip->SaveToStream(out);
  // Entries are handed over in the order of the vector, so the caller decides which comes first in
  // the package. Names are UTF-16, while contents are raw bytes and need not be text, as the
  // encrypted case below shows.
  for (const auto& [name, bytes] : AEntries) {
    TMemoryStream s;
    s.SetBytes(bytes);
    zip->Write(name, s);
  }
  zip->Close();
  return out.AsString();
}

// These declarations go on the root element that OdtContent writes, so the fragments in the tests
// can use the prefixes without declaring them. The pieces end in a space to keep the joined
// attributes apart, except the last, which the closing bracket follows.
const char* const OdtNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// content.xml with automatic styles AStyles and body AText.
std::string OdtContent(const std::string& AStyles, const std::string& AText)
{
  // Both arguments are pasted in without escaping, so they must be well-formed XML fragments. The
  // leading std::string makes the first plus a string concatenation, since two character pointers
  // can't be added.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + OdtNs +
         "><office:automatic-styles>" + AStyles + "</office:automatic-styles><office:body><office:text>" + AText +
         "</office:text></office:body></office:document-content>";
}

std::string OdtPackageOf(const std::string& AStyles, const std::string& AText)
{
  // The mimetype entry goes first, where the OpenDocument format wants it. There is no styles.xml
  // and no manifest, so the tests built on this helper also require the reader to manage with
  // content.xml alone.
  return OdtPackage({{u"mimetype", "application/vnd.oasis.opendocument.text"},
                     {u"content.xml", OdtContent(AStyles, AText)}});
}

std::string OdtLoadText(const std::string& AStyles, const std::string& AText)
{
  // Each call loads into a new document, so the cases of a table can't affect one another.
  // Messages in the error collector are lost with it; a test that needs them has to keep its own
  // OdtLoaded.
  OdtLoaded d;
  OdtLoadBytes(d, OdtPackageOf(AStyles, AText));
  return OdtDocText(d.Doc);
}

TQELLogPara* OdtFindPara(TQELLogDocEditor& ADoc, const std::u16string& AStart)
{
  // Only paragraphs directly in the body are searched, not those in table cells, and only the
  // first run of each is compared. A start text that runs over into a second run, after a change
  // of format for example, is not found.
  TQELLogParas* paras = ADoc.GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (paras->GetItems(i)->Type_() == alptPara) {
      auto* p = static_cast<TQELLogPara*>(paras->GetItems(i));
      // Searching backwards from position 0 can only match at the start, so this is a prefix test
      // that doesn't scan the rest of the text. The count is checked first because an empty
      // paragraph has no run to ask.
      if (p->Count() > 0 && p->GetItems(0)->GetRawText().rfind(AStart, 0) == 0) return p;
    }
  return nullptr;
}

TQELCharRun* OdtFindRun(TQELLogDocEditor& ADoc, const std::u16string& AText)
{
  // The whole text of a run must match, so a lookup also depends on where the reader splits runs.
  // "Plain " is found only with its trailing space, because the bold word after it starts a new
  // run. If several runs have the same text, the first one in the body is returned.
  TQELLogParas* paras = ADoc.GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (paras->GetItems(i)->Type_() == alptPara) {
      auto* p = static_cast<TQELLogPara*>(paras->GetItems(i));
      for (int32_t k = 0; k < p->Count(); ++k)
        if (p->GetItems(k)->GetRawText() == AText) return p->GetItems(k);
    }
  return nullptr;
}

// ---------------------------------------------------------------------------
// A package LibreOffice wrote (Tests/data/odt/src/mixed.fodt converted).

TEST(ReadODT, LibreOfficePackageGivesParagraphsInOrder)
{
  OdtLoaded d;
  OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/mixed.odt")));
  // The literal is broken after the opening quote's bytes on purpose. A hex escape takes all hex
  // digits that follow it, so without the break the C of "Curly" would be read as part of the
  // escape. The line end after "break:" is a line break within one paragraph.
  EXPECT_EQ(OdtDocText(d.Doc),
            "First heading\n"
            "Plain bold and italic and big and blue and mono end.\n"
            "Spaces:   three, tab:\tafter tab, break:\nnext line.\n"
            "\xE2\x80\x9C" "Curly quotes\xE2\x80\x9D and \xE2\x80\x98single\xE2\x80\x99 \xE2\x80\x94 dash; "
            "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
            "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82.\n"
            "A link text inside.\n"
            "Second heading\n"
            "List item one\nList item two\nNested item\n"
            "Centred paragraph\nRight paragraph\nJustified paragraph\nBold red paragraph\n"
            "Cell A1\nCell B1\nCell A2\nCell B2\n"
            "Inside a section\nLast paragraph.\n");
  // The table is one item of the body, a 2 x 2 table.
  TQELLogParas* paras = d.Doc.GetLogParas();
  // The flat text compared above would be the same if the four cells were plain paragraphs, so the
  // table's place and shape are checked in the model itself.
  int32_t tables = 0;
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (paras->GetItems(i)->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(paras->GetItems(i));
      ++tables;
      // This is an ASSERT because the next two lines reach into rows 0 and 1, which must exist.
      ASSERT_EQ(t->Count(), 2);
      EXPECT_EQ(t->GetRows(0)->Count(), 2);
      EXPECT_EQ(t->GetRows(1)->Count(), 2);
    }
  EXPECT_EQ(tables, 1);
}

TEST(ReadODT, LibreOfficePackageCharacterFormats)
{
  OdtLoaded d;
  OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/mixed.odt")));
  // The zero and empty values mean "don't check", so a case can't demand black: a colour of 0
  // reads as none set.
  struct Case {
    std::u16string Text;
    bool Bold, Italic;
    double Size;             // 0: the model's default
    uint32_t Color;          // 0: none set
    std::u16string Font;     // empty: the model's default
  };
  const Case cases[] = {
      {u"bold", true, false, 0, 0, u""},
      {u"italic", false, true, 0, 0, u""},
      {u"big", false, false, 18, 0, u""},
      {u"blue", false, false, 0, 0x0000FF, u""},
      {u"mono", false, false, 9, 0, u"Liberation Mono"},
      {u"Bold red paragraph", true, false, 0, 0xFF0000, u""},
      {u"Plain ", false, false, 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TQELCharRun* run = OdtFindRun(d.Doc, c.Text);
    ASSERT_NE(run, nullptr);
    TQELCHPX* x = run->GetCHPX();
    // This is true when the case names at least one property. The comparison after it works both
    // ways: a formatted run must have a CHPX, and a run without formatting of its own, here "Plain
    // ", must have none.
    const bool formatted = c.Bold || c.Italic || c.Size > 0 || c.Color != 0 || !c.Font.empty();
    ASSERT_EQ(x != nullptr, formatted);
    if (!x) continue;
    // Bold and italic are compared for all formatted runs, so "big" must not come out bold. Size,
    // colour and font are compared only where the case names them.
    EXPECT_EQ(x->GetBold(), c.Bold);
    EXPECT_EQ(x->GetItalic(), c.Italic);
    if (c.Size > 0) {
      EXPECT_DOUBLE_EQ(x->GetSize(), c.Size);
    }
    if (c.Color != 0) {
      EXPECT_EQ(x->GetColor(), c.Color);
    }
    if (!c.Font.empty()) {
      EXPECT_EQ(x->GetFontName(), c.Font);
    }
  }
}

TEST(ReadODT, LibreOfficePackageAlignment)
{
  OdtLoaded d;
  OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/mixed.odt")));
  // The starts are only the first words of the paragraphs, enough for the prefix search in
  // OdtFindPara to tell them apart.
  const std::pair<std::u16string, TQELPapTextAlign> cases[] = {
      {u"Centred", zoptaCenter},
      {u"Right", zoptaRight},
      {u"Justified", zoptaJustify},
  };
  for (const auto& [start, align] : cases) {
    SCOPED_TRACE(U8(start));
    TQELLogPara* p = OdtFindPara(d.Doc, start);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetPAPX(), nullptr);
    EXPECT_EQ(p->GetPAPX()->GetAlignment(), align);
  }
  TQELLogPara* plain = OdtFindPara(d.Doc, u"Last paragraph");
  ASSERT_NE(plain, nullptr);
  // Left is the default, so two results are right here: no PAPX at all, or one that says left.
  if (plain->GetPAPX()) {
    EXPECT_EQ(plain->GetPAPX()->GetAlignment(), zoptaLeft);
  }
}

// ---------------------------------------------------------------------------
// Values

TEST(ReadODT, LengthsConvertToPoints)
{
  // Units are converted at 72 points to the inch: 2.54cm and 25.4mm are both 72, a pica is 12, and
  // 16px is 12 because an inch has 96 pixels. A bare number counts as points, and units are
  // matched whatever their case. Text that is no plain unsigned length gives 0, so the result
  // can't tell "0pt" from an unreadable value.
  const std::pair<const char16_t*, double> cases[] = {
      {u"12pt", 12},
      {u"12", 12},
      {u"0.5cm", 0.5 * 72 / 2.54},
      {u"2.54cm", 72},
      {u"1in", 72},
      {u"0.25in", 18},
      {u"25.4mm", 72},
      {u"10mm", 10 * 72 / 25.4},
      {u"1pc", 12},
      {u"16px", 12},
      {u"1IN", 72},
      {u"-1cm", 0},       // no sign
      {u"120%", 0},       // relative: not a length
      {u"12em", 0},
      {u"", 0},
      {u"pt", 0},
      {u"1.2.3pt", 0},
      {u"1e3pt", 0},
      {u".5in", 36},
  };
  for (const auto& [text, points] : cases) {
    SCOPED_TRACE(U8(text));
    EXPECT_NEAR(QELOdtSizeToPoints(text), points, 1e-9);
    // The property class must give the same points as the free function, including the 0 for text
    // that is no length.
    TQELXmlPropSize p(u"fo:font-size");
    p.Assign(text);
    EXPECT_NEAR(p.FValue, points, 1e-9);
  }
  // A number too large for a double is no size.
  EXPECT_EQ(QELOdtSizeToPoints(std::u16string(400, u'9') + u"pt"), 0);
}

TEST(ReadODT, ColoursConvert)
{
  // A colour is a hash sign with exactly six hex digits, or a decimal number. Seven digits, other
  // letters or a lone hash give 0, and so does 99999999, which is above the largest colour,
  // 0xFFFFFF or 16777215. Black is 0 as well, so a caller can't tell it from a colour that failed
  // to parse.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"#ff8000", 0xFF8000}, {u"#FF0000", 0xFF0000}, {u"#000000", 0},  {u"#0000ff", 0x0000FF},
      {u"255", 255},          {u"#xyz", 0},           {u"#1234567", 0}, {u"transparent", 0},
      {u"", 0},               {u"#", 0},              {u"99999999", 0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(U8(text));
    EXPECT_EQ(QELOdtColorToInt(text), value);
  }
}

TEST(ReadODT, PropsFindByExactNameAndKind)
{
  // Names are registered with their kind before Assign runs, and Assign fills only those. The
  // attribute fo:font-weight is present but not registered, so asking for it gives an empty string
  // rather than "bold".
  TQELXmlProps props;
  props.AddString(u"style:name");
  props.AddSize(u"fo:font-size");
  props.AddColor(u"fo:color");
  TXpgDOMAttributes attrs;
  attrs.Add(u"style:name", u"T1");
  attrs.Add(u"fo:font-size", u"1in");
  attrs.Add(u"fo:color", u"#102030");
  attrs.Add(u"fo:font-weight", u"bold");
  // This comes after fo:color with another value. If names were matched without regard to case, it
  // would overwrite the first colour and the check for 0x102030 below would fail.
  attrs.Add(u"FO:COLOR", u"#ffffff");
  props.Assign(attrs);
  EXPECT_EQ(props.GetString(u"style:name"), u"T1");
  EXPECT_DOUBLE_EQ(props.GetSize(u"fo:font-size"), 72);
  EXPECT_EQ(props.GetInteger(u"fo:color"), 0x102030);  // a colour answers as an integer
  EXPECT_EQ(props.GetString(u"fo:color"), u"");         // but not as a string
  EXPECT_EQ(props.GetString(u"fo:font-weight"), u"");   // not registered
  EXPECT_EQ(props.Find(u"FO:COLOR"), nullptr);
}

// ---------------------------------------------------------------------------
// Text of paragraphs, from packages built here

TEST(ReadODT, ParagraphTextInDocumentOrder)
{
  // Only the first case uses this style. Its bold span splits the paragraph into several runs, and
  // the expected text shows that the split neither loses nor reorders characters.
  const std::string spans =
      "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
      "</style:style>";
  // White space is collapsed over the whole paragraph, not per text node: "a " followed by a span
  // holding " b" gives "a b". A text:s element is never collapsed, so "a " with a count of 2 gives
  // three spaces, and an unreadable count gives one. Plain white space just after a line break is
  // dropped, as at the start of a paragraph.
  const std::pair<std::string, std::string> cases[] = {
      // Text before, between and after spans stays where it is.
      {"<text:p>a<text:span text:style-name=\"B\">b</text:span>c<text:span>d</text:span>e</text:p>", "abcde\n"},
      // White space collapses; leading white space of a paragraph goes.
      {"<text:p>  a \n\t b  </text:p>", "a b \n"},
      {"<text:p>a <text:span> b</text:span></text:p>", "a b\n"},
      // Spaces, tabs and breaks are elements.
      {"<text:p>a<text:s/>b<text:s text:c=\"3\"/>c</text:p>", "a b   c\n"},
      {"<text:p>a <text:s text:c=\"2\"/>b</text:p>", "a   b\n"},
      {"<text:p>a<text:tab/>b<text:line-break/> c</text:p>", "a\tb\nc\n"},
      {"<text:p><text:s text:c=\"x\"/>a</text:p>", " a\n"},
      // Links and fields show their text, notes their mark; comments
      // nothing.
      {"<text:p>x <text:a xlink:href=\"http://e.org\">link</text:a> y</text:p>", "x link y\n"},
      {"<text:p>n<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>note</text:p>"
       "</text:note-body></text:note> m</text:p>",
       "n1 m\n"},
      // A text box's paragraphs come before the paragraph its frame is
      // anchored in, whatever the anchor; a picture frame has no text.
      {"<text:p>p<draw:frame><draw:text-box><text:p>box</text:p><text:p>two</text:p></draw:text-box></draw:frame>q"
       "</text:p>",
       "box\ntwo\npq\n"},
      {"<text:p>in <draw:frame text:anchor-type=\"as-char\"><draw:text-box><text:p>line box</text:p>"
       "</draw:text-box></draw:frame> line</text:p>",
       "line box\nin line\n"},
      {"<text:p>x<text:span><draw:a xlink:href=\"http://e.org\"><draw:frame><draw:text-box><text:p>linked</text:p>"
       "</draw:text-box></draw:frame></draw:a></text:span>y</text:p>",
       "linked\nxy\n"},
      {"<text:p>pic<draw:frame><draw:image xlink:href=\"Pictures/a.png\"/></draw:frame></text:p>", "pic\n"},
      // A frame anchored to the page stands among the paragraphs; its box
      // may hold lists and tables.
      {"<draw:frame text:anchor-type=\"page\"><draw:text-box><text:list><text:list-item><text:p>item</text:p>"
       "</text:list-item></text:list><table:table><table:table-row><table:table-cell><text:p>cell</text:p>"
       "</table:table-cell></table:table-row></table:table></draw:text-box></draw:frame><text:p>body</text:p>",
       "item\ncell\nbody\n"},
      // Boxes in notes and comments stay out with their note or comment.
      {"<text:p>n<text:note><text:note-citation>2</text:note-citation><text:note-body><text:p><draw:frame>"
       "<draw:text-box><text:p>note box</text:p></draw:text-box></draw:frame></text:p></text:note-body>"
       "</text:note>o<office:annotation><text:p><draw:frame><draw:text-box><text:p>comment box</text:p>"
       "</draw:text-box></draw:frame></text:p></office:annotation></text:p>",
       "n2o\n"},
      {"<text:p>page <text:page-number>3</text:page-number></text:p>", "page 3\n"},
      // Headings, lists, sections and index bodies hold paragraphs.
      {"<text:h>H</text:h><text:list><text:list-header><text:p>h</text:p></text:list-header><text:list-item>"
       "<text:p>i</text:p><text:list><text:list-item><text:h>j</text:h></text:list-item></text:list>"
       "</text:list-item></text:list><text:section><text:section><text:p>s</text:p></text:section></text:section>",
       "H\nh\ni\nj\ns\n"},
      {"<text:table-of-content><text:index-body><text:index-title><text:p>Contents</text:p></text:index-title>"
       "<text:p>Entry<text:tab/>1</text:p></text:index-body></text:table-of-content>",
       "Contents\nEntry\t1\n"},
      // An empty paragraph is one empty line; declarations are no text.
      {"<text:sequence-decls><text:sequence-decl text:name=\"x\"/></text:sequence-decls><text:p/>"
       "<text:soft-page-break/><text:p></text:p>",
       "\n\n"},
  };
  for (const auto& [body, text] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(OdtLoadText(spans, body), text);
  }
}

TEST(ReadODT, TablesKeepTheirGrid)
{
  // Cells covered from the left and cells covered from above are treated differently. In the
  // second case the covered cell vanishes into its neighbour's span, so "m" is followed only by
  // the blank line of the empty cell and "z". In the third the covered cell stays as an empty
  // cell, which gives the blank line before "b".
  const std::pair<std::string, std::string> cases[] = {
      {"<table:table><table:table-column/><table:table-header-rows><table:table-row><table:table-cell>"
       "<text:p>h</text:p></table:table-cell></table:table-row></table:table-header-rows><table:table-row>"
       "<table:table-cell><text:p>c</text:p><text:list><text:list-item><text:p>l</text:p></text:list-item>"
       "</text:list></table:table-cell></table:table-row></table:table>",
       "h\nc\nl\n"},
      // A cell spanning two columns is one cell (the covered cell is part of
      // it); a cell without paragraphs gets one.
      {"<table:table><table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>m</text:p>"
       "</table:table-cell><table:covered-table-cell/></table:table-row><table:table-row><table:table-cell/>"
       "<table:table-cell><text:p>z</text:p></table:table-cell></table:table-row></table:table>",
       "m\n\nz\n"},
      // A cell covered by one above keeps its place in the grid.
      {"<table:table><table:table-row><table:table-cell table:number-rows-spanned=\"2\"><text:p>v</text:p>"
       "</table:table-cell><table:table-cell><text:p>a</text:p></table:table-cell></table:table-row>"
       "<table:table-row><table:covered-table-cell/><table:table-cell><text:p>b</text:p></table:table-cell>"
       "</table:table-row></table:table>",
       "v\na\n\nb\n"},
      // A table without rows still has a cell.
      {"<table:table/><text:p>after</text:p>", "\nafter\n"},
      // Nested tables are read inside their cell.
      {"<table:table><table:table-row><table:table-cell><table:table><table:table-row><table:table-cell>"
       "<text:p>inner</text:p></table:table-cell></table:table-row></table:table></table:table-cell>"
       "</table:table-row></table:table>",
       "inner\n"},
  };
  for (const auto& [body, text] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(OdtLoadText("", body), text);
  }
  // The spanning cell covers the grid columns of the cells it took.
  OdtLoaded d;
  // The index picks the case with the column span, so a case added before it in the list means
  // changing this number too.
  OdtLoadBytes(d, OdtPackageOf("", cases[1].first));
  // If the first item is no table, the cast gives null and the ASSERT stops the test before the
  // rows are used.
  const auto* table = dynamic_cast<TQELTable*>(d.Doc.GetLogParas()->GetItems(0));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetRows(0)->Count(), 1);
  EXPECT_EQ(table->GetRows(0)->GetCells(0)->GetGridSpan(), 2);
  EXPECT_EQ(table->GetRows(1)->Count(), 2);
}

// The first table of a loaded document.
TQELTable* OdtFirstTable(OdtLoaded& ADoc)
{
  // Only the items directly in the body are looked at, so a table nested in a cell is never the
  // one returned. The pointer leads into the loaded document and is of use only while that
  // document lives.
  TQELLogParas* paras = ADoc.Doc.GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(paras->GetItems(i))) return t;
  return nullptr;
}

// LibreOffice's table (Tests/data/odt/src/make-spans.py): its grid, the
// cells spanning columns and rows, and the borders its automatic cell
// styles give.
TEST(ReadODT, LibreOfficeTableSpansAndBorders)
{
  OdtLoaded d;
  OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/spans.odt")));
  std::vector<TQELTable*> tables;
  for (int32_t i = 0; i < d.Doc.GetLogParas()->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(d.Doc.GetLogParas()->GetItems(i))) tables.push_back(t);
  // The blocks below index tables 0 to 2, so a wrong count has to end the test here.
  ASSERT_EQ(tables.size(), 3u);
  TQELTable* t = tables[0];
  // Columns of 1.3778, 1.575, 1.1813 and 1.7715 inches.
  ASSERT_EQ(t->FGrid.size(), 4u);
  const double inches[] = {1.3778, 1.575, 1.1813, 1.7715};
  // FGrid holds column widths in points, so the first column is 1.3778 * 72, about 99.2. The
  // tolerance covers the rounding of the inches in the style.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(t->FGrid[i], inches[i] * 72, 0.01) << i;
  ASSERT_EQ(t->Count(), 5);
  EXPECT_EQ(t->GetRows(0)->Count(), 2);
  EXPECT_EQ(t->GetRows(0)->GetCells(0)->GetGridSpan(), 3);
  // A spanning cell's width is the sum of the columns it covers: 1.3778 + 1.575 + 1.1813 is 4.1341
  // inches, about 297.66 points.
  EXPECT_NEAR(t->GetRows(0)->GetCells(0)->GetProps()->FWidth, (inches[0] + inches[1] + inches[2]) * 72, 0.01);
  // "Tomato" spans two rows: the cell below continues it and ends it.
  TQELTableCell* tomato = t->GetRows(2)->GetCells(0);
  TQELTableCell* below = t->GetRows(3)->GetCells(0);
  // A merge over rows is a chain of cells. The top one is the root, those below are marked merged,
  // and the lowest is also marked last. MergeRoot and MergeLast must lead from either end to the
  // other, so code that changes one end has to keep the other in step.
  EXPECT_TRUE(tomato->GetMergedRoot());
  EXPECT_TRUE(below->GetMerged());
  EXPECT_TRUE(below->GetMergedLast());
  EXPECT_EQ(below->MergeRoot(), tomato);
  EXPECT_EQ(tomato->MergeLast(), below);
  // The covered cell still counts here: the row has four cells for four columns. Without it, the
  // cells to its right would move one column to the left.
  EXPECT_EQ(t->GetRows(3)->Count(), 4);
  EXPECT_EQ(t->GetRows(4)->GetCells(1)->GetGridSpan(), 2);
  // Every side 1 point black; "Remarks" 3 points red on the left and blue
  // at the bottom.
  const TQELTableCellProps* crop = t->GetRows(1)->GetCells(0)->GetProps();
  // Borders are reached through pointers that may be null, both the set and its single sides, so
  // they are tested before their fields are read.
  ASSERT_TRUE(crop->FBorders && crop->FBorders->FLeft && crop->FBorders->FTop && crop->FBorders->FRight &&
              crop->FBorders->FBottom);
  EXPECT_EQ(crop->FBorders->FLeft->FStyle, stbSingle);
  EXPECT_DOUBLE_EQ(crop->FBorders->FLeft->FWidth, 1);
  EXPECT_EQ(crop->FBorders->FLeft->FColor, 0u);
  // The flag is checked apart from the value because it records that the style gave this margin.
  // The 5.4 points are 0.075 inch.
  EXPECT_TRUE(crop->FMargLeftSet);
  EXPECT_NEAR(crop->FMargLeft, 5.4, 0.001);
  const TQELTableCellProps* remarks = t->GetRows(1)->GetCells(3)->GetProps();
  ASSERT_TRUE(remarks->FBorders && remarks->FBorders->FLeft && remarks->FBorders->FBottom);
  EXPECT_DOUBLE_EQ(remarks->FBorders->FLeft->FWidth, 3);
  EXPECT_EQ(remarks->FBorders->FLeft->FColor, 0xFF0000u);
  EXPECT_EQ(remarks->FBorders->FBottom->FColor, 0x0000FFu);
  EXPECT_EQ(remarks->FBorders->FTop->FColor, 0u);

  // Two rows and two columns spanned at once; "Alpha" has a green bottom
  // and no other line.
  TQELTable* u = tables[1];
  ASSERT_EQ(u->Count(), 3);
  TQELTableCell* delta = u->GetRows(1)->GetCells(0);
  // This cell spans both ways, so it carries a grid span and is also the root of a row merge.
  EXPECT_EQ(delta->GetGridSpan(), 2);
  EXPECT_TRUE(delta->GetMergedRoot());
  ASSERT_EQ(u->GetRows(2)->Count(), 2);
  TQELTableCell* under = u->GetRows(2)->GetCells(0);
  // The merge has only two rows, so the cell that continues it is also its last. The two covered
  // cells in this row have become one cell with the root's span of 2; a span of 1 would leave the
  // row short of a column.
  EXPECT_TRUE(under->GetMerged() && under->GetMergedLast());
  EXPECT_EQ(under->GetGridSpan(), 2);
  const TQELTableCellProps* alpha = u->GetRows(0)->GetCells(0)->GetProps();
  ASSERT_TRUE(alpha->FBorders && alpha->FBorders->FBottom);
  EXPECT_EQ(alpha->FBorders->FBottom->FColor, 0x00A000u);
  EXPECT_DOUBLE_EQ(alpha->FBorders->FBottom->FWidth, 2);
  // A side without a line has no border object at all, rather than one with a width of 0.
  EXPECT_EQ(alpha->FBorders->FLeft, nullptr);

  // "Wide" spans two columns before the covered cell that continues "Tall".
  TQELTable* v = tables[2];
  ASSERT_EQ(v->Count(), 3);
  // The covered cell is cell 1 in this row but cell 2 in the rows above and below, because "Wide"
  // takes two columns as one cell. The merge therefore has to be matched by grid column; matching
  // by cell index would tie "Tall" to the wrong cell.
  ASSERT_EQ(v->GetRows(1)->Count(), 2);
  EXPECT_EQ(v->GetRows(1)->GetCells(0)->GetGridSpan(), 2);
  EXPECT_TRUE(v->GetRows(0)->GetCells(2)->GetMergedRoot());
  EXPECT_TRUE(v->GetRows(1)->GetCells(1)->GetMerged());
  // The merge goes on into row 2, so this middle cell is merged but not last.
  EXPECT_FALSE(v->GetRows(1)->GetCells(1)->GetMergedLast());
  EXPECT_TRUE(v->GetRows(2)->GetCells(2)->GetMergedLast());
  EXPECT_EQ(v->GetRows(0)->GetCells(2)->MergeLast(), v->GetRows(2)->GetCells(2));
}

// Packages made here: grids without widths or with relative ones, merges
// that the rows below end early or run past the table, hostile repeats,
// and border texts in their XSL forms.
TEST(ReadODT, TableGridsMergesAndBorders)
{
  // Several blocks below share this plain row of two cells, which covers two columns.
  const std::string row2 = "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
                           "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>";
  {
    // Columns without widths share the room evenly.
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf("", "<table:table><table:table-column table:number-columns-repeated=\"2\"/>" +
                                         row2 + "</table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    // With no widths to go by, the columns get equal shares of 1, not points. The table's own
    // width is then given in percent, where 1 stands for the whole room, so the shares have
    // something to divide.
    EXPECT_EQ(t->FGrid, (std::vector<double>{1, 1}));
    EXPECT_EQ(t->GetTAPX()->GetWidthType(), atwtPercent);
    EXPECT_DOUBLE_EQ(t->GetTAPX()->GetWidth(), 1);
  }
  {
    // No columns declared: as many even ones as the widest row covers.
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf("", "<table:table><table:table-row><table:table-cell "
                                     "table:number-columns-spanned=\"3\"><text:p>w</text:p></table:table-cell>"
                                     "<table:covered-table-cell/><table:covered-table-cell/></table:table-row>" +
                                         row2 + "</table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    // The first row covers three columns and the shared row only two, so the grid follows the
    // wider one.
    EXPECT_EQ(t->FGrid, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(t->GetTAPX()->GetWidthType(), atwtPercent);
  }
  {
    // A table aligned to both margins (no style says otherwise) fills the
    // room: its columns are shares of it.
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf("<style:style style:name=\"A\" style:family=\"table-column\">"
                                 "<style:table-column-properties style:column-width=\"1in\"/></style:style>"
                                 "<style:style style:name=\"B\" style:family=\"table-column\">"
                                 "<style:table-column-properties style:column-width=\"3in\"/></style:style>",
                                 "<table:table><table:table-column table:style-name=\"A\"/>"
                                 "<table:table-column table:style-name=\"B\"/>" + row2 + "</table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    // The grid still holds points, 72 and 216 for 1in and 3in, but the table's width is the whole
    // room, so here only their ratio of 1 to 3 counts.
    EXPECT_EQ(t->FGrid, (std::vector<double>{72, 216}));
    EXPECT_EQ(t->GetTAPX()->GetWidthType(), atwtPercent);
    EXPECT_DOUBLE_EQ(t->GetTAPX()->GetWidth(), 1);
  }
  {
    // Relative widths share the table's width; a centred table.
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf(
                        "<style:style style:name=\"T\" style:family=\"table\"><style:table-properties "
                        "style:width=\"4in\" table:align=\"center\"/></style:style>"
                        "<style:style style:name=\"A\" style:family=\"table-column\"><style:table-column-properties "
                        "style:rel-column-width=\"1000*\"/></style:style>"
                        "<style:style style:name=\"B\" style:family=\"table-column\"><style:table-column-properties "
                        "style:rel-column-width=\"3000*\"/></style:style>",
                        "<table:table table:style-name=\"T\"><table:table-column table:style-name=\"A\"/>"
                        "<table:table-column table:style-name=\"B\"/>" + row2 + "</table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    // The table is 4in wide, which is 288 points. The parts are 1000 and 3000 of 4000 in total, so
    // the columns get 288 * 1/4 = 72 and 288 * 3/4 = 216.
    EXPECT_EQ(t->FGrid, (std::vector<double>{72, 216}));
    EXPECT_EQ(t->GetTAPX()->GetAlignment(), zoptaCenter);
  }
  {
    // A merge over three rows; one that claims four rows of a table that
    // ends first; one whose next row has a cell where its covered cell
    // should be (it ends above).
    OdtLoaded d;
    // Column 0 is the plain case: "v" is followed by covered cells in both rows below it. In
    // column 1, "w" claims two rows, but the second row has the real cell "x" in that place.
    OdtLoadBytes(d, OdtPackageOf("", "<table:table>"
                                     "<table:table-row><table:table-cell table:number-rows-spanned=\"3\">"
                                     "<text:p>v</text:p></table:table-cell><table:table-cell "
                                     "table:number-rows-spanned=\"2\"><text:p>w</text:p></table:table-cell>"
                                     "</table:table-row><table:table-row><table:covered-table-cell/>"
                                     "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>"
                                     "<table:table-row><table:covered-table-cell/><table:covered-table-cell/>"
                                     "</table:table-row></table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Count(), 3);
    EXPECT_TRUE(t->GetRows(0)->GetCells(0)->GetMergedRoot());
    EXPECT_TRUE(t->GetRows(1)->GetCells(0)->GetMerged());
    EXPECT_FALSE(t->GetRows(1)->GetCells(0)->GetMergedLast());
    EXPECT_TRUE(t->GetRows(2)->GetCells(0)->GetMergedLast());
    EXPECT_EQ(t->GetRows(0)->GetCells(0)->MergeLast(), t->GetRows(2)->GetCells(0));
    // "w" ended where "x" stands; the covered cell below "x" is a cell of
    // its own.
    EXPECT_TRUE(t->GetRows(0)->GetCells(1)->GetMergedRoot());
    // A real cell always wins over a span from above, so "x" is not merged, although "w" keeps its
    // mark as a root. The covered cell under "x" has no merge left to continue, and it remains an
    // unmerged cell so that the row still has its two columns.
    EXPECT_FALSE(t->GetRows(1)->GetCells(1)->GetMerged());
    EXPECT_FALSE(t->GetRows(2)->GetCells(1)->GetMerged());
    EXPECT_EQ(t->GetRows(2)->Count(), 2);
  }
  {
    // A million repeated columns and a huge span stay bounded: the grid is
    // the row's, its span capped.
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf("", "<table:table><table:table-column table:number-columns-repeated=\"1000000\"/>"
                                     "<table:table-row><table:table-cell table:number-columns-spanned=\"99999999\" "
                                     "table:number-rows-spanned=\"99999999\"><text:p>a</text:p></table:table-cell>"
                                     "</table:table-row></table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    // The counts come straight from the file, so a few bytes of markup could otherwise ask for a
    // million columns or a span of 99999999. The exact cap isn't fixed here, only that it is at
    // most 4096 and that the grid has as many columns as the row covers, not as many as were
    // declared.
    const int32_t span = t->GetRows(0)->GetCells(0)->GetGridSpan();
    EXPECT_LE(span, 4096);
    EXPECT_EQ(t->FGrid.size(), size_t(span));
  }
  struct {
    const char* Text;
    TST_Border Style;
    double Width;
    uint32_t Color;
  } borders[] = {
      {"0.5pt solid #ff0000", stbSingle, 0.5, 0xFF0000},
      {"#0000ff double 0.1cm", stbDouble, 72 * 0.1 / 2.54, 0x0000FF},
      {"thin dashed #00ff00", stbDashed, 0.75, 0x00FF00},
      {"solid", stbSingle, 1, 0},
      {"2pt dotted", stbDotted, 2, 0},
      {"none", stbNil, 0, 0},
      {"0pt solid #000000", stbNil, 0, 0},
      {"garbage #12", stbNil, 0, 0},
  };
  // The parts of a border may stand in any order, as "#0000ff double 0.1cm" shows; its width is 72
  // * 0.1 / 2.54, about 2.83 points. The word "thin" is 0.75 points, and a style without a width
  // gets 1. A zero width, "none" and text without a known line style all mean no line.
  for (const auto& b : borders) {
    SCOPED_TRACE(b.Text);
    OdtLoaded d;
    OdtLoadBytes(d, OdtPackageOf(std::string("<style:style style:name=\"C\" style:family=\"table-cell\">"
                                             "<style:table-cell-properties fo:border=\"") +
                                     b.Text + "\" fo:padding=\"0.1in\" fo:background-color=\"#ffff00\" "
                                              "style:vertical-align=\"middle\"/></style:style>",
                                 "<table:table><table:table-row><table:table-cell table:style-name=\"C\">"
                                 "<text:p>a</text:p></table:table-cell></table:table-row></table:table>"));
    TQELTable* t = OdtFirstTable(d);
    ASSERT_NE(t, nullptr);
    TQELTableCell* cell = t->GetRows(0)->GetCells(0);
    const TQELTableCellProps* p = cell->GetProps();
    const TQELDocPropBorder* top = p->FBorders ? p->FBorders->FTop : nullptr;
    // No line may be shown in two ways, by a missing border object or by one that isn't assigned,
    // and the test accepts both.
    if (b.Style == stbNil) {
      EXPECT_TRUE(!top || !top->Assigned());
    } else {
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(top->FStyle, b.Style);
      EXPECT_NEAR(top->FWidth, b.Width, 1e-9);
      EXPECT_EQ(top->FColor, b.Color);
      // The attribute fo:border applies to all four sides. The left one is looked at as a sample,
      // so a reader that set only the top would fail.
      ASSERT_NE(p->FBorders->FLeft, nullptr);
      EXPECT_EQ(p->FBorders->FLeft->FStyle, b.Style);
    }
    // Padding, fill and vertical alignment are checked for each border text, the unreadable one
    // included, so a bad border must not cost the cell its other properties. The padding of 0.1in
    // is 7.2 points.
    EXPECT_NEAR(p->FMargTop, 7.2, 1e-9);
    EXPECT_EQ(cell->GetFillColor(), 0xFFFF00u);
    EXPECT_EQ(cell->FAlignVert, atcavCenter);
  }
}

TEST(ReadODT, SpanStylesApplyOverParagraphStyles)
{
  const std::string styles =
      "<style:style style:name=\"P\" style:family=\"paragraph\"><style:text-properties fo:font-weight=\"bold\" "
      "fo:color=\"#ff0000\" fo:font-size=\"0.5cm\"/></style:style>"
      "<style:style style:name=\"N\" style:family=\"text\"><style:text-properties fo:font-weight=\"normal\" "
      "fo:color=\"#000000\"/></style:style>"
      "<style:style style:name=\"I\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\" "
      "fo:font-size=\"1in\" style:text-underline-style=\"solid\"/></style:style>"
      "<style:style style:name=\"K\" style:family=\"text\"><style:text-properties fo:color=\"#000000\" "
      "fo:font-weight=\"700\"/></style:style>";
  OdtLoaded d;
  OdtLoadBytes(d, OdtPackageOf(styles, "<text:p text:style-name=\"P\">base<text:span text:style-name=\"N\">"
                                       "normal<text:span text:style-name=\"I\">inner</text:span></text:span>"
                                       "</text:p><text:p>plain<text:span text:style-name=\"K\">black</text:span>"
                                       "<text:span text:style-name=\"missing\">x</text:span></text:p>"));
  struct Case {
    std::u16string Text;
    bool Bold, Italic, Underline;
    uint32_t Color;
    double Size;
  };
  // Styles add up from the outside in, and an inner one changes only what it names. "inner" keeps
  // the normal weight and black of N, takes italic, underline and 72 points from I, and so no
  // longer has the 0.5cm of P, which "normal" still shows.
  const Case cases[] = {
      {u"base", true, false, false, 0xFF0000, 0.5 * 72 / 2.54},
      {u"normal", false, false, false, 0x000000, 0.5 * 72 / 2.54},
      {u"inner", false, true, true, 0x000000, 72},
      // Black alone is "no colour": nothing to override.
      {u"black", true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TQELCharRun* run = OdtFindRun(d.Doc, c.Text);
    ASSERT_NE(run, nullptr);
    // "normal" needs a CHPX as well: it has to say that bold and red are off and still carry the
    // size of the paragraph style.
    ASSERT_NE(run->GetCHPX(), nullptr);
    TQELCHPX* x = run->GetCHPX();
    EXPECT_EQ(x->GetBold(), c.Bold);
    EXPECT_EQ(x->GetItalic(), c.Italic);
    EXPECT_EQ(x->GetUnderline() != zocuNone, c.Underline);
    if (c.Size > 0) {
      EXPECT_NEAR(x->GetSize(), c.Size, 1e-9);
    }
    // The colour of "black" is left out of the comparison, since K's black stands over no other
    // colour and may simply not be recorded. For "normal" and "inner" it is compared, because
    // there black has to replace the red of P.
    if (c.Text != u"black") {
      EXPECT_EQ(x->GetColor(), c.Color);
    }
  }
  // Text in a span of an unknown style joins the plain run before it.
  TQELCharRun* plain = OdtFindRun(d.Doc, u"plain");
  ASSERT_NE(plain, nullptr);
  // Text without any formatting has no CHPX, the same rule the LibreOffice package is held to
  // above.
  EXPECT_EQ(plain->GetCHPX(), nullptr);
}

// ---------------------------------------------------------------------------
// Failures

TEST(ReadODT, BadPackagesGiveClearErrors)
{
  // The truncated case uses the first half of this package. A ZIP's directory is at its end, so
  // the half has lost it, although it still begins like a proper archive.
  const std::string good = OdtPackageOf("", "<text:p>x</text:p>");
  // The encryption-data element under content.xml is what marks the package as encrypted. The
  // content in that case is unreadable as XML, so the expected message shows that the reader
  // reports the missing password and not a parse error.
  const std::string manifest =
      "<?xml version=\"1.0\"?><manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
      "manifest:full-path=\"content.xml\"><manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
      "manifest:checksum=\"AAAA\"/></manifest:file-entry></manifest:manifest>";
  // An empty Message means that the wording is left open: the case then asks only for a
  // QELException whose message isn't empty.
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Message;  // a part of the message
  };
  const Case cases[] = {
      {"empty stream", "", ""},
      {"not a zip", "this is plain text, not a package", ""},
      {"truncated package", good.substr(0, good.size() / 2), ""},
      {"no content.xml", OdtPackage({{u"mimetype", "application/vnd.oasis.opendocument.text"}}),
       "Can not open file. content.xml is missing"},
      {"empty content.xml", OdtPackage({{u"content.xml", ""}}), "Can not open file. content.xml is empty"},
      {"malformed XML", OdtPackage({{u"content.xml", "<office:document-content><a></b>"}}), "XML"},
      {"encrypted", OdtPackage({{u"META-INF/manifest.xml", manifest}, {u"content.xml", "\x01\x02garbage"}}),
       "needs a password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OdtLoaded d;
    try {
      OdtLoadBytes(d, c.Bytes);
      // Reached only if the load succeeded. The failure is recorded without leaving the loop, so
      // the remaining cases still run and the trace names the one that went wrong.
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_FALSE(e.Message().empty());
      if (!c.Message.empty()) {
        // Only a part of the message is compared, so text around it may change without breaking
        // the test.
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      }
    }
  }
}

TEST(ReadODT, EncryptedPackageNeedsPassword)
{
  OdtLoaded d;
  // The type of the exception is checked here, not its text, so callers can tell a missing
  // password from other failures by catching this class.
  EXPECT_THROW(OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/tika-testODTEncrypted.odt"))),
               EQELODTEncrypted);
}

TEST(ReadODT, ReadsPackageWhoseMimetypeIsNotFirst)
{
  OdtLoaded d;
  OdtLoadBytes(d, qeltest::ReadFile(qeltest::DataPath("odt/tika-testODTStyles3.odt")));
  // Only the presence of text is checked. What matters is that the order of the entries doesn't
  // keep the package from being read.
  EXPECT_FALSE(OdtDocText(d.Doc).empty());
}

TEST(ReadODT, HostileNestingAndSpacesStayBounded)
{
  // Spans nested far beyond the depth cap: the deep part is skipped.
  std::string deep = "<text:p>top";
  // One paragraph holds 5000 spans, with the word "deep" inside the innermost one and a second
  // paragraph behind it.
  for (int i = 0; i < 5000; ++i) deep += "<text:span>";
  deep += "deep";
  for (int i = 0; i < 5000; ++i) deep += "</text:span>";
  deep += "</text:p><text:p>after</text:p>";
  OdtLoaded skipped;
  OdtLoadBytes(skipped, OdtPackageOf("", deep));
  const std::string deepText = OdtDocText(skipped.Doc);
  // Skipping has to be exact: the text before the cap is kept, the text beyond it is gone, and the
  // reader finds its way out through the closing tags so that the next paragraph is still read.
  EXPECT_EQ(deepText.rfind("top", 0), 0u);
  EXPECT_EQ(deepText.find("deep"), std::string::npos);
  EXPECT_NE(deepText.find("after"), std::string::npos);
  // The loss is said once in the document's error collector.
  TStringList said;
  skipped.Errors.GetMessages(said);
  // Thousands of elements lie beyond the cap, yet exactly one message is allowed, so the count
  // also guards against one message per skipped element.
  ASSERT_EQ(said.Count(), 1);
  EXPECT_EQ(U8(said[0]), "Elements nested deeper than " + std::to_string(TQELODT::MaxDepth) +
                             " levels were skipped with their text (limit XmlDepth)");
  // The counterpart: a span within the cap is read and must leave the collector empty, so the
  // message can't be one that appears on every load.
  OdtLoaded whole;
  OdtLoadBytes(whole, OdtPackageOf("", "<text:p>top<text:span>kept</text:span></text:p>"));
  EXPECT_EQ(whole.Errors.GetText().Count(), 0);

  // Lists and sections nested deep, each level with a paragraph.
  std::string lists;
  for (int i = 0; i < 3000; ++i) lists += "<text:list><text:list-item><text:p>l</text:p>";
  for (int i = 0; i < 3000; ++i) lists += "</text:list-item></text:list>";
  const std::string listText = OdtLoadText("", lists);
  // A paragraph gives two bytes, "l" and the line end. More than 10 bytes means that at least six
  // levels were read, and fewer than 2 * MaxDepth means fewer paragraphs than the cap has levels.
  EXPECT_GT(listText.size(), 10u);
  EXPECT_LT(listText.size(), 2u * TQELODT::MaxDepth);

  // Tables nested deep.
  std::string tables;
  // Three elements per level make 900 in all. Only the absence of an exception is asked for;
  // whether the innermost text survives is not checked.
  for (int i = 0; i < 300; ++i) tables += "<table:table><table:table-row><table:table-cell>";
  tables += "<text:p>t</text:p>";
  for (int i = 0; i < 300; ++i) tables += "</table:table-cell></table:table-row></table:table>";
  EXPECT_NO_THROW(OdtLoadText("", tables));

  // Text boxes nested deep, each with a paragraph: the deep ones are left
  // out, the outer ones read.
  std::string boxes;
  // The same count as for the lists: a level adds "b" and a line end, so the two limits below
  // bound how many paragraphs were read.
  for (int i = 0; i < 3000; ++i) boxes += "<text:p>b<draw:frame><draw:text-box>";
  for (int i = 0; i < 3000; ++i) boxes += "</draw:text-box></draw:frame></text:p>";
  const std::string boxText = OdtLoadText("", boxes);
  EXPECT_GT(boxText.size(), 10u);
  EXPECT_LT(boxText.size(), 2u * TQELODT::MaxDepth);

  // A huge space count is cut.
  const std::string spaces = OdtLoadText("", "<text:p>a<text:s text:c=\"2147483647\"/>b</text:p>");
  // The count asked for is the largest 32-bit signed integer, which would mean about 2 GB of
  // spaces from one small element. The letters and the line end take three bytes, so the limit
  // leaves room for 10007 spaces at most.
  EXPECT_LE(spaces.size(), 10010u);
  // The count is cut, not ignored: at least one space must still follow the "a".
  EXPECT_EQ(spaces.rfind("a ", 0), 0u);
}

// This reader reads no pictures: each frame's picture is named in a
// warning (its replacements in the same frame are not pictures of their
// own); a text box's text is read.
TEST(ReadODT, PicturesLeftOutAreNamed)
{
  OdtLoaded d;
  // Three frames are tried. The first has two images and is named by the link of its first one,
  // the second holds only a text box and gives no warning, and the third has an image without a
  // link, so the frame's own name has to stand in.
  OdtLoadBytes(d, OdtPackageOf("", "<text:p>a<draw:frame draw:name=\"Image1\"><draw:image xlink:href=\"Pictures/one.png\"/>"
                                   "<draw:image xlink:href=\"Pictures/one.svg\"/></draw:frame>b</text:p>"
                                   "<draw:frame draw:name=\"Box\"><draw:text-box><text:p>c</text:p></draw:text-box></draw:frame>"
                                   "<text:p><draw:frame draw:name=\"Image2\"><draw:image/></draw:frame></text:p>"));
  EXPECT_NE(OdtDocText(d.Doc).find("c"), std::string::npos);
  TStringList warnings;
  d.Errors.GetWarnings(warnings);
  // A count of exactly two shows that neither the second image of the first frame nor the text box
  // was reported. The two lines after it also fix the order, which is that of the document.
  ASSERT_EQ(warnings.Count(), 2);
  EXPECT_EQ(warnings[0], u"Picture \"Pictures/one.png\" was left out: pictures of ODT documents are not read");
  EXPECT_EQ(warnings[1], u"Picture \"Image2\" was left out: pictures of ODT documents are not read");
}

}  // namespace
