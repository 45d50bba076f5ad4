// The built-in shape library: every entry is well-formed VML (xmllint
// judges), matches the catalogue (name, element, o:spt, adj, arrows), and
// its shape type reads and evaluates with the default adjust values.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELMetadataShapes.h"
#include "TestSupport.h"
#include "OracleSupport.h"

namespace {

// What one library entry has to contain. Entries of kind "shape" consist of a shape type and a
// shape that refers to it; the other kinds are a single VML element of that name.
struct Catalogue {
  const char* Name;
  const char* Kind;  // "shape", "rect", "roundrect", "oval"
  // Null for the kinds without a shape type. The test leaves the loop pass before reading it for
  // those, since building a string from a null pointer is undefined.
  const char* Spt;
  const char* Adj;     // nullptr: no adj attribute
  const char* Arrows;  // "", "end", "both"
};

// Row i describes entry i of QELMetadataShapesAll, so the order matters. Names are compared letter
// by letter and have to be spelled as the library spells them. Too many rows fail to compile,
// while too few leave null names at the end.
const Catalogue kCatalogue[QELMetadataShapesCount] = {
    {"Line", "shape", "32", nullptr, ""},
    {"Arrow", "shape", "32", nullptr, "end"},
    {"Double Arrow", "shape", "32", nullptr, "both"},
    {"Elbow Connector", "shape", "34", "10800", ""},
    {"Elbow Arrow Connector", "shape", "34", "10800", "end"},
    {"Elbow Double Arrow Connector", "shape", "34", "10800", "both"},
    {"CurvedConnector", "shape", "38", "10790,-25920,-145152", ""},
    {"Curved Arrow Connector", "shape", "38", "10786,-25920,-242898", "end"},
    {"Curved Double ArrowC onnector", "shape", "38", "10787,21600,-260771", "both"},
    {"Rectangle", "rect", nullptr, nullptr, ""},
    {"Paralellogram", "shape", "7", "5400", ""},
    {"Trapetzoid", "shape", "8", "5400", ""},
    {"Diamond", "shape", "4", nullptr, ""},
    {"Rounded Rectangle", "roundrect", nullptr, nullptr, ""},
    {"Octagon", "shape", "10", "6326", ""},
    {"Isoceles Triangle", "shape", "5", "10800", ""},
    {"Oval", "oval", nullptr, nullptr, ""},
    {"Hexagon", "shape", "9", "5400", ""},
    {"Cross", "shape", "11", "5400", ""},
    {"Regular Pentagon", "shape", "56", nullptr, ""},
    {"Can", "shape", "22", "5400", ""},
    {"Cube", "shape", "16", "5400", ""},
    {"Bevel", "shape", "84", "2700", ""},
    {"Folded Corner", "shape", "65", "18900", ""},
    {"Smiley Face", "shape", "96", "17520", ""},
    {"Donut", "shape", "23", "5400", ""},
    {"'No' Symbol", "shape", "57", "2700", ""},
    {"Block Arc", "shape", "95", "11796480,5400", ""},
    {"Lighting Bolt", "shape", "73", nullptr, ""},
    {"Sun", "shape", "183", "5400", ""},
    {"Moon", "shape", "184", "10800", ""},
    {"Arc", "shape", "19", "-5898240,,,21600,21600", ""},
    {"Double Bracket", "shape", "185", "3600", ""},
    {"Double Brace", "shape", "186", "1800", ""},
    {"Plaque", "shape", "21", "3600", ""},
    {"Left Bracket", "shape", "85", "1800", ""},
    {"Right Bracket", "shape", "86", "1800", ""},
    {"Left Brace", "shape", "87", "1800,10800", ""},
    {"Right Brace", "shape", "88", "1800,10800", ""},
};

// The tag text ("<v:f eqn=...") of each element AElement of S.
std::vector<std::string> Tags(const std::string& S, const std::string& AElement)
{
  std::vector<std::string> out;
  // The space after the name keeps a search for "v:shape" from finding "v:shapetype", and one for
  // "v:f" from finding "v:formulas". It also means that an element without attributes is not
  // found.
  const std::string open = "<" + AElement + " ";
  // Each text runs from "<" up to, but not including, the next ">". This simple scan relies on
  // attribute values that contain no ">" of their own.
  for (size_t p = S.find(open); p != std::string::npos; p = S.find(open, p + 1))
    out.push_back(S.substr(p, S.find('>', p) - p));
  return out;
}

// The value of attribute AName in a tag text.
std::string TagAttr(const std::string& ATag, const std::string& AName, bool* AFound = nullptr)
{
  // The leading space makes the name match whole: "type" must not be found inside "o:connecttype".
  const std::string key = " " + AName + "=\"";
  const size_t p = ATag.find(key);
  // A missing attribute and an empty one both return an empty string; AFound tells them apart.
  if (AFound) *AFound = p != std::string::npos;
  if (p == std::string::npos) return {};
  const size_t from = p + key.size();
  return ATag.substr(from, ATag.find('"', from) - from);
}

// The value of attribute AName in the first element AElement of S.
std::string Attr(const std::string& S, const std::string& AElement, const std::string& AName, bool* AFound = nullptr)
{
  const std::vector<std::string> tags = Tags(S, AElement);
  // A missing element counts as a missing attribute, so AFound is set on this path as well.
  if (tags.empty()) {
    if (AFound) *AFound = false;
    return {};
  }
  return TagAttr(tags[0], AName, AFound);
}

// Collects the attribute from every such element in document order. Elements without it are
// skipped, so a position in the result equals the element's position only when all of them carry
// it.
std::vector<std::string> AllAttrs(const std::string& S, const std::string& AElement, const std::string& AName)
{
  std::vector<std::string> out;
  for (const std::string& tag : Tags(S, AElement)) {
    bool found = false;
    std::string v = TagAttr(tag, AName, &found);
    if (found) out.push_back(v);
  }
  return out;
}

// The numbers following each AMark ("@" or "#") in S.
std::vector<long> Refs(const std::string& S, char AMark)
{
  // std::stol stops at the first character after the digits, so "sum @0 0 #1" gives 0 for '@' and
  // 1 for '#'. It throws when no number follows the mark.
  std::vector<long> out;
  for (size_t p = S.find(AMark); p != std::string::npos; p = S.find(AMark, p + 1)) out.push_back(std::stol(S.substr(p + 1)));
  return out;
}

}  // namespace

