#include "Platform/CompoundFile.h"

#include <gsf/gsf.h>
#include <gsf/gsf-infile-impl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Platform/Linux/SharedLibrary.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace {

// The container library's functions, loaded the first time a compound file
// is read or written (see Platform/Linux/SharedLibrary.h).
#define QEL_CFB_GSF_FUNCTIONS(X)                                                                             \
  X(gsf_init) X(gsf_infile_get_type) X(gsf_infile_num_children) X(gsf_infile_name_by_index)                  \
  X(gsf_input_memory_new) X(gsf_infile_msole_new) X(gsf_input_size)                                          \
  X(gsf_input_seek) X(gsf_input_read) X(gsf_outfile_new_child) X(gsf_output_write) X(gsf_output_close)       \
  X(gsf_output_size) X(gsf_output_memory_new) X(gsf_output_memory_get_bytes) X(gsf_outfile_msole_new)

struct TCfbGsfApi {
  QEL_CFB_GSF_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};

constexpr size_t kCfbReadChunk = 65536;
constexpr size_t kCfbMaxNameUnits = 31;
const uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void CfbQuiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

const TCfbGsfApi& CfbGsf()
{
  static TSharedLibraryApi<TCfbGsfApi> api("libgsf-1.so.114", "libgsf-1-114",
                                           [](TSharedLibrary& ALib, TCfbGsfApi& AApi) {
                                             QEL_CFB_GSF_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
                                           });
  return api.Get();
}

// The container library's functions, the library set up once. It reports
// damage it meets on the standard error stream as well as through its
// results; damaged files are ordinary input here and are reported through
// exceptions, so its own messages are dropped.
const TCfbGsfApi& CfbInitLibrary()
{
  const TCfbGsfApi& gsf = CfbGsf();
  static std::once_flag once;
  std::call_once(once, [&gsf] {
    gsf.gsf_init();
    const GLogLevelFlags levels =
        GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                       G_LOG_LEVEL_DEBUG);
    g_log_set_handler("libgsf:msole", levels, CfbQuiet, nullptr);
    g_log_set_handler("libgsf", levels, CfbQuiet, nullptr);
  });
  return gsf;
}

// Owns one reference of a GObject.
template <typename T>
class TCfbRef {
 public:
  TCfbRef() = default;
  explicit TCfbRef(T* P) : FP(P) {}
  ~TCfbRef() { Reset(); }
  TCfbRef(TCfbRef&& O) noexcept : FP(std::exchange(O.FP, nullptr)) {}
  TCfbRef& operator=(TCfbRef&& O) noexcept {
    if (this != &O) {
      Reset();
      FP = std::exchange(O.FP, nullptr);
    }
    return *this;
  }
  TCfbRef(const TCfbRef&) = delete;
  TCfbRef& operator=(const TCfbRef&) = delete;
  void Reset() {
    if (FP) g_object_unref(FP);
    FP = nullptr;
  }
  T* Get() const { return FP; }
  explicit operator bool() const { return FP != nullptr; }

 private:
  T* FP = nullptr;
};

// The library's checked cast macros call its type functions, which are
// looked up at run time here; every cast below is to a type the object is
// known to have (a storage is a GsfInfile, any GsfInfile a GsfInput, the
// memory output what gsf_output_memory_new made), so a plain cast does.
template <typename TTo, typename TFrom>
TTo* CfbCast(TFrom* AObject)
{
  return reinterpret_cast<TTo*>(AObject);
}

[[noreturn]] void CfbInvalid(std::u16string_view AReason)
{
  throw ECompoundFileError(u"Invalid compound file: " + std::u16string(AReason));
}

// Takes the GError's text (and frees it) for an error message.
std::u16string CfbErrorText(GError* AErr, std::u16string_view AFallback)
{
  std::u16string r(AFallback);
  if (AErr) {
    if (AErr->message && *AErr->message) r = U16(AErr->message);
    g_error_free(AErr);
  }
  return r;
}

