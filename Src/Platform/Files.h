// File names and the file system. Paths are UTF-16 here and bytes on disk:
// UTF-8, and any other bytes a name the system gives holds (a name from an
// older disk in Latin-1, "caf\xE9.docx"), kept as they are. The path
// delimiter is '/'. A name holding a NUL character names no file (it would
// silently name another one on disk).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char16_t PathDelim = u'/';

// A name as the system gives it (a command-line argument, a folder's
// entry, an environment variable) in the library's text: its UTF-8 read,
// and each byte of a sequence that is no UTF-8 kept as the lone surrogate
// U+DC80..U+DCFF standing for that byte, so that the name goes out again
// as the very bytes that came in. (U16 would make such a name another one,
// its bytes U+FFFD.)
std::u16string FileNameFromNative(std::string_view APath);
// The bytes of a name (FileNameFromNative's inverse; other text as UTF-8):
// for the system, and for messages that show names as the system does.
std::string FileNameBytes(std::u16string_view AName);
// The on-disk form of AName (FileNameBytes); false when the name holds a
// NUL.
bool NativeFileName(const std::u16string& AName, std::string& APath);
// A path as the path of a URL: the name's bytes, letters, digits, "-._~"
// and '/' as they are, every other byte percent-encoded ("caf%E9_files/").
std::u16string FileNameToUrlPath(const std::u16string& APath);
// A URL's path as a name: percent escapes (%XX) decoded to the bytes of the
// name they stand for (FileNameFromNative), other characters kept.
std::u16string FileNameFromUrlPath(std::u16string_view AUrlPath);

bool FileExists(const std::u16string& AFileName);      // regular files only
bool DirectoryExists(const std::u16string& ADirName);
// Anything has the name: a file, a folder, a link (also one whose target is
// missing), a device.
bool PathExists(const std::u16string& AName);
int64_t FileSize(const std::u16string& AFileName);     // -1 when missing or not a regular file
bool DeleteFile(const std::u16string& AFileName);       // files only, not folders
// Replaces an existing ANew (POSIX rename).
bool RenameFile(const std::u16string& AOld, const std::u16string& ANew);
// Makes ADir and every missing parent; true when ADir is a folder afterwards.
bool ForceDirectories(const std::u16string& ADir);
// Removes the folder ADir when it is empty; false otherwise.
bool RemoveDir(const std::u16string& ADir);

// Name parts (the run-time library's rules, '/' as delimiter):
// "/a/b.txt": path "/a/", dir "/a", name "b.txt", ext ".txt".
std::u16string ExtractFilePath(const std::u16string& AFileName);
std::u16string ExtractFileDir(const std::u16string& AFileName);
std::u16string ExtractFileName(const std::u16string& AFileName);
std::u16string ExtractFileExt(const std::u16string& AFileName);
std::u16string ChangeFileExt(const std::u16string& AFileName, const std::u16string& AExt);
// An empty path gives "/" (the run-time library's rule).
std::u16string IncludeTrailingPathDelimiter(const std::u16string& APath);
std::u16string ExcludeTrailingPathDelimiter(const std::u16string& APath);
// Absolute, with "." and ".." resolved lexically (no symlinks followed).
std::u16string ExpandFileName(const std::u16string& AFileName);
// Canonical absolute path with symlinks resolved; empty when it doesn't exist.
std::u16string CanonicalPath(const std::u16string& AFileName);
// True when APath lies inside ADir, ADir itself excluded. Both are made
// canonical first (symlinks resolved), then compared by whole components
// ("/a/bc" is not inside "/a/b"); a path that doesn't exist is never inside.
bool PathIsInside(const std::u16string& APath, const std::u16string& ADir);

// Regular files of AFolder whose names match AMask ('*' any run, '?' one
// UTF-16 unit, everything else itself and case-sensitive; "*.*" means every
// file), full paths. Each folder's files come sorted by name, followed when
// ARecursive by its subfolders in name order. Links to files count; links
// to folders are not followed, so a link loop can't make the walk endless.
// A folder that can't be read gives nothing.
std::vector<std::u16string> FindFiles(const std::u16string& AFolder, const std::u16string& AMask,
                                      bool ARecursive);

// Environment variable; empty when unset.
std::u16string GetEnvironmentVariable(const std::u16string& AName);
// Folder for temporary files (TMPDIR when it is an absolute path, else
// /tmp), with a trailing delimiter.
std::u16string GetTempDirectory();
