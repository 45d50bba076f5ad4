// Where schema objects live: the objects a schema reader creates share the
// blocks of that load, yet each one is freed with delete as before, may
// outlive the reader and the part object, and may be freed on another
// thread. (Under the sanitizers every object is a heap block of its own,
// so use after free stays visible; the leak checker then judges that the
// blocks of a load go back once the last object is freed.) Also the
// hexadecimal attribute texts the generated classes read and write.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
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

std::atomic<int> gXmlpAlive{0};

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

namespace {

// A schema object of N bytes of payload that must keep the default
// alignment of new, as any class may ask.
template <size_t N>
class TXmlpSized : public TXPGBase {
 public:
  explicit TXmlpSized(unsigned char AFill) {
    for (unsigned char& b : FBytes) b = AFill;
    ++gXmlpAlive;
  }
  ~TXmlpSized() override { --gXmlpAlive; }
  bool Intact(unsigned char AFill) const {
    for (const unsigned char b : FBytes)
      if (b != AFill) return false;
    return true;
  }
  alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) unsigned char FBytes[N];
};

template <size_t N>
std::unique_ptr<TXPGBase> MakeSized(unsigned char AFill, std::vector<std::function<bool()>>& AChecks) {
  auto o = std::make_unique<TXmlpSized<N>>(AFill);
  TXmlpSized<N>* p = o.get();
  AChecks.push_back([p, AFill] {
    return reinterpret_cast<uintptr_t>(p) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0 && p->Intact(AFill);
  });
  return o;
}

}  // namespace

// Objects of every size share the blocks of a scope: each one aligned,
// none overlapping another (each keeps its own fill), an object larger
// than any block included, inside a scope and outside.
TEST(SchemaStorage, ObjectsOfAnySizeAreAlignedAndApart) {
  gXmlpAlive = 0;
  for (const bool inScope : {true, false}) {
    std::vector<std::unique_ptr<TXPGBase>> objects;
    std::vector<std::function<bool()>> checks;
    {
      std::unique_ptr<TXPGArenaScope> scope(inScope ? new TXPGArenaScope() : nullptr);
      for (int i = 0; i < 3000; ++i) {
        const auto fill = static_cast<unsigned char>(i);
        switch (i % 7) {
          case 0: objects.push_back(MakeSized<1>(fill, checks)); break;
          case 1: objects.push_back(MakeSized<8>(fill, checks)); break;
          case 2: objects.push_back(MakeSized<24>(fill, checks)); break;
          case 3: objects.push_back(MakeSized<40>(fill, checks)); break;
          case 4: objects.push_back(MakeSized<360>(fill, checks)); break;
          case 5: objects.push_back(MakeSized<4000>(fill, checks)); break;
          default:
            if (i % 1000 == 6) objects.push_back(MakeSized<300 * 1024>(fill, checks));
            else objects.push_back(MakeSized<16>(fill, checks));
        }
      }
    }
    EXPECT_EQ(gXmlpAlive, 3000);
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_TRUE(checks[i]()) << i << (inScope ? " in scope" : "");
    objects.clear();
    EXPECT_EQ(gXmlpAlive, 0);
  }
}

namespace {

// A group as the generated classes hold it: counted, with a value.
class TXmlpGroup : public TXPGBase {
 public:
  explicit TXmlpGroup(xpgQELCommon::TXPGDocBase* AOwner) : TXPGBase(AOwner) { ++gXmlpAlive; }
  ~TXmlpGroup() override { --gXmlpAlive; }
  int FValue = 0;
};

struct TXmlpHolder {
  explicit TXmlpHolder(xpgQELCommon::TXPGDocBase* AOwner) : FGroup(AOwner) {}
  xpgQELCommon::TXPGGroupField<TXmlpGroup> FGroup;
};

}  // namespace