std::vector<std::u16string> CfbSplitPath(std::u16string_view APath)
{
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= APath.size()) {
    const size_t slash = APath.find(u'/', start);
    const size_t end = slash == std::u16string_view::npos ? APath.size() : slash;
    if (end > start) parts.emplace_back(APath.substr(start, end - start));
    if (slash == std::u16string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::u16string CfbFold(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

void CfbCheckName(std::u16string_view AName, std::u16string_view APath)
{
  bool ok = !AName.empty() && AName.size() <= kCfbMaxNameUnits;
  for (char16_t c : AName)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) ok = false;
  if (!ok) throw ECompoundFileError(u"Invalid compound file name: " + std::u16string(APath));
}

uint32_t CfbLe32(const uint8_t* P)
{
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

// The allocation table's place in a file, read without trusting anything:
// the sector size, the number of sectors after the header, and the
// sectors holding the table (109 in the header, the rest in the chain of
// extension sectors, every one checked against the file and the chain cut
// after as many steps as the file has sectors).
struct TCfbFat {
  uint64_t Sector = 0, Sectors = 0;
  uint32_t PerSector = 0;
  std::vector<uint32_t> FatSectors;
  // The sector AIndex of the file; nullptr past its end.
  const uint8_t* At(const uint8_t* AData, size_t ASize, uint32_t AIndex) const
  {
    const uint64_t at = 512 + uint64_t(AIndex) * Sector;
    return AIndex < Sectors && at + Sector <= ASize ? AData + at : nullptr;
  }
};

bool CfbReadFat(const uint8_t* AData, size_t ASize, TCfbFat& AFat)
{
  if (ASize < 512) return false;
  const uint16_t shift = uint16_t(AData[0x1E] | (AData[0x1F] << 8));
  if (shift != 9 && shift != 12) return false;
  AFat.Sector = uint64_t(1) << shift;
  AFat.Sectors = (ASize - 512 + AFat.Sector - 1) / AFat.Sector;
  AFat.PerSector = uint32_t(AFat.Sector / 4);
  const uint32_t fatCount = CfbLe32(AData + 0x2C);
  if (fatCount > AFat.Sectors) return false;
  std::vector<uint32_t>& fat = AFat.FatSectors;
  for (uint32_t i = 0; i < 109 && fat.size() < fatCount; ++i) fat.push_back(CfbLe32(AData + 0x4C + 4 * i));
  uint32_t difat = CfbLe32(AData + 0x44);
  for (uint64_t steps = 0; fat.size() < fatCount && steps <= AFat.Sectors; ++steps) {
    const uint8_t* p = AFat.At(AData, ASize, difat);
    if (!p) return false;
    for (uint32_t i = 0; i + 1 < AFat.PerSector && fat.size() < fatCount; ++i) fat.push_back(CfbLe32(p + 4 * i));
    difat = CfbLe32(p + 4 * (AFat.PerSector - 1));
  }
  return fat.size() >= fatCount;
}

// Counts the directory sectors by following the directory's sector chain
// through the allocation table, without trusting anything: every sector
// number is checked against the file and the walk stops after as many steps
// as the file has sectors (a cycle). The container library builds its
// directory in time that grows with the square of the entries of one
// storage, and recursively, so a file with a huge directory is refused
// before it gets there. Returns false when the header can't be read this
// way (the library then judges the file itself).
bool CfbDirectoryEntries(const uint8_t* AData, size_t ASize, uint64_t& AEntries)
{
  AEntries = 0;
  TCfbFat fat;
  if (!CfbReadFat(AData, ASize, fat)) return false;
  auto next = [&](uint32_t ASector, uint32_t& ANext) {
    const uint64_t fatIndex = ASector / fat.PerSector;
    if (fatIndex >= fat.FatSectors.size()) return false;
    const uint8_t* p = fat.At(AData, ASize, fat.FatSectors[fatIndex]);
    if (!p) return false;
    ANext = CfbLe32(p + 4 * (ASector % fat.PerSector));
    return true;
  };
  uint32_t cur = CfbLe32(AData + 0x30);
  uint64_t count = 0;
  while (cur < 0xFFFFFFFA) {  // the chain's end and the special values
    if (++count > fat.Sectors) return false;
    if (!next(cur, cur)) return false;
  }
  AEntries = count * (fat.Sector / 128);
  return true;
}

// The allocation table's last sector has slots for sectors past the file's
// end, which no chain of the file follows (a chain that reached one would
// break there anyway). The container library checks every slot of the
// table and refuses the whole file over one damaged value there, so those
// slots are marked free in the reader's own copy of the bytes.
void CfbFreeSlotsPastEnd(std::vector<uint8_t>& AData)
{
  TCfbFat fat;
  if (!CfbReadFat(AData.data(), AData.size(), fat)) return;
  for (size_t k = 0; k < fat.FatSectors.size(); ++k) {
    const uint8_t* p = fat.At(AData.data(), AData.size(), fat.FatSectors[k]);
    if (!p) continue;
    uint8_t* slots = AData.data() + (p - AData.data());
    for (uint32_t i = 0; i < fat.PerSector; ++i)
      if (uint64_t(k) * fat.PerSector + i >= fat.Sectors) std::memset(slots + 4 * i, 0xFF, 4);
  }
}

// The root entry (the first entry of the directory) has no siblings: its
// sibling links are "none" in every valid file. The container library
// follows them anyway in a damaged one and allocates entries there that it
// never frees, so the links are cleared in the reader's own copy of the
// bytes before the library sees them (nothing readable hangs there: only
// the root's child starts the tree).
void CfbClearRootSiblings(std::vector<uint8_t>& AData)
{
  if (AData.size() < 512) return;
  const uint16_t shift = uint16_t(AData[0x1E] | (AData[0x1F] << 8));
  if (shift < 7 || shift > 16) return;
  const uint64_t at = (uint64_t(CfbLe32(AData.data() + 0x30)) + 1) << shift;
  if (at + 128 > AData.size()) return;
  for (size_t i = 0x44; i < 0x4C; ++i) AData[size_t(at) + i] = 0xFF;
}

// The child AIndex of a storage; empty when it cannot be opened. The
// library's own gsf_infile_child_by_index prints a warning, in no log
// domain of its own, for a child it cannot open (a broken sector chain): the
// storage's class answers the same lookup with an error instead, which is
// dropped here, as the caller reports a missing or unreadable entry itself.
TCfbRef<GsfInput> CfbChildAt(GsfInfile* AStorage, int AIndex)
{
  const auto* klass =
      reinterpret_cast<const GsfInfileClass*>(reinterpret_cast<GTypeInstance*>(AStorage)->g_class);
  if (!klass || !klass->child_by_index) return {};
  GError* err = nullptr;
  TCfbRef<GsfInput> child(klass->child_by_index(AStorage, AIndex, &err));
  if (err) {
    g_error_free(err);
    child.Reset();
  }
  return child;
}

bool CfbIsStorage(GsfInput* AInput)
{
  return AInput &&
         g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(AInput), CfbGsf().gsf_infile_get_type()) &&
         CfbGsf().gsf_infile_num_children(CfbCast<GsfInfile>(AInput)) >= 0;
}

}  // namespace

// ---- TCompoundFileReader ----------------------------------------------------

struct TCompoundFileReader::TImpl {
  ~TImpl() {
    Root.Reset();
    Source.Reset();
  }

  std::vector<uint8_t> Data;  // the whole file; the memory input reads it in place
  TCfbRef<GsfInput> Source;
  TCfbRef<GsfInfile> Root;

  // The child of AStorage called AName (exact name first, then ASCII case
  // folded); empty when none.
  static TCfbRef<GsfInput> Child(GsfInfile* AStorage, std::u16string_view AName) {
    const int n = CfbGsf().gsf_infile_num_children(AStorage);
    int folded = -1;
    const std::u16string want = CfbFold(AName);
    for (int i = 0; i < n; ++i) {
      const char* name = CfbGsf().gsf_infile_name_by_index(AStorage, i);
      if (!name) continue;
      const std::u16string have = U16(name);
      if (have == AName) {
        folded = i;
        break;
      }
      if (folded < 0 && CfbFold(have) == want) folded = i;
    }
    if (folded < 0) return {};
    return CfbChildAt(AStorage, folded);
  }

  // The storage or stream at APath; empty when there is none. The root
  // comes back as a new reference too.
  TCfbRef<GsfInput> Find(std::u16string_view APath) const {
    if (!Root) throw ECompoundFileError(u"Compound file is not open");
    g_object_ref(Root.Get());
    TCfbRef<GsfInput> cur(CfbCast<GsfInput>(Root.Get()));
    for (const std::u16string& part : CfbSplitPath(APath)) {
      if (!CfbIsStorage(cur.Get())) return {};
      TCfbRef<GsfInput> next = Child(CfbCast<GsfInfile>(cur.Get()), part);
      if (!next) return {};
      cur = std::move(next);
    }
    return cur;
  }
};

TCompoundFileReader::TCompoundFileReader() = default;
TCompoundFileReader::~TCompoundFileReader() = default;

bool TCompoundFileReader::HasSignature(const void* AData, size_t ASize)
{
  return AData && ASize >= sizeof(kCfbSignature) && std::memcmp(AData, kCfbSignature, sizeof(kCfbSignature)) == 0;
}

void TCompoundFileReader::OpenFile(const std::u16string& AFileName)
{
  Close();
  std::string bytes = ReadFileBytes(AFileName, QELLimit(TQELLimit::MemoryStreamBytes));
  OpenMemory(bytes.data(), bytes.size());
}

void TCompoundFileReader::OpenStream(TStream& AStream)
{
  Close();
  const int64_t pos = AStream.GetPosition();
  const int64_t size = AStream.GetSize();
  const int64_t avail = size > pos ? size - pos : 0;
  const int64_t cap = QELLimit(TQELLimit::MemoryStreamBytes);
  if (avail > cap) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EQELLimitError(u"Compound file too large", u"", cap);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(avail));
  const int64_t got = avail ? AStream.Read(bytes.data(), avail) : 0;
  if (got != avail) CfbInvalid(u"the stream ended early");
  OpenMemory(bytes.data(), bytes.size());
}

