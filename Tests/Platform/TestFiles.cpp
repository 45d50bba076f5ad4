/*
 * Checks the helpers for file names, paths and folders, first as plain text work and then against
 * a real disk. Splitting and expanding names runs from tables of inputs and expected parts, while
 * the tests that need files take a temporary folder from a fixture, which also turns relative
 * names into full UTF-16 paths. Files are made through standard streams, so the functions under
 * test do not vouch for their own input. The working folder and the environment belong to the
 * whole process, so the test that changes the folder has to put it back.
 */
#include "Platform/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the data is on disk before the
// caller's next line. An existing file is truncated, and empty data still creates the file.
void Touch(const std::string& APath, const std::string& AData = "")
{
  std::ofstream(APath, std::ios::binary) << AData;
}

TEST(Files, NameParts)
{
  // The rows fix the edge cases. The directory loses its trailing slash, but the root "/" stays,
  // and so does "a//", where another slash stands before the last. A dot counts only in the last
  // component, so "a.d/b" has no extension, while ".hidden" is all extension and becomes ".new".
  struct Case {
    std::u16string Name, Path, Dir, File, Ext, Changed;  // Changed: ChangeFileExt(Name, ".new")
  } cases[] = {
      {u"/a/b.txt", u"/a/", u"/a", u"b.txt", u".txt", u"/a/b.new"},
      {u"/b.txt", u"/", u"/", u"b.txt", u".txt", u"/b.new"},
      {u"b", u"", u"", u"b", u"", u"b.new"},
      {u"a.d/b", u"a.d/", u"a.d", u"b", u"", u"a.d/b.new"},
      {u"a//b.x.y", u"a//", u"a//", u"b.x.y", u".y", u"a//b.x.new"},
      {u"/a/.hidden", u"/a/", u"/a", u".hidden", u".hidden", u"/a/.new"},
      {u"/a/dir/", u"/a/dir/", u"/a/dir", u"", u"", u"/a/dir/.new"},
      {u"", u"", u"", u"", u"", u".new"},
  };
  for (const auto& c : cases) {
    const std::string n = U8(c.Name);
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path) << n;
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir) << n;
    EXPECT_EQ(ExtractFileName(c.Name), c.File) << n;
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << n;
    EXPECT_EQ(ChangeFileExt(c.Name, u".new"), c.Changed) << n;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a/"), u"/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a"), u"/a");
}