TEST(ShapeLibrary, EntriesMatchTheCatalogue)
{
  for (int i = 0; i < QELMetadataShapesCount; ++i) {
    const TQELShapeData& e = QELMetadataShapesAll[size_t(i)];
    const Catalogue& c = kCatalogue[i];
    const std::string data = U8(e.Data);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(U8(e.Name), c.Name);
    EXPECT_TRUE(e.TextBox);
    EXPECT_EQ(data.find('\n'), std::string::npos);
    // A plain rect, roundrect or oval has no shape type to compare, so only its opening tag and
    // its positioning are checked.
    if (std::string(c.Kind) != "shape") {
      // A search backwards from position 0 can match only at the very start, so a result of 0
      // means that the text begins with this tag.
      EXPECT_EQ(data.rfind("<v:" + std::string(c.Kind) + " ", 0), 0u);
      EXPECT_NE(Attr(data, "v:" + std::string(c.Kind), "style").find("position:absolute"), std::string::npos);
      continue;
    }
    const std::string id = Attr(data, "v:shapetype", "id");
    // Id, o:spt and the shape's reference must agree: for "4" the id is "_x0000_t4" and the
    // shape's type "#_x0000_t4".
    EXPECT_EQ(id, std::string("_x0000_t") + c.Spt);
    EXPECT_EQ(Attr(data, "v:shapetype", "o:spt"), c.Spt);
    EXPECT_EQ(Attr(data, "v:shapetype", "coordsize"), "21600,21600");
    bool hasAdj = false;
    const std::string adj = Attr(data, "v:shapetype", "adj", &hasAdj);
    // Presence is compared separately, because a missing adj would read the same as an empty one.
    EXPECT_EQ(hasAdj, c.Adj != nullptr);
    if (c.Adj) {
      EXPECT_EQ(adj, c.Adj);
    }
    EXPECT_EQ(Attr(data, "v:shape", "type"), "#" + id);
    const std::string style = Attr(data, "v:shape", "style");
    EXPECT_NE(style.find("position:absolute;margin-left:"), std::string::npos);
    EXPECT_NE(style.find("z-index:251658240"), std::string::npos);
    const std::string arrows = std::string(c.Arrows);
    // A start arrow appears only for "both", an end arrow for "end" and "both", and neither for an
    // empty string.
    EXPECT_EQ(data.find("startarrow=\"block\"") != std::string::npos, arrows == "both");
    EXPECT_EQ(data.find("endarrow=\"block\"") != std::string::npos, !arrows.empty());
  }
  // The entry the catalogue gives in full.
  EXPECT_EQ(QELMetadataShapesAll[12].Data,
            u"<v:shapetype id=\"_x0000_t4\" coordsize=\"21600,21600\" o:spt=\"4\" "
            u"path=\"m10800,l,10800,10800,21600,21600,10800xe\"><v:stroke joinstyle=\"miter\"/>"
            u"<v:path gradientshapeok=\"t\" o:connecttype=\"rect\" textboxrect=\"5400,5400,16200,16200\"/>"
            u"</v:shapetype><v:shape id=\"_x0000_s1064\" type=\"#_x0000_t4\" style=\"position:absolute;"
            u"margin-left:211.5pt;margin-top:235.5pt;width:57pt;height:54.75pt;z-index:251658240\"/>");
}