void TCompoundFileReader::OpenMemory(const void* AData, size_t ASize)
{
  Close();
  if (!HasSignature(AData, ASize)) CfbInvalid(u"no compound file signature");
  uint64_t entries = 0;
  if (CfbDirectoryEntries(static_cast<const uint8_t*>(AData), ASize, entries) && entries > CompoundFileMaxEntries)
    CfbInvalid(u"too many directory entries");
  const TCfbGsfApi& gsf = CfbInitLibrary();
  auto impl = std::make_unique<TImpl>();
  const uint8_t* p = static_cast<const uint8_t*>(AData);
  impl->Data.assign(p, p + ASize);
  CfbClearRootSiblings(impl->Data);
  CfbFreeSlotsPastEnd(impl->Data);
  impl->Source = TCfbRef<GsfInput>(gsf.gsf_input_memory_new(impl->Data.data(), gsf_off_t(ASize), FALSE));
  if (!impl->Source) CfbInvalid(u"cannot read the data");
  GError* err = nullptr;
  GsfInfile* root = gsf.gsf_infile_msole_new(impl->Source.Get(), &err);
  if (!root) CfbInvalid(CfbErrorText(err, u"unreadable header or directory"));
  if (err) g_error_free(err);
  impl->Root = TCfbRef<GsfInfile>(root);
  FImpl = std::move(impl);
}