TEST(Files, ExpandFileNameIsLexical)
{
  // None of these paths needs to exist, since "." and ".." are resolved on the text alone. Going
  // up from the root stays at the root, so "/../..//x" gives "/x". A final ".." leaves a folder
  // with its slash, and an empty name stays empty instead of becoming the working folder.
  struct Case {
    std::u16string In, Out;
  } cases[] = {
      {u"/a/./b/../c", u"/a/c"},
      {u"/../..//x", u"/x"},
      {u"/a/b/", u"/a/b/"},
      {u"/a/b/..", u"/a/"},
      {u"/", u"/"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandFileName(c.In), c.Out) << U8(c.In);
  const std::u16string cwd = U16(fs::current_path().string());
  EXPECT_EQ(ExpandFileName(u"x/../y.txt"), cwd + u"/y.txt");
}

class FilesTest : public ::testing::Test {
 protected:
  // Made canonical first because a temporary folder may itself lie behind a symbolic link. Without
  // this, the results of CanonicalPath would not match the paths built from Dir.
  std::string Dir = fs::canonical(qeltest::TempDir()).string();
  std::u16string D(const std::string& ARel = "") const { return U16(ARel.empty() ? Dir : Dir + "/" + ARel); }
};

TEST_F(FilesTest, ExistenceSizeDeleteRename)
{
  Touch(Dir + "/f.txt", "12345");
  fs::create_directory(Dir + "/sub");
  EXPECT_TRUE(FileExists(D("f.txt")));
  EXPECT_FALSE(FileExists(D("sub")));
  EXPECT_TRUE(DirectoryExists(D("sub")));
  EXPECT_FALSE(DirectoryExists(D("f.txt")));
  // A name with a NUL in it must not be cut there, or this would find the existing f.txt.
  EXPECT_FALSE(FileExists(D("f.txt") + std::u16string(1, u'\0')));
  EXPECT_EQ(FileSize(D("f.txt")), 5);
  // -1 stands for no size, both for a missing name and for a folder, so 0 remains free for an
  // empty file.
  EXPECT_EQ(FileSize(D("none")), -1);
  EXPECT_EQ(FileSize(D("sub")), -1);
  EXPECT_TRUE(RenameFile(D("f.txt"), D("g.txt")));
  // The source is already gone after the rename above, so the same call now fails.
  EXPECT_FALSE(RenameFile(D("f.txt"), D("h.txt")));
  EXPECT_FALSE(DeleteFile(D("sub")));
  EXPECT_TRUE(DeleteFile(D("g.txt")));
  EXPECT_FALSE(DeleteFile(D("g.txt")));
  // Creates all three levels at once and accepts the trailing slash. Asking again for a folder
  // that exists also succeeds, as the call on x/y shows.
  EXPECT_TRUE(ForceDirectories(D("x/y/z/")));
  EXPECT_TRUE(DirectoryExists(D("x/y/z")));
  EXPECT_TRUE(ForceDirectories(D("x/y")));
  Touch(Dir + "/file");
  // A plain file in the middle of the path cannot become a folder, so the call reports failure.
  EXPECT_FALSE(ForceDirectories(D("file/sub")));
  EXPECT_FALSE(ForceDirectories(u""));
}

TEST_F(FilesTest, CanonicalPathAndContainment)
{
  fs::create_directories(Dir + "/a/b");
  fs::create_directories(Dir + "/a/bc");
  fs::create_directories(Dir + "/outside");
  Touch(Dir + "/a/b/in.txt");
  Touch(Dir + "/a/bc/near.txt");
  Touch(Dir + "/outside/secret.txt");
  // One link leads out of a/b and the other leads into it from elsewhere. Together they show that
  // containment is decided on resolved paths, not on the spelling.
  fs::create_symlink(Dir + "/outside/secret.txt", Dir + "/a/b/link.txt");
  fs::create_symlink(Dir + "/a/b", Dir + "/alias");

  EXPECT_EQ(CanonicalPath(D("a/b/../b/./in.txt")), D("a/b/in.txt"));
  EXPECT_EQ(CanonicalPath(D("a/b/link.txt")), D("outside/secret.txt"));
  // An empty result marks a path that cannot be resolved, which is why missing files and folders
  // also count as not inside in the table below.
  EXPECT_EQ(CanonicalPath(D("missing")), u"");

  struct Case {
    std::string Path, Folder;
    bool Inside;
  } cases[] = {
      {"a/b/in.txt", "a/b", true},
      {"a/b/in.txt", "a", true},
      {"a/bc/near.txt", "a/b", false},  // whole components only
      {"a/b", "a/b", false},            // the folder itself
      {"a/b/link.txt", "a/b", false},   // a link that leads out
      {"alias/in.txt", "a/b", true},    // a link that stays in
      {"a/b/../../outside/secret.txt", "a/b", false},
      {"a/b/missing.txt", "a/b", false},
      {"a/b/in.txt", "nofolder", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathIsInside(D(c.Path), D(c.Folder)), c.Inside) << c.Path << " in " << c.Folder;
  // The root already ends in a slash, so adding another before comparing prefixes would make this
  // fail.
  EXPECT_TRUE(PathIsInside(D("a"), u"/"));
}

TEST_F(FilesTest, FindFilesMatchesSortsAndRecurses)
{
  for (const char* f : {"b.docx", "a.docx", "c.DOCX", "a.doc", "noext", "x.docx.bak", "[1].txt"})
    Touch(Dir + "/" + f);
  fs::create_directories(Dir + "/sub/deeper");
  fs::create_directories(Dir + "/sub2");
  Touch(Dir + "/sub/z.docx");
  Touch(Dir + "/sub/deeper/y.docx");
  Touch(Dir + "/sub2/w.docx");
  fs::create_directory_symlink(Dir, Dir + "/sub/loop");  // must not make the walk endless
  fs::create_symlink(Dir + "/a.docx", Dir + "/sub2/linked.docx");

  auto names = [&](const std::vector<std::u16string>& AFound) {
    std::vector<std::string> out;
    // Cuts off the folder and one slash. This works only if results start with Dir exactly, even
    // when the search folder was passed with a trailing slash.
    for (const auto& f : AFound) out.push_back(U8(f).substr(Dir.size() + 1));
    return out;
  };
  using V = std::vector<std::string>;
  // Matching respects case, so c.DOCX is left out.
  EXPECT_EQ(names(FindFiles(D(), u"*.docx", false)), (V{"a.docx", "b.docx"}));
  // Each question mark needs exactly one character, so a.doc does not match.
  EXPECT_EQ(names(FindFiles(D() + u"/", u"?.doc?", false)), (V{"a.docx", "b.docx"}));
  // This pattern takes every file, even noext, which has no dot. The order follows character
  // codes, which puts "[" before the small letters.
  EXPECT_EQ(names(FindFiles(D(), u"*.*", false)),
            (V{"[1].txt", "a.doc", "a.docx", "b.docx", "c.DOCX", "noext", "x.docx.bak"}));
  EXPECT_EQ(names(FindFiles(D(), u"[1].txt", false)), (V{"[1].txt"})) << "brackets are plain";
  EXPECT_EQ(names(FindFiles(D(), u"*x*x*", false)), (V{"x.docx.bak"}));
  // A folder's own files come before those of its subfolders, so sub/z.docx precedes
  // sub/deeper/y.docx. A link to a file is listed, but the linked folder is not entered.
  EXPECT_EQ(names(FindFiles(D(), u"*.docx", true)),
            (V{"a.docx", "b.docx", "sub/z.docx", "sub/deeper/y.docx", "sub2/linked.docx", "sub2/w.docx"}));
  EXPECT_TRUE(FindFiles(D("none"), u"*", true).empty());
}

// Names are bytes: whatever a name the system gives holds (Latin-1 from an
// older disk, a byte cut off a character, a surrogate written as UTF-8)
// comes back as the very bytes, in every call that takes or gives a name,
// and as a URL's path percent-encoded byte for byte.
TEST_F(FilesTest, NamesAreTheSystemsBytes)
{
  const struct {
    const char* What;
    std::string Bytes;
    const char* Url;
  } cases[] = {
      {"Latin-1", "caf\xE9.docx", "caf%E9.docx"},
      {"UTF-8", "caf\xC3\xA9 \xF0\x9F\x98\x80.docx", "caf%C3%A9%20%F0%9F%98%80.docx"},
      {"a cut character", "a\xC3", "a%C3"},
      {"a surrogate as UTF-8", "s\xED\xA0\x80", "s%ED%A0%80"},
      {"only high bytes", "\xFF\xFE\x80", "%FF%FE%80"},
  };
  // Each round must leave Dir empty, because the next one expects FindFiles to return exactly one
  // name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::u16string name = FileNameFromNative(c.Bytes);
    EXPECT_EQ(FileNameBytes(name), c.Bytes);
    std::string native;
    // The conversion reports success separately from its output, and the bytes are worth comparing
    // only when it succeeded.
    ASSERT_TRUE(NativeFileName(name, native));
    EXPECT_EQ(native, c.Bytes);
    EXPECT_EQ(U8(FileNameToUrlPath(name)), c.Url);
    EXPECT_EQ(FileNameBytes(FileNameFromUrlPath(FileNameToUrlPath(name))), c.Bytes);
    // On disk: made, found, listed, resolved, renamed, removed as given.
    Touch(Dir + "/" + c.Bytes, "x");
    const std::u16string full = D() + u"/" + name;
    EXPECT_TRUE(FileExists(full));
    EXPECT_TRUE(PathExists(full));
    const std::vector<std::u16string> found = FindFiles(D(), u"*", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(FileNameBytes(found[0]), Dir + "/" + c.Bytes);
    EXPECT_EQ(FileNameBytes(CanonicalPath(full)), Dir + "/" + c.Bytes);
    EXPECT_TRUE(RenameFile(full, full + u".bak"));
    EXPECT_TRUE(fs::exists(Dir + "/" + c.Bytes + ".bak"));
    EXPECT_TRUE(DeleteFile(full + u".bak"));
    // The name is free again after the rename and delete, so the same bytes can now serve as a
    // folder.
    ASSERT_TRUE(ForceDirectories(full + u"/sub"));
    EXPECT_TRUE(fs::is_directory(Dir + "/" + c.Bytes + "/sub"));
    EXPECT_FALSE(RemoveDir(full)) << "a folder with something in it stays";
    EXPECT_TRUE(RemoveDir(full + u"/sub/"));
    EXPECT_TRUE(RemoveDir(full));
    EXPECT_TRUE(fs::is_empty(Dir));
  }
  // The working folder and the environment give their bytes too.
  const std::string cwd = fs::current_path().string();
  // A byte that is not valid UTF-8 is held as the lone surrogate 0xDC00 plus the byte, so 0xE9
  // becomes 0xDCE9. The chdir with the raw byte proves that the folder was made under that name.
  ASSERT_TRUE(ForceDirectories(D() + u"/w\xDCE9rk"));
  ASSERT_EQ(::chdir((Dir + "/w\xE9rk").c_str()), 0);
  EXPECT_EQ(FileNameBytes(ExpandFileName(u"a.txt")), Dir + "/w\xE9rk/a.txt");
  // Later tests run in the same process and would otherwise start in this temporary folder.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::setenv("QEL_TEST_NAME", "d\xE9j\xE0", 1);
  EXPECT_EQ(FileNameBytes(GetEnvironmentVariable(u"QEL_TEST_NAME")), "d\xE9j\xE0");
}

TEST(Files, EnvironmentAndTempFolder)
{
  ::setenv("QEL_TEST_VAR", "wert ü", 1);
  EXPECT_EQ(GetEnvironmentVariable(u"QEL_TEST_VAR"), u"wert ü");
  // An unset variable and an empty name both give an empty text, not an error.
  EXPECT_EQ(GetEnvironmentVariable(u"QEL_TEST_UNSET_VAR"), u"");
  EXPECT_EQ(GetEnvironmentVariable(u""), u"");
  const std::u16string tmp = GetTempDirectory();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(tmp.front(), u'/');
  EXPECT_EQ(tmp.back(), u'/');
}

}  // namespace
