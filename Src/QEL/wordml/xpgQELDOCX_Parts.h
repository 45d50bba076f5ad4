// The styles part (styles.xml) and the numbering part (numbering.xml) of a
// DOCX package: their part objects and document roots. The element classes
// are generated (xpgQELDOCX_GenStyles.h, xpgQELDOCX_GenNumbering.h).
//
// A part object owns its root (and with it the whole tree), its reader, its
// writer and its error reporter. Reading keeps the attributes of the root
// element (namespace declarations included, with their prefixes) in order;
// writing gives them back on the root element.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX_Base.h"
#include "QEL/wordml/xpgQELDOCX_GenNumbering.h"
#include "QEL/wordml/xpgQELDOCX_GenStyles.h"

namespace xpgQELDOCX {

// Attributes of a part's root element as (qualified name, value), in the
// order read.
using TXPGRootAttributes = std::vector<std::pair<std::u16string, std::u16string>>;

// Document root of a part whose one document element is a TElement (named
// AName in the file).
template <typename TElement>
class TXPGPartRoot : public TXPGBase {
 public:
  // ACountWithoutClass: CheckAssigned also counts the element while no
  // class to write is set.
  TXPGPartRoot(TXPGDocBase* AOwner, std::u16string_view AName, bool ACountWithoutClass);
  ~TXPGPartRoot() override;
  // Counts the element when FCurrWriteClass is TElement (or, see above,
  // not set).
  int32_t CheckAssigned() override;
  // The document element gives the element object (created when missing);
  // any other element is reported and handled by the root itself.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Keeps the attributes of every element that reaches the root (an
  // attribute name already kept is not kept twice).
  void BeforeTag(TXpgReadXML& AReader) override;
  // The root attributes on the document element, which holds the content
  // when it has any and is empty otherwise (also when the element is
  // missing); nothing when FCurrWriteClass is another class.
  void Write(TXpgWriteXML& AWriter);
  // Empties the root attributes and frees the element.
  void Clear();

  TXPGRootAttributes FRootAttributes;
  const std::type_info* FCurrWriteClass = nullptr;

 protected:
  // Creates a new element; to be called while it is missing.
  TElement* NewElement();

  std::unique_ptr<TElement> FElement;

 private:
  std::u16string FName;
  bool FCountWithoutClass;
};

// A part object over a root of class TRoot.
template <typename TRoot>
class TXPGPartDocument : public TXPGDocBase {
 public:
  TXPGPartDocument();
  ~TXPGPartDocument() override;
  // Parses the part into the root. A parse error raises the tokenizer's
  // exception; what was read stays in the tree.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  // Writes the declaration and the root; AClassToWrite is the class whose
  // element is written (typeid of the element class).
  void SaveToStream(TStream& AStream, const std::type_info& AClassToWrite);
  void SaveToFile(const std::u16string& AFilename, const std::type_info& AClassToWrite);

  std::unique_ptr<TXpgPErrors> FOwnErrors;  // FErrors points here
  std::unique_ptr<TRoot> FRoot;
  std::unique_ptr<TXPGReader> FReader;
  std::unique_ptr<TXpgWriteXML> FWriter;
  int64_t FReadBytes = 0;  // length of the part last read completely: room for its writing
};

// ---- Styles part ------------------------------------------------------------------

// Document root of the styles part; the styles element is written only
// when the class to write is TCT_Styles.
class T__ROOT_Styles_ : public TXPGPartRoot<TCT_Styles> {
 public:
  explicit T__ROOT_Styles_(TXPGDocBase* AOwner) : TXPGPartRoot(AOwner, u"styles", false) {}
  // Creates a new styles element; to be called while it is missing.
  TCT_Styles* Create_Styles() { return NewElement(); }
  TCT_Styles* GetStyles() const { return FElement.get(); }
};

// The styles part object.
class TDocxStyles : public TXPGPartDocument<T__ROOT_Styles_> {
 public:
  TCT_Styles* GetStyles() const { return FRoot->GetStyles(); }
};

// ---- Numbering part ---------------------------------------------------------------

// Document root of the numbering part; the numbering element is written
// when no class to write is set or it is TCT_Numbering.
class T__ROOT_Numbering_ : public TXPGPartRoot<TCT_Numbering> {
 public:
  explicit T__ROOT_Numbering_(TXPGDocBase* AOwner) : TXPGPartRoot(AOwner, u"numbering", true) {}
  // Creates a new numbering element; to be called while it is missing.
  TCT_Numbering* Create_Numbering() { return NewElement(); }
  TCT_Numbering* GetNumbering() const { return FElement.get(); }
};

// The numbering part object.
class TDocxNumbering : public TXPGPartDocument<T__ROOT_Numbering_> {
 public:
  TCT_Numbering* GetNumbering() const { return FRoot->GetNumbering(); }
};

extern template class TXPGPartRoot<TCT_Styles>;
extern template class TXPGPartRoot<TCT_Numbering>;
extern template class TXPGPartDocument<T__ROOT_Styles_>;
extern template class TXPGPartDocument<T__ROOT_Numbering_>;

}  // namespace xpgQELDOCX
