// The DOCX reader's notes, comments, headers and footers, permissions, move
// ranges, former formatting of format changes, the encrypted-file error, and
// equal neighbour runs joined whatever range stays open across paragraphs.
#include <gtest/gtest.h>

#include <string>

#include "DocxReaderTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"

using docxtest::DocxReaderFixture;
using docxtest::TPart;
using docxtest::ParaXml;
using docxtest::TextRun;
using docxtest::WordPart;

namespace {

// The linked marker runs of APara, in order.
std::vector<TQELCharRunLinked*> MarkupLinked(TQELLogPara* APara)
{
  // The pointers are borrowed: the runs stay with the paragraph, so use the result before the
  // paragraph is changed or the document is loaded again.
  std::vector<TQELCharRunLinked*> out;
  TQELCharRuns* runs = APara->GetCharRuns();
  // The cast gives null for a run of another kind, so text and note references drop out and the
  // order of the markers is kept.
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* l = dynamic_cast<TQELCharRunLinked*>(runs->GetItems(i))) out.push_back(l);
  return out;
}

}  // namespace

// Notes live in parts of their own and the body names them by id, so the references can point at
// finished note objects only if the notes are there first. The test checks the two lists, then the
// runs of the body that refer to them.
TEST_F(DocxReaderFixture, NotesAreReadBeforeTheBodyAndSeparatorsAreSkipped)
{
  const std::string notes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
      "</w:footnote>"
      "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" + TextRun(" First note") + "</w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r>" + TextRun(" Second note") + "</w:p></w:footnote>";
  // Endnote 0 has no w:type, unlike the footnote separators, and holds an empty paragraph. The
  // count of 1 expected below means it is left out all the same.
  const std::string endnotes =
      "<w:endnote w:id=\"0\"><w:p/></w:endnote>"
      "<w:endnote w:id=\"5\"><w:p><w:r><w:endnoteRef/></w:r>" + TextRun(" An endnote") + "</w:p></w:endnote>";
  // Id 99 names no footnote, while 2 and 5 do, so three references in the file must give two
  // reference runs.
  LoadBody(ParaXml(TextRun("Text") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" +
                      "<w:r><w:footnoteReference w:id=\"99\"/></w:r>" +
                      "<w:r><w:endnoteReference w:id=\"5\"/></w:r>"),
           {TPart{"word/footnotes.xml", WordPart("footnotes", notes), "footnotes", ""},
            TPart{"word/endnotes.xml", WordPart("endnotes", endnotes), "endnotes", ""}});

  TQELFootnotesList* fn = Doc->GetFootnotesList();
  // This has to stop the test on failure, because the lines after it index items 0 and 1.
  ASSERT_EQ(fn->Count(), 2);
  // FFileId keeps the w:id of the file, which differs from the position in the list: id 1 is item
  // 0 and id 2 is item 1.
  EXPECT_EQ(fn->GetItems(0)->FFileId, 1);
  EXPECT_EQ(fn->GetItems(1)->FFileId, 2);
  ASSERT_NE(fn->GetItems(1)->FFNotePara, nullptr);
  // A search, not a comparison, since the note also begins with its own reference mark and a blank
  // before the words.
  EXPECT_NE(fn->GetItems(1)->FFNotePara->GetPlainText().find(u"Second note"), std::u16string::npos);
  ASSERT_EQ(Doc->GetEndnotesList()->Count(), 1);
  EXPECT_EQ(Doc->GetEndnotesList()->GetItems(0)->FFileId, 5);

  // The body: the text, a reference to note 2, nothing for the unknown id,
  // an endnote reference.
  TQELCharRuns* runs = Para(0)->GetCharRuns();
  std::vector<TQELCharRunFootnote*> refs;
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* r = dynamic_cast<TQELCharRunFootnote*>(runs->GetItems(i))) refs.push_back(r);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->Type_(), acrtFootnoteRef);
  // The pointers are compared: the run must refer to the very item in the list, not to an equal
  // copy.
  EXPECT_EQ(refs[0]->FFootnote, fn->GetItems(1));
  EXPECT_FALSE(refs[0]->FIsEndnote);
  EXPECT_TRUE(refs[1]->FIsEndnote);
  EXPECT_EQ(refs[1]->FFootnote, Doc->GetEndnotesList()->GetItems(0));
}

