// Helpers of the VML tests: a stand-in for the picture element that holds
// VML (it creates the top-level shapes and is their text-box reader), a
// text box that only counts what it receives, and reading a fragment with
// prefixes kept, as pictures are read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELVML.h"
#include "SchemaTestSupport.h"

namespace vmltest {

using namespace xpgQELVML;
using schematest::TTestDoc;

// Receives the content of a v:textbox: counts its paragraphs and keeps
// their text.
class TFakeTextBox : public TXPGBase {
 public:
  using TXPGBase::TXPGBase;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    if (AReader.CmpQName(u"w:p")) Paragraphs.push_back(std::u16string());
    if (AReader.CmpQName(u"w:t") && !Paragraphs.empty()) Paragraphs.back() += AReader.Text();
    return this;
  }
  std::vector<std::u16string> Paragraphs;
};

// The holder of top-level VML and the text-box reader of its shapes.
class TFakePicture : public TXPGBase {
 public:
  using TXPGBase::TXPGBase;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    const std::u16string name = AReader.QName();
    if (name == u"v:textbox") {
      TextBoxes.push_back(std::make_unique<TFakeTextBox>(FOwner));
      return TextBoxes.back().get();
    }
    if (name == u"v:shapetype") {
      Shapetypes.push_back(std::make_unique<TCT_Shapetype>(FOwner));
      return Shapetypes.back().get();
    }
    if (name == u"v:group") {
      Groups.push_back(std::make_unique<TCT_Group>(FOwner, this));
      return Groups.back().get();
    }
    if (auto shape = CreateVmlShape(name, FOwner, this)) {
      Shapes.push_back(std::move(shape));
      return Shapes.back().get();
    }
    xpgQELCommon::XPGReportUnknownElement(FOwner, name);
    return this;
  }
  std::vector<std::unique_ptr<TFakeTextBox>> TextBoxes;
  std::vector<std::unique_ptr<TCT_Shapetype>> Shapetypes;
  std::vector<std::unique_ptr<TCT_Group>> Groups;
  std::vector<std::unique_ptr<TCT_ShapeStd>> Shapes;
};

inline constexpr const char* kPictOpen =
    "<w:pict xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

// Reads a whole document with prefixes kept; its element goes to ATarget.
inline void ReadDocument(TTestDoc& ADoc, TXPGBase& ATarget, const std::string& AXml) {
  schematest::TTestRoot root(&ATarget);
  xpgQELCommon::TXPGReader reader(ADoc.FErrors, &root);
  reader.SetCheckNamespaces(false);  // fragments cut out of parts declare no prefixes
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  reader.LoadFromStream(s);
}

// Reads VML elements as the content of a picture (or of ATarget).
inline void ReadVml(TTestDoc& ADoc, TXPGBase& ATarget, const std::string& AFragment) {
  ReadDocument(ADoc, ATarget, std::string(kPictOpen) + AFragment + "</w:pict>");
}

}  // namespace vmltest