void TCompoundFileReader::Close()
{
  FImpl.reset();
}

bool TCompoundFileReader::Active() const
{
  return FImpl != nullptr;
}

std::vector<TCompoundEntry> TCompoundFileReader::Entries() const
{
  if (!FImpl) throw ECompoundFileError(u"Compound file is not open");
  std::vector<TCompoundEntry> r;
  // Depth first without recursion: a stack of (storage, its path, next index).
  struct TLevel {
    TCfbRef<GsfInput> Storage;
    std::u16string Path;
    int Next = 0;
  };
  std::vector<TLevel> stack;
  g_object_ref(FImpl->Root.Get());
  stack.push_back({TCfbRef<GsfInput>(CfbCast<GsfInput>(FImpl->Root.Get())), u"", 0});
  while (!stack.empty()) {
    TLevel& top = stack.back();
    GsfInfile* dir = CfbCast<GsfInfile>(top.Storage.Get());
    if (top.Next >= CfbGsf().gsf_infile_num_children(dir)) {
      stack.pop_back();
      continue;
    }
    const int i = top.Next++;
    const char* name = CfbGsf().gsf_infile_name_by_index(dir, i);
    TCfbRef<GsfInput> child = CfbChildAt(dir, i);
    if (!name || !child) CfbInvalid(u"unreadable directory entry");
    TCompoundEntry e;
    e.Name = U16(name);
    e.Path = top.Path.empty() ? e.Name : top.Path + u"/" + e.Name;
    e.IsStorage = CfbIsStorage(child.Get());
    e.Size = e.IsStorage ? 0 : int64_t(CfbGsf().gsf_input_size(child.Get()));
    r.push_back(e);
    if (e.IsStorage) stack.push_back({std::move(child), e.Path, 0});
  }
  return r;
}

