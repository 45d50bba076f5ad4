#include "ConvertTool.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"

namespace convert {

namespace {

const char* GTool = "convert";

// A text of the library as the system shows it: names in their bytes.
std::string Shown(const std::exception& AWhy)
{
  if (const auto* e = dynamic_cast<const QELException*>(&AWhy)) return FileNameBytes(e->Message());
  return AWhy.what();
}

}  // namespace

void PrepareHeap()
{
  constexpr size_t kReserve = size_t(512) << 20;
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  // Kept to the end: a heap that shrinks back is faulted in again.
  if (!mallopt(M_TRIM_THRESHOLD, int(kReserve) * 2 - 1)) return;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The next growth of the heap takes the reserve ahead, later ones the
  // usual step; a block larger than the free top of a young heap makes it
  // grow now.
  mallopt(M_TOP_PAD, int(kReserve));
  constexpr size_t kBlock = size_t(1) << 20;
  void* first = std::malloc(kBlock);
  mallopt(M_TOP_PAD, 128 << 10);
  const auto from = (reinterpret_cast<uintptr_t>(first) + kHugePage - 1) & ~(kHugePage - 1);
  const auto to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
  // Only when the reserve really is the heap the block came from.
  if (first && to > from && to - from <= kReserve + kBlock + kHugePage)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(first);
}

void SetToolName(const char* AName) { GTool = AName; }

std::u16string Name(const std::string& AArg) { return FileNameFromNative(AArg); }

std::string LowerExt(const std::string& APath)
{
  const size_t slash = APath.find_last_of('/');
  const size_t dot = APath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = APath.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

std::string OutputExt(const std::string& APath, const std::vector<std::string>& AWritable)
{
  const std::string ext = LowerExt(APath);
  if (std::find(AWritable.begin(), AWritable.end(), ext) != AWritable.end()) return ext;
  struct stat st;
  if (ext.empty() && ::stat(APath.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return ".txt";
  return std::string();
}

bool IsRegularFile(const std::string& APath)
{
  struct stat st;
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int UnsupportedOutput(const std::string& APath, const std::string& AExt, const char* AKnown)
{
  std::fprintf(stderr, "%s: cannot write \"%s\": %s is not a supported format (supported: %s)\n", GTool,
               APath.c_str(), AExt.empty() ? "a file without extension" : ("\"" + AExt + "\"").c_str(), AKnown);
  return 2;
}

int UnsupportedInput(const std::string& APath, const std::exception& AWhy)
{
  std::fprintf(stderr, "%s: cannot read \"%s\": not a supported format: %s\n", GTool, APath.c_str(),
               Shown(AWhy).c_str());
  return 2;
}

int Failed(const std::exception& AWhy)
{
  std::fprintf(stderr, "%s: %s\n", GTool, Shown(AWhy).c_str());
  return 1;
}

int32_t PrintWarnings(const TStringList& ATexts, int32_t AFrom)
{
  const int32_t shown = std::min(ATexts.Count(), AFrom + 20);
  for (int32_t i = AFrom; i < shown; ++i) std::fprintf(stderr, "%s: warning: %s\n", GTool, FileNameBytes(ATexts[i]).c_str());
  if (ATexts.Count() > shown) std::fprintf(stderr, "%s: warning: %d more\n", GTool, int(ATexts.Count() - shown));
  return ATexts.Count();
}

}  // namespace convert
