/*
 * Answers questions about files and folders, takes path strings apart and converts names between
 * UTF-16 and the bytes that POSIX calls take. Names given by callers go through NativeFileName
 * before a system call, and failure comes back as false, -1 or an empty result. Bytes that aren't
 * valid UTF-8 travel in the UTF-16 string as lone low surrogates, so a name taken from a listing
 * still reaches the same file. The extract, change and delimiter helpers work on the text alone,
 * while CanonicalPath and PathIsInside need the paths to exist.
 */
#include "Platform/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "Platform/Strings.h"

namespace {

// Follows symbolic links, so ASt describes the target and a dangling link fails. ASt is only
// filled when this returns true.
bool StatName(const std::u16string& AName, struct stat& ASt)
{
  std::string path;
  return NativeFileName(AName, path) && !path.empty() && ::stat(path.c_str(), &ASt) == 0;
}

// Index of the last character of AChars in S, npos when none.
size_t LastDelimiter(std::u16string_view AChars, const std::u16string& S)
{
  return S.find_last_of(AChars);
}

// '*' matches any run (also empty), '?' one code unit; everything else
// itself. Greedy with one back-up point: linear in practice, never
// exponential.
bool MatchMask(std::u16string_view AName, std::u16string_view AMask)
{
  size_t n = 0, m = 0;
  size_t starM = std::u16string_view::npos, starN = 0;
  while (n < AName.size()) {
    if (m < AMask.size() && (AMask[m] == u'?' || AMask[m] == AName[n])) {
      ++n;
      ++m;
    } else if (m < AMask.size() && AMask[m] == u'*') {
      // Remembers the star and first lets it match nothing; starN is where its run would begin to
      // grow.
      starM = m++;
      starN = n;
    } else if (starM != std::u16string_view::npos) {
      // A mismatch lets the last star take one more character and retries the mask behind it. With
      // "abcbc" and "a*bc" the star first takes nothing, "bc" matches too early, and the star
      // grows to "bc" before the final "bc" fits.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < AMask.size() && AMask[m] == u'*') ++m;
  return m == AMask.size();
}

// Removes "." and ".." and doubled delimiters from an absolute path.
std::u16string NormalizeAbsolute(const std::u16string& APath)
{
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < APath.size()) {
    size_t j = APath.find(PathDelim, i);
    if (j == std::u16string::npos) j = APath.size();
    std::u16string part = APath.substr(i, j - i);
    if (part == u"..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a". This
      // works on the text only: the parent of a linked folder is the one written in the path.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::u16string out;
  for (const auto& p : parts) out += PathDelim + p;
  // Also keeps an empty APath away from back() below.
  if (out.empty()) return std::u16string(1, PathDelim);
  // A path ending in a dot component names a folder, so it keeps a final delimiter: "/a/b/.."
  // becomes "/a/".
  const bool trailing = APath.back() == PathDelim ||
                        APath.ends_with(u"/.") || APath.ends_with(u"/..");
  if (trailing) out += PathDelim;
  return out;
}

}  // namespace

bool FileExists(const std::u16string& AFileName)
{
  struct stat st;
  return StatName(AFileName, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::u16string& ADirName)
{
  struct stat st;
  return StatName(ADirName, st) && S_ISDIR(st.st_mode);
}

// Uses lstat, so a symbolic link counts even when its target is gone, unlike in FileExists.
bool PathExists(const std::u16string& AName)
{
  std::string path;
  struct stat st;
  return NativeFileName(AName, path) && !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Succeeds only for an empty folder. The root "/" becomes an empty name without its delimiter and
// is refused.
bool RemoveDir(const std::u16string& ADir)
{
  std::string path;
  return NativeFileName(ExcludeTrailingPathDelimiter(ADir), path) && !path.empty() && ::rmdir(path.c_str()) == 0;
}

// Gives -1 for a missing name or anything but a regular file, which keeps 0 for files that are
// really empty.
int64_t FileSize(const std::u16string& AFileName)
{
  struct stat st;
  if (!StatName(AFileName, st) || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

// Removes a symbolic link itself, not its target.
bool DeleteFile(const std::u16string& AFileName)
{
  std::string path;
  return NativeFileName(AFileName, path) && ::unlink(path.c_str()) == 0;
}

// An existing file called ANew is replaced; a move to another file system fails.
bool RenameFile(const std::u16string& AOld, const std::u16string& ANew)
{
  std::string a, b;
  return NativeFileName(AOld, a) && NativeFileName(ANew, b) && ::rename(a.c_str(), b.c_str()) == 0;
}

bool ForceDirectories(const std::u16string& ADir)
{
  std::string path;
  if (!NativeFileName(ExcludeTrailingPathDelimiter(ADir), path) || path.empty()) return false;
  // Make each missing folder from the top down.
  for (size_t i = 1; i <= path.size(); ++i) {
    // Cuts at each delimiter and at the end: "/a/b" tries "/a", then "/a/b". Starting at 1 skips
    // the leading delimiter, which would give an empty part.
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST above also comes back when a plain file has the name, so only this check proves that a
  // folder is there.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::u16string ExtractFilePath(const std::u16string& AFileName)
{
  const size_t i = LastDelimiter(u"/", AFileName);
  return i == std::u16string::npos ? std::u16string() : AFileName.substr(0, i + 1);
}

std::u16string ExtractFileDir(const std::u16string& AFileName)
{
  size_t i = LastDelimiter(u"/", AFileName);
  if (i == std::u16string::npos) return std::u16string();
  // "/a/b" gives "/a", but "/b" keeps the root and "a//b" keeps "a//".
  if (i > 0 && AFileName[i - 1] != PathDelim) return AFileName.substr(0, i);
  return AFileName.substr(0, i + 1);
}

std::u16string ExtractFileName(const std::u16string& AFileName)
{
  const size_t i = LastDelimiter(u"/", AFileName);
  return i == std::u16string::npos ? AFileName : AFileName.substr(i + 1);
}

std::u16string ExtractFileExt(const std::u16string& AFileName)
{
  // Searching for the delimiter too keeps a dot in a folder name from counting: "a.b/c" has no
  // extension. A name such as ".profile" is all extension.
  const size_t i = LastDelimiter(u"./", AFileName);
  if (i == std::u16string::npos || AFileName[i] != u'.') return std::u16string();
  return AFileName.substr(i);
}

// AExt brings its own dot, and an empty AExt strips the extension.
std::u16string ChangeFileExt(const std::u16string& AFileName, const std::u16string& AExt)
{
  const size_t i = LastDelimiter(u"./", AFileName);
  if (i == std::u16string::npos || AFileName[i] != u'.') return AFileName + AExt;
  return AFileName.substr(0, i) + AExt;
}

std::u16string IncludeTrailingPathDelimiter(const std::u16string& APath)
{
  if (!APath.empty() && APath.back() == PathDelim) return APath;
  return APath + PathDelim;
}

// Takes off one delimiter only: "a//" gives "a/", and "/" gives an empty string.
std::u16string ExcludeTrailingPathDelimiter(const std::u16string& APath)
{
  if (!APath.empty() && APath.back() == PathDelim) return APath.substr(0, APath.size() - 1);
  return APath;
}

std::u16string ExpandFileName(const std::u16string& AFileName)
{
  if (AFileName.empty()) return std::u16string();
  if (AFileName.front() == PathDelim) return NormalizeAbsolute(AFileName);
  // With a null buffer getcwd allocates the result, which has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  // Without a working folder the name is taken from the root.
  std::u16string full = cwd ? FileNameFromNative(cwd.get()) : std::u16string(1, PathDelim);
  full += PathDelim;
  full += AFileName;
  return NormalizeAbsolute(full);
}

std::u16string CanonicalPath(const std::u16string& AFileName)
{
  std::string path;
  if (!NativeFileName(AFileName, path) || path.empty()) return std::u16string();
  // realpath resolves links and dot components, and fails when a component doesn't exist.
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(path.c_str(), nullptr), &std::free);
  return r ? FileNameFromNative(r.get()) : std::u16string();
}

// Compares the paths after links are resolved, so a link inside ADir that leads elsewhere is not
// inside. A folder is not inside itself, and a path that can't be resolved gives false.
bool PathIsInside(const std::u16string& APath, const std::u16string& ADir)
{
  const std::u16string path = CanonicalPath(APath);
  const std::u16string dir = CanonicalPath(ADir);
  if (path.empty() || dir.empty() || path == dir) return false;
  // Whole components only: "/a/bc" is not inside "/a/b".
  const std::u16string prefix = IncludeTrailingPathDelimiter(dir);
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::u16string> FindFiles(const std::u16string& AFolder, const std::u16string& AMask,
                                      bool ARecursive)
{
  std::vector<std::u16string> result;
  // The Windows habit "*.*" means every file, with or without a dot.
  const std::u16string mask = AMask == u"*.*" ? std::u16string(u"*") : AMask;
  std::vector<std::string> pending;  // folders still to list (a stack)
  std::string root;
  if (!NativeFileName(AFolder, root) || root.empty()) return result;
  if (root.back() != '/') root += '/';
  pending.push_back(root);
  while (!pending.empty()) {
    // Taken out before the pop, because the pushes at the end of the round change the stack.
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    DIR* d = ::opendir(folder.c_str());
    // A folder that can't be opened is skipped and the walk goes on.
    if (!d) continue;
    std::vector<std::string> files, folders;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string full = folder + name;
      struct stat st;
      // Files through symbolic links count; folders only when real, so that
      // a link loop can't make the walk endless.
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // The mask applies to file names only; subfolders are walked whatever they are called.
        if (MatchMask(FileNameFromNative(name), mask)) files.push_back(name);
      } else if (ARecursive && ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        folders.push_back(name);
      }
    }
    ::closedir(d);
    // readdir gives no fixed order, so sorting by bytes makes the result repeatable. Each folder's
    // own files come before those of its subfolders.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) result.push_back(FileNameFromNative(folder + f));
    // Push in reverse so that the first subfolder is listed next.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) pending.push_back(folder + *it + "/");
  }
  return result;
}

// A variable that is unset and one that is empty both give an empty string.
std::u16string GetEnvironmentVariable(const std::u16string& AName)
{
  std::string name;
  if (!NativeFileName(AName, name) || name.empty()) return std::u16string();
  const char* v = std::getenv(name.c_str());
  return v ? FileNameFromNative(v) : std::u16string();
}

std::u16string GetTempDirectory()
{
  const char* t = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, since its meaning would change with the working folder.
  std::u16string dir = (t && t[0] == '/') ? FileNameFromNative(t) : std::u16string(u"/tmp");
  return IncludeTrailingPathDelimiter(dir);
}

std::u16string FileNameFromNative(std::string_view APath)
{
  std::u16string out;
  out.reserve(APath.size());
  while (!APath.empty()) {
    const size_t good = Utf8ValidPrefix(APath);
    out += U16(APath.substr(0, good));
    APath.remove_prefix(good);
    // The first byte of a bad sequence (never ASCII) stands for itself.
    if (!APath.empty()) {
      // Byte 0xFF becomes 0xDCFF, which FileNameBytes turns back into 0xFF. Taking one byte each
      // time also guarantees that the loop advances.
      out += char16_t(0xDC00 + uint8_t(APath[0]));
      APath.remove_prefix(1);
    }
  }
  return out;
}

std::string FileNameBytes(std::u16string_view AName)
{
  std::string out;
  out.reserve(AName.size());
  size_t start = 0;
  for (size_t i = 0; i < AName.size(); ++i) {
    const char16_t c = AName[i];
    // Pairs are stepped over whole because their low half may lie in the escape range: U+1F480 is
    // D83D DC80, and its second half must not turn into the byte 0x80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AName.size() && AName[i + 1] >= 0xDC00 && AName[i + 1] <= 0xDFFF) {
      ++i;  // a pair: a character beyond U+FFFF
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) {
      // Converts the ordinary text gathered since start, then adds the escaped byte as it is.
      out += U8(AName.substr(start, i - start));
      out += char(c - 0xDC00);
      start = i + 1;
    }
  }
  out += U8(AName.substr(start));
  return out;
}

// A NUL would end the C string early and make the call act on a shorter name. An empty name
// passes, so callers that can't take one check for it themselves.
bool NativeFileName(const std::u16string& AName, std::string& APath)
{
  APath = FileNameBytes(AName);
  return APath.find('\0') == std::string::npos;
}

std::u16string FileNameToUrlPath(const std::u16string& APath)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, not characters: "é" is C3 A9 and gives "%C3%A9". The unsigned type keeps c >>
  // 4 within kHex for bytes from 0x80 up.
  for (const unsigned char c : FileNameBytes(APath)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return U16(out);
}

std::u16string FileNameFromUrlPath(std::u16string_view AUrlPath)
{
  auto hex = [](char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  const std::string in = FileNameBytes(AUrlPath);
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // An incomplete or malformed escape such as "%2" or "%zz" stays as written. For "%C3", 12 * 16
    // + 3 gives the byte 0xC3.
    if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
      out.push_back(char(hex(in[i + 1]) * 16 + hex(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  // Converted only once all bytes are joined, because one character may be spread over several
  // escapes.
  return FileNameFromNative(out);
}