std::vector<std::u16string> TCompoundFileReader::Children(std::u16string_view AStoragePath) const
{
  if (!FImpl) throw ECompoundFileError(u"Compound file is not open");
  TCfbRef<GsfInput> dir = FImpl->Find(AStoragePath);
  if (!dir || !CfbIsStorage(dir.Get()))
    throw ECompoundFileError(u"Compound file storage not found: " + std::u16string(AStoragePath));
  std::vector<std::u16string> r;
  const int n = CfbGsf().gsf_infile_num_children(CfbCast<GsfInfile>(dir.Get()));
  for (int i = 0; i < n; ++i) {
    const char* name = CfbGsf().gsf_infile_name_by_index(CfbCast<GsfInfile>(dir.Get()), i);
    if (name) r.push_back(U16(name));
  }
  return r;
}

bool TCompoundFileReader::StreamExists(std::u16string_view APath) const
{
  if (!FImpl) return false;
  TCfbRef<GsfInput> e = FImpl->Find(APath);
  return e && !CfbIsStorage(e.Get());
}

bool TCompoundFileReader::StorageExists(std::u16string_view APath) const
{
  if (!FImpl) return false;
  TCfbRef<GsfInput> e = FImpl->Find(APath);
  return e && CfbIsStorage(e.Get());
}

