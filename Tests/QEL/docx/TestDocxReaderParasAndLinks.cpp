// Two promises of the DOCX reader: a paragraph has the properties of its
// own w:pPr and nothing of the paragraph before it (style, tab stops, list,
// paragraph mark), and text inserted, deleted or moved inside a hyperlink is
// read as runs of that hyperlink carrying the change, and survives a write.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

using docxtest::TPart;
using docxtest::WordPart;

// Only the default paragraph style is called Normal here, and no test paragraph names it. A
// paragraph without w:pStyle is therefore expected to have no style object at all, not a pointer
// to Normal.
const std::string kDwStyles = WordPart(
    "styles", "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"Head\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"Txt\"><w:name w:val=\"Text\"/></w:style>");

// One decimal list: w:num 1 points to w:abstractNum 0. The "item" paragraph names numId 1, so the
// two ids here and the one in its w:numPr have to change together.
const std::string kDwNumbering = WordPart(
    "numbering", "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
                 "w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                 "<w:abstractNumId w:val=\"0\"/></w:num>");

// Stops stand at multiples of 500 twentieths of a point, so DwTabs(3) gives 500, 1000 and 1500.
// Distinct positions keep the number of stops equal to ACount.
std::string DwTabs(int ACount)
{
  std::string s = "<w:tabs>";
  for (int i = 1; i <= ACount; ++i) s += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i * 500) + "\"/>";
  return s + "</w:tabs>";
}

// An empty APPr leaves out the w:pPr element itself instead of writing an empty one, because a
// paragraph with no properties element is the case most open to inheriting its predecessor's.
// AText goes in unescaped, so it must be valid XML text.
std::string DwPara(const std::string& APPr, const std::string& AText)
{
  return "<w:p>" + (APPr.empty() ? "" : "<w:pPr>" + APPr + "</w:pPr>") + "<w:r><w:t>" + AText + "</w:t></w:r></w:p>";
}

class DwReaderParas : public docxtest::DocxReaderFixture {
 protected:
  // Style id ("" none), tab stop count and list membership of the body's
  // paragraph with text AText.
  struct TSeen {
    std::string Style;
    int Tabs = 0;
    bool Listed = false;
    // True when the mark's character properties set bold at all; Assigned does not tell whether it
    // is set on or off.
    bool MarkBold = false;
  };
  // Finds the first paragraph whose whole text equals AText, so the texts in one body must differ.
  // Entries for which Para gives null are passed over. A missing text adds a failure that does not
  // stop the test, and the default result lets the other cases still run.
  TSeen Seen(const std::u16string& AText)
  {
    for (int32_t i = 0; i < Body()->Count(); ++i)
      if (TQELLogPara* p = Para(i); p && p->GetText() == AText) {
        TSeen s;
        const TQELPAPX* x = p->GetPAPX();
        // A paragraph without a property object has none of the four properties, which is what the
        // defaults of TSeen say.
        if (!x) return s;
        if (x->GetStyle()) s.Style = U8(x->GetStyle()->FId);
        if (x->GetTabStops()) s.Tabs = x->GetTabStops()->Count();
        s.Listed = x->GetNumbering() != nullptr;
        s.MarkBold = x->FCHPX && x->FCHPX->Assigned(zociBold);
        return s;
      }
    ADD_FAILURE() << "no paragraph " << U8(AText);
    return {};
  }
};

