// Handing a document's content to another document (what every load of
// the editor ends with): the receiving document object stays, everything
// the content holds knows its new owner, and the giving document frees the
// receiver's former content. Run under the address sanitizer, a pointer
// left to the giver shows as a use after free.
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/QELException.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// A main document with a paragraph, a table, a header, a footnote, a
// bookmark and a style of its own, all named by ATag.
std::unique_ptr<TQELLogDocEditor> Ed1RichDoc(TQELErrorManager* AErrors, const std::u16string& ATag)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, AErrors, nullptr);
  doc->AppendPara(ATag + u" first");
  doc->AppendBookmark(ATag + u"Mark", ATag + u" marked");
  TQELTable* table = doc->AppendTableUI(2, 1);
  table->GetCells(0, 0)->GetParas()->First()->InsertText(ATag + u" cell", 1);
  doc->AppendPara(ATag + u" last");
  doc->AppendFootnote()->InsertText(ATag + u" note", 1);
  doc->GetHeaders()->AddDefault()->GetLogParas()->First()->InsertText(ATag + u" head", 1);
  doc->GetStyles()->AddPara(ATag + u"Style");
  return doc;
}

std::u16string Ed1Text(TQELLogDocEditor* ADoc) { return ADoc->GetPlainText(); }

TEST(Ed1MoveContent, TheReceiverKeepsItsObjectAndTakesEverythingOver)
{
  TQELErrorManager errors;
  auto target = Ed1RichDoc(&errors, u"old");
  auto source = Ed1RichDoc(&errors, u"new");
  target->GetDocumentProps()->FFilename = u"kept.docx";
  source->GetDocumentProps()->FTitle = u"New title";
  source->GetRevision()->SetTrackChanges(true);
  // The resolution is the host's (the engine sets it from its device).
  target->GetLogParas()->SetPPIX(120);
  TQELRevision* revision = target->GetRevision();
  TQELCaretLogPhyPosition* caret = target->GetCaretPos();
  const std::u16string want = Ed1Text(source.get());
  const std::u16string old = Ed1Text(target.get());

  target->MoveContentFrom(*source);
  EXPECT_EQ(Ed1Text(source.get()), u"") << "the giver is emptied first and gets the receiver's cleared content";
  source.reset();  // nothing of the moved content may reach the giver now

  EXPECT_EQ(Ed1Text(target.get()), want);
  EXPECT_NE(want, old);
  // The document object, caret and revision manager stay; the content's
  // settings come along, the file name is the editor's.
  EXPECT_EQ(target->GetRevision(), revision);
  EXPECT_EQ(revision->GetParas(), target->GetLogParas());
  EXPECT_TRUE(revision->GetTrackChanges());
  EXPECT_EQ(target->GetCaretPos(), caret);
  EXPECT_EQ(caret->FPara, target->GetLogParas()->First());
  EXPECT_EQ(target->GetDocumentProps()->FFilename, u"kept.docx");
  EXPECT_EQ(target->GetDocumentProps()->FTitle, u"New title");
  EXPECT_EQ(target->GetLogParas()->GetPPIX(), 120);
  EXPECT_NE(target->GetStyles()->FindByName(u"newStyle", astPara), nullptr);
  EXPECT_EQ(target->GetStyles()->FindByName(u"oldStyle", astPara), nullptr);
  EXPECT_EQ(target->GetBookmarks()->Count(), 1);

  // Paragraphs walk the new body; tables measure against its section.
  TQELLogParas* body = target->GetLogParas();
  TQELTable* table = nullptr;
  for (int32_t i = 0; i < body->Count(); ++i) {
    TQELLogParaItem* item = body->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item)) {
      EXPECT_EQ(para->GetIterator(), target.get()) << i;
    }
    if (!table) table = dynamic_cast<TQELTable*>(item);
  }
  TQELLogPara* walked = body->First();
  while (walked && walked->Next()) walked = walked->Next();
  EXPECT_EQ(walked, body->Last()) << "the walk from the first paragraph runs through the table to the end";
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->FParentWidth);
  EXPECT_DOUBLE_EQ(table->FParentWidth(), target->Width());

  // Sub-documents answer to the receiver: dirtiness climbs to it.
  TQELLogDocEditor* head = target->GetHeaders()->GetDefault();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetParentDoc(), target.get());
  EXPECT_EQ(head->GetPlainText(), u"new head");
  EXPECT_EQ(target->GetFootnotes()->GetParentDoc(), target.get());
  EXPECT_EQ(target->GetFootnotesList()->Count(), 1);
  target->SetDirty(false);
  head->SetDirty(true);
  EXPECT_TRUE(target->GetDirty());
  EXPECT_EQ(target->GetHeaders()->AddFirst()->GetParentDoc(), target.get());

  // Editing the moved content works through every path that reaches the
  // owner: typing, deleting runs, new paragraphs, a cleared document.
  target->AppendPara(u"more");
  body->First()->InsertText(u"X", 1);
  body->First()->DeleteText(1, 2);
  target->GetFootnotes()->GetLogParas()->First()->InsertText(u"!", 1);
  EXPECT_EQ(body->Last()->GetPlainText(), u"more");
  target->Clear();
  EXPECT_EQ(Ed1Text(target.get()), u"");
  EXPECT_EQ(target->GetDocumentProps()->FFilename, u"kept.docx");
}

TEST(Ed1MoveContent, OnlyDocumentsOfTheSameKindExchangeContent)
{
  TQELErrorManager errors;
  TQELLogDocEditor main(aldtMain, &errors, nullptr);
  TQELLogDocEditor other(aldtMain, &errors, nullptr);
  main.AppendPara(u"main");
  TQELLogDocEditor* head = main.GetHeaders()->AddDefault();
  head->GetLogParas()->First()->InsertText(u"old head", 1);
  TQELLogDocEditor sibling(aldtHeader, &errors, &main);
  sibling.GetLogParas()->AppendPara(u"new head");
  TQELLogDocEditor stranger(aldtHeader, &errors, &other);
  struct Case {
    const char* Name;
    TQELLogDocEditor* Target;
    TQELLogDocEditor* Source;
  };
  for (const Case& c : {Case{"main from a sub-document", &main, &sibling},
                        Case{"sub-document from a main document", head, &other},
                        Case{"sub-document of another main document", head, &stranger}}) {
    SCOPED_TRACE(c.Name);
    try {
      c.Target->MoveContentFrom(*c.Source);
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), u"Content can only move between documents of the same kind");
    }
    EXPECT_EQ(main.GetPlainText(), u"main");
    EXPECT_EQ(head->GetPlainText(), u"old head");
  }
  // A sibling's body moves into the header; the header stays the header.
  head->MoveContentFrom(sibling);
  EXPECT_EQ(head->GetPlainText(), u"new head");
  EXPECT_EQ(sibling.GetPlainText(), u"");
  EXPECT_EQ(head->GetLogParas()->First()->GetIterator(), head);
  EXPECT_EQ(main.GetHeaders()->GetDefault(), head);
  head->GetLogParas()->First()->InsertText(u"A ", 1);
  EXPECT_EQ(head->GetPlainText(), u"A new head");
}

}  // namespace