std::vector<uint8_t> TCompoundFileReader::ReadStream(std::u16string_view APath, int64_t AMaxBytes) const
{
  if (!FImpl) throw ECompoundFileError(u"Compound file is not open");
  TCfbRef<GsfInput> s = FImpl->Find(APath);
  if (!s || CfbIsStorage(s.Get())) throw ECompoundFileError(u"Compound file stream not found: " + std::u16string(APath));
  const gsf_off_t declared = CfbGsf().gsf_input_size(s.Get());
  if (declared < 0) CfbInvalid(u"negative stream size");
  if (AMaxBytes > 0 && declared > AMaxBytes)
    throw EQELLimitError(u"Compound file stream too large", std::u16string(APath), AMaxBytes);
  // A stream's sectors are sectors of the file, so it can't honestly be
  // bigger than the file.
  if (uint64_t(declared) > FImpl->Data.size()) CfbInvalid(u"stream size beyond the file");
  if (CfbGsf().gsf_input_seek(s.Get(), 0, G_SEEK_SET)) CfbInvalid(u"cannot seek in a stream");
  std::vector<uint8_t> r;
  uint64_t left = uint64_t(declared);
  while (left > 0) {
    const size_t n = size_t(std::min<uint64_t>(left, kCfbReadChunk));
    const size_t at = r.size();
    r.resize(at + n);
    if (!CfbGsf().gsf_input_read(s.Get(), n, r.data() + at))
      CfbInvalid(u"stream data cut short: " + std::u16string(APath));
    left -= n;
  }
  return r;
}

// ---- TCompoundFileWriter ----------------------------------------------------

struct TCompoundFileWriter::TNode {
  std::u16string Name;
  bool IsStorage = true;
  std::vector<uint8_t> Data;
  std::vector<std::unique_ptr<TNode>> Children;  // in the order added
  std::unordered_map<std::u16string, TNode*> Index;  // by name with ASCII case folded

  TNode* Find(std::u16string_view AName) {
    const auto it = Index.find(CfbFold(AName));
    return it == Index.end() ? nullptr : it->second;
  }
  TNode* Add(std::unique_ptr<TNode> ANode) {
    TNode* n = ANode.get();
    Index[CfbFold(n->Name)] = n;
    Children.push_back(std::move(ANode));
    return n;
  }
};

namespace {

// Walks (and makes) the storages of APath's parents; returns the parent
// storage and puts the last name into ALeaf.
TCompoundFileWriter::TNode* CfbParentOf(TCompoundFileWriter::TNode* ARoot, std::u16string_view APath,
                                       std::u16string& ALeaf)
{
  std::vector<std::u16string> parts = CfbSplitPath(APath);
  if (parts.empty()) throw ECompoundFileError(u"Invalid compound file name: " + std::u16string(APath));
  for (const auto& p : parts) CfbCheckName(p, APath);
  TCompoundFileWriter::TNode* cur = ARoot;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    TCompoundFileWriter::TNode* next = cur->Find(parts[i]);
    if (!next) {
      auto n = std::make_unique<TCompoundFileWriter::TNode>();
      n->Name = parts[i];
      next = cur->Add(std::move(n));
    } else if (!next->IsStorage) {
      throw ECompoundFileError(u"Compound file name is a stream, not a storage: " + std::u16string(APath));
    }
    cur = next;
  }
  ALeaf = parts.back();
  return cur;
}

// Writes ANode's children into AOut (iteratively, so no depth of storages
// can exhaust the stack).
void CfbWriteTree(GsfOutfile* AOut, const TCompoundFileWriter::TNode& ANode)
{
  struct TLevel {
    GsfOutfile* Out;  // owned except for the first level
    const TCompoundFileWriter::TNode* Node;
    size_t Next;
  };
  std::vector<TLevel> stack{{AOut, &ANode, 0}};
  auto closeLevel = [&stack](bool AOk) {
    TLevel top = stack.back();
    stack.pop_back();
    if (!stack.empty()) {
      if (!CfbGsf().gsf_output_close(CfbCast<GsfOutput>(top.Out))) AOk = false;
      g_object_unref(top.Out);
    }
    if (!AOk) throw ECompoundFileError(u"Cannot write compound file");
  };
  try {
    while (!stack.empty()) {
      TLevel& top = stack.back();
      if (top.Next >= top.Node->Children.size()) {
        closeLevel(true);
        continue;
      }
      const TCompoundFileWriter::TNode& c = *top.Node->Children[top.Next++];
      const std::string name = U8(c.Name);
      GsfOutput* child = CfbGsf().gsf_outfile_new_child(top.Out, name.c_str(), c.IsStorage);
      if (!child) throw ECompoundFileError(u"Cannot write compound file");
      if (c.IsStorage) {
        stack.push_back({CfbCast<GsfOutfile>(child), &c, 0});
        continue;
      }
      bool ok = true;
      size_t done = 0;
      while (ok && done < c.Data.size()) {
        const size_t n = std::min(c.Data.size() - done, kCfbReadChunk);
        ok = CfbGsf().gsf_output_write(child, n, c.Data.data() + done);
        done += n;
      }
      if (!CfbGsf().gsf_output_close(child)) ok = false;
      g_object_unref(child);
      if (!ok) throw ECompoundFileError(u"Cannot write compound file");
    }
  } catch (...) {
    while (stack.size() > 1) {
      CfbGsf().gsf_output_close(CfbCast<GsfOutput>(stack.back().Out));
      g_object_unref(stack.back().Out);
      stack.pop_back();
    }
    throw;
  }
}

}  // namespace

