// Picture bullets (w:numPicBullet, w:lvlPicBulletId): kept in the model,
// written back by our DOCX save (the picture part, its relationship from
// the numbering part, the level's bullet id), drawn by our PDF output as
// the list label at the text's size, and a plain bullet where the picture
// cannot be drawn. Judges: xmllint and python-docx read our package,
// LibreOffice lays our save out with the pictures, pdfimages and pdftotext
// read the PDFs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

const std::string kPbRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A picture bullet: its id and the media part its picture is in ("": none).
struct PbBullet {
  int Id;
  std::string Media;
};

struct PbCase {
  const char* Name;
  std::vector<PbBullet> Bullets;
  std::vector<int> LevelBullets;  // per level 0, 1 ...: the bullet id it names (-1: none)
  int Drawn;                      // the bullets a reader draws (two items per level)
  int Written;                    // the picture bullets our save writes
};

std::string PbMedia(const std::string& AName)
{
  if (AName == "damaged.png") return "not a picture at all";
  return qeltest::ReadFile(qeltest::DataPath("images/" + AName));
}

std::vector<PbCase> PbCases()
{
  return {
      {"png", {{0, "sample.png"}}, {0}, 2, 1},
      {"gif", {{0, "sample.gif"}}, {0}, 2, 1},
      {"two levels share one picture", {{3, "sample.png"}}, {3, 3}, 4, 1},
      {"a picture per level", {{0, "sample_alpha.png"}, {1, "sample.jpg"}}, {0, 1}, 4, 2},
      {"bullet id not defined", {{0, "sample.png"}}, {5}, 0, 0},
      {"damaged picture", {{0, "damaged.png"}}, {0}, 0, 1},
  };
}

// A package whose list levels use the case's picture bullets; each level's
// text falls back to the letter "l" in Symbol (a Greek lambda), as files
// of Word keep it. The items are in 12 point text.
std::string PbPackage(const PbCase& ACase)
{
  std::string numbering =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:numbering xmlns:w=\"" + docxtest::kW +
      "\" xmlns:r=\"" + kPbRel.substr(0, kPbRel.size() - 1) +
      "\" xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">";
  std::vector<std::string> rels;
  opctest::TEntries entries;
  int n = 0;
  for (const PbBullet& b : ACase.Bullets) {
    const std::string rid = "rIdPic" + std::to_string(++n);
    const std::string target = "media/bullet" + std::to_string(n) + b.Media.substr(b.Media.rfind('.'));
    numbering += "<w:numPicBullet w:numPicBulletId=\"" + std::to_string(b.Id) +
                 "\"><w:pict><v:shape id=\"_x0000_i10" + std::to_string(20 + n) +
                 "\" type=\"#_x0000_t75\" style=\"width:9pt;height:9pt\" o:bullet=\"t\"><v:imagedata r:id=\"" + rid +
                 "\" o:title=\"\"/></v:shape></w:pict></w:numPicBullet>";
    rels.push_back(opctest::Rel(rid, kPbRel + "image", target));
    entries.emplace_back("word/" + target, PbMedia(b.Media));
  }
  numbering += "<w:abstractNum w:abstractNumId=\"0\">";
  for (size_t l = 0; l < ACase.LevelBullets.size(); ++l)
    numbering += "<w:lvl w:ilvl=\"" + std::to_string(l) +
                 "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"l\"/>" +
                 (ACase.LevelBullets[l] >= 0
                      ? "<w:lvlPicBulletId w:val=\"" + std::to_string(ACase.LevelBullets[l]) + "\"/>"
                      : std::string()) +
                 "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(720 * (l + 1)) +
                 "\" w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr></w:lvl>";
  numbering += "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";

  std::string body;
  for (size_t l = 0; l < ACase.LevelBullets.size(); ++l)
    for (int item = 1; item <= 2; ++item)
      body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(l) +
              "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>Item " +
              std::to_string(l) + "." + std::to_string(item) + "</w:t></w:r></w:p>";
  entries.emplace_back(
      "[Content_Types].xml",
      opctest::ContentTypesXml(
          "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"gif\" ContentType=\"image/gif\"/>"
          "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"));
  entries.emplace_back("_rels/.rels",
                       opctest::RelsXml({opctest::Rel("rId1", opctest::kOfficeDocument, "word/document.xml")}));
  entries.emplace_back("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                            "<w:document xmlns:w=\"" + docxtest::kW + "\"><w:body>" + body +
                                                "</w:body></w:document>");
  entries.emplace_back("word/_rels/document.xml.rels",
                       opctest::RelsXml({opctest::Rel("rIdNum", kPbRel + "numbering", "numbering.xml")}));
  entries.emplace_back("word/numbering.xml", numbering);
  if (!rels.empty()) entries.emplace_back("word/_rels/numbering.xml.rels", opctest::RelsXml(rels));
  return opctest::MakeZip(entries);
}