// A comment is put together from two places: the comments part gives author, initials, date and
// text, and the range markers in the body give the words it is attached to.
TEST_F(DocxReaderFixture, CommentsKeepAuthorInitialsDateAndText)
{
  const std::string comments =
      "<w:comment w:id=\"3\" w:author=\"Ada Lovelace\" w:initials=\"AL\" w:date=\"2020-05-06T07:08:09Z\">" +
      ParaXml(TextRun("Check this")) + ParaXml(TextRun("second line")) +
      "</w:comment>"
      "<w:comment w:id=\"4\" w:author=\"Nobody\"><w:p/></w:comment>";
  // The end marker 77 has no start. It must neither make a comment nor disturb the text, which the
  // last check of the test reads as one whole sentence.
  LoadBody(ParaXml(TextRun("Before ") + "<w:commentRangeStart w:id=\"3\"/>" + TextRun("commented") +
                      "<w:commentRangeEnd w:id=\"3\"/>" + TextRun(" after") +
                      "<w:commentRangeEnd w:id=\"77\"/>"),
           {TPart{"word/comments.xml", WordPart("comments", comments), "comments", ""}});

  TQELComments* list = Doc->GetComments();
  // Comment 4 never starts: it is not created.
  ASSERT_EQ(list->Count(), 1);
  TQELComment* c = list->GetItems(0);
  EXPECT_EQ(c->FAuthor, u"Ada Lovelace");
  EXPECT_EQ(c->FInitials, u"AL");
  // 2020-05-06 is day 43957 after 1899-12-30.
  EXPECT_NEAR(c->FDateTime, 43957.0 + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-6);
  ASSERT_TRUE(c->FText);
  // Each w:p of the comment becomes one string, so two paragraphs give a count of 2.
  ASSERT_EQ(c->FText->Count(), 2);
  EXPECT_EQ(c->FText->GetStrings(0), u"Check this");
  EXPECT_EQ(c->FText->GetStrings(1), u"second line");
  // This is the text of the document between the range markers, not the text of the comment, which
  // is in FText.
  EXPECT_EQ(c->GetPlainText(), u"commented");
  EXPECT_EQ(Para(0)->GetText(), u"Before commented after");
}

// Two sections name the same two header parts. The first section to name a part fills the
// document's header, and the second must not add its paragraphs again.
TEST_F(DocxReaderFixture, HeadersAndFootersFollowTheirTypeAndASharedPartIsReadOnce)
{
  // No part is stored under rIdMissing, so the even footer reference leads nowhere.
  const std::string sect2 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                            "<w:headerReference w:type=\"first\" r:id=\"rIdH2\"/>"
                            "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>"
                            "<w:footerReference w:type=\"even\" r:id=\"rIdMissing\"/></w:sectPr>";
  const std::string sect1 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                            "<w:headerReference w:type=\"first\" r:id=\"rIdH2\"/><w:titlePg/></w:sectPr>";
  // The section properties inside the first paragraph end the section of "One"; those at the end
  // of the body belong to the section of "Two".
  const std::string body = "<w:p><w:pPr>" + sect1 + "</w:pPr>" + TextRun("One") + "</w:p>" +
                           ParaXml(TextRun("Two")) + sect2;
  LoadBody(body, {TPart{"word/header1.xml", WordPart("hdr", ParaXml(TextRun("Head default"))), "header", "rIdH1"},
                  TPart{"word/header2.xml", WordPart("hdr", ParaXml(TextRun("Head first"))), "header", "rIdH2"},
                  TPart{"word/footer1.xml", WordPart("ftr", "<w:p/>"), "footer", "rIdF1"}});
  TQELHeadersFooters* headers = Doc->GetHeaders();
  ASSERT_NE(headers->GetDefault(), nullptr);
  ASSERT_NE(headers->GetFirst(), nullptr);
  // The part has one paragraph. Reading it once for each section into the same header would leave
  // 2.
  EXPECT_EQ(headers->GetDefault()->GetLogParas()->Count(), 1);
  EXPECT_NE(headers->GetDefault()->GetPlainText().find(u"Head default"), std::u16string::npos);
  EXPECT_NE(headers->GetFirst()->GetPlainText().find(u"Head first"), std::u16string::npos);
  EXPECT_EQ(headers->GetEven(), nullptr);
  // A footer part without text adds nothing; an unknown id reads nothing;
  // without w:evenAndOddHeaders even references are not read.
  EXPECT_EQ(Doc->GetFooters()->GetDefault(), nullptr);
  EXPECT_EQ(Doc->GetFooters()->GetEven(), nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"One", u"Two"}));
}

