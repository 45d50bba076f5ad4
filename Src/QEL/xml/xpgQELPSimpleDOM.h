// A small DOM built from the tokenizer's events: nodes with a qualified
// name, text content and attributes, found by paths of names, changed and
// written back through the XML writer.
//
// Element text and attribute values are held decoded ("A &amp; B" reads as
// "A & B") and are escaped again by the writer. Trees of any depth are
// freed and written without recursion; loading is capped at the reader's
// element depth (the limit XmlDepth of Platform/QELLimits.h by default).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/xml/xpgQELPXML.h"

class TXpgDOMAttribute {
 public:
  TXpgDOMAttribute() = default;
  TXpgDOMAttribute(std::u16string AName, std::u16string AValue, int32_t AId = 0)
      : FName(std::move(AName)), FId(AId), FValue(std::move(AValue)) {}

  const std::u16string& GetName() const { return FName; }
  const std::u16string& GetValue() const { return FValue; }
  void SetValue(const std::u16string& AValue) { FValue = AValue; }
  int32_t GetId() const { return FId; }
  // The value as an integer, 0 when it is not one.
  int32_t GetAsInteger() const;
  // The value (low byte of each character) decoded as Base64.
  std::string GetAsBase64() const;

  std::u16string FName;  // qualified name as read
  int32_t FId = 0;       // -1 when read by the base DOM, 0 when added
  std::u16string FValue;
};

// The attributes of a node in document order (duplicates possible).
class TXpgDOMAttributes {
 public:
  TXpgDOMAttributes() = default;
  TXpgDOMAttributes(const TXpgDOMAttributes&) = delete;
  TXpgDOMAttributes& operator=(const TXpgDOMAttributes&) = delete;

  TXpgDOMAttribute* Add(const std::u16string& AName, const std::u16string& AValue);
  TXpgDOMAttribute* Add(const std::u16string& AName, const char16_t* AValue) {
    return Add(AName, std::u16string(AValue));
  }
  TXpgDOMAttribute* Add(const std::u16string& AName, int32_t AValue);
  TXpgDOMAttribute* Add(const std::u16string& AName, bool AValue);  // "1" / "0"
  TXpgDOMAttribute* Add(const std::u16string& AName, double AValue);
  TXpgDOMAttribute* Add(const std::u16string& AName, const std::u16string& AValue, int32_t AId);
  // Sets the first attribute of that name, or appends one.
  TXpgDOMAttribute* Update(const std::u16string& AName, const std::u16string& AValue);
  TXpgDOMAttribute* Update(const std::u16string& AName, const char16_t* AValue) {
    return Update(AName, std::u16string(AValue));
  }
  TXpgDOMAttribute* Update(const std::u16string& AName, int32_t AValue);
  TXpgDOMAttribute* Update(const std::u16string& AName, bool AValue);

  // First attribute named exactly AName, or nullptr.
  TXpgDOMAttribute* Find(std::u16string_view AName) const;
  std::u16string FindValue(std::u16string_view AName) const;
  std::u16string FindDef(std::u16string_view AName, const std::u16string& ADefault) const;
  int32_t FindValueInt(std::u16string_view AName) const;  // 0 absent / not a number
  // ADefault when absent, 0 when present and not a number.
  int32_t FindValueIntDef(std::u16string_view AName, int32_t ADefault) const;
  double FindValueFloat(std::u16string_view AName) const;
  // ADefault when absent, 0 when present and not a number.
  double FindValueFloatDef(std::u16string_view AName, double ADefault) const;
  // Lower-cased "true" or "1": true; otherwise and absent: false.
  bool FindValueBool(std::u16string_view AName) const;
  // Lower-cased "true"/"1"/"t" true, "false"/"0"/"f" false; else ADefault.
  bool FindValueBoolDef(std::u16string_view AName, bool ADefault) const;
  // True when some blank-separated word of the value, with AMatchPrefix
  // before it, equals AValue (HTML class lists).
  bool EqualValue(std::u16string_view AName, std::u16string_view AMatchPrefix,
                  std::u16string_view AValue) const;

  // Replaces the attributes by copies of ASource's (ids not copied).
  void Assign(const TXpgDOMAttributes& ASource);
  // Parses name=value pairs separated by blanks: split at each blank, then
  // at the first "=", trim, remove one pair of enclosing quotes; pairs with
  // an empty name or value are skipped. (A quoted value with a blank is cut
  // at the blank.)
  void Assign(std::u16string_view ASource);
  // Each attribute as name="value" and a blank (values not escaped).
  std::u16string AsText() const;
  std::unique_ptr<TXpgDOMAttributes> Clone() const;