// The bytes of each level's picture bullet ("" for a level without one).
std::vector<std::string> PbLevelPictures(TQELLogDocEditor* ADoc, size_t ALevels)
{
  std::vector<std::string> out;
  for (size_t l = 0; l < ALevels; ++l) {
    const TQELNumbering* level = ADoc->GetNumberings()->Find(0, int32_t(l));
    const TQELGraphicPicture* graphic = level ? level->GetPicture() : nullptr;
    const TQELPicture* picture = graphic ? graphic->GetPicture() : nullptr;
    out.push_back(picture ? picture->GetOrigData().AsString() : std::string());
  }
  return out;
}

size_t PbCount(const std::string& AText, const std::string& AWhat)
{
  size_t n = 0;
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

// The images pdfimages lists in APdf, each with its drawn height in points.
std::vector<double> PbPdfImageHeights(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfimages", "-list", APdf});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<double> heights;
  std::istringstream lines(r.Out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi, yppi;
    if (!(f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >>
          yppi) ||
        type != "image")
      continue;
    heights.push_back(std::stod(height) / std::stod(yppi) * 72.0);
  }
  return heights;
}

TEST(DocxPictureBullets, KeptInTheModelAndWrittenBackByOurSave)
{
  for (const PbCase& c : PbCases()) {
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, PbPackage(c));
    const std::vector<std::string> read = PbLevelPictures(doc.get(), c.LevelBullets.size());
    for (size_t l = 0; l < c.LevelBullets.size(); ++l) {
      const int id = c.LevelBullets[l];
      std::string media;
      for (const PbBullet& b : c.Bullets)
        if (b.Id == id) media = PbMedia(b.Media);
      EXPECT_EQ(read[l], media) << c.Name << ", level " << l;
    }
    const std::string saved = docxtest::SaveDocx(doc.get());
    const opctest::TEntries entries = opctest::ReadZip(saved);
    const std::string numbering = opctest::EntryOf(entries, "word/numbering.xml");
    EXPECT_EQ(PbCount(numbering, "<w:numPicBullet "), size_t(c.Written)) << c.Name << "\n" << numbering;
    EXPECT_EQ(PbCount(numbering, "<w:lvlPicBulletId "), c.Written > 0 ? c.LevelBullets.size() : 0u) << c.Name;
    // Our RTF save names each level's picture among its list pictures,
    // with a plain bullet for readers without pictures; our RTF reader
    // reads every level's picture back. The HTML save cannot carry the
    // picture: a plain bullet stands for it.
    TMemoryStream rtf;
    TQELWriteRTF(doc.get()).SaveToStream(rtf, nullptr);
    const size_t pictured = c.Written > 0 ? c.LevelBullets.size() : 0u;
    EXPECT_EQ(PbCount(rtf.AsString(), "\\leveltext\\'01\\u8226 ?;"), pictured) << c.Name << "\n" << rtf.AsString();
    EXPECT_EQ(PbCount(rtf.AsString(), "\\levelpicture"), pictured) << c.Name;
    EXPECT_EQ(PbCount(rtf.AsString(), "{\\*\\listpicture"), c.Written > 0 ? 1u : 0u) << c.Name;
    {
      TQELErrorManager rtfErrors;
      TQELLogDocEditor fromRtf(aldtMain, &rtfErrors, nullptr);
      rtf.SetPosition(0);
      TQELReadRTF(&fromRtf).LoadFromStream(rtf, false);
      // A damaged picture's bytes name no kind RTF has a word for: left
      // out (and named), the level keeps its plain bullet.
      std::vector<std::string> expected = read;
      if (std::string(c.Name) == "damaged picture") expected.assign(read.size(), "");
      // RTF names no GIF: the picture goes as a PNG of it.
      std::vector<std::string> back = PbLevelPictures(&fromRtf, c.LevelBullets.size());
      if (std::string(c.Name) == "gif")
        for (std::string& b : back) {
          EXPECT_EQ(b.substr(0, 4), "\x89PNG") << c.Name << ": our RTF read back";
          b = read[0];
        }
      EXPECT_EQ(back, expected) << c.Name << ": our RTF read back";
    }
    TMemoryStream html;
    TQELWriteHTML(doc.get()).SaveToStream(html);
    EXPECT_NE(html.AsString().find("list-style-type: disc"), std::string::npos) << c.Name << "\n" << html.AsString();
    // Read back, every level shows the picture it showed.
    TQELErrorManager again;
    std::unique_ptr<TQELLogDocEditor> back = docxtest::LoadDocx(again, saved);
    EXPECT_EQ(PbLevelPictures(back.get(), c.LevelBullets.size()), read) << c.Name;
  }
}

