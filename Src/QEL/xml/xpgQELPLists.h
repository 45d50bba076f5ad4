// Lists of simple values for list-typed attributes and elements of the
// schema classes: each list converts from and to one delimited text (the XML
// list form, items separated by blanks) and writes either one element with
// that text or one element per item. All conversions are locale-free.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Types.h"

class TXpgWriteXML;

// Called with the list as sender when a piece of a delimited text does not
// convert (the piece is skipped).
using TErrorNotifyEvent = std::function<void(TObject* ASender)>;

class TBaseXpgList : public TObject {
 public:
  TBaseXpgList() = default;

  virtual std::u16string GetAsString(int32_t Index) const = 0;
  virtual void SetAsString(int32_t Index, const std::u16string& Value) = 0;
  virtual void SetDelimiter(char16_t Value) { FDelimiter = Value; }
  virtual std::u16string GetDelimitedText() const = 0;
  virtual void SetDelimitedText(const std::u16string& Value) = 0;
  virtual int32_t Count() const = 0;
  virtual void Clear() = 0;

  char16_t GetDelimiter() const { return FDelimiter; }
  void SetErrorEvent(TErrorNotifyEvent AEvent) { FErrorEvent = std::move(AEvent); }

  // One element AName holding GetDelimitedText; nothing when that is empty.
  void Write(TXpgWriteXML& AWriter, const std::u16string& AName) const;
  // One element AName per item, holding GetAsString(i).
  void WriteElements(TXpgWriteXML& AWriter, const std::u16string& AName) const;

  char16_t FDelimiter = u' ';
  TErrorNotifyEvent FErrorEvent;

 protected:
  void DoError() {
    if (FErrorEvent) FErrorEvent(this);
  }
};

// A list of value cells of type T. Index errors raise EListError.
template <typename T>
class TItemXpgList : public TBaseXpgList {
 public:
  int32_t Count() const override { return int32_t(FItems.size()); }
  void Clear() override { FItems.clear(); }
  int32_t Add(const T& AValue) {
    FItems.push_back(AValue);
    return Count() - 1;
  }
  T GetItems(int32_t Index) const { return FItems[CheckIndex(Index)]; }
  void SetItems(int32_t Index, const T& AValue) { FItems[CheckIndex(Index)] = AValue; }
  // Pieces of all items, separated by one blank; empty for an empty list.
  std::u16string GetDelimitedText() const override;
  // Clear, then split at each delimiter; pieces that convert are appended,
  // the others call the error event and are skipped.
  void SetDelimitedText(const std::u16string& Value) override;

 protected:
  size_t CheckIndex(int32_t Index) const;
  // The piece of GetDelimitedText for one item / the conversion of one piece.
  virtual std::u16string PieceOf(const T& AValue) const = 0;
  virtual bool TryPiece(const std::u16string& APiece, T& AValue) const = 0;

  std::vector<T> FItems;
};

class TIntegerXpgList : public TItemXpgList<int32_t> {
 public:
  using TItemXpgList<int32_t>::Add;
  // Raises EConvertError when Value is not an integer.
  int32_t Add(const std::u16string& Value);
  std::u16string GetAsString(int32_t Index) const override;
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  std::u16string PieceOf(const int32_t& AValue) const override;
  bool TryPiece(const std::u16string& APiece, int32_t& AValue) const override;
};

class TLongwordXpgList : public TItemXpgList<uint32_t> {
 public:
  using TItemXpgList<uint32_t>::Add;
  // Raises EConvertError when Value is not an unsigned 32-bit integer.
  int32_t Add(const std::u16string& Value);
  std::u16string GetAsString(int32_t Index) const override;
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  std::u16string PieceOf(const uint32_t& AValue) const override;
  bool TryPiece(const std::u16string& APiece, uint32_t& AValue) const override;
};

class TFloatXpgList : public TItemXpgList<long double> {
 public:
  using TItemXpgList<long double>::Add;
  int32_t Add(const std::u16string& Value);  // XmlStrToFloat (0 when no number)
  std::u16string GetAsString(int32_t Index) const override;
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  std::u16string PieceOf(const long double& AValue) const override;
  bool TryPiece(const std::u16string& APiece, long double& AValue) const override;
};

