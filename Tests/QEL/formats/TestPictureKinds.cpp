// A picture is what its bytes are, whatever a file calls it: an RTF \pict
// group's kind word, a DOCX part's or an HTML address's extension only
// count where the bytes show no kind. Our DOCX, RTF and HTML saves write
// each picture under its own kind (extension, content type, RTF word), so
// that our reader and others read it back. A picture a reader leaves out
// is named in the load's warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

std::string PkHex(const std::string& ABytes)
{
  std::string hex;
  for (unsigned char c : ABytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

std::vector<std::u16string> PkWarnings(const TQELErrorManager& AErrors)
{
  TStringList list;
  AErrors.GetWarnings(list);
  return qeltest::StringsOf(list);
}

struct PkDoc {
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
};

void PkLoad(PkDoc& ADoc, const std::string& ASource, bool AHtml)
{
  TReadOnlyMemoryStream in(ASource.data(), int64_t(ASource.size()));
  if (AHtml)
    TQELReadHTML(&ADoc.Doc).LoadFromStream(in, false);
  else
    TQELReadRTF(&ADoc.Doc).LoadFromStream(in, false);
}

}  // namespace

TEST(PictureKinds, ReadByTheirBytesAndSavedAsTheirOwnKind)
{
  struct TCase {
    const char* Name;
    const char* Word;  // the RTF kind word the picture is given under
    const char* File;
    TQELPictureType Type;
    const char* Ext;          // of the DOCX image part and the HTML picture file
    const char* ContentType;  // of the DOCX part
    const char* RtfWord;      // of our RTF save; nil: none
  } cases[] = {
      {"a GIF given as PNG", "pngblip", "images/sample.gif", aptGIF, "gif", "image/gif", "pngblip"},
      {"a PNG given as JPEG", "jpegblip", "images/sample.png", aptPNG, "png", "image/png", "pngblip"},
      {"a JPEG given as PNG", "pngblip", "images/sample.jpg", aptJPG, "jpeg", "image/jpeg", "jpegblip"},
      {"a TIFF given as EMF", "emfblip", "images/sample.tif", aptTIF, "tiff", "image/tiff", "pngblip"},
      {"a PNG given as PNG", "pngblip", "images/sample.png", aptPNG, "png", "image/png", "pngblip"},
  };
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = qeltest::ReadFile(qeltest::DataPath(c.File));
    ASSERT_FALSE(bytes.empty());
    PkDoc doc;
    PkLoad(doc, std::string("{\\rtf1 a{\\pict\\") + c.Word + "\\picwgoal1440\\pichgoal1440 " + PkHex(bytes) + "}b}",
           false);
    ASSERT_EQ(doc.Doc.GetPictures()->Count(), 1);
    EXPECT_EQ(doc.Doc.GetPictures()->GetItems(0)->GetOrigType(), c.Type);
    EXPECT_TRUE(PkWarnings(doc.Errors).empty());

    // DOCX: the part under its own extension, which the package's content
    // types name; our reader reads it back whole.
    const std::string docx = dir + "/pk" + std::to_string(++n) + ".docx";
    TQELWriteDOCX(&doc.Doc).SaveToFile(U16(docx));
    const std::string parts = qeltest::RunCommand("unzip -Z1 '" + docx + "'");
    EXPECT_NE(parts.find(std::string("word/media/image1.") + c.Ext + "\n"), std::string::npos) << parts;
    const std::string types = qeltest::RunCommand("unzip -p '" + docx + "' '\\[Content_Types\\].xml'");
    EXPECT_NE(types.find(std::string("Extension=\"") + c.Ext + "\" ContentType=\"" + c.ContentType + "\""),
              std::string::npos)
        << types;
    PkDoc back;
    TQELReadDOCX(&back.Doc).LoadFromFile(U16(docx));
    ASSERT_EQ(back.Doc.GetPictures()->Count(), 1);
    EXPECT_EQ(back.Doc.GetPictures()->GetItems(0)->GetOrigType(), c.Type);
    EXPECT_TRUE(PkWarnings(back.Errors).empty());

    // RTF: the word of the kind RTF names (a TIFF and a GIF go as PNG).
    TMemoryStream rtf;
    TQELWriteRTF(&doc.Doc).SaveToStream(rtf, nullptr);
    const std::string rtfText = rtf.AsString();
    for (const char* word : {"pngblip", "jpegblip", "emfblip", "wmetafile8"})
      EXPECT_EQ(rtfText.find(std::string("\\") + word) != std::string::npos,
                c.RtfWord && std::string(c.RtfWord) == word)
          << word;
    PkDoc rtfBack;
    PkLoad(rtfBack, rtfText, false);
    ASSERT_EQ(rtfBack.Doc.GetPictures()->Count(), 1);
    EXPECT_EQ(rtfBack.Doc.GetPictures()->GetItems(0)->GetOrigType(), c.RtfWord && std::string(c.RtfWord) == "pngblip"
                                                                          ? aptPNG
                                                                          : c.Type);

    // HTML: the picture file under its own extension.
    const std::string htmlDir = dir + "/pk" + std::to_string(n);
    TQELWriteHTML html(&doc.Doc);
    html.SetTempPath(U16(htmlDir));
    html.SetImgPath(u"");
    TMemoryStream page;
    html.SaveToStream(page);
    const std::string files = qeltest::RunCommand("ls '" + htmlDir + "'");
    EXPECT_NE(files.find(std::string(".") + c.Ext + "\n"), std::string::npos) << files;
  }
}

TEST(PictureKinds, PicturesLeftOutAreNamed)
{
  const std::string junk = "not a picture at all, just some bytes";
  struct TCase {
    const char* Name;
    std::string Source;
    bool Html;
    std::u16string Warning;
  } cases[] = {
      {"an RTF Mac PICT", "{\\rtf1 a{\\pict\\macpict\\picw10\\pich10 001102ff0c00fffe0000}b}", false,
       u"Picture \"\\pict pic\" was left out: Mac PICT pictures are not drawn"},
      {"RTF bytes of no kind", "{\\rtf1 a{\\pict\\wbitmap0 " + PkHex(junk) + "}b}", false,
       u"Picture \"\\pict raw\" was left out: its bytes are no picture of a kind this reader knows"},
      {"an HTML drawing of a kind the store has not",
       "<html><body><p>a<img src=\"data:image/svg+xml;base64,PHN2Zy8+\">b</p></body></html>", true,
       u"Picture \"data:image/svg+xml;base64\" was left out: its bytes are no picture of a kind this reader knows"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PkDoc doc;
    PkLoad(doc, c.Source, c.Html);
    EXPECT_EQ(doc.Doc.GetPictures()->Count(), 0);
    EXPECT_EQ(PkWarnings(doc.Errors), std::vector<std::u16string>{c.Warning});
    EXPECT_NE(doc.Doc.GetFileText().find(u"ab"), std::u16string::npos) << "the text around it stays";
  }
}