// Every save is whole on its own: what an earlier save (or our PDF) noted
// on a picture never keeps a later one from storing it. Each relationship
// to an image names a part the package holds, and the package reads back
// with every level's picture and every picture of the text.
TEST(DocxPictureBullets, EverySaveStoresThePicturesItRefersTo)
{
  struct Between {
    const char* Name;
    std::function<void(TQELLogDocEditor*)> Act;  // done after the first save
  };
  const std::vector<Between> cases = {
      {"saved twice", [](TQELLogDocEditor*) {}},
      {"our PDF between", [](TQELLogDocEditor* ADoc) {
         TQELWritePDF writer;
         writer.SetDocument(ADoc);
         TMemoryStream pdf;
         writer.SaveToStream(pdf);
       }},
      {"a picture put in the text between", [](TQELLogDocEditor* ADoc) {
         TQELPicture* picture = ADoc->GetPictures()->AddPicture(U16(qeltest::DataPath("images/sample.jpg")));
         ASSERT_NE(picture, nullptr);
         ::InsertPicture(ADoc->GetLogParas()->GetParas(0), picture, 1);
       }},
  };
  const PbCase bullets = PbCases()[3];  // a picture per level
  for (const Between& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, PbPackage(bullets));
    const std::vector<std::string> read = PbLevelPictures(doc.get(), bullets.LevelBullets.size());
    docxtest::SaveDocx(doc.get());
    c.Act(doc.get());
    const std::string saved = docxtest::SaveDocx(doc.get());
    const opctest::TEntries entries = opctest::ReadZip(saved);
    for (const char* rels : {"word/_rels/numbering.xml.rels", "word/_rels/document.xml.rels"}) {
      const std::string xml = opctest::EntryOf(entries, rels);
      for (size_t at = xml.find("Target=\"media/"); at != std::string::npos;
           at = xml.find("Target=\"media/", at + 1)) {
        const size_t from = at + 8, to = xml.find('"', from);
        const std::string part = "word/" + xml.substr(from, to - from);
        EXPECT_FALSE(opctest::EntryOf(entries, part).empty()) << rels << " names " << part << ", which is not there";
      }
    }
    TQELErrorManager again;
    std::unique_ptr<TQELLogDocEditor> back = docxtest::LoadDocx(again, saved);
    EXPECT_EQ(again.GetWarningCount() + again.GetErrorCount(), 0);
    EXPECT_EQ(PbLevelPictures(back.get(), bullets.LevelBullets.size()), read);
    EXPECT_EQ(back->GetPictures()->Count(), doc->GetPictures()->Count());
    for (int32_t i = 0; i < back->GetPictures()->Count() && i < doc->GetPictures()->Count(); ++i)
      EXPECT_EQ(back->GetPictures()->GetItems(i)->GetOrigData().AsString(),
                doc->GetPictures()->GetItems(i)->GetOrigData().AsString())
          << "picture " << i;
  }
}

// LibreOffice's RTF of a list whose two levels show pictures of their own
// (one \listpicture group, \levelpicture0 and 1) reads with a picture
// on each level, two pictures our DOCX save writes back.
TEST(DocxPictureBullets, LibreOfficesRtfReadsWithItsPictures)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadRTF(&doc).LoadFromFile(U16(qeltest::DataPath("rtflists/picture-bullets-libreoffice.rtf")));
  std::vector<TQELPicture*> pictures;
  for (int32_t l = 0; l < 2; ++l) {
    const TQELNumbering* level = nullptr;
    for (int32_t n = 0; n < doc.GetNumberings()->Count() && !level; ++n)
      if (const TQELNumberingsList* list = doc.GetNumberings()->GetItems(n); list->Count() > l)
        level = list->GetItems(l);
    ASSERT_NE(level, nullptr) << "level " << l;
    TQELGraphicPicture* graphic = level->GetPicture();
    TQELPicture* picture = graphic ? graphic->GetPicture() : nullptr;
    ASSERT_NE(picture, nullptr) << "level " << l;
    EXPECT_EQ(picture->GetWidth(), 37) << "level " << l;
    EXPECT_EQ(picture->GetHeight(), 23) << "level " << l;
    pictures.push_back(picture);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  const std::string numbering = opctest::EntryOf(opctest::ReadZip(docxtest::SaveDocx(&doc)), "word/numbering.xml");
  EXPECT_EQ(PbCount(numbering, "<w:numPicBullet "), 2u) << numbering;
}