TEST(ShapeLibrary, EveryEntryIsWellFormedVML)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string dir = qeltest::TempDir();
  for (int i = 0; i < QELMetadataShapesCount; ++i) {
    const std::string file = dir + "/shape" + std::to_string(i) + ".xml";
    {
      // The enclosing block ends the stream's life, so the file is flushed and closed before
      // xmllint opens it.
      std::ofstream out(file, std::ios::binary);
      // An entry may hold two sibling elements and uses the prefixes v and o without declaring
      // them. The wrapper supplies the single root and both namespaces that a well-formed document
      // needs.
      out << "<fragment xmlns:v=\"urn:schemas-microsoft-com:vml\" "
             "xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
          << U8(QELMetadataShapesAll[size_t(i)].Data) << "</fragment>\n";
    }
    // Starts as a failure, so a run that never sets the code cannot pass.
    int rc = -1;
    // Error output is merged in, which puts the parser's message into the failure text and lets a
    // mere warning fail the check for empty output.
    const std::string output = qeltest::RunCommand("xmllint --noout '" + file + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << kCatalogue[i].Name << ": " << output;
    EXPECT_EQ(output, "") << kCatalogue[i].Name;
  }
}

TEST(ShapeLibrary, ShapeTypesParseAndEvaluate)
{
  for (int i = 0; i < QELMetadataShapesCount; ++i) {
    const std::string data = U8(QELMetadataShapesAll[size_t(i)].Data);
    // Entries without a shape type have no formulas or path to evaluate.
    if (data.rfind("<v:shapetype ", 0) != 0) continue;
    SCOPED_TRACE(kCatalogue[i].Name);

    // The order of the formulas must be kept, since "@n" refers to the formula at position n.
    TStringList formulas;
    const std::vector<std::string> eqns = AllAttrs(data, "v:f", "eqn");
    for (const std::string& f : eqns) formulas.Add(U16(f));
    TQELShapeTypes store;
    TQELShapeType* t = store.Add(&formulas);
    t->SetCoordSize(U16(Attr(data, "v:shapetype", "coordsize")));
    t->FAdjust->SetAsString(U16(Attr(data, "v:shapetype", "adj")));
    const std::string path = Attr(data, "v:shapetype", "path");
    t->FPath->SetAsString(U16(path));
    t->FTextBoxRect->SetAsString(U16(Attr(data, "v:path", "textboxrect")));

    // Formulas refer only backwards, and only to adjust values that exist.
    for (size_t n = 0; n < eqns.size(); ++n) {
      // The comparison is strict: formula 3 may use @0 to @2 but not itself. One pass in list
      // order therefore finds each operand already computed, and no cycle can arise.
      for (long r : Refs(eqns[n], '@')) EXPECT_LT(r, long(n)) << eqns[n];
      for (long r : Refs(eqns[n], '#')) EXPECT_LT(r, t->FAdjust->Count()) << eqns[n];
      EXPECT_NE(t->GetFormula(int32_t(n)).Op, asfoUnknown) << eqns[n];
    }
    ASSERT_NO_THROW(t->Calc(t->FAdjust.get()));

    // The path parses whole: every letter of the text is a command read.
    ASSERT_GT(t->FPath->Count(), 0);
    // The last command must be the end command; the check above ensures that there is a last item
    // to read.
    EXPECT_EQ(t->FPath->GetItems(t->FPath->Count() - 1)->FCommand, agspcEnd);
    size_t commands = 0;
    // Counts the commands in the text independently of the parser. The letters listed below are
    // commands of one letter, and any other letter starts a command of two, so the step varies.
    // The diamond's "m10800,l,10800,10800,21600,21600,10800xe" counts four: m, l, x and e.
    for (size_t k = 0; k < path.size();) {
      if (path[k] < 'a' || path[k] > 'z') {
        ++k;
        continue;
      }
      ++commands;
      k += std::string("mlcxertv").find(path[k]) != std::string::npos ? 1 : 2;
    }
    EXPECT_EQ(size_t(t->FPath->Count()), commands) << path;
    for (const auto& item : *t->FPath)
      for (const auto& c : *item->FCoords) {
        // A coordinate is either a plain number or the index of a formula; an index has to name a
        // formula that exists.
        EXPECT_TRUE(!c->FX.IsFmla || c->FX.Val < t->FormulaCount());
        EXPECT_TRUE(!c->FY.IsFmla || c->FY.Val < t->FormulaCount());
      }

    // The text rectangle lies inside the shape.
    if (t->FTextBoxRect->Count() > 0) {
      double x1, y1, x2, y2;
      // The corners come back as fractions of the shape's size, hence the limits 0 and 1. For the
      // diamond, 5400 and 16200 of 21600 give 0.25 and 0.75.
      ASSERT_TRUE(t->CalcTextBox(t->FAdjust.get(), x1, y1, x2, y2));
      EXPECT_GE(x1, 0);
      EXPECT_LT(x1, x2);
      EXPECT_LE(x2, 1);
      EXPECT_GE(y1, 0);
      EXPECT_LT(y1, y2);
      EXPECT_LE(y2, 1);
    }

    // Handles read and take a place.
    for (const std::string& pos : AllAttrs(data, "v:h", "position")) {
      TQELGraphicHandle* h = t->FHandles->Add();
      h->SetStrPosition(U16(pos));
      EXPECT_NE(h->FPosX.Type_, asfvUnknown) << pos;
      EXPECT_NO_THROW(h->CalcPixCoords(false, 200, 100)) << pos;
    }
  }
}