  void Clear() { FItems.Clear(); }
  int32_t Count() const { return FItems.Count(); }
  TXpgDOMAttribute* GetItems(int32_t Index) const { return FItems.GetItems(Index); }
  TXpgDOMAttribute* operator[](int32_t Index) const { return FItems.GetItems(Index); }

  TObjectList<TXpgDOMAttribute> FItems;
};

class TXpgDOMNode;
// FindAll's result: does not own its nodes.
class TXpgDOMNodeList : public TObjectList<TXpgDOMNode> {
 public:
  TXpgDOMNodeList() : TObjectList<TXpgDOMNode>(false) {}
};

class TXpgDOMNode : public TObject {
 public:
  explicit TXpgDOMNode(TXpgDOMNode* AParent);
  // Frees the whole subtree without recursion.
  ~TXpgDOMNode() override;
  TXpgDOMNode(const TXpgDOMNode&) = delete;
  TXpgDOMNode& operator=(const TXpgDOMNode&) = delete;

  // Makes the node object for a new child (subclasses make their own kind).
  virtual TXpgDOMNode* CreateNode(TXpgDOMNode* AParent);

  const std::u16string& GetQName() const { return FQName; }
  void SetQName(const std::u16string& AValue) { FQName = AValue; }
  const std::u16string& GetContent() const { return FContent; }
  void SetContent(const std::u16string& AValue) { FContent = AValue; }
  TXpgDOMNode* GetParent() const { return FParent; }
  TXpgDOMAttributes& GetAttributes() { return FAttributes; }
  const TXpgDOMAttributes& GetAttributes() const { return FAttributes; }

  // New children (through CreateNode), appended and returned.
  TXpgDOMNode* AddChild(const std::u16string& AQName);
  TXpgDOMNode* AddChild(const std::u16string& AQName, const std::u16string& AContent);
  TXpgDOMNode* AddChild(const std::u16string& AQName, const char16_t* AContent) {
    return AddChild(AQName, std::u16string(AContent));
  }
  TXpgDOMNode* AddChild(const std::u16string& AQName, bool AContent);    // "true"/"false"
  TXpgDOMNode* AddChild(const std::u16string& AQName, double AContent);  // XmlFloatToStr
  TXpgDOMNode* AddOrGetChild(const std::u16string& AQName);
  // The existing child at path AQName; when there is none, adds one and
  // returns nullptr.
  TXpgDOMNode* CheckChild(const std::u16string& AQName);
  TXpgDOMAttribute* AddAttribute(const std::u16string& AQName, const std::u16string& AValue);
  TXpgDOMAttribute* AddAttribute(const std::u16string& AQName, const char16_t* AValue) {
    return AddAttribute(AQName, std::u16string(AValue));
  }
  TXpgDOMAttribute* AddAttribute(const std::u16string& AQName, int32_t AValue);
  TXpgDOMAttribute* AddAttribute(const std::u16string& AQName, bool AValue);
  TXpgDOMAttribute* AddAttribute(const std::u16string& AQName, double AValue);
  TXpgDOMAttribute* CheckAttribute(const std::u16string& AQName, const std::u16string& ADefaultValue);

  int32_t Count() const { return FChilds.Count(); }
  TXpgDOMNode* GetItems(int32_t Index) const { return FChilds.GetItems(Index); }
  TXpgDOMNode* operator[](int32_t Index) const { return FChilds.GetItems(Index); }
  void Clear();  // frees all children; attributes stay
  void Delete(int32_t AIndex);
  // Removes child AIndex without freeing it; the caller owns it.
  TXpgDOMNode* Detach(int32_t AIndex);
  bool DeleteChildFirst(std::u16string_view AName);
  bool DeleteChildFirst(std::initializer_list<std::u16string_view> ANames);
  bool DeleteChildFirst(const std::vector<std::u16string>& ANames);
  int32_t DeleteChildAll(std::u16string_view AName);
  // Takes ownership of ANode (which must have no parent) and appends it.
  void Insert(TXpgDOMNode* ANode);
  int32_t FindIndex() const;  // among the parent's children; -1 without parent
  TXpgDOMNode* NextSibling() const;
  TXpgDOMNode* PrevSibling() const;