// Permissions come in two shapes: a range of text between two markers, which becomes an entry in
// the permissions list, and a range of table columns, which becomes a flag on the row. In both,
// the runs inside lose their read-only mark and the others keep it.
TEST_F(DocxReaderFixture, PermissionRangesClearTheProtectionMark)
{
  // Columns count from 0, so colFirst 1 and colLast 2 free the second and third cells and leave
  // the first locked. The start marker stands in the second cell, yet the third is covered too,
  // because the columns decide.
  const std::string cellRow = "<w:tr><w:tc><w:p>" + TextRun("locked") + "</w:p></w:tc>"
                              "<w:tc><w:p><w:permStart w:id=\"9\" w:edGrp=\"everyone\" w:colFirst=\"1\" "
                              "w:colLast=\"2\"/>" + TextRun("free") + "</w:p></w:tc>"
                              "<w:tc><w:p/></w:tc></w:tr>";
  LoadBody(ParaXml(TextRun("ro ") + "<w:permStart w:id=\"1\" w:ed=\"someone@example.com\" w:edGrp=\"editors\"/>" +
                      TextRun("editable") + "<w:permEnd w:id=\"1\"/>" + TextRun(" ro") +
                      "<w:permEnd w:id=\"55\"/>") +
           "<w:tbl>" + cellRow + "<w:permEnd w:id=\"9\"/></w:tbl>" + ParaXml(""));

  TQELPermissions* perms = Doc->GetPermissions();
  // The table's permission is not in this list, and the end marker 55 without a start adds
  // nothing, so one entry remains.
  ASSERT_EQ(perms->Count(), 1);
  TQELPermission* p = perms->GetItems(0);
  EXPECT_EQ(p->FId, u"1");
  EXPECT_EQ(p->FEditBy, u"someone@example.com");
  EXPECT_EQ(p->FEditGroup, apegEditors);
  EXPECT_EQ(p->GetPlainText(), u"editable");
  std::vector<TQELCharRunLinked*> marks = MarkupLinked(Para(0));
  ASSERT_EQ(marks.size(), 2u);
  // The markers themselves stay read-only although the run between them can be edited.
  EXPECT_TRUE(marks[0]->GetReadOnly());
  EXPECT_TRUE(marks[1]->GetReadOnly());
  EXPECT_FALSE(marks[0]->Next()->GetReadOnly());
  EXPECT_TRUE(Para(0)->GetCharRuns()->First()->GetReadOnly());

  TQELTable* t = Table(1);
  ASSERT_NE(t, nullptr);
  TQELTableRow* row = t->GetRows(0);
  EXPECT_TRUE(row->FPermission);
  // The static_cast is valid because the first item of each cell here is a paragraph. A cell
  // beginning with a nested table would need a checked cast.
  auto firstRun = [row](int32_t ACell) {
    return static_cast<TQELLogPara*>(row->GetCells(ACell)->GetParas()->GetItems(0))->GetCharRuns()->First();
  };
  EXPECT_TRUE(firstRun(0)->GetReadOnly());
  EXPECT_FALSE(firstRun(1)->GetReadOnly());
  EXPECT_FALSE(firstRun(2)->GetReadOnly());
  // An empty editable cell shows two blanks.
  EXPECT_EQ(firstRun(2)->GetText(), u"  ");
}