// Our saved packages as outside readers see them: well-formed numbering
// XML (xmllint), the image relationships of the numbering part
// (python-docx), the pictures drawn (LibreOffice's PDF, pdfimages). And our
// PDF of the original draws each picture bullet as LibreOffice does, about
// as tall as the text's capitals; a bullet whose picture cannot be drawn
// is a plain bullet, never the lambda its Symbol fallback names. One
// LibreOffice run converts both.
TEST(DocxPictureBullets, OutsideJudgesSeeThePicturesOfOurSaveAndOurPdf)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfimages", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::vector<PbCase> cases = PbCases();
  std::vector<std::string> saves, originals, ours;
  for (const PbCase& c : cases) {
    const std::string base = qeltest::TempDir() + "/picture-bullets-" + std::to_string(saves.size());
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(errors, PbPackage(c));
    const std::string saved = docxtest::SaveDocx(doc.get());
    qeltest::WriteFile(base + "-saved.docx", saved);
    saves.push_back(base + "-saved.docx");
    qeltest::WriteFile(base + ".docx", PbPackage(c));
    originals.push_back(base + ".docx");
    TQELWritePDF writer;
    writer.SetDocument(doc.get());
    writer.SaveToFile(U16(base + "-ours.pdf"));
    ours.push_back(base + "-ours.pdf");
    const std::string xml = base + "-numbering.xml";
    qeltest::WriteFile(xml, opctest::EntryOf(opctest::ReadZip(saved), "word/numbering.xml"));
    const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", xml});
    EXPECT_TRUE(lint.Succeeded()) << c.Name << "\n" << lint.Describe();
  }
  std::string script =
      "import docx, sys\n"
      "for path in sys.argv[1:]:\n"
      "    part = docx.Document(path).part.numbering_part\n"
      "    images = [r for r in part.rels.values() if r.reltype.endswith('/image')]\n"
      "    print(len(images), ' '.join(str(len(r.target_part.blob)) for r in images))\n";
  std::vector<std::string> argv{qeltest::DebianPython(), "-c", script};
  argv.insert(argv.end(), saves.begin(), saves.end());
  const qeltest::ProgramResult py = qeltest::RunProgram(argv);
  ASSERT_TRUE(py.Succeeded()) << py.Describe();
  std::istringstream lines(py.Out);
  std::vector<std::string> all = saves;
  all.insert(all.end(), originals.begin(), originals.end());
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(all, "pdf");
  ASSERT_EQ(lo.size(), all.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const PbCase& c = cases[i];
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(c.Written)) << c.Name << ": " << line;
    const qeltest::ConvertedFile& save = lo[i];
    const qeltest::ConvertedFile& original = lo[cases.size() + i];
    ASSERT_TRUE(save.Ok()) << save.Error;
    ASSERT_TRUE(original.Ok()) << original.Error;
    EXPECT_EQ(PbPdfImageHeights(save.Output).size(), size_t(c.Drawn)) << c.Name << ": LibreOffice on our save";
    const std::vector<double> theirs = PbPdfImageHeights(original.Output);
    const std::vector<double> mine = PbPdfImageHeights(ours[i]);
    EXPECT_EQ(mine.size(), size_t(c.Drawn)) << c.Name;
    EXPECT_EQ(theirs.size(), size_t(c.Drawn)) << c.Name;
    for (size_t k = 0; k < mine.size() && k < theirs.size(); ++k)
      EXPECT_NEAR(mine[k], theirs[k], 0.15 * theirs[k]) << c.Name << ", image " << k;
    const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", "-enc", "UTF-8", ours[i], "-"});
    ASSERT_TRUE(text.Succeeded()) << text.Describe();
    // A level naming a bullet the file does not define shows the level
    // text, as the file's own fallback.
    if (std::string(c.Name) != "bullet id not defined")
      EXPECT_EQ(text.Out.find("\xCE\xBB"), std::string::npos) << c.Name << ": a lambda drawn\n" << text.Out;
    if (std::string(c.Name) == "damaged picture")
      EXPECT_EQ(PbCount(text.Out, "\xE2\x80\xA2"), 2u) << c.Name << ": no plain bullets\n" << text.Out;
  }
}

}  // namespace
