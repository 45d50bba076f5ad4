// Pages of a document with several sections: each page carries the section
// it begins in, a section that does not continue on the same page begins a
// new one, and a section's paragraphs are broken for its own text width and
// stacked into its own text height. A body of one section lays out as
// before, every page on the document's section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELPaginateDoc.h"

namespace {

class Mac3bSections : public qeltest::LayoutFixture {
 public:
  TQELClientArea Area;
  TQELPaginatorDoc Pag{&Doc, &Gdi, &Area};

  Mac3bSections()
  {
    // The document's own (last) section: text 120 wide (20 characters),
    // 130 - 10 - 28 - 20 (the footnote room of a page) = 72 high: six rows.
    TQELSEP* own = Doc.GetSEP();
    own->SetPageWidth(140);
    own->SetPageHeight(130);
    own->FMargLeft = own->FMargRight = 10;
    own->FMargTop = 10;
    own->FMargBottom = 28;
    Area.SetCY1(10);
    Area.SetCY2(102);
  }

  // A section record for APara: text 60 wide (10 characters), 94 - 10 - 40
  // - 20 = 24 high: two rows a page.
  TQELSEP* EndSection(TQELLogPara* APara)
  {
    TQELSEP* sep = APara->AddSEP(Doc.GetSEP(), nullptr, astUndefined);
    sep->SetPageWidth(80);
    sep->SetPageHeight(94);
    sep->FMargLeft = sep->FMargRight = 10;
    sep->FMargTop = 10;
    sep->FMargBottom = 40;
    return sep;
  }

  // Page index and baseline of every row, paragraph by paragraph.
  std::string Placement()
  {
    std::string s;
    for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i) {
      const auto* p = static_cast<const TQELLogPara*>(Doc.GetLogParas()->GetItems(i));
      s += std::to_string(i) + ":";
      for (int32_t r = 0; r < p->GetRows()->Count(); ++r) {
        auto* row = const_cast<TQELPhyRow*>(p->GetRows()->GetItems(r));
        int32_t page = -1;
        for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g)
          if (Doc.GetPages()->GetItems(g)->FRows->IndexOf(row) >= 0) page = g;
        s += " p" + std::to_string(page) + "@" + qeltest::TTraceGDI::Num(row->FY);
      }
      s += "\n";
    }
    return s;
  }

  // "s" for a page on the first section's record, "d" for the document's.
  std::string PageSections(const TQELSEP* AFirst)
  {
    std::string s;
    for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g) {
      const TQELSEP* sep = Doc.GetPages()->GetItems(g)->FSEP;
      s += sep == AFirst && AFirst ? "s" : sep == Doc.GetSEP() ? "d" : "?";
    }
    return s;
  }
};

