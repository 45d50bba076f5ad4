/*
 * Checks how field instructions are parsed into a kind, a name and a number format, and how the
 * lists of bookmarks, hyperlinks and complex fields look up their entries. Simple and complex
 * fields get the same merge field instructions, so both parsers must agree. The list tests depend
 * on the order of their steps: entries are added, found, removed and counted again on one list.
 */
#include "QEL/foundation/QELFields.h"

#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "Platform/StringList.h"

namespace {

// The keyword decides the kind whatever its case, its leading blanks or the switches after it. A
// leading "=" marks a formula, and a keyword such as TOC gives the unknown kind instead of an
// error.
TEST(QELFields, SimpleFieldKindsFromInstructions)
{
  struct Case {
    const char16_t* Instr;
    TQELSimpleFieldType Kind;
  };
  const Case cases[] = {
      {u"page", asftPage},         {u" NUMPAGES \\* MERGEFORMAT", asftNumpages},
      {u"TOC \\o \"1-3\"", asftUnknown}, {u"MergeField Name", asftMergeField},
      {u"=1+2", asftFormula},
  };
  for (const Case& c : cases) {
    // Narrows the instruction character by character for the trace, which is enough because the
    // instructions here are plain ASCII.
    SCOPED_TRACE(std::string(c.Instr, c.Instr + std::char_traits<char16_t>::length(c.Instr)).c_str());
    EXPECT_EQ(CreateSimpleField(c.Instr)->FType, c.Kind);
  }
  // A field shows its result, never its instruction: a kind nothing
  // computes starts empty.
  auto toc = CreateSimpleField(u"TOC \\o");
  EXPECT_EQ(toc->AsText(), u"");
  EXPECT_EQ(toc->GetInstrText(), u"TOC \\o");
  // REF starts with a visible placeholder built from its keyword, while PAGE starts empty.
  EXPECT_EQ(CreateSimpleField(u"REF x")->AsText(), u"<<REF>>");
  EXPECT_EQ(CreateSimpleField(u"PAGE")->AsText(), u"");
}

// The \# switch is cut off the formula and kept as the mask, with blanks trimmed and the quotes
// around a quoted mask removed.
TEST(QELFields, FormulaSplitsItsNumberFormat)
{
  auto f = CreateSimpleField(u" =SUM(A1) \\# 0.00");
  auto* ff = dynamic_cast<TQELFormulaField*>(f.get());
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(ff->GetFormula(), u"=SUM(A1)");
  EXPECT_EQ(ff->FMask, u"0.00");
  TQELFormulaField quoted(u"=A1 \\# \"#,##0\"");
  EXPECT_EQ(quoted.FMask, u"#,##0");
  EXPECT_FALSE(quoted.IsCompiled());
  quoted.SetPtgs(PXLSPtgs(new uint8_t[8]()), 8);
  EXPECT_TRUE(quoted.IsCompiled());
  // A new formula text must drop the compiled form, or the old formula's tokens would be evaluated
  // for the new one.
  quoted.SetFormula(u"=2");
  EXPECT_FALSE(quoted.IsCompiled());
}

// A quoted name may contain a blank; an unquoted one ends at the next blank. Switches never become
// part of the name.
TEST(QELFields, MergeFieldNames)
{
  struct Case {
    const char16_t* Instr;
    const char16_t* Name;
  };
  const Case cases[] = {
      {u"MERGEFIELD \"First Name\" \\* MERGEFORMAT", u"First Name"},
      {u" MERGEFIELD City ", u"City"},
      {u"MERGEFIELD Amount \\# \"0.00\"", u"Amount"},
  };
  for (const Case& c : cases) {
    TQELSimpleField f(c.Instr, asftMergeField);
    EXPECT_EQ(f.FName, c.Name);
    TQELComplexField cf(nullptr);
    cf.SetInstrText(c.Instr);
    EXPECT_EQ(cf.GetType(), acftMergeField);
    EXPECT_EQ(cf.FName, c.Name);
  }
}

// Lookup and deletion ignore case, but the stored name keeps its spelling. A second deletion of
// the same name returns false.
TEST(QELFields, BookmarksIgnoreCase)
{
  TQELBookmarks list;
  TQELBookmark* a = list.Add(u"Alpha", nullptr);
  TQELBookmark* b = list.Add(u"Beta", nullptr);
  list.Add(u"Gamma", nullptr);
  EXPECT_EQ(list.Find(u"ALPHA"), a);
  EXPECT_EQ(list.GetBookmarks(u"beta"), b);
  EXPECT_TRUE(list.Delete(u"bEtA"));
  EXPECT_FALSE(list.Delete(u"beta"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find(u"gamma")->GetName(), u"Gamma");
  // With Beta gone, Gamma has moved from index 2 to 1, and its temporary id follows the new
  // position.
  list.Reindex();
  EXPECT_EQ(list.GetItems(1)->FTempId, 1);
  delete a;  // a bookmark unregisters itself
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(u"alpha"), nullptr);
}

TEST(QELFields, HyperlinkList)
{
  TQELHyperlinks list;
  TQELHyperlink* url = list.Add(u"http://a", ahtURL);
  // The address is already there as a URL, so that entry is returned and keeps its type; no
  // bookmark entry is made beside it.
  EXPECT_EQ(list.AddUniqueBookmark(u"http://a"), url);
  EXPECT_EQ(url->FType, ahtURL);
  TQELHyperlink* bm = list.AddUniqueBookmark(u"_Top");
  EXPECT_EQ(bm->FType, ahtBookmark);
  // Addresses are compared with case, unlike bookmark names.
  EXPECT_EQ(list.FindByAddress(u"HTTP://A"), nullptr);
  TStringList lines;
  // A line splits at the semicolon into id and address. Without one, the whole line is the address
  // and the id stays empty.
  lines.Add(u"rId5;http://b");
  lines.Add(u"http://c");
  list.Add(&lines);
  EXPECT_EQ(list.FindById(u"rId5")->FAddress, u"http://b");
  EXPECT_EQ(list.FindByAddress(u"http://c")->FId, u"");
  // Two uses and one release leave 1, so a new entry starts at 0.
  url->Use();
  url->Use();
  url->Release();
  EXPECT_EQ(url->FRefCount, 1);
}

TEST(QELFields, ComplexFieldForms)
{
  TQELComplexField f(nullptr);
  f.SetType(acftFormCheckBox);
  EXPECT_EQ(f.GetInstrText(), u" FORMCHECKBOX ");
  EXPECT_NE(f.GetAsCheckBox(), nullptr);
  try {
    // A check box has no text result, so asking for one raises instead of returning an empty
    // string.
    f.GetAsText();
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Field is not text");
  }
  f.SetType(acftFormList);
  f.GetAsComboBox()->FValues->Add(u"a");
  // Only index 0 exists. An index past the end gives an empty text rather than a read beyond the
  // list.
  f.GetAsComboBox()->FResult = 5;
  EXPECT_EQ(f.GetAsComboBox()->GetText(), u"");
  f.GetAsComboBox()->FResult = 0;
  EXPECT_EQ(f.GetAsComboBox()->GetText(), u"a");
  f.SetInstrText(u"HYPERLINK \"http://x\"");
  EXPECT_EQ(f.GetType(), acftHyperlink);
  // A hyperlink's name keeps the quotes of the instruction, unlike a merge field's.
  EXPECT_EQ(f.FName, u"\"http://x\"");

  // Stands in for a selection that is a range within one paragraph, so that only the instruction
  // text decides below.
  struct TSel : TQELFieldSelection {
    std::u16string GetPlainText() override { return u"t"; }
    void SetPlainText(const std::u16string&) override {}
    bool IsRange() override { return true; }
    bool SamePara() override { return true; }
  };
  TQELComplexField simple(new TSel);
  simple.SetInstrText(u"PAGE");
  EXPECT_TRUE(simple.CanBeSimpleField());
  // The leading blank alone rules out the simple form.
  simple.SetInstrText(u" PAGE");
  EXPECT_FALSE(simple.CanBeSimpleField());
  EXPECT_EQ(simple.GetPlainText(), u"t");

  TQELComplexFields fields;
  TQELComplexField named(nullptr);
  named.FName = u"Check1";
  fields.Add(&named);
  EXPECT_EQ(fields.GetFields(u"CHECK1"), &named);
}

}  // namespace