  // Path lookup "a/b/c": at each level the first child whose qualified name
  // equals the segment exactly; no backtracking. Missing: nullptr, or with
  // ARequired QELException "XML error: Can not find expected node \"<rest
  // of the path from the missing segment>\"".
  TXpgDOMNode* Find(std::u16string_view APathName, bool ARequired) const;
  bool Find(std::u16string_view APathName, TXpgDOMNode*& ANode) const;
  // Among the direct children: the first child named ANames[0], else the
  // first named ANames[1], ... Returns the index of the name matched. None:
  // QELException "Can not find expected node" with ARequired, else ANode =
  // nullptr and -1.
  int32_t Find(std::initializer_list<std::u16string_view> ANames, bool ARequired,
               TXpgDOMNode*& ANode) const;
  int32_t Find(const std::vector<std::u16string>& ANames, bool ARequired, TXpgDOMNode*& ANode) const;
  // Every node the path reaches, following every matching child at each
  // level, in document order. The caller owns the list, not the nodes.
  std::unique_ptr<TXpgDOMNodeList> FindAll(std::u16string_view APathName) const;
  TXpgDOMNode* FindChildWithAttrValue(std::u16string_view AAttribute, std::u16string_view AValue) const;
  std::u16string GetContent(std::u16string_view APathName) const;

  std::u16string GetAsString() const { return FContent; }
  int32_t GetAsInteger() const;      // 0 when not an integer
  double GetAsFloat() const;         // 0 when not a number
  bool GetAsBoolean() const;         // "true"/"false" only; else false
  TDateTime GetAsDateTime() const;   // xsd:dateTime; 0 when it does not convert
  void SetAsString(const std::u16string& AValue) { FContent = AValue; }
  void SetAsInteger(int32_t AValue);
  void SetAsFloat(double AValue);
  void SetAsBoolean(bool AValue);    // "1" / "0"
  void SetAsDateTime(TDateTime AValue);

  TXpgDOMNode* FParent = nullptr;
  std::u16string FQName;
  std::u16string FContent;
  TXpgDOMAttributes FAttributes;
  TObjectList<TXpgDOMNode> FChilds;
};

class TXpgSimpleDOM : public TXpgReadXML {
 public:
  TXpgSimpleDOM();
  ~TXpgSimpleDOM() override;

  // Clears the aborted flag, the stack and the root's children.
  void Clear() override;
  // Clear, read into the root; the root's stack is unwound also after an
  // exception, and what was built before it stays.
  int64_t LoadFromStream(TStream& AStream) override;
  int64_t LoadFromStreamHtml(TStream& AStream) override;
  void BeginTag() override;
  void EndTag() override;
  // Makes the root node (named "__ROOT__"). The constructor calls the base
  // form (C++ does not dispatch to subclasses there): a subclass that makes
  // its own root calls RecreateRoot() in its constructor.
  virtual TXpgDOMNode* CreateRoot();
  // Id stored with an attribute read from the document (-1 here).
  virtual int32_t GetAttributeId(const std::u16string& AName);
  virtual void BeforeAddNode(const std::u16string& AQName) { (void)AQName; }

  bool Empty() const { return FRoot->Count() == 0; }
  TXpgDOMNode* GetRoot() const { return FRoot.get(); }

  int64_t LoadFromFile(const std::u16string& AFilename);
  // The text is Unicode already: it is read as UTF-8 whatever its
  // declaration says. It may be a fragment of a larger document: prefixes
  // need no declaration (the tokenizer's namespace check is off for it).
  int64_t LoadFromString(const std::u16string& AStr);
  // Parses the leading bytes of ABuf (at most AMaxSize) that are LF, CR or
  // printable ASCII; returns their count.
  int64_t LoadFromBuffer(const char* ABuf, int64_t AMaxSize);

  // Declaration, then the root's first child with all its descendants.
  void SaveToStream(TStream& AStream) const;
  void SaveToFile(const std::u16string& AFilename) const;
  std::u16string SaveToString() const;

  std::vector<TXpgDOMNode*> FStack;  // open nodes (not owned)
  std::unique_ptr<TXpgDOMNode> FRoot;

 protected:
  // Replaces the root by CreateRoot() (named "__ROOT__"), dropping the tree.
  void RecreateRoot();
  bool FHtmlLoad = false;  // true while LoadFromStreamHtml runs
  // Start tags not added because the open nodes reached the depth cap
  // (HTML input, whose depth the tokenizer does not cap); their end tags
  // are swallowed.
  int32_t FSkipDepth = 0;
};
