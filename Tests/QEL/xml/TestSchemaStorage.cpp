// Where schema objects live: the objects a schema reader creates share the
// blocks of that load, yet each one is freed with delete as before, may
// outlive the reader and the part object, and may be freed on another
// thread. (Under the sanitizers every object is a heap block of its own,
// so use after free stays visible; the leak checker then judges that the
// blocks of a load go back once the last object is freed.) Also the
// hexadecimal attribute texts the generated classes read and write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace {

using xpgQELCommon::TXPGArenaScope;
using xpgQELCommon::TXPGBase;

int gXmlpAlive = 0;

class TXmlpCollectingRoot;

// A schema object that counts itself and carries a value to check after
// its neighbours are gone; elements inside it go to the collecting root.
class TXmlpCounted : public TXPGBase {
 public:
  explicit TXmlpCounted(int AValue, TXmlpCollectingRoot* ACollector = nullptr)
      : FValue(AValue), FText(size_t(AValue % 50) + 20, u'x'), FCollector(ACollector) {
    ++gXmlpAlive;
  }
  ~TXmlpCounted() override { --gXmlpAlive; }
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  int FValue;
  std::u16string FText;  // owns heap memory of its own
  TXmlpCollectingRoot* FCollector;
};

// A root that creates one object per start tag, as the generated classes
// do while reading, and keeps them.
class TXmlpCollectingRoot : public TXPGBase {
 public:
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    (void)AReader;
    FChildren.push_back(std::make_unique<TXmlpCounted>(int(FChildren.size()), this));
    return FChildren.back().get();
  }
  std::vector<std::unique_ptr<TXmlpCounted>> FChildren;
};

TXPGBase* TXmlpCounted::HandleElement(TXpgReadXML& AReader) {
  return FCollector ? FCollector->HandleElement(AReader) : this;
}

}  // namespace

TEST(SchemaStorage, ObjectsOfALoadOutliveReaderAndScope) {
  gXmlpAlive = 0;
  std::string xml = "<root>";
  for (int i = 0; i < 3000; ++i) xml += "<e/>";  // more than one block of objects
  xml += "</root>";
  std::vector<std::unique_ptr<TXmlpCounted>> kept;
  {
    TXmlpCollectingRoot root;
    {
      xpgQELCommon::TXPGReader reader(nullptr, &root);
      TReadOnlyMemoryStream in(xml.data(), int64_t(xml.size()));
      reader.LoadFromStream(in);
    }
    ASSERT_EQ(root.FChildren.size(), 3001u);
    // Some objects leave the tree; the rest die with the root.
    for (size_t i = 0; i < root.FChildren.size(); i += 7) kept.push_back(std::move(root.FChildren[i]));
  }
  EXPECT_EQ(gXmlpAlive, int(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i]->FValue, int(i * 7));
    EXPECT_EQ(kept[i]->FText.size(), size_t(int(i * 7) % 50) + 20);
  }
  // The last ones are freed on another thread, the others here, in any order.
  std::vector<std::unique_ptr<TXmlpCounted>> other(std::make_move_iterator(kept.begin() + 200),
                                                   std::make_move_iterator(kept.end()));
  kept.resize(200);
  std::thread t([&other] { other.clear(); });
  for (size_t i = 0; i < kept.size(); i += 2) kept[i].reset();
  t.join();
  kept.clear();
  EXPECT_EQ(gXmlpAlive, 0);
}

TEST(SchemaStorage, ScopesNestAndObjectsOutsideAScopeUseTheHeap) {
  gXmlpAlive = 0;
  auto outside = std::make_unique<TXmlpCounted>(1);
  std::unique_ptr<TXmlpCounted> inner, outer;
  {
    TXPGArenaScope a;
    outer = std::make_unique<TXmlpCounted>(2);
    {
      TXPGArenaScope b;  // nested: shares the outer scope's blocks
      inner = std::make_unique<TXmlpCounted>(3);
    }
    // Still inside the outer scope after the inner one ended.
    auto more = std::make_unique<TXmlpCounted>(4);
    EXPECT_EQ(more->FValue, 4);
  }
  EXPECT_EQ(gXmlpAlive, 3);
  outer.reset();  // the scope is closed: the blocks stay for inner
  EXPECT_EQ(inner->FValue, 3);
  inner.reset();
  outside.reset();
  EXPECT_EQ(gXmlpAlive, 0);
}

