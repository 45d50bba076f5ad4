#include "Platform/Streams.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace {

constexpr int64_t kChunk = 64 * 1024;
// read()/write() move at most about 2 GiB per call on Linux.
constexpr int64_t kMaxIo = int64_t(1) << 30;

// The system's reason for AErr, in English (the process locale is never
// switched, so the C locale's texts are used).
std::u16string SysErrorText(int AErr)
{
  char buf[256];
  buf[0] = '\0';
  // GNU strerror_r returns a pointer that may or may not be buf; the XSI
  // form returns an int and fills buf. Handle both.
  auto pick = [&](auto r) -> const char* {
    if constexpr (std::is_same_v<decltype(r), char*>)
      return r;
    else
      return r == 0 ? buf : "Unknown error";
  };
  return U16(pick(strerror_r(AErr, buf, sizeof buf)));
}

[[noreturn]] void RaiseOpenError(const std::u16string& AFileName, const std::u16string& AReason)
{
  throw EFOpenError(u"Cannot open file \"" + AFileName + u"\". " + AReason);
}

[[noreturn]] void RaiseCreateError(const std::u16string& AFileName, const std::u16string& AReason)
{
  throw EFCreateError(u"Cannot create file \"" + AFileName + u"\". " + AReason);
}

// APos + AOffset without signed overflow, saturated.
int64_t AddClamped(int64_t APos, int64_t AOffset)
{
  int64_t r;
  if (__builtin_add_overflow(APos, AOffset, &r))
    return AOffset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

// New position of a memory stream: negative results are clipped to 0.
// Memory streams stop growing at the limit MemoryStreamBytes: a size read
// from damaged data fails clearly instead of asking the system for
// terabytes. Raises when ASize is no size a memory stream may take.
void MemoryStreamCheckSize(int64_t ASize)
{
  if (ASize < 0) throw EStreamError(u"Invalid stream size");
  if (ASize > QELLimit(TQELLimit::MemoryStreamBytes)) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EStreamError(u"Out of memory while expanding memory stream");
  }
}

