#include "QEL/xml/xpgQELCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELCommon_GenEnums.h"

namespace xpgQELCommon {

namespace {

char16_t AsciiLower(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C; }

std::u16string AsciiLowerCase(std::u16string_view S) {
  std::u16string r(S);
  for (char16_t& c : r) c = AsciiLower(c);
  return r;
}

bool AsciiSameText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

// ---- Blocks shared by the objects of one load ----------------------------
//
// Right in front of every object is the pointer of the arena it was
// carved out of (nil: a heap block of its own), so delete finds its way
// back whatever created the object. In a block that pointer takes the
// alignment padding the object before it leaves, where there is room.
// An arena counts its objects plus one for the open scope and frees its
// blocks when that count drops to zero. Objects are made only on the
// scope's thread while the scope is open: they are counted there without
// an atomic operation, and the count joins the shared one when the scope
// ends; until then the shared count holds a bias that objects freed early
// can't use up. Under AddressSanitizer every object stays a heap block of
// its own (still counted), so use after free and overflows are caught as
// before.

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kArenaBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kArenaBlocks = false;
#else
constexpr bool kArenaBlocks = true;
#endif
#else
constexpr bool kArenaBlocks = true;
#endif

// Objects keep the default alignment of new; the arena pointer takes the
// last bytes before an object.
constexpr size_t kObjectAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr size_t kArenaLink = sizeof(void*);
static_assert(kObjectAlign >= kArenaLink && kObjectAlign % alignof(void*) == 0);
// A load's first block is small, so a small part takes little memory; each
// further block is twice the size of the one before, up to kMaxBlockBytes,
// so a large part needs few blocks: each block costs a heap allocation and
// a free, and the heap merges freed neighbours, which costs the more the
// more blocks there are. The rest of a block the next object does not fit
// is left unused. An object that would not fit an empty block gets a
// block of its own.
constexpr size_t kFirstBlockBytes = 16 * 1024;
constexpr size_t kMaxBlockBytes = 256 * 1024;

class TXPGArena {
 public:
  TXPGArena() = default;
  TXPGArena(const TXPGArena&) = delete;
  TXPGArena& operator=(const TXPGArena&) = delete;
  ~TXPGArena() {
    while (FBlocks) {
      TBlock* next = FBlocks->FNext;
      ::operator delete(FBlocks);
      FBlocks = next;
    }
  }