// Each paragraph as its own w:pPr says, whatever stood before it.
TEST_F(DwReaderParas, NothingOfThePreviousParagraph)
{
  // The order matters: each plain paragraph follows one that has what it must not take over.
  // "bare" has no w:pPr and "centred" has one without style or tabs, both after "head"; "twotabs"
  // would count three stops if its own were appended to the one of "onetab"; "after list" follows
  // the list item.
  LoadBody(DwPara("<w:pStyle w:val=\"H1\"/>" + DwTabs(3) + "<w:rPr><w:b/></w:rPr>", "head") +
               DwPara("", "bare") + DwPara("<w:jc w:val=\"center\"/>", "centred") +
               DwPara("<w:pStyle w:val=\"Txt\"/>" + DwTabs(1), "onetab") +
               DwPara("<w:pStyle w:val=\"Txt\"/>" + DwTabs(2), "twotabs") +
               DwPara("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>", "item") +
               DwPara("", "after list") + "<w:tbl><w:tr><w:tc>" + DwPara("<w:pStyle w:val=\"H1\"/>" + DwTabs(2), "cell1") +
               DwPara("", "cell2") + "</w:tc></w:tr></w:tbl>",
           {TPart{"word/styles.xml", kDwStyles, "styles", ""}, TPart{"word/numbering.xml", kDwNumbering, "numbering", ""}});
  struct TCase {
    const char16_t* Text;
    const char* Style;
    int Tabs;
    bool Listed;
    bool MarkBold;
  };
  const TCase cases[] = {
      {u"head", "H1", 3, false, true},   {u"bare", "", 0, false, false},    {u"centred", "", 0, false, false},
      {u"onetab", "Txt", 1, false, false}, {u"twotabs", "Txt", 2, false, false}, {u"item", "", 0, true, false},
      {u"after list", "", 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    const TSeen s = Seen(c.Text);
    EXPECT_EQ(s.Style, c.Style);
    EXPECT_EQ(s.Tabs, c.Tabs);
    EXPECT_EQ(s.Listed, c.Listed);
    EXPECT_EQ(s.MarkBold, c.MarkBold);
  }
  // In a cell too.
  TQELTable* t = nullptr;
  // Stops at the first body entry that Table gives as a table; the paragraphs before it give null.
  for (int32_t i = 0; i < Body()->Count() && !t; ++i) t = Table(i);
  ASSERT_NE(t, nullptr);
  TQELLogParas* cell = t->GetCells(0, 0)->GetParas();
  ASSERT_EQ(cell->Count(), 2);
  auto* second = dynamic_cast<TQELLogPara*>(cell->GetItems(1));
  ASSERT_NE(second, nullptr);
  // No property object, or one with neither style nor tab stops, is equally right, since "cell1"
  // before it has both.
  EXPECT_TRUE(!second->GetPAPX() || (!second->GetPAPX()->GetStyle() && !second->GetPAPX()->GetTabStops()));
}

// The runs of the hyperlink in document order: text, change kind and author.
struct DwLinkRun {
  std::string Text;
  bool Linked;
  int Kind;  // TQELRevisionType, -1 none
  std::string Author;
  bool operator==(const DwLinkRun&) const = default;
};

// Lets a failed comparison print the runs readably. It has to stay in the namespace of DwLinkRun,
// where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& AOut, const DwLinkRun& ARun)
{
  return AOut << "{" << ARun.Text << ", " << ARun.Linked << ", " << ARun.Kind << ", " << ARun.Author << "}";
}

// A null APara gives an empty list, so the caller's comparison fails instead of crashing.
std::vector<DwLinkRun> DwLinkRuns(TQELLogPara* APara)
{
  std::vector<DwLinkRun> out;
  for (int32_t i = 0; APara && i < APara->Count(); ++i) {
    TQELCharRun* r = APara->GetItems(i);
    // Runs without text of their own are left out, so the expected lists name only runs that carry
    // text.
    if (r->GetRawText().empty()) continue;
    const TQELRevisionData* rev = r->GetRevision();
    // A run counts as linked only if its hyperlink leads to "target", so a link that lost its
    // address on the way shows up as a difference too.
    const bool linked = r->Type_() == acrtHyperlink && static_cast<TQELCharRunHyperlink*>(r)->GetHyperlink() &&
                        static_cast<TQELCharRunHyperlink*>(r)->GetHyperlink()->FAddress == u"target";
    out.push_back({U8(r->GetRawText()), linked, rev ? int(rev->FRevType) : -1, rev ? U8(rev->FAuthor) : ""});
  }
  return out;
}

TEST_F(DwReaderParas, ChangeMarksInsideAHyperlink)
{
  // One hyperlink holds a plain, an inserted and a deleted run, after a run outside it. The
  // deleted text is in w:delText, as WordprocessingML has it, and the second paragraph holds the
  // bookmark the anchor names.
  LoadBody("<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r><w:hyperlink w:anchor=\"target\"><w:r><w:t>kept"
           "</w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\"><w:r><w:t>added</w:t></w:r>"
           "</w:ins><w:del w:id=\"2\" w:author=\"Bob\" w:date=\"2020-01-02T03:04:05Z\"><w:r><w:delText>gone"
           "</w:delText></w:r></w:del></w:hyperlink></w:p><w:p><w:bookmarkStart w:id=\"9\" w:name=\"target\"/>"
           "<w:r><w:t>there</w:t></w:r><w:bookmarkEnd w:id=\"9\"/></w:p>");
  const std::vector<DwLinkRun> expected = {{"see ", false, -1, ""},
                                           {"kept", true, -1, ""},
                                           {"added", true, int(artInsert), "Ann"},
                                           {"gone", true, int(artDelete), "Bob"}};
  EXPECT_EQ(DwLinkRuns(Para(0)), expected);

  // Written inside the hyperlink's change marks and read back the same.
  TMemoryStream out;
  TQELWriteDOCX writer(Doc.get());
  writer.SaveToStream(out);
  const std::string pkg = out.AsString();
  // Looking into the written part tells a text lost in writing from one lost in reading, which the
  // comparison after the second load alone could not do.
  const std::string xml = opctest::EntryOf(opctest::ReadZip(pkg), "word/document.xml");
  EXPECT_NE(xml.find("added"), std::string::npos) << xml;
  EXPECT_NE(xml.find("gone"), std::string::npos) << xml;
  // A new document makes sure that the runs compared below come from the written package and not
  // from the first load.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  Load(pkg);
  EXPECT_EQ(DwLinkRuns(Para(0)), expected);
}

}  // namespace