// Same as TFloatXpgList (its delimited text is written locale-free too).
class TExtendedXpgList : public TFloatXpgList {};

class TBooleanXpgList : public TItemXpgList<bool> {
 public:
  using TItemXpgList<bool>::Add;
  int32_t Add(const std::u16string& Value);  // XmlStrToBool: raises on other text
  // (A text literal must not turn into the Boolean true.)
  int32_t Add(const char16_t* Value) { return Add(std::u16string(Value)); }
  std::u16string GetAsString(int32_t Index) const override;  // "true"/"false"
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  std::u16string PieceOf(const bool& AValue) const override;  // "true"/"false"
  bool TryPiece(const std::u16string& APiece, bool& AValue) const override;
};

class TTDateTimeXpgList : public TItemXpgList<TDateTime> {
 public:
  using TItemXpgList<TDateTime>::Add;
  int32_t Add(const std::u16string& Value);  // XmlStrToDateTime (0 when it fails)
  std::u16string GetAsString(int32_t Index) const override;  // XmlDateTimeToStr
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  std::u16string PieceOf(const TDateTime& AValue) const override;  // XmlDateTimeToStr
  bool TryPiece(const std::u16string& APiece, TDateTime& AValue) const override;
};

struct TXpgEnumData {
  int32_t Enum = 0;   // the ordinal
  int32_t Index = 0;  // position in the identifier table
};

// Enumeration values looked up in a table of identifiers ("st" + type
// abbreviation + XML text, e.g. "stscvAccent1") whose tags (GetTag) are the
// ordinals, such as G_XPG_Enums. The lookup ignores case as the table does.
class TEnumXpgList : public TItemXpgList<TXpgEnumData> {
 public:
  // AEnums is not owned and must outlive the list.
  TEnumXpgList(const TStringList* AEnums, std::u16string APrefix);

  // Looks AValue up as a full identifier; not found: error event.
  void Add(const std::u16string& AValue);
  // Raises QELException "Not implemented".
  void Add(int32_t AValue);
  // The full identifier.
  std::u16string GetAsString(int32_t Index) const override;
  // Looks Value up as a full identifier; not found: error event, cell kept.
  void SetAsString(int32_t Index, const std::u16string& Value) override;

 protected:
  // The identifier without the prefix / FPrefix + piece looked up.
  std::u16string PieceOf(const TXpgEnumData& AValue) const override;
  bool TryPiece(const std::u16string& APiece, TXpgEnumData& AValue) const override;
  bool Lookup(const std::u16string& AIdentifier, TXpgEnumData& AValue) const;

  const TStringList* FEnums;
  std::u16string FPrefix;
};

// Strings, e.g. the attributes of a root element kept as ready-made
// name="value" texts and written back unchanged.
class TStringXpgList : public TBaseXpgList {
 public:
  TStringXpgList();

  int32_t Add(const std::u16string& AValue);
  // Appends name="value" and one blank, the value escaped for XML so that
  // Text can go through TXpgWriteXML::SetAttributes.
  int32_t AddNameValue(const std::u16string& AName, const std::u16string& AValue);
  const std::u16string& GetItems(int32_t Index) const { return FItems.GetStrings(Index); }
  void SetItems(int32_t Index, const std::u16string& AValue) { FItems.SetStrings(Index, AValue); }
  int32_t IndexOf(const std::u16string& AValue) const { return FItems.IndexOf(AValue); }
  // All items, each followed by a line break.
  std::u16string Text() const;

  std::u16string GetAsString(int32_t Index) const override { return GetItems(Index); }
  void SetAsString(int32_t Index, const std::u16string& Value) override { SetItems(Index, Value); }
  void SetDelimiter(char16_t Value) override;
  // The string list's delimited text (strict delimiter; items containing the
  // delimiter or a double quote are quoted).
  std::u16string GetDelimitedText() const override;
  void SetDelimitedText(const std::u16string& Value) override;
  int32_t Count() const override { return FItems.Count(); }
  void Clear() override { FItems.Clear(); }

  TStringList FItems;
};