  // Room for an object of ASize bytes (at most half the address space),
  // aligned, with kArenaLink bytes free in front of it; the caller counts
  // the object.
  char* Allocate(size_t ASize) {
    if (FNext > FEnd || FEnd - FNext < ASize) NewBlock(ASize + kArenaLink + kObjectAlign);
    const uintptr_t r = FNext;
    FNext = NextObject(r + ASize);
    return reinterpret_cast<char*>(r);
  }
  // An object made (on the scope's thread, the scope open).
  void AddRef() { ++FMade; }
  void Release() {
    if (FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // The scope ends: the objects made join the count, the bias goes, and
  // the scope's own reference is dropped.
  void CloseScope() {
    FRefs.fetch_add(FMade - kBias, std::memory_order_relaxed);
    Release();
  }

 private:
  // A block starts with the link to the next one; its first object follows
  // at the first aligned position with room for the arena pointer.
  struct TBlock {
    TBlock* FNext;
  };
  // The first aligned position after AFree with kArenaLink bytes before it.
  static uintptr_t NextObject(uintptr_t AFree) {
    return (AFree + kArenaLink + kObjectAlign - 1) & ~uintptr_t(kObjectAlign - 1);
  }
  void NewBlock(size_t AAtLeast) {
    const size_t size = std::max(FNextBlockBytes, AAtLeast + sizeof(TBlock));
    if (FNextBlockBytes < kMaxBlockBytes) FNextBlockBytes *= 2;
    auto* b = static_cast<TBlock*>(::operator new(size));
    b->FNext = FBlocks;
    FBlocks = b;
    FNext = NextObject(reinterpret_cast<uintptr_t>(b) + sizeof(TBlock));
    FEnd = reinterpret_cast<uintptr_t>(b) + size;
  }

  // More than objects can ever be made (each takes at least 16 bytes).
  static constexpr size_t kBias = size_t(1) << (sizeof(size_t) * 8 - 2);
  std::atomic<size_t> FRefs{1 + kBias};  // the open scope + bias, then objects + scope
  size_t FMade = 0;                      // objects made while the scope is open
  TBlock* FBlocks = nullptr;
  size_t FNextBlockBytes = kFirstBlockBytes;
  uintptr_t FNext = 0;  // where the next object goes (may lie past FEnd)
  uintptr_t FEnd = 0;
};

// Read for every schema object made or freed. The initial-exec model
// reaches it without a call into the dynamic linker; one pointer fits the
// room the C library keeps for libraries opened while a program runs.
[[gnu::tls_model("initial-exec")]] thread_local TXPGArena* tCurrentArena = nullptr;

}  // namespace

// ---- TXPGBase storage -------------------------------------------------------

void* TXPGBase::operator new(size_t ASize) {
  if (ASize > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
  TXPGArena* arena = tCurrentArena;
  // A heap block of its own starts one alignment step before the object.
  char* object = arena && kArenaBlocks ? arena->Allocate(ASize)
                                       : static_cast<char*>(::operator new(ASize + kObjectAlign)) + kObjectAlign;
  if (arena) arena->AddRef();
  std::memcpy(object - kArenaLink, &arena, kArenaLink);
  return object;
}

void TXPGBase::operator delete(void* APtr) noexcept {
  if (!APtr) return;
  char* object = static_cast<char*>(APtr);
  TXPGArena* arena;
  std::memcpy(&arena, object - kArenaLink, kArenaLink);
  if (!arena || !kArenaBlocks) ::operator delete(object - kObjectAlign);
  if (arena) arena->Release();
}

TXPGArenaScope::TXPGArenaScope() {
  if (tCurrentArena) return;
  auto* arena = new TXPGArena();
  tCurrentArena = arena;
  FArena = arena;
}

TXPGArenaScope::~TXPGArenaScope() {
  if (!FArena) return;
  tCurrentArena = nullptr;
  static_cast<TXPGArena*>(FArena)->CloseScope();
}

// ---- TXPGDocBase ----------------------------------------------------------

std::u16string TXPGDocBase::GetRId(TObject* AObject) const {
  return FRIdEvent ? FRIdEvent(AObject) : std::u16string();
}

// ---- TXPGBase -------------------------------------------------------------

TXPGBase* TXPGBase::HandleElement(TXpgReadXML& AReader) {
  (void)AReader;
  return this;
}

// ---- TXPGAnyElement / TXPGAnyElements -----------------------------------

TXPGAnyElement::TXPGAnyElement(const std::u16string& AElementName, const std::u16string& AContent)
    : FElementName(AElementName), FContent(AContent) {}

TXPGAnyElement::~TXPGAnyElement() = default;

TXPGBase* TXPGAnyElement::HandleElement(TXpgReadXML& AReader) {
  if (!FChildren) FChildren = std::make_unique<TXPGAnyElements>();
  TXPGAnyElement* child = FChildren->Add(AReader.QName(), AReader.Text());
  child->FAssigneds = {xaRead};
  return child;
}

void TXPGAnyElement::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i)
    FAttributes.Add(AAttributes.GetAttributes(i), AAttributes.GetValues(i));
}

void TXPGAnyElement::Write(TXpgWriteXML& AWriter) {
  // Names are written exactly as read: no writer prefix in front of them.
  AWriter.PushNS(std::u16string());
  for (int32_t i = 0; i < FAttributes.Count(); ++i)
    AWriter.AddAttribute(FAttributes.GetAttributes(i), FAttributes.GetValues(i));
  if (!FChildren || FChildren->Empty()) {
    AWriter.FText = FContent;
    AWriter.SimpleTag(FElementName);
  } else {
    AWriter.BeginTag(FElementName);
    FChildren->Write(AWriter);
    AWriter.FText = FContent;
    AWriter.EndTag();
  }
  AWriter.PopNS();
}

TXPGAnyElement* TXPGAnyElements::Add(const std::u16string& AElementName,
                                     const std::u16string& AContent) {
  auto* e = new TXPGAnyElement(AElementName, AContent);
  TObjectList<TXPGAnyElement>::Add(e);
  return e;
}

void TXPGAnyElements::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Write(AWriter);
}

// ---- TXPGReader -------------------------------------------------------------

TXPGReader::TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot) : FCurrent(ARoot), FErrors(AErrors) {
  if (FErrors) FErrors->FNoDuplicates = true;
  FStack.reserve(32);  // the depth of a usual part, without growing step by step
}