TEST_F(Mac3bSections, PagesCarryTheSectionTheyBeginIn)
{
  enum class Record { None, OnFirst, OnLast };
  const struct {
    const char* Name;
    Record Where;
    TQELSEPType NextType;  // the document's section's: how it begins
    const char* Sections;
    const char* Placement;
  } cases[] = {
      {"one section", Record::None, astUndefined, "d", "0: p0@9\n1: p0@21\n"},
      {"a record on the last paragraph ends no section", Record::OnLast, astUndefined, "d", "0: p0@9\n1: p0@21\n"},
      {"the next section begins a page by default", Record::OnFirst, astUndefined, "sd", "0: p0@9\n1: p1@9\n"},
      {"a next-page section", Record::OnFirst, astNextPage, "sd", "0: p0@9\n1: p1@9\n"},
      {"a continuous section stays on the page", Record::OnFirst, astContinous, "s", "0: p0@9\n1: p0@21\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    TQELLogPara* first = AddPara(u"a");
    TQELLogPara* last = AddPara(u"b");
    TQELSEP* record = c.Where == Record::OnFirst ? EndSection(first)
                      : c.Where == Record::OnLast ? EndSection(last)
                                                  : nullptr;
    Doc.GetSEP()->FType = c.NextType;
    Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
    EXPECT_EQ(PageSections(c.Where == Record::OnFirst ? record : nullptr), c.Sections);
    EXPECT_EQ(Placement(), c.Placement);
    // What a print asks for first: the section of the first page.
    EXPECT_EQ(QELFirstSection(&Doc), Doc.GetPages()->GetItems(0)->FSEP);
  }
}

TEST_F(Mac3bSections, EachSectionHasItsOwnTextWidthAndHeight)
{
  // 29 characters: three rows of at most 10 in the first section, two of at
  // most 20 in the document's.
  TQELLogPara* narrow = AddPara(u"aaaa bbbb cccc dddd eeee ffff");
  TQELSEP* first = EndSection(narrow);
  TQELLogPara* wide = AddPara(u"aaaa bbbb cccc dddd eeee ffff");
  AddPara(u"end");
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  EXPECT_EQ(narrow->GetRows()->Count(), 3) << Rows(narrow);
  EXPECT_EQ(wide->GetRows()->Count(), 2) << Rows(wide);
  // Two rows fill a page of the first section; its third row goes to a
  // second page of that section, and the next section begins a page of its
  // own with room for all its rows.
  EXPECT_EQ(Placement(), "0: p0@9 p0@21 p1@9\n1: p2@9 p2@21\n2: p2@33\n");
  EXPECT_EQ(PageSections(first), "ssd");
  // The second page of the first section starts at the row that moved.
  EXPECT_EQ(Doc.GetPages()->GetItems(1)->FFirstPos->FRowIndex, 2);
}

// The section lookups keep an index per container: after every kind of
// edit they answer what a scan of the paragraphs answers, and the layout
// after the edits equals a fresh layout of the same paragraphs.
TEST_F(Mac3bSections, SectionLookupsFollowEdits)
{
  TQELLogParas* paras = Doc.GetLogParas();
  auto para = [&](int32_t I) { return static_cast<TQELLogPara*>(paras->GetItems(I)); };
  auto check = [&](const char* AStep) {
    SCOPED_TRACE(AStep);
    const TQELSEP* first = nullptr;
    for (int32_t i = 0; i + 1 < paras->Count() && !first; ++i) first = para(i)->GetSEP();
    EXPECT_EQ(QELFirstSection(&Doc), first ? first : Doc.GetSEP());
    for (int32_t i = 0; i < paras->Count(); ++i) {
      const TQELSEP* prev = nullptr;
      const TQELSEP* next = nullptr;
      for (int32_t j = i; j >= 0 && !prev; --j) prev = para(j)->GetSEP();
      for (int32_t j = i; j < paras->Count() && !next; ++j) next = para(j)->GetSEP();
      EXPECT_EQ(para(i)->FindPrevSEP(), prev) << "paragraph " << i;
      EXPECT_EQ(para(i)->FindNextSEP(), next) << "paragraph " << i;
    }
    Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  };
  for (int i = 0; i < 10; ++i) AddPara(u"aaaa bbbb " + std::u16string(1, char16_t(u'a' + i)));
  EndSection(para(2));
  EndSection(para(6));
  check("built");
  paras->_Insert(1, nullptr, u"new");
  check("a paragraph inserted before the first section");
  paras->Delete(3);  // the first section's paragraph: its record moves on
  check("a section's paragraph deleted");
  para(3)->ClearSEP();
  check("a section record cleared");
  EndSection(para(8));
  check("a section record added");
  paras->Move(0, paras->Count() - 1);
  check("a paragraph moved");
  paras->Exchange(2, 6);
  check("two paragraphs exchanged");
  para(4)->Clear();
  AddRun(para(4), u"cleared");
  check("a paragraph cleared");

  // A fresh document of the same paragraphs lays out alike.
  std::vector<std::pair<std::u16string, bool>> shape;
  for (int32_t i = 0; i < paras->Count(); ++i) shape.emplace_back(para(i)->GetPlainText(), para(i)->GetSEP());
  const std::string edited = Placement();
  const int32_t pages = Doc.GetPages()->Count();
  Reset();
  for (const auto& [text, section] : shape) {
    TQELLogPara* p = AddPara(text);
    if (section) EndSection(p);
  }
  Pag.Paginate(&Doc, Doc.GetSEP()->GetClientWidth(), false);
  EXPECT_EQ(Placement(), edited);
  EXPECT_EQ(Doc.GetPages()->Count(), pages);
}

}  // namespace