// Every object made in a scope may be freed before the scope ends (here
// all of them, some on another thread): the blocks stay for the objects
// made after, and go once the scope has ended and those are freed too.
TEST(SchemaStorage, ObjectsFreedWhileTheirScopeIsOpen) {
  gXmlpAlive = 0;
  std::vector<std::unique_ptr<TXmlpCounted>> later;
  {
    TXPGArenaScope scope;
    for (int round = 0; round < 3; ++round) {
      std::vector<std::unique_ptr<TXmlpCounted>> early;
      for (int i = 0; i < 2000; ++i) early.push_back(std::make_unique<TXmlpCounted>(i));
      std::vector<std::unique_ptr<TXmlpCounted>> half(std::make_move_iterator(early.begin() + 1000),
                                                      std::make_move_iterator(early.end()));
      early.resize(1000);
      std::thread t([&half] { half.clear(); });
      early.clear();
      t.join();
      EXPECT_EQ(gXmlpAlive, 0);
    }
    for (int i = 0; i < 100; ++i) later.push_back(std::make_unique<TXmlpCounted>(i + 7));
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(later[size_t(i)]->FValue, i + 7);
    EXPECT_EQ(later[size_t(i)]->FText.size(), size_t((i + 7) % 50) + 20);
  }
  later.clear();
  EXPECT_EQ(gXmlpAlive, 0);
}

TEST(SchemaStorage, AFailedLoadKeepsWhatItBuilt) {
  gXmlpAlive = 0;
  const std::string xml = "<root><e/><e/><e></root>";  // mismatched end tag
  TXmlpCollectingRoot root;
  xpgQELCommon::TXPGReader reader(nullptr, &root);
  TReadOnlyMemoryStream in(xml.data(), int64_t(xml.size()));
  EXPECT_THROW(reader.LoadFromStream(in), QELException);
  ASSERT_EQ(root.FChildren.size(), 4u);
  EXPECT_EQ(root.FChildren[3]->FValue, 3);
  root.FChildren.clear();
  EXPECT_EQ(gXmlpAlive, 0);
}

TEST(SchemaStorage, HexAttributeTexts) {
  // Reading: what the decimal-or-hex integer reader makes of "$" + text.
  struct TCase {
    const char16_t* Text;
    int32_t Value;
  };
  const TCase cases[] = {
      {u"00A1B2C3", 0x00A1B2C3}, {u"ff", 255},         {u"FfFf", 0xFFFF},       {u"0", 0},
      {u"FFFFFFFF", -1},         {u"FFFFFFF0", -16},   {u"000000000012", 0x12}, {u"100000000", 0},
      {u"", 0},                  {u"12G4", 0},         {u" 12", 0},             {u"-5", 0},
      {u"+5", 0},                {u"0x10", 0},         {u"$10", 0},             {u"\uFF11", 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(xpgQELCommon::XPGReadHex(c.Text), c.Value) << int(c.Value);
    int32_t viaInt = 0;
    const std::u16string dollar = std::u16string(u"$") + c.Text;
    EXPECT_EQ(xpgQELCommon::XPGReadHex(c.Text), XmlTryStrToInt(dollar, viaInt) ? viaInt : 0) << int(c.Value);
  }
  // Writing: upper-case digits, padded to the width asked (at most 32).
  EXPECT_EQ(XmlIntToHexStr(0x00A1B2C3, 8), u"00A1B2C3");
  EXPECT_EQ(XmlIntToHexStr(-1, 8), u"FFFFFFFF");
  EXPECT_EQ(XmlIntToHexStr(0x12345678, 2), u"12345678");
  EXPECT_EQ(XmlIntToHexStr(-16, -3), u"FFFFFFF0");
  EXPECT_EQ(XmlIntToHexStr(0x1A, 40), std::u16string(30, u'0') + u"1A");
}