TCompoundFileWriter::TCompoundFileWriter() : FRoot(std::make_unique<TNode>()) {}
TCompoundFileWriter::~TCompoundFileWriter() = default;

void TCompoundFileWriter::AddStorage(std::u16string_view APath)
{
  std::u16string leaf;
  TNode* parent = CfbParentOf(FRoot.get(), APath, leaf);
  TNode* existing = parent->Find(leaf);
  if (existing) {
    if (!existing->IsStorage)
      throw ECompoundFileError(u"Compound file name is a stream, not a storage: " + std::u16string(APath));
    return;
  }
  auto n = std::make_unique<TNode>();
  n->Name = leaf;
  parent->Add(std::move(n));
}

void TCompoundFileWriter::AddStream(std::u16string_view APath, const void* AData, size_t ASize)
{
  std::u16string leaf;
  TNode* parent = CfbParentOf(FRoot.get(), APath, leaf);
  TNode* node = parent->Find(leaf);
  if (node && node->IsStorage)
    throw ECompoundFileError(u"Compound file name is a storage, not a stream: " + std::u16string(APath));
  if (!node) {
    auto n = std::make_unique<TNode>();
    n->Name = leaf;
    n->IsStorage = false;
    node = parent->Add(std::move(n));
  }
  const uint8_t* p = static_cast<const uint8_t*>(AData);
  node->Data.assign(p, p + ASize);
}

std::vector<uint8_t> TCompoundFileWriter::SaveToBytes() const
{
  const TCfbGsfApi& gsf = CfbInitLibrary();
  TCfbRef<GsfOutput> mem(gsf.gsf_output_memory_new());
  if (!mem) throw ECompoundFileError(u"Cannot write compound file");
  TCfbRef<GsfOutfile> ole(gsf.gsf_outfile_msole_new(mem.Get()));
  if (!ole) throw ECompoundFileError(u"Cannot write compound file");
  try {
    CfbWriteTree(ole.Get(), *FRoot);
  } catch (...) {
    gsf.gsf_output_close(CfbCast<GsfOutput>(ole.Get()));
    throw;
  }
  if (!gsf.gsf_output_close(CfbCast<GsfOutput>(ole.Get()))) throw ECompoundFileError(u"Cannot write compound file");
  ole.Reset();
  const gsf_off_t size = gsf.gsf_output_size(mem.Get());
  const guint8* bytes = gsf.gsf_output_memory_get_bytes(CfbCast<GsfOutputMemory>(mem.Get()));
  if (size < 0 || (size > 0 && !bytes)) throw ECompoundFileError(u"Cannot write compound file");
  return std::vector<uint8_t>(bytes, bytes + size);
}

void TCompoundFileWriter::SaveToStream(TStream& AStream) const
{
  const std::vector<uint8_t> bytes = SaveToBytes();
  AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}