TXPGReader::~TXPGReader() = default;

int64_t TXPGReader::LoadFromStream(TStream& AStream) {
  TXPGArenaScope scope;
  return TXpgReadXML::LoadFromStream(AStream);
}

void TXPGReader::ReportTooDeep() {
  Warning(u"Element \"" + QName() + u"\" nested too deep: skipped");
}

void TXPGReader::BeginTag() {
  if (FSkipDepth > 0) {
    ++FSkipDepth;
    return;
  }
  // The tokenizer caps depth already; this keeps the reader's own stack
  // bounded whatever tokenizer settings a caller chose.
  if (FStack.size() >= size_t(GetMaxDepth())) {
    DepthLimitSkips();
    ReportTooDeep();
    FSkipDepth = 1;
    return;
  }
  FStack.push_back(FCurrent);
  TXPGBase* cur = FCurrent;
  if (cur && XPGTagIs(*this, "AlternateContent")) cur = BeginAlternateContent(cur);
  FCurrent = cur ? cur->HandleElement(*this) : nullptr;
  if (FCurrent && FAttrList.Count() > 0) FCurrent->AssignAttributes(FAttrList);
}

void TXPGReader::EndTag() {
  if (FSkipDepth > 0) {
    --FSkipDepth;
    return;
  }
  if (FStack.empty()) return;
  const size_t depth = FStack.size();
  FCurrent = FStack.back();
  FStack.pop_back();
  EndElement(depth);
  if (FCurrent) FCurrent->AfterTag();
}

// ---- Enumeration identifiers -------------------------------------------------

void TXPGEnumTable::Add(std::u16string_view AName, int32_t AOrdinal) {
  FNames.emplace_back(AName);
  FOrdinals.push_back(AOrdinal);
  FIndex.emplace(AsciiLowerCase(AName), int32_t(FNames.size() - 1));  // keeps the first
}

int32_t TXPGEnumTable::IndexOf(std::u16string_view AName) const {
  const auto it = FIndex.find(AsciiLowerCase(AName));
  return it == FIndex.end() ? -1 : it->second;
}

bool TXPGEnumTable::Find(std::u16string_view AName, int32_t& AOrdinal) const {
  const int32_t i = IndexOf(AName);
  if (i < 0) return false;
  AOrdinal = FOrdinals[size_t(i)];
  return true;
}

TXPGEnumTable& G_XPG_Enums() {
  // Filled once, on first use; freed at process exit.
  static TXPGEnumTable table;
  static const bool filled = (RegisterCommonEnums(table), true);
  (void)filled;
  return table;
}

int32_t StrToEnum(std::u16string_view AIdentifier) { return StrToEnumDef(AIdentifier, 0); }

int32_t StrToEnumDef(std::u16string_view AIdentifier, int32_t ADefault) {
  int32_t v = ADefault;
  return G_XPG_Enums().Find(AIdentifier, v) ? v : ADefault;
}

bool TryStrToEnum(std::u16string_view AIdentifier, std::u16string_view AXmlText,
                  std::span<const std::u16string_view> ATexts, int32_t& AResult) {
  int32_t v = 0;
  if (!G_XPG_Enums().Find(AIdentifier, v)) return false;
  if (v < 0 || size_t(v) >= ATexts.size() || ATexts[size_t(v)] != AXmlText) return false;
  AResult = v;
  return true;
}

// ---- Helpers of the generated code ------------------------------------------

