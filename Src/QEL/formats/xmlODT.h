// The package side of the OpenDocument text reader: typed style property
// values, the automatic styles of "content.xml", and TQELODT, which opens
// the package through the ZIP back-end interface and parses "content.xml"
// into a DOM that keeps mixed content in document order.
//
// Untrusted input: the package is read under the ZIP limits of the back
// end; "content.xml" and "META-INF/manifest.xml" are parsed with the XML
// reader's depth cap lowered to TQELODT::MaxDepth, so that every walker of
// the tree recurses a bounded number of levels. A package whose manifest
// lists encryption data raises EQELODTEncrypted before anything is parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Types.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

class TStream;
class TXLSZipArchiveIntf;

// A package whose parts are encrypted (it needs a password, which the
// reader does not take).
class EQELODTEncrypted : public QELException {
  using QELException::QELException;
};

// ---------------------------------------------------------------------------
// Typed property values, each bound to one qualified attribute name.

class TQELXmlProp : public TObject {
 public:
  explicit TQELXmlProp(std::u16string AQName) : FQName(std::move(AQName)) {}
  virtual void Assign(const std::u16string& AValue) = 0;

  std::u16string FQName;  // with its prefix, e.g. "fo:font-size"
};

class TQELXmlPropString : public TQELXmlProp {
 public:
  using TQELXmlProp::TQELXmlProp;
  void Assign(const std::u16string& AValue) override { FValue = AValue; }
  std::u16string FValue;
};

class TQELXmlPropFloat : public TQELXmlProp {
 public:
  using TQELXmlProp::TQELXmlProp;
  void Assign(const std::u16string& AValue) override;
  double FValue = 0;
};

// A length in points. The text is a number of digits and "." (no sign,
// no exponent) followed by a unit: "pt", "cm", "mm", "in", "pc" or "px"
// (96 per inch) convert to points; no unit counts as points. Anything else
// (a percentage, an unknown unit, a sign, an unreadable number) gives 0,
// which callers treat as "not set".
class TQELXmlPropSize : public TQELXmlPropFloat {
 public:
  using TQELXmlPropFloat::TQELXmlPropFloat;
  void Assign(const std::u16string& AValue) override;
};

// A decimal 32-bit integer; 0 when the text is not one.
class TQELXmlPropInteger : public TQELXmlProp {
 public:
  using TQELXmlProp::TQELXmlProp;
  void Assign(const std::u16string& AValue) override;
  int32_t FValue = 0;
};

// A colour 0x00RRGGBB: "#rrggbb" (hexadecimal after "#"), else a decimal
// integer; 0 when unreadable or out of range.
class TQELXmlPropColor : public TQELXmlPropInteger {
 public:
  using TQELXmlPropInteger::TQELXmlPropInteger;
  void Assign(const std::u16string& AValue) override;
};

// Converts a length text as TQELXmlPropSize does.
double QELOdtSizeToPoints(std::u16string_view AText);
// Converts a colour text as TQELXmlPropColor does.
int32_t QELOdtColorToInt(std::u16string_view AText);

// The registered properties of one style, in registration order (owning).
class TQELXmlProps : public TObject {
 public:
  void AddString(const std::u16string& AQName);
  void AddSize(const std::u16string& AQName);
  void AddColor(const std::u16string& AQName);
  // The first property registered under exactly AQName; nil when none.
  TQELXmlProp* Find(std::u16string_view AQName) const;
  // Every attribute whose name is registered is assigned to its property;
  // other attributes are ignored.
  void Assign(const TXpgDOMAttributes& AAttrs);
  // The value when AQName is registered with that kind (or a subclass of
  // it); otherwise empty or 0.
  std::u16string GetString(std::u16string_view AQName) const;
  double GetSize(std::u16string_view AQName) const;
  int32_t GetInteger(std::u16string_view AQName) const;
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TQELXmlProp>> FItems;
};

class TQELAttributes : public TObject {
 public:
  virtual std::u16string GetName() const = 0;
  TQELXmlProps FProps;
};

