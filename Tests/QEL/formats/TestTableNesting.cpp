// Tables nested deeper than a format's reader keeps: every reader (HTML,
// DOCX, RTF, ODT) keeps the document and reads the deeper tables as
// paragraphs of the cell around them, saying so once; every writer (DOCX,
// RTF, HTML) writes no table deeper than its reader keeps, so that our own
// saves read back without that warning. (The DOC reader reads tables as
// paragraphs altogether.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadODT.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

// How deep tables nest in AParas.
int32_t NestDepth(TQELLogParas* AParas)
{
  int32_t depth = 0;
  for (int32_t i = 0; AParas && i < AParas->Count(); ++i) {
    if (AParas->GetItems(i)->Type_() != alptTable) continue;
    auto* table = static_cast<TQELTable*>(AParas->GetItems(i));
    for (int32_t r = 0; r < table->Count(); ++r)
      for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
        depth = std::max(depth, 1 + NestDepth(table->GetRows(r)->GetCells(c)->GetParas()));
  }
  return depth;
}

// HTML of ALevels tables each in the cell of the one before, each cell
// starting with the word "wN" of its level.
std::string NestHtml(int ALevels)
{
  std::string html = "<html><body>";
  for (int i = 1; i <= ALevels; ++i) html += "<table><tr><td>w" + std::to_string(i) + " ";
  for (int i = 1; i <= ALevels; ++i) html += "</td></tr></table>";
  return html + "<p>after</p></body></html>";
}

// An ODT package whose content nests ALevels tables the same way.
std::string NestOdt(int ALevels)
{
  std::string body;
  for (int i = 1; i <= ALevels; ++i)
    body += "<table:table><table:table-column/><table:table-row><table:table-cell><text:p>w" + std::to_string(i) +
            "</text:p>";
  for (int i = 1; i <= ALevels; ++i) body += "</table:table-cell></table:table-row></table:table>";
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\"><office:body>"
      "<office:text>" +
      body + "<text:p>after</text:p></office:text></office:body></office:document-content>";
  TMemoryStream out;
  TZipFile zip;
  zip.Open(out, zmWrite);
  TReadOnlyMemoryStream mime("application/vnd.oasis.opendocument.text", 39);
  zip.Add(mime, u"mimetype", zcStored);
  TReadOnlyMemoryStream c(content.data(), int64_t(content.size()));
  zip.Add(c, u"content.xml");
  zip.Close();
  return out.AsString();
}

struct TNestDoc {
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

enum TNestFormat { nfHtml, nfDocx, nfRtf, nfOdt };

void NestLoad(TNestDoc& ADoc, TNestFormat AFormat, const std::string& ABytes)
{
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  switch (AFormat) {
    case nfHtml: TQELReadHTML(&ADoc.Doc).LoadFromStream(in, false); break;
    case nfDocx: TQELReadDOCX(&ADoc.Doc).LoadFromStream(in); break;
    case nfRtf: TQELReadRTF(&ADoc.Doc).LoadFromStream(in, false); break;
    case nfOdt: TQELReadODT(&ADoc.Doc).LoadFromStream(in); break;
  }
}

std::string NestSave(TNestDoc& ADoc, TNestFormat AFormat)
{
  TMemoryStream out;
  switch (AFormat) {
    case nfHtml: TQELWriteHTML(&ADoc.Doc).SaveToStream(out); break;
    case nfDocx: TQELWriteDOCX(&ADoc.Doc).SaveToStream(out); break;
    case nfRtf: TQELWriteRTF(&ADoc.Doc).SaveToStream(out, nullptr); break;
    case nfOdt: break;
  }
  return out.AsString();
}

// The warnings of the load that say tables were read flat.
std::vector<std::u16string> NestFlatWarnings(const TQELErrorManager& AErrors)
{
  TStringList list;
  AErrors.GetWarnings(list);
  std::vector<std::u16string> flat;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list[i].find(u"levels were read as paragraphs of the table cell around them") != std::u16string::npos)
      flat.push_back(list[i]);
  return flat;
}

}  // namespace

TEST(TableNesting, ReadersFlattenWhatLiesDeeperAndWritersNestNoDeeper)
{
  // A model of 70 levels, read from HTML with the limit raised: what a
  // document edited into such nesting holds.
  TNestDoc deep;
  {
    qeltest::TLimitGuard raised(TQELLimit::TableDepth, 100);
    NestLoad(deep, nfHtml, NestHtml(70));
  }
  ASSERT_EQ(NestDepth(deep.Doc.GetLogParas()), 70);
  // Files of 70 levels as our writers make them with their limits raised.
  auto savedDeep = [&](TNestFormat AFormat, TQELLimit ALimit) {
    qeltest::TLimitGuard raised(ALimit, 100);
    return NestSave(deep, AFormat);
  };
  struct TCase {
    const char* Name;
    TNestFormat Format;
    std::function<std::string()> Bytes;
    int Levels;         // nested in the file or model
    int32_t Depth;      // of the tables read
    const char* Limit;  // named by the warning; empty: none
  };
  const TCase cases[] = {
      {"HTML of 64 levels", nfHtml, [] { return NestHtml(64); }, 64, 64, ""},
      {"HTML of 70 levels", nfHtml, [] { return NestHtml(70); }, 70, 64, "TableDepth"},
      // (An ODT's elements nest at most 200 deep: three a level.)
      {"ODT of 65 levels", nfOdt, [] { return NestOdt(65); }, 65, 64, "TableDepth"},
      {"DOCX of 70 levels", nfDocx, [&] { return savedDeep(nfDocx, TQELLimit::DocxTableDepth); }, 70, 64,
       "DocxTableDepth"},
      {"RTF of 70 levels", nfRtf, [&] { return savedDeep(nfRtf, TQELLimit::RtfTableDepth); }, 70, 64, "RtfTableDepth"},
      {"our DOCX of the 70 levels", nfDocx, [&] { return NestSave(deep, nfDocx); }, 70, 64, ""},
      {"our RTF of the 70 levels", nfRtf, [&] { return NestSave(deep, nfRtf); }, 70, 64, ""},
      {"our HTML of the 70 levels", nfHtml, [&] { return NestSave(deep, nfHtml); }, 70, 64, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNestDoc doc;
    try {
      NestLoad(doc, c.Format, c.Bytes());
    } catch (const QELException& e) {
      ADD_FAILURE() << "the document was refused: " << e.what();
      continue;
    }
    EXPECT_EQ(NestDepth(doc.Doc.GetLogParas()), c.Depth);
    // Every level's word is still there, and what follows the tables.
    const std::u16string text = doc.Doc.GetLogParas()->GetPlainText();
    for (int i = 1; i <= c.Levels; ++i)
      EXPECT_NE(text.find(u"w" + IntToStr(i)), std::u16string::npos) << "w" << i;
    EXPECT_NE(text.find(u"after"), std::u16string::npos);
    const std::vector<std::u16string> said = NestFlatWarnings(doc.Errors);
    if (!*c.Limit) {
      EXPECT_TRUE(said.empty()) << U8(said.front());
      continue;
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], u"Tables nested deeper than 64 levels were read as paragraphs of the table cell around them "
                       u"(limit " + U16(c.Limit) + u")");
  }
}
