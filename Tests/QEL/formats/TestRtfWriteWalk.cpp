// The RTF writer collects fonts and colours in the same walk that writes the
// body, so a reference to a font or colour the walk meets before it is
// collected (one first collected from the styles or list levels, which come
// after the body) is filled in afterwards: it must point at the very table
// entry, also when the body spans many of the writer's output pieces.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"

namespace {

// The font table as number -> name, and the colour table as 0x00RRGGBB ->
// number, read from the written header.
std::map<int, std::string> RtfwFonts(const std::string& ARtf)
{
  std::map<int, std::string> fonts;
  const std::regex entry(R"(\{\\f(\d+)\\fnil\\fcharset0 ([^;]*);\})");
  for (std::sregex_iterator it(ARtf.begin(), ARtf.end(), entry), end; it != end; ++it)
    fonts[std::stoi((*it)[1])] = (*it)[2];
  return fonts;
}

std::map<uint32_t, int> RtfwColours(const std::string& ARtf)
{
  std::map<uint32_t, int> colours;
  const size_t from = ARtf.find("{\\colortbl;");
  if (from == std::string::npos) return colours;
  const size_t to = ARtf.find('}', from);
  const std::regex entry(R"(\\red(\d+)\\green(\d+)\\blue(\d+);)");
  const std::string table = ARtf.substr(from, to - from);
  int n = 0;
  for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
    colours[uint32_t(std::stoi((*it)[1]) << 16 | std::stoi((*it)[2]) << 8 | std::stoi((*it)[3]))] = ++n;
  return colours;
}

int RtfwCount(const std::string& AHay, const std::string& ANeedle)
{
  int n = 0;
  for (size_t p = AHay.find(ANeedle); p != std::string::npos; p = AHay.find(ANeedle, p + ANeedle.size())) ++n;
  return n;
}

// The document as RTF.
std::string RtfwWrite(TQELLogDocEditor& ADoc)
{
  TMemoryStream out;
  TQELWriteRTF(&ADoc).SaveToStream(out, nullptr);
  return out.AsString();
}

// Body text in red and a body font; a character style (used by no body run)
// with its own font and green; a list level with a blue shading. Footnote
// runs take the style's font and colour, list paragraphs the level's
// shading: the walk meets both before the styles and lists are collected.
TEST(RtfWriteWalk, LateTableEntriesAreReferencedByTheirNumbers)
{
  struct Case {
    const char* Name;
    int Paras;  // enough paragraphs to span many output pieces, or few
  } cases[] = {{"one paragraph", 1}, {"three thousand paragraphs", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELCharStyle* style = doc.GetStyles()->AddChar(u"Note Style");
    style->FCHPX->SetFontName(u"Note Face");
    style->FCHPX->SetColor(0x00AA00);
    TQELNumbering* level = doc.GetNumberings()->AddNewNumbering(anstDecimal);
    level->FPAPX->SetColor(0x0000CC);
    TQELCHPX body(doc.GetMasterCHP());
    body.SetFontName(u"Body Face");
    body.SetColor(0xFF0000);
    TQELCHPX note(doc.GetMasterCHP());
    note.SetStyle(style);
    int notes = 0;
    for (int i = 0; i < c.Paras; ++i) {
      TQELLogPara* p = doc.AppendPara();
      p->AppendPlainText(&body, u"paragraph " + std::u16string(1, char16_t(u'a' + i % 26)) + u" of the body text");
      p->AddPAPX()->SetNumbering(level);
      if (i % 7 == 0) {
        doc.AppendFootnote()->AppendPlainText(&note, u"the note");
        ++notes;
      }
    }
    const std::string rtf = RtfwWrite(doc);
    const std::map<int, std::string> fonts = RtfwFonts(rtf);
    const std::map<uint32_t, int> colours = RtfwColours(rtf);
    int noteFace = -1, bodyFace = -1;
    for (const auto& [n, name] : fonts) {
      if (name == "Note Face") noteFace = n;
      if (name == "Body Face") bodyFace = n;
    }
    ASSERT_GE(noteFace, 0) << rtf.substr(0, 2000);
    ASSERT_GE(bodyFace, 0);
    // First use decides the numbers: the body's entries come before the
    // style's and the level's.
    EXPECT_LT(bodyFace, noteFace);
    ASSERT_EQ(colours.size(), 3u) << rtf.substr(0, 2000);
    EXPECT_EQ(colours.at(0xFF0000), 1);
    EXPECT_EQ(colours.at(0x00AA00), 2);
    EXPECT_EQ(colours.at(0x0000CC), 3);

    EXPECT_EQ(RtfwCount(rtf, "\\cbpat3"), c.Paras);
    EXPECT_EQ(RtfwCount(rtf, "\\cbpat"), c.Paras);
    EXPECT_EQ(RtfwCount(rtf, "\\cf2"), notes + 1);  // and the style's own sheet entry
    EXPECT_EQ(RtfwCount(rtf, "\\f" + std::to_string(noteFace) + " the note"), notes);
    EXPECT_EQ(RtfwCount(rtf, "\\f" + std::to_string(bodyFace) + " paragraph "), c.Paras);

    // Our reader takes it whole: every paragraph and note text is there.
    TQELErrorManager backErrors;
    TQELLogDocEditor back(aldtMain, &backErrors, nullptr);
    TMemoryStream in;
    in.WriteBuffer(rtf.data(), int64_t(rtf.size()));
    in.SetPosition(0);
    TQELReadRTF(&back).LoadFromStream(in, false);
    const std::u16string text = back.GetFileText();
    int paras = 0;
    for (size_t p = text.find(u"paragraph "); p != std::u16string::npos; p = text.find(u"paragraph ", p + 1)) ++paras;
    EXPECT_EQ(paras, c.Paras);
  }
}

}  // namespace