// A group member is there from the start, inside its holder, with the
// holder's owner; assigning a new group puts that one in its place (and
// frees it with the holder), reset leaves none, as with std::unique_ptr.
TEST(SchemaStorage, GroupMembersReadLikeOwningPointers) {
  gXmlpAlive = 0;
  xpgQELCommon::TXPGDocBase owner;
  {
    auto holder = std::make_unique<TXmlpHolder>(&owner);
    TXmlpGroup* built = holder->FGroup.get();
    ASSERT_TRUE(holder->FGroup);
    EXPECT_EQ(gXmlpAlive, 1);
    EXPECT_EQ(built->FOwner, &owner);
    const auto* begin = reinterpret_cast<const char*>(holder.get());
    EXPECT_TRUE(reinterpret_cast<const char*>(built) >= begin &&
                reinterpret_cast<const char*>(built) < begin + sizeof(TXmlpHolder));
    holder->FGroup->FValue = 5;
    EXPECT_EQ((*holder->FGroup).FValue, 5);

    holder->FGroup = std::make_unique<TXmlpGroup>(nullptr);
    EXPECT_NE(holder->FGroup.get(), built);
    EXPECT_EQ(holder->FGroup->FValue, 0);
    EXPECT_EQ(gXmlpAlive, 2);  // the built-in one lives as long as the holder
    holder->FGroup = std::make_unique<TXmlpGroup>(nullptr);  // the replacement is freed
    EXPECT_EQ(gXmlpAlive, 2);
    holder->FGroup.reset();
    EXPECT_FALSE(holder->FGroup);
    EXPECT_EQ(gXmlpAlive, 1);
    holder->FGroup = std::make_unique<TXmlpGroup>(nullptr);
    EXPECT_EQ(gXmlpAlive, 2);
  }
  EXPECT_EQ(gXmlpAlive, 0);
}

namespace {

struct TXmlpLazyHolder {
  explicit TXmlpLazyHolder(xpgQELCommon::TXPGDocBase* AOwner) : FGroup(AOwner) {}
  xpgQELCommon::TXPGLazyGroup<TXmlpGroup> FGroup;
};

}  // namespace

// A group made on first use: one pointer in its holder, absent (a false
// test, get nullptr) until -> or Create makes it with the holder's owner;
// a group put in its place is freed with the holder or by the next one;
// reset makes it absent again and a later use makes a new one with the
// same owner.
TEST(SchemaStorage, LazyGroupsAreMadeOnFirstUse) {
  gXmlpAlive = 0;
  xpgQELCommon::TXPGDocBase owner;
  static_assert(sizeof(TXmlpLazyHolder) == sizeof(void*));
  {
    auto holder = std::make_unique<TXmlpLazyHolder>(&owner);
    EXPECT_FALSE(holder->FGroup);
    EXPECT_EQ(holder->FGroup.get(), nullptr);
    EXPECT_EQ(gXmlpAlive, 0);

    holder->FGroup->FValue = 5;  // made here
    ASSERT_TRUE(holder->FGroup);
    TXmlpGroup* made = holder->FGroup.get();
    EXPECT_EQ(made->FOwner, &owner);
    EXPECT_EQ(gXmlpAlive, 1);
    EXPECT_EQ(holder->FGroup.Create(), made);  // made once
    EXPECT_EQ((*holder->FGroup).FValue, 5);
    EXPECT_EQ(gXmlpAlive, 1);

    xpgQELCommon::TXPGDocBase other;
    holder->FGroup = std::make_unique<TXmlpGroup>(&other);
    EXPECT_EQ(gXmlpAlive, 1);  // the one made first is freed
    EXPECT_EQ(holder->FGroup->FValue, 0);
    EXPECT_EQ(holder->FGroup->FOwner, &other);

    holder->FGroup.reset();
    EXPECT_FALSE(holder->FGroup);
    EXPECT_EQ(gXmlpAlive, 0);
    // Made again with the owner of the group it had last.
    EXPECT_EQ(holder->FGroup.Create()->FOwner, &other);
    holder->FGroup.reset();
    holder->FGroup.reset();  // resetting an absent group keeps its owner
    EXPECT_EQ(holder->FGroup.Create()->FOwner, &other);
    EXPECT_EQ(gXmlpAlive, 1);
  }
  EXPECT_EQ(gXmlpAlive, 0);
  {
    TXmlpLazyHolder unused(&owner);  // never made, nothing to free
  }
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