// The range markers (ids 7 and 9) pair by their own ids, apart from the ids of the moved runs (8
// and 10). The end marker 1234 has no start, and the count of 2 shows that it leaves no run
// behind.
TEST_F(DocxReaderFixture, MoveRangesCarryTheirRevisionOnBothMarkers)
{
  LoadBody(ParaXml("<w:moveFromRangeStart w:id=\"7\" w:author=\"Ann\" w:name=\"move1\" "
                      "w:date=\"2021-01-01T00:00:00Z\"/>"
                      "<w:moveFrom w:id=\"8\" w:author=\"Ann\">" + TextRun("moved") + "</w:moveFrom>"
                      "<w:moveFromRangeEnd w:id=\"7\"/>") +
           ParaXml("<w:moveToRangeStart w:id=\"9\" w:author=\"Ann\" w:name=\"move1\"/>"
                      "<w:moveTo w:id=\"10\" w:author=\"Ann\">" + TextRun("moved") + "</w:moveTo>"
                      "<w:moveToRangeEnd w:id=\"9\"/><w:moveToRangeEnd w:id=\"1234\"/>"));
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TQELRevisionType type = i == 0 ? artMoveFrom : artMoveTo;
    std::vector<TQELCharRunLinked*> marks = MarkupLinked(Para(i));
    ASSERT_EQ(marks.size(), 2u);
    // In the file an end marker has nothing but its id, so the author found on the second mark
    // must have come from the start marker.
    for (TQELCharRunLinked* m : marks) {
      ASSERT_NE(m->GetRevision(), nullptr);
      EXPECT_EQ(m->GetRevision()->FRevType, type);
      EXPECT_EQ(m->GetRevision()->FAuthor, u"Ann");
    }
    // The name stays with the start; the end carries a copy of the rest.
    EXPECT_EQ(marks[0]->GetRevision()->FName, u"move1");
    // The start leads straight to its end, so code holding one marker can find the range without
    // searching the runs.
    EXPECT_EQ(marks[0]->GetLinkedNext(), marks[1]);
    EXPECT_EQ(Para(i)->GetText(), u"moved");
  }
}

// The paragraph is now centred and was right-aligned; the run is now bold and was italic. The
// present formatting sits in the paragraph's or run's own property set, and the former one in a
// second set held by the revision on it.
TEST_F(DocxReaderFixture, FormatChangesKeepTheFormerFormatting)
{
  LoadBody("<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\" w:author=\"Bo\"><w:pPr><w:jc "
           "w:val=\"right\"/></w:pPr></w:pPrChange></w:pPr>"
           "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\" w:author=\"Bo\"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>"
           "<w:t>x</w:t></w:r></w:p>");
  TQELPAPX* papx = Para(0)->GetPAPX();
  ASSERT_NE(papx, nullptr);
  // The revision comes back as a general type; the cast proves it is the kind that holds paragraph
  // properties. The run below is checked in the same way for character properties.
  auto* pold = dynamic_cast<TQELRevisionDataPAPX*>(papx->GetRevision());
  ASSERT_NE(pold, nullptr);
  EXPECT_EQ(pold->FAuthor, u"Bo");
  ASSERT_NE(pold->FPAPX, nullptr);
  // This shows that some former property was read, not which one or with what value.
  EXPECT_GT(pold->FPAPX->Count(), 0);
  TQELCHPX* chpx = Para(0)->GetCharRuns()->First()->GetCHPX();
  ASSERT_NE(chpx, nullptr);
  auto* cold = dynamic_cast<TQELRevisionDataCHPX*>(chpx->GetRevision());
  ASSERT_NE(cold, nullptr);
  ASSERT_NE(cold->FCHPX, nullptr);
  EXPECT_GT(cold->FCHPX->Count(), 0);
}

TEST_F(DocxReaderFixture, AnEncryptedFileSaysSoAndLeavesTheDocument)
{
  // The start of an OLE compound file, as an encrypted package begins.
  std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // 8 bytes of signature and 504 zeros make 512, the size of a compound file header.
  ole.append(504, '\0');
  // A good document is loaded first, so that the last line can tell whether the failed load
  // changed it.
  LoadBody(ParaXml(TextRun("kept")));
  try {
    Load(ole);
    // Reached only if Load returns normally. An exception of another type is not caught here and
    // fails the test through the framework.
    FAIL() << "no error";
  } catch (const EDocxEncryptedError& e) {
    const std::u16string msg = e.Message();
    EXPECT_NE(msg.find(u"encrypted"), std::u16string::npos);
    EXPECT_NE(msg.find(u"password"), std::u16string::npos);
  }
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"kept"});
}