int32_t XPGNameSumSlow(std::u16string_view AName) {
  uint32_t sum = 0;
  for (size_t i = 0; i < AName.size(); ++i) {
    uint32_t c = AName[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AName.size() && AName[i + 1] >= 0xDC00 &&
        AName[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AName[i + 1] - 0xDC00);
      ++i;
    }
    // The bytes of the UTF-8 form, as the tokenizer sums them.
    if (c < 0x80) {
      sum += c;
    } else if (c < 0x800) {
      sum += (0xC0 | (c >> 6)) + (0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      sum += (0xE0 | (c >> 12)) + (0x80 | ((c >> 6) & 0x3F)) + (0x80 | (c & 0x3F));
    } else {
      sum += (0xF0 | (c >> 18)) + (0x80 | ((c >> 12) & 0x3F)) + (0x80 | ((c >> 6) & 0x3F)) +
             (0x80 | (c & 0x3F));
    }
  }
  return int32_t(sum);
}

int32_t XPGReadHex(std::u16string_view AText) {
  // What XmlTryStrToInt makes of "$" + AText: hexadecimal digits only (no
  // blank, no sign), at most 32 bits of value, as the 32-bit pattern.
  // Read for nearly every run and paragraph (rsid values): one table
  // look-up per digit.
  static constexpr auto kDigit = [] {
    std::array<int8_t, 128> t{};
    for (auto& d : t) d = -1;
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = int8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] = int8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] = int8_t(c - 'A' + 10);
    return t;
  }();
  if (AText.empty()) return 0;
  if (AText.size() <= 8) {
    // Fits 32 bits whatever the digits: a bad character is noted, not
    // branched on.
    uint32_t v = 0;
    int bad = 0;
    for (const char16_t c : AText) {
      const int d = c < 128 ? kDigit[c] : -1;
      bad |= d;
      v = v * 16 + uint32_t(d & 15);
    }
    return bad < 0 ? 0 : int32_t(v);
  }
  uint64_t v = 0;
  for (const char16_t c : AText) {
    const int d = c < 128 ? kDigit[c] : -1;
    if (d < 0) return 0;
    v = v * 16 + uint64_t(d);
    if (v > 0xFFFFFFFFu) return 0;
  }
  return int32_t(uint32_t(v));
}

uint8_t XPGReadBool3(std::u16string_view AText, uint8_t ADefault) {
  if (AsciiSameText(AText, u"true") || AText == u"1" || AsciiSameText(AText, u"t")) return 1;
  if (AsciiSameText(AText, u"false") || AText == u"0" || AsciiSameText(AText, u"f")) return 0;
  return ADefault;
}

double XPGDoubleNotSet() { return std::numeric_limits<double>::quiet_NaN(); }

int32_t XPGFindEnumText(const std::u16string_view* ATexts, int32_t ACount,
                        std::u16string_view AText) {
  // Texts in files nearly always have the case of the table: an equal
  // text is settled by one compare of its bytes.
  for (int32_t i = 0; i < ACount; ++i) {
    const std::u16string_view t = ATexts[i];
    if (t.size() != AText.size()) continue;
    if (t.empty() || std::memcmp(t.data(), AText.data(), t.size() * sizeof(char16_t)) == 0 || AsciiSameText(t, AText))
      return i;
  }
  return -1;
}

void XPGEnumNotFound(std::u16string_view APrefix, std::u16string_view AText) {
  std::u16string msg = u"Can not find enum \"";
  msg.append(APrefix);
  msg.append(AText);
  msg += u'"';
  throw EConvertError(msg);
}

void XPGReportUnknownElement(TXPGDocBase* AOwner, const std::u16string& AQName) {
  if (AOwner && AOwner->FErrors) AOwner->FErrors->Error(xemUnknownElement, AQName, 0);
}

void XPGReportUnknownAttribute(TXPGDocBase* AOwner, const std::u16string& AName) {
  if (AOwner && AOwner->FErrors) AOwner->FErrors->Error(xemUnknownAttribute, AName, 0);
}

namespace {

// Everything below it goes to itself; attributes are dropped. A holder may
// mark it read (FAssigneds) like any child it hands out: nothing ever
// writes or keeps it, so that state means nothing.
class TXPGSkippingSink : public TXPGBase {
 public:
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    (void)AReader;
    return this;
  }
  int32_t CheckAssigned() override { return 0; }
};

}  // namespace

TXPGBase* XPGSkippingSink() {
  thread_local TXPGSkippingSink sink;
  return &sink;
}

}  // namespace xpgQELCommon