// Runs AGrow, which changes the bytes of a memory stream, turning a
// failed allocation into the stream's own error.
template <typename TGrow>
void MemoryStreamGrow(TGrow&& AGrow)
{
  try {
    AGrow();
  } catch (const std::bad_alloc&) {
    throw EStreamError(u"Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EStreamError(u"Out of memory while expanding memory stream");
  }
}

int64_t MemorySeek(int64_t APos, int64_t ASize, int64_t AOffset, TSeekOrigin AOrigin)
{
  int64_t base = 0;
  switch (AOrigin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = APos; break;
    case soEnd: base = ASize; break;
    default: throw EStreamError(u"Invalid seek origin");
  }
  return std::max<int64_t>(0, AddClamped(base, AOffset));
}

int OpenRetry(const char* APath, int AFlags, mode_t AMode)
{
  int fd;
  do {
    fd = ::open(APath, AFlags, AMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of the bytes; false with errno on failure.
bool WriteAll(int AFd, const char* AData, size_t ASize)
{
  while (ASize > 0) {
    const ssize_t n = ::write(AFd, AData, std::min<size_t>(ASize, size_t(kMaxIo)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    AData += n;
    ASize -= size_t(n);
  }
  return true;
}

// The process umask, read without changing it (umask() would set it).
mode_t CurrentUmask()
{
  mode_t mask = 077;  // when unknown, keep new files private
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned v;
      if (std::sscanf(line, "Umask: %o", &v) == 1) {
        mask = mode_t(v & 0777);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

}  // namespace

// ---- TStream -------------------------------------------------------------------

int64_t TStream::GetSize()
{
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

int64_t TStream::ReadInPlace(const void*& AData)
{
  (void)AData;
  return -1;
}

void TStream::SetSize(int64_t ASize)
{
  (void)ASize;
  throw EStreamError(u"Stream size can not be changed");
}

void TStream::ReadBuffer(void* ABuffer, int64_t ACount)
{
  if (ACount != 0 && Read(ABuffer, ACount) != ACount) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount)
{
  if (ACount != 0 && Write(ABuffer, ACount) != ACount) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& ASource, int64_t ACount)
{
  if (ACount <= 0) {
    ASource.SetPosition(0);
    ACount = ASource.GetSize();
  }
  std::vector<uint8_t> buf(size_t(std::min(ACount, kChunk)));
  int64_t left = ACount;
  while (left > 0) {
    const int64_t n = std::min(left, kChunk);
    ASource.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return ACount;
}

std::string TStream::ReadRemaining()
{
  const int64_t pos = GetPosition();
  const int64_t size = GetSize();
  std::string out;
  if (size > pos) {
    out.resize(size_t(size - pos));
    out.resize(size_t(Read(out.data(), int64_t(out.size()))));
  }
  // Whatever arrived after the size was taken (growing files, devices).
  char buf[4096];
  for (;;) {
    const int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

bool TStream::RemainingIsValidUtf8()
{
  const int64_t pos = GetPosition();
  std::string buf;
  size_t carry = 0;  // a sequence cut by the end of the last piece
  bool valid = true;
  for (;;) {
    buf.resize(carry + size_t(kChunk));
    const int64_t n = Read(buf.data() + carry, kChunk);
    if (n <= 0) {
      valid = carry == 0;
      break;
    }
    buf.resize(carry + size_t(n));
    const size_t ok = Utf8ValidPrefix(buf);
    // A whole sequence is at most four bytes: more left over is a bad one.
    carry = buf.size() - ok;
    if (carry > 3) {
      valid = false;
      break;
    }
    buf.erase(0, ok);
  }
  SetPosition(pos);
  return valid;
}

// ---- TMemoryStream ---------------------------------------------------------------

int64_t TMemoryStream::ReadInPlace(const void*& AData)
{
  const int64_t size = GetSize();
  if (FPosition >= size) return -1;
  AData = FData.data() + FPosition;
  const int64_t n = size - FPosition;
  FPosition = size;
  return n;
}

int64_t TMemoryStream::Read(void* ABuffer, int64_t ACount)
{
  const int64_t size = GetSize();
  if (ACount <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(ACount, size - FPosition);
  std::memcpy(ABuffer, FData.data() + FPosition, size_t(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* ABuffer, int64_t ACount)
{
  if (ACount <= 0) return 0;
  int64_t end;
  if (__builtin_add_overflow(FPosition, ACount, &end))
    throw EStreamError(u"Out of memory while expanding memory stream");
  if (FPosition == GetSize()) {
    // Appending, nearly always: the bytes go in as they are, with no zeros
    // written first.
    MemoryStreamCheckSize(end);
    const auto* bytes = static_cast<const uint8_t*>(ABuffer);
    MemoryStreamGrow([&] { FData.insert(FData.end(), bytes, bytes + ACount); });
    FPosition = end;
    return ACount;
  }
  if (end > GetSize()) SetSize(end);
  std::memcpy(FData.data() + FPosition, ABuffer, size_t(ACount));
  FPosition = end;
  return ACount;
}

int64_t TMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin)
{
  FPosition = MemorySeek(FPosition, GetSize(), AOffset, AOrigin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t ASize)
{
  MemoryStreamCheckSize(ASize);
  MemoryStreamGrow([&] { FData.resize(size_t(ASize)); });  // new bytes are zero
  if (FPosition > ASize) FPosition = ASize;
}

void TMemoryStream::Clear()
{
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& AStream)
{
  if (&AStream == this) {
    FPosition = 0;
    return;
  }
  AStream.SetPosition(0);
  const int64_t size = AStream.GetSize();
  if (size < 0) throw EStreamError(u"Out of memory while expanding memory stream");
  if (size > QELLimit(TQELLimit::MemoryStreamBytes)) {
    QELLimitHit(TQELLimit::MemoryStreamBytes);
    throw EStreamError(u"Out of memory while expanding memory stream");
  }
  std::vector<uint8_t> data;
  try {
    data.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    throw EStreamError(u"Out of memory while expanding memory stream");
  }
  AStream.ReadBuffer(data.data(), size);
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::u16string& AFileName)
{
  SetBytes(ReadFileBytes(AFileName));
}

void TMemoryStream::SaveToStream(TStream& AStream) const
{
  AStream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMemoryStream::SaveToFile(const std::u16string& AFileName) const
{
  WriteFileAtomic(AFileName, std::string_view(reinterpret_cast<const char*>(FData.data()), FData.size()));
}

void TMemoryStream::SetBytes(const void* AData, int64_t ASize)
{
  if (ASize < 0) throw EStreamError(u"Invalid stream size");
  const uint8_t* p = static_cast<const uint8_t*>(AData);
  std::vector<uint8_t> data(p, p + ASize);
  FData.swap(data);
  FPosition = 0;
}

// ---- TReadOnlyMemoryStream -----------------------------------------------------

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* AData, int64_t ASize)
    : FData(static_cast<const uint8_t*>(AData)), FSize(ASize)
{
  if (ASize < 0 || (AData == nullptr && ASize > 0)) throw EStreamError(u"Invalid stream size");
}

int64_t TReadOnlyMemoryStream::ReadInPlace(const void*& AData)
{
  if (FPosition >= FSize) return -1;
  AData = FData + FPosition;
  const int64_t n = FSize - FPosition;
  FPosition = FSize;
  return n;
}

int64_t TReadOnlyMemoryStream::Read(void* ABuffer, int64_t ACount)
{
  if (ACount <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(ACount, FSize - FPosition);
  std::memcpy(ABuffer, FData + FPosition, size_t(n));
  FPosition += n;
  return n;
}

int64_t TReadOnlyMemoryStream::Write(const void* ABuffer, int64_t ACount)
{
  (void)ABuffer;
  (void)ACount;
  throw EWriteError(u"Stream write error");
}

int64_t TReadOnlyMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin)
{
  FPosition = MemorySeek(FPosition, FSize, AOffset, AOrigin);
  return FPosition;
}

// ---- TFileStream -------------------------------------------------------------------

TFileStream::TFileStream(const std::u16string& AFileName, uint32_t AMode) : FFileName(AFileName)
{
  const bool create = (AMode & fmCreate) == fmCreate;
  auto fail = [&](int AErr) {
    if (create) RaiseCreateError(AFileName, SysErrorText(AErr));
    RaiseOpenError(AFileName, SysErrorText(AErr));
  };
  std::string path;
  if (!NativeFileName(AFileName, path)) fail(EINVAL);
  // O_NONBLOCK only for the open itself: opening a FIFO must not hang.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (AMode & 3) {
      case fmOpenRead: flags |= O_RDONLY; break;
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: fail(EINVAL);
    }
  }
  const int fd = OpenRetry(path.c_str(), flags, 0666);
  if (fd < 0) fail(errno);
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;  // a folder is refused like a missing file
  if (err != 0) {
    ::close(fd);
    fail(err);
  }
  // A FIFO of the file system read while no process writes it would read
  // as empty: it is refused, as a save refuses one no process reads. A
  // writer there, or bytes left by one, make it a stream like any other
  // (the first byte, read to tell, is handed out first). A pipe (the
  // standard input) is read as it is: a writer that went away having
  // written nothing left it empty.
  if (!create && (AMode & 3) == fmOpenRead && S_ISFIFO(st.st_mode)) {
    char first;
    const ssize_t n = ::read(fd, &first, 1);
    if (n == 1) {
      FPeeked = first;
      FHasPeeked = true;
    } else if (n == 0) {
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
      if (real) {
        ::close(fd);
        RaiseOpenError(AFileName, u"It is a FIFO that no process writes");
      }
    }
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  FHandle = fd;
}

TFileStream::~TFileStream()
{
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* ABuffer, int64_t ACount)
{
  int64_t done = 0;
  char* p = static_cast<char*>(ABuffer);
  if (FHasPeeked && ACount > 0) {
    FHasPeeked = false;
    p[done++] = FPeeked;
  }
  while (done < ACount) {
    const ssize_t n = ::read(FHandle, p + done, size_t(std::min(ACount - done, kMaxIo)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* ABuffer, int64_t ACount)
{
  int64_t done = 0;
  const char* p = static_cast<const char*>(ABuffer);
  while (done < ACount) {
    const ssize_t n = ::write(FHandle, p + done, size_t(std::min(ACount - done, kMaxIo)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t AOffset, TSeekOrigin AOrigin)
{
  int whence;
  switch (AOrigin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    default: throw EStreamError(u"Invalid seek origin");
  }
  const off_t r = ::lseek(FHandle, off_t(AOffset), whence);
  if (r < 0)
    throw EStreamError(u"Cannot seek in file \"" + FFileName + u"\". " + SysErrorText(errno));
  return int64_t(r);
}

void TFileStream::SetSize(int64_t ASize)
{
  if (ASize < 0) throw EStreamError(u"Invalid stream size");
  if (::ftruncate(FHandle, off_t(ASize)) != 0)
    throw EStreamError(u"Cannot set the size of file \"" + FFileName + u"\". " +
                       SysErrorText(errno));
  if (GetPosition() > ASize) Seek(ASize, soBeginning);
}

std::u16string SystemErrorText(int AErr) { return SysErrorText(AErr); }

// ---- Whole files ---------------------------------------------------------------

std::string ReadFileBytes(const std::u16string& AFileName, int64_t AMaxSize)
{
  std::string path;
  if (!NativeFileName(AFileName, path)) RaiseOpenError(AFileName, SysErrorText(EINVAL));
  const int fd = OpenRetry(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) RaiseOpenError(AFileName, SysErrorText(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  struct stat st;
  if (::fstat(fd, &st) != 0) RaiseOpenError(AFileName, SysErrorText(errno));
  if (S_ISDIR(st.st_mode)) RaiseOpenError(AFileName, SysErrorText(EISDIR));
  if (!S_ISREG(st.st_mode)) RaiseOpenError(AFileName, u"Not a regular file");
  auto tooLarge = [&]() {
    throw EQELLimitError(u"File \"" + AFileName + u"\" is larger than " + IntToStr(AMaxSize) +
                             u" bytes",
                         AFileName, AMaxSize);
  };
  if (AMaxSize > 0 && st.st_size > AMaxSize) tooLarge();

  std::string out;
  // The size is a hint only: the file may change while it is read.
  out.reserve(size_t(std::min<int64_t>(std::max<int64_t>(st.st_size, 0), int64_t(1) << 30)));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw EReadError(u"Cannot read file \"" + AFileName + u"\". " + SysErrorText(errno));
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
    if (AMaxSize > 0 && int64_t(out.size()) > AMaxSize) tooLarge();
  }
  return out;
}

namespace {

// The file a save to APath writes: APath itself, or the file a symbolic
// link there leads to, link after link (a relative target counts from the
// link's folder). A link whose target does not exist leads to that name,
// which the save creates. Raises EFCreateError naming AFileName for a
// chain of links too long or circular.
std::string WriteTarget(const std::u16string& AFileName, std::string APath)
{
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(APath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return APath;
    if (hops == 40) RaiseCreateError(AFileName, SysErrorText(ELOOP));
    std::string target(size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t n = ::readlink(APath.c_str(), target.data(), target.size());
    if (n < 0) RaiseCreateError(AFileName, SysErrorText(errno));
    if (size_t(n) >= target.size()) RaiseCreateError(AFileName, SysErrorText(ENAMETOOLONG));
    target.resize(size_t(n));
    if (target.empty()) RaiseCreateError(AFileName, SysErrorText(ENOENT));
    if (target[0] != '/') {
      const size_t slash = APath.rfind('/');
      if (slash != std::string::npos) target = APath.substr(0, slash + 1) + target;
    }
    APath = target;
  }
}

// The folder of APath with its trailing '/' ("" for a name in the current
// folder) and the name in it.
void SplitTarget(const std::u16string& AFileName, const std::string& APath, std::string& ADir, std::string& ABase)
{
  const size_t slash = APath.rfind('/');
  ADir = slash == std::string::npos ? std::string() : APath.substr(0, slash + 1);
  ABase = slash == std::string::npos ? APath : APath.substr(slash + 1);
  if (ABase.empty()) RaiseCreateError(AFileName, SysErrorText(EISDIR));
}

// The error of a new file that could not be made in ADir: where the folder
// is what refuses it, the reason names the folder (the file itself may
// well be writable).
[[noreturn]] void RaiseFolderError(const std::u16string& AFileName, const std::string& ADir, int AErr)
{
  std::u16string reason = SysErrorText(AErr);
  if (AErr == EACCES || AErr == EPERM) {
    std::string folder = ADir.empty() ? std::string(".") : ADir;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    reason += u": the folder \"" + ExpandFileName(FileNameFromNative(folder)) +
              u"\" may not be written, and a save makes the new file there before it takes the name";
  }
  RaiseCreateError(AFileName, reason);
}

// A new file with AData, flushed to disk, under a temporary name in ADir
// (made from ABase, kept within the system's limit of 255 bytes), with the
// mode AMode; the temporary name. Raises naming AFileName and leaves
// nothing behind on failure. AOld, when given, is the file it will
// replace: its group and (where the user may give it) owner are taken.
std::string WriteTempFile(const std::u16string& AFileName, const std::string& ADir, std::string ABase,
                          std::string_view AData, mode_t AMode, const struct stat* AOld)
{
  if (ABase.size() > 200) ABase.resize(200);
  std::string tmpl = ADir + "." + ABase + ".tmp-XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) RaiseFolderError(AFileName, ADir, errno);
  auto failWith = [&](int AErr, bool AOpen) {
    if (AOpen) ::close(fd);
    ::unlink(tmpl.c_str());
    RaiseCreateError(AFileName, SysErrorText(AErr));
  };
  if (!WriteAll(fd, AData.data(), AData.size())) failWith(errno, true);
  // A group or owner the user cannot give stays the user's own.
  if (AOld && ::fchown(fd, AOld->st_uid, AOld->st_gid) != 0) {
    const int ignored = ::fchown(fd, uid_t(-1), AOld->st_gid);
    (void)ignored;
  }
  if (::fchmod(fd, AMode) != 0) failWith(errno, true);
  if (::fsync(fd) != 0) failWith(errno, true);
  if (::close(fd) != 0) failWith(errno, false);
  return tmpl;
}

// Makes a rename in ADir durable; failure here loses nothing written.
void SyncFolder(const std::string& ADir)
{
  const int dfd = OpenRetry(ADir.empty() ? "." : ADir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// What a special file is, in words.
const char16_t* SpecialKind(mode_t AMode)
{
  if (S_ISCHR(AMode)) return u"a character device";
  if (S_ISFIFO(AMode)) return u"a FIFO";
  if (S_ISBLK(AMode)) return u"a block device";
  if (S_ISSOCK(AMode)) return u"a socket";
  return u"not a regular file";
}

// Opens the character device or FIFO APath for a save to write into it as
// cp does: the node stays what it is. A FIFO no process reads is refused
// rather than waited for. The handle is the caller's.
int OpenSpecialFile(const std::u16string& AFileName, const std::string& APath)
{
  const int fd = OpenRetry(APath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    if (err == ENXIO && ::stat(APath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
      RaiseCreateError(AFileName, u"It is a FIFO that no process reads");
    RaiseCreateError(AFileName, SysErrorText(err));
  }
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  if (err != 0 || (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    ::close(fd);
    if (err != 0) RaiseCreateError(AFileName, SysErrorText(err));
    RaiseCreateError(AFileName, u"It is " + std::u16string(SpecialKind(st.st_mode)) +
                                    u": a save writes regular files, character devices and FIFOs");
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Writes AData into the special file open as AFd and closes it; a reader
// that goes away fails the save (SIGPIPE is held off, so that the host
// process is not ended by it).
void WriteIntoSpecialFile(const std::u16string& AFileName, int AFd, std::string_view AData)
{
  struct FdCloser {
    int fd;
    ~FdCloser()
    {
      if (fd >= 0) ::close(fd);
    }
  } closer{AFd};
  const int fd = AFd;

  sigset_t pipeSet, oldSet, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigemptyset(&pending);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  ::sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const bool written = WriteAll(fd, AData.data(), AData.size());
  const int err = errno;
  if (!written && err == EPIPE && !wasPending) {
    // Take the signal this write raised before SIGPIPE is let through again.
    const struct timespec none {};
    while (::sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  if (!written) RaiseCreateError(AFileName, SysErrorText(err));
  closer.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) RaiseCreateError(AFileName, SysErrorText(errno));
}

// A save made ready: the new bytes of a regular file in a temporary file
// beside it (Temp), or a special file open to be written into (Fd; Temp
// empty). Whoever drops it unlinks Temp and closes Fd (Forget).
struct TPreparedSave {
  std::u16string Name;
  std::string Path;  // the file written, links followed
  std::string Dir;
  std::string Temp;
  int Fd = -1;
  void Forget()
  {
    if (!Temp.empty()) ::unlink(Temp.c_str());
    Temp.clear();
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};

// Everything of a save but putting the new file in place: what AFileName
// is checked, a regular file's new bytes written beside it.
TPreparedSave PrepareSave(const std::u16string& AFileName, std::string_view AData)
{
  TPreparedSave save;
  save.Name = AFileName;
  if (!NativeFileName(AFileName, save.Path)) RaiseCreateError(AFileName, SysErrorText(EINVAL));
  if (save.Path.empty()) RaiseCreateError(AFileName, SysErrorText(ENOENT));
  // A device or FIFO, also at a link's end, is written into where it is
  // (asked before the links are walked here: /dev/stdout leads through
  // /proc to a pipe that has no path of its own).
  struct stat old;
  if (::stat(save.Path.c_str(), &old) == 0 && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) {
    save.Fd = OpenSpecialFile(AFileName, save.Path);
    return save;
  }
  // A link is written through: its target gets the new bytes, the link
  // stays.
  save.Path = WriteTarget(AFileName, save.Path);
  const bool replaces = ::stat(save.Path.c_str(), &old) == 0;
  if (replaces) {
    if (S_ISDIR(old.st_mode)) RaiseCreateError(AFileName, SysErrorText(EISDIR));
    // Only a regular file is ever replaced: a device or FIFO is written
    // into, anything else refused.
    if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)) {
      save.Fd = OpenSpecialFile(AFileName, save.Path);
      return save;
    }
    if (!S_ISREG(old.st_mode))
      RaiseCreateError(AFileName, u"It is " + std::u16string(SpecialKind(old.st_mode)) +
                                      u": a save writes regular files, character devices and FIFOs");
    // A file the user may not write is not replaced, although the folder
    // would let a new file take its name.
    if (::access(save.Path.c_str(), W_OK) != 0) RaiseCreateError(AFileName, SysErrorText(errno));
  }
  std::string base;
  SplitTarget(AFileName, save.Path, save.Dir, base);
  // The new file gets the mode, group and (where the user may give it)
  // owner of the file it replaces, or the mode a plain create would give
  // (mkstemp makes it private).
  const mode_t mode = replaces ? (old.st_mode & 0777) : (0666 & ~CurrentUmask());
  save.Temp = WriteTempFile(AFileName, save.Dir, base, AData, mode, replaces ? &old : nullptr);
  return save;
}

// Puts a prepared save in place (renames the new file over the name, or
// writes into the special file).
void CommitSave(TPreparedSave& ASave, std::string_view AData)
{
  if (ASave.Temp.empty()) {
    const int fd = std::exchange(ASave.Fd, -1);
    if (fd >= 0) WriteIntoSpecialFile(ASave.Name, fd, AData);
    return;
  }
  if (::rename(ASave.Temp.c_str(), ASave.Path.c_str()) != 0) {
    const int err = errno;
    ::unlink(ASave.Temp.c_str());
    ASave.Temp.clear();
    RaiseCreateError(ASave.Name, SysErrorText(err));
  }
  ASave.Temp.clear();
  SyncFolder(ASave.Dir);
}

}  // namespace

void WriteFileAtomic(const std::u16string& AFileName, std::string_view AData)
{
  TPreparedSave save = PrepareSave(AFileName, AData);
  try {
    CommitSave(save, AData);
  } catch (...) {
    save.Forget();
    throw;
  }
}

void WriteFilesAtomic(const std::vector<std::pair<std::u16string, std::string>>& AFiles)
{
  WriteFilesAtomic(AFiles, std::u16string());
}

namespace {

// Makes AFolder (ANative its bytes) and its missing parents, top down;
// AMade gets each folder made here. Raises EFCreateError "Cannot create
// folder" naming AFolder and the system's reason.
void MakeFolders(const std::u16string& AFolder, const std::string& ANative, std::vector<std::string>& AMade)
{
  const std::string path = ANative.size() > 1 && ANative.back() == '/' ? ANative.substr(0, ANative.size() - 1) : ANative;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) == 0) {
      AMade.push_back(part);
      continue;
    }
    int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      err = ENOTDIR;
    }
    throw EFCreateError(u"Cannot create folder \"" + AFolder + u"\". " + SysErrorText(err));
  }
}

}  // namespace

void WriteFilesAtomic(const std::vector<std::pair<std::u16string, std::string>>& AFiles, const std::u16string& AFolder)
{
  std::string folder;
  if (!AFolder.empty() && !NativeFileName(IncludeTrailingPathDelimiter(AFolder), folder))
    throw EFCreateError(u"Cannot create folder \"" + AFolder + u"\". " + SysErrorText(EINVAL));
  auto inside = [&folder](const std::u16string& AName) {
    std::string path;
    return !folder.empty() && NativeFileName(AName, path) && path.compare(0, folder.size(), folder) == 0;
  };
  std::vector<TPreparedSave> saves(AFiles.size());
  std::vector<std::string> made;
  // Temporary files not yet put in place, and the folders made for them,
  // go when anything fails.
  struct TUndo {
    std::vector<TPreparedSave>& Saves;
    std::vector<std::string>& Made;
    ~TUndo()
    {
      for (TPreparedSave& save : Saves) save.Forget();
      for (auto it = Made.rbegin(); it != Made.rend(); ++it) ::rmdir(it->c_str());
    }
  } undo{saves, made};
  bool any = false;
  for (size_t i = 0; i < AFiles.size(); ++i) {
    if (inside(AFiles[i].first)) {
      any = true;
      continue;
    }
    saves[i] = PrepareSave(AFiles[i].first, AFiles[i].second);
  }
  if (any) {
    MakeFolders(AFolder, folder, made);
    for (size_t i = 0; i < AFiles.size(); ++i)
      if (inside(AFiles[i].first)) saves[i] = PrepareSave(AFiles[i].first, AFiles[i].second);
  }
  // What is written into a device or FIFO may still fail (a reader that
  // goes away): that goes first, before any new file takes its name.
  for (size_t i = 0; i < saves.size(); ++i)
    if (saves[i].Temp.empty()) CommitSave(saves[i], AFiles[i].second);
  for (size_t i = 0; i < saves.size(); ++i)
    if (!saves[i].Temp.empty()) CommitSave(saves[i], AFiles[i].second);
  made.clear();  // in use now: the folders stay
}

void WriteFileAtomic(const std::u16string& AFileName, const std::function<void(TStream&)>& AWrite)
{
  TMemoryStream bytes;
  AWrite(bytes);
  WriteFileAtomic(AFileName, std::string_view(reinterpret_cast<const char*>(bytes.Memory()), size_t(bytes.GetSize())));
}

bool WriteFileExclusive(const std::u16string& AFileName, std::string_view AData)
{
  std::string path;
  if (!NativeFileName(AFileName, path)) RaiseCreateError(AFileName, SysErrorText(EINVAL));
  if (path.empty()) RaiseCreateError(AFileName, SysErrorText(ENOENT));
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return false;
  std::string dir, base;
  SplitTarget(AFileName, path, dir, base);
  const std::string tmp = WriteTempFile(AFileName, dir, base, AData, 0666 & ~CurrentUmask(), nullptr);
  // The name is taken only where nothing has it, a link included.
  int r = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    r = ::link(tmp.c_str(), path.c_str());
    const int err = errno;
    ::unlink(tmp.c_str());
    errno = err;
  }
  if (r != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    if (err == EEXIST) return false;
    RaiseCreateError(AFileName, SysErrorText(err));
  }
  SyncFolder(dir);
  return true;
}