TEST_F(DocxReaderFixture, RangesLeftOpenInAHeaderDoNotReachTheBody)
{
  // Header 1 opens a field and a bookmark it never closes; the sections
  // refer to it and to another part, and the body ends a field and a
  // bookmark of the same id: nothing of the header is touched.
  const std::string open = ParaXml("<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>"
                                      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                                      "<w:r><w:instrText> PAGE </w:instrText></w:r>" + TextRun("h1"));
  auto sect = [](const std::string& AId) {
    return "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + AId + "\"/></w:sectPr>";
  };
  // The sections name header 1, header 2 and header 1 again, so other parts are asked for between
  // the opening of the ranges and the stray end markers in "three".
  LoadBody("<w:p><w:pPr>" + sect("rIdH1") + "</w:pPr>" + TextRun("one") + "</w:p>" +
               "<w:p><w:pPr>" + sect("rIdH2") + "</w:pPr>" + TextRun("two") + "</w:p>" +
               ParaXml(TextRun("three") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                          "<w:bookmarkEnd w:id=\"1\"/>") + sect("rIdH1"),
           {TPart{"word/header1.xml", WordPart("hdr", open), "header", "rIdH1"},
            TPart{"word/header2.xml", WordPart("hdr", ParaXml(TextRun("h2"))), "header", "rIdH2"}});
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one", u"two", u"three"}));
  ASSERT_NE(Doc->GetHeaders()->GetDefault(), nullptr);
  // The document's one default header is the first section's.
  EXPECT_NE(Doc->GetHeaders()->GetDefault()->GetPlainText().find(u"h1"), std::u16string::npos);
  EXPECT_EQ(Doc->GetHeaders()->GetDefault()->GetPlainText().find(u"h2"), std::u16string::npos);
}

// ---- Runs of the main text: joined where equal, whatever stays open ---------------

namespace {

// The runs of every paragraph of AParas in order: "[...]" per paragraph,
// "{...}" per table (its cells' paragraphs); a run is T<text> (text), L
// (range or field marker) or K<type>, followed by "*" when it has its own
// formatting.
std::string MarkupLayout(TQELLogParas* AParas)
{
  // Anything that is neither a paragraph nor a table adds nothing, and rows are not marked: a
  // table of one row and two cells reads "{[...][...]}".
  std::string s;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* p = dynamic_cast<TQELLogPara*>(item)) {
      s += "[";
      for (int32_t k = 0; k < p->Count(); ++k) {
        const TQELCharRun* r = p->GetItems(k);
        if (k > 0) s += ",";
        if (r->Type_() == acrtText)
          s += "T" + U8(r->GetRawText());
        else if (r->Type_() == acrtLinked)
          s += "L";
        else
          s += "K" + std::to_string(int(r->Type_()));
        // A property set that is present but empty counts as no formatting.
        if (r->GetCHPX() && r->GetCHPX()->Count() > 0) s += "*";
      }
      s += "]";
    } else if (auto* t = dynamic_cast<TQELTable*>(item)) {
      s += "{";
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) s += MarkupLayout(t->GetRows(r)->GetCells(c)->GetParas());
      s += "}";
    }
  }
  return s;
}

// Without xml:space="preserve", blanks at the ends of the text could be lost.
std::string MarkupBold(const std::string& AText)
{
  return "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
}

// The second cell gives a marker that follows the table a last paragraph to land in, apart from
// the content under test.
std::string MarkupTable(const std::string& ACellContent)
{
  return "<w:tbl><w:tr><w:tc>" + ParaXml(ACellContent) + "</w:tc><w:tc>" + ParaXml(TextRun("z")) +
         "</w:tc></w:tr></w:tbl>";
}

struct TMarkupJoinCase {
  const char* Name;
  std::string Body;
  const char* Layout;
};

}  // namespace