// One automatic style of "content.xml" with its character properties (and,
// for paragraph styles, the paragraph alignment).
class TQELAutoTextStyle : public TQELAttributes {
 public:
  TQELAutoTextStyle();
  std::u16string GetName() const override { return FProps.GetString(u"style:name"); }
  std::u16string GetFontName() const { return FProps.GetString(u"style:font-name"); }
  double GetFontSize() const { return FProps.GetSize(u"fo:font-size"); }
  int32_t GetFontColor() const { return FProps.GetInteger(u"fo:color"); }
  std::u16string GetFontWeight() const { return FProps.GetString(u"fo:font-weight"); }
  std::u16string GetFontStyle() const { return FProps.GetString(u"fo:font-style"); }
  std::u16string GetUnderlineStyle() const { return FProps.GetString(u"style:text-underline-style"); }
  std::u16string GetTextAlign() const { return FProps.GetString(u"fo:text-align"); }
  // "none" for hidden text ("true" shows it).
  std::u16string GetDisplay() const { return FProps.GetString(u"text:display"); }
};

// One automatic style of a table, a table column or a table cell, with the
// properties the reader lays tables out and draws them by: the table's
// width and alignment, a column's width, a cell's borders (fo:border for
// every side, fo:border-left ... for one), padding, background and
// vertical alignment.
class TQELAutoTableStyle : public TQELAttributes {
 public:
  TQELAutoTableStyle();
  std::u16string GetName() const override { return FProps.GetString(u"style:name"); }
};

// Styles by name (compared without regard to case); owns them. A second
// style of a name already listed is kept but not found by name.
class TQELValues : public TObject {
 public:
  void Add(std::unique_ptr<TQELAttributes> AAttributes, const TXpgDOMAttributes& AAttrs);
  TQELAttributes* Find(std::u16string_view AName) const;
  TQELAttributes* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  bool Empty() const { return FItems.empty(); }
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TQELAttributes>> FItems;
  std::unordered_map<std::u16string, size_t> FIndex;  // lower-cased name -> item
};

// The DOM of "content.xml": spaces are kept as written, and the text that
// follows a child element inside its parent becomes a child node named
// TQELODTDOM::TextNodeName right after that element, so that a node's own
// text (FContent, before its first child) and these nodes give its
// character data in document order.
class TQELODTDOM : public TXpgSimpleDOM {
 public:
  static constexpr const char16_t* TextNodeName = u"#text";
  TQELODTDOM();
  void EndTag() override;
};

class TQELODT : public TObject {
 public:
  // Nesting of elements read from a package part (deeper content is
  // skipped by the XML reader).
  static constexpr int32_t MaxDepth = 200;

  TQELODT();
  ~TQELODT() override;
  TQELODT(const TQELODT&) = delete;
  TQELODT& operator=(const TQELODT&) = delete;

  // Opens the package held in AStream (which must stay alive while it is
  // read); an earlier back end is freed. AUseAlternateZip selects the
  // platform archive (true) or the library's own (false).
  void OpenRead(TStream& AStream, bool AUseAlternateZip);
  // Checks the manifest for encryption, parses "content.xml", collects the
  // automatic text, paragraph, table, column and cell styles and the font
  // declarations, and
  // finds office:text. "Can not open file. content.xml is missing" when
  // the part is absent.
  void ReadContent();
  TQELAutoTextStyle* FindTextStyle(std::u16string_view AName) const;
  TQELAutoTextStyle* FindParaStyle(std::u16string_view AName) const;
  // The automatic style of that name of a table, a table column or a table
  // cell (style:family "table", "table-column", "table-cell"); nil when none.
  TQELAutoTableStyle* FindTableStyle(std::u16string_view AName) const;
  TQELAutoTableStyle* FindColumnStyle(std::u16string_view AName) const;
  TQELAutoTableStyle* FindCellStyle(std::u16string_view AName) const;
  // The family name of a declared font face (style:font-face), or AName
  // itself when the package declares no such face.
  std::u16string FontFamily(const std::u16string& AName) const;
  // True when META-INF/manifest.xml lists encryption data for some entry.
  bool IsEncrypted();

  TXLSZipArchiveIntf* GetZip() const { return FZip.get(); }
  TXpgSimpleDOM* GetDOM() const { return FDOM.get(); }

  std::unique_ptr<TXLSZipArchiveIntf> FZip;
  std::unique_ptr<TQELODTDOM> FDOM;
  TQELValues FTextStyles;
  TQELValues FParaStyles;
  TQELValues FTableStyles, FColumnStyles, FCellStyles;
  std::unordered_map<std::u16string, std::u16string> FFontFaces;  // style:name -> family
  TXpgDOMNode* FText = nullptr;  // office:text, or nil
};