TEST_F(DocxReaderFixture, EqualNeighbourRunsAreJoinedWhateverIsOpenAcrossParagraphs)
{
  // Two runs with equal formatting that should end as one. In the layouts this reads "Tab", which
  // is T for text followed by "ab".
  const std::string ab = TextRun("a") + TextRun("b");
  const std::string empty = ParaXml("");
  // Markers between blocks move into a neighbouring paragraph. A bookmark start goes to the front
  // of the next one, "[L,Tab]"; an end goes to the paragraph before it, "[L]" when that is empty,
  // or to the last cell of a table, "[Tz,L]". A marker does split text: "e" and "f" stay apart
  // around one. The field's begin, separate and end are an L each, while its instruction adds no
  // run. The bold run without text vanishes, leaving its formatting on the marker, "L*".
  const TMarkupJoinCase cases[] = {
      {"plain", ParaXml(MarkupBold("a") + MarkupBold("b") + TextRun("c")) + ParaXml(ab) + ParaXml(ab),
       "[Tab*,Tc][Tab][Tab]"},
      {"bookmark over three paragraphs",
       ParaXml("<w:bookmarkStart w:id=\"1\" w:name=\"b1\"/>" + ab) + ParaXml(ab) +
           ParaXml(TextRun("e") + "<w:bookmarkEnd w:id=\"1\"/>" + TextRun("f")) + ParaXml(ab),
       "[L,Tab][Tab][Te,L,Tf][Tab]"},
      {"marks between blocks",
       ParaXml(ab) + "<w:bookmarkStart w:id=\"2\" w:name=\"b2\"/>" + ParaXml(ab) + empty +
           "<w:bookmarkEnd w:id=\"2\"/>" + ParaXml(ab),
       "[Tab][L,Tab][L][Tab]"},
      {"end after a table",
       ParaXml("<w:bookmarkStart w:id=\"3\" w:name=\"b3\"/>" + ab) + MarkupTable(ab) +
           "<w:bookmarkEnd w:id=\"3\"/>" + ParaXml(ab),
       "[L,Tab]{[Tab][Tz,L]}[Tab]"},
      {"move range with an empty formatted run",
       ParaXml("<w:moveFromRangeStart w:id=\"4\" w:author=\"Ann\" w:name=\"m\"/>"
                  "<w:r><w:rPr><w:b/></w:rPr></w:r>" + ab) +
           ParaXml(ab) + ParaXml("<w:moveFromRangeEnd w:id=\"4\"/>" + ab) + ParaXml(ab),
       "[L*,Tab][Tab][L,Tab][Tab]"},
      {"permission between blocks",
       "<w:permStart w:id=\"5\" w:edGrp=\"everyone\"/>" + ParaXml(ab) + ParaXml(ab) +
           "<w:permEnd w:id=\"5\"/>" + ParaXml(ab),
       "[L,Tab][Tab,L][Tab]"},
      {"field over three paragraphs",
       ParaXml(ab + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + ab) +
           ParaXml(ab) + ParaXml(ab + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + ab) + ParaXml(ab),
       "[Tab,L,L,Tab][Tab][Tab,L,Tab][Tab]"},
  };
  for (const TMarkupJoinCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new document for each case, so that no range or paragraph of the case before can affect
    // the layout.
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(c.Body);
    EXPECT_EQ(MarkupLayout(Body()), c.Layout);
  }
}

TEST_F(DocxReaderFixture, ANoteReferenceFindsTheFirstNoteOfItsId)
{
  const std::string notes =
      WordPart("footnotes", "<w:footnote w:id=\"1\">" + ParaXml(TextRun("first")) + "</w:footnote>"
                            "<w:footnote w:id=\"1\">" + ParaXml(TextRun("second")) + "</w:footnote>"
                            "<w:footnote w:id=\"3\">" + ParaXml(TextRun("third")) + "</w:footnote>");
  LoadBody(ParaXml(TextRun("x") + "<w:r><w:footnoteReference w:id=\"3\"/></w:r>"
                      "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"),
           {TPart{"word/footnotes.xml", notes, "footnotes", ""}});
  TQELFootnotesList* list = Doc->GetFootnotesList();
  // Notes with a repeated id are both kept; the id matters only when a reference is looked up.
  ASSERT_EQ(list->Count(), 3);
  std::vector<TQELFootnoteBaseItem*> refs;
  TQELCharRuns* runs = Para(0)->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* f = dynamic_cast<TQELCharRunFootnote*>(runs->GetItems(i))) refs.push_back(f->FFootnote);
  // Id 2 names no note: its reference adds nothing.
  ASSERT_EQ(refs.size(), 2u);
  // The references stand in the order 3, 1, 2. Id 3 is the third note, item 2, and id 1 gives item
  // 0, "first", not item 1, "second".
  EXPECT_EQ(refs[0], list->GetItems(2));
  EXPECT_EQ(refs[1], list->GetItems(0));
}
